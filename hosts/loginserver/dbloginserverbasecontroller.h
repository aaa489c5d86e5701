#pragma once

#include "zvloginserverhost_global.h"
#include "baseappcontroller.h"

class LoginServer;

// The controller of a login server process: opens the database with the
// account of its settings (no login prompt, no window), prepares the
// helpers and answers the login commands of other instances until the host
// ends the loop. TLS comes from the settings ("loginServerCertificateFile",
// "loginServerKeyFile") or the host's options; files that cannot serve TLS
// fail the start with the reason on standard error.
class ZVLOGINSERVERHOST_EXPORT DBLoginServerBaseController : public BaseAppController
{
    Q_OBJECT

public:
    DBLoginServerBaseController(const QString &platformVersion, const QString &projectVersion,
                                const QString &organisation, const QString &product, const QString &metaSchema,
                                QObject *parent = nullptr);
    ~DBLoginServerBaseController() override;

    bool init() override;
    bool destroy() override;

    LoginServer *getLoginServer() const { return loginServer; }

private:
    LoginServer *loginServer = nullptr;
};
