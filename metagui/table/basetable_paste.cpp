// Pasting spreadsheet rows from the clipboard into the table and the
// multiple insert: the table checks, asks and hands the values to its data
// source (paste, multipleInsert), which writes the records.
#include "table/basetable.h"
#include "table/basetablemodel.h"

#include "datasource/basedatasource.h"
#include "excel/excelbase.h"

#include "guihelper.h"
#include "log.h"
#include "systemutils.h"

#include <QValidator>

// Carries a paste from the clipboard to the bound data source over signals. The clipboard route
// commits pending edits, measures the block against the current cell, asks the user, then
// describes the target columns by alias, validator and comment before emitting. A second entry
// point takes values and descriptions already prepared by its caller and emits the same signal
// with no question. The signals reach the data source only after the connections here are made.
void BaseTable::connectPasteAndExport(BaseDataSource *dataSource)
{
    if (!dataSource)
        return;
    // A unique connection makes a repeated call with the same source harmless; otherwise one paste
    // would be handled twice.
    connect(this, &BaseTable::paste, dataSource, &BaseDataSource::paste, Qt::UniqueConnection);
    connect(this, &BaseTable::multipleInsert, dataSource, &BaseDataSource::multipleInsert, Qt::UniqueConnection);
    connect(this, &BaseTable::exportToExcel, dataSource,
            qOverload<QString, QList<FieldInfo>, QList<QStandardItem *>, bool>(&BaseDataSource::exportToExcel),
            Qt::UniqueConnection);
}

// The answer comes back through the pointer, so a receiver has to write it before the emit
// returns. With no receiver it stays true and the paste goes on.
bool BaseTable::parentSaved()
{
    bool isSave = true;
    emit checkParentIsSave(&isSave);
    return isSave;
}

void BaseTable::onPaste()
{
    if (!fieldsHelper || !tableModel || !tableView || !systemUtils)
        return;
    const QModelIndex remembered = tableView->currentIndex();
    if (!parentSaved())
        return;
    // Saving the parent may have moved the current row.
    if (remembered.isValid())
        tableView->setCurrentIndex(tableModel->index(remembered.row(), remembered.column()));
    // An open row that cannot be committed stops the paste before the clipboard is read.
    if (inDirectEditing && !commitAllRows(true, true, true))
        return;
    const QStringList rows = ExcelBase::getExcelRowsFromClipboard();
    if (rows.isEmpty()) {
        systemUtils->showInformationMessage(
            QString::fromUtf8("В буфере обмена не найдено данных для вставки в таблицу."),
            QString::fromUtf8("Возможна вставка данных электронных таблиц Excel, Open Office и т.д."));
        return;
    }
    const int rowCount = rows.size();
    // Only the first row sets the width. Empty parts count, so a line with "a", an empty cell and
    // "b" gives 3 columns.
    const int columnCount = rows.first().split(QLatin1Char('\t'), Qt::KeepEmptyParts).size();
    const QModelIndex current = tableView->currentIndex();
    const int startRow = current.isValid() ? current.row() : 0;
    const int startColumn = current.isValid() ? current.column() : 0;
    // The current row counts as available: with 10 rows and current row 7, 3 are left, so pasting
    // 5 warns that rows will be added.
    const int rowsAvailable = tableModel->rowCount() - startRow;
    const int columnsAvailable = tableModel->columnCount() - startColumn;
    const QString enough = QString::fromUtf8("достаточно для вставки");
    const QString rowsVerdict =
        rowCount <= rowsAvailable ? enough : QString::fromUtf8("недостаточно, будут добавлены дополнительные строки");
    const QString columnsVerdict = columnCount <= columnsAvailable
                                       ? enough
                                       : QString::fromUtf8("недостаточно, лишние колонки будут отброшены");
    const QString question =
        QString::fromUtf8("Будет вставлено %1 строк (по %2 колонки в строке)\nначиная с %3 строки (с %4 колонки).\n"
                          "Количество доступных строк %5.\nКоличество доступных колонок %6.\nПродолжить операцию?")
            .arg(rowCount)
            .arg(columnCount)
            .arg(startRow + 1)
            .arg(startColumn + 1)
            .arg(rowsVerdict, columnsVerdict);
    // Any answer but 1 leaves without emitting.
    if (systemUtils->showQuestionMessage(question, QString(), QString(), QString::fromUtf8("Внимание"), QStringList(),
                                         0, 4, true)
        != 1)
        return;
    QStringList columnAliases;
    QVariantMap validators;
    QVariantMap columnComment;
    QList<QValidator *> made;
    // Stops at the model's last column or the block's width, whichever comes first. With 6
    // columns, start 4 and a width of 3, only columns 4 and 5 are described, though the rows still
    // go out whole.
    for (int column = startColumn; column < tableModel->columnCount() && columnAliases.size() < columnCount;
         ++column) {
        const FieldInfo field = tableModel->fields().value(column);
        const QString alias = tableModel->columnAlias(column);
        columnAliases << alias;
        columnComment.insert(alias, field.comment);
        // Created without a parent, so this method must delete it.
        QValidator *validator = guiHelper ? guiHelper->initFieldValidator(field, nullptr) : nullptr;
        if (validator)
            made << validator;
        // A column without a validator still gets an entry, holding null.
        validators.insert(alias, QVariant::fromValue<QObject *>(validator));
    }
    const QModelIndex start = tableModel->index(startRow, startColumn);
    // With no valid start cell, as in an empty table, the id is 0.
    const DBSerial objectId = start.isValid() ? start.data(BaseTableModel::IdRole).toULongLong() : 0;
    ZV_LOG(Log::ObjectsData) << "BaseTable::Paste" << rowCount << "rows at" << startRow << startColumn;
    emit paste(objectId, startColumn, rows, columnAliases, validators, columnComment);
    // Receivers must finish with the validators during the emit, as the pointers dangle after
    // this.
    qDeleteAll(made);
}

// The validators stay the caller's to free; an invalid cell sends id 0 with the column unchanged.
void BaseTable::pasteItemValues(int row, int column, QStringList values, QStringList columnAliases,
                                QVariantMap validators, QVariantMap columnComment)
{
    const QModelIndex cell = tableModel ? tableModel->index(row, column) : QModelIndex();
    const DBSerial objectId = cell.isValid() ? cell.data(BaseTableModel::IdRole).toULongLong() : 0;
    emit paste(objectId, column, values, columnAliases, validators, columnComment);
}

void BaseTable::onMultipleInsert()
{
    if (!fieldsHelper)
        return;
    if (inDirectEditing && !commitAllRows(true, true, true))
        return;
    emit multipleInsert();
}
