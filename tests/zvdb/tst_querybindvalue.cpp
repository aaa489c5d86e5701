// Bind values: the map form and the list conversions that carry them
// through operation maps, queued signals and application-server requests.

#include "querybindvalue.h"

#include <QtTest>

class QueryBindValueTest : public QObject
{
    Q_OBJECT

private slots:
    void defaultBindValueMapForm();
    void mapFormLeavesTheBindTypeOut();
    void fromMap_data();
    void fromMap();
    void listConversions();
    void listTravelsInsideVariants();
};

void QueryBindValueTest::defaultBindValueMapForm()
{
    const QueryBindValue value;
    QVERIFY(value.name().isEmpty());
    QVERIFY(!value.value().isValid());
    QCOMPARE(int(value.bindType()), 0);
    const QVariantMap map = value.toMap();
    QCOMPARE(map.keys(), (QStringList{QStringLiteral("n"), QStringLiteral("v")}));
    QCOMPARE(map.value(QStringLiteral("n")).toString(), QString());
    QVERIFY(!map.value(QStringLiteral("v")).isValid());
}

void QueryBindValueTest::mapFormLeavesTheBindTypeOut()
{
    const QueryBindValue value(QStringLiteral("id"), 7, QueryBindValue::TypeQueryBind(3));
    QCOMPARE(int(value.bindType()), 3);
    const QVariantMap map = value.toMap();
    QCOMPARE(map.size(), 2);
    QueryBindValue back;
    back.fromMap(map);
    QCOMPARE(back.name(), QStringLiteral("id"));
    QCOMPARE(back.value(), QVariant(7));
    QCOMPARE(int(back.bindType()), 0);
}

void QueryBindValueTest::fromMap_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");

    QVariantMap onlyValue;
    onlyValue.insert(QStringLiteral("v"), QStringLiteral("x"));
    QTest::newRow("only a value") << onlyValue << QString() << QVariant(QStringLiteral("x"));
    QVariantMap numericName;
    numericName.insert(QStringLiteral("n"), 5);
    QTest::newRow("a number as name") << numericName << QStringLiteral("5") << QVariant();
    QTest::newRow("empty") << QVariantMap() << QString() << QVariant();
}

void QueryBindValueTest::fromMap()
{
    QFETCH(QVariantMap, map);
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QueryBindValue bindValue(QStringLiteral("before"), 1);
    bindValue.fromMap(map);
    QCOMPARE(bindValue.name(), name);
    QCOMPARE(bindValue.value(), value);
}

void QueryBindValueTest::listConversions()
{
    QVERIFY(QueryBindValue::bindValuesToList(QueryBindValueList()).isEmpty());

    // Nothing is skipped: an element that is no map gives an empty bind value.
    QVariantMap first;
    first.insert(QStringLiteral("n"), QStringLiteral("a"));
    first.insert(QStringLiteral("v"), 1);
    QVariantMap second;
    second.insert(QStringLiteral("n"), QStringLiteral("b"));
    second.insert(QStringLiteral("v"), QDate(2026, 12, 17));
    const QueryBindValueList list =
        QueryBindValue::bindValuesFromList({first, QStringLiteral("not a map"), second});
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).name(), QStringLiteral("a"));
    QVERIFY(list.at(1).name().isEmpty());
    QVERIFY(!list.at(1).value().isValid());
    QCOMPARE(list.at(2).value(), QVariant(QDate(2026, 12, 17)));

    // A round trip keeps names, values and order and sets every bind type to 0.
    const QueryBindValueList typed{QueryBindValue(QStringLiteral("x"), 1, QueryBindValue::TypeQueryBind(2)),
                                   QueryBindValue(QStringLiteral("y"), QStringLiteral("z"))};
    const QList<QVariant> maps = QueryBindValue::bindValuesToList(typed);
    QCOMPARE(maps.size(), 2);
    QCOMPARE(maps.at(0).toMap().value(QStringLiteral("n")).toString(), QStringLiteral("x"));
    const QueryBindValueList back = QueryBindValue::bindValuesFromList(maps);
    QCOMPARE(back.size(), 2);
    QCOMPARE(back.at(0).name(), QStringLiteral("x"));
    QCOMPARE(back.at(1).value(), QVariant(QStringLiteral("z")));
    QCOMPARE(int(back.at(0).bindType()), 0);
}

void QueryBindValueTest::listTravelsInsideVariants()
{
    qRegisterMetaType<QueryBindValueList>("QueryBindValueList");
    const QueryBindValueList list{QueryBindValue(QStringLiteral("a"), 1)};
    QVariantMap params;
    params.insert(QStringLiteral("bindValues"), QVariant::fromValue(list));
    const QVariant held = params.value(QStringLiteral("bindValues"));
    QCOMPARE(QMetaType::typeName(held.userType()), "QueryBindValueList");
    QVERIFY(held.canConvert<QueryBindValueList>());
    QCOMPARE(held.value<QueryBindValueList>().first().name(), QStringLiteral("a"));
}

QTEST_GUILESS_MAIN(QueryBindValueTest)
#include "tst_querybindvalue.moc"
