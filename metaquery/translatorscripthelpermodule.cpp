#include "translatorscripthelpermodule.h"

#include "queryinfowrapper.h"
#include "translator.h"

#include <QScriptEngine>

TranslatorScriptHelperModule::TranslatorScriptHelperModule()
{
    setObjectName(QStringLiteral("TranslatorScriptHelperModule"));
}

QScriptValue TranslatorScriptHelperModule::translateToQuery(QScriptValue metaQueryTextValue)
{
    QScriptEngine *engine = metaQueryTextValue.engine();
    if (!engine)
        return QScriptValue();
    const QString text = metaQueryTextValue.toString();
    // Query objects handed to scripts belong to no one (Qt ownership, no
    // parent): collecting the script value does not delete them.
    QueryInfoWrapper *wrapper = nullptr;
    if (text.isEmpty()) {
        wrapper = new QueryInfoWrapper(QStringLiteral("SELECT_KW"));
    } else {
        Translator local;
        Translator *translator = objectTranslator ? objectTranslator : &local;
        Translator::ResultTranslate result = translator->translateToObject(text);
        if (!result.query)
            return QScriptValue();
        // The generation completes the model (aliases, column names); its
        // outcome is not needed here.
        translator->translate(result.query, QVariantMap());
        wrapper = new QueryInfoWrapper(result.query->queryInfo());
    }
    return engine->newQObject(wrapper, QScriptEngine::QtOwnership);
}
