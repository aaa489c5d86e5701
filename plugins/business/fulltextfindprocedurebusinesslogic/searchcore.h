#pragma once

// The search over the project's data and the result pages shared by the
// full-text search and the references finder: the statement parts (native
// SQL with bound search values), the grouping of found rows, the access
// checks of the found records and the HTML pages.

#include "fieldinfo.h"
#include "objecthelper.h"
#include "queryexecutor.h"

#include <QList>
#include <functional>
#include <QString>
#include <QStringList>

namespace zvsearch {

using ObjectInfo = ObjectHelper::ObjectInfo;

struct SearchResultPosition
{
    QString highlightedText; // the field text, matches between startMark and stopMark
    QString searchRank;      // read as a double when sorting
    QString fieldComment;
};

struct SearchResultReference
{
    QString tablePurpose = QStringLiteral("dict_table");
    quint64 tableId = 0;
    QString itemPurpose = QStringLiteral("dict_item");
    quint64 itemId = 0;
    QString tableAlias;
    QString caption; // "<record> из <table>"
};

struct SearchResultItem
{
    QString objectPurpose = QStringLiteral("dict_item");
    quint64 itemId = 0;
    QString caption;
    QList<SearchResultPosition> positions;
    QList<SearchResultReference> references;
    int referenceCount = 0;
    bool referencesShown = false;
};

struct SearchResultTable
{
    QString objectPurpose = QStringLiteral("dict_table");
    quint64 tableId = 0;
    QString caption;
    QString alias;
    QList<SearchResultItem> items;
};

// One record that refers to the record of the references finder.
struct FoundLink
{
    QString tablePurpose = QStringLiteral("dict_table");
    quint64 tableId = 0;
    QString tableAlias;
    QString itemPurpose = QStringLiteral("dict_item");
    quint64 itemId = 0;
    QString tableCaption;
    QString itemCaption;
    QString fieldComment;
    QString partTableCaption;
    bool isPartTable = false;
    // Records of this table that the user may not read refer to the record:
    // the one entry of the table that says so, without their number, their
    // records or their fields.
    bool noAccess = false;
};

// A clicked result link: "file:///", "****" for a reference request, then
// "#<table purpose>-<id>#<record purpose>-<id>#on|off".
struct SearchLink
{
    QString tablePurpose;
    quint64 tableId = 0;
    QString itemPurpose;
    quint64 itemId = 0;
    QString mode;
    bool referenceRequest = false;
};

// Highlight marks that the database puts around the matches; the page turns
// them into <b> and </b> after the text has been escaped, so record data
// never becomes markup.
QString startMark();
QString stopMark();

// The full-text query for the search text: every character other than a
// digit, a Latin or a Russian letter (ё and Ё included) becomes a blank,
// each remaining word becomes a prefix term and the terms are joined with
// "&" ("Иванов  П.И." gives "Иванов:*&П:*&И:*"). Empty when no word remains:
// the search then runs on the pattern alone.
QString fullTextQuery(const QString &text);
// The case-insensitive pattern: the trimmed text between two "%", its own
// "%", "_" and backslashes escaped, so that the text is searched as typed.
QString searchPattern(const QString &text);

// A metabase system name that may stand in a statement as it is (letters,
// digits and "_", not starting with a digit).
bool isPlainName(const QString &name);
// A value between single quotes of a statement, its quotes doubled.
QString literal(const QString &value);
// The statement part of one searchable column of the current data: the
// technical columns, item_id, item_uuid and the found value as text; the
// search values are the bind values ":search_query" and ":search_text".
// Empty when a name of the column cannot stand in a statement.
// readable: a statement selecting the ids of the table's records the user
// may read (readableIds), put into the part's condition; empty: all rows.
QString contentPart(quint64 tableId, const FieldInfo &column, bool withFullText,
                    const QString &readable = QString());
// The part of one column of a table that keeps history, run against the
// history table (schema and name from historyTable, the changed data in
// changedDataColumn): the rows of that table's records whose old or new
// value of the column matches; item_id is the changed record's id.
QString historyPart(quint64 tableId, const FieldInfo &historyTable, const QString &changedDataColumn,
                    const FieldInfo &searchedTable, const FieldInfo &column, bool withFullText,
                    const QString &readable = QString());
// The rights of the current user on a searched table, asked inside the
// search statement so that they come before its row cap: false when he may
// not read the table (its parts are left out); else readable gets the SQL
// of the ids of the records he may read (his record filters, translated
// with his rights), empty when he reads every row.
bool readableIds(const ObjectInfo &table, const FieldInfo &description, QString &readable);
// Whether a column of a table description takes part in the full-text
// search: flagged for it, not a link or file, not calculated.
bool isSearchable(const FieldInfo &column);
// The parts joined into one statement for the query executor ("NATIVE ",
// UNION, the row cap); empty when there is no part.
QString joinParts(const QStringList &parts);
// The search's statement over its parts: their rows with the highlighted
// text (matches between startMark and stopMark) and the rank of the found
// value, at most 1100 rows; empty when there is no part.
QString joinSearchParts(const QStringList &parts, bool withFullText);

// The runs of a search statement (joinSearchParts) with the values of each
// search: the statement is prepared on the first run and executed again
// with the new values while its text stays the same (the same tables and
// rights), which spares the server its parse and plan for each search.
// Another text, rights loaded again or a failed run prepare it anew; a run
// of the kept statement that fails (the connection opened again since) is
// tried once more as a new statement, whose failure is the one shown.
class SearchRun
{
public:
    SearchRun() = default;
    SearchRun(const SearchRun &) = delete;
    SearchRun &operator=(const SearchRun &) = delete;
    ~SearchRun();

    // The rows of the statement in the form the procedure reads them
    // (result type 1, 10 columns, compact rows read by position), run in
    // privileged mode (the rights are in the statement itself).
    QueryExecutor::QueryResult run(const QString &statement, const QueryBindValueList &binds,
                                   bool isShowErrorMessageOnError = true);
    // Whether a prepared statement is kept for the next run.
    bool isKept() const { return kept.prepared; }
    void release();

private:
    QueryExecutor::QueryExecutor::KeptStatement kept;
};

// The tables the search runs over: dictionaries, registers and function
// tables, without those the current user may not read (SELECT).
QList<ObjectInfo> searchableTables();

// Puts one found row into the groups: a new table, a new record of a known
// table, or one more position of a known record (one per field comment).
void mergeRow(QList<SearchResultTable> &results, const SearchResultTable &table, const SearchResultItem &item,
              const SearchResultPosition &position);

SearchLink parseLink(const QString &url);

// The ids of the table's records the current user can read (the records
// re-read through the table's content data unit, which applies the user's
// access filters), in the data unit's order.
QList<quint64> filterVisibleItems(const SearchResultTable &table);
// The access problems of one record: "tableNoSelectAccess" (alone),
// "tableNoViewAccess", "itemNoSelectAccess", "itemNoViewAccess".
QStringList checkRecordAccess(const QString &tableAlias, const QString &itemPurpose, quint64 itemId);

// The wait dialog of a long search: a progress text with its total, and
// one answer per unit of work whether to go on (false: the user cancelled).
// Either function may be empty.
struct SearchProgress
{
    std::function<void(const QString &, qint64)> setup;
    std::function<bool(qint64)> step;
    // The text while the found references are gathered, when the caller
    // names them its own way (the references of a search hit); empty: the
    // references finder's.
    QString gatheringText;

    void begin(const QString &text, qint64 total) const
    {
        if (setup)
            setup(text, total);
    }
    bool goOn(qint64 current) const { return !step || step(current); }
};
// The progress of SystemUtils' wait dialog.
SearchProgress waitDialogProgress();

// The statement parts that find the records referring to record recordId
// of the table: one per link field (of a table, of a complex field's member,
// of a part table's row, of the rows of a table that only virtual part
// tables show) that points to that table; item_id is the referring record
// (for a part-table row its owner), table_purpose and item_purpose are
// those of the referring table (a dictionary, a register or a function
// table) and of its records. The current user's rights are in the parts:
// "readable" holds the rows of the records he may read (of a table with a
// record filter only those, of a table he may not read none), "hidden" one
// part per such field that gives its table's id and purposes once when a
// row of a record he may not read refers to the record (its rows are never
// listed nor counted). *cancelled (when given) tells a cancel in the
// progress; the parts are then empty.
struct ReferenceParts
{
    QStringList readable;
    QStringList hidden;
};
ReferenceParts referenceParts(const ObjectInfo &tableInfo, quint64 recordId, const SearchProgress &progress = {},
                              bool *cancelled = nullptr);
// Runs them: at most 100 of at most 1100 rows the user may read become
// links, then one entry with noAccess per table whose records he may not
// read refer to the record; total is the number of rows of records he may
// read that the statement returned. A cancel gives no links and sets
// *cancelled.
QList<FoundLink> findReferringRecords(const ObjectInfo &tableInfo, quint64 recordId, int *total,
                                      const SearchProgress &progress = {}, bool *cancelled = nullptr);

// The result page of the full-text search (with the references asked for);
// every text of the data is escaped. notShown: the rows found beyond the
// display cap (rows of records the user may not read are not counted, so
// the page tells nothing of them).
QString buildResultPage(const QList<SearchResultTable> &results, int notShown, const QString &styleSheet,
                        const std::function<QList<quint64>(const SearchResultTable &)> &visibleItems,
                        const std::function<QStringList(const QString &, const QString &, quint64)> &recordAccess);
// The page of the references finder (the style sheet's content in it):
// a block per link he may read; one "Нет доступа" block per table of the
// links he may not read (noAccess, or refused by recordAccess), without a
// number; the overflow counts the rows of total beyond the listed ones.
QString buildLinksPage(const QList<FoundLink> &links, int total, const QString &styleSheet,
                       const std::function<QStringList(const QString &, const QString &, quint64)> &recordAccess);

// The content of the style sheet "searchResults" (empty when there is none)
// and its path.
QString styleSheetText();
QString styleSheetPath();
// Writes a page into the temporary directory; the "file:///" URL, or empty
// when the file could not be written (the user is told).
QString writePage(const QString &fileName, const QString &html);

} // namespace zvsearch
