#include "scriptengineagent.h"
#include "scripthelper.h"
#include "scripthelper_p.h"

#include "log.h"
#include "systemutils.h"

#include <QScriptEngine>

ScriptEngineAgent::ScriptEngineAgent(QScriptEngine *engine) : QScriptEngineAgent(engine)
{
}

ScriptEngineAgent::~ScriptEngineAgent() = default;

void ScriptEngineAgent::scriptLoad(qint64 id, const QString &program, const QString &fileName, int baseLineNumber)
{
    ZV_LOG(Log::Scripts) << "ScriptEngineAgent::Load script, scriptId:" << id;
    ZV_LOG(Log::ScriptsTexts) << "Script text:" << program << "from file:" << fileName << "base line number:"
                              << baseLineNumber;
    if (!scripts.contains(id)) {
        scripts.insert(id, Script{program, baseLineNumber, 0});
        // The insert may have moved the records.
        currentId = -1;
        current = nullptr;
    }
}

void ScriptEngineAgent::scriptUnload(qint64 id)
{
    ZV_LOG(Log::Scripts) << "ScriptEngineAgent::Unload script, scriptId:" << id;
    scripts.remove(id);
    currentId = -1;
    current = nullptr;
}

void ScriptEngineAgent::positionChange(qint64 scriptId, int lineNumber, int columnNumber)
{
    if (scriptId != currentId) {
        auto it = scripts.find(scriptId);
        if (it == scripts.end())
            return;
        currentId = scriptId;
        current = &it.value();
    }
    current->line = lineNumber;
    current->column = columnNumber;
}

void ScriptEngineAgent::exceptionThrow(qint64 scriptId, const QScriptValue &exception, bool hasHandler)
{
    ZV_LOG(Log::Scripts) << "ScriptEngineAgent::Throw exception, scriptId:" << scriptId << "exception:"
                         << exception.toString() << "hasHandler:" << hasHandler;
    // Every throw is signalled: the task daemon counts a task or a creation
    // script as failed on any exception, caught or not. An exception the
    // script catches itself (try ... catch, or a finally that throws it on,
    // which comes here again) shows no error box: the script handles it.
    zvscript::helper()->emitExceptionCatched(engine());
    if (hasHandler)
        return;
    reportException(scriptId, exception);
}

void ScriptEngineAgent::exceptionCatch(qint64 scriptId, const QScriptValue &exception)
{
    // Caught by the script's own handler: nothing to report.
    ZV_LOG(Log::Scripts) << "ScriptEngineAgent::Catch exception, scriptId:" << scriptId << "exception:"
                         << exception.toString();
}

QString ScriptEngineAgent::errorReport(qint64 scriptId, const QScriptValue &exception) const
{
    auto it = scripts.constFind(scriptId);
    if (it == scripts.constEnd())
        return QStringLiteral("Текст ошибки:\n%1").arg(exception.toString());
    QString line = QString::number(it->line);
    QString column = QString::number(it->column);
    // A text that does not parse never runs, so its record still holds the
    // start position; the syntax checker knows where the error is.
    if (exception.property(QStringLiteral("name")).toString() == QLatin1String("SyntaxError")) {
        const QScriptSyntaxCheckResult check = QScriptEngine::checkSyntax(it->text);
        if (check.state() == QScriptSyntaxCheckResult::Error) {
            line = QString::number(check.errorLineNumber());
            column = QString::number(check.errorColumnNumber());
        }
    }
    // One multi-argument arg() call, so that a "%" inside the error or the
    // script text is not taken for a placeholder.
    return QStringLiteral("Ошибка в строке: %1, в колонке: %2\nТекст ошибки:\n%3\nТекст скрипта:\n%4")
        .arg(line, column, exception.toString(), it->text);
}

void ScriptEngineAgent::reportException(qint64 scriptId, const QScriptValue &exception)
{
    SystemUtils *facade = zvscript::facade();
    facade->hideWaitDialog(QString(), true);
    facade->showErrorMessage(QStringLiteral("Ошибка выполнения скрипта"), QString(), errorReport(scriptId, exception),
                             QString(), 0, 3);
}
