#pragma once

#include "zvmail_global.h"
#include "command.h"
#include "objectdataunit.h"

#include <QMap>
#include <QPair>
#include <QStringList>
#include <QObject>
#include <QString>

class NetEngine;
class QTimer;

// Carries journal messages between instances over the command protocol:
// one server engine for incoming messages and status questions, one client
// engine per outgoing message while it is delivered.
class ZVMAIL_EXPORT MailDaemon : public QObject
{
    Q_OBJECT

public:
    explicit MailDaemon(QObject *parent = nullptr);
    ~MailDaemon() override;

    // Starts the daemon's server and its outbox timer. False, with
    // getLastError() saying why, when the server could not open its port.
    bool init();
    QString getLastError() const { return lastError; }
    bool destroy();
    QString getMailServerName() const;
    bool isBusy() const { return busy; }
    void setBusy(bool value) { busy = value; }
    bool sendCommandFromMailServer(const Command &cmd);

    // The "cOM" of a journal row; its index is the token the confirmation
    // must echo (a fresh one when empty).
    static Command makeOutgoingMessageCmd(NetEngine *engine, const ObjectDataUnit::DataItem &record,
                                          const QString &token = QString());
    // The same with what the sending needs to know of the files: the names
    // of those that could not be read (they stand in the command with the
    // path given, which the engine cannot send) and the paths of the copies
    // made of the others.
    static Command makeOutgoingMessageCmd(NetEngine *engine, const ObjectDataUnit::DataItem &record,
                                          const QString &token, QStringList *unreadable, QStringList *copies);
    static Command makeOutgoingConfirmationCmd(const Command &message);
    static QString makeMessageKey(const QString &uuid, const QString &name, const QString &table);

    // The local address the server engine listens on (every address when
    // empty); a host sets it before init.
    void setListenAddress(const QString &address) { listenAddress = address; }
    // The port the server engine listens on, 0 when it is not listening.
    quint16 listeningPort() const;
    int outboxTimerInterval() const;
    // The message keys in transit, and those with a client engine.
    QStringList messagesInTransit() const;
    QStringList messagesWithClient() const;
    // Host and port of a recipient address "host[:port[:...]]"; a missing,
    // zero or non-numeric port takes the option "ПортСервераПочтовогоДемона",
    // as does one beyond 65535 (with a log line).
    static QPair<QString, int> recipientHostAndPort(const QString &address);
    // The port of the option "ПортСервераПочтовогоДемона": 3100 when it is
    // empty, and when it is no port from 1 to 65535 (with a log line).
    static int optionPort();
    bool isOutboxTimerActive() const;

signals:
    void needProcessCommand(const Command &cmd);

private slots:
    void mailOutboxCheckTimerTimeout();
    void afterMailServerStarted();
    void afterMailClientStarted();
    void afterMailServerExited();
    void afterMailClientExited();
    void processCommand(const Command &cmd);
    void processClientCommand(const Command &cmd);
    void processEvent(const Command &cmd);

private:
    QString findMailClientMessageKey(NetEngine *engine) const;
    void startDeliveries();
    void checkDeadlines();
    void receiveMessage(const Command &cmd);
    void receiveConfirmation(const Command &cmd, NetEngine *link);
    // The files of an incoming "cOM" that the engine received from that
    // peer into its own transfer directory; any other path is dropped.
    static QVariantList receivedFiles(const Command &cmd);
    // Whether the peer of the connection the command came on may ask for
    // exchange data (its name by the connection and its secret).
    bool exchangeRequestAllowed(const Command &cmd) const;
    // Runs a project procedure with the four message properties; the
    // procedure's result (invalid when none ran).
    QVariant runProcedure(const char *alias, const QString &uuid, const QString &name, const QString &table,
                          const QVariantMap &map);
    void answerExchangeData(const Command &cmd);
    void answerStatus(const Command &cmd);

    NetEngine *mailServer = nullptr;
    QMap<QString, NetEngine *> mailClients;
    // The index each delivery's "cOM" went with: a confirmation counts
    // only with it, on that delivery's own link.
    QMap<QString, QString> deliveryTokens;
    QMap<QString, ObjectDataUnit::DataItem> outgoingMessages;
    QTimer *mailOutboxCheckTimer = nullptr;
    bool busy = false;
    bool secureServer = false;
    QString listenAddress;
    QString lastError;
};
