/*
 * Prepares the GUI-logic tests on top of the business-logic start-up and supplies a plain window
 * and a controller creator for object classes that have no creator yet. The helpers and creators
 * are made once per process, while the cache of GUI logics is emptied on every successful
 * start-up, so no test class begins with the forms of another. The window counts its property
 * updates and refreshes, which lets a test tell a reused form from a new one.
 */
#include "guilogictestenv.h"

#include "guilogichelper.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectdatasource.h"
#include "formtestutil.h"

namespace {

class StandInControllerCreator : public ObjectControllerCreator
{
public:
    StandInControllerCreator() { objectClass = QStringLiteral("baseController"); }
    ObjectBase *construct(const ObjectPropertyList &properties) override
    {
        auto *controller = new ObjectController();
        controller->setProperties(properties);
        return controller;
    }
};

} // namespace

namespace zvguilogictest {

bool startUp(zvtest::TestDatabase &db, QString *error, quint64 userId)
{
    if (!zvbizlogictest::startUp(db, error, userId))
        return false;
    static bool once = false;
    // Set only after the base start-up succeeded, so a failed first call leaves this block to the
    // next one.
    if (!once) {
        once = true;
        createObjectGuiHelper();
        objectGuiHelper->preInit();
        objectGuiHelper->init();
        for (const char *name : {"dictTableWindow", "dictTreeTableWindow", "dictItemWindow"}) {
            if (!ObjectBaseCreator::getObjectCreator(QLatin1String(name)))
                ObjectWidgetCreator::addObjectWidgetCreator(
                    new zvformtest::WidgetCreator<StandInWindow>(QLatin1String(name)));
        }
        if (!ObjectBaseCreator::getObjectCreator(QStringLiteral("baseController")))
            ObjectControllerCreator::addObjectControllerCreator(new StandInControllerCreator());
        guiLogicHelper = new GuiLogicHelper();
        guiLogicHelper->init();
    }
    guiLogicHelper->deleteGuiLogics();
    return true;
}

} // namespace zvguilogictest

StandInWindow::StandInWindow(const ObjectPropertyList &properties)
{
    frame = new QFrame();
    frame->setMinimumSize(360, 160);
    layout = new QVBoxLayout(frame);
    caption = new QLabel(frame);
    layout->addWidget(caption);
    // The qualified call passes by this class's own override, so propertyUpdates is still 0 after
    // construction and the first later update makes it 1.
    ObjectWidget::setProperties(properties);
}

StandInWindow::~StandInWindow()
{
    // Takes the layout, the caption and the child widgets placed in the frame with it. After
    // destructWidget() the QPointer is already null and the delete does nothing.
    delete frame.data();
}

void StandInWindow::addChildWidget(QWidget *childWidget, ObjectWidget *)
{
    if (childWidget && layout)
        layout->addWidget(childWidget);
}

void StandInWindow::setProperties(const ObjectPropertyList &properties)
{
    ++propertyUpdates;
    ObjectWidget::setProperties(properties);
}

void StandInWindow::refreshWidget()
{
    ++refreshes;
    ObjectWidget::refreshWidget();
    QString title;
    QString alias;
    // Properties that hold no QVariant are skipped, and of two with the same name the last wins.
    // Title "Список" and alias "Склады" give the window title "Список: Склады"; a missing one
    // leaves its place empty.
    for (const ObjectPropertyPointer &property : getAllProperties()) {
        const auto value = qSharedPointerObjectCast<ObjectQVariantProperty>(property);
        if (value && property->name == QLatin1String("windowTitle"))
            title = value->value.toString();
        if (value && property->name == QLatin1String("objectAlias"))
            alias = value->value.toString();
    }
    if (frame)
        frame->setWindowTitle(QStringLiteral("%1: %2").arg(title, alias));
    if (caption)
        caption->setText(QStringLiteral("%1 «%2» (%3)").arg(title, alias, getObjectClass()));
}

void StandInWindow::showWidget()
{
    ObjectWidget::showWidget();
    if (frame)
        frame->show();
}

void StandInWindow::destructWidget()
{
    ObjectWidget::destructWidget();
    delete frame.data();
}
