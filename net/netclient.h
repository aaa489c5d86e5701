#pragma once

#include "zvnet_global.h"
#include "command.h"

#include <QAbstractSocket>

#include <atomic>
#include <QMutex>
#include <QObject>
#include <QSslError>

class QTimer;
class QThread;

// The connecting side of the command protocol: one connection to one server,
// registration under a name, life packets, reconnection and orderly leave.
class ZVNET_EXPORT NetClient : public QObject
{
    Q_OBJECT

public:
    enum State { Disconnected = 0, Connecting = 1, Connected = 2, Exiting = 3 };

    NetClient(const QString &name, const QString &serverAddress, int port, int maxAttempts, int attemptTimeout,
              bool useSsl, int reserved = 1);
    ~NetClient() override;

    virtual bool Init();
    bool Connect();
    bool Disconnect();
    // Leaves the server (UNREG) and closes the connection; called from
    // another thread than the client's, it runs later in the client's own.
    void Exit();
    bool HaveConnection();
    qint64 SendCommand(const Command &cmd);
    void Rename(const QString &newName);
    void MoveToThread(QThread *thread);
    void CreateLifeTimer();
    // The longest line read from the server (bytes, without the line feed);
    // a longer one drops the connection. Values below 1 take the default,
    // Command::DefaultMaxLineLength.
    void SetMaxLineLength(qint64 bytes);
    qint64 maxLineLength() const { return maxLine; }
    static QString generateName(const QString &base);

    // Certificates trusted for the TLS handshake in addition to the system's
    // own set (a self-signed server certificate, for example).
    void addCaCertificates(const QList<QSslCertificate> &certificates);

    int getState() const { return state; }
    QString getName() const { return name; }
    QString getServerName() const { return serverName; }

signals:
    void Start();
    void Exited();
    void ProcessCommand(Command cmd);
    void StateChanged(int state);
    void ParentRegister();
    void ParentDisconnect();

private slots:
    void connectComplete();
    void disconnectComplete();
    void onSslErrors(const QList<QSslError> &errors);
    void reconnectReady();
    void receive();
    void displayError(QAbstractSocket::SocketError error);
    void lifeTimerSlot();

private:
    // True when a whole line is in recvBuffer; *more tells whether bytes
    // are still waiting in the socket.
    bool RecvString(bool *more = nullptr);
    void ParseCommand();
    void Register();
    bool Reconnect();
    void ProcessError(const Command &cmd);
    void setState(int newState);
    void lostLink();
    void armReconnect();

    QAbstractSocket *socket = nullptr;
    bool started = false;
    QByteArray recvBuffer;
    int recvSize = 0;
    QByteArray sendBuffer;
    int sendSize = 0;
    int state = Disconnected;
    int lifeTicks = 0;
    int lifePacketsSent = 0;
    bool parentRegistered = false;
    QTimer *lifeTimer = nullptr;
    QString name;
    QString serverAddress;
    quint16 port = 0;
    QString serverName;
    int attempt = 0;
    int maxAttempts = 5;
    int attemptTimeout = 1000;
    bool useSsl = false;
    int reserved = 1;
    // One pending attempt at a time: a failed TLS handshake reports both an
    // error and a disconnection.
    bool reconnectArmed = false;
    std::atomic<qint64> maxLine{Command::DefaultMaxLineLength};

    static QMutex sockMutex;
};
