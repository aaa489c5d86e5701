#pragma once

// Small helpers of the network tests: a collector that receives signals on
// the test's thread, a free loopback port and a self-signed certificate.

#include "freeport.h"
#include "command.h"

#include <QObject>
#include <QProcess>
#include <QSslCertificate>
#include <QStringList>
#include <QTcpServer>
#include <QtTest>

namespace zvnettest {

// Receives commands and names through queued connections, so that signals
// emitted on the network threads are recorded on the test's own thread.
class Collector : public QObject
{
    Q_OBJECT
public:
    QList<Command> commands;
    QStringList names;
    QList<QPair<QString, Argument>> events;
    QList<int> states;
    int count = 0;

    Command last(const QString &cmd) const
    {
        for (int i = commands.size() - 1; i >= 0; --i)
            if (commands.at(i).Cmd() == cmd)
                return commands.at(i);
        return Command();
    }
    int countOf(const QString &cmd) const
    {
        int n = 0;
        for (const Command &c : commands)
            n += c.Cmd() == cmd;
        return n;
    }

public slots:
    void onCommand(const Command &cmd) { commands.append(cmd); }
    void onName(const QString &name) { names.append(name); }
    void onEvent(const QString &event, const Argument &arg) { events.append({event, arg}); }
    void onState(int state) { states.append(state); }
    void onSignal() { ++count; }
};

// A port on which nothing listens at the moment of the call.
using zvtest::freePort;

// A self-signed certificate for 127.0.0.1 and its RSA key, made with the
// openssl command in the given directory.
inline bool makeCertificate(const QString &dir, QString *certificateFile, QString *keyFile)
{
    *certificateFile = dir + QStringLiteral("/server.crt");
    *keyFile = dir + QStringLiteral("/server.key");
    QProcess key;
    key.start(QStringLiteral("openssl"), {QStringLiteral("genrsa"), QStringLiteral("-traditional"),
                                          QStringLiteral("-out"), *keyFile, QStringLiteral("2048")});
    if (!key.waitForFinished(60000) || key.exitCode() != 0)
        return false;
    QProcess cert;
    cert.start(QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-x509"), QStringLiteral("-key"),
                *keyFile, QStringLiteral("-out"), *certificateFile, QStringLiteral("-days"), QStringLiteral("2"),
                QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                QStringLiteral("subjectAltName=IP:127.0.0.1")});
    return cert.waitForFinished(60000) && cert.exitCode() == 0;
}

} // namespace zvnettest
