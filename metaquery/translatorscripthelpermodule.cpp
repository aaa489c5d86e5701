/*
 * Translates meta-query text for scripts and hands the parsed query back as a script object. The
 * single entry point takes the engine from its own argument, registers the conversions for the
 * value types once on that engine, then parses the text with the shared translator or, when there
 * is none, with a temporary one. A second translation step runs on the parsed query before its
 * model is wrapped. The conversions turn C++ lists into script arrays of plain objects; only error
 * codes and string lists also travel back from the script.
 */
#include "translatorscripthelpermodule.h"

#include "queryinfowrapper.h"
#include "translator.h"

#include <QScriptEngine>

namespace {

// The position goes out as a double because script numbers are doubles; it stays exact up to 2^53.
QScriptValue errorCodeToScript(QScriptEngine *engine, const ErrorCode &e)
{
    QScriptValue value = engine->newObject();
    value.setProperty(QStringLiteral("code"), e.code);
    value.setProperty(QStringLiteral("text"), e.text);
    value.setProperty(QStringLiteral("position"), double(e.position));
    return value;
}

void errorCodeFromScript(const QScriptValue &value, ErrorCode &e)
{
    e = ErrorCode(value.property(QStringLiteral("code")).toInt32(), value.property(QStringLiteral("text")).toString(),
                  quint64(value.property(QStringLiteral("position")).toNumber()));
}

// Entry i of the list becomes element i of a script array, as an object with type and name.
QScriptValue sourcesToScript(QScriptEngine *engine, const QList<QueryInfoWrapper::QuerySource> &list)
{
    QScriptValue array = engine->newArray(uint(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        QScriptValue item = engine->newObject();
        item.setProperty(QStringLiteral("type"), list.at(i).type);
        item.setProperty(QStringLiteral("name"), list.at(i).name);
        array.setProperty(quint32(i), item);
    }
    return array;
}

// Leaves the list untouched: the registration demands a function for both directions, but sources
// only travel towards the script.
void sourcesFromScript(const QScriptValue &, QList<QueryInfoWrapper::QuerySource> &)
{
}

using ElementLists = QList<QList<QueryInfoWrapper::ElementExpression>>;

// Keeps the nesting: the script reads element j of list i as result[i][j], and an empty inner list
// becomes an empty array.
QScriptValue elementsToScript(QScriptEngine *engine, const ElementLists &lists)
{
    QScriptValue outer = engine->newArray(uint(lists.size()));
    for (int i = 0; i < lists.size(); ++i) {
        QScriptValue inner = engine->newArray(uint(lists.at(i).size()));
        for (int j = 0; j < lists.at(i).size(); ++j) {
            QScriptValue item = engine->newObject();
            item.setProperty(QStringLiteral("type"), lists.at(i).at(j).type);
            item.setProperty(QStringLiteral("value"), lists.at(i).at(j).value);
            inner.setProperty(quint32(j), item);
        }
        outer.setProperty(quint32(i), inner);
    }
    return outer;
}

void elementsFromScript(const QScriptValue &, ElementLists &)
{
}

// The value types of the query object's slots, so that scripts can call
// every slot and read its answer (once per engine).
void registerScriptTypes(QScriptEngine *engine)
{
    const char *marker = "objectTranslatorTypes";
    // The mark is a dynamic property of the engine itself, so a second engine gets its own
    // registration; before the first call the property is unset and reads as false.
    if (engine->property(marker).toBool())
        return;
    engine->setProperty(marker, true);
    qScriptRegisterMetaType<ErrorCode>(engine, errorCodeToScript, errorCodeFromScript);
    qScriptRegisterMetaType<QList<QueryInfoWrapper::QuerySource>>(engine, sourcesToScript, sourcesFromScript);
    qScriptRegisterMetaType<ElementLists>(engine, elementsToScript, elementsFromScript);
    qScriptRegisterSequenceMetaType<QList<QString>>(engine);
}

} // namespace

Q_DECLARE_METATYPE(QList<QueryInfoWrapper::QuerySource>)
Q_DECLARE_METATYPE(ElementLists)

TranslatorScriptHelperModule::TranslatorScriptHelperModule()
{
    setObjectName(QStringLiteral("TranslatorScriptHelperModule"));
}

QScriptValue TranslatorScriptHelperModule::translateToQuery(QScriptValue metaQueryTextValue)
{
    QScriptEngine *engine = metaQueryTextValue.engine();
    // The objects made here need an engine; a value that is bound to none gives an invalid result.
    if (!engine)
        return QScriptValue();
    registerScriptTypes(engine);
    const QString text = metaQueryTextValue.toString();
    // Query objects handed to scripts belong to no one (Qt ownership, no
    // parent): collecting the script value does not delete them.
    QueryInfoWrapper *wrapper = nullptr;
    if (text.isEmpty()) {
        wrapper = new QueryInfoWrapper(QStringLiteral("SELECT_KW"));
    } else {
        Translator local;
        // The fallback is declared outside the conditional so that the pointer stays valid through
        // both calls below.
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
