#include "csvmodel.h"

#include "csvtext.h"
#include "filewriter.h"

#include <QFileInfo>
#include <QIODevice>
#include <QTextCodec>

namespace {

QTextCodec *utf8()
{
    static QTextCodec *codec = QTextCodec::codecForName("utf-8");
    return codec;
}

// One line of a UTF-8 text: a byte-order mark is dropped at the start of
// the text only (Qt's codec drops one at the start of every piece it is
// given, a line that begins inside a quoted value included).
QString fromUtf8Line(const QByteArray &bytes, bool first)
{
    QTextCodec::ConverterState state(first ? QTextCodec::DefaultConversion : QTextCodec::IgnoreHeader);
    QString text = utf8()->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.remainingChars > 0)
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

} // namespace

namespace csv {

// A value as given: enclosed only where a reader would part it otherwise
// (the text separator, a line break, the value separator, also one that
// begins inside the value, a leading byte-order mark), and never with an
// empty text separator. Unlike the exports meant for a spreadsheet, a value
// starting with "=", "+", "-" or "@" is data here and stays as it is.
namespace {

// Whether a reader would part the value at a separator or a line break.
bool partedByReader(const QString &value, const QString &separator)
{
    return (!separator.isEmpty() && (value + separator).indexOf(separator) < value.size())
           || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
}

} // namespace

QString dataCell(const QString &value, const QString &separator, const QString &textSeparator)
{
    if (textSeparator.isEmpty())
        return value;
    const bool enclosed = partedByReader(value, separator) || value.contains(textSeparator)
                          || value.startsWith(QChar(0xFEFF));
    if (!enclosed)
        return value;
    // The platform's readers take back one apostrophe in front of a formula
    // start of an enclosed value (the spreadsheet exports' guard): such a
    // value keeps its own under a second one.
    QString inner = CsvText::restore(value) != value ? QLatin1Char('\'') + value : value;
    inner.replace(textSeparator, textSeparator + textSeparator);
    return textSeparator + inner + textSeparator;
}

QString dataLine(const QStringList &values, const QString &separator, const QString &textSeparator)
{
    // A row of one empty value is no empty line, which every reader skips.
    if (values.size() == 1 && values.first().isEmpty())
        return textSeparator.repeated(2);
    QStringList cells;
    cells.reserve(values.size());
    for (const QString &value : values)
        cells << dataCell(value, separator, textSeparator);
    return cells.join(separator);
}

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

QByteArray detectLineBreak(QIODevice *device, const QString &textSeparator)
{
    const QByteArray head = device->peek(64 * 1024);
    // The first line ending outside a quoted value (a title of several
    // lines is no line ending of the file), by the parity of the text
    // separators before it.
    const QByteArray quote = textSeparator.toUtf8();
    bool inside = false;
    for (int i = 0; i < head.size(); ++i) {
        const char c = head.at(i);
        if (!quote.isEmpty() && c == quote.at(0) && head.mid(i, quote.size()) == quote) {
            inside = !inside;
            i += quote.size() - 1;
        } else if (!inside && c == '\r') {
            return i + 1 < head.size() && head.at(i + 1) == '\n' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\r");
        } else if (!inside && c == '\n') {
            return QByteArrayLiteral("\n");
        }
    }
    // None outside: the first line ending there is.
    const int lf = head.indexOf('\n');
    const int cr = head.indexOf('\r');
    if (lf > 0 && cr == lf - 1)
        return QByteArrayLiteral("\r\n");
    if (cr >= 0 && (lf < 0 || cr < lf))
        return QByteArrayLiteral("\r");
    return QByteArrayLiteral("\n");
}

namespace {

// Appends one physical line to bytes: up to and with the next end byte, or
// what is left of the device. Past limit bytes in bytes (limit < 0: none)
// it stops short and answers false, the rest of the line left unread, so
// that an endless line costs no more than the limit.
bool appendLine(QIODevice *device, char end, qint64 limit, QByteArray *bytes)
{
    if (end == '\n') {
        char chunk[16 * 1024];
        for (;;) {
            const qint64 read = device->readLine(chunk, sizeof chunk);
            if (read <= 0)
                return true;
            bytes->append(chunk, int(read));
            if (chunk[read - 1] == '\n')
                return true;
            if (limit >= 0 && bytes->size() > limit)
                return false;
        }
    }
    // Lines that end with a bare CR: read up to and with the CR.
    for (;;) {
        const QByteArray chunk = device->peek(64 * 1024);
        if (chunk.isEmpty())
            return true;
        const int cr = chunk.indexOf(end);
        const int take = cr < 0 ? chunk.size() : cr + 1;
        bytes->append(device->read(take));
        if (cr >= 0)
            return true;
        if (limit >= 0 && bytes->size() > limit)
            return false;
    }
}

} // namespace

QString recordTooLongMessage(int line)
{
    return QStringLiteral("Запись, начатая в строке %1 файла, длиннее %2 байт: файл не читается.")
        .arg(line)
        .arg(MaxRecordBytes);
}

QString recordTooManyValuesMessage(int line)
{
    return QStringLiteral("В записи, начатой в строке %1 файла, больше %2 значений: файл не читается.")
        .arg(line)
        .arg(MaxRecordValues);
}

QByteArray readPhysicalLine(QIODevice *device, const QByteArray &terminator)
{
    QByteArray bytes;
    appendLine(device, terminator == "\r" ? '\r' : '\n', -1, &bytes);
    return bytes;
}

QByteArray readRecordBytes(QIODevice *device, const QByteArray &terminator, QByteArray *ending)
{
    return readRecordBytes(device, terminator, -1, nullptr, ending);
}

QByteArray readRecordBytes(QIODevice *device, const QByteArray &terminator, qint64 limit, bool *tooLong,
                           QByteArray *ending)
{
    QByteArray bytes;
    bool within = true;
    if (terminator == "\r") {
        within = appendLine(device, '\r', limit, &bytes);
    } else {
        within = appendLine(device, '\n', limit, &bytes);
        if (!terminator.isEmpty()) {
            while (within && !device->atEnd() && !bytes.endsWith(terminator))
                within = appendLine(device, '\n', limit, &bytes);
        }
    }
    if (within && limit >= 0 && bytes.size() > limit)
        within = false;
    if (tooLong)
        *tooLong = !within;
    if (!within) {
        if (ending)
            ending->clear();
        return QByteArray();
    }
    // What ends the line is kept for a quoted value that goes on past it.
    int cut = 0;
    if (terminator != "\r" && bytes.endsWith('\n'))
        ++cut;
    if (bytes.size() > cut && bytes.at(bytes.size() - cut - 1) == '\r')
        ++cut;
    if (ending)
        *ending = bytes.right(cut);
    bytes.chop(cut);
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
    open = false;
    full = false;
    fed = 0;
    opened = 0;
}

// The next separator at from or after it (-1 when none).
int RecordSplitter::nextSeparator(const QString &text, int from) const
{
    return separator.isEmpty() ? -1 : text.indexOf(separator, from);
}

// A record is read as Python's csv module and the spreadsheet programs read
// one, left to right: a value that begins with the text separator runs to
// the first text separator not doubled (doubled ones stand for one), and
// what follows that one up to the separator belongs to the value as it
// stands; any other value runs to the next separator. A separator is
// looked for from the start of a value only, so a value the writer quoted
// is never cut. A quoted value open at the end of the record takes the line
// break that ended it and goes on in the next record.
bool RecordSplitter::feed(const QString &text, const QString &lineEnd)
{
    ++fed;
    // An empty separator parts between characters, as QString::split does.
    if (separator.isEmpty() && !open) {
        if (valueLimit > 0 && values.size() + text.size() + 2 > valueLimit) {
            full = true;
            return true;
        }
        values += text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
        return true;
    }
    // One value more than the limit is the row given as full.
    const auto room = [this]() {
        if (valueLimit > 0 && values.size() >= valueLimit)
            full = true;
        return !full;
    };
    const int size = text.size();
    int at = 0;
    for (;;) {
        if (!open) {
            // The start of a value.
            if (quote.isEmpty() || !text.midRef(at).startsWith(quote)) {
                if (!room())
                    return true;
                const int end = nextSeparator(text, at);
                if (end < 0) {
                    values << text.mid(at);
                    return true;
                }
                values << text.mid(at, end - at);
                at = end + separator.size();
                continue;
            }
            at += quote.size();
            buffer.clear();
            open = true;
            opened = fed;
        }
        // Inside a quoted value.
        const int close = text.indexOf(quote, at);
        if (close < 0) {
            buffer += text.midRef(at);
            buffer += lineEnd;
            return false;
        }
        buffer += text.midRef(at, close - at);
        at = close + quote.size();
        if (text.midRef(at).startsWith(quote)) {
            buffer += quote;
            at += quote.size();
            continue;
        }
        open = false;
        if (!room())
            return true;
        // The writers' neutralising apostrophe is theirs to take back.
        QString value = CsvText::restore(buffer);
        buffer.clear();
        const int end = nextSeparator(text, at);
        value += text.midRef(at, (end < 0 ? size : end) - at);
        values << value;
        if (end < 0)
            return true;
        at = end + separator.size();
    }
}

QStringList splitHeader(const QString &header, const QString &separator, const QString &textSeparator)
{
    RecordSplitter splitter(separator, textSeparator);
    splitter.start();
    // One line: a text separator left open in it is taken as text, the line
    // split at every separator.
    if (!splitter.feed(header))
        return header.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    return splitter.row();
}

RecordReader::RecordReader(QIODevice *device, const QString &separator, const QString &textSeparator,
                           const QByteArray &encoding)
    : device(device), splitter(tabAware(separator), tabAware(textSeparator)), decoder(encoding)
{
    if (!decoder.isKnown()) {
        error = unknownEncodingMessage(encoding);
        stopped = true;
        return;
    }
    if (device)
        terminator = detectLineBreak(device, tabAware(textSeparator));
    else
        stopped = true;
}

bool RecordReader::next(QStringList *values)
{
    if (stopped)
        return false;
    // The first line that is not text of the encoding is told; the rest is
    // read all the same, for the callers that only look.
    auto decode = [&](const QByteArray &bytes) {
        QString text = decoder.decode(bytes);
        if (decoder.lastHadInvalid() && error.isEmpty())
            error = wrongEncodingMessage(decoder.encodingName(), line);
        return text;
    };
    splitter.start();
    splitter.setValueLimit(MaxRecordValues);
    // The bytes of the record so far, its lines together.
    qint64 taken = 0;
    while (!device->atEnd()) {
        QByteArray ending;
        bool tooLong = false;
        const QByteArray bytes = readRecordBytes(device, terminator, MaxRecordBytes - taken, &tooLong, &ending);
        ++line;
        if (!splitter.isOpen())
            startLine = line;
        if (tooLong) {
            // The rest of the record is not read: nothing after it is.
            error = recordTooLongMessage(startLine);
            stopped = true;
            return false;
        }
        taken += bytes.size() + ending.size();
        const QString text = decode(bytes);
        if (text.isEmpty() && !splitter.isOpen()) {
            taken = 0;
            continue;
        }
        if (splitter.feed(text, QString::fromLatin1(ending))) {
            if (splitter.isFull()) {
                error = recordTooManyValuesMessage(startLine);
                stopped = true;
                return false;
            }
            *values = splitter.row();
            return true;
        }
    }
    // A text separator never closed would swallow every later row.
    if (splitter.isOpen() && error.isEmpty())
        error = unclosedQuoteMessage(startLine + splitter.openedInRecord() - 1);
    stopped = true;
    return false;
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
    separator = csv::tabAware(separator);
    textSeparator = csv::tabAware(textSeparator);
    // The header is the first record, split, unquoted and continued over
    // line breaks in a quoted title as every record is.
    csv::RecordReader reader(device, separator, textSeparator, encoding);
    QStringList values;
    if (reader.next(&values)) {
        columns = values;
        while (reader.next(&values)) {
            if (!countRowsOnly)
                rows << values;
            ++rowCount;
        }
    }
    error = reader.errorString();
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
    stopped = false;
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
        lineBreak = csv::detectLineBreak(device.data(), textSeparator);
    // The first record, over the line breaks of a quoted title too.
    columns = getNextRow();
    while (columns.isEmpty() && error.isEmpty() && !device->atEnd())
        columns = getNextRow();
    return 0;
}

QStringList CsvModelStreamReader::getNextRow() const
{
    if (!device || stopped)
        return QStringList();
    QByteArray ending;
    bool tooLong = false;
    QByteArray bytes = csv::readRecordBytes(device.data(), lineBreak, csv::MaxRecordBytes, &tooLong, &ending);
    const int rowStart = ++line;
    const auto refuse = [&](const QString &message) {
        error = message;
        stopped = true;
        return QStringList();
    };
    if (tooLong)
        return refuse(csv::recordTooLongMessage(rowStart));
    qint64 taken = bytes.size() + ending.size();
    QString text = fromUtf8Line(bytes, rowStart == 1);
    if (text.isEmpty())
        return QStringList();
    csv::RecordSplitter splitter(separator, textSeparator);
    splitter.start();
    splitter.setValueLimit(csv::MaxRecordValues);
    while (!splitter.feed(text, QString::fromLatin1(ending))) {
        if (device->atEnd())
            return refuse(csv::unclosedQuoteMessage(rowStart + splitter.openedInRecord() - 1));
        bytes = csv::readRecordBytes(device.data(), lineBreak, csv::MaxRecordBytes - taken, &tooLong, &ending);
        ++line;
        if (tooLong)
            return refuse(csv::recordTooLongMessage(rowStart));
        taken += bytes.size() + ending.size();
        text = fromUtf8Line(bytes, false);
    }
    if (splitter.isFull())
        return refuse(csv::recordTooManyValuesMessage(rowStart));
    return splitter.row();
}

bool CsvModelStreamReader::atEnd() const
{
    return !device || stopped || device->atEnd();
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
    lineBreak = csv::detectLineBreak(device, csv::tabAware(textSeparator));
    mode = lineBreak == "\r\n" ? 1 : lineBreak == "\r" ? 3 : 2;
}

bool CsvStreamReader::atEnd() const
{
    return !device || stopped || device->atEnd();
}

QStringList CsvStreamReader::readRow()
{
    if (!device || stopped || device->atEnd())
        return QStringList();
    splitter.start();
    splitter.setValueLimit(csv::MaxRecordValues);
    int rowStart = 0;
    qint64 taken = 0;
    for (;;) {
        QByteArray ending;
        bool tooLong = false;
        const QByteArray bytes =
            csv::readRecordBytes(device, lineBreak, csv::MaxRecordBytes - taken, &tooLong, &ending);
        ++line;
        if (!splitter.isOpen())
            rowStart = line;
        if (tooLong) {
            error = csv::recordTooLongMessage(rowStart);
            stopped = true;
            return QStringList();
        }
        taken += bytes.size() + ending.size();
        const QString text = fromUtf8Line(bytes, line == 1);
        if (text.isEmpty() && !splitter.isOpen()) {
            taken = 0;
            if (device->atEnd())
                return splitter.row();
            continue;
        }
        if (splitter.feed(text, QString::fromLatin1(ending))) {
            if (splitter.isFull()) {
                error = csv::recordTooManyValuesMessage(rowStart);
                stopped = true;
                return QStringList();
            }
            return splitter.row();
        }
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
    : file(fileName), target(fileName), separator(csv::tabAware(separator)),
      textSeparator(csv::tabAware(textSeparator)), codec(utf8()), lineBreak(lineBreak)
{
}

CsvModelStreamWriter::CsvModelStreamWriter(const CsvModelStreamWriter &other)
    : file(other.target), target(other.target), headers(other.headers), values(other.values), separator(other.separator),
      textSeparator(other.textSeparator), codec(other.codec), lineBreak(other.lineBreak)
{
}

CsvModelStreamWriter &CsvModelStreamWriter::operator=(const CsvModelStreamWriter &other)
{
    if (this == &other)
        return *this;
    close();
    target = other.target;
    file.setFileName(target);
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
        close();
    refused.clear();
    beside.reset(new FileBeside(target));
    if (!beside->reserve()) {
        refuse(beside->reason());
        beside.reset();
        return false;
    }
    file.setFileName(beside->path());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    refuse(file.errorString());
    beside.reset();
    return false;
}

namespace {

// The system's reason for a refused write: Qt tells none ("Unknown error")
// for one the system took in part, the rest offered once more brings it.
QString refusalReason(QFileDevice &file)
{
    QString reason = file.errorString();
    if (file.isOpen() && (reason.isEmpty() || reason == QLatin1String("Unknown error"))) {
        file.flush();
        reason = file.errorString();
    }
    return reason;
}

} // namespace

bool CsvModelStreamWriter::refuse(const QString &reason)
{
    if (refused.isEmpty())
        refused = QStringLiteral("Не удалось записать файл «%1»: %2")
                      .arg(target, reason.isEmpty() || reason == QLatin1String("Unknown error")
                                                ? QStringLiteral("ошибка записи")
                                                : reason);
    return false;
}

bool CsvModelStreamWriter::flush()
{
    if (hasError())
        return false;
    if (!file.isOpen())
        return true;
    return (file.error() == QFileDevice::NoError && file.flush()) || refuse(refusalReason(file));
}

bool CsvModelStreamWriter::close()
{
    if (!file.isOpen())
        return !hasError();
    bool whole = flush();
    file.close();
    if (whole && file.error() != QFileDevice::NoError)
        whole = refuse(file.errorString());
    if (beside) {
        // Put in place once whole; else dropped, and a file it was to
        // replace stays as it was.
        if (whole && !beside->finish(0))
            whole = refuse(beside->reason());
        if (!whole)
            beside->discard();
        beside.reset();
        file.setFileName(target);
        return whole;
    }
    if (!whole) {
        // What the system took in part is no CSV file: nothing is left
        // under the name (a device such as /dev/full stays).
        const QString real = QFileInfo(file.fileName()).canonicalFilePath();
        if (!real.isEmpty() && QFileInfo(real).isFile())
            QFile::remove(real);
    }
    return whole;
}

bool CsvModelStreamWriter::writeLine(const QString &text)
{
    if (!file.isOpen() || hasError())
        return false;
    QByteArray bytes = codec->fromUnicode(text);
    bytes += lineBreak;
    return file.write(bytes) == bytes.size() || refuse(refusalReason(file));
}

bool CsvModelStreamWriter::writeHeaders(const QStringList &headers)
{
    this->headers = headers;
    if (refuseWhatCannotBeHeld(headers))
        return false;
    return !hasError() && writeLine(formatLine(headers));
}

QString CsvModelStreamWriter::formatLine(const QStringList &list) const
{
    return csv::dataLine(list, separator, textSeparator);
}

// Without a text separator nothing is enclosed, so a value holding the
// separator or a line break would be read back as other values or rows,
// and a line of one empty value is an empty line every reader skips: such
// a line is refused (the file with it), not written wrong.
bool CsvModelStreamWriter::refuseWhatCannotBeHeld(const QStringList &list)
{
    if (!textSeparator.isEmpty() || !file.isOpen() || hasError())
        return false;
    if (list.size() == 1 && list.first().isEmpty()) {
        refuse(QStringLiteral("строка из одного пустого значения без разделителя текста была бы пустой строкой"));
        return true;
    }
    for (const QString &value : list) {
        if (csv::partedByReader(value, separator)) {
            refuse(QStringLiteral("значение «%1» содержит разделитель значений или перевод строки, "
                                  "а разделитель текста не задан")
                       .arg(value.left(80)));
            return true;
        }
    }
    return false;
}

bool CsvModelStreamWriter::writeValues(const QStringList &list)
{
    if (refuseWhatCannotBeHeld(list))
        return false;
    return !hasError() && writeLine(formatLine(list));
}

bool CsvModelStreamWriter::writeValues()
{
    QStringList list;
    list.reserve(headers.size());
    for (const QString &name : qAsConst(headers))
        list << values.value(name);
    values.clear();
    return writeValues(list);
}
