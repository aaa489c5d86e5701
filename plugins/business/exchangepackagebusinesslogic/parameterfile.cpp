// Parameter files of the exchange protocols.
#include "parameterfile.h"

#include <QDataStream>

namespace ParameterFile {

QByteArray write(const QList<Record> &records)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_10);
    for (const Record &record : records)
        stream << record.name << record.value << record.text;
    return bytes;
}

bool read(const QByteArray &data, QList<Record> *records)
{
    records->clear();
    QDataStream stream(data);
    stream.setVersion(QDataStream::Qt_5_10);
    QList<Record> read;
    while (!stream.atEnd()) {
        Record record;
        stream >> record.name >> record.value >> record.text;
        // Qt reads a value of an unknown type as an invalid variant and goes
        // on; the writer never stores one, so it is damage as well.
        if (stream.status() != QDataStream::Ok || !record.value.isValid())
            return false;
        read << record;
    }
    *records = read;
    return true;
}

} // namespace ParameterFile
