// Record writes of scripts through the "objectDataHelper" module pass the
// guarded operations of the security helper: a limited user's writes are
// refused and change nothing, the super user's go through.
#include "securityhelper.h"
#include "securitytestenv.h"

#include "objectdatahelper.h"
#include "projectsettings.h"
#include "scripthelper.h"

#include <QScriptEngine>
#include <QtTest>

namespace {

// Only the id changes in the current user; the refresh then loads the rights of that id, so later
// decisions in the test use them.
void setUser(quint64 id)
{
    UserInfo user = globalProjectSettings.getUser();
    user.id = id;
    globalProjectSettings.setUser(user);
    securityHelper->refreshAccessInfo();
}

} // namespace

class DbSecurityScriptWritesTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    // One engine serves all scripts of the test, so a global variable declared in one run is still
    // there in the next.
    QScriptEngine *m_engine = nullptr;

    QString one(const QString &sql) { return m_db.query(sql).value(0); }

    // Returns the value of the script's last expression, or the string "<exception>" if it threw;
    // read as a number that string is NaN, which equals no expected id.
    QScriptValue run(const QString &script)
    {
        const QScriptValue value = m_engine->evaluate(script);
        if (m_engine->hasUncaughtException()) {
            qWarning() << "script exception" << value.toString();
            m_engine->clearExceptions();
            return QScriptValue(QStringLiteral("<exception>"));
        }
        return value;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvsecuritytest::initGlobals();
        QString error;
        QVERIFY2(zvsecuritytest::openDemoDatabase(m_db, &error), qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        objectDataHelper->loadFunctionalFeatures();
        // Has to come before the engine is set up below, where the module is fetched by its name
        // and made a global object for the scripts.
        objectDataHelper->addModulesToScriptHelper();
        securityHelper = new SecurityHelper();
        securityHelper->init();
        m_engine = scriptHelper->createScriptEngine();
        m_engine->globalObject().setProperty(
            QStringLiteral("objectDataHelper"),
            m_engine->newQObject(scriptHelper->getModuleObject(QStringLiteral("objectDataHelper"))));
    }

    void limitedUserWritesNothing()
    {
        setUser(2);   // the storekeeper: reads the goods, may not change them
        const QString rows = one(QStringLiteral("SELECT count(*) FROM s_content.dict_goods"));
        // The array holds six answers: 0 to 2 for the inserts, 3 to 5 for the update and the
        // deletes. Between them u is loaded again with record 2, and its changed name stays in u
        // after the refused update.
        const QScriptValue answers = run(QStringLiteral(R"js(
            var u = objectDataHelper.getContentDataUnitByAlias("Номенклатура");
            objectDataHelper.refreshContentDataUnitForInsert(u, 2);
            objectDataHelper.setContentDataUnitFieldValue(u, "Наименование", "Сахар", 0);
            objectDataHelper.setContentDataUnitFieldValue(u, "Наименование", "Соль", 1);
            var inserted = [objectDataHelper.insertObject(u, 0), objectDataHelper.saveObject(u, 0),
                            objectDataHelper.insertObjects(u, [0, 1]) === undefined];
            objectDataHelper.refreshContentDataUnit(u, ["Номенклатура.Код = :id"], {id: 2}, [], [], []);
            objectDataHelper.setContentDataUnitFieldValue(u, "Наименование", "Не чай", 0);
            inserted.concat([objectDataHelper.updateObject(u, 0), objectDataHelper.deleteObject(u, 0),
                             objectDataHelper.deleteObjects(u, [2, 3])])
        )js"));
        QCOMPARE(answers.property(0).toNumber(), 0.0);
        QCOMPARE(answers.property(1).toNumber(), 0.0);
        // This check also catches a script that threw: the returned string has no elements, and
        // missing ones read as 0 and false, which the other answers would accept.
        QVERIFY(answers.property(2).toBool());
        QCOMPARE(answers.property(3).toNumber(), 0.0);
        QCOMPARE(answers.property(4).toNumber(), 0.0);
        QCOMPARE(answers.property(5).toBool(), false);
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")), rows);
        QCOMPARE(one(QStringLiteral("SELECT name FROM s_content.dict_goods WHERE id = 2")), QStringLiteral("Чай чёрный"));

        setUser(1);   // the administrator: the same update goes through
        // Here u still holds record 2 with the new name from the first script, so the user is the
        // only difference; the answer 2 is that record's id, where a refusal gave 0.
        QCOMPARE(run(QStringLiteral("objectDataHelper.updateObject(u, 0)")).toNumber(), 2.0);
        QCOMPARE(one(QStringLiteral("SELECT name FROM s_content.dict_goods WHERE id = 2")), QStringLiteral("Не чай"));
    }
};

QTEST_MAIN(DbSecurityScriptWritesTest)
#include "tst_db_securityscriptwrites.moc"
