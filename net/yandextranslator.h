#pragma once

#include "languagetranslator.h"

// The translator that talks to the Yandex translation web service; its
// addresses, credentials and parameters come from the configuration.
class ZVNET_EXPORT YandexTranslator : public LanguageTranslator
{
public:
    explicit YandexTranslator(const QVariantMap &properties);

    bool fillSupportedLanguages() override;
    QString detectLanguage(const QString &text) const override;
    QString translate(const QString &sourceLanguage, const QString &targetLanguage,
                      const QString &text) const override;

protected:
    bool serviceError(const QVariantMap &answer, double *code, QString *message) const override;
};
