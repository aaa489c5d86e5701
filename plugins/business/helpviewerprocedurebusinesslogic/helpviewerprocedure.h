#pragma once

// The procedure "Help_": opens the help window at the article of the object
// help was asked for. "Help" (helpindexprocedurebusinesslogic) works out
// the same names and ends here unless the project gives it a form of its
// own.

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"

namespace zvhelp {

class HelpViewer;

// The help module names of an object: "<type alias>.<alias>"; the primary
// name is that of the table an untouchable copy was made from (empty for
// other objects). With a virtual part table the module name is the virtual
// part's and the primary name the object's.
struct ModuleNames
{
    QString moduleName;
    QString primaryModuleName;
};
ModuleNames moduleNamesOf(const ObjectPropertyList &properties, bool withVirtualPart);

// Whether the project gives the procedure of that key ("<type alias>.<alias>")
// a form of its own (its file in a storage or its row in the templates
// dictionary): the procedure then shows that form instead of its own window.
bool procedureHasOwnForm(const QString &procedureKey);
// The key of a procedure alias.
QString procedureKey(const QString &alias);

// Opens a help window; the window deletes itself when closed.
HelpViewer *openHelpWindow(const ModuleNames &names, bool modal);

} // namespace zvhelp

class HelpViewerProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    HelpViewerProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;
};

class HelpViewerProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
