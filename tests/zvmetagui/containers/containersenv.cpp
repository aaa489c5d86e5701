/*
 * Sets up the state shared by the container tests, turns form descriptions into widgets, and
 * shows, saves and measures them. initGlobals() has to come first: it registers the creator
 * through which a "fixedBox" element becomes a FixedBox. The property helpers produce the text
 * fragments that go into the body handed to buildForm().
 */
#include "containersenv.h"

#include "objectguihelper/objectguihelper.h"
#include "platformtestenv.h"

#include "guihelper.h"
#include "objectbasetemplate.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>

namespace {

class FixedBoxCreator : public ObjectWidgetCreator
{
public:
    FixedBoxCreator() { objectClass = QStringLiteral("fixedBox"); }
    ObjectBase *construct(const ObjectPropertyList &properties) override { return new FixedBox(properties); }
};

} // namespace

namespace zvcontainerstest {

void initGlobals()
{
    // A false result ends the setup here, so none of the helpers or creators below are touched.
    if (!zvformtest::initFormGlobals(0x00ff0000))
        return;
    if (!guiHelper) {
        guiHelper = new GuiHelper();
        guiHelper->connectHelpersSignals(QVariantMap());
    }
    if (!styleHelper)
        new StyleHelper();
    createObjectGuiHelper();
    ObjectBaseCreator::loadImportantInternalObjectCreators();
    ObjectBaseCreator::loadInternalObjectCreators();
    ObjectWidgetCreator::addObjectWidgetCreator(new FixedBoxCreator());
}

ObjectWidget *buildForm(const QString &body)
{
    ObjectWidget *form = zvformtest::buildForm(body);
    // What the form's component does once the form is built.
    if (form)
        form->refreshWidget();
    return form;
}

QString showAndSave(QWidget *widget, const QSize &size, const QString &name)
{
    widget->resize(size);
    widget->show();
    QApplication::processEvents();
    // The first event pass may leave layout work pending; activating the layout forces the final
    // geometry before the picture is taken.
    if (widget->layout())
        widget->layout()->activate();
    QApplication::processEvents();
    return savePng(widget, name);
}

QRect geometryIn(QWidget *widget, QWidget *ancestor)
{
    // QWidget::mapTo() needs the ancestor to be a real parent, direct or indirect, of the widget.
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

QStringList takeLogLines()
{
    return zvtest::takeLogLines();
}

QString prop(const char *name, const QString &value)
{
    // Both places are filled in one pass, so a "%1" inside the value stays literal. The value is
    // not escaped and must already be valid element content.
    return QStringLiteral("<property name=\"%1\"><string>%2</string></property>").arg(QLatin1String(name), value);
}

QString intProp(const char *name, int value)
{
    return QStringLiteral("<property name=\"%1\"><int>%2</int></property>").arg(QLatin1String(name)).arg(value);
}

QString boolProp(const char *name, bool value)
{
    return QStringLiteral("<property name=\"%1\"><bool>%2</bool></property>")
        .arg(QLatin1String(name), value ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace zvcontainerstest

FixedBox::FixedBox(const ObjectPropertyList &properties)
{
    frame = new QFrame();
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(QStringLiteral("background-color: #2f7ed8;"));
    setProperties(properties);
    const auto width = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("boxWidth"));
    const auto height = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("boxHeight"));
    // A missing property falls back on its own: with only boxWidth = 100 the frame is 100 by 20.
    frame->setFixedSize(width ? width->value.toInt() : 40, height ? height->value.toInt() : 20);
}

FixedBox::~FixedBox()
{
    // The qualified name states that this class's version runs, since virtual dispatch no longer
    // reaches subclasses in a destructor.
    FixedBox::destructWidget();
}

void FixedBox::destructWidget()
{
    ObjectWidget::destructWidget();
    if (frame)
        frame->deleteLater();
    // Clearing the pointer makes a repeated call, such as the one from the destructor, skip the
    // frame.
    frame = nullptr;
}
