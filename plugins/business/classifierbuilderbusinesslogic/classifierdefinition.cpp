// Definition rules of the classifier builder.
#include "classifierdefinition.h"

#include "token.h"

#include <QRegularExpression>

#include <algorithm>

namespace zvclassifier {

namespace {

// Turns the texts and choices of a classifier definition into field aliases, column assignments
// and SQL text. Names and placements are first mapped to internal kinds and aliases. ColumnPool
// then hands out table columns and keeps track of which are still free, and the last group of
// functions builds the statements for constraints, the unique index, clearing and reference
// replacement. Nothing here runs SQL: the builders return strings, and an empty string means there
// is nothing to run. ColumnPool carries state, so reset comes first, then the reservations, then
// the taking of columns.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// Built once on first use and shared by reference afterwards. ColumnPool::reset compares column
// aliases with this list exactly, case included, so a changed spelling here puts that column back
// among the free ones.
const QStringList &reservedFieldNames()
{
    static const QStringList names{
        u("Классификатор"), u("ПризнакГруппы"), u("УУИД"), u("Код"), u("ДатаСоздания"), u("СозданоПользователем"),
        u("ДатаИзменения"), u("ИзмененоПользователем"), u("Аббревиатура"), u("ПризнакАрхивнойЗаписи"),
        u("КонтрольнаяСуммаЗаписи"), u("НаименованиеКраткое"), u("НаименованиеПолное"), u("ДатаВведенияВДействие"),
        u("ДатаПрекращенияДействия"), u("ИдентификаторРодительскойЗаписи"), u("Версия"), u("Наименование"),
        u("ПометкаУдаления"), u("КодПозицииКлассификатора"), u("УникальныйКодКлассификатора"), u("КодыПоИерархии")};
    return names;
}

// Overlaps with reservedFieldNames but is not a subset of it: "Ссылка" appears only here, so one
// list cannot stand in for the other.
const QStringList &systemFieldNames()
{
    static const QStringList names{u("Код"),           u("УУИД"),          u("Версия"),
                                   u("Ссылка"),        u("ПометкаУдаления"), u("СозданоПользователем"),
                                   u("ИзмененоПользователем"), u("ДатаСоздания"), u("ДатаИзменения"),
                                   u("Классификатор")};
    return names;
}

// A name without an entry comes back unchanged, so a new catalogue type passes through under its
// own name instead of failing.
QString mapFieldTypeName(const QString &catalogueName)
{
    static const QMap<QString, QString> names{
        {u("Логический"), u("Логическое значение")},
        {u("Дата и время"), u("Дата и время")},
        {u("Файл"), u("Ссылка на загруженный файл")},
        {u("Классификатор"), u("Ссылка на позицию классификатора")},
        {u("Вещественное число"), u("Дробное число")},
        {u("Строка"), u("Краткое наименование")}};
    return names.value(catalogueName, catalogueName);
}

// The match is exact, and an unknown placement gives an empty string, unlike mapFieldTypeName,
// which returns its input.
QString placementKind(const QString &placement)
{
    static const QMap<QString, QString> kinds{{u("На форме"), QStringLiteral("editfield")},
                                              {u("На форме и в списке"), QStringLiteral("field")},
                                              {u("На форме и в списке нередактируемое"),
                                               QStringLiteral("readonlyfield")},
                                              {u("На форме нередактируемое"), QStringLiteral("readonlyeditfield")},
                                              {u("Скрытое"), QStringLiteral("hidden")}};
    return kinds.value(placement);
}

// Both modes raise the first letter and leave the case of the others alone, but they treat signs
// differently. For "Цена(руб.)" strict mode just drops the signs and gives "Ценаруб", while the
// other mode splits there and gives "ЦенаРуб". A name made only of signs or blanks gives an empty
// alias, so the caller has to be ready for that.
QString aliasFromName(const QString &name, bool strict)
{
    if (strict) {
        QString kept;
        for (const QChar c : name) {
            if (c.isLetterOrNumber() || c == QLatin1Char('_'))
                kept += c;
        }
        return kept.isEmpty() ? kept : kept.left(1).toUpper() + kept.mid(1);
    }
    // A sign parts words as a blank does: kept, it made an alias no query
    // reads ("Цена(руб.)").
    QString result;
    // SkipEmptyParts drops the empty pieces that leading or trailing signs leave behind. The
    // underscore is not a separator, so "a_b" stays one word and becomes "A_b".
    const QStringList words = name.split(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N}_]+"),
                                                            QRegularExpression::UseUnicodePropertiesOption),
                                         Qt::SkipEmptyParts);
    for (const QString &word : words)
        result += word.left(1).toUpper() + word.mid(1);
    return result;
}

// The character test comes first as a cheap filter; the tokenizer then has the final say.
bool isReadableFieldAlias(const QString &alias)
{
    if (alias.isEmpty() || alias.size() > 63)
        return false;
    for (const QChar c : alias)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    // The alias must come back as exactly one VAR token with its text unchanged. A word that the
    // tokenizer splits, alters or assigns to another kind is refused, even if all its characters
    // are allowed.
    const TokenList tokens = splitIntoTokens(alias);
    return tokens.size() == 1 && tokens.first().kindId == tokenKindId(QByteArrayLiteral("VAR"))
           && tokens.first().text == alias;
}

// Starts a new round: earlier takings and reservations are forgotten, so reserveDescription has to
// be called again afterwards.
void ColumnPool::reset(const QList<PositionColumn> &positions)
{
    all = positions;
    freeByType.clear();
    reserved.clear();
    // Columns with a reserved alias are left out of the free lists but stay in all, so column and
    // takeColumnByDescription still find them while takeFreeColumn never hands them out.
    for (const PositionColumn &c : positions) {
        if (!reservedFieldNames().contains(c.alias))
            freeByType[c.typeName].append(c);
    }
}

// Keeps takeFreeColumn from giving a column with this description to some other field. The column
// remains in the free list and can still be claimed through takeColumnByDescription. Reservations
// must precede the takeFreeColumn calls they are meant to affect; empty and repeated descriptions
// are ignored.
void ColumnPool::reserveDescription(const QString &description)
{
    if (!description.isEmpty() && !reserved.contains(description))
        reserved.append(description);
}

// Hands out the first free column of the type whose description is not reserved, and removes it so
// that it is not given twice. An empty result means the type is unknown or has no such column
// left.
QString ColumnPool::takeFreeColumn(const QString &typeName)
{
    QList<PositionColumn> &list = freeByType[typeName];
    for (int i = 0; i < list.size(); ++i) {
        if (reserved.contains(list.at(i).description))
            continue;
        return list.takeAt(i).alias;
    }
    return QString();
}

// Looks only among free columns, so ask for the type before taking the column: once it is taken,
// the answer is empty.
QString ColumnPool::columnTypeName(const QString &description) const
{
    if (description.isEmpty())
        return QString();
    for (auto it = freeByType.cbegin(); it != freeByType.cend(); ++it) {
        for (const PositionColumn &c : it.value()) {
            if (c.description == description)
                return it.key();
        }
    }
    return QString();
}

// Searches all columns rather than the free ones, so a column that is already taken, or has a
// reserved alias, is returned as well. A repeated call with the same description gives the same
// alias; the first match wins when descriptions repeat.
QString ColumnPool::takeColumnByDescription(const QString &description)
{
    for (const PositionColumn &c : all) {
        if (c.description == description) {
            removeFree(c.alias);
            return c.alias;
        }
    }
    return QString();
}

// The pointer leads into the pool's own list, so it must not be kept across a reset. An unknown
// alias gives nullptr.
const PositionColumn *ColumnPool::column(const QString &alias) const
{
    for (const PositionColumn &c : all) {
        if (c.alias == alias)
            return &c;
    }
    return nullptr;
}

// Does nothing when the alias is not free. Returning straight after the removal means the loops
// never go on over a list that has just changed.
void ColumnPool::removeFree(const QString &alias)
{
    for (auto it = freeByType.begin(); it != freeByType.end(); ++it) {
        for (int i = 0; i < it.value().size(); ++i) {
            if (it.value().at(i).alias == alias) {
                it.value().removeAt(i);
                return;
            }
        }
    }
}

// Combines what the user chose with what the column permits. A hidden or system column overrides
// the placement; a read-only column turns "field" into "readonlyfield" and "editfield" into
// "readonlyeditfield"; for other column kinds the placement stands.
QString effectiveFieldKind(const QString &placementKind, const QString &columnKind)
{
    if (columnKind == QLatin1String("hidden") || columnKind == QLatin1String("system"))
        return columnKind;
    if (columnKind == QLatin1String("readonlyfield") || columnKind == QLatin1String("readonlyeditfield"))
        return placementKind == QLatin1String("field") ? QStringLiteral("readonlyfield")
                                                       : QStringLiteral("readonlyeditfield");
    return placementKind;
}

// Doubles each quote so that the text cannot end the literal early: O'Neil becomes 'O''Neil'. The
// result already has its outer quotes.
QString sqlLiteral(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// Booleans and the listed integer types are written bare. Everything else, fractions and dates
// included, becomes a quoted literal of its toString form, so 1.5 is written as '1.5' and the
// database converts it. A null QString gives NULL, but an empty one that is not null gives ''.
QString sqlValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    default:
        return sqlLiteral(value.toString());
    }
}

// Names in values are given without the colon. A placeholder with no matching value stays in the
// text as it was.
QString statementWithConstants(const QString &sql, QList<QPair<QString, QVariant>> values)
{
    std::sort(values.begin(), values.end(), [](const QPair<QString, QVariant> &a, const QPair<QString, QVariant> &b) {
        return a.first.size() > b.first.size();
    });
    // One pass over the text: an inserted constant is not read again.
    QString result;
    int i = 0;
    while (i < sql.size()) {
        bool replaced = false;
        // A colon preceded by another colon is not a placeholder start, which leaves casts such as
        // x::text intact even if a value is named text.
        if (sql.at(i) == QLatin1Char(':') && (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            for (const auto &v : qAsConst(values)) {
                const int end = i + 1 + v.first.size();
                // The name must end at a non-word character or at the end of the text. With a
                // value for id, ":id)" is replaced but ":id_type" is not.
                if (sql.midRef(i + 1, v.first.size()) == v.first &&
                    (end >= sql.size() || !(sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))) {
                    result += sqlValue(v.second);
                    i = end;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            result += sql.at(i++);
    }
    return result;
}

bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// Accepts 1 to 63 characters, as one leading letter or underscore is followed by up to 62 more.
// Letters of any alphabet pass, a leading digit does not, and \z also refuses a trailing line
// break.
bool isIdentifierAlias(const QString &alias)
{
    static const QRegularExpression identifier(QStringLiteral("\\A[\\p{L}_][\\p{L}\\p{N}_]{0,62}\\z"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return identifier.match(alias).hasMatch();
}

// The constraint rejects a row of this classifier as soon as one required column is NULL or empty;
// rows of other classifiers are untouched. The cast to text lets columns of other types be
// compared with ''. Column names go in unquoted, so they must already be valid identifiers.
QString checkConstraintSql(int classifierId, const QStringList &requiredColumns)
{
    if (requiredColumns.isEmpty())
        return QString();
    QStringList conditions;
    for (const QString &c : requiredColumns)
        conditions << QStringLiteral("( %1 IS NULL OR %1::text = '' )").arg(c);
    return QStringLiteral("ALTER TABLE s_content.location_classifiers ADD CONSTRAINT cl_id_%1_check_null "
                          "CHECK (NOT ( id_classifier = %1 AND (%2) ) )")
        .arg(classifierId)
        .arg(conditions.join(QStringLiteral(" OR ")));
}

// The WHERE clause makes the index partial: keys must be unique within one classifier, while two
// classifiers may hold equal keys. The index name is repeated in uniqueIndexCommentSql and
// dropConstraintsSql and has to change in all three together.
QString uniqueIndexSql(int classifierId, const QStringList &keyColumns)
{
    if (keyColumns.isEmpty())
        return QString();
    return QStringLiteral("CREATE UNIQUE INDEX unique_index_classifier_%1_location_classifiers "
                          "ON s_content.location_classifiers (%2) WHERE id_classifier = %1")
        .arg(classifierId)
        .arg(keyColumns.join(QStringLiteral(", ")));
}

// Run it after the index has been created. The name is inserted by the last arg call, so a percent
// sign with a digit in it is not taken for a place marker.
QString uniqueIndexCommentSql(int classifierId, const QString &classifierName)
{
    return QStringLiteral("COMMENT ON INDEX s_content.unique_index_classifier_%1_location_classifiers IS %2")
        .arg(classifierId)
        .arg(sqlLiteral(u("Уникальный индекс классификатора: ") + classifierName));
}

// IF EXISTS lets both statements run for a classifier that never got a constraint or an index, as
// happens when the builders above receive an empty column list.
QStringList dropConstraintsSql(int classifierId)
{
    return {QStringLiteral("ALTER TABLE s_content.location_classifiers DROP CONSTRAINT IF EXISTS "
                           "cl_id_%1_check_null")
                .arg(classifierId),
            QStringLiteral("DROP INDEX IF EXISTS s_content.unique_index_classifier_%1_location_classifiers")
                .arg(classifierId)};
}

// The OR conditions limit the update to rows that have something to clear, which avoids rewriting
// the rest. Their outer brackets matter: AND binds tighter than OR, so without them rows of other
// classifiers would be cleared too.
QString clearColumnsSql(const QString &schema, const QString &table, int classifierId, const QStringList &columns)
{
    if (columns.isEmpty())
        return QString();
    QStringList sets, conditions;
    for (const QString &c : columns) {
        sets << c + QStringLiteral(" = NULL");
        conditions << QStringLiteral("%1 IS NOT NULL").arg(c);
    }
    return QStringLiteral("UPDATE %1.%2 SET %3 WHERE id_classifier = %4 AND ( %5 )")
        .arg(schema, table, sets.join(QStringLiteral(", ")))
        .arg(classifierId)
        .arg(conditions.join(QStringLiteral(" OR ")));
}

// Each pair is old id, then new id. All replacements go into one UPDATE, and CASE reads the value
// from before the update, so chains and swaps do not run into each other: with 5 to 9 and 9 to 12,
// a 5 becomes 9 and stays 9.
QString replaceReferencesSql(const QString &schema, const QString &table, const QStringList &columns,
                             const QList<QPair<quint64, quint64>> &replacements)
{
    if (columns.isEmpty() || replacements.isEmpty())
        return QString();
    QString cases;
    QStringList oldIds;
    for (const auto &pair : replacements) {
        cases += QStringLiteral("WHEN %1 THEN %2 ").arg(pair.first).arg(pair.second);
        oldIds << QString::number(pair.first);
    }
    QStringList sets, conditions;
    for (const QString &c : columns) {
        // A row is selected when any one of the columns matches, so ELSE has to keep the others;
        // without it CASE would set them to NULL. The blank before ELSE comes from the end of
        // cases.
        sets << QStringLiteral("%1 = (CASE %1 %2ELSE %1 END)").arg(c, cases);
        conditions << QStringLiteral("( %1 IN (%2))").arg(c, oldIds.join(QStringLiteral(" , ")));
    }
    return QStringLiteral("UPDATE %1.%2 SET %3 WHERE %4")
        .arg(schema, table, sets.join(QStringLiteral(" , ")), conditions.join(QStringLiteral(" OR ")));
}

// Entries without dependants are skipped, and the rest come in key order. A key A with x and y
// gives "A:<br> - x,<br> - y"; if nothing depends on anything, the report is empty.
QString dependencyReport(const QMap<QString, QStringList> &dependants)
{
    QStringList lines;
    for (auto it = dependants.cbegin(); it != dependants.cend(); ++it) {
        if (!it.value().isEmpty())
            lines << QStringLiteral("%1:<br> - %2").arg(it.key(), it.value().join(QStringLiteral(",<br> - ")));
    }
    return lines.join(QStringLiteral("<br>"));
}

} // namespace zvclassifier
