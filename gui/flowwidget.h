#pragma once

#include "zvgui_global.h"

#include "advancedlineedit.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

class FlowLayout;
class FlowWidget;
class QHBoxLayout;
class QPushButton;

// A line edit that looks like a label and becomes editable on a double
// click; finishing the edit makes it read-only again.
class ZVGUI_EXPORT LabelEdit : public AdvancedLineEdit
{
    Q_OBJECT

public:
    LabelEdit(const QString &text, QWidget *parent);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private slots:
    void setEditable();
};

// One chip of a flow widget: its content and an "x" button; chips are
// reordered by dragging them.
class ZVGUI_EXPORT FlowWidgetItem : public QFrame
{
    Q_OBJECT

public:
    FlowWidgetItem(QWidget *widget, FlowWidget *flowWidget);

    QWidget *contentWidget() const { return widget; }
    FlowWidget *owner() const { return flowWidget; }

    // The chip being dragged, shared by all flow widgets.
    static FlowWidgetItem *tempItem;

signals:
    void itemDeleted(FlowWidgetItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void deleteItem();

private:
    bool draggingHere() const;
    QWidget *widget;
    QHBoxLayout *layout;
    QPushButton *closeButton;
    FlowWidget *flowWidget;
};

// Short names shown as chips that flow like words, followed by a "+"
// button adding a chip.
class ZVGUI_EXPORT FlowWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FlowWidget(QWidget *parent = nullptr);

    void addChildrenWidgets(const QStringList &names);
    QStringList getChildrenNames() const;

    FlowLayout *flowLayout() const { return layout; }
    QList<FlowWidgetItem *> chips() const { return items; }

signals:
    void changed(bool state);

public slots:
    void clearChildWidgets();
    void addChildWidget(const QString &_text);
    void addChildWidget();
    void removeChildWidget(FlowWidgetItem *_item);
    void setChanged();

private:
    friend class FlowWidgetItem;
    void takeItem(FlowWidgetItem *item);
    bool putBack(FlowWidgetItem *item);

    FlowLayout *layout;
    QPushButton *addButton;
    QList<FlowWidgetItem *> items;
    QList<FlowWidgetItem *> orderBeforeDrag;
};
