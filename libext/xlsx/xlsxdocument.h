#pragma once

#include "xlsxcell.h"
#include "xlsxcellrange.h"
#include "xlsxformat.h"
#include "xlsxworkbook.h"
#include "xlsxworksheet.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>

class QIODevice;

namespace QXlsx {

// An .xlsx workbook in memory, loaded from a file or made empty. The
// cell, size and merge functions act on the current worksheet; a new
// document gets its first sheet, "Sheet1", when a cell is first written or
// the document is saved without sheets. Saving writes the sheets, shared
// strings, styles and defined names anew and every other part of a loaded
// package as it was read.
class ZVXLSX_EXPORT Document : public QObject
{
    Q_OBJECT

public:
    explicit Document(QObject *parent = nullptr);
    // Loads the workbook; a file that is missing or not a readable workbook
    // leaves an empty document (see isLoadPackage).
    explicit Document(const QString &xlsxName, QObject *parent = nullptr);
    ~Document() override;

    bool isLoadPackage() const;

    bool write(int row, int column, const QVariant &value, const Format &format = Format());
    bool write(const QString &cell, const QVariant &value, const Format &format = Format());
    QVariant read(int row, int column) const;
    QVariant read(const QString &cell) const;
    Cell *cellAt(int row, int column) const;
    Cell *cellAt(const QString &cell) const;

    bool defineName(const QString &name, const QString &formula,
                    const QString &comment = QString(), const QString &scope = QString());
    QString getDefineNameFormulaByName(const QString &name) const;

    CellRange dimension() const;

    Format columnFormat(int column);
    bool setColumnFormat(int column, const Format &format);
    double columnWidth(int column);
    bool setColumnWidth(int column, double width);
    Format rowFormat(int row);
    bool setRowFormat(int row, const Format &format);
    double rowHeight(int row);
    bool setRowHeight(int row, double height);

    bool mergeCells(const CellRange &range, const Format &format = Format());
    bool unmergeCells(const CellRange &range);

    bool addSheet(const QString &name = QString(),
                  AbstractSheet::SheetType type = AbstractSheet::ST_WorkSheet);
    bool insertSheet(int index, const QString &name = QString(),
                     AbstractSheet::SheetType type = AbstractSheet::ST_WorkSheet);
    bool selectSheet(const QString &name);
    bool renameSheet(const QString &oldName, const QString &newName);
    bool deleteSheet(const QString &name);
    QStringList sheetNames() const;
    AbstractSheet *sheet(const QString &name) const;
    AbstractSheet *currentSheet() const;
    Worksheet *currentWorksheet() const;

    Workbook *workbook() const;

    // Saves to the file the document was loaded from.
    bool save() const;
    bool saveAs(const QString &xlsxName) const;
    bool saveAs(QIODevice *device) const;

private:
    Worksheet *ensureWorksheet();
    bool load(const QString &path);
    QMap<QString, QByteArray> buildPackage(QStringList *order) const;

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace QXlsx
