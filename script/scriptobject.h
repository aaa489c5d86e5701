#pragma once

#include "zvscript_global.h"

#include <QObject>
#include <QScriptValue>
#include <QVariant>

class QScriptEngine;

// A script object whose lifetime the script helper manages: made by
// scriptHelper.createObject(params) and deleted with its engine, calling the
// "destructor" function of params (when it has one) on the way out.
class ZVSCRIPT_EXPORT ScriptObject : public QObject
{
    Q_OBJECT

public:
    ScriptObject(QScriptEngine *engine, const QScriptValue &value);
    ~ScriptObject() override;

    QScriptValue getValue() const { return value; }

private:
    QScriptEngine *engine = nullptr;
    QScriptValue value;
};

// An accept/value carrier handed to script handlers: the caller sets its
// flag, the handler may accept, ignore or set a value, the caller reads it
// back afterwards.
class ZVSCRIPT_EXPORT ScriptCallbacker : public QObject
{
    Q_OBJECT

public:
    explicit ScriptCallbacker(QObject *parent = nullptr);

public slots:
    void setValue(QVariant value);
    QVariant getValue();
    bool isAccepted();
    void accept();
    void ignore();

private:
    QVariant value;
};
