#pragma once

#include "zvscript_global.h"

#include <QHash>
#include <QScriptEngineAgent>
#include <QVariant>

// Keeps the text, file name and current position of every script its engine
// loads, and turns an exception into the error report of the script helper.
class ZVSCRIPT_EXPORT ScriptEngineAgent : public QScriptEngineAgent
{
public:
    explicit ScriptEngineAgent(QScriptEngine *engine);
    ~ScriptEngineAgent() override;

    void scriptLoad(qint64 id, const QString &program, const QString &fileName, int baseLineNumber) override;
    void scriptUnload(qint64 id) override;
    void positionChange(qint64 scriptId, int lineNumber, int columnNumber) override;
    void exceptionThrow(qint64 scriptId, const QScriptValue &exception, bool hasHandler) override;
    void exceptionCatch(qint64 scriptId, const QScriptValue &exception) override;

    // The detailed text of the error box for an exception of that script.
    QString errorReport(qint64 scriptId, const QScriptValue &exception) const;

private:
    struct Script
    {
        QString text;
        int line = 0;
        int column = 0;
    };

    void reportException(qint64 scriptId, const QScriptValue &exception);

    QHash<qint64, Script> scripts;
    // positionChange comes for every statement a script runs: the script it
    // came for last is found without a look-up.
    qint64 currentId = -1;
    Script *current = nullptr;
};

typedef ScriptEngineAgent *ScriptEngineAgentPointer;
Q_DECLARE_METATYPE(ScriptEngineAgentPointer)
