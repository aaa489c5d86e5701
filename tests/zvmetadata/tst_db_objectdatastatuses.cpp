// Status models on the demo database: the goods carry a status; the model
// has an initial transition, a transition that asks for confirmation, one
// limited to a role and one found by status code. Editing in a status and
// taking a transition are checked against the current user's roles.
#include "tst_objectdatafixture.h"

#include <QScopeGuard>
#include <QtTest>

using objectdatatest::dictionary;
using objectdatatest::setCurrentUser;
using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

// Statuses 1 "Новый" (free), 2 "В работе" (roles 10 and 11 may edit),
// 3 "Закрыт" (limited, but no role listed). User 1 holds role 10 only.
const char *statusModelSql = R"sql(
INSERT INTO s_content.dict_status_models (id, name) VALUES (1, 'Заказы клиентов');
INSERT INTO s_content.dict_statuses (id, name, model, code, edit_limited) VALUES
    (1, 'Новый', 1, 'N', false), (2, 'В работе', 1, 'W', true), (3, 'Закрыт', 1, 'C', true);
INSERT INTO s_content.dict_status_graph (id, name, model, from_status, to_status, from_code, confirm) VALUES
    (1, 'Создание', 1, NULL, 1, '', false),
    (2, 'Взять в работу', 1, 1, 2, 'N', true),
    (3, 'Закрыть', 1, 2, 3, '', false),
    (4, 'Вернуть', 1, NULL, 1, 'W', false),
    (5, 'Чужая модель', 2, 1, 3, 'N', false);
INSERT INTO s_content.part_status_entities (link, entity_alias, entity_field) VALUES (1, 'Справочник.Номенклатура', 'Статус');
INSERT INTO s_content.part_status_edit_roles (link, role_id) VALUES (2, 10), (2, 11);
INSERT INTO s_content.part_transition_roles (link, role_id) VALUES (3, 11);
INSERT INTO s_content.part_role_users (link, role_id, user_id) VALUES (1, 10, 1), (1, 11, 2);
)sql";

} // namespace

class DbObjectDataStatusesTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(objectdatatest::openObjectDataDatabase(m_db, &error), qPrintable(error));
        QVERIFY2(m_db.runSql(QString::fromUtf8(statusModelSql), &error), qPrintable(error));
        setCurrentUser(1, QStringLiteral("admin"));
        QVERIFY(objectDataHelper->updateStatusModelsCache());
        QCOMPARE(objectDataHelper->statusesCache.size(), 3 + 4);  // and the four of the platform's task model
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void editingInAStatus_data()
    {
        QTest::addColumn<quint64>("user");
        QTest::addColumn<quint64>("status");
        QTest::addColumn<QString>("result");
        QTest::newRow("no status") << quint64(2) << quint64(0) << "SUCCESS";
        QTest::newRow("status not limited") << quint64(2) << quint64(1) << "SUCCESS";
        QTest::newRow("listed role") << quint64(1) << quint64(2) << "SUCCESS";
        QTest::newRow("other listed role") << quint64(2) << quint64(2) << "SUCCESS";
        QTest::newRow("no listed role") << quint64(5) << quint64(2) << "FAIL";
        QTest::newRow("limited without roles") << quint64(5) << quint64(3) << "SUCCESS";
        QTest::newRow("unknown status") << quint64(5) << quint64(99) << "SUCCESS";
    }

    void editingInAStatus()
    {
        QFETCH(quint64, user);
        QFETCH(quint64, status);
        QFETCH(QString, result);
        setCurrentUser(user, QStringLiteral("u"));
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatus(status).result, result);
    }

    void takingATransition_data()
    {
        QTest::addColumn<quint64>("user");
        QTest::addColumn<quint64>("transition");
        QTest::addColumn<QString>("result");
        QTest::newRow("no roles") << quint64(1) << quint64(2) << "SUCCESS";
        QTest::newRow("role held") << quint64(2) << quint64(3) << "SUCCESS";
        QTest::newRow("role not held") << quint64(1) << quint64(3) << "FAIL";
    }

    void takingATransition()
    {
        QFETCH(quint64, user);
        QFETCH(quint64, transition);
        QFETCH(QString, result);
        setCurrentUser(user, QStringLiteral("u"));
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatusTransition(transition).result, result);
    }

    void headStatusesFollowTheGraph()
    {
        setCurrentUser(1, QStringLiteral("admin"));
        const ObjectInfo goods = dictionary(QStringLiteral("Номенклатура"));
        QString statusField, deadline, currentName;
        bool notify = true;
        quint64 current = 0;
        QMap<quint64, QString> heads;
        QVERIFY(objectDataHelper->getHeadStatusesForObject(goods, ObjectInfo(), nullptr, statusField, deadline, notify,
                                                           current, currentName, heads, false, false));
        QCOMPARE(statusField, QStringLiteral("Статус"));
        QVERIFY(!notify);
        QCOMPARE(heads, (QMap<quint64, QString>{{1, QStringLiteral("Новый")}}));

        heads.clear();
        current = 1;
        QVERIFY(objectDataHelper->getHeadStatusesForObject(goods, ObjectInfo(), nullptr, statusField, deadline, notify,
                                                           current, currentName, heads, false, false));
        QCOMPARE(heads, (QMap<quint64, QString>{{2, QStringLiteral("В работе")}}));
        QVERIFY(objectDataHelper->isRequestConfirmationStatusTransitionGraph(1, 2));
        QVERIFY(!objectDataHelper->isRequestConfirmationStatusTransitionGraph(2, 3));

        // In status 2 the transition to 3 needs role 11, which user 1 lacks;
        // by code, "Вернуть" starts from "W".
        heads.clear();
        current = 2;
        QVERIFY(objectDataHelper->getHeadStatusesForObject(goods, ObjectInfo(), nullptr, statusField, deadline, notify,
                                                           current, currentName, heads, false, false));
        QVERIFY(heads.isEmpty());
        QVERIFY(objectDataHelper->getHeadStatusesForObject(goods, ObjectInfo(), nullptr, statusField, deadline, notify,
                                                           current, currentName, heads, true, false));
        QCOMPARE(heads, (QMap<quint64, QString>{{1, QStringLiteral("Новый")}}));

        // A table without an entity row has no status model.
        QVERIFY(!objectDataHelper->getHeadStatusesForObject(dictionary(QStringLiteral("Склады")), ObjectInfo(), nullptr,
                                                            statusField, deadline, notify, current, currentName, heads,
                                                            false, false));
    }

    // The statuses read while their table is out of reach: on the first
    // check of the session (the statuses unit not obtained yet) or by a
    // rebuild of the model's cache. Editing in a limited status is refused
    // meanwhile, and once the table is back the statuses are read again.
    // The failed read left the cache empty for the rest of the session, and
    // every limited status was open to every user.
    void aFailedStatusesReadRefusesAndIsReadAgain_data()
    {
        QTest::addColumn<bool>("firstCheck");
        QTest::newRow("first check of the session") << true;
        QTest::newRow("cache rebuilt") << false;
    }

    void aFailedStatusesReadRefusesAndIsReadAgain()
    {
        QFETCH(bool, firstCheck);
        setCurrentUser(5, QStringLiteral("u"));
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatus(2).result, QStringLiteral("FAIL"));
        if (firstCheck) {
            objectDataHelper->statusesDataUnit = nullptr;
            objectDataHelper->statusesCache.clear();
        }
        QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_content.dict_statuses RENAME TO dict_statuses_away")));
        auto restore = qScopeGuard([this]() {
            m_db.runSql(QStringLiteral("ALTER TABLE IF EXISTS s_content.dict_statuses_away RENAME TO dict_statuses"));
        });
        if (!firstCheck)
            QVERIFY(!objectDataHelper->updateStatusModelsCache());
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatus(2).result, QStringLiteral("FAIL"));
        restore.dismiss();
        QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_content.dict_statuses_away RENAME TO dict_statuses")));
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatus(2).result, QStringLiteral("FAIL"));
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatus(1).result, QStringLiteral("SUCCESS"));
        setCurrentUser(1, QStringLiteral("admin"));
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatus(2).result, QStringLiteral("SUCCESS"));
        QCOMPARE(objectDataHelper->statusesCache.size(), 3 + 4);
    }

    // A part of the status model out of reach while the model is reloaded
    // (a lock, a lost statement): the reload tells it; meanwhile the goods
    // keep their status field where it can be known (so the form asks its
    // status check, which refuses while the statuses cannot be read), and
    // once the table is back the next head-status search reads it again.
    // The failed reload of the entities or the graph held no row and was
    // kept as read: no table had a status model for the rest of the session
    // (no status menu, no status limit on the form), or no record a head
    // status; statuses that could not be read ended the search, so the
    // form never asked its status check.
    void aFailedModelReadIsToldAndReadAgain_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("foundMeanwhile");
        QTest::newRow("entities") << QStringLiteral("part_status_entities") << false;
        QTest::newRow("transition graph") << QStringLiteral("dict_status_graph") << true;
        QTest::newRow("statuses") << QStringLiteral("dict_statuses") << true;
    }

    void aFailedModelReadIsToldAndReadAgain()
    {
        QFETCH(QString, table);
        QFETCH(bool, foundMeanwhile);
        setCurrentUser(5, QStringLiteral("u"));
        const ObjectInfo goods = dictionary(QStringLiteral("Номенклатура"));
        QString statusField, deadline, currentName;
        bool notify = true;
        quint64 current = 1;
        QMap<quint64, QString> heads;
        QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_content.%1 RENAME TO %1_away").arg(table)));
        auto restore = qScopeGuard([this, table]() {
            m_db.runSql(QStringLiteral("ALTER TABLE IF EXISTS s_content.%1_away RENAME TO %1").arg(table));
            objectDataHelper->updateStatusModelsCache();
        });
        QVERIFY(!objectDataHelper->updateStatusModelsCache());
        QCOMPARE(objectDataHelper->getHeadStatusesForObject(goods, ObjectInfo(), nullptr, statusField, deadline, notify,
                                                            current, currentName, heads, false, false),
                 foundMeanwhile);
        // No head status meanwhile: the graph, or the names of its targets,
        // cannot be read.
        QVERIFY(heads.isEmpty());
        if (foundMeanwhile)
            QCOMPARE(statusField, QStringLiteral("Статус"));
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatus(2).result, QStringLiteral("FAIL"));

        QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_content.%1_away RENAME TO %1").arg(table)));
        heads.clear();
        statusField.clear();
        QVERIFY(objectDataHelper->getHeadStatusesForObject(goods, ObjectInfo(), nullptr, statusField, deadline, notify,
                                                           current, currentName, heads, false, false));
        QCOMPARE(statusField, QStringLiteral("Статус"));
        QCOMPARE(heads, (QMap<quint64, QString>{{2, QStringLiteral("В работе")}}));
        QVERIFY(objectDataHelper->isRequestConfirmationStatusTransitionGraph(1, 2));
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatus(1).result, QStringLiteral("SUCCESS"));
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatus(2).result, QStringLiteral("FAIL"));
        setCurrentUser(1, QStringLiteral("admin"));
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatus(2).result, QStringLiteral("SUCCESS"));
    }

    void aFailedRoleLookUpRefuses()
    {
        setCurrentUser(1, QStringLiteral("admin"));
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatus(2).result, QStringLiteral("SUCCESS"));
        QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_content.part_role_users RENAME TO part_role_users_gone")));
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatus(2).result, QStringLiteral("FAIL"));
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatusTransition(3).result, QStringLiteral("FAIL"));
    }
};

QTEST_GUILESS_MAIN(DbObjectDataStatusesTest)
#include "tst_db_objectdatastatuses.moc"
