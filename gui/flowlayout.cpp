/*
 * Keeps the items in itemList order and computes every position in doLayout(). Qt calls
 * heightForWidth() to measure, which runs it without moving anything, and setGeometry() to place,
 * which runs the same steps for real, so both agree on the wrapping. Spacing comes from the set
 * value, then from the parent, then from each widget's style.
 */
#include "flowlayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int margin, int hSpacing, int vSpacing, int maxColumnWidth)
    : QLayout(parent), hSpace(hSpacing), vSpace(vSpacing), columnWidth(maxColumnWidth)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing, int maxColumnWidth)
    : hSpace(hSpacing), vSpace(vSpacing), columnWidth(maxColumnWidth)
{
    setContentsMargins(margin, margin, margin, margin);
}

// The layout owns its items and deletes them here; the widgets inside them belong to their parent
// widget and are not deleted.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    itemList.append(item);
}

// addWidget() appends through addItem(), then the item is moved. With three items and index 1, the
// new one goes from 3 to 1. A negative or too large index leaves it at the end.
void FlowLayout::insertWidget(int index, QWidget *widget)
{
    addWidget(widget);
    const int from = indexOf(widget);
    if (from >= 0 && index >= 0 && index < itemList.size())
        itemList.move(from, index);
}

int FlowLayout::horizontalSpacing() const
{
    return hSpace >= 0 ? hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return vSpace >= 0 ? vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

void FlowLayout::setHorizontalSpacing(int spacing)
{
    hSpace = spacing;
    update();
}

void FlowLayout::setVerticalSpacing(int spacing)
{
    vSpace = spacing;
    update();
}

void FlowLayout::setMaxColumnWidth(int width)
{
    columnWidth = width;
    update();
}

int FlowLayout::maxColumnWidth() const
{
    return columnWidth;
}

Qt::Orientation FlowLayout::directions() const
{
    return direction;
}

void FlowLayout::setDirections(Qt::Orientation orientation)
{
    direction = orientation;
}

int FlowLayout::count() const
{
    return itemList.size();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < itemList.size() ? itemList.at(index) : nullptr;
}

// The caller takes over the item and must delete it. The null for a bad index is also what ends
// the destructor's loop.
QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < itemList.size() ? itemList.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    // The largest minimum width and height over the items, plus margins: 80x20 and 50x30 with
    // margins of 5 give 80x30, then 90x40.
    QSize size(-1, -1);
    for (const QLayoutItem *item : itemList)
        size = size.expandedTo(item->minimumSize());
    size += QSize(2 * margin(), 2 * margin());
    return size;
}

int FlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    int left, top, right, bottom;
    getContentsMargins(&left, &top, &right, &bottom);
    const QRect e = rect.adjusted(left, top, -right, -bottom);
    int x = e.x();
    int y = e.y();
    int extent = 0;  // line height (horizontal flow) or column width (vertical flow)
    // The number of whole columns that fit, or -1 in free mode, where the test also avoids a
    // division by zero.
    const int columns = columnWidth != 0 ? e.width() / columnWidth : -1;
    const bool horizontal = direction == Qt::Horizontal;

    for (QLayoutItem *item : itemList) {
        QWidget *widget = item->widget();
        if (!widget)
            continue;
        const QSizePolicy::ControlType ct = horizontal ? QSizePolicy::Label : QSizePolicy::PushButton;
        int sx = horizontalSpacing();
        // -1 means that neither a set value nor the parent gave a spacing, so this widget's style
        // decides.
        if (sx == -1)
            sx = widget->style()->layoutSpacing(ct, ct, Qt::Horizontal);
        int sy = verticalSpacing();
        if (sy == -1)
            sy = widget->style()->layoutSpacing(ct, ct, Qt::Vertical);
        const QSize s = item->sizeHint();

        if (horizontal) {
            // Free mode places at the size hint; columns have their width
            // (the whole width when only one fits).
            const int w = columnWidth == 0 ? s.width() : (columns <= 1 ? e.width() : columnWidth);
            const int step = columnWidth == 0 ? s.width() : columnWidth;
            // Leaves the gaps out of the test for the last column. With width 320, columns of 100
            // and spacing 6, three columns fit and need is 100 + 6 - 18 = 88. The third item at x
            // = 212 reaches 300 and stays; a fourth at 318 reaches 406 and wraps.
            const int need = columnWidth == 0 ? s.width()
                             : columns <= 1   ? columnWidth
                                              : columnWidth + sx - sx * columns;
            // extent is 0 until the line holds something, so an item too wide for the container
            // still gets placed instead of wrapping again.
            if (x + need > e.right() && extent > 0) {
                x = e.x();
                y += extent + sy;
                extent = 0;
            }
            if (!testOnly)
                item->setGeometry(QRect(x, y, w, s.height()));
            x += step + sx;
            extent = qMax(extent, s.height());
        } else {
            // The same rule turned around: a column that reaches the bottom starts the next one to
            // its right, past its widest item.
            if (y + s.height() > e.bottom() && extent > 0) {
                y = e.y();
                x += extent + sx;
                extent = 0;
            }
            if (!testOnly)
                item->setGeometry(QRect(QPoint(x, y), s));
            y += s.height() + sy;
            extent = qMax(extent, s.width());
        }
    }
    // Measured from the edge of rect, with both margins: top 5, one line of 20 and bottom 5 give
    // 30.
    return horizontal ? y + extent + bottom - rect.y() : x + extent + right - rect.x();
}

// The parent of a layout is either a widget or another layout, which the last cast relies on.
// Without a parent, -1 hands the choice to doLayout().
int FlowLayout::smartSpacing(QStyle::PixelMetric pm) const
{
    QObject *owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(owner);
        return widget->style()->pixelMetric(pm, nullptr, widget);
    }
    return static_cast<QLayout *>(owner)->spacing();
}
