#pragma once

// Print and Excel work files as report pages hand them over, built from a
// few parameters, and small helpers around the peer programs (pdfinfo,
// pdftotext, python3 with openpyxl, soffice).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace reportfixture {

// One letter record per word of text (a run the page placed), "l" plain or
// Base64 of its UTF-8 bytes.
QVariantList letters(const QString &text, bool base64, double x = 2, double y = 1, double lh = 4);

// A report cell record (print form) with its text in "letters" (Base64) and
// "lettersNew" (plain), top and left lines.
QVariantMap printCell(double left, double top, double width, double height, const QString &text,
                      bool borders = true);

// rows x columns cells of the given size, text(row, column) in each.
QList<QVariantList> printTable(int rows, int columns, double columnWidth, double rowHeight,
                               const std::function<QString(int, int)> &text);

// One compact JSON array per line.
bool writePrintWorkFile(const QString &path, const QList<QVariantList> &rows);

// An Excel cell record and a work file of Excel row records (one JSON object
// per line).
QVariantMap excelCell(int row, int column, const QString &text, bool isNumber = false, int colSpan = 1,
                      int rowSpan = 1);
bool writeExcelWorkFile(const QString &path, const QList<QVariantList> &rows);

// Runs a program; its standard output, or a null string when it failed.
QString run(const QString &program, const QStringList &arguments, int timeoutMs = 120000,
            const QString &workingDir = QString());
int pdfPages(const QString &pdfPath);
QString pdfText(const QString &pdfPath);
// The system python3 (the one the Debian packages install into).
QString python();
// soffice --headless --convert-to <format> into outDir; the converted file's
// path, or empty when the conversion failed.
QString sofficeConvert(const QString &file, const QString &format, const QString &outDir);

} // namespace reportfixture
