#pragma once

#include "formtestutil.h"

#include "objects/objectbasecreator.h"
#include "objects/objectdatasource.h"
#include "objects/objectwidget.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

class ObjectBaseTemplate;

// What the tests of the form object model share: the globals, small object
// widgets of their own (a frame with a box layout, a push button, a label)
// with their creators, and templates read from text.
namespace zvobjectstest {

using zvformtest::buildForm;
using zvformtest::parseTemplate;
using zvformtest::savePng;

// Log capture, the core globals and the form GUI helper; the test creators
// "testFrame", "testButton", "testLabel", "testSource" and "testController"
// are registered once.
void initGlobals(int level = 0x00ff0000);

// The template of a "gui" document whose body is the given elements.
// A whole form built offscreen from such a body (children created).

// Saves the widget's picture under the test output directory
// (ZV_TEST_PNG_DIR or the system temporary directory); the path.

QStringList takeLogLines();

// The objects' names in order, "<null>" for an object that is gone.
QStringList names(const QList<ObjectBasePointer> &objects);

} // namespace zvobjectstest

// A frame whose children go into a vertical box layout.
class TestFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit TestFrame(const ObjectPropertyList &properties);
    ~TestFrame() override;

public slots:
    QWidget *getWidget() const override { return frame.data(); }
    QLayout *getLayout() const override { return layout.data(); }
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void destructWidget() override;
    void onClose() { ++closeCount; }
    void onOpen() { ++openCount; }

public:
    int closeCount = 0;
    int openCount = 0;

private:
    QPointer<QFrame> frame;
    QPointer<QVBoxLayout> layout;
};

// A push button; its clicks are the object's signal clicked().
class TestButton : public ObjectWidget
{
    Q_OBJECT

public:
    explicit TestButton(const ObjectPropertyList &properties);
    ~TestButton() override;

signals:
    void clicked();
    void valuesChanged(int value, int old);
    void decide(bool *ok);

public slots:
    QWidget *getWidget() const override { return button.data(); }
    void destructWidget() override;

private:
    QPointer<QPushButton> button;
};

class TestLabel : public ObjectWidget
{
    Q_OBJECT

public:
    explicit TestLabel(const ObjectPropertyList &properties);
    ~TestLabel() override;

public slots:
    QWidget *getWidget() const override { return label.data(); }
    void destructWidget() override;
    void setText(const QString &text);

private:
    QPointer<QLabel> label;
};

template<class T>
using TestWidgetCreator = zvformtest::WidgetCreator<T>;

class TestSourceCreator : public ObjectDataSourceCreator
{
public:
    TestSourceCreator() { objectClass = QStringLiteral("baseDataSource"); }
    ObjectBase *construct(const ObjectPropertyList &properties) override
    {
        auto *source = new ObjectDataSource();
        source->setProperties(properties);
        return source;
    }
};

class TestControllerCreator : public ObjectControllerCreator
{
public:
    TestControllerCreator() { objectClass = QStringLiteral("baseController"); }
    ObjectBase *construct(const ObjectPropertyList &properties) override
    {
        auto *controller = new ObjectController();
        controller->setProperties(properties);
        return controller;
    }
};
