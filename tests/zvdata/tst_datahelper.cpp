/*
 * Drives DataHelper and its nested DataUnit record and compares exact names, counts, orders and
 * log texts, so a changed map key, default name or log wording fails here. Each slot that needs a
 * registry builds a local DataHelper, fills it with addDataUnit() and then looks up, copies or
 * removes units by purpose. The slots share the captured log lines: the message handler appends
 * them, init() empties them and countLines() reads them. initTestCase() has to run first, because
 * it installs that handler and sets the log level. The global helper pointer is shared too, so no
 * slot may leave a helper alive.
 */
#include "datahelper.h"

#include "log.h"
#include "systemutils.h"

#include <QtTest>

// The data-unit record and the registry, its removals, the field cache,
// accessors, titles and the caption path of error messages.
namespace {

// Kept at file level because a Qt message handler is a plain function pointer and cannot carry a
// reference to the test object.
QStringList logLines;

// While this is installed, message text goes into the list instead of the test output; the type
// and the source context are dropped.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLines.append(message);
}

// Counts lines, not occurrences: a line that holds the text twice adds one. The match is a
// case-sensitive substring test, so a shorter prefix can count a whole family of messages.
int countLines(const QString &text)
{
    int count = 0;
    // The list is implicitly shared, and qAsConst keeps the loop from detaching it.
    for (const QString &line : qAsConst(logLines))
        count += line.contains(text) ? 1 : 0;
    return count;
}

} // namespace

class TestDataHelper : public QObject
{
    Q_OBJECT

private:
    typedef DataHelper::DataUnit DataUnit;

    // With objectPurpose left empty the result acts as a platform unit in the removal tests:
    // clearCache() and the removals without "*" leave it in place.
    static DataUnit unit(const QString &dataPurpose, const QString &objectPurpose = QString(),
                         const QString &tableName = QString())
    {
        DataUnit result(dataPurpose);
        result.objectPurpose = objectPurpose;
        result.tableName = tableName;
        return result;
    }

    // The one-argument constructor puts the same text in the field name and the meta alias. The
    // caption falls back to that text too, so caption paths built from these fields have no blank
    // steps.
    static FieldInfo namedField(const QString &metaAlias, const QString &comment = QString())
    {
        FieldInfo field(metaAlias);
        field.comment = comment.isEmpty() ? metaAlias : comment;
        return field;
    }

    // Lists purposes in registry order, so a comparison checks which units remain and also that a
    // removal has not reordered them.
    static QStringList purposes(const DataHelper &helper)
    {
        QStringList result;
        for (const DataUnit &registered : helper.dataUnits)
            result << registered.dataPurpose;
        return result;
    }

private slots:
    void initTestCase()
    {
        qInstallMessageHandler(captureMessage);
        // Set before the slots run, since they count the lines that DataHelper logs.
        logLevel = Log::Messages | Log::ErrorMessages;
        // The test object is the parent and deletes this at the end, so no slot has to.
        new SystemUtils(this);
    }

    // QtTest calls this before each test slot. Exact counts such as 1 rely on it, because lines
    // from an earlier slot would be added in.
    void init()
    {
        logLines.clear();
    }

    // The record is written to a map, read into a second record and written again. Comparing the
    // two maps whole shows a key that fromMap() forgets without naming each member.
    void recordMapForm()
    {
        DataUnit source(QStringLiteral("people"));
        source.objectPurpose = QStringLiteral("dict_table");
        // This is 2^32 + 1, so an id cut to 32 bits anywhere on the way would come back as 1.
        source.objectId = Q_UINT64_C(4294967297);
        source.moduleId = 7;
        source.properties.insert(QStringLiteral("fmd"), true);
        source.tableShowBasement = true;
        source.deleteManyQuery = QStringLiteral("DELETE FROM t WHERE id IN (@objectIds@)");
        source.titleForOneCaption = QStringLiteral("Человек");
        FieldInfo calculated = namedField(QStringLiteral("Возраст"));
        calculated.calcField = true;
        source.fields = {namedField(QStringLiteral("Имя")), calculated};
        source.fieldGroups = {namedField(QStringLiteral("Группа"))};
        // Derives queryFields from fields and leaves calculated ones out: of the two fields only
        // the first remains, which is the size of 1 checked below.
        source.makeQueryFields();

        const QVariantMap map = source.toMap();
        // Pins the number of keys, so a member added to the map form has to be counted here as
        // well.
        QCOMPARE(map.size(), 37);
        // The exact type matters: an id stored as text or as a signed number could still compare
        // equal after a conversion.
        QCOMPARE(map.value(QStringLiteral("oid")).userType(), int(QMetaType::ULongLong));
        DataUnit copy;
        copy.fromMap(map);
        QCOMPARE(copy.toMap(), map);
        QCOMPARE(copy.getFields().size(), 2);
        QCOMPARE(copy.queryFields.size(), 1);
        QCOMPARE(copy.getCacheKey(), QStringLiteral("people"));

        // Ids come back from JSON as doubles or from text, and still read.
        QVariantMap loose = map;
        // A double holds whole numbers exactly up to 2^53, so this id loses nothing.
        loose.insert(QStringLiteral("oid"), 4294967297.0);
        loose.insert(QStringLiteral("mid"), QStringLiteral("7"));
        // An entry that is not a map is not skipped. It reads as an empty map and gives one field
        // with an empty name.
        loose.insert(QStringLiteral("flist"), QVariantList{QStringLiteral("not a map")});
        copy.fromMap(loose);
        QCOMPARE(copy.objectId, Q_UINT64_C(4294967297));
        QCOMPARE(copy.moduleId, DBSerial(7));
        QCOMPARE(copy.fields.size(), 1);
        QVERIFY(copy.fields.first().fieldName.isEmpty());

        // The record is full at this point, so this shows that absent keys reset members instead
        // of leaving the old values.
        copy.fromMap(QVariantMap());
        QVERIFY(copy.isEmpty());
        QVERIFY(copy.fields.isEmpty() && copy.properties.isEmpty() && !copy.tableShowBasement);
        QVERIFY(DataUnit().getCacheKey().isEmpty());
    }

    // makeTableViews() takes the id and view columns from flagged fields and uses fixed default
    // names where no field is flagged.
    void tableViews()
    {
        DataUnit plain(QStringLiteral("p"));
        // This field has neither the id nor the view flag, so the defaults apply although the list
        // is not empty.
        plain.fields = {namedField(QStringLiteral("Имя"))};
        plain.makeTableViews();
        QCOMPARE(plain.tableId, QStringLiteral("id"));
        QCOMPARE(plain.tableIdMetaAlias, QStringLiteral("Код"));
        QCOMPARE(plain.tableUuid, QStringLiteral("uuid"));
        QCOMPARE(plain.tableUuidMetaAlias, QStringLiteral("УУИД"));
        QCOMPARE(plain.tableView, QStringLiteral("name_full"));
        QCOMPARE(plain.tableViewMetaAlias, QStringLiteral("Наименование"));

        DataUnit flagged(QStringLiteral("f"));
        FieldInfo id(QStringLiteral("row_id"));
        // An empty alias on a flagged field is passed on as it is; the default "Код" must not
        // replace it.
        id.fieldMetaAlias.clear();
        id.idField = true;
        // The id field is flagged as a view too, yet the view is expected from the title field
        // that follows it.
        id.viewField = true;
        FieldInfo view(QStringLiteral("title"));
        view.viewField = true;
        flagged.fields = {id, view};
        flagged.tableUuid = QStringLiteral("guid");
        flagged.makeTableViews();
        QCOMPARE(flagged.tableId, QStringLiteral("row_id"));
        QVERIFY(flagged.tableIdMetaAlias.isEmpty());
        QCOMPARE(flagged.tableView, QStringLiteral("title"));
        QCOMPARE(flagged.tableViewMetaAlias, QStringLiteral("title"));
        // A column name set by the producer keeps its (empty) meta alias.
        QCOMPARE(flagged.tableUuid, QStringLiteral("guid"));
        QVERIFY(flagged.tableUuidMetaAlias.isEmpty());
    }

    void fieldListMerge()
    {
        DataUnit merged(QStringLiteral("m"));
        // A repeated meta alias is dropped and the first one keeps its place: A, B, A, C becomes
        // A, B, C.
        merged.setFields({namedField("A"), namedField("B"), namedField("A"), namedField("C")});
        QCOMPARE(FieldInfo::getFieldInfoListMetaAliases(merged.getFields()), (QStringList{"A", "B", "C"}));
        // Fields already held keep their old order and content, those not in the new list go, and
        // new ones are appended. From A, B, C with D, C, A given, B is dropped, A and C stay in
        // place and D comes last, while C keeps its old caption.
        merged.setFields({namedField("D"), namedField("C", "новая подпись"), namedField("A")});
        QCOMPARE(FieldInfo::getFieldInfoListMetaAliases(merged.fields), (QStringList{"A", "C", "D"}));
        QCOMPARE(merged.fields.at(1).comment, QStringLiteral("C"));
        merged.setFieldGroups({namedField("G")});
        QCOMPARE(merged.getFieldGroups().size(), 1);
        // An empty list is a request to clear, not a merge that changes nothing.
        merged.setFields({});
        QVERIFY(merged.fields.isEmpty());

        FieldInfo calculated = namedField("X");
        calculated.calcField = true;
        merged.fields = {calculated};
        // A leftover entry proves that makeQueryFields() rebuilds the list even when no field
        // qualifies, instead of only adding to it.
        merged.queryFields = {namedField("old")};
        merged.makeQueryFields();
        QVERIFY(merged.queryFields.isEmpty());
    }

    void registryKeepsTheFirstUnitOfAPurpose()
    {
        DataHelper helper;
        DataUnit first = unit("people", "dict_table", "t_people");
        first.titleForOne = QStringLiteral("первый");
        helper.addDataUnit(first);
        DataUnit second = unit("people", "dict_table", "t_other");
        second.titleForOne = QStringLiteral("второй");
        // The purpose is already taken, so this call changes nothing, even though the table name
        // differs.
        helper.addDataUnit(second);
        QCOMPARE(helper.dataUnits.size(), 1);
        QCOMPARE(helper.findDataUnit("people").titleForOne, QStringLiteral("первый"));
        // The total in the message is taken before the unit is added, hence 0 for the first one.
        QCOMPARE(countLines(QStringLiteral("DataHelper::Add data unit \"people\" total units 0")), 1);
        // The shorter prefix matches an add message for whatever purpose, so 1 also proves that
        // the refused second add logged nothing.
        QCOMPARE(countLines(QStringLiteral("DataHelper::Add data unit")), 1);

        QVERIFY(helper.findDataUnit("").isEmpty());
        DataUnit unnamed = unit("", "", "t_unnamed");
        helper.addDataUnit(unnamed);
        // Units with an empty purpose are not checked for duplicates: one named and two unnamed
        // units make 3, and a lookup by empty purpose finds the first unnamed one.
        helper.addDataUnit(unit("", "", "t_unnamed2"));
        QCOMPARE(helper.dataUnits.size(), 3);
        QCOMPARE(helper.findDataUnit("").tableName, QStringLiteral("t_unnamed"));
        QCOMPARE(helper.findDataUnitByTableName("t_people").dataPurpose, QStringLiteral("people"));
        QVERIFY(helper.findDataUnitByTableName("t_none").isEmpty());

        // Unlike the find methods, which return an empty unit on a miss, this gives a pointer into
        // the registry or nullptr. A write through it is seen by later lookups.
        DataUnit *pointer = helper.getDataUnit("people");
        QVERIFY(pointer);
        pointer->helpSection = QStringLiteral("help");
        QCOMPARE(helper.fillHelpSection("people"), QStringLiteral("help"));
        QCOMPARE(helper.getDataUnit("none"), nullptr);

        helper.copyDataUnit("people", "people_groups");
        QCOMPARE(helper.findDataUnit("people_groups").tableName, QStringLiteral("t_people"));
        // A missing source still registers the target purpose, with the other members left empty.
        helper.copyDataUnit("none", "fresh");
        QVERIFY(!helper.findDataUnit("fresh").isEmpty());
        QVERIFY(helper.findDataUnit("fresh").tableName.isEmpty());
        // An existing target is not overwritten, so people keeps its table name.
        helper.copyDataUnit("fresh", "people");
        QCOMPARE(helper.findDataUnit("people").tableName, QStringLiteral("t_people"));
    }

    void removalsKeepPlatformUnits()
    {
        DataHelper helper;
        for (const DataUnit &registered :
             {unit("log"), unit("people", "dict_table"), unit("people_1", "dict_table"), unit("parts", "part_table"),
              unit("people_platform"), unit("func", "function_table")})
            helper.addDataUnit(registered);

        // A unit without an object purpose is kept here; only the "*" in the next removal takes it
        // out.
        helper.removeDataUnit("log", QString());
        QVERIFY(!helper.findDataUnit("log").isEmpty());
        helper.removeDataUnit("log", "*");
        QVERIFY(helper.findDataUnit("log").isEmpty());
        QVERIFY(countLines(QStringLiteral("DataHelper::Remove data unit of \"\" data purpose \"log\"")) == 1);

        // With false the purpose must match exactly, so people_1 stays.
        helper.removeDataUnitsOfPurpose("people", false);
        QCOMPARE(purposes(helper), (QStringList{"people_1", "parts", "people_platform", "func"}));
        // With true it is a prefix. people_platform starts with people as well, but it has no
        // object purpose and is kept.
        helper.removeDataUnitsOfPurpose("people", true);
        QCOMPARE(purposes(helper), (QStringList{"parts", "people_platform", "func"}));

        // This removal matches the object purpose instead of the data purpose: the prefix "part"
        // covers part_table.
        helper.removeDataUnits("part", true);
        QCOMPARE(purposes(helper), (QStringList{"people_platform", "func"}));
        // Without prefix matching, "function" is not equal to function_table and nothing goes.
        helper.removeDataUnits("function", false);
        QCOMPARE(purposes(helper), (QStringList{"people_platform", "func"}));
        helper.addDataUnit(unit("other", "dict_table"));
        // The star takes func and other, as both have an object purpose, and still leaves the
        // platform unit.
        helper.removeDataUnits("*", false);
        QCOMPARE(purposes(helper), QStringList{"people_platform"});
        QCOMPARE(countLines(QStringLiteral("DataHelper::Remove all data units of \"*\"")), 1);
    }

    void clearCacheEmptiesUserUnitsAndFields()
    {
        DataHelper helper;
        helper.addDataUnit(unit("platform"));
        helper.addDataUnit(unit("user", "dict_table"));
        helper.addFieldToCache(FieldInfo("x"));
        // Edit types are not emptied by clearCache(), so this entry must survive it.
        helper.fieldEditTypes.append(FieldEditTypeInfo{"string", "Строка", ""});
        helper.clearCache();
        QCOMPARE(purposes(helper), QStringList{"platform"});
        QVERIFY(helper.fieldsCache.isEmpty());
        QCOMPARE(helper.fieldEditTypes.size(), 1);
    }

    void fieldCache()
    {
        DataHelper helper;
        FieldInfo field(QStringLiteral("id_value"));
        field.tableSchema = QStringLiteral("s");
        field.tableName = QStringLiteral("t");
        field.tableMetaAlias = QStringLiteral("T");
        field.fieldMetaAlias = QStringLiteral("Значение");
        // The key joins schema, table, table alias, field name and field alias with dots, in that
        // order.
        QCOMPARE(helper.getFieldKey(field), QStringLiteral("s.t.T.id_value.Значение"));
        QCOMPARE(helper.addFieldToCache(field), QStringLiteral("s.t.T.id_value.Значение"));
        FieldInfo changed = field;
        changed.comment = QStringLiteral("changed");
        // Adding under a key already in use returns the key but keeps the stored field, so the
        // changed caption is not taken over.
        QCOMPARE(helper.addFieldToCache(changed), QStringLiteral("s.t.T.id_value.Значение"));
        QCOMPARE(helper.fieldsCache.value(helper.getFieldKey(field)).comment, field.comment);

        FieldInfo dotted = field;
        // The dot inside the alias gives this key six parts instead of five, which moves the field
        // name from fourth place to fifth.
        dotted.tableMetaAlias = QStringLiteral("Справочник.Люди");
        helper.addFieldToCache(dotted);
        // The match is on the fourth dot-separated part of the key. In the first key that is
        // id_value; in the dotted one it is "Люди", so that one stays until the next removal names
        // it.
        helper.removeFieldsFromCache(QStringLiteral("id_value"));
        QCOMPARE(helper.fieldsCache.keys(), QStringList{"s.t.Справочник.Люди.id_value.Значение"});
        helper.removeFieldsFromCache(QStringLiteral("Люди"));
        QVERIFY(helper.fieldsCache.isEmpty());

        helper.addFieldToCache(field);
        helper.removeFieldFromCache(field);
        QVERIFY(helper.fieldsCache.isEmpty());
    }

    void accessorsAndTitles()
    {
        DataHelper helper;
        DataUnit registered = unit("people", "dict_table", "t_people");
        // The members get differing values, so an accessor that reads the wrong one fails.
        registered.action = "objects";
        registered.queryStr = "q";
        registered.schemaName = "s";
        registered.selectQuery = "sq";
        registered.selection = "sel";
        registered.tableMetaAlias = "Люди";
        registered.tablePrefix = "pre";
        registered.titleForOneCaption = "one caption";
        registered.titleForManyCaption = "many caption";
        registered.titleForOne = "one";
        registered.titleForMany = "many";
        registered.fields = {namedField("x")};
        // Run before the unit is registered, so that the stored unit already holds the default id,
        // uuid and view names.
        registered.makeTableViews();
        helper.addDataUnit(registered);

        QCOMPARE(helper.fillAction("people"), QStringLiteral("objects"));
        QCOMPARE(helper.fillQueryStr("people"), QStringLiteral("q"));
        QCOMPARE(helper.fillSchemaName("people"), QStringLiteral("s"));
        QCOMPARE(helper.fillSelectQuery("people"), QStringLiteral("sq"));
        QCOMPARE(helper.fillSelection("people"), QStringLiteral("sel"));
        QCOMPARE(helper.fillTableId("people"), QStringLiteral("id"));
        QCOMPARE(helper.fillTableIdMetaAlias("people"), QStringLiteral("Код"));
        QCOMPARE(helper.fillTableMetaAlias("people"), QStringLiteral("Люди"));
        QCOMPARE(helper.fillTableName("people"), QStringLiteral("t_people"));
        QCOMPARE(helper.fillTablePrefix("people"), QStringLiteral("pre"));
        QCOMPARE(helper.fillTableUuid("people"), QStringLiteral("uuid"));
        QCOMPARE(helper.fillTableUuidMetaAlias("people"), QStringLiteral("УУИД"));
        QCOMPARE(helper.fillTableView("people"), QStringLiteral("name_full"));
        QCOMPARE(helper.fillTableViewMetaAlias("people"), QStringLiteral("Наименование"));
        QVERIFY(helper.fillTableName("none").isEmpty());

        // The first flag picks the caption texts over the plain titles, the second picks many over
        // one.
        QCOMPARE(helper.fillDataTitle("people", true, true), QStringLiteral("many caption"));
        QCOMPARE(helper.fillDataTitle("people", true, false), QStringLiteral("one caption"));
        QCOMPARE(helper.fillDataTitle("people", false, true), QStringLiteral("many"));
        QCOMPARE(helper.fillDataTitle("people", false, false), QStringLiteral("one"));
        QVERIFY(helper.fillDataTitle("none", true, false).isEmpty());
    }

    void captionPathForErrorMessages()
    {
        DataHelper helper;
        DataUnit registered = unit("people", "dict_table");
        registered.titleForOneCaption = QStringLiteral("Человек");
        FieldInfo plain = namedField("Имя", "Имя человека");
        FieldInfo nested = namedField("Улица", "Улица");
        // Starts a two-level climb: the street lies in the house group, which lies in the address
        // group.
        nested.fieldGroupMetaAlias = QStringLiteral("ГруппаПолейДом");
        FieldInfo house = namedField("ГруппаПолейДом", "Дом");
        house.fieldGroupMetaAlias = QStringLiteral("ГруппаПолейАдрес");
        FieldInfo address = namedField("ГруппаПолейАдрес", "Адрес");
        FieldInfo lost = namedField("Потерянное", "Потерянное");
        // No group has this alias, so the climb ends at once and the path goes straight from unit
        // title to field.
        lost.fieldGroupMetaAlias = QStringLiteral("НетТакой");
        // The climb from this field visits "ГруппаА", then "ГруппаБ", whose parent is "ГруппаА"
        // again, and stops there. Outermost first, that gives Б, А and then the field.
        FieldInfo looping = namedField("Кольцо", "Кольцо");
        looping.fieldGroupMetaAlias = QStringLiteral("ГруппаА");
        FieldInfo groupA = namedField("ГруппаА", "А");
        groupA.fieldGroupMetaAlias = QStringLiteral("ГруппаБ");
        FieldInfo groupB = namedField("ГруппаБ", "Б");
        groupB.fieldGroupMetaAlias = QStringLiteral("ГруппаА");
        registered.fields = {plain, nested, lost, looping};
        registered.fieldGroups = {house, address, groupA, groupB};
        helper.addDataUnit(registered);
        DataUnit untitled = registered;
        untitled.dataPurpose = QStringLiteral("untitled");
        untitled.titleForOneCaption.clear();
        helper.addDataUnit(untitled);

        QCOMPARE(helper.fillFieldCaptionForErrorMessages("people", "Имя"), QStringLiteral("Человек→Имя человека"));
        QCOMPARE(helper.fillFieldCaptionForErrorMessages("people", "Улица"),
                 QStringLiteral("Человек→Адрес→Дом→Улица"));
        QCOMPARE(helper.fillFieldCaptionForErrorMessages("people", "Потерянное"),
                 QStringLiteral("Человек→Потерянное"));
        // An empty unit title still leaves its arrow at the front.
        QCOMPARE(helper.fillFieldCaptionForErrorMessages("untitled", "Имя"), QStringLiteral("→Имя человека"));
        // If the field or the unit is not found, the alias passed in comes back unchanged, so an
        // error message has some name to show.
        QCOMPARE(helper.fillFieldCaptionForErrorMessages("people", "Нет"), QStringLiteral("Нет"));
        QCOMPARE(helper.fillFieldCaptionForErrorMessages("none", "Имя"), QStringLiteral("Имя"));
        // Groups that name each other as parents end the climb instead of looping.
        QCOMPARE(helper.fillFieldCaptionForErrorMessages("people", "Кольцо"),
                 QStringLiteral("Человек→Б→А→Кольцо"));
        QCOMPARE(countLines(QStringLiteral("DataHelper::Cycle in field groups")), 1);
    }

    void dataInputDialogRequest()
    {
        DataHelper helper;
        QList<QVariant> received;
        const char *receivedMethod = nullptr;
        // Sender and receiver live in one thread, so the lambda runs inside the call below and the
        // locals it captures by reference are filled when that call returns.
        connect(&helper, &DataHelper::showDialog, this,
                [&](DBSerial item, DBSerial parent, DBSerial top, DataHelper::TaskPurpose purpose, bool modal,
                    const QObject *receiver, const char *method) {
                    // QVariant knows QObject pointers but not pointers to const QObject, so the
                    // const is cast away just for storing.
                    received << item << parent << top << purpose << modal
                             << QVariant::fromValue(const_cast<QObject *>(receiver));
                    receivedMethod = method;
                });
        // Written as the SLOT() macro would produce it, with the leading 1 that marks a slot. The
        // text is only passed through, so onDone() need not exist.
        const char *method = "1onDone()";
        // 2^40 does not fit in 32 bits and shows that the item id passes through the signal whole.
        helper.showDataInputDialog(Q_UINT64_C(1) << 40, 2, 3, QStringLiteral("dict_item"), true, this, method);
        QCOMPARE(received, (QList<QVariant>{QVariant::fromValue<DBSerial>(Q_UINT64_C(1) << 40),
                                            QVariant::fromValue<DBSerial>(2), QVariant::fromValue<DBSerial>(3),
                                            "dict_item", true, QVariant::fromValue<QObject *>(this)}));
        QCOMPARE(receivedMethod, method);
    }

    void globalPointer()
    {
        // Holds only if the helpers of the earlier slots are gone, which is why they are locals.
        QCOMPARE(dataHelper, nullptr);
        {
            DataHelper first;
            // A second helper must not take over the global pointer while the first is alive.
            DataHelper second;
            QCOMPARE(dataHelper, &first);
        }
        // Locals are destroyed in reverse order, so the second helper goes first; after the first
        // one goes too, the pointer must not be left dangling.
        QCOMPARE(dataHelper, nullptr);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDataHelper)
#include "tst_datahelper.moc"
