// The demo's stock comparison of two stores on the road the program takes,
// at 10,000, 100,000 and 1,000,000 stock rows a store (or the sizes given
// as arguments), against SQL's own comparison of the same rows. Timed:
//  - the procedure's own script, read at run time from its form in the
//    demo's storage (the script "compareStores()" of
//    app/templates/Процедура.СравнениеОстатков.gui, as the form runs it on
//    "Обновить"), in a script engine at the procedure's level: the stores
//    read, the pair's data cleared, each store's stock read into its side
//    by the module's native feed (tablesCompare.addQueryToModel, the meta
//    query of the procedure), the pair compared (runCompare) and handed to
//    the frame (here a stand-in that only takes it: no widget is drawn);
//  - the former road of the procedure (the whole stock read by
//    execMetaQuery and every row handed to addRowToModel), up to 100,000
//    rows a store;
//  - the baseline on a plain connection: the rows of each store the other
//    lacks, `EXCEPT ALL` both ways over the same join of the stock to the
//    goods' names, read to the end.
// Every round runs each once (medians of the rounds' ratios; at least 5
// rounds, ZV_BENCH_ROUNDS sets more). Checked after the rounds: each side
// holds its store's rows and after them only the comparison's empty rows,
// the frame was handed the model, and the rows of each side the comparison
// does not pair as identical are, as a multiset, exactly the rows of that
// side's `EXCEPT ALL`; exits 1 otherwise (or when the form or its script is
// missing).
// Each store holds about n of 1.5 n goods, drawn at random, with one of
// three quantities: every state occurs.
//   eval "$(bash scripts/pg-throwaway.sh start)"
//   ZV_SOURCE_DIR=$PWD ZV_STORAGE_DIR=$PWD/build/storage QT_QPA_PLATFORM=offscreen build/bin/bench_tablescompare
#include "benchtiming.h"
#include "objectdatatestenv.h"
#include "platformtestenv.h"
#include "testdatabase.h"

#include "compare.h"
#include "modeltablecompare.h"
#include "tablescomparescripthelpermodule.h"

#include "dbutils.h"
#include "objectdatahelper.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QScriptEngine>
#include <QScriptValue>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QXmlStreamReader>

namespace {

QTextStream out(stdout);

const char pairName[] = "СравнениеОстатков";

// The procedure's form in the demo's storage and the script of it the
// bench runs.
const char procedureForm[] = "Процедура.СравнениеОстатков.gui";
const char procedureScriptName[] = "compareStores()";

// The comparison frame of the form as the script finds it: it takes the
// pair's model (the frame's drawing is not timed).
const char frameScript[] = R"js(
var shownModels = 0;
function findObject(name) {
    return name == "СравнениеСкладов" ? { showModel: function (model, captions) { if (model) ++shownModels; } } : null;
}
)js";

// The procedure before the native feed.
const char formerScript[] = R"js(
var tc = scriptHelper.getModule("tablesCompare");
var stores = objectDataHelper.execMetaQuery(
    "SELECT с.Код AS Код, с.Наименование AS Наименование FROM Склады с ORDER BY с.Код") || [];
var left = stores.length > 0 ? stores[0] : null;
var right = stores.length > 1 ? stores[1] : null;
tc.clearModelData(pair);
var stock = objectDataHelper.execMetaQuery(
    "SELECT о.Склад AS Склад, о.Номенклатура.Наименование AS Товар, о.Количество AS Количество "
    + "FROM ОстаткиТоваров о") || [];
for (var i = 0; i < stock.length; ++i) {
    var store = Number(stock[i].Склад.value);
    var side = left && store == Number(left.Код.value) ? "LEFT"
             : right && store == Number(right.Код.value) ? "RIGHT" : "";
    if (side)
        tc.addRowToModel(pair, side, [String(stock[i].Товар.value), String(stock[i].Количество.value)]);
}
tc.runCompare(pair);
)js";

// The text of the script `name` of the form file at `path` (empty when the
// file or the script is missing; *error says which).
QString formScript(const QString &path, const QString &name, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return QString();
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("script")
            && xml.attributes().value(QLatin1String("name")) == name)
            return xml.readElementText();
    }
    *error = xml.hasError() ? QStringLiteral("%1: %2").arg(path, xml.errorString())
                            : QStringLiteral("%1: no script %2").arg(path, name);
    return QString();
}

// A row as "goods|quantity", the quantity as a number (the script writes
// numbers in its own form).
QString rowKey(const QString &goods, const QString &quantity)
{
    return goods + QLatin1Char('|') + QString::number(quantity.toDouble(), 'g', 15);
}

// The rows of a model the comparison did not pair as identical (its first
// dataRows rows: the empty rows the comparison adds come after them).
QHash<QString, int> unpaired(const ModelTableCompare &model, int dataRows)
{
    QHash<QString, int> counts;
    for (int i = 0; i < dataRows && i < model.rows.size(); ++i)
        if (model.rowInfo(i).state != StateNone)
            ++counts[rowKey(model.rows.at(i).value(0), model.rows.at(i).value(1))];
    return counts;
}

// The stock of stores 1 and 2 made anew (beside the demo's own): a store
// holds each of 1.5 n goods with a chance of two in three (a good once a
// store, n rows a store about), its quantity one of three.
QString fillSql(int n)
{
    return QStringLiteral(
               "SET session_replication_role = replica;"
               "DELETE FROM s_content.reg_stock WHERE goods >= 1000;"
               "INSERT INTO s_content.reg_stock (store, goods, quantity) "
               "SELECT s, 1000 + k, 1 + abs(hashint4(k * 3 + s)) % 3 "
               "FROM generate_series(1, 2) s, generate_series(0, %1) k WHERE abs(hashint4(k * 2 + s)) % 3 <> 0;"
               "ANALYZE s_content.reg_stock;")
        .arg(n + n / 2 - 1);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << qMax(10, QString::fromLatin1(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = {10000, 100000, 1000000};
    std::sort(sizes.begin(), sizes.end());
    const int rounds = qMax(5, benchtiming::defaultRounds());
    const int formerUpTo = 100000;
    if (!zvtest::DbServer::fromEnvironment().isValid()) {
        out << zvtest::DbServer::missingMessage() << "\n";
        return 1;
    }
    zvtest::initObjectDataGlobals(0);
    zvtest::TestDatabase db(QStringLiteral("zvbenchtc"));
    QString error;
    if (!zvtest::openObjectDataDemo(db, &error)) {
        out << "bench_tablescompare: " << error << "\n";
        return 1;
    }
    if (!queryExecutor)
        createQueryExecutor();
    // The data units and the script module "objectDataHelper", as the
    // program has them.
    objectDataHelper->loadProjectSettings();
    objectDataHelper->loadDataUnitsFromFile(QString::fromLatin1(zv::platformDataUnitsName));
    objectDataHelper->init(QString());
    UserInfo user = globalProjectSettings.getUser();
    user.id = 1;
    user.appName = QStringLiteral("admin");
    globalProjectSettings.setUser(user);
    if (!zvtest::openPlainConnection(db, QStringLiteral("bare"), &error)) {
        out << "bench_tablescompare: bare connection failed: " << error << "\n";
        return 1;
    }
    QSqlDatabase bare = QSqlDatabase::database(QStringLiteral("bare"), false);
    // The goods of the largest size, once.
    // The fill's rows are plain data: written without the tables' triggers
    // (the goods' change history would be 1.5 million rows more).
    if (!db.runSql(QStringLiteral("SET session_replication_role = replica;"
                                  "INSERT INTO s_content.dict_goods (id, name, parent, price, is_group) "
                                  "SELECT 1000 + k, 'Т-' || k, 1, 1, false FROM generate_series(0, %1) k;"
                                  "ANALYZE s_content.dict_goods;")
                       .arg(sizes.last() + sizes.last() / 2),
                   &error)) {
        out << "fill: " << error << "\n";
        return 1;
    }

    // The procedure's script as its form holds it in the program's storage
    // (the build tree's copy of storage/; the source tree's when the copy
    // is missing), run as the form runs a handler: the body of a function.
    QString formPath = systemUtils->getTemplatesDir(1) + QLatin1Char('/') + QString::fromUtf8(procedureForm);
    if (!QFile::exists(formPath))
        formPath = QStringLiteral(ZV_BENCH_SOURCE_DIR "/storage/app/templates/") + QString::fromUtf8(procedureForm);
    const QString formText = formScript(formPath, QString::fromLatin1(procedureScriptName), &error);
    if (formText.trimmed().isEmpty()) {
        out << "bench_tablescompare: the procedure's script: " << error << "\n";
        return 1;
    }
    const QString procedureScript = QStringLiteral("(function () {\n%1\n})();\n").arg(formText);

    // The module as the program registers it at start-up.
    Compare::init();
    auto *module = qobject_cast<TablesCompareScriptHelperModule *>(
        scriptHelper->getModuleObject(QStringLiteral("tablesCompare")));
    if (!module) {
        out << "bench_tablescompare: the script module tablesCompare is not registered\n";
        return 1;
    }
    QScriptEngine *engine = scriptHelper->createScriptEngine();
    engine->globalObject().setProperty(
        QStringLiteral("objectDataHelper"),
        engine->newQObject(scriptHelper->getModuleObject(QStringLiteral("objectDataHelper"))));
    engine->globalObject().setProperty(QStringLiteral("pair"), QString::fromUtf8(pairName));
    scriptHelper->setScriptLevel(engine, ScriptHelper::trustedLevel);
    bool ok = true;
    const auto run = [&](const QString &program) {
        const QScriptValue result = engine->evaluate(program);
        if (engine->hasUncaughtException()) {
            out << "script: " << engine->uncaughtException().toString() << "\n";
            engine->clearExceptions();
            ok = false;
        }
        return result;
    };
    run(QString::fromUtf8(frameScript));
    const QString formerProgram = QString::fromUtf8(formerScript);

    const QString side = QStringLiteral(
        "SELECT g.name, s.quantity FROM s_content.reg_stock s LEFT JOIN s_content.dict_goods g ON g.id = s.goods "
        "WHERE s.store = %1");
    const QString leftOnly = side.arg(1) + QStringLiteral(" EXCEPT ALL ") + side.arg(2);
    const QString rightOnly = side.arg(2) + QStringLiteral(" EXCEPT ALL ") + side.arg(1);

    out << "bench_tablescompare: the stock of two stores compared by the demo's procedure, " << rounds
        << " rounds a size, load " << benchtiming::loadAverage() << "\n";
    for (int n : qAsConst(sizes)) {
        if (!db.runSql(fillSql(n), &error)) {
            out << "fill: " << error << "\n";
            return 1;
        }
        QHash<QString, int> exceptLeft;
        QHash<QString, int> exceptRight;
        QSqlQuery bareQuery(bare);
        bareQuery.setForwardOnly(true);
        // The rows of each store: the data rows of its side.
        int storeRows[2] = {0, 0};
        for (int store : {1, 2}) {
            if (bareQuery.exec(QStringLiteral("SELECT count(*) FROM s_content.reg_stock WHERE store = %1").arg(store))
                && bareQuery.next())
                storeRows[store - 1] = bareQuery.value(0).toInt();
        }
        const auto readExcept = [&](const QString &sql, QHash<QString, int> &rows) {
            rows.clear();
            if (!bareQuery.exec(sql)) {
                out << "bare: " << bareQuery.lastError().text() << "\n";
                ok = false;
                return;
            }
            while (bareQuery.next())
                ++rows[rowKey(bareQuery.value(0).toString(), bareQuery.value(1).toString())];
        };
        benchtiming::Interleaved runs;
        const int program = runs.add([&]() { run(procedureScript); });
        const int former = n <= formerUpTo ? runs.add([&]() { run(formerProgram); }) : -1;
        const int bareRun = runs.add([&]() {
            readExcept(leftOnly, exceptLeft);
            readExcept(rightOnly, exceptRight);
        });
        runs.run(rounds);
        // The state the checks read: the procedure's own run last.
        const int shownBefore = engine->globalObject().property(QStringLiteral("shownModels")).toInt32();
        run(procedureScript);
        const bool shown =
            engine->globalObject().property(QStringLiteral("shownModels")).toInt32() == shownBefore + 1;
        const PairModels &pair = module->pairs().value(QString::fromUtf8(pairName));
        // Each side holds its store's rows and then only the empty rows the
        // comparison adds.
        const auto fedWith = [](const ModelTableCompare *model, int dataRows) {
            if (!model || model->rows.size() < dataRows)
                return false;
            for (int i = dataRows; i < model->rows.size(); ++i)
                for (const QString &cell : model->rows.at(i))
                    if (!cell.isEmpty())
                        return false;
            return true;
        };
        const bool fed = storeRows[0] > n / 2 && storeRows[1] > n / 2 && fedWith(pair.leftModel, storeRows[0])
                         && fedWith(pair.rightModel, storeRows[1]);
        const bool same = ok && shown && fed && unpaired(*pair.leftModel, storeRows[0]) == exceptLeft
                          && unpaired(*pair.rightModel, storeRows[1]) == exceptRight;
        ok = ok && same;
        int exceptRows[2] = {0, 0};
        for (int count : qAsConst(exceptLeft))
            exceptRows[0] += count;
        for (int count : qAsConst(exceptRight))
            exceptRows[1] += count;
        out << n << " rows a store: the procedure " << QString::number(runs.medianMicros(program) / 1000.0, 'f', 1)
            << " ms, ratio " << QString::number(runs.roundRatio(program, bareRun), 'f', 2) << " (goal <= 1.5)";
        if (former >= 0)
            out << "; the former row-by-row road " << QString::number(runs.medianMicros(former) / 1000.0, 'f', 1)
                << " ms, ratio " << QString::number(runs.roundRatio(former, bareRun), 'f', 2);
        out << "; EXCEPT ALL both ways " << QString::number(runs.medianMicros(bareRun) / 1000.0, 'f', 1)
            << " ms; rows a side " << storeRows[0] << " / " << storeRows[1]
            << ", identical " << pair.countNone << ", changed " << pair.countModified << ", only right "
            << pair.countAdded << ", only left " << pair.countDelited << ", EXCEPT ALL rows " << exceptRows[0]
            << " / " << exceptRows[1] << (same ? "" : " (DIFFERENT)") << " [load " << benchtiming::loadAverage()
            << "]\n";
        out.flush();
    }
    out << (ok ? "the unpaired rows of both sides are those of EXCEPT ALL\n" : "THE ROWS DIFFER FROM EXCEPT ALL\n");
    scriptHelper->deleteScriptEngine(engine);
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
    return ok ? 0 : 1;
}
