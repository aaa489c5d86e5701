#pragma once

// The procedure "Search": a search over the contents of every dictionary,
// register and function table the user may read (or over their change
// history), shown as a page of hits grouped per table and record, from
// which the user opens a table at a record, opens a record, or asks which
// records refer to a record.

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "searchcore.h"
#include "searchwindow.h"

#include <QPointer>

class FullTextFindProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    FullTextFindProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    // The statement of a search (native SQL; the text reaches it only as
    // the bind values of searchBinds); onlyTableId, when not 0, keeps it to
    // that one table (among those the user may read).
    static QString searchStatement(const QString &searchText, bool inHistory, quint64 onlyTableId = 0);
    // The same with one progress step per table, each of which may cancel
    // (*cancelled set, the statement empty).
    static QString searchStatement(const QString &searchText, bool inHistory, quint64 onlyTableId,
                                   const zvsearch::SearchProgress &progress, bool *cancelled);
    static QueryBindValueList searchBinds(const QString &searchText);
    // Runs a search in the wait dialog, which may cancel it: fills the
    // groups and writes the page; its URL, or empty when nothing was
    // written: the page could not be written, there was nothing to search
    // (no searchable column, in history mode no table that keeps history)
    // or the user cancelled while the statement was built or the rows
    // grouped (the groups gathered so far are kept).
    QString search(const QString &searchText, bool inHistory);
    QString search(const QString &searchText, bool inHistory, const zvsearch::SearchProgress &progress);
    // Attaches the records referring to that record and writes the page
    // again; empty, with nothing attached, when the user cancelled.
    QString showReferences(quint64 tableId, quint64 itemId);
    QString showReferences(quint64 tableId, quint64 itemId, const zvsearch::SearchProgress &progress);

    const QList<zvsearch::SearchResultTable> &results() const { return searchResults; }
    int lastFoundCount() const { return foundCount; }
    zvsearch::SearchWindow *window() const { return searchWindow; }
    // The table the searches are kept to (the operation's "searchTable",
    // a list's own table), 0 for every table.
    quint64 scopeTableId() const { return scopeTable; }
    // Keeps the searches to that table (0: every table); whether the scope
    // changed.
    bool setSearchScope(quint64 tableId);

signals:
    void showHtml(QString htmlFileName);

public slots:
    void onSearchButtonClicked(int role, QVariant data);
    void onSearchResultLinkClicked(int role, QVariant data);
    void showHelp();

private:
    QString writeResultPage();

    QList<zvsearch::SearchResultTable> searchResults;
    int foundCount = 0;
    int groupedCount = 0;
    bool modal = false;
    quint64 scopeTable = 0;
    QPointer<zvsearch::SearchWindow> searchWindow;
    // The search statement kept prepared from one search to the next.
    zvsearch::SearchRun searchRun;
};

class FullTextFindProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

namespace zvsearch {
// Opens what a plain result link names: "on" the table at the record, any
// other mode the record's form.
void openLink(const SearchLink &link, bool modal);
// The value of a general property of that name and class (an invalid value
// when it is absent or of another class).
QVariant propertyValue(const ObjectPropertyList &properties, const QString &name);
ObjectHelper::ObjectInfo infoProperty(const ObjectPropertyList &properties, const QString &name, bool *found);
}
