#pragma once

// What the navigation and web view tests share: the globals, a plain form
// frame, and a main() that starts the test again on a private Xvfb screen
// (the web engine draws nothing offscreen), with the Chromium sandbox off
// only when the test runs as root.

#include "formtestutil.h"

#include "objects/objectwidget.h"

#include <QFrame>
#include <QPointer>

namespace zvnavigationtest {

// Log capture, the core globals, the form GUI helper with its built-in
// creators and the test form class "navForm".
void initGlobals(int level = 0x00ff0000);

// Runs the program again on a private Xvfb screen unless it runs there
// already; sets the web engine's switches. Call first thing in main().
void prepareProcess(int argc, char **argv);

} // namespace zvnavigationtest

// A frame whose children are placed one below the other.
class NavForm : public ObjectWidget
{
    Q_OBJECT

public:
    explicit NavForm(const ObjectPropertyList &properties);
    ~NavForm() override;

public slots:
    QWidget *getWidget() const override { return frame.data(); }
    void destructWidget() override;
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;

private:
    QPointer<QFrame> frame;
};

#define ZV_NAVIGATION_TEST_MAIN(TestObject)                                                                         \
    int main(int argc, char **argv)                                                                                   \
    {                                                                                                                 \
        zvnavigationtest::prepareProcess(argc, argv);                                                                 \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                                   \
        QApplication app(argc, argv);                                                                                 \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                      \
        TestObject tc;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                    \
        return QTest::qExec(&tc, argc, argv);                                                                         \
    }
