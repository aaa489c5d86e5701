#include "metaqueryfixture.h"

#include <QtTest>

// Texts that nest without end, or whose SQL would grow without end, as any
// script may send them: each is translated or refused with its error, never
// takes the stack or the memory.
class TestMetaQueryLimits : public QObject
{
    Q_OBJECT

private slots:
    void runawayTexts_data();
    void runawayTexts();
};

namespace {

QString repeated(const QString &part, int times)
{
    QString text;
    text.reserve(part.size() * times);
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

// Sub-queries nested depth deep, each the condition of the one around it;
// every level selects from a list of width numbers (IN a list is a call:
// one level more).
QString nestedInQueries(int depth, int width = 0)
{
    QStringList numbers;
    for (int i = 0; i < width; ++i)
        numbers << QString::number(i);
    const QString list = width ? QStringLiteral(" AND g.Цена IN (") + numbers.join(QStringLiteral(", ")) + QLatin1Char(')')
                               : QString();
    return QStringLiteral("SELECT g.Наименование FROM Товары g WHERE g.Код IN (")
           + repeated(QStringLiteral("SELECT g.Код FROM Товары g WHERE g.Код IN ("), depth - 1)
           + QStringLiteral("SELECT g.Код FROM Товары g") + repeated(QLatin1Char(')') + list, depth);
}

QString nestedCalls(int depth)
{
    return QStringLiteral("SELECT ") + repeated(QStringLiteral("UPPER("), depth) + QStringLiteral("g.Наименование")
           + QString(depth, QLatin1Char(')')) + QStringLiteral(" FROM Товары g");
}

// A scalar sub-query over a FROM sub-query, depth times: a FROM sub-query
// has display columns, which take the scalar sub-query's text a second
// time, so the SQL doubles with every level.
QString doublingByDisplayColumns(int depth)
{
    return repeated(QStringLiteral("SELECT (SELECT t.a FROM ("), depth) + QStringLiteral("SELECT g.Код AS a FROM Товары g")
           + repeated(QStringLiteral(") t) AS a FROM Товары g"), depth);
}

// GROUP BY an alias writes the aliased sub-query again.
QString doublingByGroupBy(int depth)
{
    return repeated(QStringLiteral("SELECT ("), depth) + QStringLiteral("SELECT g.Код FROM Товары g")
           + repeated(QStringLiteral(") AS a FROM Товары g GROUP BY a"), depth);
}

// A field path through the parent link of the goods, links times, to the
// name: the alias, the links and the last field make links + 2 names.
QString linkPath(int links)
{
    return QStringLiteral("g.") + repeated(QStringLiteral("ИдентификаторРодительскойЗаписи."), links)
           + QStringLiteral("Наименование");
}

// WITH queries, count of them, each reading the one before.
QString withChain(int count)
{
    QStringList parts{QStringLiteral("w0 AS (SELECT g.Код AS a FROM Товары g)")};
    for (int i = 1; i < count; ++i)
        parts << QStringLiteral("w%1 AS (SELECT w%2.a FROM w%2)").arg(i).arg(i - 1);
    return QStringLiteral("WITH ") + parts.join(QStringLiteral(", "))
           + QStringLiteral(" SELECT w%1.a FROM w%1").arg(count - 1);
}

const QString tooDeep = QStringLiteral("вложенность подзапросов и функций глубже 256 уровней");
const QString tooLongPath = QStringLiteral("путь поля длиннее 256 имён");
const QString tooManyWith = QStringLiteral("больше 256 запросов WITH");
const QString tooLong = QStringLiteral("текст SQL подзапросов длиннее 16777216 символов");

} // namespace

void TestMetaQueryLimits::runawayTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("simple");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("detail");
    // Of a text that translates: the SELECT words its SQL holds.
    QTest::addColumn<int>("selects");

    QTest::newRow("3,000 nested IN sub-queries") << nestedInQueries(3000) << true << 2 << tooDeep << 0;
    QTest::newRow("257 nested sub-queries") << nestedInQueries(257) << true << 2 << tooDeep << 0;
    QTest::newRow("256 nested sub-queries") << nestedInQueries(256) << true << 0 << QString() << 257;
    QTest::newRow("256 nested sub-queries, with display columns") << nestedInQueries(256) << false << 0 << QString()
                                                                  << 257;
    // The text of each level is written into the one around it once: the
    // SQL of the whole chain is held, not each level's part of it again.
    QTest::newRow("255 nested sub-queries with lists of 250 numbers") << nestedInQueries(255, 250) << true << 0
                                                                       << QString() << 256;
    QTest::newRow("100,000 unclosed sub-queries")
        << QStringLiteral("SELECT g.Код FROM Товары g WHERE g.Код IN ")
               + repeated(QStringLiteral("(SELECT g.Код FROM Товары g WHERE g.Код IN "), 100000)
        << true << 2 << tooDeep << 0;
    QTest::newRow("100,000 nested function calls") << nestedCalls(100000) << true << 2 << tooDeep << 0;
    QTest::newRow("257 nested function calls") << nestedCalls(257) << true << 2 << tooDeep << 0;
    QTest::newRow("256 nested function calls") << nestedCalls(256) << false << 0 << QString() << 1;
    // The parts of a UNION are walked one after the other (a chain of
    // parts, each holding the next, took the stack when it was freed).
    QTest::newRow("100,000 UNION ALL branches")
        << QStringLiteral("SELECT g.Код FROM Товары g")
               + repeated(QStringLiteral(" UNION ALL SELECT g.Код FROM Товары g"), 99999)
        << true << 0 << QString() << 100000;
    QTest::newRow("100,000 unclosed brackets")
        << QStringLiteral("SELECT g.Код FROM Товары g WHERE ") + QString(100000, QLatin1Char('(')) << true << 5
        << QString() << 0;
    QTest::newRow("100,000 brackets around a condition")
        << QStringLiteral("SELECT g.Код FROM Товары g WHERE ") + QString(100000, QLatin1Char('('))
               + QStringLiteral("g.Цена > 1") + QString(100000, QLatin1Char(')'))
        << true << 0 << QString() << 1;
    // Each link of a path is a step of the name resolution, a recursion:
    // 20,000 took the stack.
    QTest::newRow("a path of 100,000 links") << QStringLiteral("SELECT ") + linkPath(100000) + QStringLiteral(" FROM Товары g")
                                             << true << 2 << tooLongPath << 0;
    QTest::newRow("a path of 20,000 links in a condition")
        << QStringLiteral("SELECT g.Код FROM Товары g WHERE ") + linkPath(20000) + QStringLiteral(" = 'x'") << true << 2
        << tooLongPath << 0;
    QTest::newRow("a path of 20,000 links in SET")
        << QStringLiteral("UPDATE Товары g SET Наименование = ") + linkPath(20000) << true << 2 << tooLongPath << 0;
    QTest::newRow("a path of 255 links") << QStringLiteral("SELECT ") + linkPath(255) + QStringLiteral(" FROM Товары g")
                                         << true << 2 << tooLongPath << 0;
    QTest::newRow("a path of 254 links") << QStringLiteral("SELECT ") + linkPath(254) + QStringLiteral(" FROM Товары g")
                                         << false << 0 << QString() << 1;
    // Each WITH query, and each sub-query inside one, lists the WITH
    // queries before it: 10,000 of them (a 400 KB text) held 900 MB.
    QTest::newRow("30,000 WITH queries") << withChain(30000) << true << 2 << tooManyWith << 0;
    QTest::newRow("257 WITH queries") << withChain(257) << true << 2 << tooManyWith << 0;
    QTest::newRow("256 WITH queries") << withChain(256) << true << 0 << QString() << 257;
    QTest::newRow("SQL doubled by display columns, 18 levels") << doublingByDisplayColumns(18) << true << 3 << tooLong
                                                               << 0;
    QTest::newRow("SQL doubled by GROUP BY, 19 levels") << doublingByGroupBy(19) << true << 3 << tooLong << 0;
    QTest::newRow("SQL doubled by display columns, 8 levels") << doublingByDisplayColumns(8) << true << 0 << QString()
                                                              << 511;
    // Sub-queries side by side, each below the bound, all above it.
    QStringList wide;
    for (int i = 0; i < 16; ++i)
        wide << QLatin1Char('(') + doublingByDisplayColumns(13) + QStringLiteral(") AS c") + QString::number(i);
    QTest::newRow("16 doubling sub-queries side by side")
        << QStringLiteral("SELECT ") + wide.join(QStringLiteral(", ")) + QStringLiteral(" FROM Товары g") << true << 3
        << tooLong << 0;
}

void TestMetaQueryLimits::runawayTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, simple);
    QFETCH(int, code);
    QFETCH(QString, detail);
    QFETCH(int, selects);
    TranslatorCore core;
    mqfixture::fill(core);
    QueryInfoPtr root;
    ErrorCode e = core.parseText(text, root);
    if (!e.failed())
        e = core.generateSql(root, simple, false);
    QCOMPARE(e.code, code);
    QCOMPARE(e.text, detail);
    if (code) {
        QCOMPARE(e.message(), errorMessages().at(code) + QLatin1Char(' ') + detail);
        return;
    }
    QCOMPARE(root->sqlText.count(QStringLiteral("SELECT")), selects);
}

QTEST_GUILESS_MAIN(TestMetaQueryLimits)
#include "tst_metaquerylimits.moc"
