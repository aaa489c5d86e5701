// The table layout: children filed by their grid position, the header tree
// made of the header labels, the cells of the table, the column widths and
// the rows without widgets hidden.
#include "fieldframes/basetablelayout.h"

#include "widgets/baseheaderlabel.h"
#include "controller/controller_p.h"
#include "fieldedits/fieldedit.h"
#include "fieldframes/basefieldframe.h"

#include "guihelper.h"
#include "hierarchicalheader.h"
#include "hierarchicaltable.h"
#include "itemdelegates.h"
#include "log.h"
#include "objecthelper.h"
#include "objecttemplateproperties.h"

#include <QEvent>
#include <QGridLayout>
#include <QStandardItem>

using zvcontroller::codecText;

namespace {

const zvcontainers::CreatorPlace tableLayoutPlace(false, 6, &zvcontainers::makeCreator<BaseTableLayoutCreator>);

// Gives null for a null object as well as for a child of another class, so callers use the result
// itself as the test for a header label.
BaseHeaderLabel *headerLabelOf(ObjectWidget *object)
{
    return qobject_cast<BaseHeaderLabel *>(object);
}

// A child that is no header label, or one already destroyed, yields an empty text.
QString labelText(ObjectWidget *label)
{
    auto *header = headerLabelOf(label);
    return header ? header->getText() : QString();
}

} // namespace

// The mode is fixed here for the object's lifetime. In the template editor, or without a frame and
// its grid layout, the table pointers stay null, and the other methods test for that before they
// touch the table.
BaseTableLayout::BaseTableLayout(const ObjectPropertyList &properties) : BaseGridLayout(properties)
{
    setObjectName(QStringLiteral("BaseTableLayout"));
    const auto editor = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(properties, QStringLiteral("openInTemplateEditor"), QString()));
    templateEditor = editor && editor->value.toBool();
    if (templateEditor || !frame || !gridLayout)
        return;
    tableWidget = new HierarchicalTableWidget(frame);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setContextMenuPolicy(Qt::NoContextMenu);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    // Resizes of the table arrive in eventFilter this way, which is what keeps the column widths
    // fitted to it.
    tableWidget->installEventFilter(this);
    auto *delegate = new LineEditDelegate(tableWidget);
    delegate->setReadOnly(true);
    tableWidget->setItemDelegate(delegate);
    if (guiHelper)
        guiHelper->initTableWidget(tableWidget);
    headerView = new HierarchicalHeaderView(Qt::Horizontal, tableWidget);
    headerView->setSectionsMovable(false);
    headerView->setHighlightSections(false);
    headerView->setSectionsClickable(false);
    headerModel = new HierarchicalHeaderModel(headerView);
    headerView->setHorizontalModel(headerModel);
    tableWidget->setHorizontalHeader(headerView);
    headerView->show();
    gridLayout->addWidget(tableWidget);
}

BaseTableLayout::~BaseTableLayout() = default;

QString BaseTableLayout::getObjectClassAlias() const
{
    return codecText("ТабличныйКомпоновщик");
}

ObjectPropertyList BaseTableLayout::getProperties() const
{
    return BaseGridLayout::getProperties();
}

// Maps the name shown for each layout this one can be turned into to the class name of that
// layout. The table layout itself is not in the list.
QMap<QString, QString> BaseTableLayout::getTransformationClasses() const
{
    QMap<QString, QString> result;
    result.insert(codecText("ЛинейныйКомпоновщик"), QStringLiteral("baseBoxLayout"));
    result.insert(codecText("ТекучийКомпоновщик"), QStringLiteral("baseFlowLayout"));
    result.insert(codecText("КомпоновщикПоСетке"), QStringLiteral("baseGridLayout"));
    return result;
}

// In table mode the children sit in table cells and not in a layout, so callers have to accept
// null here.
QLayout *BaseTableLayout::getLayout() const
{
    return templateEditor ? BaseGridLayout::getLayout() : nullptr;
}

void BaseTableLayout::showFocus(bool haveFocus, ObjectWidget *previousFocusObjectWidget)
{
    BaseGridLayout::showFocus(haveFocus, previousFocusObjectWidget);
}

// ---- children ------------------------------------------------------------------------------------

void BaseTableLayout::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    // In table mode a child is only filed here; buildTable places it later. Since that build runs
    // once, children have to be added before the first refreshWidget. A child without an object
    // widget has no position to read and is ignored.
    if (templateEditor) {
        BaseGridLayout::addChildWidget(childWidget, childObjectWidget);
        return;
    }
    if (!childObjectWidget)
        return;
    // The cast leaves the position null both when the property is absent and when it has another
    // type.
    const Position position = qSharedPointerObjectCast<ObjectLayoutPositionProperty>(
        ObjectProperty::findInList(childObjectWidget->getAllProperties(), QStringLiteral("layoutPosition"), QString()));
    if (!position)
        return;
    // A cell the table cannot hold is left out, as one without a position.
    if (!position->fitsGrid()) {
        ZV_LOG(Log::ErrorMessages) << "BaseTableLayout::Cell outside the table" << position->getPosition()
                                   << childObjectWidget->getObjectName();
        return;
    }
    // Labels are kept as object widgets because their text and width are read later, while a cell
    // needs only its widget. Both lists hold guarded pointers, so a child destroyed before the
    // build turns null and is skipped.
    if (headerLabelOf(childObjectWidget))
        headerLabels.append(qMakePair(position, QPointer<ObjectWidget>(childObjectWidget)));
    else
        cellWidgets.append(qMakePair(position, QPointer<QWidget>(childWidget)));
    // A unique connection keeps fieldChanged from being emitted twice for one update if the same
    // field frame is added again.
    if (qobject_cast<BaseFieldFrame *>(childObjectWidget))
        connect(childObjectWidget, SIGNAL(updateField(FieldInfo)), this, SLOT(updateField(FieldInfo)),
                Qt::UniqueConnection);
}

void BaseTableLayout::updateField(FieldInfo fieldInfo)
{
    emit fieldChanged(fieldInfo.fieldMetaAlias);
}

// ---- the table -----------------------------------------------------------------------------------

void BaseTableLayout::refreshWidget()
{
    if (templateEditor) {
        BaseGridLayout::refreshWidget();
        return;
    }
    ObjectWidget::refreshWidget();
    // Only the first refresh builds the table; later ones leave header, cells and widths as they
    // are.
    if (!built && tableWidget)
        buildTable();
    refreshWidgetFinished();
}

// The starting column of a position counts and its span does not: children at columns 0 and 3 give
// 4. With no children the result is 0, and the header scan is then skipped.
int BaseTableLayout::columnCount() const
{
    int columns = 0;
    for (const auto &label : headerLabels)
        columns = qMax(columns, label.first->getCol() + 1);
    for (const auto &cell : cellWidgets)
        columns = qMax(columns, cell.first->getCol() + 1);
    return columns;
}

// Searches depth first, so the deepest item covering the column wins over its own ancestors. A
// candidate at column 1 with span 3 covers columns 1 to 3, so an item at column 2 goes under it
// unless one of its children covers column 2 too. Rows are not compared: the search relies on
// buildTable adding upper labels first.
QStandardItem *BaseTableLayout::findParentItem(QStandardItem *item, const QList<QStandardItem *> &candidates)
{
    const int column = item->data(ColumnRole).toInt();
    for (QStandardItem *candidate : candidates) {
        QList<QStandardItem *> children;
        for (int i = 0; i < candidate->columnCount(); ++i) {
            if (QStandardItem *child = candidate->child(0, i))
                children.append(child);
        }
        if (QStandardItem *found = findParentItem(item, children))
            return found;
        const int first = candidate->data(ColumnRole).toInt();
        const int last = first + candidate->data(ColumnSpanRole).toInt() - 1;
        if (column >= first && last >= column)
            return candidate;
    }
    return nullptr;
}

void BaseTableLayout::buildTable()
{
    const int columns = columnCount();
    int rows = 0;
    for (const auto &cell : cellWidgets)
        rows = qMax(rows, cell.first->getRow() + 1);
    tableWidget->clear();

    // The header: a scan row by row, column by column over the labels.
    QList<int> pending;
    // Pending holds indexes into headerLabels, so a label can be struck off without changing the
    // filed list.
    for (int i = 0; i < headerLabels.size(); ++i)
        pending.append(i);
    QList<QStandardItem *> topItems;
    int headerRow = 0;
    int column = 0;
    while (!pending.isEmpty() && columns > 0) {
        for (int k = 0; k < pending.size(); ++k) {
            const auto &label = headerLabels.at(pending.at(k));
            if (label.first->getRow() != headerRow || label.first->getCol() != column || !label.second)
                continue;
            auto *item = new QStandardItem(labelText(label.second));
            // The roles have to be set before findParentItem is called, because it reads the
            // column from the item and the column range from the candidates.
            item->setData(label.first->getRow(), RowRole);
            item->setData(label.first->getRowSpan(), RowSpanRole);
            item->setData(label.first->getCol(), ColumnRole);
            item->setData(label.first->getColSpan(), ColumnSpanRole);
            // Each child becomes a new column in row 0 of its parent, which is where
            // findParentItem looks for children.
            if (QStandardItem *parent = findParentItem(item, topItems))
                parent->insertColumn(parent->columnCount(), QList<QStandardItem *>{item});
            else
                topItems.append(item);
            // Removing an entry shifts the ones behind it, so the search stops here and the scan
            // moves on to the next column.
            pending.removeAt(k);
            break;
        }
        if (++column == columns) {
            column = 0;
            ++headerRow;
        }
        // A label that is never matched, such as one whose widget is gone, would keep the list
        // from emptying; the row limit ends the scan all the same.
        if (headerRow >= rows)
            break;
    }
    // The row number grows only when the scan passes the last column. Labels filling rows 0 and 1
    // of three columns end it at 2.
    headerRows = headerRow;

    // Clearing comes before the columns and items are set, as it would wipe them afterwards.
    headerModel->clear();
    tableWidget->setRowCount(qMax(0, rows - headerRows));
    tableWidget->setColumnCount(columns);
    headerModel->setColumnCount(columns);
    // Top items get consecutive places, not their table columns: one over columns 0 and 1 and the
    // next at column 2 take places 0 and 1. The real column stays in ColumnRole.
    for (int n = 0; n < topItems.size(); ++n)
        headerModel->setItem(0, n, topItems.at(n));
    // Labels the scan never reached stay out of the header.

    for (const auto &cell : qAsConst(cellWidgets)) {
        if (!cell.second)
            continue;
        // Positions count rows from the top of the header. With two header rows a cell at row 3
        // lands in table row 1, and one positioned inside the header rows is held at row 0.
        const int row = qMax(0, cell.first->getRow() - headerRows);
        const int rowSpan = qMax(1, cell.first->getRowSpan());
        const int columnSpan = qMax(1, cell.first->getColSpan());
        // A span of one by one is the normal state of a cell and needs no call.
        if (rowSpan > 1 || columnSpan > 1)
            tableWidget->setSpan(row, cell.first->getCol(), rowSpan, columnSpan);
        // The table owns the widget from here on and deletes one set earlier at the same cell.
        tableWidget->setCellWidget(row, cell.first->getCol(), cell.second);
    }
    resized();
    built = true;
}

bool BaseTableLayout::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed and still goes on to the base class.
    if (event->type() == QEvent::Resize && watched == tableWidget)
        resized();
    return BaseGridLayout::eventFilter(watched, event);
}

void BaseTableLayout::resized()
{
    if (!tableWidget)
        return;
    const int columns = tableWidget->columnCount();
    // The last label of a column gives its width; labels over several
    // columns give none.
    QList<QPair<int, bool>> headers;
    // A column without a usable label keeps this entry, zero width counted in percents.
    for (int c = 0; c < columns; ++c)
        headers.append(qMakePair(0, true));
    // Last means filed last, whatever the label's row. With a label over columns 0 and 1 and
    // labels of widths 30 and 70 beneath it, the wide one is skipped and the columns get 30 and
    // 70.
    for (const auto &label : qAsConst(headerLabels)) {
        BaseHeaderLabel *header = headerLabelOf(label.second);
        const int column = label.first->getCol();
        // The column is used as an index into headers below, so it has to be inside the table.
        if (!header || label.first->getColSpan() > 1 || column < 0 || column >= columns)
            continue;
        headers[column] = qMakePair(header->getHeaderItemWidth(), header->getHeaderItemWidthInPercents());
    }
    const QList<int> widths = BaseHeaderLabel::columnWidths(headers, tableWidget->width());
    for (int c = 0; c < columns && c < widths.size(); ++c)
        tableWidget->setColumnWidth(c, widths.at(c));
}

// Each row is shown before it is tested, so a row hidden by an earlier call comes back once it
// holds a widget. Only the presence of a cell widget counts, not whether that widget is visible.
void BaseTableLayout::adjustRows()
{
    if (templateEditor || !tableWidget || tableWidget->rowCount() == 0)
        return;
    for (int row = 0; row < tableWidget->rowCount(); ++row) {
        tableWidget->showRow(row);
        bool held = false;
        for (int column = 0; column < tableWidget->columnCount() && !held; ++column)
            held = tableWidget->cellWidget(row, column) != nullptr;
        if (!held)
            tableWidget->hideRow(row);
    }
}

ZV_DEFINE_CONTAINER_CREATOR(BaseTableLayoutCreator, "baseTableLayout", "Табличный компоновщик",
                            "components/components_base_table_layout", "Слои", new BaseTableLayout(properties))
