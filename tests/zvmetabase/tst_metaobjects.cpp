// What the object helper's classes declare to the meta-object system, where
// a caller depends on it: the script module's slots in their order (scripts
// call them by name and argument count, a default argument adding one
// entry), the helper's and its proxy's public slots, and the property
// classes' names and bases (the casts other libraries make test the class
// name).
#include "metabasetestenv.h"

#include "dbutils.h"
#include "objecthelper.h"
#include "objecthelperproxy.h"
#include "objecthelperscripthelpermodule.h"
#include "objectproperty.h"

#include <QMetaMethod>
#include <QtTest>

// QTest::addColumn and QFETCH carry values through the meta-type system, and
// propertyClassesAndTheirBases has a column of this pointer type. The macro has to stand outside
// any namespace and before the first use of the type.
Q_DECLARE_METATYPE(const QMetaObject *)

namespace {

// "name/argument count" of every method the class itself declares.
QStringList ownMethods(const QMetaObject &meta)
{
    QStringList methods;
    // methodOffset() is the index of the first method after the inherited ones, so the base
    // class's entries stay out. moc lists a slot with default arguments once in full and then once
    // for each argument that can be left out: a slot of three parameters, two with defaults, gives
    // name/3, name/2 and name/1.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        methods << QStringLiteral("%1/%2").arg(QString::fromLatin1(method.name())).arg(method.parameterCount());
    }
    return methods;
}

// Records what the helper's own operations hand to its database access
// points, so that an entry invoked with fewer arguments shows the defaults
// it filled in.
class RecordingHelper : public ObjectHelper
{
public:
    // The class has no Q_OBJECT, so QMetaObject::invokeMethod finds the entries of ObjectHelper
    // itself. Those entries call the virtual slots, which lead to the overrides below; that is how
    // a default filled in by the base class's declaration gets recorded here.
    RecordingHelper() : ObjectHelper(QStringLiteral("s_content_meta")) {}

    FieldInfo getObjectFromDb(QString objectAlias, const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo, bool addToCache) override
    {
        Q_UNUSED(objectAlias)
        Q_UNUSED(parentObjectInfo)
        addToCacheSeen << addToCache;
        // The name is built from the id, so id 7 gives "type_7": a test can tell from the result
        // which object was asked for and that the answer came from here.
        return FieldInfo(QStringLiteral("type_%1").arg(objectInfo.objectId), QVariant(), QString(), QString());
    }

    QList<ObjectHelper::ObjectInfo> findObjectChildsFromDb(const ObjectHelper::ObjectInfo &objectInfo,
                                                           const ObjectHelper::ObjectInfo &childObjectInfo,
                                                           bool forceExecQuery, QString connectionName) override
    {
        Q_UNUSED(objectInfo)
        Q_UNUSED(forceExecQuery)
        Q_UNUSED(connectionName)
        childPurposesRead << childObjectInfo.objectPurpose;
        // No children are ever found; the test looks only at the purposes that were asked for.
        return {};
    }

    QVariant fillObjectPropertyFromDb(const ObjectHelper::ObjectInfo &objectInfo, QString queryStr,
                                      QString connectionName) override
    {
        Q_UNUSED(objectInfo)
        Q_UNUSED(queryStr)
        connectionsRead << connectionName;
        // The same text answers every query, so the text alone cannot show whether a later result
        // was read again or came from the cache. The length of connectionsRead shows that.
        return QStringLiteral("Склады");
    }

    // Each call of an override appends one entry to its list and nothing clears the lists, so
    // their lengths count the reads made since the helper was built.
    QList<bool> addToCacheSeen;
    QStringList childPurposesRead;
    QStringList connectionsRead;
};

} // namespace

class MetaObjectsTest : public QObject
{
    Q_OBJECT

private slots:
    void scriptModuleSlotsInTheirOrder()
    {
        // The argument counts matter as much as the names. A run such as fillObjectAlias/3, /2, /1
        // is what default arguments produce, though separate overloads would look the same in this
        // list. Adding, removing or moving a slot, or changing a default, has to be followed here.
        const QStringList expected{
            "setOption/2", "getOption/1", "getOptionFromMeta/1", "setFunctionalFeature/2", "getFunctionalFeature/1",
            "setCurrentMetaSchema/1", "getCurrentMetaSchema/0", "getOptions/1", "getParentObjectInfo/2",
            "getParentObjectInfo/1", "getObjectFieldInfo/2", "getObjectInfo/2", "getObjectInfo/1",
            "getObjectInfoByAlias/3", "getObjectInfoByAlias/2", "getObjectInfoByAlias/1", "getObjectByAlias/1",
            "getTableObjectInfo/2", "getObjectCaption/2", "getObjectCaption/1", "getObjectAlias/2", "getObjectAlias/1",
            "getObjectImage/2", "getObjectImage/1", "fillObjectCaption/2", "fillObjectCaption/1", "fillObjectAlias/3",
            "fillObjectAlias/2", "fillObjectAlias/1", "fillObjectTypeAlias/1", "fillObjectTableTypeAlias/2",
            "findObjectChildObjectInfos/5", "findObjectChildObjectInfos/4", "findObjectChildObjectInfos/3",
            "getProjectSetting/2", "getProjectSetting/1", "getLinkField/2", "getLinkFieldByObjectInfos/2",
            "getTypeEditTypeById/1"};
        const QMetaObject &meta = ObjectHelperScriptHelperModule::staticMetaObject;
        QCOMPARE(QString::fromLatin1(meta.className()), QStringLiteral("ObjectHelperScriptHelperModule"));
        // With QObject as the direct base, the own methods begin right after QObject's, and no
        // class in between can add entries that ownMethods would miss.
        QCOMPARE(meta.superClass(), &QObject::staticMetaObject);
        QCOMPARE(ownMethods(meta), expected);
    }

    // Every method of the helper and its proxy is a public slot, none a
    // signal: the application server's requests and the proxy's overrides
    // reach them by signature.
    void objectHelperDeclaresPublicSlotsOnly()
    {
        for (const QMetaObject *meta : {&ObjectHelper::staticMetaObject, &ObjectHelperProxy::staticMetaObject}) {
            // Without this check a class that declares no methods would pass, as the loop below
            // would have nothing to look at.
            QVERIFY(meta->methodCount() > meta->methodOffset());
            for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
                const QMetaMethod method = meta->method(i);
                // A signal has another method type, and so has a Q_INVOKABLE method that is not a
                // slot; either fails here, with its signature as the message.
                QVERIFY2(method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Public,
                         method.methodSignature().constData());
            }
        }
        QCOMPARE(ObjectHelperProxy::staticMetaObject.superClass(), &ObjectHelper::staticMetaObject);
        // indexOfSlot wants the normalized signature, without spaces, const or reference signs,
        // and answers -1 if there is no such slot. The check pins the form of getObject that takes
        // a single map.
        QVERIFY(ObjectHelper::staticMetaObject.indexOfSlot("getObject(QVariantMap)") >= 0);
    }

    // The helper's slots stand in their documented order, every form of a
    // name together: 155 names, 182 declared slots, 237 entries once the
    // shorter entries of default arguments are counted.
    void objectHelperSlotsInTheirOrder()
    {
        const QStringList expected{
            "init", "loadObjectUnitsFromFile", "prepareCache", "getCache", "setCache", "clearCache",
            "clearObjectCaches", "getObjectCacheVersion", "loadObjectCacheFromCache", "addModulesToScriptHelper",
            "getCurrentMetaSchema", "setCurrentMetaSchema", "getCurrentPackage", "setCurrentPackage",
            "setTemplatesToQuery", "findObjectUnit", "findObjectChilds", "findObjectChildsFromDb",
            "findObjectsChilds", "getObjectInfoOfUserDataUnitObjectInfo", "findProperty", "checkProperty",
            "getPropertiesString", "clearObjectsCaches", "makeObjectCache", "fillObjectCache",
            "fillObjectCacheFromDb", "makeObjectChildsCache", "fillObjectChildsCache", "fillObjectChildsCacheFromDb",
            "addObjectToCache", "objectsChildsCacheKey", "saveObjectCacheToCashe", "getObjectCache",
            "getObjectCacheForSet", "fillCaption", "fillObjectProperty", "fillObjectPropertyFromDb",
            "fillObjectCaption", "fillObjectDescription", "fillObjectAlias", "fillObjectTypeAlias",
            "fillObjectTableTypeAlias", "fillObjectUuid", "fillObjectImageSuffix", "fillObjectImageData",
            "fillObjectTableName", "fillObjectFieldName", "getObjectTypeAlias", "getObjectPurpose",
            "getCommitRegisters", "getCommitRegisterAliases", "getSubsystemChilds", "getSubscriptionChilds",
            "getFunctionalFeatureChilds", "clearOptions", "addOption", "getOptions", "getOptionName", "haveOption",
            "isStyleOption", "getOptionValue", "getOptionCache", "isOptionString", "getOptionValueForString",
            "insertOptionValuesToString", "setOptionValue", "getOptionValueFromMeta", "haveOptionInMeta",
            "lessThenByOptionCacheComment", "clearFunctionalFeatures", "addFunctionalFeature",
            "getFunctionalFeatures", "getFunctionalFeatureIds", "getFunctionalFeatureName", "haveFunctionalFeature",
            "getFunctionalFeatureValue", "isFunctionalFeatureUseAccessRights", "getFunctionalFeatureCache",
            "setFunctionalFeatureValue", "getTypeCaches", "getTypes", "getTypeCache", "getTypeId",
            "getTypeNameByAlias", "getTypeEditTypeByAlias", "getTypeTableAliasByAlias", "getTypeIdByUuid",
            "getTypeIdByTableId", "getTypeAlias", "getTypeAliasByTableAlias", "getTypeAliasByName",
            "getTypeAliasByNameEntity", "getTypeTableId", "getTypeName", "getTypeEditType", "getTypeByTableAlias",
            "getFieldTypeCaches", "getFieldTypeId", "getFieldTypeAlias", "getSubscriptionsOfSubscriber",
            "getSubscriptionEvents", "getObject", "getObjectFromDb", "getObjectByAlias", "getObjectByAliasFromDb",
            "getObjectByUuid", "getObjectByUuidFromDb", "getObjectPurposeByAlias", "getObjectParent",
            "getObjectParentFromDb", "getSimpleObjectInfo", "checkObjectIsItem", "checkObjectForFavorites",
            "checkTableIsForWriteHistory", "getObjectChilds", "getObjectFields", "getObjectFieldGroups",
            "getComplexFields", "getFieldInfoByType", "getFieldPurpose", "getLinkTable", "getLinkTableFromDb",
            "getLinkField", "getLinkFieldFromDb", "getPrimaryTableInfo", "getProjectSetting",
            "generateDataUnitPurpose", "createDataUnit", "fillDataUnitFields", "getDataUnit", "getUniqueDataUnit",
            "getMetaBaseSchema", "prepareMetaBaseSchema", "prepareRemakeMetaBaseScripts",
            "prepareUpdateMetaBaseScripts", "prepareMetaBaseScripts", "prepareRollBackMetaBaseScripts",
            "prepareContentScripts", "sortMetaBaseTables", "getUniqueFieldCombinations", "getTableItem",
            "getTableItemPurpose", "getTableField", "getTableFieldPurpose", "fillTableFieldComment",
            "getTableFields", "getTableFieldGroups", "getTableFilters", "getTableFieldFilters",
            "getTableFiltersForMetaSQL", "getHistoryTableAlias", "getHistoryTableFields",
            "getHistoryTableFieldsQuery", "getHistoryTableObjectInfo"};
        const QMetaObject &meta = ObjectHelper::staticMetaObject;
        QStringList names;
        int declared = 0;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            const QString name = QString::fromLatin1(method.name());
            // Only neighbours with the same name are folded into one, which covers both overloads
            // and the entries of default arguments. If the forms of a name stood in two places,
            // the name would appear twice in the list and the comparison would fail.
            if (names.isEmpty() || names.last() != name)
                names << name;
            // moc marks the entries it adds for default arguments as Cloned. A slot with two
            // defaults has three entries, of which one counts as declared.
            if (!(method.attributes() & QMetaMethod::Cloned))
                ++declared;
        }
        QCOMPARE(names, expected);
        // The two totals catch what the folded names hide, such as a lost overload or a changed
        // default. Of the 237 entries 182 are declared, which leaves 55 cloned ones.
        QCOMPARE(declared, 182);
        QCOMPARE(meta.methodCount() - meta.methodOffset(), 237);
    }

    // The proxy declares again the twenty access points it overrides, in the
    // helper's order; the two without default arguments have one entry each.
    void proxySlotsInTheirOrder()
    {
        // Default arguments belong to each declaration, so the proxy has a shorter entry only
        // where it repeats the default. getObjectFromDb, for example, has only its form of four
        // arguments here, while the helper also has one of three. A lookup by name that finds no
        // fitting entry in the proxy goes on to its base class.
        const QStringList expected{
            "prepareCache/0", "findObjectChildsFromDb/4", "fillObjectCacheFromDb/1", "fillObjectChildsCacheFromDb/1",
            "fillObjectPropertyFromDb/3", "fillObjectPropertyFromDb/2", "getCommitRegisters/1",
            "getSubsystemChilds/1", "getSubscriptionChilds/1", "getFunctionalFeatureChilds/1", "getObjectFromDb/4",
            "getObjectByAliasFromDb/3", "getObjectByUuidFromDb/3", "getObjectParentFromDb/2",
            "getObjectParentFromDb/1", "getComplexFields/1", "getLinkTableFromDb/2", "getLinkFieldFromDb/2",
            "getPrimaryTableInfo/1", "getProjectSetting/2", "getTableFields/2", "getTableFields/1",
            "getTableFieldGroups/2", "getTableFieldGroups/1"};
        QCOMPARE(ownMethods(ObjectHelperProxy::staticMetaObject), expected);
    }

    // An entry for fewer arguments calls the slot with the defaults of its
    // declaration: getObject and getObjectFromDb add to the cache,
    // getTableFieldFilters reads the plain filters, not the default ones,
    // and fillObjectAlias asks under an empty parent, without reload, on the
    // default connection.
    void shorterEntriesCallWithTheDefaults()
    {
        zvmetabasetest::initGlobals();
        // One helper serves all the steps below, and its records and cache grow from step to step.
        // The expected lists therefore include what earlier steps left, and the steps cannot be
        // reordered freely.
        RecordingHelper helper;
        helper.loadObjectUnitsFromFile(QStringLiteral("platform_objects"));
        const ObjectHelper::ObjectInfo type(QStringLiteral("common_type"), 7);
        // A default-built object info stands for "no parent", both in the calls and when the cache
        // is looked up.
        const ObjectHelper::ObjectInfo none;

        FieldInfo described;
        // Three arguments are passed, so only an entry with three parameters fits. invokeMethod
        // answers false if there is none, which makes this check also a test that the shorter
        // entry exists. The return value can be fetched because the connection is direct and the
        // slot runs before the call returns.
        QVERIFY(QMetaObject::invokeMethod(&helper, "getObject", Qt::DirectConnection, Q_RETURN_ARG(FieldInfo, described),
                                          Q_ARG(QString, QString()), Q_ARG(ObjectHelper::ObjectInfo, type),
                                          Q_ARG(ObjectHelper::ObjectInfo, none)));
        // "type_7" comes from the recording override and the id 7, so getObject did go through
        // getObjectFromDb.
        QCOMPARE(described.fieldName, QStringLiteral("type_7"));
        // The caller never passed this true: it is the default that getObject handed on.
        QCOMPARE(helper.addToCacheSeen, QList<bool>{true});
        // The cache is asked with the same alias, object and parent as the call, and has to hold
        // the described field.
        QCOMPARE(helper.objectCacheCopy(QString(), type, none).fieldInfo.fieldName, QStringLiteral("type_7"));
        // Kept: a second call answers from the cache.
        QVERIFY(QMetaObject::invokeMethod(&helper, "getObject", Qt::DirectConnection, Q_RETURN_ARG(FieldInfo, described),
                                          Q_ARG(QString, QString()), Q_ARG(ObjectHelper::ObjectInfo, type),
                                          Q_ARG(ObjectHelper::ObjectInfo, none)));
        // The name in described would be the same either way; the unchanged count is what proves
        // that the second call made no read.
        QCOMPARE(helper.addToCacheSeen.size(), 1);

        // Here the database access point is invoked directly, so the value recorded is the default
        // of its own declaration and not one passed on by getObject.
        QVERIFY(QMetaObject::invokeMethod(&helper, "getObjectFromDb", Qt::DirectConnection,
                                          Q_RETURN_ARG(FieldInfo, described), Q_ARG(QString, QString()),
                                          Q_ARG(ObjectHelper::ObjectInfo, ObjectHelper::ObjectInfo("linked_type", 8)),
                                          Q_ARG(ObjectHelper::ObjectInfo, none)));
        // The first true is left from getObject, the second comes from this call. The outer
        // parentheses are needed because the comma inside the braces would otherwise split the
        // macro's arguments.
        QCOMPARE(helper.addToCacheSeen, (QList<bool>{true, true}));

        QList<FieldInfo> filters;
        // Only the object is passed, so the choice between plain and default filters is left to
        // the slot's default.
        QVERIFY(QMetaObject::invokeMethod(&helper, "getTableFieldFilters", Qt::DirectConnection,
                                          Q_RETURN_ARG(QList<FieldInfo>, filters),
                                          Q_ARG(ObjectHelper::ObjectInfo, ObjectHelper::ObjectInfo("table_field", 3))));
        // The override finds no children, so an empty list is the right answer here. What tells
        // the filters apart is the purpose recorded in childPurposesRead.
        QVERIFY(filters.isEmpty());
        // Exactly one entry: a single read of the plain filters, with no second read for another
        // purpose.
        QCOMPARE(helper.childPurposesRead, QStringList{QStringLiteral("table_field_filter")});

        const ObjectHelper::ObjectInfo stores(QStringLiteral("dict_table"), 1004);
        QString alias;
        // Everything after the object is left to the defaults. Each of the checks that follow
        // shows one of them: the recorded connection, the parent under which the alias is kept,
        // and the reload switch.
        QVERIFY(QMetaObject::invokeMethod(&helper, "fillObjectAlias", Qt::DirectConnection, Q_RETURN_ARG(QString, alias),
                                          Q_ARG(ObjectHelper::ObjectInfo, stores)));
        QCOMPARE(alias, QStringLiteral("Склады"));
        QCOMPARE(helper.connectionsRead, QStringList{DBUtils::defaultConnectionName});
        // The alias is found under the empty parent, so that is the parent the default stands for.
        QCOMPARE(helper.objectCacheCopy(QString(), stores, none).alias, QStringLiteral("Склады"));
        QVERIFY(QMetaObject::invokeMethod(&helper, "fillObjectAlias", Qt::DirectConnection, Q_RETURN_ARG(QString, alias),
                                          Q_ARG(ObjectHelper::ObjectInfo, stores)));
        QCOMPARE(alias, QStringLiteral("Склады"));
        // Still one read after two calls. Had the default asked for a reload, the second call
        // would have read again and the size would be 2.
        QCOMPARE(helper.connectionsRead.size(), 1);
    }

    void propertyClassesAndTheirBases_data()
    {
        QTest::addColumn<const QMetaObject *>("meta");
        QTest::addColumn<QString>("name");
        // The values of a row must have the types of their columns, in order: the address of a
        // staticMetaObject is a const QMetaObject pointer, and the literal is a QString.
        QTest::newRow("variant") << &ObjectQVariantProperty::staticMetaObject << QStringLiteral("ObjectQVariantProperty");
        QTest::newRow("template") << &ObjectTemplateProperty::staticMetaObject << QStringLiteral("ObjectTemplateProperty");
        QTest::newRow("text") << &ObjectTextProperty::staticMetaObject << QStringLiteral("ObjectTextProperty");
        QTest::newRow("info") << &ObjectInfoProperty::staticMetaObject << QStringLiteral("ObjectInfoProperty");
        QTest::newRow("object") << &ObjectQObjectProperty::staticMetaObject << QStringLiteral("ObjectQObjectProperty");
        QTest::newRow("field") << &ObjectFieldInfoProperty::staticMetaObject << QStringLiteral("ObjectFieldInfoProperty");
        QTest::newRow("fields") << &ObjectFieldsProperty::staticMetaObject << QStringLiteral("ObjectFieldsProperty");
    }

    void propertyClassesAndTheirBases()
    {
        QFETCH(const QMetaObject *, meta);
        QFETCH(QString, name);
        // A property class without Q_OBJECT would inherit the staticMetaObject of ObjectProperty.
        // Its class name would then read "ObjectProperty", and the row would fail here.
        QCOMPARE(QString::fromLatin1(meta->className()), name);
        // The base has to be the direct one; a class put in between would change the answer of
        // superClass().
        QCOMPARE(meta->superClass(), &ObjectProperty::staticMetaObject);
        QCOMPARE(ObjectProperty::staticMetaObject.superClass(), &QObject::staticMetaObject);
        // No signal, slot, property or enumeration of their own.
        for (const QMetaObject *own : {meta, &ObjectProperty::staticMetaObject}) {
            // Subtracting the offset leaves out what is inherited, such as QObject's destroyed
            // signal and objectName property. Q_OBJECT alone adds no entries, so all three
            // differences are 0 until a class declares something itself.
            QCOMPARE(own->methodCount() - own->methodOffset(), 0);
            QCOMPARE(own->propertyCount() - own->propertyOffset(), 0);
            QCOMPARE(own->enumeratorCount() - own->enumeratorOffset(), 0);
        }
    }
};


// The tests need no window system, so the main function creates a QCoreApplication only.
QTEST_GUILESS_MAIN(MetaObjectsTest)
#include "tst_metaobjects.moc"
