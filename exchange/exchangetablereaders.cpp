#include "exchangetablereaders.h"

#include "csvmodel.h"
#include "log.h"
#include "xlsxcell.h"
#include "xlsxcellrange.h"
#include "xlsxdocument.h"
#include "xlsxformat.h"
#include "xlsxworksheet.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTableView>

namespace zvxchange {

namespace {

const int ColumnSpanRole = Qt::UserRole + 1;

// The table model holds an item place for every cell of its rectangle: a
// file naming one far cell (XFD1048576) or a row of a million separators
// would ask for billions of them.
constexpr int maxColumns = 16384;
constexpr qint64 maxCells = 4000000;

bool fits(qint64 rows, qint64 columns)
{
    if (columns <= maxColumns && rows * columns <= maxCells)
        return true;
    ZV_LOG(Log::ErrorMessages) << "Exchange table reader: a table of" << rows << "rows and" << columns
                               << "columns is larger than" << maxCells << "cells";
    return false;
}
const int RowSpanRole = Qt::UserRole + 2;

int rowLimit(const QHash<QString, QVariant> &parameters)
{
    const auto it = parameters.constFind(QStringLiteral("ЗагрузитьСтрок"));
    if (it == parameters.cend())
        return 0;
    const int limit = it->toInt();
    return limit > 0 ? limit : 0;
}

QString fileOf(const QHash<QString, QVariant> &parameters)
{
    const auto it = parameters.constFind(QStringLiteral("ИмяФайла"));
    if (it == parameters.cend())
        return QString();
    const QString path = it->toString();
    return QFileInfo::exists(path) ? path : QString();
}

void setBorder(QStandardItem *item, int firstRole, const QColor &color)
{
    item->setData(QVariant::fromValue(Qt::SolidLine), firstRole);
    item->setData(3, firstRole + 1);
    item->setData(color, firstRole + 2);
}

} // namespace

// ---- ExchangeTableDataModel -----------------------------------------------------------

ExchangeTableDataModel::ExchangeTableDataModel() : model(new QStandardItemModel()), shares(new int(1))
{
}

ExchangeTableDataModel::~ExchangeTableDataModel()
{
    release();
}

ExchangeTableDataModel::ExchangeTableDataModel(const ExchangeTableDataModel &other)
    : model(other.model), shares(other.shares)
{
    ++*shares;
}

ExchangeTableDataModel &ExchangeTableDataModel::operator=(const ExchangeTableDataModel &other)
{
    if (this != &other) {
        release();
        model = other.model;
        shares = other.shares;
        ++*shares;
    }
    return *this;
}

void ExchangeTableDataModel::release()
{
    if (shares && --*shares == 0) {
        delete model;
        delete shares;
    }
    model = nullptr;
    shares = nullptr;
}

QAbstractItemModel *ExchangeTableDataModel::getModel()
{
    return model;
}

const QAbstractItemModel *ExchangeTableDataModel::getModel() const
{
    return model;
}

int ExchangeTableDataModel::setDataView(QAbstractItemView *view)
{
    if (!view)
        return 0;
    view->setModel(model);
    QStringList labels;
    for (int c = 0; c < model->columnCount(); ++c)
        labels << QString();
    model->setHorizontalHeaderLabels(labels);
    auto *table = qobject_cast<QTableView *>(view);
    if (!table)
        return 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            int columns = index.data(ColumnSpanRole).toInt();
            int rows = index.data(RowSpanRole).toInt();
            if (columns <= 1 && rows <= 1)
                continue;
            table->setSpan(r, c, qMax(rows, 1), qMax(columns, 1));
        }
    }
    return 0;
}

QString ExchangeTableDataModel::convertToTitle(int column)
{
    QString title;
    while (column > 0) {
        title.prepend(QChar('A' + (column - 1) % 26));
        column = (column - 1) / 26;
    }
    return title;
}

// ---- readers -----------------------------------------------------------------------------

IExchangeDataModel *CSVExchangeDataReader::getModel(const QHash<QString, QVariant> &parameters)
{
    const QString path = fileOf(parameters);
    if (path.isEmpty())
        return nullptr;
    const QString separator = parameters.value(QStringLiteral("Разделитель"), QStringLiteral(";")).toString();
    const QString quote = parameters.value(QStringLiteral("РазделительТекста"), QStringLiteral("\"")).toString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    CsvStreamReader reader(&file, separator, quote, 0);
    auto *data = new ExchangeTableDataModel();
    QStandardItemModel *model = data->itemModel();
    const int limit = rowLimit(parameters);
    for (int t = 0; !reader.atEnd(); ++t) {
        if (limit > 0 && t >= limit)
            break;
        const QStringList row = reader.readRow();
        if (!reader.errorString().isEmpty()) {
            ZV_LOG(Log::ErrorMessages) << "Exchange table reader:" << reader.errorString();
            delete data;
            return nullptr;
        }
        if (!fits(t + 1, qMax(model->columnCount(), row.size()))) {
            delete data;
            return nullptr;
        }
        if (model->columnCount() < row.size())
            model->setColumnCount(row.size());
        model->setRowCount(t + 1);
        for (int i = 0; i < row.size(); ++i)
            model->setItem(t, i, new QStandardItem(row.at(i)));
    }
    return data;
}

IExchangeDataModel *XLSXExchangeDataReader::getModel(const QHash<QString, QVariant> &parameters)
{
    const QString path = fileOf(parameters);
    if (path.isEmpty())
        return nullptr;
    QXlsx::Document document(path);
    const QXlsx::CellRange used = document.dimension();
    int rows = qMax(used.lastRow(), 0);
    const int columns = qMax(used.lastColumn(), 0);
    const int limit = rowLimit(parameters);
    if (limit > 0 && limit < rows)
        rows = limit;
    if (!fits(rows, columns))
        return nullptr;
    auto *data = new ExchangeTableDataModel();
    QStandardItemModel *model = data->itemModel();
    model->setColumnCount(columns);
    model->setRowCount(rows);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            const QXlsx::Cell *cell = document.cellAt(r, c);
            if (!cell)
                continue;
            const QXlsx::Format format = cell->format();
            QString text;
            if (cell->isDateTime()) {
                const int index = format.numberFormatIndex();
                text = cell->dateTime().toString(index == 14   ? QStringLiteral("dd.MM.yyyy")
                                                 : index == 21 ? QStringLiteral("hh:mm:ss")
                                                               : QStringLiteral("dd.MM.yyyy hh:mm:ss"));
            } else {
                text = cell->value().toString();
            }
            auto *item = new QStandardItem(text);
            item->setFont(format.font());
            if (format.leftBorderStyle() != QXlsx::Format::BorderNone)
                setBorder(item, Qt::UserRole + 3, format.leftBorderColor());
            if (format.rightBorderStyle() != QXlsx::Format::BorderNone)
                setBorder(item, Qt::UserRole + 6, format.rightBorderColor());
            if (format.topBorderStyle() != QXlsx::Format::BorderNone)
                setBorder(item, Qt::UserRole + 9, format.topBorderColor());
            if (format.bottomBorderStyle() != QXlsx::Format::BorderNone)
                setBorder(item, Qt::UserRole + 12, format.bottomBorderColor());
            model->setItem(r - 1, c - 1, item);
        }
    }
    if (QXlsx::Worksheet *sheet = document.currentWorksheet()) {
        const QList<QXlsx::CellRange> merged = sheet->mergedCells();
        for (const QXlsx::CellRange &range : merged) {
            const QModelIndex index = model->index(range.firstRow() - 1, range.firstColumn() - 1);
            if (!index.isValid())
                continue;
            model->setData(index, range.lastRow() - range.firstRow() + 1, RowSpanRole);
            model->setData(index, range.lastColumn() - range.firstColumn() + 1, ColumnSpanRole);
        }
    }
    return data;
}

IExchangeDataReader *ExchangeDataReaderCreator::createReader(int format)
{
    switch (format) {
    case XLSX: return new XLSXExchangeDataReader();
    case CSV: return new CSVExchangeDataReader();
    default: return nullptr;
    }
}

} // namespace zvxchange
