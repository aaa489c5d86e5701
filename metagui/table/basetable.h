#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"
#include "fieldshelper/fielddelegate.h"
#include "fieldshelper/fieldshelper.h"
#include "objectdataunit.h"

#include <QPointer>
#include <QTableView>
#include <QMap>
#include <QHash>

class QTimer;

class BaseDataSource;
class BaseTableModel;
class QItemSelection;
class QueryBindValue;
struct ObjectItem;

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
    // The widget of a cell (an open editor, a link button) taken out of
    // view, alive, for another view to show (putCellWidget); null when the
    // cell has none. The frozen count moves cells between the views.
    QWidget *takeCellWidget(QTableView *view, const QModelIndex &index);
    void putCellWidget(QTableView *view, const QModelIndex &index, QWidget *widget);
    // An editor of a cell is open.
    bool isEditing() const { return state() == EditingState; }
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // A widget under the rows (the totals row), as high as the margin,
    // laid under the viewport from the left edge of the header.
    void setBottomWidget(QWidget *widget, int height);
    QWidget *bottomWidget() const { return bottom.data(); }
    // A widget between the header and the rows (the parent groups of the
    // tree mode), as high as the margin it keeps above the rows.
    void setTopWidget(QWidget *widget, int height);
    QWidget *topWidget() const { return top.data(); }
    // Rows take drops of "mime_json" (the data of a dragged object, the
    // frozen columns' rows too): a drop on a cell gives dropEventOnRowSignal
    // with its row, its column and the payload's text.
    void setDropOnRowsEnabled(bool enabled);
    bool isDropOnRowsEnabled() const { return dropOnRows; }
    // The mouse wheel scrolls the rows only while this is set and the
    // vertical scroll bar is shown and enabled; otherwise the wheel goes on
    // to the parents (the form's scroll area). The frozen view hands its
    // wheel to this view.
    void setWheelScrollEnabled(bool enabled) { wheelScroll = enabled; }
    bool isWheelScrollEnabled() const { return wheelScroll; }

signals:
    void dropEventOnRowSignal(int row, int column, QVariant data);
    // The frozen view took the main view's selection: its own receivers of
    // the selection's reports now come after those connected before.
    void frozenViewSharesSelection();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void updateFrozenColumns();
    void updateFrozenGeometry();
    // A drag over a cell of view (this one or the frozen view) at pos:
    // accepted over a row while drops on rows are on; a drop emits.
    bool acceptsDropAt(QTableView *view, const QMimeData *data, const QPoint &pos) const;
    bool dropOnRow(QTableView *view, QDropEvent *event);
    bool dropOnRows = false;
    bool wheelScroll = true;

    QPointer<QTableView> frozen;
    QPointer<QWidget> bottom;
    int bottomHeight = 0;
    QPointer<QWidget> top;
    int topHeight = 0;
    int topMarginSet = -1;
    int topAdded = 0;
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
    using ObjectWidget::setFocus;

    BaseTableModel *model() const { return tableModel; }
    BaseTableView *view() const { return tableView.data(); }
    FieldDelegate *fieldDelegate() const { return delegate.data(); }
    // The delegate of both views while rows are not edited in place: it
    // draws link cells as links that open on a click, and cell pictures.
    HierarchicalDelegate *linkDelegate() const { return plainDelegate.data(); }
    // The fields of the table with the user's sorts and filters (made when
    // the data source is set; the setup procedures work on it).
    FieldsHelper *getFieldsHelper() const { return fieldsHelper; }
    bool isDirectEdit() const { return directEdit; }
    // Whether the table is telling its data source that a line of the
    // items buffer is being edited (or was added), a change that the
    // line's commit hands to the form's undo list.
    bool isReportingLineChange() const { return reportingLineChange; }
    bool isFormEditAllowed() const { return formEditAllowed; }
    bool isEmbeddedFormEdit() const { return embeddedFormEdit; }
    // Rows with no form of their own (the lines of a record's part table):
    // what would open a row's form edits the row in place instead, from the
    // next features on.
    void setRowsWithoutForm(bool withoutForm) { rowsWithoutForm = withoutForm; }
    // The columns fill the view's width: the room the columns leave goes
    // to the widest text column, the name, as long as the user has not
    // given it a width of his own (a list window's table).
    void setFillsViewWidth(bool fill);
    bool fillsViewWidth() const { return fillViewWidth; }
    bool isRowsWithoutForm() const { return rowsWithoutForm; }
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
    // A context menu is asked for at that global position.
    void customContextMenuStarted(int x, int y);
    // Before an edited row is committed (its number): a receiver that sets
    // the table's property "abortCommit" to true stops the commit; after
    // the row was committed and saved.
    void itemBeforeCommited(int row);
    void itemCommited();
    void itemAdded();
    // The current row or cell and the selection (basetable_commands.cpp):
    // a record row became current or the current cell moved within its row;
    // the ids of every selected row (with multiple selection); the
    // selection changed; the current row changed outside in-place editing.
    void cellSelected(DBSerial objectId, int column);
    void itemsSelected(QList<DBSerial> objectIds);
    void selectedItemChanged();
    void currentItemChanged();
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

    // ---- the record commands (basetable_commands.cpp) ----
    // A receiver that answers through the pointer does so before the emit
    // returns; the table presets what it expects when nobody answers.
    void setDataChanged(bool haveChanges);
    void refreshNewItem(QVariantMap *item);
    void checkParentHaveChanges(bool *haveChanges);
    void add();
    void addGroup();
    void copy(DBSerial objectId);
    void view(DBSerial objectId);
    void edit(DBSerial objectId);
    void commit(DBSerial objectId);
    void cancelCommit(DBSerial objectId);
    void convertType(DBSerial objectId);
    void del(DBSerial objectId, bool *result);
    void moveRow(DBSerial objectId, bool next);
    void moveToGroup(DBSerial objectId);
    void moveItemsToGroup(QList<DBSerial> objectIds);
    void fillSerialNumbers();
    void getItemRow(DBSerial objectId, int *itemPos);
    void setCurrentObjectId(DBSerial objectId, int column);
    void setCurrentGroupIdByObjectId(DBSerial objectId);
    void itemSelected(bool isSelected);
    void itemSelected(DBSerial objectId, int column);
    void groupSelected(DBSerial groupId);
    void currentGroupSelected();
    void selectAccept();
    void beforeAddingRowOnCopy(DBSerial copyObjectId);
    void itemDeleted();
    void itemActivated();
    void groupActivated();
    void deleteStarted();
    void refreshBasement();
    // The rows from startPos on are wanted (the "noscroll" loading).
    void scroll(int startPos, int endPos);
    void showTableInfo(QString info);
    // The description of a field (the data source fills it in).
    void getField(QString fieldMetaAlias, FieldInfo *fieldInfo);
    // The groups from the top of the hierarchy down to the shown group
    // (the data source appends one item map per group).
    void refreshFixedGroupItems(QVariantList *groupItems);
    // A reload in the tree mode: the groups tree reloads its current group
    // (the data source's refreshTree).
    void refreshTree();

    // ---- the rest of the script interface (basetable_interface.cpp) ----
    // A selection and a reload asked of the data source by a script or a
    // template (the connection files join them to the data source's slots
    // of the same names). The table's own reloads go to the data source it
    // is bound to directly and emit neither.
    void select(QStringList _whereConditions, QList<QueryBindValue> _bindValues, QStringList _sortOrders,
                QStringList _fieldTypes, QString _senderName);
    void refresh();
    // A row is saved (saveDataFromRow): the receiver saves the record and
    // writes its new id into it. Without a receiver the bound data source
    // saves it.
    void saveObjectItem(ObjectItem *objectItem);
    // For connections and scripts; the table emits neither itself.
    void askGroupMark(bool *groupMark, bool *askResult);
    void setSelectedObjectIds(QList<DBSerial> objectIds);
    // The print and find-links commands on the current record.
    void print(DBSerial objectId);
    void findLinks(DBSerial objectId);
    // While the link buttons of a new current row are made: the linked
    // field with its value in that record.
    void getFieldWithValue(QString fieldMetaAlias, FieldInfo *fieldInfo, DBSerial objectId);
    // Something was dropped on a row (property allowedPerformDropEventOnRow).
    void dropEventOnRowSignal(int row, int column, QVariant data);
    // After each reload and after rows arrived; the second only in the
    // edit mode "embeddedformedit".
    void itemsChanged();
    void embeddedEditItemsChanged();
    // A window of rows was read (relayed from the model).
    void itemsShowed(int beginRow, int endRow);
    // The caption of the data unit (its first line, at most 100
    // characters), when the table is bound to its data.
    void showTableCaption(QString info);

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
    // Switches the tree mode ("showTree") on or off at run time: the list
    // window of a hierarchical dictionary turns it on for its hierarchical
    // list. The parent-group rows follow at once.
    void setShowTree(bool _showTree);
    bool getShowTree() const { return showTree; }
    void setFrozenColumnCount(int count);
    // Keeps the rows whose value in the current cell's column equals it:
    // with a fields helper as the user's filter, kept for him
    // (onSetupFilterCurrent), else as a condition of the model's own.
    void filterByCurrentValue();
    // Removes the model's own conditions and the user's filters.
    void clearFilters();
    // Asks the groups tree to reload when the tree mode is on and the tree
    // is not hidden (after a reload of the rows).
    void refreshTreeIfShown();
    // Takes the sorts and filters of the fields helper (the setup
    // procedures call it) and reloads the rows.
    void refreshTable();
    // The setup procedures "sortTable", "filterTable" and
    // "displayedTableFields", opened on the table's fields helper.
    void onSetupSortFields();
    void onSetupFilter();
    void onSetupFields();

    // Direct edit.
    // True when the table or an object of the form above it is read-only
    // (a form opened for viewing): no row is added, opened in place or
    // deleted from it.
    bool writesRefused() const;
    // Whether the user's rights grant the action ("INSERT", "DELETE") on
    // the table's data (true without a data source or a rights check).
    bool rightGranted(const char *action) const;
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

    // ---- record commands by the edit mode (basetable_commands.cpp) ----
    // "directedit": rows in the grid; "embeddedformedit": a new row in the
    // grid not opened; "formedit": the signals add, addGroup, copy, edit,
    // view, to the form that opens the record elsewhere.
    void onAdd();
    void onAddGroup();
    void onCopy();
    void onEdit();
    void onEditInForm();
    void onView();
    void onCommit();
    void onCancelCommit();
    void onConvertType();
    // Deletes the selected records: with the items buffer they are only
    // marked deleted in the buffer (saved with the owning record), else
    // after the question inside one transaction, a refused one taking all
    // back.
    void onDelete();
    void deleteRow(int row);
    // A local row at the end (filled by the data source's refreshNewItem,
    // from the copied record when copyObjectId is given).
    bool addRow(bool groupMark, DBSerial copyObjectId = 0, bool editRowAfterAdd = true);
    bool onActivateCurrentItem();
    // The row one place up or down in the serial-number order.
    void onRowUp();
    void onRowDown();
    void onMoveToGroup();
    bool checkParentIsSave();
    bool checkParentHaveChanges();
    // The rows again after a commit or a reject, the same record current.
    void onAcceptOrRejectReload();
    void onAcceptOrRejectReload(DBSerial currentObjectId, int currentColumn);
    // The current row and the selection by record id (the row from the data
    // source's getItemRow when offset is -1).
    void selectItem(DBSerial objectId, int column, int offset);
    void selectItem(DBSerial objectId, int column) { selectItem(objectId, column, -1); }
    void selectItems(QList<DBSerial> objectIds);
    void scrollToItem(DBSerial objectId, int column, int offset);
    void scrollToItem(DBSerial objectId, int offset) { scrollToItem(objectId, -1, offset); }
    void setRowIsCurrent(int row, int column = 0, bool scrollToByDirectOrder = true, bool setFocusOnTableView = true,
                         bool selectAfterSetCurrent = true);
    // The ids of the records a command acts on: the selected rows when the
    // current row is one of them; the current row's alone without multi
    // selection and one row selected, or when the current row has left the
    // selection.
    QList<DBSerial> getSelectedIds() const;
    DBSerial getCurrentRowId() const { return getCurrentObjectId(); }
    int getCurrentRow() const;
    int getRowCount() const;
    bool getIsInDirectEditing() const { return inDirectEditing; }
    // The form is saved: a row open in place is committed first (into the
    // items buffer when there is one); a required field left empty stops
    // the save with its message.
    QStringList prepareDataForSave(ObjectPropertyList &_properties) override;

    // ---- template properties and the automatic connections
    // (basetable_connections.cpp) ----
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    void makeAutoConnections() override;
    // The view's settings from the properties: the last header section
    // stretched, the selection mode again, drops on rows
    // ("allowedPerformDropEventOnRow", relayed as dropEventOnRowSignal).
    void refreshWidget() override;
    // Shown: the header lays its sections out anew.
    void showWidget() override;
    // The table shows no focus effect of its own.
    void showFocus(bool haveFocus, ObjectWidget *previousFocusObjectWidget) override;
    // The wheel scrolls the rows only while the component has the focus
    // (and its scroll bar is there); otherwise it scrolls the form.
    void showFocusOnComponent(bool haveFocus) override;
    // The table view takes the focus (the frozen view never does).
    void setFocus() override;
    // The keys the form offers its components: Escape or Back drops the
    // row open in place (and reloads), F3 or F4 activates the current row;
    // 3 when the key was taken, else 0.
    int processKeyPress(int key, int modifiers) override;
    QVariant getValue(const QString &name, const QString &param) const override;
    QVariant getValue(const QString &name) const { return getValue(name, QString()); }
    void setValue(const QString &name, const QString &param, const QVariant &value) override;
    void fillAutoConnectedObjectNames(QString autoConnectedObjectPropertyName, QStringList *autoConnectedObjectNames);
    // The data source's announcement of its data unit: the table joined to
    // it by the connection files binds its model to it.
    void initialized(QString dataPurpose, QVariantMap params, QList<FieldInfo> filterFieldInfos);
    // The data source's answer to scroll: with "noscroll" the row count
    // grows by the rows that came.
    void showItems(QVariantList items);

    // ---- the basement and the "noscroll" loading (basetable_basement.cpp) ----
    // The totals row under the table: one cell per column, the texts by
    // field alias from the data source's refreshBasement.
    void showBasement(QVariantMap basementTexts);
    QTableView *basementView() const { return basement.data(); }
    QString basementText(const QString &fieldMetaAlias) const { return basementTexts.value(fieldMetaAlias).toString(); }
    // Asks for the next page when the end of the view is reached.
    void refreshNextItems(int scrollDirection);
    bool isNoScroll() const { return noScroll; }
    bool isUseItemsBuffer() const { return useItemsBuffer; }
    void fillTableInfo();
    // ---- cells, rows and columns for scripts (basetable_appearance.cpp) ----
    QVariant getItemValue(int row, int column) const;
    QVariant getItemView(int row, int column) const;
    QVariant getItemType(int row, int column) const;
    DBSerial getItemId(int row, int column) const;
    bool getItemGroupMark(int row, int column) const;
    QVariant getCurrentRowItemValue(int column) const;
    QVariant getCurrentRowItemValue(QString fieldMetaAlias) const;
    QVariant getCurrentRowItemView(QString fieldMetaAlias) const;
    QVariant getCurrentRowIdForScript() const;
    bool getCurrentRowGroupMark() const;
    int getCurrentColumn() const;
    int getColumnCount() const;
    QString getColumnAlias(int column) const;
    int getColumnByAlias(QString fieldMetaAlias) const;
    QString getColumnCaption(int column) const;
    // Only in a table edited in place: into the open editor of the cell
    // when its row is open, else into the row's edit (saved with the row).
    void setItemValue(int row, int column, QVariant value);
    bool setCurrentRowItemValue(int column, QVariant value);
    bool setItemIcon(int row, int column, QVariant iconName);
    bool setItemToolTip(int row, int column, QVariant toolTipText);
    bool setItemBackground(int row, int column, QString color);
    bool setItemFont(int row, int column, QVariantMap fontPropertiesMap);
    bool setRowFont(int row, QVariantMap fontPropertiesMap);
    bool setColumnFont(int column, QVariantMap fontPropertiesMap);
    // The text colour: highlightingColor, black when switched off.
    bool setItemHighlighting(int row, int column, bool highlighting = true,
                             QString highlightingColor = QStringLiteral("#FF0000"));
    bool setRowHighlighting(int row, bool highlighting = true, QString highlightingColor = QStringLiteral("#FF0000"));
    bool setColumnHighlighting(int column, bool highlighting = true,
                               QString highlightingColor = QStringLiteral("#FF0000"));
    void resizeColumnsToContents();
    void setUseStretchLastSection(bool needToStretch);

    // ---- filters from scripts (basetable_filters.cpp) ----
    // A filter on the field (its value written as the field's type writes
    // it, never as query text), kept in the fields helper (saved for the
    // user unless isNotForSaveInDB); the rows are read again.
    void addFieldFilter(QString fieldMetaAlias, QString value, QString operatorSignForm = QStringLiteral("="),
                        bool isPrefilled = false, bool isNotForSaveInDB = false);
    // A condition of the form's own (meta-query text, a script's), under
    // filterUuid when one is given.
    void addCustomFilter(QString value, bool isEditable = false, bool isPrefilled = true,
                         QString filterUuid = QString(), bool isNotForSaveInDB = false);
    QString getCustomFilter(QString filterUuid) const;
    // The equality filter of the field with that value, every filter of the
    // field when value is empty.
    void removeFieldFilter(QString fieldMetaAlias, QString value = QString(), bool preffiled = false);
    void removeCustomFilter(QString value, QString filterUuid = QString());
    // The user's filters go (the form's fixed ones stay).
    void onRemoveFilter();
    void setSavedFilters(QVariantList filters);

    // ---- the rest of the script interface (basetable_script.cpp) ----
    // The view and type of a cell in the row as the table holds it (not
    // saved; a new type shows the value again as that type writes it); the
    // record id of one cell, read back by getItemId.
    void setItemView(int row, int column, QVariant view);
    void setItemType(int row, int column, QVariant type);
    void setItemId(int row, int column, DBSerial objectId);
    bool setCurrentRowItemView(int column, QVariant view);
    bool setCurrentRowItemType(int column, QVariant type);
    // Kept by the fields helper for the column's field and shown when the
    // fields are set up again (refreshTable).
    void setColumnCaption(int column, QString caption);
    void setColumnCaptionByAlias(QString fieldMetaAlias, QString caption);
    void setColumnVisible(int column, bool visible);
    void setColumnVisibleByAlias(QString fieldMetaAlias, bool visible);
    QString getColumnCaptionByAlias(QString fieldMetaAlias) const;
    bool getColumnVisible(int column) const;
    bool getColumnVisibleByAlias(QString fieldMetaAlias) const;
    // The filter of the fields helper on the current cell's value (saved
    // for the user); the rows again, the same record current.
    void onSetupFilterCurrent();
    // The row as a record through the data source's save: the cells of the
    // displayed fields (only with "directedit"), or every field of the row
    // with saveAllDataFields. objectId takes the saved record's id.
    bool saveDataFromRow(int row, DBSerial &objectId, bool saveAllDataFields = false);
    bool saveDataFromRow(int row);
    // The padding under the frozen rows; the frozen part of the totals row
    // ("frozenBasementTableView") stays in place while scrolling sideways.
    void setFrozenTableViewBottomMargin(int _frozenTableViewBottomMargin);
    int getFrozenTableViewBottomMargin() const { return frozenBottomMargin; }
    QTableView *frozenBasementView() const { return frozenBasement.data(); }

    // ---- the tree mode (basetable_tree.cpp) ----
    // With "showTree" and the tree shown: the parent groups of the shown
    // group by row 0, 1, ... (the root object left out); else nothing.
    void getFixedGroupItems(QHash<quint32, ObjectDataUnit::DataItem> *groupDataItems);
    // The rows of the parent groups above the records (null without them)
    // and their record ids, top first.
    QTableView *fixedGroupsView() const { return fixedGroups.data(); }
    QList<DBSerial> getFixedGroupIds() const { return fixedGroupIds; }
    // Activating a parent-group row (double click, Enter): the level above
    // it is shown with that group current.
    void fixedGroupActivated(const QModelIndex &index);

    // The link buttons of the current row's linked cells
    // (basetable_cells.cpp); those of the previous row go.
    void createCellWidgets(QModelIndex current, QModelIndex previous);

    // ---- the rest of the script interface (basetable_interface.cpp) ----
    bool isReady() const { return true; }
    void onPrint();
    void onFindLinks();
    // The selected rows (in row order) and their record ids as script values.
    QList<int> getSelectedItems() const;
    QVariantList getSelectedIdsToScripts() const;
    // The row of a record as the data source tells it (getItemRow); 0 when
    // nobody answers.
    int getItemOffset(DBSerial objectId);
    // The record id of the row's parent group (0 out of range or at the top).
    DBSerial getItemParentId(int row, int column) const;
    // Without direct edit the fields helper's settings go; with it and
    // doNotCommit the open edit is dropped first; otherwise every row is
    // deleted, bottom up, each through onDelete (with its question).
    void clear(bool doNotCommit = false);
    void commitRows();
    // Sorting by a column: the header click's sort (Ctrl in modifiers adds
    // the column), newSortOrder ("ASC..."/"DESC...") fixes the order, and
    // keepOldSortOrder leaves a column that already is the main sort as it
    // is. Saved for the user, the rows reloaded.
    void setSorts(int column, bool keepOldSortOrder = false, QString newSortOrder = QString(), int modifiers = 0);
    // The header click on the main sort column.
    void sortTableView();
    // The default sorts of the data unit when the user has none (the serial
    // number with "useSerialNumberColumn"); neither saved nor reloaded.
    void setDefaultSorts();
    void refreshFieldsHelper(bool needReloadFields = false, QString purpose = QString(), QString setting = QString(),
                             bool needClearSettings = false);
    // Makes the row current and deletes it through onDelete.
    void removeRow(int row);
    // The columns back to their default widths, fields and groups.
    void onDefaultTableHeaders();
    // All columns fitted into the width of the view, in proportion.
    void onZoomTableHeaders();
    // The open edit committed (accept) or dropped (reject), then the rows
    // again with the same record current.
    void onCommitAccept();
    void onCommitReject();
    int getCommitedRow() const { return commitedRow; }
    // The open editor that has the focus, null without one.
    FieldEditPointer getCurrentFieldEdit() const;
    void doResize();
    // Switches the updates of the form's window (the model asks for rows
    // in between); switched on, one repaint follows.
    void updatesEnabled(bool isEnabled);
    bool currentItemIsSelected() const;
    void setFieldEditChangesListener(QString fieldMetaAlias, bool enabled);
    void updateFrozenTableGeometry();

private slots:
    bool itemIsSelected(QModelIndex index) const;
    void itemDoubleClicked(QModelIndex _index, bool *isProcessed);
    // The header: a click sorts (Ctrl adds the column), a column is not
    // moved in front of the frozen ones, a width is kept for the user.
    void onTableViewSectionClicked(int logicalIndex, int modifiers);
    void onTableViewSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void onTableViewSectionResized(int logicalIndex, int oldSize, int newSize);
    // The frozen columns' view shares the rows' selection and header
    // signals; these do for it what the main view's slots do.
    void onFrozenTableViewSectionClicked(int logicalIndex, int modifiers);
    void onFrozenTableViewSectionResized(int logicalIndex, int oldSize, int newSize);
    void onFrozenTableCurrentChanged(QModelIndex current, QModelIndex previous);
    void connectSelectionReports();
    void onFrozenTableViewSelectionChanged(QItemSelection current, QItemSelection previous);
    void itemActivated(QModelIndex _index);
    void showLinkObjectButtonClicked();
    // The menu of the tool buttons named by "contextMenuItems".
    void customContextMenuRequested(QPoint pos);
    void onTableViewScrolled(int value);
    // By value: the selection model hands its own current index, which a
    // receiver of the table's reports frees when it reloads the rows.
    void onTableViewCurrentRowChanged(QModelIndex current, QModelIndex previous);
    void onTableViewCurrentChanged(QModelIndex current, QModelIndex previous);
    void onTableViewSelectionChanged();

private:
    // Tells whether a row is chosen (itemSelected, then the features
    // "isItemSelected" and "isItemCommited"); false when a receiver closed
    // the form and deleted the table meanwhile (nothing more is told then).
    bool tellItemSelected(bool isSelected, bool committed);
    void connectDataSourceSignals(BaseDataSource *dataSource);
    void bindDataSource(BaseDataSource *dataSource);
    // What the data source announced for its list: its parameters and the
    // opener's extra condition.
    void applySourceSettings(const QString &dataPurpose, const QVariantMap &params,
                             const QList<FieldInfo> &filterFields);
    // The fields helper's filters and extra conditions, for the rows.
    QString helperCondition() const;
    void deleteSelected(bool buffered);
    // The table's own transaction of a delete or a delete mark whose commit
    // the database refused: nothing of it is stored, the user is told and
    // the rows are read again as stored.
    void refuseCommit();
    void addByEditMode(bool group);
    // The rows again with the filters and sorts the fields helper holds now.
    void reloadWithHelperSettings();
    // After a reload: the record of that id current again at that column,
    // the focus on the table.
    void bringBackCurrent(DBSerial currentObjectId, int currentColumn);
    // The rows again after a filter command, the tree too when it is shown.
    void reloadAfterFilterChange();
    // The header's sort mark from the model's sort.
    void showSortIndicator();
    FieldInfo fieldDescription(const QString &fieldMetaAlias);
    void moveCurrentRow(bool next);
    void updateBasementGeometry();
    void makeBasement();
    // A strip of cells laid over the table (the totals row, its frozen part,
    // the parent groups): no column header, no scroll bars, nothing to
    // select or edit. followRows: it scrolls sideways with the rows and
    // takes their columns' widths.
    QTableView *makeStripView(QWidget *parent, const QString &objectName, bool followRows);
    void refreshFixedGroups();
    // Header sorting with "useSerialNumberColumn" (basetable_serial.cpp).
    bool renumbersOnSort(int section) const;
    bool beforeHeaderSort(int section);
    void afterHeaderSort(int section);
    void applyHelperColumns();
    // The header's own section moves undone: the model holds the columns
    // in the user's order.
    void restoreLogicalColumnOrder();
    // Columns whose field's property string holds "columnHidden": read
    // with the rows, never shown.
    void hideColumnsHiddenByTheirFields();
    // The user may drag columns unless groups span them, they are numbered
    // or nothing can be selected.
    void updateSectionsMovable();
    // Set while the table moves sections itself.
    bool ignoreSectionChanges = false;
    void updateFrozenBasement();
    QPointer<QTableView> frozenBasement;
    int frozenBottomMargin = 0;
    QPointer<QTableView> fixedGroups;
    QList<DBSerial> fixedGroupIds;

    QString dataSourceName;
    QString navigationPanelName;
    QString controllerName;
    bool dataSourceConnected = false;
    bool navigationPanelConnected = false;
    bool controllerConnected = false;
    QPointer<BaseDataSource> joinedDataSource;
    bool forbidAddWithUnsavedParent = false;
    bool showGroups = false;
    bool showTree = false;
    bool useItemActivatedSignalOnly = false;
    bool useGroupActivatedSignalOnly = false;
    bool useItemsBuffer = false;
    bool noScroll = false;
    bool loadingNextItems = false;
    int lastNavigationKey = 0;
    DBSerial rootObjectId = 0;
    QString contextMenuItems;
    bool useStretchLastSection = false;
    bool allowedPerformDropEventOnRow = false;
    QPointer<QTableView> basement;
    QVariantMap basementTexts;
    bool selecting = false;
    // Counts the model's resets: a receiver of the current row's reports
    // that reloaded the rows ends them (onTableViewCurrentRowChanged).
    quint64 rowsResets = 0;

    int commitedRow = -1;
    bool resizing = false;
    QPointer<QTimer> repaintTimer;
    void setDirectEdit(bool on);
    void makeFieldsHelper();
    bool propertyFlag(const char *name, bool fallback) const;
    // The field kinds the rows are read with follow the table's flags.
    void updateSelectedFieldKinds();
    void applyHelperSorts(bool forNextRead = false);
    void saveSorts();
    void openSetupProcedure(const QString &alias);
    void watchEditors(int row);
    // The data source's paste, multiple insert and export slots joined to
    // this table's signals (basetable_paste.cpp).
    void connectPasteAndExport(BaseDataSource *dataSource);
    bool parentSaved();

    QPointer<BaseTableView> tableView;
    BaseTableModel *tableModel = nullptr;
    // Depth of the view's reports of a row chosen being handled: a handler
    // may delete the table then, while the view and its selection model
    // are still inside the report, so the view goes when it has ended
    // (destructWidget).
    int viewReports = 0;
    struct ViewReport;
    QPointer<FieldDelegate> delegate;
    QPointer<HierarchicalDelegate> plainDelegate;
    FieldsHelper *fieldsHelper = nullptr;
    // A new line of the items buffer, not yet committed: whether the form
    // had changes before it came and whether anything besides the line
    // changed since. Dropped, it gives back the form's unchanged state.
    bool formChangedBeforeNewRow = true;
    bool otherChangeSinceNewRow = false;
    bool reportingLineChange = false;
    QMetaObject::Connection newRowChangeWatch;
    void watchChangesBesideNewRow();
    void newRowDropped(bool dropped);
    void applySelectionBehaviour();

    bool directEdit = false;
    bool formEditAllowed = true;
    bool embeddedFormEdit = true;
    bool rowsWithoutForm = false;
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

    // Column widths (basetable_widths.cpp): a column set is sized once, from
    // the user's stored width of a field, else from its metadata and
    // caption; what the user drags is kept for his next open (a header
    // watched for the mouse presses that make its width changes his).
    void watchHeaderPresses(QHeaderView *header);
    void sizeColumns(bool force);
    void loadStoredWidths();
    void saveStoredWidths();
    QString widthsSettingName() const;
    QMap<QString, int> columnWidths;
    QStringList sizedAliases;
    bool applyingWidths = false;
    bool widthsChanged = false;
    QPointer<QTimer> widthSaveTimer;
    // Filling the view's width: the text columns, widest first, and the
    // width each column got when its set was sized.
    void fillSpareRoom();
    bool fillViewWidth = false;
    bool fillingRoom = false;
    QStringList fillOrder;
    QHash<QString, int> naturalWidths;
};

class ZVMETAGUI_EXPORT BaseTableCreator : public ObjectWidgetCreator
{
    Q_OBJECT

public:
    BaseTableCreator();

public slots:
    bool haveAutoConnections() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
