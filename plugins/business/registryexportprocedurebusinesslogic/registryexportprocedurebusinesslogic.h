#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "dbserial.h"

// The procedure "ExportKovar": Form 1 records into the outside registry
// (FORMA1.DBF, OIS.DBF, Authors.DBF, found through the option
// "ПутьККовар"). "GET" with "currentObjectId" exports that record and talks
// to the user; with "selectedItemsIds" as well it exports every record of
// the list without questions and reports each one in one closing message.
// A record that the registry does not take is reported as a failure, and
// the registry files are then left as they were.
class ExportKovarProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    ExportKovarProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    // The option that names the code page of registry tables that declare
    // none (windows-1251 when it is empty).
    static QString codePageOption();

private slots:
    // Exports one record; the result's name goes into niocrNameForForm1 once
    // it has been read. True when the record was written, when the user
    // declined, or (with messages) when it was a duplicate he was told of.
    bool exportToKovar(DBSerial currentObjectId, QString &niocrNameForForm1, bool showMessages = true);

private:
    // Why the last exportToKovar returned false, for the list's report.
    enum class Failure { None, Duplicate, Registry, Other };
    Failure lastFailure = Failure::None;
    QString lastFailureText;
    // What the last written record went without (Outcome::note).
    QString lastNote;
};

class ExportKovarProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.ExportKovarProcedureBusinessLogicCreator" FILE
                      "registryexportprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
