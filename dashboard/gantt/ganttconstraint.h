#pragma once

// Dependencies between tasks: the implicitly shared Constraint value, the
// ConstraintModel that holds the dependencies of one chart, and the
// ConstraintProxy that mirrors one model into another across an item proxy.

#include "zvdashboard_global.h"

#include <QAbstractProxyModel>
#include <QDebug>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSharedDataPointer>
#include <QVariant>

namespace KDGantt {

class ZVDASHBOARD_EXPORT Constraint
{
    class Private;

public:
    enum Type { TypeFree = 0, TypeRigid = 1 };
    enum RelationType { FinishStart = 0, FinishFinish = 1, StartStart = 2, StartFinish = 3 };
    enum ConstraintDataRole { ForwardPenRole = 256, BackwardPenRole = 257 };
    typedef QMap<int, QVariant> DataMap;

    Constraint();
    Constraint(const QModelIndex &start, const QModelIndex &end, Type type = TypeFree,
               RelationType relationType = FinishStart, const DataMap &dataMap = DataMap());
    Constraint(const Constraint &other);
    ~Constraint();
    Constraint &operator=(const Constraint &other);

    Type type() const;
    void setType(Type type);
    RelationType relationType() const;
    void setRelationType(RelationType relationType);
    QModelIndex startIndex() const;
    QModelIndex endIndex() const;
    QVariant data(int role) const;
    void setData(int role, const QVariant &value);
    DataMap dataMap() const;
    void setDataMap(const DataMap &dataMap);

    bool compareIndexes(const Constraint &other) const;
    bool operator==(const Constraint &other) const;
    bool operator!=(const Constraint &other) const { return !(*this == other); }
    uint hash() const;
    QDebug debug(QDebug dbg) const;

private:
    QSharedDataPointer<Private> d;
};

inline uint qHash(const Constraint &c)
{
    return c.hash();
}

ZVDASHBOARD_EXPORT QDebug operator<<(QDebug dbg, const Constraint &c);

class ZVDASHBOARD_EXPORT ConstraintModel : public QObject
{
    Q_OBJECT

public:
    explicit ConstraintModel(QObject *parent = nullptr);
    ~ConstraintModel() override;

    virtual void addConstraint(const Constraint &c);
    virtual bool removeConstraint(const Constraint &c);

    void clear();
    QList<Constraint> constraints() const;
    QList<Constraint> constraintsForIndex(const QModelIndex &idx) const;
    bool hasConstraint(const Constraint &c) const;
    bool hasConstraint(const QModelIndex &start, const QModelIndex &end) const;
    Constraint &findConstraint(Constraint &c);
    void updateConstraint(const Constraint &c);

signals:
    void constraintAdded(const KDGantt::Constraint &c);
    void constraintRemoved(const KDGantt::Constraint &c);
    void constraintUpdate(const KDGantt::Constraint &c);

private:
    class Private;
    Private *d;
};

ZVDASHBOARD_EXPORT QDebug operator<<(QDebug dbg, const ConstraintModel &model);

class ZVDASHBOARD_EXPORT ConstraintProxy : public QObject
{
    Q_OBJECT

public:
    explicit ConstraintProxy(QObject *parent = nullptr);
    ~ConstraintProxy() override;

    void setSourceModel(ConstraintModel *model);
    ConstraintModel *sourceModel() const;
    void setDestinationModel(ConstraintModel *model);
    ConstraintModel *destinationModel() const;
    void setProxyModel(QAbstractProxyModel *model);
    QAbstractProxyModel *proxyModel() const;

private slots:
    void slotSourceConstraintAdded(const KDGantt::Constraint &c);
    void slotSourceConstraintRemoved(const KDGantt::Constraint &c);
    void slotDestinationConstraintAdded(const KDGantt::Constraint &c);
    void slotDestinationConstraintRemoved(const KDGantt::Constraint &c);
    void slotLayoutChanged();

private:
    void copyFromSource();
    Constraint toDestination(const Constraint &c) const;
    Constraint toSource(const Constraint &c) const;

    QPointer<QAbstractProxyModel> m_proxy;
    QPointer<ConstraintModel> m_source;
    QPointer<ConstraintModel> m_destination;
};

} // namespace KDGantt

Q_DECLARE_METATYPE(KDGantt::Constraint)
