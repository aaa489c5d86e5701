#pragma once

#include "zvexchange_global.h"

#include <QAbstractMessageHandler>
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QMap>
#include <QList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// One metabase type as the exchange keeps it (the field names are the keys
// of the saved state).
struct ZVEXCHANGE_EXPORT ExchangeTypeInfo
{
    qulonglong idt = 0;
    QString a;
    QString nbt;
    qulonglong idlt = 0;
    int to = 0;
};

// The exchange object: the state an exchange run shares (options, counters,
// recorded errors, the metabase type cache, validation messages) and the
// operations on exchange files. One process-wide instance, made by
// createExchangeData and reached through objectExchangeData; one exchange
// at a time, on the thread that owns it.
class ZVEXCHANGE_EXPORT ExchangeData : public QObject
{
    Q_OBJECT

public:
    // ---- the rules model --------------------------------------------------------
    // The rule of one field, or a group of field rules standing for a table
    // part (its members in properties).
    struct ZVEXCHANGE_EXPORT PropertyRuleExchange
    {
        PropertyRuleExchange() = default;
        // The filling constructors store order multiplied by 10.
        PropertyRuleExchange(const QString &name, const QString &source, const QString &receiver,
                             const QString &typeSource, const QString &typeReceiver, const QString &ruleSync,
                             int order, bool isGroup, bool isSync);
        PropertyRuleExchange(const QString &name, const QString &type, const QString &ruleSync, int order,
                             bool isGroup, bool isSync);

        QString name;
        bool isGroup = false;
        bool isSync = false;
        int order = 0;
        QString source;
        QString receiver;
        QString typeSource;
        QString typeReceiver;
        QString ruleSync;
        QMap<QString, PropertyRuleExchange> properties;
        QString scriptAtUnload;
        QString scriptAtDownload;
        QString nameTag;
        QString nameFieldlink;
        QString queryUnload;

        // The plain-data form scripts get (nested properties recursively).
        QVariantMap toVariantMap() const;
    };

    // The rule of one table.
    struct ZVEXCHANGE_EXPORT RuleExchange
    {
        RuleExchange(const QString &name, const QString &source, const QString &receiver);
        RuleExchange(const QString &name, const QString &table);
        RuleExchange(const RuleExchange &) = delete;
        RuleExchange &operator=(const RuleExchange &) = delete;

        QString name;
        QString source;
        QString receiver;
        bool syncByUID = true;
        bool overwrite = true;
        bool notCreateNew = false;
        bool uploadOnLink = false;
        bool isRuleUpload = false;
        bool isUploadUpLevel = false;
        QString nameTag;
        QString keyGroupField;
        int order = 0;
        QString queryUpload;
        QMap<QString, PropertyRuleExchange> properties;
        QStringList listPropertiesSync;
        QString scriptBeforeUnload;
        QString scriptBeforeDownload;
        QString scriptAfterUnload;
        QString scriptAfterDownload;

        QVariantMap toVariantMap() const;
    };

    // A rule set: one rule per table; it owns its rules.
    struct ZVEXCHANGE_EXPORT RulesExchange
    {
        explicit RulesExchange(bool autoGenerate = false);
        RulesExchange(const QStringList &objectsNotUploadOnLink, bool autoGenerate);
        ~RulesExchange();
        RulesExchange(const RulesExchange &) = delete;
        RulesExchange &operator=(const RulesExchange &) = delete;

        qulonglong idProtocol = 0;
        QString confSource;
        QString confReceiver;
        QString versionMetadata;
        QString versionPlatform;
        QString versionRules;
        QMap<QString, RuleExchange *> rules;
        QString type;
        bool autoGenerate = false;
        QStringList objectsNotUploadOnLink;
        QStringList objectsUploadOnLinkOnly;
        bool checkHashSum = false;
        bool stringToBase64 = false;
        bool addRulesInFile = true;
        bool notUnloadNullElements = false;
        bool calcHash = false;
        QHash<QString, QStringList> hashSumFields;
        QString scriptBeforeUnload;
        QString scriptBeforeDownload;
        QString scriptAfterUnload;
        QString scriptAfterDownload;
        QString scriptDownloadData;
        QString scriptUploadData;

        QVariantMap toVariantMap() const;
    };

    // One entry of the load order of an import: a rule and the rules its
    // records refer to.
    struct ZVEXCHANGE_EXPORT RuleLink
    {
        QString name;
        QStringList links;
    };

    explicit ExchangeData(QObject *parent = nullptr, bool init = true);
    ~ExchangeData() override;

    // Fills the type cache from the metabase (s_content_meta).
    virtual void init();

    // ---- options ---------------------------------------------------------------
    void setArchiveOldItems(bool value) { archiveOldItems = value; }
    void setTrimValuesBegin(bool value) { trimValuesBegin = value; }
    void setTrimValuesEnd(bool value) { trimValuesEnd = value; }
    void setUnloadActualDataOnly(bool value) { unloadActualDataOnly = value; }
    void setSchemaLocation(const QString &value) { schemaLocation = value; }

    // ---- counters and recorded errors ---------------------------------------------
    int getCountInsertedItems() const { return countInsertedItems; }
    int getCountUpdatedItems() const { return countUpdatedItems; }
    QString getLastError();
    QString getAllErrorsExchange();
    QString getErrorsValidateXML() { return errorsValidateXML; }
    QVariantMap getExchangeInformations() { return exchangeInformations; }
    QVariantMap getManifestData() const { return manifestData; }
    void clearLists();

    // The text of an exchange error code (0 to 41; empty for 0 and for codes
    // outside the list).
    static QString errorText(int code);

    // ---- integrity digest and schema validation --------------------------------------
    static QString getHashSum(const QByteArray &data);
    static QString getHashSum(const QString &text);
    static QString getHashSum(QFile &file);
    static bool checkHashSum(QByteArray &data, const QString &hash, const QString &placeholder);
    static bool checkHashSum(QFile &file, const QString &hash, const QString &placeholder);
    static bool calcHashProtocol(qulonglong protocolId);
    int validateXML(const QString &xsd, QFile &file);
    int validateXML(const QString &xsd, const QByteArray &data);
    static bool schemaXSDIsValid(const QString &xsd);

    // ---- utilities --------------------------------------------------------------------
    static bool greaterThanVersion(const QString &version, const QString &than, bool &ok);
    static QString getTmpFileForExchange();
    static void addInfoExchangeToLogExchange(const QString &operation, const QString &name, const QString &fileName,
                                             const QString &logFileName, const QVariantMap &fields,
                                             const QString &result);

    // ---- rules -------------------------------------------------------------------------
    // The rule of that name; a set with autoGenerate asks the metabase
    // generator for a missing one (none yet: null).
    RuleExchange *getRuleOnName(const QString &name, RulesExchange *rules, bool withVirtualParts);
    virtual RuleExchange *generateRuleOnNameObject(const QString &name, RulesExchange *rules, bool withVirtualParts);
    // The rules whose top-level properties refer to the rule of that name,
    // in ascending rule-name order, each once.
    QList<RuleExchange *> getUpLevelsRulesOnName(const QString &name, RulesExchange *rules);
    // Appends to order the load order of the rules described by links
    // (referenced rules first); links is consumed.
    void sortRulesOnLinks(QList<RuleLink> &links, QStringList &order);
    void orderProc(QList<RuleLink> &links, QStringList &order);

    // The rule set of an exchange protocol (by record id or abbreviation),
    // owned by the caller; null when a top-level property refers to an
    // entity rule the protocol does not define, or (by abbreviation) when no
    // protocol has it. ruleNames is accepted and not consulted.
    RulesExchange *getRulesExchangeOnProtocols(qulonglong idProtocol, const QStringList &ruleNames = QStringList());
    RulesExchange *getRulesExchangeOnProtocolAbrv(const QString &abbreviation);
    // The type alias of a field of the table named by the last dot-separated
    // part of objectName; empty when the translator knows neither.
    static QString getTypeAliasOnNameField(const QString &objectName, const QString &fieldAlias);

    // The header of an exchange file (versions 2.0 and 2.1) into info,
    // without reading the records; false on a parse error before the header
    // or when info would hold more than 1000 entries. The second form hands
    // the "hash" attribute back separately.
    static bool readInfoFileExchange(QXmlStreamReader &reader, QVariantMap &info);
    static bool readInfoFileExchange(QXmlStreamReader &reader, QVariantMap &info, QString &hash);

    // The rules section of an exchange file ("rules").
    void createXMLOnRulesExchange(QXmlStreamWriter &writer, const RulesExchange *rules);
    // Reads an exchange or rules file from the reader's position: a new set
    // the caller owns (never null), with the file's header in info.
    static RulesExchange *getRulesExchangeOnXML(QXmlStreamReader &reader, QMap<QString, QVariant> &info);
    static void getRules(QXmlStreamReader &reader, RulesExchange *rules);
    static void getPropertiesRule(QXmlStreamReader &reader, RuleExchange *rule);
    static void getPropertyRule(QXmlStreamReader &reader, PropertyRuleExchange &property);

    // ---- type cache (read by rules and export) ------------------------------------------
    const QHash<QString, QStringList> &getConfComplexTypes() const { return confComplexTypes; }
    const QHash<qulonglong, ExchangeTypeInfo> &getTypes() const { return types; }
    qulonglong getIdTypeString() const { return idTypeString; }
    const QHash<QString, QString> &getAliasesObjectInType() const { return aliasesObjectInType; }

signals:
    void refreshInfoUpload(QString infoUpload);

public slots:
    void sendMessage(QString msg);
    QVariant initToVariant();
    void initFromVariant(const QVariant &initData);

protected:
    // Records an error: its text, a blank and the detail go into the error
    // list, the log and refreshInfoUpload; the code is returned.
    int kodReturn(int code, const QString &detail);
    void initOperationExchange();
    void sendSignalInfoOperation(const QString &text);
    // Stores a file value of an exchange file (Base64 of compressed bytes)
    // in the database; fileId gets its id.
    int textXMLToFile(const QString &text, QString &fileId, bool reportError);

    QStringList errorsExchange;
    QStringList writtenIds;
    QVariantMap exchangeInformations;
    bool archiveOldItems = false;
    QString errorsValidateXML;
    QString schemaLocation;
    bool addLinkEntityAttributes = false;
    bool getAttributeEntityNsi = false;
    bool unloadActualDataOnly = false;
    bool trimValuesBegin = false;
    bool trimValuesEnd = false;
    int countUpdatedItems = 0;
    int countInsertedItems = 0;
    bool ignoreLackRules = false;
    QHash<QString, QString> aliasesObjectInType;
    QHash<QString, QHash<QString, QString>> transitionKeyValues;
    QHash<qulonglong, ExchangeTypeInfo> types;
    qulonglong idTypeString = 0;
    QHash<QString, QStringList> confComplexTypes;
    QVariantMap manifestData;

private:
    int validate(const QString &xsd, QFile *file, const QByteArray &data);
};

// The process-wide instance: asks the application server for the type
// cache when one is in use, else reads the metabase.
class ZVEXCHANGE_EXPORT ExchangeDataProxy : public ExchangeData
{
    Q_OBJECT

public:
    explicit ExchangeDataProxy(QObject *parent = nullptr);

public slots:
    void init() override;
};

// Collects the messages of the XML Schema validator.
class ZVEXCHANGE_EXPORT MessageHandlerValidator : public QAbstractMessageHandler
{
    Q_OBJECT

public:
    MessageHandlerValidator() = default;

signals:
    void sendMessage(QString msg);

protected:
    void handleMessage(QtMsgType type, const QString &description, const QUrl &identifier,
                       const QSourceLocation &sourceLocation) override;
};

ZVEXCHANGE_EXPORT extern ExchangeData *objectExchangeData;
ZVEXCHANGE_EXPORT void createExchangeData();
