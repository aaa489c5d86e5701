#pragma once

#include "zvtablescompare_global.h"

#include "excel/tablescomparerows.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVector>

// The item model of one side of a table comparison: the left model holds
// the source table, the right model the target table. Its owner fills
// fields and rows; a comparison (Compare::run) gives every row a state,
// pairs the rows across the two models, may append empty rows so that both
// sides line up, and sets the display order; the filter then decides which
// rows the views see. The members are public because the window, the
// frame, the script module and the workbook export read them directly.
class ZVTABLESCOMPARE_EXPORT ModelTableCompare : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit ModelTableCompare(QObject *parent = nullptr);
    ~ModelTableCompare() override;

    // The data rows in the order they were added, then the empty rows the
    // comparison appended; one cell per field.
    QVector<QVector<QString>> rows;
    CompareFieldList fields;
    // The number of view columns (columnCount() answers it; a data member
    // cannot share the name of the virtual).
    int viewColumnCount = 0;
    int visibleRowCount = 0;
    // Keyed by data row.
    CompareRowInfos rowInfos;
    // Display position -> data row.
    QHash<int, int> displayOrder;
    // View row -> data row (rebuilt by applayFilter).
    QHash<int, int> viewRows;
    // The other model of the comparison; not owned. A guarded pointer: a
    // pair may be deleted one model at a time.
    QPointer<ModelTableCompare> partner;
    // View column -> field index.
    QHash<int, int> viewColumns;
    // The state mask of the rows shown (CompareState bits).
    uchar filter = 15;
    // Shown rows that are not empty rows.
    int realRowCount = 0;

    void setColumnCount(int count);
    // Empties rows and the row tables (fields, filter and partner stay).
    void clearData();
    // Rebuilds the view rows from the display order and the filter and
    // signals the rows removed or inserted at the end.
    void applayFilter() { refilter(true); }
    // The same; without notify no row signal (inside a rebuild).
    void refilter(bool notify);
    // A rebuild of the whole model (a comparison run): the views are reset
    // once, at its end.
    void beginRebuild() { beginResetModel(); }
    void endRebuild() { endResetModel(); }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The comparison record of a data row (a record of defaults without one).
    TablesCompareModelRowsInfo rowInfo(int dataRow) const { return rowInfos.value(dataRow); }
    // The data row shown at a view row, or -1.
    int dataRowOfView(int viewRow) const { return viewRows.value(viewRow, -1); }
    // A cell text, empty outside the row's cells (rows may be short).
    QString cell(int dataRow, int field) const;

    // The background and foreground of a row state (invalid outside 0..3).
    static QVariant stateBackground(int state);
    static QVariant stateForeground(int state);
};

// Carries a finished comparison (its two models and its four counts) from
// the script module to the comparison frame. The models are not owned; the
// pointers are guarded, so a frame that still holds the object after the
// script module deleted the pair sees null models instead of freed ones.
class ZVTABLESCOMPARE_EXPORT CompareDataObject : public QObject
{
    Q_OBJECT

public:
    explicit CompareDataObject(QObject *parent = nullptr);

    QPointer<ModelTableCompare> leftModel;
    QPointer<ModelTableCompare> rightModel;
    int countNone = 0;
    int countAdded = 0;
    int countDelited = 0;
    int countModified = 0;
};

// The record-count caption of n records: "(1 запись)", "(3 записи)",
// "(11 записей)" by the Russian plural rule.
ZVTABLESCOMPARE_EXPORT QString countRecordsToString(int n);
