// The JSON, string-list, link-list, script, HTML and QML editors: the JSON
// dialog's rows, added rows and duplicate names saved as compact JSON,
// string lists from JSON or comma texts, the script editor's texts, file
// extension, exec format and debugger switches, HTML without text, and the
// QML editor against a stand-in of the QML scene's form object.
#include "fieldeditsenv.h"

#include "../../zvgui/modaldriver.h"

#include "fieldedits/fieldcodeedits.h"
#include "fieldedits/fieldeditcreator.h"
#include "fieldedits/fieldflowedits.h"
#include "fieldedits/fieldjsonedit.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectholdingproperties.h"

#include "advancedlineedit.h"
#include "advancedtextedit.h"
#include "changeschecker.h"
#include "flowlayout.h"
#include "scripteditor.h"
#include "flowwidget.h"
#include "guihelper.h"
#include "hierarchicaltable.h"
#include "objectproperty.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QDesktopServices>
#include <QDir>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <QtTest>

// Stands in for the form object of the QML widget plug-in: it keeps the
// value the editor hands it and the component path of its template.
class TestQmlScene : public ObjectWidget
{
    Q_OBJECT

public:
    // Reads the component path out of the raw property list itself and registers the new object in
    // last, so that a test can reach a scene that the editor creates for itself.
    explicit TestQmlScene(const ObjectPropertyList &properties)
    {
        // The frame is made without a parent. Placing it under a widget is left to the editor, and
        // qmlSceneAsTheEditorBuildsIt checks that it happened.
        frame = new QFrame();
        // Null entries and properties of another type are skipped, so qmlPath stays empty when no
        // usable "qmlPath" is handed over. Tests compare with an empty text for exactly that case.
        for (const ObjectPropertyPointer &property : properties)
            if (property && property->name == QStringLiteral("qmlPath"))
                if (auto *value = qobject_cast<ObjectQVariantProperty *>(property.data()))
                    qmlPath = value->value.toString();
        setProperties(properties);
        last = this;
    }
    // By now the frame may have been destroyed together with the widget it was placed in. The
    // QPointer is then null and the delete does nothing; otherwise the frame goes here.
    ~TestQmlScene() override { delete frame.data(); }

    // Both accessors can be called by name through the meta-object system, so a caller needs no
    // knowledge of this class. setData only stores the value and emits nothing, which is why a
    // test emits dataChanged by hand to play a user's edit.
    Q_INVOKABLE QVariant getData() const { return data; }
    Q_INVOKABLE void setData(QVariant value) { data = value; }

    QVariant data;
    QString qmlPath;
    // Counts the calls that reach showWidget, so that a test can tell a scene shown through itself
    // from one whose frame was merely made visible.
    int shows = 0;
    // Holds the scene built most recently; each new one replaces it. As a QPointer it turns null
    // when that scene is destroyed, so checking it before use is enough.
    static QPointer<TestQmlScene> last;

public slots:
    QWidget *getWidget() const override { return frame.data(); }
    void showWidget() override
    {
        ++shows;
        ObjectWidget::showWidget();
    }

private:
    QPointer<QFrame> frame;
};

QPointer<TestQmlScene> TestQmlScene::last;

namespace {

// Gives the editor that sits in a cell of a top-level row: column 0 is the name, column 1 the
// value. The item is looked up at each call, so rows added a moment ago are found as well; the row
// has to exist.
AdvancedLineEdit *rowEdit(HierarchicalTreeWidget *tree, int row, int column)
{
    return qobject_cast<AdvancedLineEdit *>(tree->itemWidget(tree->topLevelItem(row), column));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data fills the table of
// rows for the test of the same name. The tests share the global helpers, openedUrls and
// TestQmlScene::last; widgets are built anew in each test.
class FieldEditCodeTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, before the first test, so what it registers holds for the
    // whole run.
    void initTestCase()
    {
        zvfieldeditstest::initGlobals();
        // Questions and file views go through the GUI helper.
        guiHelper->connectHelpersSignals(QVariantMap());
        // The stand-in under the class name the editor tries first: the QML
        // scene plug-in of the build registers "quickSceneWidget".
        ObjectWidgetCreator::addObjectWidgetCreator(
            new zvformtest::WidgetCreator<TestQmlScene>(QStringLiteral("QuickSceneWidget")));
    }

    // Takes one value through the whole dialog: shown as rows, extended, saved and read back from
    // the field. The dialog is modal, so all work on its rows happens in a callback that runs
    // while the click on the edit button has not yet returned.
    void jsonDialogRoundTrip()
    {
        QWidget *host = zvfieldeditstest::makeHost(QSize(360, 40));
        ChangesChecker checker;
        auto *edit = qobject_cast<FieldJsonEdit *>(
            zvfieldeditstest::makeEdit(host, zvfieldeditstest::field(QStringLiteral("json"), QStringLiteral("Параметры")), &checker));
        QVERIFY(edit);
        // A null text is normalised to an empty object, in the line as well as in the stored
        // value.
        zvfieldeditstest::showValue(edit, QString());
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("{}"));
        QCOMPARE(edit->getField().currentValue.toString(), QStringLiteral("{}"));

        // The names are out of order and the values are of three kinds: a text, a number and an
        // object. The stored text after the save shows what became of each: names in alphabetical
        // order, 1 turned into "1", the object kept as an object.
        zvfieldeditstest::showValue(edit, QStringLiteral("{\"b\":\"2\",\"a\":1,\"n\":{\"x\":1}}"));
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        QStringList shown;
        // Has to be set up before the click that opens the dialog, since that click returns only
        // when the dialog is closed. Capturing locals by reference is fine for the same reason:
        // this function is still on the stack while the callback runs.
        zvtest::whenModal([&](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            HierarchicalTreeWidget *tree = edit->getTree();
            // If something other than the expected dialog comes up, closing it ends the modal
            // loop, and the comparisons below fail instead of the test hanging.
            if (!dialog || !tree) {
                w->close();
                return;
            }
            // The rows are read before any is added, so shown holds only what the field's value
            // produced.
            for (int row = 0; row < tree->topLevelItemCount(); ++row)
                shown << rowEdit(tree, row, 0)->text() + QLatin1Char('=') + rowEdit(tree, row, 1)->text();
            dialog->findChild<QToolButton *>(QStringLiteral("addRowButton"))->click();
            // The added row is the last one, so its index is the count less one: with the three
            // names above it is row 3.
            const int last = tree->topLevelItemCount() - 1;
            rowEdit(tree, last, 0)->setText(QStringLiteral("c"));
            rowEdit(tree, last, 1)->setText(QStringLiteral("3"));
            // A row without a name is dropped.
            dialog->findChild<QToolButton *>(QStringLiteral("addRowButton"))->click();
            rowEdit(tree, tree->topLevelItemCount() - 1, 1)->setText(QStringLiteral("lost"));
            // The picture is taken before the save, because saving closes the dialog.
            zvfieldeditstest::savePng(dialog, QStringLiteral("fieldedit-json-dialog"));
            dialog->findChild<QToolButton *>(QStringLiteral("saveAndButton"))->click();
        });
        // Showing the value may have touched the flag, so it is reset here. What is read after the
        // click can then come only from the dialog's save.
        checker.setHaveChanged(false);
        // Returns after the callback has saved and closed the dialog, so the checks below already
        // see the final value.
        edit->getEditButton()->click();
        // Sorted so that the comparison does not depend on the order in which the tree lists the
        // names.
        shown.sort();
        QCOMPARE(shown, (QStringList{"a=1", "b=2", "n={\"x\":1}"}));
        // Values come back as strings; the nested object, untouched, as it was.
        QCOMPARE(edit->getField().currentValue.toString(),
                 QStringLiteral("{\"a\":\"1\",\"b\":\"2\",\"c\":\"3\",\"n\":{\"x\":1}}"));
        QVERIFY(checker.haveChanged());
        // The editor must not hold on to its dialog after it has closed.
        QVERIFY(!edit->getDialog());

        // Clearing leaves an empty object, not an empty text, just as a null value does at the
        // start.
        edit->getClearButton()->click();
        QCOMPARE(edit->getField().currentValue.toString(), QStringLiteral("{}"));
        // Read-only takes away the two buttons that could change the value but leaves the line, so
        // the value can still be read. The host is on screen here, so isVisible gives a real
        // answer.
        edit->setReadOnly(true);
        QVERIFY(!edit->getEditButton()->isVisible());
        QVERIFY(!edit->getClearButton()->isVisible());
        QVERIFY(edit->getLineEdit()->isVisible());
        delete host;
    }

    // A nested object or array shows as its JSON text and stays what it was
    // through a save of the dialog (saved from an empty row, it left the
    // value); its text changed, it is the object, array or text it reads as.
    void jsonDialogKeepsNestedValues_data()
    {
        // The text to put into the row "n". An empty one means that the row is left alone.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Every row starts from the same value, with "n" before "list". The stored text has them
        // in alphabetical order, and the array keeps its number, its text and its inner null.
        QTest::newRow("untouched") << QString()
                                   << QStringLiteral("{\"k\":\"v\",\"list\":[1,\"два\",{\"y\":null}],\"n\":{\"x\":1}}");
        // The typed text parses as an object, so "n" is stored as an object again and not as a
        // quoted text.
        QTest::newRow("another object") << QStringLiteral("{\"x\":2}")
                                        << QStringLiteral("{\"k\":\"v\",\"list\":[1,\"два\",{\"y\":null}],\"n\":{\"x\":2}}");
        // This text is no JSON object or array, so it is stored as a JSON string in place of the
        // former object.
        QTest::newRow("plain text") << QStringLiteral("нет")
                                    << QStringLiteral("{\"k\":\"v\",\"list\":[1,\"два\",{\"y\":null}],\"n\":\"нет\"}");
    }

    // Sets the row "n" when a text is given, forces a save and compares the whole stored value.
    // Comparing all of it shows that the nested array next to the changed row came through as
    // well.
    void jsonDialogKeepsNestedValues()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QWidget host;
        new QVBoxLayout(&host);
        auto *edit = qobject_cast<FieldJsonEdit *>(
            zvfieldeditstest::makeEdit(&host, zvfieldeditstest::field(QStringLiteral("json"), QStringLiteral("Параметры"))));
        QVERIFY(edit);
        zvfieldeditstest::showValue(edit, QStringLiteral("{\"k\":\"v\",\"n\":{\"x\":1},\"list\":[1,\"два\",{\"y\":null}]}"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        zvtest::whenModal([&](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            HierarchicalTreeWidget *tree = edit->getTree();
            if (!dialog || !tree) {
                w->close();
                return;
            }
            for (int row = 0; row < tree->topLevelItemCount(); ++row) {
                // Rows are found by name, not by index, so the test does not rely on the order of
                // the tree. With "{\"x\":2}" typed, only "n" changes; in the untouched case this
                // branch is never taken.
                if (rowEdit(tree, row, 0)->text() == QLatin1String("n") && !typed.isEmpty())
                    rowEdit(tree, row, 1)->setText(typed);
                // Writes back the text the row already has, so the value of "k" must be the same
                // "v" after the save.
                if (rowEdit(tree, row, 0)->text() == QLatin1String("k"))
                    rowEdit(tree, row, 1)->setText(QStringLiteral("v"));
            }
            // A change elsewhere makes the dialog save.
            dialog->findChild<QToolButton *>(QStringLiteral("addRowButton"))->click();
            dialog->findChild<QToolButton *>(QStringLiteral("saveAndButton"))->click();
        });
        edit->getEditButton()->click();
        QCOMPARE(edit->getField().currentValue.toString(), stored);
    }

    // Saving two rows with one name asks a question first, and after the answer "Да" the later row
    // wins. Two modal windows are nested here, the question inside the dialog, and each needs its
    // own callback.
    void jsonDuplicateNamesAsk()
    {
        QWidget host;
        new QVBoxLayout(&host);
        auto *edit = qobject_cast<FieldJsonEdit *>(
            zvfieldeditstest::makeEdit(&host, zvfieldeditstest::field(QStringLiteral("json"), QStringLiteral("Параметры"))));
        QVERIFY(edit);
        zvfieldeditstest::showValue(edit, QStringLiteral("{\"a\":\"1\"}"));
        host.show();
        // Kept apart from the stored value, because a silent overwrite would give the same
        // {"a":"later"} without any question.
        bool asked = false;
        zvtest::whenModal([&](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            HierarchicalTreeWidget *tree = edit->getTree();
            if (!dialog || !tree) {
                w->close();
                return;
            }
            // The value has one name, which is row 0, so the added row is row 1.
            dialog->findChild<QToolButton *>(QStringLiteral("addRowButton"))->click();
            rowEdit(tree, 1, 0)->setText(QStringLiteral("a"));
            rowEdit(tree, 1, 1)->setText(QStringLiteral("later"));
            // Set up from inside the first callback and before the save is clicked, because the
            // question opens during that click and blocks it until it is answered.
            zvtest::whenModal(
                [&](QWidget *question) {
                    asked = true;
                    // Without the expected button the question is closed, so that the nested loop
                    // ends and the stored value decides the test.
                    if (QPushButton *yes = zvtest::findButton(question, QStringLiteral("Да")))
                        yes->click();
                    else
                        question->close();
                },
                dialog);
            dialog->findChild<QToolButton *>(QStringLiteral("saveAndButton"))->click();
        });
        edit->getEditButton()->click();
        QVERIFY(asked);
        QCOMPARE(edit->getField().currentValue.toString(), QStringLiteral("{\"a\":\"later\"}"));
    }

    // The QML JSON editor and the script editor are procedures the GUI
    // helper opens by the operation "GET" (the application shows them, or
    // the error it is handed); the value stays until they answer. The JSON
    // editor's answer comes back by name.
    void editorProceduresAreAskedFor()
    {
        // Each request is noted here as one text, the operation followed by its sorted property
        // names. The direct connection runs the lambda within the emit, so the entry is there as
        // soon as the click or call that caused it returns.
        QStringList asked;
        auto connection = connect(
            objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
            [&asked](ObjectHelper::ObjectInfo, ObjectHelper::ObjectInfo, QString operation,
                     ObjectPropertyList properties, ObjectOperationResult &) {
                // The names are sorted so that the note does not depend on the order of the list:
                // GET with the properties b and a becomes "GET:a,b".
                QStringList names;
                for (const ObjectPropertyPointer &property : properties)
                    if (property)
                        names << property->name;
                names.sort();
                asked << operation + QLatin1Char(':') + names.join(QLatin1Char(','));
            },
            Qt::DirectConnection);
        QWidget host;
        new QVBoxLayout(&host);
        // With this setting the edit button asks for the QML editor instead of opening the dialog
        // with rows, so no modal callback is needed for the click below.
        auto *json = qobject_cast<FieldJsonEdit *>(zvfieldeditstest::makeEdit(
            &host, zvfieldeditstest::field(QStringLiteral("json"), QStringLiteral("Параметры"),
                                           {{QStringLiteral("ve"), QStringLiteral("{\"m\":\"qml\"}")}})));
        QVERIFY(json);
        zvfieldeditstest::showValue(json, QStringLiteral("{\"a\":\"1\"}"));
        json->getEditButton()->click();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(QStringLiteral("GET:")) && asked.first().contains(QStringLiteral("qmlData"))
                     && asked.first().contains(QStringLiteral("dialogMode"))
                     && asked.first().contains(QStringLiteral("errorInfo")),
                 qPrintable(asked.first()));
        // Asking alone changes nothing; the value is replaced only when an answer arrives.
        QCOMPARE(json->getField().currentValue.toString(), QStringLiteral("{\"a\":\"1\"}"));
        // The answer is a map with the new text under "json". The slot is called by name, as an
        // outside procedure would do it, so its name and argument types are part of what is
        // tested. The number 2 stays a number here, whereas the dialog with rows would store "2".
        const QVariant answer = QVariantMap{{QStringLiteral("json"), QStringLiteral("{\"b\":2}")}};
        QVERIFY(QMetaObject::invokeMethod(json, "saveByJsonEditor", Q_ARG(int, 1), Q_ARG(QVariant, answer)));
        QCOMPARE(json->getField().currentValue.toString(), QStringLiteral("{\"b\":2}"));
        // An answer without the "json" entry must leave the value as it is and not empty it.
        QMetaObject::invokeMethod(json, "saveByJsonEditor", Q_ARG(int, 2), Q_ARG(QVariant, QVariantMap()));
        QCOMPARE(json->getField().currentValue.toString(), QStringLiteral("{\"b\":2}"));

        auto *script = qobject_cast<FieldScriptEdit *>(
            zvfieldeditstest::makeEdit(&host, zvfieldeditstest::field(QStringLiteral("script"), QStringLiteral("Скрипт"))));
        QVERIFY(script);
        zvfieldeditstest::showValue(script, QStringLiteral("1;"));
        // The list goes on from the JSON editor's request, so this second request makes its size
        // 2.
        QMetaObject::invokeMethod(script, "editButtonSlot");
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked.last().contains(QStringLiteral("fileText")) && asked.last().contains(QStringLiteral("refreshReceiver")),
                 qPrintable(asked.last()));
        QCOMPARE(script->getField().currentValue.toString(), QStringLiteral("1;"));
        // The procedure answers through the connector: the text it edited,
        // then its end, which lets the connector go.
        QPointer<IntermediateRefreshMethodConnector> connector =
            script->findChild<IntermediateRefreshMethodConnector *>();
        QVERIFY(connector);
        emit connector->onRefreshMethodActivated(QVariantMap{{QStringLiteral("fileText"), QStringLiteral("2;")}});
        QCOMPARE(script->getField().currentValue.toString(), QStringLiteral("2;"));
        // The end of the work only schedules the deletion. No event loop runs in this test to
        // carry it out, so the deferred deletes are sent explicitly before the pointer is checked.
        emit connector->finishWork();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!connector);
        // The lambda refers to the local list asked, while its context is the test object, which
        // outlives this function. The connection therefore has to end here, or a later request
        // would write to a list that is gone.
        disconnect(connection);
    }

    // Whatever form the value comes in, the stored text is a compact JSON array.
    void stringAndLinkLists_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("stored");
        // The empty piece between the two commas is dropped, so three pieces give two chips.
        QTest::newRow("comma text") << QVariant(QStringLiteral("a,,b")) << QStringList{"a", "b"}
                                    << QStringLiteral("[\"a\",\"b\"]");
        // In a JSON array a comma inside a text does not split it: "x, y" stays one chip.
        QTest::newRow("json array") << QVariant(QStringLiteral("[\"x, y\",\"z\"]")) << QStringList{"x, y", "z"}
                                    << QStringLiteral("[\"x, y\",\"z\"]");
        // A null value and an empty text both give no chips and are stored as "[]", not as an
        // empty text.
        QTest::newRow("null") << QVariant() << QStringList() << QStringLiteral("[]");
        QTest::newRow("empty") << QVariant(QString()) << QStringList() << QStringLiteral("[]");
    }

    void stringAndLinkLists()
    {
        QFETCH(QVariant, value);
        QFETCH(QStringList, chips);
        QFETCH(QString, stored);
        QWidget host;
        new QVBoxLayout(&host);
        ChangesChecker checker;
        auto *flow = qobject_cast<FieldEditFlowList *>(
            zvfieldeditstest::makeEdit(&host, zvfieldeditstest::field(QStringLiteral("stringlist")), &checker));
        QVERIFY(flow);
        // This is a local copy; a change to it reaches the editor only through setField.
        FieldInfo field = flow->getField();
        field.currentValue = value;
        flow->setField(field);
        QCOMPARE(flow->getFlowWidget()->getChildrenNames(), chips);
        QCOMPARE(flow->getField().currentValue.toString(), stored);
        // A chip added reaches the changes checker at once.
        checker.setHaveChanged(false);
        // The chip is added by code and then announced with setChanged, and the flag is read after
        // both steps.
        flow->getFlowWidget()->addChildWidget(QStringLiteral("новый"));
        flow->getFlowWidget()->setChanged();
        QVERIFY(checker.haveChanged());

        auto *links = qobject_cast<FieldLinkListEdit *>(
            zvfieldeditstest::makeEdit(&host, zvfieldeditstest::field(QStringLiteral("linklist"))));
        QVERIFY(links);
        // A plain number is accepted as a link list and comes back as its text.
        zvfieldeditstest::showValue(links, 42);
        QCOMPARE(links->getField().currentValue, QVariant(QStringLiteral("42")));
    }

    // A read-only list of texts takes no new, changed, removed or moved
    // chip: its chips and its "+" are out of reach until it is writable.
    void readOnlyStringListCannotChange()
    {
        QWidget host;
        new QVBoxLayout(&host);
        ChangesChecker checker;
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("stringlist"));
        // Set before the editor is made, so the first check is about its initial state, with no
        // call of setReadOnly in between.
        info.editable = false;
        auto *flow = qobject_cast<FieldEditFlowList *>(zvfieldeditstest::makeEdit(&host, info, &checker));
        QVERIFY(flow);
        zvfieldeditstest::showValue(flow, QStringLiteral("[\"a\",\"b\"]"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        FlowWidget *chips = flow->getFlowWidget();
        auto *add = chips->findChild<QPushButton *>(QStringLiteral("addButton"));
        QVERIFY(add);
        QVERIFY2(!add->isEnabled(), "a field that may not be edited starts read-only");
        // A click on a disabled button has no effect. It is made anyway, so that the stored value
        // below covers the attempt to add a chip.
        add->click();
        FlowWidgetItem *first = chips->chips().first();
        auto *text = qobject_cast<QLineEdit *>(first->contentWidget());
        QVERIFY(text);
        // A double click is what opens a chip's text for editing, as the writable case further
        // down shows. Here the text has to stay read-only.
        QTest::mouseDClick(text, Qt::LeftButton);
        QVERIFY(text->isReadOnly());
        // Tries every button inside the first chip, which would include the one that removes it.
        for (QPushButton *close : first->findChildren<QPushButton *>())
            close->click();
        // Lets a removal that was only queued take effect before the value is compared.
        QCoreApplication::processEvents();
        QCOMPARE(flow->getField().currentValue.toString(), QStringLiteral("[\"a\",\"b\"]"));

        // The counter-check: the same double click on the same chip now works, so the refusal
        // above came from the read-only state and not from a gesture that missed.
        flow->setReadOnly(false);
        QVERIFY(add->isEnabled());
        QTest::mouseDClick(text, Qt::LeftButton);
        QVERIFY(!text->isReadOnly());
        flow->setReadOnly(true);
        QVERIFY(!add->isEnabled());
    }

    // Covers the captions of the view button, the line ends of the stored script and the exec
    // format. What was run is proved by the file the scripts append to.
    void scriptEditor()
    {
        QWidget *host = zvfieldeditstest::makeHost(QSize(640, 420));
        // This setting lets the editor show its text on opening, without a click on the view
        // button.
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("script"), QStringLiteral("Скрипт"),
                                                 {{QStringLiteral("ve"), QStringLiteral("ОтображатьПриОткрытии")}});
        auto *edit = qobject_cast<FieldScriptEdit *>(zvfieldeditstest::makeEdit(host, info));
        QVERIFY(edit);
        zvfieldeditstest::showValue(edit, QString());
        // The caption follows the content: an offer to create while there is no script, an offer
        // to show it once there is one.
        QCOMPARE(edit->getViewButton()->text(), QStringLiteral("Создать"));
        // Windows line ends go in and single line feeds come out, so the stored script does not
        // depend on where its text came from.
        edit->getTextEdit()->setPlainText(QStringLiteral("var a = 1;\r\nvar b = 2;\r\na + b"));
        const FieldInfo field = edit->getField();
        QCOMPARE(field.currentValue.toString(), QStringLiteral("var a = 1;\nvar b = 2;\na + b"));
        QCOMPARE(edit->getViewButton()->text(), QStringLiteral("Отобразить"));
        QVERIFY(edit->isBigEditor());
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        zvfieldeditstest::savePng(host, QStringLiteral("fieldedit-script"));

        // The exec format wraps the text only when it names its place; the
        // runs show themselves by what they write.
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("ran.txt"));
        // The script appends one "s" per run. As the file is never emptied, its content is the
        // record of all runs so far.
        edit->getTextEdit()->setPlainText(QStringLiteral("scriptHelper.appendTextToFile(\"%1\", \"s\");").arg(marker));
        // Both switches get a known state here, so the checks at the end can tell whether a run
        // has left them changed.
        scriptHelper->enableScriptDebuggerOnExec(false);
        scriptHelper->enableScriptDebuggerOnErrors(false);
        edit->execScript();
        QCOMPARE(scriptHelper->readTextFromFile(marker), QStringLiteral("s"));
        // The script's text takes the place of @scriptText@, so one run appends "[", then "s",
        // then "]". After the first "s" the file reads "s[s]". A single arg call fills both %1
        // marks.
        edit->setExecFormat(
            QStringLiteral("scriptHelper.appendTextToFile(\"%1\", \"[\"); @scriptText@ "
                           "scriptHelper.appendTextToFile(\"%1\", \"]\");").arg(marker));
        edit->execScript();
        QCOMPARE(scriptHelper->readTextFromFile(marker), QStringLiteral("s[s]"));
        // This format does not name the place of the script, so it is not used: no "!" is written,
        // the bare script runs and one more "s" follows.
        edit->setExecFormat(QStringLiteral("scriptHelper.appendTextToFile(\"%1\", \"!\");").arg(marker));
        edit->execScript();
        QCOMPARE(scriptHelper->readTextFromFile(marker), QStringLiteral("s[s]s"));
        // The debugger switches are as they were.
        QVERIFY(!scriptHelper->getEnableScriptDebuggerOnExec());
        QVERIFY(!scriptHelper->getEnableScriptDebuggerOnErrors());
        delete host;
    }

    // The script editor's own controls stand in the flow of the buttons
    // frame: its caption and buttons before the zoom, run and debug after
    // the search; the buttons show their text under the icon.
    void scriptEditorControlsShareOneFlow()
    {
        QWidget *host = zvfieldeditstest::makeHost(QSize(760, 420));
        auto *edit = qobject_cast<FieldScriptEdit *>(
            zvfieldeditstest::makeEdit(host, zvfieldeditstest::field(QStringLiteral("script"), QStringLiteral("Скрипт"))));
        QVERIFY(edit);
        zvfieldeditstest::showValue(edit, QStringLiteral("print(1);"));
        auto *buttons = edit->widget()->findChild<ScriptEditButtonsFrame *>();
        QVERIFY(buttons);
        QStringList order;
        // Lists the controls by their place in the layout and skips items without a widget. Hidden
        // controls are listed too, such as consoleLabel, which the standard mode does not show.
        for (int i = 0; i < buttons->getLayout()->count(); ++i)
            if (QWidget *w = buttons->getLayout()->itemAt(i)->widget())
                order << w->objectName();
        QCOMPARE(order, (QStringList{"consoleLabel", "separatorLabel", "viewButton", "editButton", "openButton",
                                     "loadButton", "clearButton", "zoomInButton", "zoomOutButton",
                                     "zoomOriginalButton", "ScriptSearchLineEdit", "searchButton", "runButton",
                                     "debugButton"}));
        QCOMPARE(edit->getViewButton()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(edit->getViewButton()->minimumWidth(), 100);
        QCOMPARE(buttons->minimumHeight(), 50);
        // The buttons frame stands above the text in the editor's own layout.
        QCOMPARE(edit->widget()->layout()->itemAt(0)->widget(), static_cast<QWidget *>(buttons));
        QCOMPARE(edit->widget()->layout()->itemAt(1)->widget(), static_cast<QWidget *>(edit->getTextEdit()));
        // The widgets the tab chain follows: the frame, the text, the
        // editor's four buttons and the zoom buttons of the frame.
        const QList<QWidget *> chain = edit->widgets();
        // Eight is the frame, the text, four buttons of the editor and two zoom buttons. The
        // clear, run and debug buttons are not in this list, nor is the zoom back to the original
        // size.
        QCOMPARE(chain.size(), 8);
        QCOMPARE(chain.at(0), edit->widget());
        QCOMPARE(chain.at(1), static_cast<QWidget *>(edit->getTextEdit()));
        QStringList chainNames;
        // The first two entries are compared by pointer above, so the names start at the third. A
        // null entry is written as "(none)", so a mismatch shows its position in the failure
        // message.
        for (QWidget *w : chain.mid(2))
            chainNames << (w ? w->objectName() : QStringLiteral("(none)"));
        QCOMPARE(chainNames, (QStringList{"viewButton", "editButton", "openButton", "loadButton", "zoomInButton",
                                          "zoomOutButton"}));
        // The standard mode keeps the text folded away, so it is opened for the picture.
        edit->getViewButton()->click();
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        zvfieldeditstest::savePng(host, QStringLiteral("fieldedit-script-flow"));
        delete host;
    }

    // The settings words of the script editor: the editor mode shows the
    // text with run and debug, the console a caption, the text and an
    // icon-only clear button; both words give the editor mode.
    void scriptEditorModes_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // In the standard mode run and debug are shown only when the system is in debug mode. The
        // expectation is therefore worked out at run time: the two names join the shown list or
        // the hidden one.
        const bool debug = systemUtils->isDebugMode();
        QStringList standardShown{QStringLiteral("viewButton"), QStringLiteral("editButton"),
                                  QStringLiteral("openButton"), QStringLiteral("loadButton"),
                                  QStringLiteral("clearButton")};
        QStringList standardHidden{QStringLiteral("consoleLabel"), QStringLiteral("separatorLabel")};
        (debug ? standardShown : standardHidden) << QStringLiteral("runButton") << QStringLiteral("debugButton");
        const QStringList editorShown{QStringLiteral("openButton"), QStringLiteral("loadButton"),
                                      QStringLiteral("clearButton"), QStringLiteral("runButton"),
                                      QStringLiteral("debugButton")};
        const QStringList editorHidden{QStringLiteral("viewButton"), QStringLiteral("editButton"),
                                       QStringLiteral("consoleLabel"), QStringLiteral("separatorLabel")};
        // The number is the mode that getMode is expected to give: 0 for standard, 1 for editor, 2
        // for console.
        QTest::newRow("standard") << QString() << 0 << standardShown << standardHidden;
        QTest::newRow("editor") << QStringLiteral("РежимРедактора") << 1 << editorShown << editorHidden;
        QTest::newRow("console") << QStringLiteral("РежимКонсоли") << 2
                                 << QStringList{QStringLiteral("consoleLabel"), QStringLiteral("separatorLabel"),
                                                QStringLiteral("clearButton")}
                                 << QStringList{QStringLiteral("viewButton"), QStringLiteral("editButton"),
                                                QStringLiteral("openButton"), QStringLiteral("loadButton"),
                                                QStringLiteral("runButton"), QStringLiteral("debugButton")};
        // The console word comes first in the text and the result is still mode 1, so the order of
        // the words does not decide.
        QTest::newRow("both words") << QStringLiteral("РежимКонсоли,РежимРедактора") << 1 << editorShown
                                    << editorHidden;
    }

    // Checks the controls by name first and then what depends on the mode: the state of the view
    // button, the text, the look of the clear button and the minimum sizes.
    void scriptEditorModes()
    {
        QFETCH(QString, settings);
        QFETCH(int, mode);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        QWidget *host = zvfieldeditstest::makeHost(QSize(640, 420));
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("script"), QStringLiteral("Скрипт"),
                                                 {{QStringLiteral("ve"), settings}});
        auto *edit = qobject_cast<FieldScriptEdit *>(zvfieldeditstest::makeEdit(host, info));
        QVERIFY(edit);
        zvfieldeditstest::showValue(edit, QStringLiteral("print(1);"));
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        QCOMPARE(edit->getMode(), mode);
        QWidget *frame = edit->widget();
        // isVisibleTo asks whether a control would be seen with the host shown, which leaves out
        // the state of the screen. The name is the failure message, so the report says which
        // control is wrong.
        for (const QString &name : shown) {
            QWidget *part = frame->findChild<QWidget *>(name);
            QVERIFY2(part && part->isVisibleTo(host), qPrintable(name));
        }
        // A control that does not exist fails here as well: hidden means present but not shown.
        for (const QString &name : hidden) {
            QWidget *part = frame->findChild<QWidget *>(name);
            QVERIFY2(part && !part->isVisibleTo(host), qPrintable(name));
        }
        // Both modes show the text at once; the standard editor on "Отобразить".
        QCOMPARE(edit->getViewButton()->isChecked(), mode != 0);
        QCOMPARE(edit->getTextEdit()->isVisibleTo(host), mode != 0);
        auto *clear = frame->findChild<QToolButton *>(QStringLiteral("clearButton"));
        auto *zoomIn = frame->findChild<QToolButton *>(QStringLiteral("zoomInButton"));
        QVERIFY(clear && zoomIn);
        // In the console the clear button takes the size of the zoom buttons. It is compared with
        // one of them and not with fixed numbers, so a new size for the zoom buttons does not
        // break the test.
        if (mode == 2) {
            QCOMPARE(frame->findChild<QLabel *>(QStringLiteral("consoleLabel"))->text(), QStringLiteral("Консоль"));
            QCOMPARE(clear->toolButtonStyle(), Qt::ToolButtonIconOnly);
            QCOMPARE(clear->minimumSize(), zoomIn->minimumSize());
            QCOMPARE(clear->maximumSize(), zoomIn->maximumSize());
            // The console gives up the text's minimum height of 300 that the other modes keep, so
            // the whole editor may shrink to 100 by 100.
            QCOMPARE(edit->getTextEdit()->minimumHeight(), 0);
            QCOMPARE(frame->minimumSize(), QSize(100, 100));
            zvfieldeditstest::savePng(host, QStringLiteral("fieldedit-script-console"));
        } else {
            QVERIFY(clear->toolButtonStyle() != Qt::ToolButtonIconOnly);
            QCOMPARE(edit->getTextEdit()->minimumHeight(), 300);
            if (mode == 1)
                zvfieldeditstest::savePng(host, QStringLiteral("fieldedit-script-editor"));
        }
        delete host;
    }

    // The extension is what follows "#" in the view format, trimmed: "Пользовательский# js " gives
    // "js". Where it is empty, has a dot or a slash in it, or stands after another word, the
    // default "qtscript" is used.
    void scriptFileExtension_data()
    {
        QTest::addColumn<QString>("viewFormat");
        QTest::addColumn<QString>("extension");
        QTest::newRow("none") << QString() << "qtscript";
        QTest::newRow("own") << "Пользовательский#sql" << "sql";
        QTest::newRow("blanks") << "Пользовательский#  " << "qtscript";
        QTest::newRow("trimmed") << "Пользовательский# js " << "js";
        QTest::newRow("a path") << "Пользовательский#../../etc/x" << "qtscript";
        QTest::newRow("a dot") << "Пользовательский#tar.gz" << "qtscript";
        QTest::newRow("another kind") << "Другой#sql" << "qtscript";
    }

    void scriptFileExtension()
    {
        QFETCH(QString, viewFormat);
        QFETCH(QString, extension);
        // The host is declared before the edit, so the edit is destroyed first and the host does
        // not try to delete an object on the stack.
        QWidget host;
        FieldScriptEdit edit(zvfieldeditstest::field(QStringLiteral("script"), QStringLiteral("Скрипт"),
                                                     {{QStringLiteral("vf"), viewFormat}}),
                             nullptr, &host);
        QCOMPARE(edit.fileExtension(), extension);
    }

    // Goes the full way round: the script is written to a file and opened, the file is changed
    // from outside, and its text is loaded back.
    void scriptOpensAndLoadsItsFile()
    {
        QWidget host;
        FieldScriptEdit edit(zvfieldeditstest::field(QStringLiteral("script"), QStringLiteral("Скрипт"),
                                                     {{QStringLiteral("vf"), QStringLiteral("Пользовательский#js")}}),
                             nullptr, &host);
        // The list is a member, and other tests open files through the same slot. It is emptied so
        // that the count at the end covers this test alone.
        openedUrls.clear();
        // Sends file addresses to openUrl of this object, so no outside program is started. The
        // handler is set for the whole application and has to be taken back below.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
        edit.getTextEdit()->setPlainText(QStringLiteral("print('x');"));
        // There is nothing to load until a file has been written, so the button is enabled only by
        // the opening.
        QVERIFY(!edit.getLoadButton()->isEnabled());
        QMetaObject::invokeMethod(&edit, "openButtonSlot");
        QVERIFY(edit.getFilePath().endsWith(QStringLiteral(".js")));
        QVERIFY(edit.getLoadButton()->isEnabled());
        QVERIFY(QFile::exists(edit.getFilePath()));
        // Plays the outside editor that saves its own version over the file.
        QVERIFY(systemUtils->writeTextToFile(edit.getFilePath(), QStringLiteral("print('y');"), true));
        QMetaObject::invokeMethod(&edit, "loadButtonSlot");
        QCOMPARE(edit.getTextEdit()->toPlainText(), QStringLiteral("print('y');"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(openedUrls.size(), 1);
        QCOMPARE(openedUrls.first().toLocalFile(), edit.getFilePath());
    }

    // The file given to the outside editor is gone or is no file when the
    // user loads it back (the editor saved elsewhere and removed it, the
    // temporary directory was cleaned): the script stays and the user is
    // told, where it was replaced by an empty text and saved so.
    void scriptLoadOfAFileGoneKeepsTheScript_data()
    {
        QTest::addColumn<bool>("directory");
        QTest::newRow("removed") << false;
        QTest::newRow("a directory in its place") << true;
    }

    void scriptLoadOfAFileGoneKeepsTheScript()
    {
        QFETCH(bool, directory);
        QWidget host;
        FieldScriptEdit edit(zvfieldeditstest::field(QStringLiteral("script"), QStringLiteral("Скрипт")), nullptr, &host);
        // The handler is needed only for the opening, which writes the file and remembers its
        // path. Loading opens no address, so the handler is taken back at once.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
        edit.getTextEdit()->setPlainText(QStringLiteral("print('x');"));
        QMetaObject::invokeMethod(&edit, "openButtonSlot");
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // The path stays known to the editor while the file behind it is gone.
        QVERIFY(QFile::remove(edit.getFilePath()));
        // Something with this name exists again but cannot be read as a file, so a check for mere
        // existence would not catch this case.
        if (directory)
            QVERIFY(QDir().mkpath(edit.getFilePath()));
        QStringList errors;
        // The message blocks the load until it is closed, so the callback has to be in place
        // before the slot is called. Only message boxes are noted, but whatever window comes up is
        // closed.
        zvtest::whenModal([&errors](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                errors << box->text();
            w->close();
        });
        QMetaObject::invokeMethod(&edit, "loadButtonSlot");
        QCOMPARE(edit.getField().currentValue.toString(), QStringLiteral("print('x');"));
        // Comparing the whole list shows that the user is told exactly once.
        QCOMPARE(errors, QStringList{QStringLiteral("Файл скрипта не прочитан")});
        // The directory made by this test is not the editor's own file, so the test clears it
        // away.
        if (directory)
            QDir(edit.getFilePath()).removeRecursively();
    }

    void htmlWithoutText()
    {
        QWidget host;
        new QVBoxLayout(&host);
        auto *edit = qobject_cast<FieldHtmlEdit *>(
            zvfieldeditstest::makeEdit(&host, zvfieldeditstest::field(QStringLiteral("html"), QStringLiteral("Описание"))));
        QVERIFY(edit);
        // Markup around nothing but blanks counts as no text: the stored value is a null string
        // and not the paragraph.
        zvfieldeditstest::showValue(edit, QStringLiteral("<p>   </p>"));
        FieldInfo field = edit->getField();
        QVERIFY(field.currentValue.toString().isNull());
        QCOMPARE(field.currentView, QString());

        // The view is the plain text of the HTML, without its tags.
        zvfieldeditstest::showValue(edit, QStringLiteral("<b>Важно</b> и нет"));
        field = edit->getField();
        QCOMPARE(field.currentView, QStringLiteral("Важно и нет"));
        // The HTML it shows, given again, keeps the cursor where it is.
        QTextCursor cursor = edit->getTextEdit()->textCursor();
        // textCursor gives a copy, so moving it has no effect on the editor until setTextCursor
        // hands it back.
        cursor.setPosition(3);
        edit->getTextEdit()->setTextCursor(cursor);
        // The value given again is the HTML the editor itself returned, not the short text from
        // above, so it matches what is already shown. Setting the document anew would send the
        // cursor back to 0.
        zvfieldeditstest::showValue(edit, field.currentValue);
        QCOMPARE(edit->getTextEdit()->textCursor().position(), 3);
        QVERIFY(edit->isBigEditor());
    }

    // The scene as the editor builds it: the component's name of its
    // settings (none without a usable name; the scene looks it up in the
    // templates' qml folders and refuses a whole path, so the path of
    // getQmlComponentPath loaded nothing), no parent object widget, its
    // widget a child of the editor's parent (shown parentless it opened as a
    // window of its own), refreshed and shown through the scene itself.
    void qmlSceneAsTheEditorBuildsIt_data()
    {
        // Each row pairs the field's settings with the component name the scene is expected to
        // receive; an empty text means that none is handed over.
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("handed");
        QTest::newRow("no settings") << QVariantMap() << "";
        // The settings are valid JSON with another entry only, so there is no name to hand over.
        QTest::newRow("settings without a component")
            << QVariantMap{{QStringLiteral("ve"), QStringLiteral("{\"РазмерШрифта\":12}")}} << "";
        QTest::newRow("a component") << QVariantMap{{QStringLiteral("ve"), QStringLiteral("{\"КомпонентQml\":\"Схема\"}")}}
                                     << "Схема";
        QTest::newRow("a component name that is a path")
            << QVariantMap{{QStringLiteral("ve"), QStringLiteral("{\"КомпонентQml\":\"../x\"}")}} << "";
    }

    void qmlSceneAsTheEditorBuildsIt()
    {
        QFETCH(QVariantMap, properties);
        QFETCH(QString, handed);
        QWidget host;
        // Made through the creator directly, with no changes checker and with the host as parent,
        // so the checks see the scene as its construction left it.
        FieldEdit *made = FieldEditCreator::createFieldEdit(
            zvfieldeditstest::field(QStringLiteral("qmledit"), QStringLiteral("Схема"), properties), nullptr, &host);
        auto *edit = qobject_cast<FieldQmlEdit *>(made);
        QVERIFY(edit);
        QVERIFY(TestQmlScene::last && edit->getObjectWidget() == TestQmlScene::last.data());
        QCOMPARE(TestQmlScene::last->qmlPath, handed);
        QCOMPARE(TestQmlScene::last->getParentWidget(), static_cast<QWidget *>(nullptr));
        QCOMPARE(edit->widget()->parentWidget(), &host);
        QCOMPARE(TestQmlScene::last->shows, 1);
        // The host is never shown, so its child cannot be visible. A frame without a parent would
        // be visible at this point, as a window of its own.
        QVERIFY(!edit->widget()->isVisible());
        // Deleted by hand while the host still exists; the host then has no such child left to
        // delete.
        delete made;
    }

    void qmlEditorWithAStandIn()
    {
        QWidget host;
        new QVBoxLayout(&host);
        ChangesChecker checker;
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("qmledit"), QStringLiteral("Схема"),
                                                 {{QStringLiteral("ve"), QStringLiteral("{\"КомпонентQml\":\"Схема\"}")}});
        auto *edit = qobject_cast<FieldQmlEdit *>(zvfieldeditstest::makeEdit(&host, info, &checker));
        QVERIFY(edit);
        QVERIFY(edit->getObjectWidget());
        QVERIFY(TestQmlScene::last);
        QCOMPARE(TestQmlScene::last->qmlPath, QStringLiteral("Схема"));
        QCOMPARE(edit->widget(), TestQmlScene::last->getWidget());
        zvfieldeditstest::showValue(edit, QStringLiteral("{\"узлы\":2}"));
        QCOMPARE(TestQmlScene::last->data.toString(), QStringLiteral("{\"узлы\":2}"));
        // Changes the data behind the editor's back, as a user working in the scene would.
        // getField has to ask the scene and not return the value it was last given.
        TestQmlScene::last->data = QStringLiteral("{\"узлы\":3}");
        QCOMPARE(edit->getField().currentValue.toString(), QStringLiteral("{\"узлы\":3}"));
        checker.setHaveChanged(false);
        emit TestQmlScene::last->dataChanged(true);
        QVERIFY(checker.haveChanged());
        // Read-only has to reach the scene itself, since that is where the editing happens.
        edit->setReadOnly(true);
        QVERIFY(TestQmlScene::last->isReadOnly());

        // A component name that is a path is not used.
        FieldInfo outside = zvfieldeditstest::field(
            QStringLiteral("qmledit"), QStringLiteral("Схема"),
            {{QStringLiteral("ve"), QStringLiteral("{\"КомпонентQml\":\"../../../tmp/x\"}")}});
        // The name is worked out from the field alone, without an editor or a scene, so the
        // refusal can be checked directly. The accepted name next to it shows that not every name
        // is turned down.
        QCOMPARE(FieldQmlEdit::qmlComponentName(outside), QString());
        QCOMPARE(FieldQmlEdit::qmlComponentName(info), QStringLiteral("Схема"));
    }

public slots:
    // Called by name from QDesktopServices, so it has to be a slot. It stands among the public
    // ones because Qt Test would take a private slot for a test.
    void openUrl(const QUrl &url) { openedUrls.append(url); }

private:
    QList<QUrl> openedUrls;
};

// Supplies main with the application object that widgets need. The moc file is included after it
// because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(FieldEditCodeTest)
#include "tst_fieldeditcode.moc"
