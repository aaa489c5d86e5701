// Inserting, updating and deleting records through the SQL templates that
// every registered data unit carries. Values are always bound by field name;
// the caller owns the transaction.
#include "objectdatahelper.h"

#include "datahelper.h"
#include "dbutils.h"
#include "log.h"
#include "queryexecutor.h"

#include <QSet>

namespace {

const QString haveUniques = QStringLiteral("haveUniques");
const QString haveLinks = QStringLiteral("haveLinks");

QString templateText(const QString &text)
{
    return objectHelper ? objectHelper->setTemplatesToQuery(text) : text;
}

bool takesCast(const FieldInfo &field)
{
    return FieldInfo::isComplexType(field.fieldType.editType) && !field.currentValue.isNull() &&
           !field.currentType.isEmpty();
}

QString castOf(const FieldInfo &field)
{
    return takesCast(field) ? QStringLiteral("::%1").arg(field.currentType) : QString();
}

QVariant bindValueOf(const FieldInfo &field)
{
    const QString editType = objectHelper ? objectHelper->getTypeEditTypeByAlias(field.currentType) : QString();
    return FieldInfo::convertFieldValueForBind(field.currentValue, field, editType);
}

bool inQueryFields(const DataHelper::DataUnit &dataUnit, const FieldInfo &field)
{
    for (const FieldInfo &queryField : dataUnit.queryFields) {
        if (queryField.fieldName == field.fieldName)
            return true;
    }
    return false;
}

// The "uuid" field goes in even when the data unit does not list it, so
// that a caller can choose the record's uuid.
bool isSpecialUuid(const FieldInfo &field, bool acceptRussianAlias)
{
    if (field.fieldName != QLatin1String("uuid") || field.currentValue.toString().isEmpty())
        return false;
    return field.fieldMetaAlias.isEmpty() || field.fieldMetaAlias == QLatin1String("uuid") ||
           (acceptRussianAlias && field.fieldMetaAlias == QStringLiteral("УУИД"));
}

bool isSpecialId(const FieldInfo &field)
{
    return field.fieldName == QLatin1String("id") && field.currentValue.toULongLong() != 0;
}

void addCaption(QMap<QString, QString> &aliasFields, const QString &dataPurpose, const FieldInfo &field)
{
    if (!aliasFields.contains(field.fieldName) && dataHelper)
        aliasFields.insert(field.fieldName,
                           dataHelper->fillFieldCaptionForErrorMessages(dataPurpose, field.fieldMetaAlias));
}

QueryExecutor::QueryResult runStatement(const QString &statement, int resultType,
                                        const QMap<QString, QString> &aliasFields, const QString &skippedError,
                                        const QueryBindValueList &bindValues, bool isPrivilegeMode)
{
    QueryExecutor::QueryParams params = resultType == 1 ? QueryExecutor::QueryParams(1, 1)
                                                        : QueryExecutor::QueryParams(resultType);
    params.setCustomErrorMessageParams(aliasFields, QStringList{skippedError});
    if (!queryExecutor)
        return QueryExecutor::QueryResult();
    return queryExecutor->execQuery(statement, params, isPrivilegeMode, bindValues, QueryBindValueList(), false,
                                    false, DBUtils::defaultConnectionName);
}

void signalUniques(const DataHelper::DataUnit &dataUnit, const QMap<QString, QString> &aliasFields,
                   const QueryExecutor::QueryResult &result)
{
    if (result.customErrorKind == haveUniques && objectDataHelper)
        emit objectDataHelper->showErrorMessageWithUniques(dataUnit.queryFields, aliasFields,
                                                           result.lastErrorStrings);
}

// An UPDATE or DELETE that ran but changed fewer rows than it was meant to
// did not do its work: the record is gone (a concurrent delete, a wrong id)
// or the user's record filter leaves it out. It answers a failure that says
// so instead of "SUCCESS".
ObjectOperationResult notChanged(const QString &message, const QList<quint64> &objectIds, int rowsAffected)
{
    QStringList ids;
    for (quint64 id : objectIds)
        ids.append(QString::number(id));
    ObjectOperationResult result = objectDataResult(false);
    result.errorMessage = message;
    result.detailErrorMessage = QStringLiteral("Код записи: %1. Изменено записей: %2 из %3.")
                                    .arg(ids.join(QStringLiteral(", ")))
                                    .arg(rowsAffected)
                                    .arg(objectIds.size());
    result.properties.insert(QStringLiteral("rowsAffected"), rowsAffected);
    return result;
}

const QString notUpdatedText = QStringLiteral("Запись не сохранена: она удалена или недоступна для изменения.");
const QString notDeletedText = QStringLiteral("Запись не удалена: она уже удалена или недоступна для удаления.");

// One row of a multi-row insert: its columns, its value entries and binds.
struct InsertRow
{
    QStringList columns;
    QStringList values;
    QueryBindValueList bindValues;
};

ObjectOperationResult insertRows(const QString &dataPurpose, const DataHelper::DataUnit &dataUnit,
                                 const QString &insertTemplate, const QList<InsertRow> &rows,
                                 const QMap<QString, QString> &aliasFields, bool isPrivilegeMode,
                                 const char *logText, QList<quint64> &objectIds)
{
    Q_UNUSED(dataPurpose)
    if (insertTemplate.isEmpty() || rows.isEmpty()) {
        ZV_LOG(Log::MetaQueries) << logText << QString();
        return objectDataResult(false);
    }
    // Rows with different column lists must not share one statement: the
    // values of one would land in the columns of another. Consecutive rows
    // with equal columns form one statement each, in row order.
    QList<quint64> newIds;
    int first = 0;
    while (first < rows.size()) {
        int last = first;
        while (last + 1 < rows.size() && rows.at(last + 1).columns == rows.at(first).columns)
            ++last;
        QStringList valueLists;
        QueryBindValueList bindValues;
        for (int i = first; i <= last; ++i) {
            valueLists.append(rows.at(i).values.join(QLatin1Char(',')));
            bindValues.append(rows.at(i).bindValues);
        }
        const QString statement = QString(insertTemplate)
                                      .replace(QStringLiteral("%1"), rows.at(first).columns.join(QLatin1Char(',')))
                                      .replace(QStringLiteral("%2"), valueLists.join(QStringLiteral("),(")));
        ZV_LOG(Log::MetaQueries) << logText << statement;
        const QueryExecutor::QueryResult result =
            runStatement(statement, 1, aliasFields, haveUniques, bindValues, isPrivilegeMode);
        if (result.isEmpty()) {
            signalUniques(dataUnit, aliasFields, result);
            return objectDataResult(false);
        }
        for (const QVariant &record : result.records)
            newIds.append(result.getRecordValue(0, record).toULongLong());
        first = last + 1;
    }
    objectIds.append(newIds);
    return objectDataResult(true);
}

InsertRow makeInsertRow(const QString &dataPurpose, const DataHelper::DataUnit &dataUnit,
                        const QList<FieldInfo> &fields, int rowNumber, QMap<QString, QString> &aliasFields)
{
    InsertRow row;
    for (const FieldInfo &field : fields) {
        if (!inQueryFields(dataUnit, field) && !isSpecialId(field) && !isSpecialUuid(field, false))
            continue;
        const QString bindName = QStringLiteral("%1_%2").arg(field.fieldName).arg(rowNumber);
        addCaption(aliasFields, dataPurpose, field);
        row.columns.append(field.fieldMetaAlias);
        row.values.append(QStringLiteral(":%1%2").arg(bindName, castOf(field)));
        row.bindValues.append(QueryBindValue(bindName, bindValueOf(field)));
    }
    return row;
}

} // namespace

ObjectOperationResult ObjectDataHelper::insertObject(const QString &dataPurpose, quint64 &objectId,
                                                     const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode)
{
    return insertObjectFunction(dataPurpose, objectId, fieldInfos, isPrivilegeMode);
}

ObjectOperationResult ObjectDataHelper::insertObjectWithUUID(const QString &dataPurpose, quint64 &objectId,
                                                             const QList<FieldInfo> &fieldInfos,
                                                             bool isPrivilegeMode)
{
    return insertObjectWithUUIDFunction(dataPurpose, objectId, fieldInfos, isPrivilegeMode);
}

ObjectOperationResult ObjectDataHelper::insertObjects(const QString &dataPurpose, QList<quint64> &objectIds,
                                                      const QList<QList<FieldInfo>> &rows, bool isPrivilegeMode)
{
    return insertObjectsFunction(dataPurpose, objectIds, rows, isPrivilegeMode);
}

ObjectOperationResult ObjectDataHelper::insertObjectsWithDataFields(
    const QString &dataPurpose, QList<quint64> &objectIds,
    const QList<QHash<uint, ObjectDataUnit::DataItem::DataField>> &rows, const QHash<QString, uint> &fieldIndexes,
    const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode)
{
    return insertObjectsWithDataFieldsFunction(dataPurpose, objectIds, rows, fieldIndexes, fieldInfos,
                                               isPrivilegeMode);
}

ObjectOperationResult ObjectDataHelper::updateObject(const QString &dataPurpose, quint64 objectId,
                                                     const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode)
{
    return updateObjectFunction(dataPurpose, objectId, fieldInfos, isPrivilegeMode);
}

ObjectOperationResult ObjectDataHelper::deleteObject(const QString &dataPurpose, quint64 objectId,
                                                     bool isPrivilegeMode)
{
    return deleteObjectFunction(dataPurpose, objectId, isPrivilegeMode);
}

ObjectOperationResult ObjectDataHelper::deleteObjects(const QString &dataPurpose, const QList<quint64> &objectIds,
                                                      bool isPrivilegeMode)
{
    return deleteObjectsFunction(dataPurpose, objectIds, isPrivilegeMode);
}

ObjectOperationResult ObjectDataHelper::insertObjectInternal(const QString &dataPurpose, quint64 &objectId,
                                                             const QList<FieldInfo> &fieldInfos,
                                                             bool isPrivilegeMode)
{
    const DataHelper::DataUnit dataUnit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    QString statement = templateText(dataUnit.insertQuery);
    QMap<QString, QString> aliasFields;
    QueryBindValueList bindValues;
    if (!statement.isEmpty() && objectDataHelper) {
        for (const FieldInfo &field : objectDataHelper->makeFieldsForDB(fieldInfos)) {
            if (!inQueryFields(dataUnit, field) && !isSpecialUuid(field, true))
                continue;
            addCaption(aliasFields, dataPurpose, field);
            bindValues.append(QueryBindValue(field.fieldName, bindValueOf(field)));
            if (takesCast(field)) {
                const QString placeholder = QStringLiteral(":%1").arg(field.fieldName);
                for (const QString &next : {QStringLiteral(","), QStringLiteral(")")})
                    statement.replace(placeholder + next, placeholder + castOf(field) + next);
            }
        }
    }
    ZV_LOG(Log::MetaQueries) << "ObjectDataHelper::Insert object, query:" << statement;
    if (statement.isEmpty())
        return objectDataResult(false);
    const QueryExecutor::QueryResult result =
        runStatement(statement, 1, aliasFields, haveUniques, bindValues, isPrivilegeMode);
    if (!result.isEmpty()) {
        objectId = result.getRecordValue(0).toULongLong();
        return objectDataResult(true);
    }
    signalUniques(dataUnit, aliasFields, result);
    return objectDataResult(false);
}

ObjectOperationResult ObjectDataHelper::insertObjectWithUUIDInternal(const QString &dataPurpose, quint64 &objectId,
                                                                     const QList<FieldInfo> &fieldInfos,
                                                                     bool isPrivilegeMode)
{
    const DataHelper::DataUnit dataUnit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    QString statement = templateText(dataUnit.insertQueryTemplate);
    QMap<QString, QString> aliasFields;
    QueryBindValueList bindValues;
    if (!statement.isEmpty() && objectDataHelper) {
        QStringList columns;
        QStringList values;
        for (const FieldInfo &field : objectDataHelper->makeFieldsForDB(fieldInfos)) {
            if (!inQueryFields(dataUnit, field) && !isSpecialUuid(field, true))
                continue;
            addCaption(aliasFields, dataPurpose, field);
            columns.append(field.fieldMetaAlias);
            values.append(QStringLiteral(":%1%2").arg(field.fieldName, castOf(field)));
            bindValues.append(QueryBindValue(field.fieldName, bindValueOf(field)));
        }
        statement.replace(QStringLiteral("%1"), columns.join(QLatin1Char(',')))
            .replace(QStringLiteral("%2"), values.join(QLatin1Char(',')));
    }
    ZV_LOG(Log::MetaQueries) << "ObjectDataHelper::Insert object with UUID, query:" << statement;
    if (statement.isEmpty())
        return objectDataResult(false);
    const QueryExecutor::QueryResult result =
        runStatement(statement, 1, aliasFields, haveUniques, bindValues, isPrivilegeMode);
    if (!result.isEmpty()) {
        objectId = result.getRecordValue(0).toULongLong();
        return objectDataResult(true);
    }
    signalUniques(dataUnit, aliasFields, result);
    return objectDataResult(false);
}

ObjectOperationResult ObjectDataHelper::insertObjectsInternal(const QString &dataPurpose, QList<quint64> &objectIds,
                                                              const QList<QList<FieldInfo>> &rows,
                                                              bool isPrivilegeMode)
{
    const DataHelper::DataUnit dataUnit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    const QString insertTemplate = templateText(dataUnit.insertQueryTemplate);
    QMap<QString, QString> aliasFields;
    QList<InsertRow> prepared;
    if (!insertTemplate.isEmpty() && objectDataHelper) {
        for (int i = 0; i < rows.size(); ++i)
            prepared.append(
                makeInsertRow(dataPurpose, dataUnit, objectDataHelper->makeFieldsForDB(rows.at(i)), i + 1, aliasFields));
    }
    return insertRows(dataPurpose, dataUnit, insertTemplate, prepared, aliasFields, isPrivilegeMode,
                      "ObjectDataHelper::Insert objects, query:", objectIds);
}

ObjectOperationResult ObjectDataHelper::insertObjectsWithDataFieldsInternal(
    const QString &dataPurpose, QList<quint64> &objectIds,
    const QList<QHash<uint, ObjectDataUnit::DataItem::DataField>> &rows, const QHash<QString, uint> &fieldIndexes,
    const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode)
{
    const DataHelper::DataUnit dataUnit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    const QString insertTemplate = templateText(dataUnit.insertQueryTemplate);
    QMap<QString, QString> aliasFields;
    QList<InsertRow> prepared;
    if (!insertTemplate.isEmpty() && objectDataHelper) {
        const QList<FieldInfo> fields = objectDataHelper->makeFieldsForDB(fieldInfos);
        for (int i = 0; i < rows.size(); ++i) {
            const QHash<uint, ObjectDataUnit::DataItem::DataField> &row = rows.at(i);
            QList<FieldInfo> rowFields;
            for (const FieldInfo &field : fields) {
                if (!inQueryFields(dataUnit, field) && !isSpecialId(field) && !isSpecialUuid(field, false))
                    continue;
                FieldInfo copy = field;
                const ObjectDataUnit::DataItem::DataField dataField =
                    row.value(fieldIndexes.value(field.fieldMetaAlias, 0));
                copy.currentValue = dataField.getValue();
                copy.currentView = dataField.getView();
                copy.currentType = dataField.getType();
                copy.valid = dataField.getValid();
                rowFields.append(copy);
            }
            // The test was made on the unchanged copies above, so every field
            // kept here is written.
            InsertRow insertRow;
            for (const FieldInfo &field : qAsConst(rowFields)) {
                const QString bindName = QStringLiteral("%1_%2").arg(field.fieldName).arg(i + 1);
                addCaption(aliasFields, dataPurpose, field);
                insertRow.columns.append(field.fieldMetaAlias);
                insertRow.values.append(QStringLiteral(":%1%2").arg(bindName, castOf(field)));
                insertRow.bindValues.append(QueryBindValue(bindName, bindValueOf(field)));
            }
            prepared.append(insertRow);
        }
    }
    return insertRows(dataPurpose, dataUnit, insertTemplate, prepared, aliasFields, isPrivilegeMode,
                      "ObjectDataHelper::Insert objects with data fields, query:", objectIds);
}

ObjectOperationResult ObjectDataHelper::updateObjectInternal(const QString &dataPurpose, quint64 objectId,
                                                             const QList<FieldInfo> &fieldInfos,
                                                             bool isPrivilegeMode)
{
    const DataHelper::DataUnit dataUnit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    QString statement = templateText(dataUnit.updateQuery);
    const QString openTemplate = templateText(dataUnit.updateQueryTemplate);
    QMap<QString, QString> aliasFields;
    QueryBindValueList bindValues;
    const QList<FieldInfo> fields = objectDataHelper ? objectDataHelper->makeFieldsForDB(fieldInfos) : fieldInfos;
    if (!openTemplate.isEmpty()) {
        QStringList assignments;
        for (const FieldInfo &field : fields) {
            if (!inQueryFields(dataUnit, field))
                continue;
            assignments.append(QStringLiteral("%1 = :%2%3").arg(field.fieldMetaAlias, field.fieldName, castOf(field)));
            addCaption(aliasFields, dataPurpose, field);
            bindValues.append(QueryBindValue(field.fieldName, bindValueOf(field)));
        }
        statement = QString(openTemplate).replace(QStringLiteral("%1"), assignments.join(QLatin1Char(',')));
    } else if (!statement.isEmpty()) {
        for (const FieldInfo &field : fields) {
            if (!inQueryFields(dataUnit, field))
                continue;
            if (takesCast(field)) {
                const QString placeholder = QStringLiteral(":%1").arg(field.fieldName);
                for (const QString &next : {QStringLiteral(","), QStringLiteral(" ")})
                    statement.replace(placeholder + next, placeholder + castOf(field) + next);
            }
            addCaption(aliasFields, dataPurpose, field);
            bindValues.append(QueryBindValue(field.fieldName, bindValueOf(field)));
        }
    }
    ZV_LOG(Log::MetaQueries) << "ObjectDataHelper::Update object, query:" << statement;
    if (statement.isEmpty())
        return objectDataResult(false);
    bindValues.append(QueryBindValue(QStringLiteral("id"), QVariant::fromValue<quint64>(objectId)));
    const QueryExecutor::QueryResult result =
        runStatement(statement, 0, aliasFields, haveUniques, bindValues, isPrivilegeMode);
    if (result.result && result.rowsAffected == 0)
        return notChanged(notUpdatedText, {objectId}, 0);
    if (result.result)
        return objectDataResult(true);
    signalUniques(dataUnit, aliasFields, result);
    return objectDataResult(false);
}

ObjectOperationResult ObjectDataHelper::deleteObjectInternal(const QString &dataPurpose, quint64 objectId,
                                                             bool isPrivilegeMode)
{
    const DataHelper::DataUnit dataUnit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    const QString statement = templateText(dataUnit.deleteQuery);
    ZV_LOG(Log::MetaQueries) << "ObjectDataHelper::Delete object, query:" << statement;
    if (statement.isEmpty())
        return objectDataResult(false);
    const QueryExecutor::QueryResult result =
        runStatement(statement, 0, QMap<QString, QString>(), haveLinks,
                     QueryBindValueList{QueryBindValue(QStringLiteral("id"), QVariant::fromValue<quint64>(objectId))},
                     isPrivilegeMode);
    if (result.result && result.rowsAffected == 0)
        return notChanged(notDeletedText, {objectId}, 0);
    if (result.result)
        return objectDataResult(true);
    if (result.customErrorKind == haveLinks && objectDataHelper)
        emit objectDataHelper->showErrorMessageWithFindLinks(dataUnit.tableMetaAlias, QList<DBSerial>{objectId});
    return objectDataResult(false);
}

ObjectOperationResult ObjectDataHelper::deleteObjectsInternal(const QString &dataPurpose,
                                                              const QList<quint64> &objectIds, bool isPrivilegeMode)
{
    const DataHelper::DataUnit dataUnit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    QString statement = templateText(dataUnit.deleteManyQuery);
    QSet<quint64> distinctIds;
    if (!statement.isEmpty()) {
        QStringList ids;
        for (quint64 id : objectIds) {
            ids.append(QString::number(id));
            distinctIds.insert(id);
        }
        // No id: "IN (NULL)" holds for no row (an empty list is a syntax error).
        statement.replace(QStringLiteral("@objectIds@"),
                          ids.isEmpty() ? QStringLiteral("NULL") : ids.join(QLatin1Char(',')));
    }
    ZV_LOG(Log::MetaQueries) << "ObjectDataHelper::Delete objects, query:" << statement;
    if (statement.isEmpty())
        return objectDataResult(false);
    const QueryExecutor::QueryResult result =
        runStatement(statement, 0, QMap<QString, QString>(), haveLinks, QueryBindValueList(), isPrivilegeMode);
    if (result.result && result.rowsAffected >= 0 && result.rowsAffected < distinctIds.size())
        return notChanged(objectIds.size() == 1 ? notDeletedText
                                                : QStringLiteral("Удалены не все записи: часть из них уже удалена или "
                                                                 "недоступна для удаления."),
                          objectIds, result.rowsAffected);
    if (result.result)
        return objectDataResult(true);
    if (result.customErrorKind == haveLinks && objectDataHelper)
        emit objectDataHelper->showErrorMessageWithFindLinks(dataUnit.tableMetaAlias, objectIds);
    return objectDataResult(false);
}
