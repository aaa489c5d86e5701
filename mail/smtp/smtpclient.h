#pragma once

// A small SMTP layer of our own over QSslSocket: plain TCP, TLS from the
// start and STARTTLS; AUTH PLAIN or LOGIN; one plain-text UTF-8 part per
// message with RFC 2047 encoded headers. Header values holding CR or LF
// are refused, so no value can add headers, recipients or commands.

#include "zvmail_global.h"

#include <QList>
#include <QString>
#include <QStringList>

class QSslSocket;

class ZVMAIL_EXPORT EmailAddress
{
public:
    EmailAddress() = default;
    EmailAddress(const QString &address, const QString &name = QString()) : address(address), name(name) {}

    void setAddress(const QString &value) { address = value; }
    void setName(const QString &value) { name = value; }
    QString getAddress() const { return address; }
    QString getName() const { return name; }

private:
    QString address;
    QString name;
};

class ZVMAIL_EXPORT MimePart
{
public:
    virtual ~MimePart() = default;
    // Headers of the part (without the blank line) and its encoded body.
    virtual QByteArray headers() const = 0;
    virtual QByteArray body() const = 0;
};

class ZVMAIL_EXPORT MimeText : public MimePart
{
public:
    explicit MimeText(const QString &text = QString()) : text(text) {}
    void setText(const QString &value) { text = value; }
    QString getText() const { return text; }
    QByteArray headers() const override;
    QByteArray body() const override;

private:
    QString text;
};

class ZVMAIL_EXPORT MimeMessage
{
public:
    explicit MimeMessage(bool createAutoMimeContent = true) : autoMimeContent(createAutoMimeContent) {}

    void setSender(EmailAddress *address) { sender = address; }
    void addRecipient(EmailAddress *address) { recipients.append(address); }
    void setSubject(const QString &value) { subject = value; }
    void addPart(MimePart *part) { parts.append(part); }

    EmailAddress *getSender() const { return sender; }
    const QList<EmailAddress *> &getRecipients() const { return recipients; }
    QString getSubject() const { return subject; }

    // Empty when every header value is acceptable; otherwise the reason.
    QString headerError() const;
    // The whole message as sent after DATA, before dot-stuffing.
    QByteArray toBytes() const;

    // A header text as it is sent: plain ASCII as it is, folded at its
    // blanks when longer than a line (78 characters, the first holding
    // `used` already); other text, or ASCII with a word too long to fold,
    // as RFC 2047 "B" words folded one per line.
    static QByteArray encodeWord(const QString &text);
    static QByteArray encodeWord(const QString &text, int used);
    // RFC 2047 "B" words whatever the text.
    static QByteArray encodeWords(const QString &text);
    static QByteArray formatAddress(const EmailAddress &address);

private:
    bool autoMimeContent = true;
    EmailAddress *sender = nullptr;
    QList<EmailAddress *> recipients;
    QString subject;
    QList<MimePart *> parts;
};

class ZVMAIL_EXPORT SmtpClient
{
public:
    enum ConnectionType { TcpConnection = 0, SslConnection = 1, TlsConnection = 2 };

    SmtpClient(const QString &host = QStringLiteral("localhost"), int port = 25,
               ConnectionType connectionType = TcpConnection);
    ~SmtpClient();
    SmtpClient(const SmtpClient &) = delete;
    SmtpClient &operator=(const SmtpClient &) = delete;

    bool connectToHost();
    bool login();
    bool sendMail(const MimeMessage &message);
    void quit();

    void setUser(const QString &value) { user = value; }
    void setPassword(const QString &value) { password = value; }
    void setConnectionTimeout(int msecs) { connectionTimeout = msecs; }
    void setResponseTimeout(int msecs) { responseTimeout = msecs; }
    // The last reply line of the server (never a line the client sent).
    QString getLastResponse() const { return lastResponse; }
    int getLastCode() const { return lastCode; }

    // Limits of one server reply: the longest line and the most lines.
    static constexpr int maxReplyLine = 2048;
    static constexpr int maxReplyLines = 100;

private:
    bool sendLine(const QByteArray &line);
    bool waitReply(int expected);
    bool ehlo();

    QString host;
    int port = 25;
    ConnectionType connectionType = TcpConnection;
    QString user;
    QString password;
    int connectionTimeout = 5000;
    int responseTimeout = 30000;
    QSslSocket *socket = nullptr;
    QStringList capabilities;
    QString lastResponse;
    int lastCode = 0;
};
