#pragma once

#include "zvgui_global.h"

#include <QHeaderView>
#include <QPointer>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QStyleOptionHeader>

// Roles of the cells of a header model and of the discovery of a header
// model through the root index of a table model.
namespace HierarchicalHeaderRoles {
enum {
    HorizontalHeaderModelRole = Qt::UserRole,
    VerticalHeaderModelRole = Qt::UserRole + 1,
    VerticalTextRole = Qt::UserRole + 30,
    FilteredRole = Qt::UserRole + 40,
    SortNumberRole = Qt::UserRole + 41,
    SortAscendingRole = Qt::UserRole + 42,
    FillToLeafRole = Qt::UserRole + 50,
    ColumnNumberRole = Qt::UserRole + 60
};
}

// The cells of a multi-level header: row 0 of the root holds the top-level
// cells, row 0 under a cell its sub-cells; cells without sub-cells are the
// leaves, numbered depth-first, and leaf n stands over section n.
class ZVGUI_EXPORT HierarchicalHeaderModel : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit HierarchicalHeaderModel(QObject *parent = nullptr);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

// Draws header labels with their indicator pictures at the icon alignment.
class ZVGUI_EXPORT HierarchicalHeaderStyle : public QProxyStyle
{
    Q_OBJECT

public:
    HierarchicalHeaderStyle();
    ~HierarchicalHeaderStyle() override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};

// A header that paints each section as the stack of cells from its
// top-level group down to its leaf; group cells span their leaves' sections.
class ZVGUI_EXPORT HierarchicalHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    HierarchicalHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~HierarchicalHeaderView() override;

    void setModel(QAbstractItemModel *model) override;
    void setHorizontalModel(QAbstractItemModel *model);
    QAbstractItemModel *headerModel() const { return hModel.data(); }

    // Tree operations over the header model (exposed for the owners' builders).
    QModelIndex leafIndex(int section) const;
    QModelIndexList leavesOf(const QModelIndex &cell) const;
    QModelIndexList pathOf(const QModelIndex &leaf) const;
    QSize cellSize(const QModelIndex &cell, const QStyleOptionHeader &option) const;

signals:
    void isSectionClickable(int section, bool *clickable);
    void sectionClicked(int section, int modifiers);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private slots:
    void on_sectionResized(int logicalIndex);

private:
    QStyleOptionHeader styleOptionForCell(int logicalIndex) const;
    int paintCell(QPainter *painter, const QModelIndex &cell, const QModelIndex &leaf, int logicalIndex,
                  const QStyleOptionHeader &option, const QRect &sectionRect, int start) const;
    QIcon indicatorIcon(const QModelIndex &cell) const;
    void initSections(QAbstractItemModel *model);

    QPointer<QAbstractItemModel> hModel;
    bool clickFlag = false;
    HierarchicalHeaderStyle *headerStyle;
};
