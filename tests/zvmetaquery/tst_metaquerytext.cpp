/*
 * Checks how query text is cut into tokens, once as a whole list and once through a stream that
 * reads in batches, and then the small helpers around it: case folding, joining, generated names
 * and error messages. The token tests turn a list into one line of text and compare lines, so
 * kind, text and position are checked together. Expected results sit in table rows that QtTest
 * hands to the matching test one at a time. The tests share no state, so each can run alone.
 */
#include "enginetext.h"
#include "errorcode.h"
#include "token.h"

#include <QtTest>

#include <clocale>
#include <limits>
#include <thread>

using namespace mqtext;

// QtTest runs the private slots in the order they are declared. A slot whose name ends in _data is
// not a test itself: it fills the table for the slot of the same name without the suffix, so the
// two must be renamed together.
class TestMetaQueryText : public QObject
{
    Q_OBJECT

private slots:
    void tokenizing_data();
    void tokenizing();
    void keywordsInBothLanguages_data();
    void keywordsInBothLanguages();
    void streamMakesTheListsTokensAcrossItsBatches();
    void russianOrderByReachesGrammarAsOrderBy();
    void upperCasingLeavesTheLocaleAlone();
    void textHelpers();
    void numberedNamesKeptOrMade();
    void errorMessagesAndComposition();
};

namespace {

// Writes each token as kind:text@position and joins them with blanks, so the list of "(a)" reads
// "BKTL_PN:(@0 VAR:a@1 BKTR_PN:)@2". An empty list gives an empty string, which is what the rows
// without tokens expect.
QString describe(const TokenList &tokens)
{
    QStringList parts;
    for (const Token &t : tokens)
        parts.append(QString::fromLatin1(t.kind) + QLatin1Char(':') + t.text + QLatin1Char('@')
                     + QString::number(t.position));
    return parts.join(QLatin1Char(' '));
}

// The tokens of a stream over the text, read as the parser reads them:
// each one while holding the one before and looking one ahead.
TokenList streamed(const QString &text, quint64 *last = nullptr)
{
    TokenStream stream(text);
    TokenList out;
    // The stream has no count to loop over: has(i) must be asked before at(i), and it answers
    // false once the text is used up.
    for (quint64 i = 0; stream.has(i); ++i) {
        // The reference is kept across the has(i + 1) below, which may make the stream read on.
        // The token behind it must stay readable through that step, as it must for the parser.
        const Token &held = stream.at(i);
        const bool ahead = stream.has(i + 1);
        // QCOMPARE leaves the enclosing function with a plain return, which does not compile in a
        // function returning a list. The lambda takes that return, so a mismatch is recorded as a
        // failure and the loop goes on.
        if (i > 0)
            [&] { QCOMPARE(stream.at(i - 1).position, out.constLast().position); }();
        // Copied only after looking ahead, so a token damaged by the stream's next batch would
        // show up in the result.
        out.append(held);
        if (ahead)
            [&] { QVERIFY(stream.at(i + 1).position >= held.position); }();
    }
    // Asked after the loop has drained the stream, so the answer is about the whole text. Callers
    // that don't need it pass nothing.
    if (last)
        *last = stream.lastPosition();
    return out;
}

} // namespace

// Each row gives a text and its tokens in the form describe() writes. When reading a row, the last
// @ of an entry parts text from position: "VAR:@@3" is the text "@" at 3, and "AT2_PN:@@@5" is
// "@@" at 5.
void TestMetaQueryText::tokenizing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tokens");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks only") << QStringLiteral("   ") << QString();
    QTest::newRow("statement") << QStringLiteral("SELECT a FROM t")
                               << QStringLiteral("SELECT_KW:SELECT@0 VAR:a@7 FROM_KW:FROM@9 VAR:t@14");
    QTest::newRow("brackets") << QStringLiteral("(a)") << QStringLiteral("BKTL_PN:(@0 VAR:a@1 BKTR_PN:)@2");
    // The position of a quoted piece is expected two past its opening quote, here 0 + 2. The same
    // holds for 'k' in the signs row, which opens at 7 and is reported at 9.
    QTest::newRow("doubled quote stays doubled") << QStringLiteral("'it''s'") << QStringLiteral("VALUE:it''s@2");
    // No VALUE comes out of an unclosed string. The end token carries 4, the length of the text.
    QTest::newRow("unclosed string ends the input") << QStringLiteral("'abc") << QStringLiteral("END_SYS:@4");
    // Pieces that no written text reads back the same are refused where
    // they start, with the reason as the token's text.
    QTest::newRow("unclosed quoted name")
        << QStringLiteral("a \"abc") << QStringLiteral("VAR:a@0 ERROR_SYS:не закрыта кавычка имени@2");
    // The error sits on the quote, not on the start of the word. The "a" before it gives no token
    // and the "c" after it is not read.
    QTest::newRow("quote inside a word")
        << QStringLiteral("a\"b c") << QStringLiteral("ERROR_SYS:кавычка внутри слова@1");
    QTest::newRow("quote inside a number")
        << QStringLiteral("1 12\"b") << QStringLiteral("DIGITAL:1@0 ERROR_SYS:кавычка внутри слова@4");
    // A NUL anywhere refuses the whole text, at the first one.
    QTest::newRow("NUL in a quoted name")
        << QStringLiteral("\"a") + QChar(0) + QStringLiteral("b\"") << QStringLiteral("ERROR_SYS:символ NUL в тексте запроса@2");
    // The "x" in front is a whole word, yet it is not reported either: the error at 3 is the only
    // token.
    QTest::newRow("NUL in a string")
        << QStringLiteral("x '") + QChar(0) + QStringLiteral("'") << QStringLiteral("ERROR_SYS:символ NUL в тексте запроса@3");
    // There are two NULs, at 3 and at 6, and the position must be the first. They are added as
    // QChar(0) because "\01" inside a literal would be read as one octal escape.
    QTest::newRow("NUL in a number")
        << QStringLiteral("a 0") + QChar(0) + QStringLiteral("1 ") + QChar(0) << QStringLiteral("ERROR_SYS:символ NUL в тексте запроса@3");
    QTest::newRow("closed quoted name with a doubled quote")
        << QStringLiteral("\"a\"\"b\"") << QStringLiteral("IDS:a\"\"b@2");
    QTest::newRow("decimal") << QStringLiteral("12.5") << QStringLiteral("DIGITAL:12.5@0");
    // A number takes one point. The second ends it at 3, and the digit behind starts a number of
    // its own.
    QTest::newRow("two points") << QStringLiteral("1.2.3")
                                << QStringLiteral("DIGITAL:1.2@0 POINT_PN:.@3 DIGITAL:3@4");
    // A letter turns the digits read so far into a name, so the point at 5 separates two names and
    // is not a decimal point.
    QTest::newRow("digits and letters") << QStringLiteral("12abc.x")
                                        << QStringLiteral("VAR:12abc@0 POINT_PN:.@5 VAR:x@6");
    QTest::newRow("minus is a sign") << QStringLiteral("5-3")
                                     << QStringLiteral("DIGITAL:5@0 MINUS_PN:-@1 DIGITAL:3@2");
    QTest::newRow("line comment") << QStringLiteral("x -- note\ny") << QStringLiteral("VAR:x@0 VAR:y@10");
    // The two dashes win over the sign "->" that starts at the second of them. With no line feed
    // behind, the comment runs to the end of the text.
    QTest::newRow("comment right after a word") << QStringLiteral("a-->b") << QStringLiteral("VAR:a@0");
    // The sign counts as a sign only at the start of a piece; inside a word it belongs to the
    // name.
    QTest::newRow("lattice") << QStringLiteral("#a a#b") << QStringLiteral("LATTICE_PN:#@0 VAR:a@1 VAR:a#b@3");
    // The longest sign is taken, "->>" and not "->" with a stray ">". "!!" is no sign, so it falls
    // into two.
    QTest::newRow("signs") << QStringLiteral("a::b->>'k' !!")
                           << QStringLiteral("VAR:a@0 COLON2_PN:::@1 VAR:b@3 MINUS_RSWL_RSWL_PN:->>@4 VALUE:k@9 "
                                             "NEGATIVE_PN:!@11 NEGATIVE_PN:!@12");
    // "!>" stays together as one name while "=>" falls into two known signs, so a change to the
    // sign table can move either row.
    QTest::newRow("unknown signs are names") << QStringLiteral("!> @ @@ @> =>")
                                             << QStringLiteral("VAR:!>@0 VAR:@@3 AT2_PN:@@@5 AT_RSWL_PN:@>@8 "
                                                               "EQU_OP:=@11 RSWL_PN:>@12");
    // SQL's "<>" is no sign of the language: one name token, as ">>" is.
    QTest::newRow("SQL's not equal is a name") << QStringLiteral("a<>b a <> 'c' >>")
                                               << QStringLiteral("VAR:a@0 VAR:<>@1 VAR:b@3 VAR:a@5 "
                                                                 "VAR:<>@7 VALUE:c@12 VAR:>>@14");
    QTest::newRow("keyword after a colon is a name")
        << QStringLiteral(":from : to a::to") << QStringLiteral("COLON_PN::@0 VAR:from@1 COLON_PN::@6 TO_KW:TO@8 "
                                                               "VAR:a@11 COLON2_PN:::@12 TO_KW:TO@14");
    // A semicolon ends a word, but "$" vanishes and leaves "ab". The expected position is the end
    // of the word less its shortened length, 7 - 2 = 5, although the word starts at 4.
    QTest::newRow("dropped characters") << QStringLiteral("a;b a$b") << QStringLiteral("VAR:a@0 VAR:b@2 VAR:ab@5");
    // The tab vanishes like "$" above, so the pieces grow together and the keyword is lost. The
    // position again comes to 8 - 7 = 1.
    QTest::newRow("tab does not end a word") << QStringLiteral("SELECT\ta") << QStringLiteral("VAR:SELECTa@1");
    QTest::newRow("russian") << QStringLiteral("выбрать Поле") << QStringLiteral("SELECT_KW:ВЫБРАТЬ@0 VAR:Поле@8");
    // NOT has no Russian word: "не" is a name like any other (a field or an
    // alias may be called so), and a condition says NOT in English.
    QTest::newRow("russian not is a name") << QStringLiteral("НЕ не") << QStringLiteral("VAR:НЕ@0 VAR:не@3");
}

// Both ways of reading are held to the same expected line, so a rule changed in one of them alone
// fails here.
void TestMetaQueryText::tokenizing()
{
    QFETCH(QString, text);
    QFETCH(QString, tokens);
    QCOMPARE(describe(splitIntoTokens(text)), tokens);
    QCOMPARE(describe(streamed(text)), tokens);
}

void TestMetaQueryText::streamMakesTheListsTokensAcrossItsBatches()
{
    // The rules that read the token before (ORDER/GROUP ПО, a parameter
    // after a colon) put at every place of a stream's batches, and the
    // texts that end it early or refuse it.
    for (int pad = 40; pad < 100; ++pad) {
        // Each round adds one filler word, so the words after the filler move on by one token.
        // ORDER stands at index pad + 1, from 41 to 100 over the loop.
        QString text = QStringLiteral("ВЫБРАТЬ ");
        for (int i = 0; i < pad; ++i)
            text += QStringLiteral("a") + QString::number(i % 7) + QLatin1Char(' ');
        // The final quote is doubled and so does not close the string: each text ends with the
        // early end token.
        text += QStringLiteral("УПОРЯДОЧИТЬ ПО x СГРУППИРОВАТЬ\nПО y :от ГДЕ z = 'конец''");
        const TokenList list = splitIntoTokens(text);
        quint64 last = 0;
        QCOMPARE(describe(streamed(text, &last)), describe(list));
        QCOMPARE(last, list.constLast().position);
    }
    for (const QString &text : {QString(), QStringLiteral("   "), QStringLiteral("a \"b"),
                                QStringLiteral("a b\"c d e"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")}) {
        // Starts at 1, a value the stream must overwrite. With 0, a position that was never
        // written would pass for the texts without tokens.
        quint64 last = 1;
        QCOMPARE(describe(streamed(text, &last)), describe(splitIntoTokens(text)));
        const TokenList list = splitIntoTokens(text);
        // The test for an empty list also keeps constLast() from being called on one, which Qt
        // does not allow.
        QCOMPARE(last, list.isEmpty() ? 0 : list.constLast().position);
    }
    // A stream over a list answers for the list as it stands.
    const TokenList list = splitIntoTokens(QStringLiteral("SELECT a FROM t"));
    TokenStream over(list);
    QVERIFY(!over.movable());
    // Four tokens have the indices 0 to 3; from index 1 on, three of them are left.
    QVERIFY(over.has(3) && !over.has(4));
    QCOMPARE(over.leftFrom(1), quint64(3));
    QCOMPARE(over.lastPosition(), list.at(3).position);
}

// Columns: the word as typed, its kind, the text the token keeps, and the English word for SQL.
// The Russian text stays Russian in the token and is translated only by englishKeywordText().
void TestMetaQueryText::keywordsInBothLanguages_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sqlWord");

    QTest::newRow("lower") << QStringLiteral("select") << QByteArray("SELECT_KW") << QStringLiteral("SELECT") << QStringLiteral("SELECT");
    QTest::newRow("mixed") << QStringLiteral("Select") << QByteArray("SELECT_KW") << QStringLiteral("SELECT") << QStringLiteral("SELECT");
    QTest::newRow("russian select") << QStringLiteral("выбрать") << QByteArray("SELECT_KW") << QStringLiteral("ВЫБРАТЬ") << QStringLiteral("SELECT");
    // ROWS shares its kind with ROW, so the kind alone can't tell which was written. The text must
    // keep the S for the SQL.
    QTest::newRow("rows") << QStringLiteral("Rows") << QByteArray("ROW_KW") << QStringLiteral("ROWS") << QStringLiteral("ROWS");
    QTest::newRow("russian on") << QStringLiteral("по") << QByteArray("ON_KW") << QStringLiteral("ПО") << QStringLiteral("ON");
    QTest::newRow("russian and") << QStringLiteral("И") << QByteArray("AND_KW") << QStringLiteral("И") << QStringLiteral("AND");
    QTest::newRow("russian or") << QStringLiteral("или") << QByteArray("OR_KW") << QStringLiteral("ИЛИ") << QStringLiteral("OR");
    QTest::newRow("russian is") << QStringLiteral("есть") << QByteArray("IS_KW") << QStringLiteral("ЕСТЬ") << QStringLiteral("IS");
    QTest::newRow("russian true") << QStringLiteral("истина") << QByteArray("CONST_TRUE") << QStringLiteral("ИСТИНА") << QStringLiteral("TRUE");
    QTest::newRow("russian false") << QStringLiteral("Ложь") << QByteArray("CONST_FALSE") << QStringLiteral("ЛОЖЬ") << QStringLiteral("FALSE");
    QTest::newRow("in is a name") << QStringLiteral("in") << QByteArray("VAR") << QStringLiteral("in") << QStringLiteral("in");
    QTest::newRow("conflict is a name") << QStringLiteral("CONFLICT") << QByteArray("VAR") << QStringLiteral("CONFLICT") << QStringLiteral("CONFLICT");
    // A keyword must match the whole word: FROMDATE does not begin with a FROM.
    QTest::newRow("keyword prefix") << QStringLiteral("FROMDATE") << QByteArray("VAR") << QStringLiteral("FROMDATE") << QStringLiteral("FROMDATE");
    QTest::newRow("russian prefix") << QStringLiteral("ИЗДЕЛИЕ") << QByteArray("VAR") << QStringLiteral("ИЗДЕЛИЕ") << QStringLiteral("ИЗДЕЛИЕ");
}

void TestMetaQueryText::keywordsInBothLanguages()
{
    QFETCH(QString, word);
    QFETCH(QByteArray, kind);
    QFETCH(QString, text);
    QFETCH(QString, sqlWord);
    const TokenList tokens = splitIntoTokens(word);
    QCOMPARE(tokens.size(), 1);
    QCOMPARE(tokens.first().kind, kind);
    QCOMPARE(tokens.first().text, text);
    // For a name the function gives back the text as typed, which the last four rows check.
    QCOMPARE(englishKeywordText(tokens.first()), sqlWord);
}

void TestMetaQueryText::russianOrderByReachesGrammarAsOrderBy()
{
    // The same word occurs twice: at index 1 straight after the ordering word, and at index 6
    // after a joined table. Only the word before it decides its kind.
    const TokenList tokens = splitIntoTokens(QStringLiteral("УПОРЯДОЧИТЬ ПО x ЛЕВОЕ СОЕДИНЕНИЕ t ПО a"));
    QCOMPARE(tokens.at(0).kind, QByteArray("ORDER_KW"));
    QCOMPARE(tokens.at(1).kind, QByteArray("BY_KW"));
    // Elsewhere "ПО" stays the ON of a join.
    QCOMPARE(tokens.at(6).kind, QByteArray("ON_KW"));
}

void TestMetaQueryText::upperCasingLeavesTheLocaleAlone()
{
    // setlocale() with a null pointer only asks. It returns a pointer into storage that a later
    // call may overwrite, so the name is copied into a QByteArray at once.
    const QByteArray before = std::setlocale(LC_ALL, nullptr);
    QString text = QStringLiteral("ёлка straße");
    toUpperText(text);
    // Letters are mapped one to one: "ß" stays as it is and does not become "SS", so the text
    // keeps its length.
    QCOMPARE(text, QStringLiteral("ЁЛКА STRAßE"));
    QCOMPARE(QByteArray(std::setlocale(LC_ALL, nullptr)), before);
}

void TestMetaQueryText::textHelpers()
{
    QCOMPARE(joinStrings({QStringLiteral("a")}, QStringLiteral(",")), QStringLiteral("a"));
    QCOMPARE(joinStrings({}, QStringLiteral(",")), QString());
    QCOMPARE(lastNamePart(QStringLiteral("abc"), QLatin1Char('.')), QStringLiteral("abc"));
    // A trailing separator leaves an empty last part, while a text without a separator comes back
    // whole.
    QCOMPARE(lastNamePart(QStringLiteral("a.b."), QLatin1Char('.')), QString());

    QString grow = QStringLiteral("aaa");
    // The replacement contains the searched text. The search must go on behind what it inserted:
    // three letters become six, and it ends.
    replaceAll(grow, QStringLiteral("a"), QStringLiteral("aa"));
    QCOMPARE(grow, QStringLiteral("aaaaaa"));

    QString pattern = QStringLiteral("%1-%2-%3");
    fillPlaceholders(pattern, QStringLiteral("x"), QString(), QStringLiteral("%2"));
    // An empty value leaves its placeholder; a later value is not refilled
    // by an earlier step, but an earlier value is by a later one.
    QCOMPARE(pattern, QStringLiteral("x-%2-%2"));

    const QVector<QByteArray> pieces = splitString(",a,,b,", ',');
    // Empty pieces are dropped, at both ends and in the middle.
    QCOMPARE(pieces, (QVector<QByteArray>{"a", "b"}));
    QVector<QByteArray> repeated{"b", "a", "b", "c", "a"};
    removeDuplicates(repeated);
    // The first of each value stays in its place; the list is not sorted.
    QCOMPARE(repeated, (QVector<QByteArray>{"b", "a", "c"}));

    // An empty text counts as all digits, so a caller that needs a number must check for empty
    // separately.
    QVERIFY(isAllDigits(QString()));
    QVERIFY(!isAllDigits(QStringLiteral("12a")));
    QVERIFY(!isAllDigits(QStringLiteral("1.5")));
    QString spaces = QStringLiteral(" \t\n\v\f\r");
    trimSpaces(spaces);
    QVERIFY(spaces.isEmpty());
    QCOMPARE(toWide(toNarrow(QStringLiteral("LEFT_KW"))), QStringLiteral("LEFT_KW"));
}

void TestMetaQueryText::numberedNamesKeptOrMade()
{
    // Kept texts (on both sides of a boundary of the blocks they are made
    // in), the first number past them, far past them, and a negative one:
    // the same text as made by hand.
    for (const qint64 n : {qint64(300), qint64(0), qint64(9), qint64(10), qint64(511), qint64(512), qint64(16383),
                           qint64(16384), qint64(123456), qint64(-3)}) {
        QCOMPARE(fieldReferenceName(n), QStringLiteral("f") + QString::number(n));
        QCOMPARE(selectColumnName(n), QStringLiteral("field_") + QString::number(n));
    }
    // A name changed by its holder leaves the kept text alone.
    QString changed = fieldReferenceName(5);
    changed += QStringLiteral("x");
    QCOMPARE(fieldReferenceName(5), QStringLiteral("f5"));
    // Asked on another thread, a name outlives it.
    QString fromThread;
    std::thread other([&] { fromThread = selectColumnName(42); });
    // The join must come before the comparison: it ends the other thread's write to fromThread,
    // and the name is then read after its thread is gone.
    other.join();
    QCOMPARE(fromThread, QStringLiteral("field_42"));
}

void TestMetaQueryText::errorMessagesAndComposition()
{
    // Codes index this table, so its 42 entries are the codes 0 to 41. Code 0 means no error and
    // has an empty text.
    QCOMPARE(errorMessages().size(), 42);
    QVERIFY(errorMessages().at(0).isEmpty());

    const ErrorCode ok;
    QCOMPARE(ok.code, 0);
    QVERIFY(ok.text.isEmpty());
    QCOMPARE(ok.position, quint64(0));
    QVERIFY(ok.message().isEmpty());

    // Without tokens there is no place to point to, and the largest value says so; 0 would mean
    // the first character.
    QCOMPARE(ErrorCode(2, TokenList()).position, std::numeric_limits<quint64>::max());
    const TokenList tokens = splitIntoTokens(QStringLiteral("a b"));
    // A list gives the position of its first token, a single token gives its own: 0 for "a", 2 for
    // "b".
    QCOMPARE(ErrorCode(2, tokens).position, quint64(0));
    QCOMPARE(ErrorCode(2, tokens.last()).position, quint64(2));

    // The table text of 6 ends in a blank, so the detail follows two blanks.
    QCOMPARE(ErrorCode(6, QStringLiteral("Товары")).message(), QStringLiteral("Неизвестная таблица  Товары"));
    QCOMPARE(ErrorCode(1).message(), QStringLiteral("Запрос пустой "));
    QCOMPARE(ErrorCode(41).message(), QStringLiteral("Объект запроса нельзя получить для конструкции NATIV. "));

    ErrorCode self(9, QStringLiteral("x"), 4);
    const ErrorCode &alias = self;
    // Source and target are one object here; code, text and position must all survive the
    // assignment.
    self = alias;
    QCOMPARE(self.code, 9);
    QCOMPARE(self.text, QStringLiteral("x"));
    QCOMPARE(self.position, quint64(4));
}

// Makes a main() with a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// declared in a source file, which is why the generated .moc has to be included after it.
QTEST_GUILESS_MAIN(TestMetaQueryText)
#include "tst_metaquerytext.moc"
