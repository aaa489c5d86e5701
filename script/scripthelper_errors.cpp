// Script errors: the engine agent, the debugger and the syntax checks.
#include "scriptengineagent.h"
#include "scripthelper.h"
#include "scripthelper_p.h"

#include "log.h"
#include "systemutils.h"

#include <QScriptEngine>
#include <QScriptEngineDebugger>

using zvscript::facade;

void ScriptHelper::enableScriptDebuggerOnErrors(bool _scriptDebuggerIsEnabledOnErrors)
{
    scriptDebuggerIsEnabledOnErrors = _scriptDebuggerIsEnabledOnErrors;
}

bool ScriptHelper::getEnableScriptDebuggerOnErrors()
{
    return scriptDebuggerIsEnabledOnErrors;
}

void ScriptHelper::enableScriptDebuggerOnExec(bool _scriptDebuggerIsEnabledOnExec)
{
    scriptDebuggerIsEnabledOnExec = _scriptDebuggerIsEnabledOnExec;
}

bool ScriptHelper::getEnableScriptDebuggerOnExec()
{
    return scriptDebuggerIsEnabledOnExec;
}

QScriptEngineDebugger *ScriptHelper::createScriptDebugger(QScriptEngine *engine)
{
    if (!scriptDebuggerIsEnabledOnErrors && !scriptDebuggerIsEnabledOnExec) {
        engine->setProperty(zvscript::propScriptDebugger, QVariant::fromValue<QScriptEngineDebugger *>(nullptr));
        return nullptr;
    }
    auto *debugger = new QScriptEngineDebugger();
    emit debuggerCreatedInGui(debugger);
    debugger->setAutoShowStandardWindow(true);
    connect(debugger, &QScriptEngineDebugger::evaluationSuspended, this, &ScriptHelper::onEvaluationSuspended);
    connect(debugger, &QScriptEngineDebugger::evaluationResumed, this, &ScriptHelper::onEvaluationResumed);
    debugger->attachTo(engine);
    engine->setProperty(zvscript::propScriptDebugger, QVariant::fromValue<QScriptEngineDebugger *>(debugger));
    return debugger;
}

QScriptEngineDebugger *ScriptHelper::getScriptDebugger(QScriptEngine *engine)
{
    if (!engine)
        return nullptr;
    return qvariant_cast<QScriptEngineDebugger *>(engine->property(zvscript::propScriptDebugger));
}

ScriptEngineAgent *ScriptHelper::createScriptAgent(QScriptEngine *engine)
{
    auto *agent = new ScriptEngineAgent(engine);
    engine->setAgent(agent);
    engine->setProperty(zvscript::propScriptAgent, QVariant::fromValue<ScriptEngineAgentPointer>(agent));
    return agent;
}

ScriptEngineAgent *ScriptHelper::getScriptAgent(QScriptEngine *engine)
{
    if (!engine)
        return nullptr;
    return qvariant_cast<ScriptEngineAgentPointer>(engine->property(zvscript::propScriptAgent));
}

void ScriptHelper::emitExceptionCatched(QScriptEngine *engine)
{
    emit exceptionCatched(engine);
    emit exceptionCatched();
}

void ScriptHelper::onEvaluationSuspended()
{
    facade()->hideWaitDialog(QString(), true);
}

void ScriptHelper::onEvaluationResumed()
{
}

bool ScriptHelper::checkSyntax(const QString &text)
{
    const QScriptSyntaxCheckResult check = QScriptEngine::checkSyntax(text);
    if (check.state() == QScriptSyntaxCheckResult::Valid)
        return true;
    ZV_LOG(Log::Scripts) << "ScriptHelper::checkSyntax error" << check.errorMessage() << "line"
                         << check.errorLineNumber() << "column" << check.errorColumnNumber();
    return false;
}

QScriptValue ScriptHelper::checkSyntaxExt(QScriptValue _scriptText)
{
    QScriptEngine *engine = _scriptText.engine();
    if (!engine)
        return QScriptValue();
    const QScriptSyntaxCheckResult check = QScriptEngine::checkSyntax(_scriptText.toString());
    QVariantMap result;
    if (check.state() == QScriptSyntaxCheckResult::Valid) {
        result.insert(QStringLiteral("result"), true);
    } else {
        result.insert(QStringLiteral("result"), false);
        result.insert(QStringLiteral("errorMessage"), check.errorMessage());
        result.insert(QStringLiteral("errorLineNumber"), check.errorLineNumber());
        result.insert(QStringLiteral("errorColumnNumber"), check.errorColumnNumber());
        ZV_LOG(Log::Scripts) << "ScriptHelper::checkSyntax error" << check.errorMessage() << "line"
                             << check.errorLineNumber() << "column" << check.errorColumnNumber();
    }
    return engine->toScriptValue(result);
}
