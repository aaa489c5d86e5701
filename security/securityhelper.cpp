/*
 * Decides what the current user may do with objects, records and fields, and stands in front of
 * the writes of ObjectDataHelper. The roles, the access rows and the functional features are read
 * into member caches, which are loaded anew when the id of the current user changes. A decision
 * looks up the object's entity name in these caches and, where a right carries a filter, runs the
 * filter as SQL through the privileged translator. The static functions given to objectDataHelper
 * in init reach the caches through the global securityHelper; an unprivileged write passes their
 * checks and then goes on to the matching Internal function.
 */
#include "securityhelper.h"

#include <algorithm>

#include "datahelper.h"
#include "dbutils.h"
#include "log.h"
#include "sqlidentifier.h"
#include "userssecret.h"
#include "objectdatahelper.h"
#include "objecthelper_structures.h"
#include "platformtables.h"
#include "projectsettings.h"
#include "querybindvalue.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "translator.h"
#include "userdataunitproperties.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

// The static functions have no object of their own and reach the cached rights through this
// pointer, so they test it for null before they use it.
SecurityHelper *securityHelper = nullptr;

namespace {

// As the fieldsName of an access entry this word marks a right on the whole record; an entry with
// another fieldsName carries a condition on the change of that one field.
const QString table = QStringLiteral("table");
// Rows of a part table have no rights of their own: they are judged by the owner record that their
// link column names.
const QString partTable = QStringLiteral("part_table");
const QString virtualPartTable = QStringLiteral("virtual_part_table");
// Compared with access_actions.abbreviation as it is read from the database, letter case included,
// so the words must equal the stored ones exactly.
const QString actionInsert = QStringLiteral("INSERT");
const QString actionUpdate = QStringLiteral("UPDATE");
const QString actionDelete = QStringLiteral("DELETE");

using ObjectInfo = ObjectHelper::ObjectInfo;
using QueryExecutor::QueryParams;
using QueryExecutor::QueryResult;

// Read from the project settings at every call, not from accessUserId. The result is a plain
// number, which is why callers put it into SQL text without a bind parameter.
QString currentUserId()
{
    return QString::number(globalProjectSettings.getUser().id);
}

QueryResult runPrivileged(const QString &text, const QueryParams &params,
                          const QueryBindValueList &bindValues = QueryBindValueList())
{
    // With no executor the answer is a default QueryResult, so callers look at the result before
    // they take records from it.
    if (!queryExecutor)
        return QueryResult();
    return queryExecutor->execQuery(text, params, true, bindValues, QueryBindValueList(), true, false,
                                    DBUtils::defaultConnectionName);
}

// A plain SQL text with as many columns, read by position.
QueryResult runNative(const QString &text, int columns, const QueryBindValueList &bindValues = QueryBindValueList())
{
    // The 1 goes with reading by position; the reads that take their columns by name pass 3 and a
    // list of field names instead, as getActionsForTypeEntity does.
    return runPrivileged(text, QueryParams(1, columns), bindValues);
}

// A check query grants access by returning at least one row. A failed query counts like an empty
// one, so an error refuses and does not allow. Where a failure must be told from an empty answer,
// as in rowStored, result.result is read separately.
bool passes(const QueryResult &result)
{
    return result.result && !result.isEmpty();
}

// The owner a part-table row names in the fields written (0: none).
quint64 linkedOwner(const QList<FieldInfo> &fieldInfos)
{
    for (const FieldInfo &field : fieldInfos) {
        // A link that is empty or no number converts to 0, the same answer as no link field at
        // all; partCommitRefusal drops such an owner.
        if (field.fieldName == QLatin1String("link"))
            return field.currentValue.toULongLong();
    }
    return 0;
}

Translator::ResultTranslate translatePrivileged(const QString &metaQuery)
{
    // The made-up error code 1 lets translationFailed report a missing translator in the same way
    // as a text that could not be translated.
    if (!objectTranslator)
        return Translator::ResultTranslate(1, QStringLiteral("no translator"));
    return objectTranslator->translate(metaQuery,
                                       QVariantMap{{QStringLiteral("privilegMode"), true},
                                                   {QStringLiteral("simpleSQL"), true}});
}

bool translationFailed(const Translator::ResultTranslate &result)
{
    // Zero and negative codes count as success, so after them the caller goes on to use textSQL.
    return result.errorCode > 0;
}

// The columns of the record's own table among the fields (the table of the
// first field that names one), as a JSON object of column name to the value
// as it is bound; physicalTable gets "schema.table". Empty without any.
QString recordColumnsJson(const QList<FieldInfo> &fieldInfos, QString &physicalTable)
{
    physicalTable.clear();
    QJsonObject columns;
    for (const FieldInfo &field : fieldInfos) {
        // An id among the fields is left out on purpose: when the JSON is laid over a stored row
        // by json_populate_record, a column that is missing from it keeps the value of that row,
        // and so the row keeps its key.
        if (field.fieldName.isEmpty() || field.tableName.isEmpty() || field.fieldName == QLatin1String("id"))
            continue;
        // A field without a schema is taken to live in s_content, so a field that names only the
        // table orders and one that names s_content and orders both give s_content.orders and meet
        // in the comparison below.
        const QString fieldTable = QStringLiteral("%1.%2").arg(
            field.tableSchema.isEmpty() ? QStringLiteral("s_content") : field.tableSchema, field.tableName);
        // The first usable field fixes the table, and fields of other tables are passed over. With
        // fields of s_content.orders, s_content.clients and again s_content.orders, the JSON gets
        // the first and the third, and physicalTable is s_content.orders.
        if (physicalTable.isEmpty())
            physicalTable = fieldTable;
        if (fieldTable != physicalTable)
            continue;
        // For a complex type the conversion depends on currentType, the type alias of the value
        // held now; for other fields an empty edit type is passed on.
        const QString editType = FieldInfo::isComplexType(field.fieldType.editType) && objectHelper
                                     ? objectHelper->getTypeEditTypeByAlias(field.currentType)
                                     : QString();
        columns.insert(field.fieldName,
                       QJsonValue::fromVariant(FieldInfo::convertFieldValueForBind(field.currentValue, field, editType)));
    }
    // A null string, not an empty JSON object, tells the callers that no column was usable:
    // CheckAccessChangedObject then has no change to judge, and CheckAccessNewObject runs its
    // filters on the tables as they are.
    if (columns.isEmpty())
        return QString();
    return QString::fromUtf8(QJsonDocument(columns).toJson(QJsonDocument::Compact));
}

ObjectInfo dataUnitObject(const QString &dataPurpose)
{
    // Turns the purpose text that the data functions are called with into the object that the
    // access checks take. The object carries just the purpose and the id of the unit, with an
    // empty property map.
    const DataHelper::DataUnit unit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    return ObjectInfo(unit.objectPurpose, unit.objectId, 0, QVariantMap());
}

// Replaces every value placeholder "#<alias> " by a bind parameter of its own.
QString bindPlaceholder(QString text, const QString &placeholder, const QVariant &value,
                        QueryBindValueList &bindValues)
{
    // The trailing space is part of the placeholder and ends the alias: without it #Сумма would
    // also match the start of #СуммаНДС and leave a broken tail. Callers therefore add a space to
    // the end of the filter, so that a placeholder in last place is found too.
    if (!text.contains(placeholder))
        return text;
    // The number is the count of values bound so far, so each placeholder gets a name of its own:
    // with two values in the list the next one is zvsecurityValue2. All occurrences of the
    // placeholder share that parameter, and the value itself does not enter the SQL text.
    const QString name = QStringLiteral("zvsecurityValue%1").arg(bindValues.size());
    text.replace(placeholder, QStringLiteral(":%1 ").arg(name));
    bindValues.append(QueryBindValue(name, value));
    return text;
}

// A type alias is appended as a cast only when the metabase knows it and it
// is a plain identifier; it is written quoted, so it can never change the SQL.
QString safeCast(const QString &typeAlias)
{
    // The Unicode option lets the word class match Cyrillic letters, in which aliases of the
    // metabase can be written. The expression is static, so it is built once and not at every
    // call.
    static const QRegularExpression identifier(QStringLiteral("^[\\w]+$"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    if (typeAlias.isEmpty() || !identifier.match(typeAlias).hasMatch() || !objectHelper
        || objectHelper->getTypeId(typeAlias) == 0)
        return QString();
    // The known alias integer, for example, gives ::"integer". In the cases above the empty answer
    // leaves the column without a cast.
    return QStringLiteral("::\"%1\"").arg(typeAlias);
}

} // namespace

// One granted action on an entity. With table as fieldsName the filter selects the records that
// the right covers, and an empty filter covers them all; with a field's alias the filter is a
// condition that a change of this field must meet.
SecurityHelper::InfoObjectAccess::InfoObjectAccess(const QString &_action, const QString &_filter,
                                                   const QString &_fieldsName)
    : action(_action), filter(_filter), fieldsName(_fieldsName)
{
}

// The access flag and the filter members are not set here: getObjectsAccessFullInfo fills them
// from the rows of one role.
SecurityHelper::ActionInfo::ActionInfo(const QString &_name, const QString &_description,
                                       const QString &_abbreviation, quint64 _id)
    : name(_name), description(_description), abbreviation(_abbreviation), id(_id)
{
}

SecurityHelper::SecurityHelper(QObject *parent)
    : QObject(parent)
{
}

SecurityHelper::~SecurityHelper() = default;

// ---- the current user's rights ----------------------------------------------------------------

void SecurityHelper::refreshAccessInfo()
{
    // Everything is emptied before the reads. If one of them fails, the user is left with fewer
    // rights or none, not with the rights of the user who was loaded before.
    objectsAccess.clear();
    newRecords.clear();
    userRoles.clear();
    objectFunctionalFeatures.clear();
    translatorAccess.clear();
    translatorAccessRead = false;
    superUser = false;
    // Recorded even when the reads below fail: followCurrentUser then takes the rights as loaded
    // and does not repeat the queries at every decision. reloadAccessInfo reads them again for the
    // same user.
    accessUserId = globalProjectSettings.getUser().id;
    const QString userId = currentUserId();

    // The user's roles and whether one of them is a super role, in one read.
    const QueryResult roles = runNative(
        QStringLiteral("NATIVE SELECT access_role.id, CASE WHEN access_role.super_role THEN 1 ELSE 0 END AS super FROM "
                       "s_service.access_role AS access_role "
                       "INNER JOIN s_service.access_roles_user_rel AS access_roles_user_rel ON access_role.id = "
                       "access_roles_user_rel.id_role INNER JOIN s_service.access_users AS access_users ON "
                       "access_users.id = access_roles_user_rel.id_user WHERE access_users.id = %1 ORDER BY "
                       "access_role.id")
            .arg(userId),
        2);
    // One super role among several is enough: roles 3 and 7 with the flags 0 and 1 give the list
    // 3, 7 and set superUser.
    if (roles.result) {
        for (const QVariant &record : qAsConst(roles.records)) {
            userRoles.append(roles.getRecordValue(0, record).toULongLong());
            if (roles.getRecordValue(1, record).toInt() == 1)
                superUser = true;
        }
    }

    // The loop below closes a group when nameentity changes, so nameentity must stay first in the
    // ORDER BY: an entity met in two separate runs would lose its first list, because insert
    // replaces the value of a key. The LEFT JOINs keep the access rows that have no filter or no
    // field condition.
    const QueryResult rights = runNative(
        QStringLiteral(
            "NATIVE SELECT access_filters.metaquery AS filter,access_filters.name_full AS "
            "filter_name,access_actions.abbreviation AS action,access_objects.nameentity AS "
            "nameentity,access_filters_fields.fields_name AS fields_name,access_filters_fields.condition_to_field AS "
            "condition_to_field,access_objects.id AS object_id FROM s_service.access_users  AS access_users INNER JOIN "
            "s_service.access_roles_user_rel AS access_roles_user_rel ON access_users.id = "
            "access_roles_user_rel.id_user INNER JOIN s_service.access_role AS  access_role ON access_role.id = "
            "access_roles_user_rel.id_role INNER JOIN s_service.access_objects AS access_objects ON "
            "access_objects.id_role = access_role.id INNER JOIN s_service.access_actions AS access_actions ON "
            "access_objects.id_action  = access_actions.id LEFT JOIN s_service.access_filters ON "
            "access_objects.id_filter  = access_filters.id LEFT JOIN s_service.access_filters_fields ON "
            "access_filters.id  = access_filters_fields.link WHERE access_objects.access = TRUE AND "
            "access_users.id = %1 ORDER BY access_objects.nameentity, access_objects.id_role, access_objects.id")
            .arg(userId),
        7);
    if (rights.result) {
        QString currentEntity;
        QList<InfoObjectAccess> collected;
        // The translator's form: one entry per access row (a row comes once
        // for each field filter of its filter), entities as they come.
        QByteArray translatorEntity;
        QVector<QPair<QByteArray, QString>> translatorList;
        QString lastObject;
        for (const QVariant &record : rights.records) {
            // Columns are taken by their position in the SELECT: 0 is the filter, 2 the action, 3
            // the entity, 4 the field name, 5 the condition on that field and 6 the id of the
            // access row. A column added to the query must go to the end, or these numbers and the
            // count of 7 change.
            const auto text = [&](int column) { return rights.getRecordValue(column, record).toString(); };
            const QString entity = text(3);
            if (entity != currentEntity) {
                // The finished list is stored under the name of the group that has just ended. At
                // the first row the list is still empty, so nothing is stored under the empty
                // starting name.
                if (!collected.isEmpty()) {
                    objectsAccess.insert(currentEntity, collected);
                    collected.clear();
                }
                currentEntity = entity;
            }
            // A row gives an entry for the whole record and, if it names a field, a second one for
            // that field. UPDATE with a field condition on Цена gives one UPDATE entry under table
            // and one under Цена. A filter with two field conditions repeats the whole-record
            // entry, which changes no decision.
            collected.append(InfoObjectAccess(text(2), text(0), table));
            if (!text(4).isEmpty())
                collected.append(InfoObjectAccess(text(2), text(5), text(4)));
            const QByteArray entityBytes = entity.toUtf8();
            if (entityBytes != translatorEntity) {
                if (!translatorList.isEmpty()) {
                    translatorAccess.append(qMakePair(translatorEntity, translatorList));
                    translatorList.clear();
                }
                translatorEntity = entityBytes;
                lastObject.clear();
            }
            const QString object = text(6);
            // The same object_id twice in a row is the same access row with another field
            // condition, so it is skipped: the ids 12, 12, 15 give two entries. A row without an
            // id is kept, as there is nothing to compare. The ORDER BY ends with the id, which
            // keeps the repeats side by side.
            if (object != lastObject || object.isEmpty())
                translatorList.append(qMakePair(text(2).toUtf8(), text(0)));
            lastObject = object;
        }
        // No change of entity follows the last group, so it is stored after the loop. The test
        // keeps an empty name out of the map when the user has no rows at all.
        if (!rights.isEmpty())
            objectsAccess.insert(currentEntity, collected);
        translatorAccess.append(qMakePair(translatorEntity, translatorList));
        // The rows count as complete for the translator only when the roles were read too: after a
        // failed read of the roles superUser is false without being known, and it is handed over
        // together with the rows.
        translatorAccessRead = roles.result;
    }

    if (objectHelper) {
        // The objects of every feature in one read, taken feature by feature.
        const QList<DBSerial> features = objectHelper->getFunctionalFeatureIds();
        bool governedRead = true;
        const QHash<DBSerial, QList<ObjectHelper::FunctionalFeatureChildObjectInfo>> governed =
            readFunctionalFeatureChilds(objectHelper, features, &governedRead);
        // Turns the answer round, from the objects of a feature to the features of an object,
        // which is the direction isObjectEnabledByFunctionalFeatures looks up. An object that the
        // features 4 and 9 hold gets the list 4, 9 under its hash.
        for (DBSerial featureId : features) {
            for (const ObjectHelper::FunctionalFeatureChildObjectInfo &child : governed.value(featureId))
                objectFunctionalFeatures[child.objectInfo.getHash()].append(featureId);
        }
        if (!governedRead) {
            // Without the objects the features switch off, every one of them
            // would be on: the user gets no rights until they are read whole,
            // as when the rights themselves could not be read.
            ZV_LOG(Log::ErrorMessages) << "SecurityHelper::The objects of the functional features were not read: "
                                          "no rights this time";
            objectsAccess.clear();
            userRoles.clear();
            translatorAccess.clear();
            translatorAccessRead = false;
            superUser = false;
        }
    }
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::refreshAccessInfo" << userRoles.size() << superUser
                                  << objectsAccess.size();
}

void SecurityHelper::reloadAccessInfo()
{
    // Both steps must come before the refresh, which overwrites accessUserId and empties
    // newRecords. The created records are given back to the same user only; kept for another one,
    // they would let him add part rows to records that he did not create.
    const bool sameUser = accessUserId == globalProjectSettings.getUser().id;
    const QSet<QPair<quint64, quint64>> kept = sameUser ? newRecords : QSet<QPair<quint64, quint64>>();
    refreshAccessInfo();
    newRecords = kept;
}

void SecurityHelper::withdrawAccessInfo()
{
    // Leaves the current user without rights and marks this state as loaded: with his id recorded,
    // followCurrentUser does not read the rights again, and with translatorAccessRead set the
    // empty list can be shared with the translator. It lasts until the next refresh or a change of
    // user.
    forgetAccessInfo();
    accessUserId = globalProjectSettings.getUser().id;
    translatorAccessRead = true;
}

void SecurityHelper::forgetAccessInfo()
{
    objectsAccess.clear();
    newRecords.clear();
    userRoles.clear();
    objectFunctionalFeatures.clear();
    translatorAccess.clear();
    translatorAccessRead = false;
    superUser = false;
    // The largest quint64 is taken as the id of no user, so the next decision finds a difference
    // and loads the rights. This is what sets the method apart from withdrawAccessInfo, which
    // keeps them empty.
    accessUserId = std::numeric_limits<quint64>::max();
}

void SecurityHelper::ensureAccessInfo()
{
    followCurrentUser();
}

bool SecurityHelper::shareAccessWithTranslator(Translator *translator) const
{
    // Rows of another user, or rows that were not read whole, are not handed over. False tells the
    // caller that the translator got nothing from here.
    if (!translator || !translatorAccessRead || accessUserId != globalProjectSettings.getUser().id)
        return false;
    translator->setAccessFromRows(accessUserId, superUser, translatorAccess);
    return true;
}

QList<quint64> SecurityHelper::getUserRoles() const
{
    // Answers the cache as it stands and does not look for a change of user; ensureAccessInfo
    // brings it up to date first.
    return userRoles;
}

QString SecurityHelper::getUserRolesString() const
{
    QString result;
    for (quint64 role : userRoles) {
        // The string is null until the first role is appended, which saves a flag for the
        // separator. Roles 3 and 7 give "3, 7". No role gives an empty string, which
        // getMenuSubsystem tests before it writes an IN list, since an IN list without values is
        // no valid SQL.
        if (!result.isNull())
            result += QStringLiteral(", ");
        result += QString::number(role);
    }
    return result;
}

bool SecurityHelper::isCurrentUserSuperUser() const
{
    return superUser;
}

bool SecurityHelper::currentUserIsAdministrator()
{
    return !securityHelper || securityHelper->superUser;
}

bool SecurityHelper::userIsAdministrator(quint64 userId)
{
    // Asks the database about any user by his id, where currentUserIsAdministrator reads the cache
    // of the current one. A failed query answers false.
    const QueryResult super = runNative(
        QStringLiteral("NATIVE SELECT access_role.id FROM s_service.access_roles_user_rel AS user_roles INNER JOIN "
                       "s_service.access_role AS access_role ON access_role.id = user_roles.id_role WHERE "
                       "access_role.super_role = TRUE AND user_roles.id_user = :zvsecurityUser"),
        1, QueryBindValueList{QueryBindValue(QStringLiteral("zvsecurityUser"), QVariant::fromValue(userId))});
    return passes(super);
}

int SecurityHelper::currentUserScriptLevel()
{
    return currentUserIsAdministrator() ? ScriptHelper::fullLevel : ScriptHelper::limitedLevel;
}

QList<SecurityHelper::ActionInfo> SecurityHelper::getActionsForTypeEntity(const QString &entity)
{
    QList<ActionInfo> actions;
    // The list is used twice: it tells the executor the names of the columns, and its elements are
    // the keys by which the values are read below. Its order must therefore agree with the indexes
    // 0 to 3, and each name with an AS alias of the query.
    const QStringList fields{QStringLiteral("Наименование"), QStringLiteral("Описание"), QStringLiteral("Аббревиатура"),
                             QStringLiteral("Код")};
    const QueryResult result = runPrivileged(
        QStringLiteral("SELECT СоответствиеСущностейИДействий.Действие.Наименование AS "
                       "Наименование,СоответствиеСущностейИДействий.Действие.Описание AS "
                       "Описание,СоответствиеСущностейИДействий.Действие.Аббревиатура AS Аббревиатура, "
                       "СоответствиеСущностейИДействий.Действие.Код AS Код FROM "
                       "РегистрСведений.СоответствиеСущностейИДействий AS СоответствиеСущностейИДействий WHERE "
                       "СоответствиеСущностейИДействий.Сущность = :entity ORDER BY СоответствиеСущностейИДействий.Код"),
        QueryParams(3, fields), QueryBindValueList{QueryBindValue(QStringLiteral("entity"), entity)});
    if (!result.result)
        return actions;
    for (const QVariant &record : result.records)
        actions.append(ActionInfo(result.getRecordValue(fields.at(0), record).toString(),
                                  result.getRecordValue(fields.at(1), record).toString(),
                                  result.getRecordValue(fields.at(2), record).toString(),
                                  result.getRecordValue(fields.at(3), record).toULongLong()));
    return actions;
}

void SecurityHelper::addAccessInfoOfTypeTable(const QString &tableType, const QString &entityType,
                                              QList<ObjectAccessInfo *> &list)
{
    // Read once for the entity type and then copied into every object of that type, so the number
    // of objects does not add statements.
    const QList<ActionInfo> actions = getActionsForTypeEntity(entityType);
    const QString schema = objectHelper ? objectHelper->getCurrentMetaSchema() : QString();
    // The schema and the table type are written into the text as they are, so tableType must be a
    // constant of the code, as in the calls from getObjectsAccessFullInfo.
    const QueryResult result = runNative(
        QStringLiteral("NATIVE SELECT t_table.name_full, t_table.name_entity FROM %1.t_table t_table LEFT JOIN "
                       "%1.t_table_type t_table_type on t_table.table_type_id = t_table_type.id WHERE "
                       "t_table_type.name_short = '%2' ORDER by t_table.name_full")
            .arg(schema, tableType),
        2);
    if (!result.result)
        return;
    for (const QVariant &record : result.records) {
        // Made with new and kept in the list as a bare pointer. Nothing in these methods deletes
        // it, so it passes to the caller of getObjectsAccessFullInfo together with the list.
        auto *info = new ObjectAccessInfo();
        info->objectName = result.getRecordValue(0, record).toString();
        info->entityType = entityType;
        info->nameEntity = result.getRecordValue(1, record).toString();
        // QList shares its data until one side writes. When the rights of a role are later entered
        // for one object, that object gets a copy of its own and the others keep their actions
        // unchanged.
        info->actions = actions;
        list.append(info);
    }
}

void SecurityHelper::addAccessInfoOfTypeObjects(const QString &tableName, const QString &entityType,
                                                QList<ObjectAccessInfo *> &list)
{
    addAccessInfoOfTypeObjectsWithConditions(tableName, QStringList(), entityType, list);
}

void SecurityHelper::addAccessInfoOfTypeObjectsWithConditions(const QString &tableName, const QStringList &conditions,
                                                              const QString &entityType,
                                                              QList<ObjectAccessInfo *> &list)
{
    const QList<ActionInfo> actions = getActionsForTypeEntity(entityType);
    const QString schema = objectHelper ? objectHelper->getCurrentMetaSchema() : QString();
    QString text = QStringLiteral("NATIVE SELECT t_table.name_full,t_table.name_short FROM %1.%2 t_table ")
                       .arg(schema, tableName);
    if (!conditions.isEmpty()) {
        QStringList written;
        // Each condition gets the table prefix in front, so it must begin with a column name:
        // use_access_rights = TRUE becomes t_table.use_access_rights = TRUE. Several conditions
        // must all hold.
        for (const QString &condition : conditions)
            written.append(QStringLiteral("t_table.%1").arg(condition));
        text += QStringLiteral("WHERE (%1)").arg(written.join(QStringLiteral(" AND ")));
    }
    // No space is needed in front: the text ends here either with the space after t_table or with
    // the closing bracket of the conditions.
    text += QStringLiteral("ORDER by t_table.name_full");
    const QueryResult result = runNative(text, 2);
    if (!result.result)
        return;
    for (const QVariant &record : result.records) {
        auto *info = new ObjectAccessInfo();
        info->objectName = result.getRecordValue(0, record).toString();
        info->entityType = entityType;
        info->nameEntity = result.getRecordValue(1, record).toString();
        info->actions = actions;
        list.append(info);
    }
}

QList<SecurityHelper::ObjectAccessInfo *> SecurityHelper::getObjectsAccessFullInfo(quint64 roleId)
{
    // Works in two steps: first the objects of each kind are listed with the actions possible for
    // them, then the rows of the role are laid over that list. An object for which the role has no
    // row stays in it with its actions as they were made.
    QList<ObjectAccessInfo *> list;
    addAccessInfoOfTypeTable(QStringLiteral("dict"), QStringLiteral("Справочники"), list);
    addAccessInfoOfTypeTable(QStringLiteral("register"), QStringLiteral("Регистры сведений"), list);
    addAccessInfoOfTypeTable(QStringLiteral("function"), QStringLiteral("Функциональные задачи"), list);
    addAccessInfoOfTypeObjectsWithConditions(QStringLiteral("t_procedure"), QStringList(), QStringLiteral("Процедуры"), list);
    addAccessInfoOfTypeObjectsWithConditions(QStringLiteral("t_subsystem"), QStringList(), QStringLiteral("Элементы меню"), list);
    addAccessInfoOfTypeObjectsWithConditions(QStringLiteral("t_report"), QStringList(), QStringLiteral("Отчеты"), list);
    // Features that do not use access rights are left out, because they are switched by their
    // value alone and a role has no say in them; see isObjectEnabledByFunctionalFeatures.
    addAccessInfoOfTypeObjectsWithConditions(QStringLiteral("t_functional_feature"),
                                             QStringList{QStringLiteral("use_access_rights = TRUE")},
                                             QStringLiteral("Функциональные особенности"), list);

    const QStringList fields{QStringLiteral("ИмяОбъекта"),         QStringLiteral("Действие"),
                             QStringLiteral("Фильтр"),             QStringLiteral("ФильтрНаименование"),
                             QStringLiteral("ФильтрОписание"),     QStringLiteral("ФильтрМетазапрос"),
                             QStringLiteral("Доступ")};
    const QueryResult result = runPrivileged(
        QStringLiteral("SELECT ДоступКОбъектам.ИмяОбъекта AS ИмяОбъекта,ДоступКОбъектам.Действие AS "
                       "Действие,ДоступКОбъектам.Фильтр AS Фильтр, ДоступКОбъектам.Фильтр.Наименование AS "
                       "ФильтрНаименование, ДоступКОбъектам.Фильтр.Описание AS ФильтрОписание, "
                       "ДоступКОбъектам.Фильтр.Метазапрос AS ФильтрМетазапрос, ДоступКОбъектам.Доступ AS Доступ "
                       "FROM РегистрСведений.ДоступКОбъектам AS ДоступКОбъектам WHERE ДоступКОбъектам.Роль = "
                       ":idRole "),
        QueryParams(3, fields), QueryBindValueList{QueryBindValue(QStringLiteral("idRole"), roleId)});
    // The objects are returned even when the rows of the role cannot be read; their actions then
    // carry nothing of the role.
    if (!result.result)
        return list;
    for (const QVariant &record : result.records) {
        const QString name = result.getRecordValue(fields.at(0), record).toString();
        const quint64 actionId = result.getRecordValue(fields.at(1), record).toULongLong();
        // A row finds its object by name and its action by id. The search stops at the first
        // object of that name, whether or not the action was found there, so names must be unique
        // across all the kinds listed above.
        for (ObjectAccessInfo *info : qAsConst(list)) {
            if (info->nameEntity != name)
                continue;
            for (ActionInfo &action : info->actions) {
                if (action.id != actionId)
                    continue;
                action.access = result.getRecordValue(fields.at(6), record).toBool();
                action.filterId = result.getRecordValue(fields.at(2), record).toULongLong();
                action.filterName = result.getRecordValue(fields.at(3), record).toString();
                action.filterDescription = result.getRecordValue(fields.at(4), record).toString();
                action.filterMetaQuery = result.getRecordValue(fields.at(5), record).toString();
                break;
            }
            break;
        }
    }
    return list;
}

// ---- access decisions -------------------------------------------------------------------------

void SecurityHelper::objectNames(const ObjectInfo &objectInfo, QString &alias, QString &entityName)
{
    alias.clear();
    entityName.clear();
    if (!objectHelper)
        return;
    // The two names serve different ends: the alias is written into meta queries, as in
    // Справочник.%1, while the fieldName of the object's description is the key under which
    // objectsAccess keeps the rights. Without objectHelper both stay empty.
    alias = objectHelper->fillObjectAlias(objectInfo, ObjectInfo(), false, DBUtils::defaultConnectionName);
    entityName = objectHelper->getObject(alias, objectInfo, ObjectInfo(), true).fieldName;
}

void SecurityHelper::recordObjectNames(const ObjectInfo &objectInfo, QString &alias, QString &entityName)
{
    // Rights on a part table are those of its owner's table, so both names come from the owner. If
    // no owner is found they stay empty, and the lookup that follows is made with an empty name.
    if (objectInfo.objectPurpose == partTable || objectInfo.objectPurpose == virtualPartTable) {
        alias.clear();
        entityName.clear();
        const ObjectInfo owner =
            objectHelper ? objectHelper->getObjectParent(objectInfo, DBUtils::defaultConnectionName) : ObjectInfo();
        if (!owner.isEmpty())
            objectNames(owner, alias, entityName);
    } else {
        objectNames(objectInfo, alias, entityName);
    }
}

void SecurityHelper::followCurrentUser()
{
    // The start-up writes its login record before the program refreshes the
    // rights of the user who logged in.
    if (globalProjectSettings.getUser().id != accessUserId) {
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Rights of user" << globalProjectSettings.getUser().id
                                      << "loaded before a decision";
        refreshAccessInfo();
    }
}

bool SecurityHelper::isAccessCurrentUser(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                         const QString &action)
{
    followCurrentUser();
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::isAccessCurrentUser" << action << "for"
                                  << objectInfo.objectPurpose << objectInfo.objectId << "parent"
                                  << parentObjectInfo.objectPurpose << parentObjectInfo.objectId;
    // Asked before superUser on purpose: an object whose features are switched off is refused to
    // an administrator as well.
    if (!isObjectEnabledByFunctionalFeatures(objectInfo, action)) {
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check isAccessCurrentUser" << action
                                      << (objectHelper ? objectHelper->fillObjectAlias(objectInfo) : QString())
                                      << "result: FAIL (disabled by functional features)";
        return false;
    }
    if (superUser)
        return true;
    if (!objectHelper)
        return false;

    ObjectInfo resolved = objectInfo;
    const ObjectInfo parent = parentObjectInfo;
    QString effectiveAction = action;
    const QString userDataUnit = QStringLiteral("user_data_unit");
    // A user_data_unit that names both a table type and a table in its properties is replaced by
    // that table and then judged in the branch of the table's own purpose. Without both names it
    // keeps its purpose and reaches the user_data_unit branch further down.
    if (resolved.objectPurpose == userDataUnit) {
        const QVariant entry = resolved.properties.value(QStringLiteral("userDataUnitProperties"));
        const UserDataUnitPropertiesPointer properties = entry.value<UserDataUnitPropertiesPointer>();
        if (properties) {
            const QString tableType = properties->properties.value(QStringLiteral("tableTypeMetaAlias")).toString();
            const QString tableAlias = properties->properties.value(QStringLiteral("tableMetaAlias")).toString();
            if (!tableType.isEmpty() && !tableAlias.isEmpty())
                resolved = objectHelper->getObjectByAlias(
                    tableAlias, ObjectInfo(objectHelper->getObjectPurpose(tableType)), ObjectInfo());
        }
    }
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::isAccessCurrentUser" << action << "for" << resolved.objectPurpose
                                  << resolved.objectId << "parent" << parent.objectPurpose << parent.objectId;

    // The two lambdas use the global objectHelper without a test of their own, so they must stay
    // behind the check for null above.
    const auto entityOf = [](const QString &alias, const ObjectInfo &object, const ObjectInfo &objectParent) {
        return objectHelper->getObject(alias, object, objectParent, true).fieldName;
    };
    const auto aliasOf = [](const ObjectInfo &object, const ObjectInfo &objectParent) {
        return objectHelper->fillObjectAlias(object, objectParent, false, DBUtils::defaultConnectionName);
    };
    const QString purpose = resolved.objectPurpose;
    // Each branch finds the name under which the rights are kept. For tables this is the fieldName
    // of the description; for menu items, procedures, reports and features it is the alias; for a
    // part table it is the name of its owner. It must agree with the nameEntity that
    // getObjectsAccessFullInfo lists for the same object.
    QString entity;
    if (purpose == QLatin1String("dict_table")) {
        entity = entityOf(aliasOf(resolved, parent), resolved, parent);
    } else if (purpose == partTable || purpose == virtualPartTable) {
        const ObjectInfo owner = objectHelper->getObjectParent(resolved, DBUtils::defaultConnectionName);
        if (!owner.isEmpty())
            entity = entityOf(aliasOf(owner, ObjectInfo()), owner, ObjectInfo());
    } else if (purpose == QLatin1String("subsystem") || purpose == QLatin1String("procedure")
               || purpose == QLatin1String("report") || purpose == QLatin1String("functional_feature")) {
        entity = aliasOf(resolved, parent);
    } else if (purpose == QLatin1String("dict_item")) {
        // A record is judged through its table, given as parent. For INSERT there is no stored
        // record on which a filter could run, so the right on the table is asked; any other action
        // goes to CheckAccessObject with the id of the record.
        const bool answer = action == actionInsert ? isAccessCurrentUser(parent, ObjectInfo(), actionInsert)
                                                   : CheckAccessObject(parent, resolved.objectId, action);
        if (!answer)
            ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check isAccessCurrentUser" << action
                                          << aliasOf(parent, ObjectInfo()) << "result: FAIL";
        return answer;
    } else if (purpose == QLatin1String("part_item")) {
        const ObjectInfo owner = objectHelper->getObjectParent(parent, DBUtils::defaultConnectionName);
        if (!owner.isEmpty()) {
            // Adding a row to a part table changes the owner record, so INSERT is asked as UPDATE
            // on the owner's table. The other actions keep their name.
            entity = entityOf(aliasOf(owner, ObjectInfo()), owner, ObjectInfo());
            if (effectiveAction == actionInsert)
                effectiveAction = actionUpdate;
        }
    } else if (purpose == userDataUnit) {
        const QString alias = aliasOf(resolved, parent);
        const ObjectInfo tableObject = objectHelper->getObjectByAlias(alias, ObjectInfo(QStringLiteral("dict_table")),
                                                                      ObjectInfo(QStringLiteral("dict_tables")));
        entity = entityOf(alias, tableObject, ObjectInfo());
    } else {
        entity = entityOf(aliasOf(resolved, parent), resolved, parent);
    }

    // Only the presence of the right counts here and its filter is not run, so true may hold for
    // some of the records only. CheckAccessObject decides about one record, and
    // isAccessCurrentUserToEntity asks for a right without a filter.
    const auto found = objectsAccess.constFind(entity);
    if (found != objectsAccess.constEnd()) {
        for (const InfoObjectAccess &entry : found.value()) {
            if (entry.action == effectiveAction && entry.fieldsName == table)
                return true;
        }
    }
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check isAccessCurrentUser: FAIL";
    return false;
}

bool SecurityHelper::isAccessCurrentUserToEntity(const QString &entity, const QString &action)
{
    followCurrentUser();
    if (superUser)
        return true;
    const auto found = objectsAccess.constFind(entity);
    if (found != objectsAccess.constEnd()) {
        for (const InfoObjectAccess &entry : found.value()) {
            // The filter must be empty because there is no record here to try it on: the question
            // is whether the action is allowed on all records of the entity.
            if (entry.action == action && entry.fieldsName == table && entry.filter.isEmpty())
                return true;
        }
    }
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check isAccessCurrentUserToEntity" << action << entity
                                  << "result: FAIL";
    return false;
}

bool SecurityHelper::isAccessCurrentUser(const ObjectInfo &objectInfo, const QString &action)
{
    return isAccessCurrentUser(objectInfo, ObjectInfo(), action);
}

bool SecurityHelper::isAccessCurrentUser(const QString &dataPurpose, const QString &action)
{
    return isAccessCurrentUser(dataUnitObject(dataPurpose), ObjectInfo(), action);
}

bool SecurityHelper::isObjectEnabledByFunctionalFeatures(const ObjectInfo &objectInfo, const QString &action)
{
    const QString hash = objectInfo.getHash();
    const auto found = objectFunctionalFeatures.constFind(hash);
    // An object that no feature lists is on. The map is the one built in refreshAccessInfo, so a
    // change in the structure of a feature shows after the next refresh.
    if (found == objectFunctionalFeatures.constEnd())
        return true;
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::isObjectEnabledByFunctionalFeatures" << objectInfo.objectPurpose
                                  << objectInfo.objectId;
    // Features whose structures list one another would recurse without end:
    // an object already being decided counts as switched off.
    if (decisionsInProgress.contains(hash))
        return false;
    // The mark stands for the time of the loop and is taken off right after it, so no return may
    // be put between the two: a mark left behind would switch the object off for all later
    // decisions.
    decisionsInProgress.insert(hash);
    bool enabled = false;
    // One feature that is on is enough. A feature that uses access rights is decided by the user's
    // right to the same action on the feature itself, any other by its value. With feature 4 off
    // and feature 9 on, the loop stops at 9 and answers true.
    for (quint64 featureId : found.value()) {
        if (objectHelper && objectHelper->isFunctionalFeatureUseAccessRights(featureId))
            enabled = isAccessCurrentUser(ObjectInfo(QStringLiteral("functional_feature"), featureId), ObjectInfo(),
                                          action);
        else
            enabled = objectHelper && objectHelper->getFunctionalFeatureValue(featureId);
        if (enabled)
            break;
    }
    decisionsInProgress.remove(hash);
    if (!enabled)
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check isObjectEnabledByFunctionalFeatures: FAIL";
    return enabled;
}

bool SecurityHelper::isObjectDisabledByFunctionalFeatures(const ObjectInfo &objectInfo, const QString &action)
{
    return !isObjectEnabledByFunctionalFeatures(objectInfo, action);
}

// ---- record-level checks ----------------------------------------------------------------------

bool SecurityHelper::checkPartRowInsert(const ObjectInfo &objectInfo, const QList<FieldInfo> &fieldInfos)
{
    // A row may be added to a part table when its owner record may be
    // updated, or when the user may insert into the owner's table (a new
    // record is saved together with its rows).
    quint64 ownerId = 0;
    for (const FieldInfo &field : fieldInfos) {
        if (field.fieldName == QLatin1String("link"))
            ownerId = field.currentValue.toULongLong();
    }
    // Without an owner there is no record whose rights could be asked, so the row is refused.
    if (ownerId == 0 || !objectHelper)
        return false;
    // The part table is passed with the id of the owner record: recordAccessEntries replaces the
    // table by its owner's, so the id and the filters belong to the same table.
    if (CheckAccessObject(objectInfo, ownerId, actionUpdate))
        return true;
    // The INSERT right on the owner's table covers only an owner this user
    // has just created (saved with its rows), not every existing record.
    const ObjectInfo owner = objectHelper->getObjectParent(objectInfo, DBUtils::defaultConnectionName);
    // The pair is the owner table's object id and the record id, in the order in which
    // rememberNewRecord stores it. Both places must change together.
    return !owner.isEmpty() && newRecords.contains(qMakePair(owner.objectId, ownerId))
           && isAccessCurrentUser(owner, ObjectInfo(), actionInsert);
}

// Answers an empty string when the write may go on, else the text shown to the user. The right
// depends on the commit field before and after the write: set and still set needs EDITCOMMIT, set
// and then cleared CANCELCOMMIT, cleared and then set COMMIT, cleared both times none. Part tables
// are left to partCommitRefusal.
QString SecurityHelper::commitRefusal(const ObjectInfo &objectInfo, quint64 objectId,
                                     const QList<FieldInfo> *fieldInfos, bool forDelete)
{
    static const QString committedField = QStringLiteral("Зафиксирован");
    followCurrentUser();
    if (superUser || objectInfo.objectPurpose == partTable || objectInfo.objectPurpose == virtualPartTable)
        return QString();
    QString alias;
    QString entity;
    objectNames(objectInfo, alias, entity);
    // A table the translator does not know cannot be told to carry the
    // commit field; its writes are judged by their other rights.
    const DBTablePointer dbTable = objectTranslator && !alias.isEmpty() ? objectTranslator->getDBTable(alias)
                                                                        : DBTablePointer();
    if (!dbTable || !dbTable->isValid() || !dbTable->containsField(committedField))
        return QString();
    bool before = false;
    if (objectId != 0) {
        const Translator::ResultTranslate stored = translatePrivileged(
            QStringLiteral("SELECT СправочникОбъект.Зафиксирован AS Зафиксирован FROM Справочник.%1 AS "
                           "СправочникОбъект WHERE СправочникОбъект.Код = :idObject")
                .arg(alias));
        // If the stored state cannot even be asked for, it is unknown which right the write needs,
        // so it is refused with the general text.
        if (translationFailed(stored))
            return QStringLiteral("У Вас нет прав на выполнение данной операции!");
        const QueryResult read = runNative(QStringLiteral("NATIVE %1").arg(stored.textSQL), 1,
                                           QueryBindValueList{QueryBindValue(QStringLiteral("idObject"), objectId)});
        before = passes(read) && read.getRecordValue(0, read.records.first()).toBool();
    }
    // Starts from the stored state, because a write that does not carry the field leaves it as it
    // is. Deleting counts as clearing it: a committed record that is deleted has before true and
    // after false and so needs CANCELCOMMIT.
    bool after = before;
    if (forDelete) {
        after = false;
    } else if (fieldInfos) {
        for (const FieldInfo &field : *fieldInfos)
            if (field.fieldMetaAlias == committedField)
                after = field.currentValue.toBool();
    }
    QString right;
    QString what;
    if (before && after) {
        right = QStringLiteral("EDITCOMMIT");
        what = QStringLiteral("изменение проведенных записей");
    } else if (before) {
        right = QStringLiteral("CANCELCOMMIT");
        what = QStringLiteral("отмену проведения записей");
    } else if (after) {
        right = QStringLiteral("COMMIT");
        what = QStringLiteral("проведение записей");
    } else {
        return QString();
    }
    // A new record has no id on which a filter could run, so the right on the table is enough for
    // it. An existing record is judged by the filters of that right.
    const bool allowed = objectId != 0 ? CheckAccessObject(objectInfo, objectId, right)
                                       : isAccessCurrentUser(objectInfo, ObjectInfo(), right);
    if (allowed)
        return QString();
    const QString caption =
        objectHelper ? objectHelper->fillObjectCaption(objectInfo, false, DBUtils::defaultConnectionName) : alias;
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check commit right" << right << "of" << alias << objectId
                                  << ": FAIL";
    return QStringLiteral("У Вас нет права на %1 таблицы «%2» (%3)").arg(what, caption, right);
}

// A change in a part row is a change of its owner, so it needs EDITCOMMIT when the owner is
// already committed. An empty string means that nothing stands against the write. The rights to
// the row itself are not judged here; the write functions ask for them before this call.
QString SecurityHelper::partCommitRefusal(const ObjectInfo &partObject, const QList<quint64> &ownerIds)
{
    static const QString committedField = QStringLiteral("Зафиксирован");
    followCurrentUser();
    if (superUser || !objectHelper || partObject.objectPurpose != partTable)
        return QString();
    // Callers pass owners without sorting them out: 0 stands for none, and on an update the old
    // and the new owner may be the same. The list 0, 15, 15 leaves 15. If nothing is left, there
    // is no owner whose commit could matter.
    QStringList ids;
    for (quint64 id : ownerIds) {
        if (id != 0 && !ids.contains(QString::number(id)))
            ids << QString::number(id);
    }
    if (ids.isEmpty())
        return QString();
    const ObjectInfo owner = objectHelper->getObjectParent(partObject, DBUtils::defaultConnectionName);
    if (owner.isEmpty())
        return QString();
    QString alias;
    QString entity;
    objectNames(owner, alias, entity);
    const DBTablePointer dbTable = objectTranslator && !alias.isEmpty() ? objectTranslator->getDBTable(alias)
                                                                        : DBTablePointer();
    if (!dbTable || !dbTable->isValid() || !dbTable->containsField(committedField))
        return QString();
    // The answer for cases where the owners' state cannot be found out; it names no right, since
    // it is not known whether one is missing.
    const QString denied = QStringLiteral("У Вас нет прав на выполнение данной операции!");
    const FieldInfo description = objectHelper->getObject(QString(), owner, ObjectInfo(), true);
    QString committedColumn;
    // The query below is native SQL and needs physical column names, which come from the owner's
    // description. The name id holds unless the field Код gives another one.
    QString idColumn = QStringLiteral("id");
    for (const FieldInfo &field : description.childFields) {
        if (field.fieldMetaAlias == committedField)
            committedColumn = field.fieldName;
        else if (field.fieldMetaAlias == QStringLiteral("Код") && !field.fieldName.isEmpty())
            idColumn = field.fieldName;
    }
    // At this point the table is known to carry the commit field. If its column or table cannot be
    // named, the state of the owner cannot be read, so the write is refused and not let through
    // unasked.
    if (committedColumn.isEmpty() || description.tableSchema.isEmpty() || description.tableName.isEmpty())
        return denied;
    // The owners committed before this transaction: a row version written
    // by the current transaction carries its id as xmin.
    const QueryResult committed = runNative(
        QStringLiteral("NATIVE SELECT o.%1 FROM %2.%3 AS o WHERE o.%1 IN (%4) AND o.%5 IS TRUE "
                       "AND o.xmin IS DISTINCT FROM pg_current_xact_id_if_assigned()::xid")
            .arg(idColumn, description.tableSchema, description.tableName, ids.join(QLatin1Char(',')), committedColumn),
        1);
    // The comparison with xmin uses IS DISTINCT FROM for a reason: the function gives null while
    // the transaction has written nothing, and a plain inequality with null would drop every row
    // and so find no committed owner. An owner written and committed in this same transaction is
    // left out, so its rows can be saved after it.
    if (!committed.result)
        return denied;
    // Each committed owner is judged on its own, since the EDITCOMMIT right may have a filter that
    // covers one owner and not another. The first one without the right ends the check.
    for (const QVariant &row : committed.records) {
        const quint64 ownerId = committed.getRecordValue(0, row).toULongLong();
        if (CheckAccessObject(partObject, ownerId, QStringLiteral("EDITCOMMIT")))
            continue;
        const QString caption =
            objectHelper->fillObjectCaption(owner, false, DBUtils::defaultConnectionName);
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check commit right EDITCOMMIT of a row of" << alias
                                      << "owner" << ownerId << ": FAIL";
        return QStringLiteral("У Вас нет права на изменение проведенных записей таблицы «%1» (EDITCOMMIT)")
            .arg(caption.isEmpty() ? alias : caption);
    }
    return QString();
}

bool SecurityHelper::platformTableRefused(const ObjectInfo &objectInfo)
{
    followCurrentUser();
    if (superUser)
        return false;
    QString alias;
    QString entity;
    objectNames(objectInfo, alias, entity);
    // Such a table is closed to everyone without a super role, whatever the access rows grant on
    // it.
    if (!zvmetaquery::isPlatformWrittenTable(entity))
        return false;
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check write of the platform's table" << entity << ": FAIL";
    return true;
}

bool SecurityHelper::platformTableRefused(const QString &dataPurpose, bool isPrivilegeMode)
{
    // Privileged writes pass. Without a security helper the answer is false as well, and an
    // unprivileged insert, update or delete is then refused by the check that follows in the write
    // function.
    return !isPrivilegeMode && securityHelper && securityHelper->platformTableRefused(dataUnitObject(dataPurpose));
}

ObjectOperationResult SecurityHelper::commitRefusalResult(const QString &text)
{
    return ObjectOperationResult(QStringLiteral("FAIL"), text, QString(), 3, 0);
}

void SecurityHelper::rememberNewRecord(const QString &dataPurpose, quint64 recordId)
{
    const ObjectInfo object = dataUnitObject(dataPurpose);
    // Only owner records are of use here, because newRecords is asked when a part row is inserted.
    // A zero id, of the record or of its table, would make a pair that means nothing.
    if (recordId == 0 || object.objectId == 0 || object.objectPurpose == partTable)
        return;
    // A long session keeps only its recent records.
    if (newRecords.size() > 10000)
        newRecords.clear();
    // Entered after the limit was checked, so the newest record is kept even when the set has just
    // been emptied. Part rows of a record that was dropped that way need the UPDATE right on it.
    newRecords.insert(qMakePair(object.objectId, recordId));
}

bool SecurityHelper::insertAllowed(const QString &dataPurpose)
{
    if (!securityHelper)
        return false;
    securityHelper->followCurrentUser();
    if (securityHelper->superUser)
        return true;
    const ObjectInfo object = dataUnitObject(dataPurpose);
    // Whether a row may be added to a part table depends on its owner record, which is not known
    // here, so the answer is no; CheckAccessNewObject decides about it when the fields are given.
    if (object.objectPurpose == partTable || object.objectPurpose == virtualPartTable)
        return false;
    QString alias;
    QString entity;
    securityHelper->objectNames(object, alias, entity);
    const auto found = securityHelper->objectsAccess.constFind(entity);
    if (found == securityHelper->objectsAccess.constEnd())
        return false;
    // Promises only what holds for every new record. A right with a filter depends on the values
    // to be stored, so it gives false here, although CheckAccessNewObject may accept a certain
    // record under it.
    for (const InfoObjectAccess &entry : found.value()) {
        if (entry.action == actionInsert && entry.fieldsName == table && entry.filter.isEmpty())
            return true;
    }
    return false;
}

bool SecurityHelper::CheckAccessNewObject(const ObjectInfo &objectInfo, const QList<FieldInfo> &fieldInfos)
{
    followCurrentUser();
    if (superUser)
        return true;
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::CheckAccessNewObject" << objectInfo.objectPurpose
                                  << objectInfo.objectId;
    if (objectInfo.objectPurpose == partTable) {
        // The fields are needed for their link value, from which the owner record is taken; the
        // part table itself has no entries to look up.
        if (checkPartRowInsert(objectInfo, fieldInfos))
            return true;
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check CheckAccessNewObject: FAIL";
        return false;
    }
    if (objectInfo.objectPurpose == virtualPartTable)
        return true;
    QString alias;
    QString entity;
    objectNames(objectInfo, alias, entity);
    const auto found = objectsAccess.constFind(entity);
    if (found == objectsAccess.constEnd()) {
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check CheckAccessNewObject: FAIL";
        return false;
    }
    // An INSERT right without a filter settles the matter at once. The filtered ones are gathered
    // first and tried in turn; one that returns a row is enough.
    QStringList filters;
    for (const InfoObjectAccess &entry : found.value()) {
        if (entry.action != actionInsert || entry.fieldsName != table)
            continue;
        if (entry.filter.isEmpty())
            return true;
        filters.append(entry.filter);
    }
    QString physicalTable;
    const QString newRecord = recordColumnsJson(fieldInfos, physicalTable);
    for (const QString &filter : qAsConst(filters)) {
        QString text = filter + QLatin1Char(' ');
        text.replace(QStringLiteral("#currentUserId"), currentUserId());
        text.replace(QStringLiteral("#entityname"), alias);
        QueryBindValueList bindValues;
        for (const FieldInfo &field : fieldInfos) {
            const QString editType = FieldInfo::isComplexType(field.fieldType.editType) && objectHelper
                                         ? objectHelper->getTypeEditTypeByAlias(field.currentType)
                                         : QString();
            // The value is bound as it will be stored. For a filter that ends in #Сумма the text
            // then ends in :zvsecurityValue0, with the converted new value of the field Сумма
            // under that name.
            text = bindPlaceholder(text, QStringLiteral("#%1 ").arg(field.fieldMetaAlias),
                                   FieldInfo::convertFieldValueForBind(field.currentValue, field, editType), bindValues);
        }
        const Translator::ResultTranslate translated = translatePrivileged(text);
        // A filter that cannot be translated ends the loop and leads to the refusal below; the
        // filters after it are not tried.
        if (translationFailed(translated))
            break;
        // A record filter (it selects the records of the table it allows)
        // is asked about the new record alone: the record, as it is to be
        // stored, stands in place of its table, as the translator does with
        // an INSERT meta query. Filters of another form run as they are.
        QString sql = translated.textSQL;
        // Depends on the form in which the translator writes its SQL: FROM on a line of its own,
        // then schema and table, then AS. If that form changes, the record is no longer put in
        // place of its table.
        const QString from = QStringLiteral("\nFROM\n") + physicalTable + QStringLiteral(" AS ");
        // json_populate_record over a null of the table's row type builds a single row. Columns
        // missing from the JSON are null in it, and defaults of the table are not applied, so a
        // filter that tests a column the write does not carry sees null there.
        if (!newRecord.isEmpty() && sql.contains(from)) {
            sql.replace(from, QStringLiteral("\nFROM\n(SELECT (json_populate_record(NULL::%1, CAST(:zvNewRecord AS json))).*) AS ")
                                  .arg(physicalTable));
            bindValues << QueryBindValue(QStringLiteral("zvNewRecord"), newRecord);
        }
        if (passes(runNative(QStringLiteral("NATIVE %1").arg(sql), 1, bindValues)))
            return true;
    }
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check CheckAccessNewObject: FAIL";
    return false;
}

const QList<SecurityHelper::InfoObjectAccess> *SecurityHelper::recordAccessEntries(const ObjectInfo &objectInfo,
                                                                                 QString &alias)
{
    QString entity;
    recordObjectNames(objectInfo, alias, entity);
    const auto found = objectsAccess.constFind(entity);
    // Null means that the user has no right at all on the entity. The pointer leads into
    // objectsAccess, so nothing that refreshes the rights may run while it is used; callers
    // therefore call followCurrentUser before they ask for it.
    return found == objectsAccess.constEnd() ? nullptr : &found.value();
}

namespace {

// A record filter's meta query with the system-made values put in.
QString recordFilterText(QString text, const QString &alias, quint64 objectId)
{
    text.replace(QStringLiteral("#currentUserId"), currentUserId());
    text.replace(QStringLiteral("#userId"), currentUserId());
    text.replace(QStringLiteral("#entityname"), alias);
    // For a part table this is the id of the owner record, in line with the alias, which is the
    // owner's too. Field values are not put in here: record filters work on the stored columns.
    text.replace(QStringLiteral("#itemId"), QString::number(objectId));
    return text;
}

} // namespace

// Asks one question for all the filters of the action: the record is selected by its id, with the
// filters joined by OR, and a row in the answer means access. For a part table objectId must be
// the id of the owner record, because the entries found are those of the owner's table.
bool SecurityHelper::CheckAccessObject(const ObjectInfo &objectInfo, quint64 objectId, const QString &action)
{
    followCurrentUser();
    if (superUser)
        return true;
    QString alias;
    const QList<InfoObjectAccess> *entries = recordAccessEntries(objectInfo, alias);
    if (!entries)
        return false;
    QStringList wrapped;
    // A right without a filter covers every record, so it answers at once and saves the statement.
    // Entries for single fields are passed over; the overload with the field list handles them.
    for (const InfoObjectAccess &entry : *entries) {
        if (entry.action != action || entry.fieldsName != table)
            continue;
        if (entry.filter.isEmpty())
            return true;
        // A record filter selects the uuids of the records it allows. Two filters become uuid IN
        // (first) OR uuid IN (second), so it is enough that the record falls under one of them.
        wrapped.append(QStringLiteral("uuid IN (%1)")
                           .arg(translatePrivileged(recordFilterText(entry.filter, alias, objectId)).textSQL));
    }
    if (wrapped.isEmpty())
        return false;
    const Translator::ResultTranslate record = translatePrivileged(
        QStringLiteral("SELECT СправочникОбъект.Код AS Код  FROM Справочник.%1 AS СправочникОбъект  WHERE "
                       "СправочникОбъект.Код = :idObject")
            .arg(alias));
    // The record query ends with its WHERE condition, which is why the filters can be appended
    // with AND. The brackets round them are needed: without them the OR would bring in records
    // other than the one asked for.
    const QString text = QStringLiteral("NATIVE %1").arg(record.textSQL)
                         + QStringLiteral(" AND (%1)").arg(wrapped.join(QStringLiteral(" OR ")));
    return passes(runNative(text, 1, QueryBindValueList{QueryBindValue(QStringLiteral("idObject"), objectId)}));
}

// Judges the conditions on single fields. Here all of them must hold, while of the record filters
// one is enough. A user without field conditions gets true, so this is an addition to the overload
// without fields and does not replace it; updateObject asks both.
bool SecurityHelper::CheckAccessObject(const ObjectInfo &objectInfo, quint64 objectId, const QString &action,
                                       const QList<FieldInfo> &fieldInfos)
{
    followCurrentUser();
    if (superUser)
        return true;
    QString alias;
    const QList<InfoObjectAccess> *entries = recordAccessEntries(objectInfo, alias);
    if (!entries)
        return false;
    for (const InfoObjectAccess &entry : *entries) {
        if (entry.action != action || entry.fieldsName == table)
            continue;
        // The condition matters only if the write carries its field; the pointer leads into the
        // caller's list, which outlives its use here.
        const FieldInfo *field = nullptr;
        for (const FieldInfo &candidate : fieldInfos) {
            if (candidate.fieldMetaAlias == entry.fieldsName) {
                field = &candidate;
                break;
            }
        }
        if (!field)
            continue;
        QString column = field->fieldName;
        // The stored value of a complex type is read with a cast to the type of the new value, so
        // that the two can be compared. For a null there is no type to cast to.
        if (FieldInfo::isComplexType(field->fieldType.editType) && !field->currentValue.isNull())
            column += safeCast(field->currentType);
        const QueryResult stored = runNative(QStringLiteral("NATIVE SELECT %1 FROM %2.%3 WHERE id = %4")
                                                 .arg(column, field->tableSchema, field->tableName)
                                                 .arg(objectId),
                                             1);
        const QVariant storedValue = passes(stored) ? stored.getRecordValue(0, QVariant()) : QVariant();
        // A write may carry fields that were not changed, and the condition concerns a change, so
        // an equal value is passed over.
        if (storedValue == field->currentValue)
            continue;
        QString text = entry.filter + QLatin1Char(' ');
        text.replace(QStringLiteral("#currentUserId"), currentUserId());
        text.replace(QStringLiteral("#entityname"), alias);
        QueryBindValueList bindValues;
        // Here ##Цена and #old_Цена stand for the stored value and #Цена for the new one. The
        // double sign must be replaced first: the text #Цена is also contained in ##Цена, and
        // taking it first would put the new value in place of the stored one and leave a stray
        // sign in front.
        text = bindPlaceholder(text, QStringLiteral("##%1 ").arg(field->fieldMetaAlias), storedValue, bindValues);
        text = bindPlaceholder(text, QStringLiteral("#old_%1 ").arg(field->fieldMetaAlias), storedValue, bindValues);
        text = bindPlaceholder(text, QStringLiteral("#%1 ").arg(field->fieldMetaAlias), field->currentValue, bindValues);
        // The condition may refer to other fields of the same write, for example to allow a price
        // only with a certain currency. The field itself is in the list too, but its placeholder
        // is already gone by then.
        for (const FieldInfo &other : fieldInfos)
            text = bindPlaceholder(text, QStringLiteral("#%1 ").arg(other.fieldMetaAlias), other.currentValue,
                                   bindValues);
        const Translator::ResultTranslate translated = translatePrivileged(text);
        if (translationFailed(translated))
            return false;
        if (!passes(runNative(QStringLiteral("NATIVE %1").arg(translated.textSQL), 1, bindValues)))
            return false;
    }
    return true;
}

// Asks the record filters about the row as it will look after the write. The caller must have
// asked CheckAccessObject about the stored row before: this method adds to that answer and does
// not repeat it.
bool SecurityHelper::CheckAccessChangedObject(const ObjectInfo &objectInfo, quint64 objectId, const QString &action,
                                              const QList<FieldInfo> &fieldInfos)
{
    followCurrentUser();
    if (superUser)
        return true;
    QString alias;
    const QList<InfoObjectAccess> *entries = recordAccessEntries(objectInfo, alias);
    if (!entries)
        return false;
    // The changed columns of the record's table, as JSON laid over the row.
    QString physicalTable;
    const QString changesText = recordColumnsJson(fieldInfos, physicalTable);
    // No column of the record's own table is written, so the row stays as it was judged before.
    if (changesText.isEmpty())
        return true;
    bool anyFilter = false;
    for (const InfoObjectAccess &entry : *entries) {
        if (entry.action != action || entry.fieldsName != table)
            continue;
        // A right without a filter covers the row in whatever state the write leaves it.
        if (entry.filter.isEmpty())
            return true;
        anyFilter = true;
        const Translator::ResultTranslate translated =
            translatePrivileged(recordFilterText(entry.filter, alias, objectId));
        if (translationFailed(translated))
            return false;
        QString sql = translated.textSQL;
        // Let a filter allow records with status 1, and let the stored row have status 1. A write
        // of status 2 gives JSON with that one column; laid over the stored row it yields a row
        // with status 2 and all else unchanged. The filter does not return it, and the update is
        // refused.
        const QString from = QStringLiteral("\nFROM\n") + physicalTable + QStringLiteral(" AS ");
        const int at = sql.indexOf(from);
        if (at < 0)
            return true;
        // The filter reads the row as it will be stored in place of its table.
        sql.replace(at, from.size(),
                    QStringLiteral("\nFROM\n(SELECT (json_populate_record(zv_stored, CAST(:zvChanges AS json))).* FROM %1 "
                                   "AS zv_stored WHERE zv_stored.id = %2) AS ")
                        .arg(physicalTable)
                        .arg(objectId));
        if (passes(runNative(QStringLiteral("NATIVE ") + sql, 1,
                             QueryBindValueList{QueryBindValue(QStringLiteral("zvChanges"), changesText)})))
            return true;
    }
    // With filters, this point is reached when none of them returned the changed row, which
    // refuses. Without any entry for the action there is nothing to ask here, and the refusal is
    // the task of CheckAccessObject.
    return !anyFilter;
}

// ---- guarded operations -----------------------------------------------------------------------

ObjectOperationResult SecurityHelper::accessDeniedResult()
{
    return ObjectOperationResult(QStringLiteral("FAIL"),
                                 QStringLiteral("У Вас нет прав на выполнение данной операции!"), QString(), 3, 0);
}

ObjectOperationResult SecurityHelper::recordDeletedResult(bool forDelete)
{
    ObjectOperationResult result(QStringLiteral("FAIL"),
                                 QString::fromUtf8(forDelete ? recordDeletedDeleteText : recordDeletedUpdateText),
                                 QString(), 3, 0);
    // Lets the caller tell a deleted record from a missing right without comparing the message
    // text, which differs between deleting and updating.
    result.properties.insert(QStringLiteral("recordDeleted"), true);
    return result;
}

bool SecurityHelper::rowStored(const QString &dataPurpose, quint64 rowId)
{
    const DataHelper::DataUnit unit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    // The names are written into SQL as text, so a unit whose schema or table is no plain
    // identifier is not asked about. True keeps the usual refusal about rights in refusal().
    if (!zvdb::isPlainIdentifier(unit.schemaName) || !zvdb::isPlainIdentifier(unit.tableName))
        return true;
    const QueryResult result = runNative(QStringLiteral("NATIVE SELECT 1 FROM %1.%2 AS tableObj WHERE tableObj.id = %3")
                                             .arg(unit.schemaName, unit.tableName)
                                             .arg(rowId),
                                         1);
    // A failed query is no proof that the row is gone, so the record is not reported as deleted.
    if (!result.result)
        return true;
    return !result.isEmpty();
}

bool SecurityHelper::isUsersUnit(const QString &dataPurpose)
{
    QString alias;
    QString entity;
    objectNames(dataUnitObject(dataPurpose), alias, entity);
    // Recognised by the alias of the table behind the unit and not by the purpose text, so a unit
    // under another purpose over the same table counts too.
    return alias == QStringLiteral("Пользователи");
}

bool SecurityHelper::usersSecretsUnread(const QString &dataPurpose)
{
    return isUsersUnit(dataPurpose);
}

bool SecurityHelper::changesUsersSecret(const QString &dataPurpose, quint64 objectId, const QList<FieldInfo> &fieldInfos)
{
    followCurrentUser();
    if (superUser)
        return false;
    const DataHelper::DataUnit unit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    if (!isUsersUnit(dataPurpose) || !zvdb::isPlainIdentifier(unit.schemaName) || !zvdb::isPlainIdentifier(unit.tableName))
        return false;
    for (const FieldInfo &field : fieldInfos) {
        // Only the password digest and its salt are of interest. Both are watched, because a new
        // salt alone makes the stored digest useless for the login.
        if (field.fieldMetaAlias != QStringLiteral("Пароль") && field.fieldMetaAlias != QStringLiteral("Соль"))
            continue;
        // A form writes every field, the unchanged digest too.
        if (!zvdb::isPlainIdentifier(field.fieldName))
            return true;
        // coalesce turns a null column into an empty text, so an empty new value over a null
        // counts as unchanged. If the row is missing or cannot be read, equality is not shown and
        // the write counts as a change of the secret.
        const QueryResult stored =
            runNative(QStringLiteral("NATIVE SELECT coalesce(tableObj.%1::text, '') FROM %2.%3 AS tableObj WHERE "
                                     "tableObj.id = %4")
                          .arg(field.fieldName, unit.schemaName, unit.tableName)
                          .arg(objectId),
                      1);
        if (!stored.result || stored.isEmpty()
            || stored.getRecordValue(0, stored.records.value(0)).toString() != field.currentValue.toString())
            return true;
    }
    return false;
}

// Speaks of the record, not of the current user: true when the user stored under objectId holds a
// super role and the current user does not. Updates and deletions are then refused even if the
// access rows grant them.
bool SecurityHelper::isAdministratorsUser(const QString &dataPurpose, quint64 objectId)
{
    followCurrentUser();
    if (superUser || !isUsersUnit(dataPurpose))
        return false;
    // The row's id is the id its roles are given under.
    const QueryResult held = runNative(
        QStringLiteral("NATIVE SELECT 1 FROM s_service.access_roles_user_rel AS access_roles_user_rel INNER JOIN "
                       "s_service.access_role AS access_role ON access_role.id = access_roles_user_rel.id_role WHERE "
                       "access_role.super_role AND access_roles_user_rel.id_user = %1")
            .arg(objectId),
        1);
    // A row that cannot be asked about is refused: the translator's check
    // of the same write would refuse it too.
    return !held.result || !held.isEmpty();
}

ObjectOperationResult SecurityHelper::administratorsUserRefusal()
{
    return ObjectOperationResult(QStringLiteral("FAIL"),
                                 QStringLiteral("Пользователя с ролью администратора изменяет и удаляет только "
                                                "администратор!"),
                                 QString(), 3, 0);
}

ObjectOperationResult SecurityHelper::usersSecretRefusal()
{
    return ObjectOperationResult(QStringLiteral("FAIL"),
                                 QStringLiteral("Пароль пользователя задает только администратор!"), QString(), 3, 0);
}

// A check that finds no row cannot tell a missing right from a record that someone else has
// deleted. This method makes the difference for the message; in both cases the write stays
// refused.
ObjectOperationResult SecurityHelper::refusal(const QString &dataPurpose, const QList<quint64> &rowIds, bool forDelete)
{
    // Asked only once the write is refused: a write that passes costs no
    // statement more.
    for (quint64 id : rowIds) {
        if (!rowStored(dataPurpose, id)) {
            ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Row" << id << "of" << dataPurpose << "is not stored";
            return recordDeletedResult(forDelete);
        }
    }
    return accessDeniedResult();
}

bool SecurityHelper::mayUpdateRecord(const QString &dataPurpose, quint64 objectId)
{
    if (!securityHelper)
        return true;
    // Called before superUser is read: for a new user the flag in the cache would still be that of
    // the previous one.
    securityHelper->followCurrentUser();
    if (securityHelper->superUser)
        return true;
    const ObjectInfo object = dataUnitObject(dataPurpose);
    // objectId is the id of the part row here, while CheckAccessObject wants the id of the owner
    // record, so the owner is read first. A row without an owner may not be updated.
    if (object.objectPurpose == partTable) {
        const quint64 ownerId = securityHelper->partRowOwnerId(dataPurpose, objectId);
        return ownerId != 0 && securityHelper->CheckAccessObject(object, ownerId, actionUpdate);
    }
    return securityHelper->CheckAccessObject(object, objectId, actionUpdate);
}

void SecurityHelper::init()
{
    // Must run after objectDataHelper has been made; before that it returns and nothing is
    // connected. The functions set below go on to the static Internal functions and not through
    // these pointers, so a call is not sent round again.
    if (!objectDataHelper)
        return;
    objectDataHelper->getContentDataUnitFunction = &SecurityHelper::getContentDataUnit;
    objectDataHelper->getMetaDataUnitFunction = &SecurityHelper::getMetaDataUnit;
    objectDataHelper->checkAccessibleFieldsFunction = &SecurityHelper::checkAccessibleFields;
    objectDataHelper->insertObjectFunction = &SecurityHelper::insertObject;
    objectDataHelper->insertObjectWithUUIDFunction = &SecurityHelper::insertObjectWithUUID;
    objectDataHelper->insertObjectsFunction = &SecurityHelper::insertObjects;
    objectDataHelper->insertObjectsWithDataFieldsFunction = &SecurityHelper::insertObjectsWithDataFields;
    objectDataHelper->updateObjectFunction = &SecurityHelper::updateObject;
    objectDataHelper->deleteObjectFunction = &SecurityHelper::deleteObject;
    objectDataHelper->deleteObjectsFunction = &SecurityHelper::deleteObjects;
    objectDataHelper->isAccessCurrentUserForStatusFunction = &SecurityHelper::isAccessCurrentUserForStatus;
    objectDataHelper->isAccessCurrentUserForStatusTransitionFunction =
        &SecurityHelper::isAccessCurrentUserForStatusTransition;
    objectDataHelper->getMenuSubsystemFunction = &SecurityHelper::getMenuSubsystem;
    // Set so that code which knows only ObjectDataHelper can ask in advance whether an insert
    // would pass for any values.
    objectDataHelper->insertAllowedFunction = &SecurityHelper::insertAllowed;
}

ObjectDataUnit *SecurityHelper::getContentDataUnit(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                                   const ObjectInfo &uniqueObjectInfo)
{
    return ObjectDataHelper::getContentDataUnitInternal(objectInfo, parentObjectInfo, uniqueObjectInfo);
}

ObjectDataUnit *SecurityHelper::getMetaDataUnit(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                                const ObjectInfo &uniqueObjectInfo)
{
    return ObjectDataHelper::getMetaDataUnitInternal(objectInfo, parentObjectInfo, uniqueObjectInfo);
}

void SecurityHelper::checkAccessibleFields(QList<FieldInfo> &fieldInfos)
{
    if (!securityHelper)
        return;
    const QString action = QStringLiteral("VIEW");
    const QString purposeKey = QStringLiteral("pr");
    const QString idKey = QStringLiteral("id");
    // Read through a const view: the list is shared with the metadata's
    // cache and is copied only when a mark is written.
    for (int i = 0; i < fieldInfos.size(); ++i) {
        const FieldInfo &field = qAsConst(fieldInfos).at(i);
        // Without a functional feature every field is enabled.
        bool enabled = true;
        // With no feature loaded every field is on, so the loop need not build an object and its
        // hash for each of them.
        if (!securityHelper->objectFunctionalFeatures.isEmpty()) {
            // The properties pr and id hold the purpose and the id of the field's own object, the
            // pair by which the features list it. A field without them makes an object with an
            // empty purpose and the id 0.
            const ObjectInfo object(field.properties.value(purposeKey).toString(),
                                    field.properties.value(idKey).toULongLong(), 0, QVariantMap());
            enabled = securityHelper->isObjectEnabledByFunctionalFeatures(object, action);
        }
        // The field's properties are shared with the cached description:
        // they are written (and so copied) only where the answer changes
        // (a field without the mark is accessible).
        if (field.isAccessible() != enabled)
            fieldInfos[i].setAccessible(enabled);
    }
}

// The checks come in a fixed order: the platform's own tables, the INSERT right with its filters,
// the commit right of the new record, and the commit state of its owner. Nothing is written before
// the last of them has passed, and the first refusal gives the answer.
ObjectOperationResult SecurityHelper::insertObject(const QString &dataPurpose, quint64 &objectId,
                                                   const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode)
{
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::insertObject" << dataPurpose;
    if (platformTableRefused(dataPurpose, isPrivilegeMode)) {
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check insertObject: FAIL";
        return accessDeniedResult();
    }
    if (!isPrivilegeMode
        && !(securityHelper && securityHelper->CheckAccessNewObject(dataUnitObject(dataPurpose), fieldInfos))) {
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check insertObject: FAIL";
        return accessDeniedResult();
    }
    // securityHelper needs no test in this block: without it the check above has already refused
    // an unprivileged insert.
    if (!isPrivilegeMode) {
        const ObjectInfo object = dataUnitObject(dataPurpose);
        // The id 0 tells commitRefusal that nothing is stored yet, so a record that arrives with
        // the commit field set needs COMMIT. linkedOwner gives the owner of a part row;
        // partCommitRefusal does nothing for other tables.
        QString refused = securityHelper->commitRefusal(object, 0, &fieldInfos, false);
        if (refused.isEmpty())
            refused = securityHelper->partCommitRefusal(object, {linkedOwner(fieldInfos)});
        if (!refused.isEmpty())
            return commitRefusalResult(refused);
    }
    const ObjectOperationResult result = ObjectDataHelper::insertObjectInternal(dataPurpose, objectId, fieldInfos, isPrivilegeMode);
    // Must follow the insert, which fills in objectId. The part rows of a new record are saved
    // after it, and checkPartRowInsert lets them pass on the INSERT right because the record is
    // remembered here.
    if (securityHelper && result.result == QLatin1String("SUCCESS"))
        securityHelper->rememberNewRecord(dataPurpose, objectId);
    return result;
}

// Keeps the same checks in the same order as insertObject and differs in the internal call at the
// end, so a change of the rules belongs in both.
ObjectOperationResult SecurityHelper::insertObjectWithUUID(const QString &dataPurpose, quint64 &objectId,
                                                           const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode)
{
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::insertObjectWithUUID" << dataPurpose;
    if (platformTableRefused(dataPurpose, isPrivilegeMode)) {
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check insertObjectWithUUID: FAIL";
        return accessDeniedResult();
    }
    if (!isPrivilegeMode
        && !(securityHelper && securityHelper->CheckAccessNewObject(dataUnitObject(dataPurpose), fieldInfos))) {
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check insertObjectWithUUID: FAIL";
        return accessDeniedResult();
    }
    if (!isPrivilegeMode) {
        const ObjectInfo object = dataUnitObject(dataPurpose);
        QString refused = securityHelper->commitRefusal(object, 0, &fieldInfos, false);
        if (refused.isEmpty())
            refused = securityHelper->partCommitRefusal(object, {linkedOwner(fieldInfos)});
        if (!refused.isEmpty())
            return commitRefusalResult(refused);
    }
    const ObjectOperationResult result =
        ObjectDataHelper::insertObjectWithUUIDInternal(dataPurpose, objectId, fieldInfos, isPrivilegeMode);
    if (securityHelper && result.result == QLatin1String("SUCCESS"))
        securityHelper->rememberNewRecord(dataPurpose, objectId);
    return result;
}

ObjectOperationResult SecurityHelper::insertObjects(const QString &dataPurpose, QList<quint64> &objectIds,
                                                    const QList<QList<FieldInfo>> &rows, bool isPrivilegeMode)
{
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::insertObjects" << dataPurpose;
    if (platformTableRefused(dataPurpose, isPrivilegeMode)) {
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check insertObjects: FAIL";
        return accessDeniedResult();
    }
    if (!isPrivilegeMode) {
        const ObjectInfo object = dataUnitObject(dataPurpose);
        // All rows are checked before the first one is written: a refusal at the third row of ten
        // leaves none of them stored. The object is worked out once, since the rows share one data
        // purpose.
        for (const QList<FieldInfo> &row : rows) {
            if (!(securityHelper && securityHelper->CheckAccessNewObject(object, row))) {
                ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check insertObjects: FAIL";
                return accessDeniedResult();
            }
            QString refused = securityHelper->commitRefusal(object, 0, &row, false);
            if (refused.isEmpty())
                refused = securityHelper->partCommitRefusal(object, {linkedOwner(row)});
            if (!refused.isEmpty())
                return commitRefusalResult(refused);
        }
    }
    const ObjectOperationResult result = ObjectDataHelper::insertObjectsInternal(dataPurpose, objectIds, rows, isPrivilegeMode);
    // Each id is remembered on its own, so that part rows can be added afterwards to any record of
    // the batch.
    if (securityHelper && result.result == QLatin1String("SUCCESS"))
        for (quint64 id : qAsConst(objectIds))
            securityHelper->rememberNewRecord(dataPurpose, id);
    return result;
}

ObjectOperationResult SecurityHelper::insertObjectsWithDataFields(
    const QString &dataPurpose, QList<quint64> &objectIds,
    const QList<QHash<uint, ObjectDataUnit::DataItem::DataField>> &rows, const QHash<QString, uint> &fieldIndexes,
    const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode)
{
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::insertObjectsWithDataFields" << dataPurpose;
    if (platformTableRefused(dataPurpose, isPrivilegeMode)) {
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check insertObjectsWithDataFields: FAIL";
        return accessDeniedResult();
    }
    if (!isPrivilegeMode) {
        const ObjectInfo object = dataUnitObject(dataPurpose);
        for (const auto &row : rows) {
            // The rows hold their values by index, while the checks read them from FieldInfo, so a
            // copy of the descriptions is filled for each row. The copy serves the checks alone:
            // the internal insert gets the rows, the indexes and the untouched descriptions.
            QList<FieldInfo> filled = fieldInfos;
            for (FieldInfo &field : filled) {
                const ObjectDataUnit::DataItem::DataField dataField = row.value(fieldIndexes.value(field.fieldMetaAlias, 0));
                // Value, view, type and validity are taken over together, because the conversion
                // for a bind looks at currentType as well as at the value. An index that the row
                // does not hold gives a default DataField.
                field.currentValue = dataField.getValue();
                field.currentView = dataField.getView();
                field.currentType = dataField.getType();
                field.valid = dataField.isValid();
            }
            // The same pair of checks as in insertObjects, asked for every row before any is
            // written.
            if (!(securityHelper && securityHelper->CheckAccessNewObject(object, filled))) {
                ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check insertObjectsWithDataFields: FAIL";
                return accessDeniedResult();
            }
            QString refused = securityHelper->commitRefusal(object, 0, &filled, false);
            if (refused.isEmpty())
                refused = securityHelper->partCommitRefusal(object, {linkedOwner(filled)});
            if (!refused.isEmpty())
                return commitRefusalResult(refused);
        }
    }
    return ObjectDataHelper::insertObjectsWithDataFieldsInternal(dataPurpose, objectIds, rows, fieldIndexes,
                                                                 fieldInfos, isPrivilegeMode);
}

// Reads the link of a stored part row. The answer is 0 when the unit has no table, the query
// fails, the row is gone or its link is empty; the callers take 0 as a reason to refuse.
quint64 SecurityHelper::partRowOwnerId(const QString &dataPurpose, quint64 rowId)
{
    const DataHelper::DataUnit unit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    if (unit.schemaName.isEmpty() || unit.tableName.isEmpty())
        return 0;
    const QueryResult result = runNative(QStringLiteral("NATIVE SELECT tableObj.link FROM %1.%2  AS tableObj WHERE "
                                                        "tableObj.id  = %3")
                                             .arg(unit.schemaName, unit.tableName)
                                             .arg(rowId),
                                         1);
    if (!passes(result))
        return 0;
    return result.getRecordValue(0, result.records.first()).toULongLong();
}

ObjectOperationResult SecurityHelper::updateObject(const QString &dataPurpose, quint64 objectId,
                                                   const QList<FieldInfo> &writtenFields, bool isPrivilegeMode)
{
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::updateObject" << dataPurpose << "id" << objectId;
    // Every reader, the administrator too, reads a user's digest and salt
    // as nothing (the translator): a form writes them back empty, which
    // leaves them as stored; any other value is the administrator's alone
    // (refused below for anyone else).
    QList<FieldInfo> fieldInfos = writtenFields;
    // Done before every check and for privileged writes too, so that all that follows,
    // changesUsersSecret included, sees the same list as the write itself.
    if (securityHelper && securityHelper->usersSecretsUnread(dataPurpose))
        zvdata::keepUnwrittenUsersSecrets(fieldInfos, QStringLiteral("Пользователи"));
    if (platformTableRefused(dataPurpose, isPrivilegeMode)) {
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check updateObject: FAIL";
        return accessDeniedResult();
    }
    if (!isPrivilegeMode) {
        bool allowed = false;
        const ObjectInfo object = dataUnitObject(dataPurpose);
        QList<quint64> owners;
        if (securityHelper && object.objectPurpose == partTable) {
            const quint64 ownerId = securityHelper->partRowOwnerId(dataPurpose, objectId);
            // Both the stored owner and the one being written go to partCommitRefusal, since
            // moving a row changes two records. If the link is not written, the second is 0 and
            // drops out there.
            owners << ownerId << linkedOwner(fieldInfos);
            allowed = ownerId != 0 && securityHelper->CheckAccessObject(object, ownerId, actionUpdate);
            // A row moved to another owner changes that owner as well.
            for (const FieldInfo &field : fieldInfos) {
                // Moving a row from owner 5 to owner 8 needs the UPDATE right on both records, and
                // moving it to no owner is refused. allowed stands first in the condition, so a
                // row already refused costs no further query and cannot be allowed again here.
                if (allowed && field.fieldName == QLatin1String("link") && field.currentValue.toULongLong() != ownerId)
                    allowed = field.currentValue.toULongLong() != 0
                              && securityHelper->CheckAccessObject(object, field.currentValue.toULongLong(),
                                                                   actionUpdate);
            }
        } else if (securityHelper) {
            // The record filter judges the stored row and the row as it
            // will be stored: an update must not move a record out of it.
            allowed = securityHelper->CheckAccessObject(object, objectId, actionUpdate)
                      && securityHelper->CheckAccessObject(object, objectId, actionUpdate, fieldInfos)
                      && securityHelper->CheckAccessChangedObject(object, objectId, actionUpdate, fieldInfos);
        }
        // Behind this block securityHelper is known to exist, because without it allowed stays
        // false; the lines below use it without a test.
        if (!allowed) {
            ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check updateObject: FAIL";
            return securityHelper ? securityHelper->refusal(dataPurpose, {objectId}, false) : accessDeniedResult();
        }
        // An administrator's user is changed by an administrator alone:
        // another login or period of activity locked him out.
        if (securityHelper->isAdministratorsUser(dataPurpose, objectId)) {
            ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check updateObject: FAIL, an administrator's user";
            return administratorsUserRefusal();
        }
        // A user's password is set by an administrator alone: whoever set
        // it would log in as that user, the administrator too.
        if (securityHelper->changesUsersSecret(dataPurpose, objectId, fieldInfos)) {
            ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check updateObject: FAIL, a user's password";
            return usersSecretRefusal();
        }
        // The stored commit state is read by objectId, and the written fields tell the new one, so
        // an ordinary update of a committed record asks for EDITCOMMIT.
        QString refused = securityHelper->commitRefusal(object, objectId, &fieldInfos, false);
        if (refused.isEmpty())
            refused = securityHelper->partCommitRefusal(object, owners);
        if (!refused.isEmpty())
            return commitRefusalResult(refused);
    }
    // The adjusted copy is written and not writtenFields, so that a secret which came back empty
    // from a form stays as it is stored.
    return ObjectDataHelper::updateObjectInternal(dataPurpose, objectId, fieldInfos, isPrivilegeMode);
}

ObjectOperationResult SecurityHelper::deleteObject(const QString &dataPurpose, quint64 objectId, bool isPrivilegeMode)
{
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::deleteObject" << dataPurpose << "id" << objectId;
    if (platformTableRefused(dataPurpose, isPrivilegeMode)) {
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check deleteObject: FAIL";
        return accessDeniedResult();
    }
    if (!isPrivilegeMode && securityHelper) {
        const ObjectInfo object = dataUnitObject(dataPurpose);
        // superUser can be read directly here, because platformTableRefused above has already
        // loaded the rights of the current user if he had changed.
        bool allowed = securityHelper->superUser;
        // Stays 0 for an administrator and for records that are no part rows; partCommitRefusal
        // then has nothing to ask about.
        quint64 ownerId = 0;
        if (!allowed && object.objectPurpose == partTable) {
            ownerId = securityHelper->partRowOwnerId(dataPurpose, objectId);
            // Removing a part row changes its owner record, so the UPDATE right on the owner is
            // asked and not DELETE.
            allowed = ownerId != 0 && securityHelper->CheckAccessObject(object, ownerId, actionUpdate);
        } else if (!allowed) {
            allowed = securityHelper->CheckAccessObject(object, objectId, actionDelete);
        }
        if (!allowed) {
            ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check deleteObject: FAIL";
            return securityHelper->refusal(dataPurpose, {objectId}, true);
        }
        if (securityHelper->isAdministratorsUser(dataPurpose, objectId)) {
            ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check deleteObject: FAIL, an administrator's user";
            return administratorsUserRefusal();
        }
        // No fields are given, as a deletion writes none; the flag makes the record count as
        // uncommitted afterwards, so a committed one needs CANCELCOMMIT.
        QString refused = securityHelper->commitRefusal(object, objectId, nullptr, true);
        if (refused.isEmpty())
            refused = securityHelper->partCommitRefusal(object, {ownerId});
        if (!refused.isEmpty())
            return commitRefusalResult(refused);
    } else if (!isPrivilegeMode) {
        return accessDeniedResult();
    }
    return ObjectDataHelper::deleteObjectInternal(dataPurpose, objectId, isPrivilegeMode);
}

ObjectOperationResult SecurityHelper::deleteObjects(const QString &dataPurpose, const QList<quint64> &objectIds,
                                                    bool isPrivilegeMode)
{
    QStringList ids;
    for (quint64 id : objectIds)
        ids.append(QString::number(id));
    ZV_LOG(Log::SecurityMessages) << "SecurityHelper::deleteObjects" << dataPurpose << "id" << ids.join(QLatin1Char(','));
    if (platformTableRefused(dataPurpose, isPrivilegeMode)) {
        ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check deleteObjects: FAIL";
        return accessDeniedResult();
    }
    if (!isPrivilegeMode) {
        const ObjectInfo object = dataUnitObject(dataPurpose);
        // Every id is checked before the first deletion, and the first refused one ends the call:
        // with the ids 4, 5, 6 and no right on 5, all three records stay.
        for (quint64 id : objectIds) {
            bool allowed = securityHelper && securityHelper->superUser;
            quint64 ownerId = 0;
            if (!allowed && securityHelper && object.objectPurpose == partTable) {
                ownerId = securityHelper->partRowOwnerId(dataPurpose, id);
                allowed = ownerId != 0 && securityHelper->CheckAccessObject(object, ownerId, actionUpdate);
            } else if (!allowed && securityHelper) {
                allowed = securityHelper->CheckAccessObject(object, id, actionDelete);
            }
            if (!allowed) {
                ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check deleteObjects: FAIL";
                // Only the id that failed is passed on, so the answer tells whether that very
                // record is gone or the right to it is missing.
                return securityHelper ? securityHelper->refusal(dataPurpose, {id}, true) : accessDeniedResult();
            }
            // One of them an administrator's user: none is deleted.
            if (securityHelper->isAdministratorsUser(dataPurpose, id)) {
                ZV_LOG(Log::SecurityMessages) << "SecurityHelper::Check deleteObjects: FAIL, an administrator's user";
                return administratorsUserRefusal();
            }
            // From here on securityHelper exists, since allowed cannot be true without it. ownerId
            // belongs to this pass of the loop, so the owner of one row is not carried over to the
            // next.
            QString refused = securityHelper->commitRefusal(object, id, nullptr, true);
            if (refused.isEmpty())
                refused = securityHelper->partCommitRefusal(object, {ownerId});
            if (!refused.isEmpty())
                return commitRefusalResult(refused);
        }
    }
    return ObjectDataHelper::deleteObjectsInternal(dataPurpose, objectIds, isPrivilegeMode);
}

ObjectOperationResult SecurityHelper::isAccessCurrentUserForStatus(quint64 statusId)
{
    // A super role passes every status without asking the internal check; for any other user that
    // check decides alone.
    if (securityHelper && securityHelper->superUser)
        return ObjectOperationResult(QStringLiteral("SUCCESS"), QString(), QString(), 3, 0);
    return ObjectDataHelper::isAccessCurrentUserForStatusInternal(statusId);
}

ObjectOperationResult SecurityHelper::isAccessCurrentUserForStatusTransition(quint64 statusTransitionId)
{
    if (securityHelper && securityHelper->superUser)
        return ObjectOperationResult(QStringLiteral("SUCCESS"), QString(), QString(), 3, 0);
    return ObjectDataHelper::isAccessCurrentUserForStatusTransitionInternal(statusTransitionId);
}

quint64 SecurityHelper::getMenuSubsystem(const QString &product)
{
    if (!objectHelper || !objectDataHelper)
        return 0;
    const ObjectInfo dictionary = objectHelper->getObjectByAlias(
        QStringLiteral("ПодсистемыМеню"), ObjectInfo(QStringLiteral("dict_table")), ObjectInfo(QStringLiteral("dict_tables")));
    // The menu of the user's roles is found whatever rights his roles have
    // on the dictionary itself: a unit of its own (not the one a list of the
    // dictionary shows) reads it without the access conditions.
    ObjectDataUnit *unit =
        objectDataHelper->getContentDataUnit(dictionary, ObjectInfo(), ObjectInfo(QStringLiteral("ForMenuSubsystem")));
    if (!unit)
        return 0;
    // Set before the first refresh, because the access conditions would otherwise already cut the
    // rows of that read.
    unit->setPrivilegeMode(true);
    if (!unit->isRefreshed())
        unit->refresh(false);
    QStringList conditions;
    QueryBindValueList bindValues;
    // A condition is added only if the dictionary has the field, since a meta query naming an
    // unknown field could not be translated. A null in the column means that the row suits every
    // product, so it is let through beside the exact match.
    if (!unit->getObjectField(QStringLiteral("Продукт")).isEmpty()) {
        conditions.append(QStringLiteral("(ПодсистемыМеню.Продукт=:product OR ПодсистемыМеню.Продукт IS NULL)"));
        bindValues.append(QueryBindValue(QStringLiteral("product"), product));
    }
    const QString roles = securityHelper ? securityHelper->getUserRolesString() : QString();
    // A user without roles gets no role condition at all, because an empty IN list would be no
    // valid SQL. The list holds plain numbers, so it is written into the text directly.
    if (!roles.isEmpty() && !unit->getObjectField(QStringLiteral("Роль")).isEmpty())
        conditions.append(QStringLiteral("(ПодсистемыМеню.Роль IN (%1) OR ПодсистемыМеню.Роль IS NULL)").arg(roles));
    // Only the first row counts: read without a count first.
    unit->refresh(conditions, bindValues, QStringList(), QStringList(), QStringList(), false);
    // No menu row for the product and the roles gives 0, the same answer as a row whose subsystem
    // is not found below.
    if (!unit->hasFirstRow(1))
        return 0;
    const QString wanted = unit->getObjectFieldValue(QStringLiteral("ПсевдонимПодсистемы"), 0).toString();
    const QList<ObjectInfo> subsystems =
        objectHelper->findObjectChilds(ObjectInfo(QStringLiteral("subsystems")), ObjectInfo(QStringLiteral("subsystem")),
                                       false, DBUtils::defaultConnectionName);
    for (const ObjectInfo &subsystem : subsystems) {
        // The dictionary stores the alias with the prefix, so the same form is built for the
        // comparison: a subsystem with the alias Продажи is compared as Подсистемы.Продажи.
        const QString alias = QStringLiteral("Подсистемы.%1")
                                  .arg(objectHelper->fillObjectAlias(subsystem, ObjectInfo(), false,
                                                                     DBUtils::defaultConnectionName));
        if (alias == wanted)
            return subsystem.objectId;
    }
    return 0;
}
