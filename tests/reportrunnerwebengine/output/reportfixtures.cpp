/*
 * Builds cell data as variant maps, writes it to line-based JSON work files, and runs external
 * tools to convert or inspect the resulting documents. Print cells and spreadsheet cells have
 * separate builders and separate row layouts on disk, so each kind of table goes with its own
 * writer. The PDF and office helpers go through one process runner, whose null string means
 * failure and whose empty but non-null string means success without output.
 */
#include "reportfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace reportfixture {

// Splits the text into words and places each one to the right of the previous one on the same y.
// Repeated spaces yield no entries and add no extra gap.
QVariantList letters(const QString &text, bool base64, double x, double y, double lh)
{
    QVariantList result;
    double at = x;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString l = base64 ? QString::fromLatin1(word.toUtf8().toBase64()) : word;
        result.append(QVariantMap{{"l", l}, {"x", at}, {"y", y}, {"lh", lh}});
        // The advance uses the plain word, not its base64 form, so both encodings get identical
        // positions. After "ab" at x = 0 the next word starts at 2 * 1.8 + 1.5 = 5.1.
        at += word.size() * 1.8 + 1.5;
    }
    return result;
}

// Stores the same words twice, base64 under "letters" and plain under "lettersNew". Word positions
// come from the default arguments of letters(), not from left and top.
QVariantMap printCell(double left, double top, double width, double height, const QString &text, bool borders)
{
    return QVariantMap{{"left", left},
                       {"top", top},
                       {"width", width},
                       {"height", height},
                       {"letters", letters(text, true)},
                       {"lettersNew", letters(text, false)},
                       {"image", QString()},
                       {"backColor", QString()},
                       {"topBorder", borders ? 1 : 0},
                       {"leftBorder", borders ? 1 : 0},
                       {"newPage", false},
                       {"textColor", QString()},
                       {"fontFamily", "Arial"},
                       {"fontSize", 8},
                       {"textStyleString", QString()},
                       {"align", "left"},
                       {"vAlign", "top"}};
}

QList<QVariantList> printTable(int rows, int columns, double columnWidth, double rowHeight,
                               const std::function<QString(int, int)> &text)
{
    QList<QVariantList> table;
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        for (int c = 0; c < columns; ++c) {
            QVariantMap cell = printCell(c * columnWidth, r * rowHeight, columnWidth, rowHeight, text(r, c));
            // Coordinates are zero-based, so the top left cell is R0C0.
            cell.insert("coord", QStringLiteral("R%1C%2").arg(r).arg(c));
            row.append(cell);
        }
        table.append(row);
    }
    return table;
}

// Writes one JSON array per row. Compact output has no line breaks of its own, so each line holds
// exactly one row.
bool writePrintWorkFile(const QString &path, const QList<QVariantList> &rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QVariantList &row : rows)
        f.write(QJsonDocument(QJsonArray::fromVariantList(row)).toJson(QJsonDocument::Compact) + "\n");
    return true;
}

// Row and column only feed "coord"; width and height stay 30 and 6 whatever the spans are.
QVariantMap excelCell(int row, int column, const QString &text, bool isNumber, int colSpan, int rowSpan)
{
    return QVariantMap{{"text", text},
                       {"coord", QStringLiteral("R%1C%2").arg(row).arg(column)},
                       {"colSpan", colSpan},
                       {"rowSpan", rowSpan},
                       {"width", 30},
                       {"height", 6},
                       {"backColor", QString()},
                       {"topBorder", 1},
                       {"leftBorder", 1},
                       {"rightBorder", 1},
                       {"bottomBorder", 1},
                       {"fontFamily", "Arial"},
                       {"textColor", QString()},
                       {"textStyleString", QString()},
                       {"fontSize", 10},
                       {"align", "left"},
                       {"vAlign", "top"},
                       {"isNumType", isNumber}};
}

bool writeExcelWorkFile(const QString &path, const QList<QVariantList> &rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QVariantList &cells : rows) {
        // Unlike the print format, a row here is an object that carries its height beside the
        // cells.
        const QJsonObject row{{"height", 6}, {"cells", QJsonArray::fromVariantList(cells)}};
        f.write(QJsonDocument(row).toJson(QJsonDocument::Compact) + "\n");
    }
    return true;
}

// Blocks until the program ends. A failed start, a timeout, a crash or a non-zero exit code all
// log stderr and return a null string.
QString run(const QString &program, const QStringList &arguments, int timeoutMs, const QString &workingDir)
{
    QProcess p;
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(program, arguments);
    if (!p.waitForStarted(10000) || !p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit
        || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return QString();
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Success is never a null string, even without output.
    return out.isNull() ? QStringLiteral("") : out;
}

// Returns -1 when pdfinfo fails or prints no page count, since a null string cannot match the
// pattern.
int pdfPages(const QString &pdfPath)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdfPath});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfText(const QString &pdfPath)
{
    // The final "-" sends the text to stdout, where run() collects it.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
}

QString python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

QString sofficeConvert(const QString &file, const QString &format, const QString &outDir)
{
    QDir().mkpath(outDir + QStringLiteral("/profile"));
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + outDir + QStringLiteral("/profile");
    const QString out = run(QStringLiteral("soffice"),
                            {profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                             QStringLiteral("--outdir"), outDir, file},
                            180000);
    // Rebuilds the expected output name: "a.b.xlsx" with format "pdf:filter" becomes "a.b.pdf", as
    // only the last suffix is dropped and the filter part is cut off.
    const QString target = outDir + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QLatin1Char('.')
        + format.section(QLatin1Char(':'), 0, 0);
    // A zero exit code alone is not enough; the target must also exist.
    return out.isNull() || !QFileInfo::exists(target) ? QString() : target;
}

} // namespace reportfixture
