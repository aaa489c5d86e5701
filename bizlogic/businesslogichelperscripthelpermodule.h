/*
 * Exposes record writes, alias-addressed operations, events and role lookup to Qt Script as slots
 * of one QObject. Scripts find the slots by name at run time, so renaming one breaks scripts
 * without a compile error. Trailing arguments with defaults may be left out of a script call,
 * because moc registers a shorter form of the slot for each default.
 */
#pragma once

#include "zvbizlogic_global.h"

#include <QObject>
#include <QScriptValue>
#include <QVariantMap>

// The "businessLogicHelper" script module: record writes through the record
// operations, operations on objects named by alias, events and
// notifications, and the current user's roles.
class ZVBIZLOGIC_EXPORT BusinessLogicHelperScriptHelperModule : public QObject
{
    Q_OBJECT

public:
    explicit BusinessLogicHelperScriptHelperModule(QObject *parent = nullptr);

public slots:
    QScriptValue insertObject(QScriptValue scriptContentDataUnit, int itemNumber = 0);
    QScriptValue updateObject(QScriptValue scriptContentDataUnit, int itemNumber = 0);
    QScriptValue saveObject(QScriptValue scriptContentDataUnit, int itemNumber = 0);
    QScriptValue deleteObject(QScriptValue scriptContentDataUnit, int itemNumber = 0);
    // Returns nothing, so a script gets undefined and cannot read an outcome from the call.
    // Omitted properties arrive as an invalid QScriptValue, which differs from script null or
    // undefined; an omitted operation is "GET".
    void executeOperation(QScriptValue objectAlias, QScriptValue objectPurpose, QScriptValue parentObjectPurpose,
                          QScriptValue scriptOperationProperties = QScriptValue(),
                          QScriptValue operation = QScriptValue(QStringLiteral("GET")), bool execOnAppServer = false);
    void executeChildOperation(QScriptValue objectAlias, QScriptValue objectPurpose,
                               QScriptValue parentObjectPurpose,
                               QScriptValue scriptOperationProperties = QScriptValue(),
                               QScriptValue operation = QScriptValue(QStringLiteral("GET")),
                               bool execOnAppServer = false);
    // Qt Script turns a script object passed as attributes into the map, one entry per property;
    // left out, the map is empty.
    QScriptValue addMessageEvent(QScriptValue name, QScriptValue text, QVariantMap attributes = QVariantMap());
    QScriptValue addWarningEvent(QScriptValue name, QScriptValue text, QVariantMap attributes = QVariantMap());
    QScriptValue addErrorEvent(QScriptValue name, QScriptValue text, QVariantMap attributes = QVariantMap());
    QScriptValue addReminderEvent(QScriptValue name, QScriptValue text, QVariantMap attributes = QVariantMap());
    QScriptValue addEventNotifications(QScriptValue name, QScriptValue eventId, QVariantMap attributes = QVariantMap());
    QScriptValue getCurrentUserRoles();

private:
    // Takes the arguments of the four record slots plus kind. Being neither a slot nor invokable,
    // it cannot be called from scripts.
    QScriptValue recordOperation(QScriptValue unitValue, int itemNumber, int kind);
    void runOperation(QScriptValue objectAlias, QScriptValue objectPurpose, QScriptValue parentObjectPurpose,
                      QScriptValue scriptOperationProperties, QScriptValue operation, bool execOnAppServer,
                      bool child);
};
