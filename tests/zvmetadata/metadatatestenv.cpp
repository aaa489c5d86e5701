/*
 * Sets up the global helpers for the metadata tests and refreshes them for each database opened.
 * initGlobals has to come first, since the later steps use objectHelper and dbUtils unchecked.
 * openDemoDatabase lets zvtest fill and open the database, then shares openDemoDatabaseOpened with
 * tests that did this themselves. That function renews the object caches before it loads the
 * options, whose types are looked up through objectHelper.
 */
#include "metadatatestenv.h"

#include "datahelper.h"
#include "dbutils.h"
#include "objecthelper.h"
#include "objecthelperproxy.h"
#include "platformtestenv.h"
#include "queryexecutor.h"
#include "translatorproxy.h"

#include <QSqlQuery>

namespace zvmetadatatest {

namespace {
// The option cache as the object data helper fills it: one record per
// option with its default value and its type's description.
void loadOptions()
{
    objectHelper->clearOptions();
    QSqlQuery query(dbUtils->getDb());
    if (!dbUtils->execQuery(QStringLiteral("SELECT id, type_id, alias, name_full, default_value, is_const, is_system "
                                           "FROM s_content_meta.t_option ORDER BY id"),
                            query, true))
        return;
    QList<ObjectHelper::OptionCache> records;
    while (query.next()) {
        ObjectHelper::OptionCache option;
        option.id = query.value(0).toULongLong();
        option.objectInfo = ObjectHelper::ObjectInfo(QStringLiteral("option"), option.id);
        option.typeId = query.value(1).toULongLong();
        option.name = query.value(2).toString();
        option.comment = query.value(3).toString();
        option.value = query.value(4);
        option.isConst = query.value(5).toBool();
        option.isSystem = query.value(6).toBool();
        records.append(option);
    }
    // The rows are gathered first and the query is cleared, so no result is open while getObject
    // looks up the types.
    dbUtils->clearQuery(query);
    for (ObjectHelper::OptionCache &option : records) {
        option.typeInfo = objectHelper->getObject(
            QString(), ObjectHelper::ObjectInfo(QStringLiteral("common_type"), option.typeId), ObjectHelper::ObjectInfo());
        objectHelper->addOption(option);
    }
}
} // namespace

void initGlobals(int level)
{
    // Log capture and the core globals are set up on every call, with that call's level; the
    // helpers below are made once per process.
    static bool done = false;
    // ZVMETADATA_TEST_ECHO_LOG=1 still echoes the captured lines, as ZV_TEST_ECHO_LOG does.
    zvtest::installLogCapture("ZVMETADATA_TEST_ECHO_LOG");
    zvtest::initCoreGlobals(level);
    if (done)
        return;
    done = true;
    if (!dataHelper)
        dataHelper = new DataHelper();
    createObjectHelper(QStringLiteral("s_content_meta"));
    objectHelper->init();
}

bool openConnection(const QString &databaseName, const QString &connectionName, QString *error)
{
    return zvtest::openConnection(databaseName, connectionName, error);
}

bool openDemoDatabase(zvtest::TestDatabase &db, QString *error)
{
    if (!zvtest::openDemoDatabase(db, error))
        return false;
    return openDemoDatabaseOpened(error);
}

bool openDemoDatabaseOpened(QString *error)
{
    Q_UNUSED(error)
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    objectHelper->prepareCache();
    loadOptions();
    createTranslator(false);
    // The executor is kept from one database to the next, while createTranslator is called each
    // time.
    if (!queryExecutor)
        createQueryExecutor();
    return true;
}

QStringList takeLogLines()
{
    return zvtest::takeLogLines();
}

} // namespace zvmetadatatest
