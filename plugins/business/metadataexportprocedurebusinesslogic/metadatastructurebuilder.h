#pragma once

#include "modulefilter.h"
#include "objecthelper.h"

#include <QBrush>
#include <QFont>
#include <QMap>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

class QStandardItem;
class QStandardItemModel;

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
    QStandardItemModel *getModel() const { return model; }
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
        QStringList allowed;
        QString componentPurpose;
        QList<int> children;
    };

    void addComponent(const QSharedPointer<ModuleComponentFilter> &node);
    void walk();
    void addRows(int node, int parent);
    bool leadsToRow(const QString &purpose, const QStringList &allowed);
    void readRecords();
    void makeRows();

    QList<WalkNode> nodes;
    QList<int> roots;
    QList<PendingRow> pending;
    // Per purpose, the metabase rows by object id (the values in the order
    // of the purpose's fields below) and the fields the export takes.
    QHash<QString, QHash<quint64, QVector<QVariant>>> records;
    QHash<QString, QStringList> recordFields;
    QHash<QPair<QString, int>, bool> leadsToRowCache; // by purpose and allowed list
    QList<QStringList> allowedLists;
    int lastAllowed = -1;

    QSharedPointer<ModuleFilter> filter;
    QStandardItemModel *model = nullptr;
    QMap<quint64, QStringList> typeNames;
    QString componentPurpose;
    QFont font;
    QBrush background;
    int rowCount = 0;
    int typeLookupCount = 0;
};
