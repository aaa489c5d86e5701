// The tree mode of the table: beside a groups tree ("showTree", the tree
// not hidden) the groups from the top of the hierarchy down to the shown
// group stand above the records (in the rows' colours unless the theme gives
// parent groups colours of their own). They stay in place while the records
// scroll, cannot be selected, and activating one shows the level above it
// with that group current.
#include "table/basetable.h"

#include "datasource/basedatasource.h"
#include "fieldshelper/fieldshelper.h"
#include "table/basetablemodel.h"

#include "log.h"
#include "stylehelper.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardItemModel>

namespace {

// The text of a parent group's cell as the rows show theirs (the list's own
// display text), on one line; an empty link shows nothing.
QString cellText(const FieldInfo &column, const ObjectDataUnit::DataItem::DataField &field)
{
    const QVariant value = field.getValue();
    if (field.getView().isEmpty() && FieldInfo::isLinkedType(column.fieldType.editType) && value.toULongLong() == 0)
        return QString();
    return BaseTableModel::displayText(column, value, field.getView()).section(QLatin1Char('\n'), 0, 0);
}

} // namespace

void BaseTable::getFixedGroupItems(QHash<quint32, ObjectDataUnit::DataItem> *groupDataItems)
{
    if (!groupDataItems || !showTree || treeHiddenMode)
        return;
    QVariantList items;
    emit refreshFixedGroupItems(&items);
    quint32 row = 0;
    for (const QVariant &map : qAsConst(items)) {
        ObjectDataUnit::DataItem item;
        item.fromMap(map.toMap(), false);
        // The root of the shown hierarchy (the top level's empty item when
        // there is no root object) is not a row of its own.
        if (item.getId() == rootObjectId)
            continue;
        groupDataItems->insert(row++, item);
    }
}

void BaseTable::setShowTree(bool _showTree)
{
    if (showTree == _showTree)
        return;
    ZV_LOG(Log::Objects) << "BaseTable::Set show tree" << getObjectName() << _showTree;
    showTree = _showTree;
    refreshFixedGroups();
}

void BaseTable::refreshFixedGroups()
{
    if (!tableView || !tableModel)
        return;
    QHash<quint32, ObjectDataUnit::DataItem> items;
    getFixedGroupItems(&items);
    fixedGroupIds.clear();
    if (items.isEmpty()) {
        if (fixedGroups) {
            tableView->setTopWidget(nullptr, 0);
            // The rows may go from within their own view's double click
            // (the top group activated shows the top level): the view is
            // deleted once its event is over.
            QTableView *gone = fixedGroups.data();
            fixedGroups.clear();
            gone->hide();
            gone->deleteLater();
        }
        return;
    }
    if (!fixedGroups) {
        // They follow the records sideways and the widths of their columns.
        QTableView *view = makeStripView(tableView, QStringLiteral("fixedGroupsTableView"), true);
        view->setModel(new QStandardItemModel(view));
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        connect(view, &QAbstractItemView::doubleClicked, this, &BaseTable::fixedGroupActivated);
        fixedGroups = view;
    }
    auto *cells = qobject_cast<QStandardItemModel *>(fixedGroups->model());
    if (!cells)
        return;
    const QVariantMap constants = tableModel->constants();
    const auto constant = [&constants](const char *name, const char *fallback, const char *group) {
        return styleHelper ? styleHelper->getConstant(QLatin1String(name), QLatin1String(fallback),
                                                      QLatin1String(group), constants)
                                 .toString()
                           : constants.value(QLatin1String(name), QLatin1String(fallback)).toString();
    };
    // The rows' own colours unless the theme (or the table) gives the
    // parent groups colours of their own.
    const QColor background(constant("ParentGroupBackgroundColor", "", "default"));
    const QColor foreground(constant("ParentGroupForegroundColor", "", "default"));
    const QString iconName = constant("folderOpened", "tree/folder_opened", "icons") + QStringLiteral("-disabled");
    const int columns = tableModel->columnCount();
    const int rowHeight = tableView->verticalHeader()->defaultSectionSize();
    fixedGroups->verticalHeader()->setDefaultSectionSize(rowHeight);
    cells->clear();
    cells->setColumnCount(columns);
    cells->setRowCount(items.size());
    QStringList rowLabels;
    QStringList shownTexts;
    for (int row = 0; row < items.size(); ++row) {
        const ObjectDataUnit::DataItem item = items.value(quint32(row));
        fixedGroupIds << item.getId();
        rowLabels << QString();
        QStringList texts;
        for (int column = 0; column < columns; ++column) {
            const ObjectDataUnit::DataItem::DataField field = item.getDataField(tableModel->columnAlias(column));
            FieldInfo info = tableModel->fields().value(column);
            // A flag drawn as a check box in the rows is drawn so here too.
            info.fieldMetaAlias = info.dataUnitFieldMetaAlias(false);
            const QString kind = FieldsHelper::getCellWidget(info);
            QPixmap picture;
            const bool drawn = kind == QLatin1String("CheckBox")
                               && FieldsHelper::cellPicture(kind, field.getValue(), info, &picture, nullptr);
            auto *cell = new QStandardItem(drawn ? QString() : cellText(tableModel->fields().value(column), field));
            if (drawn)
                cell->setData(picture, Qt::DecorationRole);
            texts << (drawn ? (field.getValue().toBool() ? QStringLiteral("[x]") : QStringLiteral("[ ]")) : cell->text());
            // Enabled (it can be activated) but never selected.
            cell->setFlags(Qt::ItemIsEnabled);
            if (background.isValid())
                cell->setData(QBrush(background), Qt::BackgroundRole);
            if (foreground.isValid())
                cell->setData(QBrush(foreground), Qt::ForegroundRole);
            cell->setData(QVariant::fromValue<DBSerial>(item.getId()), BaseTableModel::IdRole);
            cell->setData(true, BaseTableModel::GroupRole);
            cell->setData(true, BaseTableModel::ParentGroupRole);
            cell->setData(int(Qt::ItemIsEnabled), BaseTableModel::ItemFlagsRole);
            cell->setData(tableModel->data(tableModel->index(0, column), Qt::TextAlignmentRole),
                          Qt::TextAlignmentRole);
            if (column == 0 && styleHelper)
                cell->setIcon(styleHelper->getIcon(iconName));
            cells->setItem(row, column, cell);
        }
        shownTexts << texts.join(QLatin1Char('\t'));
    }
    cells->setVerticalHeaderLabels(rowLabels);
    for (int column = 0; column < columns; ++column)
        fixedGroups->setColumnWidth(column, tableView->columnWidth(column));
    fixedGroups->verticalHeader()->setFixedWidth(tableView->verticalHeader()->width());
    fixedGroups->horizontalScrollBar()->setValue(tableView->horizontalScrollBar()->value());
    tableView->setTopWidget(fixedGroups, rowHeight * items.size());
    fixedGroups->show();
    ZV_LOG(Log::Messages) << "BaseTable::Parent groups" << getObjectName() << fixedGroupIds << shownTexts;
}

void BaseTable::fixedGroupActivated(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= fixedGroupIds.size())
        return;
    if (directEdit && inDirectEditing) {
        if (commitAllRows(true, true, true))
            onAcceptOrRejectReload();
        return;
    }
    if (!showTree || treeHiddenMode)
        return;
    // A handler may close the form (its close deleting it at once).
    const QPointer<BaseTable> alive(this);
    emit groupActivated();
    if (!alive)
        return;
    useGroupActivatedSignalOnly = propertyFlag("useGroupActivatedSignalOnly", useGroupActivatedSignalOnly);
    if (useGroupActivatedSignalOnly)
        return;
    // The level above the group comes up with the group current.
    const DBSerial own = fixedGroupIds.at(index.row());
    const DBSerial above = index.row() > 0 ? fixedGroupIds.at(index.row() - 1) : rootObjectId;
    emit groupSelected(above);
    if (alive)
        selectItem(own, index.column(), -1);
}
