// The registry export against tables made by python3-dbf and read back by
// it: new records with one shared ROWID (the largest + 1), memo texts in
// the table's code page, duplicates refused with the files unchanged, and
// every refusal (a missing table, a record the table does not take)
// reported as a failure with the registry left as it was.
#include "registryexport.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QScopeGuard>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using zvregistry::Exporter;
using zvregistry::Outcome;
using zvregistry::SourceRow;

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

QString fixtureScript()
{
    return QStringLiteral(ZV_SOURCE_DIR "/registryfixture.py");
}

bool havePythonDbf()
{
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QStringLiteral("import dbf")});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The application's rows, held in memory.
class MemorySource : public zvregistry::Source
{
public:
    bool available() override { return true; }
    bool form1Row(quint64 id, SourceRow *row) override
    {
        if (!form1.contains(id))
            return false;
        *row = form1.value(id);
        return true;
    }
    bool listRows(const QString &alias, quint64 id, QList<SourceRow> *rows) override
    {
        *rows = lists.value(alias).value(id);
        return true;
    }
    bool objectRows(quint64 id, QList<SourceRow> *rows) override
    {
        *rows = objects.value(id);
        return true;
    }
    bool authorRows(quint64 code, QList<SourceRow> *rows) override
    {
        *rows = authors.value(code);
        return true;
    }
    bool personExists(const QVariant &person) override { return persons.contains(person.toULongLong()); }
    bool organisation(const QVariant &employer, SourceRow *row) override
    {
        if (!organisations.contains(employer.toULongLong()))
            return false;
        *row = organisations.value(employer.toULongLong());
        return true;
    }

    QHash<quint64, SourceRow> form1;
    QHash<QString, QHash<quint64, QList<SourceRow>>> lists;
    QHash<quint64, QList<SourceRow>> objects;
    QHash<quint64, QList<SourceRow>> authors;
    QSet<quint64> persons;
    QHash<quint64, SourceRow> organisations;
};

SourceRow form1Row(const QString &name, const QString &description, const QString &inn)
{
    SourceRow row;
    row.set(u("НаименованиеРезультата"), name);
    row.set(u("КраткоеОписаниеРезультата"), description);
    row.set(u("ШифрРаботы"), u("НИР-%1").arg(name.size()));
    row.set(u("ИннГоловногоИсполнителя"), inn);
    row.set(u("ГодНачала"), QDate(2015, 3, 1), u("01.03.2015"));
    row.set(u("ДатаИзменения"), QDate(2026, 12, 1), u("01.12.2026"));
    return row;
}

SourceRow objectRow(quint64 code, const QString &name, const QString &kind, const QString &patent)
{
    SourceRow row;
    row.set(u("Код"), code);
    row.set(u("НаименованиеОбъекта"), name);
    row.set(u("ВидОбъекта"), QVariant(qulonglong(99)), kind);
    row.set(u("НомерПатентаСвидетельства"), patent);
    row.set(u("ТерриторияДействия"), u("Российская Федерация"));
    return row;
}

SourceRow authorRow(quint64 person, const QString &fio, quint64 employer)
{
    SourceRow row;
    row.set(u("ФамилияИмяОтчество"), person, fio);
    row.set(u("ОрганизацияРаботодатель"), employer, QString());
    row.set(u("ДатаРождения"), QDate(1970, 5, 4), u("04.05.1970"));
    return row;
}

// Three results: the first with two objects (two authors on the first, one
// with an employer), the second with one object, the third with none.
MemorySource threeResults()
{
    MemorySource s;
    s.form1.insert(11, form1Row(u("Способ очистки «воды» №1"), u("Краткое описание: ёлка, ЁЖ"), u("7701000001")));
    s.form1.insert(12, form1Row(u("Программа расчёта"), u("Второе"), u("7701000002")));
    s.form1.insert(13, form1Row(u("База данных опытов"), QString(), QString()));
    s.objects.insert(11, {objectRow(101, u("Патент на способ"), u("Изобретения"), u("2650001")),
                          objectRow(102, u("Свидетельство"), u("Программы для ЭВМ"), u("2019611"))});
    s.objects.insert(12, {objectRow(103, u("Программа"), u("Прочее"), u("77"))});
    s.authors.insert(101, {authorRow(1, u("Иванов Иван Иванович"), 5), authorRow(2, u("Петрова Анна"), 0)});
    s.authors.insert(102, {authorRow(1, u("Иванов Иван Иванович"), 0)});
    s.authors.insert(103, {authorRow(3, u("Неизвестный"), 0)}); // no such person: skipped
    s.persons = {1, 2};
    SourceRow organisation;
    organisation.set(u("ПолноеНаименование"), u("Общество «Ромашка»"));
    organisation.set(u("Наименование"), u("Ромашка"));
    organisation.set(u("Инн"), u("7701000005"));
    s.organisations.insert(5, organisation);
    SourceRow direction;
    direction.set(u("КодНаправления"), 1);
    direction.set(u("НаименованиеНаправления"), 10, u("Снижение затрат"));
    direction.set(u("ДругиеНаправления"), QString());
    SourceRow direction3 = direction;
    direction3.set(u("КодНаправления"), 3);
    direction3.set(u("НаименованиеНаправления"), 30, u("Экология"));
    s.lists[u("НаправлениеТехническогоСовершенствованияРезультата")].insert(11, {direction, direction3});
    return s;
}

const char *const forma1Fields = "ROWID N(10,0); NCA M; NCB M; NCF M; NDC C(40); NEAE N(12,0); GOD_BEG N(4,0); "
                                 "DATESTAMP D; EXTRA C(10)";
const char *const oisFields = "ROWID N(10,0); NAIM_OIS M; NHA C(20); NHB N(2,0); NHEA M";
const char *const authorsFields = "ROWID N(10,0); FIO C(60); PATENT C(20); VIDOB_CODE N(2,0); NRD C(60); "
                                  "SHORT_NAME C(30); INN_AVT C(12); DR C(10)";

} // namespace

class TestRegistryExport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    // The three tables in dir (with the names given), each with the
    // records given; true when python3-dbf made them.
    bool makeRegistry(const QString &codepage, const QJsonArray &forma1Records = QJsonArray(),
                      const QStringList &names = {QStringLiteral("FORMA1.DBF"), QStringLiteral("OIS.DBF"),
                                                  QStringLiteral("Authors.DBF")},
                      const QString &forma1Layout = QString::fromLatin1(forma1Fields),
                      const QString &oisLayout = QString::fromLatin1(oisFields),
                      const QString &authorsLayout = QString::fromLatin1(authorsFields))
    {
        for (const QString &entry : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(entry));
        const QJsonValue cp = codepage.isEmpty() ? QJsonValue() : QJsonValue(codepage);
        QJsonArray tables;
        tables << QJsonObject{{"path", dir.filePath(names.at(0))}, {"fields", forma1Layout}, {"codepage", cp},
                              {"records", forma1Records}};
        tables << QJsonObject{{"path", dir.filePath(names.at(1))}, {"fields", oisLayout}, {"codepage", cp}};
        tables << QJsonObject{{"path", dir.filePath(names.at(2))}, {"fields", authorsLayout},
                              {"codepage", cp}, {"type", "db3"}};
        const QString layoutPath = dir.filePath(QStringLiteral("layout.json"));
        QFile layout(layoutPath);
        if (!layout.open(QIODevice::WriteOnly))
            return false;
        layout.write(QJsonDocument(QJsonObject{{"tables", tables}}).toJson());
        layout.close();
        QProcess p;
        p.start(python(), {fixtureScript(), QStringLiteral("make"), layoutPath});
        const bool ok = p.waitForFinished(60000) && p.exitCode() == 0;
        if (!ok)
            qWarning().noquote() << p.readAllStandardError();
        QFile::remove(layoutPath);
        return ok;
    }

    QJsonArray dump(const QString &name)
    {
        QProcess p;
        p.start(python(), {fixtureScript(), QStringLiteral("dump"), dir.filePath(name)});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            qWarning().noquote() << p.readAllStandardError();
            return QJsonArray();
        }
        return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    }

    QHash<QString, QByteArray> registryBytes()
    {
        QHash<QString, QByteArray> bytes;
        for (const QString &entry : QDir(dir.path()).entryList(QDir::Files))
            bytes.insert(entry, readAll(dir.filePath(entry)));
        return bytes;
    }

    QString forma1() const { return dir.filePath(QStringLiteral("FORMA1.DBF")); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        if (!havePythonDbf())
            QSKIP("python3-dbf is not installed (scripts/setup.sh installs it)");
    }

    // Three records into a registry whose last record's ROWID (7) is not
    // its largest (9): ROWIDs 10, 11, 12, each shared by the record's
    // objects and authors; every text as in the source.
    void threeRecordsShareOneRowIdEach()
    {
        const QJsonArray existing{QJsonArray{9, u("Старая запись"), "", "", "", QJsonValue(), QJsonValue(),
                                             QJsonValue(), ""},
                                  QJsonArray{7, u("Другая запись"), "", "", "", QJsonValue(), QJsonValue(),
                                             QJsonValue(), ""}};
        QVERIFY(makeRegistry(QStringLiteral("cp1251"), existing));
        MemorySource source = threeResults();
        Exporter exporter(source, forma1());
        QList<int> asked;
        exporter.confirm = [&asked](int count) {
            asked << count;
            return true;
        };
        for (quint64 id : {11, 12, 13}) {
            const Outcome outcome = exporter.exportRecord(id);
            QCOMPARE(int(outcome.result), int(Outcome::Written));
            QCOMPARE(outcome.name, source.form1.value(id).view(u("НаименованиеРезультата")));
        }
        QCOMPARE(asked, (QList<int>{2, 3, 4}));

        const QJsonArray forma1Rows = dump(QStringLiteral("FORMA1.DBF"));
        QCOMPARE(forma1Rows.size(), 5);
        for (int i = 0; i < 3; ++i) {
            const QJsonObject row = forma1Rows.at(2 + i).toObject();
            const SourceRow &src = source.form1.value(11 + i);
            QCOMPARE(row.value("ROWID").toInt(), 10 + i);
            QCOMPARE(row.value("NCA").toString(), src.view(u("НаименованиеРезультата")));
            QCOMPARE(row.value("NCB").toString(), src.view(u("КраткоеОписаниеРезультата")));
            QCOMPARE(row.value("NDC").toString(), src.view(u("ШифрРаботы")));
            QCOMPARE(row.value("GOD_BEG").toInt(), 2015);
            QCOMPARE(row.value("DATESTAMP").toString(), QStringLiteral("2026-12-01"));
            QCOMPARE(row.value("EXTRA").toString(), QString()); // a column the export does not know
        }
        QCOMPARE(forma1Rows.at(2).toObject().value("NEAE").toDouble(), 7701000001.0);
        QCOMPARE(forma1Rows.at(4).toObject().value("NEAE").toInt(), 0);
        // Two directions joined by "~", each three quoted fields, the code first.
        QCOMPARE(forma1Rows.at(2).toObject().value("NCF").toString(),
                 u("\"1\",\"Снижение затрат\",\"\"~\"3\",\"Экология\",\"\""));
        QCOMPARE(forma1Rows.at(3).toObject().value("NCF").toString(), QString());

        const QJsonArray oisRows = dump(QStringLiteral("OIS.DBF"));
        QCOMPARE(oisRows.size(), 3);
        const QList<int> oisRowIds{10, 10, 11};
        const QList<int> kinds{1, 4, 7};
        const QStringList oisNames{u("Патент на способ"), u("Свидетельство"), u("Программа")};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject row = oisRows.at(i).toObject();
            QCOMPARE(row.value("ROWID").toInt(), oisRowIds.at(i));
            QCOMPARE(row.value("NHB").toInt(), kinds.at(i));
            QCOMPARE(row.value("NAIM_OIS").toString(), oisNames.at(i));
            QCOMPARE(row.value("NHEA").toString(), u("Российская Федерация"));
        }

        // Object 1 with its two authors, object 2 with one; the third
        // object's author names no person and is left out.
        const QJsonArray authorRows = dump(QStringLiteral("Authors.DBF"));
        QCOMPARE(authorRows.size(), 3);
        const QStringList fios{u("Иванов Иван Иванович"), u("Петрова Анна"), u("Иванов Иван Иванович")};
        const QStringList patents{QStringLiteral("2650001"), QStringLiteral("2650001"), QStringLiteral("2019611")};
        const QList<int> authorKinds{1, 1, 4};
        const QStringList inns{QStringLiteral("7701000005"), QStringLiteral("0"), QStringLiteral("0")};
        const QStringList employers{u("Общество «Ромашка»"), QString(), QString()};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject row = authorRows.at(i).toObject();
            QCOMPARE(row.value("ROWID").toInt(), 10);
            QCOMPARE(row.value("FIO").toString(), fios.at(i));
            QCOMPARE(row.value("PATENT").toString(), patents.at(i));
            QCOMPARE(row.value("VIDOB_CODE").toInt(), authorKinds.at(i));
            QCOMPARE(row.value("INN_AVT").toString(), inns.at(i));
            QCOMPARE(row.value("NRD").toString(), employers.at(i));
            QCOMPARE(row.value("DR").toString(), QStringLiteral("04.05.1970"));
        }
    }

    // An employer's field is read under the same name in another letter
    // case ("ИНН"); one the organisations lack leaves its column empty (the
    // INN not "0") and is named in the outcome, only where the registry has
    // its column; an author without an employer keeps "0".
    void missingEmployerFieldsAreTold_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("storedInn");
        QTest::addColumn<QString>("inn");
        QTest::addColumn<QString>("kpp");
        QTest::addColumn<QString>("note");
        const QString inn = QStringLiteral("7701000005");
        QTest::newRow("all of them") << QStringList{u("Наименование"), u("ПолноеНаименование"), u("Инн"), u("Кпп")} << inn
                                     << inn << QStringLiteral("770501001") << QString();
        QTest::newRow("the INN in capitals") << QStringList{u("Наименование"), u("ПолноеНаименование"), u("ИНН"), u("Кпп")}
                                             << inn << inn << QStringLiteral("770501001") << QString();
        QTest::newRow("no INN, no KPP") << QStringList{u("Наименование"), u("ПолноеНаименование")} << inn << QString()
                                        << QString()
                                        << u("В справочнике «Организации» нет полей «Инн», «Кпп»: эти сведения о "
                                             "работодателях авторов не переданы");
        // An INN is its digits as stored: the leading zero of a region
        // 01-09 stays (read as a number it went, a nine-digit INN of
        // another organisation); no INN stored is the registry's 0; a text
        // that is no INN is left out and told, not written as 0.
        QTest::newRow("a leading zero") << QStringList{u("Наименование"), u("ИНН")} << QStringLiteral("0274062111")
                                        << QStringLiteral("0274062111") << QString()
                                        << u("В справочнике «Организации» нет полей «ПолноеНаименование», «Кпп»: эти "
                                             "сведения о работодателях авторов не переданы");
        QTest::newRow("blanks around") << QStringList{u("Наименование"), u("ПолноеНаименование"), u("ИНН"), u("Кпп")}
                                       << QStringLiteral(" 7701000005 ") << inn << QStringLiteral("770501001") << QString();
        QTest::newRow("none stored") << QStringList{u("Наименование"), u("ПолноеНаименование"), u("ИНН"), u("Кпп")}
                                     << QString() << QStringLiteral("0") << QStringLiteral("770501001") << QString();
        QTest::newRow("no number") << QStringList{u("Наименование"), u("ПолноеНаименование"), u("ИНН"), u("Кпп")}
                                   << QStringLiteral("77-01-000005") << QString() << QStringLiteral("770501001")
                                   << u("ИНН работодателя «Ромашка» «77-01-000005» не число: он не передан");
    }
    void missingEmployerFieldsAreTold()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, storedInn);
        QFETCH(QString, inn);
        QFETCH(QString, kpp);
        QFETCH(QString, note);
        QVERIFY(makeRegistry(QStringLiteral("cp1251"), QJsonArray(),
                             {QStringLiteral("FORMA1.DBF"), QStringLiteral("OIS.DBF"), QStringLiteral("Authors.DBF")},
                             QString::fromLatin1(forma1Fields), QString::fromLatin1(oisFields),
                             QString::fromLatin1(authorsFields) + QStringLiteral("; KPP_AVT C(9)")));
        MemorySource source = threeResults();
        SourceRow organisation;
        const QHash<QString, QString> values{{u("Наименование"), u("Ромашка")},
                                             {u("ПолноеНаименование"), u("Общество «Ромашка»")},
                                             {u("Инн"), storedInn},
                                             {u("ИНН"), storedInn},
                                             {u("Кпп"), QStringLiteral("770501001")}};
        for (const QString &field : fields)
            organisation.set(field, values.value(field));
        source.organisations.insert(5, organisation);
        const Outcome outcome = Exporter(source, forma1()).exportRecord(11);
        QCOMPARE(int(outcome.result), int(Outcome::Written));
        QCOMPARE(outcome.note, note);
        const QJsonArray authorRows = dump(QStringLiteral("Authors.DBF"));
        QCOMPARE(authorRows.size(), 3);
        QCOMPARE(authorRows.at(0).toObject().value("INN_AVT").toString(), inn);
        QCOMPARE(authorRows.at(0).toObject().value("KPP_AVT").toString(), kpp);
        QCOMPARE(authorRows.at(0).toObject().value("SHORT_NAME").toString(), u("Ромашка"));
        QCOMPARE(authorRows.at(1).toObject().value("INN_AVT").toString(), QStringLiteral("0"));
    }

    // The INNs of the record (its number columns) are numbers: one stored
    // as digits is that number, none stored 0; a text that is no number
    // ("77-01-000005") leaves its column empty and is told, where it was
    // written as 0 told as success.
    void aRecordsInnThatIsNoNumberIsTold_data()
    {
        QTest::addColumn<QString>("storedInn");
        QTest::addColumn<QJsonValue>("neae");
        QTest::addColumn<QString>("note");
        QTest::newRow("digits") << QStringLiteral(" 7701000001 ") << QJsonValue(7701000001.0) << QString();
        QTest::newRow("none stored") << QString() << QJsonValue(0) << QString();
        QTest::newRow("no number") << QStringLiteral("77-01-000005") << QJsonValue()
                                   << u("«ИннГоловногоИсполнителя» «77-01-000005» не число: оно не передано");
        QTest::newRow("past every number") << QStringLiteral("770100000177010000017701") << QJsonValue()
                                           << u("«ИннГоловногоИсполнителя» «770100000177010000017701» не число: оно не "
                                                "передано");
    }
    void aRecordsInnThatIsNoNumberIsTold()
    {
        QFETCH(QString, storedInn);
        QFETCH(QJsonValue, neae);
        QFETCH(QString, note);
        QVERIFY(makeRegistry(QStringLiteral("cp1251"), QJsonArray()));
        MemorySource source = threeResults();
        source.form1.insert(11, form1Row(u("Способ очистки «воды» №1"), u("Краткое описание"), storedInn));
        const Outcome outcome = Exporter(source, forma1()).exportRecord(11);
        QCOMPARE(int(outcome.result), int(Outcome::Written));
        QCOMPARE(outcome.note, note);
        const QJsonArray forma1Rows = dump(QStringLiteral("FORMA1.DBF"));
        QCOMPARE(forma1Rows.size(), 1);
        QCOMPARE(forma1Rows.at(0).toObject().value("NEAE"), neae);
    }

    // The memo texts are in the code page the table declares (python3-dbf
    // reads them back through it); a table without one gets windows-1251,
    // the registry's own, never the locale's UTF-8.
    void memoTextsInTheTablesCodePage_data()
    {
        QTest::addColumn<QString>("codepage");
        QTest::addColumn<QByteArray>("codec");
        QTest::newRow("windows-1251") << QStringLiteral("cp1251") << QByteArray("windows-1251");
        QTest::newRow("DOS 866") << QStringLiteral("cp866") << QByteArray("IBM866");
        QTest::newRow("none declared") << QString() << QByteArray("windows-1251");
    }
    void memoTextsInTheTablesCodePage()
    {
        QFETCH(QString, codepage);
        QFETCH(QByteArray, codec);
        QVERIFY(makeRegistry(codepage));
        MemorySource source = threeResults();
        Exporter exporter(source, forma1());
        // A name with letters that every one of these code pages has.
        QCOMPARE(int(exporter.exportRecord(12).result), int(Outcome::Written));
        const QString name = source.form1.value(12).view(u("НаименованиеРезультата"));
        const QByteArray encoded = QTextCodec::codecForName(codec)->fromUnicode(name);
        QVERIFY(readAll(dir.filePath(QStringLiteral("FORMA1.FPT"))).contains(encoded));
        QVERIFY(!readAll(dir.filePath(QStringLiteral("FORMA1.FPT"))).contains(name.toUtf8()));
        if (!codepage.isEmpty()) {
            const QJsonArray rows = dump(QStringLiteral("FORMA1.DBF"));
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.at(0).toObject().value("NCA").toString(), name);
            QCOMPARE(dump(QStringLiteral("OIS.DBF")).at(0).toObject().value("NAIM_OIS").toString(), u("Программа"));
        }
    }

    // A second export of the same result is refused before anything is
    // asked or written; a name that differs only in letter case or trailing
    // blanks is another result.
    void duplicateIsRefusedAndTheFilesStayAsTheyWere()
    {
        QVERIFY(makeRegistry(QStringLiteral("cp1251")));
        MemorySource source = threeResults();
        Exporter exporter(source, forma1());
        QCOMPARE(int(exporter.exportRecord(11).result), int(Outcome::Written));
        const QHash<QString, QByteArray> before = registryBytes();
        bool asked = false;
        exporter.confirm = [&asked](int) {
            asked = true;
            return true;
        };
        const Outcome again = exporter.exportRecord(11);
        QCOMPARE(int(again.result), int(Outcome::Duplicate));
        QCOMPARE(again.name, source.form1.value(11).view(u("НаименованиеРезультата")));
        QVERIFY(!asked);
        QCOMPARE(registryBytes(), before);

        for (const QString &variant : {u("СПОСОБ ОЧИСТКИ «ВОДЫ» №1"), u("Способ очистки «воды» №1 ")}) {
            source.form1.insert(20, form1Row(variant, QString(), QString()));
            QCOMPARE(int(exporter.exportRecord(20).result), int(Outcome::Written));
            source.form1.remove(20);
        }
        QCOMPARE(dump(QStringLiteral("FORMA1.DBF")).size(), 3);
    }

    // The names read for the duplicate check are kept from one export to
    // the next only while the registry is as that export left it: a
    // registry put in its place between two exports is read again, and its
    // record with the next result's name makes that one a duplicate.
    void aRegistryChangedBetweenExportsIsReadAgain()
    {
        QVERIFY(makeRegistry(QStringLiteral("cp1251")));
        MemorySource source = threeResults();
        Exporter exporter(source, forma1());
        QCOMPARE(int(exporter.exportRecord(11).result), int(Outcome::Written));
        const QJsonArray existing{QJsonArray{4, u("Программа расчёта"), "", "", "", QJsonValue(), QJsonValue(),
                                             QJsonValue(), ""}};
        QVERIFY(makeRegistry(QStringLiteral("cp1251"), existing));
        QCOMPARE(int(exporter.exportRecord(12).result), int(Outcome::Duplicate));
        const Outcome next = exporter.exportRecord(11);
        QCOMPARE(int(next.result), int(Outcome::Written));
        QCOMPARE(next.rowId, 5);
        QCOMPARE(int(exporter.exportRecord(11).result), int(Outcome::Duplicate));
    }

    // A refusal in a registry of many records (the export keeps a file's
    // header and what lies from its next append on, not the whole file):
    // the files are still byte for byte as before.
    void aRefusalInALargeRegistryLeavesItUnchanged()
    {
        QJsonArray existing;
        for (int i = 1; i <= 1500; ++i)
            existing << QJsonArray{i, u("Запись %1").arg(i), u("Описание %1").arg(i), "", "", QJsonValue(),
                                   QJsonValue(), QJsonValue(), ""};
        QVERIFY(makeRegistry(QStringLiteral("cp1251"), existing,
                             {QStringLiteral("FORMA1.DBF"), QStringLiteral("OIS.DBF"), QStringLiteral("Authors.DBF")},
                             QString::fromLatin1(forma1Fields), QStringLiteral("ROWID N(10,0); NAIM_OIS M; NHA N(1,0)")));
        QVERIFY(QFileInfo(forma1()).size() > 64 * 1024);
        const QHash<QString, QByteArray> before = registryBytes();
        MemorySource source = threeResults();
        const Outcome outcome = Exporter(source, forma1()).exportRecord(11);
        QCOMPARE(int(outcome.result), int(Outcome::Failed));
        QCOMPARE(registryBytes(), before);
    }

    // The authors carry the object's patent number, kind code and other
    // kind only through the columns OIS.DBF has: without NHA the patent is
    // empty, without NHB the kind code keeps its initial 7, without
    // DR_VIDOB the other kind stays empty, for every author.
    void carriedValuesFollowTheObjectColumns_data()
    {
        QTest::addColumn<QString>("oisLayout");
        QTest::addColumn<QStringList>("patents");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QStringList>("otherKinds");
        const QStringList patents{QStringLiteral("2650001"), QStringLiteral("2650001"), QStringLiteral("2019611")};
        const QStringList otherKinds{u("Ноу-хау"), u("Ноу-хау"), u("Иное")};
        QTest::newRow("no NHA") << QStringLiteral("ROWID N(10,0); NAIM_OIS M; NHB N(2,0); NHEA M; DR_VIDOB C(20)")
                                << QStringList{QString(), QString(), QString()} << QList<int>{1, 1, 4} << otherKinds;
        QTest::newRow("no NHB") << QStringLiteral("ROWID N(10,0); NAIM_OIS M; NHA C(20); NHEA M; DR_VIDOB C(20)")
                                << patents << QList<int>{7, 7, 7} << otherKinds;
        QTest::newRow("no DR_VIDOB") << QStringLiteral("ROWID N(10,0); NAIM_OIS M; NHA C(20); NHB N(2,0); NHEA M")
                                     << patents << QList<int>{1, 1, 4} << QStringList{QString(), QString(), QString()};
    }

    void carriedValuesFollowTheObjectColumns()
    {
        QFETCH(QString, oisLayout);
        QFETCH(QStringList, patents);
        QFETCH(QList<int>, kinds);
        QFETCH(QStringList, otherKinds);
        QVERIFY(makeRegistry(QStringLiteral("cp1251"), QJsonArray(),
                             {QStringLiteral("FORMA1.DBF"), QStringLiteral("OIS.DBF"), QStringLiteral("Authors.DBF")},
                             QString::fromLatin1(forma1Fields), oisLayout,
                             QString::fromLatin1(authorsFields) + QStringLiteral("; DR_VIDOIS C(20)")));
        MemorySource source = threeResults();
        QList<SourceRow> &objects = source.objects[11];
        objects[0].set(u("ДругойВидОбъекта"), u("Ноу-хау"));
        objects[1].set(u("ДругойВидОбъекта"), u("Иное"));
        QCOMPARE(int(Exporter(source, forma1()).exportRecord(11).result), int(Outcome::Written));
        const QJsonArray authorRows = dump(QStringLiteral("Authors.DBF"));
        QCOMPARE(authorRows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(authorRows.at(i).toObject().value("PATENT").toString(), patents.at(i));
            QCOMPARE(authorRows.at(i).toObject().value("VIDOB_CODE").toInt(), kinds.at(i));
            QCOMPARE(authorRows.at(i).toObject().value("DR_VIDOIS").toString(), otherKinds.at(i));
        }
    }

    // Declining the question leaves the registry as it was.
    void declinedExportWritesNothing()
    {
        QVERIFY(makeRegistry(QStringLiteral("cp1251")));
        const QHash<QString, QByteArray> before = registryBytes();
        MemorySource source = threeResults();
        Exporter exporter(source, forma1());
        exporter.confirm = [](int count) { return count < 0; };
        QCOMPARE(int(exporter.exportRecord(11).result), int(Outcome::Declined));
        QCOMPARE(registryBytes(), before);
    }

    // Every way the registry can refuse a record is a failure with a
    // reason, and the files are then byte for byte as before, also when
    // the refusal comes after FORMA1.DBF or OIS.DBF took their records.
    void refusalsAreFailuresAndLeaveTheRegistryUnchanged_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("forma1Layout");
        QTest::addColumn<QString>("oisLayout");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("reason");
        const QString forma1 = QString::fromLatin1(forma1Fields);
        const QString ois = QString::fromLatin1(oisFields);
        QTest::newRow("no OIS.DBF") << "OIS.DBF" << forma1 << ois << int(Outcome::Failed) << "OIS.DBF";
        QTest::newRow("no Authors.DBF") << "Authors.DBF" << forma1 << ois << int(Outcome::Failed) << "Authors.DBF";
        QTest::newRow("no FORMA1.DBF") << "FORMA1.DBF" << forma1 << ois << int(Outcome::NoRegistry) << "";
        // An INN of ten digits in a column of three: FORMA1.DBF refuses it.
        QTest::newRow("FORMA1 record refused")
            << "" << QStringLiteral("ROWID N(10,0); NCA M; NEAE N(3,0)") << ois << int(Outcome::Failed)
            << "FORMA1.DBF";
        // The kind code 1 fits, a patent number in a column of one digit
        // does not: OIS.DBF refuses it after FORMA1.DBF took the result.
        QTest::newRow("OIS record refused after FORMA1")
            << "" << forma1 << QStringLiteral("ROWID N(10,0); NAIM_OIS M; NHA N(1,0)") << int(Outcome::Failed)
            << "OIS.DBF";
    }
    void refusalsAreFailuresAndLeaveTheRegistryUnchanged()
    {
        QFETCH(QString, missing);
        QFETCH(QString, forma1Layout);
        QFETCH(QString, oisLayout);
        QFETCH(int, result);
        QFETCH(QString, reason);
        QVERIFY(makeRegistry(QStringLiteral("cp1251"), QJsonArray(),
                             {QStringLiteral("FORMA1.DBF"), QStringLiteral("OIS.DBF"), QStringLiteral("Authors.DBF")},
                             forma1Layout, oisLayout));
        if (!missing.isEmpty()) {
            QVERIFY(QFile::remove(dir.filePath(missing)));
            QFile::remove(dir.filePath(QString(missing).replace(QStringLiteral(".DBF"), QStringLiteral(".FPT"))));
        }
        const QHash<QString, QByteArray> before = registryBytes();
        MemorySource source = threeResults();
        Exporter exporter(source, forma1());
        const Outcome outcome = exporter.exportRecord(11);
        QCOMPARE(int(outcome.result), result);
        QVERIFY2(outcome.reason.contains(reason), qPrintable(outcome.reason));
        QCOMPARE(registryBytes(), before);
    }

    // A text with a letter the table's code page lacks would be changed on
    // the way: the record is refused, the files stay as they were.
    void textOutsideTheCodePageIsRefused()
    {
        QVERIFY(makeRegistry(QStringLiteral("cp1251")));
        const QHash<QString, QByteArray> before = registryBytes();
        MemorySource source = threeResults();
        source.form1.insert(30, form1Row(u("Ёмкость 10 м³"), QString(), QString()));
        const Outcome outcome = Exporter(source, forma1()).exportRecord(30);
        QCOMPARE(int(outcome.result), int(Outcome::Failed));
        QVERIFY2(outcome.reason.contains(QStringLiteral("NCA")), qPrintable(outcome.reason));
        QCOMPARE(registryBytes(), before);
    }

    // Another export (another workstation on the shared registry) writes
    // while this one's user is asked: this one reads the registry again
    // before it writes, so it takes the next ROWID and leaves the other's
    // record, objects and authors as they are; a result the other one
    // added meanwhile is a duplicate.
    void anExportWhileTheUserIsAskedIsNotOverwritten_data()
    {
        QTest::addColumn<quint64>("otherRecord");
        QTest::newRow("another result") << quint64(12);
        QTest::newRow("the same result") << quint64(11);
    }

    void anExportWhileTheUserIsAskedIsNotOverwritten()
    {
        QFETCH(quint64, otherRecord);
        QVERIFY(makeRegistry(QStringLiteral("cp1251")));
        MemorySource source = threeResults();
        MemorySource otherSource = threeResults();
        Outcome other;
        Exporter exporter(source, forma1());
        exporter.confirm = [&](int count) {
            Exporter otherExporter(otherSource, forma1());
            other = otherExporter.exportRecord(otherRecord);
            return count == 0;
        };
        const Outcome outcome = exporter.exportRecord(11);
        QCOMPARE(int(other.result), int(Outcome::Written));
        QCOMPARE(other.rowId, 1);
        const QJsonArray forma1Rows = dump(QStringLiteral("FORMA1.DBF"));
        const QJsonArray oisRows = dump(QStringLiteral("OIS.DBF"));
        if (otherRecord == 11) {
            QCOMPARE(int(outcome.result), int(Outcome::Duplicate));
            QCOMPARE(forma1Rows.size(), 1);
            QCOMPARE(oisRows.size(), 2);
            return;
        }
        QCOMPARE(int(outcome.result), int(Outcome::Written));
        QCOMPARE(outcome.rowId, 2);
        QCOMPARE(forma1Rows.size(), 2);
        QCOMPARE(forma1Rows.at(0).toObject().value("NCA").toString(), otherSource.form1.value(12).view(u("НаименованиеРезультата")));
        QCOMPARE(forma1Rows.at(0).toObject().value("ROWID").toInt(), 1);
        QCOMPARE(forma1Rows.at(1).toObject().value("NCA").toString(), source.form1.value(11).view(u("НаименованиеРезультата")));
        QCOMPARE(forma1Rows.at(1).toObject().value("ROWID").toInt(), 2);
        // The other result's object, then this one's two.
        QCOMPARE(oisRows.size(), 3);
        QCOMPARE(oisRows.at(0).toObject().value("NAIM_OIS").toString(), u("Программа"));
        QCOMPARE(oisRows.at(0).toObject().value("ROWID").toInt(), 1);
        QCOMPARE(oisRows.at(1).toObject().value("ROWID").toInt(), 2);
        QCOMPARE(oisRows.at(2).toObject().value("ROWID").toInt(), 2);
    }

    // A registry another program holds for its writing: the export waits a
    // while, then is refused with the reason and writes nothing.
    void aRegistryHeldByAnotherExportIsRefused()
    {
        QVERIFY(makeRegistry(QStringLiteral("cp1251")));
        const QHash<QString, QByteArray> before = registryBytes();
        const int held = ::open(QFile::encodeName(forma1()).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(held >= 0);
        const auto release = qScopeGuard([held] { ::close(held); });
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        MemorySource source = threeResults();
        const Outcome outcome = Exporter(source, forma1()).exportRecord(11);
        QCOMPARE(int(outcome.result), int(Outcome::Failed));
        QVERIFY2(outcome.reason.contains(u("занят другой выгрузкой")), qPrintable(outcome.reason));
        QCOMPARE(registryBytes(), before);
    }

    // A character column takes its text whole or not at all: a text longer
    // than the column (an author's name in FIO C(60)) or with a letter the
    // table's code page lacks (in NDC C(40)) refuses the export, naming the
    // column, and the registry stays as it was; a text that fills the
    // column exactly is written.
    void characterColumnsTakeTheirTextWhole_data()
    {
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<QString>("fio");
        QTest::addColumn<QString>("refusedColumn");
        QTest::newRow("fits exactly") << u("НИР-1") << QString(60, QChar(0x0416)) << QString();
        QTest::newRow("name longer than FIO") << u("НИР-1") << QString(61, QChar(0x0416)) << QStringLiteral("FIO");
        QTest::newRow("letter outside the code page") << u("НИР м³") << u("Иванов Иван Иванович")
                                                      << QStringLiteral("NDC");
    }

    void characterColumnsTakeTheirTextWhole()
    {
        QFETCH(QString, cipher);
        QFETCH(QString, fio);
        QFETCH(QString, refusedColumn);
        QVERIFY(makeRegistry(QStringLiteral("cp1251")));
        const QHash<QString, QByteArray> before = registryBytes();
        MemorySource source = threeResults();
        source.form1[11].set(u("ШифрРаботы"), cipher);
        source.authors.insert(101, {authorRow(1, fio, 5)});
        const Outcome outcome = Exporter(source, forma1()).exportRecord(11);
        if (refusedColumn.isEmpty()) {
            QCOMPARE(int(outcome.result), int(Outcome::Written));
            const QJsonArray authors = dump(QStringLiteral("Authors.DBF"));
            QVERIFY(!authors.isEmpty());
            QCOMPARE(authors.first().toObject().value(QStringLiteral("FIO")).toString().trimmed(), fio);
            return;
        }
        QCOMPARE(int(outcome.result), int(Outcome::Failed));
        QVERIFY2(outcome.reason.contains(refusedColumn), qPrintable(outcome.reason));
        QCOMPARE(registryBytes(), before);
    }

    // A record that the source does not have, and an empty registry path.
    void missingRecordOrPath()
    {
        QVERIFY(makeRegistry(QStringLiteral("cp1251")));
        MemorySource source = threeResults();
        QCOMPARE(int(Exporter(source, forma1()).exportRecord(99).result), int(Outcome::NoRecord));
        QCOMPARE(int(Exporter(source, QString()).exportRecord(11).result), int(Outcome::NoRegistry));
    }

    // A registry whose files are named in lower case: the option's path
    // names "forma1.dbf", and the object and author records still go to
    // their own tables, never into FORMA1.
    void lowerCaseNamesKeepTheTablesApart()
    {
        QVERIFY(makeRegistry(QStringLiteral("cp1251"), QJsonArray(),
                             {QStringLiteral("forma1.dbf"), QStringLiteral("ois.dbf"), QStringLiteral("authors.dbf")}));
        const zvregistry::RegistryPaths paths = zvregistry::registryPaths(dir.filePath(QStringLiteral("forma1.dbf")));
        QCOMPARE(paths.ois, dir.filePath(QStringLiteral("ois.dbf")));
        QCOMPARE(paths.authors, dir.filePath(QStringLiteral("authors.dbf")));
        MemorySource source = threeResults();
        QCOMPARE(int(Exporter(source, dir.filePath(QStringLiteral("forma1.dbf"))).exportRecord(11).result),
                 int(Outcome::Written));
        QCOMPARE(dump(QStringLiteral("forma1.dbf")).size(), 1);
        QCOMPARE(dump(QStringLiteral("ois.dbf")).size(), 2);
        QCOMPARE(dump(QStringLiteral("authors.dbf")).size(), 3);
    }

    // The kind code: the name or the registry code, the first line of the
    // table that matches.
    void objectKindCodes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("expected");
        QTest::newRow("invention") << u("Изобретения") << "" << 1;
        QTest::newRow("program by name") << u("Программы для ЭВМ") << "" << 4;
        QTest::newRow("code before name") << u("Программы для ЭВМ") << "1" << 1;
        QTest::newRow("design by code") << u("Прочее") << "6" << 6;
        QTest::newRow("other") << u("Прочее") << "" << 7;
        QTest::newRow("code out of range") << QString() << "8" << 7;
    }
    void objectKindCodes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(int, expected);
        QCOMPARE(zvregistry::objectKindCode(kind, code), expected);
    }

    // A documentation entry: twelve quoted fields; an empty INN and an
    // empty phone are written as "0".
    void documentationEntry()
    {
        SourceRow row;
        row.set(u("КодДокумента"), 5);
        row.set(u("ВидДокумента"), 2, u("Отчет"));
        row.set(u("НаименованиеДокумента"), u("Отчет о НИР"));
        row.set(u("ИнвентарныйНомер"), u("И-1"));
        QCOMPARE(Exporter::listEntry(QStringLiteral("NDF"), row),
                 u("\"5\",\"Отчет\",\"\",\"Отчет о НИР\",\"\",\"\",\"И-1\",\"0\",\"\",\"\",\"\",\"0\""));
        // The entry is made in one pass: a placeholder written in a value
        // stays as written and never takes in another value.
        row.set(u("ДругойВидДокумента"), u("%4"));
        row.set(u("НаименованиеДокумента"), u("Отчет %12"));
        QCOMPARE(Exporter::listEntry(QStringLiteral("NDF"), row),
                 u("\"5\",\"Отчет\",\"%4\",\"Отчет %12\",\"\",\"\",\"И-1\",\"0\",\"\",\"\",\"\",\"0\""));
    }
};

QTEST_GUILESS_MAIN(TestRegistryExport)
#include "tst_registryexport.moc"
