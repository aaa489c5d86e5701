// The table component and its view with frozen columns.
#include "table/basetable.h"

#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "fieldshelper/fielddelegate.h"
#include "table/basetablemodel.h"

#include "objectguihelper/objectguihelper.h"

#include "datahelper.h"
#include "dbutils.h"
#include "guihelper.h"

#include "hierarchicalheader.h"
#include "hierarchicaltable.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "securityhelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QHeaderView>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QWheelEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextCodec>
#include <QTimer>

namespace {

ObjectBaseCreator *makeBaseTableCreator()
{
    return new BaseTableCreator();
}

const bool registered = [] {
    ObjectBaseCreator::registerInternalCreatorFactory(false, 63, &makeBaseTableCreator);
    return true;
}();

// The view of the frozen columns. Under the table's top widget (the parent
// groups of the tree mode) its rows start that far below its header, as
// the table's own rows do, and the header keeps its height and place at
// the top, so its captions stay in sight above the top widget.
class FrozenColumnsView : public QTableView
{
public:
    using QTableView::QTableView;

    void setTopGap(int gap)
    {
        if (gap == topGap)
            return;
        topGap = gap;
        updateGeometries();
    }

protected:
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        const QMargins margins = viewportMargins();
        // A nested call finds the margins it set itself.
        const int headerHeight = margins.top() == marginSet ? margins.top() - gapAdded : margins.top();
        if (margins.top() != headerHeight + topGap) {
            marginSet = headerHeight + topGap;
            gapAdded = topGap;
            setViewportMargins(margins.left(), marginSet, margins.right(), margins.bottom());
        }
        const QRect area = viewport()->geometry();
        const QRect header = horizontalHeader()->geometry();
        horizontalHeader()->setGeometry(header.left(), area.top() - topGap - header.height(), header.width(),
                                        header.height());
    }

private:
    int topGap = 0;
    int marginSet = -1;
    int gapAdded = 0;
};

} // namespace

// ---- view ----------------------------------------------------------------

BaseTableView::BaseTableView(QWidget *parent)
    : QTableView(parent)
{
    // A header of several levels when the fields have groups (the model
    // gives the cells), one level otherwise.
    auto *header = new HierarchicalHeaderView(Qt::Horizontal, this);
    header->setObjectName(QStringLiteral("tableHeaderView"));
    header->setHighlightSections(false);
    setHorizontalHeader(header);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(true);
    // The user drags the columns into his order (the table keeps it for
    // him, frozen columns excepted).
    horizontalHeader()->setSectionsMovable(true);
    // The width of a column nothing has sized yet; the table sizes its
    // columns from their fields (basetable_widths.cpp).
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
        emit frozenViewSharesSelection();
    }
}

void BaseTableView::setCellDelegate(QAbstractItemDelegate *delegate)
{
    if (!plainDelegate)
        plainDelegate = itemDelegate();
    cellDelegate = delegate;
    setItemDelegate(delegate ? delegate : plainDelegate.data());
    if (frozen) {
        if (!plainFrozenDelegate)
            plainFrozenDelegate = frozen->itemDelegate();
        frozen->setItemDelegate(delegate ? delegate : plainFrozenDelegate.data());
    }
}

QTableView *BaseTableView::viewOfColumn(int column)
{
    if (frozen && column < frozenCount)
        return frozen.data();
    return this;
}

namespace {

// The delegate of a cell while its widget is taken out of its view: the
// view hands it the widget to destroy, and it keeps it.
class KeepingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        Q_UNUSED(editor)
        Q_UNUSED(index)
    }
};

} // namespace

QWidget *BaseTableView::takeCellWidget(QTableView *view, const QModelIndex &index)
{
    QWidget *widget = view ? view->indexWidget(index) : nullptr;
    if (!widget)
        return nullptr;
    // The view lets a cell's widget go only by destroying it through the
    // cell's delegate: for that moment the delegate is one that keeps it.
    KeepingDelegate keeper;
    QAbstractItemDelegate *columnDelegate = view->itemDelegateForColumn(index.column());
    view->setItemDelegateForColumn(index.column(), &keeper);
    view->closePersistentEditor(index);
    view->setItemDelegateForColumn(index.column(), columnDelegate);
    widget->removeEventFilter(view);
    // Out of the old view, which may go before the widget is put anywhere.
    if (view != this)
        widget->setParent(viewport());
    return widget;
}

void BaseTableView::putCellWidget(QTableView *view, const QModelIndex &index, QWidget *widget)
{
    if (!view || !widget)
        return;
    view->setIndexWidget(index, widget);
    // The view watched its own editors through the cell's delegate (Tab,
    // focus); the widget keeps that in its new view.
    if (QAbstractItemDelegate *delegate = view->itemDelegate(index))
        widget->installEventFilter(delegate);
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
        frozen = new FrozenColumnsView(this);
        frozen->setObjectName(QStringLiteral("frozenTableView"));
        auto *frozenHeader = new HierarchicalHeaderView(Qt::Horizontal, frozen);
        frozenHeader->setHighlightSections(false);
        frozenHeader->setSectionsClickable(true);
        // Made while a row is open in place (a script changed the frozen
        // columns), it rests as the table's own header does.
        frozenHeader->setEnabled(horizontalHeader()->isEnabled());
        frozen->setHorizontalHeader(frozenHeader);
        frozen->setFocusPolicy(Qt::NoFocus);
        frozen->verticalHeader()->hide();
        // The frozen header lies over the table header's frozen sections:
        // their borders are dragged here, and the table's columns follow.
        frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        frozen->setSelectionBehavior(selectionBehavior());
        frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen->setVerticalScrollMode(verticalScrollMode());
        frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        frozen->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
        frozen->viewport()->installEventFilter(this);
        frozen->setDropIndicatorShown(true);
        frozen->setDragDropMode(QAbstractItemView::DropOnly);
        frozen->setAcceptDrops(dropOnRows);
        viewport()->stackUnder(frozen);
        frozen->setModel(model());
        const bool sharesSelection = model() != nullptr;
        if (sharesSelection)
            frozen->setSelectionModel(selectionModel());
        frozen->setEditTriggers(editTriggers());
        frozen->setSelectionMode(selectionMode());
        if (cellDelegate) {
            plainFrozenDelegate = frozen->itemDelegate();
            frozen->setItemDelegate(cellDelegate);
        }
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
            if (frozen && section < frozenCount) {
                frozen->setColumnWidth(section, size);
                updateFrozenGeometry();
            }
        });
        connect(frozen->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
            if (frozen && section < frozenCount && size > 0 && columnWidth(section) != size)
                horizontalHeader()->resizeSection(section, size);
        });
        connect(frozen->horizontalHeader(), &QHeaderView::sectionClicked, horizontalHeader(),
                &QHeaderView::sectionClicked);
        // New sections of the frozen view (the model's columns changed)
        // take the widths of the table's own.
        connect(frozen->horizontalHeader(), &QHeaderView::sectionCountChanged, this,
                [this] { updateFrozenColumns(); });
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen->verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        frozen->show();
        if (sharesSelection)
            emit frozenViewSharesSelection();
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
    // Under a top widget the frozen rows start below it, level with the
    // others; the frozen header keeps the table header's height.
    const int headerHeight = horizontalHeader()->height() + topHeight;
    frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    static_cast<FrozenColumnsView *>(frozen.data())->setTopGap(topHeight);
    frozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), width,
                        viewport()->height() + headerHeight);
    if (top)
        top->raise();
    frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void BaseTableView::setDropOnRowsEnabled(bool enabled)
{
    dropOnRows = enabled;
    // The drop-only mode switches drops on; the flag then says whether
    // they are taken.
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setAcceptDrops(enabled);
    if (frozen) {
        frozen->setDropIndicatorShown(true);
        frozen->setDragDropMode(QAbstractItemView::DropOnly);
        frozen->setAcceptDrops(enabled);
    }
}

bool BaseTableView::acceptsDropAt(QTableView *view, const QMimeData *data, const QPoint &pos) const
{
    return dropOnRows && view && data && data->hasFormat(QStringLiteral("mime_json")) && view->indexAt(pos).isValid();
}

bool BaseTableView::dropOnRow(QTableView *view, QDropEvent *event)
{
    if (!acceptsDropAt(view, event->mimeData(), event->pos()))
        return false;
    const QModelIndex index = view->indexAt(event->pos());
    // The payload is the text of the dragged rows' data.
    const QString text = HierarchicalTableView::droppedRowsText(event->mimeData());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit dropEventOnRowSignal(index.row(), index.column(), QVariant(text));
    return true;
}

void BaseTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (dropOnRows && event->mimeData() && event->mimeData()->hasFormat(QStringLiteral("mime_json")))
        event->acceptProposedAction();
    else
        event->ignore();
}

void BaseTableView::dragMoveEvent(QDragMoveEvent *event)
{
    QTableView::dragMoveEvent(event);
    if (acceptsDropAt(this, event->mimeData(), event->pos()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void BaseTableView::dropEvent(QDropEvent *event)
{
    // The model takes no data itself: the drop only tells where it fell.
    if (!dropOnRow(this, event))
        event->ignore();
    setState(NoState);
    viewport()->update();
}

void BaseTableView::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    if (wheelScroll && bar && bar->isVisible() && bar->isEnabled()) {
        QTableView::wheelEvent(event);
        return;
    }
    event->ignore();
}

bool BaseTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (frozen && watched == frozen->viewport()) {
        switch (event->type()) {
        case QEvent::Wheel:
            // The frozen rows scroll with the table's.
            wheelEvent(static_cast<QWheelEvent *>(event));
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (acceptsDropAt(frozen.data(), drag->mimeData(), drag->pos()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop:
            if (!dropOnRow(frozen.data(), static_cast<QDropEvent *>(event)))
                event->ignore();
            return true;
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, event);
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
    tableView->setObjectName(QStringLiteral("tableView"));
    tableModel = new BaseTableModel(tableView);
    tableView->setModel(tableModel);
    connect(tableModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ++rowsResets; });
    // A new line dropped unsaved, whatever dropped it (Escape, the close
    // question, a revert).
    connect(tableModel, &BaseTableModel::newRowRemoved, this, [this] { newRowDropped(true); });
    // A click sorts with the keys held at the time (Ctrl adds the column).
    connect(tableView->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { onTableViewSectionClicked(section, int(QApplication::keyboardModifiers())); });
    connect(tableView->horizontalHeader(), &QHeaderView::sectionMoved, this, &BaseTable::onTableViewSectionMoved);
    // The model's requests for rows and their answers reach the table at
    // once: the parent groups of the tree mode, the window's updates
    // around a read, the window of rows read.
    connect(tableModel, &BaseTableModel::getFixedGroupItems, this, &BaseTable::getFixedGroupItems,
            Qt::DirectConnection);
    connect(tableModel, &BaseTableModel::updatesEnabled, this, &BaseTable::updatesEnabled, Qt::DirectConnection);
    connect(tableModel, &BaseTableModel::itemsShowed, this, &BaseTable::itemsShowed, Qt::DirectConnection);
    // Something dropped on a row of the view.
    connect(tableView, &BaseTableView::dropEventOnRowSignal, this, &BaseTable::dropEventOnRowSignal,
            Qt::DirectConnection);
    // The indicator shows the first key of the model's sort, none before.
    tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Joined to the table itself, not to the view: the view may outlive the
    // table for a moment (destructWidget).
    connect(tableModel, &BaseTableModel::sortChanged, this, [this]() { showSortIndicator(); });
    connect(tableModel, &QAbstractItemModel::modelReset, this, [this]() {
        // A reload ends an in-place edit: its editors belong to rows that
        // are gone.
        if (inDirectEditing) {
            if (delegate)
                delegate->commitChanges(false);
            inDirectEditing = false;
            // The open line went uncommitted (an undo of another line's
            // change reads the lines again): it is no change of the record
            // any more, so once every undo is done the record is as stored.
            if (useItemsBuffer) {
                if (BaseDataSource *source = tableModel->dataSource())
                    source->dropLineChangePending();
            }
            // The headers and the scroll bar the open row had turned off.
            tableView->verticalScrollBar()->setEnabled(true);
            tableView->horizontalHeader()->setEnabled(true);
            if (QTableView *frozen = tableView->frozenView())
                frozen->horizontalHeader()->setEnabled(true);
            emit featureChanged(QStringLiteral("actionDirectEdit"), false);
            emit itemDirectEditFinished();
        }
        // The columns stand in the model in the user's order (the fields
        // helper's displayed fields): the header shows them so, with no
        // move of its own left over.
        restoreLogicalColumnOrder();
        updateSectionsMovable();
        // A new set of columns gets its widths; the same set keeps them.
        sizeColumns(false);
        showSortIndicator();
        tableView->setFrozenColumnCount(tableView->frozenColumnCount());
        hideColumnsHiddenByTheirFields();
        // The parent groups of the shown group (the tree mode).
        refreshFixedGroups();
        // What scripts gave the cells belonged to the rows that are gone.
        if (tableModel)
            tableModel->clearCellAppearance();
        // Without a count the rows come page by page from the first one.
        if (noScroll && tableModel && tableModel->dataSource() && !loadingNextItems)
            refreshNextItems(0);
        emit itemsChanged();
        if (editMode == QLatin1String("embeddedformedit"))
            emit embeddedEditItemsChanged();
        // An empty result is reported as no row chosen (the form's commands
        // on a record go off), unless the list is hidden.
        if (tableModel && tableModel->rowCount() == 0 && !listHiddenMode && !(noScroll && loadingNextItems))
            selectItem(0, 0, -1);
    });
    // A saved row stays current (a new one has its place among the rows
    // once the data source has it).
    connect(tableModel, &BaseTableModel::rowSaved, this, [this](int row, DBSerial) {
        if (row < 0 || !tableModel || row >= tableModel->rowCount())
            return;
        const int column = qMax(0, tableView->currentIndex().column());
        // A handler of the row chosen may close the form, deleting the table.
        const QPointer<BaseTable> alive(this);
        tableView->setCurrentIndex(tableModel->index(row, column));
        if (alive)
            tableView->scrollTo(tableModel->index(row, column));
    });
    applySelectionBehaviour();
    tableView->installEventFilter(this);
    // A double click activates the row (opens it in place, or asks the
    // form to open the record); not while a row is open in place.
    connect(tableView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && !inDirectEditing)
            itemActivated(index);
    });
    connectSelectionReports();
    connect(tableView, &BaseTableView::frozenViewSharesSelection, this, &BaseTable::connectSelectionReports);
    connect(tableView->verticalScrollBar(), &QAbstractSlider::valueChanged, this, &BaseTable::onTableViewScrolled);
    tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tableView, &QWidget::customContextMenuRequested, this, &BaseTable::customContextMenuRequested);
    setProperties(properties);
}

void BaseTable::connectSelectionReports()
{
    // The table's receivers of the selection come after the views' own:
    // a handler of what the table reports may read the rows again, and the
    // model's reset frees the index the selection hands its receivers (the
    // frozen view's header, told after the table, read it freed). The
    // frozen view joins the selection later, so the table connects again
    // behind it.
    QItemSelectionModel *selection = tableView ? tableView->selectionModel() : nullptr;
    if (!selection)
        return;
    disconnect(selection, &QItemSelectionModel::currentRowChanged, this, &BaseTable::onTableViewCurrentRowChanged);
    disconnect(selection, &QItemSelectionModel::currentChanged, this, &BaseTable::onTableViewCurrentChanged);
    disconnect(selection, &QItemSelectionModel::selectionChanged, this, &BaseTable::onTableViewSelectionChanged);
    connect(selection, &QItemSelectionModel::currentRowChanged, this, &BaseTable::onTableViewCurrentRowChanged);
    connect(selection, &QItemSelectionModel::currentChanged, this, &BaseTable::onTableViewCurrentChanged);
    connect(selection, &QItemSelectionModel::selectionChanged, this, &BaseTable::onTableViewSelectionChanged);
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
    // A width dragged just before the table goes is still stored.
    if (widthSaveTimer && widthSaveTimer->isActive()) {
        widthSaveTimer->stop();
        saveStoredWidths();
    }
    if (viewReports > 0 && tableView) {
        // Deleted by a handler of a row chosen: the view and its selection
        // model go on in their report once the handler returns, so they go
        // (hidden, out of the form) when it has ended, and the delegates
        // they hold with them.
        tableView->hide();
        tableView->setParent(nullptr);
        tableView->deleteLater();
        if (delegate)
            delegate->deleteLater();
        if (plainDelegate)
            plainDelegate->deleteLater();
    } else {
        delete tableView.data();
        delete delegate.data();
        delete plainDelegate.data();
    }
    tableModel = nullptr;
    delete fieldsHelper;
    fieldsHelper = nullptr;
}

void BaseTable::setDataSource(BaseDataSource *dataSource)
{
    if (!tableModel)
        return;
    connectDataSourceSignals(dataSource);
    connectPasteAndExport(dataSource);
    bindDataSource(dataSource);
}

void BaseTable::bindDataSource(BaseDataSource *dataSource)
{
    if (!tableModel)
        return;
    tableModel->setDataSource(dataSource);
    makeFieldsHelper();
    if (fieldsHelper && dataSource) {
        const QVariantMap params = dataSource->getAnnouncedParams();
        if (!params.isEmpty())
            applySourceSettings(fieldsHelper->getPurpose(), params, dataSource->getAnnouncedFilters());
    }
    // The user's widths of this table's fields win over the judged ones.
    columnWidths.clear();
    loadStoredWidths();
    sizeColumns(true);
    // The user's own sort and the filters of his filter setup, as he left
    // them.
    if (fieldsHelper && tableModel->columnCount() > 0) {
        tableModel->setSetupCondition(helperCondition(), false);
        applyHelperSorts();
    }
}

void BaseTable::applySourceSettings(const QString &dataPurpose, const QVariantMap &params,
                                    const QList<FieldInfo> &filterFields)
{
    if (!fieldsHelper)
        return;
    fieldsHelper->setDataSourceParams(params);
    const QString selection = params.value(QStringLiteral("additionalSelection")).toString();
    if (!selection.isEmpty())
        fieldsHelper->setAdditionalSelection(dataPurpose, selection);
    // The prefilled filters the source announced (its opener's and the
    // table's own) take the place of those a former opening left; the
    // user's own filters stay.
    if (!fieldsHelper->compareFilters(filterFields, false)) {
        fieldsHelper->removeFilters(false);
        for (const FieldInfo &filterField : filterFields)
            fieldsHelper->addFilter(filterField);
    }
}

QString BaseTable::helperCondition() const
{
    if (!fieldsHelper)
        return QString();
    QStringList parts;
    for (const QString &part : {fieldsHelper->filterForSelect(), fieldsHelper->additionalSelectionForSelect()})
        if (!part.trimmed().isEmpty())
            parts << part;
    return parts.join(QStringLiteral(" AND "));
}

void BaseTable::makeFieldsHelper()
{
    delete fieldsHelper;
    fieldsHelper = nullptr;
    BaseDataSource *source = tableModel ? tableModel->dataSource() : nullptr;
    ObjectDataUnit *unit = source ? source->getObjectDataUnit() : nullptr;
    if (!unit || !unit->getDataUnit())
        return;
    // The fields the user may not access (a functional feature keeps them
    // from him) are none of the list's: the description's fields carry no
    // marks of the user, they are marked as the list's data unit marks its
    // own, or the settings dialogs offered them as columns and sort keys.
    // The user's settings of this table are kept apart by its place: the
    // lines of one record are not those of another (the suffix the data
    // source announces, "_of_<owner id>" among others).
    const QString suffix = source->getAnnouncedParams().value(QStringLiteral("tableSuffix")).toString();
    fieldsHelper = FieldsHelper::fillFieldsHelper(unit->getDataUnit()->dataPurpose, nullptr, nullptr, nullptr,
                                                  nullptr, suffix, QString(),
                                                  &ObjectDataHelper::checkAccessibleFieldsStatic, QList<FieldInfo>(),
                                                  false, false);
    if (!fieldsHelper)
        return;
    // The columns are the helper's displayed fields: the model lays them
    // out again after every change of them, and the helper reads the
    // user's order of them from this header.
    fieldsHelper->setColumnsHeader(tableView ? tableView->horizontalHeader() : nullptr);
    tableModel->setFieldsHelper(fieldsHelper);
    fieldsHelper->setFieldsListener([this] {
        if (tableModel)
            tableModel->relayColumns();
    });
}

void BaseTable::updateSectionsMovable()
{
    if (!tableView || !tableModel)
        return;
    // A header of groups spanning their fields, numbered columns, or a
    // table without selection keep the columns where they are.
    const bool fixed = tableModel->headerHasGroups() || features.contains(QStringLiteral("shownumbers"))
                    || features.contains(QStringLiteral("noselect"));
    tableView->horizontalHeader()->setSectionsMovable(!fixed);
}

void BaseTable::restoreLogicalColumnOrder()
{
    if (!tableView || !tableModel || !tableModel->columnsFromFieldsHelper())
        return;
    QHeaderView *header = tableView->horizontalHeader();
    if (!header->sectionsMoved())
        return;
    const bool ignoring = ignoreSectionChanges;
    ignoreSectionChanges = true;
    for (int column = 0; column < header->count(); ++column) {
        const int from = header->visualIndex(column);
        if (from >= 0 && from != column)
            header->moveSection(from, column);
    }
    ignoreSectionChanges = ignoring;
}

void BaseTable::hideColumnsHiddenByTheirFields()
{
    if (!tableModel || !tableView)
        return;
    const QList<FieldInfo> &columns = tableModel->fields();
    for (int column = 0; column < columns.size(); ++column) {
        if (!columns.at(column).properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("columnHidden")))
            continue;
        tableView->setColumnHidden(column, true);
        if (QTableView *frozen = tableView->frozenView())
            frozen->setColumnHidden(column, true);
    }
}

void BaseTable::applyHelperSorts(bool forNextRead)
{
    if (!fieldsHelper || !tableModel)
        return;
    // By field: a sort key need not be a shown column (the model keeps
    // only the table's own fields).
    QList<QPair<QString, Qt::SortOrder>> sorted;
    const QList<FieldInfo> sorts = fieldsHelper->getSorts();
    bool byCodeAlone = true;
    for (const FieldInfo &sort : sorts)
        byCodeAlone = byCodeAlone && sort.properties.contains(QStringLiteral("rfma"));
    for (const FieldInfo &sort : sorts) {
        if (sort.fieldMetaAlias.isEmpty())
            continue;
        // The record code that ends a sort: the data unit ends every order
        // with it in the direction of the last key; alone it is the order.
        if (sort.properties.contains(QStringLiteral("rfma")) && !byCodeAlone)
            continue;
        const bool descending =
            sort.properties.value(QStringLiteral("so")).toString().startsWith(QLatin1String("DESC"), Qt::CaseInsensitive);
        sorted.append(qMakePair(sort.fieldMetaAlias, descending ? Qt::DescendingOrder : Qt::AscendingOrder));
    }
    // The serial number orders the rows when the user chose no sort.
    const int serial = tableModel->columnOfAlias(QStringLiteral("ПорядковыйНомер"));
    if (sorted.isEmpty() && useSerialNumberColumn && serial >= 0)
        sorted.append(qMakePair(QStringLiteral("ПорядковыйНомер"), Qt::AscendingOrder));
    if (forNextRead)
        tableModel->setSortKeysForNextRead(sorted);
    else
        tableModel->setSortKeys(sorted, true);
    showSortIndicator();
}

void BaseTable::showSortIndicator()
{
    if (!tableView || !tableModel)
        return;
    // The first key of the rows' sort that is a column; none when the rows
    // go by keys no column shows (the record code after a third click).
    const auto sorted = tableModel->sortColumns();
    if (sorted.isEmpty())
        tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    else
        tableView->horizontalHeader()->setSortIndicator(sorted.first().first, sorted.first().second);
}

void BaseTable::saveSorts()
{
    if (!fieldsHelper || !tableModel)
        return;
    QVariantList list;
    for (const auto &sorted : tableModel->sortKeys())
        list.append(QVariantMap{{QStringLiteral("fieldMetaAlias"), sorted.first},
                                {QStringLiteral("sortOrder"), sorted.second == Qt::AscendingOrder
                                                                  ? QStringLiteral("ASC")
                                                                  : QStringLiteral("DESC")}});
    fieldsHelper->setSorts(list, false);
    fieldsHelper->saveSorts();
}

void BaseTable::refreshTable()
{
    if (!tableModel || !tableModel->dataSource())
        return;
    if (fieldsHelper) {
        // What a setup procedure saved for the user is read again; with
        // none, the default sorts stay in force.
        fieldsHelper->setFilters(QVariantList());
        fieldsHelper->setSorts(QVariantList(), true);
        if (fieldsHelper->getSorts().isEmpty())
            setDefaultSorts();
    }
    reloadWithHelperSettings();
    refreshTreeIfShown();
}

void BaseTable::reloadWithHelperSettings()
{
    if (!tableModel || !tableModel->dataSource())
        return;
    if (fieldsHelper) {
        // The columns first (the user's choice, order and what scripts
        // hid), then the rows are read once with the sort and filters.
        applyHelperColumns();
        tableModel->setSetupCondition(helperCondition(), false);
        applyHelperSorts();
    } else {
        tableModel->dataSource()->refresh();
    }
    emit refreshBasement();
    const bool filtered = tableModel->haveFilters() || (fieldsHelper && fieldsHelper->haveEditableFilters());
    emit haveFilters(filtered);
    emit featureChanged(QStringLiteral("haveFilters"), filtered);
}

void BaseTable::onSetupSortFields()
{
    openSetupProcedure(QStringLiteral("sortTable"));
}

void BaseTable::onSetupFilter()
{
    openSetupProcedure(QStringLiteral("filterTable"));
    emit refreshAllTree();
}

void BaseTable::onSetupFields()
{
    openSetupProcedure(QStringLiteral("displayedTableFields"));
}

void BaseTable::openSetupProcedure(const QString &alias)
{
    if (!fieldsHelper || !objectHelper || !objectGuiHelper)
        return;
    const ObjectHelper::ObjectInfo procedure = objectHelper->getObjectByAlias(
        alias, ObjectHelper::ObjectInfo(QStringLiteral("procedure")), ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
    if (procedure.objectId == 0) {
        ZV_LOG(Log::Messages) << "BaseTable::No setup procedure" << alias;
        return;
    }
    // The procedure's form works on the fields helper and calls the
    // table's refreshTable() when it is done.
    ObjectPropertyList properties;
    properties << ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("fieldsHelperObject"), fieldsHelper))
               << ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), this))
               << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("refreshMethod"),
                                                                   QStringLiteral("1refreshTable()")))
               << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), isModal()));
    objectGuiHelper->executeOperation(procedure, ObjectHelper::ObjectInfo(QStringLiteral("procedures")),
                                      QStringLiteral("GET"), properties);
}

void BaseTable::refreshed(int itemsCount)
{
    if (!tableModel)
        return;
    Q_UNUSED(itemsCount)
    // The model reloads (with "noscroll" its first page) on its own when
    // joined to the data source; a call from elsewhere does the same.
    if (!tableModel->dataSource() || sender() != tableModel->dataSource())
        tableModel->reset();
    fillTableInfo();
}

void BaseTable::tableFeaturesChanged(QStringList tableFeatures, int tableFrozenColumnCount)
{
    // Features of no data the table knows keep its flags as they are.
    if (!fieldsHelper || !dataHelper || !dataHelper->getDataUnit(fieldsHelper->getPurpose()))
        return;
    features = tableFeatures;
    updateSelectedFieldKinds();
    const auto has = [&tableFeatures](const char *name) { return tableFeatures.contains(QLatin1String(name)); };
    embeddedFormEdit = has("embeddedformedit");
    formEditAllowed = !has("formeditrestricted");
    // Rows without a form of their own are edited in place unless they
    // are stored as they come (the embedded mode).
    const bool direct = has("directedit") || (rowsWithoutForm && !(embeddedFormEdit && !formEditAllowed));
    editMode = direct ? QStringLiteral("directedit")
                      : (embeddedFormEdit && !formEditAllowed ? QStringLiteral("embeddedformedit")
                                                              : QStringLiteral("formedit"));
    useSerialNumberColumn = has("useSerialNumberColumn");
    useItemsBuffer = has("useitemsbuffer");
    const bool wasNoScroll = noScroll;
    noScroll = has("noscroll");
    if (tableModel)
        tableModel->setCountUnknown(noScroll);
    noSort = has("nosort");
    noFilter = has("nofilter");
    if (tableModel)
        tableModel->setShowColumnNumbers(has("shownumbers"));
    if (tableView) {
        tableView->horizontalHeader()->setSectionsClickable(!noSort);
        tableView->horizontalHeader()->setSortIndicatorShown(!noSort);
    }
    updateSectionsMovable();
    if (fieldsHelper) {
        fieldsHelper->setNoSelect(has("noselect"));
        fieldsHelper->setNoSort(noSort);
        fieldsHelper->setNoFilter(noFilter);
        fieldsHelper->setShowColumnNumbers(has("shownumbers"));
    }
    // The serial-number column is frozen besides the table's own.
    setFrozenColumnCount(tableFrozenColumnCount + (useSerialNumberColumn ? 1 : 0));
    // A list the user never sorted goes by its data unit's default sort
    // fields (a numbered one by its serial number).
    setDefaultSorts();
    applyHelperSorts(true);
    const bool wasDirect = directEdit || rowsWithoutForm;
    setDirectEdit(direct);
    // Rows edited in place from now: the link columns get the room of
    // their editors' buttons.
    if (direct && !wasDirect && !sizedAliases.isEmpty())
        sizeColumns(true);
    // Without a count the rows start with the first page.
    if (noScroll != wasNoScroll && tableModel && tableModel->dataSource())
        tableModel->reset();
}

void BaseTable::setEditMode(QString _editMode)
{
    ZV_LOG(Log::Objects) << "BaseTable::Set edit mode" << _editMode;
    editMode = _editMode;
}

void BaseTable::applySelectionBehaviour()
{
    const auto mode = multiSelection && !selectionMode ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection;
    if (tableView) {
        tableView->setSelectionMode(mode);
        if (QTableView *frozen = tableView->frozenView())
            frozen->setSelectionMode(mode);
    }
}

void BaseTable::setSelectionMode(bool _selectionMode)
{
    ZV_LOG(Log::Objects) << "BaseTable::Set selection mode" << _selectionMode;
    selectionMode = _selectionMode;
    applySelectionBehaviour();
}

void BaseTable::setMoveMode(bool _moveMode)
{
    ZV_LOG(Log::Objects) << "BaseTable::Set move mode" << _moveMode;
    moveMode = _moveMode;
}

void BaseTable::setShowMultiSelectionMode(bool _multiSelection)
{
    ZV_LOG(Log::Objects) << "BaseTable::Set multiple selection mode" << _multiSelection;
    // Switched on, several rows can be chosen whatever the selection mode.
    multiSelection = _multiSelection;
    if (!_multiSelection) {
        applySelectionBehaviour();
        return;
    }
    if (tableView) {
        tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
        if (QTableView *frozen = tableView->frozenView())
            frozen->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
}

void BaseTable::setTreeHiddenMode(bool _treeHiddenMode)
{
    ZV_LOG(Log::Objects) << "BaseTable::Set tree hidden mode" << _treeHiddenMode;
    const auto showTree = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(getAllProperties(), QStringLiteral("showTree"), getObjectName()));
    if (!showTree || !showTree->value.toBool() || treeHiddenMode == _treeHiddenMode)
        return;
    if (inDirectEditing)
        commitAllRows(true, true, true);
    treeHiddenMode = _treeHiddenMode;
    if (treeHiddenMode && fieldsHelper)
        fieldsHelper->reloadSettings();
    setDefaultSorts();
    refreshTable();
}

void BaseTable::setListHiddenMode(bool _listHiddenMode)
{
    ZV_LOG(Log::Objects) << "BaseTable::Set list hidden mode" << _listHiddenMode;
    if (listHiddenMode == _listHiddenMode)
        return;
    if (inDirectEditing)
        commitAllRows(true, true, true);
    listHiddenMode = _listHiddenMode;
    if (fieldsHelper)
        fieldsHelper->reloadSettings();
    refreshTable();
}

void BaseTable::setDirectEdit(bool on)
{
    if (!tableModel || !tableView)
        return;
    if (!on && inDirectEditing)
        commitAllRows(true, true, true);
    directEdit = on;
    tableModel->setEditable(on);
    if (!on) {
        // One delegate for both views, made once: link cells open on a
        // click, pictures are drawn.
        if (!plainDelegate)
            plainDelegate = new HierarchicalDelegate();
        tableView->setCellDelegate(plainDelegate);
        return;
    }
    // The field delegate is made once and installed again each time the
    // feature comes back: a view left with the plain delegate would edit
    // without field editors and save nothing.
    if (!delegate) {
        delegate = new FieldDelegate();
        delegate->setRootWidget(getRootWidget());
        connect(delegate, &FieldDelegate::fieldEditValueChanged, this, &BaseTable::fieldEditValueChanged);
        connect(delegate, &FieldDelegate::fieldEditChanged, this, &BaseTable::fieldEditChanged);
        connect(delegate, &FieldDelegate::fieldEditNeedFocus, this, &BaseTable::fieldEditNeedFocus);
    }
    // Rows open as a whole (editRow), never one cell by the view.
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (QTableView *frozen = tableView->frozenView())
        frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setCellDelegate(delegate);
    emit featureChanged(QStringLiteral("actionDirectEdit"), inDirectEditing);
}

// ---- direct edit -----------------------------------------------------------

bool BaseTable::writesRefused() const
{
    for (const ObjectBase *object = this; object; object = object->getParentObject()) {
        const auto *widget = qobject_cast<const ObjectWidget *>(object);
        if (widget && widget->isReadOnly())
            return true;
    }
    const ObjectWidget *root = getRootWidget();
    return root && root->isReadOnly();
}

bool BaseTable::rightGranted(const char *action) const
{
    BaseDataSource *source = tableModel ? tableModel->dataSource() : nullptr;
    if (!source)
        source = joinedDataSource.data();
    if (!securityHelper || !source)
        return true;
    return securityHelper->isAccessCurrentUser(source->getObjectInfo(), source->getParentObjectInfo(),
                                               QLatin1String(action));
}

void BaseTable::editRow(int row)
{
    if (writesRefused())
        return;
    if (!directEdit || !tableModel || !tableView || !delegate || row < 0 || row >= tableModel->rowCount())
        return;
    if (inDirectEditing) {
        if (tableModel->editingRow() == row)
            return;
        if (!commitAllRows(true, true, true))
            return;
        if (row >= tableModel->rowCount())
            return;
    }
    const int currentColumn = qMax(0, tableView->currentIndex().column());
    tableModel->setEditingRow(row);
    // The row chosen is reported: a handler may close the form.
    const QPointer<BaseTable> alive(this);
    tableView->setCurrentIndex(tableModel->index(row, currentColumn));
    if (!alive)
        return;
    tableView->verticalScrollBar()->setEnabled(false);
    // Neither header sorts, moves or resizes while the row is open (the
    // frozen header would commit the row and sort through its clicks).
    tableView->horizontalHeader()->setEnabled(false);
    if (QTableView *frozen = tableView->frozenView())
        frozen->horizontalHeader()->setEnabled(false);
    for (int column = 0; column < tableModel->columnCount(); ++column) {
        QTableView *view = tableView->viewOfColumn(column);
        const QModelIndex index = view->model()->index(row, column);
        // A link button on the cell would stand where the editor goes (a
        // cell holds one widget): the editor takes its place.
        if (QWidget *linkFrame = view->indexWidget(index)) {
            linkFrame->hide();
            view->setIndexWidget(index, nullptr);
        }
        view->openPersistentEditor(index);
    }
    delegate->installEventFilters();
    FieldEdit::linkFieldEdits(delegate->getFieldEdits());
    for (FieldEdit *fieldEdit : delegate->getFieldEdits())
        fieldEdit->fillChildFieldEdits(false);
    watchEditors(row);
    inDirectEditing = true;
    delegate->setFocusOnFieldEdit(tableModel->fieldKey(currentColumn));
    emit featureChanged(QStringLiteral("actionDirectEdit"), true);
    emit itemDirectEdit();
}

void BaseTable::watchEditors(int row)
{
    // Enter and Escape reach the table from any widget of the row's editors.
    for (int column = 0; column < tableModel->columnCount(); ++column) {
        QTableView *view = tableView->viewOfColumn(column);
        QWidget *editor = view->indexWidget(view->model()->index(row, column));
        if (!editor)
            continue;
        editor->installEventFilter(this);
        for (QWidget *child : editor->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
}

bool BaseTable::commitAllRows(bool saveChanges, bool fillChildFieldEdits, bool showError)
{
    if (!directEdit || committing || !tableModel)
        return true;
    const int row = tableModel->editingRow();
    if (row < 0 || !inDirectEditing)
        return true;
    committing = true;
    if (delegate)
        delegate->prepare();
    if (saveChanges && delegate) {
        // A cell whose text is no value: the row stays open on the text and
        // the user is told which field and why; committed, the cell would
        // keep the value held before and the text would be lost.
        FieldEdit *refused = nullptr;
        const QStringList hints = delegate->refusedCells(&refused);
        if (!hints.isEmpty()) {
            commitError = hints.join(QLatin1Char('\n'));
            if (showError && systemUtils)
                systemUtils->showWarningMessage(commitError);
            if (refused)
                delegate->setFocusOnFieldEdit(refused, true);
            committing = false;
            return false;
        }
        // Required fields: the editors' values, before anything is written.
        QStringList captions;
        QStringList aliases;
        for (int column = 0; column < tableModel->columnCount(); ++column) {
            const FieldInfo &field = tableModel->fields().at(column);
            if (!field.necessaryField)
                continue;
            FieldEdit *fieldEdit = delegate->getFieldEdit(tableModel->index(row, column));
            if (!fieldEdit)
                continue;
            FieldInfo check = fieldEdit->getField();
            check.necessaryField = true;
            check.currentValue = fieldEdit->getValue();
            check.checkAndSetValid(false);
            const QVariant value = check.currentValue;
            const bool empty = value.isNull() || !value.isValid()
                               || (value.type() == QVariant::String && value.toString().trimmed().isEmpty());
            if (empty || !check.isValid() || !delegate->checkFieldValid(tableModel->fieldKey(column))) {
                captions << field.shownName();
                aliases << field.fieldMetaAlias;
            }
        }
        if (!aliases.isEmpty()) {
            delegate->allotmentInvalidNecessaryFields(aliases);
            commitError = QString::fromUtf8("Не заполнены обязательные поля:\n %1").arg(captions.join(QStringLiteral(",\n ")));
            if (tableModel->dataSource())
                emit tableModel->dataSource()->allotmentInvalidNecessaryFields(aliases);
            if (showError && systemUtils)
                systemUtils->showWarningMessage(commitError);
            committing = false;
            return false;
        }
        commitError.clear();
        if (fillChildFieldEdits) {
            for (FieldEdit *fieldEdit : delegate->getFieldEdits())
                fieldEdit->fillChildFieldEdits(false);
        }
    }
    // A receiver of itemBeforeCommited may stop a save of a complete row;
    // a rejected commit drops the edits whatever it says.
    if (saveChanges) {
        setProperty("abortCommit", false);
        emit itemBeforeCommited(row);
        if (property("abortCommit").toBool()) {
            committing = false;
            return false;
        }
    }
    // The editors' values go into the model (or are dropped), the editors
    // close; the model then saves the row through the data source.
    if (delegate)
        delegate->commitChanges(saveChanges);
    const bool newRow = tableModel->isNewRow(row);
    // Closing the editor of the current cell asks the model to revert; the
    // values just written stay for the save below.
    tableModel->setRevertBlocked(true);
    commitRow(row);
    tableModel->setRevertBlocked(false);
    bool saved = true;
    if (saveChanges) {
        saved = tableModel->submit();
        if (saved) {
            commitedRow = row;
            emit itemCommited();
        }
    } else {
        tableModel->revert();
    }
    committing = false;
    if (newRow && saveChanges && saved)
        newRowDropped(false);
    return saved;
}

void BaseTable::commitRow(int row)
{
    if (!tableModel || !tableView)
        return;
    for (int column = 0; column < tableModel->columnCount(); ++column) {
        QTableView *view = tableView->viewOfColumn(column);
        view->closePersistentEditor(view->model()->index(row, column));
    }
    tableModel->setEditingRow(-1);
    const bool was = inDirectEditing;
    inDirectEditing = false;
    tableView->verticalScrollBar()->setEnabled(true);
    tableView->horizontalHeader()->setEnabled(true);
    if (QTableView *frozen = tableView->frozenView())
        frozen->horizontalHeader()->setEnabled(true);
    if (was) {
        emit featureChanged(QStringLiteral("actionDirectEdit"), false);
        emit itemDirectEditFinished();
    }
    // The current row's link buttons come back.
    if (tableView->currentIndex().isValid() && tableView->currentIndex().row() == row)
        createCellWidgets(tableView->currentIndex(), QModelIndex());
    tableView->setFocus();
}

bool BaseTable::commitAllChanges()
{
    if (!inDirectEditing)
        return true;
    // The form closes (its window, "Сохранить и закрыть"): a line that
    // cannot be committed for its required fields would keep the form open
    // for ever, the message repeated at each try. The user chooses: back to
    // the line, or the line (its edits) dropped and the close goes on.
    ObjectBase *root = getRootObject();
    if (!root || !root->property("formClosing").toBool() || !systemUtils || !tableModel)
        return commitAllRows(true, true, true);
    commitError.clear();
    if (commitAllRows(true, true, false))
        return true;
    // Refused by a receiver or by the save, which have said why.
    if (!inDirectEditing || commitError.isEmpty())
        return false;
    const bool added = tableModel->isNewRow(tableModel->editingRow());
    const QString question =
        added ? QString::fromUtf8("%1\n\nСтрока не дописана. Удалить её и закрыть форму?")
              : QString::fromUtf8("%1\n\nИзменения строки не сохранены. Отменить их и закрыть форму?");
    const int answer = systemUtils->showQuestionMessage(
        question.arg(commitError), QString(), QString(), QString(),
        QStringList{QString::fromUtf8("Вернуться к строке#default"), added ? QString::fromUtf8("Удалить строку") : QString::fromUtf8("Отменить изменения строки")},
        0, 4, false);
    if (answer != 1) {
        const QModelIndex current = tableView ? tableView->currentIndex() : QModelIndex();
        if (delegate && current.isValid())
            delegate->setFocusOnFieldEdit(tableModel->fieldKey(current.column()));
        return false;
    }
    return commitAllRows(false, false, false);
}

QList<FieldEditPointer> BaseTable::getFieldEdits() const
{
    QList<FieldEditPointer> edits;
    if (delegate) {
        for (FieldEdit *fieldEdit : delegate->getFieldEdits())
            edits << fieldEdit;
    }
    return edits;
}

// An edit in a line of the items buffer changes the record the lines
// belong to: the form is told it has changes to save.
void BaseTable::fieldEditChanged(bool haveChanges)
{
    if (!useItemsBuffer)
        return;
    reportingLineChange = true;
    emit setDataChanged(haveChanges);
    reportingLineChange = false;
}

// An editor of the open row asks for the focus (Tab onto a cell scrolled
// away): its cell becomes current, without taking the focus from it.
void BaseTable::fieldEditNeedFocus(QModelIndex index, bool scrollToByDirectOrder)
{
    if (index.isValid())
        setRowIsCurrent(index.row(), index.column(), scrollToByDirectOrder, false, true);
}

bool BaseTable::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return ObjectWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Walking down with the keyboard to the end of a table without a row
    // count: the next row becomes current once the next page is there.
    if (watched == tableView)
        lastNavigationKey = noScroll && (key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown) ? key->key() : 0;
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain)
        return ObjectWidget::eventFilter(watched, event);
    if (directEdit && inDirectEditing && watched != tableView) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            commitAllRows(true, true, true);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            commitAllRows(false, false, false);
            return true;
        }
        return ObjectWidget::eventFilter(watched, event);
    }
    if (watched == tableView && !inDirectEditing) {
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Activation: opened in place, or the form opens the record.
            if (tableView->currentIndex().isValid()) {
                itemActivated(tableView->currentIndex());
                return true;
            }
            break;
        case Qt::Key_F2:
            if (directEdit && tableView->currentIndex().isValid()) {
                editRow(tableView->currentIndex().row());
                return true;
            }
            break;
        case Qt::Key_Insert:
            onAdd();
            return true;
        case Qt::Key_Delete:
            if (tableView->currentIndex().isValid()) {
                onDelete();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return ObjectWidget::eventFilter(watched, event);
}

void BaseTable::setFrozenColumnCount(int count)
{
    // The columns between the old and the new count change their view. The
    // editors of a row open in place go with them, alive, with what was typed
    // (the frozen view deleted them with itself, and a newly frozen column
    // had none); a link button is made again in its new view.
    const int before = tableView ? tableView->frozenColumnCount() : 0;
    const int after = qMax(0, count);
    const int row = inDirectEditing && tableModel ? tableModel->editingRow() : -1;
    QList<QPair<QPersistentModelIndex, QPointer<QWidget>>> moved;
    QPointer<QWidget> focus = QApplication::focusWidget();
    QModelIndex linksRow;
    if (tableView && tableModel && before != after) {
        const int first = qMin(before, after);
        const int last = qMin(qMax(before, after), tableModel->columnCount());
        if (row >= 0) {
            // Taking the current cell's editor away asks the model to drop
            // the row's edits: nothing is dropped here.
            tableModel->setRevertBlocked(true);
            for (int column = first; column < last; ++column) {
                const QModelIndex index = tableModel->index(row, column);
                if (QWidget *widget = tableView->takeCellWidget(tableView->viewOfColumn(column), index))
                    moved.append({QPersistentModelIndex(index), QPointer<QWidget>(widget)});
            }
            tableModel->setRevertBlocked(false);
        } else if (tableView->currentIndex().isValid()) {
            linksRow = tableView->currentIndex();
            createCellWidgets(QModelIndex(), linksRow);
        }
    }
    if (tableView)
        tableView->setFrozenColumnCount(count);
    for (const auto &entry : qAsConst(moved)) {
        if (entry.first.isValid() && entry.second)
            tableView->putCellWidget(tableView->viewOfColumn(entry.first.column()), entry.first, entry.second);
        else if (entry.second)
            entry.second->deleteLater();
    }
    if (!moved.isEmpty() && focus)
        focus->setFocus();
    if (linksRow.isValid())
        createCellWidgets(linksRow, QModelIndex());
    // A frozen column's width dragged in the frozen header is the user's
    // as one dragged in the table header.
    if (QTableView *frozen = tableView ? tableView->frozenView() : nullptr)
        watchHeaderPresses(frozen->horizontalHeader());
    updateFrozenBasement();
}

void BaseTable::filterByCurrentValue()
{
    if (!tableView || !tableModel || noFilter)
        return;
    // The user's filter, saved for him like those of the filter setup.
    if (fieldsHelper) {
        onSetupFilterCurrent();
        return;
    }
    const QModelIndex current = tableView->currentIndex();
    if (!current.isValid())
        return;
    tableModel->filterByValue(current.column(), tableModel->data(current, BaseTableModel::ValueRole));
}

void BaseTable::clearFilters()
{
    if (tableModel && tableModel->haveFilters())
        tableModel->clearFilters();
    if (fieldsHelper && fieldsHelper->haveEditableFilters())
        onRemoveFilter();
}

void BaseTable::refreshTreeIfShown()
{
    if (showTree && !treeHiddenMode)
        emit refreshTree();
}

void BaseTable::onTableViewSectionClicked(int section, int modifiers)
{
    if (!tableModel || noSort || section < 0)
        return;
    // A field that may not be sorted by ("nsf"), or a table that sorts by
    // nothing, takes no click.
    if (fieldsHelper) {
        const int field = fieldsHelper->getFieldIndex(tableModel->columnAlias(section));
        if (field >= 0 && !fieldsHelper->getIsSectionClickable(field))
            return;
    }
    if (!beforeHeaderSort(section))
        return;
    // A quick sort shows no wait dialog.
    const QString waitId = systemUtils ? systemUtils->showWaitDialogWithDelay(1000, false, false) : QString();
    setSorts(section, false, QString(), modifiers);
    afterHeaderSort(section);
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    Q_UNUSED(waitId)
}

// ---- creator ---------------------------------------------------------------

BaseTableCreator::BaseTableCreator()
{
    setObjectName(QStringLiteral("BaseTableCreator"));
    objectClass = QStringLiteral("baseTable");
    objectDescription = QString::fromUtf8("Таблица");
    objectIconName = QStringLiteral("components/components_base_table");
    objectGroup = QString::fromUtf8("Таблицы");
}

// The table joins its data source and controller through the
// automatic-connection files.
bool BaseTableCreator::haveAutoConnections() const
{
    return true;
}

DBSerial BaseTable::getCurrentObjectId() const
{
    if (!tableView || !tableModel)
        return 0;
    const QModelIndex current = tableView->currentIndex();
    return current.isValid() ? tableModel->rowId(current.row()) : 0;
}

QList<DBSerial> BaseTable::getSelectedObjectIds() const
{
    QList<DBSerial> ids;
    if (!tableView || !tableModel || !tableView->selectionModel())
        return ids;
    QList<int> rows;
    for (const QModelIndex &index : tableView->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    for (int row : qAsConst(rows)) {
        const DBSerial id = tableModel->rowId(row);
        if (id != 0)
            ids << id;
    }
    return ids;
}

void BaseTable::onDeleteMark()
{
    if (!commitAllChanges())
        return;
    // The ids are taken first: every mark refreshes the data source.
    const QList<DBSerial> ids = getSelectedIds();
    if (getCurrentObjectId() == 0 || ids.isEmpty() || !systemUtils)
        return;
    const QString question =
        QString::fromUtf8("Вы действительно хотите пометить на удаление/снять отметку у записей (количество: %1)?")
            .arg(ids.size());
    if (systemUtils->showQuestionMessage(question, QString(), QString(), QString(), QStringList(), 0, 4, true) == 0)
        return;
    const QString waitId = systemUtils->showWaitDialogWithDelay(1500, false, false);
    systemUtils->setupWaitDialogProgress(QString::fromUtf8("Установка пометка на удаление"), ids.size());
    // The caller's transaction when one is open (it then decides), else one
    // of its own for all the marks.
    const bool own = dbUtils && !dbUtils->isHaveTransaction() && dbUtils->startTransaction();
    const bool inTransaction = dbUtils && dbUtils->isHaveTransaction();
    qlonglong done = 0;
    for (DBSerial id : ids) {
        emit delMark(id);
        systemUtils->refreshWaitDialog(++done, false);
        // A mark refused inside (its logic told why) ended the transaction
        // with the marks before it: the rest are not stored on their own.
        if (inTransaction && !dbUtils->isHaveTransaction()) {
            systemUtils->hideWaitDialog(waitId, true);
            ZV_LOG(Log::ErrorMessages) << "BaseTable::Delete mark refused, none of the marks stored" << id;
            if (tableModel && tableModel->dataSource())
                tableModel->dataSource()->refresh();
            return;
        }
    }
    const bool refused = own && !dbUtils->commitTransaction();
    systemUtils->hideWaitDialog(waitId, true);
    if (refused) {
        refuseCommit();
        return;
    }
    ZV_LOG(Log::ObjectsData) << "BaseTable::Delete marks" << ids.size();
}

void BaseTable::refuseCommit()
{
    if (dbUtils && dbUtils->isHaveTransaction())
        dbUtils->rollbackTransaction();
    ZV_LOG(Log::ErrorMessages) << "BaseTable::Commit refused, nothing of the command stored";
    // What the rows showed inside the transaction is not stored.
    if (tableModel && tableModel->dataSource())
        tableModel->dataSource()->refresh();
    if (systemUtils)
        systemUtils->showErrorMessage(QString::fromUtf8("Не удалось зафиксировать изменения в базе данных"), QString(),
                                      QString(), QString(), 0, 3);
}

ObjectBase *BaseTableCreator::construct(const ObjectPropertyList &properties)
{
    return new BaseTable(properties);
}
