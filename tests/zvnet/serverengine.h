#pragma once

// A server engine started on a free loopback port. The port was free when it
// was probed; another process may bind it before the engine listens (an
// outgoing connection takes its local port from the same range), so an
// engine that does not start is dropped and another port tried.

#include "netengine.h"
#include "nettestutil.h"

#include <QSignalSpy>
#include <QVariantMap>

namespace zvnettest {

inline NetEngine *startServerEngine(QVariantMap options, quint16 *port, int waitMs = 20000)
{
    const QString portKey = QString::fromUtf8("ПортСервера");
    for (int attempt = 0; attempt < 5; ++attempt) {
        *port = freePort();
        options.insert(portKey, *port);
        auto *engine = new NetEngine(1);
        QSignalSpy started(engine, &NetEngine::started);
        engine->init(options);
        // Listening is decided inside init; the signal only crosses threads.
        if (started.wait(attempt == 4 ? waitMs : 3000) || !started.isEmpty())
            return engine;
        qWarning("port %u taken before the server listened, trying another", unsigned(*port));
        engine->shutdown(2000);
        delete engine;
    }
    return nullptr;
}

} // namespace zvnettest
