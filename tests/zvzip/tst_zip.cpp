#include "fulldisk.h"
#include "unzip.h"
#include "zip.h"
#include "fulldisk.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Relative path -> content ("<dir>" for directories) of everything below dir.
QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> result;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(dir);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isDir()) {
            result.insert(base.relativeFilePath(path), "<dir>");
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            result.insert(base.relativeFilePath(path), file.readAll());
        }
    }
    return result;
}

// Writes an archive whose entries carry exactly the given names, as a
// hostile or careless producer may write them.
void writeRawArchive(const QString &zipPath, const QList<QPair<QString, QByteArray>> &entries)
{
    QuaZip zip(zipPath);
    QVERIFY(zip.open(QuaZip::mdCreate));
    for (const auto &entry : entries) {
        QuaZipFile file(&zip);
        QVERIFY(file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first)));
        file.write(entry.second);
        file.close();
    }
    zip.close();
}

// Writes count entries of size zero bytes each, packed as tight as deflate
// packs them.
void writeZeros(const QString &zipPath, int count, int size)
{
    QuaZip zip(zipPath);
    QVERIFY(zip.open(QuaZip::mdCreate));
    const QByteArray zeros(size, '\0');
    for (int i = 0; i < count; ++i) {
        QuaZipFile file(&zip);
        QVERIFY(file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("part%1.bin").arg(i)), nullptr, 0,
                          Z_DEFLATED, 9));
        QCOMPARE(file.write(zeros), qint64(size));
        file.close();
    }
    zip.close();
}

// The same archive with its one central directory record listed copies
// times: every copy names the same packed data.
QByteArray withSharedData(const QByteArray &archive, int copies)
{
    const auto u16 = [&archive](int at) { return quint16(quint8(archive[at]) | quint8(archive[at + 1]) << 8); };
    const auto u32 = [&archive, &u16](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    const auto put = [](QByteArray &to, int at, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            to[at + i] = char(value >> (8 * i) & 0xff);
    };
    const int end = archive.size() - 22;  // the end record, no comment
    if (end < 0 || u32(end) != 0x06054b50 || u16(end + 10) != 1)
        return QByteArray();
    const int directorySize = int(u32(end + 12));
    const int directoryOffset = int(u32(end + 16));
    QByteArray result = archive.left(directoryOffset)
        + archive.mid(directoryOffset, directorySize).repeated(copies);
    QByteArray tail = archive.mid(end);
    put(tail, 8, quint32(copies), 2);
    put(tail, 10, quint32(copies), 2);
    put(tail, 12, quint32(directorySize * copies), 4);
    return result + tail;
}

QStringList entryNames(const QString &zipPath)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    QStringList names = zip.getFileNameList();
    names.sort();
    return names;
}

} // namespace

class TestZip : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString sourceDir;

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        sourceDir = tmp.filePath(QStringLiteral("source"));
        QByteArray binary;
        for (int i = 0; i < 70000; ++i)
            binary.append(char(i * 7919 % 256));
        writeFile(sourceDir + "/readme.txt", "plain text\n");
        writeFile(sourceDir + "/data/binary.bin", binary);
        writeFile(sourceDir + "/data/deep/er/empty.txt", QByteArray());
        writeFile(sourceDir + QString::fromUtf8("/отчёт/Лист 1.xml"), "<sheet/>");
        QVERIFY(QDir().mkpath(sourceDir + "/empty-folder"));
    }

    void directoryRoundTrip_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("ignoreRoot");
        QTest::addColumn<QString>("prefix");

        QTest::newRow("entries relative to the directory") << QString() << true << QString();
        QTest::newRow("top folder named after the directory") << QString() << false << "source/";
        QTest::newRow("root folder, directory name ignored") << "a/b" << true << "a/b/";
        QTest::newRow("root folder above the directory name") << "a\\b\\" << false << "a/b/source/";
    }

    void directoryRoundTrip()
    {
        QFETCH(QString, root);
        QFETCH(bool, ignoreRoot);
        QFETCH(QString, prefix);

        const QString zipPath = tmp.filePath(QStringLiteral("tree.zip"));
        QVERIFY(Zip::zipCompress(zipPath, sourceDir, root, QString(), ignoreRoot));
        QVERIFY(UnZip::isZipValid(zipPath, QString()));
        QVERIFY(entryNames(zipPath).contains(prefix + "data/binary.bin"));
        QVERIFY(entryNames(zipPath).contains(prefix + "empty-folder/"));

        QTemporaryDir out;
        QVERIFY(UnZip::zipDecompress(zipPath, out.path(), QString()));
        const QString unpacked = prefix.isEmpty() ? out.path() : out.filePath(prefix);
        QCOMPARE(snapshot(unpacked), snapshot(sourceDir));
    }

    void archiveInsidePackedDirectoryIsNotPackedIntoItself()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.txt"), "a");
        const QString zipPath = dir.filePath("self.zip");
        QVERIFY(Zip::zipCompress(zipPath, dir.path(), QString(), QString(), true));
        QCOMPARE(entryNames(zipPath), QStringList{"a.txt"});
    }

    void singleFileGoesUnderRoot()
    {
        const QString zipPath = tmp.filePath(QStringLiteral("single.zip"));
        QVERIFY(Zip::zipCompress(zipPath, sourceDir + "/readme.txt", "docs", QString(), false));
        QCOMPARE(entryNames(zipPath), QStringList{"docs/readme.txt"});
    }

    void compressOfMissingPathFailsWithoutArchive()
    {
        const QString zipPath = tmp.filePath(QStringLiteral("missing.zip"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Nothing to pack"));
        QVERIFY(!Zip::zipCompress(zipPath, tmp.filePath("no-such-dir"), QString(), QString(), false));
        QVERIFY(!QFile::exists(zipPath));
    }

    // An archive onto a filesystem that refuses its bytes (none left, or
    // 4 KB for one of 40 KB): false, no cut archive under the name, and the
    // file it was to replace stays as it was; both writers.
    void aFullDiskKeepsNoCutArchive_data()
    {
        QTest::addColumn<qint64>("left");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("fromFiles");
        QTest::newRow("compress, full, a small file") << qint64(0) << 200 << false;
        QTest::newRow("compress, 4 KB left") << qint64(4096) << 40000 << false;
        QTest::newRow("from memory, full") << qint64(0) << 200 << true;
        QTest::newRow("from memory, 4 KB left") << qint64(4096) << 40000 << true;
    }
    void aFullDiskKeepsNoCutArchive()
    {
        QFETCH(qint64, left);
        QFETCH(int, size);
        QFETCH(bool, fromFiles);
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        QByteArray noise(size, Qt::Uninitialized);
        QRandomGenerator random(17);
        for (char &c : noise)
            c = char(random.bounded(256));
        QTemporaryDir source;
        writeFile(source.filePath("data.bin"), noise);
        const QString target = disk.filePath(QStringLiteral("архив.zip"));
        writeFile(target, "older");
        QVERIFY(disk.fill(left));
        if (fromFiles) {
            QVERIFY(!Zip::writeFiles(target, {{QStringLiteral("data.bin"), noise}}));
        } else {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot pack"));
            QVERIFY(!Zip::zipCompress(target, source.path(), QString(), QString(), true));
        }
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("архив.zip")});
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("older"));
    }

    // A name that is a device (here a node of /dev/full's kind made for
    // the test) is never removed or replaced by an archive: false, and the
    // device stays; nothing is left beside it.
    void aDeviceIsNeverReplaced_data()
    {
        QTest::addColumn<bool>("fromFiles");
        QTest::newRow("compress") << false;
        QTest::newRow("from memory") << true;
    }
    void aDeviceIsNeverReplaced()
    {
        QFETCH(bool, fromFiles);
        QTemporaryDir dir;
        const QString device = dir.filePath(QStringLiteral("full"));
        if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            QSKIP("a device node is made by root only");
        writeFile(dir.filePath("src/a.txt"), "a");
        if (fromFiles) {
            QVERIFY(!Zip::writeFiles(device, {{QStringLiteral("a.txt"), QByteArray("a")}}));
        } else {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot pack"));
            QVERIFY(!Zip::zipCompress(device, dir.filePath("src"), QString(), QString(), true));
        }
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(device).constData(), &st) == 0);
        QVERIFY(S_ISCHR(st.st_mode));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{"full"});
    }

    // An archive written over an older one replaces it whole; an older
    // archive inside the packed directory is not packed.
    void archiveReplacesAnOlderOne()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.txt"), "a");
        const QString zipPath = dir.filePath("self.zip");
        writeFile(zipPath, "older");
        QVERIFY(Zip::zipCompress(zipPath, dir.path(), QString(), QString(), true));
        QCOMPARE(entryNames(zipPath), QStringList{"a.txt"});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.txt", "self.zip"}));
    }

    void passwordProtectsEntries()
    {
        const QString zipPath = tmp.filePath(QStringLiteral("secret.zip"));
        QVERIFY(Zip::zipCompress(zipPath, sourceDir, QString(), QStringLiteral("s3cret"), true));

        QVERIFY(UnZip::isZipValid(zipPath, QStringLiteral("s3cret")));
        QVERIFY(!UnZip::isZipValid(zipPath, QString()));
        QVERIFY(!UnZip::isZipValid(zipPath, QStringLiteral("wrong")));

        QTemporaryDir out;
        QVERIFY(UnZip::zipDecompress(zipPath, out.path(), QStringLiteral("s3cret")));
        QCOMPARE(snapshot(out.path()), snapshot(sourceDir));

        QTemporaryDir wrong;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot unpack entry"));
        QVERIFY(!UnZip::zipDecompress(zipPath, wrong.path(), QStringLiteral("wrong")));
    }

    void archiveWriterStoresEntriesUnderFoldersWithComment()
    {
        const QString zipPath = tmp.filePath(QStringLiteral("book.xlsx"));
        writeFile(zipPath, "old content");

        Zip zip;
        QCOMPARE(zip.createArchive(zipPath, false), Zip::ArchiveExists);
        QCOMPARE(zip.createArchive(zipPath, true), Zip::Ok);
        QCOMPARE(zip.addFile(sourceDir + "/readme.txt", "xl/worksheets", Zip::BestCompression), Zip::Ok);
        QCOMPARE(zip.addFile(sourceDir + "/data/binary.bin", QString(), Zip::Store), Zip::Ok);
        QCOMPARE(zip.addFile(sourceDir + "/nothing.txt", QString(), Zip::BestCompression), Zip::FileNotFound);
        QVERIFY(!Zip::formatError(Zip::FileNotFound).isEmpty());
        zip.setArchiveComment(QStringLiteral("Halcyon_Zip_from_Excel"));
        QCOMPARE(zip.closeArchive(), Zip::Ok);
        QCOMPARE(zip.closeArchive(), Zip::NoOpenArchive);
        QCOMPARE(zip.addFile(sourceDir + "/readme.txt"), Zip::NoOpenArchive);

        QuaZip reader(zipPath);
        QVERIFY(reader.open(QuaZip::mdUnzip));
        QCOMPARE(reader.getComment(), QStringLiteral("Halcyon_Zip_from_Excel"));
        QList<QuaZipFileInfo64> infos = reader.getFileInfoList64();
        QCOMPARE(infos.size(), 2);
        QCOMPARE(infos[0].name, QStringLiteral("xl/worksheets/readme.txt"));
        QCOMPARE(infos[1].name, QStringLiteral("binary.bin"));
        QCOMPARE(infos[1].method, quint16(0));
        QCOMPARE(infos[1].compressedSize, infos[1].uncompressedSize);
    }

    // An archive the disk refuses (a full small filesystem, /dev/full)
    // ends in a failure with the system's reason; nothing is left beside
    // the target and a file it was to replace stays as it was (the target
    // used to be removed before the writing began). One row per way of
    // writing: the archive writer, writeFiles, zipCompress, and an archive
    // given up (cancelArchive) on a roomy disk.
    void anArchiveTheDiskRefusesKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("archive writer") << "archive";
        QTest::newRow("writeFiles") << "writeFiles";
        QTest::newRow("zipCompress") << "zipCompress";
        QTest::newRow("given up") << "cancel";
    }

    void anArchiveTheDiskRefusesKeepsTheOldFile()
    {
        QFETCH(QString, way);
        // Incompressible: the archive cannot fit in what is left.
        QByteArray noise;
        quint32 seed = 12345;
        for (int i = 0; i < 96 * 1024; ++i) {
            seed = seed * 1103515245u + 12345u;
            noise.append(char(seed >> 24));
        }
        const QString noiseDir = tmp.filePath(QStringLiteral("noise"));
        writeFile(noiseDir + "/noise.bin", noise);

        FullDisk disk;
        QTemporaryDir roomy;
        const bool full = way != QLatin1String("cancel");
        if (full && !disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString target = full ? disk.filePath(QStringLiteral("book.xlsx")) : roomy.filePath(QStringLiteral("book.xlsx"));
        const QByteArray old = "the old workbook";
        writeFile(target, old);
        if (full)
            QVERIFY(disk.fill(8192));

        QString reason;
        if (way == QLatin1String("archive") || way == QLatin1String("cancel")) {
            Zip zip;
            QCOMPARE(zip.createArchive(target, true), Zip::Ok);
            const Zip::ErrorCode added = zip.addData(noise, QStringLiteral("xl/noise.bin"), Zip::Store);
            if (way == QLatin1String("cancel")) {
                QCOMPARE(added, Zip::Ok);
                zip.cancelArchive();
                QVERIFY(!zip.isOpen());
            } else {
                const Zip::ErrorCode closed = zip.closeArchive();
                QVERIFY(added != Zip::Ok || closed != Zip::Ok);
                reason = zip.errorString();
            }
        } else if (way == QLatin1String("writeFiles")) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write"));
            QVERIFY(!Zip::writeFiles(target, {{QStringLiteral("noise.bin"), noise}}));
        } else {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot pack"));
            QVERIFY(!Zip::zipCompress(target, noiseDir, QString(), QString(), true));
        }
        if (way == QLatin1String("archive"))
            QVERIFY2(reason.contains(QStringLiteral("No space left on device")), qPrintable(reason));
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), old);
        const QStringList left = full ? disk.entries() : QDir(roomy.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList{QStringLiteral("book.xlsx")});
    }

    // /dev/full takes no byte: the archive is refused with the reason.
    void anArchiveOnDevFullIsRefused()
    {
        if (!QFileInfo(QStringLiteral("/dev/full")).exists())
            QSKIP("no /dev/full");
        Zip zip;
        QCOMPARE(zip.createArchive(QStringLiteral("/dev/full"), true), Zip::Ok);
        const Zip::ErrorCode added = zip.addData(QByteArray(70000, 'x'), QStringLiteral("x.txt"), Zip::Store);
        const Zip::ErrorCode closed = zip.closeArchive();
        QVERIFY(added != Zip::Ok || closed != Zip::Ok);
        QVERIFY2(zip.errorString().contains(QStringLiteral("No space left on device")), qPrintable(zip.errorString()));
    }

    // An independent reader must accept what the writer produces, since
    // spreadsheet programs open the workbooks written through it.
    void pythonZipfileReadsTheArchive()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        const QString zipPath = tmp.filePath(QStringLiteral("checked.zip"));
        QVERIFY(Zip::zipCompress(zipPath, sourceDir, QString(), QString(), true));

        QProcess process;
        process.start(python, {"-c",
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "bad = z.testzip()\n"
            "print(bad if bad else 'ok')\n"
            "print(len(z.read('data/binary.bin')))\n",
            zipPath});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
        QCOMPARE(lines.value(0), QStringLiteral("ok"));
        QCOMPARE(lines.value(1), QStringLiteral("70000"));
    }

    void climbingEntriesAreRefused_data()
    {
        QTest::addColumn<QString>("entry");

        QTest::newRow("parent directory") << "../evil.txt";
        QTest::newRow("climbs after a folder") << "a/../../evil.txt";
        QTest::newRow("backslashes") << "..\\evil.txt";
        QTest::newRow("absolute path") << "/tmp/evil.txt";
        QTest::newRow("drive letter") << "C:/evil.txt";
    }

    void climbingEntriesAreRefused()
    {
        QFETCH(QString, entry);

        QTemporaryDir work;
        const QString zipPath = work.filePath("hostile.zip");
        writeRawArchive(zipPath, {{"ok.txt", "fine"}, {entry, "evil"}});
        const QString outDir = work.filePath("out/inner");

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("outside the target directory"));
        QVERIFY(!UnZip::isZipValid(zipPath, QString()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("outside the target directory"));
        QVERIFY(!UnZip::zipDecompress(zipPath, outDir, QString()));

        // Refused as a whole: not even the harmless entry is written.
        QVERIFY(!QFile::exists(outDir + "/ok.txt"));
        QVERIFY(!QFile::exists(work.filePath("out/evil.txt")));
        QVERIFY(!QFile::exists(work.filePath("evil.txt")));
    }

    void dotDotThatStaysInsideIsAccepted()
    {
        QTemporaryDir work;
        const QString zipPath = work.filePath("dots.zip");
        writeRawArchive(zipPath, {{"a/../b.txt", "b"}, {"./c/./d.txt", "d"}});
        QVERIFY(UnZip::zipDecompress(zipPath, work.filePath("out"), QString()));
        QCOMPARE(snapshot(work.filePath("out")),
                 (QMap<QString, QByteArray>{{"b.txt", "b"}, {"c", "<dir>"}, {"c/d.txt", "d"}}));
    }

    void symlinkInTargetDoesNotLeadOutside()
    {
        QTemporaryDir work;
        const QString outDir = work.filePath("out");
        const QString elsewhere = work.filePath("elsewhere");
        QVERIFY(QDir().mkpath(outDir));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, outDir + "/link"));

        const QString zipPath = work.filePath("through-link.zip");
        writeRawArchive(zipPath, {{"link/sub/evil.txt", "evil"}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("leads outside"));
        QVERIFY(!UnZip::zipDecompress(zipPath, outDir, QString()));
        QVERIFY(QDir(elsewhere).isEmpty());
    }

    void damagedArchiveIsInvalid()
    {
        QTemporaryDir work;
        const QString zipPath = work.filePath("damaged.zip");
        QVERIFY(Zip::zipCompress(zipPath, sourceDir + "/data/binary.bin", QString(), QString(), false));
        QFile file(zipPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(200);
        file.write(QByteArray(64, '\x55'));
        file.close();
        QVERIFY(!UnZip::isZipValid(zipPath, QString()));

        writeFile(work.filePath("not-a.zip"), "just text");
        QVERIFY(!UnZip::isZipValid(work.filePath("not-a.zip"), QString()));
        QVERIFY(!UnZip::isZipValid(work.filePath("absent.zip"), QString()));
    }
    // Every single-byte change of a small archive ends, through both the
    // check and the extraction; a failed extraction leaves the target as it
    // was (the file already there keeps its content, nothing is added).
    void everyFlippedByteEnds()
    {
        QTemporaryDir work;
        const QString cleanPath = work.filePath("clean.zip");
        writeRawArchive(cleanPath, {{"a.txt", QByteArray("alpha alpha alpha alpha beta\n").repeated(4)},
                                    {"b/c.txt", "gamma"}});
        QFile clean(cleanPath);
        QVERIFY(clean.open(QIODevice::ReadOnly));
        const QByteArray bytes = clean.readAll();
        QVERIFY(bytes.size() < 400);
        const QString outDir = work.filePath("out");
        writeFile(outDir + "/a.txt", "kept");
        const QMap<QString, QByteArray> before = snapshot(outDir);

        const QString zipPath = work.filePath("flipped.zip");
        int refused = 0;
        for (int i = 0; i < bytes.size(); ++i) {
            for (const int mask : {0x01, 0x80, 0xFF}) {
                QByteArray damaged = bytes;
                damaged[i] = char(damaged.at(i) ^ mask);
                writeFile(zipPath, damaged);
                QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
                UnZip::isZipValid(zipPath);
                const bool unpacked = UnZip::zipDecompress(zipPath, outDir);
                qInstallMessageHandler(old);
                if (!unpacked) {
                    ++refused;
                    QCOMPARE(snapshot(outDir), before);
                } else {
                    // Put the kept file back for the next round.
                    QDir(outDir).removeRecursively();
                    writeFile(outDir + "/a.txt", "kept");
                }
            }
        }
        QVERIFY(refused > bytes.size());
    }

    // About one wrong password in 256 passes the one-byte check of
    // traditional encryption and decrypts to garbage; each must end as
    // invalid, none may spin.
    void wrongPasswordsPassingTheByteCheckEnd()
    {
        QTemporaryDir work;
        const QString zipPath = work.filePath("secret.zip");
        QVERIFY(Zip::zipCompress(zipPath, sourceDir + "/data/binary.bin", QString(),
                                 QStringLiteral("s3cret"), false));
        QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        int accepted = 0;
        for (int i = 0; i < 1500; ++i) {
            if (UnZip::isZipValid(zipPath, QStringLiteral("guess%1").arg(i)))
                ++accepted;
        }
        QTemporaryDir out;
        bool unpacked = false;
        for (int i = 0; i < 300 && !unpacked; ++i)
            unpacked = UnZip::zipDecompress(zipPath, out.path(), QStringLiteral("guess%1").arg(i));
        qInstallMessageHandler(old);
        QCOMPARE(accepted, 0);
        QVERIFY(!unpacked);
        QVERIFY(QDir(out.path()).isEmpty());
    }

    void anUnpackTheDiskRefusesLeavesTheTargetAsItWas_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("leave");
        // A small entry sits in the file's buffer until its close; a larger
        // one meets the full disk on its writes.
        QTest::addRow("789 bytes, nothing free") << 789 << qint64(0);
        QTest::addRow("200,000 bytes, 4 KB free") << 200000 << qint64(4096);
    }
    void anUnpackTheDiskRefusesLeavesTheTargetAsItWas()
    {
        QFETCH(int, size);
        QFETCH(qint64, leave);
        QTemporaryDir work;
        const QString zipPath = work.filePath("entry.zip");
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes.append(char(i * 31 % 251));
        writeRawArchive(zipPath, {{"first.txt", bytes}});
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString outDir = disk.filePath("out");
        writeFile(outDir + "/first.txt", "old first");
        const QMap<QString, QByteArray> before = snapshot(outDir);
        QVERIFY(disk.fill(leave));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot (unpack entry|create)"));
        QVERIFY(!UnZip::zipDecompress(zipPath, outDir, QString()));
        QCOMPARE(snapshot(outDir), before);
    }

    void damagedEntryLeavesTargetAsItWas()
    {
        QTemporaryDir work;
        const QString zipPath = work.filePath("damaged.zip");
        QByteArray big;
        for (int i = 0; i < 200000; ++i)
            big.append(char(i * 31 % 251));
        writeRawArchive(zipPath, {{"first.txt", "new first"}, {"data/binary.bin", big}});
        QFile file(zipPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(file.size() / 2);
        file.write(QByteArray(32, '\x55'));
        file.close();

        const QString outDir = work.filePath("out");
        writeFile(outDir + "/data/binary.bin", "old content");
        writeFile(outDir + "/first.txt", "old first");
        const QMap<QString, QByteArray> before = snapshot(outDir);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot unpack entry"));
        QVERIFY(!UnZip::zipDecompress(zipPath, outDir, QString()));
        QCOMPARE(snapshot(outDir), before);
    }

    void bombsAndOversizedArchivesAreRefused()
    {
        QTemporaryDir work;
        const QString bombPath = work.filePath("bomb.zip");
        {
            QuaZip zip(bombPath);
            QVERIFY(zip.open(QuaZip::mdCreate));
            QuaZipFile file(&zip);
            QVERIFY(file.open(QIODevice::WriteOnly, QuaZipNewInfo("zeros.bin"), nullptr, 0, Z_DEFLATED, 9));
            const QByteArray zeros(1 << 20, '\0');
            for (int i = 0; i < 64; ++i)
                QCOMPARE(file.write(zeros), qint64(zeros.size()));
            file.close();
            zip.close();
        }
        QVERIFY(QFileInfo(bombPath).size() < 200 * 1024);
        const QString outDir = work.filePath("out");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unpacks 67108864 bytes from"));
        QVERIFY(!UnZip::isZipValid(bombPath));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unpacks 67108864 bytes from"));
        QVERIFY(!UnZip::zipDecompress(bombPath, outDir));
        QVERIFY(QDir(outDir).isEmpty());

        // The total is capped as well; ordinary archives pass the defaults.
        const QString treePath = work.filePath("tree.zip");
        QVERIFY(Zip::zipCompress(treePath, sourceDir, QString(), QString(), true));
        QVERIFY(UnZip::isZipValid(treePath));
        UnZip::Limits small;
        small.maxTotalSize = 50000;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unpacks to more than 50000 bytes"));
        QVERIFY(!UnZip::isZipValid(treePath, QString(), small));
        UnZip::Limits few;
        few.maxEntries = 2;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("more than 2 entries"));
        QVERIFY(!UnZip::zipDecompress(treePath, outDir, QString(), few));
        QVERIFY(QDir(outDir).isEmpty());
    }
    // An archive is bounded as a whole: a thousand entries each just at the
    // floor of the per-entry ratio check pack a gigabyte into a megabyte
    // (here sixteen of them: no entry is refused by its own ratio, the
    // whole archive is), entries that list one packed data many times claim
    // more than the file holds, and a template may unpack less than an
    // archive in general.
    void archivesAreBoundedAsAWhole()
    {
        QTemporaryDir work;
        const UnZip::Limits defaults;
        const QString many = work.filePath("many.zip");
        writeZeros(many, 16, int(defaults.ratioFloor));
        QVERIFY(QFileInfo(many).size() < 64 * 1024);
        const QString outDir = work.filePath("out/many");
        for (int run = 0; run < 3; ++run)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("its 16 entries unpack 16777216 bytes from"));
        QVERIFY(!UnZip::isZipValid(many));
        QVERIFY(!UnZip::zipDecompress(many, outDir));
        QVERIFY(!QFileInfo::exists(outDir));
        QVector<QPair<QString, QByteArray>> files{{"left", "over"}};
        QVERIFY(!UnZip::readFiles(many, &files));
        QVERIFY(files.isEmpty());
        // One entry of that size alone is an ordinary archive.
        const QString one = work.filePath("one.zip");
        writeZeros(one, 1, int(defaults.ratioFloor));
        QVERIFY(UnZip::isZipValid(one));

        // 1 MiB that packs not at all, listed 300 times: 300 MiB, under the
        // total and the ratio of the whole, from data that is there once.
        const QString single = work.filePath("single.zip");
        {
            QByteArray noise(1 << 20, '\0');
            quint32 state = 12345;
            for (char &c : noise) {
                state = state * 1103515245u + 12345u;
                c = char(state >> 24);
            }
            QuaZip zip(single);
            QVERIFY(zip.open(QuaZip::mdCreate));
            QuaZipFile file(&zip);
            QVERIFY(file.open(QIODevice::WriteOnly, QuaZipNewInfo("noise.bin"), nullptr, 0, 0, 0));
            file.write(noise);
            file.close();
            zip.close();
        }
        QVERIFY(UnZip::isZipValid(single));
        QFile in(single);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray original = in.readAll();
        const QString sharedPath = work.filePath("shared.zip");
        writeFile(sharedPath, withSharedData(original, 1));
        QVERIFY(UnZip::isZipValid(sharedPath));
        writeFile(sharedPath, withSharedData(original, 300));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("claim more packed data than"));
        QVERIFY(!UnZip::isZipValid(sharedPath));

        // A template: 10,000 entries at most.
        const QString crowd = work.filePath("crowd.zip");
        writeZeros(crowd, 10001, 1);
        QVERIFY(UnZip::readFiles(crowd, &files));
        QCOMPARE(files.size(), 10001);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("more than 10000 entries"));
        QVERIFY(!UnZip::readFiles(crowd, &files, UnZip::Limits::forTemplate()));
        QVERIFY(files.isEmpty());
    }

    // Folders an extraction made for a target it could not fill are taken
    // away again; the folders that were there stay.
    void aFailedExtractionLeavesNoFolders()
    {
        QTemporaryDir work;
        const QString zipPath = work.filePath("damaged.zip");
        QByteArray big;
        for (int i = 0; i < 200000; ++i)
            big.append(char(i * 31 % 251));
        writeRawArchive(zipPath, {{"data/binary.bin", big}});
        QFile file(zipPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(file.size() / 2);
        file.write(QByteArray(32, '\x55'));
        file.close();
        QVERIFY(QDir().mkpath(work.filePath("kept")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot unpack entry"));
        QVERIFY(!UnZip::zipDecompress(zipPath, work.filePath("kept/new/deeper"), QString()));
        QVERIFY(QFileInfo(work.filePath("kept")).isDir());
        QVERIFY(!QFileInfo::exists(work.filePath("kept/new")));
    }
};

QTEST_GUILESS_MAIN(TestZip)
#include "tst_zip.moc"
