// Record trees and value lists over record lists.
#include "treeitem.h"

#include <QtTest>

#include <memory>

namespace {
// Log shared by the two walk callbacks, which get just a node and a depth and so have no place of
// their own to write to. It keeps growing until a test clears it, so clear it before each walk.
QStringList visits;
void enterNode(TreeItem *item, int depth)
{
    // Key and depth run together: key "a" at depth 2 is logged as "+a2" on entry and "-a2" on
    // leaving.
    visits.append(QStringLiteral("+%1%2").arg(item->getNodeKey()).arg(depth));
}
void leaveNode(TreeItem *item, int depth)
{
    visits.append(QStringLiteral("-%1%2").arg(item->getNodeKey()).arg(depth));
}

// An invalid org leaves the field out of the record altogether, which is how a test gets a record
// without its grouping key.
QVariantMap record(const QVariant &org, const QVariant &store, int id)
{
    QVariantMap map;
    if (org.isValid())
        map.insert(QStringLiteral("org"), org);
    map.insert(QStringLiteral("store"), store);
    map.insert(QStringLiteral("id"), id);
    return map;
}
} // namespace

class TestTreeItem : public QObject
{
    Q_OBJECT

private slots:
    void groupsByTrimmedKeysInFirstSeenOrder()
    {
        // The first and last records share the keys 2 and "a", so they meet in one leaf. Org 2 is
        // seen before org 1 and therefore stays the first child; sorted keys would swap them.
        const QList<QVariantMap> records{record(2, QStringLiteral("a"), 1), record(1, QStringLiteral("b"), 2),
                                         record(2, QStringLiteral("b"), 3), record(2, QStringLiteral("a"), 4)};
        std::unique_ptr<TreeItem> root(mapFromArray(QStringLiteral("  org ,  store "), records));
        QCOMPARE(root->getNodeName(), QStringLiteral("#Root"));
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(root->childItems.at(0)->nodeKey.toInt(), 2);
        QCOMPARE(root->childItems.at(0)->getNodeName(), QStringLiteral("org"));
        // Records hang on the node of the last key; the root counts none of those below it.
        QCOMPARE(root->dataRecCount(), 0);
        TreeItem *leaf = root->itemForPath({2, QStringLiteral("a")});
        QVERIFY(leaf);
        QCOMPARE(leaf->dataRecCount(), 2);
        QCOMPARE(leaf->data(1, QStringLiteral("id")).toInt(), 4);
        QCOMPARE(leaf->parentItem()->parentItem(), root.get());
        // A path starts with a first-level key, and "a" is a key of the second level.
        QVERIFY(!root->itemForPath({QStringLiteral("a")}));
        QCOMPARE(root->itemForPath({}), root.get());
    }

    void missingKeyFiledUnderNull()
    {
        const QList<QVariantMap> records{record(QVariant(), QStringLiteral("a"), 1)};
        std::unique_ptr<TreeItem> root(mapFromArray(QStringLiteral("org"), records));
        QCOMPARE(root->childCount(), 1);
        TreeItem *node = root->childItems.first();
        QVERIFY(node->nodeKey.isNull());
        // The tree's record gains the missing field, while the caller's record stays as it was.
        QVERIFY(node->dataRec(0).contains(QStringLiteral("org")));
        QVERIFY(!records.first().contains(QStringLiteral("org")));
        // An empty key text is one key with an empty name.
        std::unique_ptr<TreeItem> plain(mapFromArray(QString(), records));
        QCOMPARE(plain->childCount(), 1);
        QVERIFY(plain->childItems.first()->dataRec(0).contains(QString()));
        std::unique_ptr<TreeItem> none(mapFromArray(QStringLiteral("org"), {}));
        QCOMPARE(none->childCount(), 0);
    }

    void walksInPreAndPostOrder()
    {
        const QList<QVariantMap> records{record(1, QStringLiteral("a"), 1), record(1, QStringLiteral("b"), 2)};
        std::unique_ptr<TreeItem> root(mapFromArray(QStringLiteral("org,store"), records));
        visits.clear();
        // The start node itself is visited, at depth 1, and a node is left after its children.
        root->walkFromPath({1}, enterNode, leaveNode);
        QCOMPARE(visits, (QStringList{"+11", "+a2", "-a2", "+b2", "-b2", "-11"}));
        visits.clear();
        root->walkFromPath({9}, enterNode, leaveNode);
        QVERIFY(visits.isEmpty());
    }

    void valueLists()
    {
        QList<QVariantMap> records{record(1, QStringLiteral("a"), 12), record(1, QStringLiteral("b"), 7)};
        // One id is text and the other a number; both must come out as numbers.
        records[0].insert(QStringLiteral("id"), QStringLiteral("12"));
        QCOMPARE(getIdValues(records, QStringLiteral("id")), (QList<quint64>{12, 7}));
        QCOMPARE(getIdListAsString(records, QStringLiteral("id"), QStringLiteral("-1")), QStringLiteral("12,7"));
        // A missing field counts as 0 for each record. The fallback text is for an empty record
        // list.
        QCOMPARE(getIdListAsString(records, QStringLiteral("nope"), QString()), QStringLiteral("0,0"));
        QCOMPARE(getIdListAsString({}, QStringLiteral("id"), QStringLiteral("NULL")), QStringLiteral("NULL"));
        QCOMPARE(getFieldValues(records, QStringLiteral("store")),
                 (QList<QVariant>{QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(getFieldValues(records, QStringLiteral("nope")).first().isNull());
    }
};

QTEST_GUILESS_MAIN(TestTreeItem)
#include "tst_treeitem.moc"
