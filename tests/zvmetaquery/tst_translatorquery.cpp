// Query objects: reading parsed queries, editing them clause by clause,
// building them from texts, and the "objectTranslator" script module.

#include "metaqueryfixture.h"

#include "log.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "translator.h"
#include "translatorcore.h"
#include "translatorproxy.h"

#include <QScriptEngine>
#include <QtTest>

namespace {

// Catches the error messages shown through the system utilities.
class MessageCatcher : public QObject
{
    Q_OBJECT
public:
    QStringList texts;
public slots:
    // Each message becomes one text of the form "text|informativeText|type", so a single list
    // comparison checks the wording, the type and the number of messages. The unnamed arguments
    // are not recorded.
    void show(QString text, QString informativeText, QString, QString, int, int messageType)
    {
        texts.append(text + QLatin1Char('|') + informativeText + QLatin1Char('|') + QString::number(messageType));
    }
};

// Turns each expression into one line of "type:value" pairs separated by spaces. An expression
// without elements still gives an empty line, so the size of the result is the number of
// expressions.
QStringList texts(const QList<QList<QueryInfoWrapper::ElementExpression>> &lists)
{
    QStringList result;
    for (const auto &list : lists) {
        QStringList parts;
        for (const QueryInfoWrapper::ElementExpression &e : list)
            parts.append(e.type + QLatin1Char(':') + e.value);
        result.append(parts.join(QLatin1Char(' ')));
    }
    return result;
}

} // namespace

// No database connection is opened here: the translator's cache is filled from a fixture, and the
// SQL is compared as text or searched for fragments, not run. Query objects come from parsed() and
// are then read or edited through their wrapper.
class TranslatorQueryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void wrapperWithoutQueryAnswersEmpty();
    void sourcesAndSelectExpressionsAreRead();
    void fromExpressionsGiveTablesSubQueriesAndJoinConditions();
    void whereParenthesisErrorIsShownOnce();
    void whereExpressionInReversePolishOrder_data();
    void whereExpressionInReversePolishOrder();

    void addWhereJoinsConditionsWithAnd();
    void anAddedConditionKeepsItsMeaning_data();
    void anAddedConditionKeepsItsMeaning();
    void aConditionNotAddedLeavesTheQueryAsItWas_data();
    void aConditionNotAddedLeavesTheQueryAsItWas();
    void addLinkConditionAcceptsOnlyJoinKindsOfLaterSources();
    void removalsByPositionAndByName();
    void sourcesRemovedOneAfterAnotherTakeOnlyTheirOwnExpressions();
    void mapAdditionsReportTheirMessages();
    void setTextMetaQueryReplacesTheQuery();
    void newQueriesAreBuiltFromTexts();
    void keptRecursiveQueryTranslatesAgain();

    void scriptsTranslateThroughTheModule();
    void createTranslatorKeepsOneObjectAndNativeMode();

private:
    QueryPointer parsed(const QString &text, bool generate = true);

    // The test's own sender of error messages. Its signal is connected to the catcher below once,
    // in initTestCase().
    SystemUtils m_utils;
    MessageCatcher m_messages;
};

void TranslatorQueryTest::initTestCase()
{
    logLevel = Log::Default;
    // Comes before createTranslator(), since a local load registers the "objectTranslator" module
    // with the script helper.
    if (!scriptHelper)
        createScriptHelper();
    connect(&m_utils, &SystemUtils::showErrorMessageInGui, &m_messages, &MessageCatcher::show);
    createTranslator(false);
}

// Fills the cache again before each test and each data row, so a test may empty or reload it
// without harm to the next. Messages are cleared for the tests that compare the whole list or
// expect it to be empty.
void TranslatorQueryTest::init()
{
    mqfixture::fill(*Translator::core());
    Translator::core()->setFullAccess(true);
    m_messages.texts.clear();
}

// Gives a null pointer when the text does not parse, after printing the reason. With generate set,
// SQL is also generated and its text dropped; the call is made only for what it leaves in the
// query. Tests that generate for themselves, or look at the query straight after parsing, pass
// false.
QueryPointer TranslatorQueryTest::parsed(const QString &text, bool generate)
{
    Translator::ResultTranslate r = objectTranslator->translateToObject(text);
    if (!r.query) {
        qWarning() << "parse" << r.errorCode << r.errorText << r.errorPosition;
        return QueryPointer();
    }
    if (generate)
        objectTranslator->translate(r.query, QVariantMap());
    return r.query;
}

// A query object is generated again from its model: a recursive part
// refers back to the statement it is united with, which the walk over the
// model must not follow round and round.
void TranslatorQueryTest::keptRecursiveQueryTranslatesAgain()
{
    // The second SELECT reads from r, the very query it is part of, and this makes the model
    // circular.
    const QString text = QStringLiteral(
        "WITH RECURSIVE r AS (SELECT g.Код AS id FROM Товары g WHERE g.Код = 1 UNION ALL "
        "SELECT c.Код FROM Товары c INNER JOIN r ON c.ИдентификаторРодительскойЗаписи = r.id) SELECT r.id FROM r");
    // Not generated here, so that the first translation below really is the first one.
    QueryPointer q = parsed(text, false);
    QVERIFY(q);
    const Translator::ResultTranslate first = objectTranslator->translate(q, QVariantMap());
    QCOMPARE(first.errorCode, 0);
    const Translator::ResultTranslate again = objectTranslator->translate(q, QVariantMap());
    QCOMPARE(again.errorCode, 0);
    // Equal texts show that generating does not change the model, for instance by numbering its
    // aliases further.
    QCOMPARE(again.textSQL, first.textSQL);
    QVERIFY(first.textSQL.contains(QLatin1String("UNION ALL")));
}

void TranslatorQueryTest::wrapperWithoutQueryAnswersEmpty()
{
    QueryInfoWrapper w;
    QVERIFY(w.getTextMetaQuery().isEmpty());
    QVERIFY(w.getSources().isEmpty() && w.getSelectAliases().isEmpty() && w.getElementsSelect().isEmpty());
    QVERIFY(w.getElementsOrder().isEmpty() && w.getSelectExpressions().isEmpty() && w.getFromExpressions().isEmpty());
    QVERIFY(w.getWhereExpression().isEmpty());
    QVERIFY(w.getObjectInfoForField(QStringLiteral("x")).isEmpty());
    QVERIFY(w.getAliasFieldQuery(QStringLiteral("x")).isEmpty());
    QVERIFY(w.getSubQueryOnName(QStringLiteral("x")).isEmpty());
    // An empty field text is "nothing to do" even without a query; the
    // other additions need a query.
    QCOMPARE(w.addField(QString()).code, 0);
    QCOMPARE(w.addField(QStringLiteral("a.b")).code, 1);
    QCOMPARE(w.addWhere(QString()).code, 1);
    QCOMPARE(w.addSource(QString()).code, 1);
    QCOMPARE(w.delField(0).code, 1);
    QCOMPARE(w.delSource(QStringLiteral("a")).code, 1);
    // The map forms of the additions report through a message text, where the others return a
    // code.
    QCOMPARE(w.addSelectExpression({{QStringLiteral("text"), QStringLiteral("a.b")}}),
             QStringLiteral("Отсутствует указатель queryInfoPointer"));
    w.clearSelect();
    w.setTextMetaQuery(QStringLiteral("SELECT c.ИНН FROM Контрагенты c"));
    // Setting a text needs an existing query to replace. Without one the wrapper stays empty, even
    // though this text would parse.
    QVERIFY(!w.queryInfo());
    QVERIFY(m_messages.texts.isEmpty());
}

void TranslatorQueryTest::sourcesAndSelectExpressionsAreRead()
{
    QueryPointer q = parsed(QStringLiteral("SELECT t.Наименование, t.Цена * 2 AS double, UPPER(t.Наименование) AS up, "
                                           "СтрокиЗаказа.Количество FROM Товары t LEFT JOIN СтрокиЗаказа ON "
                                           "СтрокиЗаказа.Товар = t.Код ORDER BY t.Цена"));
    QVERIFY(q);
    const QList<QueryInfoWrapper::QuerySource> sources = q->getSources();
    QCOMPARE(sources.size(), 2);
    QCOMPARE(sources.at(0).type, QStringLiteral("table"));
    QCOMPARE(sources.at(0).name, QStringLiteral("t"));
    // A field selected without AS is known by its own name, and an expression by the alias given
    // to it.
    QCOMPARE(q->getSelectAliases(), (QList<QString>{QStringLiteral("Наименование"), QStringLiteral("double"),
                                                    QStringLiteral("up"), QStringLiteral("Количество")}));

    const QVariantList expressions = q->getSelectExpressions();
    QCOMPARE(expressions.size(), 4);
    const QVariantMap single = expressions.at(0).toMap();
    QCOMPARE(single.value(QStringLiteral("type")).toString(), QStringLiteral("field"));
    QCOMPARE(single.value(QStringLiteral("fromExpressionAlias")).toString(), QStringLiteral("t"));
    // Simplified before comparing, because the text written back may carry line breaks and extra
    // spaces.
    QCOMPARE(single.value(QStringLiteral("text")).toString().simplified(), QStringLiteral("t.Наименование"));
    // Anything beyond a bare field, here a product and a function call, is of type "other" and
    // names no source, even when all its fields come from one.
    for (int i : {1, 2}) {
        QCOMPARE(expressions.at(i).toMap().value(QStringLiteral("type")).toString(), QStringLiteral("other"));
        QVERIFY(expressions.at(i).toMap().value(QStringLiteral("fromExpressionAlias")).toString().isEmpty());
    }
    // A table without alias is known by its name.
    QCOMPARE(expressions.at(3).toMap().value(QStringLiteral("fromExpressionAlias")).toString(),
             QStringLiteral("СтрокиЗаказа"));

    const QStringList select = texts(q->getElementsSelect());
    QCOMPARE(select.size(), 4);
    QVERIFY2(select.at(1).contains(QStringLiteral("DIGITAL:2")) || select.at(1).contains(QStringLiteral(":2")),
             qPrintable(select.at(1)));
    QCOMPARE(texts(q->getElementsOrder()).size(), 1);

    // The first element's value is the name the query gave the field internally. The lookups below
    // take that name and not the alias or the written text, and an unknown name gives an empty
    // answer.
    const QString fieldName = q->getElementsSelect().first().first().value;
    QCOMPARE(q->getAliasFieldQuery(fieldName), QStringLiteral("Наименование"));
    QCOMPARE(q->getStringUnitsField(fieldName), QStringLiteral("t.Наименование"));
    QVERIFY(q->getAliasFieldQuery(QStringLiteral("нет")).isEmpty());
}

void TranslatorQueryTest::fromExpressionsGiveTablesSubQueriesAndJoinConditions()
{
    QueryPointer q = parsed(QStringLiteral("SELECT s.n, c.ИНН FROM (SELECT k.Наименование AS n, k.Код AS id FROM "
                                           "Контрагенты k) s LEFT JOIN Контрагенты c ON c.Код = s.id"));
    QVERIFY(q);
    const QVariantList from = q->getFromExpressions();
    QCOMPARE(from.size(), 2);
    const QString sub = from.at(0).toMap().value(QStringLiteral("text")).toString();
    // A subquery is written out in full inside brackets, starting on a new line, while its alias
    // is delivered separately.
    QVERIFY2(sub.startsWith(QStringLiteral("\n(")) && sub.endsWith(QLatin1Char(')')), qPrintable(sub));
    QVERIFY(sub.contains(QStringLiteral("Контрагенты")));
    QCOMPARE(from.at(0).toMap().value(QStringLiteral("alias")).toString(), QStringLiteral("s"));
    const QString join = from.at(1).toMap().value(QStringLiteral("text")).toString();
    QVERIFY2(join.contains(QStringLiteral("c.Код")) && join.contains(QStringLiteral("s.id")), qPrintable(join));
    // For a joined source the text is the join condition alone; the join keyword is not part of
    // it.
    QVERIFY(!join.contains(QStringLiteral("JOIN")));
    QCOMPARE(from.at(1).toMap().value(QStringLiteral("alias")).toString(), QStringLiteral("c"));
    // A subquery is found by the name it has in the SQL, which is taken from the model here, and
    // not by the alias "s" of the query text.
    const QString subName = q->queryInfo()->sources.first().sqlName;
    QVERIFY(q->getSubQueryOnName(subName).contains(QStringLiteral("Контрагенты")));
    QVERIFY(q->getSubQueryOnName(QStringLiteral("нет")).isEmpty());

    QueryPointer plain = parsed(QStringLiteral("SELECT Товары.Цена FROM Товары"));
    // A source without a join condition gives its table name as the text.
    QCOMPARE(plain->getFromExpressions().first().toMap().value(QStringLiteral("text")).toString(),
             QStringLiteral("Товары"));
    // A source without an alias may have either an empty name or the table's own.
    QVERIFY(plain->getSources().first().name.isEmpty() || plain->getSources().first().name == QStringLiteral("Товары"));
}

void TranslatorQueryTest::whereParenthesisErrorIsShownOnce()
{
    // The correct brackets are read first without a message, so the message further down can only
    // come from the bracket added afterwards.
    QueryPointer q = parsed(QStringLiteral("SELECT c.ИНН FROM Контрагенты c WHERE (c.Рейтинг > 1 OR c.Рейтинг < 0) AND c.ИНН = '1'"));
    QVERIFY(!q->getWhereExpression().isEmpty());
    QVERIFY(m_messages.texts.isEmpty());
    // Put straight into the model, because the parser would not let an unmatched bracket through.
    q->queryInfo()->where.addElement("text", QStringLiteral(")"));
    QVERIFY(q->getWhereExpression().isEmpty());
    // The whole list is compared, so a second message for the same error would fail the test.
    QCOMPARE(m_messages.texts,
             QStringList{QStringLiteral("Ошибка|Ошибка транслятора: ошибка перевода элементов в RPN|3")});
}

// The logical operators of a condition after their operands; each operand
// element carries the number of operators met before it, so the elements of
// one comparison share a step. Fields appear under the names the parsed
// query gives them (f1, f2, ...).
void TranslatorQueryTest::whereExpressionInReversePolishOrder_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("rpn");
    // A lone comparison ends with AND although the text has no operator. Conditions that do
    // contain AND or OR get nothing extra.
    QTest::newRow("one comparison") << QStringLiteral("c.Рейтинг > 1") << QStringLiteral("f1/0 >/0 1/0 AND");
    // AND binds tighter, so the second and third comparisons are combined first and OR comes last.
    QTest::newRow("and before or") << QStringLiteral("c.Рейтинг > 1 OR c.Рейтинг < 0 AND c.ИНН = '1'")
                                   << QStringLiteral("f1/0 >/0 1/0 f2/1 </1 0/1 f3/2 =/2 '1'/2 AND OR");
    // Brackets turn the order round: OR is put out at the closing bracket, before the AND. They
    // leave no element of their own and do not raise the step.
    QTest::newRow("parentheses first") << QStringLiteral("(c.Рейтинг > 1 OR c.Рейтинг < 0) AND c.ИНН = '1'")
                                       << QStringLiteral("f1/0 >/0 1/0 f2/1 </1 0/1 OR f3/2 =/2 '1'/2 AND");
    // Operators of equal rank are put out as soon as the next one arrives, which groups the
    // condition from the left.
    QTest::newRow("left to right") << QStringLiteral("c.Рейтинг = 1 AND c.Рейтинг = 2 AND c.Рейтинг = 3")
                                   << QStringLiteral("f1/0 =/0 1/0 f2/1 =/1 2/1 AND f3/2 =/2 3/2 AND");
    // NOT counts as an operator met before its operand, so the steps begin at 1 and not at 0.
    QTest::newRow("not binds tightest") << QStringLiteral("NOT c.Рейтинг > 1 AND c.ИНН = '1'")
                                        << QStringLiteral("f1/1 >/1 1/1 NOT f2/2 =/2 '1'/2 AND");
    QTest::newRow("not of a group") << QStringLiteral("NOT (c.Рейтинг > 1 OR c.ИНН = '1')")
                                    << QStringLiteral("f1/1 >/1 1/1 f2/2 =/2 '1'/2 OR NOT");
    QTest::newRow("russian keywords") << QStringLiteral("c.Рейтинг > 1 ИЛИ c.Рейтинг < 0")
                                      << QStringLiteral("f1/0 >/0 1/0 f2/1 </1 0/1 OR");
    // The operators met are NOT, ИЛИ, И and NOT, so the last comparison has step 4. The Russian
    // words come out as OR and AND.
    QTest::newRow("not among russian words") << QStringLiteral("NOT (c.Рейтинг > 1 ИЛИ c.ИНН = '1') И NOT c.Рейтинг < 0")
                                            << QStringLiteral("f1/1 >/1 1/1 f2/2 =/2 '1'/2 OR NOT f3/4 </4 0/4 NOT AND");
}

void TranslatorQueryTest::whereExpressionInReversePolishOrder()
{
    QFETCH(QString, where);
    QFETCH(QString, rpn);
    // The condition is read from the query as parsed, without generating SQL first.
    QueryPointer q = parsed(QStringLiteral("SELECT c.ИНН FROM Контрагенты c WHERE ") + where, false);
    QVERIFY(q);
    QStringList texts;
    // Only operands carry a step, and they are printed as "value/step". Logical operators have no
    // such key and are printed alone, so the expected texts show both kinds at once.
    for (const QVariant &element : q->getWhereExpression().value(QStringLiteral("elements")).toList()) {
        const QVariantMap map = element.toMap();
        texts.append(map.contains(QStringLiteral("step"))
                         ? map.value(QStringLiteral("value")).toString() + QLatin1Char('/') + map.value(QStringLiteral("step")).toString()
                         : map.value(QStringLiteral("value")).toString());
    }
    QCOMPARE(texts.join(QLatin1Char(' ')), rpn);
    QVERIFY(m_messages.texts.isEmpty());
}

void TranslatorQueryTest::addWhereJoinsConditionsWithAnd()
{
    QueryPointer q = parsed(QStringLiteral("SELECT c.ИНН FROM Контрагенты c"), false);
    QCOMPARE(q->addWhere(QStringLiteral("c.Рейтинг > 1 OR c.Рейтинг < 0")).code, 0);
    // Counted while the first condition still stands without brackets. After the next addition its
    // elements take positions 1 to first, which puts the closing bracket at first + 1 and the AND
    // at first + 2.
    const int first = q->queryInfo()->where.elements.size();
    QCOMPARE(q->addWhere(QStringLiteral("c.ИНН = '7'")).code, 0);
    // A reference into the model, so it would also see later changes; it is not used after
    // clearWhere() below.
    const auto &elements = q->queryInfo()->where.elements;
    // Each side in its own brackets: "(" first, then ")" after the first
    // condition's elements, then the AND.
    QCOMPARE(elements.at(0).text, QStringLiteral("("));
    QCOMPARE(elements.at(first + 1).text, QStringLiteral(")"));
    QCOMPARE(elements.at(first + 2).kind, QByteArray("oper"));
    QCOMPARE(elements.at(first + 2).text, QStringLiteral("AND"));
    QCOMPARE(elements.last().text, QStringLiteral(")"));
    const Translator::ResultTranslate r = objectTranslator->translate(q, QVariantMap());
    QVERIFY2(r.success, qPrintable(r.errorText));
    QVERIFY2(r.textSQL.contains(QStringLiteral("AND")) && r.textSQL.contains(QStringLiteral("'7'")), qPrintable(r.textSQL));

    q->clearWhere();
    QVERIFY(q->queryInfo()->where.isEmpty());
    QCOMPARE(q->addWhere(QStringLiteral("c.ИНН = '8'")).code, 0);
    // An emptied WHERE counts as none at all: the next condition must not begin with an AND that
    // has nothing on its left.
    QVERIFY(q->queryInfo()->where.elements.first().text != QStringLiteral("AND"));
    QVERIFY(q->addWhere(QStringLiteral("c.ИНН = = (")).code > 0);
}

// A condition added to one already there holds for every row either let
// through: an OR on either side stays inside its own brackets (callers add
// an owner's ids, a record's key or a page's bound to a query's own WHERE).
void TranslatorQueryTest::anAddedConditionKeepsItsMeaning_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("sql");

    // Without the brackets AND would bind to the second comparison only, and a row with rating 5
    // would pass whatever its "inn" is.
    QTest::newRow("an OR there, a plain condition added")
        << QStringLiteral("c.Рейтинг > 1 OR c.Рейтинг < 0") << QStringList{QStringLiteral("c.ИНН = '7'")}
        << QStringLiteral("( partners0.rating > 1 OR partners0.rating < 0 ) AND ( partners0.inn = '7' )");
    // The same danger from the other side: without brackets any row with "inn" equal to '8' would
    // pass, regardless of its rating.
    QTest::newRow("a plain condition there, an OR added")
        << QStringLiteral("c.Рейтинг > 1") << QStringList{QStringLiteral("c.ИНН = '7' OR c.ИНН = '8'")}
        << QStringLiteral("( partners0.rating > 1 ) AND ( partners0.inn = '7' OR partners0.inn = '8' )");
    // Each addition wraps everything already there as one group. After the second one the first
    // pair, with its own AND, sits inside another bracket.
    QTest::newRow("two added one after the other")
        << QStringLiteral("c.Рейтинг > 1 OR c.ИНН = '7'")
        << QStringList{QStringLiteral("c.Код IN(1,2)"), QStringLiteral("c.Код > 1 OR c.Рейтинг IS NULL")}
        << QStringLiteral("( ( partners0.rating > 1 OR partners0.inn = '7' ) AND ( partners0.id IN ( 1 , 2) ) ) AND "
                          "( partners0.id > 1 OR partners0.rating IS NULL )");
    // With nothing to combine with, no brackets are added.
    QTest::newRow("nothing there: the condition as given")
        << QString() << QStringList{QStringLiteral("c.ИНН = '7' OR c.ИНН = '8'")}
        << QStringLiteral("partners0.inn = '7' OR partners0.inn = '8'");
}

void TranslatorQueryTest::anAddedConditionKeepsItsMeaning()
{
    QFETCH(QString, where);
    QFETCH(QStringList, added);
    QFETCH(QString, sql);

    QString text = QStringLiteral("SELECT c.ИНН FROM Контрагенты c");
    if (!where.isEmpty())
        text += QStringLiteral(" WHERE ") + where;
    QueryPointer q = parsed(text, false);
    QVERIFY(q);
    for (const QString &condition : added)
        QCOMPARE(q->addWhere(condition).code, 0);
    // The expected texts are written for the simpleSQL form of the output.
    const Translator::ResultTranslate r = objectTranslator->translate(q, QVariantMap{{QStringLiteral("simpleSQL"), true}});
    QVERIFY2(r.success, qPrintable(r.errorText));
    // "WHERE" and the line break are six characters, and the comparison starts right after them.
    // Everything to the end of the statement belongs to the condition, as these queries have no
    // later clause.
    const int at = r.textSQL.indexOf(QLatin1String("WHERE\n"));
    QVERIFY2(at >= 0, qPrintable(r.textSQL));
    QCOMPARE(r.textSQL.mid(at + 6).simplified(), sql);
    // The text written back reads as the same query.
    QueryPointer again = parsed(q->getTextMetaQuery(), false);
    QVERIFY(again);
    const Translator::ResultTranslate r2 =
        objectTranslator->translate(again, QVariantMap{{QStringLiteral("simpleSQL"), true}});
    QCOMPARE(r2.textSQL, r.textSQL);
}

// A condition that does not parse is not added, and leaves nothing of
// itself behind: the query reads and translates as before (the brackets and
// the AND put around the condition already there went with it).
void TranslatorQueryTest::aConditionNotAddedLeavesTheQueryAsItWas_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("added");

    // Different ways of not being a condition: nothing but a comment, a syntax error, an operator
    // without its right side, and a text that starts with a dot. The one with ") OR (" has as many
    // opening as closing brackets and would parse if it were simply pasted between two of them,
    // escaping the group meant to hold it.
    const QStringList bad{QStringLiteral("-- only a comment"), QStringLiteral("c.ИНН = = ("),
                          QStringLiteral("c.ИНН = '7' OR"), QStringLiteral("c.ИНН = '7')  OR (c.ИНН = '8'"),
                          QStringLiteral(".ИНН IN(1,2)")};
    // Each text is tried twice, because only a WHERE that already has a condition gets brackets
    // and an AND that must be taken away again.
    for (const QString &added : bad) {
        QTest::newRow(qPrintable(QStringLiteral("an OR there, ") + added))
            << QStringLiteral("c.Рейтинг > 1 OR c.Рейтинг < 0") << added;
        QTest::newRow(qPrintable(QStringLiteral("nothing there, ") + added)) << QString() << added;
    }
}

void TranslatorQueryTest::aConditionNotAddedLeavesTheQueryAsItWas()
{
    QFETCH(QString, where);
    QFETCH(QString, added);

    QString text = QStringLiteral("SELECT c.ИНН FROM Контрагенты c");
    if (!where.isEmpty())
        text += QStringLiteral(" WHERE ") + where;
    QueryPointer q = parsed(text, false);
    QVERIFY(q);
    const QVariantMap simple{{QStringLiteral("simpleSQL"), true}};
    // Translated once before the failed addition, so both the SQL and the written text have a
    // state to be compared with.
    const QString sqlBefore = objectTranslator->translate(q, simple).textSQL;
    const QString before = q->getTextMetaQuery();
    QVERIFY(q->addWhere(added).failed());
    QCOMPARE(q->getTextMetaQuery(), before);
    const Translator::ResultTranslate r = objectTranslator->translate(q, simple);
    QVERIFY2(r.success, qPrintable(r.errorText));
    QCOMPARE(r.textSQL, sqlBefore);
    // Still open to a condition that parses.
    QCOMPARE(q->addWhere(QStringLiteral("c.ИНН = '7'")).code, 0);
    // The ending shows whether the failure left traces: over an empty WHERE the condition stands
    // alone, and over an existing one there is exactly the usual closing bracket, AND and new
    // group.
    QVERIFY2(objectTranslator->translate(q, simple).textSQL.simplified().endsWith(
                 where.isEmpty() ? QStringLiteral("WHERE partners0.inn = '7'") : QStringLiteral(") AND ( partners0.inn = '7' )")),
             qPrintable(objectTranslator->translate(q, simple).textSQL));
}

void TranslatorQueryTest::addLinkConditionAcceptsOnlyJoinKindsOfLaterSources()
{
    QueryPointer q = parsed(QStringLiteral("SELECT т.Наименование FROM Товары т CROSS JOIN Контрагенты к"), false);
    // The first source has nothing before it to be joined to, so a link condition on it is
    // refused.
    QCOMPARE(q->addLinkCondition(QStringLiteral("т"), QStringLiteral("LEFT_KW"), QStringLiteral("к.Код = т.Поставщик")).code, 1);
    // The join kind has to be given as the keyword name with "_KW"; the plain word is refused.
    QCOMPARE(q->addLinkCondition(QStringLiteral("к"), QStringLiteral("LEFT"), QStringLiteral("к.Код = т.Поставщик")).code, 1);
    QCOMPARE(q->addLinkCondition(QStringLiteral("нет"), QStringLiteral("LEFT_KW"), QStringLiteral("к.Код = 1")).code, 1);
    QCOMPARE(q->addLinkCondition(QStringLiteral("к"), QStringLiteral("LEFT_KW"), QString()).code, 1);
    // None of the refused calls may change the join that was there.
    QCOMPARE(q->queryInfo()->sources.at(1).joinType, QByteArray("CROSS"));

    // The keyword name is accepted in any case. It is stored without its ending, as "LEFT", and
    // the ending must not reach the SQL.
    QCOMPARE(q->addLinkCondition(QStringLiteral("к"), QStringLiteral("left_kw"), QStringLiteral("к.Код = т.Поставщик")).code, 0);
    QCOMPARE(q->queryInfo()->sources.at(1).joinType, QByteArray("LEFT"));
    const Translator::ResultTranslate r = objectTranslator->translate(q, QVariantMap());
    QVERIFY2(r.success, qPrintable(r.errorText));
    QVERIFY2(r.textSQL.contains(QStringLiteral("LEFT JOIN s_content.partners")), qPrintable(r.textSQL));
    QVERIFY2(!r.textSQL.contains(QStringLiteral("_KW")), qPrintable(r.textSQL));
}

void TranslatorQueryTest::removalsByPositionAndByName()
{
    QueryPointer q = parsed(QStringLiteral("SELECT т.Наименование, к.ИНН, т.Цена, к.Рейтинг FROM Товары т "
                                           "LEFT JOIN Контрагенты к ON к.Код = т.Поставщик WHERE к.Рейтинг > 2 "
                                           "ORDER BY к.ИНН, т.Цена"));
    QVERIFY(q);
    // Valid positions here are 0 to 3. Positions outside them, such as -1 and 4, change nothing
    // and are not an error.
    QCOMPARE(q->delField(-1).code, 0);
    QCOMPARE(q->delField(4).code, 0);
    QCOMPARE(q->getSelectAliases().size(), 4);

    // Removing a source takes the expressions that use its fields with it.
    QCOMPARE(q->delSource(QStringLiteral("к")).code, 0);
    // Both fields taken from "к" are gone, along with its entry in ORDER BY and the whole
    // condition. What uses only "т" stays.
    QCOMPARE(q->getSelectAliases(), (QList<QString>{QStringLiteral("Наименование"), QStringLiteral("Цена")}));
    QCOMPARE(q->getElementsOrder().size(), 1);
    QVERIFY(q->queryInfo()->where.isEmpty());
    QCOMPARE(q->getSources().size(), 1);
    // Removing a source that is not there also reports success.
    QCOMPARE(q->delSource(QStringLiteral("нет")).code, 0);

    QCOMPARE(q->delField(QStringLiteral("Цена")).code, 0);
    QCOMPARE(q->getSelectAliases(), QList<QString>{QStringLiteral("Наименование")});
    // An empty name matches nothing and is not an error.
    QCOMPARE(q->delField(QString()).code, 0);

    // By position only the entry goes.
    QueryPointer p = parsed(QStringLiteral("SELECT т.Наименование FROM Товары т CROSS JOIN Контрагенты к"));
    QCOMPARE(p->delSource(1).code, 0);
    QCOMPARE(p->delSource(5).code, 0);
    QCOMPARE(p->getSources().size(), 1);
    QCOMPARE(p->getSelectAliases().size(), 1);

    // Clearing ORDER BY and GROUP BY is also allowed in a query that has neither.
    p->clearSelect();
    p->clearOrder();
    p->clearGroup();
    QVERIFY(p->getSelectAliases().isEmpty());
}

// A source removed moves the later ones up: a second removal by name takes
// the expressions of the source it names, not of the one that stood at its
// place before.
void TranslatorQueryTest::sourcesRemovedOneAfterAnotherTakeOnlyTheirOwnExpressions()
{
    const QString text = QStringLiteral("SELECT т.Наименование, к.ИНН, з.Номер FROM Товары т LEFT JOIN Контрагенты к "
                                        "ON к.Код = т.Поставщик LEFT JOIN Заказы з ON з.Контрагент = к.Код "
                                        "ORDER BY з.Номер");
    QueryPointer q = parsed(text);
    QVERIFY(q);
    // After this "к" stands at position 0 and "з" at 1, where they were 1 and 2. Expressions that
    // remembered the old places would be matched to the wrong source by the next removal.
    QCOMPARE(q->delSource(QStringLiteral("т")).code, 0);
    QCOMPARE(q->getSelectAliases(), (QList<QString>{QStringLiteral("ИНН"), QStringLiteral("Номер")}));
    QCOMPARE(q->delSource(QStringLiteral("з")).code, 0);
    QCOMPARE(q->getSelectAliases(), QList<QString>{QStringLiteral("ИНН")});
    QVERIFY(q->getElementsOrder().isEmpty());
    QCOMPARE(q->getSources().size(), 1);
    QCOMPARE(q->getSources().first().name, QStringLiteral("к"));

    // The same after a removal by position, which leaves the expressions.
    QueryPointer p = parsed(text);
    QVERIFY(p);
    // By position only the source entry goes, so all three expressions stay, among them the one
    // whose source is no longer there.
    QCOMPARE(p->delSource(0).code, 0);
    QCOMPARE(p->getSelectAliases().size(), 3);
    // "з" has moved from position 2 to 1, the old place of "к". Only the order's number and its
    // sorting may go with it.
    QCOMPARE(p->delSource(QStringLiteral("з")).code, 0);
    QCOMPARE(p->getSelectAliases(), (QList<QString>{QStringLiteral("Наименование"), QStringLiteral("ИНН")}));
    QVERIFY(p->getElementsOrder().isEmpty());
    // A name of the source removed by position is no more seen as coming
    // from the source now at its place.
    QCOMPARE(p->delSource(QStringLiteral("к")).code, 0);
    // The name from the source removed first must survive: "к" now stands at position 0, where
    // that source used to be.
    QCOMPARE(p->getSelectAliases(), QList<QString>{QStringLiteral("Наименование")});
}

void TranslatorQueryTest::mapAdditionsReportTheirMessages()
{
    QueryPointer q = parsed(QStringLiteral("SELECT c.ИНН FROM Контрагенты c"), false);
    const QVariantList list{QVariantMap{{QStringLiteral("text"), QStringLiteral("c.Наименование")},
                                        {QStringLiteral("alias"), QStringLiteral("имя")}},
                            QVariantMap{{QStringLiteral("text"), QString()}},
                            QVariantMap{{QStringLiteral("text"), QStringLiteral("c.Рейтинг")}}};
    // The list is worked through in order and stops at the first failure. The first entry was
    // added, the empty second one gives the message, and the third is not reached, so two
    // expressions remain with the original one.
    QCOMPARE(q->addSelectExpressions(list), QStringLiteral("Выражение секции SELECT пусто"));
    QCOMPARE(q->getSelectAliases().size(), 2);
    QCOMPARE(q->getSelectAliases().last(), QStringLiteral("имя"));
    QVERIFY(q->addSelectExpression({{QStringLiteral("text"), QStringLiteral("c.ИНН = = ,")}})
                .startsWith(QStringLiteral("Ошибка добавления выражения секции SELECT. Код ошибки: ")));
    QCOMPARE(q->addFromExpression(QVariantMap()), QStringLiteral("Выражение секции FROM пусто"));
    QCOMPARE(q->addWhereExpressionElement(QString()), QStringLiteral("Выражение секции WHERE пусто"));
    // A null text means success; callers must test for that and not for a particular message.
    QVERIFY(q->addWhereExpressionElement(QStringLiteral("c.Рейтинг > 3")).isNull());
    QVERIFY(q->addWhereExpressionElement(QStringLiteral("(((")).startsWith(
        QStringLiteral("Ошибка добавления выражения секции WHERE. Код ошибки: ")));
    q->removeSelectExpressions();
    QVERIFY(q->getSelectAliases().isEmpty());
    QVERIFY(q->addSelectExpressions(QVariantList()).isNull());
}

void TranslatorQueryTest::setTextMetaQueryReplacesTheQuery()
{
    QueryPointer shared = parsed(QStringLiteral("UPDATE Товары SET Цена = 1 WHERE Товары.Наименование = 'x'"), false);
    QueryInfoWrapper other(*shared);
    // Copying a wrapper does not copy the query: both see the same model until one of them is
    // given a new text.
    QCOMPARE(other.queryInfo(), shared->queryInfo());

    shared->setTextMetaQuery(QStringLiteral("SELECT c.ИНН AS inn FROM Контрагенты c"));
    QCOMPARE(shared->getSelectAliases(), QList<QString>{QStringLiteral("inn")});
    // A new text gives this wrapper a query of its own. The copy keeps the UPDATE, which the steps
    // below depend on.
    QVERIFY(other.queryInfo() != shared->queryInfo());

    // Text that does not parse leaves an empty query of the previous kind.
    other.setTextMetaQuery(QStringLiteral("SELECT FROM WHERE ((("));
    QVERIFY(other.queryInfo());
    // The failed text began with SELECT, yet the kind stays that of the query replaced, and the
    // written text equals that of a newly made empty UPDATE.
    QCOMPARE(other.queryInfo()->queryType, QByteArray("UPDATE_KW"));
    QVERIFY(other.queryInfo()->sources.isEmpty());
    QCOMPARE(other.getTextMetaQuery(), QueryInfoWrapper(QStringLiteral("UPDATE_KW")).getTextMetaQuery());
}

void TranslatorQueryTest::newQueriesAreBuiltFromTexts()
{
    // The parts are parsed separately: a list of select expressions, a source with its alias, and
    // a condition. The expressions use the alias "т", which is only declared in the second
    // argument.
    QueryPointer q = objectTranslator->getNewQuery(
        QStringList{QStringLiteral("т.Наименование"), QStringLiteral("т.Цена AS price")}, QStringLiteral("Товары т"),
        QStringLiteral("т.Цена > 5"));
    q->queryInfo()->queryType = "SELECT_KW";
    const Translator::ResultTranslate r = objectTranslator->translate(q, QVariantMap());
    QVERIFY2(r.success, qPrintable(r.errorText));
    // A query put together from parts must give the same SQL as the one parsed from a single text.
    QCOMPARE(r.textSQL, objectTranslator->translate(
                            QStringLiteral("SELECT т.Наименование, т.Цена AS price FROM Товары т WHERE т.Цена > 5"))
                            .textSQL);

    QueryPointer empty = objectTranslator->getNewQuery();
    QVERIFY(empty->queryInfo());
    QVERIFY(empty->getSelectAliases().isEmpty() && empty->getSources().isEmpty());
    QVERIFY(empty->queryInfo()->where.isEmpty());

    // A text that does not parse does not stop the building.
    QueryPointer partial = objectTranslator->getNewQuery(QStringList{QStringLiteral("= = ("), QStringLiteral("т.Цена")},
                                                         QStringLiteral("Товары т"));
    QVERIFY(partial);
    // The select list holds a broken entry, but the source after it was still added.
    QCOMPARE(partial->getSources().size(), 1);
}

void TranslatorQueryTest::scriptsTranslateThroughTheModule()
{
    QScriptEngine *engine = scriptHelper->createScriptEngine();
    QVERIFY(engine);
    // Put before each script, so every evaluation fetches the module again.
    const QString prelude = QStringLiteral("var t = scriptHelper.getModule('objectTranslator');\n");
    // An exception is printed and the engine's value returned all the same, so the comparison that
    // follows fails with the reason already in the log.
    auto run = [&](const QString &body) {
        const QScriptValue v = engine->evaluate(prelude + body);
        if (engine->hasUncaughtException())
            qWarning() << engine->uncaughtException().toString();
        return v;
    };
    QCOMPARE(run(QStringLiteral("var q = t.translateToQuery('SELECT c.ИНН AS inn FROM Контрагенты c'); "
                                "q.getSelectAliases().join(',');"))
                 .toString(),
             QStringLiteral("inn"));
    // An empty text is not an error: it gives a query object, and the next check shows that it is
    // a SELECT. A text that fails to parse gives undefined instead.
    QCOMPARE(run(QStringLiteral("t.translateToQuery('') === undefined")).toBool(), false);
    QVERIFY(run(QStringLiteral("t.translateToQuery('').getTextMetaQuery()")).toString().startsWith(QStringLiteral("SELECT")));
    QVERIFY(!run(QStringLiteral("t.translateToQuery('SELECT FROM (((')")).isValid()
            || run(QStringLiteral("t.translateToQuery('SELECT FROM (((')")).isUndefined());
    // Two calls give separate query objects.
    QCOMPARE(run(QStringLiteral("var a = t.translateToQuery('SELECT c.ИНН FROM Контрагенты c');"
                                "var b = t.translateToQuery('SELECT c.ИНН FROM Контрагенты c');"
                                "a.addField('c.Рейтинг AS r'); a.getSelectAliases().length + '/' + b.getSelectAliases().length"))
                 .toString(),
             QStringLiteral("2/1"));
    // A number is parsed as its text.
    QVERIFY(!run(QStringLiteral("t.translateToQuery(42)")).isQObject());

    // A later local load registers a new module object.
    QObject *before = scriptHelper->getModuleObject(QStringLiteral("objectTranslator"));
    // Registers the module without a reload, as a later load would. Anyone who keeps the pointer
    // from getModuleObject() has to ask for it again afterwards.
    objectTranslator->addModulesToScriptHelper();
    QObject *after = scriptHelper->getModuleObject(QStringLiteral("objectTranslator"));
    QVERIFY(after && after != before);
    scriptHelper->deleteScriptEngine(engine);
}

void TranslatorQueryTest::createTranslatorKeepsOneObjectAndNativeMode()
{
    Translator *first = objectTranslator;
    // The global object is the proxy, seen through the base class.
    QVERIFY(qobject_cast<TranslatorProxy *>(first));
    QCOMPARE(first->objectName(), QStringLiteral("Translator"));
    createTranslator(true);
    // Later calls keep the object, so pointers to it stay valid; only its contents and mode
    // change.
    QCOMPARE(objectTranslator, first);
    QVERIFY(objectTranslator->isUseNative());
    // A later call with false does not switch native mode off.
    createTranslator(false);
    QVERIFY(objectTranslator->isUseNative());
    // Only the word NATIVE is taken off. The space after it stays, and the rest passes through
    // without translation.
    QCOMPARE(objectTranslator->translate(QStringLiteral("NATIVE SELECT 3")).textSQL, QStringLiteral(" SELECT 3"));
    // Native mode is switched off only by this setter. It also returns the shared translator to
    // its usual mode.
    objectTranslator->setUseNative(false);
    QVERIFY(!objectTranslator->translate(QStringLiteral("NATIVE SELECT 3")).success);
    // The slots run the proxy's versions when invoked by name.
    QVERIFY(QMetaObject::invokeMethod(objectTranslator, "init"));
    // The fixture's tables are gone, which shows that the call by name did run a load, and without
    // a connection that load finds nothing.
    QVERIFY(objectTranslator->getDBTables().isEmpty());
}

// Creates an application object without a GUI. The include that follows is needed for the Q_OBJECT
// classes defined in this source file.
QTEST_GUILESS_MAIN(TranslatorQueryTest)
#include "tst_translatorquery.moc"
