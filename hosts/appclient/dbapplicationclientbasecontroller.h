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

    // The whole response to a request string (header block, empty line,
    // page); the request appears in the page as text, never as markup.
    static QString doRequest(const QString &request);

private slots:
    void processRequest();
};
