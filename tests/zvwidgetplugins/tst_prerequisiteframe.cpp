// The prerequisite item plug-in offscreen, with the storage's component
// "PrerequisiteFrame": the requirement's name shown in the inner form, the
// delete button (dataChanged(true) before deleted(self)), the drag handle's
// cursor for this frame only, "info" read back as the name, a new name
// rebuilding the inner form, and an empty frame without a name. A PNG of
// the item is kept.
#include "widgetpluginsenv.h"

#include "objectguihelper/objectguihelper.h"
#include "objectproperty.h"
#include "objects/objectcomponent.h"
#include "systemutils.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace zvwidgettest;

namespace {

ObjectPropertyPointer info(const QVariantMap &map)
{
    return value(QStringLiteral("info"), map);
}

} // namespace

class TestPrerequisiteFrame : public QObject
{
    Q_OBJECT

    ObjectWidgetCreator *creator = nullptr;

    ObjectWidget *make(const ObjectPropertyList &properties)
    {
        auto *frame = qobject_cast<ObjectWidget *>(creator->construct(properties));
        if (frame)
            frame->refreshWidget();
        return frame;
    }
    static QLabel *nameLabel(ObjectWidget *frame)
    {
        // The shown label that is not the drag handle (the inner frame's
        // own caption is hidden).
        for (QLabel *label : frame->getWidget()->findChildren<QLabel *>()) {
            if (label->objectName() != QLatin1String("pillowLabel") && label->isVisibleTo(frame->getWidget()))
                return label;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        initGlobals();
        // The program reads every component file when it runs from files;
        // the test takes the item's form from the platform storage by hand.
        ObjectComponentCreator::loadComponentCreator(
            systemUtils->getDataDir(0) + QStringLiteral("/templates/components/PrerequisiteFrame.gui"), QString(), false);
        creator = loadCreator(QStringLiteral("prerequisiteframe"));
        QVERIFY(creator);
        qRegisterMetaType<ObjectWidget *>("ObjectWidget*");
    }

    void creator_()
    {
        QCOMPARE(creator->getObjectClass(), QStringLiteral("prerequisiteFrame"));
        QCOMPARE(creator->getObjectDescription(), QStringLiteral("Фрейм требования"));
        QCOMPARE(creator->getObjectGroup(), QStringLiteral("Плагины"));
    }

    void showsTheRequirementAndReportsItsDeletion()
    {
        QScopedPointer<ObjectWidget> frame(make({info({{QStringLiteral("name"), QStringLiteral("Справка о доходах")}})}));
        QWidget *widget = frame->getWidget();
        QCOMPARE(widget->objectName(), QStringLiteral("interactiveEditorItemFrame"));
        QLabel *label = nameLabel(frame.data());
        QVERIFY2(label, "no name label in the item");
        QCOMPARE(label->text(), QStringLiteral("Справка о доходах"));
        QVERIFY(widget->findChild<QLabel *>(QStringLiteral("pillowLabel")));
        // "info" reads back as the name; any other key as nothing.
        QCOMPARE(frame->getValue(QStringLiteral("info")).toString(), QStringLiteral("Справка о доходах"));
        QVERIFY(!frame->getValue(QStringLiteral("name")).isValid());
        widget->resize(320, 40);
        widget->show();
        savePng(widget, QStringLiteral("prerequisiteframe-item"));

        // The delete button: dataChanged(true), then deleted(self).
        QStringList order;
        connect(frame.data(), &ObjectWidget::dataChanged, this,
                [&order](bool changed) { order << QStringLiteral("dataChanged(%1)").arg(changed); });
        QSignalSpy deleted(frame.data(), SIGNAL(deleted(ObjectWidget*)));
        connect(frame.data(), SIGNAL(deleted(ObjectWidget*)), this, SLOT(noteDeleted()));
        noted = &order;
        QList<QAbstractButton *> buttons = widget->findChildren<QAbstractButton *>();
        QCOMPARE(buttons.size(), 1);
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        QCOMPARE(order, (QStringList{QStringLiteral("dataChanged(1)"), QStringLiteral("deleted")}));
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.at(0).at(0).value<ObjectWidget *>(), frame.data());
        noted = nullptr;
    }

    // The host answers the item's delete button by deleting or rebuilding
    // the frame (what a host does with "the user deleted the item"): the
    // button outlives its own click and goes once the click has ended.
    // Deleted at once, the button's mouse release ran on freed memory.
    void aHostDeletingTheItemFromItsButton_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("frame deleted on deleted") << int(DeleteFrame);
        QTest::newRow("frame deleted through the gui helper") << int(DeleteObject);
        QTest::newRow("widget destructed on deleted") << int(Destruct);
        QTest::newRow("frame refreshed on dataChanged") << int(Refresh);
    }
    void aHostDeletingTheItemFromItsButton()
    {
        QFETCH(int, action);
        hostAction = action;
        QPointer<ObjectWidget> frame(make({info({{QStringLiteral("name"), QStringLiteral("Справка")}})}));
        frame->getWidget()->show();
        const QList<QAbstractButton *> buttons = frame->getWidget()->findChildren<QAbstractButton *>();
        QCOMPARE(buttons.size(), 1);
        clickedButton = buttons.first();
        buttonOutlivedHandler = false;
        if (action == Refresh)
            connect(frame.data(), &ObjectWidget::dataChanged, this, &TestPrerequisiteFrame::hostOnDataChanged);
        else
            connect(frame.data(), SIGNAL(deleted(ObjectWidget*)), this, SLOT(hostOnDeleted(ObjectWidget*)));
        QTest::mouseClick(clickedButton.data(), Qt::LeftButton);
        QVERIFY(buttonOutlivedHandler);
        QCOMPARE(frame.isNull(), action == DeleteFrame || action == DeleteObject);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(clickedButton.isNull());
        if (action == Refresh) {
            // The rebuilt item shows the name, with a button of its own
            // (shown by its layout once the events are through).
            QCoreApplication::processEvents();
            QVERIFY(nameLabel(frame.data()));
            QCOMPARE(frame->getWidget()->findChildren<QAbstractButton *>().size(), 1);
            QCOMPARE(nameLabel(frame.data())->text(), QStringLiteral("Справка"));
        }
        if (action == Destruct)
            QVERIFY(!frame->getWidget());
        delete frame.data();
    }

    void dragHandleCursorIsForThisFrameOnly()
    {
        QScopedPointer<ObjectWidget> frame(make({info({{QStringLiteral("name"), QStringLiteral("Паспорт")}})}));
        QScopedPointer<ObjectWidget> other(make({info({{QStringLiteral("name"), QStringLiteral("Полис")}})}));
        QLabel *pillow = frame->getWidget()->findChild<QLabel *>(QStringLiteral("pillowLabel"));
        QVERIFY(pillow);
        QWidget *handle = pillow;
        // The cursor sits on the handle object's widget (the label or its frame).
        for (QWidget *w = pillow; w && w != frame->getWidget(); w = w->parentWidget())
            handle = w;
        const auto cursorShapes = [&]() {
            QList<Qt::CursorShape> shapes;
            for (QWidget *w = pillow; w && w != frame->getWidget(); w = w->parentWidget())
                shapes << w->cursor().shape();
            return shapes;
        };
        const QList<Qt::CursorShape> before = cursorShapes();
        QVERIFY(QMetaObject::invokeMethod(frame.data(), "changeDragPillowLabelCursor",
                                          Q_ARG(ObjectWidget *, other.data()), Q_ARG(QCursor, QCursor(Qt::OpenHandCursor))));
        QCOMPARE(cursorShapes(), before);
        QVERIFY(QMetaObject::invokeMethod(frame.data(), "changeDragPillowLabelCursor",
                                          Q_ARG(ObjectWidget *, frame.data()), Q_ARG(QCursor, QCursor(Qt::OpenHandCursor))));
        QVERIFY(cursorShapes().contains(Qt::OpenHandCursor));
        Q_UNUSED(handle)
    }

    void aNewNameRebuildsAndNoNameLeavesItEmpty()
    {
        QScopedPointer<ObjectWidget> frame(make({info({{QStringLiteral("name"), QStringLiteral("Первое")}})}));
        QPointer<QLabel> first = nameLabel(frame.data());
        QVERIFY(first);
        frame->setProperties({info({{QStringLiteral("name"), QStringLiteral("Второе")}})});
        frame->refreshWidget();
        QVERIFY(first.isNull());
        QVERIFY(nameLabel(frame.data()));
        QCOMPARE(nameLabel(frame.data())->text(), QStringLiteral("Второе"));
        // A map without "name": the frame empties.
        frame->setProperties({info({{QStringLiteral("other"), 1}})});
        frame->refreshWidget();
        QVERIFY(!nameLabel(frame.data()));
        QVERIFY(!frame->getValue(QStringLiteral("info")).isValid() || frame->getValue(QStringLiteral("info")).toString().isEmpty());

        QScopedPointer<ObjectWidget> empty(make({}));
        QVERIFY(!nameLabel(empty.data()));
        empty->destructWidget();
        QVERIFY(!empty->getWidget());
        empty->destructWidget(); // a second call finds nothing to delete
    }

public slots:
    void hostOnDeleted(ObjectWidget *frame)
    {
        if (hostAction == DeleteFrame)
            delete frame;
        else if (hostAction == DeleteObject)
            objectGuiHelper->deleteObject(frame);
        else
            frame->destructWidget();
        buttonOutlivedHandler = !clickedButton.isNull();
    }
    void hostOnDataChanged(bool changed)
    {
        if (!changed)
            return;
        auto *frame = qobject_cast<ObjectWidget *>(sender());
        QVERIFY(frame);
        frame->refreshWidget();
        buttonOutlivedHandler = !clickedButton.isNull();
    }
    void noteDeleted()
    {
        if (noted)
            noted->append(QStringLiteral("deleted"));
    }

private:
    enum HostAction { DeleteFrame, DeleteObject, Destruct, Refresh };
    QStringList *noted = nullptr;
    int hostAction = DeleteFrame;
    QPointer<QAbstractButton> clickedButton;
    bool buttonOutlivedHandler = false;
};

QTEST_MAIN(TestPrerequisiteFrame)
#include "tst_prerequisiteframe.moc"
