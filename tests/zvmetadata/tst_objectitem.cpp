// Object items, sets of them and their script wrappers: map forms, states,
// shared items, and record pointers read from JSON.
#include "objectitem.h"
#include "systemutils.h"

#include <QtTest>

// Items are sent through their map forms and read back, first alone, then in sets, then through
// the script wrappers. Sets and wrappers hold items by shared pointer, so several tests check
// whether an object is shared and which calls mark a set as changed.
class TestObjectItem : public QObject
{
    Q_OBJECT

private:
    SystemUtils m_systemUtils;

    // Fills only value and view; the other members of the cell keep their defaults.
    static ObjectItem::DataField field(const QVariant &value, const QString &view)
    {
        ObjectItem::DataField cell;
        cell.value = value;
        cell.view = view;
        return cell;
    }

private slots:
    void initTestCase() { registerObjectItemMetaTypes(); }

    void itemMapForms()
    {
        // Ids appear as text in the map, and an untouched item has state -1.
        const QVariantMap defaults = ObjectItem().toMap();
        QCOMPARE(defaults.value(QStringLiteral("id")), QVariant(QStringLiteral("0")));
        QCOMPARE(defaults.value(QStringLiteral("nid")), QVariant(QStringLiteral("0")));
        QCOMPARE(defaults.value(QStringLiteral("s")).toInt(), -1);
        QVERIFY(defaults.value(QStringLiteral("dfmap")).toMap().isEmpty());

        ObjectItem item;
        // The id is 1152921504606846979, too large for a double to hold exactly, so a conversion
        // through floating point on the way would lose the final 3.
        item.id = (1ULL << 60) + 3;
        item.newId = 12;
        item.isGroup = true;
        item.state = Edited;
        item.linkField = QStringLiteral("Ссылка");
        item.setDataField(QStringLiteral("Цена"), field(120.5, QStringLiteral("120,50")));
        ObjectItem back;
        back.fromMap(item.toMap());
        QCOMPARE(back.id, item.id);
        QCOMPARE(back.newId, item.newId);
        QVERIFY(back.isGroup);
        QCOMPARE(back.state, Edited);
        QCOMPARE(back.linkField, item.linkField);
        QCOMPARE(back.getDataField(QStringLiteral("Цена")).view, QStringLiteral("120,50"));
        // The two lookups differ for an absent field: findDataField gives a null result, while
        // getDataField gives a cell that claims to be valid. Only the first can tell whether the
        // field exists.
        QVERIFY(!back.findDataField(QStringLiteral("Нет")));
        QVERIFY(back.getDataField(QStringLiteral("Нет")).valid);

        // A map without a state reads as "Added".
        QVariantMap stateless = item.toMap();
        stateless.remove(QStringLiteral("s"));
        // The target still holds Edited from the earlier read, so this also shows that the old
        // state is overwritten and not kept.
        back.fromMap(stateless);
        QCOMPARE(back.state, Added);

        // A data-item map brings only the id and the fields.
        QVariantMap dataItem;
        dataItem.insert(QStringLiteral("id"), QStringLiteral("77"));
        dataItem.insert(QStringLiteral("dfmap"), QVariantMap{{QStringLiteral("Имя"), field(1, QStringLiteral("a")).toMap()}});
        // The link field survives from the earlier read, while the field set is replaced as a
        // whole: Цена is gone and Имя is the only alias.
        back.fromDataItemMap(dataItem);
        QCOMPARE(back.id, quint64(77));
        QCOMPARE(back.state, Added);
        QCOMPARE(back.linkField, item.linkField);
        QCOMPARE(back.getDataFieldsMetaAliases(), QStringList{QStringLiteral("Имя")});
    }

    void setsShareTheirItems()
    {
        ObjectItems items;
        items.dataPurpose = QStringLiteral("part");
        items.objectInfo = ObjectHelper::ObjectInfo(QStringLiteral("part_table"), 5);
        items.append(ObjectItemSharedPointer(new ObjectItem()));
        QVariantMap map = items.toMap();
        QVariantList list = map.value(QStringLiteral("oilist")).toList();
        // A list entry that is not an item must be skipped on reading, so the copy ends with one
        // item and not two.
        list.append(QVariant(42));
        map.insert(QStringLiteral("oilist"), list);
        ObjectItems copy;
        copy.fromMap(map);
        QCOMPARE(copy.objectItems.size(), 1);
        // Comparing addresses proves that the map form carries the pointer and not a copy of the
        // item. A change made through one set is therefore visible in the other.
        QCOMPARE(copy.objectItems.first().data(), items.objectItems.first().data());
        QCOMPARE(copy.objectInfo.objectId, DBSerial(5));
        QCOMPARE(copy.dataPurpose, QStringLiteral("part"));
    }

    void wrappers_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("expected");
        QTest::newRow("added") << "Added" << int(Added);
        QTest::newRow("deleted") << "Deleted" << int(Deleted);
        // State names are matched by exact case; an unknown spelling falls back to NoState without
        // an error.
        QTest::newRow("case differs") << "deleted" << int(NoState);
    }

    void wrappers()
    {
        QFETCH(QString, state);
        QFETCH(int, expected);
        // Braces are needed here: with parentheses the line would declare a function.
        ObjectItemsWrapper wrapper{ObjectItems()};
        wrapper.setObjectItems(ObjectItems());
        wrapper.fromMap(ObjectItems().toMap());
        // Loading a set, directly or from a map, does not count as a change, but append does.
        QVERIFY(!wrapper.isChanged());
        wrapper.append(QVariantMap{{QStringLiteral("id"), 9}}, state);
        QVERIFY(wrapper.isChanged());
        QCOMPARE(int(wrapper.getObjectItems().objectItems.first()->state), expected);

        ObjectItemsWrapper cleared{ObjectItems()};
        // Clearing marks the set as changed even when it was already empty.
        cleared.clear();
        QVERIFY(cleared.isChanged());

        ObjectItemWrapper one(wrapper.getObjectItems().objectItems.first());
        // Setting the fields must leave the id 9 and the state given at append untouched.
        one.setDataFieldsMap(QVariantMap{{QStringLiteral("Поле"), field(3, QStringLiteral("3")).toMap()}});
        QCOMPARE(one.getDataFieldsMap().keys(), QStringList{QStringLiteral("Поле")});
        QCOMPARE(one.getObjectItem()->id, quint64(9));
        QCOMPARE(int(one.getObjectItem()->state), expected);
        // A wrapper around a null item answers with an empty map, and the setter call at the end
        // has only to return without touching the missing item.
        ObjectItemWrapper empty{ObjectItemSharedPointer()};
        QVERIFY(empty.toMap().isEmpty());
        empty.setDataFieldsMap(QVariantMap());
    }

    void pointersFromJson()
    {
        ObjectItemPointers pointers;
        // The quoted id is 2^54 + 1, which a double would round to an even number; as text it
        // keeps every digit. A plain number is accepted as well.
        pointers.addObjectIdsJson(QStringLiteral("[\"18014398509481985\", 7]"));
        pointers.addObjectIdsJson(QStringLiteral("{\"a\": 1}"));
        pointers.addData(QStringLiteral("x"));
        // The array accounts for two pointers. The JSON object and the text "x" together add just
        // one more, with id 0 and NoState.
        QCOMPARE(pointers.itemPointers.size(), 3);
        QCOMPARE(pointers.itemPointers.at(0).objectId, DBSerial(18014398509481985ULL));
        QCOMPARE(pointers.itemPointers.at(1).objectId, DBSerial(7));
        QCOMPARE(pointers.itemPointers.at(2).objectId, DBSerial(0));
        QCOMPARE(pointers.itemPointers.at(2).state, NoState);
        pointers.setIsFilled(true);
        QVERIFY(pointers.isFilled);
    }
};

QTEST_GUILESS_MAIN(TestObjectItem)
#include "tst_objectitem.moc"
