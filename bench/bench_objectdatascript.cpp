// Data items of a 10,000-row dictionary read through the script module
// "objectDataHelper" (getContentDataUnitDataItems, a script object per row)
// against a bare walk over the same unit's items (the item and its field map
// per row). Both load every page from the database. Then one meta query run
// from a script, translated each time against kept under an alias. Needs
// the throwaway server (ZV_TEST_DB_*), as the database tests do.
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
    const qint64 bare = best(unit, [&]() {
        for (int i = 0; i < rowCount; ++i)
            fields += unit->getObjectDataItem(i, 100).getDataFieldsMap().size();
    });

    QScriptEngine *engine = scriptHelper->createScriptEngine();
    engine->globalObject().setProperty(
        QStringLiteral("objectDataHelper"),
        engine->newQObject(scriptHelper->getModuleObject(QStringLiteral("objectDataHelper"))));
    engine->globalObject().setProperty(QStringLiteral("u"), engine->newQObject(unit));
    int items = 0;
    const qint64 module = best(unit, [&]() {
        items = engine->evaluate(QStringLiteral("Object.keys(objectDataHelper.getContentDataUnitDataItems(u)).length"))
                    .toInt32();
    });
    if (items != rowCount || fields == 0) {
        out << "the module gave " << items << " items\n";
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
    return 0;
}
