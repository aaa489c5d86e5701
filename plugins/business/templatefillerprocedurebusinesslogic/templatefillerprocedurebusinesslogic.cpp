#include "templatefillerprocedurebusinesslogic.h"

#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "templatefill.h"
#include "templatewords.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString parentValueMarker = QStringLiteral("#ЗначениеОсновногоЗапроса#");
// The bind name a non-numeric parent value goes in under (values are never
// pasted into a query's text).
const QString parentValueBind = QStringLiteral("zvParentKeyValue");

QVariant propertyValue(const ObjectPropertyList &properties, const QString &name)
{
    for (const ObjectPropertyPointer &property : properties) {
        if (!property || property->name != name)
            continue;
        if (!property->targetNames.isEmpty())
            return QVariant();
        const auto value = qSharedPointerDynamicCast<ObjectQVariantProperty>(property);
        return value ? value->value : QVariant();
    }
    return QVariant();
}

QString section(const QString &text, int index)
{
    return text.section(QLatin1Char('#'), index, index);
}

bool isInteger(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^-?\\d{1,18}$"));
    return pattern.match(text).hasMatch();
}

} // namespace

TemplateFillerProcedureBusinessLogic::TemplateFillerProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                           const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("TemplateFillerProcedureBusinessLogic"));
    qRegisterMetaType<QueryBindValueList>("QueryBindValueList");
}

void TemplateFillerProcedureBusinessLogic::executeOperation(const QString &operation,
                                                            const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    currentObjectId = propertyValue(properties, QStringLiteral("currentObjectId")).toULongLong();
    objectTableAlias = propertyValue(properties, QStringLiteral("objectTableAlias")).toString();
    uploadId = propertyValue(properties, QStringLiteral("uploadId")).toULongLong();
    templateTypeId = propertyValue(properties, QStringLiteral("templateTypeId")).toULongLong();
    requestsList = propertyValue(properties, QStringLiteral("requestsList")).toList();
    paramsList = propertyValue(properties, QStringLiteral("paramsList")).toList();
    offlineMode = propertyValue(properties, QStringLiteral("offlineMode")).toBool();
    offlineFileName = propertyValue(properties, QStringLiteral("offlineFileName")).toString();
    const auto flag = [&](const char *name, bool fallback) {
        const QVariant value = propertyValue(properties, QString::fromLatin1(name));
        return value.isValid() ? value.toBool() : fallback;
    };
    showParams = flag("showParams", true);
    showFileDialog = flag("showFileDialog", true);
    useUserCustomSettings = flag("useUserCustomSettings", true);
    replaceNewParamsInExecutor = flag("replaceNewParamsInExecutor", false);
    executorId = propertyValue(properties, QStringLiteral("executorId")).toULongLong();
    writtenFileName.clear();
    // The parameters come with their values from the template's parameter
    // rows (the record the report starts from in "Документ"); there is no
    // parameters dialog yet, so every run takes them as they are.
    if (showParams && !offlineMode)
        ZV_LOG(Log::Messages) << "TemplateFillerProcedureBusinessLogic::the parameters are taken as given";
    createTemplate(0, QVariant());
}

void TemplateFillerProcedureBusinessLogic::fail(const QString &text, const QString &detailed)
{
    if (!systemUtils)
        return;
    systemUtils->hideWaitDialog(QString(), true);
    ZV_LOG(Log::ErrorMessages) << "TemplateFillerProcedureBusinessLogic::" << text << detailed;
    if (!offlineMode)
        systemUtils->showErrorMessage(text, QString(), detailed, QString(), 0, 3);
}

void TemplateFillerProcedureBusinessLogic::createTemplate(int role, QVariant settings)
{
    Q_UNUSED(role)
    Q_UNUSED(settings)
    if (!systemUtils || !objectDataHelper || !dbUtils)
        return;
    systemUtils->showWaitDialog(false, false);

    // The parameters as given: the views for the placeholders, single
    // values bound, several values ("ml") joined for pasting.
    QVariantMap paramsViews;
    QueryBindValueList constBindValues;
    QueryBindValueList replaceValues;
    for (const QVariant &element : qAsConst(paramsList)) {
        const QVariantMap parameter = element.toMap();
        const QString alias = parameter.value(QStringLiteral("alias")).toString();
        paramsViews.insert(alias, parameter.value(QStringLiteral("default_view")).toString());
        const QString type = parameter.value(QStringLiteral("param_type")).toString();
        const QJsonObject options = QJsonDocument::fromJson(section(type, 2).toUtf8()).object();
        if (options.value(QStringLiteral("ml")).toBool()) {
            QStringList values;
            for (const QJsonValue &value : QJsonDocument::fromJson(section(type, 1).toUtf8()).array())
                values << value.toObject().value(QStringLiteral("value")).toVariant().toString();
            replaceValues.append(QueryBindValue(alias, values.join(QLatin1Char(','))));
        } else {
            constBindValues.append(QueryBindValue(alias, section(type, 1)));
            replaceValues.append(QueryBindValue(alias, section(type, 1)));
        }
    }

    // The template file.
    if (uploadId == 0) {
        systemUtils->hideWaitDialog(QString(), true);
        return;
    }
    const QString uploadName = objectDataHelper->getUploadName(uploadId);
    const quint32 oid = objectDataHelper->getUploadOid(uploadId);
    const QFileInfo uploadInfo(uploadName);
    const QString defaultName = QStringLiteral("%1/%2_%3")
                                    .arg(systemUtils->getLastDir(), uploadInfo.completeBaseName(), systemUtils->generateUuid());
    QString fileName;
    if (offlineMode || !showFileDialog) {
        fileName = offlineFileName.isEmpty() ? defaultName : offlineFileName;
    } else {
        QStringList filters;
        if (!uploadInfo.suffix().isEmpty())
            filters << QStringLiteral("Файлы %1 (*.%1)").arg(uploadInfo.suffix());
        filters << QStringLiteral("Все файлы (*.*)");
        fileName = systemUtils->getFileName(QStringLiteral("Выберите путь к файлу"), defaultName, filters.join(QStringLiteral(";;")));
    }
    if (fileName.isEmpty()) {
        systemUtils->hideWaitDialog(QString(), true);
        return;
    }
    // The document gets the template's suffix when its name has none.
    if (QFileInfo(fileName).suffix().isEmpty() && !uploadInfo.suffix().isEmpty())
        fileName += QLatin1Char('.') + uploadInfo.suffix();
    systemUtils->setLastFileName(fileName);
    if (oid == 0 || !dbUtils->getFileFromDB(oid, fileName)) {
        fail(QStringLiteral("Не удалось скачать файл"),
             QStringLiteral("Идентификатор файла: %1, Путь для выгрузки: %2").arg(oid).arg(fileName));
        return;
    }
    objectDataHelper->updateFileLastUsageTime(uploadId);

    // Every child request names a request above it.
    for (const QVariant &element : qAsConst(requestsList)) {
        systemUtils->refreshWaitDialog(-1, true);
        const QVariantMap request = element.toMap();
        if (request.value(QStringLiteral("is_head")).toBool())
            continue;
        const bool known = std::any_of(requestsList.cbegin(), requestsList.cend(), [&](const QVariant &other) {
            return other.toMap().value(QStringLiteral("alias")) == request.value(QStringLiteral("alias_head"));
        });
        if (!known) {
            fail(QStringLiteral("Некорректный псевдоним родительского запроса '%1' для запроса '%2'.")
                     .arg(request.value(QStringLiteral("alias_head")).toString(),
                          request.value(QStringLiteral("alias")).toString()));
            return;
        }
    }

    // The request tree.
    QVariantList requestsResultsList;
    for (int i = 0; i < requestsList.size(); ++i) {
        systemUtils->refreshWaitDialog(-1, true);
        if (!requestsList.at(i).toMap().value(QStringLiteral("is_head")).toBool())
            continue;
        if (!execHeadRequest(i, requestsResultsList, constBindValues, replaceValues))
            return;
    }
    requestsList = requestsResultsList;

    // The template's type.
    QString abbreviation;
    if (queryExecutor) {
        const QueryExecutor::QueryResult type = queryExecutor->execQuery(
            QStringLiteral("ВЫБРАТЬ т.АббревиатураТипаШаблона КАК Аббревиатура ИЗ ТипыШаблонов т ГДЕ т.Код = %1")
                .arg(templateTypeId),
            QueryExecutor::QueryParams(5), false, QueryBindValueList(), QueryBindValueList(), !offlineMode);
        if (!type.result) {
            fail(QStringLiteral("Ошибка получения модуля данных 'ТипыШаблонов'"));
            return;
        }
        if (!type.records.isEmpty())
            abbreviation = type.getRecordValue(QStringLiteral("Аббревиатура"), type.records.first()).toString().trimmed().toUpper();
    }
    if (abbreviation == QLatin1String("XLS")) {
        if (!createReportExcel(fileName, requestsResultsList, paramsViews))
            return;
    } else if (abbreviation == QLatin1String("DOC")) {
        if (!createReportWord(fileName, requestsResultsList, paramsViews))
            return;
    } else if (abbreviation != QLatin1String("PDF")) {
        fail(QStringLiteral("Выгрузка данного типа шаблона не поддерживается."));
        return;
    }
    writtenFileName = fileName;
    ZV_LOG(Log::Messages) << "TemplateFillerProcedureBusinessLogic::written" << fileName;
    systemUtils->hideWaitDialog(QString(), true);
    if (!offlineMode)
        systemUtils->viewFile(QDir::toNativeSeparators(fileName), false);
}

// ---- the request tree ------------------------------------------------------------------------------

namespace {

QVariantList rowsOfResult(const QueryExecutor::QueryResult &result, bool head)
{
    QVariantList rows;
    const QStringList columns = result.getFieldMetaAliases();
    for (const QVariant &record : result.records) {
        QVariantMap row;
        for (const QString &column : columns) {
            // The display text where there is one, else the value (a child
            // row keeps its numbers too).
            const QVariant view = result.getRecordView(column, record);
            row.insert(column, view.isValid() && !(view.type() == QVariant::String && view.toString().isEmpty() && !head)
                                   ? view
                                   : result.getRecordValue(column, record));
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

bool TemplateFillerProcedureBusinessLogic::execHeadRequest(int position, QVariantList &requestsResultsList,
                                                           const QueryBindValueList &constBindValues,
                                                           const QueryBindValueList &replaceValues)
{
    QVariantMap instance = requestsList.at(position).toMap();
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        instance.value(QStringLiteral("text")).toString(), QueryExecutor::QueryParams(5), false, constBindValues,
        replaceValues, true);
    if (!result.result) {
        systemUtils->hideWaitDialog(QString(), true);
        return false;
    }
    const QVariantList rows = rowsOfResult(result, true);
    instance.insert(QStringLiteral("rowCount"), rows.size());
    instance.insert(QStringLiteral("colCount"), result.getFieldMetaAliases().size());
    instance.insert(QStringLiteral("uuid"), systemUtils->generateUuid());
    instance.insert(QStringLiteral("queryResult"), rows);
    QVariantMap types;
    if (!result.records.isEmpty())
        for (const QString &column : result.getFieldMetaAliases())
            types.insert(column, result.getRecordType(column, result.records.first()));
    instance.insert(QStringLiteral("queryResultTypes"), types);
    requestsResultsList.append(instance);
    requestsList[position] = instance;
    bool isError = false;
    requestsResultsList.append(execSubrequest(instance, isError, constBindValues, replaceValues));
    if (isError) {
        systemUtils->hideWaitDialog(QString(), true);
        return false;
    }
    return true;
}

QVariantList TemplateFillerProcedureBusinessLogic::execSubrequest(QVariantMap &requestParentMap, bool &isError,
                                                                  QueryBindValueList constBindValues,
                                                                  QueryBindValueList replaceValues)
{
    QVariantList out;
    const QVariantList parentRows = requestParentMap.value(QStringLiteral("queryResult")).toList();
    for (const QVariant &element : qAsConst(requestsList)) {
        const QVariantMap child = element.toMap();
        if (child.value(QStringLiteral("is_head")).toBool()
            || child.value(QStringLiteral("alias_head")) != requestParentMap.value(QStringLiteral("alias")))
            continue;
        const QString key = child.value(QStringLiteral("alias_key_head")).toString();
        bool found = false;
        for (const QVariant &rowElement : parentRows) {
            if (systemUtils)
                systemUtils->refreshWaitDialog(-1, true);
            const QVariantMap row = rowElement.toMap();
            if (!row.contains(key)) {
                if (found)
                    continue;
                if (systemUtils)
                    systemUtils->hideWaitDialog(QString(), true);
                if (!offlineMode && systemUtils)
                    systemUtils->showErrorMessage(
                        QStringLiteral("Некорректное поле связи c родительским запросом '%1' для запроса '%2'.")
                            .arg(key, child.value(QStringLiteral("alias")).toString()),
                        QString(), QString(), QString(), 0, 3);
                isError = true;
                return out;
            }
            found = true;
            const QString keyValue = row.value(key).toString();
            QString text = child.value(QStringLiteral("text")).toString();
            QueryBindValueList binds = constBindValues;
            // The parent's value goes into the child's text as a number, or
            // as a bound value: a text never changes what the query says.
            if (isInteger(keyValue)) {
                text.replace(parentValueMarker, keyValue);
            } else if (text.contains(parentValueMarker)) {
                text.replace(QLatin1Char('\'') + parentValueMarker + QLatin1Char('\''), QLatin1Char(':') + parentValueBind);
                text.replace(parentValueMarker, QLatin1Char(':') + parentValueBind);
                binds.append(QueryBindValue(parentValueBind, keyValue));
            }
            QVariantMap instance = child;
            instance.insert(QStringLiteral("uuid"), systemUtils ? systemUtils->generateUuid() : QString());
            instance.insert(QStringLiteral("parentUuid"), requestParentMap.value(QStringLiteral("uuid")));
            instance.insert(QStringLiteral("headRequestValue"), keyValue);
            if (text.trimmed().isEmpty()) {
                instance.insert(QStringLiteral("rowCount"), 0);
                instance.insert(QStringLiteral("colCount"), 0);
                instance.insert(QStringLiteral("queryResult"), QVariantList());
                out.append(instance);
                continue;
            }
            const QueryExecutor::QueryResult result = queryExecutor->execQuery(
                text, QueryExecutor::QueryParams(5), false, binds, replaceValues, true);
            if (!result.result) {
                isError = true;
                return out;
            }
            const QVariantList rows = rowsOfResult(result, false);
            instance.insert(QStringLiteral("rowCount"), rows.size());
            instance.insert(QStringLiteral("colCount"), result.getFieldMetaAliases().size());
            instance.insert(QStringLiteral("queryResult"), rows);
            out.append(instance);
            out.append(execSubrequest(instance, isError, constBindValues, replaceValues));
            if (isError)
                return out;
        }
    }
    return out;
}

bool TemplateFillerProcedureBusinessLogic::searchAqtualRequest(QVariantMap requestMap, QString &requestUuid,
                                                               QVariant &parentKeyValue)
{
    return templatefill::searchActualRequest(requestsList, requestMap, requestUuid, parentKeyValue);
}

QString TemplateFillerProcedureBusinessLogic::getCirillLettersFromNumber(int number)
{
    return templatefill::rowLetters(number);
}

QString TemplateFillerProcedureBusinessLogic::getDoubleToMoney(double amount)
{
    return templatefill::moneyInWords(amount);
}

bool TemplateFillerProcedureBusinessLogic::isAmountColumn(const QVariantMap &instance, const QString &column) const
{
    if (column.toUpper().contains(QStringLiteral("СТОИМОСТЬ")))
        return true;
    if (!objectHelper)
        return false;
    const quint64 typeId = instance.value(QStringLiteral("queryResultTypes")).toMap().value(column).toString().toULongLong();
    if (typeId == 0)
        return false;
    return objectHelper->getTypeEditTypeByAlias(objectHelper->getTypeAlias(typeId)) == QLatin1String("rub");
}

// ---- the Excel filler ------------------------------------------------------------------------------

bool TemplateFillerProcedureBusinessLogic::createReportExcel(const QString &fileName,
                                                             const QVariantList &requestsResultsList,
                                                             const QVariantMap &paramsViews)
{
    templatefill::FillContext context;
    context.requestsList = &requestsList;
    context.paramsViews = paramsViews;
    context.isAmountColumn = [this](const QVariantMap &instance, const QString &column) {
        return isAmountColumn(instance, column);
    };
    context.progress = [](int row) {
        if (!systemUtils)
            return;
        if (row > 0)
            systemUtils->changeWaitDialogText(QStringLiteral("Обработка строки № %1").arg(row));
        systemUtils->refreshWaitDialog(-1, true);
    };
    QStringList errors;
    QString failure;
    if (!templatefill::fillXlsx(fileName, requestsResultsList, context, &errors, &failure)) {
        fail(QStringLiteral("Формирование отчета прервано"), failure);
        return false;
    }
    if (!offlineMode && !errors.isEmpty() && systemUtils)
        systemUtils->showInformationMessage(QStringLiteral("Сообщение"),
                                            QStringLiteral("При формировании отчета возникли ошибки:\n"),
                                            errors.join(QLatin1Char(',')), QString(), 0);
    return true;
}

// ---- the Word filler -------------------------------------------------------------------------------

bool TemplateFillerProcedureBusinessLogic::createReportWord(const QString &fileName,
                                                            const QVariantList &requestsResultsList,
                                                            const QVariantMap &paramsViews)
{
    // The first row of every instance with rows (a later instance of the
    // same request over an earlier one), the amounts in words, the
    // parameters' views.
    QVariantMap replaceMap;
    for (const QVariant &element : requestsResultsList) {
        if (systemUtils)
            systemUtils->refreshWaitDialog(-1, true);
        const QVariantMap instance = element.toMap();
        const QVariantList rows = instance.value(QStringLiteral("queryResult")).toList();
        if (rows.isEmpty())
            continue;
        const QString alias = instance.value(QStringLiteral("alias")).toString();
        const QVariantMap first = rows.first().toMap();
        for (auto column = first.cbegin(); column != first.cend(); ++column) {
            replaceMap.insert(QStringLiteral("%1.%2").arg(alias, column.key()), column.value());
            if (isAmountColumn(instance, column.key()))
                replaceMap.insert(QStringLiteral("%1.%2$").arg(alias, column.key()),
                                  templatefill::moneyInWords(column.value().toDouble()));
        }
    }
    for (auto it = paramsViews.cbegin(); it != paramsViews.cend(); ++it)
        replaceMap.insert(it.key(), it.value());
    templatefill::FillContext context;
    context.requestsList = &requestsList;
    context.paramsViews = paramsViews;
    context.isAmountColumn = [this](const QVariantMap &instance, const QString &column) {
        return isAmountColumn(instance, column);
    };
    context.progress = [](int) {
        if (systemUtils)
            systemUtils->refreshWaitDialog(-1, true);
    };
    QString failure;
    if (!templatefill::fillDocx(fileName, replaceMap, context, &failure)) {
        fail(QStringLiteral("Формирование отчета прервано"), failure);
        return false;
    }
    return true;
}

// ---- the creator -------------------------------------------------------------------------------------

QString TemplateFillerProcedureBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString TemplateFillerProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("ReportsFromTemplatesExecutor");
}

BaseBusinessLogic *TemplateFillerProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                       const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new TemplateFillerProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
