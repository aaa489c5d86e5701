// The create-classifier procedure: dispatch, deletion, access rights, the
// information-structure entry and the cache reload.
#include "classifierbuilderbusinesslogic.h"

#include "datahelper.h"
#include "dbutils.h"
#include "duplicateclassifierdialog.h"
#include "guilogichelper.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "objects/objectholdingproperties.h"
#include "objects/objectwidget.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "translator.h"
#include "usersettings.h"

#include <QFile>

using namespace zvclassifier;

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The last value of each named property (an empty entry is skipped).
QVariantMap readProperties(const ObjectPropertyList &properties)
{
    QVariantMap values;
    for (const ObjectPropertyPointer &p : properties) {
        if (!p)
            continue;
        const QString name = p->toFieldInfo().fieldName;
        if (!name.isEmpty())
            values.insert(name, p->toVariant());
    }
    return values;
}

quint64 toId(const QVariant &v)
{
    bool ok = false;
    const quint64 id = v.toULongLong(&ok);
    return ok ? id : 0;
}

} // namespace

ClassifierBuilderBusinessLogic::ClassifierBuilderBusinessLogic(const ObjectInfo &objectInfo,
                                                               const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("ClassifierBuilderBusinessLogic"));
}

ClassifierBuilderBusinessLogic::~ClassifierBuilderBusinessLogic() = default;

void ClassifierBuilderBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    lastOperationResult.result = QStringLiteral("SUCCESS");
    lastOperationResult.errorMessage.clear();
    const QVariantMap values = readProperties(properties);
    const QString kind = values.value(QStringLiteral("CreateClassifierOperationType"),
                                      QStringLiteral("createClassifierOperation"))
                             .toString();
    if (kind == QLatin1String("createClassifierOperation")) {
        // The open catalogue form: its record, saved first (the definition is
        // read as stored).
        // The record of the form: "objectInfo" when it names an item, else
        // the item the form's first data source (a part table's) belongs to.
        quint64 recordId = 0;
        for (const QString &name : {QStringLiteral("rootObjectInfo"), QStringLiteral("parentObjectInfo"),
                                   QStringLiteral("objectInfo")}) {
            const auto info = findPropertyAs<ObjectInfoProperty>(properties, name);
            if (info && info->objectInfo.objectPurpose == QLatin1String("dict_item"))
                recordId = info->objectInfo.objectId;
        }
        ZV_LOG(Log::Messages) << "ClassifierBuilderBusinessLogic::createClassifierOperation2 record" << recordId;
        // Started from the open form, its values count, not only the stored
        // ones (a script without the form creates from the stored record).
        if (const auto root = findPropertyAs<ObjectWidgetProperty>(properties, QStringLiteral("rootObjectWidget")))
            form = root->heldObjectWidget.data();
        createClassifierById(recordId);
        form.clear();
    } else if (kind == QLatin1String("duplicateClassifierOperation")) {
        duplicateClassifier(properties);
    } else if (kind == QLatin1String("deleteClassifierOperation")) {
        deleteClassifier(properties);
    } else if (kind == QLatin1String("createClassifierByIdOperation")) {
        createClassifierById(toId(values.value(QStringLiteral("CreateClassifierRecordId"))));
    }
}

// ---- native statements ---------------------------------------------------------------------

bool ClassifierBuilderBusinessLogic::exec(const QString &sql, const QueryBindValueList &binds,
                                          QList<QVariantList> *rows)
{
    if (!dbUtils)
        return false;
    // The database layer ends the transaction at a failed statement: what
    // would follow would no longer belong to it, so nothing more runs until
    // the creation has rolled back.
    if (inCreation && broken)
        return false;
    QList<QVariantList> own;
    const bool ok = dbUtils->execQueryWithValuesRows(sql, binds, rows ? *rows : own, false);
    if (!ok) {
        ZV_LOG(Log::ErrorMessages) << "ClassifierBuilderBusinessLogic: statement failed:" << sql;
        if (inCreation)
            broken = true;
    }
    return ok;
}

bool ClassifierBuilderBusinessLogic::tolerated(const QString &sql, const QueryBindValueList &binds)
{
    // Run by the server under a savepoint of its own (the exception block of
    // f_try_statement): a failure undoes this statement alone.
    QList<QPair<QString, QVariant>> values;
    for (const QueryBindValue &b : binds)
        values << qMakePair(b.name(), b.value());
    return value(QStringLiteral("SELECT s_content_meta.f_try_statement(:statement)"),
                 {QueryBindValue(QStringLiteral("statement"), statementWithConstants(sql, values))})
        .toBool();
}

QVariant ClassifierBuilderBusinessLogic::value(const QString &sql, const QueryBindValueList &binds)
{
    QList<QVariantList> rows;
    if (!exec(sql, binds, &rows) || rows.isEmpty() || rows.first().isEmpty())
        return QVariant();
    return rows.first().first();
}

void ClassifierBuilderBusinessLogic::setFailure(const QString &message)
{
    lastOperationResult.result = QStringLiteral("FAIL");
    lastOperationResult.errorMessage = message;
}

// ---- deletion ----------------------------------------------------------------------------

bool ClassifierBuilderBusinessLogic::mayChangeMetadata()
{
    // The registry runs the procedure only for a user with its right.
    // Making or deleting a dictionary writes the metabase, the database
    // schema and the rights tables, which are the administrator's (no role
    // has a right on them): it needs the administrator right, checked before
    // the first statement. The merge checks the rights on the tables it
    // changes (DuplicateClassifierDialog::merge).
    if (SecurityHelper::currentUserIsAdministrator())
        return true;
    refuse(u("Создание и удаление справочников классификаторов изменяет метаданные и права доступа: "
             "оно доступно только администратору."));
    return false;
}

void ClassifierBuilderBusinessLogic::deleteClassifier(const ObjectPropertyList &properties)
{
    lastOperationResult.result = QStringLiteral("SUCCESS");
    if (!mayChangeMetadata())
        return;
    const quint64 code = toId(readProperties(properties).value(QStringLiteral("objectId")));
    if (code == 0 || !objectHelper)
        return;
    const QString saved = objectHelper->getCurrentMetaSchema();
    objectHelper->setCurrentMetaSchema(QStringLiteral("s_meta"));
    auto failWith = [&](const QString &message) {
        objectHelper->setCurrentMetaSchema(saved);
        setFailure(message);
        if (systemUtils)
            systemUtils->showErrorMessage(message, QString(), QString(), QString(), 0, 3);
    };

    QList<QVariantList> rows;
    if (!exec(QStringLiteral("SELECT table_uuid, metaview, name FROM s_content.dict_classifiers WHERE id = :id"),
              {QueryBindValue(QStringLiteral("id"), code)}, &rows)) {
        failWith(u("Ошибка получения модуля справочника Каталог классификаторов"));
        return;
    }
    const QString tableUuid = rows.isEmpty() ? QString() : rows.first().value(0).toString();
    const QString alias = rows.isEmpty() ? QString() : rows.first().value(1).toString();
    const QString name = rows.isEmpty() ? QString() : rows.first().value(2).toString();
    const quint64 dictionaryId =
        tableUuid.isEmpty() ? 0
                            : toId(value(QStringLiteral("SELECT id FROM s_meta.t_table WHERE uuid = :uuid"),
                                         {QueryBindValue(QStringLiteral("uuid"), tableUuid)}));
    // The record says what is true: without its dictionary it is not made.
    const auto markNotCreated = [&]() {
        return exec(QStringLiteral("UPDATE s_content.dict_classifiers SET table_uuid = NULL, state = :state WHERE id = :id"),
                    {QueryBindValue(QStringLiteral("state"), u("Не создан")), QueryBindValue(QStringLiteral("id"), code)});
    };
    if (dictionaryId == 0) {
        if (!tableUuid.isEmpty())
            markNotCreated();
        objectHelper->setCurrentMetaSchema(saved);
        reloadMetadataCaches();
        return;
    }

    // Tables, other than the dictionary, with a field of its link type.
    rows.clear();
    if (!exec(QStringLiteral("SELECT id, name_full FROM s_content_meta.t_table WHERE id IN ( SELECT tf.table_id "
                             "FROM s_content_meta.t_table_field tf WHERE tf.type_id IN ( SELECT id FROM "
                             "s_content_meta.t_type WHERE name_short = 'link' AND table_id = :id) AND "
                             "tf.name_short <> 'link' AND tf.table_id <> :id ) ORDER BY id"),
              {QueryBindValue(QStringLiteral("id"), dictionaryId)}, &rows)) {
        failWith(u("Ошибка получения ссылок на данный классификатор"));
        return;
    }
    if (!rows.isEmpty()) {
        QStringList names;
        for (const QVariantList &r : rows)
            names << r.value(1).toString();
        failWith(u("На данный классификатор есть ссылки в <b>\"%1\"</b>").arg(names.join(QStringLiteral("\" ,\""))));
        return;
    }
    // Asked once nothing stands in the way: the dictionary, its constraint,
    // index and item form go; its positions stay in the shared table.
    if (systemUtils
        && systemUtils->showQuestionMessage(
               u("Удалить справочник классификатора «%1»? Его позиции останутся в таблице позиций классификаторов "
                 "и вернутся при новом создании.").arg(name.isEmpty() ? alias : name),
               QString(), QString(), QString(), QStringList(), 0, 4, true)
               != 1) {
        // Declined: nothing changes, and that is no failure.
        objectHelper->setCurrentMetaSchema(saved);
        return;
    }
    if (!value(QStringLiteral("SELECT s_content_meta.f_del_table(:id)"),
               {QueryBindValue(QStringLiteral("id"), dictionaryId)})
             .toBool()) {
        failWith(u("Ошибка удаления справочника классификатора"));
        return;
    }
    if (!markNotCreated()) {
        failWith(u("Справочник классификатора удалён, но запись каталога не обновлена"));
        return;
    }
    for (const QString &sql : dropConstraintsSql(int(code))) {
        if (!exec(sql)) {
            failWith(u("Ошибка получения модуля справочника Каталог классификаторов"));
            return;
        }
    }
    forgetDictionary(alias);
    // The form file is named by the alias: only an identifier names one
    // (an alias with "/" or ".." would reach a file outside the storage).
    if (isIdentifierAlias(alias) && systemUtils) {
        const QString file = systemUtils->getTemplatesDir(1) + u("/ЭлементСправочника.") + alias + u(".gui");
        if (QFile::exists(file))
            QFile::remove(file);
    }
    objectHelper->setCurrentMetaSchema(saved);
    reloadMetadataCaches();
}

void ClassifierBuilderBusinessLogic::forgetDictionary(const QString &alias)
{
    // The logics and data units made for the dictionary as it was.
    if (!objectHelper)
        return;
    const ObjectInfo dictionary = objectHelper->getObjectByAlias(
        u("Справочник.") + alias, ObjectInfo(QStringLiteral("dict_table")), ObjectInfo(QStringLiteral("dict_tables")));
    forgetObject(dictionary);
}

void ClassifierBuilderBusinessLogic::forgetObject(const ObjectInfo &dictionary)
{
    if (dictionary.objectId == 0 || !objectHelper)
        return;
    if (guiLogicHelper)
        guiLogicHelper->deleteGuiLogicsOfObject(dictionary);
    if (objectDataHelper)
        objectDataHelper->deleteObjectDataUnitsOfObject(dictionary, true);
    if (dataHelper) {
        dataHelper->removeDataUnitsOfPurpose(objectHelper->generateDataUnitPurpose(dictionary), true);
        dataHelper->removeDataUnitsOfPurpose(dictionary.objectPurpose, false);
    }
}

void ClassifierBuilderBusinessLogic::reloadMetadataCaches()
{
    if (objectHelper) {
        objectHelper->clearObjectCaches();
        objectHelper->clearCache();
        objectHelper->clearObjectsCaches();
    }
    globalUserSettings.clearCache();
    exec(QStringLiteral("SELECT s_content_meta.f_clear_contentdata()"));
    globalUserSettings.prepareCache();
    if (objectHelper)
        objectHelper->prepareCache();
    if (objectDataHelper)
        objectDataHelper->prepareCache();
    if (objectTranslator)
        objectTranslator->init();
}

// ---- access rights and the information structure ------------------------------------------

bool ClassifierBuilderBusinessLogic::grantClassifierAccess(const QString &alias)
{
    accessNotGranted = false;
    if (!objectHelper)
        return false;
    const QString objectName =
        value(QStringLiteral("SELECT name_entity FROM s_content_meta.t_table WHERE alias = :alias"),
              {QueryBindValue(QStringLiteral("alias"), alias)})
            .toString();
    // The dictionary has just been made: no name of it is a failed read,
    // and so are the roles' and the actions' below. The rights are then
    // not written, which the caller tells.
    if (objectName.isEmpty()) {
        accessNotGranted = true;
        return false;
    }
    bool readFailed = false;
    auto roleOf = [&](const QString &option, bool *ok) -> quint64 {
        const QString uuid = objectHelper->getOptionValue(option).toString();
        if (uuid.isEmpty())
            return 0;
        QList<QVariantList> rows;
        if (!exec(QStringLiteral("SELECT id FROM s_content.dict_roles WHERE uuid = :uuid"),
                  {QueryBindValue(QStringLiteral("uuid"), uuid)}, &rows)) {
            readFailed = true;
            *ok = false;
            return 0;
        }
        if (rows.size() != 1) {
            *ok = false;
            return 0;
        }
        return toId(rows.first().value(0));
    };
    bool ok = true;
    const quint64 manager = roleOf(u("ГруппаУправленияКлассификаторамиУУИД"), &ok);
    const quint64 reader = roleOf(u("ГруппаЧтенияКлассификаторовУУИД"), &ok);
    if (!ok || (manager == 0 && reader == 0)) {
        accessNotGranted = readFailed;
        return false;
    }
    QList<QVariantList> actions;
    if (!exec(QStringLiteral("SELECT id, abbreviation FROM s_content.dict_access_actions ORDER BY id"), {}, &actions)) {
        accessNotGranted = true;
        return false;
    }
    const QueryBindValueList roles{QueryBindValue(QStringLiteral("manager"), manager),
                                   QueryBindValue(QStringLiteral("reader"), reader),
                                   QueryBindValue(QStringLiteral("name"), objectName)};
    // The rows these roles had for the dictionary are replaced, in one
    // transaction: a statement that fails (the table held by another
    // session) leaves them as they were and is told by the caller; those
    // of other roles stay.
    if (!dbUtils || !dbUtils->startTransaction(DBUtils::defaultConnectionName)) {
        accessNotGranted = true;
        return false;
    }
    bool written = exec(QStringLiteral("DELETE FROM s_content.reg_access_objects WHERE object_name = :name "
                                       "AND role_id IN (:manager, :reader)"),
                        roles);
    const QString insert = QStringLiteral("INSERT INTO s_content.reg_access_objects (object_name, role_id, action_id, "
                                          "access, filter_id) VALUES (:name, :role, :action, true, NULL)");
    for (const QVariantList &a : actions) {
        const QString abbreviation = a.value(1).toString().toUpper();
        auto grant = [&](quint64 role) {
            written = written && exec(insert, {QueryBindValue(QStringLiteral("name"), objectName),
                                               QueryBindValue(QStringLiteral("role"), role),
                                               QueryBindValue(QStringLiteral("action"), a.value(0))});
        };
        if (manager != 0)
            grant(manager);
        if (reader != 0 && (abbreviation == QLatin1String("SELECT") || abbreviation == QLatin1String("VIEW")))
            grant(reader);
    }
    if (!written || !dbUtils->commitTransaction(DBUtils::defaultConnectionName)) {
        dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
        accessNotGranted = true;
        return false;
    }
    if (securityHelper) {
        if (objectTranslator)
            objectTranslator->setAccessOn();
        securityHelper->refreshAccessInfo();
    }
    return true;
}

bool ClassifierBuilderBusinessLogic::addClassifierToMainInformationStructure(const QString &alias)
{
    if (!objectHelper)
        return false;
    const QString uuid = objectHelper->getOptionValue(u("ОсновнаяИнформационнаяСтруктура")).toString();
    if (uuid.isEmpty())
        return false;
    QList<QVariantList> rows;
    if (!exec(QStringLiteral("SELECT id FROM s_content.dict_information_structures WHERE uuid = :uuid"),
              {QueryBindValue(QStringLiteral("uuid"), uuid)}, &rows) ||
        rows.size() != 1)
        return false;
    const ObjectInfo procedure = objectHelper->getObjectByAlias(
        QStringLiteral("MetaToIs"), ObjectInfo(QStringLiteral("procedure")), ObjectInfo(QStringLiteral("procedures")));
    if (procedure.objectId == 0) {
        ZV_LOG(Log::Messages) << "ClassifierBuilderBusinessLogic::The procedure MetaToIs is not available";
        return true;
    }
    auto property = [](const QString &name, const QVariant &v) {
        return ObjectPropertyPointer(new ObjectQVariantProperty(name, v, true, QVariantMap()));
    };
    const ObjectPropertyList properties{
        property(QStringLiteral("needUpdateEntitiesList"), false),
        property(QStringLiteral("informationStructureId"), QVariant::fromValue<quint64>(toId(rows.first().value(0)))),
        property(QStringLiteral("warningMessage"), u("Добавить классификатор в основную информационную структуру?")),
        property(QStringLiteral("tableAliases"), QStringList{alias}),
        property(QStringLiteral("needUpdateEntityesDeleteMarks"), false)};
    BaseBusinessLogic::executeOperation(procedure, ObjectInfo(QStringLiteral("procedures")), QStringLiteral("GET"),
                                        properties);
    return true;
}

// ---- duplicates ----------------------------------------------------------------------------

void ClassifierBuilderBusinessLogic::duplicateClassifier(const ObjectPropertyList &properties)
{
    const QVariantMap values = readProperties(properties);
    const QString alias = values.value(QStringLiteral("objectAlias")).toString();
    if (alias.isEmpty())
        return;
    const QString caption =
        value(QStringLiteral("SELECT name_full FROM s_content_meta.t_table WHERE alias = :alias"),
              {QueryBindValue(QStringLiteral("alias"), alias)})
            .toString();
    auto *dialog = new DuplicateClassifierDialog();
    dialog->setClassifierAlias(alias);
    dialog->setCustomFilter(values.value(QStringLiteral("classifierCustomFilter")).toString());
    dialog->setClassifierCaption(caption);
    dialog->setModal(values.value(QStringLiteral("modal")).toBool());
    dialog->show();
}

// ---- the creator -----------------------------------------------------------------------------

QString ClassifierBuilderBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : u("Процедура");
}

QString ClassifierBuilderBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("CreateClassifier");
}

BaseBusinessLogic *ClassifierBuilderBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                 const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new ClassifierBuilderBusinessLogic(objectInfo, parentObjectInfo);
}
