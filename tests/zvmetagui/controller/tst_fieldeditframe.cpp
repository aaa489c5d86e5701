// The field edit frame without a database: where its editor's description
// comes from, the caption placements and the caption spacer, the values by
// name, the change relay towards the data source and the controller, the
// data source's initialisation and the keys.
#include "controllerenv.h"

#include "fieldedits/fieldedit.h"
#include "fieldframes/basefieldeditframe.h"
#include "containers/baseframe.h"

#include "changeschecker.h"
#include "objectguihelper/objectguihelper.h"
#include "projectsettings.h"
#include "objectproperty.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <QtTest>

using namespace zvcontrollertest;

namespace {

// The name is read as Latin-1, so it has to be plain ASCII, while the value travels as a QVariant
// and may hold Cyrillic text. The last argument is false here; emptyFrameAndItsProperties passes
// true to get a property that the frame carries on in its stored list.
ObjectPropertyPointer value(const char *name, const QVariant &v)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(QLatin1String(name), v, false));
}

// The meta alias is what the tests compare when they ask whether a signal or a call concerns this
// field. The type is integer, so tests that type letters overwrite fieldType with string first. No
// current value is set.
FieldInfo describedField()
{
    FieldInfo field;
    field.tableMetaAlias = QStringLiteral("Товары");
    field.fieldMetaAlias = QStringLiteral("Артикул");
    field.fieldName = QStringLiteral("article");
    field.comment = QStringLiteral("Артикул");
    field.fieldType = FieldType(QStringLiteral("integer"));
    return field;
}

ObjectPropertyPointer fieldInfoProperty(const FieldInfo &field)
{
    return ObjectPropertyPointer(new ObjectFieldInfoProperty(QStringLiteral("fieldInfo"), field, false));
}

// Returns the column as x and the row as y, the reverse of the order in which getItemPosition
// fills them. QPoint(0, 1) therefore means first column, second row: below, not to the right. A
// widget outside the grid gives (-1, -1), which equals no real cell, so a comparison fails instead
// of passing by chance.
QPoint cellOf(QGridLayout *grid, QWidget *widget)
{
    const int index = grid->indexOf(widget);
    if (index < 0)
        return QPoint(-1, -1);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return QPoint(column, row);
}

// Looks only at the layout's direct items; a spacer inside a nested layout would not be counted.
int spacersIn(QLayout *layout)
{
    int count = 0;
    for (int i = 0; i < layout->count(); ++i) {
        if (layout->itemAt(i)->spacerItem())
            ++count;
    }
    return count;
}

// Returns the first property of that name and skips null entries. A null result means the list has
// no such property, which is how the tests check for absence.
ObjectPropertyPointer findIn(const ObjectPropertyList &list, const QString &name)
{
    for (const ObjectPropertyPointer &property : list) {
        if (property && property->name == name)
            return property;
    }
    return ObjectPropertyPointer();
}

} // namespace

// The tests share no frame: each builds its own, and two of them open a whole form from XML
// instead. Most play the part of the data source or the changes checker by calling the frame or
// the checker directly, then look at the signals, the layout or the replaced editor.
class TestFieldEditFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initGlobals(); }

    void emptyFrameAndItsProperties()
    {
        BaseFieldEditFrame frame;
        QVERIFY(frame.getCaptionLabel());
        QCOMPARE(frame.getCaptionLabel()->font().pointSize(), 10);
        QVERIFY(frame.getCaptionLabel()->wordWrap());
        QVERIFY(frame.getCaptionIcon().isEmpty());
        QVERIFY(!frame.getEditor());
        ObjectPropertyList list;
        list << value("spacing", 7);
        list = frame.getProperties();
        QVERIFY(!findIn(list, QStringLiteral("dataSourceName")));
        QVERIFY(!findIn(list, QStringLiteral("adjustSizeToContent")));
        // The cast gives null both when the property is missing and when it is of another class,
        // so the check that follows covers both before the value is read.
        const auto position = qSharedPointerObjectCast<ObjectQVariantProperty>(
            findIn(list, QStringLiteral("fieldFrameOrientation")));
        QVERIFY(position);
        QCOMPARE(position->value.toString(), QStringLiteral("horizontal"));
        const auto editSize =
            qSharedPointerObjectCast<ObjectQVariantProperty>(findIn(list, QStringLiteral("fieldFrameEditSize")));
        QVERIFY(editSize);
        QCOMPARE(editSize->value.toString(), QStringLiteral("allSpace"));
        // A property the list already holds keeps its value (the stored list
        // carries on the properties marked as the template's own).
        frame.setProperties(ObjectPropertyList{ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("fieldFrameOrientation"), QStringLiteral("vertical"), true))});
        // The same name answered "horizontal" above as the frame's default; now the stored
        // "vertical" must come back, so getProperties may fill in only what the list lacks.
        const ObjectPropertyList kept = frame.getProperties();
        QCOMPARE(qSharedPointerObjectCast<ObjectQVariantProperty>(findIn(kept, QStringLiteral("fieldFrameOrientation")))
                     ->value.toString(),
                 QStringLiteral("vertical"));
        // Only the widget and the editor go here. The frame object lives until the end of the
        // test, so its destructor also runs with the widget already gone.
        frame.destructWidget();
        QVERIFY(!frame.getWidget());
        QVERIFY(!frame.getEditor());
    }

    // The editor's description comes from the first source that applies:
    // the own description, the meta alias (through the data source), the
    // type alias, the edit type; none gives no editor.
    void editorDescriptionSources_data()
    {
        // QFETCH finds a column by the name of its variable, so these strings must stay equal to
        // the variable names in editorDescriptionSources.
        QTest::addColumn<ObjectPropertyList>("properties");
        QTest::addColumn<bool>("hasEditor");
        QTest::addColumn<QString>("editType");
        // A caption is no source for an editor, so a refresh with nothing else leaves the frame
        // without one.
        QTest::newRow("nothing") << ObjectPropertyList{value("fieldFrameCaption", QStringLiteral("Имя"))} << false
                                 << QString();
        QTest::newRow("edit type") << ObjectPropertyList{value("fieldEditType", QStringLiteral("string"))} << true
                                   << QStringLiteral("string");
        // The alias needs a data source to resolve it and there is none here. The frame does not
        // fall back to the edit type, so even a usable "string" gives no editor.
        QTest::newRow("meta alias wins, no data source")
            << ObjectPropertyList{value("fieldMetaAlias", QStringLiteral("Артикул")),
                                  value("fieldEditType", QStringLiteral("string"))}
            << false << QString();
        // All three sources are present and disagree: the description says integer, the edit type
        // says string. Reading back "integer" shows that the description was used.
        QTest::newRow("description wins")
            << ObjectPropertyList{fieldInfoProperty(describedField()), value("fieldMetaAlias", QStringLiteral("Артикул")),
                                  value("fieldEditType", QStringLiteral("string"))}
            << true << QStringLiteral("integer");
    }

    void editorDescriptionSources()
    {
        QFETCH(ObjectPropertyList, properties);
        QFETCH(bool, hasEditor);
        QFETCH(QString, editType);
        BaseFieldEditFrame frame(properties);
        frame.refreshWidget();
        QCOMPARE(bool(frame.getEditor()), hasEditor);
        if (hasEditor) {
            QCOMPARE(frame.getValue(QStringLiteral("fieldEditType"), QString()).toString(), editType);
            QVERIFY(!frame.getCaptionLabel()->isHidden());
        }
        // Every refresh replaces the editor; the old one, hidden and cut off
        // from the frame at once, goes when the event loop runs.
        QPointer<FieldEdit> before = frame.getEditor();
        frame.refreshWidget();
        if (hasEditor) {
            QVERIFY(frame.getEditor());
            // The old pointer is read through QPointer, so it is null rather than dangling if the
            // old editor has already been deleted.
            QVERIFY(frame.getEditor() != before.data());
            QVERIFY(!before || !before->widget() || before->widget()->isHidden());
            // Delivers the waiting deleteLater requests of all objects at once. The test does not
            // return to an event loop here, so without this call the old editor would still exist
            // at the next check.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!before);
        }
    }

    // The data source's answer for the field is no edit: a line edit's text
    // reaches the changes checker on its timer, after the frame had passed
    // its quiet section, and went back as updateField and dataChanged(true),
    // so a record whose field was only refreshed counted as changed.
    // Typing afterwards is reported as before.
    void refreshedFieldReportsNoChange()
    {
        FieldInfo field = describedField();
        field.fieldType = FieldType(QStringLiteral("string"));
        BaseFieldEditFrame frame(ObjectPropertyList{fieldInfoProperty(field)});
        frame.refreshWidget();
        QVERIFY(frame.getEditor());
        // The spies start after the first refresh, so whatever building the editor emitted is not
        // counted.
        QSignalSpy updates(&frame, &BaseFieldEditFrame::updateField);
        QSignalSpy changes(&frame, &ObjectWidget::dataChanged);
        // The answer starts from the editor's own field, so it differs from what the editor holds
        // only in the value and its view.
        FieldInfo stored = frame.getEditor()->getField();
        stored.currentValue = QStringLiteral("А-17");
        stored.currentView = QStringLiteral("А-17");
        frame.refreshedField(stored);
        // Runs the event loop for about 100 ms so that a report delayed by a timer has time to
        // arrive. Without the wait the zero counts below would prove nothing.
        for (int i = 0; i < 5; ++i)
            QTest::qWait(20);
        // Shows that the refresh did reach the editor; otherwise no signals could simply mean that
        // nothing had happened.
        QCOMPARE(frame.getValue(QStringLiteral("fieldEditCurrentValue"), QString()).toString(), QStringLiteral("А-17"));
        QCOMPARE(updates.count(), 0);
        QCOMPARE(changes.count(), 0);
        auto *line = qobject_cast<QLineEdit *>(frame.getEditor()->focusWidget());
        QVERIFY(line);
        line->setText(QStringLiteral("А-18"));
        // The report comes from a timer, so this polls instead of checking once. The updates spy
        // needs no wait of its own, because updateField goes out before dataChanged, an order that
        // changeRelay checks.
        QTRY_VERIFY(!changes.isEmpty());
        QCOMPARE(changes.last().first().toBool(), true);
        QCOMPARE(updates.last().first().value<FieldInfo>().currentValue.toString(), QStringLiteral("А-18"));
    }

    void captionPlacesAndSpacer()
    {
        BaseFieldEditFrame frame(ObjectPropertyList{value("fieldEditType", QStringLiteral("string")),
                                                    value("fieldFrameOrientation", QStringLiteral("vertical"))});
        frame.refreshWidget();
        // The grid, the caption's frame and its layout are fetched once and used after every later
        // refresh, so the test relies on refreshWidget keeping them. The editor is asked for anew
        // each time, because a refresh replaces it.
        QGridLayout *grid = frame.getCentralFrameLayout();
        QWidget *captionFrame = frame.getCaptionLabel()->parentWidget();
        QLayout *captionLayout = captionFrame->layout();
        QCOMPARE(cellOf(grid, captionFrame), QPoint(0, 0));
        QCOMPARE(cellOf(grid, frame.getEditor()->widget()), QPoint(0, 1));
        QCOMPARE(spacersIn(captionLayout), 1);
        frame.setCaption(QStringLiteral("Примечание"));
        frame.getWidget()->resize(300, 60);
        frame.getWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.getWidget()));
        // The caption stands above the editor.
        QVERIFY(frame.getCaptionLabel()->mapTo(frame.getWidget(), QPoint(0, 0)).y()
                < frame.getEditor()->widget()->mapTo(frame.getWidget(), QPoint(0, 0)).y());
        zvformtest::savePng(frame.getWidget(), QStringLiteral("field-edit-frame-vertical"));
        // The edit type is passed again with each placement, so that the new property list still
        // names a source for the editor.
        const auto place = [&](const QString &position) {
            frame.setProperties(ObjectPropertyList{value("fieldEditType", QStringLiteral("string")),
                                                   value("fieldFrameOrientation", position)});
            frame.refreshWidget();
        };
        place(QStringLiteral("bottom"));
        QCOMPARE(cellOf(grid, frame.getEditor()->widget()), QPoint(0, 0));
        QCOMPARE(cellOf(grid, captionFrame), QPoint(0, 1));
        // Returning to "vertical" must give one spacer again, not one more for each refresh;
        // "horizontal" then has to take it away.
        place(QStringLiteral("vertical"));
        QCOMPARE(spacersIn(captionLayout), 1);
        place(QStringLiteral("horizontal"));
        QCOMPARE(spacersIn(captionLayout), 0);
        QCOMPARE(cellOf(grid, captionFrame), QPoint(0, 0));
        QCOMPARE(cellOf(grid, frame.getEditor()->widget()), QPoint(1, 0));
        // An unknown word is not an error: the editor takes the left cell and the caption the
        // right one, the mirror image of "horizontal".
        place(QStringLiteral("somewhere"));
        QCOMPARE(cellOf(grid, frame.getEditor()->widget()), QPoint(0, 0));
        QCOMPARE(cellOf(grid, captionFrame), QPoint(1, 0));
        place(QStringLiteral("hidden"));
        QVERIFY(captionFrame->isHidden());
    }

    // A handler of the frame's signals that refreshes the frame (or a data
    // source that initialises it again) while the editor is typing replaces
    // the editor inside the editor's own key handling: the old one must
    // outlive that handling, and the new one takes the keys that follow.
    void handlerThatRefreshesTheFrameWhileTyping_data()
    {
        QTest::addColumn<int>("road");
        QTest::newRow("textChanged, refresh") << 1;
        QTest::newRow("returnPressed, refresh") << 2;
        QTest::newRow("textChanged, data source initialised") << 3;
    }

    void handlerThatRefreshesTheFrameWhileTyping()
    {
        QFETCH(int, road);
        FieldInfo field = describedField();
        field.fieldType = FieldType(QStringLiteral("string"));
        BaseFieldEditFrame frame(ObjectPropertyList{fieldInfoProperty(field)});
        frame.refreshWidget();
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(frame.getWidget());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        int refreshes = 0;
        const auto handler = [&] {
            // Only the first three calls act; later ones are just counted. If replacing the editor
            // raises the same signal again, the handler cannot recurse without end.
            if (refreshes++ >= 3)
                return;
            // The empty map carries no "reinitialize" flag, so this call replaces the editor too,
            // as dataSourceInitialisation shows.
            if (road == 3)
                frame.initialized(QString(), QVariantMap());
            else
                frame.refreshWidget();
        };
        if (road == 2)
            connect(&frame, &BaseFieldEditFrame::returnPressed, this, handler);
        else
            connect(&frame, &BaseFieldEditFrame::textChanged, this, handler);
        // The focus widget is asked for before each key, because the key before may have replaced
        // the editor and a kept pointer would belong to the old one. On road 2 only Return
        // triggers the handler, and C then has to land in the new editor.
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_Return, Qt::Key_C}) {
            QWidget *focus = frame.getFocusWidget();
            QVERIFY(focus);
            focus->setFocus();
            QTest::keyClick(focus, key);
        }
        // Guards against a test that passes because the handler was never called.
        QVERIFY(refreshes > 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The frame keeps one working editor, which takes what comes next.
        QVERIFY(frame.getEditor());
        auto *line = qobject_cast<QLineEdit *>(frame.getFocusWidget());
        QVERIFY(line);
        // The search goes through all levels below the frame's widget, so an old editor left
        // behind would make the count two or more.
        QCOMPARE(frame.getWidget()->findChildren<QLineEdit *>().size(), 1);
        line->clear();
        QTest::keyClicks(line, QStringLiteral("xy"));
        QCOMPARE(frame.getValue().toString(), QStringLiteral("xy"));
    }

    void valuesByName()
    {
        BaseFieldEditFrame frame(ObjectPropertyList{value("fieldEditType", QStringLiteral("list")),
                                                    value("fieldEditItems", QStringLiteral("1#Да;;2#Нет;"))});
        frame.refreshWidget();
        QVERIFY(frame.getEditor());
        // The empty pieces are dropped: "1#Да;;2#Нет;" comes back as "1#Да;2#Нет". getValues then
        // gives only the parts before the # signs, "1" and "2".
        QCOMPARE(frame.getValue(QStringLiteral("fieldEditItems"), QString()).toString(), QStringLiteral("1#Да;2#Нет"));
        QCOMPARE(frame.getValues(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        frame.setValue(QStringLiteral("editFormat"), QString(), QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(frame.getValue(QStringLiteral("editFormat"), QString()).toString(), QStringLiteral("dd.MM.yyyy"));
        // An unknown name answers with an invalid QVariant, which a caller can tell from a known
        // value that is merely empty.
        QVERIFY(!frame.getValue(QStringLiteral("noSuchValue"), QString()).isValid());

        // This frame has no properties and was never refreshed, so there is no editor to hold the
        // values; the frame must still give back what was set.
        BaseFieldEditFrame bare;
        bare.setValue(QStringLiteral("editFormat"), QString(), QStringLiteral("0.00"));
        QCOMPARE(bare.getValue(QStringLiteral("editFormat"), QString()).toString(), QStringLiteral("0.00"));
        bare.setValue(QStringLiteral("fieldEditCurrentValue"), QString(), 5);
        QCOMPARE(bare.getValue(QStringLiteral("fieldEditCurrentValue"), QString()).toInt(), 5);
    }

    // One change of the field: updateField (to the data source) first, then
    // dataChanged (to the controller), then fieldChanged().
    void changeRelay()
    {
        BaseFieldEditFrame frame(ObjectPropertyList{fieldInfoProperty(describedField())});
        frame.refreshWidget();
        QVERIFY(frame.getEditor());
        ChangesChecker *checker = frame.getEditor()->getChangesChecker();
        QVERIFY(checker);
        // All three signals write into one list, because separate spies would give the counts but
        // not the order between the signals.
        QStringList order;
        connect(&frame, &BaseFieldEditFrame::updateField, this, [&](FieldInfo field) {
            order << QStringLiteral("updateField:%1").arg(field.fieldMetaAlias);
        });
        connect(&frame, &ObjectWidget::dataChanged, this,
                [&](bool changed) { order << QStringLiteral("dataChanged:%1").arg(changed); });
        // fieldChanged is overloaded, so the version without arguments has to be chosen
        // explicitly.
        connect(&frame, QOverload<>::of(&BaseFieldEditFrame::fieldChanged), this,
                [&] { order << QStringLiteral("fieldChanged"); });
        QSignalSpy actual(&frame, &BaseFieldEditFrame::fieldChangedActual);

        checker->setChanged(true, QStringLiteral("Товары"), QStringLiteral("Артикул"));
        QCOMPARE(order, (QStringList{QStringLiteral("updateField:Артикул"), QStringLiteral("dataChanged:1"),
                                     QStringLiteral("fieldChanged")}));
        order.clear();
        // The alias is not that of the frame's field, so updateField stays silent and the data
        // source is not handed a field that did not change. The other two signals still go out.
        checker->setChanged(true, QStringLiteral("Товары"), QStringLiteral("Другое"));
        QCOMPARE(order, (QStringList{QStringLiteral("dataChanged:1"), QStringLiteral("fieldChanged")}));
        order.clear();
        // With the switch off, even a change of the frame's own field sends neither updateField
        // nor dataChanged; only fieldChanged is left.
        frame.setUseDataChangedSignal(false);
        checker->setChanged(true, QStringLiteral("Товары"), QStringLiteral("Артикул"));
        QCOMPARE(order, QStringList{QStringLiteral("fieldChanged")});
        emit checker->changedActual();
        QCOMPARE(actual.count(), 1);
        QCOMPARE(actual.first().first().toBool(), true);
    }

    void dataSourceInitialisation()
    {
        BaseFieldEditFrame frame(ObjectPropertyList{fieldInfoProperty(describedField())});
        frame.refreshWidget();
        QPointer<FieldEdit> first = frame.getEditor();
        QSignalSpy refresh(&frame, SIGNAL(refreshField(FieldInfo)));
        // With "reinitialize" set, the frame keeps its editor and does not ask for the field
        // again.
        frame.initialized(QString(), QVariantMap{{QStringLiteral("reinitialize"), true}});
        QVERIFY(first);
        QCOMPARE(refresh.count(), 0);
        // Without the flag the frame builds a new editor and asks once, through refreshField, for
        // the value of its field.
        frame.initialized(QString(), QVariantMap());
        QVERIFY(frame.getEditor());
        QVERIFY(frame.getEditor() != first.data());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(refresh.first().first().value<FieldInfo>().fieldMetaAlias, QStringLiteral("Артикул"));
    }

    // A frame that names only a controller (a form without a data source)
    // tells it of the user's changes, and the controller's changed state
    // comes back to the frame's editor.
    void frameJoinsItsController()
    {
        const QString dataDir = globalProjectSettings.getDataDir(1);
        globalProjectSettings.setDataDir(1, qEnvironmentVariable("ZV_STORAGE_DIR") + QStringLiteral("/halcyon"));
        // Puts the directory back even when a failed check leaves the test early. Guards run in
        // reverse order, so the form opened below is deleted before the directory changes back.
        const auto restore = qScopeGuard([&dataDir] { globalProjectSettings.setDataDir(1, dataDir); });
        ObjectWidget *form = openForm(QStringLiteral(
            "<widget class=\"baseDataWindow\" name=\"form\">"
            "<controller class=\"baseController\" name=\"formController\"/>"
            "<widget class=\"baseFieldEditFrame\" name=\"note\">"
            "<property name=\"fieldEditType\"><string>string</string></property>"
            "<property name=\"autoConnectedControllerName\"><string>formController</string></property>"
            "</widget></widget>"));
        QVERIFY(form);
        // Set up only after the null check, so deleteObject is not called with a null form.
        const auto cleanup = qScopeGuard([form] { objectGuiHelper->deleteObject(form); });
        auto *frame = objectOf<BaseFieldEditFrame>(form, QStringLiteral("note"));
        auto *controller = objectOf<BaseController>(form, QStringLiteral("formController"));
        QVERIFY(frame && controller);
        QVERIFY(frame->getEditor());
        // Starts the controller from a known unchanged state, so that the true seen below can only
        // come from the checker's report.
        controller->dataChanged(false);
        QVERIFY(!controller->getDataChanged());
        ChangesChecker *checker = frame->getEditor()->getChangesChecker();
        checker->setChanged(true, QString(), QString());
        QVERIFY(controller->getDataChanged());
        QVERIFY(checker->haveChanged());
        // A save ends with the controller's setDataChanged(false): the
        // frame's editor forgets its change.
        emit controller->setDataChanged(false);
        QVERIFY(!checker->haveChanged());
    }

    void keysAndFocus()
    {
        FieldInfo text = describedField();
        text.fieldType = FieldType(QStringLiteral("string"));
        BaseFieldEditFrame frame(ObjectPropertyList{fieldInfoProperty(text)});
        frame.refreshWidget();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *elsewhere = new QLineEdit(&window);
        layout->addWidget(elsewhere);
        layout->addWidget(frame.getWidget());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // Focus takes hold only in an active window, and activation may come late, hence the
        // polling. The frame has to begin without the focus for the next check to mean anything.
        elsewhere->setFocus();
        QTRY_VERIFY(elsewhere->hasFocus());
        // The answer is 0 while the focus is outside the frame. Further down the same key gives 1
        // with the focus in the editor, and 0 again with Ctrl held.
        QCOMPARE(frame.processKeyPress(Qt::Key_A, 0), 0);
        FieldInfo other = describedField();
        other.fieldMetaAlias = QStringLiteral("Другое");
        // A request for another field's alias must leave the focus where it is; only the frame's
        // own alias, sent next, moves it into the editor.
        frame.focusedField(other);
        QVERIFY(elsewhere->hasFocus());
        frame.focusedField(describedField());
        QTRY_VERIFY(frame.getEditor()->focusWidget()->hasFocus());
        // The answer looks at the frame's widgets themselves (the outer frame
        // and the editor's widgets), here the text editor's line.
        QVERIFY(frame.getEditor()->widgets().contains(frame.getEditor()->focusWidget()));
        QCOMPARE(frame.processKeyPress(Qt::Key_A, 0), 1);
        QCOMPARE(frame.processKeyPress(Qt::Key_A, int(Qt::ControlModifier)), 0);
        // The window is declared after the frame, so it is destroyed first and would delete its
        // child widgets with it. Taking the frame's widget out leaves it to the frame.
        layout->removeWidget(frame.getWidget());
        frame.getWidget()->setParent(nullptr);
    }

    // A frame's caption shows the values of the form's own field editors and
    // follows them: typing into a field changes the caption, a bool field
    // shows the text of its state.
    void frameCaptionFollowsTheFormsEditors()
    {
        ObjectWidget *form = openForm(QStringLiteral(
            "<widget class=\"baseDataWindow\" name=\"form\">"
            "<widget class=\"baseFrame\" name=\"head\">"
            "<property name=\"frameCaption\"><string>Заказ @Номер#б/н@, @Оплачен#не оплачен#оплачен@</string></property>"
            "</widget>"
            "<widget class=\"baseFieldEditFrame\" name=\"number\"/>"
            "<widget class=\"baseFieldEditFrame\" name=\"paid\"/></widget>"));
        QVERIFY(form);
        const auto cleanup = qScopeGuard([form] { objectGuiHelper->deleteObject(form); });
        auto *head = objectOf<BaseFrame>(form, QStringLiteral("head"));
        auto *number = objectOf<BaseFieldEditFrame>(form, QStringLiteral("number"));
        auto *paid = objectOf<BaseFieldEditFrame>(form, QStringLiteral("paid"));
        QVERIFY(head);
        QVERIFY(number && paid);
        // Each frame's editor from a field description of its own.
        const auto describe = [](BaseFieldEditFrame *frame, const char *alias, const char *editType) {
            FieldInfo field = describedField();
            field.fieldMetaAlias = QString::fromUtf8(alias);
            field.comment = field.fieldMetaAlias;
            field.fieldType = FieldType(QString::fromUtf8(editType));
            frame->setProperties(ObjectPropertyList{fieldInfoProperty(field)});
            frame->refreshWidget();
        };
        describe(number, "Номер", "string");
        describe(paid, "Оплачен", "bool");
        QVERIFY(number->getEditor() && paid->getEditor());
        head->showFrameCaption();
        // The label's text may carry markup, so it is reduced to plain text before comparing.
        const auto caption = [head] { return QTextDocumentFragment::fromHtml(head->getMainLabel()->text()).toPlainText(); };
        // Neither field has a value yet. "@Номер#б/н@" shows the text after the # for the empty
        // number, and "@Оплачен#не оплачен#оплачен@" shows its first text for the unset bool; a
        // true value picks the second.
        QCOMPARE(caption(), QStringLiteral("Заказ б/н, не оплачен"));
        form->getWidget()->show();
        // findChild looks only below the given widget, so when the editor's widget is itself the
        // line edit, the cast that follows finds it.
        auto *line = number->getEditor()->widget()->findChild<QLineEdit *>();
        if (!line)
            line = qobject_cast<QLineEdit *>(number->getEditor()->widget());
        QVERIFY(line);
        line->setFocus();
        QTest::keyClicks(line, QStringLiteral("17"));
        QCOMPARE(line->text(), QStringLiteral("17"));
        // Typing is reported once its pause is over (or before a save).
        number->getEditor()->getChangesChecker()->reportPendingChanges();
        QCOMPARE(caption(), QStringLiteral("Заказ 17, не оплачен"));
        paid->getEditor()->setValue(true);
        // The change is announced by hand, with the field's alias as the last argument, and the
        // caption must have followed by the time the emit returns.
        emit paid->getEditor()->getChangesChecker()->changed(true, QString(), QStringLiteral("Оплачен"));
        QCOMPARE(caption(), QStringLiteral("Заказ 17, оплачен"));
    }
};

QTEST_MAIN(TestFieldEditFrame)
#include "tst_fieldeditframe.moc"
