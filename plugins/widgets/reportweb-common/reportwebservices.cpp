#include "reportwebservices.h"

#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objectguihelper/objectguihelper.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "translator.h"
#include "webview/webpagetypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <algorithm>

namespace reportweb {

namespace {

const char *const reportsDictionary = "РедакторОтчетов";

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

ObjectHelper::ObjectInfo dictTable(const QString &alias)
{
    if (!objectHelper)
        return ObjectHelper::ObjectInfo();
    return objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                          ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
}

QString fieldOr(const QString &alias, const char *fallback)
{
    return alias.isEmpty() ? text(fallback) : alias;
}

} // namespace

QString templatesDir()
{
    return systemUtils ? systemUtils->getTemplatesDir(0) : QString();
}

QString pagesFolderPath()
{
    QString path = templatesDir() + QStringLiteral("/pages");
    while (path.endsWith(QLatin1String("//")))
        path.chop(1);
    return path;
}

QUrl pageUrl(const QString &fileName)
{
    return QUrl::fromLocalFile(pagesFolderPath() + QStringLiteral("/webengine/") + fileName);
}
QString templatesFile(const QString &filePath)
{
    const QString root = QFileInfo(templatesDir()).canonicalFilePath();
    if (root.isEmpty() || filePath.isEmpty())
        return QStringLiteral("-");
    // The path is taken relative to the templates directory whatever it
    // starts with; what it resolves to (links and ".." followed) must stay
    // inside that directory.
    const QString wanted = QFileInfo(root + QLatin1Char('/') + filePath).canonicalFilePath();
    if (wanted.isEmpty() || !wanted.startsWith(root + QLatin1Char('/')))
        return QStringLiteral("-");
    QFile file(wanted);
    if (!QFileInfo(wanted).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("-");
    return QString::fromUtf8(file.readAll());
}

bool lessThenByOrder(const QVariantMap &type1, const QVariantMap &type2)
{
    return zvweb::typeEntryLess(type1, type2);
}

QVariantMap typesData()
{
    return zvweb::pageTypesData(zvweb::PageTypeForm::Report);
}

QString valueIdByUuid(const QString &typeUuid, const QString &inUuid)
{
    return QString::number(objectDataHelper ? objectDataHelper->getItemIdByUuid(typeUuid, inUuid) : 0);
}

QVariantMap chooseValueByTypeTableId(DBSerial typeTableId)
{
    QVariantMap none{{QStringLiteral("id"), QString()}, {QStringLiteral("view"), QString()}};
    if (!objectHelper || !objectGuiHelper || !objectDataHelper)
        return none;
    if (systemUtils) {
        systemUtils->showWaitDialog(false, false);
        systemUtils->setupWaitDialogProgress(text("Получение необходимых данных"));
    }
    const QString alias = objectHelper->fillObjectAlias(ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), typeTableId),
                                                        ObjectHelper::ObjectInfo(), false, DBUtils::defaultConnectionName);
    const DBSerial chosen = alias.isEmpty() ? 0 : objectGuiHelper->selectItemFromDict(alias);
    if (systemUtils) {
        systemUtils->showWaitDialog(false, false);
        systemUtils->setupWaitDialogProgress(text("Обработка полученных значений"));
    }
    QVariantMap answer = none;
    const ObjectHelper::ObjectInfo table = dictTable(alias);
    ObjectDataUnit *unit = chosen && table.objectId
                               ? objectDataHelper->getContentDataUnit(table, ObjectHelper::ObjectInfo(),
                                                                      ObjectHelper::ObjectInfo(QStringLiteral("forReportFrame")))
                               : nullptr;
    if (unit) {
        unit->refresh(QStringList{QStringLiteral("%1.Код='%2'").arg(alias).arg(chosen)}, QStringList(), QStringList(),
                      QStringList(), true);
        if (unit->getDataItemsCount() > 0) {
            const auto data = unit->getDataUnit();
            answer = QVariantMap{
                {QStringLiteral("id"), QVariant::fromValue<qulonglong>(chosen)},
                {QStringLiteral("view"), unit->getObjectFieldValue(fieldOr(data->tableViewMetaAlias, "Наименование"), 0)},
                {QStringLiteral("uuid"), unit->getObjectFieldValue(fieldOr(data->tableUuidMetaAlias, "УУИД"), 0)}};
        }
    }
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    return answer;
}

QVariantMap chooseValue(const QString &typeUuid)
{
    if (systemUtils) {
        systemUtils->showWaitDialog(false, false);
        systemUtils->setupWaitDialogProgress(text("Получение необходимых данных"));
    }
    const DBSerial typeId = objectHelper ? objectHelper->getTypeIdByUuid(typeUuid) : 0;
    if (typeId != 0)
        return chooseValueByTypeTableId(objectHelper->getTypeTableId(typeId));
    if (systemUtils) {
        systemUtils->showErrorMessage(text("Не удается открыть для выбора таблицу с uuid типа = ") + typeUuid, QString(),
                                      QString(), QString(), 0, 3);
        systemUtils->hideWaitDialog(QString(), true);
    }
    return QVariantMap();
}

void showQueryEditorHelp(bool modal)
{
    if (objectGuiHelper)
        objectGuiHelper->showHelp(text("Процедура.РедакторЗапросов"), modal);
}

QVariantList metaRows(const QString &query, bool *ok, QString *errorText, QString *errorDetailedText,
                      const QueryBindValueList &binds)
{
    *ok = false;
    QVariantList rows;
    if (!queryExecutor)
        return rows;
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        query, QueryExecutor::QueryParams(5), false, binds, QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    if (!result.result) {
        if (errorText)
            *errorText = result.errorStr;
        if (errorDetailedText)
            *errorDetailedText = result.errorDetailStr;
        return rows;
    }
    *ok = true;
    const QStringList aliases = result.getFieldMetaAliases();
    for (const QVariant &record : result.records) {
        QVariantMap row;
        // A NULL is no value at all: kept with its column's type, the web
        // channel made 0 of a NULL price and false of a NULL flag.
        for (const QString &alias : aliases) {
            const QVariant value = result.getRecordValue(alias, record);
            row.insert(alias, value.isNull() ? QVariant() : value);
        }
        rows.append(row);
    }
    return rows;
}

QString queryTextError(const QString &query)
{
    if (query.trimmed().isEmpty())
        return text("Текст запроса пуст");
    if (!objectTranslator)
        return text("Отсутствует транслятор метазапросов");
    const Translator::ResultTranslate translated = objectTranslator->translate(query);
    if (translated.success)
        return QString();
    QString reason = translated.errorText.trimmed();
    if (reason.isEmpty())
        reason = text("код ошибки %1").arg(translated.errorCode);
    return text("Текст запроса не разобран: %1").arg(reason);
}

bool currentUserMayDesignReports()
{
    if (!securityHelper)
        return false;
    if (securityHelper->isCurrentUserSuperUser())
        return true;
    const ObjectHelper::ObjectInfo table = dictTable(text(reportsDictionary));
    return table.objectId != 0
           && securityHelper->isAccessCurrentUser(table, ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")),
                                                  QStringLiteral("UPDATE"));
}

bool currentUserMayRunNativeChecks()
{
    // A native text passes no translator, which is what keeps the users'
    // password digests and salts from every reader: only the administrator,
    // who reaches the database's own text in his console anyway, runs one.
    // A designer's right to change the reports gave every digest to him.
    return securityHelper && securityHelper->isCurrentUserSuperUser();
}

QString nativeCheckRefusal()
{
    return text("Запрос на языке базы данных проверяет только администратор");
}

int nativeRowCap()
{
    return 10000;
}

int nativeStatementTimeoutMs()
{
    return 15000;
}

QVariantList nativeRows(const QString &sql, bool *ok, bool *refused, const QueryBindValueList &binds)
{
    *ok = false;
    if (refused)
        *refused = true;
    QVariantList rows;
    if (!queryExecutor || !dbUtils || !currentUserMayRunNativeChecks()) {
        ZV_LOG(Log::ObjectsData) << "reportweb::nativeRows refused: no administrator";
        return rows;
    }
    // The text runs in a read-only transaction of its own, which is rolled
    // back: inside another transaction (a save) it would not be alone.
    if (dbUtils->isHaveTransaction(DBUtils::defaultConnectionName)) {
        ZV_LOG(Log::ObjectsData) << "reportweb::nativeRows refused: a transaction is open";
        return rows;
    }
    QString body = sql.trimmed();
    while (body.endsWith(QLatin1Char(';')))
        body = body.left(body.size() - 1).trimmed();
    if (body.isEmpty())
        return rows;
    if (refused)
        *refused = false;
    if (!dbUtils->startTransaction(DBUtils::defaultConnectionName))
        return rows;
    // set_config in a query (a SET statement cannot be prepared): local to
    // the transaction, which is rolled back below.
    const bool prepared = dbUtils->execQuery(
        QStringLiteral("SELECT set_config('transaction_read_only', 'on', true), set_config('statement_timeout', '%1', true)")
            .arg(nativeStatementTimeoutMs()),
        nullptr, true, DBUtils::defaultConnectionName);
    if (!prepared)
        ZV_LOG(Log::ErrorMessages) << "reportweb::nativeRows: the read-only transaction was not set up";
    if (prepared) {
        // The text is a subquery of a bounded SELECT: a statement that is no
        // query does not parse, and no more than the cap (and one to tell
        // that there were more) leaves the server.
        const QString bounded = QStringLiteral("NATIVE SELECT * FROM (%1\n) AS zv_native_rows LIMIT %2")
                                    .arg(body)
                                    .arg(nativeRowCap() + 1);
        const QueryExecutor::QueryResult result = queryExecutor->execQuery(
            bounded, QueryExecutor::QueryParams(4), true, binds, QueryBindValueList(), true, false,
            DBUtils::defaultConnectionName);
        if (!result.result)
            ZV_LOG(Log::ObjectsData) << "reportweb::nativeRows failed:" << result.errorStr;
        if (result.result) {
            *ok = true;
            const QStringList columns = result.getFieldNames();
            for (const QVariant &record : result.records) {
                if (rows.size() >= nativeRowCap())
                    break;
                QVariantMap row;
                // Every value is its text, a NULL the empty one: the text
                // of a NULL of its column's type read "0" for a price and
                // "false" for a flag.
                for (int i = 0; i < columns.size(); ++i) {
                    const QVariant value = result.getRecordValue(i, record);
                    row.insert(columns.at(i), value.isNull() ? QString() : value.toString());
                }
                rows.append(row);
            }
        }
    }
    dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
    return rows;
}

} // namespace reportweb

// ---- the object tree ---------------------------------------------------------------------------

namespace reportweb {

namespace {

QVariantMap systemNode(const QString &name, const QString &typeAlias, const QVariant &rowId, const QString &units,
                       bool module)
{
    QVariantMap node{{text("ASПсевдоним"), name},
                     {QStringLiteral("hasChildren"), false},
                     {QStringLiteral("noUpdate"), 1},
                     {QStringLiteral("rowId"), rowId},
                     {text("Объект"), name},
                     {text("ПсевдонимСист"), name},
                     {text("ТипПсевдонимСист"), typeAlias},
                     {text("ЮнитыСист"), units}};
    if (module)
        node.insert(text("ИмяМодуля"), text("Строка"));
    return node;
}

QList<ObjectHelper::ObjectInfo> fieldsOf(DBSerial tableId)
{
    if (!objectHelper || tableId == 0)
        return {};
    return objectHelper->findObjectChilds(ObjectHelper::ObjectInfo(QStringLiteral("table_fields"), tableId),
                                          ObjectHelper::ObjectInfo(QStringLiteral("table_field")), false,
                                          DBUtils::defaultConnectionName);
}

} // namespace

ObjectTree::FieldFacts ObjectTree::factsOf(const ObjectHelper::ObjectInfo &field,
                                           const ObjectHelper::ObjectInfo &dictionary) const
{
    FieldFacts facts;
    facts.alias = objectHelper->fillObjectAlias(field, ObjectHelper::ObjectInfo(), false, DBUtils::defaultConnectionName);
    facts.caption = objectHelper->fillObjectCaption(field, false, DBUtils::defaultConnectionName);
    const FieldInfo info = objectHelper->getObject(facts.alias, field, dictionary, false);
    facts.typeAlias = info.fieldType.typeAlias;
    const QString base = info.fieldType.editType;
    if (options.fileIsLink)
        facts.typeName = FieldInfo::isLinkedType(base) ? QStringLiteral("link") : QString();
    else
        facts.typeName = base;
    const DBSerial typeId = objectHelper->getTypeId(facts.typeAlias);
    facts.typeId = QString::number(typeId);
    facts.typeTableId = QString::number(typeId ? objectHelper->getTypeTableId(typeId) : 0);
    return facts;
}

QVariantMap ObjectTree::fieldNode(const FieldFacts &facts, const QVariant &rowId, const QString &units,
                                  bool module) const
{
    const bool expandable = facts.typeName == QLatin1String("link")
                            || (options.complexTypeExpandable && facts.typeName.contains(QLatin1String("complextype")));
    QVariantMap node{{text("ASПсевдоним"), facts.alias},
                     {QStringLiteral("hasChildren"), expandable},
                     {QStringLiteral("noUpdate"), 1},
                     {QStringLiteral("rowId"), rowId},
                     {text("Объект"), facts.caption},
                     {text("ПсевдонимСист"), facts.alias},
                     {text("ТипПсевдонимСист"), facts.typeAlias},
                     {text("ЮнитыСист"), units}};
    if (module)
        node.insert(text("ИмяМодуля"), QStringLiteral("+++"));
    return node;
}

const QList<ObjectTree::FieldFacts> &ObjectTree::tableFacts(DBSerial tableId,
                                                            const ObjectHelper::ObjectInfo &dictionary)
{
    auto found = factsCache.find(tableId);
    if (found != factsCache.end())
        return found.value();
    QList<FieldFacts> facts;
    for (const ObjectHelper::ObjectInfo &field : fieldsOf(tableId))
        facts.append(factsOf(field, dictionary));
    return factsCache.insert(tableId, facts).value();
}

QVariantMap ObjectTree::selObjectTree(const QString &startPseudoName, int max)
{
    nodeCounter = 0;
    QVariantMap tree;
    if (!objectHelper)
        return QVariantMap{{QStringLiteral("data"), tree}};
    const ObjectHelper::ObjectInfo dictionary = dictTable(startPseudoName);
    QVariantMap root{{text("ASПсевдоним"), startPseudoName},
                     {QStringLiteral("hasChildren"), true},
                     {QStringLiteral("noUpdate"), 0},
                     {QStringLiteral("rowId"), max + 1},
                     {text("Объект"), objectHelper->fillObjectCaption(dictionary, false, DBUtils::defaultConnectionName)},
                     {text("ПсевдонимСист"), startPseudoName},
                     {text("ТипПсевдонимСист"), QString()},
                     {text("ЮнитыСист"), QString()}};
    if (options.moduleKey)
        root.insert(text("ИмяМодуля"), QString());
    tree.insert(QStringLiteral("0"), root);
    const QVariantMap rowPath{{QStringLiteral("0"), max + 1}};
    tree.insert(QStringLiteral("1"), systemNode(QStringLiteral("id"), text("ЦелоеЧисло"), rowPath, QStringLiteral("id"),
                                                options.moduleKey));
    tree.insert(QStringLiteral("2"), systemNode(QStringLiteral("uuid"), text("Строка"), rowPath, QStringLiteral("uuid"),
                                                options.moduleKey));
    nodeCounter = 2;
    factsCache.clear();
    // The dictionary's own fields are all listed; the budget bounds their
    // expansions.
    const QList<FieldFacts> fields = tableFacts(dictionary.objectId, dictionary);
    budgetEnd = nodeCounter + fields.size() + options.nodeBudget;
    int row = 2;
    for (const FieldFacts &facts : fields) {
        tree.insert(QString::number(++nodeCounter), fieldNode(facts, rowPath, facts.alias, options.moduleKey));
        ++row;
        tree = expand(tree, facts.typeName, facts.typeTableId, rowPath, 1, row, facts.alias, dictionary);
    }
    factsCache.clear();
    return QVariantMap{{QStringLiteral("data"), tree}};
}

QVariantMap ObjectTree::addFieldFields(const QVariantMap &inData, const QString &typeName, const QString &typeId,
                                       const QString &typeTableId, QVariantMap rowPath, int depth, int row,
                                       const QString &parentUnits)
{
    Q_UNUSED(typeId)
    if (typeName != QLatin1String("link") || !objectHelper)
        return inData;
    const ObjectHelper::ObjectInfo dictionary =
        dictTable(inData.value(QStringLiteral("0")).toMap().value(text("ASПсевдоним")).toString());
    factsCache.clear();
    budgetEnd = nodeCounter + 2 + options.nodeBudget;
    QVariantMap tree = expand(inData, typeName, typeTableId, rowPath, depth, row, parentUnits, dictionary);
    factsCache.clear();
    return tree;
}

QVariantMap ObjectTree::expand(const QVariantMap &inData, const QString &typeName, const QString &typeTableId,
                               QVariantMap rowPath, int depth, int row, const QString &parentUnits,
                               const ObjectHelper::ObjectInfo &dictionary)
{
    QVariantMap tree = inData;
    if (typeName != QLatin1String("link"))
        return tree;
    rowPath.insert(QString::number(depth), row);
    tree.insert(QString::number(++nodeCounter), systemNode(QStringLiteral("id"), text("ЦелоеЧисло"), rowPath,
                                                           parentUnits + QStringLiteral(".id"), false));
    tree.insert(QString::number(++nodeCounter), systemNode(QStringLiteral("uuid"), text("Строка"), rowPath,
                                                           parentUnits + QStringLiteral(".uuid"), false));
    bool ok = false;
    const DBSerial tableId = typeTableId.toULongLong(&ok);
    int fieldRow = 2;
    // A copy: a deeper call may add to the cache.
    const QList<FieldFacts> fields = tableFacts(ok ? tableId : 0, dictionary);
    for (const FieldFacts &facts : fields) {
        const QString units = parentUnits + QLatin1Char('.') + facts.alias;
        tree.insert(QString::number(++nodeCounter), fieldNode(facts, rowPath, units, false));
        ++fieldRow;
        if (depth < options.depthLimit && nodeCounter < budgetEnd)
            tree = expand(tree, facts.typeName, facts.typeTableId, rowPath, depth + 1, fieldRow, units, dictionary);
    }
    return tree;
}

} // namespace reportweb
