#pragma once

#include "compareside.h"
#include "zvtablescompare_global.h"

#include <QDialog>
#include <QMap>
#include <QMetaObject>
#include <QModelIndex>

class Compare;
class ModelTableCompare;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TablesCompareExcelDialog;

// The window of a comparison: the source table on the left, the target
// table on the right, each with its caption and record count; the four
// outcome counts with check boxes that filter the rows by state; a button
// that exports the result to a workbook. Scrolling, column widths and the
// current row stay in step between the two tables. The models belong to
// the caller and must outlive the window.
class ZVTABLESCOMPARE_EXPORT TablesCompare : public QDialog
{
    Q_OBJECT

public:
    explicit TablesCompare(QWidget *parent = nullptr);
    ~TablesCompare() override;

    void runCompare(ModelTableCompare *left, ModelTableCompare *right, bool addEmptyRows,
                    const QMap<QString, QString> &params);
    void setFilter();

    struct Form : zvcompare::SidesForm
    {
        QToolButton *tbExportExcel = nullptr;
        QPushButton *pbClose = nullptr;
    };
    const Form &form() const { return *ui; }
    TablesCompareExcelDialog *exportDialog() const { return excelDialog; }
    uchar currentFilter() const { return filter; }
    Compare *comparison() const { return compare; }

private slots:
    void on_close(bool);
    void on_leftSelectionChangedProperty(const QModelIndex &index, const QModelIndex &);
    void on_rightSelectionChangedProperty(const QModelIndex &index, const QModelIndex &);
    void on_changeFilter(int val);
    void on_leftSectionResized(int idx, int, int size);
    void on_rightSectionResized(int idx, int, int size);
    void on_leftHSliderMoved(int val);
    void on_rightHSliderMoved(int val);
    void on_leftVSliderMoved(int val);
    void on_rightVSliderMoved(int val);
    void on_exportExcel(bool);
    void on_runToExcel(int type, uchar filter, const QString &fileName, bool isOpen);

private:
    ModelTableCompare *model(bool left) const;
    void selectionChanged(bool fromLeft, const QModelIndex &index);
    void verticalMoved(bool fromLeft, int start);

    Form *ui = nullptr;
    TablesCompareExcelDialog *excelDialog = nullptr;
    QMap<QString, QString> params;
    bool addEmptyRows = false;
    uchar filter = 15;
    Compare *compare = nullptr;
    // Set while one side moves the other: the other side's slots do not
    // answer, so the two never echo each other.
    bool syncing = false;
};
