// ReportFrame: the report data for the page, the save of the page's data,
// the uniqueness test, the default report type and the structures the page
// builds its panels from.
#include "reportframe.h"
#include "reportframe_p.h"

#include "controller/basecontroller.h"
#include "datahelper.h"
#include "datasource/basedatasource.h"
#include "dbtable.h"
#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objectguihelper/objectguihelper.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "translator.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

using zvreportframe::refreshWhere;
using zvreportframe::reportUnit;
using zvreportframe::text;

namespace {

// Tells whether the unit's table has a field with this meta alias. Metabases differ in which
// fields "РедакторОтчетов" has, and putRecordKeys turns the answer into the flags the page and the
// save go by.
bool hasField(ObjectDataUnit *unit, const QString &alias)
{
    for (const FieldInfo &field : unit->getObjectFields(false)) {
        if (field.fieldMetaAlias == alias)
            return true;
    }
    return false;
}

// Row 0 is the default because most records here are looked up by id or name. The row has to
// exist: callers check getDataItemsCount() first or loop within it.
QVariant value(ObjectDataUnit *unit, const char *field, int row = 0)
{
    return unit->getObjectFieldValue(text(field), row);
}

// The system's own words when a record changed or went since it was read
// (the record form's save says the same).
const char recordChangedText[] =
    "Запись не сохранена: она изменена другим пользователем. Прочитайте запись заново.";
// Chosen in saveReportMaps when the locked read finds no row any more; recordChangedText is for a
// row that is there with another stamp.
const char recordDeletedText[] = "Запись не сохранена: она удалена другим пользователем.";

// Anything but the exact text "SUCCESS" is a failure, so an unknown result code makes the save
// roll back and not pass.
bool succeeded(const ObjectOperationResult &result)
{
    return result.result == QLatin1String("SUCCESS");
}

// Gives the page a fixed 24-hour form whatever the locale, such as "2024-03-05 14:07:09". A null
// or unreadable date becomes an empty text.
QString dateText(const QVariant &stored)
{
    const QDateTime time = stored.toDateTime();
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

// Pairs the page's key with the meta alias of the record's field, for writeRecord. What is not
// paired here is not taken from the page: id, uuid, report_version and field7 are sent to it by
// putRecordKeys but never written back from its data. The list is built at the first call and
// shared afterwards.
const QList<QPair<QString, QString>> &recordKeys()
{
    static const QList<QPair<QString, QString>> keys{
        {QStringLiteral("name_full"), text("Наименование")},
        {QStringLiteral("alias"), text("Псевдоним")},
        {QStringLiteral("instead_render_code"), text("КодДополнительнойОбработки")},
        {QStringLiteral("report_type"), text("ТипОтчета")},
        {QStringLiteral("template_text"), text("Шаблон")},
        {QStringLiteral("arraypropertycells"), text("МассивСвойствЯчеек")},
        {QStringLiteral("usage_all_write"), text("ИспользуетсяВсемиНаЗапись")},
        {QStringLiteral("usage_all_read"), text("ИспользуетсяВсемиНаЧтение")},
        {QStringLiteral("description"), text("Описание")},
        {QStringLiteral("system"), text("Системный")},
        {QStringLiteral("data_sources"), text("ИсточникиДанных")}};
    return keys;
}

// The link to the report ("Ссылка") is missing on purpose of the pairing: replaceRows fills it
// from reportId, so a link sent by the page has no effect. The same holds for paramKeys and
// usageKeys.
const QList<QPair<QString, QString>> &requestKeys()
{
    static const QList<QPair<QString, QString>> keys{{QStringLiteral("request_text"), text("ТекстЗапроса")},
                                                     {QStringLiteral("name"), text("Наименование")}};
    return keys;
}

// Which of these are flags is not marked here. The call of replaceRows names is_necessary and
// is_list separately, by their page keys, so a new flag has to be added in both places.
const QList<QPair<QString, QString>> &paramKeys()
{
    static const QList<QPair<QString, QString>> keys{
        {QStringLiteral("parameter"), text("Параметр")},
        {QStringLiteral("type"), text("Тип")},
        {QStringLiteral("default_value"), text("ЗначениеПоУмолчанию")},
        {QStringLiteral("default_value_id"), text("ЗначениеПоУмолчаниюКод")},
        {QStringLiteral("default_value_uuid"), text("ЗначениеПоУмолчаниюКодУуид")},
        {QStringLiteral("type_uuid"), text("ТипUuid")},
        {QStringLiteral("is_necessary"), text("Обязательный")},
        {QStringLiteral("is_list"), text("Список")}};
    return keys;
}

// Both view and editing are flags and are named as such in the call that stores the usage rows.
// The shown name "member_view" is made for the page in getReportData and has no field to go to.
const QList<QPair<QString, QString>> &usageKeys()
{
    static const QList<QPair<QString, QString>> keys{{QStringLiteral("member"), text("Пользователь")},
                                                     {QStringLiteral("view"), text("Просмотр")},
                                                     {QStringLiteral("editing"), text("Редактирование")}};
    return keys;
}

// The value a page's text gives a field: flags are true exactly for
// "true"; an empty text of a field that is no text (a link, a date, a flag)
// is no value.
QVariant fieldValue(const FieldInfo &field, const QString &value, bool boolean)
{
    // Callers pass the value through toString(), so a JSON true arrives as "true" and counts,
    // while a number 1 arrives as "1" and gives false. An empty text gives false too, so a flag is
    // never stored as null.
    if (boolean)
        return value == QLatin1String("true");
    // A field without an edit type is treated as text, so its empty value stays an empty string.
    const QString kind = field.fieldType.editType;
    const bool isText = kind.isEmpty() || kind == QLatin1String("string") || kind == QLatin1String("text")
                        || kind == QLatin1String("memo");
    // An empty text for a link field would otherwise reach the database as '' where a number is
    // expected. With an edit type outside the four above, "" becomes a null value; with "memo" it
    // stays "".
    if (value.isEmpty() && !isText)
        return QVariant();
    return value;
}

// The ok flag is what tells "no rows" from "unreadable": "{}" gives an empty map with ok true,
// while "", "[]" and broken JSON give an empty map with ok false. Callers must look at ok before
// using the map.
QVariantMap jsonObject(const QString &json, bool *ok)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    *ok = error.error == QJsonParseError::NoError && document.isObject();
    return *ok ? document.object().toVariantMap() : QVariantMap();
}

// Runs a query on the default connection. With field names given, a record's values can then be
// read by those names, as getDefaultReportTypeData does; testUnics passes none, since it asks only
// whether a record came back. Values that come from outside go in through binds.
QueryExecutor::QueryResult runMeta(const QString &query, const QStringList &fields,
                                   const QueryBindValueList &binds = QueryBindValueList())
{
    if (!queryExecutor)
        return QueryExecutor::QueryResult();
    return queryExecutor->execQuery(query, fields.isEmpty() ? QueryExecutor::QueryParams(5) : QueryExecutor::QueryParams(3, fields),
                                    false, binds, QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
}

} // namespace

// ---- the report data ---------------------------------------------------------------------------

QVariantMap ReportFrame::rowMaps(ObjectDataUnit *unit, const QList<QPair<QString, QString>> &keys)
{
    // Turns the unit's loaded rows into {"0": {...}, "1": {...}}, with the page's keys inside. The
    // unit must have been refreshed with its condition before, because whatever rows it holds are
    // taken.
    QVariantMap rows;
    for (int row = 0; row < unit->getDataItemsCount(); ++row) {
        QVariantMap map;
        // As stored: a request's text is base64 of its UTF-8 bytes, which the
        // page decodes.
        for (const auto &key : keys)
            map.insert(key.first, unit->getObjectFieldValue(key.second, row));
        // The map sorts its keys as text, so "10" stands before "2". The number in the key, not
        // the position in the map, is the row's place.
        rows.insert(QString::number(row), map);
    }
    return rows;
}

// Copies the unit's first record into the answer under the page's keys. getReportData uses it for
// both cases, the unsaved record of the form's data source and the stored record it has just read.
void ReportFrame::putRecordKeys(QVariantMap &answer, ObjectDataUnit *unit)
{
    // One field stands for the whole group of rights fields (dates, users, usage flags,
    // description). The flag also decides whether the usage table is read, and the page hands it
    // back to tell the save whether to write that table.
    const bool rights = hasField(unit, text("ДатаСозданияДокумента"));
    const bool sources = hasField(unit, text("ИсточникиДанных"));
    answer.insert(QStringLiteral("WeHaveRightsFields"), rights ? QStringLiteral("1") : QStringLiteral("0"));
    answer.insert(QStringLiteral("WeHaveDataSourcesFields"), sources ? QStringLiteral("1") : QStringLiteral("0"));
    // Both flags are already in the answer here, so the page learns them even without a record;
    // the record's own keys are then absent, not empty.
    if (unit->getDataItemsCount() == 0)
        return;
    answer.insert(QStringLiteral("id"), value(unit, "Код"));
    answer.insert(QStringLiteral("uuid"), value(unit, "УУИД"));
    answer.insert(QStringLiteral("name_full"), value(unit, "Наименование"));
    answer.insert(QStringLiteral("template_text"), value(unit, "Шаблон"));
    answer.insert(QStringLiteral("alias"), value(unit, "Псевдоним"));
    answer.insert(QStringLiteral("arrayPropertyCells"), value(unit, "МассивСвойствЯчеек"));
    answer.insert(QStringLiteral("instead_render_code"), value(unit, "КодДополнительнойОбработки"));
    answer.insert(QStringLiteral("report_type"), value(unit, "ТипОтчета"));
    answer.insert(QStringLiteral("report_version"), value(unit, "ВерсияОтчета"));
    answer.insert(QStringLiteral("field7"), value(unit, "НастройкаГрафиков"));
    // A key is sent only when the table has the field, so the page can tell a missing field from
    // an empty one.
    if (sources)
        answer.insert(QStringLiteral("data_sources"), value(unit, "ИсточникиДанных"));
    if (rights) {
        answer.insert(QStringLiteral("updatedate"), dateText(value(unit, "ДатаИзмененияДокумента")));
        answer.insert(QStringLiteral("createdate"), dateText(value(unit, "ДатаСозданияДокумента")));
        answer.insert(QStringLiteral("usage_all_write"), value(unit, "ИспользуетсяВсемиНаЗапись"));
        answer.insert(QStringLiteral("usage_all_read"), value(unit, "ИспользуетсяВсемиНаЧтение"));
        answer.insert(QStringLiteral("updateuser"), value(unit, "ПользовательИзменившийДокумент"));
        answer.insert(QStringLiteral("updateuser_view"), unit->getObjectFieldView(text("ПользовательИзменившийДокумент"), 0));
        answer.insert(QStringLiteral("createuser"), value(unit, "ПользовательСоздавшийДокумент"));
        answer.insert(QStringLiteral("createuser_view"), unit->getObjectFieldView(text("ПользовательСоздавшийДокумент"), 0));
        answer.insert(QStringLiteral("system"), value(unit, "Системный"));
        answer.insert(QStringLiteral("description"), value(unit, "Описание"));
    }
}

// Collects what the page needs in one answer: the user, the types, the record and its part rows.
// It is also the READ method of the property getReportDataQtToJs, and reading is not free of
// effect: for a stored report it takes a new readStamp, so the next save is compared with the
// latest read and not with the first one.
QVariantMap ReportFrame::getReportData()
{
    QVariantMap answer;
    // The user: found by his login, which is bound (a quote in it is text).
    const QString login = globalProjectSettings.getUser().userName;
    answer.insert(QStringLiteral("userLogin"), login);
    // The values for an unknown user are put in first; insert replaces them once the login is
    // found. Without the table or a match the page sees "-1" and an empty name.
    answer.insert(QStringLiteral("userId"), QStringLiteral("-1"));
    answer.insert(QStringLiteral("userName"), QString());
    if (ObjectDataUnit *users = reportUnit(text("Пользователи"))) {
        refreshWhere(users, text("Пользователи.Логин = :zvLogin"), {QueryBindValue(QStringLiteral("zvLogin"), login)});
        if (users->getDataItemsCount() > 0) {
            answer.insert(QStringLiteral("userName"), value(users, "Наименование").toString());
            answer.insert(QStringLiteral("userId"), value(users, "Код").toString());
        }
    }
    answer.insert(QStringLiteral("typesData"), getTypesData());
    // This only tells the page how to behave. saveReportMaps asks viewOnly() again and does not
    // rely on what the page does with it.
    answer.insert(QStringLiteral("readOnly"), viewOnly() ? QStringLiteral("1") : QStringLiteral("0"));

    // An id of 0 means a report that is not stored yet. Its fields come from the form's data
    // source, and since no part rows can be linked to it, the answer has no requests, params or
    // usage.
    if (reportId == 0) {
        ObjectDataUnit *unit = mainDataSource ? mainDataSource->getObjectDataUnit() : nullptr;
        // Without a data source the answer holds just the user, the types and the read-only flag.
        // The pointer clears itself when the source is destroyed, hence the test before it is
        // used.
        if (!unit)
            return answer;
        putRecordKeys(answer, unit);
        if (unit->getDataItemsCount() > 0) {
            // The record's own type. A record without one (a report the
            // user makes in the designer) is a user report unless it is
            // marked system: it gets that type, which its save stores.
            QString typeName;
            if (ObjectDataUnit *types = reportUnit(text("Типыотчетов"))) {
                // A null or non-numeric type converts to 0, which is taken as "no type" and leads
                // to the default below.
                const DBSerial type = value(unit, "ТипОтчета").toULongLong();
                if (type != 0) {
                    refreshWhere(types, text("Типыотчетов.Код = %1").arg(type));
                } else {
                    const bool system = value(unit, "Системный").toBool();
                    // Names in order of preference. A user report takes "Пользовательский отчет"
                    // and falls back to "Системный отчет" when the first is not in the table; for
                    // a system report both tries look for the same name.
                    for (const char *name : {system ? "Системный отчет" : "Пользовательский отчет", "Системный отчет"}) {
                        refreshWhere(types, text("Типыотчетов.Наименование = :zvType"),
                                     {QueryBindValue(QStringLiteral("zvType"), text(name))});
                        if (types->getDataItemsCount() > 0)
                            break;
                    }
                    // Replaces the empty report_type that putRecordKeys put in, so the page shows
                    // the default and sends it back with the save. Nothing is stored at this
                    // point.
                    if (types->getDataItemsCount() > 0)
                        answer.insert(QStringLiteral("report_type"), value(types, "Код"));
                }
                // Whichever way was taken, the unit now holds the rows of the last search, so the
                // name is read in one place for both.
                if (types->getDataItemsCount() > 0)
                    typeName = value(types, "Наименование").toString();
            }
            answer.insert(QStringLiteral("report_type_view"), typeName);
        }
        return answer;
    }

    // Stays false when the table of reports cannot be had, and the usage rows are then left out as
    // well.
    bool rights = false;
    // The stamp is taken before the record is read: a write between the
    // two makes the page's save ask for a new read, never pass over it.
    takeRecordStamp();
    // Remembered now because the second try below must happen only when this first one gave
    // nothing.
    const bool stampBeforeRead = !readStamp.isEmpty();
    if (ObjectDataUnit *reports = reportUnit(text("РедакторОтчетов"))) {
        refreshWhere(reports, text("РедакторОтчетов.Код = %1").arg(reportId));
        // A stamp already taken must not be renewed here. Suppose the record is read, another user
        // writes it, and the stamp is taken after that: the page holds the old data with the new
        // stamp, and its save would pass the check and wipe out the other user's change.
        if (!stampBeforeRead)
            takeRecordStamp();
        putRecordKeys(answer, reports);
        // Read back from the answer so that this method and the page go by the same flag.
        rights = answer.value(QStringLiteral("WeHaveRightsFields")) == QLatin1String("1");
        if (reports->getDataItemsCount() > 0) {
            const DBSerial type = value(reports, "ТипОтчета").toULongLong();
            // A record without a type spares the lookup, and the answer then has no
            // report_type_view.
            ObjectDataUnit *types = type ? reportUnit(text("Типыотчетов")) : nullptr;
            if (types) {
                refreshWhere(types, text("Типыотчетов.Код = %1").arg(type));
                if (types->getDataItemsCount() > 0)
                    answer.insert(QStringLiteral("report_type_view"), value(types, "Наименование"));
            }
        }
    }
    // When the metabase has no such table the key "requests" is absent, which differs from an
    // empty map for a report without requests. The same goes for "params" and "usage".
    if (ObjectDataUnit *requests = reportUnit(text("Запросы"))) {
        refreshWhere(requests, text("Запросы.Ссылка = %1").arg(reportId));
        // More is read than is stored again: of these keys requestKeys takes back the name and the
        // text. A save deletes the rows and inserts new ones, so an id read here must not be kept
        // across a save.
        answer.insert(QStringLiteral("requests"),
                      rowMaps(requests,
                              {{QStringLiteral("id"), text("Код")},
                               {QStringLiteral("uuid"), text("УУИД")},
                               {QStringLiteral("name"), text("Наименование")},
                               {QStringLiteral("request_field_aliases"), text("ПсевдонимыПолейЗапроса")},
                               {QStringLiteral("request_text"), text("ТекстЗапроса")},
                               {QStringLiteral("link"), text("Ссылка")}}));
    }
    // All paramKeys are read here under the same names, so what the page got can be sent back
    // unchanged. The id, uuid and link are for reading only.
    if (ObjectDataUnit *params = reportUnit(text("ПараметрыЗапросов"))) {
        refreshWhere(params, text("ПараметрыЗапросов.Ссылка = %1").arg(reportId));
        answer.insert(QStringLiteral("params"),
                      rowMaps(params,
                              {{QStringLiteral("id"), text("Код")},
                               {QStringLiteral("link"), text("Ссылка")},
                               {QStringLiteral("parameter"), text("Параметр")},
                               {QStringLiteral("type"), text("Тип")},
                               {QStringLiteral("default_value"), text("ЗначениеПоУмолчанию")},
                               {QStringLiteral("default_value_id"), text("ЗначениеПоУмолчаниюКод")},
                               {QStringLiteral("uuid"), text("УУИД")},
                               {QStringLiteral("default_value_uuid"), text("ЗначениеПоУмолчаниюКодУуид")},
                               {QStringLiteral("type_uuid"), text("ТипUuid")},
                               {QStringLiteral("is_necessary"), text("Обязательный")},
                               {QStringLiteral("is_list"), text("Список")}}));
    }
    if (rights) {
        if (ObjectDataUnit *usage = reportUnit(text("ИспользованиеПользовательскихОтчетов"))) {
            refreshWhere(usage, text("ИспользованиеПользовательскихОтчетов.Ссылка = %1").arg(reportId));
            QVariantMap rows = rowMaps(usage,
                                       {{QStringLiteral("id"), text("Код")},
                                        {QStringLiteral("link"), text("Ссылка")},
                                        {QStringLiteral("member"), text("Пользователь")},
                                        {QStringLiteral("view"), text("Просмотр")},
                                        {QStringLiteral("editing"), text("Редактирование")}});
            // The users are kept as ids of the project's "Пользователи":
            // the page shows their names.
            QHash<DBSerial, QString> names;
            // The users are read once into a hash, not once for each usage row, and not at all
            // when the report has no usage rows.
            if (ObjectDataUnit *users = usage->getDataItemsCount() > 0 ? reportUnit(text("Пользователи")) : nullptr) {
                refreshWhere(users, QString());
                for (int row = 0; row < users->getDataItemsCount(); ++row)
                    names.insert(value(users, "Код", row).toULongLong(), value(users, "Наименование", row).toString());
            }
            for (int row = 0; row < usage->getDataItemsCount(); ++row) {
                // A copy of the row's map: the name added below would be lost without the insert
                // that puts it back.
                QVariantMap map = rows.value(QString::number(row)).toMap();
                const DBSerial member = map.value(QStringLiteral("member")).toULongLong();
                QString view = names.value(member);
                // An id not found among the users gives an empty name; the field's own view text
                // then stands in, so the page has something to show where there is one.
                if (view.isEmpty())
                    view = usage->getObjectFieldView(text("Пользователь"), row);
                map.insert(QStringLiteral("member_view"), view);
                rows.insert(QString::number(row), map);
            }
            answer.insert(QStringLiteral("usage"), rows);
        }
    }
    return answer;
}

// ---- saving ------------------------------------------------------------------------------------

bool ReportFrame::viewOnly() const
{
    // A frame without a root widget is judged by its own state alone. Either of the two being
    // read-only is enough to refuse the save.
    const ObjectWidget *root = getRootWidget();
    return isReadOnly() || (root && root->isReadOnly());
}

// Leaving out the closing steps concerns a save that succeeded. A failed one still goes through
// failSave, so the message and reportSaveFailed come here as well. It returns "Ok" or an empty
// text like the other saves.
QString ReportFrame::SaveReportData_(QString requestsData_, QString paramsData_, QString reportData_, QString usageData_)
{
    // The traced save: the same writes, its steps in the log, and neither
    // closing step (no list refresh, no reportSaved).
    ZV_LOG(Log::ObjectsData) << "ReportFrame::SaveReportData_";
    return saveFromTexts(requestsData_, paramsData_, reportData_, usageData_, false);
}

QString ReportFrame::SaveReportData(QString requestsData, QString paramsData, QString reportData, QString usageData)
{
    return saveFromTexts(requestsData, paramsData, reportData, usageData, true);
}

// Turns the page's four JSON texts into maps and hands them on. All four are parsed before
// anything is written, so one bad text stops the save while the database is still untouched. An
// empty object "{}" is a valid data set and does clear the stored rows of its table.
QString ReportFrame::saveFromTexts(const QString &requestsData, const QString &paramsData, const QString &reportData,
                                   const QString &usageData, bool closingSteps)
{
    // A data set that is no JSON object is refused: taken as empty it would
    // delete the stored rows.
    bool ok[4] = {false, false, false, false};
    const QVariantMap requests = jsonObject(requestsData, &ok[0]);
    const QVariantMap params = jsonObject(paramsData, &ok[1]);
    const QVariantMap report = jsonObject(reportData, &ok[2]);
    const QVariantMap usage = jsonObject(usageData, &ok[3]);
    // No transaction has been started yet, so failSave is told it has none to roll back.
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3])
        return failSave(text("Данные отчета переданы не в формате JSON"), reportId, false);
    return saveReportMaps(requests, params, report, usage, closingSteps);
}

QString ReportFrame::recordStamp(bool forUpdate, bool *usable, bool *failed)
{
    *usable = false;
    *failed = false;
    // Leaving here, or below without a unit, keeps usable false. That matters to the caller: an
    // empty text with usable true means the row is gone, with usable false it means nothing was
    // compared.
    if (reportId == 0)
        return QString();
    ObjectDataUnit *unit = reportUnit(text("РедакторОтчетов"));
    if (!unit)
        return QString();
    // The statement needs the unit's data purpose, and a unit not yet refreshed may have none. A
    // unit that already has it is not read again.
    if (unit->getDataPurpose().isEmpty())
        refreshWhere(unit, text("РедакторОтчетов.Код = %1").arg(reportId));
    return ObjectDataHelper::storedRowStamp(unit->getDataPurpose(), reportId, forUpdate, failed, nullptr, usable);
}

// Both flags are dropped on purpose of simplicity for the caller: a failed read leaves readStamp
// empty. A later save that does get a stamp then finds it different and refuses, so a missed stamp
// leads to a new read and not to an overwrite.
void ReportFrame::takeRecordStamp()
{
    bool usable = false;
    bool failed = false;
    readStamp = recordStamp(false, &usable, &failed);
}

// The common way out of a failed save. It rolls back, restores the id, logs, tells the user, emits
// reportSaveFailed and returns the empty text that means failure to the page, so callers just
// return its result. The rollback comes before the message, so the record's lock is not held while
// the message is open.
QString ReportFrame::failSave(const QString &errorText, DBSerial idBefore, bool ownTransaction,
                              const QString &headline, bool rightsHint)
{
    // The transaction is looked for again because it may already be gone, for instance after a
    // commit that failed. One that the caller opened is left open for the caller to end.
    if (ownTransaction && dbUtils && dbUtils->isHaveTransaction(DBUtils::defaultConnectionName))
        dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
    // writeRecord may have set the id of a record that the rollback has just removed. Back at 0,
    // the next try inserts the report again; with the lost id it would try to update a row that
    // does not exist.
    reportId = idBefore;
    ZV_LOG(Log::ObjectsData) << "ReportFrame::Save failed:" << errorText;
    if (systemUtils)
        systemUtils->showErrorMessage((headline.isEmpty() ? text("Ошибка сохранения отчета!") : headline)
                                          + (rightsHint ? text("\nВозможно у Вас нет прав на выполнение данной операции!")
                                                        : QString()),
                                      QString(), errorText, QString(), 0, 3);
    // The form's save may be waiting for the page to finish, and this signal ends that wait. It is
    // therefore emitted even when systemUtils is null and no message was shown.
    emit reportSaveFailed(errorText);
    return QString();
}

// Updates the stored record, or inserts a new one and puts its id into reportId. It must run
// before replaceRows, which links the part rows by that id, and inside the transaction, since it
// undoes nothing itself.
bool ReportFrame::writeRecord(const QVariantMap &reportData, QString *error)
{
    ObjectDataUnit *unit = reportUnit(text("РедакторОтчетов"));
    if (!unit) {
        *error = text("Нет справочника \"РедакторОтчетов\"");
        return false;
    }
    // The unit knows its fields once refreshed (a new report: by an id no
    // record has).
    refreshWhere(unit, text("РедакторОтчетов.Код = %1").arg(reportId));
    QList<FieldInfo> fields;
    // Fields are matched from the unit's side, so a key whose field the table does not have is
    // passed over without an error.
    const QList<FieldInfo> accessible = unit->getObjectFields(false);
    for (const FieldInfo &field : accessible) {
        for (const auto &key : recordKeys()) {
            if (field.fieldMetaAlias != key.second)
                continue;
            // A key the page leaves out reads as an empty text and is written as such; it does not
            // keep the stored value. The page therefore has to send the complete record, not just
            // its changes.
            QString valueText = reportData.value(key.first).toString();
            if (key.first == QLatin1String("system") && valueText.isEmpty())
                valueText = QStringLiteral("false");
            // The copy keeps the field's name and type for the write; just the value is replaced.
            FieldInfo written = field;
            written.currentValue = fieldValue(field, valueText, key.first == QLatin1String("system"));
            fields.append(written);
        }
    }
    // Who changed the report and when is this save's (the record form's
    // save records the same), not what the page sends back of the stored
    // record: a stored report gets its change date and user, a new one its
    // creation's; the others stay as stored.
    const QString dateField = text(reportId ? "ДатаИзмененияДокумента" : "ДатаСозданияДокумента");
    // With reportId 42 the pair is the change date and change user; with 0 it is the creation date
    // and creation user. The choice has to be made before the insert below sets reportId.
    const QString userField = text(reportId ? "ПользовательИзменившийДокумент" : "ПользовательСоздавшийДокумент");
    const QDateTime now = QDateTime::currentDateTime();
    const UserInfo user = globalProjectSettings.getUser();
    for (const FieldInfo &field : accessible) {
        // A table without these fields gets neither of them and the save goes on.
        if (field.fieldMetaAlias != dateField && field.fieldMetaAlias != userField)
            continue;
        FieldInfo written = field;
        written.currentValue = field.fieldMetaAlias == dateField ? QVariant(now) : QVariant::fromValue<quint64>(user.id);
        fields.append(written);
    }
    const QString purpose = unit->getDataPurpose();
    if (reportId) {
        // The update names the row by reportId. saveReportMaps has locked that row and compared
        // its stamp before, where a stamp could be had.
        if (!succeeded(objectDataHelper->updateObject(purpose, reportId, fields, false))) {
            *error = text("Не удалось изменить запись отчета");
            return false;
        }
        return true;
    }
    quint64 newId = 0;
    // An insert that reports success but gives no id counts as failed: 0 stands for "not stored",
    // and the part rows would be linked to no report.
    if (!succeeded(objectDataHelper->insertObject(purpose, newId, fields, false)) || newId == 0) {
        *error = text("Не удалось добавить запись отчета");
        return false;
    }
    // Set before the transaction is committed because the part rows need it at once. If a later
    // step fails, failSave puts the old value back.
    reportId = newId;
    return true;
}

// Makes the table's rows for this report exactly the given ones by deleting the stored rows and
// inserting the new. An empty map thus leaves the report without rows. It relies on the caller's
// transaction: after a failed insert the old rows are already deleted, and the rollback is what
// brings them back.
bool ReportFrame::replaceRows(const QString &alias, const QVariantMap &rows, const QList<QPair<QString, QString>> &fields,
                              const QStringList &booleans, QString *error, bool *deleteFailed)
{
    ObjectDataUnit *unit = reportUnit(alias);
    // A table the metabase does not have takes no rows.
    if (!unit)
        return true;
    refreshWhere(unit, QStringLiteral("%1.Ссылка = %2").arg(alias).arg(reportId));
    // The ids are gathered before anything is written, so the delete names exactly the rows found
    // now and none of those inserted afterwards.
    QList<quint64> old;
    for (int row = 0; row < unit->getDataItemsCount(); ++row)
        old.append(unit->getObjectDataItem(row).getId());
    const QString purpose = unit->getDataPurpose();
    if (!old.isEmpty() && !succeeded(objectDataHelper->deleteObjects(purpose, old, false))) {
        *error = text("Не удалось удалить строки таблицы \"%1\"").arg(alias);
        // Tells a refused delete from a failed insert. saveReportMaps uses it to choose the
        // headline of the message, and asks for it just for the requests.
        if (deleteFailed)
            *deleteFailed = true;
        return false;
    }
    const QList<FieldInfo> accessible = unit->getObjectFields(false);
    // The rows in the text order of their keys; each row on its own values
    // (a key it leaves out stays empty, not the previous row's).
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        // With twelve rows the order is 0, 1, 10, 11, 2 and so on, and new records are created in
        // that order. Every entry of the map becomes a record, so it must hold rows only: an entry
        // like "length" with a number would convert to an empty map and be inserted as an empty
        // row.
        const QVariantMap row = it.value().toMap();
        QList<FieldInfo> written;
        for (const FieldInfo &field : accessible) {
            FieldInfo item = field;
            // The link is always this report's id. For a new report the page cannot know it, as
            // writeRecord got it a moment ago.
            if (field.fieldMetaAlias == text("Ссылка")) {
                item.currentValue = QVariant::fromValue<quint64>(reportId);
                written.append(item);
                continue;
            }
            for (const auto &key : fields) {
                if (field.fieldMetaAlias == key.second) {
                    // The flags are looked up by the page's key, not by the field's alias.
                    item.currentValue = fieldValue(field, row.value(key.first).toString(), booleans.contains(key.first));
                    written.append(item);
                }
            }
        }
        // insertObject hands the new id back through this variable; the part rows need no further
        // use of it.
        quint64 newId = 0;
        if (!succeeded(objectDataHelper->insertObject(purpose, newId, written, false))) {
            *error = text("Не удалось записать строку таблицы \"%1\"").arg(alias);
            return false;
        }
    }
    return true;
}

QString ReportFrame::SaveReportData(QVariantMap requestsData, QVariantMap paramsData, QVariantMap reportData,
                                    QVariantMap usageData)
{
    return saveReportMaps(requestsData, paramsData, reportData, usageData, true);
}

// The save itself, for texts and maps alike: check, open the transaction, lock and compare the
// record, write the record, replace the part rows, take the new stamp, commit. Failures leave
// through failSave with the id kept in idBefore, so the frame's id and stamp are again those from
// before the save.
QString ReportFrame::saveReportMaps(const QVariantMap &requestsData, const QVariantMap &paramsData,
                                    const QVariantMap &reportData, const QVariantMap &usageData, bool closingSteps)
{
    // Kept before writeRecord can change reportId; for a new report it is 0.
    const DBSerial idBefore = reportId;
    // writeRecord and replaceRows use objectDataHelper without testing it, so the test has to be
    // here.
    if (!dbUtils || !objectDataHelper)
        return failSave(text("Нет соединения с базой данных"), idBefore, false);
    // A report opened for viewing is not written, whatever the page sends.
    if (viewOnly())
        return failSave(text("Отчет открыт только для просмотра"), idBefore, false);
    // The record and its three part tables change together or not at all.
    // A transaction the caller holds open already is the caller's to end.
    const bool own = !dbUtils->isHaveTransaction(DBUtils::defaultConnectionName);
    // Inside a caller's transaction nothing is started, and accordingly nothing is committed or
    // rolled back below.
    if (own && !dbUtils->startTransaction(DBUtils::defaultConnectionName))
        return failSave(text("Не удалось начать транзакцию"), idBefore, false);
    // A stored report is written only over the record the page read (or
    // this frame's last save left): locked now, no other write comes
    // between the check and this save's. Changed or deleted by another
    // since, nothing is written and the user is told to read it again.
    if (reportId != 0) {
        bool usable = false;
        bool failed = false;
        // The lock asked for here lasts until the transaction ends, which is why the transaction
        // has to be open before this call.
        const QString now = recordStamp(true, &usable, &failed);
        if (failed)
            return failSave(text("Не удалось прочитать запись отчета"), idBefore, own);
        // If the page read the record at stamp "5001" and the row now has "5007", it was written
        // in between and the save stops. An empty stamp means the row is gone. Where no stamp can
        // be had (usable false) the save goes on without the comparison.
        if (usable && (now.isEmpty() || now != readStamp)) {
            ZV_LOG(Log::ObjectsData) << "ReportFrame::Report" << reportId << "changed since the page read it"
                                     << readStamp << now;
            // The hint about missing rights is left out, because rights have nothing to do with
            // this refusal.
            return failSave(text(now.isEmpty() ? recordDeletedText : recordChangedText), idBefore, own,
                            text(now.isEmpty() ? recordDeletedText : recordChangedText), false);
        }
    }
    QString error;
    // The request texts are stored as the page gives them (base64 of their
    // UTF-8 bytes, the form the report's run decodes).
    const QVariantMap &requests = requestsData;
    // The old requests the database keeps are the requests' failure.
    bool requestsKept = false;
    // The && chain stops at the first failure, so error keeps the text of the step that failed.
    // The record comes first because a new report gets its id there.
    bool stored = writeRecord(reportData, &error)
                  && replaceRows(text("Запросы"), requests, requestKeys(), QStringList(), &error, &requestsKept)
                  && replaceRows(text("ПараметрыЗапросов"), paramsData, paramKeys(),
                                 {QStringLiteral("is_necessary"), QStringLiteral("is_list")}, &error);
    // The flag comes back from the page as getReportData sent it. When it is missing or not "1"
    // the usage rows stay as they are, rather than being replaced by an empty set.
    if (stored && reportData.value(QStringLiteral("WeHaveRightsFields")).toString() == QLatin1String("1"))
        stored = replaceRows(text("ИспользованиеПользовательскихОтчетов"), usageData, usageKeys(),
                             {QStringLiteral("view"), QStringLiteral("editing")}, &error);
    // The record as this save leaves it: the frame's next save writes over
    // it without asking.
    QString savedStamp;
    if (stored) {
        bool usable = false;
        bool failed = false;
        // Read inside the transaction, which sees its own write. After the commit another user's
        // write could slip in first; its stamp would be taken for this save's, and the next save
        // would write over that change.
        savedStamp = recordStamp(false, &usable, &failed);
    }
    // A failed commit counts as a failed save, and nothing of it has been told to the frame or the
    // user by then.
    if (stored && own && !dbUtils->commitTransaction(DBUtils::defaultConnectionName)) {
        stored = false;
        error = text("Не удалось завершить транзакцию");
    }
    if (!stored)
        return failSave(error, idBefore, own, requestsKept ? text("Ошибка сохранения запросов отчета!") : QString());
    // Set only once the save has succeeded, so after a failure the frame still compares with the
    // stamp the page read.
    readStamp = savedStamp;
    if (!closingSteps) {
        ZV_LOG(Log::ObjectsData) << "ReportFrame::SaveReportData 4: report" << reportId << "saved";
        return QStringLiteral("Ok");
    }
    // The list the report was opened from shows the saved state.
    if (objectGuiHelper && getComponentObject()) {
        // The cast gives null when the component has no such controller, and then there is no list
        // to refresh.
        if (auto *controller = qobject_cast<BaseController *>(objectGuiHelper->getObjectByName(
                getComponentObject(), QStringLiteral("baseController"), text("КонтроллерСправочника"))))
            controller->refreshParentObject();
    }
    ZV_LOG(Log::ObjectsData) << "ReportFrame::Report" << reportId << "saved";
    // Comes last, when the new stamp is in place and the list is refreshed, so whoever waits for
    // the signal finds the frame in its final state.
    emit reportSaved();
    return QStringLiteral("Ok");
}

// Checks the name first and then the alias, and answers with a sentence in each case. If both are
// in use the answer names just the first. The outcomes differ only in their text, so changing a
// sentence changes what callers have to compare with.
QString ReportFrame::testUnics(QString nameValue, QString pseudoNameValue)
{
    // Gives -1 for a failed query, 0 for a free value and 1 for one in use. The field name is put
    // into the text and must stay one of the fixed names used below; the value, which the user
    // typed, is bound.
    const auto check = [this](const char *field, const QString &value, QString *error) {
        QString query = text("SELECT р.Код AS id FROM РедакторОтчетов AS р WHERE р.%1 = :zvValue").arg(text(field));
        QueryBindValueList binds{QueryBindValue(QStringLiteral("zvValue"), value)};
        // A stored report would otherwise find itself and never pass: report 42 is searched with
        // "Код != 42". A new report has no record to leave out.
        if (reportId) {
            query += text(" AND р.Код != :zvId");
            binds.append(QueryBindValue(QStringLiteral("zvId"), QVariant::fromValue<quint64>(reportId)));
        }
        const QueryExecutor::QueryResult result = runMeta(query, QStringList(), binds);
        if (!result.result) {
            *error = QStringLiteral("%1 %2 %3").arg(query, result.errorStr, result.errorDetailStr);
            return -1;
        }
        return result.records.isEmpty() ? 0 : 1;
    };
    QString error;
    // The error must be told apart before the "in use" case, as a failed query says nothing about
    // uniqueness.
    const int byName = check("Наименование", nameValue, &error);
    if (byName < 0)
        return QStringLiteral("error in query 1 - ") + error;
    if (byName > 0)
        return text("Наименование не уникально");
    const int byAlias = check("Псевдоним", pseudoNameValue, &error);
    if (byAlias < 0)
        return QStringLiteral("error in query 2 - ") + error;
    if (byAlias > 0)
        return text("Псевдоним не уникален");
    return text("Требования уникальности полей соблюдены");
}

// Finds the type to offer by default: "Системный отчет" if there is one, else the type with the
// lowest id. Success is a map with id and name_full; a failure has the key "answer" instead, with
// the step that failed, so the caller tells them apart by the keys.
QVariantMap ReportFrame::getDefaultReportTypeData()
{
    const QStringList idAndName{QStringLiteral("id"), QStringLiteral("name_full")};
    // Reads the first record without a test, so both uses check that there is one before.
    const auto found = [](const QueryExecutor::QueryResult &result) {
        return QVariantMap{{QStringLiteral("id"), result.getRecordValue(QStringLiteral("id"), result.records.first())},
                           {QStringLiteral("name_full"),
                            result.getRecordValue(QStringLiteral("name_full"), result.records.first())}};
    };
    // Should several types have this name, the ordering makes the lowest id the answer every time.
    const QueryExecutor::QueryResult first = runMeta(
        text("SELECT Типыотчетов.Код AS id, Типыотчетов.Наименование AS name_full FROM Типыотчетов AS Типыотчетов "
             "WHERE Типыотчетов.Наименование = 'Системный отчет' ORDER BY Типыотчетов.Код"),
        idAndName);
    if (!first.result)
        return QVariantMap{{QStringLiteral("answer"), QStringLiteral("error in query 1")}};
    if (!first.records.isEmpty())
        return found(first);
    // Needed before min(): an aggregate over an empty table still returns one row, holding null,
    // so an empty table would not show there as an empty result.
    const QueryExecutor::QueryResult count =
        runMeta(text("SELECT count(Типыотчетов.Код) AS count_id FROM Типыотчетов AS Типыотчетов"),
                {QStringLiteral("count_id")});
    if (!count.result)
        return QVariantMap{{QStringLiteral("answer"), QStringLiteral("error in query 2")}};
    if (count.records.isEmpty() || count.getRecordValue(QStringLiteral("count_id"), count.records.first()).toLongLong() <= 0)
        return QVariantMap{{QStringLiteral("answer"), QStringLiteral("no data")}};
    const QueryExecutor::QueryResult least =
        runMeta(text("SELECT min(Типыотчетов.Код) AS min_id FROM Типыотчетов AS Типыотчетов"), {QStringLiteral("min_id")});
    if (!least.result)
        return QVariantMap{{QStringLiteral("answer"), QStringLiteral("error in query 3")}};
    if (least.records.isEmpty())
        return QVariantMap{{QStringLiteral("answer"), QStringLiteral("error in algoritm")}};
    // Ids are 64-bit here as everywhere.
    const quint64 minId = least.getRecordValue(QStringLiteral("min_id"), least.records.first()).toULongLong();
    const QString fourth =
        text("SELECT Типыотчетов.Код AS id, Типыотчетов.Наименование AS name_full FROM Типыотчетов AS Типыотчетов "
             "WHERE Типыотчетов.Код = %1")
            .arg(minId);
    const QueryExecutor::QueryResult type = runMeta(fourth, idAndName);
    // The answer for this step carries the query text as well, since the id in it was found at run
    // time.
    if (!type.result)
        return QVariantMap{{QStringLiteral("answer"), QStringLiteral("error in query 4")},
                           {QStringLiteral("textQuery4"), fourth}};
    if (type.records.isEmpty())
        return QVariantMap{{QStringLiteral("answer"), QStringLiteral("error in algoritm")}};
    return found(type);
}

// ---- structures for the page's panels ----------------------------------------------------------

QVariantMap ReportFrame::getTableData(QVariantMap data)
{
    const QString alias = data.value(QStringLiteral("rootRusAlias")).toString();
    const QVariantMap error{{QStringLiteral("status"), QStringLiteral("Error")}};
    if (!queryExecutor)
        return error;
    // Columns are read by number below, so their order in the SELECT must agree with the indexes 0
    // to 3.
    const QueryExecutor::QueryResult table = queryExecutor->execQuery(
        QStringLiteral("NATIVE SELECT t.id AS tableId, t.name_full AS name_full, t.alias AS alias, "
                       "table_type.name_short AS type_name_short FROM s_content_meta.t_table t "
                       "INNER JOIN s_content_meta.t_table_type table_type ON t.table_type_id = table_type.id "
                       "WHERE t.alias = :zvAlias"),
        QueryExecutor::QueryParams(1, 4), true, {QueryBindValue(QStringLiteral("zvAlias"), alias)}, QueryBindValueList(),
        true, false, DBUtils::defaultConnectionName);
    if (!table.result || table.records.isEmpty())
        return error;
    const QVariant row = table.records.first();
    const QString id = table.getRecordValue(0, row).toString();
    QVariantMap answer{{QStringLiteral("table"),
                        QVariantMap{{text("ТаблицаId"), id},
                                    {text("Объект"), table.getRecordValue(1, row).toString()},
                                    {text("ПсевдонимСист"), table.getRecordValue(2, row).toString()},
                                    {text("ТипОбъекта"), table.getRecordValue(3, row).toString()}}}};
    // The id and uuid are added by hand through the UNION, as they are given here apart from the
    // rows of t_table_field. A calculated field is listed only if its value is saved. The LEFT
    // JOIN keeps fields whose type refers to no table; their table_alias is null and reaches the
    // page as an empty text.
    const QueryExecutor::QueryResult fields = queryExecutor->execQuery(
        text("NATIVE ( SELECT 'id' AS object, 'id' AS alias_syst, 'id' AS type, 0 AS type_id, 'ЦелоеЧисло' AS type_alias, "
             "0 AS table_id, null AS table_alias UNION SELECT 'uuid' AS object, 'uuid' AS alias_syst, 't_uuid' AS type, "
             "0 AS type_id, 'УникальныйИдентификатор' AS type_alias, 0 AS table_id, null AS table_alias UNION "
             "SELECT field.name_full AS object, field.alias AS alias_syst, field_type.name_short AS type, "
             "field_type.id AS type_id, field_type.alias AS type_alias, field_type.table_id AS table_id, "
             "ttable.alias AS table_alias FROM s_content_meta.t_table_field AS field INNER JOIN s_content_meta.t_type "
             "AS field_type ON field_type.id = field.type_id LEFT JOIN s_content_meta.t_table AS ttable ON "
             "ttable.id = field_type.table_id WHERE (field.calc_field IS NOT TRUE OR (field.calc_field IS TRUE AND "
             "field.save_calc_value IS TRUE)) AND field.table_id = :zvTable ) ORDER BY object"),
        QueryExecutor::QueryParams(1, 7), true, {QueryBindValue(QStringLiteral("zvTable"), id.toULongLong())},
        QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    // The table part is already filled in here, so the status alone says that the answer is not
    // complete.
    if (!fields.result) {
        answer.insert(QStringLiteral("status"), QStringLiteral("Error"));
        return answer;
    }
    // The names stand in the order of the SELECT's seven columns, and the loop below pairs them by
    // position. A column added to one must be added to the other and to the loop's bound.
    static const char *const keys[] = {"Объект", "ПсевдонимСист", "Тип", "ТипId", "ТипПсевдоним", "ТаблицаId",
                                       "ТаблицаАлиас"};
    QVariantMap list;
    int i = 0;
    for (const QVariant &record : fields.records) {
        QVariantMap field;
        for (int column = 0; column < 7; ++column)
            field.insert(text(keys[column]), fields.getRecordValue(column, record).toString());
        list.insert(QString::number(i++), field);
    }
    // The count lies in the same map as the fields, under a key that is no number, and is sent as
    // text.
    list.insert(QStringLiteral("length"), QString::number(i));
    answer.insert(QStringLiteral("fields"), list);
    answer.insert(QStringLiteral("status"), QStringLiteral("OK"));
    return answer;
}

// Gives the field aliases of each request by translating its text; no query is run. The answer is
// nested as data, then total_arr, then the request's number with request_name and arr.
QVariantMap ReportFrame::getRequestsFields(QVariantMap requests, int requestsCount)
{
    // The entries of the map are counted here, so the page's own count has no effect.
    Q_UNUSED(requestsCount)
    QVariantMap total;
    int counter = 0;
    for (auto it = requests.constBegin(); it != requests.constEnd(); ++it) {
        const QVariantMap request = it.value().toMap();
        // Each request on its own: a request without a name has none.
        const QString name = request.value(QStringLiteral("request_name")).toString();
        const QString query = request.value(QStringLiteral("request_text")).toString();
        QVariantMap fields;
        if (objectTranslator) {
            const Translator::ResultTranslate translated = objectTranslator->translate(query);
            // A blank or untranslatable text gives an empty arr. The request still gets its entry,
            // so the failure of one does not shift the numbers of the others.
            if (translated.success && !query.trimmed().isEmpty()) {
                int i = 0;
                for (auto alias = translated.fieldAliases.constBegin(); alias != translated.fieldAliases.constEnd(); ++alias)
                    fields.insert(QString::number(i++), QVariantMap{{QStringLiteral("FieldMetaAlias"), alias.key()}});
                // Two row-number columns follow the query's own. For a query with the aliases А
                // and Б the entries are 0 А, 1 Б, 2 НомерПоПорядку, 3 НомерПоПорядкуОбратный.
                fields.insert(QString::number(i++), QVariantMap{{QStringLiteral("FieldMetaAlias"), text("НомерПоПорядку")}});
                fields.insert(QString::number(i++),
                              QVariantMap{{QStringLiteral("FieldMetaAlias"), text("НомерПоПорядкуОбратный")}});
            }
        }
        total.insert(QString::number(counter++),
                     QVariantMap{{QStringLiteral("request_name"), name}, {QStringLiteral("arr"), fields}});
    }
    total.insert(QStringLiteral("length"), QString::number(counter));
    return QVariantMap{{QStringLiteral("data"), QVariantMap{{QStringLiteral("total_arr"), total}}}};
}

// Gives a query the same shape getTableData gives a table, so the page can treat both alike. The
// query is wrapped as a single request for getRequestsFields, and its arr is taken out of the
// answer again. The status is "OK" even for a query that cannot be translated; its field list is
// then empty with the length "0".
QVariantMap ReportFrame::getQueryData(QVariantMap data)
{
    const QVariantMap fieldsOfQuery =
        getRequestsFields(QVariantMap{{QStringLiteral("0"),
                                       QVariantMap{{QStringLiteral("request_name"), text("Запрос")},
                                                   {QStringLiteral("request_text"), data.value(QStringLiteral("query"))}}}},
                          1)
            .value(QStringLiteral("data")).toMap().value(QStringLiteral("total_arr")).toMap()
            .value(QStringLiteral("0")).toMap().value(QStringLiteral("arr")).toMap();
    QVariantMap list;
    int i = 0;
    // The keys are numbers as text, so with twelve entries "10" and "11" come right after "1". The
    // fields are numbered anew in that order.
    for (auto it = fieldsOfQuery.constBegin(); it != fieldsOfQuery.constEnd(); ++it) {
        const QString alias = it.value().toMap().value(QStringLiteral("FieldMetaAlias")).toString();
        // The two row-number columns were added by getRequestsFields and are no fields of the
        // query itself.
        if (alias == text("НомерПоПорядку") || alias == text("НомерПоПорядкуОбратный"))
            continue;
        // The translation is used here for the aliases alone, so every field gets the same fixed
        // type and no table.
        list.insert(QString::number(i++), QVariantMap{{text("Объект"), alias},
                                                      {text("ПсевдонимСист"), alias},
                                                      {text("Тип"), QStringLiteral("string")},
                                                      {text("ТипId"), QStringLiteral("11")},
                                                      {text("ТипПсевдоним"), QString()},
                                                      {text("ТаблицаId"), QString()},
                                                      {text("ТаблицаАлиас"), QString()}});
    }
    list.insert(QStringLiteral("length"), QString::number(i));
    return QVariantMap{{QStringLiteral("status"), QStringLiteral("OK")},
                       {QStringLiteral("table"), QVariantMap{{text("ТаблицаId"), 0},
                                                             {text("Объект"), text("Запрос")},
                                                             {text("ПсевдонимСист"), text("Запрос")},
                                                             {text("ТипОбъекта"), QStringLiteral("query")}}},
                       {QStringLiteral("fields"), list}};
}

// Passes the page's command on and wraps the result with a status of its own. An unknown command
// gives an empty map, which has no status at all.
QVariantMap ReportFrame::execPanelAjaxRequest(QVariantMap AJAXparam)
{
    const QString command = AJAXparam.value(QStringLiteral("command")).toString();
    QVariantMap result;
    QString message;
    if (command == QLatin1String("getTableStruct")) {
        result = getTableData(AJAXparam);
        message = text("Не удалось получить данные таблицы");
    } else if (command == QLatin1String("getQueryStruct")) {
        result = getQueryData(AJAXparam);
        message = text("Не удалось получить данные о запросе");
    } else {
        return QVariantMap();
    }
    if (result.value(QStringLiteral("status")).toString() == QLatin1String("OK"))
        return QVariantMap{{QStringLiteral("status"), QStringLiteral("OK")}, {QStringLiteral("data"), result}};
    return QVariantMap{{QStringLiteral("status"), QStringLiteral("Error")}, {QStringLiteral("message"), message}};
}

// ---- the catalogue and the object tree ---------------------------------------------------------

namespace {

// Describes a table and, with withParts, its part tables too. The parts are described with
// withParts false, so the recursion ends after one level even if a part had parts of its own.
QVariantMap tableDescription(const DBTablePointer &table, bool withParts)
{
    QVariantMap map;
    if (!table)
        return map;
    map.insert(QStringLiteral("table_name_short"), table->getNameShort());
    map.insert(QStringLiteral("table_name_full"), table->getNameFull());
    map.insert(QStringLiteral("table_alias"), table->getAlias());
    map.insert(QStringLiteral("module_name"), table->getModuleName());
    if (!withParts)
        return map;
    QVariantMap parts;
    // Counts the parts found, not the names: of three names with the second unknown to the
    // translator, the entries are "0" and "1" and "len" is 2, without a gap.
    int stored = 0;
    for (const QString &name : table->getParts()) {
        const DBTablePointer part = objectTranslator ? objectTranslator->getDBTable(name) : DBTablePointer();
        if (!part)
            continue;
        parts.insert(QString::number(stored++), tableDescription(part, false));
    }
    parts.insert(QStringLiteral("len"), stored);
    map.insert(QStringLiteral("table_parts"), parts);
    return map;
}

} // namespace

QVariantMap ReportFrame::objectAttribToMap(DBTablePointer dbTable)
{
    return tableDescription(dbTable, true);
}

QVariantMap ReportFrame::getQueryMasterData()
{
    // The catalogue is built at the first call and then kept, as it goes through all tables. Later
    // calls do not look at the tables again. Without a translator the empty map is returned and
    // nothing is kept, so a later call tries again.
    if (!queryMasterCache.isEmpty() || !objectTranslator)
        return queryMasterCache;
    QMultiMap<QString, QVariant> directories;
    QMultiMap<QString, QVariant> registers;
    // Multi maps, because two tables may have the same full name and both must stay. They also put
    // the tables in the order of their full names.
    QMultiMap<QString, QVariant> functions;
    for (const QString &name : objectTranslator->getDBTables()) {
        const DBTablePointer table = objectTranslator->getDBTable(name);
        if (!table)
            continue;
        // Tables of a kind other than these three are left out of the catalogue.
        const QString kind = table->getTypeNameShort();
        QMultiMap<QString, QVariant> *target = kind == QLatin1String("dict")       ? &directories
                                               : kind == QLatin1String("register") ? &registers
                                               : kind == QLatin1String("function") ? &functions
                                                                                   : nullptr;
        if (target)
            target->insert(table->getNameFull(), objectAttribToMap(table));
    }
    // The three keys are set even when their groups are empty, so the cache counts as filled from
    // here on.
    queryMasterCache.insert(QStringLiteral("directories"), replaceKeyOnNumber(directories));
    queryMasterCache.insert(QStringLiteral("registers"), replaceKeyOnNumber(registers));
    queryMasterCache.insert(QStringLiteral("functions"), replaceKeyOnNumber(functions));
    return queryMasterCache;
}

QVariantMap ReportFrame::selObjectTree(QString startPseudoName, int max)
{
    return objectTree.selObjectTree(startPseudoName, max);
}

QVariantMap ReportFrame::addFieldFields(QVariantMap inData, QString type_name_short, QString type_id,
                                        QString type_table_id, QVariantMap row_path, int depth, int row,
                                        QString parentUnits)
{
    return objectTree.addFieldFields(inData, type_name_short, type_id, type_table_id, row_path, depth, row, parentUnits);
}
