#pragma once

#include "errorcode.h"
#include "enginetext.h"
#include "translatorcache.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVector>

#include <memory>
#include <new>
#include <type_traits>

class TranslatorCore;
struct QueryInfo;
struct QueryJNode;
struct QueryFNode;

using QueryInfoPtr = std::shared_ptr<QueryInfo>;
using QueryJNodePtr = std::shared_ptr<QueryJNode>;
using QueryFNodePtr = std::shared_ptr<QueryFNode>;

// Names to numbers in one open-addressed block (a hash node for every
// name, as QHash makes, was a block of its own to make and free for every
// item of a long list). A name added again keeps its first number.
class ZVMETAQUERY_EXPORT NameIndex
{
public:
    void clear()
    {
        m_slots.clear();
        m_count = 0;
    }
    bool isEmpty() const { return m_count == 0; }
    void reserve(int names)
    {
        int size = 16;
        while (size < 2 * names)
            size *= 2;
        if (size > m_slots.size())
            rehash(size);
    }
    // The number kept for the name (the one given when it is new).
    int insert(const QString &name, int value)
    {
        if (2 * (m_count + 1) > m_slots.size())
            rehash(qMax(16, 2 * m_slots.size()));
        const uint hash = qHash(name);
        Slot &slot = m_slots[find(name, hash)];
        if (slot.used)
            return slot.value;
        slot.name = name;
        slot.hash = hash;
        slot.value = value;
        slot.used = true;
        ++m_count;
        return value;
    }
    // Where the name's number is kept, nullptr when the name is not there.
    int *value(const QString &name)
    {
        if (m_count == 0)
            return nullptr;
        Slot &slot = m_slots[find(name, qHash(name))];
        return slot.used ? &slot.value : nullptr;
    }
    int valueOf(const QString &name) const
    {
        const int *kept = const_cast<NameIndex *>(this)->value(name);
        return kept ? *kept : -1;
    }

private:
    struct Slot
    {
        QString name;
        uint hash = 0;
        int value = -1;
        bool used = false;
    };
    int find(const QString &name, uint hash) const
    {
        const int mask = m_slots.size() - 1;
        for (int i = int(hash & uint(mask));; i = (i + 1) & mask) {
            const Slot &slot = m_slots.at(i);
            if (!slot.used || (slot.hash == hash && slot.name == name))
                return i;
        }
    }
    void rehash(int size)
    {
        QVector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(size);
        for (Slot &slot : old)
            if (slot.used)
                m_slots[find(slot.name, slot.hash)] = std::move(slot);
    }

    QVector<Slot> m_slots;
    int m_count = 0;
};

// One expression of a query node as a flat list of typed elements.
struct ZVMETAQUERY_EXPORT QueryExpression
{
    struct ZVMETAQUERY_EXPORT ElementExpression
    {
        QByteArray kind;
        QString text;
        QString castType;

        ElementExpression() = default;
        ElementExpression(const QByteArray &kind, const QString &text) : kind(kind), text(text) {}
        bool isField() const { return mqtext::isName(kind, "field"); }
        bool isParam() const { return mqtext::isName(kind, "param"); }
        bool isValue() const { return mqtext::isName(kind, "value"); }
    };

    QVector<ElementExpression> elements;
    QString alias;
    QString fieldName;

    QueryExpression() = default;
    QueryExpression(const QueryExpression &other) = default;
    // A list that grows moves its expressions to the new block: a copy
    // touched each expression's elements and alias, spread over the heap,
    // to count them up and down again (a select list of thousands of
    // columns is moved a dozen times while it is parsed). The SQL name is
    // copied, not taken: a list that shifts its entries (insert) moves
    // into a new slot and then assigns to the old one, which keeps its
    // name as it did when the shift copied.
    QueryExpression(QueryExpression &&other) noexcept
        : elements(std::move(other.elements)), alias(std::move(other.alias)), fieldName(other.fieldName)
    {
    }
    // Assignment keeps the target's SQL name.
    QueryExpression &operator=(const QueryExpression &other)
    {
        elements = other.elements;
        alias = other.alias;
        return *this;
    }

    void appendElements(const QueryExpression &other) { elements += other.elements; }
    QString getAlias() const { return alias; }
    void setAlias(const QString &a) { alias = a; }
    QString ensureAlias(const QueryInfo &node, quint64 n);
    void setSqlName(const QString &text);
    bool isEmpty() const { return elements.isEmpty(); }
    QVector<QueryExpression> split(const QString &separator) const;
    void removeFirstElement() { elements.removeFirst(); }
    void clear()
    {
        // A list shared with a copy (an expression just appended to its
        // clause) is let go rather than copied to be emptied; the room is
        // kept for the next expression.
        if (elements.isDetached()) {
            elements.clear();
        } else {
            const int room = elements.size();
            elements = QVector<ElementExpression>();
            elements.reserve(room);
        }
        alias.clear();
    }
    void addElement(const QByteArray &kind, const QString &text) { elements.append({kind, text}); }
    // Spreads the casts of each AND/OR/comma-separated run to the field
    // references of that run.
    ErrorCode applyTypeQualifiers(QueryInfo &node) const;
};

// Made of Qt's relocatable values: lists move elements as bytes. (Not so
// QueryExpression: its assignment keeps the target's SQL name, which lists
// rely on when they shift entries.)
Q_DECLARE_TYPEINFO(QueryExpression::ElementExpression, Q_MOVABLE_TYPE);

// One FROM-list entry.
struct ZVMETAQUERY_EXPORT QuerySourceItem
{
    QByteArray kind;
    QStringList nameParts;
    QString alias;
    QString sqlName;
    QByteArray joinType;
    QueryExpression joinCondition;
    DBTableInner *table = nullptr;

    QuerySourceItem() = default;
    QuerySourceItem(const QByteArray &kind, const QString &sqlName, const QStringList &nameParts)
        : kind(kind), nameParts(nameParts), sqlName(sqlName)
    {
    }
    QString getName() const;
};

// One step of a field reference's resolution through the join tree.
struct ZVMETAQUERY_EXPORT QueryFNode
{
    QueryJNodePtr node;
    bool inheritedFlag = false;
    bool notFound = false;
    // Most steps lead on to one step or none: held in place, without a
    // block of their own.
    QVarLengthArray<QueryFNodePtr, 1> next;

    QueryFNode() = default;
    QueryFNode(const QueryJNodePtr &node, bool inheritedFlag) : node(node), inheritedFlag(inheritedFlag) {}

    void clear();
    QueryFNodePtr clone() const;
    // The last leaf below this step (non-owning while the tree is held).
    QueryFNode *lastLeaf();
    QVector<QueryJNodePtr> leafJoinNodes() const;
};

// One field reference of a query node.
struct ZVMETAQUERY_EXPORT QueryFieldItem
{
    QString name;
    QString typeQualifier;
    QStringList pathParts;
    QueryFNodePtr resolution;
    bool external = false;
    bool valueOnly = false;
    qint32 sourceIndex = -1;
    bool noPrefix = false;
    // The number of a name "f<n>" as the parser gives them, -1 while not
    // read (or not such a name): the look-up by name reads it here, not
    // from the name's text. In the room the flags leave, no larger.
    mutable qint32 number = -1;
    QueryExpression replacement;

    QueryFieldItem() = default;
    QueryFieldItem(const QString &name, const QStringList &path);
    QString toText() const;
};

// Field references keep their addresses while new ones are added (formula
// expansion registers references while others are being resolved).
// The field references of a query part, in the order they were added. An
// item stays where it is while more are added (references to it are kept
// across additions), as in a deque; unlike a deque, an empty list holds no
// memory and a short one a small block: chunks of 4, 8, 16 and 32 items,
// then 64 each (a deque's map and its first block of 512 bytes came with
// every part of a long UNION).
class ZVMETAQUERY_EXPORT FieldItemList
{
public:
    template <bool constant>
    class Iterator
    {
    public:
        using List = typename std::conditional<constant, const FieldItemList, FieldItemList>::type;
        using Item = typename std::conditional<constant, const QueryFieldItem, QueryFieldItem>::type;
        Iterator(List *list, size_t at) : m_list(list), m_at(at) {}
        Item &operator*() const { return (*m_list)[m_at]; }
        Item *operator->() const { return &(*m_list)[m_at]; }
        Iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator==(const Iterator &other) const { return m_at == other.m_at; }
        bool operator!=(const Iterator &other) const { return m_at != other.m_at; }

    private:
        List *m_list;
        size_t m_at;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    FieldItemList() = default;
    FieldItemList(const FieldItemList &other)
    {
        for (const QueryFieldItem &item : other)
            push_back(item);
    }
    FieldItemList(FieldItemList &&other) noexcept { swap(other); }
    FieldItemList &operator=(const FieldItemList &other)
    {
        if (this != &other) {
            FieldItemList copy(other);
            swap(copy);
        }
        return *this;
    }
    FieldItemList &operator=(FieldItemList &&other) noexcept
    {
        FieldItemList taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~FieldItemList() { clear(); }

    void swap(FieldItemList &other) noexcept
    {
        std::swap(m_chunks, other.m_chunks);
        std::swap(m_size, other.m_size);
    }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    QueryFieldItem &operator[](size_t i) { return *slot(i); }
    const QueryFieldItem &operator[](size_t i) const { return *slot(i); }
    QueryFieldItem &front() { return *slot(0); }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_size); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

    void push_back(const QueryFieldItem &item)
    {
        new (room()) QueryFieldItem(item);
        ++m_size;
    }
    void push_back(QueryFieldItem &&item)
    {
        new (room()) QueryFieldItem(std::move(item));
        ++m_size;
    }
    // Calls done with each item in order, then destroys it; a chunk is
    // freed as soon as its items are, while they are still at hand.
    template <typename Done>
    void releaseEach(Done done)
    {
        size_t chunk = 0;
        size_t offset = 0;
        for (size_t i = 0; i < m_size; ++i) {
            QueryFieldItem *item = m_chunks[int(chunk)] + offset;
            done(*item);
            item->~QueryFieldItem();
            if (++offset == capacityOf(chunk) || i + 1 == m_size) {
                ::operator delete(m_chunks[int(chunk)]);
                m_chunks[int(chunk)] = nullptr;
                ++chunk;
                offset = 0;
            }
        }
        // Chunks given room that no item reached.
        for (int c = int(chunk); c < m_chunks.size(); ++c)
            ::operator delete(m_chunks[c]);
        m_chunks.clear();
        m_size = 0;
    }
    void clear()
    {
        releaseEach([](QueryFieldItem &) {});
    }

private:
    static size_t capacityOf(size_t chunk) { return chunk < 4 ? size_t(4) << chunk : 64; }
    static size_t chunkOf(size_t i, size_t &offset)
    {
        if (i < 60) {
            const size_t chunk = size_t(31 - __builtin_clz(unsigned(i / 4 + 1)));
            offset = i - 4 * ((size_t(1) << chunk) - 1);
            return chunk;
        }
        offset = (i - 60) % 64;
        return 4 + (i - 60) / 64;
    }
    QueryFieldItem *slot(size_t i) const
    {
        size_t offset = 0;
        const size_t chunk = chunkOf(i, offset);
        return m_chunks[int(chunk)] + offset;
    }
    QueryFieldItem *room()
    {
        size_t offset = 0;
        const size_t chunk = chunkOf(m_size, offset);
        if (chunk == size_t(m_chunks.size()))
            m_chunks.append(static_cast<QueryFieldItem *>(::operator new(sizeof(QueryFieldItem) * capacityOf(chunk))));
        return m_chunks[int(chunk)] + offset;
    }

    QVarLengthArray<QueryFieldItem *, 4> m_chunks;
    size_t m_size = 0;
};

// One function call.
struct ZVMETAQUERY_EXPORT QueryFunctionItem
{
    QString functionName;
    QueryExpression arguments;

    QueryFunctionItem() = default;
    QueryFunctionItem(const QString &name, const QueryExpression &args) : functionName(name), arguments(args) {}
};

// A node of the join tree built by name resolution.
struct ZVMETAQUERY_EXPORT QueryJNode
{
    QString name;
    QString column;
    QString sqlAlias;
    QString sourceName;
    qint32 index = 0;
    FieldTypeInner fieldType;
    QByteArray joinMode = QByteArrayLiteral("root");
    bool complexPart = false;
    DBTableInner *table = nullptr;
    // The columns of a query node: name -> SQL name. A table node reads
    // its table's fields instead (tableColumns), see hasColumn.
    QHash<QString, QString> columns;
    bool tableColumns = false;
    QByteArray kind;
    // Back link, non-owning, so a dropped tree frees itself.
    std::weak_ptr<QueryJNode> parent;
    QVector<QueryJNodePtr> children;

    QueryJNode(const QString &name, const QString &column, const QString &sqlAlias,
               const QString &sourceName, qint32 index, const FieldTypeInner &fieldType)
        : name(name), column(column), sqlAlias(sqlAlias), sourceName(sourceName), index(index),
          fieldType(fieldType)
    {
    }

    QueryJNodePtr parentNode() const { return parent.lock(); }
    bool hasColumn(const QString &name) const
    {
        if (tableColumns)
            return table && table->findField(name);
        return columns.contains(name);
    }
    void setTable(DBTableInner *t);
    void setQuery(const QueryInfoPtr &query);
    QueryJNodePtr findChild(const QString &sourceName) const;
    QueryJNodePtr findChildBySqlAlias(const QString &alias) const;
    // The children of that name; a few at most, held without a block of
    // their own (a name is resolved once per reference of a long list).
    QVarLengthArray<QueryJNodePtr, 4> findChildrenByName(const QString &name) const;
    // A field of this source or link node; *temporary receives a record made
    // for a sub-query column, which the caller owns.
    const DBFieldInner *findField(const QString &name, std::unique_ptr<DBFieldInner> &temporary) const;
    void releaseLinks();
};

// One query node: a statement or sub-statement of a meta query.
struct ZVMETAQUERY_EXPORT QueryInfo : public std::enable_shared_from_this<QueryInfo>
{
    QString name;
    QString alias;
    QByteArray queryType;
    QString unionType;
    QString sqlText;
    FieldItemList fieldItems;
    QVector<QueryInfoPtr> subQueries;
    QHash<QString, QueryFunctionItem> functions;
    // The enclosing node; non-owning, so parent and child never keep each
    // other alive.
    std::weak_ptr<QueryInfo> parent;
    QVector<QueryInfoPtr> withQueries;
    QVector<QueryInfoPtr> unionParts;
    QueryJNodePtr joinRoot;
    QVector<qint32> writtenJoins;
    QStringList params;
    QVector<QuerySourceItem> sources;
    QVector<QueryExpression> selectList;
    QueryExpression where;
    QVector<QueryExpression> orderBy;
    QVector<QueryExpression> groupBy;
    QueryExpression limit;
    QueryExpression offset;
    QueryExpression conflictAction;
    QVector<QueryExpression> setList;
    QVector<QueryExpression> insertFields;
    QVector<QueryExpression> insertValues;
    QVector<QueryExpression> returning;
    QVector<QueryExpression> withList;
    QVector<QueryExpression> conflictTarget;
    QueryExpression formula;
    bool withRecursive = false;
    // A FROM entry wrapped into this generated sub-query (for a join
    // condition that walks a link) under a "SELECT *": its whole row is
    // selected first as one column, which the star over the wrap expands
    // to the entry's own columns without those added for the path.
    bool ownColumnsFirst = false;
    qint32 nameCounter = 0;
    bool privilegMode = false;

    QueryInfo(const QString &name, qint32 counterSeed) : name(name), nameCounter(counterSeed) {}
    explicit QueryInfo(const QByteArray &statementKind) : queryType(statementKind) {}
    QueryInfo(const QueryInfo &other);
    QueryInfo &operator=(const QueryInfo &) = delete;

    QueryInfoPtr parentNode() const { return parent.lock(); }
    QueryInfoPtr self() { return shared_from_this(); }
    // A copy that shares nothing with this node: clauses, sub-queries and
    // UNION parts are copied, links inside the tree point into the copy,
    // and names are resolved again when the copy is generated. (The copy
    // constructor, by contrast, shares the child nodes.)
    QueryInfoPtr deepCopy() const;

    // Lookups and edits.
    QueryInfoPtr findSubQuery(const QString &name) const;
    QueryInfoPtr findQueryInScope(const QString &name) const;
    QueryFieldItem *findNamedItem(const QString &name);
    const QueryFieldItem *findNamedItem(const QString &name) const;
    QString getFieldLastPart(const QString &name) const;
    bool hasSource(const QString &name) const;
    static qint32 depth(const QueryInfoPtr &node);
    int setLastSourceAlias(const QString &alias);
    int setLastSourceCondition(const QueryExpression &condition);
    int setLastSourceJoinType(const QByteArray &joinType);
    void clearSelectList() { selectList.clear(); }
    void clearWhere() { where = QueryExpression(); where.fieldName.clear(); }
    void clearGroupBy() { groupBy.clear(); }
    void clearOrderBy() { orderBy.clear(); }
    void releaseLinks();
    // releaseLinks for a model used no more, its select list let go too.
    void release();
    // Lets go of what name resolution built for one generation (the join
    // tree and the field references' steps); the next generation builds
    // them again.
    void releaseResolution();
    void releaseModel(bool selectItems);

    // Items the parser registers.
    QString addFieldItem(const QStringList &parts);
    void addTableSource(const QStringList &parts) { sources.append(QuerySourceItem(QByteArrayLiteral("table"), QString(), parts)); }
    void addQuerySource(const QString &name) { sources.append(QuerySourceItem(QByteArrayLiteral("query"), name, QStringList())); }
    void addWithSource(const QString &name) { sources.append(QuerySourceItem(QByteArrayLiteral("queryWith"), name, QStringList())); }
    void addSourceCopy(const QuerySourceItem &item) { sources.append(item); }

    // Name resolution.
    ErrorCode resolveNames(TranslatorCore &core);
    ErrorCode addSourceNode(TranslatorCore &core, QuerySourceItem &entry, const QueryJNodePtr &parentNode,
                            bool external, int listIndex, int level, int nodeIndex);
    ErrorCode bindFieldReferences(FieldItemList &items);
    ErrorCode resolvePath(TranslatorCore &core, const QueryJNodePtr &j, QueryFNode *s, QueryFieldItem &r,
                          int a, int &counter, bool flag);
    ErrorCode resolveFieldStep(TranslatorCore &core, const DBFieldInner &f, const QueryJNodePtr &j,
                               QueryFNode *s, QueryFieldItem &r, int a, int &counter, bool flag);
    // fieldAlias names the field whose stored text is expanded (for the
    // error of a text that leads back to itself).
    ErrorCode resolveFormula(TranslatorCore &core, const QString &text, const QueryJNodePtr &j,
                             QueryFNode *s, QueryFieldItem &r, int a, int &counter, bool flag,
                             const QString &fieldAlias);

    // Meta-query text writer.
    QString toMetaQueryText();
    static QString queryToText(const QueryInfoPtr &node);
    static QString selectToText(const QueryInfoPtr &node);
    static QString fromListToText(const QueryInfoPtr &node);
    static QString expressionToText(const QueryExpression &expression, const QueryInfoPtr &node);

private:
    QueryInfoPtr copyTree(QHash<const QueryInfo *, QueryInfoPtr> &copies) const;
    static QString withReference(const QueryInfoPtr &node, const QuerySourceItem &entry);
    static QString sourcesToText(const QueryInfoPtr &node, int first, int end);
    static QString listToText(const QVector<QueryExpression> &list, const QueryInfoPtr &node, bool withAliases,
                              const QString &separator);
    static QString whereAndReturningToText(const QueryInfoPtr &node);
    static QString insertToText(const QueryInfoPtr &node);
    static QString updateToText(const QueryInfoPtr &node);
    static QString deleteToText(const QueryInfoPtr &node);
    static QString writeExpression(const QueryExpression &expression, const QueryInfoPtr &node,
                                   bool functionArguments);
    // Index of the field reference in fieldItems, -1 when none.
    int fieldIndex(const QString &name) const;

public:
    // Whether an item of the select list parsed so far was given this
    // alias (ORDER BY and GROUP BY read a single name as one). The items
    // are read, not a list of the aliases beside them (which held a second
    // reference to every alias, let go in a pass of its own).
    bool hasSelectAlias(const QString &alias) const;
    // The first select item of that alias, -1 when none. Made at the start
    // of each generation, once the items have their aliases.
    // Gives the items still without them their names first.
    int selectItemByAlias(const QString &alias);
    // A generation gives each select item its alias (one of its own for a
    // column without one) and its SQL name as the item is written, not in
    // a pass of its own before: at thousands of columns that pass read the
    // whole list once more, which no longer fits the cache. Whatever reads
    // the names of others asks for them first (selectItemByAlias), and the
    // generation names what is left when it ends, whatever its result.
    void deferSelectNames() { m_selectNamesFrom = 0; }
    // Names the items up to and including the one given (not yet named).
    void nameSelectItemsThrough(int last);
    void nameSelectItemsLeft() { nameSelectItemsThrough(selectList.size() - 1); }
    void forgetSelectItemAliases() const
    {
        if (m_selectAliasIndexes) {
            m_selectAliasIndexes->items.clear();
            m_selectAliasIndexes->itemsMade = false;
        }
    }

private:
    // Both made on the first look-up only (most statements have none): a
    // search of the list for each name of a long ORDER BY was quadratic.
    // A part of a long UNION holds no more than the pointer.
    struct SelectAliasIndexes
    {
        NameIndex parsed;
        int indexedParsed = 0;
        NameIndex items;
        bool itemsMade = false;
    };
    SelectAliasIndexes &selectAliasIndexes() const;
    mutable std::unique_ptr<SelectAliasIndexes> m_selectAliasIndexes;
    // The first select item a generation has still to name, -1 for none.
    int m_selectNamesFrom = -1;

    // The field references by name, for fieldIndex: fieldItems only grows
    // (addFieldItem, the copy) until releaseLinks empties it, so the items
    // past indexedFieldItems are added at the next look-up. A long select
    // list looks up each of its thousands of names; a search through the
    // list each time made the translation quadratic in the text.
    mutable QHash<QString, int> fieldItemIndexes;
    mutable qint64 firstFieldNumber = -1;
    mutable qint64 lastFieldNumber = -1;
    mutable bool numberedFieldItems = true;
    mutable size_t indexedFieldItems = 0;
};
