#pragma once

#include "qdbfrecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QTextCodec;

namespace QDbf {

// A dBase III / FoxPro / Visual FoxPro table file. Records are read one at
// a time as the table walks them in file order; appended records go to the
// end of the file and the header's record count follows; records are
// written over or marked deleted in place. Character fields are
// converted by the code page that the header's language-driver byte
// declares. The memo functions work on the FoxPro memo file (.FPT) next to
// the table; each call opens that file itself, so they also work on a
// closed table as long as its file name is known.
class ZVDBF_EXPORT QDbfTable
{
public:
    enum OpenMode { ReadOnly = 0, ReadWrite = 1 };

    enum DbfTableError {
        NoError = 0,
        FileOpenError,
        FileReadError,
        FileWriteError,
        InvalidIndexError,
        InvalidTypeError,
        InvalidValueError,
        UnspecifiedError
    };

    QDbfTable();
    explicit QDbfTable(const QString &fileName);
    ~QDbfTable();

    QDbfTable(const QDbfTable &) = delete;
    QDbfTable &operator=(const QDbfTable &) = delete;

    void setFileName(const QString &fileName);
    QString fileName() const;

    bool open(const QString &fileName, OpenMode openMode = ReadOnly);
    bool open(OpenMode openMode = ReadOnly);
    void close();
    bool isOpen() const;
    OpenMode openMode() const;

    DbfTableError error() const;
    QString errorString() const;

    // The header's version byte (0x03 dBase III, 0x83 dBase III with memo,
    // 0xF5 FoxPro with memo, 0x30 Visual FoxPro, ...).
    quint8 version() const;
    quint8 languageDriver() const;
    QDate lastUpdate() const;

    // The codec of character fields: the one set here, else the one that the
    // language-driver byte names, else defaultCodec().
    QTextCodec *textCodec() const;
    void setTextCodec(QTextCodec *codec);
    // For tables whose header declares no code page; the locale's codec
    // unless set.
    static QTextCodec *defaultCodec();
    static void setDefaultCodec(QTextCodec *codec);
    static QTextCodec *codecForLanguageDriver(quint8 driver);

    // Memo texts are stored in an 8-bit code page that the memo file does not
    // declare: the desktop's local one (fromLocal8Bit / toLocal8Bit) unless a
    // codec is set here, per table or for all tables.
    QTextCodec *memoCodec() const;
    void setMemoCodec(QTextCodec *codec);
    static QTextCodec *defaultMemoCodec();
    static void setDefaultMemoCodec(QTextCodec *codec);

    // Number of records, deleted ones included.
    int size() const;
    // Index of the current record, -1 before the first one.
    int at() const;
    bool first();
    bool last();
    bool next();
    bool previous();
    bool seek(int index);
    // The current record; an empty record when there is none.
    QDbfRecord record() const;

    // The table's fields without values.
    QDbfRecord getEmptyRecord() const;

    // Appends the record at the end of the table (the table must be open
    // read-write) and updates the header's record count and date. A record
    // whose fields are not the table's, or a value that does not fit its
    // field, is refused with nothing written.
    bool addRecord(const QDbfRecord &record);
    bool addRecord();
    // Writes the record over the one at its recordIndex() (the deletion mark
    // included: a deleted record written back unmarked is restored). The
    // same checks as addRecord; the header's date follows.
    bool updateRecordInTable(const QDbfRecord &record);
    // Marks the record at the index deleted; it stays in the file (and in
    // size()) and reads with isDeleted() true.
    bool removeRecord(int index);

    // Makes a new table file with the given fields (names of 1-10 letters,
    // digits or "_", starting with a letter, unique without regard to case)
    // and opens it read-write. The version 0 chooses: Visual FoxPro (0x30)
    // for the types I, Y, T, B or nullable fields, FoxPro (0xF5) for memo
    // fields, else dBase III (0x03); a version given must allow the fields.
    // Character fields take 1-254 bytes, numbers 1-20 with fewer decimals
    // than length - 1; the other types have their fixed sizes. With memo
    // fields an empty FoxPro memo file (64-byte blocks) is made beside it.
    // An existing table or memo file is never overwritten.
    bool create(const QString &fileName, const QList<QDbfField> &fields, quint8 version = 0,
                quint8 languageDriver = 0);

    // The memo file's name: the table's file name with ".DBF" replaced by
    // ".FPT" (a lower-case ".dbf" suffix becomes ".fpt").
    QString memoFileName() const;

    // The data of the memo at the given block number; empty for block 0, a
    // value that is not a number, or a memo file that does not open.
    QByteArray readFptFileMemoData(const QVariant &blockNumber) const;
    QString readFptFileMemoString(const QVariant &blockNumber) const;
    // The texts of many memos, read with the memo file opened once (a text
    // per block number, empty where readFptFileMemoString gives nothing).
    QStringList readFptFileMemoStrings(const QVariantList &blockNumbers) const;
    // Appends a memo at the end of the memo file and gives its block number
    // (uint); 0 when the file is shorter than one block, an invalid variant
    // when the memo file cannot be opened or written.
    QVariant writeFptFileMemoData(const QByteArray &data) const;
    // An empty text writes nothing and gives an invalid variant.
    QVariant writeFptFileMemoString(const QString &text) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace QDbf
