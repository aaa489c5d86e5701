// Object properties: lookup by name and target, map and field forms,
// clones, the declaring helpers of value and template properties, and the
// class-name casts of the meta-object interface.

#include "metabasetestenv.h"

#include "objecthelper.h"
#include "objecthelperproxy.h"
#include "objectproperty.h"

#include <QtTest>

namespace {

// Makes a value property that applies only to the named targets. An empty target list makes a
// general one, which fits every object. The list is set while the pointer still has the concrete
// class, and the return converts it to the base pointer.
ObjectPropertyPointer targeted(const QString &name, const QStringList &targets, const QVariant &value)
{
    auto property = makeProperty<ObjectQVariantProperty>(name, value);
    property->targetNames = targets;
    return property;
}

} // namespace

class ObjectPropertyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void aimedPropertyWinsOverGeneralOnes();
    void mapFormsOfEveryClass_data();
    void mapFormsOfEveryClass();
    void constructorsSetTheirFlags();
    void clonesAreIndependentCopiesOfTheirClass();
    void fieldFormOfProperties();
    void fieldOfAnotherNameChangesNothing();
    void valuePropertyIsDeclaredOnceAndKeepsItsValue();
    void templatePropertyTakesItsValueFromAValueProperty();
    void guardedObjectAndIdentityPayloads();
    void propertyListsAsFlagsAndText();
    void castsFollowTheClassNames();
};

void ObjectPropertyTest::initTestCase()
{
    // Qt Test runs this slot before the others because of its name, so the shared globals stand
    // before the first test uses objectHelper.
    zvmetabasetest::initGlobals();
}

void ObjectPropertyTest::aimedPropertyWinsOverGeneralOnes()
{
    // Three entries share the name "width", so the values 1 to 3 tell which one a look-up chose.
    // The aimed entry sits between two general ones, so neither "first wins" nor "last wins" could
    // explain its choice.
    const ObjectPropertyList list{targeted("width", {}, 1), targeted("width", {"X"}, 2), targeted("width", {}, 3),
                                  targeted("height", {}, 4)};
    auto valueOf = [](const ObjectPropertyPointer &p) { return qSharedPointerObjectCast<ObjectQVariantProperty>(p)->value; };
    QCOMPARE(valueOf(objectHelper->findProperty(list, "width", "X")), QVariant(2));
    // Nothing is aimed at "Y", so the general entries 1 and 3 compete and the later one wins. An
    // entry appended to a list therefore overrides an earlier general one of the same name.
    QCOMPARE(valueOf(objectHelper->findProperty(list, "width", "Y")), QVariant(3));
    // Without a target the aimed entry is passed over, although its name fits; again the last
    // general one answers.
    QCOMPARE(valueOf(objectHelper->findProperty(list, "width")), QVariant(3));
    QVERIFY(objectHelper->findProperty(list, "depth").isNull());
    // Only aimed ones of that name: nothing for other objects.
    const ObjectPropertyList aimed{targeted("w", {"X"}, 5)};
    QVERIFY(objectHelper->findProperty(aimed, "w").isNull());
    // The form with two lists falls back to the second when the first has no match: the empty list
    // gives nothing, so 5 comes from the aimed one.
    QCOMPARE(valueOf(objectHelper->findProperty(ObjectPropertyList(), aimed, "w", "X")), QVariant(5));
    // Here the first list answers with its aimed entry 2. The second list holds only "w", so it
    // has nothing to add for "width".
    QCOMPARE(valueOf(objectHelper->findProperty(list, aimed, "width", "X")), QVariant(2));
}

void ObjectPropertyTest::mapFormsOfEveryClass_data()
{
    QTest::addColumn<ObjectPropertyPointer>("property");
    // The keys a class adds to the nine that the base writes. The test checks both their presence
    // and the total, so a key added to any toMap has to be entered here or counted there.
    QTest::addColumn<QStringList>("ownKeys");
    QTest::newRow("base") << ObjectPropertyPointer(new ObjectProperty("p")) << QStringList();
    QTest::newRow("value") << ObjectPropertyPointer(new ObjectQVariantProperty("p", 5))
                           << QStringList{"attributes", "value"};
    QTest::newRow("template") << ObjectPropertyPointer(new ObjectTemplateProperty("p", "source"))
                              << QStringList{"templatePropertyName", "templatePropertyValue"};
    QTest::newRow("text") << ObjectPropertyPointer(new ObjectTextProperty("p", "Подпись", "текст", "g"))
                          << QStringList{"caption", "text"};
    // The guarded object is not written to the map, so this row has no keys of its own. The
    // property only points at the test object and does not own it.
    QTest::newRow("object") << ObjectPropertyPointer(new ObjectQObjectProperty("p", this)) << QStringList();
    QTest::newRow("identity")
        << ObjectPropertyPointer(new ObjectInfoProperty("p", ObjectHelper::ObjectInfo("dict_table", 7)))
        << QStringList{"objectInfo"};
    QTest::newRow("field") << ObjectPropertyPointer(new ObjectFieldInfoProperty("p", FieldInfo("f", 1, "", "")))
                           << QStringList{"fieldInfo"};
    QTest::newRow("fields")
        << ObjectPropertyPointer(new ObjectFieldsProperty("p", {FieldInfo("a", 1, "", ""), FieldInfo("b", 2, "", "")}))
        << QStringList{"fieldInfos"};
}

void ObjectPropertyTest::mapFormsOfEveryClass()
{
    QFETCH(ObjectPropertyPointer, property);
    QFETCH(QStringList, ownKeys);
    // A filled target list makes the round trip below carry a list as well, not just its empty
    // default.
    property->targetNames = QStringList{"t1"};
    const QVariantMap map = property->toMap();
    const QString className = QString::fromLatin1(property->metaObject()->className());
    QCOMPARE(map.value("objectPropertyClass").toString(), className);
    QCOMPARE(map.value("propertyClass").toString(), className);
    // The exact size catches stray keys that the loop below would miss. The "value" row, for
    // example, must give 9 + 2 = 11 keys, and the "base" row exactly 9.
    QCOMPARE(map.size(), 9 + ownKeys.size());
    for (const QString &key : ownKeys)
        QVERIFY2(map.contains(key), qPrintable(key));

    // A reader rebuilds the property from its class tag; everything but
    // the guarded object travels.
    ObjectPropertyPointer back;
    // ObjectQObjectProperty has no branch here: its object cannot be rebuilt from a map, so back
    // stays null for that row.
    if (className == QLatin1String("ObjectProperty"))
        back.reset(new ObjectProperty(map, nullptr));
    else if (className == QLatin1String("ObjectQVariantProperty"))
        back.reset(new ObjectQVariantProperty(map, nullptr));
    else if (className == QLatin1String("ObjectTemplateProperty"))
        back.reset(new ObjectTemplateProperty(map, nullptr));
    else if (className == QLatin1String("ObjectTextProperty"))
        back.reset(new ObjectTextProperty(map, nullptr));
    else if (className == QLatin1String("ObjectInfoProperty"))
        back.reset(new ObjectInfoProperty(map, nullptr));
    else if (className == QLatin1String("ObjectFieldInfoProperty"))
        back.reset(new ObjectFieldInfoProperty(map, nullptr));
    else if (className == QLatin1String("ObjectFieldsProperty"))
        back.reset(new ObjectFieldsProperty(map, nullptr));
    // Skips the comparison for the row that was not rebuilt. For the others the second map must
    // equal the first, which covers every key at once, the class tags included.
    if (back)
        QCOMPARE(back->toMap(), map);

    // The class tag is taken from the object name, not from the meta-object. Renaming a property
    // thus changes the tag under both keys, and a reader that picks the class by it would no
    // longer recognise the property.
    property->setObjectName("Renamed");
    QCOMPARE(property->toMap().value("objectPropertyClass").toString(), QStringLiteral("Renamed"));
    QCOMPARE(property->toMap().value("propertyClass").toString(), QStringLiteral("Renamed"));
}

void ObjectPropertyTest::constructorsSetTheirFlags()
{
    // A map without any keys leaves all flags off, whereas the constructor by name below switches
    // private and unique on. A property read back therefore has only the flags its map holds.
    const ObjectProperty fromMap{QVariantMap(), nullptr};
    QVERIFY(fromMap.isEmpty());
    QVERIFY(!fromMap.privateProperty && !fromMap.editableProperty && !fromMap.uniqueProperty
            && !fromMap.logicParamProperty);
    QVERIFY(fromMap.targetNames.isEmpty());
    ObjectProperty named("n");
    QVERIFY(named.privateProperty && named.uniqueProperty && !named.editableProperty && !named.logicParamProperty);
    // The alias is the group, a dot and the name. With no group the dot stays in front, giving
    // ".n"; with a group the text property below gives "Группа.t".
    QCOMPARE(named.getFieldInfoMetaAlias(), QStringLiteral(".n"));

    // A value property made by name has exactly the edit type "string";
    // one read from a map adds nothing.
    QCOMPARE(ObjectQVariantProperty("v", 1).attributes, (QVariantMap{{"editType", "string"}}));
    // Attributes passed to the constructor win over the default edit type, so "integer" is not
    // overwritten by "string".
    QCOMPARE(ObjectQVariantProperty("v", 1, true, {{"editType", "integer"}}).attributes.value("editType").toString(),
             QStringLiteral("integer"));
    QVERIFY(ObjectQVariantProperty(QVariantMap{{"attributes", QVariantMap()}}, nullptr).attributes.isEmpty());

    ObjectTextProperty text("t", "Подпись", "Текст", "Группа");
    QCOMPARE(text.group, QStringLiteral("Группа"));
    QCOMPARE(text.getFieldInfoMetaAlias(), QStringLiteral("Группа.t"));
    QCOMPARE(text.toVariant().toString(), QStringLiteral("Текст"));
    // A template property made from two names holds no value until fillValue has found one, so its
    // variant is invalid rather than an empty text.
    QVERIFY(!ObjectTemplateProperty("t", "s").toVariant().isValid());
}

void ObjectPropertyTest::clonesAreIndependentCopiesOfTheirClass()
{
    ObjectTextProperty original("t", "c", "x", "g");
    original.owner = this;
    original.targetNames = QStringList{"a"};
    // clone() hands over a new object that the caller must delete, hence the scoped pointer. The
    // static type is the base, so the cast below is what proves that the copy kept its class.
    QScopedPointer<ObjectProperty> copy(original.clone());
    auto *text = qobject_cast<ObjectTextProperty *>(copy.data());
    QVERIFY(text);
    QCOMPARE(text->toMap(), original.toMap());
    // The copy refers to the same owner; only the pointer is copied, not the object behind it.
    QCOMPARE(text->owner, static_cast<QObject *>(this));
    // Equal maps would not reveal shared data. Writing through the copy and reading the original
    // does: "x" must stay.
    text->text = "changed";
    QCOMPARE(original.text, QStringLiteral("x"));

    ObjectInfoProperty identity("i", ObjectHelper::ObjectInfo("dict_table", 3));
    QScopedPointer<ObjectProperty> identityCopy(identity.clone());
    qobject_cast<ObjectInfoProperty *>(identityCopy.data())->objectInfo.objectId = 4;
    QCOMPARE(identity.objectInfo.objectId, DBSerial(3));
    // The copy also carries the class name as its object name. Without it the class tag in the
    // copy's map would be wrong, since toMap takes the tag from there.
    QCOMPARE(identityCopy->objectName(), QStringLiteral("ObjectInfoProperty"));
}

void ObjectPropertyTest::fieldFormOfProperties()
{
    // The attributes are the only place a value property keeps its caption, default, edit type and
    // choices. toFieldInfo spreads them over the members of the field.
    ObjectQVariantProperty value("width", 120, true,
                                 {{"caption", "Ширина"}, {"defaultValue", 100}, {"editType", "integer"},
                                  {"values", QStringList{"100", "120"}}});
    value.group = "geometry";
    FieldInfo field = value.toFieldInfo();
    QCOMPARE(field.fieldName, QStringLiteral("width"));
    QCOMPARE(field.fieldMetaAlias, QStringLiteral("geometry.width"));
    QCOMPARE(field.comment, QStringLiteral("Ширина"));
    QCOMPARE(field.currentValue, QVariant(120));
    QCOMPARE(field.fieldType.editType, QStringLiteral("integer"));
    // The choices change their key on the way: "values" in the attributes becomes "vs" in the
    // properties of the field.
    QCOMPARE(field.properties.value("vs").toStringList(), (QStringList{"100", "120"}));
    QVERIFY(field.owner == nullptr);

    // Back from an edited field: value, default, type and choices; not the caption.
    field.currentValue = 140;
    // The comment is changed on purpose, to show that it is not read back: the caption must still
    // be "Ширина" afterwards. The group and the owner, changed next to it, are taken over.
    field.comment = "Другая подпись";
    field.owner = this;
    field.group = "size";
    value.fromFieldInfo(field);
    QCOMPARE(value.value, QVariant(140));
    QCOMPARE(value.attributes.value("caption").toString(), QStringLiteral("Ширина"));
    // The default of 100 went out with the field and came back unchanged, so editing the current
    // value to 140 does not disturb it.
    QCOMPARE(value.attributes.value("defaultValue"), QVariant(100));
    QCOMPARE(value.group, QStringLiteral("size"));
    QCOMPARE(value.owner, static_cast<QObject *>(this));

    ObjectTemplateProperty automatic("title", "caption");
    const FieldInfo templateField = automatic.toFieldInfo();
    QCOMPARE(templateField.comment, QStringLiteral("Автозаполняемое свойство title"));
    // For a template property the field shows the name of the property it reads, here "caption",
    // and not a filled-in value. The edit type is therefore a plain string.
    QCOMPARE(templateField.currentValue.toString(), QStringLiteral("caption"));
    QCOMPARE(templateField.fieldType.editType, QStringLiteral("string"));

    // A property without a name takes the field's.
    ObjectProperty unnamed;
    FieldInfo named("adopted", QVariant(), QString(), QString());
    named.group = "g";
    unnamed.fromFieldInfo(named);
    QCOMPARE(unnamed.name, QStringLiteral("adopted"));
    QCOMPARE(unnamed.group, QStringLiteral("g"));
}

void ObjectPropertyTest::fieldOfAnotherNameChangesNothing()
{
    // Throws away the lines logged so far, so that the counts below belong to this one call.
    zvmetabasetest::takeLogLines();
    ObjectQVariantProperty value("width", 1);
    value.group = "g";
    value.fromFieldInfo(FieldInfo("height", 2, QString(), QString()));
    QCOMPARE(value.value, QVariant(1));
    // The base part checks the name too. If only the derived class refused, the value would stay
    // but the group would already be overwritten.
    QCOMPARE(value.group, QStringLiteral("g"));
    const QStringList lines = zvmetabasetest::takeLogLines();
    // The base and the derived class each report the mismatch once. The two filters do not
    // overlap, because "ObjectProperty::" does not occur inside "ObjectQVariantProperty::".
    QCOMPARE(lines.filter("ObjectProperty::Error property name").size(), 1);
    QCOMPARE(lines.filter("ObjectQVariantProperty::Error property name").size(), 1);
    QVERIFY(lines.filter("height").size() >= 2);
}

void ObjectPropertyTest::valuePropertyIsDeclaredOnceAndKeepsItsValue()
{
    ObjectPropertyList list{makeProperty<ObjectTextProperty>("mode", "c", "text")};
    // A second list sharing the same data. Adding to the first must detach it, so this one still
    // has a single entry.
    const ObjectPropertyList shared = list;
    ObjectQVariantProperty::addOrEditProperty(this, list, "width", 10, "Ширина", 5, "geometry", "integer", {"5", "10"},
                                              false);
    QCOMPARE(list.size(), 2);
    QCOMPARE(shared.size(), 1);
    auto width = findPropertyAs<ObjectQVariantProperty>(list, "width");
    QVERIFY(width);
    QCOMPARE(width->value, QVariant(10));
    QVERIFY(width->editableProperty);
    QVERIFY(!width->privateProperty);
    QCOMPARE(width->owner, static_cast<QObject *>(this));
    QCOMPARE(width->attributes.keys(), (QStringList{"caption", "defaultValue", "editType", "values"}));

    // Declared again: same place, value kept, description replaced.
    width->value = 33;
    ObjectQVariantProperty::addOrEditProperty(nullptr, list, "width", 99, "W", 1, "size", "", {}, true);
    QCOMPARE(list.size(), 2);
    // The same object is edited in place. Pointers taken before the second declaration stay valid
    // and see the new description.
    QCOMPARE(list.at(1), ObjectPropertyPointer(width));
    QCOMPARE(width->value, QVariant(33));
    QCOMPARE(width->group, QStringLiteral("size"));
    // An empty edit type is stored as given: the key remains with an empty text and does not fall
    // back to "string".
    QCOMPARE(width->attributes.value("editType").toString(), QString());
    QVERIFY(width->attributes.contains("editType"));

    // A text property of the same name is not a value property: a second one is added.
    ObjectQVariantProperty::addOrEditProperty(this, list, "mode", 1, "", QVariant(), "", "string", {}, true);
    QCOMPARE(list.size(), 3);
}

void ObjectPropertyTest::templatePropertyTakesItsValueFromAValueProperty()
{
    ObjectPropertyList list{makeProperty<ObjectQVariantProperty>("caption", QStringLiteral("Заголовок")),
                            makeProperty<ObjectTextProperty>("note", "c", "t")};
    ObjectTemplateProperty::addOrEditProperty(this, list, "title", "caption", "g", true);
    auto title = findPropertyAs<ObjectTemplateProperty>(list, "title");
    QVERIFY(title);
    // fillValue searches the list for a value property with the name in templatePropertyName and
    // copies its value. It returns whether one was found.
    QVERIFY(title->fillValue(list));
    QCOMPARE(title->templatePropertyValue.toString(), QStringLiteral("Заголовок"));

    // Redeclared: the name it reads changes, the value it holds stays.
    ObjectTemplateProperty::addOrEditProperty(nullptr, list, "title", "note", "h", true);
    QCOMPARE(list.size(), 3);
    QCOMPARE(title->templatePropertyName, QStringLiteral("note"));
    QCOMPARE(title->group, QStringLiteral("h"));
    // "note" is a text property, which does not count as a source. The fill fails and leaves the
    // earlier value standing, so callers have to look at the result to know whether the value is
    // current.
    QVERIFY(!title->fillValue(list));
    QCOMPARE(title->templatePropertyValue.toString(), QStringLiteral("Заголовок"));
}

void ObjectPropertyTest::guardedObjectAndIdentityPayloads()
{
    // Made without a parent and deleted by hand below, so that the test decides when the guarded
    // object goes.
    auto *target = new QObject;
    ObjectQObjectProperty property("o", target);
    QScopedPointer<ObjectProperty> copy(property.clone());
    delete target;
    QVERIFY(property.object.isNull());
    // The clone guards the object itself rather than through the original, so both pointers become
    // null on deletion.
    QVERIFY(qobject_cast<ObjectQObjectProperty *>(copy.data())->object.isNull());
    QCOMPARE(property.toMap().size(), 9);

    ObjectInfoProperty identity("i", ObjectHelper::ObjectInfo("dict_table", 7));
    QCOMPARE(identity.toVariant().toMap().value("objectPurpose").toString(), QStringLiteral("dict_table"));
    // Reading accepts the short keys "op" and "oid", although toVariant writes the long ones as
    // well.
    identity.fromVariant(QVariantMap{{"op", "procedure"}, {"oid", 3}});
    QCOMPARE(identity.objectInfo, ObjectHelper::ObjectInfo("procedure", 3));
    // A value that is no map clears the identity instead of keeping the old one. The id is checked
    // separately because isEmpty does not look at it.
    identity.fromVariant(QStringLiteral("not a map"));
    QVERIFY(identity.objectInfo.isEmpty());
    QCOMPARE(identity.objectInfo.objectId, DBSerial(0));
}

void ObjectPropertyTest::propertyListsAsFlagsAndText()
{
    const ObjectPropertyList list{makeProperty<ObjectQVariantProperty>("visible", true),
                                  makeProperty<ObjectTextProperty>("hint", "c", "t"),
                                  makeProperty<ObjectQVariantProperty>("count", 3)};
    // Only value properties are written as name=value; the text property "hint" appears by name
    // alone.
    QCOMPARE(objectHelper->getPropertiesString(list), QStringLiteral("visible=true, hint, count=3"));
    QVERIFY(objectHelper->checkProperty(list, "visible"));
    // The third argument is the answer when no flag can be read. "hint" exists but has no flag
    // value, so it returns whatever is passed, just as the missing name does.
    QVERIFY(objectHelper->checkProperty(list, "hint", true));
    QVERIFY(!objectHelper->checkProperty(list, "hint", false));
    QVERIFY(objectHelper->checkProperty(list, "missing", true));
}

void ObjectPropertyTest::castsFollowTheClassNames()
{
    ObjectInfoProperty identity("i");
    // The cast compares names up the chain of base classes. The parent is found, while a sibling
    // class gives null.
    QVERIFY(identity.qt_metacast("ObjectProperty"));
    QVERIFY(!identity.qt_metacast("ObjectTextProperty"));
    QCOMPARE(QString::fromLatin1(identity.metaObject()->superClass()->className()), QStringLiteral("ObjectProperty"));

    // The proxy passes for an ObjectHelper by class name and object name, so code that looks for
    // the helper in either way finds the proxy.
    ObjectHelperProxy proxy(QStringLiteral("s_content_meta"));
    QVERIFY(proxy.qt_metacast("ObjectHelper"));
    QCOMPARE(proxy.objectName(), QStringLiteral("ObjectHelper"));
    // Going through QObject makes the cast rely on the meta-object at run time, not on the static
    // type of the proxy.
    QVERIFY(qobject_cast<ObjectHelper *>(static_cast<QObject *>(&proxy)));

    // Invoked by name with fewer arguments, the defaults apply: an empty
    // parent, no reload, the default connection.
    QString alias;
    // The meta-object lists a method with default arguments once for each shorter signature, which
    // is why a call by name with one argument resolves. Removing a default would make this call
    // fail at run time and not when compiling.
    QVERIFY(QMetaObject::invokeMethod(&proxy, "fillObjectAlias", Qt::DirectConnection, Q_RETURN_ARG(QString, alias),
                                      Q_ARG(ObjectHelper::ObjectInfo, ObjectHelper::ObjectInfo("dict_tables"))));
    QCOMPARE(alias, QString());
    QVERIFY(QMetaObject::invokeMethod(&proxy, "getObjectCacheVersion", Qt::DirectConnection,
                                      Q_RETURN_ARG(QString, alias)));
    QCOMPARE(alias, QStringLiteral("QT.object.1.0"));
}

// The test needs only an event loop and no display. The moc output is included below because the
// Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(ObjectPropertyTest)
#include "tst_objectproperty.moc"
