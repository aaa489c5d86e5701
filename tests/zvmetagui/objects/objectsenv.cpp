/*
 * Sets up the shared globals and object creators for the object tests and implements their small
 * widget-backed objects. Each constructor builds its Qt widget before applying the properties. The
 * widget is held through a QPointer, which turns null when the widget is deleted from either side.
 * Teardown goes through destructWidget(), called directly or from the destructor.
 */
#include "objectsenv.h"

#include "objectguihelper/objectguihelper.h"
#include "platformtestenv.h"
#include "stylehelper.h"

#include "objectbasetemplate.h"
#include "objecttemplateproperties.h"

#include <QDir>
#include <QPixmap>

namespace zvobjectstest {

void initGlobals(int level)
{
    // A false result skips the helper, the style and the creator registrations alike.
    if (!zvformtest::initFormGlobals(level))
        return;
    createObjectGuiHelper();
    if (!styleHelper)
        new StyleHelper();
    ObjectWidgetCreator::addObjectWidgetCreator(new TestWidgetCreator<TestFrame>(QStringLiteral("testFrame")));
    ObjectWidgetCreator::addObjectWidgetCreator(new TestWidgetCreator<TestButton>(QStringLiteral("testButton")));
    ObjectWidgetCreator::addObjectWidgetCreator(new TestWidgetCreator<TestLabel>(QStringLiteral("testLabel")));
    ObjectDataSourceCreator::addObjectDataSourceCreator(new TestSourceCreator());
    ObjectControllerCreator::addObjectControllerCreator(new TestControllerCreator());
}

QStringList takeLogLines()
{
    return zvtest::takeLogLines();
}

QStringList names(const QList<ObjectBasePointer> &objects)
{
    QStringList result;
    for (const ObjectBasePointer &object : objects)
        result << (object ? object->getObjectName() : QStringLiteral("<null>"));
    return result;
}

} // namespace zvobjectstest

// ---- the test widgets --------------------------------------------------------------------------

TestFrame::TestFrame(const ObjectPropertyList &properties)
{
    frame = new QFrame();
    frame->setFrameShape(QFrame::Box);
    layout = new QVBoxLayout(frame);
    setProperties(properties);
}

TestFrame::~TestFrame()
{
    // Called here because the base destructor can no longer reach this override.
    destructWidget();
}

void TestFrame::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    // The child object learns its parent widget even when it has no widget to lay out.
    if (childObjectWidget)
        childObjectWidget->setParentWidget(frame);
    if (childWidget && layout)
        layout->addWidget(childWidget);
}

void TestFrame::destructWidget()
{
    ObjectWidget::destructWidget();
    // Child objects are deleted after this destructor has run; their
    // widgets must not be deleted twice, so they are taken out first.
    if (frame) {
        for (const ObjectWidgetPointer &child : getChildObjectWidgets()) {
            if (child && child->getWidget())
                child->getWidget()->setParent(nullptr);
        }
        // Takes the layout, a child of the frame, with it; both pointers become null, so a
        // repeated call skips this block.
        delete frame.data();
    }
}

TestButton::TestButton(const ObjectPropertyList &properties)
{
    button = new QPushButton();
    connect(button.data(), &QPushButton::clicked, this, &TestButton::clicked);
    setProperties(properties);
    const auto text = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("text"));
    // The fallback applies only when the property is absent: a present but empty "text" gives an
    // empty caption.
    button->setText(text ? text->value.toString() : QStringLiteral("button"));
}

TestButton::~TestButton()
{
    destructWidget();
}

void TestButton::destructWidget()
{
    ObjectWidget::destructWidget();
    // On a second call the pointer is already null, and deleting null does nothing.
    delete button.data();
}

TestLabel::TestLabel(const ObjectPropertyList &properties)
{
    label = new QLabel();
    setProperties(properties);
    const auto text = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("text"));
    label->setText(text ? text->value.toString() : QString());
}

TestLabel::~TestLabel()
{
    destructWidget();
}

void TestLabel::destructWidget()
{
    ObjectWidget::destructWidget();
    delete label.data();
}

void TestLabel::setText(const QString &text)
{
    // After destructWidget() the label is gone and the text is dropped.
    if (label)
        label->setText(text);
}
