#include "queryconstructframe.h"
#include "webview/webpagetypes.h"
#include "webview/basewebview.h"

#include "dbutils.h"
#include "log.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "optionreferences.h"
#include "queryinfo.h"
#include "queryinfowrapper.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "translator.h"

#include <QFrame>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

reportweb::ObjectTree::Options constructorTree()
{
    reportweb::ObjectTree::Options options;
    options.fileIsLink = false;
    options.depthLimit = 10;
    options.moduleKey = true;
    options.complexTypeExpandable = true;
    return options;
}

// A condition's elements, each after one blank; a field as its units.
QString conditionText(const QueryExpression &condition, QueryInfoWrapper &wrapper)
{
    QString result;
    for (const QueryExpression::ElementExpression &element : condition.elements) {
        const QString part = element.kind == "field" ? wrapper.getStringUnitsField(element.text) : element.text;
        result += QLatin1Char(' ') + part;
    }
    return result;
}

// The condition with its literals ('...' with doubled quotes, "...") and
// its comments ("--" to the end of the line) blanked out, as the
// translator reads them: a bracket, a semicolon or a word in either is no
// part of the expression. A literal leaves a "0" in its place (a value),
// the lines stay where they are. *open: a literal is not closed.
QString withoutLiteralsAndComments(const QString &condition, bool *open)
{
    *open = false;
    QString plain = condition;
    const int size = condition.size();
    int i = 0;
    while (i < size) {
        const QChar c = condition.at(i);
        int end = i;
        if (c == QLatin1Char('\'')) {
            end = i + 1;
            *open = true;
            while (end < size) {
                if (condition.at(end) == QLatin1Char('\'')) {
                    if (end + 1 < size && condition.at(end + 1) == QLatin1Char('\'')) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    *open = false;
                    break;
                }
                ++end;
            }
        } else if (c == QLatin1Char('"')) {
            end = condition.indexOf(QLatin1Char('"'), i + 1);
            *open = end < 0;
            end = end < 0 ? size : end + 1;
        } else if (c == QLatin1Char('-') && i + 1 < size && condition.at(i + 1) == QLatin1Char('-')) {
            end = condition.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                end = size;
        } else {
            ++i;
            continue;
        }
        for (int k = i; k < end; ++k)
            plain[k] = QLatin1Char(' ');
        // A literal stays a value where it stood.
        if (c != QLatin1Char('-'))
            plain[i] = QLatin1Char('0');
        i = end;
    }
    return plain;
}

// Whether each bracket of the condition (outside literals and comments)
// closes one it opened: "A) OR (B" would close the brackets the condition
// is put in.
bool bracketsBalanced(const QString &plain)
{
    int depth = 0;
    for (const QChar c : plain) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return false;
    }
    return depth == 0;
}

// The first word outside brackets that goes on past a condition into a
// query of its own (an order, a union, a source), empty for none.
QString wordPastTheCondition(const QString &plain)
{
    static const QRegularExpression words(
        QStringLiteral("(?<![\\p{L}\\p{N}_.])(UNION|INTERSECT|EXCEPT|ORDER|УПОРЯДОЧИТЬ|GROUP|HAVING|LIMIT|OFFSET|"
                       "FETCH|SELECT|ВЫБРАТЬ|FROM|ИЗ|WHERE|ГДЕ|JOIN|СОЕДИНЕНИЕ|INTO|RETURNING)(?![\\p{L}\\p{N}_])"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator found = words.globalMatch(plain);
    while (found.hasNext()) {
        const QRegularExpressionMatch m = found.next();
        const QStringRef before = plain.leftRef(m.capturedStart());
        if (before.count(QLatin1Char('(')) <= before.count(QLatin1Char(')')))
            return m.captured(1).toUpper();
    }
    return QString();
}

// The operator the condition ends with, its value missing, empty for none.
QString operatorWithoutValue(const QString &plain)
{
    static const QRegularExpression ending(
        QStringLiteral("(<>|!=|<=|>=|=|<|>|\\+|-|\\*|/|,|(?<![\\p{L}\\p{N}_.])(?:AND|И|OR|ИЛИ|NOT|НЕ|LIKE|ILIKE|IN|В|IS|ЕСТЬ|BETWEEN))\\s*$"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = ending.match(plain);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The tables a condition names: each name before a field ("Склады." of
// "Склады.Наименование", not the link's "Ответственный." after it), outside
// literals and comments, in the order they first come.
QStringList conditionTables(const QString &plain)
{
    static const QRegularExpression table(
        QStringLiteral("(?<![\\p{L}\\p{N}_.&@])([\\p{L}_][\\p{L}\\p{N}_]*)\\s*\\.(?=\\s*[\\p{L}_])"),
        QRegularExpression::UseUnicodePropertiesOption);
    // The names a sub-select of the condition declares ("FROM Склады AS
    // Склад") are its own, no tables of the condition.
    static const QRegularExpression declared(
        QStringLiteral("\\b(?:FROM|JOIN)\\s+([\\p{L}_][\\p{L}\\p{N}_.]*)(?:\\s+AS\\s+([\\p{L}_][\\p{L}\\p{N}_]*))?"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    QStringList own;
    QRegularExpressionMatchIterator declaration = declared.globalMatch(plain);
    while (declaration.hasNext()) {
        const QRegularExpressionMatch m = declaration.next();
        own.append(m.captured(2).isEmpty() ? m.captured(1).section(QLatin1Char('.'), -1) : m.captured(2));
    }
    QStringList tables;
    QRegularExpressionMatchIterator found = table.globalMatch(plain);
    while (found.hasNext()) {
        const QString name = found.next().captured(1);
        if (!tables.contains(name) && !own.contains(name))
            tables.append(name);
    }
    return tables;
}

} // namespace

void QueryConstructFrame::readConditionMode(const ObjectPropertyList &properties, bool targeted)
{
    const QString name = getObjectName();
    for (const ObjectPropertyPointer &property : properties) {
        if (!property || property->name != QLatin1String("onlyConditionNeeded"))
            continue;
        if (targeted && !property->targetNames.isEmpty() && !property->targetNames.contains(name))
            continue;
        if (const auto only = qSharedPointerObjectCast<ObjectQVariantProperty>(property))
            conditionMode = only->value.toBool();
    }
}

QString QueryConstructFrame::queryOf(const QString &text, QString *refused) const
{
    if (!conditionMode)
        return text;
    const QString condition = text.trimmed();
    if (condition.isEmpty()) {
        *refused = QString::fromUtf8("Текст условия пуст");
        return QString();
    }
    // The reading the translator gives the text; a refusal names the
    // first cause it meets.
    bool openLiteral = false;
    const QString plain = withoutLiteralsAndComments(condition, &openLiteral);
    if (openLiteral) {
        *refused = QString::fromUtf8("Текст условия не разобран: кавычка строки не закрыта");
        return QString();
    }
    // The language knows only "--" comments: "/* ... */" is read as a
    // division and a multiplication, refused as an operator without its
    // value (or a bracket error) with no word of the comment.
    if (plain.contains(QLatin1String("/*"))) {
        *refused = QString::fromUtf8("Текст условия не разобран: «/* */» не комментарий, комментарий пишется после «--» "
                                     "до конца строки");
        return QString();
    }
    const int semicolon = plain.indexOf(QLatin1Char(';'));
    if (semicolon >= 0) {
        *refused = plain.midRef(semicolon + 1).trimmed().isEmpty()
                       ? QString::fromUtf8("Текст условия не разобран: условие кончается знаком «;», а оно — одно "
                                           "выражение")
                       : QString::fromUtf8("Текст условия не разобран: после «;» идёт второй оператор, а условие — "
                                           "одно выражение");
        return QString();
    }
    const QString pastIt = wordPastTheCondition(plain);
    if (!pastIt.isEmpty()) {
        *refused = QString::fromUtf8("Текст условия не разобран: после условия идёт продолжение запроса («%1»), "
                                     "а условие — одно выражение")
                       .arg(pastIt);
        return QString();
    }
    if (!bracketsBalanced(plain)) {
        *refused = QString::fromUtf8("Текст условия не разобран: Ошибка вложенности скобок.");
        return QString();
    }
    const QString lastOperator = operatorWithoutValue(plain);
    if (!lastOperator.isEmpty()) {
        *refused = QString::fromUtf8("Текст условия не разобран: после «%1» не задано значение").arg(lastOperator);
        return QString();
    }
    const QStringList tables = conditionTables(plain);
    if (tables.isEmpty()) {
        *refused = QString::fromUtf8("Текст условия не разобран: в условии не названа таблица (поле пишется как "
                                     "«Таблица.Поле»)");
        return QString();
    }
    QStringList sources;
    for (const QString &table : tables)
        sources.append(QStringLiteral("%1 AS %1").arg(table));
    // The user's own condition: only the options he may read fill it, as in
    // a list's free filter.
    const QString guarded =
        zvoptionrefs::guarded(objectHelper, condition, SecurityHelper::currentUserIsAdministrator());
    // In brackets: a condition is one expression, and a text that goes on
    // past it (an order, a union) is no condition. The closing bracket
    // stands on a line of its own, past a comment that ends the condition.
    return QStringLiteral("SELECT %1.Код AS Код\nFROM %2\nWHERE (%3\n)")
        .arg(tables.first(), sources.join(QStringLiteral(", ")), guarded);
}

QString QueryConstructFrame::textError(const QString &text) const
{
    QString refused;
    const QString query = queryOf(text, &refused);
    if (!refused.isEmpty())
        return refused;
    const QString error = reportweb::queryTextError(query);
    if (!conditionMode || error.isEmpty())
        return error;
    // The reason is the translator's; the text it refers to is the condition.
    const QString queryPrefix = QString::fromUtf8("Текст запроса не разобран");
    return error.startsWith(queryPrefix) ? QString::fromUtf8("Текст условия не разобран") + error.mid(queryPrefix.size())
                                         : error;
}

QueryConstructFrame::QueryConstructFrame(const ObjectPropertyList &properties, bool withPage)
    : objectTree(constructorTree())
{
    setObjectName(QStringLiteral("QueryConstructFrame"));
    frameWidget = new QFrame();
    auto *layout = new QVBoxLayout(frameWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    setProperties(properties);
    saveQuery = QString();
    if (!withPage)
        return;
    frameWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    BaseWebPage::prepareEngine();
    webView = new QWebEngineView(frameWidget);
    webView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    webView->setMinimumSize(640, 420);
    webPage = new QWebEnginePage();
    BaseWebPage::addChannelScript(webPage);
    webView->setPage(webPage);
    auto *channel = new QWebChannel(webPage);
    webPage->setWebChannel(channel);
    channel->registerObject(QStringLiteral("QT"), this);
    layout->addWidget(webView);
    webView->load(reportweb::pageUrl(QStringLiteral("queryMaster.html")));
}

QueryConstructFrame::~QueryConstructFrame()
{
    destructWidget();
}

void QueryConstructFrame::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
    const auto query = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(getProperties(), QStringLiteral("metaQueryStr")));
    if (query)
        currentReportValue = query->value.toString();
    readConditionMode(getProperties(), false);
}

void QueryConstructFrame::setParentWidget(QWidget *widget)
{
    Q_UNUSED(widget)
}

QWidget *QueryConstructFrame::getWidget() const
{
    return frameWidget.data();
}

void QueryConstructFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
    // A property meant for this frame names it among its targets (the
    // dialog gives its properties to every object inside it).
    const QString name = getObjectName();
    for (const ObjectPropertyPointer &property : getAllProperties()) {
        if (!property || property->name != QLatin1String("metaQueryStr") || !property->targetNames.contains(name))
            continue;
        if (const auto query = qSharedPointerObjectCast<ObjectQVariantProperty>(property))
            currentReportValue = query->value.toString();
    }
    readConditionMode(getAllProperties(), true);
}

void QueryConstructFrame::destructWidget()
{
    if (webPage)
        webPage->deleteLater();
    webPage = nullptr;
    if (webView)
        webView->deleteLater();
    webView = nullptr;
    if (frameWidget)
        delete frameWidget.data();
    frameWidget = nullptr;
}

QString QueryConstructFrame::isQTMode()
{
    return QStringLiteral("1");
}

QString QueryConstructFrame::getCurrentReportValue()
{
    return currentReportValue;
}

int QueryConstructFrame::onlyConditionNeeded()
{
    return conditionMode ? 1 : 0;
}

QString QueryConstructFrame::getSaveQuery()
{
    return saveQuery;
}

QString QueryConstructFrame::saveValue(QString query, QString condition)
{
    Q_UNUSED(condition)
    // A text the language does not take is not handed on: the page shows
    // why, as its check does, and the dialog stays open. (An empty text
    // clears the query.)
    const QString refused = query.trimmed().isEmpty() ? QString() : textError(query);
    if (!refused.isEmpty())
        return refused;
    saveQuery = query;
    emit acceptSignal(saveQuery);
    emit closeSignal();
    return QStringLiteral("OK");
}

QString QueryConstructFrame::getPagesFolderPath()
{
    return reportweb::pagesFolderPath();
}

QString QueryConstructFrame::showHelpByUrl(QString url)
{
    Q_UNUSED(url)
    reportweb::showQueryEditorHelp(true);
    return QString();
}

QVariantMap QueryConstructFrame::chooseValue(QString typeUuid)
{
    return reportweb::chooseValue(typeUuid);
}

QString QueryConstructFrame::getValueIdByUuid(QString typeUuid, QString inUuid)
{
    return reportweb::valueIdByUuid(typeUuid, inUuid);
}

QVariantMap QueryConstructFrame::getChooseValueByTypeTableId(DBSerial typeTableId)
{
    return reportweb::chooseValueByTypeTableId(typeTableId);
}

bool QueryConstructFrame::lessThenByOrder(QVariantMap type1, QVariantMap type2)
{
    return reportweb::lessThenByOrder(type1, type2);
}

QVariantMap QueryConstructFrame::selObjectTree(QString startPseudoName, int max)
{
    return objectTree.selObjectTree(startPseudoName, max);
}

QVariantMap QueryConstructFrame::addFieldFields(QVariantMap inData, QString parent_type_name_short,
                                                QString parent_type_id, QString parent_type_table_id,
                                                QVariantMap row_path, int depth, int parent_row, QString parentUnits)
{
    return objectTree.addFieldFields(inData, parent_type_name_short, parent_type_id, parent_type_table_id, row_path,
                                     depth, parent_row, parentUnits);
}

QVariantMap QueryConstructFrame::executeQuery(QString query, QString paramsValuesJSON)
{
    Q_UNUSED(paramsValuesJSON)
    // A condition is tried as the where part of the query it makes: its
    // refusals speak of the condition. A whole query goes to the executor as
    // it stands, which shows its error and answers its own texts.
    const QString refused = conditionMode ? textError(query) : QString();
    if (!refused.isEmpty())
        return QVariantMap{{QStringLiteral("views"), QVariantList()},
                           {QStringLiteral("data"), QVariantList()},
                           {QStringLiteral("types"), QVariantList()},
                           {QStringLiteral("errorText"), refused},
                           {QStringLiteral("errorDetailedText"), QString()}};
    bool ok = false;
    QString errorText;
    QString detail;
    QString unused;
    const QVariantList rows = reportweb::metaRows(queryOf(query, &unused), &ok, &errorText, &detail);
    QVariantMap answer{{QStringLiteral("views"), rows}, {QStringLiteral("data"), rows}, {QStringLiteral("types"), rows}};
    if (!ok) {
        answer.insert(QStringLiteral("errorText"), errorText);
        answer.insert(QStringLiteral("errorDetailedText"), detail);
    }
    return answer;
}

QVariantMap QueryConstructFrame::getTypesData()
{
    return zvweb::pageTypesData(zvweb::PageTypeForm::Query);
}

QVariantMap QueryConstructFrame::objectAttribToMap(ObjectHelper::ObjectInfo tableObjectInfo, QString tableType)
{
    Q_UNUSED(tableType)
    const auto describe = [](const ObjectHelper::ObjectInfo &table) {
        return QVariantMap{
            {QStringLiteral("table_name_short"), objectHelper->fillObjectTableName(table, false, DBUtils::defaultConnectionName)},
            {QStringLiteral("table_name_full"), objectHelper->fillObjectCaption(table, false, DBUtils::defaultConnectionName)},
            {QStringLiteral("table_alias"),
             objectHelper->fillObjectAlias(table, ObjectHelper::ObjectInfo(), false, DBUtils::defaultConnectionName)}};
    };
    if (!objectHelper)
        return QVariantMap();
    QVariantMap map = describe(tableObjectInfo);
    QVariantMap parts;
    int i = 0;
    for (const ObjectHelper::ObjectInfo &part :
         objectHelper->findObjectChilds(ObjectHelper::ObjectInfo(QStringLiteral("part_tables"), tableObjectInfo.objectId),
                                        ObjectHelper::ObjectInfo(QStringLiteral("part_table")), false,
                                        DBUtils::defaultConnectionName))
        parts.insert(QString::number(i++), describe(part));
    parts.insert(QStringLiteral("len"), i);
    map.insert(QStringLiteral("table_parts"), parts);
    return map;
}

QVariantMap QueryConstructFrame::getQueryMasterData()
{
    QVariantMap answer;
    const QList<QPair<QString, QPair<QString, QString>>> kinds{
        {QStringLiteral("directories"), {QStringLiteral("dict_table"), QStringLiteral("dict_tables")}},
        {QStringLiteral("registers"), {QStringLiteral("register_table"), QStringLiteral("register_tables")}},
        {QStringLiteral("functions"), {QStringLiteral("function_table"), QStringLiteral("function_tables")}}};
    for (const auto &kind : kinds) {
        QVariantMap list;
        if (objectHelper) {
            int i = 0;
            for (const ObjectHelper::ObjectInfo &table :
                 objectHelper->findObjectChilds(ObjectHelper::ObjectInfo(kind.second.second),
                                                ObjectHelper::ObjectInfo(kind.second.first), false,
                                                DBUtils::defaultConnectionName))
                list.insert(QString::number(i++), objectAttribToMap(table, kind.second.first));
        }
        answer.insert(kind.first, list);
    }
    return answer;
}

QVariantMap QueryConstructFrame::structureQuery(QString query)
{
    QVariantMap answer{{QStringLiteral("selected"), QVariantList()},
                       {QStringLiteral("from"), QVariantList()},
                       {QStringLiteral("objTree"), QVariantMap()},
                       {QStringLiteral("where"), QString()},
                       {QStringLiteral("groupby"), QStringList()}};
    if (!objectTranslator || query.trimmed().isEmpty())
        return answer;
    QString refused;
    const QString whole = queryOf(query, &refused);
    if (!refused.isEmpty())
        return answer;
    const Translator::ResultTranslate translated = objectTranslator->translateToObject(whole);
    if (!translated.query || !translated.query->queryInfo())
        return answer;
    QueryInfoWrapper &wrapper = *translated.query;
    const std::shared_ptr<QueryInfo> info = wrapper.queryInfo();
    QVariantList selected = wrapper.getSelectExpressions();
    // The parse alone binds no field to its source: a copy of the query is
    // translated, which binds them, and gives each field of a table its
    // source's alias. The rest is read from the query as written (the
    // translation would give the expressions without alias one of its own).
    QueryPointer bound = objectTranslator->copyQuery(translated.query);
    if (bound && objectTranslator->translate(bound).success) {
        const QVariantList boundSelected = bound->getSelectExpressions();
        for (int i = 0; i < selected.size() && i < boundSelected.size(); ++i) {
            QVariantMap expression = selected.at(i).toMap();
            expression.insert(QStringLiteral("fromExpressionAlias"),
                              boundSelected.at(i).toMap().value(QStringLiteral("fromExpressionAlias")));
            selected[i] = expression;
        }
    }
    answer.insert(QStringLiteral("selected"), selected);
    QVariantList from;
    QVariantMap trees;
    for (const QuerySourceItem &source : info->sources) {
        if (source.nameParts.size() > 1)
            trees.insert(source.alias, selObjectTree(source.nameParts.at(1), 3));
        else if (source.nameParts.size() == 1)
            trees.insert(source.alias, selObjectTree(source.nameParts.at(0), 3));
        from.append(QVariantMap{{QStringLiteral("ASAlias"), source.alias},
                                {QStringLiteral("units"), source.nameParts},
                                {QStringLiteral("typeJoin"), QString::fromUtf8(source.joinType)},
                                {QStringLiteral("cond"), conditionText(source.joinCondition, wrapper)}});
    }
    answer.insert(QStringLiteral("from"), from);
    answer.insert(QStringLiteral("objTree"), trees);
    answer.insert(QStringLiteral("where"), conditionText(info->where, wrapper));
    QStringList groups;
    // A field is written as its units, as in a condition: its element's own
    // text is the parser's name of the field ("f3").
    for (const QueryExpression &group : info->groupBy) {
        if (group.elements.isEmpty())
            groups.append(QString());
        else if (group.elements.first().kind == "field")
            groups.append(wrapper.getStringUnitsField(group.elements.first().text));
        else
            groups.append(group.elements.first().text);
    }
    answer.insert(QStringLiteral("groupby"), groups);
    return answer;
}

// ---- the creator -------------------------------------------------------------------------------

QueryConstructFrameCreator::QueryConstructFrameCreator()
{
    objectClass = QStringLiteral("queryConstructFrame");
}

QString QueryConstructFrameCreator::getObjectClass() const
{
    return QStringLiteral("queryConstructFrame");
}

QString QueryConstructFrameCreator::getObjectDescription() const
{
    return text("Редактор метазапросов");
}

QString QueryConstructFrameCreator::getObjectIconName() const
{
    return QStringLiteral("components/components_query_construct_frame");
}

QString QueryConstructFrameCreator::getObjectGroup() const
{
    return text("Плагины");
}

ObjectBase *QueryConstructFrameCreator::construct(const ObjectPropertyList &properties)
{
    return new QueryConstructFrame(properties);
}
