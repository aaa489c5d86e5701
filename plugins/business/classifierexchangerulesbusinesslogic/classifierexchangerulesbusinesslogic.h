#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "informationstructurehelper.h"

#include <QHash>
#include <QMap>
#include <QStringList>

// The procedure "GenerateClassifierProtocol": for the catalogue records of
// "Справочник.КаталогКлассификаторов" named by "generateIds" it writes a
// complete exchange protocol over the project's main information structure
// (option "ОсновнаяИнформационнаяСтруктура"): the protocol record with its
// scripts and file-name template, its five package-info parameters, one
// entity conversion rule per entity the classifiers need and the field rules
// of every such entity and its part tables, all in one transaction. The
// user's question (how far to follow the link fields) is asked before the
// transaction opens. Every alias reaches the database as a bound value.
class Classifierexchangerulesbusinesslogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    Classifierexchangerulesbusinesslogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    ~Classifierexchangerulesbusinesslogic() override = default;

    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

private:
    using EntityPointer = InformationStructureHelper::EntityPointer;
    using FieldPointer = InformationStructureHelper::FieldPointer;

    bool write(const QStringList &entityAliases);
    quint64 findInformationStructureCode(const QString &uuid);
    void applyGeneratorSettings(const QString &settings);

    // Conversion rules.
    QStringList getClassifierAliases(const QVariantList &codes);
    QStringList getLinkedEntityAliases(const QStringList &tableAliases);
    bool hasArbitraryClassification(const QStringList &aliases);
    void getEntityFieldLists(const ObjectHelper::ObjectInfo &table, QMap<QString, QStringList> &fieldLists);
    bool isHierarchicalTable(const QString &alias);
    bool writeEntityRule(const EntityPointer &entity);
    bool writeEntityFieldRules(const EntityPointer &entity, quint64 ruleCode,
                               const QMap<QString, QStringList> &fieldLists);
    quint64 writeFieldRule(const EntityPointer &entity, const FieldPointer &field, quint64 ruleCode,
                           quint64 partRuleCode, bool search);
    bool getLinkedEntityAlias(const EntityPointer &entity, const FieldPointer &field, QString &alias);

    // The protocol record and its package-info parameters.
    quint64 createProtocol(const QString &abbreviation, QString &uuid, const QStringList &aliases);
    bool writePackageInfoParameters(const QString &informationSource, const QString &uuid, quint64 protocol);
    quint64 getBaseFieldTypeCode(const QString &name);
    bool loadBaseFieldTypeCodes();

    quint64 informationStructureCode = 0;
    quint64 protocolCode = 0;
    QStringList excludedFields;
    InformationStructureHelper structure;
    QHash<QString, quint64> baseFieldTypeCodes;
    QHash<QString, quint64> entityRuleCodes;
    QStringList chosenAliases;
};

class ClassifierexchangerulesbusinesslogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.ClassifierexchangerulesbusinesslogicCreator" FILE
                      "classifierexchangerulesbusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
