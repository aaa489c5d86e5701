#pragma once

#include "xlsxabstractsheet.h"
#include "xlsxworksheet.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace QXlsx {

class Styles;

// The workbook: its sheets in tab order, the current sheet, the style table
// and the defined names.
class ZVXLSX_EXPORT Workbook
{
public:
    ~Workbook();

    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    int sheetCount() const;
    AbstractSheet *sheet(int index) const;
    QStringList sheetNames() const;
    // Adds a worksheet after the last one (an empty name becomes "SheetN");
    // null when the name is taken or not a valid sheet name. Only
    // worksheets can be made.
    AbstractSheet *addSheet(const QString &name = QString(),
                            AbstractSheet::SheetType type = AbstractSheet::ST_WorkSheet);
    AbstractSheet *insertSheet(int index, const QString &name = QString(),
                               AbstractSheet::SheetType type = AbstractSheet::ST_WorkSheet);
    bool renameSheet(int index, const QString &name);
    // The last sheet cannot go.
    bool deleteSheet(int index);
    AbstractSheet *activeSheet() const;
    int activeSheetIndex() const;
    bool setActiveSheet(int index);

    // Stores a name for a range or formula; the formula is kept without a
    // leading "=". A scope naming a sheet makes the name local to it; an
    // empty scope, or one that names no sheet, makes it global.
    bool defineName(const QString &name, const QString &formula,
                    const QString &comment = QString(), const QString &scope = QString());
    // The formula of the first defined name equal to the argument
    // (case-sensitive, in the order defined or read); empty when none is.
    QString getDefineNameFormulaByName(const QString &name) const;
    QStringList definedNames() const;

    bool isDate1904() const;
    Styles *styles() const;

private:
    friend class Document;

    Workbook();
    bool isValidSheetName(const QString &name) const;
    int sheetIndex(const AbstractSheet *sheet) const;

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace QXlsx
