/*
 * Keeps dictionary records findable by their search values through two hashes, one from key to ids
 * and one from id to key. A batch of row conditions is turned by conditionOf into a WHERE text
 * with binds, load runs the query and encodes the records as keys, and setKey enters them in both
 * hashes. find encodes a row's conditions in the same way and looks the keys up without a query.
 * startBatch comes before the fetch of a new batch, because it may empty the index. The read
 * methods return false when load fails, with the reason in errorText.
 */
#include "csvsearchindex.h"

#include "dbutils.h"
#include "queryexecutor.h"

#include <QSet>

#include <algorithm>

namespace {

// The length in front keeps joined parts apart: "Sa" and "SbSc" give "2:Sa4:SbSc", while "SaSb"
// and "Sc" give "4:SaSb2:Sc". Without it both would be "SaSbSc", and different records would share
// a key.
QString keyPart(const QString &part)
{
    return QString::number(part.size()) + QLatin1Char(':') + part;
}

} // namespace

// The alias serves as the table name in the queries too. A classifier of 0 means that records are
// not limited to one classifier.
CsvSearchIndex::CsvSearchIndex(const QString &tableAlias, const QList<Field> &fields, quint64 classifier)
    : table(tableAlias), fields(fields), classifier(classifier)
{
}

// Counts first and loads when the count does not exceed the limit: with a limit of 1000, 1000
// records are read and 1001 are not. True does not mean that everything was loaded, just that no
// load failed.
bool CsvSearchIndex::loadAllUpTo(qint64 limit)
{
    if (complete)
        return true;
    QString text = QStringLiteral("SELECT count(*) AS Количество FROM Справочник.%1 AS %1").arg(table);
    QueryBindValueList binds;
    if (classifier != 0) {
        text += QStringLiteral(" WHERE %1.Классификатор = :classifier").arg(table);
        binds << QueryBindValue(QStringLiteral("classifier"), QVariant::fromValue<qulonglong>(classifier));
    }
    if (!queryExecutor)
        return true;
    const QueryExecutor::QueryResult count =
        queryExecutor->execQuery(text, QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Количество")}),
                                 false, binds, QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    // A failed count is no error here: complete stays false, and fetch goes on reading batch by
    // batch.
    if (!count.result || count.isEmpty() ||
        count.getRecordValue(QStringLiteral("Количество"), count.records.first()).toLongLong() > limit)
        return true;
    complete = true;
    return load(QString(), QueryBindValueList());
}

// Fields are joined by AND and the values of one field by IN, so the query may bring more than the
// rows ask for: rows (a, x) and (b, y) also fetch a record (a, y). That does no harm, since find
// compares whole keys.
void CsvSearchIndex::conditionOf(const QList<QList<Condition>> &rows, bool withLinks, QString &condition,
                                 QueryBindValueList &binds, bool &possible, bool &restricted) const
{
    QStringList conditions;
    possible = true;
    restricted = false;
    for (int i = 0; i < fields.size(); ++i) {
        const bool link = fields.at(i).link;
        if (link && !withLinks)
            continue;
        restricted = true;
        QSet<QString> seen;
        QStringList values;
        bool null = false;
        for (const QList<Condition> &row : rows) {
            // A row shorter than the field list yields a default Condition here, whose kind is
            // Never.
            const Condition &condition = row.value(i);
            QString value;
            // The continue statements go on to the next row. Blank leaves the switch with an empty
            // value, so it asks for both NULL and ''. mid(1) drops the prefix of a value: "I42"
            // becomes "42".
            switch (condition.kind) {
            case Condition::Never: continue;
            case Condition::Null: null = true; continue;
            case Condition::Blank: null = true; break;
            case Condition::Value: value = condition.value.mid(1); break;
            }
            if (seen.contains(value))
                continue;
            seen.insert(value);
            values.append(value);
        }
        // No row of the batch can find a record: each of them binds NULL.
        if (values.isEmpty() && !null) {
            // The binds may already hold values of earlier fields and condition is not set, so
            // callers must test possible before they use either.
            possible = false;
            return;
        }
        QStringList parts;
        if (!values.isEmpty()) {
            QStringList placeholders;
            for (int v = 0; v < values.size(); ++v) {
                // Field and value number make the name unique within the query: the third value of
                // the first field is s0_2.
                const QString name = QStringLiteral("s%1_%2").arg(i).arg(v);
                placeholders << QLatin1Char(':') + name;
                binds << (link ? QueryBindValue(name, QVariant::fromValue<qulonglong>(values.at(v).toULongLong()))
                               : QueryBindValue(name, values.at(v)));
            }
            parts << QStringLiteral("%1.%2 IN (%3)").arg(table, fields.at(i).alias, placeholders.join(QLatin1Char(',')));
        }
        // IN does not match NULL in SQL, so NULL needs a test of its own; the brackets below keep
        // this OR inside the AND of the fields.
        if (null)
            parts << QStringLiteral("%1.%2 IS NULL").arg(table, fields.at(i).alias);
        conditions << QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    condition = conditions.join(QStringLiteral(" AND "));
}

bool CsvSearchIndex::fetch(const QList<QList<Condition>> &rows)
{
    if (complete || rows.isEmpty())
        return true;
    QString condition;
    QueryBindValueList binds;
    bool possible = true;
    bool restricted = false;
    conditionOf(rows, false, condition, binds, possible, restricted);
    if (!possible)
        return true;
    // Links alone say nothing about a batch before they are resolved: the
    // whole dictionary is read once.
    if (!restricted) {
        // complete stops later fetches from reading again, and linksOnly makes startBatch keep the
        // records. The condition is empty here, so load reads without one.
        complete = true;
        linksOnly = true;
    }
    return load(condition, binds);
}

// Unlike fetch it does not look at complete. Records it reads again replace their old keys through
// setKey.
bool CsvSearchIndex::refetch(const QList<QList<Condition>> &rows)
{
    if (rows.isEmpty())
        return true;
    QString condition;
    QueryBindValueList binds;
    bool possible = true;
    bool restricted = false;
    conditionOf(rows, true, condition, binds, possible, restricted);
    if (!possible || !restricted)
        return true;
    return load(condition, binds);
}

void CsvSearchIndex::startBatch(qint64 maxHeld)
{
    if (linksOnly || (complete && (maxHeld < 0 || keyById.size() <= maxHeld)))
        return;
    // Without this reset fetch would take the emptied index for a whole dictionary and read
    // nothing. peak is left alone, as it covers all batches.
    complete = false;
    idsByKey.clear();
    keyById.clear();
    idsByKey.squeeze();
    keyById.squeeze();
}

bool CsvSearchIndex::readBack(quint64 id)
{
    if (id == 0)
        return true;
    const QString condition = QStringLiteral("%1.Код = :readBackId").arg(table);
    const QueryBindValueList binds{QueryBindValue(QStringLiteral("readBackId"), QVariant::fromValue<qulonglong>(id))};
    // The old key goes before the read, so a record that the query no longer returns is not found
    // under its former values.
    setKey(id, nullptr);
    return load(condition, binds);
}

// Adds to what the index holds and does not empty it. The classifier filter is added here, so
// callers pass just their own condition.
bool CsvSearchIndex::load(const QString &condition, const QueryBindValueList &binds)
{
    QStringList select{QStringLiteral("%1.Код AS Код").arg(table)};
    QStringList columns{QStringLiteral("Код")};
    for (int i = 0; i < fields.size(); ++i) {
        select << QStringLiteral("%1.%2 AS k%3").arg(table, fields.at(i).alias).arg(i);
        columns << QStringLiteral("k%1").arg(i);
    }
    QStringList where;
    QueryBindValueList allBinds = binds;
    if (classifier != 0) {
        where << QStringLiteral("%1.Классификатор = :classifier").arg(table);
        allBinds << QueryBindValue(QStringLiteral("classifier"), QVariant::fromValue<qulonglong>(classifier));
    }
    if (!condition.isEmpty())
        where << condition;
    QString text = QStringLiteral("SELECT %1 FROM Справочник.%2 AS %2").arg(select.join(QStringLiteral(", ")), table);
    if (!where.isEmpty())
        text += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!queryExecutor) {
        errorText = QStringLiteral("Ошибка получения модуля данных <b>%1</b>.").arg(table);
        return false;
    }
    const QueryExecutor::QueryResult result =
        queryExecutor->execQuery(text, QueryExecutor::QueryParams(3, columns), false, allBinds, QueryBindValueList(),
                                 true, false, DBUtils::defaultConnectionName);
    if (!result.result) {
        errorText = QStringLiteral("Ошибка получения модуля данных <b>%1</b>.").arg(table);
        return false;
    }
    for (const QVariant &record : result.records) {
        const quint64 id = result.getRecordValue(QStringLiteral("Код"), record).toULongLong();
        QStringList parts;
        for (int i = 0; i < fields.size(); ++i) {
            // Column 0 is the id, so field i is found at i + 1. NULL becomes "N" and a stored text
            // "N" becomes "SN", which keeps the two apart.
            const QVariant value = result.getRecordValue(columns.at(i + 1), record);
            if (value.isNull())
                parts << QStringLiteral("N");
            else if (fields.at(i).link)
                parts << Condition::id(value.toULongLong()).value;
            else
                parts << Condition::text(value.toString()).value;
        }
        const QString key = keyOf(parts);
        setKey(id, &key);
    }
    return true;
}

// candidateKeys builds its keys from the same keyPart in the same field order; a change to one
// must be made in the other, or find misses records.
QString CsvSearchIndex::keyOf(const QStringList &parts)
{
    QString key;
    for (const QString &part : parts)
        key += keyPart(part);
    return key;
}

void CsvSearchIndex::assign(quint64 id, const QStringList &parts)
{
    const QString key = keyOf(parts);
    setKey(id, &key);
}

// Keeps both hashes in step: an id in keyById stands in one list of idsByKey, the one under its
// key. A null key removes the record.
void CsvSearchIndex::setKey(quint64 id, const QString *key)
{
    const auto old = keyById.constFind(id);
    if (old != keyById.cend()) {
        if (key && *old == *key)
            return;
        // The list is looked up through old before keyById.remove, which ends the life of the
        // entry old points to.
        auto ids = idsByKey.find(*old);
        if (ids != idsByKey.end()) {
            ids->removeOne(id);
            if (ids->isEmpty())
                idsByKey.erase(ids);
        }
        keyById.remove(id);
    }
    if (!key)
        return;
    keyById.insert(id, *key);
    peak = qMax(peak, int(keyById.size()));
    QVector<quint64> &ids = idsByKey[*key];
    // Inserting at the lower bound keeps the ids ascending, so first() is the smallest: 5 put into
    // {3, 9} gives {3, 5, 9}.
    ids.insert(std::lower_bound(ids.begin(), ids.end(), id), id);
}

// Extends each key so far by each part the next field allows. A Blank field followed by link 7
// gives "1:N2:I7" and "1:S2:I7"; two Blank fields give four keys. The start is one empty key,
// since an empty list could not be extended.
QStringList CsvSearchIndex::candidateKeys(const QList<Condition> &row) const
{
    QStringList keys{QString()};
    for (int i = 0; i < fields.size(); ++i) {
        const Condition &condition = row.value(i);
        QStringList parts;
        switch (condition.kind) {
        case Condition::Never: return QStringList();
        case Condition::Null: parts << QStringLiteral("N"); break;
        case Condition::Blank: parts << QStringLiteral("N") << QStringLiteral("S"); break;
        case Condition::Value: parts << condition.value; break;
        }
        QStringList next;
        for (const QString &key : qAsConst(keys))
            for (const QString &part : qAsConst(parts))
                next << key + keyPart(part);
        keys = next;
    }
    return keys;
}

// The lists are sorted, so comparing their first ids is enough: with 12 under one key and 9 under
// another the result is 9.
quint64 CsvSearchIndex::find(const QList<Condition> &row) const
{
    quint64 best = 0;
    for (const QString &key : candidateKeys(row)) {
        const auto ids = idsByKey.constFind(key);
        if (ids != idsByKey.cend() && !ids->isEmpty() && (best == 0 || ids->first() < best))
            best = ids->first();
    }
    return best;
}
