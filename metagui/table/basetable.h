#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"
#include "fieldshelper/fielddelegate.h"
#include "fieldshelper/fieldshelper.h"

#include <QPointer>
#include <QTableView>

class BaseDataSource;
class BaseTableModel;

// The table view of the component: a main view and, when columns are
// frozen, a second view over the same model and selection laid on its left
// edge, showing only the frozen columns and following the main view's
// vertical scrolling, row heights and column widths.
class ZVMETAGUI_EXPORT BaseTableView : public QTableView
{
    Q_OBJECT

public:
    explicit BaseTableView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // The delegate of the cells, in both views (the frozen view takes it
    // when it comes later); null gives the plain one back.
    void setCellDelegate(QAbstractItemDelegate *delegate);
    // The view that shows a column: the frozen view for a frozen column.
    QTableView *viewOfColumn(int column);
    void setFrozenColumnCount(int count);
    int frozenColumnCount() const { return frozenCount; }
    QTableView *frozenView() const { return frozen.data(); }
    // An editor of a cell is open.
    bool isEditing() const { return state() == EditingState; }
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void updateFrozenColumns();
    void updateFrozenGeometry();

    QPointer<QTableView> frozen;
    int frozenCount = 0;
    QPointer<QAbstractItemDelegate> cellDelegate;
    QPointer<QAbstractItemDelegate> plainDelegate;
    QPointer<QAbstractItemDelegate> plainFrozenDelegate;
};

// The table component "baseTable": the rows of its data source in a paged
// model, header sorting (Ctrl+click adds a column), a filter by the current
// cell's value and frozen columns. With the table feature "directedit" a
// row is edited in place with the field editors of its cells (a
// FieldDelegate): Enter, F2 or a double click open the current row, Enter
// in an editor commits it (a required field left empty keeps it open and
// marks the editor), Escape drops the edits, Insert adds a new row.
class ZVMETAGUI_EXPORT BaseTable : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseTable(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseTable() override;

    BaseTableModel *model() const { return tableModel; }
    BaseTableView *view() const { return tableView.data(); }
    FieldDelegate *fieldDelegate() const { return delegate.data(); }
    // The fields of the table with the user's sorts and filters (made when
    // the data source is set; the setup procedures work on it).
    FieldsHelper *getFieldsHelper() const { return fieldsHelper; }
    bool isDirectEdit() const { return directEdit; }
    bool isFormEditAllowed() const { return formEditAllowed; }
    bool isEmbeddedFormEdit() const { return embeddedFormEdit; }
    bool isNoSort() const { return noSort; }
    bool isNoFilter() const { return noFilter; }
    bool getSelectionMode() const { return selectionMode; }
    bool getMoveMode() const { return moveMode; }
    bool getMultiSelection() const { return multiSelection; }
    bool getTreeHiddenMode() const { return treeHiddenMode; }
    bool getListHiddenMode() const { return listHiddenMode; }
    QStringList getTableFeatures() const { return features; }
    bool isInDirectEditing() const { return inDirectEditing; }
    // The record of the current row, 0 without one.
    DBSerial getCurrentObjectId() const;
    // The records of the selected rows in row order.
    QList<DBSerial> getSelectedObjectIds() const;
    // The text of the last commit that a required field stopped.
    QString lastCommitError() const { return commitError; }
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void featureChanged(QString featureName, bool featureValue);
    void haveFilters(bool isHaveFilters);
    void refreshAllTree();
    void fieldEditValueChanged(QString fieldMetaAlias);
    void itemDirectEdit();
    void itemDirectEditFinished();
    void itemCommited(int row);
    void itemAdded();
    // One per record of onDeleteMark(), inside its transaction; the data
    // source's delMark.
    void delMark(DBSerial objectId);
    // ---- paste, multiple insert and export (basetable_paste.cpp,
    // basetable_export.cpp); the data source's slots of the same names.
    void checkParentIsSave(bool *isSave);
    void paste(DBSerial objectId, int column, QStringList values, QStringList columnAliases, QVariantMap validators,
               QVariantMap columnComment);
    void multipleInsert();
    void exportToExcel(QString fileName, QList<FieldInfo> fieldInfos, QList<QStandardItem *> fieldsHeaderItems,
                       bool showColumnNumbers);

public slots:
    QWidget *getWidget() const override;
    QWidget *getFocusWidget() const override;
    void destructWidget() override;

    void setDataSource(BaseDataSource *dataSource);
    // The data source's signals.
    void refreshed(int itemsCount);
    void tableFeaturesChanged(QStringList tableFeatures, int tableFrozenColumnCount);
    // The modes of the table: the edit mode ("directedit", "formedit",
    // "embeddedformedit"; the features set it, a script may change it until
    // the next features arrive), choosing one row, moving, several rows
    // selected, beside a hidden groups tree, with its list hidden.
    QString getEditMode() const { return editMode; }
    void setEditMode(QString _editMode);
    void setSelectionMode(bool _selectionMode);
    void setMoveMode(bool _moveMode);
    void setShowMultiSelectionMode(bool _multiSelection);
    void setTreeHiddenMode(bool _treeHiddenMode);
    void setListHiddenMode(bool _listHiddenMode);
    void setFrozenColumnCount(int count);
    // Keeps the rows whose value in the current cell's column equals it.
    void filterByCurrentValue();
    void clearFilters();
    // Takes the sorts and filters of the fields helper (the setup
    // procedures call it) and reloads the rows.
    void refreshTable();
    // The setup procedures "sortTable", "filterTable" and
    // "displayedTableFields", opened on the table's fields helper.
    void onSetupSortFields();
    void onSetupFilter();
    void onSetupFields();

    // Direct edit.
    void editRow(int row);
    bool commitAllRows(bool saveChanges = true, bool fillChildFieldEdits = true, bool showError = true);
    void commitRow(int row);
    // A new row at the end, opened for editing; false when none could be
    // added (no direct edit, or the open row could not be committed).
    bool addRow();
    bool commitAllChanges() override;
    // Marks (or unmarks) the selected records for deletion after the
    // question, in one transaction of the default connection.
    void onDeleteMark();
    QList<FieldEditPointer> getFieldEdits() const override;
    void fieldEditChanged(bool haveChanges);
    void fieldEditNeedFocus(QModelIndex index, bool scrollToByDirectOrder);
    // ---- paste, multiple insert and export (basetable_paste.cpp,
    // basetable_export.cpp) ----
    // The spreadsheet rows of the clipboard from the current cell on, after
    // the question; pasteItemValues without question, commit or check.
    void onPaste();
    void pasteItemValues(int row, int column, QStringList values, QStringList columnAliases, QVariantMap validators,
                         QVariantMap columnComment);
    void onMultipleInsert();
    // The records of the register the current row names as a CSV file;
    // false (and the user told) when nothing could be written.
    bool onExportToCSV();
    // Asks for an XLSX file and hands the displayed columns on
    // (exportToExcel).
    void onExportToExcel();

private:
    void onHeaderClicked(int section);
    void setDirectEdit(bool on);
    void makeFieldsHelper();
    void applyHelperSorts();
    void saveSorts();
    void openSetupProcedure(const QString &alias);
    void watchEditors(int row);
    // The data source's paste, multiple insert and export slots joined to
    // this table's signals (basetable_paste.cpp).
    void connectPasteAndExport(BaseDataSource *dataSource);
    bool parentSaved();

    QPointer<BaseTableView> tableView;
    BaseTableModel *tableModel = nullptr;
    QPointer<FieldDelegate> delegate;
    FieldsHelper *fieldsHelper = nullptr;
    void applySelectionBehaviour();

    bool directEdit = false;
    bool formEditAllowed = true;
    bool embeddedFormEdit = true;
    bool useSerialNumberColumn = false;
    bool noSort = false;
    bool noFilter = false;
    bool selectionMode = false;
    bool moveMode = false;
    bool multiSelection = false;
    bool treeHiddenMode = false;
    bool listHiddenMode = false;
    QString editMode = QStringLiteral("formedit");
    QStringList features;
    bool inDirectEditing = false;
    bool committing = false;
    QString commitError;
};

class ZVMETAGUI_EXPORT BaseTableCreator : public ObjectWidgetCreator
{
    Q_OBJECT

public:
    BaseTableCreator();

public slots:
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
