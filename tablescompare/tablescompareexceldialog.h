#pragma once

#include "compareside.h"
#include "zvtablescompare_global.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The settings of a workbook export of a comparison: which table (both,
// the source, the target), which row states, the file and whether to open
// it afterwards. It checks the file name and asks for the export through
// runToExcel; the compare window writes the workbook and closes the dialog
// after a successful export.
class ZVTABLESCOMPARE_EXPORT TablesCompareExcelDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TablesCompareExcelDialog(QWidget *parent = nullptr);
    ~TablesCompareExcelDialog() override;

    // The counts in the order identical, changed, only in the target, only
    // in the source; the check boxes follow the filter's bits.
    void setCountRecords(const QString &countNone, const QString &countModified, const QString &countAdded,
                         const QString &countDelited, uchar filter);
    void setFileName(const QString &fileName);

    // The form's controls (object names as in the form).
    struct Form : zvcompare::CountsForm
    {
        QRadioButton *rbAll = nullptr;
        QRadioButton *rbLeft = nullptr;
        QRadioButton *rbRight = nullptr;
        QLineEdit *leFileName = nullptr;
        QToolButton *tbFileSelect = nullptr;
        QCheckBox *cbOpenFile = nullptr;
        QPushButton *pbRun = nullptr;
    };
    const Form &form() const { return *ui; }

signals:
    void runToExcel(int type, uchar filter, const QString &fileName, bool isOpen);

private slots:
    void on_fileSelectClicked(bool);
    void on_runClicked(bool);

private:
    Form *ui = nullptr;
};
