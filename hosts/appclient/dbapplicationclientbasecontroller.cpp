#include "dbapplicationclientbasecontroller.h"

#include "logmask.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QTextCodec>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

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

void DBApplicationClientBaseController::processRequest()
{
    QTextCodec *codec = QTextCodec::codecForName("UTF8");
    QString request;
    if (systemUtils->getEnv(QStringLiteral("REQUEST_METHOD")) == QLatin1String("GET")) {
        request = systemUtils->getEnv(QStringLiteral("QUERY_STRING"));
    } else {
        // The body: as long as the server says (CONTENT_LENGTH), never more
        // than the limit; the line ends are dropped.
        bool known = false;
        const qint64 length = systemUtils->getEnv(QStringLiteral("CONTENT_LENGTH")).toLongLong(&known);
        const qint64 limit = known && length >= 0 ? qMin(length, maxRequestBytes) : maxRequestBytes;
        QFile input;
        QByteArray body;
        if (input.open(stdin, QIODevice::ReadOnly)) {
            while (body.size() < limit) {
                const QByteArray chunk = input.read(limit - body.size());
                if (chunk.isEmpty())
                    break;
                body.append(chunk);
            }
        }
        QString text = codec->toUnicode(body);
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
        request = text;
    }
    const QString response = doRequest(request);
    QFile output;
    if (output.open(stdout, QIODevice::WriteOnly)) {
        output.write(codec->fromUnicode(response));
        output.flush();
    }
    QCoreApplication::quit();
}

QString DBApplicationClientBaseController::doRequest(const QString &request)
{
    // Diagnostics show a bounded part of the request, secret fields masked.
    qDebug().noquote() << "Do request" << zvnet::logExcerpt(request, logExcerptChars);
    const QString contentType = QStringLiteral("text/html");
    const QString body = QStringLiteral("<html><body>Can't process request: no handlers founded<br>Request string: %2"
                                        "</body></html>")
                             .arg(request.isEmpty() ? QStringLiteral("empty") : request.toHtmlEscaped());
    const QString header =
        QStringLiteral("Content-Type: %1; charset=utf-8\nAccess-Control-Allow-Origin: *\nAccess-Control-Allow-Methods: "
                       "GET, POST, PUT, DELETE, OPTIONS\nAccess-Control-Allow-Headers: Origin, X-Requested-With, "
                       "Content-Type, Accept\n\n")
            .arg(contentType);
    const QString response = header + body;
    qDebug().noquote() << "Sending response of" << response.size() << "characters:"
                       << zvnet::logExcerpt(response, logExcerptChars);
    return response;
}
