#pragma once

#include "zvexchange_global.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class FileBeside;

class QIODevice;
class QTextCodec;

// The CSV classes of the exchange. Every reader here splits a record the
// same way (csv::RecordSplitter): at every occurrence of the separator, a
// value that begins with the text separator runs on until it ends with it
// and holds an even number of them, loses the outer pair and has its
// doubled text separators undoubled; a quoted value still open at the end
// of a record continues in the next one after a line feed; a quoted value
// loses the neutralising apostrophe the writers put in front of a formula
// (CsvText::restore). Headers are split the same way. A separator or text
// separator written as backslash and "t" is one TAB character.
namespace csv {

// "\t" written as two characters means a TAB.
ZVEXCHANGE_EXPORT QString tabAware(const QString &separator);

// A line of data for other programs to read, without its line break: every
// value as given, enclosed in the text separator only where a reader would
// part it otherwise (it holds the text separator, a line break or the value
// separator, or begins with a byte-order mark), never with an empty text
// separator; no spreadsheet formula guard. An enclosed value that itself
// begins with an apostrophe before = + - @ TAB CR or a second apostrophe
// gets one more, which the readers take back (CsvText::restore). A line of
// one empty value is the two text separators.
ZVEXCHANGE_EXPORT QString dataLine(const QStringList &values, const QString &separator,
                                   const QString &textSeparator);

// The most one record of a file read here may take: its bytes with its line
// breaks (all the lines of a quoted value that goes on over them), and its
// values. A longer or fuller record is refused with its line and the file
// is read no further: a received file of one 300 MB line took the import
// to 9 GB and out of memory. Read within these bounds a record costs a few
// times its bytes at most.
constexpr qint64 MaxRecordBytes = 16 * 1024 * 1024;
constexpr int MaxRecordValues = 65536;
// The messages of a record past the bounds, with the line it began on.
ZVEXCHANGE_EXPORT QString recordTooLongMessage(int line);
ZVEXCHANGE_EXPORT QString recordTooManyValuesMessage(int line);

// Reads one record's bytes: physical lines appended until the bytes end
// with the terminator (the first line alone when it is empty) or the device
// ends; one trailing LF and then one trailing CR removed (given in ending
// when asked: a quoted value that goes on keeps the line break it holds).
// A terminator of one CR reads lines that end with a bare CR.
ZVEXCHANGE_EXPORT QByteArray readRecordBytes(QIODevice *device, const QByteArray &terminator,
                                             QByteArray *ending = nullptr);
// The same, reading no more than about limit bytes (limit < 0: no bound):
// bytes past it set tooLong, give nothing and leave the rest of the line
// unread.
ZVEXCHANGE_EXPORT QByteArray readRecordBytes(QIODevice *device, const QByteArray &terminator, qint64 limit,
                                             bool *tooLong, QByteArray *ending = nullptr);

// The line break of the text ahead on the device (CR LF, LF or a bare CR):
// the first one outside a value in the text separator, LF when there is
// none; the device is not advanced.
ZVEXCHANGE_EXPORT QByteArray detectLineBreak(QIODevice *device, const QString &textSeparator = QString());
// One physical line with its terminator ("\r" ends lines at a bare CR).
ZVEXCHANGE_EXPORT QByteArray readPhysicalLine(QIODevice *device, const QByteArray &terminator);

// A header line split and unquoted as a record is; a text separator left
// open in it is no error (the line is split at every separator then).
ZVEXCHANGE_EXPORT QStringList splitHeader(const QString &header, const QString &separator,
                                          const QString &textSeparator);

// The message of a quoted value never closed, with the number of the line
// it began on.
ZVEXCHANGE_EXPORT QString unclosedQuoteMessage(int line);

// Decodes a file's lines in the encoding chosen for it: UTF-8 when none is
// named. A UTF-8 byte-order mark at the very start is dropped and makes the
// file UTF-8 whatever was named (it cannot begin a windows-1251 text).
// Bytes the encoding has no character for are counted per line, so that a
// file read in the wrong encoding is told, not read as question marks.
class ZVEXCHANGE_EXPORT TextDecoder
{
public:
    explicit TextDecoder(const QByteArray &encoding = QByteArray());
    // False when the encoding named is unknown (the text is read as UTF-8).
    bool isKnown() const { return known; }
    QString decode(const QByteArray &bytes);
    // Whether the last line decoded held bytes of no character.
    bool lastHadInvalid() const { return lastInvalid; }
    QByteArray encodingName() const;

private:
    QTextCodec *codec = nullptr;
    bool known = true;
    bool started = false;
    bool lastInvalid = false;
};

// The message of a line that is not text of the encoding read.
ZVEXCHANGE_EXPORT QString wrongEncodingMessage(const QByteArray &encoding, int line);
// The message of an encoding that is not known.
ZVEXCHANGE_EXPORT QString unknownEncodingMessage(const QByteArray &encoding);

class ZVEXCHANGE_EXPORT RecordSplitter
{
public:
    RecordSplitter(const QString &separator = QString(), const QString &textSeparator = QString());

    // Starts a new row.
    void start();
    // Feeds one decoded record. True when the row is complete; false when a
    // quoted value is still open (the line break that ended the record,
    // lineEnd, was appended to it and the next record continues it).
    bool feed(const QString &text, const QString &lineEnd = QStringLiteral("\n"));
    bool isOpen() const { return open; }
    // A row holds no more than limit values (0: no bound): one more ends
    // the feed, the row given as full.
    void setValueLimit(int limit) { valueLimit = limit; }
    bool isFull() const { return full; }
    QStringList &row() { return values; }
    // The record of this row, counted from 1, in which the value still open
    // began.
    int openedInRecord() const { return opened; }

private:
    int nextSeparator(const QString &text, int from) const;

    QString separator;
    QString quote;
    QStringList values;
    QString buffer;
    bool open = false;
    bool full = false;
    int valueLimit = 0;
    int fed = 0;
    int opened = 0;
};

// Reads a file's records one at a time, in the encoding named (see
// TextDecoder), with the line break of its first line: what the CSV model
// reads whole, for readers that keep one record at a time (the import).
class ZVEXCHANGE_EXPORT RecordReader
{
public:
    RecordReader(QIODevice *device, const QString &separator, const QString &textSeparator,
                 const QByteArray &encoding = QByteArray());

    // The next record, empty lines skipped. False at the end of the text
    // and at a quoted value never closed (errorString names its line).
    bool next(QStringList *values);
    // The first trouble met: an unknown encoding (nothing is read), the
    // first line that is not text of the encoding (reading goes on), a text
    // separator never closed or a record past MaxRecordBytes or
    // MaxRecordValues (reading stops); empty when none.
    QString errorString() const { return error; }
    // The line the last record began on, counted from 1.
    int recordLine() const { return startLine; }

private:
    QIODevice *device;
    RecordSplitter splitter;
    TextDecoder decoder;
    QByteArray terminator;
    QString error;
    int line = 0;
    int startLine = 0;
    bool stopped = false;
};

} // namespace csv

// A whole CSV file in memory: the header's column names and the data rows
// (or only their number).
class ZVEXCHANGE_EXPORT CsvModel
{
public:
    CsvModel();
    CsvModel(const QString &fileName, bool countRowsOnly, const QString &separator, const QString &textSeparator);
    CsvModel(QIODevice *device, bool countRowsOnly, const QString &separator, const QString &textSeparator);
    // The file in the encoding named ("UTF-8", "windows-1251"; empty:
    // UTF-8), see csv::TextDecoder.
    CsvModel(const QString &fileName, bool countRowsOnly, const QString &separator, const QString &textSeparator,
             const QByteArray &encoding);
    CsvModel(const CsvModel &other) = default;
    CsvModel &operator=(const CsvModel &other) = default;
    CsvModel(CsvModel &&other) noexcept;
    CsvModel &operator=(CsvModel &&other) noexcept;

    QStringList getColumns() const { return columns; }
    int getRowCount() const { return rowCount; }
    QStringList getValues(int row) const;
    QString getValue(int row, int column) const;
    QString getValue(const QString &columnName, int row) const;
    void clear();
    // Why the file cannot be taken as read: a text separator never closed
    // (reading stopped short), the first line that is not text of the
    // encoding, an unknown encoding; empty when the whole file was read.
    QString errorString() const { return error; }

protected:
    void load(QIODevice *device, bool countRowsOnly, const QByteArray &encoding = QByteArray());

private:
    int rowCount = 0;
    QString separator;
    QString textSeparator;
    QStringList columns;
    QList<QStringList> rows;
    QString error;
};

// Reads a CSV file one record at a time. The reader owns its device; copies
// share it, and the device is closed and released with its last holder.
class ZVEXCHANGE_EXPORT CsvModelStreamReader
{
public:
    CsvModelStreamReader() = default;
    CsvModelStreamReader(const CsvModelStreamReader &other) = default;
    CsvModelStreamReader &operator=(const CsvModelStreamReader &other) = default;
    ~CsvModelStreamReader();

    // 0 opened, 1 the file cannot be opened, 2 no device.
    int open(const QString &fileName, const QString &separator, const QString &textSeparator, bool hasHeader);
    int open(QIODevice *device, const QString &separator, const QString &textSeparator, bool hasHeader);
    QStringList getColumns() const { return columns; }
    QStringList getNextRow() const;
    bool atEnd() const;
    void setLineBreak(const QByteArray &lineBreak) { this->lineBreak = lineBreak; }
    QByteArray getLineBreak() const { return lineBreak; }
    // Set when a row's text separator is never closed or a row is past
    // csv::MaxRecordBytes or csv::MaxRecordValues (the row is not given,
    // nor any after it: the reader is at its end); empty otherwise.
    QString errorString() const { return error; }
    void close();

private:
    int readHeader();

    QSharedPointer<QIODevice> device;
    QString separator;
    QString textSeparator;
    QStringList columns;
    QByteArray lineBreak;
    bool hasHeader = false;
    mutable int line = 0;
    mutable bool stopped = false;
    mutable QString error;
};

// The record reader of the "csvHelper" script module and of the CSV table
// reader: reads from a device it does not own, with the line break given or
// detected from the first line (mode 0 detect, 1 CR LF, 2 LF, 3 CR).
class ZVEXCHANGE_EXPORT CsvStreamReader
{
public:
    CsvStreamReader(QIODevice *device, const QString &separator, const QString &textSeparator, int lineEndMode);

    bool atEnd() const;
    QStringList readNext() { return readRow(); }
    QStringList readRow();
    QByteArray terminator() const { return lineBreak; }
    int lineEndMode() const { return mode; }
    // Set when a row's text separator is never closed or a row is past
    // csv::MaxRecordBytes or csv::MaxRecordValues (the row is not given,
    // nor any after it: the reader is at its end); empty otherwise.
    QString errorString() const { return error; }
    // Keeps the device alive as long as the reader (scripts may drop the
    // file object they made it from).
    void holdDevice(const QSharedPointer<QIODevice> &owner) { deviceOwner = owner; }

private:
    QIODevice *device = nullptr;
    QSharedPointer<QIODevice> deviceOwner;
    csv::RecordSplitter splitter;
    QByteArray lineBreak;
    int mode = 0;
    int line = 0;
    bool stopped = false;
    QString error;
};

// Writes a CSV file line by line: a header that fixes the column order,
// then rows from lists or from values set by column name. Headers and
// values are written as csv::dataLine writes them.
class ZVEXCHANGE_EXPORT CsvModelStreamWriter
{
public:
    CsvModelStreamWriter();
    CsvModelStreamWriter(const QString &fileName, const QString &separator, const QString &textSeparator,
                         const QByteArray &lineBreak);
    CsvModelStreamWriter(const CsvModelStreamWriter &other);
    CsvModelStreamWriter &operator=(const CsvModelStreamWriter &other);
    ~CsvModelStreamWriter();

    bool open();
    // False when the system refused some of the file's bytes: nothing is
    // then left under the name and a file it was to replace stays as it
    // was (a device is written in place); errorString() tells why.
    bool close();
    bool isOpen() const { return file.isOpen(); }
    void setValue(const QString &column, const QString &value) { values.insert(column, value); }
    // The writes answer false once the system refused the file's bytes
    // (what sits in the buffer is refused at flush() or close()), and
    // without a text separator for a line whose value holds the separator
    // or a line break (the file is refused with it: it would read back as
    // other values).
    bool writeHeaders(const QStringList &headers);
    bool writeValues(const QStringList &values);
    bool writeValues();
    // Hands the buffered lines to the system; false once it refused any.
    bool flush();
    // "Не удалось записать файл «<name>»: <the system's reason>", empty
    // while nothing was refused.
    bool hasError() const { return !refused.isEmpty(); }
    QString errorString() const { return refused; }
    // The text of one line without the line break.
    QString formatLine(const QStringList &values) const;

private:
    bool writeLine(const QString &text);
    bool refuse(const QString &reason);
    bool refuseWhatCannotBeHeld(const QStringList &list);

    QFile file;
    // The name given: the file is written beside it and put in place at the
    // close once whole, so that a file it replaces stays until then.
    QString target;
    QSharedPointer<FileBeside> beside;
    QStringList headers;
    QHash<QString, QString> values;
    QString separator;
    QString textSeparator;
    QTextCodec *codec = nullptr;
    QByteArray lineBreak;
    QString refused;
};
