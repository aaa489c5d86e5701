#include "ganttconstraint.h"

#include <QHash>
#include <QMap>
#include <QVector>
#include <QSet>

namespace KDGantt {

// ---- Constraint ------------------------------------------------------------

class Constraint::Private : public QSharedData
{
public:
    QPersistentModelIndex start;
    QPersistentModelIndex end;
    Type type = TypeFree;
    RelationType relationType = FinishStart;
    DataMap data;
};

Constraint::Constraint() : d(new Private)
{
}

Constraint::Constraint(const QModelIndex &start, const QModelIndex &end, Type type, RelationType relationType,
                       const DataMap &dataMap)
    : d(new Private)
{
    d->start = start;
    d->end = end;
    d->type = type;
    d->relationType = relationType;
    d->data = dataMap;
}

Constraint::Constraint(const Constraint &other) = default;
Constraint::~Constraint() = default;
Constraint &Constraint::operator=(const Constraint &other) = default;

Constraint::Type Constraint::type() const { return d->type; }
void Constraint::setType(Type type) { d->type = type; }
Constraint::RelationType Constraint::relationType() const { return d->relationType; }
void Constraint::setRelationType(RelationType relationType) { d->relationType = relationType; }
QModelIndex Constraint::startIndex() const { return d->start; }
QModelIndex Constraint::endIndex() const { return d->end; }
QVariant Constraint::data(int role) const { return d->data.value(role); }
void Constraint::setData(int role, const QVariant &value) { d->data.insert(role, value); }
Constraint::DataMap Constraint::dataMap() const { return d->data; }
void Constraint::setDataMap(const DataMap &dataMap) { d->data = dataMap; }

static bool sameIndex(const QPersistentModelIndex &a, const QPersistentModelIndex &b)
{
    return a == b || (!a.isValid() && !b.isValid());
}

bool Constraint::compareIndexes(const Constraint &other) const
{
    return sameIndex(d->start, other.d->start) && sameIndex(d->end, other.d->end);
}

bool Constraint::operator==(const Constraint &other) const
{
    if (d == other.d)
        return true;
    return compareIndexes(other) && d->type == other.d->type && d->relationType == other.d->relationType
           && d->data == other.d->data;
}

static uint identityHash(const void *p)
{
    const quintptr v = reinterpret_cast<quintptr>(p);
    return uint((v ^ (v >> 31)) & 0xffffffffu);
}

uint Constraint::hash() const
{
    return identityHash(d->start.internalPointer()) ^ identityHash(d->end.internalPointer()) ^ uint(d->type);
}

QDebug Constraint::debug(QDebug dbg) const
{
    dbg << "KDGantt::Constraint[ start=" << d->start << "end=" << d->end << "relationType=" << int(d->relationType)
        << "], data=" << d->data;
    return dbg;
}

QDebug operator<<(QDebug dbg, const Constraint &c)
{
    return c.debug(dbg);
}

// ---- ConstraintModel -------------------------------------------------------

// The dependencies by their arrival number (the order they came in), and an
// index of them by endpoint: the persistent index of a task leads to the
// arrival numbers of the dependencies that start or end at it, ascending.
// The index is keyed by persistent indexes, which follow their rows when
// rows move and keep their identity when a row goes (the dependency then
// stays under a key no valid index reaches, until it is removed). Looking up
// a task's dependencies, adding, finding and removing one cost the task's own
// dependencies, not the chart's; only a dependency with both ends invalid is
// looked for along the whole list.
class ConstraintModel::Private
{
public:
    struct Entry
    {
        Constraint constraint;
        QPersistentModelIndex start; // the keys it was entered under
        QPersistentModelIndex end;
    };

    quint64 arrivals = 0;
    QMap<quint64, Entry> entries;
    QHash<QPersistentModelIndex, QVector<quint64>> byEndpoint;

    void enter(const Constraint &c)
    {
        const quint64 n = arrivals++;
        Entry e{c, QPersistentModelIndex(c.startIndex()), QPersistentModelIndex(c.endIndex())};
        byEndpoint[e.start].append(n);
        if (!(e.end == e.start))
            byEndpoint[e.end].append(n);
        entries.insert(n, e);
    }
    void forget(const QPersistentModelIndex &key, quint64 n)
    {
        const auto it = byEndpoint.find(key);
        if (it == byEndpoint.end())
            return;
        it.value().removeOne(n);
        if (it.value().isEmpty())
            byEndpoint.erase(it);
    }
    void drop(quint64 n)
    {
        const auto it = entries.find(n);
        if (it == entries.end())
            return;
        forget(it.value().start, n);
        if (!(it.value().end == it.value().start))
            forget(it.value().end, n);
        entries.erase(it);
    }

    // The arrival numbers of the stored dependencies with the indexes of c:
    // through the index by a valid endpoint, along the whole list when both
    // are invalid.
    QVector<quint64> matches(const Constraint &c, bool firstOnly) const
    {
        QVector<quint64> found;
        const QModelIndex start = c.startIndex();
        const QModelIndex key = start.isValid() ? start : c.endIndex();
        if (!key.isValid()) {
            for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
                if (it.value().constraint.compareIndexes(c)) {
                    found.append(it.key());
                    if (firstOnly)
                        break;
                }
            }
            return found;
        }
        const auto it = byEndpoint.constFind(QPersistentModelIndex(key));
        if (it == byEndpoint.constEnd())
            return found;
        for (const quint64 n : it.value()) {
            if (entries.value(n).constraint.compareIndexes(c)) {
                found.append(n);
                if (firstOnly)
                    break;
            }
        }
        return found;
    }
    Entry *first(const Constraint &c)
    {
        const QVector<quint64> found = matches(c, true);
        if (found.isEmpty())
            return nullptr;
        const auto it = entries.find(found.first());
        return &it.value();
    }
};

ConstraintModel::ConstraintModel(QObject *parent) : QObject(parent), d(new Private)
{
    qRegisterMetaType<KDGantt::Constraint>("KDGantt::Constraint");
}

ConstraintModel::~ConstraintModel()
{
    delete d;
}

void ConstraintModel::addConstraint(const Constraint &c)
{
    if (const Private::Entry *stored = d->first(c)) {
        if (stored->constraint.dataMap() == c.dataMap())
            return;
        const Constraint old = stored->constraint;
        removeConstraint(old);
    }
    d->enter(c);
    emit constraintAdded(c);
}

bool ConstraintModel::removeConstraint(const Constraint &c)
{
    const QVector<quint64> found = d->matches(c, false);
    if (found.isEmpty())
        return false;
    for (const quint64 n : found)
        d->drop(n);
    emit constraintRemoved(c);
    return true;
}

void ConstraintModel::clear()
{
    const QList<Constraint> copy = constraints();
    for (const Constraint &c : copy)
        removeConstraint(c);
}

QList<Constraint> ConstraintModel::constraints() const
{
    QList<Constraint> result;
    result.reserve(d->entries.size());
    for (auto it = d->entries.constBegin(); it != d->entries.constEnd(); ++it)
        result.append(it.value().constraint);
    return result;
}

QList<Constraint> ConstraintModel::constraintsForIndex(const QModelIndex &idx) const
{
    QList<Constraint> result;
    if (idx.isValid()) {
        // Without dependencies no persistent index is made for the look-up
        // (asked for every plan bar a first layout makes).
        if (d->byEndpoint.isEmpty())
            return result;
        const auto it = d->byEndpoint.constFind(QPersistentModelIndex(idx));
        if (it == d->byEndpoint.constEnd())
            return result;
        result.reserve(it.value().size());
        for (const quint64 n : it.value())
            result.append(d->entries.value(n).constraint);
        return result;
    }
    QSet<Constraint> seen;
    for (auto it = d->entries.constBegin(); it != d->entries.constEnd(); ++it) {
        const Constraint &c = it.value().constraint;
        if ((!c.startIndex().isValid() || !c.endIndex().isValid()) && !seen.contains(c)) {
            seen.insert(c);
            result.append(c);
        }
    }
    return result;
}

bool ConstraintModel::hasConstraint(const Constraint &c) const
{
    return !d->matches(c, true).isEmpty();
}

bool ConstraintModel::hasConstraint(const QModelIndex &start, const QModelIndex &end) const
{
    return hasConstraint(Constraint(start, end));
}

Constraint &ConstraintModel::findConstraint(Constraint &c)
{
    Private::Entry *stored = d->first(c);
    return stored ? stored->constraint : c;
}

void ConstraintModel::updateConstraint(const Constraint &c)
{
    emit constraintUpdate(c);
}

QDebug operator<<(QDebug dbg, const ConstraintModel &model)
{
    dbg << "KDGantt::ConstraintModel[ " << static_cast<const QObject *>(&model) << ": [\n";
    for (const Constraint &c : model.constraints())
        dbg << "\t" << c << "\n";
    dbg << "]\n";
    return dbg;
}

// ---- ConstraintProxy -------------------------------------------------------

ConstraintProxy::ConstraintProxy(QObject *parent) : QObject(parent)
{
}

ConstraintProxy::~ConstraintProxy() = default;

void ConstraintProxy::setSourceModel(ConstraintModel *model)
{
    if (m_source)
        m_source->disconnect(this);
    m_source = model;
    copyFromSource();
    if (m_source) {
        connect(m_source, SIGNAL(constraintAdded(KDGantt::Constraint)), this,
                SLOT(slotSourceConstraintAdded(KDGantt::Constraint)));
        connect(m_source, SIGNAL(constraintRemoved(KDGantt::Constraint)), this,
                SLOT(slotSourceConstraintRemoved(KDGantt::Constraint)));
    }
}

ConstraintModel *ConstraintProxy::sourceModel() const
{
    return m_source;
}

void ConstraintProxy::setDestinationModel(ConstraintModel *model)
{
    if (m_destination)
        m_destination->disconnect(this);
    m_destination = model;
    copyFromSource();
    if (m_destination) {
        connect(m_destination, SIGNAL(constraintAdded(KDGantt::Constraint)), this,
                SLOT(slotDestinationConstraintAdded(KDGantt::Constraint)));
        connect(m_destination, SIGNAL(constraintRemoved(KDGantt::Constraint)), this,
                SLOT(slotDestinationConstraintRemoved(KDGantt::Constraint)));
    }
}

ConstraintModel *ConstraintProxy::destinationModel() const
{
    return m_destination;
}

void ConstraintProxy::setProxyModel(QAbstractProxyModel *model)
{
    if (m_proxy == model)
        return;
    if (m_proxy)
        m_proxy->disconnect(this);
    m_proxy = model;
    if (m_proxy) {
        connect(m_proxy, SIGNAL(layoutChanged()), this, SLOT(slotLayoutChanged()));
        connect(m_proxy, SIGNAL(modelReset()), this, SLOT(slotLayoutChanged()));
    }
}

QAbstractProxyModel *ConstraintProxy::proxyModel() const
{
    return m_proxy;
}

Constraint ConstraintProxy::toDestination(const Constraint &c) const
{
    if (!m_proxy)
        return Constraint(QModelIndex(), QModelIndex(), c.type(), c.relationType(), c.dataMap());
    return Constraint(m_proxy->mapFromSource(c.startIndex()), m_proxy->mapFromSource(c.endIndex()), c.type(),
                      c.relationType(), c.dataMap());
}

Constraint ConstraintProxy::toSource(const Constraint &c) const
{
    if (!m_proxy)
        return Constraint(QModelIndex(), QModelIndex(), c.type(), c.relationType(), c.dataMap());
    return Constraint(m_proxy->mapToSource(c.startIndex()), m_proxy->mapToSource(c.endIndex()), c.type(),
                      c.relationType(), c.dataMap());
}

void ConstraintProxy::copyFromSource()
{
    if (!m_destination)
        return;
    m_destination->clear();
    if (!m_source)
        return;
    const QList<Constraint> list = m_source->constraints();
    for (const Constraint &c : list)
        m_destination->addConstraint(toDestination(c));
}

void ConstraintProxy::slotSourceConstraintAdded(const Constraint &c)
{
    if (m_destination)
        m_destination->addConstraint(toDestination(c));
}

void ConstraintProxy::slotSourceConstraintRemoved(const Constraint &c)
{
    if (m_destination)
        m_destination->removeConstraint(toDestination(c));
}

void ConstraintProxy::slotDestinationConstraintAdded(const Constraint &c)
{
    if (m_source)
        m_source->addConstraint(toSource(c));
}

void ConstraintProxy::slotDestinationConstraintRemoved(const Constraint &c)
{
    if (m_source)
        m_source->removeConstraint(toSource(c));
}

void ConstraintProxy::slotLayoutChanged()
{
    copyFromSource();
}

} // namespace KDGantt
