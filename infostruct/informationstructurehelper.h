#pragma once

#include "zvinfostruct_global.h"

#include "fieldinfo.h"
#include "objecthelper.h"

#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

// A read-only view of one information structure kept in the exchange
// dictionaries, by record ids: its entities, the fields of each entity with
// their class and metabase type, and, when asked, the conversion rules of
// an exchange protocol. Read whole (at construction or by
// setInformationStructureId) or entity by entity on demand (the interactive
// mode). Never writes; a failed read sets a sticky error flag and the last
// error text. Used on one thread at a time.
class ZVINFOSTRUCT_EXPORT InformationStructureHelper
{
public:
    enum ClassField { Attribute = 1, TablePart = 2, VirtualTablePart = 3, Abbreviation = 4 };

    struct InformationStructureEntity
    {
        quint64 id = 0;
        quint64 informationStructureId = 0;
        QString name;
        QString alias;
        QString comment;
    };

    struct EntityField
    {
        quint64 id = 0;
        quint64 parentId = 0;
        quint64 informationStructureId = 0;
        ClassField fieldClass = ClassField(0);
        quint64 entityId = 0;
        quint64 typeId = 0;
        bool isGroup = false;
        QString name;
        QString alias;
        QString baseTypeView;
        quint64 baseType = 0;
        QString baseTypeEntityView;
        quint64 baseTypeEntity = 0;
    };

    struct MigrationEntityRule
    {
        quint64 id = 0;
        QString name;
        QString tagName;
        quint64 exchangeProtocolId = 0;
        quint64 dbEntityId = 0;
        quint64 externalEntityId = 0;
        bool isExportRule = false;
        bool doNotCreateIfNotFound = false;
        bool replaceExistingObjects = false;
        bool notAddToXsd = false;
        // Its records are found by their uuid ("СопоставлятьПоУУИД"): the
        // exchange file carries each object's "УУИД".
        bool matchByUuid = false;
    };

    struct MigrationFieldRule
    {
        quint64 id = 0;
        quint64 parentId = 0;
        QString name;
        // The element name in exchange files where it is not the name (for
        // a part table: the name of its record elements).
        QString tagName;
        quint64 dbFieldId = 0;
        quint64 externalFieldId = 0;
        bool performSearch = false;
        bool isGroup = false;
        quint64 conversionRuleId = 0;
        quint64 parentConversionRuleId = 0;
    };

    struct FieldTypeCacheEntry
    {
        QString tableAlias;
        QString fieldAlias;
        QString defaultValue;
        quint64 typeId = 0;
    };

    struct MetabaseType
    {
        quint64 id = 0;
        QString nameFull;
        QString alias;
    };

    using EntityPointer = QSharedPointer<InformationStructureEntity>;
    using FieldPointer = QSharedPointer<EntityField>;
    using EntityRulePointer = QSharedPointer<MigrationEntityRule>;
    using FieldRulePointer = QSharedPointer<MigrationFieldRule>;

    explicit InformationStructureHelper(quint64 informationStructureId = 0);
    InformationStructureHelper(const InformationStructureHelper &other) = default;
    InformationStructureHelper &operator=(const InformationStructureHelper &other) = default;
    ~InformationStructureHelper() = default;

    // ---- settings and state -----------------------------------------------------
    void enableLoadExchangeRules() { loadExchangeRules = true; }
    void disableLoadFiledsInfo() { loadFieldsInfo = false; }
    void setShowWaitDialog(bool show) { showWaitDialog = show; }
    void setInteractiveReadMode();
    void setProtocolId(quint64 id) { protocolId = id; }
    void setInformationStructureId(quint64 id);
    quint64 getInformationStructureId() const { return informationStructureId; }
    bool getError() const { return hasError; }
    QString getLastErrorText() const { return lastErrorText; }

    // ---- entities and fields --------------------------------------------------------
    EntityPointer getEntity(quint64 id);
    EntityPointer getEntity(const QString &alias) const;
    QSet<QString> getEntityAliases() const;
    QList<EntityPointer> getEntityes() const;
    FieldPointer getEntityField(quint64 id) const;
    QList<FieldPointer> getEntityFields(EntityPointer &entity, quint64 parentId, ClassField fieldClass);
    FieldPointer getEntityField(const QString &entityAlias, const QString &fieldAlias, ClassField fieldClass,
                                const QString &parentAlias);
    QSet<QString> getFieldsAliases(const QString &entityAlias, ClassField fieldClass, QString parentAlias);
    FieldPointer findFieldByAlias(QList<FieldPointer> &fields, const QString &alias);
    FieldInfo getFieldInfoByAlias(const QString &objectPurpose, const QString &tableAlias, const QString &fieldAlias);

    // ---- field types ------------------------------------------------------------------
    bool loadFieldsTypeCache(const QStringList &tableAliases);
    quint64 getEntityFieldTypeId(const QString &objectPurpose, const QString &tableAlias, const QString &fieldAlias);
    QString getEntityFieldLinkTableAlias(const QString &objectPurpose, const QString &tableAlias,
                                         const QString &fieldAlias);
    ObjectHelper::TypeCache getFieldTypeCache(const FieldPointer &field) const;
    ObjectHelper::TypeCache getFieldTypeCache(quint64 typeId) const;
    static QVector<MetabaseType> getMetabaseTypes();

    // ---- conversion rules ---------------------------------------------------------------
    void loadMigrationEntityRules(quint64 entityId);
    void loadMigrationFieldRules(const QSet<quint64> &entityRuleIds);
    EntityRulePointer getMigrationEntityRule(quint64 id) const;
    QList<EntityRulePointer> getMigrationEntityRulesByExchangeProtocol(quint64 protocolId) const;
    QList<FieldRulePointer> getMigrationFieldRulesByParentId(quint64 parentId) const;
    QList<FieldRulePointer> getMigrationFieldRulesByParentRuleId(quint64 ruleId) const;
    FieldPointer getFindField(EntityPointer &entity, quint64 protocolId);
    FieldPointer getFindField(quint64 ruleId);
    QList<FieldPointer> getFindFields(EntityPointer &entity, quint64 protocolId);

    // The class number of a field-class name ("Реквизит" 1 ... ), 0 for any
    // other name.
    static int classFieldOfName(const QString &name);

private:
    void load(quint64 id);
    void loadInformationStructureEntityList(quint64 id);
    void loadEntityFields(const QSet<quint64> &entityIds);
    void checkEntity(quint64 entityId);
    void loadClassFields();
    void loadEntityFieldTypeId(FieldPointer &field);
    FieldPointer findFieldByRule(const EntityRulePointer &rule);
    EntityRulePointer ruleOfExternalEntity(quint64 entityId, quint64 protocolId) const;
    void fail(const QString &text);
    static bool testNotAddToXsdField();

    quint64 informationStructureId = 0;
    quint64 protocolId = 0;
    bool hasError = false;
    bool loadExchangeRules = false;
    bool loadFieldsInfo = true;
    bool showWaitDialog = true;
    bool interactiveReadMode = false;
    bool hasNotAddToXsdField = false;
    QString lastErrorText;
    QVector<EntityPointer> entityList;
    QVector<FieldPointer> fieldList;
    QVector<EntityRulePointer> migrationEntityRules;
    QVector<FieldRulePointer> migrationFieldRules;
    QVector<FieldTypeCacheEntry> fieldsTypeCache;
    QSet<QString> typeCacheTables;
    QSet<quint64> readEntityIds;
    QMap<quint64, ObjectHelper::TypeCache> typeCaches;
    QMap<quint64, ClassField> classFields;
};
