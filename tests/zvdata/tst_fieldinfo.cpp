/*
 * Pins what FieldInfo and the small types inside it derive, store and compute: names and query
 * texts set by constructors, variant-map and text forms, validity, sort lists and query
 * expressions. Slots build records directly or through tableField() and compare the results
 * exactly, so key names, default texts and list order all count. A function ending in _data adds
 * rows, and QtTest runs the slot of the same base name once for each row. Records are local to
 * their slot; the SystemUtils object made in initTestCase() lasts for the whole run.
 */
#include "fieldinfo.h"
#include "userdataunitproperties.h"

#include "systemutils.h"

#include <QtTest>

// The field record, its nested types and their map, value and text forms;
// derived names, the property text, validity; sort lists and field
// expressions; user data-unit properties.
class TestFieldInfo : public QObject
{
    Q_OBJECT

private:
    // Wraps the long positional constructor so that a test names only what it varies. The schema
    // is always s_content and the last argument, 120, is the field width. Empty captions and
    // aliases are passed on unchanged, which lets the constructor's own fallbacks show.
    static FieldInfo tableField(const QString &table, const QString &name, const QString &comment = QString(),
                                const QString &metaAlias = QString(), const QString &tableMetaAlias = QString(),
                                const FieldType &type = FieldType(QStringLiteral("string")))
    {
        return FieldInfo(name, metaAlias, QStringLiteral("s_content"), table, tableMetaAlias,
                         QStringLiteral("dict_table"), comment, QString(), type, true, true, QVariant(), QString(),
                         QString(), false, false, QString(), QString(), QString(), 0, false, false, false, 0,
                         QString(), QString(), QString(), false, QString(), false, false, false, 120);
    }

private slots:
    void initTestCase()
    {
        // Owned by the test object, which deletes it after the last slot.
        new SystemUtils(this);
    }

    // The defaults here differ from what an empty map gives: a new record is selectable, chosen,
    // editable, valid and 100 wide, while fromMap() with an empty map turns these flags off and
    // sets the width to 0.
    void defaultRecord()
    {
        const FieldInfo field;
        QVERIFY(field.isEmpty());
        QCOMPARE(field.fieldType.editType, QStringLiteral("string"));
        QCOMPARE(field.fieldType.fieldKind, QStringLiteral("field"));
        // The kind is held twice, as the current and as the declared one, and both start out
        // equal.
        QCOMPARE(field.fieldType.declaredFieldKind, QStringLiteral("field"));
        QCOMPARE(field.fieldWidth, 100);
        QVERIFY(field.forSelect && field.chosen && field.editable && field.valid && field.isAccessible());
        QVERIFY(field.fieldQuery.isEmpty());
        // No index is set yet; 0 could be mistaken for a first position.
        QCOMPARE(field.fieldQuery.valueIndex, -1);
        QVERIFY(!field.currentValue.isValid());
        QCOMPARE(field.owner, nullptr);

        // This short constructor copies the name into the query alias, the meta alias and the
        // value query, without a table prefix, and leaves the view query empty.
        const FieldInfo named(QStringLiteral("code"), 5, QStringLiteral("five"), QStringLiteral("Число"));
        QCOMPARE(named.fieldQueryAlias, QStringLiteral("code"));
        QCOMPARE(named.fieldMetaAlias, QStringLiteral("code"));
        QCOMPARE(named.fieldQuery.valueQuery, QStringLiteral("code"));
        QVERIFY(named.fieldQuery.viewQuery.isEmpty());
        QCOMPARE(named.currentValue, QVariant(5));
        QCOMPARE(named.currentType, QStringLiteral("Число"));
    }

    void fullConstructorDerivesNamesAndQueries()
    {
        FieldType type(QStringLiteral("link"));
        // The type alias ends up in the type query as a quoted text literal, so the query yields
        // this name as a constant.
        type.typeAlias = QStringLiteral("Справочник.Люди");
        const FieldInfo field = tableField(QStringLiteral("t_people"), QStringLiteral("name_full"),
                                           QString(), QString(), QString(), type);
        // The alias is the table name, an underscore and the field name. The type and view columns
        // add _type and _view to it, so the three names stay distinct in one result set.
        QCOMPARE(field.fieldQueryAlias, QStringLiteral("t_people_name_full"));
        QCOMPARE(field.valueFieldName(), QStringLiteral("t_people_name_full"));
        QCOMPARE(field.typeFieldName(), QStringLiteral("t_people_name_full_type"));
        QCOMPARE(field.viewFieldName(), QStringLiteral("t_people_name_full_view"));
        QCOMPARE(field.fieldQuery.valueQuery, QStringLiteral("t_people.name_full"));
        // The constructor gives the view the same expression as the value, for a link type too.
        QCOMPARE(field.fieldQuery.viewQuery, QStringLiteral("t_people.name_full"));
        QCOMPARE(field.fieldQuery.typeQuery, QStringLiteral("'Справочник.Люди'"));
        // Empty caption, description and meta alias all fall back to the name.
        QCOMPARE(field.comment, QStringLiteral("name_full"));
        QCOMPARE(field.description, QStringLiteral("name_full"));
        QCOMPARE(field.fieldMetaAlias, QStringLiteral("name_full"));
        QCOMPARE(field.tableMetaAlias, QStringLiteral("t_people"));
        QCOMPARE(field.fieldWidth, 120);

        // When a caption is given, the meta alias and the description fall back to it and not to
        // the name n.
        const FieldInfo captioned = tableField(QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("Имя"));
        QCOMPARE(captioned.fieldMetaAlias, QStringLiteral("Имя"));
        QCOMPARE(captioned.description, QStringLiteral("Имя"));

        const FieldInfo noTable = tableField(QString(), QStringLiteral("code"));
        // With no table name the joining underscore is left out as well.
        QCOMPARE(noTable.fieldQueryAlias, QStringLiteral("code"));
        QCOMPARE(noTable.fieldQuery.valueQuery, QStringLiteral(".code"));
        QCOMPARE(noTable.fieldQuery.typeQuery, QStringLiteral("''"));
    }

    void mapFormRoundTripKeepsEveryMember()
    {
        FieldInfo field = tableField(QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("Имя"),
                                     QStringLiteral("Наименование"), QStringLiteral("Люди"));
        // Only the current kind is changed here. The map has a single key for the kind, so the
        // copy gets "hidden" as its declared kind too.
        field.fieldType.fieldKind = QStringLiteral("hidden");
        field.fieldQuery.joins = QStringList{QStringLiteral("JOIN x")};
        // Indexes are not part of the map form: the copy is expected to be back at -1 although the
        // two maps are equal.
        field.fieldQuery.valueIndex = 3;
        // The largest unsigned 64-bit number, which neither a signed integer nor a double can hold
        // exactly.
        field.currentValue = QVariant::fromValue<quint64>(Q_UINT64_C(18446744073709551615));
        // This is 2^53 + 1, the first whole number a double cannot represent, so a pass through
        // floating point would change the id.
        field.infoId = Q_UINT64_C(9007199254740993);
        field.necessaryField = true;
        field.editable = false;
        // isAccessible() follows this property, so the access flag travels inside the properties
        // and has no member of its own to restore.
        field.properties.insert(QStringLiteral("acc"), false);
        field.group = QStringLiteral("g1");
        field.owner = this;
        FieldFilter filter;
        filter.valueOptionAlias = QStringLiteral("opt");
        field.fieldFilters.append(filter);
        FieldInfo child = tableField(QStringLiteral("t"), QStringLiteral("c"));
        // Puts a list inside a child's list, to prove that the conversion works below the first
        // level.
        child.complexFields.append(tableField(QStringLiteral("t"), QStringLiteral("deep")));
        field.childFields.append(child);
        field.childFieldGroups.append(tableField(QStringLiteral("t"), QStringLiteral("grp")));
        field.complexFields.append(tableField(QStringLiteral("t"), QStringLiteral("part")));

        const QVariantMap map = field.toMap();
        // Counts the keys of the outer record; a new member in the map form changes this number.
        QCOMPARE(map.size(), 43);
        QVERIFY(!map.contains(QStringLiteral("owner")));

        const FieldInfo copy(map);
        // Comparing the maps covers the nested lists, filters and properties at once. What the map
        // leaves out, such as the owner and the indexes, needs its own checks.
        QCOMPARE(copy.toMap(), map);
        QCOMPARE(copy.owner, nullptr);
        QCOMPARE(copy.fieldType.declaredFieldKind, QStringLiteral("hidden"));
        QCOMPARE(copy.fieldQuery.valueIndex, -1);
        QCOMPARE(copy.currentValue.toULongLong(), Q_UINT64_C(18446744073709551615));
        QCOMPARE(copy.childFields.at(0).complexFields.at(0).fieldName, QStringLiteral("deep"));
        QCOMPARE(copy.fieldFilters.at(0).valueOptionAlias, QStringLiteral("opt"));
        QVERIFY(!copy.isAccessible());
        QVERIFY(!copy.editable);

        // Copies keep the owner pointer; only the map form leaves it out.
        const FieldInfo assigned = field;
        QCOMPARE(assigned.owner, this);

        // A record travels inside a variant under its registered name.
        QCOMPARE(QMetaType::type("FieldInfo"), qMetaTypeId<FieldInfo>());
        QCOMPARE(QVariant::fromValue(field).value<FieldInfo>().fieldMetaAlias, QStringLiteral("Наименование"));
    }

    void fromMapOfEmptyMapEmptiesEverything()
    {
        // Starts from a filled record, so that members left alone by fromMap() would show up as
        // old values.
        FieldInfo field(QStringLiteral("x"), 1);
        field.owner = this;
        field.complexFields.append(FieldInfo(QStringLiteral("y")));
        field.fromMap(QVariantMap());
        QVERIFY(field.fieldName.isEmpty() && field.comment.isEmpty());
        // A missing flag reads as false, even for those that a new record sets to true.
        QVERIFY(!field.forSelect && !field.chosen && !field.editable && !field.valid);
        QCOMPARE(field.fieldWidth, 0);
        QVERIFY(field.fieldType.editType.isEmpty());
        QVERIFY(field.fieldType.fieldKind.isEmpty());
        QVERIFY(field.complexFields.isEmpty());
        QVERIFY(!field.currentValue.isValid());
        // The owner is not in the map form, so reading a map leaves the pointer as it was.
        QCOMPARE(field.owner, this);
    }

    void smallValueForm()
    {
        FieldInfo field(QStringLiteral("x"), 7, QStringLiteral("seven"), QStringLiteral("t"));
        // The flag is true by default; only with false can the round trip show that it is carried.
        field.valid = false;
        const QVariantMap map = field.serializeToMap();
        // QVariantMap sorts its keys, so the expected order is fixed. These five entries are the
        // whole small form: neither the name nor the type is in it.
        QCOMPARE(map.keys(), (QStringList{"ct", "cv", "cvl", "fma", "valid"}));
        FieldInfo other;
        other.deserializeFromMap(map);
        QCOMPARE(other.currentValue, QVariant(7));
        QCOMPARE(other.currentView, QStringLiteral("seven"));
        QVERIFY(!other.valid);
        // Absent keys clear the value and the alias; the 7 read just before must not remain.
        other.deserializeFromMap(QVariantMap());
        QVERIFY(!other.currentValue.isValid() && other.fieldMetaAlias.isEmpty() && !other.valid);
    }

    void textForm_data()
    {
        // Column names and types have to match the QFETCH lines in textForm(), because they are
        // looked up by name while the test runs.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::newRow("name and width") << "t_name:120" << "t_name" << 120;
        // A missing width gives 0, not the 100 of a new record.
        QTest::newRow("name alone") << "t_name" << "t_name" << 0;
        // A width that is not a number reads as 0, the same as no width at all.
        QTest::newRow("width no number") << "t_name:wide" << "t_name" << 0;
        // The text is split at colons and parts after the second are dropped: name a, width 5.
        QTest::newRow("third part ignored") << "a:5:9" << "a" << 5;
    }

    void textForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(int, width);
        const FieldInfo field = FieldInfo::fromString(text);
        QCOMPARE(field.fieldName, name);
        QCOMPARE(field.fieldQueryAlias, name);
        QCOMPARE(field.fieldMetaAlias, name);
        QCOMPARE(field.comment, name);
        QCOMPARE(field.fieldWidth, width);
        // Writes the record to text and reads it again. This also covers width 0, which must come
        // back as 0.
        QCOMPARE(FieldInfo::fromString(field.toString()).fieldWidth, width);
    }

    void nestedTypes()
    {
        const FieldType type;
        // Comparing the whole map fixes the five short keys and their defaults. The declared kind
        // has no key of its own.
        QCOMPARE(type.toMap(), (QVariantMap{{"et", "string"}, {"ta", ""}, {"ft", "field"}, {"fp", ""}, {"tt", ""}}));

        // The configuration text is split at dots: the first part is the edit type, the second the
        // kind, and further parts are ignored, as "date.hidden.extra" shows below.
        FieldType fromConfig = FieldType::getTypeFromConfig(QStringLiteral("link.system"));
        QCOMPARE(fromConfig.editType, QStringLiteral("link"));
        QCOMPARE(fromConfig.fieldKind, QStringLiteral("system"));
        fromConfig = FieldType::getTypeFromConfig(QStringLiteral("integer"));
        QCOMPARE(fromConfig.editType, QStringLiteral("integer"));
        // Without a second part the kind stays empty; it does not fall back to the default
        // "field".
        QVERIFY(fromConfig.fieldKind.isEmpty());
        QVERIFY(fromConfig.declaredFieldKind.isEmpty());
        fromConfig = FieldType::getTypeFromConfig(QStringLiteral("date.hidden.extra"));
        QCOMPARE(fromConfig.editType, QStringLiteral("date"));
        QCOMPARE(fromConfig.fieldKind, QStringLiteral("hidden"));

        // The order is edit type, type alias, kind and purpose. All four are texts, so the
        // compiler would not notice two of them swapped.
        const FieldType fromString = FieldType::getTypeFromString("float", "Деньги", "editfield", "amount");
        QCOMPARE(fromString.typeAlias, QStringLiteral("Деньги"));
        QCOMPARE(fromString.declaredFieldKind, QStringLiteral("editfield"));
        QCOMPARE(fromString.fieldPurpose, QStringLiteral("amount"));
        QVERIFY(fromString.tableType.isEmpty());

        // Braces are needed here: with round brackets the line would declare a function instead of
        // an object.
        const FieldType empty{QVariantMap()};
        QVERIFY(empty.editType.isEmpty() && empty.fieldKind.isEmpty() && empty.declaredFieldKind.isEmpty());

        // A direct change of the kind leaves the declared kind until the map form carries it.
        FieldType changed;
        changed.fieldKind = QStringLiteral("readonlyfield");
        QCOMPARE(changed.declaredFieldKind, QStringLiteral("field"));
        QCOMPARE(FieldType(changed.toMap()).declaredFieldKind, QStringLiteral("readonlyfield"));

        const FieldQuery query;
        QVERIFY(query.isEmpty());
        QCOMPARE(query.typeIndex, -1);
        QCOMPARE(query.toMap().value(QStringLiteral("j")).toStringList(), QStringList());
        // Reading a missing key also gives an empty list, so only this check proves that the key
        // is written.
        QVERIFY(query.toMap().contains(QStringLiteral("j")));
        // Equality compares the three query texts and leaves the joins out, so J1 and J2 do not
        // matter. The comparison is case-sensitive, hence c and C differ in the next check.
        QVERIFY(FieldQuery("a", "b", "c", {"J1"}) == FieldQuery("a", "b", "c", {"J2"}));
        QVERIFY(FieldQuery("a", "b", "c") != FieldQuery("a", "b", "C"));

        FieldFilter filter;
        filter.expressionFieldMetaAlias = QStringLiteral("e");
        QCOMPARE(filter.toMap().size(), 5);
        QCOMPARE(FieldFilter(filter.toMap()).expressionFieldMetaAlias, QStringLiteral("e"));
    }

    void lookupsAndAliases()
    {
        FieldInfo first(QStringLiteral("id_value"), 1);
        // Has the same name as the record above; the values 1 and 2 tell which of them a lookup
        // returned.
        FieldInfo second(QStringLiteral("id_value"), 2);
        FieldInfo other(QStringLiteral("other"));
        const QList<FieldInfo> fields{other, first, second};
        QCOMPARE(FieldInfo::findFieldByName(fields, QStringLiteral("id_value")).currentValue, QVariant(1));
        // Names are compared with case, and a miss gives an empty record instead of an error.
        QVERIFY(FieldInfo::findFieldByName(fields, QStringLiteral("ID_VALUE")).isEmpty());
        // The alias list keeps order and duplicates, so its positions match those of the field
        // list.
        QCOMPARE(FieldInfo::getFieldInfoListMetaAliases(fields), (QStringList{"other", "id_value", "id_value"}));

        // An empty name stays empty, so no alias made of the bare prefix can arise.
        QVERIFY(FieldInfo::generateFieldGroupMetaAlias(QString()).isEmpty());
        QCOMPARE(FieldInfo::generateFieldGroupMetaAlias(QStringLiteral("Адрес")), QStringLiteral("ГруппаПолейАдрес"));

        FieldInfo field = tableField(QStringLiteral("t"), QStringLiteral("n"), QString(), QStringLiteral("Поле"),
                                     QStringLiteral("Таблица"));
        // No override properties are set yet, so the key is built from the record's own table and
        // field aliases.
        QCOMPARE(field.dataUnitFieldKey(true), QStringLiteral("Таблица.Поле"));
        // This pair of properties, rfma for the field and rtma for the table, is used only when
        // the argument is true. With false the record's own alias still comes back.
        field.properties.insert(QStringLiteral("rfma"), QStringLiteral("ПолеПредставления"));
        field.properties.insert(QStringLiteral("rtma"), QStringLiteral("ТаблицаПредставления"));
        QCOMPARE(field.dataUnitFieldMetaAlias(false), QStringLiteral("Поле"));
        QCOMPARE(field.dataUnitFieldMetaAlias(true), QStringLiteral("ПолеПредставления"));
        // This second pair answers the argument false. Both pairs are now set, and the last two
        // checks show that neither leaks into the other's result.
        field.properties.insert(QStringLiteral("dufma"), QStringLiteral("ПолеЕдиницы"));
        field.properties.insert(QStringLiteral("dutma"), QStringLiteral("ТаблицаЕдиницы"));
        QCOMPARE(field.dataUnitFieldMetaAlias(false), QStringLiteral("ПолеЕдиницы"));
        QCOMPARE(field.dataUnitFieldKey(false), QStringLiteral("ТаблицаЕдиницы.ПолеЕдиницы"));
        QCOMPARE(field.dataUnitFieldKey(true), QStringLiteral("ТаблицаПредставления.ПолеПредставления"));
    }

    void propertyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // Entries have the form name:value and are joined by underscores, so a value ends at the
        // next underscore or at the end of the text.
        QTest::newRow("second entry") << "hs:12_ro:1" << "ro" << "1";
        QTest::newRow("last entry without trailing underscore") << "hs:12_ro:1" << "hs" << "12";
        // The search looks for "hs:" anywhere in the text and takes the first hit, here inside
        // "ahs:", which gives 5 and not 12.
        QTest::newRow("name matches the end of a longer name") << "ahs:5_hs:12" << "hs" << "5";
        QTest::newRow("empty value") << "hs:_ro:1" << "hs" << "";
        // A missing entry reads the same as an empty value, so this text form cannot tell the two
        // apart.
        QTest::newRow("missing entry") << "hs:12" << "ro" << "";
    }

    void propertyText()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QCOMPARE(FieldInfo::getPropertyValue(text, name).toString(), value);
    }

    void hasPropertyIsASubstringTest()
    {
        QVERIFY(FieldInfo::hasProperty(QStringLiteral("nofilter"), QStringLiteral("filter")));
        // The test is case-sensitive.
        QVERIFY(!FieldInfo::hasProperty(QStringLiteral("nofilter"), QStringLiteral("Filter")));
    }

    // Where the value or kind decides the result, the flag starts as the opposite of what is
    // expected, so a check that did nothing would fail. Only the rows that say "keeps" start with
    // the expected flag.
    void validity_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("fieldKind");
        QTest::addColumn<bool>("necessary");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("expected");
        // For a link, 0 means that nothing is chosen, so a necessary link of 0 is invalid, while
        // an optional one passes.
        QTest::newRow("necessary link 0") << "link" << "field" << true << QVariant(0) << true << false;
        QTest::newRow("necessary link 17") << "link" << "field" << true << QVariant(17) << false << true;
        QTest::newRow("necessary file, no value") << "file" << "field" << true << QVariant() << true << false;
        QTest::newRow("optional link 0") << "link" << "field" << false << QVariant(0) << false << true;
        QTest::newRow("necessary string empty") << "string" << "field" << true << QVariant("") << true << false;
        QTest::newRow("necessary string set") << "string" << "field" << true << QVariant("a") << false << true;
        // A plain number differs from a link here: 0 is a real value and satisfies a necessary
        // field.
        QTest::newRow("necessary integer 0 is a value") << "integer" << "field" << true << QVariant(0) << false
                                                        << true;
        // For complex and bool the check leaves the flag as it finds it. Both starting states are
        // tried for complex, because either one alone could pass by chance.
        QTest::newRow("complex keeps false") << "complex" << "field" << true << QVariant() << false << false;
        QTest::newRow("complex keeps true") << "complex" << "field" << true << QVariant() << true << true;
        QTest::newRow("bool keeps false") << "bool" << "field" << false << QVariant(true) << false << false;
        // Hidden fields and view fields pass even when necessary and without a value; the kind is
        // decisive and the edit type does not matter.
        QTest::newRow("hidden always valid") << "string" << "hidden" << true << QVariant() << false << true;
        QTest::newRow("viewfield always valid") << "link" << "viewfield" << true << QVariant(0) << false << true;
    }

    void validity()
    {
        QFETCH(QString, editType);
        QFETCH(QString, fieldKind);
        QFETCH(bool, necessary);
        QFETCH(QVariant, value);
        QFETCH(bool, before);
        QFETCH(bool, expected);
        FieldInfo field(QStringLiteral("f"), value);
        field.fieldType = FieldType(editType);
        // Set after the type, because assigning a new FieldType replaces the kind as well.
        field.fieldType.fieldKind = fieldKind;
        field.necessaryField = necessary;
        field.setValid(before);
        field.checkAndSetValid(false);
        QCOMPARE(field.isValid(), expected);
        // The second half resets the flag and checks with true, which makes the field valid
        // whatever its type, kind or value, even for the types that keep their flag above.
        field.setValid(false);
        field.checkAndSetValid(true);
        QVERIFY(field.isValid());
    }

    void predicatesAndComparators()
    {
        // Type names are matched with case, so "Link" is not a linked type.
        QVERIFY(FieldInfo::isLinkedType("file") && !FieldInfo::isLinkedType("Link"));
        QVERIFY(FieldInfo::isStringType("bigtext") && !FieldInfo::isStringType("html"));
        QVERIFY(FieldInfo::isComplexType("complex"));
        // A signed 64-bit number is not among the types reported as numbers and gets the text type
        // name, while a bool counts as an integer.
        QCOMPARE(FieldInfo::getValueType(QVariant(qlonglong(5))), QStringLiteral("Строка"));
        QCOMPARE(FieldInfo::getValueType(QVariant(true)), QStringLiteral("ЦелоеЧисло"));
        QCOMPARE(FieldInfo::getValueType(QVariant(5u)), QStringLiteral("БеззнаковоеЦелоеЧисло"));
        QCOMPARE(FieldInfo::getValueType(QVariant(0.5)), QStringLiteral("ЧислоСПлавающейТочкой"));

        FieldInfo a(QStringLiteral("a"));
        FieldInfo b(QStringLiteral("b"));
        a.comment = QStringLiteral("b");
        b.comment = QStringLiteral("B");
        // The view order is the reverse of the caption order, so the second sort really has to
        // move the records.
        a.viewOrder = 1;
        b.viewOrder = 2;
        QList<FieldInfo> list{a, b};
        std::sort(list.begin(), list.end(), FieldInfo::lessThenByComment);
        QCOMPARE(list.first().fieldName, QStringLiteral("b")); // "B" orders before "b"
        std::sort(list.begin(), list.end(), FieldInfo::lessThenByOrder);
        QCOMPARE(list.first().fieldName, QStringLiteral("a"));

        FieldInfo value(QStringLiteral("v"), 3, QStringLiteral("view"), QStringLiteral("type"));
        value.clearValue();
        QVERIFY(!value.currentValue.isValid() && value.currentView.isEmpty() && value.currentType.isEmpty());
        value.setAccessible(false);
        // The flag is stored as a property and not as a member, which is how it gets into the map
        // form.
        QCOMPARE(value.properties.value(QStringLiteral("acc")), QVariant(false));
    }

    void sortFieldLists()
    {
        // Builds a field with a sort position and, if one is given, a direction. An empty
        // direction leaves the key out, so that the default direction is used.
        auto withSort = [](const QString &alias, const QVariant &position, const QString &direction = QString()) {
            FieldInfo field(alias);
            field.properties.insert(QStringLiteral("dso"), position);
            if (!direction.isEmpty())
                field.properties.insert(QStringLiteral("dsd"), direction);
            return field;
        };
        // Shows each alias with the sort text that getSortFieldInfos() wrote to the "so" property,
        // which makes order and direction visible in one string.
        auto aliasesAndOrders = [](const QList<FieldInfo> &list) {
            QStringList result;
            for (const FieldInfo &field : list)
                result << field.fieldMetaAlias + QLatin1Char(' ') + field.properties.value("so").toString();
            return result;
        };

        // Positions below 1 are left out and the rest are sorted by position: A at 1, B at 2. A
        // has no direction and gets ASC NULLS FIRST. The code field is appended last and takes
        // DESC from B, the last sort field, so that records with equal sort values still have a
        // fixed order.
        QCOMPARE(aliasesAndOrders(FieldInfo::getSortFieldInfos(
                     {withSort("B", 2, "DESC NULLS LAST"), withSort("A", 1), withSort("Z", 0), withSort("N", -1)},
                     QString())),
                 (QStringList{"A ASC NULLS FIRST", "B DESC NULLS LAST", "Код DESC"}));
        // The given direction is kept letter for letter. Only ASC in capitals carries over to the
        // appended code field, which reads DESC here.
        QCOMPARE(aliasesAndOrders(FieldInfo::getSortFieldInfos({withSort("B", 2, "asc")}, QString())),
                 (QStringList{"B asc", "Код DESC"}));
        // A later field of the same position replaces the earlier one.
        QCOMPARE(aliasesAndOrders(FieldInfo::getSortFieldInfos({withSort("A", 1), withSort("B", 1, "ASC")}, "A")),
                 (QStringList{"B ASC", "Код ASC"}));
        // Without positions the default sort field comes first.
        QCOMPARE(aliasesAndOrders(FieldInfo::getSortFieldInfos({FieldInfo("X"), FieldInfo("Имя")}, "Имя")),
                 (QStringList{"Имя ASC NULLS FIRST", "Код ASC"}));
        // The default names a field that is not in the list, so only the code field is left, with
        // ASC.
        QCOMPARE(aliasesAndOrders(FieldInfo::getSortFieldInfos({FieldInfo("X")}, "Имя")), (QStringList{"Код ASC"}));
        // A default sort field marked "sortByCode" gives none: the records
        // (a document's lines, a journal) stay in the order they were made.
        FieldInfo byCode("Имя");
        byCode.properties.insert(QStringLiteral("ps"), QStringLiteral("forbiddenGroupChoice_sortByCode"));
        QCOMPARE(aliasesAndOrders(FieldInfo::getSortFieldInfos({FieldInfo("X"), byCode}, "Имя")),
                 (QStringList{"Код ASC"}));
        // The code field is appended even when the list holds one.
        QCOMPARE(aliasesAndOrders(FieldInfo::getSortFieldInfos({withSort("Код", 1)}, QString())),
                 (QStringList{"Код ASC NULLS FIRST", "Код ASC"}));
    }

    void fieldExpressions()
    {
        FieldInfo calc = tableField(QStringLiteral("t"), QStringLiteral("n"), QString(), QStringLiteral("Сумма"),
                                    QStringLiteral("Заказы"));
        calc.calcField = true;
        calc.formula = QStringLiteral("Заказы.Цена * 2");
        // The cf:1 entry goes with a calculated field whose formula is used as it stands, with no
        // table alias put in front.
        calc.properties.insert(QStringLiteral("ps"), QStringLiteral("w:10_cf:1_"));
        QCOMPARE(FieldInfo::getFieldQuery(calc), QStringLiteral("Заказы.Цена * 2"));
        calc.formula.clear();
        // An empty formula gives an empty expression; the alias of the field is not used instead.
        QCOMPARE(FieldInfo::getFieldQuery(calc), QString());

        FieldInfo formula = tableField(QStringLiteral("t"), QStringLiteral("n"), QString(), QStringLiteral("Сумма"),
                                       QStringLiteral("Заказы"));
        formula.formula = QStringLiteral("Цена * 2");
        // A field that has a formula but is not flagged as calculated gets its table alias in
        // front: "Заказы." and then "Цена * 2".
        QCOMPARE(FieldInfo::getFieldQuery(formula), QStringLiteral("Заказы.Цена * 2"));
        // With this property set the formula is passed over and the field is addressed by its own
        // alias.
        formula.properties.insert(QStringLiteral("scv"), true);
        QCOMPARE(FieldInfo::getFieldQuery(formula), QStringLiteral("Заказы.Сумма"));

        FieldInfo noTable(QStringLiteral("x"));
        // With no table alias known, a placeholder takes its place in the expression.
        QCOMPARE(FieldInfo::getFieldQuery(noTable), QStringLiteral("@tableMetaAlias@.x"));

        FieldInfo file = tableField(QStringLiteral("t"), QStringLiteral("f"), QString(), QStringLiteral("Файл"),
                                    QStringLiteral("Т"), FieldType(QStringLiteral("file")));
        // A value is set on purpose, to show that a file field does not compare with it.
        file.currentValue = 5;
        QString expression;
        QVariant value;
        FieldInfo::getFieldQueryAndValue(file, expression, value);
        // A file is compared by its view text, with a missing view turned into empty text, because
        // in SQL a comparison with NULL is never true.
        QCOMPARE(expression, QStringLiteral("CASE WHEN VIEW(Т.Файл) IS NULL THEN '' ELSE VIEW(Т.Файл) END"));
        // The comparison after this treats null and empty strings alike, so this line alone shows
        // that the value is an empty string and not null.
        QVERIFY(!value.isNull());
        QCOMPARE(value, QVariant(QString()));

        FieldInfo plain = tableField(QStringLiteral("t"), QStringLiteral("p"), QString(), QStringLiteral("Цена"),
                                     QStringLiteral("Т"), FieldType(QStringLiteral("float")));
        plain.currentValue = 1.5;
        // Both outputs are reused from the file case, so the call has to overwrite them. An
        // ordinary field gives its qualified alias and its current value unchanged.
        FieldInfo::getFieldQueryAndValue(plain, expression, value);
        QCOMPARE(expression, QStringLiteral("Т.Цена"));
        QCOMPARE(value, QVariant(1.5));
    }

    void userDataUnitProperties()
    {
        UserDataUnitProperties fresh;
        const QVariantMap empty = fresh.toMap();
        // All three keys are written even when there is nothing in them, so a reader need not test
        // for their presence.
        QCOMPARE(empty.keys(), (QStringList{"fglist", "flist", "p"}));
        QVERIFY(empty.value("p").toMap().isEmpty() && empty.value("flist").toList().isEmpty());

        // Made on the heap because the end of the slot deletes it by hand while a variant still
        // refers to it.
        auto *properties = new UserDataUnitProperties;
        properties->properties.insert(QStringLiteral("tableMetaAlias"), QStringLiteral("Люди"));
        properties->fields = {FieldInfo(QStringLiteral("a")), FieldInfo(QStringLiteral("b"))};
        properties->fieldGroups = {FieldInfo(QStringLiteral("g"))};
        const UserDataUnitProperties copy(properties->toMap());
        QCOMPARE(copy.properties, properties->properties);
        QCOMPARE(FieldInfo::getFieldInfoListMetaAliases(copy.fields), (QStringList{"a", "b"}));
        QCOMPARE(copy.fieldGroups.size(), 1);
        // A value that is not a map reads as an empty one, and the missing lists read as empty
        // lists.
        UserDataUnitProperties reread(QVariantMap{{"p", 5}});
        QVERIFY(reread.properties.isEmpty() && reread.fields.isEmpty());

        // The variant carries a guarded pointer, not the object, and does not own it.
        const QVariant carried = QVariant::fromValue(UserDataUnitPropertiesPointer(properties));
        QCOMPARE(QMetaType::type("UserDataUnitPropertiesPointer"), carried.userType());
        // The guard notices the deletion, so the pointer taken out afterwards is null and not
        // dangling.
        delete properties;
        QVERIFY(carried.value<UserDataUnitPropertiesPointer>().isNull());
    }
};

// Runs the slots with a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestFieldInfo)
#include "tst_fieldinfo.moc"
