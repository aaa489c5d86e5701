/*
 * Shows the rights of one role as two trees, objects grouped by type on the left and the actions
 * of the chosen object or type on the right, and writes them to a register when the form is saved.
 * refreshWidget loads the records into accessInfo, which is the working copy: ticks and filter
 * choices change it, and writeRights turns it into rows. The tree items hold names and ids, not
 * pointers, and find their record again by name. unsavedRights stays set from the first change
 * until a save or a refresh, so that the form's changed state can be restored if something else
 * resets it.
 */
#include "accessrightsvirtualparttableframe.h"

#include "datasource/basedatasource.h"
#include "dbutils.h"
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "systemutils.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSet>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char *const registerAlias = "РегистрСведений.ДоступКОбъектам";
const char *const saveError = "Ошибка сохранения(1)!\nУ Вас нет прав на выполнение данной операции!";
// What the items carry under these roles depends on the tree. In the objects tree codeRole is the
// object's nameEntity. In the action list codeRole is the action id in column 0 and the filter id
// in column 1, keyRole is the object name, the type name or "allChecked", and kindRole tells
// whether an action row stands for one "object" or a whole "type".
const int codeRole = Qt::UserRole;
const int keyRole = Qt::UserRole + 1;
const int kindRole = Qt::UserRole + 2;

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

void setupTree(QTreeWidget *tree)
{
    tree->setAlternatingRowColors(true);
    tree->setUniformRowHeights(true);
    tree->setItemsExpandable(true);
    tree->setAllColumnsShowFocus(true);
}

bool isChecked(const QTreeWidgetItem *item)
{
    // A partial tick counts as checked. An action that some objects of a type have therefore does
    // not stop the "select all" row from being ticked.
    return item->checkState(0) != Qt::Unchecked;
}

void showSaveError()
{
    if (systemUtils)
        systemUtils->showErrorMessage(text(saveError), QString(), QString(), QString(), 0, 3);
}

} // namespace

// ---- construction ------------------------------------------------------------------------------

AccessRightsVirtualPartTableFrame::AccessRightsVirtualPartTableFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("AccessRightsVirtualPartTableFrame"));
    // The frame is made without a parent, so until it is placed in a form nothing but this object
    // deletes it.
    frame = new QFrame();
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);

    objectsTreeWidget = new QTreeWidget(frame);
    objectsTreeWidget->setObjectName(QStringLiteral("objectsTreeWidget"));
    setupTree(objectsTreeWidget);
    objectsTreeWidget->setRootIsDecorated(true);
    objectsTreeWidget->setColumnCount(1);
    objectsTreeWidget->setHeaderLabels(QStringList{text("Объект")});

    listActions = new QTreeWidget(frame);
    listActions->setObjectName(QStringLiteral("listActions"));
    setupTree(listActions);
    listActions->setRootIsDecorated(false);
    listActions->setColumnCount(2);
    listActions->setHeaderLabels(QStringList{text("Список действий для объекта"), text("Фильтры")});
    listActions->setColumnWidth(0, 200);
    listActions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listActions->setDragEnabled(false);
    listActions->setAcceptDrops(false);
    listActions->setDragDropMode(QAbstractItemView::NoDragDrop);

    // The slot runs whenever the current item changes, by mouse, keyboard or code, and not on
    // activation as its name suggests.
    connect(objectsTreeWidget, &QTreeWidget::currentItemChanged, this,
            &AccessRightsVirtualPartTableFrame::on_objectsTreeWidget_itemActivated);
    layout->addWidget(objectsTreeWidget);
    layout->addWidget(listActions);
    ObjectWidget::setProperties(properties);
}

AccessRightsVirtualPartTableFrame::~AccessRightsVirtualPartTableFrame()
{
    // The frame goes later, from the event loop, because an event of one of its widgets may still
    // be running. The records go at once. If destructWidget has already asked for the deletion,
    // the second request changes nothing.
    if (frame)
        frame->deleteLater();
    clearAccessList();
}

QWidget *AccessRightsVirtualPartTableFrame::getWidget() const
{
    return frame.data();
}

void AccessRightsVirtualPartTableFrame::destructWidget()
{
    if (frame)
        frame->deleteLater();
}

void AccessRightsVirtualPartTableFrame::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
}

void AccessRightsVirtualPartTableFrame::clearAccessList()
{
    // The list owns its records, so pointers got from firstRecordOf end here.
    qDeleteAll(accessInfo);
    accessInfo.clear();
}

// ---- refresh -----------------------------------------------------------------------------------

void AccessRightsVirtualPartTableFrame::findMainDataSource()
{
    // Once found, the source is kept and the signals below are connected to it. While the form has
    // none yet, each refresh tries again.
    if (mainDataSource)
        return;
    auto *root = qobject_cast<ObjectWidget *>(getRootObject());
    if (!root)
        return;
    // The root object's property holds the name of the data source, not the source itself. The
    // object is then looked up by that name among the root's children.
    const auto name = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(root->getAllProperties(), QStringLiteral("mainDataSourceTemplate")));
    if (!name)
        return;
    mainDataSource = qobject_cast<BaseDataSource *>(
        root->findObjectInChildObjects(name->value.toString(), QStringLiteral("*"), QStringLiteral(".")));
    // The frame's changes are changes of the form: the data source keeps
    // the form's changed state, and a save that resets it while rights are
    // still not stored (a failed write) finds them marked again.
    if (mainDataSource) {
        connect(this, &ObjectWidget::dataChanged, mainDataSource.data(), &BaseDataSource::setDataChanged,
                Qt::UniqueConnection);
        connect(mainDataSource.data(), QOverload<bool>::of(&BaseDataSource::dataChanged), this,
                &AccessRightsVirtualPartTableFrame::onDataSourceChanged, Qt::UniqueConnection);
    }
}

void AccessRightsVirtualPartTableFrame::onDataSourceChanged(bool haveChanges)
{
    // The answer goes out when the source reports no changes, and it is itself a report of
    // changes, so the two connected signals cannot keep calling each other.
    if (!haveChanges && unsavedRights)
        emit dataChanged(true);
}

namespace {

// The role the form edits, by its whole id: cut to 32 bits, an id past
// 2^32 names another role.
quint64 roleIdOf(const BaseDataSource *source)
{
    // Negative ids and a missing source both give 0, which updateDataAfterSave takes as no role.
    // Without the qMax, an id of -1 would turn into the largest 64-bit number and pass for a real
    // role.
    return source ? quint64(qMax<qint64>(0, source->getObjectId())) : 0;
}

} // namespace

void AccessRightsVirtualPartTableFrame::refreshWidget()
{
    // Without a data source or the security helper the frame keeps what it shows, and unsaved
    // ticks with it. Past this check the records are read anew, and ticks not yet saved are
    // dropped.
    findMainDataSource();
    if (!mainDataSource || !securityHelper)
        return;
    roleId = roleIdOf(mainDataSource);
    // Clearing the tree can report a null current item, which the selection handler ignores.
    objectsTreeWidget->clear();
    clearAccessList();
    unsavedRights = false;
    accessInfo = securityHelper->getObjectsAccessFullInfo(roleId);
    if (accessInfo.isEmpty())
        return;
    QString currentType;
    QTreeWidgetItem *typeItem = nullptr;
    for (const SecurityHelper::ObjectAccessInfo *info : qAsConst(accessInfo)) {
        // A new heading starts wherever the type differs from the record before, so the records
        // have to come grouped by type. Types A, A, B give two headings, while A, B, A would give
        // three, two of them named A.
        if (!typeItem || info->entityType != currentType) {
            typeItem = new QTreeWidgetItem(objectsTreeWidget, QStringList{info->entityType});
            currentType = info->entityType;
        }
        auto *objectItem = new QTreeWidgetItem(typeItem, QStringList{info->objectName});
        // The user sees objectName, but records are found by nameEntity, so that is what the item
        // carries.
        objectItem->setData(0, codeRole, info->nameEntity);
    }
}

// ---- the action list ---------------------------------------------------------------------------

SecurityHelper::ObjectAccessInfo *AccessRightsVirtualPartTableFrame::firstRecordOf(const QString &objectName) const
{
    // The record returned still belongs to accessInfo and must not be deleted or kept across a
    // refresh. Null means that no record has this name, and callers check for it.
    for (SecurityHelper::ObjectAccessInfo *info : accessInfo) {
        if (info->nameEntity == objectName)
            return info;
    }
    return nullptr;
}

QList<QTreeWidgetItem *> AccessRightsVirtualPartTableFrame::actionItems() const
{
    QList<QTreeWidgetItem *> items;
    // The actions are the children of the "select all" row, which is the sole top-level item.
    // Before the first selection there is no such row and the result is empty.
    QTreeWidgetItem *all = listActions->topLevelItem(0);
    for (int i = 0; all && i < all->childCount(); ++i)
        items.append(all->child(i));
    return items;
}

void AccessRightsVirtualPartTableFrame::on_objectsTreeWidget_itemActivated(QTreeWidgetItem *item,
                                                                           QTreeWidgetItem *previous)
{
    Q_UNUSED(previous)
    if (!item)
        return;
    // Both signals are cut while the list is rebuilt, because setCheckState emits itemChanged:
    // filling in the stored state would otherwise run listActions_itemChanged as if the user had
    // clicked. They are connected again after the last row is in place.
    disconnect(listActions, &QTreeWidget::itemActivated, nullptr, nullptr);
    disconnect(listActions, &QTreeWidget::itemChanged, nullptr, nullptr);
    listActions->clear();
    auto *all = new QTreeWidgetItem(listActions, QStringList{text("Выбрать все")});
    all->setData(0, keyRole, QStringLiteral("allChecked"));
    all->setFlags(all->flags() | Qt::ItemIsUserCheckable);
    all->setExpanded(true);

    // An item without children is an object. A type heading is created together with its first
    // object, so it has at least one child.
    if (item->childCount() == 0) {
        const QString objectName = item->data(0, codeRole).toString();
        bool every = true;
        for (const SecurityHelper::ObjectAccessInfo *info : qAsConst(accessInfo)) {
            if (info->nameEntity != objectName)
                continue;
            for (const SecurityHelper::ActionInfo &action : info->actions) {
                auto *actionItem = new QTreeWidgetItem(all, QStringList{action.name, action.filterName});
                actionItem->setFlags(actionItem->flags() | Qt::ItemIsUserCheckable);
                actionItem->setData(0, codeRole, QVariant::fromValue<quint64>(action.id));
                actionItem->setData(0, keyRole, objectName);
                actionItem->setData(0, kindRole, QStringLiteral("object"));
                // The filter id goes under column 1, beside the filter's name, where
                // onItemActivated reads it back.
                actionItem->setData(1, codeRole, QVariant::fromValue<quint64>(action.filterId));
                actionItem->setCheckState(0, action.access ? Qt::Checked : Qt::Unchecked);
                every = every && action.access;
            }
        }
        all->setCheckState(0, every ? Qt::Checked : Qt::Unchecked);
        // Activation is connected for the rows of an object alone, as it opens the filter choice
        // and the rows of a type have no filter.
        connect(listActions, &QTreeWidget::itemActivated, this, &AccessRightsVirtualPartTableFrame::onItemActivated);
    } else {
        const QString type = item->text(0);
        const QList<SecurityHelper::ActionInfo> actions =
            securityHelper ? securityHelper->getActionsForTypeEntity(type) : QList<SecurityHelper::ActionInfo>();
        // The counts start from the type's own list of actions, so a right on an action outside
        // that list is passed over below and gets no row.
        QHash<quint64, int> counts;
        for (const SecurityHelper::ActionInfo &action : actions)
            counts.insert(action.id, 0);
        int records = 0;
        for (const SecurityHelper::ObjectAccessInfo *info : qAsConst(accessInfo)) {
            if (info->entityType != type)
                continue;
            ++records;
            for (const SecurityHelper::ActionInfo &action : info->actions) {
                if (action.access && counts.contains(action.id))
                    ++counts[action.id];
            }
        }
        bool noneUnchecked = true;
        for (const SecurityHelper::ActionInfo &action : actions) {
            auto *actionItem = new QTreeWidgetItem(all, QStringList{action.name});
            // Partially checked when some objects of the type have the
            // action; a click makes it checked (no user tristate).
            actionItem->setFlags(actionItem->flags() | Qt::ItemIsUserCheckable);
            actionItem->setData(0, codeRole, QVariant::fromValue<quint64>(action.id));
            actionItem->setData(0, keyRole, type);
            actionItem->setData(0, kindRole, QStringLiteral("type"));
            const int count = counts.value(action.id);
            // For a type with 5 objects, an action granted on none is unchecked, on all 5 checked,
            // and on 3 partially checked. Zero is tested first, so a type without records shows
            // unchecked rather than 0 of 0 as complete.
            const Qt::CheckState state =
                count == 0 ? Qt::Unchecked : (count == records ? Qt::Checked : Qt::PartiallyChecked);
            actionItem->setCheckState(0, state);
            // Partial ticks pass here just as they do in isChecked, so the "select all" row starts
            // in the state that later clicks would give it.
            noneUnchecked = noneUnchecked && state != Qt::Unchecked;
        }
        all->setCheckState(0, noneUnchecked ? Qt::Checked : Qt::Unchecked);
    }
    connect(listActions, &QTreeWidget::itemChanged, this, &AccessRightsVirtualPartTableFrame::listActions_itemChanged);
}

void AccessRightsVirtualPartTableFrame::listActions_itemChanged(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!item)
        return;
    const quint64 code = item->data(0, codeRole).toULongLong();
    const QString key = item->data(0, keyRole).toString();
    const QString kind = item->data(0, kindRole).toString();
    // The slot serves three kinds of rows: "select all" passes its tick to the other rows, a type
    // row changes all records of the type, and an object row changes one record.
    const QList<QTreeWidgetItem *> actions = actionItems();
    if (key == QLatin1String("allChecked")) {
        // Checked because no action is left unchecked: the actions stay as
        // they are (a partly granted action of a type is not granted to all).
        if (selectAllFollows)
            return;
        bool everyChecked = true;
        for (const QTreeWidgetItem *action : actions)
            everyChecked = everyChecked && isChecked(action);
        // Ticking a row here enters this slot again for that row, and it is that inner call which
        // writes the right to the records. Rows that are already fully checked emit nothing, while
        // a partial one becomes checked and is granted to the whole type.
        if (item->checkState(0) == Qt::Checked) {
            for (QTreeWidgetItem *action : actions)
                action->setCheckState(0, Qt::Checked);
        } else if (item->checkState(0) == Qt::Unchecked && everyChecked) {
            for (QTreeWidgetItem *action : actions)
                action->setCheckState(0, Qt::Unchecked);
        }
        return;
    }
    QTreeWidgetItem *all = listActions->topLevelItem(0);
    if (all) {
        bool everyChecked = true;
        for (const QTreeWidgetItem *action : actions)
            everyChecked = everyChecked && isChecked(action);
        // The flag covers the two setCheckState calls below, which enter this slot again for the
        // "select all" row. Without it, that row would pass its new state on to the actions. The
        // rollback restores the flag on leaving the block.
        const QScopedValueRollback<bool> following(selectAllFollows, true);
        // The row is unticked when this very action was unticked, not merely because some action
        // is. With three unticked actions, "select all" ticks the first while two are still open,
        // and clearing the row at that point would contradict the click in progress.
        if (everyChecked)
            all->setCheckState(0, Qt::Checked);
        else if (!isChecked(item))
            all->setCheckState(0, Qt::Unchecked);
    }
    const bool granted = isChecked(item);
    if (kind == QLatin1String("type")) {
        // The new state goes to all objects of the type, so a click on a partial tick grants the
        // action to those that lacked it. Objects that do not list the action keep their actions
        // as they were.
        for (SecurityHelper::ObjectAccessInfo *info : qAsConst(accessInfo)) {
            if (info->entityType != key)
                continue;
            for (SecurityHelper::ActionInfo &action : info->actions) {
                if (action.id == code)
                    action.access = granted;
            }
            markChanged();
        }
    } else if (kind == QLatin1String("object")) {
        SecurityHelper::ObjectAccessInfo *info = firstRecordOf(key);
        if (!info)
            return;
        for (SecurityHelper::ActionInfo &action : info->actions) {
            // itemChanged also arrives when onItemActivated writes a filter into column 1. The
            // tick is the same then, and the comparison leaves the right alone.
            if (action.id == code && action.access != granted) {
                action.access = granted;
                markChanged();
            }
        }
    }
}

void AccessRightsVirtualPartTableFrame::onItemActivated(QTreeWidgetItem *wheresItem, int column)
{
    // Activating the name column does nothing here; the filter column opens the dialog.
    if (!wheresItem || column != 1 || !objectHelper)
        return;
    const quint64 code = wheresItem->data(0, codeRole).toULongLong();
    const QString objectName = wheresItem->data(0, keyRole).toString();
    const QString filterName = wheresItem->text(1);
    const QVariant filterId = wheresItem->data(1, codeRole);

    // The editor for the filter is built from the description of a common type, so the dialog
    // offers the same choice of filters as a field of that type would.
    const ObjectHelper::ObjectInfo type =
        objectHelper->getObjectByAlias(QStringLiteral("СсылкаНаФильтры"), ObjectHelper::ObjectInfo(QStringLiteral("common_type")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("common_types")));
    FieldInfo field = objectHelper->getObject(QString(), type, ObjectHelper::ObjectInfo(QString()));
    auto *dialog = new QDialog(frame);
    FieldEdit *edit = FieldEditCreator::createFieldEdit(field, nullptr, dialog, false);
    // Without an editor there is nothing to choose with: the dialog is dropped unopened and the
    // row stays as it was.
    if (!edit) {
        delete dialog;
        return;
    }
    field.currentValue = filterId;
    field.currentView = filterName;
    edit->setField(field);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(edit->widget());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->setWindowTitle(text("Выбор фильтра"));
    dialog->adjustSize();
    dialog->resize(800, dialog->height());
    if (dialog->exec() == QDialog::Accepted) {
        wheresItem->setText(1, edit->getView());
        wheresItem->setData(1, codeRole, edit->getValue());
        // The record is looked up after the dialog has closed. exec runs an event loop, in which a
        // refresh could delete the records, and a pointer taken before it would then be stale.
        if (SecurityHelper::ObjectAccessInfo *info = firstRecordOf(objectName)) {
            for (SecurityHelper::ActionInfo &action : info->actions) {
                if (action.id == code) {
                    // A value that is no number, such as an emptied field, gives 0, which
                    // writeRights treats as no filter.
                    action.filterId = edit->getValue().toULongLong();
                    action.filterName = edit->getView();
                }
            }
        }
        markChanged();
    }
    delete dialog;
}

void AccessRightsVirtualPartTableFrame::markChanged()
{
    // The flag is set before the signal, because a listener may lead back to onDataSourceChanged,
    // which reads it.
    unsavedRights = true;
    emit dataChanged(true);
}

void AccessRightsVirtualPartTableFrame::saveNeeded()
{
    markChanged();
}

// ---- saving ------------------------------------------------------------------------------------

AccessRightsVirtualPartTableFrame::RightsWrite AccessRightsVirtualPartTableFrame::writeRights(quint64 role)
{
    // Refused makes the caller show an error and keep the changes marked, while NoRegister lets
    // the save pass as done. A missing helper counts as refused.
    if (!objectDataHelper || !dbUtils)
        return RightsWrite::Refused;
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(text(registerAlias), true);
    if (!unit) {
        ZV_LOG(Log::ErrorMessages) << "AccessRightsVirtualPartTableFrame::No data unit of the register"
                                   << text(registerAlias) << ", the rights of role" << role << "are not written";
        return RightsWrite::NoRegister;
    }
    // The role's rows as stored now, by the role id written as a number.
    unit->refresh(QStringList{QStringLiteral("ДоступКОбъектам.Роль = %1").arg(role)}, QStringList(), QStringList(),
                  QStringList(), true);
    // Only the rows of the objects and actions the frame shows are
    // rewritten: a right the frame cannot show (a part table's, an action
    // outside its object kind's list) stays as it is.
    QSet<QString> shown;
    // The key joins object name and action id, so action 12 of object X is "X#12". The stored rows
    // are put into the same form below and compared as text.
    for (const SecurityHelper::ObjectAccessInfo *info : qAsConst(accessInfo)) {
        for (const SecurityHelper::ActionInfo &action : info->actions)
            shown.insert(QStringLiteral("%1#%2").arg(info->nameEntity).arg(action.id));
    }
    // These are the row ids to delete, gathered from the stored rows whose pair the frame shows.
    QList<quint64> ids;
    const int count = unit->getDataItemsCount();
    for (int i = 0; i < count; ++i) {
        const QString pair = QStringLiteral("%1#%2")
                                 .arg(unit->getObjectFieldValue(QStringLiteral("ИмяОбъекта"), i).toString())
                                 .arg(unit->getObjectFieldValue(QStringLiteral("Действие"), i).toULongLong());
        if (shown.contains(pair))
            ids.append(unit->getObjectDataItem(i).getId());
    }
    // A read that failed tells nothing of the stored rows: the new rows
    // would go in beside them (a right withdrawn kept by its old row).
    if (unit->isCountFailed()) {
        ZV_LOG(Log::ErrorMessages) << "AccessRightsVirtualPartTableFrame::The rows of role" << role
                                   << "could not be read, the rights are not written";
        // The unit is released on this path as well as at the end.
        objectDataHelper->deleteObjectDataUnit(unit, false, true);
        return RightsWrite::Refused;
    }
    // The purpose names the target of both the deletion and the insertion below.
    const QString purpose = unit->getDataPurpose();

    QList<QList<FieldInfo>> rows;
    const QList<FieldInfo> fields = unit->getObjectFields(false);
    // One row is made for each action of each record, also where access is false, so a refusal is
    // stored as a row of its own. Three objects with four actions give 12 rows. Each row starts as
    // a copy of the register's fields, and the loop sets those it knows by alias, leaving the rest
    // as they came. A filter id of 0 leaves the filter field untouched too.
    for (const SecurityHelper::ObjectAccessInfo *info : qAsConst(accessInfo)) {
        for (const SecurityHelper::ActionInfo &action : info->actions) {
            QList<FieldInfo> row = fields;
            for (FieldInfo &field : row) {
                const QString &alias = field.fieldMetaAlias;
                if (alias == QStringLiteral("ИмяОбъекта"))
                    field.currentValue = info->nameEntity;
                else if (alias == QStringLiteral("Роль"))
                    field.currentValue = QVariant::fromValue<quint64>(role);
                else if (alias == QStringLiteral("Действие"))
                    field.currentValue = QVariant::fromValue<quint64>(action.id);
                else if (alias == QStringLiteral("Доступ"))
                    field.currentValue = action.access;
                else if (alias == QStringLiteral("Фильтр") && action.filterId != 0)
                    field.currentValue = QVariant::fromValue<quint64>(action.filterId);
            }
            rows.append(row);
        }
    }

    // The old rows go and the new ones come in one transaction: either the
    // role has its new rights, or it keeps the old ones. A transaction the
    // caller holds open already is the caller's to end.
    const bool own = !dbUtils->isHaveTransaction() && dbUtils->startTransaction();
    bool stored = true;
    // A role without stored rows has nothing to delete and goes straight on to the insertion.
    if (!ids.isEmpty())
        stored = objectDataHelper->deleteObjects(purpose, ids, false).result == QLatin1String("SUCCESS");
    // New rows go in after a successful deletion and not otherwise, since they would stand beside
    // the old rows for the same objects and actions.
    if (stored) {
        QList<quint64> newIds;
        stored = objectDataHelper->insertObjects(purpose, newIds, rows, false).result == QLatin1String("SUCCESS");
    }
    // A transaction begun here is ended here. A commit that fails turns the result into a refusal,
    // and the rollback runs if the transaction is still open. In a caller's transaction a failure
    // is just returned, and the caller decides what to undo.
    if (own) {
        if (stored)
            stored = dbUtils->commitTransaction();
        if (!stored && dbUtils->isHaveTransaction())
            dbUtils->rollbackTransaction();
    }
    objectDataHelper->deleteObjectDataUnit(unit, false, true);
    ZV_LOG(Log::ObjectsData) << "AccessRightsVirtualPartTableFrame::Rights of role" << role << "deleted" << ids.size()
                             << "written" << rows.size() << (stored ? "stored" : "not stored");
    return stored ? RightsWrite::Stored : RightsWrite::Refused;
}

void AccessRightsVirtualPartTableFrame::updateDataAfterSave(const ObjectPropertyList &_properties)
{
    ObjectBase::updateDataAfterSave(_properties);
    // The id is read again and not taken from the last refresh, because a role that is being saved
    // for the first time may have had no id then.
    roleId = roleIdOf(mainDataSource);
    // No role: nothing to write the rights under (rows of role 0 would
    // belong to nobody).
    if (roleId == 0) {
        ZV_LOG(Log::ObjectsData) << "AccessRightsVirtualPartTableFrame::No role, the rights are not written";
        return;
    }
    // No register to write to is no refusal of this user: nothing is
    // written, nothing is shown, and the form is told it is saved.
    const RightsWrite written = writeRights(roleId);
    // After a refusal the ticks stay in accessInfo and the form is marked changed again, so the
    // next save tries to write them once more.
    if (written == RightsWrite::Refused) {
        showSaveError();
        markChanged();
        return;
    }
    // The flag is cleared before the signal goes out. The data source may answer with its own
    // report of no changes, and onDataSourceChanged would mark the form changed again if the flag
    // were still set.
    unsavedRights = false;
    emit dataChanged(false);
}

// ---- the creator -------------------------------------------------------------------------------

AccessRightsVirtualPartTableFrameCreator::AccessRightsVirtualPartTableFrameCreator()
{
    // This is the same name that getObjectClass returns, so the two have to be changed together.
    objectClass = QStringLiteral("accessRightsVirtualPartTableFrame");
}

QString AccessRightsVirtualPartTableFrameCreator::getObjectClass() const
{
    return QStringLiteral("accessRightsVirtualPartTableFrame");
}

QString AccessRightsVirtualPartTableFrameCreator::getObjectDescription() const
{
    return text("Виртуальная табличная часть");
}

QString AccessRightsVirtualPartTableFrameCreator::getObjectGroup() const
{
    return text("Плагины");
}

ObjectBase *AccessRightsVirtualPartTableFrameCreator::construct(const ObjectPropertyList &properties)
{
    // The new object gets no parent here, so its lifetime is in the hands of the caller.
    return new AccessRightsVirtualPartTableFrame(properties);
}
