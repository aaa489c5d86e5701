/*
 * Builds the SQL for the text search and for the search of records that refer to a record, runs
 * it, and turns the outcome into HTML pages. For the text search, contentPart and historyPart give
 * one SELECT per column, joinSearchParts makes one statement of them, SearchRun runs it, and
 * mergeRow groups hits by table and record for buildResultPage. For references, referenceParts
 * walks the table descriptions and findReferringRecords runs its parts and fills the list that
 * buildLinksPage shows. Names enter the SQL bare after isPlainName, and values go through literal
 * or bind variables. The links written by linkTarget are read back by parseLink, so the two
 * formats must change together.
 */
#include "searchcore.h"

#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "queryexecutor.h"
#include "securityhelper.h"
#include "sqlidentifier.h"
#include "systemutils.h"
#include "translator.h"
#include "userssecret.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

#include <algorithm>

namespace zvsearch {

namespace {

// The Russian strings of this source are UTF-8 bytes; decoding them explicitly keeps them
// independent of the system's locale.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The words of the search text and the letters a word may hold.
const QRegularExpression &nonWordCharacter()
{
    // Compiled once, on first use. The two letters "ё" and "Ё" are listed on their own because
    // they lie outside the ranges "а-я" and "А-Я" in Unicode.
    static const QRegularExpression re(QStringLiteral("[^0-9a-zA-Zа-яА-ЯёЁ ]"));
    return re;
}

// The highlighted text and the rank of a found value: computed once per
// row of the whole statement (over the parts' found rows), so that a part
// is the bare indexed match of its column and nothing more.
QString headline(const QString &value, bool withFullText)
{
    // Without the full text there is no query to highlight or rank by, but both columns are still
    // delivered, so the reader by position finds the same ten cells in either mode.
    if (!withFullText)
        return QStringLiteral(" %1 AS highlighted_text,\n 0 AS search_rank\n").arg(value);
    // The name search_query is the one-row FROM item that joinSearchParts adds in this mode.
    // HighlightAll returns the whole value instead of excerpts, and the marks are characters that
    // HTML escaping leaves alone, so they can become tags later.
    return QStringLiteral(" ts_headline('russian', %1, search_query, 'StartSel = \"%2\", StopSel = \"%3\", "
                          "HighlightAll = true') AS highlighted_text,\n"
                          " ts_rank(to_tsvector('russian', %1), search_query) AS search_rank\n")
        .arg(value, startMark(), stopMark());
}

// The match of a column: its words (the GIN index of its tsvector) or a
// fragment of its text (the GIN index of its trigrams); the expressions are
// those of the indexes the platform makes for a searched column.
QString matchCondition(const QString &value, bool withFullText)
{
    // Only :search_text is used here, so a statement without full text has no :search_query to
    // bind.
    if (!withFullText)
        return QStringLiteral(" %1 ILIKE :search_text").arg(value);
    // The halves complete each other: "ван" finds "Иван" only by the pattern, while two words
    // standing in another order are found only by the word query. The outer parentheses are needed
    // because callers append further AND conditions, which would otherwise bind to the second
    // alternative alone.
    return QStringLiteral(" (to_tsvector('russian', %1) @@ to_tsquery('russian', :search_query)\n OR %1 ILIKE "
                          ":search_text)")
        .arg(value);
}

// The six constants that open a search part. The text ends with a comma, so the caller has to go
// on with item_id, item_uuid and found_value, in that order: UNION matches columns by position,
// and joinSearchParts then reads them by these names. All six values are filled in one call, so a
// percent sign in a caption is not taken for a place marker.
QString technicalColumns(quint64 tableId, const FieldInfo &column, const QString &comment)
{
    return QStringLiteral("SELECT\n"
                          " '%1' AS table_id,\n"
                          " %2 AS table_alias,\n"
                          " %3 AS table_system_name,\n"
                          " %4 AS column_alias,\n"
                          " %5 AS column_system_name,\n"
                          " %6 AS field_comment,\n")
        .arg(QString::number(tableId), literal(column.tableMetaAlias), literal(column.tableName),
             literal(column.fieldMetaAlias), literal(column.fieldName), literal(comment));
}

// The schema goes into the statement unquoted, so a name that is not a plain identifier gives way
// to the content schema.
QString schemaOf(const FieldInfo &field)
{
    return isPlainName(field.tableSchema) ? field.tableSchema : QStringLiteral("s_content");
}

// Escaping has to come first. Were the marks turned into tags before it, the tags would be escaped
// too and shown as text; this way only the bold tags made here are live and anything tag-like in
// the value is displayed literally.
QString highlighted(const QString &value)
{
    QString html = value.trimmed().toHtmlEscaped();
    html.replace(startMark(), QStringLiteral("<b>"));
    html.replace(stopMark(), QStringLiteral("</b>"));
    return html;
}

QString escaped(const QString &value)
{
    return value.trimmed().toHtmlEscaped();
}

// Gives, for table 12 of purpose "dict_table" and record 34 of purpose "p", the text
// "#dict_table-12#p-34#". The page builders append the mode "on" or "off" after the last "#". A
// purpose must hold neither "#" nor "-", since parseLink splits on both.
QString linkTarget(const QString &tablePurpose, quint64 tableId, const QString &itemPurpose, quint64 itemId)
{
    return QStringLiteral("#%1-%2#%3-%4#").arg(tablePurpose.toHtmlEscaped(), QString::number(tableId),
                                               itemPurpose.toHtmlEscaped(), QString::number(itemId));
}

// The caller fills in the number. It is worded as "at least" because the statements stop at 1100
// rows, so the true number of results may be larger than what was counted.
const QString overflowText()
{
    return text("Превышено допустимое количество результатов поиска: не отображено как минимум <b>%1</b> "
                "результатов");
}

} // namespace

// A character of Unicode's private use area: it has no standard meaning, so ordinary text hardly
// contains it, and HTML escaping does not alter it. headline puts it in on the server and
// highlighted replaces it.
QString startMark()
{
    return QString(QChar(0xE000));
}

// The closing partner of startMark. The two must differ, or highlighted could not tell where the
// bold text ends.
QString stopMark()
{
    return QString(QChar(0xE001));
}

// Makes a to_tsquery text in which every word is a prefix and all must occur: "Иван, Петр" becomes
// "Иван:*&Петр:*". Since only letters, digits and spaces survive, the operators of the query
// syntax typed by the user cannot cause a syntax error.
QString fullTextQuery(const QString &searchText)
{
    QString words = searchText.simplified();
    words.replace(nonWordCharacter(), QStringLiteral(" "));
    // The replaced characters may leave runs of spaces. Without this second pass the split below
    // would give empty words, and a bare ":*" is no valid query.
    words = words.simplified();
    // Text such as "%-%" holds no word at all. The empty result tells the caller that only the
    // pattern match of searchPattern can be used for it.
    if (words.isEmpty())
        return QString();
    return words.split(QLatin1Char(' ')).join(QStringLiteral(":*&")) + QStringLiteral(":*");
}

QString searchPattern(const QString &searchText)
{
    // The text is searched as typed: "%", "_" and the escape character
    // itself are no wildcards in it (ILIKE's escape is the backslash).
    QString typed = searchText.trimmed();
    // The backslash has to be doubled before the other two: done last, it would also double the
    // backslashes just added for "%" and "_". The text "5%_a" ends up as "%5\%\_a%". Empty text
    // gives "%%", which matches any value that is not NULL.
    typed.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    typed.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    typed.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + typed + QLatin1Char('%');
}

// The gate for the table, column and schema names that are written into SQL without quotes. Parts
// whose names fail it are left out or, for a schema, given the default.
bool isPlainName(const QString &name)
{
    return zvdb::isPlainIdentifier(name);
}

// Quotes a value as an SQL string: O'Neil becomes 'O''Neil'. A null string gives the empty
// literal, not NULL; referencePart therefore sends a separate flag to tell a missing caption from
// an empty one.
QString literal(const QString &value)
{
    QString doubled = value;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("'%1'").arg(doubled);
}

bool isSearchable(const FieldInfo &column)
{
    // A user's password digest and salt are searched by nobody, whatever a
    // project flags: a hit would show the digest (docs/zvsecurity.md).
    if (zvdata::isUsersSecret(column.tableMetaAlias, column.fieldMetaAlias))
        return false;
    // A link field holds the id of another record, not text of its own, so matching it would
    // compare the typed text with a number. The "cf" property excludes a column here just as it
    // excludes a member in linksTo.
    return column.forTextSearch && !FieldInfo::isLinkedType(column.fieldType.editType)
           && !column.properties.value(QStringLiteral("cf")).toBool();
}

// Tells how far the user may read a table. False means no access, and readable is then empty too,
// so the result must be tested first. True with an empty text means all records; true with a text
// means only the records whose ids that SELECT yields.
bool readableIds(const ObjectInfo &table, const FieldInfo &description, QString &readable)
{
    readable.clear();
    if (!securityHelper || securityHelper->isCurrentUserSuperUser())
        return true;
    if (!securityHelper->isAccessCurrentUser(table, QStringLiteral("SELECT")) || !objectTranslator
        || description.tableMetaAlias.isEmpty())
        return false;
    // The statement is written in the platform's own query language over the table's alias and
    // translated with privilege mode off. It selects the record code alone, because the result
    // serves as a list of ids.
    const Translator::ResultTranslate translated = objectTranslator->translate(
        QStringLiteral("SELECT т.Код AS Код FROM %1 AS т").arg(description.tableMetaAlias),
        QVariantMap{{QStringLiteral("privilegMode"), false}, {QStringLiteral("simpleSQL"), true}});
    // A table whose rights cannot be put into the statement is not searched.
    if (!translated.success || translated.textSQL.contains(QLatin1Char(';')))
        return false;
    // This text is placed inside "IN (...)" of a larger statement, so it has to remain a single
    // SELECT. A semicolon would end the outer statement halfway, which is why the test above
    // refuses it.
    readable = translated.textSQL;
    return true;
}

// One SELECT over one column of a content table. The result is empty when a name is not plain, and
// the caller must leave such a part out: joinSearchParts checks only whether the list is empty,
// and an empty entry would leave a UNION without its SELECT.
QString contentPart(quint64 tableId, const FieldInfo &column, bool withFullText, const QString &readable)
{
    if (!isPlainName(column.tableName) || !isPlainName(column.fieldName))
        return QString();
    // Every column is read as text: a number or a date flagged for the
    // search must not break the whole statement.
    const QString value = QStringLiteral("CAST(t.%1 AS text)").arg(column.fieldName);
    // The alias t is relied on by the conditions appended below, and found_value by
    // joinSearchParts, which highlights and ranks it outside the part.
    QString part = technicalColumns(tableId, column, column.comment)
                   + QStringLiteral(" t.id AS item_id,\n t.uuid AS item_uuid,\n %1 AS found_value\n").arg(value)
                   + QStringLiteral("FROM\n %1.%2 t").arg(schemaOf(column), column.tableName)
                   + QStringLiteral("\nWHERE\n") + matchCondition(value, withFullText);
    // This physical table holds the rows of several classifiers, told apart by id_classifier.
    // Without the condition, hits from the other classifiers would be reported under this table's
    // id and caption. A classifier that is not found gives NULL, hence no rows.
    if (column.tableName == QLatin1String("location_classifiers")) {
        part += QStringLiteral("\n AND\n t.id_classifier = (SELECT\n dict_classifiers.id as dict_classifiers_id\n"
                               " FROM %1.dict_classifiers\n WHERE dict_classifiers.metaview = %2)")
                    .arg(schemaOf(column), literal(column.tableMetaAlias));
    }
    // An empty text adds nothing, meaning all records. Call this only after readableIds has
    // returned true, as a refused table leaves the text empty as well.
    if (!readable.isEmpty())
        part += QStringLiteral("\n AND\n t.id IN (\n%1)").arg(readable);
    return part;
}

// One SELECT over the logged changes of one column. The record id comes from the change's
// id_record but the uuid is the history row's own, so several changes of one record stay separate
// rows through the UNION; mergeRow later keeps the first of them for the column.
QString historyPart(quint64 tableId, const FieldInfo &historyTable, const QString &changedDataColumn,
                    const FieldInfo &searchedTable, const FieldInfo &column, bool withFullText,
                    const QString &readable)
{
    if (!isPlainName(historyTable.tableName) || !isPlainName(changedDataColumn) || !isPlainName(column.fieldName))
        return QString();
    // The changes are stored as JSON, by "schema.table", then by column, then "o" for the old and
    // "n" for the new value. For a table goods in s_content the first key is 's_content.goods'.
    const QString key = literal(QStringLiteral("%1.%2").arg(schemaOf(searchedTable), searchedTable.tableName));
    const QString change = QStringLiteral("h.%1->%2->%3").arg(changedDataColumn, key, literal(column.fieldName));
    // The old and the new value of the column in one text.
    const QString value = QStringLiteral("concat_ws(' → ', %1->>'o', %1->>'n')").arg(change);
    // The added word in the field comment labels the hit as one from the history and keeps it
    // distinct in mergeRow, which compares these comments. concat_ws skips a missing value, so a
    // column first filled with "x" gives just "x", without an arrow. With both missing it gives an
    // empty string rather than NULL, so the presence of the column is tested on the change itself.
    return technicalColumns(tableId, column, column.comment + text(" (история)"))
           + QStringLiteral(" h.id_record AS item_id,\n h.uuid AS item_uuid,\n %1 AS found_value\n").arg(value)
           + QStringLiteral("FROM\n %1.%2 h").arg(schemaOf(historyTable), historyTable.tableName)
           + QStringLiteral("\nWHERE\n h.alias = %1\n AND (%2) IS NOT NULL\n AND")
                 .arg(literal(searchedTable.tableMetaAlias), change)
           + matchCondition(value, withFullText)
           + (readable.isEmpty() ? QString() : QStringLiteral("\n AND\n h.id_record IN (\n%1)").arg(readable));
}

// Wraps the parts into one statement of ten columns. withFullText must be the one the parts were
// built with: it decides whether :search_query is used and whether the query joins the FROM list
// under the name that headline refers to. UNION drops equal rows, and the limit applies to the
// whole result, not to a part.
QString joinSearchParts(const QStringList &parts, bool withFullText)
{
    // No parts means nothing to search; the empty statement says so to the caller, who must not
    // run it.
    if (parts.isEmpty())
        return QString();
    // The parts' rows are distinct on their value as on its highlighted
    // text and rank (one value of one column of one record per row).
    return QStringLiteral("NATIVE SELECT\n f.table_id, f.table_alias, f.table_system_name, f.column_alias, "
                          "f.column_system_name, f.field_comment, f.item_id, f.item_uuid,\n")
           + headline(QStringLiteral("f.found_value"), withFullText) + QStringLiteral("FROM (\n")
           + parts.join(QStringLiteral("\nUNION\n")) + QStringLiteral("\n) f")
           + (withFullText ? QStringLiteral(", to_tsquery('russian', :search_query) search_query") : QString())
           + QStringLiteral("\nLIMIT 1100");
}

// Unlike joinSearchParts this adds no outer SELECT: the parts are complete and share their
// columns. The limit after the last UNION holds for the whole result, so findReferringRecords
// counts at most 1100 rows.
QString joinParts(const QStringList &parts)
{
    if (parts.isEmpty())
        return QString();
    return QStringLiteral("NATIVE ") + parts.join(QStringLiteral("\nUNION\n")) + QStringLiteral("\nLIMIT 1100");
}

// The dictionary, register and function tables on which the user has the SELECT right. The rights
// on single records are not looked at here; readableIds puts them into the statement.
QList<ObjectInfo> searchableTables()
{
    QList<ObjectInfo> tables;
    if (!objectHelper)
        return tables;
    const QList<ObjectInfo> all = objectHelper->findObjectsChilds(
        {ObjectInfo(QStringLiteral("dict_tables")), ObjectInfo(QStringLiteral("register_tables")),
         ObjectInfo(QStringLiteral("function_tables"))},
        {ObjectInfo(QStringLiteral("dict_table")), ObjectInfo(QStringLiteral("register_table")),
         ObjectInfo(QStringLiteral("function_table"))},
        false);
    for (const ObjectInfo &table : all) {
        // The right is asked under the purpose "dict_table" for registers and function tables as
        // well, with only the id naming the table; readable tables are still returned with their
        // own purpose.
        if (securityHelper
            && !securityHelper->isAccessCurrentUser(ObjectInfo(QStringLiteral("dict_table"), table.objectId),
                                                    QStringLiteral("SELECT")))
            continue;
        tables.append(table);
    }
    return tables;
}

// Adds one found row to the tree of tables, records and positions. Rows for table 5 with record 7
// "Name", record 7 "Note" and record 8 "Name" give one table with two records, the first holding
// two positions. Tables, records and positions keep the order in which their first row arrived.
void mergeRow(QList<SearchResultTable> &results, const SearchResultTable &table, const SearchResultItem &item,
              const SearchResultPosition &position)
{
    auto foundTable = std::find_if(results.begin(), results.end(),
                                   [&](const SearchResultTable &t) { return t.tableId == table.tableId; });
    if (foundTable == results.end()) {
        SearchResultTable added = table;
        // Whatever lists the passed table and item carry are overwritten, so the new branch holds
        // exactly this one record and this one position.
        added.items = {item};
        added.items.first().positions = {position};
        results.append(added);
        return;
    }
    auto foundItem = std::find_if(foundTable->items.begin(), foundTable->items.end(),
                                  [&](const SearchResultItem &i) { return i.itemId == item.itemId; });
    if (foundItem == foundTable->items.end()) {
        SearchResultItem added = item;
        added.positions = {position};
        foundTable->items.append(added);
        return;
    }
    // One position per field comment: a second hit of the same record under the same comment, such
    // as another change in the history, is dropped and the first one stays.
    for (const SearchResultPosition &known : qAsConst(foundItem->positions)) {
        if (known.fieldComment == position.fieldComment)
            return;
    }
    foundItem->positions.append(position);
}

SearchLink parseLink(const QString &url)
{
    SearchLink link;
    // The asterisks of a "find references" link stand before the first "#", so they fall into
    // section 0 and leave the numbering of the other sections unchanged.
    link.referenceRequest = url.contains(QStringLiteral("****"));
    const QStringList sections = url.split(QLatin1Char('#'));
    const auto part = [&](int index, QString &purpose, quint64 &id) {
        const QStringList pieces = sections.value(index).split(QLatin1Char('-'));
        purpose = pieces.value(0);
        bool ok = false;
        id = pieces.value(1).toULongLong(&ok);
        if (!ok)
            id = 0;
    };
    part(1, link.tablePurpose, link.tableId);
    part(2, link.itemPurpose, link.itemId);
    link.mode = sections.value(3);
    return link;
}

namespace {

// The table's content data unit re-read for the given records.
ObjectDataUnit *refreshedUnit(quint64 tableId, const QList<quint64> &ids)
{
    // Null stands for "nothing could be read"; both callers take it as no record being visible, so
    // a failure hides hits instead of showing them.
    if (!objectDataHelper || ids.isEmpty())
        return nullptr;
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(ObjectInfo(QStringLiteral("dict_table"), tableId),
                                                                ObjectInfo(), ObjectInfo());
    if (!unit)
        return nullptr;
    // The aliases needed for the condition come from the unit's description, so a unit that has
    // not been refreshed yet is refreshed once without a condition before they are read.
    if (!unit->isRefreshed())
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    DataHelper::DataUnit *description = unit->getDataUnit();
    if (!description || description->tableMetaAlias.isEmpty() || description->tableIdMetaAlias.isEmpty())
        return nullptr;
    // Only unsigned numbers turned into digits enter the condition, so the list needs no quoting.
    // The ids are not empty here, as "IN ()" would be no valid condition.
    QStringList numbers;
    for (quint64 id : ids)
        numbers << QString::number(id);
    // From here on the unit holds just the requested records that could be read, and the callers
    // draw their conclusions from which of them are present.
    unit->refresh(QStringList{QStringLiteral("%1.%2 IN (%3)")
                                  .arg(description->tableMetaAlias, description->tableIdMetaAlias,
                                       numbers.join(QLatin1Char(',')))},
                  QStringList(), QStringList(), QStringList(), true);
    return unit;
}

} // namespace

// Returns the ids of the table's found records that the data unit delivers when it re-reads them.
// The order is the unit's, not that of the hits, so use the result as a set. A table without the
// SELECT right gives an empty list, which takes all its hits off the page.
QList<quint64> filterVisibleItems(const SearchResultTable &table)
{
    QList<quint64> visible;
    if (securityHelper
        && !securityHelper->isAccessCurrentUser(ObjectInfo(QStringLiteral("dict_table"), table.tableId),
                                                QStringLiteral("SELECT")))
        return visible;
    QList<quint64> ids;
    for (const SearchResultItem &item : table.items)
        ids << item.itemId;
    ObjectDataUnit *unit = refreshedUnit(table.tableId, ids);
    if (!unit)
        return visible;
    const int count = unit->getDataItemsCount();
    for (int i = 0; i < count; ++i)
        visible << unit->getObjectDataItem(i).getId();
    return visible;
}

// Lists what the user lacks for a record, as codes that the page builders look up; an empty list
// means no restriction was found. A missing SELECT right on the table is returned alone, because
// nothing below it matters then, while the other codes can stand together.
QStringList checkRecordAccess(const QString &tableAlias, const QString &itemPurpose, quint64 itemId)
{
    QStringList problems;
    const ObjectInfo table = objectHelper ? objectHelper->getObjectByAlias(tableAlias,
                                                                           ObjectInfo(QStringLiteral("dict_table")),
                                                                           ObjectInfo(QStringLiteral("dict_tables")))
                                          : ObjectInfo();
    // An alias that names no table is answered like a refused table, so the builders show nothing
    // of the record.
    if (table.objectId == 0)
        return {QStringLiteral("tableNoSelectAccess")};
    const ObjectInfo tableInfo(QStringLiteral("dict_table"), table.objectId);
    if (securityHelper) {
        if (!securityHelper->isAccessCurrentUser(tableInfo, QStringLiteral("SELECT")))
            return {QStringLiteral("tableNoSelectAccess")};
        if (!securityHelper->isAccessCurrentUser(tableInfo, QStringLiteral("VIEW")))
            problems << QStringLiteral("tableNoViewAccess");
    }
    ObjectDataUnit *unit = refreshedUnit(table.objectId, {itemId});
    // The right to read the record is judged by whether the re-read delivers it. A deleted record
    // and one hidden from the user therefore get the same code.
    if (unit && unit->getDataItemsCount() > 0) {
        if (securityHelper
            && !securityHelper->isAccessCurrentUser(ObjectInfo(itemPurpose, itemId), tableInfo,
                                                    QStringLiteral("VIEW")))
            problems << QStringLiteral("itemNoViewAccess");
    } else {
        problems << QStringLiteral("itemNoSelectAccess");
    }
    return problems;
}

// Writes the hits as a page, one entry per visible record with its positions. The rights come in
// through the two functions, so the page itself depends on no helper. notShown is the number of
// results left out before this call and appears as a closing line when it is above zero.
QString buildResultPage(const QList<SearchResultTable> &results, int notShown, const QString &styleSheet,
                        const std::function<QList<quint64>(const SearchResultTable &)> &visibleItems,
                        const std::function<QStringList(const QString &, const QString &, quint64)> &recordAccess)
{
    QString page = styleSheet.isEmpty() ? QString() : QStringLiteral("<style>%1</style> ").arg(styleSheet);
    page += QStringLiteral("<head>\n<meta charset=\"utf-8\">\n</head>\n");
    page += QStringLiteral("<div id=\"search-results-wrapper\" class=\"search-results-wrapper\">\n"
                           "<ul class=\"search-results\">\n ");
    if (results.isEmpty()) {
        page += text("<span class=\"search-position-name\"> По вашему запросу в базе данных  не было найдено "
                     "ни одного результата</span>");
        return page;
    }
    for (const SearchResultTable &table : results) {
        // Asked once per table and not per record, since filterVisibleItems re-reads the table's
        // records on each call.
        const QList<quint64> visible = visibleItems(table);
        for (const SearchResultItem &item : table.items) {
            // A hidden record leaves no trace on the page, and it is not added to notShown either.
            if (!visible.contains(item.itemId))
                continue;
            const QString target = linkTarget(table.objectPurpose, table.tableId, item.objectPurpose, item.itemId);
            page += QStringLiteral("<li>\n<div class=\"search-result-content\">\n");
            // Both values are filled in a single call, so a caption holding something like "%1" is
            // printed as it is and not replaced by the link target.
            page += text("<h1 class=\"search-result-name\">\n<a class=\"search-result-link\" href=\"file:///%1on\">"
                         "В таблице \"%2\" : </a>\n</h1>\n")
                        .arg(target, escaped(table.caption));
            // Until the references have been asked for, the entry offers a link that asks for
            // them, marked with asterisks for parseLink. Afterwards it lists the references
            // instead, which may be none.
            if (!item.referencesShown) {
                page += text("<h1 class=\"search-result-record-view\">\n<a class=\"search-result-link\" "
                             "href=\"file:///%1off\">%2</a>\n</h1>\n<a class=\"detailed-search\" "
                             "href=\"file:///****%1off\"> Найти ссылки на объект </a><br>")
                            .arg(target, escaped(item.caption));
            } else {
                page += QStringLiteral("<h1 class=\"search-result-record-view\">\n<a class=\"search-result-link\" "
                                       "href=\"file:///%1off\">%2</a></h1>\n")
                            .arg(target, escaped(item.caption));
                for (const SearchResultReference &reference : item.references) {
                    // Two grades of refusal: a reference whose table or record may not be read is
                    // skipped entirely, while one that may be read but not opened is shown as
                    // plain text without a link.
                    const QStringList access =
                        recordAccess(reference.tableAlias, reference.itemPurpose, reference.itemId);
                    if (access.contains(QStringLiteral("tableNoSelectAccess"))
                        || access.contains(QStringLiteral("itemNoSelectAccess")))
                        continue;
                    if (access.contains(QStringLiteral("itemNoViewAccess"))) {
                        page += QStringLiteral("%1<br>").arg(escaped(reference.caption));
                        continue;
                    }
                    page += QStringLiteral("<a class=\"detailed-search\" href=\"file:///%1off\">%2</a><br>")
                                .arg(linkTarget(reference.tablePurpose, reference.tableId, reference.itemPurpose,
                                                reference.itemId),
                                     escaped(reference.caption));
                }
                // Compares the number found with the number attached: 250 found and 100 attached
                // give 150. References skipped above for lack of rights are part of the attached
                // ones, so they do not raise the number.
                if (item.references.size() < item.referenceCount)
                    page += overflowText().arg(item.referenceCount - item.references.size()) + QStringLiteral("<br>");
            }
            // The results are constant, so a copy is sorted. The sort must be stable: without full
            // text all ranks are 0, and the positions then keep the order in which they were
            // found.
            QList<SearchResultPosition> positions = item.positions;
            std::stable_sort(positions.begin(), positions.end(),
                             [](const SearchResultPosition &a, const SearchResultPosition &b) {
                                 // Ranks are compared as numbers, highest first; compared as text,
                                 // "9e-05" would come before "0.6".
                                 return a.searchRank.toDouble() > b.searchRank.toDouble();
                             });
            for (const SearchResultPosition &position : positions) {
                page += QStringLiteral("<ul class=\"search-positions\">\n<li class=\"search-position\">\n"
                                       "<span class=\"search-position-name\">%1: </span>%2\n</li>\n</ul>\n"
                                       "<div class=\"search-result-references-wrapper\"></div>\n")
                            .arg(escaped(position.fieldComment), highlighted(position.highlightedText));
            }
            page += QStringLiteral("</div>\n</li>\n");
        }
    }
    page += QStringLiteral("</ul>\n</div>\n");
    if (notShown > 0)
        page += QStringLiteral("<br>") + overflowText().arg(notShown);
    return page;
}

// Writes the list made by findReferringRecords. total is the number of readable rows found there,
// which may exceed the number of links passed; the difference is told at the end.
QString buildLinksPage(const QList<FoundLink> &links, int total, const QString &styleSheet,
                       const std::function<QStringList(const QString &, const QString &, quint64)> &recordAccess)
{
    // The style sheet goes into the page: the web view takes no style sheet
    // file of the theme's ".qss" name as CSS.
    QString page = QStringLiteral("<head>\n<meta charset=\"utf-8\">\n");
    if (!styleSheet.isEmpty())
        page += QStringLiteral("<style>%1</style>\n").arg(styleSheet);
    page += QStringLiteral("</head>\n");
    if (links.isEmpty())
        return page + text("<span class=\"search-position-name\"> Ссылки на данный объект не найдены</span>");
    // The tables of links he may not read, each told once at the end: a
    // line per row would give their number.
    QList<const FoundLink *> refused;
    // Remembers a refused table once, by its id. The pointers refer into links, which outlives
    // this function, so nothing is copied.
    const auto refuse = [&refused](const FoundLink &link) {
        for (const FoundLink *known : qAsConst(refused)) {
            if (known->tableId == link.tableId)
                return;
        }
        refused << &link;
    };
    int listed = 0;
    for (const FoundLink &link : links) {
        // An entry with noAccess names a table only and has no record, so it must not reach the
        // record check below.
        if (link.noAccess) {
            refuse(link);
            continue;
        }
        // Counted before the rights are checked: a link refused now still was among the rows
        // found, and leaving it out would report it as a result cut off by the limit.
        ++listed;
        const QStringList access = recordAccess(link.tableAlias, link.itemPurpose, link.itemId);
        if (access.contains(QStringLiteral("tableNoSelectAccess")) || access.contains(QStringLiteral("itemNoSelectAccess"))) {
            refuse(link);
            continue;
        }
        const QString target = linkTarget(link.tablePurpose, link.tableId, link.itemPurpose, link.itemId);
        // Without the VIEW right the table's caption is written as plain text; the record's own
        // link is decided separately below, so one line may have either, both or none of the two
        // links.
        if (access.contains(QStringLiteral("tableNoViewAccess")))
            page += text("Объект: Справочник.%1").arg(escaped(link.tableCaption));
        else
            page += text("Объект: <a class=\"search-result-link\" href=\"file:///%1on\">\"Справочник.%2\"</a>")
                        .arg(target, escaped(link.tableCaption));
        if (access.contains(QStringLiteral("itemNoViewAccess")))
            page += QStringLiteral(": %1<br>").arg(escaped(link.itemCaption));
        else
            page += QStringLiteral(": <a style=\"color: #0B614B\" href=\"file:///%1off\">\"%2\"</a><br>")
                        .arg(target, escaped(link.itemCaption));
        if (link.isPartTable)
            page += text("Табличная часть: ") + escaped(link.partTableCaption) + QStringLiteral("<br>");
        page += text("Реквизит: ") + escaped(link.fieldComment) + QStringLiteral("<br><br>");
    }
    // Told by caption alone, after the readable links, without saying which field or how many rows
    // refer.
    for (const FoundLink *link : qAsConst(refused))
        page += text("Объект: Справочник.%1: Нет доступа<br><br>").arg(escaped(link->tableCaption));
    // With 120 rows found and 100 links listed, the page ends with the number 20. Entries with
    // noAccess are in neither count.
    if (listed < total)
        page += QStringLiteral("<br>") + overflowText().arg(total - listed);
    return page;
}

// The path counts only when the lookup also reports a storage that is not negative; otherwise the
// pages go without a style sheet.
QString styleSheetPath()
{
    if (!systemUtils)
        return QString();
    int storage = -1;
    const QString path = systemUtils->getStyleSheetPath(QStringLiteral("searchResults"), storage);
    return storage < 0 ? QString() : path;
}

// Returns an empty text when there is no style sheet or it cannot be read. Both page builders then
// leave out the style element, so a missing theme does not stop the search.
QString styleSheetText()
{
    QFile file(styleSheetPath());
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Writes the page as UTF-8, the encoding its meta element declares, and returns the URL to show. A
// failure is reported to the user here; the caller only has to stop on the empty result.
QString writePage(const QString &fileName, const QString &html)
{
    if (!systemUtils)
        return QString();
    const QString path = systemUtils->generateTmpPath(fileName, true);
    if (!systemUtils->writeDataToFile(path, html.toUtf8(), true)) {
        systemUtils->showErrorMessage(text("Не удалось записать страницу результатов поиска"), path, QString(),
                                      QString(), 0);
        return QString();
    }
    return QStringLiteral("file:///%1").arg(path.startsWith(QLatin1Char('/')) ? path.mid(1) : path);
}

} // namespace zvsearch

namespace zvsearch {

namespace {

// The progress texts of the reference search.
QString tablesText() { return text("Получение списка таблиц для поиска"); }
QString buildingText() { return text("Формирование запроса для поиска"); }
QString runningText() { return text("Выполнение запроса поиска"); }
QString gatheringText() { return text("Отображение результатов поиска"); }

// The referring table as the statement reports it.
struct Owner
{
    // For a row of a part table this is the table of the owner record, not the part table: the
    // user is led to the record the row belongs to.
    quint64 id = 0;
    QString purpose;
    QString itemPurpose;
};

// The rights of the current user on a referring table, asked inside the
// statement: whether he may read it, and the SQL of the ids of the records
// he may read (empty: all of them).
struct Readable
{
    // Has to be checked before ids, since an empty ids means "all records" only when this is true.
    bool table = false;
    QString ids;
};

// The parts of one link field: the rows of the records he may read and,
// when some he may not read may refer, the part that tells only that one
// does.
void referencePart(ReferenceParts &parts, const Owner &owner, const Readable &readable, const FieldInfo &field,
                   const QString &comment, const QString &itemColumn, const QString &partTableCaption,
                   quint64 recordId)
{
    // A field whose names cannot be written bare into SQL adds no part at all, neither readable
    // nor hidden.
    if (!isPlainName(field.tableName) || !isPlainName(field.fieldName) || !isPlainName(itemColumn))
        return;
    // Each piece is filled on its own: a value put in is never read again
    // for place markers.
    QString source = QStringLiteral("FROM\n %1.%2 r\nWHERE\n r.%3 = %4")
                         .arg(schemaOf(field), field.tableName, field.fieldName, QString::number(recordId));
    // A null caption means that the table's own field is searched; part tables pass a caption that
    // is never null. Only the table's own rows are narrowed to its classifier here.
    if (partTableCaption.isNull() && field.tableName == QLatin1String("location_classifiers"))
        source += QStringLiteral("\n AND r.id_classifier = (SELECT dict_classifiers.id FROM %1.dict_classifiers"
                                 " WHERE dict_classifiers.metaview = %2)")
                      .arg(schemaOf(field), literal(field.tableMetaAlias));
    const QString purposes = QStringLiteral(" %1 AS table_purpose,\n %2 AS item_purpose\n")
                                 .arg(literal(owner.purpose), literal(owner.itemPurpose));
    if (readable.table) {
        // The seven columns are read by position in findReferringRecords: table id, field comment,
        // record id, part table caption, part table flag and the two purposes. A change of their
        // order has to be made in both places.
        parts.readable << QStringLiteral("SELECT\n '%1' AS table_id,\n %2 AS field_comment,\n r.%3 AS item_id,\n"
                                         " %4 AS part_table_caption,\n %5 AS is_part_table,\n")
                                  .arg(QString::number(owner.id), literal(comment), itemColumn,
                                       literal(partTableCaption),
                                       partTableCaption.isNull() ? QStringLiteral("false") : QStringLiteral("true"))
                              + purposes + source
                              + (readable.ids.isEmpty()
                                     ? QString()
                                     : QStringLiteral("\n AND r.%1 IN (\n%2)").arg(itemColumn, readable.ids));
        // With every record readable there is nothing to hide. Otherwise the second part takes the
        // rows whose id test is not true. IS NOT TRUE also catches a NULL in the item column,
        // where a plain NOT would give NULL and lose the row.
        if (readable.ids.isEmpty())
            return;
    }
    // A row whose record he may not read (or that names no record) is
    // asked for only whether there is one.
    parts.hidden << QStringLiteral("SELECT\n '%1' AS table_id,\n").arg(QString::number(owner.id)) + purposes
                        + QStringLiteral("WHERE EXISTS (SELECT 1\n") + source
                        + (readable.table ? QStringLiteral("\n AND (r.%1 IN (\n%2)) IS NOT TRUE").arg(itemColumn, readable.ids)
                                          : QString())
                        + QStringLiteral(")");
}

// A table marked this way is passed over in the main walk of referenceParts and searched through
// the virtual part table that shows its rows.
bool onlyForVirtualParts(const FieldInfo &description)
{
    return description.properties.value(QStringLiteral("ps")).toString().contains(QStringLiteral("forvirtualonly"));
}

// The members of a field that hold links to the target table.
QList<FieldInfo> linksTo(const FieldInfo &field, quint64 targetId, const QString &targetName)
{
    QList<FieldInfo> found;
    // A complex field may hold several links, a simple one is treated as a list of itself; one
    // loop then serves both.
    const QList<FieldInfo> members =
        FieldInfo::isComplexType(field.fieldType.editType) ? field.complexFields : QList<FieldInfo>{field};
    for (FieldInfo member : members) {
        if (!FieldInfo::isLinkedType(member.fieldType.editType) || member.properties.value(QStringLiteral("cf")).toBool())
            continue;
        // The id of the table the member links to. A link without one could point to any table, so
        // it is not counted as a link to the target.
        const quint64 linked = member.properties.value(QStringLiteral("ltid")).toULongLong();
        if (linked == 0)
            continue;
        // Two table descriptions may share one physical table. A link to the other description
        // still counts when its table name equals the target's; the physical name is only looked
        // up when the ids differ.
        if (linked != targetId) {
            const FieldInfo linkedTable = objectHelper->getObject(
                QString(), ObjectInfo(QStringLiteral("dict_table"), linked), ObjectInfo(), true);
            if (linkedTable.tableName.isEmpty() || linkedTable.tableName != targetName)
                continue;
        }
        // A member of a complex field may lack its own table and schema. They are taken from the
        // field, because referencePart builds its FROM clause from the member alone.
        if (member.tableName.isEmpty())
            member.tableName = field.tableName;
        if (member.tableSchema.isEmpty())
            member.tableSchema = field.tableSchema;
        found << member;
    }
    return found;
}

} // namespace

// Ties the search to the wait dialog. The helper is tested at each call, not when the functions
// are made, so without one the search runs on with no dialog.
SearchProgress waitDialogProgress()
{
    SearchProgress progress;
    progress.setup = [](const QString &progressText, qint64 total) {
        if (systemUtils)
            systemUtils->setupWaitDialogProgress(progressText, total);
    };
    // True means go on. Without a dialog nobody can cancel, so the answer is then always true.
    progress.step = [](qint64 current) { return !systemUtils || systemUtils->refreshWaitDialog(current, true); };
    return progress;
}

// Collects the SELECT parts for all link fields that can refer to the record, in tables, their
// part tables and certain virtual part tables. Nothing is run here. Empty parts mean either that
// no field refers to the table or that the user stopped; only *cancelled tells the two apart.
ReferenceParts referenceParts(const ObjectInfo &tableInfo, quint64 recordId, const SearchProgress &progress,
                              bool *cancelled)
{
    ReferenceParts parts;
    if (cancelled)
        *cancelled = false;
    if (!objectHelper)
        return parts;
    const FieldInfo target = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("dict_table"),
                                                                           tableInfo.objectId),
                                                     ObjectInfo(), true);
    if (target.tableName.isEmpty())
        return parts;
    // The number of tables is not known yet, so the step begins with a total of 0; the count
    // follows once the list is there.
    progress.begin(tablesText(), 0);
    const QList<ObjectInfo> tables = objectHelper->findObjectsChilds(
        {ObjectInfo(QStringLiteral("dict_tables")), ObjectInfo(QStringLiteral("register_tables")),
         ObjectInfo(QStringLiteral("function_tables"))},
        {ObjectInfo(QStringLiteral("dict_table")), ObjectInfo(QStringLiteral("register_table")),
         ObjectInfo(QStringLiteral("function_table"))},
        false);
    progress.begin(buildingText(), tables.size());
    qint64 step = 0;
    // Asks whether to stop and, if so, throws away what was gathered, so that a half-built set is
    // never run as if it were complete. After a true answer the caller must return at once.
    const auto stop = [&]() {
        if (progress.goOn(step))
            return false;
        parts = ReferenceParts();
        if (cancelled)
            *cancelled = true;
        return true;
    };
    // The link fields of the rows of one part table (or of the table a
    // virtual part table shows) to the target, reported under the owner.
    const auto partTableParts = [&](const Owner &owner, const std::function<Readable()> &rights,
                                    const QList<FieldInfo> &fields, const QString &ownerColumn, const QString &caption) {
        // Returns false when the user stopped, true otherwise; the parts are already emptied in
        // the first case.
        for (const FieldInfo &field : ObjectDataHelper::markedForTheUser(fields)) {
            if (stop())
                return false;
            // The column leading to the owner record is no reference in this sense: with it, a
            // record would be reported as referring to itself through each row of its own part
            // tables.
            if (!field.isAccessible() || field.fieldName == ownerColumn
                || (field.fieldName == QLatin1String("link") && field.fieldMetaAlias == text("Ссылка")))
                continue;
            for (const FieldInfo &member : linksTo(field, tableInfo.objectId, target.tableName))
                referencePart(parts, owner, rights(), member, field.comment, ownerColumn, caption, recordId);
        }
        return true;
    };
    // The result is never null, because referencePart takes a null caption as "not a part table".
    // With neither a caption nor an alias it is therefore an empty string.
    const auto captionOf = [](const ObjectInfo &object, const FieldInfo &description) {
        QString caption = objectHelper->fillObjectCaption(object, false, DBUtils::defaultConnectionName);
        if (caption.isEmpty())
            caption = description.tableMetaAlias;
        if (caption.isNull())
            caption = QStringLiteral("");
        return caption;
    };
    for (const ObjectInfo &table : tables) {
        // The progress counts tables, while the question whether to stop is also asked per field
        // and per part table, so a table with many fields can be interrupted in the middle.
        ++step;
        if (stop())
            return parts;
        const FieldInfo description = objectHelper->getObject(QString(), table, ObjectInfo(), true);
        if (onlyForVirtualParts(description))
            continue;
        const Owner owner{table.objectId, table.objectPurpose, objectHelper->getTableItemPurpose(table)};
        // His rights on the table, asked once and only when one of its
        // fields (or of its part tables) refers to the record: the rows of
        // a part table belong to their owner record.
        bool rightsAsked = false;
        Readable readable;
        const std::function<Readable()> rights = [&]() {
            // Remembers a refusal as well as a grant, so the rights query is translated at most
            // once per table. The function refers to variables of this loop pass and must not be
            // kept beyond it.
            if (!rightsAsked) {
                rightsAsked = true;
                readable.table = readableIds(table, description, readable.ids);
            }
            return readable;
        };
        for (const FieldInfo &field : ObjectDataHelper::markedForTheUser(description.childFields)) {
            if (stop())
                return parts;
            if (!field.isAccessible())
                continue;
            // The record is the row itself here, so its id column is the item column, and the null
            // caption marks the field as the table's own.
            for (const FieldInfo &member : linksTo(field, tableInfo.objectId, target.tableName))
                referencePart(parts, owner, rights(), member, field.comment, QStringLiteral("id"), QString(),
                              recordId);
        }
        const QList<ObjectInfo> partTables = objectHelper->findObjectChilds(
            ObjectInfo(QStringLiteral("part_tables"), table.objectId), ObjectInfo(QStringLiteral("part_table")), false,
            DBUtils::defaultConnectionName);
        for (const ObjectInfo &partTable : partTables) {
            if (stop())
                return parts;
            const FieldInfo partDescription = objectHelper->getObject(QString(), partTable, table, true);
            // The column that links a row to its owner record.
            const FieldInfo ownerField = objectHelper->getLinkField(table, partTable);
            // Part tables without a described link field are taken to use the column "link". The
            // name is also what referencePart returns as the record id.
            const QString ownerColumn = ownerField.fieldName.isEmpty() ? QStringLiteral("link") : ownerField.fieldName;
            if (!partTableParts(owner, rights, partDescription.childFields, ownerColumn,
                                captionOf(partTable, partDescription)))
                return parts;
        }
        // A virtual part table shows the rows of another table that link
        // to the owner; a table kept only for such parts is searched here,
        // its rows reported under their owner. (The rows of any other
        // linked table are found when that table itself is walked.)
        const QList<ObjectInfo> virtualParts = objectHelper->findObjectChilds(
            ObjectInfo(QStringLiteral("virtual_part_tables"), table.objectId),
            ObjectInfo(QStringLiteral("virtual_part_table")), false, DBUtils::defaultConnectionName);
        for (const ObjectInfo &virtualPart : virtualParts) {
            if (stop())
                return parts;
            const ObjectInfo linked = objectHelper->getLinkTable(table, virtualPart);
            // Skipped when no linked table is found or when the link leads to an object of the
            // same purpose, that is, to another virtual part table and not to a table with rows.
            if (linked.objectId == 0 || linked.objectPurpose == virtualPart.objectPurpose)
                continue;
            const FieldInfo linkedDescription = objectHelper->getObject(QString(), linked, ObjectInfo(), true);
            if (!onlyForVirtualParts(linkedDescription))
                continue;
            const FieldInfo ownerField = objectHelper->getLinkField(table, virtualPart);
            // Unlike for a real part table there is no default column: without the described link
            // the rows could not be assigned to an owner.
            if (ownerField.fieldName.isEmpty())
                continue;
            const FieldInfo virtualDescription = objectHelper->getObject(QString(), virtualPart, table, true);
            // The fields and rows are those of the linked table, while the caption is that of the
            // virtual part table, the name under which the user sees these rows at the owner.
            if (!partTableParts(owner, rights, linkedDescription.childFields, ownerField.fieldName,
                                captionOf(virtualPart, virtualDescription)))
                return parts;
        }
    }
    return parts;
}

// Runs the statements made by referenceParts. The list starts with up to 100 readable links,
// followed by one entry per table with referring records he may not read. total counts only the
// readable rows, before the cut to 100. On cancelling, the list is empty and total is 0.
QList<FoundLink> findReferringRecords(const ObjectInfo &tableInfo, quint64 recordId, int *total,
                                      const SearchProgress &progress, bool *cancelled)
{
    QList<FoundLink> links;
    if (total)
        *total = 0;
    bool stopped = false;
    const ReferenceParts parts = referenceParts(tableInfo, recordId, progress, &stopped);
    if (cancelled)
        *cancelled = stopped;
    if (stopped || !queryExecutor || !objectHelper)
        return links;
    // Both statements run in privilege mode: his rights are in their parts.
    const QString statement = joinParts(parts.readable);
    if (!statement.isEmpty()) {
        progress.begin(runningText(), 0);
        const QueryExecutor::QueryResult result =
            queryExecutor->execQuery(statement, QueryExecutor::QueryParams(1, 7), true, QueryBindValueList(),
                                     QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
        if (result.result) {
            if (total)
                *total = result.records.size();
            // Every link shown costs further lookups for its alias and captions, so their number
            // is kept low; the rest is told only as a number through total.
            const int shown = std::min(100, int(result.records.size()));
            progress.begin(progress.gatheringText.isEmpty() ? gatheringText() : progress.gatheringText, shown);
            for (int i = 0; i < shown; ++i) {
                const QVariant &row = result.records.at(i);
                FoundLink link;
                link.tableId = result.getRecordValue(0, row).toULongLong();
                link.fieldComment = result.getRecordValue(1, row).toString();
                link.itemId = result.getRecordValue(2, row).toULongLong();
                link.partTableCaption = result.getRecordValue(3, row).toString();
                link.isPartTable = result.getRecordValue(4, row).toBool();
                link.tablePurpose = result.getRecordValue(5, row).toString();
                link.itemPurpose = result.getRecordValue(6, row).toString();
                const ObjectInfo table(link.tablePurpose, link.tableId);
                link.tableAlias =
                    objectHelper->fillObjectAlias(table, ObjectInfo(), false, DBUtils::defaultConnectionName);
                link.tableCaption = objectHelper->fillObjectCaption(table, false, DBUtils::defaultConnectionName);
                // The caption is read under his rights (the statement only
                // lists rows of records he may read).
                link.itemCaption = ObjectDataHelper::getItemCaption(table, link.itemId);
                links << link;
                // A stop here discards the links already gathered, so the caller gets a complete
                // list or none, just as when stopped while the parts were built.
                if (!progress.goOn(i)) {
                    links.clear();
                    if (total)
                        *total = 0;
                    if (cancelled)
                        *cancelled = true;
                    return links;
                }
            }
        }
    }
    // The tables whose records he may not read and that refer to the
    // record: one entry each, nothing of their rows.
    const QString hidden = parts.hidden.isEmpty() ? QString()
                                                  : QStringLiteral("NATIVE ")
                                                        + parts.hidden.join(QStringLiteral("\nUNION\n"));
    if (hidden.isEmpty())
        return links;
    // Three columns: the table id and the two purposes. No record id or field is selected, so
    // nothing about the hidden rows leaves the database.
    const QueryExecutor::QueryResult result =
        queryExecutor->execQuery(hidden, QueryExecutor::QueryParams(1, 3), true, QueryBindValueList(),
                                 QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (!result.result)
        return links;
    QList<quint64> told;
    for (const QVariant &row : result.records) {
        FoundLink link;
        // Such an entry has no record id and no captions but the table's; buildLinksPage has to
        // test this flag before it uses the others. The same table may also stand among the
        // readable links, when he may read only some of its records.
        link.noAccess = true;
        link.tableId = result.getRecordValue(0, row).toULongLong();
        if (told.contains(link.tableId))
            continue;
        told << link.tableId;
        link.tablePurpose = result.getRecordValue(1, row).toString();
        link.itemPurpose = result.getRecordValue(2, row).toString();
        const ObjectInfo table(link.tablePurpose, link.tableId);
        link.tableAlias = objectHelper->fillObjectAlias(table, ObjectInfo(), false, DBUtils::defaultConnectionName);
        link.tableCaption = objectHelper->fillObjectCaption(table, false, DBUtils::defaultConnectionName);
        links << link;
    }
    return links;
}

SearchRun::~SearchRun()
{
    release();
}

// Gives the prepared statement back and clears the handle, so a second call, such as the
// destructor's, finds nothing left to release.
void SearchRun::release()
{
    if (kept.prepared && queryExecutor)
        queryExecutor->releaseKept(kept);
    kept = QueryExecutor::QueryExecutor::KeptStatement();
}

QueryExecutor::QueryResult SearchRun::run(const QString &statement, const QueryBindValueList &binds,
                                          bool isShowErrorMessageOnError)
{
    if (!queryExecutor)
        return QueryExecutor::QueryResult();
    // Compact rows: the procedure reads the cells by position.
    QueryExecutor::QueryParams params(1, 10);
    // The ten columns of joinSearchParts arrive in the compact form; cells must be fetched by
    // their position and not by name.
    params.compactRows = true;
    // Each run planned for its pattern: after five runs the server would
    // keep one plan for any pattern, made for thousands of rows of a large
    // table (with parallel workers started for every search), ten times
    // slower than the plan for the pattern given.
    kept.planRuns = DBUtils::PlanRuns::EachForItsValues;
    // Determined before the run, because it decides both whether an error is shown at the first
    // attempt and whether there is a second one.
    const bool wasKept = QueryExecutor::QueryExecutor::keptFits(kept, statement, true,
                                                                DBUtils::defaultConnectionName);
    // A kept statement's failure is not shown: the run is tried again as a
    // new one, which shows its own.
    QueryExecutor::QueryResult result =
        queryExecutor->execQueryKept(kept, statement, params, true, binds,
                                     isShowErrorMessageOnError && !wasKept, DBUtils::defaultConnectionName);
    // A statement that was not kept before has already had its attempt as a new one, with its
    // error shown if wanted, so it is not run twice.
    if (!result.result && wasKept)
        result = queryExecutor->execQueryKept(kept, statement, params, true, binds, isShowErrorMessageOnError,
                                              DBUtils::defaultConnectionName);
    return result;
}

} // namespace zvsearch
