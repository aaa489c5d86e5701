// Parameter files of the exchange protocols.
#include "parameterfile.h"

#include "outsidestream.h"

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
        // The value through the bounded reader: a count in the file larger
        // than the file itself is damage, not a reason to reserve room for it.
        stream >> record.name;
        if (stream.status() != QDataStream::Ok || !OutsideStream::readVariant(stream, record.value, 32))
            return false;
        stream >> record.text;
        // The writer never stores a value of an unknown type: damage too.
        if (stream.status() != QDataStream::Ok || !record.value.isValid())
            return false;
        read << record;
    }
    *records = read;
    return true;
}

} // namespace ParameterFile
