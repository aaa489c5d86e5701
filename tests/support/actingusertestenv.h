#pragma once

#include "projectsettings.h"
#include "securityhelper.h"
#include "translator.h"

#include <QString>

// Tests that act as one of the demo's users: the security helper (one of
// the test's own, made afresh unless freshHelper is off and one exists),
// the current user made the given one, his access filters on and his
// rights loaded. The including test links zvsecurity beside
// zvtestobjectdata.
namespace zvtest {

inline void actAsUser(quint64 id, const QString &login, bool freshHelper = true)
{
    if (freshHelper || !securityHelper) {
        securityHelper = new SecurityHelper();
        securityHelper->init();
    }
    UserInfo user = globalProjectSettings.getUser();
    user.id = id;
    user.appName = login;
    globalProjectSettings.setUser(user);
    objectTranslator->setAccessOn();
    securityHelper->refreshAccessInfo();
}

// The demo's limited user (id 2) and its administrator (id 1).
inline void actAsTheStorekeeper()
{
    actAsUser(2, QStringLiteral("storekeeper"));
}

inline void actAsTheAdministrator(bool freshHelper = true)
{
    actAsUser(1, QStringLiteral("admin"), freshHelper);
}

} // namespace zvtest
