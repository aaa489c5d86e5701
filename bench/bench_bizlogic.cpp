// Records through the business logic's record operation against a bare
// prepared INSERT + COMMIT of the same row on a plain connection of its own
// (and the object data helper's plain insert against the same, and the row
// with the user-log row the logic adds by one prepared INSERT), with 0, 1
// and 5 subscriptions, in rounds that run all three one after the other,
// with the statements each sends per record; the heap and resident memory
// 1,000 and 10,000 records with one subscription leave behind in one call
// (the event loop not running); the time of an operation on a new record
// after 1,000, 10,000 and 100,000 records have been worked on, against a
// bare hash of the same number of entries.
//
// Needs the throwaway PostgreSQL server and the build's storage:
//   eval "$(bash scripts/pg-throwaway.sh start)"
//   ZV_SOURCE_DIR=$PWD ZV_STORAGE_DIR=$PWD/build/storage build/bin/bench_bizlogic
// ZV_BENCH_ROUNDS sets the rounds (default 5), ZV_BENCH_RECORDS the records
// of one round (default "100,1000": two sizes a decade apart, the growth of
// the time per record printed), ZV_BENCH_SUBSCRIPTIONS the numbers of
// subscriptions compared (default "0,1,5"; given, the memory and registry
// parts are left out).
//
// Checked after each line: every record the logic inserted has its user-log
// row ("Добавление записи" naming the record), and each subscription ran in
// the logic's insert (one more record for each, the subscription made to
// refuse it: the insert must fail with that subscription's answer). A
// difference or a failed insert exits 1.
//
// Every figure is printed with the load average it was taken at; one taken
// at a one-minute load of 4 or more is marked so (the goals are judged only
// below it). The goals: the logic against the bare insert with its
// user-log row, 1.5x with no subscription and 2.5x with five; beside each,
// what the goal leaves a record above that insert and what the logic takes
// there, split into the caller's and the connection thread's processor time
// and the rest (the waits).
#include "basebusinesslogic.h"
#include "benchtiming.h"
#include "bizlogictestenv.h"
#include "businesslogichelper.h"
#include "dbsession.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "platformtestenv.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <vector>

typedef ObjectHelper::ObjectInfo ObjectInfo;

namespace {

QTextStream out(stdout);

// Processor time in milliseconds: of the calling thread, and of the whole
// process (the connection's thread included). Steadier than the wall time
// on a loaded machine: what the path costs apart from its waits.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct CpuSpan
{
    double thread = threadCpuMs();
    double process = processCpuMs();
    void addTo(double &threadSum, double &processSum) const
    {
        threadSum += threadCpuMs() - thread;
        processSum += processCpuMs() - process;
    }
};

// The one-minute load average, and the note a figure taken at 4 or more
// carries.
double oneMinuteLoad()
{
    return benchtiming::loadAverage().section(QLatin1Char(' '), 0, 0).toDouble();
}

QString loadNote()
{
    const double load = oneMinuteLoad();
    QString note = QStringLiteral("[load ") + benchtiming::loadAverage() + QLatin1Char(']');
    if (load >= 4)
        note += QStringLiteral(" [taken at load >= 4: not a run for the goals]");
    return note;
}

QList<FieldInfo> supplierFields(ObjectDataUnit *unit, int n)
{
    QList<FieldInfo> fields = unit->getObjectFieldsWithDefaultValues();
    ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Наименование"), QStringLiteral("Поставщик %1").arg(n));
    for (FieldInfo &field : fields)
        field.setValid(true);
    return fields;
}

// Milliseconds for count records by the plain insert, each in a
// transaction of its own.
// The test set-up keeps the log lines in a list (a program writes them to
// its log file): they are let go every so many records, outside the time.
void dropLogLines(int i, QElapsedTimer &timer, qint64 &skipped)
{
    if (i % 100 != 99)
        return;
    const qint64 start = timer.nsecsElapsed();
    zvtest::takeLogLines();
    skipped += timer.nsecsElapsed() - start;
}

// Inserts that did not answer "SUCCESS" with a new id, bare ones that
// failed: the bench exits 1 when there is one.
int failedInserts = 0;

double directInserts(ObjectDataUnit *unit, int count, int from)
{
    QElapsedTimer timer;
    timer.start();
    qint64 skipped = 0;
    for (int i = 0; i < count; ++i) {
        dropLogLines(i, timer, skipped);
        quint64 id = 0;
        dbUtils->startTransaction();
        const ObjectOperationResult result =
            objectDataHelper->insertObject(unit->getDataPurpose(), id, supplierFields(unit, from + i), false);
        dbUtils->commitTransaction();
        if (result.result != QLatin1String("SUCCESS") || id == 0)
            ++failedInserts;
    }
    return (timer.nsecsElapsed() - skipped) / 1e6;
}

double logicInserts(ObjectDataUnit *unit, int count, int from)
{
    QElapsedTimer timer;
    timer.start();
    qint64 skipped = 0;
    for (int i = 0; i < count; ++i) {
        dropLogLines(i, timer, skipped);
        quint64 id = 0;
        const ObjectOperationResult result = BaseBusinessLogic::insertObject(unit, id, supplierFields(unit, from + i));
        if (result.result != QLatin1String("SUCCESS") || id == 0)
            ++failedInserts;
    }
    return (timer.nsecsElapsed() - skipped) / 1e6;
}

// The bare baseline: the row the logic writes for a new supplier (its other
// values as in the server log of the logic's insert: '', 0, FALSE, '') by
// one INSERT prepared once, each in a transaction of its own: BEGIN,
// EXECUTE, COMMIT.
// The second baseline: the same row and the user-log row the logic writes
// with it, by one INSERT of both prepared once (the statement the logic
// sends, with its values bound): what the server's work alone costs.
struct BareInsert
{
    QSqlDatabase db;
    QSqlQuery insert;
    QSqlQuery logged;

    bool prepare(QString *error)
    {
        insert = QSqlQuery(db);
        logged = QSqlQuery(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO s_content.dict_suppliers (name, inn, rating, committed, note) "
                                           "VALUES (?, ?, ?, ?, ?) RETURNING id"))) {
            *error = insert.lastError().text();
            return false;
        }
        if (!logged.prepare(QStringLiteral(
                "WITH zv_inserted AS (INSERT INTO s_content.dict_suppliers (name, inn, rating, committed, note) "
                "VALUES (?, ?, ?, ?, ?) RETURNING id, xmin::text AS zv_stamp, uuid AS zv_uuid), "
                "zv_logged AS (INSERT INTO s_content.dict_user_log (action_time, action, host_name, os_user, "
                "user_id, object_alias, object_uuid, object_view) VALUES ('now', 'Добавление записи', 'bench', "
                "'bench', 1, 'Поставщики', (SELECT zv_uuid FROM zv_inserted), ?) RETURNING id) "
                "SELECT id, zv_stamp, zv_uuid::text, (SELECT * FROM zv_logged) FROM zv_inserted"))) {
            *error = logged.lastError().text();
            return false;
        }
        return true;
    }

    double run(int count, int from, bool withLog = false)
    {
        QSqlQuery &query = withLog ? logged : insert;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i) {
            db.transaction();
            const QString name = QStringLiteral("Поставщик %1").arg(from + i);
            query.bindValue(0, name);
            query.bindValue(1, QStringLiteral(""));
            query.bindValue(2, 0);
            query.bindValue(3, false);
            query.bindValue(4, QStringLiteral(""));
            if (withLog)
                query.bindValue(5, name);
            if (!query.exec() || !query.next()) {
                out << "bare insert failed: " << query.lastError().text() << "\n";
                ++failedInserts;
            }
            db.commit();
        }
        return timer.nsecsElapsed() / 1e6;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values.at(values.size() / 2);
}

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// The subscription script of number i: answers "SUCCESS", or refuses with
// its own name.
QString subscriptionScript(int i, bool refuse)
{
    return refuse ? QStringLiteral("function bench%1(e, p) { return [\"REFUSED\", \"bench%1\"]; }").arg(9000 + i)
                  : QStringLiteral("function bench%1(e, p) { return \"SUCCESS\"; }").arg(9000 + i);
}

// The subscriptions of the suppliers: none, or `count` that answer "SUCCESS".
void setSubscriptions(zvtest::TestDatabase &db, quint64 tableId, int count)
{
    db.runSql(QStringLiteral("DELETE FROM s_content_meta.t_subscription_table WHERE table_id = %1").arg(tableId));
    for (int i = 0; i < count; ++i) {
        db.runSql(QStringLiteral("INSERT INTO s_content_meta.t_subscription (id, module_id, subscription_event_type_id, "
                                 "name_short, name_full, script_name, script_text, create_trigger) VALUES (%1, 2, 5, "
                                 "'bench%1', 'bench', 'bench%1', '%4', "
                                 "false) ON CONFLICT (id) DO UPDATE SET script_text = EXCLUDED.script_text; "
                                 "INSERT INTO s_content_meta.t_subscription_table "
                                 "(module_id, subscription_id, table_id, view_order) VALUES (2, %1, %2, %3)")
                      .arg(9000 + i)
                      .arg(tableId)
                      .arg(i)
                      .arg(subscriptionScript(i, false)));
    }
    objectHelper->prepareCache();
    BaseBusinessLogic::clearScriptTexts();
}

// Differences the checks found: the bench exits 1 when there is one.
int failedChecks = 0;

// Every supplier the logic inserted in the given ranges of serial numbers
// has its user-log row.
void checkLogRows(zvtest::TestDatabase &db, const QVector<QPair<int, int>> &ranges)
{
    qlonglong records = 0;
    qlonglong logged = 0;
    qlonglong expected = 0;
    for (const QPair<int, int> &range : ranges) {
        expected += range.second;
        const QStringList found = db.query(
            QStringLiteral("SELECT count(*), count(*) FILTER (WHERE EXISTS (SELECT 1 FROM s_content.dict_user_log l "
                           "WHERE l.object_uuid = s.uuid AND l.object_alias = 'Поставщики' "
                           "AND l.action = 'Добавление записи')) FROM s_content.dict_suppliers s "
                           "WHERE s.name IN (SELECT 'Поставщик ' || n FROM generate_series(%1, %2) n)")
                .arg(range.first)
                .arg(range.first + range.second - 1));
        const QStringList cells = found.value(0).split(QLatin1Char('|'));
        records += cells.value(0).toLongLong();
        logged += cells.value(1).toLongLong();
    }
    const bool right = records == expected && logged == expected;
    if (!right)
        ++failedChecks;
    out << "  checked: " << records << " records of the logic's " << expected << " stored, " << logged
        << " with their user-log row" << (right ? "" : " (DIFFERENT)") << "\n";
}

void setSubscriptionScript(zvtest::TestDatabase &db, int i, bool refuse)
{
    db.runSql(QStringLiteral("UPDATE s_content_meta.t_subscription SET script_text = '%1' WHERE id = %2")
                  .arg(subscriptionScript(i, refuse))
                  .arg(9000 + i));
    objectHelper->prepareCache();
    BaseBusinessLogic::clearScriptTexts();
}

// Each of the subscriptions runs in the logic's insert: made to refuse, it
// makes the insert fail with its answer.
void checkSubscriptionsRan(zvtest::TestDatabase &db, const ObjectInfo &suppliers, ObjectDataUnit *unit,
                           int subscriptions, int &serial)
{
    Q_UNUSED(suppliers);
    int ran = 0;
    for (int i = 0; i < subscriptions; ++i) {
        setSubscriptionScript(db, i, true);
        quint64 id = 0;
        const ObjectOperationResult result = BaseBusinessLogic::insertObject(unit, id, supplierFields(unit, serial++));
        const QString answer = result.errorMessage + QLatin1Char(' ') + result.detailErrorMessage;
        if (result.result != QLatin1String("SUCCESS") && answer.contains(QStringLiteral("bench%1").arg(9000 + i)))
            ++ran;
        setSubscriptionScript(db, i, false);
        zvtest::takeLogLines();
    }
    if (ran != subscriptions)
        ++failedChecks;
    out << "  checked: " << ran << " of " << subscriptions << " subscriptions ran in the insert"
        << (ran == subscriptions ? "" : " (DIFFERENT)") << "\n";
}

// One line per number of subscriptions: the logic, the plain insert and the
// bare insert run one after the other in each round; the ratios are those
// of one round's times, their median printed (and the best rounds' ratio).
// Answers the median of the rounds' logic times per record (ms).
double compare(zvtest::TestDatabase &db, const ObjectInfo &suppliers, ObjectDataUnit *unit, BareInsert &bare,
               int subscriptions, int rounds, int count, int &serial)
{
    setSubscriptions(db, suppliers.objectId, subscriptions);
    logicInserts(unit, 20, serial);
    serial += 20;
    std::vector<double> logicRatios, directRatios, logicTimes, directTimes, bareTimes, loggedTimes, loggedRatios;
    quint64 logicStatements = 0;
    quint64 directStatements = 0;
    quint64 logicVisits = 0;
    quint64 directVisits = 0;
    double bareThread = 0, bareProcess = 0, logicThread = 0, logicProcess = 0, loggedThread = 0, loggedProcess = 0;
    QVector<QPair<int, int>> logicRanges;
    for (int round = 0; round < rounds; ++round) {
        CpuSpan bareSpan;
        const double bareTime = bare.run(count, serial);
        bareSpan.addTo(bareThread, bareProcess);
        serial += count;
        quint64 before = zvdb::statementsSent();
        quint64 visitsBefore = zvdb::connectionThreadVisits();
        CpuSpan logicSpan;
        const double logicTime = logicInserts(unit, count, serial);
        logicSpan.addTo(logicThread, logicProcess);
        logicRanges.append(qMakePair(serial, count));
        logicStatements += zvdb::statementsSent() - before;
        logicVisits += zvdb::connectionThreadVisits() - visitsBefore;
        serial += count;
        before = zvdb::statementsSent();
        visitsBefore = zvdb::connectionThreadVisits();
        const double directTime = directInserts(unit, count, serial);
        directStatements += zvdb::statementsSent() - before;
        directVisits += zvdb::connectionThreadVisits() - visitsBefore;
        serial += count;
        CpuSpan loggedSpan;
        const double loggedTime = bare.run(count, serial, true);
        loggedSpan.addTo(loggedThread, loggedProcess);
        serial += count;
        zvtest::takeLogLines();
        loggedTimes.push_back(loggedTime);
        loggedRatios.push_back(loggedTime / bareTime);
        logicRatios.push_back(logicTime / bareTime);
        directRatios.push_back(directTime / bareTime);
        logicTimes.push_back(logicTime);
        directTimes.push_back(directTime);
        bareTimes.push_back(bareTime);
    }
    const double bestLogic = *std::min_element(logicTimes.begin(), logicTimes.end());
    const double bestBare = *std::min_element(bareTimes.begin(), bareTimes.end());
    const double bestDirect = *std::min_element(directTimes.begin(), directTimes.end());
    const double records = double(count) * rounds;
    out << subscriptions << " subscriptions, " << count << " records a round: BaseBusinessLogic::insertObject "
        << qRound(count * 1000.0 / bestLogic)
        << " records/s, " << QString::number(median(logicRatios), 'f', 2) << "x the bare insert (best rounds "
        << QString::number(bestLogic / bestBare, 'f', 2) << "x), "
        << QString::number(logicStatements / records, 'f', 1) << " statements per record against 3 ("
        << QString::number(logicVisits / records, 'f', 1) << " visits to the connection's thread); "
        << "ObjectDataHelper::insertObject " << QString::number(median(directRatios), 'f', 2) << "x (best rounds "
        << QString::number(bestDirect / bestBare, 'f', 2) << "x), "
        << QString::number(directStatements / records, 'f', 1) << " statements per record ("
        << QString::number(directVisits / records, 'f', 1) << " visits); the bare insert "
        << qRound(count * 1000.0 / bestBare) << " records/s; live logics "
        << businessLogicHelper->businessLogicsCount() << " " << loadNote() << "\n";
    std::vector<double> logicToLogged;
    for (std::size_t i = 0; i < logicTimes.size(); ++i)
        logicToLogged.push_back(logicTimes.at(i) / loggedTimes.at(i));
    out << "  the bare insert with its user-log row (one prepared statement): "
        << QString::number(median(loggedRatios), 'f', 2) << "x the bare insert; the logic "
        << QString::number(median(logicToLogged), 'f', 2) << "x it " << loadNote() << "\n";
    // The processor time per record (the log lines let go every hundred
    // records counted in): the caller's thread and the whole process.
    out << "  processor time per record: the logic " << QString::number(logicThread * 1000 / records, 'f', 0)
        << " us on the caller's thread, " << QString::number(logicProcess * 1000 / records, 'f', 0)
        << " us in the process; the bare insert " << QString::number(bareThread * 1000 / records, 'f', 0)
        << " us and " << QString::number(bareProcess * 1000 / records, 'f', 0) << " us (x"
        << QString::number(logicProcess / qMax(bareProcess, 1e-6), 'f', 1) << " in the process) " << loadNote()
        << "\n";
    // The goal against the bare insert with its log row, and what bounds
    // it: the time the goal leaves a record above that insert against what
    // the logic takes there (its processor time above the bare client's, on
    // the caller's thread and on the connection's, and the rest: the waits
    // for the hand-overs and the server).
    const double goal = subscriptions == 0 ? 1.5 : subscriptions == 5 ? 2.5 : 0;
    if (goal > 0) {
        const double logged = median(loggedTimes) * 1000 / count;
        const double logic = median(logicTimes) * 1000 / count;
        const double ratio = median(logicToLogged);
        const double room = (goal - 1) * logged;
        const double callerAbove = (logicThread - loggedThread) * 1000 / records;
        const double connection = (logicProcess - logicThread) * 1000 / records;
        const double rest = (logic - logged) - callerAbove - connection;
        out << "  goal " << QString::number(goal, 'f', 1) << "x the bare insert with its log row: "
            << (ratio <= goal ? "met" : "not met") << " (" << QString::number(ratio, 'f', 2) << "x); the goal leaves "
            << qRound(room) << " us a record above that insert (" << qRound(logged) << " us), the logic takes "
            << qRound(logic - logged) << " us there: its caller's processor time above the bare client's "
            << qRound(callerAbove) << " us, the connection's thread " << qRound(connection) << " us, the rest "
            << qRound(rest) << " us";
        if (ratio > goal)
            out << "; short by " << qRound(logic - logged - room) << " us a record (the caller's processor time "
                << "alone is " << QString::number(callerAbove / qMax(room, 1.0), 'f', 1) << "x the room)";
        out << " " << loadNote() << "\n";
    }
    checkLogRows(db, logicRanges);
    checkSubscriptionsRan(db, suppliers, unit, subscriptions, serial);
    out.flush();
    return median(logicTimes) / count;
}

// What bounds the record path: a visit to the connection's thread that
// sends nothing (the hand-over and the wait alone) against a bare round
// trip to the server (a prepared SELECT 1 on the plain connection), the
// median of five rounds of 1,000 each.
void visitCost(BareInsert &bare)
{
    const int calls = 1000;
    QSqlQuery ping(bare.db);
    ping.prepare(QStringLiteral("SELECT 1"));
    std::vector<double> visits, trips;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            dbUtils->isConnected(DBUtils::defaultConnectionName);
        visits.push_back(timer.nsecsElapsed() / 1000.0 / calls);
        timer.restart();
        for (int i = 0; i < calls; ++i) {
            ping.exec();
            ping.next();
        }
        trips.push_back(timer.nsecsElapsed() / 1000.0 / calls);
    }
    out << "a visit to the connection's thread without a statement " << QString::number(median(visits), 'f', 1)
        << " us, a bare round trip to the server " << QString::number(median(trips), 'f', 1) << " us "
        << loadNote() << "\n";
    out.flush();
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
            << QString::number(logicMicros / bareMicros, 'f', 0) << "x" << (found ? " (!)" : "") << " " << loadNote()
            << "\n";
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

// The heap in use in kilobytes: what the allocator has handed out and not
// taken back (steadier than the resident set, which keeps freed pages).
double heapKb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1024.0;
}

// Records through the logic with one subscription in one call (the event
// loop does not run): the memory each record leaves behind, against the
// plain insert's.
void memoryPerRecord(ObjectDataUnit *unit, int &serial)
{
    double previous = 0;
    for (int records : {1000, 10000}) {
        logicInserts(unit, 50, serial);
        serial += 50;
        // The log lines the test set-up keeps go before each reading.
        zvtest::takeLogLines();
        const double heapBefore = heapKb();
        const long before = residentKb();
        logicInserts(unit, records, serial);
        serial += records;
        zvtest::takeLogLines();
        const double heapGrown = heapKb() - heapBefore;
        const long grown = residentKb() - before;
        const double plainHeapBefore = heapKb();
        directInserts(unit, records, serial);
        serial += records;
        zvtest::takeLogLines();
        const double plainHeapGrown = heapKb() - plainHeapBefore;
        const double perRecord = heapGrown / records;
        out << "1 subscription, " << records << " records in one call: heap +" << qRound(heapGrown) << " KB, "
            << QString::number(perRecord, 'f', 2) << " KB per record (resident +" << grown
            << " KB); the plain insert: heap +" << qRound(plainHeapGrown) << " KB, "
            << QString::number(plainHeapGrown / records, 'f', 2) << " KB per record";
        // Below 0.05 KB a record the heap is flat: the allocator's own
        // noise; a growth is printed only between two sizes above it.
        if (previous > 0.05 && perRecord > 0.05)
            out << "; per record x" << QString::number(perRecord / previous, 'f', 2) << " for x10 records";
        else if (previous != 0)
            out << "; flat (below 0.05 KB per record)";
        out << " " << loadNote() << "\n";
        out.flush();
        previous = qMax(perRecord, 1e-6);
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

    BareInsert bare;
    if (!zvtest::openPlainConnection(db, QStringLiteral("bare"), &error)) {
        out << "bench_bizlogic: bare connection failed: " << error << "\n";
        return 1;
    }
    bare.db = QSqlDatabase::database(QStringLiteral("bare"), false);
    if (!bare.prepare(&error)) {
        out << "bench_bizlogic: bare insert: " << error << "\n";
        return 1;
    }
    const int rounds = envInt("ZV_BENCH_ROUNDS", 5);
    // Two sizes a decade apart (ZV_BENCH_RECORDS gives one or a list).
    QList<int> counts{100, 1000};
    const QString countsGiven = qEnvironmentVariable("ZV_BENCH_RECORDS");
    if (!countsGiven.isEmpty()) {
        counts.clear();
        for (const QString &number : countsGiven.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (number.trimmed().toInt() > 0)
                counts.append(number.trimmed().toInt());
    }
    if (counts.isEmpty())
        counts.append(200);
    // ZV_BENCH_HANDED_OVER=1 hands every statement to the connection's
    // thread, as a wait that has a wait dialog to refresh does (a taker of
    // the refreshes, nothing telling no dialog is there): the road before
    // statements ran on the caller's thread, for a comparison in the same
    // minutes.
    if (qEnvironmentVariableIntValue("ZV_BENCH_HANDED_OVER") == 1) {
        QObject::connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, &app,
                         [](qlonglong, bool *, bool) {}, Qt::DirectConnection);
        out << "every statement handed over to the connection's thread\n";
    }
    int serial = 0;
    bare.run(20, 1000000);
    directInserts(unit, 20, serial);
    serial += 20;
    // ZV_BENCH_SUBSCRIPTIONS="0" (a list) runs only those numbers and
    // skips the memory and registry parts, for profiling.
    QList<int> numbers{0, 1, 5};
    const QString only = qEnvironmentVariable("ZV_BENCH_SUBSCRIPTIONS");
    if (!only.isEmpty()) {
        numbers.clear();
        for (const QString &number : only.split(QLatin1Char(','), Qt::SkipEmptyParts))
            numbers.append(number.trimmed().toInt());
    }
    for (int subscriptions : qAsConst(numbers)) {
        double previous = 0;
        for (int count : qAsConst(counts)) {
            const double perRecord = compare(db, suppliers, unit, bare, subscriptions, rounds, count, serial);
            if (previous > 0)
                out << "  time per record through the logic x" << QString::number(perRecord / previous, 'f', 2)
                    << " for x" << QString::number(double(count) / counts.at(counts.indexOf(count) - 1), 'f', 0)
                    << " records " << loadNote() << "\n";
            previous = perRecord;
        }
    }
    visitCost(bare);
    const auto verdict = [] {
        out << "failed inserts: " << failedInserts << ", failed checks: " << failedChecks << "\n";
        return failedInserts == 0 && failedChecks == 0 ? 0 : 1;
    };
    if (!only.isEmpty())
        return verdict();
    setSubscriptions(db, suppliers.objectId, 1);
    memoryPerRecord(unit, serial);
    setSubscriptions(db, suppliers.objectId, 0);
    registryGrowth(suppliers);
    return verdict();
}
