/*
 * Puts proxy models between a source model and a Gantt chart. The base proxy keeps no mapping
 * table: its indexes carry the source's row, column and internal pointer, and source changes are
 * replayed as its own signals. One subclass folds each source row into a single column and
 * redirects each role to a source cell and role. The other derives the dates of summary rows from
 * their children, caches them and writes them back. Calls go down through mapToSource and signals
 * come up through mapFromSource; cached ranges must be dropped whenever source indexes may shift.
 */
#include "ganttproxymodels.h"

#include <QMimeData>

namespace KDGantt {

// ---- ForwardingProxyModel --------------------------------------------------

ForwardingProxyModel::ForwardingProxyModel(QObject *parent) : QAbstractProxyModel(parent)
{
}

ForwardingProxyModel::~ForwardingProxyModel() = default;

// Only the owning model differs between the two indexes. The source's internal pointer travels
// along unchanged, which is what lets mapToSource find the way back without a lookup.
QModelIndex ForwardingProxyModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return QModelIndex();
    return createIndex(sourceIndex.row(), sourceIndex.column(), sourceIndex.internalPointer());
}

namespace {
// Rebuilds a source index from row, column and internal pointer.
struct IndexMaker : QAbstractItemModel {
    using QAbstractItemModel::createIndex;
};
} // namespace

// Relies on the proxy index holding the source's own internal pointer, so a subclass has to build
// its indexes through mapFromSource and never with a pointer of its own.
QModelIndex ForwardingProxyModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !source)
        return QModelIndex();
    // Creating the index on the source makes the source its model, as the source's own methods
    // expect of an index handed to them.
    return static_cast<IndexMaker *>(source)->createIndex(proxyIndex.row(), proxyIndex.column(),
                                                          proxyIndex.internalPointer());
}

void ForwardingProxyModel::setSourceModel(QAbstractItemModel *model)
{
    // Without this the old model would go on driving this proxy, and setting the same model twice
    // would deliver each signal twice.
    if (sourceModel())
        sourceModel()->disconnect(this);
    QAbstractProxyModel::setSourceModel(model);
    // Taken after the base call, so a null model leaves this null too and mapToSource then returns
    // invalid indexes.
    source = sourceModel();
    if (!model)
        return;
    connect(model, &QObject::destroyed, this, [this] { source = nullptr; });
    connect(model, SIGNAL(modelAboutToBeReset()), this, SLOT(sourceModelAboutToBeReset()));
    connect(model, SIGNAL(modelReset()), this, SLOT(sourceModelReset()));
    connect(model, SIGNAL(layoutAboutToBeChanged()), this, SLOT(sourceLayoutAboutToBeChanged()));
    connect(model, SIGNAL(layoutChanged()), this, SLOT(sourceLayoutChanged()));
    connect(model, SIGNAL(dataChanged(QModelIndex, QModelIndex)), this,
            SLOT(sourceDataChanged(QModelIndex, QModelIndex)));
    connect(model, SIGNAL(columnsAboutToBeInserted(QModelIndex, int, int)), this,
            SLOT(sourceColumnsAboutToBeInserted(QModelIndex, int, int)));
    connect(model, SIGNAL(columnsInserted(QModelIndex, int, int)), this,
            SLOT(sourceColumnsInserted(QModelIndex, int, int)));
    connect(model, SIGNAL(columnsAboutToBeRemoved(QModelIndex, int, int)), this,
            SLOT(sourceColumnsAboutToBeRemoved(QModelIndex, int, int)));
    connect(model, SIGNAL(columnsRemoved(QModelIndex, int, int)), this,
            SLOT(sourceColumnsRemoved(QModelIndex, int, int)));
    connect(model, SIGNAL(rowsAboutToBeInserted(QModelIndex, int, int)), this,
            SLOT(sourceRowsAboutToBeInserted(QModelIndex, int, int)));
    connect(model, SIGNAL(rowsInserted(QModelIndex, int, int)), this, SLOT(sourceRowsInserted(QModelIndex, int, int)));
    connect(model, SIGNAL(rowsAboutToBeRemoved(QModelIndex, int, int)), this,
            SLOT(sourceRowsAboutToBeRemoved(QModelIndex, int, int)));
    connect(model, SIGNAL(rowsRemoved(QModelIndex, int, int)), this, SLOT(sourceRowsRemoved(QModelIndex, int, int)));
}

// An invalid parent maps to an invalid source parent, so top-level rows need no case of their own.
QModelIndex ForwardingProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!sourceModel())
        return QModelIndex();
    return mapFromSource(sourceModel()->index(row, column, mapToSource(parent)));
}

QModelIndex ForwardingProxyModel::parent(const QModelIndex &idx) const
{
    if (!sourceModel())
        return QModelIndex();
    return mapFromSource(sourceModel()->parent(mapToSource(idx)));
}

int ForwardingProxyModel::rowCount(const QModelIndex &parent) const
{
    return sourceModel() ? sourceModel()->rowCount(mapToSource(parent)) : 0;
}

int ForwardingProxyModel::columnCount(const QModelIndex &parent) const
{
    return sourceModel() ? sourceModel()->columnCount(mapToSource(parent)) : 0;
}

// Sends no dataChanged itself; the signal arrives from the source and is passed on by
// sourceDataChanged.
bool ForwardingProxyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    return sourceModel() && sourceModel()->setData(mapToSource(index), value, role);
}

QStringList ForwardingProxyModel::mimeTypes() const
{
    return sourceModel() ? sourceModel()->mimeTypes() : QStringList();
}

Qt::DropActions ForwardingProxyModel::supportedDropActions() const
{
    return sourceModel() ? sourceModel()->supportedDropActions() : Qt::DropActions();
}

// The indexes must be mapped first, since the source would otherwise receive indexes belonging to
// another model. By Qt's convention the caller owns the returned object.
QMimeData *ForwardingProxyModel::mimeData(const QModelIndexList &indexes) const
{
    if (!sourceModel())
        return nullptr;
    QModelIndexList mapped;
    for (const QModelIndex &i : indexes)
        mapped << mapToSource(i);
    return sourceModel()->mimeData(mapped);
}

bool ForwardingProxyModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                        const QModelIndex &parent)
{
    if (!sourceModel())
        return false;
    // Row and column -1 mean a drop directly on the parent item, so there is no position to
    // translate.
    if (row == -1 && column == -1)
        return sourceModel()->dropMimeData(data, action, -1, -1, mapToSource(parent));
    // A drop below the last row has no index to map: with 3 rows, row 3 does not exist and index()
    // would give an invalid result. The source's own row count is passed instead, meaning append.
    if (row == rowCount(parent))
        return sourceModel()->dropMimeData(data, action, sourceModel()->rowCount(mapToSource(parent)), -1,
                                           mapToSource(parent));
    // A drop between rows goes through index(), so a subclass that rearranges columns has its
    // mapping applied to the target as well.
    const QModelIndex target = mapToSource(index(row, column, parent));
    return sourceModel()->dropMimeData(data, action, target.row(), target.column(), target.parent());
}

void ForwardingProxyModel::sourceModelAboutToBeReset()
{
}

// Both halves of the reset are sent here, once the source already has its new content; the "about
// to" slot stays empty so that begin and end remain paired.
void ForwardingProxyModel::sourceModelReset()
{
    beginResetModel();
    endResetModel();
}

void ForwardingProxyModel::sourceLayoutAboutToBeChanged()
{
    emit layoutAboutToBeChanged();
}

// Reported as a reset: this proxy does not remap persistent indexes to their new places, and a
// reset makes holders drop them and read everything again.
void ForwardingProxyModel::sourceLayoutChanged()
{
    beginResetModel();
    endResetModel();
}

// mapFromSource is virtual, so in a proxy that folds columns both corners land in column 0.
void ForwardingProxyModel::sourceDataChanged(const QModelIndex &from, const QModelIndex &to)
{
    emit dataChanged(mapFromSource(from), mapFromSource(to));
}

void ForwardingProxyModel::sourceColumnsAboutToBeInserted(const QModelIndex &parent, int start, int end)
{
    beginInsertColumns(mapFromSource(parent), start, end);
}

void ForwardingProxyModel::sourceColumnsInserted(const QModelIndex &, int, int)
{
    endInsertColumns();
}

void ForwardingProxyModel::sourceColumnsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    beginRemoveColumns(mapFromSource(parent), start, end);
}

void ForwardingProxyModel::sourceColumnsRemoved(const QModelIndex &, int, int)
{
    endRemoveColumns();
}

// Has to run before the source changes, and each begin call needs its matching end call from the
// slot below; Qt adjusts persistent indexes between the two.
void ForwardingProxyModel::sourceRowsAboutToBeInserted(const QModelIndex &parent, int start, int end)
{
    beginInsertRows(mapFromSource(parent), start, end);
}

void ForwardingProxyModel::sourceRowsInserted(const QModelIndex &, int, int)
{
    endInsertRows();
}

void ForwardingProxyModel::sourceRowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    beginRemoveRows(mapFromSource(parent), start, end);
}

void ForwardingProxyModel::sourceRowsRemoved(const QModelIndex &, int, int)
{
    endRemoveRows();
}

// ---- ProxyModel ------------------------------------------------------------

class ProxyModel::Private
{
public:
    // Keyed by the role the chart asks for; the values are the source column and the source role.
    // Write through setColumn and setRole only, or the slots below fall out of step with the
    // hashes.
    QHash<int, int> columnMap;
    QHash<int, int> roleMap;

    // The column and source role of the roles a chart reads for every bar
    // (Qt's first roles and the Gantt roles), kept in step with the maps:
    // a read looks them up without hashing. Column -1: the cell's own.
    struct Slot
    {
        int column = -1;
        int role = -1; // -1: the role itself
    };
    static constexpr int lowRoles = 16;
    static constexpr int ganttRoles = 32;
    Slot low[lowRoles];
    Slot gantt[ganttRoles];

    // Covers roles 0 to 15 and the 32 roles from StartTimeRole on. A null result sends the caller
    // to the hashes.
    Slot *slot(int role)
    {
        if (role >= 0 && role < lowRoles)
            return &low[role];
        if (role >= StartTimeRole && role < StartTimeRole + ganttRoles)
            return &gantt[role - StartTimeRole];
        return nullptr;
    }
    // The cell's column (or -1) and the role to read there.
    void lookUp(int role, int *column, int *sourceRole) const
    {
        // The cast is there because slot() is not const; the slot is only read here.
        const Slot *s = const_cast<Private *>(this)->slot(role);
        if (s) {
            *column = s->column;
            *sourceRole = s->role < 0 ? role : s->role;
            return;
        }
        // Roles outside both slot ranges get the same fallbacks from the hashes: column -1 and the
        // role itself.
        const auto mappedColumn = columnMap.constFind(role);
        *column = mappedColumn != columnMap.constEnd() ? mappedColumn.value() : -1;
        const auto mappedRole = roleMap.constFind(role);
        *sourceRole = mappedRole != roleMap.constEnd() ? mappedRole.value() : role;
    }
    void setColumn(int role, int column)
    {
        columnMap[role] = column;
        if (Slot *s = slot(role))
            s->column = column;
    }
    void setRole(int role, int sourceRole)
    {
        roleMap[role] = sourceRole;
        if (Slot *s = slot(role))
            s->role = sourceRole;
    }
};

ProxyModel::ProxyModel(QObject *parent) : ForwardingProxyModel(parent), d(new Private)
{
    // Default layout of a source row. Asking for TaskCompletionRole, for example, reads
    // Qt::DisplayRole in source column 4. The start and end dates keep their own roles, so the
    // source has to answer StartTimeRole in column 2 and EndTimeRole in column 3.
    const struct {
        int role, column, sourceRole;
    } table[] = {{Qt::DisplayRole, 0, Qt::DisplayRole},  {ItemTypeRole, 1, Qt::DisplayRole},
                 {StartTimeRole, 2, StartTimeRole},      {EndTimeRole, 3, EndTimeRole},
                 {TaskCompletionRole, 4, Qt::DisplayRole}, {TypeTaskColor, 5, Qt::DisplayRole},
                 {LegendRole, 6, Qt::DisplayRole},       {StartTimeRolePeriod, 7, Qt::DisplayRole},
                 {EndTimeRolePeriod, 8, Qt::DisplayRole}, {AuxiliaryRole1, 9, Qt::DisplayRole},
                 {AuxiliaryRole2, 10, Qt::DisplayRole},  {AuxiliaryRole3, 11, Qt::DisplayRole}};
    for (const auto &entry : table) {
        d->setColumn(entry.role, entry.column);
        d->setRole(entry.role, entry.sourceRole);
    }
}

ProxyModel::~ProxyModel()
{
    delete d;
}

void ProxyModel::setColumn(int ganttRole, int column) { d->setColumn(ganttRole, column); }
// An unmapped role gives 0 here, whereas data() would read it from the cell's own column.
int ProxyModel::column(int ganttRole) const { return d->columnMap.value(ganttRole, 0); }
void ProxyModel::setRole(int ganttRole, int role) { d->setRole(ganttRole, role); }
int ProxyModel::role(int ganttRole) const { return d->roleMap.value(ganttRole, 0); }

// Any cell of a source row maps to the one proxy index of that row. The sibling is requested from
// the source because its internal pointer may differ from column to column.
QModelIndex ProxyModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || !sourceModel())
        return QModelIndex();
    return ForwardingProxyModel::mapFromSource(sourceIndex.sibling(sourceIndex.row(), 0));
}

// A source with 12 columns shows one; a source with none still shows none.
int ProxyModel::columnCount(const QModelIndex &parent) const
{
    const int n = ForwardingProxyModel::columnCount(parent);
    return n > 0 ? 1 : n;
}

// Shared by data() and setData(), so a value is written to the cell and role it is read from. When
// idx is invalid the two out parameters are left untouched.
QModelIndex ProxyModel::sourceCell(const QModelIndex &idx, int role, int *column, int *sourceRole) const
{
    if (!idx.isValid())
        return QModelIndex();
    d->lookUp(role, column, sourceRole);
    // No column is mapped for this role, so it is read in place. A tooltip, unmapped by default,
    // comes from source column 0, the column proxy indexes have.
    if (*column < 0)
        *column = idx.column();
    // The cell beside the row's own: a sibling (a model keeping its items'
    // parents in the indexes finds it without looking the parent up).
    const QModelIndex source = mapToSource(idx);
    return *column == source.column() ? source : source.sibling(source.row(), *column);
}

QVariant ProxyModel::data(const QModelIndex &idx, int role) const
{
    int column = -1;
    int sourceRole = role;
    const QModelIndex cell = sourceCell(idx, role, &column, &sourceRole);
    if (!cell.isValid())
        return QVariant();
    return cell.model()->data(cell, sourceRole);
}

bool ProxyModel::setData(const QModelIndex &idx, const QVariant &value, int role)
{
    int column = -1;
    int sourceRole = role;
    const QModelIndex cell = sourceCell(idx, role, &column, &sourceRole);
    if (!cell.isValid())
        return false;
    return sourceModel()->setData(cell, value, sourceRole);
}

// ---- SummaryHandlingProxyModel ---------------------------------------------

class SummaryHandlingProxyModel::Private
{
public:
    // Start and end per summary, keyed by source index. These are plain indexes that do not follow
    // moved rows, hence the clearing on every structural change. Mutable because the const data()
    // fills it on demand.
    mutable QHash<QModelIndex, QPair<QDateTime, QDateTime>> cache;

    static bool isSummary(const QModelIndex &sourceIndex)
    {
        const int type = sourceIndex.data(ItemTypeRole).toInt();
        return type == TypeSummary || type == TypeMulti || type == TypeSummaryPF;
    }
    // Narrower than isSummary: a TypeMulti row keeps its cached range when the source merely
    // reports changed data.
    static bool isDataChangeSummary(const QModelIndex &sourceIndex)
    {
        const int type = sourceIndex.data(ItemTypeRole).toInt();
        return type == TypeSummary || type == TypeSummaryPF;
    }
};

SummaryHandlingProxyModel::SummaryHandlingProxyModel(QObject *parent)
    : ForwardingProxyModel(parent), d(new Private)
{
}

SummaryHandlingProxyModel::~SummaryHandlingProxyModel()
{
    delete d;
}

// The old keys refer to the previous model, so none of them may survive the switch.
void SummaryHandlingProxyModel::setSourceModel(QAbstractItemModel *model)
{
    ForwardingProxyModel::setSourceModel(model);
    d->cache.clear();
}

// Tells whether a value can take part in a summary's range; out is written only when it returns
// true.
static bool countingDate(const QVariant &v, QDateTime *out)
{
    if (!v.canConvert<QDateTime>())
        return false;
    // Strings count as convertible to a date, so empty text gets past the first test. Text that
    // cannot be parsed is caught by the validity check below.
    if (v.type() == QVariant::String && v.toString().isEmpty())
        return false;
    const QDateTime dt = v.toDateTime();
    if (!dt.isValid())
        return false;
    *out = dt;
    return true;
}

QVariant SummaryHandlingProxyModel::data(const QModelIndex &proxyIndex, int role) const
{
    const QModelIndex sidx = mapToSource(proxyIndex);
    if (!sidx.isValid())
        return QVariant();
    // Only the two dates of a summary row are computed; everything else is the source's own
    // answer.
    if ((role != StartTimeRole && role != EndTimeRole) || !Private::isSummary(sidx))
        return sidx.model()->data(sidx, role);

    auto it = d->cache.constFind(sidx);
    if (it == d->cache.constEnd()) {
        QDateTime start, end;
        const int rows = sourceModel()->rowCount(sidx);
        for (int i = 0; i < rows; ++i) {
            // Children are read through this proxy's data(), not the source's, so a nested summary
            // works out and caches its own range first.
            const QModelIndex child = mapFromSource(sourceModel()->index(i, 0, sidx));
            QDateTime t0, t1;
            // A child needs both dates to count; one with just a start is left out entirely.
            if (!countingDate(data(child, StartTimeRole), &t0) || !countingDate(data(child, EndTimeRole), &t1))
                continue;
            // Earliest start and latest end win. Children running Monday to Wednesday and Tuesday
            // to Friday give Monday to Friday.
            if (start.isNull() || t0 < start)
                start = t0;
            if (end.isNull() || end < t1)
                end = t1;
        }
        // A summary whose children carry no dates keeps the dates it has:
        // only a computed range is written back and reported.
        if (start.isValid() && end.isValid()) {
            auto *source = sourceModel();
            const auto writeBack = [&](int r, const QDateTime &computed) {
                const QVariant own = source->data(sidx, r);
                if (!own.canConvert<QDateTime>())
                    return;
                // A QDateTime converts to a string as well, and an invalid one gives empty text. A
                // summary whose own date is unset therefore stays unset in the source, though the
                // computed range is still returned.
                const bool textual = own.canConvert<QString>();
                if (textual && own.toString().isEmpty())
                    return;
                // Writing only a different value keeps a recomputation with the same result from
                // setting off another round of change signals.
                if (own.toDateTime() != computed)
                    source->setData(sidx, computed, r);
            };
            writeBack(StartTimeRole, start);
            writeBack(EndTimeRole, end);
        } else {
            // These may be invalid as well. They are cached all the same, so the children are not
            // scanned again on every read.
            start = sourceModel()->data(sidx, StartTimeRole).toDateTime();
            end = sourceModel()->data(sidx, EndTimeRole).toDateTime();
        }
        // Must follow the write-back: the source's dataChanged leads to sourceDataChanged, which
        // removes this row's entry. The nested data() calls may also have grown the hash, so the
        // iterator is taken afresh from insert.
        it = d->cache.insert(sidx, qMakePair(start, end));
    }
    return role == StartTimeRole ? QVariant(it->first) : QVariant(it->second);
}

bool SummaryHandlingProxyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == StartTimeRole || role == EndTimeRole) {
        // Climbs from the edited row to the root, because each enclosing summary takes its range
        // from the rows below it. For a task in summary A inside summary B, both A and B lose
        // their entries.
        for (QModelIndex s = mapToSource(index); s.isValid(); s = s.parent()) {
            if (Private::isSummary(s)) {
                d->cache.remove(s);
                const QModelIndex p = mapFromSource(s);
                emit dataChanged(p, p);
            }
        }
    }
    return ForwardingProxyModel::setData(index, value, role);
}

// A summary row gets no flags at all, not even enabled, so views let the user neither select nor
// edit nor drag it. Its dates come from its children.
Qt::ItemFlags SummaryHandlingProxyModel::flags(const QModelIndex &idx) const
{
    const QModelIndex sidx = mapToSource(idx);
    if (!sidx.isValid())
        return Qt::ItemFlags();
    if (Private::isSummary(sidx))
        return Qt::ItemFlags();
    return sourceModel()->flags(sidx);
}

void SummaryHandlingProxyModel::sourceModelReset()
{
    // Cleared before the base call, since views read again as soon as the reset is signalled and
    // would get old ranges.
    d->cache.clear();
    ForwardingProxyModel::sourceModelReset();
}

void SummaryHandlingProxyModel::sourceLayoutChanged()
{
    d->cache.clear();
    ForwardingProxyModel::sourceLayoutChanged();
}

void SummaryHandlingProxyModel::sourceDataChanged(const QModelIndex &from, const QModelIndex &to)
{
    // Both corners of a change share one parent, so climbing from the first also reaches the
    // summaries above the last.
    for (QModelIndex s = from; s.isValid(); s = s.parent()) {
        if (Private::isDataChangeSummary(s)) {
            d->cache.remove(s);
            const QModelIndex p = mapFromSource(s);
            emit dataChanged(p, p);
        }
    }
    // Forwarded last, when the affected ranges are already gone and a listener reading in response
    // gets freshly computed ones.
    ForwardingProxyModel::sourceDataChanged(from, to);
}

// Clearing follows the base call here and in the three slots below: its signal may make listeners
// read data, which would fill the cache with entries for the old layout.
void SummaryHandlingProxyModel::sourceColumnsAboutToBeInserted(const QModelIndex &parent, int start, int end)
{
    ForwardingProxyModel::sourceColumnsAboutToBeInserted(parent, start, end);
    d->cache.clear();
}

void SummaryHandlingProxyModel::sourceColumnsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    ForwardingProxyModel::sourceColumnsAboutToBeRemoved(parent, start, end);
    d->cache.clear();
}

// Inserting at row 2 pushes the old row 2 to row 3, so entries keyed by the old positions could no
// longer be found or could answer for a different row.
void SummaryHandlingProxyModel::sourceRowsAboutToBeInserted(const QModelIndex &parent, int start, int end)
{
    ForwardingProxyModel::sourceRowsAboutToBeInserted(parent, start, end);
    d->cache.clear();
}

// Removing a child can also shrink its parent's range, so the parent's entry has to go along with
// those of the removed rows.
void SummaryHandlingProxyModel::sourceRowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    ForwardingProxyModel::sourceRowsAboutToBeRemoved(parent, start, end);
    d->cache.clear();
}

} // namespace KDGantt
