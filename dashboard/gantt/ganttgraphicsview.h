/*
 * Pairs two widgets that know each other: the header is constructed with the view as its argument,
 * and the view hands it out through headerWidget(). The view's setters are slots taking the model,
 * grid, row controller, selection model and delegate, and a set of private slots receives changes
 * to the grid, rows, columns and data. The view's only data member is a pointer to a nested record
 * defined in a header of its own, which lets a subclass supply the record through the protected
 * constructor.
 */
#pragma once

// The chart half of the Gantt view: a graphics view that owns its scene and
// a header widget painting the time scale above the viewport. It rebuilds
// the scene from the model, follows scrolling and grid changes, turns item
// signals into view signals, and prints a range of the chart.

#include "ganttconstraint.h"
#include "ganttglobal.h"

#include <QGraphicsView>
#include <QItemSelectionModel>
#include <QWidget>

class QPrinter;

namespace KDGantt {

// Pointers to these types are all the class bodies below need, so their headers are not included
// here.
class AbstractGrid;
class AbstractRowController;
class GraphicsItem;
class GraphicsScene;
class GraphicsView;
class ItemDelegate;

class ZVDASHBOARD_EXPORT HeaderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit HeaderWidget(GraphicsView *parent);
    ~HeaderWidget() override;

    GraphicsView *view() const;
    qreal offset() const { return m_offset; }

public slots:
    void scrollTo(int v);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    qreal m_offset = 0.;
};

class ZVDASHBOARD_EXPORT GraphicsView : public QGraphicsView
{
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)

public:
    explicit GraphicsView(QWidget *parent = nullptr);
    ~GraphicsView() override;

    QAbstractItemModel *model() const;
    QAbstractProxyModel *summaryHandlingModel() const;
    ConstraintModel *constraintModel() const;
    QModelIndex rootIndex() const;
    QItemSelectionModel *selectionModel() const;
    AbstractRowController *rowController() const;
    AbstractGrid *grid() const;
    ItemDelegate *itemDelegate() const;
    bool isReadOnly() const;
    GraphicsScene *ganttScene() const;
    HeaderWidget *headerWidget() const;

    void setHeaderContextMenuPolicy(Qt::ContextMenuPolicy policy);
    Qt::ContextMenuPolicy headerContextMenuPolicy() const;

    QModelIndex indexAt(const QPoint &pos) const;
    void updateRow(const QModelIndex &idx);
    void deleteSubtree(const QModelIndex &idx);
    void clearItems();
    void updateScene();
    void printHeader(QPainter *painter);

    // Virtual so that a subclass can decide what linking two rows does; the keyboard modifiers
    // come along so that the choice can depend on the keys held.
    virtual void addConstraint(const QModelIndex &from, const QModelIndex &to, Qt::KeyboardModifiers modifiers);

    void print(QPrinter *printer, bool drawRowLabels = false, bool drawColumnLabels = true);
    // Pass start and end as qreal values: two int arguments convert equally well to the bool pair
    // of the overload above, and the compiler rejects the call as ambiguous.
    void print(QPrinter *printer, qreal start, qreal end, bool drawRowLabels = false, bool drawColumnLabels = true);
    void print(QPainter *painter, const QRectF &target = QRectF(), bool drawRowLabels = false,
               bool drawColumnLabels = true, QPrinter *printer = nullptr);
    void print(QPainter *painter, qreal start, qreal end, const QRectF &target = QRectF(),
               bool drawRowLabels = false, bool drawColumnLabels = true, QPrinter *printer = nullptr);

signals:
    // The parameter type is spelled with its namespace because string-based SIGNAL and SLOT
    // connections compare the written type names, and a bare GraphicsItem would not match.
    void endItemChanged(KDGantt::GraphicsItem *item);
    void pressItem(KDGantt::GraphicsItem *item);
    void activated(const QModelIndex &index);
    void clicked(const QModelIndex &index);
    void qrealClicked(const QModelIndex &index);
    void entered(const QModelIndex &index);
    void pressed(const QModelIndex &index);
    void headerContextMenuRequested(const QPoint &pt);
    void wheelUp();
    void wheelDown();

public slots:
    void updateSceneRect();
    void setModel(QAbstractItemModel *model);
    void setSummaryHandlingModel(QAbstractProxyModel *model);
    void setConstraintModel(KDGantt::ConstraintModel *cm);
    void setRootIndex(const QModelIndex &idx);
    void setSelectionModel(QItemSelectionModel *model);
    void setRowController(KDGantt::AbstractRowController *rc);
    void setGrid(KDGantt::AbstractGrid *grid);
    void setItemDelegate(KDGantt::ItemDelegate *delegate);
    void setReadOnly(bool readOnly);
    void slotEndItemChanged(KDGantt::GraphicsItem *item);
    void slotPressItem(KDGantt::GraphicsItem *item);

private slots:
    void slotGridChanged();
    void slotHorizontalScrollValueChanged(int val);
    void slotHeaderContextMenuRequested(const QPoint &pt);
    void slotColumnsInserted(const QModelIndex &parent, int start, int end);
    void slotColumnsRemoved(const QModelIndex &parent, int start, int end);
    // Both corners belong to the changed block, so a single changed cell arrives with topLeft
    // equal to bottomRight.
    void slotDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void slotLayoutChanged();
    void slotModelReset();
    void slotRowsInserted(const QModelIndex &parent, int start, int end);
    // One removal arrives in two steps. While this slot runs the model still holds the rows, so
    // their indexes can be looked up; when slotRowsRemoved runs the same numbers name other rows.
    // After removing rows 2 to 3, the former row 4 is row 2.
    void slotRowsAboutToBeRemoved(const QModelIndex &parent, int start, int end);
    void slotRowsRemoved(const QModelIndex &parent, int start, int end);
    void slotItemClicked(const QModelIndex &idx);
    void slotItemDoubleClicked(const QModelIndex &idx);

protected:
    // Only declared here; a subclass that builds the record includes the private header for its
    // definition, while plain users of the view need no knowledge of its fields.
    class Private;
    // For subclasses: the record they built and filled (a scene left unset
    // is made as for a view of its own); the view owns it.
    explicit GraphicsView(Private *dd, QWidget *parent = nullptr);

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Wheel turns reach the view through its viewport; Ctrl+wheel zooms.
    void wheelEvent(QWheelEvent *event) override;

private:
    bool zoomWheel(QWheelEvent *event);
    void layoutHeader();
    void walkRows(const QModelIndex &first);

    void init();

    Private *d;
};

} // namespace KDGantt
