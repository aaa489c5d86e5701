#include <QtTest>

#include "filewriter.h"
#include "fulldisk.h"

#include <QDataStream>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamWriter>

#include <sys/stat.h>
#include <thread>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(0);
}

// The ways the program writes through the one writer: its own write(),
// a text stream, an XML writer, a data stream over its device.
enum class Kind { Write, TextStream, XmlStream, DataStream };

// Writes size bytes' worth through the writer the way kind does; the
// stream's own answer is handed on with fail() as a caller does.
void writeThrough(FileWriter &writer, Kind kind, int size)
{
    const QByteArray bytes(size, 'a');
    switch (kind) {
    case Kind::Write:
        writer.write(bytes);
        break;
    case Kind::TextStream: {
        QTextStream out(writer.device());
        out << QString::fromLatin1(bytes);
        out.flush();
        if (out.status() != QTextStream::Ok)
            writer.fail(QStringLiteral("text stream"));
        break;
    }
    case Kind::XmlStream: {
        QXmlStreamWriter xml(writer.device());
        xml.writeStartDocument();
        xml.writeTextElement(QStringLiteral("a"), QString::fromLatin1(bytes));
        xml.writeEndDocument();
        if (xml.hasError())
            writer.fail(QStringLiteral("xml stream"));
        break;
    }
    case Kind::DataStream: {
        QDataStream out(writer.device());
        out.writeRawData(bytes.constData(), bytes.size());
        if (out.status() != QDataStream::Ok)
            writer.fail(QStringLiteral("data stream"));
        break;
    }
    }
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TstFileWriter : public QObject
{
    Q_OBJECT

private:
    void kinds()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("size");
        // 789 bytes sit in the buffer until the commit's flush; 100,000 go
        // to the disk on the write itself.
        for (int size : {789, 100000}) {
            QTest::addRow("write %d", size) << Kind::Write << size;
            QTest::addRow("text stream %d", size) << Kind::TextStream << size;
            QTest::addRow("xml stream %d", size) << Kind::XmlStream << size;
            QTest::addRow("data stream %d", size) << Kind::DataStream << size;
        }
    }

private slots:
    void writesReplacesAndKeepsModes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("list.txt"));
        QString error;
        QVERIFY(FileWriter::writeFile(path, "первый", &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(contentOf(path), QByteArray("первый"));

        // A replaced file keeps its permissions.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        QVERIFY(FileWriter::writeFile(path, "второй"));
        QCOMPARE(contentOf(path), QByteArray("второй"));
        QCOMPARE(modeOf(path), mode_t(0640));

        // A private file is this account's only, made or replaced.
        const QString own = dir.filePath(QStringLiteral("own.xml"));
        QVERIFY(FileWriter::writeFile(own, "x", nullptr, FileWriter::Private));
        QCOMPARE(modeOf(own), mode_t(0600));
        QVERIFY(FileWriter::writeFile(path, "третий", nullptr, FileWriter::Private));
        QCOMPARE(modeOf(path), mode_t(0600));

        // A link stays a link; the file it names is replaced.
        const QString link = dir.filePath(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(path, link));
        QVERIFY(FileWriter::writeFile(link, "через ссылку"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contentOf(path), QByteArray("через ссылку"));

        // A missing directory is made when asked, told otherwise.
        const QString nested = dir.filePath(QStringLiteral("a/b/c.txt"));
        QVERIFY(!FileWriter::writeFile(nested, "x", &error));
        QVERIFY2(error.contains(QStringLiteral("c.txt")), qPrintable(error));
        QVERIFY(FileWriter::writeFile(nested, "x", &error, FileWriter::MakePath));
        QCOMPARE(contentOf(nested), QByteArray("x"));

        // A writer left without its commit drops what it wrote.
        {
            FileWriter writer(path);
            QVERIFY(writer.open());
            QVERIFY(writer.write("брошено"));
        }
        QCOMPARE(contentOf(path), QByteArray("через ссылку"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    void deviceRefusingEveryByte_data() { kinds(); }
    void deviceRefusingEveryByte()
    {
        // The kernel's /dev/full takes nothing ("No space left on device"):
        // written in place, the refusal told in words.
        QFETCH(Kind, kind);
        QFETCH(int, size);
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("this system has no /dev/full");
        FileWriter writer(QStringLiteral("/dev/full"));
        QVERIFY(writer.open());
        writeThrough(writer, kind, size);
        QVERIFY(!writer.commit());
        QVERIFY2(writer.errorString().contains(QStringLiteral("/dev/full")), qPrintable(writer.errorString()));
        QVERIFY2(writer.errorString().contains(QStringLiteral("No space left on device"))
                     || kind != Kind::Write,
                 qPrintable(writer.errorString()));
        QVERIFY(QFileInfo(QStringLiteral("/dev/full")).exists());
        QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
    }

    void fullFilesystem_data() { kinds(); }
    void fullFilesystem()
    {
        // A filesystem with nothing free, then one with a page free: a file
        // it replaces stays as it was, a new one is not left under its name,
        // and nothing is left beside them.
        QFETCH(Kind, kind);
        QFETCH(int, size);
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString old = disk.filePath(QStringLiteral("old.txt"));
        put(old, "seventeen bytes!!");
        const QString fresh = disk.filePath(QStringLiteral("new.txt"));
        for (qint64 leave : {qint64(0), qint64(4096)}) {
            QVERIFY(disk.fill(leave));
            for (const QString &path : {old, fresh}) {
                FileWriter writer(path);
                // The temporary file beside may take the last page itself.
                if (writer.open())
                    writeThrough(writer, kind, size + int(leave));
                QVERIFY2(!writer.commit(), qPrintable(path));
                QVERIFY2(writer.errorString().contains(QFileInfo(path).fileName()), qPrintable(writer.errorString()));
                QVERIFY(!writer.reason().isEmpty());
                // Taken in part or not at all, the disk's refusal is told in
                // the system's words.
                if (kind == Kind::Write)
                    QCOMPARE(writer.reason(), QStringLiteral("No space left on device"));
            }
            QCOMPARE(contentOf(old), QByteArray("seventeen bytes!!"));
            QVERIFY(!QFileInfo::exists(fresh));
            QCOMPARE(disk.entries(), QStringList{QStringLiteral("old.txt")});
        }
    }

    void aStreamThatLeavesItsAnswerUncheckedIsStillRefused_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addRow("text stream") << Kind::TextStream;
        QTest::addRow("data stream") << Kind::DataStream;
    }
    void aStreamThatLeavesItsAnswerUncheckedIsStillRefused()
    {
        // A block larger than the file's buffer goes to the disk in one
        // write, which a nearly full disk takes in part with no error of
        // Qt's: a caller that only flushes its stream and commits, as the
        // writer's own example does, must not get the cut file in place.
        QFETCH(Kind, kind);
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString old = disk.filePath(QStringLiteral("old.txt"));
        put(old, "seventeen bytes!!");
        const QString fresh = disk.filePath(QStringLiteral("new.txt"));
        QVERIFY(disk.fill(4096));
        for (const QString &path : {old, fresh}) {
            FileWriter writer(path);
            QVERIFY(writer.open());
            if (kind == Kind::TextStream) {
                QTextStream out(writer.device());
                out.setCodec("UTF-8");
                out << QString(10000, QChar(0x0416)); // 20,000 bytes in one write
                out.flush();
            } else {
                QDataStream out(writer.device());
                const QByteArray bytes(20000, 'd');
                out.writeRawData(bytes.constData(), bytes.size());
            }
            QVERIFY2(!writer.commit(), qPrintable(path));
            QCOMPARE(writer.reason(), QStringLiteral("No space left on device"));
        }
        QCOMPARE(contentOf(old), QByteArray("seventeen bytes!!"));
        QVERIFY(!QFileInfo::exists(fresh));
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("old.txt")});
    }

    void aFailureKeepsTheDeviceItsStreamWritesTo()
    {
        // A stream made over the device outlives a failure its caller hands
        // on (fail(), a refused write()): the device stays, refusing, until
        // the commit or the writer's end, and nothing reaches the target.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        for (int way = 0; way < 2; ++way) {
            FileWriter writer(path);
            QVERIFY(writer.open());
            QPointer<QIODevice> device = writer.device();
            QTextStream out(device.data());
            out << "начало";
            if (way == 0) {
                writer.fail(QStringLiteral("поток сообщил об ошибке"));
            } else {
                out.flush();
                QVERIFY(writer.device()->write("x", 1) == 1);
                writer.fail(QStringLiteral("отказ"));
                QVERIFY(!writer.write("y"));
            }
            QVERIFY(device);
            QCOMPARE(writer.device(), device.data());
            out << "продолжение";
            out.flush();
            QCOMPARE(out.status(), QTextStream::WriteFailed);
            QVERIFY(!writer.commit());
            QVERIFY(writer.errorString().contains(way == 0 ? QStringLiteral("поток сообщил об ошибке")
                                                           : QStringLiteral("отказ")));
            QVERIFY(!QFileInfo::exists(path));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void besideFileForWritersThatNameAPath()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("report.pdf"));
        put(target, "old pdf");
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0604) == 0);
        {
            FileBeside beside(target);
            QVERIFY(beside.reserve());
            QVERIFY(beside.path() != target);
            QCOMPARE(QFileInfo(beside.path()).absolutePath(), QFileInfo(target).absolutePath());
            put(beside.path(), "new pdf");
            QCOMPARE(contentOf(target), QByteArray("old pdf"));
            QVERIFY(beside.finish(7));
        }
        QCOMPARE(contentOf(target), QByteArray("new pdf"));
        QCOMPARE(modeOf(target), mode_t(0604));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

        // A file shorter than its writer drew is refused, as is one the
        // caller found wrong, and one left unfinished: the target stays.
        for (int way = 0; way < 3; ++way) {
            FileBeside beside(target);
            QVERIFY(beside.reserve());
            put(beside.path(), "cut");
            if (way == 0) {
                QVERIFY(!beside.finish(100));
                QVERIFY2(beside.errorString().contains(QStringLiteral("report.pdf")), qPrintable(beside.errorString()));
            } else if (way == 1) {
                beside.fail(QStringLiteral("нет конца файла"));
                QVERIFY(!beside.finish());
                QVERIFY(beside.errorString().endsWith(QStringLiteral("нет конца файла")));
            }
        }
        QCOMPARE(contentOf(target), QByteArray("new pdf"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void besideFileOnAFullFilesystem()
    {
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString target = disk.filePath(QStringLiteral("data.zip"));
        put(target, "old zip");
        for (qint64 leave : {qint64(0), qint64(8192)}) {
            QVERIFY(disk.fill(leave));
            FileBeside beside(target);
            if (beside.reserve()) {
                // A writer that does not check its own writes, as the PDF
                // printer: what it drew is larger than what the disk kept.
                QFile out(beside.path());
                QVERIFY(out.open(QIODevice::WriteOnly));
                out.write(QByteArray(21254, 'p'));
                out.close();
            }
            QVERIFY(!beside.finish(21254));
            QVERIFY(!beside.errorString().isEmpty());
            QCOMPARE(contentOf(target), QByteArray("old zip"));
            QCOMPARE(disk.entries(), QStringList{QStringLiteral("data.zip")});
        }
    }
    void copiesWholeOrNotAtAll()
    {
        // A copy is the source's bytes under the target's name, or, when
        // the source cannot be read or the disk refuses, the target as it
        // was with the side that failed told.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("source.bin"));
        QByteArray bytes;
        for (int i = 0; i < (3 << 20) / 7; ++i)
            bytes.append("0123456", 7); // more than one block
        put(source, bytes);
        const QString target = dir.filePath(QStringLiteral("copy.bin"));
        put(target, "old");
        QString reason;
        bool sourceFailed = true;
        QVERIFY(FileWriter::copyFile(source, target, FileWriter::Private, &reason, &sourceFailed));
        QVERIFY(!sourceFailed);
        QCOMPARE(contentOf(target), bytes);
        QCOMPARE(modeOf(target), mode_t(0600));

        put(target, "old");
        QVERIFY(!FileWriter::copyFile(dir.filePath(QStringLiteral("none.bin")), target, FileWriter::NoOption, &reason,
                                      &sourceFailed));
        QVERIFY(sourceFailed);
        QVERIFY(!reason.isEmpty());
        QCOMPARE(contentOf(target), QByteArray("old"));

        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString onDisk = disk.filePath(QStringLiteral("copy.bin"));
        put(onDisk, "old");
        for (qint64 leave : {qint64(0), qint64(8192)}) {
            QVERIFY(disk.fill(leave));
            reason.clear();
            QVERIFY(!FileWriter::copyFile(source, onDisk, FileWriter::NoOption, &reason, &sourceFailed));
            QVERIFY(!sourceFailed);
            QVERIFY(!reason.isEmpty());
            QCOMPARE(contentOf(onDisk), QByteArray("old"));
            QCOMPARE(disk.entries(), QStringList{QStringLiteral("copy.bin")});
        }
    }
    void copiesASourceReadToItsEnd_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("a file that tells no size") << false;
        QTest::newRow("a pipe") << true;
    }
    void copiesASourceReadToItsEnd()
    {
        // A source is read until it ends, not until its size says so: a
        // file of the system's own (its size 0) or a pipe whose writer has
        // not written yet is no empty file.
        QFETCH(bool, pipe);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("copy.bin"));
        QString source = QStringLiteral("/proc/self/cmdline");
        QByteArray expected;
        std::thread writer;
        if (pipe) {
            source = dir.filePath(QStringLiteral("pipe"));
            QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
            expected = QByteArray(70000, 'p');
            writer = std::thread([source, expected] {
                QFile end(source);
                if (end.open(QIODevice::WriteOnly))
                    end.write(expected);
            });
        } else {
            expected = contentOf(source);
            QVERIFY(!expected.isEmpty());
        }
        QString reason;
        const bool copied = FileWriter::copyFile(source, target, FileWriter::NoOption, &reason);
        if (writer.joinable())
            writer.join();
        QVERIFY2(copied, qPrintable(reason));
        QCOMPARE(contentOf(target), expected);
    }
};

QTEST_GUILESS_MAIN(TstFileWriter)
#include "tst_filewriter.moc"
