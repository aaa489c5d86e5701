/*
 * Assembles a map of types for the web pages, keyed by running decimal numbers. The fixed plain
 * entries take the first keys; entries built from the type caches of objectHelper are filtered,
 * sorted with typeEntryLess and numbered on from there. The requested form decides both whether
 * the date entry is present and which fields a cached type carries.
 */
#include "webpagetypes.h"

#include "objecthelper.h"

#include <algorithm>

namespace zvweb {

bool typeEntryLess(const QVariantMap &type1, const QVariantMap &type2)
{
    // A missing name_full reads as an empty string and sorts first; the comparison goes by
    // character code, not by locale.
    return type1.value(QStringLiteral("name_full")).toString() < type2.value(QStringLiteral("name_full")).toString();
}

namespace {

QVariantMap plainType(const char *id, const char *uuid, const char *alias, const char *nameFull)
{
    return QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                       {QStringLiteral("uuid"), QString::fromLatin1(uuid)},
                       {QStringLiteral("alias"), QString::fromUtf8(alias)},
                       {QStringLiteral("name_full"), QString::fromUtf8(nameFull)},
                       {QStringLiteral("name_entity"), QString()}};
}

} // namespace

QVariantMap pageTypesData(PageTypeForm form)
{
    // The map sorts its keys as text, so with eleven entries or more "10" comes before "2" when
    // iterated; the order holds when keys are looked up by number.
    QVariantMap result;
    int key = 0;
    if (form == PageTypeForm::Query)
        result.insert(QString::number(key++), plainType("6791", "bd17f5db-d965-d8e1-6839-c7d88a5daf4a", "Дата", "Дата"));
    result.insert(QString::number(key++),
                  plainType("6808", "42cae285-8728-a38b-c731-2248d3854d50", "Строка50", "Строка"));
    result.insert(QString::number(key++),
                  plainType("6812", "e20eb66a-097d-3eca-d13a-5352a537c532", "Число185", "Число"));
    if (!objectHelper)
        return result;
    QList<QVariantMap> types;
    const QMap<DBSerial, ObjectHelper::TypeCache> caches = objectHelper->getTypeCaches();
    for (const ObjectHelper::TypeCache &type : caches) {
        if (type.id == 0 || type.tableId == 0 || type.uuid.isEmpty() || type.alias.isEmpty() || type.nameFull.isEmpty())
            continue;
        // The id is a number here, while the plain types carry theirs as text.
        QVariantMap entry{{QStringLiteral("id"), QVariant::fromValue<qulonglong>(type.id)},
                          {QStringLiteral("uuid"), type.uuid},
                          {QStringLiteral("alias"), type.alias},
                          {QStringLiteral("name_full"), type.nameFull}};
        if (form == PageTypeForm::Report) {
            entry.insert(QStringLiteral("table_alias"), type.tableAlias);
            entry.insert(QStringLiteral("table_entity"), type.tableNameEntity);
            entry.insert(QStringLiteral("name_short"), type.nameShort);
        } else {
            entry.insert(QStringLiteral("name_entity"), type.tableAlias);
        }
        types.append(entry);
    }
    std::stable_sort(types.begin(), types.end(), typeEntryLess);
    for (const QVariantMap &type : qAsConst(types))
        result.insert(QString::number(key++), type);
    return result;
}

} // namespace zvweb
