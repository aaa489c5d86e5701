// The translator against the demo database: the cache loaded from the
// metabase, meta queries in both languages translated into SQL that runs on
// the demo's content tables, the users' access rights, the map form of the
// cache, table views across reloads, a script translating through the
// "objectTranslator" module, and the proxy taking the cache and the rights
// from an application server on the loopback interface.

#include "platformtestenv.h"

#include "datahelper.h"
#include "dbutils.h"
#include "log.h"
#include "loopbackappserver.h"
#include "objecthelper.h"
#include "objecthelperproxy.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "translator.h"
#include "translatorcore.h"
#include "translatorproxy.h"

#include <QScriptEngine>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using zvtest::AppControllerStandIn;
using zvtest::LoopbackAppServer;

namespace {

// Answers DBUtils::execQuerySignal for "NATIVE" texts as the query executor
// does: the rows as a list of maps.
class QueryExecutorStandIn : public QObject
{
    Q_OBJECT
public slots:
    // The rows go back through the reference argument, so the slot has to finish before the emit
    // returns. Sender and receiver live in the test's thread, and the default connection type then
    // calls the slot directly. The unnamed arguments are accepted only to match the signal.
    void execQuery(QVariant &queryResultVariant, QString queryStr, bool isPrivilegeMode, QueryBindValueList bindValues,
                   QueryBindValueList, bool showError, bool, QString connectionName, bool)
    {
        // The prefix includes its trailing space, and privilege mode is required as well. On any
        // other call the result variant stays exactly as the sender passed it in.
        if (!queryStr.startsWith(QLatin1String("NATIVE ")) || !isPrivilegeMode)
            return;
        QSqlQuery query(dbUtils->getDb(connectionName));
        QVariantList rows;
        // Seven characters are cut off, the length of "NATIVE " with its space. When the statement
        // fails the loop is not entered, and the caller receives an empty list rather than an
        // untouched variant.
        if (dbUtils->execQuery(queryStr.mid(7), bindValues, query, showError, connectionName))
            while (query.next()) {
                QVariantMap row;
                const QSqlRecord record = query.record();
                // Values are keyed by column name, so two result columns of the same name leave
                // one entry holding the later value.
                for (int i = 0; i < record.count(); ++i)
                    row.insert(record.fieldName(i), query.value(i));
                rows << row;
            }
        dbUtils->clearQuery(query, connectionName);
        queryResultVariant = rows;
    }
};

// Rows arrive as texts with their columns joined by "|". A row "2|x" gives "2", and a row without
// a separator is returned whole. Row order is kept, which the tests that sort rely on.
QStringList firstColumn(const QStringList &rows)
{
    QStringList values;
    for (const QString &row : rows)
        values.append(row.section(QLatin1Char('|'), 0, 0));
    return values;
}

// Replaces the whole user record in the project settings, leaving everything but the id at its
// default. The translator's rights do not follow by themselves: the tests call setAccessOn()
// afterwards to have them read for the new user.
void setUser(quint64 id)
{
    UserInfo user;
    user.id = id;
    globalProjectSettings.setUser(user);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and they all work on one global
// translator and one database. A test that reloads the cache, changes the user or closes the
// connection therefore has to put things back for those below it. A slot whose name ends in _data
// supplies the rows for the slot named without it.
class TranslatorDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void metabaseAndDataUnitsAreLoaded();
    void translatedQueriesRunOnTheContentTables_data();
    void translatedQueriesRunOnTheContentTables();
    void coreDataMapRoundTripGivesTheSameTranslations();
    void accessFiltersRestrictRows();
    void tableViewsAnswerLookupsAndStaySafeAcrossAReload();
    void queryObjectsFindTheMetabaseFieldsBehindTheirNames();
    void scriptTranslatesThroughObjectTranslator();
    void proxyTakesCacheAndRightsFromTheApplicationServer();
    void loaderSettlesVirtualPartsClassifiersAndSpecialFields();
    void fieldsKeepTheirOrderWhenAFieldRowIsRewritten();

private:
    QStringList run(const QString &metaQuery, const QVariantMap &params = QVariantMap());

    // Generated SQL is run through this object, while the translator loads its cache over the
    // default connection. Both are opened on the same database name, so inserts made here are seen
    // by the next load.
    zvtest::TestDatabase m_db{QStringLiteral("zvtranslator")};
    QueryExecutorStandIn m_executor;
    AppControllerStandIn m_controller;
};

void TranslatorDbTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initCoreGlobals(Log::ErrorMessages);
    if (!dataHelper)
        dataHelper = new DataHelper();
    createObjectHelper(QStringLiteral("s_content_meta"));
    objectHelper->init();

    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
    // The demo's filter is a bare condition; an access filter is a meta
    // query that selects the uuids of the allowed rows. A second order of
    // the other organisation makes the filter visible.
    QVERIFY2(m_db.runSql(QStringLiteral(
                             "UPDATE s_service.access_filters SET metaquery = "
                             "'ВЫБРАТЬ з.УУИД ИЗ Заказы з ГДЕ з.Организация = 1' WHERE id = 1;"
                             "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
                             "VALUES (2, 'З-0002', DATE '2026-02-01', 2, false);"
                             "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) "
                             "VALUES (2, 1, 3, 5, 450.00);"),
                         &error),
             qPrintable(error));
    // Opened only after the demo rows are changed, and before createTranslator(), whose local load
    // reads the metabase over this connection.
    QVERIFY2(zvtest::openConnection(m_db.name(), DBUtils::defaultConnectionName, &error), qPrintable(error));
    // Connected before the translator is created, so that "NATIVE" texts already have someone to
    // answer them during the first load.
    connect(dbUtils, &DBUtils::execQuerySignal, &m_executor, &QueryExecutorStandIn::execQuery);
    m_controller.connectToSystemUtils();
    createTranslator(false);
}

// The check covers a run in which initTestCase() stopped early and the globals were not set up.
void TranslatorDbTest::cleanupTestCase()
{
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
}

// Runs before each test and before each data row. A failed QCOMPARE returns from its test at once,
// so the server mode and the restricted rights are reset here rather than only at the end of the
// tests that use them. The current user is not touched; tests that change it set it back to 0.
void TranslatorDbTest::init()
{
    m_controller.enabled = false;
    Translator::core()->setFullAccess(true);
}

// Failures are returned as a one-element list in place of the rows, so a comparison with the
// expected rows prints the cause. A translation refused with code 31 gives "error 31", and SQL the
// database rejects gives the database's message followed by the statement.
QStringList TranslatorDbTest::run(const QString &metaQuery, const QVariantMap &params)
{
    const Translator::ResultTranslate r = objectTranslator->translate(metaQuery, params);
    if (!r.success) {
        qWarning() << "translation failed" << r.errorCode << r.errorText << r.errorPosition;
        return {QStringLiteral("error %1").arg(r.errorCode)};
    }
    QString error;
    const QStringList rows = m_db.query(r.textSQL, &error);
    if (!error.isEmpty())
        return {QStringLiteral("sql error: ") + error + QLatin1Char('\n') + r.textSQL};
    return firstColumn(rows);
}

void TranslatorDbTest::metabaseAndDataUnitsAreLoaded()
{
    const QStringList tables = objectTranslator->getDBTables();
    for (const char *alias : {"Номенклатура", "Заказы", "СтрокиЗаказа", "ОстаткиТоваров", "Справочники"})
        QVERIFY2(tables.contains(QString::fromUtf8(alias)), alias);

    TranslatorCore *core = Translator::core();
    const DBTableInner *goods = core->findTable(QStringLiteral("Номенклатура"));
    QCOMPARE(goods->id, quint64(1003));
    QCOMPARE(goods->nameShort, QStringLiteral("dict_goods"));
    QCOMPARE(goods->nameSchema, QStringLiteral("s_content"));
    QCOMPARE(goods->nameEntity, QByteArray("dict_goods"));
    QCOMPARE(goods->typeNameShort, QStringLiteral("dict"));
    QCOMPARE(goods->aliasType, QStringLiteral("СсылкаНаНоменклатура"));
    QCOMPARE(goods->idType, quint64(1103));
    QCOMPARE(goods->aliasFieldView, QStringLiteral("Наименование"));
    QCOMPARE(goods->idDictClassif, quint64(0));
    QVERIFY(!goods->isMeta);
    // The metabase fields follow the four standard ones.
    QCOMPARE(goods->fields.at(4).alias, QStringLiteral("Наименование"));
    // This link points back into its own table: 1003 is also the id compared for goods above.
    const DBFieldInner *parent = goods->findField(QStringLiteral("ИдентификаторРодительскойЗаписи"));
    QCOMPARE(parent->type.nameBaseType, QByteArray("link"));
    QCOMPARE(parent->type.idLinkTable, quint64(1003));

    QCOMPARE(core->findTable(QStringLiteral("Заказы"))->parts, QStringList{QStringLiteral("СтрокиЗаказа")});
    QCOMPARE(core->findTable(QStringLiteral("СтрокиЗаказа"))->typeNameShort, QStringLiteral("part"));

    const DBTableInner *unit = core->findTable(QStringLiteral("Справочники"));
    QVERIFY(unit && unit->isMeta);
    // The bound is 2 to the power of 50, far above the ids of the metabase tables used here, such
    // as 1003. The range lets a data unit be told from a metabase table by its id alone.
    QVERIFY(unit->id >= Q_UINT64_C(1125899906842624));
    QCOMPARE(unit->nameSchema, QStringLiteral("s_content_meta"));
    QCOMPARE(unit->nameEntity, QByteArray("dict_table"));
    // The demo's complex type "ОбъектУчета" is registered with its members
    // in member order.
    const QVector<FieldTypeInner> members = core->getComplexType(1120);
    QCOMPARE(members.size(), 2);
    // Strictly smaller, so two members sharing one order value would fail as well.
    QVERIFY(members.at(0).typeOrder < members.at(1).typeOrder);
    QVERIFY(!members.at(0).alias.isEmpty());
}

// The column names must match the QFETCH names in the test. Expected rows hold the first column
// only. For statements that change data the list stays empty and is not compared.
void TranslatorDbTest::translatedQueriesRunOnTheContentTables_data()
{
    QTest::addColumn<QString>("metaQuery");
    QTest::addColumn<QStringList>("expected");

    // The condition leaves out the group row, and the two goods remaining come in alphabetical
    // order.
    QTest::newRow("Russian select with order")
        << QStringLiteral("ВЫБРАТЬ н.Наименование ИЗ Номенклатура н ГДЕ н.ПризнакГруппы = ЛОЖЬ УПОРЯДОЧИТЬ ПО н.Наименование")
        << QStringList{QStringLiteral("Кофе молотый"), QStringLiteral("Чай чёрный")};
    // The filter reads a field of the parent row, reached through the link without a join in the
    // query text. Coffee is the only item priced above 200, as the script test shows, so
    // descending price puts it first.
    QTest::newRow("English select through a link")
        << QStringLiteral("SELECT g.Наименование FROM Номенклатура g WHERE g.ИдентификаторРодительскойЗаписи.Наименование = 'Продукты' "
                          "ORDER BY g.Цена DESC")
        << QStringList{QStringLiteral("Кофе молотый"), QStringLiteral("Чай чёрный")};
    // The first column of a selected link holds 1 here and not the parent's name "Продукты".
    // Whatever else the row carries is cut off by firstColumn().
    QTest::newRow("link value as display text")
        << QStringLiteral("SELECT g.ИдентификаторРодительскойЗаписи FROM Номенклатура g WHERE g.Наименование = 'Чай чёрный'")
        << QStringList{QStringLiteral("1")};
    // Two links of one row are followed, one to the goods and one to the owning order. The line
    // added for order "З-0002" in initTestCase() has to stay out.
    QTest::newRow("part table joined to its owner and goods")
        << QStringLiteral("ВЫБРАТЬ с.Номенклатура.Наименование ИЗ СтрокиЗаказа с ГДЕ с.Ссылка.Номер = 'З-0001' "
                          "УПОРЯДОЧИТЬ ПО с.ПорядковыйНомер")
        << QStringList{QStringLiteral("Чай чёрный"), QStringLiteral("Кофе молотый")};
    // The store name is selected too, but only the quantity in the first column is compared.
    QTest::newRow("register with two links")
        << QStringLiteral("SELECT о.Количество, о.Склад.Наименование FROM ОстаткиТоваров о "
                          "WHERE о.Номенклатура.Наименование = 'Кофе молотый' AND о.Склад.Наименование = 'Основной склад'")
        << QStringList{QStringLiteral("2")};
    // A link compared without a further field stands for its stored value, here the organisation's
    // code. Of the two orders only "З-0002" was inserted with organisation 2.
    QTest::newRow("explicit join")
        << QStringLiteral("SELECT з.Номер FROM Заказы з LEFT JOIN Организации о ON о.Код = з.Организация "
                          "WHERE о.ИНН = '7701000002'")
        << QStringList{QStringLiteral("З-0002")};
    // Two lines belong to the demo's order and one was added in initTestCase(), which makes 3.
    QTest::newRow("aggregate")
        << QStringLiteral("SELECT COUNT(с.Код) AS n FROM СтрокиЗаказа с") << QStringList{QStringLiteral("3")};
    QTest::newRow("platform data unit in the meta schema")
        << QStringLiteral("SELECT т.Псевдоним FROM Справочники т WHERE т.Псевдоним = 'Склады'")
        << QStringList{QStringLiteral("Склады")};
    QTest::newRow("insert") << QStringLiteral("INSERT INTO Склады (Наименование) VALUES ('Второй склад')")
                            << QStringList();
    QTest::newRow("Russian update")
        << QStringLiteral("UPDATE Номенклатура SET Цена = 130 WHERE Номенклатура.Наименование = 'Чай чёрный'")
        << QStringList();
    // A DELETE has no join clause to write the owner into, yet the condition goes through the link
    // to the order's number.
    QTest::newRow("delete through a link")
        << QStringLiteral("DELETE FROM СтрокиЗаказа WHERE СтрокиЗаказа.Ссылка.Номер = 'З-0002'") << QStringList();
}

void TranslatorDbTest::translatedQueriesRunOnTheContentTables()
{
    QFETCH(QString, metaQuery);
    QFETCH(QStringList, expected);
    const Translator::ResultTranslate r = objectTranslator->translate(metaQuery);
    QVERIFY2(r.success, qPrintable(r.errorText));
    // The first word decides how the row is checked, so a new row that reads data must begin with
    // one of these two spellings to have its result compared.
    if (metaQuery.startsWith(QLatin1String("SELECT")) || metaQuery.startsWith(QStringLiteral("ВЫБРАТЬ"))) {
        QString error;
        const QStringList rows = m_db.query(r.textSQL, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error + QLatin1Char('\n') + r.textSQL));
        QCOMPARE(firstColumn(rows), expected);
    } else {
        // Statements that change data run inside a transaction rolled back.
        QString error;
        // The rollback goes in the same call as the statement. Later tests still count three order
        // lines and match the old goods, so nothing from these rows may stay in the database.
        QVERIFY2(m_db.runSql(QStringLiteral("BEGIN;\n%1;\nROLLBACK;").arg(r.textSQL), &error),
                 qPrintable(error + QLatin1Char('\n') + r.textSQL));
    }
}

void TranslatorDbTest::coreDataMapRoundTripGivesTheSameTranslations()
{
    // The queries cover links, chains of two links, a part table, a register, a data unit and an
    // UPDATE, because the map form must carry all that each of them needs from the cache.
    const QStringList queries{
        QStringLiteral("SELECT g.Наименование, g.ИдентификаторРодительскойЗаписи.Наименование AS p FROM Номенклатура g"),
        QStringLiteral("ВЫБРАТЬ с.Номенклатура, с.Ссылка.Организация.ИНН ИЗ СтрокиЗаказа с"),
        QStringLiteral("SELECT о.Склад, о.Регистратор.Номер FROM ОстаткиТоваров о"),
        QStringLiteral("SELECT т.Псевдоним, т.Наименование FROM Справочники т"),
        QStringLiteral("UPDATE Заказы SET Зафиксирован = TRUE WHERE Заказы.Организация.ИНН = '1'"),
    };
    QStringList before;
    for (const QString &q : queries) {
        const Translator::ResultTranslate r = objectTranslator->translate(q);
        QVERIFY2(r.success, qPrintable(q + QLatin1Char(' ') + r.errorText));
        before.append(r.textSQL);
    }
    const QStringList tables = objectTranslator->getDBTables();
    // This second object produces the same map that the proxy requests from an application server,
    // so the exchange is checked here without a network.
    Translator server;
    objectTranslator->initFromVariant(server.initToVariant());
    const QStringList readBack = objectTranslator->getDBTables();
    // Compared as sets, since the order of the table names is not required to survive the map.
    QCOMPARE(QSet<QString>(readBack.begin(), readBack.end()), QSet<QString>(tables.begin(), tables.end()));
    for (int i = 0; i < queries.size(); ++i)
        QCOMPARE(objectTranslator->translate(queries.at(i)).textSQL, before.at(i));
    QCOMPARE(run(queries.first()).size(), 3);
    // Gives the tests below a cache loaded from the metabase again instead of one read from the
    // map.
    createTranslator(false);
}

void TranslatorDbTest::accessFiltersRestrictRows()
{
    const QString orders = QStringLiteral("SELECT з.Номер FROM Заказы з ORDER BY з.Номер");
    const QString lines = QStringLiteral("SELECT с.Количество FROM СтрокиЗаказа с ORDER BY с.Количество");

    setUser(1);
    // Reads the rights of the user currently in the project settings, so setUser() has to come
    // first.
    objectTranslator->setAccessOn();
    QVERIFY(Translator::core()->isFullAccess());
    QCOMPARE(run(orders), (QStringList{QStringLiteral("З-0001"), QStringLiteral("З-0002")}));
    QCOMPARE(run(lines).size(), 3);
    QCOMPARE(run(QStringLiteral("SELECT п.Логин FROM Пользователи п")).size(), 3);

    // The storekeeper sees the orders of one organisation, their lines
    // through the owner, and no users at all.
    setUser(2);
    objectTranslator->setAccessOn();
    QVERIFY(!Translator::core()->isFullAccess());
    QCOMPARE(run(orders), QStringList{QStringLiteral("З-0001")});
    // The line with quantity 5 belongs to order 2 of the other organisation and disappears with
    // it, although the filter is written for the orders and not for their lines. The result "2"
    // before "10" also shows that the sort is numeric and not by text.
    QCOMPARE(run(lines), (QStringList{QStringLiteral("2"), QStringLiteral("10")}));
    QCOMPARE(run(QStringLiteral("SELECT г.Наименование FROM Номенклатура г")).size(), 3);
    // A table without a read right makes the translation itself fail with code 31; it does not
    // give a query that returns no rows.
    QCOMPARE(objectTranslator->translate(QStringLiteral("SELECT п.Логин FROM Пользователи п")).errorCode, 31);
    // Privilege mode adds no filters.
    QCOMPARE(run(orders, {{QStringLiteral("privilegMode"), true}}).size(), 2);

    // This is the form in which the proxy receives the rights from a server, with the data nested
    // under "translatorCoreData". Rights are keyed by entity name, "func_orders", and not by the
    // alias used in queries.
    const QVariantMap access =
        objectTranslator->getAccessOnVariant().toMap().value(QStringLiteral("translatorCoreData")).toMap();
    QCOMPARE(access.value(QStringLiteral("currentUserId")).toULongLong(), quint64(2));
    const QVariantList orderRights =
        access.value(QStringLiteral("objectsAccess")).toMap().value(QStringLiteral("func_orders")).toList();
    QCOMPARE(orderRights.size(), 7);

    // A user without any right: one empty entity, and every table closed.
    setUser(3);
    objectTranslator->setAccessOn();
    // The map is not empty: it holds one entry under an empty key. Code that looks only at whether
    // filters exist would take this user for one with rights.
    QCOMPARE(Translator::core()->access().filters.keys(), QList<QByteArray>{QByteArray()});
    QCOMPARE(objectTranslator->translate(orders).errorCode, 31);

    // init() restores full access but not the user, so the id is cleared here.
    setUser(0);
    Translator::core()->setFullAccess(true);
}

void TranslatorDbTest::tableViewsAnswerLookupsAndStaySafeAcrossAReload()
{
    const DBTablePointer goods = objectTranslator->getDBTable(QStringLiteral("Номенклатура"));
    QVERIFY(goods);
    QCOMPARE(goods->getNameFull(), QStringLiteral("Номенклатура"));
    QCOMPARE(goods->getTypeNameFull(), QStringLiteral("Справочник"));
    QCOMPARE(goods->getModuleName(), m_db.query(QStringLiteral("SELECT name_short FROM s_content_meta.t_module WHERE id = 2")).value(0));
    const auto parent = goods->getFieldOnAlias(QStringLiteral("ИдентификаторРодительскойЗаписи"));
    QCOMPARE(parent->getIdLinkTable(), quint64(1003));
    QCOMPARE(objectTranslator->getDBTable(QStringLiteral("Заказы"))->getParts(), QStringList{QStringLiteral("СтрокиЗаказа")});

    // By id the alias is asked of the database; a data unit has no row there.
    const DBTablePointer byId = objectTranslator->getDBTable(DBSerial(1003));
    QVERIFY(byId);
    QCOMPARE(byId->getAlias(), QStringLiteral("Номенклатура"));
    QVERIFY(!objectTranslator->getDBTable(DBSerial(Q_UINT64_C(1125899906842624))));
    QCOMPARE(objectTranslator->getAliasTableOnId(999999), QString());

    // The reload replaces the tables that both views above were taken from. Views held across it
    // must answer with empty values and 0 rather than read the old cache.
    createTranslator(false);
    QVERIFY(goods->getNameShort().isEmpty());
    QVERIFY(goods->getListFields().isEmpty());
    QVERIFY(parent->getAlias().isEmpty());
    QCOMPARE(parent->getIdLinkTable(), quint64(0));
    // An old view does not come back to life after a reload; the table has to be asked for again.
    QCOMPARE(objectTranslator->getDBTable(QStringLiteral("Номенклатура"))->getNameShort(), QStringLiteral("dict_goods"));
}

void TranslatorDbTest::queryObjectsFindTheMetabaseFieldsBehindTheirNames()
{
    QueryPointer q = objectTranslator->translateToObject(QStringLiteral("SELECT Номенклатура.Цена FROM Номенклатура")).query;
    QVERIFY(q);
    // The SQL is generated before the field's name is read. That name is the one the query gave
    // the field, not its alias, and it is the key for the lookup below.
    QVERIFY(objectTranslator->translate(q, QVariantMap()).success);
    const QString name = q->getElementsSelect().first().first().value;
    const ObjectHelper::ObjectInfo field = q->getObjectInfoForField(name);
    QCOMPARE(field.objectPurpose, QStringLiteral("table_field"));
    QCOMPARE(field.objectId, DBSerial(2023));
    QVERIFY(q->getObjectInfoForField(QStringLiteral("нет")).isEmpty());
}

void TranslatorDbTest::scriptTranslatesThroughObjectTranslator()
{
    QScriptEngine *engine = scriptHelper->createScriptEngine();
    const QScriptValue query = engine->evaluate(QStringLiteral(
        "var q = scriptHelper.getModule('objectTranslator')"
        ".translateToQuery('ВЫБРАТЬ н.Наименование КАК имя ИЗ Номенклатура н');"
        "q.addWhere('н.Цена > 200');"
        "q;"));
    QVERIFY2(!engine->hasUncaughtException(), qPrintable(engine->uncaughtException().toString()));
    QCOMPARE(engine->evaluate(QStringLiteral("q.getSelectAliases().join(',')")).toString(), QStringLiteral("имя"));
    auto *wrapper = qobject_cast<QueryInfoWrapper *>(query.toQObject());
    QVERIFY(wrapper);
    // QueryPointer deletes what it holds, and the script's wrapper is deleted by hand at the end.
    // A copy is held instead, because two owners of one object would delete it twice. Copies share
    // the underlying query, so the condition added by the script is still there.
    QueryPointer held(new QueryInfoWrapper(*wrapper));
    const Translator::ResultTranslate r = objectTranslator->translate(held, QVariantMap());
    QVERIFY2(r.success, qPrintable(r.errorText));
    QCOMPARE(firstColumn(m_db.query(r.textSQL)), QStringList{QStringLiteral("Кофе молотый")});
    scriptHelper->deleteScriptEngine(engine);
    // The engine does not own the wrapper, so it is released here, after the engine that refers to
    // it is gone.
    delete wrapper;
}

void TranslatorDbTest::proxyTakesCacheAndRightsFromTheApplicationServer()
{
    Translator serverSide;
    LoopbackAppServer server(&serverSide);
    QVERIFY(server.listen());
    m_controller.serverUrl = server.url();
    // Taken while the cache still comes from the local database, as the measure for what arrives
    // from the server.
    const QStringList tables = objectTranslator->getDBTables();
    const QString expected = objectTranslator->translate(QStringLiteral("SELECT g.ИдентификаторРодительскойЗаписи.Наименование FROM Номенклатура g")).textSQL;

    // Without the local connection a local load would leave the cache empty.
    dbUtils->closeDB(DBUtils::defaultConnectionName);
    m_controller.enabled = true;
    createTranslator(false);
    // One request brings the whole cache; tables are not fetched one by one.
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests.last().value(QStringLiteral("on")).toString(), QStringLiteral("Translator"));
    // The leading 1 is what Qt's SLOT() macro puts before a signature.
    QCOMPARE(server.requests.last().value(QStringLiteral("m")).toString(), QStringLiteral("1initToVariant()"));
    QCOMPARE(objectTranslator->getDBTables().size(), tables.size());
    QCOMPARE(objectTranslator->translate(QStringLiteral("SELECT g.ИдентификаторРодительскойЗаписи.Наименование FROM Номенклатура g")).textSQL,
             expected);

    setUser(2);
    Translator::core()->setFullAccess(true);
    objectTranslator->setAccessOn();
    QCOMPARE(server.requests.last().value(QStringLiteral("m")).toString(), QStringLiteral("1getAccessOnVariant()"));
    QCOMPARE(Translator::core()->currentUserId(), quint64(2));

    // A refused request leaves an empty cache and closes full access.
    server.refuse = true;
    // Set to true first, so that the check below can pass only if setAccessOn() itself closed the
    // access.
    Translator::core()->setFullAccess(true);
    objectTranslator->setAccessOn();
    QVERIFY(!Translator::core()->isFullAccess());
    createTranslator(false);
    QVERIFY(objectTranslator->getDBTables().isEmpty());

    // The server mode is switched off and the connection opened before createTranslator(), which
    // would otherwise ask the refusing server or find no database. The last check makes sure the
    // tests below start with a filled cache.
    m_controller.enabled = false;
    setUser(0);
    QString error;
    QVERIFY2(zvtest::openConnection(m_db.name(), DBUtils::defaultConnectionName, &error), qPrintable(error));
    createTranslator(false);
    QVERIFY(!objectTranslator->getDBTables().isEmpty());
}

// Changes the live metabase, so it runs last.
void TranslatorDbTest::loaderSettlesVirtualPartsClassifiersAndSpecialFields()
{
    QString error;
    QVERIFY2(m_db.runSql(QStringLiteral(R"(
SET search_path = s_content_meta;
INSERT INTO t_type (id, module_id, base_type_id, alias, name_short) VALUES
    (5001, 2, 28, 'ВладелецЗаписи', 'complex'),
    (5002, 2, 26, 'СсылкаНаПозицииКлассификаторов', 'link');
INSERT INTO t_complex_type (parent_type_id, type_id, type_order) VALUES (5001, 1104, 2), (5001, 1102, 1);
INSERT INTO t_table (id, module_id, table_type_id, alias, name_short, name_full, view_order) VALUES
    (5101, 2, 5, 'ВиртСтроки', 'virt_a', 'Вирт А', 1),
    (5102, 2, 5, 'ВиртСтроки2', 'virt_b', 'Вирт Б', 2);
INSERT INTO t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short) VALUES
    (5201, 2, 5101, 1106, 3, 'Ссылка', 'link'),
    (5202, 2, 5102, 1106, 3, 'Ссылка', 'link'),
    (5203, 2, 5102, 10, 1, 'Примечание', 'note');
INSERT INTO t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, calc_field,
                           save_calc_value, formula, id_field, default_value) VALUES
    (5204, 2, 1004, 15, 1, 'Вычисляемое', 'calc', true, true, 'Склады.Код', false, NULL),
    (5205, 2, 1002, 15, 1, 'СвойКод', 'org_id', false, false, NULL, true, NULL),
    (5206, 2, 1002, 5002, 1, 'Позиция', 'position', false, false, NULL, false, '#Склады'),
    (5207, 2, 1002, 5002, 1, 'ПозицияБезЦели', 'position2', false, false, NULL, false, '#НетТакой'),
    (5208, 2, 1002, 5001, 1, 'Владелец', 'owner', false, false, NULL, false, NULL);
UPDATE t_table SET link_field_id = 2063 WHERE id IN (5101, 5102);
-- The classifier catalogue is the platform's dictionary.
INSERT INTO s_content.dict_classifiers (id, metaview) VALUES (7, 'Склады'), (8, 'Склады');
)"),
                         &error),
             qPrintable(error));
    // Reloads into the existing translator, so the rows inserted above become visible.
    objectTranslator->init();
    TranslatorCore *core = Translator::core();

    // The members were inserted as 1104 with order 2, then 1102 with order 1. They come back
    // sorted by order, so 1102 is first.
    const QVector<FieldTypeInner> owner = core->getComplexTypes().value(5001);
    QCOMPARE(owner.size(), 2);
    QCOMPARE(owner.at(0).idType, quint64(1102));
    QCOMPARE(owner.at(0).typeOrder, 1);
    QCOMPARE(owner.at(1).idLinkTable, quint64(1004));
    // Types that are not complex must not be gathered under a key of 0.
    QVERIFY(!core->getComplexTypes().contains(0));

    const DBTableInner *orders = core->findTable(QStringLiteral("Заказы"));
    QCOMPARE(orders->parts, QStringList{QStringLiteral("СтрокиЗаказа")});
    // Virtual parts are kept apart from the physical ones: parts above is unchanged, and each
    // virtual alias maps to the field it was derived from.
    QCOMPARE(orders->partsVirt.value(QStringLiteral("ВиртСтроки")), QStringLiteral("Номенклатура"));
    QCOMPARE(orders->partsVirt.size(), 2);
    const DBTableInner *lines = core->findTable(QStringLiteral("СтрокиЗаказа"));

    // Only its link field: the physical table's fields replace its own.
    const DBTableInner *bare = core->findTable(QStringLiteral("ВиртСтроки"));
    // A virtual part has no table of its own in SQL; it takes the name and schema of the physical
    // part that holds its link field.
    QCOMPARE(bare->nameShort, QStringLiteral("part_order_lines"));
    QCOMPARE(bare->nameSchema, QStringLiteral("s_content"));
    QCOMPARE(bare->fields.size(), 1 + lines->fields.size());
    QCOMPARE(bare->fields.first().alias, QStringLiteral("Ссылка"));
    // The inserted row says "link", but the loaded field stands on the column "goods", the one
    // named by link_field_id.
    QCOMPARE(bare->fields.first().nameShort, QStringLiteral("goods"));
    QCOMPARE(bare->fields.at(1).alias, QStringLiteral("Код"));
    // Fields of its own: kept, the missing physical ones appended.
    const DBTableInner *own = core->findTable(QStringLiteral("ВиртСтроки2"));
    QCOMPARE(own->findField(QStringLiteral("Ссылка"))->nameShort, QStringLiteral("goods"));
    QVERIFY(!own->findField(QStringLiteral("Ссылка"))->calcField);
    QVERIFY(own->findField(QStringLiteral("Примечание")));
    QCOMPARE(own->fields.size(), 6 + 4);
    // The inserted rows for this table do not include a price, so the field can only have come
    // from the physical part.
    QVERIFY(own->findField(QStringLiteral("Цена")));

    const DBTableInner *stores = core->findTable(QStringLiteral("Склады"));
    // Classifiers 7 and 8 both name "Склады", and the later one is kept. A table that no
    // classifier names has 0.
    QCOMPARE(stores->idDictClassif, quint64(8));
    QCOMPARE(core->findTable(QStringLiteral("Номенклатура"))->idDictClassif, quint64(0));
    // The row was stored with calc_field, save_calc_value and a formula all set. A calculated
    // value that is saved is read like an ordinary column, so neither the flag nor the formula
    // remains.
    const DBFieldInner *calculated = stores->findField(QStringLiteral("Вычисляемое"));
    QVERIFY(!calculated->calcField);
    QVERIFY(calculated->formula.isEmpty());

    const DBTableInner *organizations = core->findTable(QStringLiteral("Организации"));
    // A field marked id_field takes over as the key: the standard alias "Код" now leads to
    // "org_id", while "id" still names its own column.
    QCOMPARE(organizations->idField, QStringLiteral("org_id"));
    QCOMPARE(organizations->findField(QStringLiteral("Код"))->nameShort, QStringLiteral("org_id"));
    QCOMPARE(organizations->findField(QStringLiteral("id"))->nameShort, QStringLiteral("id"));
    // The default value "#Склады" names a table, and the general link type 5002 is replaced by the
    // link type of that table, 1104, which points to table 1004.
    const DBFieldInner *position = organizations->findField(QStringLiteral("Позиция"));
    QCOMPARE(position->type.alias, QStringLiteral("СсылкаНаСклады"));
    QCOMPARE(position->type.idType, quint64(1104));
    QCOMPARE(position->type.idLinkTable, quint64(1004));
    // A name that matches no table leaves the declared type in place with link table 0.
    const DBFieldInner *unmatched = organizations->findField(QStringLiteral("ПозицияБезЦели"));
    QCOMPARE(unmatched->type.alias, QStringLiteral("СсылкаНаПозицииКлассификаторов"));
    QCOMPARE(unmatched->type.idLinkTable, quint64(0));
}

// The loader reads the field rows in the order of their ids. Without an
// order PostgreSQL hands them out as they lie in the table, and a field row
// that is written again (any UPDATE, even one that changes nothing) lies
// after the others: the table's first field would then move to the end of
// its field list at the next load.
void TranslatorDbTest::fieldsKeepTheirOrderWhenAFieldRowIsRewritten()
{
    QString error;
    const QStringList stored = m_db.query(
        QStringLiteral("SELECT alias FROM s_content_meta.t_table_field WHERE table_id = 1003 ORDER BY id"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // With a single field a change of order could not show.
    QVERIFY(stored.size() >= 2);
    // Setting the column to itself is enough, because PostgreSQL writes a new row version for it.
    // The first field is chosen since it has the farthest to move.
    QVERIFY2(m_db.runSql(QStringLiteral("UPDATE s_content_meta.t_table_field SET properties = properties "
                                        "WHERE table_id = 1003 AND alias = '%1'")
                             .arg(stored.first()),
                         &error),
             qPrintable(error));
    objectTranslator->init();

    const DBTableInner *goods = Translator::core()->findTable(QStringLiteral("Номенклатура"));
    QVERIFY(goods);
    QStringList loaded;
    // Counting starts at 4 because the four standard fields come first and have no rows in
    // t_table_field.
    for (int i = 4; i < goods->fields.size(); ++i)
        loaded.append(goods->fields.at(i).alias);
    QCOMPARE(loaded, stored);
}

// Creates an application object without a GUI, so no display is needed. The include below it is
// required because classes with Q_OBJECT are defined in this source file.
QTEST_GUILESS_MAIN(TranslatorDbTest)
#include "tst_translatordb.moc"
