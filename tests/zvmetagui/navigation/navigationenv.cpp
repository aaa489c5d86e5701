#include "navigationenv.h"

#include "xserver.h"

#include "objectguihelper/objectguihelper.h"
#include "guihelper.h"
#include "stylehelper.h"

#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace zvnavigationtest {

void initGlobals(int level)
{
    // The GUI and style helpers (images, style sheets), the form GUI helper
    // with its creators and the storage's components.
    if (!zvformtest::initGuiFormGlobals(level, true))
        return;
    ObjectWidgetCreator::addObjectWidgetCreator(new zvformtest::WidgetCreator<NavForm>(QStringLiteral("navForm")));
}

void prepareProcess(int argc, char **argv)
{
    // Chromium refuses to run as root with its sandbox on; any other user
    // keeps the sandbox.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (qEnvironmentVariableIsSet("ZV_NAVIGATION_UNDER_XVFB"))
        return;
    qputenv("ZV_NAVIGATION_UNDER_XVFB", "1");
    qputenv("QT_QPA_PLATFORM", "xcb");
    zvtest::execOnPrivateXServer("1280x1024x24", argc, argv);
}

} // namespace zvnavigationtest

NavForm::NavForm(const ObjectPropertyList &properties)
{
    frame = new QFrame();
    frame->resize(900, 500);
    new QVBoxLayout(frame);
    setProperties(properties);
}

NavForm::~NavForm()
{
    destructWidget();
}

void NavForm::destructWidget()
{
    ObjectWidget::destructWidget();
    delete frame.data();
}

void NavForm::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    Q_UNUSED(childObjectWidget)
    if (!childWidget || !frame)
        return;
    frame->layout()->addWidget(childWidget);
    childWidget->show();
}
