// The developers' console procedure.
#include "consoleprocedurebusinesslogic.h"

#include "log.h"
#include "objectproperty.h"
#include "objects/objectwidget.h"
#include "objecttemplateproperties.h"
#include "scripthelper.h"
#include "securityhelper.h"

#include <QScriptEngine>
#include <QTextDocument>

namespace {

// Both names must match the form: the first is the object whose signal is connected, the second
// the label that onUserSignal searches for among the window's children.
const char *const windowName = "ОкноКонсоли";
const char *const answerName = "ОтветКонсоли";

} // namespace

ConsoleProcedureBusinessLogic::ConsoleProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                             const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("ConsoleProcedureBusinessLogic"));
}

ConsoleProcedureBusinessLogic::~ConsoleProcedureBusinessLogic()
{
    dropEngine();
}

// The pointer and the level are reset together, so engineLevel answers 0 again and the next
// runLine makes a new engine. What earlier lines declared is lost with the old one.
void ConsoleProcedureBusinessLogic::dropEngine()
{
    if (engine && scriptHelper)
        scriptHelper->deleteScriptEngine(engine);
    engine = nullptr;
    level = 0;
}

ObjectPropertyList ConsoleProcedureBusinessLogic::extendedProperties(const ObjectPropertyList &properties)
{
    ObjectPropertyList extended = properties;
    extended << ObjectPropertyPointer(new ObjectCallHandlerProperty(
        QStringLiteral("connect"), QStringLiteral("userSignal(int,QVariant)"), QString::fromUtf8(windowName),
        QStringLiteral("1onUserSignal(int,QVariant)"), this, true));
    return extended;
}

void ConsoleProcedureBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    BaseBusinessLogic::executeOperation(operation, extendedProperties(properties));
}

QString ConsoleProcedureBusinessLogic::runLine(const QString &line)
{
    if (!scriptHelper)
        return QStringLiteral("Ошибка: скрипты недоступны");
    // The level is the user's now: an engine made for another level (the
    // rights were read again) is not used.
    const int userLevel = SecurityHelper::currentUserScriptLevel();
    // The ceiling is a local object that lasts until runLine returns. It must stand before
    // createScriptEngine and evaluate, so that both the making of the engine and the run of the
    // line fall under it.
    ScriptHelper::LevelCeiling ceiling(userLevel);
    // The user's level is capped before it is compared. A user level above fullLevel therefore
    // counts as fullLevel, and an engine already at fullLevel is kept instead of being dropped,
    // with its variables, at each line.
    if (engine && level != qMin(userLevel, ScriptHelper::fullLevel))
        dropEngine();
    // The engine is made at the first line and then reused: after "var a = 2" the line "a + 1"
    // answers 3.
    if (!engine) {
        engine = scriptHelper->createScriptEngine(false);
        level = scriptHelper->getScriptLevel(engine);
    }
    ZV_LOG(Log::Scripts) << "ConsoleProcedureBusinessLogic::Run line at script level" << level;
    const QScriptValue value = engine->evaluate(line, QStringLiteral("console"));
    if (engine->hasUncaughtException()) {
        // The line number is read first because clearExceptions forgets it. After an exception the
        // value is what was thrown, so "throw 'x'" answers "Ошибка: x (строка 1)".
        const int lineNumber = engine->uncaughtExceptionLineNumber();
        engine->clearExceptions();
        return QStringLiteral("Ошибка: %1 (строка %2)").arg(value.toString()).arg(lineNumber);
    }
    return value.toString();
}

void ConsoleProcedureBusinessLogic::onUserSignal(int role, QVariant data)
{
    if (role != 1)
        return;
    // The window is needed only to show the answer. Without one the line still runs, and its
    // answer is dropped.
    auto *window = qobject_cast<ObjectWidget *>(sender());
    // Data without the key "line" gives an empty string, which is run like another line.
    const QString answer = runLine(data.toMap().value(QStringLiteral("line")).toString());
    if (!window)
        return;
    if (ObjectBase *label = window->findObjectInChildObjects(QString::fromUtf8(answerName))) {
        // The value as it is: a text the label would take for markup
        // ("a<b и c>d") goes in escaped.
        label->setObjectProperty(QStringLiteral("labelCaption"), Qt::mightBeRichText(answer)
                                                                    ? Qt::convertFromPlainText(answer, Qt::WhiteSpaceNormal)
                                                                    : answer);
        // Setting the property goes through ObjectBase, while the redraw needs the widget, hence
        // the second cast.
        if (auto *widget = qobject_cast<ObjectWidget *>(label))
            widget->refreshWidget();
    }
}

QString ConsoleProcedureBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString ConsoleProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("Console");
}

BaseBusinessLogic *ConsoleProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new ConsoleProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
