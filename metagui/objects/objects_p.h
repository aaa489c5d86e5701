#pragma once

// Helpers shared by the sources of the form object model.

#include "systemutils.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>
#include <QTextCodec>

namespace zvobjects {

// A built-in UTF-8 text (captions, aliases, messages) as the program's text.
inline QString codecText(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

// The names a plug-in file's metadata declares it serves under the given
// key of its "MetaData" ("objectClasses", "editTypes"), read without
// loading the library; empty names are skipped.
inline QStringList declaredNames(const QString &file, const QString &key)
{
    QStringList names;
    const QJsonArray list =
        QPluginLoader(file).metaData().value(QStringLiteral("MetaData")).toObject().value(key).toArray();
    for (const QJsonValue &value : list) {
        if (!value.toString().isEmpty())
            names.append(value.toString());
    }
    return names;
}

} // namespace zvobjects
