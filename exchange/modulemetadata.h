#pragma once

// The metadata of one module as plain table rows: every row of the module in
// every "s_meta" table that refers to "t_module", with the tables' foreign
// keys and column types. Loaded from the database, written to and read from
// a module metadata file, and compared with (and applied to) another
// database's copy, rows matched by uuid.

#include "zvexchange_global.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector>

namespace metadata {

struct MetadataForeignKey
{
    QString elementName;
    QString foreignTable;
    QString foreignElement;
};

struct MetadataEntity
{
    QString name;
    int size = 0;
    // Column name -> one entry per row; a null text is SQL NULL.
    QHash<QString, QVector<QString>> elements;
    QList<MetadataForeignKey> fks;
    // Column name -> data type of the information schema.
    QHash<QString, QString> items;

    // Row of the first entry of column equal to value, -1 when none (texts
    // compared; null and empty are equal). Indexes are built on first use.
    int findRow(const QString &column, const QString &value) const;

private:
    mutable QHash<QString, QHash<QString, int>> indexes;
};

struct MetadataModel
{
    QString version;
    QString moduleId;
    QHash<QString, MetadataEntity> entities;
};

class ZVEXCHANGE_EXPORT MetadataLoader
{
public:
    MetadataLoader() = default;
    MetadataLoader(const MetadataLoader &other) = default;
    MetadataLoader &operator=(const MetadataLoader &other) = default;
    ~MetadataLoader() = default;

    bool loadModel(qulonglong moduleId, const QString &version, bool withDependencies, bool withModuleTable);
    QSharedPointer<MetadataModel> getModel() const { return model; }

private:
    QSharedPointer<MetadataModel> model;
};

class ZVEXCHANGE_EXPORT MetadataSerializer
{
public:
    // The most rows one entity of a file may declare.
    static constexpr qint64 maxEntitySize = 10000000;

    static QString serialize(QSharedPointer<MetadataModel> model, QFile &file);
    static QString deserialize(QSharedPointer<MetadataModel> &model, QFile &file);
};

class ZVEXCHANGE_EXPORT ModuleComparator
{
public:
    struct ItemAction
    {
        MetadataEntity *entity = nullptr;
        int index = 0;
        int action = 0; // 1 insert, 2 update, 3 delete
        QSharedPointer<MetadataModel> model;
    };

    static QSharedPointer<QList<ItemAction>> compare(QSharedPointer<MetadataModel> current,
                                                     QSharedPointer<MetadataModel> incoming,
                                                     const QString &keyColumn);
    static bool updateModel(QSharedPointer<MetadataModel> current, QSharedPointer<MetadataModel> incoming,
                            QSharedPointer<QList<ItemAction>> actions);
};

} // namespace metadata
