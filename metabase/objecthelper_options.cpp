// Options of the project: the option cache that the object data helper
// fills at start-up, option references written inside texts, the two
// reads of the options table of the meta schema, and project settings.

#include "objecthelper.h"
#include "optionreferences.h"
#include "optionvalues.h"

#include "log.h"
#include "systemutils.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <cmath>
#include <functional>
#include <limits>

namespace {

const QString functionFormBegin = QStringLiteral("M_GET_OPTION('");
const QString functionFormEnd = QStringLiteral("')");
const QChar referenceSign = QLatin1Char('@');

bool isNumericEditType(const QString &editType)
{
    return editType == QLatin1String("integer") || editType == QLatin1String("float")
        || editType == QLatin1String("rub");
}

bool isBoolText(const QString &text)
{
    static const QStringList words{QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("t"),
                                   QStringLiteral("f"),    QStringLiteral("1"),     QStringLiteral("0")};
    return words.contains(text.trimmed().toLower());
}

// An option's value goes into a meta query where its author wrote the
// reference. Option values are data that each user may set, so the text is
// made harmless before it is inserted: inside a text literal ('@Opt@') a
// doubled quote stays a quote, and a value of a number, boolean or link type
// stands bare only when it really is such a value. A query or a condition
// (edit types "query" and "querycondition") is meta-query text written to
// stand bare (column IN @Opt@): its quotes are its own literals and are kept
// as they are, unless the reference stands inside a literal.
QString optionTextForQuery(const ObjectHelper::OptionCache &option, bool inLiteral)
{
    const FieldType &type = option.typeInfo.fieldType;
    const QString &editType = type.editType;
    if (isNumericEditType(editType) || FieldInfo::isLinkedType(editType) || editType == QLatin1String("bool")) {
        if (option.value.isNull() || !option.value.isValid())
            return QStringLiteral("NULL");
        const QString text = option.value.toString().trimmed();
        bool ok = false;
        if (FieldInfo::isLinkedType(editType))
            text.toULongLong(&ok);
        else if (editType == QLatin1String("bool"))
            ok = isBoolText(text);
        else
            ok = FieldInfo::isNumberText(text);
        return ok ? text : QStringLiteral("NULL");
    }
    bool quoted = false;
    QString text = FieldInfo::convertFieldValueForDb(option.value, type, option.name, quoted);
    const bool queryText = editType == QLatin1String("query") || editType == QLatin1String("querycondition");
    if (queryText && !inLiteral)
        return text;
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    // A text that comes back through this function (a data unit fills its
    // text before the executor fills it again) must not read as another
    // option's reference: each "@" of a value stands in a literal of its own.
    if (!queryText)
        text.replace(referenceSign, QLatin1String("'||'@'||'"));
    return text;
}

// The function form M_GET_OPTION('name') becomes the "@" form, as the
// executor reads it.
QString referenceForm(QString str)
{
    for (;;) {
        const int begin = str.indexOf(functionFormBegin);
        if (begin < 0)
            break;
        const int end = str.indexOf(functionFormEnd, begin);
        if (end < 0)
            break;
        str.replace(end, functionFormEnd.size(), referenceSign);
        str.replace(begin, functionFormBegin.size(), referenceSign);
    }
    return str;
}

// The one pairing of the "@" signs that filling a text and guarding a
// user's text share: the function form becomes the "@" form first, then
// each reference between a pair of signs is replaced by what write answers
// for its name (empty for "@@") and whether its opening and its closing
// sign stand inside a text literal (quotes toggle it, a doubled quote
// twice). An unpaired sign and what follows it stay as they are.
QString replaceReferences(const QString &text,
                          const std::function<QString(const QString &, bool, bool)> &write)
{
    // A text with no sign and no function form has nothing to replace (the
    // executor asks this of every statement it runs, most of them long and
    // without a reference): it comes back as it is, without the walk.
    if (!text.contains(referenceSign) && !text.contains(functionFormBegin))
        return text;
    const QString str = referenceForm(text);
    QString result;
    result.reserve(str.size());
    QString name;
    bool inside = false;
    bool inLiteral = false;
    bool openedInLiteral = false;
    for (const QChar c : str) {
        if (c == QLatin1Char('\''))
            inLiteral = !inLiteral;
        if (c != referenceSign) {
            if (inside)
                name.append(c);
            else
                result.append(c);
            continue;
        }
        if (!inside) {
            inside = true;
            openedInLiteral = inLiteral;
            continue;
        }
        result.append(write(name, openedInLiteral, inLiteral));
        name.clear();
        inside = false;
    }
    if (inside)
        result.append(referenceSign + name);
    return result;
}

} // namespace

bool ObjectHelper::lessThenByOptionCacheComment(const OptionCache &optionCache1, const OptionCache &optionCache2)
{
    return optionCache1.comment < optionCache2.comment;
}

void ObjectHelper::addOption(const OptionCache &optionCache)
{
    ZV_LOG(Log::Objects) << "ObjectHelper::Add option" << optionCache.name << optionCache.value << "is const"
                         << optionCache.isConst << "is system" << optionCache.isSystem << "is style"
                         << optionCache.isStyle << "is hidden for user" << optionCache.isHiddenForUser;
    options.append(optionCache);
}

QList<ObjectHelper::OptionCache> ObjectHelper::getOptions()
{
    return options;
}

ObjectHelper::OptionCache ObjectHelper::getOptionCache(QString optionName)
{
    ZV_LOG(Log::ObjectsData) << "ObjectHelper::Get option cache" << optionName;
    for (const OptionCache &option : qAsConst(options)) {
        if (option.name == optionName)
            return option;
    }
    return OptionCache();
}

QString ObjectHelper::getOptionName(DBSerial optionId)
{
    ZV_LOG(Log::ObjectsData) << "ObjectHelper::Get option name by id" << optionId;
    for (const OptionCache &option : qAsConst(options)) {
        if (option.id == optionId)
            return option.name;
    }
    return QString();
}

bool ObjectHelper::haveOption(QString optionName)
{
    ZV_LOG(Log::ObjectsData) << "ObjectHelper::Have option" << optionName;
    for (const OptionCache &option : qAsConst(options)) {
        if (option.name == optionName)
            return true;
    }
    return false;
}

bool ObjectHelper::isStyleOption(QString optionName)
{
    ZV_LOG(Log::ObjectsData) << "ObjectHelper::Is option for style" << optionName;
    for (const OptionCache &option : qAsConst(options)) {
        if (option.name == optionName)
            return option.isStyle;
    }
    return false;
}

QVariant ObjectHelper::getOptionValue(QString optionName, QVariant defaultValue)
{
    ZV_LOG(Log::ObjectsData) << "ObjectHelper::Get option value" << optionName;
    for (const OptionCache &option : qAsConst(options)) {
        if (option.name == optionName)
            return option.value;
    }
    return defaultValue;
}

QVariant ObjectHelper::getOptionValue(DBSerial optionId)
{
    ZV_LOG(Log::ObjectsData) << "ObjectHelper::Get option value by id" << optionId;
    for (const OptionCache &option : qAsConst(options)) {
        if (option.id == optionId)
            return option.value;
    }
    return QVariant();
}

void ObjectHelper::setOptionValue(QString optionName, QVariant optionValue)
{
    ZV_LOG(Log::Objects) << "ObjectHelper::Set option" << optionName << "value" << optionValue;
    for (OptionCache &option : options) {
        if (option.name == optionName) {
            option.value = optionValue;
            return;
        }
    }
}

bool ObjectHelper::isOptionString(QString str)
{
    const QString simplified = str.simplified();
    return simplified.startsWith(referenceSign) && simplified.endsWith(referenceSign);
}

QVariant ObjectHelper::getOptionValueForString(QString str)
{
    if (!isOptionString(str))
        return QVariant(str);
    QString name = str.simplified();
    name = name.mid(1, name.size() - 2);
    const OptionCache option = getOptionCache(name);
    const FieldType &type = option.typeInfo.fieldType;
    bool quoted = true;
    const QString text = FieldInfo::convertFieldValueForDb(option.value, type, option.name, quoted);
    QString castType;
    return FieldInfo::convertFieldValueFromDb(text, type, option.name, castType);
}

QString ObjectHelper::insertOptionValuesToString(QString str)
{
    return replaceReferences(str, [this](const QString &name, bool openedInLiteral, bool) -> QString {
        if (name.isEmpty())
            return QStringLiteral("@@");
        const OptionCache option = getOptionCache(name);
        return option.isEmpty() ? referenceSign + name + referenceSign
                                : optionTextForQuery(option, openedInLiteral);
    });
}

// ---- option references in a user's own texts ---------------------------------------------------

namespace {

// The references of the options plain() names become plain text.
QString plainReferences(ObjectHelper *helper, const QString &text,
                        const std::function<bool(const ObjectHelper::OptionCache &)> &plain)
{
    return replaceReferences(text, [helper, &plain](const QString &name, bool openedInLiteral, bool inLiteral) -> QString {
        const ObjectHelper::OptionCache option =
            name.isEmpty() || !helper ? ObjectHelper::OptionCache() : helper->getOptionCache(name);
        if (option.isEmpty() || !plain(option))
            return referenceSign + name + referenceSign;
        if (openedInLiteral && inLiteral)
            return QLatin1String("'||'@'||'") + name + QLatin1String("'||'@'||'");
        return QStringLiteral("NULL");
    });
}

} // namespace

namespace zvoptionrefs {

bool valueReadableBy(const ObjectHelper::OptionCache &option, bool administrator)
{
    return administrator || !option.isSystem;
}

bool readableBy(const ObjectHelper::OptionCache &option, bool administrator)
{
    return !option.isHiddenForUser && valueReadableBy(option, administrator);
}

QString guarded(ObjectHelper *helper, const QString &text, bool administrator)
{
    return plainReferences(helper, text, [administrator](const ObjectHelper::OptionCache &option) {
        return !readableBy(option, administrator);
    });
}

QString valuesGuarded(ObjectHelper *helper, const QString &text, bool administrator)
{
    if (administrator)
        return text;
    return plainReferences(helper, text, [](const ObjectHelper::OptionCache &option) {
        return !valueReadableBy(option, false);
    });
}

QString asText(ObjectHelper *helper, const QString &text)
{
    return plainReferences(helper, text, [](const ObjectHelper::OptionCache &) { return true; });
}

QList<QPair<QString, QString>> insertedTexts(ObjectHelper *helper, const QString &text)
{
    QList<QPair<QString, QString>> texts;
    if (!helper)
        return texts;
    const QStringList parts = referenceForm(text).split(referenceSign);
    // The odd parts stand between a pair of signs, as the filling pairs them.
    for (int i = 1; i + 1 < parts.size(); i += 2) {
        const ObjectHelper::OptionCache option =
            parts.at(i).isEmpty() ? ObjectHelper::OptionCache() : helper->getOptionCache(parts.at(i));
        if (option.isEmpty())
            continue;
        const QString reference = referenceSign + option.name + referenceSign;
        // A query option is inserted as it is where it stands bare and
        // with its quotes doubled inside a literal.
        QStringList forms{optionTextForQuery(option, false), optionTextForQuery(option, true),
                          option.value.toString()};
        forms.removeDuplicates();
        for (const QString &inserted : qAsConst(forms))
            if (!inserted.isEmpty() && inserted != reference)
                texts.append(qMakePair(inserted, reference));
    }
    std::sort(texts.begin(), texts.end(), [](const QPair<QString, QString> &a, const QPair<QString, QString> &b) {
        return a.first.size() > b.first.size();
    });
    return texts;
}

QString hidden(QString text, const QList<QPair<QString, QString>> &inserted)
{
    for (const auto &pair : inserted)
        if (!pair.first.isEmpty())
            text.replace(pair.first, pair.second);
    return text;
}

} // namespace zvoptionrefs

namespace zvoptionvalues {

namespace {

// The ports among the options; the login server's port may be 0 (no login
// server).
struct PortRange
{
    const char *option;
    int lowest;
};
const PortRange portOptions[] = {{"ПортСервераОбновлений", 1},
                                 {"ПортСервераПочтовогоДемона", 1},
                                 {"ПортСервераАвторизации", 0}};
const char activeUsersCheckOption[] = "ТаймаутОбновленияАктивныеПользователи";

// The periods, day counts and caps among the options: a whole number from
// lowest up (empty: the reader's default). A connection cap may be 0, the
// net engine's own share of the descriptors.
struct WholeNumberRule
{
    const char *option;
    int lowest;
    const char *refusal; // %1 the option, %2 the value
};
const char millisecondsRefusal[] = "Параметр «%1»: период задается целым числом миллисекунд больше 0, введено «%2».";
const char connectionsRefusal[] =
    "Параметр «%1»: число соединений задается целым числом от 0 (0: по умолчанию), введено «%2».";
const WholeNumberRule wholeNumberOptions[] = {
    {activeUsersCheckOption, 1, millisecondsRefusal},
    {"ПериодПроверки", 1, millisecondsRefusal},
    {"ПериодПланировщика", 1, "Параметр «%1»: период задается целым числом дней больше 0, введено «%2»."},
    {"ДнейХраненияЖурналаЗадачи", 1, "Параметр «%1»: число дней задается целым числом больше 0, введено «%2»."},
    {"МаксимумСоединенийСервераАвторизации", 0, connectionsRefusal},
    {"МаксимумСоединенийСАдресаСервераАвторизации", 0, connectionsRefusal}};

const WholeNumberRule *wholeNumberRule(const QString &optionName)
{
    for (const WholeNumberRule &rule : wholeNumberOptions)
        if (optionName == QString::fromUtf8(rule.option))
            return &rule;
    return nullptr;
}

qlonglong wholeNumber(const QVariant &value, bool *ok)
{
    // A number editor's double (1000000 reads "1e+06" as text).
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float) {
        const double given = value.toDouble();
        *ok = std::isfinite(given) && std::trunc(given) == given && std::fabs(given) < 9.0e18;
        return *ok ? qlonglong(given) : 0;
    }
    return value.toString().trimmed().toLongLong(ok);
}

} // namespace

int port(const QVariant &value, int lowest, bool *ok)
{
    bool number = false;
    const qlonglong given = wholeNumber(value, &number);
    *ok = number && given >= lowest && given <= 65535;
    return *ok ? int(given) : 0;
}

int portOption(const QString &optionName, const QVariant &value, int fallback, const char *reader)
{
    if (value.toString().trimmed().isEmpty())
        return fallback;
    int lowest = 1;
    for (const PortRange &range : portOptions)
        if (optionName == QString::fromUtf8(range.option))
            lowest = range.lowest;
    bool ok = false;
    const int taken = port(value, lowest, &ok);
    if (ok)
        return taken;
    ZV_LOG(Log::ErrorMessages) << QStringLiteral("%1::Option %2 is no port from %3 to 65535, %4 taken:")
                                      .arg(QLatin1String(reader), optionName)
                                      .arg(lowest)
                                      .arg(fallback)
                               << value.toString();
    return fallback;
}

int wholeNumberOption(const QString &optionName, const QVariant &value, int fallback, const char *reader)
{
    if (value.toString().trimmed().isEmpty())
        return fallback;
    const WholeNumberRule *rule = wholeNumberRule(optionName);
    const int lowest = rule ? rule->lowest : std::numeric_limits<int>::min();
    bool number = false;
    const qlonglong given = wholeNumber(value, &number);
    if (number && given >= lowest && given <= std::numeric_limits<int>::max())
        return int(given);
    ZV_LOG(Log::ErrorMessages) << QStringLiteral("%1::Option %2 is no whole number from %3, %4 taken:")
                                      .arg(QLatin1String(reader), optionName)
                                      .arg(lowest)
                                      .arg(fallback)
                               << value.toString();
    return fallback;
}

int activeUsersCheckInterval(const QVariant &value, bool *unusable)
{
    *unusable = false;
    if (value.toString().trimmed().isEmpty())
        return defaultActiveUsersCheckInterval;
    bool number = false;
    const qlonglong given = wholeNumber(value, &number);
    if (number && given > 0 && given <= std::numeric_limits<int>::max())
        return int(given);
    *unusable = true;
    return defaultActiveUsersCheckInterval;
}

QString refusal(const QString &optionName, const QString &caption, const QVariant &value)
{
    const QString named = caption.isEmpty() ? optionName : caption;
    for (const PortRange &range : portOptions) {
        if (optionName != QString::fromUtf8(range.option))
            continue;
        bool ok = false;
        port(value, range.lowest, &ok);
        if (ok)
            return QString();
        return QStringLiteral("Параметр «%1»: порт задается числом от %2 до 65535, введено «%3».")
            .arg(named)
            .arg(range.lowest)
            .arg(value.toString());
    }
    if (const WholeNumberRule *rule = wholeNumberRule(optionName)) {
        if (value.toString().trimmed().isEmpty())
            return QString();
        bool number = false;
        const qlonglong given = wholeNumber(value, &number);
        if (!number || given < rule->lowest || given > std::numeric_limits<int>::max())
            return QString::fromUtf8(rule->refusal).arg(named, value.toString());
    }
    return QString();
}

bool refused(const QString &optionName, const QVariant &value, const char *caller)
{
    const QString caption = objectHelper ? objectHelper->getOptionCache(optionName).comment : QString();
    const QString reason = refusal(optionName, caption, value);
    if (reason.isEmpty())
        return false;
    ZV_LOG(Log::ErrorMessages) << QLatin1String(caller) + QLatin1String("::Option value refused:") << reason;
    if (systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Значение параметра не сохранено"), reason, QString(),
                                      QStringLiteral("Параметры"), 0, 3);
    return true;
}

bool defaultFromMeta(ObjectHelper *helper, const QString &optionName, QVariant *value, bool *found)
{
    *value = QVariant();
    *found = false;
    if (!helper || !dbUtils)
        return false;
    const QString connectionName = DBUtils::defaultConnectionName;
    const QString text = QStringLiteral(
        "SELECT t_option.default_value AS value FROM %1.t_option t_option WHERE t_option.alias = :alias");
    QSqlQuery query(dbUtils->getDb(connectionName));
    const QueryBindValueList binds{QueryBindValue(QStringLiteral("alias"), optionName)};
    const bool read = dbUtils->execQuery(text.arg(helper->getCurrentMetaSchema()), binds, query, true, connectionName);
    if (read && query.first()) {
        *found = true;
        *value = query.value(0);
    }
    dbUtils->clearQuery(query, connectionName);
    return read;
}

} // namespace zvoptionvalues

QVariant ObjectHelper::getOptionValueFromMeta(QString optionName)
{
    QVariant result;
    bool found = false;
    zvoptionvalues::defaultFromMeta(this, optionName, &result, &found);
    return result;
}

bool ObjectHelper::haveOptionInMeta(QString optionName)
{
    bool result = false;
    if (!dbUtils)
        return result;
    const QString connectionName = DBUtils::defaultConnectionName;
    const QString text =
        QStringLiteral("SELECT COUNT(*) AS count FROM %1.t_option t_option WHERE t_option.alias = :alias");
    QSqlQuery query(dbUtils->getDb(connectionName));
    const QueryBindValueList binds{QueryBindValue(QStringLiteral("alias"), optionName)};
    if (dbUtils->execQuery(text.arg(getCurrentMetaSchema()), binds, query, true, connectionName) && query.first())
        result = query.value(0).toInt() > 0;
    dbUtils->clearQuery(query, connectionName);
    return result;
}

QVariant ObjectHelper::getProjectSetting(QString settingName, QString connectionName)
{
    // The name becomes a column identifier: only a plain identifier may.
    static const QRegularExpression plainIdentifier(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
    if (settingName.isEmpty() || !plainIdentifier.match(settingName).hasMatch() || !dbUtils)
        return QVariant();
    const QString text =
        setTemplatesToQuery(QStringLiteral("SELECT t_project_settings.%1 AS %1 FROM @metaschema@.t_project_settings "
                                           "t_project_settings")
                                .arg(settingName));
    QVariant result;
    QSqlQuery query(dbUtils->getDb(connectionName));
    if (dbUtils->execQuery(text, query, true, connectionName)) {
        while (query.next()) {
            result = query.value(0);
            if (systemUtils)
                systemUtils->refreshApplication();
        }
    }
    dbUtils->clearQuery(query, connectionName);
    return result;
}

QVariant ObjectHelper::getProjectSetting(QVariantMap queryMap)
{
    return getProjectSetting(queryMap.value(QStringLiteral("s")).toString(),
                             queryMap.value(QStringLiteral("cn")).toString());
}
