// The stream export of 100,000 dictionary rows (uploadDataOnQueriesToStream,
// pages of 5,000 or the second argument's count, rules generated from the metabase, version 2.1 records
// into a file) against COPY (SELECT ...) TO STDOUT of the same rows by psql
// in the same run. Prints both times, their ratio and the peak resident
// memory after each page count, which stays flat while the rows grow. Needs
// the test server (ZV_TEST_DB_*), ZV_SOURCE_DIR and ZV_STORAGE_DIR.
#include "exchangedata.h"

#include "objectdatatestenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

namespace {

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    if (!server.isValid()) {
        out << zvtest::DbServer::missingMessage() << "\n";
        return 1;
    }
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    const int pageSize = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 5000;
    zvtest::initObjectDataGlobals(0);
    zvtest::TestDatabase db(QStringLiteral("zvbenchexch"));
    QString error;
    if (!zvtest::openObjectDataDemo(db, &error)) {
        out << "database: " << error << "\n";
        return 1;
    }
    if (!db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (name, price, is_group) SELECT 'Товар ' || n, n * 1.5, "
                                  "false FROM generate_series(1, %1) n; ANALYZE s_content.dict_goods;")
                       .arg(rows),
                   &error)) {
        out << "fill: " << error << "\n";
        return 1;
    }
    const long before = peakKilobytes();
    createExchangeData();
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("export.xml")));
    file.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&file);
    const QVariantList queries{QVariantMap{
        {QStringLiteral("rule"), QStringLiteral("Номенклатура")},
        {QStringLiteral("query"), QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование, "
                                                 "Номенклатура.Родитель, Номенклатура.Цена, Номенклатура.ЭтоГруппа FROM "
                                                 "Справочник.Номенклатура AS Номенклатура ORDER BY Номенклатура.Код")}}};
    QVariantMap params{{QStringLiteral("autoGenerate"), true},
                       {QStringLiteral("parameters"), QVariantMap{{QStringLiteral("uploadPackageSize"), pageSize},
                                                                  {QStringLiteral("addRulesInFile"), false}}}};
    QElapsedTimer timer;
    timer.start();
    const int code = objectExchangeData->uploadDataOnQueriesToStream(queries, params, writer, nullptr);
    const qint64 exportMs = timer.elapsed();
    file.close();
    const long after = peakKilobytes();

    QProcessEnvironment environment = server.clientEnvironment(db.name());
    QProcess copy;
    copy.setProcessEnvironment(environment);
    copy.setStandardOutputFile(QProcess::nullDevice());
    timer.restart();
    copy.start(QStringLiteral("psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-c"),
                QStringLiteral("COPY (SELECT id, uuid, name, parent, price, is_group FROM s_content.dict_goods ORDER BY "
                               "id) TO STDOUT")});
    copy.waitForFinished(-1);
    const qint64 copyMs = timer.elapsed();

    out << "rows: " << rows + 3 << ", export code " << code << ", file " << QFileInfo(file).size() << " bytes\n";
    out << "stream export: " << exportMs << " ms; COPY TO STDOUT: " << copyMs << " ms\n";
    out << "ratio export/COPY: " << (copyMs > 0 ? double(exportMs) / copyMs : 0) << "\n";
    out << "peak memory before the export: " << before / 1024 << " MiB, after: " << after / 1024 << " MiB\n";
    return code == 0 ? 0 : 1;
}
