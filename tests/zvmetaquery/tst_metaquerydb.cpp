/*
 * Checks the meta query translator from end to end: a query text is parsed and turned into SQL
 * against a fixture metabase, the SQL runs in a PostgreSQL database created for that one run, and
 * the rows are compared as text, fields parted by | and rows by ;. The translation needs no
 * server: TranslatorCore is filled, given rights where the case asks for them, then parses and
 * generates, and the SQL text is copied out before the links are released. The later tests put
 * optional conditions back into that text, or bind a parameter through Qt's driver, before they
 * run it. Cases share no database, so a case that writes starts from the fixture's own rows.
 */
#include "metaqueryfixture.h"

#include "dbutils.h"
#include "querybindvalue.h"
#include "raisedmessage.h"
#include "testdatabase.h"
#include "translator.h"

#include <QFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Generated SQL runs on the PostgreSQL server against the content tables
// that the fixture metabase describes, and returns the rows it should.
class TestMetaQueryDb : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test takes a slot named with the suffix _data as the source of rows for the slot of the
    // same name, and does not run it as a test. The two names of a pair must therefore change
    // together, or the test runs without rows and its QFETCH finds no column.
    void generatedSqlRuns_data();
    void generatedSqlRuns();
    void starOverAWrappedSourceReadsAsThePlainJoin_data();
    void starOverAWrappedSourceReadsAsThePlainJoin();
    void writesTheFilterRefusesChangeNothing_data();
    void writesTheFilterRefusesChangeNothing();
    void anUncastParameterOfAComplexFieldClearsOnlyAsNull_data();
    void anUncastParameterOfAComplexFieldClearsOnlyAsNull();
    void anOptionalConditionReadsItsTextsAsWritten_data();
    void anOptionalConditionReadsItsTextsAsWritten();
    void anOptionalConditionKeepsToTheClassifier_data();
    void anOptionalConditionKeepsToTheClassifier();
};

namespace {

// The fixture's content tables and the function that refuses an INSERT the
// user's filter does not allow, as the platform script defines it.
QString contentSql()
{
    // A script that cannot be opened leaves the text empty: the search below then gives -1 and the
    // function is left out, while the tables and the schema are still created.
    QFile script(zvtest::platformScriptPath());
    QString text;
    if (script.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(script.readAll());
    // The function is cut out of the script by its text. Its end is looked for from the opening
    // "AS $$" onward, so the closing "$$;" of an earlier function is not taken, and the + 3 keeps
    // those three signs in the piece. A change of the function's name or of its dollar quotes in
    // the script has to be followed here.
    const int from = text.indexOf(QStringLiteral("CREATE FUNCTION s_content_meta.f_refuse_access"));
    const int to = text.indexOf(QStringLiteral("$$;"), text.indexOf(QStringLiteral("AS $$"), from)) + 3;
    // The schema is created before the function because the function lives in it, and by this line
    // alone: the fixture's table script must not create s_content_meta too, or CREATE SCHEMA
    // fails.
    return QString::fromUtf8(mqfixture::contentTablesSql()) + QStringLiteral("\nCREATE SCHEMA s_content_meta;\n")
           + (from >= 0 ? text.mid(from, to - from) : QString());
}

} // namespace

// Every row here runs through the same steps in generatedSqlRuns(). The expected texts rest on the
// fixture's few records: goods Tools, Hammer and Nail with the ids 1 to 3, partners Acme and Beta,
// orders A-1 and B-2, and three order lines with quantities 3, 100 and 50. A change of the fixture
// shows up in many rows at once.
void TestMetaQueryDb::generatedSqlRuns_data()
{
    // The column simple goes to generateSql(), and access says whether the fixture's rights are
    // applied before the parse. The column params holds name=value pairs parted by semicolons,
    // each value already an SQL literal with its quotes. With check empty, rows are what the
    // statement itself returns; otherwise the statement runs for its effect and check reads the
    // tables afterwards.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("simple");
    QTest::addColumn<bool>("access");
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("rows");

    const QString noCheck;
    // With simple false an item comes back as three columns: its value, the text to show and a
    // number. The name gives Hammer|Hammer|1, and the supplier gives 1|Acme|110, where 1 is the
    // partner's id and Acme the name read through the link.
    QTest::newRow("full mode with link display")
        << QStringLiteral("SELECT g.Наименование, g.Поставщик FROM Товары g WHERE g.Поставщик.ИНН = '7700' ORDER BY 1")
        << false << false << QString() << noCheck << QStringLiteral("Hammer|Hammer|1|1|Acme|110");
    // AND binds tighter than OR, so the false branch at the end adds nothing. Tools has the price
    // 0 and no supplier and drops out; the other two come in descending order of name.
    QTest::newRow("russian with order by")
        << QStringLiteral("ВЫБРАТЬ г.Наименование ИЗ Товары г ГДЕ г.Цена > 0 И г.Поставщик ЕСТЬ NOT NULL ИЛИ ЛОЖЬ "
                          "УПОРЯДОЧИТЬ ПО г.Наименование DESC")
        << true << false << QString() << noCheck << QStringLiteral("Nail;Hammer");
    QTest::newRow("russian join words")
        << QStringLiteral("ВЫБРАТЬ г.Наименование, к.ИНН ИЗ Товары г ВНУТРЕННЕЕ СОЕДИНЕНИЕ Контрагенты к ПО г.Поставщик = к.Код "
                          "УПОРЯДОЧИТЬ ПО 1")
        << true << false << QString() << noCheck << QStringLiteral("Hammer|7700;Nail|7800");
    QTest::newRow("star") << QStringLiteral("SELECT * FROM Контрагенты c ORDER BY c.Код") << true << false << QString()
                          << noCheck << QStringLiteral("1|%1|Acme|7700|5;2|%1|Beta|7800|3");
    // The goods' own columns, then the partner's: none of the columns the
    // wrap adds for the condition's path.
    QTest::newRow("star over an entry wrapped for its join condition")
        << QStringLiteral("SELECT * FROM Товары a LEFT JOIN Контрагенты k ON a.Поставщик.Наименование = k.Наименование "
                          "ORDER BY 1")
        << true << false << QString() << noCheck
        << QStringLiteral("1|%1|Tools|0|||||||;2|%1|Hammer|10|1|1|1|%1|Acme|7700|5;"
                          "3|%1|Nail|0.5|2|2|2|%1|Beta|7800|3");
    // Under the rights the wrap reads the goods within their filter and the
    // partner the filter hides joins as nothing; still 6 + 5 columns.
    QTest::newRow("star over a wrapped entry under the rights")
        << QStringLiteral("SELECT * FROM Товары a LEFT JOIN Контрагенты k ON a.Поставщик.Наименование = k.Наименование "
                          "ORDER BY 1")
        << true << true << QString() << noCheck
        << QStringLiteral("1|%1|Tools|0|||||||;2|%1|Hammer|10|1|1|1|%1|Acme|7700|5;3|%1|Nail|0.5|2|2|||||");
    // The owner of a stock row may be a partner or an order. The first row's owner is partner 1
    // and shows Acme, the second's is order 2 and shows B-2, so the text to show has to come from
    // a different table row by row, and the number after it differs too.
    QTest::newRow("complex link") << QStringLiteral("SELECT s.Количество, s.Владелец FROM Остатки s ORDER BY 1")
                                  << false << false << QString() << noCheck
                                  << QStringLiteral("7|7|2|1|Acme|110;40|40|2|2|B-2|112");
    // The alias follows from the field's type and not from its value: Tools has no supplier and
    // still gives the same alias as the other two.
    QTest::newRow("type alias with companion columns (its type column is NULL)")
        << QStringLiteral("SELECT M_TYPE_ALIAS(g.Поставщик) AS t FROM Товары g ORDER BY 1") << false << false
        << QString() << noCheck
        << QStringLiteral("СсылкаКонтрагенты|СсылкаКонтрагенты|;СсылкаКонтрагенты|СсылкаКонтрагенты|;"
                          "СсылкаКонтрагенты|СсылкаКонтрагенты|");
    // The position counts from 1 and minds the case: the first small m of Hammer is the third
    // letter, and Nail has none, which gives 0. The line with quantity 50 belongs to order B-2 and
    // is held out by the number.
    QTest::newRow("parameters and functions")
        << QStringLiteral("SELECT UPPER(l.Товар.Наименование), ПОЗИЦИЯ('m', l.Товар.Наименование), CAST(l.Количество AS int) "
                          "FROM СтрокиЗаказа l LEFT JOIN Заказы o ON l.Ссылка = o.Код WHERE o.Номер = :num ORDER BY 3")
        << true << false << QStringLiteral("num='A-1'") << noCheck << QStringLiteral("HAMMER|3|3;NAIL|0|100");
    // This test never calls Translator::replaceOptional(), so the condition stays out of force
    // although p gets a value. Were it applied, the price above 5 would leave Hammer alone.
    QTest::newRow("optional condition left as constant")
        << QStringLiteral("SELECT g.Наименование FROM Товары g WHERE M_OPTIONAL(g.Цена > :p) ORDER BY 1") << true
        << false << QStringLiteral("p=5") << noCheck << QStringLiteral("Hammer;Nail;Tools");
    // M_RAW keeps its item to one column even in full mode, while the name after it takes three.
    // The position 2 means the second item of the meta query, so the rows come by name,
    // descending.
    QTest::newRow("order by position after a raw item")
        << QStringLiteral("SELECT M_RAW(g.Цена), g.Наименование FROM Товары g ORDER BY 2 DESC") << false << false
        << QString() << noCheck << QStringLiteral("0|Tools|Tools|1;0.5|Nail|Nail|1;10|Hammer|Hammer|1");
    // A star is as wide as its table: an item after it is sorted by its
    // display column all the same (Hammer 10, Nail 0.5, Tools 0).
    QTest::newRow("order by position after a star")
        << QStringLiteral("SELECT *, g.Цена FROM Товары g ORDER BY 2 DESC") << false << false << QString() << noCheck
        << QStringLiteral("2|%1|Hammer|10|1|1|10|10|2;3|%1|Nail|0.5|2|2|0.5|0.5|2;1|%1|Tools|0|||0|0|2");
    // Grouped by position after a star, the item itself is grouped (by the
    // star's second column, the sub-query's "c", "b" was left ungrouped);
    // in full mode with its companions.
    QTest::newRow("group by position after a star")
        << QStringLiteral("SELECT *, x.b FROM (SELECT M_RAW(g.Наименование) AS a, M_RAW(g.Код) AS c, M_RAW(g.Цена) AS b "
                          "FROM Товары g) x GROUP BY x.a, x.c, 2 ORDER BY x.c")
        << true << false << QString() << noCheck << QStringLiteral("Tools|1|0|0;Hammer|2|10|10;Nail|3|0.5|0.5");
    // The star gives the six columns of the goods without companions, and the named price adds its
    // three (0|0|2 for Tools). The 2 in GROUP BY is the second item as written, the price, and not
    // the second column of the table.
    QTest::newRow("group by position after a star, full mode")
        << QStringLiteral("SELECT *, g.Цена FROM Товары g GROUP BY g.Код, 2 ORDER BY 1") << false << false << QString()
        << noCheck
        << QStringLiteral("1|%1|Tools|0|||0|0|2;2|%1|Hammer|10|1|1|10|10|2;3|%1|Nail|0.5|2|2|0.5|0.5|2");
    // No condition ties the two tables, so the one product with id 2 meets both orders and comes
    // twice.
    QTest::newRow("second from clause is a cross join")
        << QStringLiteral("SELECT g.Наименование, o.Номер FROM Товары g FROM Заказы o WHERE g.Код = 2 ORDER BY 2")
        << true << false << QString() << noCheck << QStringLiteral("Hammer|A-1;Hammer|B-2");
    // The goods form a chain by their parent: Tools (1) holds Hammer (2), which holds Nail (3).
    // Asked from 2, this operator gives the row itself and what lies below it; the reverse one in
    // the next row gives the row itself and what lies above it.
    QTest::newRow("hierarchy") << QStringLiteral("SELECT g.Наименование FROM Товары g WHERE g.Код ВИЕРАРХИИ(2) ORDER BY 1")
                               << true << false << QString() << noCheck << QStringLiteral("Hammer;Nail");
    QTest::newRow("reverse hierarchy")
        << QStringLiteral("SELECT g.Наименование FROM Товары g WHERE g.Код RHIERARCHY(2) ORDER BY 1") << true << false
        << QString() << noCheck << QStringLiteral("Hammer;Tools");
    // The items computed from a formula also come as three columns, but ЦенаСНДС and ЧислоСтрок
    // leave the third one empty, unlike the name, which has 1 there.
    QTest::newRow("stored formulas")
        << QStringLiteral("SELECT g.Название, g.ЦенаСНДС, g.ЧислоСтрок FROM Товары g WHERE g.Код = 2") << false << false
        << QString() << noCheck << QStringLiteral("Hammer|Hammer|1|12.0|12.0||3|3|");
    // Two lines have a quantity above 10 (100 and 50) and both are for Nail. IN does not multiply
    // the outer row, so Nail comes once.
    QTest::newRow("sub-queries")
        << QStringLiteral("SELECT x.n FROM (SELECT g.Наименование AS n FROM Товары g) x WHERE x.n IN "
                          "(SELECT l.Товар.Наименование FROM СтрокиЗаказа l WHERE l.Количество > 10) ORDER BY 1")
        << true << false << QString() << noCheck << QStringLiteral("Nail");
    // The lines are matched by the supplier of their product: one line for Hammer's supplier, two
    // for Nail's. Tools has no supplier, and NULL equals nothing, so the left join keeps it with
    // an empty line; COUNT of the line's code skips that NULL and gives 0.
    QTest::newRow("join condition through a link")
        << QStringLiteral("SELECT g.Наименование, COUNT(l.Код) FROM Товары g LEFT JOIN СтрокиЗаказа l "
                          "ON l.Товар.Поставщик = g.Поставщик GROUP BY g.Наименование ORDER BY 1")
        << true << false << QString() << noCheck << QStringLiteral("Hammer|1;Nail|2;Tools|0");
    // UNION ALL keeps repeats: the goods give 1, 2, 3 and the partners 1, 2. The ORDER BY at the
    // end sorts the whole union and not its second half.
    QTest::newRow("union and with")
        << QStringLiteral("WITH r AS (SELECT g.Код AS id FROM Товары g) SELECT r.id FROM r "
                          "UNION ALL SELECT c.Код FROM Контрагенты c ORDER BY 1")
        << true << false << QString() << noCheck << QStringLiteral("1;1;2;2;3");
    // The walk starts at Tools and takes the children of what it has found so far: 1, then 2, then
    // 3. It ends when a step finds no more children.
    QTest::newRow("recursive with")
        << QStringLiteral("WITH RECURSIVE r AS (SELECT g.Код AS id FROM Товары g WHERE g.Код = 1 UNION ALL "
                          "SELECT c.Код FROM Товары c INNER JOIN r ON c.ИдентификаторРодительскойЗаписи = r.id) "
                          "SELECT r.id FROM r ORDER BY 1")
        << true << false << QString() << noCheck << QStringLiteral("1;2;3");
    // Grouping by position in full mode has to group the supplier's companion columns too, or
    // PostgreSQL refuses them as ungrouped. The rows follow the name shown (Acme, Beta), and the
    // product without a supplier comes last, since an ascending sort puts NULL at the end.
    QTest::newRow("group by position full")
        << QStringLiteral("SELECT COUNT(g.Код), g.Поставщик FROM Товары g GROUP BY 2 ORDER BY 2") << false << false
        << QString() << noCheck << QStringLiteral("1|1||1|Acme|110;1|1||2|Beta|110;1|1||||110");
    // Classifiers share one table, where Square is stored as well. The user's query has no
    // condition, so the one that leaves Red alone is added by the translator.
    QTest::newRow("classifier") << QStringLiteral("SELECT c.Наименование FROM Цвета c") << true << false << QString()
                                << noCheck << QStringLiteral("Red");
    QTest::newRow("access on select")
        << QStringLiteral("SELECT c.Наименование, o.Номер FROM Контрагенты c LEFT JOIN Заказы o ON o.Контрагент = c.Код")
        << true << true << QString() << noCheck << QStringLiteral("Acme|A-1");
    // A table joined RIGHT or FULL keeps all its rows whatever its ON says:
    // its rights hold it in the WHERE too (Beta, rated 3, is hidden; the
    // stock register has no right at all).
    QTest::newRow("access on a right-joined table")
        << QStringLiteral("SELECT g.Наименование, c.Наименование, c.ИНН FROM Товары g RIGHT JOIN Контрагенты c "
                          "ON g.Поставщик = c.Код ORDER BY 1")
        << true << true << QString() << noCheck << QStringLiteral("Hammer|Acme|7700");
    QTest::newRow("access on a right-joined table, full mode")
        << QStringLiteral("SELECT g.Наименование, c.Наименование FROM Товары g RIGHT JOIN Контрагенты c "
                          "ON g.Поставщик = c.Код ORDER BY 1")
        << false << true << QString() << noCheck << QStringLiteral("Hammer|Hammer|1|Acme|Acme|1");
    // Nail's supplier is Beta, which the rights hide. Nail stays with an empty partner, as in a
    // left join, and Beta does not come back as a row of its own either, which a condition held in
    // the ON alone would let through.
    QTest::newRow("access on a full-joined table, the other side's rows kept")
        << QStringLiteral("SELECT g.Наименование, c.Наименование, c.ИНН FROM Товары g FULL JOIN Контрагенты c "
                          "ON g.Поставщик = c.Код ORDER BY 1")
        << true << true << QString() << noCheck << QStringLiteral("Hammer|Acme|7700;Nail||;Tools||");
    QTest::newRow("a right-joined table without any right")
        << QStringLiteral("SELECT g.Наименование, s.Количество FROM Товары g RIGHT JOIN Остатки s ON s.Товар = g.Код")
        << true << true << QString() << noCheck << QString();
    // The same holds for what the ON holds besides the rights: a classifier
    // shares its table with the others, and a right join does not filter
    // by the ON (Square is another classifier's row).
    QTest::newRow("a right-joined classifier keeps to its own rows")
        << QStringLiteral("SELECT g.Наименование, c.Наименование FROM Товары g RIGHT JOIN Цвета c ON c.Код = g.Код "
                          "ORDER BY 2")
        << true << false << QString() << noCheck << QStringLiteral("Tools|Red");
    // Red has the code 1 and meets Tools. Square must neither meet Hammer nor add a row with an
    // empty product.
    QTest::newRow("a full-joined classifier keeps to its own rows")
        << QStringLiteral("SELECT g.Наименование, c.Наименование FROM Товары g FULL JOIN Цвета c ON c.Код = g.Код "
                          "ORDER BY 1")
        << true << false << QString() << noCheck << QStringLiteral("Hammer|;Nail|;Tools|Red");
    // A RIGHT or FULL join behind the first table keeps every row of the
    // table it joins: the first table's own conditions (its classifier's
    // rows, the reader's rights) must leave those rows with an empty first
    // side, not drop them (Hammer meets Square, another classifier's row,
    // and the hidden order B-2; Nail meets nothing).
    QTest::newRow("a right join behind a classifier keeps the rows it leaves empty")
        << QStringLiteral("SELECT c.Наименование, g.Наименование FROM Цвета c RIGHT JOIN Товары g ON c.Код = g.Код "
                          "ORDER BY 2")
        << true << false << QString() << noCheck << QStringLiteral("|Hammer;|Nail;Red|Tools");
    // FULL gives the same rows as RIGHT here, because the classifier's one row of its own, Red,
    // finds a product and leaves nothing over on the left.
    QTest::newRow("a full join behind a classifier keeps the rows it leaves empty")
        << QStringLiteral("SELECT c.Наименование, g.Наименование FROM Цвета c FULL JOIN Товары g ON c.Код = g.Код "
                          "ORDER BY 2")
        << true << false << QString() << noCheck << QStringLiteral("|Hammer;|Nail;Red|Tools");
    // The user's WHERE is read after the join, when the classifier's side of Hammer and Nail is
    // already empty. Were the classifier's own condition put into the same WHERE, those NULL rows
    // would fail it and nothing would come back.
    QTest::newRow("a right join behind a classifier, its WHERE on the classifier's side")
        << QStringLiteral("SELECT c.Наименование, g.Наименование FROM Цвета c RIGHT JOIN Товары g ON c.Код = g.Код "
                          "WHERE c.Наименование IS NULL ORDER BY 2")
        << true << false << QString() << noCheck << QStringLiteral("|Hammer;|Nail");
    QTest::newRow("a right join behind a table under the rights keeps the rows it hides")
        << QStringLiteral("SELECT o.Номер, g.Наименование FROM Заказы o RIGHT JOIN Товары g ON o.Код = g.Код ORDER BY 2")
        << true << true << QString() << noCheck << QStringLiteral("|Hammer;|Nail;A-1|Tools");
    // The hidden order B-2 must look like no order at all: Hammer, which would meet it by id,
    // passes by "o.Код IS NULL", just as Nail does. Tools passes by the tax number read through
    // order A-1 to its partner.
    QTest::newRow("a right join behind a table under the rights, a link read through it")
        << QStringLiteral("SELECT o.Контрагент.Наименование, g.Наименование FROM Заказы o RIGHT JOIN Товары g "
                          "ON o.Код = g.Код WHERE o.Контрагент.ИНН = '7700' OR o.Код IS NULL ORDER BY 2")
        << true << true << QString() << noCheck << QStringLiteral("|Hammer;|Nail;Acme|Tools");
    // An empty side gives empty companions too: three blank cells for the order, the number
    // included, before the three of the product.
    QTest::newRow("a right join behind a table under the rights, full mode")
        << QStringLiteral("SELECT o.Номер, g.Наименование FROM Заказы o RIGHT JOIN Товары g ON o.Код = g.Код ORDER BY 2")
        << false << true << QString() << noCheck
        << QStringLiteral("|||Hammer|Hammer|1;|||Nail|Nail|1;A-1|A-1|1|Tools|Tools|1");
    // The star reads the classifier's own columns still, none the reading
    // adds.
    QTest::newRow("a right join behind a classifier, a star")
        << QStringLiteral("SELECT * FROM Цвета c RIGHT JOIN Товары g ON c.Код = g.Код ORDER BY g.Код")
        << true << false << QString() << noCheck
        << QStringLiteral("1|%1|Red|7|1|%1|Tools|0||;||||2|%1|Hammer|10|1|1;||||3|%1|Nail|0.5|2|2");
    // A part table's rights are its owner's; joined LEFT, the lines they
    // hide join as nothing and the row beside them stays (Tools has no
    // line, Nail's second line is on the hidden order B-2); joined RIGHT,
    // the hidden lines are held out all the same.
    QTest::newRow("a left-joined part under the rights keeps the rows beside it")
        << QStringLiteral("SELECT g.Наименование, l.Количество FROM Товары g LEFT JOIN СтрокиЗаказа l ON l.Товар = g.Код "
                          "ORDER BY 1, 2")
        << true << true << QString() << noCheck << QStringLiteral("Hammer|3;Nail|100;Tools|");
    // No line has a quantity above 200, so the join finds nothing, yet A-1 must stay with an empty
    // quantity. B-2 is gone because the rights hide the order itself, not because it has no line.
    QTest::newRow("a left-joined part under the rights, its condition joining nothing")
        << QStringLiteral("SELECT o.Номер, l.Количество FROM Заказы o LEFT JOIN СтрокиЗаказа l ON l.Ссылка = o.Код "
                          "AND l.Количество > 200 ORDER BY 1")
        << true << true << QString() << noCheck << QStringLiteral("A-1|");
    // The line with quantity 50 belongs to the hidden order B-2. A right join would keep it with
    // or without a matching product, so the rights have to be applied outside the ON as well.
    QTest::newRow("a right-joined part under the rights holds out the hidden lines")
        << QStringLiteral("SELECT g.Наименование, l.Количество FROM Товары g RIGHT JOIN СтрокиЗаказа l ON l.Товар = g.Код "
                          "ORDER BY 2")
        << true << true << QString() << noCheck << QStringLiteral("Hammer|3;Nail|100");
    // Both rules meet here: Tools stays without a line, and the hidden line with quantity 50 comes
    // back neither beside Nail nor alone.
    QTest::newRow("a full-joined part under the rights")
        << QStringLiteral("SELECT g.Наименование, l.Количество FROM Товары g FULL JOIN СтрокиЗаказа l ON l.Товар = g.Код "
                          "ORDER BY 1, 2")
        << true << true << QString() << noCheck << QStringLiteral("Hammer|3;Nail|100;Tools|");
    QTest::newRow("a left-joined table keeps its own rows out of the join only")
        << QStringLiteral("SELECT g.Наименование, c.Наименование FROM Товары g LEFT JOIN Контрагенты c "
                          "ON g.Поставщик = c.Код ORDER BY 1")
        << true << true << QString() << noCheck << QStringLiteral("Hammer|Acme;Nail|;Tools|");
    QTest::newRow("access on linked and part tables")
        << QStringLiteral("SELECT l.Количество, l.Ссылка.Контрагент.Наименование FROM СтрокиЗаказа l ORDER BY 1")
        << false << true << QString() << noCheck << QStringLiteral("3|3|2|Acme|Acme|1;100|100|2|Acme|Acme|1");
    // A-1 exists, so its date becomes :d and not the March date offered in VALUES; C-3 is new and
    // is inserted, and B-2 is not touched. The RETURNING rows are not looked at, since check is
    // given.
    QTest::newRow("insert with conflict")
        << QStringLiteral("INSERT INTO Заказы (Номер, Дата) VALUES ('A-1', '2026-03-01'), ('C-3', :d) "
                          "ON CONFLICT (Номер) DO UPDATE SET Дата = :d RETURNING Номер")
        << true << false << QStringLiteral("d='2026-04-01'")
        << QStringLiteral("SELECT num, dt FROM s_content.orders ORDER BY id") << QStringLiteral("A-1|2026-04-01;B-2|2026-02-01;C-3|2026-04-01");
    // The condition is read against the stored row: A-1 holds 2026-01-05 and is changed, while B-2
    // holds exactly 2026-02-01, which is not less than itself, and keeps its date.
    QTest::newRow("conflict update with condition")
        << QStringLiteral("INSERT INTO Заказы (Номер, Дата) VALUES ('A-1', :d), ('B-2', :d) ON CONFLICT (Номер) "
                          "DO UPDATE SET Дата = :d WHERE Дата < '2026-02-01'")
        << true << false << QStringLiteral("d='2026-05-01'")
        << QStringLiteral("SELECT num, dt FROM s_content.orders ORDER BY id") << QStringLiteral("A-1|2026-05-01;B-2|2026-02-01");
    // A row that the UPDATE right does not cover is passed over without an error: B-2 keeps its
    // date and the statement succeeds. This differs from a change that would carry an allowed row
    // out of the filter, which fails the whole statement in writesTheFilterRefusesChangeNothing().
    QTest::newRow("conflict update only where the user may update")
        << QStringLiteral("INSERT INTO Заказы (Номер, Дата) VALUES ('A-1', :d), ('B-2', :d) ON CONFLICT (Номер) "
                          "DO UPDATE SET Дата = :d")
        << true << true << QStringLiteral("d='2026-05-01'")
        << QStringLiteral("SELECT num, dt FROM s_content.orders ORDER BY id") << QStringLiteral("A-1|2026-05-01;B-2|2026-02-01");
    // The cast names the type of the link and so picks the column: 2 as an order goes to owner_2,
    // and owner_1 stays NULL. The check takes the highest id, which is the row just added.
    QTest::newRow("insert complex and classifier")
        << QStringLiteral("INSERT INTO Остатки (Товар, Владелец) VALUES (1, 2::СсылкаЗаказы)") << true << false
        << QString() << QStringLiteral("SELECT goods_id, owner_1, owner_2 FROM s_content.stock ORDER BY id DESC LIMIT 1")
        << QStringLiteral("1||2");
    QTest::newRow("update only the rows the user may change")
        << QStringLiteral("UPDATE Заказы SET Номер = Номер WHERE Номер = Номер") << true << true << QString()
        << QStringLiteral("SELECT count(*) FROM s_content.orders") << QStringLiteral("2");
    // The lines have no filter of their own; they follow the order that holds them. Both lines of
    // A-1 become 0, and the line of B-2 keeps its 50.
    QTest::newRow("update of part rows follows the owner's rights")
        << QStringLiteral("ОБНОВИТЬ СтрокиЗаказа УСТАНОВИТЬ Количество = 0") << true << true << QString()
        << QStringLiteral("SELECT link, qty FROM s_content.order_lines ORDER BY id") << QStringLiteral("1|0;1|0;2|50");
    QTest::newRow("delete of part rows follows the owner's rights")
        << QStringLiteral("DELETE FROM СтрокиЗаказа WHERE Количество > 10") << true << true << QString()
        << QStringLiteral("SELECT link, qty FROM s_content.order_lines ORDER BY id") << QStringLiteral("1|3;2|50");
    // The condition walks from the line to its order. No rights are applied, so the line of B-2
    // can be removed, unlike in the row before.
    QTest::newRow("delete through a link")
        << QStringLiteral("DELETE FROM СтрокиЗаказа WHERE Ссылка.Номер = 'B-2'") << true << false << QString()
        << QStringLiteral("SELECT link, qty FROM s_content.order_lines ORDER BY id") << QStringLiteral("1|3;1|100");
    // The tax number 7800 is Beta's, which the user may not read. A condition through the link
    // must not reveal it, so no product matches and the prices stay. The next row asks for Acme's
    // number, which may be read, and Hammer gets the new price.
    QTest::newRow("update through a link")
        << QStringLiteral("UPDATE Товары SET Цена = 2 WHERE Поставщик.ИНН = '7800'") << true << true << QString()
        << QStringLiteral("SELECT id, price FROM s_content.goods ORDER BY id") << QStringLiteral("1|0;2|10;3|0.5");
    QTest::newRow("update through a link the user may read")
        << QStringLiteral("UPDATE Товары SET Цена = 2 WHERE Поставщик.ИНН = '7700'") << true << true << QString()
        << QStringLiteral("SELECT id, price FROM s_content.goods ORDER BY id") << QStringLiteral("1|0;2|2;3|0.5");
    QTest::newRow("update of a classifier changes its own rows")
        << QStringLiteral("UPDATE Цвета SET Наименование = 'x'") << true << false << QString()
        << QStringLiteral("SELECT name, id_classifier FROM s_content.location_classifiers ORDER BY id")
        << QStringLiteral("x|7;Square|8");
    QTest::newRow("delete of a classifier removes its own rows")
        << QStringLiteral("DELETE FROM Цвета") << true << false << QString()
        << QStringLiteral("SELECT name FROM s_content.location_classifiers ORDER BY id") << QStringLiteral("Square");
    // A condition with OR keeps to the classifier's own rows: joined bare
    // after the classifier's condition, its second branch reached the
    // positions of every classifier in the common table.
    QTest::newRow("select of a classifier with OR keeps to its rows")
        << QStringLiteral("SELECT c.Наименование FROM Цвета c WHERE c.Наименование = 'Red' OR c.Наименование = 'Square'")
        << true << false << QString() << noCheck << QStringLiteral("Red");
    // AND binds tighter than OR: without brackets the statement would read "own classifier and
    // Red, or Square" and would delete Square, a row of another classifier.
    QTest::newRow("delete of a classifier with OR removes only its own rows")
        << QStringLiteral("DELETE FROM Цвета WHERE Наименование = 'Red' OR Наименование = 'Square'") << true << false
        << QString() << QStringLiteral("SELECT name FROM s_content.location_classifiers ORDER BY id") << QStringLiteral("Square");
    QTest::newRow("update of a classifier with OR changes only its own rows")
        << QStringLiteral("UPDATE Цвета SET Наименование = 'x' WHERE Наименование = 'Red' OR Наименование = 'Square'") << true
        << false << QString() << QStringLiteral("SELECT name, id_classifier FROM s_content.location_classifiers ORDER BY id")
        << QStringLiteral("x|7;Square|8");
    // In an ON the same brackets are needed: the Square branch comes first here, and bare it would
    // pair with Red's condition in the wrong way. Hammer must meet Red alone.
    QTest::newRow("join of a classifier with OR in its condition keeps to its rows")
        << QStringLiteral("SELECT g.Наименование, c.Наименование FROM Товары g INNER JOIN Цвета c ON c.Наименование = 'Square' "
                          "OR c.Наименование = 'Red' WHERE g.Наименование = 'Hammer'")
        << true << false << QString() << noCheck << QStringLiteral("Hammer|Red");
    // The filter wants a rating above 0; one value is written in the text and the other comes from
    // a parameter, so both ways are held to it and both pass.
    QTest::newRow("insert the filter allows")
        << QStringLiteral("INSERT INTO Контрагенты (Наименование, Рейтинг) VALUES ('N', 2), ('M', :r)") << true << true
        << QStringLiteral("r=7") << QStringLiteral("SELECT name, rating FROM s_content.partners ORDER BY id")
        << QStringLiteral("Acme|5;Beta|3;N|2;M|7");
    // The DO UPDATE changes a row the UPDATE right (unfiltered) allows: the
    // row as changed is not held to the INSERT filter (rating above 0).
    QTest::newRow("conflict update the update right allows, outside the insert filter")
        << QStringLiteral("INSERT INTO Контрагенты (Наименование, Рейтинг) VALUES ('Beta', 1), ('N', 2) "
                          "ON CONFLICT (Наименование) DO UPDATE SET Рейтинг = 0")
        << true << true << QString() << QStringLiteral("SELECT name, rating FROM s_content.partners ORDER BY id")
        << QStringLiteral("Acme|5;Beta|0;N|2");
    // The target has an alias, a second table in FROM and a path through a link in one condition.
    // Beta has the tax number 7800 and the rating 3, so Nail, which it supplies, is the one
    // product changed.
    QTest::newRow("update with from and a link")
        << QStringLiteral("UPDATE Товары t SET Цена = 3 FROM Контрагенты c WHERE t.Поставщик = c.Код "
                          "AND c.ИНН = '7800' AND t.Поставщик.Рейтинг < 4")
        << true << false << QString() << QStringLiteral("SELECT id, price FROM s_content.goods ORDER BY id")
        << QStringLiteral("1|0;2|10;3|3");
    // The path in RETURNING has to be read for a line that the same statement removes; the order
    // it points to stays, so its number can still be found.
    QTest::newRow("returning through links")
        << QStringLiteral("DELETE FROM СтрокиЗаказа l WHERE l.Ссылка.Номер = 'B-2' RETURNING l.Код, l.Ссылка.Номер")
        << true << false << QString() << noCheck << QStringLiteral("3|B-2");
    QTest::newRow("update returning through a link")
        << QStringLiteral("UPDATE Товары t SET Цена = 5 WHERE t.Код = 3 RETURNING t.Код, t.Поставщик.Наименование")
        << true << false << QString() << noCheck << QStringLiteral("3|Beta");
    // The RETURNING path starts from the row just inserted, whose partner is 2. The 101 is the id
    // the database gives the new order, so it depends on how the fixture sets up that column.
    QTest::newRow("insert returning through a link")
        << QStringLiteral("INSERT INTO Заказы (Номер, Контрагент) VALUES ('Z', 2) RETURNING Код, Контрагент.Наименование")
        << true << false << QString() << noCheck << QStringLiteral("101|Beta");
    // Tools has no supplier, so its name becomes NULL. It must not be passed over: an inner join
    // to the partners would leave its old name in place.
    QTest::newRow("update set through a link")
        << QStringLiteral("UPDATE Товары SET Наименование = Поставщик.Наименование") << true << false << QString()
        << QStringLiteral("SELECT id, name FROM s_content.goods ORDER BY id") << QStringLiteral("1|;2|Acme;3|Beta");
    QTest::newRow("update set a function")
        << QStringLiteral("UPDATE Товары SET Наименование = UPPER(Наименование)") << true << false << QString()
        << QStringLiteral("SELECT id, name FROM s_content.goods ORDER BY id") << QStringLiteral("1|TOOLS;2|HAMMER;3|NAIL");
    QTest::newRow("insert a function value")
        << QStringLiteral("INSERT INTO Заказы (Номер) VALUES (UPPER('z'))") << true << false << QString()
        << QStringLiteral("SELECT num FROM s_content.orders ORDER BY id") << QStringLiteral("A-1;B-2;Z");
    // The condition reads the partner of the stored order and not of the row offered in VALUES,
    // which names no partner. B-2 belongs to Beta and is changed; A-1 belongs to Acme and keeps
    // its date.
    QTest::newRow("conflict update with a condition through a link")
        << QStringLiteral("INSERT INTO Заказы (Номер, Дата) VALUES ('A-1', :d), ('B-2', :d) ON CONFLICT (Номер) "
                          "DO UPDATE SET Дата = :d WHERE Контрагент.Наименование = 'Beta'")
        << true << false << QStringLiteral("d='2026-05-01'")
        << QStringLiteral("SELECT num, dt FROM s_content.orders ORDER BY id") << QStringLiteral("A-1|2026-01-05;B-2|2026-05-01");
    QTest::newRow("update with from")
        << QStringLiteral("UPDATE Товары t SET Цена = 1 FROM Контрагенты c WHERE t.Поставщик = c.Код AND c.ИНН = '7800' "
                          "RETURNING t.Код")
        << true << false << QString() << QStringLiteral("SELECT id, price FROM s_content.goods ORDER BY id")
        << QStringLiteral("1|0;2|10;3|1");
}

void TestMetaQueryDb::generatedSqlRuns()
{
    ZV_REQUIRE_TEST_DB();
    QFETCH(QString, text);
    QFETCH(bool, simple);
    QFETCH(bool, access);
    QFETCH(QString, params);
    QFETCH(QString, check);
    QFETCH(QString, rows);

    TranslatorCore core;
    mqfixture::fill(core);
    // The rights must be in place before generateSql(), since the conditions they bring are
    // written into the SQL text itself; the database connection of the test knows nothing of the
    // user.
    if (access)
        mqfixture::applyAccess(core);
    QueryInfoPtr root;
    ErrorCode e = core.parseText(text, root);
    if (!e.failed())
        e = core.generateSql(root, simple, false);
    QVERIFY2(!e.failed(), qPrintable(e.message()));
    // The text is copied before the links are released, and nothing below needs the parsed query
    // any more.
    QString sql = root->sqlText;
    root->releaseLinks();
    // Parameters are bound by name; here they are put in as literals.
    for (const QString &pair : params.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The pair is split at its first equals sign, so a value may hold another one, but no
        // value may hold a semicolon, which parts the pairs.
        const int at = pair.indexOf(QLatin1Char('='));
        // This is a plain text replacement of every occurrence. A parameter's name must not begin
        // another word that follows a colon in the SQL: with the name d, a parameter :dt would be
        // changed as well.
        sql.replace(QStringLiteral(":") + pair.left(at), pair.mid(at + 1));
    }

    zvtest::TestDatabase db(QStringLiteral("zvmq"));
    QString error;
    QVERIFY2(db.create(&error), qPrintable(error));
    QVERIFY2(db.runSql(contentSql(), &error), qPrintable(error));
    QStringList result;
    // A statement judged by its own rows runs once, through query(). With a check it runs through
    // runSql() first, and the tables are read after it, so its own output is not compared.
    if (check.isEmpty()) {
        result = db.query(sql, &error);
    } else {
        QVERIFY2(db.runSql(sql + QLatin1Char('\n'), &error), qPrintable(error + QLatin1Char('\n') + sql));
        result = db.query(check, &error);
    }
    QVERIFY2(error.isEmpty(), qPrintable(error + QLatin1Char('\n') + sql));
    QString expected = rows;
    // A record's identifier differs from run to run, so the expected text writes %1 in its place.
    // The pattern wants a bar on both sides of 32 lower-case hex digits: an identifier in the
    // first or the last cell of a row would not be replaced.
    if (expected.contains(QLatin1String("%1")))
        result.replaceInStrings(QRegularExpression(QStringLiteral("\\|[0-9a-f]{32}\\|")), QStringLiteral("|%1|"));
    // The rows are compared as one text, so their order counts: a case that gives several rows
    // needs an ORDER BY in its query or in its check.
    QCOMPARE(result.join(QLatin1Char(';')), expected);
}

namespace {

// The SQL of a meta query, or an empty text when it does not translate.
QString sqlOf(const QString &text, bool simple)
{
    // No rights are applied here, so the SQL shows the shape of the join alone.
    TranslatorCore core;
    mqfixture::fill(core);
    QueryInfoPtr root;
    ErrorCode e = core.parseText(text, root);
    if (!e.failed())
        e = core.generateSql(root, simple, false);
    const QString sql = e.failed() ? QString() : root->sqlText;
    // A failed parse may leave no query at all, while a failed generation leaves one whose links
    // still have to be released; hence the test for null on the way out of both.
    if (root)
        root->releaseLinks();
    return sql;
}

// The names of the columns a SELECT gives, in order, read from its first row.
QString columnNamesOf(zvtest::TestDatabase &db, const QString &sql, QString *error)
{
    // The first row is turned into JSON, whose keys keep the order and the repeats of the columns,
    // and the keys are numbered and joined by commas. Repeats matter, since both joined tables
    // have columns of the same name. The statement is put in brackets, so it must not end with a
    // semicolon, and it has to give at least one row, or there are no names to read.
    return db
        .query(QStringLiteral("SELECT string_agg(o.k, ',' ORDER BY o.n) FROM (SELECT row_to_json(t) AS j FROM (")
                   + sql
                   + QStringLiteral(") AS t LIMIT 1) AS r, json_object_keys(r.j) WITH ORDINALITY AS o(k, n)"),
               error)
        .join(QLatin1Char(';'));
}

} // namespace

// A star over a FROM list whose entry is wrapped into a sub-query for a join
// condition that walks a link gives the columns (names, order and values)
// of the same join on a plain condition, which needs no wrap.
void TestMetaQueryDb::starOverAWrappedSourceReadsAsThePlainJoin_data()
{
    // The column columns is the width the plain join must have: 6 for the goods and 5 for the
    // partners make 11. It is written as a number so that two statements that both lose or gain a
    // column do not pass by being equal.
    QTest::addColumn<QString>("wrapped");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("simple");
    QTest::addColumn<int>("columns");
    QTest::newRow("wrapped entry first")
        << QStringLiteral("SELECT * FROM Товары a LEFT JOIN Контрагенты k ON a.Поставщик.Наименование = k.Наименование "
                          "ORDER BY 1")
        << QStringLiteral("SELECT * FROM Товары a LEFT JOIN Контрагенты k ON a.Поставщик = k.Код ORDER BY 1") << true
        << 11;
    // The wrapped table stands second, so the partner's columns must come first. The names of the
    // partners are unique in the fixture, which is why a join by the supplier's name and a join by
    // its id give the same rows.
    QTest::newRow("wrapped entry joined second")
        << QStringLiteral("SELECT * FROM Контрагенты k INNER JOIN Товары a ON k.Наименование = a.Поставщик.Наименование "
                          "ORDER BY 1")
        << QStringLiteral("SELECT * FROM Контрагенты k INNER JOIN Товары a ON k.Код = a.Поставщик ORDER BY 1") << true
        << 11;
    // The WITH query has two items, and each gives three columns even in simple mode: 6, and the 6
    // of the goods after them make 12.
    QTest::newRow("WITH query first")
        << QStringLiteral("WITH w AS (SELECT c.Код, c.Наименование FROM Контрагенты c) "
                          "SELECT * FROM w INNER JOIN Товары a ON w.Наименование = a.Поставщик.Наименование ORDER BY 1")
        << QStringLiteral("WITH w AS (SELECT c.Код, c.Наименование FROM Контрагенты c) "
                          "SELECT * FROM w INNER JOIN Товары a ON w.Код = a.Поставщик ORDER BY 1")
        << true << 12;
    // The two stars give 11 columns between them as before, and the named price adds its value,
    // its text and its number: 14.
    QTest::newRow("star and a named item, full mode")
        << QStringLiteral("SELECT *, a.Цена FROM Товары a LEFT JOIN Контрагенты k "
                          "ON a.Поставщик.Наименование = k.Наименование ORDER BY 1")
        << QStringLiteral("SELECT *, a.Цена FROM Товары a LEFT JOIN Контрагенты k ON a.Поставщик = k.Код ORDER BY 1")
        << false << 14;
}

void TestMetaQueryDb::starOverAWrappedSourceReadsAsThePlainJoin()
{
    ZV_REQUIRE_TEST_DB();
    QFETCH(QString, wrapped);
    QFETCH(QString, plain);
    QFETCH(bool, simple);
    QFETCH(int, columns);
    const QString wrappedSql = sqlOf(wrapped, simple);
    const QString plainSql = sqlOf(plain, simple);
    QVERIFY(!wrappedSql.isEmpty() && !plainSql.isEmpty());
    // With no sub-query in the text, the two statements could be the same plain join, and their
    // equal columns and rows would tell nothing about the wrap.
    QVERIFY2(wrappedSql.contains(QStringLiteral("(SELECT")), qPrintable(wrappedSql));

    zvtest::TestDatabase db(QStringLiteral("zvmq"));
    QString error;
    QVERIFY2(db.create(&error), qPrintable(error));
    QVERIFY2(db.runSql(contentSql(), &error), qPrintable(error));
    const QString plainNames = columnNamesOf(db, plainSql, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error + QLatin1Char('\n') + plainSql));
    QCOMPARE(plainNames.split(QLatin1Char(',')).size(), columns);
    const QString wrappedNames = columnNamesOf(db, wrappedSql, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error + QLatin1Char('\n') + wrappedSql));
    QCOMPARE(wrappedNames, plainNames);
    const QStringList plainRows = db.query(plainSql, &error);
    // At least two rows are asked for, because two empty results are equal as well and a single
    // row would not show a difference in order.
    QVERIFY2(error.isEmpty() && plainRows.size() >= 2, qPrintable(error + QLatin1Char('\n') + plainSql));
    const QStringList wrappedRows = db.query(wrappedSql, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error + QLatin1Char('\n') + wrappedSql));
    QCOMPARE(wrappedRows, plainRows);
}

// One new or changed row that the right's filter does not allow fails the
// whole statement with the rights message, and nothing is written: an
// INSERT of a row outside the filter, and an UPDATE that would move a row
// out of the filter that allowed it.
void TestMetaQueryDb::writesTheFilterRefusesChangeNothing_data()
{
    // The column alias is the object's name that must end the refusal's message, and check reads
    // the table after the failure.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("rows");
    // The first record is within the filter and the second, rated 0, is not. Neither may remain:
    // the refusal undoes the whole INSERT, so the partners are still the two of the fixture.
    QTest::newRow("insert outside the filter")
        << QStringLiteral("INSERT INTO Контрагенты (Наименование, Рейтинг) VALUES ('N', 2), ('Z', 0)")
        << QStringLiteral("Контрагенты") << QStringLiteral("SELECT name FROM s_content.partners ORDER BY id")
        << QStringLiteral("Acme;Beta");
    // A-1 itself may be changed; it is the new number that the filter does not allow. The filter
    // has to be asked about the row as it will be and not just as it is found.
    QTest::newRow("update out of the filter")
        << QStringLiteral("UPDATE Заказы SET Номер = 'Z-9' WHERE Номер = 'A-1'") << QStringLiteral("Заказы")
        << QStringLiteral("SELECT num FROM s_content.orders ORDER BY id") << QStringLiteral("A-1;B-2");
    // The DO UPDATE of an INSERT changes the row as an UPDATE does: the row
    // as changed is held to the UPDATE filter.
    QTest::newRow("conflict update out of the filter")
        << QStringLiteral("INSERT INTO Заказы (Номер) VALUES ('A-1') ON CONFLICT (Номер) DO UPDATE SET Номер = 'B-9'")
        << QStringLiteral("Заказы") << QStringLiteral("SELECT num FROM s_content.orders ORDER BY id")
        << QStringLiteral("A-1;B-2");
}

void TestMetaQueryDb::writesTheFilterRefusesChangeNothing()
{
    ZV_REQUIRE_TEST_DB();
    QFETCH(QString, text);
    QFETCH(QString, alias);
    QFETCH(QString, check);
    QFETCH(QString, rows);
    TranslatorCore core;
    mqfixture::fill(core);
    mqfixture::applyAccess(core);
    QueryInfoPtr root;
    ErrorCode e = core.parseText(text, root);
    if (!e.failed())
        e = core.generateSql(root, true, false);
    // The translation succeeds in these cases: the refusal comes from the database when the
    // statement runs, since the filter can be asked about a new row only there.
    QVERIFY2(!e.failed(), qPrintable(e.message()));
    const QString sql = root->sqlText;
    root->releaseLinks();

    zvtest::TestDatabase db(QStringLiteral("zvmq"));
    QString error;
    QVERIFY2(db.create(&error), qPrintable(error));
    QVERIFY2(db.runSql(contentSql(), &error), qPrintable(error));
    QVERIFY(!db.runSql(sql + QLatin1Char('\n'), &error));
    QVERIFY2(error.contains(QStringLiteral("У Вас НЕТ прав для работы с объектом ") + alias), qPrintable(error));
    QCOMPARE(db.query(check).join(QLatin1Char(';')), rows);
}

// A parameter without a cast for a complex field is known only when the
// statement runs, bound as the program binds it (prepared, or its value
// written into the text): no value (NULL, an empty text, the id 0) clears
// every part, and any other value fails the statement naming the field,
// nothing changed (it set every part to NULL and succeeded: a delivery's
// counterpart lost by "SET Контрагент = :k" with k = 2). In SET, in VALUES
// and in the SET of a DO UPDATE.
void TestMetaQueryDb::anUncastParameterOfAComplexFieldClearsOnlyAsNull_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("k");
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<QString>("owners"); // goods|owner_1|owner_2 per row after the run; empty: refused
    QTest::addColumn<bool>("filtered");  // under a user's rights that filter the stock's changes

    // The update finds the row of product 2, whose owner is partner 1. The insert adds a row, and
    // the conflict form offers product 2 again, so it meets the unique index and goes on to its DO
    // UPDATE.
    const QString update = QStringLiteral("UPDATE Остатки SET Владелец = :k WHERE Товар = 2");
    const QString insert = QStringLiteral("INSERT INTO Остатки (Товар, Владелец) VALUES (1, :k)");
    const QString conflict = QStringLiteral(
        "INSERT INTO Остатки (Товар, Владелец) VALUES (2, NULL) ON CONFLICT (Товар) DO UPDATE SET Владелец = :k");
    // The same value is tried as a number and as a text, since neither tells whether the 2 is a
    // partner or an order. The NULL keeps a number's type, as a link without a value would be
    // bound.
    const QVariant two = QVariant::fromValue<quint64>(2);
    const QVariant text = QStringLiteral("2");
    const QVariant null(QVariant::ULongLong);
    // Hammer is product 2, so this form changes the same row as the plain UPDATE and can share its
    // expected result.
    const QString from = QStringLiteral("UPDATE Остатки s SET Владелец = :k FROM Товары t "
                                        "WHERE s.Товар = t.Код AND t.Наименование = 'Hammer'");
    const QString rows = QStringLiteral("INSERT INTO Остатки (Товар, Владелец) VALUES (1, NULL), (4, :k)");
    // The row of product 2 loses its partner, and the row of product 3 keeps its order 2: the
    // clearing must not reach rows outside the WHERE.
    const QString cleared = QStringLiteral("2||;3||2");
    // The 14 cases below run in four forms, with and without rights and with the value bound or
    // written in, which makes 56 rows. The form goes into the row's name so that a failure tells
    // which of the four it was.
    for (const bool filtered : {false, true})
        for (const bool prepared : {true, false}) {
            const QByteArray form = QByteArray(prepared ? "prepared" : "values in text") + (filtered ? ", filtered" : "");
            const auto row = [&](const char *name, const QString &text, const QVariant &k, const QString &owners) {
                QTest::newRow(form + ", " + name) << text << k << prepared << owners << filtered;
            };
            row("SET a number", update, two, QString());
            row("SET a text", update, text, QString());
            row("SET NULL", update, null, cleared);
            // No value as a record's writer binds a cleared link: an empty
            // text, the id 0.
            row("SET an empty text", update, QVariant(QStringLiteral("")), cleared);
            row("SET the id 0", update, QVariant::fromValue<quint64>(0), cleared);
            row("VALUES a number", insert, two, QString());
            // The two stored rows stay as they are, and the new one, last by its id, has both
            // owner columns empty.
            row("VALUES NULL", insert, null, QStringLiteral("2|1|;3||2;1||"));
            row("DO UPDATE a number", conflict, two, QString());
            row("DO UPDATE NULL", conflict, null, cleared);
            // The other forms that write the field: an UPDATE with a FROM
            // list, one row of several in VALUES, a text with quotes and a
            // line break (the refusal still names the field).
            row("UPDATE FROM a number", from, two, QString());
            row("UPDATE FROM NULL", from, null, cleared);
            row("second VALUES row a number", rows, two, QString());
            row("second VALUES row NULL", rows, null, QStringLiteral("2|1|;3||2;1||;4||"));
            row("SET a text with a quote and a line break", update, QVariant(QStringLiteral("a\"b'\nc")), QString());
        }
}

void TestMetaQueryDb::anUncastParameterOfAComplexFieldClearsOnlyAsNull()
{
    ZV_REQUIRE_TEST_DB();
    QFETCH(QString, text);
    QFETCH(QVariant, k);
    QFETCH(bool, prepared);
    QFETCH(QString, owners);
    QFETCH(bool, filtered);

    TranslatorCore core;
    mqfixture::fill(core);
    if (filtered) {
        // The stock's changes limited to the rows of goods 2 and 3 (all
        // rows of the fixture), its new rows to any goods.
        mqfixture::applyAccess(core);
        // The owners expected are the same with this filter and without it: the check of the value
        // must hold when the statement also carries the conditions of the rights.
        const QString own = QStringLiteral("SELECT s.УУИД FROM Остатки s WHERE s.Товар > 1 OR s.Товар IS NULL");
        core.setObjectAccess("stock", {AccessFilter("SELECT", QString()), AccessFilter("UPDATE", own),
                                       AccessFilter("INSERT", QString())});
    }
    QueryInfoPtr root;
    ErrorCode e = core.parseText(text, root);
    if (!e.failed())
        e = core.generateSql(root, true, false);
    // The text is taken and the links released before the result is checked, because QVERIFY2
    // leaves the function at once when it fails.
    const QString statement = root ? root->sqlText : QString();
    if (root)
        root->releaseLinks();
    QVERIFY2(!e.failed(), qPrintable(e.message()));

    zvtest::TestDatabase db(QStringLiteral("zvmq"));
    QString error;
    QVERIFY2(db.create(&error), qPrintable(error));
    // ON CONFLICT (Товар) needs a unique index on that very column, or PostgreSQL refuses the
    // statement before any value is looked at. The fixture's three forms without a conflict run
    // with it too, as they offer products not yet in stock.
    QVERIFY2(db.runSql(contentSql() + QStringLiteral("\nCREATE UNIQUE INDEX ON s_content.stock (goods_id);"), &error),
             qPrintable(error));
    // Joining a NULL by || makes the whole text NULL, so an empty owner column is turned into an
    // empty text first; the row of product 2 then reads 2|1| and that of product 3 reads 3||2.
    const QString read = QStringLiteral(
        "SELECT goods_id || '|' || coalesce(owner_1::text, '') || '|' || coalesce(owner_2::text, '') FROM "
        "s_content.stock ORDER BY id");
    const QString before = db.query(read).join(QLatin1Char(';'));
    QCOMPARE(before, QStringLiteral("2|1|;3||2"));

    const zvtest::DbServer &server = db.server();
    const QString connection = QStringLiteral("zvmq-complex");
    // Qt wants no QSqlDatabase or QSqlQuery object of a connection to be alive when it is removed.
    // The braces below end both before this guard runs, also when a check inside them leaves the
    // function early, and the guard itself runs before the test database object is destroyed.
    const auto removeConnection = qScopeGuard([connection] { QSqlDatabase::removeDatabase(connection); });
    bool ran = false;
    QString failure;
    QString told;
    {
        QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        sql.setHostName(server.host);
        sql.setPort(server.port);
        sql.setUserName(server.user);
        sql.setPassword(server.password);
        sql.setDatabaseName(db.name());
        QVERIFY2(sql.open(), qPrintable(sql.lastError().text()));
        QSqlQuery q(sql);
        // Bound, the value reaches the server apart from the statement; written in, it is a
        // literal in the text. The refusal has to come at run time in both forms, so a failed
        // prepare() is an error of the test and not the refusal waited for.
        if (prepared) {
            QVERIFY2(q.prepare(statement), qPrintable(q.lastError().text() + QLatin1Char('\n') + statement));
            q.bindValue(QStringLiteral(":k"), k);
            ran = q.exec();
        } else {
            const QString withValues =
                DBUtils::statementWithValues(statement, {QueryBindValue(QStringLiteral("k"), k)}, sql.driver());
            QVERIFY2(!withValues.isEmpty(), qPrintable(statement));
            ran = q.exec(withValues);
        }
        // Both texts are copied out here because the query does not outlive the block. The second
        // is made from the server's error code and message, and is looked at when a refusal is
        // expected.
        failure = q.lastError().text();
        told = zvdb::raisedMessage(q.lastError().nativeErrorCode(), q.lastError().databaseText());
    }
    if (owners.isEmpty()) {
        QVERIFY2(!ran, qPrintable(statement));
        QVERIFY2(failure.contains(QStringLiteral("Поле «Владелец»")), qPrintable(failure));
        // The error box's own text (not only its details) names the field
        // in words, as a refusal the database raised.
        QVERIFY2(told.startsWith(QStringLiteral("Поле «Владелец» комплексного типа: значение без указания типа")),
                 qPrintable(told + QStringLiteral(" / ") + failure));
        // The failure alone does not prove that nothing was written, so the table is read again
        // and compared with what it held before the statement.
        QCOMPARE(db.query(read).join(QLatin1Char(';')), before);
    } else {
        QVERIFY2(ran, qPrintable(failure + QLatin1Char('\n') + statement));
        QCOMPARE(db.query(read).join(QLatin1Char(';')), owners);
    }
}

// No window is needed, so the test runs with a core application. The macro only defines main();
// the member functions below it are compiled as usual, and the .moc file at the end is needed
// because the class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestMetaQueryDb)
// A condition that M_OPTIONAL carries to the statement and puts back when
// its parameter is given compares the very texts written in it: a text
// holding a line break or the signs of a comment finds the record that
// holds it, and only that one.
void TestMetaQueryDb::anOptionalConditionReadsItsTextsAsWritten_data()
{
    // Each text holds something that could end a comment line too early or start a new comment: a
    // bare line feed, the pair CR LF inside and at the end, two dashes, a backslash before the
    // break, a quote after it.
    QTest::addColumn<QString>("note");

    QTest::newRow("line feed") << QStringLiteral("first\nsecond");
    QTest::newRow("CR LF") << QStringLiteral("first\r\nsecond");
    QTest::newRow("CR LF at the end") << QStringLiteral("first\r\n");
    QTest::newRow("comment signs") << QStringLiteral("a -- b\n-- c");
    QTest::newRow("a backslash before the line feed") << QStringLiteral("a\\\nb");
    QTest::newRow("a quote on the next line") << QStringLiteral("a\n'b'");
}

void TestMetaQueryDb::anOptionalConditionReadsItsTextsAsWritten()
{
    ZV_REQUIRE_TEST_DB();
    QFETCH(QString, note);

    // The doubled quotes are for the literal in the meta query. The text itself stays as it is in
    // note, to be stored in the table and compared.
    QString literal = note;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    TranslatorCore core;
    mqfixture::fill(core);
    QueryInfoPtr root;
    // With p equal to 'A-1' the first condition can find B-2 alone and the second A-1 alone. If
    // the text came back altered, B-2 would no longer match and the result would be A-1 by itself,
    // so both numbers together show that the text is whole.
    ErrorCode e = core.parseText(QStringLiteral("SELECT o.Номер FROM Заказы o WHERE M_OPTIONAL(o.Комментарий = '%1' "
                                                "AND o.Номер != :p) OR M_OPTIONAL(o.Комментарий != '%1' AND o.Номер = :p) "
                                                "ORDER BY 1")
                                     .arg(literal),
                                 root);
    if (!e.failed())
        e = core.generateSql(root, true, false);
    QVERIFY2(!e.failed(), qPrintable(e.message()));
    QString sql = root->sqlText;
    root->releaseLinks();
    // Naming p as given puts both conditions back into force. The value is written in afterwards,
    // into the conditions as they were restored.
    Translator::replaceOptional(sql, QStringList{QStringLiteral("p")});
    sql.replace(QStringLiteral(":p"), QStringLiteral("'A-1'"));

    zvtest::TestDatabase db(QStringLiteral("zvmq"));
    QString error;
    QVERIFY2(db.create(&error), qPrintable(error));
    QVERIFY2(db.runSql(contentSql(), &error), qPrintable(error));
    // B-2 holds the text, A-1 another: only B-2 meets the first condition,
    // and A-1 the second.
    const QString dollar = QStringLiteral("$zv$");
    // Dollar quotes take the text with its breaks, quotes and backslashes as it stands, so storing
    // it does not depend on any escaping; a text must not hold the mark $zv$ itself. A-1 gets the
    // same text with an x added, a near match that a loose comparison would take.
    QVERIFY2(db.runSql(QStringLiteral("UPDATE s_content.orders SET note = CASE num WHEN 'B-2' THEN %1%2%1 ELSE %1%2x%1 END;\n")
                           .arg(dollar, note),
                       &error),
             qPrintable(error));
    // Exactly one order may hold the text before the generated SQL is judged; otherwise its result
    // would say nothing.
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.orders WHERE note = ") + dollar + note + dollar)
                 .join(QLatin1Char(';')),
             QStringLiteral("1"));
    const QStringList rows = db.query(sql, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error + QLatin1Char('\n') + sql));
    QCOMPARE(rows.join(QLatin1Char(';')), QStringLiteral("A-1;B-2"));
}

// An optional condition is carried on a comment line to the end of its
// line: the brackets that keep a WHERE or a join's ON apart from the
// classifier's own condition close on a line of their own, with the value
// given and without it, in a DELETE and in a join.
void TestMetaQueryDb::anOptionalConditionKeepsToTheClassifier_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("rows");

    // In all three statements the second branch asks for Square, a row of another classifier. If
    // the brackets closed wrongly, that branch would stand free of the classifier's condition and
    // reach it.
    const QString select = QStringLiteral("SELECT c.Наименование FROM Цвета c WHERE M_OPTIONAL(c.Наименование = :n) OR "
                                          "c.Наименование = 'Square'");
    const QString join = QStringLiteral("SELECT g.Наименование, c.Наименование FROM Товары g INNER JOIN Цвета c ON "
                                        "M_OPTIONAL(c.Наименование = :n) OR c.Наименование = 'Square' WHERE "
                                        "g.Наименование = 'Hammer'");
    const QString remove = QStringLiteral("DELETE FROM Цвета WHERE M_OPTIONAL(Наименование = :n) OR Наименование = 'Square'");
    const QString left = QStringLiteral("SELECT name FROM s_content.location_classifiers ORDER BY id");
    // With n given as 'Square' both branches ask for a row that is not the classifier's, so
    // nothing is found. Without a value the optional part holds for every row, so Red comes, and
    // still not Square.
    QTest::newRow("select, given") << select << true << QString() << QString();
    QTest::newRow("select, not given") << select << false << QString() << QStringLiteral("Red");
    QTest::newRow("join, given") << join << true << QString() << QString();
    QTest::newRow("join, not given") << join << false << QString() << QStringLiteral("Hammer|Red");
    // Given, the DELETE finds nothing of its own and both rows stay. Not given, it removes Red,
    // and Square must outlive it.
    QTest::newRow("delete, given") << remove << true << left << QStringLiteral("Red;Square");
    QTest::newRow("delete, not given") << remove << false << left << QStringLiteral("Square");
}

void TestMetaQueryDb::anOptionalConditionKeepsToTheClassifier()
{
    ZV_REQUIRE_TEST_DB();
    QFETCH(QString, text);
    QFETCH(bool, given);
    QFETCH(QString, check);
    QFETCH(QString, rows);

    TranslatorCore core;
    mqfixture::fill(core);
    QueryInfoPtr root;
    ErrorCode e = core.parseText(text, root);
    if (!e.failed())
        e = core.generateSql(root, true, false);
    QVERIFY2(!e.failed(), qPrintable(e.message()));
    QString sql = root->sqlText;
    root->releaseLinks();
    // The call is made in both cases: an empty list says that no parameter has a value, and the
    // conditions then stay out of force.
    Translator::replaceOptional(sql, given ? QStringList{QStringLiteral("n")} : QStringList());
    sql.replace(QStringLiteral(":n"), QStringLiteral("'Square'"));

    zvtest::TestDatabase db(QStringLiteral("zvmq"));
    QString error;
    QVERIFY2(db.create(&error), qPrintable(error));
    QVERIFY2(db.runSql(contentSql(), &error), qPrintable(error));
    QStringList result;
    // A SELECT is judged by its own rows; the DELETE returns none, so the table is read after it.
    if (check.isEmpty()) {
        result = db.query(sql, &error);
    } else {
        QVERIFY2(db.runSql(sql + QLatin1Char('\n'), &error), qPrintable(error + QLatin1Char('\n') + sql));
        result = db.query(check, &error);
    }
    QVERIFY2(error.isEmpty(), qPrintable(error + QLatin1Char('\n') + sql));
    QCOMPARE(result.join(QLatin1Char(';')), rows);
}

#include "tst_metaquerydb.moc"
