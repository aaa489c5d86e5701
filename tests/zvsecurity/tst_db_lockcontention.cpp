// Two client processes, one logged in as the demo's administrator and one
// as the storekeeper (a limited user with his rights loaded), compete for
// the database lock and for the lock of one record, trial after trial:
// each time exactly one of them holds the lock. The test binary is its own
// helper process: started with ZV_CONTENDER set, it opens the parent's
// database as a client and answers the parent's commands on stdin
// ("go": take the lock, answer "won" or "lost"; "release": give it back,
// answer "done").
#include "securityhelper.h"
#include "securitytestenv.h"

#include "locker.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QProcess>
#include <QTextStream>
#include <QtTest>

#include <cstdio>

using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

const ObjectInfo organisations(QStringLiteral("dict_table"), 1002);

QString readLine(QTextStream &in)
{
    return in.readLine().trimmed();
}

void answer(const char *text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The helper process: a client of the parent's database as the given user.
int runContender(const QByteArray &mode)
{
    zvsecuritytest::initGlobals();
    QString error;
    if (!zvtest::openObjectDataDatabase(qEnvironmentVariable("ZV_CONTENDER_DB"), &error)) {
        std::fprintf(stderr, "contender: %s\n", qPrintable(error));
        return 2;
    }
    objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    objectDataHelper->loadFunctionalFeatures();
    UserInfo user = globalProjectSettings.getUser();
    user.id = qEnvironmentVariable("ZV_CONTENDER_USER").toULongLong();
    user.appName = qEnvironmentVariable("ZV_CONTENDER_LOGIN");
    globalProjectSettings.setUser(user);
    securityHelper = new SecurityHelper();
    securityHelper->init();
    securityHelper->refreshAccessInfo();
    objectDataHelper->prepareCache();
    // A wait for the database lock gives up at once, as a user who cancels.
    QObject::connect(systemUtils, &SystemUtils::refreshWaitDialogInGui,
                     [](qlonglong, bool *isRunning, bool) { *isRunning = false; });

    Locker locker;
    const QString recordUuid = qEnvironmentVariable("ZV_CONTENDER_RECORD");
    QTextStream in(stdin);
    answer("ready");
    bool held = false;
    quint64 lockId = 0;
    for (;;) {
        const QString command = readLine(in);
        if (command == QLatin1String("go")) {
            if (mode == "db")
                held = locker.lockDB(false);
            else
                held = objectDataHelper->lockTableItem(organisations, recordUuid, lockId);
            answer(held ? "won" : "lost");
        } else if (command == QLatin1String("release")) {
            if (held && mode == "db")
                locker.unlockDB(false);
            else if (held)
                objectDataHelper->unlockTableItem(lockId);
            held = false;
            answer("done");
        } else {
            break;
        }
    }
    return 0;
}

} // namespace

class DbLockContentionTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QString m_recordUuid;

    QProcess *startContender(const QByteArray &mode, quint64 userId, const QString &login)
    {
        auto *process = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZV_CONTENDER"), QString::fromLatin1(mode));
        env.insert(QStringLiteral("ZV_CONTENDER_DB"), m_db.name());
        env.insert(QStringLiteral("ZV_CONTENDER_USER"), QString::number(userId));
        env.insert(QStringLiteral("ZV_CONTENDER_LOGIN"), login);
        env.insert(QStringLiteral("ZV_CONTENDER_RECORD"), m_recordUuid);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(), QStringList());
        return process;
    }

    static QString lineOf(QProcess *process)
    {
        while (!process->canReadLine()) {
            if (!process->waitForReadyRead(30000))
                return QStringLiteral("<no answer>");
        }
        return QString::fromUtf8(process->readLine()).trimmed();
    }

    void compete(const QByteArray &mode, int trials)
    {
        QProcess *admin = startContender(mode, 1, QStringLiteral("admin"));
        QProcess *storekeeper = startContender(mode, 2, QStringLiteral("storekeeper"));
        QCOMPARE(lineOf(admin), QStringLiteral("ready"));
        QCOMPARE(lineOf(storekeeper), QStringLiteral("ready"));
        int adminWins = 0;
        int storekeeperWins = 0;
        for (int trial = 0; trial < trials; ++trial) {
            // Most trials ask both at once; every third one asks one user
            // first and the other after his answer, so that each user is
            // seen winning as well as losing.
            const int kind = trial % 3;
            QProcess *first = kind == 1 ? storekeeper : admin;
            QProcess *second = kind == 1 ? admin : storekeeper;
            QString firstAnswer;
            first->write("go\n");
            first->waitForBytesWritten();
            if (kind != 2)
                firstAnswer = lineOf(first);
            second->write("go\n");
            second->waitForBytesWritten();
            if (kind == 2)
                firstAnswer = lineOf(first);
            const QString secondAnswer = lineOf(second);
            if (kind != 2)
                QCOMPARE(firstAnswer, QStringLiteral("won"));
            const QString a = first == admin ? firstAnswer : secondAnswer;
            const QString s = first == admin ? secondAnswer : firstAnswer;
            QVERIFY2((a == QLatin1String("won")) != (s == QLatin1String("won")),
                     qPrintable(QStringLiteral("trial %1: admin %2, storekeeper %3").arg(trial).arg(a, s)));
            QVERIFY(a == QLatin1String("won") || a == QLatin1String("lost"));
            QVERIFY(s == QLatin1String("won") || s == QLatin1String("lost"));
            (a == QLatin1String("won") ? adminWins : storekeeperWins) += 1;
            admin->write("release\n");
            storekeeper->write("release\n");
            QCOMPARE(lineOf(admin), QStringLiteral("done"));
            QCOMPARE(lineOf(storekeeper), QStringLiteral("done"));
        }
        admin->write("quit\n");
        storekeeper->write("quit\n");
        QVERIFY(admin->waitForFinished(10000));
        QVERIFY(storekeeper->waitForFinished(10000));
        QCOMPARE(admin->exitCode(), 0);
        QCOMPARE(storekeeper->exitCode(), 0);
        // Both users can hold the lock: neither is shut out by his rights.
        QVERIFY2(adminWins > 0 && storekeeperWins > 0,
                 qPrintable(QStringLiteral("admin %1, storekeeper %2").arg(adminWins).arg(storekeeperWins)));
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        m_recordUuid = m_db.query(QStringLiteral("SELECT uuid FROM s_content.dict_organizations WHERE id = 1")).value(0);
        QVERIFY(!m_recordUuid.isEmpty());
    }

    void oneHolderOfTheDatabaseLock()
    {
        compete("db", 30);
        QCOMPARE(m_db.query(QStringLiteral("SELECT s_content_meta.f_islocked_db()")), QStringList{"0"});
    }

    void oneHolderOfARecordLock()
    {
        compete("record", 30);
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_open_documents")), QStringList{"0"});
    }
};

int main(int argc, char **argv)
{
    const QByteArray mode = qgetenv("ZV_CONTENDER");
    QCoreApplication app(argc, argv);
    if (!mode.isEmpty())
        return runContender(mode);
    DbLockContentionTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_lockcontention.moc"
