// The desktop update client: where it finds the server, the prompts of a
// check answered the way a user would (decline, Escape, start), and the
// packages it refuses to install: whatever the server offers and whatever
// digest it gives, only a package signed with a trusted key is started.

#include "netenginefiletransmitter.h"
#include "systemutils.h"
#include "updateclientgui.h"
#include "updatepackage.h"
#include "updateserverbase.h"
#include "updatetestutil.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

using namespace zvupdatetest;

class UpdateClientGuiTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void serverFromMachineSettings_data();
    void serverFromMachineSettings();
    void promptsOfACheck_data();
    void promptsOfACheck();
    void noServerEndsTheCheck();
    void quietCheckShowsOnlyTheDownload_data();
    void quietCheckShowsOnlyTheDownload();
    void plantedPackageRefused_data();
    void plantedPackageRefused();
    void helperTrustsOnlyPinnedKeys_data();
    void helperTrustsOnlyPinnedKeys();
    void rollBackOffer_data();
    void rollBackOffer();

private:
    bool upload(const QString &component, const QString &path);
    QStringList receiveDirs() const;
    QStringList markers() const;

    SystemUtils utils;
    QTemporaryDir work;
    UpdateServerBase *server = nullptr;
    int port = 0;
    QStringList questions;
    QList<int> answers;
    QStringList errors;
    // The publisher's key pair and one nobody trusts.
    QByteArray privatePem;
    QByteArray publicPem;
    QByteArray trustedKey;
    QByteArray foreignPrivatePem;
};

namespace {
const char refusedUnsigned[] = "Обновление не установлено: пакет обновления не подписан";
const char refusedSignature[] =
    "Обновление не установлено: подпись пакета обновления не подтверждена ключом издателя";
const char refusedNoKey[] =
    "Обновление не установлено: нет открытого ключа издателя для проверки подписи пакета";
const char refusedRollback[] = "Обновление не установлено: возврат к более ранней версии не разрешён издателем";

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

UpdateInfo buildOf(const QString &component)
{
    return UpdateInfo{QStringLiteral("Склад"), component, QStringLiteral("Win"), QStringLiteral("x64"),
                      QStringLiteral("3.0.0.0"), QString(), QString()};
}
} // namespace

// Uploads a file as version 3.0.0.0 of the component, the way any
// publisher does (the server announces its digest, whatever it holds).
bool UpdateClientGuiTest::upload(const QString &component, const QString &path)
{
    NetEngine *publisher = connectClient(QStringLiteral("pub"), QStringLiteral("server_name"), port);
    if (!publisher)
        return false;
    UpdateInfo *info = new UpdateInfo(buildOf(component));
    info->filePath = path;
    NetEngineFileTransmitter sender(info);
    sender.setWaitConfirmation();
    sender.setPublisherKey(publisherKey());
    const bool sent = sender.send(publisher, QStringLiteral("pub"), QStringLiteral("server_name"));
    closeClient(publisher);
    return sent;
}

// Each download lands in a fresh private directory "zvupdate-*" of the
// temporary directory; the script leaves its marker there.
QStringList UpdateClientGuiTest::receiveDirs() const
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("zvupdate-*")}, QDir::Dirs);
}

QStringList UpdateClientGuiTest::markers() const
{
    QStringList found;
    const QDir temp(QDir::tempPath());
    for (const QString &d : receiveDirs())
        if (QFileInfo::exists(temp.filePath(d + QStringLiteral("/installed"))))
            found.append(temp.filePath(d + QStringLiteral("/installed")));
    return found;
}

void UpdateClientGuiTest::initTestCase()
{
    QVERIFY(work.isValid());
    QDir().mkpath(work.filePath(QStringLiteral("tmp")));
    qputenv("TMPDIR", QFile::encodeName(work.filePath(QStringLiteral("tmp"))));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, work.filePath(QStringLiteral("machine")));
    // The user's answers, in order; a question beyond them is declined.
    connect(&utils, &SystemUtils::showQuestionMessageInGui, this,
            [this](QString text, int *result, QString, QString, QString title, QStringList buttons) {
                questions.append(title + QLatin1Char('|') + text + QLatin1Char('|') + buttons.join(QLatin1Char(',')));
                *result = answers.isEmpty() ? 1 : answers.takeFirst();
            },
            Qt::DirectConnection);
    connect(&utils, &SystemUtils::showErrorMessageInGui, this,
            [this](QString text) { errors.append(text); }, Qt::DirectConnection);

    // A server holding version 3.0.0.0 of the program: a small shell
    // script that leaves a marker beside itself when it runs, signed by the
    // publisher and uploaded with the publishers' tool. Beside it the
    // packages a planted server could offer, each as version 3.0.0.0 of a
    // component of its own and under the same file name: the script
    // unsigned, signed with a key nobody trusts, the publisher's package of
    // dbviewer offered as another component, and a signed package whose
    // script was changed afterwards. The server announces each one's
    // digest, so every download arrives with its digest right.
    QVERIFY(UpdatePackage::generateKeyPair(&privatePem, &publicPem));
    trustedKey = UpdatePackage::parsePublicKeys(publicPem).value(0);
    QCOMPARE(trustedKey.size(), 32);
    QVERIFY(UpdatePackage::generateKeyPair(&foreignPrivatePem, nullptr));
    const QString dir = work.filePath(QStringLiteral("server"));
    QDir().mkpath(dir);
    port = freePort();
    QVERIFY(writeConfig(dir + QStringLiteral("/config.xml"), QStringLiteral("server_name"), port,
                        dir + QStringLiteral("/data")));
    server = new UpdateServerBase;
    server->setConfigFilePath(dir + QStringLiteral("/config.xml"));
    QVERIFY(server->start());
    const QByteArray script("#!/bin/sh\ntouch \"$(dirname \"$0\")/installed\"\nexit 0\n");
    const QString build = work.filePath(QStringLiteral("build.sh"));
    QVERIFY(writeBytes(build, script));
    auto packageDir = [this](const QString &component) {
        const QString d = work.filePath(QStringLiteral("packages/") + component);
        QDir().mkpath(d);
        return d + QStringLiteral("/setup update.sh");
    };
    const QString keyFile = work.filePath(QStringLiteral("release.pem"));
    const QString publisherKeyFile = work.filePath(QStringLiteral("publisher.key"));
    QVERIFY(writeBytes(keyFile, privatePem));
    QVERIFY(writeBytes(publisherKeyFile, publisherKey().toUtf8() + '\n'));
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral(ZV_UPDATE_PUBLISH),
               {QStringLiteral("--key"), keyFile, QStringLiteral("--product"), QStringLiteral("Склад"),
                QStringLiteral("--component"), QStringLiteral("dbviewer"), QStringLiteral("--platform"),
                QStringLiteral("Win"), QStringLiteral("--architecture"), QStringLiteral("x64"),
                QStringLiteral("--version"), QStringLiteral("3.0.0.0"), build, packageDir(QStringLiteral("dbviewer")),
                QStringLiteral("--upload"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                QString::number(port), QStringLiteral("--publisher-key-file"), publisherKeyFile});
    // The server answers from this thread's event loop.
    QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, 60000);
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);

    QVERIFY(writeBytes(packageDir(QStringLiteral("unsigned")), script));
    QVERIFY(upload(QStringLiteral("unsigned"), packageDir(QStringLiteral("unsigned"))));
    QString error;
    QVERIFY2(UpdatePackage::sign(build, packageDir(QStringLiteral("foreign")), buildOf(QStringLiteral("foreign")),
                                 foreignPrivatePem, &error),
             qPrintable(error));
    QVERIFY(upload(QStringLiteral("foreign"), packageDir(QStringLiteral("foreign"))));
    QVERIFY(upload(QStringLiteral("relabelled"), packageDir(QStringLiteral("dbviewer"))));
    QVERIFY(UpdatePackage::sign(build, packageDir(QStringLiteral("tampered")), buildOf(QStringLiteral("tampered")),
                                privatePem, &error));
    {
        QFile tampered(packageDir(QStringLiteral("tampered")));
        QVERIFY(tampered.open(QIODevice::ReadWrite));
        QVERIFY(tampered.seek(script.indexOf("exit 0")));
        QCOMPARE(tampered.write("exit 1"), qint64(6));
    }
    QVERIFY(upload(QStringLiteral("tampered"), packageDir(QStringLiteral("tampered"))));
    // The publisher's ordinary package of 3.0.0.0, which a server then
    // offers back to installations that are ahead of it (the roll-back
    // offer: current version with the throwdown flag).
    QVERIFY(UpdatePackage::sign(build, packageDir(QStringLiteral("oldbuild")), buildOf(QStringLiteral("oldbuild")),
                                privatePem, &error));
    QVERIFY(upload(QStringLiteral("oldbuild"), packageDir(QStringLiteral("oldbuild"))));
    QTRY_COMPARE_WITH_TIMEOUT(server->getSettings()->products.products.value(0).components.size(), 6, 20000);
    server->setCurrentversion(new UpdateInfo(buildOf(QStringLiteral("oldbuild"))));
    // The publisher's roll-back package of 3.0.0.0 for installations up to
    // 3.5, uploaded with the tool, which makes the server offer it back.
    tool.start(QStringLiteral(ZV_UPDATE_PUBLISH),
               {QStringLiteral("--key"), keyFile, QStringLiteral("--product"), QStringLiteral("Склад"),
                QStringLiteral("--component"), QStringLiteral("rollback"), QStringLiteral("--platform"),
                QStringLiteral("Win"), QStringLiteral("--architecture"), QStringLiteral("x64"),
                QStringLiteral("--version"), QStringLiteral("3.0.0.0"), QStringLiteral("--rollback-until"),
                QStringLiteral("3.5"), build, packageDir(QStringLiteral("rollback")), QStringLiteral("--upload"),
                QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port),
                QStringLiteral("--publisher-key-file"), publisherKeyFile});
    QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, 60000);
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    int offeredBack = 0;
    for (const ProductComponent &c : server->getSettings()->products.products.value(0).components)
        if (c.name == QLatin1String("oldbuild") || c.name == QLatin1String("rollback"))
            offeredBack += c.versions.value(0).throwdown ? 1 : 0;
    QCOMPARE(offeredBack, 2);
}

void UpdateClientGuiTest::cleanupTestCase()
{
    delete server;
}

void UpdateClientGuiTest::serverFromMachineSettings_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("started");
    QTest::addColumn<int>("usedPort");
    QTest::newRow("nothing set") << QString() << QString() << false << 0;
    QTest::newRow("address only: default port") << "127.0.0.1" << QString() << true << 24024;
    QTest::newRow("port not a number") << "127.0.0.1" << "abc" << false << 0;
    QTest::newRow("port 0") << "127.0.0.1" << "0" << false << 0;
    QTest::newRow("both") << "127.0.0.1" << "4711" << true << 4711;
}

void UpdateClientGuiTest::serverFromMachineSettings()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(bool, started);
    QFETCH(int, usedPort);
    {
        QSettings machine(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("ZVTest"),
                          QStringLiteral("Склад"));
        machine.clear();
        if (!address.isEmpty())
            machine.setValue(QStringLiteral("system/updateserveraddr"), address);
        if (!port.isEmpty())
            machine.setValue(QStringLiteral("system/updateserverport"), port);
    }
    // An earlier instance goes in every case.
    UpdateClientHelper::check(QStringLiteral("ZVTest"), QStringLiteral("Склад"), QStringLiteral("dbviewer"),
                              QStringLiteral("9.0"));
    QCOMPARE(UpdateClientHelper::check(QStringLiteral("ZVTest"), QStringLiteral("Склад"), QStringLiteral("dbviewer"),
                                       QStringLiteral("9.0")),
             started);
    UpdateClientGui *gui = UpdateClientHelper::inst();
    QCOMPARE(gui != nullptr, started);
    if (gui) {
        QCOMPARE(gui->getServerName(), QStringLiteral("server_name"));
        QCOMPARE(gui->getServerAddress(), address);
        QCOMPARE(gui->getServerPort(), usedPort);
        QVERIFY(!gui->isSecure());
        QVERIFY(gui->inProgress);
    }
    QSettings(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("ZVTest"), QStringLiteral("Склад")).clear();
    UpdateClientHelper::check(QStringLiteral("ZVTest"), QStringLiteral("Склад"), QStringLiteral("dbviewer"),
                              QStringLiteral("9.0"));
    QVERIFY(!UpdateClientHelper::inst());
}

void UpdateClientGuiTest::promptsOfACheck_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QList<int>>("userAnswers");
    QTest::addColumn<int>("questionCount");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("ran");
    QTest::newRow("up to date") << "3.0.0.0" << QList<int>{} << 0 << -1 << false;
    QTest::newRow("download declined") << "2.9" << QList<int>{1} << 1 << 1 << false;
    QTest::newRow("update declined with Escape") << "2.9" << QList<int>{0, 1} << 2 << 1 << false;
    QTest::newRow("update started") << "2.9" << QList<int>{0, 0} << 2 << 0 << true;
}

void UpdateClientGuiTest::promptsOfACheck()
{
    QFETCH(QString, installed);
    QFETCH(QList<int>, userAnswers);
    QFETCH(int, questionCount);
    QFETCH(int, result);
    QFETCH(bool, ran);
    questions.clear();
    errors.clear();
    answers = userAnswers;
    for (const QString &m : markers())
        QFile::remove(m);

    UpdateClientGui gui(QStringLiteral("server_name"), QStringLiteral("127.0.0.1"), port, false);
    gui.setTrustedKeys({trustedKey});
    gui.checkForUpdates(QStringLiteral("Склад"), QStringLiteral("dbviewer"), QStringLiteral("Win"),
                        QStringLiteral("x64"), installed);
    QVERIFY(gui.inProgress);
    QTRY_VERIFY_WITH_TIMEOUT(!gui.inProgress, 30000);
    QCOMPARE(gui.updateResult, result);
    QCOMPARE(questions.size(), questionCount);
    if (questionCount > 0)
        QCOMPARE(questions.at(0), QString::fromUtf8("Доступна новая версия|Для продукта Склад dbviewer доступна версия "
                                                    "3.0.0.0.\nЗагрузить обновление?|Загрузить,Отмена"));
    if (questionCount > 1)
        QCOMPARE(questions.at(1),
                 QString::fromUtf8("Файл обновления загружен|Выполнить обновление?|Обновить#default,Отмена#escape"));
    if (ran)
        QTRY_VERIFY_WITH_TIMEOUT(!markers().isEmpty(), 10000);
    else
        QVERIFY(markers().isEmpty());
    QVERIFY(errors.isEmpty());
}

// Nobody listens on the port: the check says what it waits for from the
// start, then ends on the refused connection with the one attempt it makes
// (not the engine's five a second apart), without a box and without an
// update; the program then goes on.
void UpdateClientGuiTest::noServerEndsTheCheck()
{
    questions.clear();
    errors.clear();
    QStringList progress;
    const QMetaObject::Connection watch = connect(
        &utils, &SystemUtils::setupWaitDialogProgressInGui, this,
        [&progress](QString text) { progress.append(text); }, Qt::DirectConnection);
    const int nobody = freePort();
    UpdateClientGui gui(QStringLiteral("server_name"), QStringLiteral("127.0.0.1"), nobody, false);
    gui.checkForUpdates(QStringLiteral("Склад"), QStringLiteral("dbviewer"), QStringLiteral("Win"),
                        QStringLiteral("x64"), QStringLiteral("2.9"));
    QVERIFY(gui.inProgress);
    QCOMPARE(progress.value(0), QString::fromUtf8("Проверка наличия обновлений..."));
    QTRY_VERIFY_WITH_TIMEOUT(!gui.inProgress, 10000);
    QCOMPARE(gui.updateResult, -1);
    QVERIFY(questions.isEmpty());
    QVERIFY(errors.isEmpty());
    disconnect(watch);
}

void UpdateClientGuiTest::quietCheckShowsOnlyTheDownload_data()
{
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QList<int>>("userAnswers");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("questionCount");
    QTest::addColumn<int>("result");
    const QString download = QString::fromUtf8("Загрузка обновления...");
    QTest::newRow("nobody listens") << false << "2.9" << QList<int>{} << QStringList() << 0 << -1;
    QTest::newRow("up to date") << true << "3.0.0.0" << QList<int>{} << QStringList() << 0 << -1;
    QTest::newRow("download declined") << true << "2.9" << QList<int>{1} << QStringList() << 1 << 1;
    QTest::newRow("downloaded, update declined") << true << "2.9" << QList<int>{0, 1} << QStringList{download} << 2
                                                 << 1;
}

// The check the program makes once its main window is up: no wait dialog
// is shown or taken down (the user may be waiting on one of his own) until
// he asks for the download, whose progress shows as before; the questions
// and the answer are those of the check with the dialog.
void UpdateClientGuiTest::quietCheckShowsOnlyTheDownload()
{
    QFETCH(bool, serverUp);
    QFETCH(QString, installed);
    QFETCH(QList<int>, userAnswers);
    QFETCH(QStringList, shown);
    QFETCH(int, questionCount);
    QFETCH(int, result);
    questions.clear();
    errors.clear();
    answers = userAnswers;
    QStringList progress;
    int shows = 0;
    int hides = 0;
    const QMetaObject::Connection watchText = connect(
        &utils, &SystemUtils::setupWaitDialogProgressInGui, this,
        [&progress](QString text) { progress.append(text); }, Qt::DirectConnection);
    const QMetaObject::Connection watchShow = connect(
        &utils, &SystemUtils::showWaitDialogInGui, this, [&shows] { ++shows; }, Qt::DirectConnection);
    const QMetaObject::Connection watchHide = connect(
        &utils, &SystemUtils::hideWaitDialogInGui, this, [&hides] { ++hides; }, Qt::DirectConnection);
    UpdateClientGui gui(QStringLiteral("server_name"), QStringLiteral("127.0.0.1"), serverUp ? port : freePort(),
                        false);
    gui.setTrustedKeys({trustedKey});
    gui.setCheckWaitDialog(false);
    gui.checkForUpdates(QStringLiteral("Склад"), QStringLiteral("dbviewer"), QStringLiteral("Win"),
                        QStringLiteral("x64"), installed);
    QVERIFY(gui.inProgress);
    QTRY_VERIFY_WITH_TIMEOUT(!gui.inProgress, 30000);
    disconnect(watchText);
    disconnect(watchShow);
    disconnect(watchHide);
    QCOMPARE(gui.updateResult, result);
    QCOMPARE(questions.size(), questionCount);
    QCOMPARE(progress, shown);
    QCOMPARE(shows, shown.size());
    // The download's dialog is taken down when it ends, nothing else.
    QCOMPARE(hides > 0, !shown.isEmpty());
    QVERIFY(errors.isEmpty());
}

void UpdateClientGuiTest::plantedPackageRefused_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<bool>("keyTrusted");
    QTest::addColumn<QString>("message");
    QTest::newRow("unsigned") << "unsigned" << true << ru(refusedUnsigned);
    QTest::newRow("signed with a key not trusted") << "foreign" << true << ru(refusedSignature);
    QTest::newRow("signed for another component") << "relabelled" << true << ru(refusedSignature);
    QTest::newRow("changed after signing") << "tampered" << true << ru(refusedSignature);
    QTest::newRow("validly signed, no key trusted") << "dbviewer" << false << ru(refusedNoKey);
}

// A server offers a newer version whose package arrives with the digest it
// announced, and the user agrees to both questions: the package without a
// valid signature of a trusted key is not started, the question whether
// to update is never asked, the message says why, and nothing of the
// download is left.
void UpdateClientGuiTest::plantedPackageRefused()
{
    QFETCH(QString, component);
    QFETCH(bool, keyTrusted);
    QFETCH(QString, message);
    questions.clear();
    errors.clear();
    answers = {0, 0};
    for (const QString &m : markers())
        QFile::remove(m);
    const QStringList before = receiveDirs();
    UpdateClientGui gui(QStringLiteral("server_name"), QStringLiteral("127.0.0.1"), port, false);
    if (keyTrusted)
        gui.setTrustedKeys({trustedKey});
    gui.checkForUpdates(QStringLiteral("Склад"), component, QStringLiteral("Win"), QStringLiteral("x64"),
                        QStringLiteral("2.9"));
    QTRY_VERIFY_WITH_TIMEOUT(!gui.inProgress, 30000);
    QCOMPARE(questions.size(), 1);
    QVERIFY(questions.at(0).endsWith(ru("Загрузить обновление?|Загрузить,Отмена")));
    QCOMPARE(errors, QStringList{message});
    QCOMPARE(gui.updateResult, 1);
    QCOMPARE(receiveDirs(), before);
    QVERIFY(markers().isEmpty());
}

void UpdateClientGuiTest::helperTrustsOnlyPinnedKeys_data()
{
    QTest::addColumn<QString>("pinned");
    QTest::addColumn<int>("questionCount");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing pinned") << "" << 1 << ru(refusedNoKey);
    QTest::newRow("the publisher's key pinned") << "publisher" << 2 << QString();
    QTest::newRow("another key pinned") << "other" << 1 << ru(refusedSignature);
}

// The program's own check: the server and the trusted keys come from the
// machine-wide settings (and the key file beside the program, which the
// test program has not). The download is taken, the update declined.
void UpdateClientGuiTest::helperTrustsOnlyPinnedKeys()
{
    QFETCH(QString, pinned);
    QFETCH(int, questionCount);
    QFETCH(QString, message);
    QVERIFY(!QFileInfo::exists(UpdatePackage::installedKeyFile()));
    questions.clear();
    errors.clear();
    answers = {0, 1};
    {
        QSettings machine(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("ZVTest"),
                          QStringLiteral("Склад"));
        machine.clear();
        machine.setValue(QStringLiteral("system/updateserveraddr"), QStringLiteral("127.0.0.1"));
        machine.setValue(QStringLiteral("system/updateserverport"), QString::number(port));
        QByteArray other;
        QVERIFY(UpdatePackage::generateKeyPair(nullptr, &other));
        const QByteArray pem = pinned == QLatin1String("publisher") ? publicPem : other;
        // The DER line of the PEM text, as an administrator copies it.
        if (!pinned.isEmpty())
            machine.setValue(QStringLiteral("system/updatepublickey"),
                             QString::fromLatin1(pem.split('\n').value(1)));
    }
    QVERIFY(UpdateClientHelper::check(QStringLiteral("ZVTest"), QStringLiteral("Склад"), QStringLiteral("dbviewer"),
                                      QStringLiteral("2.9")));
    UpdateClientGui *gui = UpdateClientHelper::inst();
    QVERIFY(gui);
    QTRY_VERIFY_WITH_TIMEOUT(!gui->inProgress, 30000);
    QSettings(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("ZVTest"), QStringLiteral("Склад")).clear();
    QCOMPARE(questions.size(), questionCount);
    if (questionCount > 1)
        QVERIFY(questions.at(1).startsWith(ru("Файл обновления загружен|Выполнить обновление?")));
    QCOMPARE(errors, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(gui->updateResult, 1);
}

void UpdateClientGuiTest::rollBackOffer_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<int>("questionCount");
    QTest::addColumn<QString>("message");
    QTest::newRow("an old build offered back") << "oldbuild" << "3.5" << 1 << ru(refusedRollback);
    QTest::newRow("the publisher's roll-back") << "rollback" << "3.5" << 2 << QString();
    QTest::newRow("a roll-back past its ceiling") << "rollback" << "3.5.0.1" << 1 << ru(refusedRollback);
    QTest::newRow("the roll-back package as an upgrade") << "rollback" << "2.9" << 2 << QString();
}

// A server offers 3.0.0.0 back (the throwdown flag) to an installation of
// a newer version, and the user agrees to the download. A build the
// publisher signed as an ordinary release is not installed over a newer
// version: the refusal says why, "Выполнить обновление?" is never asked
// and nothing of the download is left. A roll-back package is installed
// over versions up to its ceiling; the update is declined here.
void UpdateClientGuiTest::rollBackOffer()
{
    QFETCH(QString, component);
    QFETCH(QString, installed);
    QFETCH(int, questionCount);
    QFETCH(QString, message);
    questions.clear();
    errors.clear();
    answers = {0, 1};
    const QStringList before = receiveDirs();
    UpdateClientGui gui(QStringLiteral("server_name"), QStringLiteral("127.0.0.1"), port, false);
    gui.setTrustedKeys({trustedKey});
    gui.checkForUpdates(QStringLiteral("Склад"), component, QStringLiteral("Win"), QStringLiteral("x64"), installed);
    QTRY_VERIFY_WITH_TIMEOUT(!gui.inProgress, 30000);
    QCOMPARE(questions.size(), questionCount);
    QVERIFY(questions.at(0).contains(ru("доступна версия 3.0.0.0")));
    if (questionCount > 1)
        QVERIFY(questions.at(1).startsWith(ru("Файл обновления загружен|Выполнить обновление?")));
    else
        QCOMPARE(receiveDirs(), before);
    QCOMPARE(errors, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(gui.updateResult, 1);
    QVERIFY(markers().isEmpty());
}

QTEST_GUILESS_MAIN(UpdateClientGuiTest)
#include "tst_updateclientgui.moc"
