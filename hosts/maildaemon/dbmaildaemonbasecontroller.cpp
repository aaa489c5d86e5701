#include "dbmaildaemonbasecontroller.h"

#include "daemoncontroller.h"
#include "hostprogram.h"
#include "maildaemon.h"
#include "mailutils.h"

DBMailDaemonBaseController::DBMailDaemonBaseController(const QString &platformVersion, const QString &projectVersion,
                                                       const QString &organisation, const QString &product,
                                                       const QString &metaSchema, QObject *parent)
    : BaseAppController(platformVersion, projectVersion, organisation, product, metaSchema, parent)
{
    mailDaemon = new MailDaemon(this);
    if (!mailUtils)
        mailUtils = new MailUtils();
}

DBMailDaemonBaseController::~DBMailDaemonBaseController() = default;

bool DBMailDaemonBaseController::init()
{
    return zvhost::startDaemonController(
        this, QStringLiteral("MailDaemon"), organisation, product,
        "DBMailDaemonBaseController::Can't login to database, exiting...", [] { mailUtils->init(); },
        [this] {
            // The daemon serves this machine unless the host is told an
            // address of another network.
            mailDaemon->setListenAddress(zvhost::optionValue(QCoreApplication::arguments(), QStringLiteral("--listen"),
                                                             QStringLiteral("127.0.0.1")));
            mailDaemon->init();
        });
}

bool DBMailDaemonBaseController::destroy()
{
    return zvhost::stopDaemonController(this, [this] { mailDaemon->destroy(); });
}
