// Records per second through the business logic's record operation against
// the object data helper's plain insert (the same row, the same
// connection), with 0, 1 and 5 subscriptions; and the time of an operation
// on a new record after 1,000, 10,000 and 100,000 records have been
// worked on, against a bare hash of the same number of entries.
//
// Needs the throwaway PostgreSQL server and the build's storage:
//   eval "$(bash scripts/pg-throwaway.sh start)"
//   ZV_SOURCE_DIR=$PWD ZV_STORAGE_DIR=$PWD/build/storage build/bin/bench_bizlogic
#include "basebusinesslogic.h"
#include "bizlogictestenv.h"
#include "businesslogichelper.h"
#include "objectdatahelper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTextStream>

typedef ObjectHelper::ObjectInfo ObjectInfo;

namespace {

QTextStream out(stdout);

QList<FieldInfo> supplierFields(ObjectDataUnit *unit, int n)
{
    QList<FieldInfo> fields = unit->getObjectFieldsWithDefaultValues();
    ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Наименование"), QStringLiteral("Поставщик %1").arg(n));
    for (FieldInfo &field : fields)
        field.setValid(true);
    return fields;
}

double directRate(ObjectDataUnit *unit, int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        quint64 id = 0;
        dbUtils->startTransaction();
        objectDataHelper->insertObject(unit->getDataPurpose(), id, supplierFields(unit, i), false);
        dbUtils->commitTransaction();
    }
    return count * 1000.0 / qMax<qint64>(1, timer.elapsed());
}

double logicRate(ObjectDataUnit *unit, int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        quint64 id = 0;
        BaseBusinessLogic::insertObject(unit, id, supplierFields(unit, i));
    }
    return count * 1000.0 / qMax<qint64>(1, timer.elapsed());
}

// The subscriptions of the suppliers: none, or `count` that answer "SUCCESS".
void setSubscriptions(zvtest::TestDatabase &db, quint64 tableId, int count)
{
    db.runSql(QStringLiteral("DELETE FROM s_content_meta.t_subscription_table WHERE table_id = %1").arg(tableId));
    for (int i = 0; i < count; ++i) {
        db.runSql(QStringLiteral("INSERT INTO s_content_meta.t_subscription (id, module_id, subscription_event_type_id, "
                                 "name_short, name_full, script_name, script_text, create_trigger) VALUES (%1, 2, 5, "
                                 "'bench%1', 'bench', 'bench%1', 'function bench%1(e, p) { return \"SUCCESS\"; }', "
                                 "false) ON CONFLICT (id) DO NOTHING; INSERT INTO s_content_meta.t_subscription_table "
                                 "(module_id, subscription_id, table_id, view_order) VALUES (2, %1, %2, %3)")
                      .arg(9000 + i)
                      .arg(tableId)
                      .arg(i));
    }
    objectHelper->prepareCache();
    BaseBusinessLogic::clearScriptTexts();
}

// Microseconds per "UNLOCK" on a record not seen before, once `live`
// record logics are alive (each operation on a new record leaves its logic
// in the registry until the form closes), against a bare hash of the same
// size answering one insert and one look-up.
void registryGrowth(const ObjectInfo &table)
{
    const int probe = 1000;
    int made = 0;
    for (int live : {1000, 10000, 100000}) {
        for (; made < live; ++made)
            BaseBusinessLogic::executeOperation(ObjectInfo(QStringLiteral("dict_item"), quint64(made + 1)), table,
                                                QStringLiteral("UNLOCK"), ObjectPropertyList());
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < probe; ++i)
            BaseBusinessLogic::executeOperation(ObjectInfo(QStringLiteral("dict_item"), quint64(10000000 + live + i)),
                                                table, QStringLiteral("UNLOCK"), ObjectPropertyList());
        const double logicMicros = timer.nsecsElapsed() / 1000.0 / probe;

        QHash<QString, int> bare;
        for (int i = 0; i < live; ++i)
            bare.insert(QStringLiteral("dict_item|%1").arg(i), i);
        timer.restart();
        int found = 0;
        for (int i = 0; i < probe; ++i) {
            const QString key = QStringLiteral("dict_item|%1").arg(live + i);
            found += bare.contains(key);
            bare.insert(key, i);
        }
        const double bareMicros = qMax(0.001, timer.nsecsElapsed() / 1000.0 / probe);
        out << "after " << live << " records: " << QString::number(logicMicros, 'f', 1)
            << " us per operation, bare hash " << QString::number(bareMicros, 'f', 3) << " us, ratio "
            << QString::number(logicMicros / bareMicros, 'f', 0) << "x" << (found ? " (!)" : "") << "\n";
        out.flush();
        // Make room for the next size: the probes' logics go.
        businessLogicHelper->deleteBusinessLogics();
        made = 0;
    }
}

// The resident set in kilobytes (Linux).
long residentKb()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Records through the logic with one subscription in one call (the event
// loop does not run): the memory each record leaves behind.
void memoryPerRecord(ObjectDataUnit *unit)
{
    long previous = 0;
    for (int records : {200, 2000}) {
        logicRate(unit, 50);
        const long before = residentKb();
        logicRate(unit, records);
        const long grown = residentKb() - before;
        const long bareBefore = residentKb();
        directRate(unit, records);
        const long bareGrown = residentKb() - bareBefore;
        out << "1 subscription, " << records << " records in one call: +" << grown << " KB resident, "
            << QString::number(double(grown) / records, 'f', 1) << " KB per record (the plain insert +" << bareGrown
            << " KB, " << QString::number(double(bareGrown) / records, 'f', 1) << " KB per record)";
        if (previous > 0 || records > 200)
            out << " (x" << QString::number(double(qMax(1L, grown)) / qMax(1L, previous), 'f', 1)
                << " for x10 records)";
        out << "\n";
        out.flush();
        previous = grown;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!zvtest::DbServer::fromEnvironment().isValid()) {
        out << "bench_bizlogic: no test database server (start scripts/pg-throwaway.sh)\n";
        return 1;
    }
    zvtest::TestDatabase db(QStringLiteral("zvbench"));
    QString error;
    if (!zvbizlogictest::startUp(db, &error, zvbizlogictest::adminId)) {
        out << "bench_bizlogic: " << error << "\n";
        return 1;
    }
    const ObjectInfo suppliers = zvbizlogictest::dictionary(QStringLiteral("Поставщики"));
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(suppliers, ObjectInfo(), ObjectInfo());
    unit->refresh(true);
    // Scripts from the dictionary (none), so that only the subscriptions
    // below run.
    businessLogicHelper->setUseScriptsFromFiles(false);

    const int count = 300;
    directRate(unit, 20);
    const double direct = directRate(unit, count);
    out << "ObjectDataHelper::insertObject:             " << qRound(direct) << " records/s\n";
    for (int subscriptions : {0, 1, 5}) {
        setSubscriptions(db, suppliers.objectId, subscriptions);
        logicRate(unit, 20);
        const double rate = logicRate(unit, count);
        out << "BaseBusinessLogic::insertObject, " << subscriptions << " subscriptions: " << qRound(rate)
            << " records/s, " << QString::number(direct / rate, 'f', 2) << "x the plain insert; live logics "
            << businessLogicHelper->businessLogicsCount() << "\n";
        out.flush();
    }
    setSubscriptions(db, suppliers.objectId, 1);
    memoryPerRecord(unit);
    setSubscriptions(db, suppliers.objectId, 0);
    registryGrowth(suppliers);
    return 0;
}
