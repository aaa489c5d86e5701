// Signed update packages: what a signature binds (every part of the
// build's identity and its bytes), what a refused package is left as, the
// public keys a text names, the keys the desktop program trusts, and the
// publishers' tool that makes keys and packages.

#include "fulldisk.h"
#include "updatepackage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

using Check = UpdatePackage::Check;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

struct KeyPair
{
    QByteArray privatePem;
    QByteArray publicPem;
    QByteArray raw;
};

KeyPair makeKeys()
{
    KeyPair k;
    if (UpdatePackage::generateKeyPair(&k.privatePem, &k.publicPem))
        k.raw = UpdatePackage::parsePublicKeys(k.publicPem).value(0);
    return k;
}

UpdateInfo identity(const QString &version = QStringLiteral("3.1.4.0"))
{
    return UpdateInfo{QStringLiteral("Склад"), QStringLiteral("dbviewer"), QStringLiteral("Linux"),
                      QStringLiteral("x86_64"), version, QString(), QString()};
}

// The base64 line of a PEM public key (its DER form).
QByteArray derLine(const QByteArray &publicPem)
{
    for (const QByteArray &line : publicPem.split('\n'))
        if (!line.isEmpty() && !line.startsWith("-----"))
            return line;
    return QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(UpdatePackage::Check)

class UpdatePackageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void whatTheSignatureBinds_data();
    void whatTheSignatureBinds();
    void rollBackNeedsItsOwnSignature_data();
    void rollBackNeedsItsOwnSignature();
    void keysOfAText_data();
    void keysOfAText();
    void trustedKeysAreInstalledOrPinned();
    void publishingTool();
    void signingOntoAFullDisk_data();
    void signingOntoAFullDisk();

private:
    QTemporaryDir work;
    KeyPair trusted;
    KeyPair foreign;
    QByteArray build;
};

void UpdatePackageTest::initTestCase()
{
    QVERIFY(work.isValid());
    trusted = makeKeys();
    foreign = makeKeys();
    QCOMPARE(trusted.raw.size(), 32);
    QCOMPARE(foreign.raw.size(), 32);
    QVERIFY(trusted.raw != foreign.raw);
    build = QByteArray("#!/bin/sh\necho installed\n") + QByteArray(3000, 'x');
}

// Each row signs the build as dbviewer 3.1.4.0 into "pkg.run" and then
// changes one thing before the check: the identity the client asked for,
// the package's bytes or name, or the keys it trusts. Only the package as
// signed, checked for what it was signed as, with the signer's key among
// the trusted, is Valid; then it is the build again. A refused package is
// left as it came.
void UpdatePackageTest::whatTheSignatureBinds_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("value");
    QTest::addColumn<Check>("expected");
    QTest::newRow("as signed") << "" << "" << Check::Valid;
    QTest::newRow("same version, short form") << "version" << "3.1.4" << Check::Valid;
    QTest::newRow("another product") << "product" << "Касса" << Check::BadSignature;
    QTest::newRow("another component") << "component" << "taskdaemon" << Check::BadSignature;
    QTest::newRow("another platform") << "platform" << "Win" << Check::BadSignature;
    QTest::newRow("another architecture") << "architecture" << "x64" << Check::BadSignature;
    QTest::newRow("another version") << "version" << "3.1.4.2" << Check::BadSignature;
    QTest::newRow("renamed package") << "name" << "pkg.deb" << Check::BadSignature;
    QTest::newRow("a build byte changed") << "byte" << "0" << Check::BadSignature;
    QTest::newRow("a signature byte changed") << "byte" << "-88" << Check::BadSignature;
    QTest::newRow("length field changed") << "byte" << "-17" << Check::BadSignature;
    QTest::newRow("bytes appended") << "append" << "x" << Check::Unsigned;
    QTest::newRow("unsigned build") << "unsigned" << "" << Check::Unsigned;
    QTest::newRow("shorter than a trailer") << "tiny" << "" << Check::Unsigned;
    QTest::newRow("signed with a key not trusted") << "keys" << "foreign" << Check::BadSignature;
    QTest::newRow("no key trusted") << "keys" << "none" << Check::NoKey;
    QTest::newRow("one of two keys trusted") << "keys" << "both" << Check::Valid;
}

void UpdatePackageTest::whatTheSignatureBinds()
{
    QFETCH(QString, change);
    QFETCH(QString, value);
    QFETCH(Check, expected);
    const QString dir = work.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    QVERIFY(QDir().mkpath(dir));
    const QString buildPath = dir + QStringLiteral("/build.sh");
    QVERIFY(writeAll(buildPath, build));
    QString package = dir + QStringLiteral("/pkg.run");
    QString error;
    QVERIFY2(UpdatePackage::sign(buildPath, package, identity(), trusted.privatePem, &error), qPrintable(error));
    QCOMPARE(QFileInfo(package).size(), qint64(build.size() + UpdatePackage::trailerSize));
    QVERIFY(readAll(package).startsWith(build));

    UpdateInfo asked = identity();
    QList<QByteArray> keys{trusted.raw};
    QByteArray bytes = readAll(package);
    if (change == QLatin1String("product"))
        asked.productName = value;
    else if (change == QLatin1String("component"))
        asked.componentName = value;
    else if (change == QLatin1String("platform"))
        asked.platformName = value;
    else if (change == QLatin1String("architecture"))
        asked.architectureName = value;
    else if (change == QLatin1String("version"))
        asked.version = value;
    else if (change == QLatin1String("name")) {
        const QString renamed = dir + QLatin1Char('/') + value;
        QVERIFY(QFile::rename(package, renamed));
        package = renamed;
    } else if (change == QLatin1String("byte")) {
        const int at = value.toInt() < 0 ? bytes.size() + value.toInt() : value.toInt();
        bytes[at] = char(bytes.at(at) ^ 0x01);
    } else if (change == QLatin1String("append"))
        bytes += value.toLatin1();
    else if (change == QLatin1String("unsigned"))
        bytes = build;
    else if (change == QLatin1String("tiny"))
        bytes = "#!/bin/sh\n";
    else if (change == QLatin1String("keys"))
        keys = value == QLatin1String("foreign") ? QList<QByteArray>{foreign.raw}
               : value == QLatin1String("both")  ? QList<QByteArray>{foreign.raw, trusted.raw}
                                                 : QList<QByteArray>{};
    if (change == QLatin1String("byte") || change == QLatin1String("append") || change == QLatin1String("unsigned") ||
        change == QLatin1String("tiny"))
        QVERIFY(writeAll(package, bytes));

    QCOMPARE(UpdatePackage::verify(package, asked, keys, QStringLiteral("3.0")), expected);
    if (expected == Check::Valid) {
        QCOMPARE(readAll(package), build);
    } else {
        QCOMPARE(readAll(package), bytes);
        QVERIFY(!UpdatePackage::refusalText(expected).isEmpty());
    }
}

// The build is signed as 3.1.4.0, as an ordinary package or as a roll-back
// package with a ceiling, and checked against the version installed: an
// ordinary package goes in over older versions (and its own) only, a
// roll-back package over versions up to its ceiling; the ceiling is signed
// like the rest, and a roll-back trailer passed off as an ordinary one does
// not verify. A refused package is left as it came.
void UpdatePackageTest::rollBackNeedsItsOwnSignature_data()
{
    QTest::addColumn<QString>("ceiling");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("change");
    QTest::addColumn<Check>("expected");
    QTest::newRow("ordinary, over an older version") << "" << "3.1.3.9" << "" << Check::Valid;
    QTest::newRow("ordinary, over its own version") << "" << "3.1.4" << "" << Check::Valid;
    QTest::newRow("ordinary, over a newer version") << "" << "3.1.4.1" << "" << Check::RollbackRefused;
    QTest::newRow("ordinary, over a much newer version") << "" << "10" << "" << Check::RollbackRefused;
    QTest::newRow("roll-back, over its ceiling's version") << "3.2" << "3.2.0.0" << "" << Check::Valid;
    QTest::newRow("roll-back, below its ceiling") << "3.2" << "3.1.9" << "" << Check::Valid;
    QTest::newRow("roll-back, over an older version") << "3.2" << "2.0" << "" << Check::Valid;
    QTest::newRow("roll-back, past its ceiling") << "3.2" << "3.2.0.1" << "" << Check::RollbackRefused;
    QTest::newRow("roll-back, ceiling raised afterwards") << "3.2" << "4.0" << "raise" << Check::BadSignature;
    QTest::newRow("roll-back, passed off as ordinary") << "3.2" << "3.0" << "ordinary" << Check::BadSignature;
    QTest::newRow("roll-back, signed with a key not trusted") << "3.2" << "3.2" << "foreign" << Check::BadSignature;
}

void UpdatePackageTest::rollBackNeedsItsOwnSignature()
{
    QFETCH(QString, ceiling);
    QFETCH(QString, installed);
    QFETCH(QString, change);
    QFETCH(Check, expected);
    const QString dir =
        work.filePath(QStringLiteral("rb-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    QVERIFY(QDir().mkpath(dir));
    const QString buildPath = dir + QStringLiteral("/build.sh");
    QVERIFY(writeAll(buildPath, build));
    const QString package = dir + QStringLiteral("/pkg.run");
    QString error;
    const QByteArray key = change == QLatin1String("foreign") ? foreign.privatePem : trusted.privatePem;
    QVERIFY2(UpdatePackage::sign(buildPath, package, identity(), key, &error, ceiling), qPrintable(error));
    const int trailer = ceiling.isEmpty() ? UpdatePackage::trailerSize : UpdatePackage::rollbackTrailerSize;
    QCOMPARE(QFileInfo(package).size(), qint64(build.size() + trailer));
    QByteArray bytes = readAll(package);
    if (change == QLatin1String("raise")) {
        // The ceiling's first part, big-endian, after the signature.
        bytes[build.size() + UpdatePackage::signatureSize + 3] = char(4);
        QVERIFY(writeAll(package, bytes));
    } else if (change == QLatin1String("ordinary")) {
        // The signature kept, the ceiling dropped, the ordinary ending.
        bytes = build + bytes.mid(build.size(), UpdatePackage::signatureSize) +
                bytes.mid(build.size() + UpdatePackage::signatureSize + 16, 8) + QByteArray(UpdatePackage::magic, 16);
        QVERIFY(writeAll(package, bytes));
    }
    QCOMPARE(UpdatePackage::verify(package, identity(), {trusted.raw}, installed), expected);
    if (expected == Check::Valid) {
        QCOMPARE(readAll(package), build);
    } else {
        QCOMPARE(readAll(package), bytes);
        QVERIFY(!UpdatePackage::refusalText(expected).isEmpty());
    }
}

void UpdatePackageTest::keysOfAText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("found");
    const KeyPair a = makeKeys();
    const KeyPair b = makeKeys();
    QTest::newRow("one PEM block") << a.publicPem << 1;
    QTest::newRow("two PEM blocks") << a.publicPem + "\n" + b.publicPem << 2;
    QTest::newRow("the same key twice") << a.publicPem + a.publicPem << 1;
    QTest::newRow("a private key is no public key") << a.privatePem << 0;
    QTest::newRow("base64 of the DER form") << derLine(a.publicPem) << 1;
    QTest::newRow("base64 of the raw key, a comment") << "# release key\n" + a.raw.toBase64() + "\n" << 1;
    // 43 letters that a lenient decoder would read as 32 bytes.
    QTest::newRow("a line of text") << QByteArray("this is the publishers key of the year 2025") << 0;
    QTest::newRow("a short base64 line") << QByteArray("AAAA") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void UpdatePackageTest::keysOfAText()
{
    QFETCH(QByteArray, text);
    QFETCH(int, found);
    const QList<QByteArray> keys = UpdatePackage::parsePublicKeys(text);
    QCOMPARE(keys.size(), found);
    for (const QByteArray &k : keys)
        QCOMPARE(k.size(), 32);
}

// The desktop program trusts the key file installed beside it and the keys
// pinned in the machine-wide settings (a DER line, several as a list);
// what the user's own settings say counts for nothing.
void UpdatePackageTest::trustedKeysAreInstalledOrPinned()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, work.filePath(QStringLiteral("machine")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, work.filePath(QStringLiteral("user")));
    const QString org = QStringLiteral("ZVTest");
    const QString app = QStringLiteral("Склад");
    const KeyPair installedKey = makeKeys();
    const KeyPair pinnedA = makeKeys();
    const KeyPair pinnedB = makeKeys();
    const KeyPair userKey = makeKeys();
    const QString keyFile = work.filePath(QStringLiteral("zvupdate-keys.pem"));
    QVERIFY(writeAll(keyFile, installedKey.publicPem));

    QCOMPARE(UpdatePackage::installedKeyFile(),
             QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zvupdate-keys.pem")));
    QCOMPARE(UpdatePackage::trustedKeys(org, app, work.filePath(QStringLiteral("none.pem"))), QList<QByteArray>());
    QCOMPARE(UpdatePackage::trustedKeys(org, app, keyFile), QList<QByteArray>{installedKey.raw});
    {
        QSettings user(QSettings::NativeFormat, QSettings::UserScope, org, app);
        user.setValue(QStringLiteral("system/updatepublickey"), QString::fromLatin1(derLine(userKey.publicPem)));
    }
    QCOMPARE(UpdatePackage::trustedKeys(org, app, keyFile), QList<QByteArray>{installedKey.raw});
    {
        QSettings machine(QSettings::NativeFormat, QSettings::SystemScope, org, app);
        machine.setValue(QStringLiteral("system/updatepublickey"), QString::fromLatin1(derLine(pinnedA.publicPem)));
    }
    QCOMPARE(UpdatePackage::trustedKeys(org, app, keyFile), (QList<QByteArray>{installedKey.raw, pinnedA.raw}));
    QCOMPARE(UpdatePackage::trustedKeys(org, app, QString()), QList<QByteArray>{pinnedA.raw});
    {
        QSettings machine(QSettings::NativeFormat, QSettings::SystemScope, org, app);
        machine.setValue(QStringLiteral("system/updatepublickey"),
                         QStringList{QString::fromLatin1(derLine(pinnedA.publicPem)),
                                     QString::fromLatin1(pinnedB.raw.toBase64())});
    }
    QCOMPARE(UpdatePackage::trustedKeys(org, app, QString()), (QList<QByteArray>{pinnedA.raw, pinnedB.raw}));
    QSettings(QSettings::NativeFormat, QSettings::SystemScope, org, app).clear();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, org, app).clear();
}

// The tool makes a key pair (the private key new and its account's alone,
// never written over), prints the public key of a private key, and signs a
// build into a package that verifies against the printed key; what it
// refuses it writes nothing for. (Its upload is tst_updateclientgui's.)
void UpdatePackageTest::publishingTool()
{
    const QString tool = QStringLiteral(ZV_UPDATE_PUBLISH);
    const QString dir = work.filePath(QStringLiteral("tool"));
    QVERIFY(QDir().mkpath(dir));
    const QString privatePath = dir + QStringLiteral("/release.pem");
    auto run = [&tool](const QStringList &args, QByteArray *out = nullptr) {
        QProcess p;
        p.start(tool, args);
        if (!p.waitForFinished(30000))
            return -1;
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QByteArray printed;
    QCOMPARE(run({QStringLiteral("--generate-key"), privatePath}, &printed), 0);
    const QList<QByteArray> keys = UpdatePackage::parsePublicKeys(printed);
    QCOMPARE(keys.size(), 1);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(privatePath).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    const QByteArray privatePem = readAll(privatePath);
    QVERIFY(privatePem.contains("PRIVATE KEY"));
    QCOMPARE(run({QStringLiteral("--generate-key"), privatePath}), 1);
    QCOMPARE(readAll(privatePath), privatePem);
    QByteArray again;
    QCOMPARE(run({QStringLiteral("--public-key"), privatePath}, &again), 0);
    QCOMPARE(again, printed);

    const QString buildPath = dir + QStringLiteral("/build.sh");
    QVERIFY(writeAll(buildPath, build));
    const QString package = dir + QStringLiteral("/dbviewer-3.1.4.0.run");
    const QStringList signArgs{QStringLiteral("--key"),         privatePath,         QStringLiteral("--product"),
                               QStringLiteral("Склад"),         QStringLiteral("--component"),
                               QStringLiteral("dbviewer"),      QStringLiteral("--platform"),
                               QStringLiteral("Linux"),         QStringLiteral("--architecture"),
                               QStringLiteral("x86_64"),        QStringLiteral("--version"),
                               QStringLiteral("3.1.4.0"),       buildPath,
                               package};
    QCOMPARE(run(signArgs), 0);
    QCOMPARE(UpdatePackage::verify(package, identity(), keys, QStringLiteral("3.0")), Check::Valid);
    QCOMPARE(readAll(package), build);
    // A roll-back package: for installations up to its ceiling only.
    const QString rollback = dir + QStringLiteral("/dbviewer-rollback.run");
    QStringList rollbackArgs = signArgs;
    rollbackArgs.last() = rollback;
    rollbackArgs << QStringLiteral("--rollback-until") << QStringLiteral("3.2");
    QCOMPARE(run(rollbackArgs), 0);
    const QByteArray signedRollback = readAll(rollback);
    QCOMPARE(UpdatePackage::verify(rollback, identity(), keys, QStringLiteral("3.2.0.1")), Check::RollbackRefused);
    QCOMPARE(readAll(rollback), signedRollback);
    QCOMPARE(UpdatePackage::verify(rollback, identity(), keys, QStringLiteral("3.2")), Check::Valid);
    QCOMPARE(readAll(rollback), build);
    // A ceiling below the build's own version or no version is refused.
    for (const QString &ceiling : {QStringLiteral("3.1"), QStringLiteral("later")}) {
        QStringList badCeiling = signArgs;
        badCeiling.last() = dir + QStringLiteral("/bad-ceiling.run");
        badCeiling << QStringLiteral("--rollback-until") << ceiling;
        QCOMPARE(run(badCeiling), 1);
        QVERIFY(!QFile::exists(badCeiling.last()));
    }
    // A path for a name and a key that is none are refused, nothing written.
    QStringList badName = signArgs;
    badName[badName.indexOf(QStringLiteral("dbviewer"))] = QStringLiteral("../dbviewer");
    badName.last() = dir + QStringLiteral("/bad-name.run");
    QCOMPARE(run(badName), 1);
    QVERIFY(!QFile::exists(badName.last()));
    QVERIFY(writeAll(dir + QStringLiteral("/not-a-key.pem"), trusted.publicPem));
    QStringList badKey = signArgs;
    badKey[1] = dir + QStringLiteral("/not-a-key.pem");
    badKey.last() = dir + QStringLiteral("/bad-key.run");
    QCOMPARE(run(badKey), 1);
    QVERIFY(!QFile::exists(badKey.last()));
    // The publishers' key would cross a network in clear.
    QVERIFY(writeAll(dir + QStringLiteral("/publisher.key"), "key\n"));
    QStringList plainUpload = signArgs;
    const QString plainPackage = dir + QStringLiteral("/plain-upload.run");
    plainUpload.last() = plainPackage;
    plainUpload << QStringLiteral("--upload") << QStringLiteral("192.0.2.1") << QStringLiteral("--publisher-key-file")
                << dir + QStringLiteral("/publisher.key");
    QCOMPARE(run(plainUpload), 1);
    QVERIFY(!QFile::exists(plainPackage));
}

// A package signed onto a disk that takes no more, or onto a device that
// refuses every byte, is no signed package: false with the system's reason,
// no cut package under the name (its trailer, written last, would be what
// it lost), an older package there as it was.
void UpdatePackageTest::signingOntoAFullDisk_data()
{
    QTest::addColumn<bool>("device");
    QTest::newRow("/dev/full") << true;
    QTest::newRow("full disk") << false;
}

void UpdatePackageTest::signingOntoAFullDisk()
{
    QFETCH(bool, device);
    const QString buildPath = work.filePath(QStringLiteral("full-build.sh"));
    QVERIFY(writeAll(buildPath, build));
    QString error;
    if (device) {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full");
        QVERIFY(!UpdatePackage::sign(buildPath, QStringLiteral("/dev/full"), identity(), trusted.privatePem, &error));
        QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
        return;
    }
    FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.reason()));
    const QString package = disk.filePath(QStringLiteral("pkg.run"));
    QVERIFY2(UpdatePackage::sign(buildPath, package, identity(QStringLiteral("3.1.3.0")), trusted.privatePem, &error),
             qPrintable(error));
    const QByteArray before = readAll(package);
    QVERIFY(disk.fill());
    error.clear();
    QVERIFY(!UpdatePackage::sign(buildPath, package, identity(), trusted.privatePem, &error));
    QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
    QVERIFY(!UpdatePackage::sign(buildPath, disk.filePath(QStringLiteral("next.run")), identity(), trusted.privatePem,
                                 &error));
    QCOMPARE(readAll(package), before);
    QCOMPARE(disk.entries(), QStringList{QStringLiteral("pkg.run")});
}

QTEST_GUILESS_MAIN(UpdatePackageTest)
#include "tst_updatepackage.moc"
