// Filters that scripts and the form put on the table: on a field's value
// or as a condition of their own, kept by the table's fields helper with
// the user's filters; removing them one by one or all the user's at once.
#include "table/basetable.h"

#include "datasource/basedatasource.h"
#include "table/basetablemodel.h"

#include "log.h"

FieldInfo BaseTable::fieldDescription(const QString &fieldMetaAlias)
{
    FieldInfo field;
    emit getField(fieldMetaAlias, &field);
    // Nobody answered: the table's own column of that field.
    if (field.fieldMetaAlias.isEmpty() && tableModel) {
        const int column = tableModel->columnOfAlias(fieldMetaAlias);
        if (column >= 0)
            field = tableModel->fields().at(column);
    }
    return field;
}

void BaseTable::addFieldFilter(QString fieldMetaAlias, QString value, QString operatorSignForm, bool isPrefilled,
                               bool isNotForSaveInDB)
{
    if (!fieldsHelper)
        return;
    const FieldInfo field = fieldDescription(fieldMetaAlias);
    if (field.fieldMetaAlias.isEmpty()) {
        ZV_LOG(Log::Messages) << "BaseTable::No field to filter" << fieldMetaAlias;
        return;
    }
    fieldsHelper->addFilter(FieldInfo::getFieldFilter(field, value, operatorSignForm, isPrefilled, isNotForSaveInDB));
    reloadWithHelperSettings();
}

void BaseTable::addCustomFilter(QString value, bool isEditable, bool isPrefilled, QString filterUuid,
                                bool isNotForSaveInDB)
{
    if (!fieldsHelper)
        return;
    fieldsHelper->addFilter(FieldInfo::getCustomFilter(value, isEditable, isPrefilled, filterUuid, isNotForSaveInDB));
    reloadWithHelperSettings();
}

QString BaseTable::getCustomFilter(QString filterUuid) const
{
    if (!fieldsHelper)
        return QString();
    FieldInfo filter;
    filter.properties.insert(QStringLiteral("f"), QVariantMap{{QStringLiteral("uuid"), filterUuid}});
    return fieldsHelper->getFilter(filter);
}

void BaseTable::removeFieldFilter(QString fieldMetaAlias, QString value, bool preffiled)
{
    if (!fieldsHelper)
        return;
    FieldInfo field = fieldDescription(fieldMetaAlias);
    if (field.fieldMetaAlias.isEmpty())
        field.fieldMetaAlias = fieldMetaAlias;
    field.properties.insert(QStringLiteral("p"), preffiled);
    if (value.isEmpty()) {
        field.properties.insert(QStringLiteral("deleteAllFieldFilters"), true);
        fieldsHelper->removeFilter(field, QString());
    } else {
        // The equality filters of this field with this value, each by the
        // id the fields helper gave it. The filter holds the value as the
        // database takes it (a date in its database format), as
        // addFieldFilter wrote it.
        bool quoted = false;
        const QString literal = FieldInfo::convertFieldValueForDb(QVariant(value), field, quoted);
        const QVariantList filters = fieldsHelper->getFilters();
        const QVariantList elements =
            filters.isEmpty() ? QVariantList() : filters.first().toMap().value(QStringLiteral("ch")).toList();
        for (const QVariant &entry : elements) {
            const QVariantMap element = entry.toMap();
            if (element.value(QStringLiteral("fma")).toString() != fieldMetaAlias
                || element.value(QStringLiteral("p"), false).toBool() != preffiled)
                continue;
            bool matches = false;
            for (const QVariant &condition : element.value(QStringLiteral("c")).toList()) {
                const QVariantMap map = condition.toMap();
                matches = matches
                          || (map.value(QStringLiteral("ca")).toString() == QLatin1String("=")
                              && map.value(QStringLiteral("v")).toString() == literal);
            }
            const QString uuid = element.value(QStringLiteral("uuid")).toString();
            if (!matches || uuid.isEmpty())
                continue;
            FieldInfo filter;
            filter.properties.insert(QStringLiteral("f"), QVariantMap{{QStringLiteral("uuid"), uuid}});
            fieldsHelper->removeFilter(filter, QString());
        }
    }
    reloadAfterFilterChange();
}

void BaseTable::removeCustomFilter(QString value, QString filterUuid)
{
    if (!fieldsHelper)
        return;
    FieldInfo filter;
    if (!filterUuid.isEmpty()) {
        filter.properties.insert(QStringLiteral("f"), QVariantMap{{QStringLiteral("uuid"), filterUuid}});
        fieldsHelper->removeFilter(filter, QString());
    } else {
        fieldsHelper->removeFilter(filter, QStringLiteral("(%1)").arg(value));
    }
    reloadAfterFilterChange();
}

void BaseTable::onRemoveFilter()
{
    if (!fieldsHelper)
        return;
    fieldsHelper->removeFilters(true);
    const DBSerial current = getCurrentObjectId();
    const int column = getCurrentColumn();
    // Reloaded as the end of an in-place edit reloads: the tree, the same
    // record current, the focus on the table.
    reloadAfterFilterChange();
    bringBackCurrent(current, column);
}

void BaseTable::setSavedFilters(QVariantList filters)
{
    if (!fieldsHelper)
        return;
    fieldsHelper->removeFilters(true);
    fieldsHelper->addFilters(filters);
    reloadAfterFilterChange();
}

void BaseTable::reloadAfterFilterChange()
{
    // The filters the helper holds now: read again from the stored
    // settings, as a full refresh does, the form's filters that are not
    // stored would go with the one removed.
    reloadWithHelperSettings();
    refreshTreeIfShown();
}
