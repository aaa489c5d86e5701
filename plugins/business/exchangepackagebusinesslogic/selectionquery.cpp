// The meta query of one object of a free choice export.
#include "selectionquery.h"

namespace SelectionQuery {

QStringList comparisons()
{
    return {QStringLiteral("="),     QStringLiteral("!="),        QStringLiteral("LIKE"), QStringLiteral("NOT LIKE"),
            QStringLiteral("ILIKE"), QStringLiteral("NOT ILIKE"), QStringLiteral("IN"),   QStringLiteral("IS"),
            QStringLiteral("<"),     QStringLiteral("<="),        QStringLiteral(">"),    QStringLiteral(">=")};
}

QString literal(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QStringList listElements(const QString &valueForQuery)
{
    const QString value = valueForQuery.trimmed();
    if (!value.startsWith(QLatin1Char('(')))
        return value.isEmpty() ? QStringList() : QStringList{value};
    QString inner = value.mid(1);
    if (inner.endsWith(QLatin1Char(')')))
        inner.chop(1);
    if (inner.trimmed().isEmpty())
        return {};
    QStringList elements = inner.split(QLatin1Char(','));
    for (QString &element : elements)
        element = element.trimmed();
    return elements;
}

QString listForm(const QStringList &elements)
{
    return QLatin1Char('(') + elements.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString conditionText(const Condition &condition, const QStringList &fields, QString *error)
{
    auto refuse = [&](const QString &text) {
        if (error)
            *error = text;
        return QString();
    };
    if (!fields.contains(condition.field))
        return refuse(QStringLiteral("Поле <b>%1</b> не найдено.").arg(condition.field));
    const QString comparison = condition.comparison.trimmed().toUpper();
    if (!comparisons().contains(comparison))
        return refuse(QStringLiteral("Недопустимое условие <b>%1</b>.").arg(condition.comparison));
    const QString left = QStringLiteral("ttable.") + condition.field;
    if (comparison == QLatin1String("IS")) {
        const QString value = condition.value.simplified().toUpper();
        static const QStringList allowed{QStringLiteral("NULL"), QStringLiteral("NOT NULL"), QStringLiteral("TRUE"),
                                         QStringLiteral("FALSE")};
        if (!allowed.contains(value))
            return refuse(QStringLiteral("Условие IS допускает только NULL, NOT NULL, TRUE и FALSE."));
        return QStringLiteral("%1 IS %2").arg(left, value);
    }
    if (comparison == QLatin1String("IN")) {
        QStringList quoted;
        for (const QString &element : condition.hasElements ? condition.elements : listElements(condition.value))
            quoted << literal(element);
        if (quoted.isEmpty())
            return refuse(QStringLiteral("Список значений условия IN пуст."));
        return QStringLiteral("%1 IN (%2)").arg(left, quoted.join(QLatin1Char(',')));
    }
    return QStringLiteral("%1 %2 %3").arg(left, comparison, literal(condition.value));
}

QString selectQuery(const QString &typeName, const QString &alias, const QStringList &fields,
                    const QList<Condition> &conditions, QString *error)
{
    QStringList selected;
    for (const QString &field : fields)
        selected << QStringLiteral("ttable.") + field;
    QStringList where;
    for (const Condition &condition : conditions) {
        const QString text = conditionText(condition, fields, error);
        if (text.isEmpty())
            return QString();
        where << text;
    }
    QString query = QStringLiteral("SELECT %1 FROM %2.%3 AS ttable").arg(selected.join(QStringLiteral(", ")), typeName, alias);
    if (!where.isEmpty())
        query += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return query;
}

} // namespace SelectionQuery
