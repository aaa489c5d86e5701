// The query executor's forwarding to an application server.
#include "queryexecutor.h"

#include "systemutils.h"
#include "zvconstants.h"

namespace QueryExecutor {

namespace {
// Decides for each forwarded operation whether it runs here or on the application server. A null
// systemUtils counts as no server, and the pointer is tested first because the second operand goes
// through it. The answer is asked for again on each call and not remembered, so two calls on one
// executor can take different sides.
bool serverExists()
{
    return systemUtils && systemUtils->isAppServerExist();
}
} // namespace

// The proxy adds no fields to its base, so the kept queries used when running locally are the ones
// in the base's map.
QueryExecutorProxy::QueryExecutorProxy(QObject *parent) : QueryExecutor(parent) {}

// The call and its parameters are packed into a map, and the rows come back as a map from which
// the result is rebuilt.
QueryResult QueryExecutorProxy::execQuery(QString queryStr, QueryParams queryParams, bool isPrivilegeMode,
                                          QueryBindValueList constBindValues, QueryBindValueList replaceValues,
                                          bool isShowErrorMessageOnError, bool simpleSQL, QString connectionName)
{
    // The class name in front of the call matters: it bypasses virtual dispatch. Without it the
    // same arguments would select this override again and the call would never end. The other
    // local branches that call the base's version of their own method depend on this too.
    if (!serverExists())
        return QueryExecutor::execQuery(queryStr, queryParams, isPrivilegeMode, constBindValues, replaceValues,
                                        isShowErrorMessageOnError, simpleSQL, connectionName);
    QVariantMap request;
    request.insert(QStringLiteral("q"), queryStr);
    // The request holds only variants, so the parameters go in their map form and the two value
    // lists below as variant lists.
    request.insert(QStringLiteral("p"), queryParams.toMap());
    request.insert(QStringLiteral("pm"), isPrivilegeMode);
    request.insert(QStringLiteral("bv"), QueryBindValue::bindValuesToList(constBindValues));
    request.insert(QStringLiteral("rv"), QueryBindValue::bindValuesToList(replaceValues));
    request.insert(QStringLiteral("sh"), isShowErrorMessageOnError);
    request.insert(QStringLiteral("ss"), simpleSQL);
    request.insert(QStringLiteral("cN"), connectionName);
    // The map keys are the contract with whoever answers the request: they are plain strings, so
    // the compiler does not notice a key changed on one side only.
    const QVariant answer = systemUtils->makeAppServerRequest(this, QLatin1String(zv::queryExecutorExecQueryRequest), request);
    // An answer that is no map, such as an invalid variant, turns into an empty map here, and the
    // result is then built from that.
    return QueryResult(answer.toMap());
}

QueryResult QueryExecutorProxy::execQueryKept(KeptStatement &kept, const QString &queryStr,
                                              const QueryParams &queryParams, bool isPrivilegeMode,
                                              const QueryBindValueList &constBindValues,
                                              bool isShowErrorMessageOnError, const QString &connectionName)
{
    if (!serverExists())
        return QueryExecutor::execQueryKept(kept, queryStr, queryParams, isPrivilegeMode, constBindValues,
                                            isShowErrorMessageOnError, connectionName);
    // A statement prepared by an earlier local run has no use once runs go to the server, so it is
    // let go before the request. If the server is later absent, the next local run starts from a
    // released statement.
    releaseKept(kept);
    // This call is left unqualified so that it reaches the forwarding override above. A kept run
    // has neither replace values nor a simple SQL mode, hence the empty list and the false.
    return execQuery(queryStr, queryParams, isPrivilegeMode, constBindValues, QueryBindValueList(),
                     isShowErrorMessageOnError, false, connectionName);
}

// The reader is a function object of this process and cannot be put into a request map, so it
// stays on this side whichever branch is taken.
QueryResult QueryExecutorProxy::execQueryRows(const RowReader &reader, QString queryStr, QueryParams queryParams,
                                              bool isPrivilegeMode, QueryBindValueList constBindValues,
                                              QueryBindValueList replaceValues, bool isShowErrorMessageOnError,
                                              bool simpleSQL, QString connectionName)
{
    // Locally the rows go from the statement to the reader; the server
    // answers with the whole result.
    if (!serverExists())
        return execQueryLocal(&reader, queryStr, queryParams, isPrivilegeMode, constBindValues, replaceValues,
                              isShowErrorMessageOnError, simpleSQL, connectionName);
    // The base version is named explicitly, since an unqualified call would come straight back
    // here. execQueryLocal would not do in this branch, as it works on this process's own
    // connection.
    return QueryExecutor::execQueryRows(reader, queryStr, queryParams, isPrivilegeMode, constBindValues,
                                        replaceValues, isShowErrorMessageOnError, simpleSQL, connectionName);
}

// The alias is the handle for later runs. It travels under the same key in the four requests that
// work with prepared queries, so the key has to be changed in all of them together.
QVariant QueryExecutorProxy::execMetaQueryForReuse(QString metaQueryAlias, QString metaQuery, bool isPrivilegeMode,
                                                   QueryBindValueList constBindValues,
                                                   bool isShowErrorMessageOnError, bool simpleSQL, bool addAliases,
                                                   QString connectionName, bool needFullResult)
{
    if (!serverExists())
        return QueryExecutor::execMetaQueryForReuse(metaQueryAlias, metaQuery, isPrivilegeMode, constBindValues,
                                                    isShowErrorMessageOnError, simpleSQL, addAliases,
                                                    connectionName, needFullResult);
    QVariantMap request;
    request.insert(QStringLiteral("mqa"), metaQueryAlias);
    request.insert(QStringLiteral("mq"), metaQuery);
    request.insert(QStringLiteral("pm"), isPrivilegeMode);
    request.insert(QStringLiteral("bv"), QueryBindValue::bindValuesToList(constBindValues));
    request.insert(QStringLiteral("sh"), isShowErrorMessageOnError);
    request.insert(QStringLiteral("ss"), simpleSQL);
    request.insert(QStringLiteral("aa"), addAliases);
    request.insert(QStringLiteral("cN"), connectionName);
    request.insert(QStringLiteral("nfr"), needFullResult);
    // The answer is handed on as it came, without the conversion execQuery makes, so its shape is
    // whatever the request returned for the flags sent.
    return systemUtils->makeAppServerRequest(this, QLatin1String(zv::queryExecutorForReuseRequest), request);
}

// Only the alias and new bind values are sent: query text, privilege mode and connection name are
// not parameters here, having been given when the query was prepared under that alias.
QVariant QueryExecutorProxy::execPreparedQuery(QString metaQueryAlias, QueryBindValueList constBindValues,
                                               bool isShowErrorMessageOnError, bool addAliases, bool needFullResult)
{
    if (!serverExists())
        return QueryExecutor::execPreparedQuery(metaQueryAlias, constBindValues, isShowErrorMessageOnError,
                                                addAliases, needFullResult);
    QVariantMap request;
    request.insert(QStringLiteral("mqa"), metaQueryAlias);
    request.insert(QStringLiteral("bv"), QueryBindValue::bindValuesToList(constBindValues));
    request.insert(QStringLiteral("sh"), isShowErrorMessageOnError);
    request.insert(QStringLiteral("aa"), addAliases);
    request.insert(QStringLiteral("nfr"), needFullResult);
    return systemUtils->makeAppServerRequest(this, QLatin1String(zv::queryExecutorPreparedRequest), request);
}

bool QueryExecutorProxy::havePreparedMetaQuery(QString metaQueryAlias)
{
    if (!serverExists())
        return QueryExecutor::havePreparedMetaQuery(metaQueryAlias);
    QVariantMap request;
    request.insert(QStringLiteral("mqa"), metaQueryAlias);
    // An invalid answer converts to false, so a request that brings nothing back reads as "not
    // prepared".
    return systemUtils->makeAppServerRequest(this, QLatin1String(zv::queryExecutorHavePreparedRequest), request)
        .toBool();
}

void QueryExecutorProxy::clearPreparedMetaQuery(QString metaQueryAlias)
{
    if (!serverExists()) {
        QueryExecutor::clearPreparedMetaQuery(metaQueryAlias);
        return;
    }
    QVariantMap request;
    request.insert(QStringLiteral("mqa"), metaQueryAlias);
    // The answer is dropped because the method returns nothing, so a caller cannot tell from here
    // whether the alias was cleared.
    systemUtils->makeAppServerRequest(this, QLatin1String(zv::queryExecutorClearPreparedRequest), request);
}

// No alias is involved, so this request carries the whole text and its mode flags each time.
QVariant QueryExecutorProxy::execMetaQuerySimple(QString metaQuery, bool isPrivilegeMode,
                                                 QueryBindValueList constBindValues, bool isShowErrorMessageOnError,
                                                 bool simpleSQL, QString connectionName)
{
    if (!serverExists())
        return QueryExecutor::execMetaQuerySimple(metaQuery, isPrivilegeMode, constBindValues,
                                                  isShowErrorMessageOnError, simpleSQL, connectionName);
    QVariantMap request;
    request.insert(QStringLiteral("mq"), metaQuery);
    request.insert(QStringLiteral("pm"), isPrivilegeMode);
    request.insert(QStringLiteral("bv"), QueryBindValue::bindValuesToList(constBindValues));
    request.insert(QStringLiteral("sh"), isShowErrorMessageOnError);
    request.insert(QStringLiteral("ss"), simpleSQL);
    request.insert(QStringLiteral("cN"), connectionName);
    return systemUtils->makeAppServerRequest(this, QLatin1String(zv::queryExecutorSimpleRequest), request);
}

} // namespace QueryExecutor
