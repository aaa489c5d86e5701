// Object identities and the cache records: equality, map forms in both
// directions (also after the JSON round trip of the persistent cache),
// cache keys, the item rule and the lock of the per-object cache, and the
// transfer of the whole cache between two object helpers.

#include "metabasetestenv.h"

#include "dbutils.h"
#include "objecthelper.h"
#include "userdataunitproperties.h"

#include <QtTest>

using ObjectInfo = ObjectHelper::ObjectInfo;
using ObjectCache = ObjectHelper::ObjectCache;
using ObjectInfoList = QList<ObjectHelper::ObjectInfo>;


namespace {

// The uuid is, next to the definition of a user data unit, the one property that equality looks
// at; other keys are ignored.
QVariantMap uuidProperty(const QString &uuid)
{
    return QVariantMap{{QStringLiteral("uuid"), uuid}};
}

// Wraps a definition as the identity's property. The pointer does not own it: callers pass objects
// on the stack as well as one they delete themselves, so the definition has to outlive its use or
// be seen as gone.
QVariantMap userDataUnit(UserDataUnitProperties *definition)
{
    return QVariantMap{{QStringLiteral("userDataUnitProperties"),
                        QVariant::fromValue(UserDataUnitPropertiesPointer(definition))}};
}

// What a value looks like after the persistent cache stored and read it.
QVariantMap throughCacheStore(const QVariantMap &map)
{
    return deserializeCacheValue(serializeCacheValue(map)).toMap();
}

} // namespace

// Takes records through queued calls.
class RecordReceiver : public QObject
{
    Q_OBJECT

public:
    // Filled only when the event loop delivers the queued call, not at the time of the invocation.
    QList<ObjectInfo> received;

public slots:
    // The types are written in full because queued calls match them by their spelling. The shorter
    // aliases declared above would be other names to the meta-type system.
    void take(ObjectHelper::ObjectInfo info, QList<ObjectHelper::ObjectInfo> more)
    {
        received.append(info);
        received.append(more);
    }
};

// Tests of the caches build their own ObjectHelper instead of using the global one, so each starts
// with empty caches and leaves nothing behind for the next. A slot with a _data partner runs once
// for each row.
class ObjectRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void emptinessIgnoresIdsAndProperties_data();
    void emptinessIgnoresIdsAndProperties();
    void equalityComparesPurposeIdUuidAndDefinition_data();
    void equalityComparesPurposeIdUuidAndDefinition();
    void userDataUnitsWithEqualSettingsShareTheirHash();
    void identityMapHasShortAndLongKeys();
    void identityReadPrefersLongKeys_data();
    void identityReadPrefersLongKeys();
    void identityListsKeepLengthAndOrder();
    void readableStringNamesTypeAndId();

    void cacheKeyJoinsAliasObjectAndParent_data();
    void cacheKeyJoinsAliasObjectAndParent();
    void cacheEntryEmptiness_data();
    void cacheEntryEmptiness();
    void everyRecordSurvivesTheCacheStore();
    void cacheStoreKeepsNullTextsApartFromEmptyOnes();
    void idKeyedMapsFileBadKeysUnderZero();
    void subsystemEntryDefaultsAndMissingKeys();

    void itemsShareOneEntryAndItemParentsVanish();
    void entryForSetReturnsLocked();
    void clearingTouchesOnlyItsCaches();
    void wholeCacheMovesToAnotherHelper();
    void missingCacheKeysEmptyTheirCaches();
    void recordTypesTravelByName();
    void childrenByParentFollowTheCachedList();
    void textsOfManyObjectsAreTheCallsTexts();
};

void ObjectRecordsTest::initTestCase()
{
    zvmetabasetest::initGlobals();
}

void ObjectRecordsTest::emptinessIgnoresIdsAndProperties_data()
{
    QTest::addColumn<ObjectInfo>("objectInfo");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("isNew");
    QTest::newRow("default") << ObjectInfo() << true << true;
    // A star counts as no purpose, so the identity is empty in spite of its id and uuid. It is not
    // new either, since its id is 5: the two questions are independent.
    QTest::newRow("star with id") << ObjectInfo(QStringLiteral("*"), 5, 2, uuidProperty(QStringLiteral("u"))) << true
                                  << false;
    QTest::newRow("empty purpose with id") << ObjectInfo(QString(), 9) << true << false;
    // The reverse case: a purpose without an id is not empty, but it is new. Emptiness looks at
    // the purpose alone and newness at the id alone.
    QTest::newRow("table not stored yet") << ObjectInfo(QStringLiteral("dict_table")) << false << true;
    QTest::newRow("stored table") << ObjectInfo(QStringLiteral("dict_table"), 15) << false << false;
}

void ObjectRecordsTest::emptinessIgnoresIdsAndProperties()
{
    QFETCH(ObjectInfo, objectInfo);
    QFETCH(bool, empty);
    QFETCH(bool, isNew);
    QCOMPARE(objectInfo.isEmpty(), empty);
    QCOMPARE(objectInfo.isNew(), isNew);
}

void ObjectRecordsTest::equalityComparesPurposeIdUuidAndDefinition_data()
{
    // Static, because the rows keep pointers to these definitions and are used only after this
    // function has returned.
    static UserDataUnitProperties first;
    static UserDataUnitProperties second;
    const QString table = QStringLiteral("dict_table");
    const QString unit = QStringLiteral("user_data_unit");
    QTest::addColumn<ObjectInfo>("a");
    QTest::addColumn<ObjectInfo>("b");
    QTest::addColumn<bool>("equal");
    // Module ids 3 and 7 differ, yet the identities are equal. The module is carried along but is
    // not part of what identifies an object.
    QTest::newRow("module ids differ") << ObjectInfo(table, 15, 3) << ObjectInfo(table, 15, 7) << true;
    QTest::newRow("ids differ") << ObjectInfo(table, 15) << ObjectInfo(table, 16) << false;
    QTest::newRow("purposes differ") << ObjectInfo(table, 15) << ObjectInfo(QStringLiteral("part_table"), 15) << false;
    QTest::newRow("uuids differ") << ObjectInfo(table, 15, 0, uuidProperty(QStringLiteral("a")))
                                  << ObjectInfo(table, 15, 0, uuidProperty(QStringLiteral("b"))) << false;
    // A missing uuid is not a wildcard: a record read with a uuid differs from the same one read
    // without it.
    QTest::newRow("uuid on one side") << ObjectInfo(table, 15, 0, uuidProperty(QStringLiteral("a")))
                                      << ObjectInfo(table, 15) << false;
    // Properties under other keys do not count, so equal identities may still carry different
    // data. Code that needs the properties must compare them itself.
    QTest::newRow("other keys differ")
        << ObjectInfo(QStringLiteral("dict_item"), 4, 0, QVariantMap{{QStringLiteral("x"), 1}})
        << ObjectInfo(QStringLiteral("dict_item"), 4, 0, QVariantMap{{QStringLiteral("x"), 2}}) << true;
    QTest::newRow("one definition") << ObjectInfo(unit, 0, 0, userDataUnit(&first))
                                    << ObjectInfo(unit, 0, 0, userDataUnit(&first)) << true;
    // Both definitions are freshly made and alike in content. They still differ, because it is the
    // object pointed at that is compared and not its settings.
    QTest::newRow("two definitions") << ObjectInfo(unit, 0, 0, userDataUnit(&first))
                                     << ObjectInfo(unit, 0, 0, userDataUnit(&second)) << false;
}

void ObjectRecordsTest::equalityComparesPurposeIdUuidAndDefinition()
{
    QFETCH(ObjectInfo, a);
    QFETCH(ObjectInfo, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    // Checked in both directions so that a rule looking at the uuid of the left side only would be
    // noticed.
    QCOMPARE(b == a, equal);
    QCOMPARE(a != b, !equal);
}

void ObjectRecordsTest::userDataUnitsWithEqualSettingsShareTheirHash()
{
    UserDataUnitProperties first;
    first.properties.insert(QStringLiteral("tableMetaAlias"), QStringLiteral("Заказы"));
    UserDataUnitProperties second;
    second.properties = first.properties;
    const ObjectInfo a(QStringLiteral("user_data_unit"), 0, 0, userDataUnit(&first));
    const ObjectInfo b(QStringLiteral("user_data_unit"), 0, 0, userDataUnit(&second));
    // The definitions are two objects with the same settings. Equality tells them apart while the
    // hash below does not, so the hash is the one to use when only the content matters.
    QVERIFY(a != b);
    QCOMPARE(a.getPropertiesHash().size(), 40);
    QCOMPARE(a.getPropertiesHash(), b.getPropertiesHash());
    // The change is made after both identities were built and still shows in the hash. It is
    // worked out from the live definition at each call, so a stored hash goes stale when the
    // settings change.
    second.properties.insert(QStringLiteral("tableMetaAlias"), QStringLiteral("Склады"));
    QVERIFY(a.getPropertiesHash() != b.getPropertiesHash());

    // A deleted definition counts as none.
    auto *gone = new UserDataUnitProperties;
    const ObjectInfo stale(QStringLiteral("user_data_unit"), 0, 0, userDataUnit(gone));
    // The identity notices the deletion, so its pointer is a guarded one. Afterwards it has no
    // hash and equals a user data unit that never had a definition.
    delete gone;
    QVERIFY(stale.getPropertiesHash().isEmpty());
    QVERIFY(stale == ObjectInfo(QStringLiteral("user_data_unit")));
    QVERIFY(ObjectInfo(QStringLiteral("dict_table"), 1).getPropertiesHash().isEmpty());
}

void ObjectRecordsTest::identityMapHasShortAndLongKeys()
{
    const QVariantMap shortForm = ObjectInfo().toMap(false);
    // The keys of a QVariantMap come out sorted, so the lists here are in alphabetical order and
    // not in the order of writing. Even an empty identity writes all four.
    QCOMPARE(shortForm.keys(), (QStringList{"mid", "oid", "op", "p"}));
    QCOMPARE(shortForm.value("op").toString(), QString());
    // The id keeps its unsigned 64-bit type in the map, also when it is 0.
    QCOMPARE(shortForm.value("oid").userType(), int(QMetaType::ULongLong));
    QCOMPARE(shortForm.value("p").toMap(), QVariantMap());

    const ObjectInfo table(QStringLiteral("dict_table"), 7);
    // The long form adds keys to the short form and does not replace them, so a reader of either
    // kind finds what it needs. The module id and the properties have no long key.
    const QVariantMap longForm = table.toMap(true);
    QCOMPARE(longForm.keys(), (QStringList{"mid", "objectId", "objectPurpose", "oid", "op", "p"}));
    QCOMPARE(longForm.value("objectPurpose").toString(), QStringLiteral("dict_table"));
    QCOMPARE(longForm.value("objectId").toULongLong(), 7ull);

    // Ids above 2^32 survive both forms and the cache store.
    const ObjectInfo big(QStringLiteral("dict_item"), (1ull << 40) + 3, 2, uuidProperty(QStringLiteral("u1")));
    for (bool withLongKeys : {false, true}) {
        const ObjectInfo back(big.toMap(withLongKeys));
        QCOMPARE(back.objectId, big.objectId);
        QCOMPARE(back.moduleId, big.moduleId);
        QCOMPARE(back.properties, big.properties);
        QCOMPARE(back.objectPurpose, big.objectPurpose);
    }
    // The same id also passes through the serialised form, where a number could lose its type or
    // precision.
    const ObjectInfo stored(throughCacheStore(big.toMap(false)));
    QCOMPARE(stored.objectId, big.objectId);
}

void ObjectRecordsTest::identityReadPrefersLongKeys_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<QString>("purpose");
    QTest::addColumn<qulonglong>("id");
    // Both purposes are given and the long one wins. Each value is chosen for itself: the id
    // exists only under its short key and is still read as 5.
    QTest::newRow("long purpose wins")
        << QVariantMap{{"op", "dict_table"}, {"objectPurpose", "part_table"}, {"oid", 5}} << "part_table" << 5ull;
    QTest::newRow("long id as text") << QVariantMap{{"objectId", "12"}} << "" << 12ull;
    // JSON knows only floating-point numbers, so an id may arrive as 3001.0 and has to come out as
    // the integer 3001.
    QTest::newRow("id as JSON number") << QVariantMap{{"op", "procedure"}, {"oid", 3001.0}} << "procedure" << 3001ull;
    // A text that is no number gives id 0, the same as a missing id, and the purpose beside it is
    // still read.
    QTest::newRow("id not a number") << QVariantMap{{"op", "procedure"}, {"oid", "abc"}} << "procedure" << 0ull;
    QTest::newRow("nothing") << QVariantMap() << "" << 0ull;
}

void ObjectRecordsTest::identityReadPrefersLongKeys()
{
    QFETCH(QVariantMap, map);
    QFETCH(QString, purpose);
    QFETCH(qulonglong, id);
    // A record that held something is overwritten completely.
    ObjectInfo objectInfo(QStringLiteral("subsystem"), 99, 4, uuidProperty(QStringLiteral("x")));
    objectInfo.fromMap(map);
    QCOMPARE(objectInfo.objectPurpose, purpose);
    QCOMPARE(objectInfo.objectId, DBSerial(id));
    QCOMPARE(objectInfo.moduleId, DBSerial(0));
    QVERIFY(objectInfo.properties.isEmpty());
}

void ObjectRecordsTest::identityListsKeepLengthAndOrder()
{
    // The list mixes a short map, a text that is no map and a long map. The middle one must become
    // an empty identity and not be dropped, or the positions after it would no longer match the
    // source list.
    const QVariantList list{ObjectInfo(QStringLiteral("dict_table"), 1).toMap(false), QStringLiteral("not a map"),
                            ObjectInfo(QStringLiteral("procedure"), 2).toMap(true)};
    const QList<ObjectInfo> objectInfos = ObjectInfo::objectInfosFromVariantList(list);
    QCOMPARE(objectInfos.size(), 3);
    QCOMPARE(objectInfos.at(0), ObjectInfo(QStringLiteral("dict_table"), 1));
    QVERIFY(objectInfos.at(1).isEmpty());
    QCOMPARE(objectInfos.at(2), ObjectInfo(QStringLiteral("procedure"), 2));
    const QVariantList back = ObjectInfo::objectInfosToVariantList(objectInfos);
    QCOMPARE(back.size(), 3);
    // Lists are written in the short form, whichever form the entry was read from.
    QCOMPARE(back.at(2).toMap().keys(), (QStringList{"mid", "oid", "op", "p"}));
    // The text made here holds only purpose and id. An object without an id gets 0, so all new
    // objects of a purpose share "procedure.0".
    QCOMPARE(ObjectInfo(QStringLiteral("procedure")).getHash(), QStringLiteral("procedure.0"));
}

void ObjectRecordsTest::readableStringNamesTypeAndId()
{
    // The text shows the caption of the type, not the purpose as stored, followed by the id in
    // brackets. An empty identity, as on the next line, gives no text even if it has an id.
    QCOMPARE(ObjectInfo(QStringLiteral("dict_table"), 12).getReadableString(), QStringLiteral("Справочник (12)"));
    QCOMPARE(ObjectInfo(QStringLiteral("*"), 12).getReadableString(), QString());
}

void ObjectRecordsTest::cacheKeyJoinsAliasObjectAndParent_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<ObjectInfo>("objectInfo");
    QTest::addColumn<ObjectInfo>("parent");
    QTest::addColumn<QString>("key");
    // The key is alias, purpose, id, parent purpose and parent id, joined by dots. With no alias
    // and no parent this gives "", "dict_table", "12", "", "0", hence the leading dot and the
    // double one. The places stay fixed when a part is empty.
    QTest::newRow("object alone") << QString() << ObjectInfo("dict_table", 12) << ObjectInfo() << ".dict_table.12..0";
    QTest::newRow("alias under parent") << "Склады" << ObjectInfo("dict_table", 7) << ObjectInfo("subsystem", 3)
                                        << "Склады.dict_table.7.subsystem.3";
    // The module id 5 and the uuid leave the key unchanged. Identities that differ in their uuid
    // are therefore unequal and still share one cache entry.
    QTest::newRow("module and properties ignored")
        << QString() << ObjectInfo("dict_table", 12, 5, uuidProperty("u")) << ObjectInfo() << ".dict_table.12..0";
}

void ObjectRecordsTest::cacheKeyJoinsAliasObjectAndParent()
{
    QFETCH(QString, alias);
    QFETCH(ObjectInfo, objectInfo);
    QFETCH(ObjectInfo, parent);
    QFETCH(QString, key);
    QCOMPARE(ObjectCache::getCacheKey(alias, objectInfo, parent), key);
    // The static form with three parts, the member and the static form for a record must agree.
    // Otherwise an entry would be stored under one key and searched under another.
    ObjectCache entry;
    entry.objectAlias = alias;
    entry.objectInfo = objectInfo;
    entry.parentObjectInfo = parent;
    QCOMPARE(entry.getCacheKey(), key);
    QCOMPARE(ObjectCache::getCacheKey(entry), key);
}

void ObjectRecordsTest::cacheEntryEmptiness_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<ObjectInfo>("objectInfo");
    QTest::addColumn<ObjectInfo>("parent");
    QTest::addColumn<bool>("empty");
    // All rows get a caption in the test itself. This one shows that a caption and a purpose do
    // not fill an entry: an alias or an id is needed.
    QTest::newRow("nothing but a caption") << QString() << ObjectInfo("dict_tables") << ObjectInfo() << true;
    QTest::newRow("alias") << "Склады" << ObjectInfo("dict_table") << ObjectInfo() << false;
    QTest::newRow("object id") << QString() << ObjectInfo("dict_table", 1) << ObjectInfo() << false;
    // The id of the parent is enough, which keeps entries for child groups such as the fields of
    // table 2.
    QTest::newRow("parent id") << QString() << ObjectInfo("table_fields") << ObjectInfo("dict_table", 2) << false;
    // A user data unit counts as empty although both its alias and its id are set.
    QTest::newRow("user data unit") << "x" << ObjectInfo("user_data_unit", 4) << ObjectInfo() << true;
}

void ObjectRecordsTest::cacheEntryEmptiness()
{
    QFETCH(QString, alias);
    QFETCH(ObjectInfo, objectInfo);
    QFETCH(ObjectInfo, parent);
    QFETCH(bool, empty);
    ObjectCache entry;
    entry.caption = QStringLiteral("Подпись");
    entry.objectAlias = alias;
    entry.objectInfo = objectInfo;
    entry.parentObjectInfo = parent;
    QCOMPARE(entry.isEmpty(), empty);
}

void ObjectRecordsTest::everyRecordSurvivesTheCacheStore()
{
    // Every member gets a value of its own, so two keys swapped or forgotten in toMap or in the
    // constructor would show up.
    ObjectCache entry;
    entry.objectAlias = QStringLiteral("Склады");
    entry.objectInfo = ObjectInfo(QStringLiteral("dict_table"), 1004, 2);
    entry.parentObjectInfo = ObjectInfo(QStringLiteral("dict_tables"));
    entry.resultObjectInfo = ObjectInfo(QStringLiteral("dict_table"), 1004, 0, uuidProperty(QStringLiteral("u")));
    entry.caption = QStringLiteral("c");
    entry.description = QStringLiteral("d");
    entry.alias = QStringLiteral("a");
    entry.typeAlias = QStringLiteral("ta");
    entry.uuid = QStringLiteral("u");
    entry.tableName = QStringLiteral("tn");
    entry.fieldName = QStringLiteral("fn");
    entry.imageSuffix = QStringLiteral("_tree");
    entry.image = QStringLiteral("tree/dict");
    entry.menuImage = QStringLiteral("menu/dict");
    // An invalid value would come back as JSON null; the store keeps values.
    entry.fieldInfo = FieldInfo(QStringLiteral("name"), QStringLiteral("value"), QString(), QString());
    const QVariantMap map = entry.toMap();
    // One key for each of the fifteen members filled above. A new member of the record changes
    // this number, and it needs a value above to be covered by the round trip.
    QCOMPARE(map.size(), 15);
    const ObjectCache back(throughCacheStore(map));
    // Comparing the maps covers all fields in one go, the nested identities and the field
    // included.
    QCOMPARE(back.toMap(), map);
    QCOMPARE(back.getCacheKey(), entry.getCacheKey());
    // An entry that was never filled writes the same fifteen keys, so a reader can count on the
    // shape of the map. Values that are not set stay invalid under their key.
    QCOMPARE(ObjectCache().toMap().size(), 15);
    QVERIFY(!ObjectCache().toMap().value("i").isValid());

    ObjectHelper::TypeCache type;
    type.id = 1103;
    type.uuid = QStringLiteral("u");
    type.alias = QStringLiteral("СсылкаНаНоменклатура");
    type.nameFull = QStringLiteral("n");
    type.nameShort = QStringLiteral("link");
    type.tableId = 1003;
    type.tableAlias = QStringLiteral("Номенклатура");
    type.tableNameEntity = QStringLiteral("dict_goods");
    type.dbType = QStringLiteral("bigint");
    type.dataConversionRule = QStringLiteral("r");
    type.editType = QStringLiteral("link");
    QCOMPARE(ObjectHelper::TypeCache(throughCacheStore(type.toMap())).toMap(), type.toMap());
    // Missing keys read as zero and not as something left undefined: a map with only an id gives
    // table id 0.
    QCOMPARE(ObjectHelper::TypeCache(QVariantMap{{"id", 3}}).tableId, DBSerial(0));

    ObjectHelper::FieldTypeCache fieldType;
    fieldType.id = 4;
    fieldType.alias = QStringLiteral("hidden");
    fieldType.description = QStringLiteral("d");
    QCOMPARE(ObjectHelper::FieldTypeCache(throughCacheStore(fieldType.toMap())).toMap(), fieldType.toMap());

    ObjectHelper::ObjectChildCache child;
    child.id = 5;
    child.parentId = 6;
    child.moduleId = 2;
    // The store helper takes a map, so the list travels under the key "l". The same child is put
    // in twice to show that the list is not reduced to distinct entries.
    const QList<ObjectHelper::ObjectChildCache> children =
        ObjectHelper::ObjectChildCache::objectChildsCacheFromVariantList(
            throughCacheStore({{"l", ObjectHelper::ObjectChildCache::objectChildsCacheToVariantList({child, child})}})
                .value("l")
                .toList());
    QCOMPARE(children.size(), 2);
    QCOMPARE(children.at(1).toMap(), child.toMap());

    ObjectHelper::SubscriptionCache subscription;
    subscription.id = 3201;
    subscription.alias = QStringLiteral("checkOrderNumber");
    subscription.eventId = 5;
    subscription.eventName = QStringLiteral("e");
    // Leading blanks and the line break belong to the script. A store that trimmed or normalised
    // its texts would change the code here.
    subscription.scriptText = QStringLiteral("  x = 1;\n");
    subscription.subscribers = {ObjectInfo(QStringLiteral("function_table"), 1006, 2)};
    // The map is keyed by number in memory and by text in the variant form, so the key 3201 is
    // converted on the way out and again on the way back.
    const auto subscriptions = ObjectHelper::SubscriptionCache::subscriptionCachesFromVariantMap(throughCacheStore(
        ObjectHelper::SubscriptionCache::subscriptionCachesToVariantMap({{subscription.id, subscription}})));
    QCOMPARE(subscriptions.keys(), (QList<DBSerial>{3201}));
    QCOMPARE(subscriptions.value(3201).toMap(), subscription.toMap());
}

void ObjectRecordsTest::cacheStoreKeepsNullTextsApartFromEmptyOnes()
{
    // A null text is a value not derived yet; an empty one was derived and
    // came out empty. The store keeps the two apart, at any depth.
    ObjectCache entry;
    entry.objectInfo = ObjectInfo(QStringLiteral("dict_table"), 1005);
    entry.description = QStringLiteral("d");
    // An empty text that is not null, in contrast to the caption and the table name, which are
    // left unset. JSON would make the two alike, so the store has to mark the difference itself.
    entry.fieldName = QStringLiteral("");
    const ObjectCache back(throughCacheStore(entry.toMap()));
    QCOMPARE(back.description, QStringLiteral("d"));
    QVERIFY(back.tableName.isNull());
    QVERIFY(back.caption.isNull());
    // Both checks are needed: isEmpty is true for a null text as well and would not tell the two
    // apart.
    QVERIFY(!back.fieldName.isNull());
    QVERIFY(back.fieldName.isEmpty());
    // A value never found comes back as no value, as the lookup answers it.
    QVERIFY(!back.image.isValid());

    // The same difference inside a list and inside a map, next to an ordinary text, a number and
    // an invalid value. The marking must work at every level and leave the other values as they
    // were.
    const QVariantMap nested{{"l", QVariantList{QString(), QString(""), QStringLiteral("x"), 2}},
                             {"m", QVariantMap{{"n", QString()}, {"e", QString("")}, {"i", QVariant()}}}};
    const QVariantMap read = throughCacheStore(nested);
    const QVariantList list = read.value("l").toList();
    QCOMPARE(list.size(), 4);
    QVERIFY(list.at(0).toString().isNull());
    QVERIFY(!list.at(1).toString().isNull());
    QVERIFY(list.at(1).toString().isEmpty());
    QCOMPARE(list.at(2).toString(), QStringLiteral("x"));
    QCOMPARE(list.at(3).toInt(), 2);
    const QVariantMap inner = read.value("m").toMap();
    // All three keys are still there. The invalid value is kept under "i" and does not make its
    // key vanish.
    QCOMPARE(inner.keys(), (QStringList{"e", "i", "n"}));
    QVERIFY(inner.value("n").toString().isNull());
    QVERIFY(!inner.value("e").toString().isNull());
    QVERIFY(!inner.value("i").isValid());
}

void ObjectRecordsTest::idKeyedMapsFileBadKeysUnderZero()
{
    // The map is walked in key order: "12", "abc", "xyz". Both bad entries come to id 0, so the
    // second of them overwrites the first, and only "second" is left.
    const QVariantMap map{{"abc", QVariantMap{{"a", "first"}}}, {"xyz", QVariantMap{{"a", "second"}}},
                          {"12", QVariantMap{{"id", 12}, {"a", "twelve"}}}};
    const QMap<DBSerial, ObjectHelper::TypeCache> types = ObjectHelper::TypeCache::typeCachesFromVariantMap(map);
    QCOMPARE(types.keys(), (QList<DBSerial>{0, 12}));
    QCOMPARE(types.value(0).alias, QStringLiteral("second"));
    // Written again, the entry under 0 has the key "0". The bad keys are lost on the first reading
    // and do not return.
    QCOMPARE(ObjectHelper::TypeCache::typeCachesToVariantMap(types).keys(), (QStringList{"0", "12"}));

    // The id 2^33 = 8589934592 is beyond 32 bits, so this also checks the width of the ids in the
    // index by alias.
    const QMap<QString, DBSerial> byAlias{{"a", 1}, {"b", 1ull << 33}};
    QCOMPARE(ObjectHelper::TypeCache::typeCachesByAliasFromVariantMap(
                 throughCacheStore(ObjectHelper::TypeCache::typeCachesByAliasToVariantMap(byAlias))),
             byAlias);
    QVERIFY(ObjectHelper::TypeCache::typeCachesFromVariantMap(QVariantMap()).isEmpty());
}

void ObjectRecordsTest::subsystemEntryDefaultsAndMissingKeys()
{
    const ObjectHelper::SubsystemChildObjectInfo defaults;
    // A default entry has images that are valid but empty, while one read from a map without these
    // keys has invalid ones, as below. Code that tests isValid treats the two differently.
    QVERIFY(defaults.image.isValid());
    QCOMPARE(defaults.image.toString(), QString());
    QVERIFY(defaults.menuImage.isValid());
    // The braces matter: with round brackets this line would declare a function and not a
    // variable.
    const ObjectHelper::SubsystemChildObjectInfo fromEmpty{QVariantMap()};
    QVERIFY(!fromEmpty.image.isValid());
    QVERIFY(!fromEmpty.execChildLogic);

    ObjectHelper::SubsystemChildObjectInfo entry;
    entry.id = 17;
    entry.objectInfo = ObjectInfo(QStringLiteral("procedure"), 3001, 2);
    entry.caption = QStringLiteral("Пересчет");
    entry.image = QStringLiteral("menu/play");
    entry.menuImage = QStringLiteral("menu/small");
    entry.params = QVariantMap{{"k", "v"}};
    entry.execChildLogic = true;
    // Goes through the list converters only and not through the cache store. All members are set,
    // so the comparison of the maps at the end covers each of them.
    const auto back = ObjectHelper::SubsystemChildObjectInfo::subsystemChildObjectInfosFromVariantList(
        ObjectHelper::SubsystemChildObjectInfo::subsystemChildObjectInfosToVariantList({entry}));
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first().id, DBSerial(17));
    QCOMPARE(back.first().image.toString(), QStringLiteral("menu/play"));
    QCOMPARE(back.first().toMap(), entry.toMap());
}

void ObjectRecordsTest::itemsShareOneEntryAndItemParentsVanish()
{
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    const ObjectInfo table(QStringLiteral("dict_table"), 7);
    // The id of an item is left out of the key, so items 42 and 43 under table 7 get the same
    // entry. What is stored there must hold for all items of the table and not for a single one.
    ObjectCache *first = helper.getObjectCache(ObjectInfo(QStringLiteral("dict_item"), 42), table);
    ObjectCache *second = helper.getObjectCache(ObjectInfo(QStringLiteral("dict_item"), 43), table);
    QCOMPARE(first, second);
    QVERIFY(helper.objectCaches.contains(QStringLiteral(".dict_item.0.dict_table.7")));

    // An item as the parent is dropped altogether: the key ends in "..0", as if no parent had been
    // given.
    helper.getObjectCache(ObjectInfo(QStringLiteral("part_table"), 5), ObjectInfo(QStringLiteral("dict_item"), 9));
    QVERIFY(helper.objectCaches.contains(QStringLiteral(".part_table.5..0")));

    // A look-up by identity creates the entry if it is missing and writes the identity into it.
    // The second call below returns the same pointer.
    ObjectCache *created = helper.getObjectCache(ObjectInfo(QStringLiteral("procedure"), 3));
    QCOMPARE(created->objectInfo, ObjectInfo(QStringLiteral("procedure"), 3));
    QVERIFY(created->objectAlias.isEmpty());
    QCOMPARE(helper.getObjectCache(ObjectInfo(QStringLiteral("procedure"), 3)), created);
    // One entry for the items, one for the part table and one for the procedure. The repeated
    // look-ups added none.
    QCOMPARE(helper.objectCaches.size(), 3);

    // The record form looks its own key up and creates nothing.
    ObjectCache absent;
    absent.objectInfo = ObjectInfo(QStringLiteral("procedure"), 4);
    // Asked with a record, the helper answers null for an unknown key, so this result has to be
    // checked before use, unlike the one above.
    QVERIFY(!helper.getObjectCache(absent));
    QCOMPARE(helper.objectCaches.size(), 3);
}

void ObjectRecordsTest::entryForSetReturnsLocked()
{
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    // Returns with the mutex held, so the caller can fill the entry undisturbed. Each such call
    // must be paired with unlockObjectCache.
    ObjectCache *entry = helper.getObjectCacheForSet(ObjectInfo(QStringLiteral("procedure"), 8));
    // The attempt fails even on the thread that holds the lock, so the mutex is not recursive.
    // Calling a method that takes the same mutex before the unlock would block for good.
    QVERIFY(!helper.mutex.tryLock());
    // This form leaves the identity of a new entry empty, whereas getObjectCache and
    // updateObjectCache fill it in.
    QVERIFY(entry->objectInfo.isEmpty());
    entry->caption = QStringLiteral("set");
    helper.unlockObjectCache();
    QVERIFY(helper.mutex.tryLock());
    // A successful tryLock takes the mutex, so it is given back at once. Otherwise a later call
    // that locks it would wait on this very thread.
    helper.mutex.unlock();
    // The copy can be read without the lock, since it does not point into the cache.
    QCOMPARE(helper.objectCacheCopy(QString(), ObjectInfo(QStringLiteral("procedure"), 8), ObjectInfo()).caption,
             QStringLiteral("set"));

    // The safe form names the object in a new entry and leaves the mutex free.
    helper.updateObjectCache(QString(), ObjectInfo(QStringLiteral("dict_item"), 77), ObjectInfo(),
                             [](ObjectCache &e) { e.caption = QStringLiteral("item"); });
    QVERIFY(helper.mutex.tryLock());
    helper.mutex.unlock();
    // Stored for item 77 and found for item 5, because items share an entry. The identity in it
    // has the id 0, so nobody can mistake it for item 77.
    const ObjectCache item = helper.objectCacheCopy(QString(), ObjectInfo(QStringLiteral("dict_item"), 5), ObjectInfo());
    QCOMPARE(item.caption, QStringLiteral("item"));
    QCOMPARE(item.objectInfo, ObjectInfo(QStringLiteral("dict_item")));
}

void ObjectRecordsTest::clearingTouchesOnlyItsCaches()
{
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    // One entry in each kind of cache, so that both clearing calls below show what they remove and
    // what they leave.
    helper.getObjectCache(ObjectInfo(QStringLiteral("procedure"), 1));
    helper.captionCaches.insert(QStringLiteral("dict_table"), {{1, QStringLiteral("a")}});
    helper.objectsChildsCaches.insert(QStringLiteral("a.b"), {});
    helper.typeCaches.insert(1, ObjectHelper::TypeCache());
    helper.typeCachesByAlias.insert(QStringLiteral("t"), 1);
    helper.options.append(ObjectHelper::OptionCache());

    // Drops the captions and the lists of children but keeps the entries of the single objects.
    // The name differs by one letter from clearObjectCaches, which is used further down.
    helper.clearObjectsCaches();
    QVERIFY(helper.captionCaches.isEmpty());
    QVERIFY(helper.objectsChildsCaches.isEmpty());
    QCOMPARE(helper.objectCaches.size(), 1);

    // Filled again because the call before emptied it. Without this the last check could not show
    // that clearCache leaves the captions alone.
    helper.captionCaches.insert(QStringLiteral("dict_table"), {{1, QStringLiteral("a")}});
    // Removes the object entries, the types with their index by alias, and the options. Neither
    // call covers the other, so emptying all the caches filled above takes both.
    helper.clearCache();
    QVERIFY(helper.objectCaches.isEmpty());
    QVERIFY(helper.typeCaches.isEmpty());
    QVERIFY(helper.typeCachesByAlias.isEmpty());
    QVERIFY(helper.options.isEmpty());
    QCOMPARE(helper.captionCaches.size(), 1);
}

void ObjectRecordsTest::wholeCacheMovesToAnotherHelper()
{
    ObjectHelper source(QStringLiteral("s_content_meta"));
    ObjectHelper::TypeCache type;
    type.id = 10;
    type.alias = QStringLiteral("t_text");
    source.typeCaches.insert(type.id, type);
    // The index by alias is a map of its own beside the types. Both have to be filled and both
    // have to travel, since getTypeId works from the alias.
    source.typeCachesByAlias.insert(type.alias, type.id);
    ObjectHelper::FieldTypeCache fieldType;
    fieldType.id = 1;
    fieldType.alias = QStringLiteral("field");
    source.fieldTypeCaches.insert(1, fieldType);
    source.fieldTypeCachesByAlias.insert(QStringLiteral("field"), 1);
    ObjectHelper::SubscriptionCache subscription;
    subscription.id = 3;
    subscription.alias = QStringLiteral("s");
    source.subscriptionCaches.insert(3, subscription);
    // The key is made from the alias, the purpose and the parent, while the object found for them
    // is the result, table 1004. This is the look-up that the target must be able to answer
    // without asking again.
    source.updateObjectCache(QStringLiteral("Склады"), ObjectInfo(QStringLiteral("dict_table")),
                             ObjectInfo(QStringLiteral("dict_tables")), [](ObjectCache &entry) {
                                 entry.resultObjectInfo = ObjectInfo(QStringLiteral("dict_table"), 1004);
                             });

    ObjectHelper target(QStringLiteral("s_content_meta"));
    // Lists of children are not part of what is handed over. This one belongs to the target and
    // must still be there after setCache.
    target.objectsChildsCaches.insert(QStringLiteral("root.dict_tables"), {});
    // Through JSON, as an application server hands it over.
    target.setCache(throughCacheStore(source.getCache().toMap()));
    QCOMPARE(target.getTypeCaches().value(10).alias, QStringLiteral("t_text"));
    QCOMPARE(target.getTypeId(QStringLiteral("t_text")), DBSerial(10));
    QCOMPARE(target.getFieldTypeId(QStringLiteral("field")), DBSerial(1));
    QCOMPARE(target.subscriptionCaches.value(3).alias, QStringLiteral("s"));
    // The keys are compared, not just their number, so an entry filed under another key would be
    // noticed.
    QCOMPARE(target.objectCaches.keys(), source.objectCaches.keys());
    QCOMPARE(target.objectCacheCopy(QStringLiteral("Склады"), ObjectInfo(QStringLiteral("dict_table")),
                                    ObjectInfo(QStringLiteral("dict_tables")))
                 .resultObjectInfo,
             ObjectInfo(QStringLiteral("dict_table"), 1004));
    QCOMPARE(target.objectsChildsCaches.size(), 1);
    // Taking over a cache does not make the helper count its own cache as loaded.
    QVERIFY(!target.isCacheLoaded());
}

void ObjectRecordsTest::missingCacheKeysEmptyTheirCaches()
{
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    // Something in every cache that the map below does not mention, so that each can show whether
    // it is emptied or kept.
    helper.subscriptionCaches.insert(1, ObjectHelper::SubscriptionCache());
    helper.getObjectCache(ObjectInfo(QStringLiteral("procedure"), 1));
    helper.options.append(ObjectHelper::OptionCache());
    ObjectHelper::TypeCache type;
    type.id = 2;
    // Only the types are given. setCache replaces and does not merge: a missing key acts like an
    // empty cache, and the subscriptions and object entries are lost.
    helper.setCache(QVariantMap{{"tc", ObjectHelper::TypeCache::typeCachesToVariantMap({{2, type}})}});
    QCOMPARE(helper.typeCaches.size(), 1);
    QVERIFY(helper.subscriptionCaches.isEmpty());
    QVERIFY(helper.objectCaches.isEmpty());
    // The options are the exception: without their key they stay as they are.
    QCOMPARE(helper.options.size(), 1);
}

// Every type a slot of the helper takes or gives by value is known to the
// meta-type system by the name the slot spells, and a record goes through a
// queued call intact.
void ObjectRecordsTest::recordTypesTravelByName()
{
    ObjectHelper helper(QStringLiteral("s_meta"));
    QStringList unknown;
    const QMetaObject &meta = ObjectHelper::staticMetaObject;
    // Starting at methodOffset leaves out the methods inherited from QObject.
    for (int m = meta.methodOffset(); m < meta.methodCount(); ++m) {
        const QMetaMethod method = meta.method(m);
        QList<QByteArray> types = method.parameterTypes();
        // The return type is checked together with the parameters, because a call by name has to
        // know it as well.
        types.append(method.typeName());
        // Types ending in "&" are skipped: they are plain references, which cannot be queued.
        // Const references are listed by the meta-object as values and are therefore checked.
        for (const QByteArray &type : types)
            if (!type.isEmpty() && type != "void" && !type.endsWith('&') &&
                QMetaType::type(type.constData()) == QMetaType::UnknownType)
                unknown.append(QString::fromLatin1(method.methodSignature() + " : " + type));
    }
    // All the failures are gathered first and printed one to a line, so a single run shows every
    // type that still has to be registered.
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QLatin1Char('\n'))));

    RecordReceiver receiver;
    const ObjectInfo sent(QStringLiteral("dict_table"), 7, 2, uuidProperty(QStringLiteral("u7")));
    const ObjectInfoList more{sent, sent};
    // The arguments are copied into an event by means of their registered types. With an
    // unregistered name the call would return false here.
    QVERIFY(QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection, Q_ARG(ObjectHelper::ObjectInfo, sent),
                                      Q_ARG(QList<ObjectHelper::ObjectInfo>, more)));
    // The call is still waiting at this point. The macro runs the event loop until the three
    // records, one single and two from the list, have arrived.
    QTRY_COMPARE(receiver.received.size(), 3);
    QCOMPARE(receiver.received.first(), sent);
}

// The main function needs only the class declaration, so test functions may be defined after it.
// The moc include has to stay in this file.
QTEST_GUILESS_MAIN(ObjectRecordsTest)
void ObjectRecordsTest::childrenByParentFollowTheCachedList()
{
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    ObjectHelper::ObjectUnit folder(QStringLiteral("folder"));
    // The child unit makes "kind" a child of "folder". The list of children is cached under both
    // purposes joined by a dot, which is the key used below.
    folder.childUnits << ObjectHelper::ObjectChildUnit(QStringLiteral("kind"), QStringLiteral("SELECT 1"),
                                                       QStringLiteral("SELECT 2"));
    helper.objectUnits << folder;
    const QString key = QStringLiteral("folder.kind");
    // Every child gets the module id 7, so that the answers can be checked for carrying it over.
    const auto child = [](DBSerial id, DBSerial parentId) {
        ObjectHelper::ObjectChildCache entry;
        entry.id = id;
        entry.parentId = parentId;
        entry.moduleId = 7;
        return entry;
    };
    // Reduces the answers to their ids. One object with a wrong purpose or module turns the whole
    // list into {0}, which no expectation contains, so the comparison fails.
    const auto ids = [](const QList<ObjectInfo> &objects) {
        QList<DBSerial> list;
        for (const ObjectInfo &object : objects) {
            if (object.objectPurpose != QLatin1String("kind") || object.moduleId != 7)
                return QList<DBSerial>{0};
            list << object.objectId;
        }
        return list;
    };
    const auto childrenOf = [&](DBSerial parentId) {
        return ids(helper.findObjectChilds(ObjectInfo(QStringLiteral("folder"), parentId), ObjectInfo(QStringLiteral("kind"))));
    };
    // The answer has one list for each parent asked, in the order of asking.
    const auto childrenOfMany = [&](const QList<DBSerial> &parentIds) {
        QList<ObjectInfo> parents;
        for (DBSerial id : parentIds)
            parents << ObjectInfo(QStringLiteral("folder"), id);
        QList<QList<DBSerial>> result;
        for (const QList<ObjectInfo> &children : helper.findObjectChildsOfMany(parents, ObjectInfo(QStringLiteral("kind"))))
            result << ids(children);
        return result;
    };
    // The parents' children interleaved in the list: each parent's in the
    // list's order, a parent asked twice answered twice, one without any.
    helper.objectsChildsCaches.insert(key, {child(1, 10), child(2, 20), child(3, 10), child(4, 30), child(5, 20)});
    QCOMPARE(childrenOfMany({10, 20, 99, 10}), (QList<QList<DBSerial>>{{1, 3}, {2, 5}, {}, {1, 3}}));
    QCOMPARE(childrenOf(20), (QList<DBSerial>{2, 5}));

    // The list changed in place, then replaced, then emptied: the answers
    // follow it, not what was indexed before.
    helper.objectsChildsCaches[key].append(child(6, 10));
    // Index 1 is child 2, which moves from parent 20 to parent 30. The length does not change by
    // this, so a check of the size alone would miss it. Parent 20 is left with {5}, and 30 now has
    // {2, 4} in the order of the list.
    helper.objectsChildsCaches[key][1].parentId = 30;
    QCOMPARE(childrenOf(10), (QList<DBSerial>{1, 3, 6}));
    QCOMPARE(childrenOfMany({20, 30}), (QList<QList<DBSerial>>{{5}, {2, 4}}));
    // A shorter list takes the place of the old one. Children of parent 10 that were indexed
    // earlier must not come back.
    helper.objectsChildsCaches.insert(key, {child(8, 20)});
    QCOMPARE(childrenOfMany({10, 20}), (QList<QList<DBSerial>>{{}, {8}}));
    QCOMPARE(childrenOf(20), (QList<DBSerial>{8}));
    helper.objectsChildsCaches.insert(key, {});
    // With an empty list the answer is still one list for the one parent, and not an empty result.
    QCOMPARE(childrenOfMany({20}), (QList<QList<DBSerial>>{{}}));
    QVERIFY(childrenOf(20).isEmpty());
}

void ObjectRecordsTest::textsOfManyObjectsAreTheCallsTexts()
{
    // Two helpers alike: one asked object by object through the three
    // calls, the other for all the objects of a purpose at once.
    const auto setUp = [](ObjectHelper &helper) {
        ObjectHelper::ObjectUnit kind(QStringLiteral("kind"));
        // The caption of the unit serves as the fallback: an object for which no caption is found
        // gets "Kind".
        kind.caption = QStringLiteral("Kind");
        kind.captionQuery = QStringLiteral("SELECT caption FROM @metaschema@.t WHERE id = :id");
        kind.descriptionQuery = QStringLiteral("SELECT description FROM @metaschema@.t WHERE id = :id");
        kind.typeAlias = QStringLiteral("KindAlias");
        ObjectHelper::ObjectUnit plain(QStringLiteral("plain")); // no texts of its own
        ObjectHelper::ObjectUnit item(QStringLiteral("dict_item"));
        // An item has the same caption query as the kind, but all items share one cache entry.
        // Texts of single items, such as "Five" and "Six", must not be mixed up through it.
        item.captionQuery = kind.captionQuery;
        item.caption = QStringLiteral("Item");
        helper.objectUnits << kind << plain << item;
        // Covers a caption with blanks around it, a plain one, a null one for id 3, and one for id
        // 9, whose object entry already holds a text.
        helper.captionCaches.insert(QStringLiteral("kind"),
                                    {{1, QStringLiteral(" One ")}, {2, QStringLiteral("Two")}, {3, QString()},
                                     {9, QStringLiteral("Nine")}});
        // Id 2 is missing here on purpose: it has a caption and no description, while id 3 has a
        // null text in both.
        helper.descriptionCaches.insert(QStringLiteral("kind"), {{1, QStringLiteral("First")}, {3, QString()}});
        helper.captionCaches.insert(QStringLiteral("dict_item"), {{5, QStringLiteral("Five")}, {6, QStringLiteral("Six")}});
        // Cached already: all three texts, or only some of them.
        ObjectCache *whole = helper.getObjectCache(ObjectInfo(QStringLiteral("kind"), 7));
        whole->caption = QStringLiteral("Seven ");
        whole->description = QStringLiteral("Seventh");
        whole->typeAlias = QStringLiteral("Alias7");
        helper.getObjectCache(ObjectInfo(QStringLiteral("kind"), 8))->description = QStringLiteral(" Eighth");
        // Stored as known to be empty: the text its query would read is not asked.
        helper.getObjectCache(ObjectInfo(QStringLiteral("kind"), 9))->caption = QStringLiteral(" ");
    };
    // Separate helpers are needed because every look-up stores entries. With one helper the second
    // way of asking would only read what the first had left.
    ObjectHelper calls(QStringLiteral("s_content_meta"));
    ObjectHelper many(QStringLiteral("s_content_meta"));
    setUp(calls);
    setUp(many);
    // 4: no text read for it by the cache queries (a statement each, which
    // finds nothing without a database); 0: no id; 2 twice.
    const QList<QPair<QString, QVector<DBSerial>>> asked = {
        {QStringLiteral("kind"), {1, 2, 3, 4, 7, 8, 9, 2, 0}},
        {QStringLiteral("plain"), {1, 2}},
        {QStringLiteral("dict_item"), {5, 6}},
        {QStringLiteral("no_unit"), {1}},
    };
    // The first round fills the caches and the second is answered from them. Both must give the
    // same texts.
    for (int round = 0; round < 2; ++round) {
        for (const auto &purpose : asked) {
            const QVector<ObjectHelper::ObjectTexts> texts = many.objectTextsOfMany(purpose.first, purpose.second);
            // One answer for each id asked, also for the repeated 2 and for 0, so the results can
            // be matched by index.
            QCOMPARE(texts.size(), purpose.second.size());
            for (int i = 0; i < texts.size(); ++i) {
                const ObjectInfo object(purpose.first, purpose.second.at(i));
                // The three single calls define what is right. They also store their entries in
                // the other helper, which the comparison after the loop relies on.
                const QStringList expected{calls.fillObjectCaption(object), calls.fillObjectDescription(object),
                                           calls.fillObjectTypeAlias(object)};
                QCOMPARE((QStringList{texts.at(i).caption, texts.at(i).description, texts.at(i).typeAlias}), expected);
            }
        }
        // The entries stored are the calls' entries.
        QCOMPARE(many.objectCaches.size(), calls.objectCaches.size());
        // With equal sizes, finding every key of one cache in the other means that the two sets of
        // keys are the same.
        for (auto it = calls.objectCaches.cbegin(); it != calls.objectCaches.cend(); ++it) {
            QVERIFY2(many.objectCaches.contains(it.key()), qPrintable(it.key()));
            // The key was checked just before. Without that check the subscript would insert an
            // empty entry and change the cache being compared.
            const ObjectCache &entry = many.objectCaches[it.key()];
            QCOMPARE((QStringList{entry.caption, entry.description, entry.typeAlias}),
                     (QStringList{it->caption, it->description, it->typeAlias}));
        }
    }
    QCOMPARE(many.objectTextsOfMany(QStringLiteral("kind"), {}).size(), 0);

    // An entry made after a look-up, then every entry given back: the
    // look-ups after them see the cache as it is.
    const auto captionOf = [&many](DBSerial id) {
        return many.objectTextsOfMany(QStringLiteral("kind"), {id}).value(0).caption;
    };
    // Id 10 has not been asked for before, and the entry is made outside objectTextsOfMany. The
    // next look-up has to find it all the same.
    ObjectCache *made = many.getObjectCache(ObjectInfo(QStringLiteral("kind"), 10));
    made->caption = QStringLiteral("Ten");
    // With every text set there is nothing left to look up, so the answer can only come from this
    // entry.
    made->description = made->typeAlias = QStringLiteral("x");
    QCOMPARE(captionOf(10), QStringLiteral("Ten"));
    // Stored as "Seven " and returned without the blank: texts are trimmed when given out, also
    // when they come from an entry made earlier.
    QCOMPARE(captionOf(7), QStringLiteral("Seven"));
    // After this the pointer made no longer refers to an entry and must not be used.
    many.clearObjectCaches();
    // The texts of 7 existed only in its entry; the caption cache has nothing for that id. With
    // the entry gone the caption of the unit answers, so no earlier look-up is remembered
    // elsewhere.
    QCOMPARE(captionOf(7), QStringLiteral("Kind"));
    QCOMPARE(captionOf(10), QStringLiteral("Kind"));
}

#include "tst_objectrecords.moc"
