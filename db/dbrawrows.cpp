#include "dbrawrows.h"

#include <QSql>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <libpq-fe.h>

namespace zvdb {

namespace {

// The type numbers of PostgreSQL's catalogue.
enum : Oid {
    boolType = 16,
    nameType = 19,
    int8Type = 20,
    int2Type = 21,
    int4Type = 23,
    textType = 25,
    float4Type = 700,
    float8Type = 701,
    bpcharType = 1042,
    varcharType = 1043,
    numericType = 1700,
    uuidType = 2950
};

RawRows::Kind kindOf(Oid type, bool doubles)
{
    switch (type) {
    case int2Type:
    case int4Type:
    case int8Type:
        return RawRows::Integer;
    case float4Type:
    case float8Type:
    case numericType:
        // Other precision policies give numbers as text or integers.
        return doubles ? RawRows::Real : RawRows::Other;
    case boolType:
        return RawRows::Boolean;
    case textType:
    case varcharType:
    case bpcharType:
    case nameType:
    case uuidType:
        return RawRows::Text;
    default:
        return RawRows::Other;
    }
}

} // namespace

RawRows::RawRows(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    if (!result || !query.isActive() || !query.isSelect() || query.isForwardOnly() || !query.driver()
        || query.driver()->dbmsType() != QSqlDriver::PostgreSQL)
        return;
    const QVariant handle = result->handle();
    if (qstrcmp(handle.typeName(), "PGresult*") != 0)
        return;
    const PGresult *answer = *static_cast<PGresult *const *>(handle.constData());
    // A whole answer (a row of single-row mode is PGRES_SINGLE_TUPLE).
    if (!answer || PQresultStatus(answer) != PGRES_TUPLES_OK)
        return;
    const bool doubles = query.numericalPrecisionPolicy() == QSql::LowPrecisionDouble;
    const int columns = PQnfields(answer);
    m_kinds.reserve(columns);
    for (int column = 0; column < columns; ++column)
        m_kinds.append(PQfformat(answer, column) == 0 ? kindOf(PQftype(answer, column), doubles) : Other);
    m_rows = PQntuples(answer);
    m_result = answer;
}

bool RawRows::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

const char *RawRows::text(int row, int column) const
{
    return PQgetvalue(m_result, row, column);
}

int RawRows::length(int row, int column) const
{
    return PQgetlength(m_result, row, column);
}

} // namespace zvdb
