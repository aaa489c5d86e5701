#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"

// The procedure "ScriptEditor": before its form opens ("GET" of the base
// operation) it connects the form object "ОкноРедактораСкриптов" to itself:
// its help request to showHelp, its save (userSignal with role 1) to
// saveScript, which hands the data to the "refreshMethod" of the
// "refreshReceiver" the opener gave (ObjectGuiHelper::showScriptEditor).
class CodeWindowProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    CodeWindowProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    bool isModal() const { return modal; }
    // The operation's properties followed by the two connections.
    ObjectPropertyList extendedProperties(const ObjectPropertyList &properties);

public slots:
    void showHelp();

private slots:
    void saveScript(int role, QVariant data);

private:
    bool modal = false;
};

class CodeWindowProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.CodeWindowProcedureBusinessLogicCreator" FILE "codewindowprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
