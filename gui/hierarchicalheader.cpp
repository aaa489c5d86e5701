/*
 * Paints a table header with several levels, whose cells come from a separate tree model while
 * section sizes and selection stay those of QHeaderView. A section number is turned into a leaf of
 * the tree by a depth-first count, and the chain of parents above that leaf gives the cells
 * stacked in the section. Size calculation and painting both walk this chain and measure with
 * cellSize. Without a header model, or for a section that has no leaf, the plain QHeaderView
 * behaviour applies. Labels go through the style installed by the constructor, which also places
 * the indicator pictures the view composes.
 */
#include "hierarchicalheader.h"

#include "stylehelper.h"
#include "systemutils.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

using namespace HierarchicalHeaderRoles;

namespace {

// An invalid cell counts as childless. Without that check the model would be asked about its root,
// and a walk could start again from the top-level cells.
bool hasChildren(const QAbstractItemModel *model, const QModelIndex &cell)
{
    return cell.isValid() && model->rowCount(cell) > 0 && model->columnCount(cell) > 0;
}

// Depth-first leaves under a cell; a childless cell is its own leaf.
void collectLeaves(const QAbstractItemModel *model, const QModelIndex &cell, QModelIndexList &out)
{
    if (!hasChildren(model, cell)) {
        out << cell;
        return;
    }
    // Sub-cells are taken from row 0 alone; further rows under a cell take no part in the header.
    const int count = model->columnCount(cell);
    for (int c = 0; c < count; ++c)
        collectLeaves(model, model->index(0, c, cell), out);
}

// The counter is shared by the whole walk and grows by one at each childless cell passed, so it
// holds the number of the next leaf. With a group of two leaves followed by a single cell, section
// 2 passes the leaves numbered 0 and 1 and matches the single cell.
QModelIndex findLeaf(const QAbstractItemModel *model, const QModelIndex &cell, int section, int &number)
{
    if (!hasChildren(model, cell))
        return number++ == section ? cell : QModelIndex();
    const int count = model->columnCount(cell);
    for (int c = 0; c < count; ++c) {
        const QModelIndex found = findLeaf(model, model->index(0, c, cell), section, number);
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

// Climbs from the leaf towards the root. An invalid leaf gives false at once, so callers may pass
// the result of leafIndex unchecked.
bool isUnderOrSelf(QModelIndex leaf, const QModelIndex &cell)
{
    for (; leaf.isValid(); leaf = leaf.parent())
        if (leaf == cell)
            return true;
    return false;
}

void setCellPalette(QStyleOptionHeader &option, const QModelIndex &cell)
{
    // An unset role gives an invalid value that does not convert to a brush, so the palette entry
    // of the given option stays as it was.
    const QVariant foreground = cell.data(Qt::ForegroundRole);
    if (foreground.canConvert<QBrush>())
        option.palette.setBrush(QPalette::ButtonText, qvariant_cast<QBrush>(foreground));
    const QVariant background = cell.data(Qt::BackgroundRole);
    if (background.canConvert<QBrush>()) {
        // Both roles receive the brush, so the cell's colour shows whether the style fills the
        // section from Button or from Window.
        option.palette.setBrush(QPalette::Button, qvariant_cast<QBrush>(background));
        option.palette.setBrush(QPalette::Window, qvariant_cast<QBrush>(background));
    }
}

} // namespace

HierarchicalHeaderModel::HierarchicalHeaderModel(QObject *parent)
    : QStandardItemModel(parent)
{
}

QVariant HierarchicalHeaderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Answered before the base class is asked, so an alignment stored in a header item has no
    // effect. The view's paintCell reads this value, and the word wrap flag in it lets long
    // captions break into lines.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap);
    return QStandardItemModel::headerData(section, orientation, role);
}

// With a null base style QProxyStyle falls back on the default one, so everything but the header
// label looks as usual.
HierarchicalHeaderStyle::HierarchicalHeaderStyle()
    : QProxyStyle(static_cast<QStyle *>(nullptr))
{
}

HierarchicalHeaderStyle::~HierarchicalHeaderStyle() = default;

void HierarchicalHeaderStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                          const QWidget *widget) const
{
    if (element != CE_HeaderLabel) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
    // A header label asked for with another kind of option draws nothing.
    if (!header)
        return;
    QRect rect = header->rect;
    if (!header->icon.isNull()) {
        // The requested size has room for three pictures of 16 pixels side by side, which matches
        // the strip made by indicatorIcon.
        const QPixmap pixmap = header->icon.pixmap(
            QSize(48, 16), (header->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
        // The pixmap's size is in device pixels, while the layout is in logical ones. At a ratio
        // of 2, a pixmap of 96 by 32 is aligned as 48 by 16, and the source rectangle is
        // multiplied back by 2.
        const qreal ratio = pixmap.devicePixelRatio();
        const QRect aligned = alignedRect(header->direction, header->iconAlignment, pixmap.size() / ratio, rect);
        // In a section narrower than the picture, the hidden part is skipped in the source too.
        // With a rectangle starting at 10 and 30 wide, a right-aligned picture of 48 would begin
        // at -8, so drawing starts at 10 and reads from source column 18.
        const QRect inter = aligned.intersected(rect);
        painter->drawPixmap(inter.x(), inter.y(), pixmap, int((inter.x() - aligned.x()) * ratio),
                            int((inter.y() - aligned.y()) * ratio), int(aligned.width() * ratio),
                            int(pixmap.height() * ratio));
        // The text gives up 2 pixels at its leading edge, not the width of the icon, so a centred
        // caption stays centred over nearly the whole section.
        if (header->direction == Qt::LeftToRight)
            rect.setLeft(rect.left() + 2);
        else
            rect.setRight(rect.right() - 2);
    }
    // This state marks a section that meets the selection; paintSection removes it from group
    // cells, so in this header the leaf caption alone turns bold. The changed font stays on the
    // painter, and paintCell undoes it with its save and restore.
    if (header->state & State_On) {
        QFont font = painter->font();
        font.setWeight(75);
        painter->setFont(font);
    }
    proxy()->drawItemText(painter, rect, header->textAlignment, header->palette, header->state & State_Enabled,
                          header->text, QPalette::ButtonText);
}

HierarchicalHeaderView::HierarchicalHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
    , headerStyle(new HierarchicalHeaderStyle())
{
    // setStyle does not take ownership of a style, so the view becomes its parent and deletes it.
    headerStyle->setParent(this);
    setStyle(headerStyle);
    connect(this, &QHeaderView::sectionResized, this, &HierarchicalHeaderView::on_sectionResized);
}

HierarchicalHeaderView::~HierarchicalHeaderView() = default;

void HierarchicalHeaderView::initSections(QAbstractItemModel *model)
{
    if (!model)
        return;
    const int count = orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
    // An empty model is skipped because its last section would be -1.
    if (count != 0)
        initializeSections(0, count - 1);
}

void HierarchicalHeaderView::setModel(QAbstractItemModel *model)
{
    // Cleared first, so that a new model offering no header tree does not keep the tree of the
    // previous one.
    hModel.clear();
    if (model) {
        // The table model hands out its header tree through the invalid root index, under a role
        // chosen by the orientation. A value that is no object, or an object that is no item
        // model, leaves the header plain.
        const QVariant value = model->data(
            QModelIndex(), orientation() == Qt::Horizontal ? HorizontalHeaderModelRole : VerticalHeaderModelRole);
        if (value.isValid() && value.canConvert<QObject *>())
            hModel = qobject_cast<QAbstractItemModel *>(value.value<QObject *>());
    }
    // The header tree is in place before the base class takes the model, since setting it up may
    // already ask for section sizes, which depend on the tree.
    QHeaderView::setModel(model);
    initSections(model);
}

void HierarchicalHeaderView::setHorizontalModel(QAbstractItemModel *model)
{
    // Here one model serves both as the tree of cells and as the source of the sections, without
    // the lookup through the root index that setModel does.
    hModel = model;
    QHeaderView::setModel(model);
    initSections(model);
}

QModelIndex HierarchicalHeaderView::leafIndex(int section) const
{
    const QAbstractItemModel *model = hModel.data();
    if (!model || section < 0)
        return QModelIndex();
    // Counting runs on from one top-level cell to the next. Nothing is cached: the tree is walked
    // at each call, so a changed header model is seen at the next lookup, and a section past the
    // last leaf gives an invalid index.
    int number = 0;
    const int count = model->columnCount();
    for (int i = 0; i < count; ++i) {
        const QModelIndex top = model->index(0, i);
        if (!top.isValid())
            continue;
        const QModelIndex found = findLeaf(model, top, section, number);
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

// Unlike collectLeaves, a childless cell gives an empty list here, not itself. on_sectionResized
// relies on this to leave ungrouped sections alone.
QModelIndexList HierarchicalHeaderView::leavesOf(const QModelIndex &cell) const
{
    QModelIndexList out;
    const QAbstractItemModel *model = hModel.data();
    if (!model || !hasChildren(model, cell))
        return out;
    const int count = model->columnCount(cell);
    for (int c = 0; c < count; ++c)
        collectLeaves(model, model->index(0, c, cell), out);
    return out;
}

QModelIndexList HierarchicalHeaderView::pathOf(const QModelIndex &leaf) const
{
    QModelIndexList path;
    // Parents are put in front, so the list runs from the top-level cell to the leaf, the order in
    // which paintSection stacks them.
    for (QModelIndex i = leaf; i.isValid(); i = i.parent())
        path.prepend(i);
    return path;
}

QSize HierarchicalHeaderView::cellSize(const QModelIndex &cell, const QStyleOptionHeader &option) const
{
    // A size hint acts as a minimum in each dimension. Without one, the negative size always loses
    // to the measured size at the end.
    QSize result(-1, -1);
    const QVariant hint = cell.data(Qt::SizeHintRole);
    if (hint.isValid())
        result = hint.toSize();
    QFont font = this->font();
    const QVariant cellFont = cell.data(Qt::FontRole);
    if (cellFont.isValid() && cellFont.canConvert<QFont>())
        font = qvariant_cast<QFont>(cellFont);
    const QFontMetrics metrics(font);
    QString caption = cell.data(Qt::DisplayRole).toString();
    QSize textSize = metrics.size(0, caption);
    // The style's size for an option without text already has room for a blank line. This size is
    // subtracted at the end so that the line is not counted twice.
    const QSize emptySize = metrics.size(0, QString());
    const int decoration = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this).width();

    // Adds up the sections standing under the cell, which is the room its caption has before it
    // must wrap.
    int available = 0;
    if (hModel) {
        const int sections = qMin(hModel->columnCount(), count());
        for (int s = 0; s < sections; ++s)
            if (isUnderOrSelf(leafIndex(s), cell))
                available += sectionSize(s);
    }
    if (available > 0) {
        // The 10 pixels are the same margin that is added to the text width further down.
        available -= decoration + 10;
        if (available > 0 && available < textSize.width()) {
            int spaces = 0;
            for (const QChar c : caption)
                if (c.isSpace())
                    ++spaces;
            // Estimates the additional lines of a wrapped caption, at most one for each space,
            // since a line breaks at a space. A caption 250 wide with 100 available and three
            // spaces gets min(2, 3) = 2 more lines. The line breaks go into a local copy that
            // serves for measuring alone, and the width from before is put back.
            const int extra = qMin(textSize.width() / available, spaces);
            const int width = textSize.width();
            caption += QString(QStringLiteral("\n")).repeated(extra);
            textSize = metrics.size(0, caption);
            textSize.setWidth(width);
        }
    }
    textSize.rwidth() += 10;
    // Swapped after the margin is added, so a turned caption of 80 by 15 becomes 15 by 90.
    if (cell.data(VerticalTextRole).toBool())
        textSize.transpose();
    QSize size = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
    size += textSize;
    size -= emptySize;
    return result.expandedTo(size);
}

// Levels add up along the stack, while the other dimension comes from the leaf alone. In a
// horizontal header a leaf 20 high under two groups of 20 gives 60, and a long group caption does
// not widen the sections below it.
QSize HierarchicalHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    const QModelIndex leaf = leafIndex(logicalIndex);
    if (!hModel || !leaf.isValid())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    const QStyleOptionHeader option = styleOptionForCell(logicalIndex);
    QSize size = cellSize(leaf, option);
    for (QModelIndex i = leaf.parent(); i.isValid(); i = i.parent()) {
        if (orientation() == Qt::Horizontal)
            size.rheight() += cellSize(i, option).height();
        else
            size.rwidth() += cellSize(i, option).width();
    }
    return size;
}

// Collects what belongs to the section as a whole. Rectangle, text, icon and colours differ from
// cell to cell and are filled in by paintCell.
QStyleOptionHeader HierarchicalHeaderView::styleOptionForCell(int logicalIndex) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    if (window()->isActiveWindow())
        option.state |= QStyle::State_Active;
    option.textAlignment = Qt::AlignCenter;
    option.iconAlignment = Qt::AlignVCenter;
    option.section = logicalIndex;
    // Position and neighbours go by the visual order, which differs from the logical one once
    // sections have been moved.
    const int visual = visualIndex(logicalIndex);
    if (count() == 1)
        option.position = QStyleOptionHeader::OnlyOneSection;
    else if (visual == 0)
        option.position = QStyleOptionHeader::Beginning;
    else if (visual == count() - 1)
        option.position = QStyleOptionHeader::End;
    else
        option.position = QStyleOptionHeader::Middle;
    // Ascending order maps to the downward indicator, as QHeaderView does it.
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        option.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                          : QStyleOptionHeader::SortUp;
    QItemSelectionModel *selection = selectionModel();
    const bool horizontal = orientation() == Qt::Horizontal;
    auto wholeSelected = [&](int logical) {
        if (!selection || logical < 0)
            return false;
        return horizontal ? selection->isColumnSelected(logical, rootIndex())
                          : selection->isRowSelected(logical, rootIndex());
    };
    // A single selected cell in the section is enough for State_On, while State_Sunken needs the
    // whole row or column selected.
    if (sectionsClickable() && highlightSections() && selection) {
        const bool intersects = horizontal ? selection->columnIntersectsSelection(logicalIndex, rootIndex())
                                           : selection->rowIntersectsSelection(logicalIndex, rootIndex());
        if (intersects)
            option.state |= QStyle::State_On;
        if (wholeSelected(logicalIndex))
            option.state |= QStyle::State_Sunken;
    }
    if (selection) {
        // The parameter hides the method of the same name, hence the explicit this. The bounds on
        // the visual index keep the first and last sections from asking for a neighbour they do
        // not have.
        const bool previous = visual > 0 && wholeSelected(this->logicalIndex(visual - 1));
        const bool next = visual < count() - 1 && wholeSelected(this->logicalIndex(visual + 1));
        if (previous && next)
            option.selectedPosition = QStyleOptionHeader::NextAndPreviousAreSelected;
        else if (previous)
            option.selectedPosition = QStyleOptionHeader::PreviousIsSelected;
        else if (next)
            option.selectedPosition = QStyleOptionHeader::NextIsSelected;
        else
            option.selectedPosition = QStyleOptionHeader::NotAdjacent;
    }
    return option;
}

QIcon HierarchicalHeaderView::indicatorIcon(const QModelIndex &cell) const
{
    QStringList names;
    const QVariant numberValue = cell.data(SortNumberRole);
    // A positive number draws its digit picture and the direction, zero or an unset number draws
    // the direction alone, and a negative number draws neither.
    const int number = numberValue.isValid() ? numberValue.toInt() : 0;
    if (number > 0)
        names << QStringLiteral("menu/sorts/field_number_%1").arg(number);
    if (number >= 0)
        names << QStringLiteral("menu/sorts/%1").arg(cell.data(SortAscendingRole).toBool() ? QStringLiteral("asc")
                                                                                           : QStringLiteral("desc"));
    if (cell.data(FilteredRole).toBool())
        names << QStringLiteral("menu/filtered_field");
    QPixmap canvas(50, 16);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    for (int k = 0; k < names.size(); ++k) {
        const QString path = systemUtils ? systemUtils->getImage(names.at(k)) : QString();
        const QPixmap picture(path);
        if (picture.isNull())
            continue;
        // Slots fill from right to left, at x = 30, 14 and -2. The slot depends on the position in
        // the list, so a picture that could not be loaded leaves a gap and does not shift the
        // others.
        painter.drawPixmap(48 - 16 * (k + 1) - 2, 0,
                           picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    // Painting has to be finished before the canvas is handed to the icon.
    painter.end();
    return QIcon(canvas);
}

// Paints one level and returns where the next one starts. The given option stays unchanged and is
// used for measuring, while colours, icon and rectangle go into a copy.
int HierarchicalHeaderView::paintCell(QPainter *painter, const QModelIndex &cell, const QModelIndex &leaf,
                                      int logicalIndex, const QStyleOptionHeader &given, const QRect &sectionRect,
                                      int start) const
{
    const bool horizontal = orientation() == Qt::Horizontal;
    QStyleOptionHeader option(given);
    setCellPalette(option, cell);
    const QVariant alignment = hModel->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole);
    option.textAlignment = alignment.isValid() ? Qt::Alignment(alignment.toInt()) : defaultAlignment();

    const QSize own = cellSize(cell, given);
    const bool isLeaf = cell == leaf;
    int extent = horizontal ? own.height() : own.width();
    // The cell takes the room left above the leaf. In a section 80 high, starting at 20 with a
    // leaf of 25, it becomes 80 - 25 - 20 = 35 high.
    if (cell.data(FillToLeafRole).toBool()) {
        const QSize leafSize = cellSize(leaf, given);
        extent = horizontal ? sectionRect.height() - leafSize.height() - start
                            : sectionRect.width() - leafSize.width() - start;
    }
    // The leaf closes the stack and takes all that remains, replacing any extent computed before.
    // A column number cell is exempt and keeps its own size.
    if (isLeaf && !cell.data(ColumnNumberRole).toBool())
        extent = horizontal ? sectionRect.height() - start : sectionRect.width() - start;

    // The span of the cell along the sections: from its first leaf's section
    // to its last, taking the sections as adjacent.
    int first = horizontal ? sectionRect.left() : sectionRect.top();
    int length = sectionSize(logicalIndex);
    if (!isLeaf) {
        // Each section under a group paints the whole group cell at the same place, so the caption
        // stays centred over the full span whichever section is repainted. For section 5 as the
        // second of three leaves, p is 1: the start moves back by the size of section 4, and the
        // length sums sections 4 to 6.
        const QModelIndexList leaves = leavesOf(cell);
        const int p = leaves.indexOf(leaf);
        const int n = leaves.size();
        for (int k = 1; k <= p; ++k)
            first -= sectionSize(logicalIndex - k);
        length = 0;
        for (int s = logicalIndex - p; s <= logicalIndex - p + n - 1; ++s)
            length += sectionSize(s);
    }
    const QRect cellRect = horizontal ? QRect(first, start, length, extent) : QRect(start, first, extent, length);
    option.rect = cellRect;
    option.text = cell.data(Qt::DisplayRole).toString();

    painter->save();
    if (!cell.data(ColumnNumberRole).toBool()) {
        if (horizontal)
            option.icon = indicatorIcon(cell);
        else if (cell.data(FilteredRole).toBool() && styleHelper)
            option.icon = styleHelper->getIcon(QStringLiteral("menu/filter-selected"));
    }
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    bool restored = false;
    if (!cell.data(VerticalTextRole).toBool()) {
        style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
    } else {
        // After this turn, the point (x, y) is reached with the coordinates (-y, x). A cell
        // centred at (30, 50) is therefore drawn around (-50, 30), with its width and height
        // exchanged.
        painter->rotate(-90);
        const QPoint centre = cellRect.center();
        QRect turned(0, 0, cellRect.height(), cellRect.width());
        turned.moveCenter(QPoint(-centre.y(), centre.x()));
        option.rect = turned;
        style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
        // The rotation ends here so that the sort arrow below is drawn upright. The flag keeps
        // save and restore paired.
        painter->restore();
        restored = true;
        option.rect = cellRect;
    }
    // The option carries the sort indicator for the entire section, so without this test group
    // cells would show the arrow as well.
    if (isLeaf && option.sortIndicator != QStyleOptionHeader::None) {
        option.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &option, this);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &option, painter, this);
    }
    if (!restored)
        painter->restore();
    return start + extent;
}

void HierarchicalHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QModelIndex leaf = leafIndex(logicalIndex);
    if (!rect.isValid() || !hModel || !leaf.isValid()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeader option = styleOptionForCell(logicalIndex);
    if (orientation() == Qt::Horizontal)
        option.iconAlignment = Qt::AlignRight | Qt::AlignVCenter;
    const QPointF origin = painter->brushOrigin();
    int running = orientation() == Qt::Horizontal ? rect.top() : rect.left();
    for (const QModelIndex &cell : pathOf(leaf)) {
        QStyleOptionHeader cellOption(option);
        // Selection belongs to the section and is shown on the leaf; a group spans further
        // sections that may not be selected.
        if (cell != leaf)
            cellOption.state &= ~(QStyle::State_Sunken | QStyle::State_On);
        running = paintCell(painter, cell, leaf, logicalIndex, cellOption, rect, running);
    }
    painter->setBrushOrigin(origin);
}

// A new size moves the centre of the group caption, which also covers earlier sections, so these
// are repainted as well. For the third leaf of a group, the two sections before it are updated.
void HierarchicalHeaderView::on_sectionResized(int logicalIndex)
{
    if (isSectionHidden(logicalIndex))
        return;
    const QModelIndex leaf = leafIndex(logicalIndex);
    if (!leaf.isValid())
        return;
    QModelIndex top = leaf;
    while (top.parent().isValid())
        top = top.parent();
    const QModelIndexList leaves = leavesOf(top);
    const int p = leaves.indexOf(leaf);
    if (leaves.isEmpty() || p < 0)
        return;
    for (int k = 1; k <= p; ++k) {
        const int q = logicalIndex - k;
        const int x = sectionViewportPosition(q);
        QRect r;
        // From the section's leading edge to the end of the viewport; in a right-to-left layout
        // that end is the left side.
        if (orientation() == Qt::Horizontal)
            r = isRightToLeft() ? QRect(0, 0, sectionSize(q) + x, viewport()->height())
                                : QRect(x, 0, viewport()->width() - x, viewport()->height());
        else
            r = QRect(0, x, viewport()->width(), viewport()->height() - x);
        viewport()->update(r.normalized());
    }
}

void HierarchicalHeaderView::mousePressEvent(QMouseEvent *event)
{
    clickFlag = true;
    QHeaderView::mousePressEvent(event);
}

void HierarchicalHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    // Any movement after the press cancels the click, so dragging or resizing a section does not
    // end in sectionClicked.
    clickFlag = false;
    QWidget *parent = parentWidget();
    // HierarchicalTableView sets this property while it shows the hand cursor over a link. Once
    // the mouse is on the header the view gets no more moves, so the cursor is reset from here.
    if (parent && parent->property("haveOverloadedCursor").toBool()) {
        parent->unsetCursor();
        parent->setProperty("haveOverloadedCursor", false);
    }
    QHeaderView::mouseMoveEvent(event);
}

void HierarchicalHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    const int position = orientation() == Qt::Horizontal ? event->x() : event->y();
    const int section = logicalIndexAt(position);
    bool clickable = true;
    // The answer comes back through the pointer before the next line reads it, so receivers need a
    // direct connection. With no receiver the section stays clickable. Outside all sections the
    // number is -1.
    emit isSectionClickable(section, &clickable);
    const bool wasClickable = sectionsClickable();
    // Switched off just for the base class's release handling, which then skips its own click. The
    // signal with the modifiers is still emitted below, and the earlier setting is put back
    // afterwards.
    if (!clickable)
        setSectionsClickable(false);
    QHeaderView::mouseReleaseEvent(event);
    if (clickFlag)
        emit sectionClicked(section, int(event->modifiers()));
    if (!clickable)
        setSectionsClickable(wasClickable);
}
