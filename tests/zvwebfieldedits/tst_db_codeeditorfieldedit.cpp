// The script editor ("scripteditor") on the real code-editor page, on an X
// screen of its own: a record of the demo's "Размерности" shows its script
// in the editor (PNG) and a typed edit comes back through getValue and the
// save; search texts with quotes, backslashes and line breaks reach the
// page unchanged; editor settings run in order; the page's definition files
// are read only inside the data storages; a dying render process ends the
// editor's wait.
#include "fieldeditpluginsenv.h"
#include "webtestutil.h"

#include "codeeditorfieldedit.h"
#include "webpagescript.h"

#include "dbutils.h"
#include "formtestutil.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectholdingproperties.h"
#include "objectproperty.h"
#include "changeschecker.h"
#include "systemutils.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <signal.h>

using zvwebfieldedit::WaitEnd;
using zvwebtest::pageValue;
using zvwebtest::waitForPageValue;

namespace {

QString formBody(quint64 id)
{
    return QStringLiteral(
               "<widget class=\"testDialog\" name=\"form\">"
               "<dataSource class=\"testDataSource\" name=\"main\">"
               "<property name=\"tableAlias\"><string>Размерности</string></property>"
               "<property name=\"objectId\"><string>%1</string></property>"
               "</dataSource>"
               "<widget class=\"testFieldFrame\" name=\"script\">"
               "<property name=\"fieldMetaAlias\"><string>Скрипт</string></property></widget>"
               "<widget class=\"testButton\" name=\"saveButton\"/>"
               "<connect call=\"clicked()\" caller=\"saveButton\" handler=\"save()\" name=\"main\"/>"
               "</widget>")
        .arg(id);
}

// The stored script of a measurement, read past the program (psql); base64
// keeps its line breaks out of the row split.
zvtest::TestDatabase *database = nullptr;
QString storedScript(quint64 id)
{
    const QStringList rows = database->query(
        QStringLiteral("SELECT translate(encode(convert_to(script, 'UTF8'), 'base64'), E'\\n', '') "
                       "FROM s_content.dict_measurements WHERE id = %1").arg(id));
    if (rows.size() != 1)
        return QStringLiteral("<no row>");
    return QString::fromUtf8(QByteArray::fromBase64(rows.first().toLatin1()));
}

struct Form {
    ObjectWidget *form = nullptr;
    CodeEditorFieldEdit *edit = nullptr;
    ~Form()
    {
        if (form)
            objectGuiHelper->deleteObject(form);
    }
};

bool openForm(Form &f, quint64 id)
{
    f.form = zvfieldeditstest::buildForm(formBody(id));
    if (!f.form)
        return false;
    f.form->refreshWidget();
    f.form->getWidget()->resize(900, 520);
    f.form->getWidget()->show();
    if (!QTest::qWaitForWindowExposed(f.form->getWidget()))
        return false;
    auto *frame = qobject_cast<TestFieldFrame *>(f.form->findObjectInChildObjects(QStringLiteral("script")));
    f.edit = frame ? qobject_cast<CodeEditorFieldEdit *>(frame->getEditor()) : nullptr;
    return f.edit != nullptr;
}

FieldInfo scriptField(const QString &settings = QString(), bool editable = true)
{
    QVariantMap properties;
    if (!settings.isEmpty())
        properties.insert(QStringLiteral("ve"), settings);
    FieldInfo info = zvfieldeditstest::field(QStringLiteral("scripteditor"), QStringLiteral("Скрипт"), properties);
    info.editable = editable;
    return info;
}

} // namespace

class DbCodeEditorFieldEditTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QWidget *host = nullptr;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvwebtest::openDemoWithHost(m_db, new CodeEditorFieldEditCreator(), QSize(800, 420), true, true,
                                             &host, &error),
                 qPrintable(error));
        database = &m_db;
    }

    void cleanupTestCase() { zvwebtest::closeDemo(host); }

    void pluginFile()
    {
        QCOMPARE(zvfieldeditplugintest::checkPluginFile(QStringLiteral(ZV_PLUGIN_FILE),
                                                        QStringLiteral("CodeEditorFieldEditCreator"),
                                                        QStringLiteral("scripteditor"), scriptField(),
                                                        QStringLiteral("CodeEditorFieldEdit")),
                 QString());
    }

    // The demo record's script is shown in the code editor; the field has no
    // editor settings, so the theme is the default one.
    void measurementScriptIsShown()
    {
        Form f;
        QVERIFY(openForm(f, 1));
        const QString script = storedScript(1);
        QVERIFY(script.contains(QStringLiteral("getFieldEditParts")));
        QCOMPARE(waitForPageValue(f.edit->page(), QStringLiteral("editor.getValue()"), script).toString(), script);
        QCOMPARE(pageValue(f.edit->page(), QStringLiteral("editor.getTheme()")).toString(),
                 QStringLiteral("ace/theme/chrome"));
        QCOMPARE(pageValue(f.edit->page(), QStringLiteral("editor.getReadOnly()")).toBool(), false);
        // What a read-only editor says to a key press is Russian.
        QCOMPARE(pageValue(f.edit->page(), QStringLiteral("ace.require('ace/config')"
                                                          ".nls('editor.tooltip.disable-editing', 'Editing is disabled')"))
                     .toString(),
                 QStringLiteral("Редактирование запрещено"));
        QCOMPARE(f.edit->getValue().toString(), script);
        QVERIFY(!f.edit->hasChanges());
        zvwebtest::settle(500);
        zvfieldeditstest::savePng(f.form->getWidget(), QStringLiteral("scripteditor_measurement"));
    }

    // Typing into the page marks the field changed and the text comes back
    // through getValue; the save stores it.
    void typedEditComesBackAndIsSaved()
    {
        Form f;
        QVERIFY(openForm(f, 2));
        const QString script = storedScript(2);
        QCOMPARE(waitForPageValue(f.edit->page(), QStringLiteral("editor.getValue()"), script).toString(), script);
        QWidget *keys = f.edit->view()->focusProxy();
        QVERIFY(keys);
        f.edit->setFocus(Qt::MouseFocusReason);
        zvwebtest::settle(200);
        pageValue(f.edit->page(), QStringLiteral("editor.focus(), editor.navigateFileStart(), true"));
        QTest::keyClicks(keys, QStringLiteral("// edited"));
        QTest::keyClick(keys, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(f.edit->hasChanges(), 60000);
        const QString expected = QStringLiteral("// edited\n") + script;
        QTRY_COMPARE_WITH_TIMEOUT(f.edit->getValue().toString(), expected, 60000);
        zvfieldeditstest::savePng(f.form->getWidget(), QStringLiteral("scripteditor_typed"));

        auto *save = qobject_cast<TestPushButton *>(f.form->findObjectInChildObjects(QStringLiteral("saveButton")));
        QVERIFY(save);
        QTest::mouseClick(save->button(), Qt::LeftButton);
        QCOMPARE(storedScript(2), expected);
        QVERIFY(!f.edit->hasChanges());
    }

    // Search texts reach the page's letSearch as they are.
    void searchTextArrivesUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote") << QStringLiteral("it's");
        QTest::newRow("backslash") << QStringLiteral("C:\\temp\\new");
        QTest::newRow("line break") << QStringLiteral("first\nsecond");
        QTest::newRow("all three") << QStringLiteral("a ' b \\ c\r\nd");
        QTest::newRow("escape sequence") << QStringLiteral("\\n is not a break, \\' is no quote");
        QTest::newRow("arg markers") << QStringLiteral("%1 и %2");
        QTest::newRow("script end") << QStringLiteral("</script><b>");
        QTest::newRow("separators") << QString::fromUtf8("x\xe2\x80\xa8y\xe2\x80\xa9z");
    }

    void searchTextArrivesUnchanged()
    {
        QFETCH(QString, text);
        CodeEditorFieldEdit edit(scriptField(), nullptr, host);
        host->layout()->addWidget(edit.widget());
        edit.search(text);
        QCOMPARE(edit.lastWaitEnd(), WaitEnd::Answered);
        QCOMPARE(pageValue(edit.page(), QStringLiteral("window.lastSearchText")).toString(), text);
    }

    void emptySearchRunsNothing()
    {
        CodeEditorFieldEdit edit(scriptField(), nullptr, host);
        const int before = edit.scriptLog().size();
        edit.search(QString());
        QCOMPARE(edit.scriptLog().size(), before);
        QVERIFY(pageValue(edit.page(), QStringLiteral("window.lastSearchText === null")).toBool());
    }

    // Settings given to setFieldInfo: hint files in list order, then type
    // files, then the theme; the editor's own field stays as it was.
    void settingsRunInOrder()
    {
        CodeEditorFieldEdit edit(scriptField(), nullptr, host);
        edit.setValue(QStringLiteral("var x = 1;"));
        edit.setFieldInfo(scriptField(QStringLiteral(
            "{\"hintFilePaths\":[\"./defs/vorn.json\",\"b.json\"],\"typesFilePaths\":[\"t.json\"],"
            "\"styleName\":[\"monokai\"]}")));
        QCOMPARE(pageValue(edit.page(), QStringLiteral("window.loadedDefinitionFiles.join('|')")).toString(),
                 QStringLiteral("defs:./defs/vorn.json|defs:b.json|types:t.json"));
        QCOMPARE(waitForPageValue(edit.page(), QStringLiteral("editor.getTheme()"),
                                  QStringLiteral("ace/theme/monokai")).toString(),
                 QStringLiteral("ace/theme/monokai"));
        QVERIFY(!edit.getFieldInfo().properties.contains(QStringLiteral("ve")));
        QCOMPARE(edit.getValue().toString(), QStringLiteral("var x = 1;"));
    }

    // A field that is not editable opens read-only; the theme of the
    // field's own settings is used at construction.
    void constructionSettings()
    {
        CodeEditorFieldEdit edit(scriptField(QStringLiteral("{\"styleName\":\"twilight\"}"), false), nullptr, host);
        QCOMPARE(edit.styleName(), QStringLiteral("twilight"));
        QCOMPARE(pageValue(edit.page(), QStringLiteral("editor.getReadOnly()")).toBool(), true);
        QCOMPARE(waitForPageValue(edit.page(), QStringLiteral("editor.getTheme()"),
                                  QStringLiteral("ace/theme/twilight")).toString(),
                 QStringLiteral("ace/theme/twilight"));
    }

    // Definition files: an object and an array of the page's directory are
    // read, any file outside the data storages is refused.
    void definitionFiles()
    {
        CodeEditorFieldEdit edit(scriptField(), nullptr, host);
        const QVariantMap hints = edit.getHintsFromJson(QStringLiteral("./defs/vorn.json"));
        QVERIFY(hints.contains(QStringLiteral("scriptHelper")));
        QVERIFY(edit.getTypesFromJson(QStringLiteral("./defs/vorn.json")).isEmpty());
        QTemporaryDir outside;
        QFile file(outside.filePath(QStringLiteral("secret.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"secret\": \"value\"}");
        file.close();
        QVERIFY(edit.getHintsFromJson(file.fileName()).isEmpty());
        QVERIFY(edit.getHintsFromJson(QStringLiteral("../../../../../../..") + file.fileName()).isEmpty());
    }

    // The page's change reports: two reports of a change make one, the
    // withdrawal is reported; prepare turns a pending change into a report.
    void changeReports()
    {
        ChangesChecker checker;
        CodeEditorFieldEdit edit(scriptField(), &checker, host);
        QSignalSpy changed(&checker, SIGNAL(changed(bool,QString,QString)));
        edit.setChanges(true);
        edit.setChanges(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        edit.setChanges(false);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toBool(), false);
        edit.setHaveChanged(true);
        QCOMPARE(changed.count(), 2);
        edit.prepare();
        QVERIFY(!edit.hasChanges());
        QCOMPARE(changed.last().at(0).toBool(), true);
    }

    // "Редактировать" asks the GUI helper for the script editor window with
    // the field's text and a receiver; the text saved there is shown in the
    // page and is a change of the field; a read-only field has no button.
    void editButtonOpensTheScriptEditor()
    {
        QStringList asked;
        QString handedText;
        auto connection = connect(
            objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
            [&](ObjectHelper::ObjectInfo, ObjectHelper::ObjectInfo, QString operation,
                ObjectPropertyList properties, ObjectOperationResult &) {
                QStringList names;
                for (const ObjectPropertyPointer &property : properties)
                    if (property) {
                        names << property->name;
                        if (property->name == QStringLiteral("fileText"))
                            handedText = property->toVariant().toString();
                        if (property->name == QStringLiteral("errorInfo"))
                            names << property->toVariant().toMap().value(QStringLiteral("text")).toString();
                    }
                names.sort();
                asked << operation + QLatin1Char(':') + names.join(QLatin1Char(','));
            },
            Qt::DirectConnection);
        ChangesChecker checker;
        CodeEditorFieldEdit edit(scriptField(), &checker, host);
        edit.setValue(QStringLiteral("var a = 1;"));
        QSignalSpy changed(&checker, SIGNAL(changed(bool,QString,QString)));
        QVERIFY(edit.getEditButton());
        QVERIFY(edit.widgets().contains(edit.getEditButton()));
        edit.getEditButton()->click();
        disconnect(connection);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(QStringLiteral("GET:")) && asked.first().contains(QStringLiteral("(ScriptEditor)"))
                     && asked.first().contains(QStringLiteral("fileText"))
                     && asked.first().contains(QStringLiteral("refreshReceiver"))
                     && asked.first().contains(QStringLiteral("refreshMethod")),
                 qPrintable(asked.first()));
        QCOMPARE(handedText, QStringLiteral("var a = 1;"));
        QVERIFY(changed.isEmpty());

        QPointer<IntermediateRefreshMethodConnector> connector = edit.findChild<IntermediateRefreshMethodConnector *>();
        QVERIFY(connector);
        emit connector->onRefreshMethodActivated(QVariantMap{{QStringLiteral("fileText"), QStringLiteral("var b = 2;")}});
        QCOMPARE(edit.getValue().toString(), QStringLiteral("var b = 2;"));
        QVERIFY(edit.hasChanges());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QCOMPARE(waitForPageValue(edit.page(), QStringLiteral("editor.getValue()"), QStringLiteral("var b = 2;"))
                     .toString(),
                 QStringLiteral("var b = 2;"));
        emit connector->finishWork();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!connector);

        CodeEditorFieldEdit readOnly(scriptField(QString(), false), nullptr, host);
        QVERIFY(readOnly.getEditButton());
        QVERIFY(readOnly.getEditButton()->isHidden());
    }

    // A value set right after construction reaches the page, and reading
    // before the page has shown it gives the value, not the empty editor.
    void valueBeforeThePageIsReady()
    {
        CodeEditorFieldEdit edit(scriptField(), nullptr, host);
        edit.setValue(QStringLiteral("return 42;"));
        QCOMPARE(edit.getValue().toString(), QStringLiteral("return 42;"));
        QCOMPARE(waitForPageValue(edit.page(), QStringLiteral("editor.getValue()"), QStringLiteral("return 42;"))
                     .toString(),
                 QStringLiteral("return 42;"));
    }

    // A page whose render process dies while the editor waits for a script:
    // the wait ends, and the editor keeps its value.
    void deadRenderProcessEndsTheWait()
    {
        CodeEditorFieldEdit edit(scriptField(), nullptr, host);
        edit.setValue(QStringLiteral("kept"));
        // The page is up and shows the value before it is made to hang, so
        // the hang runs in the page the editor waits on.
        QCOMPARE(waitForPageValue(edit.page(), QStringLiteral("editor.getValue()"), QStringLiteral("kept")).toString(),
                 QStringLiteral("kept"));
        const qint64 pid = edit.page()->renderProcessPid();
        QVERIFY(pid > 0);
        // The page hangs in a script of its own; the page runs scripts in
        // the order they were sent, so the waited read-only script behind
        // it cannot be answered however slow the machine is. The kill comes
        // from the event loop of that wait, never before it starts.
        zvwebfieldedit::runPageScript(edit.page(), QStringLiteral("for(;;){}"), false);
        QTimer::singleShot(500, [pid]() { ::kill(pid_t(pid), SIGKILL); });
        QSignalSpy died(edit.page(), &QWebEnginePage::renderProcessTerminated);
        edit.setReadOnly(true);
        QCOMPARE(edit.lastWaitEnd(), WaitEnd::RendererDied);
        QVERIFY(died.count() >= 1);
        QCOMPARE(edit.getValue().toString(), QStringLiteral("kept"));
    }

    // A hanging page: the wait gives up at its time limit.
    void hangingPageTimesOut()
    {
        CodeEditorFieldEdit edit(scriptField(), nullptr, host);
        // The page answers before it hangs: on a busy machine a hang sent to
        // a page still loading would start after the timed wait.
        QCOMPARE(waitForPageValue(edit.page(), QStringLiteral("typeof editor"), QStringLiteral("object")).toString(),
                 QStringLiteral("object"));
        // The hang is a script of its own, and the page runs scripts in the
        // order sent: the timed one behind it cannot be answered.
        zvwebfieldedit::runPageScript(edit.page(), QStringLiteral("for(;;){}"), false);
        QCOMPARE(zvwebfieldedit::runPageScript(edit.page(), QStringLiteral("1"), true, nullptr, 500),
                 WaitEnd::TimedOut);
        ::kill(pid_t(edit.page()->renderProcessPid()), SIGKILL);
    }

    // A handler that runs while the editor waits for its page (the form
    // closed by the user, a script deleting the form) may delete the
    // editor with its owner: the call returns without touching the
    // deleted editor, a read gives the value the field held.
    void deletedWhileItWaits_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("value read") << QStringLiteral("getValue");
        QTest::newRow("read-only set") << QStringLiteral("setReadOnly");
        QTest::newRow("settings applied") << QStringLiteral("setFieldInfo");
        QTest::newRow("edit button") << QStringLiteral("editButton");
    }

    void deletedWhileItWaits()
    {
        QFETCH(QString, call);
        auto *owner = new QWidget(host);
        QPointer<CodeEditorFieldEdit> edit = new CodeEditorFieldEdit(scriptField(), nullptr, owner);
        edit->setValue(QStringLiteral("kept"));
        QCOMPARE(waitForPageValue(edit->page(), QStringLiteral("editor.getValue()"), QStringLiteral("kept")).toString(),
                 QStringLiteral("kept"));
        // The page is busy for a while, so the call below waits; the owner
        // goes from that wait's event loop.
        zvwebfieldedit::runPageScript(edit->page(),
                                      QStringLiteral("var t0 = Date.now(); while (Date.now() - t0 < 1500) {}"), false);
        QTimer::singleShot(300, owner, [owner]() { delete owner; });
        QString value;
        if (call == QLatin1String("getValue"))
            value = edit->getValue().toString();
        else if (call == QLatin1String("setReadOnly"))
            edit->setReadOnly(true);
        else if (call == QLatin1String("editButton")) {
            // The editor is gone before the window would be asked for.
            int asked = 0;
            const auto connection = connect(objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
                                            [&asked]() { ++asked; }, Qt::DirectConnection);
            edit->getEditButton()->click();
            disconnect(connection);
            QCOMPARE(asked, 0);
        } else
            edit->setFieldInfo(scriptField(QStringLiteral(
                "{\"hintFilePaths\":[\"./defs/vorn.json\",\"b.json\"],\"typesFilePaths\":[\"t.json\"],"
                "\"styleName\":[\"monokai\"]}")));
        QVERIFY(edit.isNull());
        if (call == QLatin1String("getValue"))
            QCOMPARE(value, QStringLiteral("kept"));
    }

    // Escape on the view is kept from the form (no dialog closes).
    void escapeStaysInTheEditor()
    {
        CodeEditorFieldEdit edit(scriptField(), nullptr, host);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QVERIFY(edit.eventFilter(edit.view(), &escape));
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QVERIFY(!edit.eventFilter(edit.view(), &other));
    }
};

int main(int argc, char **argv)
{
    zvwebtest::prepareWebEngineProcess(argc, argv, "ZV_WEBFIELDEDITS_UNDER_XVFB");
    QApplication app(argc, argv);
    DbCodeEditorFieldEditTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_db_codeeditorfieldedit.moc"
