// The desktop update client: where it finds the server, and the prompts of
// a check answered the way a user would (decline, Escape, start).

#include "netenginefiletransmitter.h"
#include "systemutils.h"
#include "updateclientgui.h"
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

private:
    SystemUtils utils;
    QTemporaryDir work;
    UpdateServerBase *server = nullptr;
    int port = 0;
    QStringList questions;
    QList<int> answers;
    QStringList errors;
};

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
    // script that leaves a marker beside itself when it runs.
    const QString dir = work.filePath(QStringLiteral("server"));
    QDir().mkpath(dir);
    port = freePort();
    QVERIFY(writeConfig(dir + QStringLiteral("/config.xml"), QStringLiteral("upd"), port, dir + QStringLiteral("/data")));
    server = new UpdateServerBase;
    server->setConfigFilePath(dir + QStringLiteral("/config.xml"));
    QVERIFY(server->start());
    const QString script = work.filePath(QStringLiteral("setup update.sh"));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/installed\"\n");
    f.close();
    NetEngine *publisher = connectClient(QStringLiteral("pub"), QStringLiteral("upd"), port);
    QVERIFY(publisher);
    NetEngineFileTransmitter sender(new UpdateInfo{QStringLiteral("Склад"), QStringLiteral("dbviewer"),
                                                   QStringLiteral("Win"), QStringLiteral("x64"),
                                                   QStringLiteral("3.0.0.0"), script});
    sender.setWaitConfirmation();
    sender.setPublisherKey(publisherKey());
    QVERIFY(sender.send(publisher, QStringLiteral("pub"), QStringLiteral("upd")));
    closeClient(publisher);
    QTRY_VERIFY_WITH_TIMEOUT(!server->getSettings()->products.products.isEmpty(), 20000);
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
    // Each download lands in a fresh private directory "zvupdate-*" of the
    // temporary directory; the script leaves its marker there.
    const auto markers = [] {
        QStringList found;
        const QDir temp(QDir::tempPath());
        for (const QString &d : temp.entryList({QStringLiteral("zvupdate-*")}, QDir::Dirs))
            if (QFileInfo::exists(temp.filePath(d + QStringLiteral("/installed"))))
                found.append(temp.filePath(d + QStringLiteral("/installed")));
        return found;
    };
    for (const QString &m : markers())
        QFile::remove(m);

    UpdateClientGui gui(QStringLiteral("upd"), QStringLiteral("127.0.0.1"), port, false);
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
    UpdateClientGui gui(QStringLiteral("upd"), QStringLiteral("127.0.0.1"), nobody, false);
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
    UpdateClientGui gui(QStringLiteral("upd"), QStringLiteral("127.0.0.1"), serverUp ? port : freePort(), false);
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

QTEST_GUILESS_MAIN(UpdateClientGuiTest)
#include "tst_updateclientgui.moc"
