// The publishers' tool: makes the key pair update packages are signed
// with, signs a build into an update package and uploads the package to an
// update server.
//
//   zvupdatepublish --generate-key <private.pem>
//       writes a new Ed25519 private key (mode 0600; an existing file is
//       never replaced) and prints its public key: the text of the key file
//       "zvupdate-keys.pem" installed beside the desktop program.
//   zvupdatepublish --public-key <private.pem>
//       prints the public key of a private key.
//   zvupdatepublish --key <private.pem> --product <p> --component <c>
//                   --platform <pl> --architecture <a> --version <v>
//                   <build> <package>
//                   [--rollback-until <version>]
//                   [--upload <address> [--port <n>] [--server-name <name>]
//                    [--secure] --publisher-key-file <file>]
//       writes the signed package (its file name is signed too: the name it
//       is served and started by) and, with --upload, sends it to the
//       update server with the publishers' key read from the file, where
//       it becomes the component's current version. The key is sent only
//       over TLS or to this machine's loopback.
//       With --rollback-until the package is a roll-back package: the
//       desktop program installs it over installed versions up to that one
//       (an older build is installed over a newer one only so); uploaded,
//       it is made the current version offered to installations ahead of
//       it as well.
//
// Exit codes: 0 done, 1 refused (bad arguments, unreadable key or build,
// upload refused), 2 the server not reached.

#include "command.h"
#include "log.h"
#include "netengine.h"
#include "netenginefiletransmitter.h"
#include "systemutils.h"
#include "updateclientbase.h"
#include "updatecommands.h"
#include "updatepackage.h"
#include "updatesettings.h"
#include "zvconstants.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int refuse(const QString &text)
{
    fprintf(stderr, "zvupdatepublish: %s\n", qPrintable(text));
    return 1;
}

bool readFile(const QString &path, QByteArray *bytes, qint64 limit = 1024 * 1024)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.read(limit);
    return true;
}

// The private key goes into a file made for it alone: created new, mode
// 0600, so it is never readable by another account, not even for a moment.
bool writePrivateKey(const QString &path, const QByteArray &pem)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, pem.constData(), size_t(pem.size())) == pem.size();
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !synced)
        QFile::remove(path);
    return written && synced;
}

// Makes the uploaded roll-back version current with the roll-back offer
// ("cSetCurrentVersion" sets it), and waits until the server offers it so:
// a later record of the upload itself would clear the offer again, so the
// change is asked for until the server's answer shows it.
bool offerRollBack(NetEngine &engine, const QString &clientName, const QString &serverName,
                   const UpdateInfo &identity, const QString &publisherKey)
{
    using namespace zvupdate;
    auto withIdentity = [&](const char *name) {
        Command cmd(clientName, serverName, QString(), QString(), QString::fromLatin1(name));
        cmd.AddArgument(QString::fromLatin1(argProductName), identity.productName, 1);
        cmd.AddArgument(QString::fromLatin1(argComponentName), identity.componentName, 1);
        cmd.AddArgument(QString::fromLatin1(argPlatformName), identity.platformName, 1);
        cmd.AddArgument(QString::fromLatin1(argArchitectureName), identity.architectureName, 1);
        return cmd;
    };
    const QString version = BuildVersion::fromString(identity.version).toString();
    QElapsedTimer waited;
    waited.start();
    bool asked = false;
    while (waited.elapsed() < 30000) {
        Command ask = withIdentity(cmdGetListUpdates);
        Command answer(serverName, clientName, QString(), QString(), QString::fromLatin1(cmdGetListUpdates));
        if (!engine.sendCommandAndWaitCommand(ask, answer, 10))
            return false;
        const bool current =
            answer.GetArgument(QString::fromLatin1(argResultCode)).toString() == QLatin1String(resultSuccess) &&
            BuildVersion::fromString(answer.GetArgument(QString::fromLatin1(argVersion)).toString()).toString() ==
                version;
        if (current && answer.GetArgument(QString::fromLatin1(argThrowDown)).toString() == QLatin1String("true"))
            return true;
        if (current || !asked) {
            Command set = withIdentity(cmdSetCurrentVersion);
            set.AddArgument(QString::fromLatin1(argVersion), version, 1);
            set.AddArgument(QString::fromLatin1(argPublisherKey), publisherKey, 1);
            if (!engine.sendCommand(set))
                return false;
            asked = true;
        }
        // The server takes changes in once a second.
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 1200)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    }
    return false;
}

int upload(const QString &packagePath, const UpdateInfo &identity, const QString &address, int port,
           const QString &serverName, bool secure, const QString &publisherKey, bool rollback)
{
    const QString clientName = QUuid::createUuid().toString();
    NetEngine engine(0);
    bool started = false;
    bool exited = false;
    QObject::connect(&engine, &NetEngine::started, [&started] { started = true; });
    QObject::connect(&engine, &NetEngine::exited, [&exited] { exited = true; });
    QVariantMap options;
    options.insert(QString::fromUtf8(zv::netEngineClientName), clientName);
    options.insert(QString::fromUtf8(zv::netEngineServerName), serverName);
    options.insert(QString::fromUtf8(zv::netEngineServerAddress), address);
    options.insert(QString::fromUtf8(zv::netEngineServerPort), port);
    options.insert(QString::fromUtf8(zv::netEngineUseSsl), secure);
    engine.init(options);
    QElapsedTimer waited;
    waited.start();
    while (!started && !exited && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    if (!started) {
        engine.exit();
        engine.destroy();
        fprintf(stderr, "zvupdatepublish: the update server %s:%d was not reached\n", qPrintable(address), port);
        return 2;
    }
    auto *info = new UpdateInfo(identity);
    info->filePath = packagePath;
    NetEngineFileTransmitter sender(info);
    sender.setWaitConfirmation();
    sender.setPublisherKey(publisherKey);
    const bool sent = sender.send(&engine, clientName, serverName);
    const bool offered = !sent || !rollback || offerRollBack(engine, clientName, serverName, identity, publisherKey);
    engine.exit();
    engine.destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!sent)
        return refuse(QStringLiteral("the update server refused the package"));
    fprintf(stdout, "uploaded %s\n", qPrintable(QFileInfo(packagePath).fileName()));
    if (!offered)
        return refuse(QStringLiteral("the update server did not make the roll-back version current"));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zvupdatepublish"));
    SystemUtils utils;
    logLevel = 0;

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.setApplicationDescription(QStringLiteral("Signs builds into update packages and publishes them."));
    const QCommandLineOption generateOption(QStringLiteral("generate-key"),
                                            QStringLiteral("Write a new private key and print its public key."),
                                            QStringLiteral("private.pem"));
    const QCommandLineOption publicOption(QStringLiteral("public-key"),
                                          QStringLiteral("Print the public key of a private key."),
                                          QStringLiteral("private.pem"));
    const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("The private key to sign with."),
                                       QStringLiteral("private.pem"));
    const QCommandLineOption productOption(QStringLiteral("product"), QStringLiteral("Product."),
                                           QStringLiteral("name"));
    const QCommandLineOption componentOption(QStringLiteral("component"), QStringLiteral("Component."),
                                             QStringLiteral("name"));
    const QCommandLineOption platformOption(QStringLiteral("platform"), QStringLiteral("Platform."),
                                            QStringLiteral("name"));
    const QCommandLineOption architectureOption(QStringLiteral("architecture"), QStringLiteral("Architecture."),
                                                QStringLiteral("name"));
    const QCommandLineOption versionOption(QStringLiteral("version"), QStringLiteral("Version of the build."),
                                           QStringLiteral("version"));
    const QCommandLineOption uploadOption(QStringLiteral("upload"),
                                          QStringLiteral("Upload the package to the update server at the address."),
                                          QStringLiteral("address"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("The update server's port (24024)."),
                                        QStringLiteral("port"), QStringLiteral("24024"));
    const QCommandLineOption serverNameOption(QStringLiteral("server-name"),
                                              QStringLiteral("The update server's name (server_name)."),
                                              QStringLiteral("name"), QStringLiteral("server_name"));
    const QCommandLineOption secureOption(QStringLiteral("secure"), QStringLiteral("Upload over TLS."));
    const QCommandLineOption publisherKeyOption(QStringLiteral("publisher-key-file"),
                                                QStringLiteral("The file holding the publishers' key."),
                                                QStringLiteral("file"));
    const QCommandLineOption rollbackOption(
        QStringLiteral("rollback-until"),
        QStringLiteral("Sign a roll-back package: installed versions up to this one may go back to the build."),
        QStringLiteral("version"));
    parser.addOptions({generateOption, publicOption, keyOption, productOption, componentOption, platformOption,
                       architectureOption, versionOption, rollbackOption, uploadOption, portOption,
                       serverNameOption, secureOption, publisherKeyOption});
    parser.addPositionalArgument(QStringLiteral("build"), QStringLiteral("The build to sign."));
    parser.addPositionalArgument(QStringLiteral("package"), QStringLiteral("The package to write."));
    parser.process(app);

    if (parser.isSet(generateOption)) {
        QByteArray privatePem;
        QByteArray publicPem;
        if (!UpdatePackage::generateKeyPair(&privatePem, &publicPem))
            return refuse(QStringLiteral("no key pair was made"));
        if (!writePrivateKey(parser.value(generateOption), privatePem))
            return refuse(QStringLiteral("the private key %1 was not written (it must not exist yet)")
                              .arg(parser.value(generateOption)));
        fputs(publicPem.constData(), stdout);
        return 0;
    }
    if (parser.isSet(publicOption)) {
        QByteArray privatePem;
        if (!readFile(parser.value(publicOption), &privatePem))
            return refuse(QStringLiteral("the private key %1 cannot be read").arg(parser.value(publicOption)));
        const QByteArray publicPem = UpdatePackage::publicKeyOf(privatePem);
        if (publicPem.isEmpty())
            return refuse(QStringLiteral("%1 is not an Ed25519 private key").arg(parser.value(publicOption)));
        fputs(publicPem.constData(), stdout);
        return 0;
    }

    const QStringList files = parser.positionalArguments();
    if (!parser.isSet(keyOption) || files.size() != 2)
        return refuse(QStringLiteral("a build, a package and --key are needed (see --help)"));
    UpdateInfo identity{parser.value(productOption), parser.value(componentOption), parser.value(platformOption),
                        parser.value(architectureOption), parser.value(versionOption), QString(), QString()};
    for (const QString &name : {identity.productName, identity.componentName, identity.platformName,
                                identity.architectureName})
        if (!NetEngineFileTransmitter::isPlainName(name))
            return refuse(QStringLiteral("--product, --component, --platform and --architecture must be plain names"));
    if (!NetEngineFileTransmitter::isVersionText(identity.version))
        return refuse(QStringLiteral("--version must be one to four numbers joined by dots"));
    if (parser.isSet(rollbackOption) && !NetEngineFileTransmitter::isVersionText(parser.value(rollbackOption)))
        return refuse(QStringLiteral("--rollback-until must be one to four numbers joined by dots"));
    if (QFileInfo(files.at(0)).absoluteFilePath() == QFileInfo(files.at(1)).absoluteFilePath())
        return refuse(QStringLiteral("the package must not be the build itself"));

    // The upload's arguments are checked before anything is written.
    QByteArray publisherKey;
    bool portOk = false;
    const int port = parser.value(portOption).toInt(&portOk);
    if (parser.isSet(uploadOption)) {
        if (!parser.isSet(publisherKeyOption) ||
            !readFile(parser.value(publisherKeyOption), &publisherKey, 64 * 1024))
            return refuse(QStringLiteral("--upload needs a readable --publisher-key-file"));
        if (!portOk || port < 1 || port > 65535)
            return refuse(QStringLiteral("--port must be a port number"));
        // The key never crosses a network in clear (the server would
        // refuse it so as well).
        if (!UpdateClientBase::isTrustedLink(parser.value(uploadOption), parser.isSet(secureOption)))
            return refuse(QStringLiteral("the publishers' key is sent only over TLS (--secure) or to this machine"));
    }

    QByteArray privatePem;
    if (!readFile(parser.value(keyOption), &privatePem))
        return refuse(QStringLiteral("the private key %1 cannot be read").arg(parser.value(keyOption)));
    QString error;
    const bool signedOk =
        UpdatePackage::sign(files.at(0), files.at(1), identity, privatePem, &error, parser.value(rollbackOption));
    privatePem.fill('\0');
    if (!signedOk)
        return refuse(error);
    fprintf(stdout, "signed %s\n", qPrintable(files.at(1)));
    fflush(stdout);
    if (!parser.isSet(uploadOption))
        return 0;

    return upload(files.at(1), identity, parser.value(uploadOption), port, parser.value(serverNameOption),
                  parser.isSet(secureOption), QString::fromUtf8(publisherKey.trimmed()),
                  parser.isSet(rollbackOption));
}
