// Data events: the event functions of the object's own script and the
// scripts of the subscriptions, run one after the other in one engine, and
// the commit handling ("Зафиксирован") around a record write.
#include "basebusinesslogic.h"
#include "commitrights_p.h"

#include "dbutils.h"
#include "log.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "translator.h"
#include "zvconstants.h"

#include <QRegularExpression>
#include <QScriptEngine>
#include <QScriptValue>

#ifdef ZVBIZLOGIC_WITH_SECURITY
#include "securityhelper.h"
#endif

namespace {

int messageTypeByName(const QString &name)
{
    static const QHash<QString, int> types{{QStringLiteral("MessageTypeNoIcon"), 0},
                                           {QStringLiteral("MessageTypeInformation"), 1},
                                           {QStringLiteral("MessageTypeWarning"), 2},
                                           {QStringLiteral("MessageTypeCritical"), 3},
                                           {QStringLiteral("MessageTypeQuestion"), 4}};
    // An unknown or missing name counts as 3, the critical type, so a refusal that gives no type
    // is shown at its most serious.
    return types.value(name, 3);
}

// The name is searched between "function " and the next "(", so the function to be called should
// be the first one declared in a subscription script. "businessLogic" is the name used when
// systemUtils is absent.
QString functionNameOf(const QString &scriptText)
{
    return systemUtils ? systemUtils->findValue(scriptText, QStringLiteral("function "), QStringLiteral("("),
                                                QStringLiteral("businessLogic"))
                               .trimmed()
                       : QStringLiteral("businessLogic");
}

// One function to run. The calls are collected before an engine is taken, so that an event without
// scripts costs no engine.
struct ScriptCall
{
    QString function;
    QString text;
    // The event name, handed to the function as its first argument.
    QString value;
};

} // namespace

namespace {

// The name of an object's own script ("<type alias>.<alias>"), kept by the
// object while the metadata is the one it was read from: each record
// written asks it twice.
QString objectScriptName(const ObjectHelper::ObjectInfo &object)
{
    // Uses objectHelper without a check, so the caller must have made sure that it is set;
    // executeSubscriptions does so at its start.
    const auto made = [&object] {
        return QStringLiteral("%1.%2").arg(
            objectHelper->fillObjectTypeAlias(object, false, DBUtils::defaultConnectionName),
            objectHelper->fillObjectAlias(object, ObjectHelper::ObjectInfo(), false, DBUtils::defaultConnectionName));
    };
    // An object without an id is named by its properties: not kept.
    if (object.objectId == 0)
        return made();
    struct Names
    {
        // The metadata generation that the names below were read under.
        quint64 generation = 0;
        QHash<QPair<QString, quint64>, QString> byObject;
    };
    // Each thread keeps its own names, so no lock is needed here.
    thread_local Names names;
    // Read before the name is made: if the metadata changes in between, the name is filed under
    // the older generation and dropped at the next call.
    const quint64 now = Translator::cacheGeneration();
    // The size limit keeps the table from growing without end. It is tested before the insert, so
    // the table can hold 1001 names until the next call empties it.
    if (names.generation != now || names.byObject.size() > 1000) {
        names.byObject.clear();
        names.generation = now;
    }
    // The purpose is part of the key, so equal ids under different purposes keep separate names.
    const QPair<QString, quint64> key(object.objectPurpose, object.objectId);
    auto found = names.byObject.constFind(key);
    if (found == names.byObject.constEnd())
        found = names.byObject.insert(key, made());
    return found.value();
}

} // namespace

// Collects the calls, runs them in order and stops at the first one that does not answer success.
// The properties are input and output: they are passed to the scripts, and what a script returns
// as "properties" is appended to them. A default result is returned when there is nothing to run,
// when a helper or the engine is missing, and when all calls succeed.
ObjectOperationResult BaseBusinessLogic::executeSubscriptions(const ObjectInfo &object, const QStringList &events,
                                                              ObjectPropertyList &properties)
{
    // No event, nothing to run (a write that is no commit operation asks
    // for none after it): the object's script is not looked up.
    if (!objectHelper || !scriptHelper || events.isEmpty())
        return ObjectOperationResult();
    QList<ScriptCall> calls;

    // The object's own script declares functions named after the events.
    if (!object.isEmpty() && systemUtils) {
        const QString name = objectScriptName(object);
        const QString text = systemUtils->getScriptText(name, QStringLiteral("objects"), QStringLiteral("js"));
        if (!text.isEmpty()) {
            const QMap<QString, QString> functions = objectHelper->getSubscriptionEvents();
            for (const QString &event : events) {
                const QString function = functions.value(event);
                // The declaration is searched as plain text, with one space after "function" and
                // none before the bracket. A function written "function name (" is not found and
                // its event is passed over.
                if (!function.isEmpty() && text.contains(QStringLiteral("function %1(").arg(function)))
                    calls.append({function, text, event});
            }
        }
    }

    // These calls are appended after those of the object's own script, so for all events together
    // the own functions run first.
    for (const QString &event : events) {
        for (const ObjectHelper::SubscriptionCache &subscription :
             objectHelper->getSubscriptionsOfSubscriber(object, event)) {
            // A text held by the subscription itself comes first; the named script is loaded only
            // when that is empty. The empty objects mean that no alias suffix is tried.
            QString text = subscription.scriptText;
            if (text.isEmpty())
                text = getScriptText(subscription.scriptName, QStringLiteral("subscriptions"),
                                     generateExtensionsByStorageType(1), ObjectInfo(), ObjectInfo());
            if (text.isEmpty())
                continue;
            calls.append({functionNameOf(text), text, subscription.eventName});
        }
    }
    if (calls.isEmpty())
        return ObjectOperationResult();

    // From here on each return has to hand the engine to deleteScriptEngine, on failure as well as
    // at the end.
    QScriptEngine *engine = scriptHelper->takeRunEngine(true);
    if (!engine)
        return ObjectOperationResult();
    QVariantMap map;
    QObject *operationObject = nullptr;
    for (const ObjectPropertyPointer &property : properties) {
        if (!property)
            continue;
        // The operation object is kept out of the map and becomes a global of its own, because the
        // scripts need the live object and not a value copied into a variant map.
        if (property->name == QLatin1String("operationObject")) {
            const auto objectProperty = qSharedPointerObjectCast<ObjectQObjectProperty>(property);
            if (objectProperty && objectProperty->object)
                operationObject = objectProperty->object.data();
            continue;
        }
        // This name may occur several times, and its values are gathered in one list: two such
        // properties give a list of two items. For other names a later value replaces an earlier
        // one.
        if (property->name == QLatin1String("objectItems")) {
            QVariantList items = map.value(QStringLiteral("objectItems")).toList();
            items.append(property->toVariant());
            map.insert(QStringLiteral("objectItems"), items);
            continue;
        }
        map.insert(property->name, property->toVariant());
    }
    ZV_LOG(Log::ScriptsTexts) << "BaseBusinessLogic::Subscription properties" << map;
    // Both globals are set before initializeObjectProperties is included, so that they exist when
    // its code runs.
    engine->globalObject().setProperty(QStringLiteral("operationObject"),
                                       ScriptHelper::wrapObject(engine, operationObject));
    engine->globalObject().setProperty(QStringLiteral("properties"), engine->toScriptValue(map));
    scriptHelper->includeScript(QStringLiteral("initializeObjectProperties"), QStringLiteral("simplesyntax"),
                                QStringLiteral("js"), engine);
    ZV_LOG(Log::Scripts) << "BaseBusinessLogic::Initialized object properties in script engine" << engine;

    QVariantMap options;
    options.insert(QLatin1String(zv::scriptOptionEngine), QVariant::fromValue<QObject *>(engine));
    // The same engine runs the next call too, so executeScriptByName must not delete it on return.
    options.insert(QLatin1String(zv::scriptOptionDeleteEngineOnExit), false);
    // One engine serves the calls and is released after them: a garbage
    // collection after each function (the script helper's "collectGarbage"
    // run option) would only free early what the engine's delete frees.
    options.insert(QLatin1String(zv::scriptOptionCollectGarbage), false);
    for (const ScriptCall &call : qAsConst(calls)) {
        ZV_LOG(Log::ScriptsTexts) << "BaseBusinessLogic::Execute subscription script"
                                  << QVariantMap{{QStringLiteral("function"), call.function},
                                                 {QStringLiteral("value"), call.value}};
        // Every call gets the event name and the map built before the loop. Properties returned by
        // an earlier script go into the caller's list and do not appear in this map.
        const QVariant answer = scriptHelper->executeScriptByName(call.text, call.function, QVariantMap(),
                                                                  QVariantMap(), QVariantList{call.value, map},
                                                                  options, QList<QScriptValue>());
        QVariant proper = answer;
        // A script answers either with the result itself or with a map that holds it under
        // "result", with further properties beside it.
        if (answer.type() == QVariant::Map && answer.toMap().contains(QStringLiteral("result"))) {
            const QVariantMap answerMap = answer.toMap();
            proper = answerMap.value(QStringLiteral("result"));
            const QVariantMap added = answerMap.value(QStringLiteral("properties")).toMap();
            // The additions are made before the status is looked at, so they stay in the caller's
            // list even when the same answer is a refusal.
            for (auto it = added.constBegin(); it != added.constEnd(); ++it)
                properties.append(privateValue(it.key(), it.value()));
        }
        // The answer is read as status, detail and message type name. A single string becomes a
        // list of one, and no answer at all gives an empty status, which counts as a refusal: a
        // function has to return success explicitly.
        const QStringList parts = proper.toStringList();
        const QString status = parts.value(0);
        // Any status other than success is itself the message for the user. An answer of "Нет
        // остатка", "Склад 1", "MessageTypeWarning" becomes a failure with that message, that
        // detail and type 2, and the remaining calls are not run.
        if (status != QLatin1String(zv::operationResultSuccess)) {
            scriptHelper->deleteScriptEngine(engine);
            return ObjectOperationResult(QString::fromLatin1(zv::operationResultFail), status, parts.value(1),
                                         messageTypeByName(parts.value(2)));
        }
    }
    scriptHelper->deleteScriptEngine(engine);
    return ObjectOperationResult();
}

namespace {

// The commit field of the stored record (a plain table alias and a record
// id, bound); the fallback for a record not stored yet or a failed read.
bool storedCommitted(const QString &tableAlias, quint64 recordId, bool fallback)
{
    // A table name cannot be bound like a value and goes into the query text, so only names made
    // of word characters are let through. The Unicode option is needed for Cyrillic names, which
    // would not match otherwise.
    static const QRegularExpression plainName(QStringLiteral("^\\w+$"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    if (recordId == 0 || !queryExecutor || !plainName.match(tableAlias).hasMatch())
        return fallback;
    const QueryExecutor::QueryResult stored = queryExecutor->execQuery(
        QStringLiteral("SELECT т.Зафиксирован AS Зафиксирован FROM %1 AS т WHERE т.Код = :id").arg(tableAlias),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Зафиксирован")}), true,
        QueryBindValueList{QueryBindValue(QStringLiteral("id"), QVariant::fromValue<quint64>(recordId))},
        QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    // No row and a failed query are treated alike: the caller's fallback stands.
    if (!stored.result || stored.records.isEmpty())
        return fallback;
    return stored.getRecordValue(QStringLiteral("Зафиксирован"), stored.records.first()).toBool();
}

} // namespace

namespace zvcommitrights {

// An empty answer means that the operation may go on; any other text is the message for the user.
// It is also empty when there is no securityHelper or when the build has no
// ZVBIZLOGIC_WITH_SECURITY.
QString refusal(const ObjectHelper::ObjectInfo &table, const QString &right)
{
#ifdef ZVBIZLOGIC_WITH_SECURITY
    if (!securityHelper || securityHelper->isAccessCurrentUser(table, right))
        return QString();
    const QString caption =
        objectHelper ? objectHelper->fillObjectCaption(table, false, DBUtils::defaultConnectionName) : QString();
    // Any right other than the two named here gets the wording for changing committed records,
    // which is the one for EDITCOMMIT.
    QString what;
    if (right == QLatin1String("COMMIT"))
        what = QStringLiteral("проведение записей");
    else if (right == QLatin1String("CANCELCOMMIT"))
        what = QStringLiteral("отмену проведения записей");
    else
        what = QStringLiteral("изменение проведенных записей");
    ZV_LOG(Log::ErrorMessages) << "BaseBusinessLogic::Commit operation refused:" << right << caption;
    return QStringLiteral("У Вас нет права на %1 таблицы «%2» (%3)").arg(what, caption, right);
#else
    Q_UNUSED(table)
    Q_UNUSED(right)
    return QString();
#endif
}

// Finds the table through the unit's commit field and reads the flag from the database, not from
// the unit. Without a unit, a commit field or a readable record the answer is false.
bool storedCommitted(ObjectDataUnit *unit, quint64 recordId)
{
    static const QString committedField = QStringLiteral("Зафиксирован");
    if (!unit)
        return false;
    FieldInfo field = unit->getObjectField(committedField);
    // A unit read with some fields only: the table's own field list.
    if (field.isEmpty() && unit->getDataUnit()) {
        for (const FieldInfo &candidate : unit->getDataUnit()->getFields())
            if (candidate.fieldMetaAlias == committedField)
                field = candidate;
    }
    if (field.isEmpty())
        return false;
    // An empty table name would fail the name test of the query function and the record would
    // count as not committed, so the unit's own table is filled in.
    if (field.tableMetaAlias.isEmpty() && unit->getDataUnit())
        field.tableMetaAlias = unit->getDataUnit()->tableMetaAlias;
    // The leading colons are needed: inside this namespace the plain name finds the two-argument
    // function and hides the one that runs the query.
    return ::storedCommitted(field.tableMetaAlias, recordId, false);
}

} // namespace zvcommitrights

QString BaseBusinessLogic::commitImpossibleText()
{
    return QStringLiteral("Запись не может быть проведена: у таблицы нет поля \"Зафиксирован\"");
}

QString BaseBusinessLogic::cancelCommitImpossibleText()
{
    return QStringLiteral("Проведение записи не может быть отменено: у таблицы нет поля \"Зафиксирован\"");
}

QString BaseBusinessLogic::notCommittedText()
{
    return QStringLiteral("Запись не проведена: отменять нечего");
}

// Meant to be called twice around one write with the same properties list. The call before it
// checks the request and the rights, notes the old commit state and sets the field; the call after
// it uses that note to choose the event and runs the scripts. Without the note the second call
// would take the new state for the old one.
ObjectOperationResult BaseBusinessLogic::performCommitOperation(const ObjectInfo &object, ObjectDataUnit *dataUnit,
                                                                ObjectPropertyList &properties, bool beforeWrite,
                                                                const QString &commitOperationArgument)
{
    static const QString committedField = QStringLiteral("Зафиксирован");
    if (!dataUnit)
        return ObjectOperationResult();
    // The argument has priority; the property is read only when the argument is empty. If both are
    // empty, this is an ordinary write.
    QString commitOperation = commitOperationArgument;
    if (commitOperation.isEmpty() && hasValueProperty(properties, QStringLiteral("commitOperation")))
        commitOperation = propertyValue(properties, QStringLiteral("commitOperation")).toString();
    const bool asked = commitOperation == QLatin1String("COMMIT") || commitOperation == QLatin1String("CANCELCOMMIT");
    // A commit or its cancel asked of a write that would change nothing
    // says so instead of answering success: a table without the platform's
    // commit field, or a cancel of a record that is not committed (the
    // stored record is asked, not a unit that may hold an earlier try).
    // After a write (a deletion cancels a commit) nothing is refused.
    if (dataUnit->getObjectField(committedField).isEmpty()) {
        // A write of some fields only (the record road's updateObject reads
        // just those): the commit field is not in the unit, but the table
        // may have it, and a committed record is changed only with
        // EDITCOMMIT.
        const quint64 recordId = propertyValue(properties, QStringLiteral("objectId")).toULongLong();
        // The in-memory conditions stand before the query, so the database is read only for an
        // ordinary write to an existing record outside privilege mode.
        if (beforeWrite && !asked && recordId != 0 && !dataUnit->isPrivilegeMode()
            && zvcommitrights::storedCommitted(dataUnit, recordId)) {
            const QString refused = zvcommitrights::refusal(object, QStringLiteral("EDITCOMMIT"));
            if (!refused.isEmpty())
                return ObjectOperationResult(QString::fromLatin1(zv::operationResultFail), refused, QString(), 3, 0);
        }
        // With no commit field in the unit there is no state to change and no event to run, so an
        // ordinary write and any call after the write end here.
        if (!asked || !beforeWrite)
            return ObjectOperationResult();
        return ObjectOperationResult(QString::fromLatin1(zv::operationResultFail),
                                     commitOperation == QLatin1String("COMMIT") ? commitImpossibleText()
                                                                                : cancelCommitImpossibleText());
    }
    // The state the unit will write, which may already differ from the stored one if the field was
    // edited.
    const bool committedInUnit = dataUnit->getObjectFieldValue(committedField, 0).toBool();
    bool committed = committedInUnit;
    // After a COMMIT of an uncommitted record the unit says true while this property says false.
    // Taking the property keeps the operation a COMMIT; the unit's value would turn it into an
    // EDITCOMMIT below.
    if (hasValueProperty(properties, QStringLiteral("originalCommitedField")))
        committed = propertyValue(properties, QStringLiteral("originalCommitedField")).toBool();
    else if (beforeWrite)
        committed = storedCommitted(dataUnit->getObjectField(committedField).tableMetaAlias,
                                    propertyValue(properties, QStringLiteral("objectId")).toULongLong(), committed);
    if (commitOperation == QLatin1String("CANCELCOMMIT") && !committed) {
        // After the write, cancelling what was not committed is no error, as with the deletion of
        // an uncommitted record: it ends without an event.
        if (!beforeWrite)
            return ObjectOperationResult();
        return ObjectOperationResult(QString::fromLatin1(zv::operationResultFail), notCommittedText());
    }

    if (beforeWrite && !dataUnit->isPrivilegeMode()) {
        // The commit rights, before anything is written: the record as
        // stored (a new one is not committed) against the record as it will
        // be stored.
        const bool stored = propertyValue(properties, QStringLiteral("objectId")).toULongLong() != 0;
        const bool before = stored && committed;
        // An explicit operation decides the later state; otherwise the value in the unit does.
        // Clearing the field by hand on a committed record thus needs CANCELCOMMIT, just like the
        // operation itself.
        const bool after = commitOperation == QLatin1String("COMMIT")         ? true
                           : commitOperation == QLatin1String("CANCELCOMMIT") ? false
                                                                              : committedInUnit;
        // Stays empty when the record is uncommitted both before and after; such a write needs no
        // commit right.
        QString right;
        if (!before && after)
            right = QStringLiteral("COMMIT");
        else if (before && !after)
            right = QStringLiteral("CANCELCOMMIT");
        else if (before && after)
            right = QStringLiteral("EDITCOMMIT");
        const QString refused = right.isEmpty() ? QString() : zvcommitrights::refusal(object, right);
        // Returned before the property is added and the field set, so a refusal leaves the unit
        // and the list as they were.
        if (!refused.isEmpty())
            return ObjectOperationResult(QString::fromLatin1(zv::operationResultFail), refused, QString(), 3, 0);
    }
    if (beforeWrite) {
        // Holds the state from before the write, for the second call. The local value was taken
        // before the field is changed below, and has to be.
        properties.append(privateValue(QStringLiteral("originalCommitedField"), committed));
        if (commitOperation == QLatin1String("COMMIT"))
            dataUnit->setObjectFieldValue(committedField, true, 0, false);
        else if (commitOperation == QLatin1String("CANCELCOMMIT"))
            dataUnit->setObjectFieldValue(committedField, false, 0, false);
        return ObjectOperationResult();
    }

    // Writing or committing again a record that was already committed is an edit of it. An
    // ordinary write to an uncommitted record keeps the empty operation, gets no event and runs no
    // script.
    if ((commitOperation == QLatin1String("COMMIT") || commitOperation.isEmpty()) && committed)
        commitOperation = QStringLiteral("EDITCOMMIT");
    if (objectHelper) {
        // Added before the events run, because executeSubscriptions builds the scripts' map from
        // this list at its start.
        properties.append(privateValue(QStringLiteral("commitRegisters"),
                                       objectHelper->getCommitRegisterAliases(object.objectId)));
        properties.append(privateValue(QStringLiteral("registrarTypeAlias"),
                                       objectHelper->getTypeAlias(objectHelper->getTypeIdByTableId(object.objectId))));
    }
    QStringList events;
    if (commitOperation == QLatin1String("COMMIT"))
        events << QStringLiteral("event_commit");
    else if (commitOperation == QLatin1String("CANCELCOMMIT"))
        events << QStringLiteral("event_cancel_commit");
    else if (commitOperation == QLatin1String("EDITCOMMIT"))
        events << QStringLiteral("event_edit_commit");
    // With no event in the list this returns at once. Otherwise the scripts run after the write,
    // and their additions land in the caller's properties.
    const ObjectOperationResult result = executeSubscriptions(object, events, properties);
    // The script's failure goes back whole, with its message, detail and type.
    if (result.result != QLatin1String(zv::operationResultSuccess))
        return result;
    return ObjectOperationResult();
}
