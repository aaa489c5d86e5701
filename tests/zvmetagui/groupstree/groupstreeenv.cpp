/*
 * Looks up the demo catalogue by its alias and sets up the global helpers that forms rely on,
 * creating the style and GUI helpers just where the pointer is still null.
 */
#include "groupstreeenv.h"

#include "formtestutil.h"

#include "objectguihelper/objectguihelper.h"

#include "guihelper.h"
#include "stylehelper.h"
#include "systemutils.h"

namespace zvgroupstreetest {

ObjectHelper::ObjectInfo catalogueInfo()
{
    return objectHelper->getObjectByAlias(QString::fromUtf8("КаталогТоваров"),
                                          ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                          ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
}

void initEditingFormLayer()
{
    if (zvformtest::initFormGlobals(0x00ff0000)) {
        createObjectGuiHelper();
        if (!styleHelper)
            new StyleHelper();
        objectGuiHelper->preInit();
        objectGuiHelper->init();
    }
    // Runs even when initFormGlobals returns false.
    if (!guiHelper)
        guiHelper = new GuiHelper();
    // Not created here; while it is null the error-box setting is skipped.
    if (systemUtils)
        systemUtils->setShowErrorMessages(false);
}

} // namespace zvgroupstreetest
