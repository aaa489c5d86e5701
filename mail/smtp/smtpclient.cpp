#include "smtpclient.h"

#include "log.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QSslSocket>
#include <QUuid>

namespace {

bool isPlainAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

bool hasLineBreakOrControl(const QString &text)
{
    for (const QChar c : text)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f)
            return true;
    return false;
}

bool isSafeAddress(const QString &address)
{
    if (address.isEmpty() || !address.contains(QLatin1Char('@')))
        return false;
    for (const QChar c : address)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == QLatin1Char('<') || c == QLatin1Char('>') ||
            c == QLatin1Char(',') || c == QLatin1Char('"'))
            return false;
    return true;
}

QByteArray base64Lines(const QByteArray &bytes)
{
    const QByteArray b64 = bytes.toBase64();
    QByteArray out;
    for (int i = 0; i < b64.size(); i += 76) {
        out += b64.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

} // namespace

// ---- MIME ------------------------------------------------------------------------

QByteArray MimeText::headers() const
{
    return QByteArrayLiteral("Content-Type: text/plain; charset=utf-8\r\n"
                             "Content-Transfer-Encoding: base64\r\n");
}

QByteArray MimeText::body() const
{
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normalized.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return base64Lines(normalized.toUtf8());
}

namespace {

// Plain ASCII folded at its blanks so that no line passes 78 characters
// (the first line already holds `used` of them); empty when a word alone is
// too long for that, so the caller encodes instead.
QByteArray foldPlain(const QByteArray &text, int used)
{
    if (used + text.size() <= 78)
        return text;
    const QList<QByteArray> words = text.split(' ');
    QByteArray out;
    int line = used;
    for (int i = 0; i < words.size(); ++i) {
        const QByteArray &word = words.at(i);
        if (i == 0) {
            out += word;
            line += word.size();
        } else if (line + 1 + word.size() > 78 && line > 1 && !word.isEmpty()) {
            // The blank starts the continuation line: unfolding gives the
            // text back unchanged.
            out += "\r\n " + word;
            line = 1 + word.size();
        } else {
            out += ' ' + word;
            line += 1 + word.size();
        }
        if (line > 900)
            return QByteArray();
    }
    return out;
}

} // namespace

QByteArray MimeMessage::encodeWord(const QString &text)
{
    return encodeWord(text, 9);
}

QByteArray MimeMessage::encodeWord(const QString &text, int used)
{
    if (isPlainAscii(text)) {
        const QByteArray folded = foldPlain(text.toLatin1(), used);
        if (!folded.isEmpty() || text.isEmpty())
            return folded;
    }
    // Encoded words of at most 75 characters: 45 bytes of UTF-8 each, never
    // splitting a character, folded onto continuation lines.
    return encodeWords(text);
}

QByteArray MimeMessage::formatAddress(const EmailAddress &a)
{
    const QByteArray address = '<' + a.getAddress().toLatin1() + '>';
    if (a.getName().isEmpty())
        return address;
    // A short ASCII name is quoted; a long one becomes folded encoded words,
    // since one quoted line could pass the 998 characters a line may hold.
    if (isPlainAscii(a.getName()) && a.getName().size() <= 60) {
        QString quoted = a.getName();
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
        return '"' + quoted.toLatin1() + "\" " + address;
    }
    return encodeWords(a.getName()) + "\r\n " + address;
}

QByteArray MimeMessage::encodeWords(const QString &text)
{
    // RFC 2047 "B" words whatever the text, folded one per line.
    QList<QByteArray> words;
    QByteArray chunk;
    for (int i = 0; i < text.size(); ++i) {
        int len = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            len = 2;
        const QByteArray bytes = text.mid(i, len).toUtf8();
        i += len - 1;
        if (chunk.size() + bytes.size() > 45) {
            words.append(chunk);
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words.append(chunk);
    QByteArray out;
    for (int i = 0; i < words.size(); ++i) {
        if (i > 0)
            out += "\r\n ";
        out += "=?UTF-8?B?" + words.at(i).toBase64() + "?=";
    }
    return out;
}

QString MimeMessage::headerError() const
{
    if (!sender)
        return QStringLiteral("no sender");
    if (recipients.isEmpty())
        return QStringLiteral("no recipient");
    QList<const EmailAddress *> all{sender};
    for (const EmailAddress *r : recipients)
        all.append(r);
    for (const EmailAddress *a : all) {
        if (!a || !isSafeAddress(a->getAddress()))
            return QStringLiteral("unacceptable address");
        if (hasLineBreakOrControl(a->getName()))
            return QStringLiteral("line break or control character in a display name");
    }
    if (hasLineBreakOrControl(subject))
        return QStringLiteral("line break or control character in the subject");
    return QString();
}

QByteArray MimeMessage::toBytes() const
{
    QByteArray out;
    out += "From: " + formatAddress(*sender) + "\r\n";
    QByteArray to;
    for (const EmailAddress *r : recipients) {
        if (!to.isEmpty())
            to += ",\r\n ";
        to += formatAddress(*r);
    }
    out += "To: " + to + "\r\n";
    out += "Subject: " + encodeWord(subject, 9) + "\r\n";
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc() / 60;
    out += "Date: " + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1() +
           (offset < 0 ? '-' : '+') +
           QByteArray::number(qAbs(offset) / 60).rightJustified(2, '0') +
           QByteArray::number(qAbs(offset) % 60).rightJustified(2, '0') + "\r\n";
    out += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@zv>\r\n";
    out += "MIME-Version: 1.0\r\n";
    if (parts.size() == 1) {
        out += parts.first()->headers();
        out += "\r\n";
        out += parts.first()->body();
        return out;
    }
    const QByteArray boundary = "zv-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    for (const MimePart *p : parts) {
        out += "--" + boundary + "\r\n";
        out += p->headers();
        out += "\r\n";
        out += p->body();
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

// ---- client ----------------------------------------------------------------------

SmtpClient::SmtpClient(const QString &host, int port, ConnectionType connectionType)
    : host(host), port(port), connectionType(connectionType)
{
}

SmtpClient::~SmtpClient()
{
    if (socket) {
        socket->abort();
        delete socket;
    }
}

bool SmtpClient::sendLine(const QByteArray &line)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    socket->write(line + "\r\n");
    return socket->waitForBytesWritten(responseTimeout) || socket->bytesToWrite() == 0;
}

bool SmtpClient::waitReply(int expected)
{
    lastCode = 0;
    lastResponse.clear();
    if (!socket)
        return false;
    // The whole reply within the limit, however the server paces its bytes;
    // a line of at most maxReplyLine bytes and a reply of at most
    // maxReplyLines lines: an endless or dribbling server ends the call.
    QElapsedTimer clock;
    clock.start();
    int lines = 0;
    for (;;) {
        while (!socket->canReadLine()) {
            if (socket->bytesAvailable() > maxReplyLine) {
                ZV_LOG(Log::NetError) << "SmtpClient::Reply line too long";
                return false;
            }
            const qint64 left = responseTimeout - clock.elapsed();
            if (left <= 0 || !socket->waitForReadyRead(int(left))) {
                ZV_LOG(Log::NetError) << "SmtpClient::No complete reply within" << responseTimeout << "ms";
                return false;
            }
        }
        const QByteArray line = socket->readLine(maxReplyLine + 1).trimmed();
        if (line.size() < 3 || line.size() > maxReplyLine || ++lines > maxReplyLines)
            return false;
        lastCode = line.left(3).toInt();
        lastResponse = QString::fromUtf8(line);
        if (line.size() > 3 && line.at(3) == '-') {
            capabilities.append(QString::fromLatin1(line.mid(4)));
            continue;
        }
        if (line.size() > 4)
            capabilities.append(QString::fromLatin1(line.mid(4)));
        return lastCode == expected;
    }
}

bool SmtpClient::ehlo()
{
    capabilities.clear();
    return sendLine("EHLO localhost") && waitReply(250);
}

bool SmtpClient::connectToHost()
{
    if (host.isEmpty() || port <= 0 || port > 65535)
        return false;
    delete socket;
    socket = new QSslSocket;
    // What the server sends is read only as far as one reply line needs.
    socket->setReadBufferSize(maxReplyLine * 4);
    if (connectionType == SslConnection) {
        socket->connectToHostEncrypted(host, quint16(port));
        if (!socket->waitForEncrypted(connectionTimeout)) {
            ZV_LOG(Log::NetError) << "SmtpClient::TLS connection failed:" << socket->errorString();
            return false;
        }
    } else {
        socket->connectToHost(host, quint16(port));
        if (!socket->waitForConnected(connectionTimeout)) {
            ZV_LOG(Log::NetError) << "SmtpClient::Connection failed:" << socket->errorString();
            return false;
        }
    }
    // The greeting comes within the connection limit or not at all (a
    // server that expects TLS from the start never greets a plain client).
    const int saved = responseTimeout;
    responseTimeout = connectionTimeout;
    const bool greeted = waitReply(220);
    responseTimeout = saved;
    if (!greeted || !ehlo())
        return false;
    if (connectionType == TlsConnection) {
        if (!sendLine("STARTTLS") || !waitReply(220))
            return false;
        socket->startClientEncryption();
        if (!socket->waitForEncrypted(connectionTimeout)) {
            ZV_LOG(Log::NetError) << "SmtpClient::STARTTLS failed:" << socket->errorString();
            return false;
        }
        if (!ehlo())
            return false;
    }
    return true;
}

bool SmtpClient::login()
{
    // The credentials go only into these commands, which are never logged.
    QStringList mechanisms;
    for (const QString &c : qAsConst(capabilities))
        if (c.startsWith(QLatin1String("AUTH"), Qt::CaseInsensitive))
            mechanisms += c.mid(5).toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (mechanisms.contains(QLatin1String("PLAIN")) || !mechanisms.contains(QLatin1String("LOGIN"))) {
        const QByteArray token = QByteArray(1, '\0') + user.toUtf8() + QByteArray(1, '\0') + password.toUtf8();
        return sendLine("AUTH PLAIN " + token.toBase64()) && waitReply(235);
    }
    return sendLine("AUTH LOGIN") && waitReply(334) && sendLine(user.toUtf8().toBase64()) && waitReply(334) &&
           sendLine(password.toUtf8().toBase64()) && waitReply(235);
}

bool SmtpClient::sendMail(const MimeMessage &message)
{
    const QString error = message.headerError();
    if (!error.isEmpty()) {
        ZV_LOG(Log::NetError) << "SmtpClient::Message refused:" << error;
        return false;
    }
    if (!sendLine("MAIL FROM:<" + message.getSender()->getAddress().toLatin1() + '>') || !waitReply(250))
        return false;
    for (const EmailAddress *r : message.getRecipients()) {
        if (!sendLine("RCPT TO:<" + r->getAddress().toLatin1() + '>'))
            return false;
        if (!waitReply(250) && lastCode != 251)
            return false;
    }
    if (!sendLine("DATA") || !waitReply(354))
        return false;
    QByteArray data = message.toBytes();
    // Dot-stuffing: a line that begins with "." gets a second one.
    if (data.startsWith('.'))
        data.prepend('.');
    data.replace("\r\n.", "\r\n..");
    if (!data.endsWith("\r\n"))
        data += "\r\n";
    socket->write(data);
    return sendLine(".") && waitReply(250);
}

void SmtpClient::quit()
{
    if (socket && socket->state() == QAbstractSocket::ConnectedState) {
        if (sendLine("QUIT"))
            waitReply(221);
        socket->disconnectFromHost();
    }
}
