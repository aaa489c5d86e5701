/*
 * Fills in the parts of a translator that are particular to the Yandex service: the request
 * parameters and the reading of its answers. Each operation passes through a call helper that
 * fills an answer map; if the helper reports failure, the operation returns false or an empty text
 * at once. Languages are names towards the caller and codes towards the service, with nameOf and
 * codeOf converting between them.
 */
#include "yandextranslator.h"

#include "httprequest.h"
#include "log.h"

#include <QJsonObject>

YandexTranslator::YandexTranslator(const QVariantMap &properties) : LanguageTranslator(properties)
{
    logName = QStringLiteral("YandexTranslator");
}

// "code" as a JSON number (else 0), "message" as JSON text (else empty).
bool YandexTranslator::serviceError(const QVariantMap &answer, double *code, QString *message) const
{
    // Both keys are required, so an answer with "code" alone is no error, and the outputs stay
    // untouched on false. A code sent as the text "401" is not a number and gives 0.
    if (!answer.contains(QStringLiteral("code")) || !answer.contains(QStringLiteral("message")))
        return false;
    const QJsonObject object = QJsonObject::fromVariantMap(answer);
    const QJsonValue c = object.value(QStringLiteral("code"));
    const QJsonValue m = object.value(QStringLiteral("message"));
    *code = c.isDouble() ? c.toDouble() : 0;
    *message = m.isString() ? m.toString() : QString();
    return true;
}

bool YandexTranslator::fillSupportedLanguages()
{
    QVariantMap answer;
    if (!callService(FillOperation, nullptr, &answer))
        return false;
    QMap<QString, QString> received;
    const QVariantMap langs = answer.value(QStringLiteral("langs")).toMap();
    // Each entry maps a key to its text, as "en" to "English"; the map is handed over in one
    // piece, after the call has succeeded.
    for (auto it = langs.cbegin(); it != langs.cend(); ++it)
        received.insert(it.key(), it.value().toString());
    storeLanguages(received);
    return true;
}

QString YandexTranslator::detectLanguage(const QString &text) const
{
    QVariantMap answer;
    // The lambda holds text by reference, so it must not be kept beyond this call.
    if (!callDetect(text, [&text](HttpRequest &request) { request.addParam(QStringLiteral("text"), text); }, &answer))
        return QString();
    const QString result = nameOf(answer.value(QStringLiteral("lang")).toString());
    ZV_LOG(Log::ObjectsData) << "YandexTranslator::Detected language" << result;
    closeWaitDialog();
    return result;
}

QString YandexTranslator::translate(const QString &sourceLanguage, const QString &targetLanguage,
                                    const QString &text) const
{
    QVariantMap answer;
    if (!callTranslate(
            sourceLanguage, targetLanguage, text,
            [&](HttpRequest &request) {
                request.addParam(QStringLiteral("text"), text);
                // The direction is one parameter, source code first: codes "en" and "de" give
                // "en-de".
                request.addParam(QStringLiteral("lang"),
                                 QStringLiteral("%1-%2").arg(codeOf(sourceLanguage), codeOf(targetLanguage)));
            },
            &answer))
        return QString();
    QString result;
    // The translation comes as a list whose pieces are joined in order with nothing between them:
    // "Good " and "day" give "Good day". Without a list the result stays empty.
    for (const QVariant &piece : answer.value(QStringLiteral("text")).toList())
        result += piece.toString();
    ZV_LOG(Log::ObjectsData) << "YandexTranslator::Translated text" << result;
    closeWaitDialog();
    return result;
}
