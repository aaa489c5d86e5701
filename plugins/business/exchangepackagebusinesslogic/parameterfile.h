#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// Parameter files (".par"): the values set in a protocol's parameter table,
// one record per parameter, each three data stream values: the name
// (QString), the value (QVariant: a text, a list, a record id) and the text
// shown for it (QString). No header and no count; the stream version is
// fixed at Qt 5.10 on both sides, so that files stay readable whatever Qt
// writes them.
namespace ParameterFile {

// The largest parameter file read: a file past it is refused before it is
// read (it was read whole, however large).
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

struct Record
{
    QString name;
    QVariant value;
    QString text;
};

QByteArray write(const QList<Record> &records);

// Reads every record of the data. False, with records left empty, when the
// data ends inside a record or holds a value that does not read back (an
// unknown type, an invalid value): a damaged file loads nothing rather than
// part of itself.
bool read(const QByteArray &data, QList<Record> *records);

} // namespace ParameterFile
