// The walk that fills the object units' captions, descriptions, aliases,
// image suffixes and children, from its stored form against the demo
// database: a start from the form leaves exactly the caches the walk
// leaves, in a few statements; a change of a metabase row the walk reads
// makes the next start walk afresh; an entry already cached is kept; a
// statement that reads a table outside the meta schema is never served
// from the form.

#include "platformtestenv.h"

#include "datahelper.h"
#include "dbsession.h"
#include "dbutils.h"
#include "log.h"
#include "objecthelper.h"
#include "objecthelper_cachestore_units.h"
#include "objecthelperproxy.h"

#include <QtTest>

namespace {

using ObjectInfo = ObjectHelper::ObjectInfo;

const ObjectInfo root(QStringLiteral("root"));

// The five caches, each entry's rows in a fixed order.
QStringList cacheContent()
{
    QStringList lines;
    const QList<QPair<QString, QHash<QString, QHash<DBSerial, QString>> *>> texts{
        {QStringLiteral("caption"), &objectHelper->captionCaches},
        {QStringLiteral("description"), &objectHelper->descriptionCaches},
        {QStringLiteral("alias"), &objectHelper->aliasCaches},
        {QStringLiteral("image"), &objectHelper->imageSuffixCaches}};
    for (const auto &cache : texts) {
        for (auto unit = cache.second->constBegin(); unit != cache.second->constEnd(); ++unit) {
            for (auto row = unit.value().constBegin(); row != unit.value().constEnd(); ++row)
                lines.append(QStringLiteral("%1|%2|%3|%4").arg(cache.first, unit.key()).arg(row.key()).arg(row.value()));
            lines.append(QStringLiteral("%1|%2|rows %3").arg(cache.first, unit.key()).arg(unit.value().size()));
        }
    }
    for (auto unit = objectHelper->objectsChildsCaches.constBegin(); unit != objectHelper->objectsChildsCaches.constEnd();
         ++unit) {
        QStringList children;
        for (const ObjectHelper::ObjectChildCache &child : unit.value())
            children.append(QStringLiteral("%1/%2/%3").arg(child.id).arg(child.parentId).arg(child.moduleId));
        // The children keep their order.
        lines.append(QStringLiteral("children|%1|%2").arg(unit.key(), children.join(QLatin1Char(','))));
    }
    lines.sort();
    return lines;
}

QStringList walkedContent()
{
    objectHelper->clearObjectsCaches();
    objectHelper->addObjectToCache(root);
    return cacheContent();
}

} // namespace

class ObjectUnitCacheStartTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initCoreGlobals(Log::ErrorMessages);
        if (!dataHelper)
            dataHelper = new DataHelper();
        createObjectHelper(QStringLiteral("s_content_meta"));
        objectHelper->init();
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        QVERIFY2(zvtest::openConnection(m_db.name(), DBUtils::defaultConnectionName, &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void init() { QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_service.object_cache WHERE class_version = 'QT.metacache'"))); }

    void storedFormLeavesWhatTheWalkLeaves()
    {
        const QStringList walked = walkedContent();
        QVERIFY(walked.size() > 50);
        QVERIFY(!objectHelper->objectsChildsCaches.isEmpty());

        objectHelper->clearObjectsCaches();
        quint64 before = zvdb::statementsSent();
        QVERIFY(!metacachestore::addObjectToCacheFromStore(*objectHelper, root));
        const quint64 walkStatements = zvdb::statementsSent() - before;
        QCOMPARE(cacheContent(), walked);

        objectHelper->clearObjectsCaches();
        before = zvdb::statementsSent();
        QVERIFY(metacachestore::addObjectToCacheFromStore(*objectHelper, root));
        const quint64 storedStatements = zvdb::statementsSent() - before;
        QCOMPARE(cacheContent(), walked);
        QVERIFY2(storedStatements <= 4 && storedStatements * 10 < walkStatements,
                 qPrintable(QStringLiteral("%1 against %2").arg(storedStatements).arg(walkStatements)));
    }

    // An entry the caches hold already stays as it is, as the walk leaves
    // it; and the form stored then has the statement's own rows for it.
    void cachedEntriesAreKept()
    {
        const QStringList walked = walkedContent();
        objectHelper->clearObjectsCaches();
        objectHelper->captionCaches.insert(QStringLiteral("option"), QHash<DBSerial, QString>{{1, QStringLiteral("своя")}});
        QVERIFY(!metacachestore::addObjectToCacheFromStore(*objectHelper, root));
        QCOMPARE(objectHelper->captionCaches.value(QStringLiteral("option")).value(1), QStringLiteral("своя"));
        objectHelper->captionCaches.insert(QStringLiteral("option"), QHash<DBSerial, QString>{{2, QStringLiteral("ещё")}});
        objectHelper->captionCaches.remove(QStringLiteral("module"));
        QVERIFY(metacachestore::addObjectToCacheFromStore(*objectHelper, root));
        QCOMPARE(objectHelper->captionCaches.value(QStringLiteral("option")),
                 (QHash<DBSerial, QString>{{2, QStringLiteral("ещё")}}));
        objectHelper->clearObjectsCaches();
        QVERIFY(metacachestore::addObjectToCacheFromStore(*objectHelper, root));
        QCOMPARE(cacheContent(), walked);
    }

    // A row changed, added or deleted in a table the walk reads: the next
    // start walks afresh and shows it, and stores the new form.
    void metabaseChangeIsSeen_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("caption changed") << QStringLiteral(
            "UPDATE s_content_meta.t_option SET name_full = name_full || ' (изменено)' WHERE id = (SELECT min(id) FROM "
            "s_content_meta.t_option)");
        QTest::newRow("row added") << QStringLiteral(
            "INSERT INTO s_content_meta.t_option (module_id, type_id, alias, name_full) SELECT module_id, type_id, "
            "'НоваяОпцияКэша', 'Новая' FROM s_content_meta.t_option ORDER BY id LIMIT 1");
        QTest::newRow("row deleted") << QStringLiteral(
            "DELETE FROM s_content_meta.t_option WHERE alias = 'НоваяОпцияКэша'");
    }

    void metabaseChangeIsSeen()
    {
        QFETCH(QString, change);
        objectHelper->clearObjectsCaches();
        metacachestore::addObjectToCacheFromStore(*objectHelper, root);
        objectHelper->clearObjectsCaches();
        QVERIFY(metacachestore::addObjectToCacheFromStore(*objectHelper, root));
        const QStringList old = cacheContent();
        QVERIFY(m_db.runSql(change));
        const QStringList walked = walkedContent();
        QVERIFY(walked != old);
        objectHelper->clearObjectsCaches();
        QVERIFY(!metacachestore::addObjectToCacheFromStore(*objectHelper, root));
        QCOMPARE(cacheContent(), walked);
        objectHelper->clearObjectsCaches();
        QVERIFY(metacachestore::addObjectToCacheFromStore(*objectHelper, root));
        QCOMPARE(cacheContent(), walked);
    }

    // A unit whose statement reads a content table: its changes would not
    // change the metabase, so the walk always runs.
    void statementOutsideTheMetaSchemaIsNeverStored()
    {
        const int index = [] {
            for (int i = 0; i < objectHelper->objectUnits.size(); ++i) {
                if (objectHelper->objectUnits.at(i).purpose == QLatin1String("option"))
                    return i;
            }
            return -1;
        }();
        QVERIFY(index >= 0);
        const QString kept = objectHelper->objectUnits.at(index).captionQueryForCache;
        objectHelper->objectUnits[index].captionQueryForCache =
            QStringLiteral("SELECT o.id, u.login FROM @metaschema@.t_option o JOIN s_content.dict_users u ON u.id = 1");
        objectHelper->clearObjectsCaches();
        QVERIFY(!metacachestore::addObjectToCacheFromStore(*objectHelper, root));
        objectHelper->clearObjectsCaches();
        QVERIFY(!metacachestore::addObjectToCacheFromStore(*objectHelper, root));
        QVERIFY(!objectHelper->captionCaches.value(QStringLiteral("option")).isEmpty());
        objectHelper->objectUnits[index].captionQueryForCache = kept;
    }

    // A walk one of whose statements failed (another session holding a
    // table past the lock timeout) keeps nothing of that statement: its
    // entry is read again by the next walk, and the form is not stored, so
    // the next start walks and sees the rows.
    void aWalkWithAFailedStatementIsNotStored()
    {
        const QStringList walked = walkedContent();
        QVERIFY(!objectHelper->captionCaches.value(QStringLiteral("option")).isEmpty());
        const QString holder = QStringLiteral("holder");
        QString error;
        QVERIFY2(zvtest::openConnection(m_db.name(), holder, &error), qPrintable(error));
        const auto released = qScopeGuard([&] {
            dbUtils->rollbackTransaction(holder);
            dbUtils->closeDB(holder);
            dbUtils->execQuery(QStringLiteral("RESET lock_timeout"));
        });
        QVERIFY(dbUtils->startTransaction(holder));
        QVERIFY(dbUtils->execQuery(QStringLiteral("LOCK TABLE s_content_meta.t_option IN ACCESS EXCLUSIVE MODE"),
                                   nullptr, true, holder));
        QVERIFY(dbUtils->execQuery(QStringLiteral("SET lock_timeout = '1s'")));
        objectHelper->clearObjectsCaches();
        QVERIFY(!metacachestore::addObjectToCacheFromStore(*objectHelper, root));
        QVERIFY(!objectHelper->captionCaches.contains(QStringLiteral("option")));

        QVERIFY(dbUtils->rollbackTransaction(holder));
        QVERIFY(dbUtils->execQuery(QStringLiteral("RESET lock_timeout")));
        objectHelper->addObjectToCache(root);
        QCOMPARE(cacheContent(), walked);
        objectHelper->clearObjectsCaches();
        QVERIFY(!metacachestore::addObjectToCacheFromStore(*objectHelper, root));
        QCOMPARE(cacheContent(), walked);
        objectHelper->clearObjectsCaches();
        QVERIFY(metacachestore::addObjectToCacheFromStore(*objectHelper, root));
        QCOMPARE(cacheContent(), walked);
    }

private:
    zvtest::TestDatabase m_db{QStringLiteral("zvobjectunitcachestart")};
};

QTEST_GUILESS_MAIN(ObjectUnitCacheStartTest)
#include "tst_db_objectunitcachestart.moc"
