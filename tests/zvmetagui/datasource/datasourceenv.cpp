/*
 * Prepares the process for the data source tests and supplies the form that holds the sources.
 * initGlobals sets up the form globals, the GUI helper and its creators, then registers two test
 * classes, so that template text naming dsForm or baseController can be built; it stops early when
 * initFormGlobals returns false. It has to run before the first buildForm.
 */
#include "datasourceenv.h"

#include "objectguihelper/objectguihelper.h"
#include "platformtestenv.h"
#include "stylehelper.h"

#include "objectbasetemplate.h"

namespace {

class ControllerCreator : public ObjectControllerCreator
{
public:
    ControllerCreator() { objectClass = QStringLiteral("baseController"); }
    ObjectBase *construct(const ObjectPropertyList &properties) override { return new DsController(properties); }
};

} // namespace

namespace zvdatasourcetest {

void initGlobals(int level)
{
    if (!zvformtest::initFormGlobals(level))
        return;
    createObjectGuiHelper();
    if (!styleHelper)
        new StyleHelper();
    objectGuiHelper->preInit();
    objectGuiHelper->init();
    ObjectWidgetCreator::addObjectWidgetCreator(new zvformtest::WidgetCreator<DsForm>(QStringLiteral("dsForm")));
    // The stand-in takes the place of the form controller.
    ObjectBaseCreator::addObjectCreator(QPointer<ObjectBaseCreator>(new ControllerCreator()), true);
}

BaseDataSource *source(ObjectWidget *form, const QString &name)
{
    return form ? qobject_cast<BaseDataSource *>(form->findObjectInChildObjects(name)) : nullptr;
}

QStringList takeLogLines()
{
    return zvtest::takeLogLines();
}

} // namespace zvdatasourcetest

DsForm::DsForm(const ObjectPropertyList &properties)
{
    frame = new QFrame();
    new QVBoxLayout(frame);
    setProperties(properties);
}

DsForm::~DsForm()
{
    destructWidget();
}

// Deleting the frame clears the QPointer, so a later call from the destructor finds null and
// deletes nothing.
void DsForm::destructWidget()
{
    ObjectWidget::destructWidget();
    delete frame.data();
}
