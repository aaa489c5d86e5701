#pragma once

#include "zvnet_global.h"

#include <QByteArray>
#include <QObject>
#include <QSslError>
#include <QUrl>
#include <QVariantMap>

// A one-shot HTTP client for JSON web services: execute sends the request
// and returns the answer's JSON object as a map (or "raw" with the body).
// Every operation is a slot so that scripts can call it by name.
class ZVNET_EXPORT HttpRequest : public QObject
{
    Q_OBJECT

public:
    HttpRequest();
    explicit HttpRequest(const QString &urlString);
    explicit HttpRequest(const QUrl &url);

    // The URL and the body that execute sends, as computed from the fields.
    QUrl finalUrl() const;
    QByteArray finalBody() const;

    // The largest answer taken (bytes); a longer one is aborted as it
    // arrives and ends like a transport failure. Below 1: the default.
    static constexpr qint64 DefaultMaxAnswerSize = qint64(64) * 1024 * 1024;
    void setMaxAnswerSize(qint64 bytes) { maxAnswer = bytes > 0 ? bytes : DefaultMaxAnswerSize; }
    qint64 maxAnswerSize() const { return maxAnswer; }

    // The most values (and keys) an answer's JSON may hold: each costs some
    // fifty bytes once a variant, whatever its few bytes on the wire, so an
    // answer beyond it is refused before it is parsed and ends like one
    // beyond the byte bound. Below 1: the default.
    static constexpr qint64 DefaultMaxAnswerElements = 2000000;
    void setMaxAnswerElements(qint64 count) { maxElements = count > 0 ? count : DefaultMaxAnswerElements; }
    qint64 maxAnswerElements() const { return maxElements; }

    // The values and keys of a JSON text, counted in one pass over its
    // bytes without parsing it (an empty array or object counts one more);
    // the count stops at limit + 1 once it passes a positive limit.
    static qint64 jsonElementCount(const QByteArray &json, qint64 limit = 0);

    // The limit on the wait for an answer that a new request starts with
    // (120 s): a request whose caller sets none (a script's) must not wait
    // for ever on a server that took the connection and never answers, the
    // desktop program's input held back meanwhile. 0: no limit. For tests.
    static constexpr int DefaultTimeout = 120000;
    static void setDefaultTimeout(int msecs);
    static int defaultTimeout();

    // The server part of a URL (scheme, host, port and path, without the
    // credentials and the query), to name the server in a message.
    static QString serverName(const QUrl &url);

    // Why the last execute refused the answer it got (past the byte bound,
    // or too many values), in words for the user; empty when it took the
    // answer or none came.
    QString refusal() const { return refusalText; }

public slots:
    void setUrlString(QString _urlString);
    void setUrl(QUrl _url);
    void setContentType(QString _contentType);
    void setContentLength(int _contentLength);
    void addRawHeader(QString headerName, QVariant value);
    void addRawHeaders(QVariantMap _rawHeaders);
    void setContentData(QByteArray _contentData);
    void setContentString(QString _contentString, bool convertFromBase64);
    void setContentString(QString _contentString);
    void addParam(QString key, QVariant value);
    void addParams(QVariantMap _params);
    QVariant getParam(QString key);
    void setUseKerberos(bool _useKerberos, QString _serviceName);
    void setUseGet(bool _useGet);
    QVariantMap execute();
    // A limit on the wait for an answer in milliseconds (defaultTimeout()
    // until set); 0 waits as long as the server takes. A slot like the
    // others, so that a script can set its own.
    void setTimeout(int msecs);

private slots:
    void onSslErrors(QList<QSslError> errors);

private:
    QString urlString;
    QUrl url;
    QString contentType = QStringLiteral("application/json");
    int contentLength = -1;
    QVariantMap rawHeaders;
    QByteArray contentData;
    QVariantMap params;
    bool useKerberos = false;
    QString serviceName;
    bool useGet = false;
    int timeout = defaultTimeout();
    qint64 maxAnswer = DefaultMaxAnswerSize;
    qint64 maxElements = DefaultMaxAnswerElements;
    QString refusalText;
};
