#include "exchangedata.h"
#include "exchangeexport_p.h"

#include "scripthelper.h"
#include "zvconstants.h"

#include <QScriptEngine>

namespace {

// The objects a rule script gets are the script's own: listed for the
// limited level, at which the scripts a file carries run for a user
// without the administrator right.
[[maybe_unused]] const bool listedForRuleScripts = [] {
    ScriptHelper::registerReachable(&ObjectExchange::staticMetaObject, ScriptHelper::limitedLevel);
    ScriptHelper::registerReachable(&ParametersExchange::staticMetaObject, ScriptHelper::limitedLevel);
    return true;
}();

QVariant dataHelperModule()
{
    return QVariant::fromValue(scriptHelper ? scriptHelper->getModuleObject(QStringLiteral("objectDataHelper"))
                                            : static_cast<QObject *>(nullptr));
}

QString asBody(const QString &script)
{
    return QStringLiteral("function main(){\n%1\n}").arg(script);
}

// The exception a run ended in, as a script shows it; empty when none.
QString thrownText(QScriptEngine *engine)
{
    if (!engine || !engine->hasUncaughtException())
        return QString();
    const QString text = engine->uncaughtException().toString();
    return text.isEmpty() ? QStringLiteral("uncaught exception") : text;
}

} // namespace

QString zvexchangeexport::runScriptBody(const QString &script, const QVariantMap &globals)
{
    if (!scriptHelper)
        return QString();
    // An engine of the run's own, which tells how the script ended.
    QScriptEngine *engine = scriptHelper->createScriptEngine();
    const QVariantMap options{{QString::fromLatin1(zv::scriptOptionEngine), QVariant::fromValue<QObject *>(engine)},
                              {QString::fromLatin1(zv::scriptOptionDeleteEngineOnExit), false}};
    scriptHelper->executeScript(QStringLiteral("main"), asBody(script), QVariantMap(), globals, options);
    const QString thrown = thrownText(engine);
    scriptHelper->deleteScriptEngine(engine);
    // As a run that ends its engine itself leaves it.
    scriptHelper->setShowErrorMessages(QScriptValue(true));
    return thrown;
}

QString ExchangeData::executeScript(const QString &script, ObjectExchange *object, QVariantMap &globals)
{
    globals.insert(QStringLiteral("objectDataHelper"), dataHelperModule());
    if (object)
        globals.insert(QStringLiteral("objectExchange"), QVariant::fromValue(object));
    return zvexchangeexport::runScriptBody(script, globals);
}

QString ExchangeData::executeScript(const QString &script, QScriptEngine *engine, ObjectExchange *object)
{
    if (!engine || !scriptHelper)
        return QString();
    engine->globalObject().setProperty(QStringLiteral("objectExchange"), ScriptHelper::wrapObject(engine, object));
    const QVariantMap options{{QString::fromLatin1(zv::scriptOptionEngine), QVariant::fromValue(engine)},
                              {QString::fromLatin1(zv::scriptOptionDeleteEngineOnExit), false}};
    scriptHelper->executeScript(QString(), script, QList<QScriptValue>(), QVariantMap(), options);
    const QString thrown = thrownText(engine);
    // The engine goes on with the next object.
    engine->clearExceptions();
    return thrown;
}

int ExchangeData::runWholeExchangeScript(RulesExchange *rules, const QString &script, QVariantMap &params)
{
    errorsExchange.clear();
    ParametersExchange parameters(params[QStringLiteral("parameters")].toMap());
    QVariantMap globals{{QStringLiteral("objectDataHelper"), dataHelperModule()},
                        {QStringLiteral("objectParameters"), QVariant::fromValue(&parameters)},
                        {QStringLiteral("fileForLoad"), params[QStringLiteral("nameXMLFileForLoad")]},
                        {QStringLiteral("rulesExchange"), rules ? rules->toVariantMap() : QVariantMap()}};
    // The run's own engine tells whether it ended in an uncaught
    // exception: the value it then gives back is the thrown one, no output
    // of the exchange.
    QVariant output;
    QString thrown;
    if (scriptHelper) {
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        const QVariantMap options{{QString::fromLatin1(zv::scriptOptionEngine), QVariant::fromValue<QObject *>(engine)},
                                  {QString::fromLatin1(zv::scriptOptionDeleteEngineOnExit), false}};
        output = scriptHelper->executeScript(QStringLiteral("main"), asBody(script), QVariantMap(), globals, options);
        thrown = thrownText(engine);
        if (!thrown.isEmpty())
            output = QVariant();
        scriptHelper->deleteScriptEngine(engine);
        // As a run that ends its engine itself leaves it.
        scriptHelper->setShowErrorMessages(QScriptValue(true));
    }
    params.insert(QStringLiteral("exchangeOutputData"), output);
    if (parameters.abort)
        return kodReturn(41, parameters.textInfo);
    // A run that failed did not do the exchange it was to do.
    if (!thrown.isEmpty())
        return kodReturn(41, thrown);
    return 0;
}

int ExchangeData::uploadDataByScript(RulesExchange *rules, QVariantMap &params)
{
    return runWholeExchangeScript(rules, rules ? rules->scriptUploadData : QString(), params);
}

int ExchangeData::downloadDataByScript(RulesExchange *rules, QVariantMap &params)
{
    return runWholeExchangeScript(rules, rules ? rules->scriptDownloadData : QString(), params);
}
