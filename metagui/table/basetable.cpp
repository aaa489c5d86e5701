// The table component and its view with frozen columns.
#include "table/basetable.h"

#include "datasource/basedatasource.h"
#include "table/basetablemodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>

namespace {

ObjectBaseCreator *makeBaseTableCreator()
{
    return new BaseTableCreator();
}

const bool registered = [] {
    ObjectBaseCreator::registerInternalCreatorFactory(false, 63, &makeBaseTableCreator);
    return true;
}();

} // namespace

// ---- view ----------------------------------------------------------------

BaseTableView::BaseTableView(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setDefaultSectionSize(160);
    horizontalHeader()->setSortIndicatorShown(true);
}

void BaseTableView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    if (frozen) {
        frozen->setModel(model);
        frozen->setSelectionModel(selectionModel());
        updateFrozenColumns();
    }
}

void BaseTableView::setFrozenColumnCount(int count)
{
    count = qMax(0, count);
    frozenCount = count;
    if (count == 0) {
        // One frozen view at most, dropped when nothing is frozen.
        delete frozen.data();
        return;
    }
    if (!frozen) {
        frozen = new QTableView(this);
        frozen->setObjectName(QStringLiteral("frozenColumnsView"));
        frozen->setFocusPolicy(Qt::NoFocus);
        frozen->verticalHeader()->hide();
        frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        frozen->setSelectionBehavior(selectionBehavior());
        frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen->setVerticalScrollMode(verticalScrollMode());
        frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        frozen->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
        viewport()->stackUnder(frozen);
        frozen->setModel(model());
        if (model())
            frozen->setSelectionModel(selectionModel());
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
            if (frozen && section < frozenCount) {
                frozen->setColumnWidth(section, size);
                updateFrozenGeometry();
            }
        });
        connect(frozen->horizontalHeader(), &QHeaderView::sectionClicked, horizontalHeader(),
                &QHeaderView::sectionClicked);
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen->verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        frozen->show();
    }
    updateFrozenColumns();
}

void BaseTableView::updateFrozenColumns()
{
    if (!frozen || !model())
        return;
    for (int column = 0; column < model()->columnCount(); ++column) {
        frozen->setColumnHidden(column, column >= frozenCount);
        if (column < frozenCount)
            frozen->setColumnWidth(column, columnWidth(column));
    }
    updateFrozenGeometry();
}

void BaseTableView::updateFrozenGeometry()
{
    if (!frozen)
        return;
    int width = 0;
    for (int column = 0; column < frozenCount && model() && column < model()->columnCount(); ++column)
        width += columnWidth(column);
    frozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), width,
                        viewport()->height() + horizontalHeader()->height());
    frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void BaseTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updateFrozenGeometry();
}

QModelIndex BaseTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    if (frozen && cursorAction == MoveLeft && current.column() >= frozenCount) {
        int frozenWidth = 0;
        for (int column = 0; column < frozenCount; ++column)
            frozenWidth += columnWidth(column);
        if (visualRect(current).topLeft().x() < frozenWidth) {
            const int value = horizontalScrollBar()->value() + visualRect(current).topLeft().x() - frozenWidth;
            horizontalScrollBar()->setValue(value);
        }
    }
    return current;
}

void BaseTableView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!frozen || index.column() >= frozenCount)
        QTableView::scrollTo(index, hint);
}

// ---- component -------------------------------------------------------------

BaseTable::BaseTable(const ObjectPropertyList &properties)
{
    tableView = new BaseTableView();
    tableView->setObjectName(QStringLiteral("baseTableView"));
    tableModel = new BaseTableModel(tableView);
    tableView->setModel(tableModel);
    connect(tableView->horizontalHeader(), &QHeaderView::sectionClicked, this, &BaseTable::onHeaderClicked);
    // The indicator shows the first key of the model's sort, none before.
    tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(tableModel, &BaseTableModel::sortChanged, tableView, [this]() {
        const auto sorted = tableModel->sortColumns();
        if (!sorted.isEmpty())
            tableView->horizontalHeader()->setSortIndicator(sorted.first().first, sorted.first().second);
    });
    connect(tableModel, &QAbstractItemModel::modelReset, tableView, [this]() { tableView->setFrozenColumnCount(tableView->frozenColumnCount()); });
    setProperties(properties);
}

BaseTable::~BaseTable()
{
    destructWidget();
}

QWidget *BaseTable::getWidget() const
{
    return tableView.data();
}

QWidget *BaseTable::getFocusWidget() const
{
    return tableView.data();
}

void BaseTable::destructWidget()
{
    ObjectWidget::destructWidget();
    delete tableView.data();
    tableModel = nullptr;
}

void BaseTable::setDataSource(BaseDataSource *dataSource)
{
    if (!tableModel)
        return;
    tableModel->setDataSource(dataSource);
    if (dataSource)
        connect(dataSource, &BaseDataSource::tableFeaturesChanged, this, &BaseTable::tableFeaturesChanged,
                Qt::UniqueConnection);
}

void BaseTable::refreshed(int itemsCount)
{
    Q_UNUSED(itemsCount)
    if (tableModel)
        tableModel->reset();
}

void BaseTable::tableFeaturesChanged(QStringList tableFeatures, int tableFrozenColumnCount)
{
    if (tableModel)
        tableModel->setEditable(tableFeatures.contains(QStringLiteral("directedit")));
    setFrozenColumnCount(tableFrozenColumnCount);
}

void BaseTable::setFrozenColumnCount(int count)
{
    if (tableView)
        tableView->setFrozenColumnCount(count);
}

void BaseTable::filterByCurrentValue()
{
    if (!tableView || !tableModel)
        return;
    const QModelIndex current = tableView->currentIndex();
    if (!current.isValid())
        return;
    tableModel->filterByValue(current.column(), tableModel->data(current, Qt::EditRole));
}

void BaseTable::clearFilters()
{
    if (tableModel)
        tableModel->clearFilters();
}

void BaseTable::onHeaderClicked(int section)
{
    if (!tableModel)
        return;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (const auto &sorted : tableModel->sortColumns()) {
        if (sorted.first == section)
            order = sorted.second == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    if (QApplication::keyboardModifiers() & Qt::ControlModifier)
        tableModel->addSortColumn(section, order);
    else
        tableModel->sort(section, order);
}

// ---- creator ---------------------------------------------------------------

BaseTableCreator::BaseTableCreator()
{
    setObjectName(QStringLiteral("BaseTableCreator"));
    objectClass = QStringLiteral("baseTable");
    objectDescription = QString::fromUtf8("Таблица");
    objectIconName = QStringLiteral("components/components_base_table");
    objectGroup = QStringLiteral("table");
}

ObjectBase *BaseTableCreator::construct(const ObjectPropertyList &properties)
{
    return new BaseTable(properties);
}
