#pragma once

// The services that the report designer's page and the query master's page
// ask of their object "QT" alike: the page location, the metabase's types,
// value choice, record ids by uuid, the order of types, help, and query rows
// for a page. This source is compiled into both web-engine frame plug-ins
// (they never link against each other).

#include "dbserial.h"
#include "objecthelper.h"
#include "querybindvalue.h"

#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QHash>
#include <QVariantMap>

class QWebEnginePage;

namespace reportweb {

// The templates directory of the platform's own data storage.
QString templatesDir();
// "<templates>/pages", no separator at its end.
QString pagesFolderPath();
// The URL of a page of "<templates>/pages/webengine/".
QUrl pageUrl(const QString &fileName);

// The text (UTF-8) of the file filePath names under the templates
// directory (the storage's pages and their report files), or "-": a path
// that leads out of it ("../", a link) or names no readable file reads
// nothing.
QString templatesFile(const QString &filePath);

// "name_full" of type1 sorts before that of type2 (UTF-16 code units).
bool lessThenByOrder(const QVariantMap &type1, const QVariantMap &type2);

// The metabase types as a numbered map: "0" text, "1" number, then every
// type with a table, sorted by "name_full".
QVariantMap typesData();

// The id (decimal text) of the record with uuid inUuid of the dictionary of
// the type with uuid typeUuid; "0" when there is none.
QString valueIdByUuid(const QString &typeUuid, const QString &inUuid);

// One record chosen from the dictionary table typeTableId: "id", "view"
// and, when the record is found, "uuid"; "id" and "view" empty otherwise.
QVariantMap chooseValueByTypeTableId(DBSerial typeTableId);
// The same for the dictionary of the type with that uuid; an empty map
// (and an error message) when no type has it.
QVariantMap chooseValue(const QString &typeUuid);

// Opens the help of the query editor.
void showQueryEditorHelp(bool modal);

// A meta query's rows for a page: one map per row, keyed by the fields'
// meta aliases, values as the executor gives them (typed); binds are the
// values of the query's ":name" placeholders.
QVariantList metaRows(const QString &query, bool *ok, QString *errorText = nullptr,
                      QString *errorDetailedText = nullptr, const QueryBindValueList &binds = QueryBindValueList());

// Why the meta-query language does not accept query: "Текст запроса не
// разобран: ..." with the translator's reason, or the empty text when it
// is accepted. The query pages' check and their accept show this one text.
QString queryTextError(const QString &query);

// The current user's right to change reports (the right "UPDATE" on the
// dictionary "РедакторОтчетов").
bool currentUserMayDesignReports();

// Whether the current user may run a native SQL text (the administrator
// only: no translator keeps the users' secrets from such a text), and the
// refusal a page shows to anyone else.
bool currentUserMayRunNativeChecks();
QString nativeCheckRefusal();

// A native SQL text's rows for a page, values as text. Runs only for the
// administrator, in a READ ONLY transaction of its own with a statement
// timeout, and answers at most rowCap rows. refused is set when the text did
// not run (no right, a transaction already open).
QVariantList nativeRows(const QString &sql, bool *ok, bool *refused = nullptr,
                        const QueryBindValueList &binds = QueryBindValueList());

// Limits of nativeRows.
int nativeRowCap();
int nativeStatementTimeoutMs();

} // namespace reportweb

namespace reportweb {

// The field tree of a dictionary for a query page: a flat map from node
// numbers ("0", "1", ...) to node records, each naming its parent by a row
// path. The two frames differ in what they expand and how deep.
class ObjectTree
{
public:
    struct Options
    {
        // Base type "file" counts as a link (expanded).
        bool fileIsLink = false;
        // addFieldFields recurses while depth is below this.
        int depthLimit = 3;
        // The nodes selObjectTree stores carry "ИмяМодуля".
        bool moduleKey = false;
        // A base type containing "complextype" shows as expandable.
        bool complexTypeExpandable = false;
        // The nodes one call stores at most: a link field met past it is
        // listed (expandable) but not expanded. Without it links that lead
        // back to their tables multiply the tree with every level.
        int nodeBudget = 2000;
    };

    explicit ObjectTree(const Options &options) : options(options) {}

    QVariantMap selObjectTree(const QString &startPseudoName, int max);
    QVariantMap addFieldFields(const QVariantMap &inData, const QString &typeName, const QString &typeId,
                               const QString &typeTableId, QVariantMap rowPath, int depth, int row,
                               const QString &parentUnits);
    int lastNode() const { return nodeCounter; }

private:
    struct FieldFacts
    {
        QString alias;
        QString caption;
        QString typeAlias;
        QString typeName;
        QString typeId;
        QString typeTableId;
    };
    FieldFacts factsOf(const ObjectHelper::ObjectInfo &field, const ObjectHelper::ObjectInfo &dictionary) const;
    // The facts of a table's fields in list order, read once per call (a
    // table reached by many paths is read from the metabase once).
    const QList<FieldFacts> &tableFacts(DBSerial tableId, const ObjectHelper::ObjectInfo &dictionary);
    QVariantMap expand(const QVariantMap &inData, const QString &typeName, const QString &typeTableId,
                       QVariantMap rowPath, int depth, int row, const QString &parentUnits,
                       const ObjectHelper::ObjectInfo &dictionary);
    QVariantMap fieldNode(const FieldFacts &facts, const QVariant &rowId, const QString &units, bool module) const;

    Options options;
    int nodeCounter = 0;
    // The node number past which the running call expands no more.
    int budgetEnd = 0;
    QHash<DBSerial, QList<FieldFacts>> factsCache;
};

} // namespace reportweb
