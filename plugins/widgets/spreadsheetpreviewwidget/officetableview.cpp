/*
 * Handles Control and arrow movement in the preview table, keeps widgets over the header sections
 * and paints cell borders from item data. The header files its widgets by logical index, asks its
 * creator for those still missing when it is shown, and repositions them when a section is resized
 * or moved and when it is repainted. The delegate works apart from the header: it reads each
 * border from three neighbouring roles of the cell, so whatever fills the model must store them in
 * that layout.
 */
#include "officetableview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QVBoxLayout>

// ---- the header item ---------------------------------------------------------------------------

OfficeTableViewHeaderItem::OfficeTableViewHeaderItem(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("OfficeTableViewHeaderItem"));
    resize(300, 70);
    // Only the height has a real minimum. openFile reads this 70 through minimumHeight when it
    // sizes the header, so changing it changes the header height too.
    setMinimumSize(0, 70);
    // Without tracking, mouseMoveEvent would arrive only while a button is held down, and the
    // cursor would not be reset on a plain hover.
    setMouseTracking(true);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    checkBox = new QCheckBox(this);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    horizontalLayout->addWidget(checkBox);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    horizontalLayout->addWidget(label, 1);
    verticalLayout->addLayout(horizontalLayout);
    comboBox = new QComboBox(this);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    verticalLayout->addWidget(comboBox);
    setWindowTitle(QStringLiteral("Form"));
    checkBox->setToolTip(QString::fromUtf8("Признак ключевого поля"));
    checkBox->setText(QString());
    label->setText(QStringLiteral("TextLabel"));
    // Applies to the popup list, not to the closed combo box: the list opens at least 350 pixels
    // high even with few entries.
    comboBox->view()->setMinimumHeight(350);
}

bool OfficeTableViewHeaderItem::isCheckable() const
{
    // isHidden tells whether the box itself was hidden. isVisible would also give false while the
    // item or one of its parents is not yet on screen, so a state read before the first show would
    // be wrong.
    return !checkBox->isHidden();
}

void OfficeTableViewHeaderItem::setCheckable(bool checkable)
{
    // Hiding the box keeps its check mark, so isChecked still returns the last value set.
    checkBox->setVisible(checkable);
}

bool OfficeTableViewHeaderItem::isChecked() const
{
    return checkBox->isChecked();
}

void OfficeTableViewHeaderItem::setChecked(bool checked)
{
    checkBox->setChecked(checked);
}

QString OfficeTableViewHeaderItem::labelText() const
{
    return label->text();
}

void OfficeTableViewHeaderItem::setLabelText(const QString &text)
{
    label->setText(text);
}

bool OfficeTableViewHeaderItem::isCombining() const
{
    return !comboBox->isHidden();
}

void OfficeTableViewHeaderItem::setCombining(bool combining)
{
    comboBox->setVisible(combining);
}

void OfficeTableViewHeaderItem::clearComboItems()
{
    comboBox->clear();
}

void OfficeTableViewHeaderItem::addComboItem(const QString &text, const QString &toolTip, const QVariant &userData)
{
    comboBox->addItem(text, userData);
    // addItem appends, so the new entry is at count() - 1. The tool tip has a role of its own and
    // leaves the user data stored by addItem untouched.
    comboBox->setItemData(comboBox->count() - 1, toolTip, Qt::ToolTipRole);
}

int OfficeTableViewHeaderItem::comboCurrentItemIdx() const
{
    // -1 while the combo box has no entries; comboCurrentItemData then returns an invalid
    // QVariant.
    return comboBox->currentIndex();
}

QVariant OfficeTableViewHeaderItem::comboCurrentItemData() const
{
    return comboBox->currentData(Qt::UserRole);
}

// A child without a cursor of its own shows its parent's, so the header's resize cursor would
// linger over the item. Setting the arrow here ends that.
void OfficeTableViewHeaderItem::mouseMoveEvent(QMouseEvent *)
{
    setCursor(Qt::ArrowCursor);
}

namespace zvxchange {

QString columnTitle(int number)
{
    // Bijective base 26: there is no zero digit, hence the - 1 before both the remainder and the
    // division. 28 gives 27 % 26 = 1, 'B', then 27 / 26 = 1, 'A', so "AB"; 26 gives "Z" and 27
    // gives "AA". Zero or less gives an empty string.
    QString title;
    while (number > 0) {
        title.prepend(QChar('A' + (number - 1) % 26));
        number = (number - 1) / 26;
    }
    return title;
}

// ---- the view ----------------------------------------------------------------------------------

void OfficeTableView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
    if (!arrow || !(event->modifiers() & Qt::ControlModifier)) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Accepted before any move is tried, so the key does not travel on to a parent widget even
    // when the current cell cannot move.
    event->accept();
    QAbstractItemModel *m = model();
    if (!m)
        return;
    // With no current cell both values are -1. An arrow changes only one of them, so the other
    // fails the loop's range test and nothing moves.
    int row = currentIndex().row(), column = currentIndex().column();
    const int maxRow = qMax(m->rowCount() - 1, 0), maxColumn = qMax(m->columnCount() - 1, 0);
    const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
    const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
    const Qt::KeyboardModifiers shift = event->modifiers() & Qt::ShiftModifier;
    // Walks one cell at a time and stops before a blank cell or at the table edge. With text in
    // columns 0 to 3 and column 4 blank, Control+Right from column 0 ends on 3; pressed again
    // there, it stays.
    while (column + dx >= 0 && column + dx <= maxColumn && row + dy >= 0 && row + dy <= maxRow) {
        const QModelIndex next = m->index(row + dy, column + dx);
        if (next.isValid() && next.data(Qt::DisplayRole).toString().trimmed().isEmpty())
            break;
        // The replayed key carries Shift but not Control, so the base class makes an ordinary
        // one-cell move, and with Shift held it extends the selection as usual.
        QKeyEvent step(QEvent::KeyPress, key, shift);
        QTableView::keyPressEvent(&step);
        row += dy;
        column += dx;
    }
}

// ---- header items ------------------------------------------------------------------------------

QWidget *OfficeTableViewHeaderItemCreator::createItem(int, QWidget *parent)
{
    return new QWidget(parent);
}

QWidget *OfficeTableViewHeaderItemCreatorCombo::createItem(int column, QWidget *parent)
{
    auto *item = new OfficeTableViewHeaderItem(parent);
    // Column numbers start at 1 here. With 0, which showEvent passes, the item keeps its default
    // caption.
    if (column > 0)
        item->setLabelText(columnTitle(column));
    return item;
}

OfficeTableViewHeader::OfficeTableViewHeader(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent), itemCreator(new OfficeTableViewHeaderItemCreator())
{
    setDefaultSectionSize(250);
    connect(this, &QHeaderView::sectionResized, this, &OfficeTableViewHeader::handleSectionResized);
    connect(this, &QHeaderView::sectionMoved, this, &OfficeTableViewHeader::handleSectionMoved);
}

OfficeTableViewHeader::~OfficeTableViewHeader()
{
    delete itemCreator;
}

void OfficeTableViewHeader::setItemCreator(OfficeTableViewHeaderItemCreator *creator)
{
    // A null creator is ignored, so itemCreator stays usable in showEvent; passing the current one
    // again must not delete it.
    if (!creator || creator == itemCreator)
        return;
    delete itemCreator;
    itemCreator = creator;
}

QWidget *OfficeTableViewHeader::item(int logicalIndex) const
{
    return items.value(logicalIndex).data();
}

void OfficeTableViewHeader::setItem(int logicalIndex, QWidget *widget)
{
    QWidget *old = items.value(logicalIndex).data();
    // Setting the same widget again must not delete it. A replaced widget is destroyed at once, so
    // callers must not keep pointers to it.
    if (old && old != widget)
        delete old;
    items.insert(logicalIndex, widget);
}

void OfficeTableViewHeader::handleSectionResized(int, int, int)
{
    place();
}

void OfficeTableViewHeader::handleSectionMoved(int, int, int)
{
    place();
}

QRect OfficeTableViewHeader::itemGeometry(int i) const
{
    // Leaves a small margin so that the section's frame stays visible around the widget. A section
    // at 0 that is 250 wide gives x = 2 and width 245.
    return QRect(sectionViewportPosition(i) + 2, 2, sectionSize(i) - 5, height() - 5);
}

void OfficeTableViewHeader::place()
{
    for (int i = 0; i < count(); ++i) {
        QWidget *w = items.value(i).data();
        if (!w)
            continue;
        w->setGeometry(itemGeometry(i));
        w->show();
    }
}

void OfficeTableViewHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    // Scrolling shifts the sections without resizing or moving them, so neither signal handler
    // runs; the repaint is what brings the widgets along.
    place();
}

void OfficeTableViewHeader::showEvent(QShowEvent *event)
{
    for (int i = 0; i < count(); ++i) {
        QWidget *w = items.value(i).data();
        if (!w) {
            w = itemCreator->createItem(0, nullptr);
            items.insert(i, w);
        }
        // Takes over widgets made with another parent, so their coordinates become the header's
        // and they are destroyed with it. setParent hides a widget, which is why show() must
        // follow.
        w->setParent(this);
        w->setGeometry(itemGeometry(i));
        w->show();
    }
    QHeaderView::showEvent(event);
}

// ---- cell borders ------------------------------------------------------------------------------

void CellItemDelegate1::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!borders)
        return;
    // The view uses one painter for many cells; without save and restore the border pen would leak
    // into whatever is drawn next.
    painter->save();
    const QRect r = option.rect;
    const int L = r.left(), T = r.top(), R = r.right(), B = r.bottom();
    // Each edge owns three roles: style, then width at + 1, then colour at + 2. The left edge thus
    // uses UserRole + 3, + 4 and + 5, and the right one starts at + 6. The lines run one pixel
    // outside the cell rectangle.
    const struct
    {
        int style;
        QLine line;
    } edges[] = {{Qt::UserRole + 3, QLine(L - 1, B + 1, L - 1, T - 1)},
                 {Qt::UserRole + 6, QLine(R + 1, B + 1, R + 1, T - 1)},
                 {Qt::UserRole + 9, QLine(L - 1, T - 1, R + 1, T - 1)},
                 {Qt::UserRole + 12, QLine(R - 1, B + 1, L + 1, B + 1)}};
    for (const auto &edge : edges) {
        const QVariant style = index.data(edge.style);
        if (style.isNull())
            continue;
        // The colour the reader stored for the edge; a style value that is a
        // colour itself; else the default black.
        QColor colour = index.data(edge.style + 2).value<QColor>();
        if (!colour.isValid() && style.canConvert<QColor>())
            colour = style.value<QColor>();
        if (!colour.isValid())
            colour = Qt::black;
        // A missing width reads as 0, which Qt draws as a one-pixel cosmetic pen.
        painter->setPen(QPen(colour, index.data(edge.style + 1).toInt()));
        painter->drawLine(edge.line);
    }
    painter->restore();
}

} // namespace zvxchange
