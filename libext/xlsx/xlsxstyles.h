#pragma once

#include "xlsxformat.h"

#include <QByteArray>
#include <QMap>
#include <QVector>

#include <memory>

namespace QXlsx {

// The workbook's style table. Cell formats are numbered in the order the
// file gives them (number 0 is the workbook's default cell format); a new
// format gets the number of an equal one or the next free one. Sections the
// layer does not model (named cell styles, differential formats for
// conditional formatting, table styles, the colour palette) are kept as read.
class ZVXLSX_EXPORT Styles
{
public:
    Styles();
    ~Styles();

    Styles(const Styles &) = delete;
    Styles &operator=(const Styles &) = delete;

    // The cell format with that number; an empty format when there is none.
    Format xfFormat(int index) const;
    int xfCount() const;
    // The number of an equal cell format, added when missing; 0 for an
    // empty format.
    int xfIndex(const Format &format);

    bool loadFromXml(const QByteArray &xml);
    QByteArray saveToXml();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace QXlsx
