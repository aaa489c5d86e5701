// The "objectDataHelper" script module: meta queries for scripts, and the
// metadata, type, option and setting lookups.
#include "objectdatahelperscripthelpermodule.h"
#include "objectdatahelperscript_p.h"
#include "optionvalues.h"

#include "log.h"
#include "objectdatahelper.h"
#include "objectproperty.h"
#include "optionreferences.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "translator.h"
#include "usersettings.h"

using namespace zvscriptdata;

// ---- meta queries ---------------------------------------------------------------------

namespace {

// Privilege mode as the caller's level allows it.
bool allowedPrivilege(QScriptEngine *engine, bool asked)
{
    if (!asked)
        return false;
    // A refusal here only lowers the request: the caller gets false and the query still runs,
    // without privilege. refusedNative() differs in that it stops the query altogether.
    if (scriptLevelOf(engine) >= ObjectDataHelperScriptHelperModule::privilegeLevel)
        return true;
    ZV_LOG(Log::Scripts) << "ObjectDataHelperScriptHelperModule::Privilege mode refused below script level"
                         << ObjectDataHelperScriptHelperModule::privilegeLevel;
    return false;
}

// Native SQL skips the translation and with it the access filters, so an
// engine below the privileged level may not run it at all.
bool refusedNative(QScriptEngine *engine, const QString &text)
{
    // White space at the start is cut off before the first six characters are compared, and case
    // is ignored, so "  native ..." on an indented line is recognised as well. Any other text is
    // not refused here, whatever the script's level.
    if (text.trimmed().left(6).compare(QLatin1String("NATIVE"), Qt::CaseInsensitive) != 0
        || scriptLevelOf(engine) >= ObjectDataHelperScriptHelperModule::privilegeLevel)
        return false;
    ZV_LOG(Log::Scripts) << "ObjectDataHelperScriptHelperModule::Native query refused below script level"
                         << ObjectDataHelperScriptHelperModule::privilegeLevel;
    return true;
}

QString aliasText(const QScriptValue &alias)
{
    // toString() would turn undefined and null into the words "undefined" and "null", and a query
    // would then be kept under such a name. Empty text stands for "no alias" in the methods below.
    return alias.isUndefined() || alias.isNull() || !alias.isValid() ? QString() : alias.toString();
}

// The alias under which the executor keeps a script's query. A script below
// the trusted level keeps its queries apart, in the namespace of its level
// (as its data units), so it reaches, replaces and clears only the kept
// queries scripts of its level made: never the program's (privileged or
// not) nor a trusted script's of the same name. From the trusted level on
// the alias is the executor's own, shared with the program as before.
QString keptAlias(QScriptEngine *engine, const QScriptValue &alias)
{
    const QString text = aliasText(alias);
    const int level = scriptLevelOf(engine);
    // Empty text is returned before the prefix is added. Otherwise a missing alias would become a
    // non-empty name, and the isEmpty() tests of the callers would treat the query as one to keep.
    if (text.isEmpty() || level >= ScriptHelper::trustedLevel)
        return text;
    // If level 1 is below the trusted level, its alias "rows" becomes "script level 1" between two
    // \x01 characters, followed by "rows". Two untrusted levels using the same alias therefore get
    // two different names.
    return QLatin1Char('\x01') + QStringLiteral("script level %1").arg(level) + QLatin1Char('\x01') + text;
}

// A query's answer as the script reads it, a NULL cell as the script's
// null: the engine's own conversion makes a NULL cell (a null variant of
// its column's type) 0, "", false or an invalid date, and a script that
// writes the row back stores those. Only the cells' values and views (and
// the simple form's records) are so; the rest of the answer (the full
// form's descriptions) keeps the engine's conversion.
QScriptValue cellsToScript(QScriptEngine *engine, const QVariant &value, bool cell)
{
    // The conversion walks lists and maps recursively. The cell flag says whether the value lies
    // inside row data, where a null has to reach the script as null.
    const int type = value.userType();
    if (type == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        QScriptValue array = engine->newArray(uint(list.size()));
        for (int i = 0; i < list.size(); ++i)
            array.setProperty(quint32(i), cellsToScript(engine, list.at(i), cell));
        return array;
    }
    if (type == QMetaType::QVariantMap) {
        // Keys that hold a cell's content in a map. A null under one of them becomes the script's
        // null even where the cell flag is off, because the key itself marks the cell. An empty
        // text that is not null stays an empty text.
        static const QStringList cellKeys{QStringLiteral("value"), QStringLiteral("view"), QStringLiteral("Value"),
                                          QStringLiteral("View"), QStringLiteral("Значение"),
                                          QStringLiteral("Представление")};
        // The flag is switched on below these keys and stays on for the lists and maps nested
        // there. A null inside a list under "sr" becomes the script's null, while a null inside a
        // list under some other key of the full form keeps the engine's conversion.
        static const QStringList answerKeys{QStringLiteral("sr"), QStringLiteral("records")};
        const QVariantMap map = value.toMap();
        QScriptValue object = engine->newObject();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QVariant &entry = it.value();
            if (cellKeys.contains(it.key()) && entry.isNull() && entry.userType() != QMetaType::QVariantMap)
                object.setProperty(it.key(), QScriptValue(QScriptValue::NullValue));
            else if (entry.userType() == QMetaType::QVariantList || entry.userType() == QMetaType::QVariantMap)
                object.setProperty(it.key(), cellsToScript(engine, entry, cell || answerKeys.contains(it.key())));
            else
                object.setProperty(it.key(), engine->toScriptValue(entry));
        }
        return object;
    }
    // A bare value in a row's list has no key to tell what it is, so here the flag alone decides.
    if (cell && value.isNull())
        return QScriptValue(QScriptValue::NullValue);
    return engine->toScriptValue(value);
}

// The answer of a query operation: a list of rows, the full form (a map
// with the rows under "sr"), the simple form (a map with "records"), or
// false for a failure.
QScriptValue queryAnswerToScript(QScriptEngine *engine, const QVariant &answer)
{
    if (!engine)
        return QScriptValue();
    // An invalid answer is made undefined explicitly, which keeps it apart from false, the answer
    // of a failed query.
    if (!answer.isValid())
        return engine->undefinedValue();
    const int type = answer.userType();
    if (type != QMetaType::QVariantList && type != QMetaType::QVariantMap)
        return engine->toScriptValue(answer);
    // A list at the top is the rows themselves, so its values count as cells from the start. A map
    // starts with the flag off, and cellsToScript() turns it on when it reaches the rows.
    return cellsToScript(engine, answer, type == QMetaType::QVariantList);
}

} // namespace

// Runs through executeForReuse() with an empty alias, so both ways share the same checks, and the
// record of privileged aliases is left untouched.
QScriptValue ObjectDataHelperScriptHelperModule::execMetaQuery(QScriptValue scriptMetaQuery,
                                                               QScriptValue scriptBindValues, bool isPrivelegeMode,
                                                               bool simpleSQL, bool addAliases, bool needFullResult,
                                                               QString connectionName, bool isShowErrorMessageOnError)
{
    return executeForReuse(QString(), scriptMetaQuery, scriptBindValues, isPrivelegeMode, simpleSQL, addAliases,
                           needFullResult, connectionName, isShowErrorMessageOnError);
}

// Once a query is kept under the alias, only the bind values and the flags about the answer count.
// The text, the privilege flag, simpleSQL and the connection of a later call are not looked at, so
// a changed text takes effect only after clearPreparedMetaQuery().
QScriptValue ObjectDataHelperScriptHelperModule::execMetaQueryForReuse(
    QScriptValue scriptMetaQueryAlias, QScriptValue scriptMetaQuery, QScriptValue scriptBindValues,
    bool isPrivelegeMode, bool simpleSQL, bool addAliases, bool needFullResult, QString connectionName,
    bool isShowErrorMessageOnError)
{
    const QString alias = keptAlias(scriptMetaQuery.engine(), scriptMetaQueryAlias);
    // The script's own alias is passed on, not the kept one, because execPreparedMetaQuery()
    // applies keptAlias() itself. Passing the kept form would add the level prefix twice below the
    // trusted level, and the query would not be found.
    if (!alias.isEmpty() && queryExecutor && queryExecutor->havePreparedMetaQuery(alias))
        return execPreparedMetaQuery(scriptMetaQueryAlias, scriptBindValues, addAliases, needFullResult,
                                     isShowErrorMessageOnError);
    return executeForReuse(alias, scriptMetaQuery, scriptBindValues, isPrivelegeMode, simpleSQL, addAliases,
                           needFullResult, connectionName, isShowErrorMessageOnError);
}

// Common path of the one-time and the kept execution. The alias must already be in the form
// keptAlias() gives, since it goes to the executor and into privilegedPreparedAliases unchanged.
// An empty alias means the query is not tracked.
QScriptValue ObjectDataHelperScriptHelperModule::executeForReuse(const QString &alias,
                                                                 const QScriptValue &scriptMetaQuery,
                                                                 const QScriptValue &scriptBindValues,
                                                                 bool isPrivelegeMode, bool simpleSQL, bool addAliases,
                                                                 bool needFullResult, const QString &connectionName,
                                                                 bool isShowErrorMessageOnError)
{
    QScriptEngine *engine = scriptMetaQuery.engine();
    const QString text = scriptMetaQuery.toString();
    // All the refusals come before the executor is touched: no engine, a script level below 1, no
    // executor, or native text below the privileged level. In each case the script gets undefined,
    // not false.
    if (!engine || scriptLevelOf(engine) < 1 || !queryExecutor || refusedNative(engine, text))
        return QScriptValue();
    // The granted privilege is held in a variable because it is needed twice: for the run itself
    // and for the mark on the alias afterwards. The flag the script asked for must not be used for
    // either.
    const bool privilege = allowedPrivilege(engine, isPrivelegeMode);
    const QVariant result = queryExecutor->execMetaQueryForReuse(
        alias, text, privilege, bindValuesOf(scriptBindValues), isShowErrorMessageOnError,
        simpleSQL, addAliases, connectionName.isEmpty() ? DBUtils::defaultConnectionName : connectionName,
        needFullResult);
    // This has to follow the run, since only then can the executor say whether it kept the query.
    // The mark is what execPreparedMetaQuery() tests later, when neither the text nor the
    // privilege flag is at hand.
    if (!alias.isEmpty()) {
        const bool native = text.trimmed().left(6).compare(QLatin1String("NATIVE"), Qt::CaseInsensitive) == 0;
        // A native query is marked even if no privilege was asked for, because running it needs
        // the same level. In all other cases a mark left by an earlier query of this name is
        // removed, so that a plain query kept in its place is not refused.
        if ((privilege || native) && queryExecutor->havePreparedMetaQuery(alias))
            privilegedPreparedAliases.insert(alias);
        else
            privilegedPreparedAliases.remove(alias);
    }
    return queryAnswerToScript(engine, result);
}

// Makes the same checks as executeForReuse() but takes no alias, so there is nothing to mark, and
// it uses the default connection. A refused privilege request still runs as an ordinary query.
QScriptValue ObjectDataHelperScriptHelperModule::execMetaQuerySimple(QScriptValue scriptMetaQuery,
                                                                     QScriptValue scriptBindValues,
                                                                     bool isPrivelegeMode, bool simpleSQL)
{
    QScriptEngine *engine = scriptMetaQuery.engine();
    if (!engine || scriptLevelOf(engine) < 1 || !queryExecutor || refusedNative(engine, scriptMetaQuery.toString()))
        return QScriptValue();
    const QVariant result =
        queryExecutor->execMetaQuerySimple(scriptMetaQuery.toString(), allowedPrivilege(engine, isPrivelegeMode),
                                           bindValuesOf(scriptBindValues), true, simpleSQL,
                                           DBUtils::defaultConnectionName);
    return queryAnswerToScript(engine, result);
}

QScriptValue ObjectDataHelperScriptHelperModule::execPreparedMetaQuery(QScriptValue scriptMetaQueryAlias,
                                                                       QScriptValue scriptBindValues, bool addAliases,
                                                                       bool needFullResult,
                                                                       bool isShowErrorMessageOnError)
{
    QScriptEngine *engine = scriptMetaQueryAlias.engine();
    const QString alias = keptAlias(engine, scriptMetaQueryAlias);
    // The alias is put into its kept form first, so an untrusted script asking for a name that
    // only the program has kept finds nothing and gets undefined.
    if (!queryExecutor || !queryExecutor->havePreparedMetaQuery(alias) || !engine)
        return QScriptValue();
    const int level = scriptLevelOf(engine);
    if (level < 1)
        return QScriptValue();
    // The prepared run takes no privilege argument, so the caller's right is checked here against
    // the mark set when the query was kept. This covers aliases shared from the trusted level on,
    // where a query may have been kept by a script of a higher level than the one now asking.
    if (level < privilegeLevel && privilegedPreparedAliases.contains(alias)) {
        ZV_LOG(Log::Scripts) << "ObjectDataHelperScriptHelperModule::Privileged prepared query refused below script level"
                             << privilegeLevel << alias;
        return QScriptValue();
    }
    const QVariant result = queryExecutor->execPreparedQuery(alias, bindValuesOf(scriptBindValues),
                                                             isShowErrorMessageOnError, addAliases, needFullResult);
    return queryAnswerToScript(engine, result);
}

void ObjectDataHelperScriptHelperModule::clearPreparedMetaQuery(QScriptValue scriptMetaQueryAlias)
{
    // Below the trusted level only a query of the script's own namespace
    // is named (keptAlias), so the program's kept queries stay.
    QScriptEngine *engine = scriptMetaQueryAlias.engine();
    if (!engine || scriptLevelOf(engine) < 1)
        return;
    const QString alias = keptAlias(engine, scriptMetaQueryAlias);
    if (queryExecutor)
        queryExecutor->clearPreparedMetaQuery(alias);
    // The mark goes together with the query, and also when there is no executor. One left behind
    // could make execPreparedMetaQuery() refuse a later, unprivileged query kept under the same
    // name.
    privilegedPreparedAliases.remove(alias);
}

// ---- metadata and type lookups -----------------------------------------------------------

QScriptValue ObjectDataHelperScriptHelperModule::getObjectInfo(QScriptValue objectPurpose, QScriptValue objectId)
{
    QScriptEngine *engine = objectPurpose.engine();
    if (!engine)
        return QScriptValue();
    // The pair is put together from the two arguments as given, with no search by alias, unlike
    // getObjectInfoByAlias().
    return engine->toScriptValue(objectInfoMap(ObjectInfo(objectPurpose.toString(), idOf(objectId))));
}

QScriptValue ObjectDataHelperScriptHelperModule::getObjectInfoByAlias(QScriptValue objectAlias,
                                                                      QScriptValue objectPurpose,
                                                                      QScriptValue parentObjectPurpose)
{
    QScriptEngine *engine = objectAlias.engine();
    if (!engine)
        return QScriptValue();
    return engine->toScriptValue(
        objectInfoMap(lookupByAlias(objectAlias.toString(), objectPurpose.toString(), parentObjectPurpose.toString())));
}

QScriptValue ObjectDataHelperScriptHelperModule::fillObjectAlias(QScriptValue objectId, QScriptValue objectPurpose,
                                                                 QScriptValue parentObjectPurpose)
{
    // Without the helper the answer is empty text, not undefined, so a script can go on treating
    // it as a string.
    if (!objectHelper)
        return QScriptValue(QString());
    return QScriptValue(objectHelper->fillObjectAlias(ObjectInfo(objectPurpose.toString(), idOf(objectId)),
                                                      ObjectInfo(parentObjectPurpose.toString()), false,
                                                      DBUtils::defaultConnectionName));
}

// Works in two steps: the object is found by its alias, then its id is joined with
// childParentObjectPurpose to form the parent of the search. For an object with id 12 and the
// purpose "part_tables" the parent is ("part_tables", 12).
QScriptValue ObjectDataHelperScriptHelperModule::findObjectChilds(QScriptValue childObjectPurpose,
                                                                  QScriptValue childParentObjectPurpose,
                                                                  QScriptValue objectAlias, QScriptValue objectPurpose,
                                                                  QScriptValue parentObjectPurpose)
{
    QScriptEngine *engine = objectAlias.engine();
    if (!engine)
        return QScriptValue();
    QStringList aliases;
    if (objectHelper) {
        const ObjectInfo object =
            lookupByAlias(objectAlias.toString(), objectPurpose.toString(), parentObjectPurpose.toString());
        const QList<ObjectInfo> children =
            objectHelper->findObjectChilds(ObjectInfo(childParentObjectPurpose.toString(), object.objectId),
                                           ObjectInfo(childObjectPurpose.toString()), false,
                                           DBUtils::defaultConnectionName);
        for (const ObjectInfo &child : children)
            aliases.append(objectHelper->fillObjectAlias(child, ObjectInfo(), false, DBUtils::defaultConnectionName));
    }
    // With no children, or without the helper, the script gets an empty list. Undefined is
    // returned only when there is no engine to build the answer with.
    return engine->toScriptValue(aliases);
}

QScriptValue ObjectDataHelperScriptHelperModule::findObjectProperty(QScriptValue scriptProperties, QScriptValue name)
{
    QScriptEngine *engine = scriptProperties.engine();
    if (!engine)
        return QScriptValue();
    const QVariantMap properties = scriptProperties.toVariant().toMap();
    const QString key = name.toString();
    // The key is tested before the value is read, because value() alone would not tell a missing
    // property from one that holds an invalid value.
    if (!properties.contains(key))
        return QScriptValue();
    return toScript(engine, properties.value(key));
}

QScriptValue ObjectDataHelperScriptHelperModule::findTypeAliasById(QScriptValue typeId)
{
    return getTypeAlias(typeId);
}

QScriptValue ObjectDataHelperScriptHelperModule::getTypeId(QScriptValue typeAlias)
{
    // The id is wrapped without an engine, as the only argument is a name. When there is no helper
    // the id is 0.
    return idValue(nullptr, objectHelper ? objectHelper->getTypeId(typeAlias.toString()) : 0);
}

QScriptValue ObjectDataHelperScriptHelperModule::getTypeAlias(QScriptValue typeId)
{
    return QScriptValue(objectHelper ? objectHelper->getTypeAlias(idOf(typeId)) : QString());
}

QScriptValue ObjectDataHelperScriptHelperModule::getFieldTypeId(QScriptValue fieldTypeAlias)
{
    return idValue(nullptr, objectHelper ? objectHelper->getFieldTypeId(fieldTypeAlias.toString()) : 0);
}

QScriptValue ObjectDataHelperScriptHelperModule::getFieldTypeAlias(QScriptValue fieldTypeId)
{
    return QScriptValue(objectHelper ? objectHelper->getFieldTypeAlias(idOf(fieldTypeId)) : QString());
}

QScriptValue ObjectDataHelperScriptHelperModule::getTypeEditTypeByAlias(QScriptValue typeAlias)
{
    return QScriptValue(objectHelper ? objectHelper->getTypeEditTypeByAlias(typeAlias.toString()) : QString());
}

QScriptValue ObjectDataHelperScriptHelperModule::getTypeTableAliasByAlias(QScriptValue typeAlias)
{
    return QScriptValue(objectHelper ? objectHelper->getTypeTableAliasByAlias(typeAlias.toString()) : QString());
}

QScriptValue ObjectDataHelperScriptHelperModule::getTableAliasByTypeAlias(QScriptValue typeAlias)
{
    return getTypeTableAliasByAlias(typeAlias);
}

QScriptValue ObjectDataHelperScriptHelperModule::getTypeAliasByTableAlias(QScriptValue tableMetaAlias)
{
    return QScriptValue(objectHelper ? objectHelper->getTypeAliasByTableAlias(tableMetaAlias.toString()) : QString());
}

// The table is resolved first and serves as the parent when the field's alias is looked up, since
// the same field alias can occur in several tables. The description is then read for that field
// and table together.
QScriptValue ObjectDataHelperScriptHelperModule::getFieldInfo(QScriptValue fieldMetaAlias, QScriptValue tableMetaAlias,
                                                              QScriptValue fieldObjectPurpose,
                                                              QScriptValue tableObjectPurpose,
                                                              QScriptValue tableParentObjectPurpose)
{
    QScriptEngine *engine = fieldMetaAlias.engine();
    if (!engine || !objectHelper)
        return QScriptValue();
    const ObjectInfo table =
        lookupByAlias(tableMetaAlias.toString(), tableObjectPurpose.toString(), tableParentObjectPurpose.toString());
    const ObjectInfo field =
        objectHelper->getObjectByAlias(fieldMetaAlias.toString(), ObjectInfo(fieldObjectPurpose.toString()), table);
    return engine->toScriptValue(fieldMap(objectHelper->getObject(QString(), field, table, true)));
}

QScriptValue ObjectDataHelperScriptHelperModule::getFieldInfoByTypeAlias(QScriptValue typeAlias)
{
    QScriptEngine *engine = typeAlias.engine();
    if (!engine || !objectHelper)
        return QScriptValue();
    // A common type is described by a FieldInfo just as a table field is, which is why fieldMap()
    // fits here. It is looked up without a parent.
    const ObjectInfo type =
        lookupByAlias(typeAlias.toString(), QStringLiteral("common_type"), QStringLiteral("common_types"));
    return engine->toScriptValue(fieldMap(objectHelper->getObject(QString(), type, ObjectInfo(), true)));
}

bool ObjectDataHelperScriptHelperModule::isLinkedType(QScriptValue editType)
{
    const QString text = editType.toString();
    return !text.isEmpty() && FieldInfo::isLinkedType(text);
}

// Expects the field description nested under the key "map". An object without that key is answered
// with false, even if it holds the description's entries directly, and so is a nested map that
// gives an empty field.
bool ObjectDataHelperScriptHelperModule::isLinkedTypeFieldInfo(QScriptValue fieldInfoScriptValue)
{
    const QVariantMap map = fieldInfoScriptValue.toVariant().toMap();
    if (!map.contains(QStringLiteral("map")))
        return false;
    FieldInfo field;
    field.fromMap(map.value(QStringLiteral("map")).toMap());
    return !field.isEmpty() && FieldInfo::isLinkedType(field.fieldType.editType);
}

QScriptValue ObjectDataHelperScriptHelperModule::getLinkObjectTypeAlias(QScriptValue tableMetaAlias)
{
    const QString alias = tableMetaAlias.toString();
    if (alias.isEmpty() || !objectHelper)
        return QScriptValue(QString());
    const ObjectInfo table = lookupByAlias(alias, QStringLiteral("dict_table"), QStringLiteral("dict_tables"));
    // A table that is not there has id 0, which every type without a table
    // carries too (the first of them answered for any unknown alias).
    if (table.objectId == 0)
        return QScriptValue(QString());
    // Goes from the table's id to the id of the type that links to it, and from there to the
    // type's alias.
    return QScriptValue(objectHelper->getTypeAlias(objectHelper->getTypeIdByTableId(table.objectId)));
}

QScriptValue ObjectDataHelperScriptHelperModule::getViewByValueAndTypeAlias(QScriptValue value, QScriptValue typeAlias)
{
    if (!typeAlias.engine() || !objectDataHelper)
        return QScriptValue();
    return QScriptValue(objectDataHelper->getViewByValueAndTypeAlias(value.toVariant(), typeAlias.toString()));
}

QScriptValue ObjectDataHelperScriptHelperModule::getUuidByValueAndTypeAlias(QScriptValue value, QScriptValue typeAlias)
{
    if (!typeAlias.engine() || !objectHelper || !objectDataHelper)
        return QScriptValue();
    const ObjectInfo type =
        lookupByAlias(typeAlias.toString(), QStringLiteral("common_type"), QStringLiteral("common_types"));
    // The uuid lookup takes a whole field, so the type's description serves as one, with the given
    // id set as its current value.
    FieldInfo field = objectHelper->getObject(QString(), type, ObjectInfo(), true);
    // The id is stored explicitly as a quint64. A script number would otherwise arrive in the
    // variant as a double.
    field.currentValue = QVariant::fromValue<quint64>(idOf(value));
    return QScriptValue(objectDataHelper->getLinkFieldUuid(field));
}

bool ObjectDataHelperScriptHelperModule::existsDBTable(QString aliasTable)
{
    return objectDataHelper && objectDataHelper->existsDBTable(aliasTable);
}

QScriptValue ObjectDataHelperScriptHelperModule::getMenuSubsystemId()
{
    if (!objectDataHelper)
        return QScriptValue(0);
    bool ok = false;
    // A setting that does not convert to a whole number gives 0, the same answer as without the
    // helper: "12" gives 12, while an empty text or "abc" gives 0.
    const int id = objectDataHelper->getProjectSetting(QStringLiteral("ПодсистемаМеню"), false, false).toInt(&ok);
    return QScriptValue(ok ? id : 0);
}

namespace {

// Whether a script reads and sets the option: below the trusted level it is
// code the user brought in (an imported file's scripts), and a system
// option's value is the administrator's (zvoptionrefs::valueReadableBy); the
// program's own scripts read every option on his behalf.
bool optionOpenTo(QScriptEngine *engine, const QString &optionName, const char *slot)
{
    // A missing helper is refused here without a log entry. setOption() and saveOption() rely on
    // this: once the function has returned true they use objectHelper without testing it again.
    if (!objectHelper)
        return false;
    // The script's level is tested first, so the option's description and the user's access are
    // looked at only for scripts below the privileged level. The slot name serves the log entry
    // alone.
    if (scriptLevelOf(engine) >= ObjectDataHelperScriptHelperModule::privilegeLevel
        || zvoptionrefs::valueReadableBy(objectHelper->getOptionCache(optionName), Translator::hasFullAccess()))
        return true;
    ZV_LOG(Log::Scripts) << "ObjectDataHelperScriptHelperModule::" << slot
                         << "refused: a system option is the administrator's" << optionName;
    return false;
}

} // namespace

void ObjectDataHelperScriptHelperModule::setOption(QString optionName, QScriptValue optionValue)
{
    // The engine, and with it the script's level, comes from the value, as the name arrives as a
    // plain string that carries no engine.
    if (optionName.isEmpty() || !optionOpenTo(optionValue.engine(), optionName, "setOption"))
        return;
    // A value the option cannot take (a port beyond 65535) is not put in
    // force for the session either, as saveOption does not store it.
    if (zvoptionvalues::refused(optionName, optionValue.toVariant(), "ObjectDataHelperScriptHelperModule::setOption"))
        return;
    objectHelper->setOptionValue(optionName, optionValue.toVariant());
}

void ObjectDataHelperScriptHelperModule::saveOption(QString optionName, QScriptValue optionValue)
{
    if (optionName.isEmpty() || !optionOpenTo(optionValue.engine(), optionName, "saveOption"))
        return;
    // A value the option cannot take (a port beyond 65535) is neither put
    // in force nor stored.
    if (zvoptionvalues::refused(optionName, optionValue.toVariant(), "ObjectDataHelperScriptHelperModule::saveOption"))
        return;
    // The value is put in force before it is stored, and independently of that: without
    // objectDataHelper it still applies, but no row is written.
    objectHelper->setOptionValue(optionName, optionValue.toVariant());
    // Stored in the user's own row, which holds no system option's value
    // (ObjectDataHelper::saveOptionValue leaves those out).
    if (objectDataHelper)
        objectDataHelper->saveOptionValue(globalProjectSettings.getUser().id, optionName, optionValue.toVariant());
}

QScriptValue ObjectDataHelperScriptHelperModule::getOption(QScriptValue optionName)
{
    QScriptEngine *engine = optionName.engine();
    // A refused option and a missing helper both give undefined, so a script cannot tell the two
    // apart from the answer; only the refusal leaves a log entry.
    if (!engine || !objectHelper || !optionOpenTo(engine, optionName.toString(), "getOption"))
        return QScriptValue();
    return toScript(engine, objectHelper->getOptionValue(optionName.toString(), QVariant()));
}

QScriptValue ObjectDataHelperScriptHelperModule::getSettingValue(QScriptValue settingName,
                                                                 QScriptValue columnModifytable)
{
    bool ok = false;
    // The column is read through its text, so the number 3 and the string "3" both give 3. An
    // omitted argument becomes "undefined" and a fraction "2.5"; neither parses as a whole number,
    // and both fall back to column 0.
    int column = columnModifytable.toString().toInt(&ok, 10);
    if (!ok)
        column = 0;
    return QScriptValue(globalUserSettings.getSettingValue(settingName.toString(), column));
}

void ObjectDataHelperScriptHelperModule::setSettingValue(QString settingName, QString settingValue,
                                                         int columnModifytable, QString settingTableName)
{
    globalUserSettings.setSettingValue(settingName, settingValue, columnModifytable, settingTableName);
}

QVariantList ObjectDataHelperScriptHelperModule::getSavedFiltersData(QVariantMap params)
{
    return objectDataHelper ? objectDataHelper->getSavedFiltersData(params) : QVariantList();
}

// The answer is JSON text that the script has to parse, not an object. The icons are first copied
// into a variant map, the form variantMapToJson() is given. Without systemUtils the text is empty.
QScriptValue ObjectDataHelperScriptHelperModule::getFieldEditTypeIcons()
{
    QVariantMap map;
    const QMap<QString, QString> icons = FieldInfo::getFieldEditTypeIcons();
    for (auto it = icons.constBegin(); it != icons.constEnd(); ++it)
        map.insert(it.key(), it.value());
    return QScriptValue(systemUtils ? systemUtils->variantMapToJson(map, true) : QString());
}

// Finds the table, then the field within it, then the field's description, whose data type steers
// the conversion of the value from its shown form. The wrong table alias would therefore also lose
// the type.
QScriptValue ObjectDataHelperScriptHelperModule::convertFieldValueForBind(QString _dictAlias, QString _fieldAlias,
                                                                          QScriptValue _fieldValue)
{
    QScriptEngine *engine = _fieldValue.engine();
    if (!objectHelper || !engine)
        return QScriptValue();
    const ObjectInfo table = lookupByAlias(_dictAlias, QStringLiteral("dict_table"), QStringLiteral("dict_tables"));
    const ObjectInfo field = objectHelper->getObjectByAlias(_fieldAlias, ObjectInfo(QStringLiteral("table_field")), table);
    const FieldInfo description = objectHelper->getObject(QString(), field, table, true);
    // The value goes in as text whatever its script type, so the number 5 is converted from "5" in
    // the same way as a string typed into a form.
    return toScript(engine, FieldInfo::convertFieldValueFromShow(_fieldValue.toVariant().toString(),
                                                                 description.dataUnitFieldType(), _fieldAlias));
}

DBSerial ObjectDataHelperScriptHelperModule::getInitialInternalId()
{
    // The value equals 2^50 - 1. It lies below 2^53, so a script number, which is a double, holds
    // it exactly.
    return Q_UINT64_C(1125899906842623);
}
