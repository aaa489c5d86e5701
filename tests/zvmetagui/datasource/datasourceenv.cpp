#include "datasourceenv.h"

#include "objectguihelper/objectguihelper.h"
#include "platformtestenv.h"
#include "stylehelper.h"

#include "objectbasetemplate.h"

namespace {

template<class T>
class Creator : public ObjectWidgetCreator
{
public:
    explicit Creator(const QString &objectClass) { this->objectClass = objectClass; }
    ObjectBase *construct(const ObjectPropertyList &properties) override { return new T(properties); }
};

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
    zvtest::installLogCapture();
    zvtest::initCoreGlobals(level);
    static bool done = false;
    if (done)
        return;
    done = true;
    createObjectGuiHelper();
    if (!styleHelper)
        new StyleHelper();
    objectGuiHelper->preInit();
    objectGuiHelper->init();
    ObjectWidgetCreator::addObjectWidgetCreator(new Creator<DsForm>(QStringLiteral("dsForm")));
    ObjectControllerCreator::addObjectControllerCreator(new ControllerCreator());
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

void DsForm::destructWidget()
{
    ObjectWidget::destructWidget();
    delete frame.data();
}
