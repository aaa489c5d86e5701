// The rows of the metadata export (MetadataStructureBuilder::build) for the
// demo's tables of project modules, every dictionary, functional table and
// register ticked, and then for 10, 100 and 1,000 generated dictionaries of
// 20 fields (the arguments give other sizes): their fields, part tables
// with their fields and register fields, with the statements sent per row,
// against a bare read of the same metabase rows (the tables ticked, their
// part tables and virtual part tables, and all their fields with their
// types: two statements on a plain connection). Medians of at least 5
// rounds (ZV_BENCH_ROUNDS more), the two one after the other in each, the
// median of the rounds' ratios, and the growth of both per tenfold tables.
// The rows the export makes are checked against the bare read's at every
// size: every table and part table row's name, database name, alias and
// description, every field row's seven texts, a code and a uuid row per
// table; exits 1 on a difference. The digest of every cell of the demo's
// export with its look is printed (ZV_BENCH_MODEL_DUMP=<file> writes the
// cells), and ZV_BENCH_DIGEST=<digest> exits 1 when it differs.
// Needs the test server (ZV_TEST_DB_*), ZV_SOURCE_DIR, ZV_BINARY_DIR and
// ZV_STORAGE_DIR.
#include "benchgeneratedmeta.h"
#include "benchtiming.h"
#include "dbsession.h"
#include "dbutils.h"
#include "excel/excelbase.h"
#include "excel/modeltoexcel.h"
#include "metadatastructurebuilder.h"
#include "moduleticks.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "objecthelper_cachestore_units.h"
#include "platformtestenv.h"
#include "translator.h"
#include "projectsettings.h"
#include "usersettings.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <memory>

namespace {

// The processor time of the process (all its threads: the connection's
// thread too), in microseconds: the export's own work, less shaken than the
// wall clock by the machine's other load. The bare read's is its client's
// side alone, as the server's is for both.
qint64 processMicros()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The page faults the process has taken so far (fresh memory from the
// system, touched for the first time).
qint64 pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_minflt) + qint64(usage.ru_majflt);
}

double medianOf(QVector<qint64> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    return values.size() % 2 ? double(values.at(middle)) : (values.at(middle - 1) + values.at(middle)) / 2.0;
}

int countRows(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    int rows = 0;
    const int count = model->rowCount(parent);
    for (int row = 0; row < count; ++row)
        rows += 1 + countRows(model, model->index(row, 0, parent));
    return rows;
}

// Every cell of the model, depth first, with its look: what the workbook is
// written from.
void dumpRows(const QAbstractItemModel *model, const QModelIndex &parent, int depth, QStringList &lines)
{
    const int count = model->rowCount(parent);
    for (int row = 0; row < count; ++row) {
        QStringList cells{QString::number(depth)};
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex cell = model->index(row, column, parent);
            cells << cell.data(Qt::DisplayRole).toString()
                  << qvariant_cast<QBrush>(cell.data(Qt::BackgroundRole)).color().name()
                  << qvariant_cast<QBrush>(cell.data(Qt::ForegroundRole)).color().name()
                  << QString::number(qvariant_cast<QFont>(cell.data(Qt::FontRole)).italic())
                  << QString::number(qvariant_cast<QFont>(cell.data(Qt::FontRole)).pointSize())
                  << QString::number(qvariant_cast<QSize>(cell.data(Qt::SizeHintRole)).height());
        }
        lines << cells.join(QLatin1Char('|'));
        dumpRows(model, model->index(row, 0, parent), depth + 1, lines);
    }
}

// The texts of every row of the model, depth first.
void rowTexts(const QAbstractItemModel *model, const QModelIndex &parent, QList<QStringList> &rows)
{
    const int count = model->rowCount(parent);
    for (int row = 0; row < count; ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(parent); ++column)
            cells << model->index(row, column, parent).data(Qt::DisplayRole).toString();
        rows << cells;
        rowTexts(model, model->index(row, 0, parent), rows);
    }
}

// The export's rows against the bare read's cells (seven a table, eight a
// field): what differs, empty when the rows are the same multisets.
QStringList compareWithBare(const QList<QStringList> &rows, const QStringList &bare, int tables, int fields)
{
    const auto text = [](const QStringList &cells, int column) { return cells.value(column); };
    QStringList exportTables, exportFields, bareTables, bareFields;
    int codes = 0, uuids = 0;
    for (const QStringList &cells : rows) {
        const QString kind = text(cells, 0);
        const QString common = QStringList{text(cells, 1), text(cells, 2), text(cells, 3), text(cells, 4)}.join(
            QChar(0x1f));
        if (kind == QString::fromUtf8("Поле Код"))
            ++codes;
        else if (kind == QString::fromUtf8("Поле УИД") || kind == QString::fromUtf8("Поле УУИД"))
            ++uuids;
        else if (kind == QString::fromUtf8("Поле"))
            exportFields << common + QChar(0x1f) + text(cells, 6) + QChar(0x1f) + text(cells, 7)
                                + QChar(0x1f) + text(cells, 8);
        else
            exportTables << common;
    }
    for (int t = 0; t < tables; ++t) {
        const QStringList c = bare.mid(t * 7, 7);
        if (c.value(6) == QLatin1String("virtual_part"))
            continue; // no row of its own: its fields are its table's
        // A table is named with its schema, a part table by its name alone.
        const QString dbName = c.value(2).isEmpty() || c.value(6) == QLatin1String("part")
                                   ? c.value(3)
                                   : c.value(2) + QLatin1Char('.') + c.value(3);
        // An empty description shows the name, as the object's description does.
        const QString description = c.value(5).isEmpty() ? c.value(1) : c.value(5);
        bareTables << QStringList{c.value(1), dbName, c.value(4), description}.join(QChar(0x1f));
    }
    for (int f = 0; f < fields; ++f) {
        const QStringList c = bare.mid(tables * 7 + f * 8, 8);
        const QString description = c.value(4).isEmpty() ? c.value(1) : c.value(4);
        bareFields << QStringList{c.value(1), c.value(2), c.value(3), description, c.value(5), c.value(6), c.value(7)}
                          .join(QChar(0x1f));
    }
    std::sort(exportTables.begin(), exportTables.end());
    std::sort(bareTables.begin(), bareTables.end());
    std::sort(exportFields.begin(), exportFields.end());
    std::sort(bareFields.begin(), bareFields.end());
    QStringList differences;
    const auto compare = [&differences](const QString &what, const QStringList &made, const QStringList &read) {
        if (made == read)
            return;
        differences << QStringLiteral("%1: %2 made, %3 read").arg(what).arg(made.size()).arg(read.size());
        for (const QString &row : made)
            if (!read.contains(row))
                differences << QStringLiteral("%1 made, not read: %2").arg(what, row);
        for (const QString &row : read)
            if (!made.contains(row))
                differences << QStringLiteral("%1 read, not made: %2").arg(what, row);
    };
    compare(QStringLiteral("tables"), exportTables, bareTables);
    compare(QStringLiteral("fields"), exportFields, bareFields);
    if (codes != tables || uuids != tables)
        differences << QStringLiteral("%1 code and %2 uuid rows for %3 tables").arg(codes).arg(uuids).arg(tables);
    return differences;
}

// The tables ticked ("id|kind" lines, kind 1 a dictionary, 2 a functional
// table, 3 a register) as the procedure's module filter.
QSharedPointer<ModuleFilter> filterOf(const QStringList &tables)
{
    const char *objectNames[] = {"", "dict_table", "function_table", "register_table"};
    QList<QPair<QString, quint64>> ticked;
    for (const QString &line : tables)
        ticked << qMakePair(QString::fromLatin1(objectNames[line.section(QLatin1Char('|'), 1, 1).toInt()]),
                            line.section(QLatin1Char('|'), 0, 0).toULongLong());
    return zvmoduleticks::filterOf(ticked,
                                   {QStringLiteral("dict_tables"), QStringLiteral("function_tables"),
                                    QStringLiteral("register_tables")},
                                   true);
}

// One measurement: the export of the tables ticked against the bare read of
// their metabase rows, interleaved, with the rows checked.
struct Measured
{
    int tables = 0;
    double exportMs = 0;
    double bareMs = 0;
    double exportCpuMs = 0;
    double bareCpuMs = 0;
    double ratio = 0;
    int rows = 0;
    quint64 statements = 0;
    int bareTables = 0;
    int bareFields = 0;
    QStringList mismatches;
    bool same = false;
    std::unique_ptr<MetadataStructureBuilder> last;
};

Measured measure(const QSharedPointer<ModuleFilter> &filter, const QStringList &tables, QSqlDatabase bare,
                 int rounds, QTextStream &out)
{
    Measured m;
    m.tables = tables.size();
    // The bare read: the tables ticked, their part tables and virtual part
    // tables (the tables whose "link" field refers to them), and the
    // fields of all of them with their types, as the export's columns show
    // them.
    const QString ids = [&] {
        QStringList list;
        for (const QString &line : tables)
            list << line.section(QLatin1Char('|'), 0, 0);
        return list.join(QLatin1Char(','));
    }();
    const QString tableIds = QStringLiteral(
        "SELECT %1 UNION ALL SELECT p.id FROM s_content_meta.t_table p JOIN s_content_meta.t_table_type pt ON "
        "pt.id = p.table_type_id JOIN s_content_meta.t_table_field l ON l.table_id = p.id AND l.name_short = 'link' "
        "JOIN s_content_meta.t_type ly ON ly.id = l.type_id WHERE pt.name_short IN ('part', 'virtual_part') "
        "AND ly.table_id IN (%2)")
                                 .arg(QStringLiteral("unnest(ARRAY[%1]::bigint[])").arg(ids), ids);
    const QString tablesSql = QStringLiteral(
        "SELECT t.id, t.name_full, t.name_schema, t.name_short, t.alias, t.description, tt.name_short "
        "FROM s_content_meta.t_table t JOIN s_content_meta.t_table_type tt ON tt.id = t.table_type_id "
        "WHERE t.id IN (%1) ORDER BY t.id").arg(tableIds);
    const QString fieldsSql = QStringLiteral(
        "SELECT f.id, f.name_full, f.name_short, f.alias, f.description, y.alias, y.db_type, f.formula "
        "FROM s_content_meta.t_table_field f JOIN s_content_meta.t_type y ON y.id = f.type_id "
        "WHERE f.table_id IN (%1) ORDER BY f.table_id, f.id").arg(tableIds);
    QSqlQuery check(bare);
    const bool columnsKnown = check.exec(tablesSql + QStringLiteral(" LIMIT 1")) && check.exec(fieldsSql + QStringLiteral(" LIMIT 1"));
    if (!columnsKnown) {
        m.mismatches << QStringLiteral("bare read: ") + check.lastError().text();
        return m;
    }

    benchtiming::Interleaved runs;
    // The rows of a round are checked after the rounds (the walks over the
    // model are no part of the export); the round before's rows are given
    // back in each round, as the export gives back its rows.
    QVector<qint64> exportCpu, bareCpu, exportFaults, bareFaults;
    const int built = runs.add([&]() {
        const qint64 faults = pageFaults();
        const qint64 cpu = processMicros();
        const quint64 before = zvdb::statementsSent();
        auto builder = std::make_unique<MetadataStructureBuilder>(filter);
        builder->build();
        m.statements = zvdb::statementsSent() - before;
        m.last = std::move(builder);
        exportCpu << processMicros() - cpu;
        exportFaults << pageFaults() - faults;
        zvtest::takeLogLines();
    });
    QStringList bareCells;
    const int bareRead = runs.add([&]() {
        const qint64 faults = pageFaults();
        const qint64 cpu = processMicros();
        QSqlQuery query(bare);
        query.setForwardOnly(true);
        m.bareTables = 0;
        m.bareFields = 0;
        QStringList cells;
        if (query.exec(tablesSql))
            while (query.next()) {
                ++m.bareTables;
                for (int c = 0; c < 7; ++c)
                    cells << query.value(c).toString();
            }
        if (query.exec(fieldsSql))
            while (query.next()) {
                ++m.bareFields;
                for (int c = 0; c < 8; ++c)
                    cells << query.value(c).toString();
            }
        bareCells.swap(cells);
        bareCpu << processMicros() - cpu;
        bareFaults << pageFaults() - faults;
    });
    runs.run(rounds);
    QList<QStringList> exportTexts;
    if (m.last) {
        m.rows = countRows(m.last->getModel());
        rowTexts(m.last->getModel(), QModelIndex(), exportTexts);
    }
    // The export's rows against the bare read's: a row per table and part
    // table with its name, database name, alias and description; a row per
    // field (a virtual part table's fields under its table) with its name,
    // database name, alias, description, type, database type and formula;
    // a code and a uuid row per table, part table and virtual part table.
    m.mismatches = compareWithBare(exportTexts, bareCells, m.bareTables, m.bareFields);
    m.same = m.rows > 0 && m.bareTables > 0 && m.mismatches.isEmpty();
    m.exportMs = runs.medianMicros(built) / 1000.0;
    m.bareMs = runs.medianMicros(bareRead) / 1000.0;
    m.ratio = runs.roundRatio(built, bareRead);
    m.exportCpuMs = medianOf(exportCpu) / 1000.0;
    m.bareCpuMs = medianOf(bareCpu) / 1000.0;
    out << "  export: " << QString::number(m.exportMs, 'f', 1) << " ms, " << m.rows << " rows, " << m.statements
        << " statements (" << QString::number(double(m.statements) / qMax(1, m.rows), 'f', 2) << " a row)\n";
    out << "  bare read: " << QString::number(m.bareMs, 'f', 1) << " ms, " << m.bareTables << " tables and "
        << m.bareFields << " fields\n";
    out << "  processor time of the process: export " << QString::number(m.exportCpuMs, 'f', 1)
        << " ms, bare read " << QString::number(m.bareCpuMs, 'f', 1) << " ms (its client's side); page faults "
        << medianOf(exportFaults) << " and " << medianOf(bareFaults) << "\n";
    out << "  ratio " << QString::number(m.ratio, 'f', 1) << "x (median of the rounds' ratios), load "
        << benchtiming::loadAverage() << "\n";
    for (const QString &line : m.mismatches)
        out << "    " << line << "\n";
    out << (m.same ? "  every row and cell as the bare read's\n" : "  THE ROWS DIFFER\n");
    out.flush();
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (!zvtest::DbServer::fromEnvironment().isValid()) {
        out << "bench_metadataexport: no test database server\n";
        return 1;
    }
    // The generated sizes: the arguments, else ZV_BENCH_TABLES (a list
    // such as 10,100,1000,10000), else 10, 100 and 1,000 tables.
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (const int size = QString::fromLatin1(argv[i]).toInt(); size > 0)
            sizes << size;
    if (sizes.isEmpty())
        for (const QString &item : qEnvironmentVariable("ZV_BENCH_TABLES").split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (const int size = item.trimmed().toInt(); size > 0)
                sizes << size;
    if (sizes.isEmpty())
        sizes = {10, 100, 1000};
    const int generatedFields = 20;
    zvtest::TestDatabase db(QStringLiteral("zvbenchmetaexp"));
    zvtest::initObjectDataGlobals(0x00ff0000);
    QString error;
    if (!zvtest::openObjectDataDemo(db, &error)) {
        out << "bench_metadataexport: " << error << "\n";
        return 1;
    }
    objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    UserInfo user = globalProjectSettings.getUser();
    user.id = 1;
    user.appName = QStringLiteral("admin");
    globalProjectSettings.setUser(user);
    globalUserSettings.clearCache();
    if (!zvtest::openPlainConnection(db, QStringLiteral("bare"), &error)) {
        out << "bench_metadataexport: bare connection failed: " << error << "\n";
        return 1;
    }
    QSqlDatabase bare = QSqlDatabase::database(QStringLiteral("bare"), false);

    // Every table of the project's modules by kind, ticked.
    const QStringList tables = db.query(QStringLiteral(
        "SELECT t.id, t.table_type_id FROM s_content_meta.t_table t WHERE t.module_id <> 1 "
        "AND t.table_type_id IN (1, 2, 3) ORDER BY t.table_type_id, t.id"));
    const QSharedPointer<ModuleFilter> filter = filterOf(tables);
    const int rounds = qMax(5, benchtiming::defaultRounds());
    out << "bench_metadataexport: the demo's " << tables.size() << " tables ticked, " << rounds << " rounds, load "
        << benchtiming::loadAverage() << "\n";
    Measured demo = measure(filter, tables, bare, rounds, out);
    QStringList dump;
    if (demo.last)
        dumpRows(demo.last->getModel(), QModelIndex(), 0, dump);
    const QByteArray dumped = dump.join(QLatin1Char('\n')).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(dumped, QCryptographicHash::Sha1).toHex();
    out << "  model digest " << digest << "\n";
    const QByteArray expectedDigest = qgetenv("ZV_BENCH_DIGEST");
    const bool digestSame = expectedDigest.isEmpty() || expectedDigest == digest;
    if (!digestSame)
        out << "  THE DIGEST DIFFERS from " << expectedDigest << "\n";
    // The workbook the procedure writes from the demo's rows: its sheet,
    // shared strings and styles as written (the package around them holds
    // the time of writing), digested.
    QByteArray workbookDigest;
    {
        QTemporaryDir dir;
        ModelToExcel writer;
        QElapsedTimer timer;
        timer.start();
        if (demo.last && dir.isValid()
            && writer.ExportToExcel(dir.filePath(QStringLiteral("metadata.xlsx")), demo.last->getModel(),
                                    demo.last->getRowCount())) {
            const qint64 micros = timer.nsecsElapsed() / 1000;
            QCryptographicHash hash(QCryptographicHash::Sha1);
            for (const QString &part : {ExcelBase::sheetPartPath(), ExcelBase::sharedStringsPartPath()}) {
                QFile file(part);
                if (file.open(QIODevice::ReadOnly))
                    hash.addData(file.readAll());
            }
            // The styles' attributes come in the order of a hash that differs
            // from run to run: digested in their names' order.
            QFile styles(ExcelBase::stylesPartPath());
            if (styles.open(QIODevice::ReadOnly)) {
                QXmlStreamReader reader(&styles);
                while (!reader.atEnd()) {
                    reader.readNext();
                    if (reader.isStartElement()) {
                        QStringList attributes;
                        for (const QXmlStreamAttribute &attribute : reader.attributes())
                            attributes << attribute.qualifiedName().toString() + QLatin1Char('=')
                                              + attribute.value().toString();
                        std::sort(attributes.begin(), attributes.end());
                        hash.addData(QStringLiteral("<%1 %2>").arg(reader.qualifiedName().toString(),
                                                                  attributes.join(QLatin1Char(' ')))
                                         .toUtf8());
                    } else if (reader.isEndElement()) {
                        hash.addData(QStringLiteral("</%1>").arg(reader.qualifiedName().toString()).toUtf8());
                    } else if (reader.isCharacters() && !reader.isWhitespace()) {
                        hash.addData(reader.text().toString().toUtf8());
                    }
                }
            }
            workbookDigest = hash.result().toHex();
            out << "  workbook digest " << workbookDigest << " (written in " << QString::number(micros / 1000.0, 'f', 1)
                << " ms)\n";
        } else {
            out << "  THE WORKBOOK WAS NOT WRITTEN\n";
        }
    }
    const QByteArray expectedWorkbook = qgetenv("ZV_BENCH_WORKBOOK_DIGEST");
    const bool workbookSame =
        !workbookDigest.isEmpty() && (expectedWorkbook.isEmpty() || expectedWorkbook == workbookDigest);
    if (!workbookSame && !workbookDigest.isEmpty())
        out << "  THE WORKBOOK DIFFERS from " << expectedWorkbook << "\n";
    const QString dumpPath = qEnvironmentVariable("ZV_BENCH_MODEL_DUMP");
    if (!dumpPath.isEmpty()) {
        QFile file(dumpPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(dumped);
    }

    // The export as the procedure runs it: the metabase caches reloaded
    // first, then the units' texts and children put back from their stored
    // form (the first round stores it), or, as before, left empty (every
    // row's texts then a statement each). Three rounds of each, medians;
    // the cells digested as above.
    bool reloadedSame = true;
    const auto reloaded = [&](bool refill) {
        QVector<qint64> reloadMicros, buildMicros;
        quint64 sent = 0;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer timer;
            timer.start();
            objectHelper->clearCache();
            objectHelper->clearObjectsCaches();
            objectHelper->prepareCache();
            if (refill)
                metacachestore::addObjectToCacheFromStore(*objectHelper, ObjectHelper::ObjectInfo(QStringLiteral("root")));
            reloadMicros << timer.nsecsElapsed() / 1000;
            timer.restart();
            const quint64 before = zvdb::statementsSent();
            MetadataStructureBuilder builder(filter);
            builder.build();
            sent = zvdb::statementsSent() - before;
            buildMicros << timer.nsecsElapsed() / 1000;
            QStringList cells;
            dumpRows(builder.getModel(), QModelIndex(), 0, cells);
            reloadedSame = reloadedSame
                           && QCryptographicHash::hash(cells.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1)
                                      .toHex()
                                  == digest;
            zvtest::takeLogLines();
        }
        std::sort(reloadMicros.begin(), reloadMicros.end());
        std::sort(buildMicros.begin(), buildMicros.end());
        out << "  " << (refill ? "caches reloaded, units' caches from their store" : "caches reloaded, as before")
            << ": reload " << QString::number(reloadMicros.at(1) / 1000.0, 'f', 1) << " ms, export "
            << QString::number(buildMicros.at(1) / 1000.0, 'f', 1) << " ms, " << sent << " statements\n";
    };
    reloaded(false);
    reloaded(true);
    if (!reloadedSame)
        out << "  THE CELLS DIFFER after the caches' reload\n";
    out.flush();

    // Generated dictionaries of 20 fields each (the largest size made once,
    // the caches reloaded), the first n of them ticked at each size.
    // ZV_BENCH_GENERATE makes a larger metabase than the largest size
    // ticked (what the export's time owes to the metabase's size apart from
    // its rows).
    const int largest = qMax(*std::max_element(sizes.begin(), sizes.end()), qEnvironmentVariableIntValue("ZV_BENCH_GENERATE"));
    QElapsedTimer generation;
    generation.start();
    // The content tables a few thousand a transaction (each holds its locks
    // to the transaction's end: ten thousand at once run out of them).
    bool generated = db.runSql(benchgeneratedmeta::generatedMetabaseRows(largest, generatedFields), &error);
    for (int first = 1; generated && first <= largest; first += 2000)
        generated = db.runSql(benchgeneratedmeta::contentTables(first, qMin(largest, first + 1999)), &error);
    if (!generated) {
        out << "bench_metadataexport: generating the metabase: " << error << "\n";
        return 1;
    }
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    objectHelper->prepareCache();
    objectTranslator->Translator::init();
    metacachestore::addObjectToCacheFromStore(*objectHelper, ObjectHelper::ObjectInfo(QStringLiteral("root")));
    out << "generated " << largest << " dictionaries of " << generatedFields << " fields in " << generation.elapsed()
        << " ms\n";
    bool generatedSame = true;
    QList<QPair<int, std::pair<double, double>>> figures;
    QList<std::pair<double, double>> cpuFigures;
    for (const int size : qAsConst(sizes)) {
        QStringList ticked;
        for (int n = 1; n <= size; ++n)
            ticked << QStringLiteral("%1|1").arg(benchgeneratedmeta::firstTableId + n);
        out << size << " generated dictionaries ticked, " << rounds << " rounds\n";
        const Measured m = measure(filterOf(ticked), ticked, bare, rounds, out);
        generatedSame = generatedSame && m.same;
        figures.append(qMakePair(size, std::make_pair(m.exportMs, m.bareMs)));
        cpuFigures.append(std::make_pair(m.exportCpuMs, m.bareCpuMs));
    }
    // The growth per tenfold tables, of the export and of the bare read.
    for (int i = 1; i < figures.size(); ++i) {
        const double tablesGrowth = double(figures.at(i).first) / figures.at(i - 1).first;
        if (tablesGrowth <= 1 || figures.at(i - 1).second.first <= 0 || figures.at(i - 1).second.second <= 0)
            continue;
        out << "growth from " << figures.at(i - 1).first << " to " << figures.at(i).first << " tables: export x"
            << QString::number(figures.at(i).second.first / figures.at(i - 1).second.first, 'f', 2) << ", bare read x"
            << QString::number(figures.at(i).second.second / figures.at(i - 1).second.second, 'f', 2);
        if (cpuFigures.at(i - 1).first > 0 && cpuFigures.at(i - 1).second > 0)
            out << "; processor time: export x"
                << QString::number(cpuFigures.at(i).first / cpuFigures.at(i - 1).first, 'f', 2)
                << ", bare read's client x"
                << QString::number(cpuFigures.at(i).second / cpuFigures.at(i - 1).second, 'f', 2);
        out << "\n";
    }
    out << "load at the end " << benchtiming::loadAverage() << "\n";
    return demo.same && digestSame && workbookSame && reloadedSame && generatedSame ? 0 : 1;
}
