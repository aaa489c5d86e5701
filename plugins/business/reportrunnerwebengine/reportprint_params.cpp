// ReportPrint: report parameters, stored parameter sets, value choice and
// report links.
#include "reportprint.h"

#include "reportexecutorwidget.h"
#include "reportparamtext.h"

#include "basebusinesslogic.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objectguihelper/objectguihelper.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The type substituteParams falls back to when a parameter's own type UUID is unknown to the
// metabase.
const char *baseStringTypeUuid = "42cae285-8728-a38b-c731-2248d3854d50";

// The text is taken by value because replace() changes it in place. O'Neil becomes 'O''Neil', and
// an empty text becomes a pair of quotes, so a joined list keeps a place for it.
QString quoted(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Gives null when a helper is not there, the alias is empty or no table has that alias, so callers
// test the pointer first. The unit's rows are those of its last refresh: call refreshById or
// refreshByUuid before reading row 0. Callers here do not delete the unit.
ObjectDataUnit *recordTable(const QString &alias)
{
    if (!objectHelper || !objectDataHelper || alias.isEmpty())
        return nullptr;
    const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(
        alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")), ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    if (table.objectId == 0)
        return nullptr;
    return objectDataHelper->getContentDataUnit(table, ObjectHelper::ObjectInfo(),
                                                ObjectHelper::ObjectInfo(QStringLiteral("forReportFrame")));
}

// An empty alias stands for "no table". recordTable answers an empty alias with null, so callers
// may pass the result straight on.
QString tableAliasOf(DBSerial tableId)
{
    if (!objectHelper || tableId == 0)
        return QString();
    return objectHelper->fillObjectAlias(ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), tableId),
                                         ObjectHelper::ObjectInfo(), false, DBUtils::defaultConnectionName);
}

// The field name for reading a loaded record: the table's own alias where it declares one, else
// the usual name. The filters in refreshById and refreshByUuid do not go through these helpers but
// name Код and УУИД directly.
QString idField(ObjectDataUnit *unit)
{
    const QString alias = unit->getDataUnit()->tableIdMetaAlias;
    return alias.isEmpty() ? QStringLiteral("Код") : alias;
}

QString uuidField(ObjectDataUnit *unit)
{
    const QString alias = unit->getDataUnit()->tableUuidMetaAlias;
    return alias.isEmpty() ? QStringLiteral("УУИД") : alias;
}

QString viewField(ObjectDataUnit *unit)
{
    const QString alias = unit->getDataUnit()->tableViewMetaAlias;
    return alias.isEmpty() ? QStringLiteral("Наименование") : alias;
}

void refreshById(ObjectDataUnit *unit, const QString &alias, DBSerial id)
{
    // The id is a number, so it can stand in the filter text: alias Склады and id 5 give
    // Склады.Код='5'. The unit then holds one row, or none when no record has the id.
    unit->refresh(QStringList{QStringLiteral("%1.Код='%2'").arg(alias).arg(id)}, QStringList(), QStringList(),
                  QStringList(), true);
}

void refreshByUuid(ObjectDataUnit *unit, const QString &alias, const QString &uuid)
{
    // The UUID arrives as text from outside this object, so it is bound and not written into the
    // filter as the numeric id above is.
    unit->refresh(QStringList{QStringLiteral("%1.УУИД = :zvRecordUuid").arg(alias)},
                  QueryBindValueList{QueryBindValue(QStringLiteral("zvRecordUuid"), uuid)}, QStringList(), QStringList(),
                  QStringList(), true);
}

// A list parameter's chosen records: their ids as the list text of
// "#Имя.Код", their UUIDs and their display texts as values. A UUID that
// finds no record gives the id 0: an empty place in the list ("IN ( 2 , )")
// would fail the query, 0 matches nothing. With nothing chosen each list
// holds one value that matches nothing (the id 0, the all-zero UUID, an
// empty text), since "IN ()" fails the query as well.
struct ChosenRecords
{
    // Text that goes into the query as it stands, such as "2" for one record. The two lists below
    // it have equal length, and the same index in both means the same chosen record.
    QString ids;
    QVariantList uuids;
    QVariantList views;
};

// Works through the choice in its given order and keeps duplicates, with one read of the table per
// element. The unit is left holding the last element's record, so a caller must not count on rows
// it loaded before.
ChosenRecords chosenRecords(ObjectDataUnit *unit, const QString &tableAlias, const QVariantList &chosen)
{
    ChosenRecords records;
    for (const QVariant &element : chosen) {
        const QVariantMap item = element.toMap();
        const QString raw = item.value(QStringLiteral("raw")).toString();
        refreshByUuid(unit, tableAlias, raw);
        // Only the id depends on the record being found. The UUID and display text are taken from
        // the element itself, so an unknown UUID still stands in its list beside the id 0.
        const QString id = unit->getDataItemsCount() > 0
                               ? QString::number(unit->getObjectFieldValue(idField(unit), 0).toULongLong())
                               : QStringLiteral("0");
        // Ids 2, 0 and 7 grow as "2", then " 2 , 0", then "  2 , 0 , 7". The added leading spaces
        // mean nothing in SQL.
        records.ids = records.ids.isEmpty() ? id : QStringLiteral(" %1 , %2").arg(records.ids, id);
        records.uuids.append(raw);
        records.views.append(item.value(QStringLiteral("display")).toString());
    }
    // The text is still empty here only when nothing was chosen, because each pass of the loop
    // adds at least "0".
    if (records.ids.isEmpty()) {
        records.ids = QStringLiteral("0");
        records.uuids.append(QStringLiteral("00000000-0000-0000-0000-000000000000"));
        records.views.append(QString());
    }
    return records;
}

// Empty text, broken JSON and JSON that is not an array all give an empty list. Callers therefore
// treat them alike, as nothing chosen or nothing sent.
QVariantList jsonList(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isArray() ? document.array().toVariantList() : QVariantList();
}

} // namespace

// ---- parameters ----------------------------------------------------------------------------------

QString ReportPrint::loadObjectUuidById(QString typeUuid, DBSerial objectId)
{
    // The way to the record goes from the type's UUID to the type id, the table id, the table's
    // alias and its data unit. A gap at any step, or an id without a record, ends in a null string
    // and not in an error message.
    if (objectId == 0 || !objectHelper)
        return QString();
    const DBSerial typeId = objectHelper->getTypeIdByUuid(typeUuid);
    const DBSerial tableId = typeId ? objectHelper->getTypeTableId(typeId) : 0;
    const QString alias = tableAliasOf(tableId);
    ObjectDataUnit *unit = recordTable(alias);
    if (!unit)
        return QString();
    refreshById(unit, alias, objectId);
    return unit->getDataItemsCount() > 0 ? unit->getObjectFieldValue(uuidField(unit), 0).toString() : QString();
}

// Changes copies only: defaultParams keeps "current_date" and its stored values, so a later call
// puts in the date of that later day. Without descriptions the answer is an empty list.
QVariantList ReportPrint::replaceDefaultParamsValues()
{
    const QVariantList views =
        defaultParams.value(QStringLiteral("queryResult")).toMap().value(QStringLiteral("views")).toList();
    QVariantList result;
    for (const QVariant &element : views) {
        QVariantMap description = element.toMap();
        const QString name = description.value(QStringLiteral("Параметр")).toString();
        const QString type = description.value(QStringLiteral("Тип")).toString();
        // The whole value has to be exactly "current_date"; a longer text that contains it stays
        // as it is. Day and month get two digits, so the fifth of March starts with "05.03.".
        if (description.value(QStringLiteral("ЗначениеПоУмолчанию")).toString() == QLatin1String("current_date"))
            description.insert(QStringLiteral("ЗначениеПоУмолчанию"),
                               QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        // Objects are matched by parameter name. The description's code is replaced even when the
        // UUID could not be loaded, so no earlier code stays beside the caller's object. The shown
        // text is replaced only if the caller gave one.
        if (parameterObjects.contains(name)) {
            const ParameterObject object = parameterObjects.value(name);
            const QString uuid = loadObjectUuidById(type, object.idObject);
            description.insert(QStringLiteral("ЗначениеПоУмолчаниюКод"), uuid.isNull() ? QString() : uuid);
            if (!object.viewObject.isEmpty())
                description.insert(QStringLiteral("ЗначениеПоУмолчанию"), object.viewObject);
        }
        result.append(description);
    }
    return result;
}

// Gives the choice as finished SQL list text, with quotes, where substituteParams binds the same
// values. Records with ids 2 and 7 shown as A and B give resId " 2 , 7" and resDisplayValue "'A',
// 'B'". When the table is not found all three texts are empty, while an empty choice still gives
// the lists that match nothing.
QVariantMap ReportPrint::prepareWorkTextForListParam(QString defaultValue, QString tableAlias)
{
    QString ids, uuids, views;
    if (ObjectDataUnit *unit = recordTable(tableAlias)) {
        const ChosenRecords records = chosenRecords(unit, tableAlias, jsonList(defaultValue));
        const auto joined = [](const QVariantList &values) {
            QStringList parts;
            for (const QVariant &value : values)
                parts.append(quoted(value.toString()));
            return parts.join(QStringLiteral(", "));
        };
        ids = records.ids;
        uuids = joined(records.uuids);
        views = joined(records.views);
    }
    return QVariantMap{{QStringLiteral("resId"), ids}, {QStringLiteral("resUUID"), uuids},
                       {QStringLiteral("resDisplayValue"), views}};
}

// Handles the parameters one after another: finds what the type refers to, builds the forms its
// placeholder may take with a value for each, and puts them into all the texts. A parameter that
// fails is noted and passed over, so its placeholders stay in the texts while the others are still
// replaced.
QVariantMap ReportPrint::substituteParams(const QVariantMap &texts, const QString &pPrams,
                                          QHash<QString, QueryBindValueList> *bindsOut)
{
    QVariantMap result = texts;
    const QVariantList sent = jsonList(pPrams);
    // Descriptions sent with a call replace defaultParams for good, so a later call with empty
    // pPrams works with the values sent last. Empty or unreadable pPrams leave defaultParams
    // untouched.
    if (!sent.isEmpty())
        defaultParams = QVariantMap{{QStringLiteral("queryResult"), QVariantMap{{QStringLiteral("views"), sent}}}};
    const QVariantList views =
        defaultParams.value(QStringLiteral("queryResult")).toMap().value(QStringLiteral("views")).toList();
    QHash<QString, QueryBindValueList> binds;
    // Each query gets its entry before any parameter is looked at, so a query without placeholders
    // still has a list, an empty one, for the caller to find.
    for (auto it = result.cbegin(); it != result.cend(); ++it)
        binds.insert(it.key(), QueryBindValueList());
    // With no texts, no descriptions or no metabase there is nothing to replace. The texts go back
    // unchanged, and bindsOut is still filled with the empty lists.
    if (result.isEmpty() || views.isEmpty() || !objectHelper) {
        if (bindsOut)
            *bindsOut = binds;
        return result;
    }
    QString errors;
    using reportweb::ParameterForm;
    // One parameter is put into all the texts, since several queries may use it. Each text has its
    // binds collected under its own key, so a query is not handed values that belong to another.
    const auto apply = [&](const QString &name, const QList<ParameterForm> &forms) {
        for (auto it = result.begin(); it != result.end(); ++it)
            it.value() = reportweb::substituteParameter(it.value().toString(), name, forms, binds[it.key()],
                                                        QStringLiteral("zvParam"), bindCounter);
    };
    for (const QVariant &element : views) {
        const QVariantMap description = element.toMap();
        const QString name = description.value(QStringLiteral("Параметр")).toString();
        const QString typeUuid = description.value(QStringLiteral("Тип")).toString();
        const QString value = description.value(QStringLiteral("ЗначениеПоУмолчанию")).toString();
        const QString code = description.value(QStringLiteral("ЗначениеПоУмолчаниюКод")).toString();
        const bool list = description.value(QStringLiteral("Список")).toBool();
        const bool necessary = description.value(QStringLiteral("Обязательный")).toBool();
        // Without a name there is no placeholder to look for.
        if (name.isEmpty())
            continue;
        // An unknown type is treated as a string. If that type is not found either, typeId stays
        // 0, tableId becomes 0 as well, and the parameter is still put in as a plain value below.
        DBSerial typeId = objectHelper->getTypeIdByUuid(typeUuid);
        if (typeId == 0)
            typeId = objectHelper->getTypeIdByUuid(QLatin1String(baseStringTypeUuid));
        const DBSerial tableId = typeId ? objectHelper->getTypeTableId(typeId) : 0;
        if (tableId == 0) {
            // A base type, or a type this metabase does not know.
            apply(name, {ParameterForm{QString(), reportweb::parameterValue(value)}});
            continue;
        }
        // An object from the caller comes before the description's code and its list mark, and
        // needs no read of the table. Forms for the id and the UUID are added only where the
        // caller gave them; the bare name takes the description's text.
        if (parameterObjects.contains(name)) {
            const ParameterObject object = parameterObjects.value(name);
            QList<ParameterForm> forms;
            if (object.idObject)
                forms.append(ParameterForm{QStringLiteral(".Код"), QString::number(object.idObject), ParameterForm::Number});
            if (!object.uuidObject.isEmpty()) {
                forms.append(ParameterForm{QStringLiteral(".uuid"), object.uuidObject});
                forms.append(ParameterForm{QStringLiteral(".Гуид"), object.uuidObject});
            }
            // The bare form is the last one in each list of forms here. Its placeholder "#Имя" is
            // also the beginning of "#Имя.Код", so keep the longer forms ahead of it.
            forms.append(ParameterForm{QString(), value});
            apply(name, forms);
            continue;
        }
        const QString alias = tableAliasOf(tableId);
        // Errors are gathered and not returned at once, so the user learns of all the failing
        // parameters in one message.
        if (alias.isEmpty()) {
            errors += QStringLiteral("\nДля ссылочного параметра %1 не найден псевдоним соответствующего ему таблицы").arg(name);
            continue;
        }
        ObjectDataUnit *unit = recordTable(alias);
        if (!unit) {
            errors += QStringLiteral("\nДля параметра %1 не найден объект таблицы с псевдонимом %2").arg(name, alias);
            continue;
        }
        if (list) {
            // Every chosen UUID and display text is bound, as a single
            // parameter's value is; only the ids are written in.
            const ChosenRecords records = chosenRecords(unit, alias, jsonList(value));
            // For ids 2 and 7 the text of ".Код" is " 2 , 7", ready to stand inside the brackets
            // of an IN. An empty choice needs no branch of its own, because chosenRecords has
            // already filled each list with one value.
            apply(name, {ParameterForm{QStringLiteral(".Код"), records.ids, ParameterForm::Number},
                         ParameterForm{QStringLiteral(".uuid"), records.uuids, ParameterForm::List},
                         ParameterForm{QStringLiteral(".Гуид"), records.uuids, ParameterForm::List},
                         ParameterForm{QString(), records.views, ParameterForm::List}});
            continue;
        }
        // A single reference is looked up by the UUID in its code; the description's value is only
        // its display text.
        refreshByUuid(unit, alias, code);
        // Only a required parameter fails when its record is not found. An optional one goes on
        // with the id 0 and an empty view, so a comparison by ".Код" is still valid SQL.
        if (necessary && unit->getDataItemsCount() == 0) {
            errors += QStringLiteral("\nДля параметра %1 в таблице %2 нет записи с УУИД = '%3'").arg(name, alias, code);
            continue;
        }
        const bool found = unit->getDataItemsCount() > 0;
        // Row 0 may be read only when the refresh found a record, hence the test before each read.
        const QString id = found ? QString::number(unit->getObjectFieldValue(idField(unit), 0).toULongLong()) : QString();
        const QString view = found ? unit->getObjectFieldValue(viewField(unit), 0).toString() : QString();
        // ".Представление" takes the name read from the table just now, while the bare name takes
        // the text sent with the parameter; the two differ if the record was renamed since. Both
        // UUID forms take the code as sent.
        apply(name, {ParameterForm{QStringLiteral(".Представление"), view},
                     ParameterForm{QStringLiteral(".Код"), id.isEmpty() ? QStringLiteral("0") : id, ParameterForm::Number},
                     ParameterForm{QStringLiteral(".uuid"), code},
                     ParameterForm{QStringLiteral(".Гуид"), code},
                     ParameterForm{QString(), value}});
    }
    // Shown once, after the loop. The texts are returned in this case too, with the parameters
    // that did succeed already in place.
    if (!errors.isEmpty() && systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Внимание!"), QStringLiteral("Ошибка установки параметров запросов"),
                                      errors, QString(), 0, 3);
    if (bindsOut)
        *bindsOut = binds;
    return result;
}

// What the page calls to get query texts it can run. The final text is the key to its bind values,
// so the page has to send it back letter for letter: one added space makes it a text with no
// values on record. A text without parameters is recorded with an empty list.
QVariantMap ReportPrint::replaceParamsValues(QVariantMap texts, QString pPrams)
{
    QHash<QString, QueryBindValueList> binds;
    const QVariantMap result = substituteParams(texts, pPrams, &binds);
    for (auto it = result.cbegin(); it != result.cend(); ++it)
        issuedBinds.insert(it.value().toString(), binds.value(it.key()));
    return result;
}

// ---- stored parameter sets -----------------------------------------------------------------------

namespace {

// Fields name the columns to read back and have to match the aliases in the query, because
// getRecordValue later finds the values by these names. Leave them out for statements that return
// no rows, such as the DELETE and UPDATE in saveUserParams.
QueryExecutor::QueryResult runSettingsQuery(const QString &text, const QueryBindValueList &binds,
                                            const QStringList &fields = QStringList())
{
    if (!queryExecutor)
        return QueryExecutor::QueryResult();
    return queryExecutor->execQuery(text, fields.isEmpty() ? QueryExecutor::QueryParams() : QueryExecutor::QueryParams(3, fields),
                                    false, binds, QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
}

// The id as text, used both when a set is saved and when it is looked up. Change one use and not
// the other, and saved sets may no longer be found.
QString currentUser()
{
    return QString::number(globalProjectSettings.getUser().id);
}

} // namespace

QVariantMap ReportPrint::userParamsOfSet(const QString &settingCode)
{
    bool numeric = false;
    // The code comes from the page as text. An empty text or one like "12a" is refused here,
    // before any query runs.
    const qulonglong code = settingCode.toULongLong(&numeric);
    if (!numeric)
        return QVariantMap{{QStringLiteral("error"), QStringLiteral("error in query")}};
    // A set is its user's alone: the values of another user's set, asked by
    // its code, are not read (the set is answered as none).
    const QueryBindValueList owner{QueryBindValue(QStringLiteral("zvSetting"), QVariant::fromValue(code)),
                                   QueryBindValue(QStringLiteral("zvUser"), currentUser())};
    // Asking for the set first keeps two cases apart: a set that does not exist for this user
    // gives "no such setting", while a set of the user's that holds no values gives an empty
    // "necessary_params".
    const QueryExecutor::QueryResult own = runSettingsQuery(
        QStringLiteral("SELECT н.Код AS Код FROM НастройкиОтчетовСистемный н WHERE н.Код = :zvSetting "
                       "AND н.Пользователь = :zvUser"),
        owner, {QStringLiteral("Код")});
    if (!own.result)
        return QVariantMap{{QStringLiteral("error"), QStringLiteral("error in query")}};
    if (own.records.isEmpty())
        return QVariantMap{{QStringLiteral("error"), QStringLiteral("no such setting")}};
    // The owner is tested again through the link to the set, so this query keeps to the user's own
    // values even if it is read or moved without the one above.
    const QueryExecutor::QueryResult result = runSettingsQuery(
        QStringLiteral("SELECT п.Значение AS value, п.ЗначениеКод AS value_code, п.Параметр AS title "
                       "FROM ОбязательныеПараметры п WHERE п.Ссылка = :zvSetting "
                       "AND п.Ссылка.Пользователь = :zvUser ORDER BY п.Код"),
        owner, {QStringLiteral("value"), QStringLiteral("value_code"), QStringLiteral("title")});
    if (!result.result)
        return QVariantMap{{QStringLiteral("error"), QStringLiteral("error in query")}};
    QVariantMap entries;
    int number = 0;
    for (const QVariant &record : result.records) {
        // The keys are "0", "1", "2" and so on in order of the rows' codes. QVariantMap sorts keys
        // as text, so "10" comes before "2", and a reader that needs the row order has to go by
        // the number.
        entries.insert(QString::number(number++),
                       QVariantMap{{QStringLiteral("value"), result.getRecordValue(QStringLiteral("value"), record).toString()},
                                   {QStringLiteral("value_code"),
                                    result.getRecordValue(QStringLiteral("value_code"), record).toString()},
                                   {QStringLiteral("title"), result.getRecordValue(QStringLiteral("title"), record).toString()}});
    }
    return QVariantMap{{QStringLiteral("necessary_params"), entries}};
}

QVariantMap ReportPrint::getUserParamStructureById(QString settingCode)
{
    return userParamsOfSet(settingCode);
}

// Looks for the set marked as default for this report and user and loads it by its code. Having no
// such set is a normal outcome and is answered under "ok"; "error" is kept for queries that fail.
QVariantMap ReportPrint::getUserDefaultParamStructure()
{
    const QueryExecutor::QueryResult result = runSettingsQuery(
        QStringLiteral("SELECT н.Код AS Код FROM НастройкиОтчетовСистемный н WHERE н.Отчет = :zvReport "
                       "AND н.Пользователь = :zvUser AND н.ЗагружатьПоУмолчанию = 'true' ORDER BY н.Код"),
        {QueryBindValue(QStringLiteral("zvReport"), reportName), QueryBindValue(QStringLiteral("zvUser"), currentUser())},
        {QStringLiteral("Код")});
    if (!result.result)
        return QVariantMap{{QStringLiteral("error"), QStringLiteral("error in query 0")}};
    QString code;
    // Each row overwrites the one before, so with several marked sets the highest code wins: codes
    // 4 and 9 give 9. This depends on the ORDER BY in the query.
    for (const QVariant &record : result.records)
        code = result.getRecordValue(QStringLiteral("Код"), record).toString();
    if (code.isEmpty())
        return QVariantMap{{QStringLiteral("ok"), QStringLiteral("have not default params")}};
    return userParamsOfSet(code);
}

// Answers "ok" or a text for the user that tells which step failed. Each failure after the
// transaction has begun must leave through refused(), or the transaction would stay open.
QString ReportPrint::saveUserParams(QVariantMap setting, QVariantMap paramsStructure)
{
    const QString missing = QStringLiteral("Отсутствует справочник 'Настройки отчетов'");
    const QString name = setting.value(QStringLiteral("name_full")).toString();
    const QString version = setting.value(QStringLiteral("report_version")).toString();
    const QString date = setting.value(QStringLiteral("date")).toString();
    // A set without the key counts as not default. The mark is compared below with the text
    // "true", which is also what a bool from the page becomes through toString.
    const QString isDefault = setting.contains(QStringLiteral("its_default"))
                                  ? setting.value(QStringLiteral("its_default")).toString()
                                  : QStringLiteral("false");
    // The key only tells that the set belongs to a report; the name itself comes from this object
    // and not from the page, so it equals the one getUserDefaultParamStructure asks for.
    const QString report = setting.contains(QStringLiteral("report")) ? reportName : QString();
    const QString user = currentUser();
    const QueryBindValue nameBind(QStringLiteral("zvName"), name);
    const QueryBindValue reportBind(QStringLiteral("zvReport"), report);
    const QueryBindValue userBind(QStringLiteral("zvUser"), user);

    // The set is replaced whole or not at all: the removal of the earlier
    // set of that name, the default marks taken from the others, the new
    // set and its values go in one transaction (one the caller runs already
    // takes them), and a refused step rolls back the ones before it, so the
    // earlier set and its mark stay.
    const QString connection = DBUtils::defaultConnectionName;
    // False as well when there is no dbUtils: the short-circuit leaves dbUtils untouched, and each
    // later use of it is guarded by this flag. The statements then run without a transaction of
    // this method.
    const bool ownTransaction = dbUtils && !dbUtils->isHaveTransaction(connection);
    if (ownTransaction && !dbUtils->startTransaction(connection))
        return QStringLiteral("Ошибка в запросе сохранения параметров настройки - не удалось начать транзакцию");
    // Passes the answer through, so a failing step can undo the work and return in one statement.
    // A transaction the caller began is not rolled back here; the caller has to act on the answer.
    const auto refused = [&](const QString &answer) {
        if (ownTransaction && dbUtils->isHaveTransaction(connection))
            dbUtils->rollbackTransaction(connection);
        return answer;
    };

    // Name, report and user together pick the set, so another user's set of the same name, or the
    // same name under another report, stays.
    if (!runSettingsQuery(QStringLiteral("DELETE FROM НастройкиОтчетовСистемный WHERE Наименование = :zvName "
                                         "AND Отчет = :zvReport AND Пользователь = :zvUser"),
                          {nameBind, reportBind, userBind})
             .result)
        return refused(missing);
    // Has to run before the insert: afterwards it would take the mark from the new set too. A set
    // saved without the mark leaves the other sets' marks as they are.
    if (isDefault == QLatin1String("true")
        && !runSettingsQuery(QStringLiteral("UPDATE НастройкиОтчетовСистемный SET ЗагружатьПоУмолчанию = 'false' "
                                            "WHERE Отчет = :zvReport AND Пользователь = :zvUser"),
                             {reportBind, userBind})
                .result)
        return refused(missing);

    // The code of the row this insert wrote: another save of the same name
    // at the same moment writes a row of its own (the newest row of that
    // name, read back after the insert, could be that one, and both saves
    // put their values into it).
    const QueryExecutor::QueryResult inserted = runSettingsQuery(
        QStringLiteral("INSERT INTO НастройкиОтчетовСистемный (Наименование, Отчет, Пользователь, ЗагружатьПоУмолчанию, "
                       "ВерсияОтчета, Дата) VALUES (:zvName, :zvReport, :zvUser, :zvDefault, :zvVersion, :zvDate) "
                       "returning Код"),
        {nameBind, reportBind, userBind, QueryBindValue(QStringLiteral("zvDefault"), isDefault),
         QueryBindValue(QStringLiteral("zvVersion"), version), QueryBindValue(QStringLiteral("zvDate"), date)},
        {QStringLiteral("Код")});
    // Empty both when the insert failed and when it returned no row, so the one test below covers
    // both.
    const QString code = inserted.result && !inserted.records.isEmpty()
                             ? inserted.getRecordValue(QStringLiteral("Код"), inserted.records.first()).toString()
                             : QString();
    // Without the set's record its values would belong to no set: the save
    // stops and says so.
    if (!inserted.result || code.isEmpty())
        return refused(QStringLiteral("Ошибка в запросе сохранения параметров настройки - %1 %2 %3")
                           .arg(QStringLiteral("НастройкиОтчетовСистемный"), inserted.errorStr, inserted.errorDetailStr));

    const QString rowInsert = QStringLiteral(
        "INSERT INTO ОбязательныеПараметры (Ссылка, Параметр, Значение, ЗначениеКод) "
        "VALUES (:zvSetting, :zvParameter, :zvValue, :zvValueCode)");
    // If "necessary_params" is missing the map is empty: the set is saved without values and the
    // answer is still "ok".
    const QVariantMap necessary = paramsStructure.value(QStringLiteral("necessary_params")).toMap();
    // The keys of the map are not stored, only the entries. An entry's "parameter" goes into
    // Параметр and comes back from userParamsOfSet as "title", while "value" and "value_code" keep
    // their names.
    for (auto it = necessary.cbegin(); it != necessary.cend(); ++it) {
        const QVariantMap entry = it.value().toMap();
        const QueryExecutor::QueryResult row = runSettingsQuery(
            rowInsert, {QueryBindValue(QStringLiteral("zvSetting"), QVariant::fromValue(code.toULongLong())),
                        QueryBindValue(QStringLiteral("zvParameter"), entry.value(QStringLiteral("parameter")).toString()),
                        QueryBindValue(QStringLiteral("zvValue"), entry.value(QStringLiteral("value")).toString()),
                        QueryBindValue(QStringLiteral("zvValueCode"), entry.value(QStringLiteral("value_code")).toString())});
        // A set with part of its values would load as if whole: nothing of
        // this save stays.
        if (!row.result)
            return refused(QStringLiteral("Ошибка в запросе сохранения параметров настройки - %1 %2 %3")
                               .arg(rowInsert, row.errorStr, row.errorDetailStr));
    }
    // Inside a caller's transaction nothing is committed here, so "ok" then means written, and the
    // caller's commit or rollback decides whether the set stays.
    if (ownTransaction && !dbUtils->commitTransaction(connection))
        return refused(QStringLiteral("Ошибка в запросе сохранения параметров настройки - не удалось завершить транзакцию"));
    return QStringLiteral("ok");
}

// ---- value choice and report links ---------------------------------------------------------------

QVariantMap ReportPrint::getChooseValueByTypeTableId(DBSerial typeTableId)
{
    // The answer when nothing was chosen or the record could not be read: "id" and "view" are
    // there but empty, and "uuid" is missing.
    const QVariantMap none{{QStringLiteral("id"), QString()}, {QStringLiteral("view"), QString()}};
    // There is no return between this and hideWaitDialog at the end. Keep it so, or the wait
    // dialog would stay on the screen.
    if (systemUtils) {
        systemUtils->showWaitDialog();
        systemUtils->setupWaitDialogProgress(QStringLiteral("Получение необходимых данных"), 0);
    }
    const QString alias = tableAliasOf(typeTableId);
    // 0 stands for no choice, and also for a table without an alias, in which case no selection is
    // opened.
    const DBSerial chosen = (objectGuiHelper && !alias.isEmpty()) ? objectGuiHelper->selectItemFromDict(alias) : 0;
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Обработка полученных значений"), 0);
    QVariantMap answer = none;
    // The table is fetched only after a choice. The record is read again by its id because the
    // selection gives back the id alone, while the page also needs the name and UUID.
    if (ObjectDataUnit *unit = chosen ? recordTable(alias) : nullptr) {
        refreshById(unit, alias, chosen);
        if (unit->getDataItemsCount() > 0)
            answer = QVariantMap{{QStringLiteral("id"), QVariant::fromValue<qulonglong>(chosen)},
                                 {QStringLiteral("view"), unit->getObjectFieldValue(viewField(unit), 0)},
                                 {QStringLiteral("uuid"), unit->getObjectFieldValue(uuidField(unit), 0)}};
    }
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    return answer;
}

// Finds the table behind the type and leaves the choice to getChooseValueByTypeTableId. A type
// without a table is reported and answered with an empty map, which the page can tell from a
// cancelled choice, where the "id" key exists and is empty.
QVariantMap ReportPrint::chooseValue(QString typeUuid)
{
    const DBSerial typeId = objectHelper ? objectHelper->getTypeIdByUuid(typeUuid) : 0;
    const DBSerial tableId = typeId ? objectHelper->getTypeTableId(typeId) : 0;
    if (tableId == 0) {
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Не удается открыть для выбора таблицу с uuid типа = ") + typeUuid,
                                          QString(), QString(), QString(), 0, 3);
        return QVariantMap();
    }
    return getChooseValueByTypeTableId(tableId);
}

QVariantMap ReportPrint::chooseValueByNameEntity(QString name_entity)
{
    // Without objectHelper the alias stays empty, which makes both ids below 0, so the missing
    // helper is not dereferenced and the call ends in the error message.
    const QString typeAlias = objectHelper ? objectHelper->getTypeAliasByNameEntity(name_entity) : QString();
    const DBSerial typeId = typeAlias.isEmpty() ? 0 : objectHelper->getTypeId(typeAlias);
    const DBSerial tableId = typeId ? objectHelper->getTypeTableId(typeId) : 0;
    if (tableId == 0) {
        if (systemUtils)
            systemUtils->showErrorMessage(
                QStringLiteral("Не удается открыть для выбора таблицу с наименованием сущности = ") + name_entity, QString(),
                QString(), QString(), 0, 3);
        return QVariantMap();
    }
    return getChooseValueByTypeTableId(tableId);
}

// The counterpart of chooseValueByNameEntity for several records. Each entry carries "raw" and
// "display", the two keys chosenRecords reads, so the entries fit a list parameter's value once
// the page puts them into a JSON array.
QVariantMap ReportPrint::openChooseListParamArray(QString name_entity)
{
    if (!objectHelper || !objectGuiHelper)
        return QVariantMap();
    const QString typeAlias = objectHelper->getTypeAliasByNameEntity(name_entity);
    const DBSerial typeId = typeAlias.isEmpty() ? 0 : objectHelper->getTypeId(typeAlias);
    const QString alias = tableAliasOf(typeId ? objectHelper->getTypeTableId(typeId) : 0);
    if (alias.isEmpty())
        return QVariantMap();
    const QList<DBSerial> chosen = objectGuiHelper->selectItemsFromDict(alias);
    ObjectDataUnit *unit = recordTable(alias);
    QVariantMap answer;
    if (!unit)
        return answer;
    int i = 0;
    for (DBSerial id : chosen) {
        refreshById(unit, alias, id);
        // A record that can no longer be read keeps its entry, with empty texts, so the answer has
        // as many entries as records were chosen.
        const QString uuid = unit->getDataItemsCount() ? unit->getObjectFieldValue(uuidField(unit), 0).toString() : QString();
        const QString view = unit->getDataItemsCount() ? unit->getObjectFieldValue(viewField(unit), 0).toString() : QString();
        answer.insert(QString::number(i++), QVariantMap{{QStringLiteral("raw"), uuid},
                                                        {QStringLiteral("display"), view},
                                                        {QStringLiteral("value"), uuid},
                                                        {QStringLiteral("view"), view},
                                                        {QStringLiteral("type"), QString()},
                                                        {QStringLiteral("baseType"), QString()},
                                                        {QStringLiteral("formAddress"), QString()}});
    }
    return answer;
}

// The id goes out as text, and without objectDataHelper the answer is "0".
QString ReportPrint::getValueIdByUuid(QString typeUuid, QString inUuid)
{
    return QString::number(objectDataHelper ? objectDataHelper->getItemIdByUuid(typeUuid, inUuid) : 0);
}

QString ReportPrint::openElementForm(qint64 objectId, QString typeAlias, QString nameEntity)
{
    // Ids of 0 and below name no record. Refusing them here also keeps the conversion to quint64
    // below from turning a negative id into a huge one.
    if (!objectHelper || !objectGuiHelper || objectId <= 0)
        return QString();
    // A type alias given by the page wins; the entity name is looked up only when the alias is
    // empty.
    const QString type = typeAlias.isEmpty() ? objectHelper->getTypeAliasByNameEntity(nameEntity) : typeAlias;
    // The table's alias is what follows the first eight characters of the type's alias. A type
    // alias of eight characters or fewer leaves an empty text.
    const QString tableAlias = type.mid(8);
    const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(
        tableAlias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")), ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    ObjectPropertyList properties{
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId))),
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), true))};
    // The page gets only the operation's result text, and an empty text when the call was refused
    // above.
    return objectGuiHelper->executeChildOperation(table, ObjectHelper::ObjectInfo(), QStringLiteral("GET"), properties).result;
}

QString ReportPrint::getReportIdByAlias(QString reportAlias)
{
    // "-1" stays in place when there is no executor, when the query fails and when no report has
    // the alias, so all three end in the same error text. The page gets either the id as text or
    // that message, and has to tell them apart by content.
    QString answer = QStringLiteral("-1");
    if (queryExecutor) {
        const QueryExecutor::QueryResult result = queryExecutor->execQuery(
            QStringLiteral("NATIVE SELECT id FROM s_content.user_reports WHERE alias = :zvAlias"),
            QueryExecutor::QueryParams(1, 1), true, {QueryBindValue(QStringLiteral("zvAlias"), reportAlias)},
            QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
        // Only the first record is read, so if several reports shared an alias the query's own
        // order would decide.
        if (result.result && !result.records.isEmpty())
            answer = result.getRecordValue(0, result.records.first()).toString();
    }
    if (answer == QLatin1String("-1"))
        return QStringLiteral("Ошибка: отчета с таким псевдонимом не найдено");
    return answer;
}

// Builds the parameters under the keys idObject, uuidObject and viewObject and runs the
// ReportExecuter procedure with them. The answer is an empty text whether or not the report
// opened, so the page learns nothing from it.
QString ReportPrint::openReportWithParams(qint64 id, QVariantList params)
{
    QVariantMap parameters;
    for (const QVariant &element : params) {
        const QVariantMap item = element.toMap();
        const QString value = item.value(QStringLiteral("value")).toString();
        // The record's id travels as "value_code" and its text as
        // "displayed_value"; a page that sends only "value" gives both.
        const QString code = item.contains(QStringLiteral("value_code"))
                                 ? item.value(QStringLiteral("value_code")).toString()
                                 : value;
        const QString view = item.contains(QStringLiteral("displayed_value"))
                                 ? item.value(QStringLiteral("displayed_value")).toString()
                                 : value;
        // Parameters are keyed by title, so of two with the same title the later one stays. A page
        // that sends title "Склад" with only the value "5" gets idObject "5" and viewObject "5".
        parameters.insert(item.value(QStringLiteral("title")).toString(),
                          QVariantMap{{QStringLiteral("idObject"), code},
                                      {QStringLiteral("objectTableAlias"), QString()},
                                      {QStringLiteral("uuidObject"), QString()},
                                      {QStringLiteral("viewObject"), view}});
    }
    // An id of 0 or below becomes 0. Cast as it is, -1 would turn into 18446744073709551615.
    const QVariantMap entry{{QStringLiteral("idReport"), QVariant::fromValue<quint64>(id > 0 ? quint64(id) : 0)},
                            {QStringLiteral("parameters"), parameters}};
    // The property holds a map of reports keyed by number; this slot opens one, so its only key is
    // "1".
    ObjectPropertyList properties{ObjectPropertyPointer(
        new ObjectQVariantProperty(QStringLiteral("reportListReports"), QVariantMap{{QStringLiteral("1"), entry}}))};
    if (objectHelper) {
        const ObjectHelper::ObjectInfo procedure = objectHelper->getObjectByAlias(
            QStringLiteral("ReportExecuter"), ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
            ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
        BaseBusinessLogic::executeOperation(procedure, ObjectHelper::ObjectInfo(QStringLiteral("procedures")),
                                            QStringLiteral("GET"), properties);
    }
    return QString();
}
