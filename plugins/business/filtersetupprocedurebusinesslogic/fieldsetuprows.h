#pragma once
// The rows the three field-settings dialogs show: the fields and groups of
// a table prepared for a tree (display order, tree names, captions) and the
// expansion of link fields. Header-only: each procedure plug-in is one
// library and includes it from here.

#include "datahelper.h"
#include "fieldinfo.h"
#include "fieldshelper/fieldshelper.h"
#include "fieldshelper/shownfields.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objects/objectbase.h"
#include "optionreferences.h"

#include <QHash>
#include <QSet>
#include <QVariantList>

#include <algorithm>

namespace zvfieldsetup {

// Link rows open at most this many levels deep.
constexpr int maxLinkDepth = 3;

inline bool hiddenInDialogs(const FieldInfo &field)
{
    // A hidden field (a password hash, its salt) is offered by no dialog,
    // nor is a field the user may not access (a filter on it would tell
    // its values row by row).
    if (zvfields::isNeverShown(field) || !field.isAccessible())
        return true;
    const QString ps = field.properties.value(QStringLiteral("ps")).toString();
    return ps.contains(QLatin1String("nofilter")) || ps.contains(QLatin1String("hiddenInDialogs"));
}

inline bool isExpandableType(const QString &editType)
{
    return FieldInfo::isLinkedType(editType) || editType == QLatin1String("file");
}

// The dictionaries already followed on the way to a prepared field.
inline QStringList linkChain(const FieldInfo &field)
{
    return field.properties.value(QStringLiteral("linkChain")).toStringList();
}

// A link row may open when it refers to a dictionary, lies less than
// maxLinkDepth levels deep and its dictionary is not already on its path
// (a self-link or a cycle of links ends there instead of looping).
inline bool canExpandLink(const FieldInfo &field)
{
    if (field.properties.value(QStringLiteral("isGroup")).toBool() || !isExpandableType(field.fieldType.editType))
        return false;
    if (field.properties.value(QStringLiteral("cf")).toBool())
        return false;
    const QString target = field.properties.value(QStringLiteral("ltid")).toString();
    if (target.isEmpty() || target == QLatin1String("0"))
        return false;
    const QStringList chain = linkChain(field);
    return chain.size() < maxLinkDepth && !chain.contains(target);
}

// The universal storage's name and value fields ("УХ_Н_<x>", "УХ_З_<x>")
// are never offered: the view field "УХ_П_<x>" stands for them and is
// marked ("neusvfe"), taking the name field's linked table ("ltma") as its
// own ("usstma") when it has none.
inline void removeUniversalStorageFields(QList<FieldInfo> &fields)
{
    const QString namePrefix = QStringLiteral("УХ_Н_");
    const QString valuePrefix = QStringLiteral("УХ_З_");
    for (int i = fields.size() - 1; i >= 0; --i) {
        const QString alias = fields.at(i).fieldMetaAlias;
        if (!alias.startsWith(namePrefix) && !alias.startsWith(valuePrefix))
            continue;
        if (alias.startsWith(namePrefix) && fields.at(i).properties.contains(QStringLiteral("ltma"))) {
            const QString view = QStringLiteral("УХ_П_") + alias.mid(namePrefix.size());
            for (FieldInfo &field : fields) {
                if (field.fieldMetaAlias != view)
                    continue;
                field.properties.insert(QStringLiteral("neusvfe"), true);
                if (field.properties.value(QStringLiteral("usstma")).toString().isEmpty())
                    field.properties.insert(QStringLiteral("usstma"),
                                            fields.at(i).properties.value(QStringLiteral("ltma")));
                break;
            }
        }
        fields.removeAt(i);
    }
}

// The groups a tree shows for its fields: those holding a field, every
// group above them and every group that is the parent of another group,
// in the order the table lists them, each under its own parent. The groups
// of a loop (a group that is its own parent or ancestor) and a group whose
// parent the table does not describe go to the top level: no tree could
// ever find their parent row.
inline QList<FieldInfo> groupsToShow(const QList<FieldInfo> &fields, const QList<FieldInfo> &groups)
{
    QHash<QString, int> index;
    for (int i = 0; i < groups.size(); ++i) {
        if (!index.contains(groups.at(i).fieldMetaAlias))
            index.insert(groups.at(i).fieldMetaAlias, i);
    }
    QSet<QString> used;
    const auto useFrom = [&](QString group) {
        // Up the chain of parents; a loop ends where it comes back.
        while (!group.isEmpty() && index.contains(group) && !used.contains(group)) {
            used.insert(group);
            group = groups.at(index.value(group)).fieldGroupMetaAlias;
        }
    };
    for (const FieldInfo &field : fields)
        useFrom(field.fieldGroupMetaAlias);
    // The parent of another group is a row too, with no field beneath it.
    for (const FieldInfo &group : groups)
        useFrom(group.fieldGroupMetaAlias);
    const auto inLoop = [&](const FieldInfo &group) {
        QSet<QString> seen;
        QString parent = group.fieldGroupMetaAlias;
        while (!parent.isEmpty() && used.contains(parent) && !seen.contains(parent)) {
            if (parent == group.fieldMetaAlias)
                return true;
            seen.insert(parent);
            parent = groups.at(index.value(parent)).fieldGroupMetaAlias;
        }
        return false;
    };
    QList<FieldInfo> result;
    QSet<QString> taken;
    for (FieldInfo group : groups) {
        if (!used.contains(group.fieldMetaAlias) || taken.contains(group.fieldMetaAlias))
            continue;
        taken.insert(group.fieldMetaAlias);
        if (inLoop(group) || !index.contains(group.fieldGroupMetaAlias))
            group.fieldGroupMetaAlias.clear();
        result << group;
    }
    return result;
}

inline QSet<QString> groupAliases(const QList<FieldInfo> &groups)
{
    QSet<QString> aliases;
    for (const FieldInfo &group : groups)
        aliases.insert(group.fieldMetaAlias);
    return aliases;
}

// The rows of a tree: its fields and groups together by view order (a
// field before a group of the same order). A row's parent may come after
// it; the trees place a row once its parent is there.
inline QList<FieldInfo> inViewOrder(const QList<FieldInfo> &fields, const QList<FieldInfo> &groups)
{
    QList<FieldInfo> rows = fields + groups;
    std::stable_sort(rows.begin(), rows.end(), FieldInfo::lessThenByOrder);
    return rows;
}

inline QString joined(const QString &a, const QString &b)
{
    return QStringLiteral("%1.%2").arg(a, b);
}

inline QString captionOf(const FieldInfo &field)
{
    const QString own = field.properties.value(QStringLiteral("caption")).toString();
    return own.isEmpty() ? field.comment.trimmed() : own;
}

// Display order against the displayed fields and groups together: the
// first entry of the same kind (field or group) and meta alias; a field
// whose column is hidden has -1, a group is never held back by that.
inline void setDisplayedOrder(FieldInfo &entry, const QList<FieldInfo> &displayed)
{
    entry.properties.insert(QStringLiteral("displayedOrder"), -1);
    const bool group = entry.properties.value(QStringLiteral("isGroup")).toBool();
    if (!group && entry.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("columnHidden")))
        return;
    for (int i = 0; i < displayed.size(); ++i) {
        if (displayed.at(i).properties.value(QStringLiteral("isGroup")).toBool() == group
            && displayed.at(i).fieldMetaAlias == entry.fieldMetaAlias) {
            entry.properties.insert(QStringLiteral("displayedOrder"), i);
            return;
        }
    }
}

// The groups that hold a field, themselves or in a subgroup.
inline QSet<QString> groupsHoldingFields(const QList<FieldInfo> &fields, const QList<FieldInfo> &groups)
{
    QHash<QString, QString> parents;
    for (const FieldInfo &group : groups) {
        if (!parents.contains(group.fieldMetaAlias))
            parents.insert(group.fieldMetaAlias, group.fieldGroupMetaAlias);
    }
    QSet<QString> holding;
    for (const FieldInfo &field : fields) {
        QString group = field.fieldGroupMetaAlias;
        while (!group.isEmpty() && parents.contains(group) && !holding.contains(group)) {
            holding.insert(group);
            group = parents.value(group);
        }
    }
    return holding;
}

// The main dictionary's displayed fields and its displayed groups that
// hold a field, by view order: the list a display order counts in.
inline QList<FieldInfo> displayedFieldsAndGroups(FieldsHelper &helper)
{
    const QList<FieldInfo> fields = helper.getFields();
    const QSet<QString> holding = groupsHoldingFields(fields, helper.getFieldGroups());
    QList<FieldInfo> groups;
    for (FieldInfo group : helper.getFieldGroups()) {
        if (!holding.contains(group.fieldMetaAlias))
            continue;
        group.properties.insert(QStringLiteral("isGroup"), true);
        groups << group;
    }
    QList<FieldInfo> result = helper.getDisplayedFieldsList();
    for (FieldInfo group : helper.getDisplayedFieldGroups(helper.getSetting(), fields, groups, true, QString())) {
        if (!holding.contains(group.fieldMetaAlias))
            continue;
        group.properties.insert(QStringLiteral("isGroup"), true);
        result << group;
    }
    std::stable_sort(result.begin(), result.end(), FieldInfo::lessThenByOrder);
    return result;
}

// Every field of the table's data unit, hidden columns included (the
// helper's own list leaves out the columns the user hid), each marked
// accessible or not for the current user.
inline QList<FieldInfo> allTableFields(const FieldsHelper &helper)
{
    if (dataHelper) {
        const QList<FieldInfo> unitFields = dataHelper->findDataUnit(helper.getPurpose()).getFields();
        if (!unitFields.isEmpty())
            return ObjectDataHelper::markedForTheUser(unitFields);
    }
    return helper.getAllFields();
}

// The main table's fields and groups as the trees show them.
inline QList<FieldInfo> prepareMainFields(FieldsHelper &helper)
{
    const QList<FieldInfo> displayed = displayedFieldsAndGroups(helper);
    QList<FieldInfo> result;
    const QSet<QString> known = groupAliases(helper.getFieldGroups());
    QList<FieldInfo> offered = allTableFields(helper);
    removeUniversalStorageFields(offered);
    for (FieldInfo field : offered) {
        if (hiddenInDialogs(field) || field.fieldMetaAlias.isEmpty())
            continue;
        setDisplayedOrder(field, displayed);
        field.properties.insert(QStringLiteral("treeItemName"), field.fieldMetaAlias);
        // A field of a group the table does not describe hangs at the top.
        field.properties.insert(QStringLiteral("treeItemGroupName"),
                                known.contains(field.fieldGroupMetaAlias) ? field.fieldGroupMetaAlias : QString());
        field.properties.insert(QStringLiteral("caption"), field.comment.trimmed());
        result << field;
    }
    // Fields and groups in their view order; the list's order of its
    // columns is the display order each row carries.
    QList<FieldInfo> groups;
    for (FieldInfo group : groupsToShow(result, helper.getFieldGroups())) {
        group.properties.insert(QStringLiteral("isGroup"), true);
        setDisplayedOrder(group, displayed);
        group.properties.insert(QStringLiteral("treeItemName"), group.fieldMetaAlias);
        group.properties.insert(QStringLiteral("treeItemGroupName"), group.fieldGroupMetaAlias);
        group.properties.insert(QStringLiteral("caption"), group.comment.trimmed());
        groups << group;
    }
    return inViewOrder(result, groups);
}

// The fields of the dictionary a link refers to, prepared as children of
// the link row: names, meta aliases and captions grow by one step, the
// table meta alias stays the main table's, the path of followed
// dictionaries grows by the link's own. The linked dictionary's field
// groups that hold a field (or a used subgroup) come along as rows named
// "<link row>.<group>", the fields hanging under them, all by view order.
inline QList<FieldInfo> prepareLinkedFields(const FieldInfo &link, const QList<FieldInfo> &linkedFields,
                                            const QList<FieldInfo> &displayed,
                                            const QList<FieldInfo> &linkedGroups = QList<FieldInfo>())
{
    QList<FieldInfo> result;
    if (!canExpandLink(link))
        return result;
    const QString parentName = link.properties.value(QStringLiteral("treeItemName")).toString();
    const QString parentCaption = captionOf(link).trimmed();
    const auto rowOfGroup = [&parentName](const QString &group) {
        return group.isEmpty() ? parentName : joined(parentName, group);
    };
    QStringList chain = linkChain(link);
    chain << link.properties.value(QStringLiteral("ltid")).toString();
    const auto inherit = [&link](FieldInfo &entry) {
        for (const char *key : {"dictPartTableMetaAlias", "linkFieldMetaAlias", "dictVirtualPartTableMetaAlias"}) {
            if (link.properties.contains(QLatin1String(key)))
                entry.properties.insert(QLatin1String(key), link.properties.value(QLatin1String(key)));
        }
    };
    const QSet<QString> knownGroups = groupAliases(linkedGroups);
    QList<FieldInfo> offered = linkedFields;
    removeUniversalStorageFields(offered);
    for (FieldInfo field : offered) {
        if (hiddenInDialogs(field) || field.fieldMetaAlias.isEmpty())
            continue;
        setDisplayedOrder(field, displayed);
        field.properties.insert(QStringLiteral("caption"), joined(parentCaption, field.comment.trimmed()));
        field.tableMetaAlias = link.tableMetaAlias;
        // A field of a group the dictionary does not describe hangs under
        // the link row itself.
        if (!knownGroups.contains(field.fieldGroupMetaAlias))
            field.fieldGroupMetaAlias.clear();
        field.properties.insert(QStringLiteral("treeItemGroupName"), rowOfGroup(field.fieldGroupMetaAlias));
        field.properties.insert(QStringLiteral("treeItemName"), joined(parentName, field.fieldMetaAlias));
        field.fieldMetaAlias = joined(link.fieldMetaAlias, field.fieldMetaAlias);
        field.properties.insert(QStringLiteral("linkChain"), chain);
        inherit(field);
        result << field;
    }
    QList<FieldInfo> groups;
    for (FieldInfo group : groupsToShow(result, linkedGroups)) {
        group.properties.insert(QStringLiteral("isGroup"), true);
        setDisplayedOrder(group, displayed);
        group.properties.insert(QStringLiteral("treeItemGroupName"), rowOfGroup(group.fieldGroupMetaAlias));
        group.properties.insert(QStringLiteral("treeItemName"), joined(parentName, group.fieldMetaAlias));
        group.properties.insert(QStringLiteral("caption"), joined(parentCaption, group.comment.trimmed()));
        inherit(group);
        groups << group;
    }
    return inViewOrder(result, groups);
}

// ---- the part-tables tree of the filter editor ----------------------------------------------------
// One row per part table (and virtual part table) of the main dictionary,
// its fields and groups beneath it. A condition on such a field asks for
// main records that have a part row matching it.

// What a part table's features ("ОсобенностиТаблицы") say about the filter
// editor: "noaddtofilter" keeps the table and its fields out of it.
inline bool partTableOffered(const QString &features)
{
    return !features.contains(QLatin1String("noaddtofilter"));
}

// The row of a part table: a group without data, display order 0 and
// "hidden" in its third cell.
inline QVariantMap partTableTreeItem(int id, const QString &alias, const QString &caption)
{
    return QVariantMap{{QStringLiteral("autoGroup"), false},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("name"), alias},
                       {QStringLiteral("group"), QString()},
                       {QStringLiteral("isGroup"), true},
                       {QStringLiteral("data"), QVariantMap()},
                       {QStringLiteral("icon"), QStringLiteral("fields/parts_table")},
                       {QStringLiteral("columns"),
                        QVariantList{QVariantMap{{QStringLiteral("caption"), caption}},
                                     QVariantMap{{QStringLiteral("caption"), 0}},
                                     QVariantMap{{QStringLiteral("caption"), QStringLiteral("hidden")}}}}};
}

// The fields and used groups of one part table prepared for the tree: rows
// named "<table alias>.<field>" under the table's row (or under their group
// "<table alias>.<group>"), captions "<table caption>.<field caption>",
// "dictPartTableMetaAlias" = the main table's meta alias. A virtual part
// table adds the alias of the link field between the two tables and its
// own alias. Display order -1: a part table has no displayed columns here.
// Fields and groups together by view order.
inline QList<FieldInfo> preparePartTableFields(const QString &tableAlias, const QString &tableCaption,
                                               const QString &mainTableMetaAlias, const QList<FieldInfo> &fields,
                                               const QList<FieldInfo> &groups,
                                               const QString &virtualPartAlias = QString(),
                                               const QString &linkFieldMetaAlias = QString())
{
    const auto parentOf = [&tableAlias](const QString &group) {
        return group.isEmpty() ? tableAlias : QStringLiteral("%1.%2").arg(tableAlias, group);
    };
    const auto markVirtual = [&](FieldInfo &entry) {
        if (virtualPartAlias.isEmpty())
            return;
        entry.properties.insert(QStringLiteral("dictVirtualPartTableMetaAlias"), virtualPartAlias);
        entry.properties.insert(QStringLiteral("linkFieldMetaAlias"), linkFieldMetaAlias);
    };
    QList<FieldInfo> result;
    const QSet<QString> known = groupAliases(groups);
    QList<FieldInfo> offered = fields;
    removeUniversalStorageFields(offered);
    for (FieldInfo field : offered) {
        if (hiddenInDialogs(field) || field.fieldMetaAlias.isEmpty())
            continue;
        field.properties.insert(QStringLiteral("displayedOrder"), -1);
        // A field of a group the table does not describe hangs under the
        // table's row.
        field.properties.insert(QStringLiteral("treeItemGroupName"),
                                parentOf(known.contains(field.fieldGroupMetaAlias) ? field.fieldGroupMetaAlias : QString()));
        field.properties.insert(QStringLiteral("treeItemName"), joined(tableAlias, field.fieldMetaAlias));
        field.properties.insert(QStringLiteral("dictPartTableMetaAlias"), mainTableMetaAlias);
        field.properties.insert(QStringLiteral("caption"), joined(tableCaption.trimmed(), field.comment.trimmed()));
        markVirtual(field);
        result << field;
    }
    // A group holding only a subgroup stays too.
    QList<FieldInfo> kept;
    for (FieldInfo group : groupsToShow(result, groups)) {
        group.properties.insert(QStringLiteral("isGroup"), true);
        group.properties.insert(QStringLiteral("displayedOrder"), -1);
        group.properties.insert(QStringLiteral("treeItemGroupName"), parentOf(group.fieldGroupMetaAlias));
        group.properties.insert(QStringLiteral("treeItemName"), joined(tableAlias, group.fieldMetaAlias));
        group.properties.insert(QStringLiteral("caption"), group.comment.trimmed());
        markVirtual(group);
        kept << group;
    }
    return inViewOrder(result, kept);
}

inline QVariantList fieldTreeColumns()
{
    return QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("Column1")}},
                        QVariantMap{{QStringLiteral("name"), QStringLiteral("Column2")},
                                    {QStringLiteral("visible"), false}},
                        QVariantMap{{QStringLiteral("name"), QStringLiteral("Column3")},
                                    {QStringLiteral("visible"), false}}};
}

// The data of a row as the filter editor reads it from a field drop.
// A field of a part table (it carries the main table's alias as
// "dictPartTableMetaAlias") names the main table under "tma" and its own
// part table under "dpa".
inline QVariantMap rowData(const FieldInfo &field, const QString &mainTableMetaAlias)
{
    QVariantMap data;
    data.insert(QStringLiteral("fma"), field.fieldMetaAlias);
    const QString part = field.properties.value(QStringLiteral("dictPartTableMetaAlias")).toString();
    if (!part.isEmpty()) {
        data.insert(QStringLiteral("tma"), part);
        data.insert(QStringLiteral("dpa"), field.tableMetaAlias);
    } else {
        data.insert(QStringLiteral("tma"), mainTableMetaAlias.isEmpty() ? field.tableMetaAlias : mainTableMetaAlias);
    }
    const QString virtualPart = field.properties.value(QStringLiteral("dictVirtualPartTableMetaAlias")).toString();
    if (!virtualPart.isEmpty())
        data.insert(QStringLiteral("vptma"), virtualPart);
    data.insert(QStringLiteral("et"), field.fieldType.editType);
    return data;
}

// The icon of a field's row: the one its edit type names, else
// "fields/default".
inline QString fieldIcon(const QString &editType)
{
    const QString icon = FieldInfo::getFieldEditTypeIcons().value(editType);
    return icon.isEmpty() ? QStringLiteral("fields/default") : icon;
}

// Tree rows of prepared fields, numbered from counter (advanced by one per
// row). An expandable link row is a group with one placeholder child
// "dummy_<id>"; checkable adds a check box (ticked for displayed fields).
inline QVariantList makeFieldTreeItems(const QList<FieldInfo> &fields, int &counter, bool checkable = false)
{
    QVariantList rows;
    for (const FieldInfo &field : fields) {
        const bool group = field.properties.value(QStringLiteral("isGroup")).toBool();
        const int order = field.properties.value(QStringLiteral("displayedOrder"), -1).toInt();
        const QString name = field.properties.value(QStringLiteral("treeItemName")).toString();
        const bool link = !group && canExpandLink(field);
        // A row shows the field's own caption: the tree around it tells the
        // table or link it belongs to (the condition takes the full one).
        const QString own = field.comment.trimmed();
        QVariantMap first{{QStringLiteral("caption"), own.isEmpty() ? captionOf(field) : own}};
        if (checkable && !group)
            first.insert(QStringLiteral("isChecked"), order >= 0);
        if (link)
            first.insert(QStringLiteral("font"), QVariantMap{{QStringLiteral("bold"), false}});
        QVariantMap data = rowData(field, QString());
        data.insert(QStringLiteral("fsp"), QStringLiteral("{}"));
        QVariantMap row;
        row.insert(QStringLiteral("id"), counter++);
        row.insert(QStringLiteral("name"), name);
        row.insert(QStringLiteral("group"), field.properties.value(QStringLiteral("treeItemGroupName")).toString());
        row.insert(QStringLiteral("isGroup"), group || link);
        row.insert(QStringLiteral("data"), data);
        row.insert(QStringLiteral("icon"), group ? QStringLiteral("fields/group") : fieldIcon(field.fieldType.editType));
        // A row waits for its group's row instead of making one of its own.
        row.insert(QStringLiteral("autoGroup"), false);
        if (link)
            row.insert(QStringLiteral("flags"), QVariantMap{{QStringLiteral("itemIsEnabled"), true},
                                                            {QStringLiteral("itemIsSelectable"), true},
                                                            {QStringLiteral("itemIsDragEnabled"), true}});
        const QVariantList columns{first, QVariantMap{{QStringLiteral("caption"), order}},
                                   QVariantMap{{QStringLiteral("caption"),
                                                order < 0 || (group && !link) ? QStringLiteral("hidden")
                                                                              : QStringLiteral("visible")}}};
        row.insert(QStringLiteral("columns"), columns);
        rows << row;
        if (link) {
            const int id = row.value(QStringLiteral("id")).toInt();
            rows << QVariantMap{{QStringLiteral("autoGroup"), false},
                                {QStringLiteral("id"), counter++},
                                {QStringLiteral("name"), QStringLiteral("dummy_%1").arg(id)},
                                {QStringLiteral("group"), name},
                                {QStringLiteral("columns"), columns}};
        }
    }
    return rows;
}

// ---- the operator and option trees of the filter editor -----------------------------------------
// Both trees have one column; their rows carry no id, icon or flags.

inline QVariantList operatorTreeColumns()
{
    return QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("column")}}};
}

// One row per grouping operator, in the catalogue's order; the data names
// the operator under "fo", the key a filter entry of a group carries.
inline QVariantList operatorTreeItems(const QList<ObjectBase::ObjectRequirement> &operators)
{
    QVariantList rows;
    for (const ObjectBase::ObjectRequirement &op : operators)
        rows << QVariantMap{{QStringLiteral("name"), op.name},
                            {QStringLiteral("data"), QVariantMap{{QStringLiteral("fo"), op.name}}},
                            {QStringLiteral("columns"),
                             QVariantList{QVariantMap{{QStringLiteral("caption"), op.description}}}}};
    return rows;
}

// The custom-condition row, put after the operators.
inline QVariantList customFilterTreeItems()
{
    return QVariantList{QVariantMap{
        {QStringLiteral("name"), QStringLiteral("af")},
        {QStringLiteral("data"), QVariantMap{{QStringLiteral("af"), QStringLiteral("af")}}},
        {QStringLiteral("columns"),
         QVariantList{QVariantMap{{QStringLiteral("caption"), QString::fromUtf8("Произвольный")}}}}}};
}

// The project's options the user may see, by their caption (the comment):
// a plain comparison of the texts, so an empty caption comes first.
// Only the options whose values the user may read are offered: the system
// options are the administrator's.
inline QVariantList optionTreeItems(QList<ObjectHelper::OptionCache> options, bool administrator)
{
    std::sort(options.begin(), options.end(), &ObjectHelper::lessThenByOptionCacheComment);
    QVariantList rows;
    for (const ObjectHelper::OptionCache &option : qAsConst(options)) {
        if (!zvoptionrefs::readableBy(option, administrator))
            continue;
        rows << QVariantMap{{QStringLiteral("name"), option.name},
                            {QStringLiteral("group"), QString()},
                            {QStringLiteral("isGroup"), false},
                            {QStringLiteral("data"),
                             QVariantMap{{QStringLiteral("optionName"), option.name},
                                         {QStringLiteral("optionCaption"), option.comment}}},
                            {QStringLiteral("columns"),
                             QVariantList{QVariantMap{{QStringLiteral("caption"), option.comment}}}}};
    }
    return rows;
}

// The displayed-fields choice carried by a save request of the dialog's
// tree: "items" are the top-level items, each {"isEnabled", "columnsData":
// [{"rowData", "checked", "isGroup", "groupId", "groupRowData"}, ...],
// "childrenData": [...]}. Items are walked before their children; an item
// without column data is passed over with its children. Orders count in
// tens from 10. In table mode the result is {"fields": map, "groups": map,
// "anyChecked": bool}, each map name -> {"order", "visible"}, an item with
// children going to the groups; in list mode {"fields": list, "groups":
// list} of {"fieldMetaAlias", "order", "groupId", "groupMetaAlias",
// "viewSetting"}, split by the column's "isGroup".
inline void collectDisplayedElements(const QVariantList &items, bool listMode, int &counter, QVariantMap &result)
{
    for (const QVariant &value : items) {
        const QVariantMap item = value.toMap();
        const QVariantList columns = item.value(QStringLiteral("columnsData")).toList();
        if (columns.isEmpty())
            continue;
        const QVariantMap column = columns.first().toMap();
        const QVariantList children = item.value(QStringLiteral("childrenData")).toList();
        const bool checked = column.value(QStringLiteral("checked")).toBool();
        const QString name = column.value(QStringLiteral("rowData")).toString();
        if (listMode) {
            const QString key = column.value(QStringLiteral("isGroup")).toBool() ? QStringLiteral("groups")
                                                                                 : QStringLiteral("fields");
            QVariantList list = result.value(key).toList();
            list << QVariantMap{{QStringLiteral("fieldMetaAlias"), name},
                                {QStringLiteral("order"), counter * 10},
                                {QStringLiteral("groupId"), column.value(QStringLiteral("groupId"))},
                                {QStringLiteral("groupMetaAlias"), column.value(QStringLiteral("groupRowData"))},
                                {QStringLiteral("viewSetting"),
                                 checked ? QStringLiteral("visibleInList") : QStringLiteral("hiddenInList")}};
            result.insert(key, list);
        } else {
            if (checked)
                result.insert(QStringLiteral("anyChecked"), true);
            const QString key = children.isEmpty() ? QStringLiteral("fields") : QStringLiteral("groups");
            QVariantMap map = result.value(key).toMap();
            map.insert(name, QVariantMap{{QStringLiteral("order"), counter * 10}, {QStringLiteral("visible"), checked}});
            result.insert(key, map);
        }
        ++counter;
        collectDisplayedElements(children, listMode, counter, result);
    }
}

inline QVariantMap displayedElementsOfItems(const QVariantList &items, bool listMode)
{
    QVariantMap result;
    if (listMode) {
        result.insert(QStringLiteral("fields"), QVariantList());
        result.insert(QStringLiteral("groups"), QVariantList());
    } else {
        result.insert(QStringLiteral("fields"), QVariantMap());
        result.insert(QStringLiteral("groups"), QVariantMap());
        result.insert(QStringLiteral("anyChecked"), false);
    }
    int counter = 1;
    collectDisplayedElements(items, listMode, counter, result);
    return result;
}

} // namespace zvfieldsetup
