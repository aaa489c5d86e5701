// Serial numbers of the rows ("ПорядковыйНомер"): dense numbering in row
// order, the check after a reload of buffered rows, moving a row up or
// down, and favourites.
#include "datasource/basedatasource.h"

#include "datasource/datasource_p.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include "datahelper.h"
#include "dbutils.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "systemutils.h"

#ifdef ZVMETAGUI_HAS_ZVBIZLOGIC
#include "basebusinesslogic.h"
#endif

#include <QTextCodec>

using zvdatasource::OwnTransaction;

namespace {

QString codec(const char *utf8)
{
    // Without systemUtils the bytes are read as UTF-8, so the helper does not depend on that
    // object existing.
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

QString serialAlias()
{
    return QStringLiteral("ПорядковыйНомер");
}

// Value, view and type are written together so that the cell's number and its shown text cannot
// drift apart: number 7 is stored as 7 and shown as "7". The callers mark the row as Changed
// themselves.
void writeSerial(ObjectDataUnit *rows, int row, int number)
{
    rows->setObjectFieldValue(serialAlias(), number, row, false);
    rows->setObjectFieldView(serialAlias(), QString::number(number), row, false);
    rows->setObjectFieldType(serialAlias(), QStringLiteral("АвтоинкрементныйИдентификатор"), row, false);
}

// Switches the version announcement of this connection's transaction off
// (or on again); the trigger function reads the setting.
bool skipVersionAnnouncement(bool skip)
{
    // A missing dbUtils counts as failure, which makes renumberStoredRows() give up before its
    // UPDATE when the table has a version field.
    if (!dbUtils)
        return false;
    // The third argument of set_config makes the setting local to the current transaction, so it
    // has to run inside the one opened by fillSerialNumbers(bool). Outside a transaction block it
    // would be gone as soon as this statement ended.
    return dbUtils->execQuery(QStringLiteral("SELECT set_config('zv.skip_version_changed', :zvSkip, true)"),
                              QueryBindValueList{QueryBindValue(QStringLiteral("zvSkip"),
                                                                skip ? QStringLiteral("on") : QStringLiteral("off"))},
                              nullptr, false);
}

} // namespace

// ---- serial numbers ------------------------------------------------------------------------------

void BaseDataSource::fillSerialNumbers()
{
    topDataSource()->fillSerialNumbers(true);
}

// Numbers belong to the top data source, so a nested one passes the call up with its flag. The
// flag decides only whether the view is refreshed afterwards; the numbers are written either way.
void BaseDataSource::fillSerialNumbers(bool refreshIfHaveChanges)
{
    BaseDataSource *top = topDataSource();
    if (top != this) {
        top->fillSerialNumbers(refreshIfHaveChanges);
        return;
    }
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!rows || !useSerialNumberColumn)
        return;
    // Buffered rows are numbered in memory and marked Changed, with no SQL run here. Other rows
    // are renumbered by one UPDATE further down.
    if (useItemsBuffer) {
        bool changed = false;
        for (int row = 0; row < rows->getDataItemsCount(); ++row) {
            const DBSerial id = rows->getObjectFieldValue(QStringLiteral("Код"), row).toULongLong();
            // Only rows whose number differs from their place are touched; the others keep their
            // state. Stored numbers 1, 3, 3 lead to one write, the second row getting 2. An empty
            // number converts to 0 and never matches, since places start at 1.
            if (rows->getObjectFieldValue(serialAlias(), row).toInt() == row + 1)
                continue;
            writeSerial(rows, row, row + 1);
            setItemPointerState(id, Changed, false);
            changed = true;
        }
        // When the caller passes false, the new numbers and Changed states stay in the buffer, but
        // neither the change flags nor dataChanged follow. checkAndFillSerialNumbers() uses it
        // this way.
        if (changed && refreshIfHaveChanges) {
            refresh();
            dataChangedFlag = true;
            changedBesideUndo = true;
            emit dataChanged(true);
        }
        return;
    }
    // The renumbering and the switched-off announcement live in one
    // transaction of this connection: no other connection ever misses a
    // change announcement, and a failure leaves the numbers as they were.
    OwnTransaction transaction;
    // The transaction object must exist before renumberStoredRows() runs, and finish() receives
    // that call's result. A failure is only logged, and the refresh below still happens.
    if (!transaction.finish(renumberStoredRows()))
        ZV_LOG(Log::ErrorMessages) << "BaseDataSource::Serial numbers not written" << getObjectAlias();
    if (refreshIfHaveChanges) {
        refresh();
        showCurrentObjectId(false);
    }
}

// Returns true only if every step worked, because the caller ends the transaction according to
// this result. It opens no transaction of its own.
bool BaseDataSource::renumberStoredRows()
{
    ObjectDataUnit *rows = objectDataUnit.data();
    const DataHelper::DataUnit *unit = rows ? rows->getDataUnit() : nullptr;
    if (!unit || !queryExecutor)
        return false;
    // The announcement setting is touched only for tables that have a version field; for the
    // others the UPDATE runs alone.
    bool hasVersion = false;
    for (const FieldInfo &field : unit->getFields()) {
        if (field.fieldMetaAlias == QStringLiteral("Версия"))
            hasVersion = true;
    }
    QString order = getAllSortOrders().join(QStringLiteral(", "));
    // Without a sort the rows keep their numbers' order (the id decides
    // between equal numbers).
    if (order.trimmed().isEmpty())
        order = QStringLiteral("%1.%2, %1.%3").arg(unit->tableMetaAlias, serialAlias(), unit->tableIdMetaAlias);
    // The innermost query sorts the rows linked to linkObjectId, the middle one numbers them, and
    // the outer UPDATE matches them by id, so rows of other owners keep their numbers. The
    // four-argument arg() fills %1 to %4 in one pass, which leaves %5 as the lowest marker for the
    // following arg().
    const QString statement =
        QStringLiteral("UPDATE %1.%2 dest \nSET ПорядковыйНомер = sorted_src.serialNumber\nFROM\n(\n   SELECT src1.%3, "
                       "ПОРЯДКОВЫЙНОМЕР() AS serialNumber \n   FROM (SELECT %2.%3 as %3 FROM %1.%2 AS %2 \n         "
                       "WHERE %2.Ссылка = %5 ORDER BY %4) as src1 \n) as sorted_src\nWHERE  dest.%3 = sorted_src.%3")
            .arg(unit->tableTypeMetaAlias, unit->tableMetaAlias, unit->tableIdMetaAlias, order)
            .arg(linkObjectId);
    // If the announcement cannot be switched off, ok stays false and the UPDATE is skipped.
    bool ok = !hasVersion || skipVersionAnnouncement(true);
    if (ok)
        ok = queryExecutor->execQuery(statement, QueryExecutor::QueryParams()).result;
    if (hasVersion)
        ok = skipVersionAnnouncement(false) && ok;
    return ok;
}

// Looks for rows without a positive number, not for gaps or duplicates: 1, 3, 3 passes untouched,
// while 1, 0, 3 has the whole list renumbered. The first such row ends the search, as one pass of
// fillSerialNumbers() covers all rows.
void BaseDataSource::checkAndFillSerialNumbers()
{
    BaseDataSource *top = topDataSource();
    if (top != this) {
        top->checkAndFillSerialNumbers();
        return;
    }
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!rows || !useSerialNumberColumn || !useItemsBuffer)
        return;
    for (int row = 0; row < rows->getDataItemsCount(); ++row) {
        if (rows->getObjectFieldValue(serialAlias(), row).toInt() <= 0) {
            fillSerialNumbers(false);
            return;
        }
    }
}

// Moves a row by exchanging numbers with its neighbour; the two rows are not swapped in the unit
// here.
void BaseDataSource::moveRow(DBSerial objectId, bool next)
{
    BaseDataSource *top = topDataSource();
    if (top != this) {
        top->moveRow(objectId, next);
        return;
    }
    // A row's place is changed in the form's buffer only and saved with the
    // owner through the business logic; rows stored one by one are not
    // renumbered behind it (no rights, lock or version check on the way).
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!rows || !useSerialNumberColumn || !useItemsBuffer)
        return;
    const int count = rows->getDataItemsCount();
    int row = -1;
    for (int i = 0; i < count && row < 0; ++i) {
        if (rows->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong() == objectId)
            row = i;
    }
    const int other = next ? row + 1 : row - 1;
    // An unknown id leaves row at -1, and with next set other would then be 0, a valid index, so
    // row needs its own test. The remaining tests stop the first row from moving up and the last
    // from moving down.
    if (row < 0 || other < 0 || other >= count)
        return;
    const DBSerial otherId = rows->getObjectFieldValue(QStringLiteral("Код"), other).toULongLong();
    // Both numbers come from positions, not from the stored values. Moving index 1 down gives row
    // 1 and other 2, so the moved row gets 3 and its neighbour 2.
    writeSerial(rows, row, other + 1);
    writeSerial(rows, other, row + 1);
    setItemPointerState(objectId, Changed, false);
    setItemPointerState(otherId, Changed, false);
    refresh();
    dataChangedFlag = true;
    changedBesideUndo = true;
    emit dataChanged(true);
}

// ---- favourites ----------------------------------------------------------------------------------

void BaseDataSource::addToFavorites()
{
    if (mainDataSource) {
        mainDataSource->addToFavorites();
        return;
    }
    if (!objectHelper || !objectDataHelper || !objectDataUnit || !objectDataUnit->getDataUnit())
        return;
    const ObjectHelper::ObjectInfo favourites = objectHelper->getObjectByAlias(
        codec("Избранное"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    if (favourites.objectId == 0)
        return;
    ObjectDataUnit *unit =
        objectDataHelper->getContentDataUnit(favourites, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
    if (!unit)
        return;
    if (!unit->isRefreshed())
        unit->refresh(false);
    const DataHelper::DataUnit *shown = objectDataUnit->getDataUnit();
    const ObjectHelper::ObjectInfo object = getObjectInfo();
    const ObjectHelper::ObjectInfo parent = getParentObjectInfo();
    const quint64 userId = globalProjectSettings.getUser().id;
    QStringList conditions{codec("Избранное.ПсевдонимОбъекта = :tableMetaAlias"),
                           codec("Избранное.КодОбъекта = :objectId"), codec("Избранное.ТипОбъекта = :objectPurpose")};
    // In SQL a comparison with NULL is never true, so the case without a user needs IS NULL. The
    // insert below stores an empty value for user id 0, which this condition finds again next
    // time.
    conditions.append(userId != 0 ? codec("Избранное.Пользователь = :currentUserId")
                                  : codec("Избранное.Пользователь IS NULL"));
    const QueryBindValueList binds{
        QueryBindValue(QStringLiteral("tableMetaAlias"), shown->tableMetaAlias),
        QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue<quint64>(object.objectId)),
        QueryBindValue(QStringLiteral("objectPurpose"), object.objectPurpose),
        QueryBindValue(QStringLiteral("currentUserId"), QVariant::fromValue<quint64>(userId))};
    unit->refresh(conditions, binds, QStringList(), QStringList(), QStringList(), true);
    QString name = shown->titleForOneCaption;
    // For a single item the caption is extended with the view of row 0: title "Orders" and view
    // "No 5" give "Orders.No 5".
    if (objectHelper->checkObjectIsItem(object))
        name += QStringLiteral(".") + objectDataUnit->getObjectFieldView(shown->tableViewMetaAlias, 0);
    // A record is inserted only when the search found none; the dialog opens in both cases.
    if (unit->getDataItemsCount() == 0) {
#ifdef ZVMETAGUI_HAS_ZVBIZLOGIC
        const QMap<QString, QVariant> values{
            {codec("Пользователь"), userId ? QVariant::fromValue<quint64>(userId) : QVariant()},
            {codec("ТипОбъекта"), object.objectPurpose},
            {codec("КодОбъекта"), QVariant::fromValue<quint64>(object.objectId)},
            {codec("ПсевдонимОбъекта"), shown->tableMetaAlias},
            {codec("ПризнакГруппы"), false},
            {codec("ТипРодительскогоОбъекта"), parent.objectPurpose},
            {codec("КодРодительскогоОбъекта"), QVariant::fromValue<quint64>(parent.objectId)},
            {codec("Наименование"), name},
            {codec("ИдентификаторРодительскойЗаписи"), QVariant()}};
        QList<FieldInfo> fields = unit->getObjectFields(false);
        for (FieldInfo &field : fields) {
            // Fields absent from the map go to insertObject() as they came from the unit; only
            // those filled here are marked valid.
            if (!values.contains(field.fieldMetaAlias))
                continue;
            field.currentValue = values.value(field.fieldMetaAlias);
            field.currentView = field.currentValue.toString();
            field.valid = true;
        }
        quint64 newId = 0;
        const ObjectOperationResult result = BaseBusinessLogic::insertObject(unit, newId, fields);
        if (result.result != QLatin1String("SUCCESS")) {
            // The transaction is rolled back before the message is shown, so it does not stay open
            // while the user reads it.
            if (dbUtils)
                dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
            if (!result.errorMessage.isEmpty())
                systemUtils->showErrorMessage(result.errorMessage, QString(), result.detailErrorMessage, QString(), 0, 3);
            else
                systemUtils->showErrorMessage(codec("Ошибка добавления записи"), QString(), QString(), QString(), 0, 3);
            return;
        }
        // Reached only after a successful insert, so an object that was already a favourite raises
        // no signal here.
        emit featureChanged(QStringLiteral("isFavorites"), true);
#else
        return;
#endif
    }
    // The name is the one built above from the current data, not one read from an already stored
    // favourite.
    const QVariantMap settings{{QStringLiteral("objectName"), name},
                               {QStringLiteral("objectAlias"), shown->tableMetaAlias},
                               {QStringLiteral("objectCode"), QVariant::fromValue<quint64>(object.objectId)},
                               {QStringLiteral("objectType"), object.objectPurpose}};
    ObjectWidget *widget = createDialogComponent(
        QStringLiteral("addToFavoritesDialog"), codec("ДиалогДобавленияВИзбранное"),
        ObjectPropertyList{
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("settingsMap"), settings, false)),
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), true, false))},
        ObjectPropertyList());
    if (!widget)
        return;
    // Connected before the widget is shown, so a signal sent while it is being shown is not lost.
    // The string-based form is checked only at run time, so both signatures must keep matching the
    // declarations.
    connect(widget, SIGNAL(userSignal(int,QVariant)), this, SLOT(setFeature(int,QVariant)));
    widget->refreshWidget();
    widget->showWidget();
}
