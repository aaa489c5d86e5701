#pragma once

#include "zvupdate_global.h"
#include "netenginefiletransmitter.h"

#include <QObject>
#include <QString>

class Command;
class NetEngine;
class QTimer;

// One update check of one component against one update server: asks for
// the current version, offers the download by signal and receives the build
// into the temporary directory. Shows nothing itself.
class ZVUPDATE_EXPORT UpdateClientBase : public QObject
{
    Q_OBJECT

public:
    UpdateClientBase(const QString &serverName, const QString &serverAddress, int serverPort, bool secure,
                     QObject *parent = nullptr);
    ~UpdateClientBase() override;

    void checkForUpdates(const QString &product, const QString &component, const QString &platform,
                         const QString &architecture, const QString &currentVersion);
    void sendLoadUpdateCommand();
    void setWaitTimeout(int seconds);
    // A check that must not keep anybody waiting (the desktop program's at
    // start-up): one connection attempt that the server must accept within
    // connectMs, and an answer to the list of updates within answerMs;
    // otherwise the check fails at once. Without it the engine makes its
    // five attempts a second apart and every answer has the general wait.
    void setQuickLimits(int connectMs, int answerMs);
    bool hasError() const { return errorFlag; }
    QString getErrorText() const { return errorText; }
    QString getClientName() const { return clientName; }
    // The version the server offered (and a download asks for).
    QString getOfferedVersion() const { return offeredVersion; }

    // Whether the offered version is to be downloaded over the current one.
    static bool isOffered(const QString &offered, const QString &current, const QString &throwDown);
    // Whether a build may be fetched over this link: the digest it is
    // checked against comes from the server, so only a TLS link, or one to
    // this machine's loopback, vouches for it.
    static bool isTrustedLink(const QString &serverAddress, bool secure);

signals:
    void updateFinished(UpdateInfo *_updateInfo);
    void updateProgress(QString _text, bool _show);
    void questionMessage(QString _message, QString _title, QString _buttonYes, QString _buttonNo, int _code);
    void informationMessage(QString _text);

protected slots:
    void on_client_started();
    void on_client_exited();
    void on_client_processCommand(const Command &_cmd);
    void on_waitTimeout();

protected:
    void closeConnection();
    bool sendCommand(const Command &cmd);
    void setError(const QString &text);
    void fail(const QString &text);

    QString serverName;
    QString serverAddress;
    int serverPort = 0;
    bool secure = false;
    QString clientName;
    QString productName;
    QString componentName;
    QString platformName;
    QString architectureName;
    QString currentVersion;
    QString offeredVersion;
    QString offeredDigest;
    NetEngine *engine = nullptr;
    NetEngineFileTransmitter *transmitter = nullptr;
    QTimer *waitTimer = nullptr;
    int waitTimeout = 300000;
    int quickConnectTimeout = 0;
    int quickAnswerTimeout = 0;
    bool errorFlag = false;
    QString errorText;
    bool finished = false;
    // Where the check stands: a list answer is taken while asking only, and
    // blocks (or a download's refusal) only once the owner chose to
    // download, so a server cannot change the version the question named
    // nor push a build nobody asked for.
    enum class Stage { Asking, Deciding, Downloading };
    Stage stage = Stage::Asking;
};

// Runs a check unattended and accepts every offer (the update server's
// synchronizer uses it).
class ZVUPDATE_EXPORT UpdateClientSync : public QObject
{
    Q_OBJECT

public:
    UpdateClientSync(const QString &serverName, const QString &serverAddress, int serverPort, bool secure,
                     QObject *parent = nullptr);
    ~UpdateClientSync() override;

    void checkForUpdates(const QString &product, const QString &component, const QString &platform,
                         const QString &architecture, const QString &currentVersion);
    UpdateClientBase *getClient() const { return client; }

signals:
    void updateFinished(UpdateInfo *_updateInfo);

public slots:
    void onQuestionMessage(QString _message, QString _title, QString _buttonYes, QString _buttonNo, int _code);

private:
    QString serverName;
    QString serverAddress;
    int serverPort = 0;
    bool secure = false;
    UpdateClientBase *client = nullptr;
};
