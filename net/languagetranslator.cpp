#include "languagetranslator.h"

#include "googletranslator.h"
#include "httprequest.h"
#include "log.h"
#include "microsofttranslator.h"
#include "systemutils.h"
#include "yandextranslator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTextCodec>

namespace {

LanguageTranslator *processTranslator = nullptr;

QString tr8(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

SystemUtils *facade()
{
    static SystemUtils *own = nullptr;
    if (systemUtils)
        return systemUtils;
    if (!own)
        own = new SystemUtils;
    return own;
}

} // namespace

namespace zvnet {

double serviceErrorCode(const QVariant &code)
{
    switch (code.userType()) {
    case QMetaType::Bool:
        return code.toBool() ? 1 : 0;
    case QMetaType::QString:
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return code.toDouble();
    default:
        return 0;
    }
}

QString serviceErrorMessage(const QVariant &message)
{
    switch (message.userType()) {
    case QMetaType::QString:
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return message.toString();
    default:
        return QString();
    }
}

} // namespace zvnet

LanguageTranslator::LanguageTranslator(const QVariantMap &properties_) : properties(properties_)
{
}

LanguageTranslator::LanguageTranslator(const QString &configFileName)
    : properties(getConfigProperties(configFileName))
{
}

bool LanguageTranslator::fillSupportedLanguages()
{
    return true;
}

QString LanguageTranslator::detectLanguage(const QString &) const
{
    return QString();
}

QString LanguageTranslator::translate(const QString &, const QString &, const QString &) const
{
    return QString();
}

QString LanguageTranslator::getDefaultConfigFileName()
{
    for (int storage : {1, 0}) {
        const QString path = QStringLiteral("%1/%2/%3")
                                 .arg(facade()->getModelsDir(storage), QStringLiteral("language_translator_configs"),
                                      QStringLiteral("microsoft.conf"));
        if (facade()->findFile(path))
            return path;
    }
    return QString();
}

QVariantMap LanguageTranslator::getConfigProperties(const QString &fileName)
{
    QString name = fileName;
    if (name.isEmpty()) {
        name = getDefaultConfigFileName();
        if (name.isEmpty())
            ZV_LOG(Log::ErrorMessages) << "LanguageTranslator::Config file not found";
    }
    return facade()->variantMapFromJson(facade()->readTextFromFile(name));
}

LanguageTranslator *LanguageTranslator::create(const QVariantMap &properties)
{
    const QMetaEnum types = QMetaEnum::fromType<LanguageTranslatorType>();
    bool known = false;
    const int type =
        types.keyToValue(properties.value(QStringLiteral("type")).toString().toLatin1().constData(), &known);
    switch (known ? type : Microsoft) {
    case Google:
        return new GoogleTranslator(properties);
    case Yandex:
        return new YandexTranslator(properties);
    default:
        return new MicrosoftTranslator(properties);
    }
}

LanguageTranslator *LanguageTranslator::instance()
{
    if (processTranslator)
        return processTranslator;
    processTranslator = create(getConfigProperties(QString()));
    processTranslator->fillSupportedLanguages();
    return processTranslator;
}

QString LanguageTranslator::removeEnglishArticles(QString text)
{
    text.replace(QStringLiteral(" a "), QStringLiteral(" "), Qt::CaseInsensitive);
    text.replace(QStringLiteral(" an "), QStringLiteral(" "), Qt::CaseInsensitive);
    text.replace(QStringLiteral(" the "), QStringLiteral(" "), Qt::CaseInsensitive);
    if (text.startsWith(QStringLiteral("a "), Qt::CaseInsensitive))
        text.replace(0, 2, QStringLiteral(" "));
    if (text.startsWith(QStringLiteral("an "), Qt::CaseInsensitive))
        text.replace(0, 3, QStringLiteral(" "));
    if (text.startsWith(QStringLiteral("the "), Qt::CaseInsensitive))
        text.remove(0, 4);
    return text;
}

QString LanguageTranslator::translateFromRusToEng(const QString &text, bool removeArticles) const
{
    const QString result = translate(QStringLiteral("Russian"), QStringLiteral("English"), text);
    return removeArticles ? removeEnglishArticles(result) : result;
}

HttpRequest *LanguageTranslator::getHttpRequest(const QString &operation) const
{
    const QVariantMap section = properties.value(operation + QStringLiteral("Params")).toMap();
    auto *request = new HttpRequest(section.value(QStringLiteral("url")).toString());
    const QString method = section.contains(QStringLiteral("method"))
                               ? section.value(QStringLiteral("method")).toString()
                               : properties.value(QStringLiteral("method")).toString();
    request->setUseGet(method == QLatin1String("GET"));
    const QString contentType = section.contains(QStringLiteral("contentType"))
                                    ? section.value(QStringLiteral("contentType")).toString()
                                    : properties.value(QStringLiteral("contentType")).toString();
    request->setContentType(contentType);
    request->addParams(properties.value(QStringLiteral("params")).toMap());
    request->addParams(section.value(QStringLiteral("params")).toMap());
    request->addRawHeaders(properties.value(QStringLiteral("headers")).toMap());
    request->addRawHeaders(section.value(QStringLiteral("headers")).toMap());
    return request;
}

QString LanguageTranslator::codeOf(const QString &name) const
{
    for (auto it = supportedLanguages.cbegin(); it != supportedLanguages.cend(); ++it)
        if (it.value() == name)
            return it.key();
    return QString();
}

QString LanguageTranslator::nameOf(const QString &code) const
{
    return supportedLanguages.value(code);
}

QString LanguageTranslator::className() const
{
    return logName;
}

void LanguageTranslator::traceDetect(const QString &text) const
{
    ZV_LOG(Log::ObjectsData) << className() + QStringLiteral("::Detecting language of text") << text;
}

void LanguageTranslator::traceTranslate(const QString &source, const QString &target, const QString &text) const
{
    ZV_LOG(Log::ObjectsData) << className() + QStringLiteral("::Translating") << text << "from" << source << "to"
                             << target;
}

bool LanguageTranslator::noLanguages() const
{
    if (!supportedLanguages.isEmpty())
        return false;
    ZV_LOG(Log::ObjectsData) << className() + QStringLiteral("::No supported languages");
    return true;
}

void LanguageTranslator::openWaitDialog(bool forFill) const
{
    if (forFill) {
        facade()->showWaitDialog(false, false);
        facade()->setupWaitDialogProgress(tr8("Загрузка списка языков перевода"), 0);
    } else {
        facade()->showWaitDialogWithDelay(1500, false, false);
    }
}

void LanguageTranslator::closeWaitDialog() const
{
    facade()->hideWaitDialog(QString(), true);
}

void LanguageTranslator::reportServiceError(Operation operation, double code, const QString &message) const
{
    static const char *const logTexts[] = {"::Can't get supported languages, error code",
                                           "::Can't detect language, error code", "::Can't translate, error code"};
    static const char *const details[] = {
        "Ошибка получения списка поддерживаемых языков\nКод ошибки: %1\nТекст ошибки: %2",
        "Ошибка определения языка перевода\nКод ошибки: %1\nТекст ошибки: %2",
        "Ошибка выполнения перевода\nКод ошибки: %1\nТекст ошибки: %2"};
    ZV_LOG(Log::ErrorMessages) << className() + QLatin1String(logTexts[operation]) << code << "error message"
                               << message;
    facade()->showErrorMessage(tr8("Ошибка выполнение перевода"), QString(),
                               tr8(details[operation]).arg(QString::number(code), message), tr8("Ошибка перевода"),
                               0, 3);
    closeWaitDialog();
}

void LanguageTranslator::storeLanguages(const QMap<QString, QString> &received)
{
    for (auto it = received.cbegin(); it != received.cend(); ++it)
        supportedLanguages.insert(it.key(), it.value());
    ZV_LOG(Log::ObjectsData) << className() + QStringLiteral("::Received supported languages")
                             << supportedLanguages.values();
    emit languagesReceived(supportedLanguages);
    closeWaitDialog();
}

bool LanguageTranslator::callService(Operation operation, const std::function<void(HttpRequest &)> &fill,
                                     QVariantMap *answer) const
{
    static const char *const operationNames[] = {"getSupportedLanguages", "detectLanguage", "translate"};
    openWaitDialog(operation == FillOperation);
    QScopedPointer<HttpRequest> request(getHttpRequest(QString::fromLatin1(operationNames[operation])));
    if (fill)
        fill(*request);
    request->setTimeout(requestTimeout);
    *answer = request->execute();
    request.reset();
    double code = 0;
    QString message;
    if (serviceError(*answer, &code, &message)) {
        reportServiceError(operation, code, message);
        return false;
    }
    return true;
}

bool LanguageTranslator::callDetect(const QString &text, const std::function<void(HttpRequest &)> &fill,
                                    QVariantMap *answer) const
{
    traceDetect(text);
    return !noLanguages() && callService(DetectOperation, fill, answer);
}

bool LanguageTranslator::callTranslate(const QString &source, const QString &target, const QString &text,
                                       const std::function<void(HttpRequest &)> &fill, QVariantMap *answer) const
{
    traceTranslate(source, target, text);
    return !noLanguages() && callService(TranslateOperation, fill, answer);
}

bool LanguageTranslator::serviceError(const QVariantMap &answer, double *code, QString *message) const
{
    if (!answer.contains(QStringLiteral("code")) || !answer.contains(QStringLiteral("message")))
        return false;
    *code = zvnet::serviceErrorCode(answer.value(QStringLiteral("code")));
    *message = zvnet::serviceErrorMessage(answer.value(QStringLiteral("message")));
    return true;
}

QString LanguageTranslator::compactJson(const QVariantMap &map)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}
