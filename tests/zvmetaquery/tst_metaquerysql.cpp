/*
 * Feeds meta-query texts with English or Russian keywords to a TranslatorCore and compares the
 * SQL, error codes, error details and positions it returns with exact expected values. Most slots
 * are data driven: a _data slot fills rows, and its partner runs once per row on a fresh engine
 * filled by mqfixture::fill, with mqfixture::applyAccess added where rights matter. A text goes
 * either through parseText and then generateSql, or through translateText in one go, and several
 * tests demand that both routes agree. The remaining slots change metadata, rights or the user id
 * on one living engine and check that SQL kept between statements follows. Whoever holds a parsed
 * model calls releaseLinks on it after the last use; the translate helper does so itself unless
 * the caller asks to keep the model.
 */
#include "metaqueryfixture.h"

#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <thread>

// Meta queries against the fixture metabase with the exact SQL they give,
// and the errors that texts can raise with their messages and positions.
class TestMetaQuerySql : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as test functions and finds the rows of a slot by adding
    // _data to its name, so the two names have to change together; otherwise QFETCH finds no
    // columns.
    void translations_data();
    void translations();
    void errorsFromText_data();
    void errorsFromText();
    void accessFilterTexts();
    void keptFilterSqlFollowsTheMetadata();
    void keptAccessSqlFollowsTheRights();
    void typeAliasOfFields_data();
    void typeAliasOfFields();
    void selectItemsGetAliasesAndSqlNames();
    void selectAliasesOfAWrappedSource_data();
    void selectAliasesOfAWrappedSource();
    void starOverAWrappedSource_data();
    void starOverAWrappedSource();
    void optionsAndArrays();
    void generatedSqlNeverCarriesALiteralOpen_data();
    void generatedSqlNeverCarriesALiteralOpen();
    void translationsOnSeveralThreadsAgree();
    void linkWithoutTableIsAPlainId_data();
    void linkWithoutTableIsAPlainId();
};

namespace {

// Parses the text and, only if that worked, generates the SQL; the first error is what comes back.
// On failure sql keeps whatever it held before, so a caller that reuses the string has to look at
// the error code first. With keep set, the model goes to the caller, who then has to call
// releaseLinks.
ErrorCode translate(TranslatorCore &core, const QString &text, bool simple, bool privileged, QString &sql,
                    QueryInfoPtr *keep = nullptr)
{
    // Stays null if the parser leaves no model, which is why the release below tests it, and why a
    // caller that passes keep may receive a null pointer.
    QueryInfoPtr root;
    ErrorCode e = core.parseText(text, root);
    if (!e.failed())
        e = core.generateSql(root, simple, privileged);
    if (!e.failed())
        sql = root->sqlText;
    // By this point the SQL has been copied out of the model, so releasing its links cannot affect
    // the result.
    if (keep)
        *keep = root;
    else if (root)
        root->releaseLinks();
    return e;
}

// Simple SQL of a text translated twice (the second time from what the
// engine keeps): true when both agree and hold the fragment.
bool translatedAlikeTwice(TranslatorCore &core, const QString &text, const QString &fragment, QString &sql)
{
    // Runs left to right and stops at the first failure. The first result is left in sql, so the
    // caller can print it when the check fails and use it later as the baseline, while the second
    // goes to a local string.
    QString again;
    return !translate(core, text, true, false, sql).failed() && sql.contains(fragment)
           && !translate(core, text, true, false, again).failed() && again == sql;
}

} // namespace

// Each row is one statement and its whole SQL. The comparison is exact, including blanks at line
// ends and empty lines inside the raw strings, so an editor that trims trailing white space breaks
// these rows. Unless a row switches access on, the engine stays in the full access state that fill
// leaves it in, and no filters appear in the SQL.
void TestMetaQuerySql::translations_data()
{
    // Values in a row are matched to the columns by order: text, simple, privileged, access, sql.
    // Three booleans stand side by side, so a swapped pair still compiles and merely tests
    // something else.
    QTest::addColumn<QString>("text");
    // Simple mode writes one column per select item. With false, called full mode here, a field is
    // followed by companions: field_0 is joined by field_0_view, the text to display, and
    // field_0_type.
    QTest::addColumn<bool>("simple");
    // Only matters together with access: a privileged translation leaves out the filters, as the
    // accessPrivileged row shows.
    QTest::addColumn<bool>("privileged");
    QTest::addColumn<bool>("access");
    QTest::addColumn<QString>("sql");

    // Shows the basic mapping: the alias g becomes goods0, the field names become column names,
    // and the items are named field_0 and field_1 in list order. ORDER BY on a field path writes
    // the column itself and not field_0.
    QTest::newRow("selectEnglish") << QStringLiteral(R"mq(SELECT g.Наименование, g.Цена FROM Товары g WHERE g.Цена > 5 ORDER BY g.Наименование DESC)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0,
 goods0.price AS field_1
FROM
s_content.goods AS goods0     
WHERE
 goods0.price > 5
ORDER BY
 goods0.name DESC)sql");
    // The statement of selectEnglish in lower-case Russian words, with DESC left in English. Both
    // languages may be mixed in one text, and the SQL has to be identical to the English row.
    QTest::newRow("selectRussian") << QStringLiteral(R"mq(выбрать г.Наименование, г.Цена из Товары г где г.Цена > 5 упорядочить по г.Наименование DESC)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0,
 goods0.price AS field_1
FROM
s_content.goods AS goods0     
WHERE
 goods0.price > 5
ORDER BY
 goods0.name DESC)sql");
    // The Russian words for AND, OR, IS, TRUE and FALSE become SQL words, while != passes through.
    // The brackets have to survive, since AND binds tighter than OR and the meaning would change
    // without them.
    QTest::newRow("russianLogicWords") << QStringLiteral(R"mq(ВЫБРАТЬ г.Наименование ИЗ Товары г ГДЕ г.Цена > 1 И (г.Поставщик ЕСТЬ NULL ИЛИ г.Наименование = 'x') И ИСТИНА != ЛОЖЬ)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0    
WHERE
 goods0.price > 1 AND ( goods0.supplier_id IS NULL OR goods0.name = 'x' ) AND TRUE != FALSE)sql");
    // NOT stands in three places here: before a comparison, before a bracket and inside IS NOT
    // NULL. Each has to stay where it was written next to the Russian words.
    QTest::newRow("russianWordsAroundNot") << QStringLiteral(R"mq(ВЫБРАТЬ г.Наименование ИЗ Товары г ГДЕ NOT г.Цена > 1 И NOT (г.Поставщик ЕСТЬ NOT NULL ИЛИ г.Наименование = 'x'))mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0    
WHERE
 NOT goods0.price > 1 AND NOT ( goods0.supplier_id IS NOT NULL OR goods0.name = 'x' ))sql");
    // NOT as part of NOT LIKE and NOT IN, where it follows the field and belongs to the predicate
    // after it.
    QTest::newRow("russianWordsAroundNotBeforePredicates") << QStringLiteral(R"mq(ВЫБРАТЬ г.Наименование ИЗ Товары г ГДЕ г.Наименование NOT LIKE 'a%' И г.Код NOT IN (1, 2))mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0   
WHERE
 goods0.name NOT LIKE 'a%' AND goods0.id NOT IN ( 1 , 2))sql");
    // The second source is numbered 1 (partners1), as sources are counted in the order they are
    // written. The join's condition is written out on its own line.
    QTest::newRow("russianJoinWords") << QStringLiteral(R"mq(ВЫБРАТЬ г.Наименование ИЗ Товары г ЛЕВОЕ СОЕДИНЕНИЕ Контрагенты к ПО г.Поставщик = к.Код)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0   
LEFT JOIN s_content.partners AS partners1
ON  goods0.supplier_id = partners1.id
 )sql");
    // In simple mode a lone star over a plain source is written as it is, without a field_0 name.
    QTest::newRow("selectStar") << QStringLiteral(R"mq(SELECT * FROM Товары)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
*
FROM
s_content.goods AS goods0)sql");
    // The path l.Товар.Поставщик.Наименование walks two links, so two LEFT JOINs are added behind
    // the join the text wrote. Their order matters: the partners join reads supplier_id from
    // joingoods_id1, which the goods join has just introduced. The parameter :num is passed on
    // untouched, and the alias n does not show in the SQL, where the item is field_0.
    QTest::newRow("linkPathAndJoin") << QStringLiteral(R"mq(SELECT l.Товар.Поставщик.Наименование AS n, l.Количество FROM СтрокиЗаказа l LEFT JOIN Заказы o ON l.Ссылка = o.Код WHERE o.Номер = :num)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 joinsupplier_id2.name AS field_0,
 order_lines0.qty AS field_1
FROM
s_content.order_lines AS order_lines0   
LEFT JOIN s_content.orders AS orders1
ON  order_lines0.link = orders1.id
  
LEFT JOIN s_content.goods AS joingoods_id1
ON joingoods_id1.id=order_lines0.goods_id 
LEFT JOIN s_content.partners AS joinsupplier_id2
ON joinsupplier_id2.id=joingoods_id1.supplier_id  
WHERE
 orders1.num = :num)sql");
    // Shared by the two rows below it and cut off right after ORDER BY, so each row appends only
    // its own positions. The link field displays the partner's name, which is why the text needs a
    // join although it follows no path.
    const QString linkViewSelect = QStringLiteral(R"sql(SELECT 
 goods0.supplier_id AS field_0,
 joinsupplier_id1.name AS field_0_view,
110 AS field_0_type,
 goods0.name AS field_1,
 goods0.name AS field_1_view,
1 AS field_1_type
FROM
s_content.goods AS goods0  
LEFT JOIN s_content.partners AS joinsupplier_id1
ON joinsupplier_id1.id=goods0.supplier_id   
ORDER BY
)sql");
    // A position counts select items, but the SQL counts columns. Both items take three columns
    // (value, view, type), so item 2 starts at column 4 and its display column is 5.
    QTest::newRow("fullModeLinkView") << QStringLiteral(R"mq(SELECT g.Поставщик, g.Наименование FROM Товары g ORDER BY 2)mq") << false << false << false
        << linkViewSelect + QStringLiteral(" 5");
    // A position with its sorting words points at the same display column.
    QTest::newRow("fullModePositionWithDirection") << QStringLiteral(R"mq(SELECT g.Поставщик, g.Наименование FROM Товары g ORDER BY 2 DESC, 1 ASC NULLS LAST)mq") << false << false << false
        << linkViewSelect + QStringLiteral(" 5 DESC, 2 ASC NULLS LAST");
    // A field that can link to more than one table is stored in one column per target, here
    // owner_1 and owner_2. Value, view and type are each a CASE that takes the first part that is
    // not NULL, so all three describe the same target; with every part NULL the CASE gives NULL.
    // Both targets have to be joined, since the row decides which display text is needed: a
    // partner's name or an order's num.
    QTest::newRow("complexLinkFullMode") << QStringLiteral(R"mq(SELECT s.Владелец FROM Остатки s)mq") << false << false << false
        << QStringLiteral(R"sql(SELECT 
 CASE
  WHEN stock0.owner_1 IS NOT NULL THEN stock0.owner_1
  WHEN stock0.owner_2 IS NOT NULL THEN stock0.owner_2
 END  AS field_0,
 CASE
  WHEN stock0.owner_1 IS NOT NULL THEN joinowner_11.name
  WHEN stock0.owner_2 IS NOT NULL THEN joinowner_23.num
 END  AS field_0_view,
CASE
  WHEN stock0.owner_1 IS NOT NULL THEN 110
  WHEN stock0.owner_2 IS NOT NULL THEN 112
 END  AS field_0_type
FROM
s_content.stock AS stock0  
LEFT JOIN s_content.partners AS joinowner_11
ON joinowner_11.id=stock0.owner_1 
LEFT JOIN s_content.orders AS joinowner_23
ON joinowner_23.id=stock0.owner_2 )sql");
    // The comma form of ПОЗИЦИЯ turns into POSITION(x in y). M_OPTIONAL writes true followed by a
    // line comment that names the parameter and holds the condition, so as generated the condition
    // is switched off. The line break before AND ends that comment; without it the IN condition
    // would be commented out as well.
    QTest::newRow("functionsAndCasts") << QStringLiteral(R"mq(SELECT CAST(g.Цена AS varchar), UPPER(g.Наименование), ПОЗИЦИЯ('a', g.Наименование) FROM Товары g WHERE M_OPTIONAL(g.Цена > :p) AND g.Код IN (1, 2))mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 CAST ( goods0.price AS VARCHAR) AS field_0,
 UPPER ( goods0.name) AS field_1,
POSITION( 'a' in  goods0.name) AS field_2
FROM
s_content.goods AS goods0     
WHERE
 true--#m_optional#p-- goods0.price > :p
 AND goods0.id IN ( 1 , 2))sql");
    // Walks down the tree: it starts at id 1 and adds rows whose parent_id is already in
    // recursive_table. UNION without ALL drops rows found before, so the recursion ends even when
    // the parents form a loop.
    QTest::newRow("hierarchy") << QStringLiteral(R"mq(SELECT g.Наименование FROM Товары g WHERE g.Код ВИЕРАРХИИ(1))mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0  
WHERE
 goods0.id IN(WITH RECURSIVE recursive_table (id) AS (
SELECT T1.id FROM s_content.goods T1 WHERE T1.id = 1 
 UNION SELECT T2.id FROM s_content.goods T2 INNER JOIN recursive_table ON (recursive_table.id = T2.parent_id))
select id from recursive_table))sql");
    // Walks up instead: it starts at id 3 and adds the row whose id equals the parent_id found so
    // far, which is why recursive_table carries parent_id as a second column here. The expected
    // text has a tab, not a blank, after the first inner SELECT.
    QTest::newRow("reverseHierarchy") << QStringLiteral(R"mq(SELECT g.Наименование FROM Товары g WHERE g.Код ВОБРАТНОЙИЕРАРХИИ(3))mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0  
WHERE
 goods0.id IN(WITH RECURSIVE recursive_table (id, parent_id) AS ( SELECT	T1.id, T1.parent_id FROM s_content.goods T1 WHERE T1.id = 3 UNION SELECT T2.id,T2.parent_id FROM s_content.goods T2 INNER JOIN recursive_table ON (recursive_table.parent_id = T2.id)) select id from recursive_table))sql");
    // A sub-query in FROM is written with its view and type columns even when the statement itself
    // is in simple mode. The outer query reads the inner alias n as q6.field_0.
    QTest::newRow("subQueryInFrom") << QStringLiteral(R"mq(SELECT x.n FROM (SELECT g.Наименование AS n FROM Товары g) x)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 q6.field_0 AS field_0
FROM

(SELECT 
 goods0.name AS field_0,
 goods0.name AS field_0_view,
1 AS field_0_type
FROM
s_content.goods AS goods0  )q6 )sql");
    // Under IN the sub-query may return one column only, so it has no companions. Its table alias
    // has the suffix _1, which keeps it apart from outer aliases, while the reference to g still
    // reads goods0 from outside. The link path inside adds its join to the inner FROM and not to
    // the outer one.
    QTest::newRow("subQueryInWhere") << QStringLiteral(R"mq(SELECT g.Наименование FROM Товары g WHERE g.Код IN (SELECT l.Товар FROM СтрокиЗаказа l WHERE l.Ссылка.Номер = g.Наименование))mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0  
WHERE
 goods0.id IN (
SELECT 
 order_lines0_1.goods_id AS field_0
FROM
s_content.order_lines AS order_lines0_1 
LEFT JOIN s_content.orders AS joinlink3
ON joinlink3.id=order_lines0_1.link   
WHERE
 joinlink3.num = goods0.name))sql");
    // A subquery under ANY is read as one array of its values.
    QTest::newRow("anyOfSubQuery") << QStringLiteral(R"mq(SELECT g.Наименование FROM Товары g WHERE g.Код = ANY((SELECT l.Товар FROM СтрокиЗаказа l WHERE l.Количество = 2)))mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0  
WHERE
 goods0.id = ANY (ARRAY(
SELECT 
 order_lines0_1.goods_id AS field_0
FROM
s_content.order_lines AS order_lines0_1  
WHERE
 order_lines0_1.qty = 2 )))sql");
    // Any other argument of ANY is written as it is.
    QTest::newRow("anyOfArray") << QStringLiteral(R"mq(SELECT g.Наименование FROM Товары g WHERE g.Код = ANY(M_ARRAY(1, 2)))mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0  
WHERE
 goods0.id = ANY ( ARRAY[ 1 , 2] ))sql");
    // Each part of a UNION starts its own numbering, so the second part has partners0 and field_0
    // again.
    QTest::newRow("unionAll") << QStringLiteral(R"mq(SELECT a.Наименование FROM Товары a UNION ALL SELECT b.Наименование FROM Контрагенты b)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0 
UNION ALL 
SELECT 
 partners0.name AS field_0
FROM
s_content.partners AS partners0 )sql");
    // The query's name r becomes qwith5, and its use as a source is again an alias with a number
    // behind it, qwith50. Like a sub-query in FROM it has companion columns, and r.id is read as
    // field_0 because the alias id does not exist in the SQL.
    QTest::newRow("withRecursive") << QStringLiteral(R"mq(WITH RECURSIVE r AS (SELECT g.Код AS id FROM Товары g) SELECT r.id FROM r)mq") << true << false << false
        << QStringLiteral(R"sql(WITH RECURSIVE qwith5 AS  (
SELECT 
 goods0.id AS field_0,
 goods0.id AS field_0_view,
0 AS field_0_type
FROM
s_content.goods AS goods0   )
SELECT 
 qwith50.field_0 AS field_0
FROM
qwith5 AS qwith50 )sql");
    // The two clauses treat an alias differently: GROUP BY p writes the item's own expression,
    // goods0.supplier_id, while ORDER BY n writes the output name field_0.
    QTest::newRow("groupByAlias") << QStringLiteral(R"mq(SELECT COUNT(g.Код) AS n, g.Поставщик AS p FROM Товары g GROUP BY p ORDER BY n)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 COUNT ( goods0.id) AS field_0,
 goods0.supplier_id AS field_1
FROM
s_content.goods AS goods0  
GROUP BY
 goods0.supplier_id
ORDER BY
field_0)sql");
    // A GROUP BY expression that names an item's alias is written before
    // the select list: the item's SQL name is given ahead of its turn
    // (items are named as they are written), and so is the name of a
    // column without an alias written after it.
    QTest::newRow("groupByExpressionOfAlias") << QStringLiteral(R"mq(SELECT g.Код AS a, g.Цена AS b, g.Наименование FROM Товары g GROUP BY b * 2, a ORDER BY Наименование)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.id AS field_0,
 goods0.price AS field_1,
 goods0.name AS field_2
FROM
s_content.goods AS goods0     
GROUP BY
field_1 * 2,
 goods0.id
ORDER BY
 goods0.name)sql");
    // Entries by alias and by number in another order than the items, an
    // item grouped twice, and ORDER BY names of the list.
    QTest::newRow("groupByAliasesAndNumbersOutOfOrder") << QStringLiteral(R"mq(SELECT g.Код AS a, g.Цена AS b, g.Наименование, COUNT(g.Код) AS n FROM Товары g GROUP BY b, 3, a, 2 ORDER BY n, b DESC, a)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.id AS field_0,
 goods0.price AS field_1,
 goods0.name AS field_2,
 COUNT ( goods0.id) AS field_3
FROM
s_content.goods AS goods0    
GROUP BY
 goods0.price,
3,
 goods0.id,
2
ORDER BY
field_3,field_1 DESC,field_0)sql");
    // Position 2 stands for three columns in full mode, so it becomes 4, 5, 6. All three have to
    // be grouped, since the partner's name is read from a joined table and is not aggregated. An
    // aggregate such as COUNT repeats itself as its view and has NULL as its type.
    QTest::newRow("groupByPositionFull") << QStringLiteral(R"mq(SELECT COUNT(g.Код) AS n, g.Поставщик FROM Товары g GROUP BY 2)mq") << false << false << false
        << QStringLiteral(R"sql(SELECT 
 COUNT ( goods0.id) AS field_0,
 COUNT ( goods0.id) AS field_0_view,
NULL AS field_0_type,
 goods0.supplier_id AS field_1,
 joinsupplier_id2.name AS field_1_view,
110 AS field_1_type
FROM
s_content.goods AS goods0   
LEFT JOIN s_content.partners AS joinsupplier_id2
ON joinsupplier_id2.id=goods0.supplier_id 
GROUP BY
4, 5, 6)sql");
    // Calculated fields are expanded in place: Название into another field, ЦенаСНДС into an
    // arithmetic expression, ЧислоСтрок into a whole sub-query in brackets. The tables of that
    // sub-query are numbered like those of any nested query.
    QTest::newRow("storedFormulas") << QStringLiteral(R"mq(SELECT g.Название, g.ЦенаСНДС, g.ЧислоСтрок FROM Товары g)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0,
  goods0.price * 1.2 AS field_1,
  (
SELECT 
 COUNT ( order_lines0_1.id) AS field_0
FROM
s_content.order_lines AS order_lines0_1  ) AS field_2
FROM
s_content.goods AS goods0    )sql");
    // Цвета is read from location_classifiers, and the condition on id_classifier is added
    // although the text has no WHERE. Without it the rows of other classifiers in that table would
    // be returned too.
    QTest::newRow("classifierSelect") << QStringLiteral(R"mq(SELECT c.Наименование FROM Цвета c)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 location_classifiers0.name AS field_0
FROM
s_content.location_classifiers AS location_classifiers0 
WHERE
location_classifiers0.id_classifier=7)sql");
    // LIMIT and OFFSET each go on their own lines, in the order of the text.
    QTest::newRow("limitOffset") << QStringLiteral(R"mq(SELECT g.Наименование FROM Товары g LIMIT 10 OFFSET 5)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0 
LIMIT
 10
OFFSET
 5)sql");
    // The expression of DISTINCT ON is a link field written as its plain column: no display text
    // is needed, so no join is added. It is also no select item, and the name field_0 goes to the
    // field after it.
    QTest::newRow("distinctOn") << QStringLiteral(R"mq(SELECT DISTINCT ON (g.Поставщик) g.Наименование FROM Товары g)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 DISTINCT ON( goods0.supplier_id)
 goods0.name AS field_0
FROM
s_content.goods AS goods0  )sql");
    // A doubled quote stays doubled. A literal with a backslash is written in PostgreSQL's E form
    // with the backslash doubled, so 'a\\b' in that form means the same text whatever the server's
    // setting for standard strings.
    QTest::newRow("literalsQuoted") << QStringLiteral(R"mq(SELECT g.Наименование FROM Товары g WHERE g.Наименование = 'it''s' OR g.Наименование = 'a\b')mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0   
WHERE
 goods0.name = 'it''s' OR goods0.name = E'a\\b')sql");
    // The ON condition walks a link that starts from the joined entry itself. The joins for that
    // path cannot follow the ON that needs them, so the entry is wrapped into the sub-query q3,
    // which makes the joins inside and offers the end of the path as field_4. The condition then
    // reads q3.field_4.
    QTest::newRow("joinConditionThroughLink") << QStringLiteral(R"mq(SELECT g.Наименование FROM Товары g LEFT JOIN СтрокиЗаказа l ON l.Товар.Поставщик = g.Поставщик)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0   
LEFT JOIN 
(SELECT 
 joingoods_id1.supplier_id AS field_4,
 joinsupplier_id2.name AS field_4_view,
110 AS field_4_type
FROM
s_content.order_lines AS order_lines0 
LEFT JOIN s_content.goods AS joingoods_id1
ON joingoods_id1.id=order_lines0.goods_id  
LEFT JOIN s_content.partners AS joinsupplier_id2
ON joinsupplier_id2.id=joingoods_id1.supplier_id )q3
ON  q3.field_4 = goods0.supplier_id
 )sql");
    // Field names become column names in the field list, in the conflict target, in SET and in
    // RETURNING. An INSERT has no table alias here, so RETURNING writes a bare id. Several rows of
    // VALUES are kept, and :d may appear more than once.
    QTest::newRow("insertConflictReturning") << QStringLiteral(R"mq(INSERT INTO Заказы (Номер, Дата) VALUES ('C-3', '2026-03-01'), ('D-4', :d) ON CONFLICT (Номер) DO UPDATE SET Дата = :d RETURNING Код)mq") << true << false << false
        << QStringLiteral(R"sql(INSERT INTO s_content.orders
(num,dt)
VALUES
( 'C-3', '2026-03-01'),
( 'D-4', :d) 
ON CONFLICT (num)
DO UPDATE SET dt= :d

RETURNING  id)sql");
    // Russian words for INSERT and VALUES next to an English ON CONFLICT. DO NOTHING needs no SET.
    QTest::newRow("insertRussian") << QStringLiteral(R"mq(ВСТАВИТЬ INTO Заказы (Номер) ЗНАЧЕНИЯ ('E-5') ON CONFLICT (Номер) DO NOTHING)mq") << true << false << false
        << QStringLiteral(R"sql(INSERT INTO s_content.orders
(num)
VALUES
( 'E-5') 
ON CONFLICT (num)
DO NOTHING)sql");
    // One field of the text becomes two columns, so the list grows from two to three. The cast is
    // not written to the SQL; it only picks the part: СсылкаЗаказы selects owner_2, which gets 2,
    // and owner_1 gets NULL. Setting the other part matters, since reading takes the first part
    // that is not NULL.
    QTest::newRow("insertComplexCast") << QStringLiteral(R"mq(INSERT INTO Остатки (Товар, Владелец) VALUES (1, 2::СсылкаЗаказы))mq") << true << false << false
        << QStringLiteral(R"sql(INSERT INTO s_content.stock
(goods_id,owner_1,owner_2)
VALUES
( 1,NULL, 2) )sql");
    // A complex field written as NULL on purpose: NULL into every part.
    QTest::newRow("insertComplexNull") << QStringLiteral(R"mq(INSERT INTO Остатки (Товар, Владелец) VALUES (1, NULL))mq") << true << false << false
        << QStringLiteral(R"sql(INSERT INTO s_content.stock
(goods_id,owner_1,owner_2)
VALUES
( 1,NULL,NULL) )sql");
    // The same in SET: a plain NULL needs no cast, as it goes into each part.
    QTest::newRow("setComplexFieldNull") << QStringLiteral(R"mq(UPDATE Остатки SET Владелец = NULL WHERE Количество > 1)mq") << true << false << false
        << QStringLiteral(R"sql(UPDATE s_content.stock AS stock0
SET owner_1=NULL,owner_2=NULL 
WHERE
 stock0.qty > 1)sql");
    // The column id_classifier and its value 7 are added to the list, so the new row is one that a
    // SELECT from Цвета finds again.
    QTest::newRow("insertClassifier") << QStringLiteral(R"mq(INSERT INTO Цвета (Наименование) VALUES ('Blue'))mq") << true << false << false
        << QStringLiteral(R"sql(INSERT INTO s_content.location_classifiers
(name,id_classifier)
VALUES
( 'Blue',7) )sql");
    // The column on the left of SET is written without an alias, as PostgreSQL demands, while
    // WHERE and RETURNING use the aliases, since two tables are in play.
    QTest::newRow("updateWithFrom") << QStringLiteral(R"mq(UPDATE Товары t SET Цена = 1 FROM Контрагенты c WHERE t.Поставщик = c.Код RETURNING t.Код)mq") << true << false << false
        << QStringLiteral(R"sql(UPDATE s_content.goods AS goods0
SET price= 1 
FROM
s_content.partners AS partners1
WHERE
 goods0.supplier_id = partners1.id
RETURNING  goods0.id)sql");
    // With an alias on the target both WHERE and RETURNING are qualified, unlike in the INSERT
    // rows.
    QTest::newRow("deleteReturning") << QStringLiteral(R"mq(DELETE FROM Заказы o WHERE o.Номер = 'B-2' RETURNING o.Код)mq") << true << false << false
        << QStringLiteral(R"sql(DELETE FROM s_content.orders AS orders0
WHERE
 orders0.num = 'B-2'
RETURNING  orders0.id)sql");
    // The filter of the first table goes to WHERE, that of the joined table into its ON. In WHERE
    // the second filter would drop partners whose orders are hidden; in ON they stay, with NULL as
    // the order's number. The text's own condition is put in brackets first, so an OR in it could
    // not get round the filter. The 17 in the partners' filter is the current user's id.
    QTest::newRow("accessSelectFilters") << QStringLiteral(R"mq(SELECT c.Наименование, o.Номер FROM Контрагенты c LEFT JOIN Заказы o ON o.Контрагент = c.Код)mq") << true << false << true
        << QStringLiteral(R"sql(SELECT 
 partners0.name AS field_0,
 orders1.num AS field_1
FROM
s_content.partners AS partners0   
LEFT JOIN s_content.orders AS orders1
ON ( orders1.partner_id = partners0.id) AND
((orders1.uuid IN(
 SELECT uuid FROM s_content.orders WHERE num <> 'B-2')))
  
WHERE
(partners0.uuid IN(
SELECT 
 partners0.uuid AS field_0
FROM
s_content.partners AS partners0  
WHERE
 partners0.rating > 17 - 14)))sql");
    // A table reached only through a link is filtered too, in the ON of the added join. A partner
    // the user may not read shows as NULL, and the order's row remains.
    QTest::newRow("accessSelectLinkJoin") << QStringLiteral(R"mq(SELECT o.Номер, o.Контрагент.Наименование FROM Заказы o)mq") << true << false << true
        << QStringLiteral(R"sql(SELECT 
 orders0.num AS field_0,
 joinpartner_id2.name AS field_1
FROM
s_content.orders AS orders0  
LEFT JOIN s_content.partners AS joinpartner_id2
ON joinpartner_id2.id=orders0.partner_id  AND (joinpartner_id2.uuid IN(
SELECT 
 partners0.uuid AS field_0
FROM
s_content.partners AS partners0  
WHERE
 partners0.rating > 17 - 14))
WHERE
(orders0.uuid IN(
 SELECT uuid FROM s_content.orders WHERE num <> 'B-2')))sql");
    // Order lines are filtered through the order they belong to: the owner is joined as
    // order_lines0access over the link column, and the filter of orders is applied to that alias.
    QTest::newRow("accessSelectPartTable") << QStringLiteral(R"mq(SELECT l.Количество FROM СтрокиЗаказа l)mq") << true << false << true
        << QStringLiteral(R"sql(SELECT 
 order_lines0.qty AS field_0
FROM
s_content.order_lines AS order_lines0 
LEFT JOIN s_content.orders order_lines0access ON order_lines0access.id = order_lines0.link 
WHERE
(order_lines0access.uuid IN(
 SELECT uuid FROM s_content.orders WHERE num <> 'B-2')))sql");
    // The rights are loaded, yet the privileged flag keeps the partners' filter out of the SQL.
    QTest::newRow("accessPrivileged") << QStringLiteral(R"mq(SELECT c.Наименование FROM Контрагенты c)mq") << true << true << true
        << QStringLiteral(R"sql(SELECT 
 partners0.name AS field_0
FROM
s_content.partners AS partners0 )sql");
    // The filter is used twice. In the UPDATE it limits the rows that may be touched; afterwards
    // zv_changed hands over the rows as changed, and each is tested again. Here num 'A-1' passes
    // the first test, but as 'X' it no longer matches and reaches f_refuse_access. The second test
    // reads (SELECT orders0.*) and not the table, because in PostgreSQL the outer query still sees
    // the table as it was before the UPDATE.
    QTest::newRow("accessUpdateSingleTable") << QStringLiteral(R"mq(UPDATE Заказы SET Номер = 'X' WHERE Номер = 'A-1')mq") << true << false << true
        << QStringLiteral(R"sql(WITH zv_changed AS (
UPDATE s_content.orders AS orders0
SET num= 'X' 
WHERE
( orders0.num = 'A-1')
AND (orders0.uuid IN(
SELECT 
 orders0.uuid AS field_0
FROM
s_content.orders AS orders0  
WHERE
 orders0.num = 'A-1'))
RETURNING orders0.*)
SELECT NULL
FROM zv_changed AS orders0
WHERE CASE WHEN (EXISTS(
SELECT 
 orders0.uuid AS field_0
FROM
(SELECT orders0.*) AS orders0  
WHERE
 orders0.num = 'A-1')) THEN TRUE ELSE s_content_meta.f_refuse_access('Заказы') END)sql");
    // The right to update partners has no filter, which is written as AND TRUE. With nothing to
    // test on the changed rows the statement is not wrapped in zv_changed.
    QTest::newRow("accessUpdateRussian") << QStringLiteral(R"mq(ОБНОВИТЬ Контрагенты УСТАНОВИТЬ Рейтинг = 1 ГДЕ ИНН = '7700')mq") << true << false << true
        << QStringLiteral(R"sql(UPDATE s_content.partners AS partners0
SET rating= 1 
WHERE
( partners0.inn = '7700')
AND TRUE)sql");
    // The text has no WHERE, so the owner's filter alone limits the rows. The test is made through
    // the link column, both on the old rows and on the changed ones, so a line that an UPDATE
    // moved to another order would be held to that order's filter.
    QTest::newRow("accessUpdatePartTable") << QStringLiteral(R"mq(UPDATE СтрокиЗаказа SET Количество = 1)mq") << true << false << true
        << QStringLiteral(R"sql(WITH zv_changed AS (
UPDATE s_content.order_lines AS order_lines0
SET qty= 1 
WHERE
(order_lines0.link IN (SELECT id FROM s_content.orders WHERE uuid IN (
SELECT 
 orders0.uuid AS field_0
FROM
s_content.orders AS orders0  
WHERE
 orders0.num = 'A-1')))
RETURNING order_lines0.*)
SELECT NULL
FROM zv_changed AS order_lines0
WHERE CASE WHEN (order_lines0.link IN (SELECT id FROM s_content.orders WHERE uuid IN (
SELECT 
 orders0.uuid AS field_0
FROM
s_content.orders AS orders0  
WHERE
 orders0.num = 'A-1'))) THEN TRUE ELSE s_content_meta.f_refuse_access('СтрокиЗаказа') END)sql");
    // A DELETE leaves no changed row behind, so the filter is needed once only and the statement
    // is not wrapped.
    QTest::newRow("accessDeletePartTable") << QStringLiteral(R"mq(DELETE FROM СтрокиЗаказа WHERE Количество > 10)mq") << true << false << true
        << QStringLiteral(R"sql(DELETE FROM s_content.order_lines AS order_lines0
WHERE
( order_lines0.qty > 10)
AND (order_lines0.link IN (SELECT id FROM s_content.orders WHERE uuid IN (
SELECT 
 orders0.uuid AS field_0
FROM
s_content.orders AS orders0  
WHERE
 orders0.num = 'A-1'))))sql");
    // The same link is followed in the select list and in WHERE, and both read joinsupplier_id1. A
    // second join of the same table would cost time without changing the result.
    QTest::newRow("sameLinkJoinedOnce") << QStringLiteral(R"mq(SELECT g.Поставщик.Наименование FROM Товары g WHERE g.Поставщик.ИНН = '1')mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 joinsupplier_id1.name AS field_0
FROM
s_content.goods AS goods0 
LEFT JOIN s_content.partners AS joinsupplier_id1
ON joinsupplier_id1.id=goods0.supplier_id  
WHERE
 joinsupplier_id1.inn = '1')sql");
    // A field without display text still gets its two companions, an empty string and NULL, so
    // item 2 keeps its place in the column count. ORDER BY with a field path writes the value
    // column, not the view.
    QTest::newRow("valueOnlyFieldFullMode") << QStringLiteral(R"mq(SELECT o.Комментарий, o.Номер FROM Заказы o ORDER BY o.Номер)mq") << false << false << false
        << QStringLiteral(R"sql(SELECT 
 orders0.note AS field_0,
 '' AS field_0_view,
NULL AS field_0_type,
 orders0.num AS field_1,
 orders0.num AS field_1_view,
1 AS field_1_type
FROM
s_content.orders AS orders0     
ORDER BY
 orders0.num)sql");
    // Ordering by an alias in full mode uses the display column field_0_view; in simple mode, as
    // in groupByAlias, it is field_0.
    QTest::newRow("orderByAliasFullMode") << QStringLiteral(R"mq(SELECT g.Цена AS p FROM Товары g ORDER BY p DESC NULLS LAST)mq") << false << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.price AS field_0,
 goods0.price AS field_0_view,
2 AS field_0_type
FROM
s_content.goods AS goods0  
ORDER BY
 field_0_view DESC NULLS LAST)sql");
    // A parameter with a cast picks the part as in insertComplexCast: :o goes to owner_2 and
    // owner_1 is cleared, so an older partner link does not stay beside the new order link.
    QTest::newRow("setComplexField") << QStringLiteral(R"mq(UPDATE Остатки SET Владелец = :o::СсылкаЗаказы WHERE Количество > 1)mq") << true << false << false
        << QStringLiteral(R"sql(UPDATE s_content.stock AS stock0
SET owner_1=NULL,owner_2= :o 
WHERE
 stock0.qty > 1)sql");
    // The words of CASE pass through in order, and the whole expression counts as one item.
    QTest::newRow("caseExpression") << QStringLiteral(R"mq(SELECT CASE WHEN g.Цена > 1 THEN 'a' ELSE 'b' END AS k FROM Товары g)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 CASE WHEN goods0.price > 1 THEN 'a' ELSE 'b' END AS field_0
FROM
s_content.goods AS goods0 )sql");
    // The SQL standard's form of paging is kept as written and not turned into LIMIT.
    QTest::newRow("offsetFetch") << QStringLiteral(R"mq(SELECT g.Наименование FROM Товары g OFFSET 5 ROWS FETCH FIRST 10 ROWS ONLY)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0 
OFFSET
 5 ROWS FETCH FIRST 10 ROWS ONLY)sql");
    // The user has no rights on the joined table, so its ON gets FALSE: the goods are still listed
    // and the stock columns are NULL. When such a table is the main one, the statement is refused,
    // as in the row e31noRights.
    QTest::newRow("accessJoinedWithoutRights") << QStringLiteral(R"mq(SELECT g.Наименование FROM Товары g LEFT JOIN Остатки s ON s.Товар = g.Код)mq") << true << false << true
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0   
LEFT JOIN s_content.stock AS stock1
ON ( stock1.goods_id = goods0.id) AND
(FALSE)
 )sql");
    // The counterpart of M_OPTIONAL that leaves false in place of the condition. Both parameters
    // are listed in the marker, parted by a comma. The SQL ends with a line break, since the
    // marker has opened a line comment.
    QTest::newRow("optionalFalseTwoParameters") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g WHERE M_OPTIONAL_FALSE(g.Цена >= :a AND g.Цена <= :b))mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.id AS field_0
FROM
s_content.goods AS goods0   
WHERE
 false--#m_optional#a,b-- goods0.price >= :a AND goods0.price <= :b
)sql");
    // The condition for the classifier belongs in ON, because in WHERE it would drop the goods
    // that have no matching colour and make the LEFT JOIN an inner one.
    QTest::newRow("joinedClassifierInOn") << QStringLiteral(R"mq(SELECT g.Наименование FROM Товары g LEFT JOIN Цвета c ON c.Наименование = g.Наименование)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0   
LEFT JOIN s_content.location_classifiers AS location_classifiers1
ON ( location_classifiers1.name = goods0.name)
 AND (location_classifiers1.id_classifier=7)
 )sql");
    // The added condition appears exactly once and is joined by AND to the bracketed condition of
    // the text.
    QTest::newRow("deleteClassifierOnce") << QStringLiteral(R"mq(DELETE FROM Цвета WHERE Наименование = 'Red')mq") << true << false << false
        << QStringLiteral(R"sql(DELETE FROM s_content.location_classifiers AS location_classifiers0
WHERE
(location_classifiers0.id_classifier=7)
 AND ( location_classifiers0.name = 'Red'))sql");
    // Only one of the two targets has the field: partners give their name, orders give NULL in
    // their branch, and orders are not joined because nothing is read from them. If no target has
    // the field, the result is error 34.
    QTest::newRow("complexPathThroughParts") << QStringLiteral(R"mq(SELECT s.Владелец.Наименование FROM Остатки s)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 CASE
  WHEN stock0.owner_1 IS NOT NULL THEN joinowner_11.name
  WHEN stock0.owner_2 IS NOT NULL THEN NULL
 END  AS field_0
FROM
s_content.stock AS stock0 
LEFT JOIN s_content.partners AS joinowner_11
ON joinowner_11.id=stock0.owner_1 )sql");
    // Inside DO UPDATE the existing row is addressed by the table's own name, orders.dt, since the
    // INSERT gives its target no alias.
    QTest::newRow("conflictUpdateWithWhere") << QStringLiteral(R"mq(INSERT INTO Заказы (Номер) VALUES ('A-1') ON CONFLICT (Номер) DO UPDATE SET Дата = CURRENT_DATE WHERE Дата IS NULL)mq") << true << false << false
        << QStringLiteral(R"sql(INSERT INTO s_content.orders
(num)
VALUES
( 'A-1') 
ON CONFLICT (num)
DO UPDATE SET dt= CURRENT_DATE

WHERE
 orders.dt IS NULL)sql");
    // The existing row is updated only within the UPDATE filter, and the
    // row as changed (xmax set: updated, not inserted) is held to it again.
    QTest::newRow("accessConflictUpdate") << QStringLiteral(R"mq(INSERT INTO Заказы (Номер, Дата) VALUES ('A-1', :d), ('B-2', :d) ON CONFLICT (Номер) DO UPDATE SET Дата = :d)mq") << true << false << true
        << QStringLiteral(R"sql(WITH zv_inserted AS (
INSERT INTO s_content.orders
(num,dt)
VALUES
( 'A-1', :d),
( 'B-2', :d) 
ON CONFLICT (num)
DO UPDATE SET dt= :d

WHERE
(orders.uuid IN(
SELECT 
 orders0.uuid AS field_0
FROM
s_content.orders AS orders0  
WHERE
 orders0.num = 'A-1'))
RETURNING *, (xmax::text <> '0') AS zv_conflict_updated)
SELECT NULL
FROM zv_inserted AS orders
WHERE CASE WHEN CASE WHEN orders.zv_conflict_updated THEN ((EXISTS(
SELECT 
 orders0.uuid AS field_0
FROM
(SELECT orders.*) AS orders0  
WHERE
 orders0.num = 'A-1'))) ELSE TRUE END THEN TRUE ELSE s_content_meta.f_refuse_access('Заказы') END)sql");
    // SERIALNUMBER() is written as a single column without companions, so the usual three per item
    // does not hold. Item 2 starts at column 2 and its display column is 3, where the row
    // fullModeLinkView has 5.
    QTest::newRow("orderPositionAfterRawItem") << QStringLiteral(R"mq(SELECT SERIALNUMBER(), g.Наименование FROM Товары g ORDER BY 2)mq") << false << false << false
        << QStringLiteral(R"sql(SELECT 
row_number() over() AS field_0,
 goods0.name AS field_1,
 goods0.name AS field_1_view,
1 AS field_1_type
FROM
s_content.goods AS goods0  
ORDER BY
 3)sql");
    // DELETE has no place for LEFT JOIN, so a condition that follows a link moves into a SELECT of
    // the ids to delete, and the joins are made there.
    QTest::newRow("deleteThroughLink") << QStringLiteral(R"mq(DELETE FROM СтрокиЗаказа WHERE Ссылка.Номер = 'B-2')mq") << true << false << false
        << QStringLiteral(R"sql(DELETE FROM s_content.order_lines AS order_lines0
WHERE
order_lines0.id IN (SELECT order_lines0.id FROM s_content.order_lines AS order_lines0  
LEFT JOIN s_content.orders AS joinlink1
ON joinlink1.id=order_lines0.link 
WHERE joinlink1.num = 'B-2'))sql");
    // A link that is only read asks for the SELECT right (with its filter).
    QTest::newRow("updateThroughLink") << QStringLiteral(R"mq(UPDATE Товары SET Цена = 2 WHERE Поставщик.ИНН = '7800')mq") << true << false << true
        << QStringLiteral(R"sql(UPDATE s_content.goods AS goods0
SET price= 2 
WHERE
(goods0.id IN (SELECT goods0.id FROM s_content.goods AS goods0  
LEFT JOIN s_content.partners AS joinsupplier_id2
ON joinsupplier_id2.id=goods0.supplier_id  AND (joinsupplier_id2.uuid IN(
SELECT 
 partners0.uuid AS field_0
FROM
s_content.partners AS partners0  
WHERE
 partners0.rating > 17 - 14))
WHERE joinsupplier_id2.inn = '7800'))
AND TRUE)sql");
    // The INSERT right's filter is asked about the rows as inserted; the
    // statement fails when one is not allowed.
    QTest::newRow("accessInsertFilter") << QStringLiteral(R"mq(INSERT INTO Контрагенты (Наименование, Рейтинг) VALUES ('N', :r) RETURNING Код)mq") << true << false << true
        << QStringLiteral(R"sql(WITH zv_inserted AS (
INSERT INTO s_content.partners
(name,rating)
VALUES
( 'N', :r) 
RETURNING *)
SELECT  id
FROM zv_inserted AS partners
WHERE CASE WHEN (EXISTS(
SELECT 
 partners0.uuid AS field_0
FROM
(SELECT partners.*) AS partners0  
WHERE
 partners0.rating > 0)) THEN TRUE ELSE s_content_meta.f_refuse_access('Контрагенты') END)sql");
    // The INSERT right on orders has no filter, so the plain statement is enough and no check of
    // the inserted rows is wrapped around it.
    QTest::newRow("accessInsertUnfiltered") << QStringLiteral(R"mq(INSERT INTO Заказы (Номер) VALUES ('C-3'))mq") << true << false << true
        << QStringLiteral(R"sql(INSERT INTO s_content.orders
(num)
VALUES
( 'C-3') )sql");
    // An UPDATE of a classifier changes the rows of that classifier only.
    QTest::newRow("updateClassifier") << QStringLiteral(R"mq(UPDATE Цвета SET Наименование = 'x')mq") << true << false << false
        << QStringLiteral(R"sql(UPDATE s_content.location_classifiers AS location_classifiers0
SET name= 'x' 
WHERE
location_classifiers0.id_classifier=7)sql");
    // A link path as the argument of M_EXEC adds its join like any other; the function leaves just
    // a pair of brackets.
    QTest::newRow("execWithLinkPath") << QStringLiteral(R"mq(SELECT M_EXEC(g.Поставщик.ИНН) FROM Товары g)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 ( joinsupplier_id1.inn) AS field_0
FROM
s_content.goods AS goods0 
LEFT JOIN s_content.partners AS joinsupplier_id1
ON joinsupplier_id1.id=goods0.supplier_id )sql");
    // RETURNING cannot join either. The value behind the link is read by a scalar sub-query: the
    // one-row VALUES (1) AS mqrow gives LEFT JOIN a left side, and the ON reads the link from the
    // deleted row. A line without an order thus returns NULL and not an error.
    QTest::newRow("deleteReturningThroughLink") << QStringLiteral(R"mq(DELETE FROM СтрокиЗаказа l WHERE l.Ссылка.Номер = 'B-2' RETURNING l.Код, l.Ссылка.Номер)mq") << true << false << false
        << QStringLiteral(R"sql(DELETE FROM s_content.order_lines AS order_lines0
WHERE
order_lines0.id IN (SELECT order_lines0.id FROM s_content.order_lines AS order_lines0  
LEFT JOIN s_content.orders AS joinlink1
ON joinlink1.id=order_lines0.link 
WHERE joinlink1.num = 'B-2')
RETURNING  order_lines0.id,(SELECT  joinlink1.num FROM (VALUES (1)) AS mqrow  
LEFT JOIN s_content.orders AS joinlink1
ON joinlink1.id=order_lines0.link ))sql");
    // The same sub-query for an INSERT, where the new row is addressed as orders and not through
    // an alias.
    QTest::newRow("insertReturningThroughLink") << QStringLiteral(R"mq(INSERT INTO Заказы (Номер, Контрагент) VALUES ('Z', 2) RETURNING Код, Контрагент.Наименование)mq") << true << false << false
        << QStringLiteral(R"sql(INSERT INTO s_content.orders
(num,partner_id)
VALUES
( 'Z', 2) 
RETURNING  id,(SELECT  joinpartner_id2.name FROM (VALUES (1)) AS mqrow  
LEFT JOIN s_content.partners AS joinpartner_id2
ON joinpartner_id2.id=orders.partner_id ))sql");
    // The literals look like the place markers of QString::arg. If one piece of SQL were filled in
    // after a literal had been inserted, '%1' or '%4' would be replaced by other text. The row
    // puts them where SQL is put together from pieces: a sub-query, a join condition, POSITION,
    // M_MATCH and the hierarchy template.
    QTest::newRow("placeholdersInLiterals") << QStringLiteral(R"mq(SELECT g.Наименование FROM Товары g LEFT JOIN (SELECT c.Код AS id FROM Контрагенты c WHERE c.Наименование LIKE '%4') x ON x.id = g.Поставщик AND g.Наименование = '%1''' WHERE POSITION('%2', g.Наименование) > 0 AND M_MATCH(g.Наименование, '%1') AND g.Код ВИЕРАРХИИ('%4'))mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0    
LEFT JOIN 
(SELECT 
 partners0.id AS field_0,
 partners0.id AS field_0_view,
0 AS field_0_type
FROM
s_content.partners AS partners0   
WHERE
 partners0.name LIKE '%4')q10
ON  q10.field_0 = goods0.supplier_id AND goods0.name = '%1'''
    
WHERE
POSITION( '%2' in  goods0.name) > 0 AND goods0.name ~ '%1' AND goods0.id IN(WITH RECURSIVE recursive_table (id) AS (
SELECT T1.id FROM s_content.goods T1 WHERE T1.id = '%4' 
 UNION SELECT T2.id FROM s_content.goods T2 INNER JOIN recursive_table ON (recursive_table.id = T2.parent_id))
select id from recursive_table))sql");
    // A LEFT JOIN without a condition gets ON TRUE, since SQL does not allow it to be missing. A
    // further FROM adds its table as a CROSS JOIN.
    QTest::newRow("joinWithoutWordOrCondition") << QStringLiteral(R"mq(SELECT g.Наименование FROM Товары g LEFT JOIN Контрагенты c FROM Заказы o)mq") << true << false << false
        << QStringLiteral(R"sql(SELECT 
 goods0.name AS field_0
FROM
s_content.goods AS goods0 
LEFT JOIN s_content.partners AS partners1
ON TRUE
 
CROSS JOIN s_content.orders AS orders2
 )sql");
    // Values of SET and VALUES that elementToSql cannot write whole: a
    // function call (it wrote nothing), a field behind a link (it wrote the
    // link's own column) and a condition of DO UPDATE that follows a link
    // (its joins were dropped).
    QTest::newRow("updateSetThroughLink") << QStringLiteral(R"mq(UPDATE Товары SET Наименование = Поставщик.Наименование)mq") << true << true << false
        << QStringLiteral(R"sql(UPDATE s_content.goods AS goods0
SET name=(SELECT  joinsupplier_id2.name FROM (VALUES (1)) AS mqrow  
LEFT JOIN s_content.partners AS joinsupplier_id2
ON joinsupplier_id2.id=goods0.supplier_id ) )sql");
    // A function call as the new value; its argument is qualified with the alias of the updated
    // table, whereas the column before the equals sign is not.
    QTest::newRow("updateSetFunction") << QStringLiteral(R"mq(UPDATE Товары SET Наименование = UPPER(Наименование))mq") << true << true << false
        << QStringLiteral(R"sql(UPDATE s_content.goods AS goods0
SET name= UPPER ( goods0.name) )sql");
    // In VALUES the same call takes a literal, as there is no row to read a field from.
    QTest::newRow("insertValueFunction") << QStringLiteral(R"mq(INSERT INTO Заказы (Номер) VALUES (UPPER('z')))mq") << true << true << false
        << QStringLiteral(R"sql(INSERT INTO s_content.orders
(num)
VALUES
( UPPER ( 'z')) )sql");
    // The condition follows a link, so it becomes a test of the id against a SELECT with the join.
    // Within it the table keeps the name orders, and the id compared is that of the existing row.
    QTest::newRow("conflictUpdateConditionThroughLink") << QStringLiteral(R"mq(INSERT INTO Заказы (Номер, Дата) VALUES ('A-1', :d) ON CONFLICT (Номер) DO UPDATE SET Дата = :d WHERE Контрагент.Наименование = 'Beta')mq") << true << true << false
        << QStringLiteral(R"sql(INSERT INTO s_content.orders
(num,dt)
VALUES
( 'A-1', :d) 
ON CONFLICT (num)
DO UPDATE SET dt= :d

WHERE
orders.id IN (SELECT orders.id FROM s_content.orders AS orders  
LEFT JOIN s_content.partners AS joinpartner_id3
ON joinpartner_id3.id=orders.partner_id 
WHERE joinpartner_id3.name = 'Beta'))sql");
}

// Sends each row through every way to the SQL: a kept model generated twice, a model generated
// once and let go, and translateText. All of them have to give the same text and the same column
// names.
void TestMetaQuerySql::translations()
{
    QFETCH(QString, text);
    QFETCH(bool, simple);
    QFETCH(bool, privileged);
    QFETCH(bool, access);
    QFETCH(QString, sql);
    TranslatorCore core;
    mqfixture::fill(core);
    // Has to come after fill and before the first translation, as the rights decide which filters
    // are written.
    if (access)
        mqfixture::applyAccess(core);
    QString generated;
    QueryInfoPtr root;
    // The model is kept, so this function has to release it; it is needed below for the second
    // generation and for its columns.
    const ErrorCode e = translate(core, text, simple, privileged, generated, &root);
    QVERIFY2(!e.failed(), qPrintable(e.message()));
    // Checked before the second run, so a difference here is told apart from one caused by
    // generating twice.
    QCOMPARE(generated, sql);
    // A kept query model can be generated again with the same result.
    const ErrorCode again = core.generateSql(root, simple, privileged);
    QVERIFY2(!again.failed(), qPrintable(again.message()));
    QCOMPARE(root->sqlText, sql);
    // Lists alias and SQL name of each select item as pairs such as n=field_0, so one comparison
    // covers both, together with their order.
    const auto columnNames = [](const QueryInfo &node) {
        QStringList names;
        for (const QueryExpression &e : node.selectList)
            names.append(e.alias + QLatin1Char('=') + e.fieldName);
        return names;
    };
    // Taken while the model is still whole; the strings outlive the release on the next line and
    // serve as the standard for the other two ways.
    const QStringList columns = columnNames(*root);
    root->releaseLinks();
    // A translation made once, its UNION's parts let go as they are
    // written, gives the same SQL, and the columns keep their aliases and
    // SQL names.
    QueryInfoPtr once;
    // A fresh parse is needed, since this run lets go of parts of its model as it writes them.
    QVERIFY(!core.parseText(text, once).failed());
    const ErrorCode made = core.generateSql(once, simple, privileged, true);
    QVERIFY2(!made.failed(), qPrintable(made.message()));
    QCOMPARE(once->sqlText, sql);
    QCOMPARE(columnNames(*once), columns);
    // After such a run the UNION parts have to be gone. The exception is a query with
    // withRecursive, which may still hold them.
    QVERIFY(once->withRecursive || once->unionParts.isEmpty());
    once->releaseLinks();
    // The same in one go (a UNION's parts written as the parser finishes
    // them).
    QueryInfoPtr streamed;
    // Parses and generates in one call; the model it hands over is released here like the others.
    const ErrorCode inOneGo = core.translateText(text, streamed, simple, privileged);
    QVERIFY2(!inOneGo.failed(), qPrintable(inOneGo.message()));
    QCOMPARE(streamed->sqlText, sql);
    QCOMPARE(columnNames(*streamed), columns);
    streamed->releaseLinks();
}

// Each row is a text that has to fail. The number in most row names repeats the expected code, and
// the detail is the part of the message that varies. Positions count characters from 0; errors
// that are found without a place in the text report 0, so a 0 does not mean the first character.
void TestMetaQuerySql::errorsFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("simple");
    QTest::addColumn<bool>("access");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<quint64>("position");

    // A comment holds no tokens, so this text counts as empty.
    QTest::newRow("e01emptyText") << QStringLiteral(R"mq(-- only a comment)mq") << true << false << 1 << QStringLiteral("") << quint64(0);
    // The error is reported at the third word: a stands at 7, b at 9 and c, which nothing can take
    // up, at 11.
    QTest::newRow("e02badSequence") << QStringLiteral(R"mq(SELECT a b c FROM Товары)mq") << true << false << 2 << QStringLiteral("неправильная последовательность лексем") << quint64(11);
    // A second word after a field is an alias in a select list but has no meaning in WHERE; the
    // position is that of x.
    QTest::newRow("e02aliasOutsideSelect") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g WHERE g.Код x)mq") << true << false << 2 << QStringLiteral("x") << quint64(39);
    // The position is that of FROM, where a select item should have been.
    QTest::newRow("e02emptyClause") << QStringLiteral(R"mq(SELECT FROM Товары)mq") << true << false << 2 << QStringLiteral("") << quint64(7);
    // An operator dangling at the end of a clause: the token after it has
    // no rule there (the rows of a lone "*" are the select list's alone).
    const QString wrongSequence = QStringLiteral("неправильная последовательность лексем");
    // The position is that of the operator itself, 13, and not that of FROM at 15.
    QTest::newRow("e02danglingOperatorInSelect") << QStringLiteral(R"mq(SELECT g.Код + FROM Товары g)mq") << true << false << 2 << wrongSequence << quint64(13);
    // Here the text ends after the operator, so there is no next token at all.
    QTest::newRow("e02danglingOperatorInWhere") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g WHERE g.Код = 1 +)mq") << true << false << 2 << wrongSequence << quint64(43);
    QTest::newRow("e02danglingOperatorInJoin") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g LEFT JOIN Контрагенты c ON g.Поставщик = c.Код +)mq") << true << false << 2 << wrongSequence << quint64(74);
    QTest::newRow("e02danglingOperatorInGroupBy") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g GROUP BY g.Код -)mq") << true << false << 2 << wrongSequence << quint64(42);
    // The operator is followed by a comma, which starts the next entry of the same clause.
    QTest::newRow("e02danglingOperatorInOrderBy") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g ORDER BY g.Код +, g.Цена)mq") << true << false << 2 << wrongSequence << quint64(43);
    QTest::newRow("e02danglingOperatorInLimit") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g LIMIT 5 +)mq") << true << false << 2 << wrongSequence << quint64(35);
    // NULLS LAST needs ASC or DESC before it; with DESC it is accepted in orderByAliasFullMode.
    // The position points at NULLS.
    QTest::newRow("e02orderNullsWithoutDirection") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g ORDER BY g.Код NULLS LAST)mq") << true << false << 2 << QStringLiteral("неправильная последовательность лексем") << quint64(42);
    // The position is that of ON, which has to be followed by CONFLICT.
    QTest::newRow("e02onWithoutConflict") << QStringLiteral(R"mq(INSERT INTO Заказы (Номер) VALUES ('a') ON x)mq") << true << false << 2 << QStringLiteral("") << quint64(40);
    QTest::newRow("e02setWithoutConflict") << QStringLiteral(R"mq(INSERT INTO Заказы (Номер) VALUES ('a') SET Номер = 'b')mq") << true << false << 2 << QStringLiteral("Необходимо указать объект конфликта (конструкция ON CONFLICT)") << quint64(0);
    // SQL's "<>" is no sign of the language: the message names it and the
    // sign to use, wherever it stands (condition, select list, join).
    const QString notEqual = QStringLiteral("знак «<>» не поддерживается, используйте «!=»");
    // In this row the position points at the sign, behind the field and a blank.
    QTest::newRow("e02sqlNotEqualInWhere") << QStringLiteral(R"mq(ВЫБРАТЬ г.Наименование ИЗ Товары г ГДЕ г.Наименование <> 'x')mq") << true << false << 2 << notEqual << quint64(54);
    // Without blanks the sign still has to be split from the field name: g.Код ends at 37, so the
    // sign is at 38.
    QTest::newRow("e02sqlNotEqualWithoutBlanks") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g WHERE g.Код<>1)mq") << true << false << 2 << notEqual << quint64(38);
    QTest::newRow("e02sqlNotEqualInSelect") << QStringLiteral(R"mq(SELECT g.Код <> 1 AS x FROM Товары g)mq") << true << false << 2 << notEqual << quint64(13);
    QTest::newRow("e02sqlNotEqualInJoin") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g LEFT JOIN Контрагенты c ON g.Поставщик <> c.Код)mq") << true << false << 2 << notEqual << quint64(66);
    // The position is that of the quote inside the name: the colon is at 41, the letter at 42 and
    // the quote at 43.
    QTest::newRow("e02badParameterName") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g WHERE g.Код = :a"b)mq") << true << false << 2 << QStringLiteral("кавычка внутри слова") << quint64(43);
    // The words are readable, but none of them starts a statement, so no kind of query can be
    // chosen.
    QTest::newRow("e03noStatement") << QStringLiteral(R"mq(Товары)mq") << true << false << 3 << QStringLiteral("Не определен тип запроса!") << quint64(0);
    // One bracket too many and one too few share code 5, both without a position.
    QTest::newRow("e05unbalancedClose") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g))mq") << true << false << 5 << QStringLiteral("") << quint64(0);
    QTest::newRow("e05unclosedSubQuery") << QStringLiteral(R"mq(SELECT g.Код FROM (SELECT b FROM Товары)mq") << true << false << 5 << QStringLiteral("") << quint64(0);
    QTest::newRow("e06unknownTable") << QStringLiteral(R"mq(SELECT x.Код FROM Неизвестная x)mq") << true << false << 6 << QStringLiteral("Неизвестная") << quint64(0);
    // The position is that of the second x, the one that repeats a name already taken.
    QTest::newRow("e07duplicateAlias") << QStringLiteral(R"mq(SELECT g.Код AS x, g.Цена AS x FROM Товары g)mq") << true << false << 7 << QStringLiteral("x") << quint64(29);
    {
        // The aliases of a long list, the first one given again at its end
        // (and one differing in case, which is another name).
        QString text = QStringLiteral("SELECT ");
        // Gives the aliases a1 to a40, so the search for a repeated name runs over a list of some
        // length.
        for (int i = 1; i <= 40; ++i)
            text += QStringLiteral("g.Код AS a%1, ").arg(i);
        text += QStringLiteral("g.Код AS A1, g.Цена AS a1 FROM Товары g");
        // The last occurrence is needed, as the list also starts with AS a1 and AS a10 begins the
        // same way. Adding 3 skips the word AS and its blank, so the position is that of the
        // alias.
        QTest::newRow("e07duplicateAliasInLongList") << text << true << false << 7 << QStringLiteral("a1")
                                                     << quint64(text.lastIndexOf(QStringLiteral("AS a1")) + 3);
    }
    // Both tables have a field of this name, and without an alias before it nothing decides
    // between them.
    QTest::newRow("e08ambiguousColumn") << QStringLiteral(R"mq(SELECT Наименование FROM Товары g LEFT JOIN Контрагенты c ON g.Поставщик = c.Код)mq") << true << false << 8 << QStringLiteral("Наименование") << quint64(0);
    QTest::newRow("e09unknownField") << QStringLiteral(R"mq(SELECT g.Вес FROM Товары g)mq") << true << false << 9 << QStringLiteral("Вес") << quint64(0);
    // The next rows move the unknown field through the parts of a UNION. The error has to be the
    // same wherever the failing part stands, also when parts are written while later ones are
    // still being parsed.
    QTest::newRow("e09unknownFieldFirstOfUnion") << QStringLiteral(R"mq(SELECT g.Вес FROM Товары g UNION ALL SELECT g.Цена FROM Товары g)mq") << true << false << 9 << QStringLiteral("Вес") << quint64(0);
    QTest::newRow("e09unknownFieldMiddleOfUnion") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g UNION ALL SELECT g.Вес FROM Товары g UNION ALL SELECT g.Цена FROM Товары g UNION SELECT g.Код FROM Товары g)mq") << true << false << 9 << QStringLiteral("Вес") << quint64(0);
    QTest::newRow("e09unknownFieldLastOfUnion") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g UNION ALL SELECT g.Код FROM Товары g UNION ALL SELECT g.Вес FROM Товары g)mq") << true << false << 9 << QStringLiteral("Вес") << quint64(0);
    // A syntax error wins although an earlier part also has an unknown field: the whole text is
    // parsed before an error from generating counts.
    QTest::newRow("e02afterFailingUnionPart") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g UNION ALL SELECT g.Вес FROM Товары g UNION ALL SELECT a b c FROM Товары)mq") << true << false << 2 << QStringLiteral("неправильная последовательность лексем") << quint64(85);
    // Both parts fail only when generated, one with code 9 and the next with code 6. The first
    // part decides, so 9 is expected.
    QTest::newRow("e06unknownTableAfterFailingUnionPart") << QStringLiteral(R"mq(SELECT g.Вес FROM Товары g UNION ALL SELECT x.Код FROM Неизвестная x)mq") << true << false << 9 << QStringLiteral("Вес") << quint64(0);
    // Цена is a plain column and not a link, so nothing can follow it; the detail names the part
    // that has no place.
    QTest::newRow("e09partAfterColumn") << QStringLiteral(R"mq(SELECT g.Цена.Икс FROM Товары g)mq") << true << false << 9 << QStringLiteral("Икс") << quint64(0);
    // Reading the field leads back to itself, so the translation has to end with an error instead
    // of expanding without end.
    QTest::newRow("e10selfReferringView") << QStringLiteral(R"mq(SELECT c.Родитель FROM Категории c)mq") << true << false << 10 << QStringLiteral("Родитель") << quint64(0);
    // A number in the field list is not a field; with no field left the list counts as empty.
    QTest::newRow("e12noIntoFields") << QStringLiteral(R"mq(INSERT INTO Заказы (1) VALUES (1))mq") << true << false << 12 << QStringLiteral("") << quint64(0);
    QTest::newRow("e13insertTwoTables") << QStringLiteral(R"mq(INSERT INTO Заказы LEFT JOIN Товары ON 1 = 1 (Номер) VALUES ('a'))mq") << true << false << 13 << QStringLiteral("") << quint64(0);
    // An expression that starts with a field is refused as well, with a code of its own.
    QTest::newRow("e14intoNotField") << QStringLiteral(R"mq(INSERT INTO Заказы (Номер + 1) VALUES ('a'))mq") << true << false << 14 << QStringLiteral("") << quint64(0);
    // Two fields and one value: each row of VALUES has to match the field list in length.
    QTest::newRow("e15valueCount") << QStringLiteral(R"mq(INSERT INTO Заказы (Номер, Дата) VALUES ('a'))mq") << true << false << 15 << QStringLiteral("") << quint64(0);
    // Arithmetic on a field is refused on the right of SET, while a single function call on a
    // field is accepted, as updateSetFunction shows.
    QTest::newRow("e17setExpression") << QStringLiteral(R"mq(UPDATE Товары SET Цена = Цена + 1)mq") << true << false << 17 << QStringLiteral("") << quint64(0);
    // The row being inserted does not exist yet, so VALUES has no link to follow. In an UPDATE the
    // same path is allowed, since there is a row to start from.
    QTest::newRow("e02valueThroughLink") << QStringLiteral(R"mq(INSERT INTO Заказы (Номер) VALUES (Контрагент.Наименование))mq") << true << false << 2 << QStringLiteral("значение VALUES не может следовать по ссылкам") << quint64(0);
    QTest::newRow("e18setTwice") << QStringLiteral(R"mq(UPDATE Товары SET Цена = 1, Цена = 2)mq") << true << false << 18 << QStringLiteral("Цена") << quint64(0);
    // One cast per compared value is allowed. The cast before OR does not count against the second
    // condition, so the error names Три and not Два.
    QTest::newRow("e19twoCasts") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g WHERE g.Поставщик = :a::Один OR g.Код = :b::Два + :c::Три)mq") << true << false << 19 << QStringLiteral("Три") << quint64(0);
    // Function names are compared in upper case, and the detail shows the name in that form. The
    // position is where the function stands.
    QTest::newRow("e20unknownFunction") << QStringLiteral(R"mq(SELECT now() FROM Товары)mq") << true << false << 20 << QStringLiteral("NOW") << quint64(7);
    QTest::newRow("e21deleteTwoTables") << QStringLiteral(R"mq(DELETE FROM Заказы LEFT JOIN Товары ON 1 = 1)mq") << true << false << 21 << QStringLiteral("") << quint64(0);
    // The function needs a field to its left, such as g.Код in the row hierarchy; the detail says
    // so.
    QTest::newRow("e22hierarchyWithoutField") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g WHERE ВИЕРАРХИИ(1))mq") << true << false << 22 << QStringLiteral("необходимо указать поле иерархического справочника") << quint64(0);
    // Контрагенты is no hierarchical table. The upward walk reports 23, the downward one in the
    // next row 24. HIERARCHY is the English word for the latter.
    QTest::newRow("e23reverseHierarchyFlatTable") << QStringLiteral(R"mq(SELECT c.Код FROM Контрагенты c WHERE c.Код ВОБРАТНОЙИЕРАРХИИ(1))mq") << true << false << 23 << QStringLiteral("") << quint64(0);
    QTest::newRow("e24hierarchyFlatTable") << QStringLiteral(R"mq(SELECT c.Код FROM Контрагенты c WHERE c.Код HIERARCHY(1))mq") << true << false << 24 << QStringLiteral("") << quint64(0);
    // POSITION needs two arguments to be turned into the form with in.
    QTest::newRow("e25positionOneArgument") << QStringLiteral(R"mq(SELECT POSITION(g.Наименование) FROM Товары g)mq") << true << false << 25 << QStringLiteral("POSITION") << quint64(0);
    // The pattern of M_MATCH has to be a literal; a field as the second argument is refused.
    QTest::newRow("e26matchNotLiteral") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g WHERE M_MATCH(g.Наименование, g.Наименование))mq") << true << false << 26 << QStringLiteral("M_MATCH") << quint64(0);
    // The type named after the field has to fit the field. This is checked when the field is first
    // met, and the last of these three rows checks it again after the field has been read without
    // a type.
    QTest::newRow("e27qualifierMismatchFirstNamed") << QStringLiteral(R"mq(SELECT s.Товар::Чужой FROM Остатки s)mq") << true << false << 27 << QStringLiteral("") << quint64(0);
    QTest::newRow("e27qualifierMismatchFirstNamedFullMode") << QStringLiteral(R"mq(SELECT Товары.Поставщик::СсылкаТовары FROM Товары)mq") << false << false << 27 << QStringLiteral("") << quint64(0);
    QTest::newRow("e27qualifierMismatch") << QStringLiteral(R"mq(SELECT s.Товар, s.Товар::Чужой FROM Остатки s)mq") << true << false << 27 << QStringLiteral("") << quint64(0);
    // Only certain types are accepted in CAST, and uuid is not one of them. The position is that
    // of the type's name.
    QTest::newRow("e28unknownCast") << QStringLiteral(R"mq(SELECT CAST(g.Код AS uuid) FROM Товары g)mq") << true << false << 28 << QStringLiteral("") << quint64(21);
    // The detail is the table's name here, while the next row, a SELECT, reports the alias s.
    QTest::newRow("e31insertWithoutTheRight") << QStringLiteral(R"mq(INSERT INTO Товары (Наименование) VALUES ('x'))mq") << true << true << 31 << QStringLiteral("Товары") << quint64(0);
    QTest::newRow("e31noRights") << QStringLiteral(R"mq(SELECT s.Количество FROM Остатки s)mq") << true << true << 31 << QStringLiteral("s") << quint64(0);
    // A star stands for an unknown number of columns, so position 1 cannot be turned into column
    // numbers in full mode.
    QTest::newRow("e32groupPositionOfAStar") << QStringLiteral(R"mq(SELECT *, g.Код FROM Товары g GROUP BY 1)mq") << false << false << 32 << QStringLiteral("") << quint64(0);
    // The list has one item, so position 2 is out of range, in simple mode too.
    QTest::newRow("e32groupPositionRange") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g GROUP BY 2)mq") << true << false << 32 << QStringLiteral("") << quint64(0);
    // Naming one alias twice is refused; naming an item once by alias and once by number is
    // accepted, as groupByAliasesAndNumbersOutOfOrder shows.
    QTest::newRow("e33groupAliasTwice") << QStringLiteral(R"mq(SELECT g.Код AS a, g.Цена AS b FROM Товары g GROUP BY a, b, a)mq") << true << false << 33 << QStringLiteral("a") << quint64(0);
    QTest::newRow("e33unknownIdentifier") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g GROUP BY "x")mq") << true << false << 33 << QStringLiteral("x") << quint64(0);
    // Neither target of the field has Вес, so there is no part to read. The detail gives the whole
    // path as written, not just its last name.
    QTest::newRow("e34complexWithoutField") << QStringLiteral(R"mq(SELECT s.Владелец.Вес FROM Остатки s)mq") << true << false << 34 << QStringLiteral("s.Владелец.Вес") << quint64(0);
    // A value for a complex field whose cast names none of its parts (or
    // that has none) would set every part to NULL: refused, naming the field.
    QTest::newRow("e34complexSetText") << QStringLiteral(R"mq(UPDATE Остатки SET Владелец = 'x' WHERE Количество > 1)mq") << true << false << 34 << QStringLiteral("Владелец") << quint64(0);
    // A field carries a type of its own, but this one matches neither part of Владелец.
    QTest::newRow("e34complexSetField") << QStringLiteral(R"mq(UPDATE Остатки SET Владелец = Товар)mq") << true << false << 34 << QStringLiteral("Владелец") << quint64(0);
    QTest::newRow("e34complexSetOtherCast") << QStringLiteral(R"mq(UPDATE Остатки SET Владелец = :k::СсылкаТовары)mq") << true << false << 34 << QStringLiteral("Владелец") << quint64(0);
    QTest::newRow("e34complexSetNumber") << QStringLiteral(R"mq(UPDATE Остатки SET Владелец = 2)mq") << true << false << 34 << QStringLiteral("Владелец") << quint64(0);
    QTest::newRow("e34complexValuesWithoutCast") << QStringLiteral(R"mq(INSERT INTO Остатки (Товар, Владелец) VALUES (1, 2))mq") << true << false << 34 << QStringLiteral("Владелец") << quint64(0);
    QTest::newRow("e34complexValuesOtherCast") << QStringLiteral(R"mq(INSERT INTO Остатки (Товар, Владелец) VALUES (1, :k::СсылкаТовары))mq") << true << false << 34 << QStringLiteral("Владелец") << quint64(0);
    // The VALUES part is correct here, so the error has to come from the SET of DO UPDATE.
    QTest::newRow("e34complexConflictSetWithoutCast") << QStringLiteral(R"mq(INSERT INTO Остатки (Товар, Владелец) VALUES (1, 2::СсылкаЗаказы) ON CONFLICT (Товар) DO UPDATE SET Владелец = 3)mq") << true << false << 34 << QStringLiteral("Владелец") << quint64(0);
    // A literal would group nothing; names, expressions and positions are accepted.
    QTest::newRow("e35groupByLiteral") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g GROUP BY 'a')mq") << true << false << 35 << QStringLiteral("") << quint64(0);
    QTest::newRow("e36conflictUpdateWithoutSet") << QStringLiteral(R"mq(INSERT INTO Заказы (Номер) VALUES ('a') ON CONFLICT (Номер) DO UPDATE)mq") << true << false << 36 << QStringLiteral("Ошибка в конструкции UPDATE") << quint64(0);
    // The same rule for ORDER BY, with a code of its own.
    QTest::newRow("e37orderByLiteral") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g ORDER BY 'a')mq") << false << false << 37 << QStringLiteral("") << quint64(0);
    // The range check also has to work when sorting words follow the number.
    QTest::newRow("e38orderPositionRangeWithDirection") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g ORDER BY 3 DESC)mq") << false << false << 38 << QStringLiteral("") << quint64(0);
    QTest::newRow("e38orderPositionRange") << QStringLiteral(R"mq(SELECT g.Код FROM Товары g ORDER BY 3)mq") << false << false << 38 << QStringLiteral("") << quint64(0);
    // Position 2 is itself a star and stands behind another one, so it has no column number.
    QTest::newRow("e38orderPositionOfASecondStar") << QStringLiteral(R"mq(SELECT *, * FROM Товары g ORDER BY 2)mq") << false << false << 38 << QStringLiteral("") << quint64(0);
    // Empty brackets are noticed at the word after them: the closing bracket is at 53 and DO at
    // 55.
    QTest::newRow("e39emptyConflictTarget") << QStringLiteral(R"mq(INSERT INTO Заказы (Номер) VALUES ('a') ON CONFLICT () DO NOTHING)mq") << true << false << 39 << QStringLiteral("") << quint64(55);
    // M_ARRAY takes literals, as in the test of options and arrays, but no fields.
    QTest::newRow("e40arrayOfField") << QStringLiteral(R"mq(SELECT M_ARRAY(g.Код) FROM Товары g)mq") << true << false << 40 << QStringLiteral("") << quint64(0);
    // A formula yields a value and has nothing behind it to follow. The detail shows the formula's
    // own text and not the name of the field.
    QTest::newRow("e10formulaInTheMiddle") << QStringLiteral(R"mq(SELECT g.ЦенаСНДС.Икс FROM Товары g)mq") << true << false << 10 << QStringLiteral("Цена * 1.2") << quint64(0);
    // Without AS the bracket is not taken as the start of the named query; the position is that of
    // SELECT inside it.
    QTest::newRow("e02atSubQuery") << QStringLiteral(R"mq(WITH r (SELECT 1) SELECT 1)mq") << true << false << 2 << QStringLiteral("неправильная последовательность лексем") << quint64(8);
}

// Runs each text twice, once parsed and then generated, once in one go, and demands the same code,
// detail and position from both.
void TestMetaQuerySql::errorsFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, simple);
    QFETCH(bool, access);
    QFETCH(int, code);
    QFETCH(QString, detail);
    QFETCH(quint64, position);
    TranslatorCore core;
    mqfixture::fill(core);
    if (access)
        mqfixture::applyAccess(core);
    QString sql;
    const ErrorCode e = translate(core, text, simple, false, sql);
    // The code comes first, since a wrong code makes the other two comparisons meaningless.
    QCOMPARE(e.code, code);
    QCOMPARE(e.text, detail);
    QCOMPARE(e.position, position);
    // The message is the fixed text for the code, a blank and the detail. The blank is there even
    // when the detail is empty.
    QCOMPARE(e.message(), errorMessages().at(code) + QLatin1Char(' ') + detail);
    // Translated in one go, where a UNION's parts are written while the
    // rest is still being parsed: the same error (a syntax error after a
    // part that fails still comes first).
    QueryInfoPtr root;
    const ErrorCode inOneGo = core.translateText(text, root, simple, false);
    // A failed translation may still hand over a partly built model, and its links have to be
    // released as well.
    if (root)
        root->releaseLinks();
    QCOMPARE(inOneGo.code, code);
    QCOMPARE(inOneGo.text, detail);
    QCOMPARE(inOneGo.position, position);
}

// Covers the texts of access filters apart from most translations: which placeholders are filled
// in and when, the NATIVE prefix, saving and loading the rights, and what an empty filter or a
// missing owner means.
void TestMetaQuerySql::accessFilterTexts()
{
    TranslatorCore core;
    mqfixture::fill(core);
    // After fill everything is allowed, so filters can be registered and read here without having
    // any effect on a statement.
    QVERIFY(core.isFullAccess());
    // Set before the filters are read, since the placeholders are replaced by this number.
    core.setCurrentUserId(17);
    core.setObjectAccess("partners",
                         {AccessFilter("SELECT", QStringLiteral("NATIVE SELECT #currentUserId, #userId, #entityname")),
                          AccessFilter("UPDATE", QStringLiteral("x")),
                          AccessFilter("SELECT", QStringLiteral("native SELECT 2"))});
    // A second registration of an entity keeps the first list.
    core.setObjectAccess("partners", {});
    // Only the entries of the asked action come back, in the order given. Both spellings of the
    // user placeholder are filled in, while #entityname stays, because the table it stands for is
    // known only when a statement is translated. The list being there at all shows that the
    // second, empty registration was ignored.
    QCOMPARE(core.access().getFilters("partners", "SELECT"),
             (QStringList{"NATIVE SELECT 17, 17, #entityname", "native SELECT 2"}));
    // An entity registered with an empty list is known but allows nothing: hasFilters is true, yet
    // no action has a filter. This differs from one empty filter, which opens the table.
    core.setObjectAccess("goods", {});
    QVERIFY(core.access().hasFilters("goods"));
    QVERIFY(core.access().getFilters("goods", "SELECT").isEmpty());

    // The prefix is found in any case and behind a blank. Only the word is cut out; the rest is
    // handed on as SQL without being translated.
    QString filter = QStringLiteral(" native SELECT 1");
    QString sql;
    QVERIFY(!core.translateFilter(filter, sql).failed());
    QCOMPARE(sql, QStringLiteral(" SELECT 1"));
    // With nothing behind the prefix the filter counts as empty. The position 6 is the length of
    // the word, the place where the SQL should begin.
    filter = QStringLiteral("NATIVE");
    const ErrorCode empty = core.translateFilter(filter, sql);
    QCOMPARE(empty.code, 1);
    QCOMPARE(empty.position, quint64(6));

    // The variant form round-trips and replaces all entries.
    const QVariant variant = core.getObjectsAccessVariant();
    // Loading a variant drops what was there before, so partners is gone although the new map does
    // not mention it.
    core.setObjectsAccessFromVariant(QVariantMap{{QStringLiteral("orders"), QVariantList{}}});
    QVERIFY(!core.access().hasFilters("partners"));
    core.setObjectsAccessFromVariant(variant);
    // The UPDATE filter is back as well, so the saved form keeps the action of each entry.
    QCOMPARE(core.access().getFilters("partners", "UPDATE"), QStringList{"x"});

    // "#entityname" is the table's metabase alias, and for a part table its
    // owner's.
    core.clearObjectsAccess();
    // Filters are put into statements only when full access is off.
    core.setFullAccess(false);
    const QString byEntity = QStringLiteral("NATIVE SELECT uuid FROM s_service.rights WHERE entity = '#entityname'");
    core.setObjectAccess("partners", {AccessFilter("SELECT", byEntity)});
    core.setObjectAccess("orders", {AccessFilter("SELECT", byEntity)});
    QString generated;
    QVERIFY(!translate(core, QStringLiteral("SELECT c.Код FROM Контрагенты c"), true, false, generated).failed());
    QVERIFY(generated.contains(QStringLiteral("entity = 'Контрагенты'")));
    // The statement names the part table only, but the filter registered for orders is used, with
    // the owner's name filled in.
    QVERIFY(!translate(core, QStringLiteral("SELECT l.Код FROM СтрокиЗаказа l"), true, false, generated).failed());
    QVERIFY(generated.contains(QStringLiteral("entity = 'Заказы'")));

    // One empty filter opens everything and later filters are never read,
    // so a broken one behind it does no harm.
    core.clearObjectsAccess();
    core.setFullAccess(false);
    // The second filter is an open bracket and would fail if it were parsed, so the success below
    // shows that reading stopped at the first.
    core.setObjectAccess("partners", {AccessFilter("SELECT", QString()), AccessFilter("SELECT", QStringLiteral("("))});
    QVERIFY(!translate(core, QStringLiteral("SELECT c.Код FROM Контрагенты c"), true, false, generated).failed());
    // An empty filter leaves no condition at all, and the text has none of its own.
    QVERIFY(!generated.contains(QLatin1String("WHERE")));

    // A part table whose owner cannot be found is refused, not left open.
    core.findTable(QStringLiteral("СтрокиЗаказа"))->findField(QStringLiteral("Ссылка"))->type.idLinkTable = 999;
    // The owner's table is open to the user, so the refusal that follows can come only from the
    // link that leads nowhere.
    core.setObjectAccess("orders", {AccessFilter("SELECT", QString())});
    const ErrorCode unknownOwner =
        translate(core, QStringLiteral("SELECT l.Код FROM СтрокиЗаказа l"), true, false, generated);
    QCOMPARE(unknownOwner.code, 4);
}

// Checks the names given to select items: the alias a reader sees, and the field_N name used in
// the SQL. Both are written into the model while generating, which is why the model is kept.
void TestMetaQuerySql::selectItemsGetAliasesAndSqlNames()
{
    TranslatorCore core;
    mqfixture::fill(core);
    QueryInfoPtr root;
    QString sql;
    QVERIFY(!translate(core,
                       QStringLiteral("SELECT g.Наименование, g.Цена + 1, g.Код AS k, g.Поставщик.ИНН, g.Цена "
                                      "FROM Товары g"),
                       true, false, sql, &root).failed());
    QStringList pairs;
    for (const QueryExpression &e : root->selectList)
        pairs.append(e.alias + QLatin1Char('=') + e.fieldName);
    // A field without an alias takes the last name of its path, so g.Поставщик.ИНН gives ИНН. An
    // expression has no name to take and gets a made-up one, and a written alias such as k is left
    // alone.
    const QStringList expected{"Наименование=field_0", "Поле1=field_1", "k=field_2", "ИНН=field_3", "Цена=field_4"};
    QCOMPARE(pairs, expected);
    // A copy's references are its own, found by name in the copy.
    const QueryInfoPtr copy = root->deepCopy();
    // Clearing the aliases makes the copy ask for new ones. They can be found only if the copy's
    // references still lead to its own fields.
    for (QueryExpression &e : copy->selectList)
        e.alias.clear();
    QVERIFY(!core.generateSql(copy, true, false).failed());
    pairs.clear();
    for (const QueryExpression &e : copy->selectList)
        pairs.append(e.alias + QLatin1Char('=') + e.fieldName);
    // Item 3 is now called Код: its alias k was lost with the clearing, so it is named by its
    // field like the others.
    QCOMPARE(pairs, (QStringList{"Наименование=field_0", "Поле1=field_1", "Код=field_2", "ИНН=field_3",
                                 "Цена=field_4"}));
    // Two models with references of their own, so each has to be released.
    copy->releaseLinks();
    root->releaseLinks();
}

void TestMetaQuerySql::selectAliasesOfAWrappedSource_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("simple");
    // Pairs of alias and SQL name, in the order of the items.
    QTest::addColumn<QStringList>("aliases");

    // A join condition that walks a link wraps the entry it starts from
    // into a sub-query; the select items keep the names they are read by.
    QTest::newRow("wrapped, simple")
        << QStringLiteral("SELECT a.Наименование FROM Товары a LEFT JOIN Контрагенты k "
                          "ON a.Поставщик.Наименование = k.Наименование")
        << true << QStringList{"Наименование=field_0"};
    // The mode must not change the pairs: companion columns get no entry of their own in the list.
    QTest::newRow("wrapped, full")
        << QStringLiteral("SELECT a.Наименование, a.Цена AS p FROM Товары a LEFT JOIN Контрагенты k "
                          "ON a.Поставщик.Наименование = k.Наименование")
        << false << QStringList{"Наименование=field_0", "p=field_1"};
    // The select item follows the same link as the join condition, and an expression is mixed in;
    // neither may take its name from the sub-query's columns.
    QTest::newRow("wrapped, a link path and an expression")
        << QStringLiteral("SELECT a.Поставщик.ИНН, a.Цена + 1, a.Код FROM Товары a LEFT JOIN Контрагенты k "
                          "ON a.Поставщик.Наименование = k.Наименование")
        << true << QStringList{"ИНН=field_0", "Поле1=field_1", "Код=field_2"};
    // Two items may end up with the same alias when both are derived from field names. Only
    // aliases written in the text have to differ, as in e07duplicateAlias.
    QTest::newRow("wrapped, the joined entry's own item")
        << QStringLiteral("SELECT k.Наименование, a.Наименование FROM Товары a LEFT JOIN Контрагенты k "
                          "ON a.Поставщик.Наименование = k.Наименование")
        << true << QStringList{"Наименование=field_0", "Наименование=field_1"};
    // The entry o is wrapped, so its number is read from a column of the sub-query, field_9, while
    // t is the updated table and keeps its column id. The alias has to stay Номер although the SQL
    // name has changed.
    QTest::newRow("returning of a wrapped entry")
        << QStringLiteral("UPDATE Товары t SET Цена = 1 FROM Контрагенты c LEFT JOIN Заказы o "
                          "ON o.Контрагент.Наименование = c.Наименование WHERE t.Поставщик = c.Код "
                          "RETURNING o.Номер, t.Код")
        << true << QStringList{"Номер=field_9", "Код=id"};
    // For comparison, a condition that follows no link and so wraps nothing.
    QTest::newRow("plain condition")
        << QStringLiteral("SELECT a.Наименование FROM Товары a LEFT JOIN Контрагенты k ON a.Поставщик = k.Код")
        << true << QStringList{"Наименование=field_0"};
    QTest::newRow("no join") << QStringLiteral("SELECT a.Наименование FROM Товары a") << true
                             << QStringList{"Наименование=field_0"};
}

void TestMetaQuerySql::selectAliasesOfAWrappedSource()
{
    QFETCH(QString, text);
    QFETCH(bool, simple);
    QFETCH(QStringList, aliases);
    TranslatorCore core;
    mqfixture::fill(core);
    // Both ways in: the text translated as it is parsed, and a parsed model.
    QueryInfoPtr root;
    QVERIFY(!core.translateText(text, root, simple, false).failed());
    QStringList pairs;
    // A SELECT fills the one list and an UPDATE the other, so joining them serves every row.
    for (const QueryExpression &e : root->selectList + root->returning)
        pairs.append(e.alias + QLatin1Char('=') + e.fieldName);
    QCOMPARE(pairs, aliases);
    // The pointer is used again below, so the first model has to be released before it is
    // replaced.
    root->releaseLinks();

    QString sql;
    // The second way uses the same engine, so it also runs on whatever the first has left there.
    QVERIFY(!translate(core, text, simple, false, sql, &root).failed());
    pairs.clear();
    for (const QueryExpression &e : root->selectList + root->returning)
        pairs.append(e.alias + QLatin1Char('=') + e.fieldName);
    QCOMPARE(pairs, aliases);
    root->releaseLinks();
}

// A star over an entry wrapped into a sub-query for its join condition
// reads the entry's own columns there (before, only the paths the
// sub-query selected); the same SQL again from the kept model. A wrap
// under named items selects only their paths.
// The star over a FROM list with an entry wrapped for its join condition
// reads each entry's own columns, the wrapped one's through the whole row
// its sub-query selects, and none of the columns the wrap adds for the
// condition's path.
void TestMetaQuerySql::starOverAWrappedSource_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("simple");
    // Only the beginning of the SQL and one piece of the sub-query are compared, so these rows do
    // not depend on the rest of the statement.
    QTest::addColumn<QString>("outerList");
    QTest::addColumn<QString>("subHead");
    const QString join = QStringLiteral(" FROM Товары a LEFT JOIN Контрагенты k "
                                        "ON a.Поставщик.Наименование = k.Наименование");
    // Inside the sub-query goods0 AS zv_own selects the whole row as one value, and (q2.zv_own).*
    // unfolds it outside; PostgreSQL needs the brackets for that. The column field_3 serves the
    // join condition and stays out of the star's list, which q2.* would not achieve.
    QTest::newRow("star") << QStringLiteral("SELECT *") + join << true
                          << QStringLiteral("SELECT \n(q2.zv_own).*, partners1.*\nFROM")
                          << QStringLiteral("(SELECT \ngoods0 AS zv_own,\n joinsupplier_id1.name AS field_3,");
    // The named item behind the star is field_1, as the star counts as one item. Its value is read
    // from a column of its own in the sub-query and not out of zv_own.
    QTest::newRow("star and a named item, full mode")
        << QStringLiteral("SELECT *, a.Цена") + join << false
        << QStringLiteral("SELECT \n(q3.zv_own).*, partners1.*,\n q3.field_4 AS field_1,")
        << QStringLiteral("(SELECT \ngoods0 AS zv_own,\n");
    // The order of the star's list follows the FROM list, so the wrapped entry comes second here.
    QTest::newRow("wrapped entry joined second")
        << QStringLiteral("SELECT * FROM Контрагенты k LEFT JOIN Товары a ON k.Наименование = a.Поставщик.Наименование")
        << true << QStringLiteral("SELECT \npartners0.*, (q2.zv_own).*\nFROM")
        << QStringLiteral("(SELECT \ngoods0 AS zv_own,\n joinsupplier_id1.name AS field_3,");
}

// Compares the start of the statement and of the sub-query, and then checks that a second
// translation and a list of named items behave as expected.
void TestMetaQuerySql::starOverAWrappedSource()
{
    QFETCH(QString, text);
    QFETCH(bool, simple);
    QFETCH(QString, outerList);
    QFETCH(QString, subHead);
    TranslatorCore core;
    mqfixture::fill(core);
    QString sql;
    QVERIFY(!translate(core, text, simple, false, sql).failed());
    QVERIFY2(sql.startsWith(outerList), qPrintable(sql));
    QVERIFY2(sql.contains(subHead), qPrintable(sql));
    // goods0 exists only inside the sub-query, so a star on it outside would be invalid SQL.
    QVERIFY2(!sql.contains(QStringLiteral("goods0.*")), qPrintable(sql));
    QString again;
    QVERIFY(!translate(core, text, simple, false, again).failed());
    QCOMPARE(again, sql);
    // Named select items alone keep the wrap to the paths they read.
    const QString join = QStringLiteral(" FROM Товары a LEFT JOIN Контрагенты k "
                                        "ON a.Поставщик.Наименование = k.Наименование");
    // The names are Cyrillic, so the narrow strings have to be read as UTF-8 before the join is
    // added. No star may be left, and the whole row must not be selected when nobody asks for it.
    for (const char *named : {"SELECT a.Наименование", "SELECT a.Наименование, a.Цена AS p"}) {
        QVERIFY(!translate(core, QString::fromUtf8(named) + join, true, false, sql).failed());
        QVERIFY2(!sql.contains(QStringLiteral(".*")) && !sql.contains(QStringLiteral("zv_own")), qPrintable(sql));
    }
}

// Functions that read engine options or build and compare arrays.
void TestMetaQuerySql::optionsAndArrays()
{
    TranslatorCore core;
    mqfixture::fill(core);
    // The value is put into the SQL as it stands, 0.2 without quotes, so an option has to hold
    // valid SQL.
    core.setOption(QStringLiteral("rate"), QStringLiteral("0.2"));
    QString sql;
    QVERIFY(!translate(core, QStringLiteral("SELECT M_GET_OPTION('rate'), M_GET_OPTION('none'), M_ARRAY(1, 'a'), "
                                            "M_IS_INTERSECT(g.Код, g.Цена) FROM Товары g"),
                       true, false, sql).failed());
    // An option that was not set gives an empty string literal and no error. M_IS_INTERSECT
    // becomes PostgreSQL's overlap operator with each side in brackets.
    QCOMPARE(sql, QStringLiteral("SELECT \n0.2 AS field_0,\n'' AS field_1,\n ARRAY[ 1 , 'a']  AS field_2,\n"
                                 "( goods0.id) && ( goods0.price)  AS field_3\nFROM\ns_content.goods AS goods0  "));
    // With companion columns an item without display text is refused.
    QCOMPARE(translate(core, QStringLiteral("SELECT M_GET_OPTION('rate') FROM Товары g"), false, false, sql).code, 2);
}

// Each row is one complete literal of the query language with its quotes. The contents resemble
// the end of a string, a comment or the optional marker, and have to remain plain text.
void TestMetaQuerySql::generatedSqlNeverCarriesALiteralOpen_data()
{
    QTest::addColumn<QString>("literal");
    // The doubled quote is part of the text, so the words after it still belong to the literal.
    QTest::newRow("quote") << QStringLiteral("'x'' OR 1=1 --'");
    // In the query this is a backslash before a doubled quote. If the backslash were written out
    // undoubled in an E string, it would take one quote with it and the literal would end early.
    QTest::newRow("backslash quote") << QStringLiteral("'x\\'' OR 1=1 --'");
    // The literal contains the text that introduces an optional condition, which must not be
    // mistaken for a second one.
    QTest::newRow("optional marker") << QStringLiteral("'--#m_optional#p--'");
    // A real line break stands inside the literal. M_OPTIONAL puts its condition in a line
    // comment, and a break would end that comment in the middle of the text.
    QTest::newRow("line break") << QStringLiteral("'a\n) OR 1=1 --'");
}

// Puts the literal inside M_OPTIONAL, where the condition sits in an SQL line comment, and checks
// that the comment keeps it whole.
void TestMetaQuerySql::generatedSqlNeverCarriesALiteralOpen()
{
    QFETCH(QString, literal);
    TranslatorCore core;
    mqfixture::fill(core);
    QString sql;
    const ErrorCode e = translate(core, QStringLiteral("SELECT g.Код FROM Товары g WHERE M_OPTIONAL(g.Наименование = ")
                                            + literal + QStringLiteral(" AND g.Код = :p)"),
                                  true, false, sql);
    QVERIFY2(!e.failed(), qPrintable(e.message()));
    // Everything after the statement's own marker stays on one line, and
    // the text holds exactly one marker.
    QCOMPARE(sql.count(QStringLiteral("--#m_optional#")), 1);
    const QString tail = sql.mid(sql.indexOf(QStringLiteral("--#m_optional#")));
    // The only line break is the one that closes the comment at the end, which the last check
    // confirms.
    QCOMPARE(tail.count(QLatin1Char('\n')), 1);
    // A carriage return also ends a line comment in PostgreSQL, so it is not allowed either.
    QVERIFY(!tail.contains(QLatin1Char('\r')));
    QVERIFY(tail.endsWith(QLatin1Char('\n')));
}

void TestMetaQuerySql::keptFilterSqlFollowsTheMetadata()
{
    // The SQL of an access filter is kept between statements; a change of
    // the metadata (a record edited through findTable, tables loaded again)
    // must show in the next statement.
    TranslatorCore core;
    mqfixture::fill(core);
    mqfixture::applyAccess(core);
    const QString text = QStringLiteral("SELECT c.Код FROM Контрагенты c");
    QString sql;
    // Leaves the first SQL in sql as the baseline for the end of the test. The second translation
    // inside the helper makes sure that the kept filter has been used once before the metadata
    // changes.
    QVERIFY2(translatedAlikeTwice(core, text, QStringLiteral(".rating > 17 - 14"), sql), qPrintable(sql));
    QString again;

    // Changes the column's name directly in the loaded table, without telling the engine through a
    // call of its own. The filter's SQL has to follow all the same.
    core.findTable(QStringLiteral("Контрагенты"))->findField(QStringLiteral("Рейтинг"))->nameShort =
        QStringLiteral("score");
    QVERIFY(!translate(core, text, true, false, again).failed());
    QVERIFY2(again.contains(QLatin1String(".score > 17 - 14")), qPrintable(again));
    QVERIFY(!again.contains(QLatin1String("rating")));

    // Both lists have to be emptied before fill adds them again. The rights are not touched by
    // this, as the last comparison still expects the filter.
    core.clearTables();
    core.clearComplexTypes();
    mqfixture::fill(core);
    QVERIFY(!translate(core, text, true, false, again).failed());
    // Back to the exact first SQL, so neither the renamed column nor the reload has left a trace.
    QCOMPARE(again, sql);
}

void TestMetaQuerySql::keptAccessSqlFollowsTheRights()
{
    // The translated filters of a table are kept per action; every change
    // of the rights must show in the next statement.
    TranslatorCore core;
    mqfixture::fill(core);
    mqfixture::applyAccess(core);
    // Partners are reached through a link only, so their filter shows in the ON of the added join.
    const QString text = QStringLiteral("SELECT g.Поставщик.Наименование FROM Товары g");
    const QString insert = QStringLiteral("INSERT INTO Контрагенты (Наименование) VALUES ('x')");
    QString sql;
    QVERIFY2(translatedAlikeTwice(core, text, QStringLiteral(".rating > 17 - 14"), sql), qPrintable(sql));
    QString again;
    // Another action of the same table has filters of its own.
    QVERIFY(!translate(core, insert, true, false, again).failed());
    // The INSERT filter is a different one, so finding the SELECT filter's text here would mean
    // that the two were mixed up.
    QVERIFY2(again.contains(QLatin1String(".rating > 0")), qPrintable(again));
    QVERIFY(!again.contains(QLatin1String("17 - 14")));

    // The user's id is part of the filter's SQL, so text kept for user 17 must not be used for
    // user 18.
    core.setCurrentUserId(18);
    QVERIFY(!translate(core, text, true, false, again).failed());
    QVERIFY2(again.contains(QLatin1String(".rating > 18 - 14")), qPrintable(again));

    const QVariant saved = core.getObjectsAccessVariant();
    // Clearing removes the goods as well, and as the main table they would then be refused. They
    // are opened again with an empty filter, so that only the partners change.
    core.clearObjectsAccess();
    core.setObjectAccess("goods", {AccessFilter("SELECT", QString())});
    core.setObjectAccess("partners", {AccessFilter("SELECT", QStringLiteral("NATIVE SELECT 'p1'"))});
    QVERIFY(!translate(core, text, true, false, again).failed());
    QVERIFY2(again.contains(QLatin1String("SELECT 'p1'")), qPrintable(again));
    QVERIFY(!again.contains(QLatin1String("rating")));

    core.clearObjectsAccess();
    core.setObjectAccess("goods", {AccessFilter("SELECT", QString())});
    // Partners now have no entry at all. As they are only joined, the statement succeeds with
    // FALSE in the join.
    QVERIFY(!translate(core, text, true, false, again).failed());
    QVERIFY2(again.contains(QLatin1String("FALSE")), qPrintable(again));

    // The saved rights return while the user is still 18, so the expected number is 18 until the
    // id is set back.
    core.setObjectsAccessFromVariant(saved);
    QVERIFY(!translate(core, text, true, false, again).failed());
    QVERIFY2(again.contains(QLatin1String(".rating > 18 - 14")), qPrintable(again));
    core.setCurrentUserId(17);
    QVERIFY(!translate(core, text, true, false, again).failed());
    // Same rights and same user as at the start, so the SQL has to be the same to the letter.
    QCOMPARE(again, sql);

    // A filter may name the user in any letter case ("#CurrentUserID"
    // reaches the parser as written): the SQL kept for its text is the
    // first user's, and the next user must not get it.
    core.clearObjectsAccess();
    core.setObjectAccess("goods", {AccessFilter("SELECT", QString())});
    core.setObjectAccess("partners", {AccessFilter("SELECT", QStringLiteral("SELECT c.УУИД FROM Контрагенты c "
                                                                           "WHERE c.Рейтинг = #CurrentUserID"))});
    // The third turn returns to the first user, which would also show SQL that was kept for 18 and
    // handed to 17.
    for (const quint64 user : {quint64(17), quint64(18), quint64(17)}) {
        core.setCurrentUserId(user);
        QVERIFY(!translate(core, text, true, false, again).failed());
        QVERIFY2(again.contains(QLatin1String(".rating = ") + QString::number(user)), qPrintable(again));
    }
}

// Each row compares the whole SQL in simple mode.
void TestMetaQuerySql::typeAliasOfFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The type depends on which part is filled, so it is decided per row by a CASE, with the parts
    // in the same order as when the value is read.
    QTest::newRow("complex owner") << QStringLiteral("SELECT M_TYPE_ALIAS(s.Владелец) AS t, s.Количество FROM Остатки s")
        << QStringLiteral("SELECT \n"
               "  CASE\n"
               "  WHEN stock0.owner_1 IS NOT NULL THEN 'СсылкаКонтрагенты'\n"
               "  WHEN stock0.owner_2 IS NOT NULL THEN 'СсылкаЗаказы'\n"
               " END  AS field_0,\n"
               " stock0.qty AS field_1\n"
               "FROM\n"
               "s_content.stock AS stock0  ");
    // A link with one target has a fixed type, so a constant is enough and partners are not
    // joined.
    QTest::newRow("link") << QStringLiteral("SELECT M_TYPE_ALIAS(g.Поставщик) AS t FROM Товары g")
        << QStringLiteral("SELECT \n"
               "  'СсылкаКонтрагенты' AS field_0\n"
               "FROM\n"
               "s_content.goods AS goods0 ");
    // The second item is a constant too, but its path still follows the link and so leaves its
    // join in the SQL.
    QTest::newRow("plain field and link path") << QStringLiteral("SELECT M_TYPE_ALIAS(g.Цена) AS t, M_TYPE_ALIAS(g.Поставщик.Наименование) AS u FROM Товары g")
        << QStringLiteral("SELECT \n"
               "  'Число' AS field_0,\n"
               "  'Строка' AS field_1\n"
               "FROM\n"
               "s_content.goods AS goods0  \n"
               "LEFT JOIN s_content.partners AS joinsupplier_id2\n"
               "ON joinsupplier_id2.id=goods0.supplier_id ");
    // A calculated field has the type of what it stands for, here a text.
    QTest::newRow("calculated field") << QStringLiteral("SELECT M_TYPE_ALIAS(g.Название) AS t FROM Товары g")
        << QStringLiteral("SELECT \n"
               "  'Строка' AS field_0\n"
               "FROM\n"
               "s_content.goods AS goods0 ");
}

void TestMetaQuerySql::typeAliasOfFields()
{
    // M_TYPE_ALIAS writes the quoted type alias of a field (for a complex
    // field, one per part); the engine makes that text only for it.
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TranslatorCore core;
    mqfixture::fill(core);
    QString sql;
    QVERIFY(!translate(core, text, true, false, sql).failed());
    // The exact text is checked in simple mode only; full mode gets the two narrower checks below.
    QCOMPARE(sql, expected);
    // With companion columns the alias has no type of its own: its type
    // column is NULL (it was left blank, which is no SQL).
    QVERIFY(!translate(core, text, false, false, sql).failed());
    // The first check finds the NULL, the second makes sure that no type column consists of just
    // its name, with nothing before AS.
    QVERIFY2(sql.contains(QLatin1String("NULL AS field_0_type")), qPrintable(sql));
    QVERIFY2(!sql.contains(QRegularExpression(QStringLiteral("\\n\\s*AS field_\\d+_type"))), qPrintable(sql));
}

// Translates a few texts on one thread and then has several threads repeat them on the same
// engine, comparing each result with the first.
void TestMetaQuerySql::translationsOnSeveralThreadsAgree()
{
    // One engine serves every thread; translations only read it.
    TranslatorCore core;
    mqfixture::fill(core);
    mqfixture::applyAccess(core);
    // Chosen to touch different paths: formulas with a hierarchy, links over several tables, a
    // text that fails, and an UPDATE whose condition follows a link.
    const QStringList texts{
        QStringLiteral("SELECT g.Поставщик, g.Название, g.ЧислоСтрок FROM Товары g WHERE g.Код ВИЕРАРХИИ(1)"),
        QStringLiteral("ВЫБРАТЬ l.Товар.Поставщик.Наименование ИЗ СтрокиЗаказа l ГДЕ l.Ссылка.Номер = :n"),
        QStringLiteral("SELECT c.Родитель FROM Категории c"),
        QStringLiteral("UPDATE СтрокиЗаказа SET Количество = 1 WHERE Ссылка.Номер = 'A-1'")};
    // Made before the threads start. A failed text is entered as its error code, so failures are
    // compared just like SQL.
    QStringList expected;
    for (const QString &text : texts) {
        QString sql;
        const ErrorCode e = translate(core, text, false, false, sql);
        expected.append(e.failed() ? QString::number(e.code) : sql);
    }
    // The threads only count; the comparison macros are left to the main thread, because on
    // failure they return from the function they are used in.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    // Four threads with 50 rounds over four texts give 800 translations. Capturing by reference is
    // allowed because the threads are joined before the local variables go out of scope.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
                for (int i = 0; i < texts.size(); ++i) {
                    QString sql;
                    const ErrorCode e = translate(core, texts.at(i), false, false, sql);
                    if ((e.failed() ? QString::number(e.code) : sql) != expected.at(i))
                        ++mismatches;
                }
        });
    // Every thread has to end before the counter is read and before the engine is destroyed.
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(mismatches.load(), 0);
    // Makes sure that the third text really takes the error path and that its code 10 was
    // compared, not some SQL.
    QCOMPARE(expected.at(2), QStringLiteral("10"));
}


// A field of the system link type (a record id of any table, no table of
// its own) is read as the id it holds: no join, no view, in conditions as
// in select lists.
void TestMetaQuerySql::linkWithoutTableIsAPlainId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("simple");
    QTest::addColumn<QString>("sql");
    // As the left side of a comparison the field is just its column.
    QTest::newRow("where") << QStringLiteral("SELECT o.Номер FROM Заказы o WHERE o.Автор = 5") << true
        << QStringLiteral(R"sql(SELECT 
 orders0.num AS field_0
FROM
s_content.orders AS orders0  
WHERE
 orders0.author_id = 5)sql");
    // In simple mode it looks like any plain column.
    QTest::newRow("selectSimple") << QStringLiteral("SELECT o.Автор, o.Номер FROM Заказы o") << true
        << QStringLiteral(R"sql(SELECT 
 orders0.author_id AS field_0,
 orders0.num AS field_1
FROM
s_content.orders AS orders0  )sql");
    // In full mode the view repeats the id, as there is no table to take a display text from, and
    // no join is added.
    QTest::newRow("selectFull") << QStringLiteral("SELECT o.Автор FROM Заказы o WHERE o.Автор IN (1, 2)") << false
        << QStringLiteral(R"sql(SELECT 
 orders0.author_id AS field_0,
 orders0.author_id AS field_0_view,
3 AS field_0_type
FROM
s_content.orders AS orders0   
WHERE
 orders0.author_id IN ( 1 , 2))sql");
}

// The field is not in the fixture, so it has to be added before the text is translated.
void TestMetaQuerySql::linkWithoutTableIsAPlainId()
{
    QFETCH(QString, text);
    QFETCH(bool, simple);
    QFETCH(QString, sql);
    TranslatorCore core;
    mqfixture::fill(core);
    // The change affects this engine only. Each row builds its own, so the field is added once per
    // engine.
    core.findTable(QStringLiteral("Заказы"))
        ->addField(QStringLiteral("Автор"), QStringLiteral("author_id"), 3, QStringLiteral("СсылкаНаЗапись"), "link", 0);
    QString generated;
    const ErrorCode e = translate(core, text, simple, false, generated);
    QVERIFY2(!e.failed(), qPrintable(e.message()));
    QCOMPARE(generated, sql);
}
// Runs the slots under a QCoreApplication, without a GUI. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMetaQuerySql)
#include "tst_metaquerysql.moc"
