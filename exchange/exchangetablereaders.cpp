/*
 * Reads a CSV file or the current sheet of an XLSX workbook into a QStandardItemModel that can be
 * shown in a table view. A reader picked by format number takes its settings from a parameter hash
 * and returns a new model wrapper, or null when the file is missing or the table is too big. Both
 * readers check the size before they make the items of a row. Merged ranges and borders travel
 * from the XLSX reader as item data in user roles; setDataView turns the merged ranges into view
 * spans. Copies of a wrapper share one model through a common count.
 */
#include "exchangetablereaders.h"

#include "csvmodel.h"
#include "log.h"
#include "xlsxcell.h"
#include "xlsxcellrange.h"
#include "xlsxformat.h"
#include "xlsxsheetreader.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QVector>
#include <QStandardItemModel>
#include <QTableView>

namespace zvxchange {

namespace {

// Written by the XLSX reader on the top left cell of a merged range and read back in setDataView.
// The border roles start at Qt::UserRole + 3, right after the two span roles, so a new role must
// not fall among them.
const int ColumnSpanRole = Qt::UserRole + 1;

// The table model holds an item place for every cell of its rectangle: a
// file naming one far cell (XFD1048576) or a row of a million separators
// would ask for billions of them.
constexpr int maxColumns = 16384;
constexpr qint64 maxCells = 4000000;

// The product is taken in 64 bits, since int counts could overflow. For 1048576 rows, 3 columns
// give 3145728 cells and pass, while 4 give 4194304 and are refused. A refusal is logged here, so
// callers just return null.
bool fits(qint64 rows, qint64 columns)
{
    if (columns <= maxColumns && rows * columns <= maxCells)
        return true;
    ZV_LOG(Log::ErrorMessages) << "Exchange table reader: a table of" << rows << "rows and" << columns
                               << "columns is larger than" << maxCells << "cells";
    return false;
}
const int RowSpanRole = Qt::UserRole + 2;

// Zero means no limit: a missing, negative or non-numeric value ends up there too.
int rowLimit(const QHash<QString, QVariant> &parameters)
{
    const auto it = parameters.constFind(QStringLiteral("ЗагрузитьСтрок"));
    if (it == parameters.cend())
        return 0;
    const int limit = it->toInt();
    return limit > 0 ? limit : 0;
}

// An empty result stands for both a missing parameter and a path that does not exist; the readers
// answer either with null.
QString fileOf(const QHash<QString, QVariant> &parameters)
{
    const auto it = parameters.constFind(QStringLiteral("ИмяФайла"));
    if (it == parameters.cend())
        return QString();
    const QString path = it->toString();
    return QFileInfo::exists(path) ? path : QString();
}

// Fills three roles in a row from firstRole: line style, the number 3, colour. First roles must
// therefore lie at least three apart: left takes Qt::UserRole + 3 to + 5, right begins at + 6.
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

// Shares the model instead of cloning it, so a change made through one copy shows in the others.
ExchangeTableDataModel::ExchangeTableDataModel(const ExchangeTableDataModel &other)
    : model(other.model), shares(other.shares)
{
    ++*shares;
}

ExchangeTableDataModel &ExchangeTableDataModel::operator=(const ExchangeTableDataModel &other)
{
    // Without this test, assigning a sole holder to itself would delete the model in release() and
    // then increment through a null pointer.
    if (this != &other) {
        release();
        model = other.model;
        shares = other.shares;
        ++*shares;
    }
    return *this;
}

// Gives up this holder's share; the last one deletes the model and the count. The pointers are
// nulled so that a second call does nothing.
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
    // The view does not take ownership of the model, so a wrapper sharing it has to live as long
    // as the view shows it.
    view->setModel(model);
    // Empty labels replace the column numbers a model shows by default. They are stored in the
    // shared model, so its other views lose the numbers too.
    QStringList labels;
    for (int c = 0; c < model->columnCount(); ++c)
        labels << QString();
    model->setHorizontalHeaderLabels(labels);
    auto *table = qobject_cast<QTableView *>(view);
    if (!table)
        return 0;
    // A view keeps its spans across models: the merged cells of the table
    // shown before would cover the cells of this one.
    table->clearSpans();
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            // A cell without span data reads as 0 and is skipped; this covers a whole CSV table.
            int columns = index.data(ColumnSpanRole).toInt();
            int rows = index.data(RowSpanRole).toInt();
            if (columns <= 1 && rows <= 1)
                continue;
            table->setSpan(r, c, qMax(rows, 1), qMax(columns, 1));
        }
    }
    return 0;
}

// Column numbers start at 1 and there is no zero digit, hence the column - 1 in both steps. For
// 28, 27 % 26 gives B and 27 / 26 leaves 1, which gives A: "AB". 26 gives "Z", and 0 or less an
// empty string.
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
    const int limit = rowLimit(parameters);
    // The table's size is known before an item is made: a file past the cap
    // is refused for the cost of reading it (the items of the cells before
    // the cap took 851 MB of a 40 MB file).
    {
        CsvStreamReader counter(&file, separator, quote, 0);
        qint64 columns = 0;
        // The limit bounds the counting as well, so a huge file passes if its first rows fit. The
        // widest row so far counts for all rows: with 10 columns, row 400000 still fits and row
        // 400001 is refused.
        for (qint64 t = 0; !counter.atEnd() && (limit <= 0 || t < limit); ++t) {
            const QStringList row = counter.readRow();
            if (!counter.errorString().isEmpty()) {
                ZV_LOG(Log::ErrorMessages) << "Exchange table reader:" << counter.errorString();
                return nullptr;
            }
            columns = qMax<qint64>(columns, row.size());
            if (!fits(t + 1, columns))
                return nullptr;
        }
    }
    // Both passes use the same QFile, so it must be rewound before the second reader starts.
    if (!file.seek(0))
        return nullptr;
    CsvStreamReader reader(&file, separator, quote, 0);
    auto *data = new ExchangeTableDataModel();
    QStandardItemModel *model = data->itemModel();
    for (int t = 0; !reader.atEnd(); ++t) {
        if (limit > 0 && t >= limit)
            break;
        const QStringList row = reader.readRow();
        if (!reader.errorString().isEmpty()) {
            ZV_LOG(Log::ErrorMessages) << "Exchange table reader:" << reader.errorString();
            delete data;
            return nullptr;
        }
        // Checked again because the rows come from a second reading of the file, which may have
        // changed since the count.
        if (!fits(t + 1, qMax(model->columnCount(), row.size()))) {
            delete data;
            return nullptr;
        }
        // Columns only grow; a row shorter than the widest one leaves its remaining cells without
        // items.
        if (model->columnCount() < row.size())
            model->setColumnCount(row.size());
        model->setRowCount(t + 1);
        for (int i = 0; i < row.size(); ++i)
            model->setItem(t, i, new QStandardItem(row.at(i)));
    }
    return data;
}

// The workbook's current sheet streamed row by row (a loaded Document held
// the whole package and every cell: 2.5 GB for a million rows of ten
// cells); the items are made as the rows come and the merged ranges, which
// follow the cells in the sheet, set at the end. A refused or damaged
// package gives an empty table, as the sheet a Document could not load did.
IExchangeDataModel *XLSXExchangeDataReader::getModel(const QHash<QString, QVariant> &parameters)
{
    const QString path = fileOf(parameters);
    if (path.isEmpty())
        return nullptr;
    const int limit = rowLimit(parameters);
    QXlsx::SheetReader reader(path, QString(), QXlsx::SheetReader::Formats | QXlsx::SheetReader::ActiveSheet);
    // What each cell format gives an item, worked out once per format.
    struct Look
    {
        QFont font;
        bool date = false;
        QString dateForm;
        bool left, right, top, bottom;
        QColor leftColor, rightColor, topColor, bottomColor;
    };
    QHash<int, Look> looks;
    // The reference returned points into looks, so use it before the next call, which may insert
    // another entry.
    const auto lookOf = [&](int style) -> const Look & {
        auto it = looks.find(style);
        if (it != looks.end())
            return it.value();
        const QXlsx::Format format = reader.format(style);
        Look look;
        look.font = format.font();
        look.date = format.isDateTimeFormat();
        const int index = format.numberFormatIndex();
        // Index 14 shows the date alone and 21 the time alone; other date formats get both. The
        // choice matters only where look.date is set.
        look.dateForm = index == 14   ? QStringLiteral("dd.MM.yyyy")
                        : index == 21 ? QStringLiteral("hh:mm:ss")
                                      : QStringLiteral("dd.MM.yyyy hh:mm:ss");
        look.left = format.leftBorderStyle() != QXlsx::Format::BorderNone;
        look.right = format.rightBorderStyle() != QXlsx::Format::BorderNone;
        look.top = format.topBorderStyle() != QXlsx::Format::BorderNone;
        look.bottom = format.bottomBorderStyle() != QXlsx::Format::BorderNone;
        look.leftColor = format.leftBorderColor();
        look.rightColor = format.rightBorderColor();
        look.topColor = format.topBorderColor();
        look.bottomColor = format.bottomBorderColor();
        return looks.insert(style, look).value();
    };
    // Row and column count from 0 here. The items have no owner but this list until setItem hands
    // them to the model, so each return before that must call dropPlaced.
    struct Placed
    {
        int row;
        int column;
        QStandardItem *item;
    };
    QVector<Placed> placed;
    const auto dropPlaced = [&placed]() {
        for (const Placed &p : qAsConst(placed))
            delete p.item;
        placed.clear();
    };
    int rows = 0;
    int columns = 0;
    int number = 0;
    QVector<QXlsx::SheetReader::RowCell> cells;
    while (reader.readRow(&number, &cells)) {
        int last = 0;
        for (const QXlsx::SheetReader::RowCell &cell : qAsConst(cells))
            last = qMax(last, cell.column);
        // The limit applies to the sheet's row number, not to the rows read: with a limit of 10
        // and rows 1, 2 and 50, row 50 ends the loop and the table gets 10 rows.
        if (limit > 0 && number > limit) {
            // The rows past the limit only widen the table, as the
            // dimension of the whole sheet did.
            int rest = 0;
            reader.skipToEnd(&rest);
            columns = qMax(columns, qMax(last, rest));
            rows = limit;
            break;
        }
        if (!fits(qMax(rows, number), qMax(columns, last))) {
            dropPlaced();
            return nullptr;
        }
        // The sheet may leave out row numbers; taking the largest keeps the gaps as blank rows.
        rows = qMax(rows, number);
        columns = qMax(columns, last);
        for (const QXlsx::SheetReader::RowCell &cell : qAsConst(cells)) {
            const Look &look = lookOf(cell.style);
            const QVariant value = cell.cell.value();
            QString text;
            // Only a numeric cell is turned into a date; text in a date-formatted cell stays as it
            // is.
            if (look.date && cell.cell.cellType() == QXlsx::Cell::NumberType && value.isValid())
                text = cell.cell.dateTime().toString(look.dateForm);
            else
                text = value.toString();
            auto *item = new QStandardItem(text);
            item->setFont(look.font);
            if (look.left)
                setBorder(item, Qt::UserRole + 3, look.leftColor);
            if (look.right)
                setBorder(item, Qt::UserRole + 6, look.rightColor);
            if (look.top)
                setBorder(item, Qt::UserRole + 9, look.topColor);
            if (look.bottom)
                setBorder(item, Qt::UserRole + 12, look.bottomColor);
            placed.append(Placed{number - 1, cell.column - 1, item});
        }
    }
    auto *data = new ExchangeTableDataModel();
    // Unlike the CSV reader, a read error returns an empty table instead of null, and the rows
    // already read are dropped.
    if (!reader.errorString().isEmpty()) {
        ZV_LOG(Log::ErrorMessages) << "Exchange table reader:" << reader.errorString();
        dropPlaced();
        return data;
    }
    // The limit branch widens the table without a check: 1000 rows and a later row of 5000 columns
    // make 5000000 cells, refused here.
    if (!fits(rows, columns)) {
        dropPlaced();
        delete data;
        return nullptr;
    }
    QStandardItemModel *model = data->itemModel();
    model->setColumnCount(columns);
    model->setRowCount(rows);
    for (const Placed &p : qAsConst(placed))
        model->setItem(p.row, p.column, p.item);
    // The model owns the items now; clearing the list keeps dropPlaced from deleting them a second
    // time.
    placed.clear();
    for (const QXlsx::CellRange &range : reader.mergedCells()) {
        // A range that starts outside the table, for instance below the row limit, has no valid
        // index and is skipped.
        const QModelIndex index = model->index(range.firstRow() - 1, range.firstColumn() - 1);
        if (!index.isValid())
            continue;
        // Both ends of a range are inclusive, hence the + 1: B2:D3 gives 2 rows and 3 columns.
        model->setData(index, range.lastRow() - range.firstRow() + 1, RowSpanRole);
        model->setData(index, range.lastColumn() - range.firstColumn() + 1, ColumnSpanRole);
    }
    return data;
}

// The caller owns the new reader and must expect null for an unknown format.
IExchangeDataReader *ExchangeDataReaderCreator::createReader(int format)
{
    switch (format) {
    case XLSX: return new XLSXExchangeDataReader();
    case CSV: return new CSVExchangeDataReader();
    default: return nullptr;
    }
}

} // namespace zvxchange
