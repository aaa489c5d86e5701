/*
 * Answers questions about the classifier catalogue: which classifiers a table links to, what the
 * catalogue holds on one of them, which keep their data in the positions table, and which fields
 * form a key. One shared object, made on demand, does this, either by running a query text through
 * runQuery() or by refreshing a content unit and reading its rows. Containers passed in for
 * results are added to, not cleared, so a caller who wants just the new answer passes empty ones.
 */
#include "unsiclassifierhelper.h"

#include "infostructcommon.h"
#include "objectdataunit.h"

#include <QStringList>

using namespace zvinfostruct;

UnsiClassifierHelper *UnsiClassifierHelper::instance = nullptr;

namespace {

// The hash travels in a variant ("Зависимости") and is iterated from there
// (the registration brings the associative-iterable conversion along).
const int classifierIdHashType = qRegisterMetaType<ClassifierIdHash>("ClassifierIdHash");

// The fields a caller may name as a search condition. classifierInfo() puts the name into the
// query text itself, since a bound value cannot stand for a field.
const QStringList catalogueFields{QStringLiteral("Код"),
                                  QStringLiteral("Аббревиатура"),
                                  QStringLiteral("ВерсияКлассификатора"),
                                  QStringLiteral("НаименованиеКлассификатора"),
                                  QStringLiteral("ДатаПоследнегоОбновления"),
                                  QStringLiteral("ПсевдонимПредставления"),
                                  QStringLiteral("ПсевдонимТаблицыДанных"),
                                  QStringLiteral("Состояние"),
                                  QStringLiteral("ПризнакГруппы")};

} // namespace

UnsiClassifierHelper *UnsiClassifierHelper::inst()
{
    Q_UNUSED(classifierIdHashType)
    if (!instance)
        instance = new UnsiClassifierHelper();
    return instance;
}

void UnsiClassifierHelper::destroy()
{
    // Pointers handed out earlier are dead after this. Resetting instance lets the next inst()
    // build a new object.
    delete instance;
    instance = nullptr;
}

// Works in two steps: the first query collects the aliases of the tables that the link fields of
// tableAlias lead to, the second turns these aliases into ids.
bool UnsiClassifierHelper::getListClassifiers(ClassifierIdHash &result, const QString &tableAlias,
                                              bool onlyLocationClassifiers, bool useFullNames) const
{
    QString alias = tableAlias;
    alias.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The rows are read by position below, 0 for the default value and 3 for the table alias, so
    // the column order matters.
    QString text = QStringLiteral(
                       "NATIVE SELECT DISTINCT tf.default_value AS defaultValue, t.table_id AS tableId, t.id, tt.alias "
                       "AS tableAlias FROM %1.t_table_field tf LEFT JOIN %1.t_type t ON tf.type_id = t.id LEFT JOIN "
                       "%1.t_table tt ON t.table_id = tt.id WHERE tf.table_id IN ( SELECT id FROM %1.t_table WHERE "
                       "alias = '%2') AND t.name_short = 'link' ")
                       .arg(QStringLiteral("s_meta"), alias);
    // The condition on tt also discards links whose type has no table, as NULL fails the
    // comparison.
    if (onlyLocationClassifiers)
        text += QStringLiteral(" AND tt.name_short = 'location_classifiers' AND tf.default_value <> '' ");
    const QueryExecutor::QueryResult links = runQuery(text, QueryExecutor::QueryParams(1, 4), true);
    if (!links.result)
        return false;
    QStringList aliases;
    for (const QVariant &row : links.records) {
        // A default value of ";Countries" names the linked table itself; otherwise the table of
        // the field's type is taken.
        const QString defaultValue = links.getRecordValue(0, row).toString();
        aliases.append(defaultValue.startsWith(QLatin1Char(';')) ? QString(defaultValue).remove(QLatin1Char(';'))
                                                                 : links.getRecordValue(3, row).toString());
    }
    QStringList quoted;
    for (QString a : qAsConst(aliases))
        quoted.append(a.replace(QLatin1Char('\''), QStringLiteral("''")));
    // The outer quotes are in the template and the separator supplies the inner ones: A and B give
    // IN ('A', 'B'), and no links at all give IN (''), which is still valid SQL.
    const QString tablesText = QStringLiteral("NATIVE SELECT id, %2 FROM %1.t_table WHERE alias IN ('%3')")
                                   .arg(QStringLiteral("s_meta"),
                                        useFullNames ? QStringLiteral("name_full") : QStringLiteral("alias"),
                                        quoted.join(QStringLiteral("', '")));
    const QueryExecutor::QueryResult tables = runQuery(tablesText, QueryExecutor::QueryParams(1, 2), true);
    if (!tables.result)
        return false;
    // The key is the full name or the alias, as asked. Two tables with the same one share an
    // entry, and the id read last stays.
    for (const QVariant &row : tables.records)
        result.insert(tables.getRecordValue(1, row).toString(), tables.getRecordValue(0, row).toULongLong());
    return true;
}

bool UnsiClassifierHelper::classifierInfo(QHash<QString, QVariant> &info, const QString &fieldAlias,
                                          const QVariant &value)
{
    QString text = QStringLiteral(
        "SELECT Каталог.Аббревиатура AS Аббревиатура, Каталог.ВерсияКлассификатора AS ВерсияКлассификатора, "
        "Каталог.НаименованиеКлассификатора AS НаименованиеКлассификатора, Каталог.ДатаПоследнегоОбновления AS "
        "ДатаПоследнегоОбновления, Каталог.ПсевдонимПредставления AS ПсевдонимПредставления, "
        "Каталог.ПсевдонимТаблицыДанных AS ПсевдонимТаблицыДанных, Каталог.Состояние AS Состояние FROM "
        "Спр.КаталогКлассификаторов AS Каталог ");
    QueryBindValueList binds;
    if (!fieldAlias.isEmpty()) {
        if (!catalogueFields.contains(fieldAlias))
            return false;
        text += QStringLiteral("\n WHERE Каталог.%1").arg(fieldAlias);
        if (!value.toString().isEmpty()) {
            text += QStringLiteral(" = :classifierValue");
            binds.append(QueryBindValue(QStringLiteral("classifierValue"), value));
        }
    }
    const QueryExecutor::QueryResult result = runQuery(text, QueryExecutor::QueryParams(5), false, binds);
    if (!result.result)
        return false;
    // A catalogue entry that is not found is no failure: info goes without these fields and the
    // dependency lookup decides the result.
    if (!result.isEmpty())
        for (const QString &alias : result.getFieldMetaAliases())
            info.insert(alias, result.getRecordValue(alias));
    const QString view = result.isEmpty() ? QString() : result.getRecordValue(QStringLiteral("ПсевдонимПредставления")).toString();
    ClassifierIdHash dependencies;
    // Asks for location classifiers, keyed by full name. The catalogue fields are in info by now,
    // so they are there even when this step fails.
    const bool ok = getListClassifiers(dependencies, view, true, true);
    if (ok && !dependencies.isEmpty())
        info.insert(QStringLiteral("Зависимости"), QVariant::fromValue(dependencies));
    return ok;
}

bool UnsiClassifierHelper::getClassifierInfo(QHash<QString, QVariant> &info, const QString &fieldAlias,
                                             const QString &value)
{
    return classifierInfo(info, fieldAlias, value);
}

bool UnsiClassifierHelper::getClassifierInfo(QHash<QString, QVariant> &info, quint64 id)
{
    // 0 stands for no record, so it is refused before a query is run.
    if (id == 0)
        return false;
    return classifierInfo(info, QStringLiteral("Код"), QVariant::fromValue(id));
}

bool UnsiClassifierHelper::getUnsiHash(ClassifierIdHash &result)
{
    // A group flag of NULL counts as no group; comparing with false alone would lose those rows.
    const QueryExecutor::QueryResult rows = runQuery(
        QStringLiteral("SELECT Каталог.ПсевдонимПредставления AS ПсевдонимПредставления, Каталог.Код AS Код FROM "
                       "Спр.КаталогКлассификаторов AS Каталог WHERE (Каталог.ПризнакГруппы = false OR "
                       "Каталог.ПризнакГруппы IS NULL) AND Каталог.ПсевдонимТаблицыДанных = 'ПозицииКлассификаторов' "),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("ПсевдонимПредставления"), QStringLiteral("Код")}));
    if (!rows.result)
        return false;
    for (const QVariant &row : rows.records)
        result.insert(rows.getRecordValue(QStringLiteral("ПсевдонимПредставления"), row).toString(),
                      rows.getRecordValue(QStringLiteral("Код"), row).toULongLong());
    return true;
}

quint64 UnsiClassifierHelper::positionsCatalogueCode(const QString &alias)
{
    ObjectDataUnit *unit = contentUnit(QStringLiteral("Справочник.КаталогКлассификаторов"));
    if (!unit)
        return 0;
    unit->refresh(QStringList{QStringLiteral("КаталогКлассификаторов.ПсевдонимПредставления = :alias")},
                  QueryBindValueList{QueryBindValue(QStringLiteral("alias"), alias)}, QStringList(), QStringList(),
                  QStringList(), true);
    // The row count is tested first because row 0 is read next. An entry whose data lies in
    // another table gives 0, just like one that is missing.
    if (unit->getDataItemsCount() < 1
        || unit->getObjectFieldValue(QStringLiteral("ПсевдонимТаблицыДанных"), 0).toString()
               != QStringLiteral("ПозицииКлассификаторов"))
        return 0;
    return unit->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong();
}

bool UnsiClassifierHelper::classifierKeyFields(quint64 catalogueCode, QStringList &keyNames, QStringList *requiredNames)
{
    // No catalogue entry means no key fields, reported as success with the lists unchanged.
    if (catalogueCode == 0)
        return true;
    // The two part tables keep the field name under different aliases, so each is paired with its
    // own name field. The literals are char text and are decoded as UTF-8 below.
    const struct
    {
        const char *unit;
        const char *table;
        const char *nameField;
    } parts[] = {{"Справочник.КаталогКлассификаторов.БазовыеПоля", "БазовыеПоля", "Наименование"},
                 {"Справочник.КаталогКлассификаторов.ПоляКлассификатора", "ПоляКлассификатора",
                  "НаименованиеПоляКлассификатора"}};
    for (const auto &part : parts) {
        ObjectDataUnit *unit = contentUnit(QString::fromUtf8(part.unit));
        // When it is the second unit that is missing, names from the first part are already in the
        // lists.
        if (!unit)
            return false;
        const QString table = QString::fromUtf8(part.table);
        // Asking for required names widens the filter, so a row may be there for either flag and
        // the loop tests both again. A field with both flags goes into both lists, one with just
        // the required flag into requiredNames alone.
        const QString filter =
            requiredNames
                ? QStringLiteral("( %1.УникальныйКлючКлассификатора = true OR %1.ОбязательноДляЗаполнения = true)").arg(table)
                : QStringLiteral("%1.УникальныйКлючКлассификатора = true").arg(table);
        unit->refresh(QStringList{QStringLiteral("%1.Ссылка = %2").arg(table).arg(catalogueCode), filter}, QStringList(),
                      QStringList(), QStringList(), true);
        for (int i = 0; i < unit->getDataItemsCount(); ++i) {
            const QString name = unit->getObjectFieldValue(QString::fromUtf8(part.nameField), i).toString();
            if (unit->getObjectFieldValue(QStringLiteral("УникальныйКлючКлассификатора"), i).toBool())
                keyNames.append(name);
            if (requiredNames && unit->getObjectFieldValue(QStringLiteral("ОбязательноДляЗаполнения"), i).toBool())
                requiredNames->append(name);
        }
    }
    return true;
}
