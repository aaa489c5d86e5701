#pragma once

// What the tree model and the tree widget share about tree row maps: the
// item flag names, flags from a "flags" map, the column entries of a row,
// and the report of rows that could not be placed.

#include "systemutils.h"

#include <QMap>
#include <QString>
#include <QVariant>

namespace zvtreerows {

inline void fillItemFlagNames(QMap<QString, Qt::ItemFlag> &names)
{
    names.insert(QStringLiteral("noItemFlags"), Qt::NoItemFlags);
    names.insert(QStringLiteral("itemIsSelectable"), Qt::ItemIsSelectable);
    names.insert(QStringLiteral("itemIsEditable"), Qt::ItemIsEditable);
    names.insert(QStringLiteral("itemIsDragEnabled"), Qt::ItemIsDragEnabled);
    names.insert(QStringLiteral("itemIsDropEnabled"), Qt::ItemIsDropEnabled);
    names.insert(QStringLiteral("itemIsUserCheckable"), Qt::ItemIsUserCheckable);
    names.insert(QStringLiteral("itemIsEnabled"), Qt::ItemIsEnabled);
    names.insert(QStringLiteral("itemIsAutoTristate"), Qt::ItemIsAutoTristate);
}

// The union of the flags named with true, in ascending order of the names;
// names outside the table change nothing.
inline int flagsFromMap(const QVariantMap &flagsMap, const QMap<QString, Qt::ItemFlag> &names)
{
    int result = 0;
    for (auto it = flagsMap.cbegin(); it != flagsMap.cend(); ++it) {
        auto flag = names.constFind(it.key());
        if (flag == names.constEnd())
            continue;
        if (it.value().toBool())
            result |= int(flag.value());
        else
            result &= ~int(flag.value());
    }
    return result;
}

// "columns" when the row map has the key, else "columnsData".
inline QVariantList columnEntries(const QVariantMap &rowMap)
{
    return rowMap.contains(QStringLiteral("columns")) ? rowMap.value(QStringLiteral("columns")).toList()
                                                      : rowMap.value(QStringLiteral("columnsData")).toList();
}

// The report's first section: the rows left over.
inline QString unplacedRows(const QVariantList &rowsList, bool simplified)
{
    QString details = QString::fromUtf8("Несозданные поля и группы:\n");
    for (const QVariant &value : rowsList) {
        const QVariantMap row = value.toMap();
        const bool group = row.value(QStringLiteral("isGroup")).toBool()
                           || (!simplified && row.value(QStringLiteral("isLinkedGroup")).toBool());
        QString line = (group ? QString::fromUtf8("Группа '%1'") : QString::fromUtf8("Элемент '%1'"))
                           .arg(row.value(QStringLiteral("name")).toString());
        if (row.contains(QStringLiteral("group")))
            line += QString::fromUtf8(" из группы '%1'\n").arg(row.value(QStringLiteral("group")).toString());
        details += line;
    }
    return details;
}

// The tree mode's sections: every registered group name, then every item
// recorded under a group with the first name of that group.
template<class Item, class TextOf>
QString registeredGroups(const QMap<QString, Item *> &groupItems, const QMap<Item *, QList<Item *>> &children,
                         TextOf textOf)
{
    QString details = QString::fromUtf8("\nДобавленные группы:\n");
    for (auto it = groupItems.cbegin(); it != groupItems.cend(); ++it)
        details += QStringLiteral("%1\n").arg(it.key());
    details += QString::fromUtf8("\nДобавленные элементы:\n");
    for (auto it = groupItems.cbegin(); it != groupItems.cend(); ++it) {
        const QString firstName = groupItems.key(it.value());
        for (Item *child : children.value(it.value()))
            details += QString::fromUtf8("%1 из группы '%2'\n").arg(textOf(child), firstName);
    }
    return details;
}

inline void showAddingError(const QString &details)
{
    if (systemUtils)
        systemUtils->showErrorMessage(QString::fromUtf8("Ошибка добавления строк в дерево"),
                                      QString::fromUtf8("Количество добавленных элементов в дерево не увеличилось за итерацию"),
                                      details, QString::fromUtf8("Ошибка"), 0, 3);
}

} // namespace zvtreerows
