#include "microsofttranslator.h"

#include "httprequest.h"
#include "log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QByteArray textBody(const QString &text)
{
    return QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("Text"), text}}}).toJson(QJsonDocument::Compact);
}

QJsonArray rawArray(const QVariantMap &answer)
{
    return QJsonDocument::fromJson(answer.value(QStringLiteral("raw")).toString().toUtf8()).array();
}

} // namespace

MicrosoftTranslator::MicrosoftTranslator(const QVariantMap &properties) : LanguageTranslator(properties)
{
    logName = QStringLiteral("MicrosoftTranslator");
}

bool MicrosoftTranslator::fillSupportedLanguages()
{
    QVariantMap answer;
    if (!callService(FillOperation, nullptr, &answer))
        return false;
    QMap<QString, QString> received;
    const QVariantMap translation = answer.value(QStringLiteral("translation")).toMap();
    for (auto it = translation.cbegin(); it != translation.cend(); ++it)
        received.insert(it.key(), it.value().toMap().value(QStringLiteral("name")).toString());
    storeLanguages(received);
    return true;
}

QString MicrosoftTranslator::detectLanguage(const QString &text) const
{
    QVariantMap answer;
    if (!callDetect(text, [&text](HttpRequest &request) { request.setContentData(textBody(text)); }, &answer))
        return QString();
    const QJsonArray array = rawArray(answer);
    const QString code = array.isEmpty() ? QString() : array.at(0).toObject().value(QStringLiteral("language")).toString();
    const QString name = nameOf(code);
    if (!name.isEmpty())
        ZV_LOG(Log::ObjectsData) << "MicrosoftTranslator::Detected language" << name;
    else
        ZV_LOG(Log::ErrorMessages) << "MicrosoftTranslator::Invalid request result" << compactJson(answer);
    closeWaitDialog();
    return name;
}

QString MicrosoftTranslator::translate(const QString &sourceLanguage, const QString &targetLanguage,
                                       const QString &text) const
{
    QVariantMap answer;
    if (!callTranslate(
            sourceLanguage, targetLanguage, text,
            [&](HttpRequest &request) {
                request.addParam(QStringLiteral("from"), codeOf(sourceLanguage));
                request.addParam(QStringLiteral("to"), codeOf(targetLanguage));
                request.setContentData(textBody(text));
            },
            &answer))
        return QString();
    const QJsonArray array = rawArray(answer);
    const QJsonArray translations =
        array.isEmpty() ? QJsonArray() : array.at(0).toObject().value(QStringLiteral("translations")).toArray();
    if (translations.isEmpty()) {
        ZV_LOG(Log::ErrorMessages) << "MicrosoftTranslator::Invalid request result" << compactJson(answer);
        closeWaitDialog();
        return QString();
    }
    const QString result = translations.at(0).toObject().value(QStringLiteral("text")).toString();
    ZV_LOG(Log::ObjectsData) << "MicrosoftTranslator::Translated text" << result;
    closeWaitDialog();
    return result;
}
