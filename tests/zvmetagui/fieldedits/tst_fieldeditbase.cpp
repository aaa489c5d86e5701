// The field-editor base: the script-callable interface by name and index,
// editors without a changes checker, the key filter, the connections to a
// frame, and the dependent-field links (text copies, the lock button, a
// cycle of parents, filter placeholders filled as literals).
#include "fieldeditsenv.h"

#include "fieldedits/fielddicttextedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "fieldedits/fieldnumberedit.h"
#include "fieldedits/fieldtextedit.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Records what an editor tells its frame.
class Receiver : public QObject
{
    Q_OBJECT

public:
    QStringList calls;

public slots:
    void onFocusIn() { calls << QStringLiteral("focusIn"); }
    void onFocusOut() { calls << QStringLiteral("focusOut"); }
    void onReturn() { calls << QStringLiteral("return"); }
};

// An editor that records its key calls in order with its signals.
class KeyEdit : public FieldTextEdit
{
public:
    using FieldTextEdit::FieldTextEdit;
    // keyPressed() uses this pointer without a check, so it must be set before a key reaches the
    // editor.
    QStringList *trace = nullptr;
    void keyPressed(int key, int modifiers) override
    {
        Q_UNUSED(modifiers)
        trace->append(QStringLiteral("key %1").arg(key));
    }
};

// A form root that hands out a fixed list of editors.
class FormRoot : public ObjectWidget
{
public:
    // Filled by the test. The code under test gets its editors through the virtual
    // getFieldEdits(), so no real form has to be built.
    QList<FieldEditPointer> edits;
    QList<FieldEditPointer> getFieldEdits() const override { return edits; }
};

} // namespace

// The tests share one host widget but no editors: each one that needs editors makes its own and
// destroys it before it ends.
class FieldEditBaseTest : public QObject
{
    Q_OBJECT

private:
    QWidget m_host;

private slots:
    void initTestCase() { zvfieldeditstest::initGlobals(); }

    // The indexes count from FieldEdit's own first method, not from QObject's. A default argument
    // gives a method a second entry right after the first, as with setFocus(Qt::FocusReason) at 15
    // and setFocus() at 16. moc lists signals before slots, so a new signal moves every slot and a
    // new slot moves those after it.
    void metaObjectMethodsKeepTheirPlaces_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("signature");
        const QList<QPair<int, const char *>> rows{
            {0, "fieldRefreshed()"},
            {5, "valueChanged()"},
            {6, "valueChanged(bool,QString,QString)"},
            {7, "setFieldInfo(FieldInfo)"},
            {13, "connectSignals(QObject*,QMap<QString,QString>)"},
            {15, "setFocus(Qt::FocusReason)"},
            {16, "setFocus()"},
            {18, "setField(FieldInfo)"},
            {30, "linkWithParentFieldEdit(FieldEditPointer,bool)"},
            {31, "linkWithParentFieldEdit(FieldEditPointer)"},
            {33, "fillChildFieldEdits(bool)"},
            {34, "fillChildFieldEdits()"},
            {55, "getValue(QString,QString)"},
            {56, "getValue()"},
            {60, "getValueForQuery()"},
            {61, "setValue(QString,QString,QVariant)"},
            {62, "setValue(QVariant)"},
            {70, "setBackgroundColor(QString)"},
            {71, "fillChildFieldEditsOnFieldChanged(bool,QString,QString)"},
            {78, "lockButtonClicked()"}};
        for (const auto &row : rows)
            QTest::newRow(row.second) << row.first << QString::fromLatin1(row.second);
    }

    void metaObjectMethodsKeepTheirPlaces()
    {
        QFETCH(int, index);
        QFETCH(QString, signature);
        const QMetaObject &meta = FieldEdit::staticMetaObject;
        // The 79 own methods have indexes 0 to 78, so the row for lockButtonClicked() at 78 also
        // pins the end of the list. A method added after it fails this count even though the rows
        // still match.
        QCOMPARE(meta.methodCount() - meta.methodOffset(), 79);
        QCOMPARE(QString::fromLatin1(meta.method(meta.methodOffset() + index).methodSignature()), signature);
    }

    // The aliases a script passes to the value slots of another field.
    void valueSlotsNameTheirAliases()
    {
        const QMetaObject &meta = FieldEdit::staticMetaObject;
        // indexOfMethod() returns -1 for an unknown signature. The method object is then invalid
        // and has no parameter names, so a changed signature shows up as a failed comparison
        // below.
        const QMetaMethod get = meta.method(meta.indexOfMethod("getValue(QString,QString)"));
        const QMetaMethod set = meta.method(meta.indexOfMethod("setValue(QString,QString,QVariant)"));
        QCOMPARE(get.parameterNames(), (QList<QByteArray>{"tableMetaAlias", "fieldMetaAlias"}));
        QCOMPARE(set.parameterNames(), (QList<QByteArray>{"tableMetaAlias", "fieldMetaAlias", "value"}));
    }

    // The number editors are a plug-in base: their own slots, in order and
    // with their access, are part of what a plug-in builds on.
    void numberEditorsDeclareTheirSlots_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("textSlot");
        QTest::newRow("integer") << "integer" << "FieldIntegerEdit" << "fieldIntegerEdit_textChanged(QString)";
        QTest::newRow("float") << "float" << "FieldFloatEdit" << "fieldFloatEdit_textChanged(QString)";
    }

    void numberEditorsDeclareTheirSlots()
    {
        QFETCH(QString, editType);
        QFETCH(QString, className);
        QFETCH(QString, textSlot);
        // The static meta-objects are enough for the declaration checks; an editor is created
        // further down, for the call by name.
        const QMetaObject *meta = editType == QLatin1String("integer") ? &FieldIntegerEdit::staticMetaObject
                                                                       : &FieldFloatEdit::staticMetaObject;
        QCOMPARE(QString::fromLatin1(meta->className()), className);
        // Comparing the pointers proves direct inheritance: a class with its own Q_OBJECT in
        // between would be the superclass instead.
        QCOMPARE(meta->superClass(), &FieldEdit::staticMetaObject);
        const QStringList publicSlots{QStringLiteral("setFieldInfo(FieldInfo)"),
                                      QStringLiteral("widget()"),
                                      QStringLiteral("focusWidget()"),
                                      QStringLiteral("connectSignals(QObject*,QMap<QString,QString>)"),
                                      QStringLiteral("setField(FieldInfo)"),
                                      QStringLiteral("getField()"),
                                      QStringLiteral("setFocusIn(int)"),
                                      QStringLiteral("setFocusOut(int)"),
                                      QStringLiteral("setReadOnly(bool)")};
        const QStringList expected = publicSlots + QStringList{textSlot, QStringLiteral("fieldSlider_valueChanged(int)")};
        QStringList own;
        // Starting at methodOffset() leaves out what the class inherits. A signal of its own would
        // fail the slot check in the loop.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            QCOMPARE(method.methodType(), QMetaMethod::Slot);
            // The nine public slots come first, so positions 0 to 8 must be public and positions 9
            // and 10, the text slot and the slider slot, private.
            QCOMPARE(method.access(), i - meta->methodOffset() < publicSlots.size() ? QMetaMethod::Public
                                                                                     : QMetaMethod::Private);
            own << QString::fromLatin1(method.methodSignature());
        }
        QCOMPARE(own, expected);
        // Called by name, the slot of the class itself answers.
        FieldEdit *edit = FieldEditCreator::createFieldEdit(zvfieldeditstest::field(editType), nullptr, &m_host);
        QVERIFY(edit);
        QWidget *focus = nullptr;
        QVERIFY(QMetaObject::invokeMethod(edit, "focusWidget", Q_RETURN_ARG(QWidget *, focus)));
        // The call by name and the direct call must give the same widget, and the next check makes
        // sure that two null pointers do not pass as equal.
        QCOMPARE(focus, edit->focusWidget());
        QVERIFY(focus);
        delete edit;
    }

    void dictionaryEditorMethodsFollowTheBase()
    {
        const QMetaObject &meta = FieldDictTextEdit::staticMetaObject;
        const int own = meta.methodOffset();
        // The distance between the two offsets equals the number of FieldEdit's own methods. A
        // class placed between the two that adds signals or slots would make it larger and move
        // every index of the dictionary editor.
        QCOMPARE(own - FieldEdit::staticMetaObject.methodOffset(), 79);
        QCOMPARE(QString::fromLatin1(meta.method(own).methodSignature()), QStringLiteral("valueSelected()"));
        QCOMPARE(QString::fromLatin1(meta.method(own + 14).methodSignature()),
                 QStringLiteral("lineEditList(AdvancedLineEdit*,QString,bool)"));
        QCOMPARE(QString::fromLatin1(meta.method(own + 23).methodSignature()), QStringLiteral("moveCursorToEnd()"));
    }

    // The calls go through a FieldEdit pointer and the meta-object, as a script's would, and the
    // effect is checked on the integer editor's own line edit.
    void slotsCalledByNameRunTheOverride()
    {
        FieldEdit *edit = FieldEditCreator::createFieldEdit(zvfieldeditstest::field(QStringLiteral("integer")),
                                                            nullptr, &m_host);
        auto *integer = qobject_cast<FieldIntegerEdit *>(edit);
        QVERIFY(integer);
        QVERIFY(QMetaObject::invokeMethod(edit, "setReadOnly", Q_ARG(bool, true)));
        QVERIFY(integer->getLineEdit()->isReadOnly());
        // The argument list picks the overload: a single QVariant selects setValue(QVariant), not
        // the form with two aliases. In the same way getValue without arguments selects the short
        // form below.
        QVERIFY(QMetaObject::invokeMethod(edit, "setValue", Q_ARG(QVariant, QVariant(42))));
        QVariant value;
        QVERIFY(QMetaObject::invokeMethod(edit, "getValue", Q_RETURN_ARG(QVariant, value)));
        QCOMPARE(value.toInt(), 42);
        delete edit;
    }

    void editorsWithoutAChangesCheckerWork()
    {
        // Scripts make editors without a checker; nothing may reach for it.
        for (const QString &type : {QStringLiteral("string"), QStringLiteral("integer"), QStringLiteral("float"),
                                    QStringLiteral("date"), QStringLiteral("bool"), QStringLiteral("link"),
                                    QStringLiteral("pathedit"), QStringLiteral("stringwithnull")}) {
            FieldEdit *edit = FieldEditCreator::createFieldEdit(zvfieldeditstest::field(type), nullptr, &m_host);
            QVERIFY2(edit, qPrintable(type));
            edit->setFocusIn(Qt::TabFocusReason);
            // Every type gets the same text, including date and bool, for which "7" is an odd
            // value. The test does not look at the stored result, just that the calls work without
            // a checker.
            edit->setValue(QVariant(QStringLiteral("7")));
            edit->prepare();
            edit->setFocusOut(Qt::TabFocusReason);
            edit->setCheckingEnabled(true);
            // Asking for change checking must have no effect when there is no checker to report
            // to, so the state stays off.
            QVERIFY2(!edit->isCheckingEnabled(), qPrintable(type));
            edit->setChanged(true);
            edit->clean();
            delete edit;
        }
    }

    // Two recorders are used: trace holds the order of the signal and the key call, while the
    // receiver shows what comes through connectSignals().
    void returnKeysAreReportedBeforeTheKeyCall()
    {
        QStringList trace;
        // Built directly and not by the creator, because the creator would not return this
        // subclass with its recording override.
        KeyEdit edit(zvfieldeditstest::field(QStringLiteral("string")), nullptr, &m_host);
        edit.trace = &trace;
        connect(&edit, &FieldEdit::returnPressed, [&trace]() { trace << QStringLiteral("returnPressed"); });
        Receiver receiver;
        // The leading 1 in the slot strings is the code that Qt's SLOT() macro puts before a
        // signature. The signal names in the map are written without such a code.
        edit.connectSignals(&receiver, {{QStringLiteral("returnPressed()"), QStringLiteral("1onReturn()")},
                                        {QStringLiteral("focusIn()"), QStringLiteral("1onFocusIn()")}});
        QTest::keyClick(edit.widget(), Qt::Key_Return);
        QTest::keyClick(edit.widget(), Qt::Key_Enter);
        QTest::keyClick(edit.widget(), Qt::Key_A);
        // Return and Enter each leave two entries, the signal first and the key call second; A
        // leaves just the key call. The numbers are Qt key codes, so the Return entry reads "key
        // 16777220" and the last one "key 65".
        QCOMPARE(trace, (QStringList{"returnPressed", QStringLiteral("key %1").arg(Qt::Key_Return), "returnPressed",
                                     QStringLiteral("key %1").arg(Qt::Key_Enter),
                                     QStringLiteral("key %1").arg(Qt::Key_A)}));
        // Watching the keys must not swallow them: the letter still arrives in the line edit, in
        // lower case because no Shift was sent.
        QCOMPARE(edit.getLineEdit()->text(), QStringLiteral("a"));
        edit.setFocusIn(0);
        // The two "return" entries come from Return and Enter, and "focusIn" from the direct
        // setFocusIn() call. The letter adds nothing.
        QCOMPARE(receiver.calls, (QStringList{"return", "return", "focusIn"}));
    }

    // An "invisible" field has an editor but no widget, so there is nothing that could send it
    // keys.
    void editorWithoutWidgetConnectsFocusOnly()
    {
        FieldEdit *edit = FieldEditCreator::createFieldEdit(zvfieldeditstest::field(QStringLiteral("invisible")),
                                                            nullptr, &m_host);
        QVERIFY(!edit->widget());
        Receiver receiver;
        edit->connectSignals(&receiver, {{QStringLiteral("focusOut()"), QStringLiteral("1onFocusOut()")},
                                         {QStringLiteral("returnPressed()"), QStringLiteral("1onReturn()")}});
        edit->setFocusOut(0);
        // Emitted by hand to show that the map's returnPressed() entry was not connected: the
        // receiver must still hold "focusOut" alone.
        emit edit->returnPressed();
        QCOMPARE(receiver.calls, QStringList{"focusOut"});
        // The value is kept in the editor even though no widget can show it.
        edit->setValue(QVariant(5));
        QCOMPARE(edit->getValue().toInt(), 5);
        delete edit;
    }

    // Follows the copy through its states: following the parent, locked, unlocked, and diverged
    // after the user types into the child. Each step relies on the texts left by the one before.
    void copyChildFollowsUntilTheUserDiverges()
    {
        FieldInfo childInfo = zvfieldeditstest::field(QStringLiteral("string"), QStringLiteral("Копия"));
        childInfo.linkedFieldFormula = QStringLiteral("copy");
        childInfo.linkedFieldProtect = true;
        auto *parent = qobject_cast<FieldTextEdit *>(
            FieldEditCreator::createFieldEdit(zvfieldeditstest::field(QStringLiteral("string")), nullptr, &m_host));
        auto *child = qobject_cast<FieldTextEdit *>(FieldEditCreator::createFieldEdit(childInfo, nullptr, &m_host));
        child->linkWithParentFieldEdit(parent, false);
        // Linking the same pair again is deliberate. It must not build a second lock button, which
        // is counted after the clicks.
        child->linkWithParentFieldEdit(parent, false);
        QVERIFY(!child->property("linkedFieldLocked").toBool());
        zvfieldeditstest::typeText(parent->getLineEdit(), QStringLiteral("Абв"));
        QCOMPARE(child->getLineEdit()->text(), QStringLiteral("Абв"));

        auto *lock = child->getLineEdit()->findChild<QToolButton *>(QStringLiteral("lockButton"));
        QVERIFY(lock);
        lock->click();
        QVERIFY(child->property("linkedFieldLocked").toBool());
        // The parent now reads "Абвг" while the locked child keeps "Абв", so the unlocking below
        // has a difference to catch up with.
        zvfieldeditstest::typeText(parent->getLineEdit(), QStringLiteral("г"));
        QCOMPARE(child->getLineEdit()->text(), QStringLiteral("Абв"));
        lock->click();
        QVERIFY2(!child->property("linkedFieldLocked").toBool(), "unlocking takes the parent's text at once");
        QCOMPARE(child->getLineEdit()->text(), QStringLiteral("Абвг"));
        QCOMPARE(child->getLineEdit()->findChildren<QToolButton *>(QStringLiteral("lockButton")).size(), 1);

        // The child becomes "Абвг!" while the parent has "Абвг". From here on it counts as
        // diverged, and the parent's next letter must not overwrite the user's text even though
        // the child is not locked.
        zvfieldeditstest::typeText(child->getLineEdit(), QStringLiteral("!"));
        QVERIFY(child->isTextDiverged());
        zvfieldeditstest::typeText(parent->getLineEdit(), QStringLiteral("д"));
        QCOMPARE(child->getLineEdit()->text(), QStringLiteral("Абвг!"));
        delete child;
        delete parent;
    }

    // Each field names the other as its parent, so both are parent and child at once. Filling the
    // children of one leads back to it and would not end without a stop in the recursion.
    void parentsNamingEachOtherDoNotRecurse()
    {
        FieldInfo a = zvfieldeditstest::field(QStringLiteral("string"), QStringLiteral("А"));
        a.calcField = true;
        a.properties.insert(QStringLiteral("ps"), QStringLiteral("parentFields:Б"));
        FieldInfo b = zvfieldeditstest::field(QStringLiteral("string"), QStringLiteral("Б"));
        b.calcField = true;
        b.properties.insert(QStringLiteral("ps"), QStringLiteral("parentFields:А"));
        FieldEdit *first = FieldEditCreator::createFieldEdit(a, nullptr, &m_host);
        FieldEdit *second = FieldEditCreator::createFieldEdit(b, nullptr, &m_host);
        FieldEdit::linkFieldEdits({first, second});
        // The second pass must add no duplicates: the comparisons below expect exactly one child
        // on each side.
        FieldEdit::linkFieldEdits({first, second});
        QCOMPARE(first->getChildFieldEdits(), QList<FieldEdit *>{second});
        QCOMPARE(second->getChildFieldEdits(), QList<FieldEdit *>{first});
        // Returning from this call is the main check. Neither field was given a value, so the
        // second one must still be empty afterwards.
        first->fillChildFieldEdits(true);
        QCOMPARE(second->getValue().toString(), QString());
        delete first;
        delete second;
    }

    // All rows convert "мой Текст". Copying leaves it as it is, and camel gives "МойТекст": the
    // first letter of each word is a capital and the space is gone. A function name that is not
    // known gives an empty text, not the unchanged input.
    void convertedParentTexts_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("expected");
        QTest::newRow("copy") << "copy" << "мой Текст";
        QTest::newRow("unknown") << "upper" << "";
        QTest::newRow("camel") << "camel" << "МойТекст";
    }

    void convertedParentTexts()
    {
        QFETCH(QString, function);
        QFETCH(QString, expected);
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("string"));
        info.linkedFieldFormula = function;
        FieldEdit *edit = FieldEditCreator::createFieldEdit(info, nullptr, &m_host);
        QString result;
        // invokeMethod() returns false if no method with this name and argument can be called, so
        // the check also keeps the method reachable by name.
        QVERIFY(QMetaObject::invokeMethod(edit, "convertParentFieldEditText", Q_RETURN_ARG(QString, result),
                                          Q_ARG(QString, QStringLiteral("мой Текст"))));
        QCOMPARE(result, expected);
        delete edit;
    }

    // A text value is put in quotes and each quote inside it is doubled, so typed input stays one
    // literal and cannot end it early. The value 42 stays bare although the source is a string
    // field. Where the template already has quotes around the placeholder, no second pair is
    // added: O'Brien becomes 'O''Brien'. A placeholder may also carry the table alias before the
    // field name.
    void filterPlaceholdersGetLiterals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text with quote") << "x' OR '1'='1" << "Т.Имя = #Имя#" << "Т.Имя = 'x'' OR ''1''=''1'";
        QTest::newRow("number stays bare") << "42" << "Т.Код = #Имя#" << "Т.Код = 42";
        QTest::newRow("quoted by the template") << "O'Brien" << "Т.Имя = '#Имя#'" << "Т.Имя = 'O''Brien'";
        QTest::newRow("by table and field") << "a;b" << "Т.Имя = #Таблица.Имя#" << "Т.Имя = 'a;b'";
    }

    void filterPlaceholdersGetLiterals()
    {
        QFETCH(QString, typed);
        QFETCH(QString, condition);
        QFETCH(QString, expected);
        FieldEdit *source = FieldEditCreator::createFieldEdit(
            zvfieldeditstest::field(QStringLiteral("string"), QStringLiteral("Имя")), nullptr, &m_host);
        // The value is set through the field description, not by typing: getField() is copied,
        // changed and handed back with setField().
        FieldInfo value = source->getField();
        value.currentValue = typed;
        source->setField(value);
        FormRoot root;
        root.edits = {source};

        FieldInfo filter(QStringLiteral("filter"), QVariant(condition), QString(), QString());
        QVariantMap element;
        element.insert(QStringLiteral("cet"), QStringLiteral("filterQuery"));
        element.insert(QStringLiteral("v"), condition);
        QVariantMap map;
        map.insert(QStringLiteral("c"), QVariantList{element});
        // The condition is stored three times: as the filter's value, in the element's "v" and
        // here as the "cmSQL" text. The test checks the filled result in this last one.
        map.insert(QStringLiteral("cmSQL"), condition);
        // The containers are copied when they are inserted, so they are built from the inside out:
        // element, map, filter, list. A change to map after this line would not reach the filter.
        filter.properties.insert(QStringLiteral("f"), map);
        QList<FieldInfo> filters{filter};
        // The list is changed in place, so the result is read from filters; the local filter still
        // has the unfilled condition.
        FieldDictTextEdit::fillFiltersWithFieldValues(filters, &root);
        QCOMPARE(filters.first().properties.value(QStringLiteral("f")).toMap().value(QStringLiteral("cmSQL")).toString(),
                 expected);
        delete source;
    }
};

// QTEST_MAIN creates the application object before the test object. The order matters here because
// m_host is a QWidget member, and a widget cannot be built without a QApplication. The moc include
// below covers both classes here with Q_OBJECT, the receiver and the test itself.
QTEST_MAIN(FieldEditBaseTest)
#include "tst_fieldeditbase.moc"
