#pragma once

// The module filter the metadata export's chooser hands its procedure,
// made by the export's tests and bench from the objects they tick.
#include "modulefilter.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace zvmoduleticks {

inline QSharedPointer<ModuleComponentFilter> node(const QString &object, quint64 id = 0, bool enabled = true)
{
    auto n = QSharedPointer<ModuleComponentFilter>::create();
    n->object = object;
    n->objectId = id;
    n->enabled = enabled;
    return n;
}

// The root holds the folders in their order, each ticked object (purpose,
// id) under its folder (the purpose's plural); a folder is ticked with its
// first object, or from the start when foldersTicked is set.
inline QSharedPointer<ModuleFilter> filterOf(const QList<QPair<QString, quint64>> &ticked, const QStringList &folderNames,
                                             bool foldersTicked)
{
    auto root = node(QStringLiteral("root"));
    QHash<QString, QSharedPointer<ModuleComponentFilter>> folders;
    for (const QString &folder : folderNames) {
        folders.insert(folder, node(folder, 0, foldersTicked));
        root->childs << folders.value(folder);
    }
    for (const auto &object : ticked) {
        const QSharedPointer<ModuleComponentFilter> folder = folders.value(object.first + QLatin1Char('s'));
        folder->enabled = true;
        folder->childs << node(object.first, object.second);
    }
    auto filter = QSharedPointer<ModuleFilter>::create();
    filter->componentFilter = root;
    return filter;
}

} // namespace zvmoduleticks
