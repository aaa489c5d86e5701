#pragma once

#include "zvnet_global.h"

#include <QMap>
#include <QObject>
#include <QVariantMap>

#include <functional>

class HttpRequest;

// The base of the machine-translation clients: the configuration of one
// translation web service, the requests built from it, the languages the
// service supports and the process's one translator.
class ZVNET_EXPORT LanguageTranslator : public QObject
{
    Q_OBJECT

public:
    enum LanguageTranslatorType { Microsoft = 0, Google = 1, Yandex = 2 };
    Q_ENUM(LanguageTranslatorType)

    explicit LanguageTranslator(const QVariantMap &properties);
    explicit LanguageTranslator(const QString &configFileName = QString());

    virtual bool fillSupportedLanguages();
    virtual QString detectLanguage(const QString &text) const;
    virtual QString translate(const QString &sourceLanguage, const QString &targetLanguage,
                              const QString &text) const;

    QVariantMap getProperties() const { return properties; }
    QMap<QString, QString> getSupportedLanguages() const { return supportedLanguages; }

    // The process's translator, made from the default configuration file on
    // first use (no lock: the first call must not race with another).
    static LanguageTranslator *instance();
    // A translator of the configured type for the given properties.
    static LanguageTranslator *create(const QVariantMap &properties);

    // The longest one request of the service may take (milliseconds): the
    // operations wait with user input held back under a wait dialog that
    // cannot be cancelled, so a service that never answers would hold the
    // program for ever. Past it the request is aborted and the operation
    // ends as after a transport failure. Below 1: the default.
    static constexpr int DefaultRequestTimeout = 30000;
    void setRequestTimeout(int msecs) { requestTimeout = msecs > 0 ? msecs : DefaultRequestTimeout; }
    int getRequestTimeout() const { return requestTimeout; }

    QString translateFromRusToEng(const QString &text, bool removeArticles) const;
    static QString removeEnglishArticles(QString text);

signals:
    void languagesReceived(QMap<QString, QString> languages);

protected:
    HttpRequest *getHttpRequest(const QString &operation) const;

    // The operation frame shared by the services.
    QString codeOf(const QString &name) const;
    QString nameOf(const QString &code) const;
    void traceDetect(const QString &text) const;
    void traceTranslate(const QString &source, const QString &target, const QString &text) const;
    bool noLanguages() const;
    void openWaitDialog(bool forFill) const;
    void closeWaitDialog() const;
    enum Operation { FillOperation, DetectOperation, TranslateOperation };
    void reportServiceError(Operation operation, double code, const QString &message) const;
    // The request of one operation: opens the wait dialog, makes the request
    // from the operation's configuration, lets fill add to it, executes and
    // deletes it and puts the answer in *answer. A service error in the
    // answer is reported (false).
    bool callService(Operation operation, const std::function<void(HttpRequest &)> &fill,
                     QVariantMap *answer) const;
    // The frame of a detection and of a translation: the trace line, then,
    // with supported languages, the request of the operation (callService).
    bool callDetect(const QString &text, const std::function<void(HttpRequest &)> &fill, QVariantMap *answer) const;
    bool callTranslate(const QString &source, const QString &target, const QString &text,
                       const std::function<void(HttpRequest &)> &fill, QVariantMap *answer) const;
    // Whether the answer is a service error ("code" and "message" both
    // present), with its code and message; read as the Microsoft and Google
    // clients read them.
    virtual bool serviceError(const QVariantMap &answer, double *code, QString *message) const;
    // The map as compact JSON text, for log lines.
    static QString compactJson(const QVariantMap &map);
    void storeLanguages(const QMap<QString, QString> &received);
    QString className() const;

    QVariantMap properties;
    QMap<QString, QString> supportedLanguages;
    // The class name that begins the log lines (the services declare no
    // meta-object of their own).
    QString logName = QStringLiteral("LanguageTranslator");
    int requestTimeout = DefaultRequestTimeout;

private:
    static QVariantMap getConfigProperties(const QString &fileName);
    static QString getDefaultConfigFileName();
};

// "code" and "message" of a service error read as the Microsoft and Google
// clients read them.
namespace zvnet {
ZVNET_EXPORT double serviceErrorCode(const QVariant &code);
ZVNET_EXPORT QString serviceErrorMessage(const QVariant &message);
} // namespace zvnet
