// The tables-compare module fed a whole query on the native side, against
// the road a script took before: the rows of the same query read in the
// script and handed over row by row. The demo's two stores (tea alike,
// coffee changed) and a good only the second holds.
#include "tst_objectdatafixture.h"

#include "modeltablecompare.h"
#include "scripthelper.h"
#include "tablescomparescripthelpermodule.h"

#include <QScriptEngine>
#include <QtTest>

namespace {

const char extraSql[] = "INSERT INTO s_content.reg_stock (store, goods, quantity) VALUES (2, 1, 3);";

const char fields[] = R"js(
["viaQuery", "viaRows"].forEach(function (pair) {
    ["LEFT", "RIGHT"].forEach(function (side) {
        tc.addFieldInfoToModel(pair, side, "goods", "Товар", "KEY", true, true, 0);
        tc.addFieldInfoToModel(pair, side, "quantity", "Количество", "DATA", true, true, 0);
    });
});
)js";

const char stockQuery[] = "SELECT о.Номенклатура.Наименование AS Товар, о.Количество AS Количество "
                          "FROM ОстаткиТоваров о WHERE о.Склад = :store";

// The former road of the demo's procedure: every row through the script.
const char rowByRow[] = R"js(
var stock = objectDataHelper.execMetaQuery(
    "SELECT о.Склад AS Склад, о.Номенклатура.Наименование AS Товар, о.Количество AS Количество "
    + "FROM ОстаткиТоваров о") || [];
for (var i = 0; i < stock.length; ++i) {
    var store = Number(stock[i].Склад.value);
    var side = store == 1 ? "LEFT" : store == 2 ? "RIGHT" : "";
    if (side)
        tc.addRowToModel("viaRows", side, [String(stock[i].Товар.value), String(stock[i].Количество.value)]);
}
tc.runCompare("viaRows");
)js";

// The counts and the rows as the comparison shows them (display order,
// each with its state and both sides' cells).
const char outcome[] = R"js(JSON.stringify([tc.getCountInfo("%1"), (function () {
    var rows = [];
    for (var i = 0; i < tc.getRowsCount("%1"); ++i)
        rows.push(tc.getRow("%1", i));
    return rows;
})()]))js";

} // namespace

class TestCompareQuery : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db{QStringLiteral("zvtcquery")};
    QScriptEngine *engine = nullptr;
    TablesCompareScriptHelperModule *module = nullptr;

    QScriptValue run(const QString &program)
    {
        const QScriptValue result = engine->evaluate(program);
        if (engine->hasUncaughtException()) {
            qWarning() << engine->uncaughtException().toString();
            engine->clearExceptions();
        }
        return result;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(objectdatatest::openObjectDataDatabase(m_db, &error, QString::fromUtf8(extraSql)), qPrintable(error));
        objectdatatest::setCurrentUser(1, QStringLiteral("admin"));
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void init()
    {
        engine = scriptHelper->createScriptEngine();
        module = new TablesCompareScriptHelperModule();
        engine->globalObject().setProperty(
            QStringLiteral("objectDataHelper"),
            engine->newQObject(scriptHelper->getModuleObject(QStringLiteral("objectDataHelper"))));
        engine->globalObject().setProperty(QStringLiteral("tc"), engine->newQObject(module));
        engine->globalObject().setProperty(QStringLiteral("stockQuery"), QString::fromUtf8(stockQuery));
        scriptHelper->setScriptLevel(engine, ScriptHelper::trustedLevel);
        run(QString::fromUtf8(fields));
    }

    void cleanup()
    {
        delete module;
        module = nullptr;
        scriptHelper->deleteScriptEngine(engine);
        engine = nullptr;
    }

    void sameComparisonAsRowByRow()
    {
        QCOMPARE(run(QStringLiteral("tc.addQueryToModel('viaQuery', 'LEFT', stockQuery, {store: 1})")).toInt32(), 2);
        QCOMPARE(run(QStringLiteral("tc.addQueryToModel('viaQuery', 'right', stockQuery, {store: 2})")).toInt32(), 3);
        run(QStringLiteral("tc.runCompare('viaQuery');"));
        run(QString::fromUtf8(rowByRow));
        const QString viaQuery = run(QString::fromUtf8(outcome).arg(QStringLiteral("viaQuery"))).toString();
        const QString viaRows = run(QString::fromUtf8(outcome).arg(QStringLiteral("viaRows"))).toString();
        QCOMPARE(viaQuery, viaRows);
        const PairModels &pair = module->pairs().value(QStringLiteral("viaQuery"));
        QCOMPARE(pair.countNone, 1);
        QCOMPARE(pair.countModified, 1);
        QCOMPARE(pair.countAdded, 1);
        QCOMPARE(pair.countDelited, 0);
    }

    // A query that fails, a side that is no side, a script below any level
    // and native SQL from an untrusted one add nothing.
    void refusalsAddNothing()
    {
        QCOMPARE(run(QStringLiteral("tc.addQueryToModel('viaQuery', 'LEFT', stockQuery, {store: 1})")).toInt32(), 2);
        QCOMPARE(run(QStringLiteral("tc.addQueryToModel('viaQuery', 'LEFT', 'SELECT н.Нет FROM НетТакой н', {})")).toInt32(), -1);
        QCOMPARE(run(QStringLiteral("tc.addQueryToModel('viaQuery', 'UP', stockQuery, {store: 1})")).toInt32(), -1);
        scriptHelper->setScriptLevel(engine, 1);
        QCOMPARE(run(QStringLiteral("tc.addQueryToModel('viaQuery', 'LEFT', 'NATIVE SELECT 1', {})")).toInt32(), -1);
        scriptHelper->setScriptLevel(engine, 0);
        QCOMPARE(run(QStringLiteral("tc.addQueryToModel('viaQuery', 'LEFT', stockQuery, {store: 1})")).toInt32(), -1);
        QCOMPARE(module->pairs().value(QStringLiteral("viaQuery")).leftModel->rows.size(), 2);
    }
};

QTEST_MAIN(TestCompareQuery)
#include "tst_db_comparequery.moc"
