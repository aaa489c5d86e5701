#pragma once
// The rows of the displayed-fields dialog: the table's fields and groups,
// the displayed ones first in their order and ticked, the table's frozen
// columns disabled; or, for lists a caller gives, every element ticked by
// its default view setting. Header-only, so that the rules are tested
// without the plug-in.

#include "fieldinfo.h"
#include "fieldshelper/shownfields.h"

#include <QStringList>
#include <QVariantList>

#include <algorithm>

namespace zvdisplayedrows {

using zvfields::emptyFieldGroups;
using zvfields::markedGroups;

inline bool isGroupElement(const FieldInfo &field)
{
    return field.properties.value(QStringLiteral("isGroup")).toBool();
}

// The fields a list may offer: none whose settings text holds
// "columnHidden" (case-sensitive), and none that no list ever shows.
inline QList<FieldInfo> offeredFields(const QList<FieldInfo> &fields)
{
    QList<FieldInfo> result;
    for (const FieldInfo &field : fields) {
        if (field.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("columnHidden")))
            continue;
        if (zvfields::isNeverShown(field))
            continue;
        result << field;
    }
    return result;
}

inline QVariantList treeColumns()
{
    return QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("displayElements")},
                                    {QStringLiteral("caption"), QString::fromUtf8("Отображаемые поля")}}};
}

inline QVariantMap elementRow(const FieldInfo &field, bool tableMode, bool frozen, bool checked)
{
    const bool group = isGroupElement(field);
    QString icon = QStringLiteral("fields/group");
    if (!group) {
        icon = FieldInfo::getFieldEditTypeIcons().value(field.fieldType.editType);
        if (icon.isEmpty())
            icon = QStringLiteral("fields/default");
    }
    QVariantMap flags{{QStringLiteral("itemIsUserCheckable"), tableMode ? field.chosen : true},
                      {QStringLiteral("itemIsDragEnabled"), true},
                      {QStringLiteral("itemIsSelectable"), true},
                      {QStringLiteral("itemIsEnabled"), true}};
    if (group)
        flags.insert(QStringLiteral("itemIsDropEnabled"), true);
    return QVariantMap{
        {QStringLiteral("id"), field.properties.value(QStringLiteral("id"), 0).toULongLong()},
        {QStringLiteral("name"), field.fieldMetaAlias},
        {QStringLiteral("group"), field.fieldGroupMetaAlias},
        {QStringLiteral("isGroup"), group},
        {QStringLiteral("isEnabled"), !frozen},
        {QStringLiteral("autoGroup"), false},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("flags"), flags},
        {QStringLiteral("columns"),
         QVariantList{QVariantMap{{QStringLiteral("name"), field.fieldMetaAlias},
                                  {QStringLiteral("caption"), field.comment},
                                  {QStringLiteral("isChecked"), checked}}}}};
}

// Table mode: the offered fields and groups (groups marked), the displayed
// ones as the fields helper returns them (hidden ones too, each with its
// stored entry "som"), and the number of frozen leading columns.
inline QVariantList tableModeRows(const QList<FieldInfo> &fields, const QList<FieldInfo> &groups,
                                  const QList<FieldInfo> &displayedFields, const QList<FieldInfo> &displayedGroups,
                                  int frozenCount)
{
    QList<FieldInfo> all = fields + groups;
    QList<FieldInfo> shown = displayedFields + displayedGroups;
    std::sort(all.begin(), all.end(), FieldInfo::lessThenByOrder);
    std::sort(shown.begin(), shown.end(), FieldInfo::lessThenByOrder);
    int n = frozenCount;
    const auto frozenStep = [&n](const FieldInfo &element) {
        const bool frozen = n > 0;
        if (frozen && !isGroupElement(element))
            --n;
        return frozen;
    };
    QVariantList rows;
    for (const FieldInfo &element : qAsConst(shown)) {
        const bool checked = element.properties.contains(QStringLiteral("som"))
            ? element.properties.value(QStringLiteral("som")).toMap().value(QStringLiteral("visible")).toBool()
            : true;
        rows << elementRow(element, true, frozenStep(element), checked);
        for (int i = 0; i < all.size(); ++i) {
            if (isGroupElement(all.at(i)) == isGroupElement(element)
                && all.at(i).fieldMetaAlias == element.fieldMetaAlias) {
                all.removeAt(i);
                break;
            }
        }
    }
    for (const FieldInfo &element : qAsConst(all))
        rows << elementRow(element, true, frozenStep(element), false);
    return rows;
}

// List mode: every given element, ticked by its default view setting
// ("visibleInList" or empty: shown; another value or none: hidden).
inline QVariantList listModeRows(const QList<FieldInfo> &fields, const QList<FieldInfo> &groups)
{
    QList<FieldInfo> all = offeredFields(fields);
    for (FieldInfo group : groups) {
        group.properties.insert(QStringLiteral("isGroup"), true);
        all << group;
    }
    std::sort(all.begin(), all.end(), FieldInfo::lessThenByOrder);
    QVariantList rows;
    for (const FieldInfo &element : qAsConst(all)) {
        const auto dvs = element.properties.constFind(QStringLiteral("dvs"));
        const bool checked = dvs != element.properties.cend()
            && (dvs->toString().isEmpty() || dvs->toString() == QLatin1String("visibleInList"));
        rows << elementRow(element, false, false, checked);
    }
    return rows;
}

} // namespace zvdisplayedrows
