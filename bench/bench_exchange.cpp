// Two measurements of the exchange against PostgreSQL's COPY in one run, each
// at two sizes a decade apart (the growth of the time per row printed), each
// size in at least five rounds of the work and its COPY one after the other
// (ZV_BENCH_ROUNDS sets more): the medians of both and of the rounds'
// ratios are printed.
// Export: the stream export of a goods dictionary of rows/10 and of rows
// records (default 100,000; uploadDataOnQueriesToStream, pages of 5,000 or
// the second argument's count, rules generated from the metabase, version
// 2.1 records into a file) against COPY (SELECT ...) TO STDOUT of the same
// rows read to the end on a libpq connection opened before the timing, its
// bytes written into a file in the same directory in blocks of 1 MiB (the
// export writes its file in such blocks or larger), and the same COPY read
// only, writing nothing (the former baseline); prints the times, the
// ratios, the CPU time of this process and the peak resident memory, which
// stays flat while the rows grow. Times are taken to the microsecond. Each size's file is checked against the rows of the COPY: one
// object a row, with the row's uuid, name and price, none missing and none
// more. The larger file is also checked against the same export through Qt's
// XML writer on a string (the export writes the text of the objects itself;
// on a string it still goes token by token through that writer): the objects
// must be the same to the byte.
// Import: a version 2.1 file of objects/100, objects/10 and objects stores
// (default 50,000, the third argument), read from a file on disk, found by
// name in batches and inserted in one transaction, against COPY ... FROM
// STDIN of the same names (under a prefix of their own, read from a file
// beside it in blocks) into the same table on that connection; the peak
// resident memory before and after each size (the files are written in
// blocks, so the peak is the import's: run under /usr/bin/time -v); the
// stores written are checked against the file (count and names) and, column
// by column, against the rows the COPY wrote (the id and uuid aside, every
// uuid there and none twice); the growth of the time per row per decade.
// ZV_BENCH_ONLY=export (or import) runs one of the two, the export without
// the check through Qt's writer (for profiling).
// Needs the test server (ZV_TEST_DB_*), ZV_SOURCE_DIR and ZV_STORAGE_DIR.
#include "exchangedata.h"

#include "benchdemodb.h"
#include "benchtiming.h"
#include "objectdatatestenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <QTextStream>

#include <algorithm>

#include <sys/resource.h>

namespace {

// CPU time of the whole process (every thread) in milliseconds.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QVariantList goodsQueries()
{
    return {QVariantMap{
        {QStringLiteral("rule"), QStringLiteral("Номенклатура")},
        {QStringLiteral("query"), QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование, "
                                                 "Номенклатура.ИдентификаторРодительскойЗаписи, Номенклатура.Цена, Номенклатура.ПризнакГруппы FROM "
                                                 "Справочник.Номенклатура AS Номенклатура ORDER BY Номенклатура.Код")}}};
}

QVariantMap exportParams(int pageSize)
{
    return {{QStringLiteral("autoGenerate"), true},
            {QStringLiteral("parameters"), QVariantMap{{QStringLiteral("uploadPackageSize"), pageSize},
                                                       {QStringLiteral("addRulesInFile"), false}}}};
}

// The objects of the file's content element (the header carries the time;
// the stream form closes the element without a line break of its own).
QByteArray contentOf(const QByteArray &xml)
{
    const int start = xml.indexOf("<content");
    const int end = xml.lastIndexOf("</content>");
    return start < 0 || end < start ? QByteArray() : xml.mid(start, end - start).trimmed();
}

// COPY on a libpq connection of its own, opened before the timing as the
// export's connection is (no process start in the figure): the rows of a
// COPY ... TO STDOUT read to the end, or the input of a COPY ... FROM STDIN
// sent. Milliseconds; -1 when the COPY fails.
class Copier
{
public:
    explicit Copier(const QProcessEnvironment &environment)
    {
        const QByteArray host = environment.value(QStringLiteral("PGHOST")).toUtf8();
        const QByteArray port = environment.value(QStringLiteral("PGPORT")).toUtf8();
        const QByteArray user = environment.value(QStringLiteral("PGUSER")).toUtf8();
        const QByteArray password = environment.value(QStringLiteral("PGPASSWORD")).toUtf8();
        const QByteArray database = environment.value(QStringLiteral("PGDATABASE")).toUtf8();
        const char *keys[] = {"host", "port", "user", "password", "dbname", "client_encoding", nullptr};
        const char *values[] = {host.constData(), port.constData(), user.constData(),
                                password.isEmpty() ? nullptr : password.constData(), database.constData(), "UTF8",
                                nullptr};
        connection = PQconnectdbParams(keys, values, 0);
    }
    ~Copier() { PQfinish(connection); }
    bool ok() const { return PQstatus(connection) == CONNECTION_OK; }

    // The rows are kept in *data when it is given (for the check, not in
    // a timed COPY); with a file they are written into it in blocks of
    // 1 MiB, the last block when the COPY ends. Milliseconds to the
    // microsecond.
    double copyOut(const QString &sql, qint64 *bytes, QByteArray *data = nullptr, QFile *file = nullptr)
    {
        QElapsedTimer timer;
        timer.start();
        *bytes = 0;
        PGresult *result = PQexec(connection, sql.toUtf8().constData());
        const bool started = PQresultStatus(result) == PGRES_COPY_OUT;
        PQclear(result);
        if (!started)
            return -1;
        constexpr int blockSize = 1 << 20;
        if (file)
            block.reserve(blockSize);
        bool written = true;
        char *buffer = nullptr;
        int n = 0;
        while ((n = PQgetCopyData(connection, &buffer, 0)) > 0) {
            *bytes += n;
            if (data)
                data->append(buffer, n);
            if (file) {
                if (block.size() + n > blockSize) {
                    written = written && file->write(block) == block.size();
                    block.resize(0);
                }
                block.append(buffer, n);
            }
            PQfreemem(buffer);
        }
        if (file && !block.isEmpty()) {
            written = written && file->write(block) == block.size();
            block.resize(0);
        }
        return finish(n == -1) && written ? timer.nsecsElapsed() / 1e6 : -1;
    }

    // The input read from a file in blocks of 1 MiB and sent as it is
    // read, as the import reads its file.
    qint64 copyIn(const QString &sql, const QString &path)
    {
        QElapsedTimer timer;
        timer.start();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        PGresult *result = PQexec(connection, sql.toUtf8().constData());
        const bool started = PQresultStatus(result) == PGRES_COPY_IN;
        PQclear(result);
        if (!started)
            return -1;
        bool sent = true;
        block.resize(1 << 20);
        qint64 n = 0;
        while (sent && (n = file.read(block.data(), block.size())) > 0)
            sent = PQputCopyData(connection, block.constData(), int(n)) == 1;
        block.resize(0);
        return finish(PQputCopyEnd(connection, nullptr) == 1 && sent && n == 0) ? timer.elapsed() : -1;
    }

private:
    bool finish(bool ended)
    {
        bool done = ended;
        while (PGresult *result = PQgetResult(connection)) {
            done = done && PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
        }
        return done;
    }

    PGconn *connection = nullptr;
    QByteArray block;
};

struct Measured
{
    int rows = 0;
    double ms = 0;     // median of the rounds
    double copyMs = 0; // median of the rounds (for the export: COPY into a file)
};

// The objects of an export file, each as "uuid|name|price" (the price as a
// number's shortest text), against the COPY's rows in the same form; empty
// when equal, else what differs.
QString checkAgainstCopy(const QString &path, const QByteArray &copied, int *objects)
{
    const auto price = [](const QString &text) { return QString::number(text.toDouble(), 'g', 15); };
    QStringList fromCopy;
    for (const QByteArray &line : copied.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> cells = line.split('\t');
        if (cells.size() < 3)
            return QStringLiteral("a COPY row of %1 cells").arg(cells.size());
        fromCopy << QString::fromUtf8(cells.at(0)) + QLatin1Char('|') + QString::fromUtf8(cells.at(1))
                        + QLatin1Char('|') + price(QString::fromUtf8(cells.at(2)));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no file");
    QXmlStreamReader reader(&file);
    QStringList fromFile;
    bool inContent = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("content")) {
            inContent = true;
            continue;
        }
        if (!inContent || !reader.isStartElement())
            continue;
        // One object: its properties by name.
        QHash<QString, QString> properties;
        while (reader.readNextStartElement()) {
            const QString name = reader.name().toString();
            properties.insert(name, reader.readElementText(QXmlStreamReader::IncludeChildElements));
        }
        fromFile << properties.value(QStringLiteral("УУИД")) + QLatin1Char('|')
                        + properties.value(QStringLiteral("Наименование")) + QLatin1Char('|')
                        + price(properties.value(QStringLiteral("Цена")));
    }
    if (reader.hasError())
        return QStringLiteral("XML: ") + reader.errorString();
    *objects = fromFile.size();
    std::sort(fromCopy.begin(), fromCopy.end());
    std::sort(fromFile.begin(), fromFile.end());
    if (fromCopy == fromFile)
        return QString();
    for (int i = 0; i < qMax(fromCopy.size(), fromFile.size()); ++i)
        if (fromCopy.value(i) != fromFile.value(i))
            return QStringLiteral("%1 objects against %2 rows; first difference: file \"%3\", COPY \"%4\"")
                .arg(fromFile.size())
                .arg(fromCopy.size())
                .arg(fromFile.value(i), fromCopy.value(i));
    return QStringLiteral("different");
}

void printGrowth(QTextStream &out, const char *what, const Measured &small, const Measured &large)
{
    if (small.rows <= 0 || large.rows <= 0 || small.ms <= 0 || small.copyMs <= 0)
        return;
    const double perRowSmall = double(small.ms) / small.rows;
    const double perRowLarge = double(large.ms) / large.rows;
    out << what << " growth, " << small.rows << " to " << large.rows << " rows: time per row "
        << QString::number(perRowSmall * 1000, 'f', 1) << " us to " << QString::number(perRowLarge * 1000, 'f', 1)
        << " us (x" << QString::number(perRowLarge / perRowSmall, 'f', 2) << "), ratio of the medians to COPY "
        << QString::number(small.ms / small.copyMs, 'f', 2) << " to "
        << QString::number(large.ms / qMax(0.001, large.copyMs), 'f', 2) << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    const int pageSize = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 5000;
    const QString only = qEnvironmentVariable("ZV_BENCH_ONLY");
    const bool exportOnly = only == QLatin1String("export");
    const int objects = exportOnly ? 0 : argc > 3 ? QString::fromLatin1(argv[3]).toInt() : 50000;
    zvtest::TestDatabase db(QStringLiteral("zvbenchexch"));
    if (!benchdemodb::openDemo(db, out))
        return 1;
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    const QProcessEnvironment environment = server.clientEnvironment(db.name());
    Copier copier(environment);
    if (!copier.ok()) {
        out << "no libpq connection for COPY\n";
        return 1;
    }
    createExchangeData();
    QTemporaryDir dir;
    bool same = true;

    const int rounds = qMax(5, qEnvironmentVariableIntValue("ZV_BENCH_ROUNDS"));
    out << "load at the start " << benchtiming::loadAverage() << ", " << rounds << " rounds a size\n";
    const QString copyExport = QStringLiteral("COPY (SELECT uuid, name, price, id, parent, is_group FROM "
                                              "s_content.dict_goods ORDER BY id) TO STDOUT");
    // Export at a tenth of the rows, then at all of them.
    Measured exports[2];
    int exportCodes = 0;
    int filled = 0;
    for (int round = 0; round < 2 && only != QLatin1String("import"); ++round) {
        const int size = round == 0 ? qMax(1, rows / 10) : rows;
        QString error;
        if (!db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (name, price, is_group) SELECT 'Товар ' || n, "
                                      "n * 1.5, false FROM generate_series(%1, %2) n; ANALYZE s_content.dict_goods;")
                           .arg(filled + 1)
                           .arg(size),
                       &error)) {
            out << "fill: " << error << "\n";
            return 1;
        }
        filled = size;
        const long before = peakKilobytes();
        QVector<double> exportTimes;
        QVector<double> copyTimes;     // COPY into a file
        QVector<double> readTimes;     // COPY read only
        QVector<double> ratios;        // against COPY into a file
        QVector<double> readRatios;    // against COPY read only
        QVector<double> cpuTimes;
        qint64 fileSize = 0;
        for (int sample = 0; sample < rounds; ++sample) {
            QFile file(dir.filePath(QStringLiteral("export.xml")));
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            QXmlStreamWriter writer(&file);
            QVariantMap params = exportParams(pageSize);
            QElapsedTimer timer;
            timer.start();
            const double cpuBefore = cpuMs();
            const int code = objectExchangeData->uploadDataOnQueriesToStream(goodsQueries(), params, writer, nullptr);
            const double exportMs = qMax(0.001, timer.nsecsElapsed() / 1e6);
            cpuTimes << cpuMs() - cpuBefore;
            file.close();
            fileSize = QFileInfo(file).size();
            exportCodes += code;
            qint64 copiedBytes = 0;
            QFile copyFile(dir.filePath(QStringLiteral("copy.txt")));
            copyFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
            const double copyMs = copier.copyOut(copyExport, &copiedBytes, nullptr, &copyFile);
            copyFile.close();
            qint64 readBytes = 0;
            const double readMs = copier.copyOut(copyExport, &readBytes);
            if (copyMs < 0 || readMs < 0 || copiedBytes <= 0 || QFileInfo(copyFile).size() != copiedBytes) {
                out << "COPY TO STDOUT failed\n";
                return 1;
            }
            exportTimes << exportMs;
            copyTimes << qMax(0.001, copyMs);
            readTimes << qMax(0.001, readMs);
            ratios << exportMs / qMax(0.001, copyMs);
            readRatios << exportMs / qMax(0.001, readMs);
        }
        const long after = peakKilobytes();
        // The last file against the rows of a COPY (untimed).
        qint64 copiedBytes = 0;
        QByteArray copied;
        copier.copyOut(copyExport, &copiedBytes, &copied);
        int objects = 0;
        const QString difference = checkAgainstCopy(dir.filePath(QStringLiteral("export.xml")), copied, &objects);
        same = same && difference.isEmpty() && exportCodes == 0;
        const QStringList count = db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods"));
        out << "export of " << count.value(0) << " rows, codes " << exportCodes << ", file " << fileSize << " bytes\n";
        const auto ms = [](double value) { return QString::number(value, 'f', 1); };
        out << "  stream export: median " << ms(benchtiming::median(exportTimes)) << " ms (fastest "
            << ms(*std::min_element(exportTimes.begin(), exportTimes.end())) << ", "
            << qRound(benchtiming::median(cpuTimes)) << " ms CPU in this process); COPY TO STDOUT into a file: median "
            << ms(benchtiming::median(copyTimes)) << " ms; ratio export/COPY: median of the rounds "
            << QString::number(benchtiming::median(ratios), 'f', 2) << "\n";
        out << "  COPY TO STDOUT read only, writing nothing: median " << ms(benchtiming::median(readTimes))
            << " ms; ratio export/COPY read only: median of the rounds "
            << QString::number(benchtiming::median(readRatios), 'f', 2) << "\n";
        out << "  peak memory before the export: " << before / 1024 << " MiB, after: " << after / 1024 << " MiB\n";
        out << "  file against the COPY's rows: "
            << (difference.isEmpty() ? QStringLiteral("equal (%1 objects)").arg(objects) : QStringLiteral("DIFFERENT: ") + difference)
            << "\n";
        out.flush();
        exports[round] = Measured{count.value(0).toInt(), benchtiming::median(exportTimes), benchtiming::median(copyTimes)};
    }
    // The larger file against the same export through Qt's writer on a
    // string, after the measurements (it holds the whole text).
    if (only.isEmpty()) {
        QString reference;
        QXmlStreamWriter stringWriter(&reference);
        QVariantMap again = exportParams(pageSize);
        const int referenceCode = objectExchangeData->uploadDataOnQueriesToStream(goodsQueries(), again, stringWriter,
                                                                                  nullptr);
        QFile file(dir.filePath(QStringLiteral("export.xml")));
        file.open(QIODevice::ReadOnly);
        const QByteArray written = contentOf(file.readAll());
        file.close();
        const bool equal = referenceCode == 0 && exportCodes == 0 && !written.isEmpty()
                           && written == contentOf(reference.toUtf8());
        same = same && equal;
        if (!equal && qEnvironmentVariableIsSet("ZV_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            QFile kept(dir.filePath(QStringLiteral("reference.xml")));
            kept.open(QIODevice::WriteOnly);
            kept.write(reference.toUtf8());
            out << "  kept in " << dir.path() << "\n";
        }
        out << "file of " << rows << " rows against the export through Qt's writer: " << (equal ? "equal" : "DIFFERENT")
            << "\n";
        out.flush();
    }
    printGrowth(out, "export", exports[0], exports[1]);

    // Import at a hundredth and a tenth of the objects, then at all of
    // them (three sizes a decade apart), each in its rounds with names of
    // their own.
    Measured imports[3];
    for (int round = 0; round < 3 && objects > 0; ++round) {
        const int size = round == 2 ? objects : qMax(1, objects / (round == 0 ? 100 : 10));
        QVector<qint64> importTimes;
        QVector<qint64> copyTimes;
        QVector<double> ratios;
        QVector<double> cpuTimes;
        int inserted = 0;
        bool roundsEqual = true;
        const long peakBefore = peakKilobytes();
        for (int sample = 0; sample < rounds; ++sample) {
            const QString prefix = QStringLiteral("Склад %1.%2-").arg(round).arg(sample);
            // The file and the COPY's input on disk, written in blocks (the
            // process holds neither: its peak is the import's).
            const QString importPath = dir.filePath(QStringLiteral("import.xml"));
            const QString copyPath = dir.filePath(QStringLiteral("copy-in.txt"));
            {
                QFile xmlFile(importPath);
                QFile copyFile(copyPath);
                if (!xmlFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
                    || !copyFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    out << "no file for the import\n";
                    return 1;
                }
                QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><packageInfo/><content>");
                QByteArray copyInput;
                for (int n = 1; n <= size; ++n) {
                    xml += QStringLiteral("<Склады><Наименование>%1%2</Наименование></Склады>").arg(prefix).arg(n).toUtf8();
                    copyInput += QStringLiteral("Склад копии %1.%2-%3\n").arg(round).arg(sample).arg(n).toUtf8();
                    if (xml.size() > (1 << 20)) {
                        xmlFile.write(xml);
                        xml.resize(0);
                    }
                    if (copyInput.size() > (1 << 20)) {
                        copyFile.write(copyInput);
                        copyInput.resize(0);
                    }
                }
                xml += "</content></root>";
                xmlFile.write(xml);
                copyFile.write(copyInput);
            }
            ExchangeData::RulesExchange rules;
            rules.versionRules = QStringLiteral("2.1");
            auto *rule = new ExchangeData::RuleExchange(QStringLiteral("Склады"), QStringLiteral("Склады"));
            rule->syncByUID = false;
            rule->properties.insert(QStringLiteral("Наименование"),
                                    ExchangeData::PropertyRuleExchange(QStringLiteral("Наименование"),
                                                                       QStringLiteral("string"), QString(), 1, false, true));
            rules.rules.insert(rule->name, rule);
            QElapsedTimer timer;
            timer.start();
            const double cpuBefore = cpuMs();
            QFile xmlFile(importPath);
            xmlFile.open(QIODevice::ReadOnly);
            QXmlStreamReader reader(&xmlFile);
            const int importCode = objectExchangeData->downloadXMLDataOnRules2(reader, &rules, QVariantMap());
            const qint64 importMs = qMax<qint64>(1, timer.elapsed());
            cpuTimes << cpuMs() - cpuBefore;
            inserted = objectExchangeData->getCountInsertedItems();
            if (importCode != 0)
                out << "  import failed (" << importCode << "): " << objectExchangeData->getLastError() << "\n";
            xmlFile.close();
            const qint64 copyInMs = copier.copyIn(QStringLiteral("COPY s_content.dict_stores (name) FROM STDIN"), copyPath);
            if (copyInMs < 0) {
                out << "COPY FROM STDIN failed\n";
                return 1;
            }
            importTimes << importMs;
            copyTimes << qMax<qint64>(1, copyInMs);
            ratios << double(importMs) / double(qMax<qint64>(1, copyInMs));
            // The names stored against the file's (made again on the server,
            // in byte order as the collation "C" sorts them).
            const QStringList stored = db.query(
                QStringLiteral("SELECT count(*), md5(string_agg(name, E'\\n' ORDER BY name COLLATE \"C\")), "
                               "(SELECT md5(string_agg('%1' || n, E'\\n' ORDER BY ('%1' || n) COLLATE \"C\")) "
                               "FROM generate_series(1, %2) n) FROM "
                               "s_content.dict_stores WHERE name LIKE '%1%%' AND uuid IS NOT NULL")
                    .arg(prefix)
                    .arg(size));
            const QStringList counted = stored.value(0).split(QLatin1Char('|'));
            // The import's rows against the COPY's, column by column (every
            // column but the id and the uuid each row gets; the name without
            // its prefix): none more on either side, every uuid there and
            // none twice.
            const QString copyPrefix = QStringLiteral("Склад копии %1.%2-").arg(round).arg(sample);
            const QStringList againstCopy = db.query(
                QStringLiteral("WITH a AS (SELECT (to_jsonb(s) - 'id' - 'uuid') || jsonb_build_object('name', "
                               "substr(s.name, %3)) AS r, s.uuid FROM s_content.dict_stores s WHERE s.name LIKE '%1%%'), "
                               "b AS (SELECT (to_jsonb(s) - 'id' - 'uuid') || jsonb_build_object('name', "
                               "substr(s.name, %4)) AS r, s.uuid FROM s_content.dict_stores s WHERE s.name LIKE '%2%%') "
                               "SELECT (SELECT count(*) FROM (SELECT r FROM a EXCEPT ALL SELECT r FROM b) x) + "
                               "(SELECT count(*) FROM (SELECT r FROM b EXCEPT ALL SELECT r FROM a) y) || '|' || "
                               "(SELECT count(*) FROM b) || '|' || (SELECT count(DISTINCT uuid) FROM a)")
                    .arg(prefix, copyPrefix)
                    .arg(prefix.size() + 1)
                    .arg(copyPrefix.size() + 1));
            const QStringList copyCounts = againstCopy.value(0).split(QLatin1Char('|'));
            const bool likeCopy = copyCounts.value(0) == QLatin1String("0") && copyCounts.value(1).toInt() == size
                                  && copyCounts.value(2).toInt() == size;
            if (!likeCopy)
                out << "  import's rows against the COPY's (differing|COPY rows|uuids): " << againstCopy.value(0)
                    << "\n";
            roundsEqual = roundsEqual && importCode == 0 && counted.value(0).toInt() == size
                          && !counted.value(1).isEmpty() && counted.value(1) == counted.value(2) && likeCopy;
        }
        const long peakAfter = peakKilobytes();
        same = same && roundsEqual;
        out << "import of " << size << " objects, inserted " << inserted << " in the last round\n";
        out << "  import: median " << benchtiming::median(importTimes) << " ms (fastest "
            << *std::min_element(importTimes.begin(), importTimes.end()) << ", " << qRound(benchtiming::median(cpuTimes))
            << " ms CPU in this process); COPY FROM STDIN: median " << benchtiming::median(copyTimes)
            << " ms; ratio import/COPY: median of the rounds " << QString::number(benchtiming::median(ratios), 'f', 2)
            << "\n";
        out << "  peak memory before: " << peakBefore / 1024 << " MiB, after: " << peakAfter / 1024 << " MiB\n";
        out << "  stores written against the file and the COPY's rows, every round: "
            << (roundsEqual ? "equal" : "DIFFERENT") << "\n";
        out.flush();
        imports[round] = Measured{size, benchtiming::median(importTimes), benchtiming::median(copyTimes)};
    }
    printGrowth(out, "import", imports[0], imports[1]);
    printGrowth(out, "import", imports[1], imports[2]);
    out << "load at the end " << benchtiming::loadAverage() << "\n";
    return same ? 0 : 1;
}
