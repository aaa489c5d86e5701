#pragma once

#include "zvxlsx_global.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

namespace QXlsx {

// Reads the cells of one worksheet row by row, straight from the package:
// the sheet part is streamed out of the archive and parsed as it comes, so
// memory holds the shared strings and one row, whatever the size of the
// sheet (a Document holds every cell and the whole package). Values only:
// numbers as double, texts (shared, inline, formula results), booleans,
// error texts and ISO dates; no formats, formulas or merges. The package
// goes through the same checks as a Document's (the archive limits of
// zvzip, no DTD in a part).
class ZVXLSX_EXPORT SheetReader
{
public:
    // The sheet of that name, or the first sheet when the name is empty.
    explicit SheetReader(const QString &xlsxName, const QString &sheetName = QString());
    ~SheetReader();

    SheetReader(const SheetReader &) = delete;
    SheetReader &operator=(const SheetReader &) = delete;

    bool isOpen() const;
    QStringList sheetNames() const;
    // The next row that holds a cell: its number (from 1) and its values by
    // column (index 0 is column A; an absent cell is an invalid variant).
    // False at the end of the sheet and on an error.
    bool readRow(int *rowNumber, QVector<QVariant> *values);
    // Empty unless opening or reading failed.
    QString errorString() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace QXlsx
