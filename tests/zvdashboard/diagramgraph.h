#pragma once

// Builds diagram graphs from a small JSON description, as the form library
// does: {"nodes": [{"id", "title", "type"}...], "links": [[parent, child]...]}.

#include "modulediagram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zvdiagramtest {

inline QHash<QString, QSharedPointer<ModuleDiagramItem>> graphFromJson(const QByteArray &json)
{
    QHash<QString, QSharedPointer<ModuleDiagramItem>> nodes;
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    for (const QJsonValue &value : root.value(QStringLiteral("nodes")).toArray()) {
        const QJsonObject o = value.toObject();
        auto node = QSharedPointer<ModuleDiagramItem>::create();
        node->title = o.value(QStringLiteral("title")).toString();
        node->type = o.value(QStringLiteral("type")).toString();
        node->userData.insert(QStringLiteral("itemId"), o.value(QStringLiteral("id")).toString());
        nodes.insert(o.value(QStringLiteral("id")).toString(), node);
    }
    for (const QJsonValue &value : root.value(QStringLiteral("links")).toArray()) {
        const QJsonArray pair = value.toArray();
        ModuleDiagramItem::link(nodes.value(pair.at(0).toString()), nodes.value(pair.at(1).toString()));
    }
    return nodes;
}

// A tree of n nodes "n0".."n<n-1>": node i > 0 hangs below node (i - 1) / 3,
// so the root has three children and the levels fill up in order.
inline QByteArray treeJson(int n)
{
    QJsonArray nodes;
    QJsonArray links;
    for (int i = 0; i < n; ++i) {
        nodes.append(QJsonObject{{"id", QStringLiteral("n%1").arg(i)},
                                 {"title", QStringLiteral("Node %1").arg(i)},
                                 {"type", i == 0 ? QString() : QStringLiteral("level%1").arg(i < 4 ? 1 : 2)}});
        if (i > 0)
            links.append(QJsonArray{QStringLiteral("n%1").arg((i - 1) / 3), QStringLiteral("n%1").arg(i)});
    }
    return QJsonDocument(QJsonObject{{"nodes", nodes}, {"links", links}}).toJson(QJsonDocument::Compact);
}

} // namespace zvdiagramtest
