// The cells of an answer read in the server's text (zvdb::RawRows) against
// the values QSqlQuery::value makes of the same cells: each kind keeps its
// promise for the edge values of its types, the other types are left to
// the query, and answers that are not held whole are not read so.

#include "dbtestenv.h"

#include "dbrawrows.h"
#include "dbutils.h"
#include "log.h"

#include <QSqlQuery>
#include <QtTest>

#include <charconv>
#include <cmath>

Q_DECLARE_METATYPE(zvdb::RawRows::Kind)

class DBRawRowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void kindsKeepTheirPromise_data();
    void kindsKeepTheirPromise();
    void answersNotHeldWholeAreNotRead();
    void numbersAsTextAreLeftToTheQuery();
    void valuesAreTheQuerys_data();
    void valuesAreTheQuerys();
    void valuesOutOfTheAnswerAreTheQuerys();

private:
    zvtest::TestDatabase m_db{QStringLiteral("zvdbraw")};
};

void DBRawRowsTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvdbtest::initGlobals(Log::Default);
    QString error;
    QVERIFY2(m_db.create(&error), qPrintable(error));
    zvdbtest::setProjectDatabase(m_db.name());
    QVERIFY2(zvdbtest::openConnection(m_db.name(), DBUtils::defaultConnectionName, &error), qPrintable(error));
}

void DBRawRowsTest::cleanupTestCase()
{
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
}

void DBRawRowsTest::kindsKeepTheirPromise_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("literals");
    QTest::addColumn<zvdb::RawRows::Kind>("kind");
    using R = zvdb::RawRows;
    QTest::newRow("int2") << "int2" << QStringList{"-32768", "0", "32767"} << R::Integer;
    QTest::newRow("int4") << "int4" << QStringList{"-2147483648", "7", "2147483647"} << R::Integer;
    QTest::newRow("int8") << "int8" << QStringList{"-9223372036854775808", "0", "9223372036854775807"} << R::Integer;
    QTest::newRow("numeric") << "numeric"
                             << QStringList{"1.50", "-0", "0.1", "12345678901234567890.123456789", "1e-20",
                                            "-12345.678901", "'NaN'", "99999999999999.9999999"}
                             << R::Real;
    QTest::newRow("float8") << "float8"
                            << QStringList{"0.1", "1e-300", "-1.7976931348623157e308", "'Infinity'", "'-Infinity'",
                                           "'NaN'", "123456789.125"}
                            << R::Real;
    QTest::newRow("float4") << "float4" << QStringList{"0.1", "3.4e38", "-1.5", "1e-45"} << R::Real;
    QTest::newRow("bool") << "bool" << QStringList{"true", "false"} << R::Boolean;
    QTest::newRow("text") << "text"
                          << QStringList{"''", "'<a href=\"x\">&amp;</a>'", "E'\\t\\r\\n\\u0001'",
                                         "'½ € 😀 Незабудка'", "E'\\uFEFFс меткой'", "E'\\uFFFF'"}
                          << R::Text;
    QTest::newRow("varchar") << "varchar(20)" << QStringList{"'короткий'", "''"} << R::Text;
    QTest::newRow("bpchar") << "char(6)" << QStringList{"'ab'", "'абвгде'"} << R::Text;
    QTest::newRow("uuid") << "uuid" << QStringList{"'8c4c6e57-1f2a-4a5b-9c3d-0e1f2a3b4c5d'"} << R::Text;
    QTest::newRow("name") << "name" << QStringList{"'pg_class'"} << R::Text;
    QTest::newRow("date") << "date" << QStringList{"'2026-12-29'"} << R::Other;
    QTest::newRow("timestamp") << "timestamp" << QStringList{"'2026-12-29 10:11:12.5'"} << R::Other;
    QTest::newRow("bytea") << "bytea" << QStringList{"'\\x00ff'"} << R::Other;
    QTest::newRow("oid") << "oid" << QStringList{"4294967295"} << R::Other;
    QTest::newRow("json") << "json" << QStringList{"'{\"a\": 1}'"} << R::Other;
}

// Every cell of each type, and a null, read both ways.
void DBRawRowsTest::kindsKeepTheirPromise()
{
    QFETCH(QString, type);
    QFETCH(QStringList, literals);
    QFETCH(zvdb::RawRows::Kind, kind);
    QStringList rows;
    for (const QString &literal : literals)
        rows << QStringLiteral("((%1)::%2)").arg(literal, type);
    rows << QStringLiteral("(NULL::%1)").arg(type);
    const QString sql = QStringLiteral("SELECT v, 1 AS one FROM (VALUES %1) AS t(v)").arg(rows.join(QLatin1Char(',')));
    QSqlQuery query(dbUtils->getDb());
    QVERIFY(dbUtils->execQueryWithoutPrepare(sql, query, false));
    const zvdb::RawRows raw(query);
    QVERIFY(raw.isValid());
    QCOMPARE(raw.rowCount(), rows.size());
    QCOMPARE(raw.columnCount(), 2);
    QCOMPARE(raw.kind(0), kind);
    QCOMPARE(raw.kind(1), zvdb::RawRows::Integer);
    for (int row = 0; row < raw.rowCount(); ++row) {
        QVERIFY(query.seek(row));
        const QVariant value = query.value(0);
        const QByteArray text(raw.text(row, 0), raw.length(row, 0));
        const QByteArray context = rows.value(row).toUtf8() + " as " + text;
        QVERIFY2(raw.isNull(row, 0) == value.isNull(), context.constData());
        QVERIFY2(!raw.isNull(row, 1) && QByteArray(raw.text(row, 1)) == "1", context.constData());
        if (value.isNull()) {
            QVERIFY2(text.isEmpty(), context.constData());
            continue;
        }
        switch (kind) {
        case zvdb::RawRows::Integer:
            QVERIFY2(value.type() == QVariant::Int || value.type() == QVariant::LongLong
                         || value.type() == QVariant::ULongLong,
                     context.constData());
            QCOMPARE(text, value.type() == QVariant::ULongLong ? QByteArray::number(value.toULongLong())
                                                                 : QByteArray::number(value.toLongLong()));
            break;
        case zvdb::RawRows::Real: {
            QCOMPARE(value.type(), QVariant::Double);
            double parsed = 0;
            const std::from_chars_result read = std::from_chars(text.constData(), text.constData() + text.size(), parsed);
            // The finite numbers read whole are the driver's doubles to the bit.
            if (read.ec == std::errc() && read.ptr == text.constData() + text.size() && std::isfinite(parsed)) {
                QVERIFY2(parsed == value.toDouble() && std::signbit(parsed) == std::signbit(value.toDouble()),
                         context.constData());
            } else {
                QVERIFY2(!std::isfinite(value.toDouble()), context.constData());
            }
            break;
        }
        case zvdb::RawRows::Boolean:
            QCOMPARE(value.type(), QVariant::Bool);
            QCOMPARE(value.toBool(), text == "t");
            QVERIFY(text == "t" || text == "f");
            break;
        case zvdb::RawRows::Text:
            QCOMPARE(value.type(), QVariant::String);
            QCOMPARE(QString::fromUtf8(text), value.toString());
            break;
        case zvdb::RawRows::Other:
            break;
        }
    }
    dbUtils->clearQuery(query);
}

void DBRawRowsTest::answersNotHeldWholeAreNotRead()
{
    QSqlQuery inactive(dbUtils->getDb());
    QVERIFY(!zvdb::RawRows(inactive).isValid());
    // A query its caller made forward-only would fetch its rows from the
    // socket one by one on the caller's thread, while the connection's
    // thread keeps that socket: the layer runs it with its answer held
    // whole, and its rows read as any other's.
    QSqlQuery forward(dbUtils->getDb());
    forward.setForwardOnly(true);
    QVERIFY(dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT generate_series(1, 3)"), forward, false));
    QVERIFY(!forward.isForwardOnly());
    const zvdb::RawRows held(forward);
    QVERIFY(held.isValid());
    QCOMPARE(held.rowCount(), 3);
    dbUtils->clearQuery(forward);
    QSqlQuery prepared(dbUtils->getDb());
    prepared.setForwardOnly(true);
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT generate_series(1, :n)"),
                               QueryBindValueList{QueryBindValue(QStringLiteral("n"), 4)}, prepared, false));
    QVERIFY(!prepared.isForwardOnly());
    QVERIFY(prepared.last());
    QCOMPARE(prepared.value(0).toInt(), 4);
    QVERIFY(prepared.first());
    QCOMPARE(prepared.value(0).toInt(), 1);
    dbUtils->clearQuery(prepared);
    // No rows to read: not a SELECT.
    QSqlQuery write(dbUtils->getDb());
    QVERIFY(dbUtils->execQueryWithoutPrepare(QStringLiteral("CREATE TEMP TABLE t_raw(a int)"), write, false));
    QVERIFY(!zvdb::RawRows(write).isValid());
    dbUtils->clearQuery(write);
    // A SELECT of no rows is read: none.
    QSqlQuery none(dbUtils->getDb());
    QVERIFY(dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT 1 AS a WHERE false"), none, false));
    const zvdb::RawRows empty(none);
    QVERIFY(empty.isValid());
    QCOMPARE(empty.rowCount(), 0);
    QCOMPARE(empty.columnCount(), 1);
    dbUtils->clearQuery(none);
}

// A query that keeps numbers at full precision gets numeric as text (and
// float as doubles still): the raw read leaves them to it.
void DBRawRowsTest::numbersAsTextAreLeftToTheQuery()
{
    QSqlQuery query(dbUtils->getDb());
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QVERIFY(dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT 1.50::numeric, 2::int4"), query, false));
    const zvdb::RawRows raw(query);
    QVERIFY(raw.isValid());
    QCOMPARE(raw.kind(0), zvdb::RawRows::Other);
    QCOMPARE(raw.kind(1), zvdb::RawRows::Integer);
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("1.50"));
    dbUtils->clearQuery(query);
}

// What value() gives is what QSqlQuery::value gives for the same cell: the
// same type (a null of the column's type for a null), nullness, value and,
// for a text, the same null-or-empty string; for the types it makes itself
// and for those it leaves to the query alike.
void DBRawRowsTest::valuesAreTheQuerys_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("literals");
    QTest::newRow("bool") << "bool" << QStringList{"true", "false"};
    QTest::newRow("int2") << "int2" << QStringList{"-32768", "0", "32767"};
    QTest::newRow("int4") << "int4" << QStringList{"-2147483648", "-1", "0", "2147483647"};
    QTest::newRow("int8") << "int8"
                          << QStringList{"-9223372036854775808", "-9223372036854775807", "-1", "0", "7",
                                         "1000000000000000000", "9223372036854775807"};
    QTest::newRow("text") << "text"
                          << QStringList{"''", "' '", "'Поле 1'", "E'\\t\\n'", "E'\t\r\n\u0001'",
                                         "'½ € 😀 Незабудка'", "E'\uFEFFс меткой'", "E'\uFFFF'",
                                         "repeat('Длинный текст ', 400)"};
    QTest::newRow("varchar") << "varchar(20)" << QStringList{"'короткий'", "''"};
    QTest::newRow("bpchar") << "char(6)" << QStringList{"'ab'", "'абвгде'", "''"};
    QTest::newRow("name") << "name" << QStringList{"'pg_class'"};
    QTest::newRow("uuid") << "uuid" << QStringList{"'8c4c6e57-1f2a-4a5b-9c3d-0e1f2a3b4c5d'"};
    QTest::newRow("json") << "json" << QStringList{"'{\"a\": \"б\"}'", "'[]'"};
    QTest::newRow("jsonb") << "jsonb" << QStringList{"'{\"a\": 1}'"};
    QTest::newRow("numeric") << "numeric" << QStringList{"1.50", "-0", "'NaN'", "12345678901234567890.12"};
    QTest::newRow("float8") << "float8" << QStringList{"0.1", "'Infinity'", "'NaN'"};
    QTest::newRow("float4") << "float4" << QStringList{"0.1", "-1.5"};
    QTest::newRow("date") << "date" << QStringList{"'2026-12-29'", "'0001-01-01'"};
    QTest::newRow("time") << "time" << QStringList{"'10:11:12.5'"};
    QTest::newRow("timestamp") << "timestamp" << QStringList{"'2026-12-29 10:11:12.5'"};
    QTest::newRow("timestamptz") << "timestamptz" << QStringList{"'2026-12-29 10:11:12+03'"};
    QTest::newRow("bytea") << "bytea" << QStringList{"'\\x00ff'", "''"};
    QTest::newRow("oid") << "oid" << QStringList{"4294967295", "12"};
    QTest::newRow("interval") << "interval" << QStringList{"'1 day 2 hours'"};
    QTest::newRow("int4[]") << "int4[]" << QStringList{"'{1,2}'"};
}

void DBRawRowsTest::valuesAreTheQuerys()
{
    QFETCH(QString, type);
    QFETCH(QStringList, literals);
    QStringList rows;
    for (const QString &literal : literals)
        rows << QStringLiteral("((%1)::%2)").arg(literal, type);
    rows << QStringLiteral("(NULL::%1)").arg(type);
    // The column under test between two others, so that a column's form is
    // not read from its neighbour's.
    const QString sql =
        QStringLiteral("SELECT 'x'::text AS a, v, 5::int8 AS b FROM (VALUES %1) AS t(v)").arg(rows.join(QLatin1Char(',')));
    QSqlQuery query(dbUtils->getDb());
    QVERIFY(dbUtils->execQueryWithoutPrepare(sql, query, false));
    const zvdb::RawRows raw(query);
    QVERIFY(raw.isValid());
    int row = 0;
    while (query.next()) {
        for (int column = 0; column < 3; ++column) {
            const QVariant expected = query.value(column);
            const QVariant made = raw.value(query, query.at(), column);
            const QByteArray context = rows.value(row).toUtf8() + ", column " + QByteArray::number(column) + ": "
                                       + expected.typeName() + " " + expected.toString().toUtf8() + " against "
                                       + made.typeName() + " " + made.toString().toUtf8();
            QVERIFY2(made.userType() == expected.userType(), context.constData());
            QVERIFY2(made.isNull() == expected.isNull(), context.constData());
            QVERIFY2(made == expected || (made.userType() == QMetaType::Double && std::isnan(made.toDouble())
                                          && std::isnan(expected.toDouble())),
                     context.constData());
            QVERIFY2(made.toString().isNull() == expected.toString().isNull(), context.constData());
            QVERIFY2(made.toString() == expected.toString(), context.constData());
        }
        ++row;
    }
    QCOMPARE(row, rows.size());
    dbUtils->clearQuery(query);
}

// A column out of range, a row out of the answer and an answer that cannot
// be read in place give what the query gives, not a cell of another row.
void DBRawRowsTest::valuesOutOfTheAnswerAreTheQuerys()
{
    QSqlQuery query(dbUtils->getDb());
    QVERIFY(dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT 'a'::text, 1::int4"), query, false));
    const zvdb::RawRows raw(query);
    QVERIFY(raw.isValid());
    QVERIFY(query.next());
    QCOMPARE(raw.value(query, query.at(), 0), QVariant(QStringLiteral("a")));
    QVERIFY(!raw.value(query, query.at(), 2).isValid());
    QVERIFY(!raw.value(query, query.at(), -1).isValid());
    // One past the last row: read through the query, which stands on row 0.
    QCOMPARE(raw.value(query, 1, 1), QVariant(1));
    dbUtils->clearQuery(query);
    QSqlQuery inactive(dbUtils->getDb());
    const zvdb::RawRows none(inactive);
    QVERIFY(!none.value(inactive, 0, 0).isValid());
}

QTEST_GUILESS_MAIN(DBRawRowsTest)
#include "tst_dbrawrows.moc"
