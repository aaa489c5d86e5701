#pragma once

#include <QDialog>

namespace Ui {
class ImportCsvDataDialog;
}
class QComboBox;

// The window of the CSV import: an exchange regulation and a file;
// "Импорт" loads the file by the regulation's protocol. Not modal; it may
// serve several imports in a row and deletes itself when closed.
class ImportCsvDataDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImportCsvDataDialog(QWidget *parent = nullptr);
    ~ImportCsvDataDialog() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pbImport_clicked();
    void on_pbSelectFile_clicked();

private:
    void fillList(QComboBox *list, const QString &metaAlias, const QString &missingMessage);

    Ui::ImportCsvDataDialog *ui;
};
