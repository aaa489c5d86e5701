// Functional features: the cache that the object data helper fills at
// start-up, and the objects a feature governs, read from the meta schema.

#include "objecthelper.h"
#include "objecthelper_structures.h"

#include "log.h"
#include "systemutils.h"

#include <QSqlQuery>
#include <QStringList>

// Keeps a list of feature records in memory and answers lookups by scanning it from the front, so
// the first record with a matching name or id wins. Lookups never touch the database; only the
// queries for the objects under a feature do. Those queries build one SQL text, run it through the
// global dbUtils and turn rows into child infos, either for one feature or for a batch grouped by
// feature id. The list has to be filled before the lookups can find anything, and records are
// appended with no check for duplicates.
void ObjectHelper::addFunctionalFeature(const FunctionalFeatureCache &functionalFeatureCache)
{
    ZV_LOG(Log::Objects) << "ObjectHelper::Add functional feature" << functionalFeatureCache.name
                         << functionalFeatureCache.value;
    functionalFeatures.append(functionalFeatureCache);
}

// The returned list is a copy in effect: a later setFunctionalFeatureValue changes the cache but
// not a list handed out earlier.
QList<ObjectHelper::FunctionalFeatureCache> ObjectHelper::getFunctionalFeatures()
{
    return functionalFeatures;
}

QList<DBSerial> ObjectHelper::getFunctionalFeatureIds()
{
    // The ids keep the order in which the features were added. qAsConst here and in the lookups
    // stops the range loop from detaching the implicitly shared list.
    QList<DBSerial> ids;
    ids.reserve(functionalFeatures.size());
    for (const FunctionalFeatureCache &feature : qAsConst(functionalFeatures))
        ids.append(feature.id);
    return ids;
}

QString ObjectHelper::getFunctionalFeatureName(DBSerial functionalFeatureId)
{
    ZV_LOG(Log::ObjectsData) << "ObjectHelper::Get functional feature name by id" << functionalFeatureId;
    for (const FunctionalFeatureCache &feature : qAsConst(functionalFeatures)) {
        if (feature.id == functionalFeatureId)
            return feature.name;
    }
    // An unknown id gives a null string, not an error.
    return QString();
}

// Tells whether the feature is in the cache, not whether it is switched on: a feature cached with
// value false still gives true here.
bool ObjectHelper::haveFunctionalFeature(QString functionalFeatureName)
{
    ZV_LOG(Log::ObjectsData) << "ObjectHelper::Have functional feature" << functionalFeatureName;
    for (const FunctionalFeatureCache &feature : qAsConst(functionalFeatures)) {
        if (feature.name == functionalFeatureName)
            return true;
    }
    return false;
}

// False has two meanings, feature off or feature not cached. Where the difference matters, ask
// haveFunctionalFeature as well.
bool ObjectHelper::getFunctionalFeatureValue(QString functionalFeatureName)
{
    ZV_LOG(Log::ObjectsData) << "ObjectHelper::Get functional feature value" << functionalFeatureName;
    for (const FunctionalFeatureCache &feature : qAsConst(functionalFeatures)) {
        if (feature.name == functionalFeatureName)
            return feature.value;
    }
    return false;
}

bool ObjectHelper::getFunctionalFeatureValue(DBSerial functionalFeatureId)
{
    ZV_LOG(Log::ObjectsData) << "ObjectHelper::Get functional feature value by id" << functionalFeatureId;
    for (const FunctionalFeatureCache &feature : qAsConst(functionalFeatures)) {
        if (feature.id == functionalFeatureId)
            return feature.value;
    }
    return false;
}

// An unknown id gives false, the same answer as for a cached feature that does not use access
// rights.
bool ObjectHelper::isFunctionalFeatureUseAccessRights(DBSerial functionalFeatureId)
{
    ZV_LOG(Log::ObjectsData) << "ObjectHelper::Get functional feature use access rights by id"
                             << functionalFeatureId;
    for (const FunctionalFeatureCache &feature : qAsConst(functionalFeatures)) {
        if (feature.id == functionalFeatureId)
            return feature.useAccessRights;
    }
    return false;
}

ObjectHelper::FunctionalFeatureCache ObjectHelper::getFunctionalFeatureCache(QString functionalFeatureName)
{
    ZV_LOG(Log::ObjectsData) << "ObjectHelper::Get functional feature cache" << functionalFeatureName;
    for (const FunctionalFeatureCache &feature : qAsConst(functionalFeatures)) {
        if (feature.name == functionalFeatureName)
            return feature;
    }
    // An unknown name gives a default-constructed record, so the result alone carries no explicit
    // sign that nothing was found.
    return FunctionalFeatureCache();
}

// Changes the value in the memory cache only; nothing is written to the database here. An unknown
// name is ignored without a message beyond the log line above the loop.
void ObjectHelper::setFunctionalFeatureValue(QString functionalFeatureName, bool functionalFeatureValue)
{
    ZV_LOG(Log::Objects) << "ObjectHelper::Set functional feature" << functionalFeatureName << "value"
                         << functionalFeatureValue;
    // The loop needs a non-const reference, since a copy of the element would take the new value
    // and be thrown away.
    for (FunctionalFeatureCache &feature : functionalFeatures) {
        if (feature.name == functionalFeatureName) {
            feature.value = functionalFeatureValue;
            return;
        }
    }
}

namespace {

// The elements of features, in the given order. One feature is read with
// its id bound as ":functional_feature_id"; several at once (many) with the
// ids bound as the array ":feature_ids" and the feature of each row in a
// last column.
QString featureElementsText(const QString &metaSchema, bool many)
{
    // One select per kind of object, each keeping the structure rows whose column for that kind is
    // not null. All of them must list the same columns in the same order, because UNION matches
    // columns by position and readFeatureElements reads them by index: 0 id, 1 object_id, 2
    // object_purpose, 3 parent_object_purpose, 4 view_order, 5 module_id, 6 feature_id when many
    // is set. Only fields fill the parent purpose, with the type of their table.
    const QStringList selects{
        QStringLiteral(
            "SELECT functional_feature_subsystem.id AS id, functional_feature_subsystem.subsystem_id AS object_id, "
            "'subsystem' AS object_purpose, '' AS parent_object_purpose, functional_feature_subsystem.view_order AS "
            "view_order, functional_feature_subsystem.module_id AS module_id@feature(subsystem)@ FROM "
            "%1.t_functional_feature_structure functional_feature_subsystem WHERE "
            "@condition(subsystem)@ AND functional_feature_subsystem.subsystem_id IS NOT NULL"),
        QStringLiteral(
            "SELECT functional_feature_table.id AS id, functional_feature_table.table_id AS object_id, "
            "t_table_type.name_short AS object_purpose, '' AS parent_object_purpose, "
            "functional_feature_table.view_order AS view_order, functional_feature_table.module_id AS "
            "module_id@feature(table)@ FROM %1.t_functional_feature_structure functional_feature_table JOIN "
            "%1.t_table t_table ON (t_table.id = functional_feature_table.table_id) JOIN %1.t_table_type "
            "t_table_type ON (t_table_type.id = t_table.table_type_id) WHERE @condition(table)@ AND "
            "functional_feature_table.table_id IS NOT NULL"),
        QStringLiteral(
            "SELECT functional_feature_table_field.id AS id, functional_feature_table_field.table_field_id AS "
            "object_id, t_table_field.purpose AS object_purpose, t_table_type.name_short AS parent_object_purpose, "
            "functional_feature_table_field.view_order AS view_order, functional_feature_table_field.module_id AS "
            "module_id@feature(table_field)@ FROM %1.t_functional_feature_structure functional_feature_table_field "
            "JOIN %1.t_table_field t_table_field ON (t_table_field.id = "
            "functional_feature_table_field.table_field_id) JOIN %1.t_table t_table ON (t_table.id = "
            "t_table_field.table_id) JOIN %1.t_table_type t_table_type ON (t_table_type.id = "
            "t_table.table_type_id) WHERE @condition(table_field)@ AND "
            "functional_feature_table_field.table_field_id IS NOT NULL"),
        QStringLiteral(
            "SELECT functional_feature_procedure.id AS id, functional_feature_procedure.procedure_id AS object_id, "
            "'procedure' AS object_purpose, '' AS parent_object_purpose, functional_feature_procedure.view_order AS "
            "view_order, functional_feature_procedure.module_id AS module_id@feature(procedure)@ FROM "
            "%1.t_functional_feature_structure functional_feature_procedure WHERE @condition(procedure)@ AND "
            "functional_feature_procedure.procedure_id IS NOT NULL"),
        QStringLiteral(
            "SELECT functional_feature_report.id AS id, functional_feature_report.report_id AS object_id, 'report' "
            "AS object_purpose, '' AS parent_object_purpose, functional_feature_report.view_order AS view_order, "
            "functional_feature_report.module_id AS module_id@feature(report)@ FROM "
            "%1.t_functional_feature_structure functional_feature_report WHERE @condition(report)@ AND "
            "functional_feature_report.report_id IS NOT NULL")};
    // The ORDER BY follows the last select but sorts the whole union, so kinds are mixed by
    // view_order. With many, feature_id comes first, which keeps the rows of one feature together.
    QString text = selects.join(QLatin1String(" UNION ")) + QStringLiteral(" ORDER BY ")
        + (many ? QStringLiteral("feature_id, view_order") : QStringLiteral("view_order"));
    // Each marker includes its closing bracket, so "table" cannot match inside "table_field" and
    // the order of the kinds does not matter.
    for (const char *kind : {"subsystem", "table_field", "table", "procedure", "report"}) {
        const QString alias = QStringLiteral("functional_feature_%1").arg(QLatin1String(kind));
        // For kind "table" with many, "module_id@feature(table)@" becomes "module_id,
        // functional_feature_table.functional_feature_id AS feature_id"; for a single feature the
        // marker just disappears.
        text.replace(QStringLiteral("@feature(%1)@").arg(QLatin1String(kind)),
                     many ? QStringLiteral(", %1.functional_feature_id AS feature_id").arg(alias) : QString());
        text.replace(QStringLiteral("@condition(%1)@").arg(QLatin1String(kind)),
                     many ? QStringLiteral("%1.functional_feature_id = ANY(CAST(:feature_ids AS bigint[]))").arg(alias)
                          : QStringLiteral("%1.functional_feature_id=:functional_feature_id").arg(alias));
    }
    // The schema goes in last. The arg calls above have already used up their own %1, so the ones
    // left in the text all stand for the schema.
    return text.replace(QLatin1String("%1"), metaSchema);
}

// Packs the ids into one string in PostgreSQL array form, which the statement casts to bigint[]:
// ids 3 and 7 become "{3,7}". An empty list becomes "{}", which matches no row.
QueryBindValueList featureIdsBind(const QList<DBSerial> &featureIds)
{
    QStringList ids;
    for (DBSerial id : featureIds)
        ids.append(QString::number(id));
    return QueryBindValueList{QueryBindValue(QStringLiteral("feature_ids"),
                                             QStringLiteral("{") + ids.join(QLatin1Char(',')) + QLatin1Char('}'))};
}

// The feature elements a statement of featureElementsText reads; with
// features, the feature of each one in that list.
QList<ObjectHelper::FunctionalFeatureChildObjectInfo> readFeatureElements(ObjectHelper *helper, const QString &text,
                                                                          const QueryBindValueList &binds,
                                                                          QList<DBSerial> *features,
                                                                          bool *read = nullptr)
{
    QList<ObjectHelper::FunctionalFeatureChildObjectInfo> result;
    // The flag lets a caller tell a failed read from a feature with no elements, as both return an
    // empty list.
    if (read)
        *read = dbUtils != nullptr;
    if (!dbUtils)
        return result;
    const QString connectionName = DBUtils::defaultConnectionName;
    QSqlQuery query(dbUtils->getDb(connectionName));
    const bool ran = dbUtils->execQuery(text, binds, query, true, connectionName);
    if (read)
        *read = ran;
    if (ran) {
        while (query.next()) {
            ObjectHelper::FunctionalFeatureChildObjectInfo child;
            child.id = query.value(0).toULongLong();
            // The parent purpose is passed along because a field's purpose is looked up together
            // with the type of its table. A null module_id turns into 0.
            child.objectInfo = ObjectHelper::ObjectInfo(
                helper->getObjectPurposeByAlias(query.value(2).toString(), query.value(3).toString()),
                query.value(1).toULongLong(), query.value(5).toULongLong());
            // Column 6 exists only in the text built with many set, so features must be null for
            // the single-feature text. One id is appended per row, which keeps this list parallel
            // to result.
            if (features)
                features->append(query.value(6).toULongLong());
            result.append(child);
            if (systemUtils)
                systemUtils->refreshApplication();
        }
    }
    // Reached after a failed statement too, so the query is cleared on both paths.
    dbUtils->clearQuery(query, connectionName);
    return result;
}

} // namespace

// Passes no read flag, so a failed query looks the same to the caller as a feature without
// objects.
QList<ObjectHelper::FunctionalFeatureChildObjectInfo> ObjectHelper::getFunctionalFeatureChilds(
    DBSerial functionalFeatureId)
{
    const QueryBindValueList binds{
        QueryBindValue(QStringLiteral("functional_feature_id"), QVariant::fromValue<qulonglong>(functionalFeatureId))};
    return readFeatureElements(this, featureElementsText(getCurrentMetaSchema(), false), binds, nullptr);
}

// Returns the objects of several features keyed by feature id. The read flag is optional and
// covers the batch as a whole; an empty id list counts as read.
QHash<DBSerial, QList<ObjectHelper::FunctionalFeatureChildObjectInfo>> readFunctionalFeatureChilds(
    ObjectHelper *helper, const QList<DBSerial> &featureIds, bool *read)
{
    QHash<DBSerial, QList<ObjectHelper::FunctionalFeatureChildObjectInfo>> result;
    if (read)
        *read = true;
    if (!helper || featureIds.isEmpty())
        return result;
    if (!dbUtils || (systemUtils && systemUtils->isAppServerExist())) {
        // The application server answers a feature at a time; a request it
        // did not answer leaves the feature's objects unknown.
        const quint64 failures = helper->metabaseReadFailures;
        for (DBSerial id : featureIds) {
            // A repeated id is asked for only once.
            if (!result.contains(id))
                result.insert(id, helper->getFunctionalFeatureChilds(id));
        }
        // Any rise of the counter during the loop marks the whole batch as not read, without
        // telling which feature failed. The lists gathered so far are still returned.
        if (read && helper->metabaseReadFailures != failures)
            *read = false;
        return result;
    }
    const QString text = featureElementsText(helper->getCurrentMetaSchema(), true);
    QList<DBSerial> features;
    const QList<ObjectHelper::FunctionalFeatureChildObjectInfo> rows =
        readFeatureElements(helper, text, featureIdsBind(featureIds), &features, read);
    // Gives each requested feature an entry, so one without objects has an empty list rather than
    // no key. This must come before the rows are added, since insert replaces an existing list.
    // After a failed read the same empty lists are returned, and only the read flag shows it.
    for (DBSerial id : featureIds)
        result.insert(id, {});
    // Row i belongs to feature i of the parallel list. With features 3, 3, 7 the first two rows go
    // to 3 and the last to 7, and each list keeps its view_order.
    for (int i = 0; i < rows.size(); ++i)
        result[features.at(i)].append(rows.at(i));
    return result;
}

// Variant form of the call, taking the feature id from the "id" key. A missing or non-numeric id
// becomes 0 and is queried as such. The DBSerial cast selects the overload that runs the query.
QVariant ObjectHelper::getFunctionalFeatureChilds(QVariantMap queryMap)
{
    return FunctionalFeatureChildObjectInfo::functionalFeatureChildObjectInfosToVariantList(
        getFunctionalFeatureChilds(DBSerial(queryMap.value(QStringLiteral("id")).toULongLong())));
}
