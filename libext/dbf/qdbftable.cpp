#include "qdbftable.h"

#include <QAtomicPointer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace QDbf {

namespace {

const int kHeaderSize = 32;
const int kDescriptorSize = 32;
const char kFieldTerminator = 0x0D;
const char kEndOfFile = 0x1A;

QTextCodec *g_defaultCodec = nullptr;
QTextCodec *g_defaultMemoCodec = nullptr;

bool isVisualFoxPro(quint8 version)
{
    return version == 0x30 || version == 0x31 || version == 0x32;
}

QByteArray fitRight(const QByteArray &text, int length)
{
    return text.rightJustified(length, ' ', false);
}

// Encodes text for a field of length bytes without cutting a character of a
// multi-byte code page in half.
QByteArray encodeFitting(QTextCodec *codec, QString text, int length)
{
    QByteArray bytes = codec->fromUnicode(text);
    while (bytes.size() > length && !text.isEmpty()) {
        text.chop(1);
        bytes = codec->fromUnicode(text);
    }
    return bytes;
}

} // namespace

struct QDbfTable::Private
{
    QString fileName;
    QFile file;
    OpenMode mode = ReadOnly;
    DbfTableError error = NoError;

    quint8 version = 0;
    quint8 languageDriver = 0;
    QDate lastUpdate;
    quint32 recordCount = 0;
    quint16 headerLength = 0;
    quint16 recordLength = 0;
    QDbfRecord layout;

    int current = -1;
    QDbfRecord currentRecord;

    QTextCodec *codec = nullptr;
    QTextCodec *memoCodec = nullptr;
    // The code page the header's language driver names, looked up once per
    // header read (a look-up by name for every decoded field cost more than
    // the decoding).
    QTextCodec *driverCodec = nullptr;

    bool readHeader();
    bool readRecord(int index);
    QTextCodec *textCodec() const;
    QByteArray encodeRecord(const QDbfRecord &record, bool *ok) const;
    QByteArray encodeField(const QDbfField &field, bool *ok) const;
    QVariant decodeField(const QDbfField &field, const QByteArray &bytes) const;
};

QTextCodec *QDbfTable::Private::textCodec() const
{
    if (codec)
        return codec;
    if (driverCodec)
        return driverCodec;
    return QDbfTable::defaultCodec();
}

bool QDbfTable::Private::readHeader()
{
    file.seek(0);
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() < kHeaderSize)
        return false;
    const uchar *h = reinterpret_cast<const uchar *>(header.constData());
    version = h[0];
    lastUpdate = QDate(1900 + h[1], h[2], h[3]);
    recordCount = qFromLittleEndian<quint32>(h + 4);
    headerLength = qFromLittleEndian<quint16>(h + 8);
    recordLength = qFromLittleEndian<quint16>(h + 10);
    languageDriver = h[29];
    driverCodec = QDbfTable::codecForLanguageDriver(languageDriver);
    if (headerLength < kHeaderSize + 1 || recordLength < 1)
        return false;

    layout = QDbfRecord();
    int offset = 1;
    for (qint64 pos = kHeaderSize; pos + kDescriptorSize <= headerLength; pos += kDescriptorSize) {
        file.seek(pos);
        const QByteArray desc = file.read(kDescriptorSize);
        if (desc.isEmpty() || desc.at(0) == kFieldTerminator)
            break;
        if (desc.size() < kDescriptorSize)
            return false;
        const QByteArray rawName = desc.left(11);
        const int nul = rawName.indexOf('\0');
        const QString name = QString::fromLatin1(nul >= 0 ? rawName.left(nul) : rawName).trimmed();
        const char typeChar = desc.at(11);
        int length = quint8(desc.at(16));
        int precision = quint8(desc.at(17));
        // Character fields longer than 255 bytes keep the high byte of the
        // length in the decimal-count byte.
        if (typeChar == 'C') {
            length += precision * 256;
            precision = 0;
        }
        layout.append(QDbfField(name, QDbfField::typeFromChar(typeChar), typeChar,
                                length, precision, offset));
        offset += length;
    }
    if (offset > recordLength)
        return false;

    // A file cut short holds fewer records than its header counts; walking
    // and appending go by what is really there.
    const qint64 available = (file.size() - headerLength) / recordLength;
    if (available < qint64(recordCount))
        recordCount = quint32(qMax<qint64>(0, available));
    return true;
}

QVariant QDbfTable::Private::decodeField(const QDbfField &field, const QByteArray &bytes) const
{
    switch (field.type()) {
    case QDbfField::Character: {
        QString text = textCodec()->toUnicode(bytes);
        int end = text.size();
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
        if (isVisualFoxPro(version) && field.length() == 4) {
            const quint32 block = qFromLittleEndian<quint32>(bytes.constData());
            return block ? QVariant(block) : QVariant(QVariant::UInt);
        }
        bool ok = false;
        const uint block = bytes.trimmed().toUInt(&ok);
        return ok ? QVariant(block) : QVariant(QVariant::UInt);
    }
    case QDbfField::Undefined:
        break;
    }
    return bytes;
}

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
            const double d = v.toDouble(&converted);
            if (converted && std::isfinite(d))
                text = QByteArray::number(d, 'f', field.precision());
            else
                converted = false;
        }
        // A value that is not a number is stored as no value.
        if (!converted)
            return blank;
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
    case QDbfField::Undefined:
        break;
    }
    // Types the layer does not interpret travel as the raw bytes read.
    QByteArray raw = v.toByteArray();
    raw = raw.left(length);
    return raw.leftJustified(length, field.typeChar() == 'C' ? ' ' : '\0', true);
}

QByteArray QDbfTable::Private::encodeRecord(const QDbfRecord &record, bool *ok) const
{
    QByteArray bytes(recordLength, ' ');
    bytes[0] = record.isDeleted() ? '*' : ' ';
    for (int i = 0; i < layout.count(); ++i) {
        const QDbfField tableField = layout.field(i);
        const QByteArray value = encodeField(record.field(i), ok);
        if (!*ok)
            return QByteArray();
        bytes.replace(tableField.offset(), tableField.length(), value);
    }
    return bytes;
}

bool QDbfTable::Private::readRecord(int index)
{
    if (index < 0 || quint32(index) >= recordCount)
        return false;
    if (!file.seek(qint64(headerLength) + qint64(index) * recordLength))
        return false;
    const QByteArray bytes = file.read(recordLength);
    if (bytes.size() < recordLength) {
        error = FileReadError;
        return false;
    }
    QDbfRecord r = layout;
    r.setRecordIndex(index);
    r.setDeleted(bytes.at(0) == '*');
    for (int i = 0; i < r.count(); ++i) {
        const QDbfField f = r.field(i);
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

bool QDbfTable::open(OpenMode openMode)
{
    close();
    d->error = NoError;
    d->file.setFileName(d->fileName);
    const QIODevice::OpenMode qmode = openMode == ReadWrite ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    if (d->fileName.isEmpty() || !QFileInfo(d->fileName).isFile() || !d->file.open(qmode)) {
        d->error = FileOpenError;
        return false;
    }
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
void QDbfTable::setTextCodec(QTextCodec *codec) { d->codec = codec; }

QTextCodec *QDbfTable::defaultCodec()
{
    return g_defaultCodec ? g_defaultCodec : QTextCodec::codecForLocale();
}

void QDbfTable::setDefaultCodec(QTextCodec *codec) { g_defaultCodec = codec; }

namespace {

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
    if (looked[driver].loadAcquire())
        return codecs[driver].loadAcquire();
    QTextCodec *codec = lookUpLanguageDriver(driver);
    codecs[driver].storeRelease(codec);
    looked[driver].storeRelease(1);
    return codec;
}

QTextCodec *QDbfTable::memoCodec() const
{
    return d->memoCodec ? d->memoCodec : defaultMemoCodec();
}

void QDbfTable::setMemoCodec(QTextCodec *codec) { d->memoCodec = codec; }
QTextCodec *QDbfTable::defaultMemoCodec() { return g_defaultMemoCodec; }
void QDbfTable::setDefaultMemoCodec(QTextCodec *codec) { g_defaultMemoCodec = codec; }

int QDbfTable::size() const { return isOpen() ? int(d->recordCount) : 0; }
int QDbfTable::at() const { return d->current; }

bool QDbfTable::first() { return seek(0); }
bool QDbfTable::last() { return seek(size() - 1); }
bool QDbfTable::next() { return seek(d->current + 1); }
bool QDbfTable::previous() { return seek(d->current - 1); }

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

bool QDbfTable::addRecord(const QDbfRecord &record)
{
    if (!isOpen() || d->mode != ReadWrite) {
        d->error = FileWriteError;
        return false;
    }
    if (record.count() != d->layout.count()) {
        d->error = InvalidTypeError;
        return false;
    }
    for (int i = 0; i < record.count(); ++i) {
        const QDbfField mine = d->layout.field(i);
        const QDbfField theirs = record.field(i);
        if (theirs.name() != mine.name() || theirs.length() != mine.length()
            || theirs.type() != mine.type()) {
            d->error = InvalidTypeError;
            return false;
        }
    }
    bool ok = true;
    const QByteArray bytes = d->encodeRecord(record, &ok);
    if (!ok) {
        d->error = InvalidValueError;
        return false;
    }
    const qint64 pos = qint64(d->headerLength) + qint64(d->recordCount) * d->recordLength;
    if (!d->file.seek(pos) || d->file.write(bytes) != bytes.size()
        || d->file.write(&kEndOfFile, 1) != 1) {
        d->error = FileWriteError;
        return false;
    }
    const QDate today = QDate::currentDate();
    uchar header[8];
    header[0] = uchar(qBound(0, today.year() - 1900, 255));
    header[1] = uchar(today.month());
    header[2] = uchar(today.day());
    qToLittleEndian<quint32>(d->recordCount + 1, header + 3);
    if (!d->file.seek(1) || d->file.write(reinterpret_cast<const char *>(header), 7) != 7
        || !d->file.flush()) {
        d->error = FileWriteError;
        return false;
    }
    ++d->recordCount;
    d->lastUpdate = today;
    d->error = NoError;
    return true;
}

QString QDbfTable::memoFileName() const
{
    const QFileInfo info(d->fileName);
    QString name = info.fileName();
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
    const QString dir = d->fileName.left(d->fileName.size() - info.fileName().size());
    return dir + name;
}

namespace {

// The data of one memo of an open memo file whose block size is known.
QByteArray readMemoBlock(QFile &memo, quint32 blockSize, const QVariant &blockNumber)
{
    bool isNumber = false;
    const qulonglong block = blockNumber.toULongLong(&isNumber);
    if (!isNumber || block == 0 || block > std::numeric_limits<quint32>::max() || blockSize == 0)
        return QByteArray();
    // Both factors come from files and may reach 2^32 each: the product is
    // taken unsigned and must fall inside the file.
    const quint64 offset = quint64(block) * quint64(blockSize);
    if (offset > quint64(memo.size()))
        return QByteArray();
    const qint64 start = qint64(offset);
    if (!memo.seek(start))
        return QByteArray();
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
    if (header.size() < 8)
        return false;
    *blockSize = qFromBigEndian<quint32>(header.constData() + 4);
    return *blockSize != 0;
}

} // namespace

QByteArray QDbfTable::readFptFileMemoData(const QVariant &blockNumber) const
{
    bool isNumber = false;
    const qulonglong block = blockNumber.toULongLong(&isNumber);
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
    const qint64 fileSize = memo.size();
    if (fileSize < blockSize)
        return QVariant(uint(0));
    // Other writers leave the last memo without padding to a whole block;
    // rounding up keeps the new memo from overwriting its tail.
    const qint64 block = (fileSize + blockSize - 1) / blockSize;
    // The memo's eight header bytes and its data, in whole blocks (a block
    // size under eight needs more blocks than the usual size + 2).
    const qint64 needed = (qint64(data.size()) + 8 + blockSize - 1) / blockSize;
    const qint64 blocks = qMax(qint64(data.size()) / blockSize + 2, needed);
    const qint64 end = (block + blocks) * blockSize;
    if (end > qint64(std::numeric_limits<quint32>::max()) + 1
        || blocks * blockSize > std::numeric_limits<int>::max())
        return QVariant();

    QByteArray buffer(int(blocks * blockSize), '\0');
    qToBigEndian<quint32>(1, buffer.data());
    qToBigEndian<quint32>(quint32(data.size()), buffer.data() + 4);
    memcpy(buffer.data() + 8, data.constData(), size_t(data.size()));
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
    if (text.isEmpty())
        return QVariant();
    if (QTextCodec *codec = memoCodec())
        return writeFptFileMemoData(codec->fromUnicode(text));
    return writeFptFileMemoData(text.toLocal8Bit());
}

} // namespace QDbf
