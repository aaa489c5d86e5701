#pragma once

#include "zvscript_global.h"

#include <QMap>
#include <QScriptEngineAgent>
#include <QVariant>

// Keeps the text, file name and current position of every script its engine
// loads, and turns an exception into the error report of the script helper.
class ZVSCRIPT_EXPORT ScriptEngineAgent : public QScriptEngineAgent
{
public:
    // Keys of a script record.
    enum RecordKey { ProgramText = 0, FileName = 1, LineNumber = 2, ColumnNumber = 3 };

    explicit ScriptEngineAgent(QScriptEngine *engine);
    ~ScriptEngineAgent() override;

    void scriptLoad(qint64 id, const QString &program, const QString &fileName, int baseLineNumber) override;
    void scriptUnload(qint64 id) override;
    void positionChange(qint64 scriptId, int lineNumber, int columnNumber) override;
    void exceptionThrow(qint64 scriptId, const QScriptValue &exception, bool hasHandler) override;
    void exceptionCatch(qint64 scriptId, const QScriptValue &exception) override;

    QMap<int, QVariant> getScriptRecord(qint64 id) const { return scripts.value(id); }

    // The detailed text of the error box for an exception of that script.
    QString errorReport(qint64 scriptId, const QScriptValue &exception) const;

private:
    void reportException(qint64 scriptId, const QScriptValue &exception);

    QMap<qint64, QMap<int, QVariant>> scripts;
};

typedef ScriptEngineAgent *ScriptEngineAgentPointer;
Q_DECLARE_METATYPE(ScriptEngineAgentPointer)
