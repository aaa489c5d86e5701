// Data items of a 10,000-row dictionary read through the script module
// "objectDataHelper" (getContentDataUnitDataItems, a script object per row)
// against a bare walk over the same unit's items (the item and its field map
// per row). Both load every page from the database; the script's items are
// checked against the bare walk's (count, ids, fields). Then one meta query
// run from a script, translated each time against kept under an alias, the
// answers of both for the same values compared. Exits 1 on a difference.
// Needs the throwaway server (ZV_TEST_DB_*), as the database tests do.
#include "objectdatahelper.h"
#include "benchstoresdb.h"
#include "scripthelper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScriptEngine>
#include <QTextStream>

namespace {

const int rowCount = 10000;
const int rounds = 3;

ObjectDataUnit *storesUnit()
{
    const ObjectHelper::ObjectInfo stores = objectHelper->getObjectByAlias(
        QStringLiteral("Склады"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    return objectDataHelper->getContentDataUnit(stores, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
}

// Milliseconds of the best of the rounds.
template<typename Walk>
qint64 best(ObjectDataUnit *unit, Walk walk)
{
    qint64 fastest = -1;
    for (int r = 0; r < rounds; ++r) {
        unit->clearDataItems(false);
        QElapsedTimer timer;
        timer.start();
        walk();
        const qint64 elapsed = timer.elapsed();
        if (fastest < 0 || elapsed < fastest)
            fastest = elapsed;
    }
    return qMax<qint64>(1, fastest);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const std::unique_ptr<zvtest::TestDatabase> db = benchdb::openStoresDemo(QStringLiteral("zvbench"), rowCount, out);
    if (!db)
        return 1;
    objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    objectDataHelper->addModulesToScriptHelper();

    ObjectDataUnit *unit = storesUnit();
    unit->refresh(true);
    if (unit->getDataItemsCount() != rowCount) {
        out << "expected " << rowCount << " rows, the unit counts " << unit->getDataItemsCount() << "\n";
        return 1;
    }

    int fields = 0;
    qlonglong idSum = 0;
    const qint64 bare = best(unit, [&]() {
        fields = 0;
        idSum = 0;
        for (int i = 0; i < rowCount; ++i) {
            const ObjectDataUnit::DataItem item = unit->getObjectDataItem(i, 100);
            fields += item.getDataFieldsMap().size();
            idSum += qlonglong(item.id);
        }
    });

    QScriptEngine *engine = scriptHelper->createScriptEngine();
    engine->globalObject().setProperty(
        QStringLiteral("objectDataHelper"),
        engine->newQObject(scriptHelper->getModuleObject(QStringLiteral("objectDataHelper"))));
    engine->globalObject().setProperty(QStringLiteral("u"), engine->newQObject(unit));
    int items = 0;
    const qint64 module = best(unit, [&]() {
        items = engine->evaluate(QStringLiteral("items = objectDataHelper.getContentDataUnitDataItems(u); "
                                                "Object.keys(items).length"))
                    .toInt32();
    });
    // The last round's items against the bare walk's (untimed).
    const QStringList counted =
        engine
            ->evaluate(QStringLiteral("var n = 0, f = 0, s = 0; for (var k in items) { ++n; s += Number(items[k].id); "
                                      "for (var d in items[k].dfmap) ++f; } [n, f, s].join('|')"))
            .toString()
            .split(QLatin1Char('|'));
    const QStringList expected{QString::number(rowCount), QString::number(fields), QString::number(idSum)};
    out << "items (count|fields|sum of ids): script " << counted.join(QLatin1Char('|')) << ", bare "
        << expected.join(QLatin1Char('|')) << "\n";
    if (items != rowCount || fields == 0 || counted != expected) {
        out << "THE ITEMS DIFFER: the module gave " << items << " items\n";
        return 1;
    }
    out << "rows: " << rowCount << ", best of " << rounds << " rounds\n";
    out << "bare ObjectDataUnit page walk:       " << bare << " ms\n";
    out << "getContentDataUnitDataItems (script): " << module << " ms\n";
    out << "ratio module / bare: " << QString::number(double(module) / double(bare), 'f', 2) << "\n";

    // One meta query run many times: translated on every run, or kept
    // under an alias and rerun with new bind values.
    const int runs = 2000;
    const QString text = QStringLiteral("SELECT с.Наименование AS Имя FROM Склады с WHERE с.Код = :id");
    engine->globalObject().setProperty(QStringLiteral("text"), text);
    QElapsedTimer timer;
    timer.start();
    engine->evaluate(QStringLiteral("for (var i = 0; i < %1; ++i) objectDataHelper.execMetaQuery(text, {id: i % 100 + 1});")
                         .arg(runs));
    const qint64 translated = qMax<qint64>(1, timer.restart());
    engine->evaluate(QStringLiteral("objectDataHelper.execMetaQueryForReuse('bench', text, {id: 1});"
                                    "for (var i = 0; i < %1; ++i) objectDataHelper.execPreparedMetaQuery('bench', {id: i % 100 + 1});")
                         .arg(runs));
    const qint64 kept = qMax<qint64>(1, timer.elapsed());
    out << runs << " runs of one meta query, translated each time: " << translated << " ms\n";
    out << runs << " runs of the same query kept under an alias:   " << kept << " ms\n";
    out << "ratio kept / translated: " << QString::number(double(kept) / double(translated), 'f', 2) << "\n";
    // The answers of both for the same values (untimed).
    const QString answers = engine
                                ->evaluate(QStringLiteral(
                                    "var a = [], b = [], rows = 0; for (var i = 1; i <= 100; ++i) { "
                                    "var x = JSON.stringify(objectDataHelper.execMetaQuery(text, {id: i})); "
                                    "var y = JSON.stringify(objectDataHelper.execPreparedMetaQuery('bench', {id: i})); "
                                    "if (x !== y) a.push(i + ': ' + x + ' / ' + y); if (x && x.length > 2) ++rows; } "
                                    "a.length ? a.slice(0, 3).join('; ') : 'same ' + rows"))
                                .toString();
    out << "answers of both for 100 values: " << answers << "\n";
    return answers.startsWith(QLatin1String("same ")) && answers != QLatin1String("same 0") ? 0 : 1;
}
