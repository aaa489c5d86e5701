/*
 * Tests how ObjectBase answers requirement expressions from a map of feature flags, derives such
 * flags from table features, and lists and captions the known requirements. The checks call
 * ObjectBase through its class, so no object is built; initGlobals() runs once before them. The
 * expression test is table-driven: its _data slot lays out rows of expression, features and
 * expected result, and Qt Test runs the test slot once for each row.
 */
#include "objectsenv.h"

#include <QtTest>

using namespace zvobjectstest;

// The alias is needed because Q_DECLARE_METATYPE is a macro: the comma inside QMap<QString, bool>
// would split its argument in two. The declaration lets the map pass through a test data column
// and QFETCH.
typedef QMap<QString, bool> Features;
Q_DECLARE_METATYPE(Features)

class TestObjectRequirements : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void expressionsEvaluateByWholeNames_data();
    void expressionsEvaluateByWholeNames();
    void tableFeaturesSplitAtUnderscores();
    void featuresFromTableFeatures();
    void catalogueAndCaptions();
};

void TestObjectRequirements::initTestCase()
{
    initGlobals();
}

void TestObjectRequirements::expressionsEvaluateByWholeNames_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<Features>("features");
    QTest::addColumn<bool>("met");
    const Features hierarchy{{QStringLiteral("hierarchical"), true}, {QStringLiteral("groupsonly"), false}};
    const Features edit{{QStringLiteral("EDIT"), true}, {QStringLiteral("EDITCOMMIT"), false}};
    QTest::newRow("empty") << QString() << Features() << true;
    QTest::newRow("blank") << QStringLiteral("  ") << Features() << true;
    QTest::newRow("and not") << QStringLiteral("hierarchical&!groupsonly") << hierarchy << true;
    QTest::newRow("and not, nothing known") << QStringLiteral("hierarchical&!groupsonly") << Features() << false;
    // Braces group like round brackets: missing counts as false, and false | true is true.
    QTest::newRow("unknown name is false") << QStringLiteral("{(missing)}|hierarchical") << hierarchy << true;
    QTest::newRow("negated unknown") << QStringLiteral("!missing") << Features() << true;
    // EDIT is true and EDITCOMMIT false, so a match on the leading EDIT alone would turn this row
    // true.
    QTest::newRow("name that starts another") << QStringLiteral("EDITCOMMIT") << edit << false;
    QTest::newRow("longer name true") << QStringLiteral("EDITCOMMIT")
                                      << Features{{QStringLiteral("EDIT"), false}, {QStringLiteral("EDITCOMMIT"), true}}
                                      << true;
    // Read as (false & true) | true this is true; if | bound tighter it would be false & (true |
    // true), which is false. The next row forces that second reading with brackets.
    QTest::newRow("or binds looser than and") << QStringLiteral("groupsonly & hierarchical | hierarchical") << hierarchy
                                              << true;
    QTest::newRow("brackets") << QStringLiteral("groupsonly & (hierarchical | hierarchical)") << hierarchy << false;
    QTest::newRow("doubled operators") << QStringLiteral("hierarchical && !groupsonly") << hierarchy << true;
    // Malformed text gives false although hierarchical itself is true, so this row and the next
    // two show a refusal, not a false name.
    QTest::newRow("unbalanced") << QStringLiteral("(hierarchical") << hierarchy << false;
    QTest::newRow("dangling operator") << QStringLiteral("hierarchical &") << hierarchy << false;
    QTest::newRow("script text is no name") << QStringLiteral("hierarchical;true") << hierarchy << false;
    // Nesting: a real requirement's depth is met as before, a text nested
    // past any real one (50,000 brackets overflowed the stack) is refused as
    // malformed, and a long run of "!" is read without nesting.
    const auto nested = [](int depth, const QString &open, const QString &close) {
        return open.repeated(depth) + QStringLiteral("hierarchical") + close.repeated(depth);
    };
    QTest::newRow("nested 100 deep") << nested(100, QStringLiteral("("), QStringLiteral(")")) << hierarchy << true;
    // 200 levels are still accepted and 201 are refused; the operand is true in both rows, so only
    // the depth makes the difference.
    QTest::newRow("nested 200 deep") << nested(200, QStringLiteral("{"), QStringLiteral("}")) << hierarchy << true;
    QTest::newRow("nested 201 deep refused") << nested(201, QStringLiteral("("), QStringLiteral(")")) << hierarchy
                                             << false;
    QTest::newRow("nested 50000 deep refused") << nested(50000, QStringLiteral("("), QStringLiteral(")"))
                                               << hierarchy << false;
    QTest::newRow("nested 50000 deep, unbalanced") << QStringLiteral("(!").repeated(50000) << hierarchy << false;
    // An even number of negations cancels out and leaves true; one more, in the last row, gives
    // false.
    QTest::newRow("50000 negations, even") << QStringLiteral("!").repeated(50000) + QStringLiteral("hierarchical")
                                           << hierarchy << true;
    QTest::newRow("50001 negations, odd") << QStringLiteral("!").repeated(50001) + QStringLiteral("hierarchical")
                                          << hierarchy << false;
}

void TestObjectRequirements::expressionsEvaluateByWholeNames()
{
    QFETCH(QString, expression);
    QFETCH(Features, features);
    QFETCH(bool, met);
    QCOMPARE(ObjectBase::checkRequirements(features, expression), met);
}

void TestObjectRequirements::tableFeaturesSplitAtUnderscores()
{
    // The doubled underscore yields no empty entry between nosort and nofilter.
    QCOMPARE(ObjectBase::getTableFeatures(QStringLiteral("hierarchical_nosort__nofilter")),
             QStringList({"hierarchical", "nosort", "nofilter"}));
    QVERIFY(ObjectBase::getTableFeatures(QString()).isEmpty());
}

void TestObjectRequirements::featuresFromTableFeatures()
{
    const Features none = ObjectBase::getFeatures(QStringList());
    QCOMPARE(none.size(), 39);
    QCOMPARE(none.value(QStringLiteral("show_displey_mode_button")), true);
    QCOMPARE(none.values().count(true), 1);
    // A known name is switched on, an unknown one adds no key, and a known one that was not passed
    // stays false.
    const Features some = ObjectBase::getFeatures({QStringLiteral("nosort"), QStringLiteral("notAFeature")});
    QVERIFY(some.value(QStringLiteral("nosort")));
    QVERIFY(!some.contains(QStringLiteral("notAFeature")));
    QVERIFY(!some.value(QStringLiteral("backgroundCreation")));
}

void TestObjectRequirements::catalogueAndCaptions()
{
    const QList<ObjectBase::ObjectRequirement> all = ObjectBase::getAllRequirements();
    // 70 fixed entries, three authorization modes and three operators (no
    // project is open, so no functional features).
    QCOMPARE(all.size(), 76);
    QCOMPARE(all.first().name, QStringLiteral("SELECT"));
    QCOMPARE(all.first().group, QStringLiteral("Права"));
    QCOMPARE(all.last().name, QStringLiteral("operatorNot"));
    // With an empty list the caption is still found; with a list passed, as below, the search
    // stays within it, so nosort has no caption among the operators.
    QCOMPARE(ObjectBase::getRequirementCaption(QStringLiteral("nosort"), {}),
             QStringLiteral("Свойство таблицы - запрещена сортировка"));
    QCOMPARE(ObjectBase::getRequirementCaption(QStringLiteral("use_os"), {}),
             QStringLiteral("Средствами защиты операционной системы"));
    const QList<ObjectBase::ObjectRequirement> operators = ObjectBase::getAllOperators();
    QCOMPARE(ObjectBase::getRequirementCaption(QStringLiteral("operatorOr"), operators), QStringLiteral("Группа ИЛИ"));
    QVERIFY(ObjectBase::getRequirementCaption(QStringLiteral("nosort"), operators).isEmpty());
}

QTEST_MAIN(TestObjectRequirements)
#include "tst_objectrequirements.moc"
