#pragma once

// The steps that open a demo database with a fresh object data helper, and
// the status field the status tests give the demo goods.

#include "metadatatestenv.h"

#include "datahelper.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "zvconstants.h"

namespace objectdatatest {

// The platform script holds the dictionaries and registers that the object
// data helper reads by alias; the tests add a status field to the demo goods.
inline const char *platformDictionariesSql()
{
    return R"sql(
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full, view_field, view_order) VALUES
    (9199, 2, 1003, 151, 1, 'Статус', 'status', 'Статус', false, 9);
ALTER TABLE s_content.dict_goods ADD COLUMN status s_content.t_link;
)sql";
}

// A demo database with the platform dictionaries, opened on the default
// connection, with a fresh object data helper that has read the platform's
// data units and the project settings of the storage.
// extraSql runs after the platform dictionaries are added and before the
// metabase caches are read.
inline bool openObjectDataDatabase(zvtest::TestDatabase &db, QString *error, const QString &extraSql = QString())
{
    zvmetadatatest::initGlobals();
    if (!zvtest::createPlatformDatabase(db, true, error))
        return false;
    if (!db.runSql(QString::fromUtf8(platformDictionariesSql()), error))
        return false;
    if (!extraSql.isEmpty() && !db.runSql(extraSql, error))
        return false;
    if (!zvmetadatatest::openConnection(db.name(), DBUtils::defaultConnectionName, error))
        return false;
    if (!zvmetadatatest::openDemoDatabaseOpened(error))
        return false;
    createObjectDataHelper();
    objectDataHelper->loadProjectSettings();
    objectDataHelper->loadDataUnitsFromFile(QString::fromLatin1(zv::platformDataUnitsName));
    objectDataHelper->init(QString());
    return true;
}

inline ObjectHelper::ObjectInfo dictionary(const QString &alias)
{
    return objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                          ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
}

// The data purpose of a dictionary's content data unit, refreshed once.
inline QString dataPurposeOf(const QString &alias)
{
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(dictionary(alias), ObjectHelper::ObjectInfo(),
                                                                ObjectHelper::ObjectInfo());
    if (!unit)
        return QString();
    if (!unit->isRefreshed())
        unit->refresh(false);
    return unit->getDataPurpose();
}

inline void setCurrentUser(quint64 id, const QString &appName)
{
    UserInfo user = globalProjectSettings.getUser();
    user.id = id;
    user.appName = appName;
    globalProjectSettings.setUser(user);
}

} // namespace objectdatatest
