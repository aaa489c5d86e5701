// The rich-text toolbar with its table and hyperlink dialogs, and the
// pop-up key list.
#include "filedialoganswer.h"
#include "modalanswer.h"
#include "widgetsenv.h"

#include "widgets/listwidget.h"
#include "widgets/texteditor.h"

#include "controller/baseframes.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectcomponent.h"

#include "fieldedits/fieldcodeedits.h"
#include "fieldedits/fieldeditcreator.h"

#include "advancedtextedit.h"
#include "changeschecker.h"
#include "systemutils.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace zvwidgetstest;

namespace {

// Looks for a visible dialog by its exact title. A closed dialog can linger among the top-level
// widgets, hence the visibility check. Null means not shown yet, which lets the callers poll with
// QTRY_VERIFY.
QDialog *shownDialog(const QString &title)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(widget))
            if (dialog->isVisible() && dialog->windowTitle() == title)
                return dialog;
    return nullptr;
}

// Searches the whole subtree, not just direct children, and returns the first match or null.
QToolButton *buttonWithText(QWidget *parent, const QString &text)
{
    for (QToolButton *button : parent->findChildren<QToolButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// The line edits of a dialog's field frames, top to bottom.
QList<QLineEdit *> lineEdits(QWidget *dialog)
{
    QList<QLineEdit *> edits;
    // Hidden edits are left out, so the dialog must be on screen before this is called; otherwise
    // the list is empty.
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
        if (edit->isVisible())
            edits.append(edit);
    // findChildren follows the object tree, which need not match the screen. The edits sit in
    // different frames, so their positions are mapped to the dialog before they are compared.
    // Edits at the same height have no defined order.
    std::sort(edits.begin(), edits.end(), [dialog](QLineEdit *a, QLineEdit *b) {
        return a->mapTo(dialog, QPoint()).y() < b->mapTo(dialog, QPoint()).y();
    });
    return edits;
}

// Types through key events, so the edit reacts as it does to a user. Selecting everything first
// makes the first key replace the default: typing "3" over "2" gives "3", not "23". An empty text
// would send no keys and leave the old content.
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// An edit with its toolbar in a frame that stays hidden unless a test shows it. The layout and the
// edit are children of the frame and are deleted with it.
struct Host
{
    QFrame frame;
    QVBoxLayout *layout;
    AdvancedTextEdit *edit;
    TextEditor *toolbar;

    Host()
    {
        layout = new QVBoxLayout(&frame);
        edit = new AdvancedTextEdit(&frame);
        edit->setAcceptRichText(true);
        // The edit is not added to the layout here, because initTextEditor is given the layout.
        // The second argument asks for a toolbar; with false the lookup on the next line would
        // return null.
        TextEditor::initTextEditor(edit, true, &frame, layout);
        toolbar = TextEditor::getTextEditor(edit);
        frame.resize(760, 320);
    }
    // The destructor body runs before the members are destroyed, so the edit is still alive when
    // its toolbar is looked up and released.
    ~Host() { TextEditor::freeTextEditor(edit); }
};

} // namespace

class TextEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initGlobals();
        // The dialogs are components of the platform storage, read from its
        // files.
        objectGuiHelper->setUseScriptsFromFiles(true);
        ObjectComponentCreator::loadComponentCreators();
        // A failed check in initTestCase skips all the test functions, so a dialog that did not
        // load is reported here and not as a timeout in the dialog tests.
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("createTableDialog")));
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("createHyperlinkDialog")));
    }

    void tableHtml_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("html");
        QTest::newRow("2 x 3, border 1")
            << QVariantMap{{"rows", 2}, {"columns", 3}, {"borderSize", 1}}
            << "<table border=\"1\">\n\t<tr>\n\t\t<td></td>\n\t\t<td></td>\n\t\t<td></td>\n\t</tr>"
               "\n\t<tr>\n\t\t<td></td>\n\t\t<td></td>\n\t\t<td></td>\n\t</tr>\n</table>";
        // Missing counts read as 0 and give no rows, but a missing border gives an empty
        // attribute, not "0".
        QTest::newRow("empty answer") << QVariantMap() << "<table border=\"\">\n</table>";
        // A border that is not a number is dropped to the same empty attribute, so its quote
        // cannot close the attribute and start another.
        QTest::newRow("border text is no markup")
            << QVariantMap{{"rows", 1}, {"columns", 1}, {"borderSize", "1\" onclick=\"x"}}
            << "<table border=\"\">\n\t<tr>\n\t\t<td></td>\n\t</tr>\n</table>";
        // Negative rows count as none, and the table itself is still written. A border of 0 is a
        // number and stays "0".
        QTest::newRow("negative rows") << QVariantMap{{"rows", -2}, {"columns", 2}, {"borderSize", 0}}
                                       << "<table border=\"0\">\n</table>";
        // A table past the bound (a mistyped count) is no table: its text
        // alone would take more memory than there is.
        QTest::newRow("past the bound") << QVariantMap{{"rows", 2000000000}, {"columns", 2000000000}, {"borderSize", 1}}
                                        << QString();
        // 10001 x 1 is one more than 10000; the test below inserts 100 x 100, which is exactly
        // 10000.
        QTest::newRow("one cell past the bound") << QVariantMap{{"rows", 10001}, {"columns", 1}, {"borderSize", 1}}
                                                 << QString();
        // Rows without a column are rows of the text all the same: two
        // billion of them ran the memory out as the cells did.
        QTest::newRow("rows past the bound, no columns")
            << QVariantMap{{"rows", 2000000000}, {"columns", 0}, {"borderSize", 1}} << QString();
        // 10001 x -3 is -30003, which is below any limit, so checking the product alone would let
        // these rows through. The number of rows has to be bounded by itself.
        QTest::newRow("rows past the bound, negative columns")
            << QVariantMap{{"rows", 10001}, {"columns", -3}, {"borderSize", 1}} << QString();
    }

    void tableHtml()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QString, html);
        // QString compares a null string equal to an empty one, so a refused table is an empty
        // text here.
        QCOMPARE(TextEditor::tableHtml(settings), html);
    }

    // The answer of a table past the bound inserts nothing and says so; one
    // at the bound is inserted whole.
    void tableAnswerPastTheBoundInsertsNothing()
    {
        Host host;
        host.edit->setPlainText(QStringLiteral("Текст"));
        QSignalSpy changes(host.toolbar, &TextEditor::setChanges);
        QSignalSpy errors(systemUtils, &SystemUtils::showErrorMessageInGui);
        const QString before = host.edit->toHtml();
        // 100000 x 100000 is 10^10, more than 32 bits hold, so the cells have to be counted in a
        // wider type.
        const QVariant huge = QVariantMap{{"rows", 100000}, {"columns", 100000}};
        // The slot is called by name. A changed name or argument type still compiles, and
        // invokeMethod then returns false, which QVERIFY turns into a failure.
        QVERIFY(QMetaObject::invokeMethod(host.toolbar, "setTable", Q_ARG(int, 1), Q_ARG(QVariant, huge)));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).toString(), QStringLiteral("Таблица не вставлена"));
        // The whole HTML is compared, so even an empty table or a stray paragraph would be
        // noticed.
        QCOMPARE(host.edit->toHtml(), before);
        const QVariant bound = QVariantMap{{"rows", 100}, {"columns", 100}};
        QVERIFY(QMetaObject::invokeMethod(host.toolbar, "setTable", Q_ARG(int, 1), Q_ARG(QVariant, bound)));
        QCOMPARE(changes.count(), 1);
        // 100 x 100 cells give 10000 opening td tags. Closing tags start with "</" and are not
        // counted.
        QCOMPARE(host.edit->toHtml().count(QStringLiteral("<td")), 10000);
    }

    // The table dialog of the data storage answers into the edit's HTML.
    void tableDialogInsertsTheTable()
    {
        Host host;
        QVERIFY(host.toolbar);
        host.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.frame));
        host.edit->setPlainText(QStringLiteral("Перед таблицей"));
        host.edit->moveCursor(QTextCursor::End);
        QSignalSpy changes(host.toolbar, &TextEditor::setChanges);

        QAction *insert = host.toolbar->findAction(QStringLiteral("Вставить таблицу"));
        QVERIFY(insert);
        // The trigger returns while the dialog is still open, so the test can fill it in
        // afterwards. The file dialog further down works differently and has to be answered from
        // inside the trigger.
        insert->trigger();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("Вставка таблицы"))));
        // The dialog must be the active window, or setFocus in retype() does not give its edits
        // the keyboard focus.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        const QList<QLineEdit *> edits = lineEdits(dialog);
        // From top to bottom the edits are rows, columns and border. The border is left at its
        // default, which is where border="1" below comes from.
        QCOMPARE(edits.size(), 3);
        QCOMPARE(edits.at(0)->text(), QStringLiteral("2"));
        retype(edits.at(0), QStringLiteral("3"));
        retype(edits.at(1), QStringLiteral("4"));
        savePng(dialog, QStringLiteral("widgets-table-dialog"));
        QToolButton *ok = buttonWithText(dialog, QStringLiteral("Вставить"));
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).toBool(), true);
        QTRY_VERIFY(!dialog->isVisible());

        const QString html = host.edit->toHtml();
        QVERIFY2(html.contains(QStringLiteral("<table border=\"1\"")), qPrintable(html));
        // 3 rows x 4 columns give 12 cells.
        QCOMPARE(html.count(QStringLiteral("<td")), 12);
        QTextTable *table = nullptr;
        // Walks the blocks until a cursor placed in one lies inside a table. The paragraph before
        // the table gives null and is passed over. This checks the structure of the document,
        // which counting tags does not.
        for (QTextBlock block = host.edit->document()->begin(); block.isValid() && !table; block = block.next())
            table = QTextCursor(block).currentTable();
        QVERIFY(table);
        QCOMPARE(table->rows(), 3);
        QCOMPARE(table->columns(), 4);
        savePng(&host.frame, QStringLiteral("widgets-text-editor-table"));
    }

    void hyperlinkDialogShowsTheSelectionAndInsertsTheLink()
    {
        Host host;
        host.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.frame));
        host.edit->setPlainText(QStringLiteral("см. сайт"));
        QTextCursor cursor = host.edit->textCursor();
        // "см. " takes positions 0 to 3, so selecting from 4 to the end picks "сайт".
        cursor.setPosition(4);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        host.edit->setTextCursor(cursor);
        QSignalSpy changes(host.toolbar, &TextEditor::setChanges);
        host.toolbar->findAction(QStringLiteral("Вставить гиперссылку"))->trigger();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("Вставка гиперссылки"))));
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QList<QLineEdit *> edits;
        // Polls for the content as well as for the number of edits, so a selection filled in after
        // the dialog appears is waited for.
        QTRY_VERIFY((edits = lineEdits(dialog)).size() == 2 && edits.at(0)->text() == QStringLiteral("сайт"));
        retype(edits.at(1), QStringLiteral("https://example.org/?a=1&b=2"));
        QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Вставить")), Qt::LeftButton);
        QTRY_COMPARE(changes.count(), 1);
        const QString html = host.edit->toHtml();
        // The ampersand of the address has to be escaped inside the attribute, so "&b" reads back
        // as "&amp;b".
        QVERIFY2(html.contains(QStringLiteral("href=\"https://example.org/?a=1&amp;b=2\"")), qPrintable(html));
        // The plain text is unchanged because the link replaces the selected word; a link added
        // beside it would show "сайт" twice.
        QCOMPARE(host.edit->toPlainText(), QStringLiteral("см. сайт"));

        // Markup in an answer stays text.
        const QVariant answer = QVariantMap{{"name", "<b>жирно</b>"}, {"link", "x\" onclick=\"y"}};
        // The slot is called directly with an answer, so this part needs no dialog.
        QMetaObject::invokeMethod(host.toolbar, "setHyperlink", Q_ARG(int, 1), Q_ARG(QVariant, answer));
        QVERIFY(host.edit->toPlainText().endsWith(QStringLiteral("<b>жирно</b>")));
        // The quote in the link must not end the href attribute, or the rest would become an
        // attribute of its own.
        QVERIFY(!host.edit->toHtml().contains(QStringLiteral("onclick=\"y\"")));
    }

    // A picture file chosen in the file dialog goes into the HTML as PNG data,
    // whatever its own format.
    void imageFromAFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("picture.bmp"));
        QImage picture(6, 4, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        // Saved as BMP, so that finding PNG data in the HTML proves the picture was encoded anew
        // and not copied.
        QVERIFY(picture.save(path, "BMP"));
        Host host;
        QSignalSpy changes(host.toolbar, &TextEditor::setChanges);
        QStringList filters;
        // The user types the path and presses the button once the dialog is
        // up: one step, so that nothing of the dialog's own runs in between.
        QObject answering;
        // Has to be set up before the trigger, which runs the modal dialog and returns after it
        // closes. The lambda runs inside that call, so the locals it captures by reference are
        // alive, and the change count can be compared at once without polling.
        zvtest::whenModal<QFileDialog>(&answering, [&path, &filters](QFileDialog *dialog) {
            filters = dialog->nameFilters();
            zvtest::answerFileDialog(dialog, path);
        });
        host.toolbar->findAction(QStringLiteral("Вставить картинку"))->trigger();
        // value(1) gives an empty string when there are fewer filters, so the comparison fails
        // instead of reading past the list.
        QCOMPARE(filters.value(1), QStringLiteral("Все файлы (*.*)"));
        QCOMPARE(changes.count(), 1);
        const QString html = host.edit->toHtml();
        const int at = html.indexOf(QStringLiteral("data:image/png;base64,"));
        QVERIFY2(at >= 0, qPrintable(html));
        const int end = html.indexOf(QLatin1Char('"'), at);
        // 22 is the length of "data:image/png;base64,", so the slice runs from the first character
        // of the data up to the closing quote.
        const QByteArray data = QByteArray::fromBase64(html.mid(at + 22, end - at - 22).toLatin1());
        QImage shown;
        QVERIFY(shown.loadFromData(data, "PNG"));
        QCOMPARE(shown.size(), QSize(6, 4));
        // PNG is lossless, so size and colour must come back exactly.
        QCOMPARE(shown.pixelColor(2, 2), QColor(200, 30, 30));
    }

    // A file chosen under "Все файлы" that gives no picture (a document, a
    // cut or damaged picture) inserts nothing and says so: an empty picture
    // went into the text as an image without data and the text was marked
    // changed.
    void aFileThatGivesNoPictureInsertsNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("notes.png"));
        {
            // The inner block closes the file, and so flushes it, before the toolbar reads it. The
            // name ends in .png, yet the ten bytes in it are plain text: the content decides, not
            // the extension.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("no picture") == 10);
        }
        Host host;
        host.edit->setPlainText(QStringLiteral("Текст"));
        QSignalSpy changes(host.toolbar, &TextEditor::setChanges);
        QStringList errors;
        QObject receiver;
        // The receiver is declared after the list, so it is destroyed first and takes the
        // connection with it. The lambda therefore cannot outlive the list it appends to.
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, &receiver,
                [&errors](QString text) { errors << text; }, Qt::DirectConnection);
        QObject answering;
        zvtest::whenModal<QFileDialog>(&answering,
                                       [&path](QFileDialog *dialog) { zvtest::answerFileDialog(dialog, path); });
        host.toolbar->findAction(QStringLiteral("Вставить картинку"))->trigger();
        QCOMPARE(changes.count(), 0);
        QVERIFY2(!host.edit->toHtml().contains(QStringLiteral("<img")), qPrintable(host.edit->toHtml()));
        QCOMPARE(host.edit->toPlainText(), QStringLiteral("Текст"));
        // Comparing the whole list also checks that the message comes exactly once.
        QCOMPARE(errors, QStringList{QStringLiteral("Изображение не прочитано")});
    }

    void formattingFollowsTheCursor()
    {
        Host host;
        host.edit->setPlainText(QStringLiteral("одно слово"));
        QTextCursor cursor = host.edit->textCursor();
        // "одно" takes positions 0 to 3 and "слово" 5 to 9, so 2 lies inside the first word and 8
        // inside the second.
        cursor.setPosition(2);
        host.edit->setTextCursor(cursor);
        QAction *bold = host.toolbar->findAction(QStringLiteral("Жирный"));
        QVERIFY(bold);
        // Nothing is selected, so the action has to work on the word around the cursor.
        bold->trigger();
        QVERIFY(bold->isChecked());
        // The word under the cursor is bold, the other one is not.
        QTextCursor probe(host.edit->document());
        probe.setPosition(2);
        QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
        probe.setPosition(8);
        QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Normal));
        // Moving into plain text clears the check; back into bold sets it.
        cursor.setPosition(8);
        host.edit->setTextCursor(cursor);
        QVERIFY(!bold->isChecked());
        cursor.setPosition(2);
        host.edit->setTextCursor(cursor);
        QVERIFY(bold->isChecked());

        // Sizes: 0, negative and text change nothing, 12.5 gives 12.5 points.
        const qreal before = host.edit->currentCharFormat().fontPointSize();
        // Each refused size must leave the current one as it was, so one comparison after the loop
        // is enough.
        for (const QString &size : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("крупно")})
            QMetaObject::invokeMethod(host.toolbar, "textSize", Q_ARG(QString, size));
        QCOMPARE(host.edit->currentCharFormat().fontPointSize(), before);
        QMetaObject::invokeMethod(host.toolbar, "textSize", Q_ARG(QString, QStringLiteral("12.5")));
        QCOMPARE(host.edit->currentCharFormat().fontPointSize(), 12.5);

        // Alignment action and GOST mode (the toolbar moves right and stays).
        QAction *right = host.toolbar->findAction(QStringLiteral("По правому краю"));
        right->trigger();
        QVERIFY(host.edit->alignment() & Qt::AlignRight);
        // The second call must not add another spacer, and switching the mode off does not move
        // the toolbar back. Hence the row still starts with one spacer, followed directly by the
        // toolbar.
        host.toolbar->setGostMode(true);
        host.toolbar->setGostMode(true);
        host.toolbar->setGostMode(false);
        auto *row = host.toolbar->getToolBarRow()->layout();
        QVERIFY(row->itemAt(0)->spacerItem());
        QCOMPARE(row->itemAt(1)->widget(), host.toolbar->getToolBar());
        host.toolbar->setReadOnly(true);
        // isHidden() reports an explicit hide. The frame is not shown in this test, so isVisible()
        // would be false either way and prove nothing.
        QVERIFY(host.toolbar->getToolBarRow()->isHidden());

        // "Очистить форматирование всего текста" keeps the plain text only.
        host.toolbar->findAction(QStringLiteral("Очистить форматирование всего текста"))->trigger();
        // A new cursor is taken because replacing the text can move the position of the old one.
        probe = QTextCursor(host.edit->document());
        probe.setPosition(2);
        QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Normal));
        QCOMPARE(host.edit->toPlainText(), QStringLiteral("одно слово"));
    }

    void toolbarList()
    {
        QFrame frame;
        auto *layout = new QVBoxLayout(&frame);
        auto *plain = new AdvancedTextEdit(&frame);
        TextEditor::initTextEditor(plain, false, &frame, layout);
        QVERIFY(!TextEditor::getTextEditor(plain));
        // Without a toolbar the edit is still set up, here with its minimum height, but the lookup
        // finds nothing for it.
        QCOMPARE(plain->minimumHeight(), 150);
        auto *edit = new AdvancedTextEdit(&frame);
        TextEditor::initTextEditor(edit, true, &frame, layout);
        // QPointer turns null when the object is deleted, which lets the test watch the toolbar
        // go.
        QPointer<TextEditor> toolbar = TextEditor::getTextEditor(edit);
        QVERIFY(toolbar);
        TextEditor::freeTextEditor(edit);
        QVERIFY(!TextEditor::getTextEditor(edit));
        // The lookup stops finding the toolbar at once, while the object itself may go later from
        // the event loop, so this check polls.
        QTRY_VERIFY(!toolbar);
    }

    // The HTML field editor carries the toolbar; an inserted table is a
    // change of the field.
    void htmlFieldEditorHasTheToolbar()
    {
        QWidget host;
        auto *hostLayout = new QVBoxLayout(&host);
        ChangesChecker checker;
        FieldInfo info(QStringLiteral("Описание"), QString(), QString(), QStringLiteral("html"));
        info.fieldMetaAlias = QStringLiteral("Описание");
        // The edit type decides which editor the creator builds; the cast below fails if it is not
        // the HTML one.
        info.fieldType.editType = QStringLiteral("html");
        FieldEdit *edit = FieldEditCreator::createFieldEdit(info, &checker, &host, false);
        auto *html = qobject_cast<FieldHtmlEdit *>(edit);
        QVERIFY(html);
        hostLayout->addWidget(html->widget());
        TextEditor *toolbar = TextEditor::getTextEditor(html->getTextEdit());
        QVERIFY(toolbar);
        QVERIFY(toolbar->isAncestorOf(html->getTextEdit()));
        html->getTextEdit()->setPlainText(QStringLiteral("Таблица:"));
        html->getTextEdit()->moveCursor(QTextCursor::End);
        // Setting the text may itself count as a change, so the flag is reset to make sure the
        // table alone raises it.
        checker.setHaveChanged(false);
        QMetaObject::invokeMethod(toolbar, "setTable", Q_ARG(int, 1),
                                  Q_ARG(QVariant, QVariant(QVariantMap{{"rows", 1}, {"columns", 2}, {"borderSize", 1}})));
        QVERIFY(checker.haveChanged());
        QVERIFY(html->getField().currentValue.toString().contains(QStringLiteral("<table")));
        // Read-only is set on the field editor, and the toolbar row has to follow.
        html->setReadOnly(true);
        QVERIFY(toolbar->getToolBarRow()->isHidden());
        html->setHyperlinkTemplate(QStringLiteral("ownLinkDialog"), QStringLiteral("Окно"));
        // Deleted by hand while the checker it was given still exists: locals are destroyed in
        // reverse order, so the checker goes before the host.
        delete edit;
        QVERIFY(!TextEditor::getTextEditor(nullptr));
    }

    // ---- key list -------------------------------------------------------------------------------

    void keyListOrdersFiltersAndSizes()
    {
        ListWidget list;
        // The entries are ordered by key, not by text: "a" puts "Яблоко" before "Альфа".
        list.setItems({{"b", "Альфа"}, {"a", "Яблоко"}, {"c", "бета"}});
        QCOMPARE(list.getList()->count(), 3);
        QCOMPARE(list.getList()->item(0)->text(), QStringLiteral("Яблоко"));
        QCOMPARE(list.getFirstItemKey(), QStringLiteral("a"));
        // "БЕТ" finds "бета", so the search ignores case and accepts part of a word.
        list.search({{"text", "БЕТ"}});
        QCOMPARE(list.getList()->count(), 1);
        // The key travels in the item's user role, separate from the text shown.
        QCOMPARE(list.getList()->item(0)->data(Qt::UserRole).toString(), QStringLiteral("c"));
        list.search({{"text", ""}});
        QVERIFY(ListWidget().getFirstItemKey().isEmpty());

        QMap<QString, QString> ten;
        // Keys are padded to two digits, k00 to k09, so that k10, added later, sorts after them.
        for (int i = 0; i < 10; ++i)
            ten.insert(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Элемент %1").arg(i));
        list.setItems(ten);
        const int row = list.getList()->sizeHintForRow(0);
        // Ten entries are the most seen here without the search line, and the list is then exactly
        // ten rows high. The eleventh brings the search line in, which makes the widget higher
        // than its eleven rows.
        QVERIFY(list.getSearchFrame()->getWidget()->isHidden());
        QCOMPARE(list.height(), row * 10);
        QCOMPARE(list.width(), 400);
        ten.insert(QStringLiteral("k10"), QStringLiteral("Элемент 10"));
        list.setItems(ten);
        QVERIFY(!list.getSearchFrame()->getWidget()->isHidden());
        QVERIFY(list.height() > row * 11);
        QMap<QString, QString> thirty;
        // The keys 100 to 129 have equal length, so their text order is also their numeric order.
        for (int i = 0; i < 30; ++i)
            thirty.insert(QString::number(100 + i), QString::number(i));
        list.setItems(thirty);
        // The list stops growing at twenty rows, and the other ten entries have to be scrolled to.
        QCOMPARE(list.getList()->height(), row * 20);
    }

    void keyListPicksUnderItsButton()
    {
        QWidget owner;
        auto *button = new QToolButton(&owner);
        button->setGeometry(10, 10, 24, 24);
        owner.resize(200, 100);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        ListWidget list;
        list.setItems({{"1", "Первый"}, {"2", "Второй"}});
        list.setShowListButton(button);
        list.selectItem(QStringLiteral("2"));
        QCOMPARE(list.getList()->currentItem()->text(), QStringLiteral("Второй"));
        QSignalSpy selected(&list, &ListWidget::itemSelected);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(list.isVisible());
        QVERIFY(button->isChecked());
        // The top left corner of the list meets the bottom left corner of the button, the point
        // (0, 24) in the button's own coordinates.
        QCOMPARE(list.pos(), button->mapToGlobal(QPoint(0, button->height())));
        // The click handler is called directly with an item; it reports the key, closes the list
        // and so releases the button.
        list.listWidgetItemClicked(list.getList()->item(0));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().at(0).toString(), QStringLiteral("1"));
        QVERIFY(!list.isVisible());
        QVERIFY2(!button->isChecked(), "closing releases the button");
        // Return without a current entry repeats the previous key.
        list.getList()->setCurrentItem(nullptr);
        // The event is sent straight to the list, since a closed window gets no keys. The key
        // repeated is "1" from the click, not "2" from selectItem().
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&list, &enter);
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.last().at(0).toString(), QStringLiteral("1"));
    }
};

// With widgets linked, QTEST_MAIN creates a QApplication, which the dialogs need, and runs the
// slots in the order of their declaration with initTestCase first.
QTEST_MAIN(TextEditorTest)
#include "tst_texteditor.moc"
