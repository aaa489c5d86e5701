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
