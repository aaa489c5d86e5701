// The workbook writer of the report Excel export (a report's Excel work file
// streamed into a styled worksheet, packed with zvzip) against a bare
// QXlsx::Document (libext) writing the same cell values from memory, at
// 10,000 and 100,000 cells. Prints the times and the ratio; both files are
// read back (untimed) and every cell compared, a number as its value, a
// text as its text: exits 1 when one differs.
//
//   bench_reportxlsx [cells ...]

#include "reportxlsxwriter.h"

#include "xlsxdocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Cell counts are divided by this to get rows, and the writing and comparing loops run over it, so
// textOf and isNumber have to cover every index from 0 to 9.
constexpr int columns = 10;

// The single source of cell contents for both workbooks, so any rounding here reaches both alike.
// Column 0 cycles through 50 texts, column 1 differs in every row and column 2 stays constant.
QString textOf(int row, int column)
{
    switch (column) {
    case 0: return QStringLiteral("Склад №%1").arg(row % 50 + 1);
    case 1: return QStringLiteral("Номенклатура %1").arg(row);
    case 2: return QStringLiteral("шт.");
    case 6: return QStringLiteral("%1").arg(4000000000000000LL + row); // a 16-digit code: text
    // Both branches become double, because one of them is, so the number is formatted with six
    // significant digits: row 3 gives "3.75" in column 7 and "12" in column 4.
    default: return QString::number(column == 7 ? row * 1.25 : row * column);
    }
}

bool isNumber(int column)
{
    return column >= 3 && column != 6;
}

bool writeWorkFile(const QString &path, int rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // One compact JSON object per line is one row; compact output holds no line breaks, so the
    // newline can end the record. Coordinates count from zero here, unlike in the worksheets.
    for (int r = 0; r < rows; ++r) {
        QJsonArray cells;
        for (int c = 0; c < columns; ++c)
            cells.append(QJsonObject{{"text", textOf(r, c)},
                                     {"coord", QStringLiteral("R%1C%2").arg(r).arg(c)},
                                     {"colSpan", 1},
                                     {"rowSpan", 1},
                                     {"width", 30},
                                     {"height", 5},
                                     {"topBorder", 1},
                                     {"leftBorder", 1},
                                     {"rightBorder", 1},
                                     {"bottomBorder", 1},
                                     {"fontFamily", "Arial"},
                                     {"fontSize", 10},
                                     {"textStyleString", r == 0 ? "B" : ""},
                                     {"align", isNumber(c) ? "right" : "left"},
                                     {"vAlign", "top"},
                                     {"isNumType", isNumber(c)}});
        f.write(QJsonDocument(QJsonObject{{"height", 5}, {"cells", cells}}).toJson(QJsonDocument::Compact) + "\n");
    }
    return true;
}

// The "=" prefix keeps a numeric 5 ("=5") apart from a text "5". An empty cell gives an empty
// string.
QString cellText(QXlsx::Document &document, int row, int column)
{
    const QVariant value = document.read(row, column);
    bool number = false;
    const double d = value.toDouble(&number);
    if (number && value.type() != QVariant::String)
        return QStringLiteral("=") + QString::number(d, 'g', 15);
    return value.toString();
}

// Every cell of both files: the first difference, empty when none.
QString compareWorkbooks(const QString &ours, const QString &theirs, int rows)
{
    QXlsx::Document a(ours);
    QXlsx::Document b(theirs);
    if (!a.currentWorksheet() || !b.currentWorksheet())
        return QStringLiteral("a file does not load");
    // Worksheet indices start at one, and the loops go one row and one column past the data, so a
    // stray cell just outside it shows up as a difference too.
    for (int r = 1; r <= rows + 1; ++r)
        for (int c = 1; c <= columns + 1; ++c) {
            const QString x = cellText(a, r, c);
            const QString y = cellText(b, r, c);
            if (x != y)
                return QStringLiteral("row %1, column %2: \"%3\" against \"%4\"").arg(r).arg(c).arg(x, y);
        }
    return QString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000};
    QTemporaryDir dir;
    bool same = true;
    for (const int cells : qAsConst(sizes)) {
        // Whole rows only: 10,000 cells make 1,000 rows, and a remainder below ten is dropped.
        const int rows = cells / columns;
        const QString work = dir.filePath(QStringLiteral("workData0.wd"));
        // Done before the timer starts, so preparing the input does not count against the writer.
        if (!writeWorkFile(work, rows))
            return 1;

        QElapsedTimer timer;
        timer.start();
        ReportXlsxWriter writer;
        writer.setTotalRows(rows);
        if (!writer.write(dir.filePath(QStringLiteral("report.xlsx")), {{QStringLiteral("Отчет"), work}})) {
            std::fprintf(stderr, "writer failed: %s\n", qPrintable(writer.errorString()));
            return 1;
        }
        const qint64 writerMs = timer.elapsed();

        // The block below closes before the time is read, so destroying the bare document is part
        // of its time.
        timer.restart();
        {
            QXlsx::Document bare;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    const QString text = textOf(r, c);
                    bare.write(r + 1, c + 1, isNumber(c) ? QVariant(text.toDouble()) : QVariant(text));
                }
            if (!bare.saveAs(dir.filePath(QStringLiteral("bare.xlsx"))))
                return 1;
        }
        const qint64 bareMs = timer.elapsed();
        std::printf("%d cells: report writer %lld ms (from its work file, styled), bare QXlsx %lld ms, ratio %.2f\n",
                    cells, static_cast<long long>(writerMs), static_cast<long long>(bareMs),
                    bareMs > 0 ? double(writerMs) / double(bareMs) : 0.0);
        const QString difference =
            compareWorkbooks(dir.filePath(QStringLiteral("report.xlsx")), dir.filePath(QStringLiteral("bare.xlsx")), rows);
        std::printf("  cells of both files: %s\n",
                    difference.isEmpty() ? "the same" : qPrintable(QStringLiteral("DIFFERENT: ") + difference));
        // A difference does not stop the run: the remaining sizes are still measured, and the exit
        // code reports it at the end.
        same = same && difference.isEmpty();
    }
    return same ? 0 : 1;
}
