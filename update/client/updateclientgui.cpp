/*
 * Runs an update check from finding the server to starting the downloaded package. A static entry
 * point works out the server's name, address, port and security, replaces the one shared instance
 * and starts it. From there the client's signals drive everything: progress, a question that may
 * lead to a download, and a finished signal with or without a package. A package is verified
 * against the build asked for and the trusted keys before the user is asked to install it. Each
 * way a check ends here releases the client and clears inProgress.
 */
#include "updateclientgui.h"

#include "log.h"
#include "objecthelper.h"
#include "optionvalues.h"
#include "systemutils.h"
#include "updateclientbase.h"
#include "updatepackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString ru(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

UpdateClientGui *UpdateClientHelper::module = nullptr;

bool UpdateClientHelper::check(const QString &organization, const QString &application, const QString &component,
                               const QString &version, bool waitDialog)
{
    // The old instance takes its client with it. The pointer is cleared at once so that an early
    // return below leaves inst() null and not dangling.
    delete module;
    module = nullptr;

    // Without an objectHelper this gives a null QVariant, which the isNull tests below treat as
    // "not set".
    auto option = [](const char *name) {
        return objectHelper ? objectHelper->getOptionValue(ru(name), QVariant()) : QVariant();
    };
    QSettings machine(QSettings::NativeFormat, QSettings::SystemScope, organization, application);

    QString serverName = QStringLiteral("server_name");
    const QVariant nameOption = option("ИмяСервераОбновлений");
    if (!nameOption.isNull())
        serverName = nameOption.toString();

    // An option that is not null wins even when its text is empty: the machine-wide setting is
    // then not read, and the isEmpty test below ends the check.
    QString address;
    const QVariant addressOption = option("АдресСервераОбновлений");
    if (!addressOption.isNull())
        address = addressOption.toString();
    else
        address = machine.value(QStringLiteral("system/updateserveraddr")).toString();

    // A port outside 1-65535 (a text that is no number among them) ends the
    // check before anything connects, with the option or setting named.
    int port = 24024;
    // ok decides only whether a line is logged. What stops the check is the port < 1 test further
    // down, so a refused value has to come back below 1.
    const auto portOf = [](const QVariant &value, const char *source) {
        bool ok = false;
        const int taken = zvoptionvalues::port(value, 1, &ok);
        if (!ok)
            ZV_LOG(Log::ErrorMessages) << qPrintable(QStringLiteral("UpdateClientHelper::") + QString::fromUtf8(source))
                                       << "is no port from 1 to 65535, no update check:" << value.toString();
        return taken;
    };
    const QVariant portOption = option("ПортСервераОбновлений");
    if (!portOption.isNull()) {
        port = portOf(portOption, "Option ПортСервераОбновлений");
    } else {
        // An absent setting yields an invalid QVariant and leaves the port at 24024.
        const QVariant setting = machine.value(QStringLiteral("system/updateserverport"));
        if (setting.isValid())
            port = portOf(setting, "Setting system/updateserverport");
    }

    bool secure = false;
    const QVariant secureOption = option("ИспользоватьЗащищенноеСоединение");
    if (!secureOption.isNull())
        secure = secureOption.toBool();

    // Nothing has been created up to here, so a false return means that inst() is null.
    if (serverName.isEmpty() || address.isEmpty() || port < 1)
        return false;
    module = new UpdateClientGui(serverName, address, port, secure, nullptr);
    // checkForUpdates reports progress before it returns, so the dialog choice must be made first.
    // The keys are read when a download has finished.
    module->setCheckWaitDialog(waitDialog);
    module->setTrustedKeys(UpdatePackage::trustedKeys(organization, application));
    module->checkForUpdates(application, component, QStringLiteral("Win"), QStringLiteral("x64"), version);
    // True says that the check was started, not that an update exists; the outcome arrives later
    // through the slots.
    return true;
}

UpdateClientGui::UpdateClientGui(const QString &serverName, const QString &serverAddress, int serverPort,
                                 bool secure, QObject *parent)
    : QObject(parent), serverName(serverName), serverAddress(serverAddress), serverPort(serverPort), secure(secure)
{
}

UpdateClientGui::~UpdateClientGui()
{
    // The client is created without a QObject parent, so nothing else here would free it.
    delete client;
}

void UpdateClientGui::checkForUpdates(const QString &product, const QString &component, const QString &platform,
                                      const QString &architecture, const QString &version)
{
    inProgress = true;
    downloading = false;
    // Filled by position. The version stays empty because it is known only once the server has
    // made an offer; onUpdateFinished adds it to a copy.
    requested = UpdateInfo{product, component, platform, architecture, QString(), QString(), QString()};
    installedVersion = version;
    // A repeated call drops the earlier client, and its connections go with it, so a late answer
    // to the old request cannot reach the slots.
    delete client;
    client = new UpdateClientBase(serverName, serverAddress, serverPort, secure, nullptr);
    // A server that is not there costs a moment, not the engine's five
    // attempts.
    client->setQuickLimits(connectTimeoutMs, answerTimeoutMs);
    // Connected before the request goes out, so a signal sent during the call below is not lost.
    connect(client, &UpdateClientBase::updateFinished, this, &UpdateClientGui::onUpdateFinished);
    connect(client, &UpdateClientBase::updateProgress, this, &UpdateClientGui::onUpdateProgress);
    connect(client, &UpdateClientBase::questionMessage, this, &UpdateClientGui::onQuestionMessage);
    connect(client, &UpdateClientBase::informationMessage, this, &UpdateClientGui::onInformationMessage);
    // What the user waits for is said from the first moment on.
    onUpdateProgress(ru("Проверка наличия обновлений..."), true);
    client->checkForUpdates(product, component, platform, architecture, version);
}

// Called from slots that the client's own signals run: deleting the sender there could destroy an
// object still on the call stack, hence disconnect first and deleteLater. A second call finds a
// null pointer and does nothing.
void UpdateClientGui::releaseClient()
{
    if (!client)
        return;
    client->disconnect(this);
    client->deleteLater();
    client = nullptr;
}

void UpdateClientGui::onUpdateProgress(QString _text, bool _show)
{
    if (!systemUtils)
        return;
    // A quiet check neither shows a wait dialog nor hides one the program
    // shows meanwhile; the download the user asked for shows its own.
    if (!checkWaitDialog && !downloading)
        return;
    if (_show) {
        systemUtils->showWaitDialog(false, false);
        systemUtils->setupWaitDialogProgress(_text, 1);
    } else {
        systemUtils->hideWaitDialog(QString(), true);
    }
}

void UpdateClientGui::onInformationMessage(QString _text)
{
    if (systemUtils)
        systemUtils->showInformationMessage(QString(), _text, QString(), QString(), 0);
}

void UpdateClientGui::onQuestionMessage(QString _message, QString _title, QString _buttonYes, QString _buttonNo,
                                        int _code)
{
    // The answer is the index of the pressed button: 0 is yes, 1 is no. Starting with 1 makes a
    // missing systemUtils or a code other than 1 count as declined.
    int answer = 1;
    if (_code == 1 && systemUtils)
        answer = systemUtils->showQuestionMessage(_message, QString(), QString(), _title, {_buttonYes, _buttonNo}, 0,
                                                  4, true);
    if (_code == 1 && answer == 0 && client) {
        // Set before the command is sent so that a quiet check shows the download's progress from
        // its first signal. The return keeps the client and inProgress for onUpdateFinished.
        downloading = true;
        client->sendLoadUpdateCommand();
        return;
    }
    inProgress = false;
    updateResult = 1;
    releaseClient();
}

void UpdateClientGui::onUpdateFinished(UpdateInfo *_updateInfo)
{
    // No package came. An error is only logged, with no message box, and updateResult keeps its
    // value, which is -1 for a new instance.
    if (!_updateInfo) {
        if (client && client->hasError())
            ZV_LOG(Log::Messages) << "UpdateClientGui::No update check:" << client->getErrorText();
        releaseClient();
        inProgress = false;
        return;
    }
    updateResult = 1;
    // Whatever server offered it and whatever digest that server gave, the
    // package is installed only when a trusted publisher signed this very
    // build, and an older one than the program's own only when he signed
    // it as a roll-back for this version; anything else is removed
    // unstarted.
    UpdateInfo identity = requested;
    // The offered version lives in the client, so it must be read before releaseClient.
    identity.version = client ? client->getOfferedVersion() : QString();
    const UpdatePackage::Check check =
        UpdatePackage::verify(_updateInfo->filePath, identity, trustedKeys, installedVersion);
    if (check != UpdatePackage::Check::Valid) {
        const QString text = UpdatePackage::refusalText(check);
        ZV_LOG(Log::ErrorMessages) << "UpdateClientGui::" << text << _updateInfo->filePath;
        const QFileInfo fi(_updateInfo->filePath);
        QFile::remove(fi.absoluteFilePath());
        // The prefix is the one openTarget gives its own directories, so a package lying elsewhere
        // loses only its file. rmdir takes an empty directory only, hence the file goes first.
        if (fi.absoluteDir().dirName().startsWith(QLatin1String("zvupdate-")))
            QDir().rmdir(fi.absolutePath());
        if (systemUtils)
            systemUtils->showErrorMessage(text, QString(), QString(), ru("Обновление отклонено"), 0, 3);
        // This slot owns the info it is handed: both paths with a package delete it, after the
        // last use of filePath.
        delete _updateInfo;
        releaseClient();
        inProgress = false;
        return;
    }
    int answer = 1;
    if (systemUtils)
        answer = systemUtils->showQuestionMessage(ru("Выполнить обновление?"), QString(), QString(),
                                                  ru("Файл обновления загружен"),
                                                  {ru("Обновить#default"), ru("Отмена#escape")}, 0, 4, true);
    if (answer == 0) {
        const QFileInfo fi(_updateInfo->filePath);
        // updateResult turns from 1 to 0 only when the installer has been started. exit() merely
        // tells the event loop to end, so the cleanup below still runs.
        if (startProcessDetached(fi.absoluteFilePath(), fi.absolutePath())) {
            updateResult = 0;
            QCoreApplication::exit(0);
        } else if (systemUtils) {
            systemUtils->showErrorMessage(ru("Ошибка запуска файла обновления"), ru("Ошибка запуска файла обновления"),
                                          QString(), QString(), 0, 3);
        }
    }
    delete _updateInfo;
    releaseClient();
    inProgress = false;
}

bool UpdateClientGui::startProcessDetached(const QString &program, const QString &workingDirectory)
{
    ZV_LOG(Log::Messages) << QStringLiteral("startProcessDetached(%1, %2)").arg(program, workingDirectory);
    // A .deb is data for dpkg and cannot be run itself. True means here that pkexec was started,
    // not that dpkg succeeded.
    if (program.endsWith(QLatin1String(".deb"), Qt::CaseInsensitive)) {
        qint64 pid = 0;
        const bool ok = startDetachedUacPrompt(QStringLiteral("dpkg"), {QStringLiteral("-i"), program},
                                               workingDirectory, &pid);
        ZV_LOG(Log::Messages) << QStringLiteral("startDetachedUacPrompt success=%1").arg(ok ? 1 : 0);
        return ok;
    }
    // The downloaded file has no execute bit yet.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    ZV_LOG(Log::Messages) << "CreateProcess...";
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(workingDirectory);
    // The started program outlives this one, so it does not inherit this one's standard streams.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (process.startDetached(&pid)) {
        ZV_LOG(Log::Messages) << "CreateProcess(success)";
        return true;
    }
    ZV_LOG(Log::Messages) << QStringLiteral("CreateProcess(not success) lastError = %1").arg(int(process.error()));
    // Every failed direct start comes here, whatever error() reports.
    const bool ok = startDetachedUacPrompt(program, {}, workingDirectory, &pid);
    ZV_LOG(Log::Messages) << QStringLiteral("startDetachedUacPrompt success=%1").arg(ok ? 1 : 0);
    return ok;
}

bool UpdateClientGui::startDetachedUacPrompt(const QString &program, const QStringList &arguments,
                                             const QString &workingDirectory, qint64 *pid)
{
    // The system's elevation prompt; without pkexec there is none.
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty())
        return false;
    // pkexec expects the program first and its arguments after it, as in "pkexec dpkg -i
    // /tmp/a.deb".
    QStringList args{program};
    args.append(arguments);
    return QProcess::startDetached(pkexec, args, workingDirectory, pid);
}
