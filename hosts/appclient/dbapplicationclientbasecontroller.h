#pragma once

#include "zvappclient_global.h"

#include <QObject>
#include <QString>

// The controller of a program that a web server starts once per request in
// the manner of CGI: the request comes through the environment and standard
// input, the answer (a header block and an HTML page) leaves through
// standard output, and the program ends after the one request. It has no
// handlers of its own: every request gets the page saying so.
class ZVAPPCLIENT_EXPORT DBApplicationClientBaseController : public QObject
{
    Q_OBJECT

public:
    explicit DBApplicationClientBaseController(QObject *parent = nullptr);
    ~DBApplicationClientBaseController() override;

    virtual bool init();
    virtual bool destroy();

    // The most a request body may hold; a longer one is cut there.
    static constexpr qint64 maxRequestBytes = 1024 * 1024;
    // Characters of a request or response shown in the diagnostics.
    static constexpr int logExcerptChars = 512;
    // How long the body may take to come (milliseconds) unless the web
    // server's environment gives ZV_CGI_BODY_TIMEOUT_MS.
    static constexpr int bodyDeadlineMs = 30000;

    // Up to limit bytes of the descriptor fd, until its end or until
    // deadlineMs have passed; timedOut is set when the deadline came first
    // (the bytes read so far are returned).
    static QByteArray readBody(int fd, qint64 limit, int deadlineMs, bool *timedOut);
    // The request string of a body: its lines joined without their ends.
    static QString requestFromBody(const QString &body);
    // The answer to a body that did not come in time: "Status: 408 Request
    // Timeout", the usual header lines, and a page naming what came of how
    // much (promised -1: no length given).
    static QString bodyTimeoutResponse(qint64 received, qint64 promised);

    // The whole response to a request string (header block, empty line,
    // page); the request appears in the page as text, never as markup.
    static QString doRequest(const QString &request);

private slots:
    void processRequest();

private:
    // The header block: a CGI "Status" line when status is given, the
    // content type and the cross-origin lines, then an empty line.
    static QString responseHeader(const QString &status);
};
