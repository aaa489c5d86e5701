/*
 * Builds one SELECT from short texts naming tables, fields and joins, runs it through the global
 * queryExecutor and returns each row as a map from output name to value. The field lists are
 * turned into expressions and output names first; then the joins are put in an order where each
 * one attaches to a table already in the statement, and the condition and sort order follow. The
 * output names collected on the way are used again to read the cells. An empty list stands both
 * for no rows and for a failure.
 */
#include "simplesqlselect.h"

#include "log.h"
#include "objectdataservices.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "queryexecutor.h"

namespace {

const QString defaultType = QStringLiteral("Справочник");

// For "T.X.F" the alias is X, the field F and the table "T.X". The table text identifies a side
// when joins are ordered; the alias goes into the ON condition.
struct JoinSide
{
    QString alias;
    QString field;
    QString table;
};

// An empty type gives the bare alias, so a name written with a leading dot, such as ".X", is taken
// without the default type.
QString tableName(const QString &type, const QString &alias)
{
    return type.isEmpty() ? alias : type + QLatin1Char('.') + alias;
}

// Two parts, "X.F", get the default type; three are read as type, alias and field, so a dotted
// field path does not fit here. With fewer than two parts side is left untouched.
bool parseSide(const QString &text, JoinSide &side)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return false;
    side.alias = parts.at(parts.size() - 2);
    side.field = parts.last();
    // The callers' texts write "::" as '#', because ':' already separates the join type from the
    // condition.
    side.field.replace(QLatin1Char('#'), QStringLiteral("::"));
    side.table = tableName(parts.size() == 3 ? parts.first() : defaultType, side.alias);
    return true;
}

} // namespace

QList<QVariantMap> simpleSqlSelect(const QString &selectStr, const QString &where, const QString &joins,
                                   const QString &order, bool distinct)
{
    ZV_LOG(Log::MetaQueries) << "*** simpleSqlSelect selectStr=" << selectStr;
    ZV_LOG(Log::MetaQueries) << "*** simpleSqlSelect where=" << where;
    ZV_LOG(Log::MetaQueries) << "*** simpleSqlSelect joins=" << joins;
    ZV_LOG(Log::MetaQueries) << "*** simpleSqlSelect order=" << order;

    QString text = QStringLiteral("SELECT ") + (distinct ? QStringLiteral(" DISTINCT ") : QString());
    // The format is "T.X:a,b->n;Y:*": ';' between tables, ':' before the fields, ',' between
    // fields. A trailing ';' leaves a part without ':' and ends the call with an empty list.
    const QStringList tableParts = selectStr.split(QLatin1Char(';'));
    const bool multiTable = tableParts.size() > 1;
    QStringList selectExpressions;
    QStringList outputNames;
    QString lastType;
    QString lastAlias;
    for (const QString &tablePart : tableParts) {
        const QStringList pieces = tablePart.split(QLatin1Char(':'));
        if (pieces.size() < 2) {
            ZV_LOG(Log::ErrorMessages) << "*** simpleSqlSelect ERROR: table part without fields:" << tablePart;
            return {};
        }
        const QStringList names = pieces.first().trimmed().split(QLatin1Char('.'));
        const QString alias = names.last();
        const QString type = names.size() == 2 ? names.first() : defaultType;
        // Kept for the FROM clause when no joins are given. It then names just the last table, so
        // selecting from several tables needs a join text.
        lastType = type;
        lastAlias = alias;
        QStringList entries;
        for (QString entry : pieces.at(1).trimmed().split(QLatin1Char(','))) {
            entry = entry.trimmed();
            if (entry.isEmpty()) {
                ZV_LOG(Log::ErrorMessages) << "*** simpleSqlSelect ERROR ПУСТОЕ ПОЛЕ в dict=" << alias;
                return {};
            }
            // An asterisk is expanded in place, so it can stand among other entries and keeps its
            // position in the column order.
            if (entry != QLatin1String("*")) {
                entries.append(entry);
                continue;
            }
            ZV_LOG(Log::MetaQueries) << "*** simpleSqlSelect ASTERISK for dict=" << alias;
            ObjectDataUnit *unit = nullptr;
            // Without the helper or the service the unit stays null, and the whole select gives
            // up, as the asterisk cannot be expanded.
            if (objectHelper && objectDataServices().getContentDataUnit) {
                const ObjectHelper::ObjectInfo object = objectHelper->getObjectByAlias(
                    alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                    ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
                unit = objectDataServices().getContentDataUnit(object, ObjectHelper::ObjectInfo(),
                                                                ObjectHelper::ObjectInfo());
            }
            if (!unit) {
                ZV_LOG(Log::MetaQueries) << "*** simpleSqlSelect ASTERISK objectDataUnit ERROR for dict=" << alias;
                return {};
            }
            ZV_LOG(Log::MetaQueries) << "*** simpleSqlSelect ASTERISK objectDataUnit OK for dict=" << alias;
            unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
            const DataHelper::DataUnit *dataUnit = unit->getDataUnit();
            // Two tables expanded by asterisk would both give "Код" and overwrite each other in
            // the row map. With several tables alias X gives "X_Код"; a single table keeps plain
            // names.
            const QString prefix = multiTable ? alias + QLatin1Char('_') : QString();
            ZV_LOG(Log::MetaQueries) << "*** simpleSqlSelect ASTERISK multyTablePrefix=" << prefix;
            // Expanded fields take the same "path->name" form a caller can write, so the loop
            // below handles both alike. These two are added whether or not the data unit lists any
            // fields.
            entries.append(QStringLiteral("Код->") + prefix + QStringLiteral("Код"));
            entries.append(QStringLiteral("УУИД->") + prefix + QStringLiteral("УУИД"));
            if (dataUnit) {
                for (const FieldInfo &field : dataUnit->fields)
                    entries.append(field.fieldMetaAlias + QStringLiteral("->") + prefix + field.fieldMetaAlias);
            }
        }
        ZV_LOG(Log::MetaQueries) << "*** simpleSqlSelect fields:";
        for (const QString &entry : qAsConst(entries))
            ZV_LOG(Log::MetaQueries) << entry;
        for (const QString &entry : qAsConst(entries)) {
            // For alias X, "a.b#c->n" gives the path "a.b::c" and the text "M_RAW(X.a.b::c) as n".
            // The arrow is looked for only in the last dotted segment, so an output name must not
            // contain a dot.
            const QStringList segments = entry.split(QLatin1Char('.'));
            QString path;
            for (int i = 0; i < segments.size() - 1; ++i)
                path += segments.at(i) + QLatin1Char('.');
            const QStringList last = segments.last().split(QStringLiteral("->"));
            path += last.first();
            // Taken before '#' is replaced, so without an arrow the key in the returned rows is
            // the path as the caller wrote it.
            const QString outputName = last.size() > 1 ? last.at(1) : path;
            path.replace(QLatin1Char('#'), QStringLiteral("::"));
            selectExpressions.append(QStringLiteral("M_RAW(") + alias + QLatin1Char('.') + path +
                                     QStringLiteral(") as ") + outputName);
            outputNames.append(outputName);
        }
    }
    text += selectExpressions.join(QStringLiteral(", "));

    if (joins.isEmpty()) {
        text += QStringLiteral(" FROM ") + tableName(lastType, lastAlias) + QStringLiteral(" as ") + lastAlias +
                QLatin1Char(' ');
    } else {
        const QStringList joinTexts = joins.split(QLatin1Char(';'));
        QStringList tables;
        // Passes repeat because a join can be listed before its tables are reachable. For
        // "A.x=B.y;C.z=D.w;B.q=C.p" the first pass starts from A, attaches B, defers the second
        // join and attaches C; the second pass attaches D. A pass is repeated only after adding a
        // table, so the loop ends.
        while (true) {
            QStringList extraJoins;
            bool progress = false;
            bool pending = false;
            for (const QString &joinText : joinTexts) {
                const QStringList pieces = joinText.trimmed().split(QLatin1Char(':'));
                // "LEFT:A.x=B.y" gives the type LEFT; a text without ':' is an INNER join.
                const QString joinType = pieces.size() == 1 ? QStringLiteral("INNER") : pieces.first().trimmed();
                const QString condition = pieces.last().trimmed();
                const QStringList sides = condition.split(QLatin1Char('='));
                JoinSide left;
                JoinSide right;
                if (sides.size() < 2 || !parseSide(sides.at(0).trimmed(), left) ||
                    !parseSide(sides.at(1).trimmed(), right)) {
                    ZV_LOG(Log::ErrorMessages) << "*** simpleSqlSelect ERROR: bad join:" << joinText;
                    return {};
                }
                // The left side of the first join becomes the FROM table, so the order of the
                // texts decides which table an outer join starts from.
                if (tables.isEmpty()) {
                    text += QStringLiteral(" FROM ") + left.table + QStringLiteral(" as ") + left.alias +
                            QLatin1Char(' ');
                    tables.append(left.table);
                }
                const bool haveLeft = tables.contains(left.table);
                const bool haveRight = tables.contains(right.table);
                if (haveLeft && !haveRight) {
                    // The single arg call fills all places in one pass, so a percent sign within a
                    // name is not taken for a placeholder.
                    text += QStringLiteral(" %1 JOIN %2 AS %3 ON %3.%4 = %5.%6 ")
                                .arg(joinType, right.table, right.alias, right.field, left.alias, left.field);
                    tables.append(right.table);
                    progress = true;
                } else if (haveRight && !haveLeft) {
                    // The table not yet present is always the one attached, with the join type
                    // unchanged. "LEFT:A.x=B.y" with only B present becomes LEFT JOIN A, which
                    // keeps the rows of B.
                    text += QStringLiteral(" %1 JOIN %2 AS %3 ON %3.%4 = %5.%6 ")
                                .arg(joinType, left.table, left.alias, left.field, right.alias, right.field);
                    tables.append(left.table);
                    progress = true;
                } else if (haveLeft && haveRight) {
                    // On a repeated pass the joins already written end up here, which keeps them
                    // from being written twice.
                    extraJoins.append(condition);
                } else {
                    pending = true;
                }
            }
            if (!pending)
                break;
            if (progress)
                continue;
            if (extraJoins.isEmpty())
                break;
            // Reached when some joins have no link to the FROM table, as in "A.x=B.y;C.z=D.w": the
            // second pass adds nothing. The logged conditions are those with both tables present,
            // not the unlinked ones.
            ZV_LOG(Log::ErrorMessages) << "simpleSqlSelect ERROR: extra joins: "
                                       << extraJoins.join(QStringLiteral(", "));
            return {};
        }
    }
    // The copy is needed because replace changes the string in place and where is const. Every '#'
    // is replaced, also inside quoted text, whereas order is used as written.
    if (!where.isEmpty())
        text += QStringLiteral(" WHERE ") + QString(where).replace(QLatin1Char('#'), QStringLiteral("::")) +
                QLatin1Char(' ');
    if (!order.isEmpty())
        text += QStringLiteral(" ORDER BY ") + order + QLatin1Char(' ');
    ZV_LOG(Log::MetaQueries) << "*** simpleSqlSelect SQL SELECT: " << text;

    if (!queryExecutor)
        return {};
    const QueryExecutor::QueryResult result =
        queryExecutor->execQuery(text, QueryExecutor::QueryParams(5), false, QueryBindValueList(),
                                 QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    QList<QVariantMap> rows;
    if (!result.result)
        return rows;
    for (const QVariant &record : result.records) {
        QVariantMap row;
        // Each row gets a key for every output name; a name missing from the result's parameters
        // gives a null value. Entries sharing an output name share one key.
        for (const QString &name : qAsConst(outputNames))
            row.insert(name, result.getRecordValue(name, record));
        rows.append(row);
    }
    return rows;
}
