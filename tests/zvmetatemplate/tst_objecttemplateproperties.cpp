#include "objecttemplateproperties.h"
#include "templatetestenv.h"

#include <QtTest>

// The template property classes: text forms of geometry and layouts, the
// add-or-edit helpers, the map and field forms, and the script file rule.
class TestObjectTemplateProperties : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void geometryText_data();
    void geometryText();
    void fourNumberTexts_data();
    void fourNumberTexts();
    void textConstructorsFallBack();
    void addOrEditKeepsOrUpdates();
    void mapFormKeepsValuesAndPattern();
    void fieldFormEditsOnlyTheNamedProperty();
    void scriptFileNameIsResolved();
};

void TestObjectTemplateProperties::initTestCase()
{
    zvtemplatetest::initGlobals();
}

void TestObjectTemplateProperties::geometryText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("plain") << "[(10, 20), 300x400]" << true << QRect(10, 20, 300, 400);
    QTest::newRow("no blank after comma") << "[(10,20), 300x400]" << false << QRect();
    QTest::newRow("blank before bracket") << " [(10, 20), 300x400]" << false << QRect();
    QTest::newRow("minus sign") << "[(-10, 20), 300x400]" << false << QRect();
    QTest::newRow("too big for int") << "[(99999999999, 1), 2x3]" << true << QRect(0, 1, 2, 3);
}

void TestObjectTemplateProperties::geometryText()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QRect, rect);
    ObjectGeometryProperty property(QStringLiteral("geometry"), 7, 7, 7, 7);
    QCOMPARE(property.setGeometry(text), accepted);
    if (accepted) {
        QCOMPARE(property.getRect(), rect);
        if (rect.x() != 0)
            QCOMPARE(property.getGeometry(), text);
    } else {
        QCOMPARE(property.getRect(), QRect(7, 7, 7, 7));
    }
}

void TestObjectTemplateProperties::fourNumberTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("four numbers") << "[1, 2, 3, 4]" << true;
    QTest::newRow("two numbers") << "[1, 2]" << false;
    QTest::newRow("trailing blank") << "[1, 2, 3, 4] " << false;
    QTest::newRow("negative") << "[-1, 2, 3, 4]" << false;
}

void TestObjectTemplateProperties::fourNumberTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    ObjectLayoutMarginsProperty margins(QStringLiteral("layoutMargins"), 9, 9, 9, 9);
    ObjectLayoutPositionProperty position(QStringLiteral("layoutPosition"), 9, 9, 9, 9);
    QCOMPARE(margins.setMargins(text), accepted);
    QCOMPARE(position.setPosition(text), accepted);
    QCOMPARE(margins.getStringMargins(), accepted ? text : QStringLiteral("[9, 9, 9, 9]"));
    QCOMPARE(position.getPosition(), accepted ? text : QStringLiteral("[9, 9, 9, 9]"));
}

void TestObjectTemplateProperties::textConstructorsFallBack()
{
    zvtemplatetest::takeLogLines();
    const ObjectGeometryProperty geometry(QStringLiteral("geometry"), QStringLiteral("bad"));
    QVERIFY(geometry.isNull());
    QVERIFY(geometry.isDefault());
    QVERIFY(!zvtemplatetest::takeLogLines().filter(QStringLiteral("Wrong regular expression")).isEmpty());

    const ObjectLayoutMarginsProperty margins(QStringLiteral("layoutMargins"), QStringLiteral("[1, 2]"));
    QVERIFY(margins.isDefault());
    QVERIFY(zvtemplatetest::takeLogLines().isEmpty());

    const ObjectLayoutPositionProperty position(QStringLiteral("layoutPosition"), QString());
    QCOMPARE(position.getPosition(), QStringLiteral("[0, 0, 1, 1]"));
    QVERIFY(position.isDefault());
    QVERIFY(position.editableProperty);
    QCOMPARE(position.group, QStringLiteral("ЭлементТабличногоКомпоновщика"));
    QVERIFY(!zvtemplatetest::takeLogLines().filter(QStringLiteral("Bad regular expression")).isEmpty());

    const ObjectSignalProperty signal;
    const ObjectCallHandlerProperty handler;
    const ObjectTemplateScriptProperty script;
    QVERIFY(signal.isFast && !handler.isFast);
    QVERIFY(!signal.uniqueProperty && !handler.uniqueProperty && !script.uniqueProperty);
}

void TestObjectTemplateProperties::addOrEditKeepsOrUpdates()
{
    ObjectPropertyList list;
    ObjectGeometryProperty::addOrEditProperty(this, list, QStringLiteral("geometry"), QRect(1, 2, 3, 4),
                                              QStringLiteral("g"), true);
    ObjectGeometryProperty::addOrEditProperty(this, list, QStringLiteral("geometry"), QRect(5, 6, 7, 8),
                                              QStringLiteral("h"), true);
    QCOMPARE(list.size(), 1);
    auto *geometry = qobject_cast<ObjectGeometryProperty *>(list.first().data());
    QCOMPARE(geometry->getRect(), QRect(1, 2, 3, 4));
    QCOMPARE(geometry->group, QStringLiteral("h"));
    QVERIFY(geometry->editableProperty);

    ObjectLayoutMarginsProperty::addOrEditProperty(this, list, QStringLiteral("m"), QMargins(1, 1, 1, 1), QString(), true);
    ObjectLayoutMarginsProperty::addOrEditProperty(this, list, QStringLiteral("m"), QMargins(2, 2, 2, 2), QString(), true);
    QCOMPARE(list.size(), 2);
    QCOMPARE(qobject_cast<ObjectLayoutMarginsProperty *>(list.at(1).data())->getMargins(), QMargins(2, 2, 2, 2));

    // A macro-form and a plain signature name one signal; another class of
    // the same name gets a signal property beside it.
    ObjectSignalProperty::addOrEditProperty(this, list, QStringLiteral("2saved()"), QStringLiteral("one"), QString(),
                                            QStringLiteral("g"), true, false);
    ObjectSignalProperty::addOrEditProperty(this, list, QStringLiteral("saved()"), QStringLiteral("two"), QString(),
                                            QStringLiteral("g2"), true, true);
    QCOMPARE(list.size(), 3);
    auto *signal = qobject_cast<ObjectSignalProperty *>(list.at(2).data());
    QCOMPARE(signal->name, QStringLiteral("saved()"));
    QCOMPARE(signal->description, QStringLiteral("one"));
    QVERIFY(!signal->isFast);
    QCOMPARE(signal->group, QStringLiteral("g2"));
    ObjectSignalProperty::addOrEditProperty(this, list, QStringLiteral("m"), QString(), QString(), QString(), true, true);
    QCOMPARE(list.size(), 4);
}

void TestObjectTemplateProperties::mapFormKeepsValuesAndPattern()
{
    ObjectLayoutMarginsProperty margins(QStringLiteral("layoutMargins"), 1, 2, 3, 4);
    const ObjectLayoutMarginsProperty back(margins.toMap(), nullptr);
    QCOMPARE(back.getStringMargins(), QStringLiteral("[1, 2, 3, 4]"));
    QCOMPARE(back.regExp.pattern(), margins.regExp.pattern());
    QCOMPARE(back.objectName(), QStringLiteral("ObjectLayoutMarginsProperty"));

    // Without a pattern every text is accepted and reads as zeros.
    ObjectLayoutPositionProperty bare(QVariantMap{{"row", 3}}, nullptr);
    QVERIFY(bare.setPosition(QStringLiteral("anything")));
    QCOMPARE(bare.getPosition(), QStringLiteral("[0, 0, 0, 0]"));

    const ObjectGeometryProperty noDefault(QVariantMap{}, nullptr);
    QVERIFY(!noDefault.isDefault());

    QObject target;
    ObjectCallHandlerProperty handler(QStringLiteral("connect"), QStringLiteral("a()"), QStringLiteral("x"),
                                      QStringLiteral("1b()"), &target, true);
    QScopedPointer<ObjectProperty> copy(handler.clone());
    QCOMPARE(qobject_cast<ObjectCallHandlerProperty *>(copy.data())->handlerObject, &target);
    const ObjectCallHandlerProperty fromMap(handler.toMap(), nullptr);
    QVERIFY(!fromMap.handlerObject);
    QCOMPARE(fromMap.handlerSignature, QStringLiteral("1b()"));
}

void TestObjectTemplateProperties::fieldFormEditsOnlyTheNamedProperty()
{
    ObjectTemplateScriptProperty script(QStringLiteral("onShow"), QStringLiteral("d"), QStringLiteral("old"));
    script.functionName = QStringLiteral("f");
    FieldInfo field = script.toFieldInfo();
    QCOMPARE(field.fieldType.editType, QStringLiteral("script"));
    QCOMPARE(field.comment, QStringLiteral("Текст скрипта"));
    field.currentValue = QStringLiteral("new");
    script.fromFieldInfo(field);
    QCOMPARE(script.text, QStringLiteral("new"));
    QCOMPARE(script.functionName, QStringLiteral("f"));
    field.fieldName = QStringLiteral("other");
    field.currentValue = QStringLiteral("ignored");
    script.fromFieldInfo(field);
    QCOMPARE(script.text, QStringLiteral("new"));

    ObjectLayoutPositionProperty position(QStringLiteral("layoutPosition"), 4, 4, 4, 4);
    FieldInfo positionField = position.toFieldInfo();
    QCOMPARE(positionField.properties.value(QStringLiteral("defaultValue")).toString(), QStringLiteral("[0, 0, 1, 1]"));
    positionField.currentValue = QStringLiteral("[1, 2, 3, 4]");
    position.fromFieldInfo(positionField);
    QCOMPARE(position.getPosition(), QStringLiteral("[1, 2, 3, 4]"));

    ObjectGeometryProperty geometry(QStringLiteral("geometry"), 1, 1, 1, 1);
    FieldInfo geometryField = geometry.toFieldInfo();
    geometryField.fieldName = QStringLiteral("size");
    geometryField.currentValue = QStringLiteral("[(5, 5), 5x5]");
    zvtemplatetest::takeLogLines();
    geometry.fromFieldInfo(geometryField);
    QCOMPARE(geometry.getGeometry(), QStringLiteral("[(1, 1), 1x1]"));
    QVERIFY(!zvtemplatetest::takeLogLines().filter(QStringLiteral("ObjectGeometryProperty:: Error property name")).isEmpty());
}

void TestObjectTemplateProperties::scriptFileNameIsResolved()
{
    const ObjectTemplateScriptProperty bare(QStringLiteral("s"), QStringLiteral("form1"), QStringLiteral("f"),
                                            QStringLiteral("p"), true);
    QCOMPARE(bare.fileName, QStringLiteral("templates/form1"));
    const ObjectTemplateScriptProperty nested(QStringLiteral("s"), QStringLiteral("common/form1"), QString(),
                                              QString(), true);
    QCOMPARE(nested.fileName, QStringLiteral("common/form1"));
    const ObjectTemplateScriptProperty empty(QStringLiteral("s"), QString(), QString(), QString(), true);
    QCOMPARE(empty.fileName, QStringLiteral("templates/"));
    QVERIFY(empty.fileContents.isEmpty());
    QScopedPointer<ObjectProperty> copy(const_cast<ObjectTemplateScriptProperty &>(bare).clone());
    QCOMPARE(qobject_cast<ObjectTemplateScriptProperty *>(copy.data())->properties, QStringLiteral("p"));
}

QTEST_GUILESS_MAIN(TestObjectTemplateProperties)
#include "tst_objecttemplateproperties.moc"
