#include "usersettings.h"

#include "datahelper.h"
#include "dbsession.h"
#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "queryexecutor.h"

#include <QDateTime>

#include <optional>

UserSettings globalUserSettings;

namespace {

const QString tableSettings = QStringLiteral("НастройкаТаблиц");
const QString userSettings = QStringLiteral("НастройкиПользователей");
const QString userFilters = QStringLiteral("ПользовательскиеФильтры");
const QString userLog = QStringLiteral("ЖурналДействийПользователей");
const QString unsavedMarker = QStringLiteral("#sws#");

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}

QString objectOfKind(int kind)
{
    if (kind == 99)
        return userSettings;
    if (kind == 6)
        return userFilters;
    return tableSettings;
}

QString nameFieldOfKind(int kind)
{
    return kind == 6 || kind == 99 ? QStringLiteral("Наименование") : QStringLiteral("Таблица");
}

// Every read and deletion belongs to the current user.
void addUserCondition(QStringList &whereConditions, QueryBindValueList &bindValues)
{
    const quint64 userId = globalProjectSettings.getUser().id;
    if (userId != 0) {
        whereConditions.append(QStringLiteral("Пользователь = :user"));
        bindValues.append(QueryBindValue(QStringLiteral("user"), QVariant::fromValue<quint64>(userId)));
    } else {
        whereConditions.append(QStringLiteral("Пользователь IS NULL"));
    }
}

QVariant currentUserValue()
{
    const quint64 userId = globalProjectSettings.getUser().id;
    return userId == 0 ? QVariant() : QVariant::fromValue<quint64>(userId);
}

} // namespace

QString UserSettings::getColumnModifytableName(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("ШиринаСтолбцов");
    case 1:
        return QStringLiteral("ПорядокОтображенияСтолбцов");
    case 2:
        return QStringLiteral("ВидимостьСтолбцов");
    case 3:
        return QStringLiteral("СортировкаПоСтолбцам");
    case 4:
        return QStringLiteral("ФильтрПоСтолбцам");
    case 5:
        return QStringLiteral("РазмерИПоложениеФормJson");
    default:
        return QStringLiteral("error");
    }
}

namespace {

QString valueFieldOfKind(UserSettings &settings, int kind, QString (UserSettings::*tableName)(int))
{
    if (kind == 99)
        return QStringLiteral("ДанныеНастройки");
    if (kind == 6)
        return QStringLiteral("НастройкиФильтрации");
    return (settings.*tableName)(kind);
}


// The fields every log write sets.
const QStringList &userLogWrittenFields()
{
    static const QStringList fields{QStringLiteral("ДатаИВремя"),      QStringLiteral("Действие"),
                                    QStringLiteral("ИмяУзла"),         QStringLiteral("ИмяПользователя"),
                                    QStringLiteral("Пользователь"),    QStringLiteral("ПсевдонимОбъекта"),
                                    QStringLiteral("УУИДОбъекта"),     QStringLiteral("ПолеПредставленияОбъекта")};
    return fields;
}

// A text as the log's field takes it: cut, its last character "…", where
// its column holds fewer characters (a login typed at length on a failed
// login, a long host name). Whole, it made the database refuse the row: the
// action went unrecorded, and a database error with the statement was
// shown in its place.
QString fittedToLogField(ObjectDataUnit *unit, const QString &fieldMetaAlias, const QString &text)
{
    if (!unit || !objectHelper || text.isEmpty())
        return text;
    const FieldInfo field = unit->getObjectField(fieldMetaAlias);
    if (field.isEmpty())
        return text;
    const int limit = objectHelper->textLengthLimit(field);
    if (limit <= 0 || text.length() <= limit)
        return text;
    int kept = limit - 1;
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + QChar(0x2026);
}

// The log's new row is made once and written again: every write sets the
// fields above, and the others keep their defaults. That holds while the
// unit and its fields are the ones the row was made for, the row is still
// the only one and unsaved (no id: nothing loaded rows into the unit), and
// no other field has a default of its own (a keyword such as the current
// date, an option): such a default is made anew with each row.
struct LogRow
{
    QPointer<ObjectDataUnit> unit;
    int fieldsVersion = 0;
    bool plainDefaults = false;
};

LogRow &logRow()
{
    static LogRow row;
    return row;
}

bool logRowReusable(ObjectDataUnit *unit)
{
    const LogRow &row = logRow();
    const DataHelper::DataUnit *registered = unit->getDataUnit();
    return row.plainDefaults && row.unit == unit && row.fieldsVersion == unit->fieldsVersion && registered &&
           unit->getDataItemsCount() == 1 &&
           unit->getObjectFieldValue(registered->tableIdMetaAlias, 0).toULongLong() == 0;
}

// Notes the row just made in the unit.
void logRowMade(ObjectDataUnit *unit)
{
    LogRow &row = logRow();
    row.unit = unit;
    row.fieldsVersion = unit->fieldsVersion;
    row.plainDefaults = unit->getDataUnit() != nullptr;
    for (const FieldInfo &field : qAsConst(unit->fieldInfos)) {
        if (!userLogWrittenFields().contains(field.fieldMetaAlias) && !field.currentValue.toString().isEmpty())
            row.plainDefaults = false;
    }
}

} // namespace

void UserSettings::createUserSettingsObjectDataUnit(const QString &objectAlias)
{
    QPointer<ObjectDataUnit> *member = nullptr;
    if (objectAlias == tableSettings)
        member = &tableSettingsDataUnit;
    else if (objectAlias == userSettings)
        member = &userSettingsDataUnit;
    else if (objectAlias == userFilters)
        member = &userFiltersDataUnit;
    else if (objectAlias == userLog)
        member = &userLogDataUnit;
    if (!member || *member || !objectHelper || !objectDataHelper)
        return;
    const bool isRegister = objectAlias == tableSettings;
    const ObjectHelper::ObjectInfo object = objectHelper->getObjectByAlias(
        objectAlias, ObjectHelper::ObjectInfo(isRegister ? QStringLiteral("register_table") : QStringLiteral("dict_table")),
        ObjectHelper::ObjectInfo(isRegister ? QStringLiteral("register_tables") : QStringLiteral("dict_tables")));
    if (object.isEmpty())
        return;
    // The log's rows are the platform's: written from a unit of its own (no
    // list of the log and no script shares it), never from the one a list
    // of the dictionary refreshes with its own fields.
    const ObjectHelper::ObjectInfo unique =
        objectAlias == userLog ? ObjectHelper::ObjectInfo(QStringLiteral("ForUserLogRows")) : ObjectHelper::ObjectInfo();
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(object, ObjectHelper::ObjectInfo(), unique);
    if (unit && !unit->isRefreshed())
        unit->refresh(false);
    *member = unit;
}

QPointer<ObjectDataUnit> UserSettings::getUserSettingsObjectDataUnit(const QString &objectAlias)
{
    createUserSettingsObjectDataUnit(objectAlias);
    if (objectAlias == tableSettings)
        return tableSettingsDataUnit;
    if (objectAlias == userSettings)
        return userSettingsDataUnit;
    if (objectAlias == userFilters)
        return userFiltersDataUnit;
    if (objectAlias == userLog)
        return userLogDataUnit;
    return QPointer<ObjectDataUnit>();
}

UserSettings::ColumnModifytableCache *UserSettings::getColumnModifytableCache(const QString &name, int kind)
{
    for (ColumnModifytableCache &record : columnModifytableCache) {
        if (record.name == name && record.kind == kind)
            return &record;
    }
    columnModifytableCache.append(ColumnModifytableCache(0, name, QString(), kind, true, true));
    return &columnModifytableCache.last();
}

UserSettings::ColumnModifytableCache *UserSettings::getColumnModifytableCache(quint64 id, int kind)
{
    for (ColumnModifytableCache &record : columnModifytableCache) {
        if (record.id == id && record.kind == kind)
            return &record;
    }
    columnModifytableCache.append(ColumnModifytableCache(id, QString(), QString(), kind, true, true));
    return &columnModifytableCache.last();
}

void UserSettings::deleteFromColumnModifytableCache(const QString &name, int kind)
{
    for (int i = 0; i < columnModifytableCache.size(); ++i) {
        if (columnModifytableCache.at(i).name == name && columnModifytableCache.at(i).kind == kind) {
            columnModifytableCache.removeAt(i);
            return;
        }
    }
}

namespace {

// A page of the user's rows: the caches' tables are read without a count
// first, the count asked for only past a full page.
constexpr int userRowsPage = 100;

// The user's rows of a unit's table under the conditions (the unit
// refreshed with them): one statement where they fit a page.
int readUserRows(ObjectDataUnit *unit, const QStringList &whereConditions, const QueryBindValueList &bindValues,
                 const QStringList &fields)
{
    unit->refresh(whereConditions, bindValues, QStringList(), QStringList(), fields, false);
    return unit->hasFirstRow(userRowsPage) ? unit->getDataItemsCount() : 0;
}

const QString tableNumberField = QStringLiteral("НомерТаблицы");
const QString rowsField = QStringLiteral("Количество");

// Which of the units' tables hold rows under the conditions, in one
// statement: one count a table, told apart by its number. False (nothing
// known) when a unit has no table or the statement fails.
bool tablesWithRows(const QList<QPointer<ObjectDataUnit>> &units, const QStringList &whereConditions,
                    const QueryBindValueList &bindValues, QVector<bool> *withRows)
{
    if (!queryExecutor || units.isEmpty())
        return false;
    QStringList branches;
    // One statement under one mode: the units' own (the same for all, else
    // each is counted as its unit would be).
    const bool privileged = units.first() && units.first()->isPrivilegeMode();
    for (int i = 0; i < units.size(); ++i) {
        const QPointer<ObjectDataUnit> &unit = units.at(i);
        const DataHelper::DataUnit *data = unit ? unit->getDataUnit() : nullptr;
        if (!data || data->tableTypeMetaAlias.isEmpty() || data->tableMetaAlias.isEmpty()
            || unit->isPrivilegeMode() != privileged)
            return false;
        QString branch = QStringLiteral("SELECT %1 AS %2, COUNT(*) AS %3 FROM %4.%5 AS %5")
                             .arg(i)
                             .arg(tableNumberField, rowsField, data->tableTypeMetaAlias, data->tableMetaAlias);
        if (!whereConditions.isEmpty())
            branch += QStringLiteral(" WHERE ") + whereConditions.join(QStringLiteral(" AND "));
        branches << branch;
    }
    const QueryExecutor::QueryResult result =
        queryExecutor->execQuery(branches.join(QStringLiteral("\nUNION ALL\n")),
                                 QueryExecutor::QueryParams(3, QStringList{tableNumberField, rowsField}),
                                 privileged, bindValues, QueryBindValueList(), true, false,
                                 DBUtils::defaultConnectionName);
    if (!result.result || result.size() != units.size())
        return false;
    withRows->fill(false, units.size());
    for (const QVariant &row : result.records) {
        bool known = false;
        const int table = result.getRecordValue(tableNumberField, row).toInt(&known);
        if (!known || table < 0 || table >= units.size())
            return false;
        (*withRows)[table] = result.getRecordValue(rowsField, row).toLongLong() > 0;
    }
    return true;
}

} // namespace

void UserSettings::prepareCache()
{
    ZV_LOG(Log::Messages) << "UserSettings::Prepare cache";
    QStringList whereConditions;
    QueryBindValueList bindValues;
    addUserCondition(whereConditions, bindValues);
    // The three tables asked at once whether they hold any row of the user;
    // only those that do are read (a user without settings costs one
    // statement, not three). Where that is not known each is read.
    const QList<QPointer<ObjectDataUnit>> units{getUserSettingsObjectDataUnit(userSettings),
                                                getUserSettingsObjectDataUnit(userFilters),
                                                getUserSettingsObjectDataUnit(tableSettings)};
    QVector<bool> withRows;
    if (!tablesWithRows(units, whereConditions, bindValues, &withRows))
        withRows.fill(true, units.size());
    if (withRows.at(0))
        prepareUserSettingsCache(whereConditions, bindValues);
    if (withRows.at(1))
        prepareUserFiltersCache(whereConditions, bindValues);
    if (withRows.at(2))
        prepareModifyTableCache(whereConditions, bindValues);
}

void UserSettings::clearCache()
{
    columnModifytableCache.clear();
}

void UserSettings::prepareUserSettingsCache(const QStringList &whereConditions, const QueryBindValueList &bindValues)
{
    QPointer<ObjectDataUnit> unit = getUserSettingsObjectDataUnit(userSettings);
    if (!unit)
        return;
    const int rows = readUserRows(
        unit, whereConditions, bindValues,
        QStringList{QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("ДанныеНастройки")});
    for (int i = 0; i < rows; ++i)
        columnModifytableCache.append(ColumnModifytableCache(
            unit->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong(),
            unit->getObjectFieldValue(QStringLiteral("Наименование"), i).toString(),
            unit->getObjectFieldValue(QStringLiteral("ДанныеНастройки"), i).toString(), 99, false, false));
}

void UserSettings::prepareUserFiltersCache(const QStringList &whereConditions, const QueryBindValueList &bindValues)
{
    QPointer<ObjectDataUnit> unit = getUserSettingsObjectDataUnit(userFilters);
    if (!unit)
        return;
    const int rows = readUserRows(
        unit, whereConditions, bindValues,
        QStringList{QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("НастройкиФильтрации")});
    for (int i = 0; i < rows; ++i)
        columnModifytableCache.append(ColumnModifytableCache(
            unit->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong(),
            unit->getObjectFieldValue(QStringLiteral("Наименование"), i).toString(),
            unit->getObjectFieldValue(QStringLiteral("НастройкиФильтрации"), i).toString(), 6, false, false));
}

void UserSettings::prepareModifyTableCache(const QStringList &whereConditions, const QueryBindValueList &bindValues)
{
    QPointer<ObjectDataUnit> unit = getUserSettingsObjectDataUnit(tableSettings);
    if (!unit)
        return;
    QStringList fields{QStringLiteral("Код"), QStringLiteral("Таблица")};
    for (int kind = 0; kind <= 5; ++kind)
        fields.append(getColumnModifytableName(kind));
    const int rows = readUserRows(unit, whereConditions, bindValues, fields);
    for (int i = 0; i < rows; ++i) {
        const quint64 id = unit->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong();
        const QString name = unit->getObjectFieldValue(QStringLiteral("Таблица"), i).toString();
        for (int kind = 0; kind <= 5; ++kind)
            columnModifytableCache.append(ColumnModifytableCache(
                id, name, unit->getObjectFieldValue(getColumnModifytableName(kind), i).toString(), kind, false, false));
    }
}

QString UserSettings::getSettingValue(const QString &name, int kind)
{
    ColumnModifytableCache *record = getColumnModifytableCache(name, kind);
    if (!record->needsReload)
        return record->value;
    QPointer<ObjectDataUnit> unit = getUserSettingsObjectDataUnit(objectOfKind(kind));
    if (!unit)
        return record->value;
    const QString valueField = valueFieldOfKind(*this, kind, &UserSettings::getColumnModifytableName);
    QStringList whereConditions{QStringLiteral("%1 = :setting").arg(nameFieldOfKind(kind))};
    QueryBindValueList bindValues{QueryBindValue(QStringLiteral("setting"), name)};
    addUserCondition(whereConditions, bindValues);
    record->needsReload = false;
    // One statement: the user's row of the setting, if there is one (no
    // count of rows first).
    unit->refresh(whereConditions, bindValues, QStringList(), QStringList(),
                  QStringList{QStringLiteral("Код"), valueField}, false);
    const ObjectDataUnit::DataItem row = unit->getObjectDataItem(0, 1);
    if (!row.emptyItem && row.id != 0) {
        record->id = row.id;
        record->value = unit->getObjectFieldValue(valueField, 0).toString();
        record->isNew = false;
    }
    return record->value;
}

void UserSettings::setSettingValue(const QString &name, const QString &value, int kind, const QString &table)
{
    if (name.contains(unsavedMarker) || !objectDataHelper)
        return;
    getColumnModifytableCache(name, kind)->needsReload = true;
    getSettingValue(name, kind);
    QPointer<ObjectDataUnit> unit = getUserSettingsObjectDataUnit(objectOfKind(kind));
    if (!unit || updateStoredSetting(unit, name, value, kind))
        return;
    // A setting not stored yet: looked up again and written while this
    // session holds the table against other sessions' writes, so that a
    // second instance of the program writing the same setting (or another
    // setting of the same table) at this moment makes no record beside
    // this one, whose values a fresh cache would never read. Taken only
    // outside a caller's transaction, which a refused lock would fail.
    std::optional<ObjectDataHelper::RegisterWrite> turn;
    if (dbUtils && !dbUtils->isHaveTransaction()) {
        turn.emplace(unit.data());
        if (turn->isHeld()) {
            getColumnModifytableCache(name, kind)->needsReload = true;
            getSettingValue(name, kind);
        }
    }
    if (!unit)
        return;
    if (!updateStoredSetting(unit, name, value, kind))
        addSettingValue(getColumnModifytableCache(name, kind), unit, name, value, kind, table);
    if (turn && !turn->commit()) {
        // Not stored after all: the next read asks the database.
        ColumnModifytableCache *record = getColumnModifytableCache(name, kind);
        record->id = 0;
        record->isNew = true;
        record->needsReload = true;
        ZV_LOG(Log::ErrorMessages) << "UserSettings::The setting's write was not committed" << name << kind;
    }
}

bool UserSettings::updateStoredSetting(QPointer<ObjectDataUnit> unit, const QString &name, const QString &value,
                                       int kind)
{
    ColumnModifytableCache *record = getColumnModifytableCache(name, kind);
    if (record->id == 0 || !unit)
        return false;
    const quint64 id = record->id;
    // The record by its id: read with its first cell, no count first.
    unit->refresh(QStringList{QStringLiteral("Код = :id")},
                  QueryBindValueList{QueryBindValue(QStringLiteral("id"), QVariant::fromValue<quint64>(id))},
                  QStringList(), QStringList(), QStringList(), false);
    if (!unit->hasFirstRow(1)) {
        // The record went away under the cache (deleted by another instance
        // of the program, its table emptied): an update by its id would
        // change nothing, so the setting is written as a new record.
        record->id = 0;
        return false;
    }
    // The setting's own fields alone are written: the record holds the
    // table's other settings too, which another instance of the program may
    // have changed since this one read them.
    const QString valueField = valueFieldOfKind(*this, kind, &UserSettings::getColumnModifytableName);
    QStringList written{valueField};
    unit->setObjectFieldValue(valueField, value, 0, false);
    if (kind != 6 && kind != 99) {
        unit->setObjectFieldValue(QStringLiteral("МоментВремени"), now(), 0, false);
        written.append(QStringLiteral("МоментВремени"));
    }
    const ObjectOperationResult result =
        objectDataHelper->updateObject(unit->getDataPurpose(), id, unit->getObjectFieldsWithValues(0, written), false);
    if (result.result == QLatin1String("SUCCESS")) {
        record = getColumnModifytableCache(name, kind);
        record->value = value;
        record->isNew = false;
    }
    return true;
}

void UserSettings::addSettingValue(ColumnModifytableCache *record, QPointer<ObjectDataUnit> unit, const QString &name,
                                   const QString &value, int kind, const QString &table)
{
    if (!unit || !objectDataHelper)
        return;
    unit->refresh(false);
    unit->setDataItemsCount(1, true);
    unit->setObjectFieldValue(QStringLiteral("Пользователь"), currentUserValue(), 0, false);
    if (kind == 99) {
        unit->setObjectFieldValue(QStringLiteral("Наименование"), name, 0, false);
        unit->setObjectFieldValue(QStringLiteral("ДанныеНастройки"), value, 0, false);
    } else if (kind == 6) {
        unit->setObjectFieldValue(QStringLiteral("Наименование"), name, 0, false);
        unit->setObjectFieldValue(QStringLiteral("НастройкиФильтрации"), value, 0, false);
        unit->setObjectFieldValue(QStringLiteral("Таблица"), table, 0, false);
        unit->setObjectFieldValue(QStringLiteral("ТипПлатформыQtИлиWeb"), QStringLiteral("qt"), 0, false);
    } else {
        unit->setObjectFieldValue(QStringLiteral("Таблица"), name, 0, false);
        unit->setObjectFieldValue(getColumnModifytableName(kind), value, 0, false);
        unit->setObjectFieldValue(QStringLiteral("ТипПлатформыQtИлиWeb"), QStringLiteral("qt"), 0, false);
        unit->setObjectFieldValue(QStringLiteral("МоментВремени"), now(), 0, false);
    }
    quint64 newId = 0;
    const ObjectOperationResult result =
        objectDataHelper->insertObject(unit->getDataPurpose(), newId, unit->getObjectFieldsWithValues(0), false);
    if (result.result == QLatin1String("SUCCESS")) {
        record->id = newId;
        record->value = value;
        record->isNew = false;
    }
}

void UserSettings::deleteSettingValue(const QString &name, int kind)
{
    if (name.contains(unsavedMarker) || getColumnModifytableCache(name, kind)->isNew || !objectDataHelper)
        return;
    QueryBindValueList bindValues{QueryBindValue(QStringLiteral("setting"), name)};
    QStringList whereConditions;
    addUserCondition(whereConditions, bindValues);
    whereConditions.append(kind == 99 ? QStringLiteral("Наименование = :setting") : QStringLiteral("Таблица = :setting"));
    QPointer<ObjectDataUnit> unit = getUserSettingsObjectDataUnit(kind == 99 ? userSettings : tableSettings);
    if (!unit)
        return;
    unit->refresh(whereConditions, bindValues, QStringList(), QStringList(), QStringList(), true);
    ObjectOperationResult result = objectDataResult(true);
    if (kind == 99) {
        QList<quint64> ids;
        for (int i = 0; i < unit->getDataItemsCount(); ++i)
            ids.append(unit->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong());
        if (!ids.isEmpty())
            result = objectDataHelper->deleteObjects(unit->getDataPurpose(), ids, false);
    } else {
        const QStringList cleared =
            kind == 4 ? QStringList{QStringLiteral("ФильтрПоСтолбцам")}
                      : QStringList{QStringLiteral("ШиринаСтолбцов"), QStringLiteral("ПорядокОтображенияСтолбцов"),
                                    QStringLiteral("ВидимостьСтолбцов"), QStringLiteral("РазмерИПоложениеФормJson")};
        const int rows = unit->getDataItemsCount();
        for (int i = 0; i < rows; ++i) {
            for (const QString &field : cleared)
                unit->setObjectFieldValue(field, QVariant(), i, false);
            result = objectDataHelper->updateObject(
                unit->getDataPurpose(), unit->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong(),
                unit->getObjectFieldsWithValues(i, cleared), false);
            if (result.result != QLatin1String("SUCCESS"))
                break;
        }
    }
    if (result.result == QLatin1String("SUCCESS"))
        deleteFromColumnModifytableCache(name, kind);
}

QString UserSettings::getSettingName(quint64 id, int kind)
{
    ColumnModifytableCache *record = getColumnModifytableCache(id, kind);
    if (!record->needsReload)
        return record->name;
    QPointer<ObjectDataUnit> unit = getUserSettingsObjectDataUnit(objectOfKind(kind));
    if (!unit)
        return record->name;
    const QString nameField = nameFieldOfKind(kind);
    const QString valueField = valueFieldOfKind(*this, kind, &UserSettings::getColumnModifytableName);
    QStringList whereConditions{QStringLiteral("Код = :id")};
    QueryBindValueList bindValues{QueryBindValue(QStringLiteral("id"), QVariant::fromValue<quint64>(id))};
    addUserCondition(whereConditions, bindValues);
    record->needsReload = false;
    unit->refresh(whereConditions, bindValues, QStringList(), QStringList(), QStringList{nameField, valueField}, true);
    if (unit->getDataItemsCount() > 0) {
        record->name = unit->getObjectFieldValue(nameField, 0).toString();
        record->value = unit->getObjectFieldValue(valueField, 0).toString();
        record->isNew = false;
    }
    return record->name;
}

QStringList UserSettings::getSettingsValues(int kind, const QStringList &whereConditions,
                                            const QueryBindValueList &bindValues, const QStringList &sortOrders)
{
    QPointer<ObjectDataUnit> unit = getUserSettingsObjectDataUnit(objectOfKind(kind));
    if (!unit)
        return QStringList();
    const QString valueField = valueFieldOfKind(*this, kind, &UserSettings::getColumnModifytableName);
    // The unit's refresh makes each condition one term of its WHERE clause,
    // so an OR in the caller's cannot reach past the user's condition.
    QStringList conditions = whereConditions;
    QueryBindValueList binds = bindValues;
    addUserCondition(conditions, binds);
    unit->refresh(conditions, binds, sortOrders, QStringList(), QStringList{valueField}, true);
    QStringList values;
    for (int i = 0; i < unit->getDataItemsCount(); ++i)
        values.append(unit->getObjectFieldValue(valueField, i).toString());
    return values;
}

QString UserSettings::getSettingName(const ObjectHelper::ObjectInfo &objectInfo,
                                     const ObjectHelper::ObjectInfo &virtualPartObjectInfo,
                                     const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    if (!objectDataHelper || !objectHelper || !dataHelper)
        return QString();
    ObjectDataUnit *unit =
        objectDataHelper->getContentDataUnit(objectInfo, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
    if (!unit)
        return QString();
    if (!unit->isRefreshed())
        unit->refresh(false);
    if (!unit->getDataUnit()) {
        objectDataHelper->deleteObjectDataUnit(unit, false, true);
        return QString();
    }
    const QString dataPurpose = unit->getDataUnit()->dataPurpose;
    const ObjectHelper::ObjectInfo unitParent = unit->getParentObjectInfo();
    const QString untouchable =
        objectHelper->getObject(QString(), objectInfo, unitParent, false).properties.value(QStringLiteral("u")).toString();
    // The owner is the record the table is shown for (the unit itself is
    // the table's, made without one): a part table of a record keeps its
    // settings per record, and those of a record not saved yet carry the
    // marker under which nothing is stored.
    QString ownerPart;
    if (objectHelper->getSimpleObjectInfo(parentObjectInfo).objectPurpose == QLatin1String("dict_item"))
        ownerPart = parentObjectInfo.objectId != 0
                        ? QStringLiteral("_of_%1").arg(parentObjectInfo.objectId)
                        : QStringLiteral("_of_%1_%2").arg(parentObjectInfo.objectId).arg(unsavedMarker);
    const QString virtualPart =
        virtualPartObjectInfo.isEmpty()
            ? QString()
            : QStringLiteral("_vpt_%1_id_%2").arg(virtualPartObjectInfo.objectPurpose).arg(virtualPartObjectInfo.objectId);
    const QString untouchablePart = untouchable.isEmpty() ? QString() : QStringLiteral("_ut_%1").arg(untouchable);
    const QString name = QStringLiteral("%1.%2%3%4%5")
                             .arg(dataHelper->fillSchemaName(dataPurpose), dataHelper->fillTableName(dataPurpose),
                                  untouchablePart, virtualPart, ownerPart);
    objectDataHelper->deleteObjectDataUnit(unit, false, true);
    return name;
}

// ---- user connection and user log --------------------------------------------

bool UserSettings::connectUser(const UserInfo &user, const QString &organizationName, const QString &projectName)
{
    UserInfo connected = user;
    connected.isDefaultUser = false;
    globalProjectSettings.setUser(connected);
    globalProjectSettings.setLastUser(connected);
    // The user's name for the change history ("zv.app_user", which the log's
    // row would set alone) and for the server's own functions ("pt.pu"):
    // both by one statement, before the row.
    const QString appName = globalProjectSettings.getUser().appName;
    zvdb::setSessionSettings({qMakePair(QStringLiteral("zv.app_user"), appName),
                              qMakePair(QStringLiteral("pt.pu"), appName)},
                             DBUtils::defaultConnectionName);
    writeToUserLog(QStringLiteral("Вход в систему"), QString(), QString(), QString());
    globalProjectSettings.saveSession(organizationName, projectName);
    return true;
}

void UserSettings::disconnectUser()
{
    if (dbUtils && dbUtils->isConnected(DBUtils::defaultConnectionName))
        writeToUserLog(QStringLiteral("Выход из системы"), QString(), QString(), QString());
}

namespace {

bool userLogOn()
{
    const QString option = QStringLiteral("ВестиЗаписьВЖурналДействийПользователей");
    return !(objectHelper && objectHelper->haveOption(option) && !objectHelper->getOptionValue(option, QVariant()).toBool());
}

const QString userLogUuidField = QStringLiteral("УУИДОбъекта");
const QString userLogViewField = QStringLiteral("ПолеПредставленияОбъекта");
const QString userLogAliasField = QStringLiteral("ПсевдонимОбъекта");

// The log row last prepared to go with a record's INSERT, kept for the
// next record: rows for the same action on the same table by the same
// user on the same host differ in the record's view only, so the next one
// is the same statement with that value bound anew instead of being filled
// field by field and made again. Kept while the log's unit is the one it
// was made from, with its fields and its reusable row (see logRowReusable).
struct PreparedLogRow
{
    QPointer<ObjectDataUnit> unit;
    int fieldsVersion = 0;
    QString dataPurpose;
    QString action;
    QString objectAlias;
    QString hostName;
    QString userName;
    quint64 userId = 0;
    quint64 planSerial = 0;
    ObjectDataHelper::CompanionRow row;
};

PreparedLogRow &preparedLogRow()
{
    thread_local PreparedLogRow prepared;
    return prepared;
}

} // namespace

void UserSettings::writeToUserLog(const QString &action, const QString &objectAlias, const QString &objectUuid,
                                  const QString &objectView, const QString &sourceHost)
{
    if (!userLogOn())
        return;
    ZV_LOG(Log::Messages) << "UserSettings::Write to user log" << action << objectAlias << objectUuid << objectView;
    QPointer<ObjectDataUnit> unit = fillUserLogRow(action, objectAlias, objectUuid, objectView, sourceHost);
    if (!unit)
        return;
    quint64 id = 0;
    // The log is the platform's: its rows are written privileged, whatever
    // the user's rights (no user writes the log himself).
    objectDataHelper->insertObject(unit->getDataPurpose(), id, unit->getObjectFieldsWithValues(0), true);
}

bool UserSettings::prepareUserLogRow(const QString &action, const QString &objectAlias, const QString &objectView,
                                     ObjectDataHelper::CompanionRow &row)
{
    row = ObjectDataHelper::CompanionRow();
    if (!userLogOn())
        return false;
    PreparedLogRow &prepared = preparedLogRow();
    const HostInfo host = globalProjectSettings.getHost();
    const quint64 userId = globalProjectSettings.getUser().id;
    QPointer<ObjectDataUnit> unit = getUserSettingsObjectDataUnit(userLog);
    if (unit && objectDataHelper && prepared.planSerial != 0 && prepared.unit == unit &&
        prepared.fieldsVersion == unit->fieldsVersion && unit->fieldMetaAliases.isEmpty() &&
        unit->fieldTypes.isEmpty() && logRowReusable(unit) && prepared.dataPurpose == unit->getDataPurpose() &&
        prepared.action == action && prepared.objectAlias == objectAlias && prepared.hostName == host.hostName &&
        prepared.userName == host.userName && prepared.userId == userId &&
        objectDataHelper->rebindCompanionRow(prepared.dataPurpose, userLogUuidField, prepared.planSerial,
                                             userLogViewField, fittedToLogField(unit, userLogViewField, objectView),
                                             prepared.row)) {
        row = prepared.row;
    } else {
        prepared = PreparedLogRow();
        unit = fillUserLogRow(action, objectAlias, QString(), objectView);
        if (!unit || !objectDataHelper->prepareCompanionRow(unit->getDataPurpose(),
                                                            unit->getObjectFieldsWithValues(0), userLogUuidField, row))
            return false;
        if (logRowReusable(unit)) {
            prepared.unit = unit;
            prepared.fieldsVersion = unit->fieldsVersion;
            prepared.dataPurpose = unit->getDataPurpose();
            prepared.action = action;
            prepared.objectAlias = objectAlias;
            prepared.hostName = host.hostName;
            prepared.userName = host.userName;
            prepared.userId = userId;
            prepared.planSerial = ObjectDataHelper::companionPlanSerial();
            prepared.row = row;
        }
    }
    ZV_LOG(Log::Messages) << "UserSettings::Write to user log" << action << objectAlias << "(with the record)"
                          << objectView;
    return true;
}

void UserSettings::amendUserLogRow(const ObjectDataHelper::CompanionRow &row, const QString &objectAlias,
                                   const QString &objectUuid, const QString &objectView)
{
    QPointer<ObjectDataUnit> unit = getUserSettingsObjectDataUnit(userLog);
    if (!row.written || row.id == 0 || !unit || !objectDataHelper)
        return;
    ZV_LOG(Log::Messages) << "UserSettings::Amend user log row" << row.id << objectAlias << objectUuid << objectView;
    // The user added the row; its object fields are set as the write after
    // the record would have set them (privileged: the right to change log
    // rows is not the user's).
    QList<FieldInfo> fields;
    for (const FieldInfo &field : unit->getObjectFieldsWithValues(0)) {
        const QString &alias = field.fieldMetaAlias;
        if (alias != userLogAliasField && alias != userLogUuidField && alias != userLogViewField)
            continue;
        FieldInfo changed = field;
        changed.currentValue = fittedToLogField(
            unit, alias, alias == userLogAliasField ? objectAlias : alias == userLogUuidField ? objectUuid : objectView);
        fields.append(changed);
    }
    objectDataHelper->updateObject(unit->getDataPurpose(), row.id, fields, true);
}

QPointer<ObjectDataUnit> UserSettings::fillUserLogRow(const QString &action, const QString &objectAlias,
                                                      const QString &objectUuid, const QString &objectView,
                                                      const QString &sourceHost)
{
    QPointer<ObjectDataUnit> unit = getUserSettingsObjectDataUnit(userLog);
    if (!unit || !objectDataHelper)
        return nullptr;
    // Every row carries every field: a refresh that left the unit fewer
    // fields (some named, or of some types only) is undone first.
    if (!unit->fieldMetaAliases.isEmpty() || !unit->fieldTypes.isEmpty())
        unit->refresh(false);
    if (!logRowReusable(unit)) {
        unit->setDataItemsCount(1, true);
        logRowMade(unit);
    }
    const HostInfo host = globalProjectSettings.getHost();
    const auto setText = [&unit](const QString &alias, const QString &text) {
        unit->setObjectFieldValue(alias, fittedToLogField(unit, alias, text), 0, false);
    };
    unit->setObjectFieldValue(QStringLiteral("ДатаИВремя"), QStringLiteral("now"), 0, false);
    setText(QStringLiteral("Действие"), action);
    setText(QStringLiteral("ИмяУзла"), sourceHost.isEmpty() ? host.hostName : sourceHost);
    setText(QStringLiteral("ИмяПользователя"), host.userName);
    unit->setObjectFieldValue(QStringLiteral("Пользователь"),
                              QVariant::fromValue<quint64>(globalProjectSettings.getUser().id), 0, false);
    setText(userLogAliasField, objectAlias);
    setText(userLogUuidField, objectUuid);
    setText(userLogViewField, objectView);
    return unit;
}
