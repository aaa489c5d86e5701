/*
 * Puts layers of proxy models between a source model and its reader. The base class maps indexes
 * both ways and has a virtual slot for each stage of a source change, so that a subclass can step
 * in before or after it. ProxyModel changes how a cell is found, through a column and a role held
 * per Gantt role, while SummaryHandlingProxyModel changes what is read, written and allowed for a
 * cell. Both inherit mapToSource, so stacked layers are crossed one mapping at a time.
 */
#pragma once

// The models between the caller's item model and the chart:
// ForwardingProxyModel exposes its source one to one; ProxyModel turns a
// column-per-attribute layout into the Gantt roles of one column;
// SummaryHandlingProxyModel computes summary dates from the children.

#include "ganttglobal.h"

#include <QAbstractProxyModel>
#include <QHash>

namespace KDGantt {

// QAbstractProxyModel leaves the two mappings, index, parent and both counts pure virtual, so they
// are implemented together here and have to agree: an index made by index() must survive
// mapToSource followed by mapFromSource.
class ZVDASHBOARD_EXPORT ForwardingProxyModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    explicit ForwardingProxyModel(QObject *parent = nullptr);
    ~ForwardingProxyModel() override;

    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    // The cached source pointer is private, so an override has to call this one; otherwise
    // mapToSource would go on building indexes from the former pointer.
    void setSourceModel(QAbstractItemModel *model) override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &idx) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

protected slots:
    // Being virtual, these slots reach a subclass's override even through connections made for the
    // base class. As in Qt's own signals, start and end are both inclusive: 2 to 4 stands for
    // three rows.
    virtual void sourceModelAboutToBeReset();
    virtual void sourceModelReset();
    virtual void sourceLayoutAboutToBeChanged();
    virtual void sourceLayoutChanged();
    virtual void sourceDataChanged(const QModelIndex &from, const QModelIndex &to);
    virtual void sourceColumnsAboutToBeInserted(const QModelIndex &parent, int start, int end);
    virtual void sourceColumnsInserted(const QModelIndex &parent, int start, int end);
    virtual void sourceColumnsAboutToBeRemoved(const QModelIndex &parent, int start, int end);
    virtual void sourceColumnsRemoved(const QModelIndex &parent, int start, int end);
    virtual void sourceRowsAboutToBeInserted(const QModelIndex &parent, int start, int end);
    virtual void sourceRowsInserted(const QModelIndex &parent, int start, int end);
    virtual void sourceRowsAboutToBeRemoved(const QModelIndex &parent, int start, int end);
    virtual void sourceRowsRemoved(const QModelIndex &parent, int start, int end);

private:
    // The source model as sourceModel() gives it (null when none or gone),
    // kept for mapToSource, which runs for every role a chart reads.
    QAbstractItemModel *source = nullptr;
};

class ZVDASHBOARD_EXPORT ProxyModel : public ForwardingProxyModel
{
    Q_OBJECT

public:
    explicit ProxyModel(QObject *parent = nullptr);
    ~ProxyModel() override;

    // A Gantt role has two independent settings: the source column that holds it and the role to
    // read in that column.
    void setColumn(int ganttRole, int column);
    int column(int ganttRole) const;
    void setRole(int ganttRole, int role);
    int role(int ganttRole) const;

    // Overridden along with columnCount because several source columns share one proxy column. The
    // way back carries no role, so mapToSource can't pick an attribute's column; sourceCell does
    // that for data access.
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &idx, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &idx, const QVariant &value, int role = Qt::EditRole) override;

private:
    // The source cell of a role, with the role to read there.
    QModelIndex sourceCell(const QModelIndex &idx, int role, int *column, int *sourceRole) const;

    class Private;
    Private *d;
};

class ZVDASHBOARD_EXPORT SummaryHandlingProxyModel : public ForwardingProxyModel
{
    Q_OBJECT

public:
    explicit SummaryHandlingProxyModel(QObject *parent = nullptr);
    ~SummaryHandlingProxyModel() override;

    // The override has to pass the model on to the base class, which keeps the pointer used for
    // mapping.
    void setSourceModel(QAbstractItemModel *model) override;
    QVariant data(const QModelIndex &proxyIndex, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Has to agree with data and setData on which cells hold computed values, since views ask the
    // flags before they offer editing.
    Qt::ItemFlags flags(const QModelIndex &idx) const override;

protected:
    // Covers the source changes that can alter which children a summary has or what dates they
    // carry. For insertions and removals the hook is the "about to" stage, when the source still
    // has its former rows and columns.
    void sourceModelReset() override;
    void sourceLayoutChanged() override;
    void sourceDataChanged(const QModelIndex &from, const QModelIndex &to) override;
    void sourceColumnsAboutToBeInserted(const QModelIndex &parent, int start, int end) override;
    void sourceColumnsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void sourceRowsAboutToBeInserted(const QModelIndex &parent, int start, int end) override;
    void sourceRowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    class Private;
    Private *d;
};

} // namespace KDGantt
