/*
 * Checks how a DBF table class stores and reads records and memos, mostly by comparing the files'
 * raw bytes with what the class reports. Small helpers build table and memo files byte by byte.
 * The tests then let the class write, close the table, and look at the bytes or open the file
 * again. Where python3-dbf is installed, files also pass between it and the class in both
 * directions, so an error that the class makes alike in reading and writing still shows. Memo
 * texts and records are separate steps: a memo is written first, and the block number it gives is
 * then stored in the record's memo field.
 */
#include "zoneswap.h"

#include <qdbftable.h>

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtEndian>
#include <QtTest>

#include <ctime>

using QDbf::QDbfField;
using QDbf::QDbfRecord;
using QDbf::QDbfTable;

// The field lists of createRefusesLayoutsAndExistingFiles travel through addColumn and QFETCH,
// which store values by meta type. The declaration has to stand outside any namespace and before
// those uses.
Q_DECLARE_METATYPE(QList<QDbf::QDbfField>)

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same
// here. Tests that care about the difference ask QFile::exists as well.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly empties an existing file first, and the tests rely on this to replace a
// memo file halfway through. QVERIFY and QCOMPARE return from this helper only, so after a failure
// the calling test still runs on to its next line.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// A FoxPro memo file header: next free block, block size in bytes 6-7.
QByteArray fptHeader(quint32 nextFree, quint16 blockSize, int size)
{
    // The size must be at least 8, as the block size fills bytes 6 and 7. Memo headers are
    // big-endian, unlike the little-endian table headers built below. With a size of 512 and
    // blocks of 64 the first block past the header is 512 / 64 = 8, which is why most callers pass
    // 8 as the next free block.
    QByteArray h(size, '\0');
    qToBigEndian<quint32>(nextFree, h.data());
    qToBigEndian<quint16>(blockSize, h.data() + 6);
    return h;
}

// A FoxPro table (0xF5) with the given fields, no records.
struct FieldSpec { const char *name; char type; int length; int decimals; };

// Gives the whole file image: a 32-byte header, 32 bytes for each field, the 0x0D that ends the
// descriptors and the 0x1A that ends the file. The record count in bytes 4-7 stays zero. Fields of
// 4 and 3 bytes give a header length of 32 + 64 + 1 = 97 and a record length of 8.
QByteArray dbfFile(const QList<FieldSpec> &fields, quint8 languageDriver)
{
    // The count starts at 1 for the deletion mark that leads each record. The field offsets below
    // start at 1 for the same reason, so the two have to change together.
    int recordLength = 1;
    for (const FieldSpec &f : fields)
        recordLength += f.length;
    const int headerLength = 32 + 32 * fields.size() + 1;
    QByteArray h(32, '\0');
    h[0] = char(0xF5);
    h[1] = char(126); h[2] = char(1); h[3] = char(2);
    qToLittleEndian<quint16>(quint16(headerLength), h.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), h.data() + 10);
    h[29] = char(languageDriver);
    int offset = 1;
    for (const FieldSpec &f : fields) {
        QByteArray desc(32, '\0');
        // The replacement has the same length as the bytes it covers, so the descriptor stays 32
        // bytes long. The type goes into byte 11, so a name has room for ten characters and its
        // closing zero.
        desc.replace(0, int(qstrlen(f.name)), f.name);
        desc[11] = f.type;
        qToLittleEndian<quint32>(quint32(offset), desc.data() + 12);
        // Length and decimals are one byte each, so a field of more than 255 bytes cannot be
        // described here.
        desc[16] = char(f.length);
        desc[17] = char(f.decimals);
        h += desc;
        offset += f.length;
    }
    h += char(0x0D);
    h += char(0x1A);
    return h;
}

// The interpreter at the fixed path goes before whichever python3 the search path finds, as a
// package installed for one need not be there for the other.
QString systemPython()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// Runs a script of the independent DBF reader/writer; skips the test when
// that package is not installed.
bool runPython(const QString &script, QByteArray *out)
{
    // The script goes to the interpreter as one argument with no shell between, so its line breaks
    // and quotes need no escaping. If the process does not start or runs past 60 seconds, the
    // result is false and the output is left as it was. With a non-zero exit code the output is
    // still filled and the error text goes to the test log.
    QProcess p;
    p.start(systemPython(), {QStringLiteral("-c"), script});
    if (!p.waitForFinished(60000))
        return false;
    *out = p.readAllStandardOutput();
    if (p.exitCode() != 0)
        qWarning().noquote() << p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Importing the package is the whole probe. Where it is missing, the import error appears in the
// log as a warning and the calling test decides whether to skip or to end early.
bool havePythonDbf()
{
    QByteArray out;
    return runPython(QStringLiteral("import dbf"), &out);
}

} // namespace

// QtTest runs each private slot as a test of its own, and a slot ending in _data supplies the rows
// for the slot of the same name. The class has no fields, and the tests that touch files make
// their own temporary directory, so they can run alone or in any order.
class tst_QDbfTable : public QObject
{
    Q_OBJECT

private slots:
    void memoBlocksFollowTheFileEnd();
    void hostileMemoBlockSizes_data();
    void hostileMemoBlockSizes();
    void emptyTextAndMissingBlocksTouchNothing();
    void memosStopAtFourGibibytes_data();
    void memosStopAtFourGibibytes();
    void unpaddedMemoFileKeepsItsLastMemo();
    void memoTextsGoThroughTheMemoCodec();
    void manyMemosReadAsOneAtATime();
    void memoFileName_data();
    void memoFileName();
    void recordsRoundTripWithTheDeclaredCodePage();
    void refusedRecordsLeaveTheFileAlone();
    void independentReaderAndWriterAgree_data();
    void independentReaderAndWriterAgree();
    void visualFoxProTypesAndNullsFromAnIndependentWriter();
    void recordsChangeAndGoInPlace();
    void createdTablesOpenInAnIndependentReader_data();
    void createdTablesOpenInAnIndependentReader();
    void autoIncrementNumbersAppendedRecords();
    void level7TablesReadAndWrite();
    void createRefusesLayoutsAndExistingFiles_data();
    void createRefusesLayoutsAndExistingFiles();
    void dateTimesOfASkippedMidnightRead();
};

// Follows two memos through the file to fix where a memo starts, how much room it takes and what
// the header says afterwards. A memo is 8 bytes of type and length, then its data. The sizes
// expected here are whole blocks with one block to spare: 108 bytes need two blocks of 64 and take
// three, 13 bytes need one and take two.
void tst_QDbfTable::memoBlocksFollowTheFileEnd()
{
    QTemporaryDir dir;
    const QString fpt = dir.filePath(QStringLiteral("ORDERS.FPT"));
    writeAll(fpt, fptHeader(8, 64, 512));
    // The table is named but not opened, and no DBF file exists. Memo calls need only the name,
    // from which the memo file's name is derived.
    QDbfTable table(dir.filePath(QStringLiteral("ORDERS.DBF")));

    const QByteArray text(100, 'x');
    const QVariant first = table.writeFptFileMemoData(text);
    // The block number has to be an unsigned integer, as this same variant is what a caller puts
    // into a memo field.
    QCOMPARE(first.userType(), int(QMetaType::UInt));
    QCOMPARE(first.toUInt(), 8u);
    QByteArray bytes = readAll(fpt);
    QCOMPARE(bytes.size(), 704);
    // Type 1, length 100, the data, then zeros to the end of the third block.
    QCOMPARE(qFromBigEndian<quint32>(bytes.constData() + 512), 1u);
    QCOMPARE(qFromBigEndian<quint32>(bytes.constData() + 516), 100u);
    QCOMPARE(bytes.mid(520, 100), text);
    // The three blocks are 192 bytes, of which 8 + 100 are used, so 84 zeros remain. The file thus
    // ends on a block boundary, at 704 = 11 * 64, and 11 is the next free block.
    QCOMPARE(bytes.mid(620), QByteArray(84, '\0'));
    // The block size in bytes 6-7 is kept; the next free block follows the end.
    QCOMPARE(qFromBigEndian<quint16>(bytes.constData() + 6), quint16(64));
    QCOMPARE(qFromBigEndian<quint32>(bytes.constData()), 11u);

    const QVariant second = table.writeFptFileMemoData(QByteArray("short"));
    QCOMPARE(second.toUInt(), 11u);
    QCOMPARE(readAll(fpt).size(), 704 + 128);

    QCOMPARE(table.readFptFileMemoData(first), text);
    QCOMPARE(table.readFptFileMemoData(second), QByteArray("short"));
    // A block number given as text works as well, since a FoxPro table keeps it as digits in the
    // record.
    QCOMPARE(table.readFptFileMemoData(QVariant(QStringLiteral("11"))), QByteArray("short"));

    // A file shorter than one block gets nothing.
    writeAll(fpt, fptHeader(0, 64, 8));
    // The result in this case is block 0, a valid number that stands for no memo, whereas the
    // other refusals tested below give an invalid variant. A caller that checks only isValid()
    // would not notice this one.
    QCOMPARE(table.writeFptFileMemoData(text), QVariant(uint(0)));
    QCOMPARE(readAll(fpt).size(), 8);
}

// Block sizes a damaged or hostile memo file may declare: under eight bytes
// a memo spans more blocks than usual, and a huge one times a huge block
// number passes the range of a signed 64-bit offset.
void tst_QDbfTable::hostileMemoBlockSizes_data()
{
    QTest::addColumn<quint32>("blockSize");
    for (quint32 size : {1u, 2u, 3u, 7u, 8u, 9u})
        QTest::newRow(qPrintable(QStringLiteral("block size %1").arg(size))) << size;
}

void tst_QDbfTable::hostileMemoBlockSizes()
{
    QFETCH(quint32, blockSize);
    QTemporaryDir dir;
    const QString fpt = dir.filePath(QStringLiteral("ORDERS.FPT"));
    // The block size is written here as 32 bits into bytes 4-7, so its low half lands in bytes
    // 6-7, where fptHeader puts it.
    QByteArray header(512, '\0');
    // The division rounds down, so the next free block may lie inside the header: with size 3 it
    // is 170, and 170 * 3 = 510 is below 512. The test therefore asks for no particular block,
    // only that it is not 0 and that the memo reads back whole.
    qToBigEndian<quint32>(quint32(512 / blockSize), header.data());
    qToBigEndian<quint32>(blockSize, header.data() + 4);
    writeAll(fpt, header);
    QDbfTable table(dir.filePath(QStringLiteral("ORDERS.DBF")));
    const QByteArray text("a memo longer than any small block");
    const QVariant block = table.writeFptFileMemoData(text);
    QVERIFY(block.toUInt() > 0);
    QCOMPARE(table.readFptFileMemoData(block), text);
    const QByteArray bytes = readAll(fpt);
    // This is a lower bound, as the padding after the data depends on the block size. The memo
    // needs 8 + 34 = 42 bytes, which is 42 blocks of one byte but only 5 blocks of nine.
    QVERIFY(qint64(bytes.size()) >= qint64(block.toUInt()) * blockSize + 8 + text.size());

    // The largest block number times the largest block size.
    QByteArray huge = header;
    // The product of the two largest 32-bit numbers is about 1.8e19, above the 9.2e18 that a
    // signed 64-bit offset holds, so the range has to be checked before multiplying. Block 2 gives
    // about 8 GiB, which is a proper offset but lies far past the end of this 512-byte file. Both
    // must read as empty.
    qToBigEndian<quint32>(0xFFFFFFFFu, huge.data() + 4);
    writeAll(fpt, huge);
    QCOMPARE(table.readFptFileMemoData(QVariant(0xFFFFFFFFu)), QByteArray());
    QCOMPARE(table.readFptFileMemoData(QVariant(2u)), QByteArray());
}

// Block offsets are 32-bit numbers: a memo that would end past 4 GiB is
// refused and the file stays as it was, one that ends there exactly is
// written (the files are sparse: only their header and last blocks exist).
void tst_QDbfTable::memosStopAtFourGibibytes_data()
{
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<bool>("written");
    // The limit is 4294967296 bytes. A file 192 bytes short of it takes the three blocks exactly.
    // One 128 bytes short would end 64 bytes past the limit and is refused.
    const qint64 limit = qint64(1) << 32;
    // A 100-byte memo takes three 64-byte blocks.
    QTest::newRow("ends at 4 GiB") << limit - 3 * 64 << true;
    QTest::newRow("would end past it") << limit - 2 * 64 << false;
    QTest::newRow("file at 4 GiB") << limit << false;
}

void tst_QDbfTable::memosStopAtFourGibibytes()
{
    QFETCH(qint64, fileSize);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString fpt = dir.filePath(QStringLiteral("BIG.FPT"));
    writeAll(fpt, fptHeader(8, 64, 512));
    {
        // The inner scope closes this handle before the table writes to the same file. Growing the
        // file by resize writes no data, which keeps the test quick and small on a file system
        // with sparse files.
        QFile file(fpt);
        QVERIFY(file.resize(fileSize));
    }
    QDbfTable table(dir.filePath(QStringLiteral("BIG.DBF")));
    const QByteArray text(100, 'x');
    const QVariant block = table.writeFptFileMemoData(text);
    QFile file(fpt);
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (!written) {
        // A refusal is an invalid variant, and it must come before anything is written: both the
        // file size and the 512 header bytes, with their next free block, have to be unchanged.
        QVERIFY(!block.isValid());
        QCOMPARE(file.size(), fileSize);
        QCOMPARE(file.read(512), fptHeader(8, 64, 512));
        return;
    }
    // The memo starts at the old end of the file, which is on a block boundary: 4294967104 / 64 =
    // 67108861. The next free block stored in the header is still 8, so this also shows that the
    // position follows from the file's size.
    QCOMPARE(block.toUInt(), uint(fileSize / 64));
    QCOMPARE(file.size(), qint64(1) << 32);
    QCOMPARE(table.readFptFileMemoData(block), text);
}

void tst_QDbfTable::emptyTextAndMissingBlocksTouchNothing()
{
    QTemporaryDir dir;
    const QString fpt = dir.filePath(QStringLiteral("T.FPT"));
    QByteArray original = fptHeader(8, 64, 512);
    writeAll(fpt, original);
    QDbfTable table(dir.filePath(QStringLiteral("T.DBF")));

    // An empty text gets no block at all, so there is no number to store and the record's memo
    // field stays without a value.
    const QVariant empty = table.writeFptFileMemoString(QString());
    QVERIFY(!empty.isValid());
    QCOMPARE(readAll(fpt), original);

    // Block 0 is the header itself, and a text that is no number or an invalid variant names no
    // block. Block 3 starts at byte 192, still inside the 512-byte header, where the zeros say
    // that the length is 0.
    QVERIFY(table.readFptFileMemoData(0).isEmpty());
    QVERIFY(table.readFptFileMemoData(QStringLiteral("abc")).isEmpty());
    QVERIFY(table.readFptFileMemoData(QVariant()).isEmpty());
    QVERIFY(table.readFptFileMemoString(QVariant(uint(3))).isEmpty());

    // A header with block size 0 neither reads nor writes.
    writeAll(fpt, QByteArray(512, '\0'));
    // With a block size of 0, a block number gives no offset and a length gives no count of
    // blocks, so both directions have to stop before any division.
    QVERIFY(!table.writeFptFileMemoString(QStringLiteral("text")).isValid());
    QVERIFY(table.readFptFileMemoData(8).isEmpty());

    // A length running past the file's end gives what is there.
    QByteArray broken = fptHeader(9, 64, 512);
    // One block is put at byte 512, block 8, with a declared length of about 2 GiB. The file holds
    // only 64 - 8 = 56 bytes after the memo's own header, so 56 is the size expected below; the
    // declared length must not decide how much is returned.
    QByteArray memo(64, '\0');
    qToBigEndian<quint32>(1, memo.data());
    qToBigEndian<quint32>(0x7fffffff, memo.data() + 4);
    memo.replace(8, 4, "abcd");
    writeAll(fpt, broken + memo);
    QCOMPARE(table.readFptFileMemoData(8).left(4), QByteArray("abcd"));
    QCOMPARE(table.readFptFileMemoData(8).size(), 56);

    // No memo file: empty data, an invalid block number.
    QDbfTable missing(dir.filePath(QStringLiteral("NONE.DBF")));
    QVERIFY(missing.readFptFileMemoData(8).isEmpty());
    QVERIFY(!missing.writeFptFileMemoString(QStringLiteral("x")).isValid());
}

void tst_QDbfTable::unpaddedMemoFileKeepsItsLastMemo()
{
    // Some writers end the file right after the last memo's data; a new memo
    // must start after that memo, not inside it.
    QTemporaryDir dir;
    const QString fpt = dir.filePath(QStringLiteral("A.FPT"));
    QByteArray bytes = fptHeader(5, 128, 512);
    QByteArray memo(8, '\0');
    qToBigEndian<quint32>(1, memo.data());
    qToBigEndian<quint32>(7, memo.data() + 4);
    bytes += memo + QByteArray("earlier");
    writeAll(fpt, bytes);
    QCOMPARE(bytes.size(), 527);

    QDbfTable table(dir.filePath(QStringLiteral("A.DBF")));
    const QVariant block = table.writeFptFileMemoData("later");
    // The file ends at 527, inside block 4, which spans bytes 512 to 639. Rounding up gives block
    // 5 at byte 640, while rounding down would give 4 and overwrite the earlier memo. Two blocks
    // of 128 then bring the file to 896 bytes.
    QCOMPARE(block.toUInt(), 5u);
    QCOMPARE(table.readFptFileMemoData(4), QByteArray("earlier"));
    QCOMPARE(table.readFptFileMemoData(5), QByteArray("later"));
    QCOMPARE(readAll(fpt).size(), 5 * 128 + 2 * 128);
}

void tst_QDbfTable::memoTextsGoThroughTheMemoCodec()
{
    QTemporaryDir dir;
    const QString fpt = dir.filePath(QStringLiteral("M.FPT"));
    writeAll(fpt, fptHeader(8, 64, 512));
    QDbfTable table(dir.filePath(QStringLiteral("M.DBF")));
    const QString text = QStringLiteral("Наименование результата");

    // No codec is set yet, so the text goes through the local 8-bit encoding. The round trip needs
    // a locale whose encoding has the Cyrillic letters; otherwise they would be replaced on the
    // way out.
    const QVariant local = table.writeFptFileMemoString(text);
    QCOMPARE(table.readFptFileMemoString(local), text);
    QCOMPARE(table.readFptFileMemoData(local), text.toLocal8Bit());

    QTextCodec *cp1251 = QTextCodec::codecForName("windows-1251");
    QVERIFY(cp1251);
    // The codec applies to the calls that follow, and nothing in the file records it. A memo has
    // to be read with the codec it was written with, which is why the first memo is checked before
    // this change.
    table.setMemoCodec(cp1251);
    const QVariant ansi = table.writeFptFileMemoString(text);
    QCOMPARE(table.readFptFileMemoData(ansi), cp1251->fromUnicode(text));
    // Windows-1251 takes one byte for a character, so the sizes match at 23. In UTF-8 the same
    // text would take 45 bytes.
    QCOMPARE(table.readFptFileMemoData(ansi).size(), text.size());
    QCOMPARE(table.readFptFileMemoString(ansi), text);
}

// Many memos read together give what each read alone gives: texts through
// the memo codec, empty for block 0, a non-number, a block past the end and
// for every block when the memo file is missing.
void tst_QDbfTable::manyMemosReadAsOneAtATime()
{
    QTemporaryDir dir;
    writeAll(dir.filePath(QStringLiteral("M.FPT")), fptHeader(8, 64, 512));
    QDbfTable table(dir.filePath(QStringLiteral("M.DBF")));
    table.setMemoCodec(QTextCodec::codecForName("windows-1251"));
    QVariantList blocks;
    for (const QString &text : {QStringLiteral("первый"), QString(300, QChar(0x0436)), QStringLiteral("третий")})
        blocks << table.writeFptFileMemoString(text);
    // The list now has seven entries: three memos, block 0, a non-number, a block at byte 6400000,
    // far past the end, and the second memo again. The repeat shows that a block asked for twice
    // is answered twice, each answer at its own place in the list.
    blocks << QVariant(0) << QVariant(QStringLiteral("x")) << QVariant(100000u) << blocks.at(1);
    QStringList one;
    for (const QVariant &block : qAsConst(blocks))
        one << table.readFptFileMemoString(block);
    QCOMPARE(table.readFptFileMemoStrings(blocks), one);
    // These entries are also compared with fixed texts, as the comparison above would pass if both
    // ways of reading failed alike.
    QCOMPARE(one.at(1), QString(300, QChar(0x0436)));
    QCOMPARE(one.at(3), QString());
    QCOMPARE(one.at(5), QString());

    QDbfTable missing(dir.filePath(QStringLiteral("N.DBF")));
    QStringList empty;
    for (int i = 0; i < blocks.size(); ++i)
        empty << QString();
    // A missing memo file still gives one empty text for each block asked for, so callers can
    // match results to records by index.
    QCOMPARE(missing.readFptFileMemoStrings(blocks), empty);
}

void tst_QDbfTable::memoFileName_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("memo");
    QTest::newRow("capitals") << "/data/ORDERS.DBF" << "/data/ORDERS.FPT";
    QTest::newRow("lower case") << "/data/orders.dbf" << "/data/orders.fpt";
    QTest::newRow("mixed case") << "Authors.Dbf" << "Authors.Fpt";
    // Only the suffix of the file name itself may change. Replacing the first ".DBF" in the path
    // would name another directory.
    QTest::newRow("directory named like a table") << "/x/OLD.DBF/FORMA1.DBF" << "/x/OLD.DBF/FORMA1.FPT";
    QTest::newRow("no suffix") << "/data/table" << "/data/table.FPT";
}

void tst_QDbfTable::memoFileName()
{
    QFETCH(QString, table);
    QFETCH(QString, memo);
    // The name is worked out from the text of the path alone: these tables are not opened, and
    // their files do not exist.
    QCOMPARE(QDbfTable(table).memoFileName(), memo);
}

// Follows one filled and one empty record from values to bytes and back. The language driver byte
// 0x65 makes the table use IBM866 for its texts, and no codec is set by hand.
void tst_QDbfTable::recordsRoundTripWithTheDeclaredCodePage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("R.DBF"));
    writeAll(path, dbfFile({{"NAME", 'C', 12, 0}, {"ROWID", 'N', 6, 0}, {"SUM", 'N', 9, 2},
                            {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"NOTE", 'M', 10, 0}},
                           0x65));
    QDbfTable table;
    QVERIFY(table.open(path, QDbfTable::ReadWrite));
    QCOMPARE(table.size(), 0);
    QVERIFY(table.textCodec());
    QCOMPARE(table.textCodec()->name(), QByteArray("IBM866"));

    QDbfRecord empty = table.getEmptyRecord();
    QCOMPARE(empty.count(), 6);
    QCOMPARE(empty.fieldName(5), QStringLiteral("NOTE"));
    for (int i = 0; i < empty.count(); ++i)
        QVERIFY(empty.isNull(i));

    QDbfRecord r = empty;
    // This text is longer than the 12 bytes of NAME and is cut to "Автор длинно" without an error.
    // A number too wide for its field is refused instead, as refusedRecordsLeaveTheFileAlone
    // shows.
    r.setValue(0, QStringLiteral("Автор длинное имя"));
    r.setValue(1, 7);
    r.setValue(2, 1234.5);
    r.setValue(3, QDate(2015, 3, 1));
    r.setValue(4, true);
    r.setValue(5, QVariant(uint(8)));
    QVERIFY(table.addRecord(r));
    QVERIFY(table.addRecord(empty));
    QCOMPARE(table.size(), 2);
    table.close();

    const QByteArray bytes = readAll(path);
    // The header's record count has to match the two records added, and the 0x1A end mark has to
    // follow the last of them, so each append moves the mark along.
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 4), 2u);
    QCOMPARE(bytes.at(bytes.size() - 1), char(0x1A));
    // The six descriptors put the first record at 32 + 192 + 1 = 225. Within it byte 0 is the
    // deletion mark, NAME starts at 1, ROWID at 13, SUM at 19, DAY at 28, OK at 36 and NOTE at 37.
    // Numbers are right-aligned in their width, and SUM is filled up to its two decimals.
    const int firstRecord = 32 + 6 * 32 + 1;
    QCOMPARE(bytes.mid(firstRecord + 1, 12), QTextCodec::codecForName("IBM866")->fromUnicode(QStringLiteral("Автор длинно")));
    QCOMPARE(bytes.mid(firstRecord + 13, 6), QByteArray("     7"));
    QCOMPARE(bytes.mid(firstRecord + 19, 9), QByteArray("  1234.50"));
    QCOMPARE(bytes.mid(firstRecord + 37, 10), QByteArray("         8"));

    QVERIFY(table.open(path, QDbfTable::ReadOnly));
    QCOMPARE(table.size(), 2);
    QVERIFY(table.first());
    QDbfRecord back = table.record();
    QCOMPARE(back.value(0).toString(), QStringLiteral("Автор длинно"));
    QCOMPARE(back.value(QStringLiteral("ROWID")).toInt(), 7);
    QCOMPARE(back.value(2).toDouble(), 1234.5);
    QCOMPARE(back.value(3).toDate(), QDate(2015, 3, 1));
    QCOMPARE(back.value(4).toBool(), true);
    // The block number was stored as ten characters, yet it comes back as an unsigned integer, the
    // type that the memo calls return.
    QCOMPARE(back.value(5), QVariant(uint(8)));
    QVERIFY(table.next());
    // A blank character field is an empty text; the other kinds have no value.
    QCOMPARE(table.record().value(0), QVariant(QString()));
    for (int i = 1; i < table.record().count(); ++i)
        QVERIFY2(table.record().isNull(i), qPrintable(table.record().fieldName(i)));
    QVERIFY(!table.next());
    QVERIFY(table.last());
    QCOMPARE(table.at(), 1);
}

void tst_QDbfTable::refusedRecordsLeaveTheFileAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("S.DBF"));
    writeAll(path, dbfFile({{"ROWID", 'N', 3, 0}}, 0xC9));
    const QByteArray before = readAll(path);

    QDbfTable table;
    QVERIFY(table.open(path, QDbfTable::ReadOnly));
    // A table opened read-only refuses the append. Opening it again in the next line needs no
    // close() in between and changes the mode.
    QVERIFY(!table.addRecord());
    QVERIFY(table.open(path, QDbfTable::ReadWrite));
    QDbfRecord r = table.getEmptyRecord();
    // 12345 needs five characters and the field has three. The value is refused with
    // InvalidValueError and is not cut, as a shortened number would be a different number.
    r.setValue(0, 12345);
    QVERIFY(!table.addRecord(r));
    QCOMPARE(table.error(), QDbfTable::InvalidValueError);
    QVERIFY(!table.addRecord(QDbfRecord()));
    QCOMPARE(table.size(), 0);
    table.close();
    // Comparing all the bytes shows that neither the record count nor the end mark moved during
    // the refusals.
    QCOMPARE(readAll(path), before);

    QVERIFY(!table.open(dir.filePath(QStringLiteral("MISSING.DBF")), QDbfTable::ReadWrite));
    QCOMPARE(table.error(), QDbfTable::FileOpenError);
}

void tst_QDbfTable::independentReaderAndWriterAgree_data()
{
    // FoxPro tables keep memo block numbers as text, Visual FoxPro tables as
    // four binary bytes.
    QTest::addColumn<QString>("dbfType");
    QTest::newRow("FoxPro") << "fp";
    QTest::newRow("Visual FoxPro") << "vfp";
}

void tst_QDbfTable::independentReaderAndWriterAgree()
{
    QFETCH(QString, dbfType);
    if (!havePythonDbf())
        QSKIP("python3-dbf is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("FORMA1.DBF"));
    QByteArray out;
    // The two-argument form of arg() fills both places in one pass, so a "%2" inside the path
    // would not be taken for the second place.
    const QString create = QStringLiteral(
        "import dbf\n"
        "t = dbf.Table(%1, 'NAME C(20); ROWID N(6,0); PRICE N(8,2); D D; OK L; NCA M',"
        " dbf_type='%2', codepage='cp1251')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append(('Первый', 9, 1.25, dbf.Date(2015,3,1), True, 'Память первая'))\n"
        "t.append(('Второй', 7, None, None, False, ''))\n"
        "t.close()\n").arg(QLatin1Char('\'') + path + QLatin1Char('\''), dbfType);
    QVERIFY(runPython(create, &out));

    QDbfTable table;
    QVERIFY(table.open(path, QDbfTable::ReadWrite));
    // The memo codec is set by hand to the code page that the script used. The record's own texts,
    // such as NAME, are decoded without it.
    table.setMemoCodec(QTextCodec::codecForName("windows-1251"));
    QCOMPARE(table.size(), 2);
    QVERIFY(table.first());
    QCOMPARE(table.record().value(QStringLiteral("NAME")).toString(), QStringLiteral("Первый"));
    QCOMPARE(table.record().value(QStringLiteral("PRICE")).toDouble(), 1.25);
    QCOMPARE(table.record().value(QStringLiteral("D")).toDate(), QDate(2015, 3, 1));
    QCOMPARE(table.readFptFileMemoString(table.record().value(QStringLiteral("NCA"))),
             QStringLiteral("Память первая"));
    QVERIFY(table.last());
    QCOMPARE(table.record().value(QStringLiteral("ROWID")).toInt(), 7);

    QDbfRecord r = table.getEmptyRecord();
    r.setValue(r.indexOf(QStringLiteral("NAME")), QStringLiteral("Третий"));
    r.setValue(r.indexOf(QStringLiteral("ROWID")), 8);
    r.setValue(r.indexOf(QStringLiteral("D")), QDate(2020, 12, 31));
    // The memo is written first, because the record can store only the block number that this call
    // returns. PRICE and OK are left unset, and python3-dbf has to read them as None.
    r.setValue(r.indexOf(QStringLiteral("NCA")),
               table.writeFptFileMemoString(QStringLiteral("Память третья, подлиннее первой")));
    QVERIFY(table.addRecord(r));
    table.close();

    const QString check = QStringLiteral(
        "import dbf\n"
        "t = dbf.Table(%1)\n"
        "t.open(dbf.READ_ONLY)\n"
        "for r in t:\n"
        "    print('|'.join(str(v).strip() for v in (r.name, r.rowid, r.price, r.d, r.ok, r.nca)))\n"
        "t.close()\n").arg(QLatin1Char('\'') + path + QLatin1Char('\''));
    QVERIFY(runPython(check, &out));
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("Первый|9|1.25|2015-03-01|True|Память первая"));
    QCOMPARE(lines.at(2), QStringLiteral("Третий|8|None|2020-12-31|None|Память третья, подлиннее первой"));
}

// The Visual FoxPro binary types (I, B, Y, T) and null values of a table
// that python3-dbf made read as values, are written back as python3-dbf
// reads them, and a record changed and one deleted in place show there.
void tst_QDbfTable::visualFoxProTypesAndNullsFromAnIndependentWriter()
{
    if (!havePythonDbf())
        QSKIP("python3-dbf is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("V.DBF"));
    const QString quoted = QLatin1Char('\'') + path + QLatin1Char('\'');
    QByteArray out;
    // The nullable field leads: python3-dbf numbers null bits by field
    // position, Visual FoxPro by nullable field, and the two agree there.
    QVERIFY(runPython(QStringLiteral(
        "import dbf, datetime\n"
        "t = dbf.Table(%1, 'NM C(5) null; N I; D B; Y Y; T T; M M', dbf_type='vfp', codepage='cp1251')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append(('ab', -5, 2.5, 12.5, datetime.datetime(2020, 2, 29, 12, 30, 15), 'память'))\n"
        "t.append((dbf.Null, 2147483646, -1e300, -0.0001, None, ''))\n"
        "t.append(('cc', 1, 0, 0, None, ''))\n"
        "t.close()\n").arg(quoted), &out));

    QDbfTable table;
    QVERIFY(table.open(path, QDbfTable::ReadWrite));
    table.setMemoCodec(QTextCodec::codecForName("windows-1251"));
    QVERIFY(table.first());
    // The values compared next are near the edges of their types: 2147483646 is one below the
    // largest 32-bit integer, and -0.0001 is the smallest step of a currency field, which keeps
    // four decimals.
    QDbfRecord r = table.record();
    QCOMPARE(r.value(QStringLiteral("NM")), QVariant(QStringLiteral("ab")));
    QCOMPARE(r.value(QStringLiteral("N")), QVariant(-5));
    QCOMPARE(r.value(QStringLiteral("D")), QVariant(2.5));
    QCOMPARE(r.value(QStringLiteral("Y")), QVariant(12.5));
    QCOMPARE(r.value(QStringLiteral("T")).toDateTime(), QDateTime(QDate(2020, 2, 29), QTime(12, 30, 15)));
    QCOMPARE(table.readFptFileMemoString(r.value(QStringLiteral("M"))), QStringLiteral("память"));
    QVERIFY(table.next());
    r = table.record();
    QVERIFY(r.isNull(r.indexOf(QStringLiteral("NM"))));
    QCOMPARE(r.value(QStringLiteral("N")), QVariant(2147483646));
    QCOMPARE(r.value(QStringLiteral("D")), QVariant(-1e300));
    QCOMPARE(r.value(QStringLiteral("Y")), QVariant(-0.0001));
    QVERIFY(r.isNull(r.indexOf(QStringLiteral("T"))));

    // Change the first record in place: a null now, other numbers, a date
    // and time with milliseconds.
    QVERIFY(table.first());
    r = table.record();
    r.setValue(QStringLiteral("NM"), QVariant());
    r.setValue(QStringLiteral("N"), 42);
    r.setValue(QStringLiteral("Y"), 1234.5678);
    r.setValue(QStringLiteral("T"), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 500)));
    // The record remembers which row it was read from, and the update goes to that row. The
    // table's own current record shows the new values without another seek.
    QVERIFY(table.updateRecordInTable(r));
    QVERIFY(table.record().isNull(0));
    QCOMPARE(table.record().value(QStringLiteral("N")), QVariant(42));
    // The second record gets its value back; the third goes.
    QVERIFY(table.next());
    r = table.record();
    r.setValue(QStringLiteral("NM"), QStringLiteral("zz"));
    QVERIFY(table.updateRecordInTable(r));
    // The record to delete is named by its zero-based index, so the current position stays at the
    // second record and r still belongs to that row.
    QVERIFY(table.removeRecord(2));
    // Out of the range of its type: refused, nothing written.
    r.setValue(QStringLiteral("N"), 2147483648.0);
    // 2147483648 is one more than a 32-bit integer holds. It is given as a double, so the range
    // has to be checked before the conversion.
    QVERIFY(!table.updateRecordInTable(r));
    QCOMPARE(table.error(), QDbfTable::InvalidValueError);
    // A new record with the new types.
    QDbfRecord added = table.getEmptyRecord();
    added.setValue(QStringLiteral("NM"), QStringLiteral("new"));
    added.setValue(QStringLiteral("N"), -7);
    added.setValue(QStringLiteral("D"), 0.125);
    // A date without a time is accepted for a date and time field and stands for midnight, as the
    // last line read back shows.
    added.setValue(QStringLiteral("T"), QDate(2021, 1, 2));
    QVERIFY(table.addRecord(added));
    QCOMPARE(table.size(), 4);
    table.close();

    QVERIFY(runPython(QStringLiteral(
        "import dbf\n"
        "t = dbf.Table(%1)\n"
        "t.open(dbf.READ_ONLY)\n"
        "for r in t:\n"
        "    print('|'.join('<null>' if v is dbf.Null else str(v).strip() for v in (r.nm, r.n, r.d, r.y, r.t))"
        " + '|' + str(dbf.is_deleted(r)))\n"
        "t.close()\n").arg(quoted), &out));
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Four lines mean that the deleted record is still in the file and is still listed. Deleting
    // only marks a record, so size() counted it above as well.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("<null>|42|2.5|1234.5678|1999-12-31 23:59:59.500000|False"));
    QCOMPARE(lines.at(1), QStringLiteral("zz|2147483646|-1e+300|-0.0001|None|False"));
    QVERIFY2(lines.at(2).endsWith(QLatin1String("|True")), qPrintable(lines.at(2)));
    // The currency field of the new record was left unset. It reads as 0.0000 and not as null,
    // since NM is the only nullable field in this table.
    QCOMPARE(lines.at(3), QStringLiteral("new|-7|0.125|0.0000|2021-01-02 00:00:00|False"));
}

// Writing over a record changes only its bytes; marking one deleted changes
// only its mark; both want a table open read-write and an index in range.
void tst_QDbfTable::recordsChangeAndGoInPlace()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("S.DBF"));
    writeAll(path, dbfFile({{"NAME", 'C', 4, 0}, {"ROWID", 'N', 3, 0}}, 0xC9));
    QDbfTable table;
    QVERIFY(table.open(path, QDbfTable::ReadWrite));
    for (int i = 1; i <= 3; ++i) {
        QDbfRecord r = table.getEmptyRecord();
        r.setValue(0, QStringLiteral("r%1").arg(i));
        r.setValue(1, i);
        QVERIFY(table.addRecord(r));
    }
    table.close();
    const QByteArray before = readAll(path);
    // The records start at byte 97, and each has 1 + 4 + 3 = 8 bytes. These two numbers cut the
    // file into records in the comparisons below.
    const int first = 32 + 2 * 32 + 1;
    const int length = 8;

    QVERIFY(table.open(path, QDbfTable::ReadOnly));
    QVERIFY(table.seek(1));
    QDbfRecord r = table.record();
    QVERIFY(!table.updateRecordInTable(r));
    QVERIFY(!table.removeRecord(1));
    QVERIFY(table.open(path, QDbfTable::ReadWrite));
    QVERIFY(table.seek(1));
    r = table.record();
    r.setValue(0, QStringLiteral("two"));
    r.setValue(1, 20);
    QVERIFY(table.updateRecordInTable(r));
    QCOMPARE(table.record().value(0).toString(), QStringLiteral("two"));
    QVERIFY(table.removeRecord(0));
    // Valid indexes are 0 to 2, so 3 is the first one out of range.
    QVERIFY(!table.removeRecord(3));
    QCOMPARE(table.error(), QDbfTable::InvalidIndexError);
    QDbfRecord stray = table.getEmptyRecord();
    QVERIFY(!table.updateRecordInTable(stray));  // a record read from no file
    QCOMPARE(table.error(), QDbfTable::InvalidIndexError);
    r.setValue(1, 1000);
    // 1000 does not fit the three characters of ROWID. The record written a few lines earlier has
    // to keep its 20, which the byte comparison below confirms.
    QVERIFY(!table.updateRecordInTable(r));
    QCOMPARE(table.error(), QDbfTable::InvalidValueError);
    QCOMPARE(table.size(), 3);
    table.close();

    const QByteArray after = readAll(path);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.mid(first, 1), QByteArray("*"));
    QCOMPARE(after.mid(first + 1, length - 1), before.mid(first + 1, length - 1));
    // The eight bytes are the blank mark, "two " padded on the right and " 20" padded on the left.
    QCOMPARE(after.mid(first + length, length), QByteArray(" two  20"));
    QCOMPARE(after.mid(first + 2 * length), before.mid(first + 2 * length));
    // Bytes 4 to 31 cover the record count and both lengths. Bytes 1 to 3 hold the date of the
    // last change and are left out, as an update may set them.
    QCOMPARE(after.mid(4, 28), before.mid(4, 28));

    // A deleted record written back unmarked is restored.
    QVERIFY(table.open(path, QDbfTable::ReadWrite));
    QVERIFY(table.first());
    QVERIFY(table.record().isDeleted());
    r = table.record();
    // The deletion mark is part of what an update writes, so clearing it in the record and writing
    // the record back is enough to restore the row.
    r.setDeleted(false);
    QVERIFY(table.updateRecordInTable(r));
    QVERIFY(table.first());
    QVERIFY(!table.record().isDeleted());
    QCOMPARE(table.record().value(0).toString(), QStringLiteral("r1"));
}

void tst_QDbfTable::createdTablesOpenInAnIndependentReader_data()
{
    // Version 0 leaves the choice to the fields: plain ones give 0x03, a memo gives 0xF5, and a
    // nullable field or one of the types I, B, Y and T gives 0x30. In the last row 0x30 is asked
    // for and kept, although its fields would fit the older format.
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("withMemo");
    QTest::addColumn<bool>("withVisualTypes");
    QTest::addColumn<int>("expectedVersion");
    QTest::addColumn<QString>("structure");
    QTest::newRow("dBase III") << 0 << false << false << 0x03
                               << "NAME C(12)|ROWID N(6,0)|PRICE N(9,2)|D D|OK L";
    QTest::newRow("FoxPro with memo") << 0 << true << false << 0xF5
                                      << "NAME C(12)|ROWID N(6,0)|PRICE N(9,2)|D D|OK L|NOTE M";
    QTest::newRow("Visual FoxPro") << 0 << true << true << 0x30
                                   << "NAME C(12) null|ROWID N(6,0)|PRICE N(9,2)|D D|OK L|NOTE M|I I|B B|Y Y|T T";
    QTest::newRow("Visual FoxPro asked for") << 0x30 << false << false << 0x30
                                             << "NAME C(12)|ROWID N(6,0)|PRICE N(9,2)|D D|OK L";
}

// A table made here, filled, changed and with a record deleted, opens in
// python3-dbf with the same fields and values.
void tst_QDbfTable::createdTablesOpenInAnIndependentReader()
{
    QFETCH(int, version);
    QFETCH(bool, withMemo);
    QFETCH(bool, withVisualTypes);
    QFETCH(int, expectedVersion);
    QFETCH(QString, structure);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NEW.DBF"));
    QList<QDbfField> fields;
    QDbfField name(QStringLiteral("NAME"), QDbfField::Character, 12);
    name.setNullable(withVisualTypes);
    fields << name << QDbfField(QStringLiteral("ROWID"), QDbfField::Number, 6)
           << QDbfField(QStringLiteral("PRICE"), QDbfField::Number, 9, 2)
           << QDbfField(QStringLiteral("D"), QDbfField::Date) << QDbfField(QStringLiteral("OK"), QDbfField::Logical);
    if (withMemo)
        fields << QDbfField(QStringLiteral("NOTE"), QDbfField::Memo);
    if (withVisualTypes)
        fields << QDbfField(QStringLiteral("I"), QDbfField::Integer) << QDbfField(QStringLiteral("B"), QDbfField::Double)
               << QDbfField(QStringLiteral("Y"), QDbfField::Currency) << QDbfField(QStringLiteral("T"), QDbfField::DateTime);

    QDbfTable table;
    // create() leaves the table open for writing, so records can be added at once. The language
    // driver 0xC9 selects windows-1251, and a memo file appears only if there is a memo field.
    QVERIFY(table.create(path, fields, quint8(version), 0xC9));
    QCOMPARE(int(table.version()), expectedVersion);
    QCOMPARE(table.textCodec()->name(), QByteArray("windows-1251"));
    QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("NEW.FPT"))), withMemo);
    QCOMPARE(table.size(), 0);
    for (int i = 1; i <= 3; ++i) {
        QDbfRecord r = table.getEmptyRecord();
        r.setValue(QStringLiteral("NAME"), QStringLiteral("Запись %1").arg(i));
        r.setValue(QStringLiteral("ROWID"), i);
        r.setValue(QStringLiteral("PRICE"), i * 1.25);
        r.setValue(QStringLiteral("D"), QDate(2020, 1, i));
        r.setValue(QStringLiteral("OK"), i % 2 == 1);
        if (withMemo)
            r.setValue(QStringLiteral("NOTE"), table.writeFptFileMemoData(QByteArray("note ") + QByteArray::number(i)));
        if (withVisualTypes) {
            r.setValue(QStringLiteral("I"), -i);
            r.setValue(QStringLiteral("B"), i / 4.0);
            r.setValue(QStringLiteral("Y"), i * 100.01);
            r.setValue(QStringLiteral("T"), QDateTime(QDate(2020, 1, i), QTime(8, i)));
        }
        QVERIFY(table.addRecord(r));
    }
    QVERIFY(table.seek(1));
    QDbfRecord r = table.record();
    r.setValue(QStringLiteral("ROWID"), 20);
    // An invalid variant becomes a stored null only because NAME is nullable in this layout; the
    // other layouts keep the name.
    if (withVisualTypes)
        r.setValue(QStringLiteral("NAME"), QVariant());
    QVERIFY(table.updateRecordInTable(r));
    QVERIFY(table.removeRecord(2));
    table.close();

    // This check comes only after the table has been made and changed, so the class's own part is
    // tested on machines without the package too.
    if (!havePythonDbf())
        QSKIP("python3-dbf is not installed");
    QByteArray out;
    QVERIFY(runPython(QStringLiteral(
        "import dbf\n"
        "t = dbf.Table('%1')\n"
        "t.open(dbf.READ_ONLY)\n"
        "print('|'.join(t.structure()))\n"
        "print(t.codepage)\n"
        "for r in t:\n"
        "    print('|'.join('<null>' if v is dbf.Null else str(v).strip() for v in r) + '|' + str(dbf.is_deleted(r)))\n"
        "t.close()\n").arg(path), &out));
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The five lines are the structure, the code page and three records, the deleted one included.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0).toUpper(), structure.toUpper());
    QVERIFY2(lines.at(1).contains(QLatin1String("1251")), qPrintable(lines.at(1)));
    // The expected values follow from the loop: record 2 has the price 2 * 1.25 = 2.5 and OK
    // false, since 2 % 2 is 0, and its ROWID was changed to 20 afterwards.
    QString first = QStringLiteral("Запись 1|1|1.25|2020-01-01|True");
    QString second = withVisualTypes ? QStringLiteral("<null>|20|2.5|2020-01-02|False")
                                     : QStringLiteral("Запись 2|20|2.5|2020-01-02|False");
    if (withMemo) {
        first += QStringLiteral("|note 1");
        second += QStringLiteral("|note 2");
    }
    if (withVisualTypes) {
        first += QStringLiteral("|-1|0.25|100.0100|2020-01-01 08:01:00");
        second += QStringLiteral("|-2|0.5|200.0200|2020-01-02 08:02:00");
    }
    QCOMPARE(lines.at(2), first + QStringLiteral("|False"));
    QCOMPARE(lines.at(3), second + QStringLiteral("|False"));
    QVERIFY2(lines.at(4).endsWith(QLatin1String("|True")), qPrintable(lines.at(4)));
}

// A Visual FoxPro autoincrement field numbers the records appended without
// a value, from the descriptor's next value and step, and the descriptor
// follows, so that the next program appending goes on from there.
void tst_QDbfTable::autoIncrementNumbersAppendedRecords()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AUTO.DBF"));
    QDbfField id(QStringLiteral("ID"), QDbfField::Integer);
    id.setAutoIncrement(true);
    QDbfTable table;
    // No version is given, and the autoincrement field alone raises it to 0x30.
    QVERIFY(table.create(path, {id, QDbfField(QStringLiteral("NAME"), QDbfField::Character, 8)}));
    QCOMPARE(int(table.version()), 0x30);
    QVERIFY(table.getEmptyRecord().field(0).isAutoIncrement());
    QVERIFY(table.addRecord());
    QVERIFY(table.addRecord());
    QDbfRecord given = table.getEmptyRecord();
    // A value given by hand is kept and moves the counter past it: after 1 and 2 the given 10
    // makes 11 the next number, which the following append takes, leaving 12 in the descriptor.
    given.setValue(0, 10);
    QVERIFY(table.addRecord(given));
    QVERIFY(table.addRecord());
    table.close();

    // The descriptor of the first field: flags 0x0C, next value 12, step 1.
    QByteArray bytes = readAll(path);
    QCOMPARE(int(quint8(bytes.at(32 + 18))) & 0x0C, 0x0C);
    // The first field's descriptor starts at byte 32. Its next value is the four little-endian
    // bytes from offset 19, and its step is the byte at offset 23.
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 32 + 19), 12u);
    // A step of 5 written by another program is kept to.
    bytes[32 + 23] = 5;
    writeAll(path, bytes);
    QVERIFY(table.open(path, QDbfTable::ReadWrite));
    // The new record takes the stored 12, and only then is the step added, so the descriptor ends
    // at 12 + 5 = 17. This also shows that the counter is read from the file on opening.
    QVERIFY(table.addRecord());
    QList<int> ids;
    for (bool more = table.first(); more; more = table.next())
        ids << table.record().value(0).toInt();
    QCOMPARE(ids, (QList<int>{1, 2, 10, 11, 12}));
    table.close();
    QCOMPARE(qFromLittleEndian<quint32>(readAll(path).constData() + 32 + 19), 17u);

    QDbfField plain(QStringLiteral("ID"), QDbfField::Number, 5);
    plain.setAutoIncrement(true);
    // Autoincrement needs an integer field; on a number field create() refuses the layout.
    QVERIFY(!table.create(dir.filePath(QStringLiteral("BAD.DBF")), {plain}));

    // The test ends here with a plain return and no skip, so it still counts as passed on the
    // checks already made.
    if (!havePythonDbf())
        return;
    QByteArray out;
    QVERIFY(runPython(QStringLiteral("import dbf\nt = dbf.Table('%1')\nt.open(dbf.READ_ONLY)\n"
                                     "print(','.join(str(r.id) for r in t))\nt.close()\n").arg(path), &out));
    QCOMPARE(out.trimmed(), QByteArray("1,2,10,11,12"));
}

// A dBase 7 table, made here byte by byte from the file format: a 68-byte
// header (language driver name after the usual 32 bytes), 48-byte field
// descriptors (a 32-byte name, type, length, decimals), the long "I" and the
// double "O" big-endian in their sortable forms (a long with its sign bit
// flipped, a positive double with its sign bit set, a negative one with
// every bit inverted), zeros for no value; the "@" time stamp kept as read.
void tst_QDbfTable::level7TablesReadAndWrite()
{
    // The long field names here would not fit the 32-byte descriptors that dbfFile writes, so this
    // test builds its own layout. The lengths add up to a record of 43 bytes and a header of 68 +
    // 288 + 1 = 357.
    struct Level7Field { const char *name; char type; int length; int decimals; };
    const QList<Level7Field> fields{{"CUSTOMER_NAME_LONG", 'C', 10, 0}, {"ID", 'I', 4, 0},
                                    {"AMOUNT", 'O', 8, 0}, {"SERIAL", '+', 4, 0}, {"D", 'D', 8, 0},
                                    {"STAMP", '@', 8, 0}};
    int recordLength = 1;
    for (const Level7Field &f : fields)
        recordLength += f.length;
    const int headerLength = 68 + 48 * fields.size() + 1;
    QByteArray bytes(68, '\0');
    bytes[0] = 0x04;
    bytes[1] = char(120); bytes[2] = char(5); bytes[3] = char(6);
    qToLittleEndian<quint32>(2, bytes.data() + 4);
    qToLittleEndian<quint16>(quint16(headerLength), bytes.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), bytes.data() + 10);
    bytes[29] = char(0xC9);
    bytes.replace(32, 7, "DB866RU");
    for (const Level7Field &f : fields) {
        QByteArray desc(48, '\0');
        desc.replace(0, int(qstrlen(f.name)), f.name);
        desc[32] = f.type;
        desc[33] = char(f.length);
        desc[34] = char(f.decimals);
        bytes += desc;
    }
    bytes += char(0x0D);
    // Flipping the sign bit turns -7 into 0x7FFFFFF9 and 1 into 0x80000001, so the bytes sort as
    // the numbers do. Zero becomes 0x80000000 and differs from the four zero bytes that mean no
    // value.
    auto longBytes = [](qint32 v) { QByteArray b(4, '\0'); qToBigEndian<quint32>(quint32(v) ^ 0x80000000u, b.data()); return b; };
    auto doubleBytes = [](double v) {
        quint64 bits;
        memcpy(&bits, &v, sizeof bits);
        QByteArray b(8, '\0');
        // Negative numbers are inverted in full so that larger magnitudes sort lower: -0.25 is
        // 0xBFD0000000000000 and is stored as 0x402FFFFFFFFFFFFF. Here 0.0 becomes a lone sign
        // bit, again distinct from no value.
        qToBigEndian<quint64>((bits >> 63) ? ~bits : bits | (quint64(1) << 63), b.data());
        return b;
    };
    const QByteArray stamp = QByteArray::fromHex("42cc9a7d8a5a0000");
    QByteArray first = " ";
    // The padding is added after encoding, as the width of ten counts bytes.
    first += QTextCodec::codecForName("windows-1251")->fromUnicode(QStringLiteral("Иванов")).leftJustified(10, ' ');
    first += longBytes(-7) + doubleBytes(1234.5) + longBytes(1) + "20200131" + stamp;
    QByteArray second = " ";
    second += QByteArray(10, ' ') + QByteArray(4, '\0') + QByteArray(8, '\0') + longBytes(2) + QByteArray(8, ' ')
        + QByteArray(8, '\0');
    bytes += first + second + char(0x1A);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("L7.DBF"));
    writeAll(path, bytes);

    QDbfTable table;
    QVERIFY(table.open(path, QDbfTable::ReadWrite));
    QCOMPARE(table.size(), 2);
    QDbfRecord r = table.getEmptyRecord();
    QCOMPARE(r.count(), 6);
    QCOMPARE(r.fieldName(0), QStringLiteral("CUSTOMER_NAME_LONG"));
    QCOMPARE(r.field(1).type(), QDbfField::Integer);
    QCOMPARE(r.field(2).type(), QDbfField::Double);
    QCOMPARE(r.field(3).type(), QDbfField::Integer);
    // A type that the class does not interpret shows as Undefined, and its value is the raw bytes.
    // They must survive an update unchanged, which is checked after the file is closed.
    QCOMPARE(r.field(5).type(), QDbfField::Undefined);
    QCOMPARE(r.field(4).offset(), 1 + 10 + 4 + 8 + 4);
    QVERIFY(table.first());
    r = table.record();
    QCOMPARE(r.value(0).toString(), QStringLiteral("Иванов"));
    QCOMPARE(r.value(1), QVariant(-7));
    QCOMPARE(r.value(2), QVariant(1234.5));
    QCOMPARE(r.value(3), QVariant(1));
    QCOMPARE(r.value(4).toDate(), QDate(2020, 1, 31));
    QCOMPARE(r.value(5).toByteArray(), stamp);
    QVERIFY(table.next());
    QVERIFY(table.record().isNull(1));
    QVERIFY(table.record().isNull(2));

    // Written back: a negative double, a large long, a value taken away.
    r.setValue(1, 2147483000);
    r.setValue(2, -0.25);
    r.setValue(3, QVariant());
    // The table stands on the second record by now, but r was read from the first, so the first is
    // the one rewritten. The empty SERIAL is stored as four zero bytes, and no new number is given
    // to it.
    QVERIFY(table.updateRecordInTable(r));
    QDbfRecord added = table.getEmptyRecord();
    added.setValue(1, 0);
    added.setValue(2, 0.0);
    QVERIFY(table.addRecord(added));
    table.close();

    const QByteArray after = readAll(path);
    const int record1 = headerLength;
    QCOMPARE(after.mid(record1 + 11, 4), longBytes(2147483000));
    QCOMPARE(after.mid(record1 + 15, 8), doubleBytes(-0.25));
    QCOMPARE(after.mid(record1 + 23, 4), QByteArray(4, '\0'));
    QCOMPARE(after.mid(record1 + 35, 8), stamp);
    // The appended record is the third, at 357 + 2 * 43 = 443. Its 0 and 0.0 must be written in
    // their sortable forms, or they would read back as no value.
    const int record2 = headerLength + 2 * recordLength;
    QCOMPARE(after.mid(record2 + 11, 4), longBytes(0));
    QCOMPARE(after.mid(record2 + 15, 8), doubleBytes(0.0));
    QCOMPARE(qFromLittleEndian<quint32>(after.constData() + 4), 3u);
    QVERIFY(table.open(path, QDbfTable::ReadOnly));
    QVERIFY(table.last());
    QCOMPARE(table.record().value(1), QVariant(0));
    QCOMPARE(table.record().value(2), QVariant(0.0));
}

void tst_QDbfTable::createRefusesLayoutsAndExistingFiles_data()
{
    QTest::addColumn<QList<QDbfField>>("fields");
    QTest::addColumn<int>("version");
    const QDbfField ok(QStringLiteral("A"), QDbfField::Character, 5);
    QTest::newRow("no fields") << QList<QDbfField>() << 0;
    QTest::newRow("empty name") << QList<QDbfField>{QDbfField(QString(), QDbfField::Character, 5)} << 0;
    // Eleven characters leave no room for the closing zero in the descriptor's 11 name bytes.
    QTest::newRow("long name") << QList<QDbfField>{QDbfField(QStringLiteral("ABCDEFGHIJK"), QDbfField::Character, 5)} << 0;
    QTest::newRow("name with a digit first") << QList<QDbfField>{QDbfField(QStringLiteral("1A"), QDbfField::Character, 5)} << 0;
    QTest::newRow("name with a space") << QList<QDbfField>{QDbfField(QStringLiteral("A B"), QDbfField::Character, 5)} << 0;
    QTest::newRow("non-ASCII name") << QList<QDbfField>{QDbfField(QStringLiteral("ИМЯ"), QDbfField::Character, 5)} << 0;
    // Field names are compared without regard to case, so "A" and "a" count as the same name.
    QTest::newRow("same name twice") << QList<QDbfField>{ok, QDbfField(QStringLiteral("a"), QDbfField::Number, 3)} << 0;
    QTest::newRow("character of 0") << QList<QDbfField>{QDbfField(QStringLiteral("A"), QDbfField::Character, 0)} << 0;
    QTest::newRow("character of 255") << QList<QDbfField>{QDbfField(QStringLiteral("A"), QDbfField::Character, 255)} << 0;
    QTest::newRow("number of 21") << QList<QDbfField>{QDbfField(QStringLiteral("A"), QDbfField::Number, 21)} << 0;
    // Two decimals need at least four characters: one digit, the point and the decimals.
    QTest::newRow("decimals without room") << QList<QDbfField>{QDbfField(QStringLiteral("A"), QDbfField::Number, 3, 2)} << 0;
    QTest::newRow("undefined type") << QList<QDbfField>{QDbfField(QStringLiteral("A"), QDbfField::Undefined, 3)} << 0;
    // A version asked for by number is not raised to suit the fields. With version 0 the same memo
    // field would lead to a FoxPro table.
    QTest::newRow("memo in dBase III") << QList<QDbfField>{QDbfField(QStringLiteral("A"), QDbfField::Memo)} << 0x03;
    QTest::newRow("integer in FoxPro") << QList<QDbfField>{QDbfField(QStringLiteral("A"), QDbfField::Integer)} << 0xF5;
    QTest::newRow("unknown version") << QList<QDbfField>{ok} << 0x8B;
}

void tst_QDbfTable::createRefusesLayoutsAndExistingFiles()
{
    QFETCH(QList<QDbfField>, fields);
    QFETCH(int, version);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BAD.DBF"));
    QDbfTable table;
    QVERIFY(!table.create(path, fields, quint8(version)));
    // All the rows have to fail with the same error and leave no file behind. The second half also
    // depends on this, as it puts its own file at the same path.
    QCOMPARE(table.error(), QDbfTable::InvalidTypeError);
    QVERIFY(!QFile::exists(path));
    QVERIFY(!table.isOpen());

    // An existing table, or an existing memo file, stays as it was.
    writeAll(path, "keep");
    const QList<QDbfField> good{QDbfField(QStringLiteral("A"), QDbfField::Character, 5),
                                QDbfField(QStringLiteral("M"), QDbfField::Memo)};
    QVERIFY(!table.create(path, good));
    QCOMPARE(table.error(), QDbfTable::FileOpenError);
    QCOMPARE(readAll(path), QByteArray("keep"));
    const QString other = dir.filePath(QStringLiteral("OTHER.DBF"));
    writeAll(dir.filePath(QStringLiteral("OTHER.FPT")), "memo");
    // Here only the memo file exists. The creation has to fail as a whole, leaving no table
    // without a memo file of its own and the old memo file untouched.
    QVERIFY(!table.create(other, good));
    QVERIFY(!QFile::exists(other));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("OTHER.FPT"))), QByteArray("memo"));
}

// A date and time field holds the wall-clock fields: one at a time the
// clock skips on its day (the midnight of America/Santiago 06.09.2026, a
// date written to it) reads on past the gap, never as no value.
void tst_QDbfTable::dateTimesOfASkippedMidnightRead()
{
    // The object is held for the whole test, so the writing, the reading and the expected values
    // all use the same zone.
    const ZoneSwap zoneSwap(QByteArray("America/Santiago"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.DBF"));
    QDbfTable table;
    QVERIFY(table.create(path, {QDbfField(QStringLiteral("T"), QDbfField::DateTime)}, quint8(0x30)));
    const QDate day(2026, 9, 6);
    QDbfRecord r = table.getEmptyRecord();
    // The date is stored as midnight, a time that this day does not have in the zone, because the
    // clock goes from 00:00 straight to 01:00.
    r.setValue(QStringLiteral("T"), day);
    QVERIFY(table.addRecord(r));
    r.setValue(QStringLiteral("T"), QDateTime(day, QTime(12, 0)));
    QVERIFY(table.addRecord(r));
    table.close();
    QVERIFY(table.open(path));
    QVERIFY(table.first());
    // startOfDay() gives the first moment that exists on the day, 01:00 here, and the field has to
    // read as that and not as an invalid time. Noon lies outside the gap and comes back unchanged.
    QCOMPARE(table.record().value(QStringLiteral("T")).toDateTime(), day.startOfDay());
    QVERIFY(table.next());
    QCOMPARE(table.record().value(QStringLiteral("T")).toDateTime(), QDateTime(day, QTime(12, 0)));
}

// This main function creates an application object without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(tst_QDbfTable)
#include "tst_qdbftable.moc"
