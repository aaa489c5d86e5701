#include "httprequest.h"

#include "log.h"
#include "logmask.h"
#include "networkaccessmanager.h"

#include <QEventLoop>
#include <QAtomicInt>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

HttpRequest::HttpRequest() = default;

HttpRequest::HttpRequest(const QString &urlString_) : HttpRequest(QUrl(urlString_, QUrl::TolerantMode))
{
}

HttpRequest::HttpRequest(const QUrl &url_) : urlString(url_.toString()), url(url_)
{
}

void HttpRequest::setUrlString(QString _urlString)
{
    urlString = _urlString;
    url = QUrl(_urlString);
}

void HttpRequest::setUrl(QUrl _url)
{
    urlString = _url.toString();
    url = _url;
}

void HttpRequest::setContentType(QString _contentType)
{
    contentType = _contentType;
}

void HttpRequest::setContentLength(int _contentLength)
{
    contentLength = _contentLength;
}

void HttpRequest::addRawHeader(QString headerName, QVariant value)
{
    rawHeaders.insert(headerName, value);
}

void HttpRequest::addRawHeaders(QVariantMap _rawHeaders)
{
    for (auto it = _rawHeaders.cbegin(); it != _rawHeaders.cend(); ++it)
        addRawHeader(it.key(), it.value());
}

void HttpRequest::setContentData(QByteArray _contentData)
{
    contentData = _contentData;
    contentLength = contentData.size();
}

void HttpRequest::setContentString(QString _contentString, bool convertFromBase64)
{
    const QByteArray bytes = _contentString.toUtf8();
    setContentData(convertFromBase64 ? QByteArray::fromBase64(bytes) : bytes);
}

void HttpRequest::setContentString(QString _contentString)
{
    setContentString(_contentString, false);
}

void HttpRequest::addParam(QString key, QVariant value)
{
    params.insert(key, value);
}

void HttpRequest::addParams(QVariantMap _params)
{
    for (auto it = _params.cbegin(); it != _params.cend(); ++it)
        addParam(it.key(), it.value());
}

QVariant HttpRequest::getParam(QString key)
{
    return params.value(key);
}

void HttpRequest::setUseKerberos(bool _useKerberos, QString _serviceName)
{
    useKerberos = _useKerberos;
    serviceName = _serviceName;
}

void HttpRequest::setUseGet(bool _useGet)
{
    useGet = _useGet;
}

namespace {
QAtomicInt startingTimeout{HttpRequest::DefaultTimeout};
} // namespace

void HttpRequest::setDefaultTimeout(int msecs)
{
    startingTimeout.storeRelaxed(msecs > 0 ? msecs : 0);
}

int HttpRequest::defaultTimeout()
{
    return startingTimeout.loadRelaxed();
}

void HttpRequest::setTimeout(int msecs)
{
    timeout = msecs;
}

void HttpRequest::onSslErrors(QList<QSslError>)
{
    // Certificate errors stay in force: the reply ends with its TLS error.
}

QUrl HttpRequest::finalUrl() const
{
    if (params.isEmpty() || (!useGet && contentData.isEmpty()))
        return url;
    // A name is escaped as its value is: written raw, a blank made the URL
    // unusable (sent without its path and parameters) and "&", "=", "+"
    // and "%" escapes were read as the query's own.
    QString query = url.query(QUrl::FullyEncoded);
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += QString::fromLatin1(QUrl::toPercentEncoding(it.key())) + QLatin1Char('=')
                 + QString::fromLatin1(QUrl::toPercentEncoding(it.value().toString()));
    }
    QUrl result = url;
    result.setQuery(query, QUrl::StrictMode);
    return result;
}

QByteArray HttpRequest::finalBody() const
{
    if (useGet)
        return QByteArray();
    if (!contentData.isEmpty())
        return contentData;
    // Each pair is the name, "=" and the value, an empty one too: a null
    // text would be written as the bare name, where the URL query (above)
    // writes "name=".
    // A "%" of a name or value is the text's own: the query reads a "%"
    // and two hex digits as an escape ("5%20" went as "5 "), so each is
    // handed to it escaped.
    const auto own = [](QString text) { return text.replace(QLatin1Char('%'), QStringLiteral("%25")); };
    QUrlQuery form;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QString value = it.value().toString();
        form.addQueryItem(own(it.key()), value.isNull() ? QStringLiteral("") : own(value));
    }
    // A "+" goes percent-encoded: a server that decodes the text as forms
    // are decoded reads a raw one as a blank ("C++" came as "C  ", "1e+21"
    // in the JSON of an application-server request as "1e 21"), and one
    // that does not decodes "%2B" to "+" all the same. The query writes no
    // "+" of its own (spaces stay as they are).
    return form.toString().replace(QLatin1Char('+'), QStringLiteral("%2B")).toUtf8();
}

qint64 HttpRequest::jsonElementCount(const QByteArray &json, qint64 limit)
{
    // Every value but the first of a container follows a comma, and the
    // first follows its bracket; a key is followed by its colon.
    qint64 count = 1;
    bool inString = false;
    const char *p = json.constData();
    const char *const end = p + json.size();
    for (; p < end; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\')
                ++p;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case ',':
        case ':':
        case '[':
        case '{':
            ++count;
            if (limit > 0 && count > limit)
                return limit + 1;
            break;
        default:
            break;
        }
    }
    return count;
}

QString HttpRequest::serverName(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toDisplayString();
}

QVariantMap HttpRequest::execute()
{
    ZV_LOG(Log::NetCoreCommands) << "HttpRequest::Exec request";
    ZV_LOG(Log::NetFullCommands) << "HttpRequest::Request" << url << "contentData" << contentData.size() << "params"
                                 << params.keys();
    const QUrl target = finalUrl();
    const QByteArray body = finalBody();

    QNetworkRequest request(target);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // A GET carries no body, so it announces none: a length without the
    // bytes would leave the server waiting for them. Parameters sent as form
    // text carry the length of that text, which the network stack gives: a
    // length kept from emptied content, or set by hand, announced fewer
    // bytes than were sent, and the server read no parameters.
    if (contentLength >= 0 && !useGet && !contentData.isEmpty())
        request.setHeader(QNetworkRequest::ContentLengthHeader, contentLength);
    for (auto it = rawHeaders.cbegin(); it != rawHeaders.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toString().toUtf8());

    auto *manager = new NetworkAccessManager;
    manager->setUseKerberosAuth(useKerberos);
    manager->setServiceName(serviceName);

    QEventLoop loop;
    QNetworkReply *reply = nullptr;
    bool tooLarge = false;
    // Only the reply of the request proper ends the wait: the Negotiate probe
    // finishes through the same manager first.
    connect(manager, &QNetworkAccessManager::finished, &loop, [&](QNetworkReply *finished) {
        if (finished == reply)
            loop.quit();
    });
    // Set once the limit has passed: a request proper that goes out after
    // it (the Negotiate probe took the time) is aborted at once.
    bool expired = false;
    QTimer::singleShot(0, &loop, [&] {
        reply = useGet ? manager->get(request) : manager->post(request, body);
        if (expired)
            reply->abort();
        // An answer beyond the cap is cut off as it comes.
        connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
            if (received > maxAnswer || total > maxAnswer) {
                tooLarge = true;
                reply->abort();
            }
        });
        if (reply->isFinished())
            loop.quit();
    });
    QTimer limit;
    if (timeout > 0) {
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, [&] {
            expired = true;
            if (reply) {
                reply->abort();
                return;
            }
            // Still inside the Negotiate probe's wait: its reply (a child of
            // the manager) is aborted, which ends that wait.
            for (QNetworkReply *pending : manager->findChildren<QNetworkReply *>())
                pending->abort();
        });
        limit.start(timeout);
    }
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    const QByteArray answer = reply && !tooLarge ? reply->read(maxAnswer) : QByteArray();
    refusalText.clear();
    if (tooLarge) {
        refusalText = QStringLiteral("ответ длиннее %1 байт").arg(maxAnswer);
        ZV_LOG(Log::NetError) << "HttpRequest::Answer of" << serverName(url) << "refused: longer than" << maxAnswer
                              << "bytes";
    }
    ZV_LOG(Log::NetCoreCommands) << "HttpRequest::Received response";
    ZV_LOG(Log::NetFullCommands) << "HttpRequest::Response" << zvnet::logExcerpt(QString::fromUtf8(answer), 4096);
    // Only an object becomes a map, so only an object is parsed, and only
    // when its values stay inside the bound: the variants cost many times
    // the answer's bytes.
    int first = 0;
    while (first < answer.size() && (answer.at(first) == ' ' || answer.at(first) == '\t' ||
                                     answer.at(first) == '\r' || answer.at(first) == '\n'))
        ++first;
    QVariantMap result;
    bool refused = false;
    if (first < answer.size() && answer.at(first) == '{') {
        if (jsonElementCount(answer, maxElements) > maxElements) {
            refused = true;
            refusalText = QStringLiteral("в ответе больше %1 значений").arg(maxElements);
            ZV_LOG(Log::NetError) << "HttpRequest::Answer of" << serverName(url) << "refused: more than"
                                  << maxElements << "values";
        } else {
            const QJsonDocument doc = QJsonDocument::fromJson(answer);
            if (doc.isObject())
                result = doc.object().toVariantMap();
        }
    }
    if (result.isEmpty())
        result.insert(QStringLiteral("raw"), refused ? QString() : QString::fromUtf8(answer));
    delete reply;
    delete manager;
    return result;
}
