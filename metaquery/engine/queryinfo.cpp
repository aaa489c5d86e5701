#include "queryinfo.h"

#include <QVarLengthArray>

#include <algorithm>
#include <limits>

#include "enginetext.h"

using namespace mqtext;

// ---- expressions ----------------------------------------------------------

QString QueryExpression::ensureAlias(const QueryInfo &node, quint64 n)
{
    if (alias.isEmpty() && elements.size() == 1 && elements.first().isField())
        alias = node.getFieldLastPart(elements.first().text);
    if (alias.isEmpty())
        alias = QStringLiteral("Поле") + mqtext::number(n);
    return alias;
}

void QueryExpression::setSqlName(const QString &text)
{
    fieldName = text;
    trimSpaces(fieldName);
}

QVector<QueryExpression> QueryExpression::split(const QString &separator) const
{
    QVector<QueryExpression> parts;
    QueryExpression part;
    auto flush = [&]() {
        QueryExpression e;
        e.elements = part.elements;
        e.alias = alias;
        parts.append(e);
        part.elements.clear();
    };
    for (const ElementExpression &element : elements) {
        if (element.text == separator)
            flush();
        else
            part.elements.append(element);
    }
    flush();
    return parts;
}

ErrorCode QueryExpression::applyTypeQualifiers(QueryInfo &node) const
{
    // The names of the run's field references (the elements outlive the run).
    QVarLengthArray<const QString *, 16> fields;
    QString qualifier;
    auto endRun = [&]() {
        if (!qualifier.isEmpty())
            for (const QString *name : fields)
                if (QueryFieldItem *item = node.findNamedItem(*name))
                    item->typeQualifier = qualifier;
        qualifier.clear();
        fields.clear();
    };
    for (const ElementExpression &e : elements) {
        // A field reference is named by the parser ("f<n>"), a value is a
        // literal (quoted, a number or a keyword value): neither is a
        // separator, and their texts are not read (in a long list they
        // have gone cold by now).
        const bool field = e.isField();
        const bool value = !field && e.isValue();
        if (!field && !value
            && (e.text == QLatin1String("AND") || e.text == QLatin1String("OR") || e.text == QLatin1String(","))) {
            endRun();
            continue;
        }
        if (field)
            fields.append(&e.text);
        if ((field || value || e.isParam()) && !e.castType.isEmpty()) {
            if (!qualifier.isEmpty() && qualifier != e.castType)
                return ErrorCode(19, e.castType, 0);
            qualifier = e.castType;
        }
    }
    endRun();
    return ErrorCode();
}

// ---- FROM entries, field references ---------------------------------------

QString QuerySourceItem::getName() const
{
    if (!alias.isEmpty())
        return alias;
    if (mqtext::isName(kind, "table") && !nameParts.isEmpty())
        return nameParts.last();
    return QString();
}

QueryFieldItem::QueryFieldItem(const QString &name, const QStringList &path) : name(name)
{
    const int at = path.indexOf(QStringLiteral("::"));
    if (at < 0) {
        pathParts = path;
    } else {
        pathParts = path.mid(0, at);
        if (at + 1 < path.size())
            typeQualifier = path.at(at + 1);
    }
}

QString QueryFieldItem::toText() const
{
    QString text = joinStrings(pathParts, QStringLiteral("."));
    if (!typeQualifier.isEmpty())
        text += QStringLiteral("::") + typeQualifier;
    return text;
}

// ---- resolution steps -----------------------------------------------------

void QueryFNode::clear()
{
    for (const QueryFNodePtr &step : next)
        if (step)
            step->clear();
    next.clear();
    node.reset();
}

QueryFNodePtr QueryFNode::clone() const
{
    auto copy = std::make_shared<QueryFNode>(node, inheritedFlag);
    copy->notFound = notFound;
    for (const QueryFNodePtr &step : next)
        copy->next.append(step->clone());
    return copy;
}

QueryFNode *QueryFNode::lastLeaf()
{
    QueryFNode *step = this;
    while (!step->next.isEmpty())
        step = step->next.last().get();
    return step;
}

QVector<QueryJNodePtr> QueryFNode::leafJoinNodes() const
{
    if (next.isEmpty())
        return {node};
    QVector<QueryJNodePtr> nodes;
    for (const QueryFNodePtr &step : next)
        nodes += step->leafJoinNodes();
    return nodes;
}

// ---- join nodes -----------------------------------------------------------

void QueryJNode::setTable(DBTableInner *t)
{
    kind = QByteArrayLiteral("table");
    table = t;
    columns.clear();
    // The table's own field list answers for its columns (the first field
    // of a name wins, as findField gives it).
    tableColumns = true;
}

void QueryJNode::setQuery(const QueryInfoPtr &query)
{
    kind = QByteArrayLiteral("query");
    columns.clear();
    tableColumns = false;
    if (!query)
        return;
    for (const QueryExpression &item : query->selectList) {
        QString name = item.alias;
        if (name.isEmpty()) {
            if (item.elements.size() == 1 && item.elements.first().isField())
                name = lastNamePart(item.elements.first().text, QLatin1Char('.'));
            else
                name = QStringLiteral("Поле") + mqtext::number(columns.size());
        }
        if (!columns.contains(name))
            columns.insert(name, item.fieldName);
    }
}

QueryJNodePtr QueryJNode::findChild(const QString &source) const
{
    for (const QueryJNodePtr &child : children)
        if (child->sourceName == source && !mqtext::isName(child->kind, "queryExternal"))
            return child;
    for (const QueryJNodePtr &child : children)
        if (child->sourceName == source)
            return child;
    return nullptr;
}

QueryJNodePtr QueryJNode::findChildBySqlAlias(const QString &alias) const
{
    for (const QueryJNodePtr &child : children)
        if (child->sqlAlias == alias)
            return child;
    return nullptr;
}

QVarLengthArray<QueryJNodePtr, 4> QueryJNode::findChildrenByName(const QString &childName) const
{
    QVarLengthArray<QueryJNodePtr, 4> found;
    for (const QueryJNodePtr &child : children)
        if (child->name == childName)
            found.append(child);
    return found;
}

const DBFieldInner *QueryJNode::findField(const QString &fieldName,
                                          std::unique_ptr<DBFieldInner> &temporary) const
{
    if (!hasColumn(fieldName))
        return nullptr;
    if ((mqtext::isName(kind, "table") || mqtext::isName(kind, "queryExternal")) && table)
        return table->findField(fieldName);
    if (mqtext::isName(kind, "query") || mqtext::isName(kind, "queryExternal") || mqtext::isName(kind, "queryWith")) {
        temporary.reset(new DBFieldInner);
        temporary->alias = fieldName;
        temporary->nameShort = columns.value(fieldName);
        temporary->isTemporary = true;
        return temporary.get();
    }
    return nullptr;
}

void QueryJNode::releaseLinks()
{
    for (const QueryJNodePtr &child : children)
        if (child)
            child->releaseLinks();
    children.clear();
    parent.reset();
}

// ---- query nodes ----------------------------------------------------------

QueryInfo::QueryInfo(const QueryInfo &other)
    : std::enable_shared_from_this<QueryInfo>(),
      name(other.name), alias(other.alias), queryType(other.queryType), unionType(other.unionType),
      subQueries(other.subQueries), functions(other.functions), parent(other.parent),
      unionParts(other.unionParts), sources(other.sources),
      selectList(other.selectList), where(other.where), orderBy(other.orderBy),
      groupBy(other.groupBy), limit(other.limit), offset(other.offset),
      conflictAction(other.conflictAction), setList(other.setList),
      insertFields(other.insertFields), insertValues(other.insertValues),
      returning(other.returning), withList(other.withList), conflictTarget(other.conflictTarget),
      formula(other.formula), withRecursive(other.withRecursive), ownColumnsFirst(other.ownColumnsFirst),
      nameCounter(other.nameCounter)
{
    for (const QueryFieldItem &item : other.fieldItems) {
        QueryFieldItem copy = item;
        copy.replacement = QueryExpression();
        fieldItems.push_back(copy);
    }
}

QueryInfoPtr QueryInfo::copyTree(QHash<const QueryInfo *, QueryInfoPtr> &copies) const
{
    const auto known = copies.constFind(this);
    if (known != copies.cend())
        return known.value();
    auto copy = std::make_shared<QueryInfo>(*this);
    copies.insert(this, copy);
    copy->orderBy = orderBy;
    copy->conflictAction = conflictAction;
    copy->conflictTarget = conflictTarget;
    copy->params = params;
    copy->withQueries = withQueries;
    for (QueryFieldItem &item : copy->fieldItems)
        item.resolution.reset();
    for (QueryInfoPtr &child : copy->subQueries)
        child = child->copyTree(copies);
    for (QueryInfoPtr &part : copy->unionParts)
        part = part->copyTree(copies);
    return copy;
}

QueryInfoPtr QueryInfo::deepCopy() const
{
    QHash<const QueryInfo *, QueryInfoPtr> copies;
    QueryInfoPtr root = copyTree(copies);
    for (const QueryInfoPtr &copy : qAsConst(copies)) {
        if (copy == root)
            continue;
        if (QueryInfoPtr parent = copy->parentNode())
            copy->parent = copies.value(parent.get(), parent);
        for (QueryInfoPtr &with : copy->withQueries)
            with = copies.value(with.get(), with);
    }
    for (QueryInfoPtr &with : root->withQueries)
        with = copies.value(with.get(), with);
    return root;
}

QueryInfoPtr QueryInfo::findSubQuery(const QString &subName) const
{
    for (const QueryInfoPtr &q : subQueries)
        if (q->name == subName)
            return q;
    return nullptr;
}

QueryInfoPtr QueryInfo::findQueryInScope(const QString &subName) const
{
    if (QueryInfoPtr q = findSubQuery(subName))
        return q;
    for (const QueryInfoPtr &q : withQueries)
        if (q->name == subName)
            return q;
    if (QueryInfoPtr p = parentNode())
        return p->findSubQuery(subName);
    return nullptr;
}

namespace {

// The number of a reference name "f<n>", -1 for another name.
qint64 fieldItemNumber(const QString &name)
{
    if (name.size() < 2 || name.size() > 11 || name.at(0) != QLatin1Char('f'))
        return -1;
    qint64 n = 0;
    for (int i = 1; i < name.size(); ++i) {
        const ushort c = name.at(i).unicode();
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The number as a field reference keeps it: one past what it holds is no
// number, and the reference is then found by its name.
qint32 numberOfField(const QString &name)
{
    const qint64 n = fieldItemNumber(name);
    return n > std::numeric_limits<qint32>::max() ? -1 : qint32(n);
}

} // namespace

int QueryInfo::fieldIndex(const QString &itemName) const
{
    if (indexedFieldItems > fieldItems.size()) {
        fieldItemIndexes.clear();
        numberedFieldItems = true;
        indexedFieldItems = 0;
        firstFieldNumber = lastFieldNumber = -1;
    }
    // The parser names the references "f<n>" with n growing: each keeps its
    // number, and the list is searched by halves, which neither hashes a
    // name nor makes a node per reference (a long select list holds
    // thousands). Names of another form or order fall back to the hash.
    for (; indexedFieldItems < fieldItems.size(); ++indexedFieldItems) {
        const QueryFieldItem &item = fieldItems[indexedFieldItems];
        if (numberedFieldItems) {
            if (item.number < 0)
                item.number = numberOfField(item.name);
            const qint64 n = item.number;
            if (n >= 0 && n > lastFieldNumber) {
                if (indexedFieldItems == 0)
                    firstFieldNumber = n;
                lastFieldNumber = n;
                continue;
            }
            numberedFieldItems = false;
            for (size_t i = 0; i < indexedFieldItems; ++i)
                fieldItemIndexes.insert(fieldItems[i].name, int(i));
        }
        // The first of equal names, as a search from the front finds.
        if (!fieldItemIndexes.contains(item.name))
            fieldItemIndexes.insert(item.name, int(indexedFieldItems));
    }
    if (numberedFieldItems) {
        const qint64 n = fieldItemNumber(itemName);
        if (n < 0 || fieldItems.empty())
            return -1;
        // Numbered one after the other (the usual case), the number itself
        // says where the reference is.
        const qint64 guess = n - firstFieldNumber;
        if (guess >= 0 && guess < qint64(fieldItems.size()) && fieldItems[size_t(guess)].number == n)
            return int(guess);
        size_t low = 0;
        size_t high = fieldItems.size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (fieldItems[middle].number < n)
                low = middle + 1;
            else
                high = middle;
        }
        return low < fieldItems.size() && fieldItems[low].number == n ? int(low) : -1;
    }
    const auto found = fieldItemIndexes.constFind(itemName);
    if (found == fieldItemIndexes.cend())
        return -1;
    return found.value();
}

QueryFieldItem *QueryInfo::findNamedItem(const QString &itemName)
{
    const int i = fieldIndex(itemName);
    return i < 0 ? nullptr : &fieldItems[size_t(i)];
}

const QueryFieldItem *QueryInfo::findNamedItem(const QString &itemName) const
{
    const int i = fieldIndex(itemName);
    return i < 0 ? nullptr : &fieldItems[size_t(i)];
}

QueryInfo::SelectAliasIndexes &QueryInfo::selectAliasIndexes() const
{
    if (!m_selectAliasIndexes)
        m_selectAliasIndexes.reset(new SelectAliasIndexes());
    return *m_selectAliasIndexes;
}

bool QueryInfo::hasSelectAlias(const QString &alias) const
{
    SelectAliasIndexes &indexes = selectAliasIndexes();
    // The list only grows while it is parsed; one that got shorter is
    // indexed again.
    if (indexes.indexedParsed > selectList.size()) {
        indexes.parsed.clear();
        indexes.indexedParsed = 0;
    }
    if (indexes.indexedParsed < selectList.size())
        indexes.parsed.reserve(selectList.size());
    for (; indexes.indexedParsed < selectList.size(); ++indexes.indexedParsed) {
        const QString &given = selectList.at(indexes.indexedParsed).alias;
        if (!given.isEmpty())
            indexes.parsed.insert(given, indexes.indexedParsed);
    }
    return !alias.isEmpty() && indexes.parsed.valueOf(alias) >= 0;
}

int QueryInfo::selectItemByAlias(const QString &alias)
{
    nameSelectItemsLeft();
    SelectAliasIndexes &indexes = selectAliasIndexes();
    if (!indexes.itemsMade) {
        indexes.items.clear();
        indexes.items.reserve(selectList.size());
        for (int i = 0; i < selectList.size(); ++i)
            indexes.items.insert(selectList.at(i).alias, i);
        indexes.itemsMade = true;
    }
    // Checked against the list, which nothing changes during a generation;
    // the list itself is searched when the index does not agree.
    const int i = indexes.items.valueOf(alias);
    if (i >= 0 && i < selectList.size() && selectList.at(i).alias == alias)
        return i;
    for (int j = 0; j < selectList.size(); ++j)
        if (selectList.at(j).alias == alias)
            return j;
    return -1;
}

QString QueryInfo::getFieldLastPart(const QString &itemName) const
{
    // Every column without an alias of its own asks for its reference's
    // last name: the first reference of that name is found by its index
    // (a search from the front for each column made a long select list
    // quadratic). Names are unique but for copies; a first one without a
    // path leaves the rest of the list to be searched.
    const int first = fieldIndex(itemName);
    if (first < 0)
        return QString();
    for (size_t i = size_t(first); i < fieldItems.size(); ++i) {
        const QueryFieldItem &item = fieldItems[i];
        if (item.name == itemName && !item.pathParts.isEmpty())
            return item.pathParts.last();
    }
    return QString();
}

bool QueryInfo::hasSource(const QString &sourceName) const
{
    if (sourceName.isEmpty())
        return false;
    for (const QuerySourceItem &s : sources)
        if (s.getName() == sourceName)
            return true;
    return false;
}

qint32 QueryInfo::depth(const QueryInfoPtr &node)
{
    qint32 level = 0;
    QueryInfoPtr p = node ? node->parentNode() : nullptr;
    while (p) {
        ++level;
        p = p->parentNode();
    }
    return level;
}

int QueryInfo::setLastSourceAlias(const QString &newAlias)
{
    if (sources.isEmpty())
        return 4;
    for (const QuerySourceItem &s : sources)
        if (s.alias == newAlias)
            return 7;
    sources.last().alias = newAlias;
    return 0;
}

int QueryInfo::setLastSourceCondition(const QueryExpression &condition)
{
    if (sources.isEmpty())
        return 4;
    sources.last().joinCondition = condition;
    return 0;
}

int QueryInfo::setLastSourceJoinType(const QByteArray &joinType)
{
    if (sources.isEmpty())
        return 4;
    sources.last().joinType = joinType;
    return 0;
}

void QueryInfo::releaseResolution()
{
    for (QueryFieldItem &item : fieldItems)
        if (item.resolution) {
            item.resolution->clear();
            item.resolution.reset();
        }
    if (joinRoot) {
        joinRoot->releaseLinks();
        joinRoot.reset();
    }
}

void QueryInfo::releaseLinks()
{
    releaseModel(false);
}

void QueryInfo::release()
{
    releaseModel(true);
}

namespace {

// The items of a long select list taken out of the list's one block into
// blocks of 64, the list's block let go at once. glibc's malloc keeps small
// freed blocks aside until a free leaves 64 KiB or more free, and then
// sorts every one of them into its lists: the list's block, freed after its
// items, did that with all the blocks of thousands of items, which by then
// were no longer in the cache. Freed first, it finds the few the SQL left;
// the blocks of 64 items are freed as their last item is.
class TakenSelectItems
{
public:
    static constexpr int block = 64;
    // Only a list whose block is that large: a smaller one is let go as
    // before.
    static bool worthTaking(const QVector<QueryExpression> &list)
    {
        return size_t(list.size()) * sizeof(QueryExpression) >= size_t(64) * 1024;
    }

    explicit TakenSelectItems(QVector<QueryExpression> &list) : m_size(list.size())
    {
        for (int first = 0; first < m_size; first += block) {
            const int count = qMin(block, m_size - first);
            auto *taken = static_cast<QueryExpression *>(::operator new(sizeof(QueryExpression) * size_t(count)));
            for (int k = 0; k < count; ++k) {
                // The item's blocks change hands unread (a copy or a move
                // would count the SQL name up).
                QueryExpression &from = list[first + k];
                QueryExpression *to = new (taken + k) QueryExpression();
                to->elements.swap(from.elements);
                to->alias.swap(from.alias);
                to->fieldName.swap(from.fieldName);
            }
            m_blocks.append(taken);
        }
        list = QVector<QueryExpression>();
    }
    TakenSelectItems(const TakenSelectItems &) = delete;
    TakenSelectItems &operator=(const TakenSelectItems &) = delete;
    ~TakenSelectItems()
    {
        while (m_released < m_size)
            releaseNext();
    }
    int released() const { return m_released; }
    // Lets go of the next item, and of its block with its last item.
    void releaseNext()
    {
        const int i = m_released++;
        QueryExpression *taken = m_blocks[i / block];
        taken[i % block].~QueryExpression();
        if (i % block == block - 1 || i == m_size - 1) {
            ::operator delete(taken);
            m_blocks[i / block] = nullptr;
        }
    }

private:
    QVarLengthArray<QueryExpression *, 64> m_blocks;
    int m_size = 0;
    int m_released = 0;
};

} // namespace

void QueryInfo::releaseModel(bool selectItems)
{
    // Each field reference is let go right after its resolution, in one
    // pass: a second pass over thousands of them would find them cold.
    // With the select items: each item goes with the references the parser
    // made beside it (the items kept pace with the references, the one
    // list as far along as the other), so a long select list is walked
    // once while its memory is at hand, not twice.
    // (A list shared with a copy is let go whole after.)
    const qint64 columns = selectItems && selectList.isDetached() ? selectList.size() : 0;
    std::unique_ptr<TakenSelectItems> taken;
    if (columns > 0 && TakenSelectItems::worthTaking(selectList))
        taken.reset(new TakenSelectItems(selectList));
    const qint64 items = qint64(fieldItems.size());
    qint64 released = 0;
    qint64 column = 0;
    fieldItems.releaseEach([&](QueryFieldItem &item) {
        if (item.resolution)
            item.resolution->clear();
        ++released;
        for (; column < columns && column * items < released * columns; ++column) {
            if (taken) {
                taken->releaseNext();
                continue;
            }
            // In place: an assignment would keep the item's SQL name.
            QueryExpression &gone = selectList[int(column)];
            gone.elements = QVector<QueryExpression::ElementExpression>();
            gone.alias = QString();
            gone.fieldName = QString();
        }
    });
    taken.reset();
    if (selectItems)
        selectList.clear();
    fieldItemIndexes.clear();
    numberedFieldItems = true;
    indexedFieldItems = 0;
    firstFieldNumber = lastFieldNumber = -1;
    if (joinRoot) {
        joinRoot->releaseLinks();
        joinRoot.reset();
    }
    withQueries.clear();
    // Each child is let go as soon as its links are: its memory is then
    // walked once while it is still in the cache, not again by a second
    // pass over a long UNION's thousands of parts.
    for (QueryInfoPtr &q : subQueries) {
        q->releaseLinks();
        q.reset();
    }
    subQueries.clear();
    for (int i = unionParts.size() - 1; i >= 0; --i) {
        unionParts[i]->releaseLinks();
        unionParts[i].reset();
    }
    unionParts.clear();
    parent.reset();
}

QString QueryInfo::addFieldItem(const QStringList &parts)
{
    const QString itemName = mqtext::fieldReferenceName(nameCounter);
    ++nameCounter;
    // A list indexed to its end takes the new reference's number now, from
    // the name at hand: indexed at the next look-up, the names of a long
    // list were read back out of memory long since cold.
    const bool indexNow = numberedFieldItems && indexedFieldItems == fieldItems.size();
    QueryFieldItem item(itemName, parts);
    item.number = numberOfField(itemName);
    const qint64 n = item.number;
    fieldItems.push_back(std::move(item));
    if (indexNow && n >= 0 && n > lastFieldNumber) {
        if (indexedFieldItems == 0)
            firstFieldNumber = n;
        lastFieldNumber = n;
        ++indexedFieldItems;
    }
    return itemName;
}

// ---- meta-query text writer -----------------------------------------------

namespace {

// An alias that was written as a quoted name (it holds blanks or other signs,
// or is a keyword) is written quoted again, so that it reads back as a name.
QString nameText(const QString &name)
{
    bool plain = !name.isEmpty() && !name.at(0).isDigit()
                 && !keywordTable().contains(upperCopy(name));
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            plain = false;
    return plain ? name : QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

QString QueryInfo::toMetaQueryText()
{
    // A non-owning handle: the writer must not take over the caller's node.
    return queryToText(QueryInfoPtr(this, [](QueryInfo *) {}));
}

QString QueryInfo::queryToText(const QueryInfoPtr &node)
{
    if (!node)
        return QString();
    const bool select = mqtext::isName(node->queryType, "SELECT_KW");
    const bool insert = mqtext::isName(node->queryType, "INSERT_KW");
    const bool update = mqtext::isName(node->queryType, "UPDATE_KW");
    const bool remove = mqtext::isName(node->queryType, "DELETE_KW");
    QString text;
    if (select || insert || update || remove) {
        // The WITH list is written too, so that such a query reads back
        // into the same model.
        QStringList withEntries;
        for (const QueryExpression &e : node->withList)
            for (const QueryExpression::ElementExpression &el : e.elements)
                if (mqtext::isName(el.kind, "query"))
                    if (const QueryInfoPtr child = node->findSubQuery(el.text))
                        withEntries.append(child->alias + QStringLiteral(" AS (") + queryToText(child)
                                           + QLatin1Char(')'));
        if (!withEntries.isEmpty())
            text = QStringLiteral("WITH ") + (node->withRecursive ? QStringLiteral("RECURSIVE ") : QString())
                   + joinStrings(withEntries, QStringLiteral(",\n")) + QLatin1Char('\n');
    }
    if (select)
        text += QStringLiteral("SELECT \n") + selectToText(node);
    else if (insert)
        text += QStringLiteral("INSERT \n") + insertToText(node);
    else if (update)
        text += QStringLiteral("UPDATE \n") + updateToText(node);
    else if (remove)
        text += QStringLiteral("DELETE \n") + deleteToText(node);
    for (const QueryInfoPtr &part : node->unionParts)
        text += QLatin1Char('\n') + part->unionType + QLatin1Char('\n') + queryToText(part);
    return text;
}

QString QueryInfo::listToText(const QVector<QueryExpression> &list, const QueryInfoPtr &node, bool withAliases,
                              const QString &separator)
{
    QStringList items;
    for (const QueryExpression &e : list) {
        QString item = expressionToText(e, node);
        if (withAliases && !e.alias.isEmpty())
            item += QStringLiteral(" AS ") + nameText(e.alias);
        items.append(item);
    }
    return joinStrings(items, separator);
}

// The clauses a data-changing statement ends with: the condition and the
// values it gives back.
QString QueryInfo::whereAndReturningToText(const QueryInfoPtr &node)
{
    QString text;
    if (!node->where.isEmpty())
        text += QStringLiteral("\nWHERE\n") + expressionToText(node->where, node);
    if (!node->returning.isEmpty())
        text += QStringLiteral("\nRETURNING\n") + listToText(node->returning, node, true, QStringLiteral(",\n"));
    return text;
}

QString QueryInfo::insertToText(const QueryInfoPtr &node)
{
    if (node->sources.isEmpty())
        return QString();
    QString text = QStringLiteral("INTO\n") + sourcesToText(node, 0, 1);
    if (!node->insertFields.isEmpty())
        text += QStringLiteral("\n(") + listToText(node->insertFields, node, false, QStringLiteral(",")) + QLatin1Char(')');
    // Each row keeps its brackets as elements of its own.
    if (!node->insertValues.isEmpty())
        text += QStringLiteral("\nVALUES\n") + listToText(node->insertValues, node, false, QStringLiteral(",\n"));
    if (!node->conflictTarget.isEmpty()) {
        text += QStringLiteral("\nON CONFLICT (") + listToText(node->conflictTarget, node, false, QStringLiteral(","))
                + QStringLiteral(")\nDO") + expressionToText(node->conflictAction, node);
        if (!node->setList.isEmpty())
            text += QStringLiteral("\nSET\n") + listToText(node->setList, node, false, QStringLiteral(",\n"));
    }
    // The WHERE of an INSERT is the condition of its DO UPDATE.
    return text + whereAndReturningToText(node);
}

QString QueryInfo::updateToText(const QueryInfoPtr &node)
{
    if (node->sources.isEmpty())
        return QString();
    QString text = sourcesToText(node, 0, 1);
    if (!node->setList.isEmpty())
        text += QStringLiteral("\nSET\n") + listToText(node->setList, node, false, QStringLiteral(",\n"));
    // The sources after the target are the statement's FROM list.
    if (node->sources.size() > 1)
        text += QStringLiteral("\nFROM\n") + sourcesToText(node, 1, node->sources.size());
    return text + whereAndReturningToText(node);
}

QString QueryInfo::deleteToText(const QueryInfoPtr &node)
{
    if (node->sources.isEmpty())
        return QString();
    return QStringLiteral("FROM\n") + sourcesToText(node, 0, node->sources.size()) + whereAndReturningToText(node);
}

QString QueryInfo::selectToText(const QueryInfoPtr &node)
{
    QStringList items;
    for (const QueryExpression &e : node->selectList) {
        QString item = expressionToText(e, node);
        if (!e.alias.isEmpty())
            item += QStringLiteral(" AS ") + nameText(e.alias);
        items.append(item);
    }
    QString text = joinStrings(items, QStringLiteral(",\n")) + QLatin1Char('\n');
    if (!node->sources.isEmpty())
        text += QStringLiteral("\nFROM\n") + fromListToText(node);
    if (!node->where.isEmpty())
        text += QStringLiteral("\nWHERE\n") + expressionToText(node->where, node);
    auto list = [&](const QVector<QueryExpression> &exprs) {
        QStringList texts;
        for (const QueryExpression &e : exprs)
            texts.append(expressionToText(e, node));
        return joinStrings(texts, QStringLiteral(","));
    };
    if (!node->groupBy.isEmpty())
        text += QStringLiteral("\nGROUP BY\n") + list(node->groupBy);
    if (!node->orderBy.isEmpty())
        text += QStringLiteral("\nORDER BY\n") + list(node->orderBy);
    if (!node->limit.isEmpty())
        text += QStringLiteral("\nLIMIT\n") + expressionToText(node->limit, node);
    if (!node->offset.isEmpty())
        text += QStringLiteral("\nOFFSET\n") + expressionToText(node->offset, node);
    return text;
}

QString QueryInfo::withReference(const QueryInfoPtr &node, const QuerySourceItem &entry)
{
    const QueryInfoPtr with = node->findQueryInScope(entry.sqlName);
    if (!with)
        return QString();
    QString text = with->alias;
    if (!entry.alias.isEmpty() && entry.alias != with->alias)
        text += QStringLiteral(" AS ") + entry.alias;
    return text;
}

QString QueryInfo::fromListToText(const QueryInfoPtr &node)
{
    return sourcesToText(node, 0, node->sources.size());
}

// The FROM entries [first, end): the first of them is written as a list's
// first entry, the others as joins.
QString QueryInfo::sourcesToText(const QueryInfoPtr &node, int first, int end)
{
    QString text;
    end = qMin(end, int(node->sources.size()));
    for (int i = first; i < end; ++i) {
        const QuerySourceItem &s = node->sources.at(i);
        if (i == first) {
            if (mqtext::isName(s.kind, "table")) {
                text += joinStrings(s.nameParts, QStringLiteral("."));
                if (!s.alias.isEmpty())
                    text += QStringLiteral(" AS ") + s.alias;
            } else if (mqtext::isName(s.kind, "query")) {
                if (QueryInfoPtr child = node->findSubQuery(s.sqlName))
                    text += QStringLiteral("\n(") + queryToText(child) + QLatin1Char(')') + s.alias;
            } else if (mqtext::isName(s.kind, "queryWith")) {
                text += withReference(node, s);
            }
            continue;
        }
        // An entry without join word is written as the join it gives in
        // SQL, and a join without condition without ON, so that the text
        // reads back.
        QString join = toWide(s.joinType);
        if (join.isEmpty())
            join = s.joinCondition.isEmpty() ? QStringLiteral("CROSS") : QStringLiteral("INNER");
        const QString on = s.joinCondition.isEmpty()
                               ? QString()
                               : QStringLiteral("\n ON ") + expressionToText(s.joinCondition, node);
        if (mqtext::isName(s.kind, "table")) {
            text += QLatin1Char('\n') + join + QStringLiteral(" JOIN ")
                    + joinStrings(s.nameParts, QStringLiteral("."));
            if (!s.alias.isEmpty())
                text += QStringLiteral(" AS ") + s.alias;
            text += on + QLatin1Char('\n');
        } else if (mqtext::isName(s.kind, "query")) {
            if (QueryInfoPtr child = node->findSubQuery(s.sqlName))
                text += QLatin1Char('\n') + join + QStringLiteral(" JOIN (") + queryToText(child)
                        + QLatin1Char(')') + s.alias + on + QLatin1Char('\n');
        } else if (mqtext::isName(s.kind, "queryWith")) {
            const QString reference = withReference(node, s);
            if (!reference.isEmpty())
                text += QLatin1Char('\n') + join + QStringLiteral(" JOIN ") + reference + on + QLatin1Char('\n');
        }
    }
    return text;
}

QString QueryInfo::expressionToText(const QueryExpression &expression, const QueryInfoPtr &node)
{
    return writeExpression(expression, node, false);
}

QString QueryInfo::writeExpression(const QueryExpression &expression, const QueryInfoPtr &node,
                                   bool functionArguments)
{
    const auto &elements = expression.elements;
    auto isText = [&](int i, const char *text) {
        return i >= 0 && i < elements.size() && mqtext::isName(elements.at(i).kind, "text")
               && elements.at(i).text == QLatin1String(text);
    };
    QString text;
    for (int i = 0; i < elements.size(); ++i) {
        const QueryExpression::ElementExpression &e = elements.at(i);
        if (mqtext::isName(e.kind, "id")) {
            text += QLatin1Char(' ') + nameText(e.text);
        } else if (mqtext::isName(e.kind, "text") || mqtext::isName(e.kind, "oper") || mqtext::isName(e.kind, "value")) {
            text += QLatin1Char(' ') + e.text;
        } else if (mqtext::isName(e.kind, "field")) {
            if (const QueryFieldItem *item = node->findNamedItem(e.text))
                text += QLatin1Char(' ') + item->toText();
        } else if (mqtext::isName(e.kind, "param")) {
            text += QStringLiteral(" :") + e.text;
        } else if (mqtext::isName(e.kind, "func")) {
            const auto hit = node->functions.constFind(e.text);
            if (hit != node->functions.cend()) {
                // M_GET_OPTION keeps its option name without the quotes it
                // was read with (doubled quotes inside stay doubled); they are
                // put back, since only a string literal reads back there.
                const auto &args = hit->arguments.elements;
                const bool optionName = hit->functionName == QLatin1String("M_GET_OPTION") && args.size() == 1
                                        && mqtext::isName(args.first().kind, "value");
                text += QLatin1Char(' ') + hit->functionName + QLatin1Char('(')
                        + (optionName ? QLatin1Char('\'') + args.first().text + QLatin1Char('\'')
                                      : writeExpression(hit->arguments, node, true))
                        + QLatin1Char(')');
            }
        } else if (mqtext::isName(e.kind, "query")) {
            // A sub-query that already stands between brackets of its own
            // (or is a function's whole argument list) gets no second pair,
            // so that reading the text back gives the same model.
            const bool enclosed = (isText(i - 1, "(") && isText(i + 1, ")"))
                                  || (functionArguments && elements.size() == 1);
            if (QueryInfoPtr child = node->findSubQuery(e.text))
                text += enclosed ? queryToText(child)
                                 : QLatin1Char('(') + queryToText(child) + QLatin1Char(')');
        }
        // Casts and type qualifiers are written back so that the text
        // reads into the same model.
        if (!e.castType.isEmpty())
            text += QStringLiteral("::") + e.castType;
    }
    return text;
}
