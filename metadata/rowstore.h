#pragma once

#include <QList>
#include <QMap>
#include <QtGlobal>

#include <memory>
#include <vector>

// Rows by row number, read like a hash of number to row. Rows sit in blocks
// of 256 in one vector of blocks, so a row costs no allocation of its own
// and a far window allocates only its blocks. Numbers beyond 16 million rows
// go to a side map.
//
// clear() only marks the rows absent: their storage (and what a row keeps
// in it, such as the capacity of its cell list) is taken again by the next
// rows written under the same numbers, so a refresh that reads the rows
// again allocates and frees next to nothing. A row taken again is reset
// with its clear(), which must leave it equal to a default row. trim()
// gives back the storage from a number on; release() gives back all.
//
// Iteration goes up the row numbers.
template<typename Row>
class RowStore
{
    static constexpr int blockBits = 8;
    static constexpr int blockSize = 1 << blockBits;
    static constexpr quint32 denseLimit = 1u << 24;

    struct Block
    {
        Row rows[blockSize];
        quint64 present[blockSize / 64] = {};
        int count = 0;
        bool has(int at) const { return (present[at >> 6] >> (at & 63)) & 1u; }
        void mark(int at) { present[at >> 6] |= quint64(1) << (at & 63); }
        void unmark(int at) { present[at >> 6] &= ~(quint64(1) << (at & 63)); }
    };

public:
    RowStore() = default;
    RowStore(const RowStore &other) { *this = other; }
    RowStore(RowStore &&other) noexcept = default;
    RowStore &operator=(RowStore &&other) noexcept = default;
    RowStore &operator=(const RowStore &other)
    {
        if (this == &other)
            return *this;
        clear();
        for (auto it = other.constBegin(); it != other.constEnd(); ++it)
            insert(it.key(), it.value());
        return *this;
    }

    class const_iterator
    {
    public:
        quint32 key() const { return inSpill ? spillAt.key() : number; }
        const Row &value() const { return inSpill ? spillAt.value() : store->denseRow(number); }
        const Row &operator*() const { return value(); }
        const Row *operator->() const { return &value(); }
        const_iterator &operator++()
        {
            if (inSpill)
                ++spillAt;
            else
                settle(number + 1);
            return *this;
        }
        bool operator==(const const_iterator &other) const
        {
            return inSpill == other.inSpill && (inSpill ? spillAt == other.spillAt : number == other.number);
        }
        bool operator!=(const const_iterator &other) const { return !(*this == other); }

    private:
        friend class RowStore;
        const RowStore *store = nullptr;
        quint32 number = 0;
        bool inSpill = false;
        typename QMap<quint32, Row>::const_iterator spillAt;
        // The first present dense row from `from` on, else the side map.
        void settle(quint32 from)
        {
            const quint32 found = store->nextDense(from);
            if (found != denseLimit) {
                number = found;
                return;
            }
            inSpill = true;
            spillAt = store->spill.constBegin();
        }
    };

    const_iterator constBegin() const
    {
        const_iterator it;
        it.store = this;
        it.settle(0);
        return it;
    }
    const_iterator constEnd() const
    {
        const_iterator it;
        it.store = this;
        it.inSpill = true;
        it.spillAt = spill.constEnd();
        return it;
    }
    const_iterator begin() const { return constBegin(); }
    const_iterator end() const { return constEnd(); }
    const_iterator constFind(quint32 number) const
    {
        if (number >= denseLimit) {
            const_iterator it = constEnd();
            it.spillAt = spill.constFind(number);
            return it;
        }
        if (!contains(number))
            return constEnd();
        const_iterator it;
        it.store = this;
        it.number = number;
        return it;
    }

    int size() const { return held + spill.size(); }
    bool isEmpty() const { return size() == 0; }

    bool contains(quint32 number) const
    {
        if (number >= denseLimit)
            return spill.contains(number);
        const Block *block = blockAt(number);
        return block && block->has(int(number & (blockSize - 1)));
    }

    // A pointer to the row, or null when there is none.
    const Row *find(quint32 number) const
    {
        if (number >= denseLimit) {
            const auto found = spill.constFind(number);
            return found == spill.constEnd() ? nullptr : &found.value();
        }
        const Block *block = blockAt(number);
        const int at = int(number & (blockSize - 1));
        return block && block->has(at) ? &block->rows[at] : nullptr;
    }

    Row value(quint32 number) const
    {
        const Row *row = find(number);
        return row ? *row : Row();
    }
    Row value(quint32 number, const Row &otherwise) const
    {
        const Row *row = find(number);
        return row ? *row : otherwise;
    }

    // The row under the number, a default row made there when there is none.
    Row &operator[](quint32 number)
    {
        if (number >= denseLimit)
            return spill[number];
        Block &block = blockFor(number);
        const int at = int(number & (blockSize - 1));
        if (!block.has(at)) {
            block.rows[at].clear();
            markPresent(block, at);
        }
        return block.rows[at];
    }

    void insert(quint32 number, const Row &row) { (*this)[number] = row; }

    // The row under the number made anew (reset whether it was there or
    // not), for a writer that fills it whole.
    Row &take(quint32 number)
    {
        if (number >= denseLimit) {
            Row &row = spill[number];
            row.clear();
            return row;
        }
        Block &block = blockFor(number);
        const int at = int(number & (blockSize - 1));
        block.rows[at].clear();
        if (!block.has(at))
            markPresent(block, at);
        return block.rows[at];
    }

    int remove(quint32 number)
    {
        if (number >= denseLimit)
            return spill.remove(number);
        Block *block = blockAt(number);
        const int at = int(number & (blockSize - 1));
        if (!block || !block->has(at))
            return 0;
        block->rows[at].clear();
        block->unmark(at);
        --block->count;
        --held;
        return 1;
    }

    // Every row marked absent; the storage stays for the next rows.
    void clear()
    {
        if (held > 0) {
            for (const std::unique_ptr<Block> &block : blocks) {
                if (!block || block->count == 0)
                    continue;
                std::fill(std::begin(block->present), std::end(block->present), quint64(0));
                block->count = 0;
            }
            held = 0;
        }
        spill.clear();
    }

    // The storage of the rows from the number on given back (rows there are
    // dropped).
    void trim(quint32 from)
    {
        for (quint32 number = from; number < denseLimit && (number >> blockBits) < blocks.size();) {
            const size_t index = number >> blockBits;
            if ((number & (blockSize - 1)) == 0) {
                if (blocks[index])
                    held -= blocks[index]->count;
                blocks[index].reset();
                number += blockSize;
                continue;
            }
            if (blocks[index]) {
                const int at = int(number & (blockSize - 1));
                if (blocks[index]->has(at)) {
                    blocks[index]->unmark(at);
                    --blocks[index]->count;
                    --held;
                }
                blocks[index]->rows[at] = Row();
            }
            ++number;
        }
        while (!blocks.empty() && !blocks.back())
            blocks.pop_back();
        auto spillAt = spill.lowerBound(from);
        while (spillAt != spill.end())
            spillAt = spill.erase(spillAt);
    }

    void release()
    {
        blocks.clear();
        blocks.shrink_to_fit();
        spill.clear();
        held = 0;
    }

    // Room for the blocks up to that many rows.
    void reserve(int rows)
    {
        if (rows > 0)
            blocks.reserve(qMin<size_t>(size_t(rows + blockSize - 1) >> blockBits, denseLimit >> blockBits));
    }

    QList<quint32> keys() const
    {
        QList<quint32> result;
        result.reserve(size());
        for (auto it = constBegin(); it != constEnd(); ++it)
            result.append(it.key());
        return result;
    }

    QList<Row> values() const
    {
        QList<Row> result;
        result.reserve(size());
        for (auto it = constBegin(); it != constEnd(); ++it)
            result.append(it.value());
        return result;
    }

private:
    std::vector<std::unique_ptr<Block>> blocks;
    QMap<quint32, Row> spill;
    int held = 0;

    Block *blockAt(quint32 number) const
    {
        const size_t index = number >> blockBits;
        return index < blocks.size() ? blocks[index].get() : nullptr;
    }
    void markPresent(Block &block, int at)
    {
        block.mark(at);
        ++block.count;
        ++held;
    }
    Block &blockFor(quint32 number)
    {
        const size_t index = number >> blockBits;
        if (index >= blocks.size())
            blocks.resize(index + 1);
        if (!blocks[index])
            blocks[index].reset(new Block);
        return *blocks[index];
    }
    const Row &denseRow(quint32 number) const { return blocks[number >> blockBits]->rows[number & (blockSize - 1)]; }
    quint32 nextDense(quint32 from) const
    {
        for (size_t index = from >> blockBits; index < blocks.size(); ++index) {
            const Block *block = blocks[index].get();
            if (!block || block->count == 0)
                continue;
            int at = index == (from >> blockBits) ? int(from & (blockSize - 1)) : 0;
            for (; at < blockSize; ++at) {
                if (!(at & 63) && block->present[at >> 6] == 0) {
                    at += 63;
                    continue;
                }
                if (block->has(at))
                    return quint32(index << blockBits) | quint32(at);
            }
        }
        return denseLimit;
    }
};
