/*
 * Runs one GuiHelper against real Qt widgets and checks what it leaves on them. A test builds its
 * own widgets, hands them to an init call, changes them by setters, key or mouse events, then
 * reads the outcome through the helper's getters or the dynamic properties set on the edit. The
 * helper is shared by all tests and keeps records of the widgets given to it, so tests that
 * register widgets mostly end with the matching free call. Data functions feed rows to the test
 * that bears their name without the suffix, and each row runs with fresh widgets.
 */
#include "advancedlineedit.h"
#include "advancedplaintextedit.h"
#include "calendarwidget.h"
#include "changeschecker.h"
#include "guihelper.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "validators.h"
#include "zoneswap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QWheelEvent>
#include <QScopeGuard>
#include <QtTest>

#include <ctime>


// The field widgets the GUI helper builds: line edits with their buttons
// and numeric parts, date-time widgets, combo boxes and check-box links.
class TestGuiHelperFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lineEditButtons_data();
    void lineEditButtons();
    void lineEditWithOnlyAddButtonBuildsNothing();
    void sharedSelectButtonJoinsTheFirstRecord();
    void disablingHidesOnlyTheChoiceButtons();
    void selectedIdLivesInTheNamedProperty();
    void obsoleteSelectionMarksTheFieldChanged();
    void numericEdits();
    void integerEditsKeepNumbersPastInt_data();
    void integerEditsKeepNumbersPastInt();
    void integerEditsShowEveryFormOfAValue_data();
    void integerEditsShowEveryFormOfAValue();
    void wordCaseKey();
    void resizeEventsOfRegisteredEditsAreConsumed();
    void dateWidgetChecksAndRepairs();
    void dateWidgetOptions();
    void dateWidgetButtons();
    void dateWidgetFieldValues();
    void calendarPopupIsReused();
    void aDateWhoseMidnightIsSkipped_data();
    void aDateWhoseMidnightIsSkipped();
    void comboBoxItemsAndPlaceholder();
    void comboBoxWheelDoesNotChangeTheChoice();
    void checkBoxLinksAndStates();
    void spinBoxesAndPlainText();

private:
    // Set in initTestCase, which QtTest runs before the first test, and the same object as
    // guiHelper. It outlives the stack widgets of the tests, so a record not freed would still be
    // there when the next test runs.
    GuiHelper *helper = nullptr;
};

void TestGuiHelperFields::initTestCase()
{
    new SystemUtils();
    // Decimal texts are read through the number-formatting script.
    createScriptHelper();
    scriptHelper->init();
    // One object serves both names: registrations made through helper in a test are the ones found
    // by code that goes through guiHelper.
    helper = new GuiHelper();
    guiHelper = helper;
}

// Both rows ask for the same five buttons and differ only in editable. A read-only edit loses the
// three that change the choice and keeps adding and opening. The order of the tips counts, because
// the test compares whole lists.
void TestGuiHelperFields::lineEditButtons_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QStringList>("tips");

    QTest::newRow("editable") << true
                              << QStringList{"Выбрать из списка", "Выбрать", "Добавить", "Открыть", "Очистить"};
    QTest::newRow("read-only") << false << QStringList{"Добавить", "Открыть"};
}

void TestGuiHelperFields::lineEditButtons()
{
    QFETCH(bool, editable);
    QFETCH(QStringList, tips);

    QWidget form;
    auto *edit = new AdvancedLineEdit(&form);
    // The edit is moved from the form into the returned container, which takes its place under the
    // form. The caller has to lay out the container and not the edit.
    QWidget *container = helper->initLineEdit(edit, editable, QStringLiteral("dict"), QStringLiteral("id"), true, true,
                                              true, true, true, QStringLiteral("a = 1"));
    QVERIFY(container);
    QCOMPARE(container->objectName(), QStringLiteral("fieldEditContainer"));
    QCOMPARE(container->parentWidget(), &form);
    QCOMPARE(edit->parentWidget(), container);
    QStringList shown;
    for (QToolButton *b : container->findChildren<QToolButton *>())
        shown << b->toolTip();
    QCOMPARE(shown, tips);
    QToolButton *add = helper->getAddButton(edit);
    // The form is never shown, so QWidget::isVisible would be false for every button. The checks
    // therefore use isHidden, the button's own flag, and the dynamic property "isVisible" that the
    // helper keeps beside it. The add button exists here but starts hidden.
    QVERIFY(add && add->isHidden() && !add->property("isVisible").toBool());
    QCOMPARE(helper->getViewButton(edit)->property("isVisible").toBool(), true);
    QCOMPARE(helper->getLineEdit(helper->getViewButton(edit)), edit);
    // Until something is selected the id property holds the text "NULL" and not an invalid
    // variant, so a test for "no id" by validity alone would miss it.
    QCOMPARE(edit->property("id").toString(), QStringLiteral("NULL"));
    QCOMPARE(edit->property("originalAdditionalSelection").toString(), QStringLiteral("a = 1"));
    QCOMPARE(edit->property("editType").toString(), QStringLiteral("lineEdit"));

    // Freeing has two stages. The record goes at once, so getViewButton returns null straight
    // after the call, while the container dies only when deferred deletions are delivered. No
    // event loop runs inside the test, so they are sent by hand before the guarded pointer is
    // checked.
    QPointer<QWidget> guard(container);
    helper->freeLineEdit(edit);
    QVERIFY(!helper->getViewButton(edit));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);
}

// A request for the add button alone gives a null result, no button and no change of parent, yet
// the purpose is still written to the edit. Callers must be ready for a null container and keep
// using the edit itself; resizeLineEdit likewise reports false for it.
void TestGuiHelperFields::lineEditWithOnlyAddButtonBuildsNothing()
{
    QWidget form;
    auto *edit = new AdvancedLineEdit(&form);
    QVERIFY(!helper->initLineEdit(edit, true, QStringLiteral("p"), QStringLiteral("f"), false, false, true, false,
                                  false));
    QCOMPARE(edit->property("purpose").toString(), QStringLiteral("p"));
    QCOMPARE(edit->parentWidget(), &form);
    QVERIFY(!helper->getAddButton(edit));
    QVERIFY(!helper->resizeLineEdit(edit));
}

// When a ready select button is passed in, the second edit gets neither a container nor a button
// of its own. The button still resolves to the first edit, so code that goes from button to edit
// never arrives at the second one this way.
void TestGuiHelperFields::sharedSelectButtonJoinsTheFirstRecord()
{
    QWidget form;
    auto *first = new AdvancedLineEdit(&form);
    auto *second = new AdvancedLineEdit(&form);
    helper->initLineEdit(first, true, QStringLiteral("p"), QStringLiteral("f"), false, true, false, false, false);
    QToolButton *select = helper->getEditButton(first);
    QVERIFY(select);
    QVERIFY(!helper->initLineEdit(second, true, QStringLiteral("p"), QStringLiteral("f"), false, true, false, false,
                                  false, QString(), select));
    QCOMPARE(second->parentWidget(), &form);
    QCOMPARE(helper->getLineEdit(select), first);
    QVERIFY(!helper->getEditButton(second));
    helper->freeLineEdit(first);
}

// Disabling hides the three buttons that change the value but leaves the view button, so a locked
// record can still be opened. The add button was hidden from the start and stays so. Enabling
// brings the select button back, which shows that disabling hides buttons and does not remove
// them.
void TestGuiHelperFields::disablingHidesOnlyTheChoiceButtons()
{
    QWidget form;
    auto *edit = new AdvancedLineEdit(&form);
    helper->initLineEdit(edit, true, QStringLiteral("p"), QStringLiteral("f"), true, true, true, true, true);
    helper->setEnableLineEdit(edit, false);
    for (QToolButton *b : {helper->getShowListButton(edit), helper->getEditButton(edit), helper->getClearButton(edit)})
        QVERIFY(b->isHidden() && !b->property("isVisible").toBool());
    QVERIFY(!helper->getViewButton(edit)->isHidden());
    QVERIFY(helper->getAddButton(edit)->isHidden());
    helper->setEnableLineEdit(edit, true);
    QVERIFY(!helper->getEditButton(edit)->isHidden());
    helper->freeLineEdit(edit);
}

// The id is stored under whatever property name was given at init, here "record_id", and the
// visible text is kept apart from it. Writing 42 with a caption must give 42 both from the raw
// property and from the helper's getter.
void TestGuiHelperFields::selectedIdLivesInTheNamedProperty()
{
    AdvancedLineEdit edit;
    helper->initLineEdit(&edit, true, QStringLiteral("p"), QStringLiteral("record_id"), false, false, false, false,
                         false);
    helper->setSelectedToLineEdit(&edit, 42, QStringLiteral("Сорок два"));
    QCOMPARE(edit.property("record_id").toULongLong(), 42ull);
    QCOMPARE(helper->getSelectedFromLineEdit(&edit).toULongLong(), 42ull);
    QCOMPARE(edit.text(), QStringLiteral("Сорок два"));

    // "@tableView@" is looked up on reading only; writing takes it literally.
    AdvancedLineEdit viewEdit;
    helper->initLineEdit(&viewEdit, true, QStringLiteral("unknown_purpose"), QStringLiteral("@tableView@"), false,
                         false, false, false, false);
    helper->setSelectedToLineEdit(&viewEdit, 5, QString());
    QCOMPARE(viewEdit.property("@tableView@").toULongLong(), 5ull);
    // The 5 written a moment ago sits in the property literally called "@tableView@", but reading
    // first turns that name into another one by way of the purpose. The purpose here is unknown,
    // so the answer is an invalid variant and not 5.
    QVERIFY(!helper->getSelectedFromLineEdit(&viewEdit).isValid());
    QVERIFY(!helper->getSelectedFromLineEdit(nullptr).isValid());

    // The view button needs both a non-zero id and a text other than the no-rights marker: 7 with
    // "x" passes, 0 with "x" fails, and 7 with the marker fails. The marker is a key that
    // getConvertedText turns into the words shown to the user.
    QVERIFY(helper->isShowViewButton(QVariant(7), QStringLiteral("x")));
    QVERIFY(!helper->isShowViewButton(QVariant(0), QStringLiteral("x")));
    QVERIFY(!helper->isShowViewButton(QVariant(7), QStringLiteral("NoRightsFieldView")));
    QCOMPARE(helper->getConvertedText(QStringLiteral("NoRightsFieldView")), QStringLiteral("Нет доступа"));
}

void TestGuiHelperFields::obsoleteSelectionMarksTheFieldChanged()
{
    AdvancedLineEdit edit;
    helper->initLineEdit(&edit, true, QStringLiteral("p"), QStringLiteral("id"), false, false, false, false, false);
    ChangesChecker checker;
    // The edit finds its checker through this property. The pointer is stored explicitly as
    // QObject *, since a variant made from the derived pointer type would be of another metatype.
    edit.setProperty("fieldChecker", QVariant::fromValue<QObject *>(&checker));
    QObject listener;
    // The obsolete dialog only warns; answer the warning through a template listener.
    connect(helper, &GuiHelper::showErrorMessageInTemplate, &listener, [] {});
    helper->connectHelpersSignals(QVariantMap());

    helper->setSelectedToLineEdit(&edit, 9, QStringLiteral("девять"));
    helper->selectFromPurposeToLineEdit(&edit);
    // The id stays 9 while the caption is emptied, and the checker counts that as a change. So an
    // edit with an id and no text is a valid state after this call, and emptiness must not be
    // judged by the text alone.
    QCOMPARE(edit.property("id").toULongLong(), 9ull);
    QCOMPARE(edit.text(), QString());
    QVERIFY(checker.haveChanged());

    // A field without an id keeps everything.
    AdvancedLineEdit empty;
    helper->initLineEdit(&empty, true, QStringLiteral("p"), QStringLiteral("id"), false, false, false, false, false);
    empty.setText(QStringLiteral("текст"));
    helper->selectFromPurposeToLineEdit(&empty);
    QCOMPARE(empty.text(), QStringLiteral("текст"));
    // The helper is shared, so connections made for this test are removed before the next one
    // runs. The null arguments match any signal and any slot: the first call drops every
    // connection from systemUtils to the helper, whichever code made it.
    disconnect(systemUtils, nullptr, helper, nullptr);
    disconnect(helper, nullptr, &listener, nullptr);
}

void TestGuiHelperFields::numericEdits()
{
    AdvancedLineEdit integer;
    // An empty format leaves the edit without a validator. The same edit is then set up again with
    // a real format, which shows that a second init call on one edit takes effect.
    helper->initIntegerEdit(&integer, QString());
    QVERIFY(!integer.validator());
    helper->initIntegerEdit(&integer, QStringLiteral("+000"));
    QVERIFY(qobject_cast<IntValidator *>(const_cast<QValidator *>(integer.validator())));
    // The dot is a group separator in an integer edit, so "1.234" is one thousand two hundred and
    // thirty-four. An empty text reads as 0, and an invalid variant is shown as "0", so this pair
    // of calls cannot tell "no value" from zero.
    integer.setText(QStringLiteral("1.234"));
    QCOMPARE(helper->getValueFromIntegerEdit(&integer), QVariant(1234));
    integer.setText(QString());
    QCOMPARE(helper->getValueFromIntegerEdit(&integer), QVariant(0));
    helper->setValueToIntegerEdit(&integer, QVariant());
    QCOMPARE(integer.text(), QStringLiteral("0"));
    helper->freeIntegerEdit(&integer);

    AdvancedLineEdit decimal;
    helper->initFloatEdit(&decimal, QStringLiteral("000.00"));
    QVERIFY(qobject_cast<FloatValidator *>(const_cast<QValidator *>(decimal.validator())));
    // In a decimal edit the comma separates the fraction. The results are compared as text, so the
    // form matters too: "12,50" becomes "12.5" without its trailing zero, and "200" gains no
    // fraction.
    decimal.setText(QStringLiteral("12,50"));
    QCOMPARE(helper->getValueFromFloatEdit(&decimal).toString(), QStringLiteral("12.5"));
    decimal.setText(QStringLiteral("200"));
    QCOMPARE(helper->getValueFromFloatEdit(&decimal).toString(), QStringLiteral("200"));
    helper->freeFloatEdit(&decimal);
}


// A format of more than nine places lets the validator accept numbers past
// the 32-bit range (up to 64 bits); read back as an int they became 0 (or a
// shown value a wrapped number), stored so without a word.
void TestGuiHelperFields::integerEditsKeepNumbersPastInt_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qlonglong>("value");

    // The rows lie on both sides of the int limit: 2147483648 is one more than the largest int,
    // 2147483647, while 1234 is an ordinary small number that must not change. The third row gives
    // its format as a lower and an upper bound instead of a row of places, and its value is the
    // lower bound itself.
    QTest::newRow("twelve places") << "+000000000000" << "123456789012" << Q_INT64_C(123456789012);
    QTest::newRow("2^31") << "+000000000000" << "2147483648" << Q_INT64_C(2147483648);
    QTest::newRow("bounds of a part") << ";-99999999999;99999999999" << "-99999999999" << Q_INT64_C(-99999999999);
    QTest::newRow("grouped") << "+000000000000" << "123.456.789.012" << Q_INT64_C(123456789012);
    QTest::newRow("small stays") << "+000" << "1.234" << Q_INT64_C(1234);
}

void TestGuiHelperFields::integerEditsKeepNumbersPastInt()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(qlonglong, value);

    AdvancedLineEdit edit;
    helper->initIntegerEdit(&edit, format);
    edit.setText(text);
    QCOMPARE(helper->getValueFromIntegerEdit(&edit).toLongLong(), value);
    helper->setValueToIntegerEdit(&edit, QVariant(value));
    QCOMPARE(edit.text(), QString::number(value));
    QCOMPARE(helper->getValueFromIntegerEdit(&edit).toLongLong(), value);
    helper->freeIntegerEdit(&edit);
}

// A value reaches an integer edit in the form its source holds it: an
// unsigned 64-bit number (as the edit itself reads one past 2^63), a double
// (a script's number), a text, exponent form included. Each is shown as the
// number it is; the unsigned one and a large double were shown wrapped to a
// negative number, the exponent text as 0, and read back so.
void TestGuiHelperFields::integerEditsShowEveryFormOfAValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");

    // 9223372036854775808 is 2^63, one more than a signed 64-bit number can hold, so it survives
    // only as unsigned, while the lowest value, with a minus, survives only as signed. Both kinds
    // must work from text as well. The doubles chosen are whole numbers that a double holds
    // exactly, so their expected digits are exact.
    QTest::newRow("unsigned 2^63") << QVariant(Q_UINT64_C(9223372036854775808)) << "9223372036854775808";
    QTest::newRow("unsigned max") << QVariant(Q_UINT64_C(18446744073709551615)) << "18446744073709551615";
    QTest::newRow("unsigned small") << QVariant(Q_UINT64_C(42)) << "42";
    QTest::newRow("double past int") << QVariant(123456789012.0) << "123456789012";
    QTest::newRow("double 2^63") << QVariant(9223372036854775808.0) << "9223372036854775808";
    QTest::newRow("double negative") << QVariant(-99999999999.0) << "-99999999999";
    QTest::newRow("text 2^63") << QVariant(QStringLiteral("9223372036854775808")) << "9223372036854775808";
    QTest::newRow("text negative past int") << QVariant(QStringLiteral("-2147483649")) << "-2147483649";
    QTest::newRow("text exponent") << QVariant(QStringLiteral("1e+10")) << "10000000000";
    QTest::newRow("text lowest") << QVariant(QStringLiteral("-9223372036854775808")) << "-9223372036854775808";
    QTest::newRow("null stays 0") << QVariant() << "0";
    QTest::newRow("not a number stays 0") << QVariant(QStringLiteral("abc")) << "0";
}

void TestGuiHelperFields::integerEditsShowEveryFormOfAValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, shown);

    AdvancedLineEdit edit;
    // The longest row, 18446744073709551615, has twenty digits, hence the wide format.
    helper->initIntegerEdit(&edit, QStringLiteral("+00000000000000000000"));
    helper->setValueToIntegerEdit(&edit, value);
    QCOMPARE(edit.text(), shown);
    // What the edit reads is shown again as the same number.
    const QVariant read = helper->getValueFromIntegerEdit(&edit);
    // Compared as text, so the check looks at the number and not at which integer type the variant
    // carries; both signed and unsigned results are possible among the rows.
    QCOMPARE(read.toString(), shown);
    helper->setValueToIntegerEdit(&edit, read);
    QCOMPARE(edit.text(), shown);
    helper->freeIntegerEdit(&edit);
}

// Shift+F3 steps the word at the cursor through lower case, capitalised and upper case, then round
// again, changing the caller's string in place. Position 8 in "hello world" is inside the second
// word, which starts at 6, so "hello" must stay as it is. A false result means the key was not
// handled, as for F3 without Shift or for another key.
void TestGuiHelperFields::wordCaseKey()
{
    QString text = QStringLiteral("hello world");
    QVERIFY(helper->processKeyPress(Qt::Key_F3, Qt::ShiftModifier, text, 8));
    QCOMPARE(text, QStringLiteral("hello World"));
    QVERIFY(helper->processKeyPress(Qt::Key_F3, Qt::ShiftModifier, text, 8));
    QCOMPARE(text, QStringLiteral("hello WORLD"));
    QVERIFY(helper->processKeyPress(Qt::Key_F3, Qt::ShiftModifier, text, 8));
    QCOMPARE(text, QStringLiteral("hello world"));
    QVERIFY(!helper->processKeyPress(Qt::Key_F3, Qt::NoModifier, text, 8));
    QVERIFY(!helper->processKeyPress(Qt::Key_F4, Qt::ShiftModifier, text, 8));

    // Position 2 has a space on either side, so there is no word to change. The key counts as not
    // handled and the text is left alone.
    QString spaced = QStringLiteral("a   b");
    QVERIFY(!helper->processKeyPress(Qt::Key_F3, Qt::ShiftModifier, spaced, 2));
    QCOMPARE(spaced, QStringLiteral("a   b"));
}

void TestGuiHelperFields::resizeEventsOfRegisteredEditsAreConsumed()
{
    QWidget form;
    auto *registered = new AdvancedLineEdit(&form);
    helper->initLineEdit(registered, true, QStringLiteral("p"), QStringLiteral("f"), false, true, false, false, false);
    // This edit gets its table and field properties from setupOnLineEdit but no button record, and
    // that record decides the outcome below: true from the filter stops the event for the
    // registered edit, false lets it go on for this one.
    AdvancedLineEdit onlySetUp;
    helper->setupOnLineEdit(&onlySetUp, QStringLiteral("t"), QStringLiteral("f"));
    QCOMPARE(onlySetUp.property("GuiHelperTable").toString(), QStringLiteral("t"));

    // The filter is called directly with a hand-made event, so the result does not depend on a
    // layout, a shown window or an installed filter.
    QResizeEvent event(QSize(100, 24), QSize(50, 24));
    QVERIFY(helper->eventFilter(registered, &event));
    QVERIFY(!helper->eventFilter(&onlySetUp, &event));
    helper->freeLineEdit(registered);
}

void TestGuiHelperFields::dateWidgetChecksAndRepairs()
{
    QWidget container;
    // The first two flags choose the date and time parts, the third makes the field editable and
    // the last asks for a clear button. With a date and no time the mask is "00.00.0000" and the
    // edit type "dateEdit".
    AdvancedLineEdit *edit = helper->initDateTimeWidget(&container, true, false, true, false, true);
    QVERIFY(edit);
    QCOMPARE(helper->getDateTimeEdit(&container), edit);
    QCOMPARE(edit->inputMask(), QStringLiteral("00.00.0000"));
    QCOMPARE(edit->property("editType").toString(), QStringLiteral("dateEdit"));

    // This text fits the mask digit by digit, but February has no 31st day. The mask alone cannot
    // reject it, so the outcome of the check is kept in the "isValid" property.
    edit->setText(QStringLiteral("31.02.2023"));
    helper->checkDateTimeWidget(edit, false);
    QCOMPARE(edit->property("isValid").toBool(), false);
    QCOMPARE(edit->text(), QStringLiteral("31.02.2023"));
    // Leaving keeps a text that is no date, marked, for the user to mend.
    helper->checkDateTimeWidget(edit, true);
    QCOMPARE(edit->property("isValid").toBool(), false);
    QCOMPARE(edit->text(), QStringLiteral("31.02.2023"));
    // An empty mask is no value, and no fault.
    edit->clear();
    helper->checkDateTimeWidget(edit, true);
    QCOMPARE(edit->property("isValid").toBool(), true);

    edit->setText(QStringLiteral("01.05.2023"));
    helper->checkDateTimeWidget(edit, false);
    QVERIFY(edit->property("isValid").toBool());

    // Leaving the field checks it through the helper's event filter; the
    // focus-out event itself goes on to the edit.
    edit->setText(QStringLiteral("99.99.2023"));
    QFocusEvent focusOut(QEvent::FocusOut);
    QVERIFY(!helper->eventFilter(edit, &focusOut));
    QCOMPARE(edit->text(), QStringLiteral("99.99.2023"));
    QVERIFY(!edit->property("isValid").toBool());

    // Under a mask a blank field still carries its dots, so an ordinary isEmpty test would not do.
    // Blanks and separators alone count as empty, one digit is enough to make it non-empty, and a
    // null widget counts as empty.
    QVERIFY(helper->checkDateTimeTextIsEmpty(QStringLiteral("  .  .    ")));
    QVERIFY(!helper->checkDateTimeTextIsEmpty(QStringLiteral("1 .  .    ")));
    QVERIFY(helper->checkDateTimeWidgetTextIsEmpty(nullptr));

    // The text "NULL" is taken as no value and blanks the field; it is not shown as a word.
    helper->setTextToDateTimeWidget(&container, QStringLiteral("NULL"));
    QVERIFY(helper->checkDateTimeWidgetTextIsEmpty(&container));
    helper->freeDateTimeWidget(&container);
    QVERIFY(!helper->getDateTimeEdit(&container));
}

void TestGuiHelperFields::dateWidgetOptions()
{
    QWidget container;
    // The JSON options replace the expression, the mask, the format and the type of the value.
    // With type QString the field hands back "2024" as text, both as value and as view, instead of
    // a date.
    AdvancedLineEdit *edit = helper->initDateTimeWidget(
        &container, true, false, true, false, false,
        QStringLiteral("{\"validator\":\"[0-9]{4}\",\"mask\":\"0000\",\"format\":\"yyyy\",\"type\":\"QString\"}"));
    QCOMPARE(edit->inputMask(), QStringLiteral("0000"));
    edit->setText(QStringLiteral("0000"));
    // Accepted by the expression although no valid year parses from it.
    helper->checkDateTimeWidget(edit, false);
    QVERIFY(edit->property("isValid").toBool());
    edit->setText(QStringLiteral("2024"));
    FieldInfo field;
    helper->getFieldInfoFromDateTimeWidget(&container, field);
    QCOMPARE(field.currentValue, QVariant(QStringLiteral("2024")));
    QCOMPARE(field.currentView, QStringLiteral("2024"));
    helper->freeDateTimeWidget(&container);
}

void TestGuiHelperFields::dateWidgetButtons()
{
    // A clear button is asked for here, but the field is not editable, and that wins: neither
    // button is made and the edit is read-only. After the free call no child is left under the
    // container, without any deferred deletion being delivered first.
    QWidget readOnly;
    helper->initDateTimeWidget(&readOnly, true, true, false, false, true);
    QVERIFY(!helper->getEditButton(&readOnly));
    QVERIFY(!helper->getClearButton(&readOnly));
    QVERIFY(helper->getDateTimeEdit(&readOnly)->isReadOnly());
    helper->freeDateTimeWidget(&readOnly);
    QVERIFY(readOnly.findChildren<QWidget *>().isEmpty());

    QWidget noClear;
    helper->initDateTimeWidget(&noClear, true, true, true, false, false);
    QVERIFY(helper->getEditButton(&noClear));
    QVERIFY(!helper->getClearButton(&noClear));
    helper->freeDateTimeWidget(&noClear);

    QWidget withClear;
    AdvancedLineEdit *edit = helper->initDateTimeWidget(&withClear, true, false, true, false, true);
    edit->setText(QStringLiteral("01.05.2023"));
    helper->getClearButton(&withClear)->click();
    QVERIFY(helper->checkDateTimeWidgetTextIsEmpty(&withClear));
    // Locking an existing widget hides its buttons without removing them: the getters still return
    // them afterwards. This differs from a widget built read-only, where the getters return null.
    helper->setDateTimeWidgetProperties(&withClear, true, true, true);
    QVERIFY(helper->getClearButton(&withClear)->isHidden());
    QVERIFY(helper->getEditButton(&withClear)->isHidden());
    QVERIFY(edit->isReadOnly());
    helper->freeDateTimeWidget(&withClear);
}

void TestGuiHelperFields::dateWidgetFieldValues()
{
    QWidget dateTime;
    helper->initDateTimeWidget(&dateTime, true, true, true, false, true);
    // The field is filled from three kinds of source in turn: an ISO text, a FieldInfo holding
    // only a view, and a FieldInfo holding only a value. The ISO text is reshaped to the field's
    // own format, and reading gives back a typed value, QDateTime here and QDate for the date-only
    // field.
    helper->setTextToDateTimeWidget(&dateTime, QStringLiteral("2023-05-01T10:20:30"));
    QCOMPARE(helper->getDateTimeEdit(&dateTime)->text(), QStringLiteral("01.05.2023 10:20:30"));
    FieldInfo field;
    helper->getFieldInfoFromDateTimeWidget(&dateTime, field);
    QCOMPARE(field.currentValue.type(), QVariant::DateTime);
    QCOMPARE(field.currentValue.toDateTime(), QDateTime(QDate(2023, 5, 1), QTime(10, 20, 30)));
    QCOMPARE(field.currentView, QStringLiteral("01.05.2023 10:20:30"));
    helper->freeDateTimeWidget(&dateTime);

    QWidget date;
    helper->initDateTimeWidget(&date, true, false, true, false, true);
    FieldInfo fromView;
    fromView.currentView = QStringLiteral("01.05.2023");
    helper->setFieldInfoToDateTimeWidget(&date, fromView);
    QCOMPARE(helper->getDateTimeEdit(&date)->text(), QStringLiteral("01.05.2023"));
    FieldInfo back;
    helper->getFieldInfoFromDateTimeWidget(&date, back);
    QCOMPARE(back.currentValue, QVariant(QDate(2023, 5, 1)));

    QWidget time;
    helper->initDateTimeWidget(&time, false, true, true, false, true);
    FieldInfo timeField;
    timeField.currentValue = QTime(7, 8, 9);
    helper->setFieldInfoToDateTimeWidget(&time, timeField);
    QCOMPARE(helper->getDateTimeEdit(&time)->text(), QStringLiteral("07:08:09"));
    helper->freeDateTimeWidget(&date);
    helper->freeDateTimeWidget(&time);
}

void TestGuiHelperFields::calendarPopupIsReused()
{
    QWidget container;
    container.resize(200, 24);
    AdvancedLineEdit *edit = helper->initDateTimeWidget(&container, true, false, true, false, false);
    container.show();
    edit->setText(QStringLiteral("15.03.2024"));
    // The checker is attached after the starting text is set, so that the one change expected
    // below comes from picking a date.
    ChangesChecker checker;
    checker.addDateTimeEdit(edit, QStringLiteral("t"), QStringLiteral("f"));
    QSignalSpy changes(&checker, SIGNAL(changed(bool)));

    helper->getEditButton(&container)->click();
    CalendarWidget *calendar = helper->getCalendar(&container);
    QVERIFY(calendar && calendar->isVisible());
    QCOMPARE(calendar->getCurrentDate(), QDate(2024, 3, 15));
    calendar->setCurrentDate(QDate(2024, 4, 20));
    calendar->accept();
    QCOMPARE(edit->text(), QStringLiteral("20.04.2024"));
    QVERIFY(!calendar->isVisible());
    // Waits for the count while events are processed, since the signal need not have arrived by
    // the time accept returns.
    QTRY_COMPARE(changes.count(), 1);

    // The second click must bring up the same object, opened on the date the edit now holds.
    // Accepting only hides the calendar, so a pointer taken earlier stays good until the widget is
    // freed.
    helper->getEditButton(&container)->click();
    QCOMPARE(helper->getCalendar(&container), calendar);
    QCOMPARE(calendar->getCurrentDate(), QDate(2024, 4, 20));
    calendar->hide();
    helper->freeDateTimeWidget(&container);
}

// A date-only field in a zone whose clock skips that day's midnight: the
// date is read as a date, typed, set from its ISO text and picked from the
// calendar alike (read as the local 00:00 of the day, no such time, it was
// refused "нет такой даты" typed and left empty picked).
void TestGuiHelperFields::aDateWhoseMidnightIsSkipped_data()
{
    // In these zones the clock jumps forward at the very start of the given day, so 00:00 does not
    // exist on it. The rows rest on the time zone data installed on the machine that runs them.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("day");
    QTest::newRow("Santiago") << QByteArray("America/Santiago") << QDate(2026, 9, 6);
    QTest::newRow("Cairo") << QByteArray("Africa/Cairo") << QDate(2026, 4, 24);
    QTest::newRow("Havana") << QByteArray("America/Havana") << QDate(2026, 3, 8);
}

void TestGuiHelperFields::aDateWhoseMidnightIsSkipped()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, day);
    // A named object, so it lives to the end of the test. It is declared before the widgets and
    // guards, and C++ destroys locals in reverse order, so the widgets are freed before it goes.
    const ZoneSwap zoneSwap(zone);
    // Checks the premise of the row. If that midnight existed, everything below could pass without
    // meeting the case at all.
    QVERIFY(!QDateTime(day, QTime(0, 0)).isValid());  // the zone skips that midnight
    const QString text = day.toString(QStringLiteral("dd.MM.yyyy"));

    QWidget container;
    container.resize(200, 24);
    AdvancedLineEdit *edit = helper->initDateTimeWidget(&container, true, false, true, false, true);
    // A failed QVERIFY or QCOMPARE returns from the function, which would skip a free call placed
    // at the end. The guard runs on every way out and, being declared after the container, runs
    // before the container is destroyed.
    const auto freeDate = qScopeGuard([this, &container] { helper->freeDateTimeWidget(&container); });
    container.show();
    // Typed.
    edit->setText(text);
    helper->checkDateTimeWidget(edit, true);
    QVERIFY(edit->property("isValid").toBool());
    FieldInfo typed;
    helper->getFieldInfoFromDateTimeWidget(&container, typed);
    QCOMPARE(typed.currentValue, QVariant(day));
    QCOMPARE(typed.currentView, text);
    // Set from the stored ISO text.
    helper->setTextToDateTimeWidget(&container, day.toString(Qt::ISODate));
    QCOMPARE(edit->text(), text);
    // Picked from the calendar, which opens on the date the field holds.
    edit->setText(day.addDays(-1).toString(QStringLiteral("dd.MM.yyyy")));
    helper->getEditButton(&container)->click();
    CalendarWidget *calendar = helper->getCalendar(&container);
    QVERIFY(calendar);
    QCOMPARE(calendar->getCurrentDate(), day.addDays(-1));
    calendar->setCurrentDate(day);
    calendar->accept();
    QCOMPARE(edit->text(), text);
    FieldInfo picked;
    helper->getFieldInfoFromDateTimeWidget(&container, picked);
    QCOMPARE(picked.currentValue, QVariant(day));
    // The calendar opens on it again.
    helper->getEditButton(&container)->click();
    QCOMPARE(calendar->getCurrentDate(), day);
    calendar->hide();

    // A date and time field takes a time of that day that exists and marks
    // one the clock skips.
    QWidget both;
    AdvancedLineEdit *dateTime = helper->initDateTimeWidget(&both, true, true, true, false, true);
    const auto freeDateTime = qScopeGuard([this, &both] { helper->freeDateTimeWidget(&both); });
    // With a time part the gap does matter. For the Santiago row "06.09.2026 12:00:00" is a real
    // moment and valid, while "06.09.2026 00:00:00" names a time that never occurs there and must
    // be marked invalid.
    dateTime->setText(text + QStringLiteral(" 12:00:00"));
    helper->checkDateTimeWidget(dateTime, true);
    QVERIFY(dateTime->property("isValid").toBool());
    FieldInfo noon;
    helper->getFieldInfoFromDateTimeWidget(&both, noon);
    QCOMPARE(noon.currentValue, QVariant(QDateTime(day, QTime(12, 0))));
    dateTime->setText(text + QStringLiteral(" 00:00:00"));
    helper->checkDateTimeWidget(dateTime, true);
    QVERIFY(!dateTime->property("isValid").toBool());
}

void TestGuiHelperFields::comboBoxItemsAndPlaceholder()
{
    QComboBox box;
    box.resize(200, 24);
    // In an entry such as "1#Yes" the part before the sign is the data and the part after it the
    // label; "plain" has no sign and is its own data. Five entries make six items, with Yes at 0,
    // Group at 2, No at 4 and plain at 5, so an item's index is not its place in the list.
    helper->initComboBoxFromList(&box, true,
                                 {QStringLiteral("1#Yes"), QStringLiteral("evl"), QStringLiteral("###Group"),
                                  QStringLiteral("0#No"), QStringLiteral("plain")});
    QCOMPARE(box.count(), 6);
    QCOMPARE(box.itemText(0), QStringLiteral("Yes"));
    QCOMPARE(box.itemText(2), QStringLiteral("Group"));
    // A heading carries no data and is disabled, so the user cannot choose it. The underline and
    // weight set it apart from the ordinary items.
    QVERIFY(!box.itemData(2).isValid());
    auto *model = qobject_cast<QStandardItemModel *>(box.model());
    QVERIFY(!model->item(2)->isEnabled());
    QVERIFY(model->item(2)->font().underline());
    QCOMPARE(model->item(2)->font().weight(), 75);
    QCOMPARE(box.itemData(5).toString(), QStringLiteral("plain"));

    // The placeholder is a separate label, shown exactly while the current index is -1 in the
    // steps below: visible after init, hidden once index 4 is chosen, visible again when the
    // selection is lost.
    QLabel *placeholder = helper->getComboBoxPlaceholder(&box);
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(placeholder->text(), QStringLiteral("Выбрать из списка"));
    QVERIFY(!placeholder->isHidden());
    box.setCurrentIndex(4);
    QCOMPARE(helper->getSelectedDataFromComboBox(&box), QVariant(QStringLiteral("0")));
    QVERIFY(placeholder->isHidden());
    helper->setSelectedToComboBox(&box, QStringLiteral("1"));
    QCOMPARE(box.currentText(), QStringLiteral("Yes"));
    // No item has "YES" as its data, and the label "Yes", which differs only in case, does not
    // count as a match. An unknown value therefore clears the selection instead of keeping the old
    // one, and reading it gives an invalid variant.
    helper->setSelectedDataToComboBox(&box, QStringLiteral("YES"));
    QCOMPARE(box.currentIndex(), -1);
    QVERIFY(!placeholder->isHidden());
    QVERIFY(!helper->getSelectedDataFromComboBox(&box).isValid());

    // The event claims 300 by 30, but it is passed straight to the filter and the box itself is
    // never resized. The label must follow the real size of the box, set in from the left by 5,
    // and not the numbers in the event.
    QResizeEvent resize(QSize(300, 30), box.size());
    QVERIFY(helper->eventFilter(&box, &resize));
    QCOMPARE(placeholder->geometry(), QRect(5, 0, box.width(), box.height()));

    // The record goes at once, so resizing reports false, while the label is removed only when
    // deferred deletions are delivered, as with the container of a line edit.
    helper->freeComboBox(&box);
    QVERIFY(!helper->resizeComboBox(&box));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!box.findChild<QLabel *>());
}

void TestGuiHelperFields::comboBoxWheelDoesNotChangeTheChoice()
{
    QComboBox box;
    helper->initComboBoxFromList(&box, true, {QStringLiteral("a"), QStringLiteral("b")});
    box.setCurrentIndex(0);
    // One notch downwards, which would move a plain combo box from index 0 to 1. It goes through
    // sendEvent and not straight to the filter, so this also shows that init hooked the helper
    // into the box's events.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&box, &wheel);
    QCOMPARE(box.currentIndex(), 0);

    // Sorting puts a proxy in front of the items. From then on a cast of box.model() to
    // QStandardItemModel, as in the test above, gives null.
    helper->sortComboBox(&box);
    QVERIFY(qobject_cast<QSortFilterProxyModel *>(box.model()));
    helper->freeComboBox(&box);
}

void TestGuiHelperFields::checkBoxLinksAndStates()
{
    QCheckBox box;
    QWidget first;
    QWidget second;
    // Linking applies the state of the box at once: it starts unchecked, so both widgets are
    // disabled before any toggle. One box can drive several widgets.
    helper->initLinkToCheckBox(&box, &first);
    helper->initLinkToCheckBox(&box, &second);
    QVERIFY(!first.isEnabled() && !second.isEnabled());
    box.setChecked(true);
    QVERIFY(first.isEnabled() && second.isEnabled());
    QCOMPARE(helper->getStateFromCheckBox(&box), 1);
    // Freeing the links leaves the widgets as they are. Unchecking the box afterwards no longer
    // disables them, although the box still reports its own state as 1 or 0.
    helper->freeLinksToCheckBox(&box);
    box.setChecked(false);
    QVERIFY(first.isEnabled() && second.isEnabled());
    QCOMPARE(helper->getStateFromCheckBox(&box), 0);

    // A linked widget that goes before the box (a form's frame rebuilt) is
    // no longer reached when the box toggles; the other link still is.
    auto *gone = new QWidget();
    QWidget kept;
    helper->initLinkToCheckBox(&box, gone);
    helper->initLinkToCheckBox(&box, &kept);
    delete gone;
    box.setChecked(true);
    QVERIFY(kept.isEnabled());
    box.setChecked(false);
    QVERIFY(!kept.isEnabled());
    helper->freeLinksToCheckBox(&box);

    // The state is read as a number, and non-zero means checked: "2" counts as much as "1", while
    // the empty text and "yes" count as unchecked. The order makes the boxes go on, off and on
    // again, so a setter that worked in one direction only would fail.
    const QList<QPair<QString, bool>> states{{"2", true}, {"0", false}, {"", false}, {"yes", false}, {"1", true}};
    QRadioButton radio;
    // A lone exclusive radio button cannot be unchecked at all.
    radio.setAutoExclusive(false);
    for (const auto &state : states) {
        helper->setStateToCheckBox(&box, state.first);
        QCOMPARE(box.isChecked(), state.second);
        helper->setStateToRadioButton(&radio, state.first);
        QCOMPARE(radio.isChecked(), state.second);
    }
}

void TestGuiHelperFields::spinBoxesAndPlainText()
{
    // A null spin box reads as zero instead of being dereferenced.
    QCOMPARE(helper->getValueFromSpinBox(nullptr), 0);
    QCOMPARE(helper->getValueFromDoubleSpinBox(nullptr), 0.0);
    QSpinBox spin;
    spin.setRange(0, 10);
    // The spin box clamps to its range, so 50 is stored as 10 and the value read back can differ
    // from the one written. The double 2.5 fits the default range and two decimals of
    // QDoubleSpinBox, so it comes back exactly.
    helper->setValueToSpinBox(&spin, 50);
    QCOMPARE(helper->getValueFromSpinBox(&spin), 10);
    QDoubleSpinBox doubleSpin;
    helper->setValueToDoubleSpinBox(&doubleSpin, 2.5);
    QCOMPARE(helper->getValueFromDoubleSpinBox(&doubleSpin), 2.5);
    AdvancedPlainTextEdit plain;
    helper->setTextToPlainTextEdit(&plain, QStringLiteral("строка"));
    QCOMPARE(plain.toPlainText(), QStringLiteral("строка"));
}

QTEST_MAIN(TestGuiHelperFields)
#include "tst_guihelperfields.moc"
