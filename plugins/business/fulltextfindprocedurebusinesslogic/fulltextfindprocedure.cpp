/*
 * Searches the columns of the project's tables, or their change history, for a text and shows the
 * hits as an HTML page whose links open records or list what refers to them. executeOperation
 * settles the scope and modality, then hands over to the project's own form, the script or a
 * window; clicks come back later through signals. A search builds one statement, runs it, drops
 * rows the user may not see, groups the rest into searchResults and writes the page.
 * showReferences adds to those same results and writes the page again, so it works on the hits of
 * the latest search.
 */
#include "fulltextfindprocedure.h"

#include "searchwindow.h"

#include "helpviewerprocedure.h"

#include "log.h"
#include "objectdatahelper.h"
#include "objectguihelper/objectguihelper.h"
#include "objectproperty.h"
#include "objecttemplateproperties.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QCheckBox>
#include <algorithm>
#include <QSet>
#include <QLineEdit>

using zvsearch::SearchResultItem;
using zvsearch::SearchResultPosition;
using zvsearch::SearchResultReference;
using zvsearch::SearchResultTable;

namespace {

// The literals passed here hold Cyrillic text, which a Latin-1 conversion would garble, so they
// are decoded as UTF-8.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

namespace zvsearch {

// An absent property gives an invalid QVariant and not a false or empty value. executeOperation
// depends on that difference to leave its modal setting alone when the caller did not send one.
QVariant propertyValue(const ObjectPropertyList &properties, const QString &name)
{
    const auto value = findPropertyAs<ObjectQVariantProperty>(properties, name);
    return value ? value->value : QVariant();
}

// A missing property and one of another type end the same way: the cast yields null, found becomes
// false and an empty info is returned. Callers that must tell an empty info from an absent one
// pass found; it may be nullptr.
ObjectHelper::ObjectInfo infoProperty(const ObjectPropertyList &properties, const QString &name, bool *found)
{
    const ObjectPropertyPointer property = objectHelper ? objectHelper->findProperty(properties, name, QString())
                                                        : ObjectPropertyPointer();
    const auto info = qSharedPointerDynamicCast<ObjectInfoProperty>(property);
    if (found)
        *found = !info.isNull();
    return info ? info->objectInfo : ObjectHelper::ObjectInfo();
}

// Opens what a result link points to in one of two ways. With mode "on" the table itself is the
// object and the record goes along as currentObjectId. With any other mode the record is the
// object, under its own purpose, and the table becomes its parent.
void openLink(const SearchLink &link, bool modal)
{
    if (!objectGuiHelper)
        return;
    ObjectPropertyList properties;
    properties << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), modal, true));
    const ObjectHelper::ObjectInfo table(link.tablePurpose, link.tableId);
    if (link.mode == QLatin1String("on")) {
        properties << ObjectPropertyPointer(new ObjectQVariantProperty(
            QStringLiteral("currentObjectId"), QVariant::fromValue<quint64>(link.itemId), true));
        objectGuiHelper->executeOperation(table, ObjectHelper::ObjectInfo(), QStringLiteral("GET"), properties);
    } else {
        properties << ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(link.itemId), true));
        objectGuiHelper->executeOperation(ObjectHelper::ObjectInfo(link.itemPurpose, link.itemId), table,
                                          QStringLiteral("GET"), properties);
    }
}

} // namespace zvsearch

FullTextFindProcedureBusinessLogic::FullTextFindProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                       const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("FullTextFindProcedureBusinessLogic"));
}

void FullTextFindProcedureBusinessLogic::executeOperation(const QString &operation,
                                                          const ObjectPropertyList &properties)
{
    // Opening the search (the project's own form, the script's answer or
    // the window) runs under a wait dialog that may be cancelled and does
    // not hold the screen; it is closed however the operation ends.
    if (systemUtils)
        systemUtils->showWaitDialog(true, false);
    // A destructor does the closing because the function returns from several places: the own
    // form, the script's answer and the end. A new early return needs no hide call of its own.
    struct WaitDialogCloser {
        ~WaitDialogCloser()
        {
            if (systemUtils)
                systemUtils->hideWaitDialog(QString(), true);
        }
    } closeWaitDialog;
    // modal is a member and keeps its last value when the property is absent. It outlives this
    // call: the links clicked on the page and the help open with the same modality.
    const QVariant modalValue = zvsearch::propertyValue(properties, QStringLiteral("modal"));
    if (modalValue.isValid())
        modal = modalValue.toBool();
    // A list's "Поиск" keeps the search to its own table; the menu's
    // searches every table. The page of another scope is not kept.
    bool scoped = false;
    // Without a searchTable property scoped stays false and the scope becomes 0, which stands for
    // all tables. With one, its objectId limits the search, so id 7 makes searchStatement keep
    // table 7 alone.
    const ObjectInfo table = zvsearch::infoProperty(properties, QStringLiteral("searchTable"), &scoped);
    const bool scopeChanged = setSearchScope(scoped ? table.objectId : 0);
    QString title = text("Поиск");
    if (scopeTable != 0 && objectHelper)
        title = text("Поиск: %1").arg(objectHelper->fillObjectCaption(ObjectInfo(QStringLiteral("dict_table"), scopeTable)));
    // A form of the project's own: it shows the procedure, connected to this
    // logic ("ДиалогПоиска" sends userSignal, the script gets the page).
    ObjectPropertyList extended = properties;
    // The signal and slot are given as text, the slot with the leading "1" that Qt's SLOT() macro
    // would add. The compiler does not check such names, so renaming a slot or changing its
    // parameters means changing the text here too.
    const auto connectForm = [&](const char *call, const char *handler) {
        extended << ObjectPropertyPointer(new ObjectCallHandlerProperty(
            QStringLiteral("connect"), QLatin1String(call), text("ДиалогПоиска"), QLatin1String(handler), this, true));
    };
    connectForm("userSignal(int,QVariant)", "1onSearchButtonClicked(int,QVariant)");
    connectForm("userSignal(int,QVariant)", "1onSearchResultLinkClicked(int,QVariant)");
    connectForm("onShowHelpSignal()", "1showHelp()");
    // This connection runs the other way: the logic's own showHtml, with the "2" of Qt's SIGNAL()
    // macro, calls setHtmlFilePath with the path of the page. It is how a finished search reaches
    // a form of the project's own.
    extended << ObjectPropertyPointer(new ObjectCallHandlerProperty(
        QStringLiteral("connect"), QStringLiteral("2showHtml(QString)"), this, QStringLiteral("setHtmlFilePath(path)"),
        QString(), QVariantMap(), QStringLiteral("Процедура.Search"), true));
    // The base logic gets the extended list and not the caller's properties, since only the
    // extended one carries the connections that make the form's search button, links and help
    // work.
    if (zvhelp::procedureHasOwnForm(zvhelp::procedureKey(QStringLiteral("Search")))) {
        BaseBusinessLogic::executeOperation(operation, extended);
        return;
    }
    // The procedure's script answers first, as it does before a form.
    if (answerByScript(operation, extended))
        return;
    // The window is made on the first run and used again later. The connections belong inside this
    // block: made on each run, they would pile up and one click would start the search several
    // times.
    if (!searchWindow) {
        searchWindow = new zvsearch::SearchWindow(text("ДиалогПоиска"), text("Поиск"), true);
        // One signal feeds two slots, and the role number sorts them out: onSearchButtonClicked
        // answers to 1 only and onSearchResultLinkClicked to 2 only. Each slot therefore ignores
        // what is meant for the other.
        connect(searchWindow, &zvsearch::SearchWindow::userSignal, this,
                &FullTextFindProcedureBusinessLogic::onSearchButtonClicked);
        connect(searchWindow, &zvsearch::SearchWindow::userSignal, this,
                &FullTextFindProcedureBusinessLogic::onSearchResultLinkClicked);
        connect(searchWindow, &zvsearch::SearchWindow::onShowHelpSignal, this,
                &FullTextFindProcedureBusinessLogic::showHelp);
        connect(this, &FullTextFindProcedureBusinessLogic::showHtml, searchWindow,
                &zvsearch::SearchWindow::setHtmlFilePath);
    }
    searchWindow->setWindowTitle(title);
    // The old page goes only when the scope changed, because setSearchScope has then dropped the
    // results its links rely on. Reopened with the same scope, the window still shows the last
    // page.
    if (scopeChanged)
        searchWindow->setHtmlFilePath(QStringLiteral("about:blank"));
    // Modality comes before show(), as Qt takes it up when a window is shown.
    searchWindow->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    searchWindow->show();
    // The window may already be open behind others, where show() alone would change nothing the
    // user can see.
    searchWindow->raise();
    searchWindow->activateWindow();
    searchWindow->searchTextEdit()->setFocus();
}

// Returns true only on a real change. Going from 0 to 7 clears the results and returns true;
// asking for 7 again returns false and keeps them.
bool FullTextFindProcedureBusinessLogic::setSearchScope(quint64 tableId)
{
    if (tableId == scopeTable)
        return false;
    scopeTable = tableId;
    searchResults.clear();
    return true;
}

// Builds the statement with a default progress and no cancel flag, for callers that only need its
// text.
QString FullTextFindProcedureBusinessLogic::searchStatement(const QString &searchText, bool inHistory,
                                                            quint64 onlyTableId)
{
    return searchStatement(searchText, inHistory, onlyTableId, zvsearch::SearchProgress(), nullptr);
}

// Builds one part for each searchable column of each table and joins them into a single statement.
// An empty string can mean a missing helper, a history table without a name or a cancel; only the
// cancel sets the flag, which is reset first so that a stale true cannot survive.
QString FullTextFindProcedureBusinessLogic::searchStatement(const QString &searchText, bool inHistory,
                                                            quint64 onlyTableId,
                                                            const zvsearch::SearchProgress &progress,
                                                            bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    if (!objectHelper)
        return QString();
    // searchBinds makes the same test on the same text to decide whether to bind search_query. The
    // two must agree, or the statement and its bound values would not fit together.
    const bool withFullText = !zvsearch::fullTextQuery(searchText).isEmpty();
    FieldInfo historyTable;
    // This name is the fallback for the history column that holds the changed data. The field
    // found by its alias replaces it below, provided that field has a name.
    QString changedData = QStringLiteral("changed_data");
    if (inHistory) {
        historyTable = objectHelper->getObject(QString(), objectHelper->getHistoryTableObjectInfo(), ObjectInfo(), true);
        for (const FieldInfo &field : objectHelper->getHistoryTableFields()) {
            if (field.fieldMetaAlias == text("ИзмененныеДанные") && !field.fieldName.isEmpty())
                changedData = field.fieldName;
        }
        if (historyTable.tableName.isEmpty())
            return QString();
    }
    QList<ObjectInfo> tables;
    for (const ObjectInfo &table : zvsearch::searchableTables()) {
        if (onlyTableId == 0 || table.objectId == onlyTableId)
            tables << table;
    }
    // The total is taken after the scope filter, so a search in one table counts to 1 and not to
    // the number of all searchable tables.
    progress.begin(text("Формирование запроса для поиска"), tables.size());
    QStringList parts;
    qint64 step = 0;
    for (const ObjectInfo &table : qAsConst(tables)) {
        // The step is raised before the skips below, so tables left out still move the progress on
        // and the count reaches its total. The first table reports 1.
        if (!progress.goOn(++step)) {
            if (cancelled)
                *cancelled = true;
            return QString();
        }
        const FieldInfo description = objectHelper->getObject(QString(), table, ObjectInfo(), true);
        if (!inHistory) {
            // The history tables of the project hold copies, not data.
            if (description.tableName.endsWith(QLatin1String("_history"))
                && description.tableMetaAlias.endsWith(text("История")))
                continue;
        } else if (!description.properties.value(QStringLiteral("wh")).toBool()) {
            // A history search takes only tables whose "wh" property is true; a missing property
            // reads as false and leaves the table out.
            continue;
        }
        // The rights come before the statement's row cap: a table he may
        // not read is not searched, and of the others only the records he
        // may read (thousands of hits he may not see took the cap, and his
        // own were never found). The hits are still filtered through the
        // table's content unit after.
        QString readable;
        // On success readable carries the record restriction into each part built below; on false
        // the whole table is left out.
        if (!zvsearch::readableIds(table, description, readable))
            continue;
        // A column the user may not access (a functional feature keeps it
        // from him) is not searched: its text would show on the page. The
        // description's fields carry no marks of the user until marked.
        const QList<FieldInfo> columns = ObjectDataHelper::markedForTheUser(description.childFields);
        // Columns make separate parts, so a record that matches in two of them can come back as
        // two rows. search() allows for this when it collects the record ids.
        for (const FieldInfo &column : columns) {
            if (!zvsearch::isSearchable(column) || !column.isAccessible())
                continue;
            const QString part =
                inHistory ? zvsearch::historyPart(table.objectId, historyTable, changedData, description, column,
                                                  withFullText, readable)
                          : zvsearch::contentPart(table.objectId, column, withFullText, readable);
            if (!part.isEmpty())
                parts << part;
        }
    }
    return zvsearch::joinSearchParts(parts, withFullText);
}

// search_text is bound for each search, search_query only when the text yields a full-text query.
// This mirrors withFullText in searchStatement.
QueryBindValueList FullTextFindProcedureBusinessLogic::searchBinds(const QString &searchText)
{
    QueryBindValueList binds;
    const QString query = zvsearch::fullTextQuery(searchText);
    if (!query.isEmpty())
        binds << QueryBindValue(QStringLiteral("search_query"), query);
    binds << QueryBindValue(QStringLiteral("search_text"), zvsearch::searchPattern(searchText));
    return binds;
}

// Runs the search under the wait dialog. The mode and its properties are read before the search,
// which may change them, and restored before the dialog is hidden. The inner overload has several
// early returns, and doing this outside it covers them all.
QString FullTextFindProcedureBusinessLogic::search(const QString &searchText, bool inHistory)
{
    // The wait dialog's cancel ends the search; whatever mode the dialog
    // was in before is put back on every way out.
    QString savedMode;
    QVariantMap savedProperties;
    if (systemUtils) {
        systemUtils->showWaitDialog(true, false);
        savedMode = systemUtils->getWaitDialogMode();
        savedProperties = systemUtils->getWaitDialogProperties().toMap();
    }
    const QString url = search(searchText, inHistory, zvsearch::waitDialogProgress());
    if (systemUtils) {
        systemUtils->setWaitDialogMode(savedMode, savedProperties);
        systemUtils->hideWaitDialog(QString(), true);
    }
    return url;
}

// Returns the path of the written page, or an empty string when there is no new page to show;
// onSearchButtonClicked then emits nothing.
QString FullTextFindProcedureBusinessLogic::search(const QString &searchText, bool inHistory,
                                                   const zvsearch::SearchProgress &progress)
{
    ZV_LOG(Log::Messages) << "FullTextFindProcedureBusinessLogic::Search for" << searchText
                          << (inHistory ? "in the change history" : "in the data");
    // The results and both counters start afresh, because the rows below are merged into
    // searchResults and groupedCount is counted up one by one.
    searchResults.clear();
    foundCount = 0;
    groupedCount = 0;
    bool cancelled = false;
    const QString statement = searchStatement(searchText, inHistory, scopeTable, progress, &cancelled);
    // A cancel, or nothing to search: the window keeps the page it shows.
    if (cancelled || statement.isEmpty() || !queryExecutor)
        return QString();
    progress.begin(text("Выполнение запроса поиска"), 0);
    const QueryExecutor::QueryResult result = searchRun.run(statement, searchBinds(searchText));
    if (result.result) {
        const int rows = result.records.size();
        ZV_LOG(Log::Messages) << "FullTextFindProcedureBusinessLogic::Rows found:" << rows;
        // The rights filter comes first: the records of each table the
        // user may read (re-read through the table's content unit, his
        // record filters applied). Rows of the others are neither shown
        // nor counted, so they cannot push his hits out of the page nor
        // tell of records he may not see.
        QHash<quint64, SearchResultTable> found;
        // A QHash has no order of its own, so this list remembers the order in which tables first
        // appear in the rows.
        QList<quint64> tableOrder;
        for (int i = 0; i < rows; ++i) {
            const QVariant &row = result.records.at(i);
            // Columns are read by position: 0 is the table and 6 the record here, and 5, 8 and 9
            // are the comment, highlighted text and rank further down. A change to the column
            // order in the statement's parts must be repeated in these calls.
            const quint64 tableId = result.getRecordValue(0, row).toULongLong();
            const quint64 itemId = result.getRecordValue(6, row).toULongLong();
            auto table = found.find(tableId);
            if (table == found.end()) {
                table = found.insert(tableId, SearchResultTable());
                table->tableId = tableId;
                tableOrder << tableId;
            }
            // Each record is listed once per table, however many rows it has. Rows (5, 10), (5,
            // 10) and (5, 11) leave table 5 with the items 10 and 11, so the rights filter is not
            // asked twice about record 10.
            bool known = false;
            for (const SearchResultItem &item : qAsConst(table->items))
                known = known || item.itemId == itemId;
            if (!known) {
                SearchResultItem item;
                item.itemId = itemId;
                table->items << item;
            }
        }
        QHash<quint64, QSet<quint64>> visible;
        for (quint64 tableId : qAsConst(tableOrder)) {
            // The filter is called once per table with all its ids, not once per row. The set
            // makes the test of each row below quick.
            const QList<quint64> ids = zvsearch::filterVisibleItems(found.value(tableId));
            visible.insert(tableId, QSet<quint64>(ids.begin(), ids.end()));
        }
        // Row indexes are kept, not rows, and in the query's order. A table without an entry in
        // visible yields an empty set, so its rows drop out.
        QList<int> visibleRows;
        for (int i = 0; i < rows; ++i) {
            const QVariant &row = result.records.at(i);
            if (visible.value(result.getRecordValue(0, row).toULongLong())
                    .contains(result.getRecordValue(6, row).toULongLong()))
                visibleRows << i;
        }
        // At most 100 of the rows he may see are grouped; the rest are
        // counted as not shown.
        foundCount = visibleRows.size();
        // With 250 visible rows toGroup is 100, and writeResultPage reports 250 - 100 = 150 as not
        // shown. With 30 rows all are grouped and the difference is 0.
        const int toGroup = std::min(100, foundCount);
        progress.begin(text("Отображение результатов поиска"), toGroup);
        // A result's links open it as a record of its own table (an order
        // under the function table's logic and form, not a dictionary's).
        QHash<quint64, QString> purposes;
        for (const ObjectInfo &searched : zvsearch::searchableTables())
            purposes.insert(searched.objectId, searched.objectPurpose);
        QHash<quint64, SearchResultTable> tables;
        for (int i = 0; i < toGroup; ++i) {
            const QVariant &row = result.records.at(visibleRows.at(i));
            const quint64 tableId = result.getRecordValue(0, row).toULongLong();
            const quint64 itemId = result.getRecordValue(6, row).toULongLong();
            ++groupedCount;
            const ObjectInfo tableInfo(QStringLiteral("dict_table"), tableId);
            // Caption, alias and purpose are looked up at the first row of a table and reused for
            // its later rows, which saves repeated lookups when many hits share a table.
            if (!tables.contains(tableId)) {
                SearchResultTable table;
                table.tableId = tableId;
                // A table without a known purpose keeps the default that SearchResultTable starts
                // with. The item's purpose below is handled the same way.
                const QString purpose = purposes.value(tableId);
                if (!purpose.isEmpty())
                    table.objectPurpose = purpose;
                table.caption = objectHelper->fillObjectCaption(tableInfo, false, DBUtils::defaultConnectionName);
                table.alias = objectHelper->fillObjectAlias(tableInfo, ObjectInfo(), false,
                                                            DBUtils::defaultConnectionName);
                tables.insert(tableId, table);
            }
            SearchResultItem item;
            item.itemId = itemId;
            const QString itemPurpose =
                objectHelper->getTableItemPurpose(ObjectInfo(tables.value(tableId).objectPurpose, tableId));
            if (!itemPurpose.isEmpty())
                item.objectPurpose = itemPurpose;
            item.caption = ObjectDataHelper::getItemCaption(tableInfo, item.itemId);
            SearchResultPosition position;
            position.fieldComment = result.getRecordValue(5, row).toString();
            position.highlightedText = result.getRecordValue(8, row).toString();
            position.searchRank = result.getRecordValue(9, row).toString();
            zvsearch::mergeRow(searchResults, tables.value(tableId), item, position);
            if (!progress.goOn(i))
                return QString();
        }
        ZV_LOG(Log::Messages) << "FullTextFindProcedureBusinessLogic::Rows the user may see:" << foundCount;
    }
    return writeResultPage();
}

// Builds the whole page again from searchResults and the two counters, which is why a search and a
// request for references can share it. The page written after showReferences thus repeats the same
// number of rows not shown. The rights checks are passed in as functions for the page builder to
// call.
QString FullTextFindProcedureBusinessLogic::writeResultPage()
{
    return zvsearch::writePage(QStringLiteral("searchResults.html"),
                               zvsearch::buildResultPage(searchResults, foundCount - groupedCount, zvsearch::styleSheetText(),
                                                         zvsearch::filterVisibleItems, zvsearch::checkRecordAccess));
}

// Wraps the overload below in the wait dialog, which is hidden again whether or not a page came
// out.
QString FullTextFindProcedureBusinessLogic::showReferences(quint64 tableId, quint64 itemId)
{
    if (systemUtils)
        systemUtils->showWaitDialog(true, false);
    const QString url = showReferences(tableId, itemId, zvsearch::waitDialogProgress());
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    return url;
}

// Finds the records that refer to one hit, attaches them to that hit in searchResults and writes
// the page anew. If the hit is not among the results, nothing is attached.
QString FullTextFindProcedureBusinessLogic::showReferences(quint64 tableId, quint64 itemId,
                                                           const zvsearch::SearchProgress &progress)
{
    int total = 0;
    bool cancelled = false;
    // The hit's references are gathered under a text of their own.
    zvsearch::SearchProgress ownProgress = progress;
    ownProgress.gatheringText = text("Отображение результатов поиска ссылок");
    const QList<zvsearch::FoundLink> links = zvsearch::findReferringRecords(
        ObjectInfo(QStringLiteral("dict_table"), tableId), itemId, &total, ownProgress, &cancelled);
    // A cancel attaches nothing and keeps the page shown, whose link still
    // offers the references.
    if (cancelled)
        return QString();
    // Tables and items are taken by reference, since the changes must land in searchResults itself
    // for writeResultPage to see them.
    for (SearchResultTable &table : searchResults) {
        if (table.tableId != tableId)
            continue;
        for (SearchResultItem &item : table.items) {
            if (item.itemId != itemId)
                continue;
            // This is set even when no reference was found, so that a finished lookup with no
            // finds differs from one not yet made.
            item.referencesShown = true;
            item.referenceCount = total;
            // The references are those he may read: the page says nothing
            // of the others (the tables told by noAccess).
            for (const zvsearch::FoundLink &link : links) {
                if (link.noAccess)
                    continue;
                SearchResultReference reference;
                reference.tablePurpose = link.tablePurpose;
                reference.tableId = link.tableId;
                reference.itemPurpose = link.itemPurpose;
                reference.itemId = link.itemId;
                reference.tableAlias = link.tableAlias;
                reference.caption = link.itemCaption + text(" из ") + link.tableCaption;
                item.references << reference;
            }
            // This leaves only the loop over items; the outer loop goes on and passes over the
            // other tables by their id.
            break;
        }
    }
    return writeResultPage();
}

// Takes the text and the history switch from the signal's map; a missing switch means a search in
// the data. An empty map is ignored. An empty url is not sent on, so the page on display stays
// after a cancel.
void FullTextFindProcedureBusinessLogic::onSearchButtonClicked(int role, QVariant data)
{
    if (role != 1)
        return;
    const QVariantMap map = data.toMap();
    if (map.isEmpty())
        return;
    const QString url = search(map.value(QStringLiteral("searchText")).toString(),
                               map.value(QStringLiteral("needSearchInHistory"), false).toBool());
    if (!url.isEmpty())
        emit showHtml(url);
}

// A link has one of two meanings. A reference request adds to the current results and shows the
// page again; any other link opens a record or its table through openLink.
void FullTextFindProcedureBusinessLogic::onSearchResultLinkClicked(int role, QVariant data)
{
    if (role != 2)
        return;
    const QVariantMap map = data.toMap();
    if (!map.contains(QStringLiteral("searchResultLinkUrlString")))
        return;
    const zvsearch::SearchLink link = zvsearch::parseLink(map.value(QStringLiteral("searchResultLinkUrlString")).toString());
    if (link.referenceRequest) {
        const QString url = showReferences(link.tableId, link.itemId);
        if (!url.isEmpty())
            emit showHtml(url);
        return;
    }
    zvsearch::openLink(link, modal);
    emit showHtml(QString());
}

// Help opens with the modality of the last executeOperation, for this procedure's own object info.
void FullTextFindProcedureBusinessLogic::showHelp()
{
    if (objectGuiHelper)
        objectGuiHelper->showHelp(getObjectInfo(), ObjectInfo(), ObjectInfo(), modal);
}

// The purpose is the project's alias for the type "procedure", looked up on each call; without a
// helper it is empty. Together with the alias below it tells which object this logic serves.
QString FullTextFindProcedureBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

// The same name appears in executeOperation, in the key of the own-form test and in the showHtml
// connection, so these places must change together.
QString FullTextFindProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("Search");
}

// Makes a new logic on each call and keeps no pointer to it, so its lifetime is in the caller's
// hands.
BaseBusinessLogic *FullTextFindProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                     const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new FullTextFindProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
