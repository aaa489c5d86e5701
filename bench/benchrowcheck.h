#pragma once

// What the data-unit benches share to keep their baselines honest: the
// columns of an answer a bare reader needs (each table column once, no
// numbers written in the text), and a check that every cell a unit read
// holds the value and the view the bare read of the same SQL gives.
#include "objectdataunit.h"
#include "queryresult.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

namespace benchrowcheck {

// The positions of the columns of `sql` whose expression is neither a number
// nor the same expression as an earlier column (the translator selects a
// field's column again as its view and its type as a number). All columns
// when the select list is not one expression per line.
inline QVector<int> neededColumns(const QString &sql, const QSqlRecord &record)
{
    static const QRegularExpression line(QStringLiteral("^\\s*(.*\\S)\\s+AS\\s+([A-Za-z_][A-Za-z0-9_]*),?\\s*$"));
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+$"));
    QHash<QString, QString> expressionOf;
    for (const QString &text : sql.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            expressionOf.insert(match.captured(2), match.captured(1));
    }
    QVector<int> columns;
    QStringList seen;
    for (int c = 0; c < record.count(); ++c) {
        const auto found = expressionOf.constFind(record.fieldName(c));
        if (found == expressionOf.constEnd()) {
            columns.clear();
            for (int all = 0; all < record.count(); ++all)
                columns.append(all);
            return columns;
        }
        if (number.match(found.value()).hasMatch() || seen.contains(found.value()))
            continue;
        seen.append(found.value());
        columns.append(c);
    }
    return columns;
}

// Reads `sql` and compares, row by row, the value and the view of each of
// the fields with what the unit holds (getObjectFieldValue and
// getObjectFieldView). Returns the number of cells that differ (or -1 when
// the rows do not match up); cells counts the cells compared.
inline int compareWithUnit(QSqlDatabase connection, const QString &sql, const QueryExecutor::QueryResult &probe,
                           ObjectDataUnit *unit, const QStringList &aliases, qint64 &cells)
{
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        return -1;
    const QSqlRecord record = query.record();
    struct Column
    {
        QString alias;
        int value;
        int view;
    };
    QVector<Column> columns;
    for (const QString &alias : aliases) {
        const FieldInfo field = probe.fieldInfos.value(alias);
        columns.append({alias, record.indexOf(field.valueFieldName()), record.indexOf(field.viewFieldName())});
    }
    int differ = 0;
    int row = 0;
    while (query.next()) {
        if (row >= unit->getDataItemsCount())
            return -1;
        for (const Column &column : qAsConst(columns)) {
            const QVariant value = unit->getObjectFieldValue(column.alias, row);
            const QString view = unit->getObjectFieldView(column.alias, row);
            if (column.value < 0 || !(query.value(column.value) == value))
                ++differ;
            if (column.view >= 0 && query.value(column.view).toString() != view)
                ++differ;
            ++cells;
        }
        ++row;
    }
    return row == unit->getDataItemsCount() ? differ : -1;
}

} // namespace benchrowcheck
