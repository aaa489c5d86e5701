/*
 * Ties a MailDaemon and the global mailUtils to the shared start and stop helpers of the daemon
 * hosts. The constructor creates both objects, init() hands startDaemonController one callback for
 * each of them, and destroy() stops the daemon through stopDaemonController. A daemon that does
 * not come up makes init() fail even when the controller itself has started.
 */
#include "dbmaildaemonbasecontroller.h"

#include "daemoncontroller.h"
#include "hostprogram.h"
#include "maildaemon.h"
#include "mailutils.h"

#include <cstdio>

DBMailDaemonBaseController::DBMailDaemonBaseController(const QString &platformVersion, const QString &projectVersion,
                                                       const QString &organisation, const QString &product,
                                                       const QString &metaSchema, QObject *parent)
    : BaseAppController(platformVersion, projectVersion, organisation, product, metaSchema, parent)
{
    mailDaemon = new MailDaemon(this);
    // mailUtils is global: an instance that already exists is kept, and the callback in init()
    // relies on it not being null.
    if (!mailUtils)
        mailUtils = new MailUtils();
}

DBMailDaemonBaseController::~DBMailDaemonBaseController() = default;

bool DBMailDaemonBaseController::init()
{
    // Set by reference in the daemon's callback, so a start that never gets that far counts as not
    // listening.
    bool listening = false;
    const bool started = zvhost::startDaemonController(
        this, QStringLiteral("MailDaemon"), organisation, product,
        "DBMailDaemonBaseController::Can't login to database, exiting...", [] { mailUtils->init(); },
        [this, &listening] {
            // The daemon serves this machine unless the host is told an
            // address of another network.
            mailDaemon->setListenAddress(zvhost::optionValue(QCoreApplication::arguments(), QStringLiteral("--listen"),
                                                             QStringLiteral("127.0.0.1")));
            // The listen address has to be set before this call starts the daemon.
            listening = mailDaemon->init();
        });
    if (started && listening)
        return true;
    if (!mailDaemon->getLastError().isEmpty()) {
        fprintf(stderr, "%s\n", mailDaemon->getLastError().toUtf8().constData());
        fflush(stderr);
    }
    // The session was registered among the active users: it goes again.
    if (started)
        destroy();
    return false;
}

bool DBMailDaemonBaseController::destroy()
{
    // The daemon is stopped inside the callback, and the result is the one stopDaemonController
    // gives.
    return zvhost::stopDaemonController(this, [this] { mailDaemon->destroy(); });
}
