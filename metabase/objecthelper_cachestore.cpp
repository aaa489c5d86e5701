// The stored start-up form of the metadata caches: the blob's header, the
// payload's writer and reader, the metabase fingerprint and the rows of the
// cache table.

#include "objecthelper_cachestore.h"

#include "dbutils.h"
#include "log.h"
#include "querybindvalue.h"
#include "systemutils.h"

#include <QCryptographicHash>
#include <QSqlQuery>

#include <cstring>

namespace metacachestore {

// Goes into the class_version column on save and is matched on every read and delete here, so rows
// of object_cache under another class_version are left alone.
const char classVersion[] = "QT.metacache";

namespace {

constexpr char magic[4] = {'Z', 'V', 'M', 'C'};
// magic, format version, kind, fingerprint length; then the fingerprint,
// the payload length and the check sum.
constexpr qsizetype fixedHeaderSize = 4 + 4 + 4 + 4;
// Payload length and check sum, eight bytes each. With a 32-byte fingerprint the payload starts at
// 16 + 32 + 16 = 64.
constexpr qsizetype trailerHeaderSize = 8 + 8;

// Seven bits a byte, lowest first; the top bit says that another byte follows. 300 becomes 0xAC
// 0x02: its low seven bits are 0x2C, marked with 0x80, and 300 >> 7 is 2. Ten bytes hold the full
// 64 bits, and the do loop writes one byte even for 0.
void appendNumber(QByteArray &out, quint64 value)
{
    char buffer[10];
    int n = 0;
    do {
        char byte = char(value & 0x7f);
        value >>= 7;
        if (value != 0)
            byte = char(byte | 0x80);
        buffer[n++] = byte;
    } while (value != 0);
    out.append(buffer, n);
}

// Lowest byte first by shifting, so the header reads the same whatever the machine's byte order.
void appendFixed32(QByteArray &out, quint32 value)
{
    char buffer[4];
    for (int i = 0; i < 4; ++i)
        buffer[i] = char((value >> (8 * i)) & 0xff);
    out.append(buffer, 4);
}

void appendFixed64(QByteArray &out, quint64 value)
{
    char buffer[8];
    for (int i = 0; i < 8; ++i)
        buffer[i] = char((value >> (8 * i)) & 0xff);
    out.append(buffer, 8);
}

quint32 fixed32At(const char *p)
{
    quint32 value = 0;
    // The cast to quint8 matters where char is signed: 0xFF would otherwise widen to 0xFFFFFFFF
    // and overwrite the higher bytes.
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(p[i])) << (8 * i);
    return value;
}

quint64 fixed64At(const char *p)
{
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value |= quint64(quint8(p[i])) << (8 * i);
    return value;
}

} // namespace

// A 64-bit check sum, eight bytes a step: a cut or a changed byte of a
// payload is caught before any record is read.
quint64 checkSum(const char *data, qsizetype size)
{
    constexpr quint64 prime = Q_UINT64_C(0x100000001b3);
    // The size is mixed into the start value, so payloads of different length start from different
    // values.
    quint64 hash = Q_UINT64_C(0xcbf29ce484222325) ^ quint64(size);
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        // Copied instead of read through a cast pointer, because the payload can start at any
        // address. The word has the machine's byte order, so the sum agrees only between machines
        // of the same order.
        std::memcpy(&word, data + i, 8);
        hash = (hash ^ word) * prime;
        // Multiplying carries a change only towards the higher bits; the shift brings it back into
        // the lower ones before the next word.
        hash ^= hash >> 29;
    }
    // The last one to seven bytes go in singly: 20 bytes make two steps of eight and four of one.
    for (; i < size; ++i)
        hash = (hash ^ quint8(data[i])) * prime;
    hash ^= hash >> 32;
    return hash;
}

namespace {

QString quotedName(const QString &name)
{
    // Quotes inside the name are doubled, so a"b becomes "a""b" and stays a single SQL identifier.
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

// ---- writer --------------------------------------------------------------------------------

void Writer::number(quint64 value)
{
    appendNumber(body, value);
}

void Writer::text(const QString &value)
{
    // 0 stands for the null text: a column read as NULL stays null.
    if (value.isNull()) {
        appendNumber(body, 0);
        return;
    }
    // The body holds only the text's number, and a repeated text is stored once: "id", "name",
    // "id" puts 1, 2, 1 into the body. An empty but non-null text gets a number of its own and so
    // stays distinct from null.
    auto it = textIndex.constFind(value);
    if (it == textIndex.cend()) {
        // The number is taken before the append, so the first text gets 1 and 0 stays free for
        // null.
        it = textIndex.insert(value, quint32(texts.size() + 1));
        texts.append(value);
    }
    appendNumber(body, it.value());
}

// Works as text() does but numbers its own table: 1 here and 1 there are different values. A
// reader must therefore call bytes() exactly where the writer did.
void Writer::bytes(const QByteArray &value)
{
    if (value.isNull()) {
        appendNumber(body, 0);
        return;
    }
    auto it = bytesIndex.constFind(value);
    if (it == bytesIndex.cend()) {
        it = bytesIndex.insert(value, quint32(byteStrings.size() + 1));
        byteStrings.append(value);
    }
    appendNumber(body, it.value());
}

// Takes the records written since mark, an offset into the body, out of it. Texts and byte strings
// they refer to stay in the tables, so the numbers inside the piece remain valid for this writer's
// payload.
QByteArray Writer::cut(qsizetype mark)
{
    const QByteArray records = body.mid(int(mark));
    body.truncate(int(mark));
    return records;
}

// The tables go before the body because Reader loads both before the first record is asked for.
// The writer itself is left unchanged.
QByteArray Writer::finish() const
{
    QByteArray out;
    // Only an estimate for the reservation, with three bytes for each length number; append still
    // grows the array if it is too low.
    qsizetype size = body.size() + 16;
    for (const QString &t : texts)
        size += 2 * t.size() + 3;
    for (const QByteArray &b : byteStrings)
        size += b.size() + 3;
    out.reserve(int(size));
    appendNumber(out, quint64(texts.size()));
    for (const QString &t : texts) {
        // The length counts UTF-16 units, not bytes; the units follow raw, two bytes each.
        appendNumber(out, quint64(t.size()));
        out.append(reinterpret_cast<const char *>(t.constData()), 2 * t.size());
    }
    appendNumber(out, quint64(byteStrings.size()));
    for (const QByteArray &b : byteStrings) {
        appendNumber(out, quint64(b.size()));
        out.append(b);
    }
    out.append(body);
    return out;
}

// ---- reader --------------------------------------------------------------------------------

Reader::Reader(const char *data, qsizetype size) : pos(data), end(data + size)
{
    // The tests run left to right, so the tables are read only from a non-null pointer with a size
    // of zero or more. Afterwards pos stands at the first record. The reader keeps pointers into
    // the data, which must outlive it.
    if (!data || size < 0 || !readTables())
        broken = true;
}

quint64 Reader::number()
{
    // A failure sticks: once broken is set, each further read gives 0 or a null value and does not
    // move pos.
    if (broken)
        return 0;
    quint64 value = 0;
    // The shift runs from 0 to 63 in ten steps, matching the writer's longest number. If the tenth
    // byte still announces another, the loop ends and the data counts as broken.
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos == end) {
            broken = true;
            return 0;
        }
        const quint8 byte = quint8(*pos++);
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return value;
    }
    broken = true;
    return 0;
}

QString Reader::text()
{
    const quint64 index = number();
    // broken has to be tested as well as the range, since number() returns 0 on failure and 0 is
    // the valid number of the null text.
    if (broken || index >= quint64(texts.size())) {
        broken = true;
        return QString();
    }
    return texts.at(int(index));
}

QByteArray Reader::bytes()
{
    const quint64 index = number();
    if (broken || index >= quint64(byteStrings.size())) {
        broken = true;
        return QByteArray();
    }
    return byteStrings.at(int(index));
}

// Reads a number of elements that must each take at least one byte, so more elements than bytes
// left means broken data. This bounds what callers reserve: with 50 bytes left, a count of 51 is
// refused.
int Reader::count()
{
    const quint64 value = number();
    if (broken || value > quint64(end - pos)) {
        broken = true;
        return 0;
    }
    return int(value);
}

bool Reader::readTables()
{
    const int textCount = count();
    if (broken)
        return false;
    texts.reserve(textCount + 1);
    // The null text fills place 0, so the writer's numbers from 1 up index the list directly.
    texts.append(QString());
    for (int i = 0; i < textCount; ++i) {
        const quint64 length = number();
        // The bytes left are halved instead of doubling the length, because doubling a huge length
        // could wrap round to a small number and pass.
        if (broken || length > quint64(end - pos) / 2)
            return false;
        // A length of 0 yields an empty text that is not null, keeping the distinction the writer
        // made.
        QString value = length == 0 ? QString(QLatin1String("")) : QString(int(length), Qt::Uninitialized);
        // A byte copy, since pos can be odd and so not aligned for UTF-16 units.
        if (length != 0)
            std::memcpy(static_cast<void *>(value.data()), pos, size_t(2 * length));
        pos += 2 * length;
        texts.append(value);
    }
    const int bytesCount = count();
    if (broken)
        return false;
    byteStrings.reserve(bytesCount + 1);
    byteStrings.append(QByteArray());
    for (int i = 0; i < bytesCount; ++i) {
        const quint64 length = number();
        if (broken || length > quint64(end - pos))
            return false;
        // Copies the bytes out of the payload; an empty string is again made non-null.
        byteStrings.append(length == 0 ? QByteArray("") : QByteArray(pos, int(length)));
        pos += length;
    }
    return true;
}

// ---- blob ----------------------------------------------------------------------------------

QByteArray frame(Kind kind, const QByteArray &fingerprint, const QByteArray &payload)
{
    // The order and widths here must match the offsets unframe reads. A 32-byte fingerprint and a
    // 100-byte payload give a blob of 164 bytes.
    QByteArray blob;
    blob.reserve(int(fixedHeaderSize + fingerprint.size() + trailerHeaderSize + payload.size()));
    blob.append(magic, 4);
    appendFixed32(blob, formatVersion);
    appendFixed32(blob, quint32(kind));
    appendFixed32(blob, quint32(fingerprint.size()));
    blob.append(fingerprint);
    appendFixed64(blob, quint64(payload.size()));
    appendFixed64(blob, checkSum(payload.constData(), payload.size()));
    blob.append(payload);
    return blob;
}

// Each check relies on the ones before it. The offset and size are set only on success and point
// into the blob, with nothing copied; reason may be null and is filled only on refusal.
bool unframe(const QByteArray &blob, Kind kind, const QByteArray &fingerprint, qsizetype *payloadOffset,
             qsizetype *payloadSize, QString *reason)
{
    const auto refuse = [reason](const char *why) {
        if (reason)
            *reason = QLatin1String(why);
        return false;
    };
    const char *data = blob.constData();
    const qsizetype size = blob.size();
    // The size is tested first, which also covers the three numbers read from the fixed header
    // below.
    if (size < fixedHeaderSize || std::memcmp(data, magic, 4) != 0)
        return refuse("not a stored cache form");
    if (fixed32At(data + 4) != formatVersion)
        return refuse("another format version");
    if (fixed32At(data + 8) != quint32(kind))
        return refuse("another kind of cache");
    const quint32 fingerprintSize = fixed32At(data + 12);
    // Summed in 64 bits, so a huge stored length cannot wrap and pass. The subtraction cannot go
    // below zero after the first size check.
    if (quint64(fingerprintSize) + trailerHeaderSize > quint64(size - fixedHeaderSize))
        return refuse("cut short");
    // The raw wrapper compares in place without copying. An empty fingerprint is refused because
    // fetch leaves it empty on failure, and two empty ones would compare equal.
    if (QByteArray::fromRawData(data + fixedHeaderSize, int(fingerprintSize)) != fingerprint || fingerprint.isEmpty())
        return refuse("built from other metadata");
    const qsizetype offset = fixedHeaderSize + fingerprintSize + trailerHeaderSize;
    const quint64 length = fixed64At(data + fixedHeaderSize + fingerprintSize);
    // Must match exactly, so bytes after the payload are refused too. Only then is the length fit
    // to bound the check sum.
    if (length != quint64(size - offset))
        return refuse("cut short or overlong");
    if (fixed64At(data + fixedHeaderSize + fingerprintSize + 8) != checkSum(data + offset, qsizetype(length)))
        return refuse("damaged");
    *payloadOffset = offset;
    *payloadSize = qsizetype(length);
    return true;
}

// ---- the database side ---------------------------------------------------------------------

bool available()
{
    if (!dbUtils || !dbUtils->isConnected(DBUtils::defaultConnectionName))
        return false;
    // Without a systemUtils object the answer is the same as when no application server exists.
    return !(systemUtils && systemUtils->isAppServerExist());
}

namespace {

QString literal(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString storedBlobQuery(const QString &key)
{
    // LIMIT 1 also lets fetch embed this as a scalar subquery, which PostgreSQL rejects if it
    // returns several rows. Both values go into one arg call, so a %2 inside a key is not taken
    // for a placeholder.
    return QStringLiteral("SELECT serialized_data FROM s_service.object_cache WHERE class_version = %1 AND "
                          "table_name = %2 ORDER BY id DESC LIMIT 1")
        .arg(literal(QLatin1String(classVersion)), literal(key));
}

QByteArray decodedBlob(const QString &text)
{
    // Strict decoding: a single illegal character gives an empty array instead of partial data,
    // and decodeStored treats that as nothing stored.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

} // namespace

// Gets the blob and the present fingerprint in two statements. Every early return leaves the
// fingerprint empty, which callers must read as unknown, even where the blob has already been
// filled. With an empty key no blob is read.
Stored fetch(const QString &key, const QString &metaSchema, const QStringList &metaTables,
             const QStringList &extraTables, const QByteArray &extra)
{
    Stored stored;
    if (!dbUtils)
        return stored;
    const QString generationTable = QStringLiteral("s_service.metabase_generation");
    QStringList names;
    for (const QString &table : metaTables)
        names.append(metaSchema + QLatin1Char('.') + table);
    names += extraTables;
    // Each name as a regclass literal of quoted identifiers: the catalogue
    // is searched by the names' index, not scanned.
    QStringList nameLiterals;
    // Only the first dot separates schema from table. to_regclass gives NULL for a missing table,
    // not an error, so that table just drops out of the catalogue text.
    for (const QString &name : qAsConst(names))
        nameLiterals.append(QStringLiteral("to_regclass(%1)")
                                .arg(literal(quotedName(name.section(QLatin1Char('.'), 0, 0)) + QLatin1Char('.')
                                             + quotedName(name.section(QLatin1Char('.'), 1)))));

    // First statement: the tables as they are in the catalogue (and whether
    // the generation trigger counts the changes of each), whether there is
    // a generation table, and the stored blob.
    const QString connection = DBUtils::defaultConnectionName;
    // Not forward-only: a forward-only result is read from the socket by
    // the caller's thread row by row, racing the connection's thread, which
    // keeps the socket (a crash in the driver's PQgetResult was seen so).
    QSqlQuery query(dbUtils->getDb(connection));
    // Each table found gives an entry such as meta.items:16420:1, holding name, oid and trigger
    // flag. The oid changes when a table is dropped and created again. The ORDER BY keeps the
    // text, and so the hash, equal for an equal state.
    bool ok = dbUtils->execQueryWithoutPrepare(
        QStringLiteral("SELECT (SELECT string_agg(n.nspname || '.' || c.relname || ':' || c.oid || ':' || EXISTS "
                       "(SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid AND t.tgname = 'tr_metabase_generation' "
                       "AND t.tgenabled = 'A')::int, ',' ORDER BY n.nspname, c.relname) FROM pg_class c JOIN "
                       "pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p') AND c.oid IN (%1)), "
                       "to_regclass('%2') IS NOT NULL, %3")
            .arg(nameLiterals.join(QLatin1String(", ")), generationTable,
                 key.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('(') + storedBlobQuery(key) + QLatin1Char(')')),
        query, false, connection)
        && query.next();
    QString catalogue;
    bool generations = false;
    if (ok) {
        catalogue = query.value(0).toString();
        generations = query.value(1).toBool();
        if (!key.isEmpty() && !query.isNull(2))
            stored.blob = decodedBlob(query.value(2).toString());
    }
    // The values are copied out first, as the same query object is used again for the second
    // statement.
    dbUtils->clearQuery(query, connection);
    if (!ok || catalogue.isEmpty())
        return stored;

    // Second statement: the generations of the schemas whose tables the
    // trigger counts, and a scan of each table it does not.
    QStringList countedSchemas;
    QStringList parts;
    for (const QString &entry : catalogue.split(QLatin1Char(','))) {
        const QStringList fields = entry.split(QLatin1Char(':'));
        // A table name holding a colon or a comma upsets the split; the result is then no
        // fingerprint instead of a wrong one.
        if (fields.size() != 3)
            return stored;
        const QString schema = fields.at(0).section(QLatin1Char('.'), 0, 0);
        const QString table = fields.at(0).section(QLatin1Char('.'), 1);
        if (generations && fields.at(2) == QLatin1String("1")) {
            if (!countedSchemas.contains(schema))
                countedSchemas.append(schema);
            continue;
        }
        // xmin is the transaction that wrote a row version, so inserts, updates and deletes show
        // in these figures. Rows with 700, 700 and 705 in table 16420 give 16420:3:705:2105. The
        // coalesce turns an empty table into 16420:0:0:0; a NULL would make concat_ws drop the
        // part.
        parts.append(QStringLiteral("(SELECT '%1:' || count(*) || ':' || coalesce(max(x), 0) || ':' || "
                                    "coalesce(sum(x), 0) FROM (SELECT xmin::text::bigint AS x FROM %2.%3) r)")
                         .arg(fields.at(1), quotedName(schema), quotedName(table)));
    }
    if (!countedSchemas.isEmpty()) {
        QStringList literals;
        for (const QString &schema : qAsConst(countedSchemas))
            literals.append(literal(schema));
        // One part covers all counted schemas, for example "generations meta=12,sys=7", so their
        // tables need no scan.
        parts.prepend(QStringLiteral("(SELECT 'generations ' || coalesce(string_agg(schema_name || '=' || generation, "
                                     "',' ORDER BY schema_name), '') FROM s_service.metabase_generation WHERE "
                                     "schema_name IN (%1))")
                          .arg(literals.join(QLatin1String(", "))));
    }
    ok = dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT concat_ws(';', %1)").arg(parts.join(QLatin1String(", "))),
                                          query, false, connection)
         && query.next();
    QString counts;
    if (ok)
        counts = query.value(0).toString();
    dbUtils->clearQuery(query, connection);
    if (!ok || counts.isEmpty())
        return stored;

    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The names are hashed in the order given, so callers must keep that order. A requested table
    // that does not exist still counts here. The line feeds separate the pieces.
    hash.addData(names.join(QLatin1Char(',')).toUtf8());
    hash.addData("\n", 1);
    hash.addData(catalogue.toUtf8());
    hash.addData("\n", 1);
    hash.addData(counts.toUtf8());
    hash.addData("\n", 1);
    hash.addData(extra);
    // The only place the fingerprint is set: a non-empty one, 32 bytes long, means both statements
    // succeeded.
    stored.fingerprint = hash.result();
    return stored;
}

QByteArray fingerprint(const QString &metaSchema, const QStringList &metaTables, const QStringList &extraTables,
                       const QByteArray &extra)
{
    return fetch(QString(), metaSchema, metaTables, extraTables, extra).fingerprint;
}

bool decodeStored(const Stored &stored, Kind kind, const char *caller, const std::function<bool(Reader &)> &decode)
{
    // Without a fingerprint there is nothing to compare the blob with, so this returns without a
    // log line.
    if (stored.fingerprint.isEmpty())
        return false;
    qsizetype offset = 0;
    qsizetype size = 0;
    QString reason;
    if (stored.blob.isEmpty()) {
        reason = QStringLiteral("none stored");
    } else if (unframe(stored.blob, kind, stored.fingerprint, &offset, &size, &reason)) {
        // The reader points into stored.blob, so decode must not keep it after returning. A false
        // result can also follow a decode that had already read some records.
        Reader reader(stored.blob.constData() + offset, size);
        if (decode(reader))
            return true;
        reason = QStringLiteral("unreadable records");
    }
    ZV_LOG(Log::Messages) << QString::fromLatin1(caller) + QLatin1String("::Stored start-up form not used:") << reason;
    return false;
}

QByteArray load(const QString &key)
{
    if (!dbUtils)
        return QByteArray();
    const QString connection = DBUtils::defaultConnectionName;
    // Not forward-only: a forward-only result is read from the socket by
    // the caller's thread row by row, racing the connection's thread, which
    // keeps the socket (a crash in the driver's PQgetResult was seen so).
    QSqlQuery query(dbUtils->getDb(connection));
    QByteArray blob;
    // No matching row, a failed query and undecodable text all end as an empty array. The header
    // is not checked here; that is left to unframe.
    if (dbUtils->execQueryWithoutPrepare(storedBlobQuery(key), query, false, connection) && query.next())
        blob = decodedBlob(query.value(0).toString());
    dbUtils->clearQuery(query, connection);
    return blob;
}

// Replaces the key's row. Both parts of the statement see the same snapshot, so the DELETE does
// not touch the row being inserted. The blob is stored as Base64 text, which decodedBlob reverses;
// 300 bytes become 400 characters.
bool save(const QString &key, const QByteArray &blob)
{
    if (!dbUtils)
        return false;
    // One statement: the old rows of the key go and the new one comes in
    // together. Two programs storing at once may leave two rows; load reads
    // the latest.
    const bool ok = dbUtils->execQuery(
        QStringLiteral("WITH gone AS (DELETE FROM s_service.object_cache WHERE class_version = :old_version AND "
                       "table_name = :old_name) INSERT INTO s_service.object_cache (class_version, table_name, "
                       "serialized_data) VALUES (:class_version, :table_name, :serialized_data)"),
        QueryBindValueList{QueryBindValue(QStringLiteral("old_version"), QLatin1String(classVersion)),
                           QueryBindValue(QStringLiteral("old_name"), key),
                           QueryBindValue(QStringLiteral("class_version"), QLatin1String(classVersion)),
                           QueryBindValue(QStringLiteral("table_name"), key),
                           QueryBindValue(QStringLiteral("serialized_data"), QString::fromLatin1(blob.toBase64()))},
        static_cast<DBSerial *>(nullptr), false);
    if (!ok)
        ZV_LOG(Log::ErrorMessages) << "ObjectHelper::The start-up form of the caches was not stored" << key;
    return ok;
}

} // namespace metacachestore
