#pragma once

// The JSON text of a report page's data written straight from the query's
// cells into one string (the form the web channel carries to the page): the
// same text Qt's JSON writer makes (compact form, UTF-8 byte for byte once
// encoded) of QJsonValue::fromVariant of the same values, without a
// QJsonObject or QJsonValue per cell, but for a NULL cell: null whatever its
// column's type, where Qt's writer makes 0 of a NULL number, false of a NULL
// flag and "" of a NULL text. Strings, integers, doubles, booleans, nulls and
// dates are written here; any other type goes through Qt's writer for that
// one value.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace reportjson {

// A JSON string literal of the text: quotes, backslashes and control
// characters escaped as Qt escapes them, a lone surrogate as \udxxx.
void appendString(QString &out, const QString &text);

// The JSON value of a cell (null for a NULL of any type).
void appendValue(QString &out, const QVariant &value);

// A row object of the fields given by their aliases: the keys in the order
// Qt's JSON objects keep them (sorted), an alias named twice keeping its last
// field, as a map of the row by alias did.
class RowWriter
{
public:
    explicit RowWriter(const QStringList &aliases = QStringList());

    // Field i of the row is cells[i * stride].
    void append(QString &out, const QVariant *cells, int stride) const;

private:
    QVector<QString> keys; // "alias": with the comma before it but for the first
    QVector<int> fields;
};

} // namespace reportjson
