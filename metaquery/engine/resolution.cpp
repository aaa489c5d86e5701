/*
 * Turns the dotted names of a statement into a tree of join nodes, and gives a field item a chain
 * of steps into that tree from which the SQL is later written. resolveNames drives it in a fixed
 * order: the FROM entries are hung under joinRoot, the names are bound to an entry by their first
 * part, and then the rest of the path is walked. The walk goes round between resolvePath,
 * resolveFieldStep and resolveFormula, which share the join tree, one running counter and the
 * depth count of the thread. Failures come back as an ErrorCode with a code above zero.
 */
#include "queryinfo.h"

#include "enginetext.h"
#include "translatorcore.h"

using namespace mqtext;

namespace {

// Stored texts (calculated fields, view formulas, view fields) may lead back
// to themselves; expansion stops at this depth with error 10 instead of
// recursing until the stack overflows.
constexpr int maxExpansionDepth = 32;
// Kept per thread and not per node: a stored text that is a SELECT is generated inside
// resolveFormula as a statement of its own, and has to count on from its caller instead of
// starting at zero.
thread_local int expansionDepth = 0;

// Lowers the count on whichever return path leaves the scope, so an error halfway through an
// expansion does not use up depth for the next name.
struct ExpansionGuard
{
    ExpansionGuard() { ++expansionDepth; }
    ~ExpansionGuard() { --expansionDepth; }
};

// The returned pointer is owned by s->next. It stays valid while that list grows, as the list
// holds shared pointers, and ends when removeStep takes the step out.
QueryFNode *appendStep(QueryFNode *s, const QueryJNodePtr &node, bool flag)
{
    s->next.append(std::make_shared<QueryFNode>(node, flag));
    return s->next.last().get();
}

// Finds the step by address and does nothing when it is not there. The join node the step points
// at stays in the join tree, where other names may use it.
void removeStep(QueryFNode *s, QueryFNode *step)
{
    for (int i = 0; i < s->next.size(); ++i)
        if (s->next.at(i).get() == step) {
            s->next.remove(i);
            return;
        }
}

} // namespace

// Can run again on the same node: the tree of the last run is let go and bindFieldReferences drops
// the old bindings. The rewriting of wrapped entries and their names remains, so a second run
// meets them as entries of kind "query".
ErrorCode QueryInfo::resolveNames(TranslatorCore &core)
{
    if (joinRoot)
        joinRoot->releaseLinks();
    joinRoot = std::make_shared<QueryJNode>(QStringLiteral("root"), QString(), QString(), QString(),
                                            0, FieldTypeInner());
    const int level = depth(self());

    // The entries of the directly enclosing statement become external nodes, so that a correlated
    // name can reach them; an own entry of the same name hides the outer one. Their indexes follow
    // the own ones: with two own entries the first two outer ones get 2 and 3. A failure here is
    // passed over, and shows up if a name needs that entry.
    if (QueryInfoPtr outer = parentNode()) {
        int added = 0;
        for (int i = 0; i < outer->sources.size(); ++i) {
            // Taken by reference because addSourceNode fills in the table, alias and SQL name of
            // the outer entry, which may not have been resolved yet: sub-queries are generated
            // before the statement around them.
            QuerySourceItem &entry = outer->sources[i];
            if (hasSource(entry.getName()))
                continue;
            addSourceNode(core, entry, joinRoot, true, i, level, sources.size() + added);
            ++added;
        }
    }

    QVector<int> wrapped;
    // The entry p read through a generated sub-query of its own, which
    // holds its conditions (a classifier's rows, the reader's rights) and
    // selects what the statement reads of it as its columns.
    auto wrap = [&](int p) {
        const QString subName = QStringLiteral("q") + mqtext::number(nameCounter);
        ++nameCounter;
        auto sub = std::make_shared<QueryInfo>(subName, nameCounter);
        sub->queryType = QByteArrayLiteral("SELECT_KW");
        sub->alias = sources[p].alias;
        // Under a lone "*" the columns added for condition paths must not show. With this flag
        // generateSelect puts the entry's whole row in a first column, and the star is read from
        // that row.
        for (const QueryExpression &item : selectList)
            if (item.elements.size() == 1 && mqtext::isName(item.elements.first().kind, "oper")
                && item.elements.first().text == QLatin1String("*"))
                sub->ownColumnsFirst = true;
        // The copy keeps its table and alias, so paths written for the outer statement resolve
        // unchanged inside the sub-query. The SQL name is cleared to get a new one there, while
        // the outer entry takes the name of the sub-query.
        QuerySourceItem entry = sources[p];
        entry.sqlName.clear();
        sub->sources.append(entry);
        subQueries.append(sub);
        sources[p].sqlName = subName;
        // The entry stays of kind "table" for now: names are still to be bound against the fields
        // of the table, and are moved to the sub-query's columns in the loop over wrapped below.
        wrapped.append(p);
    };
    for (int j = 0; j < sources.size(); ++j) {
        const ErrorCode added = addSourceNode(core, sources[j], joinRoot, false, j, level, -1);
        // An own table that the metabase does not know is reported as such,
        // not later as a field or FROM-list failure it would cause.
        if (added.code == 6 && mqtext::isName(sources[j].kind, "table"))
            return added;
        if (!mqtext::isName(sources[j].kind, "table") || sources[j].joinCondition.isEmpty())
            continue;
        // A condition name that passes through a link would need a join
        // inside the condition: the entry it starts from is wrapped into a
        // generated sub-query that selects the path as a column.
        FieldItemList copies;
        for (const auto &e : sources[j].joinCondition.elements)
            if (e.isField())
                if (const QueryFieldItem *item = findNamedItem(e.text))
                    copies.push_back(*item);
        // Copies are bound, as this is only a trial to find out where the condition's names start.
        // Entries after j have no node yet, so an alias introduced later in the FROM list is not
        // known here.
        const ErrorCode bound = bindFieldReferences(copies);
        if (bound.failed())
            return bound;
        for (const QueryFieldItem &copy : copies) {
            // The number of parts that name a field of the entry itself. "a.Link" has two and
            // stays within reach; "a.Link.Name" has three, so entry a is wrapped. Written without
            // the alias, "Link.Name" is already over its reach of one.
            const int reach = copy.noPrefix ? 1 : 2;
            if (copy.pathParts.size() <= reach)
                continue;
            if (copy.sourceIndex < 0)
                return ErrorCode(4);
            const int p = copy.sourceIndex;
            if (wrapped.contains(p))
                continue;
            // Indexes from here on belong to entries of the enclosing statement, which this node
            // cannot wrap.
            if (p >= sources.size())
                return ErrorCode(4);
            wrap(p);
        }
    }
    // A RIGHT or FULL join keeps every row of the table it joins, whatever
    // the first entry holds: the first entry's conditions, which stand in
    // the WHERE, dropped the rows the join left empty on its side (and the
    // rows it met with a row of another classifier or one the reader may
    // not see). A first table so joined is read through a sub-query that
    // holds them.
    if (mqtext::isName(queryType, "SELECT_KW") && !sources.isEmpty() && mqtext::isName(sources[0].kind, "table")
        && !wrapped.contains(0)) {
        for (int j = 1; j < sources.size(); ++j) {
            if (sources[j].joinType == "RIGHT" || sources[j].joinType == "FULL") {
                wrap(0);
                break;
            }
        }
    }

    // The binding that counts, made once all entries have their nodes. It must come before the
    // rewriting below, which picks the names of a wrapped entry by their sourceIndex.
    ErrorCode r = bindFieldReferences(fieldItems);
    if (r.failed())
        return r;

    // The references into a wrapped entry are about to read the columns of
    // its sub-query ("aНаименование" for a.Наименование): an item without
    // an alias takes the last name of the path it was written with first,
    // which is the name its caller reads the column by.
    if (!wrapped.isEmpty()) {
        nameSelectItemsLeft();
        for (int n = 0; n < returning.size(); ++n)
            returning[n].ensureAlias(*this, quint64(n));
    }

    for (int p : wrapped) {
        QuerySourceItem &entry = sources[p];
        entry.kind = QByteArrayLiteral("query");
        QueryInfoPtr g = findSubQuery(entry.sqlName);
        if (!g)
            continue;
        // Each name read from the wrapped entry becomes a column of the sub-query, called by its
        // parts run together: "a.Link.Name" is selected there as "aLinkName", and the item here is
        // rewritten to the two parts a and "aLinkName". A name written without the alias gains it,
        // so noPrefix is cleared.
        for (QueryFieldItem &item : fieldItems) {
            if (item.sourceIndex != p)
                continue;
            const QString column = joinStrings(item.pathParts, QString());
            QueryExpression select;
            select.addElement(QByteArrayLiteral("field"), g->addFieldItem(item.pathParts));
            select.alias = column;
            select.setSqlName(mqtext::selectColumnName(nameCounter));
            ++nameCounter;
            g->selectList.append(select);
            item.pathParts = QStringList{g->alias, column};
            item.noPrefix = false;
        }
        // Has to wait until the select list is complete. Passing false for simpleSQL gives the
        // columns their "_view" and "_type" companions, which this statement reads for the display
        // text and type of a name.
        r = core.generateSelect(g, false, privilegMode);
        if (r.failed())
            return r;
        // The items are already bound to this very node, so changing it in place from the table to
        // the sub-query redirects them without binding again.
        if (QueryJNodePtr child = joinRoot->findChild(g->alias)) {
            child->table = nullptr;
            child->setQuery(g);
            child->sqlAlias = g->name;
        }
    }

    // Passed by reference through the whole walk, so two join nodes made in one run do not get the
    // same number, and with it the same SQL alias.
    int counter = 0;
    // A calculated field parsed during the walk adds names to this node, which resolveFormula
    // walks itself; the size taken beforehand keeps them out of this loop. Since item is a
    // reference, the list must leave its elements in place when it grows.
    const size_t count = fieldItems.size();
    for (size_t i = 0; i < count; ++i) {
        QueryFieldItem &item = fieldItems[i];
        if (!item.resolution || !item.resolution->node)
            return ErrorCode(4);
        // The walk starts after the entry's alias, or at the first part when the name was written
        // without one.
        r = resolvePath(core, item.resolution->node, item.resolution.get(), item,
                        item.noPrefix ? 0 : 1, counter, false);
        if (r.failed())
            return r;
    }
    return ErrorCode();
}

// Makes the join node of one FROM entry and hangs it under parentJoin. A negative nodeIndex means
// the entry's own place in the list. The entry itself is filled in as well: table, alias and SQL
// name are set where they are still empty.
ErrorCode QueryInfo::addSourceNode(TranslatorCore &core, QuerySourceItem &entry,
                                   const QueryJNodePtr &parentJoin, bool external, int listIndex,
                                   int level, int nodeIndex)
{
    if (nodeIndex < 0)
        nodeIndex = listIndex;
    QueryJNodePtr made;
    if (mqtext::isName(entry.kind, "table")) {
        if (entry.nameParts.isEmpty())
            return ErrorCode(4);
        const QString t = entry.nameParts.last();
        if (!entry.table) {
            entry.table = core.tableFor(t);
            if (!entry.table)
                return ErrorCode(6, t);
        }
        if (entry.alias.isEmpty())
            entry.alias = t;
        // The suffix is the level of the statement that owns the entry, whichever statement asks.
        // For a table with short name "t" at place 0 of level 1 the alias is "t0_1"; a sub-query
        // at level 2 reaching out to it takes 2 - 1 and arrives at the same "t0_1". Level 0 has no
        // suffix.
        QString suffix;
        if (!external && level > 0)
            suffix = QLatin1Char('_') + mqtext::number(level);
        else if (external && level > 1)
            suffix = QLatin1Char('_') + mqtext::number(level - 1);
        QString d = entry.table->nameShort + mqtext::number(listIndex) + suffix;
        // Short name and place run together can collide: "t1" at place 0 and "t" at place 10 both
        // give "t10". The later one gets the number of nodes so far added.
        if (parentJoin->findChildBySqlAlias(d))
            d += QLatin1Char('_') + mqtext::number(parentJoin->children.size());
        if (entry.sqlName.isEmpty())
            entry.sqlName = d;
        made = std::make_shared<QueryJNode>(QString(), QString(), d, entry.alias, nodeIndex,
                                            FieldTypeInner());
        made->setTable(entry.table);
    } else if (mqtext::isName(entry.kind, "query") || mqtext::isName(entry.kind, "queryWith")) {
        QueryInfoPtr found = findQueryInScope(entry.sqlName);
        if (!found)
            return ErrorCode(4);
        QString sourceName = found->withRecursive ? found->alias : entry.getName();
        // A WITH query named in FROM without an alias of its own is known
        // by its WITH name.
        if (sourceName.isEmpty() && mqtext::isName(entry.kind, "queryWith"))
            sourceName = found->alias;
        // The entry keeps the alias the query gave it, so that it is found
        // by that name again when the node is generated once more.
        QString d = entry.sqlName;
        // Must match the alias getTextFrom writes for a WITH query, its node name followed by its
        // place in the FROM list; otherwise columns would be read from a name the statement does
        // not define.
        if (mqtext::isName(entry.kind, "queryWith"))
            d += mqtext::number(listIndex);
        made = std::make_shared<QueryJNode>(QString(), QString(), d, sourceName, nodeIndex,
                                            FieldTypeInner());
        made->setQuery(found);
    } else {
        return ErrorCode();
    }
    // bindFieldReferences passes over nodes of this kind when a name comes without an alias, so an
    // outer column has to be written with its entry's name.
    if (external)
        made->kind = QByteArrayLiteral("queryExternal");
    made->parent = parentJoin;
    parentJoin->children.append(made);
    return ErrorCode();
}

// Ties each item to the node of its FROM entry. A first part that names an entry wins if more
// parts follow; otherwise the first part must be a column of exactly one own entry. No such entry
// gives error 9, two give error 8. The root's children must be in place before the call.
ErrorCode QueryInfo::bindFieldReferences(FieldItemList &items)
{
    for (QueryFieldItem &item : items) {
        // Only the reference's own hold is dropped: a copied node may share
        // the tree with the node it was copied from.
        item.resolution.reset();
        item.sourceIndex = -1;
        item.external = false;
        item.noPrefix = false;
        if (item.pathParts.isEmpty())
            return ErrorCode(9);
        const QString p = item.pathParts.first();
        QueryJNodePtr c = joinRoot->findChild(p);
        // A name of one part is looked up as a column even when an entry has the same alias.
        if (item.pathParts.size() >= 2 && c) {
            item.resolution = std::make_shared<QueryFNode>(c, false);
            item.sourceIndex = c->index;
            item.external = mqtext::isName(c->kind, "queryExternal") && parentNode() != nullptr;
            continue;
        }
        QueryJNodePtr hit;
        for (const QueryJNodePtr &child : joinRoot->children) {
            if (mqtext::isName(child->kind, "queryExternal") || !child->hasColumn(p))
                continue;
            if (hit)
                return ErrorCode(8, p);
            hit = child;
        }
        if (!hit)
            return ErrorCode(9, p);
        item.resolution = std::make_shared<QueryFNode>(hit, false);
        item.sourceIndex = hit->index;
        item.noPrefix = true;
    }
    return ErrorCode();
}

// Walks the path from part a on. j is the join node reached so far and s the matching step of this
// one reference. Nodes left by earlier names are reused, so "a.Link.Name" and "a.Link.Code" share
// a single join; otherwise the field is looked up and its node made.
ErrorCode QueryInfo::resolvePath(TranslatorCore &core, const QueryJNodePtr &j, QueryFNode *s,
                                 QueryFieldItem &r, int a, int &counter, bool flag)
{
    if (a >= r.pathParts.size())
        return ErrorCode();
    const QString p = r.pathParts.at(a);
    const QVarLengthArray<QueryJNodePtr, 4> m = j->findChildrenByName(p);
    if (m.isEmpty()) {
        // A field created for this lookup is held by temporary, so f must not be used beyond its
        // lifetime.
        std::unique_ptr<DBFieldInner> temporary;
        const DBFieldInner *f = j->findField(p, temporary);
        if (!f) {
            s->notFound = true;
            return ErrorCode(9, p);
        }
        // generateExpression writes an empty text as the display column of such a name.
        if (f->properties.contains(QLatin1String("onlyValueInMetaQuery")))
            r.valueOnly = true;
        const DBFieldInner &field = *f;
        if (!field.calcField)
            return resolveFieldStep(core, field, j, s, r, a, counter, flag);
        return resolveFormula(core, field.formula, j, s, r, a, counter, flag, field.alias);
    }
    ErrorCode result;
    int successes = 0;
    // A complex field has one node per part type under the same name, hence the loop. The name
    // resolves when at least one of them leads on; steps that fail are taken out, and the last
    // failure is reported if none succeeds.
    for (const QueryJNodePtr &k : m) {
        QueryFNode *step = appendStep(s, k, flag);
        // The link node was made by an earlier name, but the steps of its display formula belong
        // to a single reference, so they are built again for this one. Nodes of another mode take
        // the other branch, where a path at its end succeeds at once.
        if (a == r.pathParts.size() - 1 && mqtext::isName(k->joinMode, "root")) {
            std::unique_ptr<DBFieldInner> temporary;
            const DBFieldInner *f = j->findField(p, temporary);
            if (!f)
                return ErrorCode(9, p);
            if (f->properties.contains(QLatin1String("onlyValueInMetaQuery")))
                r.valueOnly = true;
            if (!r.typeQualifier.isEmpty() && r.typeQualifier != k->fieldType.alias) {
                removeStep(s, step);
                result = ErrorCode(27);
                continue;
            }
            const QString v = !f->formulaView.isEmpty() ? f->formulaView
                                                        : (k->table ? k->table->aliasFieldView : QString());
            const QString fieldAlias = f->alias;
            // The steps are flagged as inherited: generateFieldStep stops before them when it
            // writes the value, giving the link's own column, and follows them when it writes the
            // display text.
            result = v.isEmpty() ? ErrorCode()
                                 : resolveFormula(core, v, k, step, r, a + 1, counter, true, fieldAlias);
        } else {
            result = resolvePath(core, k, step, r, a + 1, counter, flag);
        }
        if (result.code <= 0)
            ++successes;
        else
            removeStep(s, step);
    }
    return successes > 0 ? ErrorCode() : result;
}

// Makes the join nodes for a field met for the first time under j. A link or file goes on into its
// table, a complex field branches into its part types, and anything else is a plain column that
// must end the path.
ErrorCode QueryInfo::resolveFieldStep(TranslatorCore &core, const DBFieldInner &f,
                                      const QueryJNodePtr &j, QueryFNode *s, QueryFieldItem &r, int a,
                                      int &counter, bool flag)
{
    const QByteArray base = f.type.nameBaseType;
    const bool last = a == r.pathParts.size() - 1;
    // The system link type has no table of its own (it holds a record id of
    // any table): such a field is a plain id value, never joined.
    const bool tableless = base == "link" && f.type.idLinkTable == 0;
    if ((base == "link" || base == "file") && !tableless) {
        // A qualifier names the link's type: another type is refused the
        // first time the link is named, as on every later time.
        if (last && !r.typeQualifier.isEmpty() && r.typeQualifier != f.type.alias)
            return ErrorCode(27);
        ++counter;
        auto n = std::make_shared<QueryJNode>(f.alias, f.nameShort,
                                              QStringLiteral("join") + f.nameShort + mqtext::number(counter),
                                              QString(), counter, f.type);
        n->setTable(core.tableForId(f.type.idLinkTable));
        if (!n->table)
            return ErrorCode(6);
        n->parent = j;
        // Hung on the tree before the walk goes deeper, so that later names find it through
        // findChildrenByName and do not add a second join.
        j->children.append(n);
        QueryFNode *step = appendStep(s, n, flag);
        if (last) {
            const QString v = !f.formulaView.isEmpty() ? f.formulaView : n->table->aliasFieldView;
            if (!v.isEmpty()) {
                const ErrorCode e = resolveFormula(core, v, n, step, r, a + 1, counter, true, f.alias);
                if (e.failed())
                    return e;
            }
            if (n->table->typeNameShort == QLatin1String("part"))
                n->joinMode = QByteArrayLiteral("simple");
        } else {
            const ErrorCode e = resolvePath(core, n, step, r, a + 1, counter, flag);
            if (e.failed())
                return e;
        }
        return ErrorCode();
    }
    if (base == "complex") {
        if (!core.isComplexType(f.type.idType))
            return ErrorCode(4);
        bool linkSeen = false;
        int matches = 0;
        // One node per part type, on a column of its own: short name "owner" with type order 3
        // reads "owner_3". Being marked complexPart, they are written by generateFieldPath as
        // branches of a CASE, even if a single one is left.
        for (const FieldTypeInner &u : core.getComplexType(f.type.idType)) {
            const QString column = f.nameShort + QLatin1Char('_') + mqtext::number(u.typeOrder);
            ++counter;
            auto n = std::make_shared<QueryJNode>(f.alias, column,
                                                  QStringLiteral("join") + column + mqtext::number(counter),
                                                  QString(), counter, u);
            n->complexPart = true;
            n->parent = j;
            j->children.append(n);
            QueryFNode *step = appendStep(s, n, flag);
            if (u.nameBaseType == "link") {
                n->setTable(core.tableForId(u.idLinkTable));
                linkSeen = true;
                if (last) {
                    if (!r.typeQualifier.isEmpty() && r.typeQualifier != u.alias) {
                        // The step goes but the node stays under j, so a later name with another
                        // qualifier, or with none, still finds all the parts.
                        removeStep(s, step);
                        continue;
                    }
                    const QString v = n->table ? n->table->aliasFieldView : QString();
                    if (!v.isEmpty()) {
                        const ErrorCode e = resolveFormula(core, v, n, step, r, a + 1, counter, true, f.alias);
                        if (e.failed())
                            return e;
                    }
                    ++matches;
                } else if (resolvePath(core, n, step, r, a + 1, counter, flag).code == 0) {
                    ++matches;
                }
            } else {
                // A part that is no link holds a bare value: it cannot be walked further, and
                // drops out as well when the qualifier names another type.
                if (!last || (!r.typeQualifier.isEmpty() && r.typeQualifier != u.alias)) {
                    removeStep(s, step);
                    continue;
                }
                n->joinMode = QByteArrayLiteral("simple");
                ++matches;
            }
        }
        if (linkSeen && matches == 0)
            return ErrorCode(34, r.toText());
        return ErrorCode();
    }
    if (!last)
        return ErrorCode(9, r.pathParts.at(a + 1));
    ++counter;
    auto n = std::make_shared<QueryJNode>(f.alias, f.nameShort,
                                          QStringLiteral("join") + f.nameShort + mqtext::number(counter),
                                          QString(), counter, f.type);
    n->parent = j;
    j->children.append(n);
    appendStep(s, n, flag);
    // A field without a column of its own is written as NULL by generateFieldStep.
    if (f.nameShort.isEmpty()) {
        n->joinMode = QByteArrayLiteral("empty");
    } else {
        n->joinMode = QByteArrayLiteral("simple");
        n->sourceName = f.alias;
    }
    return ErrorCode();
}

// Puts a stored text in place of path part a. The text may be a single name, a SELECT, or an
// expression over several names. The first is walked on under s; the second becomes r.replacement,
// as does an expression of more than one element. fieldAlias serves to name the field when the
// depth limit is hit.
ErrorCode QueryInfo::resolveFormula(TranslatorCore &core, const QString &text, const QueryJNodePtr &j,
                                    QueryFNode *s, QueryFieldItem &r, int a, int &counter, bool flag,
                                    const QString &fieldAlias)
{
    if (text.isEmpty())
        return ErrorCode(10);
    if (expansionDepth >= maxExpansionDepth)
        return ErrorCode(10, fieldAlias);
    ExpansionGuard guard;

    TokenList tokens = splitIntoTokens(text);
    if (tokens.isEmpty())
        return ErrorCode(10, text);
    if (tokens.size() == 1) {
        if (!mqtext::isName(tokens.first().kind, "VAR"))
            return ErrorCode(10, tokens.first().text);
        // The parts before and after the replaced one are kept: with Owner defined as "Client",
        // "a.Owner.Name" is walked as "a.Client.Name". The steps land under s, which belongs to
        // the caller's name, so the temporary item merely carries the path.
        QStringList path = r.pathParts.mid(0, a);
        path.append(text);
        path += r.pathParts.mid(a + 1);
        QueryFieldItem temporary(QStringLiteral("ft"), path);
        const ErrorCode e = resolvePath(core, j, s, temporary, a, counter, flag);
        return e.failed() ? e : ErrorCode();
    }
    // Reading the second token needs no size check, as texts of one token have returned above.
    const bool select = mqtext::isName(tokens.first().kind, "SELECT_KW")
                        || (mqtext::isName(tokens.first().kind, "BKTL_PN") && mqtext::isName(tokens.at(1).kind, "SELECT_KW"));
    if (select) {
        if (mqtext::isName(tokens.first().kind, "BKTL_PN")) {
            tokens.removeFirst();
            tokens.removeLast();
        }
        ++counter;
        const QString subName = QStringLiteral("qCF") + mqtext::number(counter);
        auto sub = std::make_shared<QueryInfo>(subName, 0);
        quint64 position = 0;
        BracketStack stack;
        ErrorCode e = core.parse(tokens, position, sub, stack, "BEGIN_SYS", "BEGIN_SYS");
        if (e.failed())
            return e;
        if (sub->queryType.isEmpty())
            return ErrorCode(3, QStringLiteral("не определен тип запроса"));
        // Parent and list entry must be set before the SQL is generated: through the parent the
        // sub-query reaches the entries of this statement, and by its name in subQueries the
        // replacement finds its text. It is generated here because the pass over the nested
        // queries in generateStatementSql is already over.
        sub->parent = self();
        subQueries.append(sub);
        e = core.generateSql(sub, true, privilegMode);
        if (e.failed())
            return e;
        r.replacement = QueryExpression();
        r.replacement.addElement(QByteArrayLiteral("text"), QStringLiteral("("));
        r.replacement.addElement(QByteArrayLiteral("query"), subName);
        r.replacement.addElement(QByteArrayLiteral("text"), QStringLiteral(")"));
        return ErrorCode();
    }

    quint64 position = 0;
    BracketStack stack;
    // Parsed into this node, not a new one, so the formula's names become items of this statement
    // and can share its joins.
    ErrorCode e = core.parse(tokens, position, self(), stack, "BEGIN_SYS", "BEGIN_SYS");
    if (e.failed())
        return e;
    // Copied, as resolvePath below may come back here for a nested calculated field and parse over
    // the member.
    const QueryExpression expression = formula;
    if (expression.elements.isEmpty())
        return ErrorCode(10, text);
    // An expression of several elements yields a value, and no further part can be read from that.
    if (expression.elements.size() >= 2 && a + 1 < r.pathParts.size())
        return ErrorCode(10, text);
    for (const auto &element : expression.elements) {
        if (!element.isField())
            continue;
        QueryFieldItem *g = findNamedItem(element.text);
        if (!g)
            return ErrorCode(4);
        // Names in a formula are relative to the place of the calculated field: for "a.Total"
        // defined as "Price * Qty" they become "a.Price" and "a.Qty".
        QStringList path = r.pathParts.mid(0, a);
        path += g->pathParts;
        path += r.pathParts.mid(a + 1);
        g->pathParts = path;
        g->resolution = r.resolution ? r.resolution->clone() : nullptr;
        QueryFNode *from = s;
        // With several elements each name continues from the last leaf of its own clone of the
        // steps so far, so their paths do not mix. A lone name carries on directly under s, as if
        // it had been written there.
        if (expression.elements.size() != 1) {
            if (!g->resolution)
                return ErrorCode(4);
            from = g->resolution->lastLeaf();
        }
        e = resolvePath(core, j, from, *g, a, counter, flag);
        if (e.failed())
            return e;
    }
    // Set once all the names have resolved. From then on generateExpression writes this expression
    // for r instead of following its steps.
    if (expression.elements.size() != 1)
        r.replacement = expression;
    return ErrorCode();
}
