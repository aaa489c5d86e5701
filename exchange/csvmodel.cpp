#include "csvmodel.h"

#include "csvtext.h"

#include <QIODevice>
#include <QTextCodec>

namespace {

QTextCodec *utf8()
{
    static QTextCodec *codec = QTextCodec::codecForName("utf-8");
    return codec;
}

// Overlapping occurrences of needle in text.
int countOverlapping(const QString &text, const QString &needle)
{
    if (needle.size() == 1)
        return text.count(needle.at(0));
    int count = 0;
    for (int at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1))
        ++count;
    return count;
}

// Overlapping occurrences of needle in text that start at from or later.
int countFrom(const QString &text, const QString &needle, int from)
{
    if (needle.size() == 1)
        return text.midRef(from).count(needle.at(0));
    int count = 0;
    for (int at = text.indexOf(needle, from); at >= 0; at = text.indexOf(needle, at + 1))
        ++count;
    return count;
}

} // namespace

namespace csv {

QString tabAware(const QString &separator)
{
    return separator == QLatin1String("\\t") ? QStringLiteral("\t") : separator;
}

QString unclosedQuoteMessage(int line)
{
    return QStringLiteral("Не закрыт разделитель текста (кавычка), открытый в строке %1").arg(line);
}

TextDecoder::TextDecoder(const QByteArray &encoding)
{
    const QByteArray name = encoding.trimmed();
    codec = name.isEmpty() ? utf8() : QTextCodec::codecForName(name);
    if (!codec) {
        known = false;
        codec = utf8();
    }
}

QByteArray TextDecoder::encodingName() const
{
    return codec->name();
}

QString TextDecoder::decode(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    int size = bytes.size();
    if (!started) {
        started = true;
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            codec = utf8();
            data += 3;
            size -= 3;
        }
    }
    // A mark later in the text is a character of it, not a header.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(data, size, &state);
    lastInvalid = state.invalidChars > 0 || state.remainingChars > 0;
    return text;
}

QString wrongEncodingMessage(const QByteArray &encoding, int line)
{
    return QStringLiteral("Строка %1 файла не является текстом в кодировке %2: выберите кодировку файла "
                          "(UTF-8 или windows-1251).")
        .arg(line)
        .arg(QString::fromLatin1(encoding));
}

QString unknownEncodingMessage(const QByteArray &encoding)
{
    return QStringLiteral("Неизвестная кодировка файла: %1.").arg(QString::fromLatin1(encoding));
}

QByteArray detectLineBreak(QIODevice *device)
{
    const QByteArray head = device->peek(64 * 1024);
    const int lf = head.indexOf('\n');
    const int cr = head.indexOf('\r');
    if (lf > 0 && cr == lf - 1)
        return QByteArrayLiteral("\r\n");
    if (cr >= 0 && (lf < 0 || cr < lf))
        return QByteArrayLiteral("\r");
    return QByteArrayLiteral("\n");
}

QByteArray readPhysicalLine(QIODevice *device, const QByteArray &terminator)
{
    if (terminator != "\r")
        return device->readLine();
    // Lines that end with a bare CR: read up to and with the CR.
    QByteArray bytes;
    for (;;) {
        const QByteArray chunk = device->peek(64 * 1024);
        if (chunk.isEmpty())
            return bytes;
        const int cr = chunk.indexOf('\r');
        const int take = cr < 0 ? chunk.size() : cr + 1;
        bytes += device->read(take);
        if (cr >= 0)
            return bytes;
    }
}

QByteArray readRecordBytes(QIODevice *device, const QByteArray &terminator)
{
    if (terminator == "\r") {
        QByteArray bytes = readPhysicalLine(device, terminator);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        return bytes;
    }
    QByteArray bytes = device->readLine();
    if (!terminator.isEmpty()) {
        while (!device->atEnd() && !bytes.endsWith(terminator))
            bytes += device->readLine();
    }
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return bytes;
}

RecordSplitter::RecordSplitter(const QString &separator, const QString &textSeparator)
    : separator(separator), quote(textSeparator)
{
}

void RecordSplitter::start()
{
    values.clear();
    buffer.clear();
    bufferQuotes = 0;
    open = false;
    fed = 0;
    opened = 0;
}

bool RecordSplitter::complete(const QString &value) const
{
    return value.endsWith(quote) && countOverlapping(value, quote) % 2 == 0;
}

// The open value grows part by part; its text separators are counted as it
// grows (an occurrence may straddle the joint), so that a long quoted value
// costs its length and not its length squared.
void RecordSplitter::begin(const QString &part)
{
    buffer = part;
    bufferQuotes = countOverlapping(part, quote);
}

void RecordSplitter::append(const QString &text)
{
    const int from = qMax(0, buffer.size() - quote.size() + 1);
    buffer += text;
    bufferQuotes += countFrom(buffer, quote, from);
}

bool RecordSplitter::bufferComplete() const
{
    return bufferQuotes % 2 == 0 && buffer.endsWith(quote);
}

QString RecordSplitter::unquote(const QString &value) const
{
    QString inner = value.mid(quote.size(), value.size() - 2 * quote.size());
    if (inner.contains(quote))
        inner.replace(quote + quote, quote);
    // The writers' neutralising apostrophe is theirs to take back.
    return CsvText::restore(inner);
}

bool RecordSplitter::feed(const QString &text)
{
    ++fed;
    // No text separator anywhere in a new record: the parts are the values.
    if (quote.isEmpty() || (!open && !text.contains(quote))) {
        values += text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
        open = false;
        return true;
    }
    const QStringList parts = text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    int index = 0;
    if (open) {
        append(parts.at(index++));
        while (!bufferComplete()) {
            if (index >= parts.size()) {
                append(QStringLiteral("\n"));
                return false;
            }
            append(separator);
            append(parts.at(index++));
        }
        values << unquote(buffer);
        buffer.clear();
        open = false;
    }
    while (index < parts.size()) {
        const QString &part = parts.at(index++);
        if (!part.startsWith(quote)) {
            values << part;
            continue;
        }
        if (complete(part)) { // a quoted value without a separator inside
            values << unquote(part);
            continue;
        }
        begin(part);
        while (!bufferComplete()) {
            if (index >= parts.size()) {
                append(QStringLiteral("\n"));
                open = true;
                opened = fed;
                return false;
            }
            append(separator);
            append(parts.at(index++));
        }
        values << unquote(buffer);
        buffer.clear();
    }
    return true;
}

QStringList splitHeader(const QString &header, const QString &separator, const QString &textSeparator)
{
    RecordSplitter splitter(separator, textSeparator);
    splitter.start();
    // A header is one line: a text separator left open in it is taken as
    // text, as headers were always read.
    if (!splitter.feed(header))
        return header.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    return splitter.row();
}

} // namespace csv

// ---- CsvModel ------------------------------------------------------------------

CsvModel::CsvModel() = default;

CsvModel::CsvModel(const QString &fileName, bool countRowsOnly, const QString &separator,
                   const QString &textSeparator)
    : separator(separator), textSeparator(textSeparator)
{
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
        load(&file, countRowsOnly);
}

CsvModel::CsvModel(QIODevice *device, bool countRowsOnly, const QString &separator, const QString &textSeparator)
    : separator(separator), textSeparator(textSeparator)
{
    load(device, countRowsOnly);
}

CsvModel::CsvModel(const QString &fileName, bool countRowsOnly, const QString &separator,
                   const QString &textSeparator, const QByteArray &encoding)
    : separator(separator), textSeparator(textSeparator)
{
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
        load(&file, countRowsOnly, encoding);
}

CsvModel::CsvModel(CsvModel &&other) noexcept
    : rowCount(other.rowCount), separator(std::move(other.separator)),
      textSeparator(std::move(other.textSeparator)), columns(std::move(other.columns)), rows(std::move(other.rows)),
      error(std::move(other.error))
{
    other.columns.clear();
    other.rows.clear();
}

CsvModel &CsvModel::operator=(CsvModel &&other) noexcept
{
    rowCount = other.rowCount;
    separator = std::move(other.separator);
    textSeparator = std::move(other.textSeparator);
    columns = std::move(other.columns);
    rows = std::move(other.rows);
    error = std::move(other.error);
    other.columns.clear();
    other.rows.clear();
    return *this;
}

QStringList CsvModel::getValues(int row) const
{
    if (row < 0 || row >= rows.size())
        return QStringList();
    return rows.at(row);
}

QString CsvModel::getValue(int row, int column) const
{
    if (row < 0 || column < 0 || column >= columns.size() || row >= rows.size())
        return QString();
    const QStringList &values = rows.at(row);
    return column < values.size() ? values.at(column) : QString();
}

QString CsvModel::getValue(const QString &columnName, int row) const
{
    const int column = columns.indexOf(columnName);
    return column < 0 ? QString() : getValue(row, column);
}

void CsvModel::clear()
{
    rows.clear();
    columns.clear();
    rowCount = 0;
}

void CsvModel::load(QIODevice *device, bool countRowsOnly, const QByteArray &encoding)
{
    if (!device)
        return;
    error.clear();
    csv::TextDecoder decoder(encoding);
    if (!decoder.isKnown()) {
        error = csv::unknownEncodingMessage(encoding);
        return;
    }
    // The first line that is not text of the encoding is told (the rest is
    // read all the same, for the callers that only look).
    auto decode = [&](const QByteArray &bytes, int line) {
        QString text = decoder.decode(bytes);
        if (decoder.lastHadInvalid() && error.isEmpty())
            error = csv::wrongEncodingMessage(decoder.encodingName(), line);
        return text;
    };
    const QByteArray terminator = csv::detectLineBreak(device);
    QString header;
    int line = 0;
    while (header.isEmpty() && !device->atEnd()) {
        ++line;
        header = decode(csv::readPhysicalLine(device, terminator), line);
        header.remove(QLatin1Char('\n'));
        header.remove(QLatin1Char('\r'));
    }
    separator = csv::tabAware(separator);
    textSeparator = csv::tabAware(textSeparator);
    columns = csv::splitHeader(header, separator, textSeparator);

    csv::RecordSplitter splitter(separator, textSeparator);
    splitter.start();
    int rowStart = 0;
    while (!device->atEnd()) {
        ++line;
        const QString text = decode(csv::readRecordBytes(device, terminator), line);
        if (text.isEmpty() && !splitter.isOpen())
            continue;
        if (!splitter.isOpen())
            rowStart = line;
        if (!splitter.feed(text))
            continue;
        if (!countRowsOnly)
            rows << splitter.row();
        ++rowCount;
        splitter.start();
    }
    // A text separator never closed would swallow every later row.
    if (splitter.isOpen() && error.isEmpty())
        error = csv::unclosedQuoteMessage(rowStart + splitter.openedInRecord() - 1);
}

// ---- CsvModelStreamReader ----------------------------------------------------------

CsvModelStreamReader::~CsvModelStreamReader()
{
    close();
}

int CsvModelStreamReader::open(const QString &fileName, const QString &separator, const QString &textSeparator,
                               bool hasHeader)
{
    auto *file = new QFile(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return 1;
    }
    return open(file, separator, textSeparator, hasHeader);
}

int CsvModelStreamReader::open(QIODevice *device, const QString &separator, const QString &textSeparator,
                               bool hasHeader)
{
    this->device.reset(device);
    if (!device)
        return 2;
    this->separator = csv::tabAware(separator);
    this->textSeparator = csv::tabAware(textSeparator);
    this->hasHeader = hasHeader;
    if (hasHeader) {
        const int result = readHeader();
        if (result > 0)
            return result;
    }
    return 0;
}

int CsvModelStreamReader::readHeader()
{
    if (lineBreak.isEmpty())
        lineBreak = csv::detectLineBreak(device.data());
    QString header;
    while (header.isEmpty() && !device->atEnd()) {
        header = utf8()->toUnicode(csv::readPhysicalLine(device.data(), lineBreak));
        ++line;
        header.remove(QLatin1Char('\n'));
        header.remove(QLatin1Char('\r'));
    }
    columns = csv::splitHeader(header, separator, textSeparator);
    return 0;
}

QStringList CsvModelStreamReader::getNextRow() const
{
    if (!device)
        return QStringList();
    QString text = utf8()->toUnicode(csv::readRecordBytes(device.data(), lineBreak));
    const int rowStart = ++line;
    if (text.isEmpty())
        return QStringList();
    csv::RecordSplitter splitter(separator, textSeparator);
    splitter.start();
    while (!splitter.feed(text)) {
        if (device->atEnd()) {
            error = csv::unclosedQuoteMessage(rowStart + splitter.openedInRecord() - 1);
            return QStringList();
        }
        text = utf8()->toUnicode(csv::readRecordBytes(device.data(), lineBreak));
        ++line;
    }
    return splitter.row();
}

bool CsvModelStreamReader::atEnd() const
{
    return !device || device->atEnd();
}

void CsvModelStreamReader::close()
{
    // The device goes with its last holder (a copy may still read it); QFile
    // closes itself when it is deleted.
    device.reset();
    columns.clear();
}

// ---- CsvStreamReader ------------------------------------------------------------------

CsvStreamReader::CsvStreamReader(QIODevice *device, const QString &separator, const QString &textSeparator,
                                 int lineEndMode)
    : device(device), splitter(csv::tabAware(separator), csv::tabAware(textSeparator)), mode(lineEndMode)
{
    switch (lineEndMode) {
    case 1: lineBreak = "\r\n"; break;
    case 2: lineBreak = "\n"; break;
    case 3: lineBreak = "\r"; break;
    default: break;
    }
    if (lineEndMode != 0 || !device || device->atEnd())
        return;
    lineBreak = csv::detectLineBreak(device);
    mode = lineBreak == "\r\n" ? 1 : lineBreak == "\r" ? 3 : 2;
}

bool CsvStreamReader::atEnd() const
{
    return !device || device->atEnd();
}

QStringList CsvStreamReader::readRow()
{
    if (!device || device->atEnd())
        return QStringList();
    splitter.start();
    int rowStart = 0;
    for (;;) {
        const QString text = utf8()->toUnicode(csv::readRecordBytes(device, lineBreak));
        ++line;
        if (text.isEmpty() && !splitter.isOpen()) {
            if (device->atEnd())
                return splitter.row();
            continue;
        }
        if (!splitter.isOpen())
            rowStart = line;
        if (splitter.feed(text))
            return splitter.row();
        if (device->atEnd()) {
            // A text separator never closed would swallow every later row.
            error = csv::unclosedQuoteMessage(rowStart + splitter.openedInRecord() - 1);
            return QStringList();
        }
    }
}

// ---- CsvModelStreamWriter ----------------------------------------------------------------

CsvModelStreamWriter::CsvModelStreamWriter()
    : separator(QStringLiteral(";")), textSeparator(QStringLiteral("\"")), codec(utf8()), lineBreak("\r\n")
{
}

CsvModelStreamWriter::CsvModelStreamWriter(const QString &fileName, const QString &separator,
                                           const QString &textSeparator, const QByteArray &lineBreak)
    : file(fileName), separator(csv::tabAware(separator)), textSeparator(csv::tabAware(textSeparator)), codec(utf8()),
      lineBreak(lineBreak)
{
}

CsvModelStreamWriter::CsvModelStreamWriter(const CsvModelStreamWriter &other)
    : file(other.file.fileName()), headers(other.headers), values(other.values), separator(other.separator),
      textSeparator(other.textSeparator), codec(other.codec), lineBreak(other.lineBreak)
{
}

CsvModelStreamWriter &CsvModelStreamWriter::operator=(const CsvModelStreamWriter &other)
{
    if (this == &other)
        return *this;
    close();
    file.setFileName(other.file.fileName());
    headers = other.headers;
    values = other.values;
    separator = other.separator;
    textSeparator = other.textSeparator;
    codec = other.codec;
    lineBreak = other.lineBreak;
    return *this;
}

CsvModelStreamWriter::~CsvModelStreamWriter()
{
    close();
}

bool CsvModelStreamWriter::open()
{
    // A blank separator is refused, except that tabs are separators.
    QString rest = separator;
    rest.remove(QLatin1Char('\t'));
    if (separator.isEmpty() || (rest.trimmed().isEmpty() && !separator.contains(QLatin1Char('\t'))))
        return false;
    if (file.isOpen())
        file.close();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void CsvModelStreamWriter::close()
{
    if (file.isOpen()) {
        file.flush();
        file.close();
    }
}

void CsvModelStreamWriter::writeLine(const QString &text)
{
    if (!file.isOpen())
        return;
    QByteArray bytes = codec->fromUnicode(text);
    bytes += lineBreak;
    file.write(bytes);
}

void CsvModelStreamWriter::writeHeaders(const QStringList &headers)
{
    this->headers = headers;
    writeLine(formatLine(headers));
}

QString CsvModelStreamWriter::formatLine(const QStringList &list) const
{
    return CsvText::line(list, separator, textSeparator);
}

void CsvModelStreamWriter::writeValues(const QStringList &list)
{
    writeLine(formatLine(list));
}

void CsvModelStreamWriter::writeValues()
{
    QStringList list;
    list.reserve(headers.size());
    for (const QString &name : qAsConst(headers))
        list << values.value(name);
    values.clear();
    writeValues(list);
}
