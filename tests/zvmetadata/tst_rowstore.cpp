// The rows of a data unit by row number: read like a hash, kept in blocks
// whose storage a refresh hands to the next rows.
#include "rowstore.h"

#include <QtTest>

namespace {

// A row that counts how often it was reset and keeps a "capacity" across
// resets, as a data unit's row keeps its cell vector.
struct Row
{
    int value = 0;
    QString text;
    QVector<int> cells;
    void clear()
    {
        value = 0;
        text.clear();
        cells.clear();
    }
};

QList<quint32> numbersOf(const RowStore<Row> &store)
{
    QList<quint32> numbers;
    for (auto it = store.constBegin(); it != store.constEnd(); ++it)
        numbers.append(it.key());
    return numbers;
}

} // namespace

class RowStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void readsLikeAHash()
    {
        RowStore<Row> store;
        QVERIFY(store.isEmpty());
        QVERIFY(!store.contains(0));
        QVERIFY(!store.find(7));
        QCOMPARE(store.value(7).value, 0);
        QCOMPARE(store.constFind(7), store.constEnd());

        // Near, across a block border, far away and past the dense part.
        const QList<quint32> numbers{0, 255, 256, 100000, (1u << 24) + 5, 4294967295u};
        for (quint32 n : numbers)
            store[n].value = int(n % 1000) + 1;
        store.insert(3, Row{42, QStringLiteral("три"), {}});
        QCOMPARE(store.size(), numbers.size() + 1);
        QCOMPARE(store.value(3).text, QStringLiteral("три"));
        QCOMPARE(store.find(100000)->value, 1);
        QCOMPARE(store.constFind(4294967295u).value().value, 296);
        QCOMPARE(store.value(9, Row{-1, {}, {}}).value, -1);

        // Iteration and keys go up the numbers; values follow them.
        const QList<quint32> expected{0, 3, 255, 256, 100000, (1u << 24) + 5, 4294967295u};
        QCOMPARE(numbersOf(store), expected);
        QCOMPARE(store.keys(), expected);
        QCOMPARE(store.values().at(1).value, 42);

        QCOMPARE(store.remove(255), 1);
        QCOMPARE(store.remove(255), 0);
        QCOMPARE(store.remove((1u << 24) + 5), 1);
        QVERIFY(!store.contains(255));
        QCOMPARE(store.size(), expected.size() - 2);

        // A copy is a store of its own.
        RowStore<Row> copy = store;
        copy[3].value = 7;
        QCOMPARE(store.value(3).value, 42);
        QCOMPARE(copy.keys(), store.keys());
    }

    void clearKeepsTheStorageForTheNextRows()
    {
        RowStore<Row> store;
        for (quint32 n = 0; n < 600; ++n) {
            Row &row = store[n];
            row.value = int(n);
            row.cells.reserve(32);
            row.cells.append(int(n));
        }
        store.clear();
        QVERIFY(store.isEmpty());
        QVERIFY(!store.contains(10));
        QCOMPARE(store.constBegin(), store.constEnd());

        // A row taken again starts as a default row in the old storage.
        Row &again = store[10];
        QCOMPARE(again.value, 0);
        QVERIFY(again.cells.isEmpty());
        QVERIFY(again.cells.capacity() >= 32);
        QCOMPARE(store.size(), 1);

        // take() resets a row whether it was there or not.
        store[11].value = 5;
        Row &taken = store.take(11);
        QCOMPARE(taken.value, 0);
        QCOMPARE(store.take(12).value, 0);
        QCOMPARE(store.size(), 3);
    }

    void trimAndReleaseGiveTheStorageBack()
    {
        RowStore<Row> store;
        for (quint32 n = 0; n < 1000; ++n)
            store[n].value = int(n) + 1;
        store[(1u << 24) + 1].value = 1;

        // From a number inside a block: the rows there go, the rest stays.
        store.trim(300);
        QCOMPARE(store.size(), 300);
        QVERIFY(store.contains(299));
        QVERIFY(!store.contains(300));
        QVERIFY(!store.contains((1u << 24) + 1));
        QCOMPARE(store.value(299).value, 300);
        // Rows written past the trim are new rows.
        QCOMPARE(store[700].value, 0);

        store.release();
        QVERIFY(store.isEmpty());
        QCOMPARE(store.keys(), QList<quint32>());
        store[5].value = 6;
        QCOMPARE(store.keys(), QList<quint32>{5});
    }
};

QTEST_GUILESS_MAIN(RowStoreTest)
#include "tst_rowstore.moc"
