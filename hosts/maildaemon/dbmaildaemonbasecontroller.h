#pragma once

#include "zvmaildaemon_global.h"
#include "baseappcontroller.h"

class MailDaemon;

// The controller of a mail daemon process: opens the database with the
// account of its settings (no login prompt, no window), prepares the
// helpers and the mail helper, and runs the mail daemon until the host
// ends the loop.
class ZVMAILDAEMON_EXPORT DBMailDaemonBaseController : public BaseAppController
{
    Q_OBJECT

public:
    DBMailDaemonBaseController(const QString &platformVersion, const QString &projectVersion,
                               const QString &organisation, const QString &product, const QString &metaSchema,
                               QObject *parent = nullptr);
    ~DBMailDaemonBaseController() override;

    bool init() override;
    bool destroy() override;

    MailDaemon *getMailDaemon() const { return mailDaemon; }

private:
    MailDaemon *mailDaemon = nullptr;
};
