// The current user's access rights in the translator's engine: loaded from
// the service schema, or from the map form an application server answers
// with. Each load builds the whole new state first and swaps it into the
// engine in one step under the write lock, so that a translation never runs
// with half a rights set; every way through ends with an explicit state.

#include "translator.h"

#include "translator_p.h"
#include "translatorcore.h"

#include "dbutils.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QAtomicInteger>
#include <QReadLocker>
#include <QSqlQuery>
#include <QWriteLocker>

using translatorinternal::engineLock;

namespace {

// What one load of the rights brings together before the engine sees it. The defaults describe a
// user without rights: id 0, no full access, no entities. Whatever a load could not read keeps
// these closed values.
struct AccessState
{
    quint64 userId = 0;
    bool fullAccess = false;
    // Entities in registration order; the engine keeps the first list of
    // an entity registered twice.
    QVector<QPair<QByteArray, QVector<AccessFilter>>> entities;
    bool replaceEntities = true;
};

// Counts the changes of the rights, starting at 1. As a function-local static it is built on first
// use, even when several threads come first together.
QAtomicInteger<quint64> &accessGenerationCounter()
{
    static QAtomicInteger<quint64> counter(1);
    return counter;
}

void applyAccessState(TranslatorCore &core, const AccessState &state)
{
    QWriteLocker locker(&engineLock());
    // The number moves inside the write lock, so a thread that holds the read lock finds a number
    // and rights that belong together. One that reads the number without the lock may see it a
    // moment before the rights change.
    accessGenerationCounter().fetchAndAddOrdered(1);
    core.setFullAccess(false);
    core.setCurrentUserId(state.userId);
    if (state.replaceEntities) {
        core.clearObjectsAccess();
        for (const auto &entity : state.entities)
            core.addObjectAccess(entity.first, entity.second);
    }
    // Full access is granted last, after the user id and the lists are in place.
    core.setFullAccess(state.fullAccess);
}

} // namespace

quint64 Translator::accessGeneration()
{
    return accessGenerationCounter().loadAcquire();
}

bool Translator::hasFullAccess()
{
    TranslatorCore *engine = core();
    QReadLocker locker(&engineLock());
    return engine->isFullAccess();
}

// Two statements fill the state: the first decides on full access, the second collects the filters
// by entity. Both run before applyAccessState takes the lock, so the database is not waited for
// while translations are held up.
void Translator::setAccessOn()
{
    AccessState state;
    state.userId = globalProjectSettings.getUser().id;
    const QString user = QString::number(state.userId);

    // Without database access the state goes to the engine with the user id alone, which takes
    // away the rights loaded before.
    if (dbUtils) {
        const QString connection = DBUtils::defaultConnectionName;
        QSqlQuery query(dbUtils->getDb(connection));
        const QString superRole = QStringLiteral(
            "SELECT access_role.id, access_role.name_full FROM s_service.access_users  AS access_users INNER  JOIN "
            "s_service.access_roles_user_rel AS user_roles ON access_users.id = user_roles.id_user INNER JOIN "
            "s_service.access_role AS  access_role ON access_role.id = user_roles.id_role WHERE "
            "access_role.super_role  = TRUE AND access_users.id = %1");
        // One row is enough: it means that one of the user's roles is a super role. A failed
        // statement leaves full access off.
        if (dbUtils->execQuery(superRole.arg(user), query, true, connection) && query.next())
            state.fullAccess = true;
        dbUtils->clearQuery(query, connection);

        // The filter table is joined with LEFT JOIN, so a right without a filter still gives a
        // row, with an empty filter text. Sorting by nameentity keeps the rows of an entity
        // together, which the loop below relies on.
        const QString filters = QStringLiteral(
            "SELECT access_filters.metaquery AS filter,access_filters.name_full AS "
            "filter_name,access_actions.abbreviation AS action,access_objects.nameentity AS nameentity FROM "
            "s_service.access_users  AS access_users INNER JOIN s_service.access_roles_user_rel AS "
            "access_roles_user_rel ON access_users.id = access_roles_user_rel.id_user INNER JOIN "
            "s_service.access_role AS  access_role ON access_role.id = access_roles_user_rel.id_role INNER JOIN "
            "s_service.access_objects AS access_objects ON access_objects.id_role = access_role.id INNER JOIN "
            "s_service.access_actions AS access_actions ON access_objects.id_action  = access_actions.id LEFT JOIN "
            "s_service.access_filters ON access_objects.id_filter  = access_filters.id WHERE access_objects.access  "
            "= TRUE AND access_users.id = %1 ORDER BY access_objects.nameentity, access_role.id, access_objects.id");
        if (dbUtils->execQuery(filters.arg(user), query, true, connection)) {
            QByteArray currentEntity;
            QVector<AccessFilter> list;
            while (query.next()) {
                const QByteArray entity = query.value(QStringLiteral("nameentity")).toString().toUtf8();
                const AccessFilter pair(query.value(QStringLiteral("action")).toString().toUtf8(),
                                        query.value(QStringLiteral("filter")).toString());
                // A change of name closes the group before it. Rows A, A, B append A with two
                // filters when B arrives; B itself is appended after the loop, as no later row
                // closes it.
                if (entity != currentEntity) {
                    if (!list.isEmpty()) {
                        state.entities.append(qMakePair(currentEntity, list));
                        list.clear();
                    }
                    currentEntity = entity;
                }
                list.append(pair);
            }
            state.entities.append(qMakePair(currentEntity, list));
            if (systemUtils)
                systemUtils->refreshApplication();
        }
        dbUtils->clearQuery(query, connection);
    }
    applyAccessState(*core(), state);
}

// Takes rights that the caller has already read and grouped. The order of entities and filters is
// kept, and an entity given twice is passed on twice, so the engine's rule for such pairs decides.
void Translator::setAccessFromRows(quint64 userId, bool fullAccess, const AccessEntityRows &entities)
{
    AccessState state;
    state.userId = userId;
    state.fullAccess = fullAccess;
    state.entities.reserve(entities.size());
    for (const auto &entity : entities) {
        QVector<AccessFilter> list;
        list.reserve(entity.second.size());
        for (const auto &filter : entity.second)
            list.append(AccessFilter(filter.first, filter.second));
        state.entities.append(qMakePair(entity.first, list));
    }
    applyAccessState(*core(), state);
}

// The counterpart of setAccessOnFromVariant, which reads the same three keys. The user id comes
// from the project settings, not from the engine.
QVariant Translator::getAccessOnVariant()
{
    TranslatorCore *engine = core();
    QVariantMap inner;
    inner.insert(QStringLiteral("currentUserId"), QVariant::fromValue<quint64>(globalProjectSettings.getUser().id));
    {
        // One lock spans both reads, so the flag and the lists come from the same load.
        QReadLocker locker(&engineLock());
        inner.insert(QStringLiteral("fullAccess"), engine->isFullAccess());
        inner.insert(QStringLiteral("objectsAccess"), engine->getObjectsAccessVariant());
    }
    QVariantMap outer;
    outer.insert(QLatin1String(zv::translatorCoreDataKey), inner);
    return outer;
}

void Translator::setAccessOnFromVariant(QVariant accessOnData)
{
    const QVariantMap inner = accessOnData.toMap().value(QLatin1String(zv::translatorCoreDataKey)).toMap();
    TranslatorCore *engine = core();
    if (inner.isEmpty()) {
        // An empty answer closes everything that full access opened; what
        // was loaded before stays.
        QWriteLocker locker(&engineLock());
        accessGenerationCounter().fetchAndAddOrdered(1);
        engine->setFullAccess(false);
        return;
    }
    AccessState state;
    state.userId = inner.value(QStringLiteral("currentUserId")).toULongLong();
    state.fullAccess = inner.value(QStringLiteral("fullAccess")).toBool();
    const QVariantMap objects = inner.value(QStringLiteral("objectsAccess")).toMap();
    // The keys of a map are unique and sorted, so an entity comes once and registration runs in
    // key order. A value that is no list gives an entity with an empty filter list.
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        QVector<AccessFilter> list;
        for (const QVariant &item : it.value().toList())
            list.append(AccessFilter::fromVariant(item.toMap()));
        state.entities.append(qMakePair(it.key().toUtf8(), list));
    }
    applyAccessState(*engine, state);
}
