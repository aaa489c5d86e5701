#include "objectguihelper/statemachinehelper.h"

#include <QPointer>
#include <QScriptContext>
#include <QScriptEngine>

StateMachine::StateMachine(QObject *parent) : QStateMachine(parent) {}

StateMachine::StateMachine(QState::ChildMode childMode, QObject *parent) : QStateMachine(childMode, parent) {}

State::State(State *parent) : QState(parent) {}

State::State(QState::ChildMode childMode, QState *parent) : QState(childMode, parent) {}

void State::onEntry(QEvent *event)
{
    QState::onEntry(event);
    // The handler may close the form the machine was made on: the state is
    // read before the call only.
    QScriptValue handler = entryHandler;
    if (handler.isFunction()) {
        QScriptEngine *engine = handler.engine();
        const QPointer<QScriptEngine> guard(engine);
        handler.call(QScriptValue());
        if (guard && guard->hasUncaughtException())
            guard->clearExceptions();
    }
}

QScriptValue State::setEntryHandler(QScriptContext *context, QScriptEngine *engine)
{
    Q_UNUSED(engine)
    // The engine stays with its owner (the form, or the script helper):
    // a machine that took it as a child would delete it with itself, while
    // the form still runs its scripts in it. An entry after the engine is
    // gone runs nothing.
    if (auto *state = qobject_cast<State *>(context->thisObject().toQObject()))
        state->entryHandler = context->argument(0);
    return context->thisObject();
}

ConditionalSignalTransition::ConditionalSignalTransition(const QObject *sender, const QString &signal,
                                                         const QList<QVariant> &conditions)
    : QSignalTransition(sender, signal.toUtf8().constData()), conditions(conditions)
{
}

bool ConditionalSignalTransition::eventTest(QEvent *event)
{
    if (!QSignalTransition::eventTest(event))
        return false;
    auto *signalEvent = dynamic_cast<QStateMachine::SignalEvent *>(event);
    if (!signalEvent)
        return false;
    const QList<QVariant> arguments = signalEvent->arguments();
    if (arguments.size() != conditions.size())
        return false;
    for (int i = 0; i < arguments.size(); ++i) {
        if (!(arguments.at(i) == conditions.at(i)))
            return false;
    }
    return true;
}

StateMachineHelperScriptHelperModule::StateMachineHelperScriptHelperModule(QObject *parent) : QObject(parent) {}

namespace {

QScriptValue wrapped(const QScriptValue &source, QObject *object)
{
    return source.engine() ? source.engine()->newQObject(object, QScriptEngine::QtOwnership) : QScriptValue();
}

// A signal transition keeps its sender as a plain pointer, and the machine
// reads it again when it stops or starts: a sender that goes first (a part
// of the form, an object of the script) takes its transitions with it.
void dropWithSender(QSignalTransition *transition, QObject *sender)
{
    if (!transition)
        return;
    QObject::connect(sender, &QObject::destroyed, transition, [transition]() {
        if (QState *source = transition->sourceState())
            source->removeTransition(transition);
        delete transition;
    });
}

} // namespace

QScriptValue StateMachineHelperScriptHelperModule::createStateMachine(QScriptValue _parent, bool isParallelStates)
{
    // The machine goes after its owner, once the event loop is back: a
    // state's entry handler that closes the form the machine was made on
    // runs inside the machine's transition, which still reads the machine
    // and its states when the handler returns. As the owner's child it was
    // freed under that transition.
    auto *machine = new StateMachine(isParallelStates ? QState::ParallelStates : QState::ExclusiveStates, nullptr);
    if (QObject *owner = _parent.toQObject())
        connect(owner, &QObject::destroyed, machine, &QObject::deleteLater);
    return wrapped(_parent, machine);
}

QScriptValue StateMachineHelperScriptHelperModule::createState(QScriptValue _machine, bool isInitial,
                                                               bool isParallelState)
{
    auto *machine = qobject_cast<StateMachine *>(_machine.toQObject());
    if (!machine || !_machine.engine())
        return QScriptValue();
    auto *state = new State(isParallelState ? QState::ParallelStates : QState::ExclusiveStates, nullptr);
    machine->addState(state);
    if (isInitial)
        machine->setInitialState(state);
    QScriptValue result = wrapped(_machine, state);
    result.setProperty(QStringLiteral("handler"), _machine.engine()->newFunction(&State::setEntryHandler),
                       QScriptValue::PropertySetter | QScriptValue::QObjectMember);
    return result;
}

void StateMachineHelperScriptHelperModule::setInitialState(QScriptValue _machine, QScriptValue _state)
{
    auto *machine = qobject_cast<StateMachine *>(_machine.toQObject());
    auto *state = qobject_cast<State *>(_state.toQObject());
    if (machine && state)
        machine->setInitialState(state);
}

void StateMachineHelperScriptHelperModule::setState(QScriptValue _machine, QScriptValue _state)
{
    auto *machine = qobject_cast<StateMachine *>(_machine.toQObject());
    auto *state = qobject_cast<State *>(_state.toQObject());
    if (!machine || !state)
        return;
    // A running machine stops only through its event loop: it starts again
    // in the new state once it has stopped (starting it at once would be
    // refused while it still runs).
    machine->setInitialState(state);
    if (!machine->isRunning()) {
        machine->start();
        return;
    }
    auto *restart = new QObject(machine);
    connect(machine, &QStateMachine::stopped, restart, [machine, restart]() {
        restart->deleteLater();
        machine->start();
    });
    machine->stop();
}

void StateMachineHelperScriptHelperModule::addStateProperty(QScriptValue _state, QScriptValue _object,
                                                            QVariant propertyName, QVariant propertyValue)
{
    auto *state = qobject_cast<State *>(_state.toQObject());
    QObject *object = _object.toQObject();
    if (state && object)
        state->assignProperty(object, propertyName.toString().toUtf8().constData(), propertyValue);
}

void StateMachineHelperScriptHelperModule::addTransition(QScriptValue _object, QVariant signalName,
                                                         QScriptValue _stateFrom, QScriptValue _stateTo)
{
    QObject *sender = _object.toQObject();
    auto *from = qobject_cast<State *>(_stateFrom.toQObject());
    auto *to = qobject_cast<State *>(_stateTo.toQObject());
    if (sender && from && to)
        dropWithSender(
            from->addTransition(sender, QStringLiteral("2%1").arg(signalName.toString()).toUtf8().constData(), to),
            sender);
}

void StateMachineHelperScriptHelperModule::addTransition(QScriptValue _object, QVariant signalName,
                                                         QScriptValue _stateFrom, QScriptValue _stateTo,
                                                         QVariantList _args)
{
    QObject *sender = _object.toQObject();
    auto *from = qobject_cast<State *>(_stateFrom.toQObject());
    auto *to = qobject_cast<State *>(_stateTo.toQObject());
    if (!sender || !from || !to)
        return;
    auto *transition =
        new ConditionalSignalTransition(sender, QStringLiteral("2%1").arg(signalName.toString()), _args);
    transition->setTargetState(to);
    from->addTransition(transition);
    dropWithSender(transition, sender);
}

void StateMachineHelperScriptHelperModule::start(QScriptValue _machine)
{
    if (auto *machine = qobject_cast<StateMachine *>(_machine.toQObject()))
        machine->start();
}

void StateMachineHelperScriptHelperModule::stop(QScriptValue _machine)
{
    if (auto *machine = qobject_cast<StateMachine *>(_machine.toQObject()))
        machine->stop();
}
