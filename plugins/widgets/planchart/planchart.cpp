/*
 * Draws planned and actual dates as a Gantt chart on KDGantt: one QStandardItemModel holds the
 * rows, and both the tree on the left and the bars read it. The rows come from one of two feeds:
 * record lists given to loadPlan, or data items given to showItems once initialized has noted the
 * field names of their source. Settings parsed from a JSON property name the columns, the date
 * fields and the tables that moved bars and drawn relations are written to. The loading and
 * writingBack flags keep the chart's own changes to the model from being stored as if the user had
 * moved a bar. Printing cuts the scene into landscape pages.
 */
#include "planchart.h"

#include "basebusinesslogic.h"
#include "datahelper.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "pdfprinter.h"
#include "objectguihelper/objectguihelper.h"
#include "queryexecutor.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "log.h"

#include "datetimescaleformatter.h"
#include "ganttgraphicsitem.h"
#include "ganttgraphicsscene.h"
#include "ganttgraphicsview.h"
#include "ganttgrid.h"
#include "ganttview.h"

#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTreeView>

using namespace planchart;

namespace {

// Role in column 0 for the parameters map of a record, read back by slotDoublePressTree. KDGantt's
// own roles live in the same item, so the number must differ from all of them.
const int ParamsRole = 1449;
// Text colour that makeRow gives to a task for which isLate holds.
const char *const LateColour = "#BE5858";

} // namespace

// ---- construction ------------------------------------------------------------------------------

PlanChart::PlanChart(const ObjectPropertyList &properties)
{
    // The frame has no parent here; the destructor or destructWidget deletes it, and the view goes
    // with it as its child.
    setObjectName(QStringLiteral("PlanChart"));
    frame = new QFrame();
    frame->setObjectName(QStringLiteral("PlanChartFrame"));
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (styleHelper)
        styleHelper->setStyleSheet(frame, QStringLiteral("gantt"));
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);

    // The model is a child of the chart, while the grid is made without a parent; that is why the
    // destructor deletes the grid itself.
    model = new QStandardItemModel(this);
    grid = new KDGantt::DateTimeGrid();
    grid->setFreeDaysBrush(QBrush(QColor(QStringLiteral("#F6F6F6"))));

    view = new KDGantt::View(frame);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The grid first: it learns the model the view is given.
    view->setGrid(grid);
    view->setModel(model);
    // The cast gives null when the view's left side is some other kind of widget, so code that
    // uses treeView tests it first.
    treeView = qobject_cast<QTreeView *>(view->leftView());

    KDGantt::GraphicsView *chart = view->graphicsView();
    connect(chart, &KDGantt::GraphicsView::pressItem, this, &PlanChart::slotPressItem);
    connect(chart->horizontalScrollBar(), &QScrollBar::valueChanged, this, &PlanChart::horisontalBarValueChanged);
    connect(chart, &KDGantt::GraphicsView::wheelUp, this, &PlanChart::wheelUp);
    connect(chart, &KDGantt::GraphicsView::wheelDown, this, &PlanChart::wheelDown);
    layout->addWidget(view);

    // The settings must be read before the three init calls, because each of them looks at
    // settingsMap. The base class's setProperties is called by name, so the refreshWidget below is
    // what fills the map here.
    ObjectWidget::setProperties(properties);
    refreshWidget();
    initModel();
    initGrid();
    initConstraintModel();
    // Moved bars of either feed are written back; the loads keep the
    // loading flag raised while they fill the model.
    conItemChangedSignal();
}

PlanChart::~PlanChart()
{
    if (signalsReported > 0) {
        // Deleted by a handler of one of the chart's signals while the tree
        // or the chart still handles the user's click: the widgets, and
        // what they use, go once that event has ended.
        if (frame) {
            frame->hide();
            frame->deleteLater();
        }
        grid->deleteLater();
        // Both models are children of the chart, and ~QObject would delete them as soon as this
        // destructor ends. Without a parent they live on until the event loop deletes them, after
        // the frame and the grid, whose deletion was posted earlier.
        for (QObject *used : {static_cast<QObject *>(model), static_cast<QObject *>(constraintModel.data())}) {
            if (used) {
                used->setParent(nullptr);
                used->deleteLater();
            }
        }
        return;
    }
    // The frame goes first, since the view inside it still uses the grid and the models. The item
    // model needs no line of its own: ~QObject deletes it afterwards as a child.
    delete frame.data();
    delete grid;
    delete constraintModel.data();
}

// Emits a signal whose handler may delete the chart. The counter is raised before the emission, so
// the destructor knows that a click may still be in progress and puts off deleting the widgets.
// Afterwards the QPointer tells whether the object still exists; without that test the decrement
// would write to freed memory. A counter, unlike a flag, also survives nesting: a handler that
// causes a second report takes it to 2, and it is back at 1 when the inner one returns.
template<typename... Args>
void PlanChart::report(void (PlanChart::*signal)(Args...), Args... args)
{
    const QPointer<PlanChart> self(this);
    ++signalsReported;
    (this->*signal)(args...);
    if (self)
        --signalsReported;
}

bool PlanChart::eventFilter(QObject *watched, QEvent *event)
{
    return ObjectWidget::eventFilter(watched, event);
}

void PlanChart::setNeedUpdateItemsFlaq(bool flaqValue)
{
    needUpdate = flaqValue;
}

bool PlanChart::getNeedUpdateItemsFlaq()
{
    return needUpdate;
}

QString PlanChart::getObjectClassAlias() const
{
    return text("ДиаграммаГантта");
}

// Adds to the base properties the one that holds the JSON text refreshWidget parses into
// settingsMap.
ObjectPropertyList PlanChart::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString caption = text("Свойства отображения диаграммы");
    ObjectQVariantProperty::addOrEditProperty(this, list, QStringLiteral("jsonPropertiesDiagramm"), caption, caption,
                                              QString(), getObjectClassAlias(), QStringLiteral("string"),
                                              QStringList(), true);
    return list;
}

// Only the settings map is read anew here. The column headers, the grid's starting scale and the
// constraint model keep what the constructor's init calls gave them.
void PlanChart::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
    refreshWidget();
}

QWidget *PlanChart::getWidget() const
{
    return frame.data();
}

void PlanChart::refreshWidget()
{
    ObjectWidget::refreshWidget();
    const ObjectPropertyPointer found =
        objectHelper ? objectHelper->findProperty(properties, QStringLiteral("jsonPropertiesDiagramm"), getObjectName())
                     : ObjectProperty::findInList(properties, QStringLiteral("jsonPropertiesDiagramm"), getObjectName());
    // The cast gives null both for a missing property and for one of another type; in either case
    // the settings read earlier stay in force.
    const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(found);
    if (!property)
        return;
    const QString json = property->value.toString();
    settingsMap = systemUtils ? systemUtils->variantMapFromJson(json) : QVariantMap();
}

void PlanChart::destructWidget()
{
    // The widget is deleted later by the event loop. The guarded pointer then turns null, so the
    // destructor finds nothing left to delete.
    if (frame)
        frame->deleteLater();
}

// A missing key reads as an empty string here and as an empty list in settingList, so callers need
// no separate test for whether the key exists.
QString PlanChart::setting(const char *key) const
{
    return settingsMap.value(QLatin1String(key)).toString();
}

QVariantList PlanChart::settingList(const char *key) const
{
    return settingsMap.value(QLatin1String(key)).toList();
}

// ---- set-up ------------------------------------------------------------------------------------

void PlanChart::initGrid()
{
    grid->setUserDefinedLowerScale(
        new KDGantt::DateTimeScaleFormatter(KDGantt::DateTimeScaleFormatter::Minute, QStringLiteral("m"),
                                            Qt::AlignHCenter | Qt::AlignVCenter));
    grid->setUserDefinedUpperScale(
        new KDGantt::DateTimeScaleFormatter(KDGantt::DateTimeScaleFormatter::Hour, QStringLiteral("h"),
                                            Qt::AlignHCenter | Qt::AlignVCenter));
    // Without settings the grid starts at today's midnight, and KDGantt picks the scale from the
    // day width, 1000 scene units for a day.
    if (settingsMap.isEmpty()) {
        grid->setScale(KDGantt::DateTimeGrid::AutoScale);
        grid->setStartDateTime(QDate::currentDate().startOfDay());
        grid->setDayWidth(1000);
    }
}

void PlanChart::initModel()
{
    if (settingsMap.isEmpty())
        return;
    const QVariantList columns = settingList("colums");
    if (columns.isEmpty())
        return;
    const int n = columns.size();
    // Model columns 1 to 11 are kept for the chart itself: type and id, drawn dates, period,
    // violation, stored dates. The first configured column is column 0 and configured column i
    // goes to i + 11. Three configured columns thus make 14 model columns, with captions over 0,
    // 12 and 13. makeRow places the values by the same rule, so the two must change together.
    model->setColumnCount(n + 11);
    model->setHeaderData(0, Qt::Horizontal, columns.at(0).toList().value(0).toString(), Qt::EditRole);
    for (int i = 1; i < n; ++i)
        model->setHeaderData(i + 11, Qt::Horizontal, columns.at(i).toList().value(0).toString(), Qt::EditRole);
    if (treeView) {
        for (int c = 1; c <= 11; ++c)
            treeView->setColumnHidden(c, true);
        treeView->header()->setStretchLastSection(true);
        // A missing setting reads as false: the tree shows only when asked for.
        if (!settingsMap.value(QStringLiteral("isTree")).toBool())
            treeView->hide();
        treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        treeView->setSelectionMode(QAbstractItemView::SingleSelection);
        treeView->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Unique connections keep one click from being handled twice if the set-up is ever run
        // again for the same tree.
        connect(treeView, &QTreeView::clicked, this, &PlanChart::slotPressTree, Qt::UniqueConnection);
        connect(treeView, &QTreeView::doubleClicked, this, &PlanChart::slotDoublePressTree, Qt::UniqueConnection);
    }
}

void PlanChart::initConstraintModel()
{
    // Relations are set up only when the settings name a relation table. Otherwise the pointer
    // stays null, and loadConstraitsSource returns at once.
    constraintModel = nullptr;
    if (settingsMap.isEmpty() || setting("relation").isEmpty())
        return;
    constraintModel = new KDGantt::ConstraintModel(this);
    view->setConstraintModel(constraintModel);
    connect(constraintModel, &KDGantt::ConstraintModel::constraintAdded, this, &PlanChart::slotConstraintItemAdded);
    connect(constraintModel, &KDGantt::ConstraintModel::constraintRemoved, this,
            &PlanChart::slotConstraintItemRemoved);
    // Changes to an existing relation are taken from the model the scene works with, while
    // additions and removals come from the chart's own model above.
    if (KDGantt::ConstraintModel *sceneModel = view->graphicsView()->ganttScene()->constraintModel())
        connect(sceneModel, &KDGantt::ConstraintModel::constraintUpdate, this, &PlanChart::slotConstraintItemUpdate);
}

// ---- the item model ----------------------------------------------------------------------------

QModelIndex PlanChart::addEntry(QModelIndex &parentIndex, int nType, DataModel strcData)
{
    // An invalid parent index means the top level. A valid index without an item yields no row,
    // and the caller gets an invalid index back.
    QStandardItem *parentItem = parentIndex.isValid() ? model->itemFromIndex(parentIndex) : model->invisibleRootItem();
    if (!parentItem)
        return QModelIndex();
    return insertRow(parentItem, makeRow(nType, strcData));
}

int PlanChart::rowWidth() const
{
    // The model may be narrower than the settings ask for, so the larger width counts and each
    // configured column gets an item: three configured columns need at least 14.
    return qMax(model->columnCount(), settingList("colums").size() + 11);
}

QModelIndex PlanChart::insertRow(QStandardItem *parentItem, const QList<QStandardItem *> &items)
{
    const int r = parentItem->rowCount();
    if (r == 0 && parentItem != model->invisibleRootItem() && parentItem->columnCount() < items.size())
        parentItem->setColumnCount(items.size());
    parentItem->appendRow(items);
    // appendRow reports nothing, so the row count tells whether the row went in; if it did not,
    // the caller gets an invalid index.
    if (parentItem->rowCount() != r + 1)
        return QModelIndex();
    return items[0]->index();
}

// The row is filled before it goes into the model, so that the views take it
// in once instead of once per value.
QList<QStandardItem *> PlanChart::makeRow(int nType, const DataModel &strcData)
{
    const int width = rowWidth();
    QList<QStandardItem *> items;
    for (int c = 0; c < width; ++c)
        items.append(new QStandardItem());

    // Column 1 carries the type and, for every kind of row, the id; rowId and getIndexItemChild
    // read it there. Column 0 repeats the id except in the plan/fact heading. The heading's column
    // 0 therefore reads as id 0, which gives its children a planeId of 0 and keeps
    // onItemModelChanged from reporting a group to refill.
    items[1]->setData(nType, Qt::EditRole);
    items[1]->setData(QVariant::fromValue<qint64>(strcData.id), Qt::UserRole);
    items[0]->setData(equalForms, KDGantt::PlanFactEqualFormsRole);
    if (nType != KDGantt::TypeSummaryPF) {
        items[0]->setData(QVariant::fromValue<qint64>(strcData.id), Qt::UserRole);
        // Columns 2 and 3 hold the dates the engine draws and moves; columns 10 and 11 keep the
        // stored ones. After a bar is dragged from 8:00 to 9:00, column 2 says 9:00 and column 10
        // still says 8:00, and this difference is what onItemModelChanged writes.
        items[2]->setData(strcData.planStart, KDGantt::StartTimeRole);
        // An event is drawn as a milestone at its one date: the engine wants
        // an end to place it (the stored end in column 11 stays empty).
        items[3]->setData(nType == KDGantt::TypeEvent && !strcData.planEnd.isValid() ? strcData.planStart
                                                                                      : strcData.planEnd,
                          KDGantt::EndTimeRole);
        items[7]->setData(strcData.periodStart, Qt::EditRole);
        items[8]->setData(strcData.periodEnd, Qt::EditRole);
        items[9]->setData(strcData.violation, Qt::EditRole);
        items[10]->setData(strcData.planStart, Qt::EditRole);
        items[11]->setData(strcData.planEnd, Qt::EditRole);
        items[0]->setData(strcData.factStart, KDGantt::StartTimeRoleFact);
        items[0]->setData(strcData.factEnd, KDGantt::EndTimeRoleFact);
        // Starting value. A summary replaces it below, a task does so too unless it is on the main
        // diagram with state -1, and an event keeps it.
        items[0]->setData(int(StatusNotStarted), KDGantt::AlarmStateRole);
        if (!strcData.planColor.isEmpty())
            items[0]->setData(strcData.planColor, KDGantt::PlanColorRole);
        if (!strcData.factColor.isEmpty())
            items[0]->setData(strcData.factColor, KDGantt::FactColorRole);
        items[0]->setData(strcData.params, ParamsRole);
    }

    // On the main diagram the state comes ready with the record; elsewhere it is worked out from
    // the dates. The current time is taken once, so that a group and its children are judged
    // against the same moment.
    const bool mainDiagramm = getObjectProperty(QStringLiteral("mainDiagramm")).toBool();
    const QDateTime now = QDateTime::currentDateTime();
    if (nType == KDGantt::TypeSummary) {
        int status = strcData.state;
        if (!mainDiagramm) {
            // The children found once per load, or a walk over the list for
            // a row a script adds.
            if (childrenIndexed) {
                QList<QVariantMap> children;
                for (int i : childrenOf.value(strcData.id)) {
                    const QVariantMap child = sourceList.at(i).toMap();
                    // A group that names itself as its parent stands in its own list of children
                    // and must not count towards its own status.
                    if (recordId(child) != strcData.id)
                        children.append(child);
                }
                status = groupStatusOfChildren(strcData.lag, children, now);
            } else {
                status = groupStatus(strcData.id, strcData.lag, sourceList, now);
            }
        }
        items[0]->setData(status, KDGantt::AlarmStateRole);
    } else if (nType == KDGantt::TypeTask) {
        if (mainDiagramm) {
            if (strcData.state != -1)
                items[0]->setData(strcData.state, KDGantt::AlarmStateRole);
        } else {
            items[0]->setData(taskStatus(strcData, now), KDGantt::AlarmStateRole);
            // Being late comes first: such a task gets the late text colour and keeps its own fact
            // colour. A task that is on time and has both colours shows its fact in the plan's
            // colour.
            if (isLate(strcData))
                items[0]->setData(QColor(QLatin1String(LateColour)), Qt::ForegroundRole);
            else if (!strcData.planColor.isEmpty() && !strcData.factColor.isEmpty())
                items[0]->setData(strcData.planColor, KDGantt::FactColorRole);
        }
    }

    if (!strcData.columns.isEmpty()) {
        items[0]->setData(strcData.columns.first(), Qt::EditRole);
        if (settingsMap.value(QStringLiteral("hideItemsCaptions")).toBool())
            items[0]->setData(int(KDGantt::StyleOptionGanttItem::LabelHidden), KDGantt::LabelPositionRole);
        // A record may bring fewer or more values than the row has items, so both ends are tested.
        // Value 1 lands in column 12, right after the chart's own columns.
        for (int i = 1; i < strcData.columns.size() && i + 11 < items.size(); ++i)
            items[i + 11]->setData(strcData.columns.at(i), Qt::EditRole);
    }
    // KDGantt lets the user move a bar only if its item is editable, so clearing the flag on the
    // whole row also fixes the bar in place.
    if (settingsMap.value(QStringLiteral("readOnly")).toBool()) {
        for (QStandardItem *item : qAsConst(items))
            item->setEditable(false);
    }
    return items;
}

int PlanChart::getRowById(int Id)
{
    // Looks at the top level only and by the id in column 0; getIndexItem searches the whole tree.
    // A negative or unknown id gives -1.
    if (Id < 0)
        return -1;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 0).data(Qt::UserRole).toLongLong() == Id)
            return r;
    }
    return -1;
}

QModelIndex PlanChart::getIndexItem(DBSerial id)
{
    return getIndexItemChild(QModelIndex(), id);
}

QModelIndex PlanChart::getIndexItemChild(QModelIndex idxParent, DBSerial Id)
{
    // Depth first in row order: a row is tested before its children, and the first match ends the
    // search. The id is read from column 1, but the index returned is the one of column 0, where
    // the caption and the plan/fact roles are. An unknown id gives an invalid index.
    for (int r = 0; r < model->rowCount(idxParent); ++r) {
        const QModelIndex idx = model->index(r, 0, idxParent);
        if (model->index(r, 1, idxParent).data(Qt::UserRole).toULongLong() == quint64(Id))
            return idx;
        const QModelIndex found = getIndexItemChild(idx, Id);
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

QModelIndex PlanChart::getParentItem(QModelIndex index)
{
    // Returns column 0 of the parent row, where the id can be read. An invalid result means a
    // top-level row, which is how slotPressItem tells the two cases apart.
    const QModelIndex parent = index.parent();
    if (!parent.isValid())
        return QModelIndex();
    return model->index(parent.row(), 0, parent.parent());
}

void PlanChart::setReadOnly(QModelIndex index, bool readOnly)
{
    // Applies to the given row alone; the rows below it keep their own flags.
    for (int c = 0; c < model->columnCount(); ++c) {
        QStandardItem *item = model->itemFromIndex(model->index(index.row(), c, index.parent()));
        if (item)
            item->setEditable(!readOnly);
    }
}

QDateTime PlanChart::getDateTimeFromModel(QModelIndex idxParent)
{
    QDateTime result = QDateTime::currentDateTime();
    for (int r = 0; r < model->rowCount(idxParent); ++r) {
        const QDateTime start = model->index(r, 2, idxParent).data(KDGantt::StartTimeRole).toDateTime();
        if (start.isValid())
            result = start;
        const QModelIndex row = model->index(r, 0, idxParent);
        if (model->hasChildren(row)) {
            const QDateTime child = getDateTimeFromModel(row);
            if (child < result)
                result = child;
        }
    }
    return result;
}

QDateTime PlanChart::getEndDateTimeFromModel(QModelIndex idxParent)
{
    QDateTime result = QDateTime::currentDateTime();
    for (int r = 0; r < model->rowCount(idxParent); ++r) {
        const QDateTime end = model->index(r, 3, idxParent).data(KDGantt::EndTimeRole).toDateTime();
        const QDateTime factEnd = model->index(r, 0, idxParent).data(KDGantt::EndTimeRoleFact).toDateTime();
        if (end.isValid() && factEnd.isValid())
            result = qMax(end, factEnd);
        else if (end.isValid())
            result = end;
        else if (factEnd.isValid())
            result = factEnd;
        const QModelIndex row = model->index(r, 0, idxParent);
        if (model->hasChildren(row)) {
            const QDateTime child = getEndDateTimeFromModel(row);
            if (result < child)
                result = child;
        }
    }
    return result;
}

int PlanChart::getCurrentItemFromModel()
{
    if (!treeView)
        return 0;
    const QVariant id = treeView->currentIndex().data(Qt::UserRole);
    return id.isValid() ? id.toInt() : 0;
}

qint64 PlanChart::rowId(const QModelIndex &index) const
{
    // The id is read from column 1 of the row, so an index in any column will do, such as the ends
    // of a constraint.
    return model->index(index.row(), 1, index.parent()).data(Qt::UserRole).toLongLong();
}

// ---- the record-list feed ----------------------------------------------------------------------

void PlanChart::loadPlan(QVariantList records, QVariantList linksSourceList)
{
    // The rows must come first: a link is tied to rows found by their ids, and links whose rows
    // are not in the model are skipped.
    loadItemsFromSource(records);
    loadConstraitsSource(linksSourceList);
}

void PlanChart::loadItemsFromSource(QVariantList records)
{
    // The earlier state is put back at the end rather than cleared, so that a load run inside
    // another one does not end the outer one's protection.
    const bool wasLoading = loading;
    loading = true;
    // The list is kept after the load, because makeRow looks in it for the children of a group
    // that a script adds later.
    sourceList = records;
    looped.clear();
    model->removeRows(0, model->rowCount());
    view->graphicsView()->clearItems();
    const QVariantList columns = settingList("colums");
    equalForms = settingsMap.value(QStringLiteral("planFactEqualForms")).toBool();
    if (columns.isEmpty()) {
        loading = wasLoading;
        return;
    }
    buildPath.clear();
    // Id 0 stands for the top level. With it on the path from the start, a group whose own id is 0
    // is left out instead of being built again under itself.
    buildPath.insert(0);
    // The records of each parent, in list order, found once for the build
    // and the group rule.
    childrenOf.clear();
    // One pass sorts the positions by parent, so that the build need not walk the whole list for
    // each group. Records with the parents 0, 0 and 5 give 0 -> [0, 1] and 5 -> [2]. The positions
    // hold only for this sourceList, which is why the index is dropped right after the build.
    for (int i = 0; i < sourceList.size(); ++i)
        childrenOf[recordParent(sourceList.at(i).toMap())].append(i);
    childrenIndexed = true;
    for (int i : childrenOf.value(0))
        addRecord(sourceList.at(i).toMap(), sourceList, model->invisibleRootItem());
    childrenIndexed = false;
    childrenOf.clear();
    buildPath.clear();
    grid->setStartDateTime(getDateTimeFromModel());
    expandTree();
    if (treeView) {
        for (int c = 0; c < model->columnCount(); ++c)
            treeView->resizeColumnToContents(c);
    }
    emit grid->gridChanged();
    loading = wasLoading;
    if (!looped.isEmpty())
        ZV_LOG(Log::ErrorMessages) << "PlanChart::Records in a parent loop left out:" << looped;
}

void PlanChart::addChildItem(int itemId, QVariantList sourceMap, QModelIndex index)
{
    if (settingList("colums").isEmpty())
        return;
    QStandardItem *parentItem = index.isValid() ? model->itemFromIndex(index) : model->invisibleRootItem();
    if (!parentItem)
        return;
    // Outside a build the path is empty, and this call opens and clears it itself. Called during a
    // build it leaves the path alone, since clearing it would switch off the loop check for the
    // groups still being built.
    const bool outer = buildPath.isEmpty();
    if (outer)
        buildPath.insert(0);
    addChildren(itemId, sourceMap, parentItem);
    if (outer)
        buildPath.clear();
}

void PlanChart::addChildren(qint64 itemId, const QVariantList &records, QStandardItem *parentItem)
{
    // The index holds positions in sourceList, so it serves only when that very list is passed.
    // The test is by address: a copy with equal contents goes through the full walk below.
    if (childrenIndexed && &records == &sourceList) {
        for (int i : childrenOf.value(itemId))
            addRecord(records.at(i).toMap(), records, parentItem);
        return;
    }
    for (const QVariant &r : records) {
        const QVariantMap record = r.toMap();
        if (recordParent(record) == itemId)
            addRecord(record, records, parentItem);
    }
}

void PlanChart::addRecord(const QVariantMap &record, const QVariantList &records, QStandardItem *parentItem)
{
    // A group becomes a summary row whatever its dates are. Any other record needs a valid plan
    // start: with an end it is a task, without one an event. A record with no start gets no row,
    // and links to it are skipped later.
    DataModel item = fromRecord(record, settingList("colums"));
    if (recordIsGroup(record)) {
        // A group met again on its own path (its own parent, or a chain of
        // parents that comes back to it) is left out: the build would not end.
        if (buildPath.contains(item.id)) {
            looped.append(item.id);
            return;
        }
        // The group's rows are built under it before it goes into the model:
        // the views take a group in once, with its whole subtree.
        const QList<QStandardItem *> row = makeRow(KDGantt::TypeSummary, item);
        row[0]->setColumnCount(row.size());
        // The id is on the path only while its own subtree is built, so that separate branches do
        // not block each other. Suppose groups 5 and 7 name each other as parent and addChildItem
        // is called for 5: 7 is built, 5 is built under it, and then 7 is met again and goes into
        // looped, which ends the descent.
        buildPath.insert(item.id);
        addChildren(item.id, records, row[0]);
        buildPath.remove(item.id);
        insertRow(parentItem, row);
    } else if (item.planStart.isValid()) {
        insertRow(parentItem, makeRow(item.planEnd.isValid() ? KDGantt::TypeTask : KDGantt::TypeEvent, item));
    }
}

void PlanChart::loadConstraitsSource(QVariantList linksSourceList)
{
    if (!constraintModel)
        return;
    const bool wasLoading = loading;
    loading = true;
    constraintModel->clear();
    for (const QVariant &r : qAsConst(linksSourceList)) {
        const QVariantMap link = r.toMap();
        // A link is dropped when either of its operations has no row, for example a record that
        // was left out for want of a plan start.
        const QModelIndex start = getIndexItem(recordValue(link, "Операция1").toULongLong());
        const QModelIndex end = getIndexItem(recordValue(link, "Операция2").toULongLong());
        if (!start.isValid() || !end.isValid())
            continue;
        // The two numbers are cast straight to KDGantt's enums, so the records must use that
        // numbering.
        constraintModel->addConstraint(KDGantt::Constraint(
            start, end, KDGantt::Constraint::Type(recordValue(link, "ТипСязи").toInt()),
            KDGantt::Constraint::RelationType(recordValue(link, "НаправлениеСвязи").toInt())));
    }
    loading = wasLoading;
}

// ---- the data-source feed ----------------------------------------------------------------------

void PlanChart::initialized(QString dataPurpose, QVariantMap params)
{
    // On a repeated initialisation the field names gathered earlier are kept.
    if (params.value(QStringLiteral("reinitialize")).toBool())
        return;
    // showItems matches the settings against these names. If no data unit is found the list stays
    // empty, and the rows then come without dates or column texts.
    fieldAliases.clear();
    DataHelper::DataUnit *unit = dataHelper ? dataHelper->getDataUnit(dataPurpose) : nullptr;
    if (!unit)
        return;
    for (const FieldInfo &field : unit->getFields())
        fieldAliases.append(field.fieldMetaAlias);
}

void PlanChart::showItems(QVariantList items)
{
    loading = true;
    disconItemChangedSignal();
    // However the load ends, the chart is written back again afterwards: a
    // flag left raised (or the model left unlinked) would drop every bar
    // moved and every relation drawn from then on without a word.
    const auto loaded = qScopeGuard([this] {
        conItemChangedSignal();
        loading = false;
    });
    // The chart is emptied before the settings are checked, so incomplete settings leave an empty
    // chart and no rows of an earlier load.
    model->removeRows(0, model->rowCount());
    if (constraintModel)
        constraintModel->clear();
    view->graphicsView()->clearItems();
    dataItems.clear();
    if (settingsMap.isEmpty())
        return;
    const QVariantList dates = settingList("date");
    if (dates.size() < 2)
        return;
    const QString s = dates.at(0).toString(), e = dates.at(1).toString();
    if (s.isEmpty() || e.isEmpty())
        return;

    DataModel heading;
    // The heading's height follows the number of bar rows drawn per task: its caption ends in one
    // line break when only plan or fact is shown and in two when both are. The lower bound of 1
    // keeps the repeat count from going negative when the list is empty.
    const int rowsDrawn = qMax(1, view->graphicsView()->ganttScene()->getListPlanFakt().size());
    heading.columns.append(text("Группа\n") + QString(QStringLiteral("\n")).repeated(rowsDrawn - 1));
    QModelIndex root;
    // All records hang under this one heading, so each of them is on the second level, where
    // setCurrentItemForModel looks.
    QModelIndex headingRow = addEntry(root, KDGantt::TypeSummaryPF, heading);

    const QVariantList pred = settingList("datePred");
    const QString violationAlias = setting("isViolation");
    const QVariantList columns = settingList("colums");
    QHash<qint64, QPair<QDateTime, QDateTime>> planDates;
    for (const QVariant &entry : qAsConst(items)) {
        ObjectDataUnit::DataItem dataItem;
        dataItem.fromMap(entry.toMap(), false);
        dataItems.append(dataItem);
        DataModel item;
        for (const QString &alias : qAsConst(fieldAliases)) {
            if (alias == s)
                item.planStart = dataItem.getDataField(alias).getValue().toDateTime();
            if (alias == e)
                item.planEnd = dataItem.getDataField(alias).getValue().toDateTime();
            if (pred.size() == 2 && alias == pred.at(0).toString())
                item.periodStart = dataItem.getDataField(alias).getValue().toDateTime();
            if (pred.size() == 2 && alias == pred.at(1).toString())
                item.periodEnd = dataItem.getDataField(alias).getValue().toDateTime();
        }
        if (!violationAlias.isEmpty())
            item.violation = dataItem.getDataField(violationAlias).getValue().toBool();
        item.id = qint64(dataItem.getId());
        for (const QVariant &d : columns) {
            const QStringList descriptor = d.toStringList();
            if (descriptor.size() < 2)
                return;
            for (const QString &alias : qAsConst(fieldAliases)) {
                if (alias != descriptor.at(1))
                    continue;
                const QVariant value = dataItem.getDataField(alias).getValue();
                // A descriptor is a caption, a field and then any number of dictionary and field
                // pairs. With the first two alone the value is shown as it is. Each pair looks up
                // the record whose code is the current value, and its field is the key for the
                // next pair. With the pairs A, b and C, d, a value of 12 reads b of A's record 12;
                // if that is 40, the text shown is d of C's record 40.
                if (descriptor.size() == 2) {
                    item.columns.append(value.toString());
                    continue;
                }
                qint64 current = value.toLongLong();
                QString shown;
                for (int p = 2; p + 1 < descriptor.size(); p += 2) {
                    const QString dict = descriptor.at(p), dictField = descriptor.at(p + 1);
                    // Both names become part of the query text, so only plain names get through. A
                    // skipped pair leaves the current key unchanged for the next one.
                    if (!isPlainName(dict) || !isPlainName(dictField) || !objectDataHelper)
                        continue;
                    ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(dict, true);
                    if (!unit)
                        continue;
                    unit->refresh(QStringList{QStringLiteral("%1.Код = :code").arg(dict)},
                                  QueryBindValueList{QueryBindValue(QStringLiteral("code"), current)},
                                  QStringList{QStringLiteral("%1.%2").arg(dict, dictField)});
                    // If no record is found the text becomes empty and the key becomes 0, which
                    // the next pair then looks up.
                    const QVariant v = unit->getDataItemsCount() > 0 ? unit->getObjectFieldValue(dictField, 0)
                                                                     : QVariant();
                    current = v.toLongLong();
                    shown = v.toString();
                }
                item.columns.append(shown);
            }
        }
        // Kept by id, because the relations below need the dates of both their tasks and are read
        // after all rows are in place.
        planDates.insert(item.id, {item.planStart, item.planEnd});
        addEntry(headingRow, KDGantt::TypeTask, item);
    }
    grid->setStartDateTime(getDateTimeFromModel());
    conItemChangedSignal();

    QStringList names;
    ObjectDataUnit *unit = relationUnit(names);
    // Without the two id fields the items are shown without relations.
    if (unit && names.size() >= 2) {
        unit->refresh();
        for (int i = 0; i < unit->getDataItemsCount(); ++i) {
            const qint64 startId = unit->getObjectFieldValue(names.at(0), i).toLongLong();
            const qint64 endId = unit->getObjectFieldValue(names.at(1), i).toLongLong();
            // The names stand in the order start id, end id, type, direction. The last two count
            // only when exactly four are given; otherwise both numbers are 0.
            const int type = names.size() == 4 ? unit->getObjectFieldValue(names.at(2), i).toInt() : 0;
            const int direction = names.size() == 4 ? unit->getObjectFieldValue(names.at(3), i).toInt() : 0;
            const QModelIndex start = getIndexItem(startId), end = getIndexItem(endId);
            if (!start.isValid() || !end.isValid())
                continue;
            const auto a = planDates.value(startId), b = planDates.value(endId);
            qint64 gap = 0;
            // The gap is the number of seconds between the two dates the direction ties: 0 is end
            // to start, 1 end to end, 2 start to start, 3 start to end. With direction 0, a first
            // task that ends at 10:00 and a second that starts at 12:30 on the same day give 9000;
            // an overlap gives a negative number. If one of the dates is invalid, secsTo gives 0.
            switch (direction) {
            case 0: gap = a.second.secsTo(b.first); break;
            case 1: gap = a.second.secsTo(b.second); break;
            case 2: gap = a.first.secsTo(b.first); break;
            case 3: gap = a.first.secsTo(b.second); break;
            default: break;
            }
            KDGantt::Constraint::DataMap data;
            data.insert(0, gap);
            constraintModel->addConstraint(KDGantt::Constraint(start, end, KDGantt::Constraint::Type(type),
                                                               KDGantt::Constraint::RelationType(direction), data));
        }
    }
    expandTree();
}

void PlanChart::expandTree()
{
    // The tree opens every row at once and the chart lays its rows out
    // once: the engine's own expandAll lays the chart out again after each
    // opened group (groups x rows).
    if (!treeView) {
        view->expandAll();
        return;
    }
    {
        // The tree tells each opened row at its next layout (the engine
        // would answer each with a layout of the whole chart): it lays out
        // here, with its signals held.
        const QSignalBlocker blocker(treeView);
        treeView->QTreeView::expandAll();
        treeView->doItemsLayout();
    }
    // The chart heard nothing of the opened rows while the signals were held, so its items and the
    // size of its scene are brought up to date here.
    view->graphicsView()->updateScene();
    view->graphicsView()->updateSceneRect();
}

// ---- write-back --------------------------------------------------------------------------------

void PlanChart::conItemChangedSignal()
{
    // The flag keeps the link single: showItems calls this before it reads the relations and again
    // when its guard runs, and a second connect would run the handler twice for each change.
    if (!itemChangedLinked)
        connect(model, &QStandardItemModel::itemChanged, this, &PlanChart::onItemModelChanged);
    itemChangedLinked = true;
}

void PlanChart::disconItemChangedSignal()
{
    disconnect(model, &QStandardItemModel::itemChanged, this, &PlanChart::onItemModelChanged);
    itemChangedLinked = false;
}

void PlanChart::restoreRowDates(const QModelIndex &row)
{
    // Copies the stored dates (columns 10 and 11) back to the drawn ones (2 and 3). An event with
    // no stored end gets its start as the end, as in makeRow, because the engine needs an end to
    // place it. Each setData raises itemChanged, so the caller keeps writingBack raised meanwhile.
    const QModelIndex parent = row.parent();
    model->setData(model->index(row.row(), 2, parent), model->index(row.row(), 10, parent).data(),
                   KDGantt::StartTimeRole);
    const QVariant storedEnd = model->index(row.row(), 11, parent).data();
    const bool event = model->index(row.row(), 1, parent).data().toInt() == KDGantt::TypeEvent &&
                       !storedEnd.toDateTime().isValid();
    model->setData(model->index(row.row(), 3, parent),
                   event ? model->index(row.row(), 10, parent).data() : storedEnd, KDGantt::EndTimeRole);
}

void PlanChart::onItemModelChanged(QStandardItem *item)
{
    // loading holds while a feed fills the model. writingBack holds while this method itself
    // changes the row below; without it those setData calls would bring control back here.
    if (!item || loading || writingBack)
        return;
    const QVariantList dates = settingList("date");
    const QString dict = setting("dictAlias");
    if (dates.size() < 2 || dict.isEmpty())
        return;
    const QString startField = dates.at(0).toString(), endField = dates.at(1).toString();
    const QModelIndex index = item->index();
    const QModelIndex parent = index.parent();
    const int r = index.row();
    // Whichever column has changed, the id and both dates are read from their fixed columns in the
    // same row.
    const qint64 id = model->index(r, 1, parent).data(Qt::UserRole).toLongLong();
    const QDateTime start = model->index(r, 2, parent).data(KDGantt::StartTimeRole).toDateTime();
    // An event has one date: its milestone's end is not stored.
    const bool event = model->index(r, 1, parent).data().toInt() == KDGantt::TypeEvent &&
                       !model->index(r, 11, parent).data().toDateTime().isValid();
    const QDateTime end = event ? QDateTime() : model->index(r, 3, parent).data(KDGantt::EndTimeRole).toDateTime();
    if (!start.isValid() || (!end.isValid() && !event))
        return;
    // The dates the row was stored with (columns 10 and 11): an unchanged
    // row is not written again.
    if (model->index(r, 10, parent).data().toDateTime() == start &&
        (event || model->index(r, 11, parent).data().toDateTime() == end))
        return;
    writingBack = true;
    bool stored = false;
    // The names come from the form's settings: only plain names go into the
    // query; the dates and the id travel as bound values.
    if (!isPlainName(dict) || !isPlainName(startField) || !isPlainName(endField)) {
        ZV_LOG(Log::ErrorMessages) << "PlanChart::Names of the settings refused" << dict << startField << endField;
    } else if (queryExecutor) {
        QueryBindValueList binds{QueryBindValue(QStringLiteral("planStart"), start),
                                 QueryBindValue(QStringLiteral("id"), id)};
        // For a table A with the fields b and c this becomes "A.b = :planStart, A.c = :planEnd".
        // An event has the first half alone, and then no end is bound either.
        QString set = QStringLiteral("%1.%2 = :planStart").arg(dict, startField);
        if (!event) {
            set += QStringLiteral(", %1.%2 = :planEnd").arg(dict, endField);
            binds.append(QueryBindValue(QStringLiteral("planEnd"), end));
        }
        const QueryExecutor::QueryResult result = queryExecutor->execQuery(
            QStringLiteral("UPDATE Справочник.%1 SET %2 WHERE %1.Код = :id").arg(dict, set), false, binds,
            QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
        stored = result.result;
    }
    if (stored) {
        // The new dates become the stored ones, so a later change signal with the same dates ends
        // at the comparison above and causes no second UPDATE.
        model->setData(model->index(r, 10, parent), start, Qt::EditRole);
        if (!event)
            model->setData(model->index(r, 11, parent), end, Qt::EditRole);
    } else {
        // A refused write leaves the bar where the stored dates put it.
        restoreRowDates(index);
        ZV_LOG(Log::ErrorMessages) << "PlanChart::New dates of row" << id << "not stored, the bar moves back";
    }
    writingBack = false;
    if (!stored)
        return;
    // This comes last because a handler of the signal may delete the chart, so no member may be
    // used after report. At the top level and under the plan/fact heading the id reads as 0, and
    // no group is reported.
    const QModelIndex parentRow = getParentItem(index);
    const int parentId = parentRow.data(Qt::UserRole).toInt();
    if (parentId > 0)
        report(&PlanChart::fillUpperGroupTimes, parentId);
}

ObjectDataUnit *PlanChart::relationUnit(QStringList &names) const
{
    // Gives the unit of the relation table and, in names, its fields in the order of the settings.
    // The names go into query conditions, so one that is not plain refuses the whole unit. The
    // number of names is not checked here: callers make sure there are at least two before they
    // use the first two.
    names.clear();
    const QString relation = setting("relation");
    if (relation.isEmpty() || !isPlainName(relation) || !objectDataHelper)
        return nullptr;
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(relation, true);
    if (!unit)
        return nullptr;
    for (const QVariant &n : settingList("listRelation")) {
        if (!isPlainName(n.toString()))
            return nullptr;
        names.append(n.toString());
    }
    return unit;
}

QList<quint64> PlanChart::relationRecords(ObjectDataUnit *unit, const QStringList &names, qint64 startId,
                                           qint64 endId)
{
    const QString relation = setting("relation");
    // Narrows the unit to the relations between exactly these two records. The ids are copied into
    // a list of their own, so the caller can change or delete records without walking the unit's
    // rows at the same time.
    unit->refresh(QStringList{QStringLiteral("%1.%2 = :startId").arg(relation, names.at(0)),
                              QStringLiteral("%1.%2 = :endId").arg(relation, names.at(1))},
                  QueryBindValueList{QueryBindValue(QStringLiteral("startId"), startId),
                                     QueryBindValue(QStringLiteral("endId"), endId)});
    QList<quint64> ids;
    for (int i = 0; i < unit->getDataItemsCount(); ++i)
        ids.append(unit->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong());
    return ids;
}

QList<FieldInfo> PlanChart::relationFields(ObjectDataUnit *unit, const QStringList &names,
                                           const KDGantt::Constraint &cons, qint64 startId, qint64 endId)
{
    // Picks out the fields the settings name and gives them their new values; other fields of the
    // table are left out of the write. Type and direction are included only when exactly four
    // names are given, the same rule by which showItems reads them.
    QList<FieldInfo> fields;
    for (FieldInfo field : unit->getObjectFields(true)) {
        const QString &alias = field.fieldMetaAlias;
        if (alias == names.at(0))
            field.currentValue = startId;
        else if (alias == names.at(1))
            field.currentValue = endId;
        else if (names.size() == 4 && alias == names.at(2))
            field.currentValue = int(cons.type());
        else if (names.size() == 4 && alias == names.at(3))
            field.currentValue = int(cons.relationType());
        else
            continue;
        fields.append(field);
    }
    return fields;
}

void PlanChart::slotConstraintItemAdded(KDGantt::Constraint cons)
{
    // The loads add constraints through the same model; without this test each relation read from
    // the table would be inserted into it again.
    if (loading)
        return;
    const qint64 startId = rowId(cons.startIndex()), endId = rowId(cons.endIndex());
    QStringList names;
    ObjectDataUnit *unit = relationUnit(names);
    if (!unit || names.size() < 2)
        return;
    unit->refresh();
    // Through the table's business logic, so that its scripts and
    // subscriptions see (and may refuse) the new relation.
    quint64 newId = 0;
    BaseBusinessLogic::insertObject(unit, newId, relationFields(unit, names, cons, startId, endId));
}

void PlanChart::slotConstraintItemRemoved(KDGantt::Constraint cons)
{
    // Clearing the constraint model during a reload also announces removals. Without this test a
    // reload would delete from the table the relations it is about to show.
    if (loading)
        return;
    const qint64 startId = rowId(cons.startIndex()), endId = rowId(cons.endIndex());
    QStringList names;
    ObjectDataUnit *unit = relationUnit(names);
    if (!unit || names.size() < 2)
        return;
    for (quint64 id : relationRecords(unit, names, startId, endId))
        BaseBusinessLogic::deleteObject(unit, id);
}

void PlanChart::slotConstraintItemUpdate(KDGantt::Constraint cons)
{
    const qint64 startId = rowId(cons.startIndex()), endId = rowId(cons.endIndex());
    QStringList names;
    ObjectDataUnit *unit = relationUnit(names);
    if (!unit || names.size() < 2)
        return;
    // A pair with no stored record is left alone. If several records join the same two tasks, the
    // first is updated, while a removal deletes them all.
    const QList<quint64> ids = relationRecords(unit, names, startId, endId);
    if (ids.isEmpty())
        return;
    BaseBusinessLogic::updateObject(unit, ids.first(), relationFields(unit, names, cons, startId, endId));
}

// ---- selection, scale, zoom and scrolling ------------------------------------------------------

void PlanChart::slotPressItem(KDGantt::GraphicsItem *item)
{
    if (!item)
        return;
    const QModelIndex index = item->index();
    const QModelIndex parent = getParentItem(index);
    // selected_data carries the clicked record as tgId and its top-level row as planeId. A
    // top-level row has nothing above it, so its planeId is 0.
    if (!parent.isValid()) {
        const quint64 id = model->index(index.row(), 1).data(Qt::UserRole).toULongLong();
        const QModelIndex row = getIndexItem(id);
        if (treeView)
            treeView->setCurrentIndex(row);
        setObjectProperty(QStringLiteral("selected_data"),
                          QVariantMap{{QStringLiteral("tgId"), row.data(Qt::UserRole).toLongLong()},
                                      {QStringLiteral("planeId"), 0}});
        return;
    }
    setCurrentItemForModel(model->index(index.row(), 1, index.parent()).data(Qt::UserRole));
}

void PlanChart::setCurrentItemForModel(QVariant indexId)
{
    // Walks the rows directly under each top-level row and stops at the first match. Without a
    // match the selection and selected_data stay as they were.
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex top = model->index(r, 0);
        for (int c = 0; c < model->rowCount(top); ++c) {
            const QModelIndex child = model->index(c, 0, top);
            // Records are compared and told by their whole ids: cut to an
            // int, an id past 2^32 named another task.
            if (child.data(Qt::UserRole).toLongLong() != indexId.toLongLong())
                continue;
            if (treeView)
                treeView->setCurrentIndex(child);
            setObjectProperty(QStringLiteral("selected_data"),
                              QVariantMap{{QStringLiteral("tgId"), child.data(Qt::UserRole).toLongLong()},
                                          {QStringLiteral("planeId"), top.data(Qt::UserRole).toLongLong()}});
            return;
        }
    }
}

void PlanChart::slotPressTree(QModelIndex index1)
{
    const QDateTime start = model->index(index1.row(), 2, index1.parent()).data(KDGantt::StartTimeRole).toDateTime();
    // The property is set before the signal goes out, so that a handler can already read the start
    // of the clicked row. It must not move below report, which may return after the chart is gone.
    setObjectProperty(QStringLiteral("dtBegin"), start);
    report(&PlanChart::treeItemClicked);
}

void PlanChart::slotDoublePressTree(QModelIndex index2)
{
    // The parameters are stored in column 0 alone. A double click in another column sets an empty
    // map, so that the handler does not see those of a row clicked before.
    setObjectProperty(QStringLiteral("additionalParametres"),
                      index2.column() == 0 ? index2.data(ParamsRole).toMap() : QVariantMap());
    report(&PlanChart::treeItemDoubleClicked);
}

int PlanChart::setScaleType(QString editorFrameName)
{
    // The label comes from the current value of an editor on the same form. A missing form or
    // editor gives -1, the same answer setScaleLabel gives for an unknown label.
    ObjectBase *component = getComponentObject();
    auto *form = qobject_cast<ObjectWidget *>(component);
    ObjectWidget *editor = objectGuiHelper && form
                               ? objectGuiHelper->getObjectWidgetByName(form, QStringLiteral("baseFieldEditFrame"),
                                                                         editorFrameName)
                               : nullptr;
    if (!editor)
        return -1;
    return setScaleLabel(editor->getValue(QStringLiteral("fieldEditCurrentValue"), QString()).toString());
}

int PlanChart::setScaleLabel(QString label)
{
    // The pair is the KDGantt scale number and a day width. A negative number means the label is
    // unknown and the grid is left untouched; a width of 0 changes the scale but keeps the present
    // width.
    const QPair<int, int> scale = scaleForLabel(label);
    if (scale.first < 0)
        return -1;
    if (scale.second > 0)
        grid->setDayWidth(scale.second);
    grid->setScale(KDGantt::DateTimeGrid::Scale(scale.first));
    return scale.first;
}

void PlanChart::zoomIn()
{
    grid->setDayWidth(zoomedIn(int(grid->dayWidth())));
}

void PlanChart::zoomOut()
{
    // A result of 0 or less means there is no further step outwards at this scale, and the width
    // stays.
    const int next = zoomedOut(int(grid->dayWidth()), int(grid->scale()));
    if (next > 0)
        grid->setDayWidth(next);
}

void PlanChart::zoomFit()
{
}

void PlanChart::AddFakt(int bAdd)
{
    KDGantt::GraphicsScene *scene = view->graphicsView()->ganttScene();
    QList<KDGantt::ItemType> list = scene->getListPlanFakt();
    // 0 takes the fact bars out, a positive value puts them in and a negative one changes nothing.
    // The size test keeps the last remaining kind of bar from being removed, so the chart is not
    // left with nothing to draw.
    if (bAdd == 0 && list.contains(KDGantt::TypeTaskF) && list.size() >= 2)
        list.removeOne(KDGantt::TypeTaskF);
    else if (bAdd > 0 && !list.contains(KDGantt::TypeTaskF))
        list.append(KDGantt::TypeTaskF);
    scene->setListPlanFakt(list);
    emit refreshTable();
    scene->updateItems();
}

void PlanChart::AddPlane(int bAdd)
{
    KDGantt::GraphicsScene *scene = view->graphicsView()->ganttScene();
    QList<KDGantt::ItemType> list = scene->getListPlanFakt();
    // Mirrors AddFakt, except that the plan is put at the front: a list holding only the fact
    // becomes plan, fact, whichever was switched on first.
    if (bAdd == 0 && list.contains(KDGantt::TypeTask) && list.size() >= 2)
        list.removeOne(KDGantt::TypeTask);
    else if (bAdd > 0 && !list.contains(KDGantt::TypeTask))
        list.prepend(KDGantt::TypeTask);
    scene->setListPlanFakt(list);
    emit refreshTable();
    scene->updateItems();
}

void PlanChart::onItemEndChanged()
{
    report(&PlanChart::refresh);
}

void PlanChart::onSetCurrentObjectId(DBSerial, int)
{
}

void PlanChart::resized()
{
}

void PlanChart::scrollVertical(int)
{
}

void PlanChart::horisontalBarValueChanged(int)
{
}

int PlanChart::getHorScrollPos()
{
    return view->graphicsView()->horizontalScrollBar()->value();
}

void PlanChart::setHorScrollPos(int pos)
{
    view->graphicsView()->horizontalScrollBar()->setValue(pos);
}

int PlanChart::getVerScrollPos()
{
    return view->graphicsView()->verticalScrollBar()->value();
}

void PlanChart::setVerScrollPos(int pos)
{
    view->graphicsView()->verticalScrollBar()->setValue(pos);
}

void PlanChart::scrollToTime(QDateTime time)
{
    if (!time.isValid())
        return;
    KDGantt::GraphicsView *chart = view->graphicsView();
    // centerOn below aims at y = 0 and would scroll the rows to the top, so the vertical position
    // is noted here and restored afterwards.
    const int vertical = chart->verticalScrollBar()->value();
    const qreal x = grid->mapFromDateTime(time);
    // centerOn puts a point in the middle of the view; half a width less 10 to the right of the
    // time leaves the time 10 pixels from the left edge. For x = 5000 in a view 800 wide the
    // centre is 5390 and the left edge 4990.
    chart->centerOn(QPointF(x + chart->width() / 2 - 10, 0));
    chart->verticalScrollBar()->setValue(vertical);
}

// ---- print preview -----------------------------------------------------------------------------

void PlanChart::priveiwDiagramm()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPaperSource(QPrinter::OnlyOne);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    // drawChart measures its margins from the edge of the sheet, so the printer must not add its
    // own.
    printer.setFullPage(true);
    QPrintPreviewDialog dialog(&printer, nullptr,
                               Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                   Qt::WindowCloseButtonHint);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, &PlanChart::printPreview);
    dialog.setGeometry(100, 100, 1000, 700);
    dialog.setWindowTitle(text("Предварительный просмотр печати диаграммы"));
    // exec runs until the dialog is closed, and during that time the dialog asks printPreview for
    // its pages. The printer is declared before the dialog so that it outlives it.
    dialog.exec();
}

namespace {

// Where the pages of a chart of the given width end: each page takes at
// most its width of the scene. A page end that would cut a bar's caption
// moves to the caption's start, so that the caption prints whole on the
// next page, unless that leaves less than half a page; bars themselves go
// on from page to page.
struct BarExtent
{
    qreal left = 0;     // the bar with its caption
    qreal right = 0;
    qreal barLeft = 0;  // the bar alone
    qreal barRight = 0;
};

// Returns the scene x at which each page ends; a page starts where the one before ended. From 0 to
// 2500 with a first page of 600 and others of 1000, and nothing to avoid, the ends are 600, 1600
// and 2500. The half unit in the loop keeps a rounding remainder from becoming a page of its own.
// If there is no room on the first page the list is empty.
QList<qreal> pageEnds(qreal start, qreal end, qreal firstWidth, qreal width, const QList<BarExtent> &bars,
                      const KDGantt::DateTimeGrid *grid)
{
    QList<qreal> ends;
    qreal from = start;
    qreal room = firstWidth;
    while (from < end - 0.5 && room > 0) {
        qreal to = qMin(from + room, end);
        bool moved = true;
        // Moving the end may make it cut another caption, so the test is repeated until nothing
        // moves; it ends because the end only goes left and not past half a page. Take a page from
        // 0 to 1000: a caption from 900 to 1100 right of its bar moves the end to 900. Another
        // from 400 to 950 is now cut, but 400 is less than half a page, so the end stays at 900.
        while (moved && to < end) {
            moved = false;
            for (const BarExtent &bar : bars) {
                // A caption right of its bar, or left of it, crossing the end.
                qreal captionStart = -1;
                if (bar.barRight < to && bar.right > to)
                    captionStart = bar.barRight;
                else if (bar.left < to && bar.barLeft > to)
                    captionStart = bar.left;
                if (captionStart > from && captionStart < to && captionStart - from >= room / 2) {
                    to = captionStart;
                    moved = true;
                }
            }
            // The page ends where a cell of the scale's lower row begins,
            // so that no label of the header is cut in two.
            if (grid) {
                const qreal cell = grid->lowerHeaderCellStart(to);
                // The half unit keeps an end that already lies on a cell border from being moved
                // again because of rounding, which would keep the loop going.
                if (cell < to - 0.5 && cell > from + 0.5 && cell - from >= room / 2) {
                    to = cell;
                    moved = true;
                }
            }
        }
        ends << to;
        from = to;
        room = width;
    }
    return ends;
}

} // namespace

// The chart on landscape pages inside a frame with the page number below:
// the first page holds the task list (its rows level with the bars) and
// the first slice of the time line, the next pages the rest of it. Every
// page shows the scale's header; one scale keeps the rows' heights the same
// on every page and the whole chart's height on the page.
bool PlanChart::drawChart(QPrinter *printer)
{
    if (!printer || !view)
        return false;
    KDGantt::GraphicsView *chart = view->graphicsView();
    QGraphicsScene *scene = chart ? chart->scene() : nullptr;
    if (!scene)
        return false;
    // Printer dots per millimetre; all page measures below are multiples of it. On the landscape
    // A4 sheet the frame lies 10 mm inside the edge, and the body within it is 273 mm wide and 180
    // mm high.
    const qreal mm = printer->resolution() / 25.4;
    const QRectF page = printer->pageLayout().fullRectPixels(printer->resolution());
    const QRectF frame = page.adjusted(10 * mm, 10 * mm, -10 * mm, -10 * mm);
    const qreal footer = 7 * mm;
    const QRectF body = frame.adjusted(2 * mm, 2 * mm, -2 * mm, -footer - 1 * mm);

    const QRectF sceneRect = scene->sceneRect();
    const qreal headerHeight = view->rowController() ? view->rowController()->headerHeight() : 0;
    const qreal chartHeight = qMax<qreal>(1, sceneRect.height() + headerHeight);
    // The screen's size on paper, smaller when the chart is higher than the page.
    const qreal screenDpi = chart->logicalDpiX() > 0 ? chart->logicalDpiX() : 96;
    // On a 1200 dpi printer and a 96 dpi screen the screen's size would need a factor of 12.5. A
    // chart 1000 units high in the 180 mm body (about 8504 dots) allows only 8.5, so 8.5 is used.
    // The smaller value makes the whole height fit on one page, which is why pages are split in
    // width alone.
    const qreal scale = qMin(printer->resolution() / screenDpi, body.height() / chartHeight);

    QHeaderView *treeHeader = treeView ? treeView->header() : nullptr;
    // The list takes its width on screen, but at least 40 mm and at most 40% of the body, so that
    // the first page keeps room for the time line. A hidden tree takes none.
    const qreal treeWidth =
        treeView && !treeView->isHidden()
            ? qBound(40 * mm, (treeHeader ? treeHeader->length() : treeView->width()) * scale, body.width() * 0.4)
            : 0.;

    QList<BarExtent> bars;
    for (QGraphicsItem *item : scene->items()) {
        // The scene holds other items besides bars, and the cast picks out the bars. The bounding
        // rectangle includes the caption and the item's own rectangle does not; pageEnds finds the
        // caption from the difference between the two.
        if (auto *bar = dynamic_cast<KDGantt::GraphicsItem *>(item)) {
            if (!bar->isVisible())
                continue;
            const QRectF whole = bar->sceneBoundingRect();
            const QRectF alone = bar->mapRectToScene(bar->rect());
            bars << BarExtent{whole.left(), whole.right(), alone.left(), alone.right()};
        }
    }
    // The pages hold the time the bars take (from the scale's cell of the
    // first bar to the end of the cell of the last one), not the margins of
    // empty time the scene keeps on both sides.
    qreal start = sceneRect.left();
    qreal end = sceneRect.right();
    if (!bars.isEmpty()) {
        qreal first = bars.first().left, last = bars.first().right;
        for (const BarExtent &bar : bars) {
            first = qMin(first, bar.left);
            last = qMax(last, bar.right);
        }
        start = qMax(start, grid ? grid->lowerHeaderCellStart(first) : first);
        end = qMin(end, grid ? grid->lowerHeaderCellEnd(last) : last);
        // If the cut to the bars leaves no width at all, the whole scene is printed.
        if (end <= start) {
            start = sceneRect.left();
            end = sceneRect.right();
        }
    }
    // pageEnds works in scene units, so widths on paper are divided by the scale. The first page
    // is narrower by the list.
    const qreal firstWidth = (body.width() - treeWidth) / scale;
    const QList<qreal> ends = pageEnds(start, end, firstWidth, body.width() / scale, bars, grid);

    QPainter painter(printer);
    const auto decorate = [&](int n) {
        painter.save();
        painter.setPen(QPen(Qt::black, qMax<qreal>(1, 0.2 * mm)));
        painter.drawRect(frame);
        const qreal lineY = frame.bottom() - footer;
        painter.drawLine(QPointF(frame.left(), lineY), QPointF(frame.right(), lineY));
        painter.setFont(QFont(QStringLiteral("Times"), 12));
        painter.drawText(QRectF(frame.left(), lineY, frame.width(), footer), Qt::AlignCenter, text("Стр. %1").arg(n));
        painter.restore();
    };
    // The task list: its caption over the header, each shown row's text
    // (indented by its level) at the row's height in the scene.
    const auto drawTree = [&]() {
        if (!treeView || treeWidth <= 0)
            return;
        painter.save();
        // From here on the painter works in scene units with the origin at the body's corner, so
        // row heights measured on the screen can be used as they are and match the bars. The clip
        // keeps long texts out of the time line.
        painter.setClipRect(QRectF(body.left(), body.top(), treeWidth, body.height()));
        painter.translate(body.topLeft());
        painter.scale(scale, scale);
        const qreal width = treeWidth / scale;
        // The list's font at its size on the screen: the painter's scale
        // makes it the size of the chart's rows.
        QFont font = treeView->font();
        // A size in points would be worked out for the printer's resolution and then enlarged once
        // more by the painter's scale. The lower bound is there because setPixelSize does not take
        // 0 or less.
        font.setPixelSize(qMax(1, QFontInfo(treeView->font()).pixelSize()));
        // A pen of width 0 is cosmetic: it stays one dot wide whatever the painter's scale.
        painter.setPen(QPen(Qt::gray, 0));
        painter.drawRect(QRectF(0, 0, width, headerHeight));
        painter.setPen(Qt::black);
        font.setBold(true);
        painter.setFont(font);
        const QString caption = model ? model->headerData(0, Qt::Horizontal).toString() : QString();
        painter.drawText(QRectF(4, 0, width - 8, headerHeight), Qt::AlignVCenter | Qt::AlignLeft, caption);
        font.setBold(false);
        painter.setFont(font);
        const QFontMetricsF metrics(painter.font());
        QAbstractItemModel *rows = treeView->model();
        QModelIndex index = rows ? rows->index(0, 0) : QModelIndex();
        // visualRect is relative to the visible part of the tree, so it depends on how far the
        // tree is scrolled. Subtracting the first row's top removes that: scrolled by 60, the
        // first row is at -60, and a row at 40 is drawn 100 below the header.
        const qreal origin = index.isValid() ? treeView->visualRect(index).top() : 0;
        // indexBelow follows the rows as the tree shows them, so children of a closed group are
        // passed over.
        for (; index.isValid(); index = treeView->indexBelow(index)) {
            const QRect r = treeView->visualRect(index);
            int depth = 0;
            for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
                ++depth;
            const qreal y = headerHeight + r.top() - origin;
            // The left edge grows with the level: with an indentation of 20, a row two levels down
            // starts at 44.
            const qreal x = 4 + depth * treeView->indentation();
            painter.setPen(QPen(Qt::lightGray, 0));
            painter.drawLine(QPointF(0, y + r.height()), QPointF(width, y + r.height()));
            painter.setPen(Qt::black);
            const QString shown = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width - x - 4);
            painter.drawText(QRectF(x, y, width - x - 4, r.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        }
        painter.setPen(QPen(Qt::gray, 0));
        painter.drawLine(QPointF(width, 0), QPointF(width, chartHeight));
        painter.restore();
    };
    const auto drawSlice = [&](qreal from, qreal to, qreal left) {
        // Width and height are both multiplied by the same scale, so a last slice that is shorter
        // than the page is not stretched to fill it.
        const QRectF target(left, body.top(), (to - from) * scale, chartHeight * scale);
        painter.save();
        painter.setClipRect(target);
        chart->print(&painter, from, to - from, target, false, true);
        painter.restore();
        // The style draws the scale's header cells whole, past the slice's
        // ends: what lies beside the slice is painted over.
        painter.fillRect(QRectF(page.left(), page.top(), target.left() - page.left(), target.bottom() - page.top()),
                         Qt::white);
        painter.fillRect(QRectF(target.right(), page.top(), page.right() - target.right(), target.bottom() - page.top()),
                         Qt::white);
    };

    qreal from = start;
    for (int n = 0; n < ends.size(); ++n) {
        // The printer starts with its first page already open, so a new one is asked for from the
        // second slice on.
        if (n > 0)
            printer->newPage();
        // The order on a page matters. drawSlice paints white over all that lies left and right of
        // the slice, which includes the place of the task list and parts of the frame, so the list
        // and the frame are drawn after it.
        drawSlice(from, ends.at(n), body.left() + (n == 0 ? treeWidth : 0));
        if (n == 0)
            drawTree();
        decorate(n + 1);
        from = ends.at(n);
    }
    // With no slice to draw, one page still comes out with the task list, the frame and its
    // number.
    if (ends.isEmpty()) {
        drawTree();
        decorate(1);
    }
    // This must be asked before end(), after which a painter is no longer active. A painter that
    // could not begin on the printer is not active here either, so the caller learns that nothing
    // was drawn.
    const bool drawn = painter.isActive();
    painter.end();
    return drawn;
}

// The preview's pages, and its print: into a PDF file chosen there the
// chart goes beside the file and is read back whole before it takes the
// name (Qt's PDF printer tells nothing of a disk that refused its bytes).
void PlanChart::printPreview(QPrinter *printer)
{
    if (!pdfoutput::printsToFile(printer)) {
        drawChart(printer);
        return;
    }
    QString error;
    // The message is shown only when the checked print fails. drawChart's own result goes into
    // that check, so a painter that could not start counts as a failure too.
    if (!pdfoutput::printChecked(printer, [&]() { return drawChart(printer); }, &error) && systemUtils)
        systemUtils->showErrorMessage(text("Ошибка печати диаграммы в файл"), error, QString(), text("Внимание"), 0, 3);
}

// ---- the creator -------------------------------------------------------------------------------

PlanChartCreator::PlanChartCreator()
{
    objectClass = QStringLiteral("planChart");
}

QString PlanChartCreator::getObjectClass() const
{
    return QStringLiteral("planChart");
}

QString PlanChartCreator::getObjectDescription() const
{
    return text("Диаграмма Ганта");
}

QString PlanChartCreator::getObjectIconName() const
{
    return QStringLiteral("components/components_plan_chart");
}

QString PlanChartCreator::getObjectGroup() const
{
    return text("Диаграммы");
}

ObjectBase *PlanChartCreator::construct(const ObjectPropertyList &properties)
{
    // The chart reads its settings and sets up its view within the constructor, so the object
    // returned is ready to be given data.
    return new PlanChart(properties);
}
