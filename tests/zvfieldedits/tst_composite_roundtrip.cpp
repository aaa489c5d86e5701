// The four composite field-editor plug-ins as the program loads them (the
// built libraries of the platform storage, reached through the editor
// registry only): each field is served by its plug-in's editor, and a
// value put in with setField comes back from getField as that editor keeps
// it, with its view text.
#include "fieldeditpluginsenv.h"

#include "fieldedits/fieldeditcreator.h"
#include "systemutils.h"

#include <QtTest>

class CompositeRoundTripTest : public QObject
{
    Q_OBJECT

private:
    QWidget m_host;

private slots:
    void initTestCase() { zvfieldeditplugintest::initWithoutDatabase({}); }

    void valuesGoInAndOut_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("view");
        QTest::newRow("alias") << "aliasedit" << "Объект" << "AliasPickerFieldEdit" << "Склады" << "Склады"
                               << "Склады";
        QTest::newRow("alias, empty") << "aliasedit" << "Объект" << "AliasPickerFieldEdit" << "" << "" << "";
        QTest::newRow("universal storage view") << "universal_storage_view" << "УХ_П_Размер"
                                                << "UniversalStorageViewFieldEdit" << "12 × 3 мм" << "12 × 3 мм"
                                                << "12 × 3 мм";
        QTest::newRow("overrides") << "json" << "fastOverload" << "QuickOverridePropertiesFieldEdit"
                                   << R"({"componentClass": "c", "objectProperties": {"a": {"text": "x"}, "b": {}}})"
                                   << R"({"componentClass":"c","objectProperties":{"a":{"text":"x"},"b":{}}})"
                                   << "Количество перегруженных виджетов: 2";
        QTest::newRow("overrides, empty") << "json" << "fastOverload" << "QuickOverridePropertiesFieldEdit" << ""
                                          << R"({"objectProperties":{}})" << "Количество перегруженных виджетов: 0";
        QTest::newRow("data unit settings")
            << "json" << "userDataUnitProperties" << "DataUnitSettingsFieldEdit"
            << R"({"p": {"tableMetaAlias": "Склады"}, "flist": [{}, {}], "fglist": []})"
            << R"({"flist":[{},{}],"p":{"tableMetaAlias":"Склады"}})"
            << "Количество полей: 2, псевдоним таблицы: Склады";
        QTest::newRow("other json field") << "json" << "Параметры" << "FieldJsonEdit" << R"({"a":"1"})"
                                          << R"({"a":"1"})" << R"({"a":"1"})";
        // Longer than a one-line entry's 32,767 characters: whole, not cut
        // (cut, the stored settings were saved as broken JSON).
        const QString long_ = QStringLiteral(R"({"a":"%1"})").arg(QString(40000, QLatin1Char('x')));
        QTest::newRow("other json field, past a line's length")
            << "json" << "Параметры" << "FieldJsonEdit" << long_ << long_ << long_;
    }

    void valuesGoInAndOut()
    {
        QFETCH(QString, editType);
        QFETCH(QString, fieldName);
        QFETCH(QString, editor);
        QFETCH(QString, in);
        QFETCH(QString, out);
        QFETCH(QString, view);
        FieldInfo info = zvfieldeditstest::field(editType, fieldName);
        info.fieldName = fieldName;
        std::unique_ptr<FieldEdit> edit(FieldEditCreator::createFieldEdit(info, nullptr, &m_host));
        QVERIFY(edit);
        QCOMPARE(QString::fromLatin1(edit->metaObject()->className()), editor);
        info.currentValue = in;
        info.currentView = in;
        edit->setField(info);
        const FieldInfo back = edit->getField();
        QString value = back.currentValue.toString();
        // JSON compared as compact JSON of the same object.
        if (value.startsWith(QLatin1Char('{')))
            value = systemUtils->variantMapToJson(systemUtils->variantMapFromJson(value), true);
        QCOMPARE(value, out);
        QCOMPARE(back.currentView, view);
    }
};

QTEST_MAIN(CompositeRoundTripTest)
#include "tst_composite_roundtrip.moc"
