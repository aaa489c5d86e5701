#include "dbbatch.h"

#include "dblog_p.h"
#include "dbutils.h"
#include "systemutils.h"

namespace {

const QString batchOperation = QStringLiteral("execPreparedBatch");
const QString keyBatch = QStringLiteral("preparedBatch");

// The rows a run changed (a SELECT: the rows it returned).
int changedRows(const QSqlQuery &query)
{
    return query.isSelect() ? query.size() : query.numRowsAffected();
}

} // namespace

bool zvdb::runPreparedBatch(DBOperation *operation, QSqlQuery &query, void (*count)(int))
{
    auto *batch = reinterpret_cast<PreparedBatch *>(operation->getParams().value(keyBatch).value<quintptr>());
    if (!batch)
        return false;
    batch->rowsAffected.clear();
    batch->rowsAffected.reserve(batch->rows.size());
    for (const QueryBindValueList &values : qAsConst(batch->rows)) {
        for (const QueryBindValue &bindValue : values)
            query.bindValue(QLatin1Char(':') + bindValue.name(), bindValue.value(), QSql::In);
        count(1);
        if (!query.exec()) {
            batch->failed = true;
            return false;
        }
        const int changed = changedRows(query);
        batch->rowsAffected.append(changed);
        if (changed == 0 && batch->stopOnNoRow)
            break;
    }
    return true;
}

bool DBUtils::runsPreparedBatches() const
{
    // An application server carries out operations that travel as data;
    // the batch stays in this process.
    return !(systemUtils && systemUtils->isAppServerExist());
}

bool DBUtils::execPreparedBatch(zvdb::PreparedBatch &batch, QSqlQuery &query, bool isShowErrorMessageOnError,
                                const QString &connectionName)
{
    batch.rowsAffected.clear();
    batch.failed = false;
    if (batch.rows.isEmpty())
        return true;
    QVariantMap params;
    params.insert(keyBatch, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(&batch)));
    QVariantMap results;
    const bool sent =
        execDBOperation(DBOperation::createOperation(batchOperation, connectionName, params, &query), results);
    // Each run logged as its own visit would have logged it, the refused
    // one included.
    const int logged = qMin(batch.rows.size(), batch.ran() + (batch.failed ? 1 : 0));
    for (int i = 0; i < logged; ++i) {
        ZV_LOG(Log::Queries) << "DBUtils::Exec prepared query (with binds)";
        logBindValues(batch.rows.at(i));
    }
    if (sent && !batch.failed) {
        m_reconnectsWithoutSuccess.storeRelaxed(0);
        return true;
    }
    if (!batch.failed) {
        // Not carried out at all (no thread, no query): the first row runs
        // as its own visit would have, the caller sends the rest again.
        if (!execPreparedQuery(batch.rows.first(), query, isShowErrorMessageOnError, connectionName))
            return false;
        batch.rowsAffected.append(changedRows(query));
        return true;
    }
    if (batch.ran() > 0)
        m_reconnectsWithoutSuccess.storeRelaxed(0);
    // The refused run is handled as its own visit's failure: a lost
    // connection is opened again and the run tried again on it, any other
    // failure fails the running transaction.
    if (!handleFailure(query, ExecAttempt, isShowErrorMessageOnError, connectionName, results))
        return false;
    bool result = false;
    while (execPreparedQuery(result, batch.rows.at(batch.ran()), query, isShowErrorMessageOnError, connectionName)) {
    }
    if (!result)
        return false;
    batch.failed = false;
    batch.rowsAffected.append(changedRows(query));
    return true;
}
