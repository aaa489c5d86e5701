// The universal storage view ("universal_storage_view") on a record form of
// the demo's measured items: the input row comes from the measurement
// script's parts (labels, integer inputs, typed editors), an edit
// recalculates value and view into the companion fields and the save stores
// them; "complex" and "arbitrary" parts offer their type list and a choice
// swaps the child editor; a script that throws is logged and leaves an
// empty view; values go in and out in both the bound and the emulated form.
#include "fieldeditpluginsenv.h"

#include "universalviewfieldedit.h"

#include "advancedlineedit.h"
#include "dbutils.h"
#include "fieldedits/fieldeditcreator.h"
#include "formtestutil.h"
#include "objectguihelper/objectguihelper.h"
#include "platformtestenv.h"
#include "widgets/listwidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

namespace {

// Measurements for the cases the demo rows do not show: a "complex" value
// (a setting of the same table chosen from a list), an "arbitrary" value (a
// link type chosen from the types), a typed input, a view script that
// throws, and text values with "#" in them (an "arbitrary" string, the same
// inside a "complex" one).
const char rowsSql[] = R"sql(
INSERT INTO s_content.dict_measure_kinds (id, name, script) VALUES
 (101, 'Составная', $js$
function getFieldEditParts() {
    return [{isPlaceholder: false, text: 'Вид: '},
            {isPlaceholder: true, type: 'complex', values: 'Габариты#tabletop;Длина#length', value: value,
             placeholder: {placeholder: 'c'}}];
}
function calculateView() { return 'составное ' + value; }
$js$),
 (102, 'Ссылочная', $js$
function getFieldEditParts() {
    return [{isPlaceholder: true, type: 'arbitrary', values: 'СсылкаНаС*', value: value,
             placeholder: {placeholder: 'a'}}];
}
$js$),
 (103, 'Сломанная', $js$
function getFieldEditParts() {
    return [{isPlaceholder: true, type: '', value: value, placeholder: {placeholder: 'n', min: '0', max: '99'}}];
}
function calculateValue() { return String(values.n); }
function calculateView() { throw new Error('поломка вида'); }
$js$),
 (105, 'Любая', $js$
function getFieldEditParts() {
    return [{isPlaceholder: true, type: 'arbitrary', values: 'Строка*', value: value, placeholder: {placeholder: 'a'}}];
}
$js$),
 (106, 'Составная любая', $js$
function getFieldEditParts() {
    return [{isPlaceholder: true, type: 'complex', values: 'Любое#any', value: value, placeholder: {placeholder: 'c'}}];
}
$js$),
 (104, 'Счётная', $js$
function getFieldEditParts() {
    return [{isPlaceholder: false, text: 'Штук: '},
            {isPlaceholder: true, type: 'integer', value: String(value).replace('q=', ''),
             placeholder: {placeholder: 'q'}}];
}
function calculateValue() { return 'q=' + values.q; }
function calculateView() { return value.replace('q=', '') + ' шт.'; }
$js$);
INSERT INTO s_content.dict_measure_settings (id, name, alias, measure_kind, input_format, output_format) VALUES
 (101, 'Составное', 'complex', 101, '', ''),
 (102, 'Объект', 'anyobject', 102, '', ''),
 (103, 'Сломанное', 'broken', 103, '[n]', '[n]'),
 (104, 'Количество', 'count', 104, '', ''),
 (105, 'Любое', 'any', 105, '', ''),
 (106, 'Составное любое', 'complexany', 106, '', '');
INSERT INTO s_content.dict_measured_items (id, name, us_setting_size, us_value_size, us_view_size) VALUES
 (101, 'Составной предмет', 101, 'length#600', 'составное length#600'),
 (102, 'Ссылочный предмет', 102, 'СсылкаНаСклады#1', ''),
 (103, 'Сломанный предмет', 103, '5', '5'),
 (104, 'Считаемый предмет', 104, 'q=3', '3 шт.'),
 (105, 'Текстовый предмет', 105, 'Строка50#a#b', ''),
 (106, 'Составной текстовый предмет', 106, 'any#Строка50#c#d', '');
-- The value field shown as an ordinary (editable) field of the form: the
-- editor itself keeps it to the input row.
UPDATE s_meta.t_table_field SET field_type_id = 1 WHERE id = 6233;
)sql";

QString formBody(quint64 id)
{
    return QStringLiteral(
               "<widget class=\"testDialog\" name=\"form\">"
               "<dataSource class=\"testDataSource\" name=\"main\">"
               "<property name=\"tableAlias\"><string>ИзмеряемыеИзделия</string></property>"
               "<property name=\"objectId\"><string>%1</string></property>"
               "</dataSource>"
               "<widget class=\"testFieldFrame\" name=\"setting\">"
               "<property name=\"fieldMetaAlias\"><string>УХ_Н_Размер</string></property></widget>"
               "<widget class=\"testFieldFrame\" name=\"value\">"
               "<property name=\"fieldMetaAlias\"><string>УХ_З_Размер</string></property></widget>"
               "<widget class=\"testFieldFrame\" name=\"view\">"
               "<property name=\"fieldMetaAlias\"><string>УХ_П_Размер</string></property></widget>"
               "<widget class=\"testButton\" name=\"saveButton\"/>"
               "<connect call=\"clicked()\" caller=\"saveButton\" handler=\"save()\" name=\"main\"/>"
               "</widget>")
        .arg(id);
}

struct Form {
    ObjectWidget *form = nullptr;
    UniversalStorageViewFieldEdit *view = nullptr;
    FieldEdit *value = nullptr;

    ~Form()
    {
        if (form)
            objectGuiHelper->deleteObject(form);
    }
};

FieldEdit *editorOf(ObjectWidget *form, const char *frame)
{
    auto *field = qobject_cast<TestFieldFrame *>(form->findObjectInChildObjects(QString::fromLatin1(frame)));
    return field ? field->getEditor() : nullptr;
}

bool openForm(Form &f, quint64 id)
{
    f.form = zvfieldeditstest::buildForm(formBody(id));
    if (!f.form)
        return false;
    f.form->refreshWidget();
    f.form->getWidget()->resize(720, 140);
    f.form->getWidget()->show();
    if (!QTest::qWaitForWindowExposed(f.form->getWidget()))
        return false;
    f.view = qobject_cast<UniversalStorageViewFieldEdit *>(editorOf(f.form, "view"));
    f.value = editorOf(f.form, "value");
    return f.view && f.value;
}

QStringList partTexts(UniversalStorageViewFieldEdit *edit)
{
    QStringList texts;
    for (QWidget *part : edit->getPartWidgets()) {
        if (auto *label = qobject_cast<QLabel *>(part))
            texts << QStringLiteral("label:") + label->text();
        else if (auto *line = qobject_cast<AdvancedLineEdit *>(part))
            texts << QStringLiteral("input:%1=%2").arg(line->property("placeholder").toString(), line->text());
    }
    return texts;
}

AdvancedLineEdit *input(UniversalStorageViewFieldEdit *edit, const QString &placeholder)
{
    for (QWidget *part : edit->getPartWidgets())
        if (auto *line = qobject_cast<AdvancedLineEdit *>(part))
            if (line->property("placeholder").toString() == placeholder)
                return line;
    return nullptr;
}

void retype(AdvancedLineEdit *line, const QString &text)
{
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, text);
}

} // namespace

class UniversalViewTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    QString stored(quint64 id, const QString &column)
    {
        QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
        if (!query.exec(QStringLiteral("SELECT %1 FROM s_content.dict_measured_items WHERE id = %2").arg(column).arg(id))
            || !query.next())
            return QStringLiteral("<none>");
        return query.value(0).toString();
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvfieldeditplugintest::openDemo(m_db, {new UniversalStorageViewFieldEditCreator()}, rowsSql, &error), qPrintable(error));
        QVERIFY(FieldEditCreator::getFieldEditCreator(QStringLiteral("universal_storage_view")));
    }

    // The library the program loads: its metadata, its one creator and the
    // editor it makes.
    void pluginFileServesTheEditType()
    {
        const QString failure = zvfieldeditplugintest::checkPluginFile(
            QStringLiteral(ZV_PLUGIN_FILE), QStringLiteral("UniversalStorageViewFieldEditCreator"), QStringLiteral("universal_storage_view"),
            zvfieldeditstest::field(QStringLiteral("universal_storage_view"), QStringLiteral("УХ_П_Размер")), QStringLiteral("UniversalStorageViewFieldEdit"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The demo record: the input row of "Габариты", then an edit.
    void inputRowFromTheScriptAndAnEditRecalculates()
    {
        Form f;
        QVERIFY(openForm(f, 1));
        QCOMPARE(partTexts(f.view), (QStringList{"label:Длина ", "input:l=1200", "label: × ширина ", "input:w=800",
                                                 "label: мм"}));
        QVERIFY2(!f.view->getViewLabel()->isVisibleTo(f.form->getWidget()), "the row replaces the view label");
        zvformtest::savePng(f.form->getWidget(), QStringLiteral("universalview-row"));

        retype(input(f.view, QStringLiteral("l")), QStringLiteral("1500"));
        QCOMPARE(f.value->getValue().toString(), QStringLiteral("1500x800"));
        QCOMPARE(f.view->getViewLabel()->text(), QStringLiteral("1500 × 800 мм"));
        QCOMPARE(f.view->getField().currentValue.toString(), QStringLiteral("1500 × 800 мм"));
        auto *save = qobject_cast<TestPushButton *>(f.form->findObjectInChildObjects(QStringLiteral("saveButton")));
        QTest::mouseClick(save->button(), Qt::LeftButton);
        QCOMPARE(stored(1, QStringLiteral("us_value_size")), QStringLiteral("1500x800"));
        QCOMPARE(stored(1, QStringLiteral("us_view_size")), QStringLiteral("1500 × 800 мм"));
    }

    // The value companion is shown as an editable field, yet only the input
    // row writes it: text typed there gets in neither the value nor the
    // record, and a frame opening its fields for editing leaves it shut.
    void theValueFieldTakesNoTypedText()
    {
        Form f;
        QVERIFY(openForm(f, 1));
        const QString before = f.value->getValue().toString();
        QCOMPARE(before, stored(1, QStringLiteral("us_value_size")));
        auto *line = qobject_cast<QLineEdit *>(f.value->focusWidget());
        QVERIFY(line);
        line->setFocus();
        QTest::keyClicks(line, QStringLiteral("0x99999"));
        QCOMPARE(f.value->getValue().toString(), before);
        QVERIFY(line->isReadOnly());
        // A field frame opens its editor for editing only when the field is
        // editable (as the form's frames do when the record becomes
        // editable).
        if (f.value->getEditable())
            f.value->setReadOnly(false);
        QVERIFY(line->isReadOnly());
        // The row still writes it, and the save stores what the row gave.
        retype(input(f.view, QStringLiteral("l")), QStringLiteral("1300"));
        const QString calculated = QStringLiteral("1300x") + before.section(QLatin1Char('x'), 1, 1);
        QCOMPARE(f.value->getValue().toString(), calculated);
        auto *save = qobject_cast<TestPushButton *>(f.form->findObjectInChildObjects(QStringLiteral("saveButton")));
        QTest::mouseClick(save->button(), Qt::LeftButton);
        QCOMPARE(stored(1, QStringLiteral("us_value_size")), calculated);
    }

    // "Длина [l:1:5000] × ширина [w:1:5000] мм": a number outside the
    // bounds, or none, marks its input and leaves the value, the view and
    // the stored record as they were; leaving the input puts back its last
    // number within the bounds (not a "0" outside them); letters never get
    // in.
    void inputsKeepToTheirBounds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("keys");
        QTest::addColumn<QString>("shown");
        // A value put into the input as it is (a stored value, a script).
        QTest::newRow("above the maximum") << "99999" << false << "99999";
        QTest::newRow("below the minimum") << "0" << true << "0";
        QTest::newRow("nothing") << "" << true << "";
        // The letter is refused, the digits after a leading zero get in.
        QTest::newRow("a hexadecimal number") << "0x99999" << true << "99999";
    }

    void inputsKeepToTheirBounds()
    {
        QFETCH(QString, typed);
        QFETCH(bool, keys);
        QFETCH(QString, shown);
        Form f;
        QVERIFY(openForm(f, 1));
        const QString storedValue = stored(1, QStringLiteral("us_value_size"));
        const QString storedView = stored(1, QStringLiteral("us_view_size"));
        const QString value = f.value->getValue().toString();
        const QString view = f.view->getField().currentValue.toString();
        QCOMPARE(value, storedValue);
        AdvancedLineEdit *width = input(f.view, QStringLiteral("w"));
        QVERIFY(width);
        const QString before = width->text();
        if (keys) {
            retype(width, typed);
        } else {
            width->setText(typed);
            emit width->textEdited(typed);
        }
        QCOMPARE(width->text(), shown);
        QCOMPARE(width->property("isValid").toBool(), false);
        QCOMPARE(width->toolTip(), QStringLiteral("Введите число от 1 до 5000"));
        // The value holds the last width within the bounds: the one before
        // when the input got its text at once, else the last one typed.
        const auto widthOf = [](const QString &text) { return text.section(QLatin1Char('x'), 1, 1).toInt(); };
        const QString held = f.value->getValue().toString();
        QVERIFY2(widthOf(held) >= 1 && widthOf(held) <= 5000, qPrintable(held));
        if (!keys) {
            QCOMPARE(held, value);
            QCOMPARE(f.view->getField().currentValue.toString(), view);
        }
        auto *save = qobject_cast<TestPushButton *>(f.form->findObjectInChildObjects(QStringLiteral("saveButton")));
        QTest::mouseClick(save->button(), Qt::LeftButton);
        QCOMPARE(stored(1, QStringLiteral("us_value_size")), held);
        if (!keys)
            QCOMPARE(stored(1, QStringLiteral("us_view_size")), storedView);
        // Leaving the input puts back its last number within the bounds.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(width, &out);
        QCOMPARE(width->property("isValid").toBool(), true);
        QCOMPARE(width->text().toInt(), widthOf(held));
        if (!keys)
            QCOMPARE(width->text(), before);
        QCOMPARE(f.value->getValue().toString(), held);
        // A number within the bounds is taken at once.
        retype(width, QStringLiteral("5000"));
        QCOMPARE(width->property("isValid").toBool(), true);
        QCOMPARE(f.value->getValue().toString(), value.section(QLatin1Char('x'), 0, 0) + QStringLiteral("x5000"));
    }

    // A changed setting rebuilds the row from the other setting's script.
    void anotherSettingRebuildsTheRow()
    {
        Form f;
        QVERIFY(openForm(f, 2));
        QCOMPARE(partTexts(f.view), (QStringList{"label:Длина ", "input:n=600", "label: мм"}));
        FieldEdit *setting = editorOf(f.form, "setting");
        QVERIFY(setting);
        setting->setValue(QVariant::fromValue<quint64>(1));
        setting->setChanged(true);
        // The stored value has one part: the second input starts empty (0).
        QCOMPARE(partTexts(f.view), (QStringList{"label:Длина ", "input:l=600", "label: × ширина ", "input:w=0",
                                                 "label: мм"}));
    }

    // An input left outside its bounds holds the calculation back only as
    // long as its row stands: the row of another setting ("complex" here)
    // shows and stores its own view again.
    void aRowReplacedFreesTheCalculationOfItsBounds()
    {
        Form f;
        QVERIFY(openForm(f, 1));
        retype(input(f.view, QStringLiteral("w")), QStringLiteral("0"));
        QCOMPARE(input(f.view, QStringLiteral("w"))->property("isValid").toBool(), false);
        FieldEdit *setting = editorOf(f.form, "setting");
        QVERIFY(setting);
        setting->setValue(QVariant::fromValue<quint64>(101));
        setting->setChanged(true);
        QCOMPARE(f.view->getPlaceholderType(), QStringLiteral("complex"));
        emit f.view->getTypeSelectWidget()->itemSelected(QStringLiteral("length"));
        auto *nested = qobject_cast<UniversalStorageViewFieldEdit *>(f.view->getChildFieldEdit());
        QVERIFY(nested);
        retype(input(nested, QStringLiteral("n")), QStringLiteral("700"));
        QCOMPARE(f.value->getValue().toString(), QStringLiteral("length#700"));
        QCOMPARE(f.view->getViewLabel()->text(), QStringLiteral("составное length#700"));
        auto *save = qobject_cast<TestPushButton *>(f.form->findObjectInChildObjects(QStringLiteral("saveButton")));
        QTest::mouseClick(save->button(), Qt::LeftButton);
        QCOMPARE(stored(1, QStringLiteral("us_view_size")), QStringLiteral("составное length#700"));
    }

    void typedInputFeedsTheCalculation()
    {
        Form f;
        QVERIFY(openForm(f, 104));
        QCOMPARE(partTexts(f.view), QStringList{"label:Штук: "});
        QCOMPARE(f.view->getPartFieldEdits().size(), 1);
        FieldEdit *count = f.view->getPartFieldEdits().first();
        QCOMPARE(count->getValue().toString(), QStringLiteral("3"));
        count->setValue(7);
        count->setChanged(true);
        QCOMPARE(f.value->getValue().toString(), QStringLiteral("q=7"));
        QCOMPARE(f.view->getViewLabel()->text(), QStringLiteral("7 шт."));
    }

    void complexOffersSettingsAndSwapsTheNestedEditor()
    {
        Form f;
        QVERIFY(openForm(f, 101));
        QCOMPARE(f.view->getPlaceholderType(), QStringLiteral("complex"));
        QVERIFY(f.view->getTypeSelectButton());
        QCOMPARE(f.view->getTypeSelectWidget()->getItems(),
                 (QMap<QString, QString>{{"tabletop", "Габариты"}, {"length", "Длина"}}));
        QCOMPARE(f.view->getSelectedFieldType(), QStringLiteral("length"));
        QPointer<UniversalStorageViewFieldEdit> nested =
            qobject_cast<UniversalStorageViewFieldEdit *>(f.view->getChildFieldEdit());
        QVERIFY2(nested, "a complex value is edited by a nested universal storage view");
        QCOMPARE(partTexts(nested), (QStringList{"label:Длина ", "input:n=600", "label: мм"}));
        zvformtest::savePng(f.form->getWidget(), QStringLiteral("universalview-complex"));

        emit f.view->getTypeSelectWidget()->itemSelected(QStringLiteral("tabletop"));
        auto *swapped = qobject_cast<UniversalStorageViewFieldEdit *>(f.view->getChildFieldEdit());
        QVERIFY(swapped);
        QVERIFY2(!nested, "the nested editor of the other setting is gone");
        // The chosen type starts without a value.
        QCOMPARE(partTexts(swapped), (QStringList{"label:Длина ", "input:l=0", "label: × ширина ", "input:w=0",
                                                  "label: мм"}));
        retype(input(swapped, QStringLiteral("l")), QStringLiteral("4"));
        retype(input(swapped, QStringLiteral("w")), QStringLiteral("5"));
        QCOMPARE(f.value->getValue().toString(), QStringLiteral("tabletop#4x5"));
        QCOMPARE(f.view->getViewLabel()->text(), QStringLiteral("составное tabletop#4x5"));
    }

    void arbitraryOffersTypesAndSwapsTheChildEditor()
    {
        Form f;
        QVERIFY(openForm(f, 102));
        QCOMPARE(f.view->getPlaceholderType(), QStringLiteral("arbitrary"));
        const QMap<QString, QString> types = f.view->getTypeSelectWidget()->getItems();
        QVERIFY2(types.contains(QStringLiteral("СсылкаНаСклады")), qPrintable(types.keys().join(QLatin1Char(' '))));
        for (const QString &key : types.keys())
            QVERIFY2(key.startsWith(QStringLiteral("СсылкаНаС")), qPrintable(key));
        QCOMPARE(f.view->getSelectedFieldType(), QStringLiteral("СсылкаНаСклады"));
        FieldEdit *child = f.view->getChildFieldEdit();
        QVERIFY(child);
        QCOMPARE(child->getValue().toULongLong(), 1ULL);

        const QString other = types.contains(QStringLiteral("СсылкаНаСотрудники")) ? QStringLiteral("СсылкаНаСотрудники")
                                                                                  : types.lastKey();
        QVERIFY(other != QStringLiteral("СсылкаНаСклады"));
        emit f.view->getTypeSelectWidget()->itemSelected(other);
        QVERIFY(f.view->getChildFieldEdit());
        QVERIFY(f.view->getChildFieldEdit() != child);
        QCOMPARE(f.view->getSelectedFieldType(), other);
        // The value is the chosen type and the (emptied) child's value.
        QVERIFY2(f.value->getValue().toString().startsWith(other + QLatin1Char('#')),
                 qPrintable(f.value->getValue().toString()));
    }

    // A "#" in the value after the type key belongs to the value: a text
    // typed with "#" into an "arbitrary" string (and the same nested in a
    // "complex" value) comes back whole and the stored value is not
    // rewritten. Cut at the next "#", the text came back as "a" and the
    // value field at once held "Строка50#a": the rest was lost at the next
    // save.
    void aHashInTheValueStaysInIt_data()
    {
        QTest::addColumn<quint64>("id");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("arbitrary") << quint64(105) << false << "a#b" << QString::fromUtf8("Строка50#a#b");
        QTest::newRow("arbitrary inside complex") << quint64(106) << true << "c#d"
                                                  << QString::fromUtf8("any#Строка50#c#d");
    }
    void aHashInTheValueStaysInIt()
    {
        QFETCH(quint64, id);
        QFETCH(bool, nested);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        Form f;
        QVERIFY(openForm(f, id));
        UniversalStorageViewFieldEdit *holder = f.view;
        if (nested) {
            QCOMPARE(f.view->getSelectedFieldType(), QStringLiteral("any"));
            holder = qobject_cast<UniversalStorageViewFieldEdit *>(f.view->getChildFieldEdit());
            QVERIFY(holder);
        }
        QCOMPARE(holder->getSelectedFieldType(), QString::fromUtf8("Строка50"));
        QVERIFY(holder->getChildFieldEdit());
        QCOMPARE(holder->getChildFieldEdit()->getValue().toString(), text);
        QCOMPARE(f.value->getValue().toString(), stored);
    }

    void throwingScriptIsLoggedAndLeavesAnEmptyView()
    {
        Form f;
        QVERIFY(openForm(f, 103));
        zvfieldeditplugintest::takeLog();
        retype(input(f.view, QStringLiteral("n")), QStringLiteral("9"));
        const QString log = zvfieldeditplugintest::takeLog();
        QVERIFY2(log.contains(QStringLiteral("UniversalStorageViewFieldEdit::Script error in")) &&
                     log.contains(QStringLiteral("calculateView")),
                 qPrintable(log));
        QCOMPARE(f.value->getValue().toString(), QStringLiteral("9"));
        QCOMPARE(f.view->getViewLabel()->text(), QString());
        QCOMPARE(f.view->getField().currentValue.toString(), QString());
    }

    // Without companions on the form the editor logs the missing one and
    // builds nothing; the label keeps the text.
    void missingCompanionIsLogged()
    {
        QWidget host;
        new QVBoxLayout(&host);
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("universal_storage_view"), QStringLiteral("УХ_П_Нет"));
        Form f;
        QVERIFY(openForm(f, 1));
        std::unique_ptr<FieldEdit> edit(zvfieldeditstest::makeEdit(&host, info));
        QVERIFY(edit);
        edit->setRootWidget(f.form);
        zvfieldeditplugintest::takeLog();
        info.currentValue = QStringLiteral("текст");
        edit->setField(info);
        const QString log = zvfieldeditplugintest::takeLog();
        QVERIFY2(log.contains(QStringLiteral("UniversalStorageViewFieldEdit::Can't find field edit for")) &&
                     log.contains(QStringLiteral("Значение")),
                 qPrintable(log));
        auto *view = qobject_cast<UniversalStorageViewFieldEdit *>(edit.get());
        QVERIFY(view->getPartWidgets().isEmpty());
        QCOMPARE(view->getViewLabel()->text(), QStringLiteral("текст"));
    }

    // setField / getField: the bound form keeps the view text, the emulated
    // form a map of value and setting.
    void valuesGoInAndOut_data()
    {
        QTest::addColumn<bool>("emulated");
        QTest::addColumn<QVariant>("in");
        QTest::addColumn<QVariant>("out");
        QTest::addColumn<QString>("view");
        QVariantMap both{{"value", "1x2"}, {"settingId", "1"}};
        QVariantMap onlyValue{{"value", "3x4"}};
        QTest::newRow("bound: view text") << false << QVariant("12 мм") << QVariant("12 мм") << "12 мм";
        QTest::newRow("bound: empty") << false << QVariant(QString()) << QVariant(QString()) << "";
        QTest::newRow("emulated: value and setting") << true << QVariant(both)
                                                     << QVariant(QVariantMap{{"value", "1x2"}, {"settingId", 1}})
                                                     << "";
        QTest::newRow("emulated: without settingId keeps the setting")
            << true << QVariant(onlyValue) << QVariant(QVariantMap{{"value", "3x4"}, {"settingId", 2}}) << "";
    }

    void valuesGoInAndOut()
    {
        QFETCH(bool, emulated);
        QFETCH(QVariant, in);
        QFETCH(QVariant, out);
        QFETCH(QString, view);
        Form f;
        QVERIFY(openForm(f, 1));
        QWidget host;
        new QVBoxLayout(&host);
        QVariantMap properties;
        if (emulated) {
            properties.insert(QStringLiteral("usstma"), QStringLiteral("НастройкиИзмерений"));
            properties.insert(QStringLiteral("ussil"), QStringLiteral("1,,2"));
            properties.insert(QStringLiteral("neusvfe"), true);
        }
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("universal_storage_view"), QStringLiteral("УХ_П_Размер"),
                                                 properties);
        std::unique_ptr<FieldEdit> edit(zvfieldeditstest::makeEdit(&host, info));
        auto *us = qobject_cast<UniversalStorageViewFieldEdit *>(edit.get());
        QVERIFY(us);
        QCOMPARE(bool(us->getSettingFieldEdit()), emulated);
        QCOMPARE(bool(us->getValueFieldEdit()), emulated);
        if (emulated) {
            // Two ids (the empty entry skipped): the setting editor stays
            // visible and offers both; it starts on the second.
            QCOMPARE(us->getSettingFieldEdit()->getFieldInfo().properties.value(QStringLiteral("scq")).toString(),
                     QStringLiteral("%1.Код IN (1,2)")
                         .arg(us->getSettingFieldEdit()->getFieldInfo().tableMetaAlias));
            us->getSettingFieldEdit()->setValue(QVariant::fromValue<quint64>(2));
        }
        us->setRootWidget(f.form);
        info.currentValue = in;
        us->setField(info);
        FieldInfo back = us->getField();
        if (emulated) {
            QVariantMap map = back.currentValue.toMap();
            map.insert(QStringLiteral("settingId"), map.value(QStringLiteral("settingId")).toULongLong());
            QVariantMap expected = out.toMap();
            expected.insert(QStringLiteral("settingId"), expected.value(QStringLiteral("settingId")).toULongLong());
            QCOMPARE(map, expected);
        } else {
            QCOMPARE(back.currentValue, out);
        }
        QCOMPARE(back.currentView, view);
    }
};

QTEST_MAIN(UniversalViewTest)
#include "tst_db_universalviewfieldedit.moc"
