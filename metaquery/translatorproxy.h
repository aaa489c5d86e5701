#pragma once

#include "translator.h"

// The class of objectTranslator: takes the cache and the access rights from
// the application server when one is configured (GUI thread only), and
// otherwise loads them locally.
class ZVMETAQUERY_EXPORT TranslatorProxy : public Translator
{
    Q_OBJECT

public:
    explicit TranslatorProxy(bool useNative = false, QObject *parent = nullptr);

public slots:
    void init() override;
    void setAccessOn() override;
};

// Makes objectTranslator on the first call and (re)loads its cache on every
// call; a true flag switches native mode on for good.
ZVMETAQUERY_EXPORT void createTranslator(bool useNative);
