// Filling a data source with many values at once: spreadsheet lines pasted
// into the rows (reference cells looked up among the referenced dictionary's
// records by their view or search fields), and one new record per record of
// a referenced dictionary the user picks ("multiple insert").
#include "datasource/basedatasource.h"
#include "datasource/datasource_p.h"

#include "fieldedits/fieldedit.h"
#include "fieldframes/basefieldeditframe.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include "datahelper.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "userssecret.h"

#include <QMap>
#include <QSet>
#include <QTextCodec>
#include <QValidator>

#include <algorithm>

namespace {

QString codec(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

ObjectDataUnit::DataItem::DataField cellOf(const BaseDataSource::CacheItem &item)
{
    // The cell is marked valid even for an empty look-up result, so pasted text that matches no
    // record empties the cell instead of leaving it as it was.
    ObjectDataUnit::DataItem::DataField field;
    field.setValue(item.value);
    field.setView(item.view);
    field.setType(item.type);
    field.setValid(true);
    return field;
}

// The table a reference type points to and the type's own alias, from the
// type's description; the field's "ltma" when the description has none.
QPair<QString, QString> referencedTable(const FieldInfo &field)
{
    QString table;
    QString typeAlias = field.fieldType.typeAlias;
    if (objectHelper && !field.fieldType.typeAlias.isEmpty()) {
        const ObjectHelper::ObjectInfo type = objectHelper->getObjectByAlias(
            field.fieldType.typeAlias, ObjectHelper::ObjectInfo(QStringLiteral("common_type")),
            ObjectHelper::ObjectInfo(QStringLiteral("common_types")));
        // Id 0 means the type was not found; the field's own type alias is then kept and the table
        // stays empty unless "ltma" gives one.
        if (type.objectId != 0) {
            const FieldInfo description = objectHelper->getObject(QString(), type, ObjectHelper::ObjectInfo(), true);
            table = description.tableMetaAlias;
            if (!description.fieldMetaAlias.isEmpty())
                typeAlias = description.fieldMetaAlias;
        }
    }
    // A non-empty "ltma" replaces the table even when the type's description named one. With "A"
    // in the description and "B" in "ltma" the result is "B". The type alias is not affected.
    const QString ltma = field.properties.value(QStringLiteral("ltma")).toString();
    if (!ltma.isEmpty())
        table = ltma;
    return qMakePair(table, typeAlias);
}

// A meta-query name as it may stand in the text: letters, digits and "_".
bool plainName(const QString &name)
{
    // An empty name is refused too, since it would leave a gap in the query text.
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        // The test is by Unicode, so Cyrillic names pass: "Код_1" is accepted, while "a.b", "a b"
        // and "a'b" are not.
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

} // namespace

// ---- validation and look-ups ----------------------------------------------------------------------

bool BaseDataSource::validateValue(QString &text, const QVariant &validator)
{
    // A column without a validator, or with a value that is no QValidator, accepts any text.
    QObject *object = validator.canConvert<QObject *>() ? validator.value<QObject *>() : nullptr;
    auto *checker = qobject_cast<QValidator *>(object);
    if (!checker)
        return true;
    int position = 0;
    // Only Acceptable passes; text that is merely Intermediate, such as an unfinished number,
    // counts as failed.
    if (checker->validate(text, position) == QValidator::Acceptable)
        return true;
    // The text is changed in place, so the caller goes on with the corrected form, while false
    // still reports that the original did not pass. QValidator's own fixup does nothing, so the
    // text may also stay as it was.
    checker->fixup(text);
    return false;
}

QSet<QString> BaseDataSource::pastableColumns() const
{
    QSet<QString> aliases;
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!rows)
        return aliases;
    // Calculated fields are left out because their values are worked out from others. paste and
    // storeWrittenRows both rely on this set, so a column added here becomes writable in stored
    // records as well.
    for (const FieldInfo &field : rows->getObjectFields(true)) {
        const QString kind = field.fieldType.fieldKind;
        if (!field.fieldMetaAlias.isEmpty() && (kind == QLatin1String("field") || kind == QLatin1String("editfield"))
            && !field.calcField)
            aliases.insert(field.fieldMetaAlias);
    }
    return aliases;
}

BaseDataSource::CacheItem BaseDataSource::fillItemByViewField(const QString &tableMetaAlias, const QString &text)
{
    // Exact match on the dictionary's display field; fillItem tries this before the search fields.
    return lookUpPastedText(tableMetaAlias, text, false);
}

BaseDataSource::CacheItem BaseDataSource::fillItemBySearchFields(const QString &tableMetaAlias, const QString &text)
{
    return lookUpPastedText(tableMetaAlias, text, true);
}

BaseDataSource::CacheItem BaseDataSource::lookUpPastedText(const QString &tableMetaAlias, const QString &text,
                                                           bool bySearchFields)
{
    // Trimmed before it becomes part of the key, so " Bolt " and "Bolt" share one entry and one
    // query.
    const QString trimmed = text.trimmed();
    const QString key = tableMetaAlias + trimmed;
    // The two ways of searching need separate caches: the same text may be missing as a display
    // name and still match a search field.
    QMap<QString, CacheItem> &cache = bySearchFields ? searchCacheItems : cacheItems;
    const auto cached = cache.constFind(key);
    if (cached != cache.constEnd())
        return cached.value();
    CacheItem found;
    if (!objectHelper || !dataHelper || !queryExecutor) {
        // Failures are cached like hits, so a column that repeats an unknown text costs one query
        // and not one per line. The entry keeps giving the empty result for as long as the cache
        // holds it.
        cache.insert(key, found);
        return found;
    }
    const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(
        tableMetaAlias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    const DataHelper::DataUnit unit = dataHelper->findDataUnit(objectHelper->getDataUnit(table, ObjectHelper::ObjectInfo()));
    // Names go into the text only when they are plain names of the
    // metadata; the pasted text itself is only ever bound.
    if (unit.tableMetaAlias.isEmpty() || !plainName(unit.tableMetaAlias) || !plainName(unit.tableTypeMetaAlias)
        || !plainName(unit.tableIdMetaAlias) || !plainName(unit.tableViewMetaAlias)) {
        cache.insert(key, found);
        return found;
    }
    QString condition;
    if (bySearchFields) {
        QStringList comparisons;
        for (const FieldInfo &field : unit.fields) {
            if (!field.forSearch)
                continue;
            const QString owner = field.tableMetaAlias.isEmpty() ? unit.tableMetaAlias : field.tableMetaAlias;
            // Fields counted as users' secrets are never compared with pasted text, even when they
            // are marked for search. Names that are not plain are passed over rather than ending
            // the search.
            if (!plainName(owner) || !plainName(field.fieldMetaAlias) || zvdata::isUsersSecret(owner, field.fieldMetaAlias))
                continue;
            // The cast lets numbers be compared with text: a cell " 105 " is trimmed to "105" and
            // matches a stored number 105. All comparisons share the one bind.
            comparisons << QStringLiteral("TRIM(CAST(%1.%2 AS TEXT)) = :pastedText").arg(owner, field.fieldMetaAlias);
        }
        // Without a usable search field the condition would be "()", which is no valid query.
        if (comparisons.isEmpty()) {
            cache.insert(key, found);
            return found;
        }
        // The brackets keep the OR list together when the AND part below is added; without them
        // the addition would apply only to the last comparison.
        condition = QStringLiteral("(%1)").arg(comparisons.join(QStringLiteral(" OR ")));
    } else {
        condition = QStringLiteral("TRIM(CAST(%1.%2 AS TEXT)) = :pastedText").arg(unit.tableMetaAlias,
                                                                                unit.tableViewMetaAlias);
    }
    // This table is further limited to the classifier whose view alias equals the dictionary's
    // alias. The alias may stand between quotes in the text because it has passed plainName.
    if (unit.tableName == QLatin1String("location_classifiers")) {
        condition = codec("%1\n AND %3.Классификатор = (\n SELECT КаталогКлассификаторов.Код as Код\n FROM "
                          "%2.КаталогКлассификаторов AS КаталогКлассификаторов\n WHERE "
                          "КаталогКлассификаторов.ПсевдонимПредставления = '%3')")
                        .arg(condition, unit.tableTypeMetaAlias, unit.tableMetaAlias);
    }
    // For example, type "Справочник" and table "Товары" give "FROM Справочник.Товары AS Товары",
    // with the id returned as Код and the display field as Наименование. The arguments are
    // replaced in one pass, so inserted text is not searched for further markers.
    const QString query = codec("SELECT \n%2.%3 AS Код,\n%2.%4 AS Наименование\nFROM %1.%2 AS %2\nWHERE %5")
                              .arg(unit.tableTypeMetaAlias, unit.tableMetaAlias, unit.tableIdMetaAlias,
                                   unit.tableViewMetaAlias, condition);
    const QString nameAlias = codec("Наименование");
    const QString idAlias = codec("Код");
    const QueryBindValueList binds{QueryBindValue(QStringLiteral("pastedText"), trimmed, QueryBindValue::TypeQueryBind(0))};
    const QueryExecutor::QueryResult result =
        queryExecutor->execQuery(query, QueryExecutor::QueryParams(3, QStringList{nameAlias, idAlias}), false, binds,
                                 QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    // When several records match, the first one returned is taken.
    if (!result.isEmpty()) {
        const QVariant record = result.records.first();
        found.view = result.getRecordView(nameAlias, record).toString();
        // The raw value serves as display text when the query gives no view. The text matters
        // beyond display: fillItem takes an empty view as "not found", even if an id was returned.
        if (found.view.isEmpty())
            found.view = result.getRecordValue(nameAlias, record).toString();
        found.value = result.getRecordValue(idAlias, record);
    }
    ZV_LOG(Log::ObjectsData) << "BaseDataSource::Pasted text looked up" << tableMetaAlias
                             << (bySearchFields ? "search fields" : "view field") << !found.view.isEmpty();
    cache.insert(key, found);
    return found;
}

BaseDataSource::CacheItem BaseDataSource::fillItem(const FieldInfo &field, const QString &text)
{
    CacheItem result;
    const QString editType = field.fieldType.editType;
    // A complex field may hold one of several types, so its components are tried in order until
    // one takes the text.
    if (FieldInfo::isComplexType(editType) && objectHelper) {
        const QList<FieldInfo> components = objectHelper->getComplexFields(field);
        for (const FieldInfo &component : components) {
            // A component that is not a reference takes any text, so the search ends there. With
            // components A (reference), string, B (reference), text unknown to A becomes the
            // string and B is not asked.
            if (!FieldInfo::isLinkedType(component.fieldType.editType)) {
                result.view = text;
                result.value = FieldInfo::convertFieldValueFromShow(text, component.fieldType, component.fieldMetaAlias);
                result.type = component.fieldType.typeAlias;
                return result;
            }
            if (text.isEmpty())
                continue;
            const CacheItem found = fillItemByViewField(referencedTable(component).first, text);
            if (!found.view.isEmpty()) {
                result = found;
                // The component's type is recorded with the value, since a complex field's id
                // alone does not tell which table it belongs to.
                result.type = component.fieldType.typeAlias;
                break;
            }
        }
        // Reached without a hit only when no component is a plain type. The search fields are
        // tried after the display fields of all components, so an exact display name in a later
        // table wins over a search field match in an earlier one.
        if (result.view.isEmpty()) {
            for (const FieldInfo &component : components) {
                if (!FieldInfo::isLinkedType(component.fieldType.editType) || text.isEmpty())
                    continue;
                const CacheItem found = fillItemBySearchFields(referencedTable(component).first, text);
                if (!found.view.isEmpty()) {
                    result = found;
                    result.type = component.fieldType.typeAlias;
                    break;
                }
            }
        }
        return result;
    }
    if (!FieldInfo::isLinkedType(editType)) {
        result.view = text;
        result.value = FieldInfo::convertFieldValueFromShow(text, field.fieldType, field.fieldMetaAlias);
        result.type = field.fieldType.typeAlias;
        return result;
    }
    // An empty cell clears the reference without a query; its value, view and type are all left
    // empty.
    if (text.isEmpty())
        return result;
    const QPair<QString, QString> target = referencedTable(field);
    result = fillItemByViewField(target.first, text);
    if (result.view.isEmpty())
        result = fillItemBySearchFields(target.first, text);
    // The type is set even when neither look-up found a record, so the cell is then empty but
    // still typed.
    result.type = target.second;
    return result;
}

// ---- paste ----------------------------------------------------------------------------------------

void BaseDataSource::paste(DBSerial objectId, int column, QStringList values, QStringList columnAliases,
                           QVariantMap validators, QVariantMap columnComment)
{
    if (mainDataSource) {
        mainDataSource->paste(objectId, column, values, columnAliases, validators, columnComment);
        return;
    }
    ObjectDataUnit *rows = objectDataUnit.data();
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    if (!rows || !queries || !systemUtils)
        return;
    // The rows are brought up to date first, because the record id is turned into a row position
    // below and new rows are numbered from the row count.
    refresh();
    queries->refresh(false);
    QStringList lines = values;
    // Tested before the wait dialog is shown, so this return has no dialog to close.
    if (lines.isEmpty())
        return;
    const int total = lines.size();
    const QString waitId = systemUtils->showWaitDialog(false, false);
    systemUtils->setupWaitDialogProgress(codec("Вставка в существующие строки"), total);

    QMap<int, QStringList> errors;
    QVariantMap pasted;
    QList<DBSerial> written;
    const QList<FieldInfo> fields = rows->getObjectFields(true);
    // The empty result at the end is not reached from fillLine: the pastable aliases are drawn
    // from the same field list.
    const auto fieldOf = [&fields](const QString &alias) {
        for (const FieldInfo &field : fields) {
            if (field.fieldMetaAlias == alias)
                return field;
        }
        return FieldInfo();
    };
    const QSet<QString> pastable = pastableColumns();
    // Names the column for the validation report: comment "Price" and alias "price" give "Price
    // (price)", and without a comment the alias stands alone.
    const auto columnEntry = [&columnComment](const QString &alias) {
        const QString comment = columnComment.value(alias).toString();
        return comment.isEmpty() ? alias : QStringLiteral("%1 (%2)").arg(comment, alias);
    };
    // Writes the cells of one line into the item; failed validations under
    // the given row.
    const auto fillLine = [&](ObjectDataUnit::DataItem &item, const QString &line, int errorRow) {
        // Empty parts are kept so that cells stay under their columns: "a\t\tc" is three cells,
        // and the empty second one clears its column. Cells beyond the column list are dropped,
        // and columns beyond the last cell keep their values.
        const QStringList cells = line.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
        for (int i = 0; i < cells.size() && i < columnAliases.size(); ++i) {
            const QString alias = columnAliases.at(i);
            // A column that cannot be pasted into is skipped but still uses up its cell, so the
            // following cells do not shift to the left.
            if (!pastable.contains(alias))
                continue;
            QString text = cells.at(i);
            // A failed cell is reported and still written, with the text as the validator's fixup
            // left it.
            if (!validateValue(text, validators.value(alias)))
                errors[errorRow].append(columnEntry(alias));
            item.setDataField(alias, cellOf(fillItem(fieldOf(alias), text)));
        }
    };

    // Existing rows from the record at which pasting starts.
    // The record the user pastes at is shown, so it is looked for among all
    // rows of the unit (loaded or not).
    int startRow = objectId != 0 ? rows->findDataItem(objectId, false) : -1;
    // The position is confirmed by reading the row's id. With no confirmed position startRow is
    // -1, the loop over existing rows is skipped, and all lines go to the part for new records.
    if (startRow >= 0 && rows->getObjectDataItem(startRow, 100).getId() != objectId)
        startRow = -1;
    // Changes a unit row into its position among the visible rows, or -1 if it is not shown. With
    // visibleRows 0, 3, 5 and unit row 3 the start becomes 1, so pasting goes on in unit rows 3
    // and 5 and passes the hidden row 4 by.
    if (startRow >= 0 && useItemsBuffer)
        startRow = visibleRows.indexOf(startRow);
    const int visibleCount = useItemsBuffer ? visibleRows.size() : qMax(0, rows->getDataItemsCount());
    // Stops at the end of the rows or of the lines, whichever comes first. Each pass takes one
    // line off the list, so what remains afterwards is exactly what still needs new rows.
    for (int row = startRow; row >= 0 && row < visibleCount && !lines.isEmpty(); ++row) {
        const int unitRow = useItemsBuffer ? visibleRows.at(row) : row;
        ObjectDataUnit::DataItem item = rows->getObjectDataItem(unitRow, 100);
        // A placeholder row becomes a real record as soon as something is pasted into it.
        if (item.getEmptyItem())
            item.setEmptyItem(false);
        fillLine(item, lines.takeFirst(), row);
        setItemPointerState(item.getId(), Edited, false);
        pasted.insert(QString::number(row), QVariantMap{{QStringLiteral("id"), QVariant::fromValue<DBSerial>(item.getId())}});
        rows->setObjectDataItem(item, unitRow, false);
        // Calculated fields cannot be pasted into, so they are worked out again once the new cells
        // are in the row.
        rows->refreshItemCalcFields(unitRow);
        written << item.getId();
        systemUtils->refreshWaitDialog(total - lines.size(), true);
    }

    // New records for the lines left over.
    if (!lines.isEmpty() && !tableFeatures.contains(QStringLiteral("nochangeitems"))) {
        systemUtils->setupWaitDialogProgress(codec("Добавление новых строк"), total);
        while (!lines.isEmpty()) {
            QVariantMap fresh;
            // Supplies the starting values and the id of the new record. The cells of the line are
            // laid over them, so columns missing from the line keep the defaults.
            refreshNewItem(&fresh, true);
            ObjectDataUnit::DataItem item;
            item.fromMap(fresh, false);
            // The new row goes after the last one: with five rows it gets index 5, and the next
            // line finds six rows and gets 6.
            const int newRow = qMax(0, rows->getDataItemsCount());
            fillLine(item, lines.takeFirst(), newRow);
            setItemPointerState(item.getId(), Edited, false);
            rows->setObjectDataItem(item, newRow, true);
            rows->refreshItemCalcFields(newRow);
            if (useItemsBuffer)
                visibleRows.append(newRow);
            pasted.insert(QString::number(newRow),
                          QVariantMap{{QStringLiteral("id"), QVariant::fromValue<DBSerial>(item.getId())}});
            written << item.getId();
            systemUtils->refreshWaitDialog(total - lines.size(), true);
        }
    }
    // Closed before the rows are stored, so the messages that may follow do not appear together
    // with the wait dialog.
    systemUtils->hideWaitDialog(waitId, true);

    // Without the items buffer the rows are the stored records: what was
    // pasted is written at once, all of it or nothing (a reload would
    // otherwise drop it).
    bool stored = true;
    if (!useItemsBuffer && !written.isEmpty())
        stored = storeWrittenRows(written);

    if (!errors.isEmpty()) {
        QStringList details;
        // The map is ordered by row, so the report runs from top to bottom. Rows count from 0
        // inside and from 1 in the message: row 0 is reported as №1.
        for (auto it = errors.cbegin(); it != errors.cend(); ++it)
            details << codec("Строка №%1.\n\tКолонки: %2").arg(it.key() + 1).arg(it.value().join(QLatin1Char(',')));
        systemUtils->showWarningMessage(
            codec("Некоторые значения не прошли валидацию. Для них было установлено значение по умолчанию"),
            codec("Количество строк: %1. Больше информации в подробностях.").arg(errors.size()),
            details.join(QLatin1Char('\n')), codec("Внимание!"), 0);
    }
    // Also needed after a refusal, where the rows still hold pasted values that were not stored.
    refresh();
    // With the buffer the pasted values exist only in memory, so the source is marked as changed.
    // Without it they are already stored and nothing is left to save.
    if (stored && useItemsBuffer) {
        dataChangedFlag = true;
        changedBesideUndo = true;
        emit dataChanged(true);
    }
    ZV_LOG(Log::ObjectsData) << "BaseDataSource::Paste" << total << "lines," << written.size() << "rows,"
                             << (stored ? "kept" : "refused");
    // After a refusal the receivers get an empty map, so they do not take any row as pasted.
    emit pasteEnd(stored ? pasted : QVariantMap());
}

bool BaseDataSource::storeWrittenRows(const QList<DBSerial> &ids)
{
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!rows)
        return false;
    // A required field left empty refuses the whole paste before anything
    // is written (the business logic would store the empty value).
    const QSet<QString> pastable = pastableColumns();
    QStringList missing;
    for (int i = 0; i < ids.size(); ++i) {
        const int row = rows->findDataItem(ids.at(i), false);
        const ObjectDataUnit::DataItem item = rows->getObjectDataItem(row, 100);
        QStringList empty;
        for (const FieldInfo &field : rows->getObjectFields(false)) {
            // Required fields that cannot be pasted into are not checked, as the user could not
            // have filled them this way.
            if (!field.necessaryField || !pastable.contains(field.fieldMetaAlias))
                continue;
            const QVariant value = item.getDataField(field.fieldMetaAlias).getValue();
            // Blanks alone count as empty, while a number 0 reads as "0" and counts as filled.
            if (value.isNull() || value.toString().trimmed().isEmpty())
                empty << field.shownName();
        }
        // The number is the place within the written rows, not the row in the table: if pasting
        // began at the tenth row, that row is reported as №1.
        if (!empty.isEmpty())
            missing << codec("Строка №%1: %2").arg(i + 1).arg(empty.join(QStringLiteral(", ")));
    }
    if (!missing.isEmpty()) {
        // The rows were marked as edited while they were filled. The marks are removed, since
        // these edits will not be saved.
        for (DBSerial id : ids)
            itemPointers.remove(id);
        systemUtils->showErrorMessage(codec("Строки не вставлены."), codec("Не заполнены обязательные поля."),
                                      missing.join(QLatin1Char('\n')), QString(), 0, 3);
        return false;
    }
    // Opened only after the check for required fields, so a refusal there needs no rollback. From
    // here on each way out of the loop must reach finish().
    zvdatasource::OwnTransaction transaction;
    bool success = true;
    for (DBSerial id : ids) {
        const int row = rows->findDataItem(id, false);
        const ObjectDataUnit::DataItem item = rows->getObjectDataItem(row, 100);
        // One row that can no longer be found by its id fails the whole set, because the rows are
        // kept together or not at all.
        if (row < 0 || item.getId() != id) {
            success = false;
            break;
        }
        auto record = ObjectItemSharedPointer::create();
        record->id = id;
        record->isAuto = true;
        // A stored record gets the written cells only (the others keep what
        // is stored); a new one all of its cells and the service fields.
        const bool fresh = isTemporaryId(id);
        // For a stored record, writing only the pastable cells avoids overwriting its other fields
        // with values that may be out of date.
        for (const FieldInfo &field : rows->getObjectFields(false)) {
            if (fresh || pastable.contains(field.fieldMetaAlias))
                record->setDataField(field.fieldMetaAlias, item.getDataField(field.fieldMetaAlias));
        }
        saveObjectItem(record, false, fresh);
        // The outcome comes back in the record: newId still 0 means it was not saved, and the
        // remaining rows are not tried.
        if (record->newId == 0) {
            success = false;
            break;
        }
    }
    // finish() must stand first. With the operands swapped, a failure would skip the call and
    // leave the transaction to end some other way.
    const bool committed = transaction.finish(success) && success;
    // The rows as they are stored, and no state left for records that were
    // written or taken back.
    for (DBSerial id : ids)
        itemPointers.remove(id);
    if (!committed) {
        systemUtils->showErrorMessage(codec("Строки не вставлены."),
                                      codec("Запись вставленных значений не удалась, ничего не сохранено."), QString(),
                                      QString(), 0, 3);
    }
    return committed;
}

// ---- multiple insert ------------------------------------------------------------------------------

void BaseDataSource::multipleInsert()
{
    if (mainDataSource) {
        mainDataSource->multipleInsert();
        return;
    }
    ObjectDataUnit *rows = objectDataUnit.data();
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    if (!rows || !queries || !objectGuiHelper || !objectHelper || !systemUtils)
        return;
    refresh();
    queries->refresh(false);

    // Held in a QPointer because the dialog can be destroyed while it is in use; the pointer then
    // turns null, which discard and the later tests rely on.
    QPointer<ObjectWidget> dialog = createDialogComponent(
        QStringLiteral("initMultipleInsertByReferenceFieldDialog"),
        codec("ОкноИнициализацииМножественнойВставкиПоСсылочномуПолю"), ObjectPropertyList(),
        ObjectPropertyList{ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), true))});
    if (!dialog) {
        ZV_LOG(Log::ErrorMessages) << "BaseDataSource::No multiple insert dialog";
        return;
    }
    const auto discard = [&dialog]() {
        if (dialog)
            objectGuiHelper->deleteObject(dialog);
    };
    ObjectWidget *referenceLayout =
        objectGuiHelper->getObjectWidgetByName(dialog, QStringLiteral("baseBoxLayout"),
                                               codec("baseBoxLayout_ЗначенияПоУмолчаниюДляСсылочныхПолей"));
    ObjectWidget *plainLayout =
        objectGuiHelper->getObjectWidgetByName(dialog, QStringLiteral("baseBoxLayout"),
                                               codec("baseBoxLayout_ЗначенияПоУмолчаниюДляНеСсылочныхПолей"));
    // Both layouts are needed, one for reference fields and one for the others, so a form without
    // either cannot be used.
    if (!referenceLayout || !plainLayout) {
        discard();
        return;
    }

    QStringList referenceList;
    QString preselectedAlias;
    QString preselectedCaption;
    const QStringList fixedAliases{codec("Ссылка"), codec("Код"), codec("УУИД")};
    for (const FieldInfo &field : rows->getObjectFields(false)) {
        const bool link = field.fieldType.editType == QLatin1String("link");
        // Reference fields with these aliases get no editor and are not offered for the insert. A
        // field of another type with the same alias is still shown.
        if (link && fixedAliases.contains(field.fieldMetaAlias))
            continue;
        auto *frameTemplate = new ObjectBaseTemplate();
        frameTemplate->setObjectName(QStringLiteral("%1_%2").arg(QStringLiteral("baseFieldEditFrame"), field.fieldMetaAlias));
        frameTemplate->setObjectType(QStringLiteral("container"));
        frameTemplate->setObjectClass(QStringLiteral("baseFieldEditFrame"));
        frameTemplate->addObjectProperty(ObjectPropertyPointer(new ObjectFieldInfoProperty(QStringLiteral("fieldInfo"), field)),
                                         true);
        frameTemplate->addObjectProperty(ObjectPropertyPointer(new ObjectQVariantProperty(
                                             QStringLiteral("fieldFrameCaption"), QStringLiteral("%1:").arg(field.comment))),
                                         true);
        if (link)
            frameTemplate->addObjectProperty(ObjectPropertyPointer(new ObjectQVariantProperty(
                                                 QStringLiteral("editFormat"), codec("%1[СРПО]").arg(field.comment))),
                                             true);
        ObjectWidget *frame = ObjectWidgetCreator::createObjectWidget(frameTemplate, ObjectPropertyList(), nullptr, nullptr, true);
        if (!frame) {
            // The template was made here with new and no widget came of it, so it is deleted here.
            // One field that fails does not stop the others.
            ObjectBaseTemplate::deleteTree(frameTemplate);
            continue;
        }
        frame->refreshWidget();
        ObjectWidget *layout = link ? referenceLayout : plainLayout;
        // The frame is entered twice: as a child object, through which its editors are found
        // later, and as a widget, so that it is shown.
        layout->addChildObject(ObjectBasePointer(frame));
        layout->addChildWidget(frame->getWidget(), frame);
        if (link) {
            // Each entry is "alias#caption", and the entries are joined with ";" for the list
            // below. The first reference field becomes the preselected one.
            referenceList << QStringLiteral("%1#%2").arg(field.fieldMetaAlias, field.comment);
            if (preselectedAlias.isEmpty()) {
                preselectedAlias = field.fieldMetaAlias;
                preselectedCaption = field.comment;
            }
        }
    }
    // Each new record is built around one reference, so without such a field there is nothing to
    // choose and the dialog is not shown.
    if (referenceList.isEmpty()) {
        systemUtils->showErrorMessage(codec("Не найдено ни одного ссылочного поля, множественная вставка не будет выполнена"),
                                      QString(), QString(), QString(), 0, 3);
        discard();
        return;
    }
    const QString listName = codec("СписокСсылочныхПолей");
    auto *list = qobject_cast<BaseFieldEditFrame *>(
        objectGuiHelper->getObjectWidgetByName(dialog, QStringLiteral("baseFieldEditFrame"), listName));
    if (list) {
        objectGuiHelper->setObjectProperty(list, QStringLiteral("fieldEditItems"), referenceList.join(QLatin1Char(';')));
        objectGuiHelper->setObjectProperty(list, QStringLiteral("fieldEditCurrentValue"), preselectedAlias);
        objectGuiHelper->setObjectProperty(list, QStringLiteral("fieldEditCurrentView"), preselectedCaption);
    }
    dialog->refreshWidget();
    if (!dialog)
        return;
    // Looked up again because the widgets may have changed while the dialog was open, so the
    // earlier pointer is not reused.
    list = qobject_cast<BaseFieldEditFrame *>(
        objectGuiHelper->getObjectWidgetByName(dialog, QStringLiteral("baseFieldEditFrame"), listName));
    // The dialog counts as confirmed only when this property is true; closing it any other way
    // ends the insert.
    if (objectGuiHelper->getObjectProperty(dialog, QStringLiteral("selectFieldMetaAlias")).toBool() != true || !list) {
        discard();
        return;
    }
    const QString chosenAlias = list->getValue().toString();
    const FieldInfo chosen = rows->getObjectField(chosenAlias);
    const QString ltma = referencedTable(chosen).first;
    // The chosen alias must name a field that really exists in the rows. The table name must be
    // plain because it is written into the query condition further down.
    if (chosenAlias.isEmpty() || chosen.fieldMetaAlias != chosenAlias || ltma.isEmpty() || !plainName(ltma)) {
        discard();
        return;
    }
    const ObjectHelper::ObjectInfo dictionary = objectHelper->getObjectByAlias(
        ltma, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")), ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    // The unit is asked for under a unique name of its own, as the condition set below is meant
    // for this insert alone.
    ObjectDataUnit *lookUp = objectDataHelper ? objectDataHelper->getContentDataUnit(
                                                    dictionary, ObjectHelper::ObjectInfo(),
                                                    ObjectHelper::ObjectInfo(QStringLiteral("forMultipleInsert")))
                                              : nullptr;
    if (!lookUp || !lookUp->getDataUnit()) {
        discard();
        return;
    }
    if (!lookUp->isRefreshed())
        lookUp->refresh(false);
    const QList<DBSerial> ids = objectGuiHelper->selectItemsFromDict(ltma, ObjectPropertyList());
    // Picking no record ends the insert before any row has been added.
    if (ids.isEmpty()) {
        discard();
        return;
    }
    // The default values of the other fields, taken before the rows grow.
    struct Default
    {
        QString alias;
        ObjectDataUnit::DataItem::DataField cell;
    };
    QList<Default> defaults;
    if (dialog) {
        // The editors of the dialog's field frames (the frames added above
        // among them).
        QList<FieldEditPointer> editors = dialog->getFieldEdits();
        for (const ObjectWidgetPointer &child : dialog->getAllChildObjectWidgets(false)) {
            if (child)
                editors << child->getFieldEdits();
        }
        // The dialog and its children may return the same editor, and the set makes each one count
        // once.
        QSet<FieldEdit *> seen;
        for (FieldEdit *edit : FieldEdit::toFieldEdits(editors)) {
            if (!edit || seen.contains(edit))
                continue;
            seen.insert(edit);
            const FieldInfo info = edit->getFieldInfo();
            // The chosen field is left out because its value comes from the picked records; a
            // default for it would overwrite the reference.
            if (info.fieldMetaAlias.isEmpty() || info.fieldMetaAlias == chosenAlias)
                continue;
            ObjectDataUnit::DataItem::DataField cell;
            cell.setValue(edit->getValue());
            cell.setView(edit->getView());
            cell.setType(info.fieldType.typeAlias);
            cell.setValid(true);
            defaults.append(Default{info.fieldMetaAlias, cell});
        }
    }

    const QString waitId = systemUtils->showWaitDialog(true, false);
    systemUtils->setupWaitDialogProgress(codec("Добавление записей в таблицу"), ids.size());
    // The display texts of the chosen records in one query; the ids are
    // numbers, written as decimals.
    const DataHelper::DataUnit *unit = lookUp->getDataUnit();
    QStringList decimals;
    for (DBSerial id : ids)
        decimals << QString::number(id);
    QHash<DBSerial, QString> views;
    // If the id column's name is not plain the query is left out. The records are still added, but
    // their references carry no display text.
    if (plainName(unit->tableIdMetaAlias)) {
        // For ids 4 and 9 in a table "Товары" with the id column "Код" the condition reads
        // "Товары.Код in (4,9)".
        lookUp->refresh(QStringList{QStringLiteral("%1.%2 in (%3)").arg(ltma, unit->tableIdMetaAlias, decimals.join(QLatin1Char(',')))},
                        QStringList(), QStringList(), QStringList(), true);
        const int count = qMax(0, lookUp->getDataItemsCount());
        for (int i = 0; i < count; ++i) {
            const ObjectDataUnit::DataItem item = lookUp->getObjectDataItem(i, count);
            const ObjectDataUnit::DataItem::DataField view = item.getDataField(unit->tableViewMetaAlias);
            // Falls back to the plain value when the display field has no view of its own.
            views.insert(item.getId(), view.getView().isEmpty() ? view.getValue().toString() : view.getView());
        }
    }
    QList<DBSerial> added;
    for (int i = 0; i < ids.size(); ++i) {
        // A false result means the user cancelled. The test comes before the record is made, so no
        // half-filled row is left behind.
        if (!systemUtils->refreshWaitDialog(i, true)) {
            // Cancelled: what was added stays (and is written at once
            // without the items buffer), nothing more happens.
            systemUtils->hideWaitDialog(waitId, true);
            if (!useItemsBuffer && !added.isEmpty())
                storeWrittenRows(added);
            discard();
            return;
        }
        ObjectDataUnit::DataItem item;
        // Called once per picked record, so that each gets its own starting values and id before
        // the reference and the defaults are laid over them.
        refreshNewItem(&item);
        ObjectDataUnit::DataItem::DataField reference;
        reference.setValue(QVariant::fromValue<DBSerial>(ids.at(i)));
        reference.setView(views.value(ids.at(i)));
        // The type is written as the name of the referenced table.
        reference.setType(ltma);
        reference.setValid(true);
        item.setDataField(chosenAlias, reference);
        for (const Default &value : defaults)
            item.setDataField(value.alias, value.cell);
        setItemPointerState(item.getId(), Edited, false);
        const int newRow = qMax(0, rows->getDataItemsCount());
        rows->setObjectDataItem(item, newRow, true);
        if (useItemsBuffer)
            visibleRows.append(newRow);
        added << item.getId();
    }
    systemUtils->hideWaitDialog(waitId, true);
    // Without the items buffer the new records are written at once.
    const bool stored = useItemsBuffer || storeWrittenRows(added);
    // Reloads the rows in both cases: after a refusal the added rows are still in the unit
    // although they were not stored.
    refresh();
    if (stored && useItemsBuffer) {
        dataChangedFlag = true;
        changedBesideUndo = true;
        emit dataChanged(true);
    }
    discard();
    ZV_LOG(Log::ObjectsData) << "BaseDataSource::Multiple insert" << ids.size() << "records of" << ltma;
}
