/*
 * Runs scripts in engines that carry Qt's script debugger and checks when it suspends them, what
 * it asks of the GUI and which error reports stay away. initTestCase connects the signals of
 * systemUtils and scriptHelper directly, so the handlers run inside the emitting call. They fill
 * guiCalls and suspensions, which init() resets before each test. The switches live in the shared
 * scriptHelper, so a test sets one before it makes the engine that should have a debugger.
 */
#include "scripthelper.h"

#include "systemutils.h"

#include <QAction>
#include <QScriptEngine>
#include <QScriptEngineDebugger>
#include <QSignalSpy>
#include <QtTest>

// The debugger switches: engines made while a switch is on get Qt's script
// debugger instead of the error-reporting agent. The test plays the GUI
// side: it lets every suspended evaluation continue at once.
class TestScriptDebugger : public QObject
{
    Q_OBJECT

private:
    QStringList guiCalls;
    int suspensions = 0;

    void letDebuggerContinue(QScriptEngineDebugger *debugger)
    {
        // Without this trigger the evaluation would stay suspended and the test would hang, as
        // nobody operates a debugger window here.
        connect(debugger, &QScriptEngineDebugger::evaluationSuspended, this, [this, debugger] {
            ++suspensions;
            debugger->action(QScriptEngineDebugger::ContinueAction)->trigger();
        });
    }

private slots:
    void initTestCase()
    {
        new SystemUtils(qApp);
        createScriptHelper();
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
                [this](QString text) { guiCalls << "message|" + text; }, Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::hideWaitDialogInGui, this,
                [this](QString id) { guiCalls << "hide|" + id; }, Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::interruptNextScriptInGui, this,
                [this](QObject *object) {
                    guiCalls << "interrupt";
                    auto *debugger = qobject_cast<QScriptEngineDebugger *>(object);
                    // A failed QVERIFY returns from this lambda only: the test is marked failed,
                    // but the code that emitted the signal goes on.
                    QVERIFY(debugger);
                    // Arms the debugger, so that the next statement evaluated suspends.
                    debugger->action(QScriptEngineDebugger::InterruptAction)->trigger();
                },
                Qt::DirectConnection);
        connect(scriptHelper, &ScriptHelper::debuggerCreatedInGui, this, &TestScriptDebugger::letDebuggerContinue,
                Qt::DirectConnection);
    }

    void init()
    {
        guiCalls.clear();
        suspensions = 0;
    }

    // Qt Test also calls this when a failed check leaves a test early, so no switch stays on for
    // the next test.
    void cleanup()
    {
        scriptHelper->enableScriptDebuggerOnErrors(false);
        scriptHelper->enableScriptDebuggerOnExec(false);
    }

    void debuggerOnErrorsReplacesTheAgentInNewEnginesOnly()
    {
        QScriptEngine *before = scriptHelper->createScriptEngine();
        scriptHelper->enableScriptDebuggerOnErrors(true);
        QVERIFY(scriptHelper->getEnableScriptDebuggerOnErrors());
        QVERIFY(scriptHelper->getScriptAgent(before));
        QVERIFY(!scriptHelper->getScriptDebugger(before));

        // The spies must exist before the engine is made, because the debugger is announced during
        // createScriptEngine.
        QSignalSpy created(scriptHelper, &ScriptHelper::debuggerCreatedInGui);
        QSignalSpy thrown(scriptHelper, qOverload<>(&ScriptHelper::exceptionCatched));
        QSignalSpy hidden(scriptHelper, &ScriptHelper::hideDebuggerInGui);
        QScriptEngine *after = scriptHelper->createScriptEngine();
        QScriptEngineDebugger *debugger = scriptHelper->getScriptDebugger(after);
        QVERIFY(debugger);
        QVERIFY(!scriptHelper->getScriptAgent(after));
        QCOMPARE(created.count(), 1);

        // The run must leave the engine in place, since it is released explicitly below.
        QVariantMap options{{"scriptEngine", QVariant::fromValue<QObject *>(after)},
                            {"deleteScriptEngineOnExit", false}};
        scriptHelper->executeScript("run", "function run() { throw 'stop here'; }", QVariantMap(), QVariantMap(),
                                    options);
        // The debugger stopped on the uncaught exception; no box, no signal.
        QVERIFY(suspensions >= 1);
        QVERIFY(!guiCalls.contains("message|Ошибка выполнения скрипта"));
        QCOMPARE(thrown.count(), 0);
        QCOMPARE(hidden.count(), 1);
        QCOMPARE(hidden.first().first().value<QScriptEngineDebugger *>(), debugger);

        scriptHelper->deleteScriptEngine(before);
        scriptHelper->deleteScriptEngine(after);
        // The engine can still be read here because on the GUI thread its own deletion comes
        // later.
        QVERIFY(!after->property("scriptDebugger").value<QScriptEngineDebugger *>());
    }

    void debuggerOnExecutionStopsAtTheFirstStatement()
    {
        scriptHelper->enableScriptDebuggerOnExec(true);
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        QVERIFY(scriptHelper->getScriptDebugger(engine));
        // The interrupt is requested while the engine is being made, before any script runs.
        QCOMPARE(guiCalls, QStringList{"interrupt"});

        // Continuing resumes the suspended script, so it still yields 20 + 22 = 42.
        QCOMPARE(scriptHelper->evaluate(engine, "var a = 20; a + 22;").toInt32(), 42);
        QVERIFY(suspensions >= 1);
        // Suspending hides the wait dialog.
        QVERIFY(guiCalls.contains("hide|"));
        scriptHelper->deleteScriptEngine(engine);
    }
};

// The debugger's actions are QAction objects, so the test needs the GUI application this macro
// creates.
QTEST_MAIN(TestScriptDebugger)
#include "tst_scriptdebugger.moc"
