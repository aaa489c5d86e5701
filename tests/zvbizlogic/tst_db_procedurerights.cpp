// The one gate of the business-logic registry: every
// registered procedure, run as a user without its right, is refused before
// it writes anything, whichever way it is reached; the administrator's
// procedures still run. docs/zvsecurity.md "One gate".
#include "basebusinesslogic.h"
#include "basebusinesslogiccreator.h"
#include "bizlogictestenv.h"
#include "businesslogichelper.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectproperty.h"
#include "securityhelper.h"
#include "systemutils.h"

#include <QtTest>

typedef ObjectHelper::ObjectInfo ObjectInfo;

namespace {

// A user of a role with no right at all.
constexpr quint64 guestId = 3;

const char *guestSql = R"SQL(
INSERT INTO s_service.access_users (id, login, name_full) VALUES (3, 'guest', 'Гость');
INSERT INTO s_service.access_role (id, name_full, super_role) VALUES (3, 'Гость', false);
INSERT INTO s_service.access_roles_user_rel (id_user, id_role) VALUES (3, 3);
CREATE FUNCTION public.zvtest_content_digest() RETURNS text LANGUAGE plpgsql AS $f$
DECLARE
    t record;
    part text;
    result text := '';
BEGIN
    FOR t IN SELECT format('%I.%I', schemaname, tablename) AS name FROM pg_tables
              WHERE schemaname IN ('s_meta', 's_content_meta', 's_content', 's_service') ORDER BY 1 LOOP
        EXECUTE format('SELECT count(*) || '':'' || md5(coalesce(string_agg(x::text, ''|'' ORDER BY x::text), '''')) '
                       'FROM %s x', t.name) INTO part;
        result := result || t.name || '=' || part || E'\n';
    END LOOP;
    RETURN result;
END
$f$;
)SQL";

// Stands in for the report executor procedure's plug-in: remembers the
// operations and the report list it was asked to show.
class ExecutorStandIn : public BaseBusinessLogic
{
public:
    ExecutorStandIn(const ObjectInfo &object, const ObjectInfo &parent, QStringList *calls)
        : BaseBusinessLogic(object, parent, QString()), calls(calls)
    {
    }
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override
    {
        const QVariantMap reports = propertyValue(properties, QStringLiteral("reportListReports")).toMap();
        QStringList entries;
        for (auto it = reports.constBegin(); it != reports.constEnd(); ++it) {
            const QVariantMap entry = it.value().toMap();
            entries << QStringLiteral("%1=%2/%3")
                           .arg(it.key())
                           .arg(entry.value(QStringLiteral("idReport")).toULongLong())
                           .arg(entry.value(QStringLiteral("parameters")).toMap().size());
        }
        calls->append(operation + QLatin1Char(' ') + entries.join(QLatin1Char(',')));
    }
    QStringList *calls;
};

class ExecutorStandInCreator : public BaseBusinessLogicCreator
{
public:
    explicit ExecutorStandInCreator(QStringList *calls) : calls(calls) {}
    QString getDestinationPurpose() override { return objectHelper->getObjectTypeAlias(QStringLiteral("procedure")); }
    QString getDestinationAlias() override { return QStringLiteral("ReportExecuter"); }
    BaseBusinessLogic *create(const ObjectInfo &object, const ObjectInfo &parent) override
    {
        return new ExecutorStandIn(object, parent, calls);
    }
    using BaseBusinessLogicCreator::create;
    QStringList *calls;
};

} // namespace

class DbProcedureRightsTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    zvbizlogictest::MessageRecorder *m_messages = nullptr;
    const ObjectInfo m_procedures{QStringLiteral("procedures")};

    // The aliases of the procedures that a creator serves by name and the
    // metabase has.
    QStringList registeredProcedures()
    {
        const QString prefix = objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) + QLatin1Char('.');
        QStringList aliases;
        for (const QString &key : businessLogicHelper->creatorKeys()) {
            if (!key.startsWith(prefix))
                continue;
            const QString alias = key.mid(prefix.size());
            if (alias == QLatin1String("*") || procedure(alias).objectId == 0)
                continue;
            aliases << alias;
        }
        return aliases;
    }

    ObjectInfo procedure(const QString &alias)
    {
        return objectHelper->getObjectByAlias(alias, ObjectInfo(QStringLiteral("procedure")), m_procedures);
    }

    // A digest of every row of the platform's and the project's tables:
    // equal digests, nothing written (an update included).
    QString contentDigest()
    {
        // At least the tables of the four schemas: a digest that is empty
        // would compare equal whatever happened.
        [&] { QVERIFY(m_db.query(QStringLiteral("SELECT count(*) > 100 FROM pg_tables WHERE schemaname IN ('s_meta', "
                                               "'s_content_meta', 's_content', 's_service')")) == QStringList{"t"}); }();
        // One line per table; the psql client gives them as rows.
        const QStringList digest = m_db.query(QStringLiteral("SELECT public.zvtest_content_digest()"));
        return digest.join(QLatin1Char('\n'));
    }

    // Runs every procedure the user may not run, each way a caller reaches
    // one, and checks each refused with its reason before any plug-in code.
    void expectRefusals(const QStringList &aliases)
    {
        const QString before = contentDigest();
        for (const QString &alias : aliases) {
            const ObjectInfo info = procedure(alias);
            QVERIFY2(!businessLogicHelper->refusalFor(info, m_procedures).isEmpty(), qPrintable(alias));
            m_messages->errors.clear();
            // The entry point of the GUI and of other code.
            BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(info, m_procedures, QStringLiteral("GET"),
                                                                           ObjectPropertyList());
            QVERIFY2(BusinessLogicHelper::isRefusal(logic), qPrintable(alias));
            QCOMPARE(logic->lastOperationResult.result, QStringLiteral("FAIL"));
            QVERIFY2(logic->lastOperationResult.errorMessage.contains(QStringLiteral("нет прав")),
                     qPrintable(logic->lastOperationResult.errorMessage));
            QCOMPARE(m_messages->errors.size(), 1);
            // The entry with a result, the child operation, and a logic
            // asked for by alias: the same stand-in.
            QVERIFY(!BaseBusinessLogic::executeOperationWithResult(info, m_procedures, QStringLiteral("GET"),
                                                                   ObjectPropertyList())
                         .isValid());
            QVERIFY(BusinessLogicHelper::isRefusal(
                businessLogicHelper->createBusinessLogicByAlias(info, m_procedures, alias)));
            QCOMPARE(businessLogicHelper->createBusinessLogic(info, m_procedures), logic);
            QVERIFY(!BusinessLogicHelper::isRefusal(businessLogicHelper->findBusinessLogic(info, m_procedures, QString())));
            QCOMPARE(businessLogicHelper->findBusinessLogic(info, m_procedures, QString()), nullptr);
        }
        QCOMPARE(contentDigest(), before);
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error), qPrintable(error));
        QVERIFY2(m_db.runSql(QString::fromUtf8(guestSql), &error), qPrintable(error));
        m_messages = new zvbizlogictest::MessageRecorder();
        // The plug-ins of the platform storage are loaded: the procedures
        // built last are among them.
        const QStringList aliases = registeredProcedures();
        for (const char *expected : {"CreateClassifier", "SetOptions", "SetFunctionalFeatures", "Tasks", "Search",
                                     "filterTable", "ExportKovar", "MetaToIs", "GenerateConvertationXsd"})
            QVERIFY2(aliases.contains(QLatin1String(expected)), qPrintable(aliases.join(QLatin1Char(','))));
    }

    void cleanupTestCase()
    {
        delete m_messages;
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // A user of a role without rights: every registered procedure refused.
    void everyProcedureIsRefusedWithoutItsRight()
    {
        zvbizlogictest::setUser(guestId);
        expectRefusals(registeredProcedures());
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
    }

    // The storekeeper: the procedures he has no VIEW on are refused (the
    // create-classifier procedure among them: no metabase row, no ALTER
    // TABLE, no rights row, no template, no form file); those he has it on
    // pass the gate.
    void theStorekeepersProceduresFollowHisRights()
    {
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        QStringList refused;
        QStringList allowed;
        for (const QString &alias : registeredProcedures())
            (securityHelper->isAccessCurrentUser(procedure(alias), m_procedures, QStringLiteral("VIEW")) ? allowed
                                                                                                          : refused)
                << alias;
        for (const char *his : {"SetOptions", "Search", "filterTable", "sortTable", "displayedTableFields"})
            QVERIFY2(allowed.contains(QLatin1String(his)), his);
        for (const char *not_his : {"CreateClassifier", "SetFunctionalFeatures", "Tasks", "ExportKovar"})
            QVERIFY2(refused.contains(QLatin1String(not_his)), not_his);
        expectRefusals(refused);
        for (const QString &alias : allowed)
            QVERIFY2(businessLogicHelper->refusalFor(procedure(alias), m_procedures).isEmpty(), qPrintable(alias));

        // The classifier catalogue's button, as the demo form runs it.
        const QString before = contentDigest();
        BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(
            procedure(QStringLiteral("CreateClassifier")), m_procedures, QStringLiteral("GET"),
            {BaseBusinessLogic::privateValue(QStringLiteral("CreateClassifierOperationType"),
                                             QStringLiteral("createClassifierByIdOperation")),
             BaseBusinessLogic::privateValue(QStringLiteral("CreateClassifierRecordId"), 1)});
        QVERIFY(BusinessLogicHelper::isRefusal(logic));
        QCOMPARE(contentDigest(), before);
    }

    // The administrator passes the gate for every procedure, and a logic of
    // the plug-in is made for him; a logic made for him is not handed to a
    // user without the right afterwards.
    void theAdministratorsProceduresStillRun()
    {
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        for (const QString &alias : registeredProcedures())
            QVERIFY2(businessLogicHelper->refusalFor(procedure(alias), m_procedures).isEmpty(), qPrintable(alias));
        const ObjectInfo builder = procedure(QStringLiteral("CreateClassifier"));
        BaseBusinessLogic *logic = businessLogicHelper->createBusinessLogic(builder, m_procedures);
        QVERIFY(logic);
        QVERIFY(!BusinessLogicHelper::isRefusal(logic));
        QCOMPARE(logic->objectName(), QStringLiteral("ClassifierBuilderBusinessLogic"));
        zvbizlogictest::setUser(guestId);
        BaseBusinessLogic *refused = businessLogicHelper->createBusinessLogic(builder, m_procedures);
        QVERIFY(BusinessLogicHelper::isRefusal(refused));
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        QCOMPARE(businessLogicHelper->createBusinessLogic(builder, m_procedures), logic);
        businessLogicHelper->deleteBusinessLogic(logic);
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
    }

    // Reports pass the same gate (VIEW): the storekeeper's stock report
    // passes, a user without rights is refused.
    void reportsPassTheSameGate()
    {
        const ObjectInfo report(QStringLiteral("report"), 3101);
        const ObjectInfo reports(QStringLiteral("reports"));
        QCOMPARE(objectHelper->fillObjectAlias(report, reports, false, DBUtils::defaultConnectionName),
                 QStringLiteral("ОтчетОстатки"));
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        QVERIFY(businessLogicHelper->refusalFor(report, reports).isEmpty());
        zvbizlogictest::setUser(guestId);
        QVERIFY(businessLogicHelper->refusalFor(report, reports).contains(QStringLiteral("нет прав")));
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
    }

    // Whatever is asked of a report starts the report executor procedure
    // with "GET" and the report's record of "РедакторОтчетов"; without the
    // executor procedure, or without the report's record, the user is told
    // why and the operation fails. A registry of its own stands in for the
    // global one, so that the real executor (a web page) never opens.
    void reportStartsTheExecutorWithItsRecord()
    {
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        const ObjectInfo report(QStringLiteral("report"), 3101);
        const ObjectInfo reports(QStringLiteral("reports"));
        const QStringList record =
            m_db.query(QStringLiteral("SELECT id FROM s_content.dict_reports WHERE alias = 'ОтчетОстатки'"));
        QCOMPARE(record.size(), 1);
        // The global registry comes back however the test ends.
        struct Restore
        {
            BusinessLogicHelper *global = businessLogicHelper;
            ~Restore() { businessLogicHelper = global; }
        } restore;
        QStringList calls;
        {
            BusinessLogicHelper registry;
            businessLogicHelper = &registry;
            registry.addBusinessLogicCreator(new ReportBusinessLogicCreator());
            registry.addBusinessLogicCreator(new ExecutorStandInCreator(&calls));
            for (const char *operation : {"GET", "PUT", "DELETE"})
                BaseBusinessLogic::executeOperation(report, reports, QLatin1String(operation), ObjectPropertyList());
            const QString started = QStringLiteral("GET 1=%1/0").arg(record.first());
            QCOMPARE(calls, (QStringList{started, started, started}));

            // A report the metabase has no record for: nothing to start.
            zvbizlogictest::setUser(zvbizlogictest::adminId);
            m_messages->errors.clear();
            BaseBusinessLogic *missing = BaseBusinessLogic::executeOperation(
                ObjectInfo(QStringLiteral("report"), 987654), reports, QStringLiteral("GET"), ObjectPropertyList());
            QVERIFY(missing);
            QCOMPARE(missing->lastOperationResult.result, QStringLiteral("FAIL"));
            QCOMPARE(m_messages->errors.size(), 1);
            QVERIFY2(m_messages->errors.first().startsWith(QStringLiteral("Отчет не найден")),
                     qPrintable(m_messages->errors.first()));
            QCOMPARE(calls.size(), 3);
            registry.deleteBusinessLogics();
            zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        }
        {
            // A project without the executor procedure: nothing can show
            // the report, and the user is told so.
            struct Rename
            {
                zvtest::TestDatabase &db;
                bool set(const QString &alias)
                {
                    const bool done = db.runSql(
                        QStringLiteral("UPDATE s_meta.t_procedure SET name_short = '%1' WHERE id = 38307; "
                                       "UPDATE s_content_meta.t_procedure SET name_short = '%1' WHERE id = 38307")
                            .arg(alias));
                    // The alias cache only adds and replaces: it is made
                    // anew, with the options and features it holds.
                    objectHelper->clearCache();
                    objectHelper->prepareCache();
                    objectDataHelper->prepareCache();
                    return done;
                }
                ~Rename() { set(QStringLiteral("ReportExecuter")); }
            } rename{m_db};
            QVERIFY(rename.set(QStringLiteral("ReportExecuterGone")));
            QCOMPARE(procedure(QStringLiteral("ReportExecuter")).objectId, quint64(0));
            BusinessLogicHelper registry;
            businessLogicHelper = &registry;
            registry.addBusinessLogicCreator(new ReportBusinessLogicCreator());
            registry.addBusinessLogicCreator(new ProcedureBusinessLogicCreator());
            registry.addBusinessLogicCreator(new ExecutorStandInCreator(&calls));
            m_messages->errors.clear();
            BaseBusinessLogic *logic =
                BaseBusinessLogic::executeOperation(report, reports, QStringLiteral("GET"), ObjectPropertyList());
            QVERIFY(logic);
            QCOMPARE(logic->lastOperationResult.result, QStringLiteral("FAIL"));
            QCOMPARE(m_messages->errors.size(), 1);
            QVERIFY2(m_messages->errors.first().startsWith(QStringLiteral("Исполнитель отчетов не установлен")),
                     qPrintable(m_messages->errors.first()));
            registry.deleteBusinessLogics();
        }
        QCOMPARE(procedure(QStringLiteral("ReportExecuter")).objectId, quint64(38307));
        QCOMPARE(calls.size(), 3);
    }

    // A report executor procedure without a plug-in of its own is served by
    // the plain procedure logic, as every procedure is: it gets "GET" with
    // the report's record and asks for its form; nothing is refused and no
    // message is shown.
    void reportWithoutTheExecutorsPlugInRunsThePlainProcedure()
    {
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        const ObjectInfo report(QStringLiteral("report"), 3101);
        const ObjectInfo reports(QStringLiteral("reports"));
        const ObjectInfo executor = procedure(QStringLiteral("ReportExecuter"));
        QVERIFY(executor.objectId != 0);
        const QStringList record =
            m_db.query(QStringLiteral("SELECT id FROM s_content.dict_reports WHERE alias = 'ОтчетОстатки'"));
        QCOMPARE(record.size(), 1);
        struct Restore
        {
            BusinessLogicHelper *global = businessLogicHelper;
            ~Restore() { businessLogicHelper = global; }
        } restore;
        BusinessLogicHelper registry;
        businessLogicHelper = &registry;
        registry.addBusinessLogicCreator(new ReportBusinessLogicCreator());
        registry.addBusinessLogicCreator(new ProcedureBusinessLogicCreator());
        QStringList shown;
        connect(&registry, &BusinessLogicHelper::executeGuiOperationSignal, this,
                [&shown](ObjectHelper::ObjectInfo object, ObjectHelper::ObjectInfo, ObjectHelper::ObjectOperation operation,
                         ObjectPropertyList properties, ObjectOperationResult &) {
                    const QVariantMap entry = BaseBusinessLogic::propertyValue(properties, QStringLiteral("reportListReports"))
                                                  .toMap()
                                                  .value(QStringLiteral("1"))
                                                  .toMap();
                    shown << QStringLiteral("%1 %2/%3 %4")
                                 .arg(operation, object.objectPurpose)
                                 .arg(object.objectId)
                                 .arg(entry.value(QStringLiteral("idReport")).toULongLong());
                });
        m_messages->errors.clear();
        BaseBusinessLogic *logic =
            BaseBusinessLogic::executeOperation(report, reports, QStringLiteral("PUT"), ObjectPropertyList());
        QVERIFY(logic);
        QCOMPARE(shown, QStringList{QStringLiteral("SHOW procedure/%1 %2").arg(executor.objectId).arg(record.first())});
        QCOMPARE(m_messages->errors, QStringList());
        QVERIFY(logic->lastOperationResult.result != QLatin1String("FAIL"));
        BaseBusinessLogic *plain = registry.findBusinessLogic(executor, m_procedures, QString());
        QVERIFY(plain);
        QCOMPARE(plain->objectName(), QStringLiteral("ProcedureBusinessLogic"));
        QCOMPARE(plain->lastOperation, QStringLiteral("GET"));
        registry.deleteBusinessLogics();
    }
};

QTEST_GUILESS_MAIN(DbProcedureRightsTest)
#include "tst_db_procedurerights.moc"
