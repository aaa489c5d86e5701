// The query executor against the demo database: meta queries from text to
// rows in every result type, bind values of every kind, replace values,
// failures, kept queries run again with new values, bind values written
// into the text, the simple form, the
// request-map entries, and the database layer's way back to the executor.
#include "metadatatestenv.h"

#include "dbsession.h"
#include "dbutils.h"
#include "log.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "translator.h"

#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using QueryExecutor::QueryParams;
using QueryExecutor::QueryResult;

namespace {
const QString organizations =
    QStringLiteral("SELECT Орг.Наименование AS Имя, Орг.ИНН AS ИНН FROM Организации Орг ORDER BY Орг.Код");
const QString orders = QStringLiteral("SELECT з.Номер AS Номер, з.Организация AS Организация FROM Заказы з");
const QString ромашка = QStringLiteral("ООО «Ромашка»");

QueryBindValue bind(const QString &name, const QVariant &value, int kind = 0)
{
    return QueryBindValue(name, value, QueryBindValue::TypeQueryBind(kind));
}

QStringList column(const QueryResult &result, const QString &name)
{
    QStringList values;
    for (const QVariant &record : result.records)
        values.append(result.getRecordValue(name, record).toString());
    return values;
}
} // namespace

class DbQueryExecutorTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    QueryResult run(const QString &text, const QueryParams &params, const QueryBindValueList &binds = {},
                    const QueryBindValueList &replaces = {})
    {
        return queryExecutor->execQuery(text, params, false, binds, replaces, false, false,
                                        DBUtils::defaultConnectionName);
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvmetadatatest::initGlobals();
        QString error;
        QVERIFY2(zvmetadatatest::openDemoDatabase(m_db, &error), qPrintable(error));
        QVERIFY(objectTranslator);
        QVERIFY(queryExecutor);
        QCOMPARE(queryExecutor->metaObject()->className(), "QueryExecutor::QueryExecutorProxy");
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void everyResultType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("readName");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("withViews");
        const QStringList names{ромашка, QStringLiteral("АО «Василёк»")};
        QTest::newRow("none") << 0 << QStringList() << QString() << QStringList() << false;
        QTest::newRow("by position") << 1 << QStringList{"0", "1"} << QStringLiteral("0") << names << false;
        QTest::newRow("named fields") << 3 << QStringList{"ИНН", "Имя"} << QStringLiteral("Имя") << names << true;
        QTest::newRow("all fields") << 5 << QStringList() << QStringLiteral("Имя") << names << true;
    }

    void everyResultType()
    {
        QFETCH(int, type);
        QFETCH(QStringList, fields);
        QFETCH(QString, readName);
        QFETCH(QStringList, expected);
        QFETCH(bool, withViews);
        const QueryResult result = run(organizations, QueryParams(type, fields));
        QVERIFY2(result.result, qPrintable(result.errorDetailStr));
        QVERIFY(result.queryStr.startsWith(QLatin1String("SELECT")));
        QCOMPARE(result.getFieldMetaAliases(), (QStringList{"ИНН", "Имя"}));
        QCOMPARE(column(result, readName), expected);
        if (type == 5)
            QCOMPARE(result.queryParams.fieldNames, (QStringList{"ИНН", "Имя"}));
        if (!result.isEmpty()) {
            const QVariantMap cell = result.getRecordMap(QVariant()).value(QStringLiteral("0")).toMap();
            QCOMPARE(cell.contains(QStringLiteral("v")), withViews);
        }
    }

    // The compact rows data units read hold the same cells as the map rows,
    // for every result type.
    void compactRowsHoldTheMapRows()
    {
        for (int type = 1; type <= 5; ++type) {
            const QStringList fields = type == 1   ? QStringList{"0", "1", "2"}
                                       : type == 2 ? QStringList{"нет", "field_1"}
                                                   : QStringList{"Номер", "нет", "Организация"};
            QueryParams params(type, fields);
            const QueryResult maps = run(orders, params);
            params.compactRows = true;
            const QueryResult compact = run(orders, params);
            QVERIFY2(maps.result && compact.result, qPrintable(compact.errorDetailStr));
            QVERIFY(!compact.isEmpty());
            QVERIFY(QueryResult::compactRow(compact.records.first()));
            QCOMPARE(compact.mapRecords(), maps.records);
            QCOMPARE(compact.queryParams.fieldNames, maps.queryParams.fieldNames);
            // A field whose view column selects its value's table column
            // again is read once (the rows above are the same either way);
            // the link's view is a column of its own.
            if (type == 3) {
                QCOMPARE(compact.viewIsValue.size(), 3);
                QVERIFY(compact.viewIsValue.at(0));
                QVERIFY(!compact.viewIsValue.at(2));
            }
        }
    }

    // The map rows hold what the columns of the answer give, read by a bare
    // query of the same SQL, for every result type: the rows share the cell
    // of a column that is a number in the text or selects an earlier
    // column's table column again, and take a view that repeats the value's
    // column and a type that is a number without reading them, which must
    // not change a cell (orders: each field's view and type columns, a
    // link's view of its own, names that are no column).
    void mapRowsHoldTheColumnsRead_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("by position") << 1 << QStringList{"0", "1", "2", "3", "4", "5", "9"};
        QTest::newRow("named columns") << 2 << QStringList{"нет", "field_1", "field_0"};
        QTest::newRow("named fields") << 3 << QStringList{"Номер", "нет", "Организация"};
        QTest::newRow("all columns") << 4 << QStringList();
        QTest::newRow("all fields") << 5 << QStringList();
    }

    void mapRowsHoldTheColumnsRead()
    {
        QFETCH(int, type);
        QFETCH(QStringList, fields);
        const QueryResult result = run(orders, QueryParams(type, fields));
        QVERIFY2(result.result, qPrintable(result.errorDetailStr));
        QVERIFY(!result.isEmpty());
        QSqlQuery bare(dbUtils->getDb());
        QVERIFY(bare.exec(result.queryStr));
        const QSqlRecord record = bare.record();
        const auto valueAt = [&bare](int column) { return column < 0 ? QVariant() : bare.value(column); };
        const QStringList &names = result.queryParams.fieldNames;
        QVariantList expected;
        while (bare.next()) {
            QVariantMap row;
            for (int i = 0; i < names.size(); ++i) {
                QVariantMap cell;
                if (type == 3 || type == 5) {
                    const bool known = result.fieldInfos.contains(names.at(i));
                    const FieldInfo field = result.fieldInfos.value(names.at(i));
                    cell.insert(QStringLiteral("vl"), valueAt(known ? record.indexOf(field.valueFieldName()) : -1));
                    cell.insert(QStringLiteral("v"), valueAt(known ? record.indexOf(field.viewFieldName()) : -1));
                    cell.insert(QStringLiteral("t"), valueAt(known ? record.indexOf(field.typeFieldName()) : -1));
                } else {
                    const int column = type == 1 ? (i < record.count() ? i : -1) : record.indexOf(names.at(i));
                    cell.insert(QStringLiteral("vl"), valueAt(column));
                }
                row.insert(QString::number(i), cell);
            }
            expected.append(row);
        }
        QCOMPARE(result.records, expected);
    }

    // Every cell the executor reads is the value the driver gives for it,
    // to its type (a link's qulonglong is no qlonglong, a null keeps its
    // column's type, an empty text is no null one), in the map form, the
    // compact form and through a reader: texts, numbers, dates, flags and
    // links, each row's organization's name repeated from row to row.
    void cellsAreTheDriversValues()
    {
        const QString text = QStringLiteral(
            "SELECT з.Код AS Код, з.Номер AS Номер, з.Дата AS Дата, з.Организация AS Организация, "
            "з.Зафиксирован AS Зафиксирован, о.Наименование AS Имя, о.ИНН AS ИНН "
            "FROM Заказы з LEFT JOIN Организации о ON о.Код = з.Организация ORDER BY з.Код");
        // Two more orders: one of the same organization, one with an empty
        // number and no date or organization.
        m_db.query(QStringLiteral(
            "INSERT INTO s_content.func_orders (id, uuid, number, order_date, organization, committed) VALUES "
            "(900001, 'c5e0f37e-7500-4c1a-9a37-000000900001', 'З-0002', DATE '2026-02-01', 1, false), "
            "(900002, 'c5e0f37e-7500-4c1a-9a37-000000900002', '', NULL, NULL, false)"));
        const auto removed = qScopeGuard([this] {
            m_db.query(QStringLiteral("DELETE FROM s_content.func_orders WHERE id IN (900001, 900002)"));
        });
        const QueryResult maps = run(text, QueryParams(4));
        QVERIFY2(maps.result, qPrintable(maps.errorDetailStr));
        QCOMPARE(maps.size(), 3);
        QueryParams compactParams(4);
        compactParams.compactRows = true;
        const QueryResult compact = run(text, compactParams);
        QVERIFY2(compact.result, qPrintable(compact.errorDetailStr));
        // The reader takes every other row out of the buffer (the next one
        // is read into a new block) and copies the others (the next one is
        // written over the buffer).
        QList<QueryResult::CompactRow> handed;
        const QueryResult read = queryExecutor->execQueryRows(
            [&handed](const QueryResult &, QueryResult::CompactRow &row) {
                if (handed.size() % 2 == 0) {
                    handed.append(std::move(row));
                    row = QueryResult::CompactRow();
                } else {
                    handed.append(row);
                }
            },
            text,
            QueryParams(4), false, {}, {}, false, false, DBUtils::defaultConnectionName);
        QVERIFY2(read.result, qPrintable(read.errorDetailStr));

        QSqlQuery bare(dbUtils->getDb());
        QVERIFY(bare.exec(maps.queryStr));
        const int columns = bare.record().count();
        QCOMPARE(maps.queryParams.fieldNames.size(), columns);
        QSet<int> types;
        int row = 0;
        const auto same = [&](const QVariant &made, const QVariant &expected, const char *form, int column) {
            const QByteArray context = QByteArray(form) + " row " + QByteArray::number(row) + " column "
                                       + QByteArray::number(column) + ": " + made.typeName() + " "
                                       + made.toString().toUtf8() + " against " + expected.typeName() + " "
                                       + expected.toString().toUtf8();
            if (made.userType() != expected.userType() || made.isNull() != expected.isNull() || made != expected
                || made.toString().isNull() != expected.toString().isNull())
                return QString::fromUtf8(context);
            return QString();
        };
        while (bare.next()) {
            QVERIFY(row < maps.size() && row < compact.size() && row < handed.size());
            const QVariantMap mapRow = maps.records.at(row).toMap();
            const QueryResult::CompactRow *compactRow = QueryResult::compactRow(compact.records.at(row));
            QVERIFY(compactRow);
            for (int column = 0; column < columns; ++column) {
                const QVariant expected = bare.value(column);
                types.insert(expected.userType());
                const QVariant fromMap =
                    mapRow.value(QString::number(column)).toMap().value(QStringLiteral("vl"));
                QString failure = same(fromMap, expected, "map", column);
                QVERIFY2(failure.isEmpty(), qPrintable(failure));
                failure = same(compactRow->value(column), expected, "compact", column);
                QVERIFY2(failure.isEmpty(), qPrintable(failure));
                failure = same(handed.at(row).value(column), expected, "reader", column);
                QVERIFY2(failure.isEmpty(), qPrintable(failure));
            }
            ++row;
        }
        QCOMPARE(row, maps.size());
        QCOMPARE(compact.size(), row);
        QCOMPARE(handed.size(), row);
        // The answer holds the kinds of cell the reading makes itself.
        for (int type : {int(QMetaType::QString), int(QMetaType::ULongLong), int(QMetaType::Bool),
                         int(QMetaType::QDate), int(QMetaType::Int)})
            QVERIFY2(types.contains(type), QMetaType::typeName(type));
    }

    // A data unit's windows run with their bind values written into the
    // text: the rows are those of the prepared statement for values of
    // every kind (quotes, a colon and a question mark inside a text, a
    // number against a text column, NULL, dates, values left to the prepared
    // run), also inside a transaction and after the session was ended.
    void valuesInTextGiveThePreparedRows()
    {
        const QString text = QStringLiteral(
            "SELECT Орг.Наименование AS Имя FROM Организации Орг WHERE Орг.Код > :after "
            "AND NOT Орг.Наименование = :name AND NOT Орг.ИНН = :inn ORDER BY Орг.Код");
        QueryParams inText(3, QStringList{QStringLiteral("Имя")});
        inText.compactRows = true;
        inText.valuesInText = true;
        const QueryParams plain(3, QStringList{QStringLiteral("Имя")});
        // Each case with the rows the prepared statement gives (none: a
        // NULL never equals).
        const auto check = [&](const QVariant &after, const QVariant &name, const QVariant &inn, bool rows) {
            const QueryBindValueList binds{bind(QStringLiteral("after"), after), bind(QStringLiteral("name"), name),
                                           bind(QStringLiteral("inn"), inn)};
            const QueryResult result = run(text, inText, binds);
            QVERIFY2(result.result, qPrintable(result.errorDetailStr));
            const QueryResult prepared = run(text, plain, binds);
            QVERIFY2(prepared.result, qPrintable(prepared.errorDetailStr));
            QCOMPARE(column(result, QStringLiteral("Имя")), column(prepared, QStringLiteral("Имя")));
            QCOMPARE(result.size() > 0, rows);
        };
        const QString other = QStringLiteral("it's :after ? \\\\ '' -- /*");
        for (int pass = 0; pass < 2; ++pass) {
            check(0, other, 1, true);
            check(1, other, QStringLiteral("1"), true);
            check(QStringLiteral("0"), ромашка, qint64(1), true);
            check(0, QDate(2026, 12, 18), QTime(3, 4), true);
            check(0.5, QDateTime(QDate(2026, 1, 2), QTime(3, 4)), QByteArray("1"), true);
            check(0, QVariant(QVariant::String), 1, false);
        }
        // Without the first one.
        QVERIFY(!column(run(text, inText, {bind(QStringLiteral("after"), 0), bind(QStringLiteral("name"), ромашка),
                                           bind(QStringLiteral("inn"), 1)}),
                        QStringLiteral("Имя"))
                     .contains(ромашка));

        QVERIFY(dbUtils->startTransaction());
        check(1, other, 1, true);
        check(0, ромашка, 1, true);
        QVERIFY(dbUtils->rollbackTransaction());

        QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
        QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT pg_backend_pid()"), query));
        QVERIFY(query.next());
        const QString pid = query.value(0).toString();
        dbUtils->clearQuery(query);
        QCOMPARE(m_db.query(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)), QStringList{"t"});
        QTRY_COMPARE_WITH_TIMEOUT(
            m_db.query(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid)),
            QStringList{"0"}, 30000);
        check(1, other, 1, true);
    }

    void columnsByNameAndLinkViews()
    {
        // Type 4 lists every column of the answer in column order; type 2
        // reads the columns the caller names.
        const QueryResult all = run(organizations, QueryParams(4));
        QVERIFY(all.result);
        QCOMPARE(all.getFieldNames(), all.queryParams.fieldNames);
        QVERIFY(all.getFieldNames().size() >= 2);
        const QString firstColumn = all.getFieldNames().first();
        const QueryResult named = run(organizations, QueryParams(2, QStringList{firstColumn, QStringLiteral("нет")}));
        QCOMPARE(column(named, firstColumn), column(all, firstColumn));
        QVERIFY(!named.getRecordValue(QStringLiteral("нет")).isValid());

        // A link field brings its display text with it.
        const QueryResult linked = run(orders, QueryParams(3, QStringList{QStringLiteral("Организация")}));
        QVERIFY2(linked.result, qPrintable(linked.errorDetailStr));
        QCOMPARE(linked.getRecordValue(QStringLiteral("Организация")).toInt(), 1);
        QCOMPARE(linked.getRecordView(QStringLiteral("Организация")).toString(), ромашка);
    }

    void bindValuesOfEveryKind()
    {
        const QString text = QStringLiteral("SELECT Т.Наименование AS Имя FROM Номенклатура Т "
                                            "WHERE Т.Код IN (:ids) AND NOT Т.Код = :idx ORDER BY Т.Код");
        // A list placeholder ids must not rewrite the start of idx.
        const QueryResult listed =
            run(text, QueryParams(3, QStringList{QStringLiteral("Имя")}),
                {bind(QStringLiteral("ids"), QVariantList{1, 2, 3}, 3), bind(QStringLiteral("idx"), 2)});
        QVERIFY2(listed.result, qPrintable(listed.errorDetailStr));
        QCOMPARE(column(listed, QStringLiteral("Имя")), (QStringList{"Продукты", "Кофе молотый"}));
        QVERIFY(listed.queryStr.contains(QLatin1String(":ids_1,:ids_2,:ids_3")));
        QVERIFY(listed.queryStr.contains(QLatin1String(":idx")));

        // A literal that looks like a placeholder stays data.
        const QueryResult literal =
            run(QStringLiteral("SELECT 'a:ids' AS Текст FROM Номенклатура Т WHERE Т.Код IN (:ids)"),
                QueryParams(1, 1), {bind(QStringLiteral("ids"), QVariantList{2}, 3)});
        QVERIFY2(literal.result, qPrintable(literal.errorDetailStr));
        QCOMPARE(literal.getRecordValue(0).toString(), QStringLiteral("a:ids"));


        // An optional condition stays only when its parameter is given.
        const QString optional =
            QStringLiteral("SELECT Т.Код AS Код FROM Номенклатура Т WHERE M_OPTIONAL(Т.Цена > :p) ORDER BY Т.Код");
        QCOMPARE(run(optional, QueryParams(1, 1)).size(), 3);
        QCOMPARE(run(optional, QueryParams(1, 1), {bind(QStringLiteral("p"), 200)}).size(), 1);
    }

    void optionBindValuesStayData()
    {
        const QString currency = QStringLiteral("ВалютаУчета");
        const QString timeout = QStringLiteral("ТаймаутОбновленияАктивныеПользователи");
        const QString text = QStringLiteral("SELECT :cur AS Валюта, :tmo AS Таймаут FROM Организации Орг WHERE Орг.Код = 1");
        const QueryBindValueList binds{bind(QStringLiteral("cur"), currency, 2), bind(QStringLiteral("tmo"), timeout, 2)};
        QueryResult result = run(text, QueryParams(2, QStringList{QStringLiteral("field_0"), QStringLiteral("field_1")}), binds);
        QVERIFY2(result.result, qPrintable(result.errorDetailStr));
        const QueryResult values = run(text, QueryParams(5), binds);
        QCOMPARE(values.getRecordValue(QStringLiteral("Валюта")).toString(), QStringLiteral("RUB"));
        QCOMPARE(values.getRecordValue(QStringLiteral("Таймаут")).toInt(), 60000);
        QVERIFY(values.queryStr.contains(QLatin1String("'RUB'")));

        const QString awkward = QStringLiteral("O'Neil'); DELETE FROM s_content.dict_goods; --");
        const QVariant saved = objectHelper->getOptionValue(currency);
        objectHelper->setOptionValue(currency, awkward);
        const QueryResult quoted = run(text, QueryParams(5), binds);
        objectHelper->setOptionValue(currency, saved);
        QVERIFY2(quoted.result, qPrintable(quoted.errorDetailStr));
        QCOMPARE(quoted.getRecordValue(QStringLiteral("Валюта")).toString(), awkward);
        QCOMPARE(run(QStringLiteral("SELECT Т.Код AS Код FROM Номенклатура Т"), QueryParams(1, 1)).size(), 3);
    }

    void replaceValuesAreNumbersOnly()
    {
        const QString text = QStringLiteral("SELECT Т.Код AS Код FROM Номенклатура Т ORDER BY Т.Код LIMIT #n");
        const QueryResult limited = run(text, QueryParams(1, 1), {}, {bind(QStringLiteral("n"), 2)});
        QVERIFY2(limited.result, qPrintable(limited.errorDetailStr));
        QCOMPARE(limited.size(), 2);
        QCOMPARE(run(text, QueryParams(1, 1), {}, {bind(QStringLiteral("n"), 2.0)}).size(), 2);
        QCOMPARE(run(text, QueryParams(1, 1), {}, {bind(QStringLiteral("n"), QStringLiteral(" 1 "))}).size(), 1);
        // #n must not take the start of #nn.
        const QueryResult longer = run(QStringLiteral("SELECT Т.Код AS Код FROM Номенклатура Т ORDER BY Т.Код LIMIT #nn"),
                                       QueryParams(1, 1), {}, {bind(QStringLiteral("n"), 2), bind(QStringLiteral("nn"), 1)});
        QCOMPARE(longer.size(), 1);

        // A number a script computed, however small or large, is written
        // as digits: the meta query has no exponent form ("1e-07" read as a
        // field "1e").
        const QString priced = QStringLiteral("SELECT Т.Код AS Код FROM Номенклатура Т WHERE Т.Цена > #v ORDER BY Т.Код");
        const int withPrice = m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods WHERE price > 0")).value(0).toInt();
        QVERIFY(withPrice > 0);
        for (const auto &number : {qMakePair(1e-7, withPrice), qMakePair(-1e21, withPrice), qMakePair(1e21, 0),
                                   qMakePair(123456.789e-3, 0 + m_db.query(QStringLiteral(
                                       "SELECT count(*) FROM s_content.dict_goods WHERE price > 123.456789")).value(0).toInt())}) {
            const QueryResult r = run(priced, QueryParams(1, 1), {}, {bind(QStringLiteral("v"), number.first)});
            QVERIFY2(r.result, qPrintable(r.errorDetailStr));
            QCOMPARE(r.size(), number.second);
        }

        const QueryResult refused =
            run(text, QueryParams(1, 1), {}, {bind(QStringLiteral("n"), QStringLiteral("1; DELETE FROM x"))});
        QVERIFY(!refused.result);
        QCOMPARE(refused.errorStr, QStringLiteral("Ошибка разбора запроса"));
        QVERIFY(refused.errorDetailStr.contains(QLatin1String("#n")));
        QVERIFY(refused.queryStr.isEmpty());
    }

    // A replace value is looked at only where its marker stands in the
    // text (outside literals): a number, or numbers parted by commas (a
    // multiple choice's values for "IN (#ids)"); a value the text has no
    // marker for changes nothing, whatever it holds. -1: refused.
    void replaceValuesAreLookedAtWhereTheirMarkerStands_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("rows");
        const QString in = QStringLiteral("WHERE Т.Код IN (#ids) ORDER BY Т.Код");
        const QString limited = QStringLiteral("ORDER BY Т.Код LIMIT 2");
        QTest::newRow("a list in its marker") << in << "%1,%2" << 2;
        QTest::newRow("a list with blanks") << in << " %1 , %2 " << 2;
        QTest::newRow("one number") << in << "%1" << 1;
        QTest::newRow("no marker, a list") << limited << "%1,%2" << 2;
        QTest::newRow("no marker, no number") << limited << "1; DELETE FROM x" << 2;
        QTest::newRow("its marker in a literal only")
            << QStringLiteral("WHERE Т.Наименование != '#ids' ORDER BY Т.Код LIMIT 2") << "x" << 2;
        QTest::newRow("a list with a hole") << in << "%1,,%2" << -1;
        QTest::newRow("a list ending in a comma") << in << "%1," << -1;
        QTest::newRow("a list going on past its numbers") << in << "%1,%2) OR (1=1" << -1;
        // A negative number right after a minus would make "--", a comment
        // that drops the rest of the line ("Т.Код < 0" here).
        const QString afterMinus = QStringLiteral("WHERE Т.Код >= 0-#ids AND Т.Код < 0 ORDER BY Т.Код LIMIT 2");
        QTest::newRow("a negative number after a minus") << afterMinus << "-1" << 0;
    }

    void replaceValuesAreLookedAtWhereTheirMarkerStands()
    {
        QFETCH(QString, tail);
        QFETCH(QString, value);
        QFETCH(int, rows);
        const QStringList codes = m_db.query(QStringLiteral("SELECT id FROM s_content.dict_goods ORDER BY id LIMIT 2"));
        QCOMPARE(codes.size(), 2);
        const QueryResult result = run(QStringLiteral("SELECT Т.Код AS Код FROM Номенклатура Т ") + tail, QueryParams(1, 1),
                                       {}, {bind(QStringLiteral("ids"), value.arg(codes.at(0), codes.at(1)))});
        if (rows < 0) {
            QVERIFY(!result.result);
            QCOMPARE(result.errorStr, QStringLiteral("Ошибка разбора запроса"));
            QVERIFY2(result.errorDetailStr.contains(QLatin1String("#ids")), qPrintable(result.errorDetailStr));
            QVERIFY(result.queryStr.isEmpty());
            return;
        }
        QVERIFY2(result.result, qPrintable(result.errorDetailStr));
        QCOMPARE(result.size(), rows);
    }

    // The caller's own handling of the database's message ("scem") gets
    // that message only from a statement that reached the database: one
    // refused before it ran (not translated) has no database error, and
    // its box would read "код ошибки: " with nothing. The result's texts
    // tell such a failure.
    void customMessageOnlyForAStatementThatReachedTheDatabase()
    {
        QueryParams params(1, 1);
        params.setCustomErrorMessageParams({}, {});
        int shown = 0;
        const QMetaObject::Connection counter =
            connect(systemUtils, &SystemUtils::showErrorMessageInGui, this, [&shown]() { ++shown; });
        const auto disconnectCounter = qScopeGuard([&]() { disconnect(counter); });
        const QueryResult parse = queryExecutor->execQuery(QStringLiteral("SELECT FROM WHERE"), params, false, {}, {},
                                                           false, false, DBUtils::defaultConnectionName);
        QVERIFY(!parse.result);
        QCOMPARE(parse.errorStr, QStringLiteral("Ошибка разбора запроса"));
        QVERIFY(parse.lastErrorStrings.isEmpty());
        QVERIFY(parse.customErrorKind.isEmpty());
        QCOMPARE(shown, 0);

        const QueryResult ran = queryExecutor->execQuery(QStringLiteral("NATIVE SELECT 1/0"), params, true, {}, {},
                                                         false, false, DBUtils::defaultConnectionName);
        QVERIFY(!ran.result);
        QCOMPARE(ran.lastErrorStrings.value(QStringLiteral("lastErrorCode")).toString(), QStringLiteral("22012"));
        QCOMPARE(shown, 1);
    }

    void failuresAreReported()
    {
        zvmetadatatest::takeLogLines();
        const QueryResult parse = run(QStringLiteral("SELECT FROM WHERE"), QueryParams(1, 1));
        QVERIFY(!parse.result);
        QCOMPARE(parse.errorStr, QStringLiteral("Ошибка разбора запроса"));
        QVERIFY(parse.errorDetailStr.startsWith(QStringLiteral("Метазапрос: SELECT FROM WHERE\nТекст ошибки: ")));
        QVERIFY(zvmetadatatest::takeLogLines().join('\n').contains(QLatin1String("QueryExecutor::Parse error")));

        const QueryResult native = queryExecutor->execQuery(QStringLiteral("NATIVE SELECT 1/0"), QueryParams(1, 1), true,
                                                            {}, {}, false, false, DBUtils::defaultConnectionName);
        QVERIFY(!native.result);
        QCOMPARE(native.errorStr, QStringLiteral("Ошибка выполнения запроса"));
        QVERIFY(native.errorDetailStr.contains(QStringLiteral("SELECT 1/0\nСообщение БД: ")));

        Translator *translator = objectTranslator;
        objectTranslator = nullptr;
        const QueryResult none = run(organizations, QueryParams(1, 1));
        objectTranslator = translator;
        QVERIFY(!none.result);
        QVERIFY(none.errorDetailStr.endsWith(QStringLiteral("Отсутствует транслятор метазапросов")));
    }

    void errorsShownOnlyWhenAskedAndLogging()
    {
        int shown = 0;
        const QMetaObject::Connection counter =
            connect(systemUtils, &SystemUtils::showErrorMessageInGui, this, [&shown]() { ++shown; });
        const int level = logLevel;
        queryExecutor->execQuery(QStringLiteral("SELECT FROM"), QueryParams(), false, {}, {}, true);
        QCOMPARE(shown, 1);
        logLevel = 0;
        queryExecutor->execQuery(QStringLiteral("SELECT FROM"), QueryParams(), false, {}, {}, true);
        logLevel = level;
        QCOMPARE(shown, 1);
        queryExecutor->execQuery(QStringLiteral("SELECT FROM"), QueryParams(), false, {}, {}, false);
        QCOMPARE(shown, 1);
        disconnect(counter);
    }

    // While a scope of quiet refusals lives (the start of a session), a
    // statement the user's rights refuse shows no box: it fails and is
    // logged as before, and is counted. A fault of another kind still shows
    // its box inside the scope, and a refusal after the scope does too.
    void accessRefusalsQuietOnlyInTheirScope()
    {
        int shown = 0;
        const QMetaObject::Connection counter =
            connect(systemUtils, &SystemUtils::showErrorMessageInGui, this, [&shown]() { ++shown; });
        const QVariant access = objectTranslator->getAccessOnVariant();
        const auto restore = qScopeGuard([&]() {
            objectTranslator->setAccessOnFromVariant(access);
            disconnect(counter);
        });
        // A user who holds no right at all.
        objectTranslator->setAccessFromRows(4242, false, {});
        const auto shownRun = [](const QString &text) {
            return queryExecutor->execQuery(text, QueryParams(1, 1), false, {}, {}, true, false,
                                            DBUtils::defaultConnectionName);
        };
        {
            QueryExecutor::QueryExecutor::QuietAccessRefusals quiet;
            zvmetadatatest::takeLogLines();
            const QueryResult refused = shownRun(organizations);
            QVERIFY(!refused.result);
            QCOMPARE(refused.errorStr, QStringLiteral("Ошибка разбора запроса"));
            QVERIFY(zvmetadatatest::takeLogLines().join('\n').contains(QLatin1String("QueryExecutor::Parse error")));
            QCOMPARE(shown, 0);
            {
                QueryExecutor::QueryExecutor::QuietAccessRefusals inner;
                QVERIFY(!shownRun(organizations).result);
            }
            QCOMPARE(QueryExecutor::QueryExecutor::QuietAccessRefusals::refusals(), 2);
            QVERIFY(!shownRun(QStringLiteral("SELECT FROM WHERE")).result);
            QCOMPARE(shown, 1);
            QCOMPARE(QueryExecutor::QueryExecutor::QuietAccessRefusals::refusals(), 2);
        }
        QVERIFY(!shownRun(organizations).result);
        QCOMPARE(shown, 2);
    }

    void customMessageKindsAreHandedBack()
    {
        // The INN of the organisations is unique: a second row with the same
        // INN is a unique violation, which the caller asked to handle itself.
        QueryParams params(0);
        params.setCustomErrorMessageParams({{QStringLiteral("inn"), QStringLiteral("ИНН")}},
                                           {QStringLiteral("haveUniques")});
        int shown = 0;
        const QMetaObject::Connection counter =
            connect(systemUtils, &SystemUtils::showErrorMessageInGui, this, [&shown]() { ++shown; });
        const QueryResult result = queryExecutor->execQuery(
            QStringLiteral("NATIVE INSERT INTO s_content.dict_organizations (name, inn) VALUES (:name, :inn)"), params,
            true, {bind(QStringLiteral("name"), QStringLiteral("Дубль")), bind(QStringLiteral("inn"), QStringLiteral("7701000001"))},
            {}, false);
        disconnect(counter);
        QVERIFY(!result.result);
        QCOMPARE(result.customErrorKind, QStringLiteral("haveUniques"));
        QCOMPARE(result.lastErrorStrings.value(QStringLiteral("lastErrorCode")).toString(), QStringLiteral("23505"));
        QCOMPARE(shown, 0);
    }

    // An empty list holds no value: "IN" is false for every row, also under
    // NOT, and "NOT IN" true (an empty "IN ()" is a syntax error).
    void emptyListsHoldNoValue_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("rows");
        QTest::newRow("in") << "Т.Код IN (:ids)" << 0;
        QTest::newRow("in, negated") << "NOT (Т.Код IN (:ids))" << 3;
        QTest::newRow("in or another condition") << "Т.Код IN (:ids) OR Т.Код = 2" << 1;
        QTest::newRow("not in") << "Т.Код NOT IN (:ids)" << 3;
        QTest::newRow("two lists") << "Т.Код IN (:ids) OR Т.Код IN (:ids)" << 0;
    }

    void emptyListsHoldNoValue()
    {
        QFETCH(QString, condition);
        QFETCH(int, rows);
        const QueryResult result =
            run(QStringLiteral("SELECT Т.Код AS Код FROM Номенклатура Т WHERE %1").arg(condition), QueryParams(1, 1),
                {bind(QStringLiteral("ids"), QVariantList(), 3)});
        QVERIFY2(result.result, qPrintable(result.errorDetailStr));
        QCOMPARE(result.size(), rows);
        QVERIFY(!result.queryStr.contains(QLatin1String(":ids")));
    }

    // A kept query without bind values was run unprepared the first time
    // and could not run again.
    void keptQueryWithoutValuesRunsAgain()
    {
        const QString alias = QStringLiteral("allGoods");
        const QString text = QStringLiteral("SELECT Т.Наименование AS Имя FROM Номенклатура Т ORDER BY Т.Код");
        QCOMPARE(queryExecutor->execMetaQueryForReuse(alias, text, false, {}).toList().size(), 3);
        for (int run = 0; run < 2; ++run) {
            const QVariant again = queryExecutor->execPreparedQuery(alias, {});
            QCOMPARE(again.toList().size(), 3);
            QCOMPARE(queryExecutor->execMetaQueryForReuse(alias, text, false, {}).toList().size(), 3);
        }
        queryExecutor->clearPreparedMetaQuery(alias);
    }

    void keptQueriesRunAgainWithNewValues()
    {
        const QString alias = QStringLiteral("goodsById");
        const QString text = QStringLiteral("SELECT Т.Наименование AS Имя FROM Номенклатура Т WHERE Т.Код = :id");
        QVERIFY(!queryExecutor->havePreparedMetaQuery(alias));
        QVariantList rows = queryExecutor->execMetaQueryForReuse(alias, text, false, {bind(QStringLiteral("id"), 2)})
                                .toList();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toMap().value(QStringLiteral("Имя")).toMap().keys(), (QStringList{"type", "value", "view"}));
        QCOMPARE(rows.first().toMap().value(QStringLiteral("Имя")).toMap().value(QStringLiteral("value")).toString(),
                 QStringLiteral("Чай чёрный"));
        QVERIFY(queryExecutor->havePreparedMetaQuery(alias));

        // The same text under the kept alias runs the kept query again.
        rows = queryExecutor->execMetaQueryForReuse(alias, text, false, {bind(QStringLiteral("id"), 3)}, true, false,
                                                    true)
                   .toList();
        const QVariantMap cell = rows.first().toMap().value(QStringLiteral("Имя")).toMap();
        QCOMPARE(cell.value(QStringLiteral("Значение")).toString(), QStringLiteral("Кофе молотый"));
        QVERIFY(cell.contains(QStringLiteral("Представление")));
        // Another text under the alias replaces the kept query.
        rows = queryExecutor->execMetaQueryForReuse(
                               alias, QStringLiteral("SELECT О.Наименование AS Имя FROM Организации О WHERE О.Код = :id"),
                               false, {bind(QStringLiteral("id"), 2)})
                   .toList();
        QCOMPARE(rows.first().toMap().value(QStringLiteral("Имя")).toMap().value(QStringLiteral("value")).toString(),
                 QStringLiteral("АО «Василёк»"));
        rows = queryExecutor->execPreparedQuery(alias, {bind(QStringLiteral("id"), 1)}).toList();
        QCOMPARE(rows.first().toMap().value(QStringLiteral("Имя")).toMap().value(QStringLiteral("value")).toString(),
                 ромашка);
        rows = queryExecutor->execMetaQueryForReuse(alias, text, false, {bind(QStringLiteral("id"), 3)}).toList();
        QCOMPARE(rows.first().toMap().value(QStringLiteral("Имя")).toMap().value(QStringLiteral("value")).toString(),
                 QStringLiteral("Кофе молотый"));

        const QVariantMap full =
            queryExecutor->execPreparedQuery(alias, {bind(QStringLiteral("id"), 1)}, true, false, true).toMap();
        QVERIFY(full.value(QStringLiteral("r")).toBool());
        QVERIFY(!full.value(QStringLiteral("q")).toString().isEmpty());
        QCOMPARE(full.value(QStringLiteral("sr")).toList().size(), 1);

        queryExecutor->clearPreparedMetaQuery(alias);
        QCOMPARE(queryExecutor->execPreparedQuery(alias, {bind(QStringLiteral("id"), 1)}), QVariant(false));
        // An empty alias keeps nothing.
        queryExecutor->execMetaQueryForReuse(QString(), text, false, {bind(QStringLiteral("id"), 1)});
        QVERIFY(!queryExecutor->havePreparedMetaQuery(QString()));
        // A failed first run is kept and keeps failing.
        QCOMPARE(queryExecutor->execMetaQueryForReuse(QStringLiteral("broken"), QStringLiteral("SELECT FROM"), false, {},
                                                      false),
                 QVariant(false));
        QVERIFY(queryExecutor->havePreparedMetaQuery(QStringLiteral("broken")));
        queryExecutor->clearPreparedMetaQuery(QStringLiteral("broken"));
    }

    // A kept query whose statement was lost, with the session it was
    // prepared on (the server restarted, the session ended) or because its
    // first run was refused (another session held the table past the lock
    // timeout), is made again by the next run once the database answers:
    // kept as it was, every later run failed for the rest of the process.
    void aKeptQueryWhoseRunFailedIsMadeAgain_data()
    {
        QTest::addColumn<bool>("sessionLost");
        QTest::newRow("session lost before a rerun") << true;
        QTest::newRow("first run refused") << false;
    }

    void aKeptQueryWhoseRunFailedIsMadeAgain()
    {
        QFETCH(bool, sessionLost);
        const QString alias = QStringLiteral("keptAcrossALoss");
        const QString text = QStringLiteral("SELECT Т.Наименование AS Имя FROM Номенклатура Т WHERE Т.Код = :id");
        const auto name = [](const QVariant &rows) {
            return rows.toList().value(0).toMap().value(QStringLiteral("Имя")).toMap().value(QStringLiteral("value"));
        };
        const auto cleared = qScopeGuard([&] { queryExecutor->clearPreparedMetaQuery(alias); });
        QString error;
        if (sessionLost) {
            QCOMPARE(name(queryExecutor->execMetaQueryForReuse(alias, text, false, {bind(QStringLiteral("id"), 2)})),
                     QVariant(QStringLiteral("Чай чёрный")));
            QVERIFY2(m_db.runSql(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                "WHERE datname = current_database() AND pid <> pg_backend_pid()"),
                                 &error),
                     qPrintable(error));
            // The run that meets the lost session may fail; it is told.
            queryExecutor->execPreparedQuery(alias, {bind(QStringLiteral("id"), 3)}, false);
        } else {
            const QString holder = QStringLiteral("tableHolder");
            QVERIFY2(zvmetadatatest::openConnection(m_db.name(), holder, &error), qPrintable(error));
            const auto closed = qScopeGuard([&] {
                dbUtils->rollbackTransaction(holder);
                dbUtils->closeDB(holder);
                dbUtils->execQuery(QStringLiteral("RESET lock_timeout"));
            });
            QVERIFY(dbUtils->startTransaction(holder));
            QVERIFY(dbUtils->execQuery(QStringLiteral("LOCK TABLE s_content.dict_goods IN ACCESS EXCLUSIVE MODE"),
                                       nullptr, true, holder));
            QVERIFY(dbUtils->execQuery(QStringLiteral("SET lock_timeout = '300ms'")));
            QCOMPARE(queryExecutor->execMetaQueryForReuse(alias, text, false, {bind(QStringLiteral("id"), 2)}, false),
                     QVariant(false));
            QVERIFY(queryExecutor->havePreparedMetaQuery(alias));
        }
        QCOMPARE(name(queryExecutor->execPreparedQuery(alias, {bind(QStringLiteral("id"), 3)})),
                 QVariant(QStringLiteral("Кофе молотый")));
        QCOMPARE(name(queryExecutor->execMetaQueryForReuse(alias, text, false, {bind(QStringLiteral("id"), 1)})),
                 QVariant(QStringLiteral("Продукты")));
    }

    // A kept query and a kept statement translated before a reload of the
    // metadata are translated again after it: the reload may have given a
    // field another column (or removed the table).
    void keptQueriesFollowAReloadOfTheMetadata()
    {
        const QString alias = QStringLiteral("goodsAcrossReload");
        const QString text = QStringLiteral("SELECT Т.Наименование AS Имя FROM Номенклатура Т WHERE Т.Код = :id");
        const QueryBindValueList second{bind(QStringLiteral("id"), 2)};
        const auto nameOf = [](const QVariant &rows) {
            return rows.toList().value(0).toMap().value(QStringLiteral("Имя")).toMap().value(QStringLiteral("value"))
                .toString();
        };
        const QueryParams params(3, QStringList{QStringLiteral("Имя")});
        QueryExecutor::QueryExecutor::KeptStatement kept;
        QCOMPARE(nameOf(queryExecutor->execMetaQueryForReuse(alias, text, false, second)), QStringLiteral("Чай чёрный"));
        QCOMPARE(column(queryExecutor->execQueryKept(kept, text, params, false, second, false), QStringLiteral("Имя")),
                 QStringList{QStringLiteral("Чай чёрный")});
        const QueryResult uuidRow = run(QStringLiteral("SELECT Т.УУИД AS У FROM Номенклатура Т WHERE Т.Код = 2"),
                                        QueryParams(3, QStringList{QStringLiteral("У")}));
        const QString uuid = uuidRow.getRecordValue(QStringLiteral("У")).toString();
        QVERIFY(!uuid.isEmpty());

        // The same metadata but for the name's column, which is now the uuid's.
        QVariantMap outer = objectTranslator->initToVariant().toMap();
        QVariantMap core = outer.value(QStringLiteral("translatorCoreData")).toMap();
        QVariantMap tables = core.value(QStringLiteral("dbTables")).toMap();
        QVariantMap goods = tables.value(QStringLiteral("Номенклатура")).toMap();
        QVariantList fields = goods.value(QStringLiteral("fields")).toList();
        bool renamed = false;
        for (QVariant &field : fields) {
            QVariantMap map = field.toMap();
            if (map.value(QStringLiteral("alias")).toString() != QStringLiteral("Наименование"))
                continue;
            map.insert(QStringLiteral("nameShort"), QStringLiteral("uuid"));
            field = map;
            renamed = true;
        }
        QVERIFY(renamed);
        goods.insert(QStringLiteral("fields"), fields);
        tables.insert(QStringLiteral("Номенклатура"), goods);
        core.insert(QStringLiteral("dbTables"), tables);
        outer.insert(QStringLiteral("translatorCoreData"), core);
        objectTranslator->initFromVariant(outer);

        QCOMPARE(nameOf(queryExecutor->execPreparedQuery(alias, second)), uuid);
        QCOMPARE(nameOf(queryExecutor->execMetaQueryForReuse(alias, text, false, second)), uuid);
        QCOMPARE(column(queryExecutor->execQueryKept(kept, text, params, false, second, false), QStringLiteral("Имя")),
                 QStringList{uuid});

        objectTranslator->init();
        QCOMPARE(nameOf(queryExecutor->execPreparedQuery(alias, second)), QStringLiteral("Чай чёрный"));
        QCOMPARE(column(queryExecutor->execQueryKept(kept, text, params, false, second, false), QStringLiteral("Имя")),
                 QStringList{QStringLiteral("Чай чёрный")});
        queryExecutor->clearPreparedMetaQuery(alias);
        queryExecutor->releaseKept(kept);
    }

    // A kept SELECT gives the rows execQuery gives, in each result form,
    // and its later runs execute the statement prepared by the first (one
    // statement each) with the new values.
    void keptSelectGivesTheRowsOfEachRun_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("compact");
        QTest::newRow("by position") << 1 << QStringList{"0", "1"} << false;
        QTest::newRow("by position, compact") << 1 << QStringList{"0", "1"} << true;
        QTest::newRow("named fields") << 3 << QStringList{"Имя", "Код"} << false;
        QTest::newRow("all fields, compact") << 5 << QStringList() << true;
    }

    void keptSelectGivesTheRowsOfEachRun()
    {
        QFETCH(int, type);
        QFETCH(QStringList, fields);
        QFETCH(bool, compact);
        const QString text = QStringLiteral("SELECT Т.Наименование AS Имя, Т.Код AS Код FROM Номенклатура Т "
                                            "WHERE Т.Код >= :from ORDER BY Т.Код");
        QueryParams params(type, fields);
        params.compactRows = compact;
        const QStringList read = type == 1 ? QStringList{"0", "1"} : QStringList{"Имя", "Код"};
        QueryExecutor::QueryExecutor::KeptStatement kept;
        for (int from : {1, 3, 2}) {
            const QueryBindValueList binds{bind(QStringLiteral("from"), from)};
            const quint64 before = zvdb::statementsSent();
            const QueryResult result = queryExecutor->execQueryKept(kept, text, params, false, binds, false);
            const int sent = int(zvdb::statementsSent() - before);
            QVERIFY2(result.result, qPrintable(result.errorDetailStr));
            QVERIFY(kept.prepared);
            const QueryResult plain = run(text, params, binds);
            QVERIFY(!plain.isEmpty());
            QCOMPARE(result.records.size(), plain.records.size());
            for (const QString &name : read)
                QCOMPARE(column(result, name), column(plain, name));
            QCOMPARE(result.queryParams.fieldNames, plain.queryParams.fieldNames);
            // Later runs execute the statement the first one prepared.
            if (from != 1)
                QCOMPARE(sent, 1);
        }
        queryExecutor->releaseKept(kept);
    }

    void simpleFormAndRequestMaps()
    {
        const QVariantMap simple = queryExecutor->execMetaQuerySimple(organizations).toMap();
        const QVariantMap fields = simple.value(QStringLiteral("fields")).toMap();
        QCOMPARE(fields.keys(), (QStringList{"ИНН", "Имя"}));
        const QVariantList records = simple.value(QStringLiteral("records")).toList();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.first().toList().at(fields.value(QStringLiteral("Имя")).toInt()).toString(), ромашка);
        QCOMPARE(queryExecutor->execMetaQuerySimple(QStringLiteral("SELECT FROM"), false, {}, false), QVariant(false));

        QVariantMap request;
        request.insert(QStringLiteral("q"), organizations);
        request.insert(QStringLiteral("p"), QueryParams(1, 1).toMap());
        request.insert(QStringLiteral("cN"), DBUtils::defaultConnectionName);
        const QueryResult viaMap(queryExecutor->execQuery(request).toMap());
        QVERIFY(viaMap.result);
        QCOMPARE(viaMap.size(), 2);
        QVariantMap haveRequest{{QStringLiteral("mqa"), QStringLiteral("nothing")}};
        const QVariant have = queryExecutor->havePreparedMetaQuery(haveRequest);
        QCOMPARE(have.userType(), int(QMetaType::Bool));
        QVERIFY(!have.toBool());

        // Invoked by name through the meta-object.
        QVariant answer;
        QVERIFY(QMetaObject::invokeMethod(queryExecutor, "execQuery", Q_RETURN_ARG(QVariant, answer),
                                          Q_ARG(QVariantMap, request)));
        QVERIFY(answer.toMap().value(QStringLiteral("r")).toBool());
    }

    // Making the executor again (each new object data helper does) leaves
    // one executor answering the database layer: a native INSERT runs once.
    void oneExecutorAnswersTheDatabaseLayer()
    {
        createQueryExecutor();
        createQueryExecutor();
        dbUtils->execQueryThroughQueryExecutor(
            QStringLiteral("INSERT INTO s_content.dict_stores (name) VALUES ('Склад однажды')"), {}, false);
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_stores WHERE name = 'Склад однажды'")),
                 QStringList{"1"});
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_stores WHERE name = 'Склад однажды'")));
    }

    void databaseLayerReachesTheExecutor()
    {
        const QVariant rows = dbUtils->execQueryThroughQueryExecutor(
            QStringLiteral("SELECT name, inn FROM s_content.dict_organizations WHERE id = :id"),
            {bind(QStringLiteral("id"), 2)}, false);
        QCOMPARE(rows.toList().size(), 1);
        QCOMPARE(rows.toList().first().toMap().value(QStringLiteral("inn")).toString(), QStringLiteral("7701000002"));
        const QVariantMap full =
            dbUtils->execQueryThroughQueryExecutor(QStringLiteral("SELECT nothing FROM nowhere"), {}, false,
                                                   DBUtils::defaultConnectionName, true)
                .toMap();
        QVERIFY(!full.value(QStringLiteral("r")).toBool());
        QVERIFY(full.value(QStringLiteral("sr")).toList().isEmpty());
    }
};

QTEST_GUILESS_MAIN(DbQueryExecutorTest)
#include "tst_db_queryexecutor.moc"
