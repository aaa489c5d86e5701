#pragma once

// The members of a workbook the report tests read, by their names in the
// package ("xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", ...).

#include "unzip.h"

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

namespace reporttest {

// Every member of the workbook at path by its name; false when the package
// cannot be read.
inline bool workbookMembers(const QString &path, QMap<QString, QByteArray> *members)
{
    QVector<QPair<QString, QByteArray>> parts;
    if (!UnZip::readFiles(path, &parts))
        return false;
    for (const auto &part : parts)
        members->insert(part.first, part.second);
    return true;
}

} // namespace reporttest
