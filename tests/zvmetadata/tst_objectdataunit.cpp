// Object data units without a database: cells and rows with their map
// forms, field and row access, sorting in memory, the INSERT text, and the
// windows that paging asks the executor for (a stand-in executor serves a
// table of 250 rows ordered by id).
#include "datahelper.h"
#include "objectdataservices.h"
#include "objectdataunit.h"
#include "projectsettings.h"
#include "queryexecutor.h"

#include <QtTest>

#include <limits>

#include <memory>

namespace {

// In the unit that makeUnit builds, this alias has position 0 and sumAlias has position 1; the map
// form by position shows these numbers as keys.
const QString nameAlias = QStringLiteral("Наименование");
const QString sumAlias = QStringLiteral("Сумма");

FieldInfo makeField(const QString &alias, const QString &name)
{
    FieldInfo field(name);
    field.fieldName = name;
    field.fieldMetaAlias = alias;
    // The same table alias stands in the registered data unit and before the dot in sort orders
    // such as "Т.Наименование ASC", so field, unit and order text have to agree on it.
    field.tableMetaAlias = QStringLiteral("Т");
    return field;
}

// Serves "SELECT ... FROM Т" over ids 1..rowCount in id order, reading the
// paging markers and the keyset bind value the way the database would.
class TableExecutor : public QueryExecutor::QueryExecutor
{
public:
    // Tests lower this to make the table hold less than the unit's total: 120 for a short answer,
    // 0 for an empty one.
    int rowCount = 250;
    // A test sets this back to zero before a step, so that it counts the reads of that step alone.
    int calls = 0;
    // The text and both value lists are overwritten by each call, so after several reads a test
    // sees only the latest one.
    QString lastText;
    QueryBindValueList lastBinds;
    QueryBindValueList lastReplaces;

    using QueryExecutor::QueryExecutor::execQuery;

    ::QueryExecutor::QueryResult execQuery(QString queryStr, ::QueryExecutor::QueryParams queryParams, bool,
                                           QueryBindValueList constBindValues, QueryBindValueList replaceValues, bool,
                                           bool, QString) override
    {
        ++calls;
        lastText = queryStr;
        lastBinds = constBindValues;
        lastReplaces = replaceValues;
        // The paging numbers come as replace values, keyed here by marker name, while the keyset
        // anchor comes as a bind value; the two lists are therefore read separately.
        QMap<QString, int> paging;
        for (const QueryBindValue &value : replaceValues)
            paging.insert(value.name(), value.value().toInt());
        QList<int> ids;
        for (int id = 1; id <= rowCount; ++id)
            ids.append(id);
        // The direction is taken from the query text itself: a descending order by the id alias
        // means that the unit is reading backward from its anchor.
        const bool backward = queryStr.contains(QStringLiteral("Т.Код DESC"));
        // Only the first keyset value matters, because the served table is ordered by id alone.
        // Without such a bind the whole id list goes on to the offset and limit steps.
        for (const QueryBindValue &value : constBindValues) {
            if (value.name() != QLatin1String("additionalValue0"))
                continue;
            const int anchor = value.value().toInt();
            // A comparison with equality against a ROW expression keeps the anchor row itself. The
            // plain form "(Т.Код > :additionalValue0)" does not match, so anchor 200 keeps the ids
            // from 201 on.
            const bool inclusive = queryStr.contains(QLatin1String("=  ROW")) || queryStr.contains(QLatin1String("= ROW"));
            QList<int> kept;
            for (int id : ids) {
                const bool after = inclusive ? id >= anchor : id > anchor;
                const bool before = inclusive ? id <= anchor : id < anchor;
                // Forward reading keeps the ids above the anchor, backward reading those below it:
                // anchor 31 read backward keeps 1 to 30.
                if (backward ? before : after)
                    kept.append(id);
            }
            ids = kept;
        }
        // The list is reversed before it is cut, so that a limit takes the rows nearest the
        // anchor. Of the ids 1 to 30, a limit of 10 then gives 30 down to 21; cutting first would
        // give 1 to 10.
        if (backward)
            std::reverse(ids.begin(), ids.end());
        // An offset read takes its window from the ordered list: offset 100 with count 100 gives
        // the ids 101 to 200, or fewer when the table ends earlier.
        if (paging.contains(QStringLiteral("offsetForMeta")))
            ids = ids.mid(paging.value(QStringLiteral("offsetForMeta")), paging.value(QStringLiteral("countForMeta")));
        if (paging.contains(QStringLiteral("limitForMeta")))
            ids = ids.mid(0, paging.value(QStringLiteral("limitForMeta")));
        ::QueryExecutor::QueryResult result;
        // The parameters are handed back with the answer and the result is marked successful, also
        // when no record is left, so an empty answer is not an error.
        result.queryParams = queryParams;
        result.result = true;
        for (int id : ids) {
            // A record is keyed by the column's position as text, not by its name, and each column
            // holds a small map with the value, its text and a type of 0.
            QVariantMap record;
            for (int i = 0; i < queryParams.fieldNames.size(); ++i) {
                const QString name = queryParams.fieldNames.at(i);
                // The id column carries the number itself, and other columns their name followed
                // by the id, so each cell shows which row it came from.
                QVariant value = name == QStringLiteral("Код") ? QVariant(id) : QVariant(QStringLiteral("%1%2").arg(name).arg(id));
                record.insert(QString::number(i), QVariantMap{{QStringLiteral("vl"), value},
                                                              {QStringLiteral("v"), value.toString()},
                                                              {QStringLiteral("t"), 0}});
            }
            result.records.append(record);
        }
        return result;
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration; a slot whose name ends in
// _data fills the table of rows for the slot of the same name without that ending.
class TestObjectDataUnit : public QObject
{
    Q_OBJECT

private:
    // Owned by the test object through the Qt parent. makeUnit looks the data unit up through the
    // global dataHelper, so what is registered here has to be reachable there.
    DataHelper *helper = nullptr;

    // A unit over the registered data unit "test_unit" with two fields.
    std::unique_ptr<ObjectDataUnit> makeUnit()
    {
        auto unit = std::make_unique<ObjectDataUnit>(ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), 5));
        unit->dataObjectInfo = ObjectHelper::ObjectInfo(QStringLiteral("test_unit"));
        unit->dataUnit = dataHelper->findDataUnit(QStringLiteral("test_unit"));
        unit->setObjectFields({makeField(nameAlias, QStringLiteral("name")), makeField(sumAlias, QStringLiteral("amount"))});
        // The index maps aliases to positions, so it is filled after the fields are set. Tests
        // that replace the field list and then work with cells by alias fill it again.
        unit->fillDataFieldsIndex();
        return unit;
    }

    // Leaves the type and the valid flag at their defaults, which means a valid cell without a
    // type.
    static ObjectDataUnit::DataItem::DataField cell(const QVariant &value, const QString &view)
    {
        ObjectDataUnit::DataItem::DataField field;
        field.value = value;
        field.view = view;
        return field;
    }

private slots:
    // Runs once before the other slots, so the registered unit is there for each makeUnit call.
    void initTestCase()
    {
        helper = new DataHelper(this);
        DataHelper::DataUnit unit(QStringLiteral("test_unit"));
        // The id and uuid aliases are not in the field list of makeUnit. They are known through
        // the data unit only, and later tests still read and write them by alias.
        unit.tableIdMetaAlias = QStringLiteral("Код");
        unit.tableUuidMetaAlias = QStringLiteral("УУИД");
        unit.tableId = QStringLiteral("id");
        unit.tableName = QStringLiteral("dict_t");
        unit.schemaName = QStringLiteral("s_content");
        unit.tableMetaAlias = QStringLiteral("Т");
        unit.tableTypeMetaAlias = QStringLiteral("Справочник");
        helper->addDataUnit(unit);
    }

    void dataFieldMapForms()
    {
        const ObjectDataUnit::DataItem::DataField defaults;
        // A default cell is valid and writes nothing but that flag, while an invalid cell writes
        // an empty map. Reading an empty map therefore has to give an invalid cell, or the two
        // would be confused on the way back.
        QCOMPARE(defaults.toMap(), (QVariantMap{{QStringLiteral("va"), true}}));
        ObjectDataUnit::DataItem::DataField bare;
        bare.valid = false;
        QVERIFY(bare.toMap().isEmpty());
        ObjectDataUnit::DataItem::DataField fromEmpty;
        fromEmpty.fromMap(QVariantMap());
        QVERIFY(!fromEmpty.valid);
        ObjectDataUnit::DataItem::DataField full = cell(12, QStringLiteral("двенадцать"));
        // The type id is far above 2^53, so it would not survive in general if the map form passed
        // such numbers through a double.
        full.typeId = 1ULL << 60;
        ObjectDataUnit::DataItem::DataField back;
        back.fromMap(full.toMap());
        QCOMPARE(back.value, full.value);
        QCOMPARE(back.view, full.view);
        QCOMPARE(back.typeId, full.typeId);
        QVERIFY(back.valid);
        // Views decide equality without letter case; without a type the
        // order is that of the views as text.
        QVERIFY(cell(1, QStringLiteral("Абв")) == cell(2, QStringLiteral("абВ")));
        // The values would order the other way, 9 before 10, but as text "10" comes first because
        // the character 1 sorts before 9.
        QVERIFY(cell(10, QStringLiteral("10")) < cell(9, QStringLiteral("9")));
    }

    void dataItemMapForms()
    {
        auto unit = makeUnit();
        ObjectDataUnit::DataItem item;
        item.objectDataUnit = unit.get();
        // This is 9007199254740993, the first whole number that a double cannot hold. Written as a
        // number it could come back as ...992, which is why the map has to carry the id as text.
        item.id = (1ULL << 53) + 1;
        item.uuid = QStringLiteral("u-1");
        item.emptyItem = false;
        item.setDataField(sumAlias, cell(5, QStringLiteral("5")));
        // With false the cells are keyed by position, so the sum is found under "1"; with true
        // they are keyed by alias.
        const QVariantMap byIndex = item.toMap(false);
        QCOMPARE(byIndex.value(QStringLiteral("id")).userType(), int(QMetaType::QString));
        QVERIFY(byIndex.value(QStringLiteral("dfmap")).toMap().contains(QStringLiteral("1")));
        QVERIFY(item.toMap(true).value(QStringLiteral("dfmap")).toMap().contains(sumAlias));

        ObjectDataUnit::DataItem back;
        back.fromMap(item.toMap(true), true);
        // The owner travels in the map too: the fresh row had no unit and takes it from there,
        // which it needs to turn aliases back into positions.
        QCOMPARE(back.getObjectDataUnit(), unit.get());
        QCOMPARE(back.id, item.id);
        QCOMPARE(back.getDataField(sumAlias).value.toInt(), 5);

        // Without an owner only decimal keys are read; a numeric id is taken too.
        QVariantMap ownerless = item.toMap(true);
        ownerless.remove(QStringLiteral("odu"));
        ownerless.insert(QStringLiteral("id"), 77);
        QVariantMap fields = ownerless.value(QStringLiteral("dfmap")).toMap();
        // The map now holds two cells, one under the alias of the sum and one under "0". With no
        // owner to resolve the alias, only the cell at position 0 is left after reading.
        fields.insert(QStringLiteral("0"), cell(1, QStringLiteral("x")).toMap());
        ownerless.insert(QStringLiteral("dfmap"), fields);
        ObjectDataUnit::DataItem plain;
        plain.fromMap(ownerless, true);
        QVERIFY(!plain.getObjectDataUnit());
        QCOMPARE(plain.id, DBSerial(77));
        QCOMPARE(plain.getDataFields().keys(), (QList<quint32>{0}));
    }

    // The cells of a row by position: read like a hash (presence, order of
    // positions, removal, positions far beyond a field list), copies share
    // until written.
    void dataFieldListByPosition()
    {
        ObjectDataUnit::DataItem::DataFieldList list;
        QVERIFY(list.isEmpty());
        list.insert(2, cell(QStringLiteral("b"), QStringLiteral("B")));
        list.insert(0, cell(QStringLiteral("a"), QStringLiteral("A")));
        // A position far beyond the others must not count the gap as cells: the size stays 3, and
        // the neighbour 99999 is still absent.
        list.insert(100000, cell(7, QStringLiteral("far")));
        QCOMPARE(list.size(), 3);
        QVERIFY(list.contains(0) && list.contains(2) && list.contains(100000));
        QVERIFY(!list.contains(1) && !list.contains(3) && !list.contains(99999));
        QCOMPARE(list.keys(), (QList<quint32>{0, 2, 100000}));
        // Reading an absent position gives a default cell, or the fallback passed as the second
        // argument, and adds nothing to the list.
        QCOMPARE(list.value(1).view, QString());
        QCOMPARE(list.value(1, cell(1, QStringLiteral("otherwise"))).view, QStringLiteral("otherwise"));
        QCOMPARE(list.value(100000).view, QStringLiteral("far"));
        const QHash<quint32, ObjectDataUnit::DataItem::DataField> hash = list.toHash();
        QCOMPARE(hash.size(), 3);
        QCOMPARE(hash.value(2).view, QStringLiteral("B"));

        ObjectDataUnit::DataItem::DataFieldList copy = list;
        // Writing through the index operator separates the copy from the list it was made from; it
        // also creates a cell at an absent position, so the copy then holds 0, 2, 5 and 100000.
        copy[0].view = QStringLiteral("changed");
        copy[5].value = 5;
        QCOMPARE(list.value(0).view, QStringLiteral("A"));
        QCOMPARE(copy.value(0).view, QStringLiteral("changed"));
        QCOMPARE(copy.size(), 4);
        // The answer is the number of cells removed, so a second removal of the same position
        // gives 0 and is no error.
        QCOMPARE(copy.remove(5), 1);
        QCOMPARE(copy.remove(5), 0);
        QCOMPARE(copy.remove(100000), 1);
        QCOMPARE(copy.keys(), (QList<quint32>{0, 2}));
        // Assigning a hash replaces the content. The hash was taken before the removals, so
        // position 100000 is back.
        copy = hash;
        QCOMPARE(copy.keys(), (QList<quint32>{0, 2, 100000}));
        copy.clear();
        QVERIFY(copy.isEmpty());
        QVERIFY(copy.constBegin() == copy.constEnd());
    }

    // A cell whose view is its value's text gives the same view as the
    // value's QVariant text, through every way out of the list.
    void viewOfValueIsTheValueText_data()
    {
        // The rows are values whose text is easy to get wrong when it is built without QVariant:
        // nulls, the ends of the integer ranges and timestamps with different time specifications.
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << QVariant(QStringLiteral("Склад 1"));
        QTest::newRow("null text") << QVariant(QVariant::String);
        QTest::newRow("integer") << QVariant(qlonglong(-42));
        QTest::newRow("zero") << QVariant(0);
        QTest::newRow("int bounds") << QVariant(std::numeric_limits<int>::min());
        QTest::newRow("int top") << QVariant(std::numeric_limits<int>::max());
        QTest::newRow("long bounds") << QVariant(std::numeric_limits<qlonglong>::min());
        QTest::newRow("unsigned top") << QVariant(std::numeric_limits<qulonglong>::max());
        // Above the largest int, 2147483647, so this value shows whether an unsigned number is
        // kept unsigned.
        QTest::newRow("unsigned int") << QVariant(4000000000u);
        QTest::newRow("null integer") << QVariant(QVariant::Int);
        QTest::newRow("number") << QVariant(12.5);
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("local time") << QVariant(QDateTime(QDate(2026, 3, 9), QTime(7, 5, 3, 45)));
        // A moment just before 1970 in local time, where counting from the epoch can give a
        // negative number, and with no milliseconds set.
        QTest::newRow("local time, whole second") << QVariant(QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59)));
        QTest::newRow("UTC") << QVariant(QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5, 6), Qt::UTC));
        QTest::newRow("offset") << QVariant(QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5), Qt::OffsetFromUTC, 3600));
        // Qt's ISO date text covers years up to 9999, so this value lies just past that edge; the
        // next one needs its year padded to four digits.
        QTest::newRow("year 10000") << QVariant(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC));
        QTest::newRow("year 5") << QVariant(QDateTime(QDate(5, 6, 7), QTime(8, 9), Qt::UTC));
        QTest::newRow("null timestamp") << QVariant(QVariant::DateTime);
        QTest::newRow("date") << QVariant(QDate(2026, 12, 18));
        QTest::newRow("null date") << QVariant(QVariant::Date);
    }

    // The view is compared with QVariant's own text through a read by position, an iterator, the
    // hash form and a written copy, since each of them may have to make the view on its own.
    void viewOfValueIsTheValueText()
    {
        QFETCH(QVariant, value);
        ObjectDataUnit::DataItem::DataFieldList list;
        list.insertViewOfValue(1, value, 11);
        // A second cell at a distant position checks that such cells make their view in the same
        // way as the near ones.
        list.insertViewOfValue(5000, value, 11);
        const QString expected = value.toString();
        QCOMPARE(list.value(1).view, expected);
        QCOMPARE(list.value(5000).view, expected);
        QCOMPARE(list.value(1).typeId, quint64(11));
        QVERIFY(list.cellValue(1) == value);
        QCOMPARE(list.constBegin().value().view, expected);
        QCOMPARE(list.toHash().value(1).view, expected);
        ObjectDataUnit::DataItem::DataFieldList written = list;
        // Only the value is changed, so the view must stay the text of the former value. It has to
        // be fixed before the write, or it would follow to "other".
        written[1].value = QStringLiteral("other");
        QCOMPARE(written.value(1).view, expected);
        QCOMPARE(list.value(1).view, expected);
    }

    // A reader that shows dates from their values (the table) gets no view
    // made for a date, time or stamp whose view is its value's text; every
    // other cell, and a null date, comes with its view as before.
    void datesFromValueLeaveTheirViewUnmade_data()
    {
        // The second column tells whether a view is expected when the reader asks for dates to be
        // left without one.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("viewMade");
        QTest::newRow("stamp") << QVariant(QDateTime(QDate(2026, 3, 9), QTime(7, 5, 3))) << false;
        QTest::newRow("date") << QVariant(QDate(2026, 12, 18)) << false;
        QTest::newRow("time") << QVariant(QTime(10, 11, 12)) << false;
        QTest::newRow("null stamp") << QVariant(QVariant::DateTime) << true;
        QTest::newRow("flag") << QVariant(true) << true;
        QTest::newRow("number") << QVariant(7) << true;
        QTest::newRow("text") << QVariant(QStringLiteral("Склад")) << true;
    }

    void datesFromValueLeaveTheirViewUnmade()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, viewMade);
        ObjectDataUnit::DataItem::DataFieldList list;
        // Position 0 holds a cell whose view is derived from its value, and position 1 the same
        // value with a view given by hand; only the first may come back without a view.
        list.insertViewOfValue(0, value, 11);
        ObjectDataUnit::DataItem::DataField given;
        given.value = value;
        given.view = QStringLiteral("своё");
        list.insert(1, given);
        QVariant read;
        QString view;
        // The last argument says that the reader shows dates from their values. For the date row
        // this leaves the view empty, and the same read with false then gives "2026-12-18".
        list.valueAndView(0, read, view, true);
        QVERIFY(read == value);
        QCOMPARE(view, viewMade ? value.toString() : QString());
        list.valueAndView(0, read, view, false);
        QCOMPARE(view, value.toString());
        // A view of its own is always given.
        list.valueAndView(1, read, view, true);
        QCOMPARE(view, QStringLiteral("своё"));
    }

    void rowsOfOtherUnitsCarryCellsByAlias()
    {
        auto source = makeUnit();
        auto target = std::make_unique<ObjectDataUnit>();
        // Position 0 means a different field here than in the source unit, while the sum is at
        // position 1 in both.
        target->setObjectFields({makeField(QStringLiteral("Другое"), QStringLiteral("other")), makeField(sumAlias, QStringLiteral("amount"))});
        target->fillDataFieldsIndex();

        ObjectDataUnit::DataItem from;
        from.objectDataUnit = source.get();
        from.id = 3;
        from.setDataField(nameAlias, cell(QStringLiteral("n"), QStringLiteral("n")));
        from.setDataField(sumAlias, cell(9, QStringLiteral("9")));
        ObjectDataUnit::DataItem to;
        to.objectDataUnit = target.get();
        to.setDataField(QStringLiteral("Другое"), cell(1, QStringLiteral("keep")));
        // Assignment keeps the target's own unit, takes the id and matches cells by alias. Copying
        // by position would put "n" over the "keep" cell at position 0; the name has no place in
        // the target and is dropped.
        to = from;
        QCOMPARE(to.getObjectDataUnit(), target.get());
        QCOMPARE(to.id, DBSerial(3));
        QCOMPARE(to.getDataField(sumAlias).value.toInt(), 9);
        QCOMPARE(to.getDataField(QStringLiteral("Другое")).view, QStringLiteral("keep"));
        QCOMPARE(to.getDataFields().size(), 2);

        // Once its unit is gone a row ignores alias writes.
        source.reset();
        // The row does not own its unit and notices its destruction: the reference reads as null
        // instead of pointing at freed memory.
        QVERIFY(!from.getObjectDataUnit());
        from.setDataField(sumAlias, cell(1, QStringLiteral("1")));
        QVERIFY(from.getDataField(sumAlias).value.isNull());
        ObjectDataUnit::DataItem blank;
        // Clearing the flag alone does not make a row count as filled; this one has no unit, id or
        // cells.
        blank.emptyItem = false;
        QVERIFY(blank.isEmpty());
    }

    void cellAccessByRow()
    {
        auto unit = makeUnit();
        unit->setDataItemsCount(10);
        // No row exists yet, although the count was set to 10. This write creates row 5, and the
        // count becomes 6, the highest row number plus one.
        unit->setObjectFieldValue(sumAlias, 42, 5, true);
        QCOMPARE(unit->getDataItemsCount(), 6);
        QCOMPARE(unit->getObjectFieldValue(sumAlias, 5).toInt(), 42);
        unit->setObjectFieldView(sumAlias, QStringLiteral("сорок два"), 5);
        QCOMPARE(unit->getObjectFieldView(sumAlias, 5), QStringLiteral("сорок два"));
        QCOMPARE(unit->getObjectFieldValue(sumAlias, 5).toInt(), 42);
        // Aliases the unit does not index read as a default cell and are not written.
        unit->setObjectFieldValue(QStringLiteral("Нет"), 1, 5);
        QVERIFY(unit->getObjectDataField(QStringLiteral("Нет"), 5).value.isNull());

        // The id alias: a cell write changes the id but not the id map,
        // a value write re-registers the row.
        ObjectDataUnit::DataItem::DataField id = cell(100, QString());
        unit->setObjectDataField(QStringLiteral("Код"), id, 5);
        QCOMPARE(unit->getObjectFieldValue(QStringLiteral("Код"), 5).toULongLong(), 100ULL);
        QCOMPARE(unit->getObjectFieldView(QStringLiteral("Код"), 5), QStringLiteral("100"));
        QVERIFY(!unit->getObjectItemNumbers().contains(100));
        const ObjectDataUnit::DataItem row = unit->getObjectDataItem(5);
        QCOMPARE(unit->getDataItemFieldView(row, QStringLiteral("Код")), QString());
        unit->setObjectFieldValue(QStringLiteral("Код"), 101, 5);
        QCOMPARE(unit->getObjectItemNumbers().value(101), quint32(5));
        QCOMPARE(unit->getObjectDataItemNumberById(101), 5);
        // An unknown id is answered with the number of prepared rows, not with -1. Here one row is
        // loaded, so the answer is 1; a caller has to compare with that count.
        QCOMPARE(unit->getObjectDataItemNumberById(999), unit->getPreparedDataItemsCount());
        unit->setObjectFieldValue(QStringLiteral("УУИД"), QStringLiteral("u5"), 5);
        QCOMPARE(unit->getObjectFieldValue(QStringLiteral("УУИД"), 5).toString(), QStringLiteral("u5"));

        // A row marked empty is left alone by removal by id, so one row remains; once the mark is
        // cleared, the same call removes it.
        unit->setObjectDataItemEmptyItem(true, 5);
        unit->removeObjectDataItemById(101, true);
        QCOMPARE(unit->getPreparedDataItemsCount(), 1);
        unit->setObjectDataItemEmptyItem(false, 5);
        unit->removeObjectDataItemById(101, true);
        QCOMPARE(unit->getPreparedDataItemsCount(), 0);
        QCOMPARE(unit->getDataItemsCount(), 0);
    }

    void removalLeavesGapsUntilRenumbered()
    {
        auto unit = makeUnit();
        for (int i = 0; i < 10; ++i)
            unit->setObjectFieldValue(QStringLiteral("Код"), i + 1, i, true);
        // Removal lowers the count but does not move the later rows, so row number 3 is simply
        // missing until the renumbering.
        unit->removeObjectDataItem(3, true);
        QCOMPARE(unit->getDataItemsCount(), 9);
        QVERIFY(!unit->dataItems.contains(3));
        unit->removeObjectDataItem(7);
        // Closes both gaps and rebuilds the id map. The ids left are 1, 2, 3, 5, 6, 7, 9 and 10,
        // so row 3 now has id 5 and id 10 is at row 7.
        unit->recalcDataItemsNumbers();
        QCOMPARE(unit->dataItems.keys().size(), 8);
        QCOMPARE(unit->getObjectDataItem(3).id, DBSerial(5));
        QCOMPARE(unit->getObjectItemNumbers().value(10), quint32(7));
    }

    void fieldDescriptions()
    {
        auto unit = makeUnit();
        FieldInfo hidden = makeField(QStringLiteral("Скрытое"), QStringLiteral("hidden"));
        // This property keeps the field out of the alias list; passing true to the getters
        // includes it.
        hidden.properties.insert(QStringLiteral("acc"), false);
        QList<FieldInfo> fields = unit->getObjectFields(true);
        fields.append(hidden);
        unit->setObjectFields(fields);
        QCOMPARE(unit->getObjectFieldMetaAliases(), (QStringList{nameAlias, sumAlias}));
        QCOMPARE(unit->getObjectFieldMetaAliases(true).size(), 3);

        FieldInfo changed = makeField(sumAlias, QStringLiteral("renamed"));
        changed.necessaryField = true;
        changed.comment = QStringLiteral("новый");
        // The stored field is found by its alias. The necessary flag is taken over, while the
        // field name and the comment of the stored field stay as they were.
        unit->setObjectField(changed);
        const FieldInfo stored = unit->getObjectField(sumAlias);
        QVERIFY(stored.necessaryField);
        QCOMPARE(stored.fieldName, QStringLiteral("amount"));
        QVERIFY(stored.comment.isEmpty());

        // The id is not in the field list, so its description is made from the data unit: column
        // "id" of table alias "Т". An alias known to neither gives an empty description.
        const FieldInfo id = unit->getObjectField(QStringLiteral("Код"));
        QCOMPARE(id.fieldName, QStringLiteral("id"));
        QCOMPARE(id.tableMetaAlias, QStringLiteral("Т"));
        QVERIFY(unit->getObjectField(QStringLiteral("Нет")).fieldMetaAlias.isEmpty());
    }

    void insertTextIsBuiltOnceWithoutCalculatedFields()
    {
        auto unit = makeUnit();
        QList<FieldInfo> fields = unit->getObjectFields(true);
        FieldInfo calculated = makeField(QStringLiteral("Вычисляемое"), QStringLiteral("calc"));
        calculated.calcField = true;
        fields.append(calculated);
        unit->setObjectFields(fields);
        QCOMPARE(unit->getInsertQuery(),
                 QStringLiteral("NATIVE INSERT INTO @metaschema@.dict_t(name,amount) VALUES (:name,:amount) returning id"));
        // The first call has built and kept the text, so asking with false still returns the
        // native form.
        QCOMPARE(unit->getInsertQuery(false), unit->getInsertQuery(true));
        // The form with aliases needs a unit that has not built its text yet, hence a second one.
        auto other = makeUnit();
        QCOMPARE(other->getInsertQuery(false),
                 QStringLiteral("INSERT INTO s_content.dict_t(Наименование,Сумма) VALUES (:Наименование,:Сумма) returning Код"));
    }

    void parsedSortOrders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("tail");
        QTest::newRow("desc") << "Т.Наименование DESC" << nameAlias << "DESC" << "";
        QTest::newRow("nulls") << "Т.Наименование ASC NULLS LAST" << nameAlias << "ASC" << "NULLS LAST";
        // Without a table alias before a dot the field is not resolved, although the name itself
        // is known; the direction is still read.
        QTest::newRow("no dot") << "Наименование ASC" << "" << "ASC" << "";
        QTest::newRow("no keyword is ascending") << "Т.Наименование" << nameAlias << "ASC" << "";
        // The part after the dot is no alias here but equals the formula of the calculated field
        // that the test adds, so the order resolves to that field.
        QTest::newRow("formula") << "Т.amount*2 ASC" << "Двойная" << "ASC" << "";
    }

    void parsedSortOrders()
    {
        QFETCH(QString, text);
        QFETCH(QString, alias);
        QFETCH(QString, direction);
        QFETCH(QString, tail);
        auto unit = makeUnit();
        QList<FieldInfo> fields = unit->getObjectFields(true);
        FieldInfo doubled = makeField(QStringLiteral("Двойная"), QStringLiteral("twice"));
        doubled.calcField = true;
        doubled.formula = QStringLiteral("amount*2");
        fields.append(doubled);
        unit->setObjectFields(fields);
        unit->fillDataFieldsIndex();
        const auto orders = unit->getParsedSortOrders({text});
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders.first().fieldMetaAlias, alias);
        QCOMPARE(orders.first().sortDirection, direction);
        QCOMPARE(orders.first().sortTail, tail);
        // Looking up an alias that is not in the index gives 0, which is also the position of the
        // name field. An unresolved order is thus told apart by its empty alias, not by its index.
        QCOMPARE(orders.first().fieldIndex, quint32(unit->getDataFieldsIndex().value(alias)));
    }

    void sortInMemory()
    {
        auto unit = makeUnit();
        const QStringList names{QStringLiteral("б"), QStringLiteral("А"), QStringLiteral("а"), QStringLiteral("в")};
        for (int i = 0; i < names.size(); ++i) {
            ObjectDataUnit::DataItem item;
            item.objectDataUnit = unit.get();
            // The ids run down, 10, 9, 8, 7, against the order of insertion, so a tie decided by
            // insertion would give another result than one decided by id.
            item.id = DBSerial(10 - i);
            item.setDataField(nameAlias, cell(names.at(i), names.at(i)));
            // Row numbers start at 100 so that the sort has to renumber the rows from 0 and not
            // just swap them.
            unit->setObjectDataItem(item, 100 + i);
        }
        unit->sort({QStringLiteral("Т.Наименование ASC")});
        QCOMPARE(unit->dataItems.keys().size(), 4);
        // "А" and "а" are equal without case: the ids decide (8 before 9).
        QList<DBSerial> ids;
        for (quint32 i = 0; i < 4; ++i)
            ids.append(unit->dataItems.value(i).id);
        QCOMPARE(ids, (QList<DBSerial>{8, 9, 10, 7}));
        QCOMPARE(unit->getObjectItemNumbers().value(7), quint32(3));
        unit->sort({QStringLiteral("Т.Код DESC")});
        QCOMPARE(unit->dataItems.value(0).id, DBSerial(10));
        // The orders passed to the sort are used once and not stored, so they do not change what
        // later reads ask the database for.
        QVERIFY(unit->sortOrders.isEmpty());
    }

    void findDataItemAnswersFromMemory()
    {
        auto unit = makeUnit();
        unit->setObjectFieldValue(QStringLiteral("Код"), 7, 2, true);
        QCOMPARE(unit->findDataItem(0), -1);
        // With true the search stays within the loaded rows, and an id that is not among them
        // gives -1.
        QCOMPARE(unit->findDataItem(7, true), 2);
        QCOMPARE(unit->findDataItem(8, true), -1);
        // Prefilled units and fully loaded units never ask the database.
        unit->setPrefilled(true);
        QCOMPARE(unit->findDataItem(8), -1);
        unit->setPrefilled(false);
        // Making the total equal to the number of loaded rows is what marks the unit as fully
        // loaded.
        unit->totalItemsCount = unit->getPreparedDataItemsCount();
        QCOMPARE(unit->findDataItem(8), -1);
    }

    void scriptSurface()
    {
        const QMetaObject &meta = ObjectDataUnit::staticMetaObject;
        // Subtracting the offset leaves out inherited methods. Each shorter form that moc makes
        // for a default argument counts as a method of its own, so adding or dropping a default
        // changes this number too.
        QCOMPARE(meta.methodCount() - meta.methodOffset(), 126);
        QCOMPARE(meta.method(meta.methodOffset()).name(), QByteArray("isEmpty"));
        QCOMPARE(meta.method(meta.methodCount() - 1).name(), QByteArray("setObjectField"));
        // Shorter forms: refresh without arguments counts the rows.
        auto unit = makeUnit();
        // The call goes by name through the meta-object, as a script would make it, so it fails at
        // run time if the method is no longer invokable.
        QVERIFY(QMetaObject::invokeMethod(unit.get(), "getObjectFieldMetaAliases",
                                          Q_RETURN_ARG(QStringList, unit->fieldMetaAliases)));
        QCOMPARE(unit->fieldMetaAliases, (QStringList{nameAlias, sumAlias}));
    }

    void changeHistoryFieldsOfNewAndStoredRows()
    {
        const QStringList history{QStringLiteral("ДатаСоздания"), QStringLiteral("СозданоПользователем"),
                                  QStringLiteral("ДатаИзменения"), QStringLiteral("ИзмененоПользователем")};
        // The replacement service names the four history fields in a fixed order: created,
        // creator, changed, changer. It holds the local list by reference and must not outlive
        // this slot.
        objectDataServices().getChangesHistoryFieldsForObject =
            [&history](const ObjectHelper::ObjectInfo &, const ObjectHelper::ObjectInfo &, QString &created,
                       QString &creator, QString &changed, QString &changer) {
                created = history.at(0);
                creator = history.at(1);
                changed = history.at(2);
                changer = history.at(3);
                return true;
            };
        UserInfo user;
        user.id = 41;
        user.viewName = QStringLiteral("Кладовщик");
        globalProjectSettings.setUser(user);
        auto unit = makeUnit();
        QList<FieldInfo> fields;
        for (const QString &alias : history)
            fields.append(makeField(alias, alias));
        unit->setObjectFields(fields);
        unit->fillDataFieldsIndex();
        unit->setObjectFieldValue(QStringLiteral("Код"), 5, 0);
        // The id alone tells the rows apart. Row 0 with id 5 is treated as stored and gets the
        // change fields; row 1 with an id of 2^50 is treated as new and gets the creation fields.
        unit->setObjectFieldValue(QStringLiteral("Код"), 1ULL << 50, 1);
        unit->fillChangesHistoryFields(0);
        unit->fillChangesHistoryFields(1);
        // The reset comes before the checks because a failed check returns from the slot at once,
        // which would leave a service that refers to a destroyed list.
        objectDataServices().reset();
        QCOMPARE(unit->getObjectFieldValue(history.at(3), 0).toULongLong(), 41ULL);
        QCOMPARE(unit->getObjectFieldView(history.at(3), 0), user.viewName);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$"))
                    .match(unit->getObjectFieldView(history.at(2), 0))
                    .hasMatch());
        QVERIFY(unit->getObjectFieldValue(history.at(0), 0).isNull());
        QCOMPARE(unit->getObjectFieldValue(history.at(1), 1).toULongLong(), 41ULL);
        QVERIFY(unit->getObjectFieldValue(history.at(3), 1).isNull());
    }

    void prefillFlags()
    {
        auto unit = makeUnit();
        unit->setPrefilledWithFields(true);
        QCOMPARE(unit->getPrefilledType(), ObjectDataUnit::PrefilledWithFields);
        QVERIFY(unit->isPrefilled());
        // Clearing the plain flag also ends the state set by the form with fields.
        unit->setPrefilled(false);
        QVERIFY(!unit->isPrefilled());
    }

    void pagingWindows()
    {
        TableExecutor executor;
        // Units read through this global pointer. The executor is local to the slot, so the
        // pointer is cleared at the end.
        queryExecutor = &executor;
        auto unit = makeUnit();
        unit->metaQueryStr = QStringLiteral("SELECT Т.Наименование AS Наименование\nFROM Справочник.Т AS Т");
        unit->sortOrders = QStringList{QStringLiteral("Т.Код ASC")};
        // Paging by key works from the parsed orders, so they are set along with the text form
        // when a test fills the unit by hand.
        unit->parsedSortOrders = unit->getParsedSortOrders(unit->sortOrders);
        unit->totalItemsCount = 250;

        // A row inside the first page loads the first two pages by position.
        QCOMPARE(unit->getObjectDataItem(7).id, DBSerial(8));
        QCOMPARE(unit->getPreparedDataItemsCount(), 200);
        QVERIFY(executor.lastText.contains(QLatin1String("OFFSET #offsetForMeta ROWS FETCH NEXT #countForMeta ROWS ONLY")));

        // The next page continues from row 199 by keyset.
        executor.calls = 0;
        // Rows 180 to 199 are all loaded, so nothing is asked. The next call reaches row 209 and
        // needs exactly one read.
        unit->prepareDataItems(180, 20);
        QCOMPARE(executor.calls, 0);
        unit->prepareDataItems(190, 20);
        QCOMPARE(executor.calls, 1);
        QVERIFY2(executor.lastText.contains(QStringLiteral("(Т.Код > :additionalValue0)")), qPrintable(executor.lastText));
        QVERIFY(executor.lastText.endsWith(QLatin1String("\nLIMIT #limitForMeta")));
        // The anchor is the id of the last loaded row, 199, which is 200. The 50 rows after it
        // complete the total of 250.
        QCOMPARE(executor.lastBinds.last().value().toInt(), 200);
        QCOMPARE(unit->getPreparedDataItemsCount(), 250);
        QCOMPARE(unit->dataItems.value(249).id, DBSerial(250));
        // A row number past the total gives a default row with id 0.
        QCOMPARE(unit->getObjectDataItem(300).id, DBSerial(0));

        // Backward from a row after the window: the answer is numbered down
        // from the window's end, and the read carries its limit.
        auto back = makeUnit();
        back->metaQueryStr = unit->metaQueryStr;
        back->sortOrders = unit->sortOrders;
        back->parsedSortOrders = unit->parsedSortOrders;
        back->totalItemsCount = 50;
        ObjectDataUnit::DataItem anchor;
        anchor.objectDataUnit = back.get();
        anchor.id = 31;
        back->setObjectDataItem(anchor, 30);
        // Row 19, which forward reading would start from, is not loaded, but row 30 is. Reading
        // down from id 31 gives 30 to 21 for rows 29 to 20; with the anchor that makes 11 rows.
        back->loadDataItems(20, 10);
        QVERIFY(executor.lastText.contains(QStringLiteral("Т.Код DESC")));
        QVERIFY(executor.lastText.contains(QLatin1String("LIMIT #limitForMeta")));
        QCOMPARE(back->getPreparedDataItemsCount(), 11);
        QCOMPARE(back->dataItems.value(29).id, DBSerial(30));
        QCOMPARE(back->dataItems.value(20).id, DBSerial(21));

        // Unfit sort orders page by position; an empty answer leaves one empty row.
        auto plain = makeUnit();
        plain->metaQueryStr = unit->metaQueryStr;
        plain->sortOrders = QStringList{QStringLiteral("Т.Наименование ASC")};
        plain->parsedSortOrders = plain->getParsedSortOrders(plain->sortOrders);
        QVERIFY(!plain->isParsedSortOrdersValidForQuery());
        plain->totalItemsCount = 50;
        // The limit caps the whole unit, not one page: of a total of 50 rows only 30 are loaded.
        plain->setLimit(30);
        plain->prepareDataItems(0, 10);
        QVERIFY(executor.lastText.endsWith(QStringLiteral("ORDER BY Т.Наименование ASC\nLIMIT #limitForMeta")));
        QCOMPARE(plain->getPreparedDataItemsCount(), 30);
        // The table is emptied after the unit has its total, so the next load meets an answer
        // without rows that the total did not foretell.
        executor.rowCount = 0;
        plain->clearDataItems();
        plain->loadDataItems(0, 10);
        QCOMPARE(plain->getPreparedDataItemsCount(), 1);
        QCOMPARE(plain->getDataItemsCount(), 1);
        queryExecutor = nullptr;
    }

    void keysetShortAnswerSwitchesToOffset()
    {
        TableExecutor executor;
        executor.rowCount = 120;
        queryExecutor = &executor;
        auto unit = makeUnit();
        unit->metaQueryStr = QStringLiteral("SELECT Т.Наименование AS Наименование\nFROM Справочник.Т AS Т");
        unit->sortOrders = QStringList{QStringLiteral("Т.Код ASC")};
        unit->parsedSortOrders = unit->getParsedSortOrders(unit->sortOrders);
        // The total promises 250 rows while the table has 120, which is what makes the keyset
        // answer short.
        unit->totalItemsCount = 250;
        ObjectDataUnit::DataItem anchor;
        anchor.objectDataUnit = unit.get();
        anchor.id = 100;
        unit->setObjectDataItem(anchor, 99);
        // After id 100 the keyset read finds only 101 to 120, 20 rows of the 100 asked for. The
        // unit then turns keyset paging off and reads the window again by offset, so row 119 still
        // holds id 120.
        unit->loadDataItems(100, 100);
        QVERIFY(!unit->needUseWhereInsteadOfOffset);
        QVERIFY(executor.lastText.contains(QLatin1String("OFFSET")));
        QCOMPARE(unit->dataItems.value(119).id, DBSerial(120));
        queryExecutor = nullptr;
    }
};

// Starts the slots under a core application without a GUI. The moc output is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestObjectDataUnit)
#include "tst_objectdataunit.moc"
