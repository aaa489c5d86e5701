#pragma once

#include "zvdb_global.h"

#include <QVector>

class QSqlQuery;
struct pg_result;

namespace zvdb {

// The cells of a statement's answer in the text the server sent them in,
// read in place from the answer the connection's thread received whole
// (the result's own handle; nothing goes to the server, so the caller's
// thread may read it while the connection's thread keeps the socket). No
// value is made for a cell: a reader that writes the cells out as text
// (the exchange export) takes them as they are, where QSqlQuery::value
// makes a QVariant of each. The kinds tell which columns' text stands for
// the value QSqlQuery::value gives; the other columns are read through the
// query (positioned with seek on the same row).
class ZVDB_EXPORT RawRows
{
public:
    enum Kind {
        Other,   // read through QSqlQuery::value
        Integer, // int2, int4, int8: the text is the decimal digits QString::number writes for the value
        Real,    // numeric, float4, float8 read as doubles: the value is the double the text reads as
        Boolean, // the value is true for "t", false for "f"
        Text     // text, varchar, bpchar, name, uuid: the value is the text, in UTF-8
    };

    // Valid when the query ran a SELECT on PostgreSQL whose answer is held
    // whole (not a forward-only query, whose rows are fetched one by one).
    explicit RawRows(const QSqlQuery &query);

    bool isValid() const { return m_result != nullptr; }
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_kinds.size(); }
    Kind kind(int column) const { return m_kinds.at(column); }
    bool isNull(int row, int column) const;
    // The cell's text (ends with a NUL; empty for a null) and its length.
    const char *text(int row, int column) const;
    int length(int row, int column) const;

private:
    const pg_result *m_result = nullptr;
    int m_rows = 0;
    QVector<Kind> m_kinds;
};

} // namespace zvdb
