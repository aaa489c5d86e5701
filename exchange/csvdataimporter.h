#pragma once

#include "zvexchange_global.h"

#include "csvmodel.h"
#include "csvsearchindex.h"

#include "fieldinfo.h"
#include "informationstructurehelper.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QSet>

#include <functional>
#include <QString>
#include <QVector>

// The per-import cache of link ids ("table:field:value" -> id), at most a
// capacity of entries, the least-hit one evicted first (of those hit as
// little, the newest). A look-up counts its hit only: the entry to evict is
// found when one must go (each look-up searched it before, a walk over the
// whole cache for every row).
class ZVEXCHANGE_EXPORT CsvLinkCache
{
public:
    explicit CsvLinkCache(int capacity = 1000) : capacity(capacity) {}
    bool lookup(const QString &key, quint64 &id);
    void insert(const QString &key, quint64 id);
    void clear();
    int size() const { return entries.size(); }
    bool contains(const QString &key) const { return entries.contains(key); }

private:
    struct Entry
    {
        quint64 hits = 0;
        quint64 id = 0;
        quint64 order = 0; // when it was inserted
    };

    int capacity;
    QHash<QString, Entry> entries;
    quint64 inserted = 0;
};

// Imports the rows of a CSV file into a dictionary under an exchange
// protocol: the protocol's entity conversion rule names the receiving
// entity and its search fields, its field rules map the file's columns to
// the entity's fields. Rows found by the search fields are updated (or
// skipped), the others inserted (or skipped); link values are resolved to
// record ids by the linked entity's search field. One transaction by
// default: a failure anywhere writes nothing. Failures are reported through
// getError and getLastErrorText.
//
// Rows find their records through a CsvSearchIndex (no query per row) and,
// in one transaction, the new records of consecutive rows are inserted
// together, before anything may look at the dictionary again (a link
// lookup, the next batch, an update, a failure); the updates of found
// records go the same way, up to 200 in one visit to the connection's
// thread.
class ZVEXCHANGE_EXPORT CsvDataImporter
{
public:
    CsvDataImporter();
    ~CsvDataImporter();
    CsvDataImporter(const CsvDataImporter &) = delete;
    CsvDataImporter &operator=(const CsvDataImporter &) = delete;

    void setSeparator(const QString &value) { separator = value; }
    void setTextSeparator(const QString &value) { textSeparator = value; }
    // The file's encoding ("UTF-8", "windows-1251"; empty: UTF-8, with or
    // without a byte-order mark). A line that is not text of it fails the
    // import before anything is written.
    void setEncoding(const QByteArray &value) { encoding = value; }
    void setClearBeforeLoad(bool value) { clearBeforeLoad = value; }
    void setArchiveOldItems(bool value) { archiveOldItems = value; }
    void setMakeInTransaction(bool value) { makeInTransaction = value; }
    void setTrimValuesBegin(bool value) { trimValuesBegin = value; }
    void setTrimValuesEnd(bool value) { trimValuesEnd = value; }
    // "Отмена" of the wait dialog stops the import at the next record: it
    // fails with cancelledText and, in its transaction, writes nothing
    // (default off: the dialog's answer is not consulted).
    void setStopOnCancel(bool value) { stopOnCancel = value; }
    static QString cancelledText() { return QStringLiteral("Обработка прервана пользователем"); }
    // Each row asks the database for its record with a query of its own
    // instead of the import's search index (slower: the comparison of the
    // two ways in the tests and the benchmark).
    void setSearchEachRow(bool value) { searchEachRow = value; }
    // The rows of one read of the search index (default 1,000) and the
    // dictionary size up to which a file of several batches reads it whole
    // instead, and keeps it while the records written leave it that size
    // (default 200,000; negative: never).
    void setSearchBatch(int rows, qint64 wholeUpTo)
    {
        searchBatchRows = qMax(1, rows);
        wholeDictionaryUpTo = wholeUpTo;
    }

    // The characters of cells held at once in the rows read ahead for a
    // search batch, and so in the rows waiting to be written (default
    // csv::MaxRecordBytes, the bound of one record): a batch ends before a
    // row that would pass it (a row longer alone makes a batch alone). A
    // batch of a thousand rows near the bound of a record each held
    // gigabytes: 18 rows of 16 MiB took the import past 11 GB.
    void setRowsHeldAtMost(qint64 chars) { rowsHeldAtMost = qMax<qint64>(1, chars); }

    bool getError() const { return error; }
    QString getLastErrorText() const { return lastErrorText; }
    int getCountInsertesItems() const { return countInsertesItems; }
    int getCountUpdatedItems() const { return countUpdatedItems; }
    int getCountSkippedItems() const { return countSkippedItems; }
    // Whether the last import found its rows through the search index.
    bool searchedByIndex() const { return usedSearchIndex; }
    // The most records the last import's search index held at once.
    int largestSearchIndex() const { return searchIndexPeak; }
    // The most characters of cells the last import held at once in the
    // rows read ahead for a search batch (the rows waiting to be written
    // are among them).
    qint64 largestRowsHeld() const { return heldPeak; }

    void import(quint64 regulationId, const QString &fileName);
    void importByProtocol(quint64 protocolId, QString fileName);
    void importEntityByProtocol(quint64 protocolId, const QString &entityAlias, const QString &fileName);

    // Presentation alias -> (catalogue code, the data table is the common
    // positions table "ПозицииКлассификаторов").
    static QHash<QString, QPair<quint64, bool>> loadUnsiHash();

protected:
    quint64 getConvertationSettingsId(quint64 regulationId);
    void getTargetInformation(quint64 protocolId, quint64 &externalStructureId, quint64 &mainRule);
    void getExchangeProtocolInformation(quint64 protocolId, quint64 &dbStructureId, quint64 &externalStructureId);
    void loadFieldInfosForEntity(const QString &entityAlias);
    bool getFieldInfo(const QString &entityAlias, const QString &fieldName, FieldInfo &info) const;
    bool isEntityLinkType(const InformationStructureHelper::FieldPointer &field, QString &linkTableAlias);
    QVariant convertFieldValueToDbValue(const FieldInfo &info, const QString &text) const;
    // Whether a field takes a cell's text as it is (a text field), and the
    // value of a cell for it (cellValue of takesText, known once per field).
    static bool takesText(const FieldInfo &info);
    static QVariant cellValue(const FieldInfo &info, const QString &text, bool isText);
    bool importData(quint64 protocolId, quint64 structureId, quint64 ruleId, const QString &fileName);
    quint64 getLinkValueId(const QString &linkTable, const QString &searchField, const QString &value,
                           const QString &extraCondition, bool create);

private:
    bool fail(const QString &text);
    bool readProtocolIds(quint64 protocolId, const QString &first, const QString &second, quint64 &firstId,
                         quint64 &secondId);
    InformationStructureHelper *createStructure(quint64 id, bool showProgress);
    void runImport(quint64 protocolId, quint64 structureId, quint64 ruleId, const QString &fileName);
    QString linkTableOf(const InformationStructureHelper::FieldPointer &field, const QString &receivingAlias);
    // The table a link names and the field its records are found by; the
    // failure's text when either is unknown.
    QString linkSearchOf(const InformationStructureHelper::FieldPointer &field, const QString &receivingAlias,
                         quint64 protocolId, QString &linkTable, QString &searchField);
    quint64 resolveLink(const InformationStructureHelper::FieldPointer &field, const QString &receivingAlias,
                        quint64 protocolId, const QString &value);
    QString trimmed(QString value) const;
    CsvSearchIndex *makeSearchIndex(const QString &alias, const QString &purpose,
                                    const QList<InformationStructureHelper::FieldPointer> &searchFields,
                                    quint64 classifier, bool &storedAsWritten);
    static bool setsRecordKey(const QList<FieldInfo> &fields);
    // links: whether each search field is a link (isEntityLinkType).
    bool writtenSearchParts(const QList<InformationStructureHelper::FieldPointer> &searchFields,
                            const QVector<bool> &links, const QList<FieldInfo> &fields, const QSet<QString> &written,
                            QStringList &parts);
    CsvSearchIndex::Condition textSearchCondition(const FieldInfo &info, const QString &value) const;

    bool error = false;
    QString lastErrorText;
    QMap<QString, QHash<QString, FieldInfo>> entityFieldInfos;
    QList<InformationStructureHelper *> structures;
    QString separator;
    QByteArray encoding;
    // The text separator of the program's own CSV files unless one is set.
    QString textSeparator = QStringLiteral("\"");
    bool clearBeforeLoad = false;
    bool archiveOldItems = false;
    bool makeInTransaction = true;
    bool stopOnCancel = false;
    bool trimValuesBegin = false;
    bool trimValuesEnd = false;
    bool searchEachRow = false;
    bool usedSearchIndex = false;
    int searchIndexPeak = 0;
    qint64 heldPeak = 0;
    qint64 rowsHeldAtMost = csv::MaxRecordBytes;
    // The rows of one query of the search index, and the size of a
    // dictionary read whole for a file of several batches (at least four
    // times the file's rows; negative: never).
    int searchBatchRows = 1000;
    qint64 wholeDictionaryUpTo = 200000;
    // The values of one statement of deferred inserts, well below the
    // 65,535 parameters of a PostgreSQL statement.
    static constexpr int maxDeferredBinds = 20000;
    // The updates that go to the connection's thread in one visit at most
    // (their values held until then).
    static constexpr int queuedUpdatesAtMost = 200;
    CsvSearchIndex *searchIndex = nullptr;
    // Inserts the new records waiting to go together (set while an import
    // defers them): before a query may look at the dictionary.
    std::function<bool()> flushPendingInserts;
    int countUpdatedItems = 0;
    int countInsertesItems = 0;
    int countSkippedItems = 0;
    InformationStructureHelper *receiverStructure = nullptr;
    InformationStructureHelper *sourceStructure = nullptr;
    QHash<QString, QPair<quint64, bool>> unsiHash;
    CsvLinkCache linkCache;
};
