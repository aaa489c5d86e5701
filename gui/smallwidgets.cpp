#include "smallwidgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

// ---- AdvancedSpinBox ----------------------------------------------------------------

AdvancedSpinBox::AdvancedSpinBox(QWidget *parent, int digits) : QSpinBox(parent), digits(digits)
{
}

QString AdvancedSpinBox::textFromValue(int value) const
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

// ---- AdvancedTableWidget ------------------------------------------------------------

AdvancedTableWidget::AdvancedTableWidget(QWidget *parent) : QTableWidget(parent)
{
}

void AdvancedTableWidget::addColumn(const QString &title, QVariant::Type &type, const QList<QVariant> &extraValues)
{
    const int column = columnCount();
    setColumnCount(column + 1);
    auto *header = new QTableWidgetItem(title);
    for (int i = 0; i < extraValues.size(); ++i)
        header->setData(Qt::UserRole + i, extraValues.at(i));
    setHorizontalHeaderItem(column, header);
    columnTypes.insert(column, type);
}

QVariant AdvancedTableWidget::getData(int column, int i) const
{
    const QTableWidgetItem *header = horizontalHeaderItem(column);
    return header ? header->data(Qt::UserRole + i) : QVariant();
}

void AdvancedTableWidget::sortColumns(int from)
{
    QHeaderView *header = horizontalHeader();
    auto title = [this, header](int visual) {
        const QTableWidgetItem *item = horizontalHeaderItem(header->logicalIndex(visual));
        return item ? item->text() : QString();
    };
    const int count = columnCount();
    for (int a = from; a < count; ++a)
        for (int v = count - 1; v > a; --v)
            if (title(v) < title(v - 1))
                header->moveSection(v, v - 1);
}

// ---- ScreenshotWidget -----------------------------------------------------------------

ScreenshotWidget::ScreenshotWidget(QWidget *parent) : QWidget(parent)
{
}

ScreenshotWidget::~ScreenshotWidget()
{
    delete picture;
}

void ScreenshotWidget::grabPixmap(QWidget *widget)
{
    auto *grabbed = new QPixmap(widget->width(), widget->height());
    widget->render(grabbed, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    delete picture;
    picture = grabbed;
}

QRect ScreenshotWidget::selection() const
{
    return QRect(qMin(startPoint.x(), endPoint.x()), qMin(startPoint.y(), endPoint.y()),
                 qAbs(endPoint.x() - startPoint.x()), qAbs(endPoint.y() - startPoint.y()));
}

void ScreenshotWidget::mousePressEvent(QMouseEvent *event)
{
    if (!picture)
        return;
    selecting = true;
    startPoint = event->pos();
    // A new selection starts empty, not at the end point of the last one.
    endPoint = event->pos();
}

void ScreenshotWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!selecting)
        return;
    endPoint = event->pos();
    update();
}

void ScreenshotWidget::mouseReleaseEvent(QMouseEvent *)
{
    if (!picture)
        return;
    selecting = false;
    hide();
    const QRect s = selection();
    if (!s.isEmpty())
        QGuiApplication::clipboard()->setPixmap(picture->copy(s), QClipboard::Clipboard);
}

void ScreenshotWidget::paintEvent(QPaintEvent *)
{
    if (!picture)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(0, 0, *picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.drawRect(0, 0, width(), height());
    if (selecting) {
        const QRect s = selection();
        painter.drawPixmap(s.topLeft(), picture->copy(s));
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(s);
    }
}

QString askTextWithTitle(QWidget *parent, const QString &title, const QString &label, const QString &text, bool *ok)
{
    QInputDialog input(parent);
    input.setWindowTitle(title);
    input.setLabelText(label);
    input.setTextEchoMode(QLineEdit::Normal);
    input.setTextValue(text);
    // The dialog's layout fixes its size to what its children need, so the
    // field is what is made wide enough.
    if (auto *edit = input.findChild<QLineEdit *>())
        edit->setMinimumWidth(input.fontMetrics().horizontalAdvance(title) + 140);
    const bool accepted = input.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? input.textValue() : QString();
}

void popupVisibleActions(QWidget *parent, const QString &name, const QList<QAction *> &actions, const QPoint &at)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(name);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction *action : actions)
        if (action && action->isVisible())
            menu->addAction(action);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(at);
}
