/*
 * Turns a signal or a direct call into one run of a form's script. The execScript overloads pack
 * their arguments into a list for execScriptWithArgs, which finds the caller and the form's script
 * engine, gathers global and local variables, and runs either the inline text or a function of a
 * script file. Locals are filled in a fixed order: built-in names first, then handler properties
 * where a name is still free, then the real arguments, which overwrite both. Without a form engine
 * the script helper is told to run the script on its own.
 */
#include "objects/objectscriptproperty.h"

#include "objects/objectbase.h"
#include "objects/objectwidget.h"

#include "log.h"
#include "scripthelper.h"
#include "scriptobject.h"
#include "systemutils.h"

#include <QScriptEngine>
#include <QTextCodec>

ObjectScriptProperty::ObjectScriptProperty(const QString &_name, const QString &_fileName,
                                           const QString &_functionName, const QString &_properties,
                                           bool _privateProperty)
    : ObjectTemplateScriptProperty(_name, _fileName, _functionName, _properties, _privateProperty)
{
    setObjectName(QStringLiteral("ObjectScriptProperty"));
}

ObjectScriptProperty::ObjectScriptProperty(const QString &_name, const QString &_description, const QString &_text,
                                           bool _privateProperty)
    : ObjectTemplateScriptProperty(_name, _description, _text, _privateProperty)
{
    setObjectName(QStringLiteral("ObjectScriptProperty"));
}

// The copied table is keyed by the same sender addresses, so the clone knows the handler
// properties of the source's senders. It does not copy any signal connections.
ObjectScriptProperty::ObjectScriptProperty(ObjectScriptProperty *other)
    : ObjectTemplateScriptProperty(other), senderHandlerProperties(other ? other->senderHandlerProperties
                                                                         : QHash<QObject *, QVariantMap>())
{
    setObjectName(QStringLiteral("ObjectScriptProperty"));
}

ObjectScriptProperty::~ObjectScriptProperty() = default;

ObjectProperty *ObjectScriptProperty::clone()
{
    return new ObjectScriptProperty(this);
}

FieldInfo ObjectScriptProperty::toFieldInfo()
{
    return ObjectTemplateScriptProperty::toFieldInfo();
}

void ObjectScriptProperty::fromFieldInfo(const FieldInfo &fieldInfo)
{
    ObjectTemplateScriptProperty::fromFieldInfo(fieldInfo);
}

QStringList ObjectScriptProperty::getParameterNames() const
{
    // The names come from the property's name, not from the script text: onChange(value,row) gives
    // value and row. Without an opening bracket the list is empty; without a closing one the rest
    // of the name is used, so f(a,b gives a and b.
    const int open = name.indexOf(QLatin1Char('('));
    if (open < 0)
        return QStringList();
    const int close = name.indexOf(QLatin1Char(')'), open + 1);
    const QString inside = close < 0 ? name.mid(open + 1) : name.mid(open + 1, close - open - 1);
    return inside.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// ---- the slots -----------------------------------------------------------------------------

QVariant ObjectScriptProperty::execScript()
{
    return execScriptWithArgs(QVariantList(), nullptr);
}

QVariant ObjectScriptProperty::execScript(QString arg0)
{
    return execScriptWithArgs(QVariantList{arg0}, nullptr);
}

QVariant ObjectScriptProperty::execScript(QString arg0, bool arg1)
{
    return execScriptWithArgs(QVariantList{arg0, arg1}, nullptr);
}

QVariant ObjectScriptProperty::execScript(QString arg0, QVariantMap arg1, QVariantMap arg2)
{
    return execScriptWithArgs(QVariantList{arg0, arg1, arg2}, nullptr);
}

QVariant ObjectScriptProperty::execScript(QVariantMap arg0)
{
    return execScriptWithArgs(QVariantList{arg0}, nullptr);
}

// A signal with one value of any kind (the collection view's chosen
// record): the script gets the value itself.
QVariant ObjectScriptProperty::execScript(QVariant arg0)
{
    // A variant that itself holds a list still counts as one argument here.
    return execScriptWithArgs(QVariantList{arg0}, nullptr);
}

QVariant ObjectScriptProperty::execScript(QVariantMap arg0, int arg1, bool arg2)
{
    return execScriptWithArgs(QVariantList{arg0, arg1, arg2}, nullptr);
}

QVariant ObjectScriptProperty::execScript(QVariantList arg0)
{
    QVariantList args;
    // The explicit QVariant keeps the list as a single argument. Appending the bare list would
    // pick the QList overload that joins lists, so a list of 1 and 2 would arrive as two arguments
    // instead of one.
    args.append(QVariant(arg0));
    return execScriptWithArgs(args, nullptr);
}

QVariant ObjectScriptProperty::execScript(QVariantList arg0, QVariantMap arg1)
{
    QVariantList args;
    args.append(QVariant(arg0));
    args.append(arg1);
    return execScriptWithArgs(args, nullptr);
}

QVariant ObjectScriptProperty::execScript(int arg0, QVariant arg1)
{
    return execScriptWithArgs(QVariantList{arg0, arg1}, nullptr);
}

QVariant ObjectScriptProperty::execScript(int arg0, int arg1, QVariant arg2)
{
    return execScriptWithArgs(QVariantList{arg0, arg1, arg2}, nullptr);
}

QVariant ObjectScriptProperty::execScript(QObject *arg0)
{
    return execScriptWithArgs(QVariantList{QVariant::fromValue<QObject *>(arg0)}, nullptr);
}

QVariant ObjectScriptProperty::execScript(bool arg0)
{
    return execScriptWithArgs(QVariantList{arg0}, nullptr);
}

QVariant ObjectScriptProperty::execScript(bool *arg0)
{
    // Lets a script answer through a bool pointer, as with a signal that asks whether to go on.
    // The script works on this stack object, and its value is copied back after the run, so arg0
    // must stay valid until then. With a null arg0 the script still runs, but nothing is written
    // back.
    ScriptCallbacker callbacker;
    if (arg0)
        callbacker.setValue(*arg0);
    const QVariant result =
        execScriptWithArgs(QVariantList{QVariant::fromValue<ScriptCallbacker *>(&callbacker)}, &callbacker);
    // An invalid value leaves the caller's bool as it was.
    if (arg0 && callbacker.getValue().isValid())
        *arg0 = callbacker.getValue().toBool();
    return result;
}

QVariant ObjectScriptProperty::execScript(int arg0)
{
    return execScriptWithArgs(QVariantList{arg0}, nullptr);
}

QVariant ObjectScriptProperty::execScript(int arg0, int arg1)
{
    return execScriptWithArgs(QVariantList{arg0, arg1}, nullptr);
}

QVariant ObjectScriptProperty::execScript(ObjectWidget *arg0)
{
    // Wrapped under its own pointer type; execScriptWithArgs turns it into a plain QObject pointer
    // before it becomes a script variable.
    return execScriptWithArgs(QVariantList{QVariant::fromValue<ObjectWidget *>(arg0)}, nullptr);
}

QVariant ObjectScriptProperty::execScript(ObjectWidget *arg0, bool arg1)
{
    return execScriptWithArgs(QVariantList{QVariant::fromValue<ObjectWidget *>(arg0), arg1}, nullptr);
}

QVariant ObjectScriptProperty::execScript(ObjectWidget *arg0, bool arg1, QVariantMap arg2)
{
    return execScriptWithArgs(QVariantList{QVariant::fromValue<ObjectWidget *>(arg0), arg1, arg2}, nullptr);
}

QVariant ObjectScriptProperty::execScript(DBSerial arg0)
{
    // The serial reaches the script as a plain quint64, not as a type of its own.
    return execScriptWithArgs(QVariantList{QVariant::fromValue<quint64>(arg0)}, nullptr);
}

QVariant ObjectScriptProperty::execScript(DBSerial arg0, int arg1)
{
    return execScriptWithArgs(QVariantList{QVariant::fromValue<quint64>(arg0), arg1}, nullptr);
}

QVariant ObjectScriptProperty::execScript(QGenericArgument arg0)
{
    ZV_LOG(Log::ScriptsTexts) << "ObjectScriptProperty::execScript, arg" << arg0.name() << "data" << arg0.data();
    return QVariant();
}

// ---- the run -------------------------------------------------------------------------------

namespace {

// Adds the map's entries that the locals do not have yet.
void mergeKeepingFirst(QVariantMap &locals, const QVariantMap &map)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!locals.contains(it.key()))
            locals.insert(it.key(), it.value());
    }
}

} // namespace

// Needs systemUtils and scriptHelper to be set up, as both are used unchecked. args holds the
// values the signal really sent; parameters the script names beyond those are filled from the
// locals.
QVariant ObjectScriptProperty::execScriptWithArgs(const QVariantList &args, ScriptCallbacker *callbacker)
{
    // One arg call fills in all three places, so a %1 in the script text stays as written. The
    // text return 1; becomes the body of a function called slot that takes no parameters, which is
    // why inline scripts get their values through locals.
    const QString wrapper = systemUtils->getCodec()
                                ->toUnicode("function %1()\n{\n%2%3\n}\n")
                                .arg(QStringLiteral("slot"), QString(), text.trimmed());
    // sender() is null when the slot is called directly, and then the owner stands in as caller
    // and the signal index is -1. Both are read before the script runs, since they are only
    // meaningful inside the slot call.
    QObject *caller = sender() ? sender() : owner;
    const int senderIndex = sender() ? senderSignalIndex() : -1;

    QVariantMap globals;
    for (const char *module : {"objectHelper", "objectGuiHelper", "objectDataHelper"})
        globals.insert(QLatin1String(module),
                       QVariant::fromValue<QObject *>(scriptHelper->getModuleObject(QLatin1String(module))));
    QVariantMap locals;
    // After a direct call objectWidget and objectOwner are the same object.
    locals.insert(QStringLiteral("objectWidget"), QVariant::fromValue<QObject *>(caller));
    locals.insert(QStringLiteral("objectOwner"), QVariant::fromValue<QObject *>(owner));

    QScriptEngine *engine = nullptr;
    ObjectBase *formObject = qobject_cast<ObjectBase *>(caller);
    // The class is tested by name and its method is invoked by name, so no field-editor header is
    // needed here.
    if (!formObject && caller && caller->inherits("FieldEdit")) {
        // A field editor: its root widget holds the form's engine.
        ObjectWidget *rootWidget = nullptr;
        // A return value can only be collected from a direct call. If the call fails, rootWidget
        // stays null and the run goes on without a form engine.
        QMetaObject::invokeMethod(caller, "getRootWidget", Qt::DirectConnection,
                                  Q_RETURN_ARG(ObjectWidget *, rootWidget));
        if (auto *root = rootWidget) {
            globals.insert(QStringLiteral("rootObjectWidget"), QVariant::fromValue<ObjectWidget *>(root));
            engine = root->getScriptEngine();
        }
    } else {
        // A caller that is no form object, such as a plain Qt action, borrows the form of the
        // property's owner.
        if (!formObject)
            formObject = qobject_cast<ObjectBase *>(owner);
        // Both the root and the component must exist; otherwise neither variable is set and engine
        // stays null.
        if (formObject && formObject->getRootObject() && formObject->getComponentObject()) {
            globals.insert(QStringLiteral("rootObjectWidget"),
                           QVariant::fromValue<QObject *>(formObject->getRootObject()));
            locals.insert(QStringLiteral("componentObjectWidget"),
                          QVariant::fromValue<QObject *>(formObject->getComponentObject()));
            engine = formObject->getRootObject()->getScriptEngine();
        }
    }

    // The returnValue global needs a form engine to live in; without one the script reaches the
    // callback only as its argument. A return added between this point and the reset at the end
    // would leave the engine with the address of a dead stack object.
    const bool withCallback = engine && callbacker;
    if (withCallback) {
        QScriptValue global = engine->globalObject();
        // QtOwnership keeps the engine's garbage collector from deleting an object that lives on
        // the stack.
        global.setProperty(QStringLiteral("returnValue"),
                           engine->newQObject(callbacker, QScriptEngine::QtOwnership),
                           global.propertyFlags(QStringLiteral("returnValue")));
        scriptHelper->includeScript(QStringLiteral("initializeExecProperties"), QStringLiteral("simplesyntax"),
                                    QStringLiteral("js"), engine);
    }

    if (caller && senderHandlerProperties.contains(caller)) {
        const QVariantMap bySignal = senderHandlerProperties.value(caller);
        // The signal's name selects the properties of the one handler that fired. It is empty when
        // no signal started the run.
        const QString signal = senderIndex >= 0 ? ObjectBase::readSignal(caller, senderIndex) : QString();
        if (!signal.isEmpty()) {
            if (bySignal.contains(signal))
                mergeKeepingFirst(locals, bySignal.value(signal).toMap());
        } else {
            // With no signal known, the properties of all this caller's signals are merged. The
            // map is walked in key order, so for a name used by two signals the value of the one
            // that sorts first stays.
            for (auto it = bySignal.cbegin(); it != bySignal.cend(); ++it)
                mergeKeepingFirst(locals, it.value().toMap());
        }
    }

    const QStringList parameters = getParameterNames();
    QVariantList callArguments = args;
    // Pads the call up to the named parameters. For f(value,row) with the single argument 5, row
    // is taken from the handler properties, or is an invalid variant if they lack it, and the call
    // gets two arguments.
    for (int i = args.size(); i < parameters.size(); ++i) {
        const QString parameter = parameters.at(i);
        if (!locals.contains(parameter))
            locals.insert(parameter, QVariant());
        callArguments.append(locals.value(parameter));
    }
    // Runs after the merge so that a sent value beats a handler property of the same name. With
    // f(value) and the arguments 5 and true, the script sees value as 5 and arg1 as true; with no
    // names they are arg0 and arg1.
    for (int i = 0; i < args.size(); ++i) {
        const QString localName = i < parameters.size() ? parameters.at(i).trimmed() : QStringLiteral("arg%1").arg(i);
        const QVariant &argument = args.at(i);
        // Any pointer to a QObject subclass is stored as a QObject pointer; a null pointer or an
        // ordinary value is stored unchanged.
        QObject *object = argument.canConvert<QObject *>() ? argument.value<QObject *>() : nullptr;
        locals.insert(localName, object ? QVariant::fromValue<QObject *>(object) : argument);
    }

    QVariantMap options;
    options.insert(QStringLiteral("scriptEngine"), QVariant::fromValue<QObject *>(engine));
    // The form's engine is shared by its scripts and must outlive this run, so deletion is asked
    // for only when no form engine was found.
    options.insert(QStringLiteral("deleteScriptEngineOnExit"), engine == nullptr);
    options.insert(QStringLiteral("useScriptContext"), true);
    options.insert(QStringLiteral("simpleSyntax"), engine == nullptr);

    QVariant result;
    // callArguments goes only to a function from a file; inline text reads its values from the
    // locals.
    if (fileName.isEmpty())
        result = scriptHelper->executeScript(QStringLiteral("slot"), wrapper, globals, locals, options);
    else
        result = scriptHelper->executeScriptByName(fileContents, functionName, globals, locals, callArguments, options,
                                                   QList<QScriptValue>());

    // The callback object lives on this run's stack: no later script may
    // reach it through "returnValue".
    if (withCallback) {
        QScriptValue global = engine->globalObject();
        global.setProperty(QStringLiteral("returnValue"), QScriptValue(QScriptValue::UndefinedValue),
                           global.propertyFlags(QStringLiteral("returnValue")));
    }
    return result;
}
