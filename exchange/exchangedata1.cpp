/*
 * Keeps lookup tables of the configuration's types, builds or reads the rule sets that steer a
 * data exchange, and exports metabase rows as XML. The upload methods turn a choice of objects
 * into SQL queries tagged with a rule name; UploadOnQueriesToString sorts these by rule order and
 * hands metadata to uploadMetaRows, which writes a data node per row and calls itself for the rows
 * that links point to. Two sets steer that recursion: the run's uploaded records and the member
 * inProgress. The type tables come from the database or, through ExchangeData1Proxy, from the
 * application server, and must be loaded by init before they are read.
 */
#include "exchangedata1.h"
#include "exchangexmltext.h"
#include "exchangedata1_p.h"

#include "dbutils.h"
#include "exchangedata.h"
#include "objectdatahelper.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

// Null until createExchangeData1 has run, so code that uses it needs that call first.
ExchangeData1 *objectExchangeData1 = nullptr;

namespace {

// Reaches the catalogue reader of the data exchange, which reads the same
// 26 metabase tables.
struct SchemaReader : public ExchangeData
{
    using ExchangeData::getMetaSchema;
};

using exchangedata1::runNative;

// Builds the message for a link whose target row can no longer be read. Both arguments are
// "source:id" keys as uploadMetaRows forms them, for example "s_meta.t_type:9" and
// "s_meta.t_table_field:7".
QString linkedRowGone(const QString &linked, const QString &by)
{
    // The two-argument form of arg fills both places in one pass, so a percent sign inside the
    // first key is not taken for a place marker.
    return QStringLiteral("Не найден объект \"%1\", на который ссылается объект \"%2\"! Метаданные изменены во "
                          "время выгрузки.")
        .arg(linked, by);
}

} // namespace

// ---- the object -------------------------------------------------------------------

ExchangeData1::ExchangeData1(QObject *parent, bool initNow) : QObject(parent)
{
    setObjectName(QStringLiteral("ExchangeData1"));
    // ExchangeData1Proxy passes false and loads in its own constructor, which spares it a round of
    // database queries whose result it would replace. The qualified call makes plain that this
    // class's loader runs here.
    if (initNow)
        ExchangeData1::init();
}

ExchangeData1::~ExchangeData1() = default;

// Fills the type caches with three queries. Each cache is emptied just before its query, so a
// query that fails leaves that cache empty rather than stale, and the later ones are still tried.
// Without dbUtils nothing is touched.
void ExchangeData1::init()
{
    if (!dbUtils)
        return;
    QSqlQuery query(dbUtils->getDb());
    confComplexTypes.clear();
    if (dbUtils->execQuery(
                           QStringLiteral(
                               "SELECT t_type.alias AS parent_alias, t_complex_type.type_order AS type_order, "
                               "t_type2.alias AS type_alias FROM s_content_meta.t_complex_type t_complex_type LEFT "
                               "JOIN s_content_meta.t_type t_type ON t_complex_type.parent_type_id = t_type.id LEFT "
                               "JOIN s_content_meta.t_type t_type2 ON t_complex_type.type_id = t_type2.id ORDER BY "
                               "parent_alias, type_order"), query)) {
        // Rows of one parent arrive together because the query sorts by parent_alias, so a change
        // of alias closes a group. Rows (A, x), (A, y), (B, z) store A with [x, y] when B appears,
        // and B with [z] after the loop. Without that sort a parent could be stored in pieces.
        // Inside a group type_order fixes the order of the list.
        QString current;
        QStringList list;
        while (query.next()) {
            const QString parent = query.value(0).toString();
            if (parent != current) {
                if (!list.isEmpty())
                    confComplexTypes.insert(current, list);
                list.clear();
                current = parent;
            }
            list.append(query.value(2).toString());
        }
        // The last group has no following row to close it, so it is stored here. An empty result
        // stores nothing.
        if (!list.isEmpty())
            confComplexTypes.insert(current, list);
    }
    dbUtils->clearQuery(query);
    types.clear();
    if (dbUtils->execQuery(QStringLiteral("SELECT t_type.id as type_id, t_type.table_id AS table_id, "
                                                 "t_type.alias AS type_alias, t_base_type.name_short AS "
                                                 "name_base_type FROM s_content_meta.t_type t_type LEFT JOIN "
                                                 "s_content_meta.t_base_type t_base_type ON t_type.base_type_id = "
                                                 "t_base_type.id ORDER BY t_type.id"), query)) {
        while (query.next()) {
            TypeRecord type;
            type.id = query.value(0).toULongLong();
            // A type without a table has NULL here, which toULongLong turns into 0, so 0 stands
            // for "no linked table".
            type.linkedTableId = query.value(1).toULongLong();
            type.alias = query.value(2).toString();
            type.baseTypeName = query.value(3).toString();
            types.insert(type.id, type);
            // The id of the string type is found by its alias, not by a fixed number, since ids
            // belong to the database at hand. It is assigned only when such a row turns up.
            if (type.alias == QStringLiteral("Строка"))
                idTypeString = type.id;
        }
    }
    dbUtils->clearQuery(query);
    aliasesObjectInType.clear();
    if (dbUtils->execQuery(QStringLiteral("SELECT t_type.id as idType, t_type.alias as typeAlias,t_table.alias "
                                                 "as tableAlias FROM s_content_meta.t_type t_type LEFT JOIN "
                                                 "s_content_meta.t_table  t_table ON t_type.table_id = t_table.id "
                                                 "WHERE t_type.table_id IS NOT NULL"), query)) {
        // Keyed by the table's alias, with the type's alias as the value. The WHERE clause leaves
        // out types that have no table, as they would have no key.
        while (query.next())
            aliasesObjectInType.insert(query.value(2).toString(), query.value(1).toString());
    }
    dbUtils->clearQuery(query);
}

// Packs the caches into nested maps so that they can travel as one QVariant; initFromVariant is
// its mirror. The key strings are the contract between the two, so a key renamed in one must be
// renamed in the other.
QVariant ExchangeData1::initToVariant()
{
    QVariantMap complex;
    for (auto it = confComplexTypes.constBegin(); it != confComplexTypes.constEnd(); ++it)
        complex.insert(it.key(), it.value());
    QVariantMap typeMap;
    for (auto it = types.constBegin(); it != types.constEnd(); ++it) {
        const TypeRecord &type = it.value();
        // QVariantMap takes only string keys, so the id becomes text here and is parsed back to a
        // number on reading. The id is also stored inside the entry under "idt".
        typeMap.insert(QString::number(it.key()),
                       QVariantMap{{QStringLiteral("idt"), type.id},
                                   {QStringLiteral("a"), type.alias},
                                   {QStringLiteral("nbt"), type.baseTypeName},
                                   {QStringLiteral("idlt"), type.linkedTableId},
                                   {QStringLiteral("to"), type.typeOrder}});
    }
    QVariantMap aliases;
    for (auto it = aliasesObjectInType.constBegin(); it != aliasesObjectInType.constEnd(); ++it)
        aliases.insert(it.key(), it.value());
    const QVariantMap data{{QStringLiteral("confComplexTypes"), complex},
                           {QStringLiteral("types"), typeMap},
                           {QStringLiteral("idTypeString"), idTypeString},
                           {QStringLiteral("aliasesObjectInType"), aliases}};
    return QVariantMap{{QStringLiteral("data"), data}};
}

// Replaces the caches with what initToVariant packed. A reply without a filled "data" map returns
// early and leaves the present contents alone. Past that check each cache is cleared and rebuilt,
// and a part absent from the map reads as empty or 0.
void ExchangeData1::initFromVariant(const QVariant &initData)
{
    const QVariantMap data = initData.toMap().value(QStringLiteral("data")).toMap();
    if (data.isEmpty())
        return;
    confComplexTypes.clear();
    const QVariantMap complex = data.value(QStringLiteral("confComplexTypes")).toMap();
    for (auto it = complex.constBegin(); it != complex.constEnd(); ++it)
        confComplexTypes.insert(it.key(), it.value().toStringList());
    types.clear();
    const QVariantMap typeMap = data.value(QStringLiteral("types")).toMap();
    for (auto it = typeMap.constBegin(); it != typeMap.constEnd(); ++it) {
        const QVariantMap entry = it.value().toMap();
        TypeRecord type;
        type.id = entry.value(QStringLiteral("idt")).toULongLong();
        type.alias = entry.value(QStringLiteral("a")).toString();
        type.baseTypeName = entry.value(QStringLiteral("nbt")).toString();
        type.linkedTableId = entry.value(QStringLiteral("idlt")).toULongLong();
        type.typeOrder = entry.value(QStringLiteral("to")).toInt();
        types.insert(it.key().toULongLong(), type);
    }
    idTypeString = data.value(QStringLiteral("idTypeString")).toULongLong();
    aliasesObjectInType.clear();
    const QVariantMap aliases = data.value(QStringLiteral("aliasesObjectInType")).toMap();
    for (auto it = aliases.constBegin(); it != aliases.constEnd(); ++it)
        aliasesObjectInType.insert(it.key(), it.value().toString());
}

// Appends to errorText instead of replacing it, so messages from nested calls add up, and tells
// listeners at once through the signal. It returns false so that a bool method can report and
// leave in one statement; uploadMetaRows has int results and returns its own 0.
bool ExchangeData1::sendError(const QString &message, QString &errorText)
{
    errorText += message;
    emit refreshInfoUpload(message);
    return false;
}

QString ExchangeData1::addMessageUser(const QString &object, const QString &message)
{
    return QStringLiteral("Объект \"%1\":\n   %2\n").arg(object, message);
}

// Hands false to the base so that it does not query the database itself; the init below then
// chooses where the data comes from.
ExchangeData1Proxy::ExchangeData1Proxy(QObject *parent) : ExchangeData1(parent, false)
{
    setObjectName(QStringLiteral("ExchangeData1"));
    ExchangeData1Proxy::init();
}

// With an application server the caches are taken from its initToVariant reply, otherwise they are
// read from the database by the base class. Both ways fill the same members, so readers need not
// know which one was used.
void ExchangeData1Proxy::init()
{
    if (systemUtils && systemUtils->isAppServerExist()) {
        // The leading 1 is the code that Qt's SLOT() macro puts before a slot signature, so the
        // string must match the name and the empty argument list of initToVariant exactly.
        initFromVariant(systemUtils->makeAppServerRequest(this, QStringLiteral("1initToVariant()"), QVariantMap()));
        return;
    }
    ExchangeData1::init();
}

// Creates the shared object on the first call; later calls keep the existing one. It has no
// QObject parent, so no parent deletes it.
void createExchangeData1()
{
    if (!objectExchangeData1)
        objectExchangeData1 = new ExchangeData1Proxy();
}

// ---- rule sets --------------------------------------------------------------------

void ExchangeData1::getMetaSchema(const QString &schemaName, ObjectHelper::MetaBaseSchema &schema,
                                  const QString &tableName)
{
    // SchemaReader only makes the inherited reader reachable by name. It is called as a static
    // function, without creating an ExchangeData object.
    SchemaReader::getMetaSchema(schemaName, schema, tableName);
}

// Allocates a rule set with its header filled in; the caller owns it and must delete it. Without
// objectDataHelper the two version fields keep their initial values.
ExchangeData1::RulesExchange *ExchangeData1::newRulesExchange(const QString &type)
{
    auto *rules = new RulesExchange;
    if (objectDataHelper) {
        rules->versionMetadata = objectDataHelper->getProjectSetting(QStringLiteral("ВерсияМетаданных")).toString();
        rules->versionPlatform = objectDataHelper->getProjectSetting(QStringLiteral("ВерсияПлатформы")).toString();
    }
    rules->versionRules = QStringLiteral("1.1");
    rules->type = type;
    return rules;
}

// Adds the row identity that uploadMetaRows insists on. The uuid becomes a property and so travels
// in the file, while the id is only selected: it serves as the local key for finding linked rows
// and gets no property here.
void ExchangeData1::addIdentity(RuleExchange &rule, const QString &uuidField, const QString &uuidType,
                                const QString &idField)
{
    PropertyRuleExchange uuid;
    uuid.sourceName = uuid.receiverName = uuidField;
    uuid.sourceType = uuid.receiverType = uuidType;
    uuid.order = 10;
    rule.properties.insert(uuidField, uuid);
    // Each arg call replaces both places, so "uuid" gives "ttable.uuid AS uuid". The ttable prefix
    // fits the alias that the linked-row queries give their table, and the plain alias lets the
    // column be found by name.
    rule.selectFields << QStringLiteral("ttable.%1 AS %1").arg(uuidField) << QStringLiteral("ttable.%1 AS %1").arg(idField);
}

// Derives a rule set from the tables of s_meta, one rule per table, with source and receiver
// fields set alike. The caller owns the result.
ExchangeData1::RulesExchange *ExchangeData1::GetRulesExchangeMeta()
{
    ObjectHelper::MetaBaseSchema schema;
    getMetaSchema(QStringLiteral("s_meta"), schema, QString());
    RulesExchange *rules = newRulesExchange(QStringLiteral("meta"));
    for (int d = 0; d < schema.tables.size(); ++d) {
        const ObjectHelper::MetaBaseTable &table = schema.tables.at(d);
        RuleExchange rule(table.name, QStringLiteral("%1.%2").arg(QStringLiteral("s_meta"), table.name));
        // Positions 0, 1 and 2 give 100, 200 and 300, so queries run in the order in which the
        // schema lists the tables, with room for values in between.
        rule.order = 100 * (d + 1);
        addIdentity(rule, QStringLiteral("uuid"), QStringLiteral("character varying"), QStringLiteral("id"));
        for (int i = 0; i < table.fields.size(); ++i) {
            const ObjectHelper::MetaBaseField &field = table.fields.at(i);
            rule.selectFields.append(QStringLiteral("ttable.%1 AS %1").arg(field.name));
            PropertyRuleExchange property;
            property.sourceName = property.receiverName = field.name;
            property.sourceType = property.receiverType = field.typeName;
            // Fields start at 20 and go up in tens, after the uuid property, which addIdentity
            // places at 10.
            property.order = 10 * i + 20;
            // Rules are stored under their table name, so the name of the table a field refers to
            // is also the key of the rule that exports the linked row. An empty name makes
            // uploadMetaRows treat the field as a plain value.
            property.linkRule = field.typeTableName;
            rule.properties.insert(field.name, property);
        }
        rules->rules.insert(table.name, rule);
    }
    return rules;
}

namespace {

// Walks the document recursively and fills the rule set. currentRule is passed by reference
// because the parts of a rule are handled in later calls, which find their rule by this name. Tags
// without a branch of their own, such as "properties", are simply entered.
void readRuleNode(const QDomNode &node, ExchangeData1::RulesExchange *rules, QString &currentRule)
{
    if (!node.isElement()) {
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            readRuleNode(child, rules, currentRule);
        return;
    }
    const QDomElement element = node.toElement();
    const QString tag = element.tagName();
    auto readChildren = [&]() {
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            readRuleNode(child, rules, currentRule);
    };
    // Exported rows are skipped as a whole. Their nodes hold "property" elements too, which would
    // otherwise be added to the last rule read.
    if (tag == QLatin1String("data"))
        return;
    if (tag == QLatin1String("FileExchange")) {
        rules->versionMetadata = element.attribute(QStringLiteral("VersionMetadata"), QStringLiteral("0.0.0"));
        rules->versionPlatform = element.attribute(QStringLiteral("VersionPlatform"), QStringLiteral("0.0.0"));
        readChildren();
        return;
    }
    if (tag == QLatin1String("rules")) {
        rules->versionRules = element.attribute(QStringLiteral("VersionRules"), QStringLiteral("0.0"));
        // The type must be set before the children are read, because each rule below picks its key
        // column by it. A missing attribute counts as "data".
        rules->type = element.attribute(QStringLiteral("Type"), QStringLiteral("data"));
        readChildren();
        return;
    }
    if (tag == QLatin1String("rule")) {
        currentRule = element.attribute(QStringLiteral("name"));
        ExchangeData1::RuleExchange rule(currentRule, QString());
        // Metadata rows are identified by id, all others by Код. The uuid is not added here: a
        // rule written by CreateXMLOnRulesExchange lists it among its properties, and the property
        // branch adds its column.
        rule.selectFields.append(rules->type.contains(QLatin1String("meta")) ? QStringLiteral("ttable.id AS id")
                                                                              : QStringLiteral("ttable.Код AS Код"));
        rules->rules.insert(currentRule, rule);
        readChildren();
        return;
    }
    static const QStringList ruleChildren{QStringLiteral("source"),    QStringLiteral("receiver"),
                                          QStringLiteral("order"),     QStringLiteral("overwrite"),
                                          QStringLiteral("syncByUID"), QStringLiteral("property")};
    if (ruleChildren.contains(tag)) {
        auto found = rules->rules.find(currentRule);
        // A part that appears before any rule has no entry to go to and is ignored.
        if (found == rules->rules.end())
            return;
        ExchangeData1::RuleExchange &rule = found.value();
        if (tag == QLatin1String("source")) {
            rule.source = element.text();
        } else if (tag == QLatin1String("receiver")) {
            rule.receiver = element.text();
        } else if (tag == QLatin1String("order")) {
            rule.order = element.text().toInt();
        } else if (tag == QLatin1String("overwrite")) {
            // Only the exact text "true" switches the flag on; an empty node, "1" or "True" reads
            // as false.
            rule.overwrite = element.text() == QLatin1String("true");
        } else if (tag == QLatin1String("syncByUID")) {
            rule.syncByUID = element.text() == QLatin1String("true");
        } else {
            ExchangeData1::PropertyRuleExchange property;
            const QString key = element.attribute(QStringLiteral("name"));
            property.linkRule = property.valueType = element.attribute(QStringLiteral("ruleSync"));
            for (QDomElement child = element.firstChildElement(); !child.isNull();
                 child = child.nextSiblingElement()) {
                if (child.tagName() == QLatin1String("source")) {
                    property.sourceName = child.attribute(QStringLiteral("name"));
                    property.sourceType = child.attribute(QStringLiteral("type"));
                } else if (child.tagName() == QLatin1String("receiver")) {
                    property.receiverName = child.attribute(QStringLiteral("name"));
                    property.receiverType = child.attribute(QStringLiteral("type"));
                } else if (child.tagName() == QLatin1String("order")) {
                    property.order = child.text().toInt();
                } else if (child.tagName() == QLatin1String("ruleSync")) {
                    // The writer's child form of the same value.
                    property.ruleSync = child.text();
                }
            }
            // The alias repeats the source name because uploadMetaRows looks the value up in the
            // result by sourceName.
            rule.selectFields.append(QStringLiteral("ttable.%1 AS %1").arg(property.sourceName));
            rule.properties.insert(key, property);
        }
        // Returns without descending. The source, receiver and order nodes of a property were read
        // just above, and in a further call they would overwrite the fields of the rule itself.
        return;
    }
    readChildren();
}

} // namespace

// Accepts either a full exchange file or a bare rules document, since the walk starts at whatever
// the root is. The result is owned by the caller and is never null; a document without rules gives
// an empty set.
ExchangeData1::RulesExchange *ExchangeData1::GetRulesExchangeOnXML(const QDomDocument &document)
{
    auto *rules = new RulesExchange;
    QString currentRule;
    readRuleNode(document.documentElement(), rules, currentRule);
    return rules;
}

// Elements are handles to shared nodes, so the parent may be passed by value and still receives
// the child. The returned handle lets callers set attributes afterwards. An empty text adds no
// text node.
QDomElement ExchangeData1::addNode(QDomElement parent, const QString &elementName, const QString &elementText)
{
    QDomDocument document = parent.ownerDocument();
    QDomElement element = document.createElement(elementName);
    if (!elementText.isEmpty())
        element.appendChild(document.createTextNode(elementText));
    parent.appendChild(element);
    return element;
}

// Writes the rule set in the form that readRuleNode understands: header values as attributes of
// the root, then a rule node for each entry with its settings and a "properties" node.
QDomDocument ExchangeData1::CreateXMLOnRulesExchange(const RulesExchange &rules)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("rules"));
    root.setAttribute(QStringLiteral("Type"), rules.type);
    root.setAttribute(QStringLiteral("VersionRules"), rules.versionRules);
    document.appendChild(root);
    auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // A std::function and not a plain auto lambda, because the body calls itself by name for
    // properties nested in a group.
    std::function<void(QDomElement, const QString &, const PropertyRuleExchange &)> writeProperty =
        [&](QDomElement parent, const QString &key, const PropertyRuleExchange &property) {
            // A group is written as a container: its own source, receiver and order are text
            // nodes, and its members follow inside it through the recursive call. An ordinary
            // property carries names and types as attributes instead.
            if (property.isGroup) {
                QDomElement group = addNode(parent, QStringLiteral("group"), QString());
                group.setAttribute(QStringLiteral("name"), property.name);
                addNode(group, QStringLiteral("source"), property.sourceName);
                addNode(group, QStringLiteral("receiver"), property.receiverName);
                addNode(group, QStringLiteral("order"), QString::number(property.order));
                for (auto it = property.properties.constBegin(); it != property.properties.constEnd(); ++it)
                    writeProperty(group, it.key(), it.value());
                return;
            }
            QDomElement element = addNode(parent, QStringLiteral("property"), QString());
            element.setAttribute(QStringLiteral("name"), key);
            QDomElement source = addNode(element, QStringLiteral("source"), QString());
            source.setAttribute(QStringLiteral("name"), property.sourceName);
            source.setAttribute(QStringLiteral("type"), property.sourceType);
            QDomElement receiver = addNode(element, QStringLiteral("receiver"), QString());
            receiver.setAttribute(QStringLiteral("name"), property.receiverName);
            receiver.setAttribute(QStringLiteral("type"), property.receiverType);
            addNode(element, QStringLiteral("order"), QString::number(property.order));
            if (!property.ruleSync.isEmpty())
                addNode(element, QStringLiteral("ruleSync"), property.ruleSync);
        };
    for (auto it = rules.rules.constBegin(); it != rules.rules.constEnd(); ++it) {
        const RuleExchange &rule = it.value();
        QDomElement element = addNode(root, QStringLiteral("rule"), QString());
        element.setAttribute(QStringLiteral("name"), it.key());
        addNode(element, QStringLiteral("source"), rule.source);
        addNode(element, QStringLiteral("receiver"), rule.receiver);
        addNode(element, QStringLiteral("order"), QString::number(rule.order));
        addNode(element, QStringLiteral("syncByUID"), flag(rule.syncByUID));
        addNode(element, QStringLiteral("overwrite"), flag(rule.overwrite));
        QDomElement properties = addNode(element, QStringLiteral("properties"), QString());
        for (auto p = rule.properties.constBegin(); p != rule.properties.constEnd(); ++p)
            writeProperty(properties, p.key(), p.value());
    }
    return document;
}

// Extends result with the tables that depend on the given ones, directly or through others. Each
// round adds what the query finds and goes on with the new ids only. With ids {5} and found rows 5
// and 7, result becomes {5, 7} and the next round asks for 7 alone. Empty input is a success.
bool ExchangeData1::getListIdChildTables(QStringList ids, QStringList &result, QString &errorText,
                                         QString schemaName)
{
    if (ids.isEmpty())
        return true;
    if (schemaName.isEmpty())
        schemaName = QStringLiteral("s_meta");
    // A schema name cannot be bound as a query parameter and is put into the SQL text, so anything
    // but a plain identifier is refused first.
    if (!zvdb::isPlainIdentifier(schemaName))
        return sendError(QStringLiteral("Ошибка выполнения запроса получения подчиненных таблиц!"), errorText);
    QStringList numbers;
    for (const QString &id : ids) {
        if (!result.contains(id))
            result.append(id);
        // An id that is not a number stays in result but takes no part in the query.
        bool ok = false;
        id.toULongLong(&ok);
        if (ok)
            numbers.append(QString::number(id.toULongLong()));
    }
    // Ids 5 and 7 give "{5,7}", PostgreSQL's array literal, so a list of any length fits one
    // parameter. With no numbers it is "{}", which matches no row.
    const QString array = QStringLiteral("{%1}").arg(numbers.join(QLatin1Char(',')));
    // The first SELECT finds part and virtual_part tables whose "link" field has the type of a
    // given table. The second finds dict and register tables with a field of such a type, provided
    // that a virtual_part table names that field as its link_field_id and itself has a field of a
    // given table's type.
    const QueryExecutor::QueryResult rows = runNative(
        QStringLiteral(
            "NATIVE SELECT DISTINCT t.id FROM %1.t_table t JOIN %1.t_table_type tt ON tt.id = t.table_type_id "
            "JOIN %1.t_table_field f ON f.table_id = t.id JOIN %1.t_type ty ON ty.id = f.type_id "
            "WHERE tt.name_short IN ('part', 'virtual_part') AND f.name_short = 'link' "
            "AND ty.table_id = ANY(CAST(:ids AS bigint[])) "
            "UNION SELECT DISTINCT t.id FROM %1.t_table t JOIN %1.t_table_type tt ON tt.id = t.table_type_id "
            "JOIN %1.t_table_field f ON f.table_id = t.id JOIN %1.t_type ty ON ty.id = f.type_id "
            "WHERE tt.name_short IN ('dict', 'register') AND ty.table_id = ANY(CAST(:ids AS bigint[])) "
            "AND f.id IN (SELECT v.link_field_id FROM %1.t_table v JOIN %1.t_table_type vt ON vt.id = "
            "v.table_type_id JOIN %1.t_table_field vf ON vf.table_id = v.id JOIN %1.t_type vty ON vty.id = "
            "vf.type_id WHERE vt.name_short = 'virtual_part' AND v.link_field_id IS NOT NULL AND vty.table_id = "
            "ANY(CAST(:ids AS bigint[])))")
            .arg(schemaName),
        QueryExecutor::QueryParams(1, 1), QueryBindValueList{QueryBindValue(QStringLiteral("ids"), array)});
    if (!rows.result)
        return sendError(QStringLiteral("Ошибка выполнения запроса получения подчиненных таблиц!"), errorText);
    QStringList fresh;
    for (const QVariant &row : rows.records) {
        const QString id = rows.getRecordValue(0, row).toString();
        if (!result.contains(id)) {
            result.append(id);
            fresh.append(id);
        }
    }
    // Only ids not yet in result go into the next round. This ends the recursion even when tables
    // refer to each other in a circle, since result only grows and the tables are finite in
    // number.
    if (!fresh.isEmpty())
        return getListIdChildTables(fresh, result, errorText, schemaName);
    return true;
}

// ---- export -----------------------------------------------------------------------

bool ExchangeData1::UploadOnQueriesToString(const QList<QueryForUpload> &queries, const RulesExchange &rules,
                                            QString &xml, SettingExchange &settings)
{
    // Shared by all queries of the run, so a row already written because something linked to it is
    // not written again when its own query comes up.
    QHash<QString, StructUploaded> uploaded;
    // This set is a member and outlives a run. A key left in it would make a row look half
    // exported, so each run starts with it empty.
    inProgress.clear();
    QDomDocument document(QStringLiteral("FileExchange"));
    QDomElement root = document.createElement(QStringLiteral("FileExchange"));
    document.appendChild(root);
    root.setAttribute(QStringLiteral("VersionMetadata"), rules.versionMetadata);
    root.setAttribute(QStringLiteral("VersionPlatform"), rules.versionPlatform);
    root.setAttribute(QStringLiteral("DateUpload"),
                      QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_hh_mm")));
    root.setAttribute(QStringLiteral("Comment"), settings.comment);
    QDomDocument rulesDocument = CreateXMLOnRulesExchange(rules);
    // A node belongs to the document that created it, so the rules are copied in with importNode;
    // true takes the whole subtree. The file thus carries the rules needed to read it.
    root.appendChild(document.importNode(rulesDocument.documentElement(), true));
    emit refreshInfoUpload(QStringLiteral("Выгрузка объектов"));

    // Same order: the later query of the list first.
    QMultiMap<int, QueryForUpload> ordered;
    for (const QueryForUpload &query : queries) {
        const auto rule = rules.rules.constFind(query.ruleName);
        if (rule == rules.rules.constEnd())
            continue;
        // The map sorts by rule order. Queries a, b, c with orders 200, 100, 200 run as b, c, a. A
        // query whose rule is not in the set was skipped above, as it has neither an order nor
        // properties.
        ordered.insert(rule->order, query);
    }
    for (auto it = ordered.constBegin(); it != ordered.constEnd(); ++it) {
        if (rules.type.contains(QLatin1String("meta"))) {
            if (!UploadMeta(it->query, it->ruleName, rules, root, uploaded, settings.errorText))
                return false;
        } else if (rules.type.contains(QLatin1String("data"))) {
            if (!UploadData(it->query, it->ruleName, rules, root, uploaded, settings.errorText, true))
                return false;
        } else {
            return false;
        }
    }
    // The same test as in the loop, needed for a run with no queries, where the loop body never
    // executes: an unknown type fails there too.
    if (!rules.type.contains(QLatin1String("meta")) && !rules.type.contains(QLatin1String("data")))
        return false;
    emit refreshInfoUpload(QStringLiteral("Обработано %1 объектов(-а)").arg(uploaded.size()));
    // xml is assigned only after every query has succeeded, so a failed run leaves the caller's
    // string as it was.
    xml = document.toString(1);
    return true;
}

bool ExchangeData1::UploadObjectsMeta(const QMap<QString, QStringList> &objects, const RulesExchange &rules,
                                      QString &xml, SettingExchange &settings)
{
    // Ids reach the SQL text only as whole numbers; anything else empties
    // the set, which makes the query fail as an empty set does.
    auto idSet = [](const QStringList &ids) {
        QStringList numbers;
        for (const QString &id : ids) {
            bool ok = false;
            // Ids are parsed and printed again: "12" and " 007" give "12,7", while "12" and "x"
            // give an empty string for the whole set.
            const qulonglong value = id.trimmed().toULongLong(&ok);
            if (!ok)
                return QString();
            numbers.append(QString::number(value));
        }
        return numbers.join(QLatin1Char(','));
    };
    QList<QueryForUpload> queries;
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        const QString &table = it.key();
        if (table == QLatin1String("t_table")) {
            QStringList ids = it.value();
            QStringList all = ids;
            getListIdChildTables(ids, all, settings.errorText, QString());
            const QString set = idSet(all);
            // A table travels with what describes it: field groups, fields, types, the members of
            // complex types its fields use, and field filters. All six queries use the same id
            // set, dependent tables included. Their order here does not decide the order of
            // export, which follows the rules.
            queries << QueryForUpload{QStringLiteral("t_table"),
                                      QStringLiteral("SELECT * FROM s_meta.t_table WHERE id IN (%1)").arg(set)}
                    << QueryForUpload{QStringLiteral("t_table_field_group"),
                                      QStringLiteral("SELECT * FROM s_meta.t_table_field_group WHERE table_id IN (%1)")
                                          .arg(set)}
                    << QueryForUpload{QStringLiteral("t_table_field"),
                                      QStringLiteral("SELECT * FROM s_meta.t_table_field WHERE table_id IN (%1)")
                                          .arg(set)}
                    << QueryForUpload{QStringLiteral("t_type"),
                                      QStringLiteral("SELECT * FROM s_meta.t_type WHERE table_id IN (%1)").arg(set)}
                    << QueryForUpload{QStringLiteral("t_complex_type"),
                                      QStringLiteral("SELECT * FROM s_meta.t_complex_type WHERE parent_type_id IN "
                                                     "(SELECT DISTINCT type_id FROM s_meta.t_table_field WHERE "
                                                     "table_id IN (%1))")
                                          .arg(set)}
                    << QueryForUpload{QStringLiteral("t_table_field_filter"),
                                      QStringLiteral("SELECT * FROM s_meta.t_table_field_filter WHERE table_field_id "
                                                     "IN (SELECT DISTINCT id FROM s_meta.t_table_field WHERE "
                                                     "table_id IN (%1))")
                                          .arg(set)};
        } else if (table == QLatin1String("t_subsystem")) {
            // For subsystems the ids select rows of t_subsystem_structure by subsystem_id, not
            // rows of t_subsystem by id.
            queries << QueryForUpload{
                QStringLiteral("t_subsystem_structure"),
                QStringLiteral("SELECT * FROM s_meta.t_subsystem_structure WHERE subsystem_id IN (%1)")
                    .arg(idSet(it.value()))};
        } else if (rules.rules.contains(table) && zvdb::isPlainIdentifier(table)) {
            // Other tables need both a rule, which supplies the properties to write, and a plain
            // name, which goes into the SQL text. A table that lacks either adds no query.
            queries << QueryForUpload{
                table, QStringLiteral("SELECT * FROM s_meta.\"%1\" WHERE id IN (%2)").arg(table, idSet(it.value()))};
        }
    }
    return UploadOnQueriesToString(queries, rules, xml, settings);
}

bool ExchangeData1::UploadObjectsAllMeta(const RulesExchange &rules, QString &xml, SettingExchange &settings)
{
    QList<QueryForUpload> queries;
    for (auto it = rules.rules.constBegin(); it != rules.rules.constEnd(); ++it) {
        // The source is a table of the rule set; only "schema.table" names
        // of plain identifiers become part of the text.
        const QStringList parts = it->source.split(QLatin1Char('.'));
        // "s_meta.t_table" splits into two parts, and one unsuitable part is enough to reject the
        // whole name.
        bool plain = !parts.isEmpty();
        for (const QString &part : parts)
            plain = plain && zvdb::isPlainIdentifier(part);
        // A rule with a rejected source still gets its entry, with an empty text in place of a
        // query.
        queries << QueryForUpload{it.key(), plain ? QStringLiteral("SELECT * FROM %1").arg(it->source) : QString()};
    }
    return UploadOnQueriesToString(queries, rules, xml, settings);
}

// Entry point for a top-level query. It passes no blockedUuid, so rows are never put off and the
// result is either 1 or 0, which maps to true or false.
bool ExchangeData1::UploadMeta(const QString &query, const QString &ruleName, const RulesExchange &rules,
                               QDomElement &root, QHash<QString, StructUploaded> &uploaded, QString &errorText)
{
    return uploadMetaRows(query, QVariantList(), ruleName, rules, root, uploaded, errorText, nullptr) != 0;
}

// Exports the rows of one query, following links depth first. Returns 0 on failure, with the
// reason added to errorText, 1 when done, and 2 when a linked row has to wait for its referrer;
// then blockedUuid holds the uuid of that row. Only a caller that passes blockedUuid can get 2,
// and it must export the row later itself.
int ExchangeData1::uploadMetaRows(const QString &queryText, const QVariantList &binds, const QString &ruleName,
                                  const RulesExchange &rules, QDomElement &root,
                                  QHash<QString, StructUploaded> &uploaded, QString &errorText,
                                  QString *blockedUuid)
{
    QString text = queryText;
    if (!text.startsWith(QLatin1String("NATIVE")))
        text.prepend(QStringLiteral("NATIVE "));
    QueryBindValueList bindValues;
    // Values are bound as v0, v1 and so on, matching the :v0 placeholder in the linked-row queries
    // below.
    for (int i = 0; i < binds.size(); ++i)
        bindValues.append(QueryBindValue(QStringLiteral("v%1").arg(i), binds.at(i)));
    const QueryExecutor::QueryResult result = runNative(text, QueryExecutor::QueryParams(4), bindValues);
    if (!result.result) {
        sendError(QStringLiteral("Ошибка выполнения запроса!"), errorText);
        return 0;
    }
    const RuleExchange rule = rules.rules.value(ruleName);
    const QStringList columns = result.getFieldNames();
    QDomDocument document = root.ownerDocument();
    for (const QVariant &row : result.records) {
        const QString id = result.getRecordValue(QStringLiteral("id"), row).toString();
        const QString uuid = result.getRecordValue(QStringLiteral("uuid"), row).toString();
        // Without an id the row cannot be tracked, and without a uuid nothing in the file could
        // refer to it, so the whole export stops here.
        if (id.isEmpty() || uuid.isEmpty()) {
            sendError(QStringLiteral("Не найден id или uuid для объекта \"%1\"!").arg(ruleName), errorText);
            return 0;
        }
        // Ids are unique only within a table, so the key joins both: row 5 of s_meta.t_table
        // becomes "s_meta.t_table:5".
        const QString key = QStringLiteral("%1:%2").arg(rule.source, id);
        if (uploaded.contains(key))
            continue;
        // A linked row that refers back to an object still being exported
        // waits: its referrer is written first (with this row's uuid as a
        // forward link, resolved in the import's second pass), then the row.
        if (blockedUuid) {
            for (auto p = rule.properties.constBegin(); p != rule.properties.constEnd(); ++p) {
                if (p->linkRule.isEmpty() || !columns.contains(p->sourceName))
                    continue;
                const QVariant value = result.getRecordValue(p->sourceName, row);
                if (value.isNull())
                    continue;
                const QString linked =
                    QStringLiteral("%1:%2").arg(rules.rules.value(p->linkRule).source, value.toString());
                // Say table 5 links to field 7 and field 7 links back to table 5. Table 5 is in
                // progress when field 7 is reached, so this call returns 2 with the uuid of field
                // 7. Table 5 is written with that uuid, and field 7 right after it. The check
                // comes before the row enters inProgress, so nothing has to be undone.
                if (inProgress.contains(linked) && linked != key) {
                    *blockedUuid = uuid;
                    return 2;
                }
            }
        }
        // Marked before any link is followed, since this is what stops a circle of links from
        // recursing without end. Each exit from the property loop below has to remove the key
        // again.
        inProgress.insert(key);
        StructUploaded record;
        record.uuid = uuid;
        record.source = rule.source;
        QDomElement data = document.createElement(QStringLiteral("data"));
        data.setAttribute(QStringLiteral("name"), ruleName);
        QList<QPair<QString, QString>> waiting; // rule, id of rows blocked on this one
        for (auto p = rule.properties.constBegin(); p != rule.properties.constEnd(); ++p) {
            const PropertyRuleExchange &property = p.value();
            // A column the query did not select is left out of the file, which differs from a
            // selected NULL: that one is written explicitly.
            if (!columns.contains(property.sourceName))
                continue;
            QVariant value = result.getRecordValue(property.sourceName, row);
            // A NULL travels as the value's attribute "null" (the reader
            // sets the column NULL): left out, a value cleared in the source
            // stayed in every target. A file without it reads as before.
            if (value.isNull()) {
                QDomElement element = addNode(data, QStringLiteral("property"), QString());
                element.setAttribute(QStringLiteral("name"), p.key());
                if (!property.linkRule.isEmpty())
                    element.setAttribute(QStringLiteral("ruleSync"), property.linkRule);
                addNode(element, QStringLiteral("value"), QString()).setAttribute(QStringLiteral("null"), QStringLiteral("1"));
                continue;
            }
            QString valueText = value.toString();
            if (!property.linkRule.isEmpty()) {
                // A link without a rule cannot be exported, as there would be no source table to
                // read the row from, so it counts as a failure.
                if (!rules.rules.contains(property.linkRule)) {
                    inProgress.remove(key);
                    sendError(QStringLiteral("Не найдено правило обмена \"%1\"!").arg(property.linkRule), errorText);
                    return 0;
                }
                const RuleExchange &linkedRule = rules.rules[property.linkRule];
                const QString linkedKey = QStringLiteral("%1:%2").arg(linkedRule.source, valueText);
                if (linkedKey == key) {
                    valueText = uuid; // a row that refers to itself
                } else if (inProgress.contains(linkedKey)) {
                    // Back to an object being exported: its uuid, read once.
                    valueText = uploaded.value(linkedKey).uuid;
                    // Records enter uploaded only once their node is complete, so a row still in
                    // progress has none and its uuid is read from the database.
                    if (valueText.isEmpty()) {
                        const QueryExecutor::QueryResult found = runNative(
                            QStringLiteral("NATIVE SELECT uuid FROM %1 WHERE id = :v0").arg(linkedRule.source),
                            QueryExecutor::QueryParams(1, 1),
                            QueryBindValueList{QueryBindValue(QStringLiteral("v0"), value)});
                        valueText = found.records.isEmpty() ? QString()
                                                            : found.getRecordValue(0, found.records.first()).toString();
                        if (valueText.isEmpty()) {
                            inProgress.remove(key);
                            sendError(linkedRowGone(linkedKey, key), errorText);
                            return 0;
                        }
                    }
                } else if (!uploaded.contains(linkedKey)) {
                    QString blocked;
                    // The linked row is exported before the current node is attached to the root,
                    // so in the file it stands ahead of the row that refers to it. Passing blocked
                    // allows it to be put off if it links back.
                    const int linked = uploadMetaRows(
                        QStringLiteral("SELECT %1 FROM %2 ttable WHERE ttable.id = :v0")
                            .arg(linkedRule.selectFields.join(QLatin1Char(',')), linkedRule.source),
                        QVariantList{value}, property.linkRule, rules, root, uploaded, errorText, &blocked);
                    if (linked == 0) {
                        inProgress.remove(key);
                        return 0;
                    }
                    if (linked == 2) {
                        // The linked row was put off. Its uuid is already known and goes into this
                        // node, and its rule and id are kept so that it can be exported once this
                        // row is finished.
                        valueText = blocked;
                        waiting.append(qMakePair(property.linkRule, value.toString()));
                    } else {
                        // The row the link names was read a moment ago
                        // with its link: gone since (another session
                        // changed the module meanwhile), the link would go
                        // out empty.
                        if (!uploaded.contains(linkedKey)) {
                            inProgress.remove(key);
                            sendError(linkedRowGone(linkedKey, key), errorText);
                            return 0;
                        }
                        valueText = uploaded.value(linkedKey).uuid;
                    }
                } else {
                    valueText = uploaded.value(linkedKey).uuid;
                }
            } else if (property.sourceName == QLatin1String("name_short")) {
                record.name = valueText;
            }
            QDomElement element = addNode(data, QStringLiteral("property"), QString());
            element.setAttribute(QStringLiteral("name"), p.key());
            if (!property.linkRule.isEmpty())
                element.setAttribute(QStringLiteral("ruleSync"), property.linkRule);
            // A text XML cannot carry as it is (a control character, a CR of
            // a script's CR LF) goes in Base64.
            if (exchangexml::keepsAsText(valueText)) {
                addNode(element, QStringLiteral("value"), valueText);
            } else {
                // The text "a", CR, LF, "b" is written as "YQ0KYg==". The attribute is what tells
                // a reader to decode the value.
                addNode(element, QStringLiteral("value"), QString::fromLatin1(valueText.toUtf8().toBase64()))
                    .setAttribute(QStringLiteral("base64"), QStringLiteral("1"));
            }
        }
        root.appendChild(data);
        // Recorded before the waiting rows are handled: they link back to this row and must find
        // its uuid in uploaded instead of exporting it again.
        uploaded.insert(key, record);
        inProgress.remove(key);
        emit refreshInfoUpload(QStringLiteral("Выгружен объект: %1(uuid=%2)").arg(rule.source, uuid));
        // The rows that waited for this one.
        for (const auto &entry : waiting) {
            const RuleExchange &linkedRule = rules.rules[entry.first];
            // A waiting row may have been written meanwhile through another link, for instance
            // from a row exported earlier in this loop.
            if (uploaded.contains(QStringLiteral("%1:%2").arg(linkedRule.source, entry.second)))
                continue;
            QString blocked;
            // The last argument is null, so the row cannot be put off a second time. If it also
            // links to an object further up that is still in progress, that link takes the uuid
            // read from the database. For A to B to C to A, C is written after B and before A.
            if (uploadMetaRows(QStringLiteral("SELECT %1 FROM %2 ttable WHERE ttable.id = :v0")
                                   .arg(linkedRule.selectFields.join(QLatin1Char(',')), linkedRule.source),
                               QVariantList{entry.second}, entry.first, rules, root, uploaded, errorText,
                               nullptr) == 0)
                return 0;
        }
    }
    // A query without rows also ends here with 1. That is why the caller following a link still
    // checks that the row it asked for has reached uploaded.
    return 1;
}
