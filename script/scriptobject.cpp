/*
 * Calls a script value's destructor function as its C++ holder dies, and keeps a handler's answer
 * and accept flag in one shared variant.
 */
#include "scriptobject.h"

#include <QScriptEngine>

ScriptObject::ScriptObject(QScriptEngine *engine, const QScriptValue &value)
    : QObject(nullptr), engine(engine), value(value)
{
    setObjectName(QStringLiteral("ScriptObject"));
}

ScriptObject::~ScriptObject()
{
    if (engine) {
        QScriptValue destructor = value.property(QStringLiteral("destructor"));
        // The function runs with the global object as this, not the held value.
        if (destructor.isFunction())
            destructor.call(engine->globalObject());
    }
    value = QScriptValue();
}

ScriptCallbacker::ScriptCallbacker(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ScriptCallbacker"));
}

void ScriptCallbacker::setValue(QVariant _value)
{
    value = _value;
}

QVariant ScriptCallbacker::getValue()
{
    return value;
}

bool ScriptCallbacker::isAccepted()
{
    // An earlier setValue(5) reads as accepted, 0 or nothing set as not.
    return value.isValid() && value.toBool();
}

void ScriptCallbacker::accept()
{
    value = true;
}

void ScriptCallbacker::ignore()
{
    value = false;
}
