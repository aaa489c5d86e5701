/*
 * Makes and checks the salted MD5 digests of exchange content, and validates XML documents against
 * a schema. Digests exist for bytes in memory and for files; the file forms work in chunks, and
 * their result depends on the chunk size. The checking methods put a placeholder where the stored
 * hash stands and digest the result. Validation passes schema and document through OutsideXml
 * first and only then hands them to Qt's validator, whose messages come back through
 * MessageHandlerValidator as ExchangeData::sendMessage signals.
 */
#include "exchangedata.h"
#include "outsidexml.h"

#include "dbtable.h"
#include "queryexecutor.h"
#include "translator.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QXmlSchema>
#include <QXmlSchemaValidator>

namespace {

// Mixed into every digest; every writer and checker of exchange files uses
// this one value.
const QByteArray digestSalt = QByteArrayLiteral("zv-exchange-digest-salt!");
// Part of the digest's definition, not just a buffer size: longer content is digested chunk by
// chunk and the joined hex digests are digested again. 70000000 bytes give three chunks, so 96 hex
// characters go into the last digest. Another value changes the digest of larger files.
const qint64 digestChunkSize = 30000000;

static_assert(sizeof("zv-exchange-digest-salt!") == 25, "the digest salt has 24 characters");

// Schemas are read from their text alone: an import or include names no
// file and no address that the validator would fetch (it reads them through
// its network access manager, file URLs included, so every request is
// turned into one for an empty address, which fails).
class NoExternalResources : public QNetworkAccessManager
{
protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        Q_UNUSED(request)
        return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl()), data);
    }
};

NoExternalResources *noExternalResources()
{
    // Made on first use and never deleted, because the schema and validator objects keep only a
    // plain pointer to it.
    static NoExternalResources *manager = new NoExternalResources();
    return manager;
}

bool loadSchema(QXmlSchema &schema, const QString &xsd)
{
    // Set before load(), which already resolves the schema's imports and includes.
    schema.setNetworkAccessManager(noExternalResources());
    return schema.load(xsd.toUtf8(), QUrl()) && schema.isValid();
}

// The position of the first occurrence of needle in the file, -1 when none;
// read in chunks that overlap by the needle's length.
qint64 findInFile(QFile &file, const QByteArray &needle)
{
    // indexOf() reports an empty needle at 0, which would pass for a match.
    if (needle.isEmpty())
        return -1;
    const qint64 chunk = 8 * 1024 * 1024;
    qint64 position = 0;
    while (true) {
        if (!file.seek(position))
            return -1;
        // A match across a chunk border is still whole in one block. With a 32-byte needle the
        // block is 8388639 bytes and the step 8388608: a match at 8388607 is found in the first
        // block, one at 8388608 at the start of the second.
        const QByteArray block = file.read(chunk + needle.size() - 1);
        if (block.isEmpty())
            return -1;
        const int found = block.indexOf(needle);
        if (found >= 0)
            return position + found;
        if (block.size() < chunk + needle.size() - 1)
            return -1;
        position += chunk;
    }
}

} // namespace

QString ExchangeData::getHashSum(const QByteArray &data)
{
    // The salt follows the 32 hex characters of the first digest, not the data itself;
    // checkFileHashSum repeats these two steps by hand and must stay in step.
    const QByteArray first = QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(QCryptographicHash::hash(first + digestSalt, QCryptographicHash::Md5).toHex());
}

QString ExchangeData::getHashSum(const QString &text)
{
    return getHashSum(text.toUtf8());
}

// Reads from the start whatever the file's position, and moves it. A closed file gives an empty
// string, an empty file the digest of empty text. With a single chunk the result equals getHashSum
// of the same bytes.
QString ExchangeData::getHashSum(QFile &file)
{
    if (!file.isOpen())
        return QString();
    file.seek(0);
    if (file.atEnd())
        return getHashSum(QString());
    QString accumulated;
    int chunks = 0;
    while (!file.atEnd()) {
        const QByteArray block = file.read(digestChunkSize);
        // A failed read can return nothing while atEnd() stays false; without this the loop would
        // not end.
        if (block.isEmpty())
            break;
        accumulated += getHashSum(block);
        ++chunks;
    }
    return chunks == 1 ? accumulated : getHashSum(accumulated);
}

// Gives the digest getHashSum(QFile &) gives for a file of the same bytes, so the two chunk loops
// must change together.
QString ExchangeData::getFileHashSum(const QByteArray &content)
{
    if (content.isEmpty())
        return getHashSum(QString());
    QString accumulated;
    int chunks = 0;
    // The offset is 64-bit because its last step may pass the int range: for 2147000000 bytes it
    // goes from 2130000000 to 2160000000.
    for (qint64 at = 0; at < content.size(); at += digestChunkSize, ++chunks)
        accumulated += getHashSum(content.mid(int(at), int(digestChunkSize)));
    return chunks == 1 ? accumulated : getHashSum(accumulated);
}

// Only the first occurrence of the hash is replaced, and the caller's data stays changed, whatever
// the outcome. An empty placeholder digests the data as it is. The digest is taken in one piece,
// without chunks.
bool ExchangeData::checkHashSum(QByteArray &data, const QString &hash, const QString &placeholder)
{
    if (!placeholder.isEmpty()) {
        const QByteArray stored = hash.toUtf8();
        const int at = data.indexOf(stored);
        if (at >= 0 && !stored.isEmpty())
            data.replace(at, stored.size(), placeholder.toUtf8());
    }
    return getHashSum(data) == hash;
}

// Writes the placeholder into the file itself, which needs write access and leaves the file
// changed. The bytes are overwritten in place and nothing after them moves.
bool ExchangeData::checkHashSum(QFile &file, const QString &hash, const QString &placeholder)
{
    if (!file.isOpen())
        return false;
    if (!placeholder.isEmpty() && file.size() > 0) {
        const qint64 at = findInFile(file, hash.toUtf8());
        if (at >= 0 && file.seek(at))
            file.write(placeholder.toLatin1());
        file.flush();
    }
    return hash == getHashSum(file);
}

// Leaves the file's content untouched: the placeholder is put only into the bytes being digested.
// The digest is chunked when no hash is found or the lengths match, otherwise taken in one piece.
bool ExchangeData::checkFileHashSum(QFile &file, const QString &hash, const QString &placeholder)
{
    if (!file.isOpen())
        return false;
    const QByteArray stored = hash.toUtf8();
    const QByteArray put = placeholder.toUtf8();
    const qint64 at = stored.isEmpty() || put.isEmpty() ? -1 : findInFile(file, stored);
    if (!file.seek(0))
        return false;
    if (at < 0 || put.size() == stored.size()) {
        if (file.atEnd())
            return getHashSum(QString()) == hash;
        QString accumulated;
        int chunks = 0;
        qint64 offset = 0;
        while (!file.atEnd()) {
            QByteArray block = file.read(digestChunkSize);
            if (block.isEmpty())
                break;
            // The placeholder's bytes that fall into this chunk.
            if (at >= 0) {
                // A placeholder may straddle two chunks. For 32 bytes at 29999990, the first chunk
                // takes bytes 0 to 9 and the second, at offset 30000000, bytes 10 to 31.
                const qint64 from = qMax(at, offset);
                const qint64 to = qMin(at + put.size(), offset + block.size());
                for (qint64 i = from; i < to; ++i)
                    block[int(i - offset)] = put.at(int(i - at));
            }
            accumulated += getHashSum(block);
            offset += block.size();
            ++chunks;
        }
        return (chunks == 1 ? accumulated : getHashSum(accumulated)) == hash;
    }
    // With unequal lengths the digest is the one checkHashSum(QByteArray &) makes after its
    // replacement, fed in three parts: the bytes before the hash, the placeholder, the bytes after
    // the hash.
    QCryptographicHash digest(QCryptographicHash::Md5);
    const auto add = [&](qint64 from, qint64 to) {
        if (!file.seek(from))
            return false;
        while (from < to) {
            // Capped at the range's end, so that no byte of the stored hash enters the digest.
            const QByteArray block = file.read(qMin<qint64>(8 * 1024 * 1024, to - from));
            if (block.isEmpty())
                return false;
            digest.addData(block);
            from += block.size();
        }
        return true;
    };
    if (!add(0, at))
        return false;
    digest.addData(put);
    if (!add(at + stored.size(), file.size()))
        return false;
    const QByteArray first = digest.result().toHex();
    return QString::fromLatin1(QCryptographicHash::hash(first + digestSalt, QCryptographicHash::Md5).toHex()) == hash;
}

// Reads one flag of the protocol: РасчетХэшКода where the table has that field, otherwise
// ДобавлятьПП. False also stands for an unknown protocol or a failed query.
bool ExchangeData::calcHashProtocol(qulonglong protocolId)
{
    if (!objectTranslator || !queryExecutor)
        return false;
    const DBTablePointer table = objectTranslator->getDBTable(QStringLiteral("ПротоколыОбмена"));
    if (!table)
        return false;
    const bool hasHashField = !table->getFieldOnAlias(QStringLiteral("РасчетХэшКода")).isNull();
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT %2 ПротоколыОбмена.ДобавлятьПравилаПреобразоыванияВФайлВыгрузки AS ДобавлятьПП FROM "
                       "Справочники.ПротоколыОбмена AS ПротоколыОбмена WHERE ПротоколыОбмена.Код= %1")
            .arg(QString::number(protocolId),
                 hasHashField ? QStringLiteral("ПротоколыОбмена.РасчетХэшКода AS РасчетХэшКода, ") : QString()),
        QueryExecutor::QueryParams(5), false, QueryBindValueList(), QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    if (!result.result || result.isEmpty())
        return false;
    return result.getRecordValue(hasHashField ? QStringLiteral("РасчетХэшКода") : QStringLiteral("ДобавлятьПП")).toBool();
}

bool ExchangeData::schemaXSDIsValid(const QString &xsd)
{
    // A schema is a text of the protocol's, read as text from outside.
    if (!OutsideXml::check(xsd))
        return false;
    QXmlSchema schema;
    return loadSchema(schema, xsd);
}

int ExchangeData::validateXML(const QString &xsd, QFile &file)
{
    return validate(xsd, &file, QByteArray());
}

int ExchangeData::validateXML(const QString &xsd, const QByteArray &data)
{
    return validate(xsd, nullptr, data);
}

// Returns 0 for a valid document, 1 for one refused or invalid, 2 when the check could not be
// made. A null file means the document is in data. The file must come in closed, since it is
// opened here.
int ExchangeData::validate(const QString &xsd, QFile *file, const QByteArray &data)
{
    errorsValidateXML.clear();
    // The schema and the document are read first without a DTD and with
    // their nesting capped: the validator recurses with the document's
    // depth and a hundred thousand levels exhaust its stack.
    OutsideXml::Error refused;
    if (!OutsideXml::check(xsd, &refused))
        return 2;
    QXmlSchema schema;
    if (!loadSchema(schema, xsd))
        return 2;
    if (file && (!file->exists() || !file->open(QIODevice::ReadOnly)))
        return 2;
    const bool checked = file ? OutsideXml::check(file, &refused) : OutsideXml::check(data, &refused);
    // The check above has read the device; the validator needs it from the start again.
    if (file && !file->seek(0))
        return 2;
    if (!checked) {
        sendMessage(QStringLiteral("%1 (строка %2)").arg(refused.message).arg(refused.line));
        if (file)
            file->close();
        return 1;
    }
    int result = 2;
    try {
        QXmlSchemaValidator validator(schema);
        MessageHandlerValidator handler;
        validator.setMessageHandler(&handler);
        validator.setNetworkAccessManager(noExternalResources());
        // Direct, so that each message is passed on during validate(), while the local handler
        // still exists.
        connect(&handler, &MessageHandlerValidator::sendMessage, this, &ExchangeData::sendMessage,
                Qt::DirectConnection);
        const bool valid = file ? validator.validate(file, QUrl::fromLocalFile(QFileInfo(*file).absoluteFilePath()))
                                : validator.validate(data, QUrl());
        result = valid ? 0 : 1;
    } catch (...) {
        result = 2;
    }
    if (file)
        file->close();
    return result;
}

// Only the description is passed on; the position is dropped, so these messages carry no line
// number of their own, unlike the refusal message in validate().
void MessageHandlerValidator::handleMessage(QtMsgType type, const QString &description, const QUrl &identifier,
                                            const QSourceLocation &sourceLocation)
{
    Q_UNUSED(type)
    Q_UNUSED(identifier)
    Q_UNUSED(sourceLocation)
    emit sendMessage(description);
}
