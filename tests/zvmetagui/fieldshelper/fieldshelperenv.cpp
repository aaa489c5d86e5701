#include "fieldshelperenv.h"

#include "objectguihelper/objectguihelper.h"

#include "guihelper.h"
#include "scripthelper.h"
#include "stylehelper.h"

namespace zvfieldshelpertest {

void initGlobals(int level)
{
    if (!zvformtest::initFormGlobals(level))
        return;
    if (scriptHelper)
        scriptHelper->init();
    if (!guiHelper)
        guiHelper = new GuiHelper();
    if (!styleHelper)
        new StyleHelper();
    createObjectGuiHelper();
    objectGuiHelper->preInit();
    objectGuiHelper->init();
}

} // namespace zvfieldshelpertest
