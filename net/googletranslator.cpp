/*
 * Turns language listing, detection and translation into web service calls and picks the results
 * out of the JSON answers. Each operation passes through an inherited call helper that fills a
 * map, with a lambda adding the request's own content where there is any. Callers deal in language
 * names, while the service deals in codes; codeOf and nameOf convert between them.
 */
#include "googletranslator.h"

#include "httprequest.h"
#include "log.h"

#include <QUrl>

namespace {

// A missing or mistyped "data" gives an empty map, so the lookups chained on it yield empty lists
// rather than fail.
QVariantMap dataOf(const QVariantMap &answer)
{
    return answer.value(QStringLiteral("data")).toMap();
}

} // namespace

GoogleTranslator::GoogleTranslator(const QVariantMap &properties) : LanguageTranslator(properties)
{
    logName = QStringLiteral("GoogleTranslator");
}

bool GoogleTranslator::fillSupportedLanguages()
{
    QVariantMap answer;
    if (!callService(FillOperation, nullptr, &answer))
        return false;
    // Keyed by code, so a code listed twice keeps its last name.
    QMap<QString, QString> received;
    for (const QVariant &element : dataOf(answer).value(QStringLiteral("languages")).toList()) {
        const QVariantMap language = element.toMap();
        received.insert(language.value(QStringLiteral("language")).toString(),
                        language.value(QStringLiteral("name")).toString());
    }
    storeLanguages(received);
    return true;
}

// Returns the language's name, not its code. An empty result means a failed call, an unusable
// answer or a code that nameOf does not know; the log tells the last two apart.
QString GoogleTranslator::detectLanguage(const QString &text) const
{
    QVariantMap answer;
    if (!callDetect(
            text,
            [&text](HttpRequest &request) { request.setContentData("q=" + QUrl::toPercentEncoding(text)); },
            &answer))
        return QString();
    QString code;
    // Detections are a list of lists: from [[{"language":"en"}]] the first entry of the first list
    // gives "en".
    const QVariantList detections = dataOf(answer).value(QStringLiteral("detections")).toList();
    if (!detections.isEmpty()) {
        const QVariantList first = detections.at(0).toList();
        if (!first.isEmpty())
            code = first.at(0).toMap().value(QStringLiteral("language")).toString();
    }
    if (code.isEmpty()) {
        ZV_LOG(Log::ErrorMessages) << "GoogleTranslator::Invalid request result" << compactJson(answer);
        closeWaitDialog();
        return QString();
    }
    const QString name = nameOf(code);
    if (!name.isEmpty())
        ZV_LOG(Log::ObjectsData) << "GoogleTranslator::Detected language" << name;
    else
        ZV_LOG(Log::ObjectsData) << "GoogleTranslator::Detected not supported language" << code;
    closeWaitDialog();
    return name;
}

QString GoogleTranslator::translate(const QString &sourceLanguage, const QString &targetLanguage,
                                    const QString &text) const
{
    QVariantMap answer;
    if (!callTranslate(
            sourceLanguage, targetLanguage, text,
            [&](HttpRequest &request) {
                // Parameters are passed unescaped because HttpRequest escapes them itself;
                // escaping here too would turn a blank into a literal "%20" in the text.
                request.addParam(QStringLiteral("q"), text);
                request.addParam(QStringLiteral("source"), codeOf(sourceLanguage));
                request.addParam(QStringLiteral("target"), codeOf(targetLanguage));
            },
            &answer))
        return QString();
    const QVariantList translations = dataOf(answer).value(QStringLiteral("translations")).toList();
    if (translations.isEmpty()) {
        ZV_LOG(Log::ErrorMessages) << "GoogleTranslator::Invalid request result" << compactJson(answer);
        // Once the call has succeeded, each way out closes the wait dialog, this early one
        // included.
        closeWaitDialog();
        return QString();
    }
    const QString result = translations.at(0).toMap().value(QStringLiteral("translatedText")).toString();
    ZV_LOG(Log::ObjectsData) << "GoogleTranslator::Translated text" << result;
    closeWaitDialog();
    return result;
}
