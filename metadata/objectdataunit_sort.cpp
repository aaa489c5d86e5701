// Object data unit: parsed sort orders, sorting in memory, and the row
// number of a record under the unit's query and order.
#include "objectdataunit.h"

#include "errorcode.h"
#include "log.h"
#include "queryexecutor.h"
#include "queryinfowrapper.h"
#include "translator.h"

#include <algorithm>

QList<ObjectDataUnit::DataItem::DataItemSortOrder> ObjectDataUnit::getParsedSortOrders(QStringList _sortOrders)
{
    QList<DataItem::DataItemSortOrder> orders;
    for (const QString &text : qAsConst(_sortOrders)) {
        DataItem::DataItemSortOrder order;
        // A text without a direction sorts ascending, as in SQL.
        const QString separator =
            text.contains(QLatin1String(" DESC")) ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        order.sortDirection = separator.mid(1);
        const QStringList parts = text.split(separator);
        order.sortTail = parts.value(1).trimmed();
        const QString reference = parts.value(0);
        const int dot = reference.indexOf(QLatin1Char('.'));
        order.fieldMetaAlias = dot < 0 ? QString() : reference.mid(dot + 1).trimmed();
        if (!dataFieldsIndex.contains(order.fieldMetaAlias)) {
            for (const FieldInfo &field : qAsConst(fieldInfos)) {
                if (field.calcField && field.formula == order.fieldMetaAlias) {
                    order.fieldMetaAlias = field.fieldMetaAlias;
                    break;
                }
            }
        }
        const auto index = dataFieldsIndex.constFind(order.fieldMetaAlias);
        if (index != dataFieldsIndex.constEnd())
            order.fieldIndex = index.value();
        orders.append(order);
    }
    return orders;
}

bool ObjectDataUnit::DataItem::lessThenBySort(const DataItem &a, const DataItem &b)
{
    for (const DataItemSortOrder &order : qAsConst(sortOrders)) {
        const bool ascending = order.sortDirection == QLatin1String("ASC");
        const DataItem &first = ascending ? a : b;
        const DataItem &second = ascending ? b : a;
        if (order.fieldMetaAlias == QStringLiteral("Код"))
            return first.id < second.id;
        if (order.fieldMetaAlias == QStringLiteral("УУИД"))
            return first.uuid < second.uuid;
        const DataField cellFirst = first.dataFields.value(order.fieldIndex);
        const DataField cellSecond = second.dataFields.value(order.fieldIndex);
        if (cellFirst == cellSecond)
            continue;
        return cellFirst < cellSecond;
    }
    return a.id < b.id;
}

void ObjectDataUnit::sort(QStringList _sortOrders)
{
    if (_sortOrders.isEmpty())
        return;
    DataItem::sortOrders = getParsedSortOrders(_sortOrders);
    QList<DataItem> rows = dataItems.values();
    std::sort(rows.begin(), rows.end(), DataItem::lessThenBySort);
    dataItems.clear();
    for (int i = 0; i < rows.size(); ++i) {
        dataItems.insert(quint32(i), rows.at(i));
        objectItemNumbers.insert(rows.at(i).id, quint32(i));
    }
}

int ObjectDataUnit::findDataItem(DBSerial objectId, bool findOnlyInPreparedDataItems)
{
    if (objectId == 0)
        return -1;
    settleObjectItemNumbers();
    const auto known = objectItemNumbers.constFind(objectId);
    if (known != objectItemNumbers.constEnd())
        return int(known.value());
    if (findOnlyInPreparedDataItems || prefilledType != NotPrefilled)
        return -1;
    if (dataItems.size() == getDataItemsCount())
        return -1;
    if (!objectTranslator || !queryExecutor)
        return -1;

    const Translator::ResultTranslate parsed = objectTranslator->translateToObject(getMetaQueryStr(true));
    if (!parsed.success || !parsed.query)
        return -1;
    const QueryPointer query = parsed.query;

    QStringList comparisons;
    QStringList expressions;
    // Per key: whether its NULLs sort before the other values (as the
    // database sorts them: last when ascending, first when descending,
    // unless the item says NULLS FIRST or NULLS LAST).
    QVector<bool> nullsFirst;
    const auto orderItems = query->getElementsOrder();
    for (const auto &item : orderItems) {
        QString expression;
        bool ascending = true;
        bool directionGiven = false;
        bool nullsWord = false;
        bool keyNullsFirst = false;
        bool nullsGiven = false;
        for (const auto &element : item) {
            if (directionGiven) {
                // Only the placement of the NULLs is read after the direction.
                const QString word = element.value.toUpper();
                if (word == QLatin1String("NULLS")) {
                    nullsWord = true;
                } else if (nullsWord && (word == QLatin1String("FIRST") || word == QLatin1String("LAST"))) {
                    keyNullsFirst = word == QLatin1String("FIRST");
                    nullsGiven = true;
                    nullsWord = false;
                }
                continue;
            }
            if (element.type == QLatin1String("field")) {
                expression += query->getStringUnitsField(element.value);
            } else if (element.type == QLatin1String("query")) {
                expression += query->getSubQueryOnName(element.value);
            } else if (element.type == QLatin1String("text") &&
                       (element.value == QLatin1String("ASC") || element.value == QLatin1String("DESC"))) {
                ascending = element.value == QLatin1String("ASC");
                directionGiven = true;
            } else {
                expression += element.value;
            }
        }
        if (expression.isEmpty())
            continue;
        comparisons.append(QStringLiteral("%1 %2").arg(expression, ascending ? QStringLiteral("<") : QStringLiteral(">")));
        expressions.append(expression);
        nullsFirst.append(nullsGiven ? keyNullsFirst : !ascending);
    }

    const QueryPointer keys = objectTranslator->copyQuery(query);
    if (!keys)
        return -1;
    keys->clearSelect();
    keys->clearOrder();
    keys->clearGroup();
    keys->clearWhere();
    if (keys->addWhere(QStringLiteral("Код = %1").arg(objectId)).failed())
        return -1;
    // The keys are read as the database writes them as text: a date-time
    // or a time keeps its microseconds (read as a value it would come with
    // milliseconds only, and the records of the same millisecond would be
    // counted wrong), a number its every digit.
    for (int i = 0; i < expressions.size(); ++i) {
        if (keys->addField(QStringLiteral("CAST(%1 AS TEXT) AS %2").arg(expressions.at(i), QStringLiteral("Поле%1").arg(i)))
                .failed())
            return -1;
    }
    const QueryExecutor::QueryResult keyValues =
        queryExecutor->execQuery(keys->getTextMetaQuery(), QueryExecutor::QueryParams(5), false, QueryBindValueList(),
                                 QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (!keyValues.result) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataUnit::Can't retrive value for findDataItem:" << keyValues.errorStr
                                   << keyValues.errorDetailStr;
        return -1;
    }
    if (keyValues.isEmpty())
        return -1;

    // Values become meta-query string literals with their quotes doubled.
    const auto literal = [](const QVariant &value) {
        return QStringLiteral("'%1'").arg(value.toString().replace(QLatin1Char('\''), QStringLiteral("''")));
    };
    // The records before this one, key by key: the keys before equal to the
    // record's (a NULL key equal to NULL) and this key before the record's
    // value, the NULLs where the order puts them. A record whose key is NULL
    // has before it, on that key, every record with a value when the NULLs
    // come last, and none when they come first.
    QStringList terms;
    QStringList equalities;
    for (int i = 0; i < expressions.size(); ++i) {
        const QVariant value = keyValues.getRecordValue(QStringLiteral("Поле%1").arg(i));
        const QString &expression = expressions.at(i);
        const bool isNull = value.isNull() || !value.isValid();
        QString before;
        if (isNull) {
            if (!nullsFirst.at(i))
                before = QStringLiteral("%1 IS NOT NULL").arg(expression);
        } else {
            before = QStringLiteral("%1 %2").arg(comparisons.at(i), literal(value));
            if (nullsFirst.at(i))
                before = QStringLiteral("(%1 OR %2 IS NULL)").arg(before, expression);
        }
        if (!before.isEmpty())
            terms.append(QStringLiteral("(%1)").arg(QStringList(equalities + QStringList{before})
                                                        .join(QStringLiteral(" AND "))));
        equalities.append(isNull ? QStringLiteral("%1 IS NULL").arg(expression)
                                 : QStringLiteral("%1 = %2").arg(expression, literal(value)));
    }
    // No record can come before this one.
    const QString condition = terms.isEmpty() ? QStringLiteral("1 = 0") : terms.join(QStringLiteral(" OR "));

    query->clearSelect();
    query->clearOrder();
    query->clearGroup();
    if (query->addField(QStringLiteral("COUNT(*) AS Количество")).failed()) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataUnit::Can't add field for findDataItem";
        return -1;
    }
    const QString countCondition = QStringLiteral("(%1)").arg(condition);
    if (query->addWhere(countCondition).failed()) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataUnit::Can't add where text" << countCondition << "for findDataItem";
        return -1;
    }
    const QueryExecutor::QueryResult count = queryExecutor->execQuery(
        query->getTextMetaQuery(), QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Количество")}), false,
        bindValues, QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (!count.result) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataUnit::Can't exec query:" << count.errorStr << count.errorDetailStr;
        return -1;
    }
    if (count.isEmpty())
        return -1;
    return count.getRecordValue(QStringLiteral("Количество")).toInt();
}
