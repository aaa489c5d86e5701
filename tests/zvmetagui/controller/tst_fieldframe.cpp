// The field frame of generated forms without a database: the frame built
// from a field description, its caption placements, values by name, the
// caption icon, the change path and the necessary-field switch, and a frame
// without a description (no editor).
#include "controllerenv.h"

#include "fieldedits/fieldedit.h"
#include "fieldframes/basefieldframe.h"

#include "advancedlineedit.h"
#include "objectproperty.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace zvcontrollertest;

namespace {

// Describes the string field most tests start from. currentValue and currentView agree, and later
// checks compare against these literals, so a changed alias or value here breaks them. Only the
// kind varies: keysAndReadOnly() passes "readonlyeditfield".
FieldInfo textField(const QString &kind = QStringLiteral("field"))
{
    FieldInfo field;
    field.tableMetaAlias = QStringLiteral("Товары");
    field.fieldMetaAlias = QStringLiteral("Наименование");
    field.fieldName = QStringLiteral("name");
    field.comment = QStringLiteral("Наименование");
    field.description = QStringLiteral("Название товара");
    field.fieldType = FieldType(QStringLiteral("string"));
    field.fieldType.fieldKind = kind;
    field.currentValue = QStringLiteral("Чай");
    field.currentView = QStringLiteral("Чай");
    return field;
}

// The name is read as Latin-1, so property names must stay within it; the value is a QVariant and
// may hold Cyrillic text or a number.
ObjectPropertyPointer value(const char *name, const QVariant &v)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(QLatin1String(name), v, false));
}

// Takes the list by value, so the caller's list stays as it was. The description goes in front of
// the settings: a list holding "fontSize" becomes "fieldFrameFieldInfo", "fontSize".
ObjectPropertyList withField(const FieldInfo &field, ObjectPropertyList more = ObjectPropertyList())
{
    more.prepend(ObjectPropertyPointer(new ObjectFieldInfoProperty(QStringLiteral("fieldFrameFieldInfo"), field, false)));
    return more;
}

// Gives the cell as (column, row), x before y, the reverse of Qt's own argument order: QPoint(0,
// 1) is the first column of the second row. A widget outside the grid gives (-1, -1). The spans
// are fetched only because getItemPosition() requires them.
QPoint cellOf(QGridLayout *grid, QWidget *widget)
{
    const int index = grid->indexOf(widget);
    if (index < 0)
        return QPoint(-1, -1);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return QPoint(column, row);
}

// Looks at the layout's direct items only. spacerItem() returns null for items that hold a widget
// or a nested layout, so those are passed over.
bool hasSpacer(QHBoxLayout *layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        if (layout->itemAt(i)->spacerItem())
            return true;
    }
    return false;
}

} // namespace

// Qt Test runs each private slot as a test and calls a slot ending in _data first to fill the rows
// for its namesake. Every test makes its own frame on the stack, so no frame state carries over
// from one to the next.
class TestFieldFrame : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before all the other slots, so the globals are ready before the
    // first frame is made.
    void initTestCase() { initGlobals(); }

    void creatorAndWidgetTree()
    {
        const QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(QStringLiteral("baseFieldFrame"));
        QVERIFY(creator);
        QVERIFY(creator->isContainerRequired());
        QCOMPARE(creator->getObjectDescription(), QStringLiteral("Поле ввода"));
        QCOMPARE(creator->getObjectGroup(), QStringLiteral("Поля"));
        BaseFieldFrame frame(withField(textField()));
        QCOMPARE(frame.getObjectClassAlias(), QStringLiteral("ФреймПоля"));
        QWidget *widget = frame.getWidget();
        QVERIFY(widget);
        // Searches for QObject rather than QWidget because some of these names belong to layouts.
        // The name doubles as the failure message, which tells which part is absent.
        for (const char *name : {"mainLayout", "centralFrame", "centralFrameLayout", "captionFrame",
                                 "captionFrameLayout", "pasteButton", "fieldMetaAliasFrame", "fieldMetaAliasLineEdit",
                                 "fieldMetaAliasCopyButton", "fieldCaptionLabel"})
            QVERIFY2(widget->findChild<QObject *>(QLatin1String(name)), name);
        QCOMPARE(frame.form().fieldMetaAliasLineEdit->text(), QStringLiteral("Наименование"));
        // isHidden() reports an explicit hide. The test never shows the window, so isVisible()
        // would be false for every part and prove nothing.
        QVERIFY(frame.form().pasteButton->isHidden());
        QVERIFY(frame.isValid());
        // The editor lives in the central frame and shows the field's value.
        QCOMPARE(frame.getEditor()->widget()->parentWidget(), frame.form().centralFrame);
        QCOMPARE(frame.getValue().toString(), QStringLiteral("Чай"));
        // The copy button copies exactly the field's meta alias.
        frame.form().fieldMetaAliasCopyButton->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Наименование"));
    }

    // A second description changes the alias shown, not the editor.
    void secondDescriptionKeepsTheEditor()
    {
        BaseFieldFrame frame(withField(textField()));
        FieldEdit *editor = frame.getEditor();
        FieldInfo other = textField();
        other.fieldMetaAlias = QStringLiteral("Артикул");
        frame.setProperties(withField(other));
        // Compares pointers: setProperties() has to keep the same editor object, so a pointer
        // taken before the call still refers to the frame's editor.
        QCOMPARE(frame.getEditor(), editor);
        QCOMPARE(frame.form().fieldMetaAliasLineEdit->text(), QStringLiteral("Артикул"));
    }

    void captionPlacement_data()
    {
        // Both points are (column, row) pairs as cellOf() returns them. In the "vertical" row the
        // editor's QPoint(0, 1) therefore means directly below the caption, not beside it.
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<QPoint>("caption");
        QTest::addColumn<QPoint>("editor");
        QTest::addColumn<bool>("spacer");
        QTest::addColumn<bool>("captionShown");
        QTest::newRow("horizontal") << "horizontal" << QPoint(0, 0) << QPoint(1, 0) << false << true;
        QTest::newRow("vertical") << "vertical" << QPoint(0, 0) << QPoint(0, 1) << true << true;
        QTest::newRow("bottom") << "bottom" << QPoint(0, 1) << QPoint(0, 0) << true << true;
        QTest::newRow("right") << "right" << QPoint(1, 0) << QPoint(0, 0) << false << true;
        // The cells are the same as for "right": a hidden caption keeps its place in the grid, and
        // only captionShown tells the two rows apart.
        QTest::newRow("hidden") << "hidden" << QPoint(1, 0) << QPoint(0, 0) << false << false;
    }

    void captionPlacement()
    {
        QFETCH(QString, orientation);
        QFETCH(QPoint, caption);
        QFETCH(QPoint, editor);
        QFETCH(bool, spacer);
        QFETCH(bool, captionShown);
        BaseFieldFrame frame(withField(textField(), {value("fieldFrameOrientation", orientation)}));
        frame.refreshWidget();
        QGridLayout *grid = frame.form().centralFrameLayout;
        QCOMPARE(cellOf(grid, frame.form().captionFrame), caption);
        QCOMPARE(cellOf(grid, frame.getEditor()->widget()), editor);
        QCOMPARE(hasSpacer(frame.form().captionFrameLayout), spacer);
        QCOMPARE(!frame.form().captionFrame->isHidden(), captionShown);
        // Back to the caption on the left: the spacer goes.
        frame.setProperties(withField(textField(), {value("fieldFrameOrientation", QStringLiteral("horizontal"))}));
        frame.refreshWidget();
        QVERIFY(!hasSpacer(frame.form().captionFrameLayout));
        QCOMPARE(cellOf(grid, frame.getEditor()->widget()), QPoint(1, 0));
    }

    void refreshAppliesTheTemplate()
    {
        BaseFieldFrame frame(withField(textField(), {value("fieldFrameCaption", QStringLiteral("Название:")),
                                                     value("fieldFrameDescription", QStringLiteral("Подсказка")),
                                                     value("fieldFrameEditSize", QStringLiteral("compact")),
                                                     value("fontSize", 0), value("placeholder", QStringLiteral("пусто")),
                                                     value("fieldFrameLabelSize", 150)}));
        frame.refreshWidget();
        QCOMPARE(frame.form().fieldCaptionLabel->text(), QStringLiteral("Название:"));
        QCOMPARE(frame.form().fieldCaptionLabel->toolTip(), QStringLiteral("Подсказка"));
        // "compact" shows as a stretch of 10 on column 4, which lies beyond columns 0 and 1 where
        // the caption and the editor stand.
        QCOMPARE(frame.form().centralFrameLayout->columnStretch(4), 10);
        // The size of 0 given above arrives as 1, the smallest whole point size QFont accepts.
        QCOMPARE(frame.form().fieldCaptionLabel->font().pointSize(), 1);
        QCOMPARE(frame.form().fieldCaptionLabel->minimumWidth(), 150);
        QCOMPARE(frame.getEditor()->getPlaceholder(), QStringLiteral("пусто"));
        const ObjectPropertyList properties = frame.getProperties();
        // The cast gives null both when the property is not in the list and when it has another
        // type, so the pointer is verified before it is read.
        const auto reported = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("fieldFrameEditSize")));
        QVERIFY(reported);
        // The size is not reported as it was set: "compact" went in and "allSpace" comes out. Code
        // that saves the reported properties cannot count on getting its own value back.
        QCOMPARE(reported->value.toString(), QStringLiteral("allSpace"));
        // A font size below 0 leaves the caption font alone.
        frame.setProperties(withField(textField(), {value("fontSize", -1)}));
        frame.refreshWidget();
        // The 1 is left over from the size of 0 applied earlier. A reset to the default font would
        // show here as another number.
        QCOMPARE(frame.form().fieldCaptionLabel->font().pointSize(), 1);
    }

    void valuesByName()
    {
        BaseFieldFrame frame(withField(textField()));
        frame.refreshWidget();
        // Comparing as text accepts an invalid QVariant as well as an empty string; the isValid()
        // checks further down are stricter.
        QCOMPARE(frame.getValue(QStringLiteral("editFormat")).toString(), QString());
        frame.setValue(QStringLiteral("editFormat"), QString(), QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(frame.getValue(QStringLiteral("editFormat")).toString(), QStringLiteral("dd.MM.yyyy"));
        // The format set by name must also reach the editor's own field description, where it is
        // kept under the key "ve".
        QCOMPARE(frame.getEditor()->getFieldInfo().properties.value(QStringLiteral("ve")).toString(),
                 QStringLiteral("dd.MM.yyyy"));
        // A description without a list of items answers none.
        QVERIFY(!frame.getValue(QStringLiteral("fieldEditItems")).isValid());
        // The caption is written under one name and read under another: "fieldCaption" sets it,
        // "fieldFrameCaption" returns it, and reading "fieldCaption" gives an invalid value.
        frame.setValue(QStringLiteral("fieldCaption"), QString(), QStringLiteral("Подпись"));
        QCOMPARE(frame.getValue(QStringLiteral("fieldFrameCaption")).toString(), QStringLiteral("Подпись"));
        QVERIFY(!frame.getValue(QStringLiteral("fieldCaption")).isValid());
        // The overload without a name sets the value of the field itself, which getValue() without
        // a name reads back.
        frame.setValue(QStringLiteral("Кофе"));
        QCOMPARE(frame.getValue().toString(), QStringLiteral("Кофе"));
        QCOMPARE(frame.getValue(QStringLiteral("fieldEditType")).toString(), QStringLiteral("string"));
        QCOMPARE(frame.getAvailableValues().value(QStringLiteral("Обязательное")).toString(),
                 QStringLiteral("necessaryField"));
        // The expected text depends on the editor's class. inherits() compares class names along
        // the inheritance chain, so subclasses of AdvancedLineEdit count too; for other editors
        // getText() is expected to be empty.
        QCOMPARE(frame.getText(), QString(frame.getEditor()->widget()->inherits("AdvancedLineEdit")
                                              ? QStringLiteral("Кофе") : QString()));
    }

    void captionIcon()
    {
        BaseFieldFrame frame(withField(textField(), {value("fieldFrameLabelSize", 200)}));
        // Fixes the spacing, which otherwise comes from the style, before the icon is applied,
        // because the label width checked below depends on it.
        frame.form().captionFrameLayout->setSpacing(6);
        frame.setProperties(withField(textField(), {value("fieldFrameLabelSize", 200),
                                                   value("fieldFrameIconProperty",
                                                         QStringLiteral("{\"name\":\"editor/save\"}"))}));
        frame.refreshWidget();
        // The outer parentheses are needed: without them the preprocessor would take the comma
        // inside the braces as a separator between macro arguments.
        QCOMPARE(frame.getCaptionIcon(), (QVariantMap{{QStringLiteral("name"), QStringLiteral("editor/save")}}));
        // The caption gives up room to the icon: of the 200 px asked for, 6 go to the spacing set
        // above and 20 more are taken off, which leaves 174.
        QCOMPARE(frame.form().fieldCaptionLabel->minimumWidth(), 174);
        frame.setCaptionIcon({{QStringLiteral("name"), QStringLiteral("editor/save")},
                              {QStringLiteral("width"), 32},
                              {QStringLiteral("orientationRelativeToCaption"), QStringLiteral("Left")}});
        // "Left" puts the icon ahead of the label, so it is item 0 of the layout. The icon's
        // widget carries the image name in its "name" property.
        QCOMPARE(frame.form().captionFrameLayout->itemAt(0)->widget()->property("name").toString(),
                 QStringLiteral("editor/save"));
        QCOMPARE(frame.getCaptionIcon().value(QStringLiteral("width")).toInt(), 32);
        // An image that does not exist removes the icon and adds none.
        frame.setCaptionIcon({{QStringLiteral("name"), QStringLiteral("no/such/image")}});
        QVERIFY(frame.getCaptionIcon().isEmpty());
        // Not JSON: no icon.
        frame.setProperties(withField(textField(), {value("fieldFrameIconProperty", QStringLiteral("{name"))}));
        frame.refreshWidget();
        QVERIFY(frame.getCaptionIcon().isEmpty());
    }

    // Typing: updateField, then dataChanged, then fieldChanged(); the
    // necessary switch reports the description without a change ("ncd").
    void changePathAndNecessaryField()
    {
        BaseFieldFrame frame(withField(textField()));
        frame.refreshWidget();
        SignalOrder order;
        // Signals are watched by bare name but recorded with their argument types, so the
        // comparisons below have to spell "dataChanged(bool)".
        order.watch(&frame, {QStringLiteral("updateField"), QStringLiteral("dataChanged"), QStringLiteral("fieldChanged")});
        QSignalSpy updates(&frame, SIGNAL(updateField(FieldInfo)));
        auto *line = qobject_cast<QLineEdit *>(frame.getEditor()->focusWidget());
        QVERIFY(line);
        line->setFocus();
        // With everything selected, insert() replaces "Чай"; without the selection the new word
        // would be added to the old one.
        line->selectAll();
        line->insert(QStringLiteral("Кофе"));
        // The test never shows the frame, so focus cannot leave it in the usual way and the event
        // is sent directly. QLineEdit takes a Tab focus-out as the end of editing, which it does
        // not do when the reason is a window change or a popup.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(line, &out);
        // More than three signals are allowed, but the first three must come in this order. The
        // message lists what was recorded if there are fewer.
        QVERIFY2(order.order.size() >= 3, qPrintable(order.order.join(",")));
        QCOMPARE(order.order.mid(0, 3), (QStringList{"updateField(FieldInfo)", "dataChanged(bool)", "fieldChanged()"}));
        QCOMPARE(updates.last().first().value<FieldInfo>().currentValue.toString(), QStringLiteral("Кофе"));
        // Both records are emptied so that the checks below see only what the necessary-field
        // switch causes.
        order.order.clear();
        updates.clear();
        frame.setNecessaryField(true);
        QCOMPARE(frame.getValue(QStringLiteral("necessaryField")).toBool(), true);
        QVERIFY(!updates.isEmpty());
        QVERIFY(updates.last().first().value<FieldInfo>().properties.value(QStringLiteral("ncd")).toBool());
        QVERIFY(!order.order.contains(QStringLiteral("dataChanged(bool)")));
        // A change report of another field is not passed on.
        updates.clear();
        // The table is the frame's own and only the field alias differs, so a match on the table
        // alone would not be enough to drop the report.
        frame.fieldChanged(true, QStringLiteral("Товары"), QStringLiteral("Артикул"));
        QVERIFY(updates.isEmpty());
        // The data source's answer for this field reaches the editor without
        // going back as a change.
        FieldInfo refreshed = textField();
        refreshed.currentValue = QStringLiteral("Какао");
        // The answer keeps both aliases of the frame's field and changes only currentValue;
        // currentView still says "Чай", yet getValue() has to give the new value.
        frame.refreshedField(refreshed);
        QCOMPARE(frame.getValue().toString(), QStringLiteral("Какао"));
        QVERIFY(updates.isEmpty());
        // "reinitialize" asks for nothing; a first initialisation asks.
        QSignalSpy asks(&frame, SIGNAL(refreshField(FieldInfo)));
        frame.initialized(QString(), {{QStringLiteral("reinitialize"), true}});
        QCOMPARE(asks.count(), 0);
        frame.initialized(QString(), QVariantMap());
        QCOMPARE(asks.count(), 1);
    }

    // A frame made with a field that holds a value (the value-setup dialogs
    // make theirs so) reports no change when its editor's text was set: the
    // changes checker reports a line edit's text on a timer, after the frame
    // had stopped passing on its editor's reports, and the form was then
    // marked changed before anyone typed.
    void madeEditorWithAValueReportsNoChange_data()
    {
        QTest::addColumn<QString>("editType");
        // The column is a QVariant so that each row keeps its real type: the integer row stores
        // the number 42, not the text "42".
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("text") << QStringLiteral("string") << QVariant(QStringLiteral("Чай"));
        QTest::newRow("integer") << QStringLiteral("integer") << QVariant(42);
    }

    void madeEditorWithAValueReportsNoChange()
    {
        QFETCH(QString, editType);
        QFETCH(QVariant, stored);
        FieldInfo field = textField();
        field.fieldType = FieldType(editType);
        field.currentValue = stored;
        field.currentView = stored.toString();
        BaseFieldFrame frame(withField(field));
        // The spies are attached after the frame is built but before refreshWidget(), so they
        // catch reports that arrive late from a timer as well as those from the refresh.
        QSignalSpy updates(&frame, SIGNAL(updateField(FieldInfo)));
        QSignalSpy changes(&frame, SIGNAL(dataChanged(bool)));
        frame.refreshWidget();
        // The checker's timer for an untouched form is 0 ms; a few rounds of
        // the event loop give it every chance.
        for (int i = 0; i < 5; ++i)
            QTest::qWait(20);
        QCOMPARE(updates.count(), 0);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(frame.getValue().toString(), stored.toString());
        // Typing in the text editor afterwards is reported as before.
        if (editType != QLatin1String("string"))
            return;
        auto *line = qobject_cast<QLineEdit *>(frame.getEditor()->focusWidget());
        QVERIFY(line);
        // The prefix makes sure the text differs ("Чай" becomes "1Чай"), since QLineEdit does not
        // signal a change when it is given the text it already has.
        line->setText(QStringLiteral("1") + line->text());
        // The report comes from a timer, so the check is repeated while events are processed
        // instead of being made once.
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toBool(), true);
    }

    void keysAndReadOnly()
    {
        BaseFieldFrame frame(withField(textField()));
        frame.refreshWidget();
        QWidget *window = frame.getWidget();
        window->show();
        // A widget has keyboard focus only while its window is active, and activation may take a
        // few rounds of the event loop, hence the repeated check below.
        QApplication::setActiveWindow(window);
        frame.getEditor()->focusWidget()->setFocus();
        QTRY_VERIFY(frame.getEditor()->focusWidget()->hasFocus());
        // With the editor focused, a plain letter gives 1, while the same key with Ctrl gives 0.
        QCOMPARE(frame.processKeyPress(Qt::Key_A, 0), 1);
        QCOMPARE(frame.processKeyPress(Qt::Key_A, int(Qt::ControlModifier)), 0);
        window->hide();
        // A field of kind "readonlyeditfield" is not made editable.
        BaseFieldFrame locked(withField(textField(QStringLiteral("readonlyeditfield"))));
        QVERIFY(!locked.getEditor()->getEditable());
        // The state is noted first and compared afterwards: the check is that setReadOnly(false)
        // changes nothing for this kind of field, whatever its state was.
        const bool before = locked.getEditor()->getReadOnly();
        locked.setReadOnly(false);
        QCOMPARE(locked.getEditor()->getReadOnly(), before);
    }

    // Without a description there is no editor: the caption row still
    // follows the template, the editor's values are empty.
    void frameWithoutEditor()
    {
        BaseFieldFrame frame({value("fieldFrameCaption", QStringLiteral("Пусто:")),
                              value("fieldFrameOrientation", QStringLiteral("hidden")), value("fontSize", 12),
                              value("fieldFrameLabelSize", 120)});
        frame.refreshWidget();
        QVERIFY(!frame.isValid());
        QCOMPARE(frame.form().fieldCaptionLabel->text(), QStringLiteral("Пусто:"));
        // Hiding the caption does not skip its settings: text, font size and width are still
        // applied to the hidden label, as the checks around this one show.
        QVERIFY(frame.form().captionFrame->isHidden());
        QCOMPARE(frame.form().fieldCaptionLabel->font().pointSize(), 12);
        QCOMPARE(frame.form().fieldCaptionLabel->minimumWidth(), 120);
        QVERIFY(!frame.getValue().isValid());
        QVERIFY(frame.getFieldEdits().isEmpty());
        // With no editor to point to, the focus widget and the effect widget are both the frame's
        // own widget.
        QCOMPARE(frame.getFocusWidget(), frame.getWidget());
        QCOMPARE(frame.getEffectWidget(), frame.getWidget());
        QSignalSpy updates(&frame, SIGNAL(updateField(FieldInfo)));
        // The frame keeps the switch itself, so it can be read back without an editor, but with no
        // field description no updateField is sent.
        frame.setNecessaryField(true);
        QVERIFY(frame.getValue(QStringLiteral("necessaryField")).toBool());
        QCOMPARE(updates.count(), 0);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFieldFrame)
#include "tst_fieldframe.moc"
