// Two program instances edit one record of the demo's suppliers dictionary
// through the record operations, as two record forms would: the test binary
// is its own helper process. Started with ZV_EDITOR set it opens the
// parent's database as the given user and answers the parent's commands on
// stdin, one line each:
//   "open <id>"          "GET"; answers "edit" or "view|<holder message>"
//   "save <id> <name>"   "PUT" of the name with the version the form read;
//                        answers "SUCCESS" or "FAIL|<flags>|<message>"
//   "bare <id> <name>"   "PUT" of the name by a logic that never opened the
//                        record, without a version; answers as "save"
//   "renew"              the lock's renewal timer fires; "held", "lost" or
//                        "free" (no lock)
//   "close <id>"         "UNLOCK"; "closed"
//   "exit"               the clean-up of a program's end; "done"
#include "basebusinesslogic.h"
#include "bizlogictestenv.h"
#include "businesslogichelper.h"
#include "dictbusinesslogic.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "systemutils.h"

#include <QProcess>
#include <QTextStream>
#include <QtTest>

#include <cstdio>

using zvbizlogictest::MessageRecorder;
typedef ObjectHelper::ObjectInfo ObjectInfo;

namespace {

void answer(const QString &text)
{
    std::fputs(text.simplified().toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Editor
{
public:
    explicit Editor(const QString &table) : suppliers(zvbizlogictest::dictionary(table)) {}

    QString run(const QString &line)
    {
        const QStringList words = line.split(QLatin1Char(' '));
        const QString command = words.value(0);
        const quint64 id = words.value(1).toULongLong();
        const ObjectInfo record(QStringLiteral("dict_item"), id, 0, QVariantMap());
        messages.errors.clear();
        if (command == QLatin1String("open")) {
            logic = qobject_cast<DictItemBusinessLogic *>(
                BaseBusinessLogic::executeOperation(record, suppliers, QStringLiteral("GET"), ObjectPropertyList()));
            if (!logic)
                return QStringLiteral("no logic");
            if (logic->lastOperationResult.result != QLatin1String("SUCCESS"))
                return QStringLiteral("refused|") + messages.errors.join(QLatin1Char('|'));
            // The form reads the version it will send with its save.
            ObjectDataUnit *unit = recordUnit(record);
            unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
            version = unit->getObjectFieldValue(QStringLiteral("Версия"), 0).toDateTime();
            if (logic->isLocked())
                return QStringLiteral("edit");
            return QStringLiteral("view|") +
                   BaseBusinessLogic::propertyValue(logic->lastOperationProperties, QStringLiteral("lockHolder")).toString();
        }
        if (command == QLatin1String("bare")) {
            ObjectDataUnit *unit = recordUnit(record);
            unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
            unit->setObjectFieldValue(QStringLiteral("Наименование"), words.value(2), 0, false);
            BaseBusinessLogic *bare = BaseBusinessLogic::executeOperation(
                record, suppliers, QStringLiteral("PUT"), {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), id)});
            return bare ? answerOf(bare->lastOperationResult) : QStringLiteral("no logic");
        }
        if (command == QLatin1String("save")) {
            ObjectDataUnit *unit = recordUnit(record);
            unit->setObjectFieldValue(QStringLiteral("Наименование"), words.value(2), 0, false);
            // A later version than the one read, as the form writes it.
            QDateTime next = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
            if (version.isValid() && next <= version)
                next = QDateTime::fromSecsSinceEpoch(version.toSecsSinceEpoch() + 1);
            unit->setObjectFieldValue(QStringLiteral("Версия"), next, 0, false);
            BaseBusinessLogic::executeOperation(
                record, suppliers, QStringLiteral("PUT"),
                {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), id),
                 BaseBusinessLogic::privateValue(QStringLiteral("expectedVersion"), version)});
            const ObjectOperationResult result = logic->lastOperationResult;
            if (result.result == QLatin1String("SUCCESS"))
                version = next;
            return answerOf(result);
        }
        if (command == QLatin1String("renew")) {
            if (!logic || (!logic->isLocked() && !logic->isLockLost()))
                return QStringLiteral("free");
            QMetaObject::invokeMethod(logic, "updateLockTimerTimeout");
            if (logic->isLocked())
                return QStringLiteral("held");
            return QStringLiteral("lost|") + messages.errors.join(QLatin1Char('|'));
        }
        if (command == QLatin1String("close")) {
            BaseBusinessLogic::executeOperation(record, suppliers, QStringLiteral("UNLOCK"), ObjectPropertyList());
            return QStringLiteral("closed");
        }
        if (command == QLatin1String("exit")) {
            objectDataHelper->unlockCurrentTableItems();
            return QStringLiteral("done");
        }
        return QStringLiteral("unknown");
    }

private:
    static QString answerOf(const ObjectOperationResult &result)
    {
        if (result.result == QLatin1String("SUCCESS"))
            return result.result;
        QStringList flags;
        for (const char *flag : {"versionChanged", "lockLost", "notLocked"}) {
            if (result.properties.value(QString::fromLatin1(flag)).toBool())
                flags << QString::fromLatin1(flag);
        }
        return QStringLiteral("FAIL|%1|%2").arg(flags.join(QLatin1Char(',')), result.errorMessage);
    }

    ObjectDataUnit *recordUnit(const ObjectInfo &record)
    {
        return objectDataHelper->getContentDataUnit(record, suppliers, ObjectInfo());
    }

    ObjectInfo suppliers;
    MessageRecorder messages;
    DictItemBusinessLogic *logic = nullptr;
    QDateTime version;
};

int runEditor()
{
    QString error;
    if (!zvbizlogictest::startUpOn(qEnvironmentVariable("ZV_EDITOR_DB"), &error,
                                   qEnvironmentVariable("ZV_EDITOR_USER").toULongLong(),
                                   qEnvironmentVariable("ZV_EDITOR_LOGIN"))) {
        std::fprintf(stderr, "editor: %s\n", qPrintable(error));
        return 2;
    }
    Editor editor(qEnvironmentVariable("ZV_EDITOR_TABLE"));
    // The first record operation of a process reads its scripts and
    // templates; a warm-up keeps that out of the timed cases.
    const QString warmUp = qEnvironmentVariable("ZV_EDITOR_WARMUP");
    editor.run(QStringLiteral("open ") + warmUp);
    editor.run(QStringLiteral("close ") + warmUp);
    QTextStream in(stdin);
    answer(QStringLiteral("ready"));
    for (;;) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line == QLatin1String("quit"))
            break;
        answer(editor.run(line));
    }
    return 0;
}

} // namespace

class DbTwoEditorsTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    quint64 m_warmUp = 0;
    QList<QProcess *> m_editors;

    QString one(const QString &sql) { return m_db.query(sql).value(0); }

    // The dictionary the editors work on: its alias and its table.
    QString m_table = QStringLiteral("Поставщики");
    QString m_sqlTable = QStringLiteral("s_content.dict_suppliers");

    quint64 newSupplier(const QString &name)
    {
        return one(QStringLiteral("INSERT INTO %1 (name) VALUES ('%2') RETURNING id").arg(m_sqlTable, name)).toULongLong();
    }

    QString nameOf(quint64 id) { return one(QStringLiteral("SELECT name FROM %1 WHERE id = %2").arg(m_sqlTable).arg(id)); }

    QString locksOf(quint64 id)
    {
        return one(QStringLiteral("SELECT count(*) FROM s_content.dict_open_documents d JOIN %1 s "
                                  "ON s.uuid = d.record_uuid WHERE s.id = %2").arg(m_sqlTable).arg(id));
    }

    QProcess *startEditor(quint64 userId, const QString &login)
    {
        auto *process = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZV_EDITOR"), QStringLiteral("1"));
        env.insert(QStringLiteral("ZV_EDITOR_DB"), m_db.name());
        env.insert(QStringLiteral("ZV_EDITOR_USER"), QString::number(userId));
        env.insert(QStringLiteral("ZV_EDITOR_LOGIN"), login);
        env.insert(QStringLiteral("ZV_EDITOR_WARMUP"), QString::number(m_warmUp));
        env.insert(QStringLiteral("ZV_EDITOR_TABLE"), m_table);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(), QStringList());
        m_editors.append(process);
        return process;
    }

    static QString lineOf(QProcess *process)
    {
        while (!process->canReadLine()) {
            if (!process->waitForReadyRead(60000))
                return QStringLiteral("<no answer>");
        }
        return QString::fromUtf8(process->readLine()).trimmed();
    }

    static void send(QProcess *process, const QString &line)
    {
        process->write(line.toUtf8() + '\n');
        process->waitForBytesWritten();
    }

    static QString ask(QProcess *process, const QString &line)
    {
        send(process, line);
        return lineOf(process);
    }

    enum Pair { AdminAndStorekeeper, TwoStorekeepers, TwoAdmins };

    // Two editors ready: the administrator and the storekeeper, two
    // instances of the storekeeper or two of the administrator.
    void startPair(QProcess **a, QProcess **b, Pair pair)
    {
        m_warmUp = newSupplier(QStringLiteral("Разогрев"));
        *a = pair == TwoStorekeepers ? startEditor(zvbizlogictest::storekeeperId, QStringLiteral("storekeeper"))
                                     : startEditor(zvbizlogictest::adminId, QStringLiteral("admin"));
        *b = pair == TwoAdmins ? startEditor(zvbizlogictest::adminId, QStringLiteral("admin"))
                               : startEditor(zvbizlogictest::storekeeperId, QStringLiteral("storekeeper"));
        QCOMPARE(lineOf(*a), QStringLiteral("ready"));
        QCOMPARE(lineOf(*b), QStringLiteral("ready"));
    }

    void stopEditors()
    {
        for (QProcess *process : m_editors) {
            send(process, QStringLiteral("quit"));
            process->waitForFinished(10000);
            delete process;
        }
        m_editors.clear();
    }

private slots:
    void initTestCase()
    {
        const QByteArray mode = qgetenv("ZV_EDITOR");
        Q_UNUSED(mode);
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error), qPrintable(error));
    }

    void cleanup()
    {
        stopEditors();
        m_table = QStringLiteral("Поставщики");
        m_sqlTable = QStringLiteral("s_content.dict_suppliers");
        m_db.runSql(QStringLiteral("DROP TRIGGER IF EXISTS zvtest_slow_lock ON s_content.dict_open_documents"));
        // The storekeeper's right to view the goods, taken away by a case.
        m_db.runSql(QStringLiteral(
            "INSERT INTO s_service.access_objects (id_role, id_action, nameentity, access) SELECT 2, a.id, 'dict_goods', "
            "true FROM s_service.access_actions a WHERE a.abbreviation = 'VIEW' AND NOT EXISTS (SELECT 1 FROM "
            "s_service.access_objects o WHERE o.id_role = 2 AND o.id_action = a.id AND o.nameentity = 'dict_goods')"));
    }

    // Both open the record at once: the second one's check still finds the
    // record free (the first one's lock row is being written), but the
    // statement that takes the lock does not give it to him: he views the
    // record, with its holder named, and only one save goes through.
    void onlyTheLockHolderEdits()
    {
        const quint64 id = newSupplier(QStringLiteral("Исходное"));
        QVERIFY(m_db.runSql(QStringLiteral(
            "CREATE OR REPLACE FUNCTION s_content.zvtest_slow_lock() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "BEGIN PERFORM pg_sleep(1.5); RETURN NEW; END $$; "
            "CREATE TRIGGER zvtest_slow_lock BEFORE INSERT ON s_content.dict_open_documents "
            "FOR EACH ROW EXECUTE FUNCTION s_content.zvtest_slow_lock()")));
        QProcess *a = nullptr;
        QProcess *b = nullptr;
        startPair(&a, &b, AdminAndStorekeeper);
        send(a, QStringLiteral("open %1").arg(id));
        // The second opens while the first one's lock row is being written
        // (its insert asleep in the trigger), however long the first took
        // to get there. Only this database's sessions count: tests running
        // beside this one on the same server sleep in theirs.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_db.query(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep' "
                                      "AND datname = current_database()")),
            QStringList{QStringLiteral("1")}, 60000);
        send(b, QStringLiteral("open %1").arg(id));
        QCOMPARE(lineOf(a), QStringLiteral("edit"));
        const QString second = lineOf(b);
        QVERIFY2(second.startsWith(QStringLiteral("view|Запись редактируется другим пользователем")), qPrintable(second));
        QVERIFY2(second.contains(QStringLiteral("Имя пользователя базы данных: admin.")), qPrintable(second));
        QVERIFY(m_db.runSql(QStringLiteral("DROP TRIGGER zvtest_slow_lock ON s_content.dict_open_documents")));

        QCOMPARE(ask(a, QStringLiteral("save %1 Первый").arg(id)), QStringLiteral("SUCCESS"));
        // A save of the viewer is told the record changed; nothing is lost.
        const QString refused = ask(b, QStringLiteral("save %1 Второй").arg(id));
        QVERIFY2(refused.startsWith(QStringLiteral("FAIL|versionChanged")), qPrintable(refused));
        QCOMPARE(nameOf(id), QStringLiteral("Первый"));
        QCOMPARE(ask(b, QStringLiteral("close %1").arg(id)), QStringLiteral("closed"));
        QCOMPARE(locksOf(id), QStringLiteral("1"));
        QCOMPARE(ask(a, QStringLiteral("close %1").arg(id)), QStringLiteral("closed"));
        QCOMPARE(locksOf(id), QStringLiteral("0"));
    }

    // The storekeeper may view the goods but not change them: his "GET"
    // opens a record for viewing and takes no lock, so the administrator
    // opens it for editing after him. Without the right to view it his
    // "GET" is refused before any lock ("У Вас нет прав…"), and again the
    // administrator edits.
    void aReaderTakesNoLock_data()
    {
        QTest::addColumn<bool>("mayView");
        QTest::addColumn<QString>("answer");
        QTest::newRow("may view, not change") << true << QStringLiteral("view|");
        QTest::newRow("may not view")
            << false << QStringLiteral("refused|У Вас нет прав на выполнение данной операции!");
    }

    void aReaderTakesNoLock()
    {
        QFETCH(bool, mayView);
        QFETCH(QString, answer);
        m_table = QStringLiteral("Номенклатура");
        m_sqlTable = QStringLiteral("s_content.dict_goods");
        const quint64 id = newSupplier(QStringLiteral("Только чтение"));
        QVERIFY(id != 0);
        if (!mayView)
            QVERIFY(m_db.runSql(QStringLiteral(
                "DELETE FROM s_service.access_objects WHERE id_role = 2 AND nameentity = 'dict_goods' AND id_action = "
                "(SELECT id FROM s_service.access_actions WHERE abbreviation = 'VIEW')")));
        QProcess *admin = nullptr;
        QProcess *storekeeper = nullptr;
        startPair(&admin, &storekeeper, AdminAndStorekeeper);
        QCOMPARE(ask(storekeeper, QStringLiteral("open %1").arg(id)), answer);
        QCOMPARE(locksOf(id), QStringLiteral("0"));
        QCOMPARE(ask(admin, QStringLiteral("open %1").arg(id)), QStringLiteral("edit"));
        QCOMPARE(locksOf(id), QStringLiteral("1"));
        QCOMPARE(ask(storekeeper, QStringLiteral("close %1").arg(id)), QStringLiteral("closed"));
        QCOMPARE(ask(admin, QStringLiteral("close %1").arg(id)), QStringLiteral("closed"));
        QCOMPARE(locksOf(id), QStringLiteral("0"));
    }

    // The administrator edits a supplier; another instance whose logic never
    // took the lock sends "PUT" without a version: refused, the holder's
    // record as it was, and the holder's save goes through.
    void aWriteWithoutTheLockAndAVersionIsRefused()
    {
        const quint64 id = newSupplier(QStringLiteral("Под замком"));
        QProcess *a = nullptr;
        QProcess *b = nullptr;
        startPair(&a, &b, AdminAndStorekeeper);
        QCOMPARE(ask(a, QStringLiteral("open %1").arg(id)), QStringLiteral("edit"));
        const QString refused = ask(b, QStringLiteral("bare %1 Чужое").arg(id));
        QVERIFY2(refused.startsWith(QStringLiteral("FAIL|notLocked|Запись не сохранена")), qPrintable(refused));
        QCOMPARE(nameOf(id), QStringLiteral("Под замком"));
        QCOMPARE(ask(a, QStringLiteral("save %1 Своё").arg(id)), QStringLiteral("SUCCESS"));
        QCOMPARE(nameOf(id), QStringLiteral("Своё"));
        QCOMPARE(ask(a, QStringLiteral("close %1").arg(id)), QStringLiteral("closed"));
    }

    // Two instances of the same user on one machine are two holders: the
    // second views the record, and neither its close nor its program's end
    // removes the first one's lock.
    void aLockBelongsToOneInstance()
    {
        const quint64 id = newSupplier(QStringLiteral("Один владелец"));
        QProcess *a = nullptr;
        QProcess *b = nullptr;
        startPair(&a, &b, TwoStorekeepers);
        QCOMPARE(ask(a, QStringLiteral("open %1").arg(id)), QStringLiteral("edit"));
        const QString second = ask(b, QStringLiteral("open %1").arg(id));
        QVERIFY2(second.startsWith(QStringLiteral("view|")), qPrintable(second));
        QVERIFY2(second.contains(QStringLiteral("Имя пользователя базы данных: storekeeper.")), qPrintable(second));
        QCOMPARE(ask(b, QStringLiteral("close %1").arg(id)), QStringLiteral("closed"));
        QCOMPARE(ask(b, QStringLiteral("exit")), QStringLiteral("done"));
        QCOMPARE(locksOf(id), QStringLiteral("1"));
        QCOMPARE(ask(a, QStringLiteral("renew")), QStringLiteral("held"));
        QCOMPARE(ask(a, QStringLiteral("save %1 Сохранено").arg(id)), QStringLiteral("SUCCESS"));
        QCOMPARE(ask(a, QStringLiteral("exit")), QStringLiteral("done"));
        QCOMPARE(locksOf(id), QStringLiteral("0"));
    }

    // A lock that lapsed and was taken over: the first holder's renewal
    // fails and tells him, and his saves are refused while the other holds
    // the lock. When it is free again his save retakes it, and is then told
    // that the record changed meanwhile.
    void aLostLockRefusesTheSave()
    {
        const quint64 id = newSupplier(QStringLiteral("Перехват"));
        QProcess *a = nullptr;
        QProcess *b = nullptr;
        startPair(&a, &b, AdminAndStorekeeper);
        QCOMPARE(ask(a, QStringLiteral("open %1").arg(id)), QStringLiteral("edit"));
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_open_documents SET access_time = now() - interval "
                                           "'95 seconds'")));
        QCOMPARE(ask(b, QStringLiteral("open %1").arg(id)), QStringLiteral("edit"));
        const QString renewal = ask(a, QStringLiteral("renew"));
        QVERIFY2(renewal.startsWith(QStringLiteral("lost|Блокировка записи утрачена")), qPrintable(renewal));
        QVERIFY2(renewal.contains(QStringLiteral("Имя пользователя базы данных: storekeeper.")), qPrintable(renewal));
        const QString refused = ask(a, QStringLiteral("save %1 Первый").arg(id));
        QVERIFY2(refused.startsWith(QStringLiteral("FAIL|lockLost|Блокировка записи утрачена")), qPrintable(refused));
        QCOMPARE(nameOf(id), QStringLiteral("Перехват"));
        QCOMPARE(ask(b, QStringLiteral("save %1 Второй").arg(id)), QStringLiteral("SUCCESS"));
        QCOMPARE(ask(b, QStringLiteral("close %1").arg(id)), QStringLiteral("closed"));
        const QString stale = ask(a, QStringLiteral("save %1 Первый").arg(id));
        QVERIFY2(stale.startsWith(QStringLiteral("FAIL|versionChanged")), qPrintable(stale));
        QCOMPARE(nameOf(id), QStringLiteral("Второй"));
        QCOMPARE(ask(a, QStringLiteral("close %1").arg(id)), QStringLiteral("closed"));
        QCOMPARE(locksOf(id), QStringLiteral("0"));
    }

    // The stored row decides where the lock cannot, on a table without a
    // version field as on one with it: the first holder's lock lapsed while
    // another instance took the record, saved and closed it; his renewal
    // then finds the record free and takes it again, and his save of the
    // data he read before is told the record changed.
    void theSecondSaveIsToldTheRecordChanged_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("sqlTable");
        QTest::newRow("no version field") << QStringLiteral("Поставщики") << QStringLiteral("s_content.dict_suppliers");
        QTest::newRow("version field") << QStringLiteral("КаталогТоваров") << QStringLiteral("s_content.dict_catalogue");
        QTest::newRow("organisations") << QStringLiteral("Организации") << QStringLiteral("s_content.dict_organizations");
    }

    void theSecondSaveIsToldTheRecordChanged()
    {
        QFETCH(QString, table);
        QFETCH(QString, sqlTable);
        m_table = table;
        m_sqlTable = sqlTable;
        const quint64 id = newSupplier(QStringLiteral("Версия"));
        QVERIFY(id != 0);
        QProcess *a = nullptr;
        QProcess *b = nullptr;
        startPair(&a, &b, TwoAdmins);
        QCOMPARE(ask(a, QStringLiteral("open %1").arg(id)), QStringLiteral("edit"));
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_open_documents SET access_time = now() - interval "
                                           "'95 seconds'")));
        QCOMPARE(ask(b, QStringLiteral("open %1").arg(id)), QStringLiteral("edit"));
        QCOMPARE(ask(b, QStringLiteral("save %1 Второй").arg(id)), QStringLiteral("SUCCESS"));
        QCOMPARE(ask(b, QStringLiteral("close %1").arg(id)), QStringLiteral("closed"));
        QCOMPARE(ask(a, QStringLiteral("renew")), QStringLiteral("held"));
        const QString stale = ask(a, QStringLiteral("save %1 Первый").arg(id));
        QVERIFY2(stale.startsWith(QStringLiteral("FAIL|versionChanged")), qPrintable(stale));
        QCOMPARE(nameOf(id), QStringLiteral("Второй"));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty("ZV_EDITOR"))
        return runEditor();
    DbTwoEditorsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_twoeditors.moc"
