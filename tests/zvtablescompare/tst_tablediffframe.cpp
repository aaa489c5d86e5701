// The comparison frame plug-in as the form framework loads it: its
// creator, its properties, a comparison of the script module shown
// offscreen (a PNG is kept) with the counts, the filters, the scrolling and
// the mirrored selection, the selected rows read back, and the pair deleted
// by the module while it is shown.
#include "compareenv.h"
#include "modeltablecompare.h"
#include "tablescomparescripthelpermodule.h"

#include "objectproperty.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPluginLoader>
#include <QScriptEngine>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// The plug-in is looked up below the directory named by ZV_STORAGE_DIR. With the variable unset
// the path is relative, so the lookup depends on the working directory.
QString pluginPath()
{
    return QDir(qEnvironmentVariable("ZV_STORAGE_DIR")).filePath(QStringLiteral("halcyon/plugins/widgets/libtablediffframe.so"));
}

// Finds a child of the frame's widget by object name, at any depth, and yields null when the name
// or the type T does not match. The names passed in are therefore a contract with the plug-in's
// form: renaming a widget there breaks these tests at run time, not when they are built.
template<class T>
T *part(ObjectWidget *frame, const char *name)
{
    return frame->getWidget()->findChild<T *>(QLatin1String(name));
}

} // namespace

// The tests share one plug-in creator, one script engine and one compare module, but each makes
// its own frame. Those that show a comparison fill a pair under a name of their own, since pairs
// stay in the module from one test to the next.
class TestTableDiffFrame : public QObject
{
    Q_OBJECT

private:
    ObjectWidgetCreator *creator = nullptr;
    QScriptEngine engine;
    // Handed to the engine with newQObject and its default ownership, so the engine does not
    // delete it; cleanupTestCase does.
    TablesCompareScriptHelperModule *module = nullptr;

    // The caller owns the frame. The cast yields null if the creator built something other than an
    // ObjectWidget.
    ObjectWidget *makeFrame(const ObjectPropertyList &properties = ObjectPropertyList())
    {
        auto *frame = qobject_cast<ObjectWidget *>(creator->construct(properties));
        return frame;
    }

    // A pair of 60 keys, one state in four, compared by the module.
    QScriptValue pair(const QString &name, int keys = 60)
    {
        engine.globalObject().setProperty(QStringLiteral("tc"), engine.newQObject(module));
        engine.globalObject().setProperty(QStringLiteral("pairName"), name);
        engine.globalObject().setProperty(QStringLiteral("keys"), keys);
        // The remainder of the key by 4 picks the state: 0 is equal on both sides, 1 differs ("a"
        // against "b"), 2 is only on the left, 3 only on the right. With 60 keys that makes 15 of
        // each state and 45 rows per side. The value of the last expression, the pair's data
        // object, becomes the result of evaluate.
        const QScriptValue result = engine.evaluate(QStringLiteral(R"js(
            ["LEFT", "RIGHT"].forEach(function (side) {
                tc.addFieldInfoToModel(pairName, side, "k", "Ключ", "KEY", true, true, 3);
                tc.addFieldInfoToModel(pairName, side, "v", "Значение", "DATA", true, true, 0);
            });
            for (var i = 0; i < keys; ++i) {
                if (i % 4 != 3) tc.addRowToModel(pairName, "LEFT", [String(i), i % 4 == 2 ? "c" : "a"]);
                if (i % 4 != 2) tc.addRowToModel(pairName, "RIGHT", [String(i), i % 4 == 1 ? "b" : "a"]);
            }
            tc.runCompare(pairName);
            tc.getModel(pairName);
        )js"));
        // A script error is only logged here; the caller then gets the error value instead of a
        // data object.
        if (engine.hasUncaughtException())
            qWarning() << engine.uncaughtException().toString();
        return result;
    }

    // The frame is known here only as an ObjectWidget, so its slots are called by name, and the
    // argument types must match the slot's signature exactly. A failed QVERIFY marks the test as
    // failed but returns only from this helper.
    static void show(ObjectWidget *frame, const QScriptValue &data, const QVariantMap &params = QVariantMap())
    {
        QVERIFY(QMetaObject::invokeMethod(frame, "showModel", Q_ARG(QScriptValue, data), Q_ARG(QVariantMap, params)));
    }
    // The keys of the result are row numbers as text: rows as displayed when realRows is false,
    // rows as stored in the model when it is true.
    static QVariantMap selected(ObjectWidget *frame, bool realRows)
    {
        QVariantMap result;
        QMetaObject::invokeMethod(frame, "getSelectedRows", Q_RETURN_ARG(QVariantMap, result), Q_ARG(bool, realRows));
        return result;
    }

    // What runOnPush calls; an empty function does nothing. It lets a test put a lambda behind a
    // signal that is connected by name.
    std::function<void()> onPush;

public slots:
    // Public on purpose: QtTest runs private slots as tests, and this one is only a signal target.
    void runOnPush()
    {
        if (onPush)
            onPush();
    }

private slots:
    void initTestCase()
    {
        comparetest::initGlobals();
        // The loader may go out of scope here, because its destructor does not unload the library;
        // the creator stays valid for the later tests.
        QPluginLoader loader(pluginPath());
        QObject *instance = loader.instance();
        QVERIFY2(instance, qPrintable(loader.errorString()));
        QVERIFY(instance->qt_metacast(ObjectBaseCreator_iid));
        // qt_metacast returns an untyped pointer already adjusted to the interface asked for, so
        // the static_cast must name exactly that interface.
        creator = static_cast<ObjectWidgetCreator *>(instance->qt_metacast(ObjectWidgetCreator_iid));
        QVERIFY(creator);
        module = new TablesCompareScriptHelperModule();
    }

    void cleanupTestCase() { delete module; }

    void creatorAndProperties()
    {
        QCOMPARE(creator->getObjectClass(), QStringLiteral("tableDiffFrame"));
        QCOMPARE(creator->getObjectDescription(), QStringLiteral("Фрейм сравнения таблиц"));
        QCOMPARE(creator->getObjectGroup(), QStringLiteral("Плагины"));
        QScopedPointer<ObjectWidget> frame(makeFrame());
        QVERIFY(frame);
        QCOMPARE(frame->objectName(), QStringLiteral("tableDiffFrame"));
        QCOMPARE(frame->getWidget()->objectName(), QStringLiteral("TableDiffFrame"));
        QStringList names;
        for (const ObjectPropertyPointer &p : frame->getProperties())
            names << p->name;
        for (const char *name : {"isShowCentralButton", "isCheckedRows", "isSelectedMulti", "imagePath"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
        // The frame is not shown in this test, so isVisible would be false either way; isVisibleTo
        // tells whether the button would appear along with the frame.
        QVERIFY(part<QToolButton>(frame.data(), "tbRun")->isVisibleTo(frame->getWidget()));

        ObjectPropertyList properties{ObjectPropertyPointer(new ObjectQVariantProperty(
            QStringLiteral("isShowCentralButton"), false, false))};
        QScopedPointer<ObjectWidget> hidden(makeFrame(properties));
        QVERIFY(!part<QToolButton>(hidden.data(), "tbRun")->isVisibleTo(hidden->getWidget()));
        QSignalSpy pushed(hidden.data(), SIGNAL(centralButtonPush()));
        // click() works on a hidden button too, so the signal does not depend on the button being
        // shown.
        part<QToolButton>(hidden.data(), "tbRun")->click();
        QCOMPARE(pushed.count(), 1);
    }

    void showsAComparisonInStep()
    {
        QScopedPointer<ObjectWidget> frame(makeFrame());
        const QScriptValue data = pair(QStringLiteral("stores"));
        auto *object = qobject_cast<CompareDataObject *>(data.toQObject());
        QVERIFY(object);
        show(frame.data(), data, {{QStringLiteral("captionLeftTable"), QStringLiteral("Основной склад")}});
        QWidget *widget = frame->getWidget();
        widget->resize(900, 500);
        widget->show();
        // The views need a real layout before scrolling: a scroll bar clamps its value to its
        // range.
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        auto *lv = part<QTableView>(frame.data(), "tableViewLeft");
        auto *rv = part<QTableView>(frame.data(), "tableViewRight");
        QCOMPARE(lv->model(), object->leftModel.data());
        QCOMPARE(part<QLineEdit>(frame.data(), "leLeftCaption")->text(), QStringLiteral("\"Основной склад\""));
        QCOMPARE(part<QLabel>(frame.data(), "lLeftCountRecords")->text(), countRecordsToString(45));
        // Each side lacks the 15 keys that only the other one has: 60 - 15 = 45.
        QCOMPARE(part<QLabel>(frame.data(), "lRightCountRecords")->text(), countRecordsToString(45));
        for (const char *name : {"leNone", "leModified", "leAdded", "leDelited"})
            QCOMPARE(part<QLineEdit>(frame.data(), name)->text(), QStringLiteral("15"));
        // The views list the union of the keys, so a side shows 60 lines while holding 45 records.
        // That lets the same row number mean the same key on both sides; the state is read from
        // role UserRole + 1.
        QCOMPARE(lv->model()->rowCount(), 60);
        for (int row = 0; row < 60; ++row)
            QCOMPARE(rv->model()->index(row, 0).data(Qt::UserRole + 1), lv->model()->index(row, 0).data(Qt::UserRole + 1));

        rv->verticalScrollBar()->setValue(20);
        QCOMPARE(lv->verticalScrollBar()->value(), 20);
        const QString shots = QDir(qEnvironmentVariable("ZV_BINARY_DIR", QDir::tempPath())).filePath(QStringLiteral("test-screenshots"));
        QDir().mkpath(shots);
        QTest::qWait(50);
        QVERIFY(widget->grab().save(shots + QStringLiteral("/table-diff-frame.png")));

        // Multi selection on the left, mirrored on the right.
        QCOMPARE(lv->selectionMode(), QAbstractItemView::MultiSelection);
        QCOMPARE(rv->selectionMode(), QAbstractItemView::NoSelection);
        // Rows widens the single index to the whole row, which selectedRows() needs in order to
        // count it.
        for (int row : {2, 10, 17})
            lv->selectionModel()->select(lv->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(rv->selectionModel()->selectedRows().size(), 3);
        lv->selectionModel()->select(lv->model()->index(17, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        QCOMPARE(rv->selectionModel()->selectedRows().size(), 2);
        const QVariantMap byShown = selected(frame.data(), false);
        // The map orders its keys as text, so "10" comes before "2".
        QCOMPARE(byShown.keys(), (QStringList{"10", "2"}));
        const QVariantMap row10 = byShown.value(QStringLiteral("10")).toMap();
        QCOMPARE(row10.value(QStringLiteral("StateCompare::Result")).toInt(), lv->model()->index(10, 0).data(Qt::UserRole + 1).toInt());
        QCOMPARE(row10.value(QStringLiteral("l_k")).toString(), lv->model()->index(10, 0).data().toString());
        QCOMPARE(row10.value(QStringLiteral("r_k")).toString(), rv->model()->index(10, 0).data().toString());
        const QVariantMap byStored = selected(frame.data(), true);
        QCOMPARE(byStored.size(), 2);
        // viewRows leads from a displayed row to the stored one, and the stored number is the key
        // expected here.
        QVERIFY(byStored.contains(QString::number(object->leftModel->viewRows.value(10))));

        // Unchecking "added" hides those rows on both sides; the labels count
        // the shown records.
        part<QCheckBox>(frame.data(), "chbAdded")->setChecked(false);
        QCOMPARE(lv->model()->rowCount(), 45);
        QCOMPARE(rv->model()->rowCount(), 45);
        // Added rows exist only on the right, so the left label stays at 45 and the right one
        // drops to 45 - 15 = 30. The "added" total describes the comparison, not the filter, and
        // stays at 15.
        QCOMPARE(part<QLabel>(frame.data(), "lLeftCountRecords")->text(), countRecordsToString(45));
        QCOMPARE(part<QLabel>(frame.data(), "lRightCountRecords")->text(), countRecordsToString(30));
        QCOMPARE(part<QLineEdit>(frame.data(), "leAdded")->text(), QStringLiteral("15"));

        // The same comparison again keeps the filter; another resets it.
        show(frame.data(), data);
        QVERIFY(!part<QCheckBox>(frame.data(), "chbAdded")->isChecked());
        QCOMPARE(lv->model()->rowCount(), 45);
        // Eight keys give two of each state; had the filter survived, only 6 rows would be shown.
        show(frame.data(), pair(QStringLiteral("other"), 8));
        QVERIFY(part<QCheckBox>(frame.data(), "chbAdded")->isChecked());
        QCOMPARE(lv->model()->rowCount(), 8);

        // Not a script object: the tables are empty.
        show(frame.data(), QScriptValue(5));
        QVERIFY(!lv->model());
        QVERIFY(selected(frame.data(), true).isEmpty());
    }

    // A handler of the central button that deletes the frame (a script
    // closing the comparison once it took the rows): the button outlives
    // its own click and goes once the click has ended. Deleted at once,
    // the button's mouse release ran on freed memory.
    void aHandlerDeletingTheFrameOnItsButton()
    {
        // A QPointer, not a scoped one: the handler deletes the frame, and the pointer must turn
        // null rather than delete it again.
        QPointer<ObjectWidget> frame(makeFrame());
        frame->getWidget()->show();
        QPointer<QToolButton> button = part<QToolButton>(frame.data(), "tbRun");
        bool buttonOutlivedHandler = false;
        onPush = [&]() {
            delete frame.data();
            // Recorded inside the handler, the only moment that tells a deferred deletion from an
            // immediate one.
            buttonOutlivedHandler = !button.isNull();
        };
        // Sender and receiver live in the same thread, so the handler runs directly, within the
        // button's mouse release.
        connect(frame.data(), SIGNAL(centralButtonPush()), this, SLOT(runOnPush()));
        QTest::mouseClick(button.data(), Qt::LeftButton);
        // The lambda refers to locals of this test and must not outlive them.
        onPush = nullptr;
        QVERIFY(frame.isNull());
        QVERIFY(buttonOutlivedHandler);
        // Deferred deletions are delivered explicitly, without relying on an event loop to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(button.isNull());
    }

    // The script module deletes the pair while the frame shows it: the
    // frame goes back to the empty state and keeps working.
    void pairDeletedWhileShown()
    {
        QScopedPointer<ObjectWidget> frame(makeFrame());
        show(frame.data(), pair(QStringLiteral("gone")));
        QWidget *widget = frame->getWidget();
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        auto *lv = part<QTableView>(frame.data(), "tableViewLeft");
        lv->selectionModel()->select(lv->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        module->clearMapModels();
        QTest::qWait(20);
        // Passes both for no model at all and for a placeholder of another type.
        QVERIFY(!qobject_cast<ModelTableCompare *>(lv->model()));
        QVERIFY(selected(frame.data(), true).isEmpty());
        // Filter, scrolling and painting are used once more, as each could still reach for the
        // deleted models.
        part<QCheckBox>(frame.data(), "chbNone")->setChecked(false);
        part<QTableView>(frame.data(), "tableViewRight")->verticalScrollBar()->setValue(3);
        QVERIFY(!widget->grab().isNull());
        QCOMPARE(part<QLabel>(frame.data(), "lLeftCountRecords")->text(), QStringLiteral("(0 записей)"));
        QCOMPARE(part<QLineEdit>(frame.data(), "leNone")->text(), QStringLiteral("0"));
        // The data object handed out before no longer leads to the models.
        const QScriptValue stale = engine.evaluate(QStringLiteral("tc.getModel('gone')"));
        QVERIFY(stale.isUndefined());
        // Clearing a frame that is already empty has to be harmless.
        QMetaObject::invokeMethod(frame.data(), "clear");
    }
};

// Widgets need a full QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestTableDiffFrame)
#include "tst_tablediffframe.moc"
