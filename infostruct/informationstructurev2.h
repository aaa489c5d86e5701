/*
 * Holds an information structure as one record and two flat lists, entities and fields, tied
 * together by uuid strings and not by pointers. A constructor given a uuid fills them from the
 * dictionaries, and the update methods write them back. Those have to run in the order structure,
 * entities, fields, because each looks up ids that the one before put into objectsHash. Failures
 * are reported by hasError and lastErrorText, in the serializer as well.
 */
#pragma once

#include "zvinfostruct_global.h"

#include "informationstructurehelper.h"

#include <QDomNode>
#include <QDomNodeList>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QXmlStreamWriter>

// One information structure held by uuid (version 2): read from the
// exchange dictionaries, written to and read from XML and written back
// into the dictionaries of another database, records matched by uuid (and
// entities and fields by alias under their owner). References between
// records are uuids; the process-wide registry objectsHash turns uuids into
// the record ids of the current database. The static tables are not
// guarded: one thread at a time.
class ZVINFOSTRUCT_EXPORT InformationStructureV2
{
public:
    // These numbers are keys used in this code only. The dictionaries know a class by its uuid,
    // which classFields supplies.
    enum ClassField { Attribute = 1, TablePart = 2, VirtualTablePart = 3, Abbreviation = 4 };

    struct InformationStructure
    {
        // Set when the record is read from the dictionary, otherwise 0. updateInformationStructure
        // puts the id it obtains into objectsHash and leaves this one as it is.
        quint64 id = 0;
        QString uuid;
        QString name;
        QString comment;
    };

    struct InformationStructureEntity
    {
        QString informationStructureUuid;
        QString uuid;
        QString name;
        QString alias;
        QString comment;
        bool deletionMark = false;
    };

    struct EntityField
    {
        // Uuid of the group field that contains this one, empty for a top-level field.
        QString parentUuid;
        QString fieldClassUuid;
        bool isGroup = false;
        QString uuid;
        QString alias;
        QString comment;
        QString format;
        QString linkedFieldUuid;
        QString entityUuid;
        // Comes from the table metadata and not from the field's dictionary record; 0 if no type
        // was found. updateFields does not write it.
        quint64 typeId = 0;
        quint64 baseType = 0;
        quint64 baseTypeEntity = 0;
        QString baseTypeView;
        QString baseTypeEntityView;
    };

    using FieldTypeCacheEntry = InformationStructureHelper::FieldTypeCacheEntry;

    using EntityPointer = QSharedPointer<InformationStructureEntity>;
    using FieldPointer = QSharedPointer<EntityField>;
    using Registry = QHash<QString, QHash<QString, QVariant>>;

    explicit InformationStructureV2(const QString &uuid = QString());

    // The cache and all callers share the returned object, so a change made through it is seen by
    // later callers too.
    static QSharedPointer<InformationStructureV2> get(const QString &uuid, bool reload);
    static void push(const QSharedPointer<InformationStructureV2> &structure);
    static void clear();
    static quint64 getBaseType(const QString &uuid);

    // ---- lookups ----------------------------------------------------------------
    EntityPointer getEntityByAlias(const QString &alias) const;
    EntityPointer getEntityByUuid(const QString &uuid);
    FieldPointer getEntityFieldByUuid(QString uuid) const;
    // The entity is taken by non-const reference, so a temporary pointer can't be passed.
    QList<FieldPointer> getEntityFields(EntityPointer &entity, const QString &parentUuid, ClassField fieldClass);
    FieldPointer getEntityField(const QString &entityAlias, const QString &fieldAlias, ClassField fieldClass,
                                const QString &parentAlias);
    quint64 getEntityFieldTypeId(const QString &purpose, const QString &tableAlias, const QString &fieldAlias);
    const QVector<EntityPointer> &getEntityList() const { return entityList; }
    // The list is a new one, but its pointers lead to the same entity records as getEntityList.
    QList<EntityPointer> getEntityes() const { return QList<EntityPointer>(entityList.cbegin(), entityList.cend()); }
    const QVector<FieldPointer> &getFieldList() const { return fieldList; }
    // Returns a copy: changing it does not change the structure, unlike the shared entity and
    // field records.
    InformationStructure getInformationStructure() const { return informationStructure; }
    bool getHasError() const { return hasError; }
    QString getLastErrorText() const { return lastErrorText; }

    // ---- XML ----------------------------------------------------------------------
    bool deserialize(const QDomNode &node);
    bool deserializeInformationStructure(const QDomNodeList &nodes);
    bool deserializeEntity(const QDomNodeList &nodes);
    bool deserializeField(const QDomNodeList &nodes);
    static bool deserializeBaseFieldTypes(const QDomNodeList &nodes);

    // ---- writing into the dictionaries (structure, entities, fields) -----------------
    bool updateInformationStructure();
    bool updateEntityes();
    bool updateFields();

    // Calling this with several tables before a run of getEntityFieldTypeId calls replaces one
    // query per table with a single one.
    bool loadFieldsTypeCache(const QStringList &tableAliases);

    // Maps dictionary name, then uuidKey of the uuid, to a record id. The ids hold for one
    // database only, so clear() has to come before work on another.
    static Registry objectsHash;
    // Base type names by uuid. getBaseType takes the name from here when it has to insert a
    // record.
    static QHash<QString, QString> baseFieldTypes;

private:
    void load(const QString &uuid);
    void loadInformationStructure(const QString &uuid);
    void loadInformationStructureEntityList(const QString &uuid);
    void loadEntityFields();
    void loadEntityFieldTypeId(FieldPointer &field);
    static void loadBaseFieldTypes();
    static void loadClassFields();
    bool exitStatus(bool ok, const QString &text);

    InformationStructure informationStructure;
    bool hasError = false;
    QString lastErrorText;
    QVector<EntityPointer> entityList;
    QVector<FieldPointer> fieldList;
    QVector<FieldTypeCacheEntry> fieldsTypeCache;
    // Kept apart from fieldsTypeCache because a table without fields leaves no entry there and
    // would look as if it had never been asked for.
    QSet<QString> typeCacheTables;

    static QHash<QString, QSharedPointer<InformationStructureV2>> informationStructuresHash;
    static QMap<ClassField, QString> classFields;
};

// Writes an information structure as the element "ИнформационнаяСтруктура".
class ZVINFOSTRUCT_EXPORT InformationStructureV2Serializer
{
public:
    // Shares ownership, so the structure lives at least as long as the serializer.
    explicit InformationStructureV2Serializer(QSharedPointer<InformationStructureV2> structure);

    bool serialize(QXmlStreamWriter &writer);
    // Static because the base types belong to the process and not to one structure.
    static bool serializeBaseFieldTypes(QXmlStreamWriter &writer);
    bool getHasError() const { return hasError; }
    QString getLastErrorText() const { return lastErrorText; }

private:
    bool serializeInformationStructure(QXmlStreamWriter &writer,
                                       const InformationStructureV2::InformationStructure &record);
    bool serializeEntityList(QXmlStreamWriter &writer);
    bool serializeEntity(QXmlStreamWriter &writer, const InformationStructureV2::EntityPointer &entity);
    bool serializeFieldList(QXmlStreamWriter &writer);
    bool serializeField(QXmlStreamWriter &writer, const InformationStructureV2::FieldPointer &field);
    bool exitStatus(bool ok, const QString &text);

    QSharedPointer<InformationStructureV2> informationStructure;
    bool hasError = false;
    QString lastErrorText;
};
