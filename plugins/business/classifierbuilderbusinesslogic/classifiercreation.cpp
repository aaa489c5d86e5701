// The create-classifier procedure: reading and checking a catalogue record
// and making its dictionary in the editing metabase, published to the live
// one, in one transaction.
#include "classifierbuilderbusinesslogic.h"
#include "outsidexml.h"

#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "guihelper.h"
#include "objects/objectdatasource.h"
#include "objects/objectwidget.h"
#include "systemutils.h"
#include "table/basetable.h"

#include <QToolBar>
// After what its inline accessors need.
#include "parttable/parttablewidget.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>

using namespace zvclassifier;

namespace {

QString u(const char *utf8)
{
    // The literals in this document are UTF-8 bytes, many of them Cyrillic, so they go through
    // fromUtf8 before they are compared or bound. A comparison such as group == mainGroup holds
    // because both sides were decoded the same way.
    return QString::fromUtf8(utf8);
}

quint64 toId(const QVariant &v)
{
    // Zero stands for "no id" throughout this code: a null value, an empty string or text that is
    // no number gives 0, so callers test the result against 0 and need no second flag. The text
    // "17" gives 17, the text "abc" gives 0.
    bool ok = false;
    const quint64 id = v.toULongLong(&ok);
    return ok ? id : 0;
}

QVariantMap rowMap(const QStringList &names, const QVariantList &row)
{
    // Names and values are paired purely by position, so the name list must follow the column
    // order of the SELECT that gave the row. A row shorter than the name list is no error:
    // row.value(i) then yields an invalid QVariant under that name.
    QVariantMap map;
    for (int i = 0; i < names.size(); ++i)
        map.insert(names.at(i), row.value(i));
    return map;
}

// These two group names steer the layout. A field without a group falls into the first,
// buildFieldList places base fields of the first before the user's fields and those of the second
// after them, and buildItemTemplate sorts the frames by them. The comparison is by exact text, so
// a changed wording must match the group names stored in the catalogue rows.
const QString mainGroup = QString::fromUtf8("Основные реквизиты");
const QString serviceGroup = QString::fromUtf8("Служебные реквизиты");
// The type of a field that holds a position of some classifier.
const QString positionsLinkTypeAlias = QString::fromUtf8("СсылкаНаПозицииКлассификаторов");

// The picture menus show for a classifier dictionary, as the metabase
// keeps pictures: a PNG in Base64 text. Without the GUI helper (no
// desktop) there is none to give: a new dictionary has none, a re-made one
// keeps its own.
QVariant menuPicture()
{
    // The result is a null string rather than an empty one, because the re-creation writes
    // coalesce(:image, image): only an SQL NULL lets the stored picture stay. An empty text would
    // count as a value and replace it.
    if (!guiHelper)
        return QVariant(QVariant::String);
    return guiHelper->saveImageToData(QImage(QStringLiteral("://menu_point.svg")));
}

} // namespace

bool ClassifierBuilderBusinessLogic::refuse(const QString &message, bool information)
{
    // The wait dialog is taken down before a message is shown. This is the common way out for a
    // refusal: hide the dialog, give the metabase schema back, record the failure, tell the user.
    // It does not touch the transaction, so once createClassifierMain has opened one, fail() is
    // the call to use.
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    // The schema is put back only if readDefinition had switched it, and the flag is cleared so
    // that a second refusal does not write the saved name again. Without this the rest of the
    // program would go on reading the editing schema after a refused creation.
    if (schemaSwitched && objectHelper) {
        objectHelper->setCurrentMetaSchema(savedMetaSchema);
        schemaSwitched = false;
    }
    // The failure is recorded whichever dialog follows, and also when there is no systemUtils to
    // show one. The information flag changes just the kind of message: a missing name and a failed
    // query both leave the operation failed.
    setFailure(message);
    if (systemUtils) {
        if (information)
            systemUtils->showInformationMessage(message, QString(), QString(), QString(), 0);
        else
            systemUtils->showErrorMessage(message, QString(), QString(), QString(), 0, 3);
    }
    // The constant false lets a bool step end with "return refuse(...)", reporting and stopping in
    // one statement. A caller that gets false from such a step must return quietly, or the user is
    // told twice.
    return false;
}

bool ClassifierBuilderBusinessLogic::fail(const QString &message)
{
    // The rollback comes before the message, so the transaction and its locks are not held while a
    // dialog waits for the user. It runs only while inCreation is set, and the flag is cleared
    // next, so that a later failure does not roll back a transaction that is no longer open.
    if (dbUtils && inCreation)
        dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
    inCreation = false;
    return refuse(message);
}

// ---- the entry by record id --------------------------------------------------------------------

void ClassifierBuilderBusinessLogic::createClassifierById(quint64 recordId)
{
    // The result starts as SUCCESS and is changed by setFailure on the way. This start value
    // matters inside the run too: createClassificationPartTable tests for FAIL to learn whether
    // the list of available classifiers was refused, so a failure left from an earlier call would
    // stop it.
    lastOperationResult.result = QStringLiteral("SUCCESS");
    lastOperationResult.errorMessage.clear();
    if (!mayChangeMetadata())
        return;
    if (recordId == 0) {
        refuse(u("Отсутствует идентификатор записи классификатора."), true);
        return;
    }
    // One logic object can run several creations, so what the last run gathered is dropped here.
    // loadPositions appends to positionsFields, and without the clear a second run would hand the
    // pool each position column twice. fromForm is set again by readForm when there is a form.
    positionsFields.clear();
    fieldTypeIds.clear();
    fromForm = false;
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);

    packageName = value(QStringLiteral("SELECT package_name FROM s_meta.t_project_settings ORDER BY id LIMIT 1"))
                      .toString();
    // The module is looked up by the package name just read, in the live schema. If none is found
    // the creation goes on after a message, with the value moduleId already has; the id is then
    // written into the table, field, filter and menu rows made later.
    const QVariant module = value(QStringLiteral("SELECT id FROM s_content_meta.t_module WHERE name_short = :name"),
                                  {QueryBindValue(QStringLiteral("name"), packageName)});
    if (module.isValid())
        moduleId = toId(module);
    else if (systemUtils)
        systemUtils->showErrorMessage(u("Ошибка чтения данных пакета <b>%1</b>").arg(packageName), QString(),
                                      QString(), QString(), 0, 3);
    // Types that cannot be read stop the creation: without them every field
    // had no field type and a hierarchical classifier became a flat
    // dictionary, both told as made.
    QList<QVariantList> rows;
    if (!exec(QStringLiteral("SELECT name_short, id FROM s_meta.t_field_type ORDER BY id"), {}, &rows)) {
        refuse(u("Ошибка чтения типов полей метабазы"));
        return;
    }
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(u("Загрузка типов данных..."), rows.size());
    // The map goes from the short name of a field type to its id. It is used in both directions:
    // buildFieldList turns a placement into an id with it, and writeFields looks the name up again
    // by the id. Rows come ordered by id, so for two types of one name the higher id stays.
    for (int i = 0; i < rows.size(); ++i) {
        if (systemUtils)
            systemUtils->refreshWaitDialog(i + 1, true);
        fieldTypeIds.insert(rows.at(i).value(0).toString(), toId(rows.at(i).value(1)));
    }
    rows.clear();
    // The codes are keyed by the type's name because the hierarchical type is recognised by its
    // name, in createClassifierMain for the purpose of the dictionary and in writeFields for the
    // parent field that must stay.
    if (!exec(QStringLiteral("SELECT name, id FROM s_content.dict_classifier_types ORDER BY id"), {}, &rows)) {
        refuse(u("Ошибка чтения справочника <b>Типы классификаторов</b>"));
        return;
    }
    for (const QVariantList &r : rows)
        classifierTypeCodes.insert(r.value(0).toString(), toId(r.value(1)));

    ClassifierInfo info;
    // The classifier id is the lower 32 bits of the record id. A recordId of 4294967313, which is
    // 4294967296 + 17, gives 17. A value whose lower half is zero passes the first test for 0 but
    // has no classifier id here, which is why there is a second test after the mask.
    info.id = int(recordId & 0xffffffffu);
    if (info.id == 0) {
        refuse(u("Необходимо сохранить классификатор"), true);
        return;
    }
    // Both steps report their own failures and put the schema back themselves, so a false result
    // needs nothing more than a return. After the second one the dictionary is committed: nothing
    // below can undo it, and what fails from here on is logged or told beside the success.
    if (!readDefinition(info))
        return;
    if (!createClassifierMain(info))
        return;

    ZV_LOG(Log::Messages) << "ClassifierBuilderBusinessLogic::Add access on classifier to manage group";
    // Aliases are collected here and shown after the success message. The grant can fail for other
    // reasons too; accessNotGranted singles out the case where the roles were found but their rows
    // could not be written, and that case alone is told to the user. The others go to the log.
    QStringList notGranted;
    if (!grantClassifierAccess(info.alias)) {
        ZV_LOG(Log::Messages) << "ClassifierBuilderBusinessLogic::Add access on classifier to manage group failed";
        if (accessNotGranted)
            notGranted << info.alias;
    }
    // On the successful path this is where the editing schema is given back; refuse() does the
    // same on the failing ones. The grant for the dictionary runs before it, while the editing
    // schema is still current, and the cache reload below runs after it, so that it reads with the
    // schema the program had before.
    if (objectHelper) {
        objectHelper->setCurrentMetaSchema(savedMetaSchema);
        schemaSwitched = false;
    }
    // The part table carries the alias that createClassificationPartTable builds: the classifier's
    // alias, an underscore and the template's alias. For the alias "Страны" that is
    // "Страны_Классификация154". The two places must build the name alike, or the rights are asked
    // for a table that does not exist. A partTableId of 0 means none was made.
    if (info.partTableId != 0 && !grantClassifierAccess(info.alias + QLatin1Char('_') + u("Классификация154"))) {
        ZV_LOG(Log::Messages) << "ClassifierBuilderBusinessLogic::Add access on the classification part table failed";
        if (accessNotGranted)
            notGranted << info.alias + QLatin1Char('_') + u("Классификация154");
    }
    ZV_LOG(Log::Messages) << "ClassifierBuilderBusinessLogic::Reload cache...";
    // What was built for the old structure is dropped before the metadata is read again. Otherwise
    // a logic or data unit made before the creation could go on with fields that were removed or
    // moved to another column.
    forgetDictionary(info.alias);
    if (info.partTableId != 0)
        forgetObject(ObjectInfo(QStringLiteral("part_table"), info.partTableId, 0, QVariantMap()));
    reloadMetadataCaches();
    ZV_LOG(Log::Messages) << "ClassifierBuilderBusinessLogic::Add classifier to information structure";
    if (!addClassifierToMainInformationStructure(info.alias))
        ZV_LOG(Log::Messages) << "ClassifierBuilderBusinessLogic::Add classifier to information structure failed";
    ZV_LOG(Log::Messages) << "ClassifierBuilderBusinessLogic::Reload cache OK";
    // Made from the form: it shows the dictionary made and holds nothing
    // unsaved (the record has its values), so a save afterwards does not
    // write the old uuid over the new one.
    if (form) {
        // The dictionary's uuid is put into the open editor because a save of the form would write
        // whatever the editor holds. The changed mark is then cleared on the data source, and the
        // widget is refreshed last, after both the value and the mark are set.
        if (auto *uuidEdit = qobject_cast<FieldEdit *>(form->getFieldEdit(u("UuidТаблицыКлассификатора"))))
            uuidEdit->setValue(info.tableUuid);
        else if (systemUtils)
            systemUtils->showInformationMessage(u("Ошибка получения поля UuidТаблицыКлассификатора"), QString(),
                                                QString(), QString(), 0);
        if (auto *source = qobject_cast<BaseDataSource *>(
                ObjectDataSource::findDataSource(form.data(), u("ИсточникДанныхСправочника"), true, false)))
            source->setDataChanged(false);
        form->refreshWidget();
    }
    if (systemUtils) {
        systemUtils->hideWaitDialog(QString(), true);
        systemUtils->showInformationMessage(u("Классификатор успешно создан"), QString(), QString(), QString(), 0);
        // The dictionary is made; its rights are not: the role groups of
        // the options cannot read it until a creation writes them.
        for (const QString &alias : qAsConst(notGranted))
            systemUtils->showErrorMessage(u("Права доступа к справочнику <b>%1</b> не выданы: их не удалось записать. "
                                            "Права, выданные раньше, остались прежними; создайте классификатор ещё раз.")
                                              .arg(alias.toHtmlEscaped()),
                                          QString(), QString(), QString(), 0, 3);
    }
}

bool ClassifierBuilderBusinessLogic::readDefinition(ClassifierInfo &info)
{
    QList<QVariantList> rows;
    if (!exec(QStringLiteral("SELECT name, full_name, arbitrary, metaview, classifier_type, table_uuid, uuid "
                             "FROM s_content.dict_classifiers WHERE id = :id"),
              {QueryBindValue(QStringLiteral("id"), info.id)}, &rows))
        return refuse(u("Ошибка получения модуля справочника Каталог классификаторов"));
    if (!rows.isEmpty()) {
        // The values are taken by position, in the order of the SELECT list above. When the record
        // does not exist nothing is filled in, and with no form to supply a name the check for an
        // empty name below stops the creation.
        const QVariantList &r = rows.first();
        info.name = r.value(0).toString();
        info.fullName = r.value(1).toString();
        info.arbitraryClassification = r.value(2).toBool();
        info.alias = r.value(3).toString();
        info.typeId = toId(r.value(4));
        info.tableUuid = r.value(5).toString();
        info.uuid = r.value(6).toString();
    }
    // The form is read after the stored record so that its values win. The checks below therefore
    // judge the values the dictionary will be made of, unsaved edits included. The dictionary's
    // uuid is not among the values the form can replace.
    if (form)
        readForm(info);
    if (info.name.isEmpty())
        return refuse(u("Необходимо заполнить поле <b>Наименование классификатора</b>"), true);
    if (info.fullName.isEmpty())
        return refuse(u("Необходимо заполнить поле <b>Полное наименование классификатора</b>"), true);
    if (info.alias.isEmpty())
        return refuse(u("Необходимо заполнить поле <b>Псевдоним представления классификатора</b>"), true);
    if (info.alias.contains(QLatin1Char(' '))) {
        if (systemUtils)
            systemUtils->showInformationMessage(u("<b>Псевдоним представления классификатора</b> содержит символы "
                                                  "пробела."),
                                                QString(), QString(), QString(), 0);
        // Spaces are removed and the creation goes on, after telling the user: "Мои Страны"
        // becomes "МоиСтраны". This has to come before the identifier check, which would otherwise
        // refuse the alias because of the space.
        info.alias.remove(QLatin1Char(' '));
    }
    // Before anything is written: an alias that is no identifier made a
    // dictionary nobody could read ("успешно создан" all the same) and a
    // form file outside the storage.
    if (!isIdentifierAlias(info.alias))
        return refuse(u("<b>Псевдоним представления классификатора</b> «%1» не является идентификатором: "
                        "допускаются буквы, цифры и «_», первая — буква или «_», не более 63 знаков.")
                          .arg(info.alias.toHtmlEscaped()));
    if (info.typeId == 0)
        return refuse(u("Необходимо выбрать <b>Тип классификатора</b>"), true);

    // From here on the metabase is read from the editing schema.
    savedMetaSchema = objectHelper ? objectHelper->getCurrentMetaSchema() : QString();
    info.savedMetaSchema = savedMetaSchema;
    if (objectHelper) {
        // The caches are cleared right after the switch, since objects cached under the former
        // schema would be served in place of those of the editing one. schemaSwitched is what
        // makes refuse() undo the switch, so it must be set before the first step that can refuse.
        objectHelper->setCurrentMetaSchema(QStringLiteral("s_meta"));
        objectHelper->clearObjectsCaches();
        schemaSwitched = true;
    }
    if (!loadPositions())
        return refuse(u("Ошибка получения модуля справочника <b>Позиции классификаторов</b>"));

    // Four lists describe a field row and have to keep one order: these names, the form aliases in
    // the formRows call, the columns of the SELECT, and through rowMap the keys buildFieldList
    // reads. A new column must be added at the same place in the names, the aliases and the
    // SELECT, or the values shift to wrong keys without an error.
    const QStringList fieldNames{QStringLiteral("code"),        QStringLiteral("name"),     QStringLiteral("alias"),
                                 QStringLiteral("type"),        QStringLiteral("linked"),   QStringLiteral("placement"),
                                 QStringLiteral("group"),       QStringLiteral("info"),     QStringLiteral("required"),
                                 QStringLiteral("key"),         QStringLiteral("view"),     QStringLiteral("column")};
    const QStringList baseNames{QStringLiteral("name"),     QStringLiteral("alias"),    QStringLiteral("group"),
                                QStringLiteral("placement"), QStringLiteral("required"), QStringLiteral("key"),
                                QStringLiteral("view")};
    QList<QVariantMap> fieldRows, baseRows;
    // Form and database are chosen for the two part tables separately, so a form that shows just
    // one of them still works. What counts is that the form has the table, not that it has rows:
    // an open table emptied by the user gives true with no rows, and the stored rows are then not
    // read.
    const bool formFields =
        form && formRows(62302, fieldNames,
                         {u("Код"), u("НаименованиеПоляКлассификатора"), u("ПсевдонимПоля"), u("ТипПоля"),
                          u("ТипПоляКлассификатор"), u("Видимость"), u("ГруппаПоля"), u("СистемнаяИнформация"),
                          u("ОбязательноДляЗаполнения"), u("УникальныйКлючКлассификатора"), u("ПолеПредставления"),
                          u("НаименованиеПоляПк")},
                         fieldRows);
    const bool formBase = form && formRows(62303, baseNames,
                                           {u("Наименование"), u("Псевдоним"), u("Группа"), u("Видимость"),
                                            u("ОбязательноДляЗаполнения"), u("УникальныйКлючКлассификатора"),
                                            u("ПолеПредставления")},
                                           baseRows);
    rows.clear();
    if (!formFields && !exec(QStringLiteral("SELECT id, name, alias, field_type, linked_classifier, placement, field_group, "
                             "system_info, required, unique_key, is_view, column_caption "
                             "FROM s_content.part_classifier_fields WHERE link = :id ORDER BY id"),
              {QueryBindValue(QStringLiteral("id"), info.id)}, &rows))
        return refuse(u("Ошибка получения модуля справочника Поля Классификатора"));
    if (!formFields) {
        for (const QVariantList &r : rows)
            fieldRows << rowMap(fieldNames, r);
    }
    rows.clear();
    if (!formBase && !exec(QStringLiteral("SELECT name, alias, field_group, placement, required, unique_key, is_view "
                             "FROM s_content.part_classifier_base_fields WHERE link = :id ORDER BY id"),
              {QueryBindValue(QStringLiteral("id"), info.id)}, &rows))
        return refuse(u("Ошибка получения модуля справочника Базовые Поля"));
    if (!formBase) {
        for (const QVariantList &r : rows)
            baseRows << rowMap(baseNames, r);
    }
    // This must follow loadPositions, which filled the pool that the columns are handed out from,
    // and must come before the transaction. It reports its own refusal, hence the plain return.
    if (!buildFieldList(info, baseRows, fieldRows))
        return false;

    // The uuid decides between making and re-making. A dictionary found by it gives its id and its
    // former alias, which may differ from the one now wanted: a record renamed from "Страны" to
    // "СтраныМира" comes out with dictionaryAlias "Страны" and alias "СтраныМира".
    if (!info.tableUuid.isEmpty()) {
        rows.clear();
        exec(QStringLiteral("SELECT id, alias FROM s_meta.t_table WHERE uuid = :uuid"),
             {QueryBindValue(QStringLiteral("uuid"), info.tableUuid)}, &rows);
        if (!rows.isEmpty()) {
            info.dictionaryId = toId(rows.first().value(0));
            info.dictionaryAlias = rows.first().value(1).toString();
        } else {
            // The dictionary the record names is gone (deleted): the
            // classifier is made anew.
            ZV_LOG(Log::Messages) << "ClassifierBuilderBusinessLogic: no dictionary of uuid" << info.tableUuid
                                  << ", made anew";
            // createClassifierMain takes the re-creation branch exactly when the uuid is not
            // empty, so clearing it sends the classifier to the branch that inserts a new
            // dictionary.
            info.tableUuid.clear();
        }
    }
    // A re-creation under an unchanged alias skips the count, since the one table it would find is
    // the dictionary itself. A new classifier has an empty dictionaryAlias and is therefore
    // checked. The same question is asked again inside the transaction, under the lock, where a
    // parallel creation can no longer slip in between.
    if (info.dictionaryAlias != info.alias &&
        value(QStringLiteral("SELECT count(*) FROM s_meta.t_table WHERE alias = :alias"),
              {QueryBindValue(QStringLiteral("alias"), info.alias)})
                .toInt() > 0)
        return refuse(u("Классификатор <b>%1</b> уже создан.").arg(info.alias));
    // The list matters only when free classification is allowed, and it is read from the form's
    // part table or else from the stored rows, as with the fields. A row where no classifier was
    // chosen gives the code 0 and is left out, so it does not reach the IN list built later.
    if (info.arbitraryClassification) {
        rows.clear();
        QList<QVariantMap> available;
        if (form && formRows(62305, {QStringLiteral("classifier")}, {u("ДоступныеКлассификаторы")}, available)) {
            for (const QVariantMap &r : qAsConst(available)) {
                if (const quint64 code = toId(r.value(QStringLiteral("classifier"))))
                    info.availableClassifiers << code;
            }
        } else {
            if (!exec(QStringLiteral("SELECT classifier_id FROM s_content.part_available_classifiers WHERE link = :id "
                                     "ORDER BY id"),
                      {QueryBindValue(QStringLiteral("id"), info.id)}, &rows))
                return refuse(u("Ошибка получения модуля справочника Доступные Классификаторы"));
            for (const QVariantList &r : rows) {
                if (const quint64 code = toId(r.value(0)))
                    info.availableClassifiers << code;
            }
        }
    }
    return true;
}

void ClassifierBuilderBusinessLogic::readForm(ClassifierInfo &info)
{
    // The header as the form's editors hold it; a field the form does not
    // show keeps its stored value. The dictionary's uuid is the stored one.
    const auto edited = [this](const char *alias, QVariant &value) {
        // The editor is looked up by the field's alias and cast, so a missing field and a widget
        // of another kind both return false and leave the stored value. An editor that is there
        // but empty does overwrite: the cleared name is then refused by readDefinition instead of
        // being replaced by the old one.
        auto *edit = qobject_cast<FieldEdit *>(form->getFieldEdit(u(alias)));
        if (!edit)
            return false;
        value = edit->getValue();
        return true;
    };
    QVariant v;
    if (edited("НаименованиеКлассификатора", v))
        info.name = v.toString().trimmed();
    if (edited("НаименованиеПолное", v))
        info.fullName = v.toString().trimmed();
    if (edited("ПсевдонимПредставления", v))
        info.alias = v.toString().trimmed();
    if (edited("ТипКлассификатора", v))
        info.typeId = toId(v);
    if (edited("ПроизвольнаяКлассификация", v))
        info.arbitraryClassification = v.toBool();
    // This flag makes createClassifierMain write the header values back to the catalogue record.
    // Without that the dictionary could be made of edits the record does not hold, and the refresh
    // after the creation would show the old values again.
    fromForm = true;
}

bool ClassifierBuilderBusinessLogic::formRows(quint64 partTableId, const QStringList &names, const QStringList &aliases,
                                              QList<QVariantMap> &rows)
{
    // The part table's widget of the form, by the part table its data
    // source reads; its rows as the form holds them.
    QList<ObjectWidget *> pending{form.data()};
    // The widget tree is walked level by level: the first of the list is taken and its children
    // are put at the end, which avoids recursion into nested forms. Null children are skipped
    // above the cast.
    while (!pending.isEmpty()) {
        ObjectWidget *widget = pending.takeFirst();
        if (!widget)
            continue;
        if (auto *part = qobject_cast<PartTableWidget *>(widget)) {
            BaseDataSource *source = part->getDataSource();
            // The part table is recognised by the id of the object its source reads, not by a
            // widget name, so the form's layout may change freely. If the source has no data unit
            // the answer is false, and the caller then reads the stored rows.
            if (source && source->getObjectInfo().objectId == partTableId) {
                ObjectDataUnit *unit = source->getObjectDataUnit();
                if (!unit)
                    return false;
                for (int i = 0; i < unit->getDataItemsCount(); ++i) {
                    QVariantMap row;
                    // The field "Код" is not asked for as a field value: it comes from the id of
                    // the data item itself. buildFieldList uses it as the key of the row in
                    // part_classifier_fields when it writes the alias and the column back. The
                    // loop stops at the shorter of the two lists.
                    for (int c = 0; c < names.size() && c < aliases.size(); ++c)
                        row.insert(names.at(c), aliases.at(c) == u("Код") ? QVariant::fromValue<quint64>(
                                                                                 unit->getObjectDataItem(i, 100).getId())
                                                                           : unit->getObjectFieldValue(aliases.at(c), i));
                    rows << row;
                }
                ZV_LOG(Log::Messages) << "ClassifierBuilderBusinessLogic::the rows of the part table" << partTableId
                                      << "from the form:" << rows.size();
                return true;
            }
        }
        for (const ObjectWidgetPointer &child : widget->getChildObjectWidgets())
            pending << child.data();
    }
    return false;
}

bool ClassifierBuilderBusinessLogic::loadPositions()
{
    // The shared table is found by alias in the editing schema, and its id is kept for the whole
    // creation: a new dictionary copies its storage names from this table and its link type from
    // the type of this table. Without it there is nothing to build on, hence false.
    positionsTableId = toId(value(QStringLiteral("SELECT id FROM s_meta.t_table WHERE alias = :alias"),
                                  {QueryBindValue(QStringLiteral("alias"), u("ПозицииКлассификаторов"))}));
    if (positionsTableId == 0)
        return false;
    QList<QVariantList> rows;
    if (!exec(QStringLiteral("SELECT f.alias, f.name_short, f.name_full, ty.name_full, ft.name_short, f.type_id, "
                             "f.field_type_id FROM s_meta.t_table_field f JOIN s_meta.t_type ty ON ty.id = f.type_id "
                             "JOIN s_meta.t_field_type ft ON ft.id = f.field_type_id WHERE f.table_id = :id "
                             "ORDER BY f.view_order, f.id"),
              {QueryBindValue(QStringLiteral("id"), positionsTableId)}, &rows))
        return false;
    // Each row carries both the names and the ids of its two types. The type's full name is what
    // the pool matches a field's type against, while the ids go into the metabase rows that
    // writeFields stores. The order of the query, view_order and then id, is the order in which
    // the pool receives the columns.
    for (const QVariantList &r : rows) {
        PositionColumn c;
        c.alias = r.value(0).toString();
        c.column = r.value(1).toString();
        c.description = r.value(2).toString();
        c.typeName = r.value(3).toString();
        c.kind = r.value(4).toString();
        c.typeId = toId(r.value(5));
        c.fieldTypeId = toId(r.value(6));
        positionsFields << c;
    }
    // The pool is reset from the full list, so columns taken in an earlier run are free again.
    // positionsFields itself is kept beside it, because the re-creation goes through it later to
    // find the columns that no field uses.
    pool.reset(positionsFields);
    return true;
}

bool ClassifierBuilderBusinessLogic::buildFieldList(ClassifierInfo &info, const QList<QVariantMap> &baseRows,
                                                    const QList<QVariantMap> &fieldRows)
{
    // An id of 0 means that the row gives no placement of its own, and writeFields then keeps the
    // field type of the position column. A placement that maps to a kind missing from the metabase
    // also ends as 0, since the lookup of an unknown key returns 0.
    auto placementId = [&](const QString &placement) -> quint64 {
        const QString kind = placementKind(placement);
        return kind.isEmpty() ? 0 : fieldTypeIds.value(kind);
    };
    // The column's name, kind and data type come from the position column the field was given, so
    // this has to run after columnAlias is set. For an unknown alias nothing is filled in;
    // writeFields looks the column up again and fails the creation there.
    auto fillColumn = [&](ClassifierFieldInfo &f) {
        if (const PositionColumn *c = pool.column(f.columnAlias)) {
            f.columnName = c->column;
            f.columnFieldKind = c->kind;
            f.dataTypeId = c->typeId;
        }
    };
    // The order is derived from how many fields are in the list already: the first gets 10, the
    // second 20, the third 30. It must be called before the field is appended, and it gives
    // increasing numbers only as long as nothing is removed from the list.
    auto nextOrder = [&] { return info.fields.size() * 10 + 10; };

    // Base fields are bound to a position column directly: the row's alias is at once the field's
    // alias and the column's. They take nothing from the pool and need no type check, unlike the
    // user's own fields further down.
    for (const QVariantMap &row : baseRows) {
        ClassifierFieldInfo f;
        f.columnAlias = row.value(QStringLiteral("alias")).toString();
        f.name = row.value(QStringLiteral("name")).toString();
        f.alias = f.columnAlias;
        f.group = row.value(QStringLiteral("group")).toString();
        f.required = row.value(QStringLiteral("required")).toBool();
        f.uniqueKey = row.value(QStringLiteral("key")).toBool();
        f.viewField = row.value(QStringLiteral("view")).toBool();
        fillColumn(f);
        f.fieldTypeId = placementId(row.value(QStringLiteral("placement")).toString());
        if (f.group.isEmpty())
            f.group = mainGroup;
        info.baseFields << f;
    }

    info.fields.clear();
    auto serviceField = [&](const QString &alias, const QString &name) {
        ClassifierFieldInfo f;
        f.name = name;
        f.alias = alias;
        f.columnAlias = alias;
        f.group = serviceGroup;
        f.order = nextOrder();
        f.fieldTypeId = fieldTypeIds.value(QStringLiteral("hidden"));
        fillColumn(f);
        return f;
    };
    // The field that tells the classifiers apart in the shared table goes first, with order 10. It
    // is recognised later by its name, where writeFields hides it and gives it the classifier's id
    // as default value, so the name here must stay the same as there.
    info.fields << serviceField(u("Классификатор"), u("Классификатор"));
    // The loop works on copies, so the order number is given to the entry in info.fields and the
    // one in baseFields stays as read. The fields of the service group wait until the user's
    // fields are in, which gives them the higher numbers.
    for (ClassifierFieldInfo f : info.baseFields) {
        if (f.group == mainGroup) {
            f.order = nextOrder();
            info.fields << f;
        }
    }

    // A column a field names is its field's: a field before it that names
    // none does not get it handed out (a re-creation would otherwise read
    // one field's values as another's).
    for (const QVariantMap &row : fieldRows) {
        // A named column counts only while its type still equals the field's. If the user changed
        // a field from one type to another, the old column is not held for it, and the second pass
        // below takes a free column of the new type instead.
        const QString wanted = row.value(QStringLiteral("column")).toString();
        if (!wanted.isEmpty() && pool.columnTypeName(wanted) == mapFieldTypeName(row.value(QStringLiteral("type")).toString()))
            pool.reserveDescription(wanted);
    }
    // Every field's alias before anything is written: a name of the query
    // language and unique in the dictionary. A generated one is made so (a
    // keyword or a number gets "_классификатора", as a reserved name does,
    // a second one the same a number); one the user typed that is no such
    // name, or that another field has already, refuses the creation here,
    // where the dictionary was made and told created, and no query could
    // read it ("Ошибка разбора запроса").
    QStringList plannedAliases;
    QList<bool> generatedAliases;
    {
        QStringList taken;
        // The aliases already given are gathered from three sources: the fields in the list, the
        // base fields that join it only later, and the reserved names. Leaving out the second
        // would let a user's field take the alias of a service field that is appended after the
        // check.
        for (const ClassifierFieldInfo &f : qAsConst(info.fields))
            taken << f.alias;
        for (const ClassifierFieldInfo &f : qAsConst(info.baseFields))
            taken << f.alias;
        for (const QString &reserved : reservedFieldNames())
            taken << reserved;
        // The aliases the user typed are his: a generated one keeps clear
        // of them, wherever their rows stand.
        QStringList typed;
        // The typed aliases get the same suffix for reserved names here as in the loop below, so
        // that generated ones are compared with the form in which the typed ones will really be
        // used.
        for (const QVariantMap &row : fieldRows) {
            QString alias = row.value(QStringLiteral("alias")).toString();
            if (alias.isEmpty())
                continue;
            if (reservedFieldNames().contains(alias))
                alias += u("_классификатора");
            typed << alias;
        }
        for (const QVariantMap &row : fieldRows) {
            const QString name = row.value(QStringLiteral("name")).toString();
            const QJsonObject systemInfo =
                QJsonDocument::fromJson(row.value(QStringLiteral("info")).toString().toUtf8()).object();
            QString alias = row.value(QStringLiteral("alias")).toString();
            const bool generated = alias.isEmpty();
            // The second argument is true only for a record that has a dictionary uuid and a row
            // without the "field_status" mark. The loop below writes that mark into system_info,
            // so for a row it has stored the argument is false from then on.
            if (generated)
                alias = aliasFromName(name, !info.tableUuid.isEmpty() && !systemInfo.contains(QStringLiteral("field_status")));
            if (reservedFieldNames().contains(alias))
                alias += u("_классификатора");
            if (generated) {
                if (alias.isEmpty())
                    return refuse(u("Для поля <b>%1</b> не получается псевдоним из наименования: задайте "
                                    "<b>Псевдоним поля</b>.")
                                      .arg(name.toHtmlEscaped()));
                if (!isReadableFieldAlias(alias))
                    alias += u("_классификатора");
                // The number is appended to the untouched stem, not to the last try. If the stem
                // is "Цвет" and one row has typed "Цвет" itself, the generated one becomes
                // "Цвет2"; a further field of the same stem finds that taken and becomes "Цвет3",
                // not "Цвет23".
                const QString stem = alias;
                for (int number = 2; taken.contains(alias) || typed.contains(alias); ++number)
                    alias = stem + QString::number(number);
            }
            // This check runs for typed and generated aliases alike, and after the number was
            // added, because the suffix or the number may have made a name too long. The duplicate
            // test that follows can then hit a typed alias, as a generated one has already been
            // moved out of the way.
            if (!isReadableFieldAlias(alias))
                return refuse(u("<b>Псевдоним поля</b> «%1» поля <b>%2</b> не является именем языка запросов: "
                                "допускаются буквы, цифры и «_», не число и не ключевое слово, не более 63 знаков.")
                                  .arg(alias.toHtmlEscaped(), name.toHtmlEscaped()));
            if (taken.contains(alias))
                return refuse(u("<b>Псевдоним поля</b> «%1» поля <b>%2</b> уже есть у другого поля классификатора.")
                                  .arg(alias.toHtmlEscaped(), name.toHtmlEscaped()));
            taken << alias;
            // The two lists get one entry for each row, in the order of fieldRows, and the next
            // loop reads them by rowNumber. A row skipped here without an entry would give the
            // following fields the alias of their neighbour.
            plannedAliases << alias;
            generatedAliases << generated;
        }
    }
    QStringList collected;
    int rowNumber = -1;
    for (const QVariantMap &row : fieldRows) {
        // The counter moves at the very top of the loop, before the continue statements further
        // down can be reached. Moving it to the end would put it out of step with plannedAliases
        // after the first row that is skipped.
        ++rowNumber;
        if (systemUtils)
            systemUtils->refreshWaitDialog(-1, true);
        ClassifierFieldInfo f;
        f.code = toId(row.value(QStringLiteral("code")));
        f.name = row.value(QStringLiteral("name")).toString();
        f.group = row.value(QStringLiteral("group")).toString();
        f.systemInfo = QJsonDocument::fromJson(row.value(QStringLiteral("info")).toString().toUtf8()).object().toVariantMap();
        f.fieldTypeId = placementId(row.value(QStringLiteral("placement")).toString());
        f.required = row.value(QStringLiteral("required")).toBool();
        f.uniqueKey = row.value(QStringLiteral("key")).toBool();
        f.viewField = row.value(QStringLiteral("view")).toBool();
        if (f.group.isEmpty())
            f.group = mainGroup;
        f.order = nextOrder();
        // The name is compared with the fields gathered so far, which include the classifier
        // field, the main base fields and the earlier rows. Fields that join later are covered by
        // the last loop of this method. An empty name is let through here.
        for (const ClassifierFieldInfo &other : qAsConst(info.fields)) {
            if (!f.name.isEmpty() && other.name == f.name)
                return refuse(u("Задано более одного наименования поля классификатора <b>%1</b>").arg(f.name));
        }
        f.alias = plannedAliases.at(rowNumber);
        // The alias is written back when it was generated or when it differs from what was typed,
        // for instance after the suffix for a reserved name. The next creation then reads it as
        // typed and keeps it, even if the field is renamed. Otherwise only system_info is written.
        const bool writeAlias = generatedAliases.at(rowNumber) || f.alias != row.value(QStringLiteral("alias")).toString();
        f.systemInfo.insert(QStringLiteral("created_alias"), f.alias);
        f.systemInfo.insert(QStringLiteral("field_status"), QStringLiteral("created"));
        const QString infoText =
            QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(f.systemInfo)).toJson(QJsonDocument::Compact));
        // The write runs before createClassifierMain starts its transaction, so a creation rolled
        // back there does not take the alias and the marks back. The row id bound here is the
        // field's code; both statements touch that one row.
        const bool saved =
            writeAlias ? exec(QStringLiteral("UPDATE s_content.part_classifier_fields SET alias = :alias, system_info = "
                                             ":info WHERE id = :id"),
                              {QueryBindValue(QStringLiteral("alias"), f.alias),
                               QueryBindValue(QStringLiteral("info"), infoText), QueryBindValue(QStringLiteral("id"), f.code)})
                       : exec(QStringLiteral("UPDATE s_content.part_classifier_fields SET system_info = :info WHERE id = :id"),
                              {QueryBindValue(QStringLiteral("info"), infoText), QueryBindValue(QStringLiteral("id"), f.code)});
        if (!saved)
            return refuse(u("Ошибка записи псевдонима поля \"%1\"").arg(f.name));

        const QString typeText = row.value(QStringLiteral("type")).toString();
        const QString typeName = mapFieldTypeName(typeText);
        // The alias of the metabase type is needed to recognise a field that holds positions of a
        // classifier. It is looked up by the mapped full name; of several types with that name the
        // lowest id is taken. No result means the field's type text is unknown to the metabase.
        const QString typeAlias = value(QStringLiteral("SELECT alias FROM s_meta.t_type WHERE name_full = :name "
                                                       "ORDER BY id LIMIT 1"),
                                        {QueryBindValue(QStringLiteral("name"), typeName)})
                                      .toString();
        if (typeAlias.isEmpty())
            return refuse(u("Ошибка получения псевдонима типа поля <b>%1</b>").arg(typeText));
        const QString wanted = row.value(QStringLiteral("column")).toString();
        // A field keeps its column over re-creations if the stored caption still names one of the
        // right type; otherwise it gets a free one. The values of the positions lie in that column
        // of the shared table, so another column would show the field empty or with foreign
        // values. An empty result means the pool had no column to give.
        if (!wanted.isEmpty() && pool.columnTypeName(wanted) == typeName) {
            f.columnAlias = pool.takeColumnByDescription(wanted);
            info.usedColumns << f.columnAlias;
        } else {
            f.columnAlias = pool.takeFreeColumn(typeName);
        }
        if (f.columnAlias.isEmpty())
            return refuse(u("Ошибка получения псевдонима поля <b>%1</b>").arg(wanted));

        const QVariant linkedValue = row.value(QStringLiteral("linked"));
        const quint64 linked = toId(linkedValue);
        // A field holding positions of another classifier says which one:
        // without it the field would offer the positions of every classifier.
        if ((linkedValue.isNull() || !linkedValue.isValid()) && typeAlias == positionsLinkTypeAlias) {
            // The problems with linked classifiers are collected and the loop goes on, so the user
            // sees them together in one message. The field is left out of the list, which does no
            // harm: a non-empty collection refuses the whole creation after the loop.
            collected << u("Для поля <b>%1</b> необходимо выбрать классификатор.").arg(f.name);
            continue;
        }
        if (linked != 0) {
            QList<QVariantList> rows;
            if (!exec(QStringLiteral("SELECT metaview, state, name FROM s_content.dict_classifiers WHERE id = :id"),
                      {QueryBindValue(QStringLiteral("id"), linked)}, &rows))
                return refuse(u("Ошибка получения модуля справочника Каталог классификаторов"));
            if (!rows.isEmpty()) {
                const QString linkedAlias = rows.first().value(0).toString();
                if (linkedAlias.isEmpty())
                    return refuse(u("Для поля <b>%1</b> необходимо выбрать классификатор.").arg(f.name));
                if (rows.first().value(1).toString() == u("Не создан")) {
                    collected << u("Поле <b>%1</b> ссылается на не созданный классификатор <b>%2</b>.")
                                     .arg(f.name, rows.first().value(2).toString());
                    continue;
                }
                // The default value of such a field is a semicolon and the alias of the linked
                // classifier: a link to "Страны" gives ";Страны", and the field alias "Страна"
                // becomes "СПК_Страна". The row was stored above without the prefix, so the next
                // creation does not put it on twice.
                f.defaultValue = QLatin1Char(';') + linkedAlias;
                f.alias = QStringLiteral("СПК_") + f.alias;
            }
        }
        fillColumn(f);
        info.fields << f;
    }
    if (!collected.isEmpty())
        return refuse(collected.join(QStringLiteral("<br>")));
    // The list serves the clearing of columns on re-creation: a position column whose alias stands
    // in it is not cleared, even if no field of the dictionary shows it. The reserved names are
    // added so that the system columns of the shared rows keep their values.
    info.usedColumns << reservedFieldNames();
    for (ClassifierFieldInfo f : info.baseFields) {
        if (f.group == serviceGroup) {
            f.order = nextOrder();
            info.fields << f;
        }
    }
    // The archive marks of the positions: the merge of duplicates writes
    // them and the archive filter reads them.
    for (const QString &alias : {u("ПризнакАрхивнойЗаписи"), u("ДатаПрекращенияДействия")}) {
        const bool present = std::any_of(info.fields.cbegin(), info.fields.cend(),
                                         [&](const ClassifierFieldInfo &f) { return f.alias == alias; });
        // The mark is added hidden and only if no field has that alias yet, under the description
        // of its column. A shared table without such a column gets no field. The second filter of
        // writeFilters names ПризнакАрхивнойЗаписи, so the dictionary must have it as a field to
        // be queried.
        const PositionColumn *c = pool.column(alias);
        if (!present && c)
            info.fields << serviceField(alias, c->description);
    }
    // The pairs are compared once more over the complete list, because the service base fields and
    // the archive marks joined after the check in the row loop. Their names can equal one the user
    // chose, for instance when a field is named like the description of an archive mark.
    for (int i = 1; i < info.fields.size(); ++i) {
        for (int j = 0; j < i; ++j) {
            if (info.fields.at(i).name == info.fields.at(j).name)
                return refuse(u("Указано несколько полей с именем <b>%1</b>").arg(info.fields.at(i).name));
        }
    }
    return true;
}

// ---- the creation ----------------------------------------------------------------------------

// The dictionary is opened where the catalogue is: a menu row beside each
// of the catalogue's, in both metabases (a classifier made before keeps the
// rows it has). The menu is read at the next login.
bool ClassifierBuilderBusinessLogic::addToMenus(const zvclassifier::ClassifierInfo &info)
{
    // The named values are shared by the first statement, which selects the catalogue's own menu
    // rows. A catalogue row with view_order 50 gives the dictionary a row with 51 in the same
    // subsystem. NOT EXISTS is tested for each subsystem, so a repeated creation adds a row only
    // where the dictionary has none yet.
    const QueryBindValueList binds{QueryBindValue(QStringLiteral("module"), moduleId),
                                   QueryBindValue(QStringLiteral("id"), info.dictionaryId),
                                   QueryBindValue(QStringLiteral("name"), info.name)};
    // The chain stops at the first failure, and its order counts. The second statement copies what
    // the first wrote, with the same id and uuid, so both schemas name one row. Explicit ids do
    // not move a PostgreSQL sequence, which is why the sequence call comes after the copy.
    return exec(QStringLiteral("INSERT INTO s_meta.t_subsystem_structure (module_id, subsystem_id, table_id, caption, "
                               "menu_caption, view_order) SELECT :module, s.subsystem_id, :id, :name, :name, "
                               "s.view_order + 1 FROM s_meta.t_subsystem_structure s JOIN s_meta.t_table c ON "
                               "c.id = s.table_id AND c.alias = 'КаталогКлассификаторов' WHERE NOT EXISTS (SELECT 1 "
                               "FROM s_meta.t_subsystem_structure o WHERE o.table_id = :id AND o.subsystem_id = "
                               "s.subsystem_id)"),
                binds)
           && exec(QStringLiteral("INSERT INTO s_content_meta.t_subsystem_structure (id, uuid, module_id, subsystem_id, "
                                  "table_id, caption, menu_caption, view_order) SELECT s.id, s.uuid, s.module_id, "
                                  "s.subsystem_id, s.table_id, s.caption, s.menu_caption, s.view_order FROM "
                                  "s_meta.t_subsystem_structure s WHERE s.table_id = :id AND NOT EXISTS (SELECT 1 FROM "
                                  "s_content_meta.t_subsystem_structure o WHERE o.id = s.id)"),
                   {QueryBindValue(QStringLiteral("id"), info.dictionaryId)})
           && exec(QStringLiteral("SELECT s_content_meta.f_sync_id_sequences('s_content_meta')"));
}

bool ClassifierBuilderBusinessLogic::createClassifierMain(ClassifierInfo &info)
{
    // A transaction that did not start is reported through refuse(), as there is nothing to roll
    // back. From the next line on inCreation is set and failures go through fail() or through a
    // step that rolls back itself. broken is reset here because it is tested just before the
    // commit.
    if (!dbUtils || !dbUtils->startTransaction(DBUtils::defaultConnectionName))
        return refuse(u("Ошибка создания справочника классификатора"));
    inCreation = true;
    broken = false;
    // Another creation at the same time (another instance of the program)
    // is waited for, then the alias is looked for once more in the
    // metabase: the check before the transaction read the caches and saw
    // no table the other one had not committed, and both made a dictionary
    // of the alias.
    if (!exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('zv.classifier'))")))
        return fail(u("Ошибка создания справочника классификатора"));
    // The dictionary's own id is excluded, so a re-creation does not collide with itself; for a
    // new classifier the id is still 0 and excludes nothing. An invalid result is told apart from
    // a count of 0, otherwise a failed query would pass as "alias is free".
    const QVariant sameAlias = value(QStringLiteral("SELECT count(*) FROM s_meta.t_table WHERE alias = :alias AND id <> :id"),
                                     {QueryBindValue(QStringLiteral("alias"), info.alias),
                                      QueryBindValue(QStringLiteral("id"), info.dictionaryId)});
    if (!sameAlias.isValid())
        return fail(u("Ошибка создания справочника классификатора"));
    if (sameAlias.toLongLong() > 0)
        return fail(u("Классификатор <b>%1</b> уже создан.").arg(info.alias));
    // The test for the key comes first because value() returns 0 for a type the catalogue does not
    // have. The result decides the purpose written to the dictionary: "hierarchical_logchanges" or
    // "logchanges".
    const bool hierarchical =
        classifierTypeCodes.contains(u("Иерархический")) && info.typeId == classifierTypeCodes.value(u("Иерархический"));
    // One list of values serves the UPDATE of a re-creation and the INSERT of a new dictionary;
    // the UPDATE adds the id. The untouchable value is a fresh uuid at each creation, so both
    // branches store a new one.
    const QueryBindValueList record{
        QueryBindValue(QStringLiteral("name"), info.name),
        QueryBindValue(QStringLiteral("alias"), info.alias),
        QueryBindValue(QStringLiteral("description"), info.fullName),
        QueryBindValue(QStringLiteral("module"), moduleId),
        QueryBindValue(QStringLiteral("purpose"), hierarchical ? QStringLiteral("hierarchical_logchanges")
                                                               : QStringLiteral("logchanges")),
        QueryBindValue(QStringLiteral("untouchable"), QUuid::createUuid().toString(QUuid::WithoutBraces)),
        QueryBindValue(QStringLiteral("positions"), positionsTableId),
        QueryBindValue(QStringLiteral("image"), menuPicture())};

    // A step of the dictionary's phase in the wait dialog (the user's
    // cancel is not asked: the transaction is open).
    const auto step = [](qlonglong current) {
        if (systemUtils)
            systemUtils->refreshWaitDialog(current, true);
    };
    if (!info.tableUuid.isEmpty()) {
        // A uuid without an id would make the UPDATE below match no row and still succeed, so the
        // pair is checked first.
        if (info.dictionaryId == 0)
            return fail(u("Ошибка получения справочника классификатора"));
        // A position open for editing would be saved into the columns of the
        // structure its form read, which a new field may now use: while any
        // is open the classifier is not re-created, and the holders are named.
        if (objectDataHelper) {
            // Locks are asked for under the former alias and, if it is changing, under the new one
            // too, and a holder named by both is listed once. This happens before the first
            // statement that changes data, so a refusal leaves the classifier as it was.
            QStringList holders = objectDataHelper->liveLockHolders(info.dictionaryAlias);
            if (info.alias != info.dictionaryAlias)
                for (const QString &holder : objectDataHelper->liveLockHolders(info.alias))
                    if (!holders.contains(holder))
                        holders << holder;
            if (!holders.isEmpty())
                return fail(u("Классификатор <b>%1</b> не пересоздан: его позиции открыты для редактирования. "
                              "Закройте их и повторите.<br>%2")
                                .arg(info.dictionaryAlias.toHtmlEscaped(), holders.join(QStringLiteral("<br>"))));
        }
        if (systemUtils)
            systemUtils->setupWaitDialogProgress(u("Пересоздание классификатора..."), 5);
        step(0);
        // The columns no field uses any more lose this classifier's values.
        QStringList unused;
        // A column is listed when no field of the new structure stands on it, it is not among the
        // used ones, and its name is plain enough to be put into SQL text. With columns A, B and C
        // and fields on A and B, C alone is listed. Left as they are, its values would turn up in
        // a field that is given C later.
        for (const PositionColumn &c : qAsConst(positionsFields)) {
            const bool used = std::any_of(info.fields.cbegin(), info.fields.cend(),
                                          [&](const ClassifierFieldInfo &f) { return f.columnAlias == c.alias; });
            if (!used && !info.usedColumns.contains(c.alias) && isPlainName(c.column))
                unused << c.column;
        }
        const QString clear = clearColumnsSql(QStringLiteral("s_content"), QStringLiteral("location_classifiers"),
                                              info.id, unused);
        if (!clear.isEmpty())
            tolerated(clear);
        step(1);
        step(2);
        // The old filters go because writeFilters inserts both again: without the DELETE a
        // re-creation would double them. They also carry the dictionary's alias in their text, so
        // after a rename the old ones would name a table that is gone.
        if (!exec(QStringLiteral("DELETE FROM s_meta.t_table_filter WHERE table_id = :id"),
                  {QueryBindValue(QStringLiteral("id"), info.dictionaryId)}))
            return fail(u("Ошибка удаления фильтра справочника классификатора"));
        step(3);
        // The constraints of the creation before are dropped here and built again near the end
        // from the present fields. One that stayed would go on demanding a value for a field that
        // is no longer required.
        for (const QString &sql : dropConstraintsSql(info.id))
            tolerated(sql);
        step(4);
        QueryBindValueList binds = record;
        binds << QueryBindValue(QStringLiteral("id"), info.dictionaryId);
        // The row is updated in place, so the dictionary keeps its id and uuid, and with them the
        // catalogue record and whatever refers to it. position_inheritance is taken from the
        // positions table again, in the same way as when a dictionary is inserted.
        if (!exec(QStringLiteral("UPDATE s_meta.t_table SET name_full = :name, alias = :alias, description = "
                                 ":description, module_id = :module, purpose = :purpose, untouchable = :untouchable, "
                                 "image = coalesce(:image, image), "
                                 "position_inheritance = (SELECT position_inheritance FROM s_meta.t_table WHERE id = "
                                 ":positions) WHERE id = :id"),
                  binds))
            return fail(u("Ошибка обновления справочника классификатора"));
        // The alias of the link type follows the dictionary: "СтраныМира" has the link type
        // "СсылкаНаСтраныМира". Both branches build it with the same prefix. Only the alias
        // changes; fields typed with the link refer to the type by its id and are not touched.
        if (!exec(QStringLiteral("UPDATE s_meta.t_type SET alias = :alias WHERE table_id = :id AND name_short = 'link'"),
                  {QueryBindValue(QStringLiteral("alias"), QStringLiteral("СсылкаНа") + info.alias),
                   QueryBindValue(QStringLiteral("id"), info.dictionaryId)}))
            return fail(u("Ошибка обновления справочника классификатора"));
        step(5);
    } else {
        if (systemUtils)
            systemUtils->setupWaitDialogProgress(u("Создание классификатора..."), 2);
        step(0);
        // The new row takes name_short, name_entity and name_schema from the positions table, so
        // the dictionary reads the shared content table and no table of its own is created. If the
        // positions row or the table type 'dict' is absent the SELECT gives no row, nothing is
        // inserted, and the id comes out as 0.
        info.dictionaryId = toId(value(
            QStringLiteral("INSERT INTO s_meta.t_table (module_id, table_type_id, alias, name_short, name_full, "
                           "name_entity, name_schema, description, untouchable, purpose, position_inheritance, image) "
                           "SELECT :module, tt.id, :alias, p.name_short, :name, p.name_entity, p.name_schema, "
                           ":description, :untouchable, :purpose, p.position_inheritance, :image FROM s_meta.t_table p, "
                           "s_meta.t_table_type tt WHERE p.id = :positions AND tt.name_short = 'dict' RETURNING id"),
            record));
        step(1);
        if (info.dictionaryId == 0)
            return fail(u("Ошибка создания справочника классификатора"));
        // The link type other tables refer to the classifier by.
        if (!exec(QStringLiteral("INSERT INTO s_meta.t_type (module_id, base_type_id, table_id, alias, name_short, "
                                 "name_full, db_type) SELECT :module, base_type_id, :id, :alias, 'link', :name, db_type "
                                 "FROM s_meta.t_type WHERE table_id = :positions AND name_short = 'link' LIMIT 1"),
                  {QueryBindValue(QStringLiteral("module"), moduleId), QueryBindValue(QStringLiteral("id"), info.dictionaryId),
                   QueryBindValue(QStringLiteral("alias"), QStringLiteral("СсылкаНа") + info.alias),
                   QueryBindValue(QStringLiteral("name"), u("Ссылка на ") + info.name),
                   QueryBindValue(QStringLiteral("positions"), positionsTableId)}))
            return fail(u("Ошибка создания справочника классификатора"));
        step(2);
    }
    ZV_LOG(Log::Messages) << "ClassifierBuilderBusinessLogic::CreateMain classifierObjectInfo.objectId ="
                          << info.dictionaryId;
    // The INSERT names no uuid, so it is read back from the stored row, in the same way for both
    // branches. It is the tie between the catalogue record and the dictionary: it is written to
    // the record below, and the next creation finds the dictionary by it.
    info.tableUuid = value(QStringLiteral("SELECT uuid FROM s_meta.t_table WHERE id = :id"),
                           {QueryBindValue(QStringLiteral("id"), info.dictionaryId)})
                         .toString();
    if (info.tableUuid.isEmpty())
        return fail(u("Ошибка получения УУИД справочника <b>%1</b>").arg(info.alias));

    // Zero means that no field was chosen to represent a position. In the statement below the
    // expression (id = :view) sets the mark on one field and takes it off the others at once, so a
    // view field of an earlier creation does not remain beside the new one.
    quint64 viewFieldId = 0;
    if (!writeFields(info, viewFieldId))
        return false;
    if (viewFieldId != 0 &&
        !exec(QStringLiteral("UPDATE s_meta.t_table_field SET view_field = (id = :view) WHERE table_id = :id"),
              {QueryBindValue(QStringLiteral("view"), viewFieldId), QueryBindValue(QStringLiteral("id"), info.dictionaryId)}))
        return fail(u("Ошибка установки поля представления классификатора"));
    writeFilters(info);
    addTableToSubscription(QStringLiteral("saveClassifierRecord"), info.dictionaryId);
    addTableToSubscription(QStringLiteral("deleteClassifierRecord"), info.dictionaryId);
    // The part table of a creation before goes; a classifier with free
    // classification gets it anew (the rows stay in the shared table), one
    // without loses the rows of its positions.
    if (!removeClassificationPartTables(info))
        return false;
    // The two helpers exclude each other and both report through fail(), hence the plain return.
    // The creation of the part table needs the dictionary's link type, and the dictionary's id for
    // finding it, so it cannot move above the branch that inserts them.
    if (info.arbitraryClassification ? !createClassificationPartTable(info) : !deleteFreeClassificationData(info))
        return false;

    // The copy to the live schema comes after the fields, filters and part table are complete,
    // because it takes what is there at this moment. The part table follows the dictionary, whose
    // link type its owner field uses. The function answers with a boolean, so a false result fails
    // the creation just as an error does.
    if (!value(QStringLiteral("SELECT s_content_meta.f_copy_table(:id)"),
               {QueryBindValue(QStringLiteral("id"), info.dictionaryId)})
             .toBool())
        return fail(u("Ошибка копирования справочника классификатора"));
    if (info.partTableId != 0 &&
        !value(QStringLiteral("SELECT s_content_meta.f_copy_table(:id)"),
               {QueryBindValue(QStringLiteral("id"), info.partTableId)})
             .toBool())
        return fail(u("Ошибка копирования табличной части справочника классификатора"));
    if (!addToMenus(info))
        return fail(u("Ошибка добавления справочника классификатора в меню"));

    // The names are put into the text of the statements and cannot be bound, so a field without a
    // plain column name is left out. Both lists hold the column names of the shared table, not the
    // aliases of the dictionary.
    QStringList required, keys;
    for (const ClassifierFieldInfo &f : qAsConst(info.fields)) {
        if (!isPlainName(f.columnName))
            continue;
        if (f.required)
            required << f.columnName;
        if (f.uniqueKey)
            keys << f.columnName;
    }
    // An empty text means there is nothing to create. PostgreSQL checks the rows already there
    // when such a constraint or unique index is added, so a field newly marked as required fails
    // the creation if an existing position has no value in it. That is why the message points the
    // user to the data.
    const QString check = checkConstraintSql(info.id, required);
    if (!check.isEmpty() && !exec(check))
        return fail(u("Ошибка создания ограничения обязательных для заполнения полей классификатора.\n"
                      "Проверьте наличие значений у обязательных для заполнения полей."));
    const QString index = uniqueIndexSql(info.id, keys);
    if (!index.isEmpty() && !(exec(index) && exec(uniqueIndexCommentSql(info.id, info.name))))
        return fail(u("Ошибка создания ограничения для ключевых полей классификатора.\n"
                      "Проверьте уникальность ключевых полей в данных классификатора."));

    QList<QVariantList> updated;
    // Made from the form, the record keeps the values the dictionary was
    // made of (the form shows the stored record again afterwards).
    if (fromForm &&
        !exec(QStringLiteral("UPDATE s_content.dict_classifiers SET name = :name, full_name = :full, metaview = :alias, "
                             "classifier_type = :type, arbitrary = :arbitrary WHERE id = :id"),
              {QueryBindValue(QStringLiteral("name"), info.name), QueryBindValue(QStringLiteral("full"), info.fullName),
               QueryBindValue(QStringLiteral("alias"), info.alias), QueryBindValue(QStringLiteral("type"), info.typeId),
               QueryBindValue(QStringLiteral("arbitrary"), info.arbitraryClassification),
               QueryBindValue(QStringLiteral("id"), info.id)}))
        return fail(u("Ошибка записи УУИД-а классификатора"));
    // The record gets the uuid and the state "Создан". Other classifiers read that state: while it
    // is "Не создан", a field linking to this one, or a list offering it, is refused. RETURNING is
    // needed because an UPDATE that matches no row is no error; the empty result is what shows
    // that the record is gone.
    if (!exec(QStringLiteral("UPDATE s_content.dict_classifiers SET table_uuid = :uuid, state = :state WHERE id = :id "
                             "RETURNING id"),
              {QueryBindValue(QStringLiteral("uuid"), info.tableUuid), QueryBindValue(QStringLiteral("state"), u("Создан")),
               QueryBindValue(QStringLiteral("id"), info.id)},
              &updated))
        return fail(u("Ошибка записи УУИД-а классификатора"));
    if (updated.isEmpty())
        return fail(u("Ошибка получения текущей записи каталага классификаторов"));

    if (!writeHistorySettings(info))
        return false;

    // The item form: written beside its place now, moved in after the commit,
    // so that a creation rolled back leaves no form behind.
    QString staged, finalFile;
    ZV_LOG(Log::Messages) << "ClassifierBuilderBusinessLogic::Create object widget template...";
    if (!writeTemplate(info, staged, finalFile))
        return false;
    // A statement that failed ended the transaction: nothing is committed.
    if (broken || !dbUtils->commitTransaction(DBUtils::defaultConnectionName)) {
        // The staged file is removed on this path because the rollback covers the database alone.
        // broken is tested before the commit is tried: without the test a creation with a failed
        // statement could come to be told as successful.
        QFile::remove(staged);
        return fail(u("Ошибка сохранения справочника классификатора"));
    }
    inCreation = false;
    // The old form is removed first because QFile::rename does not overwrite an existing file. A
    // move that fails is only logged: the dictionary is committed by now and can no longer be
    // taken back.
    QFile::remove(finalFile);
    if (!QFile::rename(staged, finalFile))
        ZV_LOG(Log::ErrorMessages) << "ClassifierBuilderBusinessLogic: the item form was not moved to" << finalFile;
    ZV_LOG(Log::Messages) << "ClassifierBuilderBusinessLogic::Create object widget template OK";
    return true;
}

bool ClassifierBuilderBusinessLogic::writeFields(ClassifierInfo &info, quint64 &viewFieldId)
{
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(u("Создание полей классификатора..."), info.fields.size());
    // The aliases to keep are stripped of spaces, exactly as the alias written further down is. If
    // the two differed, a field would be deleted here and inserted again with a new id, and
    // whatever refers to it by id would lose it.
    QStringList kept;
    for (const ClassifierFieldInfo &f : qAsConst(info.fields))
        kept << QString(f.alias).remove(QLatin1Char(' '));
    // A hierarchical dictionary has a parent field that is not in info.fields, so it is named here
    // to survive the removal. The test for 0 is needed because an absent type name gives 0 from
    // the map.
    if (info.typeId != 0 && info.typeId == classifierTypeCodes.value(u("Иерархический")))
        kept << u("ИдентификаторРодительскойЗаписи");
    // The fields no longer wanted are removed before the remaining ones are read, so the map below
    // holds just what is left. The failed path does not use fail(), since the message was already
    // shown and the transaction rolled back; what remains is to restore the schema and hide the
    // wait dialog.
    if (!removeTableFields(info.dictionaryId, kept)) {
        // The removal rolled back and told why.
        if (objectHelper && schemaSwitched) {
            objectHelper->setCurrentMetaSchema(savedMetaSchema);
            schemaSwitched = false;
        }
        if (systemUtils)
            systemUtils->hideWaitDialog(QString(), true);
        return false;
    }
    QMap<QString, quint64> existing;
    QList<QVariantList> rows;
    if (!exec(QStringLiteral("SELECT alias, id FROM s_meta.t_table_field WHERE table_id = :id ORDER BY id"),
              {QueryBindValue(QStringLiteral("id"), info.dictionaryId)}, &rows))
        return fail(u("Ошибка создания поля классификатора"));
    for (const QVariantList &r : rows)
        existing.insert(r.value(0).toString(), toId(r.value(1)));

    for (int i = 0; i < info.fields.size(); ++i) {
        if (systemUtils)
            systemUtils->refreshWaitDialog(i, true);
        const ClassifierFieldInfo &f = info.fields.at(i);
        const PositionColumn *column = pool.column(f.columnAlias);
        if (!column)
            return fail(u("Ошибка получения списка свойств базового поля <b>%1</b>").arg(f.columnAlias));
        // The column's own field type is the starting point. A placement given in the catalogue
        // replaces it, but only after its kind was matched with the kind of the column by
        // effectiveFieldKind. If the resulting kind has no id in the metabase, the placement's id
        // is used unchanged.
        quint64 fieldType = column->fieldTypeId;
        if (f.fieldTypeId != 0) {
            QString kind = fieldTypeIds.key(f.fieldTypeId);
            kind = effectiveFieldKind(kind, f.columnFieldKind);
            fieldType = fieldTypeIds.value(kind, f.fieldTypeId);
        }
        // The classifier field is hidden whatever its row says. It also gets the classifier's id
        // as default value: for the id 17 the default is "17", the same number the first filter of
        // writeFilters asks for.
        if (f.name == u("Классификатор"))
            fieldType = fieldTypeIds.value(QStringLiteral("hidden"), fieldType);
        const QString alias = QString(f.alias).remove(QLatin1Char(' '));
        // The same values serve the UPDATE and the INSERT. For a field that does not exist yet the
        // id is 0, and the INSERT does not name it. The data type falls back to that of the column
        // when the field has none.
        const QueryBindValueList binds{
            QueryBindValue(QStringLiteral("table"), info.dictionaryId),
            QueryBindValue(QStringLiteral("module"), moduleId),
            QueryBindValue(QStringLiteral("type"), f.dataTypeId ? f.dataTypeId : column->typeId),
            QueryBindValue(QStringLiteral("field_type"), fieldType),
            QueryBindValue(QStringLiteral("alias"), alias),
            QueryBindValue(QStringLiteral("column"), f.columnName),
            QueryBindValue(QStringLiteral("name"), f.name),
            QueryBindValue(QStringLiteral("required"), f.required),
            QueryBindValue(QStringLiteral("order"), f.order),
            QueryBindValue(QStringLiteral("default"), f.name == u("Классификатор") ? QString::number(info.id)
                                                                                  : f.defaultValue),
            QueryBindValue(QStringLiteral("id"), existing.value(alias))};
        quint64 id = 0;
        // An existing field is updated in place and keeps its id, so references to it stay good.
        // The match is by alias: a field whose alias was changed counts as new, and its old row
        // was removed above.
        if (existing.contains(alias)) {
            if (exec(QStringLiteral("UPDATE s_meta.t_table_field SET module_id = :module, type_id = :type, field_type_id = "
                                    ":field_type, alias = :alias, name_short = :column, name_full = :name, description = "
                                    ":name, column_caption = :name, necessary_field = :required, view_order = :order, "
                                    "default_value = :default WHERE id = :id AND table_id = :table"),
                     binds))
                id = existing.value(alias);
        } else {
            id = toId(value(QStringLiteral("INSERT INTO s_meta.t_table_field (table_id, module_id, type_id, field_type_id, "
                                           "alias, name_short, name_full, description, column_caption, necessary_field, "
                                           "view_order, default_value) VALUES (:table, :module, :type, :field_type, "
                                           ":alias, :column, :name, :name, :name, :required, :order, :default) "
                                           "RETURNING id"),
                            binds));
        }
        // A field marked as the view field wins over the short name, wherever it stands. If
        // НаименованиеКраткое has the id 5 and a later field with the mark has the id 9, the
        // result is 9; in the other order the short name no longer applies. Of several marked
        // fields the last one is taken.
        if (f.viewField)
            viewFieldId = id;
        else if (viewFieldId == 0 && f.alias == u("НаименованиеКраткое"))
            viewFieldId = id;
        // Both ways of writing leave 0 on failure, so one test covers them.
        if (id == 0)
            return fail(u("Ошибка создания поля классификатора"));
        // Only the user's own fields carry a code; base and service fields have no row to update.
        // The stored description is what buildFieldList reads as the wanted column and looks up in
        // the pool, so it must be the column's description and not the field's caption.
        if (f.code != 0) {
            // The column stays this field's at the next re-creation.
            if (!exec(QStringLiteral("UPDATE s_content.part_classifier_fields SET column_caption = :caption WHERE id = :id"),
                      {QueryBindValue(QStringLiteral("caption"), column->description),
                       QueryBindValue(QStringLiteral("id"), f.code)}))
                return fail(u("Ошибка установки имени базового поля"));
        }
    }
    return true;
}

bool ClassifierBuilderBusinessLogic::removeTableFields(quint64 tableId, const QStringList &kept)
{
    QList<QVariantList> rows;
    const bool read =
        exec(QStringLiteral("SELECT id, alias FROM s_meta.t_table_field WHERE table_id = :id ORDER BY view_order, id"),
             {QueryBindValue(QStringLiteral("id"), tableId)}, &rows);
    if (!read) {
        // This method rolls back and shows its message itself, and leaves the wait dialog and the
        // schema to writeFields. inCreation is cleared along with the rollback so that nothing
        // tries to roll back a second time.
        dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
        inCreation = false;
        setFailure(u("Ошибка создания справочника классификатора"));
        if (systemUtils)
            systemUtils->showErrorMessage(lastOperationResult.errorMessage, QString(), QString(), QString(), 0, 3);
        return false;
    }
    for (const QVariantList &r : rows) {
        const QString alias = r.value(1).toString();
        // System fields and the fields of the new structure stay. For the others a single refused
        // deletion ends the loop and rolls back the fields deleted before it, so the old structure
        // is kept whole.
        if (systemFieldNames().contains(alias) || kept.contains(alias))
            continue;
        if (!deleteObjectWithDependencyCheck(QStringLiteral("table_field"), toId(r.value(0)))) {
            dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
            inCreation = false;
            setFailure(u("Ошибка удаления поля <b>%1</b> справочника классификатора").arg(alias));
            if (systemUtils)
                systemUtils->showErrorMessage(lastOperationResult.errorMessage, QString(), QString(), QString(), 0, 3);
            return false;
        }
    }
    return true;
}

bool ClassifierBuilderBusinessLogic::deleteObjectWithDependencyCheck(const QString &purpose, quint64 id)
{
    if (!objectHelper)
        return false;
    // What may hinder the deletion and how it is done both come from the description of the object
    // kind in the metabase: a map of queries, each under a heading, and one delete query. The
    // method itself is not tied to fields; the purpose picks the description.
    const ObjectHelper::ObjectUnit unit = objectHelper->findObjectUnit(ObjectHelper::ObjectInfo(purpose));
    // The schema mark is replaced with the editing schema before the helper fills in its other
    // marks. In this order the helper no longer meets it, and the check and the deletion both run
    // on s_meta, where the creation is working.
    auto prepared = [&](QString sql) {
        sql.replace(QStringLiteral("@metaschema@"), QStringLiteral("s_meta"));
        return objectHelper->setTemplatesToQuery(sql);
    };
    QMap<QString, QStringList> dependants;
    for (auto it = unit.deleteConditions.cbegin(); it != unit.deleteConditions.cend(); ++it) {
        const QString sql = prepared(it.value());
        if (sql.isEmpty())
            continue;
        // Each query lists the names of objects that depend on this one, and they are gathered
        // under the heading of its condition. One entry that makes the report non-empty is enough
        // to refuse the deletion, and the user sees the whole list rather than the first hit.
        QList<QVariantList> rows;
        if (!exec(sql, {QueryBindValue(QStringLiteral("id"), id)}, &rows)) {
            // Dependants that cannot be read are no permission to delete:
            // the failed statement has rolled the creation's transaction
            // back, so a removal now would run outside it.
            dependants[it.key()] << u("(ошибка проверки зависимостей)");
            continue;
        }
        for (const QVariantList &r : rows)
            dependants[it.key()] << r.value(0).toString();
    }
    const QString report = dependencyReport(dependants);
    if (!report.isEmpty()) {
        if (systemUtils)
            systemUtils->showInformationMessage(u("Невозможно удалить объект"),
                                                u("Объект имеет следующие зависимости:<br>%1").arg(report));
        return false;
    }
    const QString remove = prepared(unit.deleteQuery);
    // An object kind without a delete query cannot be deleted here, and this counts as a failure.
    // Returning true would let the caller go on as if the field were gone.
    if (remove.isEmpty()) {
        if (systemUtils)
            systemUtils->showInformationMessage(u("Не задана функция удаления объекта"), QString(), QString(),
                                                u("Информация"));
        return false;
    }
    // The method returns false without rolling back, since the caller knows what the deletion was
    // part of and ends the transaction.
    if (!exec(remove, {QueryBindValue(QStringLiteral("id"), id)})) {
        if (systemUtils)
            systemUtils->showErrorMessage(u("Ошибка выполнения запроса удаления объекта"), QString(), QString(),
                                          QString(), 0, 3);
        return false;
    }
    return true;
}

void ClassifierBuilderBusinessLogic::writeFilters(const ClassifierInfo &info)
{
    // The positions of this classifier only, and none of the archived ones.
    const QString insert = QStringLiteral("INSERT INTO s_meta.t_table_filter (module_id, table_id, value_query, "
                                          "value_query_comment, resettable, use_in_data_units) VALUES (:module, :id, "
                                          ":query, :comment, :resettable, true)");
    // For the alias "Страны" and the id 17 the query is "Страны.Классификатор = 17". This filter
    // is what makes a dictionary over the shared table show its own positions, so it is stored as
    // not resettable; without it the positions of other classifiers would appear too.
    tolerated(insert, {QueryBindValue(QStringLiteral("module"), moduleId),
                       QueryBindValue(QStringLiteral("id"), info.dictionaryId),
                       QueryBindValue(QStringLiteral("query"), QStringLiteral("%1.Классификатор = %2").arg(info.alias).arg(info.id)),
                       QueryBindValue(QStringLiteral("comment"), u("Фильтр по классификатору.")),
                       QueryBindValue(QStringLiteral("resettable"), false)});
    // The IS NULL part is needed because in SQL a comparison of NULL with false is not true: a
    // position that was never marked would otherwise vanish from the dictionary. This filter is
    // stored as resettable, so the archived positions can still be shown.
    tolerated(insert, {QueryBindValue(QStringLiteral("module"), moduleId),
                       QueryBindValue(QStringLiteral("id"), info.dictionaryId),
                       QueryBindValue(QStringLiteral("query"),
                                      u("(%1.ПризнакАрхивнойЗаписи = false OR %1.ПризнакАрхивнойЗаписи IS NULL)").arg(info.alias)),
                       QueryBindValue(QStringLiteral("comment"), u("Фильтр по признаку архивной записи.")),
                       QueryBindValue(QStringLiteral("resettable"), true)});
}

bool ClassifierBuilderBusinessLogic::addTableToSubscription(const QString &subscription, quint64 tableId)
{
    QList<QVariantList> rows;
    if (!exec(QStringLiteral("SELECT s.id, s.module_id, EXISTS (SELECT 1 FROM s_meta.t_subscription_table st WHERE "
                             "st.subscription_id = s.id AND st.table_id = :table) FROM s_meta.t_subscription s WHERE "
                             "s.name_short = :name ORDER BY s.id"),
              {QueryBindValue(QStringLiteral("table"), tableId), QueryBindValue(QStringLiteral("name"), subscription)},
              &rows))
        return false;
    // A metabase without this subscription is no error: there is nothing to join. The result is
    // true as well if the dictionary is already listed under one of the subscriptions of that
    // name, which keeps a re-creation from adding it twice.
    if (rows.isEmpty())
        return true;
    for (const QVariantList &r : rows) {
        if (r.value(2).toBool())
            return true;
    }
    // Of several subscriptions with the same name the one with the highest id gets the table, as
    // the rows are ordered by id: with the ids 3 and 8 it is 8. The module is that of the
    // subscription, not the one the dictionary belongs to.
    const QVariantList &last = rows.last();
    return tolerated(QStringLiteral("INSERT INTO s_meta.t_subscription_table (subscription_id, table_id, view_order, "
                                    "module_id) VALUES (:subscription_id, :object_id, 0, :module_id)"),
                     {QueryBindValue(QStringLiteral("subscription_id"), last.value(0)),
                      QueryBindValue(QStringLiteral("object_id"), tableId),
                      QueryBindValue(QStringLiteral("module_id"), last.value(1))});
}

bool ClassifierBuilderBusinessLogic::writeHistorySettings(const ClassifierInfo &info)
{
    // Which fields of the dictionary hold the creation and change marks.
    static const QList<QPair<QString, QString>> marks{{u("ДатаСоздания"), QStringLiteral("created_field")},
                                                      {u("СозданоПользователем"), QStringLiteral("creator_field")},
                                                      {u("ДатаИзменения"), QStringLiteral("edited_field")},
                                                      {u("ИзмененоПользователем"), QStringLiteral("editor_field")}};
    QueryBindValueList binds;
    QStringList columns;
    // The marks are found by the position column a field stands on, and what is stored is the
    // field's alias, which may be another name. Columns and bound values grow together under the
    // same name. With none of the four present the method leaves without touching the settings.
    for (const auto &mark : marks) {
        for (const ClassifierFieldInfo &f : info.fields) {
            if (f.columnAlias == mark.first) {
                columns << mark.second;
                binds << QueryBindValue(mark.second, f.alias);
            }
        }
    }
    if (columns.isEmpty())
        return true;
    // The row is looked for under the alias the dictionary had before this creation and gets the
    // new one. After a rename from "Страны" to "СтраныМира" the row "Справочник.Страны" becomes
    // "Справочник.СтраныМира", so no second row is made.
    binds << QueryBindValue(QStringLiteral("entity"), u("Справочник.") + info.alias)
          << QueryBindValue(QStringLiteral("old_entity"), u("Справочник.") + info.dictionaryAlias);
    // The same columns are written in the two forms the statements need. For created_field and
    // edited_field the UPDATE gets "created_field = :created_field, edited_field = :edited_field"
    // and the INSERT gets ":created_field, :edited_field".
    QStringList sets, values;
    for (const QString &c : qAsConst(columns)) {
        sets << QStringLiteral("%1 = :%1").arg(c);
        values << QLatin1Char(':') + c;
    }
    // An empty result has two causes, and the INSERT serves both: a new dictionary has no former
    // alias, so the UPDATE is skipped, and an older one may have no row yet.
    QList<QVariantList> rows;
    if (!info.dictionaryAlias.isEmpty() &&
        !exec(QStringLiteral("UPDATE s_content.dict_history_settings SET entity_alias = :entity, %1 WHERE entity_alias = "
                             ":old_entity RETURNING id")
                  .arg(sets.join(QStringLiteral(", "))),
              binds, &rows))
        return fail(u("Ошибка обновления записи в справочник <b>Настройка ведения истории изменений</b>"));
    if (rows.isEmpty() &&
        !exec(QStringLiteral("INSERT INTO s_content.dict_history_settings (entity_alias, %1) VALUES (:entity, %2)")
                  .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
              binds))
        return fail(u("Ошибка записи в справочник <b>Настройка ведения истории изменений</b>"));
    return true;
}

// ---- free classification ----------------------------------------------------------------

namespace {

const QString classificationTemplate = QString::fromUtf8("Классификация154");

} // namespace

bool ClassifierBuilderBusinessLogic::removeClassificationPartTables(const ClassifierInfo &info)
{
    // The part tables hang off the dictionary by their link field typed
    // with its link type; their shared content table stays (the template
    // names it too).
    QList<QVariantList> rows;
    // The search goes by the link type and the storage name of the template, not by the alias, so
    // the part table is also found after the classifier was renamed. Other part tables of the
    // dictionary have another storage name and are left alone.
    if (!exec(QStringLiteral("SELECT DISTINCT f.table_id FROM s_meta.t_table_field f JOIN s_meta.t_type ty ON ty.id = "
                             "f.type_id JOIN s_meta.t_table t ON t.id = f.table_id JOIN s_meta.t_table_type tt ON tt.id = "
                             "t.table_type_id WHERE f.name_short = 'link' AND tt.name_short = 'part' AND ty.table_id = :id "
                             "AND t.name_short = (SELECT name_short FROM s_meta.t_table WHERE alias = :template) ORDER BY 1"),
              {QueryBindValue(QStringLiteral("id"), info.dictionaryId),
               QueryBindValue(QStringLiteral("template"), classificationTemplate)},
              &rows))
        return fail(u("Ошибка удаления табличной части справочника классификатора"));
    for (const QVariantList &r : rows) {
        if (!value(QStringLiteral("SELECT s_content_meta.f_del_table(:id)"), {QueryBindValue(QStringLiteral("id"), r.value(0))})
                 .toBool())
            return fail(u("Ошибка удаления табличной части справочника классификатора"));
    }
    return true;
}

bool ClassifierBuilderBusinessLogic::deleteFreeClassificationData(const ClassifierInfo &info)
{
    // The classification rows of this classifier's positions, in the
    // content table of the template part table.
    QList<QVariantList> rows;
    if (!exec(QStringLiteral("SELECT name_schema, name_short FROM s_meta.t_table WHERE alias = :template"),
              {QueryBindValue(QStringLiteral("template"), classificationTemplate)}, &rows))
        return fail(u("Ошибка получения модуля справочника <b>ПозицииКлассификаторов</b>"));
    // Without the template there is no shared table that could hold such rows, so the work counts
    // as done. The names read from it go into the text of the DELETE, which is why both have to be
    // plain names.
    if (rows.isEmpty())
        return true;
    const QString schema = rows.first().value(0).toString();
    const QString table = rows.first().value(1).toString();
    if (!isPlainName(schema) || !isPlainName(table))
        return fail(u("Ошибка получения модуля справочника <b>ПозицииКлассификаторов</b>"));
    if (!exec(QStringLiteral("DELETE FROM %1.%2 WHERE link IN (SELECT id FROM s_content.location_classifiers WHERE "
                             "id_classifier = :id)")
                  .arg(schema, table),
              {QueryBindValue(QStringLiteral("id"), info.id)}))
        return fail(u("Ошибка удаления данных произвольной классификации"));
    return true;
}

QString ClassifierBuilderBusinessLogic::buildAvailableClassifiersValue(const QList<quint64> &codes)
{
    // The empty string is also what a refused list may come with, so the caller looks at
    // lastOperationResult and not at the text alone. The test also avoids an empty IN list, which
    // PostgreSQL rejects.
    if (codes.isEmpty())
        return QString();
    QStringList ids;
    for (quint64 code : codes)
        ids << QString::number(code);
    QList<QVariantList> rows;
    if (!exec(QStringLiteral("SELECT metaview, state FROM s_content.dict_classifiers WHERE id IN (%1) ORDER BY id")
                  .arg(ids.join(QStringLiteral(", "))),
              {}, &rows))
        return QString();
    // The aliases follow the id, not the order in which they were chosen. The codes 9 and 4, with
    // the aliases "Б" and "А", give ";А,Б". Classifiers not yet created are collected first and
    // named in one message.
    QStringList aliases, notCreated;
    for (const QVariantList &r : rows) {
        const QString alias = r.value(0).toString();
        if (r.value(1).toString() == u("Не создан"))
            notCreated << alias;
        aliases << alias;
    }
    if (!notCreated.isEmpty())
        setFailure(u("В списке доступных классификаторов выбраны не созданные:<br><b>%1</b>")
                       .arg(notCreated.join(QStringLiteral("<br>"))));
    return aliases.isEmpty() ? QString() : QLatin1Char(';') + aliases.join(QLatin1Char(','));
}

bool ClassifierBuilderBusinessLogic::createClassificationPartTable(ClassifierInfo &info)
{
    QList<QVariantList> rows;
    if (!exec(QStringLiteral("SELECT t.id, t.alias, t.name_short, t.name_entity, t.name_schema FROM s_meta.t_table t JOIN "
                             "s_meta.t_table_type tt ON tt.id = t.table_type_id WHERE t.alias = :template AND tt.name_short = "
                             "'part'"),
              {QueryBindValue(QStringLiteral("template"), classificationTemplate)}, &rows) ||
        rows.isEmpty() || rows.first().value(1).toString().isEmpty())
        return fail(u("Ошибка получения псевдонима табличной части <b>Классификация</b>"));
    // The template must exist as a part table; its id and alias drive the rest of this method,
    // whose statements copy from it rather than listing fields by hand.
    const quint64 templateId = toId(rows.first().value(0));
    const QString templateAlias = rows.first().value(1).toString();

    // The new part table has the storage names of the template, so the classification rows of the
    // classifiers lie in one shared table, and a re-creation finds the earlier rows there again.
    // The id is kept in info because the copy to the live schema and the grant of rights need it.
    info.partTableId = toId(value(
        QStringLiteral("INSERT INTO s_meta.t_table (module_id, table_type_id, alias, name_short, name_full, name_entity, "
                       "name_schema, description, untouchable, purpose, write_version) SELECT :module, t.table_type_id, "
                       ":alias, t.name_short, :name, t.name_entity, t.name_schema, :name, :untouchable, "
                       "'useitemsbuffer_directedit_formeditrestricted', true FROM s_meta.t_table t WHERE t.id = :template "
                       "RETURNING id"),
        {QueryBindValue(QStringLiteral("module"), moduleId),
         QueryBindValue(QStringLiteral("alias"), info.alias + QLatin1Char('_') + templateAlias),
         QueryBindValue(QStringLiteral("name"), u("Классификация")),
         QueryBindValue(QStringLiteral("untouchable"), QUuid::createUuid().toString(QUuid::WithoutBraces)),
         QueryBindValue(QStringLiteral("template"), templateId)}));
    if (info.partTableId == 0)
        return fail(u("Ошибка создания табличной части <b>Классификация</b>"));
    // The owner link: the template's, typed with the dictionary's link type.
    const quint64 linkId = toId(value(
        QStringLiteral("INSERT INTO s_meta.t_table_field (table_id, module_id, type_id, field_type_id, alias, name_short, "
                       "name_full, description, column_caption, view_order, delete_action) SELECT :part, :module, "
                       "(SELECT id FROM s_meta.t_type WHERE table_id = :dictionary AND name_short = 'link' ORDER BY id "
                       "LIMIT 1), f.field_type_id, f.alias, f.name_short, f.name_full, f.description, f.column_caption, "
                       "f.view_order, f.delete_action FROM s_meta.t_table_field f WHERE f.table_id = :template AND "
                       "f.name_short = 'link' RETURNING id"),
        {QueryBindValue(QStringLiteral("part"), info.partTableId), QueryBindValue(QStringLiteral("module"), moduleId),
         QueryBindValue(QStringLiteral("dictionary"), info.dictionaryId),
         QueryBindValue(QStringLiteral("template"), templateId)}));
    // The link field must exist before the part table can name it, so the order is table, field,
    // then link_field_id. A template without a field named 'link' gives the id 0 and stops here.
    if (linkId == 0 || !exec(QStringLiteral("UPDATE s_meta.t_table SET link_field_id = :link WHERE id = :part"),
                             {QueryBindValue(QStringLiteral("link"), linkId),
                              QueryBindValue(QStringLiteral("part"), info.partTableId)}))
        return fail(u("Ошибка чистки полей табличной части <b>Классификация</b>"));

    // The list is checked after the part table was already inserted, which does no harm: fail()
    // rolls the whole creation back. It passes on the message that setFailure had stored without
    // showing it.
    const QString available = buildAvailableClassifiersValue(info.availableClassifiers);
    if (lastOperationResult.result == QLatin1String("FAIL"))
        return fail(lastOperationResult.errorMessage);
    info.availableClassifiers.clear();

    // Every other field of the template, with its formula; the value
    // field offers the positions of the available classifiers.
    QList<QVariantList> copied;
    // The owner link was made above with another type, so it is left out here, and so are the five
    // system fields. The value field gets the list of available classifiers as default; with an
    // empty list it keeps the template's own default. A template that yields no field at all fails
    // the creation.
    if (!exec(QStringLiteral("INSERT INTO s_meta.t_table_field (table_id, module_id, type_id, field_type_id, alias, "
                             "name_short, name_full, description, column_caption, calc_field, formula, view_field, "
                             "view_order, default_value, delete_action) SELECT :part, :module, f.type_id, f.field_type_id, "
                             "f.alias, f.name_short, coalesce(f.description, f.name_full), coalesce(f.description, f.name_full), "
                             "coalesce(f.column_caption, f.description, f.name_full), f.calc_field, f.formula, "
                             "f.view_field, f.view_order, CASE WHEN f.alias = :value AND :available <> '' THEN :available "
                             "ELSE f.default_value END, f.delete_action FROM s_meta.t_table_field f WHERE f.table_id = "
                             ":template AND f.name_short <> 'link' AND f.alias NOT IN ('Код', 'УУИД', 'Версия', 'Ссылка', "
                             "'ПометкаУдаления') ORDER BY f.view_order, f.id RETURNING id"),
              {QueryBindValue(QStringLiteral("part"), info.partTableId), QueryBindValue(QStringLiteral("module"), moduleId),
               QueryBindValue(QStringLiteral("value"), u("СПК_Значение")),
               QueryBindValue(QStringLiteral("available"), available),
               QueryBindValue(QStringLiteral("template"), templateId)},
              &copied) ||
        copied.isEmpty())
        return fail(u("Ошибка создания поля табличной части классификатора"));
    return true;
}

// ---- the item form ------------------------------------------------------------------------

QString ClassifierBuilderBusinessLogic::buildItemTemplate(const ClassifierInfo &info) const
{
    QDomDocument document;
    // The form is built on a base file from the templates folder. If that cannot be opened or
    // read, a minimal window with the same container is used, so the rest of the method finds the
    // same structure in both cases.
    QFile base(systemUtils->getTemplatesDir(1) + u("/ЭлементСправочника.gui"));
    if (!base.open(QIODevice::ReadOnly) || !OutsideXml::readDocument(&document, base.readAll(), false))
        document.setContent(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><gui version=\"0.1\">"
                                           "<widget class=\"baseDataWindow\" name=\"ФормаЭлементаСправочника\">"
                                           "<container class=\"baseFieldFrame\" name=\"КонтейнерПолейСправочника\"/>"
                                           "</widget></gui>"));
    QDomElement window = document.documentElement().firstChildElement(QStringLiteral("widget"));
    QDomElement fieldsContainer;
    for (QDomElement e = window.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("name")) == u("КонтейнерПолейСправочника"))
            fieldsContainer = e;
    }
    // The container marks the place for the field frames. A base form without it is returned as it
    // is, without generated frames.
    if (fieldsContainer.isNull())
        return document.toString(4);

    // One framed group per field group ("Основные реквизиты" first,
    // "Служебные реквизиты" last), the fields of each by their order.
    QList<ClassifierFieldInfo> fields = info.fields;
    // Groups other than the two known ones share the rank 1 and are sorted among themselves by the
    // order of their fields. With "Адрес" at 40 and 60 and "Размеры" at 50, the frame "Адрес"
    // comes first and holds both of its fields, because a frame is made once per group. The
    // sorting works on a copy of the list.
    auto rank = [](const QString &group) { return group == mainGroup ? 0 : group == serviceGroup ? 2 : 1; };
    std::stable_sort(fields.begin(), fields.end(), [&](const ClassifierFieldInfo &a, const ClassifierFieldInfo &b) {
        return rank(a.group) != rank(b.group) ? rank(a.group) < rank(b.group) : a.order < b.order;
    });
    QMap<QString, QDomElement> layouts;
    for (const ClassifierFieldInfo &f : fields) {
        if (!layouts.contains(f.group)) {
            QDomElement frame = document.createElement(QStringLiteral("widget"));
            frame.setAttribute(QStringLiteral("class"), QStringLiteral("baseFrame"));
            frame.setAttribute(QStringLiteral("name"), f.group);
            QDomElement property = document.createElement(QStringLiteral("property"));
            property.setAttribute(QStringLiteral("name"), QStringLiteral("frameCaption"));
            QDomElement text = document.createElement(QStringLiteral("string"));
            text.appendChild(document.createTextNode(f.group));
            property.appendChild(text);
            frame.appendChild(property);
            QDomElement layout = document.createElement(QStringLiteral("widget"));
            layout.setAttribute(QStringLiteral("class"), QStringLiteral("baseBoxLayout"));
            layout.setAttribute(QStringLiteral("name"), u("КомпоновщикГруппы%1").arg(f.group));
            frame.appendChild(layout);
            // Each frame is put in front of the marking container, so the frames appear in the
            // order in which they are made.
            window.insertBefore(frame, fieldsContainer);
            layouts.insert(f.group, layout);
        }
        QDomElement field = document.createElement(QStringLiteral("container"));
        field.setAttribute(QStringLiteral("class"), QStringLiteral("baseFieldFrame"));
        field.setAttribute(QStringLiteral("name"), QStringLiteral("baseFieldFrame_") + f.alias);
        // The child name has to equal the alias that writeFields stores, so spaces are removed
        // here as well; otherwise the frame would name a field the dictionary does not have.
        field.setAttribute(QStringLiteral("childname"), QString(f.alias).remove(QLatin1Char(' ')));
        field.setAttribute(QStringLiteral("childtype"),
                           QStringLiteral("field,readonlyfield,viewfield,editfield,readonlyeditfield"));
        // A QDomElement is a handle to a node of the document, so appending to the one kept in the
        // map changes the document itself and nothing has to be put back.
        layouts[f.group].appendChild(field);
    }
    // The container can go only now: until the last group was made it was the point before which
    // the frames were inserted.
    window.removeChild(fieldsContainer);
    return document.toString(4);
}

bool ClassifierBuilderBusinessLogic::writeTemplate(const ClassifierInfo &info, QString &stagedFile, QString &finalFile)
{
    if (!systemUtils)
        return true;
    // For the alias "Страны" the file is "ЭлементСправочника.Страны.gui", and the staged one has
    // ".new" appended, in the same folder, which keeps the later move a plain rename. The alias
    // becomes part of a path, and the identifier check in readDefinition has already ruled out
    // separators in it.
    const QString objectName = u("ЭлементСправочника.") + info.alias;
    const QString folder = systemUtils->getTemplatesDir(1);
    finalFile = folder + QLatin1Char('/') + objectName + QStringLiteral(".gui");
    stagedFile = finalFile + QStringLiteral(".new");
    const QString text = buildItemTemplate(info);
    QDir().mkpath(folder);
    // The form is moved to its place after the commit, when the creation
    // can no longer be undone: a place that is no file stops it here.
    const QFileInfo place(finalFile);
    if (place.exists() && !place.isFile()) {
        // The file is opened only to get a reason for the message. A directory of this name cannot
        // be opened, and errorString then says why; something that does open is reported as not
        // being a file.
        QFile probe(finalFile);
        const QString reason =
            probe.open(QIODevice::ReadWrite) ? u("это не файл") : probe.errorString();
        return fail(u("Не удалось записать файл <b>%1</b>: %2").arg(finalFile.toHtmlEscaped(), reason.toHtmlEscaped()));
    }
    // Writing goes through a buffer, so a full disk may show only when it is flushed; that is why
    // flush() is part of the test. The reason is read before close() and remove(), which could
    // replace it.
    QFile file(stagedFile);
    // A form that cannot be written is told as what it is, with the reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        QFile::remove(stagedFile);
        return fail(u("Не удалось записать файл <b>%1</b>: %2").arg(stagedFile.toHtmlEscaped(), reason.toHtmlEscaped()));
    }
    file.close();
    // Its record of "Шаблоны": one per form, replaced by a new creation.
    const QueryBindValueList binds{QueryBindValue(QStringLiteral("alias"), objectName),
                                   QueryBindValue(QStringLiteral("folder"), folder),
                                   QueryBindValue(QStringLiteral("text"), text)};
    // RETURNING tells whether the form already had a record; if not, one is inserted. Just the
    // overloaded records are touched. These statements belong to the creation's transaction, while
    // the staged file does not, so it is removed by hand when one of them fails.
    QList<QVariantList> rows;
    if (!exec(QStringLiteral("UPDATE s_content.dict_templates SET use_script = true, script_text = :text, folder = "
                             ":folder, is_component = false WHERE object_alias = :alias AND overloaded RETURNING id"),
              binds, &rows)) {
        QFile::remove(stagedFile);
        return fail(u("Ошибка обновления записи в базе"));
    }
    if (rows.isEmpty() &&
        !exec(QStringLiteral("INSERT INTO s_content.dict_templates (object_alias, overloaded, use_script, script_text, "
                             "folder, is_component) VALUES (:alias, true, true, :text, :folder, false)"),
              binds)) {
        QFile::remove(stagedFile);
        return fail(u("Ошибка добавления записи в базу"));
    }
    return true;
}
