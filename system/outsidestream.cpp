#include "outsidestream.h"

#include <QDataStream>
#include <QIODevice>
#include <QMetaType>
#include <QStringList>
#include <QVariant>

namespace {

bool readVariant(QDataStream &s, QVariant &v, int depth, int maxDepth)
{
    if (depth > maxDepth)
        return false;
    quint32 typeId = 0;
    qint8 isNull = 0;
    s >> typeId >> isNull;
    if (s.status() != QDataStream::Ok)
        return false;
    const auto countFits = [&s](quint32 count, qint64 minItemSize) {
        return s.status() == QDataStream::Ok && qint64(count) <= s.device()->bytesAvailable() / minItemSize;
    };
    quint32 count = 0;
    switch (typeId) {
    case QMetaType::QVariantList: {
        s >> count;
        if (!countFits(count, 5))
            return false;
        QVariantList list;
        for (quint32 i = 0; i < count; ++i) {
            QVariant item;
            if (!readVariant(s, item, depth + 1, maxDepth))
                return false;
            list.append(item);
        }
        v = list;
        return true;
    }
    case QMetaType::QStringList:
    case QMetaType::QByteArrayList: {
        s >> count;
        if (!countFits(count, 4))
            return false;
        QStringList strings;
        QByteArrayList arrays;
        for (quint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
            if (typeId == QMetaType::QStringList) {
                QString item;
                s >> item;
                strings.append(item);
            } else {
                QByteArray item;
                s >> item;
                arrays.append(item);
            }
        }
        v = typeId == QMetaType::QStringList ? QVariant(strings) : QVariant::fromValue(arrays);
        return s.status() == QDataStream::Ok;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        s >> count;
        if (!countFits(count, 9))
            return false;
        QVariantMap map;
        QVariantHash hash;
        for (quint32 i = 0; i < count; ++i) {
            QString key;
            QVariant item;
            s >> key;
            if (s.status() != QDataStream::Ok || !readVariant(s, item, depth + 1, maxDepth))
                return false;
            // No writer of these streams repeats a key (a variant map keeps
            // one value a key); Qt would keep both, and give them back in
            // the other order each time the value is written and read.
            if (typeId == QMetaType::QVariantMap ? map.contains(key) : hash.contains(key))
                return false;
            if (typeId == QMetaType::QVariantMap)
                map.insert(key, item);
            else
                hash.insert(key, item);
        }
        v = typeId == QMetaType::QVariantMap ? QVariant(map) : QVariant(hash);
        return true;
    }
    default:
        break;
    }
    if (typeId == QMetaType::UnknownType) {
        v = QVariant();
        return true;
    }
    // A variant of type "variant" would be read by Qt's own variant reader,
    // past the checks above; no writer of these streams makes one.
    // "void" holds no value (and Qt warns of every variant made of it).
    if (typeId == QMetaType::QVariant || typeId == QMetaType::Void || typeId >= QMetaType::FirstGuiType
        || !QMetaType::isRegistered(int(typeId)))
        return false;
    QVariant value(int(typeId), nullptr);
    if (!QMetaType::load(s, int(typeId), value.data()) || s.status() != QDataStream::Ok)
        return false;
    v = value;
    return true;
}

} // namespace

namespace OutsideStream {

bool readVariant(QDataStream &stream, QVariant &value, int maxDepth)
{
    if (!stream.device())
        return false;
    return ::readVariant(stream, value, 0, maxDepth);
}

} // namespace OutsideStream
