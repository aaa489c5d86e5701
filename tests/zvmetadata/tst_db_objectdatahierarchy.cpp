// Codes by hierarchy of a dictionary whose records name their parents, and
// the saved filters of users.
#include "tst_objectdatafixture.h"

#include "objectproperty.h"
#include "usersettings.h"

#include <QtTest>

using objectdatatest::dictionary;
using objectdatatest::setCurrentUser;
using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

// Rubrics 1 (01) > 2 (02) > 3 (05) > 5 (x), and 1 > 4 (empty code). The
// ids are chosen so that a child comes before its parent by id.
const char *rubricsSql = R"sql(
INSERT INTO s_content_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity, purpose, view_order) VALUES
    (1920, 2, 1, 'Рубрики', 'dict_rubrics', 'Рубрики', 'dict_rubrics', 'hierarchical_calcCodesByHierarchy_codeField:Шифр', 120);
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full, view_field, view_order) VALUES
    (9201, 2, 1920, 11, 1, 'Наименование', 'name', 'Наименование', true, 1),
    (9202, 2, 1920, 150, 1, 'ИдентификаторРодительскойЗаписи', 'parent_id', 'Родитель', false, 2),
    (9203, 2, 1920, 11, 1, 'Шифр', 'code', 'Шифр', false, 3),
    (9204, 2, 1920, 10, 1, 'КодыПоИерархии', 'codes', 'Коды по иерархии', false, 4);
CREATE SEQUENCE s_content.dict_rubrics_id_seq;
CREATE TABLE s_content.dict_rubrics (id s_content.t_identity NOT NULL DEFAULT nextval('s_content.dict_rubrics_id_seq') PRIMARY KEY,
    uuid s_content.t_uuid NOT NULL DEFAULT s_content.uuid_generate_v4() UNIQUE, name s_content.t_short_name,
    parent_id s_content.t_bigint, code s_content.t_short_name, codes s_content.t_text);
INSERT INTO s_content.dict_rubrics (id, name, parent_id, code) VALUES
    (1, 'Корень', NULL, '01'), (3, 'Внук', 2, '05'), (2, 'Сын', 1, '02'), (4, 'Без шифра', 1, ''), (5, 'Правнук', 3, 'x');
INSERT INTO s_content_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity, view_order) VALUES
    (1921, 2, 1, 'НастройкиХранилища', 'dict_storage_settings', 'Настройки хранилища', 'dict_storage_settings', 121);
INSERT INTO s_content_meta.t_type (id, module_id, base_type_id, table_id, alias, name_short, name_full, db_type) VALUES
    (1961, 2, 26, 1921, 'СсылкаНаНастройкиХранилища', 'link', 'Ссылка на настройку', 'bigint');
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full, view_field, view_order) VALUES
    (9211, 2, 1921, 11, 1, 'Наименование', 'name', 'Наименование', true, 1),
    (9212, 2, 1921, 11, 1, 'ФорматВвода', 'input_format', 'Формат ввода', false, 2);
CREATE TABLE s_content.dict_storage_settings (id bigint PRIMARY KEY, uuid text NOT NULL DEFAULT s_content.uuid_generate_v4(),
    name text, input_format text);
INSERT INTO s_content.dict_storage_settings (id, name, input_format) VALUES
    (1, 'Организация', '[link:Организации]'), (2, 'Файл', '[file:Организации]'), (3, 'Текст', 'string:Организации'),
    (4, 'Число', '[integer]');
-- The classifier catalogue and the positions are the platform's
-- dictionaries; position 3 names a classifier that is gone (written past
-- the foreign key).
INSERT INTO s_content.dict_classifiers (id, name, metaview) VALUES (1, 'ОКВЭД', 'Рубрики'), (2, 'Без вида', '');
INSERT INTO s_content.location_classifiers (id, name, id_classifier) VALUES (1, 'Позиция', 1), (2, 'Без вида', 2);
SET session_replication_role = replica;
INSERT INTO s_content.location_classifiers (id, name, id_classifier) VALUES (3, 'Потерянная', 99);
SET session_replication_role = DEFAULT;
)sql";

// Builds the three properties that calcCodesByHierarchy is called with here. The order matters to
// the tests: codesOfARecordAndItsSubtree cuts the first entry off with mid(1) to get a list
// without "objectInfo", so a new property belongs after it.
ObjectPropertyList codeProperties(quint64 id)
{
    const ObjectInfo rubrics = dictionary(QStringLiteral("Рубрики"));
    return ObjectPropertyList{
        ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("objectInfo"), ObjectInfo(QStringLiteral("dict_item"), id))),
        ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("parentObjectInfo"), rubrics)),
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(id)))};
}

} // namespace

// Qt Test runs the slots in the order they are declared, and rows are not put back between them.
// codesOfARecordAndItsSubtree expects records 1 and 4 without codes at first, so it has to stay
// ahead of whatever else calculates codes; aCycleOfParentsEnds then rewires the same rows and
// leaves them so.
class DbObjectDataHierarchyTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    // Gives one "id:codes" text per rubric in id order, so position n holds record n + 1: value(3)
    // is record 4. COALESCE is needed because joining a NULL with || gives NULL; the "-" also
    // keeps a record without calculated codes apart from one whose codes are empty.
    QStringList codes()
    {
        return m_db.query(QStringLiteral("SELECT id || ':' || COALESCE(codes, '-') FROM s_content.dict_rubrics ORDER BY id"));
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(objectdatatest::openObjectDataDatabase(m_db, &error, QString::fromUtf8(rubricsSql)), qPrintable(error));
        setCurrentUser(1, QStringLiteral("admin"));
    }

    void cleanupTestCase()
    {
        // Qt Test calls this slot even after initTestCase has failed or skipped, when dbUtils may
        // still be null.
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void codesOfARecordAndItsSubtree()
    {
        // Starting at record 2 writes the record and what lies below it. For record 5 the path is
        // 1, 2, 3, 5, giving 01|.|02|.|05|.|x. Record 1 lends its code to the path but is not
        // written, and neither is its other child 4, so both still read "-".
        QVERIFY(objectDataHelper->calcCodesByHierarchy(codeProperties(2)));
        QCOMPARE(codes(), (QStringList{"1:-", "2:01|.|02", "3:01|.|02|.|05", "4:-", "5:01|.|02|.|05|.|x"}));
        QVERIFY(objectDataHelper->calcCodesByHierarchy(codeProperties(1)));
        // From the root, record 4 is reached as well. Its code is empty, yet its place in the path
        // is kept: "01", the separator, then nothing.
        QCOMPARE(codes().value(3), QStringLiteral("4:01|.|"));
        // Two calls that must be refused: an id of 0, which names no record, and a list that lacks
        // "objectInfo" although it still carries the dictionary and the id.
        QVERIFY(!objectDataHelper->calcCodesByHierarchy(codeProperties(0)));
        QVERIFY(!objectDataHelper->calcCodesByHierarchy(codeProperties(1).mid(1)));
    }

    // The features "hierarchical_calcCodesByHierarchy_codeField:Шифр": a
    // name gives the first feature it begins, a flag comes back as it is
    // and a pair gives its value.
    void tableFeaturesByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("pair") << QStringLiteral("codeField") << QStringLiteral("Шифр");
        QTest::newRow("flag") << QStringLiteral("calcCodesByHierarchy") << QStringLiteral("calcCodesByHierarchy");
        // Both calcCodesByHierarchy and codeField begin with "c"; the one that stands first in the
        // feature text wins.
        QTest::newRow("first it begins") << QStringLiteral("c") << QStringLiteral("calcCodesByHierarchy");
        QTest::newRow("none") << QStringLiteral("forbiddenGroupChoice") << QString();
    }

    void tableFeaturesByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        const ObjectInfo rubrics = dictionary(QStringLiteral("Рубрики"));
        QCOMPARE(objectDataHelper->getTableFeatures(rubrics, ObjectInfo()),
                 QStringLiteral("hierarchical_calcCodesByHierarchy_codeField:Шифр"));
        const QString found = objectDataHelper->getTableFeature(name, rubrics, ObjectInfo());
        QCOMPARE(found, value);
        // QCOMPARE takes a null and an empty QString as equal, so this separate check is what
        // proves that a feature not found comes back null.
        QCOMPARE(found.isNull(), value.isNull());
    }

    void aCycleOfParentsEnds()
    {
        // 3 and 5 name each other as parents: the path walk must stop.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_rubrics SET parent_id = 5 WHERE id = 3")));
        // The walk up from 5 goes to 3 and would then return to 5. It ends there, so the path
        // holds each of the two once, parent first: 05, then x. Records 1 and 2 are no longer
        // above 3, and their codes are gone from the result.
        QVERIFY(objectDataHelper->calcCodesByHierarchy(codeProperties(5)));
        QCOMPARE(codes().value(4), QStringLiteral("5:05|.|x"));
    }

    void universalStorageLinksBecomeLinkFields_data()
    {
        QTest::addColumn<quint64>("setting");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("emulated");
        // The number is the id of a row in dict_storage_settings, whose input_format decides the
        // outcome. Rows 1 and 2 hold [link:...] and [file:...], row 3 has the text without the
        // bracket, row 4 is a bracketed type that is no link, and id 0 has no row.
        QTest::newRow("link") << quint64(1) << "org-1" << true;
        QTest::newRow("file") << quint64(2) << "org-1" << true;
        QTest::newRow("unknown uuid") << quint64(1) << "nobody" << false;
        QTest::newRow("no bracket") << quint64(3) << "org-1" << false;
        QTest::newRow("not a link") << quint64(4) << "org-1" << false;
        QTest::newRow("no setting") << quint64(0) << "org-1" << false;
    }

    // The value starts as the uuid of an organization. When the setting describes a link, the call
    // turns the field into a link field and replaces the uuid by the record's id; otherwise it
    // answers false and the value must stay as it was.
    void universalStorageLinksBecomeLinkFields()
    {
        QFETCH(quint64, setting);
        QFETCH(QString, value);
        QFETCH(bool, emulated);
        // Gives organization 1 the uuid that the data rows use, so that "org-1" can be looked up.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_organizations SET uuid = 'org-1' WHERE id = 1")));
        FieldInfo type(QStringLiteral("setting"), QVariant::fromValue<quint64>(setting));
        type.fieldType = FieldType::getTypeFromString(QStringLiteral("link"), QStringLiteral("СсылкаНаНастройкиХранилища"),
                                                      QStringLiteral("field"), QString());
        FieldInfo field(QStringLiteral("value"), value);
        QCOMPARE(objectDataHelper->emulateUniversalStorageFieldInfo(field, type), emulated);
        if (emulated) {
            QCOMPARE(field.currentValue.toULongLong(), 1ULL);
            // Reading the view proves that the type changed along with the value: the
            // organization's name can only be found through a link to its table.
            QCOMPARE(objectDataHelper->getLinkFieldView(field), QStringLiteral("ООО «Ромашка»"));
        } else {
            QCOMPARE(field.currentValue, QVariant(value));
        }
    }

    void classifierPositionsOpenInTheirDictionary_data()
    {
        QTest::addColumn<quint64>("position");
        QTest::addColumn<QString>("alias");
        // Position 1 belongs to classifier 1, whose metaview names the rubrics. Position 2 has a
        // classifier with an empty metaview, position 3 points at classifier 99, which has no row,
        // and position 9 does not exist; in these three cases the table stays the positions' own.
        QTest::newRow("with view dictionary") << quint64(1) << "Рубрики";
        QTest::newRow("without view alias") << quint64(2) << "ПозицииКлассификаторов";
        QTest::newRow("lost classifier") << quint64(3) << "ПозицииКлассификаторов";
        QTest::newRow("lost position") << quint64(9) << "ПозицииКлассификаторов";
    }

    void classifierPositionsOpenInTheirDictionary()
    {
        QFETCH(quint64, position);
        QFETCH(QString, alias);
        ObjectInfo table = dictionary(QStringLiteral("ПозицииКлассификаторов"));
        // The table is passed by reference and corrected in place.
        objectDataHelper->checkAndCorrectTableObjectInfo(table, position);
        QCOMPARE(table, dictionary(alias));
        // A table other than the classifier positions is left alone, even for position 1, which
        // does lead to another dictionary.
        ObjectInfo other = dictionary(QStringLiteral("Склады"));
        objectDataHelper->checkAndCorrectTableObjectInfo(other, position);
        QCOMPARE(other, dictionary(QStringLiteral("Склады")));
    }

    void savedFiltersOfUsers()
    {
        globalUserSettings.clearCache();
        // A filter is stored for whoever is the current user, so user 2 is made current just long
        // enough to save "Чужой", and user 1 is restored before the reads below.
        globalUserSettings.setSettingValue(QStringLiteral("Мой"), QStringLiteral("Цена > 1"), 6, QStringLiteral("goods"));
        setCurrentUser(2, QStringLiteral("storekeeper"));
        globalUserSettings.clearCache();
        globalUserSettings.setSettingValue(QStringLiteral("Чужой"), QStringLiteral("Цена > 2"), 6, QStringLiteral("stores"));
        setCurrentUser(1, QStringLiteral("admin"));

        // Without parameters the answer holds the current user's filters only; the one of user 2
        // is left out.
        QVariantList filters = objectDataHelper->getSavedFiltersData(QVariantMap());
        QCOMPARE(filters.size(), 1);
        QCOMPARE(filters.first().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Мой"));
        QCOMPARE(filters.first().toMap().value(QStringLiteral("value")).toString(), QStringLiteral("Цена > 1"));
        QVERIFY(objectDataHelper->getSavedFiltersData({{QStringLiteral("tableName"), QStringLiteral("stores")}}).isEmpty());
        // The quotes are part of the name looked for. Read as SQL, the OR would hold for every row
        // and "Мой" would come back.
        QVERIFY(objectDataHelper->getSavedFiltersData({{QStringLiteral("tableName"), QStringLiteral("goods' OR '1'='1")}})
                    .isEmpty());
        const QString otherUuid =
            m_db.query(QStringLiteral("SELECT uuid FROM s_content.dict_user_filters WHERE name = 'Чужой'")).value(0);
        // A filter named by its uuid is found although it belongs to another user and was saved
        // for "stores", not "goods": the uuid outranks both the user and the table.
        filters = objectDataHelper->getSavedFiltersData(
            {{QStringLiteral("filterUuid"), otherUuid}, {QStringLiteral("tableName"), QStringLiteral("goods")}});
        QCOMPARE(filters.size(), 1);
        QCOMPARE(filters.first().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Чужой"));
        QCOMPARE(objectDataHelper->getSavedFiltersData({{QStringLiteral("userId"), 2}}).size(), 1);

        // A further condition with an OR of its own stays inside the user's
        // filters: it is one term of the conditions, not their tail.
        filters = objectDataHelper->getSavedFiltersData(
            {{QStringLiteral("tableNameWhereCondition"),
              QStringLiteral("Наименование = 'Мой' OR Наименование = 'Чужой'")}});
        // "Чужой" fits the second half of the OR but belongs to user 2, so it must not appear.
        QCOMPARE(filters.size(), 1);
        QCOMPARE(filters.first().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Мой"));
    }
};

QTEST_GUILESS_MAIN(DbObjectDataHierarchyTest)
#include "tst_db_objectdatahierarchy.moc"
