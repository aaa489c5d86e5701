#pragma once

#include "projectsettings.h"
#include "securityhelper.h"
#include "translator.h"

#include <QString>

// Tests that check what the demo's limited user may not do: a security
// helper of the test's own, the current user made the storekeeper (id 2),
// his access filters on and his rights loaded. The including test links
// zvsecurity beside zvtestobjectdata.
namespace zvtest {

inline void actAsTheStorekeeper()
{
    securityHelper = new SecurityHelper();
    securityHelper->init();
    UserInfo user = globalProjectSettings.getUser();
    user.id = 2;
    user.appName = QStringLiteral("storekeeper");
    globalProjectSettings.setUser(user);
    objectTranslator->setAccessOn();
    securityHelper->refreshAccessInfo();
}

} // namespace zvtest
