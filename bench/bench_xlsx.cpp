// Memory and time of reading a large workbook: rows x 10 cells (numbers and
// shared strings alternating), written here straight into the package.
// Each reader runs in a child process of its own so that its peak resident
// memory (VmHWM) is its alone:
//   bare      the sheet part streamed out of the archive and tokenised,
//             nothing kept (the baseline: the same bytes, the same parse);
//   stream    QXlsx::SheetReader, every value of every row;
//   document  QXlsx::Document loading the workbook and reading every cell
//             (holds the package and every cell);
//   table     the exchange's XLSX table reader (the program's spreadsheet
//             preview: an item model with fonts, borders, dates and spans),
//             which streams the sheet through the SheetReader;
//   tabledoc  the same table filled from a loaded Document, as the table
//             reader did before.
// The workbook has a bold bordered column, a date column and merged ranges.
// The two tables are limited to the first rows that fit the reader's cap of
// 4,000,000 cells (all rows when fewer); each prints a digest of every item
// (text, font, borders, spans) and the two must be equal.
// Prints time, peak memory and the ratios against the baseline.
//   bench_xlsx [rows=1000000] [readers=bare,stream,document,table,tabledoc]
#include "exchangetablereaders.h"
#include "unzipentry.h"
#include "xlsxcell.h"
#include "xlsxdocument.h"
#include "xlsxformat.h"
#include "xlsxsheetreader.h"
#include "xlsxworksheet.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QColor>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFont>
#include <QMap>
#include <QScopedPointer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>
#include <functional>

namespace {

// Cell references are built as one letter from 'A' plus the column, so this can't exceed 26. The
// merged ranges reach column D, so it can't drop below 4 without them pointing past the data.
const int kColumns = 10;
// Cells refer to shared strings by index modulo this number, and the sharedStrings part writes
// exactly this many, so each index finds its string.
const int kStrings = 1000;
const qint64 kTableCells = 4000000;  // the table reader's cap
const int kMergeEvery = 1000;        // a merged range every so many rows

// Builds the smallest package the readers accept, one part after another. After a failed part the
// remaining ones are skipped through ok, but the archive is still closed. Zero rows give a sheet
// with no rows and no merged ranges.
bool writeWorkbook(const QString &path, int rows)
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // Writes one archive entry, deflated at level 6. The entry is closed before its error is read,
    // so that a failure while finishing the compressed data counts too. Each call closes its entry
    // before the next one opens, as the archive takes one entry at a time.
    auto part = [&zip](const QString &name, const std::function<void(QuaZipFile &)> &fill) {
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED, 6))
            return false;
        fill(f);
        f.close();
        return f.getZipError() == 0;
    };
    bool ok = part(QStringLiteral("[Content_Types].xml"), [](QuaZipFile &f) {
        f.write("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    });
    ok = ok && part(QStringLiteral("_rels/.rels"), [&](QuaZipFile &f) {
        f.write("<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel
                + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    });
    // The sheet is found through its r:id: rId1 here has to match the rId1 in workbook.xml.rels,
    // which names the sheet part.
    ok = ok && part(QStringLiteral("xl/workbook.xml"), [&](QuaZipFile &f) {
        f.write("<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel
                + "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    });
    ok = ok && part(QStringLiteral("xl/_rels/workbook.xml.rels"), [&](QuaZipFile &f) {
        f.write("<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel
                + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel
                + "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel
                + "/styles\" Target=\"styles.xml\"/></Relationships>");
    });
    // Format 1: bold with a thin left and a thick bottom border; 2: a date.
    ok = ok && part(QStringLiteral("xl/styles.xml"), [&](QuaZipFile &f) {
        // A cell's s attribute is a position in cellXfs, counted from 0. s="1" takes the second
        // xf, with font 1 (bold) and border 1; s="2" takes the third, with number format 14, which
        // documentTable prints as dd.MM.yyyy. Reordering the xf elements would change the formats
        // of the cells.
        f.write("<styleSheet xmlns=\"" + main + "\"><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
                "</font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts><fills count=\"2\"><fill>"
                "<patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
                "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border><border><left "
                "style=\"thin\"><color rgb=\"FF102030\"/></left><right/><top/><bottom style=\"thick\"/><diagonal/>"
                "</border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
                "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
                "borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"1\" xfId=\"0\" "
                "applyFont=\"1\" applyBorder=\"1\"/><xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
                "xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>");
    });
    ok = ok && part(QStringLiteral("xl/sharedStrings.xml"), [&](QuaZipFile &f) {
        f.write("<sst xmlns=\"" + main + "\">");
        for (int i = 0; i < kStrings; ++i)
            f.write("<si><t>строка " + QByteArray::number(i) + "</t></si>");
        f.write("</sst>");
    });
    ok = ok && part(QStringLiteral("xl/worksheets/sheet1.xml"), [&](QuaZipFile &f) {
        f.write("<worksheet xmlns=\"" + main + "\"><sheetData>");
        // Rows gather here and go out whenever more than 1 MiB has built up, so the sheet is never
        // held whole in memory and the archive isn't written cell by cell.
        QByteArray chunk;
        for (int r = 1; r <= rows; ++r) {
            const QByteArray rowText = QByteArray::number(r);
            chunk += "<row r=\"" + rowText + "\">";
            for (int c = 0; c < kColumns; ++c) {
                // The reference is the column letter and the 1-based row: c = 2 in row 15 gives
                // C15.
                const QByteArray ref = QByteArray(1, char('A' + c)) + rowText;
                const QByteArray style = c == 0 ? " s=\"1\"" : c == 2 ? " s=\"2\"" : "";
                // Odd columns (B, D, F, H, J) hold string indexes: row 143, column B gives (1001 +
                // 1) % 1000 = 2. Column C holds day serials from 40000 to 59999, dates between
                // 2009 and 2064. The others hold numbers: row 3, column E gives 1.5 + 4 = 5.5.
                if (c % 2)
                    chunk += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number((r * 7 + c) % kStrings) + "</v></c>";
                else if (c == 2)
                    chunk += "<c r=\"" + ref + "\"" + style + "><v>" + QByteArray::number(40000 + r % 20000) + "</v></c>";
                else
                    chunk += "<c r=\"" + ref + "\"" + style + "><v>" + QByteArray::number(r * 0.5 + c) + "</v></c>";
            }
            chunk += "</row>";
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        chunk += "</sheetData><mergeCells>";
        // Each range covers three columns and two rows, B1000:D1001 being the first. With fewer
        // than 1000 rows there are none. When the row count is a multiple of 1000, the last range
        // ends one row below the data.
        for (int r = kMergeEvery; r <= rows; r += kMergeEvery)
            chunk += "<mergeCell ref=\"B" + QByteArray::number(r) + ":D" + QByteArray::number(r + 1) + "\"/>";
        // The chunk still holds the rows since the last flush, so they leave together with the
        // closing tags.
        f.write(chunk + "</mergeCells></worksheet>");
    });
    // Closing writes the archive's central directory, so the archive's error is read only
    // afterwards.
    zip.close();
    return ok && zip.getZipError() == 0;
}

// Peak resident memory of this process in kB, or -1 where /proc or the line is absent. The figure
// never falls, so it covers everything the process did before the call, including memory already
// freed.
qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The rows of the tables: as many as fit the table reader's cap.
int tableRows(int rows)
{
    // With 10 columns the cap gives 400,000 rows: 1,000,000 rows are cut to that, 1,000 stay
    // 1,000. Both tables take their limit from here, as their digests can only match over the same
    // rows.
    return int(qMin<qint64>(rows, kTableCells / kColumns));
}

// A border takes three consecutive roles: line style, width and colour. The callers therefore
// space firstRole by three, from UserRole + 3 for the left side to UserRole + 12 for the bottom.
// The width is 3 whether the cell's border is thin or thick.
void setBorder(QStandardItem *item, int firstRole, const QColor &color)
{
    item->setData(QVariant::fromValue(Qt::SolidLine), firstRole);
    item->setData(3, firstRole + 1);
    item->setData(color, firstRole + 2);
}

// The table as the exchange's table reader filled it from a loaded
// Document before it streamed the sheet.
QStandardItemModel *documentTable(const QString &path, int limit)
{
    QXlsx::Document document(path);
    const QXlsx::CellRange used = document.dimension();
    // An empty sheet can report a negative last row or column, which the model must not be given
    // as a size.
    int rows = qMax(used.lastRow(), 0);
    const int columns = qMax(used.lastColumn(), 0);
    // A limit of zero or less means all rows.
    if (limit > 0 && limit < rows)
        rows = limit;
    // The model has no parent; the caller owns it and has to delete it.
    auto *model = new QStandardItemModel();
    model->setColumnCount(columns);
    model->setRowCount(rows);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            const QXlsx::Cell *cell = document.cellAt(r, c);
            // An absent cell gets no item, and tableDigest passes over such a gap.
            if (!cell)
                continue;
            const QXlsx::Format format = cell->format();
            QString text;
            // Format 14 shows the date alone, 21 the time alone, any other date format both. C1
            // holds serial 40001 in format 14 and becomes 07.07.2009.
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
            // Sheet rows and columns count from 1, the model's from 0. The model takes ownership
            // of the item.
            model->setItem(r - 1, c - 1, item);
        }
    }
    if (QXlsx::Worksheet *sheet = document.currentWorksheet()) {
        // Spans are set after the cells, since setItem would replace an item and lose them. A
        // range that starts below the row limit has no valid index and is skipped; one that starts
        // on the last row keeps its full span. B1000:D1001 gives 2 rows and 3 columns.
        for (const QXlsx::CellRange &range : sheet->mergedCells()) {
            const QModelIndex index = model->index(range.firstRow() - 1, range.firstColumn() - 1);
            if (!index.isValid())
                continue;
            model->setData(index, range.lastRow() - range.firstRow() + 1, Qt::UserRole + 2);
            model->setData(index, range.lastColumn() - range.firstColumn() + 1, Qt::UserRole + 1);
        }
    }
    return model;
}

// Every item of a table: text, font, the border and span roles.
QByteArray tableDigest(const QAbstractItemModel *model, qint64 *items)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The size goes in first, so that two tables differing only in empty rows or columns get
    // different digests.
    hash.addData(QByteArray::number(model->rowCount()) + ' ' + QByteArray::number(model->columnCount()));
    *items = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            if (!index.data().isValid() && !index.data(Qt::FontRole).isValid())
                continue;
            ++*items;
            // The position is part of the line, so the same content in another cell changes the
            // digest.
            QString line = QStringLiteral("%1,%2|").arg(r).arg(c) + index.data().toString() + QLatin1Char('|')
                           + index.data(Qt::FontRole).value<QFont>().toString();
            // Roles +1 and +2 are the column and row spans, +3 to +14 the four borders of three
            // roles each. An unset role still adds its separator, so a value can't pass for that
            // of a neighbouring role.
            for (int role = Qt::UserRole + 1; role <= Qt::UserRole + 14; ++role) {
                const QVariant v = index.data(role);
                line += QLatin1Char('|')
                        + (v.userType() == QMetaType::QColor ? v.value<QColor>().name(QColor::HexArgb) : v.toString());
            }
            hash.addData(line.toUtf8());
        }
    }
    return hash.result().toHex().left(16);
}

// The child's work; prints "<values> <milliseconds> <peak KB> [digest]".
int child(const QString &mode, const QString &path, int rows)
{
    // A result other than 0 makes the parent report the reader as failed: 2 when the sheet part
    // doesn't open, 3 when reading or loading fails.
    QElapsedTimer timer;
    timer.start();
    qint64 values = 0;
    if (mode == QLatin1String("bare")) {
        UnZipEntryDevice device(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        if (!device.open(QIODevice::ReadOnly))
            return 2;
        QXmlStreamReader r(&device);
        while (!r.atEnd()) {
            if (r.readNext() == QXmlStreamReader::Characters && !r.isWhitespace())
                ++values;
        }
        // The loop also ends on malformed or truncated input, so the error is checked after it.
        if (r.hasError())
            return 3;
    } else if (mode == QLatin1String("stream")) {
        QXlsx::SheetReader reader(path);
        int row = 0;
        QVector<QVariant> cells;
        while (reader.readRow(&row, &cells)) {
            for (const QVariant &v : qAsConst(cells))
                values += v.isValid() ? 1 : 0;
        }
        // A false readRow alone doesn't tell the end of the sheet from a failure; the error text
        // does.
        if (!reader.errorString().isEmpty())
            return 3;
    } else if (mode == QLatin1String("table") || mode == QLatin1String("tabledoc")) {
        QByteArray digest;
        if (mode == QLatin1String("table")) {
            zvxchange::XLSXExchangeDataReader reader;
            QScopedPointer<zvxchange::IExchangeDataModel> table(reader.getModel(
                {{QString::fromUtf8("ИмяФайла"), path}, {QString::fromUtf8("ЗагрузитьСтрок"), tableRows(rows)}}));
            if (!table)
                return 3;
            // The time is taken before the digest, which is the bench's own work and not the
            // reader's.
            const qint64 ms = timer.elapsed();
            digest = tableDigest(table->getModel(), &values);
            std::printf("%lld %lld %lld %s\n", static_cast<long long>(values), static_cast<long long>(ms),
                        static_cast<long long>(peakKb()), digest.constData());
        } else {
            // The Document is gone once documentTable returns, but its memory remains in the peak
            // and its release in the time.
            QScopedPointer<QStandardItemModel> table(documentTable(path, tableRows(rows)));
            const qint64 ms = timer.elapsed();
            digest = tableDigest(table.data(), &values);
            std::printf("%lld %lld %lld %s\n", static_cast<long long>(values), static_cast<long long>(ms),
                        static_cast<long long>(peakKb()), digest.constData());
        }
        return 0;
    } else {
        // Any mode not matched above ends up here, not just "document".
        QXlsx::Document doc(path);
        if (!doc.isLoadPackage())
            return 3;
        const QXlsx::CellRange used = doc.dimension();
        for (int r = 1; r <= used.lastRow(); ++r)
            for (int c = 1; c <= used.lastColumn(); ++c)
                values += doc.read(r, c).isValid() ? 1 : 0;
    }
    // The reader objects of these modes have left their scope by now, so the time includes their
    // destruction.
    std::printf("%lld %lld %lld\n", static_cast<long long>(values), static_cast<long long>(timer.elapsed()),
                static_cast<long long>(peakKb()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object, which picks its platform plugin when constructed; no
    // display is then needed. The child processes inherit it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The arguments after --child are the mode, the path and the row count, in the order the
    // parent passes them below.
    if (args.value(1) == QLatin1String("--child"))
        return child(args.value(2), args.value(3), args.value(4).toInt());

    const int rows = args.value(1, QStringLiteral("1000000")).toInt();
    // Readers run in the order given, and ratios are printed only for those after bare, so bare
    // belongs first.
    const QStringList readers = args.value(2, QStringLiteral("bare,stream,document,table,tabledoc")).split(QLatin1Char(','));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    QElapsedTimer timer;
    timer.start();
    if (!writeWorkbook(path, rows)) {
        std::fprintf(stderr, "cannot write the workbook\n");
        return 1;
    }
    std::printf("workbook: %d rows x %d cells, %.1f MB packed, written in %lld ms\n", rows, kColumns,
                QFileInfo(path).size() / 1e6, static_cast<long long>(timer.elapsed()));

    double bareMs = 0;
    double bareMb = 0;
    QMap<QString, QByteArray> digests;
    QMap<QString, double> tableMs;
    QMap<QString, double> tableMb;
    for (const QString &mode : readers) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, path, QString::number(rows)});
        // Waits without a time limit, so the children run one at a time and don't disturb each
        // other's figures. A failed reader is reported and the rest still run.
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            std::printf("%-9s failed (exit %d)\n", qPrintable(mode), p.exitCode());
            continue;
        }
        // The fields are values, milliseconds, peak kB and, for the tables, the digest. A peak of
        // 20480 kB becomes 20.0 MB.
        const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
        const double ms = out.value(1).toDouble();
        const double mb = out.value(2).toDouble() / 1024.0;
        if (mode == QLatin1String("bare")) {
            bareMs = ms;
            bareMb = mb;
        }
        // Only the two table modes print a fourth field.
        if (out.size() > 3) {
            digests.insert(mode, out.value(3));
            tableMs.insert(mode, ms);
            tableMb.insert(mode, mb);
        }
        std::printf("%-9s %10lld values %8.0f ms %8.1f MB peak", qPrintable(mode), out.value(0).toLongLong(), ms, mb);
        if (bareMs > 0 && mode != QLatin1String("bare"))
            std::printf("   time ratio %.2f  memory ratio %.2f", ms / bareMs, mb / bareMb);
        std::printf("\n");
    }
    // The comparison needs both digests; when either table wasn't asked for or failed, it is left
    // out and the exit code stays 0.
    if (digests.contains(QStringLiteral("table")) && digests.contains(QStringLiteral("tabledoc"))) {
        const bool same = digests.value(QStringLiteral("table")) == digests.value(QStringLiteral("tabledoc"));
        std::printf("table of %d rows: streamed against the loaded document: time %.2f, memory %.2f; items %s\n",
                    tableRows(rows), tableMs.value(QStringLiteral("table")) / tableMs.value(QStringLiteral("tabledoc")),
                    tableMb.value(QStringLiteral("table")) / tableMb.value(QStringLiteral("tabledoc")),
                    same ? "equal" : "DIFFERENT");
        if (!same)
            return 1;
    }
    return 0;
}
