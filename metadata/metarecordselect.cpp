/*
 * Builds the native select that reads a metabase row. metaRecordSelect turns a field list into
 * columns, joins and column names, splitting a complex field into its members, and text() then
 * sets these parts around the unit's own select and an id condition. Both work through the global
 * objectHelper, and linked fields take their schema and table names from dataHelper.
 */
#include "metarecordselect.h"

#include "objecthelper.h"

MetaRecordSelect metaRecordSelect(const QList<FieldInfo> &fields)
{
    MetaRecordSelect select;
    for (const FieldInfo &field : fields) {
        QList<FieldInfo> members;
        if (!field.fieldName.isEmpty() && objectHelper)
            members = FieldInfo::isComplexType(field.fieldType.editType) ? objectHelper->getComplexFields(field)
                                                                         : QList<FieldInfo>{field};
        // Appended even when empty, so that index n of membersOfFields belongs to index n of the
        // fields passed in.
        select.membersOfFields.append(members);
        for (int i = 0; i < members.size(); ++i) {
            const FieldInfo &member = members.at(i);
            QString expression;
            // A stored column is read straight from its table; any other member brings a query
            // expression, and the joins that expression may refer to must come with it.
            if (member.forSelect && !member.calcField) {
                expression = QStringLiteral("%1.%2").arg(member.tableName, member.fieldName);
            } else {
                expression = member.fieldQuery.valueQuery;
                for (const QString &join : member.fieldQuery.joins)
                    select.joins.append(objectHelper->setTemplatesToQuery(join));
            }
            // columnNames and selectList grow together, so a position in one is the same column in
            // the other. The second member of a field "price" is read as "price1".
            select.columnNames.append(QStringLiteral("%1%2").arg(member.fieldName).arg(i));
            select.selectList.append(QStringLiteral("%1 AS %2%3").arg(expression, member.fieldName).arg(i));
            if (FieldInfo::isLinkedType(member.fieldType.editType)) {
                const QString linkedUnit = member.properties.value(QStringLiteral("ltp")).toString();
                const QString linkedSchema = dataHelper ? dataHelper->fillSchemaName(linkedUnit) : QString();
                const QString linkedTable = dataHelper ? dataHelper->fillTableName(linkedUnit) : QString();
                const QString viewAlias = member.properties.value(QStringLiteral("lfma")).toString();
                select.columnNames.append(QStringLiteral("%1%2_view").arg(member.fieldName).arg(i));
                select.selectList.append(
                    QStringLiteral("%1_for_%3.%2 AS %3%4_view").arg(linkedTable, viewAlias, member.fieldName).arg(i));
                // The alias carries the field name, so two fields linked to one table join it
                // twice under different names.
                select.joins.append(QStringLiteral("LEFT JOIN %1.%2 AS %2_for_%4 ON %3 = %2_for_%4.id")
                                        .arg(linkedSchema, linkedTable, expression, member.fieldName));
            }
        }
    }
    return select;
}

QString MetaRecordSelect::text(const DataHelper::DataUnit &dataUnit, const QString &idCondition) const
{
    QStringList fromParts{objectHelper ? objectHelper->setTemplatesToQuery(dataUnit.selectQuery) : dataUnit.selectQuery};
    fromParts.append(joins);
    // All five parts go in with one arg call: a percent sign followed by a digit inside the
    // columns or joins is not taken for a place marker.
    return QStringLiteral("NATIVE SELECT %1\nFROM %2\nWHERE %3.%4 %5")
        .arg(selectList.join(QStringLiteral(",\n")), fromParts.join(QLatin1Char('\n')), dataUnit.tableName,
             dataUnit.tableId, idCondition);
}
