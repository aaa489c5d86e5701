// Memory and time of reading a large workbook: rows x 10 cells (numbers and
// shared strings alternating), written here straight into the package.
// Each reader runs in a child process of its own so that its peak resident
// memory (VmHWM) is its alone:
//   bare      the sheet part streamed out of the archive and tokenised,
//             nothing kept (the baseline: the same bytes, the same parse);
//   stream    QXlsx::SheetReader, every value of every row;
//   document  QXlsx::Document loading the workbook and reading every cell
//             (holds the package and every cell).
// Prints time, peak memory and the ratios against the baseline.
//   bench_xlsx [rows=1000000] [readers=bare,stream,document]
#include "unzipentry.h"
#include "xlsxdocument.h"
#include "xlsxsheetreader.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>
#include <functional>

namespace {

const int kColumns = 10;
const int kStrings = 1000;

bool writeWorkbook(const QString &path, int rows)
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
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
    ok = ok && part(QStringLiteral("xl/workbook.xml"), [&](QuaZipFile &f) {
        f.write("<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel
                + "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    });
    ok = ok && part(QStringLiteral("xl/_rels/workbook.xml.rels"), [&](QuaZipFile &f) {
        f.write("<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel
                + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel
                + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    });
    ok = ok && part(QStringLiteral("xl/sharedStrings.xml"), [&](QuaZipFile &f) {
        f.write("<sst xmlns=\"" + main + "\">");
        for (int i = 0; i < kStrings; ++i)
            f.write("<si><t>строка " + QByteArray::number(i) + "</t></si>");
        f.write("</sst>");
    });
    ok = ok && part(QStringLiteral("xl/worksheets/sheet1.xml"), [&](QuaZipFile &f) {
        f.write("<worksheet xmlns=\"" + main + "\"><sheetData>");
        QByteArray chunk;
        for (int r = 1; r <= rows; ++r) {
            const QByteArray rowText = QByteArray::number(r);
            chunk += "<row r=\"" + rowText + "\">";
            for (int c = 0; c < kColumns; ++c) {
                const QByteArray ref = QByteArray(1, char('A' + c)) + rowText;
                if (c % 2)
                    chunk += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number((r * 7 + c) % kStrings) + "</v></c>";
                else
                    chunk += "<c r=\"" + ref + "\"><v>" + QByteArray::number(r * 0.5 + c) + "</v></c>";
            }
            chunk += "</row>";
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk + "</sheetData></worksheet>");
    });
    zip.close();
    return ok && zip.getZipError() == 0;
}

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

// The child's work; prints "<values> <milliseconds> <peak KB>".
int child(const QString &mode, const QString &path)
{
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
        if (!reader.errorString().isEmpty())
            return 3;
    } else {
        QXlsx::Document doc(path);
        if (!doc.isLoadPackage())
            return 3;
        const QXlsx::CellRange used = doc.dimension();
        for (int r = 1; r <= used.lastRow(); ++r)
            for (int c = 1; c <= used.lastColumn(); ++c)
                values += doc.read(r, c).isValid() ? 1 : 0;
    }
    std::printf("%lld %lld %lld\n", static_cast<long long>(values), static_cast<long long>(timer.elapsed()),
                static_cast<long long>(peakKb()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child"))
        return child(args.value(2), args.value(3));

    const int rows = args.value(1, QStringLiteral("1000000")).toInt();
    const QStringList readers = args.value(2, QStringLiteral("bare,stream,document")).split(QLatin1Char(','));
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
    for (const QString &mode : readers) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, path});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            std::printf("%-9s failed (exit %d)\n", qPrintable(mode), p.exitCode());
            continue;
        }
        const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
        const double ms = out.value(1).toDouble();
        const double mb = out.value(2).toDouble() / 1024.0;
        if (mode == QLatin1String("bare")) {
            bareMs = ms;
            bareMb = mb;
        }
        std::printf("%-9s %10lld values %8.0f ms %8.1f MB peak", qPrintable(mode), out.value(0).toLongLong(), ms, mb);
        if (bareMs > 0 && mode != QLatin1String("bare"))
            std::printf("   time ratio %.2f  memory ratio %.2f", ms / bareMs, mb / bareMb);
        std::printf("\n");
    }
    return 0;
}
