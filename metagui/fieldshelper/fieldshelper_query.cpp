// Filters, sorts and the meta-query parts of the fields helper.
#include "fieldshelper.h"
#include "fieldshelper_p.h"

#include "datahelper.h"
#include "objecthelper.h"
#include "optionreferences.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "usersettings.h"
#include "log.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeWidget>

#include "hierarchicaltable.h"

using fieldshelperdetail::fromJson;
using fieldshelperdetail::toJson;

namespace {

// The keys of one filter element, as kept in the saved setting and in filterList. A root or group
// keeps its children under "ch". The "cmSQL" text ends up in filterForSelect, "cpSQL" in
// filterForSelectForPureSql and "cshow" in filterForShow, so a change to one condition has to keep
// the three in agreement.
const QString keyCh = QStringLiteral("ch");
const QString keyFo = QStringLiteral("fo");
const QString keyUuid = QStringLiteral("uuid");
const QString keyCmSql = QStringLiteral("cmSQL");
const QString keyCpSql = QStringLiteral("cpSQL");
const QString keyCshow = QStringLiteral("cshow");
const QString keyFma = QStringLiteral("fma");
const QString keyAf = QStringLiteral("af");
const QString recordCode = QStringLiteral("Код");
const QString defaultOrder = QStringLiteral("ASC NULLS FIRST");

// Declared ahead of its body because findPartField calls it before the second unnamed namespace
// defines it.
bool walkLinkPath(const QString &path, const QList<FieldInfo> &from, FieldInfo *field);

bool isGroupElement(const QVariantMap &element)
{
    // The presence of the key alone makes a group; its value, such as "operatorAnd", is not looked
    // at.
    return element.contains(keyFo);
}

bool isFreeCondition(const QVariantMap &element)
{
    // The mark may be a real boolean or a text. A boolean counts by its value, and for anything
    // else a non-empty text is enough; a missing key reads as an empty text and so as not free.
    const QVariant free = element.value(keyAf);
    return free.type() == QVariant::Bool ? free.toBool() : !free.toString().isEmpty();
}

// The sign form of the operator a saved field filter names by alias.
QString signFormOfOperator(const QString &alias)
{
    // An empty result, for an unknown alias or with no dataHelper, makes sanitizedSavedFilters
    // leave the filter out.
    if (!dataHelper || alias.isEmpty())
        return QString();
    for (const FilterOperatorInfo &info : dataHelper->getFilterOperatorInfoList())
        if (info.alias == alias)
            return info.signForm;
    return QString();
}

} // namespace

// ---- filters ----------------------------------------------------------------------------------------

// The saved filters come from a database row. Field filters are built
// again from their field, operator and value through the filter builder,
// so that only texts this program makes reach a query; one that cannot be
// rebuilt is left out. Groups and free conditions are the user's own
// texts of the user's own row and stay as they are.
QVariantList FieldsHelper::sanitizedSavedFilters(const QVariantList &saved) const
{
    if (saved.isEmpty())
        return saved;
    // The list carries its whole content in its first element, the root map, whose "ch" list holds
    // the top-level filters. Values taken out of a QVariant are copies, so the changed children
    // and root are put back at the end.
    QVariantMap root = saved.first().toMap();
    QVariantList kept;
    for (const QVariant &value : root.value(keyCh).toList()) {
        QVariantMap element = value.toMap();
        // A free condition ("af") names no field: the editor writes it with
        // an empty field alias, and it has no field to be rebuilt over.
        if (isGroupElement(element) || !element.contains(keyFma) || isFreeCondition(element)) {
            kept.append(element);
            continue;
        }
        const QString fma = element.value(keyFma).toString();
        const QVariantList conditions = element.value(QStringLiteral("c")).toList();
        const QString sign = signFormOfOperator(element.value(QStringLiteral("fieldO")).toString());
        // A condition on a part table's field names that table under "dpa"
        // and is rebuilt over the part's own field.
        const QString part = element.value(QStringLiteral("dpa")).toString();
        FieldInfo partField;
        QString linkField;
        // Points either into allFields or at the local partField, so it is valid for this one
        // round of the loop. Still being null after the search means that the filter is dropped.
        const FieldInfo *field = nullptr;
        if (!part.isEmpty()) {
            // A filter that names a part table is never looked for among the main table's fields:
            // when the part has gone, a main field of the same alias must not take its place.
            if (findPartField(part, element.value(QStringLiteral("vptma")).toString(), fma, &partField, &linkField))
                field = &partField;
        } else {
            // The saved alias may be the field's own or the one dataUnitFieldMetaAlias gives; the
            // first field that fits either way wins.
            for (const FieldInfo &candidate : allFields)
                if (candidate.fieldMetaAlias == fma || candidate.dataUnitFieldMetaAlias(true) == fma) {
                    field = &candidate;
                    break;
                }
            // A field reached through links ("Организация.Наименование").
            if (!field && fma.contains(QLatin1Char('.')) && findLinkedField(fma, &partField))
                field = &partField;
        }
        // The builder takes one operator and one value, so a filter with no condition or several
        // cannot go through it. Leaving it out here does not touch the stored setting, but the
        // next save of filterList writes the list without it.
        if (!field || conditions.size() != 1 || sign.isEmpty()) {
            ZV_LOG(Log::ObjectsErrors) << "FieldsHelper::Saved filter cannot be rebuilt, left out" << fma << setting;
            continue;
        }
        const QVariantMap condition = conditions.first().toMap();
        QVariantMap rebuilt;
        if (condition.value(QStringLiteral("cet")).toString() == QLatin1String("option")) {
            // The value of a project option, kept as its reference
            // "@<name>@": only an option the user may see is rebuilt.
            const QString reference = condition.value(QStringLiteral("v")).toString();
            // The name is the text between the two signs: "@Rate@" has 6 characters, and mid(1, 4)
            // gives "Rate". The size check turns away "@@", which would give an empty name.
            const QString name = reference.mid(1, reference.size() - 2);
            const bool wellFormed = reference.size() > 2 && reference.startsWith(QLatin1Char('@'))
                                    && reference.endsWith(QLatin1Char('@')) && !name.contains(QLatin1Char('@'));
            if (!wellFormed || !objectHelper || !objectHelper->haveOption(name)
                || !zvoptionrefs::readableBy(objectHelper->getOptionCache(name), SecurityHelper::currentUserIsAdministrator())) {
                ZV_LOG(Log::ObjectsErrors) << "FieldsHelper::Saved filter on an option cannot be rebuilt, left out"
                                           << fma << reference << setting;
                continue;
            }
            const ObjectHelper::OptionCache option = objectHelper->getOptionCache(name);
            // The reference, not the option's present value, goes into the rebuilt filter;
            // setFilters resolves it when it makes the query conditions. The edit type comes from
            // the option, since the value is the option's and not the field's.
            rebuilt = FieldInfo::getRepresentativeFilter(*field, reference, condition.value(QStringLiteral("ev")), sign,
                                                         QStringLiteral("option"),
                                                         option.typeInfo.fieldType.editType);
        } else {
            // A typed value is the user's text, kept as he typed it: one
            // that names an option ("@Опция@") is compared as that text,
            // never filled with the option's value.
            rebuilt = FieldInfo::getFieldFilterByValueWithOperator(
                *field, condition.value(QStringLiteral("v")).toString(), sign, condition.value(QStringLiteral("ct")),
                false, condition.value(QStringLiteral("ev")));
            // setFilters passes the SQL texts of all elements through the option guard, typed
            // values included. Without this step a typed "@Rate@" would be taken there for a
            // reference.
            for (const QString &key : {keyCmSql, keyCpSql})
                rebuilt.insert(key, zvoptionrefs::asText(objectHelper, rebuilt.value(key).toString()));
        }
        // The builder made a condition on the part's row, while the query selects main records, so
        // both SQL texts are wrapped into a subselect. findPartField has succeeded by now, so
        // dataHelper and the main table's unit are there.
        if (!part.isEmpty()) {
            const QString mainTable = dataHelper ? dataHelper->findDataUnit(purpose).tableMetaAlias : QString();
            for (const QString &key : {keyCmSql, keyCpSql})
                rebuilt.insert(key, partRowCondition(mainTable, part, linkField, rebuilt.value(key).toString()));
        }
        // The texts, the condition and the operator are replaced by the rebuilt ones. The
        // element's other entries, such as its uuid and the "e" and "p" flags, stay as saved, so
        // removing and comparing filters still work on it.
        for (const QString &key : {keyCmSql, keyCpSql, keyCshow, QStringLiteral("c"), QStringLiteral("fieldO")})
            element.insert(key, rebuilt.value(key));
        kept.append(element);
    }
    root.insert(keyCh, kept);
    QVariantList result = saved;
    result[0] = root;
    return result;
}

QString FieldsHelper::partRowCondition(const QString &mainTableMetaAlias, const QString &partTableMetaAlias,
                                       const QString &linkFieldMetaAlias, const QString &condition)
{
    // For main table Orders, part Lines, link Ссылка and condition "Lines.Qty > 5" this gives
    // "Orders.Код IN (SELECT Lines.Ссылка FROM Lines AS Lines WHERE (Lines.Qty > 5))". The alias
    // repeats the table's name so that the prefix inside the condition resolves. All five texts go
    // into one arg call, which fills them in a single pass: a "%1" inside the condition, as in a
    // LIKE pattern, is not taken for a place marker.
    return QStringLiteral("%1.%2 IN (SELECT %3.%4 FROM %3 AS %3 WHERE (%5))")
        .arg(mainTableMetaAlias, recordCode, partTableMetaAlias, linkFieldMetaAlias, condition);
}

// Walks the part tables below this helper's table until one has rows in partTableMetaAlias, then
// looks for the field there. The two output arguments are written on success and left alone
// otherwise.
bool FieldsHelper::findPartField(const QString &partTableMetaAlias, const QString &virtualPart,
                                 const QString &fieldMetaAlias, FieldInfo *field, QString *linkFieldMetaAlias) const
{
    if (!dataHelper || !objectHelper || partTableMetaAlias.isEmpty())
        return false;
    const DataHelper::DataUnit unit = dataHelper->findDataUnit(purpose);
    // Without an object id there is no table to look for parts under.
    if (unit.objectId == 0)
        return false;
    const ObjectHelper::ObjectInfo mainTable(unit.objectPurpose, unit.objectId);
    const bool virtualParts = !virtualPart.isEmpty();
    const QList<ObjectHelper::ObjectInfo> parts = objectHelper->findObjectChilds(
        ObjectHelper::ObjectInfo(virtualParts ? QStringLiteral("virtual_part_tables") : QStringLiteral("part_tables"),
                                 mainTable.objectId),
        ObjectHelper::ObjectInfo(virtualParts ? QStringLiteral("virtual_part_table") : QStringLiteral("part_table")),
        false, DBUtils::defaultConnectionName);
    for (const ObjectHelper::ObjectInfo &part : parts) {
        ObjectHelper::ObjectInfo rows = part;
        QString link = QStringLiteral("Ссылка");
        if (virtualParts) {
            // A virtual part is recognised by its own alias, but its rows live in another table
            // that links back to the main one. Both that table and the link field are therefore
            // asked for, where a plain part is its own row table and links through "Ссылка".
            if (objectHelper->fillObjectAlias(part, ObjectHelper::ObjectInfo(), false, DBUtils::defaultConnectionName)
                != virtualPart)
                continue;
            rows = objectHelper->getLinkTable(mainTable, part);
            link = objectHelper->getLinkField(mainTable, part).fieldMetaAlias;
        }
        const DataHelper::DataUnit rowsUnit =
            dataHelper->findDataUnit(objectHelper->getDataUnit(rows, ObjectHelper::ObjectInfo()));
        // Going on instead of giving up lets a later part match. A virtual part with no link field
        // is passed over too, because partRowCondition could not tie its rows to the main record.
        if (rowsUnit.tableMetaAlias != partTableMetaAlias || link.isEmpty())
            continue;
        // A field reached from a part row through its links
        // ("Номенклатура.Наименование" of the order lines).
        const QList<FieldInfo> rowFields = rowsUnit.getFields();
        if (fieldMetaAlias.contains(QLatin1Char('.'))) {
            if (!walkLinkPath(fieldMetaAlias, rowFields, field))
                return false;
            // walkLinkPath names the field over the table of its first step. The condition is to
            // stand inside the subselect, where the part table is the one known alias, so the
            // table is set again here.
            field->tableMetaAlias = partTableMetaAlias;
            *linkFieldMetaAlias = link;
            return true;
        }
        for (const FieldInfo &candidate : rowFields) {
            if (candidate.fieldMetaAlias != fieldMetaAlias)
                continue;
            *field = candidate;
            field->tableMetaAlias = partTableMetaAlias;
            // The table has just been replaced, so the entries naming another table are dropped
            // from the copy. The field keeps its alias here, which is why "rfma" and "dufma" stay,
            // while walkLinkPath, which renames the field, removes all four.
            field->properties.remove(QStringLiteral("rtma"));
            field->properties.remove(QStringLiteral("dutma"));
            *linkFieldMetaAlias = link;
            return true;
        }
    }
    return false;
}

namespace {

// The field a link path "A.B" (at most three links deep) leads to from the
// fields given, named by the path over the first field's table.
bool walkLinkPath(const QString &path, const QList<FieldInfo> &from, FieldInfo *field)
{
    // "A.B" has two steps and one link, "A.B.C.D" four steps and three links; a plain alias or a
    // path of five steps is refused.
    const QStringList steps = path.split(QLatin1Char('.'));
    if (!objectHelper || steps.size() < 2 || steps.size() > 4)
        return false;
    // Holds the fields in which the next step is looked for: first the caller's list, then those
    // of each dictionary reached.
    QList<FieldInfo> fields = from;
    FieldInfo first;
    FieldInfo current;
    QStringList followed;
    for (int i = 0; i < steps.size(); ++i) {
        bool found = false;
        // The list may hold groups beside fields, and a group cannot be a step of a path.
        for (const FieldInfo &candidate : qAsConst(fields))
            if (!candidate.properties.value(QStringLiteral("isGroup")).toBool()
                && candidate.fieldMetaAlias == steps.at(i)) {
                // A copy and not a pointer, because the list is replaced before the next step
                // while the field is still needed after the loop.
                current = candidate;
                found = true;
                break;
            }
        if (!found)
            return false;
        // Kept because the result is named over the table where the path begins, not over the one
        // where it ends.
        if (i == 0)
            first = current;
        // The last step may be a field of any type, so the loop ends before the link check below.
        if (i + 1 == steps.size())
            break;
        // A step on the way is a link to a dictionary; its fields are the
        // next step's.
        const QString target = current.properties.value(QStringLiteral("ltid")).toString();
        // Each dictionary may be entered once on a path. If dictionary 12 has a field Parent
        // linking to itself, "Parent.Name" is found, but "Parent.Parent.Name" is refused at its
        // second step because 12 has already been followed. An empty target or "0" names no
        // dictionary.
        if (!(FieldInfo::isLinkedType(current.fieldType.editType) || current.fieldType.editType == QLatin1String("file"))
            || current.properties.value(QStringLiteral("cf")).toBool() || target.isEmpty()
            || target == QLatin1String("0") || followed.contains(target))
            return false;
        followed << target;
        const ObjectHelper::ObjectInfo table(QStringLiteral("dict_table"), target.toULongLong());
        fields = objectHelper->getObjectFields(
            ObjectHelper::ObjectInfo(objectHelper->getDataUnit(table, ObjectHelper::ObjectInfo()), table.objectId));
    }
    // Named as the filter dialog names it: the path over the main table.
    current.tableMetaAlias = first.dataUnitTableMetaAlias(true);
    // The whole path becomes the alias, while the type and the remaining properties are those of
    // the last field. A filter on "Организация.Наименование" is thus built for the type of
    // Наименование.
    current.fieldMetaAlias = path;
    current.fieldGroupMetaAlias.clear();
    for (const char *key : {"rtma", "rfma", "dutma", "dufma"})
        current.properties.remove(QLatin1String(key));
    *field = current;
    return true;
}

} // namespace

// The search starts from allFields, the same list that sanitizedSavedFilters looks through for a
// plain alias.
bool FieldsHelper::findLinkedField(const QString &path, FieldInfo *field) const
{
    return walkLinkPath(path, allFields, field);
}

// Replaces the current filters and derives the three condition lists from them. An empty argument
// does not mean "no filters": it loads the saved ones. To clear the filters, pass a root map with
// an empty "ch" list, as removeFilters does. Lists given by a caller are taken as they are, and
// loaded ones are rebuilt first.
void FieldsHelper::setFilters(const QVariantList &filters)
{
    metaConditions.clear();
    sqlConditions.clear();
    shownConditions.clear();
    if (filters.isEmpty())
        filterList = sanitizedSavedFilters(fromJson(readSetting(4)).value(QStringLiteral("filters")).toList());
    else
        filterList = filters;
    if (!filterList.isEmpty()) {
        // Groups and free conditions are the user's own texts: an option
        // reference in them is filled only with an option he may read.
        const bool administrator = SecurityHelper::currentUserIsAdministrator();
        auto guarded = [administrator](const QString &text) {
            return zvoptionrefs::guarded(objectHelper, text, administrator);
        };
        for (const QVariant &value : filterList.first().toMap().value(keyCh).toList()) {
            const QVariantMap element = value.toMap();
            // An element without a meta-query text adds to none of the three lists, which keeps
            // their entries in step with each other.
            const QString meta = guarded(element.value(keyCmSql).toString());
            if (meta.isEmpty())
                continue;
            if (isGroupElement(element)) {
                metaConditions.append(meta);
                sqlConditions.append(guarded(element.value(keyCpSql).toString()));
                shownConditions.append(element.value(keyCshow).toString());
            } else {
                // The conditions are later joined with AND, so a free text such as "a = 1 OR b =
                // 2" needs its brackets: without them a further "c = 3" would bind to the second
                // half alone. A group's text goes in as it stands.
                metaConditions.append(QStringLiteral("(%1)").arg(meta));
                sqlConditions.append(QStringLiteral("(%1)").arg(guarded(element.value(keyCpSql).toString())));
                shownConditions.append(QStringLiteral("(%1)").arg(element.value(keyCshow).toString()));
            }
        }
    }
    // Called for an empty list too, so that the header is brought up to date when the last filter
    // goes.
    refreshHeaderData(nullptr, QStringList(), QVariantMap());
}

void FieldsHelper::setupFilters()
{
    setFilters(QVariantList());
}

// Writes the filters to the user's setting and makes them the current ones. Field filters and free
// conditions marked "nsdb" are left out of the written text but stay in force in this helper,
// because setFilters gets the full list.
void FieldsHelper::saveFilters(const QVariantList &filters)
{
    QVariantList copy = filters;
    if (!copy.isEmpty()) {
        QVariantMap root = copy.first().toMap();
        QVariantList top = root.value(keyCh).toList();
        // Goes from the end, so that a removal does not shift the elements still to be looked at.
        for (int i = top.size() - 1; i >= 0; --i) {
            const QVariantMap element = top.at(i).toMap();
            if ((element.contains(keyFma) || element.contains(keyAf))
                && element.value(QStringLiteral("nsdb")).toBool())
                top.removeAt(i);
        }
        root.insert(keyCh, top);
        copy = QVariantList{root};
    }
    writeSetting(4, toJson(QVariantMap{{QStringLiteral("filters"), copy}}));
    // Has to come after the write: for an empty list setFilters reads the setting back, and it
    // must find the list just written and not the former one.
    setFilters(filters);
}

void FieldsHelper::addFilter(const FieldInfo &filterField)
{
    // A field without a prepared filter under "f" adds nothing.
    if (!filterField.properties.contains(QStringLiteral("f")))
        return;
    QVariantMap element = filterField.properties.value(QStringLiteral("f")).toMap();
    element.insert(QStringLiteral("e"), filterField.properties.value(QStringLiteral("e")));
    element.insert(QStringLiteral("p"), filterField.properties.value(QStringLiteral("p")));
    // A non-empty uuid on the field wins over the one inside its filter. The uuid decides in
    // fillFilters whether the element replaces an earlier one.
    if (filterField.properties.contains(keyUuid)
        && !filterField.properties.value(keyUuid).toString().isEmpty())
        element.insert(keyUuid, filterField.properties.value(keyUuid));
    // The filter's own "a" comes first, then the field's, then true, so a filter that says nothing
    // about it is added and not taken away.
    if (!element.contains(QStringLiteral("a")))
        element.insert(QStringLiteral("a"), filterField.properties.value(QStringLiteral("a"), true).toBool());
    addFilters(QVariantList{element});
}

void FieldsHelper::addFilters(const QVariantList &elements)
{
    QVariantList top = filterList.isEmpty() ? QVariantList() : filterList.first().toMap().value(keyCh).toList();
    for (const QVariant &element : elements)
        fillFilters(top, element.toMap());
    // The root is made anew and is there even when no element is left, so setFilters sees a
    // non-empty list and does not go back to the saved setting.
    const QVariantList list{QVariantMap{{keyFo, QStringLiteral("operatorAnd")}, {keyCh, top}}};
    setFilters(list);
    saveFilters(list);
}

// Puts one element into the top-level list, which is changed in place. Without a uuid the element
// is appended as it is, even if an equal one is there.
void FieldsHelper::fillFilters(QVariantList &top, const QVariantMap &element)
{
    const QString uuid = element.value(keyUuid).toString();
    if (uuid.isEmpty()) {
        top.append(element);
        return;
    }
    int found = -1;
    for (int i = 0; i < top.size(); ++i) {
        const QVariantMap other = top.at(i).toMap();
        if (other.contains(keyUuid) && other.value(keyUuid).toString() == uuid) {
            found = i;
            break;
        }
    }
    // With a uuid the "a" flag works as a switch. If "X" stands at position 2, an element "X" with
    // the flag set takes over position 2, and one without it removes that entry. When "X" is not
    // there, the first is appended and the second changes nothing.
    if (element.value(QStringLiteral("a")).toBool()) {
        if (found >= 0)
            top[found] = element;
        else
            top.append(element);
    } else if (found >= 0) {
        top.removeAt(found);
    }
}

// Removes in one of three ways: with "deleteAllFieldFilters" all filters of the field, otherwise
// the one with the uuid of the field's filter, and with no uuid the first whose condition holds
// the given value.
void FieldsHelper::removeFilter(const FieldInfo &filterField, const QString &conditionValue)
{
    const bool hasF = filterField.properties.contains(QStringLiteral("f"));
    const bool deleteAll = filterField.properties.contains(QStringLiteral("deleteAllFieldFilters"));
    if (filterList.isEmpty() || (!hasF && !deleteAll && conditionValue.isEmpty()))
        return;
    QVariantMap root = filterList.first().toMap();
    QVariantList top = root.value(keyCh).toList();
    bool removed = false;
    if (deleteAll) {
        const bool prefilled = filterField.properties.value(QStringLiteral("p"), false).toBool();
        for (int i = top.size() - 1; i >= 0; --i) {
            const QVariantMap element = top.at(i).toMap();
            // The prefilled flag has to agree as well, so that clearing what the user set on a
            // field leaves its prefilled filters in place, and the other way round.
            if (element.value(keyFma).toString() == filterField.fieldMetaAlias
                && element.value(QStringLiteral("p"), false).toBool() == prefilled) {
                top.removeAt(i);
                removed = true;
            }
        }
    } else {
        const QString uuid = filterField.properties.value(QStringLiteral("f")).toMap().value(keyUuid).toString();
        for (int i = 0; i < top.size() && !removed; ++i) {
            const QVariantMap element = top.at(i).toMap();
            if (!uuid.isEmpty()) {
                if (element.contains(keyUuid) && element.value(keyUuid).toString() == uuid) {
                    top.removeAt(i);
                    removed = true;
                }
                // Once a uuid is given it alone decides; the condition value is not tried as a
                // second way.
                continue;
            }
            for (const QVariant &condition : element.value(QStringLiteral("c")).toList()) {
                const QVariantMap conditionMap = condition.toMap();
                if (conditionMap.contains(QStringLiteral("v"))
                    && conditionMap.value(QStringLiteral("v")).toString() == conditionValue) {
                    top.removeAt(i);
                    removed = true;
                    break;
                }
            }
        }
    }
    // With nothing removed neither the setting nor the header is touched.
    if (!removed)
        return;
    root.insert(keyCh, top);
    filterList[0] = root;
    const QVariantList list = filterList;
    setFilters(list);
    saveFilters(list);
}

// With editable set it drops the elements flagged "e" and the groups, whatever their flags;
// otherwise it drops those flagged "p".
void FieldsHelper::removeFilters(bool editable)
{
    if (filterList.isEmpty())
        return;
    QVariantMap root = filterList.first().toMap();
    QVariantList top = root.value(keyCh).toList();
    for (int i = top.size() - 1; i >= 0; --i) {
        const QVariantMap element = top.at(i).toMap();
        const bool drop = editable ? (element.value(QStringLiteral("e")).toBool() || isGroupElement(element))
                                   : element.value(QStringLiteral("p"), false).toBool();
        if (drop)
            top.removeAt(i);
    }
    // The root stays even when its list has become empty. An empty outer list would make
    // setFilters load the saved filters again.
    root.insert(keyCh, top);
    const QVariantList list{root};
    setFilters(list);
    saveFilters(list);
}

// Compares the given filters with the saved setting, not with filterList. Uuids decide and the
// order does not matter: saved A and B equal given B and A, while given A alone fails because B
// finds no partner. Operators and values are not compared.
bool FieldsHelper::compareFilters(const QList<FieldInfo> &filterFields, bool editable)
{
    const QString flag = editable ? QStringLiteral("e") : QStringLiteral("p");
    const QVariantList saved = fromJson(readSetting(4)).value(QStringLiteral("filters")).toList();
    if (saved.isEmpty())
        return filterFields.isEmpty();
    if (filterFields.isEmpty())
        return false;
    const QVariantMap root = saved.first().toMap();
    if (!root.contains(keyCh))
        return false;
    QVariantList savedTop = root.value(keyCh).toList();
    QList<FieldInfo> given = filterFields;
    for (int i = savedTop.size() - 1; i >= 0; --i) {
        const QVariantMap element = savedTop.at(i).toMap();
        // Saved filters without the flag asked about do not take part in the comparison.
        if (!element.value(flag).toBool()) {
            savedTop.removeAt(i);
            continue;
        }
        bool matched = false;
        for (int j = given.size() - 1; j >= 0; --j) {
            // A field without a filter is never struck off the given list, so its presence makes
            // the result false.
            if (!given.at(j).properties.contains(QStringLiteral("f")))
                continue;
            const QVariantMap filter = given.at(j).properties.value(QStringLiteral("f")).toMap();
            if (!filter.value(flag).toBool()) {
                given.removeAt(j);
                continue;
            }
            if (filter.value(keyUuid).toString() == element.value(keyUuid).toString()) {
                given.removeAt(j);
                savedTop.removeAt(i);
                matched = true;
                break;
            }
        }
        if (!matched)
            return false;
    }
    // What is left in the given list has no saved counterpart: saved A against given A and B ends
    // here with B and gives false.
    return savedTop.isEmpty() && given.isEmpty();
}

bool FieldsHelper::haveEditableFilters() const
{
    if (filterList.isEmpty())
        return false;
    for (const QVariant &value : filterList.first().toMap().value(keyCh).toList()) {
        const QVariantMap element = value.toMap();
        // A group counts as editable without the "e" flag, in line with removeFilters(true), which
        // drops groups too.
        if (isGroupElement(element))
            return true;
        if ((element.contains(keyAf) || element.contains(keyFma)) && element.value(QStringLiteral("e")).toBool())
            return true;
    }
    return false;
}

QString FieldsHelper::getFilter(const FieldInfo &filterField) const
{
    if (filterList.isEmpty())
        return QString();
    const QVariantMap filter = filterField.properties.value(QStringLiteral("f")).toMap();
    if (!filter.contains(keyUuid))
        return QString();
    const QString uuid = filter.value(keyUuid).toString();
    for (const QVariant &value : filterList.first().toMap().value(keyCh).toList()) {
        const QVariantMap element = value.toMap();
        // Gives the text as stored. Option references in it are still references, since setFilters
        // resolves them only in the condition lists.
        if (element.value(keyUuid).toString() == uuid)
            return element.value(keyCmSql).toString();
    }
    return QString();
}

QStringList FieldsHelper::getFilterFieldMetaAliases(const QVariantList &elements)
{
    QStringList result;
    for (const QVariant &value : elements) {
        const QVariantMap element = value.toMap();
        // An element with a field alias is taken as a leaf; the others are searched through their
        // children at any depth. Aliases come in the order of the elements, with repeats, and a
        // free condition written with an empty alias adds an empty text.
        if (element.contains(keyFma))
            result.append(element.value(keyFma).toString());
        else if (element.contains(keyCh))
            result.append(getFilterFieldMetaAliases(element.value(keyCh).toList()));
    }
    return result;
}

bool FieldsHelper::addCurrentFilter(const QVariant &column, const QVariant &value, const QVariant &type,
                                    const QVariant &view)
{
    const FieldInfo field = getField(column.toInt());
    FieldInfo filterField = field;
    // Marked editable, so that removeFilters(true) can take it off again.
    filterField.properties.insert(QStringLiteral("e"), true);
    QString sign = QStringLiteral("=");
    bool quoted = false;
    QString valueText = FieldInfo::convertFieldValueForDb(value, field, quoted);
    // An empty cell (a NULL of any type) is filtered for as empty: its
    // database text, "0" for a number, found the rows of 0 in its place.
    if (!value.isValid() || value.isNull()) {
        sign = QStringLiteral("not filled with NULL");
        valueText.clear();
    }
    QVariantMap element = FieldInfo::getFieldFilterByValueWithOperator(field, valueText, sign, type, false, view);
    // The builder reports a field it cannot filter through this operator name. The filters are
    // left as they were, and the user is told.
    if (element.value(QStringLiteral("fieldO")).toString() == QLatin1String("canNotCreateFilter")) {
        if (systemUtils)
            systemUtils->showWarningMessage(
                QStringLiteral("Для выбранного поля фильтрация по текущему значению недоступна."), QString(),
                QString(), QString(), 0);
        return false;
    }
    // The uuid is made from table and field, as in "Orders_Qty". A second filter by current value
    // on the same column therefore replaces the first in fillFilters; two different values joined
    // with AND would find no row.
    element.insert(keyUuid, QStringLiteral("%1_%2").arg(field.tableMetaAlias, field.fieldMetaAlias));
    filterField.properties.insert(QStringLiteral("f"), element);
    addFilter(filterField);
    saveFilters(filterList);
    return true;
}

QString FieldsHelper::filterForSelect() const
{
    // Empty when there are no filters, so a caller has to allow for that before putting it after
    // WHERE. Two filters give "(A) AND (B)".
    return metaConditions.join(QStringLiteral(" AND "));
}

QString FieldsHelper::filterForSelectForPureSql() const
{
    return sqlConditions.join(QStringLiteral(" AND "));
}

QString FieldsHelper::filterForShow() const
{
    return shownConditions.join(QStringLiteral("\n"));
}

// ---- sorts ------------------------------------------------------------------------------------------

void FieldsHelper::addSort(const FieldInfo &sort)
{
    // This and the insert and remove methods below change the list in memory; saveSorts writes it
    // to the user's setting.
    sortList.append(sort);
}

void FieldsHelper::insertSort(int position, const FieldInfo &sort)
{
    // The position has to be that of an existing sort, which then moves one place down. A sort for
    // the end goes through addSort.
    if (position < 0 || position >= sortList.size())
        return;
    sortList.insert(position, sort);
}

void FieldsHelper::removeSort(int position)
{
    if (position < 0 || position >= sortList.size())
        return;
    sortList.removeAt(position);
}

void FieldsHelper::removeSorts()
{
    sortList.clear();
}

QList<FieldInfo> FieldsHelper::getSortFields(const QString &fallbackMetaAlias) const
{
    return FieldInfo::getSortFieldInfos(allFields, fallbackMetaAlias);
}

QList<FieldInfo> FieldsHelper::getDefaultSorts() const
{
    if (!dataHelper)
        return QList<FieldInfo>();
    const DataHelper::DataUnit *unit = dataHelper->getDataUnit(purpose);
    if (!unit)
        return QList<FieldInfo>();
    // A unit that names no field to represent its records is sorted by "Наименование".
    const QString fallback =
        unit->tableViewMetaAlias.isEmpty() ? QStringLiteral("Наименование") : unit->tableViewMetaAlias;
    return getSortFields(fallback);
}

int FieldsHelper::getMainSortFieldIndex() const
{
    if (sortList.isEmpty())
        return -1;
    // The first sort is the main one, and the later ones order the rows it leaves equal.
    return getFieldIndex(sortList.first().fieldMetaAlias);
}

// Builds the sort by record code from nothing, so it works when the code is not among the fields.
// setSorts recognises it by its alias before it searches allFields.
FieldInfo FieldsHelper::makeRecordCodeSort(const QString &order)
{
    FieldInfo code{QString(), QVariant(), QString(), QString()};
    code.fieldMetaAlias = recordCode;
    code.comment = recordCode;
    code.properties.insert(QStringLiteral("rfma"), recordCode);
    code.properties.insert(QStringLiteral("so"), order);
    return code;
}

// The ORDER texts a sort may carry: a direction with an optional NULLS
// placement, in any case. Anything else read from a saved setting falls
// back to the ascending order.
bool FieldsHelper::isAllowedSortOrder(const QString &order)
{
    // The order text is put into the query as it is, so the pattern is anchored at both ends:
    // "desc nulls last" passes, "DESC, Name" does not. It is static so that it is compiled once.
    static const QRegularExpression allowed(QStringLiteral("^(ASC|DESC)( NULLS (FIRST|LAST))?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return allowed.match(order).hasMatch();
}

// With fromSettings set the given list is ignored and the saved one read. A sort on a field that
// is no longer in allFields is left out without a message.
void FieldsHelper::setSorts(const QVariantList &sorts, bool fromSettings)
{
    sortList.clear();
    QVariantList list = sorts;
    if (fromSettings)
        list = fromJson(readSetting(3)).value(QStringLiteral("sortSettings")).toList();
    for (const QVariant &value : qAsConst(list)) {
        const QVariantMap entry = value.toMap();
        QString order = entry.value(QStringLiteral("sortOrder")).toString();
        if (!isAllowedSortOrder(order)) {
            ZV_LOG(Log::ObjectsErrors) << "FieldsHelper::Sort order not allowed, ascending used" << order << setting;
            order = defaultOrder;
        }
        const QString alias = entry.value(QStringLiteral("fieldMetaAlias")).toString();
        if (alias == recordCode) {
            sortList.append(makeRecordCodeSort(order));
            continue;
        }
        for (const FieldInfo &field : qAsConst(allFields)) {
            if (field.fieldMetaAlias == alias) {
                // The order is set on a copy, so the entry in allFields stays as it is.
                FieldInfo copy = field;
                copy.properties.insert(QStringLiteral("so"), order);
                sortList.append(copy);
                break;
            }
        }
    }
}

void FieldsHelper::saveSorts()
{
    QVariantList list;
    // The alias and the order are enough, since setSorts finds the rest of the field again when it
    // loads them.
    for (const FieldInfo &sort : qAsConst(sortList))
        list.append(QVariantMap{{QStringLiteral("fieldMetaAlias"), sort.fieldMetaAlias},
                                {QStringLiteral("sortOrder"), sort.properties.value(QStringLiteral("so")).toString()}});
    writeSetting(3, toJson(QVariantMap{{QStringLiteral("sortSettings"), list}}));
}

void FieldsHelper::saveSorts(const QVariantList &sorts)
{
    // Going through setSorts first means that the saved text holds known fields and allowed
    // orders, whatever the caller gave.
    setSorts(sorts, false);
    saveSorts();
    refreshHeaderData(nullptr, QStringList(), QVariantMap());
}

QStringList FieldsHelper::sortsForSelect() const
{
    QStringList result;
    for (const FieldInfo &sort : sortList) {
        // Sorts given by callers are checked here as well: only a direction
        // reaches the query.
        QString order = sort.properties.value(QStringLiteral("so")).toString();
        if (!isAllowedSortOrder(order))
            order = defaultOrder;
        result.append(QStringLiteral("%1 %2").arg(FieldInfo::getFieldQuery(sort), order));
    }
    return result;
}

// Maps field aliases to their header marks. Name ascending, Date descending and the record code
// give Name {ascending, 1} and Date {descending, 2}; the code is counted but gets no mark. With
// two sorts or fewer no position is given.
QVariant FieldsHelper::getHeaderSortsData(const QList<FieldInfo> &sorts)
{
    QVariantMap result;
    const bool numbered = sorts.size() > 2;
    for (int n = 0; n < sorts.size(); ++n) {
        const FieldInfo &sort = sorts.at(n);
        if (sort.fieldMetaAlias == recordCode)
            continue;
        // The direction in any case, as the query takes it ("asc" sorts
        // ascending, so its mark is the ascending one).
        QVariantMap entry{{QStringLiteral("ascOrder"), sort.properties.value(QStringLiteral("so"))
                                                           .toString()
                                                           .startsWith(QLatin1String("ASC"), Qt::CaseInsensitive)}};
        if (numbered)
            entry.insert(QStringLiteral("fieldNumber"), uint(n + 1));
        result.insert(sort.fieldMetaAlias, entry);
    }
    // A single marked field gets the number 0 in place of a position, as there is no order among
    // marks to show. Name followed by the record code ends up here.
    if (result.size() == 1) {
        QVariantMap entry = result.first().toMap();
        entry.insert(QStringLiteral("fieldNumber"), uint(0));
        result.insert(result.firstKey(), entry);
    }
    return result;
}

// ---- meta-query parts -------------------------------------------------------------------------------

QString FieldsHelper::fieldsForSelect() const
{
    return selectAliases.join(QStringLiteral(",\n"));
}

QString FieldsHelper::fieldsForQuery() const
{
    // Until a select list has been built the query takes all columns.
    return querySelectList.isEmpty() ? QStringLiteral("*") : querySelectList.join(QStringLiteral(",\n"));
}

QList<int> FieldsHelper::getFieldsForSelectOrder() const
{
    QList<int> result;
    if (!treeWidget)
        return result;
    // Entry i is the place where section i now stands: if the first column was dragged to third
    // place, the first number is 2. The select names have to be in the order of the tree's
    // sections. Without a tree widget the result is empty.
    for (int i = 0; i < selectNames.size(); ++i)
        result.append(treeWidget->header()->visualIndex(i));
    return result;
}

void FieldsHelper::setJoinsForSelectToQuery(QString &query) const
{
    // The space keeps the joins apart from the last word of the query.
    query += QLatin1Char(' ') + joinText;
}

void FieldsHelper::setWhereForSelect(const QString &where)
{
    // The text is never left empty, so it can stand after WHERE or be joined with AND without a
    // test.
    whereText = where.isEmpty() ? QStringLiteral("TRUE") : where;
}

void FieldsHelper::setAdditionalSelection(const QString &name, const QString &condition)
{
    // A condition set under a name already used replaces the former one, and a blank one switches
    // it off, because additionalSelectionForSelect skips blank texts.
    additionalSelections.insert(name, condition);
}

// Each condition is put in brackets: one holding OR would otherwise widen
// the whole selection once joined with AND.
QString FieldsHelper::additionalSelectionForSelect() const
{
    QStringList parts;
    for (auto it = additionalSelections.constBegin(); it != additionalSelections.constEnd(); ++it)
        if (!it.value().simplified().isEmpty())
            parts.append(QStringLiteral("(%1)").arg(it.value()));
    return parts.join(QStringLiteral(" AND "));
}

QStringList FieldsHelper::getFieldsFromMultiLine(const QString &text)
{
    // A text without an opening bracket is one name, even when empty. "(A,B)" gives A and B, "()"
    // an empty list, and so does a text whose bracket is not closed. Spaces are kept, so "(A, B)"
    // gives " B" as its second name.
    if (!text.startsWith(QLatin1Char('(')))
        return QStringList{text};
    const int close = text.indexOf(QLatin1Char(')'), 1);
    const QString inner = close < 0 ? QString() : text.mid(1, close - 1);
    return inner.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString FieldsHelper::setFieldsToMultiLine(const QStringList &items)
{
    // The counterpart of getFieldsFromMultiLine: A and B become "(A,B)" and are read back the
    // same. A name holding a comma or a closing bracket would not survive the way back.
    return QStringLiteral("(%1)").arg(items.join(QLatin1Char(',')));
}
