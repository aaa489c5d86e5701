// The header model, column sizing, the totals row, the current row and the
// cell widgets of the fields helper.
#include "fieldshelper.h"

#include "datahelper.h"
#include "objecthelper.h"
#include "boundedimage.h"
#include "guihelper.h"
#include "hierarchicalheader.h"
#include "hierarchicaltable.h"
#include "systemutils.h"

#include <QBuffer>
#include <QCache>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QSet>
#include <QStandardItem>
#include <QTableWidget>
#include <QTextDocument>
#include <QTreeWidget>

#include <memory>

using namespace FieldsHeaderRoles;

// ---- header model --------------------------------------------------------------------------------

void FieldsHelper::marksOf(const FieldInfo &field, const QStringList &filtered, const QVariantMap &sortData,
                           bool *isFiltered, int *sortNumber, bool *ascending) const
{
    *isFiltered = filtered.contains(field.fieldMetaAlias);
    // A field without a sort entry gives an empty map here, so it gets number -1 and ascending
    // false. An entry with fieldNumber 2 and ascOrder true gives 2 and true.
    const QVariantMap entry = sortData.value(field.fieldMetaAlias).toMap();
    *sortNumber = entry.contains(QStringLiteral("fieldNumber")) ? entry.value(QStringLiteral("fieldNumber")).toInt()
                                                                : -1;
    *ascending = entry.value(QStringLiteral("ascOrder"), false).toBool();
}

// Rebuilds the header from displayedFields, once for each view that is set. All the views share
// one headerModel, so each pass clears it and fills it again, sets the column counts of that view
// and its totals row, and then hands the model back to headerView.
void FieldsHelper::setHeader()
{
    // The flag stays up for the whole rebuild. Nothing between here and the last line returns, so
    // it is lowered again on each path.
    headerSetupMode = true;
    struct Target {
        QWidget *view;
        bool table;
    };
    QList<Target> targets;
    if (treeWidget)
        targets.append({treeWidget, false});
    if (tableWidget)
        targets.append({tableWidget, true});
    if (tableView)
        targets.append({tableView, true});
    for (const Target &target : qAsConst(targets)) {
        // Leaves the loop and not the method, so that headerSetupMode is still reset below.
        if (!headerModel || !headerView)
            break;
        // Clearing deletes the items of the previous build and sets the column count to zero,
        // which is why the count is set again right after. Pointers to header items kept from
        // before this line are dead.
        headerModel->clear();
        const int count = displayedFields.size();
        headerModel->setColumnCount(count);
        if (target.view == treeWidget)
            treeWidget->setColumnCount(count);
        if (target.view == tableWidget) {
            tableWidget->setColumnCount(count);
            if (basementTableWidget)
                basementTableWidget->setColumnCount(count);
        }
        if (target.view == tableView) {
            if (tableModel)
                tableModel->setColumnCount(count);
            if (basementTableModel)
                basementTableModel->setColumnCount(count);
        }
        const QStringList filtered = getFilterFieldMetaAliases(filterList);
        const QVariantMap sortData = getHeaderSortsData(sortList).toMap();
        QList<QStandardItem *> topItems;
        bool haveGroups = false;
        for (int i = 0; i < count; ++i) {
            const FieldInfo &field = displayedFields.at(i);
            bool isFiltered = false;
            bool ascending = false;
            int sortNumber = -1;
            marksOf(field, filtered, sortData, &isFiltered, &sortNumber, &ascending);
            // Both conditions are needed: the field must be a necessary one and its table must
            // serve as a part table.
            const bool partTable = field.necessaryField && field.tablePurpose == QLatin1String("part_table");
            // A non-empty "cc" property replaces the field's comment as the caption. Groups follow
            // the same rule in makeFieldsHeaderItem.
            const QString cc = field.properties.value(QStringLiteral("cc")).toString();
            // The group alias is passed empty, so each field gets a heading of its own, while the
            // groups above it are found again or created. Fields A and B in group G, followed by C
            // without a group, leave topItems as G and C, with A and B below G.
            makeFieldsHeaderItem(cc.isEmpty() ? field.comment : cc, field.description, field.fieldMetaAlias,
                                 QString(), field.fieldGroupMetaAlias, field.viewOrder, isFiltered, sortNumber,
                                 ascending, partTable, topItems);
            if (!field.fieldGroupMetaAlias.isEmpty())
                haveGroups = true;
            if (target.view == treeWidget) {
                // A width below 1 means that none is set, and the column is fitted to its
                // contents.
                if (field.fieldWidth < 1)
                    treeWidget->resizeColumnToContents(i);
                else
                    treeWidget->setColumnWidth(i, field.fieldWidth);
            } else if (target.view == tableWidget) {
                tableWidget->model()->setHeaderData(i, Qt::Horizontal, field.description, Qt::ToolTipRole);
                if (basementTableWidget) {
                    // For the table widget the totals live in the horizontal header of the
                    // basement table. A new item with empty text drops the old total; the alias
                    // stored in it is what setBasementText searches for. The table takes ownership
                    // of the item.
                    auto *item = new QTableWidgetItem(QString());
                    item->setData(FieldMetaAliasRole, field.fieldMetaAlias);
                    basementTableWidget->setHorizontalHeaderItem(i, item);
                }
            } else if (target.view == tableView) {
                if (tableModel)
                    tableModel->setHeaderData(i, Qt::Horizontal, field.description, Qt::ToolTipRole);
                if (basementTableModel) {
                    // For the table view the totals live in row 0 of the basement model. The text
                    // is emptied and the alias renewed, as the column may now belong to another
                    // field.
                    const QModelIndex cell = basementTableModel->index(0, i);
                    basementTableModel->setData(cell, QString(), Qt::DisplayRole);
                    basementTableModel->setData(cell, field.fieldMetaAlias, FieldMetaAliasRole);
                }
            }
        }
        // Numbering has to wait until all fields are placed, because it follows the finished tree
        // of groups and not the order of displayedFields. The tree widget gets no numbers.
        if (target.table && showColumnNumbers)
            addColumnNumbers(1, topItems);
        // Until this point nobody owns the top items; setItem gives them, with everything below
        // them, to the model. There are never more of them than columns, since each field adds at
        // most one.
        for (int k = 0; k < topItems.size(); ++k)
            headerModel->setItem(0, k, topItems.at(k));
        // The header view takes its section count from the header model's
        // columns: one per displayed field, also where groups take several.
        headerView->setHorizontalModel(headerModel);
        // Sizes all the views, not just the current target, and ends in resizeWidgets, which
        // aligns the totals row with the new widths.
        resizeAllColumnsToContents();
        // With groups or column numbers a heading is part of a tree, and dragging one section
        // would tear it from its group. The same limits apply when noSelect is set.
        if (haveGroups || (target.table && showColumnNumbers) || noSelect) {
            QHeaderView *header = target.view == treeWidget ? treeWidget->header()
                : target.view == tableWidget                ? tableWidget->horizontalHeader()
                                                            : tableView->horizontalHeader();
            header->setSectionsMovable(false);
            header->setSortIndicatorShown(false);
        }
    }
    headerSetupMode = false;
}

namespace {

// Whether the parents of the group lead back to the group itself. A
// circle the chain runs into above the group is no circle through it.
bool parentsLeadBack(const QList<FieldInfo> &groups, const QString &alias)
{
    // The set of visited aliases ends the walk even when the chain runs into a circle that does
    // not contain the starting group. With A under B and B under A, the answer is true for A; for
    // C under A the walk goes C, A, B, meets A again and answers false.
    QSet<QString> seen;
    QString current = alias;
    while (!current.isEmpty() && !seen.contains(current)) {
        seen.insert(current);
        QString parent;
        for (const FieldInfo &group : groups) {
            if (group.fieldMetaAlias == current) {
                parent = group.fieldGroupMetaAlias;
                // The first group with the alias counts, as it does in makeFieldsHeaderItem, so
                // both follow the same chain. An alias that no group has leaves the parent empty
                // and ends the walk.
                break;
            }
        }
        if (parent == alias)
            return true;
        current = parent;
    }
    return false;
}

} // namespace

// Builds the headings from the top down by recursion: it first gets the parent group's item, which
// gets its own parent the same way, and then finds or adds its own item below it. For field F in
// group G in group R, the first call creates R, G and F; the next field of G finds R and G and
// adds just its own item.
QStandardItem *FieldsHelper::makeFieldsHeaderItem(const QString &caption, const QString &toolTip,
                                                  const QString &fieldMetaAlias, const QString &groupMetaAlias,
                                                  const QString &parentGroupMetaAlias, int viewOrder, bool filtered,
                                                  int sortNumber, bool ascending, bool partTableField,
                                                  QList<QStandardItem *> &topItems, const QList<FieldInfo> &groups)
{
    QStandardItem *parentItem = nullptr;
    if (!parentGroupMetaAlias.isEmpty()) {
        // If no group has the parent alias, parentItem stays null and the heading goes to the top
        // level.
        for (const FieldInfo &group : groups) {
            if (group.fieldMetaAlias != parentGroupMetaAlias)
                continue;
            // A group whose parents lead back to it (itself as its own
            // parent, or a longer circle) stays at the top: built up the
            // parents, the header had no end.
            const QString grandParent =
                parentsLeadBack(groups, group.fieldMetaAlias) ? QString() : group.fieldGroupMetaAlias;
            const QString cc = group.properties.value(QStringLiteral("cc")).toString();
            // A group item carries no field alias and neutral marks (not filtered, sort number
            // -1). refreshHeaderData relies on the empty alias to tell that it must go down into
            // the children.
            parentItem = makeFieldsHeaderItem(cc.isEmpty() ? group.comment : cc, group.description, QString(),
                                              group.fieldMetaAlias, grandParent, group.viewOrder, false, -1, false,
                                              false, topItems, groups);
            break;
        }
    }
    // Only groups are looked up and shared. A field comes with an empty group alias, skips this
    // search and always gets a new item.
    if (!groupMetaAlias.isEmpty()) {
        if (parentItem) {
            for (int c = 0; c < parentItem->columnCount(); ++c) {
                QStandardItem *child = parentItem->child(0, c);
                if (child && child->data(GroupMetaAliasRole).toString() == groupMetaAlias)
                    return child;
            }
        } else {
            // Top groups are searched in topItems and not in the model, because setHeader puts
            // them into the model after the last field.
            for (QStandardItem *item : qAsConst(topItems))
                if (item->data(GroupMetaAliasRole).toString() == groupMetaAlias)
                    return item;
        }
    }
    auto *item = new QStandardItem(caption);
    item->setData(toolTip, Qt::ToolTipRole);
    item->setData(fieldMetaAlias, FieldMetaAliasRole);
    item->setData(groupMetaAlias, GroupMetaAliasRole);
    item->setData(viewOrder, ViewOrderRole);
    item->setData(filtered, FilteredRole);
    item->setData(sortNumber, SortNumberRole);
    item->setData(ascending, AscendingOrderRole);
    item->setData(partTableField, PartTableFieldRole);
    // Siblings stand side by side in row 0, so the parent's column count is the next free place: 0
    // for a new group, then 1, and so on. setChild also passes ownership to the parent, while a
    // top item remains the caller's to hand on.
    if (parentItem)
        parentItem->setChild(0, parentItem->columnCount(), item);
    else
        topItems.append(item);
    return item;
}

// The form setHeader uses: it supplies the helper's own fieldGroups as the list in which parents
// are looked up.
QStandardItem *FieldsHelper::makeFieldsHeaderItem(const QString &caption, const QString &toolTip,
                                                  const QString &fieldMetaAlias, const QString &groupMetaAlias,
                                                  const QString &parentGroupMetaAlias, int viewOrder, bool filtered,
                                                  int sortNumber, bool ascending, bool partTableField,
                                                  QList<QStandardItem *> &topItems)
{
    return makeFieldsHeaderItem(caption, toolTip, fieldMetaAlias, groupMetaAlias, parentGroupMetaAlias, viewOrder,
                                filtered, sortNumber, ascending, partTableField, topItems, fieldGroups);
}

// Brings the filter and sort marks up to date in the existing items without rebuilding the header.
// Called with a null item it starts at the invisible root and reads filterList and sortList; the
// recursive calls pass these results on, so they are computed once per refresh.
void FieldsHelper::refreshHeaderData(QStandardItem *item, const QStringList &filteredAliases,
                                     const QVariantMap &sortData)
{
    if (!headerModel)
        return;
    QStringList filtered = filteredAliases;
    QVariantMap sorts = sortData;
    QStandardItem *parent = item;
    if (!item) {
        filtered = getFilterFieldMetaAliases(filterList);
        sorts = getHeaderSortsData(sortList).toMap();
        parent = headerModel->invisibleRootItem();
    }
    for (int r = 0; r < parent->rowCount(); ++r) {
        for (int c = 0; c < parent->columnCount(); ++c) {
            QStandardItem *child = parent->child(r, c);
            if (!child)
                continue;
            const QString alias = child->data(FieldMetaAliasRole).toString();
            // Items with a known field alias are the ends of the walk. Groups have no alias, so
            // the walk goes on below them; a column number has no children, so nothing happens
            // there.
            if (!alias.isEmpty() && selectMetaAliases.contains(alias)) {
                // marksOf reads nothing but the alias of the field, so an otherwise empty
                // FieldInfo is enough.
                FieldInfo probe{QString()};
                probe.fieldMetaAlias = alias;
                bool isFiltered = false;
                bool ascending = false;
                int sortNumber = -1;
                marksOf(probe, filtered, sorts, &isFiltered, &sortNumber, &ascending);
                // Each role is written just when it differs, so headings that keep their marks
                // cause no change signals in the views.
                if (child->data(FilteredRole).toBool() != isFiltered)
                    child->setData(isFiltered, FilteredRole);
                if (child->data(SortNumberRole).toInt() != sortNumber)
                    child->setData(sortNumber, SortNumberRole);
                if (child->data(AscendingOrderRole).toBool() != ascending)
                    child->setData(ascending, AscendingOrderRole);
            } else {
                refreshHeaderData(child, filtered, sorts);
            }
        }
    }
    // Runs at each level of the recursion; Qt merges the update requests into one repaint.
    if (headerView)
        headerView->viewport()->update();
}

// Numbers the fields from left to right, going down into groups, and returns the next free number
// so that the count runs on across groups. Starting at 1 with G holding A and B, followed by C, it
// gives A 1, B 2 and C 3, and returns 4.
int FieldsHelper::addColumnNumbers(int firstNumber, const QList<QStandardItem *> &items)
{
    int counter = firstNumber;
    for (QStandardItem *item : items) {
        // A non-empty group alias marks a group. It gets no number itself; its children are
        // numbered with the running counter.
        if (!item->data(GroupMetaAliasRole).toString().isEmpty()) {
            QList<QStandardItem *> children;
            for (int c = 0; c < item->columnCount(); ++c)
                if (item->child(0, c))
                    children.append(item->child(0, c));
            counter = addColumnNumbers(counter, children);
            continue;
        }
        // The number is added as a child below the field's heading, which gives the header one
        // more level. One role marks the number item and another marks the heading that has one,
        // so that both can be told from plain headings.
        auto *number = new QStandardItem(QStringLiteral("%1").arg(counter));
        number->setData(true, ColumnNumberItemRole);
        item->setChild(0, item->columnCount(), number);
        item->setData(true, HasColumnNumberRole);
        ++counter;
    }
    return counter;
}

// Starts from clickable, since the method it calls can only take that away.
bool FieldsHelper::getIsSectionClickable(int column)
{
    bool clickable = true;
    fieldsHeaderViewIsSectionClickable(column, &clickable);
    return clickable;
}

// The result goes through the pointer and is only ever set to false. A caller must therefore
// initialise it, and a false already there is kept.
void FieldsHelper::fieldsHeaderViewIsSectionClickable(int section, bool *clickable)
{
    if (!clickable)
        return;
    // noSort blocks every section, so the field need not be looked up.
    if (noSort) {
        *clickable = false;
        return;
    }
    // A section without a field leaves the value as it came. For a real field, a true "nsf"
    // property turns clicking off.
    const FieldInfo field = getField(section);
    if (!field.isEmpty() && field.properties.value(QStringLiteral("nsf")).toBool())
        *clickable = false;
}

// ---- sizing, totals row, current row ------------------------------------------------------------

void FieldsHelper::resizeAllColumnsToContents()
{
    // The width in displayedFields takes precedence when it is at least 1; otherwise the width
    // from getField stands. With 80 from getField and 120 in displayedFields the result is 120,
    // with 80 and 0 it is 80. A result below 1 tells the loops below to fit the column to its
    // contents.
    auto widthOf = [this](int column) {
        const FieldInfo field = getField(column);
        int width = field.fieldWidth;
        for (const FieldInfo &displayed : qAsConst(displayedFields))
            if (displayed.fieldMetaAlias == field.fieldMetaAlias) {
                if (displayed.fieldWidth >= 1)
                    width = displayed.fieldWidth;
                break;
            }
        return width;
    };
    if (treeWidget)
        for (int i = 0; i < treeWidget->columnCount(); ++i) {
            const int width = widthOf(i);
            if (width < 1)
                treeWidget->resizeColumnToContents(i);
            else if (treeWidget->columnWidth(i) != width)
                treeWidget->setColumnWidth(i, width);
        }
    if (tableWidget)
        for (int i = 0; i < tableWidget->columnCount(); ++i) {
            const int width = widthOf(i);
            if (width < 1)
                tableWidget->resizeColumnToContents(i);
            else if (tableWidget->columnWidth(i) != width)
                tableWidget->setColumnWidth(i, width);
        }
    // Unlike the widgets, which bring their own model, a plain table view may have none yet.
    if (tableView && tableView->model())
        for (int i = 0; i < tableView->model()->columnCount(); ++i) {
            const int width = widthOf(i);
            if (width < 1)
                tableView->resizeColumnToContents(i);
            else if (tableView->columnWidth(i) != width)
                tableView->setColumnWidth(i, width);
        }
    // Must come last, because the totals row copies the column widths set above.
    resizeWidgets();
}

namespace {

// The shared loop for table and tree views. Their common base class has no column methods, so the
// calls come in as functions. A minimum width of 0 or less sets no lower bound; with 80, a column
// fitted to 55 is widened to 80 and one fitted to 130 stays. Sorting follows once, after all
// columns are sized.
template<typename View, typename Fit, typename Width, typename SetWidth, typename Sort>
void fitColumns(View *view, int columns, int minimumWidth, bool sort, Fit fit, Width width, SetWidth setWidth,
                Sort sortBy)
{
    for (int i = 0; i < columns; ++i) {
        fit(view, i);
        if (minimumWidth > 0 && width(view, i) < minimumWidth)
            setWidth(view, i, minimumWidth);
    }
    if (sort)
        sortBy(view);
}

} // namespace

// Works on the view passed in and ignores the field widths of the helper. A missing view or model
// makes it do nothing. Sorting, if asked for, is ascending by the first column.
void FieldsHelper::resizeAllColumnsToContents(QTableView *view, bool sort, int minimumWidth)
{
    if (!view || !view->model())
        return;
    fitColumns(
        view, view->model()->columnCount(), minimumWidth, sort, [](QTableView *v, int i) { v->resizeColumnToContents(i); },
        [](QTableView *v, int i) { return v->columnWidth(i); },
        [](QTableView *v, int i, int w) { v->setColumnWidth(i, w); },
        [](QTableView *v) { v->sortByColumn(0, Qt::AscendingOrder); });
}

void FieldsHelper::resizeAllColumnsToContents(QTableWidget *view, bool sort, int minimumWidth)
{
    // The cast selects the QTableView overload. Without it the call would resolve to this same
    // method and recurse without end.
    resizeAllColumnsToContents(static_cast<QTableView *>(view), sort, minimumWidth);
}

void FieldsHelper::resizeAllColumnsToContents(QTreeView *view, bool sort, int minimumWidth)
{
    if (!view || !view->model())
        return;
    fitColumns(
        view, view->model()->columnCount(), minimumWidth, sort, [](QTreeView *v, int i) { v->resizeColumnToContents(i); },
        [](QTreeView *v, int i) { return v->columnWidth(i); },
        [](QTreeView *v, int i, int w) { v->setColumnWidth(i, w); },
        [](QTreeView *v) { v->sortByColumn(0, Qt::AscendingOrder); });
}

void FieldsHelper::resizeAllColumnsToContents(QTreeWidget *view, bool sort, int minimumWidth)
{
    // The cast is needed for the same reason as in the table widget overload: it leads to the
    // QTreeView version and not back here.
    resizeAllColumnsToContents(static_cast<QTreeView *>(view), sort, minimumWidth);
}

// Lays the totals row over the bottom edge of its table and gives it the same column widths. It
// has to run again whenever the table's size, scroll bars or column widths change, as the geometry
// is computed from their current values.
void FieldsHelper::resizeWidgets()
{
    if (treeWidget)
        treeWidget->updateWidgetGeometries();
    if (tableWidget)
        tableWidget->updateWidgetGeometries();
    if (tableView)
        tableView->updateWidgetGeometries();
    if (tableWidget && basementTableWidget) {
        basementTableWidget->updateGeometry();
        // A visible vertical scroll bar narrows the totals row, so that its columns end where the
        // table's columns end. A hidden bar takes no room and counts as 0.
        const int v = tableWidget->verticalScrollBar()->isVisible() ? tableWidget->verticalScrollBar()->width() : 0;
        const int h = basementTableWidget->horizontalScrollBar()->isVisible()
            ? basementTableWidget->horizontalScrollBar()->height()
            : 0;
        const int l = basementTableWidget->lineWidth();
        // In this variant the totals are header texts, so the height needed is that of the
        // basement's header plus its scroll bar.
        const int margin = h + basementTableWidget->horizontalHeader()->height();
        setFieldsTableWidgetBottomMargin(margin);
        // With a table of 600 by 400, line width 1, a scroll bar 17 wide and a margin of 24, the
        // totals row starts at 1, 376 and is 581 wide and 24 high.
        basementTableWidget->setGeometry(l, tableWidget->height() - margin, tableWidget->width() - 2 * l - v, margin);
        for (int i = 0; i < tableWidget->columnCount(); ++i)
            basementTableWidget->setColumnWidth(i, tableWidget->columnWidth(i));
    }
    if (tableView && basementTableView) {
        basementTableView->updateGeometry();
        const int v = tableView->verticalScrollBar()->isVisible() ? tableView->verticalScrollBar()->width() : 0;
        const int h = basementTableView->horizontalScrollBar()->isVisible()
            ? basementTableView->horizontalScrollBar()->height()
            : 0;
        const int l = basementTableView->lineWidth();
        // Here the totals are cells of row 0, so the height of that row is used in place of the
        // header's.
        const int margin = h + basementTableView->rowHeight(0);
        setFieldsTableViewBottomMargin(margin);
        basementTableView->setGeometry(l, tableView->height() - margin, tableView->width() - 2 * l - v, margin);
        if (tableView->model())
            for (int i = 0; i < tableView->model()->columnCount(); ++i)
                basementTableView->setColumnWidth(i, tableView->columnWidth(i));
    }
}

// Reserves room at the bottom of the table, so that the totals row does not cover its last rows.
// resizeWidgets calls it with the height it has just computed.
void FieldsHelper::setFieldsTableWidgetBottomMargin(int margin)
{
    tableWidgetBottomMargin = margin;
    if (tableWidget)
        tableWidget->setStyleSheet(QStringLiteral("QTableWidget {padding-bottom: %1px}").arg(margin));
    // A type selector also applies to widgets of that type inside the styled one. The basement
    // table therefore sets its own padding to zero, or it could take over the margin meant for the
    // main table.
    if (basementTableWidget)
        basementTableWidget->setStyleSheet(QStringLiteral("QTableWidget {padding-bottom: 0px}"));
}

// The counterpart for the table view, with the margin kept in a member of its own.
void FieldsHelper::setFieldsTableViewBottomMargin(int margin)
{
    tableViewBottomMargin = margin;
    if (tableView)
        tableView->setStyleSheet(QStringLiteral("QTableView {padding-bottom: %1px}").arg(margin));
    if (basementTableView)
        basementTableView->setStyleSheet(QStringLiteral("QTableView {padding-bottom: 0px}"));
}

// Writes the total of one field, found by the alias that setHeader stored. It looks in both places
// where totals can live, the header items of the widget and row 0 of the view's model. An alias
// that is not found changes nothing.
void FieldsHelper::setBasementText(const QString &fieldMetaAlias, const QString &text)
{
    if (basementTableWidget) {
        for (int i = 0; i < basementTableWidget->columnCount(); ++i) {
            QTableWidgetItem *item = basementTableWidget->horizontalHeaderItem(i);
            if (item && item->data(FieldMetaAliasRole).toString() == fieldMetaAlias) {
                item->setText(text);
                break;
            }
        }
    }
    if (basementTableView && basementTableModel) {
        for (int i = 0; i < basementTableModel->columnCount(); ++i) {
            const QModelIndex cell = basementTableModel->index(0, i);
            if (cell.data(FieldMetaAliasRole).toString() == fieldMetaAlias) {
                // The reset makes the attached views read the model anew. The index taken before
                // it can still be used, because no row or column is added or removed in between.
                basementTableModel->beginResetModel();
                basementTableModel->setData(cell, text, Qt::DisplayRole);
                basementTableModel->endResetModel();
                break;
            }
        }
    }
}

// Repeats the move of a section in the totals row. Just the visual positions are passed on, so
// both headers must have been in the same order before the move.
void FieldsHelper::fieldsTableWidgetSectionMoved(int, int oldVisualIndex, int newVisualIndex)
{
    if (basementTableWidget)
        basementTableWidget->horizontalHeader()->moveSection(oldVisualIndex, newVisualIndex);
}

void FieldsHelper::fieldsTableViewSectionMoved(int, int oldVisualIndex, int newVisualIndex)
{
    if (basementTableView)
        basementTableView->horizontalHeader()->moveSection(oldVisualIndex, newVisualIndex);
}

// Finds an unselected row next to the selection, preferring the one below a selected row. With
// rows 0 to 4 and rows 1 and 2 selected, the result is row 3. An invalid index comes back if
// nothing or everything is selected.
QModelIndex FieldsHelper::findNewCurrentIndex() const
{
    if (!tableView || !tableModel || !tableView->selectionModel())
        return QModelIndex();
    QItemSelectionModel *selection = tableView->selectionModel();
    const int rows = tableModel->rowCount();
    // The cell in column 0 stands for the whole row.
    auto selected = [&](int row) { return selection->isSelected(tableModel->index(row, 0)); };
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = tableModel->index(row, 0);
        if (!index.isValid() || !selected(row))
            continue;
        // A last row selected without its neighbour has nothing below it, so the row above is
        // taken: with row 4 of 0 to 4 selected, the result is row 3.
        if (row == rows - 1 && row > 0 && !selected(row - 1))
            return tableModel->index(row - 1, 0);
        if (row + 1 < rows && !selected(row + 1))
            return tableModel->index(row + 1, 0);
    }
    // Reached when no selected block has a free row below it, as when the block runs to the end.
    // With rows 3 and 4 of 0 to 4 selected, this pass finds row 2 above the block.
    for (int row = 1; row < rows; ++row)
        if (selected(row) && !selected(row - 1))
            return tableModel->index(row - 1, 0);
    return QModelIndex();
}

// The table widget's version prefers the row above: with rows 1 and 2 selected it returns the item
// of row 0, and it goes below only when nothing is free above. The result is null if no free
// neighbour exists or if that row has no item in column 0.
QTableWidgetItem *FieldsHelper::findNewCurrentItem() const
{
    if (!tableWidget)
        return nullptr;
    auto selected = [this](int row) {
        // A cell without an item counts as not selected.
        QTableWidgetItem *item = tableWidget->item(row, 0);
        return item && item->isSelected();
    };
    const int rows = tableWidget->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (!selected(row))
            continue;
        if (row > 0 && !selected(row - 1))
            return tableWidget->item(row - 1, 0);
        if (row + 1 < rows && !selected(row + 1))
            return tableWidget->item(row + 1, 0);
    }
    return nullptr;
}

// ---- cell widgets and tree rows ------------------------------------------------------------------

QString FieldsHelper::getCellWidget(const FieldInfo &field)
{
    // Picks the kind of cell from the edit type. The names returned are the same strings that
    // createCellWidgets and cellPicture compare against, so a change here needs the same change
    // there. An empty name means a plain text cell.
    const QString editType = field.fieldType.editType;
    if (editType == QLatin1String("string") && field.dataUnitFieldMetaAlias(false) == QStringLiteral("Цвет"))
        return QStringLiteral("ColorLabel");
    if (editType == QLatin1String("bool"))
        return QStringLiteral("CheckBox");
    if (editType == QLatin1String("html") || editType == QLatin1String("formatted_text")
        || editType == QLatin1String("scripteditor") || editType == QLatin1String("bightml"))
        return QStringLiteral("HtmlLabel");
    if (editType == QLatin1String("image") || editType == QLatin1String("imageplus"))
        return QStringLiteral("ImageLabel");
    if (editType == QLatin1String("url"))
        return QStringLiteral("UrlLabel");
    // A number is shown as a slider only if its "ve" settings, read as JSON, have a "slider" key.
    // Without systemUtils they cannot be read, and the number stays text.
    if ((editType == QLatin1String("integer") || editType == QLatin1String("float")) && systemUtils
        && systemUtils->variantMapFromJson(field.properties.value(QStringLiteral("ve")).toString())
               .contains(QStringLiteral("slider")))
        return QStringLiteral("NumberSlider");
    return QString();
}

bool FieldsHelper::takesRowType(const FieldInfo &field)
{
    return field.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("useFieldEditByCurrentType"));
}

// Gives a field the type of the current row. The field is passed by value, so the caller's copy is
// untouched. It comes back unchanged if the alias is empty, objectHelper is missing, the field
// does not take the row's type, or the type is not found.
FieldInfo FieldsHelper::fieldOfRowType(FieldInfo field, const QString &typeAlias)
{
    if (typeAlias.isEmpty() || !objectHelper || !takesRowType(field))
        return field;
    const ObjectHelper::ObjectInfo typeInfo =
        objectHelper->getObjectByAlias(typeAlias, ObjectHelper::ObjectInfo(QStringLiteral("common_type")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("common_types")));
    if (typeInfo.objectId == 0)
        return field;
    const FieldInfo typeField =
        objectHelper->getObject(typeAlias, typeInfo, ObjectHelper::ObjectInfo(QStringLiteral("common_types")), true);
    // The edit type and these six properties come from the row's type; everything else, such as
    // alias, caption and width, remains the field's own. A property the type lacks is overwritten
    // with an invalid value, so no setting of the old type is left beside the new one.
    field.fieldType = typeField.fieldType;
    for (const QString &name : {QStringLiteral("ve"), QStringLiteral("vf"), QStringLiteral("ltp"),
                                QStringLiteral("ltid"), QStringLiteral("ltma"), QStringLiteral("lfma")})
        field.properties.insert(name, typeField.properties.value(name));
    return field;
}

// Numbers and "rub" go to the right, one special label type to the centre, and everything else to
// the left, including an empty type from a field that is not known.
int FieldsHelper::getFieldAlignment(const FieldType &type, const QString &)
{
    const QString editType = type.editType;
    if (editType == QLatin1String("rub") || editType == QLatin1String("integer") || editType == QLatin1String("float"))
        return Qt::AlignRight;
    if (editType == QLatin1String("bannedforeditcelllabel"))
        return Qt::AlignCenter;
    return Qt::AlignLeft;
}

// Creates a row and fills a column for each entry of viewTexts. The other lists may be shorter:
// value(i) then gives an empty default, so three texts with two values leave the third value
// invalid. A given parent decides where the row goes; the tree is still needed for the cell
// widgets.
HierarchicalTreeWidgetItem *FieldsHelper::addItem(const QStringList &viewTexts, const QVariantList &values,
                                                  const QVariantList &valueTypes, const QStringList &cellWidgets,
                                                  const QStringList &fieldKeys, HierarchicalTreeWidget *tree,
                                                  HierarchicalTreeWidgetItem *parent)
{
    auto *item = parent ? new HierarchicalTreeWidgetItem(parent) : new HierarchicalTreeWidgetItem(tree);
    for (int i = 0; i < viewTexts.size(); ++i) {
        const QString text = viewTexts.at(i);
        item->setData(i, FieldCellRoles::ValueRole, values.value(i));
        // The cell shows a shortened text, while the full value stays under ValueRole. Without
        // guiHelper the text is simply cut at 100 characters.
        item->setData(i, Qt::EditRole, guiHelper ? guiHelper->getViewText(text, 100) : text.left(100));
        item->setData(i, FieldCellRoles::ValueTypeRole, valueTypes.value(i));
        item->setData(i, Qt::ToolTipRole,
                      BoundedRichText::plainToolTip(guiHelper ? guiHelper->getHintText(text, 100) : text));
        item->setData(i, FieldCellRoles::CellWidgetRole, cellWidgets.value(i));
        item->setData(i, FieldCellRoles::ValidRole, true);
        item->setData(i, FieldCellRoles::FieldKeyRole, fieldKeys.value(i));
        item->setData(i, FieldCellRoles::ShowViewButtonRole,
                      guiHelper ? guiHelper->isShowViewButton(values.value(i), text) : false);
        const FieldInfo cached = dataHelper ? dataHelper->fieldsCache.value(fieldKeys.value(i)) : FieldInfo();
        item->setTextAlignment(i, getFieldAlignment(cached.fieldType));
        // Must be the last step for the column: it reads the value, widget name and field key
        // stored above, and may replace the text and tool tip.
        createCellWidgets(item, i, tree);
    }
    return item;
}

// Turns the widget name stored in a cell into what the cell shows, either a real label or a pixmap
// kept in the item. It can be called again after a value changes, as it first removes the old
// widget. A cell with no known name keeps its text.
void FieldsHelper::createCellWidgets(HierarchicalTreeWidgetItem *item, int column, HierarchicalTreeWidget *tree)
{
    if (!item)
        return;
    if (tree) {
        if (QWidget *old = tree->itemWidget(item, column)) {
            // Qt deletes a removed item widget with a delay, so it is hidden at once.
            old->hide();
            tree->removeItemWidget(item, column);
        }
    }
    const QVariant value = item->data(column, FieldCellRoles::ValueRole);
    const QString name = item->data(column, FieldCellRoles::CellWidgetRole).toString();
    if (name == QLatin1String("ColorLabel")) {
        // In a tree widget item the edit and display roles share one value. Clearing it keeps the
        // text from being drawn behind the label; the value itself remains under ValueRole.
        item->setData(column, Qt::EditRole, QVariant());
        if (tree) {
            auto *label = new QLabel(tree);
            label->setStyleSheet(
                QStringLiteral("QLabel{background: %1; border: 0px solid black;}").arg(value.toString()));
            tree->setItemWidget(item, column, label);
        }
    } else if (name == QLatin1String("CheckBox") || name == QLatin1String("HtmlLabel")
               || name == QLatin1String("ImageLabel")) {
        item->setData(column, Qt::EditRole, QVariant());
        QPixmap picture;
        QVariant toolTip;
        // These kinds need no widget: the picture is stored in the item. The empty FieldInfo is
        // enough, because cellPicture reads the field for sliders only.
        cellPicture(name, value, FieldInfo(), &picture, &toolTip);
        item->setData(column, FieldCellRoles::CellPixmapRole, picture);
        // A check box returns no tool tip, so the one set by addItem stays. Empty HTML returns an
        // empty but valid one, which replaces it.
        if (toolTip.isValid())
            item->setData(column, Qt::ToolTipRole, toolTip);
    } else if (name == QLatin1String("UrlLabel")) {
        item->setData(column, Qt::EditRole, QVariant());
        const QVariantMap link = systemUtils ? systemUtils->variantMapFromJson(value.toString()) : QVariantMap();
        const QString addr = link.value(QStringLiteral("addr")).toString();
        const QString text = link.value(QStringLiteral("text")).toString();
        // The label is created only if the JSON value has both an address and a text. Otherwise
        // the cell has no label and its text remains cleared.
        if (tree && guiHelper && !addr.isEmpty() && !text.isEmpty()) {
            auto *label = new QLabel(guiHelper->getLinkHref(value.toString()), tree);
            tree->setItemWidget(item, column, label);
        }
    } else if (name == QLatin1String("NumberSlider")) {
        // A slider needs more than the value: its settings and edit type come from the cached
        // field, found by the key in the item.
        const FieldInfo cached =
            dataHelper ? dataHelper->fieldsCache.value(item->data(column, FieldCellRoles::FieldKeyRole).toString())
                       : FieldInfo();
        QPixmap picture;
        if (cellPicture(name, value, cached, &picture, nullptr))
            item->setData(column, FieldCellRoles::CellPixmapRole, picture);
    }
}

namespace {

// What a cell shows for an HTML or image value, made once per value: a
// table asks for it on every paint.
struct CellShown
{
    QPixmap picture;   // an image's, fitted to the tool tip's box
    bool fallback = false; // an image empty or past the bounds: the theme's default image
    // For HTML, whether any text is left once the markup and white space are gone. Images leave it
    // false.
    bool filled = false;
    // Kept apart from toolTip because an empty tool tip is a valid result: it must not be worked
    // out again on the next request.
    bool hasToolTip = false;
    QVariant toolTip;
};

// Kept by value, up to about 64 MB of values, pictures and tool tips; the
// key is the value's own text (shared with the row that holds it).
QCache<QString, CellShown> &shownCells(const QString &kind)
{
    // Two caches, because the same text can be an HTML value in one cell and an image value in
    // another, with different results. Each has its own limit, and both are shared by all helpers.
    // QCache does no locking, so callers must stay in one thread, which QPixmap asks of them
    // anyway.
    static QCache<QString, CellShown> html(64 * 1024 * 1024);
    static QCache<QString, CellShown> images(64 * 1024 * 1024);
    return kind == QLatin1String("HtmlLabel") ? html : images;
}

int cellCost(const QString &key, const CellShown &shown)
{
    // An estimate in bytes: 2 per character, 4 per pixel and 64 for the entry itself. A key of
    // 1000 characters with a picture of 200 by 100 and no tool tip costs 2000 + 80000 + 64 =
    // 82064. The sum is done in 64 bits so that large values do not overflow.
    const qint64 cost = qint64(key.size()) * 2 + qint64(shown.picture.width()) * shown.picture.height() * 4
                        + qint64(shown.toolTip.toString().size()) * 2 + 64;
    // QCache deletes at once an object that costs more than the whole cache. The cap of half its
    // size prevents that, as cellPicture goes on using the entry after inserting it.
    return int(qMin<qint64>(cost, 32 * 1024 * 1024));
}

// Counts the entries built because the cache had none. Adding a tool tip to an existing entry does
// not count.
int cellsMade = 0;

} // namespace

int FieldsHelper::cellPicturesMade()
{
    return cellsMade;
}

// Works out what a cell shows for its value. Either output pointer may be null, and the tool tip
// is written for HTML and images only. An unknown kind, or a slider without guiHelper, returns
// false and leaves both outputs untouched.
bool FieldsHelper::cellPicture(const QString &kind, const QVariant &value, const FieldInfo &field, QPixmap *picture,
                               QVariant *toolTip)
{
    auto imagePath = [](const QString &image) {
        return systemUtils ? systemUtils->getImage(image) : QString();
    };
    QPixmap result;
    if (kind == QLatin1String("CheckBox")) {
        result = QPixmap(imagePath(value.toBool() ? QStringLiteral("components/checkbox-checked")
                                                  : QStringLiteral("components/checkbox-unchecked")));
    } else if (kind == QLatin1String("HtmlLabel") || kind == QLatin1String("ImageLabel")) {
        const bool html = kind == QLatin1String("HtmlLabel");
        const QString text = value.toString();
        QCache<QString, CellShown> &cache = shownCells(kind);
        // The cache owns the entry, so the pointer holds only until the next insert, which may
        // delete it.
        CellShown *shown = cache.object(text);
        if (!shown) {
            ++cellsMade;
            auto made = std::make_unique<CellShown>();
            if (html) {
                // A value past the bounds is never given to the HTML importer.
                if (BoundedRichText::withinBounds(text)) {
                    // Only the text that remains after parsing counts: a paragraph holding nothing
                    // but spaces is empty, while one bold letter makes the value filled.
                    BoundedTextDocument document;
                    document.setHtml(text);
                    made->filled = !document.toPlainText().trimmed().isEmpty();
                } else {
                    made->filled = !BoundedRichText::plainText(text).trimmed().isEmpty();
                }
            } else {
                const int side = BoundedRichText::toolTipImageSide;
                // Starting as Empty means that a null or empty value, which is never decoded, ends
                // up with the default image.
                BoundedImage::Status status = BoundedImage::Status::Empty;
                if (!value.isNull() && !text.isEmpty())
                    made->picture = QPixmap::fromImage(BoundedImage::readScaled(
                        QByteArray::fromBase64(text.toLatin1()), QSize(side, side), "PNG", &status));
                made->fallback = status == BoundedImage::Status::Empty || status == BoundedImage::Status::TooLarge;
            }
            shown = made.get();
            // The cost is capped below the cache's size: the entry is kept.
            const int cost = cellCost(text, *made);
            // The cost has to be computed before this call. The order in which arguments are
            // evaluated is not fixed, so as an argument it could read the pointer after release()
            // had emptied it.
            cache.insert(text, made.release(), cost);
        }
        // The theme's pictures are taken on each call (a theme switch shows);
        // the file pixmaps are kept by Qt's pixmap cache.
        const auto shownPicture = [&](const CellShown &cell) {
            if (html)
                return QPixmap(imagePath(cell.filled ? QStringLiteral("components/html-checked")
                                                     : QStringLiteral("components/html-unchecked")));
            // An image with its own picture returns it from the cache; only the default image is
            // loaded again.
            if (!cell.fallback)
                return cell.picture;
            // The default image is only ever scaled down, in proportion: one twice as wide as the
            // box and exactly as high ends up at full width and half height. A smaller one keeps
            // its size.
            const QPixmap fallback(imagePath(QStringLiteral("default_image")));
            const int side = BoundedRichText::toolTipImageSide;
            return fallback.width() > side || fallback.height() > side
                       ? fallback.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : fallback;
        };
        // Must come before the tool tip, since an image's tool tip is made from this picture.
        result = shownPicture(*shown);
        if (toolTip && !shown->hasToolTip) {
            // The tool tip is made when first asked for. It goes into a copy, because the entry's
            // cost grows and the cache learns of that only through a new insert. That insert
            // deletes the old entry under the same key, so shown is moved to the copy first.
            auto made = std::make_unique<CellShown>(*shown);
            shown = made.get();
            if (!html) {
                // The picture is written as PNG into memory and embedded in the tool tip as
                // base64, so that it needs no file.
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                result.save(&buffer, "PNG");
                shown->toolTip =
                    QStringLiteral("<img src=\"data:image/png;base64,%1\">\n").arg(QString::fromLatin1(png.toBase64()));
            } else if (!shown->filled) {
                shown->toolTip = QString();
            } else if (BoundedRichText::withinBounds(text)) {
                BoundedTextDocument document;
                document.setHtml(text);
                // Short text keeps its formatting. Beyond the limit the plain text is cut and
                // escaped, because cutting the HTML itself could split a tag.
                shown->toolTip = document.toPlainText().size() <= BoundedRichText::maxToolTipChars
                                     ? BoundedRichText::toolTipHtml(document)
                                     : Qt::convertFromPlainText(document.toPlainText().left(
                                         BoundedRichText::maxToolTipChars));
            } else {
                shown->toolTip = Qt::convertFromPlainText(
                    BoundedRichText::plainText(text).left(BoundedRichText::maxToolTipChars));
            }
            shown->hasToolTip = true;
            const int cost = cellCost(text, *made);
            cache.insert(text, made.release(), cost);
        }
        if (toolTip)
            *toolTip = shown->toolTip;
    } else if (kind == QLatin1String("NumberSlider")) {
        QVariantMap settings = systemUtils
            ? systemUtils->variantMapFromJson(field.properties.value(QStringLiteral("ve")).toString())
            : QVariantMap();
        // Inserted after the settings are read, so the cell's value and edit type replace entries
        // of the same name in the JSON.
        settings.insert(QStringLiteral("value"), value);
        settings.insert(QStringLiteral("editType"), field.fieldType.editType);
        if (!guiHelper)
            return false;
        result = guiHelper->createSliderPixmap(settings);
    } else {
        return false;
    }
    if (picture)
        *picture = result;
    return true;
}

// Searches below the item for an id stored under the user role in column 0; the item itself is not
// tested. Direct children are checked before any of them is searched further down. Missing data
// reads as 0, so an id of 0 matches an item without one.
QTreeWidgetItem *FieldsHelper::findItem(quint64 id, QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->data(0, Qt::UserRole).toULongLong() == id)
            return item->child(i);
    // Each child's branch is searched to its end before the next. With the same id twice, a deep
    // match under the first child therefore wins over a nearer one under the second.
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem *found = findItem(id, item->child(i)))
            return found;
    return nullptr;
}

// The entry point for a whole tree: it checks the top-level items first, which the other overload
// would not test, and then searches below each of them.
QTreeWidgetItem *FieldsHelper::findItem(quint64 id, QTreeWidget *tree)
{
    if (!tree)
        return nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->data(0, Qt::UserRole).toULongLong() == id)
            return tree->topLevelItem(i);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *found = findItem(id, tree->topLevelItem(i)))
            return found;
    return nullptr;
}
