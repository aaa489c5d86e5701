#include "exchangedata.h"
#include "outsidexml.h"

// ---- the model ------------------------------------------------------------------------------

ExchangeData::PropertyRuleExchange::PropertyRuleExchange(const QString &name, const QString &source,
                                                         const QString &receiver, const QString &typeSource,
                                                         const QString &typeReceiver, const QString &ruleSync,
                                                         int order, bool isGroup, bool isSync)
    : name(name), isGroup(isGroup), isSync(isSync), order(order * 10), source(source), receiver(receiver),
      typeSource(typeSource), typeReceiver(typeReceiver), ruleSync(ruleSync)
{
}

ExchangeData::PropertyRuleExchange::PropertyRuleExchange(const QString &name, const QString &type,
                                                         const QString &ruleSync, int order, bool isGroup, bool isSync)
    : PropertyRuleExchange(name, name, name, type, type, ruleSync, order, isGroup, isSync)
{
}

ExchangeData::RuleExchange::RuleExchange(const QString &name, const QString &source, const QString &receiver)
    : name(name), source(source), receiver(receiver)
{
}

ExchangeData::RuleExchange::RuleExchange(const QString &name, const QString &table)
    : RuleExchange(name, table, table)
{
}

ExchangeData::RulesExchange::RulesExchange(bool autoGenerate)
    : autoGenerate(autoGenerate)
{
}

ExchangeData::RulesExchange::RulesExchange(const QStringList &objectsNotUploadOnLink, bool autoGenerate)
    : type(QStringLiteral("data")), autoGenerate(autoGenerate), objectsNotUploadOnLink(objectsNotUploadOnLink)
{
}

ExchangeData::RulesExchange::~RulesExchange()
{
    qDeleteAll(rules);
    rules.clear();
}

// ---- lookups and load order ------------------------------------------------------------------

ExchangeData::RuleExchange *ExchangeData::getRuleOnName(const QString &name, RulesExchange *rules,
                                                       bool withVirtualParts)
{
    if (!rules)
        return nullptr;
    if (RuleExchange *rule = rules->rules.value(name))
        return rule;
    return rules->autoGenerate ? generateRuleOnNameObject(name, rules, withVirtualParts) : nullptr;
}

QList<ExchangeData::RuleExchange *> ExchangeData::getUpLevelsRulesOnName(const QString &name, RulesExchange *rules)
{
    QList<RuleExchange *> result;
    if (!rules)
        return result;
    for (RuleExchange *rule : qAsConst(rules->rules)) {
        if (!rule)
            continue;
        for (const PropertyRuleExchange &property : qAsConst(rule->properties)) {
            if (property.ruleSync == name) {
                result.append(rule);
                break;
            }
        }
    }
    return result;
}

void ExchangeData::sortRulesOnLinks(QList<RuleLink> &links, QStringList &order)
{
    QStringList known;
    for (RuleLink &link : links) {
        link.links.removeAll(link.name);
        known.append(link.name);
    }
    QStringList unknown;
    for (const RuleLink &link : qAsConst(links))
        for (const QString &name : link.links)
            if (!known.contains(name) && !unknown.contains(name))
                unknown.append(name);
    for (const QString &name : qAsConst(unknown))
        links.append(RuleLink{name, QStringList()});
    orderProc(links, order);
    for (const RuleLink &link : qAsConst(links))
        order.append(link.name);
}

void ExchangeData::orderProc(QList<RuleLink> &links, QStringList &order)
{
    while (!links.isEmpty()) {
        QStringList ready;
        for (int i = links.size() - 1; i >= 0; --i) {
            if (links.at(i).links.isEmpty()) {
                ready.append(links.at(i).name);
                links.removeAt(i);
            }
        }
        order.append(ready);
        if (ready.isEmpty())
            return;
        for (RuleLink &link : links)
            for (const QString &name : qAsConst(ready))
                link.links.removeAll(name);
    }
}

// ---- the rules section of a file ----------------------------------------------------------------

namespace {

void writeScript(QXmlStreamWriter &writer, const QString &name, const QString &script, bool base64)
{
    if (script.isEmpty())
        return;
    writer.writeStartElement(name);
    if (base64) {
        writer.writeAttribute(QStringLiteral("base64"), QString());
        writer.writeCharacters(QString::fromLatin1(script.toUtf8().toBase64()));
    } else {
        writer.writeCharacters(script);
    }
    writer.writeEndElement();
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The text of a script element, decoded when it carries the attribute
// "base64".
QString readScript(QXmlStreamReader &reader)
{
    const bool base64 = reader.attributes().hasAttribute(QStringLiteral("base64"));
    const QString text = reader.readElementText();
    return base64 ? QString::fromUtf8(QByteArray::fromBase64(text.toLatin1())) : text;
}

bool atEndOf(QXmlStreamReader &reader, const QString &name)
{
    return reader.atEnd() || reader.hasError() || (reader.isEndElement() && reader.name() == name);
}

void writeMember(QXmlStreamWriter &writer, const ExchangeData::PropertyRuleExchange &member)
{
    writer.writeStartElement(QStringLiteral("property"));
    writer.writeAttribute(QStringLiteral("name"), member.name);
    writer.writeStartElement(QStringLiteral("source"));
    writer.writeAttribute(QStringLiteral("name"), member.source);
    writer.writeAttribute(QStringLiteral("type"), member.typeSource);
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("receiver"));
    writer.writeAttribute(QStringLiteral("name"), member.receiver);
    writer.writeAttribute(QStringLiteral("type"), member.typeReceiver);
    writer.writeEndElement();
    writer.writeTextElement(QStringLiteral("order"), QString::number(member.order));
    writeScript(writer, QStringLiteral("ruleSync"), member.ruleSync, false);
    writeScript(writer, QStringLiteral("scriptAtDownload"), member.scriptAtDownload, false);
    writeScript(writer, QStringLiteral("scriptAtUnload"), member.scriptAtUnload, false);
    writer.writeEndElement();
}

} // namespace

void ExchangeData::createXMLOnRulesExchange(QXmlStreamWriter &writer, const RulesExchange *rules)
{
    if (!rules)
        return;
    writer.writeStartElement(QStringLiteral("rules"));
    writer.writeAttribute(QStringLiteral("type"), rules->type);
    writer.writeAttribute(QStringLiteral("versionRules"), rules->versionRules);
    writeScript(writer, QStringLiteral("scriptAfterDownload"), rules->scriptAfterDownload, false);
    writeScript(writer, QStringLiteral("scriptAfterUnload"), rules->scriptAfterUnload, false);
    writeScript(writer, QStringLiteral("scriptBeforeDownload"), rules->scriptBeforeDownload, false);
    writeScript(writer, QStringLiteral("scriptBeforeUnload"), rules->scriptBeforeUnload, false);
    writeScript(writer, QStringLiteral("scriptUploadData"), rules->scriptUploadData, rules->stringToBase64);
    writeScript(writer, QStringLiteral("scriptDownloadData"), rules->scriptDownloadData, rules->stringToBase64);
    for (auto it = rules->rules.cbegin(); it != rules->rules.cend(); ++it) {
        const RuleExchange *rule = it.value();
        if (!rule)
            continue;
        writer.writeStartElement(QStringLiteral("rule"));
        writer.writeAttribute(QStringLiteral("name"), it.key());
        writer.writeTextElement(QStringLiteral("source"), rule->source);
        writer.writeTextElement(QStringLiteral("receiver"), rule->receiver);
        writer.writeTextElement(QStringLiteral("syncByUID"), flag(rule->syncByUID));
        writer.writeTextElement(QStringLiteral("overwrite"), flag(rule->overwrite));
        writer.writeTextElement(QStringLiteral("notCreateNew"), flag(rule->notCreateNew));
        writeScript(writer, QStringLiteral("scriptBeforeUnload"), rule->scriptBeforeUnload, rules->stringToBase64);
        writeScript(writer, QStringLiteral("scriptAfterUnload"), rule->scriptAfterUnload, rules->stringToBase64);
        writeScript(writer, QStringLiteral("scriptBeforeDownload"), rule->scriptBeforeDownload, rules->stringToBase64);
        writeScript(writer, QStringLiteral("scriptAfterDownload"), rule->scriptAfterDownload, rules->stringToBase64);
        writer.writeStartElement(QStringLiteral("properties"));
        for (auto p = rule->properties.cbegin(); p != rule->properties.cend(); ++p) {
            const PropertyRuleExchange &property = p.value();
            if (property.isGroup) {
                writer.writeStartElement(QStringLiteral("group"));
                writer.writeAttribute(QStringLiteral("name"), property.name);
                writer.writeTextElement(QStringLiteral("source"), property.source);
                writer.writeTextElement(QStringLiteral("receiver"), property.receiver);
                writer.writeTextElement(QStringLiteral("order"), QString::number(property.order));
                writer.writeTextElement(QStringLiteral("typeSource"), property.typeSource);
                writer.writeTextElement(QStringLiteral("typeReceiver"), property.typeReceiver);
                writer.writeTextElement(QStringLiteral("nameFieldlink"), property.nameFieldlink);
                writeScript(writer, QStringLiteral("scriptAtDownload"), property.scriptAtDownload, false);
                writeScript(writer, QStringLiteral("scriptAtUnload"), property.scriptAtUnload, false);
                for (const PropertyRuleExchange &member : property.properties)
                    writeMember(writer, member);
                writer.writeEndElement();
                continue;
            }
            writer.writeStartElement(QStringLiteral("property"));
            writer.writeAttribute(QStringLiteral("name"), p.key());
            if (property.isSync)
                writer.writeAttribute(QStringLiteral("forSync"), QStringLiteral("true"));
            writer.writeStartElement(QStringLiteral("source"));
            writer.writeAttribute(QStringLiteral("type"), property.typeSource);
            writer.writeCharacters(property.source);
            writer.writeEndElement();
            writer.writeStartElement(QStringLiteral("receiver"));
            writer.writeAttribute(QStringLiteral("type"), property.typeReceiver);
            writer.writeCharacters(property.receiver);
            writer.writeEndElement();
            writer.writeTextElement(QStringLiteral("order"), QString::number(property.order));
            writeScript(writer, QStringLiteral("ruleSync"), property.ruleSync, false);
            writeScript(writer, QStringLiteral("scriptAtDownload"), property.scriptAtDownload, false);
            writeScript(writer, QStringLiteral("scriptAtUnload"), property.scriptAtUnload, false);
            writer.writeEndElement();
        }
        writer.writeEndElement(); // properties
        writer.writeEndElement(); // rule
    }
    writer.writeEndElement(); // rules
}

void ExchangeData::getPropertyRule(QXmlStreamReader &reader, PropertyRuleExchange &property)
{
    while (!reader.atEnd()) {
        reader.readNext();
        if (atEndOf(reader, QStringLiteral("property")))
            return;
        if (!reader.isStartElement())
            continue;
        const auto name = reader.name();
        if (name == QLatin1String("source") || name == QLatin1String("receiver")) {
            const bool isSource = name == QLatin1String("source");
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString type = attributes.value(QStringLiteral("type")).toString();
            const bool named = attributes.hasAttribute(QStringLiteral("name"));
            const QString text = reader.readElementText();
            const QString field = named ? attributes.value(QStringLiteral("name")).toString() : text;
            (isSource ? property.typeSource : property.typeReceiver) = type;
            (isSource ? property.source : property.receiver) = field;
        } else if (name == QLatin1String("order")) {
            property.order = reader.readElementText().toInt();
        } else if (name == QLatin1String("ruleSync")) {
            property.ruleSync = reader.readElementText();
        } else if (name == QLatin1String("scriptAtDownload")) {
            property.scriptAtDownload = reader.readElementText();
        } else if (name == QLatin1String("scriptAtUnload")) {
            property.scriptAtUnload = reader.readElementText();
        }
    }
}

void ExchangeData::getPropertiesRule(QXmlStreamReader &reader, RuleExchange *rule)
{
    while (!reader.atEnd()) {
        reader.readNext();
        if (atEndOf(reader, QStringLiteral("properties")))
            return;
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("property")) {
            PropertyRuleExchange property;
            property.name = reader.attributes().value(QStringLiteral("name")).toString();
            property.isSync = reader.attributes().hasAttribute(QStringLiteral("forSync"));
            getPropertyRule(reader, property);
            rule->properties.insert(property.name, property);
        } else if (reader.name() == QLatin1String("group")) {
            PropertyRuleExchange group;
            group.name = reader.attributes().value(QStringLiteral("name")).toString();
            group.isGroup = true;
            while (!reader.atEnd()) {
                reader.readNext();
                if (atEndOf(reader, QStringLiteral("group")))
                    break;
                if (!reader.isStartElement())
                    continue;
                const auto name = reader.name();
                if (name == QLatin1String("property")) {
                    PropertyRuleExchange member;
                    member.name = reader.attributes().value(QStringLiteral("name")).toString();
                    getPropertyRule(reader, member);
                    group.properties.insert(member.name, member);
                } else if (name == QLatin1String("source")) {
                    group.source = reader.readElementText();
                } else if (name == QLatin1String("receiver")) {
                    group.receiver = reader.readElementText();
                } else if (name == QLatin1String("typeSource")) {
                    group.typeSource = reader.readElementText();
                } else if (name == QLatin1String("typeReceiver")) {
                    group.typeReceiver = reader.readElementText();
                } else if (name == QLatin1String("nameFieldlink")) {
                    group.nameFieldlink = reader.readElementText();
                } else if (name == QLatin1String("scriptAtDownload")) {
                    group.scriptAtDownload = reader.readElementText();
                } else if (name == QLatin1String("scriptAtUnload")) {
                    group.scriptAtUnload = reader.readElementText();
                } else if (name == QLatin1String("order")) {
                    group.order = reader.readElementText().toInt();
                }
            }
            rule->properties.insert(group.name, group);
        }
    }
}

void ExchangeData::getRules(QXmlStreamReader &reader, RulesExchange *rules)
{
    static const QStringList setScripts{QStringLiteral("scriptAfterDownload"), QStringLiteral("scriptAfterUnload"),
                                        QStringLiteral("scriptBeforeDownload"), QStringLiteral("scriptBeforeUnload"),
                                        QStringLiteral("scriptUploadData"),     QStringLiteral("scriptDownloadData")};
    while (!reader.atEnd()) {
        reader.readNext();
        if (atEndOf(reader, QStringLiteral("rules")))
            return;
        if (!reader.isStartElement())
            continue;
        const QString name = reader.name().toString();
        if (setScripts.contains(name)) {
            const QString script = readScript(reader);
            QString *target[] = {&rules->scriptAfterDownload, &rules->scriptAfterUnload, &rules->scriptBeforeDownload,
                                 &rules->scriptBeforeUnload,  &rules->scriptUploadData,  &rules->scriptDownloadData};
            *target[setScripts.indexOf(name)] = script;
            continue;
        }
        if (name != QLatin1String("rule"))
            continue;
        const QString ruleName = reader.attributes().value(QStringLiteral("name")).toString();
        RuleExchange *rule = new RuleExchange(ruleName, QString(), QString());
        delete rules->rules.value(ruleName);
        rules->rules.insert(ruleName, rule);
        while (!reader.atEnd()) {
            reader.readNext();
            if (atEndOf(reader, QStringLiteral("rule")))
                break;
            if (!reader.isStartElement())
                continue;
            const auto child = reader.name();
            if (child == QLatin1String("source"))
                rule->source = reader.readElementText();
            else if (child == QLatin1String("receiver"))
                rule->receiver = reader.readElementText();
            else if (child == QLatin1String("syncByUID"))
                rule->syncByUID = reader.readElementText() == QLatin1String("true");
            else if (child == QLatin1String("overwrite"))
                rule->overwrite = reader.readElementText() == QLatin1String("true");
            else if (child == QLatin1String("scriptBeforeUnload"))
                rule->scriptBeforeUnload = readScript(reader);
            else if (child == QLatin1String("scriptAfterUnload"))
                rule->scriptAfterUnload = readScript(reader);
            else if (child == QLatin1String("scriptBeforeDownload"))
                rule->scriptBeforeDownload = readScript(reader);
            else if (child == QLatin1String("scriptAfterDownload"))
                rule->scriptAfterDownload = readScript(reader);
            else if (child == QLatin1String("properties"))
                getPropertiesRule(reader, rule);
        }
    }
}

ExchangeData::RulesExchange *ExchangeData::getRulesExchangeOnXML(QXmlStreamReader &reader, QMap<QString, QVariant> &info)
{
    RulesExchange *rules = new RulesExchange(false);
    info.clear();
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() == QXmlStreamReader::DTD && !OutsideXml::isBareDoctype(reader))
            reader.raiseError(OutsideXml::dtdRefusedMessage());
        if (!reader.isStartElement())
            continue;
        const auto name = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (name == QLatin1String("root")) {
            if (attributes.hasAttribute(QStringLiteral("hash")))
                info.insert(QStringLiteral("hash"), attributes.value(QStringLiteral("hash")).toString());
            if (attributes.hasAttribute(QStringLiteral("hash2")))
                info.insert(QStringLiteral("hash2"), attributes.value(QStringLiteral("hash2")).toString());
        } else if (name == QLatin1String("FileExchange")) {
            rules->versionMetadata = attributes.value(QStringLiteral("VersionMetadata")).toString();
            rules->versionPlatform = attributes.value(QStringLiteral("VersionPlatform")).toString();
            info.insert(QStringLiteral("versionMetadata"), rules->versionMetadata);
            info.insert(QStringLiteral("dateUpload"), attributes.value(QStringLiteral("DateUpload")).toString());
            info.insert(QStringLiteral("versionPlatform"), rules->versionPlatform);
            info.insert(QStringLiteral("versionRules"), QStringLiteral("1.1"));
            info.insert(QStringLiteral("typeRules"), QStringLiteral("data"));
            info.insert(QStringLiteral("Комментарий"), attributes.value(QStringLiteral("Comment")).toString());
        } else if (name == QLatin1String("packageInfo")) {
            while (!reader.atEnd()) {
                reader.readNext();
                if (atEndOf(reader, QStringLiteral("packageInfo")))
                    break;
                if (!reader.isStartElement())
                    continue;
                const QString key = reader.name().toString();
                const QString value = reader.readElementText();
                info.insert(key, value);
                if (key == QLatin1String("versionMetadata"))
                    rules->versionMetadata = value;
                else if (key == QLatin1String("versionPlatform"))
                    rules->versionPlatform = value;
            }
        } else if (name == QLatin1String("rules")) {
            rules->type = attributes.hasAttribute(QStringLiteral("type"))
                              ? attributes.value(QStringLiteral("type")).toString()
                              : attributes.value(QStringLiteral("Type")).toString();
            rules->versionRules = attributes.hasAttribute(QStringLiteral("versionRules"))
                                      ? attributes.value(QStringLiteral("versionRules")).toString()
                                      : attributes.value(QStringLiteral("VersionRules")).toString();
            getRules(reader, rules);
        } else if (name == QLatin1String("content")) {
            if (!rules->rules.isEmpty())
                break;
            reader.skipCurrentElement();
        }
    }
    if (reader.hasError())
        info.insert(QStringLiteral("xmlParsingEror"), reader.errorString()
                                                          + QStringLiteral(" Строка %1. Колонка %2")
                                                                .arg(reader.lineNumber())
                                                                .arg(reader.columnNumber()));
    return rules;
}

// ---- the plain-data form for scripts ---------------------------------------------------------

namespace {

// The properties under "properties", each as its own map, when there are any.
void insertPropertyMaps(QVariantMap &map, const QMap<QString, ExchangeData::PropertyRuleExchange> &properties)
{
    if (properties.isEmpty())
        return;
    QVariantMap nested;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        nested.insert(it.key(), it.value().toVariantMap());
    map.insert(QStringLiteral("properties"), nested);
}

QVariantList textList(const QStringList &texts)
{
    QVariantList list;
    for (const QString &text : texts)
        list.append(text);
    return list;
}

} // namespace

QVariantMap ExchangeData::PropertyRuleExchange::toVariantMap() const
{
    QVariantMap map{{QStringLiteral("name"), name},
                    {QStringLiteral("isGroup"), isGroup},
                    {QStringLiteral("isSync"), isSync},
                    {QStringLiteral("order"), order},
                    {QStringLiteral("source"), source},
                    {QStringLiteral("receiver"), receiver},
                    {QStringLiteral("typeSource"), typeSource},
                    {QStringLiteral("typeReceiver"), typeReceiver},
                    {QStringLiteral("ruleSync"), ruleSync},
                    {QStringLiteral("scriptAtUnload"), scriptAtUnload},
                    {QStringLiteral("scriptAtDownload"), scriptAtDownload},
                    {QStringLiteral("nameTag"), nameTag},
                    {QStringLiteral("nameFieldlink"), nameFieldlink},
                    {QStringLiteral("queryUnload"), queryUnload}};
    insertPropertyMaps(map, properties);
    return map;
}

QVariantMap ExchangeData::RuleExchange::toVariantMap() const
{
    QVariantMap map{{QStringLiteral("name"), name},
                    {QStringLiteral("source"), source},
                    {QStringLiteral("receiver"), receiver},
                    {QStringLiteral("syncByUID"), syncByUID},
                    {QStringLiteral("overwrite"), overwrite},
                    {QStringLiteral("notCreateNew"), notCreateNew},
                    {QStringLiteral("uploadOnLink"), uploadOnLink},
                    {QStringLiteral("isRuleUpload"), isRuleUpload},
                    {QStringLiteral("isUploadUpLevel"), isUploadUpLevel},
                    {QStringLiteral("nameTag"), nameTag},
                    {QStringLiteral("keyGroupField"), keyGroupField},
                    {QStringLiteral("order"), order},
                    {QStringLiteral("queryUpload"), queryUpload},
                    {QStringLiteral("scriptBeforeUnload"), scriptBeforeUnload},
                    {QStringLiteral("scriptBeforeDownload"), scriptBeforeDownload},
                    {QStringLiteral("scriptAfterUnload"), scriptAfterUnload},
                    {QStringLiteral("scriptAfterDownload"), scriptAfterDownload}};
    if (!listPropertiesSync.isEmpty())
        map.insert(QStringLiteral("listPropertiesSync"), textList(listPropertiesSync));
    insertPropertyMaps(map, properties);
    return map;
}

QVariantMap ExchangeData::RulesExchange::toVariantMap() const
{
    QVariantMap map{{QStringLiteral("idProtocol"), idProtocol},
                    {QStringLiteral("confSource"), confSource},
                    {QStringLiteral("confReceiver"), confReceiver},
                    {QStringLiteral("versionMetadata"), versionMetadata},
                    {QStringLiteral("versionPlatform"), versionPlatform},
                    {QStringLiteral("versionRules"), versionRules},
                    {QStringLiteral("type"), type},
                    {QStringLiteral("autoGenerate"), autoGenerate},
                    {QStringLiteral("checkHashSum"), checkHashSum},
                    {QStringLiteral("stringToBase64"), stringToBase64},
                    {QStringLiteral("addRulesInFile"), addRulesInFile},
                    {QStringLiteral("notUnloadNullElements"), notUnloadNullElements},
                    {QStringLiteral("calcHash"), calcHash},
                    {QStringLiteral("scriptBeforeUnload"), scriptBeforeUnload},
                    {QStringLiteral("scriptBeforeDownload"), scriptBeforeDownload},
                    {QStringLiteral("scriptAfterUnload"), scriptAfterUnload},
                    {QStringLiteral("scriptAfterDownload"), scriptAfterDownload}};
    if (!objectsNotUploadOnLink.isEmpty())
        map.insert(QStringLiteral("objectsNotUploadOnLink"), textList(objectsNotUploadOnLink));
    QVariantMap ruleMaps;
    for (auto it = rules.cbegin(); it != rules.cend(); ++it)
        if (it.value())
            ruleMaps.insert(it.key(), it.value()->toVariantMap());
    if (!ruleMaps.isEmpty())
        map.insert(QStringLiteral("rules"), ruleMaps);
    return map;
}
