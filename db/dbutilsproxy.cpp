/*
 * Chooses, call by call, between the inherited local implementation and the application server.
 * Operations and the server time are requested through systemUtils, with an operation travelling
 * as a variant map; cache reads then give an empty list and cache writes are dropped.
 */
#include "dbutilsproxy.h"

#include "dbthreadpool.h"
#include "systemutils.h"

namespace {
bool appServerExists()
{
    // A null systemUtils counts as no server, so such calls take the local path.
    return systemUtils && systemUtils->isAppServerExist();
}
}

void createDBUtils()
{
    dbUtils = new DBUtilsProxy();
    createDBThreadPool();
}

DBUtilsProxy::DBUtilsProxy(QObject *parent)
    : DBUtils(parent)
{
}

void DBUtilsProxy::init(bool fullInit)
{
    // A client of an application server opens no connection of its own, so
    // it loads neither driver plug-ins nor error codes.
    DBUtils::init(appServerExists() ? false : fullInit);
}

bool DBUtilsProxy::execDBOperation(DBOperationPointer operation, QVariantMap &results)
{
    if (!appServerExists())
        return DBUtils::execDBOperation(operation, results);
    // Only the remote path dereferences operation here; the local path above passes it on
    // untested.
    if (operation.isNull())
        return false;
    const QVariant answer = systemUtils->makeAppServerRequest(this, QStringLiteral("1execDBOperation(QVariantMap)"),
                                                              operation->toMap());
    // The answer becomes a second operation object, so its parameters and result must be copied
    // out before it is deleted.
    DBOperationPointer decoded = DBOperation::createOperation(answer.toMap());
    results = decoded->getParams();
    const bool result = decoded->getResult();
    delete decoded.data();
    // The caller's operation is given up here and must not be used after the return.
    DBThreadPool::destroyOperation(operation);
    return result;
}

QVariant DBUtilsProxy::getServerDateTime()
{
    if (!appServerExists())
        return DBUtils::getServerDateTime();
    return systemUtils->makeAppServerRequest(this, QStringLiteral("1getServerDateTime()"), QVariantMap());
}

QVariantList DBUtilsProxy::getCacheValues(QString version)
{
    if (appServerExists())
        return QVariantList();
    return DBUtils::getCacheValues(version);
}

void DBUtilsProxy::saveCacheValue(QString version, QString key, QVariant value)
{
    if (!appServerExists())
        DBUtils::saveCacheValue(version, key, value);
}

void DBUtilsProxy::clearCacheValue(QString version, QString key)
{
    if (!appServerExists())
        DBUtils::clearCacheValue(version, key);
}
