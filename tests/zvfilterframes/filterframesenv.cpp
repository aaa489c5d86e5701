/*
 * Builds filter frames for tests and drives them with synthetic events instead of a real pointer.
 * After initGlobals has prepared the form globals, a test makes either a single object with create
 * or an EditorForm, in which an editor and a drop bin are connected to each other. dropOn and
 * mouse then send events straight to the widgets, and filters, mainBlock and elementsOf read back
 * the resulting state. Frame slots are invoked by name, so a wrong name or return type fails at
 * run time, not at compile time.
 */
#include "filterframesenv.h"

#include "objectbasetemplate.h"
#include "objects/objectbasecreator.h"
#include "objects/objectcomponent.h"
#include "systemutils.h"

#include <QApplication>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QJsonDocument>
#include <QMimeData>
#include <QMouseEvent>

namespace zvfiltertest {

void initGlobals(int level)
{
    // The return also protects the call below, which dereferences systemUtils.
    if (!zvformtest::initGuiFormGlobals(level, true))
        return;
    // The program reads every component file when it runs from files; the
    // test takes the block header from the platform storage by hand.
    ObjectComponentCreator::loadComponentCreator(
        systemUtils->getDataDir(0) + QStringLiteral("/templates/components/conditionBlockFrameTemplate.gui"), QString(),
        false);
}

ObjectPropertyPointer value(const QString &name, const QVariant &value)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, value));
}

// The template is filled first because the creator picks the class from it. The caller receives a
// raw pointer that nothing here deletes.
ObjectWidget *create(const QString &objectClass, const QString &objectName, const ObjectPropertyList &properties)
{
    auto *objectTemplate = new ObjectBaseTemplate();
    objectTemplate->setObjectType(QStringLiteral("widget"));
    objectTemplate->setObjectClass(objectClass);
    objectTemplate->setObjectName(objectName);
    ObjectWidget *object = ObjectWidgetCreator::createObjectWidget(objectTemplate, properties, nullptr, nullptr, true);
    if (!object) {
        // Without an object nothing has taken the template over, so it is deleted here; on success
        // it is left alive for the object.
        ObjectBaseTemplate::deleteTree(objectTemplate);
        return nullptr;
    }
    object->refreshWidget();
    object->showWidget();
    return object;
}

// Each early return leaves the members not yet found at nullptr, so a test should check editor and
// bin before using them.
EditorForm::EditorForm(const ObjectPropertyList &editorProperties)
{
    // The names Фильтры and Корзина in this markup are the keys of the lookups below; change them
    // together.
    form = zvformtest::buildForm(QStringLiteral(
        "<widget class=\"baseFrame\" name=\"Форма\">"
        "<property name=\"showCaption\"><bool>false</bool></property>"
        "<property name=\"canHide\"><bool>false</bool></property>"
        "<widget class=\"baseBoxLayout\" name=\"Колонка\">"
        "<property name=\"direction\"><string>TopToBottom</string></property>"
        "<widget class=\"filterEditorFrame\" name=\"Фильтры\"/>"
        "<widget class=\"dropBinFrame\" name=\"Корзина\"/>"
        "</widget></widget>"));
    if (!form)
        return;
    form->refreshWidget();
    editor = qobject_cast<ObjectWidget *>(form->findObjectInAllChildObjects(QStringLiteral("Фильтры")));
    bin = qobject_cast<ObjectWidget *>(form->findObjectInAllChildObjects(QStringLiteral("Корзина")));
    root = form->getWidget();
    if (!editor || !bin)
        return;
    // Refreshed once the form is whole, so that both reach the root widget.
    editor->setProperties(editorProperties.isEmpty() ? ObjectPropertyList{organisationFields()} : editorProperties);
    editor->refreshWidget();
    bin->refreshWidget();
    // String-based connections are needed since the frames are known here only as ObjectWidget.
    // The bin's three signals are passed on as the editor's own signals, and the editor in turn
    // tells the bin when to show or hide.
    QObject::connect(bin, SIGNAL(enterOnTrashBox()), editor, SIGNAL(enterOnTrashBox()));
    QObject::connect(bin, SIGNAL(leaveFromTrashBox()), editor, SIGNAL(leaveFromTrashBox()));
    QObject::connect(bin, SIGNAL(mouseReleaseOnTrashBox()), editor, SIGNAL(mouseReleaseOnTrashBox()));
    QObject::connect(editor, SIGNAL(changeTrashBoxVisible(bool)), bin, SLOT(trashBoxVisibleChanged(bool)));
}

EditorForm::~EditorForm()
{
    // Only the form is deleted: editor, bin and root are pointers into its tree, and deleting them
    // as well would free them twice.
    delete form;
}

void EditorForm::show(int width, int height)
{
    if (!root)
        return;
    root->resize(width, height);
    root->show();
    // Lets the pending show and layout events run, so that widget sizes are settled before dropOn
    // or mouse computes points from them.
    QApplication::processEvents();
}

ObjectPropertyPointer organisationFields()
{
    QList<FieldInfo> fields;
    for (const char *alias : {"Наименование", "ИНН"}) {
        FieldInfo field;
        field.fieldMetaAlias = QString::fromUtf8(alias);
        field.comment = field.fieldMetaAlias;
        field.tableMetaAlias = QStringLiteral("Организации");
        field.fieldType = FieldType(QStringLiteral("string"));
        fields << field;
    }
    return ObjectPropertyPointer(new ObjectFieldsProperty(QStringLiteral("allFields"), fields));
}

// For fieldData("T", "F") the JSON is [{"columnsData":[{"data":{"fma":"F","tma":"T"}}]}]. It is
// written as a QString through QDataStream, so the bytes carry a length prefix and UTF-16 text; a
// reader must stream a QString out before parsing.
QByteArray mimeJson(const QVariantMap &data)
{
    const QVariantList payload{QVariantMap{{QStringLiteral("columnsData"), QVariantList{QVariantMap{{QStringLiteral("data"), data}}}}}};
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << QString::fromUtf8(QJsonDocument::fromVariant(payload).toJson(QJsonDocument::Compact));
    return bytes;
}

bool dropOn(QWidget *target, const QVariantMap &data)
{
    if (!target)
        return false;
    QMimeData mime;
    mime.setData(QStringLiteral("mime_json"), mimeJson(data));
    // The drop lands in the middle of the target: a 640 by 480 widget gets the point (320, 240).
    const QPoint point(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // As in a real drag, a widget that refuses the enter event receives no move and no drop.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QApplication::processEvents();
    return drop.isAccepted();
}

QVariantMap fieldData(const QString &table, const QString &field)
{
    return QVariantMap{{QStringLiteral("fma"), field}, {QStringLiteral("tma"), table}};
}

QVariantMap operatorData(const QString &operatorName)
{
    return QVariantMap{{QStringLiteral("fo"), operatorName}};
}

QVariantList filters(ObjectWidget *editor, const char *slot)
{
    QVariantList result;
    // A direct connection is required to get a return value. The list stays empty when the editor
    // is null or the call fails, the same as for an editor without filters.
    if (editor)
        QMetaObject::invokeMethod(editor, slot, Qt::DirectConnection, Q_RETURN_ARG(QVariantList, result));
    return result;
}

ObjectWidget *mainBlock(ObjectWidget *editor)
{
    ObjectWidget *block = nullptr;
    if (editor)
        QMetaObject::invokeMethod(editor, "getMainBlock", Qt::DirectConnection, Q_RETURN_ARG(ObjectWidget *, block));
    return block;
}

QList<ObjectWidget *> elementsOf(ObjectWidget *block)
{
    QList<ObjectWidget *> result;
    if (!block)
        return result;
    // Null entries are skipped, and so are children of other classes. To look inside a nested
    // block, call this again on that element.
    for (const ObjectWidgetPointer &child : block->getChildObjectWidgets()) {
        if (child && (child->getObjectClass() == QLatin1String("conditionBlockFrame")
                      || child->getObjectClass() == QLatin1String("filterFrame")))
            result.append(child.data());
    }
    return result;
}

void mouse(QWidget *root, QEvent::Type type, QWidget *at, const QPoint &point)
{
    // The event always goes to the root, so the point is converted through global coordinates.
    // With at placed at (10, 20) in the root, the point (5, 5) becomes (15, 25). Without at, the
    // point is taken as already relative to the root.
    const QPoint inRoot = at ? root->mapFromGlobal(at->mapToGlobal(point)) : point;
    // Qt reports the buttons still held after the event, so a release carries none.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, inRoot, root->mapToGlobal(inRoot), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(root, &event);
    QApplication::processEvents();
    // processEvents does not carry out deleteLater requests, so they are flushed here. Element
    // pointers taken before the call may be dangling afterwards; fetch them again with elementsOf.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace zvfiltertest
