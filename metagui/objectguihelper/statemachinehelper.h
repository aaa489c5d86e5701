#pragma once

#include "zvmetagui_global.h"

#include <QObject>
#include <QScriptValue>
#include <QSignalTransition>
#include <QState>
#include <QStateMachine>
#include <QVariant>

class QScriptContext;
class QScriptEngine;

// The state machines that scripts build through "stateMachineHelper".
class ZVMETAGUI_EXPORT StateMachine : public QStateMachine
{
    Q_OBJECT

public:
    explicit StateMachine(QObject *parent = nullptr);
    StateMachine(QState::ChildMode childMode, QObject *parent);
};

// A state that runs a script function when it is entered; scripts set the
// function by assigning it to the state's "handler" property.
class ZVMETAGUI_EXPORT State : public QState
{
    Q_OBJECT

public:
    explicit State(State *parent = nullptr);
    State(QState::ChildMode childMode, QState *parent);

    Q_INVOKABLE static QScriptValue setEntryHandler(QScriptContext *context, QScriptEngine *engine);

protected:
    void onEntry(QEvent *event) override;

private:
    QScriptValue entryHandler;
};

// A signal transition that fires only when the signal's arguments equal the
// given values, position by position.
class ZVMETAGUI_EXPORT ConditionalSignalTransition : public QSignalTransition
{
    Q_OBJECT

public:
    ConditionalSignalTransition(const QObject *sender, const QString &signal, const QList<QVariant> &conditions);

protected:
    bool eventTest(QEvent *event) override;

private:
    QList<QVariant> conditions;
};

class ZVMETAGUI_EXPORT StateMachineHelperScriptHelperModule : public QObject
{
    Q_OBJECT

public:
    explicit StateMachineHelperScriptHelperModule(QObject *parent = nullptr);

public slots:
    QScriptValue createStateMachine(QScriptValue _parent, bool isParallelStates = false);
    QScriptValue createState(QScriptValue _machine, bool isInitial = false, bool isParallelState = false);
    void setInitialState(QScriptValue _machine, QScriptValue _state);
    void setState(QScriptValue _machine, QScriptValue _state);
    void addStateProperty(QScriptValue _state, QScriptValue _object, QVariant propertyName, QVariant propertyValue);
    void addTransition(QScriptValue _object, QVariant signalName, QScriptValue _stateFrom, QScriptValue _stateTo);
    void addTransition(QScriptValue _object, QVariant signalName, QScriptValue _stateFrom, QScriptValue _stateTo,
                       QVariantList _args);
    void start(QScriptValue _machine);
    void stop(QScriptValue _machine);
};
