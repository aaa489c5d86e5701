#pragma once

#include "zvexchange_global.h"

#include "dbtable.h"
#include "objecthelper.h"
#include "objectexchange.h"
#include "querybindvalue.h"

#include <QAbstractMessageHandler>
#include <QScriptEngine>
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
#include <QSharedPointer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

class QTextCodec;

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
    // A linked record is written before the record that names it, one level
    // of the export deeper per link: a chain of links longer than this many
    // records is refused (error 32 with the reason) rather than run until
    // the stack ends.
    static constexpr int maxLinkedDepth = 1000;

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
        // Set by an import that made the uuid alone the search field of a
        // rule without sync properties (and cleared syncByUID): the next
        // import with the same rule set searches its records by uuid again.
        bool searchesByUuid = false;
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
        // Read from the file being imported (getRulesExchangeOnXML), not
        // from the protocols of this database: its scripts are the sender's
        // code and run with no more power than the importing user has.
        bool carriedByFile = false;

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
    // The import of version 2.1 records writes the objects it has read in
    // batches of this many (objects and table-part rows; default 10,000)
    // while it reads on; at least 1.
    void setImportBatchSize(int value) { importBatchSize = qMax(1, value); }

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
    // What getHashSum(QFile &) answers for a file of this content (the
    // digest of its chunks), so a file's hash is made before it is written.
    static QString getFileHashSum(const QByteArray &content);
    static bool checkHashSum(QByteArray &data, const QString &hash, const QString &placeholder);
    static bool checkHashSum(QFile &file, const QString &hash, const QString &placeholder);
    // The check of a file's hash that leaves the file as it is and holds a
    // chunk of it at a time: its digest as if the placeholder stood where
    // the hash stands. A placeholder of the hash's length digests the file
    // as the file writer does (getHashSum of the file, chunk by chunk),
    // another one the whole text in one digest, as the text writer does.
    static bool checkFileHashSum(QFile &file, const QString &hash, const QString &placeholder);
    static bool calcHashProtocol(qulonglong protocolId);
    int validateXML(const QString &xsd, QFile &file);
    int validateXML(const QString &xsd, const QByteArray &data);
    static bool schemaXSDIsValid(const QString &xsd);

    // ---- utilities --------------------------------------------------------------------
    static bool greaterThanVersion(const QString &version, const QString &than, bool &ok);
    static QString getTmpFileForExchange();
    // Makes and registers the four exchange script modules ("exchangeData",
    // "xmlUtils", "excelHelper", "csvHelper", in this order); a later call
    // registers new ones in their place. createExchangeData calls it once.
    void addModulesToExchangeData();
    static void addInfoExchangeToLogExchange(const QString &operation, const QString &name, const QString &fileName,
                                             const QString &logFileName, const QVariantMap &fields,
                                             const QString &result);

    // ---- rules -------------------------------------------------------------------------
    // The rule of that name; a set with autoGenerate generates a missing one
    // from the metabase.
    RuleExchange *getRuleOnName(const QString &name, RulesExchange *rules, bool withVirtualParts);
    // Generates the rule of a table from the metabase ("data" sets: the
    // translator's description; "meta" sets: the catalogues of s_meta),
    // inserts it into the set and returns it; null when none can be made.
    RuleExchange *generateRuleOnNameObject(const QString &objectName, RulesExchange *rules, bool withVirtualParts);
    // A new set with the generated rules of every table of the metabase.
    RulesExchange *getRulesExchangeData(const QStringList &objectsNotUploadOnLink);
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
    // Warning lines (joined by line feeds) about a protocol's rules against
    // the metabase: missing fields, links without a rule and plain fields
    // with one, virtual parts without a link field, rules without a search
    // field. A protocol whose rules cannot be built gives one line saying so.
    QString checkProtocol(qulonglong protocolId);
    // The type alias of a field of the table named by the last dot-separated
    // part of objectName; empty when the translator knows neither.
    static QString getTypeAliasOnNameField(const QString &objectName, const QString &fieldAlias);

    // The header of an exchange file (versions 2.0 and 2.1) into info,
    // without reading the records; false on a parse error before the header
    // or when info would hold more than 1000 entries. The second form hands
    // the "hash" attribute back separately.
    static bool readInfoFileExchange(QXmlStreamReader &reader, QVariantMap &info);
    static bool readInfoFileExchange(QXmlStreamReader &reader, QVariantMap &info, QString &hash);

    // The rules section of an exchange file ("rules"). A set with a text the
    // writer cannot write as it is (a character XML does not allow, or one
    // the writer's encoding has no code for) is refused before anything is
    // written: false, with error 42 naming the rule and the character, so
    // that no rule is lost or changed on the way to the reader.
    bool createXMLOnRulesExchange(QXmlStreamWriter &writer, const RulesExchange *rules);
    // Why the set cannot be written by a writer with the codec (UTF-8 when
    // null); empty when it can.
    static QString unwritableRulesText(const RulesExchange *rules, QTextCodec *codec);
    // The first element name of a version 2.1 file that is no XML name (a
    // rule's or a field's tag, a part's name or its records' tag), naming
    // its rule and field; empty when every name is one.
    static QString invalidElementNamesText(const RulesExchange *rules);
    // Reads an exchange or rules file from the reader's position: a new set
    // the caller owns (never null), with the file's header in info.
    static RulesExchange *getRulesExchangeOnXML(QXmlStreamReader &reader, QMap<QString, QVariant> &info);
    // Rules read from a file written before the rules carried their tags
    // (not one rule, property or member with a tag): each takes the tag its
    // namesake in the database's conversion rules has (entity rule by
    // name; field rule by its entity rule, its group and its name), where
    // the protocols agree on one. Rules with any tag are left as they are.
    static void takeTagsOfTheirNamesakes(RulesExchange *rules);
    static void getRules(QXmlStreamReader &reader, RulesExchange *rules);
    static void getPropertiesRule(QXmlStreamReader &reader, RuleExchange *rule);
    static void getPropertyRule(QXmlStreamReader &reader, PropertyRuleExchange &property);

    // ---- export --------------------------------------------------------------------------
    // One object of the export registry: whether it was written and the
    // key its referrers write.
    struct ZVEXCHANGE_EXPORT StructUploaded
    {
        bool uploaded = false;
        bool scanned = false; // met by its rule's own scan
        QString keyValue;
        QMap<QString, QString> keyValues;
    };
    // What one export has written, per rule and record id. Its size follows
    // the link graph, not the rows: a rule's own scan in key order
    // ("scanned up to" an id) stands for every row it passed, so only the
    // objects written ahead of their rule's scan (linked ones), the objects
    // of rules without such a scan, the current page and a bounded cache of
    // recent keys are held.
    class ZVEXCHANGE_EXPORT UploadRegistry
    {
    public:
        struct RuleState
        {
            QHash<qulonglong, StructUploaded> entries;
            QHash<qulonglong, StructUploaded> recent; // keys of passed rows, bounded
            qulonglong scannedUpTo = 0;               // the scan wrote every row of its query up to this id
            QString scanQuery;                        // the scan's query (rows by "Код")
            QVariantMap scanParameters;               // and its "parametersScript"
            // The scan's rows go unregistered (each row passed as it is
            // read) until a link asks for the key of a passed row that the
            // cache does not hold; from then on they are registered.
            bool keysOnDemand = false;
            int passedRows = 0; // rows passed so
            int keyMisses = 0;  // and the reads of passed rows' keys they cost
        };
        StructUploaded *find(const QString &rule, qulonglong id);
        StructUploaded &insert(const QString &rule, qulonglong id);
        bool contains(const QString &rule, qulonglong id) const;
        // The scan of the rule passed this row: the row was written (or met)
        // by it.
        bool passed(const QString &rule, qulonglong id) const;
        RuleState &state(const QString &rule) { return m_rules[rule]; }
        // After a page of the rule's scan: its rows up to id are passed;
        // entries the scan met move to the bounded cache.
        void scannedUpTo(const QString &rule, qulonglong id);
        void remember(const QString &rule, qulonglong id, StructUploaded entry);
        QStringList ids(const QString &rule) const;
        // Entries held now (objects, pending links and cached keys).
        int heldEntries() const;
        bool isEmpty() const { return heldEntries() == 0; }
        int written = 0;             // objects written
        int keyCacheLimit = 10000;   // keys of passed rows kept at most

    private:
        QHash<QString, RuleState> m_rules;
        int m_recent = 0;
    };

    // One page of one rule's query into the writer; linked objects are
    // exported on the spot, before the objects that refer to them. scan: the
    // page belongs to the rule's own scan in key order (pages in ascending
    // "Код").
    int uploadData(int &count, const QString &query, RuleExchange *rule, RulesExchange *rules, QXmlStreamWriter &writer,
                   UploadRegistry &registry, const QVariantMap &params, bool write, int offset, int fetch,
                   bool scan = false);
    // The stream export's cache of keys of rows its scans passed (a link
    // to a passed row missing from it reads the row's key again), and the
    // most entries the registry of the last stream export held.
    int uploadKeyCacheLimit = 10000;
    int uploadRegistryPeak = 0;
    // How many linked records the export is writing inside one another.
    int linkedDepth = 0;
    // The one row "Код" = id of a query (empty when the query cannot say).
    static QString queryRow(const QString &query, qulonglong id);
    // The key of a row the rule's scan passed, from the cache or the scan's
    // query; false when the scan's query does not hold the row.
    bool scannedKey(RuleExchange *rule, UploadRegistry &registry, qulonglong id, StructUploaded &entry);
    // The "Код" of the last row the last call of uploadData read (0: none);
    // the next page of a keyset-paged query starts after it.
    qulonglong lastRowId = 0;
    // The objects of other rules that refer to exported objects of rules
    // marked for it.
    int uploadUplevelObjectsData(RulesExchange *rules, QXmlStreamWriter &writer, UploadRegistry &registry);
    QString getTextQueryForObject(const QString &source, const QString &keyField, const QStringList &ids);
    QString getTextQueryForObject(const QString &source, const QString &keyField, qulonglong id);
    // The value of a data transition key (cached per key group).
    QString getTransitionKeyValue(const QString &keyGroup, const QString &sourceValue);
    // The records of one table, chosen by conditions, as a complete file text.
    int uploadDataOnObjectInfoToString(const QString &ruleName, const ObjectHelper::ObjectInfo &object,
                                       const ObjectHelper::ObjectInfo &parentObject, const QStringList &conditions,
                                       const QVariantMap &params, QString &result, RulesExchange *rules);
    // Files from a list of queries ({"rule", "query"}), into the caller's
    // writer or as a text; the rule set (built from params when null) is
    // released before they return.
    int uploadDataOnQueriesToStream(const QVariantList &queries, QVariantMap &params, QXmlStreamWriter &writer,
                                    RulesExchange *rules);
    int uploadDataOnQueriesToString(const QVariantList &queries, QVariantMap params, QString &result,
                                    RulesExchange *rules);
    // Files of an exchange protocol (or of a rule set, which is taken over).
    int uploadDataOnProtocolToStream(qulonglong protocolId, const QVariantMap &params, QXmlStreamWriter &writer);
    int uploadDataOnProtocolToStream(RulesExchange *rules, const QVariantMap &params, QXmlStreamWriter &writer,
                                     bool init);
    int uploadDataOnProtocolToString(qulonglong protocolId, const QVariantMap &params, QString &result);

    // ---- properties and parts of exported objects ----------------------------------------
    int createProperty(qulonglong typeId, const QVariant &value, const PropertyRuleExchange *ruleProperty,
                       RulesExchange *rules, QXmlStreamWriter &writer, UploadRegistry &registry,
                       ObjectExchange::Property &property, const QString &ownerSource);
    // Whether createProperty makes a plain value of a cell of the type (no
    // link, file or Base64), for a property whose type is not complex and
    // that is not a file path: such a cell is written straight as its text.
    bool plainValueOf(qulonglong typeId, const PropertyRuleExchange *ruleProperty, const RulesExchange *rules) const;
    int getPropertiesParts(RuleExchange *rule, RulesExchange *rules, QList<ObjectExchange *> &objects,
                           QXmlStreamWriter &writer, UploadRegistry &registry, const QVariantMap &params);
    int getPropertiesVirtParts(RuleExchange *linkedRule, RulesExchange *rules, ObjectExchange *object,
                               const QString &linkField, QXmlStreamWriter &writer, UploadRegistry &registry,
                               const QueryBindValueList &bindValues);
    void addNodeValueOnPropertyForUpload(QXmlStreamWriter &writer, const QList<ObjectExchange::Property> &properties);
    void addNodeValueOnPropertyForUpload2(QXmlStreamWriter &writer, const QList<ObjectExchange::Property> &properties);

    // ---- exchange by script ------------------------------------------------------------
    // Hand the whole export or import to the rule set's script
    // (scriptUploadData / scriptDownloadData); its return value goes into
    // params["exchangeOutputData"]; 41 when the script set abort.
    int uploadDataByScript(RulesExchange *rules, QVariantMap &params);
    int downloadDataByScript(RulesExchange *rules, QVariantMap &params);

    // ---- import of exchange files --------------------------------------------------------
    // Loads an exchange file under a rule set (version 2.0 and 2.1
    // records; a set of version 2.0 or below finds every record by uuid).
    // Everything is written in one transaction on the default connection;
    // a failure rolls it back, so a failed import leaves the database as it
    // was (without "stopExchangeOnException" a rule of version 2.0 that
    // fails is passed over instead). Property and group names of the file
    // are matched against the rules and the receiver's metadata and never
    // reach query text. Parameters: "stopExchangeOnException",
    // "ignoreLackRules", "paramReplacement", "logFile", "parameters",
    // "nameXMLFileForLoad". The file itself is only read.
    int downloadXMLDataOnRules2(QXmlStreamReader &reader, RulesExchange *rules, const QVariantMap &params);
    int downloadXMLFileOnRules2(const QString &fileName, RulesExchange *rules, const QVariantMap &params);
    // Loads a file of version 2.0 records ("data" elements) with the search
    // fields of rules of version 2.1 (a set of version "1.1" finds by uuid):
    // no whole-import script, no "ignoreLackRules" (a record of a missing
    // rule is 2 with "stopExchangeOnException", else passed over silently),
    // only the "data" elements are read, and no "packageInfo" is kept.
    int downloadXMLData20OnRules21(QXmlStreamReader &reader, RulesExchange *rules, const QVariantMap &params);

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
    // A new set as the options say (generated at once or on demand, the
    // hash-sum field lists from the checksum settings); never null. When
    // the check is asked for and the settings do not read, error 1 is
    // recorded and put in failure (else 0): the set then checks no table.
    RulesExchange *fillRulesExchange(const QMap<QString, QVariant> &options, int *failure = nullptr);
    // Metadata lookups of the exchange.
    QString getAliasTypeOnNameObject(const QString &objectName);
    QString getNameObjectOnIdType(qulonglong typeId);
    static QSharedPointer<DBTable::DBField> getDBField(const QString &objectName, const QString &fieldAlias);
    static QString getNsiAttributeEntity(const QString &positionCode);
    static qulonglong checkForClassifier(const QString &viewAlias, bool &isPositions);
    // The physical structure of metabase tables (columns, data types, the
    // tables their first foreign-key columns refer to) from the catalogue:
    // the table named, or the fixed list of metabase tables when none is.
    // A read that fails leaves the schema without tables: a structure read
    // in part is no structure to exchange by.
    static void getMetaSchema(const QString &schemaName, ObjectHelper::MetaBaseSchema &schema,
                              const QString &tableName);

    // Run a rule script: as the body of "main" in a new engine with the
    // globals (objectDataHelper and objectExchange added), or as it is in a
    // prepared engine that keeps its globals between objects. The answer is
    // the text of the exception the script ended in, empty when it ran to
    // its end.
    QString executeScript(const QString &script, ObjectExchange *object, QVariantMap &globals);
    QString executeScript(const QString &script, QScriptEngine *engine, ObjectExchange *object);

    // Records an error: its text, a blank and the detail go into the error
    // list, the log and refreshInfoUpload; the code is returned.
    int kodReturn(int code, const QString &detail);
    void initOperationExchange();
    void sendSignalInfoOperation(const QString &text);
    // Stores a file value of an exchange file (Base64 of compressed bytes)
    // in the database; fileId gets its id.
    int textXMLToFile(const QString &text, QString &fileId, bool reportError);

    // The import of version 2.1 records: read and written in batches, in
    // one transaction; what a batch leaves to the next ones (found ids,
    // links still to set, the rules' engines) is the import's state.
    struct ImportProperty;
    struct ImportObject;
    struct ImportState;
    int downloadXMLDataOnRules21(QXmlStreamReader &reader, RulesExchange *rules, const QVariantMap &params);
    int importFile(QXmlStreamReader &reader, RulesExchange *rules, const QVariantMap &params);
    // Whether the rules of the running import take version 2.1's search
    // fields (above version 2.0; for files20Under21 any set but "1.1").
    bool newerRulesOf(const RulesExchange *rules) const;
    // Writes a batch of objects read (the rules in loadOrder), and with
    // last the links left for later and the classifiers' upkeep.
    int writeImported(ImportState &state, RulesExchange *rules, const QStringList &loadOrder,
                      const QHash<QString, QList<int>> &byRule, QList<ImportObject> &objects,
                      const QVariantMap &replacement, bool stopOnError, const QVariantMap &context, bool last);
    // The checks of a version 2.0 value against the field of the receiving
    // table: an unknown field is 15; a link without a rule (28), to a rule
    // the set lacks (2) or to a table of another type (14) is cleared and
    // reported, and ends the import when strict.
    int checkValue20(RulesExchange *rules, const QString &table, const PropertyRuleExchange &ruleProperty, bool strict,
                     ImportProperty &p);
    // Runs a rule's per-object import script on one object read from a
    // file (in the engine prepared for the rule); the script may change,
    // add or drop its properties, or set its abort flag. The answer is the
    // exception the script ended in (empty when none); the object is then
    // left as it was read.
    QString runObjectScript(const QString &script, QScriptEngine *engine, ImportObject &object);
    // The ids of the records of a rule's receiver that carry the given key
    // tuples (values of the rule's search fields), in one query; keys are
    // the values themselves, or joined by joinKey for several fields. Values
    // of a rule with a transition-key group are translated first (40 when
    // a value has none); entries already in ids stay.
    int getIDOnFieldSeach(RuleExchange *rule, const QList<QStringList> &keys, QHash<QString, qulonglong> &ids);
    // The search of a rule with one search field: its values in one array
    // bound to a statement translated once and kept prepared from one
    // lookup to the next while the import runs (let go when it ends).
    struct SearchStatement;
    QHash<QString, QSharedPointer<SearchStatement>> searchStatements;
    void releaseSearchStatements();
    // A classifier's upkeep after an import wrote the records `written` into
    // the table of a rule: with archiveOldItems the other positions of the
    // classifier are archived, and the catalogue's record count is
    // recounted (35, 36, 37).
    int updateClassifier(const QString &tableAlias, const QString &purpose, const QStringList &written);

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
    int importBatchSize = 10000;
    bool ignoreLackRules = false;
    bool files20Under21 = false; // the running import is downloadXMLData20OnRules21
    QHash<QString, QString> aliasesObjectInType;
    QHash<QString, QHash<QString, QString>> transitionKeyValues;
    QHash<qulonglong, ExchangeTypeInfo> types;
    qulonglong idTypeString = 0;
    QHash<QString, QStringList> confComplexTypes;
    QVariantMap manifestData;

private:
    // False when the rules section is refused (error 42 recorded).
    bool buildXMLString(const QByteArray &content, const RulesExchange *rules, const QVariantMap &params,
                        QString &result);
    QVariantList protocolQueries(RulesExchange *rules, const QVariantMap &params, bool stream);
    bool readPackageInfo(qulonglong protocolId, QVariantMap &params, bool refresh, int &code);
    int runWholeExchangeScript(RulesExchange *rules, const QString &script, QVariantMap &params);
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

// The name of the first rule (in name order) whose source is that table;
// empty when none.
ZVEXCHANGE_EXPORT QString getNameRuleOnSource(const ExchangeData::RulesExchange *rules, const QString &tableAlias);

ZVEXCHANGE_EXPORT extern ExchangeData *objectExchangeData;
ZVEXCHANGE_EXPORT void createExchangeData();
