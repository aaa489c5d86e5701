// Two measurements of the exchange against PostgreSQL's COPY in one run, each
// at two sizes a decade apart (the growth of the time per row printed).
// Export: the stream export of a goods dictionary of rows/10 and of rows
// records (default 100,000; uploadDataOnQueriesToStream, pages of 5,000 or
// the second argument's count, rules generated from the metabase, version
// 2.1 records into a file) against COPY (SELECT ...) TO STDOUT of the same
// rows read to the end on a libpq connection opened before the timing; prints both times, their ratio, the CPU time of this
// process and the peak resident memory, which stays flat while the rows
// grow. The larger file is checked against the same export through Qt's XML
// writer on a string (the export writes the text of the objects itself; on
// a string it still goes token by token through that writer): the objects
// must be the same to the byte.
// Import: a version 2.1 file of objects/10 and of objects stores (default
// 50,000, the third argument), found by name in batches and inserted in one
// transaction, against COPY ... FROM STDIN of the same names into the same
// table on that connection; the stores written are checked against the file (count and names).
// ZV_BENCH_ONLY=export (or import) runs one of the two, the export without
// the check through Qt's writer (for profiling).
// Needs the test server (ZV_TEST_DB_*), ZV_SOURCE_DIR and ZV_STORAGE_DIR.
#include "exchangedata.h"

#include "benchdemodb.h"
#include "objectdatatestenv.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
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
                                                 "Номенклатура.Родитель, Номенклатура.Цена, Номенклатура.ЭтоГруппа FROM "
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

    qint64 copyOut(const QString &sql, qint64 *bytes)
    {
        QElapsedTimer timer;
        timer.start();
        *bytes = 0;
        PGresult *result = PQexec(connection, sql.toUtf8().constData());
        const bool started = PQresultStatus(result) == PGRES_COPY_OUT;
        PQclear(result);
        if (!started)
            return -1;
        char *buffer = nullptr;
        int n = 0;
        while ((n = PQgetCopyData(connection, &buffer, 0)) > 0) {
            *bytes += n;
            PQfreemem(buffer);
        }
        return finish(n == -1) ? timer.elapsed() : -1;
    }

    qint64 copyIn(const QString &sql, const QByteArray &input)
    {
        QElapsedTimer timer;
        timer.start();
        PGresult *result = PQexec(connection, sql.toUtf8().constData());
        const bool started = PQresultStatus(result) == PGRES_COPY_IN;
        PQclear(result);
        if (!started)
            return -1;
        const bool sent = PQputCopyData(connection, input.constData(), input.size()) == 1;
        return finish(PQputCopyEnd(connection, nullptr) == 1 && sent) ? timer.elapsed() : -1;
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
};

struct Measured
{
    int rows = 0;
    qint64 ms = 0;
    qint64 copyMs = 0;
};

void printGrowth(QTextStream &out, const char *what, const Measured &small, const Measured &large)
{
    if (small.rows <= 0 || large.rows <= 0 || small.ms <= 0 || small.copyMs <= 0)
        return;
    const double perRowSmall = double(small.ms) / small.rows;
    const double perRowLarge = double(large.ms) / large.rows;
    out << what << " growth, " << small.rows << " to " << large.rows << " rows: time per row "
        << QString::number(perRowSmall * 1000, 'f', 1) << " us to " << QString::number(perRowLarge * 1000, 'f', 1)
        << " us (x" << QString::number(perRowLarge / perRowSmall, 'f', 2) << "), ratio to COPY "
        << QString::number(double(small.ms) / small.copyMs, 'f', 2) << " to "
        << QString::number(double(large.ms) / qMax<qint64>(1, large.copyMs), 'f', 2) << "\n";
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
        QFile file(dir.filePath(QStringLiteral("export.xml")));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QXmlStreamWriter writer(&file);
        QVariantMap params = exportParams(pageSize);
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuMs();
        const int code = objectExchangeData->uploadDataOnQueriesToStream(goodsQueries(), params, writer, nullptr);
        const qint64 exportMs = timer.elapsed();
        const double exportCpu = cpuMs() - cpuBefore;
        file.close();
        const long after = peakKilobytes();
        qint64 copiedBytes = 0;
        const qint64 copyMs = copier.copyOut(QStringLiteral("COPY (SELECT id, uuid, name, parent, price, is_group FROM "
                                                            "s_content.dict_goods ORDER BY id) TO STDOUT"),
                                             &copiedBytes);
        if (copyMs < 0 || copiedBytes <= 0) {
            out << "COPY TO STDOUT failed\n";
            return 1;
        }
        const QStringList count = db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods"));
        out << "export of " << count.value(0) << " rows, code " << code << ", file " << QFileInfo(file).size()
            << " bytes\n";
        out << "  stream export: " << exportMs << " ms (" << qRound(exportCpu)
            << " ms CPU in this process); COPY TO STDOUT: " << copyMs << " ms; ratio export/COPY: "
            << (copyMs > 0 ? double(exportMs) / copyMs : 0) << "\n";
        out << "  peak memory before the export: " << before / 1024 << " MiB, after: " << after / 1024 << " MiB\n";
        out.flush();
        exports[round] = Measured{count.value(0).toInt(), exportMs, copyMs};
        exportCodes += code;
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

    // Import at a tenth of the objects, then at all of them.
    Measured imports[2];
    for (int round = 0; round < 2 && objects > 0; ++round) {
        const int size = round == 0 ? qMax(1, objects / 10) : objects;
        const QString prefix = QStringLiteral("Склад %1-").arg(round);
        QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><packageInfo/><content>");
        QByteArray copyInput;
        for (int n = 1; n <= size; ++n) {
            xml += QStringLiteral("<Склады><Наименование>%1%2</Наименование></Склады>").arg(prefix).arg(n).toUtf8();
            copyInput += QStringLiteral("Склад копии %1-%2\n").arg(round).arg(n).toUtf8();
        }
        xml += "</content></root>";
        QStringList expected;
        for (int n = 1; n <= size; ++n)
            expected << prefix + QString::number(n);
        ExchangeData::RulesExchange rules;
        rules.versionRules = QStringLiteral("2.1");
        auto *rule = new ExchangeData::RuleExchange(QStringLiteral("Склады"), QStringLiteral("Склады"));
        rule->syncByUID = false;
        rule->properties.insert(QStringLiteral("Наименование"),
                                ExchangeData::PropertyRuleExchange(QStringLiteral("Наименование"),
                                                                   QStringLiteral("string"), QString(), 1, false, true));
        rules.rules.insert(rule->name, rule);
        QXmlStreamReader reader(xml);
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuMs();
        const int importCode = objectExchangeData->downloadXMLDataOnRules2(reader, &rules, QVariantMap());
        const qint64 importMs = timer.elapsed();
        const double importCpu = cpuMs() - cpuBefore;
        const qint64 copyInMs = copier.copyIn(QStringLiteral("COPY s_content.dict_stores (name) FROM STDIN"), copyInput);
        if (copyInMs < 0) {
            out << "COPY FROM STDIN failed\n";
            return 1;
        }
        const QStringList stored = db.query(
            QStringLiteral("SELECT count(*), md5(string_agg(name, E'\\n' ORDER BY name COLLATE \"C\")) FROM "
                           "s_content.dict_stores WHERE name LIKE '%1%%' AND uuid IS NOT NULL")
                .arg(prefix));
        // The names in byte order, as the collation "C" sorts them.
        QList<QByteArray> bytes;
        for (const QString &name : qAsConst(expected))
            bytes << name.toUtf8();
        std::sort(bytes.begin(), bytes.end());
        QByteArray joined;
        for (const QByteArray &name : qAsConst(bytes))
            joined += (joined.isEmpty() ? QByteArray() : QByteArray("\n")) + name;
        const QByteArray expectedMd5 = QCryptographicHash::hash(joined, QCryptographicHash::Md5).toHex();
        const QStringList counted = stored.value(0).split(QLatin1Char('|'));
        const bool equal = importCode == 0 && counted.value(0).toInt() == size
                           && counted.value(1).toLatin1() == expectedMd5;
        same = same && equal;
        out << "import of " << size << " objects, code " << importCode << ", inserted "
            << objectExchangeData->getCountInsertedItems() << "\n";
        out << "  import: " << importMs << " ms (" << qRound(importCpu) << " ms CPU in this process); COPY FROM STDIN: " << copyInMs << " ms; ratio import/COPY: "
            << (copyInMs > 0 ? double(importMs) / copyInMs : 0) << "\n";
        out << "  stores written against the file: " << (equal ? "equal" : "DIFFERENT") << "\n";
        out.flush();
        imports[round] = Measured{size, importMs, copyInMs};
    }
    printGrowth(out, "import", imports[0], imports[1]);
    return same ? 0 : 1;
}
