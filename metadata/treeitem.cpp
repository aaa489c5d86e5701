/*
 * Groups flat records into a tree with one level per key field, then finds nodes by key path and
 * walks subtrees. The grouping function builds the tree through the same child lookup that path
 * searches use, so both match keys alike. Separate helpers pull one field out of a record list as
 * ids, values or joined text.
 */
#include "treeitem.h"

TreeItem::TreeItem(const QString &name, const QVariant &key, TreeItem *parent)
    : nodeKey(key), nodeName(name), parentNode(parent)
{
}

TreeItem::~TreeItem()
{
    // Nodes get no QObject parent, so this is what frees the subtree: each child deletes its own
    // children in turn.
    qDeleteAll(childItems);
}

void TreeItem::appendChild(TreeItem *child)
{
    // Ownership passes to this node, but the child's parentNode is not set here; it must already
    // have been given to the constructor.
    childItems.append(child);
}

TreeItem *TreeItem::child(const QVariant &key)
{
    // Linear scan, so the first child with an equal key wins.
    for (TreeItem *item : qAsConst(childItems)) {
        if (item->nodeKey == key)
            return item;
    }
    return nullptr;
}

int TreeItem::childCount() const
{
    return childItems.size();
}

TreeItem *TreeItem::parentItem()
{
    return parentNode;
}

void TreeItem::addDataRec(const QVariantMap &record)
{
    dataRecs.append(record);
}

QVariantMap TreeItem::dataRec(int row)
{
    return dataRecs.value(row);
}

int TreeItem::dataRecCount() const
{
    return dataRecs.size();
}

QVariant TreeItem::data(int row, const QString &fieldName) const
{
    return dataRecs.value(row).value(fieldName);
}

QString TreeItem::getNodeKey()
{
    return nodeKey.toString();
}

QString TreeItem::getNodeName()
{
    return nodeName;
}

TreeItem *TreeItem::itemForPath(const QList<QVariant> &path)
{
    // An empty path yields this node itself.
    TreeItem *item = this;
    for (const QVariant &key : path) {
        item = item->child(key);
        if (!item)
            return nullptr;
    }
    return item;
}

void TreeItem::walkNodeSubTree(TreeItem *item, WalkCallback enter, WalkCallback leave, int depth)
{
    if (!item)
        return;
    if (enter)
        enter(item, depth);
    // Children are visited between the two callbacks, so enter runs parents first and leave runs
    // children first.
    for (TreeItem *child : qAsConst(item->childItems))
        walkNodeSubTree(child, enter, leave, depth + 1);
    if (leave)
        leave(item, depth);
}

void TreeItem::walkFromPath(const QList<QVariant> &path, WalkCallback enter, WalkCallback leave)
{
    TreeItem *item = itemForPath(path);
    // The found node has depth 1, its children 2; an unknown path calls nothing.
    if (item)
        walkNodeSubTree(item, enter, leave, 1);
}

TreeItem *mapFromArray(const QString &keyFields, const QList<QVariantMap> &records)
{
    QStringList keys = keyFields.trimmed().split(QLatin1Char(','));
    for (QString &key : keys)
        key = key.trimmed();
    auto *root = new TreeItem(QStringLiteral("#Root"), QVariant(), nullptr);
    for (const QVariantMap &source : records) {
        QVariantMap record = source;
        TreeItem *node = root;
        for (int j = 0; j < keys.size(); ++j) {
            // A missing key field is added to the stored copy as null.
            const QVariant key = record[keys.at(j)];
            // With keys "a,b", records {a:1,b:2} and {a:1,b:3} share node 1, which gets children 2
            // and 3 holding one record each.
            TreeItem *next = node->child(key);
            if (!next) {
                next = new TreeItem(keys.at(j), key, node);
                node->appendChild(next);
            }
            if (j == keys.size() - 1)
                next->addDataRec(record);
            node = next;
        }
    }
    return root;
}

QList<quint64> getIdValues(const QList<QVariantMap> &records, const QString &idField)
{
    QList<quint64> ids;
    // A missing or non-numeric id becomes 0, and duplicates stay, so positions match the records.
    for (const QVariantMap &record : records)
        ids.append(record.value(idField).toULongLong());
    return ids;
}

QList<QVariant> getFieldValues(const QList<QVariantMap> &records, const QString &fieldName)
{
    QList<QVariant> values;
    for (const QVariantMap &record : records)
        values.append(record.value(fieldName));
    return values;
}

QString getIdListAsString(const QList<QVariantMap> &records, const QString &idField, const QString &emptyText)
{
    const QList<quint64> ids = getIdValues(records, idField);
    if (ids.isEmpty())
        return emptyText;
    QStringList texts;
    for (quint64 id : ids)
        texts.append(QString::number(id));
    return texts.join(QLatin1Char(','));
}
