// Import of exchange files with version 2.0 and 2.1 records: the file is
// read as a stream and its objects are written in batches as they are read
// (10,000 objects and table-part rows a batch, setImportBatchSize), all in
// one transaction; within a batch the rules are ordered so that referenced
// tables come first, and a rule's objects are looked up together (one
// lookup of their records per batch) and the new ones inserted together;
// table-part rows are written for the objects that were written (the old
// rows of an updated object replaced; the rows of a virtual part, which
// belong to other records, updated in place by their uuid). Links are
// resolved from the objects written so far or from the database; a link to
// an object the file brings later is set once the last batch is written.
// Names read from the file (rules, properties, parts, search fields) are
// only looked up among the rules and the receiver's metadata; values
// always travel as bound parameters.
#include "exchangedata.h"

#include "importlock.h"
#include "recorddefaults.h"
#include "outsidexml.h"
#include "base64text.h"

#include "dbarray.h"
#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectexchange.h"
#include "scripthelper.h"
#include "objectdataunit.h"
#include "queryexecutor.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "translator.h"
#include "userssecret.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

struct ExchangeData::ImportProperty
{
    QString name;
    QString value;
    QString ruleSync;
    QString type; // the "type" attribute: the type of a complex field's plain value
    QString fileText; // Base64 of a stored file, for the "file" attribute
    bool isFile = false;
    QMap<QString, QString> keyValues;
};

struct ExchangeData::ImportObject
{
    QString rule;
    QList<ImportProperty> properties;
    QMap<QString, QList<QList<ImportProperty>>> parts; // group name -> rows
    qulonglong id = 0;
    bool written = false;
    bool aborted = false; // set by the rule's per-object script: not written
};

namespace {

// A number field's value that reads as a number but as none the field can
// hold: "nan", "inf" (the database stores NaN in a numeric column and sums
// over it turn NaN; an infinity it refuses with a vaguer word).
bool notAFiniteNumber(const QString &editType, const QString &text)
{
    if (editType != QLatin1String("rub") && editType != QLatin1String("float") && editType != QLatin1String("integer"))
        return false;
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    return ok && !std::isfinite(number);
}

// Record ids as sorted, disjoint ranges: the records a rule's batches
// wrote, mostly runs of ids a sequence gave, in a few ranges where a set
// of ids took eight bytes or more a record.
class IdRanges
{
public:
    bool contains(quint64 id) const
    {
        auto next = std::upper_bound(ranges.begin(), ranges.end(), id,
                                     [](quint64 value, const Range &range) { return value < range.first; });
        return next != ranges.begin() && id <= std::prev(next)->second;
    }
    void add(std::vector<quint64> &ids)
    {
        if (ids.empty())
            return;
        std::sort(ids.begin(), ids.end());
        std::vector<Range> added;
        for (const quint64 id : ids) {
            if (!added.empty() && id <= added.back().second + 1)
                added.back().second = std::max(added.back().second, id);
            else
                added.emplace_back(id, id);
        }
        ids.clear();
        std::vector<Range> merged;
        merged.reserve(ranges.size() + added.size());
        std::merge(ranges.begin(), ranges.end(), added.begin(), added.end(), std::back_inserter(merged));
        ranges.clear();
        for (const Range &range : merged) {
            if (!ranges.empty() && range.first <= ranges.back().second + 1)
                ranges.back().second = std::max(ranges.back().second, range.second);
            else
                ranges.push_back(range);
        }
        ranges.shrink_to_fit();
    }

private:
    using Range = std::pair<quint64, quint64>;
    std::vector<Range> ranges;
};

} // namespace

// What the batches of one import leave to the next ones.
struct ExchangeData::ImportState
{
    // A link that could not be resolved when its record was written: set
    // after the last batch.
    struct Deferred
    {
        QString receiver;
        qulonglong recordId;
        QString field;
        QString rule;
        ImportProperty property;
        QString type; // a complex field: the type of the component the link takes
    };

    ImportState() = default;
    ImportState(const ImportState &) = delete;
    ImportState &operator=(const ImportState &) = delete;
    ~ImportState()
    {
        for (QScriptEngine *engine : qAsConst(engines))
            if (engine && scriptHelper)
                scriptHelper->deleteScriptEngine(engine);
    }

    // Per rule, the ids of the keys found or written. Let go when it holds
    // more than idCacheLimit keys: the database finds those records again
    // (one lookup per batch and linked rule).
    QHash<QString, QHash<QString, qulonglong>> idCache;
    QList<Deferred> deferred;
    // The fields of a unit with their default values, made once per unit
    // for the whole import (a default made per record, such as a generated
    // uuid, is made again for each new record).
    QHash<ObjectDataUnit *, RecordDefaults> defaultFields;
    // One engine per rule with a per-object script, kept from batch to
    // batch (the script's globals live on).
    QHash<QString, QScriptEngine *> engines;
    // Per rule with search fields, the records its batches wrote: a key an
    // earlier batch wrote is passed over, as the first object of a key is
    // the one written.
    QHash<QString, IdRanges> written;
    // A rule's classifier (0: none) and whether its table is the shared
    // positions table.
    QHash<QString, QPair<qulonglong, bool>> classifiers;
    // Per rule with a classifier, the records written, for its upkeep once
    // the last batch is written.
    QHash<QString, QStringList> classifierWritten;
    // The rules in the order their first batch was written, with their
    // units' purposes; the rules that failed (passed over from then on).
    QStringList rulesWritten;
    QHash<QString, QString> purposes;
    QSet<QString> failed;
};

namespace {

bool cancelled()
{
    return systemUtils && !systemUtils->refreshWaitDialog(-1, true);
}

// A meta alias taken into a condition: letters, digits and underscores only.
bool plainName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[\\w]+$"), QRegularExpression::UseUnicodePropertiesOption);
    return re.match(name).hasMatch();
}

// The search values of this many objects are looked up together (one query
// for the rule's own records and one per linked rule, the values in one
// array); the new records among them are inserted in one statement. A rule
// with a per-object script runs it for the objects of a smaller batch
// before any of them is written.
const int searchBatchSize = 10000;
const int insertRunSize = 10000;
const int scriptBatchSize = 1000;

QString tableAlias(const QString &receiver)
{
    return receiver.split(QLatin1Char('.')).last();
}

// A search key from several values; each value carries its length so that
// ("a:b", "c") and ("a", "b:c") give different keys.
QString joinKey(const QStringList &values)
{
    if (values.size() == 1)
        return values.first();
    QString key;
    for (const QString &v : values)
        key += QString::number(v.size()) + QLatin1Char(':') + v + QLatin1Char(';');
    return key;
}

// The fields that find a rule's records: its uuid when it syncs by uuid
// (the writers key its records and the links to them by uuid then, whatever
// its search fields say), else its search fields.
QStringList searchFields(const ExchangeData::RuleExchange *rule)
{
    static const QStringList byUuid{QStringLiteral("УУИД")};
    return rule->syncByUID ? byUuid : rule->listPropertiesSync;
}

// A group over a virtual part: its rows are the rows of another part that
// name the owner through the group's link field.
bool virtualPartGroup(const ExchangeData::PropertyRuleExchange &group)
{
    static const QStringList kinds{QStringLiteral("ТабличнаяЧастьВирт"), QStringLiteral("part_table_virt")};
    if (kinds.contains(group.typeReceiver) || kinds.contains(group.typeSource))
        return true;
    const DBTablePointer table =
        objectTranslator ? objectTranslator->getDBTable(tableAlias(group.receiver)) : DBTablePointer();
    return table && table->getTypeNameShort() == QLatin1String("virtual_part");
}

template <typename Property>
QString propertyValue(const QList<Property> &properties, const QString &name)
{
    for (const Property &p : properties)
        if (p.name == name)
            return p.value;
    return QString();
}

template <typename Property>
int propertyIndex(const QList<Property> &properties, const QString &name)
{
    for (int i = 0; i < properties.size(); ++i)
        if (properties.at(i).name == name)
            return i;
    return -1;
}

// A value without its leading and/or trailing white space.
QString trimmedValue(const QString &value, bool begin, bool end)
{
    int from = 0;
    int to = value.size();
    while (begin && from < to && value.at(from).isSpace())
        ++from;
    while (end && to > from && value.at(to - 1).isSpace())
        --to;
    return value.mid(from, to - from);
}

} // namespace

int ExchangeData::downloadXMLFileOnRules2(const QString &fileName, RulesExchange *rules, const QVariantMap &params)
{
    errorsExchange.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return kodReturn(19, fileName);
    QXmlStreamReader reader(&file);
    return downloadXMLDataOnRules2(reader, rules, params);
}

int ExchangeData::downloadXMLDataOnRules2(QXmlStreamReader &reader, RulesExchange *rules, const QVariantMap &params)
{
    files20Under21 = false;
    return importFile(reader, rules, params);
}

int ExchangeData::downloadXMLData20OnRules21(QXmlStreamReader &reader, RulesExchange *rules, const QVariantMap &params)
{
    files20Under21 = true;
    const int result = importFile(reader, rules, params);
    files20Under21 = false;
    return result;
}

bool ExchangeData::newerRulesOf(const RulesExchange *rules) const
{
    if (files20Under21)
        return rules->versionRules != QLatin1String("1.1");
    bool parsed = false;
    return greaterThanVersion(rules->versionRules, QStringLiteral("2.0"), parsed);
}

int ExchangeData::importFile(QXmlStreamReader &reader, RulesExchange *rules, const QVariantMap &params)
{
    initOperationExchange();
    if (!rules)
        return kodReturn(23, QString());
    init();
    // The scripts a file carries are the sender's code: for a user without
    // the administrator right they run at the limited level (meta queries
    // under his rights; no privilege mode, native SQL, files or processes),
    // and so does every engine they start.
    std::optional<ScriptHelper::LevelCeiling> ceiling;
    if (rules->carriedByFile)
        ceiling.emplace(SecurityHelper::currentUserScriptLevel());
    const QString logFile = params.value(QStringLiteral("logFile")).toString();
    if (!logFile.isEmpty())
        Log::setLogFileName(logFile, 2, 10000000);
    const int result = downloadXMLDataOnRules21(reader, rules, params);
    // The redirection ends on every return, not only after a success.
    if (!logFile.isEmpty())
        Log::setLogFileName(QString(), 2, 10000000);
    releaseSearchStatements();
    writtenIds.clear();
    transitionKeyValues.clear();
    return result;
}

int ExchangeData::downloadXMLDataOnRules21(QXmlStreamReader &reader, RulesExchange *rules, const QVariantMap &params)
{
    if (reader.hasError())
        return kodReturn(18, QString());
    const bool stopOnError = params.value(QStringLiteral("stopExchangeOnException"), true).toBool();
    ignoreLackRules = !files20Under21 && params.value(QStringLiteral("ignoreLackRules"), false).toBool();
    // A rule set with a whole-import script leaves the import to it; a
    // version 2.0 file under rules of version 2.0 runs none of the rule
    // set's scripts.
    if (!rules->scriptDownloadData.isEmpty() && !files20Under21 && newerRulesOf(rules)) {
        QVariantMap scriptParams = params;
        return downloadDataByScript(rules, scriptParams);
    }
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Чтение данных из файла"), 0);
    ZV_LOG(Log::AppMessages) << "Start download";
    QElapsedTimer elapsed;
    elapsed.start();
    // Whole seconds since the start, as the log lines give them.
    const auto seconds = [&elapsed]() { return (elapsed.elapsed() + 1) / 1000; };
    const QVariantMap replacement = params.value(QStringLiteral("paramReplacement")).toMap();

    // Search fields of every rule: rules of version 2.0 and before find
    // every record by its uuid.
    const bool newerRules = newerRulesOf(rules);
    for (RuleExchange *rule : qAsConst(rules->rules)) {
        if (rules->versionRules == QLatin1String("1.1") || !newerRules) {
            rule->listPropertiesSync = QStringList{QStringLiteral("УУИД")};
            rule->syncByUID = false;
            continue;
        }
        QStringList sync;
        for (const PropertyRuleExchange &p : qAsConst(rule->properties))
            if (!p.isGroup && p.isSync)
                sync.append(p.name);
        // A rule that syncs by uuid keeps the flag beside its search
        // fields: its records are found by uuid (searchFields). Without
        // sync properties the uuid is its search field, for this import
        // and every later one with the same rule set, a version 2.0 file's
        // too; a version 2.0 file that comes first leaves the flag to find
        // its records.
        if (sync.isEmpty() && (rule->searchesByUuid || (rule->syncByUID && !files20Under21))) {
            sync.append(QStringLiteral("УУИД"));
            rule->syncByUID = false;
            rule->searchesByUuid = true;
        }
        rule->listPropertiesSync = sync;
    }

    // The link checks of version 2.0 values end the import only with
    // "stopExchangeOnException" under rules of version 2.0, always under
    // newer rules.
    const bool strict20 = stopOnError || newerRules || files20Under21;

    // Reading.
    ZV_LOG(Log::AppMessages) << "Start read data from xml file";
    QList<ImportObject> objects;
    QHash<QString, QList<int>> byRule;
    QVariantMap packageInfo;
    // Linked rule -> the rules of the owners its rows point to.
    QHash<QString, QStringList> ownerRules;
    // A value that is not whole Base64 ends the import, naming the
    // property and its owner: decoded leniently it was another text.
    auto base64Refused = [&](const QString &name, const QString &owner) {
        return kodReturn(18, QStringLiteral("%1(%2): значение не читается как Base64").arg(name, owner));
    };
    auto readProperty = [&](ImportProperty &p, const QString &owner) -> int {
        const QXmlStreamAttributes attributes = reader.attributes();
        p.ruleSync = attributes.value(QStringLiteral("ruleSync")).toString();
        p.type = attributes.value(QStringLiteral("type")).toString();
        const bool base64 = attributes.hasAttribute(QStringLiteral("base64"));
        p.isFile = attributes.hasAttribute(QStringLiteral("file"));
        // "entity" (kind word, dot, table alias) names the linked rule by
        // the table it reads: the first rule, in name order, whose source is
        // that table (or the rule of that name, as this side's export writes
        // it). A "ruleSync" that names a rule of the set stays.
        if (attributes.hasAttribute(QStringLiteral("entity")) && !rules->rules.contains(p.ruleSync)) {
            const QString table = tableAlias(attributes.value(QStringLiteral("entity")).toString());
            p.ruleSync.clear();
            for (auto it = rules->rules.cbegin(); it != rules->rules.cend() && p.ruleSync.isEmpty(); ++it)
                if (it.value() && (it.value()->source == table || tableAlias(it.value()->source) == table))
                    p.ruleSync = it.key();
            if (p.ruleSync.isEmpty() && !table.isEmpty() && rules->rules.contains(table))
                p.ruleSync = table;
        }
        QString text;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isCharacters()) {
                text += reader.text();
            } else if (reader.isStartElement()) {
                const QString key = reader.name().toString();
                p.keyValues.insert(key, reader.readElementText(QXmlStreamReader::SkipChildElements));
            } else if (reader.isEndElement()) {
                break;
            }
        }
        if (reader.hasError())
            return kodReturn(18, reader.errorString());
        if (p.isFile)
            p.fileText = text;
        else if (!base64)
            p.value = text;
        else if (!Base64Text::decodeUtf8(text, &p.value))
            return base64Refused(p.name, owner);
        // The trim options of the exchange strip the values read.
        if (trimValuesBegin || trimValuesEnd)
            p.value = trimmedValue(p.value, trimValuesBegin, trimValuesEnd);
        // A link by several key fields has no value of its own (the text
        // read is the indentation between its key elements).
        if (p.keyValues.size() == 1)
            p.value = p.keyValues.first();
        else if (!p.keyValues.isEmpty())
            p.value.clear();
        return 0;
    };
    // Writing, a batch at a time as the reading goes on: the first batch
    // begins the transaction (the data units of its rules made before, as
    // making one reads the metabase) and runs the set's before-import
    // script; within a batch the referenced rules come first.
    ImportState state;
    bool started = false;
    int buffered = 0; // objects and table-part rows read since the last batch
    QVariantMap context;
    const auto partRowsOf = [](const ImportObject &object) {
        int rows = 0;
        for (auto part = object.parts.cbegin(); part != object.parts.cend(); ++part)
            rows += part.value().size();
        return rows;
    };
    const auto flush = [&](bool last) -> int {
        if (!objectDataHelper || !dbUtils)
            return kodReturn(25, QString());
        if (cancelled())
            return kodReturn(33, QString());
        if (!started) {
            ZV_LOG(Log::AppMessages) << "Optimization download";
            for (auto it = byRule.cbegin(); it != byRule.cend(); ++it) {
                const RuleExchange *rule = rules->rules.value(it.key());
                if (ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(rule->receiver, true))
                    unit->refresh(false);
                for (const PropertyRuleExchange &p : rule->properties)
                    if (p.isGroup && !p.receiver.isEmpty())
                        if (ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(p.receiver, true))
                            unit->refresh(false);
            }
            ZV_LOG(Log::AppMessages) << "Begin transaction";
            dbUtils->startTransaction(DBUtils::defaultConnectionName);
            started = true;
            // Another import running meanwhile is waited for: its records are
            // found, not written a second time.
            if (!importlock::lockImports())
                return kodReturn(1, importlock::lockStatement());
            // The scripts' context: the package information and the
            // parameters, through the set's before-import script when there
            // is one (its abort ends the import: 38). A version 2.0 file is
            // written with the values it carries: no script of its rules
            // runs but the after-import one.
            QVariantMap parameters = params.value(QStringLiteral("parameters")).toMap();
            context = QVariantMap{{QStringLiteral("packageInfo"), packageInfo}, {QStringLiteral("parameters"), parameters}};
            if (!rules->scriptBeforeDownload.isEmpty() && (files20Under21 || newerRules)) {
                ParametersExchange packageObject(packageInfo);
                ParametersExchange parametersObject(parameters);
                QVariantMap globals{{QStringLiteral("objectPackageInfo"), QVariant::fromValue(&packageObject)},
                                    {QStringLiteral("objectParameters"), QVariant::fromValue(&parametersObject)}};
                const QString thrown = executeScript(rules->scriptBeforeDownload, nullptr, globals);
                if (!thrown.isEmpty())
                    return kodReturn(38, thrown);
                if (parametersObject.abort)
                    return kodReturn(38, parametersObject.textInfo);
                context.insert(QStringLiteral("packageInfo"), packageObject.params);
                context.insert(QStringLiteral("parameters"), parametersObject.params);
            }
            // Dates reach the scripts as texts.
            QVariantMap contextParameters = context.value(QStringLiteral("parameters")).toMap();
            for (auto it = contextParameters.begin(); it != contextParameters.end(); ++it) {
                if (it.value().type() == QVariant::DateTime)
                    it.value() = it.value().toDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
                else if (it.value().type() == QVariant::Date)
                    it.value() = it.value().toDate().toString(QStringLiteral("yyyy.MM.dd"));
            }
            context.insert(QStringLiteral("parameters"), contextParameters);
        }
        // Referenced rules first.
        QList<RuleLink> ruleLinks;
        for (auto it = byRule.cbegin(); it != byRule.cend(); ++it) {
            RuleLink link{it.key(), {}};
            for (const PropertyRuleExchange &p : qAsConst(rules->rules.value(it.key())->properties)) {
                if (!p.isGroup && !p.ruleSync.isEmpty())
                    link.links.append(p.ruleSync);
                for (const PropertyRuleExchange &member : p.properties)
                    if (!member.ruleSync.isEmpty())
                        link.links.append(member.ruleSync);
            }
            link.links.append(ownerRules.value(it.key()));
            ruleLinks.append(link);
        }
        QStringList loadOrder;
        sortRulesOnLinks(ruleLinks, loadOrder);
        const int code = writeImported(state, rules, loadOrder, byRule, objects, replacement, stopOnError, context, last);
        objects.clear();
        byRule.clear();
        buffered = 0;
        if (systemUtils)
            systemUtils->setupWaitDialogProgress(QStringLiteral("Чтение данных из файла"), 0);
        return code;
    };
    const auto flushWhenFull = [&](int read) -> int {
        buffered += read;
        return buffered >= importBatchSize ? flush(false) : 0;
    };
    const int result = [&]() -> int {
        while (!reader.atEnd() && !reader.hasError()) {
            if (cancelled())
                return kodReturn(33, QString());
            // An exchange file carries no document type declaration: its
            // entities could expand a short file without bound or name files
            // to read.
            if (reader.readNext() == QXmlStreamReader::DTD && OutsideXml::declaresSomething(reader))
                return kodReturn(18, OutsideXml::dtdRefusedMessage());
            if (reader.isEndElement() && reader.name() == QLatin1String("root"))
                break;
            if (!reader.isStartElement())
                continue;
            const QString element = reader.name().toString();
            if (element == QLatin1String("root") || element == QLatin1String("content"))
                continue;
            if (element == QLatin1String("rules")) {
                reader.skipCurrentElement();
                continue;
            }
            if (element == QLatin1String("packageInfo")) {
                // A file of version 2.0 records carries no package information
                // for this import.
                if (files20Under21) {
                    reader.skipCurrentElement();
                    continue;
                }
                while (reader.readNextStartElement()) {
                    const bool base64 = reader.attributes().hasAttribute(QStringLiteral("base64"));
                    const QString name = reader.name().toString();
                    QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
                    if (base64 && !Base64Text::decodeUtf8(QString(text), &text))
                        return base64Refused(name, QStringLiteral("packageInfo"));
                    packageInfo.insert(name, text);
                    if (packageInfo.size() > 1000)
                        return kodReturn(18, QString());
                }
                continue;
            }
            // A record of a version 2.0 file: "data" with the rule's name and
            // the record's uuid, "property" elements with a "value" each, and
            // "group" elements of "record" rows. Under rules of version 2.0 and
            // before every element whose name begins with "data" is one.
            const bool object20 = newerRules && !files20Under21
                                      ? element == QLatin1String("data")
                                            && reader.attributes().hasAttribute(QStringLiteral("name"))
                                      : element.startsWith(QLatin1String("data"));
            if (object20) {
                const QString ruleName = reader.attributes().value(QStringLiteral("name")).toString();
                const QString uuid = reader.attributes().value(QStringLiteral("uuid")).toString();
                ZV_LOG(Log::Messages) << "Read data from file:" << ruleName;
                RuleExchange *rule = rules->rules.value(ruleName);
                // Rules of version 2.0 do not read "ignoreLackRules" (nor
                // does the version 2.0 path of newer rules, which clears it).
                const bool ignoreLack = newerRules && ignoreLackRules;
                if (!rule) {
                    // Without "stopExchangeOnException" the record is passed
                    // over: reported under rules of version 2.0, silently under
                    // newer ones.
                    if (ignoreLack || !stopOnError) {
                        if (!newerRules && !files20Under21)
                            kodReturn(2, ruleName);
                        reader.skipCurrentElement();
                        continue;
                    }
                    return kodReturn(2, ruleName);
                }
                const bool passOverLacking = files20Under21 || ignoreLack;
                // One "property" element: its attributes and the text of its
                // "value" (decoded from Base64, or a stored file).
                auto readProperty20 = [&](const QMap<QString, PropertyRuleExchange> &known, const QString &owner,
                                          const QString &table, ImportProperty &p, bool row) -> int {
                    const QXmlStreamAttributes attributes = reader.attributes();
                    p.name = attributes.value(QStringLiteral("name")).toString();
                    p.ruleSync = attributes.value(QStringLiteral("ruleSync")).toString();
                    p.type = attributes.value(QStringLiteral("type")).toString();
                    if (p.name.isEmpty())
                        return kodReturn(8, ruleName);
                    // Under newer rules a row's property may be named by its
                    // field rule's source: the first member, in name order,
                    // whose source it is.
                    if (row && newerRules && !known.contains(p.name)) {
                        for (auto it = known.cbegin(); it != known.cend(); ++it)
                            if (it->source == p.name) {
                                p.name = it.key();
                                break;
                            }
                    }
                    // A property the rule does not know ends the import (21,
                    // whatever "stopExchangeOnException" says): its value
                    // would be dropped unseen. The version 2.0 path of newer
                    // rules passes it over silently, and so does a file read
                    // under newer rules with "ignoreLackRules", as it does an
                    // object's element; the caller sees its name cleared.
                    if (!known.contains(p.name) && !(row && p.name == QStringLiteral("УУИД"))) {
                        if (!passOverLacking)
                            return kodReturn(21, QStringLiteral("%1(%2)").arg(p.name, owner));
                        ZV_LOG(Log::AppMessages) << "Exchange import: property passed over" << p.name << owner;
                        reader.skipCurrentElement();
                        p.name.clear();
                        return 0;
                    }
                    while (reader.readNextStartElement()) {
                        if (reader.name() != QLatin1String("value")) {
                            reader.skipCurrentElement();
                            continue;
                        }
                        const bool base64 = reader.attributes().hasAttribute(QStringLiteral("base64"));
                        p.isFile = reader.attributes().hasAttribute(QStringLiteral("file"));
                        const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
                        if (p.isFile)
                            p.fileText = text;
                        else if (!base64)
                            p.value = text;
                        else if (!Base64Text::decodeUtf8(text, &p.value))
                            return base64Refused(p.name, owner);
                    }
                    if (reader.hasError())
                        return kodReturn(18, reader.errorString());
                    return checkValue20(rules, table, known.value(p.name), strict20, p);
                };
                ImportObject object;
                object.rule = ruleName;
                bool hasUuid = false;
                while (reader.readNextStartElement()) {
                    const QString child = reader.name().toString();
                    if (child == QLatin1String("property")) {
                        ImportProperty p;
                        if (const int code = readProperty20(rule->properties, ruleName, rule->receiver, p, false))
                            return code;
                        if (p.name.isEmpty())
                            continue;
                        hasUuid = hasUuid || (p.name == QStringLiteral("УУИД") && !p.value.isEmpty());
                        object.properties.append(p);
                    } else if (child == QLatin1String("group")) {
                        const QString groupName = reader.attributes().value(QStringLiteral("name")).toString();
                        const auto group = rule->properties.constFind(groupName);
                        // A group the rule does not know ends the import as an
                        // unknown property does; where that is passed over the
                        // group is passed over whole: its rows never become
                        // values of the record.
                        if (group == rule->properties.cend() || !group->isGroup) {
                            if (!passOverLacking)
                                return kodReturn(21, QStringLiteral("%1(%2)").arg(groupName, ruleName));
                            ZV_LOG(Log::AppMessages) << "Exchange import: group passed over" << groupName << ruleName;
                            reader.skipCurrentElement();
                            continue;
                        }
                        QList<QList<ImportProperty>> &rows = object.parts[groupName];
                        while (reader.readNextStartElement()) {
                            if (reader.name() != QLatin1String("record")) {
                                reader.skipCurrentElement();
                                continue;
                            }
                            QList<ImportProperty> row;
                            while (reader.readNextStartElement()) {
                                if (reader.name() != QLatin1String("property")) {
                                    reader.skipCurrentElement();
                                    continue;
                                }
                                ImportProperty p;
                                if (const int code = readProperty20(group->properties, ruleName, group->receiver, p, true))
                                    return code;
                                if (!p.name.isEmpty())
                                    row.append(p);
                            }
                            rows.append(row);
                        }
                    } else {
                        reader.skipCurrentElement();
                    }
                }
                if (reader.hasError())
                    return kodReturn(18, reader.errorString());
                // The attribute is the record's uuid when the rule finds its
                // records by uuid (it holds the key of the rule otherwise): under
                // rules of version 2.0 and before it is the record's uuid
                // whatever a "УУИД" property says, under newer rules a "УУИД"
                // property with a value keeps its own. An empty one never hides
                // the attribute.
                if (!uuid.isEmpty() && searchFields(rule) == QStringList{QStringLiteral("УУИД")}
                    && !((newerRules || files20Under21) && hasUuid)) {
                    for (int i = object.properties.size() - 1; i >= 0; --i)
                        if (object.properties.at(i).name == QStringLiteral("УУИД"))
                            object.properties.removeAt(i);
                    ImportProperty p;
                    p.name = QStringLiteral("УУИД");
                    p.value = uuid;
                    object.properties.prepend(p);
                }
                byRule[ruleName].append(objects.size());
                objects.append(object);
                if (const int code = flushWhenFull(1 + partRowsOf(object)))
                return code;
            continue;
            }
            // Only the "data" elements are records of a file of version 2.0;
            // any other element is read through.
            if (files20Under21)
                continue;
            QString ruleName = element.startsWith(QLatin1String("data_")) ? element.mid(5) : element;
            RuleExchange *rule = rules->rules.value(ruleName);
            if (!rule) {
                // The writer names an object by its rule's tag where the rule
                // has one.
                for (RuleExchange *candidate : qAsConst(rules->rules)) {
                    if (candidate && candidate->nameTag == ruleName) {
                        rule = candidate;
                        ruleName = candidate->name;
                        break;
                    }
                }
            }
            if (!rule) {
                if (ignoreLackRules) {
                    reader.skipCurrentElement();
                    continue;
                }
                return kodReturn(2, ruleName);
            }
            ImportObject object;
            object.rule = ruleName;
            // The rows of groups that hold records of another rule (a group
            // without members whose "ruleSync" names a rule of the set).
            QList<ImportObject> linkedRows;
            QStringList linkedRowLinks; // the link field to the owner, per row
            while (reader.readNextStartElement()) {
                QString name = reader.name().toString();
                // A group's element may carry the prefix "group_".
                if (!rule->properties.contains(name) && name.startsWith(QLatin1String("group_")))
                    name = name.mid(6);
                auto ruleProperty = rule->properties.constFind(name);
                // A property's element is its field rule's tag where it has one.
                for (auto it = rule->properties.cbegin(); ruleProperty == rule->properties.cend() && it != rule->properties.cend();
                     ++it)
                    if (!it->nameTag.isEmpty() && it->nameTag == name)
                        ruleProperty = it;
                // The export names a group of a linked rule's records after
                // that rule.
                for (auto it = rule->properties.cbegin(); ruleProperty == rule->properties.cend() && it != rule->properties.cend();
                     ++it)
                    if (it->isGroup && it->properties.isEmpty() && it->ruleSync == name)
                        ruleProperty = it;
                if (ruleProperty == rule->properties.cend() && name == QStringLiteral("УУИД")) {
                    // The record's uuid, which the export writes for a rule that
                    // finds its records by uuid also when no field rule names
                    // it: taken where this side finds the rule's records by
                    // uuid, else passed over (it would change the uuid of the
                    // record found by other fields).
                    ImportProperty p;
                    p.name = name;
                    if (const int code = readProperty(p, ruleName))
                        return code;
                    if (searchFields(rule) == QStringList{name})
                        object.properties.append(p);
                    continue;
                }
                if (ruleProperty == rule->properties.cend()) {
                    // "ignoreLackRules": an element the rule does not know is
                    // passed over with all it holds.
                    if (ignoreLackRules) {
                        reader.skipCurrentElement();
                        continue;
                    }
                    return kodReturn(21, QStringLiteral("%1(%2)").arg(name, ruleName));
                }
                name = ruleProperty.key();
                if (ruleProperty->isGroup && ruleProperty->properties.isEmpty() && !ruleProperty->ruleSync.isEmpty()) {
                    // Each row is a record of the linked rule, whose properties
                    // it must hold ("ignoreLackRules" does not apply here).
                    const QString linkedName = ruleProperty->ruleSync;
                    const RuleExchange *linked = rules->rules.value(linkedName);
                    if (!linked)
                        return kodReturn(39, linkedName);
                    while (reader.readNextStartElement()) {
                        ImportObject row;
                        row.rule = linkedName;
                        while (reader.readNextStartElement()) {
                            ImportProperty p;
                            p.name = reader.name().toString();
                            // The record's uuid, as for an object of the rule.
                            const bool uuid = p.name == QStringLiteral("УУИД") && !linked->properties.contains(p.name);
                            if (!linked->properties.contains(p.name) && !uuid)
                                return kodReturn(21, QStringLiteral("%1(%2)").arg(p.name, linkedName));
                            if (const int code = readProperty(p, linkedName))
                                return code;
                            if (!uuid || searchFields(linked) == QStringList{p.name})
                                row.properties.append(p);
                        }
                        linkedRows.append(row);
                        // The group's link field, else that of the owner's
                        // property named after the linked rule.
                        linkedRowLinks.append(!ruleProperty->nameFieldlink.isEmpty()
                                                  ? ruleProperty->nameFieldlink
                                                  : rule->properties.value(linkedName).nameFieldlink);
                    }
                    continue;
                }
                if (ruleProperty->isGroup) {
                    QList<QList<ImportProperty>> &rows = object.parts[name];
                    while (reader.readNextStartElement()) {
                        QList<ImportProperty> row;
                        while (reader.readNextStartElement()) {
                            ImportProperty p;
                            p.name = reader.name().toString();
                            if (!ruleProperty->properties.contains(p.name))
                                for (const PropertyRuleExchange &member : ruleProperty->properties)
                                    if (!member.nameTag.isEmpty() && member.nameTag == p.name) {
                                        p.name = member.name;
                                        break;
                                    }
                            // A row's uuid (the rows of a virtual part carry it)
                            // finds the stored row again.
                            if (!ruleProperty->properties.contains(p.name) && p.name != QStringLiteral("УУИД")) {
                                if (ignoreLackRules) {
                                    reader.skipCurrentElement();
                                    continue;
                                }
                                return kodReturn(21, QStringLiteral("%1(%2)").arg(p.name, name));
                            }
                            if (const int code = readProperty(p, name))
                                return code;
                            row.append(p);
                        }
                        rows.append(row);
                    }
                    continue;
                }
                ImportProperty p;
                p.name = name;
                if (const int code = readProperty(p, ruleName))
                    return code;
                object.properties.append(p);
            }
            if (reader.hasError())
                return kodReturn(18, reader.errorString());
            // A row of a linked rule points to its owner through the group's
            // link field ("nameFieldlink"), unless the row sets that field
            // itself: the owner's key, resolved as a link to the owner's rule
            // once the owner is written (the linked rule is written after it).
            for (int i = 0; i < linkedRows.size(); ++i) {
                ImportObject &row = linkedRows[i];
                const QString &linkField = linkedRowLinks.at(i);
                if (!linkField.isEmpty() && propertyIndex(row.properties, linkField) < 0) {
                    ImportProperty link;
                    link.name = linkField;
                    link.ruleSync = ruleName;
                    // The fields the owner's records are found by: its uuid
                    // while the rule still syncs by uuid, else its search fields.
                    const QStringList keyFields =
                        rule->syncByUID ? QStringList{QStringLiteral("УУИД")} : rule->listPropertiesSync;
                    if (keyFields.size() < 2) {
                        link.value = propertyValue(object.properties, keyFields.value(0));
                    } else {
                        for (const QString &field : keyFields)
                            link.keyValues.insert(field, propertyValue(object.properties, field));
                    }
                    row.properties.append(link);
                    if (!ownerRules[row.rule].contains(ruleName))
                        ownerRules[row.rule].append(ruleName);
                }
            }
            byRule[ruleName].append(objects.size());
            objects.append(object);
            for (const ImportObject &row : qAsConst(linkedRows)) {
                byRule[row.rule].append(objects.size());
                objects.append(row);
            }
        if (const int code = flushWhenFull(1 + partRowsOf(object) + linkedRows.size()))
            return code;
        }
        if (reader.hasError())
            return kodReturn(18, reader.errorString());
        return flush(true);
    }();
    if (result != 0) {
        if (started) {
            dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
            sendSignalInfoOperation(QStringLiteral("Rollback transaction in %1 sec").arg(seconds()));
        }
        return result;
    }
    if (!rules->scriptAfterDownload.isEmpty()) {
        QVariantMap globals = context;
        const QString thrown = executeScript(rules->scriptAfterDownload, nullptr, globals);
        if (!thrown.isEmpty()) {
            dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
            sendSignalInfoOperation(QStringLiteral("Rollback transaction in %1 sec").arg(seconds()));
            return kodReturn(38, thrown);
        }
    }
    ZV_LOG(Log::AppMessages) << "Commit transaction";
    if (!dbUtils->commitTransaction(DBUtils::defaultConnectionName)) {
        dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
        return kodReturn(41, QStringLiteral("commit"));
    }
    ZV_LOG(Log::AppMessages) << QStringLiteral("Data download is successful (time running %1 sec)").arg(seconds());
    if (!files20Under21)
        exchangeInformations.insert(QStringLiteral("packageInfo"), packageInfo);
    return 0;
}

int ExchangeData::writeImported(ImportState &state, RulesExchange *rules, const QStringList &loadOrder,
                                const QHash<QString, QList<int>> &byRule, QList<ImportObject> &objects,
                                const QVariantMap &replacement, bool stopOnError, const QVariantMap &context,
                                bool last)
{
    // The ids found so far, let go when they are many (see ImportState).
    QHash<QString, QHash<QString, qulonglong>> &idCache = state.idCache;
    {
        int cached = 0;
        for (auto it = idCache.cbegin(); it != idCache.cend(); ++it)
            cached += it.value().size();
        if (cached > 2 * qMax(importBatchSize, searchBatchSize))
            idCache.clear();
    }
    const QString success = QStringLiteral("SUCCESS");
    // The writing of version 2.1 (also for a file of version 2.0 records
    // under such rules).
    const bool newerRules = files20Under21 || newerRulesOf(rules);

    // The id of the record of a rule whose search fields hold the values
    // (0: none), through the batch lookup with one key.
    auto findRecord = [&](RuleExchange *rule, const QStringList &values, qulonglong &id) -> int {
        id = 0;
        QHash<QString, qulonglong> found;
        if (const int code = getIDOnFieldSeach(rule, {values}, found))
            return code;
        id = found.value(joinKey(values));
        return 0;
    };

    // The id a link property refers to: from the objects written so far, the
    // replacement of its rule, or the database (0: not found yet).
    auto resolveLink = [&](const QString &ruleName, const ImportProperty &p, qulonglong &id, QString &key) -> int {
        id = 0;
        if (replacement.contains(ruleName)) {
            id = replacement.value(ruleName).toULongLong();
            return 0;
        }
        RuleExchange *linked = rules->rules.value(ruleName);
        if (!linked)
            return kodReturn(2, ruleName);
        QStringList values;
        if (searchFields(linked).size() < 2) {
            values.append(p.value);
        } else {
            for (const QString &field : searchFields(linked)) {
                if (!p.keyValues.contains(field))
                    return kodReturn(16, QStringLiteral("%1(%2)").arg(ruleName, field));
                values.append(p.keyValues.value(field));
            }
        }
        key = joinKey(values);
        if (idCache.value(ruleName).contains(key)) {
            id = idCache.value(ruleName).value(key);
            return 0;
        }
        if (searchFields(linked).isEmpty())
            return 0;
        if (const int code = findRecord(linked, values, id))
            return code;
        if (id != 0)
            idCache[ruleName].insert(key, id);
        return 0;
    };

    // A link that could not be resolved now: set after the last batch.
    using Deferred = ImportState::Deferred;
    QList<Deferred> &deferred = state.deferred;
    QHash<ObjectDataUnit *, RecordDefaults> &defaultFields = state.defaultFields;
    auto defaultsOf = [&defaultFields](ObjectDataUnit *unit) -> const RecordDefaults & {
        auto known = defaultFields.find(unit);
        if (known == defaultFields.end())
            known = defaultFields.insert(unit, RecordDefaults(unit));
        return *known;
    };
    const PropertyRuleExchange noProperty;

    // The field list of one record from its properties; each property is
    // matched to a field of the unit by its meta alias (unknown: error 15).
    // An empty value clears its field (nullForEmpty), or leaves the field as
    // it starts (a table-part row of rules of version 2.1 keeps the field's
    // default).
    auto fieldsOf = [&](ObjectDataUnit *unit, const QString &receiver,
                        const QMap<QString, PropertyRuleExchange> &ruleProperties,
                        const QList<ImportProperty> &properties, bool withDefaults, bool nullForEmpty,
                        QList<FieldInfo> &fields, QList<Deferred> &pending) -> int {
        const RecordDefaults &defaults = defaultsOf(unit);
        const QList<FieldInfo> &all = defaults.fields();
        fields = withDefaults ? defaults.forRecord() : QList<FieldInfo>();
        for (const ImportProperty &p : properties) {
            const auto known = ruleProperties.constFind(p.name);
            const PropertyRuleExchange &ruleProperty = known == ruleProperties.cend() ? noProperty : *known;
            const QString &alias = ruleProperty.receiver.isEmpty() ? p.name : ruleProperty.receiver;
            // A user's password digest and salt never come with an exchange:
            // a stored user keeps his, a new one has none until the
            // administrator sets a password.
            if (zvdata::isUsersSecret(receiver.section(QLatin1Char('.'), -1), alias))
                continue;
            // The record's uuid: the field "uuid" the writers take as the
            // record's own (a new record keeps the sender's uuid).
            if (alias == QStringLiteral("УУИД") || p.name == QStringLiteral("УУИД")) {
                if (!p.value.isEmpty()) {
                    FieldInfo uuid(QStringLiteral("uuid"), p.value);
                    uuid.fieldMetaAlias = QStringLiteral("uuid");
                    fields.append(uuid);
                }
                continue;
            }
            if (!nullForEmpty && !p.isFile && p.value.isEmpty() && p.keyValues.isEmpty())
                continue;
            int index = -1;
            for (int i = 0; i < fields.size(); ++i)
                if (fields.at(i).fieldMetaAlias == alias)
                    index = i;
            if (index < 0) {
                for (const FieldInfo &field : all)
                    if (field.fieldMetaAlias == alias) {
                        fields.append(field);
                        index = fields.size() - 1;
                    }
            }
            if (index < 0)
                return kodReturn(15, QStringLiteral("%1(%2)").arg(alias, receiver));
            QVariant value;
            const QString ruleSync = p.ruleSync.isEmpty() ? ruleProperty.ruleSync : p.ruleSync;
            if (p.isFile) {
                QString fileId;
                if (const int code = textXMLToFile(p.fileText, fileId, true))
                    return code;
                value = fileId.isEmpty() ? QVariant() : QVariant(fileId.toULongLong());
            } else if (!ruleSync.isEmpty() && (!p.value.isEmpty() || !p.keyValues.isEmpty())) {
                // A complex field takes the link in the component of the
                // linked rule's table.
                QString linkType;
                if (FieldInfo::isComplexType(fields.at(index).fieldType.editType))
                    if (const RuleExchange *linked = rules->rules.value(ruleSync))
                        linkType = getAliasTypeOnNameObject(linked->receiver);
                qulonglong id = 0;
                QString key;
                if (const int code = resolveLink(ruleSync, p, id, key))
                    return code;
                if (id != 0)
                    value = id;
                else
                    pending.append(Deferred{receiver, 0, alias, ruleSync, p, linkType});
                if (!linkType.isEmpty())
                    fields[index].currentType = linkType;
            } else if (!p.value.isEmpty()) {
                if (notAFiniteNumber(fields.at(index).fieldType.editType, p.value))
                    return kodReturn(14, QStringLiteral("%1(%2): %3").arg(alias, receiver, p.value));
                value = p.value;
                if (!p.type.isEmpty() && FieldInfo::isComplexType(fields.at(index).fieldType.editType))
                    fields[index].currentType = p.type;
            }
            fields[index].currentValue = value;
        }
        // Every written record carries the import's time as its version, so
        // a form holding an older copy sees that it changed under it.
        bool stamped = false;
        const QDateTime now = QDateTime::currentDateTime();
        for (FieldInfo &field : fields)
            if (field.fieldName == QLatin1String("version_stamp")) {
                field.currentValue = now;
                stamped = true;
            }
        if (!stamped)
            for (const FieldInfo &field : all)
                if (field.fieldName == QLatin1String("version_stamp")) {
                    fields.append(field);
                    fields.last().currentValue = now;
                }
        return 0;
    };

    if (systemUtils) {
        systemUtils->setupWaitDialogProgress(QStringLiteral("Загрузка объектов"), loadOrder.size());
        if (!systemUtils->refreshWaitDialog(0, true))
            return kodReturn(33, QString());
    }
    int step = 0;
    for (const QString &ruleName : loadOrder) {
        // A rule that failed in an earlier batch (and was reported) writes
        // nothing more.
        if (!byRule.contains(ruleName) || state.failed.contains(ruleName))
            continue;
        if (systemUtils && !systemUtils->refreshWaitDialog(step++, true))
            return kodReturn(33, QString());
        RuleExchange *rule = rules->rules.value(ruleName);
        if (replacement.contains(ruleName)) {
            rule->overwrite = false;
            continue;
        }
        // The enterprise's passport of a version 2.0 exchange records when
        // it was loaded (after any value the file gives, so it wins) where
        // its table has the field.
        if (!newerRules && ruleName == QStringLiteral("ПаспортПредприятия")) {
            const QString loadTime = QStringLiteral("ДатаИВремяЗагрузки");
            const QString column = rule->properties.value(loadTime).receiver.isEmpty()
                                       ? loadTime
                                       : rule->properties.value(loadTime).receiver;
            if (plainName(column) && getDBField(rule->receiver, column)) {
                ImportProperty p;
                p.name = loadTime;
                p.value = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
                for (const int index : byRule.value(ruleName))
                    objects[index].properties.append(p);
            }
        }
        // A rule that fails ends the import (the loader rolls back), except
        // under rules of version 2.0 without "stopExchangeOnException": the
        // failure is reported and the next rule follows, what the rule wrote
        // before it staying. A statement the database refused has aborted
        // the transaction, so that and a cancel end the import all the same.
        const int ruleCode = [&]() -> int {
            const bool firstBatch = !state.purposes.contains(ruleName);
            if (firstBatch)
                sendSignalInfoOperation((newerRules ? QStringLiteral("Started download objects on rule ")
                                                     : QStringLiteral("Begin download objects on rule "))
                                        + ruleName);
            ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(rule->receiver, true);
            if (!unit)
                return kodReturn(25, rule->receiver);
            unit->refresh(false);
            const QString purpose = unit->getDataPurpose();
            if (firstBatch) {
                state.rulesWritten.append(ruleName);
                state.purposes.insert(ruleName, purpose);
                bool isPositions = false;
                const qulonglong classifier = checkForClassifier(tableAlias(rule->receiver), isPositions);
                state.classifiers.insert(ruleName, qMakePair(classifier, isPositions));
            }
            QSet<QString> seen;
            // Every record of a rule with a classifier written, over all
            // batches, for the classifier's upkeep.
            const QPair<qulonglong, bool> classifier = state.classifiers.value(ruleName);
            QStringList *ruleWritten = classifier.first != 0 ? &state.classifierWritten[ruleName] : nullptr;
            const qulonglong classifierId = classifier.second ? classifier.first : 0;
            // The records of this batch written, and those of the batches
            // before (only for a rule whose records have keys).
            const bool keyed = !searchFields(rule).isEmpty();
            std::vector<quint64> batchWritten;
            const IdRanges &writtenBefore = state.written[ruleName];
            const QList<int> indexes = byRule.value(ruleName);
            seen.reserve(indexes.size());
            idCache[ruleName].reserve(indexes.size());
            QHash<QString, qulonglong> ownIds;
            // One engine for the rule's per-object script, with the context,
            // made at its first batch and kept for the others.
            QScriptEngine *engine = state.engines.value(ruleName);
            if (!engine && newerRules && !rule->scriptBeforeDownload.isEmpty() && scriptHelper) {
                scriptHelper->enableScriptDebuggerOnErrors(true);
                QMap<QString, QObject *> modules;
                if (QObject *module = scriptHelper->getModuleObject(QStringLiteral("objectDataHelper")))
                    modules.insert(QStringLiteral("objectDataHelper"), module);
                engine = scriptHelper->prepareScriptEngine(modules, context);
                state.engines.insert(ruleName, engine);
            }

            // The rows of a virtual part are rows of its link table, each one
            // owned by a record of that table's owner (a delivery's lines,
            // seen from the goods they name): the owner here only names them
            // through the link field. So nothing of them is deleted: a row
            // that brings the uuid of a stored one updates it (its owner and
            // the fields the file does not give kept) and names this owner;
            // any other row is inserted only when it names its own owner, and
            // else passed over with a message (a line without its delivery).
            auto writeVirtualPartRows = [&](const PropertyRuleExchange &group, const QString &linkField,
                                            ObjectDataUnit *partUnit, qulonglong id,
                                            const QList<QList<ImportProperty>> &rows) -> int {
                const QString partAlias = tableAlias(group.receiver);
                const DBTablePointer table = objectTranslator ? objectTranslator->getDBTable(partAlias) : DBTablePointer();
                if (!table)
                    return kodReturn(10, group.receiver);
                QHash<QString, qulonglong> stored; // uuid -> id of the stored row
                QStringList placeholders;
                QueryBindValueList binds;
                for (const QList<ImportProperty> &row : rows) {
                    const QString uuid = propertyValue(row, QStringLiteral("УУИД"));
                    if (uuid.isEmpty())
                        continue;
                    const QString name = QStringLiteral("uuid%1").arg(placeholders.size());
                    placeholders.append(QLatin1Char(':') + name);
                    binds.append(QueryBindValue(name, uuid));
                }
                if (!placeholders.isEmpty()) {
                    const QString text = QStringLiteral("SELECT t.Код AS id, t.УУИД AS uuid FROM %1.%2 AS t WHERE t.УУИД IN (%3)")
                                             .arg(table->getTypeNameFull(), table->getAlias(),
                                                  placeholders.join(QStringLiteral(", ")));
                    const QueryExecutor::QueryResult found = queryExecutor->execQuery(
                        text, QueryExecutor::QueryParams(3, QStringList{QStringLiteral("id"), QStringLiteral("uuid")}), false,
                        binds, QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
                    if (!found.result)
                        return kodReturn(1, text);
                    for (const QVariant &row : found.records)
                        stored.insert(found.getRecordValue(QStringLiteral("uuid"), row).toString(),
                                      found.getRecordValue(QStringLiteral("id"), row).toULongLong());
                }
                const QList<FieldInfo> &all = defaultsOf(partUnit).fields();
                const auto setField = [&all](QList<FieldInfo> &fields, const QString &alias, const QVariant &value) {
                    for (FieldInfo &field : fields)
                        if (field.fieldMetaAlias == alias) {
                            field.currentValue = value;
                            return;
                        }
                    for (const FieldInfo &field : all)
                        if (field.fieldMetaAlias == alias) {
                            fields.append(field);
                            fields.last().currentValue = value;
                            return;
                        }
                };
                QList<QList<FieldInfo>> inserts;
                for (const QList<ImportProperty> &row : rows) {
                    const qulonglong rowId = stored.value(propertyValue(row, QStringLiteral("УУИД")));
                    QList<FieldInfo> rowFields;
                    QList<Deferred> rowPending;
                    if (const int code = fieldsOf(partUnit, group.receiver, group.properties, row, rowId == 0,
                                                  !newerRules, rowFields, rowPending))
                        return code;
                    if (!rowPending.isEmpty()) {
                        const Deferred &d = rowPending.first();
                        if (stopOnError)
                            return kodReturn(24, QStringLiteral("%1(%2)-%3").arg(d.field, d.rule, d.property.value));
                        kodReturn(24, QStringLiteral("%1(%2)-%3").arg(d.field, d.rule, d.property.value));
                    }
                    setField(rowFields, linkField, QVariant(id));
                    if (rowId != 0) {
                        if (objectDataHelper->updateObject(partUnit->getDataPurpose(), rowId, rowFields, false).result
                            != success)
                            return kodReturn(27, group.receiver);
                        continue;
                    }
                    bool owned = false;
                    for (const FieldInfo &field : qAsConst(rowFields))
                        owned = owned || (field.fieldMetaAlias == QStringLiteral("Ссылка") && field.currentValue.toULongLong() != 0);
                    if (!owned) {
                        const QString message = QStringLiteral("Строка %1 без владельца не загружена (объект %2)")
                                                    .arg(group.name)
                                                    .arg(id);
                        ZV_LOG(Log::ErrorMessages) << "ExchangeData::" << message;
                        sendSignalInfoOperation(message);
                        continue;
                    }
                    inserts.append(rowFields);
                }
                QList<quint64> rowIds;
                if (!inserts.isEmpty()
                    && (objectDataHelper->insertObjects(partUnit->getDataPurpose(), rowIds, inserts, false).result != success
                        || rowIds.size() != inserts.size()))
                    return kodReturn(30, group.receiver);
                return 0;
            };
            // A written record: its id, its key in the cache, its pending links,
            // then its table parts (the old rows of an updated one replaced).
            auto finish = [&](ImportObject &o, qulonglong id, const QString &key, QList<Deferred> &pending,
                              qulonglong existing) -> int {
                o.id = id;
                o.written = true;
                if (ruleWritten)
                    ruleWritten->append(QString::number(id));
                if (keyed)
                    batchWritten.push_back(id);
                if (!key.isEmpty())
                    idCache[ruleName].insert(key, id);
                for (Deferred &d : pending) {
                    d.recordId = id;
                    deferred.append(d);
                }
                for (auto part = o.parts.cbegin(); part != o.parts.cend(); ++part) {
                    const PropertyRuleExchange group = rule->properties.value(part.key());
                    if (group.receiver.isEmpty())
                        return kodReturn(6, QStringLiteral("%1(%2)").arg(part.key(), ruleName));
                    const QString linkField = group.nameFieldlink.isEmpty() ? QStringLiteral("Ссылка") : group.nameFieldlink;
                    const QString partAlias = tableAlias(group.receiver);
                    if (!plainName(linkField) || !plainName(partAlias) || !getDBField(group.receiver, linkField))
                        return kodReturn(34, QStringLiteral("%1(%2)").arg(linkField, group.receiver));
                    ObjectDataUnit *partUnit = objectDataHelper->getContentDataUnitOnMetaAlias(group.receiver, true);
                    if (!partUnit)
                        return kodReturn(25, group.receiver);
                    const QString partPurpose = partUnit->getDataPurpose();
                    if (virtualPartGroup(group)) {
                        if (const int code = writeVirtualPartRows(group, linkField, partUnit, id, part.value()))
                            return code;
                        continue;
                    }
                    if (existing != 0) {
                        // The old rows of the updated owner go first: one
                        // statement over names checked above, the owner bound.
                        // With "deleteOnlyDownloadableObject=true" in the group's
                        // import script only the old rows the file brings again
                        // (by their uuids) go; the others stay.
                        QString text = QStringLiteral("DELETE FROM ТабличнаяЧасть.%1 WHERE %2 = :owner").arg(partAlias, linkField);
                        QueryBindValueList binds{QueryBindValue(QStringLiteral("owner"), QVariant::fromValue<qulonglong>(existing))};
                        if (group.scriptAtDownload.contains(QStringLiteral("deleteOnlyDownloadableObject=true"))) {
                            QStringList placeholders;
                            binds.clear();
                            for (const QList<ImportProperty> &row : part.value())
                                for (const ImportProperty &p : row)
                                    if (p.name == QStringLiteral("УУИД") && !p.value.isEmpty()) {
                                        const QString name = QStringLiteral("uuid%1").arg(placeholders.size());
                                        placeholders.append(QLatin1Char(':') + name);
                                        binds.append(QueryBindValue(name, p.value));
                                    }
                            text = placeholders.isEmpty() ? QString()
                                                          : QStringLiteral("DELETE FROM ТабличнаяЧасть.%1 WHERE УУИД IN (%2)")
                                                                .arg(partAlias, placeholders.join(QStringLiteral(", ")));
                        }
                        if (!text.isEmpty()) {
                            const QueryExecutor::QueryResult removed =
                                queryExecutor->execQuery(text, QueryExecutor::QueryParams(0), false, binds, QueryBindValueList(),
                                                         false, false, DBUtils::defaultConnectionName);
                            if (!removed.result)
                                return kodReturn(29, group.receiver);
                        }
                    }
                    partUnit->refresh({QStringLiteral("%1.%2 = :owner").arg(partAlias, linkField)},
                                      {QueryBindValue(QStringLiteral("owner"), QVariant::fromValue<qulonglong>(id))},
                                      QStringList(), QStringList(), QStringList(), false);
                    QList<QList<FieldInfo>> rows;
                    // A row's links to records not written yet (an object
                    // the file brings in a later batch): set on the row once
                    // the last batch is written, or reported then.
                    QList<QList<Deferred>> rowsPending;
                    for (const QList<ImportProperty> &row : part.value()) {
                        QList<FieldInfo> rowFields;
                        QList<Deferred> rowPending;
                        if (const int code = fieldsOf(partUnit, group.receiver, group.properties, row, true,
                                                      !newerRules, rowFields, rowPending))
                            return code;
                        ObjectDataUnit::setObjectFieldValue(rowFields, linkField, QVariant(id));
                        rows.append(rowFields);
                        rowsPending.append(rowPending);
                    }
                    // The rows of one owner in one statement.
                    QList<quint64> rowIds;
                    if (!rows.isEmpty()
                        && (objectDataHelper->insertObjects(partPurpose, rowIds, rows, false).result != success
                            || rowIds.size() != rows.size()))
                        return kodReturn(30, group.receiver);
                    for (int i = 0; i < rowsPending.size(); ++i)
                        for (Deferred &d : rowsPending[i]) {
                            d.recordId = rowIds.at(i);
                            deferred.append(d);
                        }
                }
                return 0;
            };
            // The new records of a batch, inserted together: one statement per
            // run of records with the same columns, the ids in their order.
            struct Insert
            {
                int index;
                QString key;
                QList<FieldInfo> fields;
                QList<Deferred> pending;
            };
            QList<Insert> inserts;
            auto flushInserts = [&]() -> int {
                if (inserts.isEmpty())
                    return 0;
                QList<QList<FieldInfo>> rows;
                for (const Insert &insert : qAsConst(inserts))
                    rows.append(insert.fields);
                QList<quint64> newIds;
                const ObjectOperationResult inserted = objectDataHelper->insertObjects(purpose, newIds, rows, false);
                if (inserted.result != success || newIds.size() != rows.size())
                    return kodReturn(26, QStringLiteral("%1(%2)").arg(rule->receiver, inserted.errorMessage));
                countInsertedItems += newIds.size();
                QList<Insert> done;
                done.swap(inserts);
                for (int i = 0; i < done.size(); ++i)
                    if (const int code = finish(objects[done[i].index], newIds.at(i), done[i].key, done[i].pending, 0))
                        return code;
                return 0;
            };
            for (int position = 0; position < indexes.size(); ++position) {
                if (cancelled())
                    return kodReturn(33, QString());
                // The per-object script of a rule runs for the objects of one
                // batch of 1,000 before any of them is written, as it always has.
                const int batch = engine ? scriptBatchSize : searchBatchSize;
                if (position % batch == 0) {
                    if (const int code = flushInserts())
                        return code;
                    // One lookup per batch for the rule's own records and one
                    // per linked rule for the records its links name.
                    ownIds.clear();
                    QList<QStringList> keys;
                    QHash<QString, QList<QStringList>> linkKeys;
                    // The key of the record a link names (its rule's own, or the
                    // one its property rule gives), kept for the lookup of the
                    // batch when the cache does not know it yet.
                    const auto keepLinkKey = [&](const ImportProperty &p, const auto &known) {
                        QString linkRule = p.ruleSync;
                        if (linkRule.isEmpty()) {
                            const auto member = known.constFind(p.name);
                            if (member != known.cend())
                                linkRule = member->ruleSync;
                        }
                        RuleExchange *linked = linkRule.isEmpty() || replacement.contains(linkRule)
                                                   ? nullptr
                                                   : rules->rules.value(linkRule);
                        if (!linked || searchFields(linked).isEmpty() || (p.value.isEmpty() && p.keyValues.isEmpty()))
                            return;
                        QStringList linkValues;
                        if (searchFields(linked).size() < 2)
                            linkValues.append(p.value);
                        else
                            for (const QString &field : searchFields(linked))
                                linkValues.append(p.keyValues.value(field));
                        if (!idCache.value(linkRule).contains(joinKey(linkValues)))
                            linkKeys[linkRule].append(linkValues);
                    };
                    for (int i = position; i < qMin(position + batch, indexes.size()); ++i) {
                        if (engine) {
                            if (cancelled())
                                return kodReturn(33, QString());
                            const QString thrown =
                                runObjectScript(rule->scriptBeforeDownload, engine, objects[indexes.at(i)]);
                            if (!thrown.isEmpty())
                                return kodReturn(38, QStringLiteral("%1: %2").arg(ruleName, thrown));
                        }
                        const ImportObject &o = objects.at(indexes.at(i));
                        if (o.aborted)
                            continue;
                        QStringList values;
                        for (const QString &field : searchFields(rule))
                            values.append(propertyValue(o.properties, field));
                        if (!values.isEmpty())
                            keys.append(values);
                        for (const ImportProperty &p : o.properties)
                            keepLinkKey(p, rule->properties);
                        // The links of its table-part rows, found with the others.
                        for (auto part = o.parts.cbegin(); part != o.parts.cend(); ++part) {
                            const auto group = rule->properties.constFind(part.key());
                            if (group == rule->properties.cend())
                                continue;
                            for (const QList<ImportProperty> &row : part.value())
                                for (const ImportProperty &p : row)
                                    keepLinkKey(p, group->properties);
                        }
                    }
                    if (!keys.isEmpty())
                        if (const int code = getIDOnFieldSeach(rule, keys, ownIds))
                            return code;
                    for (auto link = linkKeys.cbegin(); link != linkKeys.cend(); ++link) {
                        QHash<QString, qulonglong> found;
                        if (const int code = getIDOnFieldSeach(rules->rules.value(link.key()), link.value(), found))
                            return code;
                        QHash<QString, qulonglong> &cache = idCache[link.key()];
                        for (auto it = found.cbegin(); it != found.cend(); ++it)
                            if (!cache.contains(it.key()))
                                cache.insert(it.key(), it.value());
                    }
                }
                const int index = indexes.at(position);
                ImportObject &o = objects[index];
                if (o.aborted)
                    continue;
                QStringList values;
                for (const QString &field : searchFields(rule))
                    values.append(propertyValue(o.properties, field));
                const QString key = values.isEmpty() ? QString() : joinKey(values);
                if (!key.isEmpty()) {
                    if (seen.contains(key))
                        continue; // the first object of a key is the one written
                    seen.insert(key);
                }
                const qulonglong existing = key.isEmpty() ? 0 : ownIds.value(key);
                // A key an earlier batch wrote finds that record: the first
                // object of a key is the one written.
                if (existing != 0 && writtenBefore.contains(existing))
                    continue;
                if (existing != 0 && !rule->overwrite) {
                    idCache[ruleName].insert(key, existing);
                    continue; // neither the record nor its table parts are touched
                }
                // A version 2.0 file matches by uuid alone: "notCreateNew"
                // is a search option of the newer rules.
                if (existing == 0 && rule->notCreateNew && newerRules)
                    continue;
                QList<FieldInfo> fields;
                QList<Deferred> pending;
                if (const int code =
                        fieldsOf(unit, rule->receiver, rule->properties, o.properties, existing == 0, true, fields, pending))
                    return code;
                // The search field of a rule with a transition-key group keeps
                // the value of this side: the sender's value would not be found
                // again by the next import.
                if (!rule->keyGroupField.isEmpty() && !rule->syncByUID && rule->listPropertiesSync.size() == 1
                    && values.size() == 1 && !values.first().isEmpty()) {
                    const QString field = rule->listPropertiesSync.first();
                    const QString column = rule->properties.value(field).receiver.isEmpty()
                                               ? field
                                               : rule->properties.value(field).receiver;
                    ObjectDataUnit::setObjectFieldValue(fields, column,
                                                        getTransitionKeyValue(rule->keyGroupField, values.first()));
                }
                if (existing == 0) {
                    // A new position of a classifier's own dictionary belongs
                    // to that classifier.
                    if (classifierId != 0)
                        for (FieldInfo &field : fields)
                            if (field.fieldMetaAlias == QStringLiteral("Классификатор") && field.currentValue.toULongLong() == 0)
                                field.currentValue = QVariant::fromValue(classifierId);
                    inserts.append(Insert{index, key, fields, pending});
                    if (inserts.size() >= insertRunSize)
                        if (const int code = flushInserts())
                            return code;
                    continue; // inserted with the others of its run
                }
                if (const int code = finish(o, existing, key, pending, existing))
                    return code;
                // An existing record is updated after its table parts, so that
                // the write of the owner sees its new rows.
                if (objectDataHelper->updateObject(purpose, existing, fields, false).result != success)
                    return kodReturn(27, rule->receiver);
                ++countUpdatedItems;
            }
            if (const int code = flushInserts())
                return code;
            state.written[ruleName].add(batchWritten);
            return 0;
        }();
        if (ruleCode != 0) {
            static const QSet<int> refusedByTheDatabase{1, 12, 26, 27, 29, 30, 35, 36, 37};
            if (newerRules || stopOnError || ruleCode == 33 || refusedByTheDatabase.contains(ruleCode))
                return ruleCode;
            emit refreshInfoUpload(QStringLiteral("Error: %1").arg(errorText(ruleCode)));
            state.failed.insert(ruleName);
        }
    }
    if (!last)
        return 0;

    // The classifiers' upkeep runs once, after the last batch, with the
    // records of every batch: positions written by an earlier batch are not
    // archived by a later one.
    for (const QString &ruleName : qAsConst(state.rulesWritten)) {
        if (state.failed.contains(ruleName))
            continue;
        const RuleExchange *rule = rules->rules.value(ruleName);
        if (!rule)
            continue;
        // Nothing is archived from a version 2.0 file (no written ids to
        // keep): its records are matched by uuid, one by one.
        const int code = updateClassifier(tableAlias(rule->receiver), state.purposes.value(ruleName),
                                          newerRules ? state.classifierWritten.value(ruleName) : QStringList());
        if (code != 0) {
            static const QSet<int> refusedByTheDatabase{1, 12, 26, 27, 29, 30, 35, 36, 37};
            if (newerRules || stopOnError || code == 33 || refusedByTheDatabase.contains(code))
                return code;
            emit refreshInfoUpload(QStringLiteral("Error: %1").arg(errorText(code)));
        }
    }

    // Links to objects written later (or to themselves): the records they
    // name looked up together per linked rule first, in batches.
    {
        QHash<QString, QList<QStringList>> lookups;
        QHash<QString, QSet<QString>> asked;
        for (const Deferred &d : qAsConst(deferred)) {
            RuleExchange *linked = replacement.contains(d.rule) ? nullptr : rules->rules.value(d.rule);
            if (!linked || searchFields(linked).isEmpty())
                continue;
            QStringList values;
            if (searchFields(linked).size() < 2)
                values.append(d.property.value);
            else
                for (const QString &field : searchFields(linked))
                    values.append(d.property.keyValues.value(field));
            const QString key = joinKey(values);
            if (idCache.value(d.rule).contains(key) || asked[d.rule].contains(key))
                continue;
            asked[d.rule].insert(key);
            lookups[d.rule].append(values);
        }
        for (auto it = lookups.cbegin(); it != lookups.cend(); ++it) {
            for (int first = 0; first < it.value().size(); first += searchBatchSize) {
                QHash<QString, qulonglong> found;
                if (const int code = getIDOnFieldSeach(rules->rules.value(it.key()), it.value().mid(first, searchBatchSize),
                                                       found))
                    return code;
                QHash<QString, qulonglong> &cache = idCache[it.key()];
                for (auto f = found.cbegin(); f != found.cend(); ++f)
                    if (!cache.contains(f.key()))
                        cache.insert(f.key(), f.value());
            }
        }
    }
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Установка связей объектов"), deferred.size());
    int linkStep = 0;
    for (const Deferred &d : qAsConst(deferred)) {
        if (systemUtils && !systemUtils->refreshWaitDialog(linkStep++, true))
            return kodReturn(33, QString());
        qulonglong id = 0;
        QString key;
        if (const int code = resolveLink(d.rule, d.property, id, key))
            return code;
        if (id == 0) {
            const int code = kodReturn(24, QStringLiteral("%1(%2)-%3").arg(d.field, d.rule, d.property.value));
            if (stopOnError)
                return code;
            continue;
        }
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(d.receiver, true);
        if (!unit)
            return kodReturn(25, d.receiver);
        QList<FieldInfo> fields;
        for (const FieldInfo &field : defaultsOf(unit).fields())
            if (field.fieldMetaAlias == d.field) {
                FieldInfo f = field;
                f.currentValue = id;
                if (!d.type.isEmpty())
                    f.currentType = d.type;
                fields.append(f);
            }
        if (objectDataHelper->updateObject(unit->getDataPurpose(), d.recordId, fields, false).result != success)
            return kodReturn(27, d.receiver);
    }
    return 0;
}

int ExchangeData::checkValue20(RulesExchange *rules, const QString &table, const PropertyRuleExchange &ruleProperty,
                               bool strict, ImportProperty &p)
{
    // A stored file is no link; the record's uuid is no field of its own.
    if (p.isFile || p.value.isEmpty() || p.name == QStringLiteral("УУИД"))
        return 0;
    const QString fieldName = ruleProperty.receiver.isEmpty() ? p.name : ruleProperty.receiver;
    const QSharedPointer<DBTable::DBField> field = plainName(fieldName) ? getDBField(table, fieldName)
                                                                        : QSharedPointer<DBTable::DBField>();
    if (!field)
        return kodReturn(15, QStringLiteral("%1(%2)").arg(fieldName, table));
    const QString base = field->getNameBaseType();
    const bool complex = base == QLatin1String("complex");
    // The rule of the link: the value's own, else its property rule's.
    const QString ruleSync = p.ruleSync.isEmpty() ? ruleProperty.ruleSync : p.ruleSync;
    if (!(base == QLatin1String("link") || base == QLatin1String("file") || (complex && !ruleSync.isEmpty())))
        return 0;
    int code = 0;
    if (ruleSync.isEmpty()) {
        code = kodReturn(28, QStringLiteral("%1(%2)").arg(fieldName, table));
    } else if (const RuleExchange *linked = rules->rules.value(ruleSync)) {
        p.type = getAliasTypeOnNameObject(linked->receiver);
        if (!complex && p.type != field->getTypeAlias())
            code = kodReturn(14, QStringLiteral("%1(%2)").arg(fieldName, table));
    } else {
        code = kodReturn(2, ruleSync);
    }
    if (code != 0) {
        p.value.clear();
        p.ruleSync.clear();
    }
    return strict ? code : 0;
}

struct ExchangeData::SearchStatement
{
    bool usable = false; // false: the rule searches through a list of values
    QString sql;         // translated, the values' array in one placeholder
    QString idField;     // the answer's columns of the id and of the value
    QString valueField;
    QueryExecutor::QueryExecutor::KeptStatement kept;
};

void ExchangeData::releaseSearchStatements()
{
    for (const QSharedPointer<SearchStatement> &statement : qAsConst(searchStatements))
        if (statement->kept.prepared && queryExecutor)
            queryExecutor->releaseKept(statement->kept);
    searchStatements.clear();
}

namespace {

const QString searchKeysName = QStringLiteral("zv_search_keys");

// The translated search "... WHERE <value> = :keys" turned into one that
// takes every value in an array: "<value> = ANY(:keys)" (the array's type
// is the value's, as the server resolves an untyped literal). Empty when
// the placeholder is not there once, right after an equals sign.
QString withKeysArray(const QString &sql)
{
    const QString placeholder = QLatin1Char(':') + searchKeysName;
    const int at = sql.indexOf(placeholder);
    if (at < 0 || sql.indexOf(placeholder, at + 1) >= 0)
        return QString();
    const int after = at + placeholder.size();
    if (after < sql.size() && (sql.at(after).isLetterOrNumber() || sql.at(after) == QLatin1Char('_')))
        return QString();
    int before = at - 1;
    while (before >= 0 && sql.at(before).isSpace())
        --before;
    if (before < 1 || sql.at(before) != QLatin1Char('=') || QStringLiteral("<>!=:").contains(sql.at(before - 1)))
        return QString();
    return sql.left(at) + QStringLiteral("ANY(") + placeholder + QLatin1Char(')') + sql.mid(after);
}

} // namespace

int ExchangeData::getIDOnFieldSeach(RuleExchange *rule, const QList<QStringList> &keys, QHash<QString, qulonglong> &ids)
{
    if (!rule)
        return kodReturn(2, QString());
    const QString tableName = tableAlias(rule->receiver);
    const DBTablePointer table = objectTranslator ? objectTranslator->getDBTable(tableName) : DBTablePointer();
    if (!table)
        return kodReturn(10, tableName);
    if (searchFields(rule).isEmpty() || keys.isEmpty())
        return 0;
    // The columns: the receivers of the search fields, each one a field the
    // receiver's metadata knows; nothing from the file reaches the text.
    // A search field that is a link (its property names a rule) compares
    // the linked record's display text.
    const QString t = QStringLiteral("ttable");
    QStringList columns;
    QStringList expressions;
    QVector<bool> numberColumns;
    for (const QString &field : searchFields(rule)) {
        const auto property = rule->properties.constFind(field);
        const QString column =
            property != rule->properties.cend() && !property->receiver.isEmpty() ? property->receiver : field;
        if (!plainName(column) || !getDBField(rule->receiver, column))
            return kodReturn(15, QStringLiteral("%1(%2)").arg(column, rule->receiver));
        columns.append(column);
        const bool link = property != rule->properties.cend() && !property->ruleSync.isEmpty();
        expressions.append(link ? QStringLiteral("VIEW(%1.%2)").arg(t, column) : QStringLiteral("%1.%2").arg(t, column));
        static const QStringList numberBases{QStringLiteral("integer"), QStringLiteral("float"), QStringLiteral("rub")};
        numberColumns.append(!link && numberBases.contains(getDBField(rule->receiver, column)->getNameBaseType()));
    }
    // A number's text in the file need not be the one the answer gives back
    // ("450.00", "4.5E+2" for 450): the search found the record, the answer
    // filed it under another text, and the record was added again. The
    // file's keys are filed also under their numbers, and a found row gives
    // its id to every key of the same numbers.
    QHash<QString, QStringList> fileKeysOfNumbers;
    const auto numbersKey = [&numberColumns](const QStringList &values, bool *usable) {
        QStringList parts;
        *usable = true;
        for (int i = 0; i < values.size(); ++i) {
            if (i < numberColumns.size() && numberColumns.at(i)) {
                bool ok = false;
                const double number = values.at(i).trimmed().toDouble(&ok);
                *usable = *usable && ok;
                parts.append(ok ? QString::number(number, 'g', 17) : values.at(i));
            } else {
                parts.append(values.at(i));
            }
        }
        return joinKey(parts);
    };
    if (numberColumns.contains(true) && rule->keyGroupField.isEmpty()) {
        for (const QStringList &key : keys) {
            bool usable = false;
            const QString numbers = numbersKey(key.mid(0, columns.size()), &usable);
            const QString fileKey = joinKey(key.mid(0, columns.size()));
            if (usable && numbers != fileKey)
                fileKeysOfNumbers[numbers].append(fileKey);
        }
    }
    const auto fileKeysOfRow = [&](const QStringList &rowValues) {
        if (fileKeysOfNumbers.isEmpty())
            return QStringList();
        bool usable = false;
        const QString numbers = numbersKey(rowValues, &usable);
        return usable ? fileKeysOfNumbers.value(numbers) : QStringList();
    };
    QueryBindValueList binds;
    QHash<QString, QString> fileValueOf; // a translated value -> the file's
    QString condition;
    if (columns.size() == 1) {
        // A value met twice goes in twice: the array's search finds its
        // record once all the same (the list of placeholders drops the
        // second below).
        QStringList values;
        values.reserve(keys.size());
        for (const QStringList &key : keys) {
            QString value = key.value(0);
            if (value.isEmpty())
                continue;
            if (!rule->keyGroupField.isEmpty()) {
                const QString translated = getTransitionKeyValue(rule->keyGroupField, value);
                if (translated.isEmpty())
                    return kodReturn(40, QStringLiteral("Группа ключей перехода: %1. Значение ключа: %2")
                                             .arg(rule->keyGroupField, value));
                if (translated != value)
                    fileValueOf.insert(translated, value);
                value = translated;
            }
            values.append(value);
        }
        if (values.isEmpty())
            return 0;
        QSharedPointer<SearchStatement> &statement = searchStatements[rule->name];
        if (!statement) {
            statement.reset(new SearchStatement);
            // One plan for every batch from the first: a plan made for the
            // batch's values estimates each of its up to 10,000 keys, 20-90 ms
            // a batch on a table of 100,000-1,000,000 rows, longer than the
            // search itself (the index probed for each key).
            statement->kept.planRuns = DBUtils::PlanRuns::OneForAllValues;
            // The one-row form of the search, translated under the user's
            // rights once for the import.
            const QString text = QStringLiteral("SELECT %1.Код AS id, %2 AS %3 FROM %4.%5 AS %1 WHERE %2 = :%6")
                                     .arg(t, expressions.first(), columns.first(), table->getTypeNameFull(),
                                          table->getAlias(), searchKeysName);
            const Translator::ResultTranslate translation =
                objectTranslator->translate(text, QVariantMap{{QStringLiteral("privilegMode"), false},
                                                              {QStringLiteral("simpleSQL"), false}});
            statement->sql = translation.success ? withKeysArray(translation.textSQL) : QString();
            statement->idField = translation.fieldAliases.value(QStringLiteral("id"));
            statement->valueField = translation.fieldAliases.value(columns.first());
            statement->usable =
                !statement->sql.isEmpty() && !statement->idField.isEmpty() && !statement->valueField.isEmpty();
        }
        if (statement->usable && queryExecutor) {
            // The answer's own columns (the text is no meta query now).
            QueryExecutor::QueryParams params(4);
            params.compactRows = true;
            // The text is translated already, with the user's rights in it.
            const QueryExecutor::QueryResult result = queryExecutor->execQueryKept(
                statement->kept, QStringLiteral("NATIVE ") + statement->sql, params, true,
                {QueryBindValue(searchKeysName, zvdb::textArrayLiteral(values))}, true, DBUtils::defaultConnectionName);
            if (!result.result)
                return kodReturn(1, result.errorStr.isEmpty() ? statement->sql : result.errorStr);
            const int idColumn = result.queryParams.fieldNames.indexOf(statement->idField);
            const int valueColumn = result.queryParams.fieldNames.indexOf(statement->valueField);
            if (idColumn < 0 || valueColumn < 0)
                return kodReturn(1, statement->sql);
            for (const QVariant &row : result.records) {
                const QString found = result.getRecordValue(valueColumn, row).toString();
                QString key = found;
                if (fileValueOf.contains(key))
                    key = fileValueOf.value(key);
                const qulonglong id = result.getRecordValue(idColumn, row).toULongLong();
                if (!ids.contains(key))
                    ids.insert(key, id);
                for (const QString &fileKey : fileKeysOfRow({found}))
                    if (!ids.contains(fileKey))
                        ids.insert(fileKey, id);
            }
            return 0;
        }
        values.removeDuplicates();
        // The names of the values and the list of their placeholders, made
        // without QString::arg (it scans its pattern every time).
        const QString prefix = QStringLiteral("bindValue");
        condition.reserve(expressions.first().size() + 4 + values.size() * 16);
        condition += expressions.first();
        condition += QLatin1String(" IN(");
        for (int i = 0; i < values.size(); ++i) {
            const QString name = prefix + QString::number(i + 1);
            binds.append(QueryBindValue(name, values.at(i)));
            if (i > 0)
                condition += QLatin1Char(',');
            condition += QLatin1Char(':');
            condition += name;
        }
        condition += QLatin1Char(')');
    } else {
        QStringList tuples;
        int number = 0;
        for (const QStringList &key : keys) {
            QStringList parts;
            for (int i = 0; i < columns.size(); ++i) {
                const QString name = QStringLiteral("bindValue%1").arg(++number);
                binds.append(QueryBindValue(name, key.value(i)));
                parts.append(QStringLiteral("%1 = :%2").arg(expressions.at(i), name));
            }
            tuples.append(QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')'));
        }
        condition = QLatin1Char('(') + tuples.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    QStringList select{QStringLiteral("%1.Код AS id").arg(t)};
    for (int i = 0; i < columns.size(); ++i)
        select.append(QStringLiteral("%1 AS %2").arg(expressions.at(i), columns.at(i)));
    // A classifier's own dictionary over the shared positions table finds
    // only that classifier's positions: the translator adds the condition.
    const QString text = QStringLiteral("SELECT %1 FROM %2.%3 AS %4 WHERE %5")
                             .arg(select.join(QStringLiteral(", ")), table->getTypeNameFull(), table->getAlias(), t,
                                  condition);
    if (!queryExecutor)
        return kodReturn(25, rule->receiver);
    // Rows in the compact form: one vector per row, not a map per row and
    // per cell.
    QueryExecutor::QueryParams params(5);
    params.compactRows = true;
    const QueryExecutor::QueryResult result =
        queryExecutor->execQuery(text, params, false, binds, QueryBindValueList(), true, false,
                                 DBUtils::defaultConnectionName);
    if (!result.result)
        return kodReturn(1, result.errorStr.isEmpty() ? text : result.errorStr);
    // The cells by position, each column's found once.
    const int idColumn = result.queryParams.fieldNames.indexOf(QStringLiteral("id"));
    QVector<int> positions;
    for (const QString &column : qAsConst(columns))
        positions.append(result.queryParams.fieldNames.indexOf(column));
    for (const QVariant &row : result.records) {
        if (systemUtils)
            systemUtils->refreshWaitDialog(-1, true);
        QStringList values;
        for (const int position : qAsConst(positions))
            values.append(result.getRecordValue(position, row).toString());
        QString key = joinKey(values);
        if (columns.size() == 1 && fileValueOf.contains(key))
            key = fileValueOf.value(key);
        const qulonglong id = result.getRecordValue(idColumn, row).toULongLong();
        if (!ids.contains(key))
            ids.insert(key, id);
        for (const QString &fileKey : fileKeysOfRow(values))
            if (!ids.contains(fileKey))
                ids.insert(fileKey, id);
    }
    return 0;
}

int ExchangeData::updateClassifier(const QString &tableAlias, const QString &purpose, const QStringList &written)
{
    bool isPositions = false;
    const qulonglong classifier = checkForClassifier(tableAlias, isPositions);
    if (classifier == 0)
        return 0;
    if (!queryExecutor || !plainName(tableAlias))
        return kodReturn(36, QString());
    if (cancelled())
        return kodReturn(33, QString());
    if (isPositions && archiveOldItems && !written.isEmpty()) {
        // The written ids are numbers this import got from the database.
        const QueryExecutor::QueryResult archived = queryExecutor->execQuery(
            QStringLiteral("UPDATE Спр.%1 SET ПризнакАрхивнойЗаписи = true, ДатаПрекращенияДействия = :dateend "
                           " WHERE Классификатор = %2 AND NOT Код IN ( %3 ) ")
                .arg(tableAlias)
                .arg(classifier)
                .arg(written.join(QStringLiteral(" , "))),
            QueryExecutor::QueryParams(0), false, {QueryBindValue(QStringLiteral("dateend"), QDate::currentDate())},
            QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
        if (!archived.result)
            return kodReturn(35, purpose);
    }
    if (cancelled())
        return kodReturn(33, QString());
    const QString countText =
        isPositions ? QStringLiteral("SELECT count(*) AS Кол FROM Спр.ПозицииКлассификаторов AS ПК WHERE ПК.Классификатор = %1 ")
                          .arg(classifier)
                    : QStringLiteral("SELECT count(*) AS Кол FROM Спр.%1 AS ПК ").arg(tableAlias);
    const QueryExecutor::QueryResult counted =
        queryExecutor->execQuery(countText, QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Кол")}), false,
                                 QueryBindValueList(), QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
    if (!counted.result || counted.records.isEmpty())
        return kodReturn(36, QString());
    const qulonglong count = counted.getRecordValue(QStringLiteral("Кол"), counted.records.first()).toULongLong();
    const QueryExecutor::QueryResult stored = queryExecutor->execQuery(
        QStringLiteral("UPDATE Спр.КаталогКлассификаторов SET КоличествоЗаписей = %1 WHERE Код = %2").arg(count).arg(classifier),
        QueryExecutor::QueryParams(0), false, QueryBindValueList(), QueryBindValueList(), false, false,
        DBUtils::defaultConnectionName);
    if (!stored.result)
        return kodReturn(37, QString());
    return 0;
}

QString ExchangeData::runObjectScript(const QString &script, QScriptEngine *engine, ImportObject &object)
{
    ObjectExchange exchanged(object.rule);
    for (const ImportProperty &p : qAsConst(object.properties)) {
        ObjectExchange::Property property(p.name, p.value);
        property.ruleSync = p.ruleSync;
        property.keyValues = p.keyValues;
        property.isFile = p.isFile;
        exchanged.properties.append(property);
    }
    // A script that failed leaves the object as it got so far: not written.
    const QString thrown = executeScript(script, engine, &exchanged);
    if (!thrown.isEmpty())
        return thrown;
    if (exchanged.abort) {
        object.aborted = true;
        return QString();
    }
    // The script's properties replace the read ones; a property it kept
    // keeps what the file gave beside its value (a stored file, key fields).
    QList<ImportProperty> properties;
    for (const ObjectExchange::Property &property : qAsConst(exchanged.properties)) {
        ImportProperty p;
        for (const ImportProperty &read : qAsConst(object.properties))
            if (read.name == property.name) {
                p = read;
                break;
            }
        p.name = property.name;
        if (p.value != property.value && !p.isFile) {
            p.value = property.value;
            if (p.keyValues.size() > 1)
                p.keyValues.clear();
        }
        properties.append(p);
    }
    object.properties = properties;
    return QString();
}
