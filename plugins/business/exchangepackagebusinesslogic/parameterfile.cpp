// Parameter files of the exchange protocols.
#include "parameterfile.h"

#include "outsidestream.h"

#include <QDataStream>

#include <QHash>
#include <QMetaType>
#include <QStringList>

#include <algorithm>

namespace {

// A value as QDataStream writes a variant, except that a hash is written in
// the order of its keys. Qt writes a hash in its bucket order, which
// depends on the order its keys were inserted and on the hash seed, so the
// same hash read and written again came out in other bytes. The lists and
// maps are walked so that a hash inside them is written the same way;
// every other value is Qt's own.
void writeValue(QDataStream &stream, const QVariant &value)
{
    const int type = value.userType();
    if (type != QMetaType::QVariantHash && type != QMetaType::QVariantList && type != QMetaType::QVariantMap) {
        stream << value;
        return;
    }
    stream << quint32(type) << qint8(value.isNull() ? 1 : 0);
    if (type == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        stream << quint32(list.size());
        for (const QVariant &item : list)
            writeValue(stream, item);
        return;
    }
    // A map goes from its last key to its first, as Qt writes it; a hash
    // the same way, so that both are written alike.
    QStringList keys;
    QVariantMap map;
    QVariantHash hash;
    if (type == QMetaType::QVariantMap) {
        map = value.toMap();
        keys = map.keys();
    } else {
        hash = value.toHash();
        keys = hash.keys();
        std::sort(keys.begin(), keys.end());
    }
    stream << quint32(keys.size());
    for (auto it = keys.crbegin(); it != keys.crend(); ++it) {
        stream << *it;
        writeValue(stream, type == QMetaType::QVariantMap ? map.value(*it) : hash.value(*it));
    }
}

} // namespace

namespace ParameterFile {

QByteArray write(const QList<Record> &records)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_10);
    for (const Record &record : records) {
        stream << record.name;
        writeValue(stream, record.value);
        stream << record.text;
    }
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
