#pragma once

// What the spreadsheet writers of this directory share beyond ExcelBase's
// interface: the namespace identifiers of the generated parts and the
// common pieces of the worksheet frame.

#include "objectdataunit.h"

#include <QDomDocument>
#include <QString>

class QXmlStreamWriter;

namespace excelns {
// SpreadsheetML main, relationships and markup-compatibility namespaces,
// and the x14ac / x14 extension namespaces.
inline const QString main = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
inline const QString relationships =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
inline const QString markupCompatibility =
    QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");
inline const QString x14ac = QStringLiteral("http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac");
inline const QString x14 = QStringLiteral("http://schemas.microsoft.com/office/spreadsheetml/2009/9/main");
} // namespace excelns

namespace excelstyles {
// Writes the document's text (indent 1) in UTF-8 without byte-order mark;
// false when the file cannot be written.
bool writeDocument(const QDomDocument &document, const QString &path);
} // namespace excelstyles

class QFile;

namespace excelsheet {
// Starts the part: declaration and the root "worksheet" with its namespaces
// and "sheetPr".
void startWorksheet(QXmlStreamWriter &writer);
// "sheetFormatPr" as every workbook writes it.
void writeSheetFormat(QXmlStreamWriter &writer);
// One "col" element.
void writeColumn(QXmlStreamWriter &writer, int column, int width);
// "sheetViews" and "sheetView" started and the empty "pane" written, for the
// caller to give the pane its attributes and end the two elements.
void startPane(QXmlStreamWriter &writer);
// Starts a "row" with its number, "spans" over the columns and the row's
// descent.
void startRow(QXmlStreamWriter &writer, int row, int columnCount);
// The frozen pane above the first data row used by the model and compare
// exports (one header row).
void writeHeaderPane(QXmlStreamWriter &writer);
// "pageMargins" and "pageSetup" with the orientation.
void writePageSetup(QXmlStreamWriter &writer, const QString &orientation);
// Starts "sst" in a shared-string writer.
void startSharedStrings(QXmlStreamWriter &writer);
void writeSharedString(QXmlStreamWriter &writer, const QString &text, bool preserveSpace = false);
// Closes a part written into the temporary directory: true when every byte
// reached the disk. The flush of what the file still buffers is checked
// (a close alone reports nothing, so a full temporary directory gave empty
// parts, packed into a workbook told as written).
bool closePart(QFile &file);
} // namespace excelsheet

namespace excelcell {
// The text a list cell shows for a field's value, as the exports write it:
// a web link's text (not its JSON), an interval as years to seconds (not
// its count of seconds), every other field's display text.
QString shownText(const QVariant &value, const QVariant &view, const QVariant &valueType, const FieldInfo &field);
} // namespace excelcell

namespace excelkeyset {
// The records after (lastView, lastId) in the order "view ASC NULLS FIRST,
// id ASC". A null lastView stands for a record without a view: then the
// records without a view and a greater id follow, and all with a view.
QString condition(const QString &viewExpression, const QString &idExpression, const QString &lastView,
                  quint64 lastId);
// The view text of the record's view field; a null string when the field
// has no value.
QString viewOf(const ObjectDataUnit::DataItem &item, const QString &viewAlias);
// While one lives, the default connection's statements read one snapshot
// of the database (a REPEATABLE READ transaction of its own; none when a
// transaction runs already): pages read one after another see the records
// as they were at the first read, so a record another session renames
// meanwhile is written once, under its name of then, and none is passed
// over. It ends by a commit: a statement run in it meanwhile (the wait
// dialog lets events run) keeps its work.
class Snapshot
{
public:
    Snapshot();
    ~Snapshot();
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

private:
    bool own = false;
};
} // namespace excelkeyset
