#pragma once

#include "zvdashboard_global.h"

#include <QJsonObject>
#include <QMetaType>
#include <QSet>
#include <QSharedPointer>
#include <QString>

// One node of a module filter's component tree: the root, a folder of an
// object kind, an object, the modules node or a module.
struct ZVDASHBOARD_EXPORT ModuleComponentFilter
{
    QSet<quint64> modulesList;
    bool enabled = true;
    quint64 objectId = 0;
    QString parentObject;
    QString object;
    QList<QSharedPointer<ModuleComponentFilter>> childs;

    // The id of the placeholder node standing in for "nothing below".
    static constexpr quint64 PlaceholderId = 18446744073709551615ULL;
};

// Which modules, and which objects in them, a module diagram shows.
struct ZVDASHBOARD_EXPORT ModuleFilter
{
    QSet<quint64> modules;
    QSharedPointer<ModuleComponentFilter> componentFilter;
};

// The JSON form of module filters and the user's filter file
// "zvdbeditorfilter.conf".
class ZVDASHBOARD_EXPORT ModuleFilterSerializer
{
public:
    ModuleFilterSerializer &operator=(const ModuleFilterSerializer &) { return *this; }

    static QByteArray toJson(QSharedPointer<ModuleFilter> filter);
    static QSharedPointer<ModuleFilter> fromJson(const QByteArray &document);
    static void moduleFilterToJson(QJsonObject &target, QSharedPointer<ModuleFilter> filter);
    static QSharedPointer<ModuleFilter> moduleFilterFromJson(const QJsonObject &source);
    static void moduleComponentFilterToJson(QJsonObject &target, QSharedPointer<ModuleComponentFilter> node);
    static QSharedPointer<ModuleComponentFilter> moduleComponentFilterFromJson(const QJsonObject &source);
    static QString loadFilterStr();
    static void saveFilterStr(const QString &text);
    static QString filterFilePath();
};

Q_DECLARE_METATYPE(QSharedPointer<ModuleFilter>)
