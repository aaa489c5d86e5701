// The rich-text view plug-in offscreen: messages appended as paragraphs,
// the colouring (quotes, "###" lines, search matches over everything), the
// search with wrap-around in both directions, patterns that match empty
// stretches (the scan and the search end), zoom, and saveInFile through
// its own dialog writing the exact UTF-8 text.
#include "widgetpluginsenv.h"

#include "advancedtextedit.h"
#include "filedialoganswer.h"
#include "fulldisk.h"
#include "systemutils.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

using namespace zvwidgettest;

namespace {

// The format ranges the highlighter gave the block of that number.
QVector<QTextLayout::FormatRange> formatsOf(AdvancedTextEdit *edit, int block)
{
    return edit->document()->findBlockByNumber(block).layout()->formats();
}

// The foreground and background at a position of a block ("" when unset).
QPair<QColor, QColor> coloursAt(AdvancedTextEdit *edit, int block, int position)
{
    QPair<QColor, QColor> result;
    for (const QTextLayout::FormatRange &range : formatsOf(edit, block)) {
        if (position >= range.start && position < range.start + range.length) {
            if (range.format.hasProperty(QTextFormat::ForegroundBrush))
                result.first = range.format.foreground().color();
            if (range.format.hasProperty(QTextFormat::BackgroundBrush))
                result.second = range.format.background().color();
        }
    }
    return result;
}

void call(QObject *frame, const char *slot)
{
    QVERIFY2(QMetaObject::invokeMethod(frame, slot), slot);
}

void setSearch(QObject *frame, const QString &text)
{
    QVERIFY(QMetaObject::invokeMethod(frame, "searchTextChanged", Q_ARG(QString, text)));
}

} // namespace

class TestRichTextViewFrame : public QObject
{
    Q_OBJECT

    ObjectWidgetCreator *creator = nullptr;

    ObjectWidget *make() { return qobject_cast<ObjectWidget *>(creator->construct(ObjectPropertyList())); }
    static AdvancedTextEdit *editOf(ObjectWidget *frame)
    {
        return frame->getWidget()->findChild<AdvancedTextEdit *>(QStringLiteral("logAdvancedTextEdit"));
    }
    static void add(ObjectWidget *frame, const QString &text)
    {
        QVERIFY(QMetaObject::invokeMethod(frame, "showLogMessageInGui", Q_ARG(QString, text)));
    }

private slots:
    void initTestCase()
    {
        initGlobals();
        creator = loadCreator(QStringLiteral("richtextviewframe"));
        QVERIFY(creator);
    }

    void creatorAndWidgetTree()
    {
        QCOMPARE(creator->getObjectClass(), QStringLiteral("RichTextViewFrame"));
        QCOMPARE(creator->getObjectDescription(), QStringLiteral("Фрейм перегруженного текстового редактора"));
        QCOMPARE(creator->getObjectGroup(), QStringLiteral("Плагины"));
        QScopedPointer<ObjectWidget> frame(make());
        QCOMPARE(frame->objectName(), QStringLiteral("RichTextViewFrame"));
        QCOMPARE(frame->getWidget()->objectName(), QStringLiteral("RichTextViewFrame"));
        AdvancedTextEdit *edit = editOf(frame.data());
        QVERIFY(edit);
        QVERIFY(!edit->isReadOnly());
    }

    // A log line is text, whatever it holds: a statement's comparison, a
    // tag, an entity or runs of blanks are shown and saved as they were
    // logged, and a line break makes a further paragraph.
    void aLineIsShownAsItWasLogged_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("paragraphs");
        QTest::newRow("a comparison read as a tag") << QStringLiteral("SELECT 1 WHERE a<b AND c>d") << 1;
        QTest::newRow("tags") << QStringLiteral("<b>жирный</b> <i>курсив</i>") << 1;
        QTest::newRow("an entity") << QStringLiteral("x &lt; y &amp; z") << 1;
        QTest::newRow("a picture") << QStringLiteral("<img src=\"file:///etc/hostname\">после") << 1;
        QTest::newRow("a document") << QStringLiteral("<!DOCTYPE html><html><body><p>абзац</p></body></html>") << 1;
        QTest::newRow("blanks and a tab") << QStringLiteral("два   пробела\tи таб  ") << 1;
        QTest::newRow("a tag then a line break") << QStringLiteral("<p>первая</p>\nвторая   строка") << 2;
    }

    void aLineIsShownAsItWasLogged()
    {
        QFETCH(QString, line);
        QFETCH(int, paragraphs);
        QScopedPointer<ObjectWidget> frame(make());
        AdvancedTextEdit *edit = editOf(frame.data());
        add(frame.data(), QStringLiteral("до"));
        add(frame.data(), line);
        add(frame.data(), QStringLiteral("после"));
        QCOMPARE(edit->toPlainText(), QStringLiteral("до\n%1\nпосле").arg(line));
        QCOMPARE(edit->document()->blockCount(), paragraphs + 2);
    }

    // A read-only log scrolled to its end follows the lines that come; one
    // scrolled up stays where the reader is.
    void aLogAtItsEndFollowsNewLines()
    {
        QScopedPointer<ObjectWidget> frame(make());
        AdvancedTextEdit *edit = editOf(frame.data());
        edit->setReadOnly(true);
        frame->getWidget()->resize(400, 200);
        frame->getWidget()->show();
        for (int i = 0; i < 200; ++i)
            add(frame.data(), QStringLiteral("строка %1").arg(i));
        QCoreApplication::processEvents();
        QScrollBar *bar = edit->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        add(frame.data(), QStringLiteral("ещё одна"));
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), bar->maximum());
        bar->setValue(bar->maximum() / 2);
        const int kept = bar->value();
        add(frame.data(), QStringLiteral("и ещё"));
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), kept);
    }

    // A line of one long word (a logged statement with a value in Base64,
    // 1 MB of it took the view more than a minute to lay out when a long
    // word was broken anywhere) runs past the view's width in one line;
    // lines of words still wrap, at the blanks between them.
    void aLongWordIsNotBrokenAcrossLines()
    {
        QScopedPointer<ObjectWidget> frame(make());
        AdvancedTextEdit *edit = editOf(frame.data());
        frame->getWidget()->resize(400, 200);
        frame->getWidget()->show();
        QStringList words;
        for (int i = 0; i < 60; ++i)
            words << QStringLiteral("слово%1").arg(i);
        add(frame.data(), QString(20000, QChar(0x436)));
        add(frame.data(), words.join(QLatin1Char(' ')));
        QCoreApplication::processEvents();
        QTextLayout *longWord = edit->document()->findBlockByNumber(0).layout();
        QTextLayout *wrapped = edit->document()->findBlockByNumber(1).layout();
        QCOMPARE(longWord->lineCount(), 1);
        QVERIFY(wrapped->lineCount() > 1);
        const QString text = edit->document()->findBlockByNumber(1).text();
        for (int i = 1; i < wrapped->lineCount(); ++i)
            QCOMPARE(text.at(wrapped->lineAt(i).textStart() - 1), QLatin1Char(' '));
    }

    void messagesAndColours()
    {
        QScopedPointer<ObjectWidget> frame(make());
        AdvancedTextEdit *edit = editOf(frame.data());
        add(frame.data(), QStringLiteral("первая \"строка\" и 'вторая'"));
        add(frame.data(), QStringLiteral("### заголовок \"в кавычках\"\nзатем ### не заголовок"));
        add(frame.data(), QStringLiteral("одна \" кавычка и ' апостроф"));
        QCOMPARE(edit->document()->blockCount(), 4);
        QCOMPARE(edit->document()->findBlockByNumber(2).text(), QStringLiteral("затем ### не заголовок"));

        const QColor none;
        QCOMPARE(coloursAt(edit, 0, 8).first, QColor(Qt::darkRed));  // inside "строка"
        QCOMPARE(coloursAt(edit, 0, 20).first, QColor(Qt::darkRed)); // inside 'вторая'
        QCOMPARE(coloursAt(edit, 0, 1).first, none);
        // A "###" line is dark green to its end, quotes in it too; "###"
        // after other text colours nothing.
        QCOMPARE(coloursAt(edit, 1, 0).first, QColor(Qt::darkGreen));
        QCOMPARE(coloursAt(edit, 1, 16).first, QColor(Qt::darkGreen));
        QVERIFY(formatsOf(edit, 2).isEmpty());
        // Lonely quotes colour nothing.
        QVERIFY(formatsOf(edit, 3).isEmpty());

        // Search matches in any case, black on yellow over the green.
        setSearch(frame.data(), QStringLiteral("заголовок"));
        QCOMPARE(coloursAt(edit, 1, 5), qMakePair(QColor(Qt::black), QColor(Qt::yellow)));
        QCOMPARE(coloursAt(edit, 2, 15), qMakePair(QColor(Qt::black), QColor(Qt::yellow)));
        add(frame.data(), QStringLiteral("ЗАГОЛОВОК и Заголовок"));
        QCOMPARE(coloursAt(edit, 4, 0).second, QColor(Qt::yellow));
        QCOMPARE(coloursAt(edit, 4, 13).second, QColor(Qt::yellow));
        // An empty search text takes the search colouring away.
        setSearch(frame.data(), QString());
        QCOMPARE(coloursAt(edit, 4, 0).second, none);
        QCOMPARE(coloursAt(edit, 1, 5).first, QColor(Qt::darkGreen));

        call(frame.data(), "clearTextEdit");
        QCOMPARE(edit->toPlainText(), QString());
    }

    void searchWrapsInBothDirections()
    {
        QScopedPointer<ObjectWidget> frame(make());
        AdvancedTextEdit *edit = editOf(frame.data());
        add(frame.data(), QStringLiteral("Ошибка один"));
        add(frame.data(), QStringLiteral("строка без"));
        add(frame.data(), QStringLiteral("ещё ошибка два"));
        setSearch(frame.data(), QStringLiteral("ошибка"));
        const int first = 0;
        const int second = edit->document()->findBlockByNumber(2).position() + 4;

        call(frame.data(), "searchNext");
        QCOMPARE(edit->textCursor().selectionStart(), first);
        QCOMPARE(edit->textCursor().selectedText(), QStringLiteral("Ошибка"));
        call(frame.data(), "searchNext");
        QCOMPARE(edit->textCursor().selectionStart(), second);
        call(frame.data(), "searchNext"); // after the last: the first again
        QCOMPARE(edit->textCursor().selectionStart(), first);
        call(frame.data(), "searchPrevious"); // before the first: the last
        QCOMPARE(edit->textCursor().selectionStart(), second);

        // "search" goes backward for direction 1 only and always says true.
        const struct
        {
            int direction;
            int expected;
        } cases[] = {{1, first}, {0, second}, {2, first}};
        for (const auto &c : cases) {
            bool result = false;
            QVERIFY(QMetaObject::invokeMethod(frame.data(), "search", Q_ARG(QString, QStringLiteral("ignored")),
                                              Q_ARG(int, 99), Q_ARG(int, c.direction), Q_ARG(bool *, &result)));
            QVERIFY(result);
            QCOMPARE(edit->textCursor().selectionStart(), c.expected);
        }

        // No match, or no valid expression: nothing selected.
        for (const QString &text : {QStringLiteral("нет такого"), QStringLiteral("(")}) {
            setSearch(frame.data(), text);
            call(frame.data(), "searchNext");
            QVERIFY2(!edit->textCursor().hasSelection(), qPrintable(text));
            call(frame.data(), "searchPrevious");
            QVERIFY2(!edit->textCursor().hasSelection(), qPrintable(text));
        }
    }

    // A pattern that matches empty stretches ("z*" matches before every
    // character): the highlighting and both searches end, and only real
    // matches are taken.
    void emptyMatchesEnd()
    {
        QScopedPointer<ObjectWidget> frame(make());
        AdvancedTextEdit *edit = editOf(frame.data());
        add(frame.data(), QStringLiteral("abc zzz abc"));
        add(frame.data(), QStringLiteral("abc"));
        setSearch(frame.data(), QStringLiteral("z*"));
        QCOMPARE(coloursAt(edit, 0, 4).second, QColor(Qt::yellow));
        QCOMPARE(coloursAt(edit, 0, 0).second, QColor());
        call(frame.data(), "searchNext");
        QCOMPARE(edit->textCursor().selectedText(), QStringLiteral("zzz"));
        call(frame.data(), "searchNext");
        QCOMPARE(edit->textCursor().selectedText(), QStringLiteral("zzz"));
        call(frame.data(), "searchPrevious");
        QCOMPARE(edit->textCursor().selectedText(), QStringLiteral("zzz"));
        // Only empty matches: nothing found, and the search still ends.
        setSearch(frame.data(), QStringLiteral("q?"));
        call(frame.data(), "searchNext");
        QVERIFY(!edit->textCursor().hasSelection());
        call(frame.data(), "searchPrevious");
        QVERIFY(!edit->textCursor().hasSelection());
        setSearch(frame.data(), QStringLiteral("^"));
        QCOMPARE(coloursAt(edit, 0, 0).second, QColor());
    }

    void zoom()
    {
        QScopedPointer<ObjectWidget> frame(make());
        AdvancedTextEdit *edit = editOf(frame.data());
        for (int i = 0; i < 3; ++i)
            call(frame.data(), "zoomIn");
        call(frame.data(), "zoomOut");
        call(frame.data(), "zoomDefault");
        QCOMPARE(edit->font().pointSize(), 8);
    }

    void saveInFileWritesTheExactText()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QScopedPointer<ObjectWidget> frame(make());
        AdvancedTextEdit *edit = editOf(frame.data());
        const QString text = QStringLiteral("Строка «один» — ё\n'два' \"три\" ### ✓\n\tотступ и 𝄞");
        add(frame.data(), text);
        const QString path = dir.filePath(QStringLiteral("журнал.txt"));
        systemUtils->setLastFileName(dir.filePath(QStringLiteral("x.txt")));

        QString suggested;
        zvtest::whenFileDialog([&](QFileDialog *dialog) {
            suggested = dialog->selectedFiles().value(0);
            zvtest::answerFileDialog(dialog, path);
        });
        call(frame.data(), "saveInFile");
        QVERIFY2(!suggested.isEmpty(), "no save dialog");
        // The last used directory, "log_", the date and time to the minute.
        QCOMPARE(QDir::cleanPath(QFileInfo(suggested).path()), QDir::cleanPath(dir.path()));
        QVERIFY2(QRegularExpression(QStringLiteral("^log_\\d\\d_\\d\\d_\\d{4}_\\d\\d_\\d\\d\\.txt$"))
                     .match(QFileInfo(suggested).fileName())
                     .hasMatch(),
                 qPrintable(suggested));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QCOMPARE(written, edit->toPlainText().toUtf8());
        QCOMPARE(written, text.toUtf8());
        QVERIFY(!written.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QDir::cleanPath(systemUtils->getLastDir()), QDir::cleanPath(dir.path()));

        // A cancelled dialog writes nothing.
        QVERIFY(file.remove());
        zvtest::whenFileDialog([](QFileDialog *dialog) { dialog->reject(); });
        call(frame.data(), "saveInFile");
        QVERIFY(!QFile::exists(path));

        // A name typed without a suffix is saved as a text file.
        const QString bare = dir.filePath(QStringLiteral("log1"));
        zvtest::whenFileDialog([&](QFileDialog *dialog) { zvtest::answerFileDialog(dialog, bare); });
        call(frame.data(), "saveInFile");
        QVERIFY(!QFile::exists(bare));
        QFile named(bare + QStringLiteral(".txt"));
        QVERIFY(named.open(QIODevice::ReadOnly));
        QCOMPARE(named.readAll(), text.toUtf8());
    }

    // A file that cannot be made where the user chose (a folder that is
    // not there) is told with the system's reason and nothing is written.
    // Before, the dialog closed without a word: the log read as saved.
    void saveInFileThatCannotBeMadeIsTold()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("нет/журнал.txt"));
        QScopedPointer<ObjectWidget> frame(make());
        add(frame.data(), QStringLiteral("Строка журнала"));
        QStringList errors;
        QObject receiver;
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, &receiver,
                [&errors](QString text, QString informative) { errors << text + '|' + informative; },
                Qt::DirectConnection);
        zvtest::whenFileDialog([&](QFileDialog *dialog) {
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
            zvtest::answerFileDialog(dialog, path);
        });
        call(frame.data(), "saveInFile");
        QVERIFY2(errors.size() == 1 && errors.first().contains(QDir::toNativeSeparators(path)), qPrintable(errors.join('\n')));
        QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // Saved onto a disk that refuses it: an error box with the system's
    // reason, and the file it was to replace stays as it was, nothing left
    // beside it (the text sat in the file's buffer, its refused flush at
    // the close went unseen: no word, and the old file emptied).
    void saveInFileTheDiskRefusesKeepsTheOldFile()
    {
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        QScopedPointer<ObjectWidget> frame(make());
        // A few pages, less than the file's buffer.
        for (int i = 0; i < 300; ++i)
            add(frame.data(), QStringLiteral("Строка журнала %1").arg(i));
        const QString path = disk.filePath(QStringLiteral("журнал.txt"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QCOMPARE(old.write("older"), qint64(5));
        }
        QVERIFY(disk.fill());
        QStringList errors;
        QObject receiver;
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, &receiver,
                [&errors](QString text, QString informative) { errors << text + '|' + informative; },
                Qt::DirectConnection);
        // The user confirms the replacement.
        zvtest::whenFileDialog([&](QFileDialog *dialog) {
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
            zvtest::answerFileDialog(dialog, path);
        });
        call(frame.data(), "saveInFile");
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("older"));
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("журнал.txt")});
        QVERIFY2(errors.size() == 1 && errors.first().contains(QStringLiteral("No space left on device")),
                 qPrintable(errors.join('\n')));
    }
};

QTEST_MAIN(TestRichTextViewFrame)
#include "tst_richtextviewframe.moc"
