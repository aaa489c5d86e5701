#pragma once

#include "zvmetagui_global.h"

#include "dbserial.h"
#include "fieldinfo.h"
#include "objectdataunit.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class QStandardItem;
class QXmlStreamReader;
class QXmlStreamWriter;
struct TablesCompareModelRowsInfo;

// The spreadsheet output of the form layer. Workbooks are written by hand:
// the worksheet, the shared strings and the style sheet are generated into
// the process's temporary directory and packed together with the eleven
// fixed parts of "templates/emptyExcel" (platform storage) into one zip
// package. Everything here is static and runs on the GUI thread; the names
// of the generated parts are fixed, so two exports of one process must not
// overlap.
//
// Where an export fails (a generated part cannot be written, the package
// cannot be made) it says so and leaves no workbook: the generated parts of
// an earlier export are removed before an export writes its own, and a
// half-written package is deleted.
class ZVMETAGUI_EXPORT ExcelBase : public QObject
{
    Q_OBJECT

public:
    // A header cell without sub-headers: where the header writer placed it.
    struct LowerHeaderElement
    {
        QStandardItem *item = nullptr;
        int row = 0;
        int column = 0;
    };

    // The widest sheet a spreadsheet program takes (column XFD).
    static constexpr int maxColumns = 16384;

    ExcelBase();
    ~ExcelBase() override;

    // ---- data-unit export ---------------------------------------------------
    // Writes the records of the data unit (all, or the selected row numbers)
    // as one worksheet with a title, the header built from the header items,
    // an optional row of column numbers and the data rows. False when
    // nothing was written (the user declined, a part or the package failed;
    // the user has then been told).
    static bool exportToExcel(QPointer<ObjectDataUnit> &objectDataUnit, const QString &path,
                              const QList<FieldInfo> &fields, QList<QStandardItem *> headerItems,
                              const QList<uint> &selectedRows, bool tree, bool numberRow);
    // The data rows of one level of the data unit (and, in tree mode, of the
    // levels below its group rows) into the open worksheet and shared
    // strings.
    static void exportContentToExcel(QXmlStreamWriter &sheetWriter, QXmlStreamWriter &stringsWriter,
                                     QPointer<ObjectDataUnit> &objectDataUnit, const QList<FieldInfo> &fields,
                                     const QList<uint> &selectedRows, const QStringList &whereConditions,
                                     quint64 &lastId, QString &lastView, int &recordCount, int &stringIndex,
                                     int &rowCounter, int &outlineLevel, const int &headerRows, const int &pageSize,
                                     const int &pageCount, const bool &currentOrder, const bool &notPrefilled,
                                     const bool &tree);

    // ---- style sheet -----------------------------------------------------------
    // Writes the fixed style sheet (cell styles 0 to 30) as "styles.xml" of
    // the temporary directory; the arguments do not change it. False when
    // the file cannot be written.
    static bool createStylesFile(const QString &path, const QList<FieldInfo> &fields,
                                 QList<QStandardItem *> headerItems);
    static void createFontElement(QDomElement &parent, QDomDocument &document, const QString &size,
                                  const QString &colorAttribute, const QString &colorValue, const QString &name,
                                  const QString &family, const QString &scheme, bool bold, bool italic,
                                  bool underline);
    static void createFillElement(QDomElement &parent, QDomDocument &document, const QString &patternType,
                                  const QString &color);
    static void createBorderElement(QDomElement &parent, QDomDocument &document, const QString &leftStyle,
                                    const QString &leftColor, const QString &rightStyle, const QString &rightColor,
                                    const QString &topStyle, const QString &topColor, const QString &bottomStyle,
                                    const QString &bottomColor, const QString &diagonalStyle,
                                    const QString &diagonalColor);
    static void createXfElement(QDomElement &parent, QDomDocument &document, const QString &numFmtId,
                                const QString &fontId, const QString &fillId, const QString &borderId,
                                const QString &xfId, const QString &applyBorder, const QString &applyFont,
                                const QString &applyFill, const QString &applyNumberFormat,
                                const QString &applyAlignment, const QString &horizontal, const QString &vertical,
                                const QString &wrapText, const QString &indent);
    static void createCellStyleElement(QDomElement &parent, QDomDocument &document, const QString &name,
                                       const QString &xfId, const QString &builtinId);
    // The document frame of a style sheet: declaration and the root
    // "styleSheet" with its namespaces (shared with the model export).
    static QDomElement createStyleSheetRoot(QDomDocument &document);
    // "cellStyles", "dxfs", "tableStyles" and "extLst" of every style sheet.
    static void appendStyleSheetTail(QDomElement &root, QDomDocument &document);

    // ---- CSV -------------------------------------------------------------------------
    // The UUID and the visible fields' display texts of every record,
    // separated by ";". False when the file cannot be written, with the
    // system's reason in error (when given); the file is written beside the
    // target and renamed over it once whole, so a failure leaves nothing
    // under fileName and a file there as it was.
    static bool exportToCsv(ObjectDataUnit *objectDataUnit, const QString &fileName,
                            QList<QStandardItem *> headerItems, const QList<uint> &selectedRows,
                            QString *error = nullptr);
    // A list as it shows: the given columns (the list's own, in its order)
    // under their captions, each record's texts as its cells show them (a
    // link of a complex type by its record's name, a missing value empty).
    // Written and failing as exportToCsv.
    static bool exportListToCsv(ObjectDataUnit *objectDataUnit, const QString &fileName,
                                const QList<FieldInfo> &columns, QString *error = nullptr);

    // ---- clipboard -------------------------------------------------------------
    // The rows a spreadsheet program put on the clipboard (XML Spreadsheet,
    // or OpenDocument content, also zipped), each row's cells joined by tabs.
    static QStringList getExcelRowsFromClipboard();
    // The same for the data of one clipboard format (what the clipboard
    // reader does after picking the format).
    static QStringList getExcelRowsFromData(QByteArray data);
    // The rows of tab-separated text (the plain form of a copied range),
    // used when the clipboard holds no spreadsheet form.
    static QStringList getExcelRowsFromText(const QString &text);

    // ---- tables compare --------------------------------------------------------
    // False when the user cancelled or the workbook could not be made. The
    // column arguments point to a CompareFieldList, the rows-info arguments
    // to a CompareRowInfos (tablescomparerows.h), as the comparison models
    // hold them.
    static bool exportTablesCompareToExcel(const QString &fileName, int exportKind, uchar filter, bool emptyRows,
                                           int identicalCount, int differingCount, int onlyInTargetCount,
                                           int onlyInSourceCount, const QVector<QVector<QString>> *sourceData,
                                           const QVector<QVector<QString>> *targetData, const void *sourceColumns,
                                           const void *targetColumns, const void *sourceRowsInfo,
                                           const void *targetRowsInfo, QHash<int, int> *sourceRowMap,
                                           QHash<int, int> *targetRowMap);
    static bool tableCompareIsFilter(int row, const QHash<int, TablesCompareModelRowsInfo> *rowsInfo,
                                     const QHash<int, int> *rowMap, uchar filter);

    // ---- helpers ---------------------------------------------------------------------
    // Column letters of a 1-based column number (1 A, 27 AA, 703 AAA, 16384
    // XFD); empty outside 1 to 16384.
    static QString getExcelLettersFromNumber(int column);
    static void createRowElement(QDomElement &parent, QDomDocument &document, int row, int cellCount,
                                 const QString &style);
    static QString getNumFmtIdForFieldType(FieldType &type);
    static int getGroupLevelElement(const QString &purpose);

    // ---- the package -----------------------------------------------------------
    // Paths of the three generated parts in the temporary directory.
    static QString sheetPartPath();
    static QString sharedStringsPartPath();
    static QString stylesPartPath();
    // Removes the generated parts an earlier export left, so that a part
    // that cannot be written is never replaced by a stale one. False when
    // one of them stays.
    static bool removeGeneratedParts();
    // Packs the eleven template parts and the three generated parts into
    // the workbook at path. On failure the workbook is removed, the reason
    // logged and given in error.
    static bool packWorkbook(const QString &path, QString *error = nullptr);
    // The fourteen parts: source path and folder in the archive.
    static QList<QPair<QString, QString>> packageParts();

private:
    static void headerLevelToExcel(QStandardItem *item, QDomElement &sheetData, QDomElement &mergeCells,
                                   QDomDocument &document, QXmlStreamWriter &stringsWriter, int &level, int row,
                                   int column, int &width, LowerHeaderElement &element,
                                   QList<LowerHeaderElement> &lowerElements, int &stringIndex, int cellCount);
    static void columnHeaderHeight(QStandardItem *item, int &height);

    static QStringList parseExcelXml(QXmlStreamReader &reader);
    static QStringList readExcelRow(QXmlStreamReader &reader);
    static QStringList parseOpenOfficeXml(QXmlStreamReader &reader);
    static QStringList readOpenOfficeRow(QXmlStreamReader &reader, int leadingColumns, bool &rowIsEmpty);
    // A table whose copied range is known to start at the given column and
    // row (both counted from 0): exactly those columns and rows before it
    // are left out.
    static QStringList parseOpenOfficeRange(QXmlStreamReader &reader, int firstColumn, int firstRow);
    static QStringList readOpenOfficeRangeRow(QXmlStreamReader &reader, int firstColumn);
};
