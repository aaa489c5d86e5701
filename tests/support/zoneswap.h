#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Runs the process in another time zone for as long as it lives: sets TZ and
// has the C library read it again, and on leaving puts the former TZ back
// (unsets it when it was not set, so the system's own zone holds again) and
// has the zone read once more.
class ZoneSwap
{
public:
    explicit ZoneSwap(const QByteArray &zone)
        : formerZone(qgetenv("TZ")), wasSet(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }

    ~ZoneSwap()
    {
        if (wasSet)
            qputenv("TZ", formerZone);
        else
            qunsetenv("TZ");
        tzset();
    }

    ZoneSwap(const ZoneSwap &) = delete;
    ZoneSwap &operator=(const ZoneSwap &) = delete;

private:
    const QByteArray formerZone;
    const bool wasSet;
};
