/*
 * Writes records chosen by an exchange protocol as CSV, either its main entity into one file or
 * one file per export rule into a directory. Rule dictionaries decide the table and fields; the
 * single-file way reads rows from the table's data unit, the directory way from a query result.
 * Both check settings first, show the wait dialog, fill a text stream and commit the file last.
 * Failures store their text and hide the dialog before returning false. Data units are refreshed
 * in place with new conditions, so values must be copied out before the same dictionary is
 * narrowed again.
 */
#include "csvdataexporter.h"

#include "csvmodel.h"
#include "csvtext.h"
#include "dbutils.h"
#include "fieldinfo.h"
#include "filewriter.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "translator.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextCodec>
#include <QTextStream>

namespace {

// Rows read per block, and also the row count from which the user is asked about keeping the sort
// order: 999 rows ask nothing, 1000 do.
const int blockSize = 1000;

// Tells whether a name can be pasted into query text or a file name as it stands. It needs one or
// more word characters; an empty name, or one with a space, dot, slash or quote, does not match.
bool plainName(const QString &name)
{
    // The Unicode option lets Cyrillic letters count as word characters; without it the Russian
    // field names used here would be refused. Being static, the pattern is built once.
    static const QRegularExpression pattern(QStringLiteral("^[\\w]+$"), QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(name).hasMatch();
}

// The content data unit of a dictionary refreshed with the conditions.
ObjectDataUnit *openDictionary(const QString &alias, const QStringList &conditions,
                               const QueryBindValueList &binds = QueryBindValueList())
{
    // Null means the dictionary cannot be had at all, which callers must tell apart from a failed
    // read: that one still returns the unit and shows up later in isCountFailed().
    if (!objectDataHelper)
        return nullptr;
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(alias, true);
    if (!unit || unit->isEmpty())
        return nullptr;
    // A unit that has not been read yet gets a plain refresh first; the refresh with the caller's
    // conditions then follows in either case, so the returned unit holds the caller's selection.
    if (!unit->isRefreshed())
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    unit->refresh(conditions, binds, QStringList(), QStringList(), QStringList(), true);
    return unit;
}

// A dictionary whose last read failed: its rows read as none, which tells
// nothing of what is stored.
QString unreadDictionary(const QString &alias)
{
    return QStringLiteral("Ошибка чтения справочника <b>%1</b>").arg(alias);
}

// Builds the condition that picks one record by its id, for example "T.Id = 42" for table alias T,
// id field Id and id 42. The id is a number, so it goes into the text without a bind value.
QString byId(ObjectDataUnit *unit, quint64 id)
{
    return QStringLiteral("%1.%2 = %3").arg(unit->dataUnit.tableMetaAlias, unit->dataUnit.tableIdMetaAlias).arg(id);
}

// Checked for null because the export also runs without systemUtils, in which case there is no
// dialog to show or hide.
void hideWait()
{
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
}

// The caller's query parameters as bind values of a query text, bound as
// they are given (a text as text, "1.5" as "1.5", never cut to a whole
// number or made 0: the query itself takes or refuses them); a list becomes
// one placeholder per element, as the XML export of a protocol binds it.
QueryBindValueList parameterBinds(const QVariantMap &parameters, QString &query)
{
    // Changes the query as well as returning the binds, so it has to run before the query is
    // executed. With ids = [7, 9], "IN (:ids)" becomes "IN (:ids0 , :ids1)" and the binds are ids0
    // = 7 and ids1 = 9. A single value leaves the text alone and gives one bind under its own
    // name.
    QueryBindValueList binds;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        if (it.value().type() == QVariant::List || it.value().type() == QVariant::StringList) {
            const QVariantList list = it.value().toList();
            QStringList placeholders;
            for (int i = 0; i < list.size(); ++i) {
                // The placeholder and the bind name are built from the same key and index; if one
                // changes, the other must change with it or the value no longer finds its place.
                placeholders << QStringLiteral(":%1%2").arg(it.key()).arg(i);
                binds << QueryBindValue(it.key() + QString::number(i), list.at(i));
            }
            static const QRegularExpression nameEnd(QStringLiteral("[\\w]"),
                                                    QRegularExpression::UseUnicodePropertiesOption);
            // ":name" as a whole name only (":name2" is another parameter).
            const QString placeholder = QLatin1Char(':') + it.key();
            // Replaces each whole occurrence, since a query may use the same list more than once;
            // the numbered binds are shared by all of them.
            for (int at = query.indexOf(placeholder); at >= 0; at = query.indexOf(placeholder, at)) {
                const int end = at + placeholder.size();
                // For key "id" the text ":id2" is also found by indexOf, but the character after
                // it is a word character, so the search goes on behind it. A name at the very end
                // of the query has no next character and counts as whole.
                if (end < query.size() && nameEnd.match(query.mid(end, 1)).hasMatch()) {
                    at = end;
                    continue;
                }
                // An empty list has no placeholders, and "IN ()" would be a syntax error in SQL;
                // "IN (NULL)" is valid and matches no row.
                const QString joined = placeholders.isEmpty() ? QStringLiteral("NULL") : placeholders.join(QStringLiteral(" , "));
                query.replace(at, placeholder.size(), joined);
                // Continues behind the inserted text, so the new placeholders, which begin with
                // the same name, are not searched again.
                at += joined.size();
            }
        } else {
            binds << QueryBindValue(it.key(), it.value());
        }
    }
    return binds;
}

// The parameters as "name = value" for a refused query's message.
QString parameterList(const QVariantMap &parameters)
{
    // A list is joined with commas; a value that gives no string list, such as a number, is shown
    // through toString(). The parameters ids = [7, 9] and year = 2020 read as "ids = «7, 9», year
    // = «2020»".
    QStringList items;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        items << QStringLiteral("%1 = «%2»").arg(it.key(), it.value().toStringList().isEmpty()
                                                             ? it.value().toString()
                                                             : it.value().toStringList().join(QStringLiteral(", ")));
    return items.join(QStringLiteral(", "));
}

// The stream flushed and its own answer handed to the file, then the file
// committed.
bool commitText(FileWriter &file, QTextStream &out)
{
    // QTextStream buffers its output, so a write error may show up only at this flush. The status
    // must therefore be read after the flush and before the commit, or a file with its end missing
    // could be committed as good.
    out.flush();
    // The device's own error text is preferred as it names the cause; the general text stands in
    // when there is no device or it has nothing to say.
    if (out.status() != QTextStream::Ok)
        file.fail(file.device() && !file.device()->errorString().isEmpty() ? file.device()->errorString()
                                                                           : QStringLiteral("ошибка записи"));
    return file.commit();
}

} // namespace

// Stores the settings unchecked; each export checks them when it starts. The file name serves the
// single-file export, while the directory comes from setDirPath().
CsvDataExporter::CsvDataExporter(const QString &separator, const QString &fileName, quint64 protocolId)
    : separator(separator), fileName(fileName), protocolId(protocolId)
{
}

void CsvDataExporter::setDirPath(const QString &value)
{
    // Ends the path with a separator so that a file name can be appended directly: "out" becomes
    // "out/", while "out/" and "out\" stay. An empty path stays empty, because a lone "/" would
    // get past the check for a missing target and point at the root.
    dirPath = value.trimmed();
    if (!dirPath.isEmpty() && !dirPath.endsWith(QLatin1Char('/')) && !dirPath.endsWith(QLatin1Char('\\')))
        dirPath += QLatin1Char('/');
}

// Empties the last error and refuses, in this order, a missing protocol,
// separator and target (file or directory), without showing anything.
bool CsvDataExporter::settingsGiven(const QString &target, const QString &missingTarget)
{
    // Clearing here keeps an error of an earlier run on the same object from being taken for one
    // of this run. Callers run this before the wait dialog is shown, so they can return false
    // without hiding anything.
    lastErrorText.clear();
    if (protocolId == 0)
        lastErrorText = QStringLiteral("Не указан протокол обмена.");
    else if (separator.isEmpty())
        lastErrorText = QStringLiteral("Не указан разделитель данных CSV файла.");
    else if (target.isEmpty())
        lastErrorText = missingTarget;
    return lastErrorText.isEmpty();
}

// The common way out for errors after the dialog is shown. It returns false so that callers can
// write "return fail(...)" and cannot forget to hide the dialog.
bool CsvDataExporter::fail(const QString &text)
{
    lastErrorText = text;
    hideWait();
    return false;
}

// Turns one value into its cell text: a null value gives an empty cell, anything else goes from
// its view through the database conversion, with the quotes of a quoted text taken off again.
// Separator and CSV quotes are added later, when the line is built.
QString CsvDataExporter::valueText(const QVariant &value, const QString &view, const FieldInfo &field) const
{
    if (value.isNull())
        return QString();
    bool quoted = false;
    QString text = FieldInfo::convertFieldValueForDb(QVariant(view), field, quoted);
    // The database form quotes a text that stands where a number or an id
    // is expected (a link's view); the file takes the text itself.
    QString doubled = view;
    // Rebuilds the quoted form to compare with: the view O'Brien gives 'O''Brien', and if the
    // conversion returned just that, the cell gets O'Brien. Comparing the whole form, and not just
    // stripping outer quotes, leaves other converted texts untouched.
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    if (text == QLatin1Char('\'') + doubled + QLatin1Char('\''))
        text = view;
    // simplified() trims the ends and turns line breaks and runs of white space into single
    // spaces, so a value cannot spread over several lines of the file.
    return text.simplified();
}

// The text of a link cell: the linked record's search field (the first
// field rule marked for search under the link's entity rule), read through
// the link path of the exported record; the ordinary value text when the
// rule has no search field, an empty text when the rule does not exist. A
// read that fails sets *unread to the error (the cell is then no value).
QString CsvDataExporter::linkedText(ObjectDataUnit *table, const FieldInfo &field, quint64 linkRule, int column,
                                    quint64 recordId, const QVariant &value, const QString &view,
                                    QString *unread) const
{
    // This refreshes the entity rule dictionary with a condition of its own. The directory export
    // reads that dictionary too, which is why it copies its rules into a list before any cell is
    // written.
    ObjectDataUnit *rules = openDictionary(QStringLiteral("ПравилаПреобразованияСущностей"), {});
    if (!rules)
        return valueText(value, view, field);
    rules->refresh({byId(rules, linkRule)});
    // Asked after the row is read: a count that answers does not make a
    // read of the row that fails (it reads the rule's linked dictionaries
    // too) an absent rule, whose cell would go out as the plain value.
    const quint64 ruleId =
        rules->getDataItemsCount() > 0 ? rules->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong() : 0;
    if (rules->isCountFailed()) {
        *unread = unreadDictionary(QStringLiteral("ПравилаПреобразованияСущностей"));
        return QString();
    }
    // The rule was looked for without a read error and is not there, so the cell stays empty; this
    // is no failure and *unread is left alone.
    if (ruleId == 0)
        return QString();
    QString searchField;
    if (ObjectDataUnit *fields = openDictionary(QStringLiteral("ПравилаПреобразованияПолей"), {})) {
        fields->refresh({QStringLiteral("%1.ПравилоПреобразованияРодительское = %2")
                             .arg(fields->dataUnit.tableMetaAlias)
                             .arg(ruleId)});
        // Stops at the first row marked for search that names a field; a marked row with an empty
        // name is passed over and the search goes on.
        for (int i = 0; i < fields->getDataItemsCount() && searchField.isEmpty(); ++i)
            if (fields->getObjectFieldValue(QStringLiteral("ОсуществлятьПоиск"), i).toBool())
                searchField = fields->getObjectFieldView(QStringLiteral("ПолеБД"), i);
        if (fields->isCountFailed()) {
            *unread = unreadDictionary(QStringLiteral("ПравилаПреобразованияПолей"));
            return QString();
        }
    }
    // Both names are put into the query text below and cannot be bound as values, so a name that
    // does not match plainName() falls back to the ordinary value text.
    if (searchField.isEmpty() || !plainName(searchField) || !plainName(field.fieldMetaAlias))
        return valueText(value, view, field);
    // The column index keeps the result alias distinct per column: column 2 reads its value under
    // "СвязанноеПоле2". The same alias must go into the query, the query parameters and
    // getRecordView().
    const QString resultAlias = QStringLiteral("СвязанноеПоле%1").arg(column);
    const QString ttma = table->dataUnit.tableTypeMetaAlias;
    const QString tma = table->dataUnit.tableMetaAlias;
    const QString tidma = table->dataUnit.tableIdMetaAlias;
    // The places are type, table, id field, selected expression and id. The five-argument arg()
    // fills them in one pass, so a percent sign inside one of the inserted texts is not taken for
    // another place.
    const QString pattern = QStringLiteral("SELECT %4\nFROM %1.%2 AS %2\nWHERE %2.%3=%5");
    QString query;
    // The positions table is the field's current value without its first character; a null value
    // gives an empty name, which plainName() refuses, so the dotted path below is used instead.
    const QString positionsTable = field.currentValue.isNull() ? QString() : field.currentValue.toString().mid(1);
    if (field.fieldType.typeAlias == QStringLiteral("СсылкаНаПозицииКлассификаторов") && plainName(positionsTable)) {
        // Two steps: the inner query reads the link's value from the exported record, say record
        // 42, and the outer one reads the search field of the position with that id. The table is
        // named outright here, taken from the field and not found by following a path.
        const QString inner = pattern.arg(ttma, tma, tidma,
                                          QStringLiteral("%1.%2 AS %3").arg(tma, field.fieldMetaAlias, resultAlias),
                                          QString::number(recordId));
        query = pattern.arg(ttma, positionsTable, tidma,
                            QStringLiteral("%1.%2 AS %3").arg(positionsTable, searchField, resultAlias),
                            QStringLiteral("(%1)").arg(inner));
    } else {
        // Follows the link by a dotted path from the exported record: table T, field F and search
        // field N give "T.F.N" for the record with the given id. The caller's recordId must thus
        // be an id of this table.
        query = pattern.arg(ttma, tma, tidma,
                            QStringLiteral("%1.%2 AS %3")
                                .arg(tma, QStringLiteral("%1.%2").arg(field.fieldMetaAlias, searchField), resultAlias),
                            QString::number(recordId));
    }
    // Without an executor a default result stands in and goes through the same checks as a real
    // one, so there is no separate branch for it.
    const QueryExecutor::QueryResult result =
        queryExecutor ? queryExecutor->execQuery(query, QueryExecutor::QueryParams(3, QStringList{resultAlias}))
                      : QueryExecutor::QueryResult();
    if (!result.result) {
        *unread = QStringLiteral("Ошибка чтения связанного значения поля <b>%1</b>:\n%2\n%3")
                      .arg(field.fieldMetaAlias, result.errorStr, result.errorDetailStr);
        return QString();
    }
    // A query that worked but found no record gives an empty cell, unlike the failed query above,
    // which stops the export.
    if (result.isEmpty())
        return QString();
    return result.getRecordView(resultAlias, result.records.first()).toString().simplified();
}

// Runs one export on an object of its own. The error text is assigned on success too, so a text
// left in the caller's variable from before is replaced.
bool CsvDataExporter::exportDataToFile(const QString &separator, const QString &fileName, quint64 protocolId,
                                       QString &errorText)
{
    CsvDataExporter exporter(separator, fileName, protocolId);
    const bool ok = exporter.exportData();
    errorText = exporter.getLastErrorText();
    return ok;
}

// As with the single file, but paths are appended to files and the list is not emptied first.
// After a failure it still holds the files committed before the failing rule.
bool CsvDataExporter::exportDataToDir(const QString &separator, const QString &dirPath, quint64 protocolId,
                                      QStringList &files, QString &errorText, bool excludeArchived,
                                      const QVariantMap &parameters)
{
    CsvDataExporter exporter(separator, QString(), protocolId);
    exporter.setDirPath(dirPath);
    const bool ok = exporter.exportData(files, excludeArchived, parameters);
    errorText = exporter.getLastErrorText();
    return ok;
}

// Works down a chain in which each step needs the one before: protocol, main entity, entity rule,
// field names, entity alias, table. A broken link sets a short error text, and for missing
// settings also a reason that names the protocol; a failed dictionary read leaves reason as it
// was.
bool CsvDataExporter::resolveTarget(Target &target, QString &reason)
{
    lastErrorText.clear();
    QString protocolName = QString::number(protocolId);
    if (ObjectDataUnit *protocols = openDictionary(QStringLiteral("ПротоколыОбмена"), {})) {
        // The comma operator runs the refresh first and then tests the count, so the count belongs
        // to the new selection.
        if (protocols->refresh({byId(protocols, protocolId)}), protocols->getDataItemsCount() > 0) {
            target.mainEntity =
                protocols->getObjectFieldValue(QStringLiteral("ОсновноеПравилоКонвертации"), 0).toULongLong();
            protocolName = protocols->getObjectFieldView(QStringLiteral("Наименование"), 0);
        }
        // Asked after the values are read and outside the count test, because a failed read also
        // looks like zero rows. Without this check a read error would be reported as a protocol
        // with no main entity.
        if (protocols->isCountFailed())
            return fail(unreadDictionary(QStringLiteral("ПротоколыОбмена")));
    }
    ObjectDataUnit *rules = openDictionary(QStringLiteral("ПравилаПреобразованияСущностей"), {});
    if (rules && target.mainEntity != 0) {
        const QString tma = rules->dataUnit.tableMetaAlias;
        // Both conditions are needed: a protocol may have rules for several entities, and the
        // single-file export takes the one for its main entity. If more than one matches, the
        // first row is used.
        rules->refresh({QStringLiteral("%1.ПротоколОбмена = %2").arg(tma).arg(protocolId),
                        QStringLiteral("%1.СущностьБД = %2").arg(tma).arg(target.mainEntity)});
        if (rules->getDataItemsCount() > 0)
            target.ruleId = rules->getObjectDataItem(0, rules->getDataItemsCount()).id;
        if (rules->isCountFailed())
            return fail(unreadDictionary(QStringLiteral("ПравилаПреобразованияСущностей")));
    }
    if (target.ruleId == 0) {
        // No main entity and no rule for it both leave the rule id at 0; the entity id tells the
        // two cases apart, so the reason can say which setting is missing.
        reason = target.mainEntity == 0
                     ? QStringLiteral("У протокола обмена <b>%1</b> не указана основная сущность: выгружать в CSV "
                                      "нечего.")
                           .arg(protocolName)
                     : QStringLiteral("У протокола обмена <b>%1</b> нет правила преобразования его основной "
                                      "сущности.")
                           .arg(protocolName);
        return fail(QStringLiteral("Ошибка получения правил преобразования сущностей"));
    }

    if (ObjectDataUnit *fields = openDictionary(QStringLiteral("ПравилаПреобразованияПолей"), {})) {
        fields->refresh({QStringLiteral("%1.ПравилоПреобразованияРодительское = %2")
                             .arg(fields->dataUnit.tableMetaAlias)
                             .arg(target.ruleId)});
        for (int i = 0; i < fields->getDataItemsCount(); ++i) {
            // Rules without a database field are left out, so a rule set made only of such rows
            // counts as having no fields and is refused below.
            const QString name = fields->getObjectFieldView(QStringLiteral("ПолеБД"), i);
            if (!name.isEmpty())
                target.ruleFields << name;
        }
        if (fields->isCountFailed())
            return fail(unreadDictionary(QStringLiteral("ПравилаПреобразованияПолей")));
    }
    if (target.ruleFields.isEmpty()) {
        reason = QStringLiteral("В правиле преобразования основной сущности протокола обмена <b>%1</b> нет правил "
                                "преобразования полей.")
                     .arg(protocolName);
        return fail(QStringLiteral("Ошибка получения правил преобразования полей"));
    }

    if (ObjectDataUnit *entities = openDictionary(QStringLiteral("СущностиИнформационнойСтруктуры"), {})) {
        entities->refresh({byId(entities, target.mainEntity)});
        if (entities->getDataItemsCount() > 0)
            target.entityAlias = entities->getObjectFieldView(QStringLiteral("Псевдоним"), 0);
        if (entities->isCountFailed())
            return fail(unreadDictionary(QStringLiteral("СущностиИнформационнойСтруктуры")));
    }
    if (target.entityAlias.isEmpty()) {
        reason = QStringLiteral("У основной сущности протокола обмена <b>%1</b> нет псевдонима.").arg(protocolName);
        return fail(QStringLiteral("Ошибка получения псевдонима сущности информационной структуры"));
    }

    if (ObjectDataUnit *catalogue = openDictionary(QStringLiteral("КаталогКлассификаторов"), {})) {
        // The alias comes from stored data and is bound as a value, not written into the
        // condition, so a quote in it cannot break the query.
        catalogue->refresh({QStringLiteral("%1.ПсевдонимПредставления = :alias").arg(catalogue->dataUnit.tableMetaAlias)},
                           {QueryBindValue(QStringLiteral("alias"), target.entityAlias)}, QStringList(), QStringList(),
                           QStringList(), true);
        // The catalogue gives two names: the view to read from and the table that stores the data.
        // The second is compared later to see whether the rows are classifier positions, which are
        // then limited by classifierId.
        if (catalogue->getDataItemsCount() > 0) {
            target.classifierId = catalogue->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong();
            target.tableAlias = catalogue->getObjectFieldView(QStringLiteral("ПсевдонимПредставления"), 0);
            target.dataTableAlias = catalogue->getObjectFieldView(QStringLiteral("ПсевдонимТаблицыДанных"), 0);
        }
        if (catalogue->isCountFailed())
            return fail(unreadDictionary(QStringLiteral("КаталогКлассификаторов")));
    }
    // An entity the catalogue does not present, named as a dictionary of
    // the metadata (the demo's organisations): that dictionary's records.
    if (target.tableAlias.isEmpty() && objectHelper
        && objectHelper
                   ->getObjectByAlias(target.entityAlias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                      ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")))
                   .objectId
               != 0) {
        // Such an entity has no separate view, so both names are the same and the classifier id
        // keeps its value; it is not used unless the data table is the one for classifier
        // positions.
        target.tableAlias = target.entityAlias;
        target.dataTableAlias = target.entityAlias;
    }
    if (target.tableAlias.isEmpty()) {
        reason = QStringLiteral("Основная сущность <b>%1</b> протокола обмена <b>%2</b> не описана в каталоге "
                                "классификаторов: таблица ее данных неизвестна.")
                     .arg(target.entityAlias, protocolName);
        return fail(QStringLiteral("Ошибка получения псевдонима сущности информационной структуры"));
    }
    return true;
}

bool CsvDataExporter::exportData()
{
    if (!settingsGiven(fileName, QStringLiteral("Не указан файл для сохранения данных.")))
        return false;
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    // Filled by resolveTarget(), which has already stored the error and hidden the dialog when it
    // returns false; hence the plain return.
    Target target;
    QString reason;
    if (!resolveTarget(target, reason))
        return false;
    const QStringList &ruleFields = target.ruleFields;
    const QString &tableAlias = target.tableAlias;
    const QString &dataTableAlias = target.dataTableAlias;
    const quint64 classifierId = target.classifierId;

    ObjectDataUnit *table = objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(tableAlias, true)
                                             : nullptr;
    if (!table || table->isEmpty()) {
        hideWait();
        return true;
    }
    // The rows the caller's unit holds, with its conditions and its order
    // (an open form's filter is what the user asked to export). A unit not
    // yet read is read whole; a classifier's positions are that classifier's.
    if (!table->isRefreshed()) {
        table->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    } else {
        // Read afresh under the unit's own conditions, bind values and
        // order: rows written since it was last read (an import, another
        // user) are exported too, and a count left open by a refresh
        // without one is taken.
        table->refresh(table->getWhereConditions(), table->getBindValues(), table->getSortOrders());
    }
    if (dataTableAlias == QStringLiteral("ПозицииКлассификаторов"))
        table->refresh({QStringLiteral("%1.%2=%3")
                            .arg(table->dataUnit.tableMetaAlias, QStringLiteral("Классификатор"))
                            .arg(classifierId)});
    // Rows that could not be read are no empty table.
    const QString unreadRows = QStringLiteral("Ошибка чтения записей таблицы <b>%1</b>").arg(tableAlias);
    if (table->isCountFailed())
        return fail(unreadRows);

    // A file that cannot be written is an error, not an empty success.
    FileWriter file(fileName);
    // Opened only after the rows have been refreshed and checked, so a table that cannot be read
    // is reported before the target file is touched.
    if (!file.open())
        return fail(QStringLiteral("Ошибка открытия файла %1").arg(fileName));
    QTextStream out(file.device());
    out.setCodec(QTextCodec::codecForName("UTF-8"));
    // This file goes out as UTF-8 without a byte order mark; the directory export below writes
    // one, so the two are not byte for byte alike even for the same rows.
    out.setGenerateByteOrderMark(false);
    const bool withUuid = ruleFields.contains(QStringLiteral("УУИД"));
    QList<FieldInfo> columns;
    // Going through the table's fields and not the rules makes the columns follow the table's
    // field order. A rule that names a field the table does not have adds no column.
    for (const FieldInfo &field : table->getObjectFields(false))
        if (ruleFields.contains(field.fieldMetaAlias))
            columns << field;
    QStringList header;
    // Runs parallel to the header: entry n tells the line writer what column n holds. A column
    // added to one list must be added to the other and to writeRow() in the same place.
    QList<CsvText::Column> kinds;
    if (withUuid) {
        header << QStringLiteral("УУИД");
        kinds << CsvText::Column::Text;
    }
    for (const FieldInfo &field : qAsConst(columns)) {
        header << field.fieldMetaAlias;
        kinds << CsvText::columnForType(field.fieldType.editType);
    }
    out << CsvText::line(header, separator) << '\n';

    // Writes one record in the header's order, the УУИД first when the rules ask for it. It is
    // taken from the record itself, while the other values are looked up by field name.
    auto writeRow = [&](const ObjectDataUnit::DataItem &item) {
        QStringList values;
        if (withUuid)
            values << item.uuid;
        for (const FieldInfo &field : qAsConst(columns)) {
            const ObjectDataUnit::DataItem::DataField data = item.getDataField(field.fieldMetaAlias);
            values << valueText(data.getValue(), data.getView(), field);
        }
        out << CsvText::line(values, separator, CsvText::defaultQuote(), kinds) << '\n';
    };

    const int count = table->getDataItemsCount();
    // Copies, taken before the paging below replaces the unit's conditions, binds and order. They
    // are the base for each page and are put back when the paging ends or fails.
    const QStringList where = table->getWhereConditions();
    const QueryBindValueList whereBinds = table->getBindValues();
    const QStringList order = table->getSortOrders();
    bool keepOrder = true;
    // Keeping the order is the default; the question comes up only for a large table that is no
    // part table and when there is someone to ask. The answer 0 drops the order and leads to the
    // key paging.
    if (count >= blockSize && table->getObjectInfo().objectPurpose != QLatin1String("part_table") && systemUtils)
        keepOrder = systemUtils->showQuestionMessage(
                        QStringLiteral("Учитывать ли текущую сортировку (на больших объемах данных это может сильно "
                                       "замедлить выгрузку)?"),
                        QString(), QString(), QString(), QStringList(), 0, 4, true) != 0;
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Формирование строк"), count);

    // A prefilled unit also takes this way whatever the answer was, because the other branch
    // refreshes the unit page by page from conditions.
    if (keepOrder || table->isPrefilled()) {
        // Every row of the unit once, in its order, a block at a time.
        for (int r = 0; r < table->getDataItemsCount(); ++r) {
            // The second argument is the number of rows left in the current block: row 0 asks with
            // 1000, row 999 with 1, and row 1000 starts the next block with 1000 again.
            const int blockEnd = (r / blockSize + 1) * blockSize;
            const ObjectDataUnit::DataItem item = table->getObjectDataItem(r, blockEnd - r);
            // A block that could not be read empties the unit.
            if (table->isCountFailed())
                return fail(unreadRows);
            writeRow(item);
            if (systemUtils)
                systemUtils->refreshWaitDialog(r, true);
        }
    } else {
        // Key paging on a stable order: the view with NULLs first, then the
        // id; each block starts strictly after the last row written.
        const QString tma = table->dataUnit.tableMetaAlias;
        const QString view = table->dataUnit.tableViewMetaAlias;
        const QString idField = table->dataUnit.tableIdMetaAlias;
        // The page conditions below rely on exactly this order. The id breaks ties between equal
        // views; without it, rows sharing a view across a page border could be written twice or
        // lost.
        const QStringList sort{QStringLiteral("%1.%2 ASC NULLS FIRST, %1.%3 ASC").arg(tma, view, idField)};
        QVariant lastKey;
        quint64 lastId = 0;
        bool first = true;
        int written = 0;
        for (;;) {
            // The unit's own conditions keep the values they bind (a form's
            // filter): without them every page failed and wrote nothing.
            QStringList conditions = where;
            QueryBindValueList binds = whereBinds;
            if (!first) {
                binds << QueryBindValue(QStringLiteral("lastId"), QVariant::fromValue<qulonglong>(lastId));
                // A comparison with NULL is never true in SQL, so this case needs its own
                // condition. If the last row had no view and id 17, the next page takes the
                // remaining rows without a view from id 18 on, then those with one.
                if (lastKey.isNull()) {
                    conditions << QStringLiteral("((%1.%2 IS NULL AND %1.%3 > :lastId) OR %1.%2 IS NOT NULL)")
                                      .arg(tma, view, idField);
                } else {
                    // After a row with view "B" and id 40 the next page starts with view "B" and
                    // an id above 40, or with any later view. Rows without a view came first in
                    // the sort and fail both comparisons, so they do not return.
                    binds << QueryBindValue(QStringLiteral("lastKey"), lastKey);
                    conditions << QStringLiteral("(%1.%2 > :lastKey OR (%1.%2 = :lastKey AND %1.%3 > :lastId))")
                                      .arg(tma, view, idField);
                }
            }
            table->refresh(conditions, binds, sort, QStringList(), QStringList(), true);
            if (table->isCountFailed()) {
                // The unit gets its own conditions back before the error is returned, as on the
                // normal way out; the same holds for a failed row read inside the page.
                table->refresh(where, whereBinds, order);
                return fail(unreadRows);
            }
            // The unit may count more rows than one page, so only the first 1000 are taken; the
            // rest satisfy the next page's condition and are read then.
            const int rows = qMin(table->getDataItemsCount(), blockSize);
            if (rows == 0)
                break;
            for (int i = 0; i < rows; ++i) {
                const ObjectDataUnit::DataItem item = table->getObjectDataItem(i, blockSize - i);
                if (table->isCountFailed()) {
                    table->refresh(where, whereBinds, order);
                    return fail(unreadRows);
                }
                writeRow(item);
                // After the loop these hold the id and view of the last row written, which is
                // where the next page begins.
                lastId = item.id;
                lastKey = item.getDataField(view).getValue();
                if (systemUtils)
                    systemUtils->refreshWaitDialog(written++, true);
            }
            first = false;
            // A short page is the last one: 2500 rows take pages of 1000, 1000 and 500. With
            // exactly 2000 rows both pages are full, and a third, empty one ends the loop at the
            // check for zero rows.
            if (rows < blockSize)
                break;
        }
        // The key paging narrowed the shared unit to its last block: give
        // it back its own conditions and order, else the form showing it and
        // the next export see part of the rows.
        table->refresh(where, whereBinds, order);
    }
    // The early returns above leave without a commit; only a run that wrote its rows to the end
    // gets here.
    if (!commitText(file, out))
        return fail(file.errorString());
    hideWait();
    return true;
}

// Writes one file per export rule, in the order the rules are read, and stops at the first error.
// A protocol without export rules gives true and adds no files.
bool CsvDataExporter::exportData(QStringList &files, bool excludeArchived, const QVariantMap &parameters)
{
    if (!settingsGiven(dirPath, QStringLiteral("Не указан каталог для сохранения данных.")))
        return false;
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    ObjectDataUnit *rules = openDictionary(QStringLiteral("ПравилаПреобразованияСущностей"), {});
    if (!rules)
        return fail(QStringLiteral("Ошибка получения модуля данных справочника <b>Правила преобразования "
                                   "сущностей</b>"));
    const QString rtma = rules->dataUnit.tableMetaAlias;
    rules->refresh({QStringLiteral("%1.ПротоколОбмена = %2").arg(rtma).arg(protocolId),
                    QStringLiteral("%1.%2 = true").arg(rtma, QStringLiteral("ПравилоВыгрузки"))});
    // A rule copied out of the dictionary. entityFound keeps apart two cases that both leave the
    // alias empty: an entity that does not exist, and one without a usable alias; each has its own
    // message below.
    struct ExportEntityRule
    {
        quint64 ruleId = 0;
        quint64 entityId = 0;
        QString entityAlias;
        QString exportQuery;
        bool entityFound = false;
    };
    QList<ExportEntityRule> list;
    for (int i = 0; i < rules->getDataItemsCount(); ++i)
        list << ExportEntityRule{rules->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong(),
                                 rules->getObjectFieldValue(QStringLiteral("СущностьБД"), i).toULongLong(), QString(),
                                 rules->getObjectFieldValue(QStringLiteral("ЗапросНаВыгрузку"), i).toString()};
    // After the rows are read: their read may fail where the count answered.
    if (rules->isCountFailed())
        return fail(unreadDictionary(QStringLiteral("ПравилаПреобразованияСущностей")));
    // The entities' aliases in one query. The alias is the stem of a
    // rule's file name, so only the first rule of an entity gets it: a
    // second rule of the same entity has none and fails with the alias
    // message instead of writing its file over the first one's.
    if (!list.isEmpty()) {
        if (ObjectDataUnit *entities = openDictionary(QStringLiteral("СущностиИнформационнойСтруктуры"), {})) {
            QStringList ids;
            for (const ExportEntityRule &rule : qAsConst(list))
                ids << QString::number(rule.entityId);
            entities->refresh({QStringLiteral("%1.%2 IN (%3)")
                                   .arg(entities->dataUnit.tableMetaAlias, entities->dataUnit.tableIdMetaAlias,
                                        ids.join(QStringLiteral(" , ")))});
            QHash<quint64, QString> aliases;
            for (int i = 0; i < entities->getDataItemsCount(); ++i)
                aliases.insert(entities->getObjectFieldValue(entities->dataUnit.tableIdMetaAlias, i).toULongLong(),
                               entities->getObjectFieldView(QStringLiteral("Псевдоним"), i));
            if (entities->isCountFailed())
                return fail(unreadDictionary(QStringLiteral("СущностиИнформационнойСтруктуры")));
            QSet<quint64> named;
            for (ExportEntityRule &rule : list) {
                // With two rules for entity 5, both are marked as found but only the first gets
                // the alias; the second is then stopped by the check for an empty alias.
                rule.entityFound = aliases.contains(rule.entityId);
                if (rule.entityFound && !named.contains(rule.entityId)) {
                    rule.entityAlias = aliases.value(rule.entityId);
                    named.insert(rule.entityId);
                }
            }
        } else {
            for (ExportEntityRule &rule : list)
                rule.entityFound = true; // unavailable: the aliases stay empty
        }
    }
    for (const ExportEntityRule &rule : qAsConst(list)) {
        if (rule.ruleId == 0)
            return fail(QStringLiteral("Ошибка получения правил преобразования сущности <b>%1</b> (%2)")
                            .arg(rule.entityAlias)
                            .arg(rule.entityId));
        // Three parallel lists: index k in each belongs to the same field rule. A row without a
        // database field is skipped before the first append, which keeps them in step. A link rule
        // of 0 means the field has none.
        QStringList dbFields;
        QStringList externalFields;
        QList<quint64> linkRules;
        if (ObjectDataUnit *fields = openDictionary(QStringLiteral("ПравилаПреобразованияПолей"), {})) {
            fields->refresh({QStringLiteral("%1.ПравилоПреобразованияРодительское = %2")
                                 .arg(fields->dataUnit.tableMetaAlias)
                                 .arg(rule.ruleId)});
            for (int i = 0; i < fields->getDataItemsCount(); ++i) {
                const QString name = fields->getObjectFieldView(QStringLiteral("ПолеБД"), i);
                if (name.isEmpty())
                    continue;
                dbFields << name;
                externalFields << fields->getObjectFieldView(QStringLiteral("ПолеВнешнейСущности"), i);
                linkRules << fields->getObjectFieldValue(QStringLiteral("ПравилоПреобразования"), i).toULongLong();
            }
            if (fields->isCountFailed())
                return fail(unreadDictionary(QStringLiteral("ПравилаПреобразованияПолей")));
        }
        if (dbFields.isEmpty())
            return fail(QStringLiteral("Не заданы правила преобразования полей для сущности <b>%1</b>\nПравило "
                                       "преобразование сущности %2.")
                            .arg(rule.entityAlias)
                            .arg(rule.ruleId));
        if (!rule.entityFound)
            return fail(QStringLiteral("Ошибка получения сущности информационной структуры по коду %1.")
                            .arg(rule.entityId));
        // The alias becomes a part of the file path and may go into the query text, so a name like
        // "a/b" is refused here, before either is built.
        if (rule.entityAlias.isEmpty() || !plainName(rule.entityAlias))
            return fail(QStringLiteral("Ошибка получения псевдонима сущности (код %1) информационной структуры")
                            .arg(rule.entityId));
        // The entity's own alias is the table unless the catalogue names a view for it, in which
        // case the data table and classifier id are taken along.
        QString tableAlias = rule.entityAlias;
        QString dataTableAlias;
        quint64 classifierId = 0;
        if (ObjectDataUnit *catalogue = openDictionary(QStringLiteral("КаталогКлассификаторов"), {})) {
            catalogue->refresh(
                {QStringLiteral("%1.ПсевдонимПредставления = :alias").arg(catalogue->dataUnit.tableMetaAlias)},
                {QueryBindValue(QStringLiteral("alias"), rule.entityAlias)}, QStringList(), QStringList(),
                QStringList(), true);
            if (catalogue->getDataItemsCount() > 0) {
                classifierId = catalogue->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong();
                tableAlias = catalogue->getObjectFieldView(QStringLiteral("ПсевдонимПредставления"), 0);
                dataTableAlias = catalogue->getObjectFieldView(QStringLiteral("ПсевдонимТаблицыДанных"), 0);
            }
            if (catalogue->isCountFailed())
                return fail(unreadDictionary(QStringLiteral("КаталогКлассификаторов")));
        }
        QString query = rule.exportQuery;
        // A rule's own query is used as written. The limits to one classifier and to records that
        // are not archived apply only to the query built here, so excludeArchived has no effect on
        // a rule with its own query.
        if (query.isEmpty()) {
            const DBTablePointer description = objectTranslator ? objectTranslator->getDBTable(tableAlias)
                                                                : DBTablePointer();
            if (!description)
                return fail(QStringLiteral("Ошибка получения псевдонима сущности (код %1) информационной структуры")
                                .arg(rule.entityId));
            QString filter;
            if (dataTableAlias == QStringLiteral("ПозицииКлассификаторов")) {
                filter = QStringLiteral("WHERE %1.%2 = %3").arg(tableAlias, QStringLiteral("Классификатор")).arg(classifierId);
                // A record whose archive mark is NULL counts as not archived. Testing for false
                // alone would drop it, since a comparison with NULL is not true.
                if (excludeArchived)
                    filter += QStringLiteral(" AND ( %1.ПризнакАрхивнойЗаписи = false OR %1.ПризнакАрхивнойЗаписи IS "
                                             "NULL )")
                                  .arg(tableAlias);
            }
            const QString alias = description->getAlias();
            // The join puts the alias before each field but the first, and the "%3." in the
            // pattern serves that one: fields a and b of alias T give "T.a" and "T.b" on lines of
            // their own.
            query = QStringLiteral("SELECT\n   %3.%1\nFROM %2.%3 AS %3 %4")
                        .arg(description->getListFields().join(QStringLiteral(",\n   %1.").arg(alias)),
                             description->getTypeNameFull(), alias, filter);
        }
        // Must come before the query is run, as it rewrites list parameters inside the text.
        const QueryBindValueList binds = parameterBinds(parameters, query);
        const QueryExecutor::QueryResult result =
            queryExecutor ? queryExecutor->execQuery(query, QueryExecutor::QueryParams(5), false, binds)
                          : QueryExecutor::QueryResult();
        if (!result.result)
            return fail(QStringLiteral("Ошибка выполнения запроса на выгрузку сущности (код %1) информационной "
                                       "структуры:\n%2\n%3")
                            .arg(rule.entityId)
                            .arg(result.errorStr, result.errorDetailStr)
                        + (parameters.isEmpty() ? QString()
                                                : QStringLiteral("\nПараметры запроса: %1").arg(parameterList(parameters))));
        // The rows come from the query result above; the unit supplies the field descriptions and
        // the name of the id field.
        ObjectDataUnit *table = objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(tableAlias, true)
                                                 : nullptr;
        if (!table || table->isEmpty())
            return fail(QStringLiteral("Ошибка получения псевдонима сущности (код %1) информационной структуры")
                            .arg(rule.entityId));
        if (!table->isRefreshed())
            table->refresh(false);
        // dirPath already ends with a separator, so "out/" and the alias "Склады" give
        // "out/Склады.csv". The name uses the entity's alias, not the table alias from the
        // catalogue.
        const QString path = QStringLiteral("%1%2.csv").arg(dirPath, rule.entityAlias);
        FileWriter file(path);
        if (!file.open())
            return fail(QStringLiteral("Ошибка открытия файла %1").arg(path));
        QTextStream out(file.device());
        out.setCodec(QTextCodec::codecForName("UTF-8"));
        out.setGenerateByteOrderMark(true);
        const bool withUuid = dbFields.contains(QStringLiteral("УУИД"));
        // Joins the field's description with what its rule says: the name it carries in the header
        // and the rule for linked records, 0 if there is none.
        struct Column
        {
            FieldInfo field;
            QString header;
            quint64 linkRule = 0;
        };
        QList<Column> columns;
        QStringList all;
        for (const FieldInfo &field : table->getObjectFields(false)) {
            all << field.fieldMetaAlias;
            // Runs through all rules without stopping at a match, so a field named by two rules
            // gives two columns, each with its own header and link rule. The columns follow the
            // table's field order, not that of the rules.
            for (int k = 0; k < dbFields.size(); ++k)
                if (dbFields.at(k) == field.fieldMetaAlias)
                    columns << Column{field, externalFields.at(k), linkRules.value(k)};
        }
        // The message lists the table's fields next to the refusal, so a misspelt name in the
        // rules can be spotted by comparison.
        if (columns.isEmpty())
            return fail(QStringLiteral("У справочника <b>%1</b> не найдено ни одно поле из правил преобразования.\n"
                                       "Поля справочника: %2")
                            .arg(tableAlias, all.join(QStringLiteral(", "))));
        // The files go into exchange packages that other programs read:
        // the values as they are, without the spreadsheet guard of the
        // single-file export (csv::dataLine).
        QStringList header;
        if (withUuid)
            header << QStringLiteral("УУИД");
        // The header carries the external names from the rules, where the single-file export
        // writes the database field names; УУИД keeps its name in both.
        for (const auto &column : qAsConst(columns))
            header << column.header;
        out << csv::dataLine(header, separator, CsvText::defaultQuote()) << '\n';
        if (systemUtils)
            systemUtils->setupWaitDialogProgress(QStringLiteral("Формирование строк"), result.records.size());
        int row = 0;
        for (const QVariant &record : result.records) {
            QStringList values;
            if (withUuid)
                values << result.getRecordValue(QStringLiteral("УУИД"), record).toString();
            for (int c = 0; c < columns.size(); ++c) {
                const Column &column = columns.at(c);
                const QString name = column.field.fieldMetaAlias;
                const QVariant value = result.getRecordValue(name, record);
                // The linked record is read only for a link field that has a rule and a value; a
                // null link goes to valueText() and gives an empty cell without a query. Each
                // linked cell costs dictionary reads and at most one query of its own.
                if (!value.isNull() && column.linkRule != 0 &&
                    column.field.fieldType.editType == QLatin1String("link")) {
                    // The linked value is found through the exported record, so the query result
                    // has to carry the table's id field; this matters for a rule with its own
                    // query.
                    const quint64 recordId =
                        result.getRecordValue(table->dataUnit.tableIdMetaAlias, record).toULongLong();
                    QString unread;
                    values << linkedText(table, column.field, column.linkRule, c, recordId, value,
                                         result.getRecordView(name, record).toString(), &unread);
                    // An empty text alone may be a valid cell, so the error travels separately. A
                    // failed read ends the export before this record's line is written.
                    if (!unread.isEmpty())
                        return fail(unread);
                } else {
                    values << valueText(value, result.getRecordView(name, record).toString(), column.field);
                }
            }
            out << csv::dataLine(values, separator, CsvText::defaultQuote()) << '\n';
            if (systemUtils)
                systemUtils->refreshWaitDialog(row++, true);
        }
        if (!commitText(file, out))
            return fail(file.errorString());
        // Added only after the commit succeeded, so the list names finished files and not the one
        // being written when an error occurs.
        files << path;
    }
    hideWait();
    return true;
}
