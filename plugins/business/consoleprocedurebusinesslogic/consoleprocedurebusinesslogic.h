#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"

class QScriptEngine;

// The procedure "Console", the developers' console. Before its form opens
// ("GET" of the base operation) it connects the form object "ОкноКонсоли"
// to itself: the form's userSignal with role 1 and {"line": text} runs the
// line, and the answer goes into the form's label "ОтветКонсоли".
//
// Who may open the console is decided by the business-logic registry's
// gate (the VIEW right on the procedure), before this logic exists. What a
// line may do is decided by the script level check: the lines run in an
// engine of the console's own, made and run under the level of code the
// current user may bring in (SecurityHelper::currentUserScriptLevel: full
// for an administrator, limited otherwise), so a user who was given the
// console without the administrator right reaches no module, file or
// native statement through it.
class ConsoleProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    ConsoleProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    ~ConsoleProcedureBusinessLogic() override;
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    // The operation's properties followed by the connection of the form.
    ObjectPropertyList extendedProperties(const ObjectPropertyList &properties);
    // Runs one line and answers what the console shows: the value's text,
    // or "Ошибка: <message> (строка N)". The engine keeps what earlier lines
    // declared. (Invokable: what the form's button does, without the form.)
    Q_INVOKABLE QString runLine(const QString &line);
    // The level the console's engine runs at (0 before the first line).
    int engineLevel() const { return level; }

private slots:
    void onUserSignal(int role, QVariant data);

private:
    void dropEngine();

    QScriptEngine *engine = nullptr;
    int level = 0;
};

class ConsoleProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.ConsoleProcedureBusinessLogicCreator" FILE "consoleprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
