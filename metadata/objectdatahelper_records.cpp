// Inserting, updating and deleting records through the SQL templates that
// every registered data unit carries. Values are always bound by field name;
// the caller owns the transaction.
#include "objectdatahelper.h"
#include "insertcondition.h"
#include "platformtables.h"

#include "datahelper.h"
#include "dbarray.h"
#include "dbbatch.h"
#include "dbsession.h"
#include "dbutils.h"
#include "log.h"
#include "queryexecutor.h"
#include "sqlidentifier.h"
#include "userssecret.h"
#include "translator.h"
#include "zvconstants.h"

#include <QHash>
#include <QSet>
#include <QVector>
#include <QtNumeric>

namespace {

const QString haveUniques = QStringLiteral("haveUniques");
const QString haveLinks = QStringLiteral("haveLinks");

QString templateText(const QString &text)
{
    return objectHelper ? objectHelper->setTemplatesToQuery(text) : text;
}

bool takesCast(const FieldInfo &field)
{
    return FieldInfo::isComplexType(field.fieldType.editType) && !field.currentValue.isNull() &&
           !field.currentType.isEmpty();
}

QString castOf(const FieldInfo &field)
{
    return takesCast(field) ? QStringLiteral("::%1").arg(field.currentType) : QString();
}

// Whether the column of a field's type keeps fractions, by the type's
// database type in the metadata.
bool storesFractions(const FieldInfo &field)
{
    return objectHelper && objectHelper->storesFractions(field);
}

// A converted value as it is bound; fractions() tells whether the column
// keeps fractions, asked only for a fraction.
template <typename Fractions>
QVariant boundValue(const QVariant &value, const Fractions &fractions)
{
    // A fraction for a column of fractions goes as its text, which the
    // column's type reads to the same value as the bound number (the text
    // is the one the driver writes for it); the statement is then sent with
    // its values in it, one statement where a bound fraction makes it three
    // (PREPARE, EXECUTE, DEALLOCATE). Other columns keep the bound number,
    // which the server casts to them (an integer column rounds it). A null
    // number stays NULL: as its text it read "0", and a record read with a
    // NULL price was written back with a price of 0.
    if (value.userType() == QMetaType::Double && !value.isNull() && qIsFinite(value.toDouble()) && fractions())
        return QVariant(value.toString());
    return value;
}

// The value of a field as it is bound, with the edit type of its current
// type and whether its column keeps fractions given (bindValueOf reads
// both from the metadata).
QVariant bindValueWith(const FieldInfo &field, const QString &editType, bool fractions)
{
    return boundValue(FieldInfo::convertFieldValueForBind(field.currentValue, field, editType),
                      [fractions] { return fractions; });
}

// The column's type is looked up for a fraction only: every field of every
// record written comes here, few of them with a fraction.
QVariant bindValueOf(const FieldInfo &field)
{
    const QString editType = objectHelper ? objectHelper->getTypeEditTypeByAlias(field.currentType) : QString();
    return boundValue(FieldInfo::convertFieldValueForBind(field.currentValue, field, editType),
                      [&field] { return storesFractions(field); });
}

bool inQueryFields(const DataHelper::DataUnit &dataUnit, const FieldInfo &field)
{
    for (const FieldInfo &queryField : dataUnit.queryFields) {
        if (queryField.fieldName == field.fieldName)
            return true;
    }
    return false;
}

// The "uuid" field goes in even when the data unit does not list it, so
// that a caller can choose the record's uuid.
bool isSpecialUuid(const FieldInfo &field, bool acceptRussianAlias)
{
    if (field.fieldName != QLatin1String("uuid") || field.currentValue.toString().isEmpty())
        return false;
    return field.fieldMetaAlias.isEmpty() || field.fieldMetaAlias == QLatin1String("uuid") ||
           (acceptRussianAlias && field.fieldMetaAlias == QStringLiteral("УУИД"));
}

bool isSpecialId(const FieldInfo &field)
{
    return field.fieldName == QLatin1String("id") && field.currentValue.toULongLong() != 0;
}

// The column a written field names in an insert's column list: its meta
// alias. A record's uuid or id handed over by its column name alone ("uuid"
// or "id" without a meta alias, as the record operations and the imports
// give them) names its column by that name: an empty entry made the column
// list unreadable and the insert failed.
QString insertColumnOf(const FieldInfo &field)
{
    if (field.fieldMetaAlias.isEmpty()
        && (field.fieldName == QLatin1String("uuid") || field.fieldName == QLatin1String("id")))
        return field.fieldName;
    return field.fieldMetaAlias;
}

// The captions of the fields of error messages, kept per data purpose and
// field while the metadata is the one they were made of (every record
// written asks them again).
struct Captions
{
    quint64 cacheGeneration = 0;
    QHash<QString, QString> byField; // "<data purpose>\n<field meta alias>"
};

thread_local Captions captions;

void addCaption(QMap<QString, QString> &aliasFields, const QString &dataPurpose, const FieldInfo &field)
{
    if (aliasFields.contains(field.fieldName) || !dataHelper)
        return;
    Captions &kept = captions;
    const quint64 cacheNow = Translator::cacheGeneration();
    if (kept.cacheGeneration != cacheNow || kept.byField.size() > 10000) {
        kept.byField.clear();
        kept.cacheGeneration = cacheNow;
    }
    const QString key = dataPurpose + QLatin1Char('\n') + field.fieldMetaAlias;
    auto found = kept.byField.constFind(key);
    if (found == kept.byField.constEnd())
        found = kept.byField.insert(key, dataHelper->fillFieldCaptionForErrorMessages(dataPurpose, field.fieldMetaAlias));
    aliasFields.insert(field.fieldName, found.value());
}

QueryExecutor::QueryResult runStatement(const QString &statement, int resultType,
                                        const QMap<QString, QString> &aliasFields, const QString &skippedError,
                                        const QueryBindValueList &bindValues, bool isPrivilegeMode, int columns = 1,
                                        bool compactRows = false)
{
    QueryExecutor::QueryParams params = resultType == 1 ? QueryExecutor::QueryParams(1, columns)
                                                        : QueryExecutor::QueryParams(resultType);
    // The ids of many new rows: a vector per row, not a map per row and cell.
    params.compactRows = compactRows;
    params.setCustomErrorMessageParams(aliasFields, QStringList{skippedError});
    if (!queryExecutor)
        return QueryExecutor::QueryResult();
    return queryExecutor->execQuery(statement, params, isPrivilegeMode, bindValues, QueryBindValueList(), false,
                                    false, DBUtils::defaultConnectionName);
}

// The stamp and uuid of the last one-record insert of this thread.
struct InsertedStamp
{
    QString dataPurpose;
    quint64 objectId = 0;
    QString stamp;
    QString uuid;
    quint64 statementsAfter = 0;
};

thread_local InsertedStamp insertedStamp;

// True when the text ends in "<space>RETURNING<spaces><column>" (the
// plain one-record insert's tail). Read by hand: a pattern made per call
// was compiled anew for every record.
bool endsWithReturning(const QString &sql, const QString &column)
{
    static const QString keyword = QStringLiteral("RETURNING");
    if (column.isEmpty() || !sql.endsWith(column))
        return false;
    int at = sql.size() - column.size();
    int spaces = 0;
    while (at > 0 && sql.at(at - 1).isSpace()) {
        --at;
        ++spaces;
    }
    if (spaces == 0 || at < keyword.size() + 1)
        return false;
    at -= keyword.size();
    return QStringRef(&sql, at, keyword.size()) == keyword && sql.at(at - 1).isSpace();
}

// A one-record insert in its plain form (INSERT ... RETURNING id, no record
// filter around it) gives the row's stamp and uuid back with its id: the
// text translated here, as the query executor would, in *plainSql (to be
// run as a native statement with the two columns added: the user's rights
// are in the translation). False when the form differs; the insert then
// runs as before and the stamp is read after it.
// The answer for the last statement of this thread is kept while the
// metadata and the rights are those it was translated under (a record
// written after another of the same table sends the same text).
struct ReturningAnswer
{
    QString statement;
    bool isPrivilegeMode = false;
    QString tableId;
    QString tableUuid;
    quint64 cacheGeneration = 0;
    quint64 accessGeneration = 0;
    bool taken = false;
    QString plainSql;
};

thread_local ReturningAnswer lastReturning;

bool returningStampTranslated(const QString &statement, const DataHelper::DataUnit &dataUnit, bool isPrivilegeMode,
                              QString *plainSql);

bool returningStamp(const QString &statement, const DataHelper::DataUnit &dataUnit, bool isPrivilegeMode,
                    QString *plainSql)
{
    ReturningAnswer &last = lastReturning;
    const quint64 cacheNow = Translator::cacheGeneration();
    const quint64 accessNow = Translator::accessGeneration();
    if (last.statement != statement || last.isPrivilegeMode != isPrivilegeMode || last.tableId != dataUnit.tableId ||
        last.tableUuid != dataUnit.tableUuid || last.cacheGeneration != cacheNow ||
        last.accessGeneration != accessNow) {
        last.statement = statement;
        last.isPrivilegeMode = isPrivilegeMode;
        last.tableId = dataUnit.tableId;
        last.tableUuid = dataUnit.tableUuid;
        last.cacheGeneration = cacheNow;
        last.accessGeneration = accessNow;
        last.plainSql.clear();
        last.taken = returningStampTranslated(statement, dataUnit, isPrivilegeMode, &last.plainSql);
    }
    if (last.taken)
        *plainSql = last.plainSql;
    return last.taken;
}

bool returningStampTranslated(const QString &statement, const DataHelper::DataUnit &dataUnit, bool isPrivilegeMode,
                              QString *plainSql)
{
    if (!objectTranslator || !objectHelper || !zvdb::arePlainIdentifiers({dataUnit.tableUuid, dataUnit.tableId}))
        return false;
    // Option values and query results in the text are left to the executor.
    if (objectHelper->insertOptionValuesToString(statement) != statement ||
        statement.contains(QLatin1String("M_EXEC(")))
        return false;
    const Translator::ResultTranslate translation = objectTranslator->translate(
        statement, QVariantMap{{QStringLiteral("privilegMode"), isPrivilegeMode}, {QStringLiteral("simpleSQL"), false}});
    if (!translation.success)
        return false;
    const QString sql = translation.textSQL.trimmed();
    if (!sql.startsWith(QLatin1String("INSERT INTO ")) || sql.contains(QLatin1Char(';')) ||
        !endsWithReturning(sql, dataUnit.tableId))
        return false;
    *plainSql = sql;
    return true;
}

// The row the next one-record insert of this thread writes with its own
// statement (ObjectDataHelper::CompanionScope).
thread_local ObjectDataHelper::CompanionRow *companionRow = nullptr;

// The condition the next one-record insert of this thread checks in its
// own statement (InsertConditionScope).
thread_local InsertCondition *insertCondition = nullptr;

// The placeholder of the companion row's uuid before it becomes the new
// record's.
const QString companionUuid = QStringLiteral("zv_companion_uuid");

// Runs a one-record insert, with the stamp returned where it can be (and
// the companion row written by the same statement).
QueryExecutor::QueryResult runInsert(const QString &dataPurpose, const DataHelper::DataUnit &dataUnit,
                                     const QString &statement, const QMap<QString, QString> &aliasFields,
                                     const QueryBindValueList &bindValues, bool isPrivilegeMode)
{
    insertedStamp = InsertedStamp();
    QString plain;
    if (!returningStamp(statement, dataUnit, isPrivilegeMode, &plain))
        return runStatement(statement, 1, aliasFields, haveUniques, bindValues, isPrivilegeMode);
    // The id, stamp and uuid lead the insert's answer in both forms.
    const auto keepStamp = [&dataPurpose](const QueryExecutor::QueryResult &result) {
        insertedStamp.dataPurpose = dataPurpose;
        insertedStamp.objectId = result.getRecordValue(0).toULongLong();
        insertedStamp.stamp = result.getRecordValue(1).toString();
        insertedStamp.uuid = result.getRecordValue(2).toString();
        insertedStamp.statementsAfter = zvdb::statementsSent();
    };
    // The condition goes with the first insert of the plain form, as the
    // companion row does: the answer's row only when it holds.
    InsertCondition *condition = insertCondition;
    if (condition && (!condition->isValid() || condition->checked))
        condition = nullptr;
    QString where;
    QueryBindValueList allValues = bindValues;
    if (condition) {
        insertCondition = nullptr;
        condition->checked = true;
        where = QStringLiteral("\nWHERE (") + condition->sql + QLatin1Char(')');
        allValues.append(condition->bindValues);
    }
    // A statement that ran and answered no row: the condition was false.
    const auto told = [condition](const QueryExecutor::QueryResult &result) {
        if (condition && result.result && result.isEmpty())
            condition->refused = true;
    };
    ObjectDataHelper::CompanionRow *companion = companionRow;
    if (companion && companion->isValid() && !companion->written) {
        // One companion per scope: the inserts after it (part rows) go alone.
        companionRow = nullptr;
        const QString sql =
            QStringLiteral("NATIVE WITH zv_inserted AS (%1, xmin::text AS zv_stamp, \"%2\" AS zv_uuid),\n"
                           "zv_logged AS (%3)\n"
                           "SELECT %4, zv_stamp, zv_uuid::text, (SELECT * FROM zv_logged) FROM zv_inserted%5")
                .arg(plain, dataUnit.tableUuid, companion->sql, dataUnit.tableId, where);
        allValues.append(companion->bindValues);
        // The same text for every record of the table: the server keeps it
        // prepared and parses and plans it once a session.
        zvdb::KeptOnSessionRun kept;
        const QueryExecutor::QueryResult result = runStatement(sql, 1, aliasFields, haveUniques, allValues, true, 4);
        told(result);
        if (!result.isEmpty()) {
            keepStamp(result);
            companion->written = true;
            companion->id = result.getRecordValue(3).toULongLong();
            companion->recordUuid = insertedStamp.uuid;
        }
        return result;
    }
    const QString native =
        condition ? QStringLiteral("NATIVE WITH zv_inserted AS (%1, xmin::text AS zv_stamp, \"%2\" AS zv_uuid)\n"
                                   "SELECT %3, zv_stamp, zv_uuid::text FROM zv_inserted%4")
                        .arg(plain, dataUnit.tableUuid, dataUnit.tableId, where)
                  : QStringLiteral("NATIVE %1, xmin::text, \"%2\"::text").arg(plain, dataUnit.tableUuid);
    zvdb::KeptOnSessionRun kept;
    const QueryExecutor::QueryResult result = runStatement(native, 1, aliasFields, haveUniques, allValues, true, 3);
    told(result);
    if (!result.isEmpty())
        keepStamp(result);
    return result;
}

void signalUniques(const DataHelper::DataUnit &dataUnit, const QMap<QString, QString> &aliasFields,
                   const QueryExecutor::QueryResult &result)
{
    if (result.customErrorKind == haveUniques && objectDataHelper)
        emit objectDataHelper->showErrorMessageWithUniques(dataUnit.queryFields, aliasFields,
                                                           result.lastErrorStrings);
}

// An UPDATE or DELETE that ran but changed fewer rows than it was meant to
// did not do its work: the record is gone (a concurrent delete, a wrong id)
// or the user's record filter leaves it out. It answers a failure that says
// so instead of "SUCCESS".
ObjectOperationResult notChanged(const QString &message, const QList<quint64> &objectIds, int rowsAffected)
{
    QStringList ids;
    for (quint64 id : objectIds)
        ids.append(QString::number(id));
    ObjectOperationResult result = objectDataResult(false);
    result.errorMessage = message;
    result.detailErrorMessage = QStringLiteral("Код записи: %1. Изменено записей: %2 из %3.")
                                    .arg(ids.join(QStringLiteral(", ")))
                                    .arg(rowsAffected)
                                    .arg(objectIds.size());
    result.properties.insert(QStringLiteral("rowsAffected"), rowsAffected);
    return result;
}

// A failed run of a write: where the database never saw the statement
// (refused before it, a right the user lacks among the reasons) no box
// has told the user, and the result carries the executor's reason as its
// details for the caller's one box.
ObjectOperationResult failedWrite(const QueryExecutor::QueryResult &run)
{
    ObjectOperationResult result = objectDataResult(false);
    if (run.lastErrorStrings.isEmpty() && !run.errorDetailStr.isEmpty())
        result.detailErrorMessage = run.errorStr + QLatin1Char('\n') + run.errorDetailStr;
    return result;
}

const QString notUpdatedText = QStringLiteral("Запись не сохранена: она удалена или недоступна для изменения.");
const QString notDeletedText = QStringLiteral("Запись не удалена: она уже удалена или недоступна для удаления.");

// One row of a multi-row insert: its columns, the names of their fields
// and the values bound to them. The names of the binds and the row's value
// entries ("<field>_<row number>", with a cast where a complex field's value
// takes one) are made only for the VALUES form: the array form reads the
// values alone.
struct InsertRow
{
    QStringList columns;
    QStringList fieldNames;
    QStringList castTexts; // empty, or a cast ("" for none) per column
    QVector<QVariant> values;
    int number = 0;
    bool casts = false; // a value cast to a complex field's type

    void append(const FieldInfo &field, const QVariant &value)
    {
        const bool cast = takesCast(field);
        if (cast && castTexts.isEmpty())
            for (int i = 0; i < columns.size(); ++i)
                castTexts.append(QString());
        columns.append(insertColumnOf(field));
        fieldNames.append(field.fieldName);
        if (cast || !castTexts.isEmpty())
            castTexts.append(castOf(field));
        values.append(value);
        casts = casts || cast;
    }
    QString bindName(int column) const
    {
        return fieldNames.at(column) + QLatin1Char('_') + QString::number(number);
    }
    QString valueEntries() const
    {
        QStringList entries;
        for (int i = 0; i < columns.size(); ++i)
            entries.append(QLatin1Char(':') + bindName(i) + (castTexts.isEmpty() ? QString() : castTexts.at(i)));
        return entries.join(QLatin1Char(','));
    }
    QueryBindValueList bindValues() const
    {
        QueryBindValueList binds;
        for (int i = 0; i < columns.size(); ++i)
            binds.append(QueryBindValue(bindName(i), values.at(i)));
        return binds;
    }
};

// The array form of a multi-row insert: the statement of one row, translated
// as any other (the user's INSERT right and record filter included), with its
// VALUES row read from one array per column,
//     INSERT INTO s.t (a,b) SELECT zv_rows.c0,zv_rows.c1
//     FROM unnest(CAST(:zv_col0 AS type_a[]),CAST(:zv_col1 AS type_b[])) AS zv_rows(c0,c1)
// The server parses one short text whatever the number of rows, where the
// VALUES form is a text of every row's values to translate and to parse.
// An element of an array is read by its column type's input, as a quoted
// literal in a VALUES row is, so the rows stored are the same; the ids come
// back in row order. The form is left for the VALUES one (answer "not
// taken") where it could differ: a value not a text, integer or boolean (a
// fraction goes only to a fraction column), a complex field (cast to its
// type, several columns), an array column, a row the translator writes
// otherwise.
enum class ArrayInsert { Done, Failed, NotTaken };

// Appends a value as an element of an array literal; false when the value
// is not one the form takes.
bool appendArrayElement(QString &array, const QVariant &value, bool fractionColumn)
{
    if (value.isNull()) {
        array += QLatin1String("NULL");
        return true;
    }
    switch (value.userType()) {
    case QMetaType::QString:
        zvdb::appendQuotedArrayElement(array, value.toString());
        return true;
    case QMetaType::Bool:
        array += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        array += value.toString();
        return true;
    case QMetaType::Double:
        if (qIsFinite(value.toDouble()) && fractionColumn) {
            array += value.toString();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// The column types of a table as the server names them; empty when not read.
QHash<QString, QString> columnTypes(const QString &table)
{
    QHash<QString, QString> types;
    if (!queryExecutor)
        return types;
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("NATIVE SELECT a.attname::text, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                       "WHERE a.attrelid = CAST(:zv_table AS regclass) AND a.attnum > 0 AND NOT a.attisdropped"),
        QueryExecutor::QueryParams(1, 2), true, QueryBindValueList{QueryBindValue(QStringLiteral("zv_table"), table)},
        QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
    if (!result.result)
        return types;
    for (const QVariant &record : result.records)
        types.insert(result.getRecordValue(0, record).toString(), result.getRecordValue(1, record).toString());
    return types;
}

ArrayInsert insertAsArrays(const QString &insertTemplate, const QList<InsertRow> &rows, int first, int last,
                           const QMap<QString, QString> &aliasFields, bool isPrivilegeMode,
                           QueryExecutor::QueryResult &result)
{
    const QStringList &metaColumns = rows.at(first).columns;
    const int columnCount = metaColumns.size();
    if (!objectTranslator || !queryExecutor || columnCount == 0)
        return ArrayInsert::NotTaken;
    QStringList placeholders;
    for (int c = 0; c < columnCount; ++c)
        placeholders.append(QStringLiteral(":zv_col%1").arg(c));
    const QString oneRow = QString(insertTemplate)
                               .replace(QStringLiteral("%1"), metaColumns.join(QLatin1Char(',')))
                               .replace(QStringLiteral("%2"), placeholders.join(QLatin1Char(',')));
    const Translator::ResultTranslate translation = objectTranslator->translate(
        oneRow, QVariantMap{{QStringLiteral("privilegMode"), isPrivilegeMode}, {QStringLiteral("simpleSQL"), false}});
    if (!translation.success)
        return ArrayInsert::NotTaken;
    QString sql = translation.textSQL;
    // INSERT INTO <table>\n(<columns>)\nVALUES\n(<row>) ...
    const QString into = QStringLiteral("INSERT INTO ");
    const int intoAt = sql.indexOf(into);
    const int columnsAt = intoAt < 0 ? -1 : sql.indexOf(QStringLiteral("\n("), intoAt);
    const int columnsEnd = columnsAt < 0 ? -1 : sql.indexOf(QLatin1Char(')'), columnsAt);
    const QString valuesText = QStringLiteral(")\nVALUES\n(");
    if (columnsEnd < 0 || sql.midRef(columnsEnd, valuesText.size()) != valuesText)
        return ArrayInsert::NotTaken;
    const int rowAt = columnsEnd + valuesText.size();
    const int rowEnd = sql.indexOf(QLatin1Char(')'), rowAt);
    if (rowEnd < 0)
        return ArrayInsert::NotTaken;
    const QString table = sql.mid(intoAt + into.size(), columnsAt - intoAt - into.size());
    const QStringList columns = sql.mid(columnsAt + 2, columnsEnd - columnsAt - 2).split(QLatin1Char(','));
    const QStringList row = sql.mid(rowAt, rowEnd - rowAt).split(QLatin1Char(','));
    if (columns.size() != row.size())
        return ArrayInsert::NotTaken;
    // Each of our values stands alone in its column, once; a number the
    // translator adds (a classifier's id) stays as it is.
    QStringList selected;
    QVector<int> valueColumns(columnCount, -1);
    for (int i = 0; i < row.size(); ++i) {
        const QString entry = row.at(i).trimmed();
        const int c = placeholders.indexOf(entry);
        if (c >= 0 && valueColumns.at(c) < 0) {
            valueColumns[c] = i;
            selected.append(QStringLiteral("zv_rows.c%1").arg(c));
            continue;
        }
        bool number = false;
        entry.toLongLong(&number);
        if (!number)
            return ArrayInsert::NotTaken;
        selected.append(entry);
    }
    if (valueColumns.contains(-1))
        return ArrayInsert::NotTaken;
    const QHash<QString, QString> types = columnTypes(table);
    QStringList arrays;
    QStringList names;
    QueryBindValueList bindValues;
    for (int c = 0; c < columnCount; ++c) {
        const QString type = types.value(columns.at(valueColumns.at(c)).trimmed());
        if (type.isEmpty() || type.endsWith(QLatin1String("[]")))
            return ArrayInsert::NotTaken;
        const bool fractionColumn = type.startsWith(QLatin1String("numeric")) ||
                                    type == QLatin1String("double precision") || type == QLatin1String("real");
        QString array;
        array.reserve((last - first + 1) * 16);
        array += QLatin1Char('{');
        for (int i = first; i <= last; ++i) {
            if (i > first)
                array += QLatin1Char(',');
            if (!appendArrayElement(array, rows.at(i).values.at(c), fractionColumn))
                return ArrayInsert::NotTaken;
        }
        array += QLatin1Char('}');
        arrays.append(QStringLiteral("CAST(:zv_col%1 AS %2[])").arg(c).arg(type));
        names.append(QStringLiteral("c%1").arg(c));
        bindValues.append(QueryBindValue(QStringLiteral("zv_col%1").arg(c), array));
    }
    sql.replace(columnsEnd + 1, rowEnd + 1 - columnsEnd - 1,
                QStringLiteral("\nSELECT ") + selected.join(QLatin1Char(',')) + QStringLiteral("\nFROM unnest(") +
                    arrays.join(QLatin1Char(',')) + QStringLiteral(") AS zv_rows(") + names.join(QLatin1Char(',')) +
                    QLatin1Char(')'));
    ZV_LOG(Log::MetaQueries) << "ObjectDataHelper::Insert objects from arrays, query:" << sql;
    // The text is translated already, with the user's rights in it.
    result = runStatement(QStringLiteral("NATIVE ") + sql, 1, aliasFields, haveUniques, bindValues, true, 1, true);
    return result.isEmpty() ? ArrayInsert::Failed : ArrayInsert::Done;
}

ObjectOperationResult insertRows(const QString &dataPurpose, const DataHelper::DataUnit &dataUnit,
                                 const QString &insertTemplate, const QList<InsertRow> &rows,
                                 const QMap<QString, QString> &aliasFields, bool isPrivilegeMode,
                                 const char *logText, QList<quint64> &objectIds)
{
    Q_UNUSED(dataPurpose)
    if (insertTemplate.isEmpty() || rows.isEmpty()) {
        ZV_LOG(Log::MetaQueries) << logText << QString();
        return objectDataResult(false);
    }
    // Rows with different column lists must not share one statement: the
    // values of one would land in the columns of another. Consecutive rows
    // with equal columns form one statement each, in row order.
    // Several statements go in one transaction when the caller holds none:
    // a run refused after others left those stored (and a retry stored
    // them twice). In the caller's transaction a refusal fails it whole.
    bool severalRuns = false;
    for (int i = 1; i < rows.size() && !severalRuns; ++i)
        severalRuns = rows.at(i).columns != rows.at(0).columns;
    const bool own = severalRuns && dbUtils && !dbUtils->isHaveTransaction();
    if (own && !dbUtils->startTransaction())
        return objectDataResult(false);
    const auto failed = [own]() {
        if (own && dbUtils->isHaveTransaction())
            dbUtils->rollbackTransaction();
        return objectDataResult(false);
    };
    QList<quint64> newIds;
    int first = 0;
    while (first < rows.size()) {
        int last = first;
        while (last + 1 < rows.size() && rows.at(last + 1).columns == rows.at(first).columns)
            ++last;
        QueryExecutor::QueryResult result;
        ArrayInsert arrays = ArrayInsert::NotTaken;
        if (last > first && !rows.at(first).casts)
            arrays = insertAsArrays(insertTemplate, rows, first, last, aliasFields, isPrivilegeMode, result);
        if (arrays == ArrayInsert::Failed) {
            signalUniques(dataUnit, aliasFields, result);
            return failed();
        }
        if (arrays == ArrayInsert::Done) {
            for (const QVariant &record : result.records)
                newIds.append(result.getRecordValue(0, record).toULongLong());
            first = last + 1;
            continue;
        }
        QStringList valueLists;
        QueryBindValueList bindValues;
        for (int i = first; i <= last; ++i) {
            valueLists.append(rows.at(i).valueEntries());
            bindValues.append(rows.at(i).bindValues());
        }
        const QString statement = QString(insertTemplate)
                                      .replace(QStringLiteral("%1"), rows.at(first).columns.join(QLatin1Char(',')))
                                      .replace(QStringLiteral("%2"), valueLists.join(QStringLiteral("),(")));
        ZV_LOG(Log::MetaQueries) << logText << statement;
        result = runStatement(statement, 1, aliasFields, haveUniques, bindValues, isPrivilegeMode, 1, true);
        if (result.isEmpty()) {
            signalUniques(dataUnit, aliasFields, result);
            return failed();
        }
        for (const QVariant &record : result.records)
            newIds.append(result.getRecordValue(0, record).toULongLong());
        first = last + 1;
    }
    if (own && !dbUtils->commitTransaction())
        return failed();
    objectIds.append(newIds);
    return objectDataResult(true);
}

// What the rows of one multi-row insert ask of the metadata, asked once
// per type for all of them: the edit type of a value's type and whether a
// type's column keeps fractions.
struct InsertTypes
{
    QHash<QString, QString> editTypes;
    QHash<QString, bool> fractions;

    QVariant bindValue(const FieldInfo &field)
    {
        auto editType = editTypes.constFind(field.currentType);
        if (editType == editTypes.constEnd())
            editType = editTypes.insert(field.currentType, objectHelper ? objectHelper->getTypeEditTypeByAlias(
                                                                             field.currentType)
                                                                       : QString());
        auto keeps = fractions.constFind(field.fieldType.typeAlias);
        if (keeps == fractions.constEnd())
            keeps = fractions.insert(field.fieldType.typeAlias, storesFractions(field));
        return bindValueWith(field, editType.value(), keeps.value());
    }
};

// The row of a record's fields; the fields the database does not take
// (calculated ones, fields without a name) are passed over
// (ObjectDataHelper::makeFieldsForDB).
InsertRow makeInsertRow(const QString &dataPurpose, const DataHelper::DataUnit &dataUnit,
                        const QList<FieldInfo> &fields, int rowNumber, QMap<QString, QString> &aliasFields,
                        InsertTypes &types)
{
    InsertRow row;
    row.number = rowNumber;
    for (const FieldInfo &field : fields) {
        if (field.calcField || field.fieldName.isEmpty())
            continue;
        if (!inQueryFields(dataUnit, field) && !isSpecialId(field) && !isSpecialUuid(field, false))
            continue;
        addCaption(aliasFields, dataPurpose, field);
        row.append(field, types.bindValue(field));
    }
    return row;
}

} // namespace

ObjectDataHelper::CompanionScope::CompanionScope(CompanionRow *row)
    : previous(companionRow)
{
    companionRow = row;
}

ObjectDataHelper::CompanionScope::~CompanionScope()
{
    companionRow = previous;
}

InsertConditionScope::InsertConditionScope(InsertCondition *condition)
    : previous(insertCondition)
{
    insertCondition = condition;
}

InsertConditionScope::~InsertConditionScope()
{
    insertCondition = previous;
}

bool ObjectDataHelper::insertAllowedInternal(const QString &dataPurpose)
{
    Q_UNUSED(dataPurpose)
    return true;
}

namespace {

// The statement of the last companion row made on this thread, kept while
// the rows that follow have the same fields (their values change) and the
// metadata and the rights are those it was translated under.
struct CompanionPlan
{
    QString dataPurpose;
    QString uuidMetaAlias;
    QString insertTemplate; // the data unit's, with its number of query fields and the schema names
    QString metaSchema;
    QString package;
    int queryFields = 0;
    QList<FieldInfo> shape; // the fields given (their names, types and casts are compared)
    quint64 cacheGeneration = 0;
    quint64 accessGeneration = 0;
    bool privileged = false;
    QString sql;                // empty: the form is not taken
    QVector<int> boundFields;   // the fields bound, in bind order
    QStringList bindNames;
    QStringList editTypes;      // of their current types
    QVector<bool> fractions;    // whether their columns keep fractions
    quint64 serial = 0;         // which plan of this thread it is
};

thread_local CompanionPlan companionPlan;
thread_local quint64 companionPlansMade = 0;

// Whether the plan still makes the statement it made for that data purpose
// (the shape of its fields aside): the table's template, the schema, the
// caches and the user's rights as they were.
bool companionPlanHolds(const CompanionPlan &plan, const QString &dataPurpose, const QString &uuidMetaAlias,
                        const DataHelper::DataUnit &dataUnit, bool privileged)
{
    return plan.dataPurpose == dataPurpose && plan.uuidMetaAlias == uuidMetaAlias &&
           plan.insertTemplate == dataUnit.insertQueryTemplate &&
           plan.metaSchema == objectHelper->getCurrentMetaSchema() &&
           plan.package == objectHelper->getCurrentPackage() && plan.queryFields == dataUnit.queryFields.size() &&
           plan.cacheGeneration == Translator::cacheGeneration() &&
           plan.accessGeneration == Translator::accessGeneration() && plan.privileged == privileged;
}

} // namespace

bool ObjectDataHelper::prepareCompanionRow(const QString &dataPurpose, const QList<FieldInfo> &fieldInfos,
                                           const QString &uuidMetaAlias, CompanionRow &row)
{
    row = CompanionRow();
    if (!dataHelper || !objectTranslator || !objectHelper)
        return false;
    const DataHelper::DataUnit *dataUnit = dataHelper->getDataUnit(dataPurpose);
    if (!dataUnit)
        return false;
    // A row of the platform's own tables (the user log's) is the
    // platform's: made privileged, whatever the user's rights; another
    // row only when the user may add every row to its table.
    const bool privileged = zvmetaquery::isPlatformWrittenTable(dataUnit->tableName);
    if (!privileged && !insertAllowedFunction(dataPurpose))
        return false;
    const QList<FieldInfo> fields = makeFieldsForDB(fieldInfos);
    CompanionPlan &plan = companionPlan;
    bool sameShape = plan.shape.size() == fields.size();
    for (int i = 0; sameShape && i < fields.size(); ++i) {
        const FieldInfo &was = plan.shape.at(i);
        const FieldInfo &field = fields.at(i);
        sameShape = was.fieldName == field.fieldName && was.fieldMetaAlias == field.fieldMetaAlias &&
                    was.currentType == field.currentType && was.fieldType.typeAlias == field.fieldType.typeAlias &&
                    was.fieldType.editType == field.fieldType.editType && takesCast(was) == takesCast(field);
    }
    if (!sameShape || !companionPlanHolds(plan, dataPurpose, uuidMetaAlias, *dataUnit, privileged)) {
        const QString metaSchema = objectHelper->getCurrentMetaSchema();
        const QString package = objectHelper->getCurrentPackage();
        const quint64 cacheNow = Translator::cacheGeneration();
        const quint64 accessNow = Translator::accessGeneration();
        plan = CompanionPlan();
        plan.dataPurpose = dataPurpose;
        plan.uuidMetaAlias = uuidMetaAlias;
        plan.insertTemplate = dataUnit->insertQueryTemplate;
        plan.metaSchema = metaSchema;
        plan.package = package;
        plan.queryFields = dataUnit->queryFields.size();
        plan.shape = fields;
        plan.cacheGeneration = cacheNow;
        plan.accessGeneration = accessNow;
        plan.privileged = privileged;
        plan.serial = ++companionPlansMade;
        QString statement = templateText(dataUnit->insertQueryTemplate);
        // The columns of the guarded insert (insertObjectInternal), bound
        // under names of their own: the record's statement binds its
        // fields' names.
        QStringList columns;
        QStringList values;
        bool withUuid = false;
        for (int i = 0; i < fields.size(); ++i) {
            const FieldInfo &field = fields.at(i);
            if (!inQueryFields(*dataUnit, field) && !isSpecialUuid(field, true))
                continue;
            columns.append(field.fieldMetaAlias);
            if (field.fieldMetaAlias == uuidMetaAlias) {
                values.append(QLatin1Char(':') + companionUuid);
                withUuid = true;
                continue;
            }
            const QString name = QStringLiteral("zv_companion_%1").arg(plan.boundFields.size());
            values.append(QLatin1Char(':') + name + castOf(field));
            plan.bindNames.append(name);
            plan.boundFields.append(i);
            plan.editTypes.append(objectHelper->getTypeEditTypeByAlias(field.currentType));
            plan.fractions.append(storesFractions(field));
        }
        statement.replace(QStringLiteral("%1"), columns.join(QLatin1Char(',')))
            .replace(QStringLiteral("%2"), values.join(QLatin1Char(',')));
        // Option values and query results in the text are the executor's;
        // the user's rights are in the translation (a refusal fails it), as
        // in the guarded insert's; only the plain form is taken.
        if (withUuid && !statement.isEmpty() && objectHelper->insertOptionValuesToString(statement) == statement &&
            !statement.contains(QLatin1String("M_EXEC("))) {
            const Translator::ResultTranslate translation = objectTranslator->translate(
                statement,
                QVariantMap{{QStringLiteral("privilegMode"), privileged}, {QStringLiteral("simpleSQL"), false}});
            QString sql = translation.success ? translation.textSQL.trimmed() : QString();
            const QString placeholder = QLatin1Char(':') + companionUuid;
            if (sql.startsWith(QLatin1String("INSERT INTO ")) && !sql.contains(QLatin1Char(';')) &&
                endsWithReturning(sql, dataUnit->tableId) && sql.count(placeholder) == 1) {
                sql.replace(placeholder, QStringLiteral("(SELECT zv_uuid FROM zv_inserted)"));
                ZV_LOG(Log::MetaQueries) << "ObjectDataHelper::Companion row, query:" << sql;
                plan.sql = sql;
            }
        }
    }
    if (plan.sql.isEmpty())
        return false;
    row.sql = plan.sql;
    row.bindValues.reserve(plan.boundFields.size());
    for (int i = 0; i < plan.boundFields.size(); ++i)
        row.bindValues.append(QueryBindValue(plan.bindNames.at(i),
                                             bindValueWith(fields.at(plan.boundFields.at(i)), plan.editTypes.at(i),
                                                           plan.fractions.at(i))));
    return true;
}

quint64 ObjectDataHelper::companionPlanSerial()
{
    return companionPlan.sql.isEmpty() ? 0 : companionPlan.serial;
}

bool ObjectDataHelper::rebindCompanionRow(const QString &dataPurpose, const QString &uuidMetaAlias,
                                          quint64 planSerial, const QString &metaAlias, const QVariant &value,
                                          CompanionRow &row)
{
    const CompanionPlan &plan = companionPlan;
    if (planSerial == 0 || plan.serial != planSerial || plan.sql.isEmpty() || row.sql != plan.sql ||
        row.bindValues.size() != plan.boundFields.size() || !dataHelper || !objectHelper)
        return false;
    const DataHelper::DataUnit *dataUnit = dataHelper->getDataUnit(dataPurpose);
    if (!dataUnit)
        return false;
    const bool privileged = zvmetaquery::isPlatformWrittenTable(dataUnit->tableName);
    if (!companionPlanHolds(plan, dataPurpose, uuidMetaAlias, *dataUnit, privileged) ||
        (!privileged && !insertAllowedFunction(dataPurpose)))
        return false;
    row.written = false;
    row.id = 0;
    row.recordUuid.clear();
    for (int i = 0; i < plan.boundFields.size(); ++i) {
        const FieldInfo &planned = plan.shape.at(plan.boundFields.at(i));
        if (planned.fieldMetaAlias != metaAlias)
            continue;
        FieldInfo field = planned;
        field.currentValue = value;
        row.bindValues[i] =
            QueryBindValue(plan.bindNames.at(i), bindValueWith(field, plan.editTypes.at(i), plan.fractions.at(i)));
    }
    return true;
}

QString ObjectDataHelper::storedRowStamp(const QString &dataPurpose, quint64 objectId, bool forUpdate,
                                         bool *queryFailed, QString *uuid, bool *usable)
{
    if (usable)
        *usable = false;
    if (!dbUtils || !dataHelper || dataPurpose.isEmpty() || objectId == 0)
        return QString();
    const DataHelper::DataUnit table = dataHelper->findDataUnit(dataPurpose);
    if (!zvdb::arePlainIdentifiers({table.schemaName, table.tableName, table.tableId}))
        return QString();
    if (usable)
        *usable = true;
    const bool withUuid = uuid && zvdb::isPlainIdentifier(table.tableUuid);
    // xmin names the transaction that wrote the row's current version: every
    // write of the row, by anybody, changes it, on every table.
    const QString sql = QStringLiteral("SELECT xmin::text%5 FROM \"%1\".\"%2\" WHERE \"%3\" = :zvStampRecordId%4")
                            .arg(table.schemaName, table.tableName, table.tableId,
                                 forUpdate ? QStringLiteral(" FOR UPDATE") : QString(),
                                 withUuid ? QStringLiteral(", \"%1\"::text").arg(table.tableUuid) : QString());
    const QueryBindValueList bindValues{
        QueryBindValue(QStringLiteral("zvStampRecordId"), QVariant::fromValue<quint64>(objectId))};
    // Read and let go on the connection's thread.
    QList<QVariantList> rows;
    if (!dbUtils->execQueryWithValuesRows(sql, bindValues, rows, true, DBUtils::defaultConnectionName)) {
        if (queryFailed)
            *queryFailed = true;
        return QString();
    }
    // A record deleted meanwhile has no stamp.
    const bool found = !rows.isEmpty() && rows.first().size() >= (withUuid ? 2 : 1);
    if (withUuid && found)
        *uuid = rows.first().at(1).toString();
    return found ? rows.first().at(0).toString() : QString();
}

bool ObjectDataHelper::insertedRowStamp(const QString &dataPurpose, quint64 objectId, QString &stamp, QString &uuid)
{
    if (objectId == 0 || insertedStamp.objectId != objectId || insertedStamp.dataPurpose != dataPurpose ||
        insertedStamp.statementsAfter != zvdb::statementsSent())
        return false;
    stamp = insertedStamp.stamp;
    uuid = insertedStamp.uuid;
    return true;
}

ObjectOperationResult ObjectDataHelper::insertObject(const QString &dataPurpose, quint64 &objectId,
                                                     const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode)
{
    return insertObjectFunction(dataPurpose, objectId, fieldInfos, isPrivilegeMode);
}

ObjectOperationResult ObjectDataHelper::insertObjectWithUUID(const QString &dataPurpose, quint64 &objectId,
                                                             const QList<FieldInfo> &fieldInfos,
                                                             bool isPrivilegeMode)
{
    return insertObjectWithUUIDFunction(dataPurpose, objectId, fieldInfos, isPrivilegeMode);
}

ObjectOperationResult ObjectDataHelper::insertObjects(const QString &dataPurpose, QList<quint64> &objectIds,
                                                      const QList<QList<FieldInfo>> &rows, bool isPrivilegeMode)
{
    return insertObjectsFunction(dataPurpose, objectIds, rows, isPrivilegeMode);
}

ObjectOperationResult ObjectDataHelper::insertObjectsWithDataFields(
    const QString &dataPurpose, QList<quint64> &objectIds,
    const QList<QHash<uint, ObjectDataUnit::DataItem::DataField>> &rows, const QHash<QString, uint> &fieldIndexes,
    const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode)
{
    return insertObjectsWithDataFieldsFunction(dataPurpose, objectIds, rows, fieldIndexes, fieldInfos,
                                               isPrivilegeMode);
}

ObjectOperationResult ObjectDataHelper::updateObject(const QString &dataPurpose, quint64 objectId,
                                                     const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode)
{
    // A user's digest and salt read as nothing and written back empty stay
    // as stored (zvdata::keepUnwrittenUsersSecrets), with or without the
    // security helper.
    QList<FieldInfo> written = fieldInfos;
    zvdata::keepUnwrittenUsersSecrets(written);
    return updateObjectFunction(dataPurpose, objectId, written, isPrivilegeMode);
}

ObjectOperationResult ObjectDataHelper::deleteObject(const QString &dataPurpose, quint64 objectId,
                                                     bool isPrivilegeMode)
{
    return deleteObjectFunction(dataPurpose, objectId, isPrivilegeMode);
}

ObjectOperationResult ObjectDataHelper::deleteObjects(const QString &dataPurpose, const QList<quint64> &objectIds,
                                                      bool isPrivilegeMode)
{
    return deleteObjectsFunction(dataPurpose, objectIds, isPrivilegeMode);
}

ObjectOperationResult ObjectDataHelper::insertObjectInternal(const QString &dataPurpose, quint64 &objectId,
                                                             const QList<FieldInfo> &fieldInfos,
                                                             bool isPrivilegeMode)
{
    const DataHelper::DataUnit dataUnit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    QString statement = templateText(dataUnit.insertQuery);
    QMap<QString, QString> aliasFields;
    QueryBindValueList bindValues;
    if (!statement.isEmpty() && objectDataHelper) {
        for (const FieldInfo &field : objectDataHelper->makeFieldsForDB(fieldInfos)) {
            if (!inQueryFields(dataUnit, field) && !isSpecialUuid(field, true))
                continue;
            addCaption(aliasFields, dataPurpose, field);
            bindValues.append(QueryBindValue(field.fieldName, bindValueOf(field)));
            if (takesCast(field)) {
                const QString placeholder = QStringLiteral(":%1").arg(field.fieldName);
                for (const QString &next : {QStringLiteral(","), QStringLiteral(")")})
                    statement.replace(placeholder + next, placeholder + castOf(field) + next);
            }
        }
    }
    ZV_LOG(Log::MetaQueries) << "ObjectDataHelper::Insert object, query:" << statement;
    if (statement.isEmpty())
        return objectDataResult(false);
    const QueryExecutor::QueryResult result =
        runInsert(dataPurpose, dataUnit, statement, aliasFields, bindValues, isPrivilegeMode);
    if (!result.isEmpty()) {
        objectId = result.getRecordValue(0).toULongLong();
        return objectDataResult(true);
    }
    signalUniques(dataUnit, aliasFields, result);
    return objectDataResult(false);
}

ObjectOperationResult ObjectDataHelper::insertObjectWithUUIDInternal(const QString &dataPurpose, quint64 &objectId,
                                                                     const QList<FieldInfo> &fieldInfos,
                                                                     bool isPrivilegeMode)
{
    const DataHelper::DataUnit dataUnit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    QString statement = templateText(dataUnit.insertQueryTemplate);
    QMap<QString, QString> aliasFields;
    QueryBindValueList bindValues;
    if (!statement.isEmpty() && objectDataHelper) {
        QStringList columns;
        QStringList values;
        for (const FieldInfo &field : objectDataHelper->makeFieldsForDB(fieldInfos)) {
            if (!inQueryFields(dataUnit, field) && !isSpecialUuid(field, true))
                continue;
            addCaption(aliasFields, dataPurpose, field);
            columns.append(insertColumnOf(field));
            values.append(QStringLiteral(":%1%2").arg(field.fieldName, castOf(field)));
            bindValues.append(QueryBindValue(field.fieldName, bindValueOf(field)));
        }
        statement.replace(QStringLiteral("%1"), columns.join(QLatin1Char(',')))
            .replace(QStringLiteral("%2"), values.join(QLatin1Char(',')));
    }
    ZV_LOG(Log::MetaQueries) << "ObjectDataHelper::Insert object with UUID, query:" << statement;
    if (statement.isEmpty())
        return objectDataResult(false);
    const QueryExecutor::QueryResult result =
        runInsert(dataPurpose, dataUnit, statement, aliasFields, bindValues, isPrivilegeMode);
    if (!result.isEmpty()) {
        objectId = result.getRecordValue(0).toULongLong();
        return objectDataResult(true);
    }
    signalUniques(dataUnit, aliasFields, result);
    return objectDataResult(false);
}

ObjectOperationResult ObjectDataHelper::insertObjectsInternal(const QString &dataPurpose, QList<quint64> &objectIds,
                                                              const QList<QList<FieldInfo>> &rows,
                                                              bool isPrivilegeMode)
{
    const DataHelper::DataUnit dataUnit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    const QString insertTemplate = templateText(dataUnit.insertQueryTemplate);
    QMap<QString, QString> aliasFields;
    QList<InsertRow> prepared;
    if (!insertTemplate.isEmpty() && objectDataHelper) {
        InsertTypes types;
        prepared.reserve(rows.size());
        for (int i = 0; i < rows.size(); ++i)
            prepared.append(makeInsertRow(dataPurpose, dataUnit, rows.at(i), i + 1, aliasFields, types));
    }
    return insertRows(dataPurpose, dataUnit, insertTemplate, prepared, aliasFields, isPrivilegeMode,
                      "ObjectDataHelper::Insert objects, query:", objectIds);
}

ObjectOperationResult ObjectDataHelper::insertObjectsWithDataFieldsInternal(
    const QString &dataPurpose, QList<quint64> &objectIds,
    const QList<QHash<uint, ObjectDataUnit::DataItem::DataField>> &rows, const QHash<QString, uint> &fieldIndexes,
    const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode)
{
    const DataHelper::DataUnit dataUnit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    const QString insertTemplate = templateText(dataUnit.insertQueryTemplate);
    QMap<QString, QString> aliasFields;
    QList<InsertRow> prepared;
    if (!insertTemplate.isEmpty() && objectDataHelper) {
        const QList<FieldInfo> fields = objectDataHelper->makeFieldsForDB(fieldInfos);
        for (int i = 0; i < rows.size(); ++i) {
            const QHash<uint, ObjectDataUnit::DataItem::DataField> &row = rows.at(i);
            QList<FieldInfo> rowFields;
            for (const FieldInfo &field : fields) {
                if (!inQueryFields(dataUnit, field) && !isSpecialId(field) && !isSpecialUuid(field, false))
                    continue;
                FieldInfo copy = field;
                const ObjectDataUnit::DataItem::DataField dataField =
                    row.value(fieldIndexes.value(field.fieldMetaAlias, 0));
                copy.currentValue = dataField.getValue();
                copy.currentView = dataField.getView();
                copy.currentType = dataField.getType();
                copy.valid = dataField.getValid();
                rowFields.append(copy);
            }
            // The test was made on the unchanged copies above, so every field
            // kept here is written.
            InsertRow insertRow;
            insertRow.number = i + 1;
            for (const FieldInfo &field : qAsConst(rowFields)) {
                addCaption(aliasFields, dataPurpose, field);
                insertRow.append(field, bindValueOf(field));
            }
            prepared.append(insertRow);
        }
    }
    return insertRows(dataPurpose, dataUnit, insertTemplate, prepared, aliasFields, isPrivilegeMode,
                      "ObjectDataHelper::Insert objects with data fields, query:", objectIds);
}

namespace {

// The captions of the written fields, for the message of a refused value:
// made when a value is refused (every update made them before it ran).
QMap<QString, QString> writtenCaptions(const QString &dataPurpose, const DataHelper::DataUnit &dataUnit,
                                       const QList<FieldInfo> &fields)
{
    QMap<QString, QString> aliasFields;
    for (const FieldInfo &field : fields) {
        // The fields makeFieldsForDB keeps, then the unit's query fields.
        if (!field.calcField && !field.fieldName.isEmpty() && inQueryFields(dataUnit, field))
            addCaption(aliasFields, dataPurpose, field);
    }
    return aliasFields;
}

// The ending of an update: a run that changed no row is a failure saying
// so; a refused unique value is signalled with the fields' captions.
ObjectOperationResult updateAnswer(const QString &dataPurpose, const DataHelper::DataUnit &dataUnit,
                                   const QList<FieldInfo> &fields, quint64 objectId,
                                   const QueryExecutor::QueryResult &result)
{
    if (result.result && result.rowsAffected == 0)
        return notChanged(notUpdatedText, {objectId}, 0);
    if (result.result)
        return objectDataResult(true);
    if (result.customErrorKind == haveUniques)
        signalUniques(dataUnit, writtenCaptions(dataPurpose, dataUnit, fields), result);
    return objectDataResult(false);
}

thread_local QVector<ObjectDataHelper::UpdateSeries *> updateSeries;

} // namespace

// What an update takes of its unit and its fields: the statement and the
// fields' bind types. An update alone makes it for its record; a series
// makes it on its first record and keeps it while the records come with
// the same fields.
struct ObjectDataHelper::UpdateSeries::Plan
{
    struct Field
    {
        // What the record's field must be for the plan to hold.
        QString fieldName;
        QString fieldMetaAlias;
        QString editType;
        QString typeAlias;
        bool calcField = false;
        // What the plan made of it.
        bool written = false;   // in the unit's query fields: bound
        bool complex = false;   // cast to the value's type in the statement
        QString cast;           // that cast
        bool fractions = false; // a column of fractions (storesFractions)
        QString currentType;    // the value's type and its edit type, last seen
        QString currentEditType;
    };

    bool made = false;
    DataHelper::DataUnit dataUnit;
    QVector<Field> fields;
    QString statement;
    QueryExecutor::QueryExecutor::KeptStatement kept;

    bool holdsFor(const QList<FieldInfo> &fieldInfos) const
    {
        if (!made || fieldInfos.size() != fields.size())
            return false;
        for (int i = 0; i < fields.size(); ++i) {
            const Field &planned = fields.at(i);
            const FieldInfo &field = fieldInfos.at(i);
            if (field.calcField != planned.calcField || field.fieldName != planned.fieldName ||
                field.fieldMetaAlias != planned.fieldMetaAlias || field.fieldType.editType != planned.editType ||
                field.fieldType.typeAlias != planned.typeAlias || (planned.complex && castOf(field) != planned.cast))
                return false;
        }
        return true;
    }

    // Gives the kept statement back, when there is one.
    void release()
    {
        if (kept.prepared && queryExecutor)
            queryExecutor->releaseKept(kept);
    }

    // The statement for these fields (the calculated and unnamed ones, as
    // makeFieldsForDB drops them, and those outside the unit's query fields
    // are not written).
    void make(const QString &dataPurpose, const QList<FieldInfo> &fieldInfos)
    {
        release();
        made = true;
        dataUnit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
        fields.clear();
        fields.reserve(fieldInfos.size());
        statement = templateText(dataUnit.updateQuery);
        const QString openTemplate = templateText(dataUnit.updateQueryTemplate);
        QStringList assignments;
        for (const FieldInfo &field : fieldInfos) {
            Field planned;
            planned.fieldName = field.fieldName;
            planned.fieldMetaAlias = field.fieldMetaAlias;
            planned.editType = field.fieldType.editType;
            planned.typeAlias = field.fieldType.typeAlias;
            planned.calcField = field.calcField;
            // makeFieldsForDB's choice, then the unit's query fields.
            planned.written = !field.calcField && !field.fieldName.isEmpty() && inQueryFields(dataUnit, field);
            if (planned.written) {
                planned.complex = FieldInfo::isComplexType(field.fieldType.editType);
                planned.cast = castOf(field);
                planned.fractions = storesFractions(field);
                planned.currentType = field.currentType;
                planned.currentEditType =
                    objectHelper ? objectHelper->getTypeEditTypeByAlias(field.currentType) : QString();
                if (!openTemplate.isEmpty()) {
                    assignments.append(
                        QStringLiteral("%1 = :%2%3").arg(field.fieldMetaAlias, field.fieldName, planned.cast));
                } else if (!statement.isEmpty() && takesCast(field)) {
                    const QString placeholder = QStringLiteral(":%1").arg(field.fieldName);
                    for (const QString &next : {QStringLiteral(","), QStringLiteral(" ")})
                        statement.replace(placeholder + next, placeholder + planned.cast + next);
                }
            }
            fields.append(planned);
        }
        if (!openTemplate.isEmpty())
            statement = QString(openTemplate).replace(QStringLiteral("%1"), assignments.join(QLatin1Char(',')));
    }

    // bindValueOf with the plan's types.
    QVariant bindValue(Field &planned, const FieldInfo &field)
    {
        if (field.currentType != planned.currentType) {
            planned.currentType = field.currentType;
            planned.currentEditType =
                objectHelper ? objectHelper->getTypeEditTypeByAlias(field.currentType) : QString();
        }
        return bindValueWith(field, planned.currentEditType, planned.fractions);
    }

    // The values of one record's run of the statement: its written fields,
    // then its id.
    QueryBindValueList bindValues(const QList<FieldInfo> &fieldInfos, quint64 objectId)
    {
        QueryBindValueList values;
        values.reserve(fieldInfos.size() + 1);
        for (int i = 0; i < fieldInfos.size(); ++i) {
            Field &planned = fields[i];
            if (planned.written)
                values.append(QueryBindValue(planned.fieldName, bindValue(planned, fieldInfos.at(i))));
        }
        values.append(QueryBindValue(QStringLiteral("id"), QVariant::fromValue<quint64>(objectId)));
        return values;
    }
};

ObjectDataHelper::UpdateSeries::UpdateSeries(const QString &dataPurpose)
    : dataPurpose(dataPurpose), plan(new Plan)
{
    updateSeries.append(this);
}

ObjectDataHelper::UpdateSeries::~UpdateSeries()
{
    updateSeries.removeOne(this);
    plan->release();
    delete plan;
}

bool ObjectDataHelper::UpdateSeries::queues() const
{
    return objectDataHelper && objectDataHelper->updateObjectFunction == &ObjectDataHelper::updateObjectInternal &&
           queryExecutor && dbUtils && dbUtils->runsPreparedBatches() &&
           dbUtils->isHaveTransaction(DBUtils::defaultConnectionName);
}

void ObjectDataHelper::UpdateSeries::queue(quint64 objectId, const QList<FieldInfo> &fieldInfos,
                                           bool isPrivilegeMode)
{
    QList<FieldInfo> written = fieldInfos;
    zvdata::keepUnwrittenUsersSecrets(written);
    waiting.append(Waiting{objectId, written, isPrivilegeMode});
}

ObjectOperationResult ObjectDataHelper::UpdateSeries::send(int &written)
{
    written = 0;
    const QList<Waiting> records = std::move(waiting);
    waiting.clear();
    int next = 0;
    while (next < records.size()) {
        const Waiting &first = records.at(next);
        // The records whose statement is the kept one, prepared and made
        // for their fields, go together; any other (the first of a series,
        // new fields, rights loaded again) goes alone and prepares it.
        const auto keptHolds = [&](const Waiting &record) {
            return plan->holdsFor(record.fieldInfos) &&
                   QueryExecutor::QueryExecutor::keptFits(plan->kept, plan->statement, record.privilegeMode,
                                           DBUtils::defaultConnectionName);
        };
        if (!keptHolds(first) || !dbUtils->isHaveTransaction(DBUtils::defaultConnectionName)) {
            const ObjectOperationResult answer =
                updateObjectInternal(dataPurpose, first.objectId, first.fieldInfos, first.privilegeMode);
            if (answer.result != QLatin1String(zv::operationResultSuccess))
                return answer;
            ++written;
            ++next;
            continue;
        }
        zvdb::PreparedBatch batch;
        batch.stopOnNoRow = true;
        int end = next;
        for (; end < records.size(); ++end) {
            const Waiting &record = records.at(end);
            if (record.privilegeMode != first.privilegeMode || !keptHolds(record))
                break;
            ZV_LOG(Log::MetaQueries) << "ObjectDataHelper::Update object, query:" << plan->statement;
            batch.rows.append(plan->bindValues(record.fieldInfos, record.objectId));
        }
        QueryExecutor::QueryExecutor::announceKeptRun(plan->kept);
        const bool ran = dbUtils->execPreparedBatch(batch, plan->kept.query, false, DBUtils::defaultConnectionName);
        for (int i = 0; i < batch.ran(); ++i) {
            if (batch.rowsAffected.at(i) == 0) {
                QueryExecutor::QueryResult result;
                result.result = true;
                result.rowsAffected = 0;
                return updateAnswer(dataPurpose, plan->dataUnit, records.at(next + i).fieldInfos,
                                    records.at(next + i).objectId, result);
            }
            ++written;
        }
        next += batch.ran();
        if (ran)
            continue;
        // The refused record's answer, as the kept statement's run gives it.
        const Waiting &refused = records.at(next);
        QueryExecutor::QueryParams params(0);
        params.setCustomErrorMessageParams(QMap<QString, QString>(), QStringList{haveUniques});
        const QueryExecutor::QueryResult result = queryExecutor->keptRunFailed(plan->kept, params);
        return updateAnswer(dataPurpose, plan->dataUnit, refused.fieldInfos, refused.objectId, result);
    }
    return objectDataResult(true);
}

ObjectOperationResult ObjectDataHelper::updateObjectInternal(const QString &dataPurpose, quint64 objectId,
                                                             const QList<FieldInfo> &fieldInfos,
                                                             bool isPrivilegeMode)
{
    UpdateSeries::Plan *plan = nullptr;
    for (UpdateSeries *series : qAsConst(updateSeries)) {
        if (series->dataPurpose == dataPurpose) {
            plan = series->plan;
            break;
        }
    }
    // An update outside a series makes the plan of its record alone.
    UpdateSeries::Plan single;
    const bool inSeries = plan != nullptr;
    if (!inSeries) {
        plan = &single;
        plan->make(dataPurpose, fieldInfos);
    } else if (!plan->holdsFor(fieldInfos)) {
        plan->make(dataPurpose, fieldInfos);
    }
    ZV_LOG(Log::MetaQueries) << "ObjectDataHelper::Update object, query:" << plan->statement;
    if (plan->statement.isEmpty())
        return objectDataResult(false);
    const QueryBindValueList bindValues = plan->bindValues(fieldInfos, objectId);
    // The captions are made only for a refused value (updateAnswer): the
    // run skips the unique error's message, so it reads none of them.
    QueryExecutor::QueryResult result;
    if (inSeries && queryExecutor && dbUtils && dbUtils->isHaveTransaction(DBUtils::defaultConnectionName)) {
        QueryExecutor::QueryParams params(0);
        params.setCustomErrorMessageParams(QMap<QString, QString>(), QStringList{haveUniques});
        result = queryExecutor->execQueryKept(plan->kept, plan->statement, params, isPrivilegeMode, bindValues, false,
                                              DBUtils::defaultConnectionName);
    } else {
        plan->release();
        result = runStatement(plan->statement, 0, QMap<QString, QString>(), haveUniques, bindValues,
                              isPrivilegeMode);
    }
    return updateAnswer(dataPurpose, plan->dataUnit, fieldInfos, objectId, result);
}

ObjectOperationResult ObjectDataHelper::deleteObjectInternal(const QString &dataPurpose, quint64 objectId,
                                                             bool isPrivilegeMode)
{
    const DataHelper::DataUnit dataUnit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    const QString statement = templateText(dataUnit.deleteQuery);
    ZV_LOG(Log::MetaQueries) << "ObjectDataHelper::Delete object, query:" << statement;
    if (statement.isEmpty())
        return objectDataResult(false);
    const QueryExecutor::QueryResult result =
        runStatement(statement, 0, QMap<QString, QString>(), haveLinks,
                     QueryBindValueList{QueryBindValue(QStringLiteral("id"), QVariant::fromValue<quint64>(objectId))},
                     isPrivilegeMode);
    if (result.result && result.rowsAffected == 0)
        return notChanged(notDeletedText, {objectId}, 0);
    if (result.result)
        return objectDataResult(true);
    if (result.customErrorKind == haveLinks && objectDataHelper)
        emit objectDataHelper->showErrorMessageWithFindLinks(dataUnit.tableMetaAlias, QList<DBSerial>{objectId});
    return failedWrite(result);
}

ObjectOperationResult ObjectDataHelper::deleteObjectsInternal(const QString &dataPurpose,
                                                              const QList<quint64> &objectIds, bool isPrivilegeMode)
{
    const DataHelper::DataUnit dataUnit = dataHelper ? dataHelper->findDataUnit(dataPurpose) : DataHelper::DataUnit();
    QString statement = templateText(dataUnit.deleteManyQuery);
    QSet<quint64> distinctIds;
    if (!statement.isEmpty()) {
        QStringList ids;
        for (quint64 id : objectIds) {
            ids.append(QString::number(id));
            distinctIds.insert(id);
        }
        // No id: "IN (NULL)" holds for no row (an empty list is a syntax error).
        statement.replace(QStringLiteral("@objectIds@"),
                          ids.isEmpty() ? QStringLiteral("NULL") : ids.join(QLatin1Char(',')));
    }
    ZV_LOG(Log::MetaQueries) << "ObjectDataHelper::Delete objects, query:" << statement;
    if (statement.isEmpty())
        return objectDataResult(false);
    const QueryExecutor::QueryResult result =
        runStatement(statement, 0, QMap<QString, QString>(), haveLinks, QueryBindValueList(), isPrivilegeMode);
    if (result.result && result.rowsAffected >= 0 && result.rowsAffected < distinctIds.size())
        return notChanged(objectIds.size() == 1 ? notDeletedText
                                                : QStringLiteral("Удалены не все записи: часть из них уже удалена или "
                                                                 "недоступна для удаления."),
                          objectIds, result.rowsAffected);
    if (result.result)
        return objectDataResult(true);
    if (result.customErrorKind == haveLinks && objectDataHelper)
        emit objectDataHelper->showErrorMessageWithFindLinks(dataUnit.tableMetaAlias, objectIds);
    return failedWrite(result);
}
