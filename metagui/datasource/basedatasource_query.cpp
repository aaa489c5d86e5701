// The data source: query conditions per sender, search, scrolling, the groups
// above the current group.
#include "datasource/basedatasource.h"

#include "objects/objects_p.h"

#include "objecthelper.h"
#include "objectproperty.h"
#include "userssecret.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

using zvobjects::codecText;

namespace {

// Turns a JSON array into a list of strings: strings stay as they are, numbers and booleans become
// text, and nulls, nested arrays, objects and empty strings are dropped. For example ["a", 1,
// true, null, ""] gives "a", "1", "true". Text that isn't valid JSON, or whose root isn't an
// array, gives an empty list, since array() is then empty.
QStringList stringsOfJsonArray(const QString &text)
{
    QStringList result;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    for (const QJsonValue &value : document.array()) {
        const QString item = value.isString() ? value.toString()
                             : value.isDouble() ? value.toVariant().toString()
                             : value.isBool()   ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                                : QString();
        if (!item.isEmpty())
            result << item;
    }
    return result;
}

} // namespace

// Stores the four lists on the top source under the sender's name. Each insert replaces what that
// sender stored before, so several senders can restrict the same rows independently, and a sender
// withdraws its share by passing empty lists. Nothing is re-read here: the caller has to refresh
// afterwards, as filterByField() does.
void BaseDataSource::select(QStringList _whereConditions, QList<QueryBindValue> _bindValues, QStringList _sortOrders,
                            QStringList _fieldTypes, QString senderName)
{
    BaseDataSource *top = topDataSource();
    top->whereConditions.insert(senderName, _whereConditions);
    top->bindValues.insert(senderName, _bindValues);
    top->sortOrders.insert(senderName, _sortOrders);
    top->fieldTypes.insert(senderName, _fieldTypes);
}

// The JSON form of the call above. The keys of the bind object become bind names, so {"id": 5}
// gives one bind named id with the value 5. Malformed JSON turns into empty lists, which then
// replace the sender's earlier entries.
void BaseDataSource::select(QString whereConditionsJson, QString bindValuesJson, QString sortOrdersJson,
                            QString fieldTypesJson, QString senderName)
{
    QList<QueryBindValue> binds;
    const QJsonObject object = QJsonDocument::fromJson(bindValuesJson.toUtf8()).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.key().isEmpty())
            binds << QueryBindValue(it.key(), it.value().toVariant());
    }
    select(stringsOfJsonArray(whereConditionsJson), binds, stringsOfJsonArray(sortOrdersJson),
           stringsOfJsonArray(fieldTypesJson), senderName);
}

// Joins the conditions of all senders and puts the link condition last. A source with a main
// source hands the question to the top one, because select() and search() keep the conditions
// there. The binds these conditions name come from getAllBindValues(), so both have to be taken
// from the same state.
QStringList BaseDataSource::getAllWhereConditions() const
{
    if (mainDataSource)
        return topDataSource()->getAllWhereConditions();
    QStringList result;
    for (const QStringList &conditions : whereConditions) {
        for (const QString &condition : conditions) {
            if (!condition.isEmpty())
                result << condition;
        }
    }
    return result + getAdditionalWhereConditions();
}

// Builds the condition that ties the rows to the linked object. Its cases must match those in
// getAdditionalBindValues(): where the text names :linkObjectId the bind has to be supplied, and
// where the id is written into the text it must not be.
QStringList BaseDataSource::getAdditionalWhereConditions() const
{
    if (mainDataSource)
        return topDataSource()->getAdditionalWhereConditions();
    if (linkFieldInfo.isEmpty())
        return QStringList();
    // This condition tests only the linked id, not the field itself: it holds for every row once
    // an object is linked, and for none while linkObjectId is 0.
    if (linkFieldInfo.fieldMetaAlias == codecText("ИдентификаторРодительскойЗаписи"))
        return QStringList{QStringLiteral(":linkObjectId != 0")};
    if (FieldInfo::isComplexType(linkFieldInfo.fieldType.editType)) {
        // The type alias goes into the query text: only a plain name may.
        const bool plainName = !linkObjectTypeAlias.isEmpty()
                               && std::all_of(linkObjectTypeAlias.begin(), linkObjectTypeAlias.end(),
                                              [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); });
        // FALSE hides every row. Leaving the condition out instead would show the rows of all
        // linked objects.
        if (!plainName)
            return QStringList{QStringLiteral("FALSE")};
        // The id and type are written straight into the text, for example t.f = 15::Order, so this
        // case needs no bind value.
        return QStringList{QStringLiteral("%1.%2 = %3::%4")
                               .arg(linkFieldInfo.tableMetaAlias, linkFieldInfo.fieldMetaAlias)
                               .arg(linkObjectId)
                               .arg(linkObjectTypeAlias)};
    }
    return QStringList{
        QStringLiteral("%1.%2 = :linkObjectId").arg(linkFieldInfo.tableMetaAlias, linkFieldInfo.fieldMetaAlias)};
}

// Collects the binds of all senders, skipping nameless ones, and adds the link bind last. It
// follows the same path to the top source as getAllWhereConditions(), so that the names used in
// the conditions find their values.
QueryBindValueList BaseDataSource::getAllBindValues() const
{
    if (mainDataSource)
        return topDataSource()->getAllBindValues();
    QueryBindValueList result;
    for (const QList<QueryBindValue> &values : bindValues) {
        for (const QueryBindValue &value : values) {
            if (!value.name().isEmpty())
                result << value;
        }
    }
    return result + getAdditionalBindValues();
}

QueryBindValueList BaseDataSource::getAdditionalBindValues() const
{
    if (mainDataSource)
        return topDataSource()->getAdditionalBindValues();
    // The parent record field is tested by name before its type is looked at, as in
    // getAdditionalWhereConditions(). That field gets the bind even when its type is a complex
    // one, because its condition uses :linkObjectId.
    if (linkFieldInfo.isEmpty() || (linkFieldInfo.fieldMetaAlias != codecText("ИдентификаторРодительскойЗаписи")
                                    && FieldInfo::isComplexType(linkFieldInfo.fieldType.editType)))
        return QueryBindValueList();
    return QueryBindValueList{QueryBindValue(QStringLiteral("linkObjectId"), QVariant::fromValue<qulonglong>(linkObjectId))};
}

// Gives the sort orders of all senders with the table placeholder filled in. The list is empty
// when the table has the "nosort" feature and the user's data unit properties are not empty, and
// also while there is no data unit to take the table alias from.
QStringList BaseDataSource::getAllSortOrders() const
{
    if (mainDataSource)
        return topDataSource()->getAllSortOrders();
    if (tableFeatures.contains(QStringLiteral("nosort")) && !getUserDataUnitPropertiesJson().isEmpty())
        return QStringList();
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!rows || !rows->getDataUnit())
        return QStringList();
    const QString tableMetaAlias = rows->getDataUnit()->tableMetaAlias;
    QStringList result;
    for (const QStringList &orders : sortOrders) {
        // Each order is copied because replace() changes the string in place. The stored text
        // keeps its placeholder, so "@tableMetaAlias@.name" is resolved against the current table
        // on every call.
        for (QString order : orders)
            result << order.replace(QStringLiteral("@tableMetaAlias@"), tableMetaAlias);
    }
    return result;
}

QStringList BaseDataSource::getAllFieldTypes() const
{
    if (mainDataSource)
        return topDataSource()->getAllFieldTypes();
    QStringList result;
    for (const QStringList &types : fieldTypes) {
        for (const QString &type : types) {
            if (!type.isEmpty())
                result << type;
        }
    }
    return result;
}

// Widens the senders' field kinds so that the fields the source itself relies on are read too. An
// empty list is returned untouched: adding a kind to it would turn "no kinds named" into a
// restriction to that kind.
QStringList BaseDataSource::fieldTypesForRows() const
{
    QStringList types = getAllFieldTypes();
    ObjectDataUnit *rows = objectDataUnit.data();
    const DataHelper::DataUnit *description = rows ? rows->getDataUnit() : nullptr;
    if (types.isEmpty() || !description)
        return types;
    // A list names the kinds it shows; what the source itself takes from
    // its rows must be read whatever kind the field has (the link field of
    // a part table is a system one).
    QStringList needed;
    if (!linkFieldInfo.fieldMetaAlias.isEmpty())
        needed << linkFieldInfo.fieldMetaAlias;
    if (!parentLinkTableField.isEmpty())
        needed << parentLinkTableField;
    // Children are held by guarded pointers, which become null once a child is destroyed, hence
    // the check.
    for (const QPointer<BaseDataSource> &child : childDataSources) {
        if (child && !child->parentTableField.isEmpty())
            needed << child->parentTableField;
    }
    if (showGroups)
        needed << codecText("ИдентификаторРодительскойЗаписи") << codecText("ПризнакГруппы");
    if (getTableUseDeleteMarks())
        needed << codecText("ПометкаУдаления");
    // Kinds are added, not single fields. The check against the growing list keeps a kind from
    // being added twice when two needed fields share it.
    for (const FieldInfo &field : description->fields) {
        const QString &kind = field.fieldType.fieldKind;
        if (!kind.isEmpty() && !types.contains(kind) && needed.contains(field.fieldMetaAlias))
            types << kind;
    }
    return types;
}

QStringList BaseDataSource::getAllFieldMetaAliases() const
{
    return QStringList();
}

// Limits the rows to those where one field equals a value. The filter is stored under the source's
// own object name, so a new call replaces the previous filter and leaves the conditions of other
// senders and the search in place.
void BaseDataSource::filterByField(QString fieldMetaAlias, QVariant fieldValue)
{
    if (mainDataSource) {
        mainDataSource->filterByField(fieldMetaAlias, fieldValue);
        return;
    }
    ObjectDataUnit *rows = getObjectDataUnit();
    if (!rows || !rows->getDataUnit())
        return;
    // The field name goes into the query text: it must be a field of the
    // table, never free text.
    // A field of the table counts whether the rows read it or not (a list
    // reads the kinds it shows).
    const DataHelper::DataUnit *description = rows->getDataUnit();
    const bool tableField = std::any_of(description->fields.cbegin(), description->fields.cend(),
                                        [&fieldMetaAlias](const FieldInfo &field) {
                                            return field.fieldMetaAlias == fieldMetaAlias;
                                        });
    if (!tableField && fieldMetaAlias != description->tableIdMetaAlias
        && fieldMetaAlias != description->tableUuidMetaAlias) {
        // An unknown field name yields no rows. The old filter and its bind are replaced as well,
        // so the list can't go on showing the result of an earlier filter.
        select(QStringList{QStringLiteral("FALSE")}, QList<QueryBindValue>(), QStringList(), QStringList(),
               getObjectName());
        refresh();
        return;
    }
    // The value travels as a bind. Its name, filterFieldValue, is also what
    // checkIsVisibleObjectItem() looks for, so the two must be changed together.
    select(QStringList{QStringLiteral("%1.%2 = :filterFieldValue").arg(rows->getDataUnit()->tableMetaAlias, fieldMetaAlias)},
           QList<QueryBindValue>{QueryBindValue(QStringLiteral("filterFieldValue"), fieldValue)}, QStringList(),
           QStringList(), getObjectName());
    refresh();
}

// Builds one condition per searchable field, joins them with OR and stores the result on the top
// source under the key "search", beside the senders' entries. Empty text clears that entry. Both
// sides go through UPPER, so case doesn't matter.
void BaseDataSource::search(QString text, int startPosition, int direction, bool *result)
{
    Q_UNUSED(startPosition)
    Q_UNUSED(direction)
    BaseDataSource *top = topDataSource();
    ObjectDataUnit *rows = top->objectDataUnit.data();
    if (!rows)
        return;
    if (text.isEmpty()) {
        top->clearSearch();
    } else {
        static const QStringList stringTypes{
            QStringLiteral("string"), QStringLiteral("stringwithnull"), QStringLiteral("stringlist"),
            QStringLiteral("text"), QStringLiteral("bigtext"), QStringLiteral("html"),
            QStringLiteral("formatted_text"), QStringLiteral("bightml"), QStringLiteral("scripteditor"),
            QStringLiteral("script")};
        QStringList conditions;
        for (const FieldInfo &field : rows->getObjectFields(false)) {
            const QString kind = field.fieldType.fieldKind;
            // Fields outside the three listed kinds are searched only if their "ps" property
            // contains columnHidden.
            const QString shown = field.properties.value(QStringLiteral("ps")).toString();
            if (kind != QLatin1String("field") && kind != QLatin1String("readonlyfield")
                && kind != QLatin1String("viewfield") && !shown.contains(QStringLiteral("columnHidden")))
                continue;
            // Secret fields are left out because the mere presence of a row in the result would
            // tell what its secret contains.
            if (zvdata::isUsersSecret(field.tableMetaAlias, field.fieldMetaAlias))
                continue;
            const QString table = field.dataUnitTableMetaAlias(true);
            const QString alias = field.dataUnitFieldMetaAlias(true);
            QString name = alias;
            if (field.calcField && !field.properties.value(QStringLiteral("scv")).toBool() && !field.formula.isEmpty())
                name = field.formula;
            if (table.isEmpty() || name.isEmpty())
                continue;
            const QString editType = field.fieldType.editType;
            // The formula is cast as a whole and gets no table prefix, unlike the branches below.
            // This test has to come first, or a calculated field of a linked type would be taken
            // by the next branch.
            if (field.calcField
                && (field.properties.value(QStringLiteral("cf")).toBool() || shown.contains(QStringLiteral("cf")))) {
                conditions << QStringLiteral("UPPER(CAST (%1 AS varchar)) LIKE UPPER(:searchText)").arg(field.formula);
            } else if (FieldInfo::isLinkedType(editType) || FieldInfo::isComplexType(editType)) {
                conditions << QStringLiteral("UPPER(VIEW(%1.%2)) LIKE UPPER(:searchText)").arg(table, name);
            } else if (stringTypes.contains(editType) && !field.calcField) {
                conditions << QStringLiteral("UPPER(%1.%2) LIKE UPPER(:searchText)").arg(table, name);
            } else if (editType == QLatin1String("image") || editType == QLatin1String("imageplus")) {
                continue;
            } else {
                // Remaining types are compared as text, so typing 12 also finds the number 1250.
                conditions << QStringLiteral("UPPER(CAST (%1.%2 AS varchar)) LIKE UPPER(:searchText)").arg(table, name);
            }
        }
        // The brackets keep the ORs together as a single term when the condition is combined with
        // those of other senders. All the field conditions share one bind: typing ab binds %ab% to
        // :searchText.
        if (!conditions.isEmpty()) {
            // The typed text only ever travels as the bound value.
            top->whereConditions.insert(QStringLiteral("search"),
                                        QStringList{QStringLiteral("(%1)").arg(conditions.join(QStringLiteral(" OR ")))});
            top->bindValues.insert(QStringLiteral("search"),
                                   QList<QueryBindValue>{QueryBindValue(QStringLiteral("searchText"),
                                                                        QString(QLatin1Char('%') + text + QLatin1Char('%')))});
        }
    }
    emit top->refreshData();
    top->refresh();
    top->refreshBasement();
    if (result)
        *result = false;
}

// Stores empty lists under the search key, which the collecting methods then pass over. It works
// on this object's own maps, so search() calls it on the top source, where the search is kept.
void BaseDataSource::clearSearch()
{
    whereConditions.insert(QStringLiteral("search"), QStringList());
    bindValues.insert(QStringLiteral("search"), QList<QueryBindValue>());
}

// Sends the rows of the requested window through showItems(). In buffer mode the positions index
// visibleRows, otherwise they are row numbers of the data unit. With noScroll the source is read
// page by page and endPos is exclusive; in the other modes it is inclusive.
void BaseDataSource::scroll(int startPos, int endPos)
{
    if (mainDataSource) {
        mainDataSource->scroll(startPos, endPos);
        return;
    }
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!rows)
        return;
    if (useItemsBuffer && endPos == -1)
        endPos = visibleRows.size();
    QVariantList items;
    // The page size becomes the limit: startPos 20 and endPos 40 ask for 20 rows, and the loop
    // reads rows 20 to 39. The row count is set to -1, which is why the test below lets noScroll
    // through regardless of the count.
    if (noScroll) {
        rows->setDataItemsCount(-1, false);
        rows->setLimit(endPos - startPos);
        rows->setNeedUseWhereInsteadOfOffset(true);
    }
    if (noScroll || rows->getDataItemsCount() >= 0) {
        // The window never reaches past the rows the source announced; a page
        // of a source without a row count is the limit's rows from startPos.
        const int last = noScroll ? endPos - 1
                                  : useItemsBuffer ? endPos : qMin(endPos, rows->getDataItemsCount() - 1);
        // With 15 announced rows, a window of 0 to 20 ends at row 14.
        for (int r = qMax(0, startPos); r <= last; ++r) {
            ObjectDataUnit::DataItem item;
            if (useItemsBuffer) {
                // A position past the end of the buffer leaves the item empty, which ends the loop
                // below. This also covers the inclusive end when endPos was set to the buffer's
                // size.
                if (r < visibleRows.size())
                    item = rows->getObjectDataItem(visibleRows.at(r), 100);
            } else {
                item = rows->getObjectDataItem(r, qMax(1, endPos - r));
            }
            // The first empty row ends the window, so the list sent has no gaps and a last page
            // may be shorter than asked for.
            if (item.isEmpty())
                break;
            items << item.toMap(false);
        }
    }
    emit showItems(items);
    // The zero timer delays the selection until control is back in the event loop, after directly
    // connected receivers of showItems() have handled the rows. With this as context, the call is
    // dropped if the source is destroyed first.
    if (!noScroll)
        QTimer::singleShot(0, this, [this] { selectCurrentItem(); });
}

// visibleRows holds row numbers, not positions. With {0, 3, 7}, row 3 is visible and row 1 is not,
// although position 1 exists and shows row 3.
bool BaseDataSource::isItemVisible(int row) const
{
    return topDataSource()->visibleRows.contains(row);
}

bool BaseDataSource::isUsingItemsBuffer() const
{
    return topDataSource()->useItemsBuffer;
}

QList<int> BaseDataSource::getVisibleRows() const
{
    return topDataSource()->visibleRows;
}

// Tells whether an object passes the filterFieldValue bind, by comparing it with the object's
// parent link field. The answer is true whenever this can't be decided: no parent source, no rows,
// an object that isn't found, or no such bind in the list.
bool BaseDataSource::checkIsVisibleObjectItem(DBSerial objectId, const QList<QueryBindValue> &_bindValues) const
{
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!parentDataSource || !rows)
        return true;
    int number = 0;
    if (rows->getObjectDataItemById(objectId, number).getId() != objectId)
        return true;
    // number is the row filled in by the lookup above, so it may be used only after the id has
    // been confirmed.
    const QVariant value = rows->getObjectFieldValue(parentLinkTableField, number);
    for (const QueryBindValue &bind : _bindValues) {
        if (bind.name() == QLatin1String("filterFieldValue"))
            return bind.value() == value;
    }
    return true;
}

// Counts through the separate query unit, so the displayed rows and their window stay as they are.
// The lists passed are empty: neither the senders' conditions nor the search or the link condition
// narrow the count.
int BaseDataSource::getTotalItemsCount()
{
    BaseDataSource *top = topDataSource();
    ObjectDataUnit *queries = top->objectDataUnitForQueries.data();
    if (!queries)
        return 0;
    // Privilege mode is meant for this one query. It must be switched off again on every path out,
    // so a return added between the two calls would leave it on for later queries.
    queries->setPrivilegeMode(true);
    queries->refresh(QStringList(), QueryBindValueList(), QStringList(), QStringList(), QStringList(), true);
    const int count = queries->getDataItemsCount();
    queries->setPrivilegeMode(false);
    return count;
}

// Fills the list with the path from the root down to the current group. Items are added to what
// the list already holds; it isn't cleared here.
void BaseDataSource::refreshFixedGroupItems(QVariantList *groupItems)
{
    if (!groupItems)
        return;
    BaseDataSource *top = topDataSource();
    ObjectDataUnit *queries = top->objectDataUnitForQueries.data();
    if (!queries || !queries->getDataUnit())
        return;
    const DataHelper::DataUnit *description = queries->getDataUnit();
    const QString t = description->tableMetaAlias;
    const QString i = description->tableIdMetaAlias;
    const QString y = description->tableTypeMetaAlias;
    const QString parentAlias = codecText("ИдентификаторРодительскойЗаписи");
    if (top->currentGroupId != 0) {
        if (!queries->getObjectFieldMetaAliases(false).contains(parentAlias))
            return;
        // Selects the current group together with the groups above it.
        QStringList where{QStringLiteral("%1.%2 ВОБРАТНОЙИЕРАРХИИ(:currentGroupId)").arg(t, i)};
        QueryBindValueList binds{QueryBindValue(QStringLiteral("currentGroupId"),
                                                QVariant::fromValue<qulonglong>(top->currentGroupId))};
        // The ids of the root's children are written as canonical numbers:
        // the property comes from templates and scripts.
        QStringList childIds;
        for (DBSerial id : parseIdList(top->rootChildObjectIds))
            childIds << QString::number(id);
        if (!childIds.isEmpty()) {
            const QString list = childIds.join(QLatin1Char(','));
            where << QStringLiteral("(%1.%2 NOT IN (SELECT %1.%2 FROM %3.%1 AS %1 WHERE %1.%2 ВОБРАТНОЙИЕРАРХИИ(%4)) OR "
                                    "%1.%2 IN (%4))")
                         .arg(t, i, y, list);
        } else if (top->rootObjectId != 0) {
            where << QStringLiteral("(%1.%2 NOT IN (SELECT %1.%2 FROM %3.%1 AS %1 WHERE %1.%2 "
                                    "ВОБРАТНОЙИЕРАРХИИ(:rootObjectId)) OR %1.%2 = :rootObjectId)")
                         .arg(t, i, y);
            binds << QueryBindValue(QStringLiteral("rootObjectId"), QVariant::fromValue<qulonglong>(top->rootObjectId));
        }
        queries->refresh(where, binds, QStringList(), QStringList(), QStringList(), true);
        const int count = qMax(0, queries->getDataItemsCount());
        QList<ObjectDataUnit::DataItem> remaining;
        for (int n = 0; n < count; ++n) {
            const ObjectDataUnit::DataItem item = queries->getObjectDataItem(n, count);
            if (!item.isEmpty())
                remaining << item;
        }
        // Parents first; a cycle in the parent links ends the ordering.
        while (!remaining.isEmpty()) {
            bool taken = false;
            // Takes the first group whose parent is no longer waiting, then starts the scan again
            // because takeAt() shifts the indexes. From 7 (parent 5), 5 (parent 2) and 2 (parent
            // 1) it takes 2 first, as 1 isn't in the list, then 5, then 7.
            for (int k = 0; k < remaining.size(); ++k) {
                const DBSerial parent = remaining.at(k).getDataField(parentAlias).getValue().toULongLong();
                const bool parentRemains = std::any_of(remaining.begin(), remaining.end(),
                                                       [parent](const ObjectDataUnit::DataItem &other) {
                                                           return other.getId() == parent;
                                                       });
                if (parentRemains)
                    continue;
                groupItems->append(remaining.takeAt(k).toMap(false));
                taken = true;
                break;
            }
            // Every group left has its parent among those left, so no further pass could take one.
            // Without this break the outer loop would never end; the groups of the cycle are not
            // added.
            if (!taken)
                break;
        }
    }
    // Without a root object the path starts with an empty item standing for the top level, even
    // when no group is current.
    if (top->rootObjectId == 0)
        groupItems->prepend(queries->makeEmptyDataItem().toMap(false));
}

QStringList BaseDataSource::getFieldMetaAliases() const
{
    return getFieldMetaAliases(false);
}

QStringList BaseDataSource::getFieldMetaAliases(bool needAllFields) const
{
    ObjectDataUnit *rows = getObjectDataUnit();
    return rows ? rows->getObjectFieldMetaAliases(needAllFields) : QStringList();
}

QStringList BaseDataSource::getFieldGroupMetaAliases() const
{
    ObjectDataUnit *rows = getObjectDataUnit();
    return rows ? rows->getObjectFieldGroupMetaAliases() : QStringList();
}

QVariantList BaseDataSource::getAdditionalFilters() const
{
    if (mainDataSource)
        return topDataSource()->getAdditionalFilters();
    QVariantList result;
    // The cast gives null if the property is absent or of another type, and the result is then an
    // empty list.
    if (const auto p = qSharedPointerObjectCast<ObjectFieldsProperty>(rootProperty(QStringLiteral("additionalFilters")))) {
        for (const FieldInfo &field : p->fieldInfos)
            result << field.toMap();
    }
    return result;
}
