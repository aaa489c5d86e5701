#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <set>
#include <utility>

// The first sheet of an xlsx workbook as rows of cells, with its cell
// comments, merged ranges and the workbook's defined names, and the row
// operations a template filler needs: inserting a copy of a run of rows
// below it, deleting rows, reading and writing cell texts. References in
// formulas, merged ranges, comments and defined names follow the rows
// moved. The workbook is read from and written back to its zip archive;
// parts the model does not know stay as they are.
class XlsxSheetModel
{
public:
    XlsxSheetModel();
    ~XlsxSheetModel();
    XlsxSheetModel(const XlsxSheetModel &) = delete;
    XlsxSheetModel &operator=(const XlsxSheetModel &) = delete;

    // The last row and column a sheet has ("XFD1048576"): a workbook
    // naming a row, a cell, a comment or a merged range past them is
    // refused as damaged.
    static constexpr int MaxRow = 1048576;
    static constexpr int MaxColumn = 16384;

    struct Cell
    {
        int column = 0;
        QString style;        // "s"
        QString type;         // "t" as read ("s", "str", "inlineStr", "b", "n", "e", empty)
        QString value;        // <v> as read (for "s" the index)
        QString text;         // the text: the shared or inline string, else the value
        QString formula;      // <f> text
        QString formulaAttributes;  // the attributes of <f> as XML ("t=... ref=... si=...")
        bool hasFormula = false;
        bool changed = false;  // written from the model, not as read
        QVariant newValue;    // when changed: a number or a text
        int aside = -1;       // the formula's references while the row is put aside
    };
    struct Row
    {
        QString attributes;  // of <row> without r and spans, as XML
        QMap<int, Cell> cells;
        // The last row the row's formulas name on this sheet (never less:
        // a value written over a formula leaves it as it was); a shift of
        // the rows from a later one leaves the row's formulas as they are.
        int reach = 0;
    };
    struct Comment
    {
        QString author;
        QString text;
    };

    // Reads the workbook; false with the reason in error. Each XML part it
    // reads passes the outside-XML rules first (templatefill::checkPart).
    bool load(const QString &fileName, QString *error);
    // Writes the workbook back (recalculated when opened, no stale
    // calculation chain); false with the reason in error.
    bool save(const QString &fileName, QString *error) const;

    int lastRow() const;
    int lastColumn() const;
    // The first row after the given one that has cells or a comment; 0
    // when there is none. Walks of the sheet go through the rows it has,
    // not through every number up to the last one.
    int nextRow(int after) const;
    // The columns of the cells of a row, in order.
    QList<int> columns(int row) const;
    // Every cell as (row, column), in sheet order.
    QVector<QPair<int, int>> cells() const;
    bool hasCell(int row, int column) const;
    // The cell's text: its formula when it has one, else its value as text.
    QString cellText(int row, int column) const;
    bool cellHasFormula(int row, int column) const;
    // The formula or the value written anew; a value given as a number type
    // (or a text that is a plain decimal number) becomes a number cell.
    void setCellFormula(int row, int column, const QString &formula);
    void setCellValue(int row, int column, const QVariant &value);

    QString commentText(int row, int column) const;
    bool hasComment(int row, int column) const;
    void clearComment(int row, int column);
    // Drops every comment whose text passes the test (the template's marks).
    template <typename Test> void removeComments(Test test)
    {
        settle();
        for (auto it = comments.begin(); it != comments.end();)
            it = test(it.value().text) ? comments.erase(it) : std::next(it);
    }
    // The first row from `from` to `lastRow` whose cell comment in column 1
    // holds text; 0 when there is none. Only the comments are looked at.
    int commentRowBelow(int from, int lastRow, const QString &text) const;

    // Copies rows first..last below last: the rows from last + 1 down move
    // by the block's height, and ranges outside the block that end inside
    // it and start at or above its first row grow with it (a sum below a
    // block covers the copies; the block's own formulas keep their ranges).
    // Cells, comments and merged ranges of the block are copied; relative
    // references in the copied formulas move with them. Its cost is that
    // of the block, the rows below it and the formulas that name them, not
    // of the whole sheet: the rows below are put aside at the first copy
    // and moved once, when a walk or the writing reaches them (their
    // references are followed through the copies as numbers, each looked at
    // only while it names the rows being copied).
    void copyRowsBelow(int first, int last);
    // Deletes rows first..last; the rows below move up. References into the
    // deleted rows become #REF! (a range loses the deleted part).
    void deleteRows(int first, int last);

    // Shifts the references in a formula (exposed for the tests).
    enum class Shift { Insert, Delete, Offset };
    static QString shiftFormula(const QString &formula, Shift kind, int first, int last, int count,
                                const QString &sheetName = QString(), bool ownSheet = true);
    // The last row the formula's references to this sheet name; the
    // largest int when a reference is written in a form a shift rewrites
    // (a leading zero, a row 0).
    static int formulaReach(const QString &formula, const QString &sheetName = QString());

private:
    QString sheetPath;
    QString sheetName;
    QString commentsPath;   // empty when the sheet has none
    QString vmlPath;
    QString sheetRelsPath;
    QString prefix;         // the sheet XML up to <sheetData>
    QString suffix;         // after </sheetData>, merged cells taken out
    QMap<int, Row> rows;
    QMap<QPair<int, int>, Comment> comments;  // (row, column)
    QStringList authors;
    struct Merge
    {
        QPair<int, int> from;  // (row, column) as read
        QPair<int, int> to;
        bool gone = false;     // dropped by a deletion (the order of the rest is kept)
        bool aside = false;    // its rows are those of the rows put aside
    };
    QVector<Merge> merges;
    int mergesLeft = 0;
    // (key row, index) of the merged ranges left: the larger of their rows,
    // or the largest int for a range any deletion drops (a single cell,
    // rows given bottom first).
    std::set<std::pair<int, int>> mergesByRow;
    // (reach, row) of the rows with formulas.
    std::set<std::pair<int, int>> rowsByReach;
    // The workbook's defined names, taken apart at the first shift: the
    // text around them and their formulas (unescaped); written back on save.
    bool namesTaken = false;
    QStringList workbookPieces;
    QStringList nameFormulas;
    QVector<QPair<QString, QByteArray>> files;  // the archive, in its order
    QStringList sharedStrings;
    // The rows below the last row operation, put aside (xlsxsheetmodel.cpp).
    struct Aside;
    std::unique_ptr<Aside> aside;

    void shiftAll(Shift kind, int first, int last, int count);
    // Puts the rows below last aside; brings the rows down to row back
    // (and every row, settle); reach does it for a row asked of a const
    // accessor.
    void putAsideBelow(int last);
    void applyAside(Shift kind, int first, int last, int count);
    void bringBack(int row);
    void settle();
    void reach(int row) const;
    void takeNames();
    QByteArray workbookText(const QByteArray &read) const;
    void indexRow(int row, Row &r);
    void unindexRow(int row, const Row &r);
    void addMerge(const Merge &merge);
    void indexMerge(int index);
    QByteArray writeSheet() const;
    QByteArray writeComments() const;
    QByteArray writeVml() const;
};
