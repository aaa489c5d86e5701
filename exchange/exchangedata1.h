#pragma once

// ExchangeData1: the metadata exchange. Moves rows of the metabase tables
// (schema "s_meta"), or records of the project's tables (the data variant),
// between databases as "FileExchange" XML documents under a rule set: links
// between rows travel as the uuids of the rows they refer to and are turned
// into the receiving database's ids on import.

#include "zvexchange_global.h"
#include "objecthelper.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class ZVEXCHANGE_EXPORT ExchangeData1 : public QObject
{
    Q_OBJECT

public:
    struct PropertyRuleExchange
    {
        QString name;
        bool isGroup = false;
        int order = 0;
        QString sourceName;
        QString receiverName;
        QString sourceType;
        QString receiverType;
        QString ruleSync;
        QMap<QString, PropertyRuleExchange> properties;
        QString linkRule;
        QString valueType;
    };

    struct RuleExchange
    {
        RuleExchange() = default;
        RuleExchange(const QString &ruleName, const QString &table) : name(ruleName), source(table), receiver(table) {}
        QString name;
        QString source;
        QString receiver;
        bool syncByUID = true;
        bool overwrite = true;
        bool notRequested = false;
        int order = 0;
        QMap<QString, PropertyRuleExchange> properties;
        QStringList selectFields;
        QStringList partRules;
    };

    struct RulesExchange
    {
        QString versionMetadata;
        QString versionPlatform;
        QString versionRules;
        QMap<QString, RuleExchange> rules;
        QString type;
    };

    struct SettingExchange
    {
        qulonglong reserved1 = 0;
        QString comment;
        QString errorText;
        qulonglong reserved2 = 0;
        QVariant reserved3;
    };

    struct QueryForUpload
    {
        QString ruleName;
        QString query;
    };

    struct StructUploaded
    {
        QString uuid;
        QString name;
        QString source;
        int status = 0;
    };

    struct TypeRecord
    {
        qulonglong id = 0;
        QString alias;
        QString baseTypeName;
        qulonglong linkedTableId = 0;
        int typeOrder = 0;
    };

    struct DeferredLinks
    {
        RuleExchange rule;
        QString uuid;
        QMap<QString, QString> links;
    };

    explicit ExchangeData1(QObject *parent = nullptr, bool initNow = true);
    ~ExchangeData1() override;

    virtual void init();

    void setQuestionBeforeDownloadCommit(bool ask) { questionBeforeDownloadCommit = ask; }
    QStringList getChangeMessages() const { return changeMessages; }
    const QHash<qulonglong, TypeRecord> &getTypes() const { return types; }
    const QHash<QString, QStringList> &getConfComplexTypes() const { return confComplexTypes; }
    const QHash<QString, QString> &getAliasesObjectInType() const { return aliasesObjectInType; }
    qulonglong getIdTypeString() const { return idTypeString; }

    // ---- rule sets --------------------------------------------------------------
    RulesExchange *GetRulesExchangeMeta();
    // A rule set of type "data" over every table of the metabase; tables
    // ("Справочник.Номенклатура", ...) are the ones asked for, the others
    // are notRequested (a link to one of their records writes it whole).
    RulesExchange *GetRulesExchangeData(const QStringList &tables);
    static RulesExchange *GetRulesExchangeOnXML(const QDomDocument &document);
    static QDomDocument CreateXMLOnRulesExchange(const RulesExchange &rules);

    // ---- export -----------------------------------------------------------------
    bool UploadOnQueriesToString(const QList<QueryForUpload> &queries, const RulesExchange &rules, QString &xml,
                                 SettingExchange &settings);
    bool UploadObjectsMeta(const QMap<QString, QStringList> &objects, const RulesExchange &rules, QString &xml,
                           SettingExchange &settings);
    bool UploadObjectsAllMeta(const RulesExchange &rules, QString &xml, SettingExchange &settings);

    // ---- import -----------------------------------------------------------------
    // A metadata import (rule set "meta" or "allmeta") is an administrator's
    // work: for anyone else it changes nothing and reports
    // metaImportRefused(). Every rule of such a set must write the metabase
    // table it is named after ("s_meta.<name>", a table of the metabase
    // schema); a rule naming any other table refuses the whole import.
    static QString metaImportRefused();
    bool DownloadXMLOnRulesExchange(const QDomDocument &document, const RulesExchange *rules, QString &errors,
                                    const QString &packageName, bool deleteBeforeImport, bool stopOnError,
                                    const QVariantMap &options);
    bool DeleteAllObjects(const RulesExchange *rules, QString &errors);
    bool DeleteNotFoundObjects(const QVariantMap &keptUuids, const RulesExchange *rules, QString &errors);

    static QString addMessageUser(const QString &object, const QString &message);

public slots:
    QVariant initToVariant();
    void initFromVariant(const QVariant &initData);

signals:
    void refreshInfoUpload(const QString &infoUpload);

protected:
    static void getMetaSchema(const QString &schemaName, ObjectHelper::MetaBaseSchema &schema,
                              const QString &tableName);
    bool getListIdChildTables(QStringList ids, QStringList &result, QString &errorText, QString schemaName);

private:
    // A new rule set of that type with this database's versions.
    static RulesExchange *newRulesExchange(const QString &type);
    // A built rule's uuid property (order 10) and its first two select
    // entries, the uuid and the id.
    static void addIdentity(RuleExchange &rule, const QString &uuidField, const QString &uuidType,
                            const QString &idField);
    bool sendError(const QString &message, QString &errorText);
    static QDomElement addNode(QDomElement parent, const QString &elementName, const QString &elementText);

    // The rows of one query as "data" elements. Returns 0 on error, 1 when
    // the rows were written, 2 when a single linked row could not be written
    // yet because it refers back to an object still being exported (its uuid
    // is then in blockedUuid and its key is not registered).
    int uploadMetaRows(const QString &query, const QVariantList &binds, const QString &ruleName,
                       const RulesExchange &rules, QDomElement &root, QHash<QString, StructUploaded> &uploaded,
                       QString &errorText, QString *blockedUuid);
    bool UploadMeta(const QString &query, const QString &ruleName, const RulesExchange &rules, QDomElement &root,
                    QHash<QString, StructUploaded> &uploaded, QString &errorText);

    // The rows of one meta query of the project's tables as "data" elements
    // (links as uuids, the linked records first, a row's table parts after
    // it). wholeObjects false only registers the first new row's uuid.
    bool UploadData(const QString &query, const QString &ruleName, const RulesExchange &rules, QDomElement &root,
                    QHash<QString, StructUploaded> &uploaded, QString &errorText, bool wholeObjects);
    bool uploadDataRows(const QString &query, const QVariant &bind, const QString &ruleName, const RulesExchange &rules,
                        QDomElement &root, QHash<QString, StructUploaded> &uploaded, QString &errorText,
                        bool wholeObjects);
    // A record of a project table by its uuid: inserted, or updated when
    // the rule overwrites; its id, 0 on failure. The second pass never
    // inserts.
    qulonglong DownloadObjectData(const QVariantMap &values, const RuleExchange &rule, const QString &uuidField,
                                  bool secondPass);

    // Lookups on the caches and the translator.
    QString getTypeAliasOnNameField(const QString &objectName, const QString &fieldAlias);
    QString getAliasTypeOnNameObject(const QString &objectName);
    QString getNameObjectOnIdType(qulonglong typeId);
    QString getTextQueryForPartObject(const QString &partAlias, const QList<qulonglong> &ownerIds);

    qulonglong GetObjectIdOnUuid(const RulesExchange *rules, const QString &ruleName, const QString &uuid);
    qulonglong DownloadObjectMeta(const QVariantMap &values, const RuleExchange &rule, const QString &uuidField,
                                  const ObjectHelper::MetaBaseSchema &schema, bool secondPass,
                                  const QVariantMap &options);
    bool deleteObjects(const QVariantMap *keptUuids, const RulesExchange *rules, QString &errors);
    bool importFailed(QString &errors, const QString &message, bool emitIt);

    QHash<QString, QString> aliasesObjectInType;
    QHash<QString, QString> partQueryTemplates;
    QHash<qulonglong, TypeRecord> types;
    qulonglong idTypeString = 0;
    QHash<QString, QStringList> confComplexTypes;
    bool questionBeforeDownloadCommit = false;
    QStringList changeMessages;
    // Keys of the objects whose export has begun and not yet ended.
    QSet<QString> inProgress;
};

class ZVEXCHANGE_EXPORT ExchangeData1Proxy : public ExchangeData1
{
    Q_OBJECT

public:
    explicit ExchangeData1Proxy(QObject *parent = nullptr);

public slots:
    void init() override;
};

ZVEXCHANGE_EXPORT extern ExchangeData1 *objectExchangeData1;
ZVEXCHANGE_EXPORT void createExchangeData1();
