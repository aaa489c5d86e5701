#pragma once

#include "zvupdateclient_global.h"
#include "netenginefiletransmitter.h"

#include <QObject>
#include <QString>

class UpdateClientBase;

// The desktop program's update check: drives an UpdateClientBase and
// answers its signals with the system's message boxes and wait dialog.
class ZVUPDATECLIENT_EXPORT UpdateClientGui : public QObject
{
    Q_OBJECT

public:
    UpdateClientGui(const QString &serverName, const QString &serverAddress, int serverPort, bool secure,
                    QObject *parent = nullptr);
    ~UpdateClientGui() override;

    void checkForUpdates(const QString &product, const QString &component, const QString &platform,
                         const QString &architecture, const QString &version);

    // Without it, the question whether there is an update is asked with no
    // wait dialog: the program goes on meanwhile and only an offered update
    // (its questions, its download's progress) is shown. On by default.
    void setCheckWaitDialog(bool shown) { checkWaitDialog = shown; }
    // The publishers' public keys (Ed25519, 32 raw bytes each) a downloaded
    // package must be signed with (UpdatePackage): without one nothing is
    // installed. UpdateClientHelper::check gives those installed with the
    // program and pinned by the administrator.
    void setTrustedKeys(const QList<QByteArray> &keys) { trustedKeys = keys; }

    bool inProgress = false;
    int updateResult = -1;
    // The server accepts the connection within the first limit and answers
    // the list of updates within the second, or the check ends without an
    // update (a download then has the client's general wait per block).
    static constexpr int connectTimeoutMs = 3000;
    static constexpr int answerTimeoutMs = 15000;

    QString getServerName() const { return serverName; }
    QString getServerAddress() const { return serverAddress; }
    int getServerPort() const { return serverPort; }
    bool isSecure() const { return secure; }
    UpdateClientBase *getClient() const { return client; }

    // Starts the program detached in the directory; a start refused for
    // want of rights is retried through pkexec when it is installed. A
    // ".deb" build is installed with "pkexec dpkg -i".
    static bool startProcessDetached(const QString &program, const QString &workingDirectory);

public slots:
    void onUpdateFinished(UpdateInfo *_updateInfo);
    void onUpdateProgress(QString _text, bool _show);
    void onQuestionMessage(QString _message, QString _title, QString _buttonYes, QString _buttonNo, int _code);
    void onInformationMessage(QString _text);

private:
    void releaseClient();
    static bool startDetachedUacPrompt(const QString &program, const QStringList &arguments,
                                       const QString &workingDirectory, qint64 *pid);

    QString serverName;
    QString serverAddress;
    int serverPort = 0;
    bool secure = false;
    UpdateClientBase *client = nullptr;
    QList<QByteArray> trustedKeys;
    // The build asked for: what the package's signature must name.
    UpdateInfo requested;
    // The version installed now: an older package must be signed as a
    // roll-back for it.
    QString installedVersion;
    bool checkWaitDialog = true;
    bool downloading = false;
};

// Finds the update server and starts the one check of the process; false
// when no server is named (nothing is started). With waitDialog false the
// check runs without the wait dialog (UpdateClientGui::setCheckWaitDialog).
class ZVUPDATECLIENT_EXPORT UpdateClientHelper
{
public:
    static bool check(const QString &organization, const QString &application, const QString &component,
                      const QString &version, bool waitDialog = true);
    static UpdateClientGui *inst() { return module; }

private:
    UpdateClientHelper() = default;
    static UpdateClientGui *module;
};
