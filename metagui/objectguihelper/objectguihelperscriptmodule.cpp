/*
 * Gives Qt Script code access to the program's forms, data sources, field edits, dictionaries and
 * operations. A call arrives with script values; as() turns them into the QObjects behind them, a
 * global helper or the object itself does the work, and wrap(), arrayOf() or toScriptValue()
 * builds the answer in the engine the argument came from, since the module holds no engine of its
 * own. An argument of the wrong kind usually ends in an empty value, false or no action rather
 * than a script exception. Wrappers leave ownership with Qt, so script garbage collection does not
 * delete form objects. Two pieces of state outlive a call: queryEditorHandler, kept until the
 * query window answers, and the engine global operationResult, rewritten after an operation.
 */
#include "objectguihelper/objectguihelperscriptmodule.h"
#include "objectguihelper/objectguihelper.h"
#include "objectguihelper/objectguihelper_p.h"
#include "optionvalues.h"

#include "objects/objectbase.h"

#include "boundedimage.h"
#include "objects/objectbasecreator.h"
#include "objects/objectcomponent.h"
#include "objects/objectdatasource.h"
#include "objects/objectholdingproperties.h"
#include "objects/objectscriptproperty.h"
#include "objects/objectwidget.h"
#include "controller/basecontroller.h"
#include "controller/basewindows.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fielddicttextedit.h"
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"

#include "guihelper.h"
#include "httprequest.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "log.h"

#include <QApplication>
#include <QPointer>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QScriptEngine>
#include <QTimer>

using namespace zvguihelper;

namespace {

// An edit whose linked unit is released with it.
const char linkedUnitMark[] = "zvLinkedUnitReleased";

// toQObject() gives null for a value that wraps no QObject and for a wrapper whose object has been
// destroyed, and qobject_cast passes null through. One null test in the caller therefore covers a
// wrong type, a missing argument and a dead object.
template<class T>
T *as(const QScriptValue &value)
{
    return qobject_cast<T *>(value.toQObject());
}

// Distinguishes two kinds of nothing: without an engine the result is an empty value, with an
// engine but no object it is script null. QtOwnership keeps the collector from deleting the
// object. A call makes a new wrapper, so functions that attachScripts puts on one wrapper are not
// found on another wrapper of the same object.
QScriptValue wrap(QScriptEngine *engine, QObject *object)
{
    if (!engine)
        return QScriptValue();
    return object ? engine->newQObject(object, QScriptEngine::QtOwnership) : QScriptValue(QScriptValue::NullValue);
}

// The wrapper of an object related to the argument's object (its root, its
// component, its data unit); undefined when the argument is no T, has no
// engine or the related object is missing.
template<class T, class Relation>
QScriptValue related(const QScriptValue &value, Relation relation)
{
    T *object = as<T>(value);
    // The && binds tighter than ?:, so the relation runs just for a non-null object and may
    // dereference it without a test. The lambdas passed in by getRootObject and the data source
    // methods rely on this.
    QObject *other = object && value.engine() ? relation(object) : nullptr;
    return other ? wrap(value.engine(), other) : QScriptValue();
}

// Lets a script pass either one name or an array of names. An array ["a", "b"] becomes the list a,
// b; the string "*" has no list form, so it falls through to the last line and becomes a
// one-element list. An empty array falls through as well and gives one empty name, which selects
// entries with an empty name and not everything.
QStringList nameList(const QScriptValue &value)
{
    const QVariant variant = value.toVariant();
    if (!variant.toList().isEmpty())
        return variant.toStringList();
    return QStringList{value.toString()};
}

// A QVariantMap iterates in key order, so the properties come out sorted by name and not in the
// order the script wrote them. The flag is handed to valueProperty unchanged for the whole map.
ObjectPropertyList propertiesOfMap(const QVariantMap &map, bool privateProperty)
{
    ObjectPropertyList properties;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        properties.append(valueProperty(it.key(), it.value(), privateProperty));
    return properties;
}

// Defines the object's scripts as functions of the engine and as function
// properties of the wrapper; the inline-only mode leaves out scripts taken
// from files.
void attachScripts(QScriptValue &wrapper, ObjectBase *object, bool inlineOnly)
{
    QScriptEngine *engine = wrapper.engine();
    if (!engine || !object || !scriptHelper)
        return;
    // The loop walks a local copy of the map, so a script that changes the object's scripts while
    // it is being evaluated does not disturb the iteration.
    const QMap<QString, ObjectScriptPropertyPointer> scripts = object->getScripts();
    for (auto it = scripts.cbegin(); it != scripts.cend(); ++it) {
        if (!it.value())
            continue;
        const QString body = it.value()->text;
        // Inline-only mode keeps a script that has text and no file name. The full mode lets an
        // empty body through too, which defines a function that does nothing.
        if (inlineOnly && (!it.value()->fileName.isEmpty() || body.isEmpty()))
            continue;
        // The key is a signature, split here into a name and a parameter list. "changed(a, b)" has
        // its bracket at 7 and the closing one at 12, giving the function "changed" and the
        // parameters "a, b". A key without a bracket is the whole name with no parameters.
        const QString key = it.key();
        const int open = key.indexOf(QLatin1Char('('));
        const QString function = open < 0 ? key : key.left(open);
        QString parameters;
        if (open >= 0) {
            int end = key.indexOf(QLatin1Char(')'), open + 1);
            const int nested = key.indexOf(QLatin1Char('('), open + 1);
            // The list ends at the first closing bracket or at a second opening one, whichever
            // comes first, so a bracket never gets into the parameters. For "f(a(b)" the closing
            // bracket is at 5 and the nested one at 3, so the parameters are "a". With neither
            // found, the rest of the key is taken.
            if (end < 0 || (nested >= 0 && nested < end))
                end = nested;
            parameters = end < 0 ? key.mid(open + 1) : key.mid(open + 1, end - open - 1);
        }
        // The three-argument form of arg() fills the markers in one pass, so a "%1" inside the
        // script's own body stays as it is; chained calls would replace it. Assigning to an
        // undeclared name makes the function a global of the engine.
        scriptHelper->evaluate(engine, QStringLiteral("%1 = function(%2)\n{\n%3\n}\n").arg(function, parameters, body));
        // A script that fails to evaluate must not stop the loop or leave its exception pending in
        // the engine, where it would look like the failure of whatever runs next.
        if (engine->hasUncaughtException())
            engine->clearExceptions();
        // The wrapper takes its own reference to the function right after it is defined. Another
        // object with a script of the same name later overwrites the global, while this wrapper
        // goes on calling its own function.
        wrapper.setProperty(function, engine->globalObject().property(function));
    }
}

// Makes the full form of a wrapper: the object, a property through which its functions can reach
// the helper module as this.objectGuiHelper, and its scripts. Name lookups ask for inline scripts
// alone; findMainDataSource and loadObjectWidgetScripts also take those that come from files. A
// missing object comes back as wrap() left it, null or empty.
QScriptValue decorated(QScriptEngine *engine, ObjectBase *object, bool inlineOnly)
{
    QScriptValue wrapper = wrap(engine, object);
    if (!object || !wrapper.isObject())
        return wrapper;
    if (scriptHelper)
        wrapper.setProperty(QStringLiteral("objectGuiHelper"),
                            wrap(engine, scriptHelper->getModuleObject(QStringLiteral("objectGuiHelper"))));
    attachScripts(wrapper, object, inlineOnly);
    return wrapper;
}

// Null entries keep their place and become script null, so the array has the length of the list.
// The engine is dereferenced untested, which is why callers check it first.
QScriptValue arrayOf(QScriptEngine *engine, const QList<QObject *> &objects)
{
    QScriptValue array = engine->newArray(objects.size());
    for (int i = 0; i < objects.size(); ++i)
        array.setProperty(i, wrap(engine, objects.at(i)));
    return array;
}

// Empty texts are removed before the array is sized, so the script sees no gaps: "a", "", "b"
// gives an array of length 2. Positions may therefore differ from those in the source list.
QScriptValue stringArray(QScriptEngine *engine, const QStringList &texts)
{
    QStringList kept;
    for (const QString &text : texts) {
        if (!text.isEmpty())
            kept.append(text);
    }
    QScriptValue array = engine->newArray(kept.size());
    for (int i = 0; i < kept.size(); ++i)
        array.setProperty(i, kept.at(i));
    return array;
}

// The rule for finding one object by name, looser than inList. For class "button" and name "save"
// it accepts an object of that class called "save" or "button_save". The class "*" accepts any
// class, but then the second spelling tried is "*_save".
bool matchesSingle(const ObjectBase *object, const QString &objectClass, const QString &objectName)
{
    if (objectClass != QLatin1String("*") && object->getObjectClass() != objectClass)
        return false;
    const QString name = object->getObjectName();
    if (name == objectName || name == QStringLiteral("%1_%2").arg(objectClass, objectName))
        return true;
    // A star in the name makes what stands before it a prefix, and text after it is ignored: "sa*"
    // accepts "save". A lone "*" has an empty prefix and so does not act as a wildcard for names
    // here, unlike in the list lookups.
    const int star = objectName.indexOf(QLatin1Char('*'));
    const QString prefix = star < 0 ? QString() : objectName.left(star);
    return !prefix.isEmpty() && name.startsWith(prefix);
}

// Entries are compared whole and with case; a star inside a longer entry, such as "sa*", has no
// special meaning here. One "*" anywhere in the list overrides the other entries.
bool inList(const QStringList &list, const QString &value)
{
    return list.contains(QStringLiteral("*")) || list.contains(value);
}

// The entries whose class and name are in the lists (convention of name
// lists: "*" matches everything), in their order.
template<class Pointers>
QList<QObject *> matching(const Pointers &candidates, const QScriptValue &objectClass, const QScriptValue &objectName)
{
    const QStringList classes = nameList(objectClass);
    const QStringList names = nameList(objectName);
    QList<QObject *> found;
    for (const auto &candidate : candidates) {
        // The candidates are guarded pointers, so an object destroyed since the list was made is
        // skipped before its class or name is read. Class and name must both match.
        if (candidate && inList(classes, candidate->getObjectClass()) && inList(names, candidate->getObjectName()))
            found.append(candidate.data());
    }
    return found;
}

// Shared by getObjects and getObjectByName, so that the same flag makes both search the same set
// of objects.
QList<ObjectBasePointer> descendants(ObjectBase *object, bool onlyComponent)
{
    return onlyComponent ? object->getChildObjectsOfComponentObject(false) : object->getChildObjects();
}

// An empty string stands for failure: a null image, or a format name for which Qt has no working
// image writer. The script has no other sign of the error.
QString imageToBase64(const QImage &image, const QString &format)
{
    if (image.isNull())
        return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format.toLatin1().constData()))
        return QString();
    return QString::fromLatin1(bytes.toBase64());
}

QImage imageFromBase64(const QScriptValue &data, const QScriptValue &format)
{
    const QByteArray bytes = QByteArray::fromBase64(data.toString().toUtf8());
    // An undefined format must not be turned into text, since that would ask for a format called
    // "undefined". It becomes an empty hint instead, passed to the reader as null.
    const QString name = format.isUndefined() ? QString() : format.toString();
    // The bytes are kept in a named variable because the reader gets a bare pointer into them,
    // which has to stay valid for the whole call.
    const QByteArray hint = name.toLatin1();
    return BoundedImage::read(bytes, hint.isEmpty() ? nullptr : hint.constData());
}

} // namespace

ObjectGuiHelperScriptHelperModule::ObjectGuiHelperScriptHelperModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ObjectGuiHelperScriptHelperModule"));
}

// ---- options and constants ----------------------------------------------------------------------

void ObjectGuiHelperScriptHelperModule::setOption(QString optionName, QScriptValue optionValue)
{
    // A value the option cannot take (a port beyond 65535) is not put in
    // force for the session either.
    if (objectHelper
        && !zvoptionvalues::refused(optionName, optionValue.toVariant(), "ObjectGuiHelperScriptHelperModule::setOption"))
        objectHelper->setOptionValue(optionName, optionValue.toVariant());
}

void ObjectGuiHelperScriptHelperModule::saveOption(QString optionName, QScriptValue optionValue)
{
    // A value the option cannot take (a port beyond 65535) is neither put
    // in force nor stored.
    if (zvoptionvalues::refused(optionName, optionValue.toVariant(), "ObjectGuiHelperScriptHelperModule::saveOption"))
        return;
    // The two helpers are tested separately: the value can take effect for the session without
    // being stored, and be stored without taking effect, if one of them does not exist.
    if (objectHelper)
        objectHelper->setOptionValue(optionName, optionValue.toVariant());
    // The value is stored under the id of the current project user, so it is that user's setting
    // and not one for the whole project.
    if (objectDataHelper)
        objectDataHelper->saveOptionValue(globalProjectSettings.getUser().id, optionName, optionValue.toVariant());
}

// Edits an option through an input box, for the running session; unlike saveOption it does not
// write the value to storage.
void ObjectGuiHelperScriptHelperModule::changeOption(QString optionName)
{
    if (!objectHelper || !guiHelper)
        return;
    // The current value is turned into text first, and the same variable receives the answer
    // through its address. What is tested below is therefore whatever the dialog left there: an
    // empty text changes nothing, and an untouched value is simply set again.
    QVariant value = objectHelper->getOptionValue(optionName, QVariant()).toString();
    guiHelper->showInputDialog(&value, text("Редактирование опции"), text("Значение опции:"), value);
    // A typed value the option cannot take (-1 for a period) is not put in
    // force: the box says why.
    if (!value.toString().isEmpty()
        && !zvoptionvalues::refused(optionName, value, "ObjectGuiHelperScriptHelperModule::changeOption"))
        objectHelper->setOptionValue(optionName, value);
}

// The name is taken as a script value and not as a QString because its engine is needed to convert
// the answer. An option without a value gives an empty value, so a script can tell it from one set
// to 0.
QScriptValue ObjectGuiHelperScriptHelperModule::getOption(QScriptValue optionName)
{
    if (!optionName.engine() || !objectHelper)
        return QScriptValue();
    const QVariant value = objectHelper->getOptionValue(optionName.toString(), QVariant());
    return value.isNull() ? QScriptValue() : optionName.engine()->toScriptValue(value);
}

QScriptValue ObjectGuiHelperScriptHelperModule::getConstant(QString name, QVariant defaultValue, QString fileName)
{
    // The constant reaches the script as text whatever its stored type. A size of 12 arrives as
    // "12", so a script has to convert it before adding to it. Without a style helper the caller's
    // default is returned, as text too.
    return styleHelper ? styleHelper->getConstant(name, defaultValue, fileName, QVariantMap()).toString()
                       : defaultValue.toString();
}

bool ObjectGuiHelperScriptHelperModule::haveAndroid()
{
    return false;
}

// ---- navigation ------------------------------------------------------------------------------------

QScriptValue ObjectGuiHelperScriptHelperModule::getRootObjectWidget(QScriptValue scriptObject)
{
    // Same result as getRootObject. Nothing here checks that the root is a widget, so the script
    // may get another kind of object.
    return getRootObject(scriptObject);
}

// The result is a bare wrapper, without the object's script functions; loadObjectScripts makes a
// wrapper that has them.
QScriptValue ObjectGuiHelperScriptHelperModule::getRootObject(QScriptValue scriptObject)
{
    return related<ObjectBase>(scriptObject, [](ObjectBase *object) { return object->getRootObject(); });
}

QScriptValue ObjectGuiHelperScriptHelperModule::getComponentObjectWidget(QScriptValue scriptObject)
{
    return getComponentObject(scriptObject);
}

QScriptValue ObjectGuiHelperScriptHelperModule::getComponentObject(QScriptValue scriptObject)
{
    return related<ObjectBase>(scriptObject, [](ObjectBase *object) { return object->getComponentObject(); });
}

// The argument's content is not read. It is there because a script value brings its engine along,
// and the wrapper has to be made in that engine.
QScriptValue ObjectGuiHelperScriptHelperModule::getMainObjectWidget(QScriptValue value)
{
    ObjectWidget *main = objectGuiHelper ? objectGuiHelper->getMainObjectWidget() : nullptr;
    if (!value.engine() || !main)
        return QScriptValue();
    return decorated(value.engine(), main, true);
}

QScriptValue ObjectGuiHelperScriptHelperModule::getObjectWidgetWidget(QScriptValue scriptObjectWidget)
{
    auto *objectWidget = as<ObjectWidget>(scriptObjectWidget);
    if (!objectWidget || !scriptObjectWidget.engine())
        return QScriptValue();
    // A widget object that has no Qt widget yet gives script null here, while an argument of the
    // wrong kind gives an empty value.
    return wrap(scriptObjectWidget.engine(), objectWidget->getWidget());
}

// ---- lookups ---------------------------------------------------------------------------------------

QScriptValue ObjectGuiHelperScriptHelperModule::getObjects(QScriptValue scriptObject, QScriptValue objectClass,
                                                           QScriptValue objectName, bool onlyComponentObjects)
{
    QScriptEngine *engine = scriptObject.engine();
    if (!engine)
        return QScriptValue();
    // Once there is an engine, a wrong object still yields an array, an empty one, so a script can
    // loop over the result without testing it first.
    auto *object = as<ObjectBase>(scriptObject);
    return arrayOf(engine, object ? matching(descendants(object, onlyComponentObjects), objectClass, objectName)
                                  : QList<QObject *>());
}

QScriptValue ObjectGuiHelperScriptHelperModule::getObjectWidgets(QScriptValue scriptObjectWidget,
                                                                 QScriptValue objectWidgetClass,
                                                                 QScriptValue objectWidgetName,
                                                                 bool onlyComponentObjectWidgets)
{
    QScriptEngine *engine = scriptObjectWidget.engine();
    if (!engine)
        return QScriptValue();
    auto *objectWidget = as<ObjectWidget>(scriptObjectWidget);
    // The same promise as in getObjects: with an engine at hand the script gets an array whatever
    // it passed as the widget.
    if (!objectWidget)
        return arrayOf(engine, QList<QObject *>());
    return arrayOf(engine, matching(onlyComponentObjectWidgets ? objectWidget->getAllChildObjectWidgetsOfComponentObject(false)
                                                               : objectWidget->getAllChildObjectWidgets(false),
                                    objectWidgetClass, objectWidgetName));
}

// Searches the templates below the widget's own template and not the live children, so it can also
// report widgets that have not been built. The entries are plain script objects with three texts
// and offer no methods of a widget. Wrong input, or a widget without a template, gives an empty
// value and not an empty array.
QScriptValue ObjectGuiHelperScriptHelperModule::getObjectWidgetsByTemplates(QScriptValue scriptObjectWidget,
                                                                            QScriptValue objectWidgetClass,
                                                                            QScriptValue objectWidgetName)
{
    QScriptEngine *engine = scriptObjectWidget.engine();
    auto *objectWidget = as<ObjectWidget>(scriptObjectWidget);
    if (!engine || !objectWidget || !objectWidget->getObjectTemplate())
        return QScriptValue();
    const QStringList classes = nameList(objectWidgetClass);
    const QStringList names = nameList(objectWidgetName);
    QList<QScriptValue> found;
    for (ObjectBaseTemplate *node : objectWidget->getObjectTemplate()->getAllChildObjectTemplates()) {
        // Besides the class and name filters, a template that names itself as its parent is left
        // out.
        if (!node || !inList(classes, node->getObjectClass()) || !inList(names, node->getObjectName())
            || node->getObjectName() == node->getParentObjectName())
            continue;
        QScriptValue entry = engine->newObject();
        entry.setProperty(QStringLiteral("objectName"), node->getObjectName());
        entry.setProperty(QStringLiteral("objectClass"), node->getObjectClass());
        entry.setProperty(QStringLiteral("parentObjectName"), node->getParentObjectName());
        found.append(entry);
    }
    QScriptValue array = engine->newArray(found.size());
    for (int i = 0; i < found.size(); ++i)
        array.setProperty(i, found.at(i));
    return array;
}

// Returns the first child that matchesSingle accepts, in the order of the child list, so when
// several match the others stay unseen. Class and name are read as single texts here; an array of
// names is a matter for getObjects. The result carries the object's inline scripts.
QScriptValue ObjectGuiHelperScriptHelperModule::getObjectByName(QScriptValue scriptObject, QScriptValue objectClass,
                                                                QScriptValue objectName, bool onlyComponentObjects)
{
    auto *object = as<ObjectBase>(scriptObject);
    if (!object || !scriptObject.engine())
        return QScriptValue();
    for (const ObjectBasePointer &child : descendants(object, onlyComponentObjects)) {
        if (child && matchesSingle(child, objectClass.toString(), objectName.toString()))
            return decorated(scriptObject.engine(), child, true);
    }
    return QScriptValue();
}

// The widget counterpart of getObjectByName: the same matching rule and the same first-match
// result, but over the lists of child widgets.
QScriptValue ObjectGuiHelperScriptHelperModule::getObjectWidgetByName(QScriptValue scriptObjectWidget,
                                                                      QScriptValue objectWidgetClass,
                                                                      QScriptValue objectWidgetName,
                                                                      bool onlyComponentObjectWidgets)
{
    auto *objectWidget = as<ObjectWidget>(scriptObjectWidget);
    if (!objectWidget || !scriptObjectWidget.engine())
        return QScriptValue();
    const QList<ObjectWidgetPointer> children = onlyComponentObjectWidgets
                                                    ? objectWidget->getAllChildObjectWidgetsOfComponentObject(false)
                                                    : objectWidget->getAllChildObjectWidgets(false);
    for (const ObjectWidgetPointer &child : children) {
        if (child && matchesSingle(child, objectWidgetClass.toString(), objectWidgetName.toString()))
            return decorated(scriptObjectWidget.engine(), child, true);
    }
    return QScriptValue();
}

// Goes from the object to its component, reads there the name of the main data source and searches
// for it starting from the object itself. The result has three forms: empty when the component or
// the property is missing, null when the property is set but no such data source is found, and
// otherwise a wrapper with scripts, those from files included.
QScriptValue ObjectGuiHelperScriptHelperModule::findMainDataSource(QScriptValue scriptObject)
{
    auto *object = as<ObjectBase>(scriptObject);
    if (!object || !scriptObject.engine() || !object->getComponentObject())
        return QScriptValue();
    const auto property = findPropertyAs<ObjectQVariantProperty>(object->getComponentObject()->getAllProperties(),
                                                                  QStringLiteral("mainDataSourceTemplate"));
    if (!property)
        return QScriptValue();
    ObjectDataSource *dataSource = ObjectDataSource::findDataSource(object, property->value.toString(), true, false);
    if (!dataSource)
        return QScriptValue(QScriptValue::NullValue);
    return decorated(scriptObject.engine(), dataSource, false);
}

// ---- scripts ---------------------------------------------------------------------------------------

QScriptValue ObjectGuiHelperScriptHelperModule::loadObjectScripts(QScriptValue scriptObject)
{
    auto *object = as<ObjectBase>(scriptObject);
    if (!object || !scriptObject.engine())
        return QScriptValue();
    // Attaches inline and file scripts alike but, unlike loadObjectWidgetScripts, does not add the
    // objectGuiHelper property. Scripts should use the returned wrapper, as the one they passed in
    // does not gain the functions as properties.
    QScriptValue wrapper = wrap(scriptObject.engine(), object);
    attachScripts(wrapper, object, false);
    return wrapper;
}

QScriptValue ObjectGuiHelperScriptHelperModule::loadObjectWidgetScripts(QScriptValue scriptObjectWidget)
{
    auto *objectWidget = as<ObjectWidget>(scriptObjectWidget);
    if (!objectWidget || !scriptObjectWidget.engine())
        return QScriptValue();
    return decorated(scriptObjectWidget.engine(), objectWidget, false);
}

void ObjectGuiHelperScriptHelperModule::addScriptProperty(QScriptValue handlerMethod,
                                                          QScriptValue handlerScriptObject,
                                                          QScriptValue handlerScriptFileName)
{
    if (auto *object = as<ObjectBase>(handlerScriptObject))
        object->addScriptProperty(handlerMethod.toString(), handlerScriptFileName.toString());
}

void ObjectGuiHelperScriptHelperModule::replaceAndExecuteScriptProperty(QScriptValue handlerScriptObject,
                                                                        QScriptValue scriptPropertyParamsValue)
{
    auto *object = as<ObjectBase>(handlerScriptObject);
    if (!object)
        return;
    const QVariantMap parameters = scriptPropertyParamsValue.toVariant().toMap();
    // The script is replaced before the handler runs, so the handler executed is the new one. Both
    // steps read the same map, and its "name" entry decides which handler is called.
    object->replaceScriptProperty(parameters);
    object->execHandler(parameters.value(QStringLiteral("name")).toString());
}

void ObjectGuiHelperScriptHelperModule::addCallHandler(QScriptValue callMethod, QScriptValue callScriptObject,
                                                       QScriptValue handlerMethod, QScriptValue handlerScriptObject,
                                                       QScriptValue handlerScriptProperties,
                                                       QScriptValue handlerScriptFileName)
{
    auto *caller = as<ObjectBase>(callScriptObject);
    auto *handler = as<ObjectBase>(handlerScriptObject);
    if (!caller || !handler)
        return;
    // The link is registered under the names of the two objects, not their addresses. An undefined
    // file name becomes an empty string, because converting it directly would give a file called
    // "undefined".
    caller->addCallHandler(callMethod.toString(), caller->getObjectName(), handlerMethod.toString(),
                           handler->getObjectName(), handlerScriptProperties.toVariant().toMap(),
                           handlerScriptFileName.isUndefined() ? QString() : handlerScriptFileName.toString());
}

void ObjectGuiHelperScriptHelperModule::connectCallHandler(QScriptValue callMethod, QScriptValue callScriptObject,
                                                           QScriptValue handlerMethod,
                                                           QScriptValue handlerScriptObject,
                                                           QScriptValue handlerScriptProperties)
{
    auto *caller = as<ObjectBase>(callScriptObject);
    auto *handler = as<ObjectBase>(handlerScriptObject);
    if (!caller || !handler)
        return;
    // Qt's SIGNAL() macro puts the digit 2 before a signature, and string-based connections expect
    // it. A script passing "clicked()" thus gets "2clicked()".
    const QString signal = QStringLiteral("2%1").arg(callMethod.toString());
    QString method;
    // getHandler answers in two parts: it returns the receiving object and fills in the method by
    // reference. Both are needed for either kind of connection below.
    QObject *receiver = handler->getHandler(handlerMethod.toString(), method,
                                            handlerScriptProperties.toVariant().toMap(), signal, caller);
    // When the caller lists calls under this name, the link is made by the caller's virtual signal
    // mechanism, which takes the name without the digit. Otherwise the name is treated as a real
    // Qt signal and the prefixed form is used.
    if (!caller->getCalls(callMethod.toString(), caller).isEmpty())
        caller->connectVirtualSignal(callMethod.toString(), receiver, method);
    else
        ObjectBase::connectCallHandler(signal, caller, method, receiver);
}

void ObjectGuiHelperScriptHelperModule::disconnectCallHandler(QScriptValue callMethod, QScriptValue callScriptObject,
                                                              QScriptValue handlerMethod,
                                                              QScriptValue handlerScriptObject)
{
    auto *caller = as<ObjectBase>(callScriptObject);
    auto *handler = as<ObjectBase>(handlerScriptObject);
    if (!caller || !handler)
        return;
    const QString signal = QStringLiteral("2%1").arg(callMethod.toString());
    QString method;
    QObject *receiver = handler->getHandler(handlerMethod.toString(), method, QVariantMap(), signal, caller);
    // The choice of branch has to use the same test as connectCallHandler: a link made as a
    // virtual signal is not a Qt connection, so the other branch would not find it to remove. A
    // change to the test in one method belongs in both.
    if (!caller->getCalls(callMethod.toString(), caller).isEmpty())
        caller->disconnectVirtualSignal(callMethod.toString(), receiver, method);
    else
        ObjectBase::disconnectCallHandler(signal, caller, method, receiver);
}

void ObjectGuiHelperScriptHelperModule::setObjectWidgetTabOrder(QScriptValue firstScriptObject,
                                                                QScriptValue nextScriptObject)
{
    auto *first = as<ObjectWidget>(firstScriptObject);
    auto *next = as<ObjectWidget>(nextScriptObject);
    if (first && next)
        first->setTabOrder(next);
}

bool ObjectGuiHelperScriptHelperModule::isFocusWidget(QScriptValue objectWidget)
{
    auto *widget = as<ObjectWidget>(objectWidget);
    // The middle test matters when nothing in the application has the focus:
    // QApplication::focusWidget() is then null, and a widget object without a focus widget would
    // otherwise count as focused.
    return widget && widget->getFocusWidget() && widget->getFocusWidget() == QApplication::focusWidget();
}

// ---- properties --------------------------------------------------------------------------------------

void ObjectGuiHelperScriptHelperModule::setObjectProperty(QScriptValue scriptObject, QScriptValue name,
                                                          QScriptValue value)
{
    auto *object = as<ObjectBase>(scriptObject);
    if (object && scriptObject.engine() && objectGuiHelper)
        objectGuiHelper->setObjectProperty(object, name.toString(), value.toVariant());
}

QScriptValue ObjectGuiHelperScriptHelperModule::getObjectProperty(QScriptValue scriptObject, QScriptValue name)
{
    auto *object = as<ObjectBase>(scriptObject);
    if (!object || !scriptObject.engine() || !objectGuiHelper)
        return QScriptValue();
    // Properties that hold an object are tried first, because they need a wrapper and not a value
    // conversion. If none is held under that name, the ordinary value is read, and a null one
    // gives an empty result.
    if (QObject *held = objectGuiHelper->getObjectQObjectProperty(object, name.toString()))
        return wrap(scriptObject.engine(), held);
    const QVariant value = objectGuiHelper->getObjectProperty(object, name.toString());
    return value.isNull() ? QScriptValue() : scriptObject.engine()->toScriptValue(value);
}

QScriptValue ObjectGuiHelperScriptHelperModule::getObjectPropertyNames(QScriptValue scriptObject)
{
    auto *object = as<ObjectBase>(scriptObject);
    if (!object || !scriptObject.engine() || !objectGuiHelper)
        return QScriptValue();
    return scriptObject.engine()->toScriptValue(objectGuiHelper->getObjectPropertyNames(object));
}

bool ObjectGuiHelperScriptHelperModule::findObjectProperty(QScriptValue scriptObject, QScriptValue name)
{
    auto *object = as<ObjectBase>(scriptObject);
    if (!object || !scriptObject.engine())
        return false;
    // Both ways of searching get the same list, name and object name; the static search stands in
    // when the global helper does not exist.
    const ObjectPropertyPointer found =
        objectHelper ? objectHelper->findProperty(object->getAllProperties(), name.toString(), object->getObjectName())
                     : ObjectProperty::findInList(object->getAllProperties(), name.toString(), object->getObjectName());
    // Just a property of the plain value kind counts as found. One that holds a QObject gives
    // false, even though getObjectProperty can return its object.
    return qobject_cast<ObjectQVariantProperty *>(found.data()) != nullptr;
}

void ObjectGuiHelperScriptHelperModule::removeObjectProperty(QScriptValue scriptObject, QScriptValue name)
{
    auto *object = as<ObjectBase>(scriptObject);
    if (object && scriptObject.engine() && objectGuiHelper)
        objectGuiHelper->removeObjectProperty(object, name.toString());
}

// ---- field edits and data sources ------------------------------------------------------------------------

QScriptValue ObjectGuiHelperScriptHelperModule::getFieldEdit(QScriptValue scriptObjectWidget)
{
    auto *objectWidget = as<ObjectWidget>(scriptObjectWidget);
    // The emptiness test has to come before first(), which must not be called on an empty list.
    if (!objectWidget || !scriptObjectWidget.engine() || objectWidget->getFieldEdits().isEmpty())
        return QScriptValue();
    return wrap(scriptObjectWidget.engine(), objectWidget->getFieldEdits().first());
}

QScriptValue ObjectGuiHelperScriptHelperModule::getFieldEdits(QScriptValue scriptObjectWidget)
{
    QScriptEngine *engine = scriptObjectWidget.engine();
    if (!engine)
        return QScriptValue();
    QList<QObject *> edits;
    if (auto *objectWidget = as<ObjectWidget>(scriptObjectWidget)) {
        for (QObject *edit : objectWidget->getFieldEdits()) {
            // Null entries are dropped, so a script may call methods on what it gets without
            // testing; arrayOf alone would have passed them on as null.
            if (edit)
                edits.append(edit);
        }
    }
    return arrayOf(engine, edits);
}

QScriptValue ObjectGuiHelperScriptHelperModule::getFieldEditByAlias(QScriptValue scriptObjectWidget,
                                                                    QScriptValue fieldMetaAlias)
{
    auto *objectWidget = as<ObjectWidget>(scriptObjectWidget);
    if (!objectWidget || !scriptObjectWidget.engine() || !objectGuiHelper)
        return QScriptValue();
    FieldEdit *edit = objectGuiHelper->getFieldEditByAlias(objectWidget, fieldMetaAlias.toString());
    // An unknown alias gives an empty value. Passing the null straight to wrap() would have given
    // script null instead.
    return edit ? wrap(scriptObjectWidget.engine(), edit) : QScriptValue();
}

QScriptValue ObjectGuiHelperScriptHelperModule::getFieldEditWidget(QScriptValue scriptFieldEdit)
{
    auto *edit = as<FieldEdit>(scriptFieldEdit);
    if (!edit || !scriptFieldEdit.engine())
        return QScriptValue();
    return wrap(scriptFieldEdit.engine(), edit->widget());
}

// Builds new edits from the widget's system field descriptions on each call; it does not return
// the edits already on the form. A field for which the creator yields no edit is left out, so the
// array can be shorter than the list of fields.
QScriptValue ObjectGuiHelperScriptHelperModule::getSystemFieldEdits(QScriptValue scriptObjectWidget)
{
    QScriptEngine *engine = scriptObjectWidget.engine();
    if (!engine)
        return QScriptValue();
    QList<QObject *> edits;
    if (auto *objectWidget = as<ObjectWidget>(scriptObjectWidget)) {
        for (const FieldInfo &field : objectWidget->getSystemFieldInfos()) {
            if (FieldEdit *edit = FieldEditCreator::createFieldEdit(field, nullptr, nullptr, false)) {
                edit->setField(field);
                edits.append(edit);
            }
        }
    }
    return arrayOf(engine, edits);
}

// Gives the script the record that a dictionary link points to, as a data unit. The linked unit
// found on the edit supplies the identity of the dictionary and its column names; the record
// itself is read into a separate unit tied to this edit.
QScriptValue ObjectGuiHelperScriptHelperModule::getLinkedContentDataUnitForFieldEdit(QScriptValue scriptFieldEdit)
{
    auto *edit = as<FieldDictTextEdit>(scriptFieldEdit);
    if (!edit || !objectDataHelper)
        return QScriptValue();
    // The link's line edit carries the linked unit ("purpose"); the edit's
    // main widget is the frame around it and its buttons.
    DataHelper::DataUnit *linked = FieldEdit::getLinkedDataUnitForWidget(edit->focusWidget());
    if (!linked)
        linked = FieldEdit::getLinkedDataUnitForWidget(edit->widget());
    if (!linked)
        return QScriptValue();
    const QVariantMap description = linked->toMap();
    // Each edit reads its record into a unit of its own, which goes with the
    // edit: two links to one dictionary (a supplier and a buyer) shared the
    // dictionary's plain unit, so the first one's unit held the second one's
    // record once that was asked for, and the program's own users of that
    // unit found it cut to one record.
    const ObjectHelper::ObjectInfo own(QStringLiteral("linkedRecordOf_%1").arg(quintptr(edit), 0, 16));
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
        info(description.value(QStringLiteral("op")).toString(), description.value(QStringLiteral("oid")).toULongLong()),
        ObjectHelper::ObjectInfo(), own);
    if (!unit)
        return QScriptValue();
    // The mark is a dynamic property of the edit, false while unset. It makes the clean-up
    // connection once, however often the script asks for the unit.
    if (!edit->property(linkedUnitMark).toBool()) {
        edit->setProperty(linkedUnitMark, true);
        // The unit may be deleted elsewhere before the edit is; the guarded pointer then reads
        // null and the handler does nothing.
        const QPointer<ObjectDataUnit> held(unit);
        // With the data helper as context, Qt drops the connection when the helper is destroyed,
        // so the handler does not outlive the object it calls.
        connect(edit, &QObject::destroyed, objectDataHelper, [held]() {
            if (held && objectDataHelper)
                objectDataHelper->deleteObjectDataUnit(held, false, false);
        });
    }
    unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    // A field that is empty or not numeric converts to 0, which is taken as no linked record; the
    // second refresh is then skipped.
    const quint64 id = edit->getField().currentValue.toULongLong();
    // Narrows the unit to the linked record. With table alias "t", id column "id" and current
    // value 7 the condition is "t.id = :objectId" with 7 bound to the name; the value does not
    // become part of the condition text.
    if (id != 0)
        unit->refresh(QStringList{QStringLiteral("%1.%2 = :objectId").arg(linked->tableMetaAlias, linked->tableIdMetaAlias)},
                      QueryBindValueList{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue(id))},
                      QStringList(), QStringList(), QStringList(), true);
    return wrap(scriptFieldEdit.engine(), unit);
}

QScriptValue ObjectGuiHelperScriptHelperModule::getContentDataUnitForDataSource(QScriptValue scriptDataSource)
{
    return related<ObjectDataSource>(scriptDataSource,
                                     [](ObjectDataSource *dataSource) { return dataSource->getObjectDataUnit(); });
}

QScriptValue ObjectGuiHelperScriptHelperModule::getContentDataUnitForQueriesForDataSource(QScriptValue scriptDataSource)
{
    return related<ObjectDataSource>(
        scriptDataSource, [](ObjectDataSource *dataSource) { return dataSource->getObjectDataUnitForQueries(); });
}

QScriptValue ObjectGuiHelperScriptHelperModule::getContentDataUnitForPrefilledForDataSource(
    QScriptValue scriptDataSource, bool recreateObjectDataUnit)
{
    // Needs a BaseDataSource, whereas the two methods above accept an ObjectDataSource. The
    // missing unit is tested here because wrap() would turn it into null and not into an empty
    // value.
    auto *dataSource = as<BaseDataSource>(scriptDataSource);
    if (!dataSource || !scriptDataSource.engine())
        return QScriptValue();
    ObjectDataUnit *unit = dataSource->getObjectDataUnitForPrefilled(recreateObjectDataUnit);
    return unit ? wrap(scriptDataSource.engine(), unit) : QScriptValue();
}

QScriptValue ObjectGuiHelperScriptHelperModule::getWhereConditionsForDataSource(QScriptValue scriptDataSource)
{
    auto *dataSource = as<BaseDataSource>(scriptDataSource);
    if (!dataSource || !scriptDataSource.engine())
        return QScriptValue();
    // Empty conditions are dropped by stringArray, so an index in this array need not be the index
    // in the data source's own list. The same holds for the sort orders and field types below.
    return stringArray(scriptDataSource.engine(), dataSource->getAllWhereConditions());
}

QScriptValue ObjectGuiHelperScriptHelperModule::getSortOrdersForDataSource(QScriptValue scriptDataSource)
{
    auto *dataSource = as<BaseDataSource>(scriptDataSource);
    if (!dataSource || !scriptDataSource.engine())
        return QScriptValue();
    return stringArray(scriptDataSource.engine(), dataSource->getAllSortOrders());
}

QScriptValue ObjectGuiHelperScriptHelperModule::getFieldTypesForDataSource(QScriptValue scriptDataSource)
{
    auto *dataSource = as<BaseDataSource>(scriptDataSource);
    if (!dataSource || !scriptDataSource.engine())
        return QScriptValue();
    return stringArray(scriptDataSource.engine(), dataSource->getAllFieldTypes());
}

QScriptValue ObjectGuiHelperScriptHelperModule::getBindValuesForDataSource(QScriptValue scriptDataSource)
{
    auto *dataSource = as<BaseDataSource>(scriptDataSource);
    if (!dataSource || !scriptDataSource.engine())
        return QScriptValue();
    QScriptValue result = scriptDataSource.engine()->newObject();
    // The values become properties named after their binds. Unnamed ones have no key and are
    // skipped; if a name occurs twice, the later value replaces the earlier one.
    for (const QueryBindValue &bind : dataSource->getAllBindValues()) {
        if (!bind.name().isEmpty())
            result.setProperty(bind.name(), scriptDataSource.engine()->toScriptValue(bind.value()));
    }
    return result;
}

bool ObjectGuiHelperScriptHelperModule::getFeature(QScriptValue scriptObjectWidget, QString featureName)
{
    auto *objectWidget = as<ObjectWidget>(scriptObjectWidget);
    if (!objectWidget)
        return false;
    // The feature is asked of a controller found from the widget. No controller, or one that is no
    // BaseController, counts as the feature being off.
    auto *controller =
        qobject_cast<BaseController *>(ObjectController::findController(objectWidget, QStringLiteral("*"), false, true));
    return controller && controller->getFeature(featureName);
}

QScriptValue ObjectGuiHelperScriptHelperModule::getCustomFilter(QScriptValue value, bool isEditable, bool isPrefilled,
                                                                QString filterUuid, bool isNotForSaveInDB)
{
    if (!value.engine())
        return QScriptValue();
    // The first argument does two jobs: its text goes into the filter and its engine builds the
    // result, a script object made from the filter's map.
    const FieldInfo filter =
        FieldInfo::getCustomFilter(value.toString(), isEditable, isPrefilled, filterUuid, isNotForSaveInDB);
    return value.engine()->toScriptValue(filter.toMap());
}

// Despite its name the parameter may be any script value that belongs to an engine. The operators
// keep the order of getAllOperators(), as objects with name, description and group.
QScriptValue ObjectGuiHelperScriptHelperModule::getAllRequirementOperators(QScriptValue engine)
{
    if (!engine.engine())
        return QScriptValue();
    QVariantList operators;
    for (const ObjectBase::ObjectRequirement &requirement : ObjectBase::getAllOperators())
        operators.append(QVariantMap{{QStringLiteral("name"), requirement.name},
                                     {QStringLiteral("description"), requirement.description},
                                     {QStringLiteral("group"), requirement.group}});
    return engine.engine()->toScriptValue(operators);
}

// ---- dictionaries --------------------------------------------------------------------------------------

QScriptValue ObjectGuiHelperScriptHelperModule::selectItemFromDict(QString objectAlias,
                                                                   QScriptValue additionalSelection)
{
    QScriptValue map;
    // The filter text is packed into a one-entry map so that the work is done in
    // selectItemFromDictByProperties. A value without an engine leaves the map empty, and the
    // dictionary is then opened without this filter.
    if (additionalSelection.engine())
        map = additionalSelection.engine()->toScriptValue(
            QVariantMap{{QStringLiteral("additionalSelection"), additionalSelection.toString()}});
    return selectItemFromDictByProperties(objectAlias, map);
}

QScriptValue ObjectGuiHelperScriptHelperModule::selectItemsFromDict(QString objectAlias,
                                                                    QScriptValue additionalSelection)
{
    QScriptValue map;
    if (additionalSelection.engine())
        map = additionalSelection.engine()->toScriptValue(
            QVariantMap{{QStringLiteral("additionalSelection"), additionalSelection.toString()}});
    // The bare true selects the JSON form, so this method hands the script a text such as "[3,7]"
    // in content, not an array; selectItemsFromDictByProperties with false gives an array.
    return selectItemsFromDictByProperties(objectAlias, map, true);
}

// The script stands still until the choice is over, while the nested event loop of the selection
// keeps the interface running. Map entries take precedence over the defaults of the same name and
// kind, so "modal" given here replaces the default. The answer 0 means that nothing was chosen.
QScriptValue ObjectGuiHelperScriptHelperModule::selectItemFromDictByProperties(QString objectAlias,
                                                                               QScriptValue scriptProperties)
{
    if (!objectGuiHelper)
        return QScriptValue(0);
    const DBSerial id =
        objectGuiHelper->selectItemFromDict(objectAlias, propertiesOfMap(scriptProperties.toVariant().toMap(), true));
    // A script value has no constructor for a 64-bit integer, so the id travels as a double. That
    // is exact up to 2 to the power of 53, which is 9007199254740992.
    return QScriptValue(double(id));
}

QScriptValue ObjectGuiHelperScriptHelperModule::selectItemsFromDictByProperties(QString objectAlias,
                                                                                QScriptValue scriptProperties,
                                                                                QScriptValue needJsonResult)
{
    QVariantList ids;
    if (objectGuiHelper) {
        for (DBSerial id : objectGuiHelper->selectItemsFromDict(
                 objectAlias, propertiesOfMap(scriptProperties.toVariant().toMap(), true)))
            ids.append(QVariant::fromValue<quint64>(id));
    }
    // JSON is also the answer when the flag has no engine, since an array could not be built then.
    // The flag follows script truth rules, under which a non-empty string such as "false" counts
    // as true. No choice gives an empty list in either form.
    if (needJsonResult.toBool() || !needJsonResult.engine())
        return systemUtils ? systemUtils->variantListToJson(ids, true) : QString();
    return needJsonResult.engine()->toScriptValue(ids);
}

// ---- operations ------------------------------------------------------------------------------------------

namespace {

// Turns the script's map into operation properties. Most entries become plain values; an entry
// that the operation needs as an object description or as a live data unit is given its own
// property kind, because searches by kind would not find it as a plain value.
void appendMapProperties(ObjectPropertyList &properties, const QVariantMap &map, QObject *caller, QObject *module,
                         bool childOperation)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key() == QLatin1String("uniqueObjectInfo")) {
            properties.append(ObjectPropertyPointer(
                new ObjectInfoProperty(it.key(), info(it.value().toString()), true)));
        } else if (childOperation && it.key() == QLatin1String("prefilledObjectDataUnit")) {
            // A value that is no QObject, or an object that is no data unit, ends as null after
            // the two casts; the property is still added, holding no object.
            QObject *held = it.value().value<QObject *>();
            properties.append(ObjectPropertyPointer(
                new ObjectQObjectProperty(it.key(), qobject_cast<ObjectDataUnit *>(held), true)));
        } else {
            properties.append(valueProperty(it.key(), it.value()));
        }
        // Asking for the signal adds a return path: the caller is stored in the list, and this
        // module is named as the receiver with its operationExecuted slot. That slot later finds
        // the caller in the list it is given and emits the signal on it.
        if (it.key() == QLatin1String("emitOperationExecutedSignal") && it.value().toBool()) {
            properties.append(ObjectPropertyPointer(
                new ObjectQObjectProperty(QStringLiteral("operationExecutorObject"), caller, false)));
            properties.append(ObjectPropertyPointer(
                new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), module, true)));
            // The digit 1 is what Qt's SLOT() macro puts before a signature. The text has to match
            // the slot's declaration, as a mismatch is not seen by the compiler.
            properties.append(
                valueProperty(QStringLiteral("refreshMethod"), QStringLiteral("1operationExecuted(ObjectPropertyList)")));
        }
    }
}

// The operation slots return just true or false, so the details go into the global operationResult
// of the calling engine. The next operation overwrites it, so a script should read it straight
// after the call. Nothing is written when the source value has no engine.
void setOperationResult(const QScriptValue &source, const ObjectOperationResult &result)
{
    if (QScriptEngine *engine = source.engine())
        engine->globalObject().setProperty(QStringLiteral("operationResult"), engine->toScriptValue(result.toMap()),
                                           QScriptValue::KeepExistingFlags);
}

} // namespace

void ObjectGuiHelperScriptHelperModule::showErrorMessage(QString text, QString informativeText, QString detailedText,
                                                         QString title, int autoCloseTime, int messageType)
{
    if (objectGuiHelper)
        objectGuiHelper->showErrorMessage(text, informativeText, detailedText, title, autoCloseTime, messageType);
}

int ObjectGuiHelperScriptHelperModule::showQuestionMessage(QString text, QString informativeText,
                                                          QString detailedText, QString title,
                                                          QStringList buttonTexts, int autoCloseTime,
                                                          int messageType)
{
    // The answer is written through the pointer; -1 is what the script gets when nothing was
    // written, for example without a GUI helper.
    int result = -1;
    if (objectGuiHelper)
        objectGuiHelper->showQuestionMessage(text, &result, informativeText, detailedText, title, buttonTexts,
                                             autoCloseTime, messageType);
    return result;
}

bool ObjectGuiHelperScriptHelperModule::executeOperation(QScriptValue scriptObjectAlias,
                                                         QScriptValue scriptObjectPurpose,
                                                         QScriptValue scriptParentObjectPurpose,
                                                         QScriptValue scriptObject,
                                                         QScriptValue scriptRootObjectWidget,
                                                         QScriptValue scriptOperationProperties,
                                                         ObjectHelper::ObjectOperation operation)
{
    if (!objectGuiHelper)
        return false;
    auto *callerWidget = as<ObjectWidget>(scriptObject);
    auto *caller = as<ObjectBase>(scriptObject);
    auto *root = as<ObjectWidget>(scriptRootObjectWidget);
    ObjectPropertyList properties;
    // The calling context is added just when a root widget is given. Without one, the operation
    // receives what the script's map contains and nothing else, even if a caller was passed.
    if (root) {
        if (caller)
            properties = caller->getAllProperties();
        if (ObjectDataSource *dataSource = ObjectDataSource::findDataSource(root, QStringLiteral("*"), true, false)) {
            properties.append(ObjectPropertyPointer(
                new ObjectInfoProperty(QStringLiteral("objectInfo"), dataSource->getObjectInfo(), true)));
            properties.append(ObjectPropertyPointer(
                new ObjectInfoProperty(QStringLiteral("parentObjectInfo"), dataSource->getParentObjectInfo(), true)));
            // The data source's parent serves both as the parent and as the root of the operation.
            properties.append(ObjectPropertyPointer(
                new ObjectInfoProperty(QStringLiteral("rootObjectInfo"), dataSource->getParentObjectInfo(), true)));
        }
        // A caller that is a widget is passed twice, as "objectWidget" and below as "object"; a
        // caller of another kind is passed just as "object".
        if (callerWidget)
            properties.append(ObjectPropertyPointer(new ObjectWidgetProperty(QStringLiteral("objectWidget"), callerWidget, true)));
        if (caller)
            properties.append(ObjectPropertyPointer(new ObjectBaseProperty(QStringLiteral("object"), caller, true)));
        properties.append(ObjectPropertyPointer(new ObjectWidgetProperty(QStringLiteral("rootObjectWidget"), root, true)));
    }
    appendMapProperties(properties, scriptOperationProperties.toVariant().toMap(), caller, this, false);
    const QString alias = scriptObjectAlias.toString();
    const QString purpose = scriptObjectPurpose.toString();
    const QString parentPurpose = scriptParentObjectPurpose.toString();
    // Without the object helper the target stays empty, and the operation is still started with
    // it; its result then decides what the script is told.
    const ObjectHelper::ObjectInfo target =
        objectHelper ? objectHelper->getObjectByAlias(alias, info(purpose), info(parentPurpose))
                     : ObjectHelper::ObjectInfo();
    const ObjectOperationResult result =
        objectGuiHelper->executeOperation(target, info(parentPurpose), operation, properties);
    // Published for failures as well as successes, so that a script receiving false can look up
    // the reason.
    setOperationResult(scriptObjectAlias, result);
    return result.result == QLatin1String("SUCCESS");
}

// Runs an operation on one record of a dictionary, chosen by id and alias. Unlike executeOperation
// it does not take over the caller's own properties, and the root widget is not a condition for
// passing the caller.
bool ObjectGuiHelperScriptHelperModule::executeChildOperation(QScriptValue scriptObjectId,
                                                              QScriptValue scriptObjectAlias,
                                                              QScriptValue scriptObject,
                                                              QScriptValue scriptRootObjectWidget,
                                                              QScriptValue scriptOperationProperties,
                                                              ObjectHelper::ObjectOperation operation,
                                                              QScriptValue scriptParentDataSource)
{
    if (!objectGuiHelper)
        return false;
    const ObjectHelper::ObjectInfo dictionary =
        findObject(scriptObjectAlias.toString(), QStringLiteral("dict_table"), QStringLiteral("dict_tables"));
    auto *caller = as<ObjectBase>(scriptObject);
    // The id is the first property of the list. Text that is not a number converts to 0.
    ObjectPropertyList properties{
        valueProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(scriptObjectId.toVariant().toULongLong()))};
    if (auto *callerWidget = as<ObjectWidget>(scriptObject))
        properties.append(ObjectPropertyPointer(new ObjectWidgetProperty(QStringLiteral("objectWidget"), callerWidget, true)));
    if (caller)
        properties.append(ObjectPropertyPointer(new ObjectBaseProperty(QStringLiteral("object"), caller, true)));
    if (auto *root = as<ObjectWidget>(scriptRootObjectWidget))
        properties.append(ObjectPropertyPointer(new ObjectWidgetProperty(QStringLiteral("rootObjectWidget"), root, true)));
    // A parent data source contributes its link parameters, so the child record can be tied to the
    // parent's current one. They go in before the script's own properties.
    if (auto *parent = as<BaseDataSource>(scriptParentDataSource))
        properties.append(parent->getLinkParams());
    appendMapProperties(properties, scriptOperationProperties.toVariant().toMap(), caller, this, true);
    const ObjectOperationResult result =
        objectGuiHelper->executeChildOperation(dictionary, ObjectHelper::ObjectInfo(), operation, properties);
    setOperationResult(scriptObjectAlias, result);
    return result.result == QLatin1String("SUCCESS");
}

void ObjectGuiHelperScriptHelperModule::showQueryEditor(QString metaQuery, QScriptValue onAccepted)
{
    if (!objectGuiHelper)
        return;
    // Keeping the function in a member keeps it alive after the calling script has ended. There is
    // one place for it: opening the editor again replaces the earlier handler, and a value that is
    // no function clears it.
    queryEditorHandler = onAccepted.isFunction() ? onAccepted : QScriptValue();
    // The query is meant for the window's constructor frame.
    auto *query = new ObjectQVariantProperty(QStringLiteral("metaQueryStr"), metaQuery, false);
    query->targetNames = QStringList{QString::fromUtf8("ФреймРедактораМетазапросов")};
    ObjectPropertyList properties{ObjectPropertyPointer(query)};
    // The slot is named by text, so renaming queryEditorAnswered or changing its parameters has to
    // be repeated here; the compiler would not notice.
    objectGuiHelper->showQueryEditor(properties, this, QStringLiteral("1queryEditorAnswered(int,QVariant)"));
}

void ObjectGuiHelperScriptHelperModule::queryEditorAnswered(int role, QVariant query)
{
    // The window answers an accepted query with role 0.
    if (role != 0 || !queryEditorHandler.isFunction())
        return;
    // The handler may itself call showQueryEditor, which replaces the member. The local copy keeps
    // the running function independent of that.
    QScriptValue handler = queryEditorHandler;
    QScriptEngine *engine = handler.engine();
    if (!engine)
        return;
    handler.call(QScriptValue(), QScriptValueList{QScriptValue(query.toString())});
    // The call comes from the window and not from a script, so no script is there to catch an
    // exception. It is logged and cleared so that it does not stay pending in the engine.
    if (engine->hasUncaughtException()) {
        ZV_LOG(Log::ErrorMessages) << "objectGuiHelper.showQueryEditor: the handler failed:"
                                  << engine->uncaughtException().toString();
        engine->clearExceptions();
    }
}

void ObjectGuiHelperScriptHelperModule::operationExecuted(ObjectPropertyList properties)
{
    // The other end of the path set up in appendMapProperties. The executor may have been
    // destroyed while the operation's form was open; the stored pointer is then null, the cast
    // gives null and no signal is emitted.
    const auto executor = findPropertyAs<ObjectQObjectProperty>(properties, QStringLiteral("operationExecutorObject"));
    if (executor)
        if (auto *object = qobject_cast<ObjectBase *>(executor->object.data()))
            emit object->operationExecuted();
}

// ---- forms and widgets ------------------------------------------------------------------------------------

namespace {

// Common to createForm and createObjectWidget: describes the wanted widget by a template made on
// the spot and has it created. The template is freed here just on failure; after success it is
// left with the created form, so callers must not delete it.
ObjectWidget *buildObjectWidget(const QString &objectClass, const QString &objectName, const QVariantMap &map,
                                ObjectWidget *parent)
{
    auto *objectTemplate = new ObjectBaseTemplate();
    objectTemplate->setObjectType(QStringLiteral("widget"));
    objectTemplate->setObjectClass(objectClass);
    objectTemplate->setObjectName(objectName);
    ObjectWidget *form = ObjectWidgetCreator::createObjectWidget(objectTemplate, propertiesOfMap(map, false), parent,
                                                                 nullptr, true);
    if (!form)
        delete objectTemplate;
    return form;
}

} // namespace

bool ObjectGuiHelperScriptHelperModule::createForm(QString objectClass, QString objectName, QVariantMap properties,
                                                   QScriptValue scriptRootObjectWidget)
{
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    ObjectWidget *form = buildObjectWidget(objectClass, objectName, properties, as<ObjectWidget>(scriptRootObjectWidget));
    // A form without a root object counts as not built: it is not shown, and the script gets
    // false. The result is kept in a flag, not returned at once, so that the wait dialog is closed
    // on this path too.
    const bool built = form && form->getRootObject();
    if (built) {
        // The form is filled before it is shown, so it does not appear empty first.
        form->refreshWidget();
        form->showWidget();
        // The form object goes when its controller has closed the form.
        ObjectBase *root = form->getRootObject();
        // The dialog or window object can be the root itself or lie somewhere below it, so the
        // root's own class is compared first and its children are searched after that.
        const auto holder = [root](const QString &objectClass) {
            return root->getObjectClass() == objectClass ? root
                                                         : root->findObjectInChildObjects(QStringLiteral("*"), objectClass);
        };
        BaseController *controller = nullptr;
        if (auto *dialog = qobject_cast<BaseDataDialog *>(holder(QStringLiteral("baseDataDialog"))))
            controller = dialog->getBaseController();
        // The window is looked at when no dialog supplied a controller. If neither does, nothing
        // is connected below and closing the form does not trigger the deletion.
        if (!controller)
            if (auto *window = qobject_cast<BaseDataWindow *>(holder(QStringLiteral("baseDataWindow"))))
                controller = window->getBaseController();
        if (controller && objectGuiHelper)
            connect(controller, &BaseController::deleteOnClose, objectGuiHelper, &ObjectGuiHelper::deleteObject);
    }
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    return built;
}

void ObjectGuiHelperScriptHelperModule::startTimeOut(QScriptValue msec, QScriptValue scriptObjectWidget)
{
    auto *objectWidget = as<ObjectWidget>(scriptObjectWidget);
    const int delay = msec.toInt32();
    // A negative delay is ignored. A value that is not a number converts to 0, and the signal then
    // comes as soon as control returns to the event loop.
    if (!objectWidget || delay < 0)
        return;
    // The timer fires the widget's own signal. With the widget as receiver, nothing happens if it
    // is destroyed before the time is up.
    QTimer::singleShot(delay, objectWidget, SIGNAL(timerElapsed()));
}

QScriptValue ObjectGuiHelperScriptHelperModule::createObjectWidget(QScriptValue objectClass, QScriptValue objectName,
                                                                   QScriptValue scriptProperties,
                                                                   QScriptValue scriptRootObjectWidget,
                                                                   QScriptValue scriptParentObjectWidget)
{
    ObjectWidget *created = buildObjectWidget(objectClass.toString(), objectName.toString(),
                                              scriptProperties.toVariant().toMap(), as<ObjectWidget>(scriptRootObjectWidget));
    if (!created)
        return QScriptValue();
    // The root is set before the widget is attached and refreshed, so that code run by the refresh
    // already finds the right root.
    if (auto *root = as<ObjectBase>(scriptRootObjectWidget))
        created->setRootObject(root);
    if (auto *parent = as<ObjectWidget>(scriptParentObjectWidget)) {
        // There are two hierarchies to join: the tree of program objects, which the lookups
        // search, and the Qt widgets, which decide where it is seen. Without the first the child
        // would be visible but not found by name.
        parent->addChildObject(ObjectBasePointer(created));
        parent->addChildWidget(created->getWidget(), created);
    }
    created->refreshWidget();
    created->showWidget();
    // The wrapper is made in the engine of the class argument. If that value has no engine, the
    // widget exists and is shown, but the script gets an empty value.
    return wrap(objectClass.engine(), created);
}

QScriptValue ObjectGuiHelperScriptHelperModule::createTemplateObjectWidget(QScriptValue templateJavaScriptText,
                                                                           QScriptValue objectName,
                                                                           QScriptValue properties,
                                                                           QScriptValue scriptRootObjectWidget,
                                                                           QScriptValue scriptParentObjectWidget)
{
    ObjectComponentCreator *creator =
        ObjectComponentCreator::createComponentCreator(QString(), templateJavaScriptText.toString(), false);
    if (!creator)
        return QScriptValue();
    // The creator is needed just to learn the class described by the template text. The class name
    // is copied out before the creator is deleted.
    const QString objectClass = creator->getObjectClass();
    delete creator;
    // The class name is bound to the engine of the template text because createObjectWidget builds
    // its return value in the engine of this very argument; a plain string would lose the result.
    QScriptValue classValue = templateJavaScriptText.engine() ? QScriptValue(templateJavaScriptText.engine(), objectClass)
                                                              : QScriptValue(objectClass);
    return createObjectWidget(classValue, objectName, properties, scriptRootObjectWidget, scriptParentObjectWidget);
}

// ---- menus, notifications, help, reports ------------------------------------------------------------------

QScriptValue ObjectGuiHelperScriptHelperModule::showMenu(int x, int y, QScriptValue items)
{
    if (!items.engine() || !objectGuiHelper)
        return QScriptValue();
    return items.engine()->toScriptValue(objectGuiHelper->showMenu(QPoint(x, y), items.toVariant().toList()));
}

void ObjectGuiHelperScriptHelperModule::showNotify(QString name, QString text, QString type, DBSerial id)
{
    if (!objectGuiHelper || type.isEmpty())
        return;
    // The parameter called text hides the function of that name, hence the qualified calls. The
    // types are the Russian words for message, warning, error and reminder; another word shows
    // nothing.
    if (type == zvguihelper::text("Сообщение"))
        objectGuiHelper->showNotifyMessage(name, text, id);
    else if (type == zvguihelper::text("Предупреждение"))
        objectGuiHelper->showNotifyWarning(name, text, id);
    else if (type == zvguihelper::text("Ошибка"))
        objectGuiHelper->showNotifyError(name, text, id);
    else if (type == zvguihelper::text("Напоминание"))
        objectGuiHelper->showNotifyRemind(name, text, id);
}

void ObjectGuiHelperScriptHelperModule::showNotify(QVariantMap properties)
{
    if (objectGuiHelper)
        objectGuiHelper->showNotify(properties);
}

void ObjectGuiHelperScriptHelperModule::showHelp(QString objectPurpose, DBSerial objectId)
{
    if (objectGuiHelper)
        objectGuiHelper->showHelp(info(objectPurpose, objectId), ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo(),
                                  false);
}

void ObjectGuiHelperScriptHelperModule::showReport(QScriptValue objectInfoPropertyValue,
                                                   QScriptValue parentObjectInfoPropertyValue)
{
    if (!objectGuiHelper)
        return;
    // The property objects serve here as converters: fromVariant reads the script's description,
    // and the object info is then passed on by itself.
    ObjectInfoProperty object;
    object.fromVariant(objectInfoPropertyValue.toVariant());
    ObjectInfoProperty parent;
    parent.fromVariant(parentObjectInfoPropertyValue.toVariant());
    objectGuiHelper->showReport(object.objectInfo, parent.objectInfo);
}

void ObjectGuiHelperScriptHelperModule::showReports(QScriptValue objectsInfo, QString fileTemplate,
                                                    QScriptValue scriptProperties)
{
    // A single report still has to come in an array: a value that is no list converts to an empty
    // one, and nothing is shown.
    const QVariantList list = objectsInfo.toVariant().toList();
    if (list.isEmpty() || !objectGuiHelper)
        return;
    objectGuiHelper->showReports(list, fileTemplate, propertiesOfMap(scriptProperties.toVariant().toMap(), true));
}

void ObjectGuiHelperScriptHelperModule::setTextIntoClipboard(QString text)
{
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void ObjectGuiHelperScriptHelperModule::exportToExcel(QScriptValue tableMetaAlias, QScriptValue fileName,
                                                      QScriptValue objectIdsValue, QScriptValue fieldMetaAliasesValue)
{
    // The ids and field aliases may be arrays; a single string also works, as it converts to a
    // list of one.
    if (objectGuiHelper)
        objectGuiHelper->exportToExcel(tableMetaAlias.toString(), fileName.toString(),
                                       objectIdsValue.toVariant().toStringList(),
                                       fieldMetaAliasesValue.toVariant().toStringList());
}

// ---- images and HTTP ---------------------------------------------------------------------------------------

QScriptValue ObjectGuiHelperScriptHelperModule::getImageBase64(QString nameFile)
{
    if (!systemUtils)
        return QString();
    // A name, not a path: the file must be one of the theme's images.
    if (nameFile.contains(QLatin1String("..")))
        return QString();
    // The file may be in any format the reader accepts, but the script receives PNG data. A file
    // that cannot be read gives an empty string.
    return imageToBase64(BoundedImage::readFile(QStringLiteral("%1/%2").arg(systemUtils->getImagesDir(1), nameFile)),
                         QStringLiteral("PNG"));
}

QScriptValue ObjectGuiHelperScriptHelperModule::convertImage(QScriptValue scriptInputData, QScriptValue inputFormat,
                                                             QScriptValue outputFormat)
{
    // Input that cannot be decoded becomes a null image, which imageToBase64 answers with an empty
    // string, so both kinds of failure look alike to the script.
    return imageToBase64(imageFromBase64(scriptInputData, inputFormat), outputFormat.toString());
}

QScriptValue ObjectGuiHelperScriptHelperModule::getImagePreview(QScriptValue scriptInputData, QScriptValue inputFormat,
                                                                QScriptValue outputFormat)
{
    QImage image = imageFromBase64(scriptInputData, inputFormat);
    // Fits the picture into 200 by 200 with its proportions kept, by scaling the longer side: 800
    // by 400 becomes 200 by 100, and 400 by 1000 becomes 80 by 200. A picture already within the
    // limits is not enlarged.
    if (!image.isNull() && (image.width() > 200 || image.height() > 200))
        image = image.width() < image.height() ? image.scaledToHeight(200, Qt::SmoothTransformation)
                                               : image.scaledToWidth(200, Qt::SmoothTransformation);
    return imageToBase64(image, outputFormat.toString());
}

QScriptValue ObjectGuiHelperScriptHelperModule::getHttpRequest(QScriptValue urlString)
{
    // Tested before the request is created, because the engine is to be both its parent and the
    // maker of its wrapper.
    if (!urlString.engine())
        return QScriptValue();
    // The request goes with the engine that asked for it (the form's, or
    // the script helper's), not with the script's garbage.
    auto *request = new HttpRequest(urlString.toString());
    request->setParent(urlString.engine());
    return urlString.engine()->newQObject(request, QScriptEngine::QtOwnership);
}
