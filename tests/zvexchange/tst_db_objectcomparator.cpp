// Rows of one dictionary compared between two demo databases by uuid and
// row digest: ids play no part (a record renumbered in B, and the links to
// it, stay equal), a changed row is an update, rows of one side only are
// inserts or deletes.
#include "objectcomparator.h"

#include "exchangedata.h"
#include "metaexchangefixture.h"
#include "objectdatatestenv.h"
#include "platformtestenv.h"
#include "scripthelper.h"
#include "tablelock.h"

#include <QScopeGuard>
#include <QScriptEngine>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <optional>
#include <ctime>

using namespace metaexchangetest;

namespace {

QStringList uuids(const QVariantMap &changes, const QString &key)
{
    QStringList result;
    for (const QVariant &entry : changes.value(key).toList())
        result.append(entry.toMap().value(QStringLiteral("uuid")).toString());
    result.sort();
    return result;
}

} // namespace

class TestObjectComparatorDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void changesByUuidAndDigest();
    void aSideThatCannotBeReadListsNothing_data();
    void aSideThatCannotBeReadListsNothing();
    void anHourTheClockRepeatsIsNoSameTime();

private:
    QVariantMap compareGoods();

    zvtest::TestDatabase a{QStringLiteral("zvocma")};
    zvtest::TestDatabase b{QStringLiteral("zvocmb")};
};

void TestObjectComparatorDb::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(prepareDatabases(a, b, &error), qPrintable(error));
    // The same goods on both sides.
    const QStringList rows = a.query(QStringLiteral("SELECT id || ',''' || uuid || '''' FROM s_content.dict_goods"));
    QVERIFY2(b.runSql(QStringLiteral("UPDATE s_content.dict_goods t SET uuid = v.u FROM (VALUES (%1)) v(i, u) WHERE "
                                     "t.id = v.i")
                          .arg(rows.join(QStringLiteral("), ("))),
                      &error),
             qPrintable(error));
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    QVERIFY2(zvtest::openConnection(b.name(), QStringLiteral("second"), &error), qPrintable(error));
}

QVariantMap TestObjectComparatorDb::compareGoods()
{
    ObjectHelper::ObjectInfo goods = objectHelper->getObjectByAlias(
        QStringLiteral("Номенклатура"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    return ObjectComparator::generateChangesMap(
        goods, QVariantMap{{QStringLiteral("metaSchemaPrimary"), QStringLiteral("s_content_meta")},
                           {QStringLiteral("metaSchemaSecond"), QStringLiteral("s_content_meta")},
                           {QStringLiteral("connectionNameSecond"), QStringLiteral("second")}});
}

void TestObjectComparatorDb::changesByUuidAndDigest()
{
    QVariantMap changes = compareGoods();
    QCOMPARE(changes.keys(), (QStringList{QStringLiteral("deleteUuids"), QStringLiteral("insertUuids"),
                                          QStringLiteral("updateUuids")}));
    for (const QString &key : changes.keys())
        QVERIFY2(changes.value(key).toList().isEmpty(), qPrintable(key));

    // B renumbers the group "Продукты"; its children follow (the key
    // cascades). Links are compared by uuid: nothing differs.
    QString error;
    QVERIFY2(b.runSql(QStringLiteral("UPDATE s_content.dict_goods SET id = 10 WHERE id = 1"), &error), qPrintable(error));
    changes = compareGoods();
    for (const QString &key : changes.keys())
        QVERIFY2(changes.value(key).toList().isEmpty(), qPrintable(key));

    // B changes one row and has one of its own; A has one of its own.
    QVERIFY2(b.runSql(QStringLiteral("UPDATE s_content.dict_goods SET name = 'Кофе в зёрнах' WHERE id = 3; "
                                     "INSERT INTO s_content.dict_goods (id, name, parent, is_group) VALUES "
                                     "(20, 'Только в B', 10, false)"),
                      &error),
             qPrintable(error));
    QVERIFY2(a.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (id, name, parent, is_group) VALUES "
                                     "(30, 'Только в A', 1, false)"),
                      &error),
             qPrintable(error));
    const auto uuidIn = [](zvtest::TestDatabase &db, int id) {
        return db.query(QStringLiteral("SELECT uuid FROM s_content.dict_goods WHERE id = %1").arg(id)).value(0);
    };
    changes = compareGoods();
    QCOMPARE(uuids(changes, QStringLiteral("updateUuids")), QStringList{uuidIn(a, 3)});
    QCOMPARE(uuids(changes, QStringLiteral("insertUuids")), QStringList{uuidIn(a, 30)});
    QCOMPARE(uuids(changes, QStringLiteral("deleteUuids")), QStringList{uuidIn(b, 20)});
    const QVariantMap updated = changes.value(QStringLiteral("updateUuids")).toList().first().toMap();
    QCOMPARE(updated.value(QStringLiteral("id")).toULongLong(), qulonglong(3)); // the primary side's id
    // The same map reaches a script through the "exchangeData" module.
    {
        createExchangeData();
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        QVERIFY(engine);
        ObjectHelper::ObjectInfo goods = objectHelper->getObjectByAlias(
            QStringLiteral("Номенклатура"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        engine->globalObject().setProperty(QStringLiteral("goods"), engine->toScriptValue(goods.toMap(true)));
        const QScriptValue value = engine->evaluate(QStringLiteral(
            "scriptHelper.getModule('exchangeData').generateChangesMap(goods, {metaSchemaPrimary: 's_content_meta', "
            "metaSchemaSecond: 's_content_meta', connectionNameSecond: 'second'})"));
        const QVariantMap fromScript = value.toVariant().toMap();
        scriptHelper->deleteScriptEngine(engine);
        for (const QString &key : {QStringLiteral("insertUuids"), QStringLiteral("updateUuids"), QStringLiteral("deleteUuids")})
            QCOMPARE(uuids(fromScript, key), uuids(changes, key));
    }
    const QVariantMap deleted = changes.value(QStringLiteral("deleteUuids")).toList().first().toMap();
    QCOMPARE(deleted.value(QStringLiteral("id")).toULongLong(), qulonglong(20));
    QCOMPARE(deleted.value(QStringLiteral("view")).toString(), QStringLiteral("Только в B"));

    // A second side that cannot be read: nothing is listed, and the changes
    // say why (every primary row came as new).
    ObjectHelper::ObjectInfo goods = objectHelper->getObjectByAlias(
        QStringLiteral("Номенклатура"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    changes = ObjectComparator::generateChangesMap(
        goods, QVariantMap{{QStringLiteral("metaSchemaPrimary"), QStringLiteral("s_content_meta")},
                           {QStringLiteral("metaSchemaSecond"), QStringLiteral("s_content_meta; DROP TABLE x")},
                           {QStringLiteral("connectionNameSecond"), QStringLiteral("second")}});
    QVERIFY(changes.value(QStringLiteral("insertUuids")).toList().isEmpty());
    QVERIFY(!changes.value(QStringLiteral("error")).toString().isEmpty());
}

void TestObjectComparatorDb::aSideThatCannotBeReadListsNothing_data()
{
    QTest::addColumn<QString>("primarySchema");
    QTest::addColumn<QString>("secondSchema");
    QTest::addColumn<QString>("secondConnection");
    QTest::addColumn<bool>("lockPrimary"); // another session holds A's goods while the rows are read
    const QString meta = QStringLiteral("s_content_meta");
    QTest::newRow("the primary rows time out") << meta << meta << QStringLiteral("second") << true;
    QTest::newRow("no second connection") << meta << meta << QStringLiteral("nosuchconnection") << false;
    QTest::newRow("a second schema that is no name") << meta << QStringLiteral("s_content_meta; DROP TABLE x")
                                                     << QStringLiteral("second") << false;
    QTest::newRow("a primary schema that is no name") << QStringLiteral("s_content_meta; DROP TABLE x") << meta
                                                      << QStringLiteral("second") << false;
}

// A side whose rows cannot be read is no side without rows: the changes
// list nothing and say why, where every row of the other side came as an
// insert or, worse, as a delete that a script applying the changes carried
// out on every record.
void TestObjectComparatorDb::aSideThatCannotBeReadListsNothing()
{
    QFETCH(QString, primarySchema);
    QFETCH(QString, secondSchema);
    QFETCH(QString, secondConnection);
    QFETCH(bool, lockPrimary);
    // Another session holds the primary side's table longer than the
    // primary side waits for its rows.
    std::optional<zvtest::TableLock> lock;
    if (lockPrimary) {
        lock.emplace(a.name(), QStringLiteral("s_content.dict_goods"));
        QVERIFY2(lock->held(), qPrintable(lock->error()));
        QVERIFY(dbUtils->execQuery(QStringLiteral("SET statement_timeout = '300ms'"), nullptr, true));
    }
    ObjectHelper::ObjectInfo goods = objectHelper->getObjectByAlias(
        QStringLiteral("Номенклатура"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    const QVariantMap changes = ObjectComparator::generateChangesMap(
        goods, QVariantMap{{QStringLiteral("metaSchemaPrimary"), primarySchema},
                           {QStringLiteral("metaSchemaSecond"), secondSchema},
                           {QStringLiteral("connectionNameSecond"), secondConnection}});
    if (lockPrimary) {
        dbUtils->execQuery(QStringLiteral("RESET statement_timeout"), nullptr, true);
        lock->release();
    }
    for (const QString &key : {QStringLiteral("insertUuids"), QStringLiteral("updateUuids"), QStringLiteral("deleteUuids")}) {
        QVERIFY2(changes.contains(key), qPrintable(key));
        QVERIFY2(changes.value(key).toList().isEmpty(), qPrintable(key));
    }
    QVERIFY2(changes.value(QStringLiteral("error")).toString().contains(QStringLiteral("Номенклатура")),
             qPrintable(changes.value(QStringLiteral("error")).toString()));
}

// Two values of a date and time an hour apart in the hour a clock change
// repeats (31.10.2021, 00:30 and 01:30 UTC: 02:30 in Berlin both times) are
// two values, in whatever zone the program runs: the row is an update.
void TestObjectComparatorDb::anHourTheClockRepeatsIsNoSameTime()
{
    const QStringList rows = a.query(QStringLiteral("SELECT id || ',''' || uuid || '''' FROM s_content.dict_users"));
    QString error;
    QVERIFY2(b.runSql(QStringLiteral("UPDATE s_content.dict_users t SET uuid = v.u FROM (VALUES (%1)) v(i, u) WHERE "
                                     "t.id = v.i")
                          .arg(rows.join(QStringLiteral("), ("))),
                      &error),
             qPrintable(error));
    const auto restore = qScopeGuard([this] {
        a.runSql(QStringLiteral("UPDATE s_content.dict_users SET active_from = NULL WHERE id = 1"));
        b.runSql(QStringLiteral("UPDATE s_content.dict_users SET active_from = NULL WHERE id = 1"));
    });
    QVERIFY2(a.runSql(QStringLiteral("UPDATE s_content.dict_users SET active_from = '2021-10-31 00:30:00+00' WHERE id = 1"),
                      &error),
             qPrintable(error));
    QVERIFY2(b.runSql(QStringLiteral("UPDATE s_content.dict_users SET active_from = '2021-10-31 01:30:00+00' WHERE id = 1"),
                      &error),
             qPrintable(error));
    const QByteArray zone = qgetenv("TZ");
    const auto zoneBack = qScopeGuard([zone] {
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
    });
    qputenv("TZ", "Europe/Berlin");
    tzset();
    ObjectHelper::ObjectInfo users = objectHelper->getObjectByAlias(
        QStringLiteral("Пользователи"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    const QVariantMap changes = ObjectComparator::generateChangesMap(
        users, QVariantMap{{QStringLiteral("metaSchemaPrimary"), QStringLiteral("s_content_meta")},
                           {QStringLiteral("metaSchemaSecond"), QStringLiteral("s_content_meta")},
                           {QStringLiteral("connectionNameSecond"), QStringLiteral("second")}});
    QCOMPARE(uuids(changes, QStringLiteral("updateUuids")),
             a.query(QStringLiteral("SELECT uuid FROM s_content.dict_users WHERE id = 1")));
}

QTEST_MAIN(TestObjectComparatorDb)
#include "tst_db_objectcomparator.moc"
