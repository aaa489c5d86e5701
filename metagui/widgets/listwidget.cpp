// The pop-up key list of field editors.
#include "widgets/listwidget.h"

#include "controller/baseframes.h"

#include "guihelper.h"
#include "stylehelper.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

// The popup is a window without a parent, so Qt does not delete it along with the field editor:
// whoever creates it has to delete it.
ListWidget::ListWidget() : QFrame(nullptr, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ListWidget"));
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const ObjectPropertyPointer interval(
        new ObjectQVariantProperty(QStringLiteral("autoSearchTimerInterval"), 1000, true));
    searchFrame = new BaseSearchFrame(ObjectPropertyList{interval});
    connect(searchFrame, QOverload<QVariantMap>::of(&BaseSearchFrame::search), this, &ListWidget::search);
    if (searchFrame->getWidget())
        layout->addWidget(searchFrame->getWidget());
    listWidget = new QListWidget(this);
    listWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listWidget->setSpacing(0);
    connect(listWidget, &QListWidget::itemClicked, this, &ListWidget::listWidgetItemClicked);
    layout->addWidget(listWidget);
    // The widget filters its own events, so eventFilter gets the keys and clicks that reach the
    // popup itself, not those its child widgets handle.
    installEventFilter(this);
    if (styleHelper)
        styleHelper->setStyleSheet(this, QStringLiteral("listWidget"));
}

ListWidget::~ListWidget()
{
    // The search frame is deleted by hand while the child widgets still exist, its own widget
    // among them; QFrame deletes the remaining children afterwards.
    delete searchFrame;
}

QSize ListWidget::sizeHint() const
{
    // Both hints repeat the minimum size, which setItems fixes to the height of the rows.
    return minimumSize();
}

QSize ListWidget::minimumSizeHint() const
{
    return minimumSize();
}

void ListWidget::setItems(const QMap<QString, QString> &_items)
{
    items = _items;
    // The rows must be filled in before the height is worked out, because the row height is
    // measured on the first of them.
    refreshItems();
    const int count = items.size();
    QWidget *search = searchFrame->getWidget();
    if (search)
        search->setVisible(count > 10);
    const int rowHeight = listWidget->count() > 0 ? listWidget->sizeHintForRow(0) : 0;
    // The height follows the whole map, not the filtered rows, so the popup keeps its size during
    // a search. With rows of 20 pixels, 8 entries take 160 pixels without a search line, and 35
    // entries take 400 plus the search line. With no row to measure the height is 0.
    listWidget->setFixedSize(400, rowHeight * qMin(count, 20));
    int height = listWidget->height();
    if (count > 10 && search)
        height += search->sizeHint().height();
    setFixedSize(listWidget->width(), height);
}

QString ListWidget::getFirstItemKey() const
{
    // First by key order, which is how QMap sorts, not by the text shown. The check is needed
    // because firstKey must not be called on an empty map.
    return items.isEmpty() ? QString() : items.firstKey();
}

void ListWidget::selectItem(const QString &key)
{
    selectedKey = key;
    refreshItems();
}

void ListWidget::setShowListButton(QToolButton *button)
{
    showListButton = button;
    if (!button)
        return;
    button->setCheckable(true);
    connect(button, &QToolButton::clicked, this, &ListWidget::showListButtonClicked);
}

void ListWidget::refreshItems()
{
    listWidget->clear();
    // Both sides are compared in upper case. An empty filter is contained in every text and so
    // shows all entries.
    const QString filter = filterText.toUpper();
    QListWidgetItem *remembered = nullptr;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        if (!it.value().toUpper().contains(filter))
            continue;
        auto *item = new QListWidgetItem(it.value(), listWidget);
        item->setData(Qt::UserRole, it.key());
        if (it.key() == selectedKey)
            remembered = item;
    }
    // When the selected key is filtered out or unknown, no row is made current, but selectedKey is
    // kept and its row is selected again once the filter lets it through.
    if (remembered) {
        listWidget->setCurrentItem(remembered);
        listWidget->scrollToItem(remembered, QAbstractItemView::PositionAtCenter);
    }
}

void ListWidget::showListButtonClicked()
{
    if (!showListButton)
        return;
    QPoint position = showListButton->mapToGlobal(QPoint(0, showListButton->height()));
    if (guiHelper)
        position = guiHelper->fixPopupPos(position, size(), showListButton->height());
    move(position);
    // A click has already toggled the checkable button, so the state is set outright instead of
    // trusting the toggle. The Close event takes it back.
    showListButton->setChecked(true);
    show();
    listWidget->setFocus(Qt::OtherFocusReason);
}

void ListWidget::search(QVariantMap searchMap)
{
    filterText = searchMap.value(QStringLiteral("text")).toString();
    refreshItems();
}

void ListWidget::listWidgetItemClicked(QListWidgetItem *listWidgetItem)
{
    // Closing first means that a slot of itemSelected finds the popup gone and the button
    // unchecked. With no current row, as when Enter is pressed in an empty list, the key
    // remembered before is emitted.
    close();
    if (listWidgetItem)
        selectedKey = listWidgetItem->data(Qt::UserRole).toString();
    emit itemSelected(selectedKey);
}

bool ListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A popup also receives presses made outside it, with a position beyond its rectangle.
            if ((mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)
                && !rect().contains(mouse->pos()))
                close();
            break;
        }
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                listWidgetItemClicked(listWidget->currentItem());
                break;
            case Qt::Key_Escape:
            case Qt::Key_Back:
                close();
                break;
            case Qt::Key_Up:
            case Qt::Key_Down: {
                // The list gets its own copy, so its accepting the key does not mark the original
                // event, which still goes on to QFrame. Later arrow keys reach the list directly,
                // as it takes the focus.
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                               key->count());
                QApplication::sendEvent(listWidget, &copy);
                listWidget->setFocus(Qt::OtherFocusReason);
                break;
            }
            default:
                break;
            }
            break;
        }
        // Each close() in this class comes through here, so the button is released in one place.
        case QEvent::Close:
            if (showListButton)
                showListButton->setChecked(false);
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
