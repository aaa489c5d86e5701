/*
 * Builds, orders, checks and stores the rules by which data is exchanged, and turns them into XML,
 * back from XML, and into plain maps for scripts. A RulesExchange owns RuleExchange objects by
 * name, and these hold property rules by value, where a group holds member properties of its own.
 * Writing first checks each text that will go out and only then emits the rules element, so a
 * refused set leaves no half-written section. Reading walks the stream with nested loops, one for
 * each element level, and each loop must stop on its own end tag or on a reader error. The writing
 * and reading functions share element and attribute names and have to be changed together.
 */
#include "exchangedata.h"
#include "exchangexmltext.h"
#include "outsidexml.h"
#include "base64text.h"

#include <QTextCodec>

// ---- the model ------------------------------------------------------------------------------

ExchangeData::PropertyRuleExchange::PropertyRuleExchange(const QString &name, const QString &source,
                                                         const QString &receiver, const QString &typeSource,
                                                         const QString &typeReceiver, const QString &ruleSync,
                                                         int order, bool isGroup, bool isSync)
    : name(name), isGroup(isGroup), isSync(isSync), order(order * 10), source(source), receiver(receiver),
      typeSource(typeSource), typeReceiver(typeReceiver), ruleSync(ruleSync)
{
}

// Uses one name and one type for both sides. The order is passed on unscaled because the
// constructor it delegates to multiplies by 10: order 3 is stored as 30, which leaves room to
// place other properties between two neighbours.
ExchangeData::PropertyRuleExchange::PropertyRuleExchange(const QString &name, const QString &type,
                                                         const QString &ruleSync, int order, bool isGroup, bool isSync)
    : PropertyRuleExchange(name, name, name, type, type, ruleSync, order, isGroup, isSync)
{
}

ExchangeData::RuleExchange::RuleExchange(const QString &name, const QString &source, const QString &receiver)
    : name(name), source(source), receiver(receiver)
{
}

// For a rule whose source and receiver are the same table.
ExchangeData::RuleExchange::RuleExchange(const QString &name, const QString &table)
    : RuleExchange(name, table, table)
{
}

// Unlike the constructor with the list of objects, this one does not set the type.
ExchangeData::RulesExchange::RulesExchange(bool autoGenerate)
    : autoGenerate(autoGenerate)
{
}

ExchangeData::RulesExchange::RulesExchange(const QStringList &objectsNotUploadOnLink, bool autoGenerate)
    : type(QStringLiteral("data")), autoGenerate(autoGenerate), objectsNotUploadOnLink(objectsNotUploadOnLink)
{
}

// The set owns its rules, so a pointer obtained from it must not be used after the set is gone,
// nor deleted by its user.
ExchangeData::RulesExchange::~RulesExchange()
{
    qDeleteAll(rules);
    rules.clear();
}

// ---- lookups and load order ------------------------------------------------------------------

ExchangeData::RuleExchange *ExchangeData::getRuleOnName(const QString &name, RulesExchange *rules,
                                                       bool withVirtualParts)
{
    // No set means no rule; callers have to be ready for a null result in this case and when
    // nothing can be found or generated.
    if (!rules)
        return nullptr;
    // value() gives a null pointer for an unknown name, so a missing entry and a null entry are
    // treated alike and both go on to the next step.
    if (RuleExchange *rule = rules->rules.value(name))
        return rule;
    // withVirtualParts matters only when a rule is generated here; a rule already in the set is
    // returned as it is.
    return rules->autoGenerate ? generateRuleOnNameObject(name, rules, withVirtualParts) : nullptr;
}

// Finds the rules that refer to the named one, by looking for a property whose ruleSync equals the
// name. The returned pointers still belong to the set.
QList<ExchangeData::RuleExchange *> ExchangeData::getUpLevelsRulesOnName(const QString &name, RulesExchange *rules)
{
    QList<RuleExchange *> result;
    if (!rules)
        return result;
    for (RuleExchange *rule : qAsConst(rules->rules)) {
        if (!rule)
            continue;
        // Only the rule's direct properties are compared; the members held inside a group are not
        // visited.
        for (const PropertyRuleExchange &property : qAsConst(rule->properties)) {
            if (property.ruleSync == name) {
                result.append(rule);
                // One matching property is enough. Without the break a rule with two properties
                // pointing to the same name would be listed twice.
                break;
            }
        }
    }
    return result;
}

// Puts each name after the names it links to. With A linking to B and B linking to C, where C has
// no entry of its own, C is added first and the order becomes C, B, A. The links list is used up
// as working storage, so the caller must not count on its contents afterwards.
void ExchangeData::sortRulesOnLinks(QList<RuleLink> &links, QStringList &order)
{
    QStringList known;
    for (RuleLink &link : links) {
        // A rule that links to itself would never run out of links and so would never become
        // ready; the self-reference says nothing about the order and is dropped.
        link.links.removeAll(link.name);
        known.append(link.name);
    }
    // Names that are linked to but have no entry. They are collected apart because appending to
    // links while iterating over it would invalidate the loop's iterators.
    QStringList unknown;
    for (const RuleLink &link : qAsConst(links))
        for (const QString &name : link.links)
            if (!known.contains(name) && !unknown.contains(name))
                unknown.append(name);
    // Each unknown name gets an entry without links, so it becomes ready in the first round and is
    // then struck from the others. Without it the rules that link to it would stay blocked for
    // good.
    for (const QString &name : qAsConst(unknown))
        links.append(RuleLink{name, QStringList()});
    orderProc(links, order);
    // What orderProc leaves behind is a cycle or depends on one. These names still go into the
    // result, in list order: A and B that link to each other come out as A, B.
    for (const RuleLink &link : qAsConst(links))
        order.append(link.name);
}

// Works in rounds: takes out the entries with no links left, appends their names to the order,
// then strikes those names from the remaining entries. Entries caught in a cycle stay in links for
// the caller to deal with.
void ExchangeData::orderProc(QList<RuleLink> &links, QStringList &order)
{
    while (!links.isEmpty()) {
        QStringList ready;
        // Goes from the end so that removeAt does not shift the entries still to be visited. As a
        // result, names that become ready in the same round are listed in reverse: free entries X,
        // Y give Y, X.
        for (int i = links.size() - 1; i >= 0; --i) {
            if (links.at(i).links.isEmpty()) {
                ready.append(links.at(i).name);
                links.removeAt(i);
            }
        }
        order.append(ready);
        // A round that frees nothing means the rest wait for each other. Without this return the
        // loop would never end.
        if (ready.isEmpty())
            return;
        // removeAll, not removeOne, since a rule may name the same link several times and a single
        // leftover would block it.
        for (RuleLink &link : links)
            for (const QString &name : qAsConst(ready))
                link.links.removeAll(name);
    }
}

// ---- the rules section of a file ----------------------------------------------------------------

namespace {

// Character data as it is read back: a reader makes every CR of the text
// an LF (line ends are normalised), so a CR goes out as a reference.
void writeText(QXmlStreamWriter &writer, const QString &text)
{
    // Start of the part not yet written. For a text of a, CR, LF, b the calls are the characters
    // a, the reference for CR, then LF and b together.
    int from = 0;
    for (int cr = text.indexOf(QLatin1Char('\r')); cr >= 0; cr = text.indexOf(QLatin1Char('\r'), from)) {
        if (cr > from)
            writer.writeCharacters(text.mid(from, cr - from));
        writer.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    // An empty text still reaches the writer once, because from is 0 then. A text that ends in CR
    // has nothing left at this point and is not followed by an empty write.
    if (from < text.size() || from == 0)
        writer.writeCharacters(text.mid(from));
}

// Writes the element even when the text is empty, in contrast to writeScript, which leaves it out.
void writeTextElement(QXmlStreamWriter &writer, const QString &name, const QString &text)
{
    writer.writeStartElement(name);
    writeText(writer, text);
    writer.writeEndElement();
}

// An empty script produces no element at all, so on reading the field simply keeps its initial
// value. It is also used for plain optional texts such as nameTag and ruleSync.
void writeScript(QXmlStreamWriter &writer, const QString &name, const QString &script, bool base64)
{
    if (script.isEmpty())
        return;
    writer.writeStartElement(name);
    if (base64) {
        // The attribute is only a marker: the reader asks whether it is present and ignores its
        // value. It must be written before any characters, while the start tag is still open.
        writer.writeAttribute(QStringLiteral("base64"), QString());
        // Base64 output contains no CR and nothing that needs a reference, so writeText is not
        // needed here.
        writer.writeCharacters(QString::fromLatin1(script.toUtf8().toBase64()));
    } else {
        writeText(writer, script);
    }
    writer.writeEndElement();
}

// The reader compares with exactly "true", so the spelling and case written here matter.
QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The text of an element, decoded when it carries the attribute "base64";
// one that is not whole Base64 is the reader's error, naming the element
// (decoded leniently it was another script).
QString readMaybeBase64(QXmlStreamReader &reader)
{
    // The attribute and the name are taken before readElementText, which moves the reader on to
    // the end tag, where the attributes are no longer available.
    const bool base64 = reader.attributes().hasAttribute(QStringLiteral("base64"));
    const QString name = reader.name().toString();
    const QString text = reader.readElementText();
    if (!base64)
        return text;
    QString decoded;
    // The raised error stops the enclosing reading loops, since they test the reader through
    // atEndOf or hasError. The caller sees the failure on the reader, not in the returned text.
    if (!Base64Text::decodeUtf8(text, &decoded))
        reader.raiseError(QStringLiteral("Значение %1 не читается как Base64.").arg(name));
    return decoded;
}


// Stop condition shared by the nested reading loops. It is also true at the end of the document
// and on an error, so a damaged or cut-off file cannot keep a loop running. Nesting depth is not
// counted: the first end tag with this name ends the loop.
bool atEndOf(QXmlStreamReader &reader, const QString &name)
{
    return reader.atEnd() || reader.hasError() || (reader.isEndElement() && reader.name() == name);
}

// Writes a property inside a group. Here the field name goes into the attribute "name" of source
// and receiver, while a property directly under a rule carries it as element text; getPropertyRule
// understands both forms.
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
    writeTextElement(writer, QStringLiteral("order"), QString::number(member.order));
    writeScript(writer, QStringLiteral("ruleSync"), member.ruleSync, false);
    writeScript(writer, QStringLiteral("scriptAtDownload"), member.scriptAtDownload, false);
    writeScript(writer, QStringLiteral("scriptAtUnload"), member.scriptAtUnload, false);
    writeScript(writer, QStringLiteral("nameTag"), member.nameTag, false);
    writer.writeEndElement();
}

// Finds the first character of the text that an XML document cannot hold
// (XML 1.0: TAB, LF, CR, U+0020-U+D7FF, U+E000-U+FFFD and the planes above,
// a surrogate only in a pair).
bool findNonXmlCharacter(const QString &text, uint *found)
{
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        // A proper pair stands for one character above U+FFFF and is allowed, so both halves are
        // skipped. A lone half falls through to the range test, which leaves out U+D800 to U+DFFF,
        // and is reported.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        // For example, U+0001 and U+FFFE fail this test, while TAB and U+FFFD pass.
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
                             || (c >= 0xE000 && c <= 0xFFFD);
        if (!allowed) {
            *found = c;
            return true;
        }
    }
    return false;
}

// Finds the first character of the text the codec has no code for.
bool findUnencodable(const QString &text, QTextCodec *codec, uint *found)
{
    // Most texts end here after a single question to the codec. The slower walk below is needed
    // only to name the character at fault.
    if (codec->canEncode(text))
        return false;
    for (int i = 0; i < text.size(); ++i) {
        int length = 1;
        // Both halves of a pair are tested together, because half a pair cannot be encoded by
        // itself and would be reported wrongly.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            length = 2;
        const QString character = text.mid(i, length);
        if (!codec->canEncode(character)) {
            *found = length == 2 ? QChar::surrogateToUcs4(character.at(0), character.at(1)) : character.at(0).unicode();
            return true;
        }
        // Together with the loop's own step this moves past the whole character: by 1 for a single
        // unit, by 2 for a pair.
        i += length - 1;
    }
    return false;
}

} // namespace

// Returns a message about the first text that cannot be written, or an empty string when there is
// none. It has to cover the same texts that createXMLOnRulesExchange writes, so a new written
// field needs its place here too.
QString ExchangeData::unwritableRulesText(const RulesExchange *rules, QTextCodec *codec)
{
    if (!rules)
        return QString();
    // With no codec given, the texts are judged as if they were to be written in UTF-8.
    if (!codec)
        codec = QTextCodec::codecForName("UTF-8");
    // A text as it goes out: scripts in Base64 are letters and digits.
    auto code = [](uint c) { return QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')); };
    // Tests one text, first against XML itself and then against the encoding. The owner names the
    // place in the message, and the code is padded to at least four digits: character 1 is shown
    // as U+0001.
    auto problem = [codec, code](const QString &owner, const QString &text) -> QString {
        if (text.isEmpty())
            return QString();
        uint c = 0;
        if (findNonXmlCharacter(text, &c))
            return QStringLiteral("%1: знак U+%2 недопустим в XML").arg(owner, code(c));
        if (findUnencodable(text, codec, &c))
            return QStringLiteral("%1: знак U+%2 нельзя записать в кодировке %3")
                .arg(owner, code(c), QString::fromLatin1(codec->name()));
        return QString();
    };
    // Checks the texts in the order listed and stops at the first bad one.
    auto first = [&](const QString &owner, std::initializer_list<QString> texts) -> QString {
        for (const QString &text : texts) {
            const QString found = problem(owner, text);
            if (!found.isEmpty())
                return found;
        }
        return QString();
    };
    auto member = [&](const QString &owner, const PropertyRuleExchange &p) {
        return first(owner, {p.name, p.source, p.receiver, p.typeSource, p.typeReceiver, p.ruleSync, p.nameFieldlink,
                             p.scriptAtDownload, p.scriptAtUnload, p.nameTag});
    };
    // Exempts only the scripts that are really written in Base64 under this setting: the two data
    // scripts of the set and the four scripts of each rule. The set's own before and after scripts
    // are always written as plain text and so are always checked.
    const bool base64 = rules->stringToBase64;
    QString found = first(QStringLiteral("Набор правил"),
                          {rules->type, rules->versionRules, rules->scriptAfterDownload, rules->scriptAfterUnload,
                           rules->scriptBeforeDownload, rules->scriptBeforeUnload,
                           base64 ? QString() : rules->scriptUploadData,
                           base64 ? QString() : rules->scriptDownloadData});
    // The empty found in the loop conditions works as "no problem so far": the first message ends
    // the loops and is returned unchanged.
    for (auto it = rules->rules.cbegin(); found.isEmpty() && it != rules->rules.cend(); ++it) {
        const RuleExchange *rule = it.value();
        if (!rule)
            continue;
        const QString owner = QStringLiteral("Правило «%1»").arg(it.key());
        found = first(owner, {it.key(), rule->source, rule->receiver, rule->nameTag,
                              base64 ? QString() : rule->scriptBeforeUnload,
                              base64 ? QString() : rule->scriptAfterUnload,
                              base64 ? QString() : rule->scriptBeforeDownload,
                              base64 ? QString() : rule->scriptAfterDownload});
        for (auto p = rule->properties.cbegin(); found.isEmpty() && p != rule->properties.cend(); ++p) {
            const QString propertyOwner = QStringLiteral("%1, свойство «%2»").arg(owner, p.key());
            // The key is checked besides the property's own name, because a property directly
            // under a rule is written with its key as the name.
            found = first(propertyOwner, {p.key()});
            if (found.isEmpty())
                found = member(propertyOwner, p.value());
            // Only a group has its members written, so only there are they worth checking.
            if (!p.value().isGroup)
                continue;
            for (auto m = p.value().properties.cbegin(); found.isEmpty() && m != p.value().properties.cend(); ++m)
                found = member(QStringLiteral("%1, свойство «%2»").arg(propertyOwner, m.value().name), m.value());
        }
    }
    return found;
}

// Checks the names that would serve as XML element names, returning a message about the first bad
// one or an empty string. This applies only to sets of rules version 2.1; for another version, or
// no set at all, the answer is empty.
QString ExchangeData::invalidElementNamesText(const RulesExchange *rules)
{
    if (!rules || rules->versionRules != QLatin1String("2.1"))
        return QString();
    auto check = [](const QString &owner, const QString &name) {
        return exchangexml::isXmlName(name) ? QString()
                               : QStringLiteral("%1: имя элемента «%2» не является допустимым именем XML").arg(owner, name);
    };
    // The tag, when given, replaces the name as the element name. With an empty tag a rule named
    // "my rule" is refused for its space, while the same rule with the tag "my_rule" passes.
    auto elementOf = [](const QString &tag, const QString &name) { return tag.isEmpty() ? name : tag; };
    for (auto it = rules->rules.cbegin(); it != rules->rules.cend(); ++it) {
        const RuleExchange *rule = it.value();
        if (!rule)
            continue;
        const QString owner = QStringLiteral("Правило «%1»").arg(it.key());
        QString found = check(owner, elementOf(rule->nameTag, rule->name));
        for (auto p = rule->properties.cbegin(); found.isEmpty() && p != rule->properties.cend(); ++p) {
            const PropertyRuleExchange &property = p.value();
            const QString propertyOwner = QStringLiteral("%1, поле «%2»").arg(owner, property.name);
            if (!property.isGroup) {
                found = check(propertyOwner, elementOf(property.nameTag, property.name));
                continue;
            }
            // A group must have a valid name even when it also has a tag, and the tag is then
            // checked as well. For ordinary properties and members only the one that is used
            // matters.
            found = check(propertyOwner, property.name);
            if (found.isEmpty() && !property.nameTag.isEmpty())
                found = check(propertyOwner, property.nameTag);
            for (auto m = property.properties.cbegin(); found.isEmpty() && m != property.properties.cend(); ++m)
                found = check(QStringLiteral("%1, поле «%2»").arg(propertyOwner, m.value().name),
                              elementOf(m.value().nameTag, m.value().name));
        }
        // The property loop also stops on a message, so the report is always about the earliest
        // problem within the rule.
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

// Writes the rules element at the writer's current position. No set counts as success with nothing
// written. On false the reason has already been passed to kodReturn.
bool ExchangeData::createXMLOnRulesExchange(QXmlStreamWriter &writer, const RulesExchange *rules)
{
    if (!rules)
        return true;
    // Checked before the first element: a text the writer would mangle
    // (an unencodable character ends its output in the middle of a tag)
    // lost rules on the way back without a word.
    const QString unwritable = unwritableRulesText(rules, writer.codec());
    if (!unwritable.isEmpty()) {
        kodReturn(42, unwritable);
        return false;
    }
    // Remembers an error that was there before, so that the check at the end reports only a
    // failure that arose while the rules were being written.
    const bool failedBefore = writer.hasError();
    writer.writeStartElement(QStringLiteral("rules"));
    writer.writeAttribute(QStringLiteral("type"), rules->type);
    writer.writeAttribute(QStringLiteral("versionRules"), rules->versionRules);
    // These four are always written plain, whatever stringToBase64 says; the exemptions in
    // unwritableRulesText follow the same division.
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
        // The name comes from the map key, not from rule->name, so the reader files the rule under
        // the same key.
        writer.writeAttribute(QStringLiteral("name"), it.key());
        writeTextElement(writer, QStringLiteral("source"), rule->source);
        writeTextElement(writer, QStringLiteral("receiver"), rule->receiver);
        writeTextElement(writer, QStringLiteral("syncByUID"), flag(rule->syncByUID));
        writeTextElement(writer, QStringLiteral("overwrite"), flag(rule->overwrite));
        writeTextElement(writer, QStringLiteral("notCreateNew"), flag(rule->notCreateNew));
        writeScript(writer, QStringLiteral("scriptBeforeUnload"), rule->scriptBeforeUnload, rules->stringToBase64);
        writeScript(writer, QStringLiteral("scriptAfterUnload"), rule->scriptAfterUnload, rules->stringToBase64);
        writeScript(writer, QStringLiteral("scriptBeforeDownload"), rule->scriptBeforeDownload, rules->stringToBase64);
        writeScript(writer, QStringLiteral("scriptAfterDownload"), rule->scriptAfterDownload, rules->stringToBase64);
        // The tags the content's elements are written under: a reader that
        // takes the file's rules finds each element's rule and property by
        // them.
        writeScript(writer, QStringLiteral("nameTag"), rule->nameTag, false);
        writer.writeStartElement(QStringLiteral("properties"));
        for (auto p = rule->properties.cbegin(); p != rule->properties.cend(); ++p) {
            const PropertyRuleExchange &property = p.value();
            // A group has its own element, with source, receiver and types as separate child
            // elements, followed by its members. The continue at its end keeps it from being
            // written a second time as a property.
            if (property.isGroup) {
                writer.writeStartElement(QStringLiteral("group"));
                writer.writeAttribute(QStringLiteral("name"), property.name);
                writeTextElement(writer, QStringLiteral("source"), property.source);
                writeTextElement(writer, QStringLiteral("receiver"), property.receiver);
                writeTextElement(writer, QStringLiteral("order"), QString::number(property.order));
                writeTextElement(writer, QStringLiteral("typeSource"), property.typeSource);
                writeTextElement(writer, QStringLiteral("typeReceiver"), property.typeReceiver);
                writeTextElement(writer, QStringLiteral("nameFieldlink"), property.nameFieldlink);
                writeScript(writer, QStringLiteral("scriptAtDownload"), property.scriptAtDownload, false);
                writeScript(writer, QStringLiteral("scriptAtUnload"), property.scriptAtUnload, false);
                writeScript(writer, QStringLiteral("nameTag"), property.nameTag, false);
                for (const PropertyRuleExchange &member : property.properties)
                    writeMember(writer, member);
                writer.writeEndElement();
                continue;
            }
            writer.writeStartElement(QStringLiteral("property"));
            writer.writeAttribute(QStringLiteral("name"), p.key());
            // The attribute is written only when set, because the reader looks just at its
            // presence: forSync="false" would be read back as true.
            if (property.isSync)
                writer.writeAttribute(QStringLiteral("forSync"), QStringLiteral("true"));
            // Here the type is an attribute and the field name is the element's text, the other
            // form that getPropertyRule accepts.
            writer.writeStartElement(QStringLiteral("source"));
            writer.writeAttribute(QStringLiteral("type"), property.typeSource);
            writeText(writer, property.source);
            writer.writeEndElement();
            writer.writeStartElement(QStringLiteral("receiver"));
            writer.writeAttribute(QStringLiteral("type"), property.typeReceiver);
            writeText(writer, property.receiver);
            writer.writeEndElement();
            // The stored order goes out as it is, already multiplied by the constructor. The
            // reader assigns it directly, so 30 stays 30 and is not scaled again.
            writeTextElement(writer, QStringLiteral("order"), QString::number(property.order));
            writeScript(writer, QStringLiteral("ruleSync"), property.ruleSync, false);
            writeScript(writer, QStringLiteral("scriptAtDownload"), property.scriptAtDownload, false);
            writeScript(writer, QStringLiteral("scriptAtUnload"), property.scriptAtUnload, false);
            writeScript(writer, QStringLiteral("nameTag"), property.nameTag, false);
            writer.writeEndElement();
        }
        writer.writeEndElement(); // properties
        writer.writeEndElement(); // rule
    }
    writer.writeEndElement(); // rules
    if (writer.hasError() && !failedBefore) {
        kodReturn(42, QStringLiteral("ошибка записи"));
        return false;
    }
    return true;
}

// Fills a property from the children of a "property" element and stops on its end tag. The reader
// must stand on the start tag, and the caller must already have taken the name and forSync from
// its attributes, as they are lost once reading moves on.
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
            // The side is settled before the text is read, because name only refers to a string
            // held by the reader, which changes as the reader advances.
            const bool isSource = name == QLatin1String("source");
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString type = attributes.value(QStringLiteral("type")).toString();
            // The presence of the attribute decides, not its value: an empty name attribute gives
            // an empty field name and does not fall back to the text.
            const bool named = attributes.hasAttribute(QStringLiteral("name"));
            // Read in both forms, since this also moves the reader past the element.
            const QString text = reader.readElementText();
            const QString field = named ? attributes.value(QStringLiteral("name")).toString() : text;
            (isSource ? property.typeSource : property.typeReceiver) = type;
            (isSource ? property.source : property.receiver) = field;
        } else if (name == QLatin1String("order")) {
            // Text that is not a number gives 0.
            property.order = reader.readElementText().toInt();
        } else if (name == QLatin1String("ruleSync")) {
            property.ruleSync = reader.readElementText();
        } else if (name == QLatin1String("scriptAtDownload")) {
            property.scriptAtDownload = reader.readElementText();
        } else if (name == QLatin1String("scriptAtUnload")) {
            property.scriptAtUnload = reader.readElementText();
        } else if (name == QLatin1String("nameTag")) {
            property.nameTag = reader.readElementText();
        }
    }
}

// Reads the children of "properties" into the rule, both single properties and groups. The map
// holds one entry for each name, so a later element with the same name replaces the earlier one.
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
            // Any value counts as set; only a missing attribute means false.
            property.isSync = reader.attributes().hasAttribute(QStringLiteral("forSync"));
            getPropertyRule(reader, property);
            rule->properties.insert(property.name, property);
        } else if (reader.name() == QLatin1String("group")) {
            PropertyRuleExchange group;
            group.name = reader.attributes().value(QStringLiteral("name")).toString();
            group.isGroup = true;
            // A group is read in a loop of its own, because its children mix member properties
            // with the group's own settings. Member end tags are consumed by getPropertyRule, so
            // this loop sees only the group's level.
            while (!reader.atEnd()) {
                reader.readNext();
                if (atEndOf(reader, QStringLiteral("group")))
                    break;
                if (!reader.isStartElement())
                    continue;
                const auto name = reader.name();
                if (name == QLatin1String("property")) {
                    // For a member only the name is taken from the attributes; forSync is looked
                    // at only for properties directly under a rule.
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
                } else if (name == QLatin1String("nameTag")) {
                    group.nameTag = reader.readElementText();
                } else if (name == QLatin1String("order")) {
                    group.order = reader.readElementText().toInt();
                }
            }
            // Inserted only after its loop has ended, because the map stores a copy and later
            // changes to the local group would not reach it.
            rule->properties.insert(group.name, group);
        }
    }
}

// Reads the children of the "rules" element, on whose start tag the reader must stand. The scripts
// of the set go to the set itself, and each "rule" becomes a new object owned by it.
void ExchangeData::getRules(QXmlStreamReader &reader, RulesExchange *rules)
{
    // The order must match the target array below, since the position found here selects the
    // field: "scriptUploadData" is at index 4 and so is its pointer. Swapping entries in only one
    // of them would silently store a script in the wrong field.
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
            // The encoding is recognised from the element itself, so plain and Base64 scripts may
            // be mixed in one file and stringToBase64 is not consulted.
            const QString script = readMaybeBase64(reader);
            QString *target[] = {&rules->scriptAfterDownload, &rules->scriptAfterUnload, &rules->scriptBeforeDownload,
                                 &rules->scriptBeforeUnload,  &rules->scriptUploadData,  &rules->scriptDownloadData};
            *target[setScripts.indexOf(name)] = script;
            continue;
        }
        if (name != QLatin1String("rule"))
            continue;
        const QString ruleName = reader.attributes().value(QStringLiteral("name")).toString();
        RuleExchange *rule = new RuleExchange(ruleName, QString(), QString());
        // insert() would only overwrite the pointer, so an earlier rule of the same name is
        // deleted first. For a new name value() gives null, and deleting null does nothing.
        delete rules->rules.value(ruleName);
        // Inserted before its content is read, so the set already owns the rule and frees it even
        // when reading breaks off halfway.
        rules->rules.insert(ruleName, rule);
        while (!reader.atEnd()) {
            reader.readNext();
            if (atEndOf(reader, QStringLiteral("rule")))
                break;
            if (!reader.isStartElement())
                continue;
            // One branch at most runs for each element, and it uses up that element's text. Child
            // elements with other names are passed over without an error.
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
                rule->scriptBeforeUnload = readMaybeBase64(reader);
            else if (child == QLatin1String("scriptAfterUnload"))
                rule->scriptAfterUnload = readMaybeBase64(reader);
            else if (child == QLatin1String("scriptBeforeDownload"))
                rule->scriptBeforeDownload = readMaybeBase64(reader);
            else if (child == QLatin1String("scriptAfterDownload"))
                rule->scriptAfterDownload = readMaybeBase64(reader);
            else if (child == QLatin1String("nameTag"))
                rule->nameTag = reader.readElementText();
            else if (child == QLatin1String("properties"))
                getPropertiesRule(reader, rule);
        }
    }
}

// Reads the rules and the header of an exchange file. The result is never null, even after an
// error, and belongs to the caller, who has to delete it; whether reading failed is told through
// info, which is emptied first.
ExchangeData::RulesExchange *ExchangeData::getRulesExchangeOnXML(QXmlStreamReader &reader, QMap<QString, QVariant> &info)
{
    // Created without automatic generation, so getRuleOnName gives null for a rule the file does
    // not contain instead of making one up.
    RulesExchange *rules = new RulesExchange(false);
    rules->carriedByFile = true;
    info.clear();
    while (!reader.atEnd() && !reader.hasError()) {
        // The raised error ends the loop at its next test, so nothing after a refused declaration
        // is read.
        if (reader.readNext() == QXmlStreamReader::DTD && OutsideXml::declaresSomething(reader))
            reader.raiseError(OutsideXml::dtdRefusedMessage());
        if (!reader.isStartElement())
            continue;
        const auto name = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (name == QLatin1String("root")) {
            // Each hash is entered only when the attribute exists, so a missing key can be told
            // apart from an empty value.
            if (attributes.hasAttribute(QStringLiteral("hash")))
                info.insert(QStringLiteral("hash"), attributes.value(QStringLiteral("hash")).toString());
            if (attributes.hasAttribute(QStringLiteral("hash2")))
                info.insert(QStringLiteral("hash2"), attributes.value(QStringLiteral("hash2")).toString());
        } else if (name == QLatin1String("FileExchange")) {
            // This header has its values in attributes, unlike "packageInfo", where they are child
            // elements. Rules version and type are not taken from the file here but entered as
            // fixed values.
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
                // A value the writer put in Base64 (one XML cannot carry as
                // it is) is read back decoded, as the header reader does.
                const QString value = readMaybeBase64(reader);
                // A value that could not be read must not get into info as if it were genuine.
                if (reader.hasError())
                    break;
                // Each child element is stored under its own name, whatever that is. The two
                // versions are also copied to the set.
                info.insert(key, value);
                if (key == QLatin1String("versionMetadata"))
                    rules->versionMetadata = value;
                else if (key == QLatin1String("versionPlatform"))
                    rules->versionPlatform = value;
            }
        } else if (name == QLatin1String("rules")) {
            // Both spellings of the attribute are accepted, with the lower-case one preferred when
            // present.
            rules->type = attributes.hasAttribute(QStringLiteral("type"))
                              ? attributes.value(QStringLiteral("type")).toString()
                              : attributes.value(QStringLiteral("Type")).toString();
            rules->versionRules = attributes.hasAttribute(QStringLiteral("versionRules"))
                                      ? attributes.value(QStringLiteral("versionRules")).toString()
                                      : attributes.value(QStringLiteral("VersionRules")).toString();
            getRules(reader, rules);
        } else if (name == QLatin1String("content")) {
            // Once rules are known there is no need to go through the data, and the reader is left
            // on the start tag of "content". Without rules the whole element is skipped, since the
            // rules may still follow it.
            if (!rules->rules.isEmpty())
                break;
            reader.skipCurrentElement();
        }
    }
    // A set read up to a value refused (a document type declaration, a value
    // that is not Base64) is no set: its callers find no rules and no script
    // of the set, not rules with a script or a rule short (nor the set's
    // whole-import script, run with no rules).
    if (reader.hasError() && reader.error() == QXmlStreamReader::CustomError) {
        // The pointers have to be removed right after the deletion, otherwise the destructor would
        // delete the same rules again. Other reader errors, such as malformed XML, do not come
        // here: the rules read so far are kept and the error is reported in info only.
        qDeleteAll(rules->rules);
        rules->rules.clear();
        for (QString *script : {&rules->scriptAfterDownload, &rules->scriptAfterUnload, &rules->scriptBeforeDownload,
                                &rules->scriptBeforeUnload, &rules->scriptUploadData, &rules->scriptDownloadData})
            script->clear();
    }
    takeTagsOfTheirNamesakes(rules);
    // The error is added last, after the loop, under exactly this key. Its presence is how a
    // caller learns that reading failed. Qt counts lines from 1 and columns from 0.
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
    // With no properties the key is left out altogether, so a script has to test for "properties"
    // before using it.
    if (properties.isEmpty())
        return;
    QVariantMap nested;
    // Calls toVariantMap of each property, which comes back here for its own members. A group with
    // two members thus gets a nested "properties" map with two entries, and the recursion ends at
    // properties without members.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        nested.insert(it.key(), it.value().toVariantMap());
    map.insert(QStringLiteral("properties"), nested);
}

// Gives a list of separate variants, the same generic form as the other nested values.
QVariantList textList(const QStringList &texts)
{
    QVariantList list;
    for (const QString &text : texts)
        list.append(text);
    return list;
}

} // namespace

// The result is a snapshot: changing the map does not change the property, and later changes to
// the property do not show in it.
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

// Copies the rule's settings and adds its properties through insertPropertyMaps, so one call gives
// the whole tree below the rule. Empty collections get no key, whereas empty texts and false flags
// do.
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
    // Added only when it has entries, so a missing key means an empty list.
    if (!listPropertiesSync.isEmpty())
        map.insert(QStringLiteral("listPropertiesSync"), textList(listPropertiesSync));
    insertPropertyMaps(map, properties);
    return map;
}

// The outermost level: collects the set's settings and then each rule's map under the rule's key.
// No pointer to a rule gets into the result, so it stays usable after the set has been deleted.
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
    // A null entry is skipped here, as it is in the writing and checking functions, because it has
    // nothing to convert.
    for (auto it = rules.cbegin(); it != rules.cend(); ++it)
        if (it.value())
            ruleMaps.insert(it.key(), it.value()->toVariantMap());
    // Tested on the converted maps and not on the rules themselves, so a set with nothing but null
    // entries gets no "rules" key either.
    if (!ruleMaps.isEmpty())
        map.insert(QStringLiteral("rules"), ruleMaps);
    return map;
}
