// Object data unit: loading rows window by window, by position or by a
// row-value condition on the sort key that continues from a row in memory.
#include "objectdataunit.h"
#include "objectdataunit_texts.h"

#include "dbutils.h"
#include "log.h"
#include "queryexecutor.h"

#include <QSet>
#include <QVector>

#include <cmath>
#include <vector>

namespace {
// Windows of a reader going down the rows double up to this many rows;
// longer ones grow with the rows before them.
constexpr int longestDoublingWindow = 6400;

constexpr int pageSize = 100;

// A window of at least this many rows has its answer let go at once
// (see loadDataItems).
constexpr int answerLetGoRows = 1000;

// The distinct views of one column in a window: a link's view is the
// linked record's name, and the rows of a list link to few records (the
// parent groups), so each name is kept once and the rows share it instead
// of a string each. A column that turns out to have many distinct views
// (names of their own) stops being looked at.
class SharedTexts
{
public:
    void share(QString &text)
    {
        if (off || text.isEmpty())
            return;
        const auto found = texts.constFind(text);
        if (found != texts.constEnd()) {
            text = *found;
            return;
        }
        texts.insert(text);
        if (texts.size() > mostTexts) {
            off = true;
            texts = QSet<QString>();
        }
    }

private:
    static constexpr int mostTexts = 256;
    QSet<QString> texts;
    bool off = false;
};
} // namespace

void ObjectDataUnit::prepareDataItems(int offset, int itemsCount)
{
    int start = 0;
    int count = 0;
    if (totalItemsCount < 1) {
        if (totalItemsCount != -1)
            return;
        const int end = offset + itemsCount;
        start = offset;
        while (start < end && dataItems.contains(quint32(start)))
            ++start;
        count = end - start;
    } else {
        const double quotient = double(offset + itemsCount) / pageSize;
        const double whole = std::trunc(quotient);
        int pages = int(whole);
        if (quotient == 0.0)
            pages = 1;
        else if (std::fabs(quotient - whole) > 1e-12 * std::fabs(quotient))
            pages += 1;
        const int end = pageSize * pages;
        int pageStart = 0;
        int length = 0;
        if (doNotUseOffset) {
            pageStart = 0;
            length = totalItemsCount;
        } else {
            pageStart = pageSize * (offset / pageSize);
            length = qMin(totalItemsCount - pageStart, end - pageStart);
        }
        const int last = pageStart + length;
        start = pageStart;
        while (start < last && dataItems.contains(quint32(start)))
            ++start;
        count = last - start;
    }
    if (count > 0)
        loadDataItems(start, count);
}

bool ObjectDataUnit::isParsedSortOrdersValidForQuery()
{
    if (parsedSortOrders.isEmpty())
        return false;
    // Only a key that ends with the unique "Код" names one row; with ties
    // a continuation from a row would lose or repeat rows.
    if (parsedSortOrders.last().fieldMetaAlias != QStringLiteral("Код")) {
        ZV_LOG(Log::MetaQueries) << "ObjectDataUnit::Can't use WHERE instead of OFFSET, sort key does not end with "
                                    "the record code";
        return false;
    }
    for (const DataItem::DataItemSortOrder &order : qAsConst(parsedSortOrders)) {
        const QString &alias = order.fieldMetaAlias;
        if (getObjectField(alias).fieldMetaAlias.isEmpty()) {
            ZV_LOG(Log::MetaQueries) << "ObjectDataUnit::Can't use WHERE instead of OFFSET, sort order has invalid "
                                        "field"
                                     << alias;
            return false;
        }
    }
    return true;
}

QString ObjectDataUnit::reverseSortDirection(const QString &sortOrder)
{
    // The exact reverse: the other direction and the NULLs at the other end
    // (without a NULLS clause they are last when ascending, first when
    // descending); an order without a direction is ascending.
    QString text = sortOrder.trimmed();
    bool nullsFirst = false;
    bool nullsGiven = false;
    for (const QString &tail : {QStringLiteral(" NULLS FIRST"), QStringLiteral(" NULLS LAST")}) {
        if (text.endsWith(tail, Qt::CaseInsensitive)) {
            nullsGiven = true;
            nullsFirst = tail == QLatin1String(" NULLS FIRST");
            text.chop(tail.size());
        }
    }
    bool descending = false;
    if (text.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
        descending = true;
        text.chop(5);
    } else if (text.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
        text.chop(4);
    }
    if (!nullsGiven)
        nullsFirst = descending;
    return text + (descending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"))
           + (nullsFirst ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"));
}

void ObjectDataUnit::loadDataItems(int offset, int itemsCount)
{
    if (objectInfo.objectPurpose == QLatin1String("user_data_unit") && getMetaQueryStr(true).isEmpty())
        return;
    if (!queryExecutor)
        return;

    QString text;
    QueryBindValueList keysetBindValues;
    QueryBindValueList pagingValues;
    bool keyset = false;
    bool backward = false;
    // The count is not known: the window is read with its limit all the
    // same (see pagesWithoutCount).
    const bool uncounted = pagesWithoutCount();

    if (needUseWhereInsteadOfOffset && isParsedSortOrdersValidForQuery()) {
        // The anchor row: before the window (forward), after it (backward),
        // then the window's own first and last rows (inclusive).
        const int candidates[4] = {offset - 1, offset + itemsCount, offset, offset + itemsCount - 1};
        int anchor = -1;
        bool inclusive = false;
        for (int i = 0; i < 4; ++i) {
            if (candidates[i] >= 0 && dataItems.contains(quint32(candidates[i]))) {
                anchor = candidates[i];
                backward = (i == 1 || i == 3);
                inclusive = (i >= 2);
                break;
            }
        }
        // A date-time or time key is kept by the database to the
        // microsecond while a row in memory holds milliseconds: a condition
        // on the anchor's value would take rows of the anchor's millisecond
        // again or pass them over, so such a window is read by position.
        if (anchor >= 0) {
            const DataItem anchorRow = dataItems.value(quint32(anchor));
            for (const DataItem::DataItemSortOrder &order : qAsConst(parsedSortOrders)) {
                const int type = getDataItemFieldValue(anchorRow, order.fieldMetaAlias).userType();
                if (type == QMetaType::QDateTime || type == QMetaType::QTime) {
                    ZV_LOG(Log::MetaQueries) << "ObjectDataUnit::Can't use WHERE instead of OFFSET, sort key"
                                             << order.fieldMetaAlias << "is kept finer than it is read";
                    anchor = -1;
                    backward = false;
                    break;
                }
            }
        }
        if (anchor >= 0) {
            keyset = true;
            // The rows after the anchor in the reading order, key by key: the
            // keys before are equal (NULL equal to NULL) and this one comes
            // after, with NULLs where the order puts them. A row comparison
            // would drop every row with a NULL key.
            const DataItem anchorItem = dataItems.value(quint32(anchor));
            QStringList equalSoFar;
            QStringList alternatives;
            for (const DataItem::DataItemSortOrder &order : qAsConst(parsedSortOrders)) {
                FieldInfo field = getObjectField(order.fieldMetaAlias);
                field.currentValue = getDataItemFieldValue(anchorItem, order.fieldMetaAlias);
                field.currentView = getDataItemFieldView(anchorItem, order.fieldMetaAlias);
                field.currentType = getDataItemFieldType(anchorItem, order.fieldMetaAlias);
                QString expression;
                QVariant value;
                FieldInfo::getFieldQueryAndValue(field, expression, value);
                // The record code and uuid are never NULL.
                const bool neverNull = order.fieldMetaAlias == QStringLiteral("Код")
                                       || order.fieldMetaAlias == QStringLiteral("УУИД");
                const bool isNull = !neverNull && (value.isNull() || !value.isValid());
                const bool descending = (order.sortDirection == QLatin1String("DESC")) != backward;
                bool nullsFirst = order.sortDirection == QLatin1String("DESC");
                if (order.sortTail.contains(QLatin1String("NULLS FIRST"), Qt::CaseInsensitive))
                    nullsFirst = true;
                else if (order.sortTail.contains(QLatin1String("NULLS LAST"), Qt::CaseInsensitive))
                    nullsFirst = false;
                nullsFirst = nullsFirst != backward;
                const auto marker = [&keysetBindValues, &value]() {
                    const QString bindName = QStringLiteral("additionalValue%1").arg(keysetBindValues.size());
                    keysetBindValues.append(QueryBindValue(bindName, value));
                    return QStringLiteral(":%1").arg(bindName);
                };
                QString after;
                if (isNull) {
                    if (nullsFirst)
                        after = QStringLiteral("%1 IS NOT NULL").arg(expression);
                } else {
                    after = QStringLiteral("%1 %2 %3").arg(expression, descending ? QStringLiteral("<") : QStringLiteral(">"),
                                                           marker());
                    if (!nullsFirst && !neverNull)
                        after = QStringLiteral("(%1 OR %2 IS NULL)").arg(after, expression);
                }
                if (!after.isEmpty())
                    alternatives.append(QStringList(equalSoFar + QStringList{after}).join(QStringLiteral(" AND ")));
                equalSoFar.append(isNull ? QStringLiteral("%1 IS NULL").arg(expression)
                                         : QStringLiteral("%1 = %2").arg(expression, marker()));
            }
            if (inclusive)
                alternatives.append(equalSoFar.join(QStringLiteral(" AND ")));
            QStringList conditions = whereConditions;
            conditions.append(alternatives.isEmpty() ? QStringLiteral("1 = 0")
                                                     : QStringLiteral("((%1))").arg(alternatives.join(QStringLiteral(") OR ("))));
            QStringList orders = sortOrders;
            if (backward) {
                for (QString &order : orders)
                    order = reverseSortDirection(order);
            }
            // The option references stay in the text: the executor fills
            // them in and keeps their values out of its messages.
            text = selectText() + zvdataunittexts::whereClause(conditions);
            if (!groupByStrings.isEmpty())
                text += QStringLiteral("\n%1").arg(groupByStrings.join(QStringLiteral(",\n ")));
            if (!orders.isEmpty())
                text += QStringLiteral("\nORDER BY %1").arg(orders.join(QStringLiteral(",\n ")));
            if (!doNotUseOffset) {
                // A backward read always carries its limit: the answer is
                // numbered down from the window's end and must not run past
                // its start.
                if (totalItemsCount > pageSize || backward || uncounted) {
                    text += QStringLiteral("\nLIMIT #limitForMeta");
                    pagingValues.append(QueryBindValue(QStringLiteral("limitForMeta"), itemsCount));
                } else if (limitItemsCount > 0) {
                    text += QStringLiteral("\nLIMIT #limitForMeta");
                    pagingValues.append(QueryBindValue(QStringLiteral("limitForMeta"), limitItemsCount));
                }
            }
        }
    }
    if (!keyset) {
        text = selectText().isEmpty()
                   ? QString()
                   : metaQueryStr + zvdataunittexts::conditionsClause(whereConditions, groupByStrings, sortOrders);
        if (!doNotUseOffset) {
            if (totalItemsCount > pageSize || offset > 0 || uncounted) {
                text += QStringLiteral("\nOFFSET #offsetForMeta ROWS FETCH NEXT #countForMeta ROWS ONLY");
                pagingValues.append(QueryBindValue(QStringLiteral("offsetForMeta"), offset));
                pagingValues.append(QueryBindValue(QStringLiteral("countForMeta"), itemsCount));
            } else if (limitItemsCount > 0) {
                text += QStringLiteral("\nLIMIT #limitForMeta");
                pagingValues.append(QueryBindValue(QStringLiteral("limitForMeta"), limitItemsCount));
            }
        }
    }

    QStringList fieldList;
    for (const FieldInfo &field : qAsConst(fieldInfos))
        fieldList.append(field.fieldMetaAlias);
    fieldList.append(QStringLiteral("Код"));
    fieldList.append(QStringLiteral("УУИД"));
    QueryExecutor::QueryParams params(3, fieldList);
    params.compactRows = true;
    // The keys and counts are written into the text: the server sends the
    // rows as it makes them, where a prepared statement's run makes the
    // whole answer first.
    params.valuesInText = true;

    // Rows go straight from the statement into the unit: each is built in
    // its place (a row read again is replaced whole). Where each field sits
    // in a row (its position in the answer) and in an item is found on the
    // first row rather than per cell.
    struct FieldSlot
    {
        int number;
        quint32 index;
        bool viewIsValue;
        SharedTexts *views;
    };
    QVector<FieldSlot> fieldSlots;
    // One per field; only a field whose view is a column of its own (a
    // link's name) uses its own.
    std::vector<SharedTexts> sharedViews;
    int positions = 0;
    int idAt = -1;
    int uuidAt = -1;
    int stride = 3;
    int rowsRead = 0;
    bool planned = false;
    // The numbers written, for a keyset read that came short and is read
    // again by OFFSET.
    QVector<quint32> written;
    const ObjectDataUnitPointer self(this);
    const auto readRow = [&](const QueryExecutor::QueryResult &result, QueryExecutor::QueryResult::CompactRow &row) {
        if (!planned) {
            planned = true;
            stride = result.compactStride();
            fieldSlots.reserve(fieldInfos.size());
            // Not moved once the slots point into it.
            sharedViews.resize(size_t(fieldInfos.size()));
            const QStringList &answerFields = result.queryParams.fieldNames;
            for (const FieldInfo &field : qAsConst(fieldInfos)) {
                const auto index = dataFieldsIndex.constFind(field.fieldMetaAlias);
                if (index != dataFieldsIndex.constEnd()) {
                    const int number = int(answerFields.indexOf(field.fieldMetaAlias));
                    fieldSlots.append({number, index.value(), result.viewIsValue.value(number, false),
                                       &sharedViews[size_t(fieldSlots.size())]});
                    positions = qMax(positions, int(index.value()) + 1);
                }
            }
            idAt = answerFields.indexOf(QStringLiteral("Код"));
            uuidAt = answerFields.indexOf(QStringLiteral("УУИД"));
        }
        const int k = rowsRead++;
        const int number = backward ? offset + itemsCount - 1 - k : offset + k;
        if (backward && (number < offset || number < 0))
            return;
        // The cells are taken out of the row buffer (it is written again for
        // the next row); a cell the answer lacks is an empty one.
        QVariant missing;
        const auto part = [&](int fieldNumber, QueryExecutor::QueryResult::CellPart cellPart) -> QVariant & {
            const int at = fieldNumber * stride + cellPart;
            if (fieldNumber >= 0 && cellPart < stride && at < row.size())
                return row[at];
            missing = QVariant();
            return missing;
        };
        // A row read again is made anew in its place.
        DataItem &item = dataItems.take(quint32(number));
        item.objectDataUnit = self;
        item.id = part(idAt, QueryExecutor::QueryResult::CellValue).toULongLong();
        item.uuid = part(uuidAt, QueryExecutor::QueryResult::CellValue).toString();
        item.dataFields.reserve(positions);
        for (const FieldSlot &slot : qAsConst(fieldSlots)) {
            const quint64 typeId = part(slot.number, QueryExecutor::QueryResult::CellType).toULongLong();
            if (slot.viewIsValue) {
                // The view is the value's text, made when it is read.
                item.dataFields.insertViewOfValue(slot.index,
                                                  std::move(part(slot.number, QueryExecutor::QueryResult::CellValue)),
                                                  typeId);
                continue;
            }
            DataItem::DataField cell;
            cell.value = std::move(part(slot.number, QueryExecutor::QueryResult::CellValue));
            cell.view = part(slot.number, QueryExecutor::QueryResult::CellView).toString();
            slot.views->share(cell.view);
            cell.typeId = typeId;
            cell.valid = true;
            item.dataFields.insert(slot.index, cell);
        }
        item.emptyItem = false;
        objectItemNumbersStale = true;
        if (keyset)
            written.append(quint32(number));
    };
    if (itemsCount > 0) {
        // The rows expected (a known total bounds the window).
        int expected = qMin(itemsCount, 1 << 20);
        if (totalItemsCount >= 0)
            expected = qMax(0, qMin(expected, totalItemsCount - offset));
        dataItems.reserve(offset + expected);
    }
    const QueryExecutor::QueryResult result =
        queryExecutor->execQueryRows(readRow, text, params, privilegeMode, bindValues + keysetBindValues,
                                     pagingValues, true, false, DBUtils::defaultConnectionName);
    const bool lastWindow = rowsRead < itemsCount || (totalItemsCount > 0 && offset + rowsRead >= totalItemsCount);
    if (dbUtils && (rowsRead >= answerLetGoRows || (rowsRead > pageSize && lastWindow))) {
        // The executor gives the statement's answer back once the rows are
        // read, and the connection's thread lets it go at its next
        // operation; a long window's answer (the driver's copy of every row
        // read, about half a kilobyte a row) is let go now rather than held
        // until the program sends its next statement, which may be long
        // after the list is read or closed; so is the answer of the window
        // that ends the rows (a reader at the end reads no more). A visit
        // without a statement: tens of microseconds against the
        // milliseconds of such a window.
        dbUtils->isConnected(DBUtils::defaultConnectionName);
    }
    if (!result.result) {
        dataItems.clear();
        objectItemNumbers.clear();
        emptyDataItem.clear();
        totalItemsCount = 0;
        // As after a failed count: the 0 rows tell nothing of what is stored.
        countFailed = true;
        return;
    }
    if (keyset && rowsRead < itemsCount && uncounted) {
        // Short where the rows may simply end: the count tells.
        countRows(true);
        if (totalItemsCount == offset + rowsRead)
            return;
    }
    if (keyset && rowsRead < itemsCount) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::Loaded items count" << rowsRead << "less then needed"
                                   << itemsCount << "with WHERE - switch to use OFFSET";
        // The rows this read placed go; the OFFSET read places its own.
        for (const quint32 number : qAsConst(written))
            dataItems.remove(number);
        needUseWhereInsteadOfOffset = false;
        loadDataItems(offset, itemsCount);
        return;
    }
    if (uncounted) {
        // A full window leaves the count open; a short one (or none past
        // the first row) ends the rows.
        if (rowsRead < itemsCount && (rowsRead > 0 || offset > 0))
            totalItemsCount = offset + rowsRead;
        else if (rowsRead > 0)
            countOnDemand = true;
        if (rowsRead > 0 || offset > 0)
            return;
    }
    if (rowsRead == 0) {
        const DataItem item = makeEmptyDataItem();
        dataItems.insert(quint32(offset), item);
        objectItemNumbers.insert(item.id, quint32(offset));
        totalItemsCount = 1;
        return;
    }
    if (totalItemsCount == -1)
        totalItemsCount = offset + rowsRead;
}

int ObjectDataUnit::readAheadCount(int itemNumber, int itemsCount)
{
    if (itemNumber == sequentialEnd && itemNumber > 0) {
        ++sequentialRun;
    } else {
        sequentialRun = 0;
        sequentialWindow = 0;
    }
    int window = itemsCount;
    // From the third page in a row on. Past the longest window a window may
    // grow as long as the rows before it: a walk to the end then makes a
    // few statements (each costs a visit to the connection's thread and a
    // round trip), and paged by OFFSET the server, which passes over every
    // row before the window again, passes over no more rows than it reads.
    const int longest = qMax(longestDoublingWindow, itemNumber);
    if (sequentialRun >= 2) {
        sequentialWindow = qMin(longest, qMax(pageSize, sequentialWindow * 2));
        window = qMax(itemsCount, sequentialWindow);
        if (totalItemsCount > 0)
            window = qMax(itemsCount, qMin(window, totalItemsCount - itemNumber));
    } else {
        sequentialWindow = itemsCount;
    }
    // Where the read ends: pages are read whole.
    sequentialEnd = totalItemsCount > 0 && !doNotUseOffset
                        ? qMin(totalItemsCount, ((itemNumber + window + pageSize - 1) / pageSize) * pageSize)
                        : itemNumber + window;
    return window;
}

const ObjectDataUnit::DataItem *ObjectDataUnit::findPreparedDataItem(int itemNumber, int itemsCount)
{
    if (itemsCount < 0)
        return nullptr;
    if (const DataItem *row = dataItems.find(quint32(itemNumber)))
        return row;
    prepareDataItems(itemNumber, readAheadCount(itemNumber, itemsCount));
    return dataItems.find(quint32(itemNumber));
}

ObjectDataUnit::DataItem ObjectDataUnit::getObjectDataItem(int itemNumber, int itemsCount)
{
    const DataItem *row = findPreparedDataItem(itemNumber, itemsCount);
    return row ? *row : makeEmptyDataItem();
}

bool ObjectDataUnit::hasFirstRow(int window)
{
    const DataItem *row = findPreparedDataItem(0, window);
    return row && !row->emptyItem && row->id != 0;
}

ObjectDataUnit::DataItem ObjectDataUnit::getObjectDataItemById(DBSerial objectId, int &itemNumber)
{
    settleObjectItemNumbers();
    const auto number = objectItemNumbers.constFind(objectId);
    if (number != objectItemNumbers.constEnd()) {
        itemNumber = int(number.value());
        const auto row = dataItems.constFind(number.value());
        if (row != dataItems.constEnd())
            return row.value();
    }
    itemNumber = dataItems.size();
    return makeEmptyDataItem();
}

ObjectDataUnit::DataItem ObjectDataUnit::getObjectDataItemById(DBSerial objectId)
{
    int itemNumber = 0;
    return getObjectDataItemById(objectId, itemNumber);
}
