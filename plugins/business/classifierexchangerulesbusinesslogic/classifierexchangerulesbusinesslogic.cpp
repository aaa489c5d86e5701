// The procedure "GenerateClassifierProtocol": an exchange protocol for
// chosen classifiers, with its package-info parameters and conversion rules.
#include "classifierexchangerulesbusinesslogic.h"

#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objectguihelper/objectguihelper.h"
#include "objectproperty.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "unsiclassifierhelper.h"

#include <QDateTime>
#include <QInputDialog>

namespace {

using ObjectInfo = ObjectHelper::ObjectInfo;

// These two aliases are matched against the entity list, so they have to equal the table aliases
// of the metadata to the letter. The positions table holds the records of many dictionaries, which
// is why link searches below treat it apart.
const QString catalogueAlias = QStringLiteral("КаталогКлассификаторов");
const QString positionsAlias = QStringLiteral("ПозицииКлассификаторов");
const QString protocolFailed = QStringLiteral("Во время формирования протокола произошла ошибка.");
// Both texts are the choices shown in the closing dialog and also the values the answer is
// compared with. A caller that passes "closingAction" must use one of them exactly; another text
// opens nothing.
const QString openProtocol = QStringLiteral("Открыть протокол");
const QString openExchange = QStringLiteral("Загрузка/выгрузка данных");

// Without systemUtils the text is dropped, so callers still have to return their own failure value
// after reporting.
void showError(const QString &text)
{
    if (systemUtils)
        systemUtils->showErrorMessage(text, QString(), QString(), QString(), 0, 3);
}

// Codes go into the queries as a quint64 variant, so that the bound value keeps an integer type of
// full width.
QVariant id(quint64 value)
{
    return QVariant::fromValue<quint64>(value);
}

// A null that still carries the LongLong type. It is bound to link columns that have no target,
// where the number 0 would be taken for the code of a record.
QVariant nullId()
{
    return QVariant(QVariant::LongLong);
}

// Null when the helper is absent or has no such unit; the callers test for it before calling
// refresh(). They do not delete the unit.
ObjectDataUnit *unitOf(const QString &metaAlias)
{
    return objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(metaAlias, true) : nullptr;
}

// Queries of this procedure go through here on the default connection, the same one
// executeOperation() opens its transaction on. That is what lets a rollback take back the rows
// written by the steps of write(). Another connection name here would put the inserts outside that
// transaction.
QueryExecutor::QueryResult run(const QString &text, const QueryExecutor::QueryParams &params,
                               const QueryBindValueList &binds, bool privileged = false)
{
    // A missing executor looks like a failed query, so callers need to check only the result flag.
    if (!queryExecutor) {
        QueryExecutor::QueryResult none;
        none.result = false;
        return none;
    }
    return queryExecutor->execQuery(text, params, privileged, binds, QueryBindValueList(), true, false,
                                    DBUtils::defaultConnectionName);
}

// ":name0, :name1, ..." with one bound value per text.
QString bindList(const QString &name, const QStringList &values, QueryBindValueList &binds)
{
    // For the name "alias" and the values A and B this returns ":alias0, :alias1" and adds the
    // binds alias0 = A and alias1 = B; the colon belongs to the query text, not to the bind name.
    // Binds already in the list stay. No values give an empty text, which would make "IN ()", so
    // callers return early on an empty list.
    QStringList names;
    for (int i = 0; i < values.size(); ++i) {
        names << QStringLiteral(":%1%2").arg(name).arg(i);
        binds << QueryBindValue(QStringLiteral("%1%2").arg(name).arg(i), values.at(i));
    }
    return names.join(QStringLiteral(", "));
}

// The result has to be checked through its objectId: write() takes 0 as "no such dictionary".
ObjectInfo tableByAlias(const QString &alias)
{
    return objectHelper ? objectHelper->getObjectByAlias(alias, ObjectInfo(QStringLiteral("dict_table")),
                                                         ObjectInfo(QStringLiteral("dict_tables")))
                        : ObjectInfo();
}

QString aliasOf(const ObjectInfo &object)
{
    return objectHelper ? objectHelper->fillObjectAlias(object, ObjectInfo(), false, DBUtils::defaultConnectionName)
                        : QString();
}

// The container is addressed by the id of its owner: the fields of a table are the "table_field"
// children of the container "table_fields" with the table's objectId. Table parts and their fields
// are reached the same way.
QList<ObjectInfo> childrenIn(const ObjectInfo &object, const QString &container, const QString &leaf)
{
    return objectHelper ? objectHelper->findObjectChilds(ObjectInfo(container, object.objectId, 0), ObjectInfo(leaf),
                                                         false, DBUtils::defaultConnectionName)
                        : QList<ObjectInfo>();
}

} // namespace

// The structure made here is only a placeholder with the id 0; write() puts a fresh one in its
// place on each run.
Classifierexchangerulesbusinesslogic::Classifierexchangerulesbusinesslogic(const ObjectInfo &objectInfo,
                                                                           const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
    , structure(0)
{
    setObjectName(QStringLiteral("Classifierexchangerulesbusinesslogic"));
}

// Everything that can stop the run early or wait for the user comes first: the codes, the
// settings, the question. Then write() does its inserts in one transaction, and the closing action
// follows after the commit. The members filled on the way (informationStructureCode,
// excludedFields, baseFieldTypeCodes, chosenAliases) are read by write() and the methods under it,
// so they must be set before it is called.
void Classifierexchangerulesbusinesslogic::executeOperation(const QString &operation,
                                                            const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    // 1. The chosen catalogue records.
    QVariantList codes;
    // The first "generateIds" ends the search even if its list is empty; in that case the form's
    // object infos are tried next.
    for (const ObjectPropertyPointer &property : properties) {
        if (property && property->toFieldInfo().fieldName == QStringLiteral("generateIds")) {
            codes = property->toVariant().toList();
            break;
        }
    }
    // From the catalogue's record form: the record of the form, the item
    // among the form's object infos.
    if (codes.isEmpty()) {
        // The order matters: the root object wins over the parent, and the parent over the object
        // itself. An info counts only if it is a "dict_item" with a code other than 0, so a form
        // opened on a table or on an unsaved record is passed over.
        for (const QString &name : {QStringLiteral("rootObjectInfo"), QStringLiteral("parentObjectInfo"),
                                    QStringLiteral("objectInfo")}) {
            const auto info = findPropertyAs<ObjectInfoProperty>(properties, name);
            if (info && info->objectInfo.objectPurpose == QLatin1String("dict_item") && info->objectInfo.objectId != 0) {
                codes = QVariantList{QVariant::fromValue<quint64>(info->objectInfo.objectId)};
                break;
            }
        }
    }
    if (codes.isEmpty())
        return;
    // The closing choice, when a script (or a test) makes it in advance.
    bool actionGiven = false;
    // A given action, even an empty one, suppresses the closing dialog; the flag keeps "given but
    // empty" apart from "not given".
    QString action;
    if (const auto given = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("closingAction"))) {
        actionGiven = true;
        action = given->toVariant().toString();
    }

    // 2-3. The main information structure.
    const QVariant uuid = objectHelper ? objectHelper->getOptionValue(QStringLiteral("ОсновнаяИнформационнаяСтруктура"),
                                                                      QVariant())
                                       : QVariant();
    // This also covers a missing objectHelper, because the uuid is null then. From here on
    // objectHelper can be used without a check.
    if (uuid.isNull() || uuid.toString().isEmpty()) {
        if (systemUtils)
            systemUtils->showInformationMessage(QStringLiteral("Не задана основная информационная система"), QString(),
                                                QString(), QString(), 0);
        return;
    }
    // 0 stands for a failed query as well as for a uuid no record has; both end the run with the
    // same message.
    informationStructureCode = findInformationStructureCode(uuid.toString());
    if (informationStructureCode == 0) {
        showError(QStringLiteral("Ошибка чтения записи информационной структуры."));
        return;
    }
    // 4-6. Settings, base types, field classes.
    applyGeneratorSettings(objectHelper->getOptionValue(QStringLiteral("НастройкиГенератораПротоколовОбмена"), QVariant())
                               .toString());
    // Must come before write(), which looks up the code of "Строка" for the package parameters. It
    // reads the existing types so that they are reused instead of inserted again.
    loadBaseFieldTypeCodes();
    // The unit itself is not used further; its absence stops the run before anything is written.
    if (!unitOf(QStringLiteral("Справочник.КлассПоля"))) {
        showError(QStringLiteral("Ошибка получения справочника <b>Класс поля</b>"));
        return;
    }
    // 7. The chosen classifiers.
    chosenAliases = getClassifierAliases(codes);
    // The rule codes belong to one protocol. Codes left from an earlier run would make new field
    // rules point at the entity rules of the old protocol.
    entityRuleCodes.clear();
    protocolCode = 0;

    // 11. The question comes before the transaction: no lock waits for the
    // user. The entity list is expanded by the links of the metadata, which
    // the run does not change.
    const int answer = systemUtils ? systemUtils->showQuestionMessage(
                                         QStringLiteral("Добавить полный перечень сущностей ссылочных полей?"), QString(),
                                         QString(), QString(), QStringList(), 0, 4, true)
                                   : 1;
    // The answer 1, also assumed when there is no systemUtils to ask, follows the links until
    // nothing new turns up. Other answers add only the tables the chosen ones link to directly.
    QStringList entities = chosenAliases;
    if (answer == 1) {
        QStringList check = entities;
        // Only aliases not yet in the list are searched in the next round, which is why circular
        // links end. Example: A links to B, B links to C and back to A. Round one finds B, round
        // two finds C and skips A, round three finds nothing; the list is then C, B, A.
        while (!check.isEmpty()) {
            const QStringList found = getLinkedEntityAliases(check);
            check.clear();
            for (const QString &alias : found) {
                if (!entities.contains(alias)) {
                    entities.prepend(alias);
                    check.append(alias);
                }
            }
        }
    } else {
        // The links are read once, before the loop starts, so tables added here are not searched
        // for links of their own.
        for (const QString &alias : getLinkedEntityAliases(entities))
            if (!entities.contains(alias))
                entities.prepend(alias);
    }
    // 12. Arbitrary classification needs the catalogue and the positions.
    if (!entities.contains(catalogueAlias) && hasArbitraryClassification(entities)) {
        // These two go to the end of the list, unlike linked tables, which are put in front. The
        // positions alias may already be there through a field whose default value names it, hence
        // the second check.
        entities.append(catalogueAlias);
        if (!entities.contains(positionsAlias))
            entities.append(positionsAlias);
    }

    // 8-15. One transaction.
    if (!dbUtils || !dbUtils->startTransaction(DBUtils::defaultConnectionName))
        return;
    // Nothing of a failed run stays in the database: the protocol record, its parameters and the
    // rules written so far are rolled back together.
    if (!write(entities)) {
        dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
        return;
    }
    if (!dbUtils->commitTransaction(DBUtils::defaultConnectionName)) {
        dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
        showError(protocolFailed);
        return;
    }

    // 16. What next.
    if (!actionGiven) {
        // Shown after the commit, so the transaction is already closed while the user decides.
        // Cancelling leaves the finished protocol in place and opens nothing.
        QInputDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Выберите операцию"));
        dialog.setLabelText(QStringLiteral("Протокол успешно сформирован.\n\nВыберите действие:"));
        dialog.setComboBoxItems({openProtocol, openExchange});
        dialog.setTextValue(openProtocol);
        dialog.setComboBoxEditable(false);
        dialog.resize(300, dialog.height());
        if (dialog.exec() != QDialog::Accepted)
            return;
        action = dialog.textValue();
    }
    if (!objectGuiHelper)
        return;
    if (action == openProtocol) {
        // protocolCode was set by write() in this run, so the form opens on the record just
        // created.
        const ObjectInfo protocols = tableByAlias(QStringLiteral("ПротоколыОбмена"));
        objectGuiHelper->executeOperation(ObjectInfo(QStringLiteral("dict_item"), protocolCode, 0), protocols,
                                          QStringLiteral("GET"), ObjectPropertyList());
    } else if (action == openExchange) {
        objectGuiHelper->executeOperation(tableByAlias(QStringLiteral("ОбменДанными")), ObjectInfo(),
                                          QStringLiteral("GET"), ObjectPropertyList());
    }
}

// The steps depend on each other: the package parameters need the code and uuid of the protocol,
// the entity rules need the protocol code and the loaded structure, and the field rules need the
// entity rules. A false result makes executeOperation() roll back.
bool Classifierexchangerulesbusinesslogic::write(const QStringList &entityAliases)
{
    QString uuid;
    // The protocol is named after the classifiers the user chose, not after the expanded entity
    // list.
    protocolCode = createProtocol(chosenAliases.join(QStringLiteral(", ")), uuid, chosenAliases);
    if (protocolCode == 0) {
        showError(protocolFailed);
        return false;
    }
    if (!writePackageInfoParameters(QString(), uuid, protocolCode)) {
        showError(protocolFailed);
        return false;
    }
    // 13. The tables, in list order (an alias that names no dictionary is
    // reported by its own text below).
    QList<QPair<QString, ObjectInfo>> tables;
    // Aliases are resolved here once, and both passes below walk the same list in the same order.
    for (const QString &alias : entityAliases)
        if (!alias.isEmpty())
            tables.append(qMakePair(alias, tableByAlias(alias)));
    // 14. The structure, and the two passes.
    structure = InformationStructureHelper(0);
    structure.setShowWaitDialog(false);
    structure.setInformationStructureId(informationStructureCode);
    if (structure.getError()) {
        showError(structure.getLastErrorText());
        return false;
    }
    // Finds the entity for a table or reports the failure and returns false. For a known table the
    // alias is read back from the metadata object; the text from the list serves only for the
    // message when no dictionary was found.
    const auto entityOf = [this](const QPair<QString, ObjectInfo> &table, EntityPointer &entity) {
        const QString alias = table.second.objectId != 0 ? aliasOf(table.second) : table.first;
        entity = table.second.objectId != 0 ? structure.getEntity(alias) : EntityPointer();
        if (!entity)
            showError(QStringLiteral("Не найдена сущность <b>%1</b> в информационной структуре.").arg(alias));
        return !entity.isNull();
    };
    // Entity rules for the whole list come first because a field rule stores the code of the rule
    // of the entity it links to. If A links to B and B stands later in the list, or the two link
    // to each other, a single pass would find no code for B while writing the fields of A.
    for (const auto &table : qAsConst(tables)) {
        EntityPointer entity;
        if (!entityOf(table, entity) || !writeEntityRule(entity))
            return false;
    }
    for (const auto &table : qAsConst(tables)) {
        EntityPointer entity;
        if (!entityOf(table, entity))
            return false;
        QMap<QString, QStringList> fieldLists;
        getEntityFieldLists(table.second, fieldLists);
        // An entity whose rule returned no code gives 0 here, which writeFieldRule() stores as a
        // null parent rule.
        if (!writeEntityFieldRules(entity, entityRuleCodes.value(entity->alias, 0), fieldLists))
            return false;
    }
    return true;
}

// Translates the uuid kept in the options into the record code that the protocol and the structure
// helper work with. Returns 0 when there is no record or the query fails.
quint64 Classifierexchangerulesbusinesslogic::findInformationStructureCode(const QString &uuid)
{
    const QueryExecutor::QueryResult result =
        run(QStringLiteral("SELECT ИнформационныeСтруктуры.Код AS Код FROM Справочники.ИнформационныeСтруктуры AS "
                           "ИнформационныeСтруктуры WHERE ИнформационныeСтруктуры.УУИД= :uuid"),
            QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}),
            QueryBindValueList{QueryBindValue(QStringLiteral("uuid"), uuid)});
    if (!result.result || result.isEmpty())
        return 0;
    return result.getRecordValue(QStringLiteral("Код"), QVariant()).toULongLong();
}

void Classifierexchangerulesbusinesslogic::applyGeneratorSettings(const QString &settings)
{
    // The base list of fields that get no rule. Names are compared by alias and case matters. The
    // settings can take names out of it or add others.
    excludedFields = QStringList{QStringLiteral("Код"),         QStringLiteral("СозданоПользователем"),
                                 QStringLiteral("ИзмененоПользователем"), QStringLiteral("Версия"),
                                 QStringLiteral("Классификатор"), QStringLiteral("УУИД"),
                                 QStringLiteral("КонтрольнаяСуммаЗаписи"), QStringLiteral("Ссылка"),
                                 QStringLiteral("Пользователь")};
    if (settings.isEmpty())
        return;
    const QString add = QStringLiteral("ДОБАВИТЬПОЛЯ(");
    const QString exclude = QStringLiteral("ИСКЛЮЧИТЬПОЛЯ(");
    // Entries are separated by "_" and applied from left to right, so a later one overrides an
    // earlier one for the same field. Example: "ДОБАВИТЬПОЛЯ(УУИД)_ИСКЛЮЧИТЬПОЛЯ(Код,Версия)"
    // makes the uuid take part and keeps the other two out. Because "_" separates entries, it
    // cannot be part of a field name here.
    for (const QString &entry : settings.split(QLatin1Char('_'))) {
        const QString upper = entry.toUpper();
        // An entry without the closing bracket is ignored, and the cuts below rely on that bracket
        // being the last character.
        if (!entry.endsWith(QLatin1Char(')')))
            continue;
        if (upper.startsWith(add)) {
            // The keyword is recognised in any letter case, but the names are taken as written,
            // spaces included. For "ДОБАВИТЬПОЛЯ(УУИД)" the prefix is 13 characters and the entry
            // 18, so mid(13, 4) gives "УУИД". removeAll() is needed because a name may be in the
            // list more than once.
            for (const QString &name : entry.mid(add.size(), entry.size() - add.size() - 1).split(QLatin1Char(',')))
                excludedFields.removeAll(name);
        } else if (upper.startsWith(exclude)) {
            for (const QString &name : entry.mid(exclude.size(), entry.size() - exclude.size() - 1).split(QLatin1Char(',')))
                excludedFields.append(name);
        }
    }
}

// ---- the entity list and the rules ----------------------------------------------------------------

QStringList Classifierexchangerulesbusinesslogic::getClassifierAliases(const QVariantList &codes)
{
    // Codes that are 0 or not numbers are dropped, and the rest are written back as digits, so the
    // IN list below can be joined as plain text without binds.
    QStringList kept;
    for (const QVariant &code : codes)
        if (const quint64 number = code.toULongLong())
            kept << QString::number(number);
    if (kept.isEmpty())
        return QStringList();
    ObjectDataUnit *unit = unitOf(QStringLiteral("Справочник.КаталогКлассификаторов"));
    if (!unit)
        return QStringList();
    // The aliases come in the order of the unit's records, not in that of the codes. The order has
    // an effect: createProtocol() puts the first alias into the scripts.
    unit->refresh(QStringList{QStringLiteral("КаталогКлассификаторов.Код IN (%1)").arg(kept.join(QStringLiteral(" , ")))},
                  QStringList(), QStringList(), QStringList(), true);
    QStringList aliases;
    for (int i = 0; i < unit->getDataItemsCount(); ++i) {
        // A catalogue record without an alias names no table to exchange and is left out.
        const QString alias = unit->getObjectFieldValue(QStringLiteral("ПсевдонимПредставления"), i).toString();
        if (!alias.isEmpty())
            aliases << alias;
    }
    return aliases;
}

// Finds the tables that the link fields of the given tables point at, apart from the three service
// fields named in the query. A failed query returns an empty list just like "no links", so the
// expansion then simply stops.
QStringList Classifierexchangerulesbusinesslogic::getLinkedEntityAliases(const QStringList &tableAliases)
{
    if (tableAliases.isEmpty())
        return QStringList();
    // Column 0 is the alias of the table behind the field's type, column 1 the field's default
    // value; they are read by index below. DISTINCT works on the pair, so the same alias can still
    // come twice with different defaults, and callers check for duplicates before adding.
    QueryBindValueList binds;
    const QString list = bindList(QStringLiteral("alias"), tableAliases, binds);
    const QueryExecutor::QueryResult result = run(
        QStringLiteral("NATIVE SELECT DISTINCT r.alias as a, f.dv as v FROM s_content_meta.t_table r, ( SELECT "
                       "type.table_id as t_id, field.default_value as dv FROM s_content_meta.t_table tables, "
                       "s_content_meta.t_table_field field, s_content_meta.t_type type WHERE field.table_id = tables.id "
                       "AND field.type_id = type.id AND tables.alias IN (%1) AND type.name_short = 'link' AND (NOT "
                       "field.name_short IN('create_user', 'change_user', 'id_classifier')) ) f WHERE f.t_id = r.id ")
            .arg(list),
        QueryExecutor::QueryParams(1, 2), binds, true);
    QStringList aliases;
    if (!result.result)
        return aliases;
    for (const QVariant &row : result.records) {
        // A default value, when there is one, names the dictionary really meant and wins over the
        // table of the type. ";Валюты" gives "Валюты"; a value without the semicolon is taken
        // unchanged.
        QString value = result.getRecordValue(1, row).toString();
        if (!value.isEmpty()) {
            if (value.startsWith(QLatin1Char(';')))
                value.remove(0, 1);
            aliases << value;
            continue;
        }
        const QString alias = result.getRecordValue(0, row).toString();
        // A link to the shared positions table with no default value does not say which dictionary
        // it means, so it is not followed.
        if (alias != positionsAlias)
            aliases << alias;
    }
    return aliases;
}

// True as soon as one of the aliases has a catalogue record with the arbitrary classification
// mark. Without the catalogue unit the answer is false, and the list is not extended.
bool Classifierexchangerulesbusinesslogic::hasArbitraryClassification(const QStringList &aliases)
{
    ObjectDataUnit *unit = unitOf(QStringLiteral("Справочник.КаталогКлассификаторов"));
    if (!unit || aliases.isEmpty())
        return false;
    QueryBindValueList binds;
    const QString list = bindList(QStringLiteral("alias"), aliases, binds);
    unit->refresh(QStringList{QStringLiteral("КаталогКлассификаторов.ПсевдонимПредставления IN (%1)").arg(list),
                              QStringLiteral("КаталогКлассификаторов.ПроизвольнаяКлассификация = true")},
                  binds, QStringList(), QStringList(), QStringList(), true);
    return unit->getDataItemsCount() > 0;
}

// Fills one map with two kinds of entries: the table's own fields under the alias of the table,
// and the fields of each table part under the alias of the part. writeEntityFieldRules() tells
// them apart by comparing the key with the entity's alias, so the key of the table must be that
// same alias.
void Classifierexchangerulesbusinesslogic::getEntityFieldLists(const ObjectInfo &table,
                                                               QMap<QString, QStringList> &fieldLists)
{
    const QString tableAlias = aliasOf(table);
    for (const ObjectInfo &part : childrenIn(table, QStringLiteral("part_tables"), QStringLiteral("part_table"))) {
        QStringList fields;
        for (const ObjectInfo &field :
             childrenIn(part, QStringLiteral("part_table_fields"), QStringLiteral("part_table_field")))
            fields << aliasOf(field);
        fieldLists.insert(aliasOf(part), fields);
    }
    QStringList own;
    for (const ObjectInfo &field : childrenIn(table, QStringLiteral("table_fields"), QStringLiteral("table_field")))
        own << aliasOf(field);
    // The record's uuid (excluded unless the settings add it).
    own << QStringLiteral("УУИД");
    fieldLists.insert(tableAlias, own);
}

// Compares only the beginning of the purpose, so variants that continue after "hierarchical" count
// too. A failed query or an unknown alias gives false.
bool Classifierexchangerulesbusinesslogic::isHierarchicalTable(const QString &alias)
{
    const QueryExecutor::QueryResult result =
        run(QStringLiteral("NATIVE SELECT DISTINCT r.purpose as p FROM s_content_meta.t_table r WHERE r.alias = :alias "),
            QueryExecutor::QueryParams(1, 1), QueryBindValueList{QueryBindValue(QStringLiteral("alias"), alias)}, true);
    return result.result && !result.isEmpty()
           && result.getRecordValue(0, result.records.first()).toString().startsWith(QStringLiteral("hierarchical"));
}

// Writes the rule of one entity and remembers its code for the field rules of the second pass. The
// same entity is stored as the database side and as the external side.
bool Classifierexchangerulesbusinesslogic::writeEntityRule(const EntityPointer &entity)
{
    if (!entity)
        return true;
    // A chosen classifier is exported by its own rule and replaces existing objects. Entities that
    // came in through links get a rule with these marks off. The purpose is queried only for
    // chosen ones, as && stops at false.
    const bool chosen = chosenAliases.contains(entity->alias);
    const bool uploadOnLink = chosen && isHierarchicalTable(entity->alias);
    const QueryExecutor::QueryResult result = run(
        QStringLiteral("INSERT INTO Спр.ПравилаПреобразованияСущностей (СущностьБД, СущностьВнешняя, Наименование, "
                       "ПротоколОбмена, ИмяТега, ПравилоВыгрузки, ВыгружатьПоСсылке, ЗамещатьСуществующиеОбъекты) VALUES "
                       "(:entityDb, :entityExternal, :name, :protocolId, :tagName, :outRule, :uploadOnLink, :replaceObject) "
                       "returning Код"),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}),
        QueryBindValueList{QueryBindValue(QStringLiteral("entityDb"), id(entity->id)),
                           QueryBindValue(QStringLiteral("entityExternal"), id(entity->id)),
                           QueryBindValue(QStringLiteral("name"), entity->alias),
                           QueryBindValue(QStringLiteral("protocolId"), id(protocolCode)),
                           QueryBindValue(QStringLiteral("tagName"), entity->alias),
                           QueryBindValue(QStringLiteral("outRule"), chosen),
                           QueryBindValue(QStringLiteral("uploadOnLink"), uploadOnLink),
                           QueryBindValue(QStringLiteral("replaceObject"), chosen)});
    // Only a failed query stops the run. If no code comes back, the entity stays out of the map,
    // and fields linking to it get a null exchange rule.
    if (!result.result)
        return false;
    const quint64 code = result.isEmpty() ? 0 : result.getRecordValue(QStringLiteral("Код"), QVariant()).toULongLong();
    if (code != 0)
        entityRuleCodes.insert(entity->alias, code);
    return true;
}

// Writes the rules of the table's own fields first, then those of each table part. ruleCode is the
// entity rule they hang on. A field or part that the structure does not know is reported and ends
// the run.
bool Classifierexchangerulesbusinesslogic::writeEntityFieldRules(const EntityPointer &entity, quint64 ruleCode,
                                                                 const QMap<QString, QStringList> &fieldLists)
{
    if (!entity)
        return true;
    if (!fieldLists.contains(entity->alias)) {
        showError(QStringLiteral("Не найдены поля для сущности <b>%1</b>").arg(entity->alias));
        return false;
    }
    // Only the first key field of the classifier is used to mark the search field. If there is
    // none, the choice falls back to fixed aliases below.
    QStringList keys;
    UnsiClassifierHelper::classifierKeyFields(UnsiClassifierHelper::positionsCatalogueCode(entity->alias), keys);
    const QString key = keys.isEmpty() ? QString() : keys.first();
    const QStringList own = fieldLists.value(entity->alias);
    const bool hasPositionCode = own.contains(QStringLiteral("КодПозицииКлассификатора"));
    for (const QString &alias : own) {
        // Checked before the lookup, so an excluded field may be missing from the structure
        // without stopping the run.
        if (excludedFields.contains(alias))
            continue;
        const FieldPointer field =
            structure.getEntityField(entity->alias, alias, InformationStructureHelper::Attribute, QString());
        if (!field) {
            showError(QStringLiteral("В информационной системе не найдено поле <b>%1</b> сущности <b>%2</b>")
                          .arg(alias, entity->alias));
            return false;
        }
        // Decides which field is used to find existing records. A known key is compared with the
        // field's name, the fallback with its alias. Example without a key: if the table has both
        // КодПозицииКлассификатора and НаименованиеПолное, only the first is marked; if it lacks
        // the position code, the full name is.
        const bool search = !key.isEmpty() ? field->name == key
                                           : field->alias == (hasPositionCode ? QStringLiteral("КодПозицииКлассификатора")
                                                                               : QStringLiteral("НаименованиеПолное"));
        writeFieldRule(entity, field, ruleCode, 0, search);
    }
    // The map also holds the table's own fields, handled above, so that key is skipped here.
    for (auto part = fieldLists.cbegin(); part != fieldLists.cend(); ++part) {
        if (part.key() == entity->alias)
            continue;
        const FieldPointer group =
            structure.getEntityField(entity->alias, part.key(), InformationStructureHelper::TablePart, QString());
        if (!group) {
            showError(QStringLiteral("В информационной системе не найдена табл. часть <b>%1</b> сущности <b>%2</b>")
                          .arg(part.key(), entity->alias));
            return false;
        }
        // The rule of the part comes before the rules of its fields, since they store its code as
        // their parent record. With 0 they would look like fields of the table itself, hence the
        // stop.
        const quint64 partRule = writeFieldRule(entity, group, ruleCode, 0, false);
        if (partRule == 0) {
            showError(QStringLiteral("Ошибка записи правила преобразования табл. части <b>%1</b> сущности <b>%2</b>")
                          .arg(part.key(), entity->alias));
            return false;
        }
        for (const QString &alias : part.value()) {
            // This field is skipped in any letter case and before the lookup, so the structure
            // need not contain it.
            if (alias.toUpper() == QStringLiteral("ССЫЛКА"))
                continue;
            const FieldPointer field =
                structure.getEntityField(entity->alias, alias, InformationStructureHelper::Attribute, part.key());
            if (!field) {
                showError(QStringLiteral("В информационной системе не найдено поле <b>%1</b> табл. части <b>%2</b> "
                                         "сущности <b>%3</b>")
                              .arg(alias, part.key(), entity->alias));
                return false;
            }
            // Here the exclusions are checked after the lookup, so even an excluded field of a
            // part has to exist in the structure. Классификатор is excluded for the table itself
            // but gets a rule inside a part, whatever the settings say.
            if (!excludedFields.contains(alias) || alias == QStringLiteral("Классификатор"))
                writeFieldRule(entity, field, ruleCode, partRule, false);
        }
    }
    return true;
}

// Inserts one field rule and returns its code, or 0 if the insert failed or gave no row.
// partRuleCode is 0 for fields that stand directly in the table.
quint64 Classifierexchangerulesbusinesslogic::writeFieldRule(const EntityPointer &entity, const FieldPointer &field,
                                                             quint64 ruleCode, quint64 partRuleCode, bool search)
{
    QVariant ruleExchange = nullId();
    QString linked;
    // The field for the parent record points into the same table, so it uses the rule of its own
    // entity. Other links use the rule of the linked entity if it is part of this protocol;
    // otherwise the value stays null. The check on linked relies on getLinkedEntityAlias() having
    // run first in the condition.
    if (field->alias == QStringLiteral("ИдентификаторРодительскойЗаписи"))
        ruleExchange = id(ruleCode);
    else if (getLinkedEntityAlias(entity, field, linked) && !linked.isEmpty() && entityRuleCodes.contains(linked))
        ruleExchange = id(entityRuleCodes.value(linked));
    const QueryExecutor::QueryResult result = run(
        QStringLiteral("INSERT INTO Спр.ПравилаПреобразованияПолей (Наименование, ПолеБД, ПолеВнешнейСущности, "
                       "ПризнакГруппы, ПравилоПреобразованияРодительское, ИдентификаторРодительскойЗаписи, "
                       "ОсуществлятьПоиск, ПравилоПреобразования) VALUES (:name, :fieldDb, :fieldExternal, :groupMark, "
                       ":parentRule, :parentRecId, :findField, :ruleExchange) returning Код"),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}),
        QueryBindValueList{QueryBindValue(QStringLiteral("name"), field->alias),
                           QueryBindValue(QStringLiteral("fieldDb"), id(field->id)),
                           QueryBindValue(QStringLiteral("fieldExternal"), id(field->id)),
                           QueryBindValue(QStringLiteral("groupMark"), field->isGroup),
                           QueryBindValue(QStringLiteral("parentRule"), ruleCode != 0 ? id(ruleCode) : nullId()),
                           QueryBindValue(QStringLiteral("parentRecId"), partRuleCode != 0 ? id(partRuleCode) : nullId()),
                           QueryBindValue(QStringLiteral("findField"), search),
                           QueryBindValue(QStringLiteral("ruleExchange"), ruleExchange)});
    if (!result.result || result.isEmpty())
        return 0;
    return result.getRecordValue(QStringLiteral("Код"), QVariant()).toULongLong();
}

// Returns false and leaves alias unchanged for table parts and for fields whose type has no table
// behind it.
bool Classifierexchangerulesbusinesslogic::getLinkedEntityAlias(const EntityPointer &entity, const FieldPointer &field,
                                                                QString &alias)
{
    const ObjectHelper::TypeCache type = structure.getFieldTypeCache(field);
    if (field->isGroup || type.tableAlias.isEmpty())
        return false;
    alias = type.tableAlias;
    // The table a default value of ";" and an alias names (the structure
    // gives it without the ";").
    const QString linkTable = structure.getEntityFieldLinkTableAlias(QString(), entity->alias, field->alias);
    // Example: a field typed as a link to the positions table with the default ";Валюты" yields
    // "Валюты", so the rule of that dictionary is found. This follows the same preference as
    // getLinkedEntityAliases(), which put the dictionary into the entity list.
    if (!linkTable.isEmpty())
        alias = linkTable;
    return true;
}

// ---- the protocol record and its package information ------------------------------------------------

quint64 Classifierexchangerulesbusinesslogic::createProtocol(const QString &abbreviation, QString &uuid,
                                                             const QStringList &aliases)
{
    // Both scripts stay empty when no classifier has an alias or systemUtils is absent.
    QString beforeExport;
    QString afterImport;
    if (!aliases.isEmpty() && systemUtils) {
        const QString first = aliases.first();
        // The parameter line is put in front of the stored script so that it runs before it. The
        // alias placeholder is filled with the first classifier only, even if several were chosen.
        beforeExport = QStringLiteral("objectParameters.addParam(\"addLinkEntityAttributes\", true);\n")
                       + systemUtils->getScriptText(QStringLiteral("updClassifBeforeUnload"), QStringLiteral("scripts"),
                                                    QStringLiteral("script"))
                             .replace(QStringLiteral("@aliasClassif@"), first);
        afterImport = systemUtils
                          ->getScriptText(QStringLiteral("updClassifAfterDownload"), QStringLiteral("scripts"),
                                          QStringLiteral("script"))
                          .replace(QStringLiteral("@aliasClassif@"), first);
    }
    // The parts in braces are stored as they are, as placeholders of the file name template. With
    // one classifier its abbreviation and version go into the name; arg() fills both "%1" with the
    // same alias. With several or none there is no single record to take them from, so only the
    // time remains.
    const QString fileTemplate =
        aliases.size() == 1
            ? QStringLiteral("NSI_{КаталогКлассификаторов.Аббревиатура : КаталогКлассификаторов.ПсевдонимПредставления = "
                             "'%1'}_{КаталогКлассификаторов.ВерсияКлассификатора : "
                             "КаталогКлассификаторов.ПсевдонимПредставления = '%1'}_{DATETIME:yyyyMMdd_hhmmss}")
                  .arg(aliases.first())
            : QStringLiteral("NSI_{DATETIME:yyyyMMdd_hhmmss}");
    // The name's column holds 150 characters: a list of classifiers that
    // makes it longer is cut there, "…" marking the cut (the database
    // refused the whole run with "код ошибки: 22001").
    constexpr int nameLength = 150;
    QString name = QStringLiteral("Автоматически сгенерированный протокол обмена классификаторов %1").arg(abbreviation);
    // Exactly 150 characters pass unchanged. A name of 160 is cut to 149, and the ellipsis makes
    // it 150 again. If the cut splits a surrogate pair, the leftover first half is removed too,
    // because alone it is not a valid character; the result is then 149 long.
    if (name.size() > nameLength) {
        name.truncate(nameLength - 1);
        if (name.at(name.size() - 1).isHighSurrogate())
            name.chop(1);
        name += QChar(0x2026);
    }
    // ":structure" stands twice in the text but is bound once, so the database side and the
    // external side are the same structure.
    const QueryExecutor::QueryResult inserted = run(
        QStringLiteral("INSERT INTO Спр.ПротоколыОбмена (Наименование, Аббревиатура, ИнформационнаяСтруктураБД, "
                       "ИнформационнаяСтруктураВнешняя, ПередВыгрузкой, ПослеЗагрузки, ШаблонИмениФайла, "
                       "ДобавлятьПравилаПреобразоыванияВФайлВыгрузки) VALUES (:name, :abbreviation, :structure, "
                       ":structure, :beforeExport, :afterImport, :fileTemplate, true) returning Код"),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}),
        QueryBindValueList{
            QueryBindValue(QStringLiteral("name"), name),
            // The abbreviation's column holds 20 characters: a longer list is
            // cut there (the name keeps all of it).
            QueryBindValue(QStringLiteral("abbreviation"), abbreviation.left(20)),
            QueryBindValue(QStringLiteral("structure"), id(informationStructureCode)),
            QueryBindValue(QStringLiteral("beforeExport"), beforeExport),
            QueryBindValue(QStringLiteral("afterImport"), afterImport),
            QueryBindValue(QStringLiteral("fileTemplate"), fileTemplate)});
    if (!inserted.result || inserted.isEmpty())
        return 0;
    const quint64 code = inserted.getRecordValue(QStringLiteral("Код"), QVariant()).toULongLong();
    // The insert returns only the code, so the uuid of the new record is read back, on the same
    // connection because the record is not committed yet. If this fails, uuid keeps the value the
    // caller passed, and the code is still returned.
    const QueryExecutor::QueryResult record =
        run(QStringLiteral("SELECT ПротоколыОбмена.УУИД AS УУИД FROM Справочник.ПротоколыОбмена AS ПротоколыОбмена WHERE "
                           "ПротоколыОбмена.Код = :code"),
            QueryExecutor::QueryParams(3, QStringList{QStringLiteral("УУИД")}),
            QueryBindValueList{QueryBindValue(QStringLiteral("code"), id(code))});
    if (record.result && !record.isEmpty())
        uuid = record.getRecordValue(QStringLiteral("УУИД"), QVariant()).toString();
    return code;
}

// Needs the protocol record to exist, since the rows link to its code. The type is resolved before
// the loop, so an unknown type writes no rows at all.
bool Classifierexchangerulesbusinesslogic::writePackageInfoParameters(const QString &informationSource,
                                                                      const QString &uuid, quint64 protocol)
{
    const quint64 type = getBaseFieldTypeCode(QStringLiteral("Строка"));
    if (type == 0)
        return false;
    // The position in this list becomes the serial number: informationSource gets 1,
    // contentDataType gets 5. Inserting a row in the middle renumbers those after it.
    const QList<QPair<QString, QString>> rows{{QStringLiteral("informationSource"), informationSource},
                                              {QStringLiteral("protocolUUID"), uuid},
                                              {QStringLiteral("formatVersion"), QStringLiteral("2.1")},
                                              {QStringLiteral("comment"), QString()},
                                              {QStringLiteral("contentDataType"), QStringLiteral("CLASSIFIER_DATA")}};
    for (int i = 0; i < rows.size(); ++i) {
        const QueryExecutor::QueryResult result =
            run(QStringLiteral("INSERT INTO Спр.ПротоколыОбмена.ПараметрыPackageinfo (ПорядковыйНомер, Наименование, "
                               "ЗначениеПоУмолчанию, Ссылка, Тип) VALUES (:serialNumber, :name, :value, :link, :type)"),
                QueryExecutor::QueryParams(0),
                QueryBindValueList{QueryBindValue(QStringLiteral("serialNumber"), i + 1),
                                   QueryBindValue(QStringLiteral("name"), rows.at(i).first),
                                   QueryBindValue(QStringLiteral("value"), rows.at(i).second.isNull() ? QStringLiteral("")
                                                                                                      : rows.at(i).second),
                                   QueryBindValue(QStringLiteral("link"), id(protocol)),
                                   QueryBindValue(QStringLiteral("type"), id(type))});
        if (!result.result)
            return false;
    }
    return true;
}

// Returns the code of a base type by name and creates the type if the loaded list lacks it. A new
// type is written inside the run's transaction, so it disappears with a rollback. 0 means the
// insert failed.
quint64 Classifierexchangerulesbusinesslogic::getBaseFieldTypeCode(const QString &name)
{
    if (baseFieldTypeCodes.contains(name))
        return baseFieldTypeCodes.value(name);
    const QueryExecutor::QueryResult result =
        run(QStringLiteral("INSERT INTO Спр.БазовыеТипыПолей (Наименование) VALUES (:name) returning Код"),
            QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}),
            QueryBindValueList{QueryBindValue(QStringLiteral("name"), name)});
    if (!result.result || result.isEmpty())
        return 0;
    const quint64 code = result.getRecordValue(QStringLiteral("Код"), QVariant()).toULongLong();
    // Remembered so that a second request for the same name does not insert it again.
    if (code != 0)
        baseFieldTypeCodes.insert(name, code);
    return code;
}

bool Classifierexchangerulesbusinesslogic::loadBaseFieldTypeCodes()
{
    // Clearing first also drops codes cached by an earlier run whose transaction was rolled back;
    // such codes would point at types that do not exist.
    baseFieldTypeCodes.clear();
    ObjectDataUnit *unit = unitOf(QStringLiteral("Справочник.БазовыеТипыПолей"));
    if (!unit)
        return false;
    unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    for (int i = 0; i < unit->getDataItemsCount(); ++i)
        baseFieldTypeCodes.insert(unit->getObjectFieldValue(QStringLiteral("Наименование"), i).toString(),
                                  unit->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong());
    return true;
}

// ---- the creator -------------------------------------------------------------------------------

QString ClassifierexchangerulesbusinesslogicCreator::getDestinationPurpose()
{
    // Together with the alias below this names the object the logic is made for: the procedure
    // "GenerateClassifierProtocol". Both texts must match the metadata.
    return QStringLiteral("Процедура");
}

QString ClassifierexchangerulesbusinesslogicCreator::getDestinationAlias()
{
    return QStringLiteral("GenerateClassifierProtocol");
}

BaseBusinessLogic *ClassifierexchangerulesbusinesslogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                       const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    // The creator keeps no pointer to the new object, so its lifetime is up to the caller.
    return new Classifierexchangerulesbusinesslogic(objectInfo, parentObjectInfo);
}
