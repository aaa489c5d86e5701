#include "ganttconstraint.h"

#include <QMultiHash>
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

class ConstraintModel::Private
{
public:
    QList<Constraint> constraints;
    QMultiHash<QPersistentModelIndex, Constraint> indexTable;

    void enter(const QPersistentModelIndex &idx, const Constraint &c)
    {
        const QList<Constraint> present = indexTable.values(idx);
        if (!present.contains(c))
            indexTable.insert(idx, c);
    }
    void forget(const QPersistentModelIndex &idx, const Constraint &c)
    {
        auto it = indexTable.find(idx);
        while (it != indexTable.end() && it.key() == idx) {
            if (it.value().compareIndexes(c))
                it = indexTable.erase(it);
            else
                ++it;
        }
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
    for (const Constraint &stored : qAsConst(d->constraints)) {
        if (!stored.compareIndexes(c))
            continue;
        if (stored.dataMap() == c.dataMap())
            return;
        const Constraint old = stored;
        removeConstraint(old);
        break;
    }
    d->constraints.append(c);
    d->enter(QPersistentModelIndex(c.startIndex()), c);
    d->enter(QPersistentModelIndex(c.endIndex()), c);
    emit constraintAdded(c);
}

bool ConstraintModel::removeConstraint(const Constraint &c)
{
    bool removed = false;
    for (int i = d->constraints.size() - 1; i >= 0; --i) {
        if (d->constraints.at(i).compareIndexes(c)) {
            d->constraints.removeAt(i);
            removed = true;
        }
    }
    if (!removed)
        return false;
    d->forget(QPersistentModelIndex(c.startIndex()), c);
    d->forget(QPersistentModelIndex(c.endIndex()), c);
    emit constraintRemoved(c);
    return true;
}

void ConstraintModel::clear()
{
    const QList<Constraint> copy = d->constraints;
    for (const Constraint &c : copy)
        removeConstraint(c);
}

QList<Constraint> ConstraintModel::constraints() const
{
    return d->constraints;
}

QList<Constraint> ConstraintModel::constraintsForIndex(const QModelIndex &idx) const
{
    QList<Constraint> result;
    if (idx.isValid()) {
        for (const Constraint &c : qAsConst(d->constraints))
            if (c.startIndex() == idx || c.endIndex() == idx)
                result.append(c);
        return result;
    }
    QSet<Constraint> seen;
    for (const Constraint &c : qAsConst(d->constraints)) {
        if ((!c.startIndex().isValid() || !c.endIndex().isValid()) && !seen.contains(c)) {
            seen.insert(c);
            result.append(c);
        }
    }
    return result;
}

bool ConstraintModel::hasConstraint(const Constraint &c) const
{
    for (const Constraint &stored : qAsConst(d->constraints))
        if (stored.compareIndexes(c))
            return true;
    return false;
}

bool ConstraintModel::hasConstraint(const QModelIndex &start, const QModelIndex &end) const
{
    return hasConstraint(Constraint(start, end));
}

Constraint &ConstraintModel::findConstraint(Constraint &c)
{
    for (Constraint &stored : d->constraints)
        if (stored.compareIndexes(c))
            return stored;
    return c;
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
