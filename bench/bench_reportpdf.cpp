// A 500-page report (17,000 rows of four cells, read back from its print
// work file, paginated, lines and letters drawn) written to PDF through the
// report print layout, against a bare QPdfWriter drawing the same
// rectangles' top and left lines and the same texts at the same places.
// Prints the times and the ratio; exits 1 unless both files hold every page
// of the report.
//
//   QT_QPA_PLATFORM=offscreen bench_reportpdf [pages]

#include "reportprintjob.h"
#include "reportprintlayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cctype>
#include <cstdio>

namespace {

constexpr int columns = 4;
constexpr double columnWidth = 45;
constexpr double rowHeight = 8;
constexpr int rowsPerPage = 34; // 277 mm of content on A4 portrait

QString textOf(int row, int column)
{
    return column == 0 ? QStringLiteral("Склад №%1").arg(row + 1)
                       : column == 1 ? QStringLiteral("Гвозди строительные") : QString::number(row * column);
}

// The pages of a PDF file: its page objects.
int pagesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    const QByteArray page("/Type /Page");
    int count = 0;
    for (int at = bytes.indexOf(page); at >= 0; at = bytes.indexOf(page, at + page.size()))
        if (at + page.size() < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes.at(at + page.size()))))
            ++count;
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int pages = argc > 1 ? QByteArray(argv[1]).toInt() : 500;
    const int rows = pages * rowsPerPage;
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work.tmp"));
    {
        QFile f(work);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (int r = 0; r < rows; ++r) {
            QJsonArray cells;
            for (int c = 0; c < columns; ++c) {
                const QString t = textOf(r, c);
                cells.append(QJsonObject{
                    {"left", c * columnWidth}, {"top", r * rowHeight}, {"width", columnWidth}, {"height", rowHeight},
                    {"letters", QJsonArray{QJsonObject{{"l", QString::fromLatin1(t.toUtf8().toBase64())}, {"x", 2}, {"y", 1}, {"lh", 4}}}},
                    {"lettersNew", QJsonArray{QJsonObject{{"l", t}, {"x", 2}, {"y", 1}, {"lh", 4}}}},
                    {"topBorder", 1}, {"leftBorder", 1}, {"fontFamily", "Arial"}, {"fontSize", 8}});
            }
            f.write(QJsonDocument(cells).toJson(QJsonDocument::Compact) + "\n");
        }
    }

    QElapsedTimer timer;
    timer.start();
    ReportPrintJob job;
    ReportPrintLayout layout;
    layout.printPreviewInit(QVariantMap(), rows);
    layout.setWorkFilePath(work);
    layout.setJob(&job);
    QString error;
    if (!job.exportPdf({&layout}, dir.filePath(QStringLiteral("report.pdf")), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 reportMs = timer.elapsed();

    timer.restart();
    {
        QPdfWriter writer(dir.filePath(QStringLiteral("bare.pdf")));
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QPainter painter(&writer);
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(8);
        painter.setFont(font);
        const double d = 1200 / 25.4;
        for (int r = 0; r < rows; ++r) {
            if (r > 0 && r % rowsPerPage == 0)
                writer.newPage();
            const double top = 10 + (r % rowsPerPage) * rowHeight;
            for (int c = 0; c < columns; ++c) {
                const double left = 10 + c * columnWidth;
                painter.drawLine(QPointF(left * d, top * d), QPointF((left + columnWidth) * d, top * d));
                painter.drawLine(QPointF(left * d, top * d), QPointF(left * d, (top + rowHeight) * d));
                painter.drawText(QPointF((left + 0.375 + 2) * d, (top + 0.375 + 5) * d), textOf(r, c));
            }
        }
    }
    const qint64 bareMs = timer.elapsed();
    std::printf("%d pages (%d rows x %d cells): report print layout %lld ms, bare QPdfWriter %lld ms, ratio %.2f\n",
                pages, rows, columns, static_cast<long long>(reportMs), static_cast<long long>(bareMs),
                bareMs > 0 ? double(reportMs) / double(bareMs) : 0.0);
    // Both files hold the pages of the report.
    const int reportPages = pagesOf(dir.filePath(QStringLiteral("report.pdf")));
    const int barePages = pagesOf(dir.filePath(QStringLiteral("bare.pdf")));
    const bool same = reportPages == pages && barePages == pages;
    std::printf("pages of the files: report %d, bare %d%s\n", reportPages, barePages, same ? "" : " (DIFFERENT)");
    return same ? 0 : 1;
}
