/*
 * Drives the editor windows the way a user would, with key presses, button clicks and hover
 * events, and compares the text, fonts and button states that result. initTestCase() builds the
 * helpers that the slots then share through globals such as systemUtils and scriptHelper, so a
 * slot that changes a mode or debugger flag puts it back at its end. Where a step opens a modal
 * window, a handler is registered with zvtest::whenModal first, because the call that opens the
 * window returns only once that window is closed. Scripts prove that they ran by appending to a
 * marker file in a temporary directory.
 */
#include "advancedlineedit.h"
#include "advancedplaintextedit.h"
#include "advancedtextedit.h"
#include "guihelper.h"
#include "highlighters.h"
#include "htmleditdialog.h"
#include "modaldriver.h"
#include "projectsettings.h"
#include "scripteditor.h"
#include "scripthelper.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QScriptEngineDebugger>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

// The script editor's tools and dialog, the HTML dialog, and the plain-text
// field with its edit dialog.
class TestScriptEditor : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, then runs the other slots in the order in
    // which they are declared here.
    void initTestCase();
    void zoomLimitsAndReset();
    void searchFromTheEditor();
    void gostModeAndVisibility();
    void dialogButtonsByMode();
    void runAndDebugScripts();
    void htmlDialog();
    void plainTextEditButton();
    void textDialogSaves();
    void tabKeys();
    void editedTextsKeepNoBreakSpaces();

private:
    static QStringList visibleButtons(QWidget *dialog);
};

void TestScriptEditor::initTestCase()
{
    globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
    globalProjectSettings.setDataDir(1, zvtest::storageDir() + QStringLiteral("/app"));
    // The pointer is not kept here; the tests reach the object through the global systemUtils.
    new SystemUtils();
    createScriptHelper();
    scriptHelper->init();
    guiHelper = new GuiHelper();
    guiHelper->init(QVariantMap());
    new StyleHelper();
}

// Collects button texts in child order, so a comparison checks the order as well as the set.
// isHidden() is used because it reports an explicit hide, while isVisible() would be false for
// every button of a dialog that has not been shown. The dialog must have a child frame named
// "topFrame".
QStringList TestScriptEditor::visibleButtons(QWidget *dialog)
{
    QStringList texts;
    for (QToolButton *b : dialog->findChild<QFrame *>(QStringLiteral("topFrame"))->findChildren<QToolButton *>())
        if (!b->isHidden())
            texts << b->text();
    return texts;
}

void TestScriptEditor::zoomLimitsAndReset()
{
    AdvancedTextEdit edit;
    QFont font = edit.font();
    // An unusual size, set before the frame is attached, so the reset at the end has to bring back
    // the editor's own 23 and not some fixed default.
    font.setPointSize(23);
    edit.setFont(font);
    ScriptEditButtonsFrame frame(nullptr, &edit);
    auto *zoomIn = frame.findChild<QToolButton *>(QStringLiteral("zoomInButton"));
    auto *zoomOut = frame.findChild<QToolButton *>(QStringLiteral("zoomOutButton"));
    auto *reset = frame.findChild<QToolButton *>(QStringLiteral("zoomOriginalButton"));
    QCOMPARE(zoomIn->toolTip(), QStringLiteral("Увеличить масштаб"));
    QVERIFY(!zoomIn->icon().isNull());
    // Three clicks from 23 reach 24 and stay there, which shows the upper limit.
    for (int i = 0; i < 3; ++i)
        zoomIn->click();
    QCOMPARE(edit.font().pointSize(), 24);
    // 24 down to 4 takes 20 steps of one point; the remaining clicks show that the size stops at
    // 4.
    for (int i = 0; i < 30; ++i)
        zoomOut->click();
    QCOMPARE(edit.font().pointSize(), 4);
    reset->click();
    QCOMPARE(edit.font().pointSize(), 23);

    // Without an editor the tools act on nothing.
    ScriptEditButtonsFrame bare;
    bare.findChild<QToolButton *>(QStringLiteral("zoomInButton"))->click();
    bare.findChild<QToolButton *>(QStringLiteral("searchButton"))->click();
}

void TestScriptEditor::searchFromTheEditor()
{
    QWidget form;
    auto *edit = new AdvancedTextEdit(&form);
    auto *frame = new ScriptEditButtonsFrame(&form, edit);
    // Each line is nine characters and a line break, so "print" starts at 0, 10 and 20, the
    // positions compared below.
    edit->setPlainText(QStringLiteral("print(a);\nprint(b);\nprint(c);"));
    form.show();
    edit->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    // Ctrl+F takes the selected word, characters 0 to 5, into the search line and marks all three
    // occurrences. The editor needs the focus in an active window for this, hence the wait above.
    QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
    auto *line = frame->findChild<AdvancedLineEdit *>(QStringLiteral("ScriptSearchLineEdit"));
    QCOMPARE(line->text(), QStringLiteral("print"));
    QCOMPARE(edit->getSearchSelections().size(), 3);
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(edit->textCursor().selectionStart(), 10);  // the next occurrence after the cursor
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(edit->textCursor().selectionStart(), 20);
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(edit->textCursor().selectionStart(), 0);   // wrapped to the start
    line->clear();
    QVERIFY(edit->getSearchSelections().isEmpty());
}

void TestScriptEditor::gostModeAndVisibility()
{
    AdvancedTextEdit edit;
    ScriptEditButtonsFrame frame(nullptr, &edit);
    // The cast makes the call resolve to QWidget::layout(), whatever the frame class itself
    // declares under that name.
    QLayout *layout = static_cast<QWidget &>(frame).layout();
    QCOMPARE(layout->itemAt(0)->widget()->objectName(), QStringLiteral("zoomInButton"));
    frame.setGostMode(true);
    QCOMPARE(layout->itemAt(0)->widget()->objectName(), QStringLiteral("ScriptSearchLineEdit"));
    QCOMPARE(layout->itemAt(1)->widget()->objectName(), QStringLiteral("searchButton"));
    QCOMPARE(layout->itemAt(2)->widget()->objectName(), QStringLiteral("zoomInButton"));
    // In this mode "visible" covers the search tools only: the search line is shown while the zoom
    // button stays hidden. Once the mode is off, the same call shows the zoom button too.
    frame.setComponentsIsVisible(true);
    QVERIFY(!frame.findChild<QWidget *>(QStringLiteral("ScriptSearchLineEdit"))->isHidden());
    QVERIFY(frame.findChild<QWidget *>(QStringLiteral("zoomInButton"))->isHidden());
    frame.setComponentsIsVisible(false);
    QVERIFY(frame.findChild<QWidget *>(QStringLiteral("searchButton"))->isHidden());
    // Leaving the mode keeps the order.
    frame.setGostMode(false);
    QCOMPARE(layout->itemAt(0)->widget()->objectName(), QStringLiteral("ScriptSearchLineEdit"));
    frame.setComponentsIsVisible(true);
    QVERIFY(!frame.findChild<QWidget *>(QStringLiteral("zoomInButton"))->isHidden());
}

void TestScriptEditor::dialogButtonsByMode()
{
    // Each block sets the debug mode first and then builds its own dialog, so what is checked is a
    // dialog created under that mode, not one that was open while it changed.
    systemUtils->setDebugMode(false);
    {
        ScriptEditDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Редактирование скрипта"));
        QCOMPARE(visibleButtons(&dialog), QStringList{QStringLiteral("Сохранить")});
        dialog.setHtmlMode();
        // The extra parentheses are needed: the preprocessor splits macro arguments at commas
        // inside braces, but not inside parentheses.
        QCOMPARE(visibleButtons(&dialog), (QStringList{"Сохранить", "Просмотр"}));
        const QString page = QStringLiteral("<html>\n<body class=\"x\">текст</body>\n</html>");
        dialog.setHtml(page);
        // The source must come back character for character, with its line breaks and attributes.
        // The preview below renders the same source, so only the body text is left there.
        QCOMPARE(dialog.getHtml(), page);
        QVERIFY(dialog.findChild<HtmlHighLighter *>());
        // "Просмотр" shows the edited source as a page.
        QString title, shown;
        // The handler reads the title and the text before closing, as the window may not outlive
        // the click that opened it.
        zvtest::whenModal([&](QWidget *w) {
            title = w->windowTitle();
            shown = qobject_cast<HtmlEditDialog *>(w)->toPlainText();
            w->close();
        });
        dialog.findChild<QToolButton *>(QStringLiteral("viewButton"))->click();
        QCOMPARE(title, QStringLiteral("Просмотр HTML"));
        QCOMPARE(shown, QStringLiteral("текст"));
    }
    systemUtils->setDebugMode(true);
    {
        ScriptEditDialog dialog;
        QCOMPARE(visibleButtons(&dialog), (QStringList{"Сохранить", "Запустить", "Отладить"}));
        dialog.setHtmlMode();
        QCOMPARE(visibleButtons(&dialog), (QStringList{"Сохранить", "Просмотр"}));
        // "Сохранить" accepts.
        dialog.setScript(QStringLiteral("var a = 1;"));
        // setScript() after setHtmlMode() has to bring in the script highlighter again.
        QVERIFY(dialog.findChild<ScriptHighlighter *>());
        zvtest::whenModal([](QWidget *w) { w->findChild<QToolButton *>(QStringLiteral("saveButton"))->click(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.getScript(), QStringLiteral("var a = 1;"));
    }
    systemUtils->setDebugMode(false);
}

void TestScriptEditor::runAndDebugScripts()
{
    // The run names no function, so its result is empty; the script's own
    // effect shows that it ran, with the script helper of the process.
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("ran.txt"));
    ScriptEditDialog dialog;
    dialog.setScript(QStringLiteral("scriptHelper.appendTextToFile(\"%1\", \"x\");").arg(marker));
    scriptHelper->enableScriptDebuggerOnExec(false);
    scriptHelper->enableScriptDebuggerOnErrors(false);
    // Starts as a valid value, so finding it invalid afterwards proves that the call really wrote
    // its return value.
    QVariant result = 1;
    // Invoked by name through the meta-object, which also works for a slot that is not public.
    // invokeMethod() returns false if the name or the return type does not match, so the QVERIFY
    // covers that as well.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "execScript", Q_RETURN_ARG(QVariant, result)));
    QVERIFY(!result.isValid());
    QCOMPARE(scriptHelper->readTextFromFile(marker), QStringLiteral("x"));
    QVERIFY(!scriptHelper->getEnableScriptDebuggerOnExec());
    QVERIFY(!scriptHelper->getEnableScriptDebuggerOnErrors());

    // Under the debugger: it stops at the first statement; going on ends the run.
    int created = 0;
    // The direct connection runs the lambda inside the signal's emission, so the handler for
    // evaluationSuspended is in place before the script can stop. Without the triggered
    // ContinueAction the run would wait at the first statement for a user.
    auto connection = connect(scriptHelper, &ScriptHelper::debuggerCreatedInGui, this,
                              [&created](QScriptEngineDebugger *debugger) {
                                  ++created;
                                  connect(debugger, &QScriptEngineDebugger::evaluationSuspended, debugger, [debugger]() {
                                      debugger->action(QScriptEngineDebugger::ContinueAction)->trigger();
                                  });
                              },
                              Qt::DirectConnection);
    scriptHelper->enableScriptDebuggerOnErrors(true);
    QVERIFY(QMetaObject::invokeMethod(&dialog, "debugScript", Q_RETURN_ARG(QVariant, result)));
    // The lambda holds a reference to the local counter, so the connection must not outlive this
    // function.
    disconnect(connection);
    QCOMPARE(created, 1);
    // One "x" from the plain run and one from the run under the debugger: the script ran exactly
    // once each time.
    QCOMPARE(scriptHelper->readTextFromFile(marker), QStringLiteral("xx"));
    // The debugger run leaves both flags as they were before it: on execution off, on errors on.
    QVERIFY(!scriptHelper->getEnableScriptDebuggerOnExec());
    QVERIFY(scriptHelper->getEnableScriptDebuggerOnErrors());
    scriptHelper->enableScriptDebuggerOnErrors(false);
}

void TestScriptEditor::htmlDialog()
{
    HtmlEditDialog dialog;
    QCOMPARE(dialog.size(), QSize(800, 600));
    auto *exec = dialog.findChild<QToolButton *>(QStringLiteral("execButton"));
    QVERIFY(exec->isHidden());
    // A size of 0 keeps the sizes given in the HTML, so the first paragraph stays at 20 points;
    // the 14 passed below replaces the size in every paragraph.
    dialog.setHtml(QStringLiteral("<p style=\"font-size:20pt\">крупно</p><p>мелко</p>"), 0);
    auto *browser = dialog.findChild<QTextBrowser *>();
    QCOMPARE(browser->document()->firstBlock().charFormat().fontPointSize(), 20.0);
    dialog.setHtml(QStringLiteral("<p style=\"font-size:20pt\">крупно</p><p>мелко</p>"), 14);
    for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        // charFormat() describes the character before the cursor, so one step to the right makes
        // it report the block's first letter.
        c.movePosition(QTextCursor::Right);
        QCOMPARE(c.charFormat().fontPointSize(), 14.0);
    }
    dialog.setExecButtonVisible(true);
    zvtest::whenModal([](QWidget *w) { w->findChild<QToolButton *>(QStringLiteral("execButton"))->click(); });
    dialog.exec();
    QVERIFY(dialog.isExecButtonClicked());
    // A fresh dialog, because the first one already remembers that its button was clicked.
    HtmlEditDialog closed;
    zvtest::whenModal([](QWidget *w) { w->findChild<QToolButton *>(QStringLiteral("closeButton"))->click(); });
    closed.exec();
    QVERIFY(!closed.isExecButtonClicked());
}

void TestScriptEditor::plainTextEditButton()
{
    AdvancedPlainTextEdit edit;
    edit.resize(300, 120);
    edit.show();
    auto *button = edit.findChild<QToolButton *>(QStringLiteral("editButton"));
    QCOMPARE(button->size(), QSize(24, 24));
    QCOMPARE(button->toolTip(), QStringLiteral("Редактировать"));
    QCOMPARE(button->pos(), QPoint(300 - 24 - 5, 5));
    // Enter and leave are sent by hand, so the result does not depend on where the real pointer
    // is. sendEvent() delivers at once and does not take ownership, which lets these stack objects
    // be used again below.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QCoreApplication::sendEvent(&edit, &enter);
    QVERIFY(button->isVisible());
    QCoreApplication::sendEvent(&edit, &leave);
    QVERIFY(!button->isVisible());

    // A long text brings the scroll bar: the button moves left of it.
    edit.setPlainText(QStringLiteral("строка\n").repeated(200));
    // A resize to the present size would send no resize event. Going to 301 and back to 300 gives
    // one while the scroll bar is already visible, and the button is placed for it: with a bar 16
    // pixels wide, x would be 300 - 16 - 24 - 5 = 255.
    edit.resize(301, 120);
    QTRY_VERIFY(edit.verticalScrollBar()->isVisible());
    edit.resize(300, 120);
    QCOMPARE(button->x(), 300 - edit.verticalScrollBar()->width() - 24 - 5);
    QVERIFY(zvwindowtest::saveScreenshot(edit.grab().toImage(), QStringLiteral("plaintextedit")));

    // The button is hidden since the leave event; entering a read-only field must not bring it
    // back.
    edit.setReadOnly(true);
    QCoreApplication::sendEvent(&edit, &enter);
    QVERIFY(!button->isVisible());
    edit.setReadOnly(false);
    QCoreApplication::sendEvent(&edit, &enter);
    QVERIFY(button->isVisible());
}

void TestScriptEditor::textDialogSaves()
{
    AdvancedPlainTextEdit edit;
    edit.setPlainText(QStringLiteral("было"));
    // "Сохранить" writes at once; closing the window afterwards keeps it.
    zvtest::whenModal([](QWidget *w) {
        auto *dialog = qobject_cast<TextEditDialog *>(w);
        QCOMPARE(dialog->getText(), QStringLiteral("было"));
        dialog->getTextEdit()->setPlainText(QStringLiteral("стало"));
        dialog->findChild<QToolButton *>(QStringLiteral("saveButton"))->click();
        // Typed after saving and then dropped by close(), so the field must end with the text of
        // the moment of saving.
        dialog->getTextEdit()->setPlainText(QStringLiteral("не сохранено"));
        dialog->close();
    });
    QMetaObject::invokeMethod(&edit, "editText");
    QCOMPARE(edit.toPlainText(), QStringLiteral("стало"));

    zvtest::whenModal([](QWidget *w) {
        auto *dialog = qobject_cast<TextEditDialog *>(w);
        dialog->getTextEdit()->setPlainText(QStringLiteral("и закрыто"));
        // No close() follows here: the button itself has to end the modal window, or editText
        // would not return.
        dialog->findChild<QToolButton *>(QStringLiteral("saveAndCloseButton"))->click();
    });
    QMetaObject::invokeMethod(&edit, "editText");
    QCOMPARE(edit.toPlainText(), QStringLiteral("и закрыто"));

    TextEditDialog dialog;
    const QFont before = dialog.getTextEdit()->font();
    // As in the HTML dialog, a size of 0 leaves the font alone.
    dialog.setText(QStringLiteral("x"), 0);
    QCOMPARE(dialog.getTextEdit()->font(), before);
    dialog.setText(QStringLiteral("x"), 17);
    QCOMPARE(dialog.getTextEdit()->font().pointSize(), 17);
    QCOMPARE(dialog.size(), QSize(800, 600));
}

void TestScriptEditor::tabKeys()
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new AdvancedPlainTextEdit(&form);
    // Created after the text field, so it is next in Qt's default tab order and receives the focus
    // on Ctrl+Tab.
    auto *after = new QLineEdit(&form);
    layout->addWidget(edit);
    layout->addWidget(after);
    form.show();
    edit->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // A plain Tab is typed as four spaces and keeps the focus. Ctrl+Tab adds nothing to the text
    // and moves on.
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(edit->toPlainText(), QStringLiteral("    "));
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(edit->toPlainText(), QStringLiteral("    "));
    QCOMPARE(QApplication::focusWidget(), after);
}

QTEST_MAIN(TestScriptEditor)
#include "tst_scripteditor.moc"

// A script or text edited in these windows comes back with its no-break
// spaces: the document's plain text would turn them into plain spaces, so
// a script that cleans them out of imported data would be saved, and run,
// with a plain space instead.
void TestScriptEditor::editedTextsKeepNoBreakSpaces()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("code.txt"));
    // The escape takes exactly four hex digits, so the literal reads 1, no-break space, 000. The
    // script writes the code of the character at index 1; the "" in front turns the number into
    // text for the file.
    const QString text =
        QStringLiteral("scriptHelper.appendTextToFile(\"%1\", \"\" + \"1\u00a0000\".charCodeAt(1));\n").arg(marker);
    ScriptEditDialog script;
    script.setScript(text);
    QCOMPARE(script.getScript(), text);
    scriptHelper->enableScriptDebuggerOnExec(false);
    scriptHelper->enableScriptDebuggerOnErrors(false);
    QVariant result;
    QVERIFY(QMetaObject::invokeMethod(&script, "execScript", Q_RETURN_ARG(QVariant, result)));
    // 160 is the no-break space; a plain space would have given 32.
    QCOMPARE(scriptHelper->readTextFromFile(marker), QStringLiteral("160"));

    ScriptEditDialog html;
    html.setHtml(QStringLiteral("<p>1\u00a0000</p>\n"));
    QCOMPARE(html.getHtml(), QStringLiteral("<p>1\u00a0000</p>\n"));

    // The text window of a long-text field saves the text back as it was.
    const QString sum = QStringLiteral("Итого:\n1\u00a0000\u00a0руб.");
    AdvancedPlainTextEdit edit;
    edit.setPlainText(sum);
    zvtest::whenModal([&sum](QWidget *w) {
        auto *dialog = qobject_cast<TextEditDialog *>(w);
        // The text has a line break as well: QTextDocument's raw text holds U+2029 there, so
        // getText() must restore the line breaks while keeping the no-break spaces.
        QCOMPARE(dialog->getText(), sum);
        dialog->findChild<QToolButton *>(QStringLiteral("saveAndCloseButton"))->click();
    });
    QMetaObject::invokeMethod(&edit, "editText");
    // Counted in the raw text, since QTextDocument::toPlainText() would show plain spaces even if
    // the document still held the right characters.
    QCOMPARE(edit.document()->toRawText().count(QChar(0x00a0)), 2);
}
