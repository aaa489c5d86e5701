#include "outsidestream.h"

#include <QDataStream>
#include <QDateTime>
#include <QTimeZone>
#include <QIODevice>
#include <QMetaType>
#include <QStringList>
#include <QVariant>

namespace {

// The scalar types a value may have (lists and maps are read above).
bool allowedScalar(quint32 typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUuid:
    case QMetaType::QUrl:
        return true;
    default:
        return false;
    }
}

// A value read is one its writer can write again, and the same way each
// time. Qt reads a date-time in a zone by the zone's name and keeps it when
// no zone has that name: such a value crashed the writer (a parameter file
// loaded and then saved). It keeps a time spec no writer makes (-90) too,
// which is written back as another.
bool writable(const QVariant &value, int version)
{
    const int type = value.userType();
    if (type == QMetaType::QString || type == QMetaType::QByteArray)
        return true;
    if (type == QMetaType::QDateTime) {
        const QDateTime dateTime = value.toDateTime();
        switch (dateTime.timeSpec()) {
        case Qt::LocalTime:
        case Qt::UTC:
            break;
        case Qt::TimeZone:
            if (!dateTime.timeZone().isValid())
                return false;
            break;
        case Qt::OffsetFromUTC:
            // Qt's own zones span at most fourteen hours either way (the
            // offset is any 32-bit number in the stream).
            if (qAbs(qint64(dateTime.offsetFromUtc())) > 14 * 3600)
                return false;
            break;
        default:
            return false;
        }
    }
    // Written, read and written again, the bytes stay the same.
    const auto save = [&](const void *data) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(version);
        return QMetaType::save(out, type, data) ? bytes : QByteArray();
    };
    const QByteArray first = save(value.constData());
    QVariant again(type, nullptr);
    QDataStream in(first);
    in.setVersion(version);
    return !first.isEmpty() && QMetaType::load(in, type, again.data()) && save(again.constData()) == first;
}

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
    // Only the types the writers of these streams put in a value are read,
    // each checked where Qt's reader takes what no writer makes: a variant
    // of type "variant" would be read by Qt's own variant reader, past the
    // checks above; GUI, user and the other core types are no parameter.
    if (!allowedScalar(typeId))
        return false;
    QVariant value(int(typeId), nullptr);
    if (!QMetaType::load(s, int(typeId), value.data()) || s.status() != QDataStream::Ok)
        return false;
    if (!writable(value, s.version()))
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
