#include "objects/objectbase.h"

#include "objectguihelper/objectguihelper.h"
#include "objects/objectscriptproperty.h"

#include "log.h"
#include "objecttemplateproperties.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QMetaMethod>
#include <QScriptEngine>
#include <QSet>


namespace {

const QChar keySeparator = QLatin1Char('#');

// The method text handed to an execScript slot, chosen by the ending of the
// signal that runs the script.
const char *const scriptSlotEndings[][2] = {
    {"(QString)", "1execScript(QString)"},
    {"(QString,bool)", "1execScript(QString,bool)"},
    {"(QString,QVariantMap,QVariantMap)", "1execScript(QString,QVariantMap,QVariantMap)"},
    {"(QVariantMap)", "1execScript(QVariantMap)"},
    {"(QVariant)", "1execScript(QVariant)"},
    {"(QVariantMap,int,bool)", "1execScript(QVariantMap,int,bool)"},
    {"(QVariantList)", "1execScript(QVariantList)"},
    {"(QVariantList,QVariantMap)", "1execScript(QVariantList,QVariantMap)"},
    {"(int,QVariant)", "1execScript(int,QVariant)"},
    {"(int,int,QVariant)", "1execScript(int,int,QVariant)"},
    {"(QObject*)", "1execScript(QObject*)"},
    {"(bool)", "1execScript(bool)"},
    {"(bool*)", "1execScript(bool*)"},
    {"(int)", "1execScript(int)"},
    {"(int,int)", "1execScript(int,int)"},
    {"(ObjectWidget*)", "1execScript(ObjectWidget*)"},
    {"(ObjectWidget*,bool)", "1execScript(ObjectWidget*,bool)"},
    {"(ObjectWidget*,bool,QVariantMap)", "1execScript(ObjectWidget*,bool,QVariantMap)"},
    {"(DBSerial)", "1execScript(DBSerial)"},
    {"(DBSerial,int)", "1execScript(DBSerial,int)"}};

// Virtual signals being resolved on this thread: a route that comes back to
// one of them is a cycle and ends there.
QSet<QString> &resolvingNames()
{
    static thread_local QSet<QString> names;
    return names;
}

QString resolvingKey(const ObjectBase *object, const QString &name)
{
    return QStringLiteral("%1/%2").arg(quintptr(object)).arg(name);
}

bool hasSeparator(const QString &text)
{
    return text.contains(keySeparator);
}

} // namespace

// ---- keys ----------------------------------------------------------------------------------

QString ObjectBase::removeSpaces(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char(' '));
    return result;
}

// Spaces are taken out of names and signatures only; the handler properties
// are kept beside the key (handlerPropertiesByKey) and reach the handler as
// they were written.
QString ObjectBase::makeCallKey(const QString &callObjectName, const QString &call)
{
    return removeSpaces(callObjectName) + keySeparator + removeSpaces(call);
}

QString ObjectBase::makeHandlerKey(const QString &handlerObjectName, const QString &scriptFileName,
                                   const QString &handler, const QVariantMap &handlerProperties)
{
    return removeSpaces(handlerObjectName) + keySeparator + removeSpaces(scriptFileName) + keySeparator
        + removeSpaces(handler) + keySeparator + removeSpaces(systemUtils->variantMapToJson(handlerProperties, true));
}

QString ObjectBase::DirectCall::getCallKey() const
{
    return makeCallKey(object ? object->objectName() : QStringLiteral("direct"), signature);
}

QString ObjectBase::DirectHandler::getHandlerKey() const
{
    return removeSpaces(object ? object->objectName() : QStringLiteral("direct")) + keySeparator + keySeparator
        + removeSpaces(signature) + keySeparator;
}

QVariantMap ObjectBase::getHandlerProperties(const QString &handlerKey) const
{
    return handlerPropertiesByKey.value(handlerKey);
}

// ---- adding --------------------------------------------------------------------------------

void ObjectBase::addHandlerPair(const QString &callKey, const QString &handlerKey, const char *logText)
{
    ZV_LOG(Log::Objects) << logText << callKey << handlerKey;
    callHandlers.insert(callKey, handlerKey);
    parsedCallHandlersValid = false;
}

void ObjectBase::addCallHandler(const QString &call, const QString &callObjectName, const QString &handler,
                                const QString &handlerObjectName, const QVariantMap &handlerProperties,
                                const QString &handlerScriptFileName)
{
    // The key format has no escape: a "#" in a name would be read back at
    // the wrong place, so such a call handler is refused.
    if (hasSeparator(call) || hasSeparator(callObjectName) || hasSeparator(handler)
        || hasSeparator(handlerObjectName) || hasSeparator(handlerScriptFileName)) {
        ZV_LOG(Log::ErrorMessages) << "ObjectBase::Call handler refused, \"#\" in a name" << call << callObjectName
                                   << handler << handlerObjectName;
        return;
    }
    if (!handlerScriptFileName.isEmpty())
        addScriptProperty(handler, handlerScriptFileName);
    const QString callKey = makeCallKey(callObjectName.isEmpty() ? getObjectName() : callObjectName, call);
    const QString handlerKey = makeHandlerKey(handlerObjectName.isEmpty() ? getObjectName() : handlerObjectName,
                                              handlerScriptFileName, handler, handlerProperties);
    if (callHandlers.contains(callKey, handlerKey))
        return;
    handlerPropertiesByKey.insert(handlerKey, handlerProperties);
    addHandlerPair(callKey, handlerKey, "ObjectBase::Add call with handler");
}

void ObjectBase::addCallHandler(const QString &call, const QString &callObjectName, const QString &handlerSignature,
                                QObject *handlerObject)
{
    if (hasSeparator(call) || hasSeparator(callObjectName) || hasSeparator(handlerSignature))
        return;
    const QString callKey = makeCallKey(callObjectName.isEmpty() ? getObjectName() : callObjectName, call);
    const DirectHandler direct(handlerSignature, handlerObject);
    const QString handlerKey = direct.getHandlerKey();
    if (callHandlers.contains(callKey, handlerKey))
        return;
    directHandlers.insert(handlerKey, direct);
    addHandlerPair(callKey, handlerKey, "ObjectBase::Add call with direct handler");
}

void ObjectBase::addCallHandler(const QString &callSignature, QObject *callObject, const QString &handler,
                                const QString &handlerObjectName, const QVariantMap &handlerProperties,
                                const QString &handlerScriptFileName)
{
    if (hasSeparator(callSignature) || hasSeparator(handler) || hasSeparator(handlerObjectName)
        || hasSeparator(handlerScriptFileName))
        return;
    if (!handlerScriptFileName.isEmpty())
        addScriptProperty(handler, handlerScriptFileName);
    const DirectCall direct(callSignature, callObject);
    const QString callKey = direct.getCallKey();
    const QString handlerKey = makeHandlerKey(handlerObjectName.isEmpty() ? getObjectName() : handlerObjectName,
                                              handlerScriptFileName, handler, handlerProperties);
    if (callHandlers.contains(callKey, handlerKey))
        return;
    directCalls.insert(callKey, direct);
    handlerPropertiesByKey.insert(handlerKey, handlerProperties);
    addHandlerPair(callKey, handlerKey, "ObjectBase::Add direct call with handler");
}

QMultiMap<QString, QString> ObjectBase::getCallHandlers() const
{
    return callHandlers;
}

const QVector<ObjectBase::ParsedCall> &ObjectBase::getParsedCallHandlers() const
{
    if (parsedCallHandlersValid)
        return parsedCallHandlers;
    parsedCallHandlers.clear();
    for (auto it = callHandlers.cbegin(); it != callHandlers.cend();) {
        ParsedCall parsed;
        parsed.callKey = it.key();
        parsed.callObjectName = parsed.callKey.section(keySeparator, 0, 0);
        parsed.call = parsed.callKey.section(keySeparator, 1, 1);
        // QMultiMap::values(key): the handler added last comes first.
        const auto end = callHandlers.upperBound(parsed.callKey);
        for (; it != end; ++it) {
            const QString &handlerKey = it.value();
            parsed.handlers.append(ParsedHandler{handlerKey, handlerKey.section(keySeparator, 0, 0),
                                                  handlerKey.section(keySeparator, 2, 2)});
        }
        parsedCallHandlers.append(parsed);
    }
    parsedCallHandlersValid = true;
    return parsedCallHandlers;
}

// ---- connecting ----------------------------------------------------------------------------

void ObjectBase::connectCallHandler(const QString &signal, QObject *sender, const QString &method, QObject *receiver)
{
    if (signal.isEmpty() || method.isEmpty() || !sender || !receiver)
        return;
    ZV_LOG(Log::Objects) << "ObjectBase::Connect"
                         << "call" << signal << sender << "handler" << method << receiver;
    const QByteArray signalText = signal.toLatin1();
    const QByteArray methodText = method.toLatin1();
    QObject::disconnect(sender, signalText.constData(), receiver, methodText.constData());
    QObject::connect(sender, signalText.constData(), receiver, methodText.constData(), Qt::DirectConnection);
}

void ObjectBase::disconnectCallHandler(const QString &signal, QObject *sender, const QString &method,
                                       QObject *receiver)
{
    if (signal.isEmpty() || method.isEmpty() || !sender || !receiver)
        return;
    ZV_LOG(Log::Objects) << "ObjectBase::Disconnect"
                         << "call" << signal << sender << "handler" << method << receiver;
    QObject::disconnect(sender, signal.toLatin1().constData(), receiver, method.toLatin1().constData());
}

// A connection made once is not made again while the objects it joined
// live; when one of them was deleted (a rebuilt part of a form), the entry
// is dropped and the handler is connected to the new objects.
bool ObjectBase::isConnectionMade(const QString &connectionKey)
{
    const auto made = connectionObjects.constFind(connectionKey);
    if (made == connectionObjects.cend())
        return false;
    for (const QPointer<QObject> &object : made.value()) {
        if (!object) {
            connections.removeAll(connectionKey);
            connectionObjects.remove(connectionKey);
            return false;
        }
    }
    return true;
}

void ObjectBase::connectCallHandlers(bool connectChildObjectsCallHandlers)
{
    if (!getRootObject())
        return;
    if (connectChildObjectsCallHandlers) {
        const QList<ObjectBasePointer> snapshot = childObjects;
        for (const ObjectBasePointer &child : snapshot) {
            if (child)
                child->connectCallHandlers(true);
        }
    }
    // The keys hold the names without their spaces: the objects are found
    // by their names compared so as well (generated forms name their data
    // source and controller after an alias that may hold spaces).
    const QString ownName = removeSpaces(getObjectName());
    const auto bySpacelessName = [](ObjectBase *scope, const QString &name) -> ObjectBase * {
        if (!scope)
            return nullptr;
        if (removeSpaces(scope->getObjectName()) == name)
            return scope;
        for (const ObjectBasePointer &object : scope->getAllChildObjects()) {
            if (object && removeSpaces(object->getObjectName()) == name)
                return object.data();
        }
        return nullptr;
    };
    QHash<QString, QList<ObjectBasePointer>> handlerObjects;
    // A copy: connecting may add call handlers to this object.
    const QVector<ParsedCall> parsedCalls = getParsedCallHandlers();
    for (const ParsedCall &parsedCall : parsedCalls) {
        const QString &callKey = parsedCall.callKey;
        QString callObjectName = parsedCall.callObjectName;
        const QString &call = parsedCall.call;
        if (callObjectName.isEmpty())
            callObjectName = ownName;
        ObjectBase *sender = this;
        const bool isDirectCall = directCalls.contains(callKey);
        if (!isDirectCall && callObjectName != ownName) {
            ObjectBase *component = getComponentObject();
            sender = component ? component->findObjectInAllChildObjects(callObjectName, QStringLiteral("*"),
                                                                         QStringLiteral("."))
                               : nullptr;
            if (!sender)
                sender = bySpacelessName(component, callObjectName);
            if (!sender) {
                // One name that cannot be found must not leave the call
                // handlers after it unconnected.
                ZV_LOG(Log::Objects) << "ObjectBase::Can't connect"
                                     << "call" << call << callObjectName << " - call object not found";
                continue;
            }
        }
        for (const ParsedHandler &parsedHandler : parsedCall.handlers) {
            const QString &handlerKey = parsedHandler.handlerKey;
            QString handlerObjectName = parsedHandler.handlerObjectName;
            const QString &handler = parsedHandler.handler;
            const QVariantMap handlerProperties = handlerPropertiesByKey.value(handlerKey);
            if (handlerObjectName.isEmpty())
                handlerObjectName = ownName;
            const QString connectionKey =
                QStringLiteral("%1.%2->%3.%4").arg(callObjectName, callKey, handlerObjectName, handlerKey);
            if (isConnectionMade(connectionKey))
                continue;
            bool connected = false;
            QList<QPointer<QObject>> joined;
            if (directHandlers.contains(handlerKey)) {
                const DirectHandler direct = directHandlers.value(handlerKey);
                if (!direct.object || direct.signature.isEmpty())
                    continue;
                if (isDirectCall) {
                    const DirectCall directCall = directCalls.value(callKey);
                    if (directCall.object && !directCall.signature.isEmpty()) {
                        connectCallHandler(directCall.signature, directCall.object, direct.signature, direct.object);
                        joined << directCall.object << direct.object;
                        connected = true;
                    }
                } else {
                    const auto calls = sender->getCalls(call, sender);
                    for (auto it = calls.cbegin(); it != calls.cend(); ++it) {
                        for (const QString &signal : it.value()) {
                            connectCallHandler(signal, it.key().data(), direct.signature, direct.object);
                            joined << it.key().data() << direct.object;
                            connected = true;
                        }
                    }
                }
            } else {
                if (!handlerObjects.contains(handlerObjectName)) {
                    QList<ObjectBasePointer> found;
                    if (ObjectBase *object = findObjectInTree(handlerObjectName, QStringLiteral("*")))
                        found.append(object);
                    else if (ObjectBase *object = bySpacelessName(getRootObject(), handlerObjectName))
                        found.append(object);
                    if (found.isEmpty() && getRootObject()) {
                        for (const ObjectBasePointer &object : getRootObject()->getAllChildObjects()) {
                            if (!object)
                                continue;
                            const auto container = findPropertyAs<ObjectQVariantProperty>(
                                object->getAllProperties(), QStringLiteral("containterObjectName"));
                            if (container && container->value.toString() == handlerObjectName)
                                found.append(object);
                        }
                    }
                    handlerObjects.insert(handlerObjectName, found);
                    if (found.isEmpty())
                        ZV_LOG(Log::Objects) << "ObjectBase::Can't connect"
                                             << "call" << call << callObjectName << "handler" << handler
                                             << handlerObjectName << " - handler object not found";
                }
                const QList<ObjectBasePointer> receivers = handlerObjects.value(handlerObjectName);
                for (const ObjectBasePointer &handling : receivers) {
                    if (!handling || !handling->hasHandler(handler))
                        continue;
                    QMap<QPointer<ObjectBase>, QStringList> calls;
                    QList<QPair<QObject *, QString>> signalList;
                    if (!isDirectCall) {
                        calls = sender->getCalls(call, sender);
                        for (auto it = calls.cbegin(); it != calls.cend(); ++it) {
                            for (const QString &signal : it.value())
                                signalList.append(qMakePair(static_cast<QObject *>(it.key().data()), signal));
                        }
                    } else {
                        const DirectCall directCall = directCalls.value(callKey);
                        if (directCall.object && !directCall.signature.isEmpty())
                            signalList.append(qMakePair(directCall.object, directCall.signature));
                    }
                    for (const auto &pair : signalList) {
                        QString method;
                        QObject *receiver = handling->getHandler(handler, method, handlerProperties, pair.second,
                                                                 pair.first);
                        if (receiver && !method.isEmpty()) {
                            connectCallHandler(pair.second, pair.first, method, receiver);
                            joined << pair.first << receiver;
                            connected = true;
                        }
                    }
                }
            }
            if (connected) {
                connections.append(connectionKey);
                connectionObjects.insert(connectionKey, joined);
            }
        }
    }
}

// ---- resolving handlers ------------------------------------------------------------------------

bool ObjectBase::hasHandler(const QString &handler)
{
    return !slotText(handler).isEmpty() || !signalText(handler).isEmpty() || getScripts().contains(handler);
}

QObject *ObjectBase::getHandler(const QString &handler, QString &method, const QVariantMap &handlerProperties,
                                const QString &callSignature, QObject *sender)
{
    const QString slot = slotText(handler);
    if (!slot.isEmpty()) {
        method = slot;
        return this;
    }
    const QString signal = signalText(handler);
    if (!signal.isEmpty()) {
        method = signal;
        return this;
    }
    const QMap<QString, ObjectScriptPropertyPointer> scriptMap = getScripts();
    if (scriptMap.contains(handler)) {
        ObjectScriptPropertyPointer script = scriptMap.value(handler);
        method = QStringLiteral("1execScript()");
        const QString signature = removeSpaces(callSignature);
        for (const auto &row : scriptSlotEndings) {
            if (signature.endsWith(QLatin1String(row[0]))) {
                method = QLatin1String(row[1]);
                break;
            }
        }
        if (sender) {
            // The entry goes with its sender, so that an object made later
            // at the same address does not inherit it.
            if (!script->senderHandlerProperties.contains(sender)) {
                QPointer<ObjectScriptProperty> guarded(script.data());
                QObject::connect(sender, &QObject::destroyed, script.data(), [guarded, sender] {
                    if (guarded)
                        guarded->senderHandlerProperties.remove(sender);
                });
            }
            QVariantMap entry = script->senderHandlerProperties.value(sender);
            QString signal = signature;
            if (!signal.startsWith(QLatin1Char('2')))
                signal.prepend(QLatin1Char('2'));
            entry.insert(signal, handlerProperties);
            script->senderHandlerProperties.insert(sender, entry);
        }
        return script.data();
    }
    return this;
}

void ObjectBase::execHandler(const QString &handler)
{
    QString method;
    QObject *receiver = getHandler(handler, method, QVariantMap(), QString(), nullptr);
    if (receiver && !method.isEmpty())
        systemUtils->execMethod(receiver, method, QGenericReturnArgument());
}

QVariant ObjectBase::execHandlerWithResult(const QString &handler)
{
    QString method;
    QVariant result;
    QObject *receiver = getHandler(handler, method, QVariantMap(), QString(), nullptr);
    if (receiver && !method.isEmpty())
        systemUtils->execMethod(receiver, method, Q_RETURN_ARG(QVariant, result));
    return result;
}

// ---- virtual signals -----------------------------------------------------------------------

QMap<QPointer<ObjectBase>, QStringList> ObjectBase::getCalls(const QString &call, ObjectBase *requester)
{
    QMap<QPointer<ObjectBase>, QStringList> result;
    const QString signal = signalText(call);
    if (!signal.isEmpty()) {
        result.insert(QPointer<ObjectBase>(requester), QStringList{signal});
        return result;
    }
    if (!getVirtualSignals().contains(call))
        return result;
    ObjectBase *scope = getComponentObject();
    if (!scope)
        scope = this;
    const auto found = scope->findVirtualSignalCalls(call, requester);
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        QStringList &list = result[it.key()];
        for (const QString &signal : it.value()) {
            if (!list.contains(signal))
                list.append(signal);
        }
    }
    return result;
}

namespace {

// Every call key of the objects of a scope (the scope itself first, then its
// descendants) that the filter takes (given the holder, the parsed call and
// its object name, the holder's own where the key names none), with its
// sender resolved; a sender that cannot be found is passed over, the keys
// after it are not. The filter comes first, so that only the calls wanted
// have their senders looked up.
template<class Filter, class Visit>
void forEachCallOfScope(ObjectBase *scope, Filter wanted, Visit visit)
{
    const QList<ObjectBasePointer> walk = scope->getAllChildObjects();
    for (const ObjectBasePointer &object : walk) {
        if (!object)
            continue;
        const QString holderName = object->getObjectName();
        // A copy: a visit may add call handlers to the holder.
        const QVector<ObjectBase::ParsedCall> calls = object->getParsedCallHandlers();
        for (const ObjectBase::ParsedCall &parsed : calls) {
            const QString &callObjectName = parsed.callObjectName.isEmpty() ? holderName : parsed.callObjectName;
            if (!wanted(object.data(), parsed, callObjectName))
                continue;
            ObjectBase *sender = object.data();
            if (callObjectName != holderName) {
                ObjectBase *component = object->getComponentObject();
                sender = component ? component->findObjectInAllChildObjects(callObjectName, QStringLiteral("*"),
                                                                             QStringLiteral("."))
                                   : nullptr;
                if (!sender)
                    continue;
            }
            visit(object.data(), parsed, callObjectName, sender);
        }
    }
}

// The handler's object name of a parsed handler (empty: the holder's).
const QString &handlerObjectOf(const ObjectBase::ParsedHandler &handler, const QString &holderName)
{
    return handler.handlerObjectName.isEmpty() ? holderName : handler.handlerObjectName;
}

} // namespace

QMap<QPointer<ObjectBase>, QStringList> ObjectBase::findVirtualSignalCalls(const QString &name,
                                                                           ObjectBase *requester)
{
    QMap<QPointer<ObjectBase>, QStringList> result;
    if (!requester)
        return result;
    const QString guardKey = resolvingKey(requester, name);
    if (resolvingNames().contains(guardKey)) {
        ZV_LOG(Log::ErrorMessages) << "ObjectBase::Virtual signal routed in a cycle" << name;
        return result;
    }
    resolvingNames().insert(guardKey);
    const QString componentName = requester->getObjectName();
    const auto handledHere = [&](const ObjectBase::ParsedHandler &handler, const QString &holderName) {
        return handler.handler == name && handlerObjectOf(handler, holderName) == componentName;
    };
    forEachCallOfScope(
        this,
        [&](ObjectBase *holder, const ObjectBase::ParsedCall &parsed, const QString &) {
            const QString holderName = holder->getObjectName();
            for (const ObjectBase::ParsedHandler &handler : parsed.handlers) {
                if (handledHere(handler, holderName))
                    return true;
            }
            return false;
        },
        [&](ObjectBase *holder, const ObjectBase::ParsedCall &parsed, const QString &, ObjectBase *sender) {
            const QString holderName = holder->getObjectName();
            for (const ObjectBase::ParsedHandler &handler : parsed.handlers) {
                if (!handledHere(handler, holderName))
                    continue;
                const auto calls = sender->getCalls(parsed.call, sender);
                for (auto it = calls.cbegin(); it != calls.cend(); ++it) {
                    QStringList &list = result[it.key()];
                    for (const QString &signal : it.value()) {
                        if (!list.contains(signal))
                            list.append(signal);
                    }
                }
            }
        });
    resolvingNames().remove(guardKey);
    return result;
}

QMap<QObject *, QStringList> ObjectBase::findVirtualSignalHandlers(const QString &name, ObjectBase *requester)
{
    QMap<QObject *, QStringList> result;
    if (!requester)
        return result;
    const QString componentName = requester->getObjectName();
    forEachCallOfScope(
        this,
        [&](ObjectBase *, const ObjectBase::ParsedCall &parsed, const QString &callObjectName) {
            return parsed.call == name && callObjectName == componentName;
        },
        [&](ObjectBase *holder, const ObjectBase::ParsedCall &parsed, const QString &, ObjectBase *sender) {
            const QString holderName = holder->getObjectName();
            for (const ObjectBase::ParsedHandler &parsedHandler : parsed.handlers) {
                const QString &handlerObjectName = handlerObjectOf(parsedHandler, holderName);
                ObjectBase *handling = holder;
                if (handlerObjectName != holderName) {
                    ObjectBase *component = holder->getComponentObject();
                    handling = component ? component->findObjectInAllChildObjects(
                                               handlerObjectName, QStringLiteral("*"), QStringLiteral("."))
                                         : nullptr;
                    if (!handling)
                        continue;
                }
                if (!handling->hasHandler(parsedHandler.handler))
                    continue;
                QString method;
                QObject *receiver = handling->getHandler(parsedHandler.handler, method,
                                                         holder->getHandlerProperties(parsedHandler.handlerKey), name,
                                                         sender);
                result[receiver].append(method);
            }
        });
    return result;
}

void ObjectBase::connectVirtualSignal(const QString &name, QObject *receiver, const QString &method)
{
    const auto calls = getCalls(removeSpaces(name), this);
    for (auto it = calls.cbegin(); it != calls.cend(); ++it) {
        for (const QString &signal : it.value())
            connectCallHandler(signal, it.key().data(), method, receiver);
    }
}

void ObjectBase::disconnectVirtualSignal(const QString &name, QObject *receiver, const QString &method)
{
    const auto calls = getCalls(removeSpaces(name), this);
    for (auto it = calls.cbegin(); it != calls.cend(); ++it) {
        for (const QString &signal : it.value())
            disconnectCallHandler(signal, it.key().data(), method, receiver);
    }
}

void ObjectBase::connectToVirtualSignal(const QString &name, QObject *sender, const QString &signal)
{
    ObjectBase *scope = getComponentObject();
    if (!scope)
        scope = this;
    const auto handlers = scope->findVirtualSignalHandlers(removeSpaces(name), this);
    for (auto it = handlers.cbegin(); it != handlers.cend(); ++it) {
        for (const QString &method : it.value())
            connectCallHandler(signal, sender, method, it.key());
    }
}

// ---- signals, slots and scripts ------------------------------------------------------------------

namespace {

// The methods of one type of a class by their signatures without spaces
// (their indexes; of two alike, the subclass's), read once per class (GUI
// thread only): a handler or a call is looked up there without the maps of
// every signature as texts.
const QHash<QByteArray, int> &methodIndex(const QMetaObject *meta, QMetaMethod::MethodType type)
{
    static QHash<QPair<const QMetaObject *, int>, QHash<QByteArray, int>> byClass;
    const QPair<const QMetaObject *, int> key(meta, int(type));
    const auto known = byClass.constFind(key);
    if (known != byClass.cend())
        return known.value();
    QHash<QByteArray, int> &index = byClass[key];
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != type)
            continue;
        QByteArray signature = method.methodSignature();
        if (signature.contains(' '))
            signature.replace(' ', QByteArray());
        index.insert(signature, i);
    }
    return index;
}

// The slots or signals of a class as texts (their signatures without
// spaces to "1" or "2" and the signature), made once per class from its
// index (GUI thread only) and shared by its objects.
QMap<QString, QString> readMethods(const QObject *object, QMetaMethod::MethodType type, const char *prefix)
{
    static QHash<QPair<const QMetaObject *, int>, QMap<QString, QString>> byClass;
    const QMetaObject *meta = object->metaObject();
    const QPair<const QMetaObject *, int> key(meta, int(type));
    const auto known = byClass.constFind(key);
    if (known != byClass.cend())
        return known.value();
    QMap<QString, QString> &result = byClass[key];
    const QHash<QByteArray, int> &index = methodIndex(meta, type);
    for (auto it = index.cbegin(); it != index.cend(); ++it)
        result.insert(QString::fromLatin1(it.key()),
                      QLatin1String(prefix) + QString::fromLatin1(meta->method(it.value()).methodSignature()));
    return result;
}

// The method text ("1" or "2" and the signature) of a name without spaces
// among the class's methods of that type; empty when it has none.
QString methodText(const QObject *object, QMetaMethod::MethodType type, const char *prefix, const QString &name)
{
    for (const QChar c : name) {
        if (c.unicode() > 127)
            return QString();
    }
    const QMetaObject *meta = object->metaObject();
    const QHash<QByteArray, int> &index = methodIndex(meta, type);
    const auto found = index.constFind(name.toLatin1());
    if (found == index.cend())
        return QString();
    return QLatin1String(prefix) + QString::fromLatin1(meta->method(found.value()).methodSignature());
}

// A map read once and then served from its cache.
template<class Map, class Read>
const Map &cachedMap(Map &map, bool &read, Read reader)
{
    if (!read) {
        map = reader();
        read = true;
    }
    return map;
}

} // namespace

QString ObjectBase::readSignal(QObject *object, int index)
{
    if (!object || index < 0)
        return QString();
    const QMetaMethod method = object->metaObject()->method(index);
    if (method.methodType() != QMetaMethod::Signal)
        return QString();
    return QLatin1Char('2') + QString::fromLatin1(method.methodSignature());
}

QMap<QString, QString> ObjectBase::readSlots() const
{
    return readMethods(this, QMetaMethod::Slot, "1");
}

QMap<QString, QString> ObjectBase::readSignals() const
{
    return readMethods(this, QMetaMethod::Signal, "2");
}

QMap<QString, QString> ObjectBase::readVirtualSignals() const
{
    QMap<QString, QString> result;
    for (const QSharedPointer<ObjectSignalProperty> &signal : signalProperties) {
        if (!signal)
            continue;
        const QString name = removeSpaces(signal->name);
        result.insert(name, name);
    }
    return result;
}

QMap<QString, ObjectScriptPropertyPointer> ObjectBase::readScripts() const
{
    QMap<QString, ObjectScriptPropertyPointer> result;
    for (const ObjectScriptPropertyPointer &script : scriptProperties) {
        if (script)
            result.insert(removeSpaces(script->name), script);
    }
    return result;
}

QString ObjectBase::slotText(const QString &name) const
{
    return methodText(this, QMetaMethod::Slot, "1", name);
}

QString ObjectBase::signalText(const QString &name) const
{
    return methodText(this, QMetaMethod::Signal, "2", name);
}

QMap<QString, QString> ObjectBase::getSlots()
{
    return cachedMap(slotsMap, slotsRead, [this] { return readSlots(); });
}

QMap<QString, QString> ObjectBase::getSignals()
{
    return cachedMap(signalsMap, signalsRead, [this] { return readSignals(); });
}

QMap<QString, QString> ObjectBase::getVirtualSignals()
{
    return cachedMap(virtualSignalsMap, virtualSignalsRead, [this] { return readVirtualSignals(); });
}

QMap<QString, ObjectScriptPropertyPointer> ObjectBase::getScripts()
{
    return cachedMap(scriptsMap, scriptsRead, [this] { return readScripts(); });
}

void ObjectBase::clearScriptsCache()
{
    scriptsMap.clear();
    scriptsRead = false;
}

void ObjectBase::addScript(const ObjectScriptPropertyPointer &script, bool clearCache)
{
    if (!script)
        return;
    script->owner = this;
    scriptProperties.append(script);
    if (clearCache)
        clearScriptsCache();
}

namespace {

QString functionNameOf(const QString &name)
{
    const int bracket = name.indexOf(QLatin1Char('('));
    return bracket < 0 ? name : name.left(bracket);
}

} // namespace

void ObjectBase::addScriptProperty(const QString &name, const QString &fileName)
{
    ObjectScriptPropertyPointer script(new ObjectScriptProperty(name, fileName, functionNameOf(name), QString(), true));
    script->owner = this;
    scriptProperties.append(script);
    clearScriptsCache();
}

void ObjectBase::replaceScriptProperty(const QVariantMap &map)
{
    const QString name = map.value(QStringLiteral("name")).toString();
    const QString fileName = map.value(QStringLiteral("fileName")).toString();
    const QString description = map.value(QStringLiteral("description")).toString();
    const QString text = map.value(QStringLiteral("text")).toString();
    for (int i = 0; i < scriptProperties.size(); ++i) {
        if (scriptProperties.at(i) && scriptProperties.at(i)->name == name) {
            scriptProperties.removeAt(i);
            break;
        }
    }
    ObjectScriptPropertyPointer script;
    if (fileName.isEmpty())
        script.reset(new ObjectScriptProperty(name, description, text, true));
    else
        script.reset(new ObjectScriptProperty(name, fileName, functionNameOf(name), QString(), true));
    script->owner = this;
    scriptProperties.append(script);
    clearScriptsCache();
}

QScriptEngine *ObjectBase::getScriptEngine()
{
    ObjectBase *root = getRootObject();
    if (!root)
        return nullptr;
    if (auto *engine = qobject_cast<QScriptEngine *>(root->property("scriptEngine").value<QObject *>()))
        return engine;
    QScriptEngine *engine = scriptHelper->createScriptEngine(true);
    QScriptValue global = engine->globalObject();
    global.setProperty(QStringLiteral("rootObject"), engine->newQObject(root, QScriptEngine::QtOwnership),
                       global.propertyFlags(QStringLiteral("rootObject")));
    scriptHelper->includeScript(QStringLiteral("initializeObjectProperties"), QStringLiteral("simplesyntax"),
                                QStringLiteral("js"), engine);
    ZV_LOG(Log::Scripts) << "ObjectBase::Initialized object properties in script engine" << engine;
    root->setProperty("scriptEngine", QVariant::fromValue<QObject *>(engine));
    return engine;
}

// ---- automatic connections -------------------------------------------------------------------

void ObjectBase::makeAutoConnections()
{
    const QList<ObjectBasePointer> snapshot = childObjects;
    for (const ObjectBasePointer &child : snapshot) {
        if (child)
            child->makeAutoConnections();
    }
}

void ObjectBase::makeAutoConnections(ObjectBase *sender, ObjectBase *receiver, const QString &name)
{
    if (!sender || !receiver || !objectGuiHelper)
        return;
    const ObjectPropertyList found = objectGuiHelper->getConnections(sender, receiver, name);
    for (const ObjectPropertyPointer &property : found) {
        const auto handler = qSharedPointerObjectCast<ObjectCallHandlerProperty>(property);
        if (!handler)
            continue;
        ObjectBase *holder = nullptr;
        if (handler->callObjectName == sender->getObjectName())
            holder = sender;
        else if (handler->callObjectName == receiver->getObjectName())
            holder = receiver;
        if (!holder) {
            ZV_LOG(Log::Messages) << "ObjectBase::makeAutoConnections warning. ObjectName" << handler->callObjectName
                                  << "doesn't match with sender(" << sender->getObjectName() << ") or receiver("
                                  << receiver->getObjectName() << ").";
            continue;
        }
        holder->addCallHandler(handler->call, handler->callObjectName, handler->handler, handler->handlerObjectName,
                               handler->handlerProperties, handler->handlerScriptFileName);
    }
}
