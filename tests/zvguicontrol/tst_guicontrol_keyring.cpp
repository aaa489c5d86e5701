// The passwords of the user's own project list: in the Secret Service when
// one answers (a private D-Bus session with an unlocked keyring), never in
// the file; without one, not kept at all and the log says so.
#include "baseguicontroller.h"
#include "credentialstore.h"

#include "log.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <vector>

namespace {

const QString service = QStringLiteral("ZV project list");

// Asks the separate secret-tool program, so the check does not lean on the controller's own
// reading code. An absent entry gives an empty string, and so does a tool that fails to run;
// trimming also drops blanks at either end of a password.
QString lookup(const QString &projectName)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("lookup"), QStringLiteral("server"), service, QStringLiteral("user"), projectName});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// An empty string means that the project is in the file with an empty or absent password element;
// the two bracketed markers keep an unreadable file or a missing project from passing as that.
QString passwordElement(const QString &path, const QString &projectName)
{
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return QStringLiteral("<unreadable>");
    for (QDomElement project = document.documentElement().firstChildElement(QStringLiteral("Project"));
         !project.isNull(); project = project.nextSiblingElement(QStringLiteral("Project"))) {
        if (project.firstChildElement(QStringLiteral("projectName")).text() == projectName)
            return project.firstChildElement(QStringLiteral("password")).text();
    }
    return QStringLiteral("<missing>");
}

} // namespace

// The slots run in declaration order and build on each other: the first writes the file and the
// secret, the second reads them back, the last removes the secret.
class TestKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passwordGoesToTheStoreNotTheFile();
    void readBackFromTheStore();
    void emptyPasswordRemovesTheStoredOne();

private:
    BaseGuiController *controller = nullptr;
    QTemporaryDir dir;
};

void TestKeyring::initTestCase()
{
    // main() sets "none" when one of the two tools is missing; a skip here skips the other slots
    // too.
    if (qEnvironmentVariable("ZV_UNDER_KEYRING") == QLatin1String("none"))
        QSKIP("dbus-run-session or gnome-keyring-daemon is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty())
        QSKIP("secret-tool (libsecret-tools) is not installed");
    zvtest::installLogCapture();
    // As the program does: the store's bus connection made on its own
    // thread before the first read, which must then go through it (a
    // second call is a no-op).
    zvcredentials::prepareStore();
    zvcredentials::prepareStore();
    controller = new BaseGuiController(QStringLiteral("1.2.0"), QStringLiteral("7"), QStringLiteral("ZVTest"),
                                       QStringLiteral("zvkeyringtest"), QStringLiteral("s_content_meta"));
    logLevel = 0x000f0000;
}

void TestKeyring::passwordGoesToTheStoreNotTheFile()
{
    ProjectSettings entry = BaseGuiController::getDefaultProjectSettings();
    entry.projectName = QStringLiteral("Склад-ключ");
    entry.password = QStringLiteral("s3cret-пароль");
    const QString path = dir.filePath(QStringLiteral("zvprojects.user.xml"));
    QVERIFY(controller->createNewProjectsFile({entry}, path, entry.projectName));
    QCOMPARE(passwordElement(path, entry.projectName), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes for the ASCII part of "s3cret-пароль", which does not depend on how
    // the Cyrillic part is encoded, so a copy outside the password element is found as well.
    QVERIFY(!file.readAll().contains("s3cret"));
    QCOMPARE(lookup(entry.projectName), entry.password);
}

void TestKeyring::readBackFromTheStore()
{
    const QString path = dir.filePath(QStringLiteral("zvprojects.user.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    QList<ProjectSettings> list;
    BaseGuiController::fillProjectsSettingsFromXml(document, list);
    QCOMPARE(list.size(), 1);
    // The slot before showed that the file holds no password, so this value comes from the store.
    QCOMPARE(list.first().password, QStringLiteral("s3cret-пароль"));
}

void TestKeyring::emptyPasswordRemovesTheStoredOne()
{
    QVERIFY(BaseGuiController::storePassword(QStringLiteral("Склад-ключ"), QString()));
    QCOMPARE(lookup(QStringLiteral("Склад-ключ")), QString());
    QCOMPARE(BaseGuiController::readStoredPassword(QStringLiteral("Склад-ключ")), QString());
}

// Runs itself again inside a private D-Bus session with an unlocked keyring.
int main(int argc, char **argv)
{
    const bool haveTools = !QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty();
    if (!haveTools)
        qputenv("ZV_UNDER_KEYRING", "none");
    // A set variable ends the cycle: the program goes on to the tests instead of starting the
    // script. The script has to set it, or each new run would start the script again.
    if (!qEnvironmentVariableIsSet("ZV_UNDER_KEYRING")) {
        static QByteArray script = QByteArray(ZV_TEST_SOURCE_DIR) + "/run-with-keyring.sh";
        // For a call "tst -v2" the list is /bin/sh, the script, tst, -v2 and the closing null
        // pointer that execv needs, so the script gets the program as $1 and its options after it.
        std::vector<char *> args{const_cast<char *>("/bin/sh"), script.data()};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        // On success execv does not return, since the process image is replaced; the lines below
        // it run only when it failed.
        execv("/bin/sh", args.data());
        perror("execv /bin/sh");
        return 2;
    }
    QApplication app(argc, argv);
    TestKeyring test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guicontrol_keyring.moc"
