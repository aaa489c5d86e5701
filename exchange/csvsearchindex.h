#pragma once

#include "zvexchange_global.h"

#include "querybindvalue.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

// The records of the dictionary a CSV import writes, kept by the values of
// its search fields, so that finding a row's record costs no query of its
// own. The candidates of a batch of rows are read in one query (a batch
// without a text search field, or a long file on a dictionary not much
// larger than itself, reads the whole dictionary once). A record the import
// writes takes the values it was written with when the database stores them
// as they are (`assign`; the caller knows when), else it is read back by its
// id, so the index holds what the database holds. A row finds the record
// with the smallest id among those matching, as the query per row did
// ("ORDER BY Код LIMIT 1"). The reads go through the meta-query translator
// with the user's access filters, as that query did. What it holds is
// bounded by a batch of rows (and a dictionary read whole up to a cap), not
// by the file or the dictionary: each batch lets go of the one before.
//
// Only search fields whose equality the index reproduces exactly are kept:
// texts in a text or varchar column of a deterministic collation, and links
// (whole numbers); CsvDataImporter falls back to its query per row otherwise.
class ZVEXCHANGE_EXPORT CsvSearchIndex
{
public:
    struct Field
    {
        QString alias;
        bool link = false;
    };
    // What a row asks of one search field: a blank value of a string field
    // (NULL or ''), NULL, a value ("S" + text or "I" + id), or nothing (a
    // value that binds as NULL: "= NULL" finds no record).
    struct Condition
    {
        enum Kind { Blank, Null, Value, Never };
        Kind kind = Never;
        QString value;
        static Condition text(const QString &text) { return {Value, QStringLiteral("S") + text}; }
        static Condition id(quint64 id) { return {Value, QStringLiteral("I") + QString::number(id)}; }
    };

    CsvSearchIndex(const QString &tableAlias, const QList<Field> &fields, quint64 classifier);

    // The whole dictionary at once when it holds at most `limit` records
    // (each batch's query reads the whole table where the search field has
    // no database index; one read keeps a long file linear).
    bool loadAllUpTo(qint64 limit);
    // The candidates of these rows (their conditions of the text fields).
    bool fetch(const QList<QList<Condition>> &rows);
    // The records that match these rows now, read again whatever the index
    // holds (a dictionary read whole included), links among the conditions
    // (resolved): the rows not found are asked again just before their
    // insert, so that a record another session committed since the index
    // read it is found and updated instead of doubled.
    bool refetch(const QList<QList<Condition>> &rows);
    // A new batch of rows begins, the records written before it stored: the
    // index lets go of what the batches before read and wrote, so that it
    // holds one batch at a time (the next batch reads what it needs). A
    // dictionary read whole is kept while it holds at most maxHeld records
    // (negative: always), then let go the same way. Records found by links
    // alone are kept (such a batch cannot be read by itself).
    void startBatch(qint64 maxHeld);
    // The most records the index held at once.
    int largestHeld() const { return peak; }
    // The record's search values as the database holds them now.
    bool readBack(quint64 id);
    // The record's search values as written: one part per field, "N" for
    // NULL or a Condition's value.
    void assign(quint64 id, const QStringList &parts);
    // The smallest id of the records the row's conditions match; 0: none.
    quint64 find(const QList<Condition> &row) const;
    // The keys a record matching the row's conditions has (none when a
    // condition finds nothing), and the key of a record's parts.
    QStringList candidateKeys(const QList<Condition> &row) const;
    static QString keyOf(const QStringList &parts);

    QString getErrorText() const { return errorText; }
    int size() const { return keyById.size(); }

private:
    bool load(const QString &condition, const QueryBindValueList &binds);
    // The condition on the rows' values of the text fields (and of the
    // links, withLinks): false in *possible when no row can find a record;
    // *restricted when a field was asked about.
    void conditionOf(const QList<QList<Condition>> &rows, bool withLinks, QString &condition,
                     QueryBindValueList &binds, bool &possible, bool &restricted) const;
    void setKey(quint64 id, const QString *key);

    QString table;
    QList<Field> fields;
    quint64 classifier = 0;
    bool complete = false;
    bool linksOnly = false;
    int peak = 0;
    QHash<QString, QVector<quint64>> idsByKey;
    QHash<quint64, QString> keyById;
    QString errorText;
};
