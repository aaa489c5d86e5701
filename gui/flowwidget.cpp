#include "flowwidget.h"

#include "flowlayout.h"
#include "stylehelper.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>

namespace {

const QString ChipFormat = QStringLiteral("mime_flow_widget_item");

void styleWith(QWidget *widget, const QString &sheet)
{
    if (styleHelper)
        styleHelper->setStyleSheet(widget, sheet);
}

} // namespace

FlowWidgetItem *FlowWidgetItem::tempItem = nullptr;

// ---------------------------------------------------------------- label edit

LabelEdit::LabelEdit(const QString &text, QWidget *parent)
    : AdvancedLineEdit(parent, false)
{
    setObjectName(QStringLiteral("LabelEdit"));
    setFrame(false);
    setText(text);
    QLineEdit::setReadOnly(true);
    connect(this, &QLineEdit::editingFinished, this, &LabelEdit::setEditable);
}

void LabelEdit::setEditable()
{
    QLineEdit::setReadOnly(true);
}

void LabelEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::setReadOnly(false);
    QLineEdit::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------- chip

FlowWidgetItem::FlowWidgetItem(QWidget *content, FlowWidget *owner)
    : QFrame(owner)
    , widget(content)
    , layout(new QHBoxLayout(this))
    , closeButton(new QPushButton(QStringLiteral("x"), this))
    , flowWidget(owner)
{
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(2);
    setMidLineWidth(2);
    setAcceptDrops(true);
    layout->setContentsMargins(6, 3, 3, 6);
    layout->addWidget(widget);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    styleWith(closeButton, QStringLiteral("flowWidget"));
    closeButton->setGeometry(width() - 8, 0, 8, 8);
    connect(closeButton, &QPushButton::clicked, this, &FlowWidgetItem::deleteItem);
}

void FlowWidgetItem::deleteItem()
{
    emit itemDeleted(this);
    deleteLater();
}

void FlowWidgetItem::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    closeButton->setGeometry(width() - 8, 0, 8, 8);
}

void FlowWidgetItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !flowWidget)
        return;
    auto *data = new QMimeData();
    data->setData(ChipFormat, QByteArray());
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    tempItem = this;
    FlowWidget *origin = flowWidget;
    origin->takeItem(this);
    const Qt::DropAction result = drag->exec(Qt::MoveAction);
    Q_UNUSED(result)
    // A drag that ended outside every chip still leaves the chip in the
    // list, where the last move put it; a chip the list let go while it
    // was dragged (another value loaded) goes now that its drag is over.
    if (tempItem == this && !origin->putBack(this)) {
        hide();
        deleteLater();
    }
    tempItem = nullptr;
}

// A drag over this widget's chips: the chip dragged belongs to it and is
// still one of its chips.
bool FlowWidgetItem::draggingHere() const
{
    return tempItem && tempItem->flowWidget == flowWidget && flowWidget && flowWidget->items.contains(tempItem);
}

void FlowWidgetItem::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasFormat(ChipFormat) || !draggingHere()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void FlowWidgetItem::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasFormat(ChipFormat) || !draggingHere()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (tempItem == this)
        return;
    FlowLayout *flow = flowWidget->layout;
    int i = flow->indexOf(this);
    if (event->pos().x() > width() / 2)
        ++i;
    // The dragged chip leaves its own place first, which shifts later ones.
    const int from = flow->indexOf(tempItem);
    if (from >= 0 && from < i)
        --i;
    flow->removeWidget(tempItem);
    i = qBound(0, i, flow->count() - 1);
    flow->insertWidget(i, tempItem);
    flowWidget->update();
}

void FlowWidgetItem::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(ChipFormat) || !draggingHere())
        return;
    flowWidget->putBack(tempItem);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// ---------------------------------------------------------------- flow widget

FlowWidget::FlowWidget(QWidget *parent)
    : QWidget(parent)
    , layout(new FlowLayout(this, -1, -1, -1, 0))
    , addButton(new QPushButton(QStringLiteral("+"), this))
{
    addButton->setObjectName(QStringLiteral("addButton"));
    styleWith(addButton, QStringLiteral("flowWidget"));
    addButton->setFixedSize(26, 26);
    layout->addWidget(addButton);
    connect(addButton, &QPushButton::clicked, this, [this] { addChildWidget(); });
}

void FlowWidget::addChildrenWidgets(const QStringList &names)
{
    for (const QString &name : names)
        addChildWidget(name);
}

QStringList FlowWidget::getChildrenNames() const
{
    QStringList names;
    for (FlowWidgetItem *item : items)
        if (auto *edit = qobject_cast<LabelEdit *>(item->contentWidget()))
            names << edit->text();
    return names;
}

void FlowWidget::clearChildWidgets()
{
    // A chip being dragged holds its drag: it leaves the list and the
    // layout now and is deleted when its drag is over.
    for (FlowWidgetItem *item : qAsConst(items)) {
        if (item == FlowWidgetItem::tempItem) {
            layout->removeWidget(item);
            item->hide();
        } else {
            delete item;
        }
    }
    items.clear();
}

void FlowWidget::addChildWidget(const QString &_text)
{
    auto *edit = new LabelEdit(_text, nullptr);
    auto *item = new FlowWidgetItem(edit, this);
    layout->insertWidget(items.size(), item);
    items << item;
    connect(item, &FlowWidgetItem::itemDeleted, this, &FlowWidget::removeChildWidget);
    connect(edit, &QLineEdit::editingFinished, this, &FlowWidget::setChanged);
    emit changed(true);
}

void FlowWidget::addChildWidget()
{
    addChildWidget(QStringLiteral("Empty"));
}

void FlowWidget::removeChildWidget(FlowWidgetItem *_item)
{
    items.removeAll(_item);
    emit changed(true);
}

void FlowWidget::setChanged()
{
    emit changed(true);
}

// A chip dragged stays one of the chips while it moves (a list read
// meanwhile holds every name); its new place is taken when it is dropped.
void FlowWidget::takeItem(FlowWidgetItem *item)
{
    Q_UNUSED(item)
    orderBeforeDrag = items;
}

// The chips in the order the layout shows them after a drag; false when the
// chip dragged is no longer one of them.
bool FlowWidget::putBack(FlowWidgetItem *item)
{
    if (!items.contains(item))
        return false;
    QList<FlowWidgetItem *> shown;
    for (int i = 0; i < layout->count(); ++i)
        if (auto *chip = qobject_cast<FlowWidgetItem *>(layout->itemAt(i)->widget()))
            if (items.contains(chip))
                shown << chip;
    if (shown.size() == items.size())
        items = shown;
    // A reorder is a change the owner has to save.
    if (items != orderBeforeDrag) {
        orderBeforeDrag = items;
        emit changed(true);
    }
    return true;
}
