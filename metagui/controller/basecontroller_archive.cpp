// Archiving a dictionary record, taking it out of the archive, and the
// windows of its successors.
#include "controller/basecontroller.h"

#include "controller/controller_p.h"
#include "datasource/basedatasource.h"
#include "datasource/datasource_p.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectbasecreator.h"
#include "objects/objectdatasource.h"

#include "datahelper.h"
#include "dbutils.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "sqlidentifier.h"
#include "systemutils.h"


using zvcontroller::codecText;

namespace {

// Null when the global data helper does not exist yet or any more, so callers test the result
// before using it. For an alias "X" the unit asked for is "Справочник.X".
ObjectDataUnit *dictionaryUnit(const QString &tableAlias)
{
    return objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(
                                  codecText("Справочник.%1").arg(tableAlias), true)
                            : nullptr;
}

// The record by its UUID; the UUID is bound, not written into the condition.
void selectByUuid(ObjectDataUnit *unit, const QString &tableAlias, const QString &uuid)
{
    // Afterwards callers check the item count, zero meaning no such record, and read the record
    // from row 0. Only the UUID is bound; the alias becomes part of the condition's text, because
    // a column prefix cannot be a bound value.
    unit->refresh(QStringList{codecText("%1.УУИД = :recordUuid").arg(tableAlias)},
                  QueryBindValueList{QueryBindValue(QStringLiteral("recordUuid"), uuid)}, QStringList(), QStringList(),
                  QStringList(), true);
}

// Holds the record's row against other sessions' writes until the caller's
// transaction ends; false when the row could not be taken (a query that
// failed, names that are no plain names, no record any more).
bool lockRecord(ObjectDataUnit *unit, DBSerial recordId)
{
    // An id of 0 stands for no record; it is also what toULongLong() gives the caller for a null
    // or non-numeric code.
    if (!dbUtils || !dataHelper || !unit || recordId == 0)
        return false;
    const DataHelper::DataUnit table = dataHelper->findDataUnit(unit->getDataPurpose());
    // Identifiers cannot be bound as parameters, so these three go into the SQL text inside double
    // quotes and are checked before that text is built.
    if (!zvdb::arePlainIdentifiers({table.schemaName, table.tableName, table.tableId}))
        return false;
    QList<QVariantList> rows;
    // A query that runs but returns no row also gives false: nothing was locked then. The lock
    // lasts as long as the transaction around it, so the caller makes sure one is open first.
    return dbUtils->execQueryWithValuesRows(
               QStringLiteral("SELECT 1 FROM \"%1\".\"%2\" WHERE \"%3\" = :zvRestoreRecordId FOR UPDATE")
                   .arg(table.schemaName, table.tableName, table.tableId),
               QueryBindValueList{QueryBindValue(QStringLiteral("zvRestoreRecordId"), QVariant::fromValue<quint64>(recordId))},
               rows, true, DBUtils::defaultConnectionName)
           && !rows.isEmpty();
}

} // namespace

// The outputs count only when the result is true: the UUID may already be filled when a later step
// answers false.
bool BaseController::currentRecordForArchive(QString &uuid, QString &tableAlias)
{
    ObjectDataUnit *unit = mainDataSource ? mainDataSource->getObjectDataUnit() : nullptr;
    if (!unit)
        return false;
    if (!unit->isRefreshed())
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    uuid = unit->getObjectFieldValue(codecText("УУИД"), 0).toString();
    // Row 0 without a UUID is taken as a record not stored yet. This is the one refusal the user
    // is told about; a missing data unit or an empty alias ends the slot silently.
    if (uuid.isEmpty()) {
        systemUtils->showInformationMessage(codecText("Необходимо сохранить запись"));
        return false;
    }
    // Row 0 need not be the row chosen in a list. With a selected id its UUID replaces the one
    // read above; with 0, as in a form without a selection, row 0's stays.
    if (selectedObjectId != 0)
        mainDataSource->getObjectUuid(selectedObjectId, &uuid);
    tableAlias = mainDataSource->getTableInfo().tableMetaAlias;
    return !tableAlias.isEmpty();
}

// Builds the window from a template node made in code instead of a stored one. The record travels
// as two properties, its UUID and table alias, so the window has to read the record itself.
void BaseController::showRecordWindow(const QString &objectClass, const char *objectName, const QString &uuid,
                                      const QString &tableAlias, const QVariant *otherProperties)
{
    auto *node = new ObjectBaseTemplate();
    node->setObjectType(QStringLiteral("widget"));
    node->setObjectClass(objectClass);
    node->setObjectName(codecText(objectName));
    ObjectPropertyList properties{
        ObjectPropertyPointer(new ObjectQVariantProperty(codecText("УУИД"), uuid, false)),
        ObjectPropertyPointer(new ObjectQVariantProperty(codecText("Алиас"), tableAlias, false))};
    // A null pointer leaves the property out altogether, while a pointer to an invalid QVariant
    // still adds it. The successor windows take the first way, the archiving window the second.
    if (otherProperties)
        properties.append(
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("otherProperties"), *otherProperties, false)));
    if (rootWidget)
        properties.append(
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), rootWidget->isModal(), false)));
    // These windows are components the application brings; a project
    // without one is told which one, instead of nothing happening.
    const bool known = ObjectBaseCreator::getObjectCreator(objectClass) != nullptr;
    ObjectWidget *window =
        known ? ObjectWidgetCreator::createObjectWidget(node, properties, nullptr, nullptr, true) : nullptr;
    // Reached both for an unknown class and for a known one whose creation failed; the message
    // tells them apart. The node is freed here only because no window was made from it.
    if (!window) {
        ObjectBaseTemplate::deleteTree(node);
        const QString text = known ? codecText("Окно не может быть открыто: компонент «%1» не создан.").arg(objectClass)
                                   : codecText("Окно не может быть открыто: в хранилище проекта нет компонента «%1».")
                                         .arg(objectClass);
        ZV_LOG(Log::ObjectsErrors) << "BaseController::showRecordWindow" << text;
        systemUtils->showErrorMessage(text, QString(), QString(), QString(), 0, 3);
        return;
    }
    window->refreshWidget();
    window->showWidget();
}

// The call climbs from controller to main controller until one has none; that one's data source
// and selection decide the record. The mark is read anew from the database, so a record archived
// since the form was loaded is refused too.
void BaseController::showInArchive(QVariant otherProperties)
{
    if (mainController) {
        mainController->showInArchive(otherProperties);
        return;
    }
    QString uuid, tableAlias;
    if (!currentRecordForArchive(uuid, tableAlias))
        return;
    ObjectDataUnit *unit = dictionaryUnit(tableAlias);
    if (!unit)
        return;
    selectByUuid(unit, tableAlias, uuid);
    if (unit->getDataItemsCount() > 0 && unit->getObjectFieldValue(codecText("ПризнакАрхивнойЗаписи"), 0).toBool()) {
        systemUtils->showErrorMessage(codecText("Выбранная запись является архивной."), QString(), QString(), QString(),
                                      0, 3);
        return;
    }
    showRecordWindow(QStringLiteral("positionInheritanceArchive"), "ОкноАрхивированияЗаписи", uuid, tableAlias,
                     &otherProperties);
}

void BaseController::showInArchive()
{
    showInArchive(QVariant());
}

// Shared by the assignment, list and history slots. Unlike archiving and restoring, it does not
// look at the archive mark, so these windows open for archived records as well.
void BaseController::showSuccessorWindow(const QString &objectClass, const char *objectName)
{
    if (mainController) {
        mainController->showSuccessorWindow(objectClass, objectName);
        return;
    }
    QString uuid, tableAlias;
    if (currentRecordForArchive(uuid, tableAlias))
        showRecordWindow(objectClass, objectName, uuid, tableAlias, nullptr);
}

void BaseController::showAssignment()
{
    showSuccessorWindow(QStringLiteral("positionInheritanceAssignment"), "ОкноНазначенияПреемника");
}

void BaseController::showInheritanceList()
{
    showSuccessorWindow(QStringLiteral("positionInheritanceList"), "КомпонентСпискаПреемников");
}

void BaseController::showInheritanceHistory()
{
    showSuccessorWindow(QStringLiteral("positionInheritanceGraph"), "ОкноГрафПреемников");
}

// Finds the record, clears its archive state inside one transaction, then refreshes the windows
// that show it. Every refusal inside the transaction finishes it with false before its message, so
// the row is not held while the user reads.
void BaseController::showRestore()
{
    if (mainController) {
        mainController->showRestore();
        return;
    }
    QString uuid, tableAlias;
    if (!currentRecordForArchive(uuid, tableAlias))
        return;
    const auto error = [](const QString &text) {
        systemUtils->showErrorMessage(text, QString(), QString(), QString(), 0, 3);
    };
    ObjectDataUnit *unit = dictionaryUnit(tableAlias);
    if (!unit) {
        error(codecText("Ошибка получения модуля данных справочника <b>%1</b>").arg(tableAlias));
        return;
    }
    selectByUuid(unit, tableAlias, uuid);
    if (unit->getDataItemsCount() == 0) {
        error(codecText("Ошибка получения текущей записи справочника <b>%1</b>").arg(tableAlias));
        return;
    }
    // Taken from the first read because the lock needs it; the update and the search for the open
    // record window use the same id.
    const DBSerial recordId = unit->getObjectFieldValue(codecText("Код"), 0).toULongLong();
    {
        // The whole record is written back as read: it is read again while
        // its row is held, so that a change another user commits meanwhile
        // is not written over with the values read before it.
        zvdatasource::OwnTransaction transaction;
        // The lock is tried only inside an open transaction: outside one it would end with its own
        // statement and protect nothing.
        if (dbUtils && dbUtils->isHaveTransaction() && lockRecord(unit, recordId)) {
            selectByUuid(unit, tableAlias, uuid);
            if (unit->getDataItemsCount() == 0) {
                transaction.finish(false);
                error(codecText("Ошибка получения текущей записи справочника <b>%1</b>").arg(tableAlias));
                return;
            }
        }
        // Tested after the second read on purpose. If two users restore one record, the second
        // waits for the lock, then reads the mark already cleared and gets this message instead of
        // writing again.
        if (!unit->getObjectFieldValue(codecText("ПризнакАрхивнойЗаписи"), 0).toBool()) {
            transaction.finish(false);
            error(codecText("Выбранная запись не является архивной."));
            return;
        }
        // The archive state is two fields, the mark and the end date; a null value empties the
        // date. Both change only in the unit's row 0 until updateObject writes that row.
        unit->setObjectFieldValue(codecText("ПризнакАрхивнойЗаписи"), false, 0, false);
        unit->setObjectFieldValue(codecText("ДатаПрекращенияДействия"), QVariant(), 0, false);
        const ObjectOperationResult result =
            objectDataHelper->updateObject(unit->getDataPurpose(), recordId, unit->getObjectFieldsWithValues(0), false);
        // The update's result decides how the transaction ends, and the answer of finish() decides
        // whether the slot goes on, so windows are not refreshed after a failed restore.
        if (!transaction.finish(result.result == QLatin1String("SUCCESS"))) {
            error(codecText("Ошибка обновления данных текущей записи."));
            return;
        }
    }
    // The record is already restored here; what follows only brings open windows up to date, so
    // missing helpers end the slot without an error.
    if (!objectHelper || !objectGuiHelper)
        return;
    const ObjectHelper::ObjectInfo dictionary = objectHelper->getObjectByAlias(
        tableAlias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), 0, 0, QVariantMap()),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"), 0, 0, QVariantMap()));
    const QString sourceName = codecText("ИсточникДанныхСправочника");
    // A window without a source of that name, or with one of another type, is skipped:
    // qobject_cast gives null for both.
    const auto refreshSourceOf = [&sourceName](ObjectWidget *window) {
        if (auto *source = qobject_cast<BaseDataSource *>(ObjectDataSource::findDataSource(window, sourceName, false, true)))
            source->refresh();
    };
    const ObjectHelper::ObjectInfo tables(QStringLiteral("dict_tables"), 0, 0, QVariantMap());
    // A dictionary's list may be open as a flat table or as a tree; the tree is looked for only
    // when no flat one is found.
    ObjectWidget *list = objectGuiHelper->findObjectWidget(dictionary, tables, QStringLiteral("dictTableWindow"));
    if (!list)
        list = objectGuiHelper->findObjectWidget(dictionary, tables, QStringLiteral("dictTreeTableWindow"));
    if (list)
        refreshSourceOf(list);
    // Here the dictionary is the parent and the record the object, the reverse of its role in the
    // list search. The source is refreshed before the widget, so the widget is updated from the
    // new values.
    if (ObjectWidget *item = objectGuiHelper->findObjectWidget(
            ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), recordId, 0, QVariantMap()), dictionary,
            QStringLiteral("dictItemDialog"))) {
        refreshSourceOf(item);
        item->refreshWidget();
    }
}
