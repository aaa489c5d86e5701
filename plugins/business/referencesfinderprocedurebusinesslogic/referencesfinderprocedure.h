#pragma once

// The procedure "FindLinks": for one record, the records of the project's
// tables (and of their part tables) whose link fields point to it, on a page
// in the procedure's window; a link opens the referring table at the
// referring record, or that record's form.

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "searchcore.h"
#include "searchwindow.h"

#include <QPointer>

class ReferencesFinderProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    ReferencesFinderProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    // Writes the page of the references of recordInfo; its URL, or empty
    // when it could not be written or the user cancelled the search in the
    // wait dialog (then no page is written).
    QString findReferences();
    QString findReferences(const zvsearch::SearchProgress &progress);
    // The record and its table, as the operation's properties give them.
    void setRecord(const ObjectInfo &record, const ObjectInfo &table)
    {
        recordInfo = record;
        tableInfo = table;
    }
    zvsearch::SearchWindow *window() const { return linksWindow; }

public slots:
    void showHelp();
    void onSearchResultLinkClicked(QString urlString);

private:
    ObjectInfo recordInfo;
    ObjectInfo tableInfo;
    bool modal = false;
    QPointer<zvsearch::SearchWindow> linksWindow;
};

class ReferencesFinderProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
