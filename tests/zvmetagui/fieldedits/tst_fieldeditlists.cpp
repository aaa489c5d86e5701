// The list editors: entries from "vs" or the edit format, value and text
// pairs, headings, selection by value, free text against the list-only flag,
// the edit format's clear button and placeholder, sorting, and the option
// and query-filter editors that only report their type text on delete.
#include "fieldeditsenv.h"

#include "fieldedits/fieldeditcreator.h"
#include "fieldedits/fieldlistedits.h"

#include "changeschecker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QPointer>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

// Stands for the field frame whose signal the delete buttons feed.
class ActionReceiver : public QObject
{
    Q_OBJECT

signals:
    // Declared with the same QVariant argument as the editors' delete signals, so one of those can
    // be connected straight to this one and the emission counted here.
    void fieldEditAction(QVariant action);
};

// Qt Test runs the private slots in order, and a slot named like another plus "_data" supplies its
// rows, fetched by column name with QFETCH. Most tests share one host widget and delete their
// editor at the end, so that the next one starts on an empty host. The two completion tests build
// a window of their own because they need real focus and a popup.
class FieldEditListsTest : public QObject
{
    Q_OBJECT

private:
    // Parent for the editors built through make() and the picture source for savePng. It lives
    // from initTestCase() to cleanupTestCase().
    QWidget *m_host = nullptr;

    // Builds an editor by its type name and casts it to T. The result is null when the created
    // editor is not a T, so callers check it with QVERIFY before use. Asking for the base
    // FieldEdit lets one test body serve several editor types.
    template<class T>
    T *make(const QString &editType, const QVariantMap &properties, bool necessary = false,
            ChangesChecker *checker = nullptr)
    {
        FieldInfo info = zvfieldeditstest::field(editType, QStringLiteral("Вид"), properties);
        info.necessaryField = necessary;
        return qobject_cast<T *>(zvfieldeditstest::makeEdit(m_host, info, checker));
    }

    // Starts from the editor's own info so that type, properties and flags survive, and replaces
    // only value and view. The view is the raw value as text, "10" and not "Первый", so a test
    // that then reads the entry's caption proves the editor looked it up itself.
    static FieldInfo withValue(FieldEdit *edit, const QVariant &value)
    {
        FieldInfo info = edit->getFieldInfo();
        info.currentValue = value;
        info.currentView = value.toString();
        return info;
    }

    // Returns the row texts in display order. Separator rows come out as empty strings, which a
    // caller has to drop when it compares captions only.
    static QStringList texts(QComboBox *box)
    {
        QStringList out;
        for (int row = 0; row < box->count(); ++row)
            out << box->itemText(row);
        return out;
    }

private slots:
    void initTestCase()
    {
        zvfieldeditstest::initGlobals();
        m_host = zvfieldeditstest::makeHost(QSize(320, 220));
    }

    void cleanupTestCase() { delete m_host; }

    void entriesComeFromTheEditFormatOrTheList_data()
    {
        QTest::addColumn<QString>("editFormat");
        QTest::addColumn<bool>("head");
        QTest::addColumn<QStringList>("entries");
        // Entries are compared as whole "value#text" strings: this step chooses the source of the
        // list and does not split the pairs.
        const QStringList vs{"1#Один", "2#Два"};
        QTest::newRow("no format") << "" << false << vs;
        // "a;;b;c" has four parts, and the empty second one is dropped, leaving three entries.
        QTest::newRow("format with an empty part") << "a;;b;c" << false << QStringList{"a", "b", "c"};
        // Only empty parts remain here, which counts as no entries at all, so the list falls back
        // to "vs".
        QTest::newRow("separators only") << ";;;" << false << vs;
        // With head set, only the text before the bar is split into entries; "1#Выбор#0" holds
        // settings and must not turn up as an entry.
        QTest::newRow("part before the bar") << "x;y|1#Выбор#0" << true << QStringList{"x", "y"};
        QTest::newRow("bar only keeps the list") << "|1#Выбор#0" << true << vs;
    }

    void entriesComeFromTheEditFormatOrTheList()
    {
        QFETCH(QString, editFormat);
        QFETCH(bool, head);
        QFETCH(QStringList, entries);
        QVariantMap properties{{"vs", QStringList{"1#Один", "2#Два"}}};
        // The property is left out for an empty format, so the first row covers a missing "ve" and
        // not an empty one.
        if (!editFormat.isEmpty())
            properties.insert(QStringLiteral("ve"), editFormat);
        QCOMPARE(listEditEntries(zvfieldeditstest::field(QStringLiteral("list"), QStringLiteral("Вид"), properties),
                                 head),
                 entries);
    }

    void plainListSelectsByValueAndKeepsItsOrder()
    {
        // The wanted value "10" stands last, so a selection by position would not pass. "evl" must
        // leave no caption behind: after the empty rows are removed, just the three other texts
        // are expected.
        auto *edit = make<FieldListEdit>(QStringLiteral("list"),
                                         {{"vs", QStringList{"evl", "20#Второй", "###Прочие", "10#Первый"}}});
        QVERIFY(edit);
        QComboBox *box = edit->comboBox();
        edit->setField(withValue(edit, QStringLiteral("10")));
        QCOMPARE(box->currentText(), QStringLiteral("Первый"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("10"));
        QCOMPARE(edit->getView(), QStringLiteral("Первый"));
        // The order of "vs"; the heading between separators, not choosable.
        QStringList shown = texts(box);
        shown.removeAll(QString());
        QCOMPARE(shown, (QStringList{"Второй", "Прочие", "Первый"}));
        const int heading = box->findText(QStringLiteral("Прочие"));
        // The enabled state and the font are kept per item, so the test needs the combo box's
        // standard item model. The null check comes first in the condition below to guard the item
        // access.
        auto *model = qobject_cast<QStandardItemModel *>(box->model());
        QVERIFY(model && !model->item(heading)->isEnabled());
        QVERIFY(model->item(heading)->font().underline());

        // No entry of that value: nothing selected, an invalid value.
        edit->setField(withValue(edit, QStringLiteral("1")));
        // "1" is the beginning of the stored "10", so this also shows that values are matched
        // whole and not by prefix.
        QCOMPARE(box->currentIndex(), -1);
        QVERIFY(!edit->getValue().isValid());

        // New entries keep the chosen value when it is still there.
        edit->setField(withValue(edit, QStringLiteral("20")));
        // Value 20 moves from the first entry to the second and gets a new text. The selection has
        // to follow the value: keeping the old row or the old caption would give the wrong entry.
        edit->setValues({"5#Пятый", "20#Двадцатый"});
        QCOMPARE(edit->getView(), QStringLiteral("Двадцатый"));

        edit->setReadOnly(true);
        QVERIFY(!box->isEnabled());
        edit->setReadOnly(false);
        QVERIFY(box->isEnabled());
        zvfieldeditstest::savePng(m_host, QStringLiteral("fieldedit-list"));
        delete edit;
    }

    void editableListValues_data()
    {
        QTest::addColumn<QString>("editFormat");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("value");
        // The two formats differ only in the last part after the bar: 0 accepts free text, 1
        // accepts list entries only. The part between the # signs, the placeholder, is empty in
        // both.
        const QString free = QStringLiteral("|0##0");
        const QString only = QStringLiteral("|0##1");
        QTest::newRow("entry text gives its value") << free << "Синий" << QVariant(QStringLiteral("b"));
        QTest::newRow("free text is a value") << free << "Зелёный" << QVariant(QStringLiteral("Зелёный"));
        // "синий" does not match the entry "Синий", so it is free text and stays as typed instead
        // of becoming "b".
        QTest::newRow("case matters") << free << "синий" << QVariant(QStringLiteral("синий"));
        QTest::newRow("list only, entry") << only << "Красный" << QVariant(QStringLiteral("r"));
        QTest::newRow("list only, free text") << only << "Зелёный" << QVariant();
        QTest::newRow("list only, a heading") << only << "Цвета" << QVariant();
        // An erased text gives a valid variant holding an empty string, unlike the list-only rows
        // above, which expect an invalid variant.
        QTest::newRow("cleared") << free << "" << QVariant(QString());
    }

    void editableListValues()
    {
        QFETCH(QString, editFormat);
        QFETCH(QString, typed);
        QFETCH(QVariant, value);
        auto *edit = make<FieldEditableListEdit>(
            QStringLiteral("editablelist"),
            {{"vs", QStringList{"r#Красный", "###Цвета", "b#Синий"}}, {"ve", editFormat}});
        QVERIFY(edit);
        edit->setField(withValue(edit, QStringLiteral("r")));
        QCOMPARE(edit->comboBox()->currentText(), QStringLiteral("Красный"));
        // On an editable combo box this sets the edit text and does not itself pick a row. The
        // editor was on "Красный" before, so a value read from the old row would be "r" whatever
        // was typed.
        edit->comboBox()->setCurrentText(typed);
        const FieldInfo field = edit->getField();
        // Validity is compared first, because an invalid variant also converts to an empty string
        // and would look the same as the cleared row.
        QCOMPARE(field.currentValue.isValid(), value.isValid());
        if (value.isValid())
            QCOMPARE(field.currentValue.toString(), value.toString());
        // The view keeps the typed text even where the value is refused: "Зелёный" under the
        // list-only flag gives an invalid value and the view "Зелёный".
        QCOMPARE(field.currentView, typed);
        delete edit;
    }

    // Two entries may show the same text (two people of one name): the
    // entry shown is the value, stored or chosen, not the first entry of
    // that text (the editable list read 1 for a stored 2, and the form
    // stored 1 for the 2 the user chose). A typed text of another entry
    // is that entry's value.
    void entriesOfOneTextKeepTheirOwnValue_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::newRow("editable list") << QStringLiteral("editablelist");
        QTest::newRow("plain list") << QStringLiteral("list");
    }

    void entriesOfOneTextKeepTheirOwnValue()
    {
        QFETCH(QString, editType);
        FieldEdit *edit = make<FieldEdit>(editType, {{"vs", QStringList{"1#Иванов", "2#Иванов", "3#Петров"}}});
        QVERIFY(edit);
        // Both editor types hand out their combo box as the focus widget, so the shared body needs
        // no cast to a concrete editor class.
        auto *box = qobject_cast<QComboBox *>(edit->focusWidget());
        QVERIFY(box);
        edit->setField(withValue(edit, QStringLiteral("2")));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("2"));
        QCOMPARE(edit->getView(), QStringLiteral("Иванов"));
        // Rows are looked up by their stored data, since a search by text would find the same
        // "Иванов" for both values.
        const int first = box->findData(QStringLiteral("1"));
        QVERIFY(first >= 0);
        box->setCurrentIndex(first);
        QCOMPARE(edit->getValue().toString(), QStringLiteral("1"));
        box->setCurrentIndex(box->findData(QStringLiteral("2")));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("2"));
        // Typing is possible only in the editable variant. The row is still on value 2 when
        // "Петров" is entered, so the text has to win over the row to give 3.
        if (box->isEditable()) {
            box->setCurrentText(QStringLiteral("Петров"));
            QCOMPARE(edit->getValue().toString(), QStringLiteral("3"));
        }
        delete edit;
    }

    void editableListSortsAndReadsItsEditFormat()
    {
        // The part before the bar replaces "vs", so "Яблоко" must not appear. The rest is sorted
        // by caption, and the heading "Груши" takes its place in that order like an ordinary
        // entry. The leading 1 after the bar hides the clear button.
        auto *edit = make<FieldEditableListEdit>(
            QStringLiteral("editablelist"),
            {{"vs", QStringList{"x#Яблоко"}}, {"ve", QStringLiteral("Вишня;Абрикос;###Груши|1#Выберите сорт#0")}});
        QVERIFY(edit);
        QCOMPARE(texts(edit->comboBox()), (QStringList{"Абрикос", "Вишня", "Груши"}));
        QVERIFY(edit->clearToolButton()->isHidden());
        QCOMPARE(edit->comboBox()->lineEdit()->placeholderText(), QStringLiteral("Выберите сорт"));
        QVERIFY(!edit->isListOnly());
        // A stored text outside the list stays in the line edit.
        edit->setField(withValue(edit, QStringLiteral("Слива")));
        QCOMPARE(edit->comboBox()->currentText(), QStringLiteral("Слива"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("Слива"));
        delete edit;
    }

    void necessaryEditableListTakesTheFirstEntry()
    {
        // "First" means first after sorting: "vs" starts with value 2, but "Альфа" sorts before
        // "Бета", so an unknown stored value ends up as 1.
        auto *edit = make<FieldEditableListEdit>(QStringLiteral("editablelist"),
                                                 {{"vs", QStringList{"2#Бета", "###Греческие", "1#Альфа"}}}, true);
        QVERIFY(edit);
        // No "ve" is given here, so it is the necessary flag alone that hides the clear button.
        // The same editor without the flag shows it, as clearingAndTypingMarkTheFieldChanged()
        // checks.
        QVERIFY(edit->clearToolButton()->isHidden());
        edit->setField(withValue(edit, QStringLiteral("нет такого")));
        QCOMPARE(edit->comboBox()->currentText(), QStringLiteral("Альфа"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("1"));
        delete edit;

        // A heading that sorts first is passed over: taken, its caption
        // would be saved as the field's value.
        edit = make<FieldEditableListEdit>(QStringLiteral("editablelist"),
                                           {{"vs", QStringList{"2#Бета", "###Азбука", "1#Альфа"}}}, true);
        QVERIFY(edit);
        QCOMPARE(edit->comboBox()->itemText(0), QStringLiteral("Азбука"));
        edit->setField(withValue(edit, QStringLiteral("нет такого")));
        QCOMPARE(edit->comboBox()->currentText(), QStringLiteral("Альфа"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("1"));
        delete edit;
    }

    void clearingAndTypingMarkTheFieldChanged()
    {
        // The editor gets a pointer to this local checker, so the editor is deleted before the
        // test returns and the checker goes out of scope.
        ChangesChecker checker;
        auto *edit = make<FieldEditableListEdit>(QStringLiteral("editablelist"), {{"vs", QStringList{"a", "b"}}},
                                                 false, &checker);
        QVERIFY(edit);
        QVERIFY(!edit->clearToolButton()->isHidden());
        edit->setField(withValue(edit, QStringLiteral("b")));
        // Reset after loading the value, so that the flag checked below can come only from the
        // click on the clear button. It is reset again before the typing for the same reason.
        checker.setHaveChanged(false);
        QTest::mouseClick(edit->clearToolButton(), Qt::LeftButton);
        QCOMPARE(edit->comboBox()->currentText(), QString());
        QVERIFY(checker.haveChanged());
        checker.setHaveChanged(false);
        zvfieldeditstest::typeText(edit->comboBox()->lineEdit(), QStringLiteral("a"));
        QVERIFY(checker.haveChanged());
        QCOMPARE(edit->getValue().toString(), QStringLiteral("a"));
        // This locks the text only; setReadOnly() further down disables the whole combo box.
        edit->setValuesEditable(false);
        QVERIFY(edit->comboBox()->lineEdit()->isReadOnly());
        edit->setReadOnly(true);
        QVERIFY(!edit->comboBox()->isEnabled());
        // The button's container is checked, because isHidden() tells only whether that very
        // widget was hidden and would not show it for a button inside a hidden parent.
        QVERIFY(edit->clearToolButton()->parentWidget()->isHidden());
        zvfieldeditstest::savePng(m_host, QStringLiteral("fieldedit-editablelist"));
        delete edit;
    }

    // Typing offers the entries that begin with the text, nothing is taken
    // from the list by itself, and a click outside the offered list lands
    // where it was aimed: a field below gets the focus and the typed text
    // stays as typed.
    void completionOffersMatchesAndLetsTheClickThrough()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        window.resize(320, 300);
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("editablelist"), QStringLiteral("Вид"),
                                                 {{"vs", QStringList{"0#admin", "1#ivanov", "2#storekeeper"}}});
        FieldEdit *made = FieldEditCreator::createFieldEdit(info, nullptr, &window, false);
        auto *edit = qobject_cast<FieldEditableListEdit *>(made);
        QVERIFY(edit);
        layout->addWidget(edit->widget());
        // Below the list that opens under the editor.
        layout->addSpacing(120);
        auto *below = new QLineEdit(&window);
        layout->addWidget(below);
        layout->addStretch();
        window.show();
        // Keyboard focus, and with it the completion list, works only in an active window, so the
        // window is activated and waited for before any key is sent.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLineEdit *typed = edit->comboBox()->lineEdit();
        typed->setFocus();
        QTRY_VERIFY(typed->hasFocus());
        // Of the three texts only "storekeeper" begins with "s", hence the single row expected in
        // the list.
        QTest::keyClicks(typed, QStringLiteral("s"));
        QCompleter *completer = edit->comboBox()->completer();
        QVERIFY(completer);
        QAbstractItemView *popup = completer->popup();
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->model()->rowCount(), 1);
        QCOMPARE(popup->model()->index(0, 0).data().toString(), QStringLiteral("storekeeper"));
        // The editor still holds the one typed letter: the match is offered in the list but not
        // filled in inline.
        QCOMPARE(typed->text(), QStringLiteral("s"));
        zvfieldeditstest::savePng(&window, QStringLiteral("fieldedit-editablelist-completion"));

        const QPoint aim = below->mapToGlobal(below->rect().center());
        // An open popup receives mouse presses made outside it too. The press is therefore sent to
        // the popup, with the position of the field below converted to the popup's coordinates,
        // which lie outside its area.
        QTest::mousePress(popup, Qt::LeftButton, Qt::NoModifier, popup->mapFromGlobal(aim));
        QTRY_VERIFY(!popup->isVisible());
        QTRY_VERIFY(below->hasFocus());
        QCOMPARE(typed->text(), QStringLiteral("s"));
        // Completes the click on the field itself, since the popup is closed by now. The keys that
        // follow must reach this field and leave the editor's "s" untouched.
        QTest::mouseRelease(below, Qt::LeftButton, Qt::NoModifier, below->rect().center());
        QTest::keyClicks(below, QStringLiteral("pw"));
        QCOMPARE(below->text(), QStringLiteral("pw"));
        QCOMPARE(typed->text(), QStringLiteral("s"));
        delete edit;
    }

    // An editor deleted while its completion list shows (a form closed by
    // the program's end): its filter on the list is not asked about the
    // list's own last events.
    void deletedWithItsCompletionShown()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("editablelist"), QStringLiteral("Вид"),
                                                 {{"vs", QStringList{"0#admin", "1#ivanov", "2#storekeeper"}}});
        auto *edit = qobject_cast<FieldEditableListEdit *>(FieldEditCreator::createFieldEdit(info, nullptr, &window, false));
        QVERIFY(edit);
        layout->addWidget(edit->widget());
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLineEdit *typed = edit->comboBox()->lineEdit();
        typed->setFocus();
        QTest::keyClicks(typed, QStringLiteral("a"));
        // A guarded pointer, because the list is expected to be destroyed along with the editor;
        // it turns null by itself and can still be tested afterwards.
        QPointer<QAbstractItemView> popup = edit->comboBox()->completer()->popup();
        QTRY_VERIFY(popup->isVisible());
        delete edit;
        // Checked directly after the delete, without running the event loop, so the list must be
        // gone at once and not by a deferred deletion.
        QVERIFY(popup.isNull());
        // Sends further mouse events through the window after the editor is gone.
        QTest::mouseClick(&window, Qt::LeftButton);
    }

    // A necessary field is valid only with a value, whatever the editor
    // kind: a list with nothing chosen, an editable list with its text
    // erased and an empty string are alike.
    void validityFollowsTheValueAndTheNecessaryFlag_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<bool>("necessary");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("list, necessary, nothing chosen") << "list" << true << QVariant() << false;
        QTest::newRow("list, necessary, an entry chosen") << "list" << true << QVariant("b") << true;
        QTest::newRow("list, optional, nothing chosen") << "list" << false << QVariant() << true;
        // A plain list selects nothing for an unknown value, even when necessary, so the field is
        // invalid. A necessary editable list would take its first entry instead.
        QTest::newRow("list, necessary, no such entry") << "list" << true << QVariant("z") << false;
        QTest::newRow("editable list, necessary, text erased") << "editablelist" << true << QVariant() << false;
        QTest::newRow("editable list, necessary, an entry") << "editablelist" << true << QVariant("a") << true;
        QTest::newRow("editable list, optional, text erased") << "editablelist" << false << QVariant() << true;
        QTest::newRow("string, necessary, empty") << "string" << true << QVariant() << false;
        QTest::newRow("string, necessary, a text") << "string" << true << QVariant("a") << true;
    }

    void validityFollowsTheValueAndTheNecessaryFlag()
    {
        QFETCH(QString, editType);
        QFETCH(bool, necessary);
        QFETCH(QVariant, value);
        QFETCH(bool, valid);
        auto *edit = make<FieldEdit>(editType, {{"vs", QStringList{"a#A", "b#B"}}}, necessary);
        QVERIFY(edit);
        FieldInfo info = withValue(edit, value);
        info.necessaryField = necessary;
        edit->setField(info);
        if (auto *editable = qobject_cast<FieldEditableListEdit *>(edit)) {
            // A necessary editable list picks its first entry: the user
            // erases the text again.
            if (!value.isValid())
                editable->comboBox()->lineEdit()->clear();
        }
        QCOMPARE(edit->isFieldValid(), valid);
        // The returned FieldInfo has to agree with the editor's own verdict.
        QCOMPARE(edit->getField().isValid(), valid);
        delete edit;
    }

    // The option and query-filter pills are one line high, and their frame
    // carries the read-only and necessary marks from the start.
    void optionPillsAreOneLineHighAndMarkedFromTheStart_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("necessary");
        // The rows pair read-only with necessary and editable with not necessary, so both marks
        // are seen set and unset for either editor type.
        QTest::newRow("option, read-only, necessary") << "option" << false << true;
        QTest::newRow("option, editable") << "option" << true << false;
        QTest::newRow("filter query, read-only, necessary") << "filterQuery" << false << true;
        QTest::newRow("filter query, editable") << "filterQuery" << true << false;
    }

    void optionPillsAreOneLineHighAndMarkedFromTheStart()
    {
        QFETCH(QString, editType);
        QFETCH(bool, editable);
        QFETCH(bool, necessary);
        // Built without make(), which has no parameter for the editable flag. No setField()
        // follows, so the marks read below come from creation alone.
        FieldInfo info = zvfieldeditstest::field(editType, QStringLiteral("Вид"), {});
        info.editable = editable;
        info.necessaryField = necessary;
        // The cast covers both type names, so the filter-query editor has to be a FieldOptionEdit
        // as well.
        auto *edit = qobject_cast<FieldOptionEdit *>(zvfieldeditstest::makeEdit(m_host, info));
        QVERIFY(edit);
        // Equal minimum and maximum fix the height, so a layout cannot stretch or squeeze the
        // pill.
        QCOMPARE(edit->widget()->minimumHeight(), 24);
        QCOMPARE(edit->widget()->maximumHeight(), 24);
        QCOMPARE(edit->widget()->property("isReadOnly").toBool(), !editable);
        QCOMPARE(edit->widget()->property("isNecessary").toBool(), necessary);
        delete edit;
    }

    void deleteButtonsReportTheTypeText_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("signal");
        // The leading 2 is the code that Qt's SIGNAL() macro puts before a signature. QSignalSpy
        // expects it, and it is written out because the name comes from a data row at run time.
        QTest::newRow("option") << "option" << "2optionDeleted(QVariant)";
        QTest::newRow("filter query") << "filterQuery" << "2filterQueryDeleted(QVariant)";
    }

    void deleteButtonsReportTheTypeText()
    {
        QFETCH(QString, editType);
        QFETCH(QString, signal);
        auto *edit = make<FieldOptionEdit>(editType, {});
        QVERIFY(edit);
        // Value, view and type all differ, so the checks can tell them apart: the caption shows
        // the view, the signal carries the type, and getValue() still gives 7.
        FieldInfo info = withValue(edit, 7);
        info.currentView = QStringLiteral("Только активные");
        info.currentType = QStringLiteral("Активность");
        edit->setField(info);
        QCOMPARE(edit->captionLabel()->text(), QStringLiteral("Только активные"));

        // Connected through the frame's "fieldEditAction(QVariant)".
        ActionReceiver receiver;
        // The key is the plain signature, while the mapped text has the signal code in front. The
        // target is itself a signal, so the editor's signal is passed on by the receiver, where
        // the second spy counts it.
        edit->connectSignals(&receiver, {{"fieldEditAction(QVariant)", "2fieldEditAction(QVariant)"}});
        QSignalSpy forwarded(&receiver, SIGNAL(fieldEditAction(QVariant)));
        QSignalSpy spy(edit, signal.toLatin1().constData());
        // Read-only must not disable deletion: the button stays enabled and the click below still
        // reports.
        edit->setReadOnly(true);
        QVERIFY(edit->deleteButton()->isEnabled());
        QTest::mouseClick(edit->deleteButton(), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QVariant>().toString(), QStringLiteral("Активность"));
        QCOMPARE(forwarded.count(), 1);
        // The click only reports; the editor keeps its value, and removing the field is left to
        // whoever receives the signal.
        QCOMPARE(edit->getValue().toInt(), 7);
        QCOMPARE(edit->widgets().size(), 2);
        zvfieldeditstest::savePng(m_host, QStringLiteral("fieldedit-") + editType);
        delete edit;
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include has to follow
// because the Q_OBJECT classes are declared in this .cpp and not in a header.
QTEST_MAIN(FieldEditListsTest)
#include "tst_fieldeditlists.moc"
