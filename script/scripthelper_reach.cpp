// What a script of each level can reach: the list, and the one way an
// engine the helper made is given a program object.
//
// Below trustedLevel a script holds only what the list names: the modules
// registered for its level, the classes the libraries list for its level
// (registerReachable) and the listed face of the helper itself. Every
// object that goes into such an engine passes wrapObject: the program's
// hand-outs (globals, properties and arguments of a run, prepareScriptEngine),
// the helper's own answers, and whatever a slot, a property, a signal or a
// variant gives back, since every engine carries conversions of its own for
// QObject and for every pointer type of a QObject class Qt knows; the
// findChild and findChildren of its object prototype go the same way.
// Below the full level what wrapObject hands out is the gated wrapper
// (scriptslotlevels.cpp): each call of a method asks the level table.
#include "scripthelper.h"
#include "scripthelper_p.h"
#include "scriptobject.h"
#include "scriptslotlevels.h"

#include "log.h"
#include "zvconstants.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaType>
#include <QMutex>
#include <QReadWriteLock>
#include <QRegExp>
#include <QRegularExpression>
#include <QScriptContext>
#include <QScriptEngine>
#include <QSet>

#include <array>
#include <utility>
#include <vector>

namespace {

// ---- the listed classes -------------------------------------------------------------

struct ReachableClasses
{
    QReadWriteLock lock;
    QHash<const QMetaObject *, int> levels;
};

ReachableClasses &reachableClasses()
{
    static ReachableClasses classes;
    return classes;
}

// The listed level of the object's class or of its nearest listed base
// class; -1 for a class that is not listed.
int listedClassLevel(const QObject *object)
{
    ReachableClasses &classes = reachableClasses();
    QReadLocker locker(&classes.lock);
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        const auto it = classes.levels.constFind(meta);
        if (it != classes.levels.constEnd())
            return it.value();
    }
    return -1;
}

// ---- the helper's own slots below trustedLevel ------------------------------------------

// The functions of "scriptHelper" a script below trustedLevel calls: the
// helper's rows of the level table listed below it (scriptslotlevels.cpp).
const QStringList &belowTrustSlotList()
{
    static const QStringList names = [] {
        QStringList listed;
        for (const QByteArray &name : ScriptSlotLevels::methodNames(&ScriptHelper::staticMetaObject))
            if (ScriptSlotLevels::callLevel(&ScriptHelper::staticMetaObject, name) < ScriptHelper::trustedLevel)
                listed.append(QString::fromLatin1(name));
        return listed;
    }();
    return names;
}

// ---- the conversions every engine carries -------------------------------------------------

// The pointer types of QObject classes Qt knows, in the order they were
// found; each has a place in the table of typed conversions below.
struct ObjectTypes
{
    QMutex mutex;
    std::vector<int> ids;
    int nextToScan = QMetaType::User;
    bool overflowLogged = false;
};

ObjectTypes &objectTypes()
{
    static ObjectTypes types;
    return types;
}

constexpr std::size_t typedConversions = 4096;

int objectTypeAt(std::size_t index)
{
    ObjectTypes &types = objectTypes();
    QMutexLocker locker(&types.mutex);
    return index < types.ids.size() ? types.ids[index] : 0;
}

QScriptValue objectToScript(QScriptEngine *engine, const void *value)
{
    return ScriptHelper::wrapObject(engine, *reinterpret_cast<QObject *const *>(value));
}

void scriptToObject(const QScriptValue &value, void *out)
{
    *reinterpret_cast<QObject **>(out) = value.toQObject();
}

// A script value passed for a parameter of a QObject class's pointer type:
// the object when it is of that class, null otherwise.
template <std::size_t N>
void scriptToTypedObject(const QScriptValue &value, void *out)
{
    QObject *object = value.toQObject();
    const QMetaObject *type = QMetaType::metaObjectForType(objectTypeAt(N));
    *reinterpret_cast<QObject **>(out) = object && type && object->metaObject()->inherits(type) ? object : nullptr;
}

template <std::size_t... N>
constexpr std::array<QScriptEngine::DemarshalFunction, sizeof...(N)> typedTable(std::index_sequence<N...>)
{
    return {{&scriptToTypedObject<N>...}};
}

const std::array<QScriptEngine::DemarshalFunction, typedConversions> &typedFromScript()
{
    static const auto table = typedTable(std::make_index_sequence<typedConversions>());
    return table;
}

// Looks for pointer types registered since the last look; the count known.
std::size_t scanObjectTypes()
{
    ObjectTypes &types = objectTypes();
    QMutexLocker locker(&types.mutex);
    while (QMetaType::isRegistered(types.nextToScan)) {
        if (QMetaType::typeFlags(types.nextToScan) & QMetaType::PointerToQObject)
            types.ids.push_back(types.nextToScan);
        ++types.nextToScan;
    }
    return types.ids.size();
}

constexpr const char *guardedTypesProperty = "zvGuardedObjectTypes";

} // namespace

void ScriptHelper::registerReachable(const QMetaObject *objectClass, int minimumLevel)
{
    if (!objectClass)
        return;
    ReachableClasses &classes = reachableClasses();
    QWriteLocker locker(&classes.lock);
    classes.levels.insert(objectClass, minimumLevel);
}

const QStringList &ScriptHelper::slotsBelowTrust()
{
    return belowTrustSlotList();
}

int ScriptHelper::reachLevel(const QObject *object) const
{
    if (!object || qobject_cast<const ScriptHelper *>(object))
        return 0;
    int level = -1;
    for (auto it = modules.constBegin(); it != modules.constEnd(); ++it)
        if (it.value().data() == object)
            level = std::max(level, moduleMinimumLevels.value(it.key(), trustedLevel));
    if (level >= 0)
        return level;
    level = listedClassLevel(object);
    if (level < 0)
        return int(trustedLevel);
    // An instance of a listed class may ask more than its class: the one
    // it names itself (a data unit the program made for its own use).
    const QVariant own = object->property(reachLevelProperty);
    return own.isValid() ? std::max(level, own.toInt()) : level;
}

QList<const QMetaObject *> ScriptHelper::classesBelowTrust() const
{
    QList<const QMetaObject *> found{metaObject()};
    for (auto it = modules.constBegin(); it != modules.constEnd(); ++it)
        if (it.value() && moduleMinimumLevels.value(it.key(), trustedLevel) < trustedLevel
            && !found.contains(it.value()->metaObject()))
            found.append(it.value()->metaObject());
    ReachableClasses &classes = reachableClasses();
    QReadLocker locker(&classes.lock);
    for (auto it = classes.levels.constBegin(); it != classes.levels.constEnd(); ++it)
        if (it.value() < trustedLevel && !found.contains(it.key()))
            found.append(it.key());
    return found;
}

void ScriptHelper::guardObjectConversions(QScriptEngine *engine)
{
    if (!engine)
        return;
    const std::size_t known = scanObjectTypes();
    const QVariant installedValue = engine->property(guardedTypesProperty);
    std::size_t installed = installedValue.isValid() ? installedValue.toULongLong() : 0;
    if (!installedValue.isValid())
        qScriptRegisterMetaType_helper(engine, QMetaType::QObjectStar, objectToScript, scriptToObject,
                                       engine->defaultPrototype(QMetaType::QObjectStar));
    else if (installed == known)
        return;
    const auto &table = typedFromScript();
    for (; installed < known; ++installed) {
        if (installed >= table.size()) {
            ObjectTypes &types = objectTypes();
            QMutexLocker locker(&types.mutex);
            if (!types.overflowLogged)
                ZV_LOG(Log::ErrorMessages) << "ScriptHelper::More QObject pointer types than conversions:"
                                           << types.ids.size();
            types.overflowLogged = true;
            break;
        }
        const int id = objectTypeAt(installed);
        qScriptRegisterMetaType_helper(engine, id, objectToScript, table[installed], engine->defaultPrototype(id));
    }
    engine->setProperty(guardedTypesProperty, qulonglong(installed));

    if (!installedValue.isValid()) {
        // The object prototype's own ways to the children of an object.
        QScriptValue prototype = engine->newQObject(zvscript::helper(), QScriptEngine::QtOwnership).prototype();
        prototype.setProperty(QStringLiteral("findChild"), engine->newFunction(
            [](QScriptContext *context, QScriptEngine *e) -> QScriptValue {
                QObject *object = context->thisObject().toQObject();
                if (!object)
                    return context->throwError(QScriptContext::TypeError,
                                               QStringLiteral("QObject.prototype.findChild: not a QObject"));
                const QString name = context->argumentCount() > 0 ? context->argument(0).toString() : QString();
                return wrapObject(e, object->findChild<QObject *>(name));
            }), QScriptValue::SkipInEnumeration);
        prototype.setProperty(QStringLiteral("findChildren"), engine->newFunction(
            [](QScriptContext *context, QScriptEngine *e) -> QScriptValue {
                QObject *object = context->thisObject().toQObject();
                if (!object)
                    return context->throwError(QScriptContext::TypeError,
                                               QStringLiteral("QObject.prototype.findChildren: not a QObject"));
                QList<QObject *> found;
                const QScriptValue pattern = context->argumentCount() > 0 ? context->argument(0) : QScriptValue();
                if (pattern.isRegExp()) {
                    const QRegExp script = pattern.toRegExp();
                    found = object->findChildren<QObject *>(QRegularExpression(
                        script.pattern(), script.caseSensitivity() == Qt::CaseInsensitive
                                              ? QRegularExpression::CaseInsensitiveOption
                                              : QRegularExpression::NoPatternOption));
                }
                else
                    found = object->findChildren<QObject *>(
                        pattern.isValid() && !pattern.isUndefined() ? pattern.toString() : QString());
                QScriptValue list = e->newArray();
                quint32 index = 0;
                for (QObject *child : found) {
                    const QScriptValue wrapped = wrapObject(e, child);
                    if (wrapped.isQObject())
                        list.setProperty(index++, wrapped);
                }
                return list;
            }), QScriptValue::SkipInEnumeration);
    }
}

QScriptValue ScriptHelper::wrapObject(QScriptEngine *engine, QObject *object)
{
    if (!engine)
        return QScriptValue();
    if (!object)
        return engine->nullValue();
    const int level = callerLevel(engine);
    // Nothing asks for more than the full level.
    if (level >= fullLevel)
        return engine->newQObject(object, QScriptEngine::QtOwnership);
    if (auto *helperObject = qobject_cast<ScriptHelper *>(object))
        return level >= trustedLevel ? ScriptSlotLevels::wrap(engine, helperObject)
                                     : ScriptSlotLevels::helperFace(engine, helperObject);
    // A type registered since the engine was made gets its conversion
    // before the next value of it comes through.
    guardObjectConversions(engine);
    // The signals and invokables a class declares itself pass no gate: its
    // objects go only where all of them may be used.
    const int needed = std::max(scriptHelper ? scriptHelper->reachLevel(object) : int(trustedLevel),
                                ScriptSlotLevels::ownMethodsLevel(object->metaObject()));
    if (level < needed) {
        ZV_LOG(Log::ErrorMessages) << "ScriptHelper::object" << object->metaObject()->className()
                                   << object->objectName() << "refused at script level" << level << "(needs"
                                   << needed << ")";
        return engine->nullValue();
    }
    // Every call of its methods is judged by the level table.
    return ScriptSlotLevels::wrap(engine, object);
}

void ScriptHelper::refreshHelperGlobal(QScriptEngine *engine)
{
    if (!engine)
        return;
    QScriptValue global = engine->globalObject();
    const QString name = QLatin1String(zv::scriptHelperGlobalName);
    if (global.property(name).isValid())
        global.setProperty(name, wrapObject(engine, zvscript::helper()));
}
