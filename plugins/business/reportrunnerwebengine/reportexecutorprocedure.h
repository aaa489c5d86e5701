#pragma once

// The report executor procedure "ReportExecuter": whatever operation runs on
// it, its logic opens a report executor window for the reports the
// operation's properties name.

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"

#include <QPointer>
#include <QVariantMap>

class ReportExecutorWidget;

class ReportExecutorProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    ReportExecutorProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    // The report list of an operation: "reportListReports", or, without it,
    // one entry made of "reportAlias" and "reportName" (what the designer's
    // run by alias sends).
    static QVariantMap reportListOf(const ObjectPropertyList &properties);
    static QVariant propertyValue(const ObjectPropertyList &properties, const QString &name);
    // Why the current user may not run the report of that alias (empty
    // when he may): the registry judged the executor, so each report it is
    // asked for, by id or by alias, is judged here by its own VIEW right,
    // asked of its report object; a report with no report object (no right
    // of its own to give) is an administrator's. Nothing is refused while
    // security is off.
    static QString reportRefusal(const QString &reportAlias, const QString &caption);

private:
    QPointer<ReportExecutorWidget> lastDialog;
};

class ReportExecutorProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
