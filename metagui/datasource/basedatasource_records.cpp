// Deleting records: one record with the records of the linked child
// sources, every record of the selection, and clearing a buffered source.
// A delete that reaches the database runs in one transaction (the caller's
// when one is open), so a failure leaves every record in place.
#include "datasource/basedatasource.h"

#include "datasource/datasource_p.h"
#include "objectguihelper/objectguihelper.h"

#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "systemutils.h"

#include <QTextCodec>

namespace {

// The text goes through the codec that systemUtils supplies; while systemUtils is null the bytes
// are read as UTF-8, so a message can be built either way.
QString codec(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

} // namespace

using zvdatasource::OwnTransaction;

// A source with a main one hands over the whole call, result pointer included. result may be null;
// otherwise it is written last, once the transaction is finished, so true covers the end of the
// transaction as well as the delete.
void BaseDataSource::del(DBSerial objectId, bool *result)
{
    if (mainDataSource) {
        mainDataSource->del(objectId, result);
        return;
    }
    bool deleted = false;
    if (useItemsBuffer) {
        deleted = deleteRecord(objectId);
    } else {
        OwnTransaction transaction;
        deleted = transaction.finish(deleteRecord(objectId));
        if (!deleted) {
            // What the cascade took from the child sources is back in the
            // database: let them show it again.
            for (const QPointer<BaseDataSource> &child : childDataSources) {
                if (child)
                    child->refresh();
            }
        }
    }
    if (result)
        *result = deleted;
}

// Works from the bottom up: the linked rows of each child go first, through this same method on
// the child, so the children of a child are handled alike. No transaction is opened here; del()
// puts one around the whole chain. The report to onSuccessfulRecordChanged() comes last, so a call
// that returns false has reported nothing for this record itself.
bool BaseDataSource::deleteRecord(DBSerial objectId)
{
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!childDataSources.isEmpty() && rows) {
        for (const QPointer<BaseDataSource> &child : childDataSources) {
            if (!child || !child->getObjectDataUnit())
                continue;
            ObjectDataUnit *childRows = child->getObjectDataUnit();
            const DataHelper::DataUnit *childUnit = childRows->getDataUnit();
            if (!childUnit)
                continue;
            // With alias "t" and link field "f" the text is "t.f = :filterFieldValue"; the value
            // travels separately as a bind value.
            const QString condition =
                QStringLiteral("%1.%2 = :filterFieldValue").arg(childUnit->tableMetaAlias, child->parentLinkTableField);
            int row = 0;
            // row counts only when the item returned carries the id asked for. On a miss value
            // stays null, and a null value matches no child row below, so nothing is deleted on
            // the strength of another record's link.
            const ObjectDataUnit::DataItem parentItem = rows->getObjectDataItemById(objectId, row);
            const QVariant value = parentItem.getId() == objectId
                                       ? rows->getObjectFieldValue(child->parentTableField, row)
                                       : QVariant();
            if (ObjectDataUnit *childQueries = child->getObjectDataUnitForQueries())
                childQueries->refresh(QStringList{condition},
                                      QueryBindValueList{QueryBindValue(QStringLiteral("filterFieldValue"), value)},
                                      QStringList(), QStringList(), QStringList(), true);
            // Only the child rows of this record: a buffered child holds the
            // rows of every record, a child in the database those of the
            // record selected, which need not be this one.
            QList<DBSerial> ownRows;
            const int count = childRows->getDataItemsCount();
            // Ids are collected first and deleted in a second loop, because deleting takes rows
            // out of this same unit and would shift the positions still to be read. Links are
            // compared as text, so the number 15 and the string "15" match.
            for (int i = count - 1; i >= 0; --i) {
                const QVariant link = childRows->getObjectFieldValue(child->parentLinkTableField, i);
                if (!value.isNull() && link.toString() == value.toString())
                    ownRows << childRows->getObjectDataItem(i, 100).getId();
            }
            for (DBSerial id : qAsConst(ownRows)) {
                // A child that cannot be deleted stops the whole delete (and
                // the transaction takes back what went before it).
                if (!child->deleteRecord(id) && !child->useItemsBuffer)
                    return false;
            }
        }
    }
    if (!rows)
        return false;
    int row = 0;
    // Item and state are read before anything is removed: the report at the end needs the record
    // as it was, and the buffered branch overwrites the state with Deleted.
    const ObjectDataUnit::DataItem item = rows->getObjectDataItemById(objectId, row);
    const int state = getItemPointerState(objectId);
    if (useItemsBuffer) {
        // The row leaves the unit, but its pointer stays behind as Deleted. refresh() uses that
        // mark to keep the id out of the visible rows while the database still returns it.
        rows->removeObjectDataItemById(objectId, true);
        rows->recalcDataItemsNumbers();
        setItemPointerState(objectId, Deleted, false);
    } else if (holdsUnstoredRows() && isTemporaryId(objectId)) {
        // A line of an owner not stored yet is only in the form.
        if (item.getId() != objectId)
            return false;
        rows->removeObjectDataItemById(objectId, true);
        rows->recalcDataItemsNumbers();
        keepUnstoredRow(item, true);
    } else {
        if (!objectGuiHelper || !objectHelper)
            return false;
        ObjectPropertyList properties{ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId)))};
        const ObjectOperationResult answer = objectGuiHelper->executeChildOperation(
            objectHelper->getObjectInfoOfUserDataUnitObjectInfo(getObjectInfo()),
            objectHelper->getObjectInfoOfUserDataUnitObjectInfo(getParentObjectInfo()), QStringLiteral("DELETE"),
            properties);
        // Any other answer leaves before the report below, so a record that is still stored is not
        // announced as deleted.
        if (answer.result != QLatin1String("SUCCESS"))
            return false;
    }
    onSuccessfulRecordChanged(ObjectDataUnit::DataItem(), Deleted, item, state);
    return true;
}

// Asks once, then deletes the rows the unit holds. The buffered branch marks records one by one
// and returns; the other sends ids to objectDataHelper in batches. The walk through child sources
// belongs to deleteRecord() and is not part of this method.
void BaseDataSource::deleteRecords()
{
    BaseDataSource *top = topDataSource();
    if (top != this) {
        top->deleteRecords();
        return;
    }
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!rows)
        return;
    const int count = rows->getDataItemsCount();
    if (count == 0)
        return;
    const int answer = systemUtils->showQuestionMessage(
        codec("Вы уверены, что хотите удалить все записи данной выборки с учетом фильтра (количество: %1)?")
            .arg(count),
        QString(), QString(), QString(), QStringList(), 0, 4, true);
    if (answer == 0)
        return;
    const QString waitId = systemUtils->showWaitDialog(false, false);
    if (useItemsBuffer) {
        systemUtils->setupWaitDialogProgress(codec("Подготовка записей для удаления"), count);
        // Each removal renumbers the rows, so the ids are taken beforehand. Reading them while
        // deleting would skip rows: with A, B, C, removing row 0 moves B to row 0, and the next
        // step would read C from row 1.
        QList<DBSerial> ids;
        for (int row = 0; row < count; ++row)
            ids.append(getItemId(row));
        systemUtils->setupWaitDialogProgress(codec("Удаление записей"), count);
        for (DBSerial id : ids) {
            int row = 0;
            const ObjectDataUnit::DataItem item = rows->getObjectDataItemById(id, row);
            const int state = getItemPointerState(id);
            rows->removeObjectDataItemById(id, true);
            setItemPointerState(id, Deleted, false);
            onSuccessfulRecordChanged(ObjectDataUnit::DataItem(), Deleted, item, state);
        }
        // One renumbering after the loop is enough, since the loop looks records up by id and not
        // by position.
        rows->recalcDataItemsNumbers();
        refresh();
        systemUtils->hideWaitDialog(waitId, true);
        showCurrentObjectId(false);
        dataChangedFlag = true;
        changedBesideUndo = true;
        emit dataChanged(true);
        return;
    }
    systemUtils->setupWaitDialogProgress(codec("Подготовка записей для удаления"), 0);
    rows->prepareDataItems(0, count);
    systemUtils->setupWaitDialogProgress(codec("Удаление записей"), count);
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    const QString purpose = queries && queries->getDataUnit() ? queries->getDataUnit()->dataPurpose
                                                              : (rows->getDataUnit() ? rows->getDataUnit()->dataPurpose
                                                                                     : QString());
    // All batches in one transaction; a batch that fails takes the others
    // back, and the user learns why instead of finding rows left over.
    OwnTransaction transaction;
    // Without a helper success starts as false: no batch is collected, the transaction is finished
    // as failed and the user gets the error message.
    bool success = objectDataHelper != nullptr;
    QString failure;
    QList<quint64> batch;
    // After the first failure this does nothing more, so failure keeps the text of the batch that
    // broke. The result code stands in when there is no error message.
    const auto flush = [&] {
        if (!success || batch.isEmpty())
            return;
        const ObjectOperationResult result = objectDataHelper->deleteObjects(purpose, batch, false);
        if (result.result != QLatin1String("SUCCESS")) {
            success = false;
            failure = result.errorMessage.isEmpty() ? result.result : result.errorMessage;
        }
        batch.clear();
    };
    for (int row = 0; row < count && success; ++row) {
        batch.append(rows->getObjectDataItem(row, 100).getId());
        if (batch.size() == 250)
            flush();
    }
    // Sends the remainder that never reached 250. For 600 rows the loop sends 250 and 250, and
    // this call the last 100; with nothing left over it returns at once.
    flush();
    success = transaction.finish(success);
    // Reloading has to wait for finish(), so that the rows shown are those left by the committed
    // or reverted transaction.
    refresh();
    systemUtils->hideWaitDialog(waitId, true);
    showCurrentObjectId(false);
    if (!success) {
        ZV_LOG(Log::ErrorMessages) << "BaseDataSource::Records not deleted" << failure;
        systemUtils->showErrorMessage(codec("Записи не удалены."), failure);
    }
}

// Works on a buffered source only and returns without effect on another. It asks no question and
// touches the buffer alone.
void BaseDataSource::clear()
{
    BaseDataSource *top = topDataSource();
    if (top != this) {
        top->clear();
        return;
    }
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!useItemsBuffer || !rows)
        return;
    // The ids come from the rows, so the pointers must be marked before clearDataItems() empties
    // the unit.
    for (int row = 0; row < rows->getDataItemsCount(); ++row)
        setItemPointerState(rows->getObjectFieldValue(QStringLiteral("Код"), row).toULongLong(), Deleted, false);
    rows->clearDataItems(true);
    emit refreshData();
    refresh();
    refreshBasement();
    dataChangedFlag = true;
    changedBesideUndo = true;
    emit dataChanged(true);
}
