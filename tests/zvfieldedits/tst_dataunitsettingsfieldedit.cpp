// The data-unit settings editor ("json.userDataUnitProperties"): the
// summary of field count and table alias, the tidying of empty parts, the
// read-only line, clearing, and the round trip through the dialog
// component (a stand-in that keeps its properties and raises its
// completion signal).
#include "fieldeditpluginsenv.h"

#include "dataunitsettingsfieldedit.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "objecthelper.h"
#include "systemutils.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// The edit type "json" alone isn't enough to reach this editor: the field name
// userDataUnitProperties decides it, and a json field with another name gets FieldJsonEdit. That
// is why the name is also written into the info itself.
FieldInfo settingsField()
{
    FieldInfo info = zvfieldeditstest::field(QStringLiteral("json"), QStringLiteral("userDataUnitProperties"));
    info.fieldName = QStringLiteral("userDataUnitProperties");
    return info;
}

} // namespace

// The host widget is never shown, so button checks in this class must ask isHidden(), which tells
// a button's own flag. isVisible() would be false for every child here.
class DataUnitSettingsTest : public QObject
{
    Q_OBJECT

private:
    QWidget m_host;

    // The editor comes from the registry, as in the program, and the cast yields an empty pointer
    // when the registry picked another class. A checker passed in must outlive the editor, so the
    // tests declare it before the editor and locals are destroyed in reverse order.
    std::unique_ptr<DataUnitSettingsFieldEdit> makeEdit(ChangesChecker *checker = nullptr)
    {
        FieldEdit *edit = FieldEditCreator::createFieldEdit(settingsField(), checker, &m_host);
        return std::unique_ptr<DataUnitSettingsFieldEdit>(qobject_cast<DataUnitSettingsFieldEdit *>(edit));
    }

    // Starts from the editor's own field info and replaces only the value, so the name, type and
    // properties that the editor was made with go back in as they were.
    static void show(FieldEdit *edit, const QString &json)
    {
        FieldInfo info = edit->getField();
        info.currentValue = json;
        edit->setField(info);
    }

private slots:
    void initTestCase()
    {
        // Putting this creator first gives the tests editors of the class linked into this
        // program, which the cast in makeEdit needs.
        zvfieldeditplugintest::initWithoutDatabase({new DataUnitSettingsFieldEditCreator()});
        TestSettingsDialog::registerAs(QStringLiteral("userDataUnitPropertiesDialog"));
    }

    // A value loaded into the editor (a record opened) is no change: the
    // summary line is written without the changes checker seeing an edit.
    void loadingIsNoChange()
    {
        ChangesChecker checker;
        auto edit = makeEdit(&checker);
        // Both spies are connected before the first load, so they would also catch a change raised
        // by filling a fresh editor.
        QSignalSpy changes(&checker, QOverload<bool, QString, QString>::of(&ChangesChecker::changed));
        QSignalSpy actual(&checker, &ChangesChecker::changedActual);
        show(edit.get(), QStringLiteral(R"({"p": {"tableMetaAlias": "Склады"}, "flist": [{"fma": "Наименование"}]})"));
        // The second load goes from a filled value to an empty one, so the summary line is
        // rewritten once more, and this too must not count as an edit.
        show(edit.get(), QStringLiteral(R"({})"));
        // Runs the event loop for a moment and then has the checker report what it still holds
        // back. Without both steps a delayed change could arrive after the spies were found empty.
        QTest::qWait(50);
        checker.reportPendingChanges();
        QVERIFY(changes.isEmpty());
        QVERIFY(actual.isEmpty());
    }

    void pluginFileServesTheField()
    {
        const QString failure = zvfieldeditplugintest::checkPluginFile(
            QStringLiteral(ZV_PLUGIN_FILE), QStringLiteral("DataUnitSettingsFieldEditCreator"),
            QStringLiteral("json.userDataUnitProperties"), settingsField(), QStringLiteral("DataUnitSettingsFieldEdit"));
        // The helper returns the reason as text, so an empty string is success and anything else
        // becomes the failure message.
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Other json fields keep the built-in editor.
        FieldInfo other = zvfieldeditstest::field(QStringLiteral("json"), QStringLiteral("Параметры"));
        std::unique_ptr<FieldEdit> edit(FieldEditCreator::createFieldEdit(other, nullptr, &m_host));
        QCOMPARE(QString::fromLatin1(edit->metaObject()->className()), QStringLiteral("FieldJsonEdit"));
    }

    // setField / getField: the summary and the tidied value.
    void summaryAndTidiedValue_data()
    {
        // The keys column lists the top-level keys left after tidying, in sorted order, because
        // the test sorts what it reads back before comparing.
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("keys");
        // Only flist is counted: its three entries give 3, while the entry of fglist and the
        // unknown key x are kept but add nothing to the summary.
        QTest::newRow("three fields and an alias")
            << R"({"p": {"tableMetaAlias": "Склады"}, "flist": [{}, {}, {}], "fglist": [{"a": 1}], "x": 5})"
            << "Количество полей: 3, псевдоним таблицы: Склады" << QStringList{"fglist", "flist", "p", "x"};
        // An alias that is present but empty reads "Не указан", and p stays because it still holds
        // a key. A missing alias, as in the next row, reads "Не задан".
        QTest::newRow("empty alias") << R"({"p": {"tableMetaAlias": ""}})"
                                     << "Количество полей: 0, псевдоним таблицы: Не указан" << QStringList{"p"};
        QTest::newRow("no alias") << R"({"p": {"other": 1}, "flist": [{}]})"
                                  << "Количество полей: 1, псевдоним таблицы: Не задан" << QStringList{"flist", "p"};
        QTest::newRow("empty parts dropped") << R"({"p": {}, "flist": [], "fglist": [], "keep": true})"
                                             << "Количество полей: 0, псевдоним таблицы: Не задан"
                                             << QStringList{"keep"};
        // Here p is a list and flist an object, the reverse of what the editor expects, so both go
        // and no key is left.
        QTest::newRow("wrong kinds dropped") << R"({"p": [1], "flist": {"a": 1}})"
                                             << "Количество полей: 0, псевдоним таблицы: Не задан" << QStringList();
        QTest::newRow("not an object") << "[1, 2]" << "Количество полей: 0, псевдоним таблицы: Не задан"
                                       << QStringList();
    }

    void summaryAndTidiedValue()
    {
        QFETCH(QString, in);
        QFETCH(QString, summary);
        QFETCH(QStringList, keys);
        auto edit = makeEdit();
        QVERIFY(edit);
        show(edit.get(), in);
        QCOMPARE(edit->getLineEdit()->text(), summary);
        const FieldInfo out = edit->getField();
        QCOMPARE(out.currentView, summary);
        const QVariantMap back = systemUtils->variantMapFromJson(out.currentValue.toString());
        QStringList backKeys = back.keys();
        backKeys.sort();
        QCOMPARE(backKeys, keys);
        // Indented for the form, several lines.
        if (!keys.isEmpty())
            QVERIFY(out.currentValue.toString().contains(QLatin1Char('\n')));
        // What comes out goes in again unchanged.
        show(edit.get(), out.currentValue.toString());
        // Tidying has to be stable: a second pass over its own output must give the same text, or
        // opening and saving a record would keep altering it.
        QCOMPARE(edit->getField().currentValue.toString(), out.currentValue.toString());
    }

    // The line holds a computed summary and not the settings, so text typed there would have no
    // value behind it. Lifting read-only therefore only brings back the edit button, and setting
    // it hides both the edit and the clear button.
    void lineNeverTakesTypedText()
    {
        auto edit = makeEdit();
        edit->setReadOnly(false);
        QVERIFY(edit->getLineEdit()->isReadOnly());
        QVERIFY(!edit->getEditButton()->isHidden());
        edit->setReadOnly(true);
        QVERIFY(edit->getLineEdit()->isReadOnly());
        QVERIFY(edit->getEditButton()->isHidden());
        QVERIFY(edit->getClearButton()->isHidden());
    }

    void clearEmptiesOnlyWhatIsThere()
    {
        ChangesChecker checker;
        auto edit = makeEdit(&checker);
        QSignalSpy changes(&checker, QOverload<bool, QString, QString>::of(&ChangesChecker::changed));
        show(edit.get(), "{}");
        // Drops whatever the loading may have reported, so that the next check speaks of the click
        // alone.
        changes.clear();
        edit->getClearButton()->click();
        QVERIFY(changes.isEmpty());
        show(edit.get(), R"({"p": {"tableMetaAlias": "Склады"}, "flist": [{}]})");
        changes.clear();
        edit->getClearButton()->click();
        QVERIFY(!changes.isEmpty());
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("Количество полей: 0, псевдоним таблицы: Не задан"));
        QVERIFY(edit->getUnitProperties().isEmpty());
    }

    // The dialog gets the value as compact JSON and gives the edited text
    // back through its completion signal; an empty text empties the value;
    // only a value that differs is a change: a dialog without the property,
    // or one that gives the same settings back, leaves the value and
    // reports no change (the record would ask to be saved for nothing).
    void roundTripThroughTheDialog()
    {
        ChangesChecker checker;
        auto edit = makeEdit(&checker);
        show(edit.get(), R"({"p": {"tableMetaAlias": "Склады"}, "flist": [{"fn": "a"}]})");
        // Connected after the value is loaded, so that what it records comes from the dialog.
        QSignalSpy changes(&checker, QOverload<bool, QString, QString>::of(&ChangesChecker::changed));
        edit->getEditButton()->click();
        QPointer<TestSettingsDialog> dialog = TestSettingsDialog::last;
        QVERIFY(dialog);
        QCOMPARE(dialog->getObjectName(), QStringLiteral("ОкноСвойствПользовательскогоМодуляДанных"));
        QCOMPARE(dialog->propertyValue(QStringLiteral("windowTitle")).toString(),
                 QStringLiteral("Свойства пользовательского модуля данных"));
        QVERIFY(dialog->propertyValue(QStringLiteral("modal")).toBool());
        const QString handed = dialog->propertyValue(QStringLiteral("userDataUnitProperties")).toString();
        QVERIFY2(!handed.contains(QLatin1Char('\n')), qPrintable(handed));
        // Compared as maps, since the compact text handed over and the indented text of getField
        // differ in spacing.
        QCOMPARE(systemUtils->variantMapFromJson(handed), edit->getUnitProperties());

        // The property has to be set before the signal is raised, because the editor reads it from
        // the dialog when the signal arrives.
        dialog->setPropertyValue(QStringLiteral("userDataUnitProperties"),
                                 QStringLiteral(R"({"p": {"tableMetaAlias": "Заказы"}, "flist": [{}, {}]})"));
        emit dialog->saveUserDataUnitPropertiesCompleted();
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("Количество полей: 2, псевдоним таблицы: Заказы"));
        QCOMPARE(edit->getUnitProperties().value(QStringLiteral("flist")).toList().size(), 2);
        QVERIFY(!changes.isEmpty());

        // The same settings again, then a dialog without the property.
        changes.clear();
        // The dialog still carries the settings with Заказы that were just taken over, so the new
        // value equals the held one.
        emit dialog->saveUserDataUnitPropertiesCompleted();
        QVERIFY(changes.isEmpty());
        // Rebuilds the property list without the settings. A missing property reads as an invalid
        // value, which must leave the field alone, unlike an empty text, which empties it.
        ObjectPropertyList kept;
        for (const ObjectPropertyPointer &property : dialog->getAllProperties()) {
            if (property->name != QLatin1String("userDataUnitProperties"))
                kept.append(property);
        }
        dialog->setProperties(kept);
        QVERIFY(!dialog->propertyValue(QStringLiteral("userDataUnitProperties")).isValid());
        emit dialog->saveUserDataUnitPropertiesCompleted();
        QVERIFY(changes.isEmpty());
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("Количество полей: 2, псевдоним таблицы: Заказы"));
        QCOMPARE(edit->getUnitProperties().value(QStringLiteral("flist")).toList().size(), 2);
        // Deleting the dialog resets the guarded pointer, and the next click has to make a new
        // dialog.
        delete dialog.data();

        edit->getEditButton()->click();
        dialog = TestSettingsDialog::last;
        QVERIFY(dialog);
        // The property exists this time but is empty, which means that the user removed the
        // settings.
        dialog->setPropertyValue(QStringLiteral("userDataUnitProperties"), QString());
        emit dialog->saveUserDataUnitPropertiesCompleted();
        QVERIFY(edit->getUnitProperties().isEmpty());
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("Количество полей: 0, псевдоним таблицы: Не задан"));
        QVERIFY(!changes.isEmpty());
        delete dialog.data();
        // Without a dialog the slot does nothing.
        changes.clear();
        edit->saveUserDataUnitProperties();
        QVERIFY(changes.isEmpty());
    }
};

QTEST_MAIN(DataUnitSettingsTest)
#include "tst_dataunitsettingsfieldedit.moc"
