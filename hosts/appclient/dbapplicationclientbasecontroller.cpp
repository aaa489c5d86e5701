#include "dbapplicationclientbasecontroller.h"

#include "logmask.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QTextCodec>
#include <QTextStream>
#include <QTimer>

#include <cerrno>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

DBApplicationClientBaseController::DBApplicationClientBaseController(QObject *parent) : QObject(parent)
{
    systemUtils = new SystemUtils();
}

DBApplicationClientBaseController::~DBApplicationClientBaseController() = default;

bool DBApplicationClientBaseController::init()
{
    QTimer::singleShot(0, this, &DBApplicationClientBaseController::processRequest);
    return true;
}

bool DBApplicationClientBaseController::destroy()
{
    return true;
}

namespace {

// The body's deadline: ZV_CGI_BODY_TIMEOUT_MS when the web server's
// administrator sets it (1 ms to 10 min), else the default. A client sets
// nothing here: what it sends reaches the program as HTTP_* variables.
int bodyDeadlineFromEnvironment()
{
    bool ok = false;
    const int value = systemUtils->getEnv(QStringLiteral("ZV_CGI_BODY_TIMEOUT_MS")).toInt(&ok);
    return ok && value > 0 && value <= 600000 ? value : DBApplicationClientBaseController::bodyDeadlineMs;
}

} // namespace

QByteArray DBApplicationClientBaseController::readBody(int fd, qint64 limit, int deadlineMs, bool *timedOut)
{
    QByteArray body;
    *timedOut = false;
    const QDeadlineTimer deadline(deadlineMs);
    char buffer[16384];
    while (body.size() < limit) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            *timedOut = true;
            break;
        }
        if (ready < 0)
            break;
        const ssize_t got = ::read(fd, buffer, size_t(qMin<qint64>(qint64(sizeof buffer), limit - body.size())));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        body.append(buffer, int(got));
    }
    return body;
}

QString DBApplicationClientBaseController::requestFromBody(const QString &body)
{
    // Line by line: a line ends at "\n" or "\r\n", and the lines are joined
    // without their ends; a lone "\r" is text, except at the very end of
    // the body, where a line reader takes it for the last line's end.
    QString text = body;
    text.replace(QStringLiteral("\r\n"), QString());
    text.remove(QLatin1Char('\n'));
    if (body.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

void DBApplicationClientBaseController::processRequest()
{
    QTextCodec *codec = QTextCodec::codecForName("UTF8");
    QString response;
    if (systemUtils->getEnv(QStringLiteral("REQUEST_METHOD")) == QLatin1String("GET")) {
        response = doRequest(systemUtils->getEnv(QStringLiteral("QUERY_STRING")));
    } else {
        // The body: as long as the server says (CONTENT_LENGTH), never more
        // than the limit, and within its deadline: a body promised and not
        // sent is answered with an error once the deadline has passed, as
        // the network servers drop a stalled peer.
        bool known = false;
        const qint64 length = systemUtils->getEnv(QStringLiteral("CONTENT_LENGTH")).toLongLong(&known);
        const qint64 limit = known && length >= 0 ? qMin(length, maxRequestBytes) : maxRequestBytes;
        bool timedOut = false;
        const QByteArray body = readBody(STDIN_FILENO, limit, bodyDeadlineFromEnvironment(), &timedOut);
        response = timedOut ? bodyTimeoutResponse(body.size(), known && length >= 0 ? length : -1)
                            : doRequest(requestFromBody(codec->toUnicode(body)));
    }
    QFile output;
    if (output.open(stdout, QIODevice::WriteOnly)) {
        output.write(codec->fromUnicode(response));
        output.flush();
    }
    QCoreApplication::quit();
}

QString DBApplicationClientBaseController::bodyTimeoutResponse(qint64 received, qint64 promised)
{
    const QString part = promised >= 0 ? QStringLiteral("%1 of %2 bytes").arg(received).arg(promised)
                                       : QStringLiteral("%1 bytes, no end").arg(received);
    qWarning().noquote() << "Request body not received in time:" << part;
    return responseHeader(QStringLiteral("408 Request Timeout"))
           + QStringLiteral("<html><body>Can't process request: the request body did not come in time (%1)"
                            "</body></html>")
                 .arg(part);
}

QString DBApplicationClientBaseController::responseHeader(const QString &status)
{
    return (status.isEmpty() ? QString() : QStringLiteral("Status: %1\n").arg(status))
           + QStringLiteral("Content-Type: text/html; charset=utf-8\nAccess-Control-Allow-Origin: *\n"
                            "Access-Control-Allow-Methods: GET, POST, PUT, DELETE, OPTIONS\n"
                            "Access-Control-Allow-Headers: Origin, X-Requested-With, Content-Type, Accept\n\n");
}

QString DBApplicationClientBaseController::doRequest(const QString &request)
{
    // Diagnostics show a bounded part of the request, secret fields masked.
    qDebug().noquote() << "Do request" << zvnet::logExcerpt(request, logExcerptChars);
    const QString body = QStringLiteral("<html><body>Can't process request: no handlers founded<br>Request string: %2"
                                        "</body></html>")
                             .arg(request.isEmpty() ? QStringLiteral("empty") : request.toHtmlEscaped());
    const QString response = responseHeader(QString()) + body;
    qDebug().noquote() << "Sending response of" << response.size() << "characters:"
                       << zvnet::logExcerpt(response, logExcerptChars);
    return response;
}
