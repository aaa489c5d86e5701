// The change history of the form's current record: one meta query over the
// history dictionary (the record's own rows, the rows of its part-table
// lines and of the rows behind its virtual parts), opened read-only as a
// user data unit in the history form.
#include "controller/basecontroller.h"

#include "controller/controller_p.h"
#include "datasource/basedatasource.h"
#include "objectguihelper/objectguihelper.h"

#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "querybindvalue.h"
#include "userdataunitproperties.h"

#include <algorithm>

using zvcontroller::codecText;

namespace {

// %1 the history type alias, %2 the history alias, %3 the alias the
// record's rows are stored under.
const char recordQuery[] = "SELECT @fields@\nFROM %1.%2 AS %2\n"
                           "WHERE %2.УУИДЗаписи = :currentItemUuid AND %2.Псевдоним = '%3'";

// %3 the type alias and %4 the meta alias of the part (or linked) table,
// %5 the meta alias of its link field.
// The lines are looked up first, as an array the history is then read by:
// a join of the two would be costed with the statistics' lines per record
// (the average over all records, thousands at a million history rows where
// the record has a dozen), and the planner then started parallel workers
// for a few index rows; the array's history rows are estimated as the few
// they are.
const char partRowsQuery[] = "SELECT @fields@\nFROM %1.%2 AS %2\n"
                             "WHERE %2.Псевдоним = '%4' AND %2.УУИДЗаписи = ANY((\n"
                             "SELECT CAST(%4.УУИД AS VARCHAR) FROM %3.%4 AS %4 WHERE %4.%5 = :currentItemId))";

// The changed data keep the link column's old and new value as JSON,
// {"<schema>.<table>": {"<column>": {"o": old, "n": new}}}: a row that
// linked the record ("n") or unlinked it ("o") holds its id there and is
// found by containment, which the history's GIN index (jsonb_path_ops, on
// the whole changed data) answers without reading the table's other rows.
// The contained value is a JSON text cast to jsonb, whole once the id is
// bound, so the planner reads its keys and takes the index (built by a
// function it is left to the run and the table read row by row). (A
// comparison of the text under the path read every history row of the part
// table.) %3 the meta alias of the part table, %4 and %5 its database
// schema and table name, %6 the database name of the link field; %7, %8
// and %9 the same three as JSON texts.
const char linkOld[] = "%2.ИзмененныеДанные @> CAST('{\"%7.%8\": {\"%9\": {\"o\": ' || :currentItemId || '}}}' AS JSONB)";
const char linkNew[] = "%2.ИзмененныеДанные @> CAST('{\"%7.%8\": {\"%9\": {\"n\": ' || :currentItemId || '}}}' AS JSONB)";

// The rows that linked or unlinked the record, then the changes of the
// other columns of the rows ever linked (no link in their changed data):
// two statements of the union, so that each is read through its index.
const char partLinksQuery[] = "SELECT @fields@\nFROM %1.%2 AS %2\n"
                              "WHERE %2.Псевдоним = '%3' AND (@old@ OR @new@)";
const char partChangesQuery[] = "SELECT @fields@\nFROM %1.%2 AS %2\n"
                                "WHERE %2.Псевдоним = '%3' AND "
                                "(%2.ИзмененныеДанные->'%4.%5'->'%6') IS NULL AND %2.УУИДЗаписи IN ("
                                "SELECT %2.УУИДЗаписи FROM %1.%2 AS %2 WHERE %2.Псевдоним = '%3' "
                                "AND (@old@ OR @new@))";

// As above; the rows of the second kind also lie between the first link to
// the record and the last unlink from it.
const char linkedChangesQuery[] = "SELECT @fields@\nFROM %1.%2 AS %2\n"
                                  "WHERE %2.Псевдоним = '%3' AND "
                                  "(%2.ИзмененныеДанные->'%4.%5'->'%6') IS NULL AND %2.УУИДЗаписи IN ("
                                  "SELECT %2.УУИДЗаписи FROM %1.%2 AS %2 WHERE %2.Псевдоним = '%3' "
                                  "AND (@old@ OR @new@) "
                                  "AND %2.ВремяДействия < (SELECT MAX(%2.ВремяДействия) FROM %1.%2 AS %2 "
                                  "WHERE %2.Псевдоним = '%3' AND @old@) "
                                  "AND %2.ВремяДействия > (SELECT MIN(%2.ВремяДействия) FROM %1.%2 AS %2 "
                                  "WHERE %2.Псевдоним = '%3' AND @new@))";

const char outerQuery[] = "SELECT %3\nFROM (\n%1\n) %2";
const char countQuery[] = "SELECT COUNT(*) AS Количество\nFROM (\n%1\n) %2";

// Metadata names go into the query text between quotes; a quote in one
// would end the literal.
QString literal(const QString &text)
{
    QString result = text;
    return result.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// The markers %1..%9 of a template replaced in one pass (the markers a
// piece leaves out keep their numbers, unlike QString::arg).
QString fillMarks(const QString &text, const QStringList &values)
{
    QString result;
    result.reserve(text.size() * 2);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const int index = text.at(i + 1).digitValue() - 1;
            if (index >= 0 && index < values.size()) {
                result += values.at(index);
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

QString changesQuery(const char *queryTemplate, const QString &typeAlias, const QString &historyAlias,
                     const QString &tableAlias, const QString &schema, const QString &table, const QString &column)
{
    const auto json = [](QString text) {
        return literal(text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\"")));
    };
    const QStringList values{typeAlias,       historyAlias,  literal(tableAlias), literal(schema), literal(table),
                             literal(column), json(schema),  json(table),         json(column)};
    auto fill = [&](const char *text) { return fillMarks(codecText(text), values); };
    return fill(queryTemplate)
        .replace(QStringLiteral("@old@"), fill(linkOld))
        .replace(QStringLiteral("@new@"), fill(linkNew));
}

// The history's fields as its reader reads a change: when, who, what was
// done and what changed first, the record's uuid, its table's alias and
// code after them (in the table's own order the window opened on those,
// and the changed data stood behind the horizontal scroll bar).
QList<FieldInfo> readersOrder(QList<FieldInfo> fields)
{
    const QStringList first{codecText("ВремяДействия"), codecText("Пользователь"), codecText("Операция"),
                            codecText("ИзмененныеДанные")};
    std::stable_sort(fields.begin(), fields.end(), [&first](const FieldInfo &a, const FieldInfo &b) {
        const auto rank = [&first](const FieldInfo &field) {
            const int at = first.indexOf(field.fieldMetaAlias);
            return at < 0 ? first.size() : at;
        };
        return rank(a) < rank(b);
    });
    int order = 0;
    for (FieldInfo &field : fields)
        if (field.viewOrder > 0)
            field.viewOrder = ++order;
    return fields;
}

} // namespace

QStringList zvcontroller::partHistoryQueries(const QString &historyType, const QString &historyAlias,
                                             const QString &tableAlias, const QString &schema, const QString &table,
                                             const QString &linkColumn, bool linkedTable)
{
    QStringList queries;
    for (const char *changes : {partLinksQuery, linkedTable ? linkedChangesQuery : partChangesQuery})
        queries << changesQuery(changes, historyType, historyAlias, tableAlias, schema, table, linkColumn);
    return queries;
}

void BaseController::showWriteHistory()
{
    if (mainController) {
        mainController->showWriteHistory();
        return;
    }
    if (!mainDataSource || !objectHelper || !objectDataHelper || !objectGuiHelper)
        return;
    const FieldInfo tableInfo = mainDataSource->getTableInfo();
    ZV_LOG(Log::ObjectsData) << "BaseDataSource::Show write history of" << tableInfo.tableMetaAlias;
    const ObjectHelper::ObjectInfo tableObjectInfo = mainDataSource->getTableObjectInfo();
    const FieldInfo primaryTableInfo = mainDataSource->getPrimaryTableInfo();

    const ObjectHelper::ObjectInfo history = objectHelper->getHistoryTableObjectInfo();
    const ObjectHelper::ObjectInfo anyParent(QStringLiteral("*"), 0, 0);
    const ObjectHelper::ObjectInfo unique(QStringLiteral("_forShowWriteHistory"), 0, 0);
    ObjectDataUnit *historyUnit =
        history.objectId != 0 ? objectDataHelper->getContentDataUnit(history, anyParent, unique) : nullptr;
    if (!historyUnit)
        return;
    if (historyUnit->isRefreshed())
        historyUnit->reloadDataUnit();
    historyUnit->refresh(false);

    // The record: row 0 of the form's data, or the row the user selected.
    DBSerial currentId = 0;
    QString currentUuid;
    if (ObjectDataUnit *unit = mainDataSource->getObjectDataUnit()) {
        currentId = unit->getObjectFieldValue(codecText("Код"), 0).toULongLong();
        currentUuid = unit->getObjectFieldValue(codecText("УУИД"), 0).toString();
    }
    if (selectedObjectId != 0) {
        currentId = selectedObjectId;
        currentUuid.clear();
        mainDataSource->getObjectUuid(selectedObjectId, &currentUuid);
    }

    const QString historyAlias = objectHelper->getHistoryTableAlias();
    const QString historyType = objectHelper->fillObjectTypeAlias(history, false, DBUtils::defaultConnectionName);
    const QString fields = objectHelper->getHistoryTableFieldsQuery();
    const QString fieldsMark = QStringLiteral("@fields@");

    QStringList queries;
    QString ownQuery = codecText(recordQuery).arg(historyType, historyAlias, literal(primaryTableInfo.tableMetaAlias));
    // Classifier positions share one table: only this classifier's rows,
    // where the history dictionary records the classifier.
    if (primaryTableInfo.tableMetaAlias == codecText("ПозицииКлассификаторов")
        && FieldInfo::getFieldInfoListMetaAliases(objectHelper->getHistoryTableFields())
               .contains(codecText("ПсевдонимКлассификатора")))
        ownQuery += QStringLiteral(" AND %1.%2 = '%3'")
                        .arg(historyAlias, codecText("ПсевдонимКлассификатора"), literal(tableInfo.tableMetaAlias));
    queries << ownQuery.replace(fieldsMark, fields);

    // The sub-queries of a table whose rows belong to the record: its rows
    // now linked, the changes of the link, and the other changes of the
    // rows ever linked (changesTemplate).
    const auto addRowQueries = [&](const ObjectHelper::ObjectInfo &rowsInfo, const FieldInfo &rows,
                                   const FieldInfo &link, bool linkedTable) {
        const QString typeAlias = objectHelper->fillObjectTypeAlias(rowsInfo, false, DBUtils::defaultConnectionName);
        queries << codecText(partRowsQuery)
                       .arg(historyType, historyAlias, typeAlias, rows.tableMetaAlias, link.fieldMetaAlias)
                       .replace(fieldsMark, fields);
        for (QString changes : zvcontroller::partHistoryQueries(historyType, historyAlias, rows.tableMetaAlias,
                                                                rows.tableSchema, rows.tableName, link.fieldName,
                                                                linkedTable))
            queries << changes.replace(fieldsMark, fields);
    };
    const auto childrenOf = [&](const char *container, const char *child) {
        return objectHelper->findObjectChilds(
            ObjectHelper::ObjectInfo(QLatin1String(container), tableObjectInfo.objectId, 0),
            ObjectHelper::ObjectInfo(QLatin1String(child)), false, DBUtils::defaultConnectionName);
    };

    for (const ObjectHelper::ObjectInfo &partInfo : childrenOf("part_tables", "part_table")) {
        const FieldInfo part = objectHelper->getObject(QString(), partInfo, ObjectHelper::ObjectInfo(), true);
        const bool writeHistory = part.properties.value(QStringLiteral("wh")).toBool();
        ZV_LOG(Log::ObjectsData) << "BaseDataSource::Show write history::Adding part table" << part.tableMetaAlias
                                 << int(writeHistory);
        if (writeHistory)
            addRowQueries(partInfo, part, objectHelper->getLinkField(tableObjectInfo, partInfo), false);
    }

    for (const ObjectHelper::ObjectInfo &virtualInfo : childrenOf("virtual_part_tables", "virtual_part_table")) {
        const FieldInfo virtualPart = objectHelper->getObject(QString(), virtualInfo, ObjectHelper::ObjectInfo(), true);
        const ObjectHelper::ObjectInfo linkedInfo = objectHelper->getLinkTable(tableObjectInfo, virtualInfo);
        const FieldInfo linked = objectHelper->getObject(QString(), linkedInfo, ObjectHelper::ObjectInfo(), true);
        const bool writeHistory = linked.properties.value(QStringLiteral("wh")).toBool();
        ZV_LOG(Log::ObjectsData) << "BaseDataSource::Show write history::Adding virtual part table"
                                 << virtualPart.tableMetaAlias << "linked to" << linked.tableMetaAlias
                                 << int(writeHistory);
        if (writeHistory)
            addRowQueries(linkedInfo, linked, objectHelper->getLinkField(tableObjectInfo, virtualInfo), true);
    }

    const QString unionText = queries.join(QStringLiteral("\nUNION\n"));
    // The properties live until the history form has taken its copy (the
    // operation builds the form before it returns).
    auto *properties = new UserDataUnitProperties();
    properties->setParent(this);
    properties->fields = readersOrder(historyUnit->getObjectFields(false));
    properties->fieldGroups = historyUnit->getObjectFieldGroups();
    properties->properties.insert(QStringLiteral("metaQueryStr"),
                                  QString::fromLatin1(outerQuery).arg(unionText, historyAlias, fields));
    properties->properties.insert(QStringLiteral("countMetaQueryStr"),
                                  codecText(countQuery).arg(unionText, historyAlias));
    // The changes in the order they were made.
    properties->properties.insert(QStringLiteral("sortOrders"),
                                  QStringList{QStringLiteral("%1.%2 ASC").arg(historyAlias, codecText("ВремяДействия")),
                                              QStringLiteral("%1.%2 ASC").arg(historyAlias, codecText("Код"))});
    properties->properties.insert(QStringLiteral("tableTypeMetaAlias"), historyType);
    properties->properties.insert(QStringLiteral("tableMetaAlias"),
                                  objectHelper->fillObjectAlias(history, ObjectHelper::ObjectInfo(), false,
                                                                DBUtils::defaultConnectionName));
    properties->properties.insert(QStringLiteral("tableName"),
                                  objectHelper->fillObjectTableName(history, false, DBUtils::defaultConnectionName));
    properties->properties.insert(QStringLiteral("userDataSourceTitle"),
                                  objectHelper->fillObjectCaption(history, false, DBUtils::defaultConnectionName));
    ObjectHelper::ObjectInfo userDataUnit(QStringLiteral("user_data_unit"), 1, 0);
    userDataUnit.properties.insert(QStringLiteral("userDataUnitProperties"),
                                   QVariant::fromValue(UserDataUnitPropertiesPointer(properties)));
    ZV_LOG(Log::ObjectsData) << "BaseDataSource::Show write history user data unit" << properties->toMap();

    const QueryBindValueList binds{
        QueryBindValue(QStringLiteral("currentItemId"), QVariant::fromValue<quint64>(currentId)),
        QueryBindValue(QStringLiteral("currentItemUuid"), currentUuid)};
    const auto value = [](const char *name, const QVariant &v) {
        return ObjectPropertyPointer(new ObjectQVariantProperty(QLatin1String(name), v));
    };
    const ObjectPropertyList operationProperties{
        value("unique", false),
        value("modal", isModal()),
        value("readOnly", true),
        value("originalObjectAlias", tableInfo.tableMetaAlias),
        ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("uniqueObjectInfo"), unique)),
        ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("objectInfoChanged"), userDataUnit)),
        value("additionalBindValues", QueryBindValue::bindValuesToList(binds)),
        value("template", codecText("Справочник_ИсторияИзменений"))};
    objectGuiHelper->executeOperation(history, anyParent, QStringLiteral("GET"), operationProperties);
    properties->deleteLater();
    ZV_LOG(Log::ObjectsData) << "BaseDataSource::Show write history end";
}
