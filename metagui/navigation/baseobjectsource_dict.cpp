// Menu elements made from the records of a dictionary: group records open
// their members, other records open the object they name or the record
// itself. The favourites dictionary adds the "Диспетчер избранного".
#include "navigation/baseobjectsource.h"

#include "objects/objects_p.h"

#include "guihelper.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "projectsettings.h"
#include "securityhelper.h"
#include "systemutils.h"

#include <QRegularExpression>

using zvobjects::codecText;

namespace {

// Both names are kept as narrow literals and pass through codecText at each use. The first is
// compared with the table meta alias of a unit to recognise the favourites, the second names the
// record field that serves as the record's id.
const char favoritesAlias[] = "Избранное";
const char codeField[] = "Код";

// The default applies only when the key is absent. A key present with empty text returns the empty
// text, so an empty "groupElementIdFieldMetaAlias" makes hasField fail and the dictionary is
// listed flat.
QString settingText(const QVariantMap &p, const char *key, const char *defaultValue = "")
{
    return p.contains(QLatin1String(key)) ? p.value(QLatin1String(key)).toString() : codecText(defaultValue);
}

// A field the unit does not have is recognised by the empty fieldMetaAlias of the returned
// description. The unit is dereferenced as soon as the alias is not empty, so callers must pass a
// non-null one.
bool hasField(ObjectDataUnit *unit, const QString &fieldMetaAlias)
{
    return !fieldMetaAlias.isEmpty() && !unit->getObjectField(fieldMetaAlias).fieldMetaAlias.isEmpty();
}

// Field names joined into meta-query texts: letters, digits and "_" only.
bool isPlainName(const QString &name)
{
    // The Unicode option lets \w match Cyrillic letters; without it names such as "Код" would be
    // refused. An empty name does not match either, because at least one character is needed. The
    // expression is static, so it is built once.
    static const QRegularExpression plain(QStringLiteral("^\\w+$"), QRegularExpression::UseUnicodePropertiesOption);
    return plain.match(name).hasMatch();
}

// A theme image (or the image of the data) as base64 PNG.
QVariant pngData(const QVariant &data, const QString &fallbackName)
{
    // Without guiHelper the result is an invalid QVariant, and callers store it in the record as
    // it is.
    if (!guiHelper)
        return QVariant();
    return guiHelper->saveImageToData(guiHelper->loadImageFromData(data, fallbackName));
}

// Callers read an empty objectPurpose in the result as "no such dictionary", which is also what a
// missing objectHelper or an empty alias leads to.
ObjectHelper::ObjectInfo dictionaryByAlias(const QString &alias)
{
    if (!objectHelper || alias.isEmpty())
        return ObjectHelper::ObjectInfo();
    return objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                          ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
}

// A null unit and a unit without a data unit both give an empty name. That name fails isPlainName,
// so no group condition is built from it.
QString tableMetaAliasOf(ObjectDataUnit *unit)
{
    const DataHelper::DataUnit *dataUnit = unit ? unit->getDataUnit() : nullptr;
    return dataUnit ? dataUnit->tableMetaAlias : QString();
}

} // namespace

// Finds the dictionary, gets its unit, then refreshes the unit so that it holds the records of one
// menu level only: the top level, or the members of one group. Returns null when there is no
// helper, no dictionary or no unit.
ObjectDataUnit *BaseObjectSource::getDependingOnDictElementContentDataUnit(
    const ObjectHelper::ObjectInfo &parentElementInfo) const
{
    if (!objectDataHelper)
        return nullptr;
    const QVariantMap &p = parentElementInfo.properties;
    // Both keys are written together into the map of a group record by
    // getDependingOnDictMenuElementInfoMap. With both present the parent is a group, and the
    // dictionary has to be looked up by its alias; otherwise the parent is the dictionary itself.
    const bool groupLevel = p.contains(QStringLiteral("dependingOnDictDictMetaAlias"))
                            && p.contains(QStringLiteral("dependingOnDictGroupId"));
    // This is a copy, so clearing its properties below leaves the settings readable through p,
    // which still refers to the parent's own map.
    ObjectHelper::ObjectInfo dictionary =
        groupLevel ? dictionaryByAlias(p.value(QStringLiteral("dependingOnDictDictMetaAlias")).toString())
                   : parentElementInfo;
    // The unit belongs to the object alone: the element settings would make
    // another unit of the same dictionary for every level.
    dictionary.properties.clear();
    if (dictionary.objectPurpose.isEmpty())
        return nullptr;
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(dictionary, ObjectHelper::ObjectInfo(),
                                                                ObjectHelper::ObjectInfo());
    if (!unit)
        return nullptr;
    // The field checks below ask the unit about its fields, so a unit that was not loaded yet is
    // loaded first without conditions.
    if (!unit->isRefreshed())
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    const QString tma = tableMetaAliasOf(unit);
    const QString captionField = settingText(p, "elementCaptionFieldMetaAlias", "НаименованиеПолное");
    const QString groupField = settingText(p, "groupElementIdFieldMetaAlias", "ИдентификаторРодительскойЗаписи");
    QStringList sortOrders;
    // Records without a caption come first. When the unit lacks the caption field no order is
    // requested at all, rather than one naming an unknown field.
    if (hasField(unit, captionField))
        sortOrders << QStringLiteral("%1.%2 ASC NULLS FIRST").arg(tma, captionField);
    QStringList conditions;
    const QString where = p.value(QStringLiteral("dictWhereCondition")).toString();
    // The parentheses hold the setting together next to the group condition: in "a = 1 OR b = 2"
    // the OR must not reach into a neighbouring condition.
    if (!where.isEmpty())
        conditions << QStringLiteral("(%1)").arg(where);
    // A dictionary without the group field is listed flat: every record at
    // the top level.
    if (hasField(unit, groupField) && isPlainName(groupField) && isPlainName(tma)) {
        // The id passes through toULongLong, so only digits get into the text. For group 42 of
        // table T the condition reads T.ИдентификаторРодительскойЗаписи = '42'; at the top level
        // the same field must be NULL instead.
        if (groupLevel)
            conditions << QStringLiteral("%1.%2 = '%3'")
                              .arg(tma, groupField)
                              .arg(p.value(QStringLiteral("dependingOnDictGroupId")).toULongLong());
        else
            conditions << QStringLiteral("%1.%2 IS NULL").arg(tma, groupField);
    }
    // The second refresh replaces whatever the unit held before. Read the records before asking
    // for another level of the same dictionary, since the same unit may be handed out again with
    // other conditions.
    unit->refresh(conditions, sortOrders, QStringList(), QStringList(), true);
    return unit;
}

// Turns the records of one level into menu children: the unit is filtered first, each record
// becomes a map, and the maps are wrapped at the end. A missing unit gives an empty list, without
// the favourites manager.
QList<ObjectHelper::SubsystemChildObjectInfo> BaseObjectSource::getDependingOnDictChildElementInfos(
    ObjectHelper::ObjectInfo parentElementInfo)
{
    QList<ObjectHelper::SubsystemChildObjectInfo> result;
    ObjectDataUnit *unit = getDependingOnDictElementContentDataUnit(parentElementInfo);
    if (!unit)
        return result;
    const QVariantMap &p = parentElementInfo.properties;
    // The settings are resolved once for all records. getDependingOnDictMenuElementInfoMap has no
    // default of its own for the alias field and the element type, so those two must be filled in
    // here.
    QVariantMap fieldAliases;
    fieldAliases.insert(QStringLiteral("elementCaptionFieldMetaAlias"),
                        settingText(p, "elementCaptionFieldMetaAlias", "НаименованиеПолное"));
    fieldAliases.insert(QStringLiteral("elementAliasFieldMetaAlias"),
                        settingText(p, "elementAliasFieldMetaAlias", "ПсевдонимПредставления"));
    fieldAliases.insert(QStringLiteral("isGroupElementFieldMetaAlias"),
                        settingText(p, "isGroupElementFieldMetaAlias", "ПризнакГруппы"));
    fieldAliases.insert(QStringLiteral("groupElementIdFieldMetaAlias"),
                        settingText(p, "groupElementIdFieldMetaAlias", "ИдентификаторРодительскойЗаписи"));
    // With the default "dict" a record names another dictionary by its alias; "record" makes each
    // record open itself.
    fieldAliases.insert(QStringLiteral("groupChildElementType"), settingText(p, "groupChildElementType", "dict"));
    QList<QVariantMap> groups;
    QList<QVariantMap> elements;
    const int count = unit->getDataItemsCount();
    for (int i = 0; i < count; ++i) {
        const QVariantMap element = getDependingOnDictMenuElementInfoMap(unit, i, parentElementInfo, fieldAliases);
        // An empty map is the agreed sign for a record that must not be shown: unresolved, not
        // viewable or pointing to a deleted record.
        if (element.isEmpty())
            continue;
        if (element.value(QStringLiteral("isGroupElement")).toBool())
            groups.append(element);
        else
            elements.append(element);
    }
    const QString tma = tableMetaAliasOf(unit);
    // The map of a group carries isGroupElement = true, so the manager appears at the top level of
    // the favourites and not again inside each of their groups. It is added even when the level
    // has no records.
    if (tma == codecText(favoritesAlias) && !p.value(QStringLiteral("isGroupElement")).toBool())
        elements.append(getFavoritesManagerElementInfoMap(tma));
    // Groups go before the other elements, and each of the two lists keeps the order the unit
    // returned. For records A, group B, C the menu shows B, A, C.
    for (const QVariantMap &element : qAsConst(groups))
        result.append(getElementSubsystemChildObjectInfoFromVariant(element));
    for (const QVariantMap &element : qAsConst(elements))
        result.append(getElementSubsystemChildObjectInfoFromVariant(element));
    return result;
}

// Builds the menu record for row i of the unit. The row ends up as a group, as an object found by
// alias, or as the dictionary record itself; an empty map tells the caller to leave it out.
QVariantMap BaseObjectSource::getDependingOnDictMenuElementInfoMap(ObjectDataUnit *u, int i,
                                                                   const ObjectHelper::ObjectInfo &parentElementInfo,
                                                                   const QVariantMap &s) const
{
    QVariantMap r;
    if (!u || !objectHelper)
        return r;
    const QVariantMap &p = parentElementInfo.properties;
    const QString captionField = settingText(s, "elementCaptionFieldMetaAlias", "НаименованиеПолное");
    const QString groupFlagField = settingText(s, "isGroupElementFieldMetaAlias", "ПризнакГруппы");
    const QString groupField = settingText(s, "groupElementIdFieldMetaAlias", "ИдентификаторРодительскойЗаписи");
    const QString aliasField = s.value(QStringLiteral("elementAliasFieldMetaAlias")).toString();
    const QString elementType = s.value(QStringLiteral("groupChildElementType")).toString();
    // With neither an alias field nor an element type there is no way to tell what the record
    // opens. Either one is enough to go on.
    if (!hasField(u, aliasField) && elementType.isEmpty())
        return r;
    // A dictionary without the flag field has no groups, whatever its records hold.
    const bool isGroup = hasField(u, groupFlagField) && u->getObjectFieldValue(groupFlagField, i).toBool();
    // These four settings name record fields that carry the purpose and id of the object and of
    // its parent. They have no defaults; one that is set overrides the value worked out from the
    // target further down.
    const QString purposeField = p.value(QStringLiteral("objectPurposeFieldMetaAlias")).toString();
    const QString idField = p.value(QStringLiteral("objectIdFieldMetaAlias")).toString();
    const QString parentPurposeField = p.value(QStringLiteral("objectParentPurposeFieldMetaAlias")).toString();
    const QString parentIdField = p.value(QStringLiteral("objectParentIdFieldMetaAlias")).toString();
    const QString tma = tableMetaAliasOf(u);
    const bool inFavorites = tma == codecText(favoritesAlias);
    const DBSerial code = u->getObjectFieldValue(codecText(codeField), i).toULongLong();

    ObjectHelper::ObjectInfo target;
    // For any other element type the target stays empty, which leads into the group and record
    // branch below.
    if (elementType == QLatin1String("dict"))
        target = dictionaryByAlias(u->getObjectFieldValue(aliasField, i).toString());
    QString caption = hasField(u, captionField) ? u->getObjectFieldValue(captionField, i).toString()
                                                : objectHelper->fillObjectCaption(target);
    // The alias is tried before the group flag: a flagged record whose alias finds a dictionary is
    // treated as that dictionary, not as a group.
    if (target.objectPurpose.isEmpty()) {
        if (isGroup) {
            // A group element: a parent element of its own members.
            r = p;
            // The map starts as a copy of the parent's settings, so the field names, the extra
            // condition and the child logic reach the members of the group. The entries from here
            // on overwrite the parent's own values.
            r.insert(QStringLiteral("text"), caption);
            r.insert(QStringLiteral("textCentral"), caption);
            r.insert(QStringLiteral("execMethod"), QString());
            r.insert(QStringLiteral("addMethod"), QStringLiteral("POST"));
            r.insert(QStringLiteral("purpose"), QString());
            r.insert(QStringLiteral("param"), QVariant::fromValue<quint64>(code));
            r.insert(QStringLiteral("toolTip"), caption);
            r.insert(QStringLiteral("toolTipCentral"), caption);
            r.insert(QStringLiteral("isGroupElement"), true);
            r.insert(QStringLiteral("level"), 1);
            const QVariant image = pngData(QVariant(), inFavorites ? QStringLiteral("menu/favorites_catalog")
                                                                   : QStringLiteral("menu_group"));
            r.insert(QStringLiteral("imageCentral"), image);
            r.insert(QStringLiteral("image"), image);
            if (hasField(u, groupField))
                r.insert(QStringLiteral("groupId"), u->getObjectFieldValue(groupField, i));
            r.insert(QStringLiteral("recordId"), QVariant::fromValue<quint64>(code));
            // These two keys make the next call list the members of this group. For a record with
            // code 42 they lead to the condition that the parent field equals '42'.
            r.insert(QStringLiteral("dependingOnDictDictMetaAlias"), tma);
            r.insert(QStringLiteral("dependingOnDictGroupId"), QVariant::fromValue<quint64>(code));
            // The copy is taken before "properties" is inserted, so it holds the settings and the
            // group keys but not a copy of itself.
            const QVariantMap soFar = r;
            r.insert(QStringLiteral("properties"), soFar);
            return r;
        }
        // An alias that finds no dictionary leaves nothing to open, so the record is dropped
        // unless records are to open themselves.
        if (elementType != QLatin1String("record"))
            return QVariantMap();
        const bool execChildLogic = p.value(QStringLiteral("execChildLogic"), true).toBool();
        target = ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), code);
        // The caption is read again because the earlier fallback described an empty target.
        // Without a caption field a record gets an empty text.
        caption = hasField(u, captionField) ? u->getObjectFieldValue(captionField, i).toString() : QString();
        r.insert(QStringLiteral("logicParams"),
                 QVariantMap{{QStringLiteral("objectId"), QVariant::fromValue<quint64>(target.objectId)}});
        r.insert(QStringLiteral("execChildLogic"), execChildLogic);
        // By default the element opens the dictionary's own object, and the record to show travels
        // in logicParams as objectId. Otherwise the setting childElementLogicParams decides what
        // is run.
        if (execChildLogic) {
            const ObjectHelper::ObjectInfo own = u->getObjectInfo();
            r.insert(QStringLiteral("param"), QVariant::fromValue<quint64>(own.objectId));
            r.insert(QStringLiteral("purpose"), own.objectPurpose);
        } else {
            const QVariantMap l = systemUtils ? systemUtils->variantMapFromJson(
                                                    p.value(QStringLiteral("childElementLogicParams")).toString())
                                              : QVariantMap();
            // The mere presence of the key selects the script. The script gets the record's code
            // as its single argument, for instance [7] for code 7, and neither purpose nor param
            // is set here.
            if (l.contains(QStringLiteral("scriptFileName"))) {
                r.insert(QStringLiteral("scriptFileName"), l.value(QStringLiteral("scriptFileName")));
                r.insert(QStringLiteral("functionName"), l.value(QStringLiteral("functionName")));
                r.insert(QStringLiteral("scriptArguments"),
                         QVariantList{QVariant::fromValue<quint64>(target.objectId)});
                r.insert(QStringLiteral("execScript"), true);
            } else {
                const ObjectHelper::ObjectInfo o = objectHelper->getObjectByAlias(
                    l.value(QStringLiteral("objectAlias")).toString(),
                    ObjectHelper::ObjectInfo(l.value(QStringLiteral("objectPurpose")).toString()),
                    ObjectHelper::ObjectInfo(l.value(QStringLiteral("parentObjectPurpose")).toString()));
                r.insert(QStringLiteral("param"), QVariant::fromValue<quint64>(o.objectId));
                r.insert(QStringLiteral("purpose"), o.objectPurpose);
                // The parent values are taken from the JSON text as they stand, and are replaced
                // further down if the settings name fields for them.
                r.insert(QStringLiteral("parentParam"), l.value(QStringLiteral("parentObjectId")));
                r.insert(QStringLiteral("parentPurpose"), l.value(QStringLiteral("parentObjectPurpose")));
            }
        }
    }
    // The check comes before the descriptions, images and favourites lookup, so none of that work
    // is done for an element the user may not view.
    if (securityHelper && !securityHelper->isAccessCurrentUser(target, u->getObjectInfo(), QStringLiteral("VIEW")))
        return QVariantMap();
    r.insert(QStringLiteral("text"), caption);
    r.insert(QStringLiteral("textCentral"), caption);
    r.insert(QStringLiteral("execMethod"), objectHelper->fillObjectAlias(target, ObjectHelper::ObjectInfo()));
    r.insert(QStringLiteral("addMethod"), QStringLiteral("POST"));
    // A configured field wins, with "dict_table" standing in when the unit lacks it. Without the
    // setting, an element of type "record" keeps the purpose chosen in the branch above, because
    // overwriting it with "dict_item" would undo that choice.
    if (!purposeField.isEmpty())
        r.insert(QStringLiteral("purpose"), hasField(u, purposeField) ? u->getObjectFieldValue(purposeField, i).toString()
                                                                      : QStringLiteral("dict_table"));
    else if (elementType != QLatin1String("record"))
        r.insert(QStringLiteral("purpose"), target.objectPurpose);
    // The id follows the same rule as the purpose, with 0 when the configured field does not exist
    // in the unit.
    if (!idField.isEmpty())
        r.insert(QStringLiteral("param"),
                 QVariant::fromValue<quint64>(hasField(u, idField) ? u->getObjectFieldValue(idField, i).toULongLong()
                                                                   : 0));
    else if (elementType != QLatin1String("record"))
        r.insert(QStringLiteral("param"), QVariant::fromValue<quint64>(target.objectId));
    // There is no fallback to the target here: without the setting the key stays absent, or keeps
    // what the child logic put there.
    if (!parentPurposeField.isEmpty())
        r.insert(QStringLiteral("parentPurpose"), hasField(u, parentPurposeField)
                                                      ? u->getObjectFieldValue(parentPurposeField, i).toString()
                                                      : QStringLiteral("dict_tables"));
    if (!parentIdField.isEmpty())
        r.insert(QStringLiteral("parentParam"),
                 QVariant::fromValue<quint64>(
                     hasField(u, parentIdField) ? u->getObjectFieldValue(parentIdField, i).toULongLong() : 0));
    r.insert(QStringLiteral("level"), 1);
    // An ordinary element carries no settings, so nothing in it can be taken for a group with
    // members.
    r.insert(QStringLiteral("properties"), QVariantMap());
    const QString description = objectHelper->fillObjectDescription(target);
    r.insert(QStringLiteral("toolTip"), description);
    r.insert(QStringLiteral("toolTipCentral"), description);
    const QVariant imageData = objectHelper->fillObjectImageData(target, false);
    // Only an empty string or byte array counts as "no image". An invalid QVariant has neither
    // type and goes to the other branch, where "default_image" is the fallback.
    const bool emptyImage = (imageData.userType() == QMetaType::QString || imageData.userType() == QMetaType::QByteArray)
                            && imageData.toString().isEmpty();
    if (emptyImage) {
        const QVariant image = pngData(QVariant(), QStringLiteral("menu/favorites_object"));
        r.insert(QStringLiteral("imageCentral"), image);
        r.insert(QStringLiteral("image"), image);
    } else {
        r.insert(QStringLiteral("imageCentral"), pngData(imageData, QStringLiteral("default_image")));
        r.insert(QStringLiteral("image"),
                 pngData(objectHelper->fillObjectImageData(target, true), QStringLiteral("default_image")));
    }
    // getDependingOnDictChildElementInfos sorts the record into the second list by this flag.
    r.insert(QStringLiteral("isGroupElement"), false);
    if (hasField(u, groupField))
        r.insert(QStringLiteral("groupId"), u->getObjectFieldValue(groupField, i));
    if (inFavorites) {
        // A favourite of a record whose record is gone is left out.
        QVariantMap query;
        // The lookup needs the final param and parent values, so it must stay after the settings
        // were applied. With param 12 and parentParam 5 it asks whether record 12 exists in table
        // 5.
        query.insert(QStringLiteral("isNewRecordIdCorrect"), true);
        query.insert(QStringLiteral("recordId"), r[QStringLiteral("param")]);
        query.insert(QStringLiteral("tableObjectInfo"),
                     ObjectHelper::ObjectInfo(r.value(QStringLiteral("parentPurpose")).toString(),
                                              r.value(QStringLiteral("parentParam")).toULongLong())
                         .toMap(true));
        const ObjectHelper::ObjectInfo marked(r[QStringLiteral("purpose")].toString(),
                                              r.value(QStringLiteral("param")).toULongLong());
        // The order of the tests limits the lookup to marked objects that are items. Other
        // favourites, and all of them when there is no objectDataHelper, are kept without asking.
        if (objectHelper->checkObjectIsItem(marked) && objectDataHelper
            && !objectDataHelper->isTableRecordExists(query))
            return QVariantMap();
        r.insert(QStringLiteral("isFromFavorites"), true);
    }
    return r;
}

// Builds the element that opens the favourites dictionary itself, limited to the entries of the
// current user. It has no record behind it, so it carries no recordId or groupId.
QVariantMap BaseObjectSource::getFavoritesManagerElementInfoMap(const QString &tableMetaAlias) const
{
    QVariantMap r;
    const ObjectHelper::ObjectInfo d = dictionaryByAlias(tableMetaAlias);
    r.insert(QStringLiteral("text"), codecText("Диспетчер избранного"));
    r.insert(QStringLiteral("textCentral"), codecText("Диспетчер избранного"));
    r.insert(QStringLiteral("execMethod"),
             objectHelper ? objectHelper->fillObjectAlias(d, ObjectHelper::ObjectInfo()) : QString());
    r.insert(QStringLiteral("addMethod"), QStringLiteral("POST"));
    r.insert(QStringLiteral("purpose"), d.objectPurpose);
    r.insert(QStringLiteral("param"), QVariant::fromValue<quint64>(d.objectId));
    r.insert(QStringLiteral("level"), 1);
    // An id of 0 means there is no user, and SQL equality never matches NULL, so that case needs
    // IS NULL. User 8 gives "Избранное.Пользователь = 8".
    const DBSerial userId = globalProjectSettings.getUser().id;
    const QString owner = userId != 0 ? codecText("%1.Пользователь = %2").arg(tableMetaAlias).arg(userId)
                                      : codecText("%1.Пользователь IS NULL").arg(tableMetaAlias);
    r.insert(QStringLiteral("logicParams"), QVariantMap{{QStringLiteral("additionalWhereConditions"), owner}});
    r.insert(QStringLiteral("properties"), QVariantMap());
    const QString description = objectHelper ? objectHelper->fillObjectDescription(d) : QString();
    r.insert(QStringLiteral("toolTip"), description);
    r.insert(QStringLiteral("toolTipCentral"), description);
    const QVariant image = pngData(QVariant(), QStringLiteral("menu/setting"));
    r.insert(QStringLiteral("imageCentral"), image);
    r.insert(QStringLiteral("image"), image);
    r.insert(QStringLiteral("isGroupElement"), false);
    return r;
}

// The whole record travels under one key and the other members of the child keep their defaults,
// so a reader has to take everything about the element from this map.
ObjectHelper::SubsystemChildObjectInfo BaseObjectSource::getElementSubsystemChildObjectInfoFromVariant(
    const QVariantMap &element)
{
    ObjectHelper::SubsystemChildObjectInfo child;
    child.params.insert(QStringLiteral("dependingOnDictElementInfoMap"), element);
    return child;
}
