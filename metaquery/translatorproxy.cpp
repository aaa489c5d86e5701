#include "translatorproxy.h"

#include "systemutils.h"
#include "zvconstants.h"

TranslatorProxy::TranslatorProxy(bool useNative, QObject *parent) : Translator(useNative, parent)
{
}

void TranslatorProxy::init()
{
    if (systemUtils && systemUtils->isAppServerExist()) {
        initFromVariant(systemUtils->makeAppServerRequest(this, QLatin1String(zv::translatorInitRequest), QVariantMap()));
        return;
    }
    // The tables come from their stored form while the metabase is unchanged;
    // otherwise they are read afresh and stored for the next start.
    Translator::initFromStore();
}

void TranslatorProxy::setAccessOn()
{
    if (systemUtils && systemUtils->isAppServerExist()) {
        setAccessOnFromVariant(
            systemUtils->makeAppServerRequest(this, QLatin1String(zv::translatorAccessRequest), QVariantMap()));
        return;
    }
    Translator::setAccessOn();
}

void createTranslator(bool useNative)
{
    if (!objectTranslator) {
        objectTranslator = new TranslatorProxy(useNative);
        // Pages of a data unit and reruns of one meta query with new bind
        // values are translated once per metadata and rights generation.
        objectTranslator->setUseCacheQuery(true);
    }
    if (useNative)
        objectTranslator->setUseNative(true);
    objectTranslator->init();
}
