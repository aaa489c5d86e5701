// The data source without a database: template properties and feature
// words, the property look-up by target, record states and temporary ids,
// query conditions per sender, the main/linked relation, the id lists written
// into queries, and the connection files that join it to a controller.
#include "datasourceenv.h"

#include "objectguihelper/objectguihelper.h"
#include "objectproperty.h"
#include "userdataunitproperties.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zvdatasourcetest;

namespace {

// Name and properties are replaced in one pass, so a percent sign inside the property text is left
// as it is.
QString sourceElement(const QString &name, const QString &properties)
{
    return QStringLiteral("<dataSource class=\"baseDataSource\" name=\"%1\">%2</dataSource>").arg(name, properties);
}

// The children go in as ready markup, so several elements can be joined with + before the call and
// end up as siblings in one form.
QString formOf(const QString &children)
{
    return QStringLiteral("<widget class=\"dsForm\" name=\"form\">%1</widget>").arg(children);
}

// The target attribute is left out altogether when no target is given, because an untargeted
// property and one aimed at a named object are treated differently by the look-up under test. The
// attribute text is completed by its own arg call before it goes into the outer one.
QString boolProperty(const QString &name, bool value, const QString &target = QString())
{
    return QStringLiteral("<property name=\"%1\"%2><bool>%3</bool></property>")
        .arg(name, target.isEmpty() ? QString() : QStringLiteral(" target=\"%1\"").arg(target),
             value ? QStringLiteral("true") : QStringLiteral("false"));
}

// The value is not escaped: a caller whose text has characters special to XML writes them as
// entities, as userDataUnitPresentsItself does with its quotes.
QString stringProperty(const QString &name, const QString &value)
{
    return QStringLiteral("<property name=\"%1\"><string>%2</string></property>").arg(name, value);
}

} // namespace

// Tests of a single source's own bookkeeping use a BaseDataSource on the stack. Those about
// properties from a template, or about objects finding each other by name, build a form and delete
// it at the end.
class TestDataSource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initGlobals(); }

    // Fixes what a source without any properties starts with: useRootProperties published as true,
    // no features, and a first new id directly above the highest stored one.
    void builtFromTemplateByItsClass()
    {
        ObjectWidget *form = buildForm(formOf(sourceElement(QStringLiteral("ds"), QString())));
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("ds"));
        QVERIFY(ds);
        QCOMPARE(ds->getObjectClassAlias(), QStringLiteral("ИсточникДанных"));
        const ObjectPropertyList published = ds->getProperties();
        const auto useRoot = findPropertyAs<ObjectQVariantProperty>(published, QStringLiteral("useRootProperties"));
        // The look-up gives null for a property that is not published, so the pointer is tested
        // before its value is read.
        QVERIFY(useRoot && useRoot->value.toBool());
        QCOMPARE(ds->generateNextNewItemId(), BaseDataSource::maxStoredItemId + 1);
        QVERIFY(ds->getTableFeatures().isEmpty());
        objectGuiHelper->deleteObject(form);
    }

    // The signals in their published order: a connection by method index
    // (a script engine's, a compiled template's) finds each where the list
    // puts it; the export's own signal comes after them.
    void signalsInTheirPublishedOrder()
    {
        // The texts are in the normalized form that Qt's meta-object system uses, without spaces
        // after commas, and they are compared literally. Overloads are entries of their own, and
        // so would be the shortened form that moc adds for a signal with a default argument.
        const QStringList published{
            "initialized(QString,QVariantMap)", "initialized(QString,QVariantMap,QList<FieldInfo>)",
            "initializeFinished()", "dataChanged(QString,QVariantMap,QVariantMap)", "dataChanged(bool)",
            "refreshData()", "refreshAllStarted()", "refreshAllFinished()", "itemSelected(QVariantMap,int)",
            "childDataChanged()", "childDataChanged(DBSerial)", "onMovingDataChanged(int,QVariant)",
            "refreshOnMovingParentObject(DBSerial)", "currentObjectChanged(DBSerial,int)",
            "tableFeaturesChanged(QStringList,int)", "featureChanged(QString,bool)", "processObjectItem(QObject*)",
            "processObjectItems(QObject*)", "requestVisibleObjectItemPointers(QObject*)",
            "requestColumnsAndRowsForMove(QObject*)", "moveColumnsAndRows(QObject*)", "refreshed(int)",
            "showItems(QVariantList)", "objectItemChanged(ObjectDataUnit::DataItem,int,ObjectDataUnit::DataItem,int)",
            "objectItemChanged(QString)", "refreshedTree(int)", "refreshedAllTree(DBSerial,int)",
            "savedObjectItem(ObjectItemSharedPointer)", "scrollToItem(DBSerial,int)", "selectItem(DBSerial,int)",
            "selectGroup(DBSerial)", "selectCurrentGroup()", "showBasement(QVariantMap)",
            "sortChildTable(DBSerial,QString)", "pasteEnd(QVariantMap)", "refreshedField(FieldInfo)",
            "focusedField(FieldInfo)", "insertAlmostCompleted()", "updateAlmostCompleted()", "saveAlmostCompleted()",
            "savePostProcessing(QVariantMap)", "haveRecords(bool)", "allotmentInvalidNecessaryFields(QStringList)"};
        // The size is fixed apart from the entries, so taking a signal out of both the class and
        // this list still fails.
        QCOMPARE(published.size(), 43);
        const QMetaObject &meta = BaseDataSource::staticMetaObject;
        QStringList own;
        // Starting at methodOffset leaves out the inherited methods, whose number may differ.
        // Within a class moc lists the signals in the order of their declaration, so the list
        // collected here shows the order of their indexes.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            if (meta.method(i).methodType() == QMetaMethod::Signal)
                own << QString::fromLatin1(meta.method(i).methodSignature());
        }
        // The order counts, not just the names. "refreshData()" has index 5 among the class's
        // signals; one more signal declared before it would make that 6, and a connection made by
        // number would reach a different signal. An added signal therefore goes to the end, as the
        // export's does.
        QCOMPARE(own, published + QStringList{"exported(QString,bool)"});
    }

    // The slots a form script may call, by name: those published for the
    // data source and no other (a step of the controller's save is a plain
    // member function, out of the scripts' reach). Every published name is
    // a public slot of the class, its own or inherited.
    void ownSlotsAreThePublishedOnes()
    {
        // These are names without arguments, so overloads count once: select, which the tests
        // below call both with lists and with JSON text, is a single entry. The order has no
        // meaning here, unlike in the signal list.
        const QSet<QString> published{
            "add", "addGroup", "addProperty", "addToFavorites", "addUserDataUnitField",
            "addUserDataUnitFieldFromJson", "addUserDataUnitFieldFromMap", "askGroupMark", "cancelCommit",
            "checkAndFillSerialNumbers", "checkAndSetItemValid", "checkBuffered", "checkParentIsSave", "clear",
            "clearDataSource", "clearSearch", "clearUserDataUnitFields", "commit", "convertType", "copy",
            "currentGroupSelected", "del", "delMark", "deleteRecords", "edit", "errorHandlingValidityFields",
            "exportToExcel", "exportTreeToExcel", "fillChangesHistoryFields", "fillCommitFields", "fillLinkParams",
            "fillObjectItemHiddenAndSystemFields", "fillObjectItemServiceFields", "fillRootParams",
            "fillSerialNumbers", "filterByField", "focusField", "generateNextNewItemId", "getAdditionalBindValues",
            "getAdditionalFilters", "getAdditionalWhereConditions", "getAllBindValues", "getAllFieldMetaAliases",
            "getAllFieldTypes", "getAllSortOrders", "getAllWhereConditions", "getChildOperationProperties",
            "getColumnByAlias", "getCurrentGroupId", "getCurrentObjectId", "getDataChanged", "getDataPurpose",
            "getFastConnectionSignalProperties", "getField", "getFieldAliasByColumn", "getFieldGroupMetaAliases",
            "getFieldMetaAliases", "getFieldWithValue", "getItemCount", "getItemId", "getItemPointerState",
            "getItemPointersForState", "getItemRow", "getItemType", "getItemValue", "getItemView", "getItemsCount",
            "getLinkParams", "getObjectAlias", "getObjectClassAlias", "getObjectDataUnit",
            "getObjectDataUnitForPrefilled", "getObjectDataUnitForQueries", "getObjectId", "getObjectInfo",
            "getObjectPurpose", "getObjectUuid", "getParentObjectInfo", "getPrimaryTableInfo", "getProperties",
            "getRowByItemId", "getRowCount", "getSimpleObjectPurpose", "getTableAlias", "getTableFeatures",
            "getTableInfo", "getTableObjectInfo", "getTablePositionInheritance", "getTableTypeAlias",
            "getTableUseDeleteMarks", "getTableWriteHistory", "getTotalItemsCount", "getUserDataUnitProperties",
            "getUserDataUnitPropertiesJson", "getVirtualPartObjectAlias", "haveDataChanges", "haveMainDataSource",
            "insertAlmostComplete", "isItemTypeIsLinkedType", "isItemVisible", "linkDataSource", "moveItemsToGroup",
            "moveItemsToRoot", "moveRecords", "moveRow", "moveToGroup", "moveToRoot", "multipleInsert",
            "onParentDataSourceItemSelected", "onParentDatasourceTableItemSelected", "onParentTableRefreshed",
            "paste", "prepareDataForSave", "refresh", "refreshAll", "refreshAllTree", "refreshBasement",
            "refreshChildData", "refreshDataSource", "refreshField", "refreshFixedGroupItems", "refreshItem",
            "refreshNewItem", "refreshTree", "restoreData", "saveAlmostComplete", "saveChildData", "saveCompleted",
            "saveObjectItem", "saveStart", "scroll", "search", "select", "selectCurrentItem", "setCurrentGroupId",
            "setCurrentGroupIdByObjectId", "setCurrentObjectId", "setDataChanged", "setFeature",
            "setItemPointerState", "setItemPointerStateAdded", "setItemPointerStateChanged",
            "setItemPointerStateDeleted", "setItemPointerStateEdited", "setItemType", "setItemValue", "setItemView",
            "setLinkObjectId", "setLinkParams", "setNewObjectInfo", "setObjectInfo", "setProperties",
            "setRefreshData", "setRootObjectId", "setSelectedObjectIds", "setUserDataUnitProperties",
            "setUserDataUnitPropertiesJson", "showCurrentGroupId", "showCurrentObjectId", "updateAlmostComplete",
            "updateDataAfterSave", "updateField", "view"};
        // A name typed twice would vanish in the set without a word; the fixed size shows it, as
        // it shows an entry lost by mistake.
        QCOMPARE(published.size(), 163);
        const QMetaObject &meta = BaseDataSource::staticMetaObject;
        QSet<QString> own;
        QSet<QString> all;
        // The walk starts at 0 and not at methodOffset because a published name may be satisfied
        // by a slot of a base class. The test on the offset inside the loop picks out the class's
        // own.
        for (int i = 0; i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            // Signals, invokable methods that are not slots, and protected or private slots are
            // passed over, so a helper can stay out of the list by not being a public slot.
            if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Public)
                continue;
            all << QString::fromLatin1(method.name());
            if (i >= meta.methodOffset())
                own << QString::fromLatin1(method.name());
        }
        // The two differences use different sets. An own slot that is not published fails here,
        // while an inherited one is not reported. Further down a published name fails if neither
        // the class nor a base has it.
        QSet<QString> unpublished = own - published;
        // The message names the slots concerned, which a bare comparison of two sets this large
        // would not make easy to see.
        QVERIFY2(unpublished.isEmpty(), qPrintable(QStringList(unpublished.values()).join(QLatin1Char(' '))));
        QSet<QString> missing = published - all;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringList(missing.values()).join(QLatin1Char(' '))));
    }

    // Each row gives the properties, the three flags expected from them and the feature list.
    // Flags and list are separate results: a property can change a flag without touching the list.
    void featureWordsAndTheirProperties_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<bool>("itemsBuffer");
        QTest::addColumn<bool>("noScroll");
        QTest::addColumn<bool>("groups");
        QTest::addColumn<QStringList>("features");

        // The words are separated by underscores. The doubled one here leaves an empty part
        // between them, which must not turn up as a feature: two words are expected, not three.
        const QString words = stringProperty(QStringLiteral("tableFeatures"), QStringLiteral("useitemsbuffer__noscroll"));
        QTest::newRow("nothing") << QString() << false << false << false << QStringList();
        QTest::newRow("words only") << words << true << true << false
                                    << QStringList{QStringLiteral("useitemsbuffer"), QStringLiteral("noscroll")};
        // The explicit false turns the noScroll flag off, yet the word "noscroll" stays in the
        // feature list, which repeats the words as given.
        QTest::newRow("a false property wins over its word")
            << words + boolProperty(QStringLiteral("noScroll"), false) << true << false << false
            << QStringList{QStringLiteral("useitemsbuffer"), QStringLiteral("noscroll")};
        // The reverse case: the property alone turns the flag on and adds no word to the list.
        QTest::newRow("a property without its word")
            << boolProperty(QStringLiteral("showGroups"), true) << false << false << true << QStringList();
        // The words are split and kept with their capitals, but they do not match the known
        // lower-case ones, so the flags remain false.
        QTest::newRow("words are case-sensitive")
            << stringProperty(QStringLiteral("tableFeatures"), QStringLiteral("UseItemsBuffer_Hierarchical")) << false
            << false << false << QStringList{QStringLiteral("UseItemsBuffer"), QStringLiteral("Hierarchical")};
        // A property aimed at another object is not this source's; an
        // untargeted one of the same name is.
        QTest::newRow("targeted at another object") << boolProperty(QStringLiteral("noScroll"), true, QStringLiteral("other"))
                                                    << false << false << false << QStringList();
        // Both properties have the same name and the one aimed elsewhere comes first with false.
        // True is expected, so the look-up has to go past it instead of stopping at the first
        // match by name.
        QTest::newRow("targeted elsewhere beside untargeted")
            << boolProperty(QStringLiteral("showGroups"), false, QStringLiteral("other"))
                   + boolProperty(QStringLiteral("showGroups"), true)
            << false << false << true << QStringList();
    }

    void featureWordsAndTheirProperties()
    {
        QFETCH(QString, properties);
        ObjectWidget *form = buildForm(formOf(sourceElement(QStringLiteral("ds"), properties)));
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("ds"));
        QVERIFY(ds);
        const ObjectPropertyList published = ds->getProperties();
        // A flag that is not published counts as false, the same as one published with false.
        const auto flag = [&](const char *key) {
            const auto p = findPropertyAs<ObjectQVariantProperty>(published, QLatin1String(key));
            return p && p->value.toBool();
        };
        // QTEST compares with the column of that name in the current data row, so the names in
        // quotes must match those added in the data function.
        QTEST(flag("useItemsBuffer"), "itemsBuffer");
        QTEST(flag("noScroll"), "noScroll");
        QTEST(flag("showGroups"), "groups");
        QTEST(ds->getTableFeatures(), "features");
        objectGuiHelper->deleteObject(form);
    }

    void statesOnlyRiseUnlessForced_data()
    {
        QTest::addColumn<QList<int>>("steps"); // state, or state + 10 for a forced step
        QTest::addColumn<int>("expected");
        // State numbers grow in the order added 0, changed 1, edited 2, deleted 3. A lower state
        // set after a higher one is ignored, so a deleted record that is edited afterwards stays
        // at 3.
        QTest::newRow("added then changed") << QList<int>{0, 1} << 1;
        QTest::newRow("changed then added") << QList<int>{1, 0} << 1;
        QTest::newRow("deleted then edited") << QList<int>{3, 2} << 3;
        QTest::newRow("all the way up") << QList<int>{0, 1, 2, 3} << 3;
        // Step 1 sets state 1. Step 10 is state 0 with force, and force is the one way down in
        // these rows.
        QTest::newRow("forced back to added") << QList<int>{1, 10} << 0;
        // A record that was never given a state answers -1, which keeps it apart from state 0,
        // added.
        QTest::newRow("never set") << QList<int>{} << -1;
    }

    void statesOnlyRiseUnlessForced()
    {
        QFETCH(QList<int>, steps);
        BaseDataSource ds;
        // The last digit of a step is the state and a step of 10 or more sets the force flag: 10
        // becomes state 0 with force, 3 becomes state 3 without it. All steps go to the same
        // record, so the last answer shows their combined effect.
        for (int step : steps)
            ds.setItemPointerState(7, ObjectItemState(step % 10), step >= 10);
        QTEST(ds.getItemPointerState(7), "expected");
    }

    void temporaryIdsStartAboveTheStoredOnes()
    {
        // The border is between two neighbours: the highest stored id is not temporary, and the
        // next number, 1125899906842624 or 2^50, is the first that is.
        QVERIFY(!BaseDataSource::isTemporaryId(BaseDataSource::maxStoredItemId));
        QVERIFY(BaseDataSource::isTemporaryId(1125899906842624ULL));
        BaseDataSource ds;
        const DBSerial first = ds.generateNextNewItemId();
        QCOMPARE(first, DBSerial(1125899906842624ULL));
        // Not reserved until registered.
        QCOMPARE(ds.generateNextNewItemId(), first);
        // Giving the id a state is what registers it. From then on the source offers the next
        // number.
        ds.setItemPointerStateAdded(first);
        QCOMPARE(ds.generateNextNewItemId(), first + 1);
        // A stored record never lowers the counter; a greater one raises it.
        ds.setItemPointerStateChanged(5);
        QCOMPARE(ds.generateNextNewItemId(), first + 1);
        // Registering first + 5 moves the counter to first + 6. The numbers skipped between them
        // are not offered again, so the counter follows the greatest id seen and not how many
        // there are.
        ds.setItemPointerStateDeleted(first + 5);
        QCOMPARE(ds.generateNextNewItemId(), first + 6);
        // State 3 is deleted, and one record was put into it. The ids come back as variants
        // holding 64-bit unsigned numbers, so the expected value has to be wrapped with the same
        // type.
        QCOMPARE(ds.getItemPointersForState(3), QVariantList{QVariant::fromValue<qulonglong>(first + 5)});
    }

    // Each sender has its own entry of conditions, values, sort orders and types, and the source
    // joins the entries when asked.
    void senderConditionsJoinInNameOrder()
    {
        BaseDataSource ds;
        const QueryBindValue x(QStringLiteral("x"), 1);
        // The sender "b" registers first and "a" second, but the joined lists below start with
        // a's: the order comes from the senders' names, which keeps the result the same whichever
        // sender speaks first. The empty condition in front is dropped.
        ds.select(QStringList{QString(), QStringLiteral("b.y = :y")}, {QueryBindValue(QStringLiteral("y"), 2)},
                  QStringList{QStringLiteral("b.y ASC")}, QStringList(), QStringLiteral("b"));
        // The nameless bind value and the empty field type are dropped as well, so two values and
        // one type remain in the checks below.
        ds.select(QStringList{QStringLiteral("a.x = :x")}, {x, QueryBindValue()}, QStringList(), QStringList{QString(), QStringLiteral("t")},
                  QStringLiteral("a"));
        QCOMPARE(ds.getAllWhereConditions(), (QStringList{QStringLiteral("a.x = :x"), QStringLiteral("b.y = :y")}));
        QCOMPARE(ds.getAllBindValues().size(), 2);
        QCOMPARE(ds.getAllBindValues().first().name(), QStringLiteral("x"));
        QCOMPARE(ds.getAllFieldTypes(), QStringList{QStringLiteral("t")});
        // No rows unit: no sort orders.
        QVERIFY(ds.getAllSortOrders().isEmpty());

        // A sender replaces only its own entry.
        ds.select(QStringList{QStringLiteral("a.z = 1")}, {}, {}, {}, QStringLiteral("a"));
        QCOMPARE(ds.getAllWhereConditions(), (QStringList{QStringLiteral("a.z = 1"), QStringLiteral("b.y = :y")}));

        // JSON for scripts; text that is no JSON empties the sender.
        ds.select(QStringLiteral("[\"c.v > 0\", null, \"\", {\"a\":1}]"), QStringLiteral("{\"v\": 3, \"\": 4}"),
                  QStringLiteral("[]"), QStringLiteral("[]"), QStringLiteral("c"));
        // Of the four array elements the null, the empty string and the object are dropped and one
        // condition is left. It is the last because "c" sorts after "a" and "b".
        QCOMPARE(ds.getAllWhereConditions().last(), QStringLiteral("c.v > 0"));
        // In the JSON object the keys are the bind names, and the pair with the empty key is left
        // out.
        QCOMPARE(ds.getAllBindValues().last().name(), QStringLiteral("v"));
        ds.select(QStringLiteral("not json"), QStringLiteral("{"), QString(), QString(), QStringLiteral("c"));
        // With the sender "c" emptied by text that cannot be parsed, the two conditions of "a" and
        // "b" are what remains.
        QCOMPARE(ds.getAllWhereConditions().size(), 2);
    }

    // The rows show the forms of the link condition and whether the link's id travels as a bind
    // value or inside the text. The number in the last column has to agree with the placeholders
    // in the condition.
    void linkConditionsByLinkField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("typeAlias");
        QTest::addColumn<QStringList>("conditions");
        QTest::addColumn<int>("binds");
        // For the field holding the parent record the condition tests the bound value itself
        // instead of comparing a column, so no table alias appears in it.
        QTest::newRow("parent record") << QStringLiteral("ИдентификаторРодительскойЗаписи") << QStringLiteral("integer")
                                       << QString() << QStringList{QStringLiteral(":linkObjectId != 0")} << 1;
        // A plain link compares the aliased column with the bound id: one placeholder, one value.
        QTest::newRow("plain link") << QStringLiteral("Ссылка") << QStringLiteral("link") << QString()
                                    << QStringList{QStringLiteral("Т.Ссылка = :linkObjectId")} << 1;
        // For a complex field the id and its type are written into the text as 42::СсылкаНаЗаказы,
        // so there is no placeholder and nothing to bind.
        QTest::newRow("complex link") << QStringLiteral("Объект") << QStringLiteral("complex")
                                      << QStringLiteral("СсылкаНаЗаказы")
                                      << QStringList{QStringLiteral("Т.Объект = 42::СсылкаНаЗаказы")} << 0;
        // The type alias is written into the query: anything but a name
        // gives no rows instead.
        QTest::newRow("complex link, hostile type") << QStringLiteral("Объект") << QStringLiteral("complex")
                                                    << QStringLiteral("x OR 1=1") << QStringList{QStringLiteral("FALSE")}
                                                    << 0;
    }

    void linkConditionsByLinkField()
    {
        QFETCH(QString, field);
        QFETCH(QString, editType);
        QFETCH(QString, typeAlias);
        if (!FieldInfo::isComplexType(editType) && editType == QLatin1String("arbitrary"))
            QSKIP("no complex edit type under that name");
        BaseDataSource ds;
        // Alias and name are set to the same text, so the expected conditions read the same
        // whichever of the two the source uses.
        FieldInfo link;
        link.fieldMetaAlias = field;
        link.fieldName = field;
        link.tableMetaAlias = QStringLiteral("Т");
        link.fieldType.editType = editType;
        // The field travels as a map, the form in which a script can pass it as well. The id 42 is
        // the one that appears in the complex link's condition.
        ds.setLinkParams(link.toMap(), 42, typeAlias);
        QTEST(ds.getAdditionalWhereConditions(), "conditions");
        QTEST(ds.getAdditionalBindValues().size(), "binds");
        // Field, id and type alias are kept as three link parameters, for each kind of field. With
        // the link id 42 the parent counts as saved.
        QCOMPARE(ds.getLinkParams().size(), 3);
        QVERIFY(ds.checkParentIsSave());
    }

    void idListsKeepOnlyNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<DBSerial>>("ids");
        // The blank after a comma does not spoil the number behind it.
        QTest::newRow("plain") << QStringLiteral("1,2, 3") << QList<DBSerial>{1, 2, 3};
        QTest::newRow("empty parts") << QStringLiteral(",,4,") << QList<DBSerial>{4};
        // A part between commas is taken whole or not at all. "3) OR 1=1 --" starts with a digit
        // but is no number, so not even its 3 is kept, and the 5 after it is.
        QTest::newRow("injection") << QStringLiteral("3) OR 1=1 --,5") << QList<DBSerial>{5};
        // A number here means plain decimal digits: a sign, a word, the hexadecimal form and the
        // full-width digit ７ are all refused, though some number parsers accept several of them.
        QTest::newRow("signs and words") << QStringLiteral("-1,+2,x,0x10,７") << QList<DBSerial>{};
        QTest::newRow("nothing") << QString() << QList<DBSerial>{};
    }

    // parseIdList is static and depends on its text alone, so no source is built.
    void idListsKeepOnlyNumbers()
    {
        QFETCH(QString, text);
        QTEST(BaseDataSource::parseIdList(text), "ids");
    }

    void userDataUnitPresentsItself()
    {
        // The entities become quotes when the template is parsed, and the source receives the JSON
        // {"p": {"caption": "x"}}.
        ObjectWidget *form = buildForm(formOf(sourceElement(
            QStringLiteral("ds"), stringProperty(QStringLiteral("userDataUnitProperties"),
                                                 QStringLiteral("{&quot;p&quot;: {&quot;caption&quot;: &quot;x&quot;}}")))));
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("ds"));
        // The object set here is a table with id 5, but a source that has a user data unit answers
        // with that unit instead: another purpose, id 0, and the description carried in the
        // properties.
        ds->setObjectInfo(ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), 5));
        const ObjectHelper::ObjectInfo presented = ds->getObjectInfo();
        QCOMPARE(presented.objectPurpose, QStringLiteral("user_data_unit"));
        QCOMPARE(presented.objectId, DBSerial(0));
        UserDataUnitProperties *carried =
            presented.properties.value(QStringLiteral("userDataUnitProperties")).value<UserDataUnitPropertiesPointer>().data();
        QVERIFY(carried);
        // Follows the JSON given in the template: key "p", then "caption", then "x". It shows that
        // the carried object holds the parsed description and not just that there is one.
        QCOMPARE(carried->toMap().value(QStringLiteral("p")).toMap().value(QStringLiteral("caption")).toString(),
                 QStringLiteral("x"));
        QCOMPARE(ds->getParentObjectInfo().objectPurpose, QStringLiteral("*"));

        // Another source given that identity copies the description.
        BaseDataSource other;
        other.setObjectInfo(presented);
        QCOMPARE(other.getObjectInfo().objectPurpose, QStringLiteral("user_data_unit"));
        // Both sources are compared by their JSON, that is by content, so the check does not
        // depend on whether they use one object or two.
        QCOMPARE(other.getUserDataUnitPropertiesJson(), ds->getUserDataUnitPropertiesJson());
        objectGuiHelper->deleteObject(form);
    }

    // The source "view" names "main" as its main source in a property. Conditions, record states
    // and signals are then checked on whichever of the two is expected to hold or repeat them.
    void linkedSourceWorksThroughItsMain()
    {
        ObjectWidget *form = buildForm(formOf(
            sourceElement(QStringLiteral("main"), stringProperty(QStringLiteral("tableFeatures"), QStringLiteral("noscroll")))
            + sourceElement(QStringLiteral("view"), stringProperty(QStringLiteral("mainDataSourceObjectName"), QStringLiteral("main"))
                                                        + stringProperty(QStringLiteral("tableFeatures"), QStringLiteral("hierarchical")))));
        QVERIFY(form);
        BaseDataSource *main = source(form, QStringLiteral("main"));
        BaseDataSource *view = source(form, QStringLiteral("view"));
        QVERIFY(main && view);
        // This call looks up the main source by its name, which is why both have to be in one
        // form. The checks that follow rely on the link being made.
        view->refreshDataSource();
        QVERIFY(view->haveMainDataSource());
        QCOMPARE(view->topDataSource(), main);

        // Conditions, states and the current record live on the main source.
        view->select(QStringList{QStringLiteral("x = 1")}, {}, {}, {}, QStringLiteral("v"));
        // The condition was given to the view and is read from the main source, which shows that
        // the call was passed on and not kept in the view.
        QCOMPARE(main->getAllWhereConditions(), QStringList{QStringLiteral("x = 1")});
        view->setItemPointerStateDeleted(9);
        // State 3 is deleted; the record was marked through the view and is asked for at the main
        // source.
        QCOMPARE(main->getItemPointerState(9), 3);
        // Its own features and properties stay its own.
        QCOMPARE(view->getTableFeatures(), QStringList{QStringLiteral("hierarchical")});

        // The main source's signals are repeated, once, however often the
        // link is looked up.
        view->refreshDataSource();
        // The spies are attached to the view after the second look-up. If that look-up had
        // connected the two sources again, each signal sent by the main source would be counted
        // twice here.
        QSignalSpy refreshed(view, SIGNAL(refreshed(int)));
        QSignalSpy features(view, SIGNAL(featureChanged(QString,bool)));
        emit main->refreshed(7);
        // The map has no featureValue, and the signal then reports the feature with false, as the
        // arguments checked below show.
        main->setFeature(0, QVariantMap{{QStringLiteral("featureName"), QStringLiteral("f")}});
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(refreshed.first().first().toInt(), 7);
        QCOMPARE(features.count(), 1);
        QCOMPARE(features.first(), (QVariantList{QStringLiteral("f"), false}));
        // The object model's own signals are not repeated.
        QSignalSpy finished(view, SIGNAL(createChildObjectsFinished()));
        // This signal belongs to the object model, where it tells about the sender's own children.
        // Repeating it would announce the view's children as created when the main source's were.
        emit main->createChildObjectsFinished();
        QCOMPARE(finished.count(), 0);
        objectGuiHelper->deleteObject(form);
    }

    // The two sources are siblings in one form and neither names the other as its main source. The
    // second is tied to its parent record through its link field alone.
    void newObjectReachesTheOtherSources()
    {
        ObjectWidget *form = buildForm(formOf(
            sourceElement(QStringLiteral("head"), QString())
            + sourceElement(QStringLiteral("lines"), QString())));
        QVERIFY(form);
        BaseDataSource *head = source(form, QStringLiteral("head"));
        BaseDataSource *lines = source(form, QStringLiteral("lines"));
        FieldInfo parentField;
        parentField.fieldMetaAlias = QStringLiteral("ИдентификаторРодительскойЗаписи");
        parentField.fieldName = parentField.fieldMetaAlias;
        parentField.tableMetaAlias = QStringLiteral("Т");
        // The link starts with id 0, no parent record yet, so the 15 seen at the end can come only
        // from the head source.
        lines->setLinkParams(parentField.toMap(), 0, QString());
        const ObjectHelper::ObjectInfo record(QStringLiteral("dict_item"), 15);
        head->setObjectInfo(record);
        // The property list is fetched anew at each call, so a later call sees a property
        // published since the earlier one. The result is null as long as the property is absent.
        const auto changed = [&] {
            return findPropertyAs<ObjectQVariantProperty>(head->getProperties(), QStringLiteral("objectInfoChanged"));
        };

        // The same object without force: nothing happens.
        head->setNewObjectInfo(record, false);
        QVERIFY(!changed());
        // A default object info means that the second source has not been told of a parent,
        // although the head already has its record from setObjectInfo.
        QCOMPARE(lines->getParentObjectInfo(), ObjectHelper::ObjectInfo());

        // Forced: marked, and every other source follows the new record.
        head->setNewObjectInfo(record, true);
        // Null is ruled out first and the value read afterwards: the property has to be published
        // and to be true.
        QVERIFY(changed() && changed()->value.toBool());
        QCOMPARE(lines->getParentObjectInfo(), record);
        DBSerial root = 0;
        QString children;
        // Both variables are filled by the call. The root starts at 0, so the 15 expected below
        // has to come from the source.
        lines->fillRootParams(root, children);
        QCOMPARE(root, DBSerial(15));
        // The bind value of the link follows too: it was set up with 0 and is now 15, so the next
        // query asks for the lines of the new record.
        QCOMPARE(lines->getAdditionalBindValues().first().value().toULongLong(), 15ULL);
        objectGuiHelper->deleteObject(form);
    }

    // The record id the form's scripts and frames read is the whole 64-bit
    // id, also through a linked source (a script's "getObjectId" of a
    // record past 2^32 named another record: the demo's "Удалить
    // справочник" of the classifier catalogue deletes by it).
    void recordIdIsTheWholeId_data()
    {
        // The two large ids fail in different ways when squeezed into 32 bits. 2147483655 is past
        // the signed maximum and would turn negative, while 4294967300 would lose its upper half
        // and become 4, a valid-looking id of another record.
        QTest::addColumn<quint64>("id");
        QTest::newRow("small") << Q_UINT64_C(15);
        QTest::newRow("2^31 + 7") << Q_UINT64_C(2147483655);
        QTest::newRow("2^32 + 4") << Q_UINT64_C(4294967300);
    }

    void recordIdIsTheWholeId()
    {
        QFETCH(quint64, id);
        ObjectWidget *form = buildForm(formOf(sourceElement(QStringLiteral("head"), QString())
                                              + sourceElement(QStringLiteral("lines"), stringProperty(
                                                  QStringLiteral("mainDataSourceObjectName"), QStringLiteral("head")))));
        QVERIFY(form);
        BaseDataSource *head = source(form, QStringLiteral("head"));
        BaseDataSource *lines = source(form, QStringLiteral("lines"));
        head->setObjectInfo(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), id));
        // Reads the id from the source that holds the object; the same number is then asked for
        // through the linked source, whose answer takes one more step.
        QCOMPARE(quint64(head->getObjectId()), id);
        // Until this call the linked source has not been told to look up its main source, so the
        // order of the two steps matters for the last check.
        lines->refreshDataSource();
        QCOMPARE(lines->topDataSource(), head);
        QCOMPARE(quint64(lines->getObjectId()), id);
        objectGuiHelper->deleteObject(form);
    }

    // Covers both directions: the source's signals reach the controller's slots, and the
    // controller's select reaches the source.
    void connectionFilesJoinTheController()
    {
        ObjectWidget *form = buildForm(formOf(sourceElement(QStringLiteral("ds"), QString())
                                              + QStringLiteral("<controller class=\"baseController\" name=\"ctl\"/>")));
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("ds"));
        // The cast succeeds for the test controller alone, so this also shows that its creator is
        // the one used for the class name in the template.
        auto *controller = qobject_cast<DsController *>(form->findObjectInChildObjects(QStringLiteral("ctl")));
        QVERIFY(ds && controller);
        // The same pair is joined twice on purpose. The list of received calls below has each
        // entry once, so the second call must not add a second set of connections.
        ObjectBase::makeAutoConnections(ds, controller, QString());
        ObjectBase::makeAutoConnections(ds, controller, QString());
        form->connectCallHandlers(true);

        ds->setFeature(0, QVariantMap{{QStringLiteral("featureName"), QStringLiteral("ADD")},
                                      {QStringLiteral("featureValue"), true}});
        ds->setDataChanged(true);
        // Entries are added as the calls arrive, so the list fixes their order too. A true value
        // is written as 1, which gives "ADD=1" and "dataChanged:1".
        QCOMPARE(controller->received, (QStringList{QStringLiteral("featureChanged:ADD=1"), QStringLiteral("dataChanged:1")}));
        // The last argument is the sender name under which the source files these conditions, here
        // the controller's own name.
        emit controller->select(QStringList{QStringLiteral("k = 1")}, {}, {}, {}, QStringLiteral("ctl"));
        QCOMPARE(ds->getAllWhereConditions(), QStringList{QStringLiteral("k = 1")});
        objectGuiHelper->deleteObject(form);
    }
};

// Supplies main with an application object and runs the class's private slots. The class is
// declared in a source file, so the moc output has to be included after it.
QTEST_MAIN(TestDataSource)
#include "tst_datasource.moc"
