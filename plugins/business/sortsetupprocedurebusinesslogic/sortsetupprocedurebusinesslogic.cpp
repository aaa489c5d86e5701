// The sort procedure: the sort keys of a table.
#include "sortsetupprocedurebusinesslogic.h"

#include "fieldsetupdialog.h"
#include "fieldsetuprows.h"
#include "sortrows.h"

#include "log.h"
#include "objectguihelper/objectguihelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QDataStream>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>

using namespace zvfieldsetup;

namespace {

const char *const windowName = "ОкноРедактораСортировки";
const char *const editorName = "ФреймРедактораСортировки";
const char *const treeName = "ДеревоПолейСортировки";

// The names above hold Cyrillic letters as UTF-8 bytes, so they must be decoded with fromUtf8; a
// Latin-1 conversion would garble them and the lookups by name would find nothing.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Sets found to tell an absent property from one that holds an empty list, since both return an
// empty list. A property of another type fails the cast and counts as absent.
QList<FieldInfo> fieldsOf(const ObjectPropertyList &properties, const QString &name, bool *found)
{
    const auto property = qSharedPointerObjectCast<ObjectFieldsProperty>(ObjectProperty::findInList(properties, name));
    *found = !property.isNull();
    return property ? property->fieldInfos : QList<FieldInfo>();
}

} // namespace

SortSetupProcedureBusinessLogic::SortSetupProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                 const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("SortSetupProcedureBusinessLogic"));
}

// Opens a sort dialog from the properties given. The helper and the three setting lists stay in
// members, so a later call may pass only what has changed.
void SortSetupProcedureBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    if (ObjectProperty::findInList(properties, QStringLiteral("fieldsHelperObject")))
        fieldsHelper = fieldsHelperOf(properties);
    bool found = false;
    QList<FieldInfo> given = fieldsOf(properties, QStringLiteral("settingFields"), &found);
    // A list that was passed replaces the remembered one even when it is empty; one that was not
    // passed leaves it alone.
    if (found)
        settingFields = given;
    given = fieldsOf(properties, QStringLiteral("settingFieldGroups"), &found);
    if (found)
        settingFieldGroups = given;
    given = fieldsOf(properties, QStringLiteral("settingSorts"), &found);
    if (found)
        settingSorts = given;
    // Sorts alone do not open the dialog: without a helper there must be at least one field or
    // group to build the tree from.
    if (!fieldsHelper && settingFields.isEmpty() && settingFieldGroups.isEmpty())
        return;
    // Unlike the lists above, these two are overwritten on every call that gets this far, so
    // leaving them out clears them. Windows already open keep their own copies in runs.
    refreshReceiverProperty = ObjectProperty::findInList(properties, QStringLiteral("refreshReceiver"));
    refreshMethodProperty = ObjectProperty::findInList(properties, QStringLiteral("refreshMethod"));

    QList<FieldInfo> fields = fieldsHelper ? fieldsHelper->getAllFields() : settingFields;
    QList<FieldInfo> groups = fieldsHelper ? fieldsHelper->getFieldGroups() : settingFieldGroups;
    // Without a helper this stays empty, so every entry gets a displayedOrder of -1 and its tree
    // row is "hidden".
    QList<FieldInfo> displayed;
    if (fieldsHelper) {
        const QList<FieldInfo> tableFields = fieldsHelper->getFields();
        // The empty groups are those of the table's own groups: a shown
        // group that holds its fields through a hidden subgroup is no
        // empty group.
        const QStringList empty = zvsortrows::emptyFieldGroups(tableFields, fieldsHelper->getFieldGroups());
        const QList<FieldInfo> tableGroups = zvsortrows::markedGroups(fieldsHelper->getFieldGroups(), empty);
        displayed = fieldsHelper->getDisplayedFields(fieldsHelper->getSetting(), tableFields, tableGroups, true,
                                                     QString());
        const QList<FieldInfo> shownGroups = fieldsHelper->getDisplayedFieldGroups(
            fieldsHelper->getSetting(), tableFields, tableGroups, true, QString());
        // Fields and groups share one list because positions count both: with field A, group G and
        // field B in view order, B gets 2, not 1. Appending the groups at the end is fine, as
        // fieldsWithDisplayedOrder sorts its copy first.
        displayed << zvsortrows::markedGroups(shownGroups, empty);
    }
    const QList<FieldInfo> entries = zvsortrows::fieldsWithDisplayedOrder(fields, groups, displayed);

    ObjectPropertyList windowProperties;
    windowProperties << valueProperty(QStringLiteral("baseTreeWidgetColumns"),
                                      systemUtils->variantListToJson(zvsortrows::treeColumns(), true));
    windowProperties << valueProperty(QStringLiteral("baseTreeWidgetRows"),
                                      systemUtils->variantListToJson(zvsortrows::treeRows(entries), true));
    auto *sorts =
        new ObjectFieldsProperty(QStringLiteral("settingSorts"), fieldsHelper ? fieldsHelper->getSorts() : settingSorts);
    sorts->privateProperty = false;
    windowProperties << ObjectPropertyPointer(sorts);
    windowProperties << valueProperty(QStringLiteral("modal"),
                                      objectHelper && objectHelper->checkProperty(properties, QStringLiteral("modal"), false),
                                      QStringList(), true);
    if (!fieldsHelper)
        windowProperties << valueProperty(QStringLiteral("features"),
                                          QVariantMap{{QStringLiteral("openedInEditor"), true}}, QStringList(), true);

    ObjectWidget *created = createDialog(text(windowName), QStringLiteral("setSortsDialog"),
                                         windowProperties);
    if (!created) {
        ZV_LOG(Log::Messages) << "SortSetupProcedureBusinessLogic::No window component";
        return;
    }
    const QPointer<ObjectWidget> window(created);
    // Drops the runs whose window has been destroyed, which the QPointer shows by turning null.
    // Going backwards keeps the indexes still to be visited valid after removeAt.
    for (int i = runs.size() - 1; i >= 0; --i) {
        if (!runs.at(i).first)
            runs.removeAt(i);
    }
    // The run records the values of this call. If a second table's dialog is opened while the
    // first is still open, the members change, but saving in the first still reaches the first
    // table's helper and refresh method.
    runs << qMakePair(window, Run{fieldsHelper, refreshReceiverProperty, refreshMethodProperty});
    // The leading "1" is the code that Qt's SLOT() macro puts before a signature; it is written by
    // hand because the slot is passed as a string.
    window->connectVirtualSignal(QStringLiteral("sortsSaved(QVariantList)"), this,
                                 QStringLiteral("1saveSorts(QVariantList)"));
    connect(window, SIGNAL(userSignal(int, QVariant)), this, SLOT(resetToDefault(int, QVariant)));
    // A double click on a field (or "Добавить") puts it below the keys
    // already chosen.
    if (QTreeWidget *tree = treeOf(window, text(treeName))) {
        tree->setDragEnabled(true);
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [this, window](QTreeWidgetItem *, int) { addCurrentField(window); });
    }
    if (QAbstractButton *add = buttonOf(window, text("КнопкаДобавитьСортировку")))
        connect(add, &QAbstractButton::clicked, this, [this, window] { addCurrentField(window); });
    refreshAndShow(window);
}

// Finds the run of the window a signal came from. The sender may be the window itself or a widget
// inside it, so both it and its root are compared. With no match, the values of the latest call
// are used.
SortSetupProcedureBusinessLogic::Run SortSetupProcedureBusinessLogic::runOf(QObject *from)
{
    auto *object = qobject_cast<ObjectWidget *>(from);
    ObjectWidget *root = object ? object->getRootWidget() : nullptr;
    for (const auto &run : qAsConst(runs)) {
        if (run.first && (run.first.data() == object || run.first.data() == root))
            return run.second;
    }
    return Run{fieldsHelper, refreshReceiverProperty, refreshMethodProperty};
}

// Adds the tree's current field to the sort keys by imitating a drag and drop onto the editor,
// then moves the new key to the end.
void SortSetupProcedureBusinessLogic::addCurrentField(ObjectWidget *window)
{
    QTreeWidget *tree = treeOf(window, text(treeName));
    ObjectWidget *editor = partOf(window, text(editorName));
    QTreeWidgetItem *item = tree ? tree->currentItem() : nullptr;
    QWidget *target = editor ? editor->getWidget() : nullptr;
    if (!item || !target || item->data(0, Qt::UserRole + 10).isValid())
        return;
    const QString alias = item->data(0, treeNameRole).toString();
    // An item with children is not added as a key.
    if (alias.isEmpty() || item->childCount() > 0)
        return;
    QString group;
    if (QTreeWidgetItem *parent = item->parent())
        group = parent->data(0, treeNameRole).toString();
    // The editor takes fields as drops of "itemNames": hand it one.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stream carries no field names, so the order alias, caption, group is part of the
    // "itemNames" format and must match what the editor reads. A top-level item sends an empty
    // group.
    stream << alias << item->text(0) << group;
    QMimeData mime;
    mime.setData(QStringLiteral("itemNames"), bytes);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once and does not delete the event, so the events and the mime data
    // can live on the stack.
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The editor puts a dropped field on top; a chosen one goes last.
    if (auto *keys = target->findChild<QTreeWidget *>()) {
        if (keys->topLevelItemCount() > 1) {
            keys->setCurrentItem(keys->topLevelItem(0));
            // One move per row below: with four keys, the new one goes from index 0 to 3 in three
            // moves. This relies on the moved row staying current. The slot is called by name, so
            // renaming it fails only at run time.
            for (int i = 1; i < keys->topLevelItemCount(); ++i)
                QMetaObject::invokeMethod(editor, "onItemMoveDownClicked");
        }
    }
}

// The helper stores the keys before the refresh method is called with the same list. Without a
// helper, the refresh method is the only one to receive them.
void SortSetupProcedureBusinessLogic::saveSorts(QVariantList sortsList)
{
    const Run run = runOf(sender());
    if (run.fieldsHelper)
        run.fieldsHelper->saveSorts(sortsList);
    const auto receiver = qSharedPointerObjectCast<ObjectQObjectProperty>(run.refreshReceiverProperty);
    const auto method = qSharedPointerObjectCast<ObjectQVariantProperty>(run.refreshMethodProperty);
    // Both the receiver and the method name are needed; if either was not given, the refresh is
    // skipped.
    if (receiver && method && systemUtils)
        systemUtils->execMethod(receiver->object.data(), method->value.toString(), Q_ARG(QVariantList, sortsList));
}

// Loads the helper's default sorts into the editor for role 0 only. It does not call saveSorts, so
// the defaults are stored only once the window reports sortsSaved.
void SortSetupProcedureBusinessLogic::resetToDefault(int role, QVariant data)
{
    Q_UNUSED(data)
    if (role != 0)
        return;
    const Run run = runOf(sender());
    if (!run.fieldsHelper)
        return;
    auto *from = qobject_cast<ObjectWidget *>(sender());
    ObjectWidget *root = from ? from->getRootWidget() : nullptr;
    if (!root || !objectGuiHelper)
        return;
    // The search starts at the root because the sender may be an inner widget that does not
    // contain the editor.
    ObjectWidget *editor =
        objectGuiHelper->getObjectWidgetByName(root, QStringLiteral("sortOrderFrame"), text(editorName));
    if (!editor)
        return;
    auto *sorts = new ObjectFieldsProperty(QStringLiteral("settingSorts"), run.fieldsHelper->getDefaultSorts());
    sorts->privateProperty = true;
    editor->setProperties(ObjectPropertyList{ObjectPropertyPointer(sorts)});
    // The refresh has to follow setProperties, so that the editor is redrawn from the new sorts.
    editor->refreshWidget();
}

// ---- the creator -------------------------------------------------------------------------------

QString SortSetupProcedureBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString SortSetupProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("sortTable");
}

BaseBusinessLogic *SortSetupProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                  const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    // Each call makes a new object and no pointer to it is kept here, so the caller has to hold on
    // to it.
    return new SortSetupProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
