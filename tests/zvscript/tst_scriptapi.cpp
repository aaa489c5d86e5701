/*
 * Drives the scriptHelper object as scripts see it: most checks evaluate a line of script in one
 * shared engine and compare the result as text. Requests meant for the user interface leave
 * through signals of the system facade, where a recorder notes them and writes fixed answers
 * through the pointers they carry. The facade, the helper, the engine and a temporary directory
 * live for the whole run, so functions that change global settings put them back. Files can pass
 * from one function to a later one, as the private key does.
 */
#include "scripthelper.h"

#include "log.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "zoneswap.h"

#include <QDir>
#include <QProcess>
#include <QScriptEngine>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <ctime>

namespace {

// Stands in for the GUI side: records every request the script layer makes
// through the system facade and gives fixed answers.
class GuiSide : public QObject
{
    Q_OBJECT

public:
    // One text for each request, its kind first and then the fields split by "|". A field left
    // empty still keeps its place, as in "message|X|||T|0|3".
    QStringList calls;
    // Handed back for each question; the question rows expect this number as the script's result.
    int questionAnswer = 7;

    // With this object as their context the connections end when it is destroyed, so each recorder
    // hears just the requests of its own test function.
    explicit GuiSide(SystemUtils *utils)
    {
        // The fields are noted in the order of the signal, text before title, while scripts pass
        // the title first. The four texts fill %1 to %4 in one call, then each further arg takes
        // the lowest marker left.
        connect(utils, &SystemUtils::showErrorMessageInGui, this,
                [this](QString text, QString informative, QString detailed, QString title, int autoClose, int type) {
                    calls << QString("message|%1|%2|%3|%4|%5|%6")
                                 .arg(text, informative, detailed, title)
                                 .arg(autoClose)
                                 .arg(type);
                },
                Qt::DirectConnection);
        // The answer goes through a pointer supplied with the signal, so the slot has to run
        // directly: the value must be there when the emit returns.
        connect(utils, &SystemUtils::showQuestionMessageInGui, this,
                [this](QString text, int *result, QString informative, QString detailed, QString title,
                       QStringList buttons, int autoClose, int type, bool oldButtonIndex) {
                    calls << QString("question|%1|%2|%3|%4|%5|%6|%7|%8")
                                 .arg(text, informative, detailed, title, buttons.join(','))
                                 .arg(autoClose)
                                 .arg(type)
                                 .arg(oldButtonIndex);
                    *result = questionAnswer;
                },
                Qt::DirectConnection);
        // Flags are noted as 1 or 0. The answer is written for both kinds of html request, though
        // the plain one gives the script nothing back.
        connect(utils, &SystemUtils::showHtmlMessageInGui, this,
                [this](QString html, QString title, bool exec, int fontSize, int *result) {
                    calls << QString("html|%1|%2|%3|%4").arg(html, title).arg(exec).arg(fontSize);
                    *result = 1;
                },
                Qt::DirectConnection);
        connect(utils, &SystemUtils::hideWaitDialogInGui, this,
                [this](QString id, bool autoDelete) { calls << QString("hide|%1|%2").arg(id).arg(autoDelete); },
                Qt::DirectConnection);
        // Answering true for running tells the script that the work goes on. The last flag is not
        // noted.
        connect(utils, &SystemUtils::refreshWaitDialogInGui, this,
                [this](qlonglong current, bool *running, bool) {
                    calls << QString("refresh|%1").arg(current);
                    *running = true;
                },
                Qt::DirectConnection);
        connect(utils, &SystemUtils::setupWaitDialogProgressInGui, this,
                [this](QString text, qlonglong total) { calls << QString("progress|%1|%2").arg(text).arg(total); },
                Qt::DirectConnection);
        // The mode's parameters are left out of the record; the rows compare the name of the mode
        // alone.
        connect(utils, &SystemUtils::setWaitDialogModeInGui, this,
                [this](QString mode, QVariant) { calls << "mode|" + mode; }, Qt::DirectConnection);
        // The value the script offers is noted as text, and the number 42 comes back in its place,
        // so a row can tell the answer from the offer.
        connect(utils, &SystemUtils::showInputDialogInGui, this,
                [this](QVariant *result, QString title, QString label, QVariant value) {
                    calls << QString("input|%1|%2|%3").arg(title, label, value.toString());
                    *result = 42;
                },
                Qt::DirectConnection);
        connect(utils, &SystemUtils::getFileNameInGui, this,
                [this](QString *fileName, QString caption, QString dir, QString filter, bool isForOpen, bool isDir) {
                    calls << QString("file|%1|%2|%3|%4|%5").arg(caption, dir, filter).arg(isForOpen).arg(isDir);
                    *fileName = QStringLiteral("/chosen/one.txt");
                },
                Qt::DirectConnection);
        // Two names, so that a row can see the list reach the script as an array it can join.
        connect(utils, &SystemUtils::getFileNamesInGui, this,
                [this](QStringList *fileNames, QString caption, QString dir, QString filter) {
                    calls << QString("files|%1|%2|%3").arg(caption, dir, filter);
                    *fileNames = QStringList{QStringLiteral("/a.txt"), QStringLiteral("/b.txt")};
                },
                Qt::DirectConnection);
        connect(utils, &SystemUtils::viewFileInGui, this,
                [this](QString fileName, bool *result, bool showQuestion) {
                    calls << QString("view|%1|%2").arg(fileName).arg(showQuestion);
                    *result = true;
                },
                Qt::DirectConnection);
    }
};

} // namespace

// All functions use one engine, so globals set for a script stay set for the functions that
// follow. Functions that need other directories add a global under another name and leave "tmp"
// alone.
class TestScriptApi : public QObject
{
    Q_OBJECT

private:
    // Made in initTestCase and handed back to the helper in cleanupTestCase, which deletes it.
    QScriptEngine *engine = nullptr;
    // Removed with its content when the test object goes. Scripts reach it as the global "tmp".
    QTemporaryDir tmp;

    QScriptValue run(const QString &text) { return scriptHelper->evaluate(engine, text); }
    // A call without a result reads as "undefined", which is what the dialog rows expect of such
    // slots.
    QString runText(const QString &text) { return run(text).toString(); }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        // The global systemUtils used further down is this facade; the application object owns it.
        // It has to exist before the first recorder connects to it.
        new SystemUtils(qApp);
        createScriptHelper();
        // Made with no level ceiling in force, so it is the full-level engine against which the
        // lowered one is compared later.
        engine = scriptHelper->createScriptEngine();
        engine->globalObject().setProperty("tmp", tmp.path());
    }

    void cleanupTestCase() { scriptHelper->deleteScriptEngine(engine); }

    // ---- dates ------------------------------------------------------------------------

    void dates_data()
    {
        // Where a row names no format, dates are read and written as year.month.day
        // hours:minutes:seconds.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");

        QTest::newRow("day added in a leap February")
            << "scriptHelper.addDays('2024.02.28 10:00:00', 1)" << "2024.02.29 10:00:00";
        QTest::newRow("date without time is invalid") << "scriptHelper.addDays('2024.02.28', 1)" << "Invalid Date";
        // Script months count from 0, so this is 31 January. February 2024 has 29 days, and the
        // day is cut back to the last one instead of running over into March.
        QTest::newRow("months from a script Date")
            << "scriptHelper.addMonths(new Date(2024, 0, 31, 8, 30, 0), 1)" << "2024.02.29 08:30:00";
        QTest::newRow("years") << "scriptHelper.addYears('2023.05.01 00:00:01', -3)" << "2020.05.01 00:00:01";
        // As text, an invalid Date would look the same as a returned "Invalid Date", so the script
        // itself tests the type and the time value.
        QTest::newRow("invalid date plus seconds is a NaN Date")
            << "var d = scriptHelper.addSecs('nonsense', 5); (d instanceof Date) + ',' + isNaN(d.getTime())"
            << "true,true";
        // 90 seconds after midnight is 00:01:30, so the minutes are 1. The call on the result
        // works just because it is a Date and not a text.
        QTest::newRow("seconds give a Date")
            << "scriptHelper.addSecs('2024.01.01 00:00:00', 90).getMinutes()" << "1";
        QTest::newRow("difference of equal dates")
            << "scriptHelper.getDifferenceBetweenDates('2024.01.01 10:00:00', '2024.01.01 10:00:00')" << "0";
        // The difference is in seconds and positive when the second date is the later one.
        QTest::newRow("difference of one minute")
            << "scriptHelper.getDifferenceBetweenDates('2024.01.01 10:00:00', '2024.01.01 10:01:00')" << "60";
        // A date that does not read gives -1 here, not a text as in the slots that return dates.
        QTest::newRow("difference with an invalid first date")
            << "scriptHelper.getDifferenceBetweenDates('bad', '2024.01.01 10:01:00')" << "-1";
        // The years of the two dates are subtracted, not the time that passed: one second across
        // New Year counts as 1. The next row swaps the dates and expects the same.
        QTest::newRow("years between, later first")
            << "scriptHelper.yearsBetween('2020.01.01 00:00:00', '2019.12.31 23:59:59')" << "1";
        QTest::newRow("years between, earlier first")
            << "scriptHelper.yearsBetween('2019.12.31 23:59:59', '2020.01.01 00:00:00')" << "1";
        // Almost twelve months apart, but both dates lie in 2019, so the count is 0.
        QTest::newRow("years between within one year")
            << "scriptHelper.yearsBetween('2019.01.01 00:00:00', '2019.12.31 00:00:00')" << "0";
        QTest::newRow("years between an invalid date") << "scriptHelper.yearsBetween('x', '2019.12.31 00:00:00')"
                                                         << "Invalid Date";
        QTest::newRow("reformatted date")
            << "scriptHelper.convertDateTimeStringToFormat('31.12.2023', 'dd.MM.yyyy', 'yyyy-MM-dd')"
            << "2023-12-31";
        QTest::newRow("date not matching its format")
            << "scriptHelper.convertDateTimeStringToFormat('2023-12-31', 'dd.MM.yyyy', 'yyyy-MM-dd')"
            << "Invalid Date";
    }

    void dates()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        // The script's result is turned into text first, so numbers and flags are compared by how
        // they print.
        QCOMPARE(runText(script), expected);
    }

    // A date alone is read as a date, on a day whose midnight a clock change
    // skips too; a time the change skips is written anew as it stands (it
    // was "Invalid Date", the value lost); a text that does not read stays
    // no date.
    void datesOfASkippedMidnight()
    {
        // On 6 September 2026 the clocks of this zone jump from midnight to 01:00, so 00:00 to
        // 00:59 do not exist on that day. The object stays alive to the end of the function and
        // covers all three checks.
        const ZoneSwap zoneSwap(QByteArray("America/Santiago"));
        QCOMPARE(runText("scriptHelper.convertDateTimeStringToFormat('06.09.2026', 'dd.MM.yyyy', 'yyyy-MM-dd')"),
                 QStringLiteral("2026-09-06"));
        // 00:30 falls into the skipped hour; it has to come back with the same digits and not
        // moved to 01:30.
        QCOMPARE(runText("scriptHelper.convertDateTimeStringToFormat('06.09.2026 00:30', 'dd.MM.yyyy hh:mm', "
                         "'yyyy-MM-dd hh:mm')"),
                 QStringLiteral("2026-09-06 00:30"));
        // There is no hour 25 on any day, so this is a text that does not read and not a skipped
        // time.
        QCOMPARE(runText("scriptHelper.convertDateTimeStringToFormat('06.09.2026 25:30', 'dd.MM.yyyy hh:mm', "
                         "'yyyy-MM-dd')"),
                 QStringLiteral("Invalid Date"));
    }

    void currentDateUsesDefaultFormat()
    {
        const QString today = QDate::currentDate().toString("yyyy.MM.dd");
        // Read twice around midnight would differ; both forms must agree
        // with the same clock reading of the day.
        const QStringList forms{runText("scriptHelper.getCurrentDate()"), runText("scriptHelper.getCurrentDate('')")};
        // The day is read before and after the script calls. If both readings are equal, the calls
        // in between saw that day too.
        if (QDate::currentDate().toString("yyyy.MM.dd") != today)
            QSKIP("the date changed during the test");
        QCOMPARE(forms, (QStringList{today, today}));
    }

    // ---- strings, encodings and JSON ----------------------------------------------------

    void texts_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");

        QTest::newRow("spaces and signs removed, underscore kept")
            << "scriptHelper.removeAllSpaces(' a_b-c.d e ')" << "a_bcde";
        // A hyphen parts words just as a space does, and the rest of each word is put in lower
        // case: WORLD becomes World.
        QTest::newRow("camel case") << "scriptHelper.toCamel('hello big-WORLD')" << "HelloBigWorld";
        QTest::newRow("replace every occurrence") << "scriptHelper.getReplacedString('a-b-c', '-', '+')" << "a+b+c";
        // From position 1, counted from 0, three characters go: "bcd" is replaced and "a" and "ef"
        // stay.
        QTest::newRow("replace by position") << "scriptHelper.getReplacedString('abcdef', 1, 3, 'X')" << "aXef";
        // The doubled backslash leaves \n for the script, which turns it into a line break. That
        // break counts as white space like the others.
        QTest::newRow("simplified") << "scriptHelper.getSimplifiedString('  a \\n  b  ')" << "a b";
        QTest::newRow("contains is case-sensitive")
            << "scriptHelper.contains(['a', 'B'], 'b') + ',' + scriptHelper.contains(['a', 'B'], 'B')"
            << "false,true";
        // Six Cyrillic letters are 12 bytes in UTF-8, which gives 16 Base64 characters and no
        // padding.
        QTest::newRow("base64 of UTF-8") << "scriptHelper.stringToBase64('Привет')" << "0J/RgNC40LLQtdGC";
        QTest::newRow("base64 back") << "scriptHelper.stringFromBase64('0J/RgNC40LLQtdGC')" << "Привет";
        // The encoded bytes pass through the script as a value between the two calls, so this also
        // covers handing a byte array out and in.
        QTest::newRow("cp1251 round trip")
            << "scriptHelper.toUnicode(scriptHelper.fromUnicode('Текст', 'Windows-1251'), 'Windows-1251')"
            << "Текст";
        // Encoded under a name no codec has and read back as UTF-8: the text survives because the
        // unknown name fell back to UTF-8.
        QTest::newRow("unknown encoding is UTF-8")
            << "scriptHelper.toUnicode(scriptHelper.fromUnicode('Текст', 'no-such'), 'UTF-8')" << "Текст";
        QTest::newRow("map to compact JSON") << "scriptHelper.mapToJson({a: 1, b: 'x'})" << "{\"a\":1,\"b\":\"x\"}";
        // A value of the wrong shape gives an empty document of the slot's own kind, {} here and
        // [] in the next row, and no script error.
        QTest::newRow("array is not a map") << "scriptHelper.mapToJson([1, 2])" << "{}";
        QTest::newRow("object is not a list") << "scriptHelper.listToJson({a: 1})" << "[]";
        QTest::newRow("map from JSON") << "scriptHelper.mapFromJson('{\"k\": [1, 2]}').k[1]" << "2";
        // The script gets a list it can go on with; length would fail on undefined.
        QTest::newRow("invalid JSON gives an empty list")
            << "scriptHelper.listFromJson('{oops').length" << "0";
    }

    void texts()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QCOMPARE(runText(script), expected);
    }

    void windowsCodePageBytes()
    {
        // One byte is expected for this letter; in UTF-8 it would take two. This tells the real
        // code page from the fallback.
        const QByteArray bytes = scriptHelper->fromUnicode(QString::fromUtf8("Ж"), "Windows-1251");
        QCOMPARE(bytes, QByteArray("\xC6"));
        // With false as second argument the JSON is written over several lines; without it the
        // result is the compact form.
        QVERIFY(runText("scriptHelper.mapToJson({a: 1}, false)").contains('\n'));
    }

    void rsaRoundTrip()
    {
        // The key files made here are also used further down: the check below the full level takes
        // its private key case in just if private.pem exists.
        const QString openssl = QStandardPaths::findExecutable("openssl");
        if (openssl.isEmpty())
            QSKIP("the openssl program is not installed");
        const QString privatePath = tmp.filePath("private.pem");
        const QString publicPath = tmp.filePath("public.pem");
        auto runOpenssl = [&](const QStringList &arguments) {
            QProcess process;
            process.start(openssl, arguments);
            // waitForFinished also returns false when the program did not start or took over a
            // minute, so the exit code is read just for a run that ended.
            return process.waitForFinished(60000) && process.exitCode() == 0;
        };
        QVERIFY(runOpenssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", privatePath}));
        QVERIFY(runOpenssl({"pkey", "-in", privatePath, "-pubout", "-out", publicPath}));
        QFile publicFile(publicPath);
        QVERIFY(publicFile.open(QIODevice::ReadOnly));
        // The public key is passed to the helper as PEM text, the private key as the path of its
        // file.
        const QString publicPem = QString::fromLatin1(publicFile.readAll());

        // Longer than one block, so that the data is split.
        const QString secret = QString::fromUtf8("секретные данные ").repeated(30);
        // The text is 32 bytes of UTF-8 repeated 30 times, 960 bytes in all, while a 2048-bit key
        // works on blocks of 256 bytes.
        const QString sealed = scriptHelper->encryptWithPublicRSA(publicPem, secret);
        QVERIFY(!sealed.isEmpty());
        QVERIFY(sealed != secret);
        QCOMPARE(scriptHelper->decryptWithPrivateRSA(privatePath, sealed, true), secret);

        // The opposite direction: the private key seals and the public key opens.
        const QString signedText = scriptHelper->encryptWithPrivateRSA(privatePath, "token", true);
        QVERIFY(!signedText.isEmpty());
        QCOMPARE(scriptHelper->decryptWithPublicRSA(publicPem, signedText), QStringLiteral("token"));

        // Without a usable key nothing is encrypted, and the plain text is
        // not handed back in its place.
        QCOMPARE(scriptHelper->encryptWithPublicRSA("not a key", "plain"), QString());
        // Text that cannot be decrypted gives an empty result too. The comparison accepts a null
        // and an empty text alike.
        QCOMPARE(scriptHelper->decryptWithPrivateRSA(privatePath, "garbage==", true), QString());
    }

    // ---- files, archives and processes ------------------------------------------------------

    void dataFilesTravelAsBase64()
    {
        // The text stands for the four bytes 00 01 02 FF. The folder "d" does not exist yet, so
        // the write has to create it.
        QVERIFY(run("scriptHelper.writeDataToFile(tmp + '/d/data.bin', 'AAEC/w==')").toBool());
        QFile file(tmp.filePath("d/data.bin"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The length is given because the data begins with a zero byte, at which a plain literal
        // would end.
        QCOMPARE(file.readAll(), QByteArray("\x00\x01\x02\xff", 4));
        QCOMPARE(runText("scriptHelper.readDataFromFile(tmp + '/d/data.bin')"), QStringLiteral("AAEC/w=="));

        // With these two flags the text is written as it stands and not decoded from Base64.
        QVERIFY(run("scriptHelper.writeDataToFile(tmp + '/d/text.txt', 'Да', true, false)").toBool());
        QCOMPARE(runText("scriptHelper.readDataFromFile(tmp + '/d/text.txt', false)"), QStringLiteral("Да"));
        // Read without the flag, the same file comes back as the Base64 of its UTF-8 bytes, here
        // four bytes for two letters.
        QCOMPARE(runText("scriptHelper.readDataFromFile(tmp + '/d/text.txt')"),
                 QString::fromLatin1(QString::fromUtf8("Да").toUtf8().toBase64()));
    }

    void fileHashes_data()
    {
        // The expected values are digests of the three bytes "abc", which fileHashes writes before
        // it runs the script.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");

        QTest::newRow("SHA-1 by default")
            << "scriptHelper.calculateFileHash(tmp + '/hash.txt')" << "a9993e364706816aba3e25717850c26c9cd0d89d";
        // The script turns each slash of the path into a backslash. Outside Windows a backslash is
        // an ordinary character of a name, so the file is found just if the helper turns them
        // back.
        QTest::newRow("backslashes") << "scriptHelper.calculateFileHash((tmp + '/hash.txt').replace(/\\//g, '\\\\'))"
                                     << "a9993e364706816aba3e25717850c26c9cd0d89d";
        // A file that cannot be read gives an empty text, not the digest of empty data.
        QTest::newRow("missing file") << "scriptHelper.calculateFileHash(tmp + '/none.txt')" << "";
        // The algorithm as Qt numbers it, passed by the script.
        QTest::newRow("MD5 by number") << "scriptHelper.calculateFileHash(tmp + '/hash.txt', 1)"
                                       << "900150983cd24fb0d6963f7d28e17f72";
        // In QCryptographicHash::Algorithm 4 is SHA-256 and 1, in the row above, is MD5.
        QTest::newRow("SHA-256 by number")
            << "scriptHelper.calculateFileHash(tmp + '/hash.txt', 4)"
            << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    }

    void fileHashes()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        // Written anew for each row and closed before the script runs, so that the bytes are on
        // disk and not in the buffer of this object.
        QFile file(tmp.filePath("hash.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abc");
        file.close();
        QCOMPARE(runText(script), expected);
        // The same slot called from C++ with the enum value; it must agree with the number a
        // script passes.
        QCOMPARE(scriptHelper->calculateFileHash(tmp.filePath("hash.txt"), QCryptographicHash::Md5),
                 QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    }

    void pathQueries()
    {
        // An empty file is enough, as the queries look at the name and at whether the file exists.
        QFile file(tmp.filePath("archive.tar.gz"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Just the part after the last dot counts, so this is "gz" and not "tar.gz". The next
        // check shows that a file that does not exist has no type, whatever its name.
        QCOMPARE(runText("scriptHelper.getFileType(tmp + '/archive.tar.gz')"), QStringLiteral("gz"));
        QCOMPARE(runText("scriptHelper.getFileType(tmp + '/missing.tar.gz')"), QString());
        QCOMPARE(runText("scriptHelper.getFileNameByAbsPath(tmp + '/archive.tar.gz')"),
                 QStringLiteral("archive.tar.gz"));
        // An empty path lists nothing; it does not fall back to the current directory, which QDir
        // would take it for.
        QCOMPARE(runText("scriptHelper.getListFileNamesInDirectory('').length"), QStringLiteral("0"));
        QCOMPARE(runText("scriptHelper.getListFileNamesInDirectory(tmp + '/absent').length"), QStringLiteral("0"));
    }

    void fileListingSkipsDirectoriesAndLinks()
    {
        // A directory of its own, because the checks below compare complete listings and "tmp"
        // holds files of other functions.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        for (const char *name : {"older.txt", "newer.txt"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
        }
        QFile older(dir.filePath("older.txt"));
        QVERIFY(older.open(QIODevice::ReadWrite));
        // The two files are created moments apart and could carry the same time. Setting one back
        // by a day makes the order by time certain.
        QVERIFY(older.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
        older.close();
        QVERIFY(QFile::link(dir.filePath("newer.txt"), dir.filePath("link.txt")));

        engine->globalObject().setProperty("listed", dir.path());
        // The newest file comes first. The link to newer.txt is left out, though it points to a
        // regular file.
        QCOMPARE(runText("scriptHelper.getDirEntryListFiles(listed).join(',')"), QStringLiteral("newer.txt,older.txt"));
        QCOMPARE(runText("scriptHelper.getDirEntryListDirs(listed).join(',')"), QStringLiteral("sub"));
        // The shortened form lists everything, "." and ".." included.
        QStringList all = run("scriptHelper.getDirEntryList(listed)").toVariant().toStringList();
        // Sorted here so that the check does not depend on the order in which the slot lists the
        // entries.
        all.sort();
        QCOMPARE(all, (QStringList{".", "..", "link.txt", "newer.txt", "older.txt", "sub"}));
        // Typed filters and sort from the script: files without links and
        // dots (24586), by time (1), and -1 for no filter or no sort.
        QCOMPARE(runText("scriptHelper.getDirEntryList(listed, 24586, 1).join(',')"),
                 QStringLiteral("newer.txt,older.txt"));
        // The filter is a sum of QDir flags: 24576 for no dots, 8 for no links, and 1 for
        // directories where the call above has 2 for files.
        QCOMPARE(runText("scriptHelper.getDirEntryList(listed, 24585, -1).join(',')"), QStringLiteral("sub"));
        all = run("scriptHelper.getDirEntryList(listed, -1, -1)").toVariant().toStringList();
        // No filter gives the same six entries as the shortened form: two files, the link, the
        // folder and the two dots.
        QCOMPARE(all.size(), 6);
    }

    void zipRoundTripFromScript()
    {
        QTemporaryDir dir;
        // The file sits two folders deep, so the round trip also shows that nested paths are kept.
        QVERIFY(QDir(dir.path()).mkpath("src/inner"));
        QFile file(dir.filePath("src/inner/file.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("zipped");
        file.close();
        engine->globalObject().setProperty("work", dir.path());

        QVERIFY(run("scriptHelper.zipCompress(work + '/a.zip', work + '/src')").toBool());
        QVERIFY(run("scriptHelper.zipDecompress(work + '/a.zip', work + '/out')").toBool());
        // The archive keeps the name of the packed folder: the file lands under out/src and not
        // directly under out.
        QCOMPARE(runText("scriptHelper.readTextFromFile(work + '/out/src/inner/file.txt')"), QStringLiteral("zipped"));
        // Has to be announced before the call that prints it. A message announced here that does
        // not come fails the test, so the warning itself is checked too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot open archive"));
        QVERIFY(!run("scriptHelper.zipDecompress(work + '/missing.zip', work + '/out2')").toBool());
    }

    void processExitCodeAndHome()
    {
        const int savedLevel = logLevel;
        // The expected message must get through the log filter, so the level is set for this call
        // and put back after it.
        logLevel = Log::ErrorMessages;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("execProcessExt\\(\\) Failed\\. Exit code: 3"));
        // execProcess hands the exit code of the program to the script, here the 3 of the shell.
        QCOMPARE(runText("scriptHelper.execProcess('sh -c \"exit 3\"')"), QStringLiteral("3"));
        logLevel = savedLevel;

        engine->globalObject().setProperty("home", tmp.path());
        // The second argument becomes the HOME of the started process and not its working
        // directory: the first line shows the given path, the second the directory of this test.
        const QScriptValue result = run("scriptHelper.execProcessExt('sh -c \"echo $HOME; pwd\"', home)");
        QCOMPARE(result.property("exitCode").toInt32(), 0);
        const QStringList lines = result.property("stdout").toString().trimmed().split('\n');
        // value() gives an empty text for a line that is not there, so short output fails the
        // comparison and does not abort the run.
        QCOMPARE(lines.value(0), tmp.path());
        QCOMPARE(lines.value(1), QDir::currentPath());
    }

    // A script starts a Python script of the storage with its arguments,
    // interpreter and working directory in the order the slot takes them.
    void pythonScriptFromAScript()
    {
        // The storage directory is a global setting; it is kept here and put back in the last
        // line.
        const QString storageBefore = globalProjectSettings.getDataDir(1);
        globalProjectSettings.setDataDir(1, tmp.filePath("pyapp"));
        const QString script = systemUtils->getQtScriptsDir(1) + "/py/echo.py";
        // The Python script writes its arguments after the first, then "|" and its working
        // directory, to the file named by the first. Started without arguments it does nothing,
        // which the call with a name alone needs.
        QVERIFY(systemUtils->writeTextToFile(
            script, "import os, sys\nif len(sys.argv) > 1:\n    open(sys.argv[1], 'w').write(' '.join(sys.argv[2:]) + '|' + os.getcwd())\n"));
        const QString workDir = tmp.filePath("pywork");
        QVERIFY(QDir().mkpath(workDir));
        const QString python3 = QStandardPaths::findExecutable("python3");
        QVERIFY(!python3.isEmpty());
        engine->globalObject().setProperty("out", tmp.filePath("py-out.txt"));
        engine->globalObject().setProperty("python", python3);
        engine->globalObject().setProperty("workDir", workDir);

        QVERIFY(run("scriptHelper.runPythonScript('echo', [out, 'a', 'b c'], python, workDir)").toBool());
        // The call does not wait for Python to end, so the check is repeated until the file has
        // content. Its existence would not do, since open() creates it empty before the write.
        QTRY_VERIFY(QFileInfo(tmp.filePath("py-out.txt")).size() > 0);
        // Python reports its working directory with links resolved, so the expected path is
        // resolved as well.
        QCOMPARE(systemUtils->readTextFromFile(tmp.filePath("py-out.txt")),
                 "a b c|" + QDir(workDir).canonicalPath());
        // A name alone finds the script; a name the storages lack starts nothing.
        QVERIFY(run("scriptHelper.runPythonScript('echo')").toBool());
        // The result tells a script that was found from one that was not; here false comes back
        // and no process is started.
        QVERIFY(!run("scriptHelper.runPythonScript('noSuchScript', [out])").toBool());
        globalProjectSettings.setDataDir(1, storageBefore);
    }

    // The pause runs the thread's event loop: a timer due inside it fires
    // before the script goes on.
    void pauseServesTheEventLoop()
    {
        bool fired = false;
        // The timer is due after 10 ms, well within the pause of 200 ms. In a pause that just
        // blocked the thread it would still be waiting when the check runs.
        QTimer::singleShot(10, this, [&fired] { fired = true; });
        run("scriptHelper.mSleep(200)");
        QVERIFY(fired);
    }

    // ---- dialogs, wait dialog and environment --------------------------------------------------

    void dialogsAreAskedOfTheGuiSide_data()
    {
        // Each row holds the script, the one record the recorder must have afterwards, and the
        // result the script gets.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expectedCall");
        QTest::addColumn<QString>("expectedResult");

        // The last number is the kind of message: 3 for an error, 2 for a warning and 1 for
        // information. A question is sent with 4.
        QTest::newRow("error with title and text") << "scriptHelper.error('T', 'X')" << "message|X|||T|0|3"
                                                   << "undefined";
        // All arguments are given, so this row fixes the order in which the slot passes them on:
        // title, text, informative, details and closing time.
        QTest::newRow("warning") << "scriptHelper.warning('T', 'X', 'i', 'd', 5)" << "message|X|i|d|T|5|2"
                                 << "undefined";
        QTest::newRow("information") << "scriptHelper.information('T', 'X')" << "message|X|||T|0|1" << "undefined";
        // The last field is the flag for the old button numbering: question sends it as 1,
        // askQuestion in the next row as 0.
        QTest::newRow("question with defaults") << "scriptHelper.question('Q?')" << "question|Q?|||||0|4|1" << "7";
        QTest::newRow("askQuestion passes the old numbering off")
            << "scriptHelper.askQuestion('Q?')" << "question|Q?|||||0|4|0" << "7";
        QTest::newRow("question with buttons")
            << "scriptHelper.question('Q?', '', '', 'Title', ['Да', 'Нет'])" << "question|Q?|||Title|Да,Нет|0|4|1"
            << "7";
        QTest::newRow("html puts the title second") << "scriptHelper.html('T', '<b>x</b>')" << "html|<b>x</b>|T|0|0"
                                                    << "undefined";
        // The exec flag is the difference to the row above: it is sent as 1, and the recorder's
        // answer of 1 reaches the script as true.
        QTest::newRow("html with the exec button") << "scriptHelper.htmlWithExec('T', 'h')" << "html|h|T|1|0"
                                                   << "true";
        QTest::newRow("input dialog") << "scriptHelper.inputDialog('T', 'L', 5)" << "input|T|L|5" << "42";
        QTest::newRow("hide without an id") << "scriptHelper.hideWaitDialog()" << "hide||1" << "undefined";
        // Without a position the slot sends -1. The true is the recorder's word that the work goes
        // on.
        QTest::newRow("refresh without a position") << "scriptHelper.refreshWaitDialog()" << "refresh|-1" << "true";
        QTest::newRow("progress total from a number")
            << "scriptHelper.setupWaitDialogProgress('step', 12)" << "progress|step|12" << "undefined";
        QTest::newRow("wait dialog mode") << "scriptHelper.setWaitDialogMode('compact', {})" << "mode|compact"
                                          << "undefined";
        QTest::newRow("file name with defaults") << "scriptHelper.getFileName()" << "file||||0|0"
                                                 << "/chosen/one.txt";
        QTest::newRow("file name for opening")
            << "scriptHelper.getFileName('C', '/d', '*.txt', true)" << "file|C|/d|*.txt|1|0" << "/chosen/one.txt";
        // The two last fields are "for opening" and "is a directory", here 0 and 1; the row above
        // has them the other way round.
        QTest::newRow("directory name") << "scriptHelper.getFileName('C', '/d', '', false, true)"
                                        << "file|C|/d||0|1" << "/chosen/one.txt";
        QTest::newRow("file names") << "scriptHelper.getFileNames('C', '/d', '*.csv').join(';')" << "files|C|/d|*.csv"
                                    << "/a.txt;/b.txt";
        QTest::newRow("view without a question") << "scriptHelper.viewFile('/r.pdf')" << "view|/r.pdf|0" << "true";
        QTest::newRow("view with a question") << "scriptHelper.viewFile('/r.pdf', true)" << "view|/r.pdf|1"
                                              << "true";
    }

    void dialogsAreAskedOfTheGuiSide()
    {
        QFETCH(QString, script);
        QFETCH(QString, expectedCall);
        QFETCH(QString, expectedResult);

        // Has to exist before the script runs, for it supplies the answers. A new one for each row
        // starts with an empty record.
        GuiSide gui(systemUtils);
        const QString result = runText(script);
        // The whole list is compared, so a second request or none at all fails as well as a wrong
        // one.
        QCOMPARE(gui.calls, QStringList{expectedCall});
        QCOMPARE(result, expectedResult);
    }

    void emptyWaitDialogModeIsIgnored()
    {
        GuiSide gui(systemUtils);
        run("scriptHelper.setWaitDialogMode('', {})");
        // An empty mode name sends no signal at all, not even one with an empty name.
        QVERIFY(gui.calls.isEmpty());
    }

    void switchedOffErrorsAreKeptForTheScript()
    {
        GuiSide gui(systemUtils);
        // Switching off holds back errors but not warnings: the error leaves its texts with the
        // helper, and the warning still goes out.
        run("scriptHelper.setShowErrorMessages(false);"
            "scriptHelper.error('T', 'X', 'informative', 'details');"
            "scriptHelper.warning('T', 'W');");
        QCOMPARE(gui.calls, QStringList{"message|W|||T|0|2"});
        QCOMPARE(runText("scriptHelper.getLastErrorMessageInformativeText()"), QStringLiteral("informative"));
        QCOMPARE(runText("scriptHelper.getLastErrorMessageDetailedText()"), QStringLiteral("details"));
        // The switch outlives the script that set it, so it is turned on again for the functions
        // that follow.
        run("scriptHelper.setShowErrorMessages(true)");
    }

    void environmentAnswers()
    {
        QCOMPARE(run("scriptHelper.getMaxLogLevel()").toInt32(), 268386301);
        // Two names for one answer, both open to scripts, so they have to stay equal.
        QCOMPARE(runText("scriptHelper.getTmpDir()"), runText("scriptHelper.getTemporaryDir()"));
        QCOMPARE(runText("scriptHelper.getEnironmentVar('ZV_SURELY_NOT_SET_VARIABLE')"), QString());
        // The strict comparison rules out null and an empty text for a name that was never set.
        QVERIFY(run("scriptHelper.getGlobalVariable('neverSet') === undefined").toBool());
        // Set in one evaluation and read in the next: the object is kept with its properties
        // between scripts.
        run("scriptHelper.setGlobalVariable('answer', {n: 42})");
        QCOMPARE(run("scriptHelper.getGlobalVariable('answer').n").toInt32(), 42);
        QCOMPARE(runText("scriptHelper.getPlatformVersion()"), QString());
        // Both are flags, so "not equal" means that exactly one of them is true.
        QVERIFY(run("scriptHelper.isWindowsOs() != scriptHelper.isLinuxOs()").toBool());
    }

    // Below the trusted level the environment, key files, paths and the
    // program's globals answer their neutral value and keep what they
    // hold; the full level still reaches them. The passwords of the user
    // reach no script.
    void belowTrustEnvironmentKeysAndGlobalsAnswerNothing()
    {
        // The planted values give the full level something to answer. Without them both levels
        // could be empty, and the comparison would show nothing.
        qputenv("ZV_SCRIPT_API_PLANTED", "planted");
        systemUtils->setGlobalVariable("programGlobal", "kept");
        globalProjectSettings.setPostgresDir(tmp.filePath("pg"));
        // The user is taken out, changed and set back as a whole; changing the local object does
        // not touch the settings.
        UserInfo user = globalProjectSettings.getUser();
        user.appName = "storekeeper";
        user.password = "login-secret";
        user.appPassword = "app-secret";
        globalProjectSettings.setUser(user);
        QScriptEngine *low = nullptr;
        {
            // The ceiling stands just while the engine is created. The scripts below run after it
            // is gone and still get the lowered answers, so the level belongs to the engine.
            const ScriptHelper::LevelCeiling ceiling(ScriptHelper::limitedLevel);
            low = scriptHelper->createScriptEngine();
        }
        // Globals belong to one engine, so the new one needs its own "tmp" for the key path.
        low->globalObject().setProperty("tmp", tmp.path());
        // The key is there if rsaRoundTrip ran and found the openssl program. Without it that one
        // case is left out.
        const bool haveKey = QFileInfo::exists(tmp.filePath("private.pem"));
        struct Case
        {
            const char *expression, *lowered;
        };
        QList<Case> cases{{"scriptHelper.getEnironmentVar('ZV_SCRIPT_API_PLANTED')", ""},
                          {"String(scriptHelper.getGlobalVariable('programGlobal'))", "undefined"},
                          {"scriptHelper.getPostgresDir()", ""},
                          {"scriptHelper.getHomeDir()", ""},
                          {"scriptHelper.getTmpDir()", ""},
                          {"scriptHelper.getCurrentDir()", ""}};
        if (haveKey)
            cases.append(Case{"scriptHelper.encryptWithPrivateRSA(tmp + '/private.pem', 'token', true)", ""});
        for (const Case &c : cases) {
            QCOMPARE(scriptHelper->evaluate(low, c.expression).toString(), QString::fromLatin1(c.lowered));
            // The same expression in the full-level engine must give something else, which shows
            // that a real value was held back and not merely absent.
            QVERIFY2(runText(c.expression) != QLatin1String(c.lowered), c.expression);
        }
        const int levelBefore = logLevel;
        // The level asked for differs from the present one in any case, 4 if it is 0 and 0
        // otherwise, so a call that got through would show.
        scriptHelper->evaluate(low, QStringLiteral("scriptHelper.setGlobalVariable('programGlobal', 'replaced');"
                                                   "scriptHelper.setPostgresDir(tmp + '/planted');"
                                                   "scriptHelper.setNewLogLevel(%1);")
                                        .arg(levelBefore == 0 ? 4 : 0));
        QCOMPARE(systemUtils->getGlobalVariable("programGlobal").toString(), QStringLiteral("kept"));
        QCOMPARE(globalProjectSettings.getPostgresDir(), tmp.filePath("pg"));
        QCOMPARE(logLevel, levelBefore);
        // Both passwords contain "secret", so one search covers them. The user's name must be
        // present, or an empty answer would pass as well.
        for (QScriptEngine *e : {low, engine}) {
            const QString info = scriptHelper->evaluate(e, "scriptHelper.mapToJson(scriptHelper.getCurrentUserInfo())")
                                     .toString();
            QVERIFY2(info.contains("storekeeper") && !info.contains("secret"), qPrintable(info));
        }
        scriptHelper->deleteScriptEngine(low);
    }

    // A script is looked up by name in the storages' script folders (or
    // the scripts dictionary), at every level: a name, folder or extension
    // that climbs out of them finds nothing, through every slot that looks
    // one up, and never reaches the business logic's look-up either.
    void scriptLookUpsStayInsideTheStorages()
    {
        // Lies beside the storage directory and not in it, so a look-up can reach it just by
        // climbing out.
        const QString outside = tmp.filePath("outside");
        QVERIFY(QDir().mkpath(outside));
        QFile secret(outside + "/secret.js");
        QVERIFY(secret.open(QIODevice::WriteOnly));
        // The word shows however the file is used: as text, as the result of running it, from a
        // call of the function, and in the list of function names.
        secret.write("function SECRET() { return 'SECRET-TEXT'; }\n'SECRET-TEXT';\n");
        secret.close();
        // A platform storage of the test's own, with its script folder.
        const QString storageBefore = globalProjectSettings.getDataDir(0);
        globalProjectSettings.setDataDir(0, tmp.filePath("storage"));
        const QString scripts = systemUtils->getQtScriptsDir(0);
        QVERIFY(QDir().mkpath(scripts + "/templates"));
        // The real relative way from the script folder to the file. The look-ups fail because they
        // are refused and not because the path is wrong.
        engine->globalObject().setProperty("up", QDir(scripts).relativeFilePath(outside));
        engine->globalObject().setProperty("abs", outside);
        // Name, folder and extension each carry the climb in some line, and the other slots that
        // look up scripts are tried with a climbing folder. The fourth goes up far enough to reach
        // the root and then follows the absolute path.
        const QStringList lookUps{"scriptHelper.getScriptText(up + '/secret', '', 'js')",
                                  "scriptHelper.getScriptText('secret', up, 'js')",
                                  "scriptHelper.getScriptText(up + '/', '', '/secret.js')",
                                  "scriptHelper.getScriptText('secret', '../../../../../../../..' + abs, 'js')",
                                  "scriptHelper.getTextTemplatesScript('secret', up, 'js')",
                                  "String(scriptHelper.includeScript('secret', up, 'js'))",
                                  "scriptHelper.getFunctionsFromFile('secret', up, 'js').join()",
                                  "String(scriptHelper.executeScriptFromFile('secret', 'SECRET', {}, [], up))"};
        // The first pass runs before the signal has a listener, so it tests the look-up in the
        // folders alone.
        for (const QString &lookUp : lookUps)
            QVERIFY2(!runText(lookUp).contains("SECRET"), qPrintable(lookUp));

        // Serves as the context of the connection, which ends with this object when the function
        // returns.
        QObject businessLogic;
        QStringList asked;
        // Answers "found" to whatever it is asked, so the record shows which look-ups were let
        // through.
        connect(systemUtils, &SystemUtils::getScriptTextInBusinessLogic, &businessLogic,
                [&](QString name, QString path, QString extension, QString *text) {
                    asked << path + "|" + name + "|" + extension;
                    *text = "found";
                },
                Qt::DirectConnection);
        // The same look-ups with a listener present. Their results do not matter here, just that
        // none of them was passed on.
        for (const QString &lookUp : lookUps)
            runText(lookUp);
        QCOMPARE(asked, QStringList());
        // Plain names and folders, also a name that names its folder, are
        // looked up.
        QCOMPARE(runText("scriptHelper.getScriptText('report', 'templates/print', 'js')"), QStringLiteral("found"));
        QCOMPARE(runText("scriptHelper.getScriptText('simplesyntax/operateSimpleSyntax', '', 'js')"),
                 QStringLiteral("found"));
        // A folder within the name is not split off: it arrives in the name field, and the path
        // stays empty.
        QCOMPARE(asked, (QStringList{"templates/print|report|js", "|simplesyntax/operateSimpleSyntax|js"}));
        // Puts the platform storage back, which other functions reach through the same global
        // settings.
        globalProjectSettings.setDataDir(0, storageBefore);
    }

    void scriptTextByNameAndTemplateAreTheSame()
    {
        QObject businessLogic;
        QStringList asked;
        connect(systemUtils, &SystemUtils::getScriptTextInBusinessLogic, &businessLogic,
                [&](QString name, QString path, QString extension, QString *text) {
                    // The request is noted as one path, so an empty folder shows as a leading
                    // slash.
                    asked << path + "/" + name + "." + extension;
                    *text = "text of " + name;
                },
                Qt::DirectConnection);
        QCOMPARE(runText("scriptHelper.getScriptText('s')"), QStringLiteral("text of s"));
        QCOMPARE(runText("scriptHelper.getTextTemplatesScript('s')"), QStringLiteral("text of s"));
        // Both slots ask with an empty folder and "js" when the script gives just a name. The
        // second entry shows that the repeated name is asked for again.
        QCOMPARE(asked, (QStringList{"/s.js", "/s.js"}));
    }
};

// The test runs without a GUI application; the recorder takes the place of the dialogs.
QTEST_GUILESS_MAIN(TestScriptApi)
#include "tst_scriptapi.moc"
