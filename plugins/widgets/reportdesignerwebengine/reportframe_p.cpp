#include "reportframe_p.h"

#include "objectdatahelper.h"
#include "objectdataunit.h"

#include <QStringList>

namespace zvreportframe {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

ObjectHelper::ObjectInfo tableObject(const QString &alias)
{
    if (!objectHelper)
        return ObjectHelper::ObjectInfo();
    ObjectHelper::ObjectInfo found = objectHelper->getObjectByAlias(
        alias, ObjectHelper::ObjectInfo(QStringLiteral("part_table")), ObjectHelper::ObjectInfo(QStringLiteral("part_tables")));
    if (found.objectId == 0)
        found = objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                               ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    return found;
}

ObjectDataUnit *reportUnit(const QString &alias)
{
    if (!objectDataHelper)
        return nullptr;
    const ObjectHelper::ObjectInfo table = tableObject(alias);
    if (table.objectId == 0)
        return nullptr;
    return objectDataHelper->getContentDataUnit(table, ObjectHelper::ObjectInfo(),
                                                ObjectHelper::ObjectInfo(QStringLiteral("forReportFrame")));
}

void refreshWhere(ObjectDataUnit *unit, const QString &condition, const QueryBindValueList &binds)
{
    unit->refresh(condition.isEmpty() ? QStringList() : QStringList{condition}, binds, QStringList(), QStringList(),
                  QStringList(), true);
}

} // namespace zvreportframe
