#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QPointer>
#include <QTableView>

class BaseDataSource;
class BaseTableModel;

// The table view of the component: a main view and, when columns are
// frozen, a second view over the same model and selection laid on its left
// edge, showing only the frozen columns and following the main view's
// vertical scrolling, row heights and column widths.
class ZVMETAGUI_EXPORT BaseTableView : public QTableView
{
    Q_OBJECT

public:
    explicit BaseTableView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    void setFrozenColumnCount(int count);
    int frozenColumnCount() const { return frozenCount; }
    QTableView *frozenView() const { return frozen.data(); }
    // An editor of a cell is open.
    bool isEditing() const { return state() == EditingState; }
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void updateFrozenColumns();
    void updateFrozenGeometry();

    QPointer<QTableView> frozen;
    int frozenCount = 0;
};

// The table component "baseTable": the rows of its data source in a paged
// model, header sorting (Ctrl+click adds a column), a filter by the current
// cell's value and frozen columns.
class ZVMETAGUI_EXPORT BaseTable : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseTable(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseTable() override;

    BaseTableModel *model() const { return tableModel; }
    BaseTableView *view() const { return tableView.data(); }

public slots:
    QWidget *getWidget() const override;
    QWidget *getFocusWidget() const override;
    void destructWidget() override;

    void setDataSource(BaseDataSource *dataSource);
    // The data source's signals.
    void refreshed(int itemsCount);
    void tableFeaturesChanged(QStringList tableFeatures, int tableFrozenColumnCount);
    void setFrozenColumnCount(int count);
    // Keeps the rows whose value in the current cell's column equals it.
    void filterByCurrentValue();
    void clearFilters();

private:
    void onHeaderClicked(int section);

    QPointer<BaseTableView> tableView;
    BaseTableModel *tableModel = nullptr;
};

class ZVMETAGUI_EXPORT BaseTableCreator : public ObjectWidgetCreator
{
    Q_OBJECT

public:
    BaseTableCreator();

public slots:
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
