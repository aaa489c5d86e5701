/*
 * Fills an office template with the results of a tree of queries and writes the document under the
 * chosen name. executeOperation reads the run's settings, loads an executor's requests and
 * parameters when no template is given, then calls createTemplate directly or leaves that to the
 * parameter dialog's signal. createTemplate gathers the parameter values, copies the template
 * beside the target name, runs the head requests with their children and hands the flat list of
 * instances to the filler for the template's type. requestsList holds request definitions until
 * the tree has run and instances afterwards, so the order of these steps matters.
 */
#include "templatefillerprocedurebusinesslogic.h"

#include "basebusinesslogic.h"
#include "dbstoredfile.h"
#include "dbutils.h"
#include "filewriter.h"
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldmultilineedit.h"
#include "objectbasetemplate.h"
#include "objectdataunit.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"
#include "projectsettings.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "templatefill.h"
#include "templatewords.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

// The alias serves both to look the dictionary up and as the table prefix in the conditions of
// savedValuesUnit, so the two change together.
const QString savedValuesAlias = QStringLiteral("ПользовательскиеЗначенияПараметров");
// The parameters that carry the record the report starts from: never
// replaced by saved values.
bool isContextAlias(const QString &alias)
{
    // Compared in upper case, so "Document" and "Документ" count as context parameters just as
    // "DOCUMENT" does.
    const QString upper = alias.toUpper();
    return upper == QLatin1String("DOCUMENT") || upper == QStringLiteral("ДОКУМЕНТ") || upper == QLatin1String("VARIANT")
           || upper == QStringLiteral("ВАРИАНТ");
}

// The raw property passes straight into an ObjectPropertyPointer. The field frames mark theirs
// private; the properties of the dialog itself keep the default.
ObjectPropertyPointer valueProperty(const QString &name, const QVariant &value, bool privateProperty = false)
{
    auto *property = new ObjectQVariantProperty(name, value);
    property->privateProperty = privateProperty;
    return ObjectPropertyPointer(property);
}

// The saved-values dictionary's unit with the rows of this record, this
// dictionary and this user (null when the dictionary is missing).
ObjectDataUnit *savedValuesUnit(quint64 recordId, const QString &dictionaryAlias)
{
    // The helpers are global pointers that may be null. Callers get the same null as for an
    // unknown dictionary and need one check for both.
    if (!objectHelper || !objectDataHelper)
        return nullptr;
    const ObjectHelper::ObjectInfo dictionary = objectHelper->getObjectByAlias(
        savedValuesAlias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")), ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    if (dictionary.objectId == 0)
        return nullptr;
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(dictionary, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
    if (!unit)
        return nullptr;
    // The three conditions together pick one user's values for one record of one dictionary.
    // saveUsersParams writes the same three fields, and both readers take row 0 as the saved set.
    // The values are bound, so an alias with a quote in it cannot alter the condition.
    unit->refresh(QStringList{QStringLiteral("%1.Ссылка = :record").arg(savedValuesAlias),
                              QStringLiteral("%1.ПсевдонимВызывающегоСправочника = :dictionary").arg(savedValuesAlias),
                              QStringLiteral("%1.Пользователь = :user").arg(savedValuesAlias)},
                  QueryBindValueList{QueryBindValue(QStringLiteral("record"), QVariant::fromValue(recordId)),
                                     QueryBindValue(QStringLiteral("dictionary"), dictionaryAlias),
                                     QueryBindValue(QStringLiteral("user"),
                                                    QVariant::fromValue<quint64>(globalProjectSettings.getUser().id))},
                  QStringList(), QStringList(), QStringList(), true);
    // A unit without rows is a normal result: nothing was saved yet. Callers tell it from a
    // failure by getDataItemsCount().
    return unit;
}

// Stands in a child request's text where the link value of the parent's row belongs;
// execSubrequest replaces it anew for each parent row.
const QString parentValueMarker = QStringLiteral("#ЗначениеОсновногоЗапроса#");
// The bind name a non-numeric parent value goes in under (values are never
// pasted into a query's text).
const QString parentValueBind = QStringLiteral("zvParentKeyValue");

// A part of a parameter's type text "<type>#<value>#<options>" (a "#" of
// the value written escaped, templatefill::typeTextParts).
QString section(const QString &text, int index)
{
    // An index past the last part gives an empty string, so a type text without a value or options
    // reads as having empty ones.
    return templatefill::typeTextParts(text).value(index);
}

// Replace values are pasted into the query text by the query executor,
// which takes numbers (and lists of them) only: a text parameter goes in
// as a bound value alone.
bool isPasteable(const QString &text)
{
    // Takes "12", "-3.5" and "3, 5,8"; refuses an empty text, "1e5", "3," and anything with
    // letters or quotes. A decimal comma is read as a list separator: "1,5" passes as the two
    // numbers 1 and 5.
    static const QRegularExpression pattern(QStringLiteral("^\\s*-?\\d+(\\.\\d+)?(\\s*,\\s*-?\\d+(\\.\\d+)?)*\\s*$"));
    return pattern.match(text).hasMatch();
}

void addReplaceValue(QueryBindValueList &values, const QString &alias, const QVariant &value)
{
    // A value of another shape is left out without an error. A single value still reaches the
    // query through the bound values, which createTemplate fills beside these.
    if (isPasteable(value.toString()))
        values.append(QueryBindValue(alias, value));
}

bool isInteger(const QString &text)
{
    // Eighteen digits at most, so that the number fits a signed 64-bit integer, whose largest
    // value has nineteen. A longer number, a fraction or one with spaces is not an integer here
    // and goes into the query as a bound value.
    static const QRegularExpression pattern(QStringLiteral("^-?\\d{1,18}$"));
    return pattern.match(text).hasMatch();
}

// The parameters' fields are added after the dialog's button row: the
// fields go to the top at their own heights, the rest of the height below
// them, the buttons at the foot (they floated in the middle of the room
// above the fields).
void placeFieldsAboveButtons(const QList<QWidget *> &frames)
{
    // The dialog puts the frames into one parent, so the first frame's parent gives the layout to
    // rearrange. With no frames, or a layout that is not a box, nothing is moved.
    QWidget *holder = frames.isEmpty() ? nullptr : frames.first()->parentWidget();
    auto *layout = holder ? qobject_cast<QBoxLayout *>(holder->layout()) : nullptr;
    if (!layout)
        return;
    QList<QLayoutItem *> rest;
    // Walked from the end because takeAt shifts the later items down; prepend then restores the
    // original order. With the items buttons, field A, field B, the fields stay and the buttons
    // end up in rest.
    for (int i = layout->count() - 1; i >= 0; --i) {
        QLayoutItem *item = layout->itemAt(i);
        // Spacers and nested layouts have no widget and count as the rest too, so they move below
        // the fields with the buttons.
        if (!item->widget() || !frames.contains(item->widget()))
            rest.prepend(layout->takeAt(i));
    }
    // A fixed vertical policy keeps each frame at its hinted height; otherwise the frames would
    // share the spare height with the stretch.
    for (QWidget *frame : frames)
        frame->setSizePolicy(frame->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // Added between the fields and the returned items: its place in the layout is what pushes the
    // buttons to the foot.
    layout->addStretch(1);
    for (QLayoutItem *item : qAsConst(rest)) {
        if (QWidget *widget = item->widget())
            widget->setSizePolicy(widget->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        // takeAt gave the item up to this function, and addItem gives it back to the layout. An
        // item left out here would be leaked and its widget no longer laid out.
        layout->addItem(item);
    }
}

} // namespace

TemplateFillerProcedureBusinessLogic::TemplateFillerProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                           const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("TemplateFillerProcedureBusinessLogic"));
    // Registered under its name so that Qt can carry the list as an argument of queued calls.
    qRegisterMetaType<QueryBindValueList>("QueryBindValueList");
}

// Copies the run's settings from the properties into members, as the dialog may start
// createTemplate later, when the properties are out of reach. The operation's name plays no part.
// Ids, texts and lists that are not given become 0 or empty.
void TemplateFillerProcedureBusinessLogic::executeOperation(const QString &operation,
                                                            const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    currentObjectId = propertyValue(properties, QStringLiteral("currentObjectId")).toULongLong();
    objectTableAlias = propertyValue(properties, QStringLiteral("objectTableAlias")).toString();
    uploadId = propertyValue(properties, QStringLiteral("uploadId")).toULongLong();
    templateTypeId = propertyValue(properties, QStringLiteral("templateTypeId")).toULongLong();
    requestsList = propertyValue(properties, QStringLiteral("requestsList")).toList();
    paramsList = propertyValue(properties, QStringLiteral("paramsList")).toList();
    offlineMode = propertyValue(properties, QStringLiteral("offlineMode")).toBool();
    offlineFileName = propertyValue(properties, QStringLiteral("offlineFileName")).toString();
    // Tells a flag that was not given from one given as false. toBool() alone reads both as false,
    // and showParams, whose fallback is true, would then be off for every caller that does not
    // name it.
    const auto flag = [&](const char *name, bool fallback) {
        const QVariant value = propertyValue(properties, QString::fromLatin1(name));
        return value.isValid() ? value.toBool() : fallback;
    };
    showParams = flag("showParams", true);
    showFileDialog = flag("showFileDialog", true);
    useUserCustomSettings = flag("useUserCustomSettings", true);
    replaceNewParamsInExecutor = flag("replaceNewParamsInExecutor", false);
    executorId = propertyValue(properties, QStringLiteral("executorId")).toULongLong();
    // Filled again only at the end of createTemplate, so after a run that stops early it is empty
    // instead of naming the document of the run before.
    writtenFileName.clear();
    parameterFieldEdits.clear();
    // A run from the list of the executors: its command gives the current
    // record (with the chosen ones, "selectedItemsIds") and no template.
    if (uploadId == 0 && executorId == 0 && findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("selectedItemsIds")))
        executorId = currentObjectId;
    if (uploadId == 0 && executorId != 0 && !loadExecutor(properties))
        return;
    // Comes after loadExecutor, which replaces paramsList and may switch the saved values off;
    // done earlier, the overlay would be lost.
    if (useUserCustomSettings)
        fillUsersParams();
    // Without a dialog the values come from paramsList as it stands now, saved values included.
    // The two arguments fit the dialog's signal and are not used.
    if (offlineMode || !showParams) {
        createTemplate(0, QVariant());
        return;
    }
    showParametersDialog(properties);
}

// ---- the parameters ---------------------------------------------------------------------------------

bool TemplateFillerProcedureBusinessLogic::loadExecutor(const ObjectPropertyList &properties)
{
    // An executor record keeps a template with values of its parameters of
    // its own: the run fills that template with them, and what the user
    // enters becomes the executor's values (unless the caller says
    // otherwise). The ids go into the queries as numbers.
    if (!queryExecutor || !systemUtils)
        return false;
    const auto run = [this](const QString &text) {
        return queryExecutor->execQuery(text, QueryExecutor::QueryParams(5), false, QueryBindValueList(),
                                        QueryBindValueList(), !offlineMode);
    };
    // The names after AS are the keys getRecordValue is asked for below; a name changed here must
    // be changed there as well.
    const QueryExecutor::QueryResult head = run(
        QStringLiteral("SELECT исп.Наименование AS Наименование, исп.Шаблон AS Шаблон, исп.Шаблон.ФайлШаблона AS Файл, "
                       "исп.Шаблон.ТипШаблона AS Тип FROM ИсполнительШаблонов исп WHERE исп.Код = %1")
            .arg(executorId));
    if (!head.result)
        return false;
    // An executor that does not exist and one without a template both give 0 here and end with the
    // same message.
    const quint64 templateId =
        head.records.isEmpty() ? 0 : head.getRecordValue(QStringLiteral("Шаблон"), head.records.first()).toULongLong();
    if (templateId == 0) {
        fail(QStringLiteral("У исполнителя шаблонов не указан шаблон"));
        return false;
    }
    // An upload id of 0 is not refused at this point: createTemplate stops on it before a file is
    // made or a request runs.
    uploadId = head.getRecordValue(QStringLiteral("Файл"), head.records.first()).toULongLong();
    templateTypeId = head.getRecordValue(QStringLiteral("Тип"), head.records.first()).toULongLong();

    // The order matters beyond display: head requests run in list order, and the children of a
    // parent row do too, so it fixes the order of the instances the fillers receive.
    const QueryExecutor::QueryResult requests = run(
        QStringLiteral("SELECT зап.Код AS Код, зап.ПсевдонимЗапроса AS Псевдоним, зап.ГлавныйЗапрос AS Главный, зап.ТекстЗапроса AS "
                       "Текст, зап.ПсевдонимОсновногоЗапроса AS Основной, зап.ПсевдонимКлючевогоПоляОсновногоЗапроса AS Ключ, "
                       "зап.ПсевдонимПараметраКлючевогоПоля AS Параметр FROM КонструкторШаблоновЗапросы зап WHERE зап.Ссылка = %1 "
                       "ORDER BY зап.Код")
            .arg(templateId));
    if (!requests.result)
        return false;
    // Whatever requests the caller gave are dropped, but only once the query has succeeded.
    requestsList.clear();
    for (const QVariant &record : requests.records) {
        // The column names are Cyrillic literals in UTF-8, so they are read with fromUtf8;
        // fromLatin1, used elsewhere for the English property names, would garble them.
        const auto value = [&](const char *column) {
            return requests.getRecordValue(QString::fromUtf8(column), record);
        };
        // The same keys as in a list given by the caller: execHeadRequest and execSubrequest read
        // "text" and the link keys, and the fillers move "current_row", which starts at the first
        // row.
        requestsList.append(QVariantMap{{QStringLiteral("id"), value("Код")},
                                        {QStringLiteral("alias"), value("Псевдоним").toString()},
                                        {QStringLiteral("is_head"), value("Главный").toBool()},
                                        {QStringLiteral("text"), value("Текст").toString()},
                                        {QStringLiteral("alias_head"), value("Основной").toString()},
                                        {QStringLiteral("alias_key_head"), value("Ключ").toString()},
                                        {QStringLiteral("alias_key"), value("Параметр").toString()},
                                        {QStringLiteral("current_row"), 0}});
    }

    // УХ_З_Запись holds the whole type text with the value inside it, УХ_П_Запись the value's
    // view. replaceParamsInExecutor writes these same two columns back, so the next run starts
    // from what was entered.
    const QueryExecutor::QueryResult parameters = run(
        QStringLiteral("SELECT пар.Код AS Код, пар.ПсевдонимПараметра AS Псевдоним, пар.НаименованиеПараметра AS Наименование, "
                       "пар.УХ_З_Запись AS Тип, пар.УХ_П_Запись AS Представление, пар.Обязательный AS Обязательный "
                       "FROM ИсполнительШаблоновПараметры пар WHERE пар.Ссылка = %1 ORDER BY пар.Код")
            .arg(executorId));
    if (!parameters.result)
        return false;
    paramsList.clear();
    for (const QVariant &record : parameters.records) {
        const auto value = [&](const char *column) {
            return parameters.getRecordValue(QString::fromUtf8(column), record);
        };
        paramsList.append(QVariantMap{{QStringLiteral("id"), value("Код")},
                                      {QStringLiteral("alias"), value("Псевдоним").toString()},
                                      {QStringLiteral("name"), value("Наименование").toString()},
                                      {QStringLiteral("param_type"), value("Тип").toString()},
                                      {QStringLiteral("default_view"), value("Представление").toString()},
                                      {QStringLiteral("is_required"), value("Обязательный").toBool()}});
    }

    // The defaults below apply only where the caller said nothing; a flag given as false stays
    // false.
    const auto given = [&](const char *name) { return propertyValue(properties, QString::fromLatin1(name)).isValid(); };
    if (!given("objectTableAlias"))
        objectTableAlias = QStringLiteral("ИсполнительШаблонов");
    // Replaces the record the run came from: with saved values switched on, they are then kept per
    // executor, not per chosen record.
    currentObjectId = executorId;
    if (!given("replaceNewParamsInExecutor"))
        replaceNewParamsInExecutor = true;
    // fillUsersParams runs after this method and would cover the executor's own values with the
    // user's earlier ones, hence the switch to off.
    if (!given("useUserCustomSettings"))
        useUserCustomSettings = false;
    // With the file dialog off, createTemplate takes offlineFileName even in a run with a window,
    // which is why a name is made just below.
    if (!given("showFileDialog"))
        showFileDialog = false;
    if (offlineFileName.isEmpty() && objectDataHelper) {
        // The document goes to the temporary directory under the upload's
        // own name (its file-name part only).
        const QFileInfo upload(objectDataHelper->getUploadName(uploadId).section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1));
        // The generated id keeps two runs of one template from writing to the same temporary file;
        // fitFileName gets it as a suffix so that a long name is shortened before it and the id
        // survives.
        offlineFileName = QStringLiteral("%1/%2")
                              .arg(systemUtils->getTmpDir(true),
                                   SystemUtils::fitFileName(upload.completeBaseName(),
                                                            QStringLiteral("_%1.%2").arg(systemUtils->generateUuid(),
                                                                                         upload.suffix())));
    }
    return true;
}

// Lays the values the user entered last time over paramsList, so that the dialog opens with them
// and a run without a dialog uses them. Entries are matched by alias with case respected; one
// whose parameter has left the template is passed over.
void TemplateFillerProcedureBusinessLogic::fillUsersParams()
{
    ObjectDataUnit *unit = savedValuesUnit(currentObjectId, objectTableAlias);
    if (!unit) {
        if (systemUtils)
            systemUtils->hideWaitDialog(QString(), true);
        if (!offlineMode && systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Ошибка получения модуля данных '%1'").arg(savedValuesAlias),
                                          QString(), QString(), QString(), 0, 3);
        // Not fatal: executeOperation goes on with the values paramsList already has.
        return;
    }
    if (unit->getDataItemsCount() == 0)
        return;
    // The field holds a JSON array of strings, each of them the JSON text of one object, as
    // saveUsersParams writes it; that is why there are two parsing steps. A text that is not JSON
    // gives an empty array and changes nothing.
    const QJsonArray saved =
        QJsonDocument::fromJson(unit->getObjectFieldValue(QStringLiteral("СтруктураЗначений"), 0).toString().toUtf8()).array();
    for (const QJsonValue &element : saved) {
        const QJsonObject entry = QJsonDocument::fromJson(element.toString().toUtf8()).object();
        const QString alias = entry.value(QStringLiteral("alias")).toVariant().toString();
        if (isContextAlias(alias))
            continue;
        // The search does not stop at the first match, so parameters sharing an alias all get the
        // saved value.
        for (int i = 0; i < paramsList.size(); ++i) {
            QVariantMap parameter = paramsList.at(i).toMap();
            if (parameter.value(QStringLiteral("alias")).toString() != alias)
                continue;
            // Split into parts, changed and joined again, so that the type and the options survive
            // and a "#" in the value is escaped. With the saved value 7, "T#1#O" becomes "T#7#O".
            // A type text without a value part is left as it is.
            QStringList parts = templatefill::typeTextParts(parameter.value(QStringLiteral("param_type")).toString());
            if (parts.size() >= 2) {
                parts[1] = entry.value(QStringLiteral("value")).toVariant().toString();
                parameter.insert(QStringLiteral("param_type"), templatefill::typeText(parts));
                parameter.insert(QStringLiteral("default_view"), entry.value(QStringLiteral("view")).toVariant().toString());
            }
            // parameter is a copy of the list's element; without this assignment the change would
            // be lost.
            paramsList[i] = parameter;
        }
    }
}

// Builds a dialog with one field frame per parameter and keeps the editors in parameterFieldEdits.
// The run itself starts when the dialog sends its signal, and createTemplate then reads the values
// from those editors.
void TemplateFillerProcedureBusinessLogic::showParametersDialog(const ObjectPropertyList &properties)
{
    auto *dialogTemplate = new ObjectBaseTemplate();
    dialogTemplate->setObjectType(QStringLiteral("widget"));
    dialogTemplate->setObjectClass(QStringLiteral("setTemplateParametersDialog"));
    dialogTemplate->setObjectName(QStringLiteral("ОкноРедактораПараметровШаблона"));
    // The caller's properties are passed on with three added. isExistsUnvalidFields is the
    // dialog's sign that a required value is absent; createTemplate clears and sets it on each
    // attempt.
    ObjectPropertyList dialogProperties = properties;
    dialogProperties << valueProperty(QStringLiteral("isExistsUnvalidFields"), false)
                     << valueProperty(QStringLiteral("isDialog"), true) << valueProperty(QStringLiteral("modal"), true);
    ObjectWidget *dialog = ObjectWidgetCreator::createObjectWidget(dialogTemplate, dialogProperties, nullptr, nullptr, true);
    if (!dialog) {
        // With no widget made, nobody has taken the template over, so its tree is freed here. The
        // frame templates below follow the same rule.
        ObjectBaseTemplate::deleteTree(dialogTemplate);
        return;
    }
    parametersDialog = dialog;
    // Connected by text, so the signatures are compared at run time: a changed parameter list of
    // createTemplate compiles, but the button then does nothing.
    connect(dialog, SIGNAL(userSignal(int,QVariant)), this, SLOT(createTemplate(int,QVariant)));
    QList<QWidget *> frames;
    for (const QVariant &element : qAsConst(paramsList)) {
        const QVariantMap parameter = element.toMap();
        const QString type = parameter.value(QStringLiteral("param_type")).toString();
        // The third part of the type text is a JSON object. When it is absent or unreadable the
        // map is empty and "ml" counts as false.
        const QVariantMap options = QJsonDocument::fromJson(section(type, 2).toUtf8()).object().toVariantMap();
        FieldInfo field;
        // The parameter's type supplies the field's description, which decides its editor; the
        // parameter's own name, value and view are laid over it below. Without the helper the
        // field starts from an empty description.
        if (objectHelper) {
            const ObjectHelper::ObjectInfo typeInfo = objectHelper->getObjectByAlias(
                section(type, 0), ObjectHelper::ObjectInfo(QStringLiteral("common_type")),
                ObjectHelper::ObjectInfo(QStringLiteral("common_types")));
            field = objectHelper->getObject(QString(), typeInfo, ObjectHelper::ObjectInfo(), true);
        }
        QVariantMap map = field.toMap();
        const QString name = parameter.value(QStringLiteral("name")).toString();
        map.insert(QStringLiteral("fn"), name);
        // This key carries the alias through the editor: createTemplate reads it back to know
        // which parameter a value belongs to.
        map.insert(QStringLiteral("fma"), parameter.value(QStringLiteral("alias")).toString());
        map.insert(QStringLiteral("c"), name);
        map.insert(QStringLiteral("d"), name);
        map.insert(QStringLiteral("cvl"), section(type, 1));
        map.insert(QStringLiteral("cv"), parameter.value(QStringLiteral("default_view")).toString());
        // The type's own properties are taken first and only "ml" is set in them, so the others
        // stay. createTemplate and replaceParamsInExecutor look for the flag at this same place.
        QVariantMap fieldProperties = map.value(QStringLiteral("p")).toMap();
        fieldProperties.insert(QStringLiteral("ml"), options.value(QStringLiteral("ml"), false).toBool());
        map.insert(QStringLiteral("p"), fieldProperties);
        map.insert(QStringLiteral("nf"), parameter.value(QStringLiteral("is_required")).toBool());
        field.fromMap(map);

        auto *frameTemplate = new ObjectBaseTemplate();
        frameTemplate->setObjectType(QStringLiteral("widget"));
        frameTemplate->setObjectName(QStringLiteral("baseFieldFrame for %1").arg(name));
        frameTemplate->setObjectClass(QStringLiteral("baseFieldFrame"));
        frameTemplate->addObjectProperty(valueProperty(QStringLiteral("fieldFrameCaption"), QStringLiteral("%1:").arg(name), true), false);
        frameTemplate->addObjectProperty(valueProperty(QStringLiteral("fieldFrameDescription"), name, true), false);
        frameTemplate->addObjectProperty(
            ObjectPropertyPointer(new ObjectFieldInfoProperty(QStringLiteral("fieldFrameFieldInfo"), field, true)), false);
        frameTemplate->addObjectProperty(valueProperty(QStringLiteral("fieldFrameLabelSize"), 200, true), false);
        frameTemplate->addObjectProperty(valueProperty(QStringLiteral("fieldFrameEditSize"), QStringLiteral("allSpace"), true), false);
        ObjectWidget *frame = ObjectWidgetCreator::createObjectWidget(frameTemplate, ObjectPropertyList(), nullptr, nullptr, true);
        if (!frame) {
            ObjectBaseTemplate::deleteTree(frameTemplate);
            // One frame that cannot be made costs its parameter only; the dialog opens with the
            // rest.
            continue;
        }
        frame->refreshWidget();
        // Made without a parent, the frame is named for the accessibility
        // bus as the dialog places it.
        dialog->addChildWidget(frame->getWidget(), frame);
        if (QWidget *w = frame->getWidget())
            frames.append(w);
        // Kept in the order of the parameters, which is also the order in which absent values are
        // named to the user.
        for (QObject *edit : frame->getFieldEdits())
            parameterFieldEdits.append(edit);
    }
    // Needs the frames to be in the dialog already, since it finds the layout through their
    // parent.
    placeFieldsAboveButtons(frames);
    dialog->refreshWidget();
    dialog->showWidget();
}

// Called for each editor in turn, and each call reads the executor's records again. False means
// the dictionary could not be opened, and createTemplate then ends the run.
bool TemplateFillerProcedureBusinessLogic::replaceParamsInExecutor(FieldEdit *edit, const QString &alias)
{
    // The executor's records of the parameter get the entered value (the
    // value section of their type text) and its view.
    const QString dictionaryAlias = QStringLiteral("ИсполнительШаблоновПараметры");
    ObjectDataUnit *unit = nullptr;
    if (objectHelper && objectDataHelper) {
        const ObjectHelper::ObjectInfo dictionary = objectHelper->getObjectByAlias(
            dictionaryAlias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        if (dictionary.objectId != 0)
            unit = objectDataHelper->getContentDataUnit(dictionary, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
    }
    if (!unit) {
        fail(QStringLiteral("Ошибка получения модуля данных '%1'").arg(dictionaryAlias));
        return false;
    }
    unit->refresh(QStringList{QStringLiteral("%1.Ссылка = %2").arg(dictionaryAlias).arg(executorId)}, QStringList(),
                  QStringList(), QStringList(), true);
    // Read from the editor's field, where showParametersDialog put the flag, and not from the
    // stored type text.
    const bool multiple = edit->getFieldInfo().toMap().value(QStringLiteral("p")).toMap().value(QStringLiteral("ml")).toBool();
    // Null for an editor of another class; a parameter marked as a list is then left unwritten.
    auto *multiLine = qobject_cast<FieldMultiLineEdit *>(edit);
    for (int i = 0; i < unit->getDataItemsCount(); ++i) {
        systemUtils->refreshWaitDialog(-1, true);
        // Goes through all the records instead of stopping at the first, so each record with this
        // alias is updated.
        if (unit->getObjectFieldValue(QStringLiteral("ПсевдонимПараметра"), i).toString() != alias)
            continue;
        QStringList parts = templatefill::typeTextParts(unit->getObjectFieldValue(QStringLiteral("УХ_З_Запись"), i).toString());
        if (parts.size() < 2)
            continue;
        QString view;
        if (multiple) {
            // A list of values keeps its JSON text in both places.
            if (!multiLine)
                continue;
            // The JSON array of the chosen values, the form the branch without a dialog in
            // createTemplate parses when the executor is next run.
            parts[1] = multiLine->getField(true).toMap().value(QStringLiteral("cvl")).toString();
            view = parts.at(1);
        } else {
            parts[1] = edit->getValue().toString();
            view = edit->getView();
        }
        // The new texts are set in the unit first, because getObjectFieldsWithValues below takes
        // them from row i of the unit.
        unit->setObjectFieldValue(QStringLiteral("УХ_П_Запись"), view, i, false);
        // Escaped: a "#" of the value would end it at the next reading.
        unit->setObjectFieldValue(QStringLiteral("УХ_З_Запись"), templatefill::typeText(parts), i, false);
        const quint64 id = unit->getObjectDataItem(i, 100).getId();
        // The value and its view alone are written: the record's other
        // fields, read here a moment before, may meanwhile have been changed
        // by another session.
        const ObjectOperationResult result = objectDataHelper->updateObject(
            unit->getDataPurpose(), id,
            unit->getObjectFieldsWithValues(i, {QStringLiteral("УХ_П_Запись"), QStringLiteral("УХ_З_Запись")}), false);
        // The report is made all the same; the log keeps the refusal.
        if (result.result != QLatin1String("SUCCESS"))
            ZV_LOG(Log::ErrorMessages) << "TemplateFillerProcedureBusinessLogic::the executor's parameter" << alias
                                       << "was not written:" << result.errorMessage;
    }
    return true;
}

// Keeps one row per record, dictionary and user: the first run inserts it, later ones write over
// it. Each string of the list is the JSON text of one parameter. False means the user has already
// been told through fail() and the run must end.
bool TemplateFillerProcedureBusinessLogic::saveUsersParams(const QStringList &valuesStructure)
{
    ObjectDataUnit *unit = savedValuesUnit(currentObjectId, objectTableAlias);
    if (!unit) {
        fail(QStringLiteral("Ошибка получения модуля данных '%1'").arg(savedValuesAlias));
        return false;
    }
    // A separate list of fields receives the values, so the unit's own rows are not touched before
    // the database accepts them.
    QList<FieldInfo> fields = unit->getObjectFields(false);
    // The entries go in as strings, not as objects; fillUsersParams relies on this and parses each
    // one a second time.
    QJsonArray entries;
    for (const QString &entry : valuesStructure)
        entries.append(entry);
    // These three fields are the key savedValuesUnit filters by. A row written with other values
    // here would not be found again, and the next run would add another one.
    ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Ссылка"), QVariant::fromValue(currentObjectId));
    ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("ПсевдонимВызывающегоСправочника"), objectTableAlias);
    ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Пользователь"),
                                        QVariant::fromValue<quint64>(globalProjectSettings.getUser().id));
    ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("СтруктураЗначений"),
                                        QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact)));
    ObjectOperationResult result;
    // savedValuesUnit has just refreshed the unit, so its row count tells whether this user has a
    // saved set yet.
    if (unit->getDataItemsCount() == 0) {
        quint64 id = 0;
        result = BaseBusinessLogic::insertObject(unit, id, fields);
        if (result.result != QLatin1String("SUCCESS")) {
            fail(result.errorMessage.isEmpty() ? QStringLiteral("Ошибка добавления записи") : result.errorMessage,
                 result.detailErrorMessage);
            return false;
        }
    } else {
        result = BaseBusinessLogic::updateObject(unit, unit->getObjectDataItem(0, 100).getId(), fields);
        if (result.result != QLatin1String("SUCCESS")) {
            if (dbUtils)
                dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
            fail(result.errorMessage.isEmpty() ? QStringLiteral("Ошибка обновления записи") : result.errorMessage,
                 result.detailErrorMessage);
            return false;
        }
    }
    return true;
}

// The common end of a failed step: closes the wait dialog, logs the text and, outside offline
// mode, shows it. It does not stop anything itself, so callers return right after it.
void TemplateFillerProcedureBusinessLogic::fail(const QString &text, const QString &detailed)
{
    if (!systemUtils)
        return;
    systemUtils->hideWaitDialog(QString(), true);
    ZV_LOG(Log::ErrorMessages) << "TemplateFillerProcedureBusinessLogic::" << text << detailed;
    if (!offlineMode)
        systemUtils->showErrorMessage(text, QString(), detailed, QString(), 0, 3);
}

// The run from the parameter values to the finished document. The wait dialog is opened at the
// start, and each way out has to close it: directly, through fail() or, for a failed request,
// inside execHeadRequest.
void TemplateFillerProcedureBusinessLogic::createTemplate(int role, QVariant settings)
{
    Q_UNUSED(role)
    Q_UNUSED(settings)
    // The wait dialog serves events during a run: a second "Сформировать"
    // then is ignored instead of starting a run inside the run.
    if (!systemUtils || !objectDataHelper || !dbUtils || running)
        return;
    running = true;
    // Clears the flag on each of the many returns below. A return that left it set would make
    // every later press of the button do nothing. It refers to the member itself, so this object
    // must outlive the call.
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{running};
    systemUtils->showWaitDialog(false, false);

    // The parameters: their views for the placeholders, single values bound,
    // numbers (several values of an "ml" parameter joined) also for pasting.
    QVariantMap paramsViews;
    QueryBindValueList constBindValues;
    QueryBindValueList replaceValues;
    if (!offlineMode && showParams && parametersDialog) {
        // From the dialog: each editor's value, required ones checked; the
        // values are saved as the user's for this record.
        QList<FieldEdit *> edits;
        // The editors are kept as plain objects; one that is no FieldEdit is passed over.
        for (QObject *object : qAsConst(parameterFieldEdits))
            if (auto *edit = qobject_cast<FieldEdit *>(object))
                edits.append(edit);
        FieldEdit::prepareEdits(edits);
        // Cleared before the check, so that the mark of an earlier refused attempt does not
        // outlive the correction.
        parametersDialog->setObjectProperty(QStringLiteral("isExistsUnvalidFields"), false);
        // Every required parameter without a valid value is named, as a
        // record form names its fields (the box named none, and the user
        // had to find the empty one himself).
        QStringList missing;
        for (FieldEdit *edit : qAsConst(edits)) {
            const FieldInfo field = edit->getFieldInfo();
            // Both conditions are needed: an optional parameter whose value is not valid does not
            // hold the run up.
            if (field.necessaryField && !edit->isFieldValid())
                missing << field.shownName();
        }
        if (!missing.isEmpty()) {
            systemUtils->hideWaitDialog(QString(), true);
            systemUtils->showInformationMessage(QStringLiteral("Не заполнены обязательные параметры!"),
                                                missing.join(QStringLiteral(",\n ")), QString(),
                                                QStringLiteral("Операция отменена"), 0);
            // The dialog and parameterFieldEdits are left as they are, so the user can fill in the
            // value and start again from the same editors.
            parametersDialog->setObjectProperty(QStringLiteral("isExistsUnvalidFields"), true);
            return;
        }
        QStringList valuesStructure;
        for (FieldEdit *edit : qAsConst(edits)) {
            systemUtils->refreshWaitDialog(-1, true);
            const FieldInfo field = edit->getFieldInfo();
            const QVariantMap map = field.toMap();
            const QString alias = map.value(QStringLiteral("fma")).toString();
            paramsViews.insert(alias, edit->getValueForShow());
            // A list goes in by pasting alone: a text such as "3,5,8" can stand inside the
            // brackets of an IN, which one bound value cannot do.
            if (map.value(QStringLiteral("p")).toMap().value(QStringLiteral("ml")).toBool()) {
                addReplaceValue(replaceValues, alias, edit->getValueForQuery());
            } else {
                // A single value goes both ways, so a request may use it as a bound name or, if it
                // is a number, as pasted text.
                constBindValues.append(QueryBindValue(alias, edit->getValue()));
                addReplaceValue(replaceValues, alias, edit->getValue());
            }
            // The values are written one parameter at a time: when this one fails, those of the
            // editors before it have already been stored.
            if (replaceNewParamsInExecutor && !replaceParamsInExecutor(edit, alias))
                return;
            // The three keys are the ones fillUsersParams looks for; the view is saved with the
            // value so that the dialog can show it without a lookup.
            valuesStructure << QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("alias"), alias},
                                          {QStringLiteral("view"), QJsonValue::fromVariant(edit->getValueForShow())},
                                          {QStringLiteral("value"), QJsonValue::fromVariant(edit->getValue())}})
                    .toJson(QJsonDocument::Compact));
        }
        // After the loop, as the saved row holds the values of all the parameters as one text.
        if (useUserCustomSettings && !saveUsersParams(valuesStructure))
            return;
        FieldEdit::cleanEdits(edits);
        // The editors were cleaned up just above and are not read again, so the pointers to them
        // are dropped.
        parameterFieldEdits.clear();
    } else {
        // Without a dialog: the values the parameter rows give.
        for (const QVariant &element : qAsConst(paramsList)) {
            const QVariantMap parameter = element.toMap();
            const QString alias = parameter.value(QStringLiteral("alias")).toString();
            paramsViews.insert(alias, parameter.value(QStringLiteral("default_view")).toString());
            const QString type = parameter.value(QStringLiteral("param_type")).toString();
            const QJsonObject options = QJsonDocument::fromJson(section(type, 2).toUtf8()).object();
            // A list is stored as a JSON array of objects: [{"value":3},{"value":5}] gives "3,5".
            // An empty array gives an empty text, which addReplaceValue leaves out.
            if (options.value(QStringLiteral("ml")).toBool()) {
                QStringList values;
                for (const QJsonValue &value : QJsonDocument::fromJson(section(type, 1).toUtf8()).array())
                    values << value.toObject().value(QStringLiteral("value")).toVariant().toString();
                addReplaceValue(replaceValues, alias, values.join(QLatin1Char(',')));
            } else {
                // The value is bound as the text found in the type text, whereas the dialog's
                // branch binds the variant its editor returns.
                constBindValues.append(QueryBindValue(alias, section(type, 1)));
                addReplaceValue(replaceValues, alias, section(type, 1));
            }
        }
    }

    // The template file.
    if (uploadId == 0) {
        // No template means nothing to make, and the run ends without a message. Values entered in
        // the dialog have been saved by now.
        systemUtils->hideWaitDialog(QString(), true);
        return;
    }
    const QString uploadName = objectDataHelper->getUploadName(uploadId);
    const quint32 oid = objectDataHelper->getUploadOid(uploadId);
    const QFileInfo uploadInfo(uploadName);
    // The name leaves room for the suffix added below.
    const QString uuid = systemUtils->generateUuid();
    // fitFileName shortens the base name until it fits together with the suffix, and chop then
    // takes the suffix off again. "Contract.docx" gives "Contract_<id>.docx", the stem "Contract"
    // and the default name "Contract_<id>" in the last directory; the extension is added further
    // down.
    const QString withSuffix = QStringLiteral("_%1.%2").arg(uuid, uploadInfo.suffix());
    QString stem = SystemUtils::fitFileName(uploadInfo.completeBaseName(), withSuffix);
    stem.chop(withSuffix.size());
    const QString defaultName = QStringLiteral("%1/%2_%3").arg(systemUtils->getLastDir(), stem, uuid);
    QString fileName;
    // offlineFileName also serves runs with a window when the file dialog is switched off; with
    // neither, the default name is used.
    if (offlineMode || !showFileDialog) {
        fileName = offlineFileName.isEmpty() ? defaultName : offlineFileName;
    } else {
        QStringList filters;
        if (!uploadInfo.suffix().isEmpty())
            filters << QStringLiteral("Файлы %1 (*.%1)").arg(uploadInfo.suffix());
        filters << QStringLiteral("Все файлы (*.*)");
        fileName = systemUtils->getFileName(QStringLiteral("Выберите путь к файлу"), defaultName, filters.join(QStringLiteral(";;")));
    }
    // Empty when the user closes the file dialog without choosing, which counts as cancelling and
    // needs no message.
    if (fileName.isEmpty()) {
        systemUtils->hideWaitDialog(QString(), true);
        return;
    }
    // The document gets the template's suffix when its name has none.
    if (QFileInfo(fileName).suffix().isEmpty() && !uploadInfo.suffix().isEmpty())
        fileName += QLatin1Char('.') + uploadInfo.suffix();
    systemUtils->setLastFileName(fileName);
    // The template's copy is filled beside the document's name and takes
    // that name only once it is filled: a run that stops (a template
    // refused, a request that fails) leaves nothing of its own there, and a
    // file of that name from before stays as it was.
    FileBeside document(fileName);
    QString fetchError;
    bool fetched = false;
    if (!document.reserve())
        fetchError = document.errorString();
    else if (oid != 0)
        fetched = storedfile::fetch(oid, document.path(), DBUtils::defaultConnectionName, &fetchError);
    // Three causes meet here: no room reserved beside the name, no stored file (oid is 0, and
    // fetchError stays empty), or a failed download. The last line of the details tells them
    // apart.
    if (!fetched) {
        fail(QStringLiteral("Не удалось скачать файл"),
             QStringLiteral("Идентификатор файла: %1, Путь для выгрузки: %2\n%3").arg(oid).arg(fileName, fetchError));
        return;
    }
    objectDataHelper->updateFileLastUsageTime(uploadId);

    // Every child request names a request above it, and no alias is taken
    // twice: a child named as its parent became its own child, and the run
    // nested one query per level until the program's stack ran out.
    QSet<QString> aliases;
    // Aliases are compared with case respected, and heads and children share one set, because
    // execSubrequest finds children by the parent's alias alone.
    for (const QVariant &element : qAsConst(requestsList)) {
        const QString alias = element.toMap().value(QStringLiteral("alias")).toString();
        if (aliases.contains(alias)) {
            fail(QStringLiteral("Псевдоним запроса '%1' указан для нескольких запросов шаблона.").arg(alias));
            return;
        }
        aliases.insert(alias);
    }
    // Checked for all requests before the first one runs, so a wrong link is reported without
    // waiting for the queries ahead of it.
    for (const QVariant &element : qAsConst(requestsList)) {
        systemUtils->refreshWaitDialog(-1, true);
        const QVariantMap request = element.toMap();
        if (request.value(QStringLiteral("is_head")).toBool())
            continue;
        // A parent may be a head or itself a child, so trees can be deeper than two levels.
        // Running starts from the heads: requests that name each other without a head above them
        // pass this check but are not run.
        const bool known = std::any_of(requestsList.cbegin(), requestsList.cend(), [&](const QVariant &other) {
            return other.toMap().value(QStringLiteral("alias")) == request.value(QStringLiteral("alias_head"));
        });
        if (!known) {
            fail(QStringLiteral("Некорректный псевдоним родительского запроса '%1' для запроса '%2'.")
                     .arg(request.value(QStringLiteral("alias_head")).toString(),
                          request.value(QStringLiteral("alias")).toString()));
            return;
        }
    }

    // The request tree.
    QVariantList requestsResultsList;
    // Counted by index because execHeadRequest writes the instance back into this list at the same
    // position. The children need no loop of their own; each head brings its whole subtree.
    for (int i = 0; i < requestsList.size(); ++i) {
        systemUtils->refreshWaitDialog(-1, true);
        if (!requestsList.at(i).toMap().value(QStringLiteral("is_head")).toBool())
            continue;
        if (!execHeadRequest(i, requestsResultsList, constBindValues, replaceValues))
            return;
    }
    // From here on the list holds instances, whose "current_row" the fillers move. execSubrequest
    // searches it for definitions, so it must not be called after this line.
    requestsList = requestsResultsList;

    // The template's type.
    QString abbreviation;
    if (queryExecutor) {
        const QueryExecutor::QueryResult type = queryExecutor->execQuery(
            QStringLiteral("ВЫБРАТЬ т.АббревиатураТипаШаблона КАК Аббревиатура ИЗ ТипыШаблонов т ГДЕ т.Код = %1")
                .arg(templateTypeId),
            QueryExecutor::QueryParams(5), false, QueryBindValueList(), QueryBindValueList(), !offlineMode);
        if (!type.result) {
            fail(QStringLiteral("Ошибка получения модуля данных 'ТипыШаблонов'"));
            return;
        }
        // A type that is not found leaves the abbreviation empty and ends at the message on
        // unsupported templates. Spaces and letter case are ignored: " doc" is read as "DOC".
        if (!type.records.isEmpty())
            abbreviation = type.getRecordValue(QStringLiteral("Аббревиатура"), type.records.first()).toString().trimmed().toUpper();
    }
    // The type recorded for the template picks the filler, not the extension of the file. A PDF
    // passes both branches and is delivered as it was downloaded.
    if (abbreviation == QLatin1String("XLS")) {
        if (!writeReportExcel(document.path(), requestsResultsList, paramsViews))
            return;
    } else if (abbreviation == QLatin1String("DOC")) {
        if (!writeReportWord(document.path(), requestsResultsList, paramsViews))
            return;
    } else if (abbreviation != QLatin1String("PDF")) {
        fail(QStringLiteral("Выгрузка данного типа шаблона не поддерживается."));
        return;
    }
    if (!document.finish(0)) {
        fail(QStringLiteral("Не удалось записать файл"), document.errorString());
        return;
    }
    // Set only now that the file stands under its final name, so a name here means a finished
    // document.
    writtenFileName = fileName;
    ZV_LOG(Log::Messages) << "TemplateFillerProcedureBusinessLogic::written" << fileName;
    systemUtils->hideWaitDialog(QString(), true);
    if (!offlineMode)
        systemUtils->viewFile(QDir::toNativeSeparators(fileName), false);
}

// ---- the request tree ------------------------------------------------------------------------------

namespace {

// Turns each record into a map from column alias to the value a document shows. The rows do more
// than fill cells: execSubrequest takes the link values for the next level of requests from them.
QVariantList rowsOfResult(const QueryExecutor::QueryResult &result, bool head)
{
    QVariantList rows;
    const QStringList columns = result.getFieldMetaAliases();
    for (const QVariant &record : result.records) {
        QVariantMap row;
        for (const QString &column : columns) {
            // A head row: the display text where there is one, else the
            // value. A child row: the display text whatever it is (a record
            // without a name shows an empty cell, not its id).
            const QVariant view = result.getRecordView(column, record);
            // The condition groups as (!head or a valid view). For the value 7 without a view a
            // head row gets 7, while a child row gets the invalid view, which reads as an empty
            // text.
            row.insert(column, !head || view.isValid() ? view : result.getRecordValue(column, record));
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

// Runs one head request and appends its instance, followed by the instances of its whole subtree.
// On false the wait dialog is already closed, and the caller has only to return.
bool TemplateFillerProcedureBusinessLogic::execHeadRequest(int position, QVariantList &requestsResultsList,
                                                           const QueryBindValueList &constBindValues,
                                                           const QueryBindValueList &replaceValues)
{
    // Starts as a copy of the definition, so the instance keeps the alias and link keys beside its
    // results.
    QVariantMap instance = requestsList.at(position).toMap();
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        instance.value(QStringLiteral("text")).toString(), QueryExecutor::QueryParams(5), false, constBindValues,
        replaceValues, true);
    if (!result.result) {
        systemUtils->hideWaitDialog(QString(), true);
        return false;
    }
    const QVariantList rows = rowsOfResult(result, true);
    instance.insert(QStringLiteral("rowCount"), rows.size());
    instance.insert(QStringLiteral("colCount"), result.getFieldMetaAliases().size());
    // Identifies this set of rows rather than the request; the children name it in "parentUuid".
    instance.insert(QStringLiteral("uuid"), systemUtils->generateUuid());
    instance.insert(QStringLiteral("queryResult"), rows);
    QVariantMap types;
    // Types are taken from the first record, so an empty result has none; it has no values to
    // format either. isAmountColumn and documentText read them later.
    if (!result.records.isEmpty())
        for (const QString &column : result.getFieldMetaAliases())
            types.insert(column, result.getRecordType(column, result.records.first()));
    instance.insert(QStringLiteral("queryResultTypes"), types);
    requestsResultsList.append(instance);
    requestsList[position] = instance;
    bool isError = false;
    // Appending one QVariantList to another adds its elements and not one nested list. The result
    // stays flat with a parent ahead of its children, the form the fillers take.
    requestsResultsList.append(execSubrequest(instance, isError, constBindValues, replaceValues));
    if (isError) {
        systemUtils->hideWaitDialog(QString(), true);
        return false;
    }
    return true;
}

// Runs each child request of the given instance once per row of that instance, and then the
// children of each result. A parent of 3 rows with 2 child requests gives 6 instances; a
// grandchild request under one of them runs once more for each row of its 3 instances. isError has
// to be checked on return, as the list then holds only part of the tree.
QVariantList TemplateFillerProcedureBusinessLogic::execSubrequest(QVariantMap &requestParentMap, bool &isError,
                                                                  QueryBindValueList constBindValues,
                                                                  QueryBindValueList replaceValues)
{
    QVariantList out;
    const QVariantList parentRows = requestParentMap.value(QStringLiteral("queryResult")).toList();
    for (const QVariant &element : qAsConst(requestsList)) {
        const QVariantMap child = element.toMap();
        if (child.value(QStringLiteral("is_head")).toBool()
            || child.value(QStringLiteral("alias_head")) != requestParentMap.value(QStringLiteral("alias")))
            continue;
        // The column of the parent's rows that links the two requests; it must match an alias in
        // the parent's result exactly.
        const QString key = child.value(QStringLiteral("alias_key_head")).toString();
        bool found = false;
        for (const QVariant &rowElement : parentRows) {
            if (systemUtils)
                systemUtils->refreshWaitDialog(-1, true);
            const QVariantMap row = rowElement.toMap();
            // All rows of a result carry the same columns, so an unknown link column shows on the
            // first row and stops the whole run. A parent without rows gets no such check, and no
            // instances.
            if (!row.contains(key)) {
                if (found)
                    continue;
                if (systemUtils)
                    systemUtils->hideWaitDialog(QString(), true);
                if (!offlineMode && systemUtils)
                    systemUtils->showErrorMessage(
                        QStringLiteral("Некорректное поле связи c родительским запросом '%1' для запроса '%2'.")
                            .arg(key, child.value(QStringLiteral("alias")).toString()),
                        QString(), QString(), QString(), 0, 3);
                isError = true;
                return out;
            }
            found = true;
            const QString keyValue = row.value(key).toString();
            QString text = child.value(QStringLiteral("text")).toString();
            // Nothing to run when the text is empty with the parent's value
            // in it (a text of that value alone, the value empty): judged
            // before the value is put in as a bound name.
            const bool nothingToRun = QString(text).replace(parentValueMarker, keyValue).trimmed().isEmpty();
            // A fresh copy for each parent row, so that the values of earlier rows do not pile up
            // under the same bind name.
            QueryBindValueList binds = constBindValues;
            // The parent's value goes into the child's text as a number, or
            // as a bound value: a text never changes what the query says.
            if (isInteger(keyValue)) {
                // With the value 15, a condition "x = " followed by the marker becomes "x = 15".
                // With "A-7" the other branch makes it "x = :zvParentKeyValue" and binds the text.
                text.replace(parentValueMarker, keyValue);
            } else if (text.contains(parentValueMarker)) {
                // The quoted marker must go first, quotes included. Replaced in the other order,
                // the bind name would end up inside the quotes and be plain text to the database.
                text.replace(QLatin1Char('\'') + parentValueMarker + QLatin1Char('\''), QLatin1Char(':') + parentValueBind);
                text.replace(parentValueMarker, QLatin1Char(':') + parentValueBind);
                binds.append(QueryBindValue(parentValueBind, keyValue));
            }
            QVariantMap instance = child;
            instance.insert(QStringLiteral("uuid"), systemUtils ? systemUtils->generateUuid() : QString());
            // Ties the instance to the result it was run for, and "headRequestValue" below to the
            // row in it: two rows of one parent give instances with the same "parentUuid" and, as
            // a rule, different link values.
            instance.insert(QStringLiteral("parentUuid"), requestParentMap.value(QStringLiteral("uuid")));
            instance.insert(QStringLiteral("headRequestValue"), keyValue);
            // The instance is kept although it has no rows, so this parent row still has an entry
            // for the request. Having no rows, it needs no search for children.
            if (nothingToRun) {
                instance.insert(QStringLiteral("rowCount"), 0);
                instance.insert(QStringLiteral("colCount"), 0);
                instance.insert(QStringLiteral("queryResult"), QVariantList());
                out.append(instance);
                continue;
            }
            const QueryExecutor::QueryResult result = queryExecutor->execQuery(
                text, QueryExecutor::QueryParams(5), false, binds, replaceValues, true);
            if (!result.result) {
                // Only the flag is set here; execHeadRequest closes the wait dialog once the calls
                // have unwound.
                isError = true;
                return out;
            }
            const QVariantList rows = rowsOfResult(result, false);
            instance.insert(QStringLiteral("rowCount"), rows.size());
            instance.insert(QStringLiteral("colCount"), result.getFieldMetaAliases().size());
            instance.insert(QStringLiteral("queryResult"), rows);
            out.append(instance);
            // The new instance becomes the parent of the next level. As aliases are unique and
            // running starts at a head, the nesting cannot go deeper than the number of requests.
            out.append(execSubrequest(instance, isError, constBindValues, replaceValues));
            // Checked right after the nested call; otherwise the queries for the remaining rows
            // would still run after a failure further down.
            if (isError)
                return out;
        }
    }
    return out;
}

bool TemplateFillerProcedureBusinessLogic::searchAqtualRequest(QVariantMap requestMap, QString &requestUuid,
                                                               QVariant &parentKeyValue)
{
    // Searches the member list, which holds the identifiers and results this needs only after
    // createTemplate has put the instances there.
    return templatefill::searchActualRequest(requestsList, requestMap, requestUuid, parentKeyValue);
}

QString TemplateFillerProcedureBusinessLogic::getCirillLettersFromNumber(int number)
{
    return templatefill::rowLetters(number);
}

QString TemplateFillerProcedureBusinessLogic::getDoubleToMoney(double amount)
{
    return templatefill::moneyInWords(amount);
}

bool TemplateFillerProcedureBusinessLogic::isAmountColumn(const QVariantMap &instance, const QString &column) const
{
    // The name decides before the type is looked at: any column with this word in it, such as
    // "ОбщаяСтоимость", is an amount, whatever its case or type.
    if (column.toUpper().contains(QStringLiteral("СТОИМОСТЬ")))
        return true;
    if (!objectHelper)
        return false;
    // Read through text; a column without a recorded type gives 0. Types are recorded for head
    // instances, so in instances of child requests the name alone decides.
    const quint64 typeId = instance.value(QStringLiteral("queryResultTypes")).toMap().value(column).toString().toULongLong();
    if (typeId == 0)
        return false;
    return objectHelper->getTypeEditTypeByAlias(objectHelper->getTypeAlias(typeId)) == QLatin1String("rub");
}

QString TemplateFillerProcedureBusinessLogic::documentText(const QVariantMap &instance, const QString &column,
                                                           const QVariant &value) const
{
    // Stays empty when the type is unknown; the text is then chosen from the value and the amount
    // flag.
    QString editType;
    const quint64 typeId = instance.value(QStringLiteral("queryResultTypes")).toMap().value(column).toString().toULongLong();
    if (typeId != 0 && objectHelper)
        editType = objectHelper->getTypeEditTypeByAlias(objectHelper->getTypeAlias(typeId));
    return templatefill::documentText(value, editType, isAmountColumn(instance, column));
}

// ---- the Excel filler ------------------------------------------------------------------------------

bool TemplateFillerProcedureBusinessLogic::writeReportExcel(const QString &fileName,
                                                            const QVariantList &requestsResultsList,
                                                            const QVariantMap &paramsViews)
{
    templatefill::FillContext context;
    // Points at the member and not at a copy: the filler moves "current_row" in it. The results go
    // in as a separate argument, so moving the rows does not change them.
    context.requestsList = &requestsList;
    context.paramsViews = paramsViews;
    context.isAmountColumn = [this](const QVariantMap &instance, const QString &column) {
        return isAmountColumn(instance, column);
    };
    context.progress = [](int row) {
        if (!systemUtils)
            return;
        // A call without a row number comes from a step that is not tied to a row: the dialog
        // keeps its text and is only refreshed.
        if (row > 0)
            systemUtils->changeWaitDialogText(QStringLiteral("Обработка строки № %1").arg(row));
        systemUtils->refreshWaitDialog(-1, true);
    };
    QStringList errors;
    QString failure;
    if (!templatefill::fillXlsx(fileName, requestsResultsList, context, &errors, &failure)) {
        fail(QStringLiteral("Формирование отчета прервано"), failure);
        return false;
    }
    // Unresolved placeholders do not spoil the run: the document is kept and the user gets the
    // list. Offline there is nobody to show it to.
    if (!offlineMode && !errors.isEmpty() && systemUtils)
        systemUtils->showInformationMessage(QStringLiteral("Сообщение"),
                                            QStringLiteral("При формировании отчета возникли ошибки:\n"),
                                            errors.join(QLatin1Char(',')), QString(), 0);
    return true;
}

// ---- the Word filler -------------------------------------------------------------------------------

bool TemplateFillerProcedureBusinessLogic::writeReportWord(const QString &fileName,
                                                           const QVariantList &requestsResultsList,
                                                           const QVariantMap &paramsViews)
{
    // The first row of every instance with rows (a later instance of the
    // same request over an earlier one), the amounts in words, the
    // parameters' views.
    QVariantMap replaceMap;
    for (const QVariant &element : requestsResultsList) {
        if (systemUtils)
            systemUtils->refreshWaitDialog(-1, true);
        const QVariantMap instance = element.toMap();
        const QVariantList rows = instance.value(QStringLiteral("queryResult")).toList();
        // An instance without rows adds nothing, so the values of an earlier instance of the same
        // request stay in the map.
        if (rows.isEmpty())
            continue;
        const QString alias = instance.value(QStringLiteral("alias")).toString();
        const QVariantMap first = rows.first().toMap();
        for (auto column = first.cbegin(); column != first.cend(); ++column) {
            // Keys have the form the placeholders use between their brackets: the column "Сумма"
            // of the request "Заказ" goes in as "Заказ.Сумма" and, if it is an amount, its words
            // as "Заказ.Сумма$".
            replaceMap.insert(QStringLiteral("%1.%2").arg(alias, column.key()),
                              documentText(instance, column.key(), column.value()));
            // The words are made from the raw value, not from the formatted text put in just
            // above.
            if (isAmountColumn(instance, column.key()))
                replaceMap.insert(QStringLiteral("%1.%2$").arg(alias, column.key()),
                                  templatefill::amountInWords(column.value()));
        }
    }
    // Inserted last, so a parameter whose alias equals a "request.column" key wins over the row's
    // value.
    for (auto it = paramsViews.cbegin(); it != paramsViews.cend(); ++it)
        replaceMap.insert(it.key(), it.value());
    // The call below takes its maps by non-const reference, so the constant argument is copied
    // first.
    QVariantMap views = paramsViews;
    QVariantMap emptyFields;
    return openMsWordFileAndMakeReplaces(fileName, replaceMap, views, emptyFields);
}

// Runs the Word filler over the file in place. The brackets are arguments, but only the standard
// pair is accepted, since the filler looks for that pair itself; another pair ends in an error
// instead of a document with nothing replaced.
bool TemplateFillerProcedureBusinessLogic::openMsWordFileAndMakeReplaces(QString fileNameWithPath,
                                                                         QVariantMap &replaceMap,
                                                                         QVariantMap &paramsViews,
                                                                         QVariantMap &emptyFieldsMap,
                                                                         QString placeHolderPrefix,
                                                                         QString placeHolderSufix)
{
    // The Word filler reads the placeholders "#{...}#" of the templates and
    // empties the requests' placeholders that are left on its own.
    Q_UNUSED(emptyFieldsMap)
    if (placeHolderPrefix != QLatin1String("#{") || placeHolderSufix != QLatin1String("}#")) {
        fail(QStringLiteral("Формирование отчета прервано"),
             QStringLiteral("Неподдерживаемые скобки плейсхолдеров: %1 %2").arg(placeHolderPrefix, placeHolderSufix));
        return false;
    }
    templatefill::FillContext context;
    context.requestsList = &requestsList;
    // The parameters travel twice: in replaceMap for "#{name}#" and here for the "@name" marks.
    context.paramsViews = paramsViews;
    context.isAmountColumn = [this](const QVariantMap &instance, const QString &column) {
        return isAmountColumn(instance, column);
    };
    // Set for Word alone: text in a document has no cell format, so values are formatted before
    // they are written. writeReportExcel leaves this unset.
    context.documentText = [this](const QVariantMap &instance, const QString &column, const QVariant &value) {
        return documentText(instance, column, value);
    };
    // The row number is not shown here; the call only keeps the wait dialog alive.
    context.progress = [](int) {
        if (systemUtils)
            systemUtils->refreshWaitDialog(-1, true);
    };
    QString failure;
    if (!templatefill::fillDocx(fileNameWithPath, replaceMap, context, &failure)) {
        fail(QStringLiteral("Формирование отчета прервано"), failure);
        return false;
    }
    return true;
}

// Gives no result back: a failure has been reported through fail() by then, and a caller that must
// know of it uses writeReportExcel.
void TemplateFillerProcedureBusinessLogic::createReportExcel(QString fileName, QVariantList &requestsResultsList,
                                                             QVariantMap &paramsViews)
{
    writeReportExcel(fileName, requestsResultsList, paramsViews);
}

void TemplateFillerProcedureBusinessLogic::createReportWord(QString fileName, QVariantList &requestsResultsList,
                                                            QVariantMap &paramsViews, QVariantMap &emptyFieldsMap)
{
    Q_UNUSED(emptyFieldsMap)
    writeReportWord(fileName, requestsResultsList, paramsViews);
}

void TemplateFillerProcedureBusinessLogic::createReportPdf(QString fileName, QVariantList &requestsResultsList,
                                                           QVariantMap &paramsViews)
{
    // A PDF template is written as it is: nothing to fill.
    Q_UNUSED(fileName)
    Q_UNUSED(requestsResultsList)
    Q_UNUSED(paramsViews)
}

// ---- the creator -------------------------------------------------------------------------------------

QString TemplateFillerProcedureBusinessLogicCreator::getDestinationPurpose()
{
    // Empty while the object helper does not exist, as the alias of the type cannot be looked up
    // without it.
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString TemplateFillerProcedureBusinessLogicCreator::getDestinationAlias()
{
    // Together with the purpose above this names the procedure the logic belongs to; it is a fixed
    // key and not a text to translate or tidy.
    return QStringLiteral("ReportsFromTemplatesExecutor");
}

BaseBusinessLogic *TemplateFillerProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                       const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    // A new object for each call, so runs started separately do not share their lists, flags or
    // dialog.
    return new TemplateFillerProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
