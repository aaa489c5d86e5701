// Operator tables of the data storage, filter maps built from them, sort
// lists and field expressions, and the edit type catalogue maps.

#include "fieldinfo.h"
#include "outsidexml.h"

#include "datahelper.h"
#include "log.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QRegularExpression>
#include <QDomDocument>
#include <QFile>

#include <map>

namespace {

// Turns operator templates read from XML files into filter maps that hold one condition in three
// forms: cmSQL for the meta query, cpSQL written with the field's query alias, and cshow for the
// user. A filter call looks up the operator for a sign and an edit type, fills the template's
// @...@ placeholders, and falls back to a plain "field sign value" text when no operator applies.
// The finished map travels in the field's properties under "f", where later calls fill #name#
// parameters and read cmSQL back. Sort lists and field expressions are built from the same
// properties map.
const QString placeholderTableAndField = QStringLiteral("@tableAndFieldMetaAlias@");
const QString placeholderTable = QStringLiteral("@tableMetaAlias@");
const QString placeholderField = QStringLiteral("@fieldMetaAlias@");
// These globals are initialised at run time, so the functions here must not be called from the
// initialisers of globals in other source files: the strings may still be empty then.
const QString arbitraryAlias = QString::fromUtf8(zv::arbitraryOperatorAlias);
const QString operatorsFileName = QString::fromUtf8(zv::operatorsFileName);
const QString editTypeOperatorsFileName = QString::fromUtf8(zv::fieldEditTypesOperatorsFileName);
// Stands in for a condition whose sign is refused, so that the filter matches no record instead of
// silently matching all of them.
const QString refusedCondition = QStringLiteral("FALSE");

// The new object is not stored here; the return relies on the constructor to set the global
// systemUtils. The global is tested at each call, so the object is made on first use.
SystemUtils *utils()
{
    if (!systemUtils)
        new SystemUtils();
    return systemUtils;
}

// The path of a file of the models directory: the application storage's
// when the file is there, else the platform storage's.
QString locateModelsFile(const QString &fileName)
{
    // Storage 1 is tried first and storage 0 is the fallback. The fallback path is returned
    // without a check that the file exists, so a file absent from both is noticed only when
    // readOperatorDocument fails to open it. The number is kept in step with the path for the log
    // line below.
    int storage = 1;
    QString path = QStringLiteral("%1/%2").arg(utils()->getModelsDir(1), fileName);
    if (!utils()->findFile(path)) {
        storage = 0;
        path = QStringLiteral("%1/%2").arg(utils()->getModelsDir(0), fileName);
    }
    ZV_LOG(Log::Messages) << "FieldInfo::Loading field filter-operators info from data storage"
                          << utils()->getDataStorageName(storage) << "from path" << path;
    return path;
}

// Opens and parses a file of the operator tables; false after logging and
// (unless silent) telling the user.
bool readOperatorDocument(const QString &path, bool silent, QDomDocument &document)
{
    // An open failure and a parse failure are logged apart but return the same false, so callers
    // can't tell them from each other. The silent flag holds back only the message to the user;
    // the log entry is written either way.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ZV_LOG(Log::ErrorMessages) << "FieldInfo::Can't open file" << path;
        if (!silent)
            utils()->showErrorMessage(
                QStringLiteral("Невозможно открыть файл %1 с операторами типов данных!").arg(path), QString(),
                QString(), QString(), 0, 3);
        return false;
    }
    OutsideXml::Error error;
    if (!OutsideXml::readDocument(&document, file.readAll(), false, &error)) {
        ZV_LOG(Log::ErrorMessages) << "FieldInfo::Can't parse file" << path << "error" << error.message << "at"
                                   << error.line << "column" << error.column;
        if (!silent)
            utils()->showErrorMessage(
                QStringLiteral("Невозможно прочитать файл %1 с операторами типов данных!").arg(path), QString(),
                QString(), QString(), 0, 3);
        return false;
    }
    return true;
}

// The separator is a comma followed by one space, exactly: "a, b" gives two aliases while "a,b"
// stays one. Empty parts are dropped, so an empty text gives an empty list.
QStringList splitAliases(const QString &text)
{
    return text.split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

// An empty element name gives "@@". Callers rely on this when an operator takes no value: a
// template without "@@" then passes through the value replacement unchanged.
QString elementPlaceholder(const QString &elementName)
{
    return QStringLiteral("@%1@").arg(elementName);
}

// For the element "x" this is "@xType@". It doesn't contain "@x@", so replacing one of the two
// placeholders never damages the other.
QString typePlaceholder(const QString &elementName)
{
    return QStringLiteral("@%1%2@").arg(elementName, QStringLiteral("Type"));
}

// The operator's words: its format without the element and field placeholders.
QString operatorWords(const QString &format, const QString &placeholder)
{
    // A format "@tableAndFieldMetaAlias@ = @x@" with the placeholder "@x@" leaves " = ". The
    // spaces around the operator remain, which is why callers trim the result.
    QString words = format;
    words.remove(placeholder);
    words.remove(placeholderTableAndField);
    words.remove(placeholderTable);
    words.remove(placeholderField);
    return words;
}

// A value that is one complete quoted literal already (as the literal form
// writes data that is no number) stays as it is.
bool isSingleLiteral(const QString &value)
{
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() < 2 || !value.startsWith(QLatin1Char('\'')) || !value.endsWith(QLatin1Char('\'')))
        return false;
    // Doubled quotes are removed from the inside first, so any quote left over would end the
    // literal early. 'a''b' leaves ab and is accepted; 'a' OR 'b' leaves a' OR 'b and is not,
    // since it is two literals with text between them.
    QString inner = value.mid(1, value.size() - 2);
    inner.remove(QLatin1String("''"));
    return !inner.contains(QLatin1Char('\''));
}

// Numbers joined by commas, as id lists are written into "IN (...)".
bool isNumberList(const QString &value)
{
    // A single number is not a list here; isBareValue tests that case on its own. With a comma
    // present, one part that is no number is enough to have the whole text quoted as a literal:
    // "1,2,3" may stand bare, "1,x" may not.
    if (!value.contains(QLatin1Char(',')))
        return false;
    const QStringList parts = value.split(QLatin1Char(','));
    for (const QString &part : parts) {
        if (!FieldInfo::isNumberText(part))
            return false;
    }
    return true;
}

bool isBareValue(const QString &value)
{
    // The trimmed lower-case copy serves only the comparison with the boolean words, so " TRUE "
    // counts as bare and is later written just as it came, spaces included.
    const QString lower = value.trimmed().toLower();
    return FieldInfo::isNumberText(value) || isNumberList(value) || lower == QLatin1String("true")
           || lower == QLatin1String("false");
}

// Writes a value in place of every occurrence of a placeholder. Between two
// single quotes the value's quotes are doubled, so that it stays one
// literal; standing bare it is written as it is when it reads as a number,
// a list of numbers or a boolean word and as a quoted literal otherwise,
// unless the value is meant to be a condition of its own (freeText).
// A typed value (typedText) in a LIKE pattern also has its wildcards
// escaped; a representative filter's value is an option's reference, which
// is filled later by its exact name and so is left whole.
QString replaceValue(const QString &text, const QString &placeholder, const QString &value, bool freeText,
                     bool typedText)
{
    // QString::indexOf finds an empty text at every position, so without this test the loop below
    // would insert the value without ever moving on.
    if (placeholder.isEmpty())
        return text;
    // Holds the form used between quotes; the bare branches below write the untouched value
    // instead. For O'Brien this copy becomes O''Brien, which the template's own quotes turn into
    // 'O''Brien'.
    QString doubled = value;
    // In a LIKE pattern ("содержит", "начинается с") a "%", "_" or backslash
    // the user typed matches itself, not as a wildcard (backslash is the
    // pattern's escape).
    static const QRegularExpression likeOperator(QStringLiteral("\\bI?LIKE\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // The backslash has to be escaped first: done last, it would double the backslashes just put
    // before "%" and "_". Typed 50%_ becomes 50\%\_ here. The word boundaries in the pattern keep
    // a longer name that merely contains "like" from switching the escaping on.
    if (typedText && text.contains(likeOperator))
        doubled.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('%'), QLatin1String("\\%"))
            .replace(QLatin1Char('_'), QLatin1String("\\_"));
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    QString result;
    int from = 0;
    for (;;) {
        // The search runs over the original text and never over the result, so a value that itself
        // contains the placeholder is not expanded again and the loop ends.
        const int at = text.indexOf(placeholder, from);
        if (at < 0)
            break;
        result += text.midRef(from, at - from);
        const int end = at + placeholder.size();
        // Only quotes that touch the placeholder on both sides count as enclosing it. The tests on
        // at and end guard a placeholder at the very start or end of the text, where there is no
        // neighbour to read.
        const bool inQuotes = at > 0 && text.at(at - 1) == QLatin1Char('\'') && end < text.size()
                              && text.at(end) == QLatin1Char('\'');
        if (inQuotes)
            result += doubled;
        else if (freeText || isBareValue(value) || isSingleLiteral(value))
            result += value;
        else
            result += FieldInfo::quotedLiteral(value);
        from = end;
    }
    // Adds what follows the last placeholder; when none was found, from is still 0 and this is the
    // whole text.
    result += text.midRef(from);
    return result;
}

// The value of a condition built without an operator: numbers stand bare,
// and after IS or IS NOT the words NULL, TRUE, FALSE and UNKNOWN; anything
// else is a quoted literal.
QString fallbackValue(const QString &signForm, const QString &value)
{
    // Numbers are tested before the sign, so " 5 " becomes a bare 5 after any sign, IS included.
    if (FieldInfo::isNumberText(value))
        return value.trimmed();
    // The words count only after IS or IS NOT: "IS" with null writes null bare, while "=" with
    // null writes the literal 'null' and compares with that text. The word keeps the case it was
    // typed in.
    const QString sign = signForm.trimmed().toUpper();
    if (sign == QLatin1String("IS") || sign == QLatin1String("IS NOT")) {
        const QString word = value.trimmed().toUpper();
        if (word == QLatin1String("NULL") || word == QLatin1String("TRUE") || word == QLatin1String("FALSE")
            || word == QLatin1String("UNKNOWN"))
            return value.trimmed();
    }
    return FieldInfo::quotedLiteral(value);
}

// A calculated field with a true "cf" property, or with "cf" anywhere in its "ps" text, is
// addressed by its formula alone, because such a field is not written as table.field.
// getFieldQuery makes the same test; change both together, or a filter and a field expression
// would address the same field differently.
QString qualifiedField(const FieldInfo &field, const QString &tableMetaAlias, const QString &fieldMetaAlias)
{
    const bool formulaOnly = field.calcField
                             && (field.properties.value(QStringLiteral("cf")).toBool()
                                 || field.properties.value(QStringLiteral("ps")).toString().contains(
                                     QLatin1String("cf")));
    return formulaOnly ? field.formula : QStringLiteral("%1.%2").arg(tableMetaAlias, fieldMetaAlias);
}

} // namespace

// ---- operator tables ----------------------------------------------------------------------------

QList<FilterOperatorInfo> FieldInfo::getFilterOperatorInfoList(const QString &fileName, bool silent)
{
    // An unreadable file and a file without operators both give an empty list. Records keep the
    // order of the file, which decides between operators sharing a sign when
    // getFilterOperatorBySignForm searches without an edit type.
    QList<FilterOperatorInfo> result;
    const QString path = locateModelsFile(fileName);
    QDomDocument document;
    if (!readOperatorDocument(path, silent, document))
        return result;
    for (QDomElement element = document.documentElement().firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        if (element.tagName() != QLatin1String("Operator"))
            continue;
        FilterOperatorInfo info;
        info.alias = element.attribute(QStringLiteral("alias"));
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const QString text = child.text();
            // An empty child is skipped and leaves its member as it was. If a tag is repeated, the
            // last one with text wins.
            if (text.isEmpty())
                continue;
            const QString name = child.tagName();
            if (name == QLatin1String("condition"))
                info.condition = text;
            else if (name == QLatin1String("format"))
                info.format = text;
            else if (name == QLatin1String("description"))
                info.description = text;
            else if (name == QLatin1String("signForm"))
                info.signForm = text;
            else if (name == QLatin1String("properties"))
                info.properties = utils()->variantMapFromJson(text);
        }
        result.append(info);
    }
    return result;
}

QVariantMap FieldInfo::getFilterFieldOperatorsInfo(const QString &fileName)
{
    // Both maps are filled in one pass over the file: operators leads from an edit type to its
    // operator aliases, matching from a parent type to the edit types that share the parent's
    // operators. If the file can't be read both stay empty, yet the result still has its two keys,
    // so callers need no test for them.
    QVariantMap operators;
    QVariantMap matching;
    const QString path = locateModelsFile(fileName);
    QDomDocument document;
    if (readOperatorDocument(path, false, document)) {
        for (QDomElement element = document.documentElement().firstChildElement(); !element.isNull();
             element = element.nextSiblingElement()) {
            if (element.tagName() == QLatin1String("FieldEditType")) {
                for (QDomElement child = element.firstChildElement(); !child.isNull();
                     child = child.nextSiblingElement()) {
                    if (child.tagName() == QLatin1String("operators") && !child.text().isEmpty()) {
                        operators.insert(element.attribute(QStringLiteral("name")), splitAliases(child.text()));
                        // Only the first non-empty operators child of an edit type counts. The
                        // parent lists below have no such break, since one MatchingFieldEditTypes
                        // element may hold many of them.
                        break;
                    }
                }
            } else if (element.tagName() == QLatin1String("MatchingFieldEditTypes")) {
                for (QDomElement child = element.firstChildElement(); !child.isNull();
                     child = child.nextSiblingElement()) {
                    if (child.tagName() != QLatin1String("FieldEditTypeChilds") || child.text().isEmpty())
                        continue;
                    matching.insert(child.attribute(QStringLiteral("parentName")).trimmed(),
                                    splitAliases(child.text().trimmed()));
                }
            }
        }
    }
    QVariantMap result;
    result.insert(QStringLiteral("fieldEditOperators"), operators);
    result.insert(QStringLiteral("fieldEditTypeMatchingInfo"), matching);
    return result;
}

// Finds the operator in two steps: the edit type is first mapped to the parent type that owns the
// alias list, then the aliases are tried against the operator records. Signs are compared exactly,
// so callers trim them beforehand. Both files are read again at each call, so repeated lookups are
// costly. A returned record with an empty signForm tells the caller to build the condition without
// a template.
FilterOperatorInfo FieldInfo::getFilterOperatorBySignForm(const QString &signForm, const QString &editType)
{
    const QVariantMap info = getFilterFieldOperatorsInfo(editTypeOperatorsFileName);
    const QVariantMap operators = info.value(QStringLiteral("fieldEditOperators")).toMap();
    const QVariantMap matching = info.value(QStringLiteral("fieldEditTypeMatchingInfo")).toMap();

    // A type that no parent lists is its own key. With "b" listed under the parent "a", the edit
    // type "b" looks up the aliases of "a". The map is walked in key order, so a type listed under
    // two parents takes the alphabetically first.
    QString key = editType;
    for (auto it = matching.constBegin(); it != matching.constEnd(); ++it) {
        if (it.value().toStringList().contains(editType)) {
            key = it.key();
            break;
        }
    }

    const QList<FilterOperatorInfo> list = getFilterOperatorInfoList(operatorsFileName, false);
    FilterOperatorInfo fallback;
    if (!key.isEmpty()) {
        // A type without an alias list gets no operator at all, not even the arbitrary one, which
        // sends the caller to its plain-sign branch.
        if (!operators.contains(key))
            return FilterOperatorInfo();
        const QStringList aliases = operators.value(key).toStringList();
        // The alias order of the edit type decides which operator wins when several share a sign.
        // The arbitrary operator is remembered along the way, even if the type's list doesn't name
        // it, and is returned when no sign matches. Its signForm then differs from the requested
        // sign, and callers compare the two to tell a fallback from a direct request.
        for (const QString &alias : aliases) {
            for (const FilterOperatorInfo &candidate : list) {
                if (candidate.alias == alias && candidate.signForm == signForm)
                    return candidate;
                if (candidate.alias == arbitraryAlias)
                    fallback = candidate;
            }
        }
        return fallback;
    }
    // Without an edit type there is no alias list to narrow the choice, so the first record in the
    // file with this sign is taken.
    for (const FilterOperatorInfo &candidate : list) {
        if (candidate.signForm == signForm)
            return candidate;
        if (candidate.alias == arbitraryAlias)
            fallback = candidate;
    }
    return fallback;
}

// Removes the field placeholders first, so that the "@" signs left belong to the value element:
// "@tableAndFieldMetaAlias@ = @x@" gives "x". Everything between the first and the last "@" is
// taken, so a format must hold only one element placeholder. With fewer than two "@" left the name
// is empty.
QString FieldInfo::getFilterFormatElementName(const QString &format)
{
    QString rest = format;
    rest.remove(placeholderTableAndField);
    rest.remove(placeholderTable);
    rest.remove(placeholderField);
    const int first = rest.indexOf(QLatin1Char('@'));
    const int last = rest.lastIndexOf(QLatin1Char('@'));
    if (first < 0 || last < 0 || first >= last)
        return QString();
    return rest.mid(first + 1, last - first - 1);
}

QMap<QString, QString> FieldInfo::getDefaultExpressionRules()
{
    QMap<QString, QString> rules;
    // The opening bracket is part of both key and replacement, so putting one in place of the
    // other leaves the brackets of the expression balanced.
    rules.insert(QStringLiteral("M_EXEC("), QStringLiteral("("));
    return rules;
}

QString FieldInfo::getAllowedExpression(const QString &expression, const QMap<QString, QString> &rules)
{
    // The replacement works in place on its argument, hence the copy: the caller's expression
    // stays as it was.
    QString result = expression;
    replaceForbiddenDBExpressions(result, rules);
    return result;
}

// The sign goes into the condition text without quotes, so this closed list decides what may stand
// there. Case and outer spaces don't matter, " is not " passes, but "IS  NOT" with two inner
// spaces does not.
bool FieldInfo::isAllowedFallbackSignForm(const QString &signForm)
{
    static const QStringList allowed = {
        QStringLiteral("="),  QStringLiteral("<>"),   QStringLiteral("!="),    QStringLiteral("<"),
        QStringLiteral(">"),  QStringLiteral("<="),   QStringLiteral(">="),    QStringLiteral("LIKE"),
        QStringLiteral("ILIKE"), QStringLiteral("IS"), QStringLiteral("IS NOT")};
    return allowed.contains(signForm.trimmed().toUpper());
}

// ---- field filters ------------------------------------------------------------------------------

QVariantMap FieldInfo::getFieldFilterByValueWithOperator(const FieldInfo &field, const QString &value,
                                                         const QString &signForm, const QVariant &valueType,
                                                         bool notSaved, const QVariant &editValue)
{
    // The map describes the filter twice: as parts that can be edited again (the operator alias
    // and the element under "c") and as the three finished texts. Both must come from the same
    // operator and value, or an edited filter would no longer match its condition.
    const QString editType = field.fieldType.editType;
    const QString tma = field.dataUnitTableMetaAlias(true);
    const QString fma = field.dataUnitFieldMetaAlias(true);
    QVariantMap filter;
    filter.insert(QStringLiteral("a"), true);
    filter.insert(QStringLiteral("tma"), tma);
    filter.insert(QStringLiteral("fma"), fma);
    filter.insert(QStringLiteral("nsdb"), notSaved);
    filter.insert(QStringLiteral("uuid"), utils()->generateUuid());

    const QString trimmedSign = signForm.trimmed();
    // "!=" is the query language's own sign of the operator the table
    // lists by SQL's "<>".
    const FilterOperatorInfo op = getFilterOperatorBySignForm(
        trimmedSign == QLatin1String("!=") ? QStringLiteral("<>") : trimmedSign, editType);
    // An arbitrary operator returned as a fallback also applies here, since it has a signForm;
    // only an empty record leads to the plain-sign branch. In that case fieldO holds the sign
    // twice around a "#", such as "=#=", in place of an alias.
    const bool applies = !op.signForm.isEmpty();
    filter.insert(QStringLiteral("fieldO"), applies ? op.alias : QStringLiteral("%1#%1").arg(signForm));

    QVariantMap element;
    const QString elementName = applies ? getFilterFormatElementName(op.format) : QString();
    element.insert(QStringLiteral("en"), elementName);
    element.insert(QStringLiteral("v"), value);
    element.insert(QStringLiteral("cet"), editType);
    element.insert(QStringLiteral("ct"),
                   valueType.toString().isEmpty() ? QVariant(field.currentType) : valueType);
    // A null edit value is replaced by the value itself, while an empty but non-null one is kept.
    element.insert(QStringLiteral("ev"), editValue.isNull() ? QVariant(value) : editValue);
    const QString placeholder = elementPlaceholder(elementName);
    element.insert(QStringLiteral("ca"), applies ? operatorWords(op.format, placeholder).trimmed() : QString());
    filter.insert(QStringLiteral("c"), QVariantList{element});

    const QString qualified = qualifiedField(field, tma, fma);
    const QString valueText = element.value(QStringLiteral("v")).toString();
    const QString typeText = element.value(QStringLiteral("ct")).toString();
    if (applies) {
        // Only the operator meant for free conditions, asked for by its own
        // sign form, takes the value as a condition of its own.
        const bool freeText = op.alias == arbitraryAlias && op.signForm == trimmedSign;
        // The value goes in last. Put in earlier, a value containing text such as
        // "@fieldMetaAlias@" would have that part replaced as if it belonged to the template.
        QString metaSql = op.condition;
        metaSql.replace(placeholderTableAndField, qualified);
        metaSql.replace(placeholderTable, tma);
        metaSql.replace(placeholderField, fma);
        metaSql.replace(typePlaceholder(elementName), typeText);
        metaSql = replaceValue(metaSql, placeholder, valueText, freeText, true);

        // The same template, now addressed through the query alias: the alias takes the place of
        // the field placeholders and the table placeholder is dropped, as the alias needs no table
        // in front of it.
        QString resultSql = op.condition;
        resultSql.replace(placeholderTableAndField, field.fieldQueryAlias);
        resultSql.replace(placeholderTable, QString());
        resultSql.replace(placeholderField, field.fieldQueryAlias);
        resultSql = replaceValue(resultSql, placeholder, valueText, freeText, true);

        // This text is for reading only, so the value is not quoted or escaped as in the
        // conditions; it is set in bold markup, which the display has to understand.
        QString show = op.format;
        show.replace(placeholderTableAndField, field.comment);
        show.replace(placeholderTable, QString());
        show.replace(placeholderField, field.comment);
        show.replace(placeholder, QStringLiteral("<b>%1</b>").arg(valueText));

        filter.insert(QStringLiteral("cmSQL"), metaSql);
        filter.insert(QStringLiteral("cpSQL"), resultSql);
        filter.insert(QStringLiteral("cshow"), show);
    } else {
        // Both conditions start out refused and are replaced only for a listed sign, so an unknown
        // sign gives a filter that selects nothing.
        QString metaSql = refusedCondition;
        QString resultSql = refusedCondition;
        if (isAllowedFallbackSignForm(signForm)) {
            const QString literal = fallbackValue(signForm, valueText);
            // The query language takes no "<>": its "!=" says the same.
            const QString metaSign = trimmedSign == QLatin1String("<>") ? QStringLiteral("!=") : signForm;
            // For the field t.n, the query alias q, the sign "<>" and the value 5 this gives "t.n
            // != 5" here and "q <> 5" in the next line. All three parts are passed to one arg
            // call, so a "%1" inside the value is not taken for a marker.
            metaSql = QStringLiteral("%1 %2 %3").arg(qualified, metaSign, literal);
            resultSql = QStringLiteral("%1 %2 %3").arg(field.fieldQueryAlias, signForm, literal);
        } else {
            ZV_LOG(Log::ErrorMessages) << "FieldInfo::Refused filter sign form" << signForm << "for field"
                                       << field.fieldMetaAlias;
        }
        filter.insert(QStringLiteral("cmSQL"), metaSql);
        filter.insert(QStringLiteral("cpSQL"), resultSql);
        filter.insert(QStringLiteral("cshow"), QStringLiteral("%1 %2 %3").arg(field.comment, signForm, valueText));
    }
    return filter;
}

// Converts the value to its database form before building the filter, so the same converted text
// also serves as the edit value. The source field is left alone: the filter goes into the
// properties of a copy.
FieldInfo FieldInfo::getFieldFilter(const FieldInfo &field, const QString &value, const QString &signForm,
                                    bool prefilled, bool notSaved)
{
    bool quoted = false;
    const QString literal = convertFieldValueForDb(QVariant(value), field, quoted);
    const QVariantMap filter =
        getFieldFilterByValueWithOperator(field, literal, signForm, QVariant(), notSaved, QVariant());
    FieldInfo result = field;
    result.properties.insert(QStringLiteral("f"), filter);
    result.properties.insert(QStringLiteral("e"), false);
    result.properties.insert(QStringLiteral("p"), prefilled);
    return result;
}

// The brackets keep the condition whole when it is joined to others with AND or OR. A field
// without a filter gives an empty text, which callers must leave out of such a join.
QString FieldInfo::getFilterContentForMetaSQL(const FieldInfo &field)
{
    if (!field.properties.contains(QStringLiteral("f")))
        return QString();
    return QStringLiteral("(%1)").arg(
        field.properties.value(QStringLiteral("f")).toMap().value(QStringLiteral("cmSQL")).toString());
}

// Fills the parameter #name# and its type #nameType# in a filter built earlier; a field without a
// filter is left unchanged. The element receives value, while the condition texts receive
// replacement exactly as given, so the caller must pass it already quoted if it needs quotes. With
// name "p" and replacement 5, "t.n = #p#" becomes "t.n = 5".
void FieldInfo::setFilterExpressionValue(FieldInfo &field, const QString &name, const QVariant &value,
                                         const QString &editValue, const QString &replacement,
                                         const QVariant &valueType)
{
    if (!field.properties.contains(QStringLiteral("f")))
        return;
    QVariantMap filter = field.properties.value(QStringLiteral("f")).toMap();
    // A filter without a condition element gets one made from the parameter.
    QVariantMap element = filter.value(QStringLiteral("c")).toList().value(0).toMap();
    const QString valuePlaceholder = QStringLiteral("#%1#").arg(name);
    const QString typeParameter = QStringLiteral("#%1%2#").arg(name, QStringLiteral("Type"));
    const QString typeText = valueType.toString();
    const QString conditionEditType = element.value(QStringLiteral("cet")).toString();

    // A filterQuery element holds a whole query as its value, so the parameters are filled inside
    // it; overwriting it with the plain value would lose the query.
    if (conditionEditType == QLatin1String("filterQuery")) {
        QString text = element.value(QStringLiteral("v")).toString();
        text.replace(valuePlaceholder, replacement);
        text.replace(typeParameter, typeText);
        element.insert(QStringLiteral("v"), text);
    } else {
        element.insert(QStringLiteral("v"), value);
    }
    // For filterQuery and option elements "ev" keeps its earlier content, as the edit value passed
    // here belongs to the parameter and not to the query or option that was chosen.
    if (!element.contains(QStringLiteral("cet"))
        || (conditionEditType != QLatin1String("filterQuery") && conditionEditType != QLatin1String("option")))
        element.insert(QStringLiteral("ev"), QVariant(editValue));
    element.insert(QStringLiteral("ct"), valueType);
    filter.insert(QStringLiteral("c"), QVariantList{element});
    filter.insert(QStringLiteral("nsdb"), false);
    // Filling uses the placeholders up: once #p# has been replaced, a second call with another
    // value no longer finds it in these texts. To apply a new value, start from the filter as it
    // was before filling.
    for (const QString &key : {QStringLiteral("cmSQL"), QStringLiteral("cpSQL"), QStringLiteral("cshow")}) {
        QString text = filter.value(key).toString();
        text.replace(valuePlaceholder, replacement);
        text.replace(typeParameter, typeText);
        filter.insert(key, text);
    }
    field.properties.insert(QStringLiteral("f"), filter);
}

// ---- representative, arbitrary and custom filters -----------------------------------------------

QVariantMap FieldInfo::getRepresentativeFilter(const FieldInfo &field, const QVariant &value,
                                               const QVariant &editValue, const QString &signForm,
                                               const QVariant &conditionEditType, const QString &optionEditType)
{
    // Unlike getFieldFilterByValueWithOperator, this builds a filter whose value is an option's
    // reference or a query, so cpSQL can't compare with a real value and has the word true in that
    // place.
    const QString editType = field.fieldType.editType;
    const QString tma = field.dataUnitTableMetaAlias(true);
    const QString fma = field.dataUnitFieldMetaAlias(true);
    const QString conditionType = conditionEditType.toString();
    QVariantMap filter;
    filter.insert(QStringLiteral("uuid"), utils()->generateUuid());
    filter.insert(QStringLiteral("a"), true);
    filter.insert(QStringLiteral("nsdb"), false);
    filter.insert(QStringLiteral("tma"), tma);
    filter.insert(QStringLiteral("fma"), fma);

    const QString trimmedSign = signForm.trimmed();
    const FilterOperatorInfo op = getFilterOperatorBySignForm(trimmedSign, editType);
    const bool applies = !op.signForm.isEmpty();
    filter.insert(QStringLiteral("fieldO"), applies ? op.alias : QStringLiteral("%1#%1").arg(signForm));

    QString valueText = value.toString();
    // A filterQuery text is taken over unchanged; every other kind passes through
    // getAllowedExpression first.
    if (conditionType != QLatin1String("filterQuery"))
        valueText = getAllowedExpression(valueText, QMap<QString, QString>());

    const QString elementName = getFilterFormatElementName(op.format);
    QVariantMap element;
    element.insert(QStringLiteral("en"), elementName);
    element.insert(QStringLiteral("v"), valueText);
    element.insert(QStringLiteral("ev"), editValue);
    element.insert(QStringLiteral("ct"), QVariant(field.currentType));
    element.insert(QStringLiteral("cet"), conditionEditType);
    const QString placeholder = elementPlaceholder(elementName);
    QString words;
    if (applies) {
        words = operatorWords(op.format, placeholder);
        // List and table elements stand in brackets in the format, and with the placeholder gone
        // an empty pair would remain: "IN (@listEdit@)" leaves "IN ()", which is cut down to "IN".
        if (placeholder.startsWith(QLatin1String("@listEdit")) || placeholder.startsWith(QLatin1String("@tableEdit"))) {
            words.remove(QLatin1Char('('));
            words.remove(QLatin1Char(')'));
        }
        words = words.trimmed();
    }
    element.insert(QStringLiteral("ca"), words);
    filter.insert(QStringLiteral("c"), QVariantList{element});

    const QString qualified = QStringLiteral("%1.%2").arg(tma, fma);
    const QString typeText = field.currentType;
    const QString shownValue = QStringLiteral("Значение опции %1").arg(valueText);
    if (applies) {
        // A query option or a filter query is a condition written on purpose;
        // the template's quotes around its placeholder are replaced with it.
        const bool freeText = conditionType == QLatin1String("filterQuery")
                              || (conditionType == QLatin1String("option")
                                  && (optionEditType == QLatin1String("query")
                                      || optionEditType == QLatin1String("querycondition")));
        // For a query the template's quotes belong to the part being replaced; otherwise the query
        // would end up as a text literal.
        const QString valueMark = freeText ? QStringLiteral("'%1'").arg(placeholder) : placeholder;
        const bool explicitArbitrary = op.alias == arbitraryAlias && op.signForm == trimmedSign;

        QString metaSql = op.condition;
        metaSql.replace(placeholderTableAndField, qualified);
        metaSql.replace(placeholderTable, tma);
        metaSql.replace(placeholderField, fma);
        metaSql.replace(typePlaceholder(elementName), typeText);
        if (freeText) {
            // The quoted form has to go first. From "t.n = '@x@'" and (SELECT 1) it makes "t.n =
            // (SELECT 1)"; with the bare placeholder replaced first, the quotes would stay around
            // the query. The second line serves templates that have no quotes.
            metaSql.replace(valueMark, valueText);
            metaSql.replace(placeholder, valueText);
        } else {
            metaSql = replaceValue(metaSql, placeholder, valueText, explicitArbitrary, false);
        }

        QString resultSql = op.condition;
        resultSql.replace(placeholderTableAndField, field.fieldQueryAlias);
        resultSql.replace(placeholderTable, QString());
        resultSql.replace(placeholderField, field.fieldQueryAlias);
        resultSql.replace(valueMark, QStringLiteral(" true "));
        resultSql.replace(placeholder, QStringLiteral(" true "));

        QString show = op.format;
        show.replace(placeholderTableAndField, field.comment);
        show.replace(placeholderTable, QString());
        show.replace(placeholderField, field.comment);
        show.replace(valueMark, shownValue);
        show.replace(placeholder, shownValue);

        filter.insert(QStringLiteral("cmSQL"), metaSql);
        filter.insert(QStringLiteral("cpSQL"), resultSql);
        filter.insert(QStringLiteral("cshow"), show);
    } else {
        // Works like the plain-sign branch of the value filter: FALSE stands unless the sign is on
        // the allowed list.
        QString metaSql = refusedCondition;
        QString resultSql = refusedCondition;
        if (isAllowedFallbackSignForm(signForm)) {
            metaSql = QStringLiteral("%1 %2 %3").arg(qualified, signForm, fallbackValue(signForm, valueText));
            resultSql = QStringLiteral("%1 %2 true ").arg(field.fieldQueryAlias, signForm);
        } else {
            ZV_LOG(Log::ErrorMessages) << "FieldInfo::Refused filter sign form" << signForm << "for field"
                                       << field.fieldMetaAlias;
        }
        filter.insert(QStringLiteral("cmSQL"), metaSql);
        filter.insert(QStringLiteral("cpSQL"), resultSql);
        filter.insert(QStringLiteral("cshow"), QStringLiteral("%1 %2 %3").arg(field.comment, signForm, shownValue));
    }
    return filter;
}

QVariantMap FieldInfo::getArbitraryRepresentativeFilter(const FieldInfo &field, const QVariant &condition,
                                                        const QVariant &editValue, const QString &editType,
                                                        bool notSaved)
{
    QVariantMap filter;
    filter.insert(QStringLiteral("uuid"), utils()->generateUuid());
    filter.insert(QStringLiteral("a"), true);
    filter.insert(QStringLiteral("af"), QStringLiteral("af"));
    filter.insert(QStringLiteral("nsdb"), notSaved);

    // An empty condition falls back to the field's current value, so a field can carry its own
    // condition text. "@filterfield@" lets that text name the field without knowing its aliases;
    // it becomes table.field in each place it occurs.
    QString text = condition.toString();
    if (text.isEmpty())
        text = field.currentValue.toString();
    text.replace(QStringLiteral("@filterfield@"),
                 QStringLiteral("%1.%2").arg(field.dataUnitTableMetaAlias(true), field.dataUnitFieldMetaAlias(true)));
    if (editType != QLatin1String("filterQuery"))
        text = getAllowedExpression(text, QMap<QString, QString>());

    QVariantMap element;
    element.insert(QStringLiteral("v"), text);
    element.insert(QStringLiteral("ca"), QStringLiteral("Произвольный фильтр"));
    element.insert(QStringLiteral("en"), QStringLiteral("af"));
    // Tests for empty text rather than null, so an empty edit value is also replaced, here with
    // the condition after its substitutions.
    element.insert(QStringLiteral("ev"), editValue.toString().isEmpty() ? QVariant(text) : editValue);
    // The key is left out, not set empty, when there is no edit type: setFilterExpressionValue
    // checks for its presence when it decides whether to overwrite "ev".
    if (!editType.isEmpty())
        element.insert(QStringLiteral("cet"), editType);
    filter.insert(QStringLiteral("c"), QVariantList{element});
    filter.insert(QStringLiteral("cmSQL"), text);
    // Free text may refer to more than the field's query alias, so this form adds no restriction;
    // the filtering is done by cmSQL alone.
    filter.insert(QStringLiteral("cpSQL"), QStringLiteral("true"));
    // An empty but non-null string: the key is present and holds a real text, not a null value.
    filter.insert(QStringLiteral("cshow"), QString(QLatin1String("")));
    return filter;
}

FieldInfo FieldInfo::getCustomFilter(const QString &condition, bool editable, bool prefilled,
                                     const QString &filterUuid, bool notSaved)
{
    FieldInfo field(QString::fromUtf8(zv::customFilterFieldName), QVariant(), QString(), QString());
    // The added brackets mean that even an empty condition arrives as "()" and not as empty text,
    // so the fallback to the field's current value doesn't set in.
    QVariantMap filter = getArbitraryRepresentativeFilter(field, QVariant(QStringLiteral("(%1)").arg(condition)),
                                                          QVariant(), QString(), notSaved);
    // A uuid passed in replaces the freshly generated one, so a caller can rebuild a filter and
    // keep its identity.
    if (!filterUuid.isEmpty())
        filter.insert(QStringLiteral("uuid"), filterUuid);
    field.properties.insert(QStringLiteral("f"), filter);
    field.properties.insert(QStringLiteral("e"), editable);
    field.properties.insert(QStringLiteral("p"), prefilled);
    return field;
}

// ---- sort lists and field expressions -----------------------------------------------------------

QList<FieldInfo> FieldInfo::getSortFieldInfos(const QList<FieldInfo> &fields, const QString &defaultSortFieldMetaAlias)
{
    const QString ascending = QStringLiteral("ASC NULLS FIRST");
    // The map sorts the fields by their "dso" position whatever their order in the list. Positions
    // needn't be consecutive, but they must be unique: of two fields with the same position, the
    // later one replaces the earlier.
    std::map<int, FieldInfo> byPosition;
    FieldInfo fallback;
    for (const FieldInfo &field : fields) {
        // A missing or non-numeric "dso" reads as 0, and only positions above 0 count as a sort
        // request.
        const int position = field.properties.value(QStringLiteral("dso")).toInt();
        if (field.properties.contains(QStringLiteral("dso")) && position > 0) {
            FieldInfo copy = field;
            const QString direction = field.properties.value(QStringLiteral("dsd")).toString();
            copy.properties.insert(QStringLiteral("so"), direction.isEmpty() ? ascending : direction);
            byPosition[position] = copy;
        } else if (field.fieldMetaAlias == defaultSortFieldMetaAlias
                   && !field.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("sortByCode"))) {
            // A view field marked "sortByCode" leaves the list in the
            // order its records were made (by the code alone).
            fallback = field;
        }
    }
    // The default field is used only when no field has a position of its own. The name test also
    // covers the case that no default was found, as fallback is then still empty.
    if (byPosition.empty() && !fallback.fieldName.isEmpty()) {
        FieldInfo copy = fallback;
        copy.properties.insert(QStringLiteral("so"), ascending);
        byPosition[1] = copy;
    }
    QList<FieldInfo> result;
    for (const auto &entry : byPosition)
        result.append(entry.second);

    // Braces are needed here: with round brackets the compiler would read this line as the
    // declaration of a function taking four function parameters.
    FieldInfo code{QString(), QVariant(), QString(), QString()};
    code.fieldMetaAlias = QStringLiteral("Код");
    // The code field closes the list, giving records that are equal in the other keys a fixed
    // order. It follows the direction of the last key before it: after "DESC" it is DESC, after
    // "ASC NULLS FIRST" or with no other key it is ASC. The test is case-sensitive, so a
    // lower-case "asc" counts as descending.
    QString codeOrder = QStringLiteral("ASC");
    if (!result.isEmpty()
        && !result.last().properties.value(QStringLiteral("so")).toString().startsWith(QLatin1String("ASC")))
        codeOrder = QStringLiteral("DESC");
    code.properties.insert(QStringLiteral("so"), codeOrder);
    result.append(code);
    return result;
}

// A formula-only field returns its formula without a table, by the same test as in qualifiedField.
// For the rest the column is the formula, if there is one and "scv" is not true, else the meta
// alias, with the table's alias in front.
QString FieldInfo::getFieldQuery(const FieldInfo &field)
{
    if (field.calcField
        && (field.properties.value(QStringLiteral("cf")).toBool()
            || field.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("cf"))))
        return field.formula;
    const QString column = !field.formula.isEmpty() && !field.properties.value(QStringLiteral("scv")).toBool()
                               ? field.formula
                               : field.dataUnitFieldMetaAlias(true);
    QString table = field.dataUnitTableMetaAlias(true);
    // With no table alias known, the placeholder stays in the text, as in "@tableMetaAlias@.n",
    // and whoever uses the expression has to replace it.
    if (table.isEmpty())
        table = placeholderTable;
    return QStringLiteral("%1.%2").arg(table, column);
}

// Gives an expression and a value that can be compared with each other, so both must be of the
// same kind: for linked types the shown text on both sides, for others the stored value.
void FieldInfo::getFieldQueryAndValue(const FieldInfo &field, QString &expression, QVariant &value)
{
    const QString query = getFieldQuery(field);
    if (isLinkedType(field.fieldType.editType)) {
        // A null view is turned into '' in the expression, and the next line turns a null current
        // view into an empty non-null string. Without both, an empty linked field would be
        // compared with NULL, which never yields true.
        expression = QStringLiteral("CASE WHEN VIEW(%1) IS NULL THEN '' ELSE VIEW(%1) END").arg(query);
        value = QVariant(field.currentView.isNull() ? QString(QLatin1String("")) : field.currentView);
        return;
    }
    expression = query;
    value = field.currentValue;
}

// ---- edit type catalogue ------------------------------------------------------------------------

QMap<QString, QString> FieldInfo::getFieldEditTypeDescriptions()
{
    QMap<QString, QString> result;
    // Before the global helper exists the result is an empty map, not an error. The map is sorted
    // by type name, so the catalogue's own order is lost, and a repeated name keeps its last
    // entry.
    if (!dataHelper)
        return result;
    for (const FieldEditTypeInfo &info : dataHelper->fieldEditTypes)
        result.insert(info.name, info.description);
    return result;
}

// Uses the same type names as keys as the descriptions do, so an icon and a description can be
// looked up with one name.
QMap<QString, QString> FieldInfo::getFieldEditTypeIcons()
{
    QMap<QString, QString> result;
    if (!dataHelper)
        return result;
    for (const FieldEditTypeInfo &info : dataHelper->fieldEditTypes)
        result.insert(info.name, info.iconPath);
    return result;
}
