// The rows of the metadata export: objects of a module filter with their
// fields, part tables, register fields and subsystem entries.
#include "metadatastructurebuilder.h"

#include "dbutils.h"
#include "datahelper.h"
#include "fieldinfo.h"
#include "metarecordselect.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper_structures.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <vector>

using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct Header
{
    const char *text;
    int width;
};
const Header headers[] = {{"Тип элемента", 105}, {"Наименование", 170}, {"Имя в БД", 125},
                          {"Псевдоним в БД", 155}, {"Описание", 170}, {"Наименование сущности", 120},
                          {"Тип поля", 160}, {"Тип поля в БД", 75}, {"Формула", 100}};

// What a row of each purpose looks like. Colours: the one for rows under a
// dictionary, and the one under a functional table where they differ.
struct RowKind
{
    const char *purpose;
    const char *caption;
    const char *fieldType;
    const char *dbType;
    const char *colour;
    const char *functionColour;
    bool italic;
};
const RowKind rowKinds[] = {
    {"dict_table", "Справочники", "", "", "#B8CCE4", nullptr, false},
    {"function_table", "Функциональные задачи", "", "", "#E6B8B7", nullptr, false},
    {"table_field", "Поле", "", "", "#DCE6F1", "#F2DCDB", false},
    {"table_field_uuid", "Поле УИД", "УУИД", "varchar(36)", "#DCE6F1", "#F2DCDB", true},
    {"table_field_code", "Поле Код", "Код", "bigint", "#DCE6F1", "#F2DCDB", true},
    {"register_table", "Регистры сведений", "", "", "#CCC0DA", nullptr, false},
    {"register_dimension_field", "Измерение", "", "", "#E4DFEC", nullptr, false},
    {"register_value_field", "Значение", "", "", "#E4DFEC", nullptr, false},
    {"part_table", "Табличная часть", "", "", "#D8E4BC", nullptr, false},
    {"part_table_field", "Поле", "", "", "#EBF1DE", nullptr, false},
    {"part_table_field_code", "Поле Код", "Код", "bigint", "#EBF1DE", nullptr, true},
    {"part_table_field_uuid", "Поле УУИД", "УУИД", "varchar(36)", "#EBF1DE", nullptr, true},
    {"subsystem", "Подсистемы", "", "", "#C4BD97", nullptr, false},
    {"procedure", "Процедуры", "", "", "#DDD9C4", nullptr, false},
    {"report", "Отчеты", "", "", "#D5D0B5", nullptr, false},
};

const RowKind *rowKind(const QString &purpose)
{
    for (const RowKind &kind : rowKinds) {
        if (purpose == QLatin1String(kind.purpose))
            return &kind;
    }
    return nullptr;
}

QStringList objectPurposes()
{
    return {QStringLiteral("dict_table"), QStringLiteral("function_table"), QStringLiteral("table_field"),
            QStringLiteral("table_field_uuid"), QStringLiteral("table_field_code"), QStringLiteral("register_table"),
            QStringLiteral("register_dimension_field"), QStringLiteral("register_value_field"),
            QStringLiteral("part_table"), QStringLiteral("part_table_field"), QStringLiteral("part_table_field_code"),
            QStringLiteral("part_table_field_uuid"), QStringLiteral("subsystem")};
}

bool isTablePurpose(const QString &purpose)
{
    return purpose == QLatin1String("dict_table") || purpose == QLatin1String("register_table")
           || purpose == QLatin1String("function_table");
}

// The metabase rows of objects of one purpose in one statement, each value
// as the object's own meta data unit reads it (the select of
// metarecordselect.h with the ids listed): by object id, the answer's row
// as it came (compact rows are kept as they are, shared, not copied), and
// in columns the position of each field's value in such a row (-2 for a
// field without a column, whose value is an invalid one); the last
// member's column gives a complex field's value.
template <typename Records>
void readRecordsOf(const QString &purpose, const QList<FieldInfo> &fields, const QList<quint64> &ids,
                   Records &rows, QVector<int> &columns)
{
    if (ids.isEmpty() || fields.isEmpty() || !objectHelper || !dataHelper || !queryExecutor)
        return;
    const DataHelper::DataUnit dataUnit = dataHelper->findDataUnit(purpose);
    if (dataUnit.selectQuery.isEmpty())
        return;
    const QString idColumn = QStringLiteral("zv_meta_record_id");
    MetaRecordSelect select = metaRecordSelect(fields);
    select.selectList.prepend(QStringLiteral("%1.%2 AS %3").arg(dataUnit.tableName, dataUnit.tableId, idColumn));
    select.columnNames.prepend(idColumn);
    // The ids written digit by digit into one text (a text made for each
    // id was a good part of the statement's making).
    QString idList;
    idList.reserve(ids.size() * 9);
    for (quint64 id : ids) {
        if (!idList.isEmpty())
            idList += QLatin1Char(',');
        char digits[24];
        int start = sizeof(digits);
        do {
            digits[--start] = char('0' + id % 10);
            id /= 10;
        } while (id != 0);
        idList += QLatin1String(digits + start, int(sizeof(digits)) - start);
    }
    const QString text = select.text(dataUnit, QStringLiteral("= ANY (CAST('{%1}' AS bigint[]))").arg(idList));
    QueryExecutor::QueryParams params(2, select.columnNames);
    params.compactRows = true;
    // The position of each field's column in the answer.
    columns.clear();
    columns.reserve(fields.size());
    for (int f = 0; f < fields.size(); ++f) {
        const QList<FieldInfo> &members = select.membersOfFields.at(f);
        const int column = fields.at(f).fieldName.isEmpty() || members.isEmpty()
                               ? -1
                               : select.columnNames.indexOf(
                                     QStringLiteral("%1%2").arg(members.last().fieldName).arg(members.size() - 1));
        columns << (column >= 0 ? column : -2);
    }
    const int idPosition = select.columnNames.indexOf(idColumn);
    const int width = select.columnNames.size();
    // Each row as the executor reads it, taken from its buffer as it is: a
    // cell an entry (the form of a local run) is kept whole; another form
    // is made into those positions.
    const auto reader = [&](const QueryExecutor::QueryResult &result, QueryExecutor::QueryResult::CompactRow &row) {
        const int stride = result.compactStride();
        const quint64 id = row.value(idPosition * stride).toULongLong();
        if (stride == 1 && row.size() == width) {
            rows.add(id, std::move(row));
            row = QueryExecutor::QueryResult::CompactRow();
            return;
        }
        QVector<QVariant> values(width);
        for (int column : qAsConst(columns))
            if (column >= 0)
                values[column] = row.value(column * stride);
        rows.add(id, std::move(values));
    };
    queryExecutor->execQueryRows(reader, text, params, true, QueryBindValueList(), QueryBindValueList(), true, false,
                                 DBUtils::defaultConnectionName);
}

} // namespace

void MetadataStructureBuilder::Records::add(quint64 id, QVector<QVariant> &&row)
{
    byId.emplace_back(id, int(rows.size()));
    rows.push_back(std::move(row));
}

void MetadataStructureBuilder::Records::finish()
{
    // By id, the rows of one id in the order read; the last of them stays.
    // The server mostly answers in the ids' order: then there is nothing
    // to sort.
    const auto byIdOnly = [](const std::pair<quint64, int> &a, const std::pair<quint64, int> &b) {
        return a.first < b.first;
    };
    if (!std::is_sorted(byId.begin(), byId.end(), byIdOnly))
        std::stable_sort(byId.begin(), byId.end(), byIdOnly);
    size_t kept = 0;
    for (size_t i = 0; i < byId.size(); ++i) {
        if (kept > 0 && byId[kept - 1].first == byId[i].first)
            byId[kept - 1] = byId[i];
        else
            byId[kept++] = byId[i];
    }
    byId.resize(kept);
}

const QVector<QVariant> *MetadataStructureBuilder::Records::find(quint64 id) const
{
    const auto found = std::lower_bound(byId.begin(), byId.end(), id,
                                        [](const std::pair<quint64, int> &entry, quint64 value) {
                                            return entry.first < value;
                                        });
    return found != byId.end() && found->first == id ? &rows[size_t(found->second)] : nullptr;
}

// ---- the model -------------------------------------------------------------------------------

MetadataExportModel::MetadataExportModel(QObject *parent) : QAbstractItemModel(parent)
{
    headerFont.setPointSize(11);
    headerFont.setItalic(false);
}

void MetadataExportModel::setRows(std::vector<Row> made, QVector<Look> looks)
{
    beginResetModel();
    rows = std::move(made);
    lookList = std::move(looks);
    topRows.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        Row &row = rows[i];
        row.children.clear();
        QVector<int> &siblings = row.parent >= 0 && size_t(row.parent) < i ? rows[size_t(row.parent)].children : topRows;
        if (&siblings == &topRows)
            row.parent = -1;
        row.position = siblings.size();
        siblings.append(int(i));
    }
    endResetModel();
}

// An index's internal id is its parent row's number plus one (0: the top
// level), so that an index is made without a node of its own.
int MetadataExportModel::rowOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const QVector<int> &siblings = childrenOf(int(index.internalId()) - 1);
    return index.row() < siblings.size() ? siblings.at(index.row()) : -1;
}

QModelIndex MetadataExportModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= columns || row < 0 || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    const int above = parent.isValid() ? rowOf(parent) : -1;
    if (parent.isValid() && above < 0)
        return QModelIndex();
    if (row >= childrenOf(above).size())
        return QModelIndex();
    return createIndex(row, column, quintptr(above + 1));
}

QModelIndex MetadataExportModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return QModelIndex();
    const Row &above = rows[size_t(child.internalId() - 1)];
    return createIndex(above.position, 0, quintptr(above.parent + 1));
}

int MetadataExportModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return topRows.size();
    if (parent.column() != 0)
        return 0;
    const int row = rowOf(parent);
    return row < 0 ? 0 : rows[size_t(row)].children.size();
}

int MetadataExportModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() && parent.column() != 0 ? 0 : columns;
}

bool MetadataExportModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant MetadataExportModel::data(const QModelIndex &index, int role) const
{
    const int number = rowOf(index);
    if (number < 0)
        return QVariant();
    const Row &row = rows[size_t(number)];
    const Look *look = row.look >= 0 && row.look < lookList.size() ? &lookList.at(row.look) : nullptr;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.texts[index.column()];
    case Qt::FontRole:
        return look ? look->font : QVariant();
    case Qt::BackgroundRole:
        return look ? look->background : QVariant();
    case Qt::ForegroundRole:
        return look ? look->foreground : QVariant();
    case Qt::SizeHintRole:
        return look && index.column() == 0 ? look->firstSizeHint : QVariant();
    default:
        return QVariant();
    }
}

QVariant MetadataExportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns)
        return QAbstractItemModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return u(headers[section].text);
    case Qt::SizeHintRole:
        return QSize(headers[section].width, 22);
    case Qt::FontRole:
        return headerFont;
    case Qt::BackgroundRole:
        return QBrush(QColor(88, 97, 105));
    case Qt::ForegroundRole:
        return QBrush(Qt::white);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter | Qt::AlignBottom);
    default:
        return QVariant();
    }
}

Qt::ItemFlags MetadataExportModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// ---- the builder -----------------------------------------------------------------------------

MetadataStructureBuilder::MetadataStructureBuilder(QSharedPointer<ModuleFilter> filter)
    : filter(std::move(filter)), model(new MetadataExportModel())
{
    font.setPointSize(11);
}

MetadataStructureBuilder::~MetadataStructureBuilder()
{
    delete model;
}

bool MetadataStructureBuilder::build()
{
    if (!filter || !filter->componentFilter)
        return false;
    const QSharedPointer<ModuleComponentFilter> root = filter->componentFilter;
    const QStringList groups{QStringLiteral("dict_tables"), QStringLiteral("register_tables"),
                             QStringLiteral("function_tables"), QStringLiteral("subsystems")};
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(u("Чтение данных"), root->childs.size());
    typeNames.clear();
    typeLookupCount = 0;
    rowCount = 0;
    nodes.clear();
    roots.clear();
    pending.clear();
    records.clear();
    recordFields.clear();
    recordColumns.clear();
    walkPlans.clear();
    int counter = 0;
    for (const QSharedPointer<ModuleComponentFilter> &child : qAsConst(root->childs)) {
        ++counter;
        if (systemUtils)
            systemUtils->refreshWaitDialog(counter, true);
        if (child && groups.contains(child->object))
            addComponent(child);
    }
    walk();
    readRecords();
    makeRows();
    nodes = std::vector<WalkNode>();
    roots.clear();
    pending = std::vector<PendingRow>();
    records.clear();
    recordFields.clear();
    recordColumns.clear();
    walkPlans.clear();
    typeNames.clear();
    return true;
}

void MetadataStructureBuilder::addComponent(const QSharedPointer<ModuleComponentFilter> &node)
{
    if (!node || !node->enabled || node->objectId == ModuleComponentFilter::PlaceholderId)
        return;
    static const QStringList objectKinds{QStringLiteral("dict_table"), QStringLiteral("register_table"),
                                         QStringLiteral("function_table"), QStringLiteral("subsystem")};
    if (objectKinds.contains(node->object)) {
        componentPurpose = node->object;
        WalkNode root;
        root.object = ObjectInfo(node->object, node->objectId, 0);
        root.allowed = allowedId(objectPurposes());
        root.componentPurpose = componentPurpose;
        roots.append(int(nodes.size()));
        nodes.push_back(std::move(root));
    }
    for (const QSharedPointer<ModuleComponentFilter> &child : qAsConst(node->childs))
        addComponent(child);
}

QStringList MetadataStructureBuilder::getTypeNames(quint64 typeId) const
{
    if (!objectHelper)
        return {QString(), QString()};
    const ObjectHelper::TypeCache type = objectHelper->getTypeCache(typeId);
    return {type.alias, type.dbType};
}

// The walk, a level of the tree at a time: the children of one kind of
// every object of the level are looked up at once (a statement for all of
// them where it was one per object), each object keeping them in the
// order of its unit's child units. Nothing is read from the objects' own
// records yet. What to do with an object is found once per purpose and
// list of allowed purposes (the walk plan), not per object.
void MetadataStructureBuilder::walk()
{
    if (!objectHelper)
        return;
    // Where an object's children come from: a child made at once, or the
    // pos-th parent of a child purpose's look-up.
    struct Source
    {
        int node = -1;
        int lookup = -1; // in lookupOrder
        int pos = -1;
    };
    // The entries of every subsystem below a ticked one, read with its whole
    // menu in one go (readSubsystemTree: one statement on a database
    // connection) instead of a statement a subsystem; a subsystem the
    // menus read so far cover and that is not among them has no entries.
    QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> subsystemEntries;
    QSet<DBSerial> subsystemsRead;
    const auto entriesOf = [&](DBSerial subsystemId) {
        if (!subsystemsRead.contains(subsystemId)) {
            const QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> menu =
                readSubsystemTree(objectHelper, subsystemId);
            subsystemsRead.insert(subsystemId);
            for (auto it = menu.constBegin(); it != menu.constEnd(); ++it) {
                subsystemEntries.insert(it.key(), it.value());
                subsystemsRead.insert(it.key());
                for (const ObjectHelper::SubsystemChildObjectInfo &entry : it.value()) {
                    if (entry.objectInfo.objectPurpose == QLatin1String("subsystem"))
                        subsystemsRead.insert(entry.objectInfo.objectId);
                }
            }
        }
        return subsystemEntries.value(subsystemId);
    };
    QList<int> level = roots;
    while (!level.isEmpty()) {
        // By the object's place in the level (a leaf's list stays empty,
        // with no allocation).
        std::vector<QVector<Source>> sources(size_t(level.size()));
        QStringList lookupOrder;
        QHash<QString, int> lookupNumbers;
        QList<QList<ObjectInfo>> lookupParents;
        for (int place = 0; place < level.size(); ++place) {
            const int index = level.at(place);
            const WalkPlan &plan = walkPlan(nodes[size_t(index)].object.objectPurpose, nodes[size_t(index)].allowed);
            if (plan.purpose.isEmpty())
                continue;
            WalkNode &node = nodes[size_t(index)];
            node.purpose = plan.purpose;
            node.row = plan.row;
            if (node.repeated)
                continue;
            const ObjectInfo object = node.object;
            const int allowed = node.allowed;
            const QString componentPurpose = node.componentPurpose;
            QVector<Source> &from = sources[size_t(place)];
            const auto made = [&](const ObjectInfo &child, int childAllowed) {
                WalkNode made;
                made.object = child;
                made.allowed = childAllowed;
                made.componentPurpose = componentPurpose;
                made.parent = index;
                // The structure may list a subsystem below itself: the walk
                // would never end going into it again.
                if (child.objectPurpose == QLatin1String("subsystem")) {
                    for (int above = index; above >= 0 && !made.repeated; above = nodes[size_t(above)].parent)
                        made.repeated = nodes[size_t(above)].object.objectPurpose == child.objectPurpose
                                        && nodes[size_t(above)].object.objectId == child.objectId;
                }
                Source source;
                source.node = int(nodes.size());
                nodes.push_back(std::move(made)); // node is not used past here
                from.append(source);
            };
            if (plan.subsystem) {
                // A subsystem's entries, procedures and reports among them.
                const QList<ObjectHelper::SubsystemChildObjectInfo> entries = entriesOf(object.objectId);
                int entryAllowed = allowed;
                if (!entries.isEmpty() && !allowedLists.at(allowed).contains(QStringLiteral("procedure")))
                    entryAllowed = allowedId(QStringList(allowedLists.at(allowed))
                                             << QStringLiteral("procedure") << QStringLiteral("report"));
                for (const ObjectHelper::SubsystemChildObjectInfo &entry : entries)
                    made(entry.objectInfo, entryAllowed);
                continue;
            }
            for (const ObjectHelper::ObjectChildUnit &childUnit : plan.children) {
                if (childUnit.selectQuery.isEmpty()) {
                    made(ObjectInfo(childUnit.purpose, object.objectId, 0), allowed);
                    continue;
                }
                auto number = lookupNumbers.constFind(childUnit.purpose);
                if (number == lookupNumbers.constEnd()) {
                    lookupOrder << childUnit.purpose;
                    lookupParents.append(QList<ObjectInfo>());
                    number = lookupNumbers.insert(childUnit.purpose, lookupOrder.size() - 1);
                }
                QList<ObjectInfo> &parents = lookupParents[number.value()];
                Source source;
                source.lookup = number.value();
                source.pos = parents.size();
                parents.append(ObjectInfo(plan.purpose, object.objectId, 0));
                from.append(source);
            }
        }
        QList<QList<QList<ObjectInfo>>> found;
        for (int lookup = 0; lookup < lookupOrder.size(); ++lookup)
            found.append(objectHelper->findObjectChildsOfMany(lookupParents.at(lookup), ObjectInfo(lookupOrder.at(lookup)),
                                                              DBUtils::defaultConnectionName));
        // The level's children in one growth of the nodes' block.
        size_t coming = 0;
        for (const QList<QList<ObjectInfo>> &lists : qAsConst(found))
            for (const QList<ObjectInfo> &list : lists)
                coming += size_t(list.size());
        nodes.reserve(nodes.size() + coming);
        QList<int> next;
        next.reserve(int(coming));
        for (int place = 0; place < level.size(); ++place) {
            const int index = level.at(place);
            for (const Source &source : sources[size_t(place)]) {
                if (source.node >= 0) {
                    nodes[size_t(index)].children.append(source.node);
                    next.append(source.node);
                    continue;
                }
                const QList<QList<ObjectInfo>> &lists = found.at(source.lookup);
                if (source.pos >= lists.size())
                    continue;
                for (const ObjectInfo &object : lists.at(source.pos)) {
                    WalkNode child;
                    child.object = object;
                    child.allowed = nodes[size_t(index)].allowed;
                    child.componentPurpose = nodes[size_t(index)].componentPurpose;
                    child.parent = index;
                    const int childIndex = int(nodes.size());
                    nodes.push_back(std::move(child));
                    nodes[size_t(index)].children.append(childIndex);
                    next.append(childIndex);
                }
            }
        }
        level = next;
    }
    pending.reserve(nodes.size());
    for (int root : qAsConst(roots))
        addRows(root, -1);
    // The tree is the rows' now: its memory goes back before the rows are
    // read and made.
    nodes = std::vector<WalkNode>();
}

// The rows of the tree in their order, depth first, each with the row above
// it: an object whose purpose is allowed is a row, the others only pass
// their children up.
void MetadataStructureBuilder::addRows(int index, int parent)
{
    const WalkNode &node = nodes[size_t(index)];
    if (node.purpose.isEmpty())
        return;
    int childParent = parent;
    if (node.row) {
        PendingRow row;
        row.purpose = node.purpose;
        row.objectId = node.object.objectId;
        row.parent = parent;
        row.componentPurpose = node.componentPurpose;
        pending.push_back(std::move(row));
        childParent = int(pending.size()) - 1;
    }
    for (int child : node.children)
        addRows(child, childParent);
}

// The number of a list of allowed purposes (a child's is its parent's, so
// they are few).
int MetadataStructureBuilder::allowedId(const QStringList &allowed)
{
    int id = allowedLists.indexOf(allowed);
    if (id < 0) {
        allowedLists.append(allowed);
        id = allowedLists.size() - 1;
    }
    return id;
}

const MetadataStructureBuilder::WalkPlan &MetadataStructureBuilder::walkPlan(const QString &purpose, int allowed)
{
    const QPair<QString, int> key(purpose, allowed);
    auto known = walkPlans.constFind(key);
    if (known != walkPlans.constEnd())
        return known.value();
    WalkPlan plan;
    const ObjectHelper::ObjectUnit unit = objectHelper->findObjectUnit(purpose);
    if (!unit.isEmpty()) {
        plan.purpose = unit.purpose;
        plan.subsystem = unit.purpose == QLatin1String("subsystem");
        plan.row = allowedLists.at(allowed).contains(unit.purpose);
        // A child purpose that can lead to no row is not walked: its
        // objects' look-up was a statement per object (the filters of
        // every field, for one) for nothing.
        if (!plan.subsystem)
            for (const ObjectHelper::ObjectChildUnit &childUnit : unit.childUnits)
                if (leadsToRow(childUnit.purpose, allowed))
                    plan.children.append(childUnit);
    }
    return walkPlans.insert(key, plan).value();
}

// Whether a purpose, or one below it, makes a row of the export. Subsystems
// are always walked (their entries are found their own way).
bool MetadataStructureBuilder::leadsToRow(const QString &purpose, int allowedList)
{
    const QStringList &allowed = allowedLists.at(allowedList);
    if (allowed.contains(purpose) || purpose == QLatin1String("subsystem"))
        return true;
    const QPair<QString, int> key(purpose, allowedList);
    const auto known = leadsToRowCache.constFind(key);
    if (known != leadsToRowCache.constEnd())
        return known.value();
    leadsToRowCache.insert(key, false); // a purpose below itself leads nowhere new
    bool leads = false;
    const ObjectHelper::ObjectUnit unit = objectHelper ? objectHelper->findObjectUnit(purpose)
                                                       : ObjectHelper::ObjectUnit();
    if (unit.isEmpty() || allowed.contains(unit.purpose) || unit.purpose == QLatin1String("subsystem")) {
        leads = !unit.isEmpty();
    } else {
        for (const ObjectHelper::ObjectChildUnit &childUnit : unit.childUnits) {
            if (leadsToRow(childUnit.purpose, allowedList)) {
                leads = true;
                break;
            }
        }
    }
    leadsToRowCache.insert(key, leads);
    return leads;
}

// One read per purpose for all its rows (in slices, so that a statement's
// id list stays short), where a meta data unit was made, refreshed and
// dropped for each row. The fields the export takes are kept in the order
// of the purpose's fields: where two name the same column (the alias), the
// later one wins, as it did reading a row's fields in turn.
void MetadataStructureBuilder::readRecords()
{
    if (!objectHelper)
        return;
    static const QStringList wanted{u("Схема таблицы в БД"), u("Псевдоним"), u("Алиас"),
                                    u("ФормулаВычисляемогоПоля"), u("Имя"), u("ТипДанных")};
    // The objects of each purpose, each once, in the rows' order; the rows
    // of one purpose come in runs, so the last purpose's lists are kept.
    struct Objects
    {
        QList<quint64> ids;
        std::vector<quint64> met; // as the rows name them, twice where two rows do
    };
    QHash<QString, Objects> objects;
    QStringList purposes;
    Objects *last = nullptr;
    QString lastPurpose;
    for (const PendingRow &row : pending) {
        if (!last || row.purpose != lastPurpose) {
            auto found = objects.find(row.purpose);
            if (found == objects.end()) {
                purposes << row.purpose;
                found = objects.insert(row.purpose, Objects());
            }
            last = &found.value();
            lastPurpose = row.purpose;
        }
        last->met.push_back(row.objectId);
    }
    // Each id at its first row, found by sorting (a set of the ids met was
    // a node an id, made and given back).
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const std::vector<quint64> &met = it->met;
        // Ids that only grow (the rows of a walk mostly come so) are each
        // met once.
        if (std::adjacent_find(met.begin(), met.end(), std::greater_equal<quint64>()) == met.end()) {
            it->ids.reserve(int(met.size()));
            for (quint64 id : met)
                it->ids.append(id);
            continue;
        }
        std::vector<std::pair<quint64, int>> order;
        order.reserve(met.size());
        for (size_t i = 0; i < met.size(); ++i)
            order.emplace_back(met[i], int(i));
        std::sort(order.begin(), order.end());
        std::vector<char> first(met.size(), 0);
        for (size_t k = 0; k < order.size(); ++k)
            if (k == 0 || order[k].first != order[k - 1].first)
                first[size_t(order[k].second)] = 1;
        it->ids.reserve(int(met.size()));
        for (size_t i = 0; i < met.size(); ++i)
            if (first[i])
                it->ids.append(met[i]);
    }
    // Slices of tens of thousands of ids, a statement each: the ids go as
    // one array constant, which the server reads at once (a list of as
    // many constants was most of the statement's time, and slices of 500
    // made the round trips a good part of the read).
    constexpr int slice = 50000;
    for (const QString &purpose : qAsConst(purposes)) {
        QList<FieldInfo> fields = objectHelper->getObjectFields(ObjectInfo(purpose), QStringList(), QStringList());
        std::stable_sort(fields.begin(), fields.end(), FieldInfo::lessThenByOrder);
        // Only the fields the export shows, each alias once: where two
        // name the same one, the later one wins (and takes the later
        // place), as it did reading a row's fields in turn.
        QList<FieldInfo> shown;
        for (const FieldInfo &field : qAsConst(fields)) {
            if (!wanted.contains(field.fieldMetaAlias))
                continue;
            for (int i = shown.size() - 1; i >= 0; --i)
                if (shown.at(i).fieldMetaAlias == field.fieldMetaAlias)
                    shown.removeAt(i);
            shown << field;
        }
        QStringList order;
        for (const FieldInfo &field : qAsConst(shown))
            order << field.fieldMetaAlias;
        recordFields.insert(purpose, order);
        if (order.isEmpty())
            continue;
        const QList<quint64> &list = objects[purpose].ids;
        Records &rows = records[purpose];
        QVector<int> &columns = recordColumns[purpose];
        rows.rows.reserve(size_t(list.size()));
        rows.byId.reserve(size_t(list.size()));
        for (int first = 0; first < list.size(); first += slice)
            readRecordsOf(purpose, shown, list.mid(first, slice), rows, columns);
        rows.finish();
    }
}

void MetadataStructureBuilder::makeRows()
{
    if (!objectHelper)
        return;
    static const QString schemaKey = u("Схема таблицы в БД");
    static const QString aliasKey = u("Псевдоним");
    static const QString otherAliasKey = u("Алиас");
    static const QString formulaKey = u("ФормулаВычисляемогоПоля");
    static const QString nameKey = u("Имя");
    static const QString typeKey = u("ТипДанных");
    // Per purpose, where each text is in its rows (-1: not read, -2: read
    // without a column, an invalid value); of the two alias fields the
    // later one in the order wins.
    struct Positions
    {
        int schema = -1, alias = -1, formula = -1, name = -1, type = -1;
    };
    QHash<QString, Positions> positions;
    for (auto it = recordFields.cbegin(); it != recordFields.cend(); ++it) {
        Positions p;
        const QVector<int> columns = recordColumns.value(it.key());
        for (int f = 0; f < it.value().size(); ++f) {
            const QString &key = it.value().at(f);
            const int i = columns.value(f, -2);
            if (key == schemaKey)
                p.schema = i;
            else if (key == aliasKey || key == otherAliasKey)
                p.alias = i;
            else if (key == formulaKey)
                p.formula = i;
            else if (key == nameKey)
                p.name = i;
            else if (key == typeKey)
                p.type = i;
        }
        positions.insert(it.key(), p);
    }
    // A look of black text in the font over the background, the first
    // column's with its height.
    QVector<MetadataExportModel::Look> lookList;
    const auto addLook = [&lookList](const QFont &font, const QBrush &background) {
        MetadataExportModel::Look look;
        look.font = font;
        look.background = background;
        look.foreground = QBrush(Qt::black);
        look.firstSizeHint = QSize(-1, 17);
        lookList.append(look);
        return lookList.size() - 1;
    };
    // By the colour of the kind's row (one of the table's texts) and the
    // italic style: the look in force until a row of another colour.
    QHash<QPair<const char *, bool>, int> looks;
    int current = -1;
    std::vector<MetadataExportModel::Row> made;
    made.reserve(pending.size());
    const QString connection = DBUtils::defaultConnectionName;
    const QVector<QVariant> noValues;
    // What every row of a purpose shares: its records, where its texts are
    // in them, its kind and caption. The rows of a purpose come in runs, so
    // the last one is kept at hand.
    struct PurposeRows
    {
        const Records *records = nullptr;
        Positions positions;
        const RowKind *kind = nullptr;
        QString caption;
        QString fieldType; // the kind's own, for the uuid and code rows
        QString dbType;
        bool table = false;
        bool tableField = false;
    };
    QHash<QString, PurposeRows> purposeRows;
    const PurposeRows *rowsOf = nullptr;
    QString currentPurpose;
    // The three texts of every row's object, asked of the object helper a
    // purpose at a time: per purpose its objects' ids and where each row's
    // texts are in its answer.
    QVector<QPair<int, int>> textsAt(int(pending.size()));
    QVector<QVector<ObjectHelper::ObjectTexts>> purposeTexts;
    {
        QStringList textPurposes;
        QVector<QVector<DBSerial>> textIds;
        QHash<QString, int> purposeAt;
        int lastAt = -1;
        for (int i = 0; i < int(pending.size()); ++i) {
            const PendingRow &row = pending.at(size_t(i));
            if (lastAt < 0 || textPurposes.at(lastAt) != row.purpose) {
                auto found = purposeAt.constFind(row.purpose);
                if (found == purposeAt.constEnd()) {
                    found = purposeAt.insert(row.purpose, textPurposes.size());
                    textPurposes << row.purpose;
                    textIds.append(QVector<DBSerial>());
                }
                lastAt = found.value();
            }
            textsAt[i] = qMakePair(lastAt, textIds.at(lastAt).size());
            textIds[lastAt].append(row.objectId);
        }
        purposeTexts.reserve(textPurposes.size());
        for (int p = 0; p < textPurposes.size(); ++p)
            purposeTexts.append(objectHelper->objectTextsOfMany(textPurposes.at(p), textIds.at(p), connection));
    }
    int pendingAt = -1;
    for (const PendingRow &pendingRow : pending) {
        ++pendingAt;
        const QString &purpose = pendingRow.purpose;
        if (!rowsOf || purpose != currentPurpose) {
            auto known = purposeRows.constFind(purpose);
            if (known == purposeRows.constEnd()) {
                PurposeRows rows;
                const auto purposeRecords = records.constFind(purpose);
                if (purposeRecords != records.constEnd())
                    rows.records = &purposeRecords.value();
                rows.positions = positions.value(purpose);
                rows.kind = rowKind(purpose);
                if (rows.kind) {
                    rows.caption = u(rows.kind->caption);
                    rows.fieldType = u(rows.kind->fieldType);
                    rows.dbType = u(rows.kind->dbType);
                }
                rows.table = isTablePurpose(purpose);
                rows.tableField = purpose.startsWith(QLatin1String("table_field"));
                known = purposeRows.insert(purpose, rows);
            }
            rowsOf = &known.value();
            currentPurpose = purpose;
        }
        QString schema, alias, formula, name, fieldType, dbType;
        const QVector<QVariant> *values = &noValues;
        if (rowsOf->records) {
            if (const QVector<QVariant> *record = rowsOf->records->find(pendingRow.objectId))
                values = record;
        }
        const Positions &p = rowsOf->positions;
        // A value read in place (a copy of each cell was a good part of
        // reading a row's texts).
        const auto text = [values](int position) {
            return position >= 0 && position < values->size() ? values->at(position).toString() : QString();
        };
        schema = text(p.schema);
        alias = text(p.alias);
        formula = text(p.formula);
        name = text(p.name);
        // The record's name, when its purpose reads one and the record was
        // read.
        const bool hasName = p.name != -1 && !values->isEmpty();
        if (p.type != -1) {
            const quint64 typeId =
                p.type >= 0 && p.type < values->size() ? quint64(values->at(p.type).toLongLong()) : 0;
            auto type = typeNames.constFind(typeId);
            if (type == typeNames.constEnd()) {
                type = typeNames.insert(typeId, getTypeNames(typeId));
                ++typeLookupCount;
            }
            fieldType = type.value().value(0);
            dbType = type.value().value(1);
        }
        const RowKind *kind = rowsOf->kind;
        if (kind && *kind->fieldType) {
            fieldType = rowsOf->fieldType;
            dbType = rowsOf->dbType;
        }
        const ObjectInfo plain(purpose, pendingRow.objectId, 0);
        const QPair<int, int> at = textsAt.at(pendingAt);
        ObjectHelper::ObjectTexts &texts = purposeTexts[at.first][at.second];
        QString caption = std::move(texts.caption);
        QString description = std::move(texts.description);
        QString entity = std::move(texts.typeAlias);
        QString dbName = name;
        if (rowsOf->table) {
            // The table's name is its record's name (name_short), as the
            // object helper derives it; asked of the helper only where the
            // record has none, since the reloaded caches do not hold it and
            // it was a statement a table.
            const QString table = hasName ? name.trimmed() : objectHelper->fillObjectTableName(plain, false, connection);
            dbName = schema.isEmpty() ? table : schema + QLatin1Char('.') + table;
        }

        // The colour and style of the row; the table fields of an object
        // reached through a subsystem keep those of the row before them.
        if (kind) {
            const bool tableField = rowsOf->tableField;
            const char *colour = nullptr;
            if (!tableField)
                colour = kind->colour;
            else if (pendingRow.componentPurpose == QLatin1String("dict_table"))
                colour = kind->colour;
            else if (pendingRow.componentPurpose == QLatin1String("function_table"))
                colour = kind->functionColour;
            if (colour) {
                const QPair<const char *, bool> key(colour, kind->italic);
                auto look = looks.constFind(key);
                if (look == looks.constEnd()) {
                    font.setItalic(kind->italic);
                    look = looks.insert(key, addLook(font, QBrush(QColor(QLatin1String(colour)))));
                }
                current = look.value();
            }
        }
        if (current < 0) {
            // A row before any coloured one: no background.
            const QPair<const char *, bool> key(nullptr, false);
            auto look = looks.constFind(key);
            if (look == looks.constEnd()) {
                QFont plain = font;
                plain.setItalic(false);
                look = looks.insert(key, addLook(plain, background));
            }
            current = look.value();
        }

        // Its row in the model: the rows come in their order, each after
        // the row above it, so a row's number is its pending row's.
        made.emplace_back();
        MetadataExportModel::Row &row = made.back();
        row.texts[0] = rowsOf->caption;
        row.texts[1] = std::move(caption);
        row.texts[2] = std::move(dbName);
        row.texts[3] = std::move(alias);
        row.texts[4] = std::move(description);
        row.texts[5] = std::move(entity);
        row.texts[6] = std::move(fieldType);
        row.texts[7] = std::move(dbType);
        row.texts[8] = std::move(formula);
        row.look = current;
        row.parent = pendingRow.parent;
        ++rowCount;
    }
    model->setRows(std::move(made), std::move(lookList));
}
