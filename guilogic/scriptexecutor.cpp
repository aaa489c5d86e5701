/*
 * Runs a script function either in an object's form or directly from a script file, as
 * inObjectWidget decides. The form arrives through onObjectWidgetCreated, which stores it and ends
 * the start phase; waitForStarted blocks in a local event loop until then or until no bracketed
 * operation is left. executeScript then uses whatever form was stored.
 */
#include "scriptexecutor.h"

#include "log.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QEventLoop>
#include <QTextCodec>

ScriptExecutor::ScriptExecutor(bool _inObjectWidget)
    : inObjectWidget(_inObjectWidget)
{
    registerObjectBaseMetaTypes();
}

ScriptExecutor::~ScriptExecutor() = default;

// Also called by waitForStarted with a null pointer, so a start does not prove that a form exists.
void ScriptExecutor::onObjectWidgetCreated(ObjectWidgetPointer _objectWidget)
{
    ZV_LOG(Log::Messages) << "ScriptExecutor::Execution starting...";
    objectWidget = _objectWidget;
    emit executingStarted();
    startPending = false;
}

void ScriptExecutor::beginOperation()
{
    ++runningOperations;
}

void ScriptExecutor::endOperation()
{
    // An unmatched call leaves the count at zero but still wakes a waiting loop.
    if (runningOperations > 0)
        --runningOperations;
    emit operationEnded();
}

void ScriptExecutor::waitForStarted()
{
    ZV_LOG(Log::Messages) << "ScriptExecutor::Wait for started";
    if (!inObjectWidget)
        onObjectWidgetCreated(ObjectWidgetPointer());
    // Tested again after each wake-up: with two operations running, the end of one lowers the
    // count from 2 to 1 and the wait goes on.
    while (startPending && runningOperations > 0) {
        QEventLoop loop;
        connect(this, &ScriptExecutor::executingStarted, &loop, &QEventLoop::quit);
        connect(this, &ScriptExecutor::operationEnded, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (startPending) {
        // The operation is over and handed over no form: start without one.
        ZV_LOG(Log::Messages) << "ScriptExecutor::No object widget received";
        onObjectWidgetCreated(ObjectWidgetPointer());
    }
    ZV_LOG(Log::Messages) << "ScriptExecutor::Execution started";
}

QVariant ScriptExecutor::executeScript(const QString &handler, const QString &scriptName)
{
    // "run(int)" gives "run"; the file call takes this bare name, the form call the full handler.
    const QString functionName = handler.section(QLatin1Char('('), 0, 0);
    if (!inObjectWidget) {
        return scriptHelper ? scriptHelper->executeScriptFromFile(scriptName, functionName, QVariantMap(),
                                                                  QVariantList(), QString())
                            : QVariant();
    }
    if (!objectWidget) {
        const QByteArray text("Ошибка получения виджета объекта");
        // The error text comes back as an ordinary string result.
        return systemUtils ? systemUtils->getCodec()->toUnicode(text) : QString::fromUtf8(text);
    }
    objectWidget->addScriptProperty(handler, scriptName);
    return objectWidget->execHandlerWithResult(handler);
}

void ScriptExecutor::waitForCompleted()
{
    ZV_LOG(Log::Messages) << "ScriptExecutor::Wait for completed";
    ZV_LOG(Log::Messages) << "ScriptExecutor::Execution completed";
    emit executingCompleted();
}
