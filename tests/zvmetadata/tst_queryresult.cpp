// Query parameters and results, and the operation result: map forms and
// the record accessors callers read rows with.
#include "objectoperationresult.h"
#include "queryresult.h"

#include <QtTest>

using QueryExecutor::QueryParams;
using QueryExecutor::QueryResult;

// Most tests start from sampleResult(), whose cell values encode their place, and compare what the
// accessors and the map forms give back. A row is either a map keyed by position or a compact flat
// list, and both must answer the same. The operation result tests at the end stand apart and use
// no rows.
class TestQueryResult : public QObject
{
    Q_OBJECT

private:
    // Two rows of result type 3 over the fields a, b, a (a twice).
    static QueryResult sampleResult()
    {
        QueryResult result;
        // The repeated name makes position 2 reachable by number only, since a lookup by name
        // stops at position 0.
        result.queryParams = QueryParams(3, QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")});
        result.result = true;
        result.queryStr = QStringLiteral("SELECT 1");
        result.fieldInfos.insert(QStringLiteral("b"), FieldInfo(QStringLiteral("field_1")));
        result.fieldInfos.insert(QStringLiteral("a"), FieldInfo(QStringLiteral("field_0")));
        for (int row = 0; row < 2; ++row) {
            QVariantMap record;
            for (int i = 0; i < 3; ++i) {
                QVariantMap cell;
                // The value is row * 10 + position, so a wrong row or column shows at once: 11 can
                // only be row 1, position 1.
                cell.insert(QStringLiteral("vl"), row * 10 + i);
                cell.insert(QStringLiteral("v"), QStringLiteral("view%1").arg(row * 10 + i));
                cell.insert(QStringLiteral("t"), 7);
                // Cells are keyed by position as text. Keyed by name, the two a columns would
                // overwrite each other.
                record.insert(QString::number(i), cell);
            }
            result.records.append(record);
        }
        result.lastErrorStrings.insert(QStringLiteral("lastErrorCode"), QStringLiteral("23505"));
        result.customErrorKind = QStringLiteral("haveUniques");
        return result;
    }

private slots:
    void paramsConstructors()
    {
        // A bare column count produces the positions as names; zero and negative counts produce
        // none.
        QCOMPARE(QueryParams(1, 3).fieldNames, (QStringList{"0", "1", "2"}));
        QVERIFY(QueryParams(1, 0).fieldNames.isEmpty());
        QVERIFY(QueryParams(1, -2).fieldNames.isEmpty());
        QCOMPARE(QueryParams(2, QVariantList{QStringLiteral("x"), 5}).fieldNames, (QStringList{"x", "5"}));
        // Braces keep this from being read as a function declaration. An empty map must give
        // usable defaults.
        const QueryParams empty{QVariantMap()};
        QCOMPARE(empty.resultType, 0);
        QVERIFY(!empty.showCustomErrorMessage);
    }

    void paramsMapRoundTrip()
    {
        QueryParams params(3, QStringList{QStringLiteral("Код"), QStringLiteral("Имя")});
        // Setting the message parameters also turns showCustomErrorMessage on, which the check
        // after the round trip relies on.
        params.setCustomErrorMessageParams({{QStringLiteral("name"), QStringLiteral("Имя")}},
                                           {QStringLiteral("haveLinks")});
        const QVariantMap map = params.toMap();
        // QVariantMap returns its keys sorted, so the order here is alphabetical and says nothing
        // about the order of insertion.
        QCOMPARE(map.keys(), (QStringList{"af", "fs", "scem", "ste", "t"}));
        const QueryParams back(map);
        QCOMPARE(back.resultType, 3);
        QCOMPARE(back.fieldNames, params.fieldNames);
        QVERIFY(back.showCustomErrorMessage);
        QCOMPARE(back.aliasFields, params.aliasFields);
        QCOMPARE(back.skipThisErrors, params.skipThisErrors);
    }

    // The map form crosses the application server: the column names (which
    // the rows of the all-columns form are read by) and the count of changed
    // rows go with it.
    void resultMapRoundTripKeepsEverything()
    {
        QueryResult result = sampleResult();
        // These column names differ from the requested names a, b, a on purpose, so a mix-up of
        // the two lists in the map form would be noticed.
        result.fieldNames = QStringList{QStringLiteral("field_0"), QStringLiteral("field_1")};
        result.rowsAffected = 7;
        const QueryResult back(result.toMap());
        QCOMPARE(back.queryParams.fieldNames, result.queryParams.fieldNames);
        QCOMPARE(back.result, true);
        QCOMPARE(back.queryStr, result.queryStr);
        QCOMPARE(back.fieldInfos.keys(), result.fieldInfos.keys());
        QCOMPARE(back.fieldInfos.value(QStringLiteral("a")).valueFieldName(), QStringLiteral("field_0"));
        QCOMPARE(back.records, result.records);
        QCOMPARE(back.lastErrorStrings, result.lastErrorStrings);
        QCOMPARE(back.customErrorKind, result.customErrorKind);
        QCOMPARE(back.getFieldNames(), result.fieldNames);
        QCOMPARE(back.rowsAffected, 7);
        // A map without the count reads as -1, which keeps "not known" apart from "no rows
        // changed".
        QCOMPARE(QueryResult(QVariantMap()).rowsAffected, -1);
    }

    void recordAccess()
    {
        const QueryResult result = sampleResult();
        // Each alias is listed once and in sorted order, although a is requested twice and the
        // info for b was inserted first.
        QCOMPARE(result.getFieldMetaAliases(), (QStringList{"a", "b"}));
        // A name listed twice answers its first position.
        QCOMPARE(result.getFieldNumber(QStringLiteral("a")), QStringLiteral("0"));
        // The position is returned as text, and an unknown name gives "-1" and not an empty
        // string.
        QCOMPARE(result.getFieldNumber(QStringLiteral("zz")), QStringLiteral("-1"));
        QVERIFY(!result.getRecordValue(QStringLiteral("zz")).isValid());
        // An invalid record reads the first row.
        QCOMPARE(result.getRecordValue(QStringLiteral("b")).toInt(), 1);
        QCOMPARE(result.getRecordValue(QStringLiteral("b"), result.records.at(1)).toInt(), 11);
        // This reaches the second a column, whose value in row 1 is 12.
        QCOMPARE(result.getRecordValue(2, result.records.at(1)).toInt(), 12);
        QCOMPARE(result.getRecordView(QStringLiteral("a"), result.records.at(1)).toString(), QStringLiteral("view10"));
        QCOMPARE(result.getRecordType(QStringLiteral("a")).toInt(), 7);
        QCOMPARE(result.size(), 2);
        QVERIFY(!result.isEmpty());

        // With no records there is no first row to fall back on, so the value is invalid.
        const QueryResult none;
        QVERIFY(!none.getRecordValue(QStringLiteral("a")).isValid());
        QVERIFY(none.isEmpty());
        QCOMPARE(none.size(), 0);
    }

    // Compact rows (what data units ask for) answer every getter as the map
    // rows do, and leave the process in the map form.
    void compactRowsReadAsMapRows()
    {
        const QueryResult maps = sampleResult();
        // Starting from a copy keeps everything but the rows and the flag equal, so any difference
        // below comes from the row form.
        QueryResult compact = maps;
        compact.queryParams.compactRows = true;
        compact.records.clear();
        for (int row = 0; row < 2; ++row) {
            QueryResult::CompactRow cells;
            // Each field takes three neighbouring entries: value, view, type. Field i starts at 3
            // * i, so the view of b in row 1 is entry 4, "view11".
            for (int i = 0; i < 3; ++i)
                cells << (row * 10 + i) << QStringLiteral("view%1").arg(row * 10 + i) << 7;
            compact.records.append(QVariant::fromValue(cells));
        }
        QVERIFY(QueryResult::compactRow(compact.records.at(1)));
        QVERIFY(!QueryResult::compactRow(maps.records.at(1)));
        const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("zz")};
        // The invalid variant stands for a call without a record, which both forms must answer
        // from the first row.
        for (const QVariant &which : {QVariant(), QVariant(0), QVariant(1)}) {
            const QVariant mapRecord = which.isValid() ? maps.records.at(which.toInt()) : QVariant();
            const QVariant compactRecord = which.isValid() ? compact.records.at(which.toInt()) : QVariant();
            for (const QString &name : names) {
                QCOMPARE(compact.getRecordValue(name, compactRecord), maps.getRecordValue(name, mapRecord));
                QCOMPARE(compact.getRecordView(name, compactRecord), maps.getRecordView(name, mapRecord));
                QCOMPARE(compact.getRecordType(name, compactRecord), maps.getRecordType(name, mapRecord));
            }
            // Positions -1 and 3 lie outside the three fields and must give the same answer in
            // both forms, without reading past the flat list.
            for (int number : {-1, 0, 2, 3})
                QCOMPARE(compact.getRecordValue(number, compactRecord), maps.getRecordValue(number, mapRecord));
            QCOMPARE(compact.getRecordMap(compactRecord), maps.getRecordMap(mapRecord));
        }
        QCOMPARE(compact.mapRecords(), maps.records);
        // toMap() expands the rows and drops the compact flag with them. If the flag stayed set,
        // the receiver would be told to expect a row form it did not get.
        const QueryResult back(compact.toMap());
        QCOMPARE(back.records, maps.records);
        QVERIFY(!back.queryParams.compactRows);
        QCOMPARE(back.getRecordView(QStringLiteral("b"), back.records.at(1)).toString(), QStringLiteral("view11"));

        // Values only (result type 4): one entry per field, no view or type.
        QueryResult values;
        values.queryParams = QueryParams(4, QStringList{QStringLiteral("x"), QStringLiteral("y")});
        values.queryParams.compactRows = true;
        // With one entry per field, y is entry 1 and not entry 3, so the accessors have to take
        // the result type into account to find a value.
        values.records.append(QVariant::fromValue(QueryResult::CompactRow{1, QStringLiteral("two")}));
        QCOMPARE(values.getRecordValue(QStringLiteral("y")).toString(), QStringLiteral("two"));
        QVERIFY(!values.getRecordView(QStringLiteral("y")).isValid());
        const QVariantMap row = values.mapRecords().first().toMap();
        QCOMPARE(row.keys(), (QStringList{"0", "1"}));
        // The expanded cell holds the value key alone; no empty view or type is added.
        QCOMPARE(row.value(QStringLiteral("1")).toMap(), (QVariantMap{{QStringLiteral("vl"), QStringLiteral("two")}}));
    }

    void operationResultForms_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << QVariant(QStringLiteral("FAIL")) << QStringLiteral("FAIL");
        QTest::newRow("number") << QVariant(5) << QStringLiteral("5");
    }

    void operationResultForms()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        // Built from a single value, the result keeps it twice: as text in result, and with its
        // original type under the "result" property, so the number 5 is still a number there.
        const ObjectOperationResult fromValue(value);
        QCOMPARE(fromValue.result, text);
        QCOMPARE(fromValue.messageType, 3);
        QCOMPARE(fromValue.properties.value(QStringLiteral("result")), value);
    }

    void operationResultMaps()
    {
        const ObjectOperationResult defaults;
        QCOMPARE(defaults.result, QStringLiteral("SUCCESS"));
        QCOMPARE(defaults.messageType, 3);
        QCOMPARE(defaults.autoCloseTime, 0);
        QVERIFY(defaults.properties.isEmpty());

        ObjectOperationResult empty;
        // Reading an empty map does not restore the defaults: the text becomes empty and the
        // message type 0, where a new object has "SUCCESS" and 3.
        empty.fromMap(QVariantMap());
        QVERIFY(empty.result.isEmpty());
        QCOMPARE(empty.messageType, 0);

        const ObjectOperationResult full(QStringLiteral("FAIL"), QStringLiteral("Нет"), QStringLiteral("Подробно"), 2,
                                         1500, {{QStringLiteral("id"), 42}});
        ObjectOperationResult back;
        back.fromMap(full.toMap());
        // Comparing the two map forms covers all the entries that toMap() writes in one check.
        QCOMPARE(back.toMap(), full.toMap());
        QCOMPARE(back.autoCloseTime, 1500);
    }
};

QTEST_GUILESS_MAIN(TestQueryResult)
#include "tst_queryresult.moc"
