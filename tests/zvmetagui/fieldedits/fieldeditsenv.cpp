/*
 * Provides a small form for testing field editors, and helpers that make, fill and type into a
 * single editor without a form. In a form, the data source loads one record by its id, and a field
 * frame finds the source named "main" through the root object, picks its field by alias and
 * creates the editor on the first successful refresh. Saving goes the other way: the source
 * collects the editors from the root and writes their fields in one transaction. The globals have
 * to be set up first, since the creators and the database helpers come from there.
 */
#include "fieldeditsenv.h"

#include "fieldedits/fieldeditcreator.h"
#include "objectguihelper/objectguihelper.h"

#include "dbutils.h"
#include "guihelper.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "scripthelper.h"
#include "stylehelper.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// Ties the class name "testDataSource" to the type, so that a form description can ask for the
// source by name.
class DataSourceCreator : public ObjectDataSourceCreator
{
public:
    DataSourceCreator() { objectClass = QStringLiteral("testDataSource"); }
    ObjectBase *construct(const ObjectPropertyList &properties) override { return new TestDataSource(properties); }
};

// Gives an empty string when the property is missing, so callers cannot tell missing from empty.
// They rely on this: the record id becomes 0 and the button takes its default text.
QString textProperty(const ObjectPropertyList &properties, const QString &name)
{
    const auto property = findPropertyAs<ObjectQVariantProperty>(properties, name);
    return property ? property->value.toString() : QString();
}

} // namespace

namespace zvfieldeditstest {

// The creators are registered only when initGuiFormGlobals returns true; after false this function
// adds nothing.
void initGlobals(int level, bool init)
{
    if (!zvformtest::initGuiFormGlobals(level, init))
        return;
    ObjectWidgetCreator::addObjectWidgetCreator(new zvformtest::WidgetCreator<TestDialog>(QStringLiteral("testDialog")));
    ObjectWidgetCreator::addObjectWidgetCreator(new zvformtest::WidgetCreator<TestFieldFrame>(QStringLiteral("testFieldFrame")));
    ObjectWidgetCreator::addObjectWidgetCreator(new zvformtest::WidgetCreator<TestPushButton>(QStringLiteral("testButton")));
    ObjectDataSourceCreator::addObjectDataSourceCreator(new DataSourceCreator());
}

QStringList takeLogLines()
{
    return zvtest::takeLogLines();
}

void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        // ASCII letters and digits have Qt key codes equal to their upper-case character: "a"
        // gives 0x41, Qt::Key_A, and "5" gives 0x35. Cyrillic letters, spaces and punctuation get
        // Key_unknown, so an editor has to take them from the event text.
        const int key = ch.isLetterOrNumber() && ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        // sendEvent delivers before it returns, so the events can live on the stack and the text
        // arrives in order.
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// The host has no parent, so the caller must delete it. The layout installs itself on the host,
// and makeEdit needs it there.
QWidget *makeHost(const QSize &size)
{
    auto *host = new QWidget();
    new QVBoxLayout(host);
    host->resize(size);
    return host;
}

// Returns null when the creator makes no editor. Adding the widget to the layout makes it a child
// of the host, so it is deleted with the host.
FieldEdit *makeEdit(QWidget *host, const FieldInfo &info, ChangesChecker *checker, bool multiline)
{
    FieldEdit *edit = FieldEditCreator::createFieldEdit(info, checker, host, multiline);
    if (edit && edit->widget())
        host->layout()->addWidget(edit->widget());
    return edit;
}

// Starts from the editor's own field info, so the type, aliases and properties stay as they were
// and only the value and its text change. A null value gives an empty text.
void showValue(FieldEdit *edit, const QVariant &value)
{
    FieldInfo info = edit->getFieldInfo();
    info.currentValue = value;
    info.currentView = value.toString();
    edit->setField(info);
}

// The alias also serves as the first constructor argument, and the table alias is fixed, so all
// fields made here name the same table.
FieldInfo field(const QString &editType, const QString &fieldMetaAlias, const QVariantMap &properties)
{
    FieldInfo result(fieldMetaAlias, QVariant(), QString(), QString());
    result.fieldMetaAlias = fieldMetaAlias;
    result.tableMetaAlias = QStringLiteral("Таблица");
    result.fieldType.editType = editType;
    result.properties = properties;
    return result;
}

} // namespace zvfieldeditstest

// ---- the form stand-ins -----------------------------------------------------------------------

TestDialog::TestDialog(const ObjectPropertyList &properties)
{
    frame = new QFrame();
    layout = new QVBoxLayout(frame);
    checker = new ChangesChecker();
    setProperties(properties);
}

TestDialog::~TestDialog()
{
    destructWidget();
}

// Either argument may be null, and each is handled on its own: the object gets the frame as
// parent, the widget goes into the layout.
void TestDialog::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    if (childObjectWidget)
        childObjectWidget->setParentWidget(frame);
    if (childWidget && layout)
        layout->addWidget(childWidget);
}

void TestDialog::destructWidget()
{
    ObjectWidget::destructWidget();
    if (frame) {
        // A QWidget deletes its children. The children's widgets are detached first because their
        // own objects delete them, as the field frame and the button do; otherwise they would go
        // with this frame.
        for (const ObjectWidgetPointer &child : getChildObjectWidgets())
            if (child && child->getWidget())
                child->getWidget()->setParent(nullptr);
        delete frame.data();
    }
    delete checker;
    // Set to null so that a second call, from the destructor after an explicit one, does not
    // delete the checker twice.
    checker = nullptr;
}

TestDataSource::TestDataSource(const ObjectPropertyList &properties)
{
    setProperties(properties);
    tableAlias = textProperty(properties, QStringLiteral("tableAlias"));
    // A missing or non-numeric id becomes 0, and the refresh then looks for record 0.
    recordId = textProperty(properties, QStringLiteral("objectId")).toULongLong();
    if (objectHelper)
        setObjectInfo(objectHelper->getObjectByAlias(tableAlias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                                     ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))));
}

// Loads on first use and afterwards returns the same unit without reading again. The result is
// null when there is no data helper or it gives no unit, so callers have to test it.
ObjectDataUnit *TestDataSource::unit()
{
    if (!objectDataUnit)
        refreshDataSource();
    return objectDataUnit.data();
}

void TestDataSource::refreshDataSource()
{
    if (!objectDataHelper)
        return;
    if (!objectDataUnit)
        objectDataUnit = objectDataHelper->getContentDataUnit(objectInfo, ObjectHelper::ObjectInfo(),
                                                              ObjectHelper::ObjectInfo());
    if (!objectDataUnit)
        return;
    // The unit is created once, but this query runs on each refresh. With the alias "Товар" and
    // the id 7 the condition is "Товар.Код = :id" with 7 bound to id; the alias becomes part of
    // the text.
    objectDataUnit->refresh(QStringList{QStringLiteral("%1.Код = :id").arg(tableAlias)},
                            QueryBindValueList{QueryBindValue(QStringLiteral("id"), QVariant::fromValue(recordId))});
}

void TestDataSource::save()
{
    auto *root = qobject_cast<ObjectWidget *>(getRootObject());
    // Calling unit() here also loads the unit if needed, so objectDataUnit can be used below. An
    // early return leaves lastSaveResult at its former value.
    if (!root || !unit())
        return;
    const QList<FieldEditPointer> edits = root->getFieldEdits();
    // The editors are prepared before their fields are read, and all fields are gathered before
    // the transaction starts.
    FieldEdit::prepareEdits(edits);
    QList<FieldInfo> fields;
    for (FieldEdit *edit : FieldEdit::toFieldEdits(edits))
        fields.append(edit->getField());
    dbUtils->startTransaction();
    const ObjectOperationResult result =
        objectDataHelper->updateObject(objectDataUnit->getDataPurpose(), recordId, fields, false);
    lastSaveResult = result.result;
    // Only "SUCCESS" commits and cleans the editors. With another result the transaction is rolled
    // back and cleanEdits is not called, so the edits are not marked as done.
    if (result.result == QLatin1String("SUCCESS")) {
        dbUtils->commitTransaction();
        FieldEdit::cleanEdits(edits);
    } else {
        dbUtils->rollbackTransaction();
    }
}

TestFieldFrame::TestFieldFrame(const ObjectPropertyList &properties)
{
    frame = new QFrame();
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(4, 2, 4, 2);
    caption = new QLabel(frame);
    caption->setMinimumWidth(120);
    layout->addWidget(caption);
    setProperties(properties);
    fieldMetaAlias = textProperty(properties, QStringLiteral("fieldMetaAlias"));
}

TestFieldFrame::~TestFieldFrame()
{
    destructWidget();
}

void TestFieldFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
    // The data source "main" of the form (a test class, so looked up by name).
    ObjectBase *root = getRootObject();
    auto *source =
        root ? qobject_cast<TestDataSource *>(root->findObjectInChildObjects(QStringLiteral("main"))) : nullptr;
    ObjectDataUnit *unit = source ? source->unit() : nullptr;
    if (!unit)
        return;
    FieldInfo info;
    // The loop does not stop at a match, so the last field with this alias wins. Without a match
    // the alias in info stays empty, which the next test catches.
    for (const FieldInfo &candidate : unit->getObjectFields(false))
        if (candidate.fieldMetaAlias == fieldMetaAlias)
            info = candidate;
    if (info.fieldMetaAlias.isEmpty())
        return;
    // The editor and the caption are made on the first successful refresh only; later ones just
    // set new values in the same editor.
    if (!fieldEdit) {
        auto *dialog = qobject_cast<TestDialog *>(getRootObject());
        // The checker is null when the root is not a TestDialog.
        fieldEdit = FieldEditCreator::createFieldEdit(info, dialog ? dialog->getChecker() : nullptr, frame, false);
        if (!fieldEdit)
            return;
        fieldEdit->setRootWidget(qobject_cast<ObjectWidget *>(getRootObject()));
        fieldEdit->setParentWidget(this);
        caption->setText(info.comment.isEmpty() ? info.fieldName : info.comment);
        if (QWidget *editorWidget = fieldEdit->widget())
            frame->layout()->addWidget(editorWidget);
    }
    // Row 0 is the record, since the source filters by one id.
    info.currentValue = unit->getObjectFieldValue(fieldMetaAlias, 0);
    info.currentView = unit->getObjectFieldView(fieldMetaAlias, 0);
    info.currentType = unit->getObjectFieldType(fieldMetaAlias, 0);
    fieldEdit->setField(info);
    // Sent after setField, so whoever listens finds the new value in the editor.
    emit fieldEdit->fieldRefreshed();
}

// Empty until a refresh has created the editor, so the list holds no null entry.
QList<FieldEditPointer> TestFieldFrame::getFieldEdits() const
{
    return fieldEdit ? QList<FieldEditPointer>{fieldEdit.data()} : QList<FieldEditPointer>();
}

void TestFieldFrame::destructWidget()
{
    ObjectWidget::destructWidget();
    // Takes the caption and the editor's widget along, as both are children of the frame.
    delete frame.data();
}

TestPushButton::TestPushButton(const ObjectPropertyList &properties)
{
    pushButton = new QPushButton();
    // Passes the inner button's click on as this object's own, so a form can connect to it without
    // knowing the QPushButton.
    connect(pushButton.data(), &QPushButton::clicked, this, &TestPushButton::clicked);
    setProperties(properties);
    const QString text = textProperty(properties, QStringLiteral("text"));
    pushButton->setText(text.isEmpty() ? QStringLiteral("Сохранить") : text);
}

TestPushButton::~TestPushButton()
{
    destructWidget();
}

void TestPushButton::destructWidget()
{
    ObjectWidget::destructWidget();
    delete pushButton.data();
}
