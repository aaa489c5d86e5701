#pragma once

// The stored start-up form of the metadata caches: what the object helper's
// prepareCache and the translator's init build from the metabase, kept as
// one compact binary blob each in the cache table (s_service.object_cache,
// class version "QT.metacache").
//
// A blob is a header (magic, format version, kind, the fingerprint of the
// metabase it was built from, payload length and check sum) and a payload:
// a table of the distinct texts and byte strings, then flat records whose
// numbers are variable-length integers and whose texts are indices into the
// table. Decoding makes each distinct text once; the records share it.
//
// A blob is used only when its header matches in every part: another format
// version, kind or fingerprint, a wrong length or check sum make it be
// ignored, and the caller builds afresh and stores the new form. Every read
// of the payload is bounds-checked, so a cut or damaged blob is rejected,
// never read past its end.

#include "zvmetabase_global.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace metacachestore {

// The class version of the blobs' rows in the cache table.
ZVMETABASE_EXPORT extern const char classVersion[];
// Raised with every change of the layout of a payload (or of what the
// builders put into it): older blobs are then ignored.
constexpr quint32 formatVersion = 2;

enum class Kind : quint32 { ObjectHelper = 1, Translator = 2, ObjectUnitTexts = 3 };

// Builds a payload.
class ZVMETABASE_EXPORT Writer
{
public:
    void number(quint64 value);
    void flag(bool value) { number(value ? 1 : 0); }
    void text(const QString &value);
    void bytes(const QByteArray &value);
    // For records written once and referred to by index: the records
    // written since mark() are taken out of the payload (their texts stay
    // in the table) and put back with raw().
    qsizetype mark() const { return body.size(); }
    QByteArray cut(qsizetype mark);
    void raw(const QByteArray &records) { body.append(records); }
    // The table of texts and byte strings followed by the records.
    QByteArray finish() const;

private:
    QHash<QString, quint32> textIndex;
    QVector<QString> texts;
    QHash<QByteArray, quint32> bytesIndex;
    QVector<QByteArray> byteStrings;
    QByteArray body;
};

// Reads a payload. Once anything is out of place (an index beyond the
// tables, a length beyond the end, a count larger than what is left) the
// reader is broken for good: every read answers the empty value and ok()
// is false.
class ZVMETABASE_EXPORT Reader
{
public:
    Reader(const char *data, qsizetype size);
    bool ok() const { return !broken; }
    bool atEnd() const { return !broken && pos == end; }
    void fail() { broken = true; }

    quint64 number();
    bool flag() { return number() != 0; }
    QString text();
    QByteArray bytes();
    // A count of records that each take at least one byte: larger than
    // what is left breaks the reader.
    int count();

private:
    bool readTables();

    const char *pos = nullptr;
    const char *end = nullptr;
    bool broken = false;
    QVector<QString> texts;
    QVector<QByteArray> byteStrings;
};

// A fast 64-bit check sum of bytes (of a payload, of a file the caches read).
ZVMETABASE_EXPORT quint64 checkSum(const char *data, qsizetype size);

// The blob of a payload.
ZVMETABASE_EXPORT QByteArray frame(Kind kind, const QByteArray &fingerprint, const QByteArray &payload);
// Checks a blob against the kind, the current format version and the
// fingerprint; on success the payload starts at *payloadOffset and is
// *payloadSize bytes long. reason (optional) says why a blob was refused.
ZVMETABASE_EXPORT bool unframe(const QByteArray &blob, Kind kind, const QByteArray &fingerprint,
                               qsizetype *payloadOffset, qsizetype *payloadSize, QString *reason = nullptr);

// Whether the stored form can be used: a local connection (no application
// server, which hands out its caches itself).
ZVMETABASE_EXPORT bool available();
// The fingerprint of the rows of the given tables of the meta schema (and
// of the other schema-qualified tables in extraTables), with extra mixed
// in. A table whose changes the metabase generation counts (the trigger
// "tr_metabase_generation" of the platform script, enabled always) adds
// its schema's generation from s_service.metabase_generation; any other
// table adds the count of its rows and the sum and the maximum of their
// inserting transaction ids (one scan of the table). Either way any
// committed insert, update or delete changes the fingerprint. Tables that do
// not exist count as absent; empty on a failed statement (the stored form
// is then not used).
ZVMETABASE_EXPORT QByteArray fingerprint(const QString &metaSchema, const QStringList &metaTables,
                                         const QStringList &extraTables, const QByteArray &extra);
struct Stored
{
    QByteArray fingerprint;
    QByteArray blob;
};
// The fingerprint as above and the latest blob stored under the key, in
// two statements (one more per table the generation does not count).
ZVMETABASE_EXPORT Stored fetch(const QString &key, const QString &metaSchema, const QStringList &metaTables,
                               const QStringList &extraTables, const QByteArray &extra);
// Hands the payload of the fetched blob to decode when the blob is current
// (see unframe); true when decode took it whole. Otherwise (and when decode
// refuses) says why at level Messages under the caller's name.
ZVMETABASE_EXPORT bool decodeStored(const Stored &stored, Kind kind, const char *caller,
                                    const std::function<bool(Reader &)> &decode);
// The latest blob stored under the key; empty when there is none.
ZVMETABASE_EXPORT QByteArray load(const QString &key);
// Replaces the blob stored under the key.
ZVMETABASE_EXPORT bool save(const QString &key, const QByteArray &blob);

} // namespace metacachestore
