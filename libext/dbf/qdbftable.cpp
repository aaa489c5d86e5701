/*
 * Reads and writes DBF tables record by record, together with their FPT memo files. open parses
 * the header into a layout of fields; seek and the moves built on it decode one record into
 * currentRecord. addRecord and updateRecordInTable check a record against that layout, encode it
 * whole, write it and then refresh the header, which needs a table opened for ReadWrite. Memo
 * fields hold just block numbers: the memo contents go through separate calls that open the memo
 * file anew. create writes an empty table and opens it.
 */
#include "qdbftable.h"

#include <QAtomicPointer>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace QDbf {

namespace {

// Sizes in bytes of the file header and of one field descriptor in the dBase III and FoxPro
// layouts; level 7 has its own pair below.
const int kHeaderSize = 32;
const int kDescriptorSize = 32;
// A descriptor that begins with this byte ends the field list.
const char kFieldTerminator = 0x0D;
const char kEndOfFile = 0x1A;

// Process-wide fallbacks for tables without a codec of their own. Null means the locale's codec
// for text and the local 8-bit encoding for memos.
QTextCodec *g_defaultCodec = nullptr;
QTextCodec *g_defaultMemoCodec = nullptr;

// Decides whether null flags, autoincrement and four-byte memo numbers are honoured.
bool isVisualFoxPro(quint8 version)
{
    return version == 0x30 || version == 0x31 || version == 0x32;
}

// dBase 7 (level 7: 0x04, 0x8C with memo): 68-byte header, 48-byte field
// descriptors, binary numbers big-endian in a sortable form.
bool isLevel7(quint8 version)
{
    // Tests the low three bits: 0x04 and 0x8C both give 4, while 0x03, 0x30 and 0xF5 give 3, 0 and
    // 5.
    return (version & 0x07) == 0x04;
}

const int kLevel7HeaderSize = 68;
const int kLevel7DescriptorSize = 48;

// Pads on the left and does not truncate, so the caller must have checked that the text fits.
QByteArray fitRight(const QByteArray &text, int length)
{
    return text.rightJustified(length, ' ', false);
}

// Encodes text for a field of length bytes without cutting a character of a
// multi-byte code page in half.
QByteArray encodeFitting(QTextCodec *codec, QString text, int length)
{
    QByteArray bytes = codec->fromUnicode(text);
    // Drops one character at a time and encodes again: three two-byte characters for a field of 5
    // bytes give 6 bytes, then 4. The result may be shorter than the field; the caller pads it.
    while (bytes.size() > length && !text.isEmpty()) {
        text.chop(1);
        bytes = codec->fromUnicode(text);
    }
    return bytes;
}

} // namespace

// The state of one table: the header's facts, the position with its decoded record, and the
// codecs. Closing drops the file and the position; the rest stays until the next header is read or
// the caller changes it.
struct QDbfTable::Private
{
    QString fileName;
    QFile file;
    OpenMode mode = ReadOnly;
    DbfTableError error = NoError;

    quint8 version = 0;
    quint8 languageDriver = 0;
    QDate lastUpdate;
    // The records really present, which readHeader may set lower than the header's number.
    // addRecord raises it after the header has been written.
    quint32 recordCount = 0;
    quint16 headerLength = 0;
    quint16 recordLength = 0;
    // The fields with their offsets and no values. Its order is the index order for nullBit and
    // for the records passed in.
    QDbfRecord layout;

    // -1 before the first move, so that next() starts at record 0. It changes together with
    // currentRecord.
    int current = -1;
    QDbfRecord currentRecord;

    // Visual FoxPro null flags: the _NullFlags field's index in the layout
    // (-1 without one) and, per field, its null bit (-1 for none).
    int nullFlagsField = -1;
    QVector<int> nullBit;

    // Visual FoxPro autoincrement fields: where the descriptor keeps the
    // next value and the step.
    struct AutoIncrement
    {
        int field = -1;
        // File position of the field's descriptor; the counter lies 19 bytes into it.
        qint64 descriptor = 0;
        quint32 next = 0;
        // A step of 0 read from a file counts as 1 in addRecord.
        quint8 step = 1;
    };
    QVector<AutoIncrement> autoIncrements;

    // Set by the caller. It outranks the header's code page and stays set when another file is
    // opened.
    QTextCodec *codec = nullptr;
    QTextCodec *memoCodec = nullptr;
    // The code page the header's language driver names, looked up once per
    // header read (a look-up by name for every decoded field cost more than
    // the decoding).
    QTextCodec *driverCodec = nullptr;

    bool readHeader();
    void findNullBits();
    bool readRecord(int index);
    bool matchesLayout(const QDbfRecord &record);
    bool touchHeader(quint32 count);
    QTextCodec *textCodec() const;
    QByteArray encodeRecord(const QDbfRecord &record, bool *ok) const;
    QByteArray encodeField(const QDbfField &field, bool *ok) const;
    QVariant decodeField(const QDbfField &field, const QByteArray &bytes) const;
};

// The caller's codec wins, then the header's, then the process default. driverCodec is null for a
// driver byte without a known codec, which is how such a table reaches the default.
QTextCodec *QDbfTable::Private::textCodec() const
{
    if (codec)
        return codec;
    if (driverCodec)
        return driverCodec;
    return QDbfTable::defaultCodec();
}

// Fills the header fields and the layout from the start of the file. False means that a length or
// a descriptor does not hold together, and open then closes the file. It must run before any
// record is touched, since record positions come from headerLength and recordLength.
bool QDbfTable::Private::readHeader()
{
    file.seek(0);
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() < kHeaderSize)
        return false;
    const uchar *h = reinterpret_cast<const uchar *>(header.constData());
    version = h[0];
    // The year is stored as an offset from 1900: 100 gives 2000. Impossible parts give an invalid
    // QDate and do not stop the reading.
    lastUpdate = QDate(1900 + h[1], h[2], h[3]);
    recordCount = qFromLittleEndian<quint32>(h + 4);
    headerLength = qFromLittleEndian<quint16>(h + 8);
    recordLength = qFromLittleEndian<quint16>(h + 10);
    languageDriver = h[29];
    driverCodec = QDbfTable::codecForLanguageDriver(languageDriver);
    // The header must have room for its fixed part and the terminator, 33 bytes, or 69 for level
    // 7. A record length of 0 is refused here because the file size is divided by it below.
    if (headerLength < (isLevel7(version) ? kLevel7HeaderSize : kHeaderSize) + 1 || recordLength < 1)
        return false;

    layout = QDbfRecord();
    autoIncrements.clear();
    // Byte 0 of a record is the deletion flag, so the first field starts at 1.
    int offset = 1;
    const bool level7 = isLevel7(version);
    const int firstDescriptor = level7 ? kLevel7HeaderSize : kHeaderSize;
    const int descriptorSize = level7 ? kLevel7DescriptorSize : kDescriptorSize;
    // Ends at the terminator or where another whole descriptor no longer fits into headerLength.
    // What follows the terminator, such as Visual FoxPro's back-link, is therefore not taken for
    // fields.
    for (qint64 pos = firstDescriptor; pos + descriptorSize <= headerLength; pos += descriptorSize) {
        file.seek(pos);
        const QByteArray desc = file.read(descriptorSize);
        if (desc.isEmpty() || desc.at(0) == kFieldTerminator)
            break;
        if (desc.size() < descriptorSize)
            return false;
        const QByteArray rawName = desc.left(level7 ? 32 : 11);
        // The name ends at its first NUL; the rest of the fixed-width slot is ignored.
        const int nul = rawName.indexOf('\0');
        const QString name = QString::fromLatin1(nul >= 0 ? rawName.left(nul) : rawName).trimmed();
        const char typeChar = desc.at(level7 ? 32 : 11);
        int length = quint8(desc.at(level7 ? 33 : 16));
        int precision = quint8(desc.at(level7 ? 34 : 17));
        // Character fields longer than 255 bytes keep the high byte of the
        // length in the decimal-count byte.
        if (typeChar == 'C') {
            // A length byte of 44 with a count byte of 1 gives 44 + 256 = 300.
            length += precision * 256;
            precision = 0;
        }
        QDbfField::QDbfType type = QDbfField::typeFromChar(typeChar);
        if (level7) {
            // dBase 7's long ("I", "+" numbered by the table) and double
            // ("O"); its "@" time stamp travels as raw bytes.
            if (typeChar == 'I' || typeChar == '+')
                type = QDbfField::Integer;
            else if (typeChar == 'O')
                type = QDbfField::Double;
            else if (type == QDbfField::Integer || type == QDbfField::Currency || type == QDbfField::DateTime
                     || type == QDbfField::Double)
                type = QDbfField::Undefined;
        }
        // The binary types have fixed sizes; another size (a dBase "B"
        // binary memo of ten digits, say) travels as raw bytes.
        if ((type == QDbfField::Integer && length != 4)
            || ((type == QDbfField::Currency || type == QDbfField::DateTime || type == QDbfField::Double)
                && length != 8))
            type = QDbfField::Undefined;
        QDbfField field(name, type, typeChar, length, precision, offset);
        field.setNullable(isVisualFoxPro(version) && (quint8(desc.at(18)) & 0x02));
        // Both bits of 0x0C must be set. The descriptor's position is kept so that addRecord can
        // write the counter back in place.
        if (isVisualFoxPro(version) && type == QDbfField::Integer && (quint8(desc.at(18)) & 0x0C) == 0x0C) {
            field.setAutoIncrement(true);
            AutoIncrement a;
            a.field = layout.count();
            a.descriptor = pos;
            a.next = qFromLittleEndian<quint32>(desc.constData() + 19);
            a.step = quint8(desc.at(23));
            autoIncrements.append(a);
        }
        layout.append(field);
        offset += length;
    }
    // Field slices are later cut from a record of recordLength bytes, so a field reaching past it
    // would give decodeField too few bytes. A record longer than its fields is accepted;
    // encodeRecord leaves the surplus as spaces.
    if (offset > recordLength)
        return false;
    findNullBits();

    // A file cut short holds fewer records than its header counts; walking
    // and appending go by what is really there.
    const qint64 available = (file.size() - headerLength) / recordLength;
    // Whole records only: a 230-byte file with a 129-byte header and 20-byte records gives 101 /
    // 20 = 5, and the end mark drops out of the division. A file shorter than its header can give
    // a negative number, hence the 0.
    if (available < qint64(recordCount))
        recordCount = quint32(qMax<qint64>(0, available));
    return true;
}

// Finds the flags field, then numbers the bits in a second walk. It needs the finished layout, so
// readHeader calls it after the descriptor loop.
void QDbfTable::Private::findNullBits()
{
    nullFlagsField = -1;
    nullBit = QVector<int>(layout.count(), -1);
    for (int i = 0; i < layout.count(); ++i) {
        const QDbfField f = layout.field(i);
        // The layer has no type of its own for '0', so the field is known by its letter together
        // with its name.
        if (f.typeChar() == '0' && f.name().compare(QLatin1String("_NullFlags"), Qt::CaseInsensitive) == 0) {
            nullFlagsField = i;
            break;
        }
    }
    if (nullFlagsField < 0)
        return;
    // One bit per variable-length field (V, Q: "shorter than the field")
    // and, after it, one per nullable field, in field order.
    int bit = 0;
    const int bits = layout.field(nullFlagsField).length() * 8;
    for (int i = 0; i < layout.count(); ++i) {
        if (i == nullFlagsField)
            continue;
        const QDbfField f = layout.field(i);
        if (f.typeChar() == 'V' || f.typeChar() == 'Q')
            ++bit;
        // When the flags field is too short, the remaining fields stay at -1 and are not treated
        // as nullable. This also keeps each bit index inside the flags bytes.
        if (f.isNullable() && bit < bits)
            nullBit[i] = bit++;
    }
}

// Turns a field's raw bytes into a value; a missing number, date, logical or memo comes out as a
// null QVariant of a fitting type. The binary cases read 4 or 8 bytes without asking for the size:
// they rely on readHeader, which gives those types only to fields of that length.
QVariant QDbfTable::Private::decodeField(const QDbfField &field, const QByteArray &bytes) const
{
    switch (field.type()) {
    case QDbfField::Character: {
        QString text = textCodec()->toUnicode(bytes);
        int end = text.size();
        // Just the padding at the end goes, NULs included; leading spaces belong to the text.
        while (end > 0 && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QChar(0)))
            --end;
        text.truncate(end);
        return text;
    }
    case QDbfField::Number:
    case QDbfField::FloatingPoint: {
        const QByteArray t = bytes.trimmed();
        bool ok = false;
        if (field.precision() == 0 && !t.contains('.')) {
            const qlonglong v = t.toLongLong(&ok);
            if (ok)
                return v;
        }
        const double v = t.toDouble(&ok);
        return ok ? QVariant(v) : QVariant(QVariant::Double);
    }
    case QDbfField::Date: {
        const QDate date = QDate::fromString(QString::fromLatin1(bytes.trimmed()), QStringLiteral("yyyyMMdd"));
        return date.isValid() ? QVariant(date) : QVariant(QVariant::Date);
    }
    case QDbfField::Logical: {
        const char c = bytes.isEmpty() ? ' ' : bytes.at(0);
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
            return true;
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return false;
        return QVariant(QVariant::Bool);
    }
    case QDbfField::Memo: {
        // Here the block number is a 4-byte integer with 0 for no memo; the other versions keep
        // decimal text, blank for none.
        if (isVisualFoxPro(version) && field.length() == 4) {
            const quint32 block = qFromLittleEndian<quint32>(bytes.constData());
            return block ? QVariant(block) : QVariant(QVariant::UInt);
        }
        bool ok = false;
        const uint block = bytes.trimmed().toUInt(&ok);
        return ok ? QVariant(block) : QVariant(QVariant::UInt);
    }
    case QDbfField::Integer:
        if (isLevel7(version)) {
            // Big-endian with the sign bit flipped; zeros are no value.
            if (bytes == QByteArray(4, '\0'))
                return QVariant(QVariant::Int);
            // 0x80000005 reads as 5 and 0x7FFFFFFF as -1.
            return int(qint32(qFromBigEndian<quint32>(bytes.constData()) ^ 0x80000000u));
        }
        return int(qFromLittleEndian<qint32>(bytes.constData()));
    case QDbfField::Currency:
        return double(qFromLittleEndian<qint64>(bytes.constData())) / 10000.0;
    case QDbfField::Double: {
        quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
        if (isLevel7(version)) {
            // Big-endian; a positive number has its sign bit set, a
            // negative one all its bits inverted; zeros are no value.
            if (bytes == QByteArray(8, '\0'))
                return QVariant(QVariant::Double);
            const quint64 stored = qFromBigEndian<quint64>(bytes.constData());
            bits = (stored & 0x8000000000000000ull) ? stored ^ 0x8000000000000000ull : ~stored;
        }
        double v;
        // The bit pattern is copied, since a cast would convert the integer's numeric value
        // instead.
        memcpy(&v, &bits, sizeof v);
        return v;
    }
    case QDbfField::DateTime: {
        // Eight blanks would make the day 0x20202020, a positive number, so the test for zero or
        // less does not catch them and they are compared separately.
        const qint32 day = qFromLittleEndian<qint32>(bytes.constData());
        const qint32 ms = qFromLittleEndian<qint32>(bytes.constData() + 4);
        // Zeros (or blanks, as some writers leave them) are no value.
        if (day <= 0 || bytes == QByteArray(8, ' '))
            return QVariant(QVariant::DateTime);
        const QDate date = QDate::fromJulianDay(day);
        // A time outside the day's 86400000 milliseconds is read as midnight, and the date is
        // kept.
        const QTime time = ms > 0 && ms < 86400000 ? QTime::fromMSecsSinceStartOfDay(ms) : QTime(0, 0);
        if (!date.isValid())
            return QVariant(QVariant::DateTime);
        // The wall-clock fields: a time the clock skips that day (the
        // midnight of some days) is read on past the gap, not as no value.
        const QDateTime at(date, time);
        return QVariant(at.isValid() ? at : date.startOfDay().addMSecs(time.msecsSinceStartOfDay()));
    }
    case QDbfField::Undefined:
        break;
    }
    // Reached for Undefined: the bytes go into the record as they are and encodeField writes them
    // back, so updating a record keeps contents the layer does not interpret.
    return bytes;
}

// The reverse of decodeField. The result has exactly the field's length, because encodeRecord
// replaces a slice with it and another size would shift the fields behind. *ok is set to false for
// a value the field cannot hold and is not set to true here, so the caller must start it at true.
QByteArray QDbfTable::Private::encodeField(const QDbfField &field, bool *ok) const
{
    const int length = field.length();
    const QVariant v = field.value();
    const QByteArray blank(length, ' ');
    switch (field.type()) {
    case QDbfField::Character:
        if (v.isNull())
            return blank;
        return encodeFitting(textCodec(), v.toString(), length).leftJustified(length, ' ', true);
    case QDbfField::Number:
    case QDbfField::FloatingPoint: {
        if (v.isNull())
            return blank;
        QByteArray text;
        bool converted = false;
        const int t = int(v.userType());
        // Integers go out as their own digits when the field has no decimals, so that a large
        // 64-bit value is not rounded through a double.
        if (field.precision() == 0
            && (t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::LongLong
                || t == QMetaType::ULongLong || t == QMetaType::Long || t == QMetaType::ULong
                || t == QMetaType::Short || t == QMetaType::UShort)) {
            text = v.toByteArray();
            converted = true;
        } else if (t == QMetaType::Bool) {
            text = v.toBool() ? "1" : "0";
            converted = true;
        } else {
            // Integers bound for a field with decimals come here too: 5 with precision 2 becomes
            // "5.00". Infinity and NaN count as not converted.
            const double d = v.toDouble(&converted);
            if (converted && std::isfinite(d))
                text = QByteArray::number(d, 'f', field.precision());
            else
                converted = false;
        }
        // A value that is not a number is stored as no value.
        if (!converted)
            return blank;
        // Digits are not cut off: 12345 in a field of 4 fails the whole record, since a shortened
        // number would be a different one.
        if (text.size() > length) {
            *ok = false;
            return blank;
        }
        return fitRight(text, length);
    }
    case QDbfField::Date: {
        QDate date;
        if (v.userType() == QMetaType::QDateTime)
            date = v.toDateTime().date();
        else if (v.userType() == QMetaType::QDate)
            date = v.toDate();
        else if (!v.isNull()) {
            // Text is tried as an ISO date first, then in the stored form. Text that is neither
            // ends as blanks, without an error.
            const QString s = v.toString().trimmed();
            date = QDate::fromString(s, Qt::ISODate);
            if (!date.isValid())
                date = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
        }
        if (!date.isValid())
            return blank;
        return date.toString(QStringLiteral("yyyyMMdd")).toLatin1().leftJustified(length, ' ', true);
    }
    case QDbfField::Logical:
        if (v.isNull())
            return blank;
        return QByteArray(1, v.toBool() ? 'T' : 'F').leftJustified(length, ' ', true);
    case QDbfField::Memo: {
        bool isNumber = false;
        const qulonglong block = v.isNull() ? 0 : v.toULongLong(&isNumber);
        // Without a block number the four bytes stay zero, which decodeField reads as no memo.
        if (isVisualFoxPro(version) && length == 4) {
            QByteArray bytes(4, '\0');
            if (isNumber && block <= std::numeric_limits<quint32>::max())
                qToLittleEndian<quint32>(quint32(block), bytes.data());
            return bytes;
        }
        if (!isNumber)
            return blank;
        const QByteArray text = QByteArray::number(block);
        if (text.size() > length) {
            *ok = false;
            return blank;
        }
        return fitRight(text, length);
    }
    case QDbfField::Integer: {
        QByteArray bytes(4, '\0');
        bool isNumber = false;
        const double d = v.isNull() ? 0 : v.toDouble(&isNumber);
        if (!isNumber || !std::isfinite(d))
            return bytes;  // no value
        // 2.5 and 3000000000 are both refused here instead of being rounded or wrapped.
        if (d != std::floor(d) || d < std::numeric_limits<qint32>::min() || d > std::numeric_limits<qint32>::max()) {
            *ok = false;
            return bytes;
        }
        // With the sign bit flipped the bytes sort like the numbers: -1 is stored as 7F FF FF FF
        // and comes before 0, stored as 80 00 00 00.
        if (isLevel7(version))
            qToBigEndian<quint32>(quint32(qint32(d)) ^ 0x80000000u, bytes.data());
        else
            qToLittleEndian<qint32>(qint32(d), bytes.data());
        return bytes;
    }
    case QDbfField::Currency: {
        QByteArray bytes(8, '\0');
        bool isNumber = false;
        const double d = v.isNull() ? 0 : v.toDouble(&isNumber);
        if (!isNumber || !std::isfinite(d))
            return bytes;
        // The range of a 64-bit count of ten-thousandths.
        if (std::fabs(d) >= 9.2e14) {
            *ok = false;
            return bytes;
        }
        // Rounded to the nearest ten-thousandth: 12.34 becomes 123400. A plain cast would cut a
        // product that lands slightly below the whole number.
        qToLittleEndian<qint64>(qint64(std::llround(d * 10000.0)), bytes.data());
        return bytes;
    }
    case QDbfField::Double: {
        QByteArray bytes(8, '\0');
        bool isNumber = false;
        const double d = v.isNull() ? 0 : v.toDouble(&isNumber);
        if (!isNumber)
            return bytes;
        quint64 bits;
        memcpy(&bits, &d, sizeof bits);
        // A positive number gets the sign bit and a negative one has its bits inverted, so that
        // byte order follows numeric order. decodeField undoes exactly this; the two must change
        // together.
        if (isLevel7(version))
            qToBigEndian<quint64>((bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull,
                                  bytes.data());
        else
            qToLittleEndian<quint64>(bits, bytes.data());
        return bytes;
    }
    case QDbfField::DateTime: {
        QByteArray bytes(8, '\0');
        QDateTime when;
        if (v.userType() == QMetaType::QDateTime)
            when = v.toDateTime();
        // A date is written as its day at 00:00, on a day whose local
        // midnight a clock change skips too (the fields, not a local instant).
        else if (v.userType() == QMetaType::QDate)
            when = QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
        else if (!v.isNull()) {
            // Text is read as an ISO date and time; if that gives nothing valid, as an ISO date at
            // 00:00.
            const QString text = v.toString().trimmed();
            when = QDateTime::fromString(text, Qt::ISODate);
            if (!when.isValid())
                when = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0), Qt::UTC);
        }
        // decodeField takes a day of 0 or less as no value, so such days are not written. The
        // eight zero bytes returned here stand for no value.
        if (!when.isValid() || when.date().toJulianDay() <= 0
            || when.date().toJulianDay() > std::numeric_limits<qint32>::max())
            return bytes;
        // Day and time are taken as the clock shows them, without conversion to another time zone.
        qToLittleEndian<qint32>(qint32(when.date().toJulianDay()), bytes.data());
        qToLittleEndian<qint32>(when.time().msecsSinceStartOfDay(), bytes.data() + 4);
        return bytes;
    }
    case QDbfField::Undefined:
        break;
    }
    // Types the layer does not interpret travel as the raw bytes read.
    QByteArray raw = v.toByteArray();
    // A longer value is cut and a shorter one filled up, so that the record keeps its length.
    raw = raw.left(length);
    return raw.leftJustified(length, field.typeChar() == 'C' ? ' ' : '\0', true);
}

// Builds the whole record in memory and gives an empty array when a value does not fit, so that
// the callers write nothing of a bad record. The record must have passed matchesLayout first,
// since values are taken by index.
QByteArray QDbfTable::Private::encodeRecord(const QDbfRecord &record, bool *ok) const
{
    // Starts as spaces, so that bytes covered by no field have a defined content.
    QByteArray bytes(recordLength, ' ');
    bytes[0] = record.isDeleted() ? '*' : ' ';
    // The null flags as the record holds them (the variable-length bits of
    // a record read from the file), with the null bits set anew below.
    QByteArray flags;
    if (nullFlagsField >= 0) {
        const QDbfField f = layout.field(nullFlagsField);
        flags = record.value(nullFlagsField).toByteArray().left(f.length());
        // A new record holds no flags value, which gives flags of zeros. The padding also makes
        // sure that flags[bit / 8] exists for each bit that findNullBits handed out.
        flags = flags.leftJustified(f.length(), '\0', true);
    }
    for (int i = 0; i < layout.count(); ++i) {
        // The flags are still changing during this loop, so they are put into the record after it.
        if (i == nullFlagsField)
            continue;
        const QDbfField tableField = layout.field(i);
        const int bit = nullBit.value(i, -1);
        const QDbfField given = record.field(i);
        if (bit >= 0) {
            // Bit 9 lies in byte 1 with mask 0x02.
            const char mask = char(1 << (bit % 8));
            // A null sets the field's bit and writes neutral filler: spaces for the types kept as
            // text, zeros for the others. readRecord goes by the bit and does not decode the
            // filler.
            if (given.isNull()) {
                flags[bit / 8] = char(flags.at(bit / 8) | mask);
                const bool text = tableField.type() == QDbfField::Character
                    || tableField.type() == QDbfField::Number || tableField.type() == QDbfField::FloatingPoint
                    || tableField.type() == QDbfField::Date || tableField.type() == QDbfField::Logical;
                bytes.replace(tableField.offset(), tableField.length(),
                              QByteArray(tableField.length(), text ? ' ' : '\0'));
                continue;
            }
            // The flags may come from the record as it was read, with this bit still set; a field
            // that has been given a value since would otherwise read as null again.
            flags[bit / 8] = char(flags.at(bit / 8) & ~mask);
        }
        const QByteArray value = encodeField(given, ok);
        if (!*ok)
            return QByteArray();
        bytes.replace(tableField.offset(), tableField.length(), value);
    }
    if (nullFlagsField >= 0) {
        const QDbfField f = layout.field(nullFlagsField);
        bytes.replace(f.offset(), f.length(), flags);
    }
    return bytes;
}

// Reads and decodes one record and makes it the current one. The position changes at the very end,
// so a failed read leaves at() and record() as they were.
bool QDbfTable::Private::readRecord(int index)
{
    if (index < 0 || quint32(index) >= recordCount)
        return false;
    // Widened to 64 bits before multiplying, since an int product would overflow in a table above
    // 2 GB.
    if (!file.seek(qint64(headerLength) + qint64(index) * recordLength))
        return false;
    const QByteArray bytes = file.read(recordLength);
    if (bytes.size() < recordLength) {
        error = FileReadError;
        return false;
    }
    // Starting from the layout gives the record the table's names, types and offsets, so
    // matchesLayout accepts it when it comes back for an update.
    QDbfRecord r = layout;
    r.setRecordIndex(index);
    r.setDeleted(bytes.at(0) == '*');
    const QByteArray flags = nullFlagsField >= 0
        ? bytes.mid(layout.field(nullFlagsField).offset(), layout.field(nullFlagsField).length())
        : QByteArray();
    for (int i = 0; i < r.count(); ++i) {
        const QDbfField f = r.field(i);
        const int bit = nullBit.value(i, -1);
        // A set null bit overrides whatever bytes the field holds.
        if (bit >= 0 && bit / 8 < flags.size() && (quint8(flags.at(bit / 8)) >> (bit % 8)) & 1) {
            r.setValue(i, QVariant());
            continue;
        }
        r.setValue(i, decodeField(f, bytes.mid(f.offset(), f.length())));
    }
    current = index;
    currentRecord = r;
    return true;
}

QDbfTable::QDbfTable() : d(new Private) {}

QDbfTable::QDbfTable(const QString &fileName) : d(new Private)
{
    d->fileName = fileName;
}

QDbfTable::~QDbfTable()
{
    close();
}

void QDbfTable::setFileName(const QString &fileName)
{
    // memoFileName derives from this name, so a change while the table is open would pair it with
    // another memo file.
    if (!isOpen())
        d->fileName = fileName;
}

QString QDbfTable::fileName() const { return d->fileName; }

bool QDbfTable::open(const QString &fileName, OpenMode openMode)
{
    close();
    d->fileName = fileName;
    return open(openMode);
}

// Reads the header anew and leaves the position before the first record. Codecs set by the caller
// stay.
bool QDbfTable::open(OpenMode openMode)
{
    close();
    d->error = NoError;
    d->file.setFileName(d->fileName);
    const QIODevice::OpenMode qmode = openMode == ReadWrite ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    // QFile creates a missing file when opened for ReadWrite; the isFile test in front of the open
    // prevents that and refuses directories as well.
    if (d->fileName.isEmpty() || !QFileInfo(d->fileName).isFile() || !d->file.open(qmode)) {
        d->error = FileOpenError;
        return false;
    }
    // Closed again on failure, so that an open table is one whose header has been read.
    if (!d->readHeader()) {
        d->file.close();
        d->error = FileReadError;
        return false;
    }
    d->mode = openMode;
    d->current = -1;
    d->currentRecord = QDbfRecord();
    return true;
}

// Keeps the error, the file name and the header's facts. size() gives 0 from here on because it
// asks isOpen.
void QDbfTable::close()
{
    if (d->file.isOpen())
        d->file.close();
    d->current = -1;
    d->currentRecord = QDbfRecord();
}

bool QDbfTable::isOpen() const { return d->file.isOpen(); }
QDbfTable::OpenMode QDbfTable::openMode() const { return d->mode; }
QDbfTable::DbfTableError QDbfTable::error() const { return d->error; }

QString QDbfTable::errorString() const
{
    switch (d->error) {
    case NoError: return QString();
    case FileOpenError: return QStringLiteral("The table file cannot be opened");
    case FileReadError: return QStringLiteral("The table file cannot be read");
    case FileWriteError: return QStringLiteral("The table file cannot be written");
    case InvalidIndexError: return QStringLiteral("No record at that index");
    case InvalidTypeError: return QStringLiteral("The record's fields are not the table's");
    case InvalidValueError: return QStringLiteral("A value does not fit its field");
    case UnspecifiedError: break;
    }
    return QStringLiteral("Unspecified error");
}

quint8 QDbfTable::version() const { return d->version; }
quint8 QDbfTable::languageDriver() const { return d->languageDriver; }
QDate QDbfTable::lastUpdate() const { return d->lastUpdate; }
QTextCodec *QDbfTable::textCodec() const { return d->textCodec(); }
// Takes effect with the next record read or written; text in the current record has already been
// decoded and stays as it is.
void QDbfTable::setTextCodec(QTextCodec *codec) { d->codec = codec; }

QTextCodec *QDbfTable::defaultCodec()
{
    return g_defaultCodec ? g_defaultCodec : QTextCodec::codecForLocale();
}

void QDbfTable::setDefaultCodec(QTextCodec *codec) { g_defaultCodec = codec; }

namespace {

// Null for a driver byte that is not listed and also for a codec that this Qt does not provide;
// both send textCodec on to the default.
QTextCodec *lookUpLanguageDriver(quint8 driver)
{
    const char *name = nullptr;
    switch (driver) {
    case 0x01: name = "IBM437"; break;
    case 0x02: name = "IBM850"; break;
    case 0x03: name = "windows-1252"; break;
    case 0x04: name = "macintosh"; break;
    case 0x26: name = "IBM866"; break;
    case 0x57: name = "windows-1252"; break;
    case 0x64: name = "IBM852"; break;
    case 0x65: name = "IBM866"; break;
    case 0x66: name = "IBM865"; break;
    case 0x67: name = "IBM861"; break;
    case 0x6B: name = "IBM857"; break;
    case 0x78: name = "Big5"; break;
    case 0x79: name = "windows-949"; break;
    case 0x7A: name = "GBK"; break;
    case 0x7B: name = "Shift_JIS"; break;
    case 0x7C: name = "TIS-620"; break;
    case 0x7D: name = "windows-1255"; break;
    case 0x7E: name = "windows-1256"; break;
    case 0x96: name = "x-mac-cyrillic"; break;
    case 0xC8: name = "windows-1250"; break;
    case 0xC9: name = "windows-1251"; break;
    case 0xCA: name = "windows-1254"; break;
    case 0xCB: name = "windows-1253"; break;
    default: return nullptr;
    }
    return QTextCodec::codecForName(name);
}

} // namespace

QTextCodec *QDbfTable::codecForLanguageDriver(quint8 driver)
{
    // A look-up by name walks every codec's aliases; codecs live as long as
    // the program, so each driver's is looked up once.
    static QAtomicPointer<QTextCodec> codecs[256];
    static QAtomicInt looked[256];
    // The mark is kept apart from the codec because null is a possible answer and must be
    // remembered too.
    if (looked[driver].loadAcquire())
        return codecs[driver].loadAcquire();
    QTextCodec *codec = lookUpLanguageDriver(driver);
    // The codec is stored before the mark, with release order, so a thread that sees the mark also
    // sees the codec. Two threads may both do the look-up; they store the same result.
    codecs[driver].storeRelease(codec);
    looked[driver].storeRelease(1);
    return codec;
}

QTextCodec *QDbfTable::memoCodec() const
{
    // May be null, and the memo functions then use the local 8-bit encoding. The header's code
    // page is not consulted for memos.
    return d->memoCodec ? d->memoCodec : defaultMemoCodec();
}

void QDbfTable::setMemoCodec(QTextCodec *codec) { d->memoCodec = codec; }
QTextCodec *QDbfTable::defaultMemoCodec() { return g_defaultMemoCodec; }
void QDbfTable::setDefaultMemoCodec(QTextCodec *codec) { g_defaultMemoCodec = codec; }

// Deleted records count as well, since removal merely marks them.
int QDbfTable::size() const { return isOpen() ? int(d->recordCount) : 0; }
int QDbfTable::at() const { return d->current; }

// On an open table a move past either end fails with InvalidIndexError and the current record
// stays. last() on an empty table asks for index -1 and fails the same way.
bool QDbfTable::first() { return seek(0); }
bool QDbfTable::last() { return seek(size() - 1); }
bool QDbfTable::next() { return seek(d->current + 1); }
bool QDbfTable::previous() { return seek(d->current - 1); }

// Deleted records are not skipped; a caller that wants to pass over them checks isDeleted on the
// record.
bool QDbfTable::seek(int index)
{
    if (!isOpen())
        return false;
    if (index < 0 || index >= size()) {
        d->error = InvalidIndexError;
        return false;
    }
    return d->readRecord(index);
}

QDbfRecord QDbfTable::record() const { return d->currentRecord; }

// The record's index is -1, so it suits addRecord and is refused by updateRecordInTable.
QDbfRecord QDbfTable::getEmptyRecord() const
{
    QDbfRecord r = d->layout;
    r.clearValues();
    return r;
}

bool QDbfTable::addRecord()
{
    return addRecord(getEmptyRecord());
}

// Guards the writers: encodeRecord pairs fields by index and encodes with the record's own type
// and length, so another order or size would damage the row. Names are compared with their case.
// Offsets need not agree, as encodeRecord takes them from the layout.
bool QDbfTable::Private::matchesLayout(const QDbfRecord &record)
{
    if (record.count() != layout.count()) {
        error = InvalidTypeError;
        return false;
    }
    for (int i = 0; i < record.count(); ++i) {
        const QDbfField mine = layout.field(i);
        const QDbfField theirs = record.field(i);
        if (theirs.name() != mine.name() || theirs.length() != mine.length()
            || theirs.type() != mine.type()) {
            error = InvalidTypeError;
            return false;
        }
    }
    return true;
}

// Writes the date of today and the record count into the header.
bool QDbfTable::Private::touchHeader(quint32 count)
{
    const QDate today = QDate::currentDate();
    // Seven bytes go to file position 1: year since 1900, month, day, then the count in
    // little-endian order.
    uchar header[8];
    header[0] = uchar(qBound(0, today.year() - 1900, 255));
    header[1] = uchar(today.month());
    header[2] = uchar(today.day());
    qToLittleEndian<quint32>(count, header + 3);
    // The flush pushes out QFile's buffer, so that a write error shows here and not at closing.
    if (!file.seek(1) || file.write(reinterpret_cast<const char *>(header), 7) != 7 || !file.flush()) {
        error = FileWriteError;
        return false;
    }
    lastUpdate = today;
    return true;
}

// Appends behind the counted records. The order is record, autoincrement counters, header count:
// until the count is raised the new bytes lie outside the table, so a failure on the way does not
// leave a half-written record in it. The current position does not move.
bool QDbfTable::addRecord(const QDbfRecord &record)
{
    if (!isOpen() || d->mode != ReadWrite) {
        d->error = FileWriteError;
        return false;
    }
    if (!d->matchesLayout(record))
        return false;
    // An autoincrement field without a value takes the table's next number;
    // the next number then follows the largest one written.
    QDbfRecord numbered = record;
    // Collected first and applied after the record has been written, so a record that encodeRecord
    // refuses uses up no number.
    QVector<quint32> nextValues;
    for (const Private::AutoIncrement &a : d->autoIncrements) {
        const quint32 step = a.step ? a.step : 1;
        qint64 value = a.next;
        if (numbered.isNull(a.field))
            numbered.setValue(a.field, int(a.next));
        else
            value = numbered.value(a.field).toLongLong();
        // With next at 5 and a step of 1, a record without a value gets 5 and the counter becomes
        // 6; a given 20 makes it 21, and a given 3 leaves it at 5. The bound keeps it within the
        // counter's 32 bits.
        nextValues << quint32(qBound<qint64>(0, qMax<qint64>(a.next, value + step), 0xFFFFFFFF));
    }
    bool ok = true;
    const QByteArray bytes = d->encodeRecord(numbered, &ok);
    if (!ok) {
        d->error = InvalidValueError;
        return false;
    }
    // With a 129-byte header and five records of 20 bytes the new one starts at 229, over the old
    // end mark; a new mark is written behind it.
    const qint64 pos = qint64(d->headerLength) + qint64(d->recordCount) * d->recordLength;
    if (!d->file.seek(pos) || d->file.write(bytes) != bytes.size()
        || d->file.write(&kEndOfFile, 1) != 1) {
        d->error = FileWriteError;
        return false;
    }
    for (int i = 0; i < d->autoIncrements.size(); ++i) {
        Private::AutoIncrement &a = d->autoIncrements[i];
        char next[4];
        qToLittleEndian<quint32>(nextValues.at(i), next);
        // The same place in the descriptor from which readHeader took the counter.
        if (!d->file.seek(a.descriptor + 19) || d->file.write(next, 4) != 4) {
            d->error = FileWriteError;
            return false;
        }
        a.next = nextValues.at(i);
    }
    if (!d->touchHeader(d->recordCount + 1))
        return false;
    ++d->recordCount;
    d->error = NoError;
    return true;
}

// Overwrites the record at its own recordIndex, so it should come from this table; a new record's
// -1 is refused. The deletion mark is written from the record too, so clearing it with
// setDeleted(false) and updating brings a deleted record back.
bool QDbfTable::updateRecordInTable(const QDbfRecord &record)
{
    if (!isOpen() || d->mode != ReadWrite) {
        d->error = FileWriteError;
        return false;
    }
    const int index = record.recordIndex();
    if (index < 0 || quint32(index) >= d->recordCount) {
        d->error = InvalidIndexError;
        return false;
    }
    if (!d->matchesLayout(record))
        return false;
    bool ok = true;
    const QByteArray bytes = d->encodeRecord(record, &ok);
    if (!ok) {
        d->error = InvalidValueError;
        return false;
    }
    const qint64 pos = qint64(d->headerLength) + qint64(index) * d->recordLength;
    if (!d->file.seek(pos) || d->file.write(bytes) != bytes.size()) {
        d->error = FileWriteError;
        return false;
    }
    // The count stays; the call renews the date and flushes the new bytes before the record is
    // read back.
    if (!d->touchHeader(d->recordCount))
        return false;
    // The current record reads as written.
    if (d->current == index && !d->readRecord(index))
        return false;
    d->error = NoError;
    return true;
}

// Writes '*' over the deletion flag and leaves the data, the record count and the indices of the
// other records as they are.
bool QDbfTable::removeRecord(int index)
{
    if (!isOpen() || d->mode != ReadWrite) {
        d->error = FileWriteError;
        return false;
    }
    if (index < 0 || quint32(index) >= d->recordCount) {
        d->error = InvalidIndexError;
        return false;
    }
    const qint64 pos = qint64(d->headerLength) + qint64(index) * d->recordLength;
    if (!d->file.seek(pos) || d->file.write("*", 1) != 1) {
        d->error = FileWriteError;
        return false;
    }
    if (!d->touchHeader(d->recordCount))
        return false;
    // The current record is a decoded copy in memory, so it has to be marked as well.
    if (d->current == index)
        d->currentRecord.setDeleted(true);
    d->error = NoError;
    return true;
}

namespace {

// The types that make create choose version 0x30 and that it refuses for the other versions.
bool isVisualFoxProType(QDbfField::QDbfType type)
{
    return type == QDbfField::Integer || type == QDbfField::Currency || type == QDbfField::DateTime
        || type == QDbfField::Double;
}

// Ten characters at most, which leaves a closing NUL in the 11-byte name slot. The first must be
// an ASCII letter, which also keeps callers from using _NullFlags, the name that create adds
// itself.
bool validFieldName(const QString &name)
{
    if (name.isEmpty() || name.size() > 10 || !(name.at(0).unicode() < 128 && name.at(0).isLetter()))
        return false;
    for (QChar c : name) {
        if (c.unicode() >= 128 || !(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    }
    return true;
}

} // namespace

// Checks the fields and builds the whole header in memory before touching the disk, then writes
// it, adds a memo file if there is a Memo field, and opens the new table. A table that was open is
// closed first, even when the fields turn out to be wrong.
bool QDbfTable::create(const QString &fileName, const QList<QDbfField> &fields, quint8 version,
                       quint8 languageDriver)
{
    close();
    d->fileName = fileName;
    // Set ahead, so that the early returns for unsuitable fields report it; open clears it at the
    // end.
    d->error = InvalidTypeError;
    bool memo = false, visual = false, nullable = false;
    for (const QDbfField &f : fields) {
        memo = memo || f.type() == QDbfField::Memo;
        visual = visual || isVisualFoxProType(f.type());
        nullable = nullable || f.isNullable();
    }
    // A version of 0 lets the fields choose. The binary types come before the memo test because a
    // Visual FoxPro table can hold memos too, while 0xF5 is refused for an Integer.
    if (version == 0)
        version = visual || nullable ? 0x30 : memo ? 0xF5 : 0x03;
    const bool vfp = isVisualFoxPro(version);
    // dBase III keeps no memo file of the FoxPro kind; the binary types and
    // null values are Visual FoxPro's.
    if (!(version == 0x03 || version == 0xF5 || vfp) || (memo && version == 0x03)
        || ((visual || nullable) && !vfp) || fields.isEmpty())
        return false;

    QList<QDbfField> layout;
    QStringList names;
    int offset = 1;
    int nullBits = 0;
    for (const QDbfField &f : fields) {
        // Compared in upper case, so Id and ID count as duplicates.
        if (!validFieldName(f.name()) || names.contains(f.name().toUpper()))
            return false;
        names << f.name().toUpper();
        int length = f.length();
        int precision = f.precision();
        switch (f.type()) {
        case QDbfField::Character:
            if (length < 1 || length > 254)
                return false;
            precision = 0;
            break;
        case QDbfField::Number:
        case QDbfField::FloatingPoint:
            // Decimals need a digit and the point in front of them: a width of 5 allows at most 3,
            // as in 1.234.
            if (length < 1 || length > 20 || precision < 0 || precision > 15
                || (precision > 0 && precision > length - 2))
                return false;
            break;
        // The types from here on have fixed sizes and ignore the given length, so a caller may
        // leave it at 0.
        case QDbfField::Date: length = 8; precision = 0; break;
        case QDbfField::Logical: length = 1; precision = 0; break;
        case QDbfField::Memo: length = vfp ? 4 : 10; precision = 0; break;
        case QDbfField::Integer: length = 4; precision = 0; break;
        case QDbfField::Currency: length = 8; precision = 4; break;
        case QDbfField::DateTime: length = 8; precision = 0; break;
        case QDbfField::Double: length = 8; precision = qBound(0, precision, 15); break;
        case QDbfField::Undefined:
            return false;
        }
        if (f.isAutoIncrement() && (!vfp || f.type() != QDbfField::Integer))
            return false;
        // Built anew instead of copied, so that the letter and offset are the table's and a value
        // held by f is not taken along.
        QDbfField made(f.name(), f.type(), QDbfField::charFromType(f.type()), length, precision, offset);
        made.setNullable(vfp && f.isNullable());
        made.setAutoIncrement(f.isAutoIncrement());
        nullBits += made.isNullable() ? 1 : 0;
        layout.append(made);
        offset += length;
    }
    if (nullBits) {
        // One bit per nullable field, rounded up to bytes: 9 fields need 2. The flags field goes
        // last, so the caller's fields keep their indices.
        const int length = (nullBits + 7) / 8;
        QDbfField flags(QStringLiteral("_NullFlags"), QDbfField::Undefined, '0', length, 0, offset);
        layout.append(flags);
        offset += length;
    }
    const int recordLength = offset;
    // Visual FoxPro keeps a 263-byte back-link to its database after the
    // field descriptors.
    const int headerLength = kHeaderSize + kDescriptorSize * layout.size() + 1 + (vfp ? 263 : 0);
    // Both lengths are 16-bit numbers in the header. A Visual FoxPro table with three fields has a
    // header of 32 + 96 + 1 + 263 = 392 bytes.
    if (recordLength > 65535 || headerLength > 65535)
        return false;

    // The bytes left at zero include the record count at 4 to 7, so the table starts empty.
    QByteArray bytes(kHeaderSize, '\0');
    const QDate today = QDate::currentDate();
    bytes[0] = char(version);
    bytes[1] = char(qBound(0, today.year() - 1900, 255));
    bytes[2] = char(today.month());
    bytes[3] = char(today.day());
    qToLittleEndian<quint16>(quint16(headerLength), bytes.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), bytes.data() + 10);
    if (vfp && memo)
        bytes[28] = 0x02;  // the table has a memo file
    bytes[29] = char(languageDriver);
    for (const QDbfField &f : layout) {
        QByteArray desc(kDescriptorSize, '\0');
        const QByteArray name = f.name().toLatin1();
        desc.replace(0, name.size(), name);
        desc[11] = f.typeChar();
        qToLittleEndian<quint32>(quint32(f.offset()), desc.data() + 12);
        // Lengths accepted above fit into one byte, so the two-byte form that readHeader knows for
        // long text does not arise.
        desc[16] = char(f.length());
        desc[17] = char(f.precision());
        if (f.typeChar() == '0')
            desc[18] = 0x05;  // system field, binary
        else if (f.isNullable())
            desc[18] = 0x02;
        // The bits and positions match what readHeader looks for: 0x0C in byte 18, the counter at
        // 19 and the step at 23.
        if (f.isAutoIncrement()) {
            // Numbered from 1 in steps of 1.
            desc[18] = char(desc.at(18) | 0x0C);
            qToLittleEndian<quint32>(1, desc.data() + 19);
            desc[23] = 1;
        }
        bytes += desc;
    }
    bytes += kFieldTerminator;
    if (vfp)
        bytes += QByteArray(263, '\0');
    bytes += kEndOfFile;

    // An existing table or memo file is never written over.
    QFile table(fileName);
    // NewOnly makes the open itself fail on an existing file, which leaves no gap between a test
    // and the creation.
    if (fileName.isEmpty() || !table.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        d->error = FileOpenError;
        return false;
    }
    if (table.write(bytes) != bytes.size()) {
        table.close();
        // Removing is right here because this call has just created the file.
        table.remove();
        d->error = FileWriteError;
        return false;
    }
    table.close();
    if (memo) {
        // A FoxPro memo file: next free block 8, blocks of 64 bytes, a
        // 512-byte header.
        QFile fpt(memoFileName());
        QByteArray header(512, '\0');
        qToBigEndian<quint32>(8, header.data());
        // openMemo reads the block size as 32 bits from byte 4; these 16 bits with two zero bytes
        // before them give the same 64. Eight such blocks make up the 512-byte header, so the
        // first memo goes to block 8.
        qToBigEndian<quint16>(64, header.data() + 6);
        if (!fpt.open(QIODevice::WriteOnly | QIODevice::NewOnly) || fpt.write(header) != header.size()) {
            fpt.close();
            // The table is not kept when its memo file could not be made.
            table.remove();
            d->error = FileWriteError;
            return false;
        }
    }
    // Reading the new header back fills Private in the same way as for an existing table.
    return open(ReadWrite);
}

QString QDbfTable::memoFileName() const
{
    const QFileInfo info(d->fileName);
    QString name = info.fileName();
    // GOODS.DBF becomes GOODS.FPT. A name without a dbf suffix gets one added in the last branch:
    // goods becomes goods.FPT.
    if (name.contains(QLatin1String(".DBF"))) {
        name.replace(QLatin1String(".DBF"), QLatin1String(".FPT"));
    } else if (name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)) {
        // Keep the case of each letter of the suffix: .dbf -> .fpt, .Dbf -> .Fpt.
        const QString suffix = name.right(3);
        const QString fpt = QStringLiteral("fpt");
        QString mapped;
        for (int i = 0; i < 3; ++i)
            mapped += suffix.at(i).isUpper() ? fpt.at(i).toUpper() : fpt.at(i);
        name = name.left(name.size() - 3) + mapped;
    } else {
        name += QLatin1String(".FPT");
    }
    // The directory part stays exactly as the caller gave it, relative or absolute.
    const QString dir = d->fileName.left(d->fileName.size() - info.fileName().size());
    return dir + name;
}

namespace {

// The data of one memo of an open memo file whose block size is known.
QByteArray readMemoBlock(QFile &memo, quint32 blockSize, const QVariant &blockNumber)
{
    // Block 0 is where the file's own header lies, so it stands for no memo.
    bool isNumber = false;
    const qulonglong block = blockNumber.toULongLong(&isNumber);
    if (!isNumber || block == 0 || block > std::numeric_limits<quint32>::max() || blockSize == 0)
        return QByteArray();
    // Both factors come from files and may reach 2^32 each: the product is
    // taken unsigned and must fall inside the file.
    const quint64 offset = quint64(block) * quint64(blockSize);
    // Block 8 with 64-byte blocks starts at 512.
    if (offset > quint64(memo.size()))
        return QByteArray();
    const qint64 start = qint64(offset);
    if (!memo.seek(start))
        return QByteArray();
    // Eight bytes precede a memo's data. The length is taken from the second four, in big-endian
    // order; the first four are not used here.
    const QByteArray blockHeader = memo.read(8);
    if (blockHeader.size() < 8)
        return QByteArray();
    const quint32 length = qFromBigEndian<quint32>(blockHeader.constData() + 4);
    // A length running past the end of the file gives what is there, and
    // never makes us allocate more than the file holds.
    const qint64 available = qMax<qint64>(0, memo.size() - (start + 8));
    return memo.read(qMin<qint64>(length, available));
}

// Opens the memo file and reads its block size (0 when it has none).
bool openMemo(QFile &memo, quint32 *blockSize)
{
    *blockSize = 0;
    if (!memo.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = memo.read(8);
    // A file too short for these bytes leaves *blockSize at 0, which readMemoBlock refuses as
    // well.
    if (header.size() < 8)
        return false;
    *blockSize = qFromBigEndian<quint32>(header.constData() + 4);
    return *blockSize != 0;
}

} // namespace

// Opens the memo file for this one memo. A missing memo and a failure both give an empty array,
// and error() does not change.
QByteArray QDbfTable::readFptFileMemoData(const QVariant &blockNumber) const
{
    bool isNumber = false;
    const qulonglong block = blockNumber.toULongLong(&isNumber);
    // Tested before the file is opened, so that records without a memo cost no file access.
    if (!isNumber || block == 0)
        return QByteArray();
    QFile memo(memoFileName());
    quint32 blockSize = 0;
    if (!openMemo(memo, &blockSize))
        return QByteArray();
    return readMemoBlock(memo, blockSize, blockNumber);
}

QString QDbfTable::readFptFileMemoString(const QVariant &blockNumber) const
{
    const QByteArray data = readFptFileMemoData(blockNumber);
    if (QTextCodec *codec = memoCodec())
        return codec->toUnicode(data);
    return QString::fromLocal8Bit(data);
}

// Opens the memo file once for the whole list. The result has one text per number in the same
// order, empty where no memo could be read, so that a caller can pair the two by index.
QStringList QDbfTable::readFptFileMemoStrings(const QVariantList &blockNumbers) const
{
    QStringList texts;
    texts.reserve(blockNumbers.size());
    QFile memo(memoFileName());
    quint32 blockSize = 0;
    const bool open = openMemo(memo, &blockSize);
    QTextCodec *codec = memoCodec();
    for (const QVariant &blockNumber : blockNumbers) {
        const QByteArray data = open ? readMemoBlock(memo, blockSize, blockNumber) : QByteArray();
        texts << (codec ? codec->toUnicode(data) : QString::fromLocal8Bit(data));
    }
    return texts;
}

// Appends data as a new memo and returns its block number, which the caller must then store in the
// Memo field through addRecord or updateRecordInTable. The memo file must exist already. A null
// result means failure; 0 means that the file is shorter than its header or than one block.
QVariant QDbfTable::writeFptFileMemoData(const QByteArray &data) const
{
    QFile memo(memoFileName());
    if (!memo.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return QVariant();
    const QByteArray header = memo.read(8);
    if (header.size() < 8)
        return QVariant(uint(0));
    const quint32 blockSize = qFromBigEndian<quint32>(header.constData() + 4);
    if (blockSize == 0)
        return QVariant();
    // The file's end decides where the memo goes, not the next free block named in the header.
    const qint64 fileSize = memo.size();
    if (fileSize < blockSize)
        return QVariant(uint(0));
    // Other writers leave the last memo without padding to a whole block;
    // rounding up keeps the new memo from overwriting its tail.
    const qint64 block = (fileSize + blockSize - 1) / blockSize;
    // The memo's eight header bytes and its data, in whole blocks (a block
    // size under eight needs more blocks than the usual size + 2).
    const qint64 needed = (qint64(data.size()) + 8 + blockSize - 1) / blockSize;
    // 100 bytes in 64-byte blocks after a 512-byte file: block is 8, needed is 2 and blocks is 3,
    // so the memo ends at 11 * 64 = 704 and the next free block is 11.
    const qint64 blocks = qMax(qint64(data.size()) / blockSize + 2, needed);
    const qint64 end = (block + blocks) * blockSize;
    // The first limit keeps the file within the 4 GB that 32-bit offsets reach, the second keeps
    // the buffer within QByteArray's int size.
    if (end > qint64(std::numeric_limits<quint32>::max()) + 1
        || blocks * blockSize > std::numeric_limits<int>::max())
        return QVariant();

    QByteArray buffer(int(blocks * blockSize), '\0');
    qToBigEndian<quint32>(1, buffer.data());
    // The length counts the data alone, so readMemoBlock does not return the padding.
    qToBigEndian<quint32>(quint32(data.size()), buffer.data() + 4);
    memcpy(buffer.data() + 8, data.constData(), size_t(data.size()));
    // The memo is written before the header's pointer, so if this fails the header still names its
    // old free block.
    if (!memo.seek(block * blockSize) || memo.write(buffer) != buffer.size())
        return QVariant();
    // The header's next free block follows the file's end, so that a FoxPro
    // program appending after us does not write over this memo.
    char next[4];
    qToBigEndian<quint32>(quint32(block + blocks), next);
    if (!memo.seek(0) || memo.write(next, 4) != 4)
        return QVariant();
    memo.close();
    return QVariant(uint(block));
}

QVariant QDbfTable::writeFptFileMemoString(const QString &text) const
{
    // Empty text takes no block: the null result, stored in a Memo field, means no memo.
    if (text.isEmpty())
        return QVariant();
    // The same choice of codec as in the reading functions; text comes back unchanged only if the
    // memo codec is the same at both times.
    if (QTextCodec *codec = memoCodec())
        return writeFptFileMemoData(codec->fromUnicode(text));
    return writeFptFileMemoData(text.toLocal8Bit());
}

} // namespace QDbf
