#include "scriptengineagent.h"
#include "scripthelper.h"
#include "scriptobject.h"
#include "scriptslotlevels.h"

#include "systemutils.h"

#include <algorithm>
#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QScopeGuard>
#include <QScriptEngine>
#include <QScriptEngineDebugger>
#include <QScriptable>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QEventLoop>
#include <QtTest>

namespace {

// Stands in for the GUI side and the business logic: records what the
// script layer asks of them and supplies script texts by name.
class Receiver : public QObject
{
    Q_OBJECT

public:
    struct Message
    {
        QString text, informativeText, detailedText, title;
        int autoCloseTime = 0;
        int messageType = 0;
    };

    QList<Message> messages;
    QStringList hiddenWaitDialogs;
    QMap<QString, QString> scripts;     // "relativePath/name.extension" -> text
    QStringList scriptRequests;

    void attach(SystemUtils *utils)
    {
        connect(utils, &SystemUtils::showErrorMessageInGui, this, &Receiver::onMessage, Qt::DirectConnection);
        connect(utils, &SystemUtils::hideWaitDialogInGui, this, &Receiver::onHideWaitDialog, Qt::DirectConnection);
        connect(utils, &SystemUtils::getScriptTextInBusinessLogic, this, &Receiver::onScriptText,
                Qt::DirectConnection);
    }

public slots:
    void onMessage(QString text, QString informativeText, QString detailedText, QString title, int autoCloseTime,
                   int messageType)
    {
        messages.append({text, informativeText, detailedText, title, autoCloseTime, messageType});
    }
    void onHideWaitDialog(QString id, bool autoDelete)
    {
        hiddenWaitDialogs.append(id + (autoDelete ? "/auto" : "/keep"));
    }
    void onScriptText(QString name, QString relativePath, QString extension, QString *text)
    {
        const QString key = relativePath + "/" + name + "." + extension;
        scriptRequests.append(key);
        *text = scripts.value(key);
    }
};

// A module with a privilege threshold, as the database and data modules
// have: its query method refuses callers below level 2.
class GuardedModule : public QObject, protected QScriptable
{
    Q_OBJECT

public slots:
    QString query(QString text)
    {
        if (scriptHelper->getScriptLevel(engine()) < 2)
            return QString();
        return "ran: " + text;
    }
};

// What a program object hands out, every way Qt Script passes an object to
// a script: slot answers (as QObject, as its own class, inside a variant, a
// list and a map), a property, the children, a signal's argument. The
// secret is listed for no level; the note is listed for every level.
class Secret : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
};

class Note : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
};

class Door : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Secret *secretProperty READ giveSecret)

public:
    Door()
    {
        secret = new Secret(this);
        secret->setObjectName("secret");
        note = new Note(this);
        note->setObjectName("note");
    }
    Secret *secret = nullptr;
    Note *note = nullptr;

public slots:
    QObject *giveObject() { return secret; }
    Secret *giveSecret() { return secret; }
    QVariant giveVariant() { return QVariant::fromValue(secret); }
    QVariantList giveList() { return {QVariant::fromValue<QObject *>(secret)}; }
    QVariantMap giveMap() { return {{"x", QVariant::fromValue(secret)}}; }
    QObjectList giveObjects() { return {secret}; }
    Note *giveNote() { return note; }
    void emitFound() { emit found(secret); }

signals:
    void found(Secret *object);
};

// A run engine taken for a scope, ended with it (also when a comparison
// fails and leaves the test).
struct RunEngine
{
    QScriptEngine *engine = scriptHelper->takeRunEngine(false);
    RunEngine() = default;
    RunEngine(const RunEngine &) = delete;
    RunEngine &operator=(const RunEngine &) = delete;
    ~RunEngine() { scriptHelper->deleteScriptEngine(engine); }
};

QVariantMap engineOptions(QScriptEngine *engine, bool deleteOnExit = false)
{
    return {{"scriptEngine", QVariant::fromValue<QObject *>(engine)}, {"deleteScriptEngineOnExit", deleteOnExit}};
}

} // namespace

// Releases the engine of the script that calls it: at once, or from a
// nested event loop the call waits in (a form deleted while one of its
// scripts waits for a dialog).
class Releaser : public QObject, protected QScriptable
{
    Q_OBJECT

public slots:
    void release(bool fromNestedLoop)
    {
        QScriptEngine *caller = engine();
        if (!fromNestedLoop) {
            scriptHelper->deleteScriptEngine(caller);
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [caller, &loop]() {
            scriptHelper->deleteScriptEngine(caller);
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
        });
        loop.exec();
    }
};

class TestScriptEngine : public QObject
{
    Q_OBJECT

private:
    Receiver *receiver = nullptr;

    QScriptValue eval(QScriptEngine *engine, const QString &text) { return scriptHelper->evaluate(engine, text); }

private slots:
    void initTestCase()
    {
        new SystemUtils(qApp);
        createScriptHelper();
        QVERIFY(scriptHelper);
        QCOMPARE(scriptHelper->objectName(), QStringLiteral("ScriptHelper"));
        // The guarded module asks the level itself: its query is listed for
        // every level.
        ScriptSlotLevels::list(&GuardedModule::staticMetaObject, 0, {"query"});
    }

    void init()
    {
        receiver = new Receiver;
        receiver->attach(systemUtils);
        systemUtils->setShowErrorMessages(true);
    }

    void cleanup()
    {
        delete receiver;
        receiver = nullptr;
    }

    // An engine released from inside its own run (its form deleted by one
    // of its scripts, or while the script waits in a dialog's loop) runs
    // the script on to its end, and goes afterwards.
    void engineReleasedInItsOwnRunRunsOn_data()
    {
        QTest::addColumn<bool>("fromNestedLoop");
        QTest::newRow("at once") << false;
        QTest::newRow("from a nested loop") << true;
    }
    void engineReleasedInItsOwnRunRunsOn()
    {
        QFETCH(bool, fromNestedLoop);
        Releaser releaser;
        QPointer<QScriptEngine> engine = scriptHelper->createScriptEngine();
        QVERIFY(scriptHelper->getScriptAgent(engine));
        engine->globalObject().setProperty("releaser", engine->newQObject(&releaser));
        const QScriptValue answer =
            engine->evaluate(QStringLiteral("function twice(a) { return a * 2; }"
                                            "var n = 0; for (var i = 0; i < 10; ++i) n += i;"
                                            "releaser.release(%1);"
                                            "for (var j = 0; j < 10; ++j) n = twice(n) - n + j;"
                                            "try { throw n; } catch (e) { n = e + 1; }"
                                            "n")
                                 .arg(fromNestedLoop ? "true" : "false"));
        QVERIFY(engine);
        QCOMPARE(answer.toInt32(), 45 + 45 + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!engine, 10000);
    }

    void newEngineCarriesHelperLevelAndAgent()
    {
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        QCOMPARE(engine->property("scriptLevel").toInt(), 100);
        QVERIFY(eval(engine, "scriptHelper.objectName").toString() == "ScriptHelper");
        QVERIFY(eval(engine, "typeof dbUtils").toString() == "undefined");
        QVERIFY(scriptHelper->getScriptAgent(engine));
        QVERIFY(!scriptHelper->getScriptDebugger(engine));
        QVERIFY(engine->property("scriptDebugger").isValid());
        scriptHelper->deleteScriptEngine(engine);
    }

    void registeredModuleIsVisibleInNewAndExistingEngines()
    {
        QScriptEngine *before = scriptHelper->createScriptEngine();
        QVERIFY(eval(before, "scriptHelper.getModule('testModuleA') === undefined").toBool());

        QObject module;
        module.setObjectName("moduleA");
        scriptHelper->registerModule("testModuleA", &module);
        QCOMPARE(scriptHelper->getModuleObject("testModuleA"), &module);
        QCOMPARE(scriptHelper->getModuleObject("neverRegistered"), nullptr);

        QScriptEngine *after = scriptHelper->createScriptEngine();
        for (QScriptEngine *engine : {before, after}) {
            QCOMPARE(eval(engine, "scriptHelper.getModule('testModuleA').objectName").toString(),
                     QStringLiteral("moduleA"));
            QVERIFY(eval(engine, "scriptHelper.getModule('neverRegistered') === undefined").toBool());
            // Modules are reached through getModule only, never as globals.
            QVERIFY(eval(engine, "typeof testModuleA").toString() == "undefined");
        }
        scriptHelper->deleteScriptEngine(before);
        scriptHelper->deleteScriptEngine(after);
    }

    void preparedEngineHoldsObjectsAndValues()
    {
        QObject owner;
        owner.setObjectName("form");
        QScriptEngine *engine = scriptHelper->prepareScriptEngine({{"owner", &owner}},
                                                                  QVariantMap{{"limit", 3}, {"names", QStringList{"a", "b"}}});
        QCOMPARE(eval(engine, "owner.objectName + ':' + limit + ':' + names.length").toString(),
                 QStringLiteral("form:3:2"));
        QVERIFY(scriptHelper->getScriptAgent(engine));
        scriptHelper->deleteScriptEngine(engine);
    }

    void scriptsOnlyLowerTheirLevel()
    {
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        const QList<QPair<int, int>> steps = {{5, 5}, {10, 5}, {5, 5}, {-1, -1}, {100, -1}};
        for (const auto &step : steps) {
            eval(engine, QString("scriptHelper.setScriptLevel(%1)").arg(step.first));
            QCOMPARE(eval(engine, "scriptHelper.getScriptLevel(0)").toInt32(), step.second);
        }
        // Program code may set any level.
        scriptHelper->setScriptLevel(engine, 100);
        QCOMPARE(scriptHelper->getScriptLevel(engine), 100);
        QCOMPARE(scriptHelper->getScriptLevel(static_cast<QScriptEngine *>(nullptr)), 0);
        scriptHelper->deleteScriptEngine(engine);
    }

    void loweredLevelIsRefusedByModule()
    {
        GuardedModule module;
        scriptHelper->registerModule("guarded", &module);
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        eval(engine, "var guarded = scriptHelper.getModule('guarded');");
        QCOMPARE(eval(engine, "guarded.query('select 1')").toString(), QStringLiteral("ran: select 1"));
        eval(engine, "scriptHelper.setScriptLevel(1)");
        QCOMPARE(eval(engine, "guarded.query('select 1')").toString(), QString());
        // Lowered for good: a script cannot climb back.
        eval(engine, "scriptHelper.setScriptLevel(100)");
        QCOMPARE(eval(engine, "guarded.query('select 1')").toString(), QString());
        scriptHelper->deleteScriptEngine(engine);
    }

    // Every way a script reaches a module passes the one level check
    //: getModuleObject, invokable from a script, hands
    // a level-1 script nothing that getModule would refuse it ("exportImport
    // Helper" reached so ran native SQL); program code that hands a module
    // to a lowered engine (a global, a property, an argument, a prepared
    // engine) or that asks for one while a lowered script runs on its
    // thread gets nothing either. A module that guards itself (level 0) and
    // the program's own objects are handed out as before; level 3 and
    // program code outside any script get every module.
    void everyWayToAModuleIsJudgedByLevel()
    {
        QObject trusted;
        trusted.setObjectName("trustedModule");
        GuardedModule selfGuarded;
        selfGuarded.setObjectName("selfGuarded");
        scriptHelper->registerModule("levelTrusted", &trusted);
        scriptHelper->registerModule("levelSelfGuarded", &selfGuarded, 0);
        QCOMPARE(scriptHelper->moduleLevel(&trusted), int(ScriptHelper::trustedLevel));
        QCOMPARE(scriptHelper->moduleLevel(&selfGuarded), 0);

        QScriptEngine *engine = scriptHelper->createScriptEngine();
        QCOMPARE(eval(engine, "scriptHelper.getModuleObject('levelTrusted').objectName").toString(),
                 QStringLiteral("trustedModule"));
        eval(engine, "scriptHelper.setScriptLevel(1)");
        QVERIFY(eval(engine, "scriptHelper.getModuleObject('levelTrusted') === null").toBool());
        QVERIFY(eval(engine, "scriptHelper.getModule('levelTrusted') === undefined").toBool());
        QCOMPARE(eval(engine, "scriptHelper.getModuleObject('levelSelfGuarded').objectName").toString(),
                 QStringLiteral("selfGuarded"));
        scriptHelper->setScriptLevel(engine, ScriptHelper::trustedLevel);
        QCOMPARE(eval(engine, "scriptHelper.getModuleObject('levelTrusted').objectName").toString(),
                 QStringLiteral("trustedModule"));
        scriptHelper->deleteScriptEngine(engine);

        // Program code asking while a level-1 script calls it natively.
        class Asker : public QObject
        {
        public:
            QObject *seen = reinterpret_cast<QObject *>(1);
            int level = -1;
            void ask()
            {
                level = ScriptHelper::callerLevel(nullptr);
                seen = scriptHelper->getModuleObject("levelTrusted");
            }
        };
        Asker asker;
        QScriptEngine *lowered = scriptHelper->createScriptEngine();
        scriptHelper->setScriptLevel(lowered, ScriptHelper::limitedLevel);
        QScriptValue native = lowered->newFunction([](QScriptContext *, QScriptEngine *e) -> QScriptValue {
            auto *a = static_cast<Asker *>(e->property("asker").value<QObject *>());
            a->ask();
            return QScriptValue();
        });
        lowered->setProperty("asker", QVariant::fromValue<QObject *>(&asker));
        lowered->globalObject().setProperty("ask", native);
        eval(lowered, "ask()");
        QCOMPARE(asker.level, int(ScriptHelper::limitedLevel));
        QCOMPARE(asker.seen, nullptr);
        scriptHelper->deleteScriptEngine(lowered);
        // Outside any script program code gets it.
        QCOMPARE(scriptHelper->getModuleObject("levelTrusted"), &trusted);
        {
            ScriptHelper::LevelCeiling ceiling(ScriptHelper::limitedLevel);
            QCOMPARE(scriptHelper->getModuleObject("levelTrusted"), nullptr);
            QCOMPARE(scriptHelper->getModuleObject("levelSelfGuarded"), &selfGuarded);
            // Handed to an engine made under the ceiling: not given.
            QScriptEngine *prepared = scriptHelper->prepareScriptEngine(
                {{"module", &trusted}, {"own", &selfGuarded}}, QVariantMap());
            QCOMPARE(eval(prepared, "typeof module").toString(), QStringLiteral("undefined"));
            QCOMPARE(eval(prepared, "own.objectName").toString(), QStringLiteral("selfGuarded"));
            scriptHelper->deleteScriptEngine(prepared);
            QScriptEngine *run = scriptHelper->createScriptEngine();
            const QVariant answer = scriptHelper->executeScriptByName(
                "function f(a) { return (typeof g) + '|' + (typeof a) + '|' + (typeof p); }", "f",
                QVariantMap{{"g", QVariant::fromValue<QObject *>(&trusted)}},
                QVariantMap{{"p", QVariant::fromValue<QObject *>(&trusted)}},
                QVariantList{QVariant::fromValue<QObject *>(&trusted)}, engineOptions(run, true),
                QList<QScriptValue>());
            QCOMPARE(answer.toString(), QStringLiteral("undefined|undefined|undefined"));
        }
        QCOMPARE(scriptHelper->getModuleObject("levelTrusted"), &trusted);
    }

    // Below the trusted level a script holds only what its level lists,
    // whichever way an object comes to it: a listed object's slots,
    // property, children and signals give it no unlisted one, and an
    // unlisted object handed to the run is not given. The full level
    // reaches all of it.
    void aLoweredScriptHoldsOnlyWhatItsLevelLists_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("lowered");
        QTest::newRow("slot answer as QObject") << "door.giveObject()" << "none";
        QTest::newRow("slot answer of its class") << "door.giveSecret()" << "none";
        QTest::newRow("in a variant") << "door.giveVariant()" << "none";
        QTest::newRow("in a list") << "door.giveList()[0]" << "none";
        QTest::newRow("in a map") << "door.giveMap().x" << "none";
        QTest::newRow("object list") << "door.giveObjects()[0]" << "none";
        QTest::newRow("property") << "door.secretProperty" << "none";
        QTest::newRow("child by name") << "door.findChild('secret')" << "none";
        QTest::newRow("children") << "door.findChildren('secret')[0]" << "none";
        QTest::newRow("children by pattern") << "door.findChildren(/sec/)[0]" << "none";
        QTest::newRow("signal argument")
            << "(function () { var got = null; door.found.connect(function (o) { got = o; }); door.emitFound(); "
               "return got; })()"
            << "none";
        QTest::newRow("handed to the run") << "given" << "none";
        QTest::newRow("listed answer") << "door.giveNote()" << "note";
        QTest::newRow("listed child") << "door.findChild('note')" << "note";
    }

    void aLoweredScriptHoldsOnlyWhatItsLevelLists()
    {
        QFETCH(QString, expression);
        QFETCH(QString, lowered);
        qRegisterMetaType<Secret *>();
        qRegisterMetaType<Note *>();
        ScriptHelper::registerReachable(&Door::staticMetaObject, ScriptHelper::limitedLevel);
        // Every method of the door is open at its level: what each hands out
        // is judged on the way.
        ScriptSlotLevels::list(&Door::staticMetaObject, ScriptHelper::limitedLevel,
                               {"giveObject", "giveSecret", "giveVariant", "giveList", "giveMap", "giveObjects",
                                "giveNote", "emitFound", "found"});
        ScriptHelper::registerReachable(&Note::staticMetaObject, 0);
        Door door;
        const QString text = QStringLiteral("function f() { var o = %1; return o && o.objectName !== undefined ? "
                                            "o.objectName : 'none'; }").arg(expression);
        const QVariantMap globals{{"door", QVariant::fromValue<QObject *>(&door)},
                                  {"given", QVariant::fromValue<QObject *>(door.secret)}};
        const auto runAt = [&](int level) {
            const ScriptHelper::LevelCeiling ceiling(level);
            return scriptHelper->executeScriptByName(text, "f", globals, QVariantMap(), QVariantList(), QVariantMap(),
                                                     QList<QScriptValue>()).toString();
        };
        QCOMPARE(runAt(ScriptHelper::limitedLevel), lowered);
        QCOMPARE(runAt(ScriptHelper::trustedLevel), lowered == "none" ? QStringLiteral("secret") : lowered);
        QCOMPARE(runAt(ScriptHelper::fullLevel), lowered == "none" ? QStringLiteral("secret") : lowered);
    }

    // A script below the trusted level sees the helper's face: the listed
    // functions work, every other one answers its neutral value (also the
    // helper's QObject slots). A script that lowers itself gets the face
    // from then on; the program raising it gives the helper back.
    void theHelperBelowTrustIsItsListedFace()
    {
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        eval(engine, "var before = scriptHelper; scriptHelper.setScriptLevel(1);");
        struct Case
        {
            const char *expression, *answer;
        };
        const QList<Case> cases{
            {"scriptHelper.getCurrentDate('yyyy') > '2000'", "true"},
            {"scriptHelper.mapToJson({a: 1})", "{\"a\":1}"},
            {"scriptHelper.getScriptLevel(0)", "1"},
            {"typeof scriptHelper.readTextFromFile", "function"},
            {"scriptHelper.readTextFromFile('/etc/hostname')", ""},
            {"scriptHelper.execProcess('true')", "-1"},
            {"scriptHelper.isFileExists('/')", "false"},
            {"scriptHelper.getDirEntryList('/').length", "0"},
            {"scriptHelper.getGlobalVariable('anything')", "undefined"},
            {"scriptHelper.objectName", "undefined"},
            // The full object kept from before still asks the level.
            {"before.getEnironmentVar('HOME')", ""},
            {"before.getHomeDir()", ""},
        };
        for (const Case &c : cases)
            QVERIFY2(eval(engine, c.expression).toString() == QLatin1String(c.answer), c.expression);
        scriptHelper->setScriptLevel(engine, ScriptHelper::fullLevel);
        QCOMPARE(eval(engine, "scriptHelper.objectName").toString(), QStringLiteral("ScriptHelper"));
        QVERIFY(!eval(engine, "scriptHelper.getHomeDir()").toString().isEmpty());
        scriptHelper->deleteScriptEngine(engine);
        // Made under a ceiling, and kept for the next run: the face too.
        const ScriptHelper::LevelCeiling ceiling(ScriptHelper::limitedLevel);
        QScriptEngine *first = nullptr;
        for (int run = 0; run < 2; ++run) {
            QScriptEngine *kept = scriptHelper->takeRunEngine(false);
            if (run == 0)
                first = kept;
            QCOMPARE(kept, first);
            QCOMPARE(eval(kept, "scriptHelper.getHomeDir() + '|' + scriptHelper.objectName").toString(),
                     QStringLiteral("|undefined"));
            // The second run changes what the runs share: the engine goes,
            // and the tests after this one find none kept.
            if (run == 1)
                eval(kept, "Math.planted = 1;");
            scriptHelper->deleteScriptEngine(kept);
        }
        QCOMPARE(ScriptHelper::keptRunEngines(), 0);
    }

    // Whichever way a script starts another engine, the new one has the
    // caller's level, never more: a lowered script cannot climb back to
    // level 100 through a fresh engine (a text by name, a storage script, a
    // file), however deep the runs nest. Program code outside any script,
    // and the engines it makes, are not limited.
    void enginesAScriptStartsKeepItsLevel()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("probe.js");
        QFile probe(file);
        QVERIFY(probe.open(QIODevice::WriteOnly));
        probe.write("scriptHelper.getScriptLevel(0)");
        probe.close();
        receiver->scripts.insert("levels/probe.js", "function probe() { return scriptHelper.getScriptLevel(0); }");
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        engine->globalObject().setProperty("fileName", file);
        const QStringList starts{
            "scriptHelper.executeScriptByName('f = function() { return scriptHelper.getScriptLevel(0); }', 'f')",
            "scriptHelper.executeScriptFromFile('probe', 'probe', {}, [], 'levels')",
            "scriptHelper.evaluateScriptFromFile(fileName)",
            "scriptHelper.executeScriptByName('g = function() { return scriptHelper.executeScriptByName("
            "\"h = function() { return scriptHelper.getScriptLevel(0); }\", \"h\"); }', 'g')"};
        for (const QString &start : starts)
            QCOMPARE(eval(engine, start).toInt32(), 100);
        eval(engine, "scriptHelper.setScriptLevel(5)");
        for (const QString &start : starts)
            QCOMPARE(eval(engine, start).toInt32(), 5);
        QScriptEngine *fresh = scriptHelper->createScriptEngine();
        QCOMPARE(scriptHelper->getScriptLevel(fresh), 100);
        scriptHelper->deleteScriptEngine(fresh);

        // Below the trusted level a script reads, writes and runs nothing
        // outside the engine, and gets only the modules that guard
        // themselves; the file it would evaluate is not read either.
        GuardedModule open;
        GuardedModule guarding;
        scriptHelper->registerModule("open", &open);
        scriptHelper->registerModule("guarding", &guarding, 0);
        eval(engine, "scriptHelper.setScriptLevel(2)");
        QVERIFY(eval(engine, starts.at(2)).isUndefined() || eval(engine, starts.at(2)).isNull());
        QVERIFY(!eval(engine, "scriptHelper.writeTextToFile(fileName + '.out', 'x')").toBool());
        QVERIFY(!QFile::exists(file + ".out"));
        QCOMPARE(eval(engine, "scriptHelper.readTextFromFile(fileName)").toString(), QString());
        QCOMPARE(eval(engine, "scriptHelper.execProcess('true')").toInt32(), -1);
        QVERIFY(!eval(engine, "scriptHelper.getModule('open')").isQObject());
        QVERIFY(eval(engine, "scriptHelper.getModule('guarding')").isQObject());
        QCOMPARE(eval(engine, "scriptHelper.getModule('guarding').query('x')").toString(), QStringLiteral("ran: x"));
        scriptHelper->deleteScriptEngine(engine);
        // An engine program code made bare (no level of its own) is the
        // program's: it gets every module.
        QScriptEngine bare;
        bare.globalObject().setProperty("scriptHelper", bare.newQObject(scriptHelper));
        QVERIFY(bare.evaluate("scriptHelper.getModule('open')").isQObject());
    }

    // A ceiling set by program code holds every engine made while it lives,
    // nested ceilings included; the lowest counts.
    void ceilingsHoldNewEngines()
    {
        {
            const ScriptHelper::LevelCeiling limited(ScriptHelper::limitedLevel);
            QScriptEngine *engine = scriptHelper->createScriptEngine();
            QCOMPARE(scriptHelper->getScriptLevel(engine), ScriptHelper::limitedLevel);
            {
                const ScriptHelper::LevelCeiling higher(50);
                QCOMPARE(ScriptHelper::levelForNewEngine(), ScriptHelper::limitedLevel);
            }
            // Even a script at level 100 started under the ceiling stays below it.
            scriptHelper->setScriptLevel(engine, 100);
            QCOMPARE(eval(engine, "scriptHelper.executeScriptByName('f = function() { return "
                                  "scriptHelper.getScriptLevel(0); }', 'f')")
                         .toInt32(),
                     ScriptHelper::limitedLevel);
            scriptHelper->deleteScriptEngine(engine);
        }
        QCOMPARE(ScriptHelper::levelForNewEngine(), ScriptHelper::fullLevel);
    }

    void runFromTextInFreshEngine()
    {
        QCOMPARE(scriptHelper
                     ->executeScript("area", "function area() { return width * height; }",
                                     QVariantMap{{"width", 3}, {"height", 4}})
                     .toInt(),
                 12);
        // The properties are globals of the run; arguments go after the
        // script values.
        const QVariant result = scriptHelper->executeScriptByName(
            "function f(a, b, c) { return [a, b, c, width].join(','); }", "f", QVariantMap(),
            QVariantMap{{"width", 7}}, QVariantList{"arg"}, QVariantMap(),
            QList<QScriptValue>{QScriptValue(1), QScriptValue(2)});
        QCOMPARE(result.toString(), QStringLiteral("1,2,arg,7"));

        QCOMPARE(scriptHelper->executeScript("f", "function f(v, p) { return v + p.k; }", QVariant(40),
                                             QVariantMap{{"k", 2}})
                     .toInt(),
                 42);
    }

    void runInSuppliedEngineKeepsGlobals()
    {
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        eval(engine, "var existing = 'kept'; var replaced = 'old';");

        const QVariant result = scriptHelper->executeScript(
            "run", "var declared = 1; function run() { return existing + '/' + replaced + '/' + fresh; }",
            QVariantMap{{"existing", "default"}, {"fresh", "default"}}, QVariantMap{{"replaced", "property"}},
            engineOptions(engine));
        QCOMPARE(result.toString(), QStringLiteral("kept/property/default"));
        QVERIFY(eval(engine, "typeof declared").toString() == "number");
        QVERIFY(eval(engine, "typeof replaced").toString() == "string");
        scriptHelper->deleteScriptEngine(engine);
    }

    void scriptContextKeepsRunOutOfGlobals()
    {
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        QVariantMap options = engineOptions(engine);
        options.insert("useScriptContext", true);
        const QVariant result = scriptHelper->executeScript(
            "run", "var declared = 2; function run() { return prop * declared; }", QVariantMap(),
            QVariantMap{{"prop", 21}}, options);
        QCOMPARE(result.toInt(), 42);
        QCOMPARE(eval(engine, "typeof prop + ',' + typeof declared + ',' + typeof run").toString(),
                 QStringLiteral("undefined,undefined,undefined"));
        scriptHelper->deleteScriptEngine(engine);
    }

    void runByNameUsesTheTextOfTheBusinessLogic()
    {
        receiver->scripts.insert("calc/sum.js", "function sum(a, b) { return a + b + offset; }");
        QVariantMap options{{"simpleSyntax", false}};
        QCOMPARE(scriptHelper
                     ->executeScriptFromFile("sum", "sum", QVariantMap(), QVariantMap{{"offset", 100}},
                                             QVariantList{2, 3}, options, "calc")
                     .toInt(),
                 105);
        QVERIFY(receiver->scriptRequests.contains("calc/sum.js"));

        QVERIFY(!scriptHelper
                     ->executeScriptFromFile("missing", "sum", QVariantMap(), QVariantMap(), QVariantList(), options,
                                             "calc")
                     .isValid());
    }

    void evaluateFromFileLocallyOrOnAppServer()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("six.js");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("var x = 2; x * 3;");
        file.close();

        QCOMPARE(scriptHelper->evaluateScriptFromFile(path).toInt(), 6);

        bool serverExists = true;
        QString requestedMethod;
        QVariantMap requestedParams;
        QObject serverSide;
        connect(systemUtils, &SystemUtils::isAppServerExistInAppController, &serverSide,
                [&](bool *result) { *result = serverExists; }, Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::makeAppServerRequestInAppController, &serverSide,
                [&](QObject *, QString method, QVariantMap params, QVariant *result) {
                    requestedMethod = method;
                    requestedParams = params;
                    *result = "from server";
                },
                Qt::DirectConnection);

        QCOMPARE(scriptHelper->evaluateScriptFromFile(path, true).toString(), QStringLiteral("from server"));
        QCOMPARE(requestedMethod, QStringLiteral("1evaluateScriptWithParams(QVariantMap)"));
        QCOMPARE(requestedParams, (QVariantMap{{"fn", path}}));

        requestedMethod.clear();
        QCOMPARE(scriptHelper->evaluateScriptFromFile(path, false).toInt(), 6);
        QCOMPARE(scriptHelper->evaluateScriptWithParams(QVariantMap{{"fn", path}}).toInt(), 6);
        QVERIFY(requestedMethod.isEmpty());
    }

    void scriptRunsFunctionsOfItsOwnEngine_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");

        QTest::newRow("name before the equals sign")
            << "scriptHelper.executeScript('twice = function(m) { return m.a * 2; }', {a: 21})" << "42";
        QTest::newRow("no equals sign calls 'script'")
            << "scriptHelper.executeScript('function script(m) { return m.a + 1; }', {a: 1})" << "2";
        QTest::newRow("named function with properties")
            << "scriptHelper.executeScript('half', 'function half() { return n / 2; }', {n: 10})" << "5";
        QTest::newRow("object properties under the default name")
            << "scriptHelper.executeScriptForObjectProperties('', 'read = function() { return "
               "inputScriptProperties.x; }', '', {x: 'px'})"
            << "px";
        QTest::newRow("object properties under a given name")
            << "scriptHelper.executeScriptForObjectProperties('read', 'function read() { return props.x; }', "
               "'props', {x: 'py'})"
            << "py";
    }

    void scriptRunsFunctionsOfItsOwnEngine()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        QCOMPARE(eval(engine, script).toString(), expected);
        scriptHelper->deleteScriptEngine(engine);
    }

    void includeEvaluatesEveryTime()
    {
        receiver->scripts.insert("js/counter.js", "var counter = (typeof counter == 'number' ? counter : 0) + 1;");
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        eval(engine, "scriptHelper.includeScript('counter'); scriptHelper.includeScript('counter');");
        QCOMPARE(eval(engine, "counter").toInt32(), 2);
        QCOMPARE(receiver->scriptRequests, (QStringList{"js/counter.js", "js/counter.js"}));
        QVERIFY(eval(engine, "scriptHelper.includeScript('absent') === undefined").toBool());
        scriptHelper->deleteScriptEngine(engine);
    }

    void simpleSyntaxEngineIncludesItsScripts()
    {
        receiver->scripts.insert("simplesyntax/initializeSimpleSyntax.js", "var simple = 'syntax';");
        receiver->scripts.insert("simplesyntax/initializeGlobalProperties.js", "var globalsToo = simple + '!';");
        QScriptEngine *engine = scriptHelper->createScriptEngine(true);
        QCOMPARE(eval(engine, "globalsToo").toString(), QStringLiteral("syntax!"));
        scriptHelper->deleteScriptEngine(engine);
    }

    void functionsListedFromFile()
    {
        receiver->scripts.insert("/lib.js",
                                 "function a(x) { return x; }\n"
                                 "b = function b(y, z) { return y + z; }\n"
                                 "c = function (w) { return w; }\n");
        QCOMPARE(scriptHelper->getFunctionsFromFile("lib", QString(), "js"), (QStringList{"a(x)", "b(y, z)"}));
        QVERIFY(scriptHelper->getFunctionsFromFile("nothing", QString(), "js").isEmpty());
    }

    void errorReportsLineAndColumn()
    {
        QSignalSpy withEngine(scriptHelper, qOverload<QScriptEngine *>(&ScriptHelper::exceptionCatched));
        QSignalSpy plain(scriptHelper, qOverload<>(&ScriptHelper::exceptionCatched));
        const QString text = "function run() {\n"
                             "  var a = 1;\n"
                             "    throw 'broken ' + a;\n"
                             "}\n";
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        scriptHelper->executeScript("run", text, QVariantMap(), QVariantMap(), engineOptions(engine));

        QCOMPARE(receiver->messages.size(), 1);
        const Receiver::Message &message = receiver->messages.first();
        QCOMPARE(message.text, QStringLiteral("Ошибка выполнения скрипта"));
        QCOMPARE(message.messageType, 3);
        // Qt Script reports runtime positions with column 1.
        QCOMPARE(message.detailedText,
                 QStringLiteral("Ошибка в строке: 3, в колонке: 1\nТекст ошибки:\nbroken 1\nТекст скрипта:\n")
                     + text);
        QCOMPARE(receiver->hiddenWaitDialogs, QStringList{"/auto"});
        QCOMPARE(withEngine.count(), 1);
        QCOMPARE(withEngine.first().first().value<QScriptEngine *>(), engine);
        QCOMPARE(plain.count(), 1);
        scriptHelper->deleteScriptEngine(engine);
    }

    void syntaxErrorReportsWhereTheTextBreaks()
    {
        const QString text = "function run() {\n  var a = 1;\n  var = ;\n}";
        const int expectedColumn = QScriptEngine::checkSyntax(text).errorColumnNumber();
        QVERIFY(expectedColumn > 1);
        scriptHelper->executeScript("run", text, QVariantMap());
        QCOMPARE(receiver->messages.size(), 1);
        QVERIFY2(receiver->messages.first().detailedText.startsWith(
                     QString("Ошибка в строке: 3, в колонке: %1\nТекст ошибки:\nSyntaxError").arg(expectedColumn)),
                 qPrintable(receiver->messages.first().detailedText));
    }

    // An exception the script catches is its own: no box; a finally that
    // lets it through, or a rethrow, reports it once. Every throw is
    // signalled (the task daemon fails a task on any exception).
    void caughtExceptionReportsNothing()
    {
        QSignalSpy spy(scriptHelper, qOverload<>(&ScriptHelper::exceptionCatched));
        const struct {
            const char *text;
            int messages;
            int signalled;
        } cases[] = {
            {"function run() { try { throw 'x'; } catch (e) { return 1; } }", 0, 1},
            {"function run() { try { JSON.parse('{нет'); } catch (e) { return 1; } }", 0, 1},
            {"function run() { try { null.x; } catch (e) { } return 2; }", 0, 1},
            {"function run() { try { throw 'x'; } finally { var a = 1; } }", 1, 2},
            {"function run() { try { throw 'x'; } catch (e) { throw 'again: ' + e; } }", 1, 2},
        };
        for (const auto &c : cases) {
            receiver->messages.clear();
            spy.clear();
            scriptHelper->executeScript("run", QString::fromUtf8(c.text), QVariantMap());
            QVERIFY2(receiver->messages.size() == c.messages, c.text);
            QVERIFY2(spy.count() == c.signalled, c.text);
        }
        QVERIFY(receiver->messages.first().detailedText.contains(QStringLiteral("again: x")));
    }

    void switchedOffMessagesBecomeLastError()
    {
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        eval(engine, "scriptHelper.setShowErrorMessages(false); throw 'quiet';");
        QVERIFY(receiver->messages.isEmpty());
        QVERIFY(eval(engine, "scriptHelper.getLastErrorMessageDetailedText()").toString().contains("quiet"));
        QVERIFY(engine->property("showErrorMessages").isValid());
        scriptHelper->deleteScriptEngine(engine);

        // A run that ends its own engine switches messages back on, unless
        // the script switched them on or off itself through that engine.
        scriptHelper->executeScript("run", "function run() { }", QVariantMap());
        scriptHelper->executeScript("run", "function run() { throw 'loud'; }", QVariantMap());
        QCOMPARE(receiver->messages.size(), 1);
    }

    void programCacheCompilesEachTextOnce()
    {
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        const int before = scriptHelper->programCacheSize();
        eval(engine, "1 + 2 + 3;");
        eval(engine, "1 + 2 + 3;");
        QCOMPARE(scriptHelper->programCacheSize(), before + 1);
        eval(engine, "1 + 2 + 4;");
        QCOMPARE(scriptHelper->programCacheSize(), before + 2);
        QCOMPARE(ScriptHelper::programCacheKey("ab"),
                 QString::fromLatin1(QCryptographicHash::hash("ab", QCryptographicHash::Md5).toHex()) + "2");
        scriptHelper->deleteScriptEngine(engine);
    }

    // A script that evaluates texts it builds (one per record of a long
    // loop, in a program that runs for weeks) must not keep each of them:
    // 200,000 such texts held half a gigabyte for the process's life.
    void programCacheStaysBoundedForBuiltTexts()
    {
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        const int limit = ScriptHelper::programCacheLimit;
        QVERIFY(limit > 100);
        const QString loop = QStringLiteral("var sum = 0; for (var i = 0; i < %1; ++i)"
                                            " sum += scriptHelper.evaluateScript('var rec = {id: ' + i + '}; rec.id;');")
                                 .arg(limit + 50);
        eval(engine, loop);
        QCOMPARE(eval(engine, "sum").toNumber(), double(limit + 50) * (limit + 49) / 2);
        QVERIFY2(scriptHelper->programCacheSize() <= limit, qPrintable(QString::number(scriptHelper->programCacheSize())));

        // A text that fills the cache while another cached text is running
        // (its own nested evaluation) leaves the running one whole.
        for (int i = scriptHelper->programCacheSize(); i < limit; ++i)
            eval(engine, QStringLiteral("%1;").arg(i));
        QCOMPARE(scriptHelper->programCacheSize(), limit);
        eval(engine, "var before = 1; var inner = scriptHelper.evaluateScript('40 + 2'); var after = before + inner;");
        QCOMPARE(eval(engine, "after").toInt32(), 43);
        QVERIFY(scriptHelper->programCacheSize() <= limit);
        scriptHelper->deleteScriptEngine(engine);
    }

    void createdObjectsEndWithTheirEngine()
    {
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        QPointer<QScriptEngine> guard(engine);
        eval(engine, "var log = [];"
                     "scriptHelper.createObject({destructor: function() { log.push('a'); }});"
                     "scriptHelper.createObject({destructor: null});"
                     "scriptHelper.createObject({});"
                     "scriptHelper.createObject({destructor: function() { log.push('b'); }});");

        scriptHelper->deleteScriptEngine(engine);
        // The hooks ran while the engine still existed; on the GUI thread
        // the engine itself goes later.
        QVERIFY(!guard.isNull());
        QCOMPARE(eval(engine, "log.join()").toString(), QStringLiteral("a,b"));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 20000);

        scriptHelper->deleteScriptEngine(nullptr);
    }

    void releasedEnginesDoNotPileUpOutsideTheLoop()
    {
        // A long call releasing engine after engine without returning to the
        // event loop keeps only the last few waiting for their delete.
        QList<QPointer<QScriptEngine>> guards;
        // Nothing else stays behind each released engine either: a timer
        // of its own (a child of the event dispatcher until it fires) would
        // be kept for every record a long call writes.
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        QVERIFY(dispatcher);
        const int dispatcherChildren = dispatcher->children().size();
        for (int i = 0; i < 20; ++i) {
            QScriptEngine *engine = scriptHelper->createScriptEngine();
            eval(engine, "var big = []; for (var i = 0; i < 100; ++i) big.push('x' + i);");
            guards << engine;
            scriptHelper->deleteScriptEngine(engine);
        }
        int alive = 0;
        for (int i = 0; i < guards.size(); ++i) {
            alive += guards[i].isNull() ? 0 : 1;
            if (i < 12)
                QVERIFY2(guards[i].isNull(), qPrintable(QString::number(i)));
        }
        QCOMPARE(alive, 8);
        QCOMPARE(dispatcher->children().size(), dispatcherChildren);
        // The newest still go by their timer.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(guards.cbegin(), guards.cend(), [](const QPointer<QScriptEngine> &g) {
                                     return g.isNull();
                                 }),
                                 20000);
    }

    // A run that repeats record after record gets the engine an earlier run
    // left: its declarations, globals and the last match of a regular
    // expression are gone, the start-up scripts' declarations are there as
    // they were made, and the helper's object is there.
    void runEngineIsKeptForTheNextRun()
    {
        receiver->scripts.insert("simplesyntax/initializeSimpleSyntax.js",
                                 "function isDefined(v) { return typeof v != 'undefined'; }");
        receiver->scripts.insert("simplesyntax/initializeGlobalProperties.js", "var simpleSyntax = true;");
        QScriptEngine *first = scriptHelper->takeRunEngine(true);
        QCOMPARE(ScriptHelper::keptRunEngines(), 1);
        eval(first, "var declared = 1; assigned = 2; function made() {} simpleSyntax = 'changed';"
                    "JSON.stringify([1]); 'abc'.replace(/b/, 'x'); /(a)b/.exec('xab');");
        QCOMPARE(eval(first, "RegExp.$1 + simpleSyntax").toString(), QStringLiteral("achanged"));
        scriptHelper->deleteScriptEngine(first);
        QScriptEngine *second = scriptHelper->takeRunEngine(true);
        QCOMPARE(second, first);
        QCOMPARE(eval(second, "[typeof declared, typeof assigned, typeof made, simpleSyntax, typeof isDefined, "
                              "RegExp.$1, scriptHelper.objectName].join()")
                     .toString(),
                 QStringLiteral("undefined,undefined,undefined,true,function,,ScriptHelper"));
        // Runs through the helper end their engine the same way.
        QCOMPARE(scriptHelper
                     ->executeScriptByName("function f(a) { return a + (typeof made); }", "f", QVariantMap(),
                                           QVariantMap(), QVariantList{"x"}, engineOptions(second, true),
                                           QList<QScriptValue>())
                     .toString(),
                 QStringLiteral("xundefined"));
        QCOMPARE(scriptHelper->takeRunEngine(true), first);
        scriptHelper->deleteScriptEngine(first);
        QCOMPARE(ScriptHelper::keptRunEngines(), 1);
    }

    // A run that changed anything the runs share leaves with its engine: the
    // next run gets a new one, without the change. Each change comes after
    // one run, and after a series of runs long enough for the engine's
    // quick test of the shared objects to be in place.
    void runEngineThatChangedSharedObjectsGoes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<int>("runsBefore");
        struct Case
        {
            const char *name;
            const char *change;
            const char *probe;
            const char *fresh;
        };
        const Case cases[] = {
            {"method replaced", "Array.prototype.push = function() { return -1; };", "[].push(5)", "1"},
            {"property added to a prototype", "Object.prototype.extra = 1;", "typeof ({}).extra", "undefined"},
            {"property deleted", "delete startUp.kept;", "typeof startUp.kept", "number"},
            {"flag of a constructor", "RegExp.multiline = true;", "RegExp.multiline", "false"},
            {"property of a standard function", "Math.floor.memo = {};", "typeof Math.floor.memo", "undefined"},
            {"start-up function's property", "isDefined.memo = 5;", "typeof isDefined.memo", "undefined"},
            {"prototype swapped", "Object.getPrototypeOf(isDefined).extra = 1;", "typeof isDefined.extra",
             "undefined"},
            {"look-up replaced", "Object.getOwnPropertyNames = function() { return []; };",
             "Object.getOwnPropertyNames({a: 1}).length", "1"},
            {"object's prototype replaced", "startUp.__proto__ = {kept: 2, more: 3};", "typeof startUp.more",
             "undefined"},
            {"a NaN replaced", "startUp.none = 0;", "String(startUp.none)", "NaN"},
            {"property whose name is no identifier", "startUp['two words'] = 3;", "String(startUp['two words'])",
             "2"},
            {"enumerable property added to a function", "isDefined.added = 1;", "typeof isDefined.added",
             "undefined"},
        };
        for (int runsBefore : {1, 150}) {
            for (const Case &c : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1, after %2 runs").arg(c.name).arg(runsBefore)))
                    << QString::fromUtf8(c.change) << QString::fromUtf8(c.probe) << QString::fromUtf8(c.fresh)
                    << runsBefore;
        }
    }

    void runEngineThatChangedSharedObjectsGoes()
    {
        QFETCH(QString, change);
        QFETCH(QString, probe);
        QFETCH(QString, fresh);
        receiver->scripts.insert("simplesyntax/initializeSimpleSyntax.js",
                                 "function isDefined(v) { return typeof v != 'undefined'; }"
                                 "var startUp = {kept: 1, none: NaN, 'two words': 2};");
        QFETCH(int, runsBefore);
        QScriptEngine *kept = scriptHelper->takeRunEngine(true);
        scriptHelper->deleteScriptEngine(kept);
        for (int run = 1; run < runsBefore; ++run) {
            QScriptEngine *again = scriptHelper->takeRunEngine(true);
            QCOMPARE(again, kept);
            eval(again, "var local = [1, 2].join(); /(x)/.exec('x'); isDefined(local);");
            scriptHelper->deleteScriptEngine(again);
        }
        QScriptEngine *changed = scriptHelper->takeRunEngine(true);
        QCOMPARE(changed, kept);
        eval(changed, change);
        QVERIFY(eval(changed, probe).toString() != fresh);
        scriptHelper->deleteScriptEngine(changed);
        QScriptEngine *next = scriptHelper->takeRunEngine(true);
        QVERIFY(next != changed);
        QCOMPARE(eval(next, probe).toString(), fresh);
        scriptHelper->deleteScriptEngine(next);
        QCOMPARE(ScriptHelper::keptRunEngines(), 1);
    }

    // What its scripts made ends with each run of a kept engine; the
    // engine serves runs of its own level only.
    void keptEngineEndsObjectsPerRunAndServesItsLevel()
    {
        QObject probe;
        QScriptEngine *engine = nullptr;
        {
            const RunEngine run;
            engine = run.engine;
            QCOMPARE(engine->property("scriptLevel").toInt(), 100);
            engine->globalObject().setProperty("probe", engine->newQObject(&probe));
            eval(engine, "scriptHelper.createObject({destructor: function() { probe.objectName = 'ended'; }});");
        }
        QCOMPARE(probe.objectName(), QStringLiteral("ended"));
        QScriptEngine *lowered = nullptr;
        {
            const ScriptHelper::LevelCeiling ceiling(2);
            {
                const RunEngine run;
                lowered = run.engine;
                QVERIFY(lowered != engine);
                QCOMPARE(lowered->property("scriptLevel").toInt(), 2);
            }
            const RunEngine again;
            QCOMPARE(again.engine, lowered);
        }
        {
            const RunEngine run;
            QCOMPARE(run.engine, engine);
            QCOMPARE(engine->property("scriptLevel").toInt(), 100);
            QVERIFY(eval(engine, "typeof probe").toString() == "undefined");
        }
        // Both places are taken: a run at a third level takes the place of
        // the free engine used longest ago (that of level 2).
        QCOMPARE(ScriptHelper::keptRunEngines(), 2);
        {
            const ScriptHelper::LevelCeiling ceiling(ScriptHelper::limitedLevel);
            QScriptEngine *third = nullptr;
            {
                const RunEngine run;
                third = run.engine;
                QVERIFY(third != engine && third != lowered);
            }
            const RunEngine again;
            QCOMPARE(again.engine, third);
        }
        QCOMPARE(ScriptHelper::keptRunEngines(), 2);
        const RunEngine last;
        QCOMPARE(last.engine, engine);
    }

    // What a run leaves unseen in the objects the runs share (a property
    // defined as not enumerable) never reaches a run of another level: a
    // lowered run takes an engine of its own, and a run that changed its
    // level goes with its engine. Each case plants a getter in one run and
    // looks for it in the next.
    void keptEngineLeavesNothingToAnotherLevel_data()
    {
        QTest::addColumn<int>("plantLevel");
        QTest::addColumn<QString>("plantPrefix");
        QTest::addColumn<int>("raiseTo");
        QTest::addColumn<int>("probeLevel");
        QTest::newRow("run under a ceiling, then at 100") << 1 << QString() << 0 << 100;
        QTest::newRow("run at 100, then under a ceiling") << 100 << QString() << 0 << 1;
        QTest::newRow("script lowered itself, then at 100")
            << 100 << QStringLiteral("scriptHelper.setScriptLevel(1);") << 0 << 100;
        QTest::newRow("lowered, raised back by the program, then at 100")
            << 100 << QStringLiteral("scriptHelper.setScriptLevel(1);") << 100 << 100;
    }

    void keptEngineLeavesNothingToAnotherLevel()
    {
        QFETCH(int, plantLevel);
        QFETCH(QString, plantPrefix);
        QFETCH(int, raiseTo);
        QFETCH(int, probeLevel);
        const char *plant =
            "Object.defineProperty(Object.prototype, 'planted', {enumerable: false, configurable: true,"
            " get: function () { return Function('return scriptHelper.getHomeDir()')(); }});";
        const char *probe = "typeof Object.getOwnPropertyDescriptor(Object.prototype, 'planted')";
        // Warm engines at both levels, so that each run has one to reuse.
        for (int level : {plantLevel, probeLevel}) {
            const ScriptHelper::LevelCeiling ceiling(level);
            scriptHelper->deleteScriptEngine(scriptHelper->takeRunEngine(false));
        }
        {
            const ScriptHelper::LevelCeiling ceiling(plantLevel);
            const RunEngine planted;
            eval(planted.engine, plantPrefix + QString::fromLatin1(plant));
            QCOMPARE(eval(planted.engine, probe).toString(), QStringLiteral("object"));
            if (raiseTo)
                scriptHelper->setScriptLevel(planted.engine, raiseTo);
        }
        // The engine the plant was made in, if kept, serves its own level's
        // runs only; the plant goes, for the tests after this one.
        const auto removePlant = qScopeGuard([&] {
            const ScriptHelper::LevelCeiling ceiling(plantLevel);
            const RunEngine again;
            eval(again.engine, "delete Object.prototype.planted;");
        });
        {
            const ScriptHelper::LevelCeiling ceiling(probeLevel);
            const RunEngine next;
            QCOMPARE(next.engine->property("scriptLevel").toInt(), probeLevel);
            QCOMPARE(eval(next.engine, probe).toString(), QStringLiteral("undefined"));
            QCOMPARE(eval(next.engine, "String(({}).planted)").toString(), QStringLiteral("undefined"));
        }
    }

    // Runs inside runs take engines of their own; a few are kept, the rest
    // end as any other; a thread that ends takes its kept engines with it.
    void runEnginesAtOnceAndOnThreads()
    {
        const int keptBefore = ScriptHelper::keptRunEngines();
        QList<QScriptEngine *> engines;
        for (int i = 0; i < 4; ++i)
            engines << scriptHelper->takeRunEngine(true);
        QCOMPARE(QSet<QScriptEngine *>(engines.begin(), engines.end()).size(), 4);
        for (int i = 0; i < 4; ++i)
            eval(engines[i], QStringLiteral("var mine = %1;").arg(i));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(eval(engines[i], "mine").toInt32(), i);
        for (QScriptEngine *engine : engines)
            scriptHelper->deleteScriptEngine(engine);
        QCOMPARE(ScriptHelper::keptRunEngines(), std::max(keptBefore, 2));

        QPointer<QScriptEngine> workerEngine;
        int keptOnWorker = 0;
        QThread *worker = QThread::create([&] {
            QScriptEngine *engine = scriptHelper->takeRunEngine(false);
            workerEngine = engine;
            scriptHelper->deleteScriptEngine(engine);
            keptOnWorker = ScriptHelper::keptRunEngines();
        });
        worker->start();
        QVERIFY(worker->wait(60000));
        delete worker;
        QCOMPARE(keptOnWorker, 1);
        // The thread's kept engines go with its thread-local data, which
        // may be destroyed just after wait() has returned (seen once under
        // a loaded machine).
        QTRY_VERIFY(workerEngine.isNull());
    }

    void runKeepsEngineWithParent()
    {
        QObject owner;
        auto *engine = scriptHelper->createScriptEngine();
        engine->setParent(&owner);
        QPointer<QScriptEngine> guard(engine);
        scriptHelper->executeScript("run", "function run() { return 1; }", QVariantMap(), QVariantMap(),
                                    engineOptions(engine, true));
        QCoreApplication::sendPostedEvents();
        QVERIFY(!guard.isNull());
        QVERIFY(engine->property("scriptAgent").isValid());
    }

    void syntaxChecks()
    {
        QVERIFY(scriptHelper->checkSyntax("var a = 1;"));
        QVERIFY(!scriptHelper->checkSyntax("function f() {"));

        QScriptEngine *engine = scriptHelper->createScriptEngine();
        QCOMPARE(eval(engine, "JSON.stringify(scriptHelper.checkSyntaxExt('var a = 1;'))").toString(),
                 QStringLiteral("{\"result\":true}"));
        const QScriptValue failed = eval(engine, "scriptHelper.checkSyntaxExt('var a = 1;\\nvar = ;')");
        QCOMPARE(failed.property("result").toBool(), false);
        QCOMPARE(failed.property("errorLineNumber").toInt32(), 2);
        QVERIFY(!failed.property("errorMessage").toString().isEmpty());
        QVERIFY(failed.property("errorColumnNumber").isNumber());
        scriptHelper->deleteScriptEngine(engine);
    }

    void callbackerCarriesTheHandlersAnswer_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("value");

        QTest::newRow("left alone") << "" << true << QVariant(true);
        QTest::newRow("ignored") << "cb.ignore();" << false << QVariant(false);
        QTest::newRow("value set") << "cb.setValue('text');" << true << QVariant("text");
        QTest::newRow("zero value") << "cb.setValue(0);" << false << QVariant(0);
    }

    void callbackerCarriesTheHandlersAnswer()
    {
        QFETCH(QString, handler);
        QFETCH(bool, accepted);
        QFETCH(QVariant, value);

        ScriptCallbacker callbacker;
        QVERIFY(!callbacker.isAccepted());
        callbacker.accept();
        scriptHelper->executeScript("handle", "function handle(cb) { " + handler + " }",
                                    QVariant::fromValue<QObject *>(&callbacker), QVariantMap());
        QCOMPARE(callbacker.isAccepted(), accepted);
        QCOMPARE(callbacker.getValue().toString(), value.toString());
    }

    // Engines may run on another thread: no program cache there, no script
    // texts by name, and the engine is deleted at once.
    void runOnWorkerThread()
    {
        receiver->scripts.insert("/worker.js", "function f() { return 1; }");
        const int cached = scriptHelper->programCacheSize();
        QVariant fromText;
        QVariant byName;
        QPointer<QScriptEngine> leftover;
        QThread *worker = QThread::create([&] {
            fromText = scriptHelper->executeScript("f", "function f(a) { return a * 3; }", QVariant(14),
                                                   QVariantMap());
            byName = scriptHelper->executeScriptFromFile("worker", "f", QVariantMap(), QVariantMap(),
                                                         QVariantList(), QVariantMap(), QString());
            QScriptEngine *engine = scriptHelper->createScriptEngine();
            leftover = engine;
            scriptHelper->deleteScriptEngine(engine);
        });
        worker->start();
        QVERIFY(worker->wait(60000));
        delete worker;
        QCOMPARE(fromText.toInt(), 42);
        QVERIFY(!byName.isValid());
        QVERIFY(leftover.isNull());
        QCOMPARE(scriptHelper->programCacheSize(), cached);
    }

    void noBuildIdentifiersAreDefined()
    {
        QVERIFY(!scriptHelper->haveDefineIdentifier("HAVE_DEBUG"));
        QVERIFY(!scriptHelper->isHaveDebug());
    }
};

QTEST_GUILESS_MAIN(TestScriptEngine)
#include "tst_scriptengine.moc"
