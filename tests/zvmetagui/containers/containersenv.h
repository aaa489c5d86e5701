#pragma once

#include "formtestutil.h"

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QFrame>
#include <QImage>

class ObjectBaseTemplate;

// What the tests of the container components share.
namespace zvcontainerstest {

using zvformtest::pngDir;
using zvformtest::savePng;

// Log capture, the core globals, the GUI and style helpers, the form GUI
// helper with the built-in creators, and the test class "fixedBox".
void initGlobals();

// A whole form built offscreen from a "gui" body (children created) and
// refreshed once, as its component does.
ObjectWidget *buildForm(const QString &body);
template<class T>
T *child(ObjectBase *form, const char *name)
{
    return qobject_cast<T *>(form->findObjectInChildObjects(QLatin1String(name)));
}

// Shows the widget at the size and lets it lay out; the PNG path.
QString showAndSave(QWidget *widget, const QSize &size, const QString &name);

// The geometry of a widget in the coordinates of another one.
QRect geometryIn(QWidget *widget, QWidget *ancestor);

QStringList takeLogLines();

// Template property elements.
QString prop(const char *name, const QString &value);
QString intProp(const char *name, int value);
QString boolProp(const char *name, bool value);

} // namespace zvcontainerstest

// A frame of a fixed size given by its properties "boxWidth" and "boxHeight".
class FixedBox : public ObjectWidget
{
    Q_OBJECT

public:
    explicit FixedBox(const ObjectPropertyList &properties);
    ~FixedBox() override;

public slots:
    QWidget *getWidget() const override { return frame.data(); }
    void destructWidget() override;
    // Counts as a container whose children are created later.
    bool isCanAddChild() const override { return true; }

private:
    QPointer<QFrame> frame;
};
