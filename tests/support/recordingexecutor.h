#pragma once

// The process's query executor replaced by one that notes each statement's
// text and the rows it handed over, for as long as the recorder lives (the
// executor before it comes back then). For tests of what a unit or a window
// reads: header only, for the tests that link the metadata library.
#include "queryexecutor.h"

#include <QList>
#include <QString>

namespace zvtest {

class RecordingExecutor : public ::QueryExecutor::QueryExecutor
{
public:
    struct Statement
    {
        QString text;
        // The rows handed over one by one; -1 for a statement read whole.
        int rows = -1;
    };
    QList<Statement> statements;

    RecordingExecutor() : kept(queryExecutor) { queryExecutor = this; }
    ~RecordingExecutor() override { queryExecutor = kept; }
    RecordingExecutor(const RecordingExecutor &) = delete;
    RecordingExecutor &operator=(const RecordingExecutor &) = delete;

    ::QueryExecutor::QueryResult execQueryRows(const RowReader &reader, QString queryStr,
                                               ::QueryExecutor::QueryParams queryParams, bool isPrivilegeMode,
                                               QueryBindValueList constBindValues, QueryBindValueList replaceValues,
                                               bool isShowErrorMessageOnError, bool simpleSQL,
                                               QString connectionName) override
    {
        statements.append({queryStr, 0});
        const int at = statements.size() - 1;
        ++readingRows;
        const RowReader counting = [this, at, &reader](const ::QueryExecutor::QueryResult &result,
                                                       ::QueryExecutor::QueryResult::CompactRow &row) {
            ++statements[at].rows;
            reader(result, row);
        };
        const ::QueryExecutor::QueryResult result = ::QueryExecutor::QueryExecutor::execQueryRows(
            counting, queryStr, queryParams, isPrivilegeMode, constBindValues, replaceValues,
            isShowErrorMessageOnError, simpleSQL, connectionName);
        --readingRows;
        return result;
    }

    ::QueryExecutor::QueryResult execQuery(QString queryStr, ::QueryExecutor::QueryParams queryParams,
                                           bool isPrivilegeMode, QueryBindValueList constBindValues,
                                           QueryBindValueList replaceValues, bool isShowErrorMessageOnError,
                                           bool simpleSQL, QString connectionName) override
    {
        // The rows' statement runs through here too.
        if (readingRows == 0)
            statements.append({queryStr, -1});
        return ::QueryExecutor::QueryExecutor::execQuery(queryStr, queryParams, isPrivilegeMode, constBindValues,
                                                         replaceValues, isShowErrorMessageOnError, simpleSQL,
                                                         connectionName);
    }

    static bool isCount(const Statement &statement)
    {
        return statement.text.contains(QLatin1String("COUNT(*)"), Qt::CaseInsensitive);
    }

    // The statements whose text holds the given text (a table's "FROM ...").
    QList<Statement> of(const QString &table) const
    {
        QList<Statement> found;
        for (const Statement &statement : statements) {
            if (statement.text.contains(table))
                found.append(statement);
        }
        return found;
    }

    int rowsRead() const
    {
        int rows = 0;
        for (const Statement &statement : statements)
            rows += qMax(0, statement.rows);
        return rows;
    }

    int counts() const
    {
        int n = 0;
        for (const Statement &statement : statements)
            n += isCount(statement) ? 1 : 0;
        return n;
    }

private:
    ::QueryExecutor::QueryExecutor *kept;
    int readingRows = 0;
};

} // namespace zvtest
