// Record operations of a data source on the demo database: what the child
// forms are asked for ("GET", "COPY" with their properties), the group
// question, the deletion and group marks written through the business
// logic, committing a record, the properties and the call back of a child
// form that edits a buffered part-table line.
#include "controllerenv.h"
#include "guirelay.h"

#include "bizlogictestenv.h"
#include "datasource/basedatasource.h"

#include "dbutils.h"
#include "guihelper.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "systemutils.h"
#include "testdatabase.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zvcontrollertest;

namespace {

ObjectHelper::ObjectInfo tableInfo(const QString &alias, const char *purpose = "dict_table",
                                   const char *parentPurpose = "dict_tables")
{
    return objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QLatin1String(purpose)),
                                          ObjectHelper::ObjectInfo(QLatin1String(parentPurpose)));
}

QStringList namesOf(const ObjectPropertyList &properties)
{
    QStringList names;
    for (const ObjectPropertyPointer &property : properties) {
        if (property)
            names << property->name;
    }
    return names;
}

QVariant valueOf(const ObjectPropertyList &properties, const char *name)
{
    const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(properties, QLatin1String(name)));
    return property ? property->value : QVariant();
}

} // namespace

class TestDbRecordOperations : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    GuiRelay *relay = nullptr;
    zvbizlogictest::MessageRecorder *messages = nullptr;

    QString stored(const QString &sql) { return m_db.query(sql).value(0); }

    // A form over one table, its data source loaded.
    ObjectWidget *openTable(const QString &alias, const QString &extra = QString())
    {
        ObjectWidget *form = zvformtest::buildForm(
            QStringLiteral("<widget class=\"baseDataWindow\" name=\"Форма\">"
                           "<property name=\"mainDataSourceTemplate\"><string>Таблица</string></property>"
                           "<dataSource class=\"baseDataSource\" name=\"Таблица\">%1</dataSource>"
                           "<controller class=\"baseController\" name=\"Контроллер\">"
                           "<property name=\"mainDataSourceObjectName\"><string>Таблица</string></property>"
                           "</controller></widget>")
                .arg(extra));
        if (!form)
            return nullptr;
        if (auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"))) {
            source->setObjectInfo(tableInfo(alias));
            form->refreshWidget();
            source->refresh();
            source->scroll(0, 99);
        }
        return form;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId), qPrintable(error));
        initGlobals();
        QObject::disconnect(systemUtils, nullptr, guiHelper, nullptr);
        relay = new GuiRelay();
        relay->runChildOperations = false;
        messages = new zvbizlogictest::MessageRecorder();
    }

    void cleanupTestCase()
    {
        delete relay;
        delete messages;
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // A plain source: the child form reports back by refreshChildData.
    void propertiesOfAPlainSource()
    {
        ObjectWidget *form = openTable(QStringLiteral("Организации"));
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        QVERIFY(source);
        const ObjectPropertyList properties = source->getChildOperationProperties();
        QCOMPARE(namesOf(properties).mid(0, 5), (QStringList{"refreshReceiver", "refreshMethod", "modal",
                                                             "hasPartnership", "hasSilentPartnership"}));
        QCOMPARE(valueOf(properties, "refreshMethod").toString(), QStringLiteral("1refreshChildData(ObjectPropertyList)"));
        relay->operations.clear();
        source->edit(1);
        source->view(1);
        source->copy(1);
        QCOMPARE(relay->operations, (QStringList{"child GET", "child GET", "child COPY"}));
        QCOMPARE(valueOf(relay->lastProperties, "objectId").toULongLong(), 1ULL);
        // The call back of the child form: the rows again and the signals.
        QSignalSpy childChanged(source, SIGNAL(childDataChanged(DBSerial)));
        QSignalSpy refreshData(source, SIGNAL(refreshData()));
        source->refreshChildData(ObjectPropertyList{ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(1)))});
        QCOMPARE(childChanged.count(), 1);
        QCOMPARE(refreshData.count(), 1);
        objectGuiHelper->deleteObject(form);
    }

    // A hierarchical catalogue: new records and groups go into the current
    // group; a group opens with the group form; editing the current group
    // itself names no parent.
    void groupsOfAHierarchy()
    {
        ObjectWidget *form = openTable(QStringLiteral("КаталогТоваров"),
                                       QStringLiteral("<property name=\"showGroups\"><bool>true</bool></property>"));
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        QVERIFY(source);
        source->setCurrentGroupId(3);
        relay->operations.clear();
        source->add();
        QCOMPARE(relay->operations, QStringList{QStringLiteral("child GET")});
        QCOMPARE(valueOf(relay->lastProperties, "parentObjectId").toULongLong(), 3ULL);
        QCOMPARE(valueOf(relay->lastProperties, "groupMark").toBool(), false);
        source->addGroup();
        QCOMPARE(valueOf(relay->lastProperties, "groupMark").toBool(), true);
        QCOMPARE(valueOf(relay->lastProperties, "alternativeTemplate").toString(), QStringLiteral("ГруппаСправочника"));
        source->edit(3);
        QVERIFY(!valueOf(relay->lastProperties, "parentObjectId").isValid());
        QCOMPARE(valueOf(relay->lastProperties, "alternativeTemplate").toString(), QStringLiteral("ГруппаСправочника"));
        source->edit(7);
        QCOMPARE(valueOf(relay->lastProperties, "parentObjectId").toULongLong(), 3ULL);
        objectGuiHelper->deleteObject(form);
    }

    void askGroupMark_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("questions");
        QTest::newRow("group") << QString() << 0 << true << true << 1;
        QTest::newRow("record") << QString() << 1 << false << true << 1;
        QTest::newRow("cancel") << QString() << 2 << true << false << 1;
        QTest::newRow("groups only")
            << QStringLiteral("<property name=\"alwaysAddGroups\"><bool>true</bool></property>") << 1 << true << true
            << 0;
    }

    void askGroupMark()
    {
        QFETCH(QString, extra);
        QFETCH(int, answer);
        QFETCH(bool, group);
        QFETCH(bool, answered);
        QFETCH(int, questions);
        ObjectWidget *form = openTable(QStringLiteral("КаталогТоваров"), extra);
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        QVERIFY(source);
        messages->questions.clear();
        messages->answer = answer;
        bool groupMark = false;
        bool askResult = true;
        source->askGroupMark(&groupMark, &askResult);
        QCOMPARE(messages->questions.size(), questions);
        if (questions)
            QCOMPARE(messages->questions.first(), QStringLiteral("Выберите признак группы"));
        QCOMPARE(groupMark, group);
        QCOMPARE(askResult, answered);
        objectGuiHelper->deleteObject(form);
    }

    // The deletion mark and the group mark are written through the business
    // logic; a group with children keeps its mark and the user is told.
    void marksOfARecord()
    {
        ObjectWidget *form = openTable(QStringLiteral("КаталогТоваров"));
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        QVERIFY(source);
        const QString mark = QStringLiteral("SELECT deletion_mark FROM s_content.dict_catalogue WHERE id = 6");
        const QString before = stored(mark);
        source->delMark(6);
        QVERIFY(stored(mark) != before);
        source->delMark(6);
        QCOMPARE(stored(mark), before);
        messages->errors.clear();
        source->convertType(3);
        QCOMPARE(messages->errors, QStringList{QStringLiteral("У изменяемого элемента присутствуют дочерние записи")});
        QCOMPARE(stored(QStringLiteral("SELECT is_group FROM s_content.dict_catalogue WHERE id = 3")), QStringLiteral("t"));
        source->convertType(6);
        QCOMPARE(stored(QStringLiteral("SELECT is_group FROM s_content.dict_catalogue WHERE id = 6")), QStringLiteral("t"));
        source->convertType(6);
        QCOMPARE(stored(QStringLiteral("SELECT is_group FROM s_content.dict_catalogue WHERE id = 6")), QStringLiteral("f"));
        objectGuiHelper->deleteObject(form);
    }

    // Committing a record and cancelling its commit through the business
    // logic; after each the rows are read again.
    void commitAndCancel()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_suppliers (id, name, inn, committed) VALUES "
                                            "(801, 'Поставщик восемь', '7700000801', false)"),
                             &error),
                 qPrintable(error));
        ObjectWidget *form = openTable(QStringLiteral("Поставщики"));
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        QVERIFY(source);
        const QString committed = QStringLiteral("SELECT committed FROM s_content.dict_suppliers WHERE id = 801");
        QSignalSpy childChanged(source, SIGNAL(childDataChanged()));
        source->commit(801);
        QCOMPARE(stored(committed), QStringLiteral("t"));
        QCOMPARE(childChanged.count(), 1);
        source->cancelCommit(801);
        QCOMPARE(stored(committed), QStringLiteral("f"));
        QCOMPARE(childChanged.count(), 2);
        objectGuiHelper->deleteObject(form);
    }

    // A buffered part table: the child form gets a copy of the line in a
    // unit of its own and reports back by saveChildData, which takes the
    // child's values into the buffer and marks the form changed.
    void bufferedChildForm()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                     "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES "
                     "(8, 'З-0008', DATE '2026-03-02', 1, false); "
                     "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES "
                     "(8, 1, 2, 4, 10.00)"),
                 &error),
                 qPrintable(error));
        const DBSerial lineId =
            stored(QStringLiteral("SELECT id FROM s_content.part_order_lines WHERE link = 8")).toULongLong();
        ObjectWidget *form = zvformtest::buildForm(QStringLiteral(
            "<widget class=\"baseDataWindow\" name=\"ФормаЗаказа\">"
            "<property name=\"mainDataSourceTemplate\"><string>Элемент</string></property>"
            "<dataSource class=\"baseDataSource\" name=\"Элемент\"/>"
            "<dataSource class=\"baseDataSource\" name=\"Строки\">"
            "<property name=\"useItemsBuffer\"><bool>true</bool></property></dataSource>"
            "<controller class=\"baseController\" name=\"Контроллер\">"
            "<property name=\"mainDataSourceObjectName\"><string>Элемент</string></property></controller>"
            "</widget>"));
        QVERIFY(form);
        auto *order = objectOf<BaseDataSource>(form, QStringLiteral("Элемент"));
        auto *lines = objectOf<BaseDataSource>(form, QStringLiteral("Строки"));
        const ObjectHelper::ObjectInfo orders = tableInfo(QStringLiteral("Заказы"), "function_table", "function_tables");
        const ObjectHelper::ObjectInfo linesTable = tableInfo(QStringLiteral("СтрокиЗаказа"), "part_table", "part_tables");
        const ObjectHelper::ObjectInfo record(QStringLiteral("function_item"), 8);
        order->setObjectInfo(record);
        order->setParentObjectInfo(orders);
        lines->setObjectInfo(linesTable);
        lines->setParentObjectInfo(record);
        form->refreshWidget();
        lines->setLinkParams(objectHelper->getLinkField(orders, linesTable).toMap(), 8, QStringLiteral("СсылкаНаЗаказы"));
        QCOMPARE(lines->getRowCount(), 1);

        relay->operations.clear();
        lines->edit(lineId);
        QCOMPARE(relay->operations, QStringList{QStringLiteral("child GET")});
        const ObjectPropertyList properties = relay->lastProperties;
        QVERIFY(valueOf(properties, "buffered").toBool());
        QCOMPARE(valueOf(properties, "refreshMethod").toString(), QStringLiteral("1saveChildData(ObjectPropertyList)"));
        const auto unique = qSharedPointerObjectCast<ObjectInfoProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("uniqueObjectInfo")));
        QVERIFY(unique);
        QCOMPARE(unique->objectInfo.objectPurpose, QStringLiteral("buffer"));
        // The copy the child form works on holds the line's values.
        const ObjectHelper::ObjectInfo lineRecord(objectHelper->getTableItemPurpose(linesTable), lineId, 0, QVariantMap());
        ObjectDataUnit *copy = objectDataHelper->getContentDataUnit(lineRecord, linesTable, unique->objectInfo);
        QVERIFY(copy);
        QCOMPARE(copy->getObjectFieldValue(QStringLiteral("Количество"), 0).toInt(), 4);

        // The child form saved: its record (a unit of its own) comes back.
        const ObjectHelper::ObjectInfo childRecord(objectHelper->getTableItemPurpose(linesTable), lineId, 0,
                                                   QVariantMap{{QStringLiteral("uuid"), QStringLiteral("child-8")}});
        ObjectDataUnit *child = objectDataHelper->getContentDataUnit(childRecord, linesTable, ObjectHelper::ObjectInfo());
        QVERIFY(child);
        child->refresh(false);
        child->setDataItemsCount(1, true);
        for (FieldInfo field : copy->getObjectFieldsWithValues(0))
            child->setObjectFieldInfo(field, 0, false);
        child->setObjectFieldValue(QStringLiteral("Количество"), 9, 0, false);
        QVERIFY(!lines->getDataChanged());
        lines->saveChildData(ObjectPropertyList{
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(lineId))),
            ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("objectInfo"), childRecord)),
            ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("parentObjectInfo"), linesTable))});
        QCOMPARE(lines->getItemValue(lines->getRowByItemId(lineId, false), QStringLiteral("Количество")).toInt(), 9);
        QCOMPARE(lines->getItemPointerState(lineId), int(Edited));
        QVERIFY(lines->getDataChanged());
        // Nothing reached the database yet.
        QCOMPARE(stored(QStringLiteral("SELECT quantity FROM s_content.part_order_lines WHERE link = 8")),
                 QStringLiteral("4"));
        objectGuiHelper->deleteObject(form);
    }
};

QTEST_MAIN(TestDbRecordOperations)
#include "tst_db_recordoperations.moc"
