#pragma once

#include "zvinfostruct_global.h"

#include "informationstructurev2.h"

#include <QDomNode>
#include <QDomNodeList>
#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QXmlStreamWriter>

// One exchange protocol held by uuid (version 2) with its parameters,
// package information and conversion rules: loaded from the dictionaries,
// written to and read from XML, and written back into the dictionaries of
// another database with new ids. objectsHash turns the uuids of protocols
// and rules into the record ids of the current database.
class ZVINFOSTRUCT_EXPORT ExchangeProtocolV2
{
public:
    struct ProtocolParameter
    {
        QString uuid;
        QString typeUuid;
        QString name;
        bool required = false;
        bool isList = false;
        bool mergeValues = false;
        bool onExport = true;
        bool onImport = true;
    };

    struct PackageInfoParameter
    {
        quint64 serialNumber = 0;
        QString typeUuid;
        QString uuid;
        QString name;
        QString defaultValue;
    };

    struct ExchangeProtocolInfo
    {
        QString uuid;
        QString dbInformationStructureUuid;
        QString externalInformationStructureUuid;
        QString abbreviation;
        bool addConversionRulesToExportFile = false;
        bool convertTextFieldsToBase64 = false;
        bool calculateHashCode = false;
        bool isGroup = false;
        QString parentUuid;
        QString name;
        QString xsdSchema;
        QString comment;
        QString beforeExportScript;
        QString beforeImportScript;
        QString afterExportScript;
        QString afterImportScript;
        QString fileNameScript;
        QString fileNameTemplate;
        QList<ProtocolParameter> protocolParameters;
        QList<PackageInfoParameter> packageInfoParameters;
    };

    struct MigrationEntityRule
    {
        QString uuid;
        QString name;
        bool notAddToXsd = false;
        QString transitionKeyGroup;
        bool isExportRule = false;
        bool matchByUuid = false;
        bool replaceExistingObjects = false;
        bool doNotCreateIfNotFound = false;
        bool exportByReference = false;
        QString dbEntityUuid;
        QString externalEntityUuid;
        QString exchangeProtocolUuid;
        QString exportQuery;
        QString beforeImportObjectScript;
        QString afterExportObjectScript;
        QString beforeExportObjectScript;
        QString afterImportObjectScript;
        QString tagName;
    };

    struct MigrationFieldRule
    {
        QString uuid;
        QString parentUuid;
        QString name;
        bool isGroup = false;
        bool performSearch = false;
        QString exportQuery;
        QString dbFieldUuid;
        QString externalFieldUuid;
        QString conversionRuleUuid;
        QString parentConversionRuleUuid;
        QString onExportField;
        QString onImportField;
        QString tagName;
        QString linkFieldName;
    };

    using EntityRulePointer = QSharedPointer<MigrationEntityRule>;
    using FieldRulePointer = QSharedPointer<MigrationFieldRule>;

    ExchangeProtocolV2() = default;

    // Replaces the record by the protocol with that id and its parameter
    // tables; withRules also loads both structures afresh and the rules
    // (appended to those held).
    bool loadProtocol(quint64 id, bool withRules);
    ExchangeProtocolInfo &value() { return protocolInfo; }
    const ExchangeProtocolInfo &value() const { return protocolInfo; }

    const QVector<EntityRulePointer> &getMigrationEntityRules() const { return migrationEntityRules; }
    const QVector<FieldRulePointer> &getMigrationFieldRules() const { return migrationFieldRules; }
    QSharedPointer<InformationStructureV2> getDbInformationStructure() const { return dbInformationStructure; }
    QSharedPointer<InformationStructureV2> getExternalInformationStructure() const
    {
        return externalInformationStructure;
    }
    bool getHasError() const { return hasError; }
    QString getLastErrorText() const { return lastErrorText; }

    // ---- XML ("ПротоколОбмена_Запись") --------------------------------------------------
    bool serialize(QXmlStreamWriter &writer) const;
    bool serializeExchangeProtocolInfo(QXmlStreamWriter &writer) const;
    bool serializeMigrationEntityRules(QXmlStreamWriter &writer) const;
    bool serializeMigrationFieldRules(QXmlStreamWriter &writer) const;
    bool deserialize(const QDomNode &node);
    bool deserializeExchangeProtocolInfo(const QDomNodeList &nodes);
    bool deserializeMigrationEntityRules(const QDomNodeList &nodes);
    bool deserializeMigrationFieldRules(const QDomNodeList &nodes);

    // ---- writing into the dictionaries (in this order) ------------------------------------
    bool updateExchangeProtocolInfo();
    bool updateMigrationEntityRules();
    bool updateMigrationFieldRules();

    // Writes the structures (structure, entities, fields of each, in the
    // order given) and then the protocol with its rules in one database
    // transaction on the default connection: on the first failure
    // everything is rolled back, the uuid registries are restored and the
    // failure's text is put into errorText. Inside a transaction the caller
    // already holds, the writes join it and the caller decides.
    static bool writeToDatabase(const QList<QSharedPointer<InformationStructureV2>> &structures,
                                ExchangeProtocolV2 &protocol, QString *errorText = nullptr);

    static QHash<QString, QHash<QString, QVariant>> objectsHash;

private:
    bool loadEntityExchangeRules(quint64 protocolId);
    bool loadFieldExchangeRules(const QSet<quint64> &entityRuleIds);
    bool exitStatus(bool ok, const QString &text);

    bool hasError = false;
    QString lastErrorText;
    ExchangeProtocolInfo protocolInfo;
    QSharedPointer<InformationStructureV2> dbInformationStructure;
    QSharedPointer<InformationStructureV2> externalInformationStructure;
    QVector<EntityRulePointer> migrationEntityRules;
    QVector<FieldRulePointer> migrationFieldRules;
};
