#pragma once
// What the three field-settings procedures share around their dialogs:
// the incoming properties, the table's identity, building the dialog from
// its storage component, finding its parts and calling the caller's
// refresh slot. Header-only, included by each procedure plug-in.

#include "datahelper.h"
#include "dbutils.h"
#include "fieldshelper/fieldshelper.h"
#include "objectbasetemplate.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"
#include "systemutils.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <set>

namespace zvfieldsetup {

inline ObjectPropertyPointer valueProperty(const QString &name, const QVariant &value,
                                           const QStringList &targets = QStringList(), bool privateProperty = false)
{
    auto *property = new ObjectQVariantProperty(name, value);
    property->targetNames = targets;
    property->privateProperty = privateProperty;
    return ObjectPropertyPointer(property);
}

inline ObjectPropertyPointer findIncoming(const ObjectPropertyList &properties, const QString &name)
{
    return ObjectProperty::findInList(properties, name);
}

inline FieldsHelper *fieldsHelperOf(const ObjectPropertyList &properties)
{
    const auto property =
        qSharedPointerObjectCast<ObjectQObjectProperty>(findIncoming(properties, QStringLiteral("fieldsHelperObject")));
    return property ? qobject_cast<FieldsHelper *>(property->object.data()) : nullptr;
}

inline QObject *refreshReceiverOf(const ObjectPropertyList &properties)
{
    const auto property =
        qSharedPointerObjectCast<ObjectQObjectProperty>(findIncoming(properties, QStringLiteral("refreshReceiver")));
    return property ? property->object.data() : nullptr;
}

inline QString refreshMethodOf(const ObjectPropertyList &properties)
{
    const auto property =
        qSharedPointerObjectCast<ObjectQVariantProperty>(findIncoming(properties, QStringLiteral("refreshMethod")));
    return property ? property->value.toString() : QString();
}

inline DataHelper::DataUnit tableUnitOf(const FieldsHelper *helper)
{
    return helper && dataHelper ? dataHelper->findDataUnit(helper->getPurpose()) : DataHelper::DataUnit();
}

// The table's identity: the data purpose for a unit made from metadata
// ("fmd"), the object's own purpose and ids otherwise.
inline ObjectHelper::ObjectInfo tableObjectInfo(const FieldsHelper *helper)
{
    const DataHelper::DataUnit unit = tableUnitOf(helper);
    if (unit.properties.value(QStringLiteral("fmd")).toBool())
        return ObjectHelper::ObjectInfo(unit.dataPurpose, 0, 0, unit.properties);
    return ObjectHelper::ObjectInfo(unit.objectPurpose, unit.objectId, unit.moduleId, unit.properties);
}

// The table-specific component "<class>.<table alias>" when one is
// registered, else the generic one.
inline QString dialogClass(const QString &generic, const FieldsHelper *helper)
{
    if (objectHelper) {
        const QString alias = objectHelper->fillObjectAlias(tableObjectInfo(helper), ObjectHelper::ObjectInfo(), false,
                                                            DBUtils::defaultConnectionName);
        const QString specific = QStringLiteral("%1.%2").arg(generic, alias);
        if (!alias.isEmpty() && ObjectBaseCreator::getObjectCreator(specific))
            return specific;
    }
    return generic;
}

inline QString tableCaption(const FieldsHelper *helper)
{
    return objectHelper ? objectHelper->fillObjectCaption(tableObjectInfo(helper), false, DBUtils::defaultConnectionName)
                        : QString();
}

// Builds the dialog; null when its component is missing. The caller joins
// its parts, then shows it with showDialog: the refresh fills the trees and
// shows the dialog, and for a modal dialog it returns once the dialog is
// closed.
inline ObjectWidget *createDialog(const QString &objectName, const QString &objectClass,
                                  const ObjectPropertyList &properties)
{
    auto *dialogTemplate = new ObjectBaseTemplate();
    dialogTemplate->setObjectType(QStringLiteral("widget"));
    dialogTemplate->setObjectName(objectName);
    dialogTemplate->setObjectClass(objectClass);
    ObjectWidget *dialog = ObjectWidgetCreator::createObjectWidget(dialogTemplate, properties, nullptr, nullptr, true);
    if (!dialog)
        ObjectBaseTemplate::deleteTree(dialogTemplate);
    return dialog;
}

inline void showDialog(ObjectWidget *dialog)
{
    if (dialog)
        dialog->refreshWidget();
}

// Refreshes the dialog and then shows it, as a form is run after it was
// made; a modal dialog has run by the end of its refresh and may be gone.
inline void refreshAndShow(ObjectWidget *dialog)
{
    const QPointer<ObjectWidget> alive(dialog);
    if (!alive)
        return;
    alive->refreshWidget();
    if (alive)
        alive->showWidget();
}

inline ObjectWidget *partOf(ObjectWidget *dialog, const QString &name)
{
    return dialog ? qobject_cast<ObjectWidget *>(dialog->findObjectInAllChildObjects(name, QStringLiteral("*")))
                  : nullptr;
}

// The tree of a dialog, its hidden columns kept out of sight. A row with a
// tick is made one the user ticks, unless rowsGiveCheckable: then the rows'
// own flags say which rows the user may tick (the displayed-fields rows of
// a table: a field the user may not untick keeps its tick).
inline QTreeWidget *treeOf(ObjectWidget *dialog, const QString &name, bool rowsGiveCheckable = false)
{
    ObjectWidget *part = partOf(dialog, name);
    QWidget *widget = part ? part->getWidget() : nullptr;
    if (!widget)
        return nullptr;
    auto *tree = qobject_cast<QTreeWidget *>(widget);
    if (!tree)
        tree = widget->findChild<QTreeWidget *>();
    if (tree && rowsGiveCheckable)
        tree->setProperty("fieldSetupRowsGiveCheckable", true);
    if (tree && !tree->property("fieldSetupTree").toBool()) {
        // The display order and the visibility marker stay in the rows,
        // out of sight, whenever the tree takes its columns.
        tree->setProperty("fieldSetupTree", true);
        tree->setHeaderHidden(true);
        const auto hide = [tree]() {
            for (int column = 1; column < tree->columnCount(); ++column)
                tree->setColumnHidden(column, true);
            // A row with a check box is ticked by the user; a link row
            // with its placeholder waits closed until the user opens it.
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                QTreeWidgetItem *item = *it;
                if (!tree->property("fieldSetupRowsGiveCheckable").toBool()
                    && !item->data(0, Qt::CheckStateRole).isNull() && !(item->flags() & Qt::ItemIsUserCheckable))
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                if (item->childCount() == 1
                    && item->child(0)->data(0, Qt::UserRole + 70).toString().startsWith(QLatin1String("dummy_")))
                    item->setExpanded(false);
            }
        };
        QObject::connect(tree->model(), &QAbstractItemModel::columnsInserted, tree, hide);
        QObject::connect(tree->model(), &QAbstractItemModel::headerDataChanged, tree, hide);
        QObject::connect(tree->model(), &QAbstractItemModel::rowsInserted, tree, hide);
        // The tree sets a row's flags and tick after inserting it: the last
        // row of a fill is seen once the fill is over (it could never be
        // unticked).
        QObject::connect(tree->model(), &QAbstractItemModel::rowsInserted, tree,
                         [tree, hide]() { QTimer::singleShot(0, tree, hide); });
        hide();
    }
    return tree;
}

// Closes the link rows that still hold their placeholder when their tree
// is shown: the tree opens its group rows while it is filled, and a link
// row waits closed until the user opens it.
class LinkRowsClosedOnShow : public QObject
{
public:
    explicit LinkRowsClosedOnShow(QTreeWidget *tree) : QObject(tree) { tree->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *tree = qobject_cast<QTreeWidget *>(watched);
        if (tree && event->type() == QEvent::Show) {
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                QTreeWidgetItem *item = *it;
                if (item->childCount() == 1
                    && item->child(0)->data(0, Qt::UserRole + 70).toString().startsWith(QLatin1String("dummy_")))
                    item->setExpanded(false);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

inline QAbstractButton *buttonOf(ObjectWidget *dialog, const QString &name)
{
    ObjectWidget *part = partOf(dialog, name);
    QWidget *widget = part ? part->getWidget() : nullptr;
    if (!widget)
        return nullptr;
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button;
    return widget->findChild<QAbstractButton *>();
}

// The tree widget keeps each row's name under this role.
constexpr int treeNameRole = Qt::UserRole + 70;

// Puts tree rows beneath root (the opened link row), each under the row its
// "group" names: the root by its name or a group row among them. The rows
// come by view order, so a row may come before its group: it waits and is
// placed as soon as its group is, siblings keeping the order of the rows.
// A row whose group never comes hangs under the root. Returns the items in
// the order of the rows.
inline QList<QTreeWidgetItem *> placeRowsUnder(QTreeWidgetItem *root, const QVariantList &rows)
{
    QList<QTreeWidgetItem *> items;
    if (!root)
        return items;
    for (int i = 0; i < rows.size(); ++i)
        items << nullptr;
    QHash<QString, QTreeWidgetItem *> parents{{root->data(0, treeNameRole).toString(), root}};
    QHash<QString, QList<int>> waiting;
    std::set<int> ready;
    const auto place = [&](int i, QTreeWidgetItem *parent) {
        const QVariantMap row = rows.at(i).toMap();
        auto *child = new QTreeWidgetItem(parent);
        const QVariantList columns = row.value(QStringLiteral("columns")).toList();
        for (int j = 0; j < columns.size(); ++j) {
            child->setText(j, columns.at(j).toMap().value(QStringLiteral("caption")).toString());
            child->setData(j, treeNameRole, row.value(QStringLiteral("name")));
        }
        child->setData(0, Qt::UserRole, row.value(QStringLiteral("id")));
        items[i] = child;
        if (!row.value(QStringLiteral("isGroup")).toBool())
            return;
        const QString name = row.value(QStringLiteral("name")).toString();
        parents.insert(name, child);
        for (int next : waiting.take(name))
            ready.insert(next);
    };
    const auto placeReady = [&]() {
        while (!ready.empty()) {
            const int next = *ready.begin();
            ready.erase(ready.begin());
            place(next, parents.value(rows.at(next).toMap().value(QStringLiteral("group")).toString(), root));
        }
    };
    for (int i = 0; i < rows.size(); ++i) {
        const QString group = rows.at(i).toMap().value(QStringLiteral("group")).toString();
        if (!group.isEmpty() && !parents.contains(group)) {
            waiting[group] << i;
            continue;
        }
        place(i, parents.value(group, root));
        placeReady();
    }
    // What still waits names a group that is not among the rows.
    while (!waiting.isEmpty()) {
        int first = rows.size();
        for (const QList<int> &indexes : qAsConst(waiting))
            first = std::min(first, indexes.first());
        const QString group = rows.at(first).toMap().value(QStringLiteral("group")).toString();
        QList<int> &indexes = waiting[group];
        indexes.removeFirst();
        if (indexes.isEmpty())
            waiting.remove(group);
        place(first, root);
        placeReady();
    }
    return items;
}

// "1refreshTable()" names the slot refreshTable of the receiver.
inline void callRefresh(QObject *receiver, const QString &method)
{
    if (!receiver || method.size() < 2)
        return;
    QString name = method.mid(1);
    name = name.left(name.indexOf(QLatin1Char('(')));
    QMetaObject::invokeMethod(receiver, name.toLatin1().constData());
}

// The dialog window around the component (to close it after a save).
inline void closeDialog(ObjectWidget *dialog)
{
    if (!dialog)
        return;
    if (QWidget *widget = dialog->getWidget()) {
        if (QWidget *window = widget->window())
            window->close();
    }
}

} // namespace zvfieldsetup
