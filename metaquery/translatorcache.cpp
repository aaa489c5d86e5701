/*
 * Builds the table, field and type records of the metadata cache and carries them through two
 * outside forms. The QVariantMap form names each value and nests the type inside its field and the
 * fields inside their table. The stored form passes bare values to a Writer, so a Reader has to
 * ask for them in exactly the same order. A table's own write and read leave its fields out, and
 * the caller moves those through the field methods. No method here takes a lock, so records shared
 * between threads must be guarded by the caller.
 */
#include "translatorcache.h"

#include "objecthelper_cachestore.h"

FieldTypeInner::FieldTypeInner(quint64 idType, const QString &alias, const QByteArray &nameBaseType,
                               quint64 idLinkTable, qint32 typeOrder)
    : idType(idType), alias(alias), nameBaseType(nameBaseType), idLinkTable(idLinkTable),
      typeOrder(typeOrder)
{
}

// A key missing from the map gives an invalid QVariant, which converts to 0 or to empty text, so
// an empty map yields the same values as a default-constructed record.
FieldTypeInner::FieldTypeInner(const QVariantMap &map)
    : idType(map.value(QStringLiteral("idType")).toULongLong()),
      alias(map.value(QStringLiteral("alias")).toString()),
      nameBaseType(map.value(QStringLiteral("nameBaseType")).toString().toUtf8()),
      idLinkTable(map.value(QStringLiteral("idLinkTable")).toULongLong()),
      typeOrder(map.value(QStringLiteral("typeOrder")).toInt())
{
}

QVariantMap FieldTypeInner::toMap() const
{
    QVariantMap map;
    // The ids go in as quint64, the type toULongLong reads back, so values above the signed 64-bit
    // range survive the round trip.
    map.insert(QStringLiteral("idType"), QVariant::fromValue<quint64>(idType));
    map.insert(QStringLiteral("alias"), alias);
    map.insert(QStringLiteral("nameBaseType"), QString::fromUtf8(nameBaseType));
    map.insert(QStringLiteral("idLinkTable"), QVariant::fromValue<quint64>(idLinkTable));
    map.insert(QStringLiteral("typeOrder"), typeOrder);
    return map;
}

// The field's type is built in place from the four type arguments, with typeOrder fixed at 0.
// isTemporary has no parameter and keeps its default of false, so a caller that needs it set must
// assign it afterwards.
DBFieldInner::DBFieldInner(const QString &alias, const QString &nameShort, quint64 idType,
                           const QString &typeAlias, const QByteArray &nameBaseType,
                           quint64 idLinkTable, bool calcField, const QString &formula,
                           const QString &formulaView, const QString &properties)
    : alias(alias), nameShort(nameShort), formula(formula), formulaView(formulaView),
      type(idType, typeAlias, nameBaseType, idLinkTable, 0), calcField(calcField),
      properties(properties)
{
}

DBFieldInner::DBFieldInner(const QVariantMap &map)
    : alias(map.value(QStringLiteral("alias")).toString()),
      nameShort(map.value(QStringLiteral("nameShort")).toString()),
      formula(map.value(QStringLiteral("formula")).toString()),
      formulaView(map.value(QStringLiteral("formulaView")).toString()),
      type(map.value(QStringLiteral("type")).toMap()),
      calcField(map.value(QStringLiteral("calcField")).toBool()),
      properties(map.value(QStringLiteral("properties")).toString()),
      isTemporary(map.value(QStringLiteral("isTemporary")).toBool())
{
}

QVariantMap DBFieldInner::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("alias"), alias);
    map.insert(QStringLiteral("nameShort"), nameShort);
    map.insert(QStringLiteral("formula"), formula);
    map.insert(QStringLiteral("formulaView"), formulaView);
    // The type goes in as a map of its own under one key, so its alias cannot collide with the
    // field's alias. The map constructor unpacks it with toMap, and a missing entry gives a
    // default type.
    map.insert(QStringLiteral("type"), type.toMap());
    map.insert(QStringLiteral("calcField"), calcField);
    map.insert(QStringLiteral("properties"), properties);
    map.insert(QStringLiteral("isTemporary"), isTemporary);
    return map;
}

// The parameters carry the members' names, and inside the initializers' parentheses the parameter
// wins. That matters for readField(isMeta): the member isMeta is declared later and is not yet set
// at that point, so renaming the parameter would read an uninitialized value. Many neighbouring
// arguments are QStrings, so swapping two of them still compiles.
DBTableInner::DBTableInner(quint64 id, const QString &alias, const QString &nameShort,
                           const QString &nameFull, const QByteArray &nameEntity,
                           const QString &nameSchema, const QString &typeNameShort,
                           const QString &typeNameFull, const QString &aliasType,
                           const QString &moduleName, quint64 idType, quint64 idDictClassif,
                           bool isMeta)
    : id(id), nameShort(nameShort), nameFull(nameFull), alias(alias), nameEntity(nameEntity),
      nameSchema(nameSchema), typeNameShort(typeNameShort), typeNameFull(typeNameFull),
      aliasType(aliasType), idType(idType), moduleName(moduleName), readField(isMeta),
      idDictClassif(idDictClassif), isMeta(isMeta)
{
}

DBTableInner::DBTableInner(const QVariantMap &map)
{
    id = map.value(QStringLiteral("id")).toULongLong();
    nameShort = map.value(QStringLiteral("nameShort")).toString();
    nameFull = map.value(QStringLiteral("nameFull")).toString();
    alias = map.value(QStringLiteral("alias")).toString();
    nameEntity = map.value(QStringLiteral("nameEntity")).toString().toUtf8();
    nameSchema = map.value(QStringLiteral("nameSchema")).toString();
    typeNameShort = map.value(QStringLiteral("typeNameShort")).toString();
    typeNameFull = map.value(QStringLiteral("typeNameFull")).toString();
    aliasFieldView = map.value(QStringLiteral("aliasFieldView")).toString();
    aliasType = map.value(QStringLiteral("aliasType")).toString();
    idType = map.value(QStringLiteral("idType")).toULongLong();
    moduleName = map.value(QStringLiteral("moduleName")).toString();
    // Fields are appended in list order. An entry that is not a map converts to an empty one and
    // still adds a field, with empty names.
    const QVariantList fieldList = map.value(QStringLiteral("fields")).toList();
    for (const QVariant &f : fieldList)
        fields.append(DBFieldInner(f.toMap()));
    const QVariantList partList = map.value(QStringLiteral("parts")).toList();
    for (const QVariant &p : partList)
        parts.append(p.toString());
    // If the map holds several values for one key, iteration meets the most recently inserted
    // first and the contains check keeps that one, the same value a plain lookup would return.
    const QVariantMap virt = map.value(QStringLiteral("partsVirt")).toMap();
    for (auto it = virt.cbegin(); it != virt.cend(); ++it)
        if (!partsVirt.contains(it.key()))
            partsVirt.insert(it.key(), it.value().toString());
    isMeta = map.value(QStringLiteral("isMeta")).toBool();
    readField = isMeta;
    idDictClassif = map.value(QStringLiteral("idDictClassif")).toULongLong();
}

QVariantMap DBTableInner::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), QVariant::fromValue<quint64>(id));
    map.insert(QStringLiteral("nameShort"), nameShort);
    map.insert(QStringLiteral("nameFull"), nameFull);
    map.insert(QStringLiteral("alias"), alias);
    map.insert(QStringLiteral("nameEntity"), QString::fromUtf8(nameEntity));
    map.insert(QStringLiteral("nameSchema"), nameSchema);
    map.insert(QStringLiteral("typeNameShort"), typeNameShort);
    map.insert(QStringLiteral("typeNameFull"), typeNameFull);
    map.insert(QStringLiteral("aliasFieldView"), aliasFieldView);
    map.insert(QStringLiteral("idField"), idField);
    map.insert(QStringLiteral("uuidField"), uuidField);
    map.insert(QStringLiteral("aliasType"), aliasType);
    map.insert(QStringLiteral("idType"), QVariant::fromValue<quint64>(idType));
    map.insert(QStringLiteral("moduleName"), moduleName);
    // A list keeps the order of the fields, which matters because findField returns the first
    // match when two fields share an alias.
    QVariantList fieldList;
    for (const DBFieldInner &f : fields)
        fieldList.append(f.toMap());
    map.insert(QStringLiteral("fields"), fieldList);
    map.insert(QStringLiteral("parts"), parts);
    QVariantMap virt;
    for (auto it = partsVirt.cbegin(); it != partsVirt.cend(); ++it)
        virt.insert(it.key(), it.value());
    map.insert(QStringLiteral("partsVirt"), virt);
    map.insert(QStringLiteral("isMeta"), isMeta);
    map.insert(QStringLiteral("readField"), readField);
    map.insert(QStringLiteral("idDictClassif"), QVariant::fromValue<quint64>(idDictClassif));
    return map;
}

// Appends without looking for an existing field of the same alias; a later duplicate is stored but
// findField keeps returning the earlier one. The append may reallocate the vector, so field
// pointers obtained before this call must not be used after it.
void DBTableInner::addField(const QString &alias, const QString &nameShort, quint64 idType,
                            const QString &typeAlias, const QByteArray &nameBaseType,
                            quint64 idLinkTable, bool calcField, const QString &formula,
                            const QString &formulaView, const QString &properties)
{
    fields.append(DBFieldInner(alias, nameShort, idType, typeAlias, nameBaseType, idLinkTable,
                               calcField, formula, formulaView, properties));
}

// Linear search by exact, case-sensitive alias. The pointer refers into the fields vector and
// lasts only until that vector is changed or destroyed.
const DBFieldInner *DBTableInner::findField(const QString &fieldAlias) const
{
    for (const DBFieldInner &f : fields)
        if (f.alias == fieldAlias)
            return &f;
    return nullptr;
}

// Iterating the non-const vector detaches it from any copy sharing its data, so a change made
// through the returned pointer stays in this table. The detach happens even when nothing is found.
DBFieldInner *DBTableInner::findField(const QString &fieldAlias)
{
    for (DBFieldInner &f : fields)
        if (f.alias == fieldAlias)
            return &f;
    return nullptr;
}

// Keeps idField and the column name of the "Код" field in step. Call it after that field has been
// added: with setIdField("doc_id") before addStandardFields, idField becomes "doc_id" but the
// field added later still names the column "id".
void DBTableInner::setIdField(const QString &column)
{
    idField = column;
    if (DBFieldInner *f = findField(QStringLiteral("Код")))
        f->nameShort = column;
}

// Works as setIdField does, for uuidField and the "УУИД" field, and needs the same order of calls.
void DBTableInner::setUuidField(const QString &column)
{
    uuidField = column;
    if (DBFieldInner *f = findField(QStringLiteral("УУИД")))
        f->nameShort = column;
}

// Each of the two columns is added under two aliases, so a query can use either name. Calling this
// twice would append all four again, since addField does not check for duplicates.
void DBTableInner::addStandardFields()
{
    const QString integerType = QStringLiteral("ЦелоеЧисло");
    const QString stringType = QStringLiteral("Строка");
    addField(QStringLiteral("Код"), QStringLiteral("id"), 0, integerType, "integer", 0);
    addField(QStringLiteral("id"), QStringLiteral("id"), 0, integerType, "integer", 0);
    addField(QStringLiteral("УУИД"), QStringLiteral("uuid"), 0, stringType, "string", 0);
    addField(QStringLiteral("uuid"), QStringLiteral("uuid"), 0, stringType, "string", 0);
}

// ---- the compact stored form -----------------------------------------------------

void FieldTypeInner::write(metacachestore::Writer &writer) const
{
    writer.number(idType);
    writer.text(alias);
    writer.bytes(nameBaseType);
    writer.number(idLinkTable);
    // The cast to quint32 stops a negative order from being sign-extended to 64 bits: -1 is passed
    // as 4294967295, and read narrows it back to -1.
    writer.number(quint32(typeOrder));
}

void FieldTypeInner::read(metacachestore::Reader &reader)
{
    idType = reader.number();
    alias = reader.text();
    nameBaseType = reader.bytes();
    idLinkTable = reader.number();
    typeOrder = qint32(quint32(reader.number()));
}

void DBFieldInner::write(metacachestore::Writer &writer) const
{
    writer.text(alias);
    writer.text(nameShort);
    writer.text(formula);
    writer.text(formulaView);
    // The type's five values sit in the middle of the field's own, between formulaView and
    // calcField, so a value added to the type shifts what follows in every field.
    type.write(writer);
    writer.flag(calcField);
    writer.text(properties);
    writer.flag(isTemporary);
}

// Must mirror write call for call, because no names are passed that could reveal a mismatch.
// Nothing is returned, so the caller has to check the reader before using the field.
void DBFieldInner::read(metacachestore::Reader &reader)
{
    alias = reader.text();
    nameShort = reader.text();
    formula = reader.text();
    formulaView = reader.text();
    type.read(reader);
    calcField = reader.flag();
    properties = reader.text();
    isTemporary = reader.flag();
}

void DBTableInner::write(metacachestore::Writer &writer) const
{
    writer.number(id);
    writer.text(nameShort);
    writer.text(nameFull);
    writer.text(alias);
    writer.bytes(nameEntity);
    writer.text(nameSchema);
    writer.text(typeNameShort);
    writer.text(typeNameFull);
    writer.text(aliasFieldView);
    writer.text(idField);
    writer.text(uuidField);
    writer.text(aliasType);
    writer.number(idType);
    writer.text(moduleName);
    // The count goes ahead of the items, as read needs it to know where the list ends and the next
    // value begins.
    writer.number(quint64(parts.size()));
    for (const QString &part : parts)
        writer.text(part);
    writer.number(quint64(partsVirt.size()));
    // A QHash has no fixed order, so equal tables may be written with their pairs in different
    // orders. Reading does not depend on it.
    for (auto it = partsVirt.cbegin(); it != partsVirt.cend(); ++it) {
        writer.text(it.key());
        writer.text(it.value());
    }
    writer.flag(readField);
    writer.number(idDictClassif);
    writer.flag(isMeta);
}

// Meant for a fresh record: parts and partsVirt are added to, not cleared first, and fields is
// left as it was. After a false result the members may be partly filled, so the record should be
// dropped.
bool DBTableInner::read(metacachestore::Reader &reader)
{
    id = reader.number();
    nameShort = reader.text();
    nameFull = reader.text();
    alias = reader.text();
    nameEntity = reader.bytes();
    nameSchema = reader.text();
    typeNameShort = reader.text();
    typeNameFull = reader.text();
    aliasFieldView = reader.text();
    idField = reader.text();
    uuidField = reader.text();
    aliasType = reader.text();
    idType = reader.number();
    moduleName = reader.text();
    const int partCount = reader.count();
    parts.reserve(partCount);
    // The ok check ends the loop soon after a failure instead of running to the stored count. With
    // a count of 5 and a break in the third text, three entries are appended, the last of them not
    // meaningful.
    for (int i = 0; i < partCount && reader.ok(); ++i)
        parts.append(reader.text());
    const int virtualCount = reader.count();
    for (int i = 0; i < virtualCount && reader.ok(); ++i) {
        // The key is read in a statement of its own because C++ does not fix the order in which
        // two arguments of one call are evaluated; reading both inside insert could swap key and
        // value.
        const QString key = reader.text();
        partsVirt.insert(key, reader.text());
    }
    readField = reader.flag();
    idDictClassif = reader.number();
    isMeta = reader.flag();
    return reader.ok();
}
