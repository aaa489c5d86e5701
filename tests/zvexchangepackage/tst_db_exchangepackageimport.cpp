// The import half of the exchange procedure on the demo database, with the
// demo's protocol "Перенос номенклатуры" (goods from the demo's structure
// into the same structure): its package imports into the demo with its
// goods emptied and gives them back (same count, names, prices and group
// marks) with a "Загрузка данных" journal row and the counts in the log
// file; a free choice package imports by the rules it carries; a changed
// exchange file is refused by its hash or by its protocol's XSD with the
// reason, and nothing of it is loaded; archives with "../x.xml" or an
// absolute entry are refused and nothing lands outside the temporary
// directory; the first failing file of a package stops the run, later
// files stay unloaded, and the failure is journaled; a CSV file and a file
// of a format of its own (loaded by the protocol's load script) through the
// same run; the fast export of two dictionaries into one package, a single
// one over an existing ".xml" target, and a copy that cannot be made.
#include "exchangedata.h"
#include "exchangejournal.h"
#include "exchangepackage.h"
#include "exportrun.h"
#include "fastexportwindow.h"
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "guihelper.h"
#include "importwindow.h"
#include "fastexport.h"
#include "loadrun.h"
#include "objectdatahelper.h"
#include "objectguihelper/objectguihelper.h"
#include "objecttemplateproperties.h"
#include "objectdatatestenv.h"
#include "packagecheck.h"
#include "parametersviewwidget.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "selectionquery.h"
#include "systemutils.h"
#include "translator.h"
#include "dbtable.h"
#include "usersettings.h"
#include "zip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QPluginLoader>
#include <QPointer>
#include <QTreeWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QXmlStreamWriter>
#include <QtTest>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

bool runTool(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return false;
    if (out)
        *out = process.readAllStandardOutput() + process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every file below a directory, relative to it.
QStringList tree(const QString &directory)
{
    QStringList files;
    QDirIterator it(directory, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(directory).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The messages the program would show.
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

} // namespace

class TestDbExchangePackageImport : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QTemporaryDir dir;
    QString tmp; // the import's temporary directory, inside dir
    static constexpr quint64 transferProtocol = 7701; // "Перенос номенклатуры"

    int goods() { return m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")).value(0).toInt(); }
    QStringList goodsNames()
    {
        return m_db.query(QStringLiteral("SELECT string_agg(name, '|' ORDER BY name) FROM s_content.dict_goods"));
    }
    // Name, price and group mark of every goods item.
    QStringList goodsRows()
    {
        return m_db.query(QStringLiteral("SELECT name || '=' || coalesce(price::text, '-') || '=' || coalesce(is_group, false) "
                                         "FROM s_content.dict_goods ORDER BY name"));
    }
    void emptyGoods()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("TRUNCATE s_content.part_order_lines, s_content.func_orders, "
                                            "s_content.dict_goods CASCADE; DELETE FROM s_content.func_data_exchange"),
                             &error),
                 qPrintable(error));
    }

    // The demo protocol's export of the goods into a package; its exchange
    // file comes back in xml.
    QString exportPackage(const QString &name, QByteArray *xml = nullptr)
    {
        ExportRequest r;
        r.protocolId = transferProtocol;
        r.protocolView = u("Перенос номенклатуры");
        r.fileName = dir.filePath(name + QStringLiteral(".zip"));
        r.xsd = true;
        r.workDir = dir.filePath(QStringLiteral("work"));
        QDir().mkpath(r.workDir);
        ExportRun run;
        if (!run.run(r) || run.writtenFiles.size() != 1) {
            qWarning() << "export failed:" << run.resultMessage;
            return QString();
        }
        const QString written = dir.filePath(name + QStringLiteral("_written.zip"));
        QFile::remove(written);
        QFile::rename(run.writtenFiles.first(), written);
        if (xml)
            runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), written, QStringLiteral("exfiles/exchange.xml")}, xml);
        return written;
    }

    // The goods chosen freely (the rule "Номенклатура" and its table's
    // whole list) exported into the package file, its work files in work.
    QString freeChoicePackage(const QString &file, const QString &work)
    {
        const DBTablePointer table = objectTranslator->getDBTable(u("Номенклатура"));
        if (!table)
            return QString();
        QString error;
        ExportRequest free;
        free.freeChoice = true;
        free.freeChoiceRules = {QVariantMap{
            {QStringLiteral("rule"), u("Номенклатура")},
            {QStringLiteral("query"),
             SelectionQuery::selectQuery(table->getTypeNameFull(), u("Номенклатура"), table->getListFields(), {}, &error)}}};
        free.fileName = dir.filePath(file);
        free.workDir = dir.filePath(work);
        QDir().mkpath(free.workDir);
        ExportRun exported;
        if (!exported.run(free)) {
            qWarning() << "free choice export failed:" << exported.resultMessage;
            return QString();
        }
        return exported.writtenFiles.value(0);
    }

    // A package of the given exchange files under "exfiles" with a manifest
    // listing them in order under the demo protocol.
    QString package(const QString &name, const QList<QPair<QString, QByteArray>> &files)
    {
        const QString work = dir.filePath(name + QStringLiteral("_parts"));
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        QStringList paths, entries;
        for (const auto &file : files) {
            const QString path = work + QLatin1Char('/') + file.first;
            writeAll(path, file.second);
            paths << path;
            entries << ExchangePackage::entryName(path);
        }
        const QString manifest = ExchangePackage::writeManifest(work, {{QStringLiteral("comment"), name}},
                                                                ExchangePackage::protocolUuid(transferProtocol), QStringLiteral("xml"),
                                                                entries, QString());
        const QString zip = dir.filePath(name + QStringLiteral(".zip"));
        QString error;
        if (!ExchangePackage::writePackage(zip, paths, manifest, &error))
            qWarning() << error;
        return zip;
    }

    // The exchange file with a change, and its hash written again so that
    // only the schema can catch it.
    QByteArray rehashed(const QByteArray &xml, const QByteArray &insertion)
    {
        QDomDocument document;
        document.setContent(xml);
        const QByteArray hash = document.documentElement().attribute(QStringLiteral("hash2")).toLatin1();
        QByteArray changed = xml;
        changed.replace(hash, ExchangePackage::hashPlaceholder().toLatin1());
        changed.insert(changed.lastIndexOf("</"), insertion);
        const QString path = dir.filePath(QStringLiteral("rehash.xml"));
        writeAll(path, changed);
        ExchangePackage::writeHashOverPlaceholder(path);
        return readAll(path);
    }

    ImportOptions options(const QString &chosen)
    {
        ImportOptions o;
        o.chosenFile = chosen;
        o.tmpDir = tmp;
        o.logToFile = true;
        return o;
    }

    QStringList journal()
    {
        return m_db.query(QStringLiteral(
            "SELECT operation || '|' || coalesce(protocol_id::text, '-') || '|' || result || '|' || file_name "
            "FROM s_content.func_data_exchange ORDER BY id"));
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QVERIFY(dir.isValid());
        tmp = dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(tmp));
        zvtest::initObjectDataGlobals(0x00ff0000);
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        // The script modules a protocol's load script uses, as the program
        // registers them.
        objectDataHelper->addModulesToScriptHelper();
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        user.appName = QStringLiteral("admin");
        globalProjectSettings.setUser(user);
        globalUserSettings.clearCache();
        createExchangeData();
        // The windows ask their forms through it; no controller answers
        // here, so a test sees what is asked.
        createObjectGuiHelper();
        // The demo's protocol as the demo has it: hashed and checked by a
        // schema.
        QVERIFY(ExchangeData::calcHashProtocol(transferProtocol));
        QVERIFY(!ExportRun::protocolXsd(transferProtocol).isEmpty());
#ifdef ZV_ALIAS_PICKER_FILE
        QPluginLoader picker(QStringLiteral(ZV_ALIAS_PICKER_FILE));
        auto *pickerCreator = qobject_cast<FieldEditCreator *>(picker.instance());
        QVERIFY2(pickerCreator, qPrintable(picker.errorString()));
        FieldEditCreator::addFieldEditCreator(pickerCreator);
#endif
        // The fast export tests below pick the demo's own dictionaries:
        // the project allows every object (the restriction has a test of
        // its own).
        objectDataHelper->loadOptions();
        QVERIFY(objectHelper->haveOption(QStringLiteral("БыстраяВыгрузкаПараметры")));
        objectHelper->setOptionValue(QStringLiteral("БыстраяВыгрузкаПараметры"), QStringLiteral("ВсеОбъекты"));
        QVERIFY2(m_db.runSql(QStringLiteral("DROP TABLE IF EXISTS public.saved_goods; CREATE TABLE public.saved_goods AS SELECT * FROM s_content.dict_goods"), &error),
                 qPrintable(error));
    }

    // Every test starts with the demo's goods.
    void init()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("TRUNCATE s_content.part_order_lines, s_content.func_orders, "
                                            "s_content.dict_goods CASCADE; INSERT INTO s_content.dict_goods "
                                            "SELECT * FROM public.saved_goods"),
                             &error),
                 qPrintable(error));
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The export's package into the demo with its goods emptied: the same
    // goods come back, the journal has the run, the log file its counts.
    void packageImportsIntoEmptiedDemo()
    {
        const int count = goods();
        const QStringList names = goodsNames();
        const QStringList rows = goodsRows();
        QVERIFY(count > 0);
        const QString zip = exportPackage(QStringLiteral("all"));
        QVERIFY(!zip.isEmpty());
        emptyGoods();
        QCOMPARE(goods(), 0);

        QString error;
        QList<LoadFileManifestInfo> files = LoadPackage::listFiles(zip, tmp, &error);
        QVERIFY2(files.size() == 1, qPrintable(error));
        QCOMPARE(files.first().protocolId, transferProtocol);
        QCOMPARE(files.first().fileType, QStringLiteral("xml"));
        QCOMPARE(files.first().file, QStringLiteral("exfiles/exchange.xml"));
        QVERIFY(files.first().filePath.endsWith(QStringLiteral("/exfiles/exchange.xml")));
        QCOMPARE(files.first().xmlValidation, qint16(1));
        QVERIFY(files.first().filePath.startsWith(tmp + QLatin1Char('/')));
        const LoadPackage::XmlFileInfo info = LoadPackage::xmlFileInformation(files.first().filePath);
        QVERIFY2(info.text.contains(u("\nХеш сумма файла верная!\n")), qPrintable(info.text));
        QVERIFY(!info.hashMismatch);

        LoadRun run;
        QVERIFY2(run.run(files, options(zip)), qPrintable(run.resultMessage));
        QCOMPARE(run.resultMessage, u("Загрузка выполнена успешно!"));
        QCOMPARE(goods(), count);
        QCOMPARE(goodsNames(), names);
        QCOMPARE(goodsRows(), rows);
        QVERIFY(run.journaled);
        QCOMPARE(journal(), QStringList{u("Загрузка данных|7701|Загрузка выполнена успешно!|") + zip});
        const QString serviceInfo = m_db.query(QStringLiteral("SELECT replace(service_info, E'\\n', '') FROM s_content.func_data_exchange")).value(0);
        QVERIFY2(serviceInfo.contains(u("<exchangeProtocol id=\"7701\">")), qPrintable(serviceInfo));
        const QString log = QString::fromUtf8(readAll(files.first().logFile));
        QVERIFY2(log.contains(u("Кол-во добавленных записей: %1\n").arg(count)), qPrintable(log));
        QVERIFY2(log.contains(u("Кол-во обновленных записей: 0\n")), qPrintable(log));
    }

    // The same export not archived (a plain ".xml" target) loads back as
    // well: the file's own rules carry the tags its elements are written
    // under (the group mark of the goods goes as "ЭтоГруппа", its rule's
    // property is "ПризнакГруппы").
    // A file written before the rules it carries had their tags (the same
    // export with every "nameTag" taken out of its rules, its hash made
    // anew) loads back as well: its elements are written under the tags of
    // its protocol, which the file names.
    void plainFileImportsIntoEmptiedDemo_data()
    {
        QTest::addColumn<bool>("untagged");
        QTest::newRow("as written now") << false;
        QTest::newRow("written before the rules carried their tags") << true;
    }

    void plainFileImportsIntoEmptiedDemo()
    {
        QFETCH(bool, untagged);
        const QStringList rows = goodsRows();
        ExportRequest r;
        r.protocolId = transferProtocol;
        r.protocolView = u("Перенос номенклатуры");
        r.fileName = dir.filePath(QStringLiteral("plain.xml"));
        QFile::remove(r.fileName);
        r.fileNameChosen = true;
        r.xsd = true;
        r.workDir = dir.filePath(QStringLiteral("work"));
        QDir().mkpath(r.workDir);
        ExportRun exportRun;
        QVERIFY2(exportRun.run(r) && exportRun.writtenFiles.size() == 1, qPrintable(exportRun.resultMessage));
        const QString written = exportRun.writtenFiles.first();
        QVERIFY2(written.endsWith(QStringLiteral(".xml")), qPrintable(written));
        const QByteArray xml = readAll(written);
        QVERIFY2(xml.contains(u("<ЭтоГруппа").toUtf8()), xml.left(2000).constData());
        if (untagged) {
            QString text = QString::fromUtf8(xml);
            const int removed = text.remove(QRegularExpression(QStringLiteral("\\s*<nameTag>[^<]*</nameTag>"))).size();
            QVERIFY(removed < xml.size());
            QDomDocument document;
            QVERIFY(document.setContent(xml));
            const QString hash = document.documentElement().attribute(QStringLiteral("hash2"));
            QVERIFY(!hash.isEmpty());
            text.replace(hash, ExchangePackage::hashPlaceholder());
            QVERIFY(writeAll(written, text.toUtf8()));
            QVERIFY(ExchangePackage::writeHashOverPlaceholder(written));
            QVERIFY(!readAll(written).contains("<nameTag>"));
        }
        emptyGoods();

        QString error;
        QList<LoadFileManifestInfo> files = LoadPackage::listFiles(written, tmp, &error);
        QVERIFY2(files.size() == 1, qPrintable(error));
        LoadRun run;
        QVERIFY2(run.run(files, options(written)), qPrintable(run.resultMessage.replace('\n', QStringLiteral(" / "))));
        QCOMPARE(run.resultMessage, u("Загрузка выполнена успешно!"));
        QCOMPARE(goodsRows(), rows);
    }

    // A changed file: a byte changed under the old hash fails the hash, a
    // change the hash was written again for fails the schema; either is
    // refused with its reason, loads nothing and is journaled.
    void changedFileIsRefused()
    {
        QByteArray xml;
        QVERIFY(!exportPackage(QStringLiteral("source"), &xml).isEmpty());
        QVERIFY(xml.contains(u("Товар").toUtf8()));
        struct Case
        {
            const char *name;
            QByteArray xml;
            QString reason;
        };
        QByteArray spoiled = xml;
        spoiled.replace(u("Товар").toUtf8(), u("Тавар").toUtf8());
        const QByteArray invalid = rehashed(xml, u("<Лишнее>1</Лишнее>").toUtf8());
        QVERIFY(invalid.contains("Лишнее"));
        const QList<Case> cases{{"hash", spoiled, u("Не совпадает хеш сумма файла")},
                                {"schema", invalid, u("НЕ прошел валидацию")}};
        for (const Case &c : cases) {
            emptyGoods();
            const QString zip = package(QString::fromLatin1(c.name), {{QStringLiteral("exchange.xml"), c.xml}});
            QString error;
            QList<LoadFileManifestInfo> files = LoadPackage::listFiles(zip, tmp, &error);
            QVERIFY2(files.size() == 1, qPrintable(error));
            if (QByteArray(c.name) == "hash") {
                // The check reads the file; it does not put the placeholder
                // back into it.
                const QByteArray before = readAll(files.first().filePath);
                const LoadPackage::XmlFileInfo info = LoadPackage::xmlFileInformation(files.first().filePath);
                QVERIFY(info.hashMismatch);
                QVERIFY(info.text.contains(u("Не совпадает хеш сумма файла!")));
                QCOMPARE(readAll(files.first().filePath), before);
            }
            else
                QCOMPARE(files.first().xmlValidation, qint16(0));
            LoadRun run;
            Boxes boxes;
            QVERIFY2(!run.run(files, options(zip)), c.name);
            QVERIFY2(run.journaled, qPrintable(boxes.errors.join('\n')));
            QVERIFY2(run.resultMessage.contains(c.reason), qPrintable(run.resultMessage));
            // The validator's reason is plain text naming the element.
            QVERIFY2(!run.resultMessage.contains(QStringLiteral("<html")), qPrintable(run.resultMessage));
            if (QByteArray(c.name) == "schema")
                QVERIFY2(run.resultMessage.contains(u("Лишнее")), qPrintable(run.resultMessage));
            QCOMPARE(run.failedIndex, 0);
            QCOMPARE(goods(), 0);
            QCOMPARE(journal().join('\n'), u("Загрузка данных|7701|Ошибка при загрузке! %1|%2").arg(run.resultMessage, zip));
            const QString name = m_db.query(QStringLiteral("SELECT name FROM s_content.func_data_exchange")).value(0);
            QVERIFY2(name.size() <= 150 && u("Ошибка при загрузке! %1").arg(run.resultMessage).startsWith(name.left(140)),
                     qPrintable(name));
        }
    }

    // Entries that climb out or are absolute: the archive is refused with
    // the reason and nothing is written, inside or outside.
    void unsafeEntriesAreRefused()
    {
        const QString outside = dir.filePath(QStringLiteral("x.xml"));
        const QString absolute = dir.filePath(QStringLiteral("abs/x.xml"));
        struct Case
        {
            const char *name;
            QString entry;
        };
        const QList<Case> cases{{"dotdot", QStringLiteral("../x.xml")},
                                {"deep", QStringLiteral("exfiles/../../x.xml")},
                                {"absolute", absolute}};
        for (const Case &c : cases) {
            const QString zip = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral("_unsafe.zip"));
            QByteArray out;
            const QString script = QStringLiteral(
                "import sys, zipfile\n"
                "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                "    z.writestr('manifest.xml', '<manifest><files><file><fileType>xml</fileType><file>x.xml</file></file></files></manifest>')\n"
                "    z.writestr(zipfile.ZipInfo(sys.argv[2]), '<Data/>')\n");
            QVERIFY2(runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, zip, c.entry}, &out), out);
            QVERIFY2(runTool(QStringLiteral("unzip"), {QStringLiteral("-l"), zip}, &out), out);
            QVERIFY2(out.contains(c.entry.toUtf8()), out);
            const QStringList before = tree(tmp);
            QString error;
            const QList<LoadFileManifestInfo> files = LoadPackage::listFiles(zip, tmp, &error);
            QVERIFY2(files.isEmpty(), c.name);
            QVERIFY2(error.contains(u("недопустимыми")), qPrintable(error));
            QCOMPARE(tree(tmp), before);
            QVERIFY(!QFileInfo::exists(outside));
            QVERIFY(!QFileInfo::exists(absolute));
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("abs"))));
        }
        // A file that is not there says so, instead of a later "Не выбран
        // файл загрузки".
        QString error;
        QVERIFY(LoadPackage::listFiles(dir.filePath(QStringLiteral("missing.zip")), tmp, &error).isEmpty());
        QVERIFY2(error.contains(u("не найден")), qPrintable(error));
    }

    // The protocol of a manifest entry is found by its UUID as a bound
    // value: a UUID that tries to close the literal finds nothing.
    void protocolFoundByBoundUuid()
    {
        QCOMPARE(LoadPackage::protocolIdByUuid(ExchangePackage::protocolUuid(transferProtocol)), transferProtocol);
        QCOMPARE(LoadPackage::protocolIdByUuid(QStringLiteral("d4e0f37e-0001-4c1a-9a37-000000000001")), quint64(1));
        QCOMPARE(LoadPackage::protocolIdByUuid(QStringLiteral("x' OR '1'='1")), quint64(0));
        QCOMPARE(LoadPackage::protocolIdByUuid(QString()), quint64(0));
    }

    // Three files: the first loads, the second is spoiled and stops the run,
    // the third (which holds one goods item more) is never loaded.
    void firstFailingFileStopsTheRun()
    {
        QByteArray first;
        QVERIFY(!exportPackage(QStringLiteral("first"), &first).isEmpty());
        const int count = goods();
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (name, parent, price, is_group) "
                                           "VALUES ('Сахар', 1, 3.25, false)")));
        QByteArray third;
        QVERIFY(!exportPackage(QStringLiteral("third"), &third).isEmpty());
        QVERIFY(third.contains(u("Сахар").toUtf8()));
        QByteArray spoiled = first;
        spoiled.replace(u("Товар").toUtf8(), u("Тавар").toUtf8());
        emptyGoods();
        const QString zip = package(QStringLiteral("three"), {{QStringLiteral("a.xml"), first},
                                                              {QStringLiteral("b.xml"), spoiled},
                                                              {QStringLiteral("c.xml"), third}});
        QString error;
        QList<LoadFileManifestInfo> files = LoadPackage::listFiles(zip, tmp, &error);
        QCOMPARE(files.size(), 3);
        QStringList names;
        for (const LoadFileManifestInfo &file : files)
            names << file.name;
        QCOMPARE(names, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        LoadRun run;
        QVERIFY(!run.run(files, options(zip)));
        QCOMPARE(run.failedIndex, 1);
        QCOMPARE(goods(), count);
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods WHERE name = 'Сахар'")).value(0),
                 QStringLiteral("0"));
        QCOMPARE(files.at(0).countInserted, count);
        QCOMPARE(files.at(2).countInserted, 0);
        QVERIFY(!QFileInfo::exists(files.at(2).logFile));
        const QStringList rows = journal();
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows.first().startsWith(u("Загрузка данных|7701|Ошибка при загрузке! Не совпадает хеш сумма файла b!")),
                 qPrintable(rows.first()));
    }

    // A cancel of the wait dialog at every point where the run of two files
    // looks for one after the first file is in: the first file's goods
    // stay, nothing of the second one (which adds "Сахар") does, the run
    // says which way it stopped and journals it. Before the second file it
    // is "Опрерация отменена пользователем", inside it "Загрузка прервана
    // пользователем!"; past the last look the second file loads whole.
    void cancelKeepsNothingOfTheFileItStoppedIn()
    {
        QByteArray first;
        QVERIFY(!exportPackage(QStringLiteral("cancel_first"), &first).isEmpty());
        const int count = goods();
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (name, parent, price, is_group) "
                                           "VALUES ('Сахар', 1, 3.25, false)")));
        QByteArray second;
        QVERIFY(!exportPackage(QStringLiteral("cancel_second"), &second).isEmpty());
        const QString zip = package(QStringLiteral("cancel"), {{QStringLiteral("a.xml"), first},
                                                              {QStringLiteral("b.xml"), second}});
        const QString sugar = QStringLiteral("SELECT count(*) FROM s_content.dict_goods WHERE name = 'Сахар'");

        // The wait dialog's answers: "running" until the limit-th look
        // after the first file is in, "cancelled" from then on.
        QList<LoadFileManifestInfo> files;
        int limit = 0, looks = 0;
        QObject hook;
        connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, &hook,
                [&](qlonglong, bool *running, bool) {
                    if (files.isEmpty() || files.first().countInserted == 0)
                        return;
                    ++looks;
                    if (limit > 0 && looks >= limit)
                        *running = false;
                },
                Qt::DirectConnection);
        auto runWith = [&](int cancelAt, LoadRun &run) {
            emptyGoods();
            QString error;
            files = LoadPackage::listFiles(zip, tmp, &error);
            limit = cancelAt;
            looks = 0;
            return run.run(files, options(zip));
        };

        LoadRun whole;
        QVERIFY2(runWith(0, whole), qPrintable(whole.resultMessage));
        QVERIFY(!whole.cancelled);
        QCOMPARE(m_db.query(sugar).value(0), QStringLiteral("1"));
        const int total = looks;
        QVERIFY2(total >= 3, qPrintable(QString::number(total)));

        for (int k = 1; k <= total; ++k) {
            LoadRun run;
            QVERIFY2(!runWith(k, run), qPrintable(QStringLiteral("look %1").arg(k)));
            const QString reason = k == 1 ? u("Опрерация отменена пользователем") : u("Загрузка прервана пользователем!");
            QCOMPARE(run.resultMessage, reason);
            QVERIFY(run.cancelled);
            QCOMPARE(run.failedIndex, 1);
            QCOMPARE(goods(), count);
            QVERIFY2(m_db.query(sugar).value(0) == QStringLiteral("0"), qPrintable(QStringLiteral("look %1").arg(k)));
            QVERIFY(run.journaled);
            QCOMPARE(journal(), QStringList{u("Загрузка данных|7701|Ошибка при загрузке! %1|%2").arg(reason, zip)});
        }
    }

    // Nothing to load, or an entry with neither a file nor a package name:
    // "Не выбран файл загрузки", and no journal row.
    void missingFilesWriteNoRow()
    {
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        QList<LoadFileManifestInfo> none;
        LoadRun run;
        QVERIFY(!run.run(none, options(QString())));
        QCOMPARE(run.resultMessage, u("Не выбран файл загрузки"));
        QList<LoadFileManifestInfo> lacking{LoadFileManifestInfo()};
        lacking.first().fileType = QStringLiteral("xml");
        QVERIFY(!run.run(lacking, options(QStringLiteral("p.zip"))));
        QCOMPARE(run.resultMessage, u("Не выбран файл загрузки"));
        QCOMPARE(journal(), QStringList());
    }

    // A free choice package carries its rules and no protocol: the run
    // reads them from the file and gives the goods back, journaled without
    // a protocol. A manifest entry the package lacks and a prepared file
    // gone since stop the run with their names, are journaled, and load
    // nothing.
    void freeChoicePackageImportsByItsOwnRules()
    {
        const QStringList rows = goodsRows();
        QString error;
        const QString zip = freeChoicePackage(QStringLiteral("free.zip"), QStringLiteral("work"));
        QVERIFY(!zip.isEmpty());
        emptyGoods();

        QList<LoadFileManifestInfo> files = LoadPackage::listFiles(zip, tmp, &error);
        QVERIFY2(files.size() == 1, qPrintable(error));
        QCOMPARE(files.first().protocolId, quint64(0));
        const LoadFileManifestInfo loaded = files.first();
        LoadRun run;
        QVERIFY2(run.run(files, options(zip)), qPrintable(run.resultMessage));
        QCOMPARE(goodsRows(), rows);
        QCOMPARE(journal(), QStringList{u("Загрузка данных|-|Загрузка выполнена успешно!|") + zip});

        struct Case
        {
            const char *name;
            QString filePath, file, reason;
        };
        const QList<Case> cases{
            {"lacking", QString(), QStringLiteral("exfiles/gone.xml"),
             u("В пакете нет файла exfiles/gone.xml, указанного в его описании (manifest.xml).")},
            {"gone", dir.filePath(QStringLiteral("gone/exchange.xml")), QStringLiteral("exfiles/exchange.xml"),
             u("Не найден файл %1.").arg(dir.filePath(QStringLiteral("gone/exchange.xml")))}};
        for (const Case &c : cases) {
            emptyGoods();
            LoadFileManifestInfo missing = loaded;
            missing.filePath = c.filePath;
            missing.file = c.file;
            QList<LoadFileManifestInfo> list{missing, loaded};
            LoadRun stopped;
            QVERIFY2(!stopped.run(list, options(zip)), c.name);
            QCOMPARE(stopped.resultMessage, c.reason);
            QCOMPARE(stopped.failedIndex, 0);
            QVERIFY(stopped.journaled);
            QCOMPARE(journal(), QStringList{u("Загрузка данных|-|Ошибка при загрузке! %1|%2").arg(c.reason, zip)});
            QCOMPARE(goods(), 0);
        }
    }

    // A manifest that names one data file several times (by the same name,
    // or by its name and a shorter ending of it) is refused with its reason
    // and nothing is imported; a run handed one file twice imports nothing
    // either. Each file of a package is imported once.
    void fileNamedTwiceIsImportedOnce()
    {
        QString error;
        const QString zip = freeChoicePackage(QStringLiteral("once.zip"), QStringLiteral("once"));
        QVERIFY(!zip.isEmpty());
        const int rows = goods();
        QVERIFY(rows > 0);
        const LoadPackage::PreparedFiles prepared = LoadPackage::prepareFiles(zip, tmp);
        QCOMPARE(prepared.paths.size(), 1);
        QFile data(prepared.paths.first());
        QVERIFY(data.open(QIODevice::ReadOnly));
        const QByteArray exchangeXml = data.readAll();
        const QString entry = QStringLiteral("exfiles/") + QFileInfo(prepared.paths.first()).fileName();

        struct Case
        {
            const char *name;
            QStringList entries;
        };
        const QList<Case> cases{{"one name three times", {entry, entry, entry}},
                                {"a name and its ending", {entry, QFileInfo(entry).fileName()}}};
        for (const Case &c : cases) {
            emptyGoods();
            const QString hostile = dir.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_'))
                                                 + QStringLiteral(".zip"));
            QVERIFY(Zip::writeFiles(hostile, {{entry, exchangeXml},
                                              {QStringLiteral("manifest.xml"),
                                               ExchangePackage::manifestDocument({}, QString(), QStringLiteral("xml"),
                                                                                 c.entries, QString())}}));
            QList<LoadFileManifestInfo> files = LoadPackage::listFiles(hostile, tmp, &error);
            QVERIFY2(files.isEmpty(), c.name);
            QVERIFY2(error.startsWith(u("Файл описания пакета manifest.xml в архиве %1 поврежден: ").arg(hostile)),
                     qPrintable(error));
            QVERIFY2(error.contains(u("назван в нём дважды")) && error.contains(entry), qPrintable(error));
            QCOMPARE(goods(), 0);
        }

        // The honest package's one file, handed to the run twice.
        emptyGoods();
        QList<LoadFileManifestInfo> files = LoadPackage::listFiles(zip, tmp, &error);
        QCOMPARE(files.size(), 1);
        QList<LoadFileManifestInfo> twice{files.first(), files.first()};
        LoadRun run;
        QVERIFY(!run.run(twice, options(zip)));
        QVERIFY2(run.resultMessage.contains(u("дважды")), qPrintable(run.resultMessage));
        QCOMPARE(goods(), 0);
        QVERIFY2(run.run(files, options(zip)), qPrintable(run.resultMessage));
        QCOMPARE(goods(), rows);
    }

    // A file that carries rules of version 2.0 with a whole-import script:
    // under such rules the script does not run, so the run reads the file
    // and writes its goods (a reader left without the file imported
    // nothing and told success).
    void aFileOfVersion20RulesIsReadThoughItsRulesHaveAScript()
    {
        emptyGoods();
        QScopedPointer<ExchangeData::RulesExchange> rules(objectExchangeData->getRulesExchangeOnProtocols(transferProtocol));
        QVERIFY(rules);
        QString rule;
        for (auto it = rules->rules.cbegin(); it != rules->rules.cend(); ++it)
            if (it.value() && it.value()->receiver.endsWith(u("Номенклатура")))
                rule = it.key();
        QVERIFY2(!rule.isEmpty(), qPrintable(QStringList(rules->rules.keys()).join(',')));
        rules->versionRules = QStringLiteral("2.0");
        rules->scriptDownloadData = QStringLiteral("objectParameters.abort = true; objectParameters.textInfo = 'script';");
        const QString xml = dir.filePath(QStringLiteral("rules20/exchange.xml"));
        QVERIFY(QDir().mkpath(QFileInfo(xml).absolutePath()));
        QFile out(xml);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        {
            QXmlStreamWriter writer(&out);
            writer.setCodec("UTF-8");
            writer.writeStartDocument();
            writer.writeStartElement(QStringLiteral("root"));
            writer.writeEmptyElement(QStringLiteral("packageInfo"));
            QVERIFY(objectExchangeData->createXMLOnRulesExchange(writer, rules.data()));
            writer.writeStartElement(QStringLiteral("content"));
            writer.writeStartElement(QStringLiteral("data"));
            writer.writeAttribute(QStringLiteral("name"), rule);
            writer.writeAttribute(QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
            writer.writeStartElement(QStringLiteral("property"));
            writer.writeAttribute(QStringLiteral("name"), u("Наименование"));
            writer.writeTextElement(QStringLiteral("value"), u("Перец из файла"));
            writer.writeEndElement();
            writer.writeEndElement();
            writer.writeEndElement();
            writer.writeEndElement();
            writer.writeEndDocument();
        }
        out.close();
        QString error;
        QList<LoadFileManifestInfo> files = LoadPackage::listFiles(xml, tmp, &error);
        QVERIFY2(files.size() == 1, qPrintable(error));
        files.first().protocolId = 0;
        LoadRun run;
        QVERIFY2(run.run(files, options(xml)), qPrintable(run.resultMessage));
        QCOMPARE(goodsNames(), QStringList{u("Перец из файла")});
    }

    // A CSV file named by the protocol's receiving entity goes through the
    // run by the protocol's rules: new goods inserted, found by their names
    // and updated the second time, the counts in the log file; an empty
    // separator and a missing protocol stop with their reason, journaled.
    void csvFileImportsByItsProtocol()
    {
        emptyGoods();
        const QString csv = dir.filePath(u("csv/Номенклатура.csv"));
        QVERIFY(QDir().mkpath(QFileInfo(csv).absolutePath()));
        QVERIFY(writeAll(csv, u("Наименование;Цена;ПризнакГруппы\r\nСоль;12.50;false\r\n\"Перец; молотый\";88.00;false\r\n"
                                "Специи;;true\r\n").toUtf8()));
        QString error;
        QList<LoadFileManifestInfo> files = LoadPackage::listFiles(csv, tmp, &error);
        QVERIFY2(files.size() == 1, qPrintable(error));
        QCOMPARE(files.first().fileType, QStringLiteral("csv"));
        QCOMPARE(files.first().name, u("Номенклатура"));
        QCOMPARE(files.first().filePath, tmp + u("/Номенклатура.csv"));
        files.first().protocolId = transferProtocol;
        files.first().csvSeparator = QStringLiteral(";");
        files.first().textSeparator = QStringLiteral("\"");
        QFile::remove(files.first().logFile);
        LoadRun run;
        QVERIFY2(run.run(files, options(csv)), qPrintable(run.resultMessage));
        const QStringList expected{u("Перец; молотый=88.00=false"), u("Соль=12.50=false"), u("Специи=-=true")};
        QCOMPARE(goodsRows(), expected);
        QCOMPARE(files.first().countInserted, 3);
        QCOMPARE(journal(), QStringList{u("Загрузка данных|7701|Загрузка выполнена успешно!|") + csv});

        // Again: every row found by its name and updated.
        QVERIFY(writeAll(csv, u("Наименование;Цена;ПризнакГруппы\r\nСоль;13.00;false\r\n").toUtf8()));
        QList<LoadFileManifestInfo> again = LoadPackage::listFiles(csv, tmp, &error);
        QCOMPARE(again.size(), 1);
        again.first().protocolId = transferProtocol;
        again.first().csvSeparator = QStringLiteral(";");
        QVERIFY2(run.run(again, options(csv)), qPrintable(run.resultMessage));
        QCOMPARE(again.first().countInserted, 0);
        QCOMPARE(again.first().countUpdated, 1);
        QCOMPARE(goods(), 3);
        QCOMPARE(m_db.query(u("SELECT price::text FROM s_content.dict_goods WHERE name = 'Соль'")), QStringList{QStringLiteral("13.00")});
        const QString log = QString::fromUtf8(readAll(again.first().logFile));
        QVERIFY2(log.contains(u("Загрузка объекта: Номенклатура\nКол-во добавленных записей: 3\nКол-во обновленных записей: 0\n")),
                 qPrintable(log));
        QVERIFY2(log.contains(u("Кол-во добавленных записей: 0\nКол-во обновленных записей: 1\n")), qPrintable(log));
        QVERIFY2(!log.contains(u("пропущенных")), qPrintable(log));

        struct Case
        {
            const char *name;
            quint64 protocol;
            QString separator, reason;
        };
        const QList<Case> refusals{{"separator", transferProtocol, QStringLiteral("  "), u("Разделитель не может быть пустым.")},
                                   {"protocol", 0, QStringLiteral(";"), u("Не выбран протокол обмена.")}};
        for (const Case &c : refusals) {
            QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
            QList<LoadFileManifestInfo> refused = LoadPackage::listFiles(csv, tmp, &error);
            refused.first().protocolId = c.protocol;
            refused.first().csvSeparator = c.separator;
            LoadRun stopped;
            QVERIFY2(!stopped.run(refused, options(csv)), c.name);
            QCOMPARE(stopped.resultMessage, c.reason);
            QCOMPARE(journal().size(), 1);
            QVERIFY2(journal().first().contains(u("|Ошибка при загрузке! %1|").arg(c.reason)), qPrintable(journal().first()));
        }
        QCOMPARE(m_db.query(u("SELECT price::text FROM s_content.dict_goods WHERE name = 'Соль'")), QStringList{QStringLiteral("13.00")});
    }

    // "Отмена" of the run's wait dialog pressed while a CSV file's records
    // are imported stops the run there: nothing of the file stays (its
    // records written before the cancel are rolled back with the rest),
    // the run says it was cancelled and journals it as a failure. The
    // cancel is answered at the first record's look and at the last one's.
    void cancelInsideACsvFileKeepsNothingOfIt_data()
    {
        QTest::addColumn<int>("cancelAt"); // the look after "Импорт данных..." that answers "cancelled"
        QTest::newRow("first record") << 1;
        QTest::newRow("second record") << 2;
    }

    void cancelInsideACsvFileKeepsNothingOfIt()
    {
        QFETCH(int, cancelAt);
        const QString csv = dir.filePath(u("csvcancel/Номенклатура.csv"));
        QVERIFY(QDir().mkpath(QFileInfo(csv).absolutePath()));
        QVERIFY(writeAll(csv, u("Наименование;Цена;ПризнакГруппы\r\nОтменённая1;1.00;false\r\nОтменённая2;2.00;false\r\n").toUtf8()));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        const QStringList before = goodsRows();
        QString error;
        QList<LoadFileManifestInfo> files = LoadPackage::listFiles(csv, tmp, &error);
        QVERIFY2(files.size() == 1, qPrintable(error));
        files.first().protocolId = transferProtocol;
        files.first().csvSeparator = QStringLiteral(";");
        bool importing = false;
        int looks = 0;
        QObject hook;
        connect(systemUtils, &SystemUtils::setupWaitDialogProgressInGui, &hook,
                [&](QString text, qlonglong) { importing = importing || text == u("Импорт данных..."); },
                Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, &hook,
                [&](qlonglong, bool *running, bool) {
                    if (importing && ++looks >= cancelAt)
                        *running = false;
                },
                Qt::DirectConnection);
        LoadRun run;
        QVERIFY2(!run.run(files, options(csv)), qPrintable(run.resultMessage));
        QVERIFY(importing);
        QCOMPARE(run.resultMessage, u("Загрузка прервана пользователем!"));
        QVERIFY(run.cancelled);
        QCOMPARE(run.failedIndex, 0);
        QCOMPARE(goodsRows(), before);
        QVERIFY(run.journaled);
        QCOMPARE(journal(), QStringList{u("Загрузка данных|7701|Ошибка при загрузке! Загрузка прервана пользователем!|") + csv});
    }

    // The window tells a failing run as an information (an error box is
    // kept for a file that cannot be copied or was changed) and journals
    // it: a CSV file without a protocol, one with an empty separator.
    void importWindowTellsFailuresAsInformation()
    {
        const QString csv = dir.filePath(u("csvinfo/Номенклатура.csv"));
        QVERIFY(QDir().mkpath(QFileInfo(csv).absolutePath()));
        QVERIFY(writeAll(csv, u("Наименование;Цена;ПризнакГруппы\r\nСоль;12.50;false\r\n").toUtf8()));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        auto *window = new LoadDataWidget(ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY2(window->chooseFile(csv), qPrintable(window->preparationError()));
        QCOMPARE(window->fileList().value(0).protocolId, quint64(0));
        Boxes boxes;
        window->Run();
        const QString reason = u("Не выбран протокол обмена.");
        QCOMPARE(window->lastResultMessage(), reason);
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(boxes.infos, QStringList{reason});
        QCOMPARE(journal().size(), 1);
        QVERIFY2(journal().first().contains(u("|Ошибка при загрузке! %1|").arg(reason)), qPrintable(journal().first()));
        delete window;

        // A package's CSV file of the protocol with an empty separator: the
        // CSV step tells the reason, the run tells it again as its outcome,
        // and one row journals it.
        const QString zip = dir.filePath(QStringLiteral("csvinfo.zip"));
        QVERIFY(Zip::writeFiles(zip, {{u("exfiles/Номенклатура.csv"), readAll(csv)},
                                      {QStringLiteral("manifest.xml"),
                                       ExchangePackage::manifestDocument({}, ExchangePackage::protocolUuid(transferProtocol),
                                                                         QStringLiteral("csv"), {u("exfiles/Номенклатура.csv")},
                                                                         QStringLiteral(";"))}}));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        window = new LoadDataWidget(ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY2(window->chooseFile(zip), qPrintable(window->preparationError()));
        QCOMPARE(window->fileList().value(0).protocolId, transferProtocol);
        window->findChild<QLineEdit *>(QStringLiteral("leSeparator"))->setText(QStringLiteral("  "));
        Boxes twice;
        window->Run();
        const QString empty = u("Разделитель не может быть пустым.");
        QCOMPARE(twice.errors, QStringList());
        QCOMPARE(twice.infos, (QStringList{empty, empty}));
        QCOMPARE(journal().size(), 1);
        QVERIFY2(journal().first().contains(u("|Ошибка при загрузке! %1|").arg(empty)), qPrintable(journal().first()));

        // The window's slots by name: "loadObject" of that entry tells it
        // twice and journals it; "runCsvImport" is the CSV step alone, which
        // tells it once, leaves the reason and journals nothing.
        LoadFileManifestInfo entry = window->fileList().value(0);
        entry.csvSeparator = QStringLiteral("  ");
        const auto slot = [&](const char *name) {
            bool loaded = true;
            if (!QMetaObject::invokeMethod(window, name, Qt::DirectConnection, Q_RETURN_ARG(bool, loaded),
                                           QGenericArgument("LoadFileManifestInfo&", &entry)))
                qWarning() << "no slot" << name;
            return loaded;
        };
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        Boxes byObject;
        QVERIFY(!slot("loadObject"));
        QCOMPARE(byObject.errors, QStringList());
        QCOMPARE(byObject.infos, (QStringList{empty, empty}));
        QCOMPARE(journal().size(), 1);
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        Boxes byStep;
        QVERIFY(!slot("runCsvImport"));
        QCOMPARE(window->lastResultMessage(), empty);
        QCOMPARE(byStep.errors, QStringList());
        QCOMPARE(byStep.infos, QStringList{empty});
        QCOMPARE(journal().size(), 0);
        delete window;
    }

    // A package's CSV file imported through the window: as the directory
    // export writes it (a value that holds the separator or a quote enclosed
    // in quotes, a value of a spreadsheet export's apostrophe as older
    // packages had it) with the options the window proposes, and as an
    // older writer left it (quotes as data, nothing enclosed) with the text
    // separator the user emptied: every value comes back as it was stored.
    void importWindowReadsThePackagesQuotedValues()
    {
        struct Case
        {
            const char *name;
            bool emptied; // the user empties "Ограничитель текста"
            QString content;
            QStringList rows;
        };
        const QList<Case> cases{
            {"enclosed, proposed", false,
             u("Наименование;Цена;ПризнакГруппы\n\"Перец; молотый\";2.00;false\n"
               "\"Чай \"\"Зелёный\"\"\";3.00;false\n\"'-Соль\";1.00;false\n"),
             {u("-Соль=1.00=false"), u("Перец; молотый=2.00=false"), u("Чай \"Зелёный\"=3.00=false")}},
            {"bare quotes, emptied", true,
             u("Наименование;Цена;ПризнакГруппы\n\"Рога\" и копыта;2.00;false\nЧай \"\"Зелёный\"\";3.00;false\n"
               "\"Соль\";1.00;false\n"),
             {u("\"Рога\" и копыта=2.00=false"), u("\"Соль\"=1.00=false"), u("Чай \"\"Зелёный\"\"=3.00=false")}},
        };
        for (const Case &c : cases) {
            emptyGoods();
            const QString zip = dir.filePath(QStringLiteral("quoted.zip"));
            QFile::remove(zip);
            QVERIFY(Zip::writeFiles(zip, {{u("exfiles/Номенклатура.csv"), QByteArray("\xef\xbb\xbf") + c.content.toUtf8()},
                                          {QStringLiteral("manifest.xml"),
                                           ExchangePackage::manifestDocument({}, ExchangePackage::protocolUuid(transferProtocol),
                                                                             QStringLiteral("csv"), {u("exfiles/Номенклатура.csv")},
                                                                             QStringLiteral(";"))}}));
            QPointer<LoadDataWidget> window = new LoadDataWidget(ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
            QVERIFY2(window->chooseFile(zip), qPrintable(window->preparationError()));
            QCOMPARE(window->fileList().value(0).protocolId, transferProtocol);
            auto *textSeparator = window->findChild<QLineEdit *>(QStringLiteral("leTextSeparator"));
            QVERIFY(textSeparator && !textSeparator->isHidden());
            QCOMPARE(textSeparator->text(), QStringLiteral("\""));
            if (c.emptied)
                textSeparator->clear();
            Boxes boxes;
            window->Run();
            QVERIFY2(boxes.infos.contains(u("Загрузка выполнена успешно!")), qPrintable(boxes.infos.join('|') + c.name));
            QVERIFY2(goodsRows() == c.rows, qPrintable(goodsRows().join('|') + c.name));
            QCOMPARE(window->fileList().value(0).textSeparator, c.emptied ? QString() : QStringLiteral("\""));
            if (window)
                delete window;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The CSV options (separators, "Очистить перед загрузкой") show for a
    // CSV file only: a file of another kind shown after a CSV one hides
    // them, as an exchange XML file does, instead of leaving the CSV file's
    // separators up where nothing reads them.
    void csvOptionsShowForACsvFileOnly_data()
    {
        QTest::addColumn<QString>("second"); // the file chosen after a CSV one
        QTest::addColumn<bool>("shown");
        QTest::newRow("another CSV file") << u("ещё/Номенклатура.csv") << true;
        QTest::newRow("a CSV file named in capitals") << u("ещё/Номенклатура.CSV") << true;
        QTest::newRow("a file of its own format") << u("данные.txt") << false;
        QTest::newRow("an exchange XML file") << u("данные.xml") << false;
    }

    void csvOptionsShowForACsvFileOnly()
    {
        QFETCH(QString, second);
        QFETCH(bool, shown);
        const QString csv = dir.filePath(u("view/Номенклатура.csv"));
        const QString other = dir.filePath(u("view/") + second);
        QVERIFY(QDir().mkpath(QFileInfo(other).absolutePath()));
        QVERIFY(writeAll(csv, u("Наименование;Цена\r\nСоль;1.00\r\n").toUtf8()));
        QVERIFY(writeAll(other, other.endsWith(QLatin1String(".xml")) ? QByteArray("<root/>")
                                                                       : u("Наименование;Цена\r\nПерец;2.00\r\n").toUtf8()));
        QPointer<LoadDataWidget> window = new LoadDataWidget(ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        auto *separator = window->findChild<QLineEdit *>(QStringLiteral("leSeparator"));
        auto *textSeparator = window->findChild<QLineEdit *>(QStringLiteral("leTextSeparator"));
        auto *clear = window->findChild<QCheckBox *>(QStringLiteral("cbClearBeforeLoad"));
        QVERIFY(separator && textSeparator && clear);
        QVERIFY2(window->chooseFile(csv), qPrintable(window->preparationError()));
        QVERIFY(!separator->isHidden() && !textSeparator->isHidden() && !clear->isHidden());
        QCOMPARE(separator->text(), QStringLiteral(";"));
        QCOMPARE(textSeparator->text(), QStringLiteral("\""));
        window->chooseFile(other);
        QCOMPARE(!separator->isHidden(), shown);
        QCOMPARE(!textSeparator->isHidden(), shown);
        QCOMPARE(!clear->isHidden(), shown);
        delete window.data();
    }

    // While a run imports a file of a package, that file is the shown one
    // (its options, protocol and parameters in the window).
    void importWindowShowsTheFileItImports()
    {
        QByteArray content;
        QVERIFY(!exportPackage(QStringLiteral("shown"), &content).isEmpty());
        const QString zip = package(QStringLiteral("shown2"), {{QStringLiteral("a.xml"), content},
                                                              {QStringLiteral("b.xml"), content}});
        QPointer<LoadDataWidget> window = new LoadDataWidget(ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY2(window->chooseFile(zip), qPrintable(window->preparationError()));
        QCOMPARE(window->fileList().size(), 2);
        auto *shown = window->findChild<QComboBox *>(QStringLiteral("cbFileInfo"));
        QVERIFY(shown);
        QList<int> seen;
        QObject hook;
        connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, &hook,
                [&](qlonglong, bool *, bool) {
                    if (!window.isNull() && (seen.isEmpty() || seen.last() != shown->currentIndex()))
                        seen << shown->currentIndex();
                },
                Qt::DirectConnection);
        Boxes boxes;
        window->Run();
        QVERIFY2(boxes.infos.contains(u("Загрузка выполнена успешно!")), qPrintable(boxes.infos.join('|')));
        QCOMPARE(seen, (QList<int>{0, 1}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }


    // A file of a package that the user never showed is imported with the
    // parameters its protocol's table gives it when the run shows it: a
    // required one left empty refuses that file, as it refuses the shown
    // one. Here the second file is of the demo protocol, which asks
    // "client" of an import.
    void requiredParameterOfAFileNeverShownIsAsked()
    {
        QByteArray content;
        QVERIFY(!exportPackage(QStringLiteral("unshown"), &content).isEmpty());
        const QString demoUuid = ExchangePackage::protocolUuid(1);
        QVERIFY(!demoUuid.isEmpty());
        const QString manifest = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest><packageInfo/><files>"
            "<file><protocolUuid>%1</protocolUuid><fileType>xml</fileType><file>exfiles/a.xml</file></file>"
            "<file><protocolUuid>%2</protocolUuid><fileType>xml</fileType><file>exfiles/b.xml</file></file>"
            "</files></manifest>")
                                     .arg(ExchangePackage::protocolUuid(transferProtocol), demoUuid);
        const QString zip = dir.filePath(QStringLiteral("unshown2.zip"));
        QVERIFY(Zip::writeFiles(zip, {{QStringLiteral("exfiles/a.xml"), content},
                                      {QStringLiteral("exfiles/b.xml"), content},
                                      {QStringLiteral("manifest.xml"), manifest.toUtf8()}}));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        QPointer<LoadDataWidget> window = new LoadDataWidget(ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY2(window->chooseFile(zip), qPrintable(window->preparationError()));
        QCOMPARE(window->fileList().size(), 2);
        QCOMPARE(window->fileList().at(0).protocolId, transferProtocol);
        QCOMPARE(window->fileList().at(1).protocolId, quint64(1));
        Boxes boxes;
        window->Run();
        QVERIFY(!window.isNull());
        const QString reason = u("Введите значения всех обязательных параметров.");
        QCOMPARE(window->lastResultMessage(), reason);
        QCOMPARE(boxes.infos, QStringList{reason});
        QCOMPARE(window->findChild<QComboBox *>(QStringLiteral("cbFileInfo"))->currentIndex(), 1);
        QCOMPARE(journal().size(), 1);
        QVERIFY2(journal().first().contains(u("|Ошибка при загрузке! %1|").arg(reason)), qPrintable(journal().first()));
        delete window;
    }
    // A file of a format of its own goes to the protocol's load script,
    // which reads it and writes the goods; its temporary copy is removed.
    // A protocol without a load script refuses such a file with the reason.
    void otherFileLoadsByTheProtocolScript()
    {
        emptyGoods();
        QString error;
        QVERIFY2(m_db.runSql(u("DELETE FROM s_content.dict_exchange_protocols WHERE id = 7790; "
                               "INSERT INTO s_content.dict_exchange_protocols (id, uuid, name, db_structure_id, "
                               "external_structure_id, archived, calc_hash, is_group, import_script) VALUES "
                               "(7790, 'd4e0f37e-7790-4c1a-9a37-000000007790', 'Прайс-лист', 1, 1, false, false, false, $js$"
                               "scriptHelper.getModule('csvHelper').importObjects('CSVOBJECTS');\n"
                               "var reader = new CsvReader(new FileObject(fileForLoad, 'ReadOnly'), '|');\n"
                               "var unit = objectDataHelper.getContentDataUnitByAlias('Номенклатура');\n"
                               "while (!reader.atEnd()) {\n"
                               "  var row = reader.readNext();\n"
                               "  if (row.length < 2) continue;\n"
                               "  objectDataHelper.refreshContentDataUnitForInsert(unit, 1);\n"
                               "  objectDataHelper.setContentDataUnitFieldValue(unit, 'Наименование', row[0], 0);\n"
                               "  objectDataHelper.setContentDataUnitFieldValue(unit, 'Цена', row[1], 0);\n"
                               "  objectDataHelper.insertObject(unit, 0);\n"
                               "}\n$js$)"),
                             &error),
                 qPrintable(error));
        const QString prices = dir.filePath(QStringLiteral("prices.txt"));
        QVERIFY(writeAll(prices, u("Мёд|300.00\nЧай зелёный|150.25\n").toUtf8()));
        QList<LoadFileManifestInfo> files = LoadPackage::listFiles(prices, tmp, &error);
        QVERIFY2(files.size() == 1, qPrintable(error));
        QCOMPARE(files.first().fileType, QStringLiteral("txt"));
        const QString copy = files.first().filePath;
        QVERIFY(copy.startsWith(tmp + QLatin1Char('/')));
        files.first().protocolId = 7790;
        LoadRun run;
        QVERIFY2(run.run(files, options(prices)), qPrintable(run.resultMessage));
        QCOMPARE(goodsRows(), (QStringList{u("Мёд=300.00=false"), u("Чай зелёный=150.25=false")}));
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(QFileInfo::exists(prices));
        QCOMPARE(journal(), QStringList{u("Загрузка данных|7790|Загрузка выполнена успешно!|") + prices});

        // A script that fails: the file fails with the script's error, and
        // the run says so instead of "Загрузка выполнена успешно!".
        QVERIFY(m_db.runSql(u("UPDATE s_content.dict_exchange_protocols SET import_script = "
                              "'var unit = objectDataHelper.getContentDataUnitByAlias(''Номенклатура'');\n"
                              "unit.noSuchCall();' WHERE id = 7790; DELETE FROM s_content.func_data_exchange")));
        QList<LoadFileManifestInfo> failing = LoadPackage::listFiles(prices, tmp, &error);
        failing.first().protocolId = 7790;
        QVERIFY(!run.run(failing, options(prices)));
        QVERIFY2(run.resultMessage.startsWith(u("Загрузка не выполнена!\nОшибка: ")) && run.resultMessage.contains(u("noSuchCall")),
                 qPrintable(run.resultMessage));
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.func_data_exchange WHERE result LIKE "
                                           "'Ошибка при загрузке! Загрузка не выполнена!%noSuchCall%'")),
                 QStringList{QStringLiteral("1")});
        QCOMPARE(goods(), 2);

        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        QList<LoadFileManifestInfo> plain = LoadPackage::listFiles(prices, tmp, &error);
        plain.first().protocolId = transferProtocol;
        const QString reason = u("Для загрузки данных в формате txt,\nнеобходимо определить скрипт загрузки в протоколе обмена!");
        QVERIFY(!run.run(plain, options(prices)));
        QCOMPARE(run.resultMessage, reason);
        QCOMPARE(journal().join('\n'), u("Загрузка данных|7701|Ошибка при загрузке! %1|%2").arg(reason, prices));
        QCOMPARE(goods(), 2);
    }

    // Two dictionaries into one package: two exchange files under "exfiles"
    // and a manifest naming both; each file holds its dictionary's records.
    void fastExportOfTwoDictionariesMakesOnePackage()
    {
        QTemporaryDir work;
        const QString zip = dir.filePath(QStringLiteral("fast.zip"));
        QVariantList objects{QVariantMap{{QStringLiteral("objectAlias"), u("Номенклатура")}},
                             QVariantMap{{QStringLiteral("objectAlias"), u("Организации")}}};
        ArbitraryUploader uploader;
        QVERIFY2(uploader.upload(zip, objects, {{QStringLiteral("compressOutput"), true},
                                                {QStringLiteral("temporaryDir"), work.path()}}),
                 qPrintable(uploader.errorText()));
        QByteArray listing;
        QVERIFY2(runTool(QStringLiteral("unzip"), {QStringLiteral("-l"), zip}, &listing), listing);
        for (const char *entry : {"exfiles/exfile_1.xml", "exfiles/exfile_2.xml", " manifest.xml"})
            QVERIFY2(listing.contains(entry), listing);
        QByteArray manifest;
        QVERIFY(runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, QStringLiteral("manifest.xml")}, &manifest));
        QList<LoadFileManifestInfo> entries;
        const QString manifestPath = dir.filePath(QStringLiteral("fastmanifest.xml"));
        QVERIFY(writeAll(manifestPath, manifest));
        QVERIFY(LoadPackage::readManifest(manifestPath, &entries));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).objectAlias, u("Номенклатура"));
        QCOMPARE(entries.at(0).file, QStringLiteral("exfiles/exfile_1.xml"));
        QCOMPARE(entries.at(1).objectAlias, u("Организации"));
        QCOMPARE(entries.at(1).file, QStringLiteral("exfiles/exfile_2.xml"));
        QVERIFY2(manifest.contains(u("<Объекты>Номенклатура, Организации</Объекты>").toUtf8()), manifest);
        const QString goodsName = m_db.query(QStringLiteral("SELECT name FROM s_content.dict_goods ORDER BY id LIMIT 1")).value(0);
        const QString orgName = m_db.query(QStringLiteral("SELECT name FROM s_content.dict_organizations ORDER BY id LIMIT 1")).value(0);
        QByteArray one, two, lint;
        QVERIFY(runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, QStringLiteral("exfiles/exfile_1.xml")}, &one));
        QVERIFY(runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, QStringLiteral("exfiles/exfile_2.xml")}, &two));
        QVERIFY2(one.contains(goodsName.toUtf8()) && !one.contains(orgName.toUtf8()), one.left(600));
        QVERIFY2(two.contains(orgName.toUtf8()), two.left(600));
        for (const QByteArray &file : {one, two}) {
            const QString path = dir.filePath(QStringLiteral("lint.xml"));
            QVERIFY(writeAll(path, file));
            QVERIFY2(runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), path}, &lint), lint);
        }
        // Two objects without packing are refused before anything is written.
        ArbitraryUploader unpacked;
        const QString xml = dir.filePath(QStringLiteral("two.xml"));
        QVERIFY(!unpacked.upload(xml, objects, {{QStringLiteral("temporaryDir"), work.path()}}));
        QVERIFY(unpacked.errorText().contains(u("необходимо включать флаг архивации")));
        QVERIFY(!QFileInfo::exists(xml));
    }

    // One dictionary into an ".xml" target: an existing file is replaced;
    // a target that cannot be written (a directory of that name, a parent
    // that is a file) fails the upload with the reason.
    void fastExportIntoAnXmlTarget()
    {
        QTemporaryDir work;
        const QString target = dir.filePath(QStringLiteral("goods.xml"));
        QVERIFY(writeAll(target, "old content"));
        QVariantList objects{QVariantMap{{QStringLiteral("objectAlias"), u("Номенклатура")}}};
        ArbitraryUploader uploader;
        QVERIFY2(uploader.upload(target, objects, {{QStringLiteral("temporaryDir"), work.path()}}),
                 qPrintable(uploader.errorText()));
        const QByteArray written = readAll(target);
        QVERIFY(!written.contains("old content"));
        QVERIFY(written.contains(m_db.query(QStringLiteral("SELECT name FROM s_content.dict_goods ORDER BY id LIMIT 1")).value(0).toUtf8()));
        QCOMPARE(written, readAll(work.filePath(QStringLiteral("exfile_1.xml"))));

        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("adir.xml/inner"))));
        QVERIFY(writeAll(dir.filePath(QStringLiteral("afile")), "x"));
        for (const QString &bad : {dir.filePath(QStringLiteral("adir.xml")), dir.filePath(QStringLiteral("afile/goods.xml"))}) {
            ArbitraryUploader failing;
            QVERIFY2(!failing.upload(bad, objects, {{QStringLiteral("temporaryDir"), work.path()}}), qPrintable(bad));
            QVERIFY2(failing.errorText().contains(u("Ошибка копирования файла выгрузки в %1").arg(bad)),
                     qPrintable(failing.errorText()));
        }
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("adir.xml"))).isDir());
        ArbitraryUploader noDir;
        QVERIFY(!noDir.upload(target, objects, {}));
        QCOMPARE(noDir.errorText(), u("Отсутствует путь к временному каталогу в опциях выгрузки."));
    }

    // The window on a package it refuses keeps the reason on screen and a
    // run says that reason, not only "Не выбран файл загрузки"; on the
    // export's package it shows the header checks and imports.
    void importWindowShowsTheRealFailure()
    {
        const QString unsafe = dir.filePath(QStringLiteral("dotdot_unsafe.zip"));
        QVERIFY(QFileInfo::exists(unsafe));
        Boxes boxes;
        QPointer<LoadDataWidget> window = new LoadDataWidget(ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QCOMPARE(window->windowTitle(), u("Загрузка данных"));
        QVERIFY(!window->chooseFile(unsafe));
        QVERIFY2(window->informationText().contains(u("недопустимыми")), qPrintable(window->informationText()));
        window->Run();
        QCOMPARE(window->lastResultMessage(), window->preparationError());
        QVERIFY2(boxes.errors.join('\n').contains(u("недопустимыми")), qPrintable(boxes.errors.join('\n')));
        QVERIFY(!boxes.infos.contains(u("Не выбран файл загрузки")));

        const QString zip = exportPackage(QStringLiteral("window"));
        QVERIFY(!zip.isEmpty());
        const int count = goods();
        emptyGoods();
        QVERIFY(window->chooseFile(zip));
        QCOMPARE(window->fileList().size(), 1);
        QVERIFY2(window->informationText().contains(u("Хеш сумма файла верная!")), qPrintable(window->informationText()));
        QVERIFY2(window->informationText().endsWith(u("\nXML файл прошел валидацию.")), qPrintable(window->informationText()));
        if (window->protocolEditor())
            QCOMPARE(window->protocolEditor()->getValue().toULongLong(), transferProtocol);
        boxes.infos.clear();
        window->Run();
        QCOMPARE(window->lastResultMessage(), u("Загрузка выполнена успешно!"));
        QVERIFY(boxes.infos.contains(u("Загрузка выполнена успешно!")));
        QCOMPARE(goods(), count);
        QCOMPARE(journal(), QStringList{u("Загрузка данных|7701|Загрузка выполнена успешно!|") + zip});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
    }

    // A file whose header cannot be read says so in the window's file
    // information and in an error box.
    void unreadableHeaderIsShownAndReported()
    {
        const QString broken = dir.filePath(QStringLiteral("broken.xml"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<root><packageInfo><versionRules>2.1</version");
        file.close();
        Boxes boxes;
        auto *window = new LoadDataWidget(ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        window->chooseFile(broken);
        QCOMPARE(window->informationText(), u("Не удалось прочитать файл!"));
        QCOMPARE(boxes.errors, QStringList{u("Не удалось прочитать файл!")});
        delete window;
    }

    // A CSV file whose first line never ends (4 MB of columns and no line
    // break): the window shows the whole columns of the line's beginning
    // (64 KiB of it, each column joined by two characters instead of one),
    // says the line was cut, and its text stays that small.
    void csvPreviewOfAnEndlessFirstLine()
    {
        const QString csv = dir.filePath(QStringLiteral("endless/Номенклатура.csv"));
        QVERIFY(QDir().mkpath(QFileInfo(csv).absolutePath()));
        QByteArray line;
        for (int i = 0; line.size() < 4 * 1024 * 1024; ++i)
            line += 'c' + QByteArray::number(i) + ';';
        QVERIFY(writeAll(csv, line));
        auto *window = new LoadDataWidget(ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY2(window->chooseFile(csv), qPrintable(window->preparationError()));
        const QString text = window->informationText();
        QVERIFY2(text.size() < 2 * 65536, qPrintable(QString::number(text.size())));
        QVERIFY2(text.endsWith(u("\nКоличество записей : 0\nПервая строка файла длиннее 65536 байт: показаны колонки её начала.")),
                 qPrintable(text.right(200)));
        const QString prefix = u("Информация о файле:\nКолонки: ");
        QVERIFY(text.startsWith(prefix));
        const QStringList columns = text.mid(prefix.size()).section(QLatin1Char('\n'), 0, 0).split(QStringLiteral(", "));
        QVERIFY(columns.size() > 1000);
        for (int i = 0; i < columns.size(); ++i)
            QCOMPARE(columns.at(i), QStringLiteral("c%1").arg(i));
        delete window;
    }

    // A journal row of an import opens the window read-only with its file
    // and its files' protocol.
    void importWindowShowsAJournalRow()
    {
        const QString id = m_db.query(QStringLiteral("SELECT max(id) FROM s_content.func_data_exchange "
                                                     "WHERE operation = 'Загрузка данных'")).value(0);
        QVERIFY(!id.isEmpty());
        ObjectHelper::ObjectInfo row;
        row.objectId = id.toULongLong();
        LoadDataWidget window(row, ObjectHelper::ObjectInfo());
        QCOMPARE(window.fileList().size(), 1);
        QCOMPARE(window.fileList().first().protocolId, transferProtocol);
        QVERIFY(window.findChild<QLineEdit *>(QStringLiteral("editNameFile"))->text().endsWith(QStringLiteral("window_written.zip")));
        QVERIFY(!window.findChild<QWidget *>(QStringLiteral("btnSelectFile"))->isEnabled());
        QVERIFY(window.findChild<QWidget *>(QStringLiteral("btnRun"))->isHidden());
    }

    // A journal row that cannot be written is told once, in the box's text
    // ("Ошибка добавления записи в журнал."), by the import window's writer
    // and by the fast export's, and the import writer still answers the
    // run's outcome.
    void aJournalRowThatCannotBeWrittenIsToldOnce()
    {
        QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_content.func_data_exchange "
                                           "ADD CONSTRAINT journal_refuses_rows CHECK (false) NOT VALID")));
        QStringList told;
        QObject hook;
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, &hook,
                [&told](QString text, QString informative, QString, QString, int, int) {
                    if (text == u("Ошибка добавления записи в журнал."))
                        told << text + QLatin1Char('|') + informative;
                },
                Qt::DirectConnection);
        const ObjectHelper::ObjectInfo none;
        bool answered = true;
        {
            LoadDataWidget window(none, none);
            QVERIFY(QMetaObject::invokeMethod(&window, "writeRegistry", Qt::DirectConnection, Q_RETURN_ARG(bool, answered),
                                              Q_ARG(bool, false), Q_ARG(QString, u("причина"))));
        }
        {
            ArbitraryUploadWidget window;
            QVERIFY(QMetaObject::invokeMethod(&window, "writeRegistry", Qt::DirectConnection, Q_ARG(bool, true),
                                              Q_ARG(QString, QString())));
        }
        QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_content.func_data_exchange DROP CONSTRAINT journal_refuses_rows")));
        QVERIFY(!answered);
        QCOMPARE(told, (QStringList{u("Ошибка добавления записи в журнал.|"), u("Ошибка добавления записи в журнал.|")}));
    }

    // The fast export's row is the full one whatever "ЗапретОбменаДаннымиПоПротоколу"
    // says, without protocol and with an empty service information.
    void aFastExportRowIsTheFullOneWithoutServiceInformation()
    {
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        QVERIFY(objectHelper->haveOption(ExchangePackage::protocolExchangeForbiddenOption()));
        objectHelper->setOptionValue(ExchangePackage::protocolExchangeForbiddenOption(), true);
        {
            ArbitraryUploadWidget window;
            window.findChild<QLineEdit *>(QStringLiteral("editNameFile"))->setText(dir.filePath(QStringLiteral("fast.zip")));
            QVERIFY(QMetaObject::invokeMethod(&window, "writeRegistry", Qt::DirectConnection, Q_ARG(bool, true),
                                              Q_ARG(QString, QString())));
        }
        objectHelper->setOptionValue(ExchangePackage::protocolExchangeForbiddenOption(), false);
        QCOMPARE(m_db.query(QStringLiteral("SELECT operation || '|' || coalesce(protocol_id::text, '-') || '|' || "
                                           "coalesce(result, '-') || '|' || coalesce(service_info, '-') "
                                           "FROM s_content.func_data_exchange")),
                 QStringList{u("Выгрузка данных|-|Выгрузка выполнена успешно!|")});
    }

    // A journal row whose service information gives no files (damaged, or
    // of a run without a file list) still shows its protocol and its file.
    void importJournalRowWithoutFilesShowsItsProtocol()
    {
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        LoadFileManifestInfo file;
        file.name = QStringLiteral("a");
        file.protocolId = transferProtocol;
        const QString chosen = dir.filePath(QStringLiteral("row_without_files.zip"));
        QVERIFY(ExchangeJournal::writeImportRow({file}, chosen, true, QString(), nullptr));
        // The protocol field is the platform's link editor, which keeps its
        // record through the GUI helper.
        FieldEditCreator::loadInternalFieldEditCreators();
        if (!guiHelper)
            guiHelper = new GuiHelper(nullptr);
        const QString id = m_db.query(QStringLiteral("SELECT max(id) FROM s_content.func_data_exchange")).value(0);
        QVERIFY(!id.isEmpty());
        QCOMPARE(m_db.query(QStringLiteral("SELECT protocol_id FROM s_content.func_data_exchange")).value(0), QStringLiteral("7701"));
        for (const QString &serviceInfo : {QStringLiteral("<serviceInfo><file"), QStringLiteral("<serviceInfo/>")}) {
            QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.func_data_exchange SET service_info = '%1'").arg(serviceInfo)));
            ObjectHelper::ObjectInfo row;
            row.objectId = id.toULongLong();
            LoadDataWidget window(row, ObjectHelper::ObjectInfo());
            QVERIFY(window.fileList().isEmpty());
            QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("editNameFile"))->text(), chosen);
            QVERIFY(window.protocolEditor());
            QCOMPARE(window.protocolEditor()->getValue().toULongLong(), transferProtocol);
        }
    }

    // A package whose manifest names no file for its entry: the window
    // tells "Не выбран файл загрузки" and writes no journal row, as the
    // run says; it does not add that the journal row could not be written.
    void anEntryWithoutAFileIsToldWithoutAJournalError()
    {
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_data_exchange")));
        const QString zip = dir.filePath(QStringLiteral("nofile.zip"));
        QFile::remove(zip);
        QVERIFY(Zip::writeFiles(zip, {{QStringLiteral("exfiles/a.xml"), QByteArray("<root/>")},
                                      {QStringLiteral("manifest.xml"),
                                       ExchangePackage::manifestDocument({}, ExchangePackage::protocolUuid(transferProtocol),
                                                                         QStringLiteral("xml"), {QString()}, QString())}}));
        QPointer<LoadDataWidget> window = new LoadDataWidget(ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY2(window->chooseFile(zip), qPrintable(window->preparationError()));
        QCOMPARE(window->fileList().size(), 1);
        QVERIFY(window->fileList().first().filePath.isEmpty() && window->fileList().first().file.isEmpty());
        Boxes boxes;
        window->Run();
        QCOMPARE(window->lastResultMessage(), u("Не выбран файл загрузки"));
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(boxes.infos, QStringList{u("Не выбран файл загрузки")});
        QCOMPARE(journal(), QStringList());
        delete window.data();
    }

    // "Загрузить данные" shows a wait dialog that can be cancelled; a
    // cancel is told as an information (not an error), nothing is loaded,
    // the run is journaled and the window stays open.
    void importWindowCanBeCancelled()
    {
        const QString zip = exportPackage(QStringLiteral("cancel_window"));
        QVERIFY(!zip.isEmpty());
        emptyGoods();
        Boxes boxes;
        QList<bool> cancellable;
        QObject hook;
        connect(systemUtils, &SystemUtils::showWaitDialogInGui, &hook,
                [&](int, bool canCancel, bool, QString *) { cancellable << canCancel; }, Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, &hook,
                [](qlonglong, bool *running, bool) { *running = false; }, Qt::DirectConnection);
        QPointer<LoadDataWidget> window = new LoadDataWidget(ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(window->chooseFile(zip));
        cancellable.clear();
        window->Run();
        QVERIFY(!cancellable.isEmpty());
        QVERIFY(cancellable.first());
        QCOMPARE(window->lastResultMessage(), u("Опрерация отменена пользователем"));
        QVERIFY2(boxes.infos.contains(u("Опрерация отменена пользователем")), qPrintable(boxes.infos.join('|')));
        QVERIFY2(boxes.errors.isEmpty(), qPrintable(boxes.errors.join('|')));
        QCOMPARE(goods(), 0);
        QCOMPARE(journal(), QStringList{u("Загрузка данных|7701|Ошибка при загрузке! Опрерация отменена пользователем|") + zip});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window.isNull());
        delete window.data();
    }

    // Unless the project allows every object, the tab's object field is the
    // alias picker narrowed to the dictionaries, and of them to the
    // classifiers of the catalogue (and the user-data tables): its choice
    // offers "ЕдиницыИзмерения" and "Валюты", not "Пользователи" or the
    // goods, and a dictionary typed past it is no object. "ВсеОбъекты" in
    // the option lifts the narrowing.
    void fastExportTabOffersTheClassifiers()
    {
        const QString option = QStringLiteral("БыстраяВыгрузкаПараметры");
        objectHelper->setOptionValue(option, QString());
        struct Restore
        {
            QString name;
            ~Restore() { objectHelper->setOptionValue(name, QStringLiteral("ВсеОбъекты")); }
        } restore{option};
        QVERIFY(!ArbitraryUploadObjectWidget::allObjectsAllowed());

        QStringList expected = m_db.query(QStringLiteral(
            "SELECT 'Таблица=' || metaview FROM s_content.dict_classifiers WHERE is_group = false"));
        QVERIFY(expected.size() >= 2);
        ArbitraryUploadObjectWidget tab;
        FieldEdit *edit = tab.objectEditor();
        QVERIFY(edit);
        QCOMPARE(QString::fromLatin1(edit->metaObject()->className()), QStringLiteral("AliasPickerFieldEdit"));
        const QVariantMap properties = edit->getField().properties;
        QCOMPARE(properties.value(QStringLiteral("ve")).toString(), QStringLiteral("[Справочники]"));
        QStringList entries = properties.value(QStringLiteral("afl")).toString().split(QLatin1Char('|'));
        entries.sort();
        expected.sort();
        QCOMPARE(entries, expected);

        // The choice dialog: the dictionaries it offers.
        QToolButton *choose = nullptr;
        for (QToolButton *button : edit->widget()->findChildren<QToolButton *>())
            if (button->toolTip() == u("Выбрать"))
                choose = button;
        QVERIFY(choose);
        QStringList offered;
        QString dialogTitle;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&]() {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            dialogTitle = dialog->windowTitle();
            if (auto *tree = dialog->findChild<QTreeWidget *>()) {
                QList<QTreeWidgetItem *> items{tree->invisibleRootItem()};
                while (!items.isEmpty()) {
                    QTreeWidgetItem *item = items.takeFirst();
                    for (int i = 0; i < item->childCount(); ++i)
                        items << item->child(i);
                    if (item->data(0, Qt::UserRole + 10).toString() == QLatin1String("dict_table"))
                        offered << item->data(0, Qt::UserRole + 70).toString();
                }
            }
            dialog->reject();
        });
        poll.start(20);
        choose->click();
        QCOMPARE(dialogTitle, u("Выбор объекта"));
        offered.sort();
        QCOMPARE(offered, (QStringList{u("Валюты"), u("ЕдиницыИзмерения")}));

        tab.setObjectAlias(u("Пользователи"));
        QCOMPARE(tab.getObjectAlias(), QString());
        tab.setObjectAlias(u("Валюты"));
        QCOMPARE(tab.getObjectAlias(), u("Валюты"));

        objectHelper->setOptionValue(option, u("ВсеОбъекты"));
        ArbitraryUploadObjectWidget all;
        QVERIFY(all.objectEditor());
        QVERIFY(all.objectEditor()->getField().properties.value(QStringLiteral("afl")).toString().isEmpty());
        all.setObjectAlias(u("Номенклатура"));
        QCOMPARE(all.getObjectAlias(), u("Номенклатура"));
    }

    // The controls of the fast export window: the file row and the buttons'
    // row in the window's layout, each control named, sized and set in type
    // as the window's own form gives it (0: no bound asked).
    void fastExportWindowControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("bold");
        QTest::newRow("the file label") << "label_5" << "horizontalLayout_7" << u("Файл:") << 75 << 0 << 9 << false;
        QTest::newRow("the file name") << "editNameFile" << "horizontalLayout_7" << QString() << 0 << 25 << 0 << false;
        QTest::newRow("the file choice") << "btnSelectFile" << "horizontalLayout_7" << "..." << 25 << 25 << 11 << true;
        QTest::newRow("the tabs") << "tabWidget" << "verticalLayout" << QString() << 0 << 0 << 0 << false;
        QTest::newRow("help") << "pbHelp" << "horizontalLayout" << u("Справка") << 0 << 0 << 0 << false;
        QTest::newRow("the upload") << "pbUpload" << "horizontalLayout" << u("Выгрузить") << 0 << 0 << 0 << false;
    }

    void fastExportWindowControls()
    {
        QFETCH(QString, name);
        QFETCH(QString, row);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, points);
        QFETCH(bool, bold);
        ArbitraryUploadWidget window;
        QCOMPARE(window.layout()->objectName(), QStringLiteral("verticalLayout"));
        auto *control = window.findChild<QWidget *>(name);
        QVERIFY2(control, qPrintable(name));
        auto *layout = window.findChild<QLayout *>(row);
        QVERIFY2(layout, qPrintable(row));
        QVERIFY(layout->indexOf(control) >= 0);
        // Both rows are rows of the window's layout.
        QVERIFY(layout == window.layout() || window.layout()->indexOf(layout) >= 0);
        if (const auto *label = qobject_cast<QLabel *>(control))
            QCOMPARE(label->text(), text);
        else if (const auto *button = qobject_cast<QAbstractButton *>(control))
            QCOMPARE(button->text(), text);
        else if (const auto *edit = qobject_cast<QLineEdit *>(control))
            QVERIFY(edit->isReadOnly());
        if (width > 0) {
            QCOMPARE(control->minimumWidth(), width);
            QCOMPARE(control->maximumWidth(), width);
        }
        if (height > 0) {
            QCOMPARE(control->minimumHeight(), height);
            QCOMPARE(control->maximumHeight(), height);
        }
        if (points > 0)
            QCOMPARE(control->font().pointSize(), points);
        QCOMPARE(control->font().bold(), bold);
        if (row == QLatin1String("horizontalLayout_7"))
            QCOMPARE(layout->contentsMargins().top(), 2);
        if (row == QLatin1String("horizontalLayout")) {
            // Help, a spacer that takes the spare width, the upload.
            QCOMPARE(layout->count(), 3);
            QSpacerItem *spacer = layout->itemAt(1)->spacerItem();
            QVERIFY(spacer);
            QCOMPARE(spacer->sizeHint(), QSize(40, 20));
            QVERIFY(spacer->expandingDirections() & Qt::Horizontal);
        }
        if (name == QLatin1String("pbUpload"))
            QVERIFY(!control->isEnabled());
    }

    // The fast export window: a second tab turns the name into ".zip", and
    // its upload writes one package of both dictionaries.
    void fastExportWindowPacksTwoTabs()
    {
        ArbitraryUploadWidget window;
        QCOMPARE(window.tabs()->count(), 1);
        const QString xml = dir.filePath(QStringLiteral("window_fast.xml"));
        window.fileEdit()->setText(xml);
        qobject_cast<ArbitraryUploadObjectWidget *>(window.tabs()->widget(0))->setObjectAlias(u("Номенклатура"));
        QCOMPARE(window.tabs()->tabText(0), u("Номенклатура"));
        QMetaObject::invokeMethod(&window, "onTbAddTabClicked");
        QCOMPARE(window.tabs()->count(), 2);
        QCOMPARE(window.fileEdit()->text(), dir.filePath(QStringLiteral("window_fast.zip")));
        qobject_cast<ArbitraryUploadObjectWidget *>(window.tabs()->widget(1))->setObjectAlias(u("Организации"));
        QVERIFY2(window.uploadTo(window.fileEdit()->text()), qPrintable(window.lastResult()));
        QByteArray listing;
        QVERIFY(runTool(QStringLiteral("unzip"), {QStringLiteral("-l"), window.fileEdit()->text()}, &listing));
        QVERIFY2(listing.contains("exfiles/exfile_2.xml") && listing.contains(" manifest.xml"), listing);
    }

    // The records picked in a tab are the ones exported: the tab hands
    // their ids to the upload, whose query selects exactly them; another
    // dictionary forgets them, and "Фильтр" waits for a picked record.
    void fastExportTabExportsThePickedRecords()
    {
        ArbitraryUploadWidget window;
        auto *tab = qobject_cast<ArbitraryUploadObjectWidget *>(window.tabs()->widget(0));
        QVERIFY(tab);
        auto *filter = tab->findChild<QToolButton *>(QStringLiteral("pbSetFilter"));
        QVERIFY(filter);
        tab->setObjectAlias(u("Номенклатура"));
        QVERIFY(!filter->isEnabled());
        // One item picked: it is written with its group (its parent goes
        // by reference), the other item is not.
        const QStringList goodsItems = m_db.query(QStringLiteral("SELECT id || '|' || name FROM s_content.dict_goods "
                                                                 "WHERE NOT is_group ORDER BY id"));
        QVERIFY(goodsItems.size() >= 2);
        const QList<DBSerial> ids{goodsItems.first().section(QLatin1Char('|'), 0, 0).toULongLong()};
        const QString pickedName = goodsItems.first().section(QLatin1Char('|'), 1);
        const QString otherName = goodsItems.at(1).section(QLatin1Char('|'), 1);
        tab->onItemsSelected(ids);
        QCOMPARE(tab->getObjectIds(), ids);
        QVERIFY(filter->isEnabled());
        const QString xml = dir.filePath(QStringLiteral("picked.xml"));
        QVERIFY2(window.uploadTo(xml), qPrintable(window.lastResult()));
        const QByteArray written = readAll(xml);
        QVERIFY2(written.contains((u("<Наименование>") + pickedName + u("<")).toUtf8()), written.left(800));
        QVERIFY2(!written.contains(otherName.toUtf8()), written.left(1200));

        // Another dictionary: the picked goods are not its records.
        tab->setObjectAlias(u("Организации"));
        QVERIFY(tab->getObjectIds().isEmpty());
        QVERIFY(!filter->isEnabled());
        QCOMPARE(window.tabs()->tabText(0), u("Организации"));
    }

    // The dictionary's form embedded in a tab only picks records: its "GET"
    // hides the close, import, export and Excel buttons of the standard
    // forms by their names (properties the form hands down) and joins the tab's closeObjectWidjet to the
    // close of both standard dialogs, and of the controller, which is what
    // closes the project's own list window.
    void fastExportTabAsksTheListWithoutItsCommands()
    {
        QVERIFY(objectGuiHelper);
        ArbitraryUploadWidget window;
        auto *tab = qobject_cast<ArbitraryUploadObjectWidget *>(window.tabs()->widget(0));
        QVERIFY(tab);
        QList<ObjectPropertyList> asked;
        QObject hook;
        connect(objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, &hook,
                [&](ObjectHelper::ObjectInfo, ObjectHelper::ObjectInfo, ObjectHelper::ObjectOperation operation,
                    ObjectPropertyList properties, ObjectOperationResult &) {
                    if (operation == QLatin1String("GET"))
                        asked << properties;
                },
                Qt::DirectConnection);
        tab->setObjectAlias(u("Валюты"));
        QCOMPARE(asked.size(), 1);
        QStringList hidden, closed;
        for (const ObjectPropertyPointer &property : asked.first()) {
            const auto value = qSharedPointerObjectCast<ObjectQVariantProperty>(property);
            if (value && value->name == QLatin1String("visible")) {
                QCOMPARE(value->value, QVariant(false));
                // A private property stays with the form: the buttons
                // would never see it.
                QVERIFY(!value->privateProperty);
                hidden << value->targetNames;
            }
            const auto handler = qSharedPointerObjectCast<ObjectCallHandlerProperty>(property);
            if (handler && handler->callObject == tab && handler->callSignature == QLatin1String("2closeObjectWidjet()"))
                closed << handler->handlerObjectName + QLatin1Char('.') + handler->handler;
        }
        QCOMPARE(hidden, (QStringList{u("КнопкаЗакрыть"), u("КнопкаЗагрузкиДанных"), u("КнопкаВыгрузкиДанных"),
                                      u("baseToolButton_ИмпортДанных"), u("КнопкаВыгрузкиВЭксель")}));
        QCOMPARE(closed, (QStringList{u("ДиалогОкнаСправочника.close()"), u("ДиалогИерархическогоСправочника.close()"),
                                      u("КонтроллерСправочника.close()")}));
    }

    // A tab exported by a protocol of its dictionary: its export parameters
    // are shown, a required one left empty does not stop the upload, and
    // with its value the protocol writes its file with the integrity hash it
    // asks for.
    void fastExportTabByProtocolTakesItsParameters()
    {
        ArbitraryUploadWidget window;
        auto *tab = qobject_cast<ArbitraryUploadObjectWidget *>(window.tabs()->widget(0));
        QVERIFY(tab);
        auto *protocols = tab->findChild<QComboBox *>(QStringLiteral("cbProtocol"));
        QVERIFY(protocols);
        const auto offered = [protocols]() {
            QStringList ids;
            for (int i = 0; i < protocols->count(); ++i)
                ids << protocols->itemData(i).toString();
            return ids.join(QLatin1Char(','));
        };
        // The choice offers the protocol whose main rule is for the chosen
        // dictionary (the first of several), nothing before a dictionary.
        QCOMPARE(offered(), QStringLiteral("0"));
        tab->setObjectAlias(u("Номенклатура"));
        QCOMPARE(offered(), QStringLiteral("0"));
        tab->setObjectAlias(u("Организации"));
        QCOMPARE(offered(), QStringLiteral("0,7801"));
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_exchange_protocols SET main_entity_id = 1 "
                                           "WHERE id IN (1, 6901)")));
        struct Restore
        {
            zvtest::TestDatabase &db;
            ~Restore()
            {
                db.runSql(QStringLiteral("UPDATE s_content.dict_exchange_protocols SET main_entity_id = NULL "
                                         "WHERE id IN (1, 6901)"));
            }
        } restore{m_db};
        tab->setObjectAlias(u("Номенклатура"));
        QCOMPARE(offered(), QStringLiteral("0,1"));
        QCOMPARE(protocols->currentIndex(), 0);
        QVERIFY(tab->parametersView()->isHidden());
        const int index = protocols->findData(QVariant::fromValue<qulonglong>(1));
        QVERIFY(index > 0);
        protocols->setCurrentIndex(index);
        QCOMPARE(tab->getProtocolId(), quint64(1));
        QVERIFY(!tab->parametersView()->isHidden());
        QVERIFY(tab->parametersView()->getParametersCount() > 0);

        // The fast export asks for no parameter: a required one left empty
        // is passed empty, and the protocol's file is written.
        const QString xml = dir.filePath(QStringLiteral("by_protocol.xml"));
        QFile::remove(xml);
        QVERIFY2(window.uploadTo(xml), qPrintable(window.lastResult()));
        QVERIFY2(readAll(xml).contains(u("<Товар").toUtf8()), readAll(xml).left(600));
        QFile::remove(xml);

        QVERIFY(tab->parametersView()->setParameterValue(QStringLiteral("client"), u("Иванов"), u("Иванов")));
        QCOMPARE(tab->getProtocolParameters().value(QStringLiteral("client")).toString(), u("Иванов"));
        QVERIFY2(window.uploadTo(xml), qPrintable(window.lastResult()));
        QByteArray written = readAll(xml);
        QVERIFY2(written.contains(u("<Товар").toUtf8()), written.left(600));
        QDomDocument document;
        QVERIFY(document.setContent(written));
        const QString hash = document.documentElement().attribute(QStringLiteral("hash2"));
        QCOMPARE(hash.size(), 32);
        QVERIFY(ExchangeData::checkHashSum(written, hash, ExchangePackage::hashPlaceholder()));
    }

    // A package without a manifest: every ".xml" and ".csv" of its top
    // directory and of its first-level directories is a file to import,
    // typed by its extension; deeper files and an upper-case ".XML" are
    // not.
    void packageWithoutManifestListsItsFiles()
    {
        const QString zip = dir.filePath(QStringLiteral("bare.zip"));
        QByteArray out;
        const QString script = QStringLiteral(
            "import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
            "    for name in ['a.xml', 'b.csv', 'notes.txt', 'UP.XML', 'sub/c.xml', 'sub/d.csv', 'sub/deep/e.xml']:\n"
            "        z.writestr(name, '<Data/>')\n");
        QVERIFY2(runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, zip}, &out), out);
        QString error;
        const QList<LoadFileManifestInfo> files = LoadPackage::listFiles(zip, tmp, &error);
        QStringList listed;
        for (const LoadFileManifestInfo &file : files) {
            QVERIFY(file.filePath.startsWith(tmp + QLatin1Char('/')));
            listed << QFileInfo(file.filePath).fileName() + QLatin1Char(':') + file.fileType;
        }
        listed.sort();
        QCOMPARE(listed, (QStringList{QStringLiteral("a.xml:xml"), QStringLiteral("b.csv:csv"), QStringLiteral("c.xml:xml"),
                                      QStringLiteral("d.csv:csv")}));
    }

    // The fast export's package of two dictionaries goes back through the
    // import window: two files in its list under their objects' names,
    // no protocol (the files carry their rules), and the run gives the
    // goods back.
    void fastExportPackageImportsByItsOwnRules()
    {
        const QStringList rows = goodsRows();
        QTemporaryDir work;
        const QString zip = dir.filePath(QStringLiteral("fast_roundtrip.zip"));
        QVariantList objects{QVariantMap{{QStringLiteral("objectAlias"), u("Номенклатура")}},
                             QVariantMap{{QStringLiteral("objectAlias"), u("Организации")}}};
        ArbitraryUploader uploader;
        QVERIFY2(uploader.upload(zip, objects, {{QStringLiteral("compressOutput"), true},
                                                {QStringLiteral("temporaryDir"), work.path()}}),
                 qPrintable(uploader.errorText()));
        emptyGoods();
        QPointer<LoadDataWidget> window = new LoadDataWidget(ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY2(window->chooseFile(zip), qPrintable(window->preparationError()));
        QCOMPARE(window->fileList().size(), 2);
        auto *combo = window->findChild<QComboBox *>(QStringLiteral("cbFileInfo"));
        QVERIFY(combo && !combo->isHidden());
        QCOMPARE(combo->itemText(0), u("Номенклатура"));
        QCOMPARE(combo->itemText(1), u("Организации"));
        for (const LoadFileManifestInfo &file : window->fileList())
            QCOMPARE(file.protocolId, quint64(0));
        Boxes boxes;
        window->Run();
        QCOMPARE(window->lastResultMessage(), u("Загрузка выполнена успешно!"));
        QCOMPARE(goodsRows(), rows);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
        QCOMPARE(journal(), QStringList{u("Загрузка данных|-|Загрузка выполнена успешно!|") + zip});
    }

    // Two files in the window: each keeps its own options. A CSV file shown
    // for the first time gets ";" as its separator; switching to the other
    // file and back brings the first one's separator, options and protocol
    // back into the controls.
    void importWindowKeepsEachFilesOptions()
    {
        const QString zip = dir.filePath(QStringLiteral("two_csv.zip"));
        QByteArray out;
        const QString script = QStringLiteral(
            "import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
            "    z.writestr('a.csv', 'Наименование|Цена\\nСоль|1\\n')\n"
            "    z.writestr('sub/b.csv', 'Наименование;Цена;ПризнакГруппы\\nПерец;2;false\\nМята;3;false\\n')\n");
        QVERIFY2(runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, zip}, &out), out);
        const ObjectHelper::ObjectInfo none;
        LoadDataWidget window(none, none);
        QVERIFY2(window.chooseFile(zip), qPrintable(window.preparationError()));
        QCOMPARE(window.fileList().size(), 2);
        auto *combo = window.findChild<QComboBox *>(QStringLiteral("cbFileInfo"));
        auto *separator = window.findChild<QLineEdit *>(QStringLiteral("leSeparator"));
        auto *archive = window.findChild<QCheckBox *>(QStringLiteral("cbArchiveOldItems"));
        QVERIFY(combo && separator && archive);
        QVERIFY(!separator->isHidden());
        const int a = combo->findText(QStringLiteral("a"));
        const int b = combo->findText(QStringLiteral("b"));
        QVERIFY(a >= 0 && b >= 0);
        combo->setCurrentIndex(a);
        QCOMPARE(separator->text(), QStringLiteral(";"));
        separator->setText(QStringLiteral("|"));
        archive->setChecked(true);
        if (window.protocolEditor())
            window.protocolEditor()->setValue(QVariant::fromValue<qulonglong>(transferProtocol));
        combo->setCurrentIndex(b);
        QCOMPARE(separator->text(), QStringLiteral(";"));
        QVERIFY(!archive->isChecked());
        QVERIFY2(window.informationText().contains(QStringLiteral("Колонки: Наименование, Цена, ПризнакГруппы\nКоличество записей : 2")),
                 qPrintable(window.informationText()));
        combo->setCurrentIndex(a);
        QCOMPARE(separator->text(), QStringLiteral("|"));
        QVERIFY(archive->isChecked());
        QVERIFY2(window.informationText().contains(QStringLiteral("Колонки: Наименование, Цена\nКоличество записей : 1")),
                 qPrintable(window.informationText()));
        const LoadFileManifestInfo &first = window.fileList().at(a);
        QCOMPARE(first.csvSeparator, QStringLiteral("|"));
        QVERIFY(first.archiveOldItems);
        if (window.protocolEditor()) {
            QCOMPARE(first.protocolId, transferProtocol);
            QCOMPARE(window.protocolEditor()->getValue().toULongLong(), transferProtocol);
        }
    }

    // The parameter values given to a file come back when the file is shown
    // again after another one, and stay its values for the run and the
    // journal; the journal records a list value as its shown text.
    void importWindowKeepsEachFilesParameters()
    {
        const QString zip = dir.filePath(QStringLiteral("two_csv_parameters.zip"));
        QByteArray out;
        const QString script = QStringLiteral(
            "import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
            "    z.writestr('a.csv', 'Наименование;Цена\\nСоль;1\\n')\n"
            "    z.writestr('b.csv', 'Наименование;Цена\\nПерец;2\\n')\n");
        QVERIFY2(runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, zip}, &out), out);
        const ObjectHelper::ObjectInfo none;
        LoadDataWidget window(none, none);
        QVERIFY2(window.chooseFile(zip), qPrintable(window.preparationError()));
        QCOMPARE(window.fileList().size(), 2);
        auto *combo = window.findChild<QComboBox *>(QStringLiteral("cbFileInfo"));
        auto *panel = window.findChild<ParametersViewWidget *>(QStringLiteral("parametersWidget"));
        QVERIFY(combo && panel);
        const int a = combo->findText(QStringLiteral("a"));
        const int b = combo->findText(QStringLiteral("b"));
        QVERIFY(a >= 0 && b >= 0);
        combo->setCurrentIndex(a);
        // The demo protocol asks "client" of an import (the table a chosen
        // protocol gives the shown file).
        panel->setProtocol(1, QVariantMap());
        QVERIFY(panel->setParameterValue(QStringLiteral("client"), u("Ромашка"), u("Ромашка")));
        combo->setCurrentIndex(b);
        QVERIFY(!panel->getParameterValues(false).contains(QStringLiteral("client")));
        combo->setCurrentIndex(a);
        QCOMPARE(panel->getParameterValues(false).value(QStringLiteral("client")).toString(), u("Ромашка"));
        combo->setCurrentIndex(b);
        const LoadFileManifestInfo &first = window.fileList().at(a);
        QCOMPARE(first.parameters.value(QStringLiteral("client")).toString(), u("Ромашка"));
        QVERIFY(ExchangeJournal::importServiceInfo(window.fileList(), zip).contains(
            u("<parameter name=\"client\">Ромашка</parameter>").toUtf8()));

        LoadFileManifestInfo listed;
        listed.name = QStringLiteral("c");
        listed.parameters.insert(QStringLiteral("org"), QVariantList{u("Север"), u("Юг")});
        QVERIFY2(ExchangeJournal::importServiceInfo({listed}, zip).contains(
                     u("<parameter name=\"org\">Север, Юг</parameter>").toUtf8()),
                 ExchangeJournal::importServiceInfo({listed}, zip).constData());
    }
};

QTEST_MAIN(TestDbExchangePackageImport)
#include "tst_db_exchangepackageimport.moc"
