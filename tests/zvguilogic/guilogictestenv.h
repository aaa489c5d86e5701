#pragma once

#include "bizlogictestenv.h"

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

// The GUI-logic tests on the demo database: the business-logic start-up,
// the form GUI helper with its creators and the GUI-logic helper.
namespace zvguilogictest {

bool startUp(zvtest::TestDatabase &db, QString *error, quint64 userId = zvbizlogictest::adminId);

} // namespace zvguilogictest

// Stands in for the window classes of the form layer while they are not
// built: a top-level frame with a caption line and a box for the children.
// Registered only for classes that have no creator of their own.
class StandInWindow : public ObjectWidget
{
    Q_OBJECT

public:
    explicit StandInWindow(const ObjectPropertyList &properties);
    ~StandInWindow() override;

    int propertyUpdates = 0;
    int refreshes = 0;

public slots:
    QWidget *getWidget() const override { return frame.data(); }
    QLayout *getLayout() const override { return layout.data(); }
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void setProperties(const ObjectPropertyList &properties) override;
    void refreshWidget() override;
    void showWidget() override;
    void destructWidget() override;

private:
    QPointer<QFrame> frame;
    QPointer<QVBoxLayout> layout;
    QPointer<QLabel> caption;
};
