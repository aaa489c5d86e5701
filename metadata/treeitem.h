#pragma once

#include "zvmetadata_global.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// A node of a tree that groups a record list (one QVariantMap per record)
// by key fields. A node owns its children; it does not own its parent.
class ZVMETADATA_EXPORT TreeItem : public QObject
{
    Q_OBJECT

public:
    typedef void (*WalkCallback)(TreeItem *item, int depth);

    TreeItem(const QString &name, const QVariant &key, TreeItem *parent = nullptr);
    ~TreeItem() override;

    void appendChild(TreeItem *child);
    TreeItem *child(const QVariant &key);
    int childCount() const;
    TreeItem *parentItem();

    void addDataRec(const QVariantMap &record);
    // Rows outside 0 .. dataRecCount() - 1 give an empty record and a null value.
    QVariantMap dataRec(int row);
    int dataRecCount() const;
    QVariant data(int row, const QString &fieldName) const;

    QString getNodeKey();
    QString getNodeName();

    TreeItem *itemForPath(const QList<QVariant> &path);
    void walkNodeSubTree(TreeItem *item, WalkCallback enter, WalkCallback leave, int depth);
    void walkFromPath(const QList<QVariant> &path, WalkCallback enter, WalkCallback leave);

    QVariant nodeKey;
    QString nodeName;
    QList<TreeItem *> childItems;
    QList<QVariantMap> dataRecs;
    TreeItem *parentNode = nullptr;
};

// Groups the records by the key fields named in keyFields (comma separated);
// records sit at the last level. The caller owns the returned root "#Root".
ZVMETADATA_EXPORT TreeItem *mapFromArray(const QString &keyFields, const QList<QVariantMap> &records);
ZVMETADATA_EXPORT QList<quint64> getIdValues(const QList<QVariantMap> &records, const QString &idField);
ZVMETADATA_EXPORT QList<QVariant> getFieldValues(const QList<QVariantMap> &records, const QString &fieldName);
// The ids joined by ","; emptyText when there are no records.
ZVMETADATA_EXPORT QString getIdListAsString(const QList<QVariantMap> &records, const QString &idField,
                                            const QString &emptyText);
