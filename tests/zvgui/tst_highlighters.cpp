/*
 * Runs the script and HTML highlighters over short texts and compares the result with tables of
 * expected values. Each row's text goes into a QTextDocument, attach() highlights it at once, and
 * the test then reads either the format at one character or the state left on every block. The
 * text is set before the highlighter is attached, so a single pass covers it all. Rows with
 * several lines check that what one block leaves open is taken up by the next.
 */
#include "highlighters.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

// The colours the script and HTML highlighters give to single characters,
// and the block states that carry comments, tags and values across lines.
class TestHighlighters : public QObject
{
    Q_OBJECT

private slots:
    void colours_data();
    void colours();
    void blockStates_data();
    void blockStates();
};

namespace {

// The position counts from the start of the block, not of the document. Highlighters store their
// formats in the block's layout, so they are read there and not from the text's own character
// format.
QTextCharFormat formatAt(const QTextDocument &document, int blockNumber, int position)
{
    const QTextBlock block = document.findBlockByNumber(blockNumber);
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        if (position >= range.start && position < range.start + range.length)
            return range.format;
    // No range covers the character, so the result has neither a foreground nor a weight.
    return QTextCharFormat();
}

// Attaching colours the document on the next event-loop pass; done at once here.
void attach(QTextDocument &document, bool html)
{
    // The two branches have different pointer types, so one is cast to the shared base class to
    // give the conditional a common type.
    QSyntaxHighlighter *highlighter = html ? static_cast<QSyntaxHighlighter *>(new HtmlHighLighter(&document))
                                           : new ScriptHighlighter(&document);
    highlighter->rehighlight();
}

} // namespace

void TestHighlighters::colours_data()
{
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("colour");  // empty: no colour given
    QTest::addColumn<bool>("bold");

    const QString line = QStringLiteral("var x = Array(3); // note");
    QTest::newRow("keyword") << false << line << 0 << 0 << "#000000" << true;
    QTest::newRow("plain name") << false << line << 0 << 4 << "" << false;
    // A name directly followed by a parenthesis takes the call format in place of the keyword one,
    // so it loses the bold too. The row with "if(x)" checks the same for a control word.
    QTest::newRow("call replaces keyword") << false << line << 0 << 8 << "#000080" << false;
    QTest::newRow("number") << false << line << 0 << 14 << "#0000ff" << false;
    QTest::newRow("line comment") << false << line << 0 << 18 << "#008000" << false;
    QTest::newRow("comment text") << false << line << 0 << 24 << "#008000" << false;
    QTest::newRow("Qt class") << false << "QString s; Qt" << 0 << 0 << "#800080" << true;
    QTest::newRow("Qt alone is no class") << false << "QString s; Qt" << 0 << 11 << "" << false;
    QTest::newRow("keyword inside a string") << false << "s = \"if var\";" << 0 << 5 << "#0000ff" << false;
    QTest::newRow("single-quoted string") << false << "s = 'for';" << 0 << 5 << "#0000ff" << false;
    QTest::newRow("literal true") << false << "x = true;" << 0 << 4 << "#0000ff" << false;
    QTest::newRow("keyword glued to a parenthesis") << false << "if(x)" << 0 << 0 << "#000080" << false;
    QTest::newRow("comment over a string") << false << "/* \"s\" */" << 0 << 3 << "#008000" << false;
    QTest::newRow("block comment continues") << false << "a /* start\nstill */ b" << 1 << 0 << "#008000" << false;
    QTest::newRow("block comment ends with its close") << false << "a /* start\nstill */ b" << 1 << 7 << "#008000"
                                                       << false;
    QTest::newRow("after the block comment") << false << "a /* start\nstill */ b" << 1 << 9 << "" << false;

    const QString div = QStringLiteral("<div class=\"a\">");
    QTest::newRow("tag edge") << true << div << 0 << 0 << "#32a9dd" << false;
    QTest::newRow("tag name") << true << div << 0 << 1 << "#000080" << true;
    QTest::newRow("attribute name") << true << div << 0 << 5 << "#0000ff" << true;
    QTest::newRow("equals sign") << true << div << 0 << 10 << "#0000ff" << true;
    QTest::newRow("opening quote") << true << div << 0 << 11 << "#000000" << false;
    QTest::newRow("quoted value") << true << div << 0 << 12 << "#000000" << false;
    QTest::newRow("closing edge") << true << div << 0 << 14 << "#32a9dd" << false;
    QTest::newRow("doctype edge") << true << "<!DOCTYPE html>" << 0 << 1 << "#32a9dd" << false;
    QTest::newRow("doctype name") << true << "<!DOCTYPE html>" << 0 << 2 << "#000080" << true;
    // Names are matched by case: the lower-case doctype gets the attribute format, and so does
    // "DIV" further down.
    QTest::newRow("lower-case doctype") << true << "<!doctype html>" << 0 << 2 << "#0000ff" << true;
    QTest::newRow("closing slash") << true << "</p>" << 0 << 1 << "#32a9dd" << false;
    QTest::newRow("closing name") << true << "</p>" << 0 << 2 << "#000080" << true;
    QTest::newRow("closing bracket") << true << "</p>" << 0 << 3 << "#32a9dd" << false;
    QTest::newRow("upper-case name") << true << "<DIV>" << 0 << 1 << "#0000ff" << true;
    QTest::newRow("comment holding a tag") << true << "<!-- <b>x</b> -->" << 0 << 6 << "#808080" << false;
    QTest::newRow("comment bracket") << true << "<!-- <b>x</b> -->" << 0 << 5 << "#808080" << false;
    const QString split = QStringLiteral("<a href=\"x\"\ntitle=\"y\">");
    // The second line begins inside the tag, so its first character is already part of an
    // attribute name.
    QTest::newRow("tag continues: no edge") << true << split << 1 << 0 << "#0000ff" << true;
    QTest::newRow("tag continues: value") << true << split << 1 << 6 << "#000000" << false;
    QTest::newRow("tag continues: closing edge") << true << split << 1 << 9 << "#32a9dd" << false;
    // A value left open goes on only at the start of the next block: quoted
    // text between later tags is no value, a later tag's own value is one.
    const QString openValue = QStringLiteral("<a href=\"x\ny\"> say \"hi\" <b c=\"2\">");
    // The second line is y"> say "hi" <b c="2">, where 1 is the quote that ends the open value, 9
    // is the "h" between the tags and 19 is the "2".
    QTest::newRow("open value: its end") << true << openValue << 1 << 1 << "#000000" << false;
    QTest::newRow("open value: quotes between tags") << true << openValue << 1 << 9 << "" << false;
    QTest::newRow("open value: later tag's value") << true << openValue << 1 << 19 << "#000000" << false;
}

void TestHighlighters::colours()
{
    QFETCH(bool, html);
    QFETCH(QString, text);
    QFETCH(int, block);
    QFETCH(int, position);
    QFETCH(QString, colour);
    QFETCH(bool, bold);
    QTextDocument document;
    document.setPlainText(text);
    attach(document, html);
    const QTextCharFormat format = formatAt(document, block, position);
    // The property itself is tested because a missing foreground reads as a default brush, whose
    // colour is black, the same "#000000" that keywords have.
    if (colour.isEmpty()) {
        QVERIFY(!format.hasProperty(QTextFormat::ForegroundBrush));
    } else {
        QCOMPARE(format.foreground().color().name(), colour);
    }
    // A format without a weight counts as not bold.
    QCOMPARE(format.fontWeight() == QFont::Bold, bold);
}

void TestHighlighters::blockStates_data()
{
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("states");
    // One state per block, as it stands at the block's end. For scripts, 1 means an open comment.
    // A block no highlighter has touched would read -1, so a 0 also shows that it was processed.
    QTest::newRow("open block comment") << false << "a /* b\nc */ d\ne" << QList<int>{1, 0, 0};
    QTest::newRow("comment on one line") << false << "x /* y */ z" << QList<int>{0};
    QTest::newRow("open tag") << true << "<a href=\"x\"\n>" << QList<int>{1, 0};
    // For HTML, 1 is an open tag, 2 an open comment and 3 a tag whose quoted value is still open.
    QTest::newRow("open value") << true << "<a title=\"x\ny\">" << QList<int>{3, 0};
    QTest::newRow("open value, two tags after") << true << "<a href=\"x\ny\"> say \"hi\" <b c=\"2\">\n<i>"
                                                << QList<int>{3, 0, 0};
    QTest::newRow("open comment") << true << "<!-- a\nb -->" << QList<int>{2, 0};
}

void TestHighlighters::blockStates()
{
    QFETCH(bool, html);
    QFETCH(QString, text);
    QFETCH(QList<int>, states);
    QTextDocument document;
    document.setPlainText(text);
    attach(document, html);
    QList<int> actual;
    // Comparing whole lists also catches a wrong number of blocks.
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        actual << b.userState();
    QCOMPARE(actual, states);
}

QTEST_MAIN(TestHighlighters)
#include "tst_highlighters.moc"
