// The exchange procedure on the demo database: an export by the demo
// protocol "Обмен номенклатурой" into a package that unzip lists, whose
// manifest xmllint parses and whose exchange file passes the exchange's
// hash check and its schema, with one journal row; a list parameter of
// three values gives three exports and three rows (one when its values are
// merged); a selection condition with a quote in its value selects exactly
// the matching records; the parameter panel's files come back whole and a
// damaged one changes nothing; the operation choice of the function item.
#include "basebusinesslogic.h"
#include "changedatawidget.h"
#include "exchangejournal.h"
#include "basebusinesslogiccreator.h"
#include "exchangedata.h"
#include "fieldedits/fieldeditcreator.h"
#include "fieldedits/fieldmultilineedit.h"
#include "exchangepackage.h"
#include "exportrun.h"
#include "fulldisk.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "actingusertestenv.h"
#include "parameterfile.h"
#include "parametersviewwidget.h"
#include "valuelisteditor.h"
#include "wherestreewidget.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "securityhelper.h"
#include "selectionquery.h"
#include "systemutils.h"
#include "translator.h"
#include "dbtable.h"
#include "usersettings.h"
#include "guihelper.h"
#include "tablelock.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QInputDialog>
#include <QPluginLoader>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <memory>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Runs a reader program; its standard output, and whether it ended well.
bool runTool(const QString &program, const QStringList &arguments, QByteArray *out, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(program, arguments);
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(60000))
        return false;
    if (out)
        *out = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class Boxes : public QObject
{
    Q_OBJECT

public:
    QStringList errors, infos;
    Boxes()
    {
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, this, &Boxes::error, Qt::DirectConnection);
    }
public slots:
    void error(QString text, QString, QString, QString, int, int type)
    {
        (type == 3 ? errors : infos) << text;
    }
};

// Answers the questions asked, in the place of the message box, and keeps
// their texts.
class Answers : public QObject
{
    Q_OBJECT

public:
    QStringList asked;
    int answer = 0;
    Answers()
    {
        connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this, &Answers::question, Qt::DirectConnection);
    }
public slots:
    void question(QString text, int *result, QString, QString, QString, QStringList, int, int, bool)
    {
        asked << text;
        if (result)
            *result = answer;
    }
};

} // namespace

class TestDbExchangePackage : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QTemporaryDir dir;
    QPluginLoader *loader = nullptr;

    ExportRequest request(const QString &fileName, const QVariantMap &values)
    {
        ExportRequest r;
        r.protocolId = 1;
        r.protocolView = u("Обмен номенклатурой");
        r.values = values;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            r.parameterTexts.insert(it.key(), it.value().toString());
        r.fileName = dir.filePath(fileName);
        r.comment = u("проверка");
        r.xsd = true;
        r.workDir = dir.filePath(QStringLiteral("work"));
        QDir().mkpath(r.workDir);
        return r;
    }

    int journalRows() { return m_db.query(QStringLiteral("SELECT count(*) FROM s_content.func_data_exchange")).value(0).toInt(); }

    // The exchange file of a package, checked: its hash over the placeholder
    // and its schema, both from the package itself.
    void checkPackage(const QString &zipPath, QByteArray *exchangeXml)
    {
        QByteArray listing;
        QVERIFY2(runTool(QStringLiteral("unzip"), {QStringLiteral("-l"), zipPath}, &listing), zipPath.toUtf8());
        QVERIFY2(listing.contains("exfiles/exchange.xml"), listing);
        QVERIFY2(listing.contains("exfiles/exchange.xsd"), listing);
        QVERIFY2(listing.contains(" manifest.xml"), listing);
        QCOMPARE(listing.count("exfiles/"), 2);
        QByteArray tested;
        QVERIFY2(runTool(QStringLiteral("zip"), {QStringLiteral("-T"), zipPath}, &tested), tested);
        QByteArray manifest;
        QVERIFY(runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), zipPath, QStringLiteral("manifest.xml")}, &manifest));
        QByteArray lintOut;
        QVERIFY2(runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("-")},
                         &lintOut, manifest),
                 manifest);
        QDomDocument document;
        QVERIFY(document.setContent(manifest));
        const QDomElement file = document.documentElement().firstChildElement(QStringLiteral("files")).firstChildElement(QStringLiteral("file"));
        QCOMPARE(file.firstChildElement(QStringLiteral("protocolUuid")).text(), QStringLiteral("d4e0f37e-0001-4c1a-9a37-000000000001"));
        QCOMPARE(file.firstChildElement(QStringLiteral("fileType")).text(), QStringLiteral("xml"));
        QCOMPARE(file.firstChildElement(QStringLiteral("file")).text(), QStringLiteral("exfiles/exchange.xml"));
        QVERIFY(file.nextSiblingElement().isNull()); // the schema is packed, not listed
        QCOMPARE(document.documentElement().firstChildElement(QStringLiteral("packageInfo"))
                     .firstChildElement(QStringLiteral("comment")).text(), u("проверка"));

        QByteArray xml;
        QVERIFY(runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), zipPath, QStringLiteral("exfiles/exchange.xml")}, &xml));
        QDomDocument exchange;
        QString parseError;
        int line = 0;
        QVERIFY2(exchange.setContent(xml, &parseError, &line), qPrintable(parseError + QStringLiteral(" line %1: ").arg(line) + QString::fromUtf8(xml.left(1500))));
        const QString hash = exchange.documentElement().attribute(QStringLiteral("hash2"));
        QCOMPARE(hash.size(), 32);
        QVERIFY(hash != ExchangePackage::hashPlaceholder());
        QByteArray bytes = xml;
        QVERIFY(ExchangeData::checkHashSum(bytes, hash, ExchangePackage::hashPlaceholder()));
        QByteArray spoiled = xml;
        spoiled.replace(u("Товар").toUtf8(), u("Тавар").toUtf8());
        QVERIFY(spoiled != xml);
        QVERIFY(!ExchangeData::checkHashSum(spoiled, hash, ExchangePackage::hashPlaceholder()));
        QCOMPARE(exchange.documentElement().attribute(QStringLiteral("xsi:noNamespaceSchemaLocation")), QStringLiteral("exchange.xsd"));
        // The schema beside it validates it.
        QByteArray xsd;
        QVERIFY(runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), zipPath, QStringLiteral("exfiles/exchange.xsd")}, &xsd));
        QTemporaryDir check;
        QFile schema(check.filePath(QStringLiteral("exchange.xsd")));
        QVERIFY(schema.open(QIODevice::WriteOnly));
        schema.write(xsd);
        schema.close();
        QVERIFY2(runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                                                     schema.fileName(), QStringLiteral("-")},
                         &lintOut, xml),
                 xml.left(400));
        if (exchangeXml)
            *exchangeXml = xml;
    }

    // An "IN" row on the organisations' name in a conditions tree, with
    // the platform's field editors (the list editor among them) loaded;
    // table is the organisations' table (null: the demo lacks it).
    static QTreeWidgetItem *organisationsInRow(WheresTreeWidget &tree, DBTablePointer *table)
    {
        FieldEditCreator::loadImportantInternalFieldEditCreators();
        FieldEditCreator::loadInternalFieldEditCreators();
        const ObjectHelper::ObjectInfo organisations = objectHelper->getObjectByAlias(
            u("Организации"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        *table = objectTranslator->getDBTable(u("Организации"));
        if (organisations.objectId == 0)
            table->reset();
        tree.setColumnCount(4);
        QTreeWidgetItem *row = tree.addCondition(u("Организации"), QString(), QStringLiteral("="), QString(), FieldInfo(),
                                                 {organisations});
        row->setText(1, u("Наименование"));
        row->setText(2, QStringLiteral("IN"));
        return row;
    }

    // The organisations' names of the rows the query selects, of those in
    // names (each record's first cell that is one of them), sorted.
    static QStringList selectedNames(const QString &query, const QStringList &names)
    {
        const QueryExecutor::QueryResult result = queryExecutor->execQuery(
            query, QueryExecutor::QueryParams(4), false, QueryBindValueList(), QueryBindValueList(), true);
        QStringList selected;
        for (const QVariant &record : result.mapRecords()) {
            for (const QVariant &cell : record.toMap()) {
                const QString value = cell.type() == QVariant::Map ? cell.toMap().value(QStringLiteral("vl")).toString()
                                                                   : cell.toString();
                if (names.contains(value)) {
                    selected << value;
                    break;
                }
            }
        }
        selected.sort();
        return selected;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QVERIFY(dir.isValid());
        zvtest::initObjectDataGlobals(0x00ff0000);
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        user.appName = QStringLiteral("admin");
        globalProjectSettings.setUser(user);
        globalUserSettings.clearCache();
        createExchangeData();
        QVERIFY(ExchangeData::calcHashProtocol(1));
    }

    void cleanupTestCase()
    {
        delete loader;
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The demo protocol into a package: named by the protocol's template,
    // readable by unzip and xmllint, hashed, and one journal row with the
    // protocol and the service information.
    void exportByProtocolMakesAPackage()
    {
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        Boxes boxes;
        ExportRun run;
        QVERIFY2(run.run(request(QStringLiteral("data.zip"), {{QStringLiteral("client"), u("Иванов")}})),
                 qPrintable(run.resultMessage + boxes.errors.join('\n')));
        QCOMPARE(run.resultMessage, u("Выгрузка выполнена успешно!"));
        QCOMPARE(run.writtenFiles.size(), 1);
        const QString expected =
            dir.filePath(u("Иванов_%1.zip").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
        QCOMPARE(run.writtenFiles.first(), expected);
        QByteArray xml;
        checkPackage(expected, &xml);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(xml.contains(u("Товар").toUtf8()));
        QCOMPARE(journalRows(), 1);
        const QStringList row = m_db.query(QStringLiteral(
            "SELECT operation || '|' || coalesce(protocol_id::text, '-') || '|' || result || '|' || file_name "
            "FROM s_content.func_data_exchange"));
        QCOMPARE(row, QStringList{u("Выгрузка данных|1|Выгрузка выполнена успешно!|") + expected});
        const QString serviceInfo = m_db.query(QStringLiteral("SELECT replace(service_info, E'\\n', '') FROM s_content.func_data_exchange")).value(0);
        QVERIFY2(serviceInfo.contains(u("<parameter name=\"client\">Иванов</parameter>")), qPrintable(serviceInfo));
        QVERIFY2(serviceInfo.contains(u("<exchangeProtocol id=\"1\">Обмен номенклатурой</exchangeProtocol>")), qPrintable(serviceInfo));
        // The work directory keeps only the work file.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("work/manifest.xml"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("work/exchange.xml"))));
    }

    // The export with its work directory (the program's temporary one) or
    // its target on a disk that takes no more bytes: told as the failure it
    // is, with the system's reason, journaled so, no package of empty files
    // handed over, an older target left as it was.
    void exportOnAFullDisk_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("csv");
        QTest::addColumn<bool>("fullTarget");
        QTest::addColumn<qint64>("leave");
        QTest::newRow("package, full work directory") << QStringLiteral("data.zip") << false << false << qint64(0);
        QTest::newRow("xml, full work directory") << QStringLiteral("data.xml") << false << false << qint64(0);
        QTest::newRow("csv package, full work directory") << QStringLiteral("data.zip") << true << false << qint64(0);
        QTest::newRow("package onto a full disk") << QStringLiteral("data.zip") << false << true << qint64(0);
        QTest::newRow("xml onto a full disk") << QStringLiteral("data.xml") << false << true << qint64(0);
        // One page free: the work file fits, what follows it does not.
        QTest::newRow("package, work directory with 4 KB free")
            << QStringLiteral("data.zip") << false << false << qint64(4096);
        QTest::newRow("csv package, work directory with 4 KB free")
            << QStringLiteral("data.zip") << true << false << qint64(4096);
    }

    void exportOnAFullDisk()
    {
        QFETCH(QString, target);
        QFETCH(bool, csv);
        QFETCH(bool, fullTarget);
        QFETCH(qint64, leave);
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        ExportRequest r = request(target, {{QStringLiteral("client"), u("Иванов")}});
        r.csv = csv;
        const QString name = u("Иванов_%1.").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))
                             + QFileInfo(target).suffix();
        QString expected = dir.filePath(name);
        if (fullTarget) {
            r.fileName = disk.filePath(target);
            expected = disk.filePath(name);
            QFile old(expected);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the older export");
        } else {
            r.workDir = disk.path();
            QFile::remove(expected);
        }
        QVERIFY(disk.fill(leave));
        Boxes boxes;
        Answers answers; // "Вы хотите перезаписать файл?": "Да"
        ExportRun run;
        QVERIFY2(!run.run(r), qPrintable(run.resultMessage));
        QCOMPARE(answers.asked, fullTarget ? QStringList{u("Вы хотите перезаписать файл?")} : QStringList());
        QVERIFY2(run.resultMessage != u("Выгрузка выполнена успешно!"), qPrintable(run.resultMessage));
        QVERIFY(run.writtenFiles.isEmpty());
        if (fullTarget) {
            QFile old(expected);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("the older export"));
            QCOMPARE(disk.entries(), QStringList{name});
        } else {
            QVERIFY2(run.resultMessage.contains(QStringLiteral("No space left on device")), qPrintable(run.resultMessage));
            QVERIFY(!QFileInfo::exists(expected));
            QVERIFY(!QFileInfo::exists(dir.filePath(QFileInfo(target).completeBaseName() + QStringLiteral(".xsd"))));
        }
        const QStringList rows = m_db.query(QStringLiteral("SELECT result FROM s_content.func_data_exchange"));
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows.first() != u("Выгрузка выполнена успешно!"), qPrintable(rows.first()));
    }

    // The target's ".zip" is told in any letter case, as the import tells
    // it: "DATA.ZIP" gets a package, not the XML work file under a name
    // the import would take for an archive; any other suffix gets the XML.
    void aPackageSuffixInAnyCase_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("zip") << QStringLiteral("data.zip") << QStringLiteral(".zip") << QByteArray("PK\x03\x04");
        QTest::newRow("ZIP") << QStringLiteral("DATA.ZIP") << QStringLiteral(".ZIP") << QByteArray("PK\x03\x04");
        QTest::newRow("Zip") << QStringLiteral("data.Zip") << QStringLiteral(".Zip") << QByteArray("PK\x03\x04");
        QTest::newRow("xml") << QStringLiteral("DATA.XML") << QStringLiteral(".XML") << QByteArray("<?xml");
    }

    void aPackageSuffixInAnyCase()
    {
        QFETCH(QString, target);
        QFETCH(QString, suffix);
        QFETCH(QByteArray, start);
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        const QString expected =
            dir.filePath(u("Иванов_%1").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))) + suffix);
        QFile::remove(expected);
        Boxes boxes;
        ExportRun run;
        QVERIFY2(run.run(request(target, {{QStringLiteral("client"), u("Иванов")}})),
                 qPrintable(run.resultMessage + boxes.errors.join('\n')));
        QCOMPARE(run.resultMessage, u("Выгрузка выполнена успешно!"));
        QCOMPARE(run.writtenFiles, QStringList{expected});
        QFile written(expected);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray head = written.read(start.size());
        QVERIFY2(head == start, head.toHex().constData());
        written.close();
        QFile::remove(expected);
    }

    // Three values of a list parameter: three exports, three files, three
    // journal rows, each with its own value; merged, the list makes one.
    void listParameterGivesOneExportPerValue()
    {
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        QVERIFY(m_db.runSql(QStringLiteral(
            "UPDATE s_content.dict_exchange_protocols SET file_name_template = '{$client}_{$org}' WHERE id = 1; "
            "UPDATE s_content.part_protocol_parameters SET merge_values = false WHERE name = 'org'")));
        const QVariantMap values{{QStringLiteral("client"), u("Петров")},
                                 {QStringLiteral("org"), QVariantList{QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13")}}};
        ExportRun run;
        QVERIFY2(run.run(request(QStringLiteral("list.zip"), values)), qPrintable(run.resultMessage));
        QCOMPARE(run.writtenFiles, (QStringList{dir.filePath(u("Петров_11.zip")), dir.filePath(u("Петров_12.zip")),
                                                dir.filePath(u("Петров_13.zip"))}));
        for (const QString &file : run.writtenFiles)
            QVERIFY(QFileInfo::exists(file));
        QCOMPARE(journalRows(), 3);
        QCOMPARE(run.journalRowsWritten, 3);
        for (const QString &org : {QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13")})
            QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.func_data_exchange WHERE service_info LIKE "
                                               "'%<parameter name=\"org\">%1</parameter>%'").arg(org)).value(0),
                     QStringLiteral("1"));

        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange; "
                                           "UPDATE s_content.part_protocol_parameters SET merge_values = true WHERE name = 'org'")));
        ExportRun merged;
        QVERIFY2(merged.run(request(QStringLiteral("merged.zip"), values)), qPrintable(merged.resultMessage));
        QCOMPARE(merged.writtenFiles.size(), 1);
        QCOMPARE(journalRows(), 1);
        QVERIFY(m_db.runSql(QStringLiteral(
            "UPDATE s_content.dict_exchange_protocols SET file_name_template = '{$client}_{DATE:yyyyMMdd}' WHERE id = 1")));

        // Without a work directory nothing is written anywhere.
        ExportRequest nowhere = request(QStringLiteral("nowhere.zip"), values);
        nowhere.workDir.clear();
        ExportRun refused;
        QVERIFY(!refused.run(nowhere));
        QVERIFY(refused.resultMessage.startsWith(u("Ошибка записи данных во временный файл")));
        QVERIFY(refused.writtenFiles.isEmpty());
        QCOMPARE(journalRows(), 1);
    }

    // The wait dialog is asked before every value of a list parameter, the
    // only one too: cancelled, nothing is written and the run says so.
    void cancelIsAskedBeforeEveryListValue()
    {
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange; "
                                           "UPDATE s_content.part_protocol_parameters SET merge_values = false WHERE name = 'org'")));
        QObject hook;
        connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, &hook,
                [](qlonglong, bool *running, bool) { *running = false; }, Qt::DirectConnection);
        ExportRun one;
        QVERIFY(!one.run(request(QStringLiteral("one.zip"),
                                 {{QStringLiteral("client"), u("Петров")},
                                  {QStringLiteral("org"), QVariantList{QStringLiteral("11")}}})));
        QCOMPARE(one.resultMessage, u("Обработка прервана пользователем"));
        QVERIFY(one.writtenFiles.isEmpty());
        QCOMPARE(journalRows(), 0);
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.part_protocol_parameters SET merge_values = true WHERE name = 'org'")));
    }

    // A name the user chose: one export is written under it (a package
    // still, readable and journaled under that name); several exports need a
    // file each, named by the template, and the message says so.
    void chosenFileNameIsKept()
    {
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        ExportRequest one = request(QStringLiteral("pkg1.zip"), {{QStringLiteral("client"), u("Иванов")}});
        one.fileNameChosen = true;
        ExportRun run;
        QVERIFY2(run.run(one), qPrintable(run.resultMessage));
        QCOMPARE(run.writtenFiles, QStringList{dir.filePath(QStringLiteral("pkg1.zip"))});
        QCOMPARE(run.resultMessage, u("Выгрузка выполнена успешно!"));
        checkPackage(dir.filePath(QStringLiteral("pkg1.zip")), nullptr);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_db.query(QStringLiteral("SELECT file_name FROM s_content.func_data_exchange")),
                 QStringList{dir.filePath(QStringLiteral("pkg1.zip"))});

        QVERIFY(m_db.runSql(QStringLiteral(
            "UPDATE s_content.dict_exchange_protocols SET file_name_template = '{$client}_{$org}' WHERE id = 1; "
            "UPDATE s_content.part_protocol_parameters SET merge_values = false WHERE name = 'org'")));
        ExportRequest several = request(QStringLiteral("pkg2.zip"),
                                        {{QStringLiteral("client"), u("Сидоров")},
                                         {QStringLiteral("org"), QVariantList{QStringLiteral("21"), QStringLiteral("22")}}});
        several.fileNameChosen = true;
        ExportRun split;
        const bool written = split.run(several);
        QVERIFY(m_db.runSql(QStringLiteral(
            "UPDATE s_content.dict_exchange_protocols SET file_name_template = '{$client}_{DATE:yyyyMMdd}' WHERE id = 1; "
            "UPDATE s_content.part_protocol_parameters SET merge_values = true WHERE name = 'org'")));
        QVERIFY2(written, qPrintable(split.resultMessage));
        QCOMPARE(split.writtenFiles, (QStringList{dir.filePath(u("Сидоров_21.zip")), dir.filePath(u("Сидоров_22.zip"))}));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("pkg2.zip"))));
        QCOMPARE(split.resultMessage, u("Выгрузка выполнена успешно!\nВыгрузок несколько: файлы названы по шаблону "
                                        "протокола (Сидоров_21.zip, Сидоров_22.zip)."));
    }

    // A value with a quote selects exactly the records that have it, through
    // the translator and PostgreSQL; the free choice export writes them.
    void conditionWithAQuoteSelectsExactly()
    {
        QVERIFY(m_db.runSql(u("INSERT INTO s_content.dict_organizations (name, inn) VALUES "
                              "('O''Brien', '1'), ('O''Brien Ltd', '2'), ('OBrien', '3'), ('x'' OR ''1''=''1', '4')")));
        const DBTablePointer table = objectTranslator->getDBTable(u("Организации"));
        QVERIFY(table);
        struct Case
        {
            QString comparison, value;
            QStringList names;
        };
        const QList<Case> cases{
            {QStringLiteral("="), QStringLiteral("O'Brien"), {QStringLiteral("O'Brien")}},
            {QStringLiteral("LIKE"), QStringLiteral("O'Brien%"), {QStringLiteral("O'Brien"), QStringLiteral("O'Brien Ltd")}},
            {QStringLiteral("="), QStringLiteral("x' OR '1'='1"), {QStringLiteral("x' OR '1'='1")}},
            {QStringLiteral("IN"), QStringLiteral("(O'Brien,OBrien)"), {QStringLiteral("O'Brien"), QStringLiteral("OBrien")}}};
        for (const Case &c : cases) {
            QString error;
            const QString query = SelectionQuery::selectQuery(table->getTypeNameFull(), u("Организации"), table->getListFields(),
                                                              {{u("Наименование"), c.comparison, c.value}}, &error);
            QVERIFY2(!query.isEmpty(), qPrintable(error));
            const QStringList fields = table->getListFields();
            const QueryExecutor::QueryResult result = queryExecutor->execQuery(
                query, QueryExecutor::QueryParams(4), false, QueryBindValueList(), QueryBindValueList(), true);
            QVERIFY2(result.result, qPrintable(query + "\n" + result.errorStr));
            QStringList names;
            // The inserted names among the cells of each selected row.
            const QStringList inserted{QStringLiteral("O'Brien"), QStringLiteral("O'Brien Ltd"), QStringLiteral("OBrien"),
                                       QStringLiteral("x' OR '1'='1")};
            for (const QVariant &record : result.mapRecords()) {
                const QVariantMap cells = record.toMap();
                for (const QVariant &cell : cells) {
                    const QString value = cell.type() == QVariant::Map ? cell.toMap().value(QStringLiteral("vl")).toString()
                                                                       : cell.toString();
                    // A row's name comes as its value and its view: once a row.
                    if (inserted.contains(value)) {
                        names << value;
                        break;
                    }
                }
            }
            names.removeAll(QString());
            names.sort();
            QStringList expected = c.names;
            expected.sort();
            QCOMPARE(names, expected);
        }

        QString error;
        ExportRequest free = request(QStringLiteral("free.xml"), {});
        free.freeChoice = true;
        free.xsd = false;
        free.protocolId = 0;
        free.freeChoiceRules = {QVariantMap{
            {QStringLiteral("rule"), u("Организации")},
            {QStringLiteral("query"), SelectionQuery::selectQuery(table->getTypeNameFull(), u("Организации"), table->getListFields(),
                                                                  {{u("Наименование"), QStringLiteral("="), QStringLiteral("O'Brien")}},
                                                                  &error)}}};
        ExportRun run;
        QVERIFY2(run.run(free), qPrintable(run.resultMessage));
        QFile file(dir.filePath(QStringLiteral("free.xml")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("O'Brien")) || text.contains(QStringLiteral("O&apos;Brien")), qPrintable(text.left(2000)));
        QVERIFY(!text.contains(QStringLiteral("OBrien")));
        QVERIFY(!text.contains(QStringLiteral("Brien Ltd")));
    }

    // The panel shows the protocol's parameters of its direction: the
    // demo's "org" is asked on export only, "client" both ways.
    void parametersOfTheDirection_data()
    {
        QTest::addColumn<bool>("forExport");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("export") << true << QStringList{QStringLiteral("client"), QStringLiteral("org")};
        QTest::newRow("import") << false << QStringList{QStringLiteral("client")};
    }

    void parametersOfTheDirection()
    {
        QFETCH(bool, forExport);
        QFETCH(QStringList, names);
        ParametersViewWidget panel;
        panel.setExportMode(forExport);
        panel.setProtocol(1, QVariantMap());
        QStringList shown = panel.getParameterValues(false).keys();
        shown.sort();
        QCOMPARE(shown, names);
    }

    // Parameters that cannot be read (their table held by another session,
    // the statement timed out) are not all given: the panel kept the rows
    // it showed before (none, or another protocol's), so a protocol whose
    // required "client" was never asked counted as filled and the export
    // ran without it. A read that succeeds again gives the rows back.
    void parametersThatCannotBeReadAreNotFilled()
    {
        Boxes boxes;
        ParametersViewWidget panel;
        panel.setProtocol(0, QVariantMap());
        QVERIFY(dbUtils->execQuery(QStringLiteral("SET statement_timeout = '300ms'")));
        {
            zvtest::TableLock lock(m_db.name(), QStringLiteral("s_content.part_protocol_parameters"));
            QVERIFY2(lock.held(), qPrintable(lock.error()));
            panel.setProtocol(1, QVariantMap());
        }
        QVERIFY(dbUtils->execQuery(QStringLiteral("RESET statement_timeout")));
        QVERIFY(boxes.errors.contains(u("Ошибка получения параметров протокола.")));
        panel.getParameterValues(false);
        QVERIFY(!panel.isRequiredParametersFilled());
        panel.setProtocol(1, QVariantMap());
        QCOMPARE(panel.getParametersCount(), 2);
        QVERIFY(panel.setParameterValue(QStringLiteral("client"), u("Сидоров"), u("Сидоров")));
        panel.getParameterValues(false);
        QVERIFY(panel.isRequiredParametersFilled());
    }

    // The panel's values saved and read back into a new panel, every one
    // with its type; a damaged file leaves the values as they were.
    void parameterFileThroughThePanel()
    {
        // The demo's parameter types ("Строка", "Число") have value types
        // with an editor kind.
        for (const char *typeName : {"Строка", "Число", "Булево", "Дата"}) {
            const QString alias = ParametersViewWidget::typeAliasForTypeName(u(typeName));
            QVERIFY2(!alias.isEmpty(), typeName);
            QVERIFY2(!ParametersViewWidget::valueField(alias).fieldType.editType.isEmpty(), qPrintable(alias));
        }
        ParametersViewWidget panel;
        panel.setProtocol(1, QVariantMap());
        QCOMPARE(panel.getParametersCount(), 2);
        panel.getParameterValues(false);
        QVERIFY(!panel.isRequiredParametersFilled()); // "client" is required
        const QVariantList orgs{QVariant::fromValue<qulonglong>(1), QVariant::fromValue<qulonglong>(2),
                                QVariant::fromValue<qulonglong>(3)};
        QVERIFY(panel.setParameterValue(QStringLiteral("client"), u("Сидоров"), u("Сидоров")));
        QVERIFY(panel.setParameterValue(QStringLiteral("org"), orgs, QStringLiteral("1, 2, 3")));
        const QVariantMap values = panel.getParameterValues(false);
        QVERIFY(panel.isRequiredParametersFilled());
        QCOMPARE(values.value(QStringLiteral("client")), QVariant(u("Сидоров")));
        QCOMPARE(values.value(QStringLiteral("org")), QVariant(orgs));
        const QString path = dir.filePath(QStringLiteral("values.par"));
        QVERIFY(panel.saveToFile(path));
        // A file that cannot be written is not told as saved (the panel's
        // button then shows why), and the file saved before stays whole.
        QVERIFY(!panel.saveToFile(dir.filePath(QStringLiteral("missing/values.par"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("taken.par"))));
        QVERIFY(!panel.saveToFile(dir.filePath(QStringLiteral("taken.par"))));

        ParametersViewWidget other;
        other.setProtocol(1, QVariantMap());
        QSignalSpy changed(&other, &ParametersViewWidget::parameterValueChanged);
        QVERIFY(other.loadFromFile(path));
        QCOMPARE(changed.count(), 1);
        const QVariantMap back = other.getParameterValues(false);
        QCOMPARE(back, values);
        QCOMPARE(back.value(QStringLiteral("org")).toList().first().userType(), int(QMetaType::ULongLong));
        QCOMPARE(other.getParameterValues(true).value(QStringLiteral("org")), QVariant(QStringLiteral("1, 2, 3")));

        QFile whole(path);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        whole.close();
        QVERIFY(other.setParameterValue(QStringLiteral("client"), u("Кузнецов"), u("Кузнецов")));
        for (int cut : {1, 7, int(bytes.size()) / 2, int(bytes.size()) - 1}) {
            const QString damaged = dir.filePath(QStringLiteral("damaged.par"));
            QFile out(damaged);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes.left(cut));
            out.close();
            QVERIFY(!other.loadFromFile(damaged));
            QCOMPARE(other.getParameterValues(false).value(QStringLiteral("client")), QVariant(u("Кузнецов")));
        }
    }

    // The panel's two buttons after their file dialogs: a file that cannot
    // be written is told with its path as text (a path is no markup), and
    // a file larger than a parameter file can be is refused before it is
    // read, the values on screen kept. One of the bound is read.
    void parameterFileButtonsTellTheirFailures()
    {
        Boxes boxes;
        ParametersViewWidget panel;
        panel.setProtocol(1, QVariantMap());
        QVERIFY(panel.setParameterValue(QStringLiteral("client"), u("Сидоров"), u("Сидоров")));
        const QString unwritable = dir.filePath(QStringLiteral("<i>нет</i>/values"));
        QVERIFY(!panel.saveChosenFile(unwritable));
        QCOMPARE(boxes.errors, QStringList{u("Ошибка записи файла параметров <b>%1.par</b>.").arg(unwritable.toHtmlEscaped())});

        // One record whose shown text makes the file a byte past the bound,
        // then a byte short of it (a text's characters take two bytes each).
        const QString path = dir.filePath(QStringLiteral("big.par"));
        const auto writeSized = [&](qint64 size) {
            const qint64 base =
                ParameterFile::write({ParameterFile::Record{QStringLiteral("client"), u("Кузнецов"), QString()}}).size();
            const QByteArray bytes = ParameterFile::write({ParameterFile::Record{
                QStringLiteral("client"), u("Кузнецов"), QString(int((size - base) / 2), QLatin1Char('x'))}});
            QFile file(path);
            return bytes.size() == size && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   file.write(bytes) == bytes.size();
        };
        QVERIFY(writeSized(ParameterFile::MaxFileSize + 1));
        boxes.errors.clear();
        QVERIFY(!panel.loadChosenFile(path));
        QCOMPARE(boxes.errors, QStringList{u("Файл параметров <b>%1</b> больше %2 байт: значения не загружены.")
                                               .arg(path.toHtmlEscaped())
                                               .arg(ParameterFile::MaxFileSize)});
        QCOMPARE(panel.getParameterValues(false).value(QStringLiteral("client")), QVariant(u("Сидоров")));
        QVERIFY(writeSized(ParameterFile::MaxFileSize - 1));
        boxes.errors.clear();
        QVERIFY(panel.loadChosenFile(path));
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(panel.getParameterValues(false).value(QStringLiteral("client")), QVariant(u("Кузнецов")));
        QFile::remove(path);
    }

    // A value whose type has no field editor stays in the list: the value
    // dialog keeps it as a row of its own, and confirming gives it back; a
    // single value is a list of one, a null one an empty list.
    void valuesWithoutAnEditorAreKept()
    {
        FieldInfo field;
        field.fieldType.editType = QStringLiteral("no-such-editor");
        QVERIFY(!FieldEditCreator::findFieldEditCreator(field));
        FieldsDialog dialog(field, nullptr);
        const QVariantList values{QVariant::fromValue<qulonglong>(7), QStringLiteral("O'Brien")};
        dialog.setValues(values);
        QCOMPARE(dialog.rowCount(), 2);
        QCOMPARE(dialog.getValues(), values);
        QCOMPARE(dialog.getView(), QStringLiteral("7, O'Brien"));
        QWidget parent;
        ValueListEditor editor(field, nullptr, &parent);
        editor.setValue(values);
        QCOMPARE(editor.getValue(), QVariant(values));
        QCOMPARE(editor.getView(), QStringLiteral("7, O'Brien"));
        QVERIFY(editor.dialog());
        QCOMPARE(editor.dialog()->getValues(), values);
        editor.setValue(QStringLiteral("один"));
        QCOMPARE(editor.getValue(), QVariant(QVariantList{QStringLiteral("один")}));
        editor.setValue(QVariant());
        QCOMPARE(editor.getValue(), QVariant(QVariantList()));
        editor.setValue(values);
        editor.clean();
        QCOMPARE(editor.getValue(), QVariant(QVariantList()));
        QCOMPARE(editor.getView(), QString());
    }

    // The "*" button of a link value asks before filling the list with every
    // record of the dictionary: "Нет" keeps the rows, "Да" replaces them by
    // one row per record holding its code; an empty dictionary only says so.
    void addAllAsksBeforeReplacingTheRows()
    {
        Answers answers;
        FieldInfo field;
        field.fieldType.editType = QStringLiteral("link");
        field.tableMetaAlias = u("Номенклатура");
        const QueryExecutor::QueryResult all = queryExecutor->execQuery(
            u("SELECT Номенклатура.Код AS Код FROM Справочник.Номенклатура AS Номенклатура "),
            QueryExecutor::QueryParams(3, QStringList{u("Код")}), false, QueryBindValueList(), QueryBindValueList(),
            true, false, DBUtils::defaultConnectionName);
        QVERIFY(all.result);
        QVariantList codes;
        for (const QVariant &record : all.records)
            codes << all.getRecordValue(u("Код"), record);
        QVERIFY(codes.size() > 1);

        FieldsDialog dialog(field, nullptr);
        auto *addAll = dialog.findChild<QToolButton *>(QStringLiteral("addAllButton"));
        QVERIFY(addAll);
        const QVariantList kept{u("оставить")};
        struct Case {
            int answer;
            QVariantList rows;
        };
        for (const Case &c : {Case{0, kept}, Case{1, codes}}) {
            dialog.setValues(kept);
            answers.asked.clear();
            answers.answer = c.answer;
            QTest::mouseClick(addAll, Qt::LeftButton);
            QCOMPARE(answers.asked, QStringList{u("Добавить %1 значений справочника Номенклатура в список?").arg(codes.size())});
            QCOMPARE(dialog.rowCount(), c.rows.size());
            QCOMPARE(dialog.getValues(), c.rows);
        }

        // Only link values have the button.
        FieldInfo text;
        text.fieldType.editType = QStringLiteral("no-such-editor");
        FieldsDialog plain(text, nullptr);
        QVERIFY(!plain.findChild<QToolButton *>(QStringLiteral("addAllButton")));
    }

    // A big editor (formatted text) does not sit in its cell: the cell shows
    // the value's text with the edit icon, a press opens the editor in its
    // pop-up, confirming writes the typed value into the row and closes the
    // cell, cancelling gives the editor back the value it had. The value
    // dialog's rows of such a type are wrapped the same way.
    void bigEditorsOpenInTheirPopup()
    {
        // The platform's own editors, as the program registers them.
        if (FieldEditCreator::getAllFieldEditTypes().isEmpty())
            FieldEditCreator::loadInternalFieldEditCreators();
        const QString typeAlias = QStringLiteral("ФорматированныйТекст");
        const FieldInfo field = ParametersViewWidget::valueField(typeAlias);
        {
            std::unique_ptr<FieldEdit> probe(FieldEditCreator::createFieldEdit(field, nullptr, nullptr, false));
            QVERIFY2(probe && probe->isBigEditor(), qPrintable(field.fieldType.editType + QLatin1Char('|') + field.fieldType.typeAlias
                                                               + QLatin1Char('|') + FieldEditCreator::getAllFieldEditTypes().join(',')));
        }
        ParametersViewWidget panel;
        panel.setProtocol(1, QVariantMap());
        QStandardItemModel *model = panel.getModel();
        QVERIFY(model && model->rowCount() == 2);
        model->item(0, 0)->setData(typeAlias, ParametersViewWidget::ParameterTypeAliasRole);
        panel.resize(700, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto *view = panel.findChild<QTableView *>(QStringLiteral("tvParameters"));
        QVERIFY(view);
        auto *delegate = qobject_cast<ParameterValueDelegate *>(view->itemDelegateForColumn(2));
        QVERIFY(delegate);
        const QModelIndex cell = model->index(0, 2);

        // Opens the cell's editor and its pop-up; the pop-up's editor.
        auto openPopup = [&](QFrame **popup) -> QTextEdit * {
            view->setCurrentIndex(cell);
            view->edit(cell);
            auto *frame = view->findChild<QFrame *>(QStringLiteral("directEditFrame"));
            if (!frame)
                return nullptr;
            auto *mask = frame->findChild<QLabel *>(QStringLiteral("containerFrameLabelMask"));
            *popup = frame->findChild<QFrame *>(QStringLiteral("frameBigEditor"));
            if (!mask || !*popup || (*popup)->isVisible() || !((*popup)->windowFlags() & Qt::SplashScreen))
                return nullptr;
            QTest::mouseClick(mask, Qt::LeftButton);
            if (!(*popup)->isVisible())
                return nullptr;
            return (*popup)->findChild<QTextEdit *>();
        };
        QFrame *popup = nullptr;
        QTextEdit *text = openPopup(&popup);
        QVERIFY(text);
        QVERIFY(text->isVisible());
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("Export note"));
        QTest::mouseClick(popup->findChild<QToolButton *>(QStringLiteral("editOkBigEditButton")), Qt::LeftButton);
        QTRY_VERIFY(!view->findChild<QFrame *>(QStringLiteral("directEditFrame")));
        QCOMPARE(model->item(0, 2)->text(), QStringLiteral("Export note"));
        QVERIFY(model->item(0, 0)->data(ParametersViewWidget::ParameterValueSetRole).toBool());
        QVERIFY(panel.getParameterValues(false).value(QStringLiteral("client")).toString().contains(QStringLiteral("Export note")));

        text = openPopup(&popup);
        QVERIFY(text);
        QVERIFY2(text->toPlainText() == QStringLiteral("Export note"), qPrintable(text->toPlainText()));
        QTest::keyClicks(text, QStringLiteral(" and more"));
        QTest::mouseClick(popup->findChild<QToolButton *>(QStringLiteral("editNoBigEditButton")), Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        QCOMPARE(text->toPlainText(), QStringLiteral("Export note"));
        view->setCurrentIndex(QModelIndex());
        QCOMPARE(model->item(0, 2)->text(), QStringLiteral("Export note"));

        // The value dialog: one wrapped row per value, each opening its own
        // pop-up.
        FieldsDialog dialog(field, nullptr);
        dialog.setValues({u("первое"), u("второе")});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QList<QLabel *> masks = dialog.findChildren<QLabel *>(QStringLiteral("containerFrameLabelMask"));
        QCOMPARE(masks.size(), 2);
        QCOMPARE(masks.at(0)->text(), u("первое"));
        QCOMPARE(masks.at(1)->text(), u("второе"));
        const QList<QFrame *> popups = dialog.findChildren<QFrame *>(QStringLiteral("frameBigEditor"));
        QCOMPARE(popups.size(), 2);
        for (QFrame *p : popups)
            QVERIFY(!p->isVisible());
        QTest::mouseClick(masks.at(1), Qt::LeftButton);
        QFrame *second = nullptr;
        for (QFrame *p : popups)
            if (p->isVisible())
                second = p;
        QVERIFY(second);
        QCOMPARE(second->findChild<QTextEdit *>()->toPlainText(), u("второе"));
        second->findChild<QTextEdit *>()->selectAll();
        QTest::keyClicks(second->findChild<QTextEdit *>(), QStringLiteral("third"));
        QTest::mouseClick(second->findChild<QToolButton *>(QStringLiteral("editOkBigEditButton")), Qt::LeftButton);
        QVERIFY(!second->isVisible());
        QCOMPARE(masks.at(1)->text(), QStringLiteral("third"));
        QCOMPARE(dialog.getView(), u("первое, third"));
        QCOMPARE(dialog.getValues().size(), 2);
    }

    // A condition row: the object, no field, "=" and no value at first; a
    // field of the object chosen empties the value, an unknown one changes
    // nothing; "IN" turns the value into a list of it and back into its
    // first element; other comparisons keep it; the rows of one object give
    // its conditions.
    void conditionRows()
    {
        const ObjectHelper::ObjectInfo organisations = objectHelper->getObjectByAlias(
            u("Организации"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        QVERIFY(organisations.objectId != 0);
        const QStringList fields = WheresTreeWidget::objectFieldAliases(organisations.objectId, organisations.objectPurpose);
        QVERIFY2(fields.contains(u("Наименование")) && fields.contains(u("ИНН")), qPrintable(fields.join(',')));
        WheresTreeWidget tree;
        tree.setColumnCount(4);
        QTreeWidgetItem *row = tree.addCondition(u("Организации"), QString(), QStringLiteral("="), QString(), FieldInfo(),
                                                 {organisations});
        QCOMPARE(row->text(0), u("Организации"));
        QCOMPARE(row->text(1), QString());
        QCOMPARE(row->text(2), QStringLiteral("="));
        QCOMPARE(WheresTreeWidget::getConditionValue(row), QString());
        WheresTreeWidget::setConditionValue(row, QStringLiteral("stale"), QStringLiteral("stale"));
        row->setText(1, u("Наименование"));
        QCOMPARE(WheresTreeWidget::getConditionValue(row), QString());
        WheresTreeWidget::setConditionValue(row, QStringLiteral("kept"), QStringLiteral("kept"));
        row->setText(1, u("НетТакогоПоля"));
        QCOMPARE(WheresTreeWidget::getConditionValue(row), QStringLiteral("kept"));
        row->setText(1, u("Наименование"));

        struct Step
        {
            QString comparison, before, after;
        };
        const QList<Step> steps{{QStringLiteral("IN"), QStringLiteral("O'Brien"), QStringLiteral("(O'Brien)")},
                                {QStringLiteral("="), QStringLiteral("(a,b)"), QStringLiteral("a")},
                                {QStringLiteral("IN"), QString(), QStringLiteral("()")},
                                {QStringLiteral("="), QStringLiteral("()"), QString()},
                                {QStringLiteral("LIKE"), QStringLiteral("v%"), QStringLiteral("v%")},
                                {QStringLiteral("!="), QStringLiteral("v"), QStringLiteral("v")}};
        for (const Step &step : steps) {
            WheresTreeWidget::setConditionValue(row, step.before, step.before);
            row->setText(2, step.comparison);
            QCOMPARE(WheresTreeWidget::getConditionValue(row), step.after);
            QCOMPARE(row->text(3), step.after);
        }
        tree.addCondition(u("Склады"), u("Наименование"), QStringLiteral("="), QString(), FieldInfo(), {});
        WheresTreeWidget::setConditionValue(row, QStringLiteral("O'Brien"), QStringLiteral("O'Brien"));
        row->setText(2, QStringLiteral("="));
        const QList<SelectionQuery::Condition> conditions = tree.conditionsOf(u("Организации"));
        QCOMPARE(conditions.size(), 1);
        QCOMPARE(conditions.first().field, u("Наименование"));
        QCOMPARE(conditions.first().comparison, QStringLiteral("="));
        QCOMPARE(conditions.first().value, QStringLiteral("O'Brien"));
    }

    // An "IN" condition whose values are chosen in the value dialog (the
    // platform's list editor, confirmed through its button) selects the
    // rows that hold one of those values, a quote in one of them too.
    void inConditionFromTheValueDialogSelectsItsValues()
    {
        QVERIFY(m_db.runSql(u("INSERT INTO s_content.dict_organizations (name, inn) VALUES "
                              "('D''Arcy', '11'), ('Darcy', '12'), ('D''Arcy Ltd', '13')")));
        WheresTreeWidget tree;
        DBTablePointer table;
        QTreeWidgetItem *row = organisationsInRow(tree, &table);
        QVERIFY(table);
        WheresTreeWidget::setConditionValue(row, QStringLiteral("(D'Arcy,Darcy)"), QStringLiteral("(D'Arcy,Darcy)"));
        bool shown = false;
        QTimer::singleShot(0, [&shown]() {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                shown = dialog->windowTitle() == u("Выбор значения");
                dialog->accept();
            }
        });
        QVERIFY(QMetaObject::invokeMethod(&tree, "onItemActivated", Qt::DirectConnection, Q_ARG(QTreeWidgetItem *, row),
                                          Q_ARG(int, 3)));
        QVERIFY(shown);
        QString error;
        const QString query = SelectionQuery::selectQuery(table->getTypeNameFull(), u("Организации"), table->getListFields(),
                                                          tree.conditionsOf(u("Организации")), &error);
        QVERIFY2(!query.isEmpty(), qPrintable(error));
        const QStringList names =
            selectedNames(query, {QStringLiteral("D'Arcy"), QStringLiteral("Darcy"), QStringLiteral("D'Arcy Ltd")});
        QVERIFY(m_db.runSql(u("DELETE FROM s_content.dict_organizations WHERE inn IN ('11', '12', '13')")));
        QVERIFY2(names == (QStringList{QStringLiteral("D'Arcy"), QStringLiteral("Darcy")}),
                 qPrintable(names.join('|') + "\n" + query));
    }

    // The value dialog of a row that has a value shows that value, and
    // confirming it unchanged keeps it: the editor was given the value as a
    // query fragment it does not read (a text editor reads none), so it
    // opened empty and "OK" emptied the condition.
    void theValueDialogShowsAndKeepsTheRowsValue()
    {
        WheresTreeWidget tree;
        DBTablePointer table;
        QTreeWidgetItem *row = organisationsInRow(tree, &table);
        QVERIFY(table);
        row->setText(2, QStringLiteral("="));
        WheresTreeWidget::setConditionValue(row, QStringLiteral("O'Brien"), QStringLiteral("O'Brien"));
        QString shown = QStringLiteral("<no dialog>");
        QTimer::singleShot(0, [&shown]() {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                auto *edit = dialog->findChild<FieldEdit *>();
                shown = edit ? edit->getValue().toString() : QStringLiteral("<no editor>");
                dialog->accept();
            }
        });
        QVERIFY(QMetaObject::invokeMethod(&tree, "onItemActivated", Qt::DirectConnection, Q_ARG(QTreeWidgetItem *, row),
                                          Q_ARG(int, 3)));
        QCOMPARE(shown, QStringLiteral("O'Brien"));
        QCOMPARE(WheresTreeWidget::getConditionValue(row), QStringLiteral("O'Brien"));
        QCOMPARE(row->text(3), QStringLiteral("O'Brien"));
    }

    // A value with a comma inside it, chosen in the value dialog of an "IN"
    // row, stays one value of the list: the export selects "Ромашка,
    // филиал" (the list was kept as "(a,b)" and split at every comma, so
    // the export looked for "Ромашка" and "филиал"); the row shows the list
    // and gives the same values to the dialog again.
    void aCommaInsideAListValueIsKept()
    {
        QVERIFY(m_db.runSql(u("INSERT INTO s_content.dict_organizations (name, inn) VALUES "
                              "('Ромашка, филиал', '21'), ('Ромашка', '22'), ('филиал', '23'), ('Darcy', '24')")));
        WheresTreeWidget tree;
        DBTablePointer table;
        QTreeWidgetItem *row = organisationsInRow(tree, &table);
        QVERIFY(table);
        // The dialog, twice: the first time the values are chosen, the
        // second time it is confirmed with what it was given.
        QStringList given;
        const auto chooseIn = [&given](const QStringList &values) {
            QTimer::singleShot(0, [&given, values]() {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                if (auto *edit = dialog->findChild<FieldMultiLineEdit *>()) {
                    given.clear();
                    for (const FieldMultiLineEdit::FieldEditFrame &frame : edit->rows())
                        if (frame.fieldEdit)
                            given << frame.fieldEdit->getValue().toString();
                    if (!values.isEmpty()) {
                        FieldInfo field = edit->getField();
                        field.currentValue = QString::fromUtf8(
                            QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
                        edit->setField(field);
                    }
                }
                dialog->accept();
            });
        };
        chooseIn({u("Ромашка, филиал"), QStringLiteral("Darcy")});
        QVERIFY(QMetaObject::invokeMethod(&tree, "onItemActivated", Qt::DirectConnection, Q_ARG(QTreeWidgetItem *, row),
                                          Q_ARG(int, 3)));
        chooseIn({});
        QVERIFY(QMetaObject::invokeMethod(&tree, "onItemActivated", Qt::DirectConnection, Q_ARG(QTreeWidgetItem *, row),
                                          Q_ARG(int, 3)));
        QString error;
        const QString query = SelectionQuery::selectQuery(table->getTypeNameFull(), u("Организации"), table->getListFields(),
                                                          tree.conditionsOf(u("Организации")), &error);
        const QStringList names =
            query.isEmpty()
                ? QStringList()
                : selectedNames(query, {u("Ромашка, филиал"), u("Ромашка"), u("филиал"), QStringLiteral("Darcy")});
        QVERIFY(m_db.runSql(u("DELETE FROM s_content.dict_organizations WHERE inn IN ('21', '22', '23', '24')")));
        QVERIFY2(!query.isEmpty(), qPrintable(error));
        QCOMPARE(given, (QStringList{u("Ромашка, филиал"), QStringLiteral("Darcy")}));
        QCOMPARE(names, (QStringList{QStringLiteral("Darcy"), u("Ромашка, филиал")}));
        // Back to "=", the first value whole.
        row->setText(2, QStringLiteral("="));
        QCOMPARE(WheresTreeWidget::getConditionValue(row), u("Ромашка, филиал"));
    }

    // A row added with "+" and left empty is no value of the list: a text
    // editor gives an empty text for it, not null, and the list would hold
    // one empty value more (an export more, with the parameter empty). A
    // link editor gives the id 0, no record: the list of organisations
    // "1" and an empty row made two exports, one for the organisation 0,
    // and a dialog confirmed with its one empty row one such export.
    void anEmptyRowIsNoValueOfTheList_data()
    {
        QTest::addColumn<QString>("dictionary");
        QTest::newRow("text") << QString();
        QTest::newRow("link") << u("Организации");
    }

    void anEmptyRowIsNoValueOfTheList()
    {
        QFETCH(QString, dictionary);
        // The platform's field editors, as the program registers them.
        FieldEditCreator::loadImportantInternalFieldEditCreators();
        FieldEditCreator::loadInternalFieldEditCreators();
        FieldInfo field;
        field.fieldType.editType = QStringLiteral("string");
        QVariant value = u("Север");
        if (!dictionary.isEmpty()) {
            // A value of the dictionary's type, as a list parameter of
            // that type describes it; the link editor keeps its record
            // through the GUI helper.
            if (!guiHelper)
                guiHelper = new GuiHelper(nullptr);
            const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(
                dictionary, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
            field = ParametersViewWidget::valueField(objectHelper->getTypeAlias(objectHelper->getTypeIdByTableId(table.objectId)));
            QCOMPARE(field.fieldType.editType, QStringLiteral("link"));
            value = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.dict_organizations")).value(0).toULongLong();
        }
        QVERIFY(FieldEditCreator::findFieldEditCreator(field));
        FieldsDialog dialog(field, nullptr);
        dialog.setValues({value});
        const QString view = dialog.getView();
        dialog.onPlusButton();
        QCOMPARE(dialog.rowCount(), 2);
        QCOMPARE(dialog.getValues(), QVariantList{value});
        QCOMPARE(dialog.getView(), view);
        QVERIFY(!view.isEmpty());
        if (dictionary.isEmpty())
            QCOMPARE(view, u("Север"));
        // The dialog of an empty list: its one row is empty, the list too.
        dialog.setValues({});
        QCOMPARE(dialog.rowCount(), 1);
        QCOMPARE(dialog.getValues(), QVariantList());
    }

    // A required list parameter whose list was emptied (its dialog
    // confirmed with the one empty row) is not given: the empty list
    // counted as a value, and the run made no export at all and said
    // "Выгрузка выполнена успешно!".
    void anEmptyListIsNoValueOfARequiredParameter_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("filled");
        QTest::newRow("emptied") << QVariant(QVariantList()) << QString() << false;
        QTest::newRow("one value") << QVariant(QVariantList{QVariant::fromValue<qulonglong>(1)}) << QStringLiteral("1")
                                   << true;
    }

    void anEmptyListIsNoValueOfARequiredParameter()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QFETCH(bool, filled);
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.part_protocol_parameters SET required = true WHERE name = 'org'")));
        struct Cleanup
        {
            zvtest::TestDatabase &db;
            ~Cleanup()
            {
                db.runSql(QStringLiteral("UPDATE s_content.part_protocol_parameters SET required = false WHERE name = 'org'"));
            }
        } cleanup{m_db};
        ParametersViewWidget panel;
        panel.setProtocol(1, QVariantMap());
        QVERIFY(panel.setParameterValue(QStringLiteral("client"), u("Сидоров"), u("Сидоров")));
        QVERIFY(panel.setParameterValue(QStringLiteral("org"), value, shown));
        const QVariantMap values = panel.getParameterValues(false);
        QCOMPARE(panel.isRequiredParametersFilled(), filled);
        QCOMPARE(values.value(QStringLiteral("org")), value);
    }

    // A required link parameter whose cell was opened and left without a
    // record is not given: the link editor answers the id 0 for it, which
    // counted as a value, so the export ran with the parameter "0".
    void anEmptyLinkIsNoValueOfARequiredParameter()
    {
        FieldEditCreator::loadImportantInternalFieldEditCreators();
        FieldEditCreator::loadInternalFieldEditCreators();
        if (!guiHelper)
            guiHelper = new GuiHelper(nullptr);
        QVERIFY(m_db.runSql(u("INSERT INTO s_content.dict_field_base_types (id, uuid, name) VALUES "
                              "(7790, 'b2d0f37e-0001-4c1a-9a37-000000007790', 'Ссылка на организацию'); "
                              "INSERT INTO s_content.part_protocol_parameters (link, uuid, name, required, is_list, "
                              "merge_values, on_export, on_import, type_id) VALUES (1, "
                              "'d4e0f37e-0002-4c1a-9a37-000000007790', 'buyer', true, false, false, true, true, 7790)")));
        struct Cleanup
        {
            zvtest::TestDatabase &db;
            ~Cleanup()
            {
                db.runSql(QStringLiteral("DELETE FROM s_content.part_protocol_parameters WHERE name = 'buyer'; "
                                         "DELETE FROM s_content.dict_field_base_types WHERE id = 7790"));
            }
        } cleanup{m_db};
        ParametersViewWidget panel;
        panel.setProtocol(1, QVariantMap());
        QVERIFY(panel.setParameterValue(QStringLiteral("client"), u("Сидоров"), u("Сидоров")));
        QStandardItemModel *model = panel.getModel();
        QVERIFY(model);
        int buyer = -1;
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->item(row, 0)->text() == QLatin1String("buyer"))
                buyer = row;
        QVERIFY(buyer >= 0);
        auto *view = panel.findChild<QTableView *>(QStringLiteral("tvParameters"));
        QVERIFY(view);
        panel.show();
        const QModelIndex cell = model->index(buyer, 2);
        view->setCurrentIndex(cell);
        view->edit(cell);
        QVERIFY(view->indexWidget(cell) || view->findChild<QFrame *>(QStringLiteral("directEditFrame")));
        const QVariantMap values = panel.getParameterValues(false);
        QVERIFY(!panel.isRequiredParametersFilled());
        QCOMPARE(values.value(QStringLiteral("buyer")), QVariant(QString()));
    }

    // The options of the platform content forbid what they name: the
    // export (and the fast export with it), the import; the protocol
    // exchange makes the journal row the short one, without protocol and
    // service information.
    void optionsForbid()
    {
        using namespace ExchangePackage;
        objectDataHelper->loadOptions();
        for (const QString &option : {exportForbiddenOption(), fastExportForbiddenOption(), importForbiddenOption(),
                                      protocolExchangeForbiddenOption()}) {
            QVERIFY2(objectHelper->haveOption(option), qPrintable(option));
            QVERIFY(!optionForbids(option));
        }
        const QString e = u("Выгрузка данных"), f = u("Быстрая выгрузка данных"), i = u("Загрузка данных");
        auto offered = [] {
            return ExchangePackage::offeredOperations(optionForbids(exportForbiddenOption()),
                                                      optionForbids(fastExportForbiddenOption()),
                                                      optionForbids(importForbiddenOption()));
        };
        QCOMPARE(offered(), (QStringList{e, f, i}));
        objectHelper->setOptionValue(exportForbiddenOption(), true);
        QCOMPARE(offered(), QStringList{i});
        objectHelper->setOptionValue(exportForbiddenOption(), false);
        objectHelper->setOptionValue(importForbiddenOption(), QStringLiteral("true"));
        QCOMPARE(offered(), (QStringList{e, f}));
        objectHelper->setOptionValue(importForbiddenOption(), false);

        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        ExchangeJournal::ExportRow row;
        row.success = true;
        row.fileName = u("/tmp/a'b.zip");
        row.protocolId = 1;
        row.protocolView = u("Обмен номенклатурой");
        QString error;
        QVERIFY(ExchangeJournal::writeExportRow(row, &error));
        objectHelper->setOptionValue(protocolExchangeForbiddenOption(), true);
        QVERIFY(ExchangeJournal::writeExportRow(row, &error));
        objectHelper->setOptionValue(protocolExchangeForbiddenOption(), false);
        QCOMPARE(m_db.query(QStringLiteral("SELECT coalesce(protocol_id::text, '-') || '|' || coalesce(result, '-') || '|' || "
                                           "(service_info IS NULL) || '|' || file_name || '|' || coalesce(user_id::text, '-') "
                                           "FROM s_content.func_data_exchange ORDER BY id")),
                 (QStringList{u("1|Выгрузка выполнена успешно!|false|/tmp/a'b.zip|1"), u("-|-|true|/tmp/a'b.zip|1")}));
    }

    // An import row names the protocol only when the run's files used one
    // (files without a protocol do not count); its service information
    // lists the files, and reads back with the line breaks of its texts
    // dropped, a file without protocol element coming back with id 0.
    void importRowsNameTheirProtocol()
    {
        const QStringList ids = m_db.query(QStringLiteral("SELECT id FROM s_content.dict_exchange_protocols ORDER BY id LIMIT 2"));
        QCOMPARE(ids.size(), 2);
        const quint64 first = ids.at(0).toULongLong(), second = ids.at(1).toULongLong();
        auto file = [](const QString &name, quint64 protocol) {
            LoadFileManifestInfo f;
            f.name = name;
            f.fileType = QStringLiteral("xml");
            f.protocolId = protocol;
            f.protocolView = QStringLiteral("протокол\n%1").arg(protocol);
            return f;
        };
        const struct {
            QList<LoadFileManifestInfo> files;
            QString protocol;
        } cases[] = {
            {{file(QStringLiteral("a"), first), file(QStringLiteral("b"), second)}, QStringLiteral("-")},
            {{file(QStringLiteral("a"), first), file(QStringLiteral("b"), 0)}, ids.at(0)},
            {{file(QStringLiteral("a"), second), file(QStringLiteral("b"), second)}, ids.at(1)},
            {{}, QStringLiteral("-")},
        };
        for (const auto &c : cases) {
            QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
            QString error;
            QVERIFY2(ExchangeJournal::writeImportRow(c.files, u("/tmp/пакет.zip"), true, QString(), &error), qPrintable(error));
            QCOMPARE(m_db.query(QStringLiteral("SELECT coalesce(protocol_id::text, '-') FROM s_content.func_data_exchange")),
                     QStringList{c.protocol});
            const QString info = m_db.query(QStringLiteral("SELECT translate(service_info, E'\\n', '') FROM s_content.func_data_exchange")).value(0);
            const QList<LoadFileManifestInfo> back = ExchangeJournal::parseImportServiceInfo(info);
            QCOMPARE(back.size(), c.files.size());
            for (int i = 0; i < back.size(); ++i) {
                QCOMPARE(back.at(i).name, c.files.at(i).name);
                QCOMPARE(back.at(i).protocolId, c.files.at(i).protocolId);
                QCOMPARE(back.at(i).protocolView, QString(c.files.at(i).protocolView).remove(QLatin1Char('\n')));
            }
            if (c.files.isEmpty())
                QVERIFY2(!info.contains(QLatin1String("objects")) && info.contains(QLatin1String("<file>")), qPrintable(info));
        }
        const QList<LoadFileManifestInfo> bare = ExchangeJournal::parseImportServiceInfo(
            QStringLiteral("<serviceInfo><objects><object name=\"x\"><fileType>c\nsv</fileType></object></objects></serviceInfo>"));
        QCOMPARE(bare.size(), 1);
        QCOMPARE(bare.first().protocolId, quint64(0));
        QCOMPARE(bare.first().fileType, QStringLiteral("csv"));
        QVERIFY(ExchangeJournal::parseImportServiceInfo(QStringLiteral("<serviceInfo><objects>")).isEmpty());
    }

    // The export window names the file by its choices: CSV, then the
    // archive, then no archive, a name without a suffix; opened on a journal row it shows the row
    // read-only, without the run button.
    void exportWindow()
    {
        auto *window = new ChangeDataWidget(ObjectHelper::ObjectInfo(QStringLiteral("function_item")),
                                            ObjectHelper::ObjectInfo(QStringLiteral("function_tables")));
        auto *name = window->findChild<QLineEdit *>(QStringLiteral("editNameFile"));
        auto *csv = window->findChild<QRadioButton *>(QStringLiteral("rbCsv"));
        auto *archive = window->findChild<QCheckBox *>(QStringLiteral("cbArhive"));
        QVERIFY(name && csv && archive);
        name->setText(QStringLiteral("/d/data.xml"));
        csv->click();
        QCOMPARE(name->text(), QStringLiteral("/d/data.csv"));
        archive->click();
        QCOMPARE(name->text(), QStringLiteral("/d/data.zip"));
        archive->click();
        QCOMPARE(name->text(), QStringLiteral("/d/data.csv"));
        // A name without a suffix gets it with its dot: an archive's name
        // ends in ".zip", which is what makes the export a package.
        name->setText(QStringLiteral("/d/data"));
        archive->click();
        QCOMPARE(name->text(), QStringLiteral("/d/data.zip"));
        delete window;

        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        ExportRequest r = request(QStringLiteral("view.zip"), {{QStringLiteral("client"), u("Орлов")}});
        r.archive = true;
        ExportRun run;
        QVERIFY2(run.run(r), qPrintable(run.resultMessage));
        const quint64 id = m_db.query(QStringLiteral("SELECT id FROM s_content.func_data_exchange")).value(0).toULongLong();
        QVERIFY(id != 0);
        auto *view = new ChangeDataWidget(ObjectHelper::ObjectInfo(QStringLiteral("function_item"), id),
                                          ObjectHelper::ObjectInfo(QStringLiteral("function_tables")));
        QCOMPARE(view->findChild<QLineEdit *>(QStringLiteral("editNameFile"))->text(), run.writtenFiles.value(0));
        QCOMPARE(view->findChild<QLineEdit *>(QStringLiteral("editComment"))->text(), u("проверка"));
        QVERIFY(view->findChild<QCheckBox *>(QStringLiteral("cbArhive"))->isChecked());
        QVERIFY(!view->findChild<QCheckBox *>(QStringLiteral("cbArhive"))->isEnabled());
        QVERIFY(view->findChild<QToolButton *>(QStringLiteral("btnRun"))->isHidden());
        // The record's values are loaded into the table, which stays hidden
        // while the window shows.
        view->show();
        QVERIFY(view->parametersView()->isHidden());
        QStandardItemModel *shown = view->parametersView()->getModel();
        QVERIFY(shown && shown->rowCount() >= 1);
        QCOMPARE(shown->item(0, 0)->text(), QStringLiteral("client"));
        QCOMPARE(shown->item(0, 2)->text(), u("Орлов"));
        QVERIFY(!shown->item(0, 2)->isEditable());
        delete view;

        // With the protocol exchange forbidden only the free choice is left:
        // its page, no CSV, the object tree filled once.
        objectDataHelper->loadOptions();
        objectHelper->setOptionValue(ExchangePackage::protocolExchangeForbiddenOption(), true);
        auto *free = new ChangeDataWidget(ObjectHelper::ObjectInfo(QStringLiteral("function_item")),
                                          ObjectHelper::ObjectInfo(QStringLiteral("function_tables")));
        objectHelper->setOptionValue(ExchangePackage::protocolExchangeForbiddenOption(), false);
        auto *tabs = free->findChild<QTabWidget *>(QStringLiteral("tabTypeUpload"));
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), u("Произвольная"));
        QVERIFY(free->findChild<QRadioButton *>(QStringLiteral("rbCsv"))->isHidden());
        auto *objects = free->findChild<QTreeWidget *>(QStringLiteral("listObjects"));
        QCOMPARE(objects->topLevelItemCount(), 1);
        QTreeWidgetItem *all = objects->topLevelItem(0);
        QCOMPARE(all->text(0), u("Все"));
        QCOMPARE(all->childCount(), 3);
        QStringList aliases;
        for (int i = 0; i < all->child(0)->childCount(); ++i)
            aliases << all->child(0)->child(i)->data(0, Qt::UserRole).toString();
        QVERIFY2(aliases.contains(u("Организации")) && aliases.contains(u("Номенклатура")), qPrintable(aliases.join(',')));
        delete free;
    }

    // The run's messages are shown as they were written: one that looks
    // like markup (a value compared in a statement, a tag in a name) is not
    // read as HTML.
    void theRunsMessagesAreShownAsText()
    {
        auto *window = new ChangeDataWidget(ObjectHelper::ObjectInfo(QStringLiteral("function_item")),
                                            ObjectHelper::ObjectInfo(QStringLiteral("function_tables")));
        const QStringList messages{u("Error: значение <b>Орлов</b> не найдено"), QStringLiteral("WHERE a<b AND c>d"),
                                   QStringLiteral("x &lt; y")};
        for (const QString &message : messages)
            QVERIFY(QMetaObject::invokeMethod(window, "refreshInfoUpload", Qt::DirectConnection, Q_ARG(QString, message)));
        auto *shown = window->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        QVERIFY(shown);
        QCOMPARE(shown->toPlainText(), messages.join(QLatin1Char('\n')));
        // A message of one long word stays one line (broken anywhere, it is
        // laid out again for every line it takes).
        window->resize(600, 400);
        window->show();
        QVERIFY(QMetaObject::invokeMethod(window, "refreshInfoUpload", Qt::DirectConnection,
                                          Q_ARG(QString, QString(20000, QChar(0x436)))));
        QCoreApplication::processEvents();
        QCOMPARE(shown->document()->lastBlock().layout()->lineCount(), 1);
        delete window;
    }

    // The free choice exports no protocol: a required parameter of the
    // protocol chosen on the other page is not asked for (the run goes on
    // to the objects, here none checked).
    void freeChoiceAsksNoParameterOfTheProtocol()
    {
        auto *window = new ChangeDataWidget(ObjectHelper::ObjectInfo(QStringLiteral("function_item")),
                                            ObjectHelper::ObjectInfo(QStringLiteral("function_tables")));
        // The demo protocol asks "client" of an export.
        window->parametersView()->setProtocol(1, QVariantMap());
        window->parametersView()->getParameterValues(false);
        QVERIFY(!window->parametersView()->isRequiredParametersFilled());
        window->findChild<QTabWidget *>(QStringLiteral("tabTypeUpload"))->setCurrentIndex(1);
        Boxes boxes;
        QVERIFY(QMetaObject::invokeMethod(window, "Run2", Qt::DirectConnection));
        const QStringList told = boxes.errors + boxes.infos;
        QVERIFY2(!told.contains(u("Введите значения всех обязательных параметров.")) &&
                     boxes.errors.contains(u("Нет объектов для выгрузки!")),
                 qPrintable(told.join('|')));
        delete window;
    }

    // "GET" of a new item offers the three operations, the export first;
    // cancelled, nothing opens; the export opens the export window.
    void operationChoice()
    {
        loader = new QPluginLoader(systemUtils->getDataDir(0) + QStringLiteral("/plugins/business/libexchangepackagebusinesslogic.so"));
        QVERIFY2(loader->load(), qPrintable(loader->errorString()));
        auto *creator = qobject_cast<BaseBusinessLogicCreator *>(loader->instance());
        QVERIFY(creator);
        QCOMPARE(creator->getDestinationAlias(), u("ОбменДанными"));
        QCOMPARE(creator->getDestinationPurpose(), u("ЭлементФункциональнойЗадачи"));
        const ObjectHelper::ObjectInfo journal = objectHelper->getObjectByAlias(
            u("ОбменДанными"), ObjectHelper::ObjectInfo(QStringLiteral("function_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("function_tables")));
        QVERIFY(journal.objectId != 0);
        std::unique_ptr<BaseBusinessLogic> logic(
            creator->create(ObjectHelper::ObjectInfo(QStringLiteral("function_item")), journal));
        QVERIFY(logic);
        QCOMPARE(logic->objectName(), QStringLiteral("ExchangePackageBusinessLogic"));

        QStringList offered;
        QString title;
        bool accept = false;
        auto answer = [&] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            title = dialog->windowTitle();
            offered = dialog->comboBoxItems();
            if (accept) {
                dialog->setTextValue(u("Выгрузка данных"));
                dialog->accept();
            } else {
                dialog->reject();
            }
            return true;
        };
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            if (answer())
                timer.stop();
        });
        timer.start(50);
        const QWidgetList before = QApplication::topLevelWidgets();
        logic->executeOperation(QStringLiteral("GET"), {});
        QCOMPARE(title, u("Выберите операцию"));
        QCOMPARE(offered, (QStringList{u("Выгрузка данных"), u("Быстрая выгрузка данных"), u("Загрузка данных")}));
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(before.contains(w) || w->objectName() != QLatin1String("ChangeDataWidget"));

        accept = true;
        timer.start(50);
        logic->executeOperation(QStringLiteral("GET"), {});
        QWidget *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->objectName() == QLatin1String("ChangeDataWidget") && w->isVisible())
                window = w;
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), u("Выгрузка данных"));
        window->close();
        QApplication::processEvents();

        // The named operations open their window straight away: the export
        // and the import whatever the options say, the fast export unless
        // its option forbids it. Every window goes away once it is closed.
        using namespace ExchangePackage;
        objectDataHelper->loadOptions();
        auto opened = [&](BaseBusinessLogic *on, const QString &operation, const QString &windowName) -> QWidget * {
            const QWidgetList known = QApplication::topLevelWidgets();
            on->executeOperation(operation, {});
            QWidget *found = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (!known.contains(w) && w->objectName() == windowName && w->isVisible())
                    found = w;
            return found;
        };
        auto closedAway = [](QWidget *w) {
            QPointer<QWidget> guard(w);
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return guard.isNull();
        };
        const struct {
            QString operation, option, windowName;
            bool forbidden, opens;
        } cases[] = {
            {QStringLiteral("uploadOperation"), exportForbiddenOption(), QStringLiteral("ChangeDataWidget"), true, true},
            {QStringLiteral("downloadOperation"), importForbiddenOption(), QStringLiteral("LoadDataWidget"), true, true},
            {QStringLiteral("arbitraryUploadOperation"), fastExportForbiddenOption(), QStringLiteral("ArbitraryUploadWidget"), true, false},
            {QStringLiteral("arbitraryUploadOperation"), fastExportForbiddenOption(), QStringLiteral("ArbitraryUploadWidget"), false, true},
        };
        for (const auto &c : cases) {
            objectHelper->setOptionValue(c.option, c.forbidden);
            QWidget *w = opened(logic.get(), c.operation, c.windowName);
            objectHelper->setOptionValue(c.option, false);
            QVERIFY2(bool(w) == c.opens, qPrintable(c.operation + QLatin1Char(' ') + c.option));
            if (w)
                QVERIFY2(closedAway(w), qPrintable(c.windowName));
        }

        // "GET" on a journal row opens the window of the row's operation
        // without asking.
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        LoadFileManifestInfo file;
        file.name = QStringLiteral("exchange.xml");
        file.fileType = QStringLiteral("xml");
        QString error;
        QVERIFY2(ExchangeJournal::writeImportRow({file}, u("/tmp/строка.zip"), true, QString(), &error), qPrintable(error));
        const quint64 rowId = m_db.query(QStringLiteral("SELECT id FROM s_content.func_data_exchange")).value(0).toULongLong();
        QVERIFY(rowId != 0);
        std::unique_ptr<BaseBusinessLogic> onRow(
            creator->create(ObjectHelper::ObjectInfo(QStringLiteral("function_item"), rowId), journal));
        title.clear();
        timer.start(50);
        QWidget *import = opened(onRow.get(), QStringLiteral("GET"), QStringLiteral("LoadDataWidget"));
        timer.stop();
        QVERIFY(title.isEmpty());
        QVERIFY(import);
        QVERIFY(closedAway(import));
    }

    // The journal is the platform's. The storekeeper,
    // who only reads "ОбменДанными", leaves his export's and his import's
    // row, named by his user record, and no error box. (Last: it turns the rights on for good.)
    void theJournalRowOfAUserWhoOnlyReadsIt()
    {
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        zvtest::actAsTheStorekeeper();
        QVERIFY(!securityHelper->isCurrentUserSuperUser());
        QVERIFY(!securityHelper->isAccessCurrentUserToEntity(QStringLiteral("func_data_exchange"), QStringLiteral("INSERT")));
        Boxes boxes;
        ExchangeJournal::ExportRow row;
        row.success = true;
        row.fileName = u("/tmp/кладовщик.zip");
        row.protocolId = 1;
        row.protocolView = u("Обмен номенклатурой");
        QString error;
        QVERIFY2(ExchangeJournal::writeExportRow(row, &error), qPrintable(error));
        LoadFileManifestInfo file;
        file.name = QStringLiteral("exchange.xml");
        file.fileType = QStringLiteral("xml");
        QVERIFY2(ExchangeJournal::writeImportRow({file}, u("/tmp/кладовщик.zip"), true, QString(), &error),
                 qPrintable(error));
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(boxes.infos, QStringList());
        // Each row names the user who ran it.
        QCOMPARE(m_db.query(QStringLiteral("SELECT operation || '|' || result || '|' || file_name || '|' || "
                                           "coalesce(user_id::text, '-') FROM s_content.func_data_exchange ORDER BY id")),
                 (QStringList{ExchangePackage::exportOperation() + u("|Выгрузка выполнена успешно!|/tmp/кладовщик.zip|2"),
                              ExchangePackage::importOperation() + u("|Загрузка выполнена успешно!|/tmp/кладовщик.zip|2")}));
    }
};

QTEST_MAIN(TestDbExchangePackage)
#include "tst_db_exchangepackage.moc"
