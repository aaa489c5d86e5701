#include "scripthelper.h"
#include "scriptengineagent.h"
#include "scripthelper_p.h"
#include "scriptobject.h"

#include "log.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QRegularExpression>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptEngineDebugger>
#include <QScriptValue>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

// The flag arguments of the helper's slots (scripts pass them as numbers).
Q_DECLARE_METATYPE(QDir::Filters)
Q_DECLARE_METATYPE(QDir::SortFlags)

ScriptHelper *scriptHelper = nullptr;

namespace {

// The engines createScriptEngine made on this thread and the ceilings in
// force on it: what a new engine's level is judged by.
struct ThreadLevels
{
    std::vector<QPointer<QScriptEngine>> engines;
    std::vector<int> ceilings;
};

ThreadLevels &threadLevels()
{
    thread_local ThreadLevels levels;
    return levels;
}

// The runs of this thread in progress, each inside the one before (a
// script's call that runs another script: a record operation running the
// record's subscriptions, a nested execute).
int &nestedRuns()
{
    thread_local int runs = 0;
    return runs;
}

struct NestedRun
{
    NestedRun() { ++nestedRuns(); }
    ~NestedRun() { --nestedRuns(); }
    NestedRun(const NestedRun &) = delete;
    NestedRun &operator=(const NestedRun &) = delete;
};

// The level the helper's own guards judge an engine by: an engine the
// helper did not make (program code made it bare) has no level of its own
// and is the program's.
int guardLevel(QScriptEngine *engine)
{
    const QVariant level = engine ? engine->property(zvscript::propScriptLevel) : QVariant();
    return level.isValid() ? level.toInt() : ScriptHelper::fullLevel;
}

// Removes the debugger or the agent attached to an engine about to go.
void releaseEngineTools(QScriptEngine *engine)
{
    auto *debugger = qvariant_cast<QScriptEngineDebugger *>(engine->property(zvscript::propScriptDebugger));
    if (debugger) {
        engine->setProperty(zvscript::propScriptDebugger, QVariant::fromValue<QScriptEngineDebugger *>(nullptr));
        debugger->detach();
        delete debugger;
        return;
    }
    if (ScriptEngineAgent *agent = qvariant_cast<ScriptEngineAgentPointer>(engine->property(zvscript::propScriptAgent))) {
        engine->setProperty(zvscript::propScriptAgent, QVariant::fromValue<ScriptEngineAgentPointer>(nullptr));
        // The engine owns the agent it has installed; uninstall it first so
        // that it is deleted only once.
        if (engine->agent() == agent)
            engine->setAgent(nullptr);
        delete agent;
    }
}

// Deletes a released engine, with what is still attached to it.
void deleteReleasedEngine(QScriptEngine *engine)
{
    if (!engine)
        return;
    releaseEngineTools(engine);
    delete engine;
}

// Released engines that may wait for their deferred delete at one time.
constexpr int maxWaitingEngines = 8;
constexpr int engineDeleteDelayMsec = 1000;

// Released engines waiting for their delete, oldest first, with the time
// each was released.
struct WaitingEngine
{
    QPointer<QScriptEngine> engine;
    qint64 releasedAt = 0;
};

QList<WaitingEngine> &waitingEngines()
{
    static QList<WaitingEngine> waiting;
    return waiting;
}

QElapsedTimer &waitClock()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock;
}

QPointer<QTimer> &engineSweeper()
{
    static QPointer<QTimer> timer;
    return timer;
}

// Deletes the waiting engines whose second is over, and sets the timer for
// the next.
void sweepWaitingEngines()
{
    QList<WaitingEngine> &waiting = waitingEngines();
    const qint64 now = waitClock().elapsed();
    qint64 next = -1;
    for (int i = 0; i < waiting.size();) {
        const WaitingEngine &entry = waiting.at(i);
        if (entry.engine.isNull()) {
            waiting.removeAt(i);
        } else if (now - entry.releasedAt >= engineDeleteDelayMsec && !entry.engine->isEvaluating()) {
            deleteReleasedEngine(waiting.takeAt(i).engine.data());
        } else {
            const qint64 due = entry.engine->isEvaluating() ? engineDeleteDelayMsec
                                                            : entry.releasedAt + engineDeleteDelayMsec - now;
            next = next < 0 ? due : std::min(next, due);
            ++i;
        }
    }
    if (next >= 0 && engineSweeper())
        engineSweeper()->start(int(std::max<qint64>(1, next)));
}

// Script objects that are being torn down may still reach into the engine
// from pending events; it goes a second later. A long call that does not
// return to the event loop (records through the business logic one after
// the other) would keep every engine it released: past a few waiting, the
// oldest goes now. One timer serves them all: a timer of each engine's own
// would stay behind it, with its slot, until the event loop ran.
void deleteEngineLater(QScriptEngine *engine)
{
    QList<WaitingEngine> &waiting = waitingEngines();
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                 [](const WaitingEngine &e) { return e.engine.isNull(); }),
                  waiting.end());
    // An engine still running a script (released from inside its own run)
    // is never deleted early: it waits for its time.
    for (int i = 0; waiting.size() >= maxWaitingEngines && i < waiting.size();) {
        if (waiting.at(i).engine->isEvaluating())
            ++i;
        else
            deleteReleasedEngine(waiting.takeAt(i).engine.data());
    }
    waiting.append({engine, waitClock().elapsed()});
    if (!engineSweeper()) {
        engineSweeper() = new QTimer(QCoreApplication::instance());
        engineSweeper()->setSingleShot(true);
        QObject::connect(engineSweeper().data(), &QTimer::timeout, &sweepWaitingEngines);
    }
    if (!engineSweeper()->isActive())
        engineSweeper()->start(engineDeleteDelayMsec);
}

// ---- engines kept for the next run ----------------------------------------------

// A run that repeats record after record (a record's subscriptions, its
// logic's script) would spend most of its time making and deleting its
// engine. takeRunEngine keeps the engine for the next such run on the same
// thread, each run with a global object of its own (its declarations and
// globals go with it), and only while the runs leave everything they share
// as they found it: the standard objects, their prototypes and every
// object reachable from them, the declarations of the start-up scripts.
// A run that changed any of it (a property replaced or deleted, one added
// by assignment, a prototype swapped) hands the engine to
// deleteScriptEngine as before, and the next run gets a new one. A property
// added with Object.defineProperty as not enumerable is not seen: what a
// run leaves that way reaches the next runs of the engine. So an engine
// serves runs of one script level only, the level it was made at: a run at
// another level (under a LevelCeiling, from a lowered script) gets an
// engine of its own, and a run whose level changed while it ran (a script
// lowering itself, the program raising it) takes its engine with it. Code
// of a lower level never leaves a getter that a higher run would call with
// its helper, nor reads what a higher run left.
constexpr std::size_t maxKeptEngines = 2;

// Made once in each kept engine, while nothing has run in it: walks the
// objects reachable from the global object and answers a function that
// tells whether they are as they were (true) or what changed first: a
// prototype swapped, a property's value or getter replaced or deleted, an
// enumerable property added (what an assignment adds). The functions it
// calls are taken before any run could replace them.
//
// The whole check of an object reads each known property by name from a
// list and walks the object's enumerable names: each of its statements
// costs a call to the engine's agent, and the list reads miss the engine's
// property caches. After an engine has passed it 100 times, the check
// goes first through a quick test written for these objects: a few
// statements, each a chain of comparisons for a run of objects (every
// property read by its own name at a place of its own, the prototype, the
// own enumerable names). The quick test passes only where the whole check
// would; where it fails, the whole check of those objects tells whether
// anything changed (a NaN, a getter) and what. An engine whose runs change
// what they share is dropped before the quick test is written.
const char *const unchangedCheckText = R"JS(
(function (root) {
    var names = Object.getOwnPropertyNames, describe = Object.getOwnPropertyDescriptor,
        protoOf = Object.getPrototypeOf, keysOf = Object.keys, makeFunction = Function;
    var objects = [], protos = [], keys = [], values = [], getters = [], listed = [], owned = [];
    function seen(o) {
        for (var i = 0; i < objects.length; ++i)
            if (objects[i] === o)
                return true;
        return false;
    }
    function enumerated(o) {
        var list = [];
        for (var name in o)
            list.push(name);
        return list;
    }
    var todo = [root];
    while (todo.length) {
        var o = todo.pop();
        if ((typeof o !== 'object' && typeof o !== 'function') || o === null || seen(o))
            continue;
        var n = names(o), v = [], g = [];
        for (var i = 0; i < n.length; ++i) {
            var d = describe(o, n[i]);
            var x = d === undefined ? undefined : ('value' in d ? d.value : d.get);
            v.push(x);
            g.push(d !== undefined && !('value' in d));
            todo.push(x);
        }
        objects.push(o);
        protos.push(protoOf(o));
        todo.push(protoOf(o));
        keys.push(n);
        values.push(v);
        getters.push(g);
        listed.push(enumerated(o));
        owned.push(keysOf(o));
    }

    // The whole check of object k: true, or what changed.
    function changed(k) {
        var o = objects[k];
        if (protoOf(o) !== protos[k])
            return 'prototype';
        var known = keys[k], was = values[k], x, d;
        for (var i = 0; i < known.length; ++i)
            if ((x = o[known[i]]) !== was[i] && !(x !== x && was[i] !== was[i])
                && (!(d = describe(o, known[i])) || d.get !== was[i]))
                return known[i];
        var list = listed[k], j = 0;
        for (var name in o)
            if (list[j++] !== name)
                return name;
        if (j !== list.length)
            return 'enumerable names';
        return true;
    }
    function wholeCheck() {
        for (var k = 0; k < objects.length; ++k) {
            var answer = changed(k);
            if (answer !== true)
                return answer;
        }
        return true;
    }

    // The quick test, written from what was recorded above.
    var reserved = {};
    // Every word any edition reserves: a name among them is read quoted.
    var words = ['abstract', 'boolean', 'break', 'byte', 'case', 'catch', 'char', 'class', 'const', 'continue',
                 'debugger', 'default', 'delete', 'do', 'double', 'else', 'enum', 'export', 'extends', 'false',
                 'final', 'finally', 'float', 'for', 'function', 'goto', 'if', 'implements', 'import', 'in',
                 'instanceof', 'int', 'interface', 'let', 'long', 'native', 'new', 'null', 'package', 'private',
                 'protected', 'public', 'return', 'short', 'static', 'super', 'switch', 'synchronized', 'this',
                 'throw', 'throws', 'transient', 'true', 'try', 'typeof', 'var', 'void', 'volatile', 'while',
                 'with', 'yield'];
    for (var w = 0; w < words.length; ++w)
        reserved[words[w]] = true;
    function isIdentifier(name) {
        if (!name.length || reserved[name] === true)
            return false;
        for (var c = 0; c < name.length; ++c) {
            var code = name.charCodeAt(c);
            if (!(code === 36 || code === 95 || (code >= 65 && code <= 90) || (code >= 97 && code <= 122)
                  || (c > 0 && code >= 48 && code <= 57)))
                return false;
        }
        return true;
    }
    function quoted(name) {
        var text = '"';
        for (var c = 0; c < name.length; ++c) {
            var code = name.charCodeAt(c);
            text += code < 32 || code > 126 || code === 34 || code === 92
                        ? '\\u' + (code + 0x10000).toString(16).substring(1) : name.charAt(c);
        }
        return text + '"';
    }
    function read(name) {
        return isIdentifier(name) ? '.' + name : '[' + quoted(name) + ']';
    }
    // One statement holds at most this many comparisons (the engine's
    // compiler walks a chain of them by recursion); an object with more
    // spreads over several.
    var termsPerStatement = 256;
    function writeQuickTest() {
        var flat = [], body = ['var o, z, x, r, k;'], terms = [], first = 0;
        function close(last) {
            body.push('if (!(' + terms.join(' && ') + ')) for (k = ' + first + '; k <= ' + last
                      + '; ++k) if ((r = C(k)) !== true) return r;');
            terms = [];
        }
        function add(k, term) {
            if (terms.length === termsPerStatement) {
                close(k);
                first = k;
                terms.push('(o = O[' + k + '])');
            }
            terms.push(term);
        }
        for (var k = 0; k < objects.length; ++k) {
            if (terms.length && (k - first) % 16 === 0) {
                close(k - 1);
                first = k;
            }
            add(k, 'P(o = O[' + k + ']) === R[' + k + ']');
            for (var i = 0; i < keys[k].length; ++i) {
                var name = keys[k][i], was = values[k][i];
                if (was !== was)
                    add(k, '(x = o' + read(name) + ') !== x');
                else if (getters[k][i])
                    add(k, '(x = D(o, ' + quoted(name) + ')) !== undefined && x.get === V[' + flat.length + ']');
                else
                    add(k, 'o' + read(name) + ' === V[' + flat.length + ']');
                flat.push(was);
            }
            var own = owned[k];
            add(k, '(z = K(o)).length === ' + own.length);
            for (var e = 0; e < own.length; ++e)
                add(k, 'z[' + e + '] === ' + quoted(own[e]));
        }
        if (terms.length)
            close(objects.length - 1);
        body.push('return true;');
        var quick = makeFunction('O', 'R', 'V', 'P', 'D', 'K', 'C', body.join('\n'));
        return function () {
            return quick(objects, protos, flat, protoOf, describe, keysOf, changed);
        };
    }

    var passed = 0, quickTest = null, quickAfter = 100;
    return function () {
        if (quickTest)
            return quickTest();
        var answer = wholeCheck();
        if (answer === true && ++passed === quickAfter) {
            // Taken only when it agrees with the whole check just made.
            var written = writeQuickTest();
            if (written() === true)
                quickTest = written;
        }
        return answer;
    };
})
)JS";

struct KeptEngine
{
    QPointer<QScriptEngine> engine;
    // The engine's own global object, the prototype of each run's.
    QScriptValue original;
    QScriptValue unchanged;
    // The last match of a regular expression lives on the RegExp
    // constructor; it is cleared through these before each check.
    QScriptValue regExpExec;
    QScriptValue emptyPattern;
    bool simpleSyntax = false;
    bool inUse = false;
    // The script level of every run of the engine.
    int level = ScriptHelper::fullLevel;
    // Set when the level of the run in progress was changed.
    bool levelChanged = false;
};

// Deletes the kept engines (those not in use, unless all), their values
// first, and forgets them all.
void deleteKept(std::vector<std::unique_ptr<KeptEngine>> &entries, bool inUseToo)
{
    for (auto &entry : entries) {
        entry->original = entry->unchanged = entry->regExpExec = entry->emptyPattern = QScriptValue();
        if (inUseToo || !entry->inUse)
            delete entry->engine.data();
    }
    entries.clear();
}

struct KeptEngines
{
    std::vector<std::unique_ptr<KeptEngine>> entries;
    // A thread that ends takes its kept engines with it.
    ~KeptEngines() { deleteKept(entries, true); }
};

KeptEngines &keptEngines()
{
    thread_local KeptEngines kept;
    return kept;
}

KeptEngine *keptEntry(QScriptEngine *engine)
{
    for (auto &entry : keptEngines().entries)
        if (entry->engine == engine)
            return entry.get();
    return nullptr;
}

void dropKeptEntry(KeptEngine *entry)
{
    auto &entries = keptEngines().entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [entry](const std::unique_ptr<KeptEngine> &e) { return e.get() == entry; }),
                  entries.end());
}

void clearLastMatch(KeptEngine &entry)
{
    entry.regExpExec.call(entry.emptyPattern, QScriptValueList() << QScriptValue(QString()));
}

// Prepares a new engine for keeping: the helper's object leaves the shared
// global object (each run gets a wrapper of its own) and the check is made.
// Null: the engine is used once, as any other.
KeptEngine *startKeeping(QScriptEngine *engine, bool simpleSyntax)
{
    auto entry = std::make_unique<KeptEngine>();
    entry->engine = engine;
    entry->simpleSyntax = simpleSyntax;
    entry->level = guardLevel(engine);
    entry->original = engine->globalObject();
    entry->regExpExec = entry->original.property(QStringLiteral("RegExp"))
                            .property(QStringLiteral("prototype"))
                            .property(QStringLiteral("exec"));
    entry->emptyPattern = engine->newRegExp(QStringLiteral("(?:)"), QString());
    const QScriptValue helperObject = entry->original.property(QLatin1String(zv::scriptHelperGlobalName));
    entry->original.setProperty(QLatin1String(zv::scriptHelperGlobalName), QScriptValue());
    clearLastMatch(*entry);
    entry->unchanged = engine->evaluate(QString::fromLatin1(unchangedCheckText))
                           .call(QScriptValue(), QScriptValueList() << entry->original);
    if (engine->hasUncaughtException() || !entry->unchanged.isFunction() || !entry->regExpExec.isFunction()) {
        engine->clearExceptions();
        entry->original.setProperty(QLatin1String(zv::scriptHelperGlobalName), helperObject);
        return nullptr;
    }
    entry->inUse = true;
    keptEngines().entries.push_back(std::move(entry));
    return keptEngines().entries.back().get();
}

// Called by deleteScriptEngine: true when the engine was taken by
// takeRunEngine and stays for the next run.
bool keepForNextRun(QScriptEngine *engine)
{
    KeptEngine *entry = keptEntry(engine);
    if (!entry || !entry->inUse)
        return false;
    // Only an engine at rest is kept: no script running, no context left
    // pushed. One released from inside its own run is left as it is.
    QScriptContext *context = engine->currentContext();
    if (engine->isEvaluating() || !context || context->parentContext()) {
        ZV_LOG(Log::Scripts) << "ScriptHelper::Engine not kept after its run: not at rest";
        dropKeptEntry(entry);
        return false;
    }
    if (entry->levelChanged || guardLevel(engine) != entry->level) {
        ZV_LOG(Log::Scripts) << "ScriptHelper::Engine not kept after its run: its level changed from"
                             << entry->level;
        dropKeptEntry(entry);
        return false;
    }
    engine->clearExceptions();
    engine->setGlobalObject(entry->original);
    clearLastMatch(*entry);
    const QScriptValue answer = entry->unchanged.call();
    engine->clearExceptions();
    engine->setProperty(zvscript::propShowErrorMessages, QVariant());
    if (answer.isBool() && answer.toBool()) {
        entry->inUse = false;
        return true;
    }
    ZV_LOG(Log::Scripts) << "ScriptHelper::Engine not kept after its run, changed:" << answer.toString();
    dropKeptEntry(entry);
    return false;
}

// Called whenever an engine's level is set: a kept engine whose run is
// given another level is not kept after that run.
void noteLevelOfRun(QScriptEngine *engine, int level)
{
    KeptEngine *entry = keptEntry(engine);
    if (entry && entry->inUse && level != entry->level)
        entry->levelChanged = true;
}

} // namespace

ScriptHelper::LevelCeiling::LevelCeiling(int level)
{
    threadLevels().ceilings.push_back(level);
}

ScriptHelper::LevelCeiling::~LevelCeiling()
{
    threadLevels().ceilings.pop_back();
}

int ScriptHelper::levelForNewEngine()
{
    ThreadLevels &levels = threadLevels();
    int level = fullLevel;
    for (int ceiling : levels.ceilings)
        level = std::min(level, ceiling);
    // An engine that is running a script is the caller of whatever makes
    // an engine now: the new one inherits its level, never more.
    auto &engines = levels.engines;
    engines.erase(std::remove_if(engines.begin(), engines.end(),
                                 [](const QPointer<QScriptEngine> &engine) { return engine.isNull(); }),
                  engines.end());
    for (const QPointer<QScriptEngine> &engine : engines)
        if (engine->isEvaluating())
            level = std::min(level, engine->property(zvscript::propScriptLevel).toInt());
    return level;
}

void createScriptHelper()
{
    scriptHelper = new ScriptHelperProxy();
}

namespace zvscript {

SystemUtils *facade()
{
    if (!systemUtils)
        new SystemUtils();
    return systemUtils;
}

ScriptHelper *helper()
{
    if (!scriptHelper)
        createScriptHelper();
    return scriptHelper;
}

} // namespace zvscript

using zvscript::facade;

ScriptHelper::ScriptHelper(QObject *parent) : QObject(parent)
{
    setObjectName(QLatin1String(zv::scriptHelperObjectName));
    qRegisterMetaType<ScriptEngineAgentPointer>("ScriptEngineAgentPointer");
    qRegisterMetaType<QScriptEngine *>("QScriptEngine*");
    qRegisterMetaType<QScriptEngineDebugger *>("QScriptEngineDebugger*");
    // By the names the slots' signatures spell them, so scripts can pass them.
    qRegisterMetaType<QDir::Filters>("QDir::Filters");
    qRegisterMetaType<QDir::SortFlags>("QDir::SortFlags");
    qRegisterMetaType<QCryptographicHash::Algorithm>("QCryptographicHash::Algorithm");
    // The script's own objects and the carriers the program hands to its
    // handlers.
    registerReachable(&ScriptObject::staticMetaObject, 0);
    registerReachable(&ScriptCallbacker::staticMetaObject, 0);
}

ScriptHelper::~ScriptHelper()
{
    // The engines kept on this thread go with the helper their runs use.
    deleteKept(keptEngines().entries, false);
    delete numeralEngine;
    if (scriptHelper == this)
        scriptHelper = nullptr;
}

// ---- engines and modules --------------------------------------------------------

QScriptEngine *ScriptHelper::numeralScriptEngine()
{
    if (!numeralEngine)
        numeralEngine = new QScriptEngine();
    return numeralEngine;
}

void ScriptHelper::init()
{
    const bool created = !numeralEngine;
    QScriptEngine *engine = numeralScriptEngine();
    // A numeral engine made bare by an earlier formatting call still needs
    // the library.
    if (created || !engine->globalObject().property(QStringLiteral("numeral")).isFunction())
        evaluate(engine, facade()->readTextFromFile(QLatin1String(zv::numeralResourcePath), QString()));
}

namespace {

// The flag and enumeration arguments of the helper's own slots, passed by
// scripts as the numbers Qt gives them (-1 is QDir::NoFilter and
// QDir::NoSort).
template <typename T>
void registerNumberArgument(QScriptEngine *engine)
{
    qScriptRegisterMetaType<T>(
        engine, [](QScriptEngine *, const T &value) { return QScriptValue(int(value)); },
        [](const QScriptValue &value, T &out) { out = T(value.toInt32()); });
}

void registerHelperArgumentTypes(QScriptEngine *engine)
{
    registerNumberArgument<QDir::Filters>(engine);
    registerNumberArgument<QDir::SortFlags>(engine);
    registerNumberArgument<QCryptographicHash::Algorithm>(engine);
}

} // namespace

QScriptEngine *ScriptHelper::createScriptEngine(bool simpleSyntax)
{
    const int level = levelForNewEngine();
    auto *engine = new QScriptEngine();
    engine->setProperty(zvscript::propScriptLevel, level);
    threadLevels().engines.emplace_back(engine);
    registerHelperArgumentTypes(engine);
    guardObjectConversions(engine);
    engine->globalObject().setProperty(QLatin1String(zv::scriptHelperGlobalName),
                                       wrapObject(engine, zvscript::helper()));

    QScriptEngineDebugger *debugger = createScriptDebugger(engine);
    if (!debugger)
        createScriptAgent(engine);
    else if (scriptDebuggerIsEnabledOnExec)
        facade()->interruptNextScript(debugger);

    if (simpleSyntax) {
        includeScript(QStringLiteral("initializeSimpleSyntax"), QStringLiteral("simplesyntax"),
                      QStringLiteral("js"), engine);
        includeScript(QStringLiteral("initializeGlobalProperties"), QStringLiteral("simplesyntax"),
                      QStringLiteral("js"), engine);
        ZV_LOG(Log::Scripts) << "ScriptHelper::Initialized simple syntax and global properties in script engine"
                             << engine;
    }
    return engine;
}

QScriptEngine *ScriptHelper::prepareScriptEngine(const QMap<QString, QObject *> &objects, const QVariantMap &values)
{
    QScriptEngine *engine = createScriptEngine(false);
    QScriptValue global = engine->globalObject();
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it)
        global.setProperty(it.key(), variantToScriptValue(engine, QVariant::fromValue<QObject *>(it.value())));
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        global.setProperty(it.key(), engine->toScriptValue(it.value()));
    return engine;
}

QScriptEngine *ScriptHelper::takeRunEngine(bool simpleSyntax)
{
    // The debugger follows one engine's scripts: a kept engine is not made
    // while it is on.
    if (scriptDebuggerIsEnabledOnErrors || scriptDebuggerIsEnabledOnExec)
        return createScriptEngine(simpleSyntax);
    auto &entries = keptEngines().entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const std::unique_ptr<KeptEngine> &e) { return e->engine.isNull(); }),
                  entries.end());
    // Only an engine made at the level this run starts at serves it.
    const int level = levelForNewEngine();
    // The entries go from the one used longest ago to the last one taken.
    KeptEngine *entry = nullptr;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!(*it)->inUse && (*it)->simpleSyntax == simpleSyntax && (*it)->level == level) {
            entry = it->get();
            std::rotate(it, it + 1, entries.end());
            break;
        }
    }
    QScriptEngine *engine = nullptr;
    if (entry) {
        engine = entry->engine;
        entry->inUse = true;
        entry->levelChanged = false;
        engine->setProperty(zvscript::propScriptLevel, level);
        threadLevels().engines.emplace_back(engine);
        guardObjectConversions(engine);
    } else {
        // The free engine of another level (or syntax) used longest ago
        // gives its place to one for this run's: runs at one level after
        // the others (an import's lowered records) are not left without.
        if (entries.size() >= maxKeptEngines) {
            auto idle = std::find_if(entries.begin(), entries.end(),
                                     [](const std::unique_ptr<KeptEngine> &e) { return !e->inUse; });
            if (idle != entries.end()) {
                QScriptEngine *old = (*idle)->engine;
                (*idle)->original = (*idle)->unchanged = (*idle)->regExpExec = (*idle)->emptyPattern =
                    QScriptValue();
                entries.erase(idle);
                deleteScriptEngine(old);
            }
        }
        engine = createScriptEngine(simpleSyntax);
        if (!engine || entries.size() >= maxKeptEngines || !(entry = startKeeping(engine, simpleSyntax)))
            return engine;
    }
    QScriptValue global = engine->newObject();
    global.setPrototype(entry->original);
    global.setProperty(QLatin1String(zv::scriptHelperGlobalName), wrapObject(engine, zvscript::helper()));
    engine->setGlobalObject(global);
    return engine;
}

int ScriptHelper::keptRunEngines()
{
    auto &entries = keptEngines().entries;
    return int(std::count_if(entries.begin(), entries.end(),
                             [](const std::unique_ptr<KeptEngine> &e) { return !e->engine.isNull(); }));
}

void ScriptHelper::deleteScriptEngine(QScriptEngine *engine)
{
    if (!engine)
        return;
    auto &engines = threadLevels().engines;
    engines.erase(std::remove(engines.begin(), engines.end(), QPointer<QScriptEngine>(engine)), engines.end());

    auto created = createdObjects.find(engine);
    if (created != createdObjects.end()) {
        const QList<QObject *> objects = created.value();
        createdObjects.erase(created);
        qDeleteAll(objects);
    }
    if (keepForNextRun(engine))
        return;

    if (SystemUtils::isGuiThread()) {
        // An engine released from inside its own run (a form deleted by a
        // script of its own, or while one of its scripts waits in a nested
        // loop) keeps its debugger or agent until it is deleted: the run
        // goes on in it when the wait returns.
        if (!engine->isEvaluating())
            releaseEngineTools(engine);
        deleteEngineLater(engine);
    } else {
        releaseEngineTools(engine);
        delete engine;
    }
}

void ScriptHelper::registerModule(const QString &name, QObject *module, int minimumLevel)
{
    ZV_LOG(Log::Scripts) << "ScriptHelper::Register module" << name << module;
    modules.insert(name, module);
    moduleMinimumLevels.insert(name, minimumLevel);
    facade()->refreshApplication();
}

int ScriptHelper::callerLevel(QScriptEngine *caller)
{
    return caller ? guardLevel(caller) : levelForNewEngine();
}

bool ScriptHelper::levelAllows(QScriptEngine *caller, int minimumLevel, const QString &what)
{
    const int level = callerLevel(caller);
    if (level >= minimumLevel)
        return true;
    ZV_LOG(Log::ErrorMessages) << "ScriptHelper::" << qPrintable(what) << "refused at script level" << level << "(needs"
                               << minimumLevel << ")";
    return false;
}

int ScriptHelper::moduleLevel(const QObject *object) const
{
    if (!object)
        return 0;
    int level = 0;
    for (auto it = modules.constBegin(); it != modules.constEnd(); ++it)
        if (it.value().data() == object)
            level = std::max(level, moduleMinimumLevels.value(it.key(), trustedLevel));
    return level;
}

QObject *ScriptHelper::getModuleObject(QString moduleName)
{
    QObject *module = modules.value(moduleName).data();
    if (!module)
        return nullptr;
    // Invokable from a script: the calling engine is judged, as by
    // getModule; from program code, the script it runs for (if any).
    if (!levelAllows(engine(), moduleMinimumLevels.value(moduleName, trustedLevel),
                     QStringLiteral("getModuleObject: module %1").arg(moduleName)))
        return nullptr;
    return module;
}

QScriptValue ScriptHelper::getModule(QScriptValue moduleName)
{
    QScriptEngine *engine = moduleName.engine();
    const QString name = moduleName.toString();
    if (!engine || !modules.value(name))
        return QScriptValue();
    if (!levelAllows(engine, moduleMinimumLevels.value(name, trustedLevel),
                     QStringLiteral("getModule: module %1").arg(name)))
        return QScriptValue();
    return wrapObject(engine, modules.value(name).data());
}

QScriptValue ScriptHelper::createObject(QScriptValue params)
{
    QScriptEngine *engine = params.engine();
    if (!engine)
        return QScriptValue();
    auto *object = new ScriptObject(engine, params);
    createdObjects[engine].append(object);
    return wrapObject(engine, object);
}

bool ScriptHelper::refusedBelowTrust(const char *operation)
{
    // Called from program code (no calling engine) the slots work as before.
    QScriptEngine *caller = engine();
    return caller && !levelAllows(caller, trustedLevel, QString::fromLatin1(operation));
}

int ScriptHelper::getScriptLevel(QScriptEngine *engine)
{
    return engine ? engine->property(zvscript::propScriptLevel).toInt() : 0;
}

void ScriptHelper::setScriptLevel(QScriptEngine *engine, int scriptLevel)
{
    if (!engine)
        return;
    engine->setProperty(zvscript::propScriptLevel, scriptLevel);
    noteLevelOfRun(engine, scriptLevel);
    guardObjectConversions(engine);
    refreshHelperGlobal(engine);
}

int ScriptHelper::getScriptLevel(QScriptValue scriptValue)
{
    return getScriptLevel(scriptValue.engine());
}

void ScriptHelper::setScriptLevel(QScriptValue scriptLevel)
{
    // A script may only lower the privilege of its own engine.
    QScriptEngine *engine = scriptLevel.engine();
    const int requested = scriptLevel.toInt32();
    if (engine && requested < getScriptLevel(engine)) {
        engine->setProperty(zvscript::propScriptLevel, requested);
        noteLevelOfRun(engine, requested);
        guardObjectConversions(engine);
        refreshHelperGlobal(engine);
    }
}

// ---- running scripts ---------------------------------------------------------------

QScriptValue ScriptHelper::variantToScriptValue(QScriptEngine *engine, const QVariant &value)
{
    if (value.canConvert<QObject *>()) {
        if (QObject *object = value.value<QObject *>()) {
            // An object given to an engine below its reach level (a global,
            // a property or an argument of a run) is not given.
            const QScriptValue wrapped = wrapObject(engine, object);
            return wrapped.isNull() ? QScriptValue(QScriptValue::UndefinedValue) : wrapped;
        }
    }
    return engine->toScriptValue(value);
}

// Far more texts than the forms and logics of a project hold; only texts a
// script builds as it runs (one per record) reach it.
const int ScriptHelper::programCacheLimit = 10000;

QString ScriptHelper::programCacheKey(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex())
        + QString::number(text.length());
}

QScriptValue ScriptHelper::evaluate(QScriptEngine *engine, const QString &text)
{
    // Called from a script (an include, a nested run), Qt Script would
    // evaluate in the context of the native call, and the declarations of
    // the text would vanish with it; they belong to the global object.
    if (!engine->isEvaluating())
        return evaluateInCurrentContext(engine, text);
    QScriptContext *context = engine->pushContext();
    context->setActivationObject(engine->globalObject());
    context->setThisObject(engine->globalObject());
    const QScriptValue result = evaluateInCurrentContext(engine, text);
    engine->popContext();
    return result;
}

QScriptValue ScriptHelper::evaluateInCurrentContext(QScriptEngine *engine, const QString &text)
{
    if (SystemUtils::isGuiThread()) {
        const QString key = programCacheKey(text);
        auto it = programCache.find(key);
        if (it == programCache.end()) {
            // Full: begin again rather than keep every text for the
            // process's life; the texts in use are compiled once more.
            if (programCache.size() >= programCacheLimit)
                programCache.clear();
            it = programCache.insert(key, QScriptProgram(text, QString(), 1));
        }
        // A copy: a nested evaluation may empty the cache while this runs.
        const QScriptProgram program = it.value();
        return engine->evaluate(program);
    }
    return engine->evaluate(QScriptProgram(text, QString(), 1));
}

QScriptValue ScriptHelper::callFunction(const QString &functionName, const QList<QScriptValue> &arguments,
                                        QScriptEngine *engine, QScriptContext *context)
{
    ZV_LOG(Log::Scripts) << "ScriptHelper::Call function" << functionName;
    QScriptValue function;
    if (context)
        function = context->activationObject().property(functionName);
    if (!function.isValid())
        function = engine->globalObject().property(functionName);
    if (!function.isValid())
        return QScriptValue();
    return function.call(engine->globalObject(), arguments);
}

QVariant ScriptHelper::executeScriptByName(const QString &fileContents, const QString &functionName,
                                           const QVariantMap &defaultGlobals, const QVariantMap &scriptProperties,
                                           const QVariantList &scriptArguments, const QVariantMap &options,
                                           const QList<QScriptValue> &scriptValues)
{
    return coreRun(fileContents, functionName, defaultGlobals, scriptProperties, scriptArguments, options,
                   scriptValues, nullptr);
}

QVariant ScriptHelper::coreRun(const QString &fileContents, const QString &functionName,
                               const QVariantMap &defaultGlobals, const QVariantMap &scriptProperties,
                               const QVariantList &scriptArguments, const QVariantMap &options,
                               const QList<QScriptValue> &scriptValues, QScriptValue *scriptResult)
{
    ZV_LOG(Log::Scripts) << "ScriptHelper::Executing Qt script" << functionName;
    // Each nested run holds the thread's stack through the engines, the
    // record operations and the statements between: a script that saves
    // its own record from its after-save ran until the stack ran out and
    // the program ended on a signal. The run past the bound is refused.
    if (nestedRuns() >= maxNestedRuns) {
        ZV_LOG(Log::ErrorMessages) << "ScriptHelper::Run of" << functionName << "refused: runs nested"
                                   << maxNestedRuns << "deep";
        facade()->hideWaitDialog(QString(), true);
        facade()->showErrorMessage(
            QStringLiteral("Ошибка выполнения скрипта"), QString(),
            QStringLiteral("Скрипты вызывают друг друга глубже %1 уровней: функция %2 не выполнена")
                .arg(maxNestedRuns)
                .arg(functionName),
            QString(), 0, 3);
        return QVariant();
    }
    const NestedRun nested;
    if ((logLevel & Log::ScriptsTexts) == Log::ScriptsTexts) {
        ZV_LOG(Log::ScriptsTexts) << "ScriptHelper::Qt script text" << fileContents;
        for (const QScriptValue &value : scriptValues)
            ZV_LOG(Log::ScriptsTexts) << "ScriptHelper:: scriptValue" << value.toString();
    }

    QScriptEngine *engine = nullptr;
    const QVariant engineOption = options.value(zvscript::optScriptEngine);
    if (engineOption.canConvert<QObject *>())
        engine = qobject_cast<QScriptEngine *>(engineOption.value<QObject *>());
    if (engine)
        ZV_LOG(Log::Scripts) << "ScriptHelper::in engine" << engine;
    else
        engine = createScriptEngine(options.value(zvscript::optSimpleSyntax, false).toBool());
    if (!engine) {
        ZV_LOG(Log::ErrorMessages) << "ScriptHelper::failed in creating engine";
        return QVariant();
    }

    QScriptValue global = engine->globalObject();
    for (auto it = defaultGlobals.constBegin(); it != defaultGlobals.constEnd(); ++it) {
        if (!global.property(it.key()).isValid())
            global.setProperty(it.key(), variantToScriptValue(engine, it.value()));
    }

    QList<QScriptValue> arguments = scriptValues;
    for (const QVariant &argument : scriptArguments)
        arguments.append(variantToScriptValue(engine, argument));

    QScriptContext *context = nullptr;
    if (options.value(zvscript::optUseScriptContext, false).toBool()) {
        context = engine->pushContext();
        if (!context) {
            ZV_LOG(Log::ErrorMessages) << "ScriptHelper::failed in creating context";
        } else {
            QScriptValue activation = context->activationObject();
            for (auto it = scriptProperties.constBegin(); it != scriptProperties.constEnd(); ++it)
                activation.setProperty(it.key(), variantToScriptValue(engine, it.value()));
        }
    } else {
        for (auto it = scriptProperties.constBegin(); it != scriptProperties.constEnd(); ++it)
            global.setProperty(it.key(), variantToScriptValue(engine, it.value()));
    }

    // With a context of its own, the run's declarations stay in it.
    if (context)
        evaluateInCurrentContext(engine, fileContents);
    else
        evaluate(engine, fileContents);
    const QScriptValue result = callFunction(functionName, arguments, engine, context);
    const QVariant variantResult = result.toVariant();

    if (context)
        engine->popContext();
    if (options.value(zvscript::optCollectGarbage, true).toBool())
        engine->collectGarbage();
    emit hideDebuggerInGui(getScriptDebugger(engine));

    if (options.value(zvscript::optDeleteScriptEngineOnExit, true).toBool() && !engine->parent()) {
        if (!engine->property(zvscript::propShowErrorMessages).toBool())
            facade()->setShowErrorMessages(true);
        deleteScriptEngine(engine);
    } else if (scriptResult) {
        *scriptResult = result;
    }
    return variantResult;
}

QVariant ScriptHelper::executeScript(const QString &functionName, const QString &scriptText,
                                     const QVariantMap &scriptProperties)
{
    return executeScriptByName(scriptText, functionName, QVariantMap(), scriptProperties, QVariantList(),
                               QVariantMap(), QList<QScriptValue>());
}

QVariant ScriptHelper::executeScript(const QString &functionName, const QString &scriptText,
                                     const QVariantMap &defaultGlobals, const QVariantMap &scriptProperties,
                                     const QVariantMap &options)
{
    return executeScriptByName(scriptText, functionName, defaultGlobals, scriptProperties, QVariantList(), options,
                               QList<QScriptValue>());
}

QVariant ScriptHelper::executeScript(const QString &functionName, const QString &scriptText,
                                     const QList<QScriptValue> &scriptValues, const QVariantMap &scriptProperties,
                                     const QVariantMap &options)
{
    return executeScriptByName(scriptText, functionName, QVariantMap(), scriptProperties, QVariantList(), options,
                               scriptValues);
}

QVariant ScriptHelper::executeScript(const QString &functionName, const QString &scriptText, const QVariant &value,
                                     const QVariantMap &properties)
{
    QScriptEngine *engine = createScriptEngine(properties.value(zvscript::optSimpleSyntax, false).toBool());
    QVariantMap options;
    options.insert(zvscript::optScriptEngine, QVariant::fromValue<QObject *>(engine));
    // The run deletes the engine it was given, since nothing else keeps it.
    return executeScriptByName(scriptText, functionName, QVariantMap(), QVariantMap(),
                               QVariantList{value, properties}, options, QList<QScriptValue>());
}

QVariant ScriptHelper::executeScriptFromFile(const QString &fileName, const QString &functionName,
                                             const QVariantMap &defaultGlobals, const QVariantMap &scriptProperties,
                                             const QVariantList &scriptArguments, const QVariantMap &options,
                                             const QString &relativePath)
{
    const QString text = facade()->getScriptText(fileName, relativePath, QStringLiteral("js"));
    if (text.isEmpty())
        return QVariant();
    return executeScriptByName(text, functionName, defaultGlobals, scriptProperties, scriptArguments, options,
                               QList<QScriptValue>());
}

QScriptValue ScriptHelper::executeScriptForObjectProperties(const QString &scriptFunction, const QString &scriptText,
                                                            const QVariantMap &options)
{
    // Only an engine that outlives the run can hand its script value back.
    QScriptValue result;
    coreRun(scriptText, scriptFunction, QVariantMap(), QVariantMap(), QVariantList(), options, QList<QScriptValue>(),
            &result);
    return result;
}

QVariant ScriptHelper::includeScript(const QString &fileName, const QString &relativePath, const QString &extension,
                                     QScriptEngine *engine)
{
    ZV_LOG(Log::Scripts) << "ScriptHelper::Including Qt script" << "from file" << fileName << "from path"
                         << relativePath;
    if (!engine)
        return QVariant();
    const QString text = facade()->getScriptText(fileName, relativePath, extension);
    if (text.isEmpty())
        return QVariant();
    ZV_LOG(Log::ScriptsTexts) << "ScriptHelper::Qt script text for include" << text;
    return evaluate(engine, text).toVariant();
}

QStringList ScriptHelper::getFunctionsFromFile(const QString &scriptName, const QString &relativePath,
                                               const QString &extension)
{
    const QString text = facade()->getScriptText(scriptName, relativePath, extension);
    QStringList result;
    if (text.isEmpty())
        return result;

    static const QRegularExpression declared(QStringLiteral("^function\\s?(?<name>.*\\))"),
                                    QRegularExpression::MultilineOption);
    static const QRegularExpression assigned(QStringLiteral("^(?<name1>\\S*)\\s?=\\s?function\\s+(?<name2>.*\\))"),
                                    QRegularExpression::MultilineOption);
    auto it = declared.globalMatch(text);
    while (it.hasNext())
        result.append(it.next().captured(QStringLiteral("name")));
    it = assigned.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString name2 = match.captured(QStringLiteral("name2"));
        if (name2.startsWith(match.captured(QStringLiteral("name1"))))
            result.append(name2);
    }
    return result;
}

QVariant ScriptHelper::executeSimpleScript(const QString &text)
{
    return evaluate(numeralScriptEngine(), text).toVariant();
}

QString ScriptHelper::functionNameFromText(const QString &scriptText)
{
    const int equals = scriptText.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return QStringLiteral("script");
    return scriptText.left(equals).trimmed();
}

// ---- script-callable runs ------------------------------------------------------------

QVariant ScriptHelper::executeScriptFromFile(QString fileName, QString functionName, QVariantMap scriptProperties,
                                             QVariantList scriptArguments, QString relativePath)
{
    QVariantMap options;
    options.insert(zvscript::optSimpleSyntax, true);
    return executeScriptFromFile(fileName, functionName, QVariantMap(), scriptProperties, scriptArguments, options,
                                 relativePath);
}

QVariant ScriptHelper::executeScriptByName(QString fileContents, QString functionName, QVariantMap scriptProperties,
                                           QVariantList scriptArguments)
{
    QVariantMap options;
    options.insert(zvscript::optSimpleSyntax, true);
    return executeScriptByName(fileContents, functionName, QVariantMap(), scriptProperties, scriptArguments, options,
                               QList<QScriptValue>());
}

namespace {

QVariantMap callerEngineOptions(QScriptEngine *engine)
{
    QVariantMap options;
    options.insert(zvscript::optScriptEngine, QVariant::fromValue<QObject *>(engine));
    options.insert(zvscript::optDeleteScriptEngineOnExit, false);
    return options;
}

} // namespace

QScriptValue ScriptHelper::executeScript(QScriptValue scriptText, QScriptValue scriptValuesMap)
{
    QScriptEngine *engine = scriptText.engine();
    const QString name = functionNameFromText(scriptText.toString());
    if (!engine || name.isEmpty())
        return QScriptValue();
    QScriptValue result;
    coreRun(scriptText.toString(), name, QVariantMap(), QVariantMap(), QVariantList(), callerEngineOptions(engine),
            QList<QScriptValue>{scriptValuesMap}, &result);
    return result;
}

QScriptValue ScriptHelper::executeScript(QScriptValue scriptFunction, QScriptValue scriptText,
                                         QScriptValue scriptPropertiesMap)
{
    QScriptEngine *engine = scriptText.engine();
    if (!engine)
        return QScriptValue();
    QScriptValue result;
    coreRun(scriptText.toString(), scriptFunction.toString(), QVariantMap(), scriptPropertiesMap.toVariant().toMap(),
            QVariantList(), callerEngineOptions(engine), QList<QScriptValue>(), &result);
    return result;
}

QScriptValue ScriptHelper::executeScriptForObjectProperties(QScriptValue scriptFunction, QScriptValue scriptText,
                                                            QScriptValue nameObjectScriptProperties,
                                                            QScriptValue scriptProperties)
{
    QScriptEngine *engine = scriptText.engine();
    QString name = scriptFunction.toString();
    if (name.isEmpty())
        name = functionNameFromText(scriptText.toString());
    if (name.isEmpty() || !engine)
        return QScriptValue();

    QString globalName = nameObjectScriptProperties.isValid() && !nameObjectScriptProperties.isUndefined()
        ? nameObjectScriptProperties.toString() : QString();
    if (globalName.isEmpty())
        globalName = QStringLiteral("inputScriptProperties");
    engine->globalObject().setProperty(globalName, scriptProperties);
    ZV_LOG(Log::Scripts) << "ScriptHelper::Object properties name" << globalName << "value"
                         << scriptProperties.toVariant().toMap();
    return executeScriptForObjectProperties(name, scriptText.toString(), callerEngineOptions(engine));
}

QScriptValue ScriptHelper::includeScript(QScriptValue fileName, QScriptValue relativePath, QScriptValue extension)
{
    ZV_LOG(Log::Scripts) << "ScriptHelper::Including Qt script" << "from file" << fileName.toString()
                         << "from path" << relativePath.toString() << "extension" << extension.toString();
    QScriptEngine *engine = fileName.engine();
    if (!engine)
        return QScriptValue();
    const QString text = facade()->getScriptText(fileName.toString(), relativePath.toString(), extension.toString());
    if (text.isEmpty())
        return QScriptValue();
    ZV_LOG(Log::ScriptsTexts) << "ScriptHelper::Qt script text for include" << text;
    return evaluate(engine, text);
}

QScriptValue ScriptHelper::evaluateScript(QScriptValue scriptText)
{
    QScriptEngine *engine = scriptText.engine();
    const QString text = scriptText.toString();
    if (!engine || text.isEmpty())
        return QScriptValue();
    ZV_LOG(Log::ScriptsTexts) << "ScriptHelper::Qt script text for evaluate" << text;
    return evaluate(engine, text);
}

QVariant ScriptHelper::evaluateScriptFromFile(QString fileName, bool execOnAppServer)
{
    Q_UNUSED(execOnAppServer)
    if (filesRefused("evaluateScriptFromFile"))
        return QVariant();
    ZV_LOG(Log::Scripts) << "ScriptHelper::Evaluating Qt script from file" << fileName;
    QScriptEngine *engine = createScriptEngine(false);
    const QString text = facade()->readTextFromFile(fileName, QString());
    const QVariant result = evaluate(engine, text).toVariant();
    deleteScriptEngine(engine);
    return result;
}

QVariant ScriptHelper::evaluateScriptWithParams(QVariantMap paramsMap)
{
    return evaluateScriptFromFile(paramsMap.value(QStringLiteral("fn")).toString(), false);
}

QScriptValue ScriptHelper::getFunctionsFromFile(QScriptValue scriptName, QScriptValue relativePath,
                                                QScriptValue extension)
{
    QScriptEngine *engine = scriptName.engine();
    if (!engine)
        return QScriptValue();
    return engine->toScriptValue(
        getFunctionsFromFile(scriptName.toString(), relativePath.toString(), extension.toString()));
}

bool ScriptHelper::isHaveDebug()
{
    return haveDefineIdentifier(QStringLiteral("HAVE_DEBUG"));
}

bool ScriptHelper::haveDefineIdentifier(QString identifier)
{
    // The released build defines no identifiers for scripts to test.
    static const QStringList defined;
    return defined.contains(identifier);
}

void ScriptHelper::debug(QString message)
{
    ZV_LOG(Log::Scripts) << "ScriptHelper::Script debug" << message;
}

void ScriptHelper::processEvent()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// ---- application-server proxy ------------------------------------------------------

ScriptHelperProxy::ScriptHelperProxy(QObject *parent) : ScriptHelper(parent)
{
}

QVariant ScriptHelperProxy::evaluateScriptFromFile(QString fileName, bool execOnAppServer)
{
    if (filesRefused("evaluateScriptFromFile"))
        return QVariant();
    if (execOnAppServer && facade()->isAppServerExist()) {
        QVariantMap params;
        params.insert(QStringLiteral("fn"), fileName);
        return facade()->makeAppServerRequest(this, QStringLiteral("1evaluateScriptWithParams(QVariantMap)"),
                                              params);
    }
    return ScriptHelper::evaluateScriptFromFile(fileName, execOnAppServer);
}

QVariant ScriptHelperProxy::evaluateScriptFromFile(QString fileName)
{
    return evaluateScriptFromFile(fileName, false);
}
