#pragma once

#include "modulefilter.h"
#include "objecthelper.h"

#include <QBrush>
#include <QFont>
#include <QMap>
#include <QSharedPointer>
#include <QStringList>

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
    void addComponent(const QSharedPointer<ModuleComponentFilter> &node);
    void addObject(const ObjectHelper::ObjectInfo &object, QStandardItem *parent, QStringList allowed);

    QSharedPointer<ModuleFilter> filter;
    QStandardItemModel *model = nullptr;
    QMap<quint64, QStringList> typeNames;
    QString componentPurpose;
    QFont font;
    QBrush background;
    QBrush foreground;
    int rowCount = 0;
    int typeLookupCount = 0;
};
