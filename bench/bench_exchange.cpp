// Two measurements of the exchange against PostgreSQL's COPY in one run.
// Export: the stream export of 100,000 dictionary rows
// (uploadDataOnQueriesToStream, pages of 5,000 or the second argument's
// count, rules generated from the metabase, version 2.1 records into a file)
// against COPY (SELECT ...) TO STDOUT of the same rows by psql; prints both
// times, their ratio and the peak resident memory, which stays flat while
// the rows grow. Import: a version 2.1 file of 50,000 stores (the third
// argument's count), found by name in batches and inserted in one
// transaction, against COPY ... FROM STDIN of the same names into the same
// table. Needs the test server (ZV_TEST_DB_*), ZV_SOURCE_DIR and
// ZV_STORAGE_DIR.
#include "exchangedata.h"

#include "benchdemodb.h"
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
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    const int pageSize = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 5000;
    zvtest::TestDatabase db(QStringLiteral("zvbenchexch"));
    if (!benchdemodb::openDemo(db, out))
        return 1;
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QString error;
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
    out.flush();

    // Import.
    const int objects = argc > 3 ? QString::fromLatin1(argv[3]).toInt() : 50000;
    QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><packageInfo/><content>");
    QByteArray copyInput;
    for (int n = 1; n <= objects; ++n) {
        xml += QStringLiteral("<Склады><Наименование>Склад %1</Наименование></Склады>").arg(n).toUtf8();
        copyInput += QStringLiteral("Склад копии %1\n").arg(n).toUtf8();
    }
    xml += "</content></root>";
    ExchangeData::RulesExchange rules;
    rules.versionRules = QStringLiteral("2.1");
    auto *rule = new ExchangeData::RuleExchange(QStringLiteral("Склады"), QStringLiteral("Склады"));
    rule->syncByUID = false;
    rule->properties.insert(QStringLiteral("Наименование"),
                            ExchangeData::PropertyRuleExchange(QStringLiteral("Наименование"), QStringLiteral("string"),
                                                               QString(), 1, false, true));
    rules.rules.insert(rule->name, rule);
    QXmlStreamReader reader(xml);
    timer.restart();
    const int importCode = objectExchangeData->downloadXMLDataOnRules2(reader, &rules, QVariantMap());
    const qint64 importMs = timer.elapsed();

    QProcess copyIn;
    copyIn.setProcessEnvironment(environment);
    copyIn.setStandardOutputFile(QProcess::nullDevice());
    timer.restart();
    copyIn.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-c"),
                                          QStringLiteral("COPY s_content.dict_stores (name) FROM STDIN")});
    copyIn.waitForStarted(-1);
    copyIn.write(copyInput);
    copyIn.closeWriteChannel();
    copyIn.waitForFinished(-1);
    const qint64 copyInMs = timer.elapsed();
    const QStringList stores = db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_stores"));
    out << "import: " << objects << " objects, code " << importCode << ", inserted "
        << objectExchangeData->getCountInsertedItems() << ", stores now " << stores.value(0) << "\n";
    out << "import: " << importMs << " ms; COPY FROM STDIN: " << copyInMs << " ms\n";
    out << "ratio import/COPY: " << (copyInMs > 0 ? double(importMs) / copyInMs : 0) << "\n";
    return code == 0 && importCode == 0 ? 0 : 1;
}
