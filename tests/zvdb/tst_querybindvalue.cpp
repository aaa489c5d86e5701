// Bind values: the map form and the list conversions that carry them
// through operation maps, queued signals and application-server requests.

#include "querybindvalue.h"

#include <QtTest>

class QueryBindValueTest : public QObject
{
    Q_OBJECT

private slots:
    void defaultBindValueMapForm();
    void mapFormCarriesOnlyAKindOtherThanPlain();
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

// A plain bind value's map has its two keys; an option (2) or a list (3)
// adds its kind under "t", so an application server that runs the query
// writes the option or spreads the list as a local run does.
void QueryBindValueTest::mapFormCarriesOnlyAKindOtherThanPlain()
{
    const QueryBindValue plain(QStringLiteral("id"), 7);
    QCOMPARE(plain.toMap().keys(), (QStringList{QStringLiteral("n"), QStringLiteral("v")}));

    const QueryBindValue listed(QStringLiteral("ids"), QVariantList{1, 2}, QueryBindValue::TypeQueryBind(3));
    const QVariantMap map = listed.toMap();
    QCOMPARE(map.size(), 3);
    QCOMPARE(map.value(QStringLiteral("t")).toInt(), 3);
    QueryBindValue back;
    back.fromMap(map);
    QCOMPARE(back.name(), QStringLiteral("ids"));
    QCOMPARE(back.value(), QVariant(QVariantList{1, 2}));
    QCOMPARE(int(back.bindType()), 3);

    // Without "t" the kind stays as it was; through JSON the kind comes back
    // as a double, which still reads as its number.
    QueryBindValue kept(QStringLiteral("x"), 1, QueryBindValue::TypeQueryBind(2));
    kept.fromMap(plain.toMap());
    QCOMPARE(int(kept.bindType()), 2);
    QVariantMap fromJson = map;
    fromJson.insert(QStringLiteral("t"), 2.0);
    back.fromMap(fromJson);
    QCOMPARE(int(back.bindType()), 2);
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

    // A round trip keeps names, values, kinds and order; an element without a
    // kind gives the plain one.
    const QueryBindValueList typed{QueryBindValue(QStringLiteral("x"), 1, QueryBindValue::TypeQueryBind(2)),
                                   QueryBindValue(QStringLiteral("y"), QStringLiteral("z"))};
    const QList<QVariant> maps = QueryBindValue::bindValuesToList(typed);
    QCOMPARE(maps.size(), 2);
    QCOMPARE(maps.at(0).toMap().value(QStringLiteral("n")).toString(), QStringLiteral("x"));
    const QueryBindValueList back = QueryBindValue::bindValuesFromList(maps);
    QCOMPARE(back.size(), 2);
    QCOMPARE(back.at(0).name(), QStringLiteral("x"));
    QCOMPARE(back.at(1).value(), QVariant(QStringLiteral("z")));
    QCOMPARE(int(back.at(0).bindType()), 2);
    QCOMPARE(int(back.at(1).bindType()), 0);
    QCOMPARE(int(list.at(0).bindType()), 0);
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
