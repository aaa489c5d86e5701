#pragma once

#include "zvmetagui_global.h"

#include "fieldinfo.h"
#include "fieldshelper/fieldshelper.h"
#include "objectdataunit.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QVector>

class BaseDataSource;
class HierarchicalHeaderModel;

// The paged model of a table: a thin view of a data source's rows. The rows
// themselves stay in the data source's object data unit, which reads a page
// when a cell outside the loaded pages is asked for, so the model holds no
// copy of the data. Sorting and cell filters go to the data source as the
// conditions of the sender "baseTable" and reload the rows.
class ZVMETAGUI_EXPORT BaseTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The record id of the row.
    static constexpr int IdRole = Qt::UserRole;
    static constexpr int RecordIdRole = IdRole;
    static constexpr int FieldAliasRole = Qt::UserRole + 2;
    // The roles the field editors of direct edit read and write: the key of
    // the column's field in the field cache, the value (the display role
    // and the edit role carry the view), its type, and its validity (false
    // for a cell of a required field left empty by the last submit).
    static constexpr int FieldKeyRole = FieldCellRoles::FieldKeyRole;
    static constexpr int ValueRole = FieldCellRoles::ValueRole;
    static constexpr int ValueTypeRole = FieldCellRoles::ValueTypeRole;
    static constexpr int ValidRole = FieldCellRoles::ValidRole;
    static constexpr int FieldCacheKeyRole = FieldKeyRole;
    static constexpr int TypeRole = ValueTypeRole;
    // The state of the row's record ("ПометкаУдаления", "Зафиксирован",
    // "ПризнакГруппы"), the cell drawn as a widget kind with its picture,
    // and whether a linked cell offers the button that opens its record.
    static constexpr int MarkedForDeletionRole = Qt::UserRole + 25;
    static constexpr int HasCommittedFieldRole = Qt::UserRole + 27;
    static constexpr int CommittedRole = Qt::UserRole + 28;
    static constexpr int GroupRole = Qt::UserRole + 30;
    // The row is one of the parent groups on the path to the current group.
    // The model's own rows are records (false); the parent groups stand in
    // the table's strip above them, whose cells answer true.
    static constexpr int ParentGroupRole = Qt::UserRole + 40;
    // The record id of the row's parent group (0 at the top).
    static constexpr int ParentIdRole = Qt::UserRole + 50;
    static constexpr int CellWidgetRole = FieldCellRoles::CellWidgetRole;
    static constexpr int ViewButtonRole = FieldCellRoles::ShowViewButtonRole;
    static constexpr int CellPixmapRole = FieldCellRoles::CellPixmapRole;
    // The cell's item flags (flags()) as an integer.
    static constexpr int ItemFlagsRole = Qt::UserRole + 180;

    explicit BaseTableModel(QObject *parent = nullptr);

    // The text a cell shows for a value and its view: a flag as a check
    // mark or nothing, dates and time stamps in the program's format (also
    // when they come as the driver's ISO text), the view where there is one,
    // else the value's text. Every list of records shows its values through
    // this (the rows, the parent groups above them, the compare window).
    static QString displayText(const FieldInfo &field, const QVariant &value, const QString &view);

    void setDataSource(BaseDataSource *dataSource);
    BaseDataSource *dataSource() const { return source.data(); }
    // The columns are the displayed fields of the table's fields helper, in
    // its order (the user's choice and order of the columns), each read
    // from the data source's field of the same alias; without a helper, or
    // when none of its fields is the data source's, every field of the data
    // source that may be shown. The helper is not owned.
    void setFieldsHelper(FieldsHelper *helper);
    FieldsHelper *fieldsHelper() const { return helper.data(); }
    bool columnsFromFieldsHelper() const { return helperColumns; }
    // Lays the columns out anew when the fields helper's displayed fields
    // are no longer the columns (a model reset that keeps the rows read);
    // false when they still are.
    bool relayColumns();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // One column: replaces the sort; the header's Ctrl+click adds columns
    // with addSortColumn.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void addSortColumn(int column, Qt::SortOrder order);
    // The sort keys that are columns, as columns.
    QList<QPair<int, Qt::SortOrder>> sortColumns() const;
    // The sort keys by field alias, a field that is not shown as a column
    // among them.
    QList<QPair<QString, Qt::SortOrder>> sortKeys() const { return sorting; }
    void setSortKeys(const QList<QPair<QString, Qt::SortOrder>> &keys, bool apply);
    // The same, read by the source's first refresh while that is still to
    // come (the keys go with the selection; no read of their own).
    void setSortKeysForNextRead(const QList<QPair<QString, Qt::SortOrder>> &keys);
    // The ORDER BY pieces the table gives its data source.
    QStringList sortOrders() const;

    // Replaces the sort without saving it anywhere (the table restores the
    // user's sort with it); apply reloads the rows.
    void setSortColumns(const QList<QPair<int, Qt::SortOrder>> &columns, bool apply);
    // A condition of the table's filter setup (meta-query text the fields
    // helper made), added to the cell filters; apply reloads the rows.
    void setSetupCondition(const QString &condition, bool apply);
    QString setupCondition() const { return setupFilter; }
    int columnOfAlias(const QString &alias) const;
    // The header shows "N. " before each caption.
    void setShowColumnNumbers(bool show);
    // Groups before records ("showGroups" of the table): the rows are read
    // ordered by the group mark first, then by the sort keys.
    void setGroupsFirst(bool first);
    bool isGroupsFirst() const { return groupsFirst; }
    // The rows are read with the system fields too ("showGroups",
    // "useDeleteMarks" or "needSystemFields" of the table); otherwise only
    // the ordinary kinds and those of hidden columns.
    void setSystemFieldsSelected(bool selected);
    QStringList selectedFieldKinds() const;
    // The cells of the table's header: a group of fields spans its fields'
    // columns above their own cells. The header view finds it through the
    // root index (HierarchicalHeaderRoles::HorizontalHeaderModelRole).
    HierarchicalHeaderModel *headerCells() const { return headerModel; }
    // A group of fields stands over some of the columns.
    bool headerHasGroups() const { return groupedHeader; }

    // Keeps the rows whose field of the column equals the value.
    void filterByValue(int column, const QVariant &value);
    void clearFilters();
    bool haveFilters() const { return !filters.isEmpty(); }

    const QList<FieldInfo> &fields() const { return columns; }
    QString columnAlias(int column) const;
    // The value and the view of a field of the row's record, shown as a
    // column or not.
    QVariant itemValue(int row, const QString &fieldMetaAlias) const { return cellValue(row, fieldMetaAlias); }
    QString itemView(int row, const QString &fieldMetaAlias) const { return cellView(row, fieldMetaAlias); }
    DBSerial rowId(int row) const;
    // The data unit's row that a row of the table shows: with the items
    // buffer only the rows the filters leave are shown (basetablemodel_rows.cpp).
    int unitRow(int row) const { return row >= 0 && row < shownRows.size() ? shownRows.at(row) : row; }
    void setEditable(bool editable) { isEditable = editable; }
    bool editable() const { return isEditable; }

    // Direct edit: setData keeps the values of one row until submit()
    // (the editor's Enter) saves the row through the data source, or
    // revert() (Escape) drops them. A required field left empty blocks the
    // save: the row stays edited and its cell is marked invalid.
    bool submit() override;
    void revert() override;
    int editedRow() const { return pendingRow; }
    QStringList invalidFields() const { return invalid; }
    // A new row after the data source's rows, edited like the others: its
    // submit inserts the record. One at a time; answers its row (the
    // existing one when a new row is there already).
    int appendNewRow();
    bool isNewRow(int row) const { return row >= 0 && row == newRow; }
    // Drops a new row that was never saved.
    void removeNewRow();
    // The temporary id the data source gave the new row (0: one of the
    // model's own).
    void setNewRowId(DBSerial id) { newRowId = id; }
    // The row count grows without a reset (rows loaded page by page with
    // "noscroll": the view keeps its place); a smaller one resets.
    void updateRowCount(int count);
    // The data source gives no row count ("noscroll"): a reset starts with
    // no rows and the table adds them page by page.
    void setCountUnknown(bool unknown) { countUnknown = unknown; }
    bool isCountUnknown() const { return countUnknown; }
    // The row the table edits in place (-1 none): only its cells are
    // selectable and editable while it is set.
    void setEditingRow(int row);
    int editingRow() const { return editing; }
    // While set, revert() keeps the edits (the table closes its editors).
    void setRevertBlocked(bool blocked) { revertBlocked = blocked; }
    // The columns' field keys in the field cache.
    QString fieldKey(int column) const { return fieldKeys.value(column); }
    // The style constants of the table (its "constants" property): the row
    // icons ("folderFile", ...) and colours are looked for there before the
    // theme.
    void setConstants(const QVariantMap &constants);
    QVariantMap constants() const { return styleConstants; }
    // The widget kind a column's cells are drawn as (empty: text).
    QString cellWidgetOf(int column) const;
    // What a script gave a cell to look like (icon, tool tip, background,
    // text colour, font), kept until the rows are read again or the cell's
    // value changes.
    bool setCellAppearance(int row, int column, int role, const QVariant &value);
    // What setCellAppearance left on the cell for the role (invalid: none).
    QVariant cellAppearance(int row, int column, int role) const;
    // The cell shows what its row holds now (a script changed it).
    void cellChanged(int row, int column);
    // Captions by field alias in place of the fields' names (the fields
    // helper's, applied when the table's fields are set up again).
    void setColumnCaptions(const QMap<QString, QString> &captions);
    void clearCellAppearance(int row = -1, int column = -1);

public slots:
    // The data source loaded its rows again.
    void reset();
    // A reload announced with its row count (-1: the data source's count):
    // the cells' stored roles go, the parent groups are asked for
    // (getFixedGroupItems, between updatesEnabled false and true) and the
    // rows start again.
    void refreshed(int itemsCount = -1);
    // The answer to scroll: the data-item maps of the rows from the
    // requested one on, kept in the data source's rows; an empty answer
    // while rows are shown empties the table.
    void showItems(QVariantList items);
    // One data-item map as the last row; its row, -1 when the model has no
    // rows of a data source to append to.
    int insertItem(QVariantMap item);
    // The roles a script gave the cells and the cells' cached reads go;
    // every cell is read again.
    void clearData();

signals:
    // A row whose window was not read yet is asked for: rows startPos to
    // endPos are wanted. A receiver may deliver them through showItems
    // before the emit returns; the model reads them from its data source
    // otherwise. updatesEnabled(false) before and (true) after, and
    // itemsShowed once the window is there.
    void scroll(int startPos, int endPos);
    void getFixedGroupItems(QHash<quint32, ObjectDataUnit::DataItem> *groupDataItems);
    void updatesEnabled(bool isEnabled);
    void itemsShowed(int beginRow, int endRow);
    void sortChanged(QStringList sortOrders);
    // The required fields a submit found empty.
    void invalidNecessaryFields(QStringList fieldMetaAliases);
    void rowSaved(int row, DBSerial objectId);
    // The new row went without being saved (dropped, reverted).
    void newRowRemoved();
    void filtersChanged(bool haveFilters);

private:
    void applyConditions();
    // The conditions, binds and orders handed to the data source for its
    // next refresh (none is started).
    void sendSelection();
    QVariant cellValue(int row, const QString &alias) const;
    QString cellView(int row, const QString &alias) const;
    bool isHistoryDataField(const FieldInfo &field) const;
    // True (the row shown as stored, the user told) when a field being
    // saved was changed by another session since the list was read.
    bool changedMeanwhile(int row);
    // The row's fields as PostgreSQL holds them (the columns it can read);
    // false when the list is not read straight from its table or the read
    // fails.
    bool readStored(int row, QHash<QString, ObjectDataUnit::DataItem::DataField> *fields);
    void dropPending();
    void rebuildHeader();
    // Reads the page of the row when it is not read yet; false when a
    // receiver of what it tells deleted the model (a script closing the
    // form).
    bool fetchAround(int row) const;
    // data() proper; data() itself reads nothing while a unit is being
    // refreshed, opens no dialog, and after a failed read (the database
    // gone) answers nothing until the reload it queues.
    QVariant readData(const QModelIndex &index, int role) const;
    void queueReload() const;
    int sourceRows() const { return newRow >= 0 ? rows - 1 : rows; }
    int rowOfUnitRow(int unitRow) const;
    void takeShownRows();
    // The roles of the cell's appearance and of the row's record state
    // (basetablemodel_cells.cpp).
    QVariant cellData(const QModelIndex &index, int role) const;
    QString constantText(const QString &name, const QString &fallback, const QString &group) const;

    // The windows of rows asked for since the last reset (first row ->
    // row after the last), and the first row of the request under way.
    mutable QMap<int, int> requestedWindows;
    mutable int lastScrolledRow = -1;
    bool isRowRequested(int row) const;

    QPointer<BaseDataSource> source;
    QList<FieldInfo> columns;
    QList<QPair<QString, Qt::SortOrder>> sorting;
    QPointer<FieldsHelper> helper;
    bool helperColumns = false;
    // The columns the fields of the data source give (the current ones).
    QList<FieldInfo> columnFields(bool *fromHelper) const;
    // Every field of the data source that may be shown (the fields the
    // columns and the sort keys are taken from).
    QList<FieldInfo> rowFields;
    QList<QPair<QString, QVariant>> filters;
    QString setupFilter;
    HierarchicalHeaderModel *headerModel = nullptr;
    // Reading ahead: rows read one after the other fetch growing windows.
    mutable int lastReadRow = -1;
    mutable int sequentialRows = 0;
    // A read inside data() failed (its message was kept back): the cells
    // stay empty until the queued reload.
    mutable bool readFailed = false;
    mutable bool reloadQueued = false;
    QList<FieldInfo> fieldGroups;
    bool showColumnNumbers = false;
    bool groupsFirst = false;
    bool systemFieldsSelected = false;
    bool groupedHeader = false;
    int rows = 0;
    bool isEditable = false;
    int pendingRow = -1;
    QHash<QString, QVariant> pendingValues;
    QHash<QString, ObjectDataUnit::DataItem::DataField> storedAtStart;
    DBSerial storedAtStartId = 0;
    QHash<QString, QString> pendingViews;
    QString valueJustSet;
    bool valueUnchanged = false;
    QHash<QString, QVariant> pendingTypes;
    QStringList fieldKeys;
    int newRow = -1;
    DBSerial newRowId = 0;
    bool countUnknown = false;
    // Bound to a source that has not announced a refresh since, nor been
    // given the model's sort and filters.
    bool awaitingFirstRefresh = false;
    QVariantMap styleConstants;
    // Where each column's cells are in the unit's rows (found once).
    mutable QVector<ObjectDataUnit::FieldPlace> fieldPlaces;
    // The field a cell is shown by: its column's, or for a column that takes
    // the row's own type, the field of the type the row holds (for that
    // cell only). Which columns take it is known once per set of columns.
    FieldInfo cellField(int row, int column) const;
    bool takesRowType(int column) const;
    mutable QVector<char> rowTypedColumns;
    mutable QVector<QString> widgetKinds;
    mutable QVector<bool> widgetKindKnown;
    mutable QHash<QString, QString> constantTexts;
    QHash<quint64, QHash<int, QVariant>> appearance;
    QMap<QString, QString> captionsByAlias;
    QVector<int> shownRows;
    int editing = -1;
    bool revertBlocked = false;
    QStringList invalid;
};
