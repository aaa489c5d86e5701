#pragma once

#include "languagetranslator.h"

// The translator that talks to the Microsoft translation web service; its
// addresses, credentials and parameters come from the configuration.
class ZVNET_EXPORT MicrosoftTranslator : public LanguageTranslator
{
public:
    explicit MicrosoftTranslator(const QVariantMap &properties);

    bool fillSupportedLanguages() override;
    QString detectLanguage(const QString &text) const override;
    QString translate(const QString &sourceLanguage, const QString &targetLanguage,
                      const QString &text) const override;
};
