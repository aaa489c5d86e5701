// The service dictionaries the helper keeps units of: uploads, the system
// log and the test journal, option and feature values, record locks, and
// the cache preparation that obtains the units once the user is connected.
#include "objectdatahelper.h"

#include "datahelper.h"
#include "dbutils.h"
#include "filewriter.h"
#include "log.h"
#include "metarecordselect.h"
#include "optionvalues.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace {

const QString timeFormat = QStringLiteral("yyyy.MM.dd hh:mm:ss");

QString now()
{
    return QDateTime::currentDateTime().toString(timeFormat);
}

// A copy of every accessible field of the unit whose meta alias the map
// names, with that value; in the unit's field order.
QList<FieldInfo> fieldsWithValues(ObjectDataUnit *unit, const QVariantMap &values)
{
    QList<FieldInfo> fields;
    for (FieldInfo field : unit->getObjectFields(false)) {
        if (!values.contains(field.fieldMetaAlias))
            continue;
        field.currentValue = values.value(field.fieldMetaAlias);
        fields.append(field);
    }
    return fields;
}

QVariant userIdValue(quint64 userId)
{
    return userId == 0 ? QVariant() : QVariant::fromValue<quint64>(userId);
}

} // namespace

// ---- uploaded files ----------------------------------------------------------

ObjectDataUnit *ObjectDataHelper::getUploadsDictObjectDataUnit()
{
    if (!uploadsDataUnit)
        uploadsDataUnit = takeContentDataUnit(QStringLiteral("ЗагрузкиСистемный"), QStringLiteral("dict_table"),
                                              QStringLiteral("dict_tables"));
    return uploadsDataUnit.data();
}

namespace {

void refreshUploadRecord(ObjectDataUnit *unit, quint64 uploadId)
{
    unit->refresh(QStringList{QStringLiteral("ЗагрузкиСистемный.Код = :uploadId")},
                  QueryBindValueList{QueryBindValue(QStringLiteral("uploadId"), QVariant::fromValue<quint64>(uploadId))},
                  QStringList(), QStringList(), QStringList(), true);
}

} // namespace

quint32 ObjectDataHelper::addFileToUploads(quint32 largeObjectId, const QString &filePath)
{
    ObjectDataUnit *unit = getUploadsDictObjectDataUnit();
    if (!unit || largeObjectId == 0)
        return 0;
    const QVariantMap values{
        {QStringLiteral("Наименование"), getProperty(QStringLiteral("fileName"), filePath).toString()},
        {QStringLiteral("ПутьКФайлу"), QVariant::fromValue<quint32>(largeObjectId)},
        {QStringLiteral("Размер"), getProperty(QStringLiteral("fileSize"), filePath)},
        {QStringLiteral("ТипФайла"), getProperty(QStringLiteral("fileType"), filePath)},
        {QStringLiteral("КонтрольнаяСумма"), getProperty(QStringLiteral("fileSum"), filePath)},
        {QStringLiteral("ДатаЗагрузки"), now()},
        {QStringLiteral("ЗагруженоПользователем"), QVariant::fromValue<quint64>(globalProjectSettings.getUser().id)}};
    quint64 uploadId = 0;
    insertObject(unit->getDataPurpose(), uploadId, fieldsWithValues(unit, values), false);
    // The id goes into a file field that holds 32 bits; cut, it would name
    // another upload, so an id that does not fit counts as a failure.
    if (uploadId > 0xffffffffULL) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::Upload id does not fit in 32 bits" << uploadId;
        return 0;
    }
    return quint32(uploadId);
}

QString ObjectDataHelper::getUploadName(quint64 uploadId)
{
    ObjectDataUnit *unit = getUploadsDictObjectDataUnit();
    if (uploadId == 0 || !unit)
        return QString();
    refreshUploadRecord(unit, uploadId);
    if (unit->getDataItemsCount() != 1)
        return QString();
    return unit->getObjectFieldValue(QStringLiteral("Наименование"), 0).toString();
}

quint32 ObjectDataHelper::getUploadOid(quint64 uploadId)
{
    ObjectDataUnit *unit = getUploadsDictObjectDataUnit();
    if (uploadId == 0 || !unit)
        return 0;
    refreshUploadRecord(unit, uploadId);
    if (unit->getDataItemsCount() != 1)
        return 0;
    return unit->getObjectFieldValue(QStringLiteral("ПутьКФайлу"), 0).toUInt();
}

bool ObjectDataHelper::loadFileFromDBById(quint64 uploadId, const QString &filePath)
{
    if (uploadId == 0 || !dbUtils)
        return false;
    return dbUtils->getFileFromDB(getUploadOid(uploadId), filePath, DBUtils::defaultConnectionName);
}

void ObjectDataHelper::updateFileLastUsageTime(quint64 uploadId)
{
    ObjectDataUnit *unit = getUploadsDictObjectDataUnit();
    if (uploadId == 0 || !unit)
        return;
    refreshUploadRecord(unit, uploadId);
    // The platform's note of a read, whoever reads (a print template is the
    // administrator's upload): that field alone, written privileged.
    FieldInfo lastAccess = unit->getObjectField(QStringLiteral("ДатаПоследнегоДоступа"));
    if (lastAccess.isEmpty())
        return;
    lastAccess.currentValue = now();
    lastAccess.setValid(true);
    updateObject(unit->getDataPurpose(), uploadId, {lastAccess}, true);
}

QVariant ObjectDataHelper::getProperty(const QString &propertyName, const QString &filePath)
{
    const QFileInfo info(filePath);
    if (propertyName == QLatin1String("fileExists"))
        return info.exists() && info.isFile();
    if (propertyName == QLatin1String("fileName"))
        return info.fileName();
    if (propertyName == QLatin1String("filePath"))
        return info.absoluteFilePath();
    if (propertyName == QLatin1String("fileSize"))
        return QVariant::fromValue<qint64>(info.exists() ? info.size() : 0);
    if (propertyName == QLatin1String("fileType"))
        return info.suffix();
    if (propertyName == QLatin1String("fileSum"))
        return scriptHelper ? scriptHelper->calculateFileHash(info.absoluteFilePath(), QCryptographicHash::Sha1)
                            : QString();
    return QVariant();
}

// ---- system log and test-write journal ---------------------------------------

void ObjectDataHelper::writeToSystemLog(const QString &action, const QString &address, const QString &objectUuid,
                                        const QString &oldName, const QString &oldAlias, const QString &newName,
                                        const QString &newAlias, const QString &tableName,
                                        const QString &fieldName, const QString &changes, const QString &query,
                                        const QueryBindValueList &bindValues)
{
    const QString package = objectHelper ? objectHelper->getCurrentPackage() : QString();
    const HostInfo host = globalProjectSettings.getHost();
    const QString appName = globalProjectSettings.getUser().appName;
    ZV_LOG(Log::Messages) << "ObjectDataHelper::System log" << package << host.hostName << host.userName << appName
                          << action << address << objectUuid << oldName << oldAlias << newName << newAlias
                          << tableName << fieldName;
    QVariantMap binds;
    for (const QueryBindValue &bindValue : bindValues)
        binds.insert(bindValue.name(), bindValue.value());
    QString bindsText = systemUtils ? systemUtils->variantMapToJson(binds, true) : QString();
    bindsText.replace(QStringLiteral(",\""), QStringLiteral(", \""));

    ObjectDataUnit *unit = getMetaDataUnitFunction(
        ObjectInfo(QStringLiteral("log"), 0, 0, QVariantMap{{QStringLiteral("fmd"), true}}), ObjectInfo(),
        ObjectInfo());
    if (!unit)
        return;
    if (!unit->isRefreshed())
        unit->refresh(false);
    const QString insertQuery =
        objectHelper ? objectHelper->setTemplatesToQuery(unit->getInsertQuery(true)) : unit->getInsertQuery(true);
    if (insertQuery.isEmpty() || !queryExecutor)
        return;
    const QVariantMap values{{QStringLiteral("НаименованиеПакетаПроекта"), package},
                             {QStringLiteral("ДатаИВремя"), now()},
                             {QStringLiteral("ИмяУзла"), host.hostName},
                             {QStringLiteral("СистемноеИмяПользователя"), host.userName},
                             {QStringLiteral("ИмяПользователяБазыДанных"), appName},
                             {QStringLiteral("Действие"), action},
                             {QStringLiteral("Адрес"), address},
                             {QStringLiteral("УникальныйИдентификаторОбъекта"), objectUuid},
                             {QStringLiteral("СтароеНаименование"), oldName},
                             {QStringLiteral("СтарыйПсевдоним"), oldAlias},
                             {QStringLiteral("НовоеНаименование"), newName},
                             {QStringLiteral("НовыйПсевдоним"), newAlias},
                             {QStringLiteral("ИмяТаблицы"), tableName},
                             {QStringLiteral("ИмяПоля"), fieldName},
                             {QStringLiteral("ПереченьИзменений"), changes},
                             {QStringLiteral("Запрос"), query},
                             {QStringLiteral("ПараметрыЗапроса"), bindsText}};
    QueryBindValueList logBinds;
    for (FieldInfo field : unit->getObjectFields(false)) {
        if (values.contains(field.fieldMetaAlias))
            field.currentValue = values.value(field.fieldMetaAlias);
        const QString editType = objectHelper ? objectHelper->getTypeEditTypeByAlias(field.currentType) : QString();
        logBinds.append(
            QueryBindValue(field.fieldName, FieldInfo::convertFieldValueForBind(field.currentValue, field, editType)));
    }
    queryExecutor->execQuery(insertQuery, QueryExecutor::QueryParams(0), true, logBinds, QueryBindValueList(), true,
                             false, DBUtils::defaultConnectionName);
}

void ObjectDataHelper::writeToSystemLog(const QString &action)
{
    writeToSystemLog(action, QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                     QString(), QString(), QueryBindValueList());
}

void ObjectDataHelper::startTestWrite()
{
    if (objectHelper)
        objectHelper->setOptionValue(QStringLiteral("ВестиЗаписьТеста"), true);
}

void ObjectDataHelper::endTestWrite()
{
    if (objectHelper)
        objectHelper->setOptionValue(QStringLiteral("ВестиЗаписьТеста"), false);
    ObjectDataUnit *unit = takeContentDataUnit(QStringLiteral("ЖурналТестовСистемный"), QStringLiteral("dict_table"),
                                               QStringLiteral("dict_tables"));
    if (!unit)
        return;
    const QString insertQuery =
        objectHelper ? objectHelper->setTemplatesToQuery(unit->getInsertQuery(true)) : unit->getInsertQuery(true);
    if (insertQuery.isEmpty() || !systemUtils)
        return;
    QList<FieldInfo> fields;
    for (FieldInfo field : unit->getObjectFields(false)) {
        if (field.fieldMetaAlias == QStringLiteral("ПорядковыйНомерТекста")) {
            field.currentValue = QStringLiteral("0");
        } else if (field.fieldMetaAlias == QStringLiteral("НаименованиеТеста")) {
            field.currentValue = QStringLiteral("НаименованиеТеста0");
        } else if (field.fieldMetaAlias == QStringLiteral("СкриптТестирования")) {
            QFile file(QStringLiteral("%1/testFile.txt").arg(systemUtils->getTmpDir(true)));
            if (file.open(QIODevice::ReadOnly)) {
                field.currentValue = QString::fromUtf8(file.readAll());
                file.close();
            }
            file.remove();
        }
        fields.append(field);
    }
    quint64 id = 0;
    insertObject(unit->getDataPurpose(), id, fields, false);
}

// ---- options and functional features -----------------------------------------

QHash<quint64, QHash<QString, QVariant>> ObjectDataHelper::readMetaRecords(const QList<ObjectInfo> &objects)
{
    QHash<quint64, QHash<QString, QVariant>> rows;
    if (objects.isEmpty() || !objectHelper || !dataHelper || !queryExecutor)
        return rows;
    // The select the meta data unit of one object reads its row with
    // (metarecordselect.h), for all the rows at once.
    const QString purpose = objects.first().objectPurpose;
    const DataHelper::DataUnit dataUnit = dataHelper->findDataUnit(purpose);
    QList<FieldInfo> fields = objectHelper->getObjectFields(ObjectInfo(purpose), QStringList(), QStringList());
    std::stable_sort(fields.begin(), fields.end(), FieldInfo::lessThenByOrder);
    if (fields.isEmpty() || dataUnit.selectQuery.isEmpty())
        return rows;
    const QString idColumn = QStringLiteral("zv_meta_record_id");
    MetaRecordSelect select = metaRecordSelect(fields);
    select.selectList.prepend(QStringLiteral("%1.%2 AS %3").arg(dataUnit.tableName, dataUnit.tableId, idColumn));
    select.columnNames.prepend(idColumn);
    const QList<QList<FieldInfo>> &membersOfFields = select.membersOfFields;
    QStringList ids;
    for (const ObjectInfo &object : objects)
        ids.append(QString::number(object.objectId));
    const QString text = select.text(dataUnit, QStringLiteral("IN (%1)").arg(ids.join(QStringLiteral(", "))));
    const QueryExecutor::QueryResult result =
        queryExecutor->execQuery(text, QueryExecutor::QueryParams(2, select.columnNames), true, QueryBindValueList(),
                                 QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    // As in the unit: the last member's column gives a complex field's
    // value, the last field of an alias wins, and a row read twice (a join
    // that repeats it) keeps the last reading.
    for (const QVariant &record : result.records) {
        QHash<QString, QVariant> &row = rows[result.getRecordValue(idColumn, record).toULongLong()];
        for (int f = 0; f < fields.size(); ++f) {
            const FieldInfo &field = fields.at(f);
            if (field.fieldName.isEmpty())
                continue;
            QVariant value;
            const QList<FieldInfo> &members = membersOfFields.at(f);
            for (int i = 0; i < members.size(); ++i)
                value = result.getRecordValue(QStringLiteral("%1%2").arg(members.at(i).fieldName).arg(i), record);
            row.insert(field.fieldMetaAlias, value);
        }
    }
    return rows;
}

void ObjectDataHelper::loadOptions()
{
    if (!objectHelper)
        return;
    objectHelper->clearOptions();
    const ObjectInfo parent(QStringLiteral("options"));
    const QList<ObjectInfo> children =
        objectHelper->findObjectChilds(parent, ObjectInfo(QStringLiteral("option")), false,
                                       DBUtils::defaultConnectionName);
    // One statement for all the options' rows, not one (and a data unit
    // made and dropped) for each option.
    const QHash<quint64, QHash<QString, QVariant>> rows = readMetaRecords(children);
    for (const ObjectInfo &child : children) {
        const QHash<QString, QVariant> row = rows.value(child.objectId);
        ObjectHelper::OptionCache option;
        option.objectInfo = child;
        option.id = child.objectId;
        option.typeId = row.value(QStringLiteral("ТипДанных")).toULongLong();
        option.typeInfo = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("common_type"), option.typeId),
                                                  ObjectInfo(QStringLiteral("common_types")), true);
        option.isConst = row.value(QStringLiteral("Константа")).toBool();
        option.isSystem = row.value(QStringLiteral("СистемнаяОпция")).toBool();
        option.isStyle = row.value(QStringLiteral("СтилеваяОпция")).toBool();
        option.isHiddenForUser = row.value(QStringLiteral("НеОтображатьПользователю")).toBool();
        option.name = row.value(QStringLiteral("Псевдоним")).toString();
        option.comment = row.value(QStringLiteral("НазваниеОпции")).toString();
        option.description = option.comment;
        option.value = row.value(QStringLiteral("ЗначениеПоУмолчанию"));
        objectHelper->addOption(option);
    }
}

namespace {

void userCondition(const QString &table, quint64 userId, QStringList &conditions, QueryBindValueList &bindValues)
{
    if (userId != 0) {
        conditions.append(QStringLiteral("%1.Пользователь = :userId").arg(table));
        bindValues.append(QueryBindValue(QStringLiteral("userId"), QVariant::fromValue<quint64>(userId)));
    } else {
        conditions.append(QStringLiteral("%1.Пользователь IS NULL").arg(table));
    }
}

QVariantMap mapFromJson(const QString &text)
{
    return systemUtils ? systemUtils->variantMapFromJson(text) : QVariantMap();
}

QString mapToJson(const QVariantMap &map)
{
    return systemUtils ? systemUtils->variantMapToJson(map, true) : QString();
}

// One more row of a user's values (rows in the order of their ids): a name
// an earlier row already gave keeps that row's value.
void uniteRow(QVariantMap &values, const QVariantMap &row)
{
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (!values.contains(it.key()))
            values.insert(it.key(), it.value());
    }
}

// What a user's own row counts for: his values of the options that are not
// system options. A system option's value is the administrator's (the row
// of no user), whatever a row of the user says.
QVariantMap usersOwnValues(const QVariantMap &values)
{
    if (!objectHelper)
        return values;
    QVariantMap own = values;
    for (const QString &name : values.keys()) {
        if (own.contains(name) && objectHelper->getOptionCache(name).isSystem) {
            ZV_LOG(Log::Messages) << "ObjectDataHelper::A user's value of a system option left out" << name;
            own.remove(name);
        }
    }
    return own;
}

} // namespace

// The program reads the stored values itself: in privilege mode, so that
// the values apply whatever the user may read of the register (the
// administrator's export ban among them), and by a statement of its own,
// so that no unit a script may hold is left with the row of no user.
QVariantMap ObjectDataHelper::loadOptionsValues(quint64 userId, bool useCommonWhenEmpty, bool *ok)
{
    if (ok)
        *ok = false;
    ObjectDataUnit *unit = environmentValuesDataUnit.data();
    const DataHelper::DataUnit *dataUnit = unit ? unit->getDataUnit() : nullptr;
    if (!dataUnit || !queryExecutor)
        return QVariantMap();
    QStringList conditions;
    QueryBindValueList bindValues;
    userCondition(dataUnit->tableMetaAlias, userId, conditions, bindValues);
    const QString valuesColumn = QStringLiteral("СериализованныеЗначения");
    const QString text = QStringLiteral("SELECT %2.СериализованныеЗначения AS %5\nFROM %1.%2 AS %2\nWHERE %3\n"
                                        "ORDER BY %2.%4")
                             .arg(dataUnit->tableTypeMetaAlias, dataUnit->tableMetaAlias,
                                  conditions.join(QStringLiteral(" AND ")), dataUnit->tableIdMetaAlias, valuesColumn);
    const QueryExecutor::QueryResult result =
        queryExecutor->execQuery(text, QueryExecutor::QueryParams(3, QStringList{valuesColumn}), true, bindValues,
                                 QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (!result.result)
        return QVariantMap();
    if (result.isEmpty() && userId != 0 && useCommonWhenEmpty)
        return loadOptionsValues(0, true, ok);
    QVariantMap values;
    bool readable = true;
    for (const QVariant &record : result.records) {
        const QString serialized = result.getRecordValue(valuesColumn, record).toString();
        const QVariantMap row = mapFromJson(serialized);
        if (row.isEmpty() && !serialized.trimmed().isEmpty() && serialized.trimmed() != QLatin1String("{}"))
            readable = false;
        uniteRow(values, row);
    }
    if (ok)
        *ok = readable;
    return userId != 0 ? usersOwnValues(values) : values;
}

// The rows of no user and the user's own in one read, split by their user
// as loadOptionsValues reads each; false when the read failed (or there is
// no user: the rows of no user are then his too).
bool ObjectDataHelper::loadCommonAndOwnValues(quint64 userId, QVariantMap &common, QVariantMap &own)
{
    ObjectDataUnit *unit = environmentValuesDataUnit.data();
    const DataHelper::DataUnit *dataUnit = unit ? unit->getDataUnit() : nullptr;
    if (userId == 0 || !dataUnit || !queryExecutor)
        return false;
    const QString valuesColumn = QStringLiteral("СериализованныеЗначения");
    const QString userColumn = QStringLiteral("Пользователь");
    const QString text =
        QStringLiteral("SELECT %2.%4 AS %4, %2.%5 AS %5\nFROM %1.%2 AS %2\n"
                       "WHERE (%2.%5 IS NULL OR %2.%5 = :userId)\nORDER BY %2.%3")
            .arg(dataUnit->tableTypeMetaAlias, dataUnit->tableMetaAlias, dataUnit->tableIdMetaAlias, valuesColumn,
                 userColumn);
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        text, QueryExecutor::QueryParams(3, QStringList{valuesColumn, userColumn}), true,
        QueryBindValueList{QueryBindValue(QStringLiteral("userId"), QVariant::fromValue<quint64>(userId))},
        QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (!result.result)
        return false;
    QVariantMap commonRows;
    QVariantMap ownRows;
    for (const QVariant &record : result.records) {
        const QVariantMap row = mapFromJson(result.getRecordValue(valuesColumn, record).toString());
        if (result.getRecordValue(userColumn, record).toULongLong() == userId)
            uniteRow(ownRows, row);
        else
            uniteRow(commonRows, row);
    }
    common = commonRows;
    own = usersOwnValues(ownRows);
    return true;
}

void ObjectDataHelper::loadOptionsValuesAndSetOptions()
{
    if (!objectHelper)
        return;
    const quint64 userId = globalProjectSettings.getUser().id;
    QVariantMap common;
    QVariantMap own;
    if (!loadCommonAndOwnValues(userId, common, own)) {
        common = loadOptionsValues(0, true);
        own = loadOptionsValues(userId, false);
    }
    for (auto it = common.constBegin(); it != common.constEnd(); ++it)
        objectHelper->setOptionValue(it.key(), it.value());
    for (auto it = own.constBegin(); it != own.constEnd(); ++it)
        objectHelper->setOptionValue(it.key(), it.value());
    optionValuesRead = true;
    optionValuesUser = userId;
    commonOptionValues = common;
    ownOptionValues = userId != 0 ? own : common;

    // Options that refer to a dictionary store the record's uuid; in the
    // cache they hold its id.
    for (const ObjectHelper::OptionCache &option : objectHelper->getOptions()) {
        if (option.value.isNull() || option.value.userType() != QMetaType::QString ||
            option.typeInfo.tableMetaAlias.isEmpty() || !dataHelper || !queryExecutor)
            continue;
        const ObjectInfo table = objectHelper->getObjectByAlias(
            option.typeInfo.tableMetaAlias, ObjectInfo(QStringLiteral("dict_table")), ObjectInfo(QStringLiteral("dict_tables")));
        const DataHelper::DataUnit dataUnit = dataHelper->findDataUnit(objectHelper->getDataUnit(table, ObjectInfo()));
        const QString query = QStringLiteral("SELECT %2.%3 AS Код\nFROM %1.%2 AS %2\nWHERE %2.%4 = :optionUuid")
                                  .arg(dataUnit.tableTypeMetaAlias, dataUnit.tableMetaAlias,
                                       dataUnit.tableIdMetaAlias, dataUnit.tableUuidMetaAlias);
        const QueryExecutor::QueryResult result = queryExecutor->execQuery(
            query, QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}), false,
            QueryBindValueList{QueryBindValue(QStringLiteral("optionUuid"), option.value.toString())},
            QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
        if (!result.isEmpty())
            objectHelper->setOptionValue(option.name, result.getRecordValue(QStringLiteral("Код")));
    }
}

bool ObjectDataHelper::optionValuesAsRead(quint64 userId, QVariantMap *common, QVariantMap *own) const
{
    if (!optionValuesRead || optionValuesUser != userId)
        return false;
    if (common)
        *common = commonOptionValues;
    if (own)
        *own = ownOptionValues;
    return true;
}

ObjectDataHelper::RegisterWrite::RegisterWrite(ObjectDataHelper *helper, Register which)
{
    lockTableOf(!helper ? nullptr
                : which == FeatureValues ? helper->functionalFeatureValuesDataUnit.data()
                                         : helper->environmentValuesDataUnit.data());
}

ObjectDataHelper::RegisterWrite::RegisterWrite(ObjectDataUnit *unit)
{
    lockTableOf(unit);
}

void ObjectDataHelper::RegisterWrite::lockTableOf(ObjectDataUnit *unit)
{
    const DataHelper::DataUnit *dataUnit = unit ? unit->getDataUnit() : nullptr;
    if (!dataUnit || dataUnit->tableName.isEmpty() || !dbUtils)
        return;
    const auto quoted = [](QString name) {
        return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    };
    const QString table = dataUnit->schemaName.isEmpty()
                              ? quoted(dataUnit->tableName)
                              : quoted(dataUnit->schemaName) + QLatin1Char('.') + quoted(dataUnit->tableName);
    own = !dbUtils->isHaveTransaction();
    if (own && !dbUtils->startTransaction()) {
        own = false;
        return;
    }
    // The mode every write (and this lock) waits for, reads do not.
    held = dbUtils->execQuery(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table), nullptr, false);
    if (!held) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::The register is written without its lock" << table;
        if (own && dbUtils->isHaveTransaction())
            dbUtils->rollbackTransaction();
        own = false;
    }
}

ObjectDataHelper::RegisterWrite::~RegisterWrite()
{
    rollback();
}

void ObjectDataHelper::RegisterWrite::rollback()
{
    if (own && dbUtils && dbUtils->isHaveTransaction())
        dbUtils->rollbackTransaction();
    own = false;
}

bool ObjectDataHelper::RegisterWrite::commit()
{
    if (!own)
        return true;
    own = false;
    return dbUtils && dbUtils->isHaveTransaction() && dbUtils->commitTransaction();
}

void ObjectDataHelper::saveOptionValue(quint64 userId, const QString &optionName, const QVariant &value)
{
    if (userId != 0 && objectHelper && objectHelper->getOptionCache(optionName).isSystem) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::A system option's value is the administrator's, not saved "
                                      "in a user's values" << optionName;
        return;
    }
    if (!zvoptionvalues::refusal(optionName, QString(), value).isEmpty()) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::A value the option cannot take, not saved" << optionName
                                   << value.toString();
        return;
    }
    RegisterWrite write(this, RegisterWrite::OptionValues);
    bool ok = false;
    QVariantMap values = loadOptionsValues(userId, false, &ok);
    if (!ok) {
        // Written back, the one value would replace all the stored ones.
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::Option values not read, the value is not saved" << optionName;
        return;
    }
    values.insert(optionName, value);
    if (saveOptionsValues(userId, values).result == QLatin1String(zv::operationResultSuccess) && !write.commit())
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::The option value's save was not committed" << optionName;
}

ObjectOperationResult ObjectDataHelper::saveOptionsValues(quint64 userId, const QVariantMap &values)
{
    ObjectDataUnit *unit = environmentValuesDataUnit.data();
    if (!unit || !objectHelper)
        return ObjectOperationResult(QString::fromLatin1(zv::operationResultFail),
                                     QStringLiteral("Нет регистра значений параметров"));
    if (!unit->isRefreshed())
        unit->refresh(false);
    // The common values and the style ones are written together or not at
    // all, each row made once.
    RegisterWrite write(this, RegisterWrite::OptionValues);
    // A user's row holds no system option's value: that is the row of no
    // user's, the administrator's.
    const QVariantMap stored = userId != 0 ? usersOwnValues(values) : values;
    QVariantMap style;
    QVariantMap other;
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        (objectHelper->isStyleOption(it.key()) ? style : other).insert(it.key(), it.value());
    const ObjectOperationResult first = saveOptionsValues(userId, false, other);
    if (first.result != QLatin1String(zv::operationResultSuccess))
        return first;
    const ObjectOperationResult second = saveOptionsValues(userId, true, style);
    if (second.result == QLatin1String(zv::operationResultSuccess) && !write.commit())
        return ObjectOperationResult(QString::fromLatin1(zv::operationResultFail),
                                     QStringLiteral("Запись значений параметров не подтверждена сервером"));
    return second;
}

ObjectOperationResult ObjectDataHelper::saveOptionsValues(quint64 userId, bool isStyle, const QVariantMap &values)
{
    optionValuesRead = false;
    ObjectDataUnit *unit = environmentValuesDataUnit.data();
    if (!unit)
        return ObjectOperationResult(QString::fromLatin1(zv::operationResultFail),
                                     QStringLiteral("Нет регистра значений параметров"));
    const QList<FieldInfo> fields = fieldsWithValues(unit, QVariantMap{
        {QStringLiteral("Пользователь"), userIdValue(userId)},
        {QStringLiteral("СериализованныеЗначения"), mapToJson(values)},
        {QStringLiteral("СтилеваяОпция"), isStyle}});
    QStringList conditions;
    QueryBindValueList bindValues;
    userCondition(QStringLiteral("ЗначенияПараметровОкружения"), userId, conditions, bindValues);
    conditions.append(QStringLiteral("ЗначенияПараметровОкружения.СтилеваяОпция = :isStyle"));
    bindValues.append(QueryBindValue(QStringLiteral("isStyle"), isStyle));
    unit->refresh(conditions, bindValues, QStringList(), QStringList(), QStringList(), true);
    if (unit->getDataItemsCount() <= 0) {
        quint64 id = 0;
        return insertObject(unit->getDataPurpose(), id, fields, false);
    }
    // A user's row left without a value stays, empty: he changes his own
    // row, and the right to delete it is not his (a value he gave back the
    // system value leaves it empty).
    if (!values.isEmpty() || userId != 0)
        return updateObject(unit->getDataPurpose(), unit->getObjectDataItem(0, 100).id, fields, false);
    return deleteObject(unit->getDataPurpose(), unit->getObjectDataItem(0, 100).id, false);
}

void ObjectDataHelper::loadFunctionalFeatures()
{
    if (!objectHelper)
        return;
    objectHelper->clearFunctionalFeatures();
    const ObjectInfo parent(QStringLiteral("functional_features"));
    const QList<ObjectInfo> children = objectHelper->findObjectChilds(
        parent, ObjectInfo(QStringLiteral("functional_feature")), false, DBUtils::defaultConnectionName);
    const ObjectInfo boolType = objectHelper->getObjectByAlias(
        QStringLiteral("БулевыйТип"), ObjectInfo(QStringLiteral("common_type")), ObjectInfo(QStringLiteral("common_types")));
    const QHash<quint64, QHash<QString, QVariant>> rows = readMetaRecords(children);
    for (const ObjectInfo &child : children) {
        const QHash<QString, QVariant> row = rows.value(child.objectId);
        ObjectHelper::FunctionalFeatureCache feature;
        feature.objectInfo = child;
        feature.id = child.objectId;
        feature.typeInfo = objectHelper->getObject(QString(), boolType, ObjectInfo(QStringLiteral("common_types")), true);
        feature.name = row.value(QStringLiteral("ВнутреннееНаименование")).toString();
        feature.comment = row.value(QStringLiteral("Наименование")).toString();
        feature.description = row.value(QStringLiteral("Описание")).toString();
        feature.useAccessRights = row.value(QStringLiteral("УчитыватьПраваДоступа")).toBool();
        feature.value = row.value(QStringLiteral("ЗначениеПоУмолчанию")).toBool();
        objectHelper->addFunctionalFeature(feature);
    }
}

QVariantMap ObjectDataHelper::loadFunctionalFeaturesValues(bool *ok)
{
    if (ok)
        *ok = false;
    ObjectDataUnit *unit = functionalFeatureValuesDataUnit.data();
    if (!unit)
        return QVariantMap();
    // The first row read without a count first: only it is used.
    unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), false);
    if (!unit->getDataUnit())
        return QVariantMap();
    if (!unit->hasFirstRow(1)) {
        if (ok)
            *ok = true;
        return QVariantMap();
    }
    const QString text = unit->getObjectFieldView(QStringLiteral("СериализованныеЗначения"), 0);
    const QVariantMap values = mapFromJson(text);
    if (ok)
        *ok = !values.isEmpty() || text.trimmed().isEmpty() || text.trimmed() == QLatin1String("{}");
    return values;
}

void ObjectDataHelper::loadFunctionalFeaturesValuesAndSetFunctionalFeatures()
{
    if (!objectHelper)
        return;
    const QVariantMap values = loadFunctionalFeaturesValues();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        objectHelper->setFunctionalFeatureValue(it.key(), it.value().toBool());
}

void ObjectDataHelper::saveFunctionalFeatureValue(const QString &name, const QVariant &value)
{
    RegisterWrite write(this, RegisterWrite::FeatureValues);
    bool ok = false;
    QVariantMap values = loadFunctionalFeaturesValues(&ok);
    if (!ok) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::Feature values not read, the value is not saved" << name;
        return;
    }
    values.insert(name, value);
    if (saveFunctionalFeaturesValues(values).result == QLatin1String(zv::operationResultSuccess) && !write.commit())
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::The feature value's save was not committed" << name;
}

ObjectOperationResult ObjectDataHelper::saveFunctionalFeaturesValues(const QVariantMap &values)
{
    ObjectDataUnit *unit = functionalFeatureValuesDataUnit.data();
    if (!unit)
        return ObjectOperationResult(QString::fromLatin1(zv::operationResultFail),
                                     QStringLiteral("Нет регистра значений функциональных особенностей"));
    const QList<FieldInfo> fields =
        fieldsWithValues(unit, QVariantMap{{QStringLiteral("СериализованныеЗначения"), mapToJson(values)}});
    // Two first saves make one row.
    RegisterWrite write(this, RegisterWrite::FeatureValues);
    unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    ObjectOperationResult result;
    if (unit->getDataItemsCount() <= 0) {
        quint64 id = 0;
        result = insertObject(unit->getDataPurpose(), id, fields, false);
    } else {
        result = updateObject(unit->getDataPurpose(), unit->getObjectDataItem(0, 100).id, fields, false);
    }
    if (result.result == QLatin1String(zv::operationResultSuccess) && !write.commit())
        return ObjectOperationResult(QString::fromLatin1(zv::operationResultFail),
                                     QStringLiteral("Запись значений функциональных особенностей не подтверждена сервером"));
    return result;
}

// ---- caches prepared once the user is connected -------------------------------

void ObjectDataHelper::prepareCache()
{
    ZV_LOG(Log::Messages) << "ObjectDataHelper::Prepare cache";
    environmentValuesDataUnit = takeContentDataUnit(QStringLiteral("ЗначенияПараметровОкружения"),
                                                    QStringLiteral("register_table"), QStringLiteral("register_tables"));
    // The options and features made anew from their defaults, read again
    // here: an option an administrator set while the login window waited
    // (after init read them) counts for this login.
    loadOptions();
    loadOptionsValuesAndSetOptions();
    functionalFeatureValuesDataUnit =
        takeContentDataUnit(QStringLiteral("ЗначенияФункциональныхОсобенностей"), QStringLiteral("register_table"),
                            QStringLiteral("register_tables"));
    loadFunctionalFeatures();
    loadFunctionalFeaturesValuesAndSetFunctionalFeatures();
    openDocumentsDataUnit = takeContentDataUnit(QStringLiteral("ОткрытыеДокументы"), QStringLiteral("dict_table"),
                                                QStringLiteral("dict_tables"));

    readChangesHistorySettings();
    objectActionsDataUnit = takeContentDataUnit(QStringLiteral("ДействияНадОбъектами"), QStringLiteral("dict_table"),
                                                QStringLiteral("dict_tables"));
}

// ---- change-history fields and object actions ----------------------------------

bool ObjectDataHelper::readChangesHistorySettings()
{
    changesHistorySettings.clear();
    changesHistoryReadFailed = false;
    if (!objectHelper || !queryExecutor)
        return true;
    const ObjectInfo settings = objectHelper->getObjectByAlias(QStringLiteral("НастройкаВеденияИсторииИзменений"),
                                                               ObjectInfo(QStringLiteral("dict_table")),
                                                               ObjectInfo(QStringLiteral("dict_tables")));
    ObjectDataUnit *unit = getContentDataUnit(settings, ObjectInfo(), ObjectInfo());
    if (!unit)
        return true;
    if (!unit->isRefreshed())
        unit->refresh(false);
    const DataHelper::DataUnit *dataUnit = unit->getDataUnit();
    if (!dataUnit) {
        deleteObjectDataUnit(unit, false, true);
        return true;
    }
    // One statement whose failure is known: a unit reloaded by a statement
    // that failed holds no row, and with no settings every configured
    // object is taken for one without history for the whole session (no
    // record saved in it keeps its creator or its dates).
    const QStringList names{QStringLiteral("ПсевдонимСущности"), QStringLiteral("ПолеДатыСоздания"),
                            QStringLiteral("ПолеСоздателя"), QStringLiteral("ПолеДатыРедактирования"),
                            QStringLiteral("ПолеРедактора")};
    QStringList columns;
    for (const QString &name : names)
        columns << QStringLiteral("%1.%2 AS %2").arg(dataUnit->tableMetaAlias, name);
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT %3\nFROM %1.%2 AS %2\nORDER BY %2.%4")
            .arg(dataUnit->tableTypeMetaAlias, dataUnit->tableMetaAlias, columns.join(QStringLiteral(", ")),
                 dataUnit->tableIdMetaAlias),
        QueryExecutor::QueryParams(3, names), false, QueryBindValueList(), QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    deleteObjectDataUnit(unit, false, true);
    if (!result.result) {
        changesHistoryReadFailed = true;
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::The change-history settings were not read";
        return false;
    }
    for (const QVariant &record : result.records) {
        const auto text = [&result, &record](const char *name) {
            return result.getRecordView(QString::fromUtf8(name), record).toString();
        };
        changesHistorySettings.insert(text("ПсевдонимСущности"),
                                      QVariantMap{{QStringLiteral("creatingDateField"), text("ПолеДатыСоздания")},
                                                  {QStringLiteral("creatorField"), text("ПолеСоздателя")},
                                                  {QStringLiteral("editingDateField"), text("ПолеДатыРедактирования")},
                                                  {QStringLiteral("editorField"), text("ПолеРедактора")}});
    }
    return true;
}


QString ObjectDataHelper::entityName(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo)
{
    if (!objectHelper)
        return QString();
    return QStringLiteral("%1.%2").arg(
        objectHelper->fillObjectTableTypeAlias(objectInfo, parentObjectInfo, false, DBUtils::defaultConnectionName),
        objectHelper->fillObjectAlias(objectInfo, parentObjectInfo, false, DBUtils::defaultConnectionName));
}

bool ObjectDataHelper::getChangesHistoryFieldsForObject(const ObjectInfo &objectInfo,
                                                        const ObjectInfo &parentObjectInfo,
                                                        QString &creatingDateField, QString &creatorField,
                                                        QString &editingDateField, QString &editorField)
{
    // Settings whose read failed are read again first; while the read
    // fails, an object's answer is given but not kept.
    const bool settingsRead = !changesHistoryReadFailed || readChangesHistorySettings();
    const QString entity = entityName(objectInfo, parentObjectInfo);
    QVariant kept = changesHistorySettings.value(entity);
    if (!changesHistorySettings.contains(entity) && objectHelper) {
        const FieldInfo description = objectHelper->getObject(entity, objectInfo, parentObjectInfo, true);
        // An object that keeps no history is kept as such (an invalid
        // entry) until the cache is made again, as one that keeps it: every
        // record written asks.
        if (description.properties.contains(QStringLiteral("ps")) &&
            description.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("logchanges")))
            kept = QVariantMap{{QStringLiteral("creatingDateField"), QStringLiteral("ДатаСоздания")},
                               {QStringLiteral("creatorField"), QStringLiteral("СозданоПользователем")},
                               {QStringLiteral("editingDateField"), QStringLiteral("ДатаИзменения")},
                               {QStringLiteral("editorField"), QStringLiteral("ИзмененоПользователем")}};
        else
            kept = QVariant();
        if (settingsRead)
            changesHistorySettings.insert(entity, kept);
    }
    if (!kept.isValid())
        return false;
    const QVariantMap fields = kept.toMap();
    creatingDateField = fields.value(QStringLiteral("creatingDateField")).toString();
    creatorField = fields.value(QStringLiteral("creatorField")).toString();
    editingDateField = fields.value(QStringLiteral("editingDateField")).toString();
    editorField = fields.value(QStringLiteral("editorField")).toString();
    return true;
}

QVariantList ObjectDataHelper::getObjectActionsForObject(const ObjectInfo &objectInfo,
                                                         const ObjectInfo &parentObjectInfo, const QString &actionType)
{
    QVariantList actions;
    ObjectDataUnit *unit = objectActionsDataUnit.data();
    if (!unit)
        return actions;
    const QString entity = entityName(objectInfo, parentObjectInfo);
    ZV_LOG(Log::ObjectsData) << "ObjectDataHelper::Get object actions for" << entity << "type" << actionType;
    unit->refresh(QStringList{QStringLiteral("ДействияНадОбъектами.Объект = :object"),
                              QStringLiteral("ДействияНадОбъектами.ТипДействия ILIKE '%' || :action_type || '%'")},
                  QueryBindValueList{QueryBindValue(QStringLiteral("object"), entity),
                                     // A null text would bind as NULL and match nothing;
                                     // an empty type matches every action.
                                     QueryBindValue(QStringLiteral("action_type"),
                                                    actionType.isNull() ? QStringLiteral("") : actionType)},
                  QStringList(), QStringList(), QStringList(), true);
    const QString descriptionField = unit->getObjectField(QStringLiteral("Примечение")).isEmpty()
                                         ? QStringLiteral("Примечание")
                                         : QStringLiteral("Примечение");
    for (int i = 0; i < unit->getDataItemsCount(); ++i)
        actions.append(QVariantMap{
            {QStringLiteral("caption"), unit->getObjectFieldValue(QStringLiteral("Действие"), i)},
            {QStringLiteral("image"), unit->getObjectFieldValue(QStringLiteral("Картинка"), i)},
            {QStringLiteral("scriptName"),
             QStringLiteral("%1.%2").arg(unit->getObjectFieldView(QStringLiteral("НаименованиеСкриптаДействия"), i),
                                         unit->getObjectFieldView(QStringLiteral("РасширениеСкриптаДействия"), i))},
            {QStringLiteral("description"), unit->getObjectFieldValue(descriptionField, i)}});
    return actions;
}

// ---- record locks --------------------------------------------------------------
//
// The rows of "ОткрытыеДокументы" are read, taken and released in privileged
// mode: every user must see every lock, also one that may not read the
// dictionary, and a lock is a row of its own for the record (the dictionary
// is unique on table alias and record uuid). Taking a lock is one statement
// that inserts the row, or takes it over when it is this user's own or
// stale, and answers the id only when this session now holds it; two
// clients asking at once can therefore never both hold the lock, and
// renewing a lock rewrites its row instead of adding one. A lock lapses by
// the database clock: a row renewed more than liveLockSeconds ago, dated
// after the clock, or without a time (no client of the platform writes such
// rows: every lock is stamped now()), is stale and taken over. The rows are the platform's:
// no user writes them (zvmetaquery::isPlatformWrittenTable).

namespace {

// A lock is live while it was renewed within this many seconds.
const int liveLockSeconds = 90;
// Locks older than this are cleared at start-up.
const int oldLockSeconds = 1800;

QString quotedIdentifier(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The physical names of the lock dictionary, from its data unit's fields.
struct LockTable
{
    QString table;
    QString id, tableAlias, recordUuid, hostName, osUser, appUser, accessTime;
    // The program instance holding the lock; empty on a database whose
    // dictionary has no such field yet (then host and users name the holder).
    QString instance;
    bool valid = false;
};

// Read from the metabase, not from a data unit: a user without rights on
// the dictionary gets no unit of it, yet must see and take locks.
LockTable lockTableOf()
{
    LockTable t;
    if (!objectHelper)
        return t;
    const ObjectHelper::ObjectInfo table =
        objectHelper->getObjectByAlias(QStringLiteral("ОткрытыеДокументы"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    if (table.isEmpty())
        return t;
    const QString purpose = objectHelper->getUniqueDataUnit(table, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
    const QList<FieldInfo> fields =
        objectHelper->getObjectFields(ObjectHelper::ObjectInfo(purpose, table.objectId, 0), QStringList(), QStringList());
    const auto fieldOf = [&fields](const QString &alias) {
        for (const FieldInfo &field : fields) {
            if (field.fieldMetaAlias == alias)
                return field;
        }
        return FieldInfo(QString(), QVariant(), QString(), QString());
    };
    const auto column = [&fieldOf, &t](const char *alias, QString &target) {
        const FieldInfo field = fieldOf(QString::fromUtf8(alias));
        if (field.fieldName.isEmpty())
            return false;
        target = quotedIdentifier(field.fieldName);
        if (t.table.isEmpty() && !field.tableName.isEmpty())
            t.table = quotedIdentifier(field.tableSchema.isEmpty() ? QStringLiteral("s_content") : field.tableSchema)
                      + QLatin1Char('.') + quotedIdentifier(field.tableName);
        return true;
    };
    t.valid = column("ПсевдонимТаблицы", t.tableAlias) && column("УуидЗаписиТаблицы", t.recordUuid)
              && column("ИмяУзла", t.hostName) && column("СистемноеИмяПользователя", t.osUser)
              && column("ИмяПользователяБазыДанных", t.appUser) && column("ВремяДоступа", t.accessTime)
              && !t.table.isEmpty();
    const FieldInfo instance = fieldOf(QStringLiteral("ЭкземплярПрограммы"));
    if (!instance.fieldName.isEmpty())
        t.instance = quotedIdentifier(instance.fieldName);
    const FieldInfo id = fieldOf(QStringLiteral("Код"));
    t.id = quotedIdentifier(id.fieldName.isEmpty() ? QStringLiteral("id") : id.fieldName);
    return t;
}

QueryExecutor::QueryResult runLockQuery(const QString &sql, int columns, const QueryBindValueList &bindValues)
{
    if (!queryExecutor)
        return QueryExecutor::QueryResult();
    return queryExecutor->execQuery(QStringLiteral("NATIVE ") + sql, QueryExecutor::QueryParams(1, columns), true,
                                    bindValues, QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
}

// The bind values naming this client: host, OS user, application user and
// this program instance.
QueryBindValueList holderValues()
{
    const HostInfo host = globalProjectSettings.getHost();
    return QueryBindValueList{QueryBindValue(QStringLiteral("zvLockHost"), host.hostName),
                              QueryBindValue(QStringLiteral("zvLockOsUser"), host.userName),
                              QueryBindValue(QStringLiteral("zvLockAppUser"), globalProjectSettings.getUser().appName),
                              QueryBindValue(QStringLiteral("zvLockInstance"), ObjectDataHelper::lockInstanceId())};
}

// The condition "the row's holder is this client" on the columns of t (the
// row alias prefix, e.g. "l.", or empty), null-safe: a client without an
// application name still owns its lock.
QString holderIs(const LockTable &t, const QString &prefix)
{
    QString condition = QStringLiteral("%1%2 IS NOT DISTINCT FROM :zvLockHost AND %1%3 IS NOT DISTINCT FROM :zvLockOsUser "
                                       "AND %1%4 IS NOT DISTINCT FROM :zvLockAppUser")
                            .arg(prefix, t.hostName, t.osUser, t.appUser);
    if (!t.instance.isEmpty())
        condition += QStringLiteral(" AND %1%2 IS NOT DISTINCT FROM :zvLockInstance").arg(prefix, t.instance);
    return condition;
}

// A statement binds only the values it names.
QueryBindValueList usedValues(const QString &sql, const QueryBindValueList &values)
{
    QueryBindValueList used;
    for (const QueryBindValue &value : values) {
        if (sql.contains(QLatin1Char(':') + value.name()))
            used << value;
    }
    return used;
}

QString tableAliasOf(const ObjectHelper::ObjectInfo &objectInfo)
{
    return objectHelper ? objectHelper->fillObjectAlias(objectInfo, ObjectHelper::ObjectInfo(), false,
                                                        DBUtils::defaultConnectionName)
                        : QString();
}

} // namespace

QString ObjectDataHelper::lockInstanceId()
{
    static const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return id;
}

QString ObjectDataHelper::checkLockTableItem(const ObjectInfo &objectInfo, const QString &recordUuid,
                                             quint64 &lockId, bool &sameUser)
{
    lockId = 0;
    const LockTable t = lockTableOf();
    if (!t.valid || !objectHelper)
        return QString();
    // The newest row decides (with the unique key there is only one).
    const QueryExecutor::QueryResult rows = runLockQuery(
        QStringLiteral("SELECT %1, %2, %3, %4, COALESCE(%5 >= now() - make_interval(secs => %6) AND %5 <= "
                       "clock_timestamp(), FALSE) FROM %7 "
                       "WHERE %8 = :zvLockTable AND %9 = :zvLockRecord ORDER BY %5 DESC NULLS LAST LIMIT 1")
            .arg(t.id, t.hostName, t.osUser, t.appUser, t.accessTime, QString::number(liveLockSeconds), t.table,
                 t.tableAlias, t.recordUuid),
        5,
        QueryBindValueList{QueryBindValue(QStringLiteral("zvLockTable"), tableAliasOf(objectInfo)),
                           QueryBindValue(QStringLiteral("zvLockRecord"), recordUuid)});
    if (!rows.result || rows.isEmpty())
        return QString();
    const QVariant row = rows.records.first();
    lockId = rows.getRecordValue(0, row).toULongLong();
    const QString hostName = rows.getRecordValue(1, row).toString();
    const QString userName = rows.getRecordValue(2, row).toString();
    const QString appName = rows.getRecordValue(3, row).toString();
    const QVariant live = rows.getRecordValue(4, row);
    const HostInfo host = globalProjectSettings.getHost();
    if (hostName == host.hostName && userName == host.userName &&
        appName == globalProjectSettings.getUser().appName) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::OpenDocuments::Same user reopen document";
        sameUser = true;
    }
    // A lock without a time lapses like an old one: its age cannot be told
    // by the database clock.
    if (live.toBool() || live.toString() == QLatin1String("t")) {
        // Plain text (the names come from other clients and show as they
        // are), one line each.
        return QStringLiteral("Запись редактируется другим пользователем:\n Имя узла: %1,\n Системное имя "
                              "пользователя: %2,\n Имя пользователя базы данных: %3.")
            .arg(hostName, userName, appName);
    }
    return QString();
}

QStringList ObjectDataHelper::liveLockHolders(const QString &tableAlias)
{
    QStringList holders;
    const LockTable t = lockTableOf();
    if (!t.valid || tableAlias.isEmpty())
        return holders;
    const QueryExecutor::QueryResult rows = runLockQuery(
        QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = :zvLockTable AND %6 >= now() - "
                       "make_interval(secs => %7) AND %6 <= clock_timestamp() ORDER BY %6, %8")
            .arg(t.hostName, t.osUser, t.appUser, t.table, t.tableAlias, t.accessTime,
                 QString::number(liveLockSeconds), t.id),
        3, QueryBindValueList{QueryBindValue(QStringLiteral("zvLockTable"), tableAlias)});
    if (!rows.result)
        return holders;
    for (const QVariant &row : rows.records) {
        // The names come from other clients and go into rich text.
        const QString holder = QStringLiteral("Имя узла: <b>%1</b>, системное имя пользователя: <b>%2</b>, имя "
                                              "пользователя базы данных: <b>%3</b>")
                                   .arg(rows.getRecordValue(0, row).toString().toHtmlEscaped(),
                                        rows.getRecordValue(1, row).toString().toHtmlEscaped(),
                                        rows.getRecordValue(2, row).toString().toHtmlEscaped());
        if (!holders.contains(holder))
            holders << holder;
    }
    return holders;
}

bool ObjectDataHelper::lockTableItem(const ObjectInfo &objectInfo, const QString &recordUuid, quint64 &lockId,
                                     bool *failed)
{
    if (failed)
        *failed = false;
    const LockTable t = lockTableOf();
    if (!t.valid || !objectHelper || recordUuid.isEmpty())
        return false;
    QueryBindValueList values = holderValues();
    values << QueryBindValue(QStringLiteral("zvLockTable"), tableAliasOf(objectInfo))
           << QueryBindValue(QStringLiteral("zvLockRecord"), recordUuid);
    // Inserted, or taken over when the row is this client's own (the same
    // program instance; names compared null-safely) or stale; no row comes
    // back when another client, or another instance of the same user, holds
    // a live lock.
    const QString instanceColumn = t.instance.isEmpty() ? QString() : QStringLiteral(", ") + t.instance;
    const QString instanceValue = t.instance.isEmpty() ? QString() : QStringLiteral(", :zvLockInstance");
    const QString instanceSet =
        t.instance.isEmpty() ? QString() : QStringLiteral(", %1 = EXCLUDED.%1").arg(t.instance);
    const QString sql =
        QStringLiteral("INSERT INTO %1 AS l (%2, %3, %4, %5, %6, %7%10) VALUES (:zvLockTable, :zvLockRecord, :zvLockHost, "
                       ":zvLockOsUser, :zvLockAppUser, now()%11) ON CONFLICT (%2, %3) DO UPDATE SET %4 = EXCLUDED.%4, "
                       "%5 = EXCLUDED.%5, %6 = EXCLUDED.%6, %7 = EXCLUDED.%7%12 WHERE (%13) OR l.%7 IS NULL "
                       "OR l.%7 < now() - make_interval(secs => %8) OR l.%7 > clock_timestamp() "
                       "RETURNING l.%9")
            .arg(t.table, t.tableAlias, t.recordUuid, t.hostName, t.osUser, t.appUser, t.accessTime,
                 QString::number(liveLockSeconds), t.id)
            .arg(instanceColumn, instanceValue, instanceSet, holderIs(t, QStringLiteral("l.")));
    const QueryExecutor::QueryResult taken = runLockQuery(sql, 1, usedValues(sql, values));
    if (failed)
        *failed = !taken.result;
    if (!taken.result || taken.isEmpty()) {
        ZV_LOG(Log::ObjectsData) << "ObjectDataHelper::Record lock not taken" << recordUuid << taken.errorStr;
        return false;
    }
    lockId = taken.getRecordValue(0).toULongLong();
    return lockId != 0;
}

bool ObjectDataHelper::unlockTableItem(quint64 lockId)
{
    const LockTable t = lockTableOf();
    if (!t.valid || lockId == 0)
        return false;
    // Only this client's own lock is released: a lock of another instance
    // of the same user stays.
    QueryBindValueList values = holderValues();
    values << QueryBindValue(QStringLiteral("zvLockId"), QVariant::fromValue<quint64>(lockId));
    const QString sql =
        QStringLiteral("DELETE FROM %1 WHERE %2 = :zvLockId AND %3 RETURNING %2").arg(t.table, t.id, holderIs(t, QString()));
    const QueryExecutor::QueryResult released = runLockQuery(sql, 1, usedValues(sql, values));
    return released.result && !released.isEmpty();
}

namespace {
// The file of the instances whose locks their end could not release, one
// identifier a line, in the user's local data of the program.
QString leftLocksFile()
{
    const QString dir = systemUtils ? systemUtils->getUserAppLocalDataDirPath(true) : QString();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/left-locks.txt");
}

QStringList leftLockInstances()
{
    QFile file(leftLocksFile());
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList instances;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString instance = QString::fromUtf8(line).trimmed();
        if (!instance.isEmpty() && !instances.contains(instance))
            instances << instance;
    }
    return instances;
}
} // namespace

void ObjectDataHelper::unlockCurrentTableItems()
{
    const LockTable t = lockTableOf();
    if (!t.valid)
        return;
    // This instance's locks only: another instance of the same user keeps
    // its own.
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.table, holderIs(t, QString()));
    if (!runLockQuery(sql, 0, usedValues(sql, holderValues())).result && !t.instance.isEmpty()) {
        QStringList left = leftLockInstances();
        if (!left.contains(lockInstanceId()))
            left << lockInstanceId();
        noteLeftLocks(left);
    }
}


void ObjectDataHelper::noteLeftLocks(const QStringList &instances)
{
    const QString path = leftLocksFile();
    if (path.isEmpty())
        return;
    if (instances.isEmpty()) {
        QFile::remove(path);
        return;
    }
    ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::Record locks left for the next start" << instances;
    QString error;
    if (!FileWriter::writeFile(path, instances.join(QLatin1Char('\n')).toUtf8() + '\n', &error, FileWriter::Private))
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::The left record locks could not be noted" << error;
}

void ObjectDataHelper::unlockOldTableItems()
{
    const LockTable t = lockTableOf();
    if (!t.valid)
        return;
    // The locks of this user's instances that could not release them at
    // their end: the identifiers name them alone (another instance of the
    // user keeps its own).
    const QStringList left = t.instance.isEmpty() ? QStringList() : leftLockInstances();
    QStringList kept;
    for (const QString &instance : left) {
        const HostInfo host = globalProjectSettings.getHost();
        const QueryExecutor::QueryResult released = runLockQuery(
            QStringLiteral("DELETE FROM %1 WHERE %2 = :zvLockInstance AND %3 IS NOT DISTINCT FROM :zvLockHost AND %4 IS "
                           "NOT DISTINCT FROM :zvLockOsUser")
                .arg(t.table, t.instance, t.hostName, t.osUser),
            0,
            QueryBindValueList{QueryBindValue(QStringLiteral("zvLockInstance"), instance),
                               QueryBindValue(QStringLiteral("zvLockHost"), host.hostName),
                               QueryBindValue(QStringLiteral("zvLockOsUser"), host.userName)});
        if (!released.result)
            kept << instance;
    }
    if (!left.isEmpty())
        noteLeftLocks(kept);
    runLockQuery(QStringLiteral("DELETE FROM %1 WHERE %2 IS NULL OR %2 < now() - make_interval(secs => %3) OR %2 > "
                                "clock_timestamp()")
                     .arg(t.table, t.accessTime, QString::number(oldLockSeconds)),
                 0, QueryBindValueList());
}
