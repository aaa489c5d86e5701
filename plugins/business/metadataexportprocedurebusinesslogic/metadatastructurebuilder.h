#pragma once

#include "modulefilter.h"
#include "objecthelper.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QFont>
#include <QMap>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

#include <utility>
#include <vector>

// The rows of the export as a read-only tree model: each row's nine texts
// and the look of its kind (font, background, text colour; the first
// column's height) held in one block of rows, where an item per cell (its
// own allocations, made and given back by the hundred thousand) was most of
// a large export's work. The header carries the workbook's header look.
class MetadataExportModel : public QAbstractItemModel
{
public:
    static constexpr int columns = 9;

    // What the cells of one kind of row look like.
    struct Look
    {
        QVariant font;
        QVariant background;
        QVariant foreground;
        QVariant firstSizeHint; // the first column's only
    };
    struct Row
    {
        QString texts[columns];
        int look = -1; // in the model's looks; -1: none
        int parent = -1; // the row above it, -1 at the top
        int position = 0; // its place among its parent's rows
        QVector<int> children;
    };

    explicit MetadataExportModel(QObject *parent = nullptr);

    // Takes the rows and looks in place of the model's (a reset); each row's
    // parent comes before it, and its position and the parents' children
    // lists are filled here, in the rows' order.
    void setRows(std::vector<Row> rows, QVector<Look> looks);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // The row of an index, -1 for none.
    int rowOf(const QModelIndex &index) const;
    const QVector<int> &childrenOf(int row) const { return row < 0 ? topRows : rows[size_t(row)].children; }

    std::vector<Row> rows;
    QVector<int> topRows;
    QVector<Look> lookList;
    QFont headerFont;
};

// The metadata structure of the objects ticked in a module filter, as a
// tree of rows for a workbook: one row per dictionary, information
// register, functional table and subsystem, below it one row per field,
// part table (with its fields), register field and subsystem entry; nine
// columns (element type, name, database name, alias, description, entity,
// field type, database type, formula) under a styled header, a colour per
// kind of row.
class MetadataStructureBuilder
{
public:
    explicit MetadataStructureBuilder(QSharedPointer<ModuleFilter> filter);
    ~MetadataStructureBuilder();
    MetadataStructureBuilder(const MetadataStructureBuilder &) = delete;
    MetadataStructureBuilder &operator=(const MetadataStructureBuilder &) = delete;

    // False for a null filter (nothing added).
    bool build();
    // Owned by the builder.
    MetadataExportModel *getModel() const { return model; }
    // Rows added at every level of the tree.
    int getRowCount() const { return rowCount; }
    // The alias and the database type of a type.
    QStringList getTypeNames(quint64 typeId) const;
    // How many type look-ups reached the metabase in the last build.
    int typeLookups() const { return typeLookupCount; }

private:
    // A row found by the walk, made once every purpose's rows are read.
    struct PendingRow
    {
        QString purpose;
        quint64 objectId = 0;
        int parent = -1; // index of the row above it, -1 at the top
        QString componentPurpose;
    };

    // An object met by the walk: its children are found for every object
    // of a level of the tree at once.
    struct WalkNode
    {
        ObjectHelper::ObjectInfo object;
        QString purpose; // its unit's; empty when it has none (no row, no children)
        int allowed = -1; // its list of the purposes that make rows (allowedLists)
        bool row = false; // its purpose is one of them
        QString componentPurpose;
        QVector<int> children;
        int parent = -1; // the node it was found below
        bool repeated = false; // a subsystem listed below itself: a row, not walked again
    };

    // What the walk does with the objects of one purpose under one list of
    // allowed purposes: the same for all of them, so found once.
    struct WalkPlan
    {
        QString purpose; // the unit's; empty: no unit
        bool subsystem = false;
        bool row = false;
        // The child units that can lead to a row, in the unit's order.
        QVector<ObjectHelper::ObjectChildUnit> children;
    };

    void addComponent(const QSharedPointer<ModuleComponentFilter> &node);
    void walk();
    void addRows(int node, int parent);
    int allowedId(const QStringList &allowed);
    const WalkPlan &walkPlan(const QString &purpose, int allowed);
    bool leadsToRow(const QString &purpose, int allowed);
    void readRecords();
    void makeRows();

    // Nodes and rows by the thousand: held by value, one block each.
    std::vector<WalkNode> nodes;
    QList<int> roots;
    std::vector<PendingRow> pending;
    // Per purpose, the metabase rows by object id (the answer's rows), the
    // fields the export takes and where each one's value is in the rows.
    struct Records
    {
        // The rows as read, and by object id (sorted by id; of two rows of
        // one id the later one).
        std::vector<QVector<QVariant>> rows;
        std::vector<std::pair<quint64, int>> byId;
        void add(quint64 id, QVector<QVariant> &&row);
        // Sorts the ids once every row is read.
        void finish();
        const QVector<QVariant> *find(quint64 id) const;
    };
    QHash<QString, Records> records;
    QHash<QString, QStringList> recordFields;
    QHash<QString, QVector<int>> recordColumns;
    QHash<QPair<QString, int>, bool> leadsToRowCache; // by purpose and allowed list
    QHash<QPair<QString, int>, WalkPlan> walkPlans; // by purpose and allowed list
    QList<QStringList> allowedLists;

    QSharedPointer<ModuleFilter> filter;
    MetadataExportModel *model = nullptr;
    QMap<quint64, QStringList> typeNames;
    QString componentPurpose;
    QFont font;
    QBrush background;
    int rowCount = 0;
    int typeLookupCount = 0;
};
