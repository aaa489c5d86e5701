#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QTemporaryDir;
class QTextStream;

// One sheet of a report workbook: its title (the sheet name is made from it)
// and the report's Excel work file, one JSON row record per line:
// {"height": h, "cells": [{"text", "coord" ("R<row>C<col>"), "colSpan",
// "rowSpan", "width", "height", "backColor", "topBorder", "leftBorder",
// "rightBorder", "bottomBorder", "fontFamily", "textColor",
// "textStyleString", "fontSize", "align", "vAlign", "isNumType"}, ...]}.
struct ReportXlsxSheet
{
    QString title;
    QString workFilePath;
};

// Writes the workbook of a report Excel export: a SpreadsheetML package
// built part by part in a temporary directory of its own, one worksheet per
// report streamed from its work file, shared strings and styles common to
// all sheets, zipped into the target file. Every write is checked: a
// failure leaves the target as it was and is reported by errorString().
class ReportXlsxWriter
{
public:
    ReportXlsxWriter();
    ~ReportXlsxWriter();

    // Rows of all sheets together, for the progress; 0 counts as 1.
    void setTotalRows(qint64 rows);
    // Called with per mille of the work done (the export refreshes the wait
    // dialog with it).
    void setProgressCallback(std::function<void(qint64)> callback);
    // Called once every part is written, before they are zipped (the export
    // turns the wait dialog to its archive stage).
    void setArchiveStageCallback(std::function<void()> callback);
    // Whether the work files are deleted once read (the export does).
    void setRemoveWorkFiles(bool remove);

    bool write(const QString &targetPath, const QList<ReportXlsxSheet> &sheets);
    QString errorString() const;

    // 1-based column number to its letters: A … Z, AA … ZZ, AAA … XFD
    // (16384); an empty text beyond.
    static QString columnLetters(int column);
    static constexpr int maxColumns = 16384;
    // "rgb(r, g, b)", a colour name, #RRGGBB or #RGB to AARRGGBB; def for an
    // empty text.
    static QString colorToArgb(const QString &colorText, const QString &def);
    // The name of a sheet: the characters : \ / ? * [ ] replaced by "-",
    // cut to 31 characters, never empty, unique in usedNames (compared
    // without case; a number is appended when needed). Not yet XML-escaped.
    static QString sheetName(const QString &title, const QStringList &usedNames = QStringList());
    // The export's sheet title of a report: "/", "\", "*", "?", ":" and "'"
    // by "-", the first 28 characters, numbered from 2 on repeats in
    // usedBaseTitles. *baseTitle gets the title before numbering.
    static QString sheetTitle(const QString &reportName, const QStringList &usedBaseTitles,
                              QString *baseTitle = nullptr);
    // Escapes & < > " for XML text and attribute values.
    static QString xmlEscaped(const QString &text);

private:
    struct Private;
    Private *d;
};
