#include "yandextranslator.h"

#include "httprequest.h"
#include "log.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScopedPointer>

namespace {

// A service error: "code" as a JSON number (else 0), "message" as JSON text
// (else empty).
bool serviceError(const QVariantMap &answer, double *code, QString *message)
{
    if (!answer.contains(QStringLiteral("code")) || !answer.contains(QStringLiteral("message")))
        return false;
    const QJsonObject object = QJsonObject::fromVariantMap(answer);
    const QJsonValue c = object.value(QStringLiteral("code"));
    const QJsonValue m = object.value(QStringLiteral("message"));
    *code = c.isDouble() ? c.toDouble() : 0;
    *message = m.isString() ? m.toString() : QString();
    return true;
}

} // namespace

YandexTranslator::YandexTranslator(const QVariantMap &properties) : LanguageTranslator(properties)
{
    logName = QStringLiteral("YandexTranslator");
}

bool YandexTranslator::fillSupportedLanguages()
{
    openWaitDialog(true);
    QScopedPointer<HttpRequest> request(getHttpRequest(QStringLiteral("getSupportedLanguages")));
    const QVariantMap answer = request->execute();
    request.reset();
    double code = 0;
    QString message;
    if (serviceError(answer, &code, &message)) {
        reportServiceError(FillOperation, code, message);
        return false;
    }
    QMap<QString, QString> received;
    const QVariantMap langs = answer.value(QStringLiteral("langs")).toMap();
    for (auto it = langs.cbegin(); it != langs.cend(); ++it)
        received.insert(it.key(), it.value().toString());
    storeLanguages(received);
    return true;
}

QString YandexTranslator::detectLanguage(const QString &text) const
{
    traceDetect(text);
    if (noLanguages())
        return QString();
    openWaitDialog(false);
    QScopedPointer<HttpRequest> request(getHttpRequest(QStringLiteral("detectLanguage")));
    request->addParam(QStringLiteral("text"), text);
    const QVariantMap answer = request->execute();
    request.reset();
    double code = 0;
    QString message;
    if (serviceError(answer, &code, &message)) {
        reportServiceError(DetectOperation, code, message);
        return QString();
    }
    const QString result = nameOf(answer.value(QStringLiteral("lang")).toString());
    ZV_LOG(Log::ObjectsData) << "YandexTranslator::Detected language" << result;
    closeWaitDialog();
    return result;
}

QString YandexTranslator::translate(const QString &sourceLanguage, const QString &targetLanguage,
                                    const QString &text) const
{
    traceTranslate(sourceLanguage, targetLanguage, text);
    if (noLanguages())
        return QString();
    openWaitDialog(false);
    QScopedPointer<HttpRequest> request(getHttpRequest(QStringLiteral("translate")));
    request->addParam(QStringLiteral("text"), text);
    request->addParam(QStringLiteral("lang"),
                      QStringLiteral("%1-%2").arg(codeOf(sourceLanguage), codeOf(targetLanguage)));
    const QVariantMap answer = request->execute();
    request.reset();
    double code = 0;
    QString message;
    if (serviceError(answer, &code, &message)) {
        reportServiceError(TranslateOperation, code, message);
        return QString();
    }
    QString result;
    for (const QVariant &piece : answer.value(QStringLiteral("text")).toList())
        result += piece.toString();
    ZV_LOG(Log::ObjectsData) << "YandexTranslator::Translated text" << result;
    closeWaitDialog();
    return result;
}
