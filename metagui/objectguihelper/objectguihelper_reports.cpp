// Print forms of dictionary records: the report executor, the template
// executor and the dialog that chooses among several print forms.
#include "objectguihelper/objectguihelper.h"
#include "objectguihelper/objectguihelper_p.h"
#include "objectguihelper/printformselection.h"

#include "guihelper.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "systemutils.h"

#include <QDateTime>
#include <QDialog>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace zvguihelper;

namespace {

// Field type names that tell where a mapping row's link leads: to a report or to an office
// template. They are compared with getObjectFieldType() and with "typeReport", and are passed
// through text() at each use because they are raw UTF-8.
const char *reportLink = "СсылкаНаРедакторОтчетов";
const char *templateLink = "СсылкаНаКонструкторШаблонов";
// The alias of the dictionary that assigns print forms to dictionaries. Without this dictionary
// only the reports themselves can be printed.
const char *mappingAlias = "СоответствиеПечатныхФормСправочникам";

QString objectAlias(const ObjectHelper::ObjectInfo &object, const ObjectHelper::ObjectInfo &parent)
{
    // The empty alias returned here makes presencePrintForms answer false.
    if (!objectHelper)
        return QString();
    // A record is named by its table, whatever the table's kind (the alias
    // of a function or register item would be its unit's caption).
    if (!parent.isEmpty() && objectHelper->checkObjectIsItem(object))
        return objectHelper->fillObjectAlias(parent, ObjectHelper::ObjectInfo(), false, DBUtils::defaultConnectionName);
    return objectHelper->fillObjectAlias(object, parent, false, DBUtils::defaultConnectionName);
}

// Tells the records that are reports themselves. They need no mapping row: such a record is run by
// its own id.
bool isReportAlias(const QString &alias)
{
    return alias == text("РедакторОтчетов") || alias == text("ИсполнительОтчетов");
}

// Gives an empty info when there is no such dictionary. The callers test that, or the null unit
// contentUnit may then return.
ObjectHelper::ObjectInfo dictionary(const QString &alias)
{
    return findObject(alias, QStringLiteral("dict_table"), QStringLiteral("dict_tables"));
}

ObjectPropertyPointer privateValue(const QString &name, const QVariant &value)
{
    return valueProperty(name, value, true);
}

// The last segment of a stored path-like text, by either separator.
QString fileNamePart(const QString &stored)
{
    // The two cuts follow one another, so mixed separators work as well: "a/b\c.odt" becomes
    // "b\c.odt" and then "c.odt". A text that ends with a separator gives an empty name.
    return stored.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
}

// The mapping rows of a dictionary alias, refreshed with the sort order.
ObjectDataUnit *mappingRows(const QString &alias, bool sorted)
{
    ObjectDataUnit *unit =
        contentUnit(dictionary(text(mappingAlias)), ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
    if (!unit)
        return nullptr;
    // The alias the query knows the table by; it is put before each field name in the condition
    // and in the sort order.
    const QString own = objectAlias(unit->getObjectInfo(), unit->getParentObjectInfo());
    QStringList sortOrders;
    if (sorted) {
        // Sorted by just when the dictionary really has this field, because the order is passed on
        // as query text. Rows without a number come first.
        if (!unit->getObjectField(text("НомерОтображенияВСпискеВыбора")).isEmpty())
            sortOrders.append(text("%1.НомерОтображенияВСпискеВыбора %2").arg(own, QStringLiteral("ASC NULLS FIRST")));
        // The linked report's or template's name; rows of the same name keep
        // one order on every opening by their own code.
        sortOrders.append(text("%1.ИмяПсевдонима.Наименование %2").arg(own, QStringLiteral("ASC NULLS FIRST")));
        sortOrders.append(text("%1.Код ASC").arg(own));
    }
    // Quotes in the alias are doubled so that it stays one literal of the condition: a'b is
    // written as a''b.
    unit->refresh(QStringList{text("%1.ПсевдонимСправочника='%2'").arg(own, QString(alias).replace('\'', "''"))},
                  sortOrders, QStringList(), QStringList(), true);
    return unit;
}

} // namespace

// Tells whether printing makes sense for an object, so that a caller can offer it or not. It uses
// the same alias and the same mapping rows as showReport, and the two have to agree on these
// rules.
bool ObjectGuiHelper::presencePrintForms(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo)
{
    const QString alias = objectAlias(objectInfo, parentObjectInfo);
    if (isReportAlias(alias))
        return true;
    // Without an alias or without the mapping dictionary the answer is no, and no query is made.
    if (alias.isEmpty() || dictionary(text(mappingAlias)).isEmpty())
        return false;
    // Unsorted, since just the number of rows matters.
    ObjectDataUnit *unit = mappingRows(alias, false);
    return unit && unit->getDataItemsCount() > 0;
}

// Prints one record. A report is run directly; for other objects the mapping rows decide: none
// gives a message, one is run at once, and several go through the selection dialog to showReports.
void ObjectGuiHelper::showReport(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo)
{
    if (!systemUtils)
        return;
    const auto inform = [](const QString &message) {
        systemUtils->showInformationMessage(message, QString(), QString(), QString(), 0);
    };
    // The id 0 means that the record has not been saved yet. The print form reads its data by the
    // id, so there would be nothing to read.
    if (objectInfo.objectId == 0) {
        inform(text("Объект не сохранен! Сохраните объект и повторите попытку!"));
        return;
    }
    const QString alias = objectAlias(objectInfo, parentObjectInfo);
    // Hands the reports to the procedure "ReportExecuter" in the form it gets from showReports
    // too: a map from a running number to the report's id and parameters.
    const auto runReports = [this](const QVariantMap &reports, const ObjectPropertyList &extra) {
        ObjectPropertyList properties = extra;
        properties.append(privateValue(QStringLiteral("reportListReports"), reports));
        runProcedure(QStringLiteral("ReportExecuter"), properties);
    };
    // The object is itself a report, so its own id is the report's id and there is no document to
    // pass as a parameter.
    if (isReportAlias(alias)) {
        runReports(QVariantMap{{QStringLiteral("1"),
                                QVariantMap{{QStringLiteral("idReport"), QVariant::fromValue<quint64>(objectInfo.objectId)},
                                            {QStringLiteral("parameters"), QVariantMap()}}}},
                   ObjectPropertyList());
        return;
    }
    if (dictionary(text(mappingAlias)).isEmpty()) {
        ZV_LOG(Log::ErrorMessages) << text("Не найден справочник СоответствиеПечатныхФормСправочникам");
        inform(text("Не найдены настройки печати"));
        return;
    }
    QString view;
    if (ObjectDataUnit *object = contentUnit(objectInfo, parentObjectInfo, ObjectHelper::ObjectInfo())) {
        if (!object->isRefreshed())
            object->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
        // Finds the text that represents the record: the first field whose map has "vf" set gives
        // its "fma", and the value is read from row 0. If there is no such field the view stays
        // empty and printing goes on.
        for (const FieldInfo &field : object->getObjectFields(false)) {
            if (field.toMap().value(QStringLiteral("vf")).toBool()) {
                view = object->getObjectFieldValue(field.toMap().value(QStringLiteral("fma")).toString(), 0).toString();
                break;
            }
        }
    }
    // Sorted, because with several rows this is the order the user sees in the dialog.
    ObjectDataUnit *rows = mappingRows(alias, true);
    if (!rows)
        return;
    const int count = rows->getDataItemsCount();
    if (count == 0) {
        ZV_LOG(Log::ErrorMessages) << text("Для справочника %1 не найдена запись в таблице %2")
                                          .arg(alias, objectAlias(rows->getObjectInfo(), rows->getParentObjectInfo()));
        inform(text("Для справочника %1 не предусмотрена возможность печати").arg(alias));
        return;
    }
    // "ИмяПсевдонима" links a report or an office template: its type says
    // which.
    const QString link = text("ИмяПсевдонима");
    const QString name = text("ПсевдонимОтчета");
    // With a single print form there is nothing to choose, so the dialog is skipped. The type of
    // the link in row 0 selects the way of running it; a type that is neither of the two runs
    // nothing.
    if (count == 1) {
        const QString type = rows->getObjectFieldType(link, 0);
        if (type == text(reportLink)) {
            // The report is found by its alias, not by the link's value. An empty alias ends the
            // call without a message.
            const QString reportAlias = rows->getObjectFieldValue(name, 0).toString();
            if (reportAlias.isEmpty())
                return;
            // A unit marked "forReportExecuter" is used, so filtering it does not change another
            // unit of the same dictionary.
            ObjectDataUnit *reports = contentUnit(dictionary(text("РедакторОтчетов")), ObjectHelper::ObjectInfo(),
                                                  info(QStringLiteral("forReportExecuter")));
            if (!reports)
                return;
            reports->refresh(QStringList{text("РедакторОтчетов.Псевдоним='%1'")
                                             .arg(QString(reportAlias).replace('\'', "''"))},
                             QStringList(), QStringList(), QStringList(), true);
            if (reports->getDataItemsCount() > 0) {
                // One and the same parameter is passed under two names further down, so a report
                // can take the record by either of them.
                const QVariantMap parameter{{QStringLiteral("idObject"), QVariant::fromValue<quint64>(objectInfo.objectId)},
                                            {QStringLiteral("objectTableAlias"), alias},
                                            {QStringLiteral("uuidObject"), QString()},
                                            {QStringLiteral("viewObject"), view}};
                runReports(QVariantMap{{QStringLiteral("1"),
                                        QVariantMap{{QStringLiteral("idReport"),
                                                     QVariant::fromValue<quint64>(reports->getObjectDataItem(0, 100).getId())},
                                                    {QStringLiteral("parameters"),
                                                     QVariantMap{{text("Вариант"), parameter},
                                                                 {text("Документ"), parameter}}}}}},
                           ObjectPropertyList());
            }
            // The unit served to turn the alias into an id. It is deleted after that, and also
            // when the alias led to no report.
            if (objectDataHelper)
                objectDataHelper->deleteObjectDataUnit(reports, false, true);
        } else if (type == text(templateLink)) {
            // For a template the link's value is already the id, so no search is needed. The list
            // has one entry, in the shape the selection dialog returns.
            showReportsFromTemplates(QVariantList{QVariantMap{
                {QStringLiteral("idObject"), QVariant::fromValue<quint64>(objectInfo.objectId)},
                {QStringLiteral("objectTableAlias"), alias},
                {QStringLiteral("idReport"), QVariant::fromValue<quint64>(rows->getObjectFieldValue(link, 0).toULongLong())},
                {QStringLiteral("nameReport"), rows->getObjectFieldValue(name, 0)},
                {QStringLiteral("viewObject"), view},
                {QStringLiteral("typeReport"), type}}});
        }
        return;
    }
    QVariantList entries;
    for (int i = 0; i < rows->getDataItemsCount(); ++i) {
        // Everything showReports needs goes into the entry, because the dialog gives back the
        // chosen entries unchanged. "idReportView" is the text shown to the user.
        entries.append(QVariantMap{
            {QStringLiteral("idObject"), QVariant::fromValue<quint64>(objectInfo.objectId)},
            {QStringLiteral("objectTableAlias"), alias},
            {QStringLiteral("idReport"), QVariant::fromValue<quint64>(rows->getObjectFieldValue(link, i).toULongLong())},
            {QStringLiteral("idReportView"), rows->getObjectFieldView(link, i)},
            {QStringLiteral("nameReport"), rows->getObjectFieldValue(name, i).toString()},
            {QStringLiteral("viewObject"), view},
            {QStringLiteral("typeReport"), rows->getObjectFieldType(link, i)}});
    }
    // The list is empty when the dialog was cancelled or nothing was ticked, and then nothing is
    // printed.
    const QVariantList chosen = showSelectedReportForPrintDialog(entries);
    if (!chosen.isEmpty())
        showReports(chosen, QString(), ObjectPropertyList());
}

// Runs a list of chosen print forms, sorted into two kinds. Templates are executed one by one,
// while the reports are gathered into one map and given to a single run of the executor, together
// with the caller's properties.
void ObjectGuiHelper::showReports(QVariantList objectsInfo, QString fileTemplate, ObjectPropertyList propertyMap)
{
    QVariantMap reports;
    QVariantList templates;
    int counter = 1;
    for (const QVariant &element : objectsInfo) {
        const QVariantMap entry = element.toMap();
        // An entry without one of these keys is passed over and the rest is still printed. The
        // type and the table alias are optional.
        const QStringList required{QStringLiteral("idObject"), QStringLiteral("idReport"), QStringLiteral("nameReport"),
                                   QStringLiteral("viewObject")};
        if (!std::all_of(required.cbegin(), required.cend(), [&entry](const QString &key) { return entry.contains(key); }))
            continue;
        const quint64 idObject = entry.value(QStringLiteral("idObject")).toULongLong();
        const quint64 idReport = entry.value(QStringLiteral("idReport")).toULongLong();
        const QString nameReport = entry.value(QStringLiteral("nameReport")).toString();
        const QString type = entry.value(QStringLiteral("typeReport")).toString();
        // A zero id or an empty name cannot be run, so the entry is dropped before it takes a
        // number.
        if (idObject == 0 || idReport == 0 || nameReport.isEmpty())
            continue;
        // An entry without a type counts as a report, so lists that do not name the type work too.
        if (type.isEmpty() || type == text(reportLink)) {
            const QVariantMap parameter{{QStringLiteral("idObject"), QVariant::fromValue<quint64>(idObject)},
                                        {QStringLiteral("objectTableAlias"), entry.value(QStringLiteral("objectTableAlias")).toString()},
                                        {QStringLiteral("viewObject"), entry.value(QStringLiteral("viewObject")).toString()}};
            // QVariantMap sorts its keys as text, so the number is padded with zeros to keep the
            // order of the choice. The second entry gets "0002" and the tenth "0010"; unpadded,
            // "10" would come before "2".
            reports.insert(QString::number(counter++).rightJustified(4, QLatin1Char('0')).left(4),
                           QVariantMap{{QStringLiteral("idReport"), QVariant::fromValue<quint64>(idReport)},
                                       {QStringLiteral("nameReport"), nameReport},
                                       {QStringLiteral("parameters"),
                                        QVariantMap{{text("Вариант"), parameter}, {text("Документ"), parameter}}}});
        } else if (type == text(templateLink)) {
            templates.append(entry);
        }
    }
    // Called before the test below, so a choice made of templates alone is still executed. An
    // empty list does nothing.
    showReportsFromTemplates(templates);
    if (reports.isEmpty())
        return;
    ObjectPropertyList properties = propertyMap;
    // Without a name from the caller the file is named after the current day and time, down to the
    // minute.
    properties.append(privateValue(
        QStringLiteral("reportListFileName"),
        !fileTemplate.isEmpty()
            ? fileTemplate
            : QStringLiteral("report%1").arg(QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_hh_mm")))));
    properties.append(privateValue(QStringLiteral("reportListReports"), reports));
    runProcedure(QStringLiteral("ReportExecuter"), properties);
}

// For each entry, collects the template's file, its queries and its parameters from four
// dictionaries and starts the template executor with them. An entry whose template or file record
// is missing is skipped, and the next one is tried.
void ObjectGuiHelper::showReportsFromTemplates(QVariantList templatesData)
{
    const ObjectHelper::ObjectInfo unique = info(QStringLiteral("forTemplatesExecutor"));
    for (const QVariant &element : templatesData) {
        const QVariantMap entry = element.toMap();
        const quint64 object = entry.value(QStringLiteral("idObject")).toULongLong();
        const quint64 templateId = entry.value(QStringLiteral("idReport")).toULongLong();
        // "currentObjectId" carries the id of the template, which comes in as "idReport". The id
        // of the printed record goes into the parameters further down.
        ObjectPropertyList properties{privateValue(QStringLiteral("currentObjectId"), QVariant::fromValue(templateId))};
        ObjectDataUnit *templates = contentUnit(dictionary(text("КонструкторШаблонов")), ObjectHelper::ObjectInfo(), unique);
        ObjectDataUnit *queries = contentUnit(dictionary(text("КонструкторШаблоновЗапросы")), ObjectHelper::ObjectInfo(), unique);
        ObjectDataUnit *parameters = contentUnit(dictionary(text("КонструкторШаблоновПараметры")), ObjectHelper::ObjectInfo(), unique);
        ObjectDataUnit *uploads = contentUnit(dictionary(text("ЗагрузкиСистемный")), ObjectHelper::ObjectInfo(), unique);
        // This leaves the method and not just the entry: the same dictionaries would be missing
        // for the following entries too.
        if (!templates || !queries || !parameters || !uploads)
            return;
        // Asking for one code leaves at most the template itself in the unit, so its fields are
        // read from row 0 from here on.
        templates->refresh(QStringList{text("КонструкторШаблонов.Код='%1'").arg(templateId)}, QStringList(),
                           QStringList(), QStringList(), true);
        if (templates->getDataItemsCount() == 0)
            continue;
        // The id of the template's file in the uploads dictionary. It is passed to the executor
        // and used again below to learn the file's extension.
        const quint64 upload = templates->getObjectFieldValue(text("ФайлШаблона"), 0).toULongLong();
        properties.append(privateValue(QStringLiteral("uploadId"), QVariant::fromValue(upload)));
        properties.append(privateValue(QStringLiteral("objectTableAlias"), entry.value(QStringLiteral("objectTableAlias")).toString()));
        properties.append(privateValue(QStringLiteral("templateTypeId"),
                                       QVariant::fromValue<quint64>(templates->getObjectFieldValue(text("ТипШаблона"), 0).toULongLong())));
        // The queries are rows that refer back to the template by its id, so the same id filters
        // them, as it does the parameters later.
        queries->refresh(QStringList{text("КонструкторШаблоновЗапросы.Ссылка='%1'").arg(templateId)}, QStringList(),
                         QStringList(), QStringList(), true);
        QVariantList requests;
        for (int i = 0; i < queries->getDataItemsCount(); ++i) {
            // Reads a field of the current row. It holds i by reference and is therefore made anew
            // in each pass.
            const auto value = [&](const char *field) { return queries->getObjectFieldValue(text(field), i); };
            requests.append(QVariantMap{{QStringLiteral("id"), value("Код")},
                                        {QStringLiteral("alias"), value("ПсевдонимЗапроса")},
                                        {QStringLiteral("is_head"), value("ГлавныйЗапрос")},
                                        {QStringLiteral("text"), value("ТекстЗапроса")},
                                        {QStringLiteral("alias_head"), value("ПсевдонимОсновногоЗапроса")},
                                        {QStringLiteral("alias_key_head"), value("ПсевдонимКлючевогоПоляОсновногоЗапроса")},
                                        {QStringLiteral("alias_key"), value("ПсевдонимПараметраКлючевогоПоля")},
                                        {QStringLiteral("current_row"), 0}});
        }
        properties.append(privateValue(QStringLiteral("requestsList"), requests));
        parameters->refresh(QStringList{text("КонструкторШаблоновПараметры.Ссылка='%1'").arg(templateId)}, QStringList(),
                            QStringList(), QStringList(), true);
        // Turns true as soon as one parameter is found that the record cannot fill in. If all of
        // them take the record, the executor gets false.
        bool showParams = false;
        QVariantList params;
        // Written in capitals because the parameter's alias is raised to capitals before the
        // comparison, so "Document" and "document" are both recognised.
        const QStringList documentAliases{QStringLiteral("DOCUMENT"), text("Документ").toUpper(), QStringLiteral("VARIANT"),
                                          text("Вариант").toUpper()};
        for (int i = 0; i < parameters->getDataItemsCount(); ++i) {
            const auto value = [&](const char *field) { return parameters->getObjectFieldValue(text(field), i); };
            QVariant defaultValue = value("УХ_П_Запись");
            QString defaultView = parameters->getObjectFieldView(text("УХ_П_Запись"), i);
            QString type = value("УХ_З_Запись").toString();
            if (documentAliases.contains(value("ПсевдонимПараметра").toString().toUpper())) {
                // The type text keeps an id in its second part, between "#" signs. For the record
                // 42 the text "x#5#y" becomes "x#42#y", and the default value and its display text
                // change with it, so the three agree.
                QStringList parts = type.split(QLatin1Char('#'));
                // A type with fewer than two parts has no place for an id. Such a parameter keeps
                // its stored default.
                if (parts.size() >= 2) {
                    parts[1] = QString::number(object);
                    type = parts.join(QLatin1Char('#'));
                    defaultValue = QVariant::fromValue(object);
                    defaultView = entry.value(QStringLiteral("viewObject")).toString();
                }
            } else {
                // A parameter not named after the document or variant keeps its stored default,
                // and the user may want to change it.
                showParams = true;
            }
            params.append(QVariantMap{{QStringLiteral("id"), value("Код")},
                                      {QStringLiteral("name"), value("НаименованиеПараметра")},
                                      {QStringLiteral("alias"), value("ПсевдонимПараметра")},
                                      {QStringLiteral("param_type"), type},
                                      {QStringLiteral("default_value"), defaultValue},
                                      {QStringLiteral("default_view"), defaultView},
                                      {QStringLiteral("is_required"), value("Обязательный")},
                                      {QStringLiteral("is_list"), value("Список")}});
        }
        properties.append(privateValue(QStringLiteral("paramsList"), params));
        properties.append(privateValue(QStringLiteral("showParams"), showParams));
        properties.append(privateValue(QStringLiteral("showFileDialog"), false));
        // The record of the uploaded file is needed for its type, which gives the produced
        // document its extension. Without the record the template is not run.
        uploads->refresh(QStringList{text("ЗагрузкиСистемный.Код='%1'").arg(upload)}, QStringList(), QStringList(),
                         QStringList(), true);
        if (uploads->getDataItemsCount() == 0)
            continue;
        // The document is named after the template file's display text,
        // extension and all ("накладная.odt_<uuid>.odt"). The text comes
        // from stored data: only its last path segment is used, so the
        // document stays in the temporary directory.
        // A long display text is cut to leave a name the file system takes
        // (255 bytes), the uuid and the extension whole.
        const QString fileName = fileNamePart(templates->getObjectFieldView(text("ФайлШаблона"), 0));
        const QString suffix = fileNamePart(uploads->getObjectFieldValue(text("ТипФайла"), 0).toString());
        // The new uuid gives each document its own name, so printing the same template again does
        // not write over a document that is still open. The type passes through fileNamePart as
        // well, because it too becomes part of the path.
        const QString tail = QStringLiteral("_%1.%2").arg(systemUtils->generateUuid(), suffix);
        properties.append(privateValue(QStringLiteral("offlineFileName"),
                                       QStringLiteral("%1/%2")
                                           .arg(systemUtils->getTmpDir(true), SystemUtils::fitFileName(fileName, tail))));
        // Started last, as the procedure gets everything through these properties.
        runProcedure(QStringLiteral("ReportsFromTemplatesExecutor"), properties);
    }
}

// ---- the selection dialog ---------------------------------------------------------------------

QVariantList ObjectGuiHelper::showSelectedReportForPrintDialog(QVariantList reportPrintListSelected)
{
    // Made without a parent, so it has to be deleted at the end of this method. The tree already
    // holds the common item under which the print forms are placed.
    const zvprintforms::SelectionDialog made = zvprintforms::makeSelectionDialog(nullptr, 600, 600);
    QDialog *dialog = made.dialog;
    QTreeWidget *tree = made.tree;
    QTreeWidgetItem *all = made.all;
    // Connected before the tree is filled, so the slot also runs while rows receive their text and
    // check state, not just for clicks of the user.
    connect(tree, SIGNAL(itemChanged(QTreeWidgetItem*,int)), this,
            SLOT(listReportPrintTreeWidgetItemChanged(QTreeWidgetItem*,int)));
    // Another mark than the one in showReportsFromTemplates, so the lookups for the icons use
    // units of their own.
    const ObjectHelper::ObjectInfo unique = info(QStringLiteral("forTemplatesExecutor1"));
    for (const QVariant &element : reportPrintListSelected) {
        const QVariantMap entry = element.toMap();
        auto *item = new QTreeWidgetItem(all);
        // Without the user-checkable flag the row would show a box that cannot be clicked.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        const QString view = entry.value(QStringLiteral("idReportView")).toString();
        item->setText(0, view);
        item->setToolTip(0, view);
        // The whole entry is kept on the row. It is what the method returns for a ticked row, so
        // the caller gets its own data back with no search by text.
        item->setData(0, Qt::UserRole, entry);
        item->setCheckState(0, Qt::Unchecked);
        // An icon is looked up for templates only; a report stays without one. Every "continue"
        // from here on merely leaves out the icon, as the row is already complete and can be
        // chosen.
        if (entry.value(QStringLiteral("typeReport")).toString() != text(templateLink))
            continue;
        ObjectDataUnit *templates = contentUnit(dictionary(text("КонструкторШаблонов")), ObjectHelper::ObjectInfo(), unique);
        if (!templates)
            continue;
        templates->refresh(QStringList{text("КонструкторШаблонов.Код='%1'")
                                           .arg(entry.value(QStringLiteral("idReport")).toULongLong())},
                           QStringList(), QStringList(), QStringList(), true);
        if (templates->getDataItemsCount() == 0)
            continue;
        // The picture belongs to the template's type and not to the template, hence a second query
        // by the type's code.
        const quint64 type = templates->getObjectFieldValue(text("ТипШаблона"), 0).toULongLong();
        ObjectDataUnit *types = contentUnit(dictionary(text("ТипыШаблонов")), ObjectHelper::ObjectInfo(), unique);
        if (!types)
            continue;
        types->refresh(QStringList{text("ТипыШаблонов.Код='%1'").arg(type)}, QStringList(), QStringList(),
                       QStringList(), true);
        if (types->getDataItemsCount() == 0 || !guiHelper)
            continue;
        // A type without a usable picture gets the theme's default image.
        const QImage image = guiHelper->loadImageFromData(types->getObjectFieldValue(text("Картинка"), 0).toString(),
                                                          QStringLiteral("default_image"));
        item->setIcon(0, QIcon(QPixmap::fromImage(image)));
    }
    // Set once more after the rows are in place, so the dialog opens with nothing ticked.
    all->setCheckState(0, Qt::Unchecked);
    tree->resizeColumnToContents(0);

    QVariantList result;
    if (dialog->exec() == QDialog::Accepted) {
        // The iterator starts at the common item and goes on in tree order, so the result has the
        // order of the entries given.
        for (QTreeWidgetItemIterator it(all); *it; ++it) {
            QTreeWidgetItem *item = *it;
            // The common item and "select all" carry check marks but no print form, so they must
            // not get into the result.
            if (item != all && !zvprintforms::isSelectAll(item) && item->checkState(0) != Qt::Unchecked)
                result.append(item->data(0, Qt::UserRole));
        }
    }
    // The ticked entries have been copied into the result by now, so the rows may go with the
    // dialog.
    dialog->deleteLater();
    return result;
}

void ObjectGuiHelper::listReportPrintTreeWidgetItemChanged(QTreeWidgetItem *item, int column)
{
    // The column does not matter: the item itself carries what is needed to bring the check marks
    // into agreement.
    Q_UNUSED(column)
    zvprintforms::keepChecksConsistent(item);
}
