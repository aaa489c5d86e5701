#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "informationstructurehelper.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>

class ObjectDataUnit;

// The procedure "MetaToIs": rebuilds the entities and entity fields of one
// information structure from the metadata. Every dictionary taken becomes
// an entity, its part tables group fields and the fields of both attribute
// fields with one type row each; rows are matched by alias and updated in
// place, rows whose metadata object is gone are marked deleted. All of a run
// is written in one transaction on the default connection: a failed
// statement leaves the structure as it was.
class MetaToInfoStructProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    MetaToInfoStructProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    ~MetaToInfoStructProcedureBusinessLogic() override = default;

    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

private:
    struct RunSettings
    {
        quint64 structureId = 0;
        bool hasTableAliases = false;
        QStringList tableAliases;
        bool updateEntityDeleteMarks = true;
    };

    bool run(const RunSettings &settings);
    bool processEntity(quint64 structureId, const ObjectInfo &table, const QSet<QString> &existingEntities,
                       QSet<QString> &takenEntities);
    bool processPartTables(quint64 structureId, quint64 entityId, const QString &entityAlias, const ObjectInfo &table);
    bool processOwnFields(quint64 structureId, quint64 entityId, const QString &entityAlias, const ObjectInfo &table);
    bool saveEntityField(quint64 structureId, quint64 entityId, const QString &entityAlias, const QString &fieldAlias,
                         const QString &fieldName, quint64 parentId, const QSet<QString> &existingAliases,
                         QSet<QString> &takenAliases, const QString &parentAlias);
    bool markFieldsDeleted(const QSet<QString> &aliases, const QString &entityAlias,
                           InformationStructureHelper::ClassField fieldClass, const QString &parentAlias);
    quint64 baseFieldTypeId(const QString &typeName);
    bool loadFieldClasses();
    bool loadBaseFieldTypes();

    // Runs a statement with bound values; with wantCode the new "Код" goes
    // into *code. False when the statement failed.
    bool exec(const QString &text, const QueryBindValueList &binds, quint64 *code = nullptr);

    InformationStructureHelper structureHelper;
    QMap<QString, QVariant> fieldClasses;
    QHash<QString, quint64> baseFieldTypeIds;
    QStringList staleFieldTypeCodes;
};

class MetaToInfoStructProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.MetaToInfoStructProcedureBusinessLogicCreator" FILE
                      "metatoinfostructprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
