#include "dbrawrows.h"

#include <QSql>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <limits>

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
    uuidType = 2950,
    jsonType = 114,
    jsonbType = 3802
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

// Whether the connection's texts come in UTF-8, as Qt's driver reads them
// when it could set that encoding at its opening. Only the client's own
// setting is read: nothing goes to the server.
bool utf8Texts(const QSqlQuery &query)
{
    const QVariant handle = query.driver()->handle();
    if (qstrcmp(handle.typeName(), "PGconn*") != 0)
        return false;
    const PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
    return connection && qstrcmp(pg_encoding_to_char(PQclientEncoding(connection)), "UTF8") == 0;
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
    // The values are made as Qt's own driver makes them; another driver of
    // the same server may make them otherwise.
    const bool qtDriver = qstrcmp(query.driver()->metaObject()->className(), "QPSQLDriver") == 0;
    const bool utf8 = qtDriver && utf8Texts(query);
    const int columns = PQnfields(answer);
    m_kinds.reserve(columns);
    m_forms.reserve(columns);
    for (int column = 0; column < columns; ++column) {
        const bool text = PQfformat(answer, column) == 0;
        const Oid type = PQftype(answer, column);
        m_kinds.append(text ? kindOf(type, doubles) : Other);
        Form form = ThroughQuery;
        if (text && qtDriver) {
            switch (type) {
            case boolType:
                form = BoolValue;
                break;
            case int2Type:
            case int4Type:
                form = IntValue;
                break;
            case int8Type:
                form = LongLongValue;
                break;
            case textType:
            case varcharType:
            case bpcharType:
            case nameType:
            case uuidType:
            case jsonType:
            case jsonbType:
                form = utf8 ? StringValue : ThroughQuery;
                break;
            default:
                break;
            }
        }
        m_forms.append(form);
    }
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

QVariant RawRows::value(const QSqlQuery &query, int row, int column) const
{
    if (column < 0 || column >= m_forms.size() || row < 0 || row >= m_rows)
        return query.value(column);
    const Form form = m_forms.at(column);
    if (form == ThroughQuery)
        return query.value(column);
    // A cell of some text is not null; an empty one may be.
    const int length = PQgetlength(m_result, row, column);
    if (length == 0 && PQgetisnull(m_result, row, column)) {
        // A null of the column's type, as the driver gives it.
        switch (form) {
        case BoolValue:
            return QVariant(QVariant::Bool);
        case IntValue:
            return QVariant(QVariant::Int);
        case LongLongValue:
            return QVariant(QVariant::LongLong);
        default:
            return QVariant(QVariant::String);
        }
    }
    const char *text = PQgetvalue(m_result, row, column);
    switch (form) {
    case BoolValue:
        return QVariant(text[0] == 't');
    case IntValue:
        return QVariant(std::atoi(text));
    case LongLongValue:
        return integer64(query, column, text, length);
    default:
        return QVariant(string(column, text, length));
    }
}

QVariant RawRows::integer64(const QSqlQuery &query, int column, const char *text, int length) const
{
    // The driver reads a negative number as a qlonglong and any other as a
    // qulonglong. The server writes an int8 as an optional minus and up to
    // 19 digits; anything else is left to the driver.
    const bool negative = length > 0 && text[0] == '-';
    const int digits = length - (negative ? 1 : 0);
    if (digits < 1 || digits > 19)
        return query.value(column);
    quint64 number = 0;
    for (const char *c = text + (negative ? 1 : 0); c != text + length; ++c) {
        const unsigned digit = unsigned(*c) - '0';
        if (digit > 9)
            return query.value(column);
        number = number * 10 + digit;
    }
    if (!negative)
        return number <= quint64(std::numeric_limits<qint64>::max()) ? QVariant(qulonglong(number))
                                                                     : query.value(column);
    if (number > quint64(std::numeric_limits<qint64>::max()) + 1)
        return query.value(column);
    return QVariant(qlonglong(0 - number));
}

QString RawRows::string(int column, const char *text, int length) const
{
    // Longer texts are seldom repeated; a short one looked up costs less
    // than its decoding and its block.
    constexpr int longest = 64;
    constexpr int mostKept = 1024;
    if (length > longest)
        return QString::fromUtf8(text, length);
    if (m_texts.isEmpty())
        m_texts.resize(m_forms.size());
    SharedTexts &texts = m_texts[column];
    if (texts.off)
        return QString::fromUtf8(text, length);
    if (texts.table.isEmpty())
        texts.table.resize(64);
    ++texts.lookups;
    // The bytes mixed eight at a time; the answer's bytes stay where they
    // are while it is read, so a slot keeps a pointer to them.
    quint64 mixed = quint64(length) * 0x9e3779b97f4a7c15ull;
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 word;
        std::memcpy(&word, text + i, 8);
        mixed = (mixed ^ word) * 0xff51afd7ed558ccdull;
        mixed ^= mixed >> 32;
    }
    for (; i < length; ++i)
        mixed = (mixed ^ quint8(text[i])) * 0x100000001b3ull;
    const quint32 hash = quint32(mixed ^ (mixed >> 29));
    quint32 mask = quint32(texts.table.size() - 1);
    SharedText *table = texts.table.data();
    quint32 at = hash & mask;
    while (table[at].text) {
        const SharedText &slot = table[at];
        if (slot.hash == hash && slot.length == length && std::memcmp(slot.text, text, size_t(length)) == 0) {
            ++texts.hits;
            return slot.string;
        }
        at = (at + 1) & mask;
    }
    const QString made = QString::fromUtf8(text, length);
    // Fewer than one cell in four a repeat after the first few hundred:
    // the column's texts are its own.
    if (texts.lookups >= 256 && texts.hits * 4 < texts.lookups) {
        texts.off = true;
        texts.table = QVector<SharedText>();
        return made;
    }
    if (texts.count >= mostKept)
        return made;
    table[at].text = text;
    table[at].length = length;
    table[at].hash = hash;
    table[at].string = made;
    if (++texts.count * 2 > texts.table.size()) {
        QVector<SharedText> larger(texts.table.size() * 2);
        mask = quint32(larger.size() - 1);
        for (SharedText &slot : texts.table) {
            if (!slot.text)
                continue;
            quint32 place = slot.hash & mask;
            while (larger[int(place)].text)
                place = (place + 1) & mask;
            larger[int(place)] = std::move(slot);
        }
        texts.table = std::move(larger);
    }
    return made;
}


} // namespace zvdb
