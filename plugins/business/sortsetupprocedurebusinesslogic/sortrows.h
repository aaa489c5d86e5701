#pragma once
// The field tree of the sort dialog: every field and group of the table
// with the position at which the table shows it, and the rows the tree
// takes. Header-only, so that the rules are tested without the plug-in.

#include "fieldinfo.h"
#include "fieldshelper/shownfields.h"

#include <QStringList>
#include <QVariantList>

#include <algorithm>

namespace zvsortrows {

using zvfields::emptyFieldGroups;
using zvfields::markedGroups;

inline bool isGroupEntry(const FieldInfo &field)
{
    return field.properties.contains(QStringLiteral("isGroup"));
}

// All fields followed by all groups, each with "displayedOrder": its index
// in the displayed list (group entries counted), -1 when the table does not
// show it; sorted by view order. The displayed list holds the displayed
// fields and groups in view order, groups carrying "isGroup".
inline QList<FieldInfo> fieldsWithDisplayedOrder(QList<FieldInfo> fields, QList<FieldInfo> groups,
                                                 QList<FieldInfo> displayed)
{
    std::sort(displayed.begin(), displayed.end(), FieldInfo::lessThenByOrder);
    for (FieldInfo &field : fields) {
        int order = -1;
        if (!field.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("columnHidden"))) {
            for (int i = 0; i < displayed.size(); ++i) {
                if (!displayed.at(i).properties.value(QStringLiteral("isGroup")).toBool()
                    && displayed.at(i).fieldMetaAlias == field.fieldMetaAlias) {
                    order = i;
                    break;
                }
            }
        }
        field.properties.insert(QStringLiteral("displayedOrder"), order);
    }
    for (int g = groups.size() - 1; g >= 0; --g) {
        FieldInfo &group = groups[g];
        int order = -1;
        for (int i = 0; i < displayed.size(); ++i) {
            if (displayed.at(i).properties.value(QStringLiteral("isGroup")).toBool()
                && displayed.at(i).fieldMetaAlias == group.fieldMetaAlias) {
                order = i;
                break;
            }
        }
        group.properties.insert(QStringLiteral("displayedOrder"), order);
        group.properties.insert(QStringLiteral("isGroup"), true);
    }
    fields << groups;
    std::sort(fields.begin(), fields.end(), FieldInfo::lessThenByOrder);
    return fields;
}

inline QVariantList treeColumns()
{
    return QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("fieldCaptionsTree")},
                                    {QStringLiteral("caption"), QString::fromUtf8("Дерево полей")}}};
}

// A field that may not be offered for sorting: hidden from dialogs, marked
// "nsf", one of the universal storage's own columns, or a field that no
// list ever shows (a password hash is no sort key).
inline bool leftOut(const FieldInfo &field)
{
    if (field.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("hiddenInDialogs")))
        return true;
    if (field.properties.value(QStringLiteral("nsf")).toBool())
        return true;
    if (field.fieldMetaAlias.startsWith(QString::fromUtf8("УХ_Н_"))
        || field.fieldMetaAlias.startsWith(QString::fromUtf8("УХ_З_")))
        return true;
    return !isGroupEntry(field) && zvfields::isNeverShown(field);
}

inline QVariantMap treeRow(const FieldInfo &field)
{
    const bool group = isGroupEntry(field);
    QString icon = FieldInfo::getFieldEditTypeIcons().value(field.fieldType.editType);
    if (icon.isEmpty())
        icon = QStringLiteral("fields/default");
    if (group)
        icon = QStringLiteral("fields/group");
    const int displayedOrder = field.properties.value(QStringLiteral("displayedOrder"), -1).toInt();
    const QString shown = displayedOrder == -1 || group ? QStringLiteral("hidden") : QStringLiteral("visible");
    const auto column = [](const QVariant &name, const QVariant &caption) {
        return QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("caption"), caption}};
    };
    return QVariantMap{
        {QStringLiteral("name"), field.fieldMetaAlias},
        {QStringLiteral("group"), field.fieldGroupMetaAlias},
        {QStringLiteral("isGroup"), group},
        {QStringLiteral("autoGroup"), field.fieldGroupMetaAlias.isEmpty()},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("columns"),
         QVariantList{column(field.fieldMetaAlias, field.comment), column(displayedOrder, displayedOrder),
                      column(shown, shown), column(field.viewOrder, field.viewOrder)}}};
}

inline QVariantList treeRows(const QList<FieldInfo> &fields)
{
    QVariantList rows;
    for (const FieldInfo &field : fields) {
        if (!leftOut(field))
            rows << treeRow(field);
    }
    return rows;
}

} // namespace zvsortrows
