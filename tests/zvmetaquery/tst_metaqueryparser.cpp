/*
 * Checks the query model from both ends: what the parser builds from a text, and what the text
 * writer and the SQL generator make of that model. Most tests go through parsed(), which turns a
 * text into a QueryInfo tree, and compare flattened expressions, node names or generated SQL; the
 * later ones build QueryInfo, NameIndex or FieldItemList by hand. All tests share one translator
 * core, filled anew before each run, while the trees belong to the test that made them. Expected
 * names such as f1 or q4 come from running numbers, so a change in an input text can shift them.
 */
#include "metaqueryfixture.h"

#include <QtTest>

class TestMetaQueryParser : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() before every test function and again before every data row, so the same
    // core is filled many times over. A setting made in one test, such as the user id 17 in
    // expressionElements, isn't undone here.
    void init() { mqfixture::fill(core); }

    void subQueriesGetNodesOfTheirOwn();
    void withRecursiveAndUnionParts();
    void conflictClauseIsCutOut();
    void expressionElements_data();
    void expressionElements();
    void fieldPathsSplitAtTypeQualifier_data();
    void fieldPathsSplitAtTypeQualifier();
    void typeQualifiersSpreadPerRun();
    void fragmentsParseIntoAnExistingQuery();
    void modelLookupsAndEdits();
    void copySharesChildrenButNotClauses();
    void deepCopySharesNothing();
    void releasedTreeIsFreed();
    void textWriterLayout();
    void roundTripGivesSameSql_data();
    void roundTripGivesSameSql();
    void unreadableTextIsRefused_data();
    void unreadableTextIsRefused();
    void longClausesParseAsFromACopiedList_data();
    void longClausesParseAsFromACopiedList();
    void listsKeepSqlNamesInPlace();
    void fieldItemListKeepsItemsInPlace();
    void nameIndexKeepsTheFirstNumberOfAName();
    void fieldReferencesFoundByName_data();
    void fieldReferencesFoundByName();

private:
    // Gives the tree, or null when the text is refused; the warning then tells the code, the
    // message and the position. Callers check the result with QVERIFY before they use it, since a
    // QVERIFY in here could leave only this helper and not the test.
    QueryInfoPtr parsed(const QString &text)
    {
        QueryInfoPtr root;
        const ErrorCode e = core.parseText(text, root);
        if (e.failed())
            qWarning() << e.code << e.message() << e.position;
        return e.failed() ? nullptr : root;
    }
    // Flattens an expression to "kind:text" pairs with blanks between them, so that one string
    // comparison covers the number, the order, the kinds and the texts of its elements. An
    // expression without elements gives an empty string, which is how the tests state "no WHERE".
    QString elements(const QueryExpression &e)
    {
        QStringList parts;
        for (const auto &el : e.elements)
            parts.append(QString::fromLatin1(el.kind) + QLatin1Char(':') + el.text);
        return parts.join(QLatin1Char(' '));
    }

    // One core for all the tests of the class; QtTest runs them on a single object.
    TranslatorCore core;
};

void TestMetaQueryParser::subQueriesGetNodesOfTheirOwn()
{
    QueryInfoPtr root = parsed(QStringLiteral("SELECT * FROM (SELECT 1) s"));
    QVERIFY(root);
    QCOMPARE(root->subQueries.size(), 1);
    // A sub-query is numbered by the index of its first token, counted from 0: SELECT, *, FROM and
    // the bracket are 0 to 3, so the inner SELECT is 4.
    QCOMPARE(root->subQueries.first()->name, QStringLiteral("q4"));
    // A sub-query in FROM has no parent node, while the one in the select list below is tied to
    // the query around it.
    QVERIFY(!root->subQueries.first()->parentNode());
    QCOMPARE(root->sources.first().kind, QByteArray("query"));
    QCOMPARE(root->sources.first().alias, QStringLiteral("s"));

    root = parsed(QStringLiteral("SELECT (SELECT 1) x FROM Товары"));
    QVERIFY(root);
    QCOMPARE(root->subQueries.first()->name, QStringLiteral("q2"));
    QCOMPARE(root->subQueries.first()->parentNode(), root);
    // The brackets stay in the expression as text elements, and the sub-query between them is a
    // reference by name to the node held in subQueries.
    QCOMPARE(elements(root->selectList.first()), QStringLiteral("text:( query:q2 text:)"));
    QCOMPARE(root->selectList.first().alias, QStringLiteral("x"));
}

void TestMetaQueryParser::withRecursiveAndUnionParts()
{
    QueryInfoPtr root = parsed(QStringLiteral("WITH RECURSIVE r AS (SELECT 1 UNION SELECT n FROM r) SELECT * FROM r"));
    QVERIFY(root);
    // A WITH query takes the prefix "qwith" and, like the others, the index of its first token:
    // WITH, RECURSIVE, r, AS and the bracket come before it.
    const QueryInfoPtr with = root->findSubQuery(QStringLiteral("qwith5"));
    QVERIFY(with);
    QCOMPARE(with->alias, QStringLiteral("r"));
    QVERIFY(with->withRecursive);
    QCOMPARE(with->unionParts.size(), 1);
    // The second part of the recursive query lists the query itself among its WITH queries, which
    // is what lets the "FROM r" inside it refer to its own result.
    QCOMPARE(with->unionParts.first()->withQueries.first(), with);
    QCOMPARE(root->sources.first().kind, QByteArray("queryWith"));

    root = parsed(QStringLiteral("SELECT a.Код FROM Товары a UNION all SELECT b.Код FROM Товары b "
                                 "EXCEPT SELECT c.Код FROM Товары c"));
    QVERIFY(root);
    // The parts hang on the first statement in the order of the text.
    QCOMPARE(root->unionParts.size(), 2);
    // The type is kept in one spelling: "UNION all" in the text becomes "UNION ALL".
    QCOMPARE(root->unionParts.first()->unionType, QStringLiteral("UNION ALL"));
    QCOMPARE(root->unionParts.last()->unionType, QStringLiteral("EXCEPT"));
    QVERIFY(root->unionParts.first()->unionParts.isEmpty());
}

void TestMetaQueryParser::conflictClauseIsCutOut()
{
    // The bracketed name after ON CONFLICT goes to the conflict target and not to the insert
    // fields, so each list holds one entry although "Номер" stands in the text twice. The word DO
    // isn't kept; the action starts with what follows it.
    QueryInfoPtr root = parsed(QStringLiteral("INSERT INTO Заказы (Номер) VALUES (1) ON CONFLICT (Номер) DO NOTHING"));
    QVERIFY(root);
    QCOMPARE(root->insertFields.size(), 1);
    QCOMPARE(elements(root->insertValues.first()), QStringLiteral("text:( value:1 text:)"));
    QCOMPARE(root->conflictTarget.size(), 1);
    QCOMPARE(elements(root->conflictAction), QStringLiteral("text:NOTHING"));

    QueryInfoPtr failed;
    // ON without CONFLICT after it is a syntax error. The position is the character offset of the
    // word ON, counted from 0, not of the word that follows.
    const ErrorCode e = core.parseText(QStringLiteral("INSERT INTO Заказы (Номер) VALUES (1) ON x"), failed);
    QCOMPARE(e.code, 2);
    QCOMPARE(e.position, quint64(38));
}

void TestMetaQueryParser::expressionElements_data()
{
    // The select column holds the items of the select list joined by "|", each in the form that
    // elements() gives.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("where");

    QTest::newRow("literals") << QStringLiteral("SELECT 'abc', 12 FROM Товары g WHERE ИСТИНА")
                              << QStringLiteral("value:'abc'|value:12") << QStringLiteral("value:TRUE");
    // Both spellings after "#" are replaced by the current user's id while the text is parsed, and
    // case doesn't matter. The same word after ":" stays an ordinary parameter.
    QTest::newRow("user id") << QStringLiteral("SELECT #CurrentUserId, #userid, :CurrentUserId FROM Товары")
                             << QStringLiteral("value:17|value:17|param:CurrentUserId") << QString();
    // A list operator becomes a function element, and the bracketed list belongs to that call.
    // Fields and functions are numbered apart: the field of the condition is f1 after the selected
    // f0, while the call is func0.
    QTest::newRow("list operator") << QStringLiteral("SELECT g.Код FROM Товары g WHERE g.Код в (1, 2)")
                                   << QStringLiteral("field:f0") << QStringLiteral("field:f1 func:func0");
    // ON with its bracket is read as a call. The field inside the bracket takes f0, which is why
    // the selected price is f1 although it is the only field seen at this level.
    QTest::newRow("distinct on") << QStringLiteral("SELECT DISTINCT ON (g.Код) g.Цена FROM Товары g")
                                 << QStringLiteral("text:DISTINCT func:func0 field:f1") << QString();
    // Russian operators are stored in their English form. NOT is a plain text element, not an
    // operator.
    QTest::newRow("russian logic") << QStringLiteral("SELECT 1 FROM Товары g WHERE g.Код ЕСТЬ NULL ИЛИ NOT g.Код > 1 И 1 = 1")
                                   << QStringLiteral("value:1")
                                   << QStringLiteral("field:f0 oper:IS value:NULL oper:OR text:NOT field:f1 oper:> value:1 "
                                                     "oper:AND value:1 oper:= value:1");
    // Any word after ":" names a parameter, keywords included.
    QTest::newRow("keyword parameter names")
        << QStringLiteral("SELECT :select FROM Товары g WHERE g.Цена > :from AND g.Цена < :to OR g.Код = :Где")
        << QStringLiteral("param:select")
        << QStringLiteral("field:f0 oper:> param:from oper:AND field:f1 oper:< param:to oper:OR field:f2 oper:= param:Где");
    // A bare word in ORDER BY that repeats a select alias stays an "id" element, whereas a field
    // path gets a field reference. The test body checks both for this row.
    QTest::newRow("order alias") << QStringLiteral("SELECT g.Код AS k FROM Товары g ORDER BY k, g.Цена")
                                 << QStringLiteral("field:f0") << QString();
}

void TestMetaQueryParser::expressionElements()
{
    QFETCH(QString, text);
    QFETCH(QString, select);
    QFETCH(QString, where);
    // Set before the parse, because the parse already writes the id into the elements as a value.
    core.setCurrentUserId(17);
    QueryInfoPtr root = parsed(text);
    QVERIFY(root);
    QStringList items;
    for (const QueryExpression &e : root->selectList)
        items.append(elements(e));
    QCOMPARE(items.join(QLatin1Char('|')), select);
    QCOMPARE(elements(root->where), where);
    // QByteArray compares the characters of the tag; two plain char pointers would be compared by
    // address.
    if (QTest::currentDataTag() == QByteArray("order alias")) {
        QCOMPARE(elements(root->orderBy.at(0)), QStringLiteral("id:k"));
        QCOMPARE(elements(root->orderBy.at(1)), QStringLiteral("field:f1"));
    }
    // The name of the call is kept in capitals although the text spells the operator in small
    // letters.
    if (QTest::currentDataTag() == QByteArray("list operator"))
        QCOMPARE(root->functions.value(QStringLiteral("func0")).functionName, QStringLiteral("В"));
}

void TestMetaQueryParser::fieldPathsSplitAtTypeQualifier_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("qualifier");

    QTest::newRow("plain") << QStringList{"Документ", "Номер"} << QStringList{"Документ", "Номер"} << QString();
    // The path ends at "::" and the next entry is the type. What follows the type, here "Ссылка",
    // ends up in neither of the two.
    QTest::newRow("qualified") << QStringList{"Поле", "::", "Тип", "Ссылка"} << QStringList{"Поле"} << QStringLiteral("Тип");
    // A "::" at the end of the list has no type after it: the qualifier stays empty and the path
    // is still cut.
    QTest::newRow("qualifier missing") << QStringList{"Поле", "::"} << QStringList{"Поле"} << QString();
    QTest::newRow("no path") << QStringList{"::", "Тип"} << QStringList() << QStringLiteral("Тип");
}

void TestMetaQueryParser::fieldPathsSplitAtTypeQualifier()
{
    QFETCH(QStringList, path);
    QFETCH(QStringList, parts);
    QFETCH(QString, qualifier);
    const QueryFieldItem item(QStringLiteral("f0"), path);
    QCOMPARE(item.pathParts, parts);
    QCOMPARE(item.typeQualifier, qualifier);
}

void TestMetaQueryParser::typeQualifiersSpreadPerRun()
{
    QueryInfoPtr root = parsed(QStringLiteral("SELECT 1 FROM Остатки s WHERE s.Владелец = :o::СсылкаЗаказы "
                                              "И s.Товар = 1"));
    QVERIFY(root);
    // The type is written at the parameter, but it reaches the field on the other side of the
    // comparison as well: f0 is s.Владелец.
    QCOMPARE(root->findNamedItem(QStringLiteral("f0"))->typeQualifier, QStringLiteral("СсылкаЗаказы"));
    // The Russian AND ends the run as the English one does.
    QVERIFY(root->findNamedItem(QStringLiteral("f1"))->typeQualifier.isEmpty());

    // Two different types within one run can't both apply, so the text is refused, and the error
    // carries the second of them.
    QueryInfoPtr failed;
    const ErrorCode e = core.parseText(QStringLiteral("SELECT 1 FROM Остатки s WHERE s.Владелец = :a::X + :b::Y"), failed);
    QCOMPARE(e.code, 19);
    QCOMPARE(e.text, QStringLiteral("Y"));
}

void TestMetaQueryParser::fragmentsParseIntoAnExistingQuery()
{
    QueryInfoPtr root = parsed(QStringLiteral("SELECT g.Код FROM Товары g WHERE g.Цена > 1"));
    QVERIFY(root);
    // One more select item, as a query object's addField does.
    TokenList tokens = core.tokenize(QStringLiteral("g.Наименование AS n"));
    quint64 position = 0;
    BracketStack stack;
    QVERIFY(!core.parse(tokens, position, root, stack, "query", "SELECT_KW").failed());
    QCOMPARE(root->selectList.size(), 2);
    QCOMPARE(root->selectList.last().alias, QStringLiteral("n"));
    // A further condition is appended to the WHERE elements (addWhere puts
    // the AND in between).
    root->where.addElement("oper", QStringLiteral("AND"));
    tokens = core.tokenize(QStringLiteral("g.Код < 9"));
    // The index counts within the new token list, so it has to go back to the start; left at the
    // end of the previous list it would point past or into the middle of this one.
    position = 0;
    QVERIFY(!core.parse(tokens, position, root, stack, "query", "WHERE_KW").failed());
    // Fragments go on with the node's own numbering: g.Код is f0, g.Цена f1, the added
    // g.Наименование f2, and so the g.Код of the new condition is f3.
    QCOMPARE(elements(root->where), QStringLiteral("field:f1 oper:> value:1 oper:AND field:f3 oper:< value:9"));
    // A source and its join condition (addSource, addLinkCondition).
    tokens = core.tokenize(QStringLiteral("Контрагенты c"));
    // The call wants a list of expressions, but the parsed source arrives in the node's sources,
    // where the next line finds it as the last one.
    QVector<QueryExpression> scratch;
    QVERIFY(!core.parseClauseList(tokens, scratch, root, "from", "from").failed());
    QCOMPARE(root->sources.last().getName(), QStringLiteral("c"));
    tokens = core.tokenize(QStringLiteral("c.Код = g.Поставщик"));
    // The condition is read straight into the source added just before. It has to follow that
    // step, since the alias "c" is only known to the node from then on and the last source is the
    // one it belongs to.
    QVERIFY(!core.parseClauseExpression(tokens, root->sources.last().joinCondition, root, "cond", "begin").failed());
    // The source was parsed without a join word, so its join type is set by hand before the SQL is
    // generated.
    root->sources.last().joinType = "LEFT";
    QVERIFY(!core.generateSql(root, true, false).failed());
    QCOMPARE(root->sqlText, QStringLiteral("SELECT \n goods0.id AS field_0,\n goods0.name AS field_1\nFROM\n"
                                           "s_content.goods AS goods0   \nLEFT JOIN s_content.partners AS partners1\n"
                                           "ON  partners1.id = goods0.supplier_id\n    \nWHERE\n"
                                           " goods0.price > 1 AND goods0.id < 9"));
}

void TestMetaQueryParser::modelLookupsAndEdits()
{
    // The second argument is the number from which the node names its fields. A path takes one
    // number however many parts it has: two paths give f12 and f13 and leave the counter at 14.
    QueryInfo node(QStringLiteral("query0"), 12);
    QCOMPARE(node.addFieldItem({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("f12"));
    QCOMPARE(node.addFieldItem({QStringLiteral("c")}), QStringLiteral("f13"));
    QCOMPARE(node.nameCounter, 14);
    QCOMPARE(node.getFieldLastPart(QStringLiteral("f12")), QStringLiteral("b"));

    // Without a source there is nothing to name, and the call reports 4. Below, the first alias is
    // accepted with 0 and a further one for the same source is refused with 7.
    QCOMPARE(node.setLastSourceAlias(QStringLiteral("x")), 4);
    node.addTableSource({QStringLiteral("S"), QStringLiteral("T")});
    // A table without an alias goes by the last part of its path, and from the alias on by that
    // alias. A query source has no such fallback and stays nameless until it gets one.
    QCOMPARE(node.sources.first().getName(), QStringLiteral("T"));
    QVERIFY(!node.hasSource(QString()));
    QCOMPARE(node.setLastSourceAlias(QStringLiteral("A")), 0);
    QCOMPARE(node.setLastSourceAlias(QStringLiteral("A")), 7);
    QCOMPARE(node.sources.first().getName(), QStringLiteral("A"));
    node.addQuerySource(QStringLiteral("q1"));
    QVERIFY(node.sources.last().getName().isEmpty());

    QueryExpression item;
    item.addElement("field", QStringLiteral("f12"));
    // A single field lends its own last path part as the alias, and the number 5 isn't used. A
    // longer expression has no name to lend and gets "Поле" with the given number. An alias once
    // set stays: the later call with 7 still gives "Поле2".
    QCOMPARE(item.ensureAlias(node, 5), QStringLiteral("b"));
    QueryExpression longer;
    longer.addElement("field", QStringLiteral("f12"));
    longer.addElement("oper", QStringLiteral("+"));
    QCOMPARE(longer.ensureAlias(node, 2), QStringLiteral("Поле2"));
    QCOMPARE(longer.ensureAlias(node, 7), QStringLiteral("Поле2"));

    QueryExpression list;
    // Splitting keeps empty parts: "x , y ," gives x, y and an empty third part after the last
    // comma. An expression without elements gives one empty part, not none.
    for (const char *t : {"x", ",", "y", ","})
        list.addElement("text", QString::fromLatin1(t));
    QCOMPARE(list.split(QStringLiteral(",")).size(), 3);
    QVERIFY(list.split(QStringLiteral(",")).last().isEmpty());
    QCOMPARE(QueryExpression().split(QStringLiteral(",")).size(), 1);

    // The SQL name outlives clear() and isn't carried over by assignment, so the target keeps its
    // own. Clearing the node's WHERE does drop it. listsKeepSqlNamesInPlace shows what this means
    // for entries that move within a list.
    QueryExpression named;
    named.fieldName = QStringLiteral("field_0");
    named.clear();
    QCOMPARE(named.fieldName, QStringLiteral("field_0"));
    QueryExpression target;
    target.fieldName = QStringLiteral("kept");
    target = named;
    QCOMPARE(target.fieldName, QStringLiteral("kept"));
    node.where.fieldName = QStringLiteral("w");
    node.clearWhere();
    QVERIFY(node.where.fieldName.isEmpty());

    // A small tree by hand: child and sibling below the root, grandChild below child. Parent links
    // have to be set as well, since depth and scope are found by walking up them.
    auto root = std::make_shared<QueryInfo>(QStringLiteral("query0"), 0);
    auto child = std::make_shared<QueryInfo>(QStringLiteral("q1"), 1);
    auto grandChild = std::make_shared<QueryInfo>(QStringLiteral("q2"), 2);
    auto sibling = std::make_shared<QueryInfo>(QStringLiteral("q3"), 3);
    root->subQueries << child << sibling;
    child->parent = root;
    child->subQueries << grandChild;
    grandChild->parent = child;
    QCOMPARE(QueryInfo::depth(root), 0);
    QCOMPARE(QueryInfo::depth(grandChild), 2);
    // The scope reaches the sub-queries of the parent and goes no further: child sees its sibling
    // q3, while grandChild, one level deeper, doesn't.
    QCOMPARE(child->findQueryInScope(QStringLiteral("q3")), sibling);
    QVERIFY(!grandChild->findQueryInScope(QStringLiteral("q3")));
    root->releaseLinks();

    // The leaves of a resolution, left to right: a step with two
    // alternatives, the first with two leaves of its own, lists three join
    // nodes; a join node finds every child of a name, in order.
    const auto joinNode = [](const char *name, qint32 index) {
        return std::make_shared<QueryJNode>(QString::fromUtf8(name), QString(), QString(), QString(), index,
                                            FieldTypeInner());
    };
    const QueryJNodePtr owner = joinNode("owner", 0), a = joinNode("a", 1), b = joinNode("b", 2), c = joinNode("c", 3);
    auto step = std::make_shared<QueryFNode>(owner, false);
    // The join node "first" is missing from the expected list because its step has steps after it;
    // a step counts as a leaf when its next list is empty. That is also why a step standing alone
    // lists its own join node.
    auto first = std::make_shared<QueryFNode>(joinNode("first", 4), false);
    first->next << std::make_shared<QueryFNode>(a, false) << std::make_shared<QueryFNode>(b, false);
    step->next << first << std::make_shared<QueryFNode>(c, false);
    QCOMPARE(step->leafJoinNodes(), (QVector<QueryJNodePtr>{a, b, c}));
    QCOMPARE(QueryFNode(owner, false).leafJoinNodes(), QVector<QueryJNodePtr>{owner});
    const QueryJNodePtr part1 = joinNode("Владелец", 5), part2 = joinNode("Владелец", 6);
    owner->children << part1 << a << part2;
    QCOMPARE(owner->findChildrenByName(QStringLiteral("Владелец")),
             (QVarLengthArray<QueryJNodePtr, 4>{part1, part2}));
    // Names of join nodes are compared with their case.
    QVERIFY(owner->findChildrenByName(QStringLiteral("владелец")).isEmpty());
}

void TestMetaQueryParser::copySharesChildrenButNotClauses()
{
    QueryInfoPtr root = parsed(QStringLiteral("SELECT g.Код, (SELECT 1) x FROM Товары g WHERE g.Код = 1"));
    QVERIFY(root);
    QVERIFY(!core.generateSql(root, true, false).failed());
    auto copy = std::make_shared<QueryInfo>(*root);
    // Generated SQL isn't part of a copy; it has to be generated for the copy anew.
    QVERIFY(copy->sqlText.isEmpty());
    // The copy points to the same sub-query nodes, so a change inside a child shows in both trees.
    // Its own clauses are separate, and clearing them leaves the original's as they were.
    QCOMPARE(copy->subQueries.first(), root->subQueries.first());
    copy->clearWhere();
    copy->clearSelectList();
    QCOMPARE(root->selectList.size(), 2);
    QVERIFY(!root->where.isEmpty());
    root->releaseLinks();
}

void TestMetaQueryParser::deepCopySharesNothing()
{
    QueryInfoPtr root = parsed(QStringLiteral("WITH r AS (SELECT g.Код AS id FROM Товары g) SELECT r.id, "
                                              "(SELECT c.Код FROM Контрагенты c WHERE c.Код = r.id) x FROM r "
                                              "WHERE r.id = :p ORDER BY 1"));
    QVERIFY(root);
    // Copied before any SQL is generated, so both trees go through the generator by themselves and
    // equal SQL shows that the copy has all that the generator reads.
    QueryInfoPtr copy = root->deepCopy();
    QVERIFY(!core.generateSql(root, false, false).failed());
    QVERIFY(!core.generateSql(copy, false, false).failed());
    QCOMPARE(copy->sqlText, root->sqlText);
    // The ordering is still there in the copy after its SQL has been generated.
    QCOMPARE(copy->orderBy.size(), 1);

    QCOMPARE(copy->subQueries.size(), root->subQueries.size());
    for (int i = 0; i < copy->subQueries.size(); ++i)
        QVERIFY(copy->subQueries.at(i) != root->subQueries.at(i));
    // q20 is the sub-query of the select list: its SELECT is the token with index 20, dots, commas
    // and brackets counted.
    const QueryInfoPtr inner = copy->findSubQuery(QStringLiteral("q20"));
    QVERIFY(inner);
    // The links inside the tree are turned to the copied nodes. A parent link that still led to
    // the original would tie the two trees together and dangle once the original is gone.
    QCOMPARE(inner->parentNode(), copy);
    const QueryInfoPtr recursive =
        parsed(QStringLiteral("WITH RECURSIVE r AS (SELECT 1 UNION SELECT n FROM r) SELECT * FROM r"))->deepCopy();
    const QueryInfoPtr with = recursive->findSubQuery(QStringLiteral("qwith5"));
    // A recursive query refers to itself, and in the copy it must refer to the copied node. The
    // tree it was copied from is a temporary and is gone by now, so a link left behind would show.
    QCOMPARE(with->unionParts.first()->withQueries.first(), with);

    inner->clearWhere();
    QVERIFY(!root->findSubQuery(QStringLiteral("q20"))->where.isEmpty());
    // Taking the original apart empties its sub-queries, join tree and field references; the copy,
    // which holds nodes of its own, still has its sub-queries.
    root->releaseLinks();
    QVERIFY(root->subQueries.isEmpty());
    QVERIFY(!root->joinRoot);
    QVERIFY(root->fieldItems.empty());
    QVERIFY(!copy->subQueries.isEmpty());
}

void TestMetaQueryParser::releasedTreeIsFreed()
{
    // Weak pointers watch the nodes without keeping them alive: if anything still owned a node
    // after the block, expired() would be false.
    std::weak_ptr<QueryInfo> child;
    std::weak_ptr<QueryJNode> joinNode;
    {
        QueryInfoPtr root = parsed(QStringLiteral("SELECT g.Поставщик.Наименование, (SELECT 1) x FROM Товары g"));
        QVERIFY(root);
        // The join tree is set up by the generator, so it has to run before joinRoot is taken.
        QVERIFY(!core.generateSql(root, false, false).failed());
        child = root->subQueries.first();
        joinNode = root->joinRoot;
    }
    // Parents are held without ownership, so dropping the root frees the
    // whole tree even without an explicit release.
    QVERIFY(child.expired());
    QVERIFY(joinNode.expired());
}

void TestMetaQueryParser::textWriterLayout()
{
    QueryInfoPtr root = parsed(QStringLiteral("выбрать г.Наименование как н, UPPER(г.Код) из Товары г "
                                              "левое соединение Контрагенты к по г.Поставщик = к.Код "
                                              "где г.Цена > 1 и г.Код в (SELECT 1) упорядочить по н"));
    QVERIFY(root);
    // Keywords come out in English capitals whatever the text used, while names, aliases and the
    // list operator "В" stay Russian. Only the layout of the writer is fixed here; that the
    // written text means the same is the matter of roundTripGivesSameSql.
    QCOMPARE(root->toMetaQueryText(),
             QStringLiteral("SELECT \n г.Наименование AS н,\n UPPER( г.Код)\n\nFROM\nТовары AS г\n"
                            "LEFT JOIN Контрагенты AS к\n ON  г.Поставщик = к.Код\n\nWHERE\n"
                            " г.Цена > 1 AND г.Код В(SELECT \n 1\n)\nORDER BY\n н"));
    // A QByteArray picks the constructor that takes the kind of statement, so even an empty node
    // writes its first word. The node built from a name and a number below has no kind yet and
    // writes nothing.
    QCOMPARE(QueryInfo(QByteArray("DELETE_KW")).toMetaQueryText(), QStringLiteral("DELETE \n"));
    QCOMPARE(parsed(QStringLiteral("обновить Товары г установить Цена = 1 где г.Код = :id RETURNING г.Код"))
                 ->toMetaQueryText(),
             QStringLiteral("UPDATE \nТовары AS г\nSET\n Цена = 1\nWHERE\n г.Код = :id\nRETURNING\n г.Код"));
    QVERIFY(QueryInfo(QStringLiteral("x"), 0).toMetaQueryText().isEmpty());
}

void TestMetaQueryParser::roundTripGivesSameSql_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("russian") << QStringLiteral("ВЫБРАТЬ г.Наименование, г.Поставщик.ИНН ИЗ Товары г ГДЕ г.Цена > 5 И ИСТИНА "
                                               "УПОРЯДОЧИТЬ ПО г.Наименование DESC");
    QTest::newRow("joins") << QStringLiteral("SELECT l.Количество, o.Номер FROM СтрокиЗаказа l ЛЕВОЕ СОЕДИНЕНИЕ Заказы o "
                                             "ON l.Ссылка = o.Код WHERE o.Дата > :d");
    QTest::newRow("functions") << QStringLiteral("SELECT COUNT(g.Код) AS n, CAST(g.Цена AS varchar) FROM Товары g "
                                                 "WHERE g.Код IN (1, 2) GROUP BY g.Цена ORDER BY 1 LIMIT 5 OFFSET 1");
    QTest::newRow("sub-queries") << QStringLiteral("SELECT x.n FROM (SELECT g.Наименование AS n FROM Товары g) x "
                                                   "WHERE x.n IN (SELECT c.Наименование FROM Контрагенты c) AND (SELECT 1) = 1");
    QTest::newRow("union") << QStringLiteral("SELECT a.Код FROM Товары a UNION ALL SELECT b.Код FROM Контрагенты b");
    QTest::newRow("star") << QStringLiteral("SELECT * FROM Товары");
    // Aliases that can only be read in quotes, one with a blank and one that is a keyword, have to
    // be quoted again by the writer wherever they are used, in ORDER BY too.
    QTest::newRow("quoted aliases")
        << QStringLiteral("SELECT g.Код AS \"my id\", g.Цена AS \"FROM\" FROM Товары g ORDER BY \"my id\" ASC, \"FROM\" DESC");
    // A join may lack its ON, and a second FROM right after the sources is read here. A FROM that
    // follows a WHERE is refused, as unreadableTextIsRefused shows.
    QTest::newRow("joins without word or condition")
        << QStringLiteral("SELECT g.Наименование FROM Товары g LEFT JOIN Контрагенты c FROM Заказы o");
    // The second WITH query reads the first, and the statement reads both, one of them under
    // another alias, so the order of the WITH list must survive the writing.
    QTest::newRow("with")
        << QStringLiteral("WITH a AS (SELECT g.Код AS id FROM Товары g), b AS (SELECT a.id FROM a) "
                          "SELECT x.id FROM b x LEFT JOIN a ON a.id = x.id");
    QTest::newRow("with recursive")
        << QStringLiteral("WITH RECURSIVE r AS (SELECT g.Код AS id FROM Товары g WHERE g.Код = 1 UNION ALL "
                          "SELECT c.Код FROM Товары c INNER JOIN r ON c.ИдентификаторРодительскойЗаписи = r.id) "
                          "SELECT r.id FROM r");
    QTest::newRow("distinct on and hierarchy")
        << QStringLiteral("SELECT DISTINCT ON (g.Поставщик) g.Наименование FROM Товары g "
                          "WHERE g.Код ВИЕРАРХИИ(1) AND M_OPTIONAL(g.Цена > :p) ORDER BY g.Поставщик");
    // An option's name is read without its quotes and written with them.
    QTest::newRow("option names")
        << QStringLiteral("SELECT g.Наименование FROM Товары g WHERE g.Наименование = M_GET_OPTION('Валюта') "
                          "OR g.Наименование != M_GET_OPTION('it''s')");
    // A quote inside a quoted alias is written twice: the alias here is a"b.
    QTest::newRow("quoted alias holding a quote")
        << QStringLiteral("SELECT g.Код AS \"a\"\"b\" FROM Товары g ORDER BY \"a\"\"b\" DESC");
    // A type qualifier on a parameter has to be written back, since without it the second text
    // would no longer say which type the complex field is compared with.
    QTest::newRow("complex and formulas")
        << QStringLiteral("SELECT s.Владелец, s.Владелец.Наименование, g.ЧислоСтрок FROM Остатки s "
                          "INNER JOIN Товары g ON s.Товар = g.Код WHERE s.Владелец = :o::СсылкаЗаказы");
    // Statements that change data are written whole as well.
    QTest::newRow("insert rows with a conflict update")
        << QStringLiteral("INSERT INTO Заказы (Номер, Дата) VALUES ('C-3', '2026-03-01'), ('D-4', :d) "
                          "ON CONFLICT (Номер) DO UPDATE SET Дата = :d RETURNING Код");
    QTest::newRow("insert doing nothing on a conflict")
        << QStringLiteral("INSERT INTO Заказы (Номер) VALUES (1) ON CONFLICT (Номер) DO NOTHING");
    QTest::newRow("insert with a condition on the conflict update")
        << QStringLiteral("INSERT INTO Заказы (Номер) VALUES ('A-1') ON CONFLICT (Номер) DO UPDATE SET Дата = CURRENT_DATE "
                          "WHERE Дата IS NULL");
    // Here the qualifier stands at a plain value in the VALUES list and not in a comparison.
    QTest::newRow("insert into a complex field")
        << QStringLiteral("INSERT INTO Остатки (Товар, Владелец) VALUES (1, 2::СсылкаЗаказы)");
    QTest::newRow("insert in russian") << QStringLiteral("ВСТАВИТЬ INTO Цвета (Наименование) ЗНАЧЕНИЯ ('Blue')");
    QTest::newRow("update with a from list")
        << QStringLiteral("UPDATE Товары t SET Цена = 1 FROM Контрагенты c WHERE t.Поставщик = c.Код RETURNING t.Код");
    // Neither text names an alias for the table, and the condition goes through a link to another
    // table.
    QTest::newRow("update of two fields through a link")
        << QStringLiteral("UPDATE Товары SET Цена = 2, Наименование = 'x' WHERE Поставщик.ИНН = '7800'");
    QTest::newRow("update of a complex field")
        << QStringLiteral("UPDATE Остатки SET Владелец = :o::СсылкаЗаказы WHERE Количество > 1");
    QTest::newRow("update in russian")
        << QStringLiteral("ОБНОВИТЬ Заказы УСТАНОВИТЬ Номер = 'X' ГДЕ Номер = 'A-1' И Дата ЕСТЬ NULL");
    QTest::newRow("delete returning")
        << QStringLiteral("DELETE FROM Заказы o WHERE o.Номер = 'B-2' RETURNING o.Код AS id");
    QTest::newRow("delete through a link") << QStringLiteral("DELETE FROM СтрокиЗаказа WHERE Ссылка.Номер = 'B-2'");
    QTest::newRow("delete of every row") << QStringLiteral("УДАЛИТЬ ИЗ Цвета");
    QTest::newRow("delete with a sub-query")
        << QStringLiteral("DELETE FROM Заказы o WHERE o.Код IN (SELECT l.Ссылка FROM СтрокиЗаказа l WHERE l.Количество > 10)");
}

namespace {

// Sub-query nodes are named after the place of their first token, and the
// written text may spell a word the original left out ("Товары AS g"), so
// the names are compared by order of appearance.
QString withNumberedNodes(QString sql)
{
    // Matches q4, qwith5 and qCF7 alike. The pattern is static, so it is compiled once for all the
    // data rows.
    static const QRegularExpression node(QStringLiteral("\\bq(?:with|CF)?\\d+"));
    QHash<QString, QString> names;
    QString result;
    int last = 0;
    auto it = node.globalMatch(sql);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Each name gets the number of names seen before it: "q9 q4 q9" becomes "node0 node1
        // node0". Two texts with other token indexes but the same structure thus become equal,
        // while a reference to the wrong node still differs.
        if (!names.contains(m.captured()))
            names.insert(m.captured(), QStringLiteral("node") + QString::number(names.size()));
        result += sql.mid(last, m.capturedStart() - last) + names.value(m.captured());
        last = m.capturedEnd();
    }
    // The rest after the last match; without a match last is still 0 and the SQL comes back
    // unchanged.
    return result + sql.mid(last);
}

} // namespace

void TestMetaQueryParser::roundTripGivesSameSql()
{
    QFETCH(QString, text);
    QueryInfoPtr first = parsed(text);
    QVERIFY(first);
    // The text is written before the SQL is generated, so it shows the model as the parser left
    // it.
    const QString written = first->toMetaQueryText();
    QueryInfoPtr second = parsed(written);
    // When the written text can't be read back, it is printed, since the row itself holds only the
    // original text.
    QVERIFY2(second, qPrintable(written));
    QVERIFY(!core.generateSql(first, false, false).failed());
    QVERIFY(!core.generateSql(second, false, false).failed());
    QCOMPARE(withNumberedNodes(second->sqlText), withNumberedNodes(first->sqlText));
    // Writing the second model gives the text it was read from.
    QueryInfoPtr third = parsed(written);
    QCOMPARE(third->toMetaQueryText(), written);
}

namespace {

// The whole byte array, NUL characters included.
QString utf8WithNul(const QByteArray &bytes)
{
    // The length is passed along so that the conversion runs over the whole array; from a bare
    // char pointer it would end at the first NUL.
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

} // namespace

// Texts whose pieces no written text would read back the same are refused
// with a syntax error at the piece and the reason in the message.
void TestMetaQueryParser::unreadableTextIsRefused_data()
{
    QTest::addColumn<QString>("text");
    // The position is a character offset from 0, also where Cyrillic letters come before it. In
    // the first row "SELECT g.Код AS " takes 0 to 15, so the opening quote is at 16.
    QTest::addColumn<quint64>("position");
    QTest::addColumn<QString>("reason");

    QTest::newRow("unclosed quoted alias")
        << QStringLiteral("SELECT g.Код AS \"x FROM Товары g") << quint64(16)
        << QStringLiteral("не закрыта кавычка имени");
    // The error points at the quote and not at the start of the word: x is at 16, the quote at 17.
    QTest::newRow("quote inside an alias")
        << QStringLiteral("SELECT g.Код AS x\"y FROM Товары g") << quint64(17)
        << QStringLiteral("кавычка внутри слова");
    // A NUL is refused inside a quoted value too: the value opens at 50, "a" is at 51 and the NUL
    // at 52.
    QTest::newRow("NUL in a value")
        << QStringLiteral("SELECT g.Код FROM Товары g WHERE g.Наименование = 'a") + QChar(0) + QStringLiteral("'")
        << quint64(52) << QStringLiteral("символ NUL в тексте запроса");
    QTest::newRow("NUL in a number used as an alias")
        << QStringLiteral("SELECT 0 0") + QChar(0) + QStringLiteral("88D FROM Товары") << quint64(10)
        << QStringLiteral("символ NUL в тексте запроса");
    // Fuzzer findings: an alias word running into a quote that is never
    // closed, after signs and characters the tokenizer drops.
    QTest::newRow("fuzzer finding")
        << utf8WithNul(QByteArray::fromBase64(
               "U0VMRUNULSO1RUxFQ1QtI7XQu9DQQ7W8CtC70NAAIkNDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ7wKAA=="))
        << quint64(27) << QStringLiteral("символ NUL в тексте запроса");
    // The same bytes with a blank in place of the NUL. The text now gets past position 27 and is
    // refused one character later, for the quote that is never closed.
    QTest::newRow("fuzzer finding without its NUL")
        << utf8WithNul(QByteArray::fromBase64(
               "U0VMRUNULSO1RUxFQ1QtI7XQu9DQQ7W8CtC70NAAIkNDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ7wKAA==")
               .replace('\0', ' '))
        << quint64(28) << QStringLiteral("не закрыта кавычка имени");
    // A clause given twice in one query part (a fuzzer finding: the second
    // FROM's condition was glued to the first WHERE's field).
    QTest::newRow("second FROM after a bare WHERE field")
        << QStringLiteral("SELECT g. id FROM Контрагенты c WHERE c.Наименование FROM Товары g LEFT JOIN "
                          "(SELECT c.Код AS id FROM Контрагенты c WHERE c.Наименование LIKE '%2') xвщик "
                          "WHERE POSITION('%2', g.Наименование) > 0 AND M_MATCH(g.Наименование, '%1') AND "
                          "g.Код ВИЕРАРХИИ('%4') FROM Заказы o")
        << quint64(53) << QStringLiteral("предложение повторяется или стоит не на своем месте");
    // The first condition is complete, so nothing but the repeated word itself is wrong; the
    // position is that of the second WHERE.
    QTest::newRow("second WHERE")
        << QStringLiteral("SELECT g.Код FROM Товары g WHERE g.Цена > 1 WHERE g.Код < 9") << quint64(44)
        << QStringLiteral("предложение повторяется или стоит не на своем месте");
}

void TestMetaQueryParser::unreadableTextIsRefused()
{
    QFETCH(QString, text);
    QFETCH(quint64, position);
    QFETCH(QString, reason);
    QueryInfoPtr root;
    const ErrorCode e = core.parseText(text, root);
    // A refused text may still leave a partly built tree in root, which is taken apart before the
    // checks, since a failing check leaves the function at once.
    if (root)
        root->releaseLinks();
    QCOMPARE(e.code, 2);
    QCOMPARE(e.position, position);
    QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
}

// The whole statement's parse moves the tokens of a clause out of its own
// list; a parse of a list the caller keeps (the fragments' entry) copies
// them. Long clauses (room given at once), sub-queries after and inside
// them, UNION parts and the clauses the statement driver cuts must come
// out the same by both roads, and so must a refusal far into the text.
void TestMetaQueryParser::longClausesParseAsFromACopiedList_data()
{
    QTest::addColumn<QString>("text");
    QStringList columns;
    QStringList branches;
    QStringList values;
    // The number is put in for both places of %1, so the columns are named c1 to c400 and the rows
    // below can refer to c1, c2 and c400.
    for (int i = 1; i <= 400; ++i) {
        columns << QStringLiteral("g.Цена + %1 AS c%1").arg(i);
        branches << QStringLiteral("SELECT g.Наименование FROM Товары g WHERE g.Цена = %1").arg(i);
        values << QString::number(i);
    }
    const QString list = columns.join(QStringLiteral(", "));
    QTest::newRow("columns, then a sub-query")
        << QStringLiteral("SELECT %1 FROM Товары g WHERE g.Код IN (SELECT c.Код FROM Контрагенты c) ORDER BY c1").arg(list);
    // Here the long list is itself inside a clause, and the outer query reads its first, second
    // and last column, so a token lost or shifted on the way would show.
    QTest::newRow("columns inside a sub-query")
        << QStringLiteral("SELECT x.c1, x.c400 FROM (SELECT %1 FROM Товары g) x WHERE x.c2 > 1").arg(list);
    // 400 statements joined give 399 parts after the first.
    QTest::newRow("UNION ALL parts") << branches.join(QStringLiteral(" UNION ALL "));
    QTest::newRow("a long IN list")
        << QStringLiteral("SELECT g.Наименование FROM Товары g WHERE g.Цена IN (%1) AND g.Код > 0").arg(values.join(QStringLiteral(", ")));
    QTest::newRow("insert with a conflict")
        << QStringLiteral("INSERT INTO Заказы (Номер, Дата) VALUES (:n, :d) ON CONFLICT (Номер) DO UPDATE SET Дата = :d RETURNING Код");
    QTest::newRow("refused far in") << QStringLiteral("SELECT %1 FROM Товары g WHERE g.Цена <> 1").arg(list);
}

void TestMetaQueryParser::longClausesParseAsFromACopiedList()
{
    QFETCH(QString, text);
    QueryInfoPtr moved;
    ErrorCode byText = core.parseText(text, moved);
    // The list is const, so the parse has to leave its tokens where they are, unlike the parse by
    // text above.
    const TokenList tokens = core.tokenize(text);
    // A parse from a list needs the root node ready made, whereas parseText makes one itself.
    // "BEGIN_SYS" then starts the parser at the beginning of a whole statement, not inside a
    // clause as in the fragments test.
    auto copied = std::make_shared<QueryInfo>(QStringLiteral("query0"), 0);
    quint64 position = 0;
    BracketStack stack;
    ErrorCode byList = core.parse(tokens, position, copied, stack, "BEGIN_SYS", "BEGIN_SYS");
    // Compared before anything else and for refused texts as well: code, position and text of the
    // error must not depend on the road taken.
    QCOMPARE(byText.code, byList.code);
    QCOMPARE(byText.position, byList.position);
    QCOMPARE(byText.text, byList.text);
    if (!byText.failed()) {
        QCOMPARE(moved->toMetaQueryText(), copied->toMetaQueryText());
        byText = core.generateSql(moved, false, false, true);
        byList = core.generateSql(copied, false, false, true);
        QCOMPARE(byText.code, 0);
        QCOMPARE(byList.code, 0);
        // Two empty texts would be equal, so the comparison below means something only after this
        // check.
        QVERIFY(!moved->sqlText.isEmpty());
        QCOMPARE(moved->sqlText, copied->sqlText);
    }
    // The caller's list is the text's still.
    const TokenList fresh = core.tokenize(text);
    QCOMPARE(tokens.size(), fresh.size());
    for (int i = 0; i < tokens.size(); ++i) {
        QCOMPARE(tokens.at(i).text, fresh.at(i).text);
        QCOMPARE(tokens.at(i).kindId, fresh.at(i).kindId);
    }
    // moved can be null after a refusal, while copied was made in this function.
    if (moved)
        moved->releaseLinks();
    copied->releaseLinks();
}

// An expression's SQL name belongs to its place in a list: assignment keeps
// the target's, and a list that grows or shifts its entries (moving them)
// leaves every place its name.
void TestMetaQueryParser::listsKeepSqlNamesInPlace()
{
    QVector<QueryExpression> list;
    // The aliases are the SQL names in capitals, so each entry shows at a glance which place it
    // came from.
    for (const char *name : {"field_0", "field_1", "field_2"}) {
        QueryExpression e;
        e.setAlias(QString::fromLatin1(name).toUpper());
        e.setSqlName(QString::fromLatin1(name));
        list.append(e);
    }
    QueryExpression added;
    added.setAlias(QStringLiteral("X"));
    list.insert(1, std::move(added));
    // The list is captured by reference, so each call describes its state at that moment.
    const auto names = [&list]() {
        QStringList n;
        for (const QueryExpression &e : list)
            n << e.alias + QLatin1Char('=') + e.fieldName;
        return n;
    };
    // After the insert at index 1 FIELD_2 moves to a new place at the end and brings field_2 with
    // it. FIELD_1 is assigned to the place of index 2, which keeps field_2, and X to that of index
    // 1, which keeps field_1. The name field_2 therefore appears twice.
    QCOMPARE(names(), (QStringList{"FIELD_0=field_0", "X=field_1", "FIELD_1=field_2", "FIELD_2=field_2"}));
    // Growing the room moves the entries into new memory. No entry changes its index, so the names
    // must come out as before.
    list.reserve(list.capacity() * 4);
    QCOMPARE(names(), (QStringList{"FIELD_0=field_0", "X=field_1", "FIELD_1=field_2", "FIELD_2=field_2"}));
}

// Names and their numbers across the block's growth (16 slots, then
// doubled at half full, the names given room at once or not): a name
// added again keeps its first number, a number kept can be changed in
// place, names not added are not found.
void TestMetaQueryParser::nameIndexKeepsTheFirstNumberOfAName()
{
    // The same checks with and without room given in advance, since the block is then filled
    // without or with growth on the way.
    for (const bool reserved : {false, true}) {
        NameIndex index;
        QVERIFY(index.isEmpty());
        QCOMPARE(index.valueOf(QStringLiteral("a")), -1);
        // By the sizes given above, 300 names pass the half-full mark at 8, 16, 32, 64, 128 and
        // 256, so the names are spread anew several times.
        const int n = 300;
        if (reserved)
            index.reserve(n);
        for (int i = 0; i < n; ++i)
            QCOMPARE(index.insert(QStringLiteral("c%1").arg(i), i), i);
        for (int i = 0; i < n; ++i)
            QCOMPARE(index.insert(QStringLiteral("c%1").arg(i), n + i), i);
        for (int i = 0; i < n; ++i)
            QCOMPARE(index.valueOf(QStringLiteral("c%1").arg(i)), i);
        // "c300" is the first name not added. A null string isn't found either, and both give -1.
        QCOMPARE(index.valueOf(QStringLiteral("c%1").arg(n)), -1);
        QCOMPARE(index.valueOf(QString()), -1);
        // value() gives the address of the kept number, so writing through it changes the index.
        // The -5 can be told from the -1 that valueOf() returns for an unknown name. The pointer
        // isn't used after clear().
        int *kept = index.value(QStringLiteral("c7"));
        QVERIFY(kept);
        *kept = -5;
        QCOMPARE(index.valueOf(QStringLiteral("c7")), -5);
        index.clear();
        QVERIFY(index.isEmpty());
        QCOMPARE(index.valueOf(QStringLiteral("c1")), -1);
    }
}

// A reference is found by its name whatever the names: numbered one after
// the other, with gaps (searched by halves), out of order or of another
// form (the hash), with a number too large to keep; the first of equal
// names; references added after a look-up; a copy's own references.
void TestMetaQueryParser::fieldReferencesFoundByName_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("in a row") << QStringList{"f0", "f1", "f2", "f3"};
    QTest::newRow("with gaps") << QStringList{"f2", "f5", "f9", "f40", "f41"};
    QTest::newRow("out of order") << QStringList{"f3", "f5", "f4", "f6"};
    QTest::newRow("other names") << QStringList{"f1", "x", "f2", "f"};
    // The name f2 stands at index 1 and 2, and a look-up must give the one at index 1.
    QTest::newRow("equal names") << QStringList{"f1", "f2", "f2", "f3"};
    // The digits of the middle name exceed 32 bits, yet it must be found by its full text like the
    // others.
    QTest::newRow("too large") << QStringList{"f1", "f99999999999", "f2"};
}

void TestMetaQueryParser::fieldReferencesFoundByName()
{
    QFETCH(QStringList, names);
    // The parser's names go on from f100.
    QueryInfo node(QStringLiteral("query0"), 100);
    // A plain walk from the front gives the expected item, and its address is compared, so among
    // equal names the right one of them has to be found.
    const auto firstOf = [&](const QString &name) {
        for (size_t i = 0; i < node.fieldItems.size(); ++i)
            if (node.fieldItems[i].name == name)
                return &node.fieldItems[i];
        // The cast gives this return the same type as the one in the loop; the compiler can't work
        // out the lambda's type from a bare nullptr.
        return static_cast<QueryFieldItem *>(nullptr);
    };
    // Gives true when each name leads to its first item and two names that were not added lead to
    // none.
    const auto check = [&]() {
        for (const QString &name : names)
            if (node.findNamedItem(name) != firstOf(name))
                return false;
        return !node.findNamedItem(QStringLiteral("f7777")) && !node.findNamedItem(QStringLiteral("y"));
    };
    // Half the names, a look-up, then the rest.
    for (int i = 0; i < names.size() / 2; ++i)
        node.fieldItems.push_back(QueryFieldItem(names.at(i), {QStringLiteral("g"), names.at(i)}));
    // The look-up falls between the two halves on purpose of the check after it: whatever the node
    // has prepared for finding names must take in the items added later.
    QVERIFY(node.findNamedItem(names.first()) == firstOf(names.first()));
    for (int i = names.size() / 2; i < names.size(); ++i)
        node.fieldItems.push_back(QueryFieldItem(names.at(i), {QStringLiteral("g"), names.at(i)}));
    QVERIFY(check());
    // The parser's own names after them.
    const QString added = node.addFieldItem({QStringLiteral("g"), QStringLiteral("Код")});
    // The new name goes on from the counter, not from the last item: after f3 in the first row
    // comes f100. The item is the last in the list.
    QCOMPARE(node.findNamedItem(added), &node.fieldItems[node.fieldItems.size() - 1]);
    QVERIFY(check());
    // The copy must answer from items of its own: the same name, but at another address than in
    // the node it was made from.
    const QueryInfo copy(node);
    for (const QString &name : names) {
        const QueryFieldItem *found = copy.findNamedItem(name);
        QVERIFY(found);
        QCOMPARE(found->name, name);
        QVERIFY(found != node.findNamedItem(name));
    }
}

// The field references of a part: found by index, walked and let go in
// the order added, across the chunk bounds (4, 12, 28, 60, then every 64),
// each item where it was while more are added; a copy is its own.
void TestMetaQueryParser::fieldItemListKeepsItemsInPlace()
{
    // By the bounds above, 200 items fill the chunks up to 4, 12, 28, 60, 124 and 188 and begin a
    // further one, so both the growing chunks and those of fixed size are used.
    const int n = 200;
    FieldItemList list;
    QVERIFY(list.empty());
    QVector<const QueryFieldItem *> places;
    for (int i = 0; i < n; ++i) {
        list.push_back(QueryFieldItem(QStringLiteral("f%1").arg(i), {QStringLiteral("g"), QString::number(i)}));
        // The address is taken right after the item is added and compared after all the others
        // have followed. References held during a parse rely on this; a plain vector would move
        // its items as it grows.
        places.append(&list[size_t(i)]);
    }
    QCOMPARE(list.size(), size_t(n));
    int at = 0;
    for (const QueryFieldItem &item : qAsConst(list)) {
        QCOMPARE(item.name, QStringLiteral("f%1").arg(at));
        QCOMPARE(&item, places.at(at));
        ++at;
    }
    QCOMPARE(at, n);
    FieldItemList copy = list;
    // 59 is the last index of the chunk that ends at 60, and 60 the first of the next, so the two
    // checks look at both sides of a bound.
    copy[59].name = QStringLiteral("changed");
    QCOMPARE(list[59].name, QStringLiteral("f59"));
    QCOMPARE(copy[60].pathParts, QStringList({QStringLiteral("g"), QStringLiteral("60")}));
    QStringList released;
    // Hands over each item in the order added and leaves the list empty. The checks at 0, 123 and
    // 199 take the first, the last before the bound at 124, and the last of all.
    list.releaseEach([&](QueryFieldItem &item) { released.append(item.name); });
    QVERIFY(list.empty());
    QCOMPARE(released.size(), n);
    QCOMPARE(released.first(), QStringLiteral("f0"));
    QCOMPARE(released.at(123), QStringLiteral("f123"));
    QCOMPARE(released.last(), QStringLiteral("f199"));
    // A released list can be filled again and starts at its first place. The item comes from the
    // copy, which the release didn't touch.
    list.push_back(copy[124]);
    QCOMPARE(list.front().name, QStringLiteral("f124"));
    // The moved-to list has all the items, the last one included; copy isn't read after this.
    FieldItemList moved = std::move(copy);
    QCOMPARE(moved.size(), size_t(n));
    QCOMPARE(moved[199].name, QStringLiteral("f199"));
}

QTEST_GUILESS_MAIN(TestMetaQueryParser)
#include "tst_metaqueryparser.moc"
