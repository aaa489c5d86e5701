// The procedure "ExportKovar" on the demo database: the Form 1 records of
// "Форма1" with their objects and authors go into tables made by
// python3-dbf, read back by it and compared with what psql reads; a second
// export is refused and leaves the files as they were; a missing table or
// a missing registry is an error, never the success message.
#include "basebusinesslogic.h"
#include "basebusinesslogiccreator.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Decodes a literal as UTF-8, so that Cyrillic text written in the source can be compared with
// message texts and table contents whatever the system locale is.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The macro and the literal are joined at compile time, so ZV_SOURCE_DIR has to be defined as a
// quoted string. The script takes two commands here: "make" with a layout file and "dump" with a
// table.
QString fixtureScript()
{
    return QStringLiteral(ZV_SOURCE_DIR "/registryfixture.py");
}

// The message boxes the procedure shows, and the answer to its question.
class Messages : public QObject
{
    Q_OBJECT

public:
    // One recorded message. The type is the number the signal carries, except for a question,
    // which gets its 4 in the slot below. A 2 also comes: an export that went through but could
    // not pass on some of the details.
    struct Box
    {
        int type; // 1 information, 3 error, 4 question
        QString text;
        QString informativeText;
    };
    // Kept in the order of arrival, which the tests rely on: for a single record the question is
    // at 0 and the outcome at 1.
    QList<Box> boxes;
    // Handed back through the signal's pointer. It plays a part in the export of a single record;
    // the list export asks nothing.
    int answer = 1; // "Да"

    // The connections are direct because the question passes a pointer for its answer, which must
    // be filled before the emit returns. An object listens from here until it is destroyed, so two
    // living at once both record the same boxes.
    Messages()
    {
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, this, &Messages::error, Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this, &Messages::question, Qt::DirectConnection);
    }

    // Gives every recorded box as text, mostly for the message of a failed check. The two texts go
    // into one arg() call, so a "%3" inside the first text is not taken for a placeholder.
    QString all() const
    {
        QStringList lines;
        for (const Box &box : boxes)
            lines << QStringLiteral("%1: %2 / %3").arg(box.type).arg(box.text, box.informativeText);
        return lines.join(QLatin1Char('\n'));
    }

public slots:
    // Receives successes as well as errors, whatever its name says: the last argument tells them
    // apart. The parameters without names are there only to match the signal.
    void error(QString text, QString informativeText, QString, QString, int, int messageType)
    {
        boxes << Box{messageType, text, informativeText};
    }
    // Records the question and answers it at once, so the export goes on without a window. A null
    // result pointer leaves the question recorded but unanswered.
    void question(QString text, int *result, QString informativeText, QString, QString, QStringList, int, int,
                  bool)
    {
        boxes << Box{4, text, informativeText};
        if (result)
            *result = answer;
    }
};

} // namespace

// The tests share one directory, one plugin and one database connection. Each test starts with
// makeRegistry(), so none depends on the rows another has exported; the expected values come from
// SQL or from the known demo records.
class TestDbRegistryExport : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    // Holds the registry's files and, for a moment, the layout they are made from. It is removed
    // with the test object.
    QTemporaryDir dir;
    QPluginLoader loader;
    // The plugin's root object, which belongs to the loaded library: it is used here but not
    // deleted. Null until initTestCase() has loaded the plugin, which exportKovar() checks.
    BaseBusinessLogicCreator *creator = nullptr;

    // True only when the script ended within 60 seconds with exit code 0; a python3 that does not
    // start counts as a failure too. The script's error output is shown on failure only, while its
    // standard output is handed over in either case.
    bool run(const QString &script, const QStringList &arguments, QByteArray *out = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
        const bool ok = p.waitForFinished(60000) && p.exitCode() == 0;
        if (!ok)
            qWarning().noquote() << p.readAllStandardError();
        if (out)
            *out = p.readAllStandardOutput();
        return ok;
    }

    // An empty registry (FORMA1.DBF with the columns the demo fills, OIS.DBF,
    // Authors.DBF) in windows-1251, the option pointing at it.
    bool makeRegistry() { return makeRegistry(defaultTables()); }

    // The layout the script's "make" command reads: a path, a code page and the columns of each
    // table. The order matters, since employersFieldsReachTheAuthorsOrAreTold() replaces the
    // authors by their index 2.
    QJsonArray defaultTables() const
    {
        return QJsonArray{
            QJsonObject{{"path", dir.filePath("FORMA1.DBF")}, {"codepage", "cp1251"},
                        {"fields", "DATESTAMP D; ROWID N(10,0); NCA M; NCB M; NDC C(20); NEAA C(60); NEAE N(12,0); "
                                   "GOD_BEG N(4,0); GOD_END N(4,0); NCF M; NDF M"}},
            QJsonObject{{"path", dir.filePath("OIS.DBF")}, {"codepage", "cp1251"},
                        {"fields", "ROWID N(10,0); NAIM_OIS M; NHA C(20); NHB N(2,0); NHDA C(10); NHEA M"}},
            QJsonObject{{"path", dir.filePath("Authors.DBF")}, {"codepage", "cp1251"}, {"type", "db3"},
                        {"fields", "ROWID N(10,0); FIO C(60); PATENT C(20); VIDOB_CODE N(2,0); SHORT_NAME C(40); "
                                   "INN_AVT C(12); DR C(10)"}}};
    }

    // Makes the given tables in an emptied directory and points the option at FORMA1.DBF. Returns
    // false when the layout cannot be written or the script fails.
    bool makeRegistry(const QJsonArray &tables)
    {
        // Leftover records would be found as duplicates and would shift the next ROWID, so all
        // files of the test before go first.
        for (const QString &entry : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(entry));
        QFile layout(dir.filePath("layout.json"));
        if (!layout.open(QIODevice::WriteOnly))
            return false;
        layout.write(QJsonDocument(QJsonObject{{"tables", tables}}).toJson());
        layout.close();
        const bool ok = run(fixtureScript(), {QStringLiteral("make"), layout.fileName()});
        // The layout goes before the tests look at the directory, so registryBytes() covers the
        // registry's files alone.
        layout.remove();
        // Set anew each time, because failuresAreNotReportedAsSuccess() leaves the option empty.
        setRegistryPath(dir.filePath("FORMA1.DBF"));
        return ok;
    }

    // Changes the option when it exists and adds it otherwise, so the tests work whether or not
    // the database already has it. An empty path stands for a registry that is not set.
    static void setRegistryPath(const QString &path)
    {
        if (objectHelper->haveOption(u("ПутьККовар"))) {
            objectHelper->setOptionValue(u("ПутьККовар"), path);
            return;
        }
        ObjectHelper::OptionCache option;
        option.name = u("ПутьККовар");
        option.value = path;
        objectHelper->addOption(option);
    }

    // The table's records as read by the script, one JSON object per row keyed by column name. A
    // failed run gives an empty array, so the caller's check of the row count fails rather than
    // passing over it.
    QJsonArray dump(const QString &name)
    {
        QByteArray out;
        if (!run(fixtureScript(), {QStringLiteral("dump"), dir.filePath(name)}, &out))
            return QJsonArray();
        return QJsonDocument::fromJson(out).array();
    }

    // File contents by name: comparing two such snapshots shows a changed byte as well as a file
    // that has appeared or gone. A file that cannot be opened is left out and so shows as a
    // difference.
    QHash<QString, QByteArray> registryBytes()
    {
        QHash<QString, QByteArray> bytes;
        for (const QString &entry : QDir(dir.path()).entryList(QDir::Files)) {
            QFile f(dir.filePath(entry));
            if (f.open(QIODevice::ReadOnly))
                bytes.insert(entry, f.readAll());
        }
        return bytes;
    }

    // Runs the procedure once, the way a form (current record alone) or a list (with selected ids)
    // would start it. A failed QVERIFY here leaves only this helper, not the test calling it; the
    // test then stops at its own check of the number of boxes.
    void exportKovar(quint64 current, const QVariantList &selected = QVariantList())
    {
        QVERIFY(creator);
        // The caller owns what create() returns. A new object for each run means that nothing kept
        // in one export can reach the next.
        std::unique_ptr<BaseBusinessLogic> logic(
            creator->create(ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                            ObjectHelper::ObjectInfo(QStringLiteral("procedures"))));
        QVERIFY(logic);
        ObjectPropertyList properties;
        properties << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("currentObjectId"), current));
        // The property is left out, not sent empty, when nothing is selected: its presence goes
        // with the list's single report, its absence with the question and a message for one
        // record.
        if (!selected.isEmpty())
            properties << ObjectPropertyPointer(
                new ObjectQVariantProperty(QStringLiteral("selectedItemsIds"), selected));
        logic->executeOperation(QStringLiteral("GET"), properties);
    }

    // The first value of the answer, or an empty string when the query gives no rows.
    QString psql(const QString &sql) { return m_db.query(sql).value(0); }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QVERIFY(dir.isValid());
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import dbf")});
        // A skip here skips all the tests of the class. It also covers a python3 that cannot be
        // started, since waitForFinished() is false then.
        if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
            QSKIP("python3-dbf is not installed (scripts/setup.sh installs it)");
        zvtest::initObjectDataGlobals(0x00ff0000);
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        user.appName = QStringLiteral("admin");
        globalProjectSettings.setUser(user);
        globalUserSettings.clearCache();

        // The built library is loaded from the data directory, so the plugin has to be built and
        // in place before this test runs.
        loader.setFileName(systemUtils->getDataDir(0)
                           + QStringLiteral("/plugins/business/libregistryexportprocedurebusinesslogic.so"));
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        // Gives null when the library's root object does not implement the interface, which the
        // next check catches.
        creator = qobject_cast<BaseBusinessLogicCreator *>(loader.instance());
        QVERIFY(creator);
        QCOMPARE(creator->getDestinationAlias(), QStringLiteral("ExportKovar"));
        QCOMPARE(creator->getDestinationPurpose(), objectHelper->getObjectTypeAlias(QStringLiteral("procedure")));
    }

    // Runs even after initTestCase() has skipped or failed, when dbUtils may not have been made
    // yet.
    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The list command's export of the three demo records: one report line
    // each; the rows, their shared ROWIDs and their texts as psql reads them.
    void listExportOfThreeRecords()
    {
        QVERIFY(makeRegistry());
        Messages messages;
        exportKovar(1, {1, 2, 3});
        // One box for three records: a list export asks no question and gathers its results in one
        // report.
        QVERIFY2(messages.boxes.size() == 1, qPrintable(messages.all()));
        QCOMPARE(messages.boxes.at(0).type, 1);
        QCOMPARE(messages.boxes.at(0).text, u("Передача в КОВАР завершена"));
        QStringList lines;
        // Each report line carries its own line break, so the lines are joined with nothing
        // between them.
        for (int id = 1; id <= 3; ++id)
            lines << u("(%1) - Запись успешно добавлена в файл КОВАР\n")
                         .arg(psql(QStringLiteral("SELECT result_name FROM s_content.dict_forma1 WHERE id = %1").arg(id)));
        QCOMPARE(messages.boxes.at(0).informativeText, lines.join(QString()));

        const QJsonArray forma1 = dump(QStringLiteral("FORMA1.DBF"));
        QCOMPARE(forma1.size(), 3);
        // The registry started empty and the ids were passed in order, so row i holds the record
        // with id i + 1 and gets the same number as its ROWID.
        for (int i = 0; i < 3; ++i) {
            const QJsonObject row = forma1.at(i).toObject();
            const QString where = QStringLiteral(" FROM s_content.dict_forma1 WHERE id = %1").arg(i + 1);
            QCOMPARE(row.value("ROWID").toInt(), i + 1);
            QCOMPARE(row.value("NCA").toString(), psql("SELECT result_name" + where));
            QCOMPARE(row.value("NCB").toString(), psql("SELECT coalesce(result_summary, '')" + where));
            QCOMPARE(row.value("NDC").toString(), psql("SELECT work_code" + where));
            QCOMPARE(row.value("GOD_BEG").toInt(), psql("SELECT extract(year FROM start_year)" + where).toInt());
            QCOMPARE(row.value("DATESTAMP").toString(), psql("SELECT changed_at::date" + where));
        }
        // Read as a double because 7701000001 is above the int limit of 2147483647, where toInt()
        // would give its default, 0.
        QCOMPARE(forma1.at(0).toObject().value("NEAE").toDouble(), 7701000001.0);
        // Two entries of three quoted values, with "~" between the entries. Values without content
        // keep their quotes, so the positions stay the same.
        QCOMPARE(forma1.at(0).toObject().value("NCF").toString(),
                 u("\"1\",\"Снижение затрат\",\"\"~\"3\",\"Экология\",\"\""));
        QCOMPARE(forma1.at(0).toObject().value("NDF").toString(),
                 u("\"5\",\"\",\"\",\"Отчет о НИР\",\"\",\"\",\"И-1\",\"0\",\"\",\"\",\"\",\"0\""));

        const QJsonArray ois = dump(QStringLiteral("OIS.DBF"));
        QCOMPARE(ois.size(), 3);
        // The first two objects belong to record 1 and the third to record 2. Record 3 has no
        // object, so ROWID 3 does not occur here.
        const QList<int> oisRowIds{1, 1, 2};
        const QList<int> kinds{1, 4, 4};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject row = ois.at(i).toObject();
            QCOMPARE(row.value("ROWID").toInt(), oisRowIds.at(i));
            QCOMPARE(row.value("NHB").toInt(), kinds.at(i));
            QCOMPARE(row.value("NAIM_OIS").toString(),
                     psql(QStringLiteral("SELECT name FROM s_content.dict_ois WHERE id = %1").arg(i + 1)));
            QCOMPARE(row.value("NHEA").toString(), u("Российская Федерация"));
        }

        // Authors in the order object 1 (two), object 2, object 3.
        const QJsonArray authors = dump(QStringLiteral("Authors.DBF"));
        QCOMPARE(authors.size(), 4);
        // An author's ROWID is that of the Form 1 record, not of the object: both objects of
        // record 1 give 1, and PATENT tells them apart. Object 3 belongs to record 2, hence the
        // last 2.
        const QList<int> authorRowIds{1, 1, 1, 2};
        const QStringList patents{"2650001", "2650001", "2019611", "2018001"};
        const QStringList fios{u("Иванов Иван Иванович"), u("Петрова Анна Сергеевна"), u("Иванов Иван Иванович"),
                               u("Петрова Анна Сергеевна")};
        // The same author has no employer in the second row and one in the fourth: the employer
        // goes with the author's entry for an object, not with the person.
        const QStringList employers{u("ООО «Ромашка»"), QString(), u("ООО «Ромашка»"), u("АО «Василёк»")};
        for (int i = 0; i < 4; ++i) {
            const QJsonObject row = authors.at(i).toObject();
            QCOMPARE(row.value("ROWID").toInt(), authorRowIds.at(i));
            QCOMPARE(row.value("PATENT").toString(), patents.at(i));
            QCOMPARE(row.value("FIO").toString(), fios.at(i));
            QCOMPARE(row.value("SHORT_NAME").toString(), employers.at(i));
        }
    }

    // The demo's employers: the INN the demo keeps as "ИНН" reaches every
    // author of an employer, where every INN_AVT was "0"; the details the
    // demo's organisations do not have (full name, KPP, OGRN, address,
    // phone) leave their columns empty and are told in the message, where
    // the export said nothing but success.
    void employersFieldsReachTheAuthorsOrAreTold()
    {
        // Only the columns of the third table change; its path, code page and type stay as in the
        // default layout. The wider set has a column for each employer detail, so that a missing
        // one can be seen as empty.
        QJsonArray tables = defaultTables();
        QJsonObject authors = tables.at(2).toObject();
        authors.insert("fields", "ROWID N(10,0); FIO C(60); PATENT C(20); VIDOB_CODE N(2,0); NRD C(80); SHORT_NAME C(40); "
                                 "INN_AVT C(12); KPP_AVT C(9); OGRN_AVT C(15); URI_ADR C(80); TEL_ORG C(20); DR C(10)");
        tables.replace(2, authors);
        QVERIFY(makeRegistry(tables));
        Messages messages;
        exportKovar(1);
        QVERIFY2(messages.boxes.size() == 2, qPrintable(messages.all()));
        // Type 2 sets this outcome apart from the plain success (1) and the failure (3): the
        // record was added, but with details left out.
        QCOMPARE(messages.boxes.at(1).type, 2);
        QCOMPARE(messages.boxes.at(1).text, u("Передача в КОВАР завершена"));
        QCOMPARE(messages.boxes.at(1).informativeText,
                 u("Запись в файл КОВАР добавлена. В справочнике «Организации» нет полей «ПолноеНаименование», «Кпп», "
                   "«Огрн», «ЮридическийАдресОрганизации», «Телефон»: эти сведения о работодателях авторов не "
                   "переданы."));
        const QJsonArray rows = dump(QStringLiteral("Authors.DBF"));
        QCOMPARE(rows.size(), 3);
        // The second author has no employer, and "0" is what the column gets then; the first and
        // the third share organisation 1.
        const QStringList inns{psql(QStringLiteral("SELECT inn FROM s_content.dict_organizations WHERE id = 1")),
                               QStringLiteral("0"), psql(QStringLiteral("SELECT inn FROM s_content.dict_organizations "
                                                                        "WHERE id = 1"))};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject row = rows.at(i).toObject();
            QCOMPARE(row.value("INN_AVT").toString(), inns.at(i));
            for (const char *column : {"NRD", "KPP_AVT", "OGRN_AVT", "URI_ADR", "TEL_ORG"})
                QCOMPARE(row.value(column).toString(), QString());
        }
        QCOMPARE(rows.at(0).toObject().value("SHORT_NAME").toString(), u("ООО «Ромашка»"));
    }

    // A Visual FoxPro registry keeps ROWID as a binary integer and the date
    // stamp as a date and time: the export reads the last ROWID and writes
    // the new ones and the change time in those forms.
    void visualFoxProRegistry()
    {
        // FORMA1.DBF starts with one record, ROWID 41 and no date stamp, so the numbering has
        // something to go on from. The tables also lack many of the default columns, and the
        // export is still expected to end as a plain success.
        const QJsonArray tables{
            QJsonObject{{"path", dir.filePath("FORMA1.DBF")}, {"codepage", "cp1251"}, {"type", "vfp"},
                        {"fields", "DATESTAMP T; ROWID I; NCA M; NCB M; NDC C(20)"},
                        {"records", QJsonArray{QJsonArray{QJsonValue(), 41, "Старая запись", "", "X"}}}},
            QJsonObject{{"path", dir.filePath("OIS.DBF")}, {"codepage", "cp1251"}, {"type", "vfp"},
                        {"fields", "ROWID I; NAIM_OIS M; NHB I"}},
            QJsonObject{{"path", dir.filePath("Authors.DBF")}, {"codepage", "cp1251"}, {"type", "vfp"},
                        {"fields", "ROWID I; FIO C(60)"}}};
        QVERIFY(makeRegistry(tables));
        Messages messages;
        exportKovar(1, {1, 2});
        QVERIFY2(messages.boxes.size() == 1 && messages.boxes.at(0).type == 1, qPrintable(messages.all()));

        const QJsonArray forma1 = dump(QStringLiteral("FORMA1.DBF"));
        QCOMPARE(forma1.size(), 3);
        // Row 0 is the record that was there before, so the loop starts at 1. There the row index
        // equals the record's id: record 1 gets 41 + 1 = 42 and record 2 gets 43.
        for (int i = 1; i < 3; ++i) {
            const QJsonObject row = forma1.at(i).toObject();
            const QString where = QStringLiteral(" FROM s_content.dict_forma1 WHERE id = %1").arg(i);
            QCOMPARE(row.value("ROWID").toInt(), 41 + i);
            QCOMPARE(row.value("NCA").toString(), psql("SELECT result_name" + where));
            // The stamp has a time here, so the SQL builds the same form the dump gives, with a
            // "T" between date and time.
            QCOMPARE(row.value("DATESTAMP").toString(),
                     psql("SELECT to_char(changed_at, 'YYYY-MM-DD\"T\"HH24:MI:SS')" + where));
        }
        const QJsonArray ois = dump(QStringLiteral("OIS.DBF"));
        QCOMPARE(ois.size(), 3);
        // The same sharing as in the default registry, moved up by 41: 1, 1, 2 become 42, 42, 43.
        const QList<int> oisRowIds{42, 42, 43};
        const QList<int> kinds{1, 4, 4};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(ois.at(i).toObject().value("ROWID").toInt(), oisRowIds.at(i));
            QCOMPARE(ois.at(i).toObject().value("NHB").toInt(), kinds.at(i));
        }
        const QJsonArray authors = dump(QStringLiteral("Authors.DBF"));
        QCOMPARE(authors.size(), 4);
        QCOMPARE(authors.at(3).toObject().value("ROWID").toInt(), 43);
        QCOMPARE(authors.at(3).toObject().value("FIO").toString(), u("Петрова Анна Сергеевна"));
    }

    // A second export of a record already in the registry: refused with its
    // name, nothing asked, the six files byte for byte as before.
    void secondExportIsRefused()
    {
        QVERIFY(makeRegistry());
        {
            // The block ends this recorder's life before the next export, so the second one starts
            // with no boxes and is the only one listening.
            Messages messages;
            exportKovar(2);
            QVERIFY2(messages.boxes.size() == 2, qPrintable(messages.all()));
            QCOMPARE(messages.boxes.at(0).type, 4);
            // The count is taken before the record is added, hence 0 for an empty registry.
            QCOMPARE(messages.boxes.at(0).text, u("В файле КОВАР всего 0 записей. Добавить запись в файл КОВАР?"));
            QCOMPARE(messages.boxes.at(1).type, 1);
            QCOMPARE(messages.boxes.at(1).informativeText, u("Запись в файл КОВАР добавлена успешно"));
        }
        const QHash<QString, QByteArray> before = registryBytes();
        Messages messages;
        exportKovar(2);
        // A single box means that the duplicate is found before the question would be asked.
        QVERIFY2(messages.boxes.size() == 1, qPrintable(messages.all()));
        QCOMPARE(messages.boxes.at(0).type, 3);
        QCOMPARE(messages.boxes.at(0).text, u("Добавление в файл КОВАР не выполнено"));
        QCOMPARE(messages.boxes.at(0).informativeText,
                 u("Выбранный РИД (Программа расчёта нагрузок) уже имеет запись в файле КОВАР"));
        QCOMPARE(registryBytes(), before);

        // In a list the duplicate is a line of the report, told under the
        // information that the transfer is done: a refusal, not a failure.
        Messages listMessages;
        // The selection decides what is exported, not the current id 1: record 2 is refused,
        // record 1 added, and the report keeps the order 2, 1. The recorder above is still
        // connected and gets this box too, but its checks are done.
        exportKovar(1, {2, 1});
        QVERIFY2(listMessages.boxes.size() == 1, qPrintable(listMessages.all()));
        QCOMPARE(listMessages.boxes.at(0).type, 1);
        QCOMPARE(listMessages.boxes.at(0).text, u("Передача в КОВАР завершена"));
        QCOMPARE(listMessages.boxes.at(0).informativeText,
                 u("(Программа расчёта нагрузок) - Выбранный РИД уже имеет запись в файле КОВАР\n"
                   "(Способ очистки сточных вод) - Запись успешно добавлена в файл КОВАР\n"));
    }

    // Failures are told as failures: no OIS.DBF (alone and in a list), no
    // registry at all, and a record that is not saved yet.
    void failuresAreNotReportedAsSuccess()
    {
        QVERIFY(makeRegistry());
        QVERIFY(QFile::remove(dir.filePath("OIS.DBF")));
        // The result is not checked, unlike that of the table itself: the memo file only goes
        // along with it.
        QFile::remove(dir.filePath("OIS.FPT"));
        // Taken after the removal, so that the comparison below shows what the exports did and not
        // what the test did.
        const QHash<QString, QByteArray> before = registryBytes();
        {
            Messages messages;
            exportKovar(1);
            // The question still comes first; the missing table is told only after it has been
            // answered, so the last box is the one to check.
            QVERIFY2(messages.boxes.size() == 2, qPrintable(messages.all()));
            QCOMPARE(messages.boxes.last().type, 3);
            QCOMPARE(messages.boxes.last().text, u("Добавление в файл КОВАР не выполнено"));
            QCOMPARE(messages.boxes.last().informativeText, u("Не найден файл OIS.DBF"));
        }
        {
            Messages messages;
            // Record 3 has no objects and would write nothing into OIS.DBF, yet its line must not
            // claim success either.
            exportKovar(1, {1, 3});
            QVERIFY2(messages.boxes.size() == 1, qPrintable(messages.all()));
            QCOMPARE(messages.boxes.at(0).type, 3);
            QCOMPARE(messages.boxes.at(0).text, u("Передача в КОВАР завершена с ошибками"));
            QVERIFY2(!messages.all().contains(u("успешно")), qPrintable(messages.all()));
        }
        // Nothing was written to the tables that are still there: a missing one stops a record
        // before its first row, so no Form 1 row is left without its objects.
        QCOMPARE(registryBytes(), before);

        // The registry path not set: one message, the list stops at once.
        setRegistryPath(QString());
        {
            Messages messages;
            exportKovar(1, {1, 2, 3});
            QVERIFY2(messages.boxes.size() == 1, qPrintable(messages.all()));
            QCOMPARE(messages.boxes.at(0).type, 3);
            QCOMPARE(messages.boxes.at(0).text, u("Не найден файл КОВАР"));
            QCOMPARE(messages.boxes.at(0).informativeText, u("Укажите путь к файлу КОВАР в настройках"));
        }
        {
            Messages messages;
            // Current id 0 stands for a record not saved yet. The path is still empty at this
            // point, so the message shows that the unsaved record is noticed before the missing
            // path, and that selected ids do not help.
            exportKovar(0, {1, 2});
            QVERIFY2(messages.boxes.size() == 1, qPrintable(messages.all()));
            QCOMPARE(messages.boxes.at(0).text, u("Форма 1 не сохранена"));
            QCOMPARE(messages.boxes.at(0).informativeText, u("Невозможно передать в КОВАР"));
        }
    }
};

// The generated moc code is included below the classes because both Q_OBJECT classes are declared
// in this source and not in a header.
QTEST_MAIN(TestDbRegistryExport)
#include "tst_db_registryexport.moc"
