/*
 * Ties a LoginServer to the shared start and stop helpers of the daemon hosts. The constructor
 * creates the server, init() passes the TLS options and starts it from a callback of
 * startDaemonController, and destroy() stops it through stopDaemonController. A start counts only
 * when both the controller and the server came up.
 */
#include "dbloginserverbasecontroller.h"

#include "daemoncontroller.h"
#include "hostprogram.h"
#include "loginserver.h"

#include <cstdio>

DBLoginServerBaseController::DBLoginServerBaseController(const QString &platformVersion,
                                                         const QString &projectVersion, const QString &organisation,
                                                         const QString &product, const QString &metaSchema,
                                                         QObject *parent)
    : BaseAppController(platformVersion, projectVersion, organisation, product, metaSchema, parent)
{
    // Created here and not in init(), so getLastError() can be asked even when the start fails
    // before the callback has run.
    loginServer = new LoginServer(this);
}

DBLoginServerBaseController::~DBLoginServerBaseController() = default;

bool DBLoginServerBaseController::init()
{
    // The callback sets this flag by reference, and it stays false when the callback is not
    // reached.
    bool listening = false;
    const bool started = zvhost::startDaemonController(
        this, QStringLiteral("LoginServer"), organisation, product,
        "DBLoginServerBaseController::Can't login to database, exiting...", nullptr, [this, &listening] {
            // The host's options win over the settings' files.
            const QStringList arguments = QCoreApplication::arguments();
            // A missing option yields the empty default, and the setting then keeps its value;
            // certificate and key are overridden independently of each other.
            const QString certificate = zvhost::optionValue(arguments, QStringLiteral("--login-cert"), QString());
            const QString key = zvhost::optionValue(arguments, QStringLiteral("--login-key"), QString());
            if (!certificate.isEmpty())
                globalProjectSettings.setLoginServerCertificateFile(certificate);
            if (!key.isEmpty())
                globalProjectSettings.setLoginServerKeyFile(key);
            // The server starts after both files are set, since they have to be in the settings by
            // then.
            listening = loginServer->init();
        });
    if (started && listening)
        return true;
    // The text is empty when the server itself reported nothing, and then no blank line is
    // printed.
    if (!loginServer->getLastError().isEmpty()) {
        fprintf(stderr, "%s\n", loginServer->getLastError().toUtf8().constData());
        fflush(stderr);
    }
    // The session was registered among the active users: it goes again.
    if (started)
        destroy();
    return false;
}

bool DBLoginServerBaseController::destroy()
{
    return zvhost::stopDaemonController(this, [this] { loginServer->destroy(); });
}
