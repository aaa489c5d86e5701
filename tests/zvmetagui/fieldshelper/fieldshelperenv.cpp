/*
 * Delegates the GUI globals' setup to the form tests' initialiser, passing the level unchanged.
 */
#include "fieldshelperenv.h"

#include "objectguihelper/objectguihelper.h"

#include "guihelper.h"
#include "scripthelper.h"
#include "stylehelper.h"

namespace zvfieldshelpertest {

void initGlobals(int level)
{
    zvformtest::initGuiFormGlobals(level);
}

} // namespace zvfieldshelpertest
