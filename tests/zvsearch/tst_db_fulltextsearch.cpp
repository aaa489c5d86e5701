// The full-text search and the reference search on the demo database, run
// as the administrator and as the storekeeper (who may not read
// "Пользователи" and reads the orders of one organisation only).
#include "objectdatatestenv.h"
#include "testdatabase.h"

#include "fulltextfindprocedure.h"
#include "searchcore.h"
#ifdef ZV_HAVE_REFERENCES_FINDER
#include "referencesfinderprocedure.h"
#endif

#include "datahelper.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "translator.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>

using zvsearch::SearchResultTable;
using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

const quint64 adminId = 1;
const quint64 storekeeperId = 2;
const quint64 usersTable = 1001;
const quint64 organisationsTable = 1002;
const quint64 goodsTable = 1003;
const quint64 ordersTable = 1006;

void logIn(quint64 id, const QString &login)
{
    UserInfo user = globalProjectSettings.getUser();
    user.id = id;
    user.appName = login;
    globalProjectSettings.setUser(user);
    securityHelper->refreshAccessInfo();
    objectTranslator->setAccessOn();
}

QString pageOf(const QString &url)
{
    QFile file(QUrl(url).toLocalFile());
    if (url.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no page>");
    return QString::fromUtf8(file.readAll());
}

const SearchResultTable *tableOf(const QList<SearchResultTable> &results, quint64 tableId)
{
    for (const SearchResultTable &table : results) {
        if (table.tableId == tableId)
            return &table;
    }
    return nullptr;
}

const zvsearch::SearchResultItem *itemOf(const QList<SearchResultTable> &results, quint64 tableId, quint64 itemId)
{
    if (const SearchResultTable *table = tableOf(results, tableId)) {
        for (const zvsearch::SearchResultItem &item : table->items) {
            if (item.itemId == itemId)
                return &item;
        }
    }
    return nullptr;
}

QueryExecutor::QueryResult runSearchStatement(const QString &text, bool inHistory)
{
    return queryExecutor->execQuery(FullTextFindProcedureBusinessLogic::searchStatement(text, inHistory),
                                    QueryExecutor::QueryParams(1, 10), true,
                                    FullTextFindProcedureBusinessLogic::searchBinds(text), QueryBindValueList(),
                                    false, false, DBUtils::defaultConnectionName);
}

QString marked(const QString &word)
{
    return zvsearch::startMark() + word + zvsearch::stopMark();
}

} // namespace

class DbFullTextSearchTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    FullTextFindProcedureBusinessLogic *logic = nullptr;

    QString value(const QString &sql) { return m_db.query(sql).value(0); }

    // Runs a change of the functional features' tables and reloads what the
    // program knows of them and of the user's access; the failure, if any.
    QString changeFeatures(const char *sql)
    {
        QString failure;
        const bool done = m_db.runSql(QString::fromUtf8(sql) + QStringLiteral(";SELECT s_content_meta.f_copy_metadata()"),
                                      &failure);
        objectDataHelper->loadFunctionalFeatures();
        securityHelper->refreshAccessInfo();
        return done ? QString() : failure;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0);
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        systemUtils->setShowErrorMessages(false);
        // An organisation named like the person, one whose name is markup,
        // and an order of the organisation the storekeeper may not see.
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "INSERT INTO s_content.dict_organizations (id, name, inn) VALUES "
                                 "(11, 'ИП Иванов Пётр Сергеевич', '7701000011'), "
                                 "(12, '<script>alert(1)</script> & <b>Жирный</b>', '7701000012');"
                                 "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
                                 "VALUES (2, 'З-0002', DATE '2026-02-01', 2, false);"
                                 "SELECT setval('s_content.func_orders_id_seq', 2);"),
                             &error),
                 qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        objectDataHelper->loadFunctionalFeatures();
        securityHelper = new SecurityHelper();
        securityHelper->init();
        logIn(adminId, QStringLiteral("admin"));
        logic = new FullTextFindProcedureBusinessLogic(ObjectInfo(QStringLiteral("procedure"), 61400),
                                                       ObjectInfo(QStringLiteral("procedures")));
    }

    void cleanupTestCase()
    {
        delete logic;
        if (objectTranslator && securityHelper)
            logIn(adminId, QStringLiteral("admin"));
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void init() { logIn(adminId, QStringLiteral("admin")); }

    // The words of the text become prefix terms; punctuation and quotes
    // never reach the query, ё stays a letter, and a text without a word
    // gives no query at all (the search then uses the pattern alone).
    void fullTextQueryOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::newRow("initials") << QStringLiteral("Иванов  П.И.") << QStringLiteral("Иванов:*&П:*&И:*");
        QTest::newRow("prefix") << QStringLiteral(" иван ") << QStringLiteral("иван:*");
        QTest::newRow("yo") << QStringLiteral("Ёлка ёж") << QStringLiteral("Ёлка:*&ёж:*");
        QTest::newRow("quotes and operators") << QStringLiteral("O'Brien | !x & (y:*)")
                                              << QStringLiteral("O:*&Brien:*&x:*&y:*");
        QTest::newRow("punctuation only") << QStringLiteral(" ...!? ") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void fullTextQueryOfText()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QCOMPARE(zvsearch::fullTextQuery(text), query);
    }

    // A list's "Поиск" keeps the search to the list's table: "иван" finds
    // the person among the users and the organisation among the
    // organisations only; kept to the users, the storekeeper (who may not
    // read them) finds nothing; without a scope every table is searched.
    void searchKeptToOneTable_data()
    {
        QTest::addColumn<quint64>("user");
        QTest::addColumn<quint64>("scope");
        QTest::addColumn<QList<quint64>>("tables");
        QTest::newRow("organisations") << adminId << organisationsTable << QList<quint64>{organisationsTable};
        QTest::newRow("users") << adminId << usersTable << QList<quint64>{usersTable};
        QTest::newRow("every table") << adminId << quint64(0) << QList<quint64>{usersTable, organisationsTable};
        QTest::newRow("users, storekeeper") << storekeeperId << usersTable << QList<quint64>();
        QTest::newRow("organisations, storekeeper") << storekeeperId << organisationsTable
                                                    << QList<quint64>{organisationsTable};
    }

    void searchKeptToOneTable()
    {
        QFETCH(quint64, user);
        QFETCH(quint64, scope);
        QFETCH(QList<quint64>, tables);
        logIn(user, user == adminId ? QStringLiteral("admin") : QStringLiteral("storekeeper"));
        logic->setSearchScope(scope);
        QCOMPARE(logic->scopeTableId(), scope);
        logic->search(QStringLiteral("иван"), false);
        QList<quint64> found;
        for (const SearchResultTable &table : logic->results())
            found << table.tableId;
        std::sort(found.begin(), found.end());
        QCOMPARE(found, tables);
        // The statement itself names the scope's table only.
        if (scope != 0 && !tables.isEmpty()) {
            const QString statement = FullTextFindProcedureBusinessLogic::searchStatement(QStringLiteral("иван"), false, scope);
            QVERIFY(!statement.isEmpty());
            for (const char *other : {"dict_goods", "func_orders", scope == usersTable ? "dict_organizations" : "dict_users"})
                QVERIFY2(!statement.contains(QLatin1String(other)), other);
        }
        logic->setSearchScope(0);
    }

    // The demo's "Иванов Пётр" is found by a prefix of his name and by the
    // name with an initial, with the match highlighted, and the hits are
    // grouped: one table block per table, one record per record.
    void findsThePersonWithHighlights_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("highlight");
        QTest::newRow("prefix") << QStringLiteral("иван") << marked(QStringLiteral("Иванов"));
        QTest::newRow("name and initial") << QStringLiteral("Иванов П.") << marked(QStringLiteral("Пётр"));
        QTest::newRow("upper case") << QStringLiteral("ИВАНОВ") << marked(QStringLiteral("Иванов"));
    }

    void findsThePersonWithHighlights()
    {
        QFETCH(QString, text);
        QFETCH(QString, highlight);
        const QString page = pageOf(logic->search(text, false));
        const zvsearch::SearchResultItem *person = itemOf(logic->results(), usersTable, 6400);
        QVERIFY2(person, qPrintable(page));
        QCOMPARE(person->caption, QStringLiteral("Иванов Пётр"));
        QCOMPARE(person->positions.size(), 1);
        QVERIFY2(person->positions.first().highlightedText.contains(highlight),
                 qPrintable(person->positions.first().highlightedText));
        QVERIFY(itemOf(logic->results(), organisationsTable, 11));
        QVERIFY2(page.contains(QStringLiteral("<b>Иванов</b>")), qPrintable(page));
        QCOMPARE(page.count(QStringLiteral("В таблице \"Пользователи\"")), 1);
        QCOMPARE(page.count(QStringLiteral("В таблице \"Организации\"")), 1);
        QVERIFY(page.contains(QStringLiteral("href=\"file:///#dict_table-1001#dict_item-6400#on\"")));
        QVERIFY(page.contains(QStringLiteral("href=\"file:///****#dict_table-1001#dict_item-6400#off\"")));
    }

    // A column a functional feature keeps from the user (the
    // organisations' name under the spelling check, off for everyone) is
    // not searched: its text would show on the page of hits. The person of
    // the same name is still found.
    void aColumnAFeatureKeepsFromTheUserIsNotSearched()
    {
        const QString error = changeFeatures("INSERT INTO s_meta.t_functional_feature_structure (module_id, "
                                       "functional_feature_id, table_field_id, view_order) VALUES (2, 5411, 2011, 9)");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        auto restore = qScopeGuard(
            [this] { changeFeatures("DELETE FROM s_meta.t_functional_feature_structure WHERE table_field_id = 2011"); });
        const QString page = pageOf(logic->search(QStringLiteral("Иванов"), false));
        QVERIFY2(itemOf(logic->results(), usersTable, 6400), qPrintable(page));
        QVERIFY2(!itemOf(logic->results(), organisationsTable, 11), qPrintable(page));
        QVERIFY2(!page.contains(QStringLiteral("ИП <b>Иванов</b>")), qPrintable(page));
    }

    // Texts that are not words, quotes, SQL and wildcards only ever reach
    // the statement as bound values: it runs, and nothing is changed.
    void awkwardTextsRunAsBoundValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("findsRomashka");
        QTest::newRow("punctuation only") << QStringLiteral(" « ") << true;
        QTest::newRow("quote") << QStringLiteral("O'Brien") << false;
        QTest::newRow("statement") << QStringLiteral("'; DELETE FROM s_content.dict_users; --") << false;
        QTest::newRow("dollar quote") << QStringLiteral("$$ || pg_sleep(0) || $$") << false;
        QTest::newRow("tsquery syntax") << QStringLiteral("Ромаш:* & !") << true;
    }

    void awkwardTextsRunAsBoundValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, findsRomashka);
        const QString users = value(QStringLiteral("SELECT count(*) FROM s_content.dict_users"));
        const QueryExecutor::QueryResult result = runSearchStatement(text, false);
        QVERIFY2(result.result, qPrintable(result.errorStr + QLatin1Char(' ') + result.errorDetailStr));
        bool romashka = false;
        for (const QVariant &row : result.records) {
            romashka = romashka
                       || (result.getRecordValue(0, row).toULongLong() == organisationsTable
                           && result.getRecordValue(6, row).toULongLong() == 1);
        }
        QCOMPARE(romashka, findsRomashka);
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM s_content.dict_users")), users);
    }

    // Record data is text on the page: a name holding a script and markup
    // is escaped, only the database's highlight marks become <b>.
    void recordDataIsEscapedOnThePage()
    {
        // The text inside the tags is no word for the database, the
        // pattern finds it all the same.
        logic->search(QStringLiteral("alert(1)"), false);
        QVERIFY(itemOf(logic->results(), organisationsTable, 12));
        const QString page = pageOf(logic->search(QStringLiteral("Жирный"), false));
        QVERIFY2(itemOf(logic->results(), organisationsTable, 12), qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &lt;b&gt;<b>Жирный</b>&lt;/b&gt;")),
                 qPrintable(page));
        QVERIFY2(!page.contains(QStringLiteral("<script")), qPrintable(page));
    }

    // A page that cannot be written is a failure told in a box: no address
    // is handed on, so no window shows an old page or none as the result.
    void aPageThatCannotBeWrittenIsReported()
    {
        const QString fileName = QStringLiteral("unwritableResults.html");
        const QString path = systemUtils->generateTmpPath(fileName, true);
        QVERIFY(QDir().mkpath(path)); // a directory where the page should go
        const auto removeDir = qScopeGuard([path] { QDir(path).removeRecursively(); });
        QStringList boxes;
        const QMetaObject::Connection watch =
            connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
                    [&boxes](QString text, QString, QString, QString, int, int) { boxes << text; },
                    Qt::DirectConnection);
        systemUtils->setShowErrorMessages(true);
        const auto unwatch = qScopeGuard([&watch] {
            disconnect(watch);
            systemUtils->setShowErrorMessages(false);
        });
        QCOMPARE(zvsearch::writePage(fileName, QStringLiteral("<html></html>")), QString());
        QCOMPARE(boxes, QStringList{QStringLiteral("Не удалось записать страницу результатов поиска")});
        QDir(path).removeRecursively();
        QVERIFY(zvsearch::writePage(fileName, QStringLiteral("<html></html>")).endsWith(fileName));
        QFile::remove(path);
    }

    // The storekeeper may not read "Пользователи": rows match there, yet
    // the statement never reads that table and the page shows none of it;
    // his other hits stay.
    void storekeeperGetsNoHitsFromATableHeMayNotRead()
    {
        QVERIFY(value(QStringLiteral("SELECT count(*) FROM s_content.dict_users WHERE name ILIKE '%иван%'")).toInt() > 0);
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        QVERIFY(!FullTextFindProcedureBusinessLogic::searchStatement(QStringLiteral("иван"), false)
                     .contains(QStringLiteral("dict_users")));
        const QString page = pageOf(logic->search(QStringLiteral("иван"), false));
        QVERIFY(!tableOf(logic->results(), usersTable));
        QVERIFY2(!page.contains(QStringLiteral("Иванов Пётр</a>")), qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("ИП Иванов Пётр Сергеевич")), qPrintable(page));
    }

    // History mode searches the change history: a name changed away is
    // found there under its record, and no longer in the current data.
    void historyModeFindsAnOldValue()
    {
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_organizations SET name = 'АО «Незабудка»' WHERE id = 2")));
        QVERIFY(value(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations WHERE name LIKE '%Василёк%'"))
                == QStringLiteral("0"));
        logic->search(QStringLiteral("Василёк"), false);
        QVERIFY(!itemOf(logic->results(), organisationsTable, 2));
        const QString page = pageOf(logic->search(QStringLiteral("Василёк"), true));
        const zvsearch::SearchResultItem *old = itemOf(logic->results(), organisationsTable, 2);
        QVERIFY2(old, qPrintable(page));
        QVERIFY2(old->positions.first().highlightedText.contains(marked(QStringLiteral("Василёк"))),
                 qPrintable(old->positions.first().highlightedText));
        QVERIFY2(page.contains(QStringLiteral("<b>Василёк</b>")), qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("Незабудка")), qPrintable(page));
    }

    // A column that is not text, flagged for the search, is read as text:
    // the statement runs and finds the value.
    void nonTextColumnsAreReadAsText()
    {
        FieldInfo goods = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("dict_table"), goodsTable),
                                                  ObjectInfo(), true);
        QStringList parts;
        for (FieldInfo column : goods.childFields) {
            if (column.fieldMetaAlias != QStringLiteral("Цена"))
                continue;
            column.forTextSearch = true;
            QVERIFY(zvsearch::isSearchable(column));
            parts << zvsearch::contentPart(goodsTable, column, true);
        }
        QCOMPARE(parts.size(), 1);
        const QueryExecutor::QueryResult result = queryExecutor->execQuery(
            zvsearch::joinSearchParts(parts, true), QueryExecutor::QueryParams(1, 10), true,
            FullTextFindProcedureBusinessLogic::searchBinds(QStringLiteral("450")), QueryBindValueList(), false, false,
            DBUtils::defaultConnectionName);
        QVERIFY2(result.result, qPrintable(result.errorDetailStr));
        QCOMPARE(result.records.size(), 1);
        QCOMPARE(result.getRecordValue(6, result.records.first()).toULongLong(), quint64(3));
    }

    // A user's password digest and salt are searched by nobody, even when
    // a project flags them for the search (a hit would show the digest);
    // the user's other columns so flagged are searched.
    void aUsersDigestAndSaltAreNeverSearched()
    {
        const FieldInfo users = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("dict_table"), usersTable),
                                                        ObjectInfo(), true);
        QStringList searched;
        for (FieldInfo column : users.childFields) {
            column.forTextSearch = true;
            if (zvsearch::isSearchable(column))
                searched << column.fieldMetaAlias;
        }
        QVERIFY2(searched.contains(QStringLiteral("Наименование")), qPrintable(searched.join(',')));
        QVERIFY2(!searched.contains(QStringLiteral("Пароль")) && !searched.contains(QStringLiteral("Соль")),
                 qPrintable(searched.join(',')));
    }

    // Rows of one record and field make one position; other fields add
    // positions; the page writes positions by rank, highest first, equal
    // ranks in the order found.
    void rowsAreGroupedAndPositionsSortedByRank()
    {
        QList<SearchResultTable> results;
        SearchResultTable table;
        table.tableId = organisationsTable;
        table.caption = QStringLiteral("Организации");
        zvsearch::SearchResultItem item;
        item.itemId = 1;
        const struct
        {
            const char *comment;
            const char *rank;
        } rows[] = {{"A", "0.1"}, {"B", "0.6"}, {"A", "0.9"}, {"C", "0.6"}, {"D", "0.3"}};
        for (const auto &row : rows)
            zvsearch::mergeRow(results, table, item,
                               {QString::fromLatin1(row.comment), QString::fromLatin1(row.rank), QString::fromLatin1(row.comment)});
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().items.size(), 1);
        QCOMPARE(results.first().items.first().positions.size(), 4);
        const QString page = zvsearch::buildResultPage(
            results, 0, QString(), [](const SearchResultTable &) { return QList<quint64>{1}; },
            [](const QString &, const QString &, quint64) { return QStringList(); });
        QStringList order;
        for (const QString &label : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
            order << QString::number(page.indexOf(QStringLiteral("%1: </span>").arg(label)));
        const int b = order[1].toInt(), c = order[2].toInt(), d = order[3].toInt(), a = order[0].toInt();
        QVERIFY(b < c && c < d && d < a);
        QVERIFY(!page.contains(QStringLiteral("Превышено")));
        // Rows beyond the cap: the page says how many.
        QVERIFY(zvsearch::buildResultPage(results, 5, QString(), [](const SearchResultTable &) { return QList<quint64>(); },
                                          [](const QString &, const QString &, quint64) { return QStringList(); })
                    .contains(QStringLiteral("не отображено как минимум <b>5</b>")));
    }

    // The page counts only the rows beyond the display cap: rows merged into
    // one position, and rows of records the user may not read, are not
    // reported as "not shown" (the count would tell of hidden records).
    void overflowCountsOnlyRowsBeyondTheCap()
    {
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_organizations (id, name, inn) "
            "SELECT 1000 + n, 'Поставщик ' || n, '88' || lpad(n::text, 8, '0') FROM generate_series(1, 130) n")));
        logic->search(QStringLiteral("Поставщик"), false);
        QCOMPARE(logic->lastFoundCount(), 130);
        const QString page = pageOf(logic->search(QStringLiteral("Поставщик"), false));
        QVERIFY2(page.contains(QStringLiteral("не отображено как минимум <b>30</b>")), qPrintable(page.right(300)));
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QString hidden = pageOf(logic->search(QStringLiteral("Иванов"), false));
        QVERIFY2(!hidden.contains(QStringLiteral("Превышено")), qPrintable(hidden));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE name LIKE 'Поставщик %'")));
    }

    // The rights filter comes before the cap: the storekeeper reads the
    // orders of one organisation; a search whose native rows are mostly the
    // other organisation's orders still shows all of his, and counts none
    // of the others as "not shown".
    void hitsTheUserMayNotReadNeitherPushOutNorCount()
    {
        // The order number takes part in the search (the demo's own flag).
        QCOMPARE(value(QStringLiteral("SELECT for_text_search FROM s_content_meta.t_table_field WHERE id = 2051")),
                 QStringLiteral("t"));
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
            "SELECT 100 + n, 'Партия-' || n, DATE '2026-03-01', CASE WHEN n % 100 = 7 THEN 1 ELSE 2 END, false "
            "FROM generate_series(1, 300) n")));
        zvtest::reloadMetadata();
        logic->search(QStringLiteral("Партия"), false);
        QCOMPARE(logic->lastFoundCount(), 300);
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QString page = pageOf(logic->search(QStringLiteral("Партия"), false));
        const SearchResultTable *orders = tableOf(logic->results(), ordersTable);
        QVERIFY2(orders, qPrintable(page.right(300)));
        QList<quint64> ids;
        for (const zvsearch::SearchResultItem &item : orders->items)
            ids << item.itemId;
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QList<quint64>{107, 207, 307}));
        // An order is a record of a function table: its links say so.
        QVERIFY2(page.contains(QStringLiteral("href=\"file:///#function_table-1006#function_item-107#off\"")),
                 qPrintable(page.left(2000)));
        QCOMPARE(logic->lastFoundCount(), 3);
        QVERIFY2(!page.contains(QStringLiteral("Превышено")), qPrintable(page.right(300)));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE id > 100")));
    }

    // The rights come before the statement's row cap too: 1,500 orders he
    // may not read match the text, and the one he may read (the last by
    // every order the statement could take) is still found.
    void theRightsComeBeforeTheRowCap()
    {
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
            "SELECT 1000 + n, 'Скрытый-' || lpad(n::text, 4, '0'), DATE '2026-03-01', 2, false "
            "FROM generate_series(1, 1500) n;"
            "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
            "VALUES (9999, 'Скрытый-ЯЯЯ', DATE '2026-03-01', 1, false)")));
        zvtest::reloadMetadata();
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QString page = pageOf(logic->search(QStringLiteral("Скрытый"), false));
        const SearchResultTable *orders = tableOf(logic->results(), ordersTable);
        QVERIFY2(orders, qPrintable(page.right(300)));
        QCOMPARE(orders->items.size(), 1);
        QCOMPARE(orders->items.first().itemId, quint64(9999));
        QCOMPARE(logic->lastFoundCount(), 1);
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE id >= 1000")));
    }

    // "%" and "_" of the text are characters to find, not wildcards: only
    // the names that hold them are hits.
    void wildcardsOfTheTextAreSearchedAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("percent") << QStringLiteral("%");
        QTest::newRow("underscore") << QStringLiteral("_");
        QTest::newRow("backslash") << QStringLiteral("\\");
    }

    void wildcardsOfTheTextAreSearchedAsTyped()
    {
        QFETCH(QString, text);
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_organizations (id, name, inn) VALUES "
                                           "(13, 'Скидка 50% по коду_А\\Б', '7701000013')")));
        const QueryExecutor::QueryResult result = runSearchStatement(text, false);
        QVERIFY2(result.result, qPrintable(result.errorDetailStr));
        QStringList hits;
        for (const QVariant &row : result.records)
            hits << result.getRecordValue(8, row).toString();
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE id = 13")));
        QCOMPARE(hits, QStringList{QStringLiteral("Скидка 50% по коду_А\\Б")});
    }

    void linksAreParsed_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("parsed");
        QTest::newRow("table at record") << QStringLiteral("file:///#dict_table-12#dict_item-345#on")
                                         << QStringLiteral("dict_table 12 dict_item 345 on plain");
        QTest::newRow("reference request") << QStringLiteral("file:///****#dict_table-1002#dict_item-1#off")
                                           << QStringLiteral("dict_table 1002 dict_item 1 off references");
        QTest::newRow("not a number") << QStringLiteral("file:///#dict_table-x#dict_item-#")
                                      << QStringLiteral("dict_table 0 dict_item 0  plain");
        QTest::newRow("no parts") << QStringLiteral("file:///") << QStringLiteral(" 0  0  plain");
    }

    void linksAreParsed()
    {
        QFETCH(QString, url);
        QFETCH(QString, parsed);
        const zvsearch::SearchLink link = zvsearch::parseLink(url);
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(link.tablePurpose)
                     .arg(link.tableId)
                     .arg(link.itemPurpose)
                     .arg(link.itemId)
                     .arg(link.mode, link.referenceRequest ? QStringLiteral("references") : QStringLiteral("plain")),
                 parsed);
    }

    // The records referring to an organisation: its orders (a link field),
    // its delivery (a member of a complex field); to goods also the order
    // lines, reported under their order with the part table's caption.
    void referringRecordsAreFound()
    {
        int total = 0;
        QList<zvsearch::FoundLink> links =
            zvsearch::findReferringRecords(ObjectInfo(QStringLiteral("dict_table"), organisationsTable), 1, &total);
        QStringList found;
        for (const zvsearch::FoundLink &link : links)
            found << QStringLiteral("%1/%2/%3/%4").arg(link.tableCaption, link.itemCaption, link.fieldComment,
                                                      link.partTableCaption);
        found.sort();
        QCOMPARE(total, links.size());
        QVERIFY2(found.contains(QStringLiteral("Заказы покупателей/З-0001/Организация/")), qPrintable(found.join(';')));
        bool delivery = false;
        for (const QString &entry : found)
            delivery = delivery || entry.contains(QStringLiteral("П-0001"));
        QVERIFY2(delivery, qPrintable(found.join(';')));

        links = zvsearch::findReferringRecords(ObjectInfo(QStringLiteral("dict_table"), goodsTable), 2, &total);
        bool line = false;
        for (const zvsearch::FoundLink &link : links)
            line = line || (link.isPartTable && link.tableId == ordersTable && link.itemId == 1
                            && link.partTableCaption == QStringLiteral("Строки заказа"));
        QVERIFY(line);
    }

    // A link field a functional feature keeps from the user (the orders'
    // "Организация") refers through nothing he may see: its orders are no
    // references of the organisation, the delivery still is.
    void aLinkAFeatureKeepsFromTheUserIsNoReference()
    {
        const QString error = changeFeatures("INSERT INTO s_meta.t_functional_feature_structure (module_id, "
                                       "functional_feature_id, table_field_id, view_order) VALUES (2, 5411, 2053, 9)");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        auto restore = qScopeGuard(
            [this] { changeFeatures("DELETE FROM s_meta.t_functional_feature_structure WHERE table_field_id = 2053"); });
        int total = 0;
        const QList<zvsearch::FoundLink> links =
            zvsearch::findReferringRecords(ObjectInfo(QStringLiteral("dict_table"), organisationsTable), 1, &total);
        QStringList found;
        for (const zvsearch::FoundLink &link : links)
            found << QStringLiteral("%1/%2/%3").arg(link.tableCaption, link.itemCaption, link.fieldComment);
        QVERIFY2(!found.contains(QStringLiteral("Заказы покупателей/З-0001/Организация")), qPrintable(found.join(';')));
        QVERIFY2(!found.filter(QStringLiteral("П-0001")).isEmpty(), qPrintable(found.join(';')));
    }

    // A record's own part rows link to it through their owner column: they
    // are part of the record, not references to it, whatever alias that
    // column has. The order's lines stay out with the owner renamed, its
    // stock rows are still found.
    void ownPartRowsAreNoReferencesWhateverTheOwnerAlias()
    {
        const QString ownerField = value(QStringLiteral(
            "SELECT f.id FROM s_content_meta.t_table_field f JOIN s_content_meta.t_table t ON t.id = f.table_id "
            "WHERE t.name_full = 'Строки заказа' AND f.name_short = 'link'"));
        QVERIFY(!ownerField.isEmpty());
        QVERIFY(m_db.runSql(
            QStringLiteral("UPDATE s_content_meta.t_table_field SET alias = 'Владелец' WHERE id = %1").arg(ownerField)));
        zvtest::reloadMetadata();
        const auto cleanUp = qScopeGuard([this, ownerField] {
            m_db.runSql(
                QStringLiteral("UPDATE s_content_meta.t_table_field SET alias = 'Ссылка' WHERE id = %1").arg(ownerField));
            zvtest::reloadMetadata();
        });
        int total = 0;
        QStringList found;
        for (const zvsearch::FoundLink &link :
             zvsearch::findReferringRecords(ObjectInfo(QStringLiteral("dict_table"), ordersTable), 1, &total))
            found << QStringLiteral("%1 %2 %3").arg(link.tablePurpose).arg(link.tableId).arg(link.partTableCaption);
        found.removeDuplicates();
        QCOMPARE(found, QStringList{QStringLiteral("register_table 1008 ")});
    }

    // Each referring record carries its own table's purpose and that of its
    // records: a function table's orders, a register's rows, a dictionary's
    // deliveries, a part table's lines under their function-table order.
    void referringRecordsCarryTheirTablesPurposes_data()
    {
        QTest::addColumn<quint64>("table");
        QTest::addColumn<quint64>("record");
        QTest::addColumn<QString>("expected");
        QTest::newRow("orders of an organisation")
            << organisationsTable << quint64(1) << QStringLiteral("function_table 1006 function_item 1 direct");
        QTest::newRow("deliveries of an organisation")
            << organisationsTable << quint64(1) << QStringLiteral("dict_table 1091 dict_item 1 direct");
        QTest::newRow("stock rows of an order")
            << ordersTable << quint64(1) << QStringLiteral("register_table 1008 register_item %1 direct");
        QTest::newRow("order lines of goods")
            << goodsTable << quint64(2) << QStringLiteral("function_table 1006 function_item 1 part");
    }

    void referringRecordsCarryTheirTablesPurposes()
    {
        QFETCH(quint64, table);
        QFETCH(quint64, record);
        QFETCH(QString, expected);
        if (expected.contains(QStringLiteral("%1")))
            expected = expected.arg(value(QStringLiteral("SELECT min(id) FROM s_content.reg_stock WHERE registrar = 1")));
        int total = 0;
        QStringList found;
        for (const zvsearch::FoundLink &link :
             zvsearch::findReferringRecords(ObjectInfo(QStringLiteral("dict_table"), table), record, &total))
            found << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(link.tablePurpose)
                         .arg(link.tableId)
                         .arg(link.itemPurpose)
                         .arg(link.itemId)
                         .arg(link.isPartTable ? QStringLiteral("part") : QStringLiteral("direct"));
        QVERIFY2(found.contains(expected), qPrintable(found.join(QStringLiteral("; "))));
    }

    // A table kept only for virtual part tables ("forvirtualonly") is not
    // searched as a table of its own: its rows are found through the
    // virtual part table that shows them, reported under their owner with
    // the virtual part table's caption. Cancelling the search in the wait
    // dialog, while the statement is built or while rows are gathered,
    // gives no links (and the references finder writes no page).
    void virtualPartRowsAndCancel_data()
    {
        QTest::addColumn<QString>("ownerColumn");
        QTest::newRow("own column") << QStringLiteral("order_ref");
        // The column named like a part table's owner link: still walked.
        QTest::newRow("column link") << QStringLiteral("link");
    }

    void virtualPartRowsAndCancel()
    {
        QFETCH(QString, ownerColumn);
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "INSERT INTO s_content_meta.t_table (id, module_id, table_type_id, alias, name_short, "
                                 "name_full, name_entity, purpose, view_order) VALUES "
                                 "(1950, 2, 1, 'ЗаметкиЗаказов', 'dict_order_notes', 'Заметки заказов', "
                                 "'dict_order_notes', 'forvirtualonly', 95), "
                                 "(1951, 2, 5, 'Заметки', 'virtual_order_notes', 'Заметки к заказу', "
                                 "'virtual_order_notes', '', 96);"
                                 "INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, "
                                 "field_type_id, alias, name_short, name_full, view_field, necessary_field, "
                                 "unique_field, for_text_search, purpose, view_order, delete_action) VALUES "
                                 "(2951, 2, 1950, 11, 1, 'Наименование', 'name', 'Наименование', true, false, false, "
                                 "false, '', 1, ''), "
                                 "(2952, 2, 1950, 1106, 1, 'Заказ', '%1', 'Заказ', false, false, false, false, "
                                 "'', 2, ''), "
                                 "(2953, 2, 1950, 1103, 1, 'Номенклатура', 'goods', 'Товар заметки', false, false, "
                                 "false, false, '', 3, ''), "
                                 "(2954, 2, 1951, 1106, 3, 'Ссылка', 'link', 'Заказ', false, false, false, false, '', "
                                 "0, '');"
                                 "UPDATE s_content_meta.t_table SET link_field_id = 2952 WHERE id = 1951;"
                                 "CREATE TABLE s_content.dict_order_notes (id bigserial PRIMARY KEY, uuid text NOT NULL "
                                 "DEFAULT gen_random_uuid()::text, name text, %1 bigint, goods bigint);"
                                 "INSERT INTO s_content.dict_order_notes (id, name, %1, goods) VALUES "
                                 "(1, 'Хрупкое', 2, 3);")
                                 .arg(ownerColumn),
                             &error),
                 qPrintable(error));
        zvtest::reloadMetadata();
        const auto cleanUp = qScopeGuard([this] {
            QString failure;
            const bool cleaned = m_db.runSql(
                QStringLiteral("UPDATE s_content_meta.t_table SET link_field_id = NULL WHERE id = 1951;"
                               "DELETE FROM s_content_meta.t_table_field WHERE id BETWEEN 2951 AND 2954;"
                               "DELETE FROM s_content_meta.t_table WHERE id IN (1950, 1951);"
                               "DROP TABLE IF EXISTS s_content.dict_order_notes;"),
                &failure);
            if (!cleaned)
                qWarning().noquote() << "virtual part fixture left behind:" << failure;
            zvtest::reloadMetadata();
        });
        const ObjectInfo goods(QStringLiteral("dict_table"), goodsTable);
        int total = 0;
        QStringList found;
        for (const zvsearch::FoundLink &link : zvsearch::findReferringRecords(goods, 3, &total))
            found << QStringLiteral("%1 %2 %3 %4 %5/%6")
                         .arg(link.tablePurpose)
                         .arg(link.tableId)
                         .arg(link.itemPurpose)
                         .arg(link.itemId)
                         .arg(link.isPartTable ? link.partTableCaption : QStringLiteral("direct"), link.fieldComment);
        QVERIFY2(found.contains(QStringLiteral("function_table 1006 function_item 2 Заметки к заказу/Товар заметки")),
                 qPrintable(found.join(QStringLiteral("; "))));
        for (const QString &entry : found)
            QVERIFY2(!entry.contains(QStringLiteral(" 1950 ")), qPrintable(entry));

        // Count the progress steps of a whole search, then cancel at the
        // first one (building the statement) and at the last (gathering).
        int steps = 0;
        zvsearch::SearchProgress counting;
        counting.step = [&steps](qint64) { return ++steps, true; };
        const int expectedRows = zvsearch::findReferringRecords(goods, 3, &total, counting).size();
        QVERIFY(expectedRows > 0);
        for (int cancelAt : {1, steps}) {
            int step = 0;
            zvsearch::SearchProgress cancelling;
            cancelling.step = [&step, cancelAt](qint64) { return ++step < cancelAt; };
            bool cancelled = false;
            QVERIFY(zvsearch::findReferringRecords(goods, 3, &total, cancelling, &cancelled).isEmpty());
            QVERIFY2(cancelled, qPrintable(QString::number(cancelAt)));
            QCOMPARE(total, 0);
        }
#ifdef ZV_HAVE_REFERENCES_FINDER
        ReferencesFinderProcedureBusinessLogic finder{ObjectInfo(QStringLiteral("procedure")), ObjectInfo()};
        finder.setRecord(ObjectInfo(QStringLiteral("dict_item"), 3), goods);
        const QString url = finder.findReferences(zvsearch::SearchProgress());
        QVERIFY2(pageOf(url).contains(QStringLiteral("Заметки к заказу")), qPrintable(pageOf(url)));
        QVERIFY(QFile::remove(QUrl(url).toLocalFile()));
        zvsearch::SearchProgress cancelNow;
        cancelNow.step = [](qint64) { return false; };
        QVERIFY(finder.findReferences(cancelNow).isEmpty());
        QVERIFY(!QFile::exists(QUrl(url).toLocalFile()));
#endif
    }

    // The search runs in the wait dialog: a step per table while the
    // statement is built, a step per grouped row. A cancel at either
    // writes no page (the window keeps the one it shows; the groups
    // gathered so far stay), and so does a search with nothing to search:
    // the history kept to a table that keeps no history. A cancelled
    // request for a hit's references attaches nothing.
    void cancelAndNothingToSearchKeepThePageShown()
    {
        int steps = 0;
        QStringList texts;
        zvsearch::SearchProgress counting;
        counting.setup = [&texts](const QString &text, qint64) { texts << text; };
        counting.step = [&steps](qint64) { return ++steps, true; };
        const QString url = logic->search(QStringLiteral("иван"), false, counting);
        QVERIFY(!url.isEmpty());
        QCOMPARE(texts, (QStringList{QStringLiteral("Формирование запроса для поиска"),
                                     QStringLiteral("Выполнение запроса поиска"),
                                     QStringLiteral("Отображение результатов поиска")}));
        int grouped = 0;
        for (const SearchResultTable &table : logic->results()) {
            for (const zvsearch::SearchResultItem &item : table.items)
                grouped += item.positions.size();
        }
        QVERIFY(grouped > 1);
        QVERIFY(steps > grouped);

        const QString path = QUrl(url).toLocalFile();
        const auto keptPage = [&path]() {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
        };
        for (int cancelAt : {1, steps}) {
            QVERIFY(systemUtils->writeDataToFile(path, QByteArray("shown before"), true));
            int step = 0;
            zvsearch::SearchProgress cancelling;
            cancelling.step = [&step, cancelAt](qint64) { return ++step < cancelAt; };
            QVERIFY2(logic->search(QStringLiteral("иван"), false, cancelling).isEmpty(),
                     qPrintable(QString::number(cancelAt)));
            QCOMPARE(keptPage(), QByteArray("shown before"));
            QCOMPARE(logic->results().isEmpty(), cancelAt == 1);
        }

        const QString keptHistory = value(
            QStringLiteral("SELECT write_history FROM s_content_meta.t_table WHERE id = %1").arg(usersTable));
        QVERIFY(m_db.runSql(
            QStringLiteral("UPDATE s_content_meta.t_table SET write_history = false WHERE id = %1").arg(usersTable)));
        zvtest::reloadMetadata();
        const auto historyBack = qScopeGuard([this, keptHistory] {
            m_db.runSql(QStringLiteral("UPDATE s_content_meta.t_table SET write_history = %1 WHERE id = %2")
                            .arg(keptHistory == QLatin1String("t") || keptHistory == QLatin1String("true")
                                     ? QStringLiteral("true")
                                     : QStringLiteral("false"))
                            .arg(usersTable));
            zvtest::reloadMetadata();
            logic->setSearchScope(0);
        });
        logic->setSearchScope(usersTable);
        QVERIFY(logic->search(QStringLiteral("иван"), true, zvsearch::SearchProgress()).isEmpty());
        QCOMPARE(keptPage(), QByteArray("shown before"));

        logic->setSearchScope(0);
        QVERIFY(!logic->search(QStringLiteral("Ромашка"), false, zvsearch::SearchProgress()).isEmpty());
        QVERIFY(!logic->results().isEmpty());
        const SearchResultTable &hit = logic->results().first();
        QVERIFY(systemUtils->writeDataToFile(path, QByteArray("shown before"), true));
        zvsearch::SearchProgress cancelNow;
        cancelNow.step = [](qint64) { return false; };
        QVERIFY(logic->showReferences(hit.tableId, hit.items.first().itemId, cancelNow).isEmpty());
        QCOMPARE(keptPage(), QByteArray("shown before"));
        QVERIFY(!logic->results().first().items.first().referencesShown);
    }

    // The search button opens the wait dialog (cancellable, not holding
    // the screen) and closes it on every way out, the dialog's mode put
    // back first: a result, no hits, a cancel, a query that fails; an
    // empty request opens none. Only a result or no hits give a page.
    void searchButtonClosesItsWaitDialog_data()
    {
        QTest::addColumn<QVariant>("request");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("breakQuery");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("page");
        const QStringList wholeRun{QStringLiteral("show 1 0"), QStringLiteral("mode"), QStringLiteral("hide '' 1")};
        const auto request = [](const char *text) {
            return QVariant(QVariantMap{{QStringLiteral("searchText"), QString::fromUtf8(text)}});
        };
        QTest::newRow("a result") << request("Ромашка") << false << false << wholeRun << true;
        QTest::newRow("no hits") << request("Щъщъщъ") << false << false << wholeRun << true;
        QTest::newRow("cancelled") << request("Ромашка") << true << false << wholeRun << false;
        QTest::newRow("the query fails") << request("Ромашка") << false << true << wholeRun << true;
        QTest::newRow("an empty request") << QVariant(QVariantMap()) << false << false << QStringList() << false;
    }

    void searchButtonClosesItsWaitDialog()
    {
        QFETCH(QVariant, request);
        QFETCH(bool, cancel);
        QFETCH(bool, breakQuery);
        QFETCH(QStringList, calls);
        QFETCH(bool, page);
        QStringList seen;
        QObject watching;
        connect(systemUtils, &SystemUtils::showWaitDialogInGui, &watching,
                [&seen](int, bool canCancel, bool exclusive, QString *) {
                    seen << QStringLiteral("show %1 %2").arg(canCancel).arg(exclusive);
                },
                Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::setWaitDialogModeInGui, &watching,
                [&seen](const QString &, const QVariant &) { seen << QStringLiteral("mode"); }, Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::hideWaitDialogInGui, &watching,
                [&seen](const QString &id, bool autoDelete) {
                    seen << QStringLiteral("hide '%1' %2").arg(id).arg(autoDelete);
                },
                Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, &watching,
                [cancel](qlonglong, bool *isRunning, bool) {
                    if (cancel && isRunning)
                        *isRunning = false;
                },
                Qt::DirectConnection);
        // A column the statement reads is gone from the table: the
        // database refuses the search.
        if (breakQuery)
            QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_content.dict_organizations RENAME COLUMN name TO name_gone")));
        const auto queryBack = qScopeGuard([this, breakQuery] {
            if (breakQuery)
                m_db.runSql(QStringLiteral("ALTER TABLE s_content.dict_organizations RENAME COLUMN name_gone TO name"));
        });
        QStringList pages;
        const auto shown = connect(logic, &FullTextFindProcedureBusinessLogic::showHtml, this,
                                   [&pages](const QString &url) { pages << url; });
        logic->onSearchButtonClicked(1, request);
        disconnect(shown);
        QCOMPARE(seen, calls);
        QCOMPARE(pages.size(), page ? 1 : 0);
        // Only the search that ran gathered hits (the failed one, of the
        // same text, none).
        QCOMPARE(!logic->results().isEmpty(), QTest::currentDataTag() == QByteArray("a result"));
    }

    // On the references page the records the user may not read are one
    // line of their table, without a link and without a caption ("Нет
    // доступа"), and finding them shows no error box; readable ones link to
    // the table at the record and to the record. Nothing refers: the page
    // says so.
    void referencesPageFollowsTheRights()
    {
        QStringList boxes;
        const QMetaObject::Connection watch =
            connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
                    [&boxes](QString text, QString, QString, QString, int, int) { boxes << text; },
                    Qt::DirectConnection);
        systemUtils->setShowErrorMessages(true);
        const auto unwatch = qScopeGuard([&watch] {
            disconnect(watch);
            systemUtils->setShowErrorMessages(false);
        });
        // An author record of the registry, which he may not read at all,
        // names organisation 2 as its employer.
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_ois_authors (id, employer) VALUES (901, 2)"),
                             &error),
                 qPrintable(error));
        const auto removeAuthor = qScopeGuard(
            [this] { m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_ois_authors WHERE id = 901")); });
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        int total = 0;
        const QList<zvsearch::FoundLink> links =
            zvsearch::findReferringRecords(ObjectInfo(QStringLiteral("dict_table"), organisationsTable), 2, &total);
        QVERIFY(!links.isEmpty());
        for (const zvsearch::FoundLink &link : links) {
            // What he may not read gives him no caption either.
            if (!securityHelper->isAccessCurrentUser(ObjectInfo(link.tablePurpose, link.tableId),
                                                     QStringLiteral("SELECT")))
                QVERIFY2(link.itemCaption.isEmpty(), qPrintable(link.tableAlias + QLatin1Char(' ') + link.itemCaption));
        }
        const QString page = zvsearch::buildLinksPage(links, total, QString(), zvsearch::checkRecordAccess);
        QVERIFY2(page.contains(QStringLiteral(": Нет доступа<br>")), qPrintable(page));
        QVERIFY2(!page.contains(QStringLiteral("dict_item-2#off")), qPrintable(page));
#ifdef ZV_HAVE_REFERENCES_FINDER
        ReferencesFinderProcedureBusinessLogic finder{ObjectInfo(QStringLiteral("procedure")), ObjectInfo()};
        finder.setRecord(ObjectInfo(QStringLiteral("dict_item"), 2),
                         ObjectInfo(QStringLiteral("dict_table"), organisationsTable));
        const QString url = finder.findReferences(zvsearch::SearchProgress());
        QVERIFY2(pageOf(url).contains(QStringLiteral(": Нет доступа<br>")), qPrintable(pageOf(url)));
        QFile::remove(QUrl(url).toLocalFile());
#endif
        QCOMPARE(boxes, QStringList());
        logIn(adminId, QStringLiteral("admin"));
        const QString adminPage = zvsearch::buildLinksPage(
            zvsearch::findReferringRecords(ObjectInfo(QStringLiteral("dict_table"), organisationsTable), 2, &total),
            total, QString(), zvsearch::checkRecordAccess);
        // An order is a record of a function table: its links open it under
        // the function table's logic and form.
        QVERIFY2(adminPage.contains(QStringLiteral("href=\"file:///#function_table-1006#function_item-2#on\"")),
                 qPrintable(adminPage));
        QVERIFY2(adminPage.contains(QStringLiteral("href=\"file:///#function_table-1006#function_item-2#off\"")),
                 qPrintable(adminPage));
        const QString none = zvsearch::buildLinksPage(
            zvsearch::findReferringRecords(ObjectInfo(QStringLiteral("dict_table"), usersTable), 6400, &total), total,
            QString(), zvsearch::checkRecordAccess);
        QVERIFY2(none.contains(QStringLiteral("Ссылки на данный объект не найдены")), qPrintable(none));
    }

    // The rows of records past his filters are neither listed nor counted:
    // goods referred to by the lines of 120 orders he reads (organisation 1)
    // and of 150 he may not read (organisation 2); an organisation referred
    // to by orders he may not read and by authors of the registry, a table
    // he may not read at all. Each such table is one "Нет доступа" line
    // without a number; the overflow counts the rows he may read beyond
    // the 100 listed, on the finder's page as in the search's references.
    void referenceCountsFollowTheRights()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "INSERT INTO s_content.dict_goods (id, name, parent, price, is_group) VALUES "
                                 "(60, 'Сахар-рафинад', 1, 80, false);"
                                 "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
                                 "SELECT n, 'С-' || n, DATE '2026-03-01', CASE WHEN n < 300 THEN 1 ELSE 2 END, false "
                                 "FROM generate_series(101, 220) n UNION ALL "
                                 "SELECT n, 'С-' || n, DATE '2026-03-01', 2, false FROM generate_series(301, 450) n;"
                                 "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) "
                                 "SELECT id, 1, 60, 1, 80 FROM s_content.func_orders WHERE id > 100;"
                                 "INSERT INTO s_content.dict_ois_authors (id, employer) VALUES "
                                 "(911, 2), (912, 2), (913, 2);"),
                             &error),
                 qPrintable(error));
        const auto cleanUp = qScopeGuard([this] {
            m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_ois_authors WHERE id BETWEEN 911 AND 913;"
                                       "DELETE FROM s_content.part_order_lines WHERE link > 100;"
                                       "DELETE FROM s_content.func_orders WHERE id > 100;"
                                       "DELETE FROM s_content.dict_goods WHERE id = 60;"));
            logIn(adminId, QStringLiteral("admin"));
        });
        const ObjectInfo goods(QStringLiteral("dict_table"), goodsTable);
        const ObjectInfo organisations(QStringLiteral("dict_table"), organisationsTable);
        const auto pageFor = [](const ObjectInfo &table, quint64 record, int *total, int *listed) {
            const QList<zvsearch::FoundLink> links = zvsearch::findReferringRecords(table, record, total);
            *listed = int(std::count_if(links.begin(), links.end(),
                                        [](const zvsearch::FoundLink &link) { return !link.noAccess; }));
            return zvsearch::buildLinksPage(links, *total, QString(), zvsearch::checkRecordAccess);
        };
        const auto overflow = [](int notShown) {
            return QStringLiteral("не отображено как минимум <b>%1</b> результатов").arg(notShown);
        };
        const QString noAccess = QStringLiteral(": Нет доступа<br>");
        int total = 0;
        int listed = 0;

        logIn(storekeeperId, QStringLiteral("storekeeper"));
        QString page = pageFor(goods, 60, &total, &listed);
        QCOMPARE(total, 120);
        QCOMPARE(listed, 100);
        QVERIFY2(page.contains(overflow(20)), qPrintable(page.right(400)));
        QCOMPARE(page.count(noAccess), 1);
        QVERIFY2(page.contains(QStringLiteral("Объект: Справочник.Заказы покупателей: Нет доступа<br>")),
                 qPrintable(page.right(400)));
        for (int order : {301, 375, 450})
            QVERIFY2(!page.contains(QStringLiteral("function_item-%1#").arg(order)), qPrintable(QString::number(order)));

        // Nothing he reads refers to organisation 2 but its delivery: two
        // lines, whatever the number of orders and authors behind them.
        page = pageFor(organisations, 2, &total, &listed);
        QCOMPARE(total, listed);
        QVERIFY2(!page.contains(QStringLiteral("Превышено")), qPrintable(page));
        QCOMPARE(page.count(noAccess), 2);
        QVERIFY2(!page.contains(QStringLiteral("function_item-")), qPrintable(page));
        QVERIFY2(!page.contains(QStringLiteral("dict_item-91")), qPrintable(page));
#ifdef ZV_HAVE_REFERENCES_FINDER
        ReferencesFinderProcedureBusinessLogic finder{ObjectInfo(QStringLiteral("procedure")), ObjectInfo()};
        finder.setRecord(ObjectInfo(QStringLiteral("dict_item"), 60), goods);
        const QString url = finder.findReferences(zvsearch::SearchProgress());
        QVERIFY2(pageOf(url).contains(overflow(20)), qPrintable(pageOf(url).right(400)));
        QCOMPARE(pageOf(url).count(noAccess), 1);
        QFile::remove(QUrl(url).toLocalFile());
#endif
        // The search's references of a hit: his rows, counted alike, and
        // nothing said of the others.
        logic->search(QStringLiteral("Сахар-рафинад"), false);
        QVERIFY(itemOf(logic->results(), goodsTable, 60));
        page = pageOf(logic->showReferences(goodsTable, 60));
        QCOMPARE(itemOf(logic->results(), goodsTable, 60)->referenceCount, 120);
        QVERIFY2(page.contains(overflow(20)), qPrintable(page.right(400)));
        QVERIFY2(!page.contains(QStringLiteral("С-301 ")), qPrintable(page.right(400)));

        // The administrator reads them all.
        logIn(adminId, QStringLiteral("admin"));
        page = pageFor(goods, 60, &total, &listed);
        QCOMPARE(total, 270);
        QVERIFY2(page.contains(overflow(170)), qPrintable(page.right(400)));
        QVERIFY2(!page.contains(noAccess), qPrintable(page.right(400)));
        page = pageFor(organisations, 2, &total, &listed);
        QVERIFY(total >= 151 + 3);
        QVERIFY2(!page.contains(noAccess), qPrintable(page.right(400)));
    }

    // "Найти ссылки на объект" on a hit: the record's block lists the
    // records referring to it and no longer offers the request. The wait
    // dialog says what is being gathered: the hit's references, where the
    // references finder (the same search) shows its results.
    void referenceRequestOnAHit()
    {
        logic->search(QStringLiteral("Ромашка"), false);
        QVERIFY(itemOf(logic->results(), organisationsTable, 1));
        QStringList texts;
        zvsearch::SearchProgress recording;
        recording.setup = [&texts](const QString &text, qint64) { texts << text; };
        const QString page = pageOf(logic->showReferences(organisationsTable, 1, recording));
        QVERIFY(!texts.isEmpty());
        QCOMPARE(texts.last(), QStringLiteral("Отображение результатов поиска ссылок"));
        QVERIFY2(!texts.contains(QStringLiteral("Отображение результатов поиска")), qPrintable(texts.join(" | ")));
        texts.clear();
        int total = 0;
        QVERIFY(!zvsearch::findReferringRecords(ObjectInfo(QStringLiteral("dict_table"), organisationsTable), 1, &total,
                                                recording)
                     .isEmpty());
        QCOMPARE(texts.value(texts.size() - 1), QStringLiteral("Отображение результатов поиска"));
        const zvsearch::SearchResultItem *item = itemOf(logic->results(), organisationsTable, 1);
        QVERIFY(item->referencesShown);
        QVERIFY(item->references.size() >= 2);
        QVERIFY2(page.contains(QStringLiteral("З-0001 из Заказы покупателей")), qPrintable(page));
        QVERIFY(!page.contains(QStringLiteral("****#dict_table-1002#dict_item-1#")));
    }
};

QTEST_MAIN(DbFullTextSearchTest)
#include "tst_db_fulltextsearch.moc"
