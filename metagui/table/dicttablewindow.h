#pragma once

#include "controller/basewindows.h"

#include "dbserial.h"

#include <QPointer>
#include <QToolBar>

class BaseController;
class BaseDataSource;
class BaseTable;
class QAction;

// The list window of a dictionary ("dictTableWindow"): a main window whose
// central frame holds a command bar and the table of the form's main data
// source. The window's template (the one the dictionary's business logic
// builds) gives it the data source and the controller; the window adds the
// table itself as a child object named "ТаблицаСправочника" unless the
// template already holds a "baseTable".
//
// Commands: Add (Insert) and Edit (Enter, double click) open the record's
// form through the child operation "GET" of the dictionary; Delete (Delete)
// removes the selected records in one transaction after a question; Refresh
// (F5) loads the rows again. A record form opened from here reports its save
// back (the root properties "refreshReceiver"/"refreshMethod"): the window
// reloads the rows and makes the saved record current.
class ZVMETAGUI_EXPORT DictTableWindow : public BaseDataWindow
{
    Q_OBJECT

public:
    explicit DictTableWindow(const ObjectPropertyList &properties = ObjectPropertyList());
    ~DictTableWindow() override;

    // The name of the table the window adds to its template.
    static QString tableObjectName();

    BaseTable *getTable() const { return table.data(); }
    BaseDataSource *getDataSource() const { return dataSource.data(); }
    QToolBar *getToolBar() const { return toolBar.data(); }
    QAction *getAction(const QString &name) const;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A record form was asked for (0 for a new record).
    void recordFormRequested(DBSerial objectId, bool readOnly);
    // Selected records were deleted (all of them, or none on a failure).
    void recordsDeleted(QList<DBSerial> objectIds, bool success);

public slots:
    QString getObjectClassAlias() const override;
    void setObjectTemplate(ObjectBaseTemplate *_objectTemplate) override;
    void refreshWidget() override;
    int processKeyPress(int key, int modifiers) override;

    DBSerial getCurrentObjectId() const;
    QList<DBSerial> getSelectedObjectIds() const;
    // Makes the row of the record current; false when it is not among the rows.
    bool selectObjectId(DBSerial objectId);

    // A selection or move form (the controller says so): "Выбрать", Enter
    // and a double click hand the chosen record back to the opener, Escape
    // closes the window without a choice.
    void setSelectMode(bool on);
    bool isSelectMode() const { return selectMode; }
    virtual void acceptSelection();
    // A move form: the records go to the top level.
    void acceptRoot();
    void rejectSelection();

    void onAdd();
    void onAddGroup();
    // A new record filled from the current one: in place for a list edited
    // in place, else the record's form opened as an unsaved copy.
    void onCopy();
    void onEdit();
    void onView();
    void onDelete();
    void onRefresh();
    // Commits the current record, or cancels its commit, through the
    // table and its data source; offered to users with the right
    // ("COMMIT", "CANCELCOMMIT") on a table that keeps the commit mark.
    void onCommit();
    void onCancelCommit();
    // "Поиск": the full-text search kept to this list's table.
    void searchInList();
    void openRecord(DBSerial objectId, bool readOnly);
    // groupMark: a new group of a hierarchical dictionary.
    void openRecord(DBSerial objectId, bool readOnly, bool groupMark);
    // copyOf: the record whose unsaved copy the form opens with.
    void openRecord(DBSerial objectId, bool readOnly, bool groupMark, DBSerial copyOf);
    // Deletes the records in one transaction; true when all are gone.
    bool deleteRecords(QList<DBSerial> objectIds);
    // The record form saved a record: reload and show it.
    void childSaved(ObjectPropertyList properties);

protected:
    BaseController *formController() const;
    // The user may add records here: a writable list and the add rights.
    bool mayAdd() const;
    // The record a choice hands back: the list's current one here.
    virtual DBSerial chosenObjectId() const { return getCurrentObjectId(); }
    // The open command of the list: the choice in a selection form, where
    // a group row is opened (its records shown) rather than chosen.
    void activateCurrent();
    // The current row's group id; 0 when the row is a record or none.
    DBSerial currentGroupRow() const;
    // Shows the records of the group (a hierarchy's level).
    virtual void openGroup(DBSerial groupId);
    // The status line after an export of the list's rows to a workbook.
    void showExported(QString fileName, bool written);
    // The rights of the current user on the list's table: the controller's
    // features when it has them, else asked of security (all of them
    // without it).
    bool hasRight(const char *right) const;
    // A delete the window refuses (view only, or without the right to
    // delete) is told at once, never asked first: true when refused.
    bool deleteRefused();
    // The question before deleting: the record by its view, or how many.
    QString deleteQuestion(const QList<DBSerial> &ids) const;

private:
    void bindTable();
    void buildToolBar();
    void updateActions();
    bool hasCommitMark() const;
    bool currentCommitted() const;
    // The table's context menu: the record commands of the bar.
    void showContextMenu(int x, int y);
    bool inEditor() const;
    void keepCurrentRow();
    void showFilterState();
    void exportListToCsv();
    bool hasTableFeature(const QString &feature) const;
    // Tells the user that the read-only list does not let him do that.
    void announceReadOnly(const char *what);
    // The record's view as the list shows it (its view field), for the
    // delete question; empty when the table has no view field.
    QString recordView(DBSerial objectId) const;

    QPointer<QToolBar> toolBar;
    QPointer<BaseTable> table;
    QPointer<BaseDataSource> dataSource;
    bool titled = false;
    // The table's own list procedures are on the bar.
    bool listProceduresAdded = false;
    void addListProcedures(const QStringList &features);
    DBSerial keptObjectId = 0;
    bool resetting = false;
    bool selectMode = false;
};

ZV_DECLARE_CONTAINER_CREATOR(DictTableWindowCreator)
