#pragma once

#include "zvmetaquery_global.h"

#include "dbserial.h"
#include "dbtable.h"
#include "querybindvalue.h"
#include "queryinfowrapper.h"

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class TranslatorCore;

using QueryPointer = QSharedPointer<QueryInfoWrapper>;
using DBTablePointer = QSharedPointer<DBTable>;

// The public face of the meta-query translator. Every Translator of a
// process shares one engine (the metadata cache, the access state and the
// parser); the process-wide translator is objectTranslator, made by
// createTranslator (translatorproxy.h).
//
// The engine is guarded by one process-wide read-write lock: translations,
// parses and table views read under it, and every load of the cache or of
// the access rights builds its new content first and swaps it in under the
// write lock, so a translation on another thread never sees half a load.
class ZVMETAQUERY_EXPORT Translator : public QObject
{
    Q_OBJECT

public:
    // The outcome of one translation.
    struct ZVMETAQUERY_EXPORT ResultTranslate
    {
        ResultTranslate(qint32 code = 0, const QString &detail = QString());
        explicit ResultTranslate(const ErrorCode &error);

        bool success = true;
        QString textSQL;
        QueryPointer query;
        QMap<QString, QString> fieldAliases;
        QList<QueryBindValue> bindValues;
        QString errorText;
        qint32 errorCode = 0;
        quint64 errorPosition = 0;
    };

    explicit Translator(bool useNative = false, QObject *parent = nullptr);
    ~Translator() override;

    // The engine every Translator shares; created by the first Translator.
    static TranslatorCore *core();
    // Raised by every load of the cache; table and field views made under
    // another generation answer as views without record.
    static quint64 cacheGeneration();
    // Raised by every load of the current user's access rights; SQL
    // translated under another generation carries another user's rights.
    static quint64 accessGeneration();
    // Whether the rights in force are the administrator's: a super role of
    // the current user, or no user's rights loaded (the daemons, security
    // off).
    static bool hasFullAccess();

    bool isUseNative() const { return useNative; }

public slots:
    virtual void init();
    void addModulesToScriptHelper();
    void setUseNative(bool _useNative);
    void setUseCacheQuery(bool _useCacheQuery);
    Translator::ResultTranslate translate(QString metaQuery, QVariantMap params = QVariantMap());
    Translator::ResultTranslate translate(QueryPointer &objQuery, QVariantMap params = QVariantMap());
    Translator::ResultTranslate translate(QueryInfoWrapper *queryInfoWrapper, QVariantMap params = QVariantMap());
    Translator::ResultTranslate translateToObject(QString metaQuery);
    virtual void setAccessOn();
    DBTablePointer getDBTable(QString aliasTable);
    DBTablePointer getDBTable(DBSerial idTable);
    QStringList getDBTables();
    QString getAliasTableOnId(DBSerial idType);
    QueryPointer getNewQuery(QStringList textSelect, QString textSource, QString textWhere);
    QueryPointer getNewQuery(QStringList textSelect, QString textSource);
    QueryPointer getNewQuery(QStringList textSelect);
    QueryPointer getNewQuery();
    QueryPointer copyQuery(QueryPointer objQuery);
    static void replaceOptional(QString &textSQL, QStringList params);
    QVariant initToVariant();
    void initFromVariant(QVariant initData);
    QVariant getAccessOnVariant();
    void setAccessOnFromVariant(QVariant accessOnData);

public:
    // The metadata cache from its stored start-up form when that was built
    // from the metabase (and data-unit file) as they are now; otherwise init
    // and the new form stored for the next start. True when the stored form
    // served. With an application server (or without a connection) this is
    // init. Not a slot: the slots are the 23 of the translator's surface.
    bool initFromStore();
    // Registers the data units of the platform's data-unit file as tables.
    void readModelDataUnit();
    // The current user's rights from rows read by another reader of the same
    // tables (the rights helper's one read at the login): the user's id,
    // whether a role of his is a super role, and each entity with its
    // actions and their filters (action, filter text) in the order
    // setAccessOn reads them. Sets the same state setAccessOn would.
    using AccessEntityRows = QVector<QPair<QByteArray, QVector<QPair<QByteArray, QString>>>>;
    void setAccessFromRows(quint64 userId, bool fullAccess, const AccessEntityRows &entities);

private:
    struct TranslationCache;
    bool useNative = false;
    // Text translations kept by text and mode while the metadata cache and
    // the access rights stay in the generations they were made in (off
    // unless setUseCacheQuery switches it on).
    bool useCacheQuery = false;
    std::unique_ptr<TranslationCache> translationCache;
};

ZVMETAQUERY_EXPORT extern Translator *objectTranslator;

Q_DECLARE_METATYPE(Translator::ResultTranslate)
Q_DECLARE_METATYPE(QueryPointer)
Q_DECLARE_METATYPE(DBTablePointer)
