/*
 * Shared fixture code for the controller tests: it sets up the globals, builds forms and supplies
 * two widget components that forms can name by class. Each component owns a QFrame through a
 * QPointer and puts its edits in that frame's layout, so deleting the frame also deletes the child
 * widgets. initGlobals has to run before a form uses "testEdits" or "testFieldHolder", since it
 * registers their creators. SignalOrder stands apart and logs signals through Qt's meta-object
 * data.
 */
#include "controllerenv.h"

#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "objectguihelper/objectguihelper.h"
#include "platformtestenv.h"

#include "guihelper.h"
#include "scripthelper.h"
#include "stylehelper.h"

#include <QHBoxLayout>
#include <QMetaMethod>

namespace zvcontrollertest {

void initGlobals(int level)
{
    // On false nothing below runs, so neither the helper signals nor the two test creators are set
    // up.
    if (!zvformtest::initGuiFormGlobals(level))
        return;
    guiHelper->connectHelpersSignals(QVariantMap());
    ObjectWidgetCreator::addObjectWidgetCreator(new zvformtest::WidgetCreator<TestEdits>(QStringLiteral("testEdits")));
    ObjectWidgetCreator::addObjectWidgetCreator(
        new zvformtest::WidgetCreator<TestFieldHolder>(QStringLiteral("testFieldHolder")));
}

ObjectWidget *openForm(const QString &body, const ObjectPropertyList &properties)
{
    ObjectWidget *form = zvformtest::buildForm(body, properties);
    if (form)
        form->refreshWidget();
    return form;
}

QStringList takeLogLines()
{
    return zvtest::takeLogLines();
}

void FormDeleter::deleteForm()
{
    // The QPointer turns null once the form is destroyed, so a repeated signal does nothing.
    if (form)
        objectGuiHelper->deleteObject(form.data());
}

} // namespace zvcontrollertest

namespace {

// An absent property gives an invalid QVariant, which lets a caller tell "not given" from a given
// zero.
QVariant valueOf(const ObjectPropertyList &properties, const char *name)
{
    const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(properties, QLatin1String(name)));
    return p ? p->value : QVariant();
}

} // namespace

TestEdits::TestEdits(const ObjectPropertyList &properties)
{
    frame = new QFrame();
    auto *layout = new QHBoxLayout(frame);
    const QVariant count = valueOf(properties, "editCount");
    // A missing "editCount" gives 2 edits, while 0 or text that is no number gives none; 3 gives
    // edit0, edit1 and edit2.
    const int n = count.isValid() ? count.toInt() : 2;
    for (int i = 0; i < n; ++i) {
        auto *edit = new QLineEdit(frame);
        edit->setObjectName(QStringLiteral("edit%1").arg(i));
        layout->addWidget(edit);
        edits.append(edit);
    }
    setProperties(properties);
}

TestEdits::~TestEdits()
{
    destructWidget();
}

QList<QWidget *> TestEdits::getWidgets() const
{
    QList<QWidget *> result;
    for (QLineEdit *edit : edits)
        result.append(edit);
    return result;
}

int TestEdits::processKeyPress(int key, int modifiers)
{
    Q_UNUSED(key)
    Q_UNUSED(modifiers)
    ++offeredKeys;
    return keyAnswer;
}

// The edits are children of the frame and die with it, so the list is cleared to leave no dangling
// pointers. A second call, such as the destructor's, deletes null, which is harmless.
void TestEdits::destructWidget()
{
    delete frame.data();
    edits.clear();
}

TestFieldHolder::TestFieldHolder(const ObjectPropertyList &properties)
{
    frame = new QFrame();
    auto *layout = new QHBoxLayout(frame);
    setProperties(properties);
    const QString alias = valueOf(properties, "fieldMetaAlias").toString();
    FieldInfo info(alias, QVariant(), QString(), QString());
    info.fieldMetaAlias = alias;
    info.tableMetaAlias = QStringLiteral("Таблица");
    info.fieldType.editType = QStringLiteral("string");
    FieldEdit *edit = FieldEditCreator::createFieldEdit(info, nullptr, frame, false);
    // Without an editor the frame stays empty, and editor() and both list getters answer with null
    // or empty lists.
    if (edit) {
        fieldEdit = edit;
        edit->setParentWidget(this);
        if (QWidget *widget = edit->widget())
            layout->addWidget(widget);
    }
}

TestFieldHolder::~TestFieldHolder()
{
    destructWidget();
}

FieldEdit *TestFieldHolder::editor() const
{
    return qobject_cast<FieldEdit *>(fieldEdit.data());
}

QList<QWidget *> TestFieldHolder::getWidgets() const
{
    FieldEdit *edit = editor();
    return edit && edit->widget() ? QList<QWidget *>{edit->widget()} : QList<QWidget *>();
}

QList<FieldEditPointer> TestFieldHolder::getFieldEdits() const
{
    return fieldEdit ? QList<FieldEditPointer>{fieldEdit.data()} : QList<FieldEditPointer>();
}

void TestFieldHolder::destructWidget()
{
    delete frame.data();
}

// Goes through inherited methods too, and matches by bare name, so every overload of a listed
// signal is connected.
void SignalOrder::watch(QObject *object, const QStringList &names)
{
    const QMetaObject *meta = object->metaObject();
    const int slot = metaObject()->indexOfSlot("record()");
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // record() takes no arguments, so it fits any signal; the direct connection appends the
        // entry before the emit returns.
        if (method.methodType() == QMetaMethod::Signal && names.contains(QString::fromLatin1(method.name())))
            QMetaObject::connect(object, i, this, slot, Qt::DirectConnection);
    }
}

// sender() and senderSignalIndex() are meaningful only while a signal is calling this slot.
// Entries are full signatures: a signal changed(int) is logged as "changed(int)", not "changed".
void SignalOrder::record()
{
    const QMetaMethod method = sender()->metaObject()->method(senderSignalIndex());
    order.append(QString::fromLatin1(method.methodSignature()));
}
