// Metadata through the "exchangeData" module's metadata functions (from a
// script, and the functions behind them): a module file written from A and
// loaded into B; the update scripts built from A's metabase against B's, run
// in B with psql, leave the project schemas of both databases equal in
// pg_dump --schema-only.
#include "exchangedata.h"
#include "fulldisk.h"
#include "metaexchangescript.h"
#include "scripthelper.h"
#include "tablelock.h"

#include "dbutils.h"
#include "metaexchangefixture.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "outsidexml.h"
#include "zvconstants.h"
#include "exchangedata1.h"

#include <QDomDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QtTest>

using namespace metaexchangetest;

namespace {

bool open(zvtest::TestDatabase &db)
{
    return openExchangeDatabase(db);
}

QString schemaDump(const zvtest::TestDatabase &db, QString *error)
{
    QProcess dump;
    dump.setProcessEnvironment(zvtest::DbServer::fromEnvironment().clientEnvironment(db.name()));
    dump.start(QStringLiteral("pg_dump"), {QStringLiteral("--schema-only"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                                           QStringLiteral("--schema=s_content")});
    if (!dump.waitForFinished(60000) || dump.exitCode() != 0) {
        *error = QString::fromUtf8(dump.readAllStandardError());
        return QString();
    }
    // Lines that name the session, not the structure.
    QStringList lines;
    for (const QString &line : QString::fromUtf8(dump.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("\\restrict")) && !line.startsWith(QLatin1String("\\unrestrict")))
            lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

// A script with the module in "x" and the globals; its value.
QVariant runScript(const QString &body, const QVariantMap &globals = QVariantMap())
{
    QScriptEngine *engine = scriptHelper->createScriptEngine();
    if (!engine)
        return QVariant();
    for (auto it = globals.cbegin(); it != globals.cend(); ++it)
        engine->globalObject().setProperty(it.key(), engine->toScriptValue(it.value()));
    const QScriptValue value = engine->evaluate(QStringLiteral("var x = scriptHelper.getModule('exchangeData');\n") + body);
    if (engine->hasUncaughtException())
        qWarning() << engine->uncaughtException().toString();
    const QVariant result = value.toVariant();
    scriptHelper->deleteScriptEngine(engine);
    return result;
}

bool runScripts(zvtest::TestDatabase &db, const QVariantMap &result, QString *error)
{
    // Every step carries its own terminator.
    return db.runSql(result.value(QStringLiteral("sqlScripts")).toStringList().join(QLatin1Char('\n')), error);
}

} // namespace

class TestMetaDbScriptDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileOfAModuleLoadsIntoB();
    void badArgumentsAndFiles();
    void aRefusedWriteKeepsTheOlderFile_data();
    void aRefusedWriteKeepsTheOlderFile();
    void aStructureThatCannotBeReadRefusesTheExport_data();
    void aStructureThatCannotBeReadRefusesTheExport();
    void aLinkedRowGoneMeanwhileFailsTheExport();
    void updateScriptsMakeBLikeA();

private:
    zvtest::TestDatabase a{QStringLiteral("zvmdsa")};
    zvtest::TestDatabase b{QStringLiteral("zvmdsb")};
    QTemporaryDir dir;
};

void TestMetaDbScriptDb::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x001f0000);
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(prepareDatabases(a, b, &error), qPrintable(error));
    createExchangeData(); // registers the module
}

void TestMetaDbScriptDb::fileOfAModuleLoadsIntoB()
{
    QVERIFY(open(a));
    const QString path = dir.filePath(QStringLiteral("module.xml"));
    QCOMPARE(runScript(QStringLiteral("x.exportMetaData({t_table: [5001]}, path)"), {{QStringLiteral("path"), path}}),
             QVariant(QString()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.startsWith(QLatin1String("<!DOCTYPE FileExchange>")));
    QVERIFY(text.contains(QStringLiteral("Comment=\"ExchangeDataScriptHelperModule::exportMetaData in %1\"").arg(path)));

    QVERIFY(open(b));
    QCOMPARE(runScript(QStringLiteral("x.importMetaData(path, {needWriteToSystemLog: false})"),
                       {{QStringLiteral("path"), path}}),
             QVariant(QString()));
    QCOMPARE(b.query(QStringLiteral("SELECT count(*) FROM s_meta.t_table_field WHERE uuid IN (%1)")
                         .arg(a.query(QStringLiteral("SELECT '''' || uuid || '''' FROM s_meta.t_table_field WHERE "
                                                     "module_id = 50"))
                                  .join(QLatin1Char(',')))),
             QStringList{QStringLiteral("4")});
    // Written without system-log rows, as asked.
    QCOMPARE(b.query(QStringLiteral("SELECT count(*) FROM s_service.system_log WHERE address LIKE 'Обмен "
                                    "метаданными.%'")),
             QStringList{QStringLiteral("0")});
}

void TestMetaDbScriptDb::badArgumentsAndFiles()
{
    QVERIFY(open(a));
    const QString missing = dir.filePath(QStringLiteral("none/x.xml"));
    QCOMPARE(metaexchange::exportMetaData({}, missing),
             QStringLiteral("Ошибка экспорта метаданных. Не указаны необходимые параметры для экспорта метаданных."));
    QCOMPARE(metaexchange::exportMetaData({{QStringLiteral("t_table"), 5001}}, missing),
             QStringLiteral("Ошибка экспорта метаданных. Невозможно открыть файл для записи."));
    QVERIFY(!QFile::exists(missing));
    QCOMPARE(metaexchange::importMetaData(QString(), {}),
             QStringLiteral("Ошибка импорта метаданных. Не указаны необходимые параметры для импорта метаданных."));
    // The same answers reach a script.
    QCOMPARE(runScript(QStringLiteral("x.exportMetaData({}, path)"), {{QStringLiteral("path"), missing}}).toString(),
             QStringLiteral("Ошибка экспорта метаданных. Не указаны необходимые параметры для экспорта метаданных."));
    QCOMPARE(runScript(QStringLiteral("x.importMetaData('')")).toString(),
             QStringLiteral("Ошибка импорта метаданных. Не указаны необходимые параметры для импорта метаданных."));
    const QString broken = dir.filePath(QStringLiteral("broken.xml"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<FileExchange><rules>");
    file.close();
    // A file cut off inside an element: the parser's message after the line
    // break, as the parser gives it.
    QDomDocument document;
    OutsideXml::Error parseError;
    QVERIFY(!OutsideXml::readDocument(&document, QByteArray("<FileExchange><rules>"), false, &parseError));
    QVERIFY(!parseError.message.isEmpty());
    QCOMPARE(metaexchange::importMetaData(broken, {}),
             QString::fromUtf8("Ошибка импорта метаданных.\n") + parseError.message);
    // Ids are whole numbers; anything else makes the export fail, not the SQL.
    QCOMPARE(metaexchange::exportMetaData({{QStringLiteral("t_table"), QStringLiteral("1) OR (1=1")}},
                                          dir.filePath(QStringLiteral("bad.xml"))),
             QStringLiteral("Ошибка экспорта метаданных. Ошибка выполнения ExchangeDataScriptHelperModule::exportMetaData."));
}

// The module file onto a disk that refuses it (none or 4 KB left):
// the answer tells the system's reason, no cut file is left and the file
// it was to replace stays as it was.
void TestMetaDbScriptDb::aRefusedWriteKeepsTheOlderFile_data()
{
    QTest::addColumn<qint64>("left");
    QTest::newRow("full") << qint64(0);
    QTest::newRow("4 KB left") << qint64(4096);
}

void TestMetaDbScriptDb::aRefusedWriteKeepsTheOlderFile()
{
    QFETCH(qint64, left);
    QVERIFY(open(a));
    FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.reason()));
    const QString path = disk.filePath(QStringLiteral("module.xml"));
    QFile older(path);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("older");
    older.close();
    QVERIFY(disk.fill(left));
    const QString answer = metaexchange::exportMetaData({{QStringLiteral("t_table"), 5001}}, path);
    QVERIFY2(answer.startsWith(QStringLiteral("Ошибка экспорта метаданных.")), qPrintable(answer));
    QVERIFY2(answer.contains(QStringLiteral("No space left on device")), qPrintable(answer));
    QCOMPARE(disk.entries(), QStringList{QStringLiteral("module.xml")});
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older"));
}

// The metabase's structure is read from the catalogue; another session
// holds a catalogue table the read needs longer than the export waits (its
// columns, or its foreign keys). The export is refused and the file it was
// to replace stays: written, it held no objects at all, or every link as
// a bare id of this database with the linked objects left out, told as
// success.
void TestMetaDbScriptDb::aStructureThatCannotBeReadRefusesTheExport_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::newRow("the columns") << QStringLiteral("pg_catalog.pg_attrdef");
    QTest::newRow("the foreign keys") << QStringLiteral("pg_catalog.pg_constraint");
}

void TestMetaDbScriptDb::aStructureThatCannotBeReadRefusesTheExport()
{
    QFETCH(QString, catalogue);
    QVERIFY(open(a));
    const QString path = dir.filePath(QStringLiteral("held.xml"));
    QFile older(path);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("older");
    older.close();
    // A first export in this session: the server reads the catalogue's own
    // descriptions (pg_constraint among them) on its first statements, so a
    // cold session stopped at the columns, whatever the table held.
    QCOMPARE(metaexchange::exportMetaData({{QStringLiteral("t_table"), 5001}}, dir.filePath(QStringLiteral("first.xml"))),
             QString());
    QString answer;
    {
        zvtest::TableLock lock(a.name(), catalogue);
        QVERIFY2(lock.held(), qPrintable(lock.error()));
        QVERIFY(dbUtils->execQuery(QStringLiteral("SET statement_timeout = '300ms'"), nullptr, true));
        const auto reset = qScopeGuard([] { dbUtils->execQuery(QStringLiteral("RESET statement_timeout"), nullptr, true); });
        answer = metaexchange::exportMetaData({{QStringLiteral("t_table"), 5001}}, path);
    }
    QCOMPARE(answer, QStringLiteral("Ошибка экспорта метаданных. Ошибка получения мета схемы."));
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older"));
    older.close();

    // The catalogue free again: the whole module, its links by uuid.
    QCOMPARE(metaexchange::exportMetaData({{QStringLiteral("t_table"), 5001}}, path), QString());
    QVERIFY(older.open(QIODevice::ReadOnly));
    QVERIFY(older.readAll().contains("ruleSync=\"t_table\""));
}

// The export reads a row, then the rows it links to. Another session,
// between the two, gives the part table another link field (the old one
// goes): the export fails and the older file stays. Written, the file gave
// the part table no link field at all, and so did the import into B,
// both told as success.
void TestMetaDbScriptDb::aLinkedRowGoneMeanwhileFailsTheExport()
{
    QVERIFY(open(a));
    createExchangeData1();
    const QString path = dir.filePath(QStringLiteral("moved.xml"));
    QFile older(path);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("older");
    older.close();
    // The field keeps its row (and uuid) under another id.
    const auto move = [this](int from, int to) {
        QString error;
        const bool moved = a.runSql(QStringLiteral("BEGIN; SET CONSTRAINTS ALL DEFERRED; "
                                                   "UPDATE s_meta.t_table_field SET id = %2 WHERE id = %1; "
                                                   "UPDATE s_meta.t_table SET link_field_id = %2 WHERE id = 5002; COMMIT;")
                                        .arg(from)
                                        .arg(to),
                                    &error);
        if (!moved)
            qWarning() << error;
        return moved;
    };
    bool moved = false;
    const QMetaObject::Connection between = connect(
        objectExchangeData1, &ExchangeData1::refreshInfoUpload, this,
        [&](const QString &text) {
            // The first table is written, the second (the part) read.
            if (!moved && text.startsWith(QStringLiteral("Выгружен объект: s_meta.t_table(")))
                moved = move(5203, 5205);
        },
        Qt::DirectConnection);
    const QString answer = metaexchange::exportMetaData({{QStringLiteral("t_table"), 5001}}, path);
    disconnect(between);
    const auto restore = qScopeGuard([&] { QVERIFY(move(5205, 5203)); });
    QVERIFY(moved);
    QCOMPARE(answer, QStringLiteral("Ошибка экспорта метаданных. Ошибка выполнения ExchangeDataScriptHelperModule::exportMetaData."));
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older"));
}

void TestMetaDbScriptDb::updateScriptsMakeBLikeA()
{
    // A realises its module: the scripts from its live metabase to the
    // edited one create the module's tables.
    QVERIFY(open(a));
    QString error;
    QVariantMap result = runScript(QStringLiteral("x.createMakeDBScript({oldMetaSchemaName: 's_content_meta', "
                                                  "currentMetaSchemaName: 's_meta'})"))
                             .toMap();
    QStringList scripts = result.value(QStringLiteral("sqlScripts")).toStringList();
    QCOMPARE(scripts.value(0), QStringLiteral("SET client_encoding = 'UTF8';"));
    QCOMPARE(scripts.size(), result.value(QStringLiteral("allChanges")).toList().size() + 1);
    QVERIFY(!result.value(QStringLiteral("changesList")).toStringList().isEmpty());
    QVERIFY2(runScripts(a, result, &error), qPrintable(error));
    QCOMPARE(a.query(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = 's_content' "
                                    "AND table_name IN ('dict_cells', 'tp_cell_content')")),
             QStringList{QStringLiteral("2")});
    const QString dumpA = schemaDump(a, &error);
    QVERIFY2(!dumpA.isEmpty(), qPrintable(error));

    // B: the scripts from B's metabase to A's (read over a connection of
    // their own), run with psql.
    QVERIFY(open(b));
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    const QVariantMap connectionA{{QStringLiteral("connectionName"), QStringLiteral("metabaseA")},
                                  {QStringLiteral("driver"), QStringLiteral("QPSQL")},
                                  {QStringLiteral("hostName"), server.host},
                                  {QStringLiteral("port"), server.port},
                                  {QStringLiteral("databaseName"), a.name()},
                                  {QStringLiteral("userName"), server.user},
                                  {QStringLiteral("password"), server.password}};
    QVERIFY(schemaDump(b, &error) != dumpA);
    result = metaexchange::createMakeDBScript({{QStringLiteral("oldMetaSchemaName"), QStringLiteral("s_content_meta")},
                                               {QStringLiteral("currentMetaSchemaName"), QStringLiteral("s_content_meta")},
                                               {QStringLiteral("current"), connectionA}});
    QVERIFY2(runScripts(b, result, &error), qPrintable(error));
    const QString dumpB = schemaDump(b, &error);
    QVERIFY2(!dumpB.isEmpty(), qPrintable(error));
    if (dumpA != dumpB) {
        const QStringList left = dumpA.split(QLatin1Char('\n'));
        const QStringList right = dumpB.split(QLatin1Char('\n'));
        for (int i = 0; i < qMax(left.size(), right.size()); ++i) {
            if (left.value(i) != right.value(i)) {
                QFAIL(qPrintable(QStringLiteral("line %1: A \"%2\" B \"%3\"").arg(i).arg(left.value(i), right.value(i))));
            }
        }
    }
}

QTEST_MAIN(TestMetaDbScriptDb)
#include "tst_db_metadbscript.moc"
