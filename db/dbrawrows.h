#pragma once

#include "zvdb_global.h"

#include <QString>
#include <QVariant>
#include <QVector>

class QSqlQuery;
struct pg_result;

namespace zvdb {

// The cells of a statement's answer in the text the server sent them in,
// read in place from the answer the connection's thread received whole
// (the result's own handle; nothing goes to the server, so the caller's
// thread may read it while the connection's thread keeps the socket). A
// reader that writes the cells out as text (the exchange export) takes them
// as they are, where QSqlQuery::value makes a QVariant of each; the kinds
// tell which columns' text stands for the value QSqlQuery::value gives, the
// other columns are read through the query (positioned with seek on the
// same row). A reader that wants the values (the query executor) takes
// them from value(), which makes what QSqlQuery::value makes at less cost.
// Used from one thread at a time (value() keeps the texts it shares), and
// only while the query holds the answer.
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

    // The value QSqlQuery::value gives for the cell (the same type,
    // nullness and value), with the column's type looked up once a result
    // rather than once a cell. Booleans, integers and texts are made here
    // from the server's text as Qt's PostgreSQL driver makes them; the
    // other columns (numbers read as doubles, dates and times, binary
    // strings), the cells of an answer that is not valid here and columns
    // out of range are read through query, which must stand on row.
    QVariant value(const QSqlQuery &query, int row, int column) const;

private:
    // How the driver makes a cell's value out of its text.
    enum Form : unsigned char {
        ThroughQuery,
        BoolValue,     // QVariant(bool): "t" is true
        IntValue,      // QVariant(int) by atoi
        LongLongValue, // QVariant(qlonglong) for "-...", else QVariant(qulonglong)
        StringValue    // QVariant(QString) from UTF-8
    };
    QVariant integer64(const QSqlQuery &query, int column, const char *text, int length) const;
    QString string(int column, const char *text, int length) const;

    // The short texts of a column made once and shared by the cells that
    // repeat them (the keys are the answer's own bytes); a column whose
    // texts seldom repeat stops looking them up.
    struct SharedText
    {
        const char *text = nullptr;
        int length = 0;
        quint32 hash = 0;
        QString string;
    };
    struct SharedTexts
    {
        QVector<SharedText> table; // open addressing, a power of two, half filled at most
        int count = 0;
        int lookups = 0;
        int hits = 0;
        bool off = false;
    };

    const pg_result *m_result = nullptr;
    int m_rows = 0;
    QVector<Kind> m_kinds;
    QVector<Form> m_forms;
    mutable QVector<SharedTexts> m_texts;
};

} // namespace zvdb
