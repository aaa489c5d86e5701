/*
 * Makes and checks signed update packages: a build followed by a trailer that holds an Ed25519
 * signature, the build's length and a closing mark. sign and verify build the signed text with the
 * same statement function, from the build's identity, the package's file name and the build's
 * digest, so both must see the same values. verify also applies the roll-back rule and, on
 * success, cuts the trailer off, leaving the bare build. Its public keys can come from
 * trustedKeys, which joins a key file with the machine's settings through parsePublicKeys. The
 * remaining functions make key pairs and turn a private key into its public half.
 */
#include "updatepackage.h"

#include "filewriter.h"
#include "log.h"
#include "updatesettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtEndian>

#include <memory>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

// Sixteen characters and the closing zero, which is not written to the package.
const char UpdatePackage::magic[17] = "zvupdate-sig-v1\n";
// Must stay as long as magic, because verify reads the last 16 bytes before it knows which of the
// two trailers it has.
const char UpdatePackage::rollbackMagic[17] = "zvupdate-sig-v2\n";

namespace {

QString ru(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// These deleters let the unique_ptr aliases below release the OpenSSL objects on every way out of
// a function.
struct PkeyFree
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
struct BioFree
{
    void operator()(BIO *b) const { BIO_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// What OpenSSL notes of a failure here (a key that is none, the end of the
// PEM blocks) is not left in the thread's error queue for the TLS code
// that reads it next.
struct ErrorQueueClear
{
    ~ErrorQueueClear() { ERR_clear_error(); }
};

// The version as the signature names it: four numbers, so that "1.2" and
// "1.2.0.0" are one version.
QString versionText(const QString &version)
{
    return BuildVersion::fromString(version).toString();
}

// SHA-256 (hex) of the first length bytes of the open file; empty when
// they cannot be read.
QByteArray digestOfPrefix(QFile &file, qint64 length)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.seek(0))
        return QByteArray();
    QByteArray chunk;
    // Reads at most 1 MiB at a time, so a large build is not held in memory whole. A length of
    // 2621440 is read as 1048576, 1048576 and 524288 bytes if each read is filled. A length of 0
    // skips the loop and gives the digest of no data, which is not empty and so is not taken for a
    // failure.
    qint64 left = length;
    while (left > 0) {
        chunk = file.read(qMin<qint64>(left, 1 << 20));
        // A read error or a file that ends too early gives an empty result, not the digest of a
        // shorter part.
        if (chunk.isEmpty())
            return QByteArray();
        hash.addData(chunk);
        left -= chunk.size();
    }
    return hash.result().toHex();
}

// An Ed25519 public key has exactly 32 bytes. Anything else gives a null key, which verifies
// treats as a failed check.
Pkey rawPublicKey(const QByteArray &raw)
{
    if (raw.size() != 32)
        return Pkey();
    return Pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char *>(raw.constData()), 32));
}

// The 32 raw bytes of an Ed25519 public key, or nothing.
QByteArray rawOf(EVP_PKEY *key)
{
    // A null key is allowed, so callers can pass on the result of a failed parse. Keys of another
    // kind, such as RSA, also give an empty result.
    if (!key || EVP_PKEY_id(key) != EVP_PKEY_ED25519)
        return QByteArray();
    QByteArray raw(32, Qt::Uninitialized);
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    size_t length = 32;
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(raw.data()), &length) != 1 ||
        length != 32)
        return QByteArray();
    return raw;
}

// The four parts of a version, big-endian, as a roll-back trailer holds
// its ceiling; and back.
QByteArray versionBytes(const BuildVersion &v)
{
    QByteArray out(16, Qt::Uninitialized);
    const quint32 parts[4] = {quint32(v.major), quint32(v.minor), quint32(v.build), quint32(v.revision)};
    for (int i = 0; i < 4; ++i)
        qToBigEndian<quint32>(parts[i], out.data() + 4 * i);
    return out;
}

// Reads 16 bytes from the pointer, so the caller must have checked that they are there. verify
// does so by the trailer's size.
BuildVersion versionOfBytes(const char *bytes)
{
    BuildVersion v;
    v.major = qint32(qFromBigEndian<quint32>(bytes));
    v.minor = qint32(qFromBigEndian<quint32>(bytes + 4));
    v.build = qint32(qFromBigEndian<quint32>(bytes + 8));
    v.revision = qint32(qFromBigEndian<quint32>(bytes + 12));
    return v;
}

bool verifies(const QByteArray &rawKey, const QByteArray &message, const QByteArray &signature)
{
    const Pkey key = rawPublicKey(rawKey);
    const MdCtx ctx(EVP_MD_CTX_new());
    // Ed25519 hashes the message itself, so no digest may be named here, and the message must be
    // passed in one call.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a matching signature. A mismatch and an error give other values, negative ones
    // included, so the result must not be used as a plain truth value.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size())) == 1;
}

} // namespace

// Builds the exact bytes that are signed. sign and verify must get the same ones, so changing the
// order, the spelling or the first line makes packages signed earlier fail.
QByteArray UpdatePackage::statement(const QString &product, const QString &component, const QString &platform,
                                    const QString &architecture, const QString &version, const QString &fileName,
                                    const QByteArray &buildDigestHex, const QString &rollbackCeiling)
{
    const bool rollback = !rollbackCeiling.isEmpty();
    // The first line differs between the two kinds, so the signature of an ordinary package does
    // not pass for that of a roll-back.
    QByteArray out(rollback ? "zvupdate rollback package 2\n" : "zvupdate package 1\n");
    QList<QByteArray> fields{product.toUtf8(),      component.toUtf8(),
                             platform.toUtf8(),     architecture.toUtf8(),
                             versionText(version).toUtf8(), fileName.toUtf8(),
                             buildDigestHex.toLower()};
    if (rollback)
        fields.append(versionText(rollbackCeiling).toUtf8());
    // Each field is preceded by its length in UTF-8 bytes, so text cannot move from one field to
    // the next unnoticed: "ab" and "c" give 2:ab and 1:c, while "a" and "bc" give 1:a and 2:bc.
    for (const QByteArray &f : fields)
        out += QByteArray::number(f.size()) + ':' + f + '\n';
    return out;
}

// Checks the key, the name and the ceiling before the build is read, and signs before the package
// is opened for writing, so these failures leave an existing package alone. On failure it returns
// false and fills error if the pointer is not null.
bool UpdatePackage::sign(const QString &buildPath, const QString &packagePath, const UpdateInfo &identity,
                         const QByteArray &privateKeyPem, QString *error, const QString &rollbackCeiling)
{
    // Declared first and so destroyed last, after the OpenSSL objects below, which makes it clear
    // the queue on each way out.
    const ErrorQueueClear clearErrors;
    auto failWith = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const Bio bio(BIO_new_mem_buf(privateKeyPem.constData(), privateKeyPem.size()));
    const Pkey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return failWith(QStringLiteral("the signing key is not an Ed25519 private key in PEM"));
    // The file name is part of the signed text, so a package that is renamed after signing no
    // longer verifies.
    if (!NetEngineFileTransmitter::isPlainName(QFileInfo(packagePath).fileName()))
        return failWith(QStringLiteral("the package's file name is not a plain name"));
    const bool rollback = !rollbackCeiling.isEmpty();
    // The ceiling is the highest installed version that may go back to this build. For build 1.2
    // with ceiling 1.5, an installed 1.4 may go back and 1.6 may not. A ceiling below 1.2 would
    // fit no installation that is newer than the build.
    if (rollback && (!NetEngineFileTransmitter::isVersionText(rollbackCeiling) ||
                     BuildVersion::compare(BuildVersion::fromString(rollbackCeiling),
                                           BuildVersion::fromString(identity.version)) < 0))
        return failWith(QStringLiteral("the roll-back ceiling must be a version not below the build's own"));

    QFile build(buildPath);
    if (!build.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("the build %1 cannot be read").arg(buildPath));
    const qint64 length = build.size();
    const QByteArray digest = digestOfPrefix(build, length);
    if (digest.isEmpty())
        return failWith(QStringLiteral("the build %1 cannot be read").arg(buildPath));
    // The name comes from the package path, not from the build's, because verify knows only the
    // package's name.
    const QByteArray message =
        statement(identity.productName, identity.componentName, identity.platformName, identity.architectureName,
                  identity.version, QFileInfo(packagePath).fileName(), digest, rollbackCeiling);
    const MdCtx ctx(EVP_MD_CTX_new());
    QByteArray signature(signatureSize, Qt::Uninitialized);
    size_t signatureLength = size_t(signatureSize);
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &signatureLength,
                       reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size())) != 1 ||
        signatureLength != size_t(signatureSize))
        return failWith(QStringLiteral("signing failed"));

    // Beside the package's name and renamed once whole: a package the disk
    // refuses (its trailer, written last, is what it would lose) is no
    // signed package, and an older one there stays as it was.
    FileWriter out(packagePath);
    const auto notWritten = [&failWith, &out, &packagePath]() {
        return failWith(QStringLiteral("the package %1 cannot be written: %2").arg(packagePath, out.reason()));
    };
    if (!out.open())
        return notWritten();
    // Working out the digest has moved the read position to the end of the build, so the copy
    // starts over from the beginning.
    build.seek(0);
    while (!build.atEnd()) {
        const QByteArray chunk = build.read(1 << 20);
        // Nothing read before the end means a read error. Without this test the loop might not
        // end.
        if (chunk.isEmpty())
            return failWith(QStringLiteral("the build %1 cannot be read").arg(buildPath));
        if (!out.write(chunk))
            return notWritten();
    }
    // The trailer is the signature, for a roll-back the 16 bytes of the ceiling, the build's
    // length in 8 bytes, and the 16-byte mark. With a 64-byte signature that makes 88 bytes, or
    // 104 for a roll-back. verify finds the parts by counting from the end of the file.
    QByteArray trailer = signature;
    if (rollback)
        trailer += versionBytes(BuildVersion::fromString(rollbackCeiling));
    char lengthBytes[8];
    qToBigEndian<quint64>(quint64(length), lengthBytes);
    trailer.append(lengthBytes, 8);
    trailer.append(rollback ? rollbackMagic : magic, 16);
    if (!out.write(trailer) || !out.commit())
        return notWritten();
    return true;
}

// Goes from cheap tests to costly ones: the ending and the length first, then the digest of the
// whole build, the signature, and last the roll-back rule. The file is changed only after all of
// them have passed. A Valid result has removed the trailer, so the signature cannot be checked
// again on the same file.
UpdatePackage::Check UpdatePackage::verify(const QString &path, const UpdateInfo &identity,
                                           const QList<QByteArray> &publicKeys, const QString &installedVersion)
{
    const ErrorQueueClear clearErrors;
    if (publicKeys.isEmpty())
        return Check::NoKey;
    QFile file(path);
    // Write access is needed for the shortening at the end, so a package that can be read but not
    // written is reported as Unreadable.
    if (!file.open(QIODevice::ReadWrite))
        return Check::Unreadable;
    const qint64 size = file.size();
    if (size < trailerSize)
        return Check::Unsigned;
    if (!file.seek(size - 16))
        return Check::Unreadable;
    const QByteArray ending = file.read(16);
    if (ending.size() != 16)
        return Check::Unreadable;
    // The closing mark decides how long the trailer is and whether it holds a ceiling.
    const bool rollback = ending == QByteArray(rollbackMagic, 16);
    if (!rollback && ending != QByteArray(magic, 16))
        return Check::Unsigned;
    const int trailerLength = rollback ? rollbackTrailerSize : trailerSize;
    // The first size test used the shorter trailer. A file of 90 bytes that ends in the roll-back
    // mark passes that one but cannot hold 104 bytes.
    if (size < trailerLength)
        return Check::Unsigned;
    if (!file.seek(size - trailerLength))
        return Check::Unreadable;
    const QByteArray trailer = file.read(trailerLength);
    if (trailer.size() != trailerLength)
        return Check::Unreadable;
    // The length stands 24 bytes before the end in both kinds: 8 bytes of its own and 16 of the
    // mark.
    const quint64 length = qFromBigEndian<quint64>(trailer.constData() + trailerLength - 24);
    // The stored length must account for every byte before the trailer: a file of 1088 bytes with
    // an 88-byte trailer must name 1000. The conversion to qint64 further down relies on this
    // match.
    if (length != quint64(size - trailerLength))
        return Check::BadSignature;
    // An empty ceiling makes statement build the ordinary text. A ceiling read from the trailer
    // becomes part of the signed text, so changing it there breaks the signature.
    const QString ceiling =
        rollback ? versionOfBytes(trailer.constData() + signatureSize).toString() : QString();
    const QByteArray digest = digestOfPrefix(file, qint64(length));
    if (digest.isEmpty())
        return Check::Unreadable;
    // The identity comes from the caller and the name from the path, not from the package, so a
    // correctly signed package of another product, platform or version fails here too.
    const QByteArray message =
        statement(identity.productName, identity.componentName, identity.platformName, identity.architectureName,
                  identity.version, QFileInfo(path).fileName(), digest, ceiling);
    const QByteArray signature = trailer.left(signatureSize);
    bool ok = false;
    // One matching key is enough, so packages signed with an old and with a new key are both
    // accepted while both keys are listed.
    for (const QByteArray &key : publicKeys) {
        if (verifies(key, message, signature)) {
            ok = true;
            break;
        }
    }
    if (!ok)
        return Check::BadSignature;
    // An older build than the one installed goes in only when the
    // publisher signed it as a roll-back for this installed version: a
    // server cannot take an installation back to a build it has outgrown.
    const BuildVersion installed = BuildVersion::fromString(installedVersion);
    // Take build 1.2 with ceiling 1.5: over an installed 1.4 it goes in, over 1.6 it is refused,
    // and without a ceiling both are refused. An equal or newer build does not need a ceiling.
    if (BuildVersion::compare(BuildVersion::fromString(identity.version), installed) < 0 &&
        (!rollback || BuildVersion::compare(installed, BuildVersion::fromString(ceiling)) > 0))
        return Check::RollbackRefused;
    // What is started is the build as signed, without its trailer.
    if (!file.resize(qint64(length)))
        return Check::Unreadable;
    return Check::Valid;
}

// Gives the message for the user. It is empty for Valid.
QString UpdatePackage::refusalText(Check check)
{
    // There is no default label, so a compiler that checks switches over enums can point out a
    // Check value without a text.
    switch (check) {
    case Check::Valid:
        return QString();
    case Check::NoKey:
        return ru("Обновление не установлено: нет открытого ключа издателя для проверки подписи пакета");
    case Check::Unsigned:
        return ru("Обновление не установлено: пакет обновления не подписан");
    case Check::BadSignature:
        return ru("Обновление не установлено: подпись пакета обновления не подтверждена ключом издателя");
    case Check::Unreadable:
        return ru("Обновление не установлено: пакет обновления не читается");
    case Check::RollbackRefused:
        return ru("Обновление не установлено: возврат к более ранней версии не разрешён издателем");
    }
    return QString();
}

// Either pointer may be null if that half is not wanted. Both texts are made before the first is
// handed out, so a failure leaves the caller's arrays unchanged.
bool UpdatePackage::generateKeyPair(QByteArray *privatePem, QByteArray *publicPem)
{
    const ErrorQueueClear clearErrors;
    EVP_PKEY *made = nullptr;
    const std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX *)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &made) != 1)
        return false;
    // Takes ownership of the raw pointer that the key generation filled in.
    const Pkey key(made);
    const Bio priv(BIO_new(BIO_s_mem()));
    const Bio pub(BIO_new(BIO_s_mem()));
    // No cipher or passphrase is given, so the private key's PEM text is not encrypted and the
    // caller has to protect it.
    if (!priv || !pub || PEM_write_bio_PKCS8PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1)
        return false;
    // The data pointer leads into the BIO's own memory, so the bytes are copied before the BIO is
    // freed.
    auto text = [](BIO *bio) {
        char *data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        return QByteArray(data, int(length));
    };
    if (privatePem)
        *privatePem = text(priv.get());
    if (publicPem)
        *publicPem = text(pub.get());
    return true;
}

// Returns the public half as PEM, a form parsePublicKeys reads, or an empty array if the text
// holds no Ed25519 private key.
QByteArray UpdatePackage::publicKeyOf(const QByteArray &privateKeyPem)
{
    const ErrorQueueClear clearErrors;
    const Bio bio(BIO_new_mem_buf(privateKeyPem.constData(), privateKeyPem.size()));
    const Pkey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return QByteArray();
    const Bio pub(BIO_new(BIO_s_mem()));
    if (!pub || PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1)
        return QByteArray();
    char *data = nullptr;
    const long length = BIO_get_mem_data(pub.get(), &data);
    return QByteArray(data, int(length));
}

// Takes either PEM blocks or one base64 key per line and returns the raw 32-byte keys without
// duplicates, in the order found. What is not an Ed25519 key is left out without an error, so an
// empty list is a possible result.
QList<QByteArray> UpdatePackage::parsePublicKeys(const QByteArray &text)
{
    const ErrorQueueClear clearErrors;
    QList<QByteArray> keys;
    // The size test also drops the empty result rawOf gives for a key of another kind.
    auto add = [&keys](const QByteArray &raw) {
        if (raw.size() == 32 && !keys.contains(raw))
            keys.append(raw);
    };
    // The text is read in one form only: if it has a PEM header, bare base64 lines in it are not
    // considered.
    if (text.contains("-----BEGIN")) {
        const Bio bio(BIO_new_mem_buf(text.constData(), text.size()));
        while (bio) {
            const Pkey key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
            // The end of the text and a block that cannot be read look the same here. Keys found
            // before a damaged block are kept, those after it are not reached.
            if (!key)
                break;
            add(rawOf(key.get()));
        }
        return keys;
    }
    for (const QByteArray &untrimmed : text.split('\n')) {
        const QByteArray line = untrimmed.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Strict base64: a line of other text is no key, not a key made of
        // whatever bytes its letters decode to.
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(line, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            continue;
        const QByteArray &bytes = decoded.decoded;
        // Exactly 32 bytes are taken as the raw key. Any other length is tried as a DER public key
        // structure, which for Ed25519 is 44 bytes long, the key with 12 bytes before it.
        if (bytes.size() == 32) {
            add(bytes);
        } else if (!bytes.isEmpty()) {
            // d2i_PUBKEY moves the pointer it is given, so it gets one of its own.
            const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData());
            const Pkey key(d2i_PUBKEY(nullptr, &p, bytes.size()));
            add(rawOf(key.get()));
        }
    }
    return keys;
}

// The application's directory is known only once a QCoreApplication exists. Before that the path
// is empty, which trustedKeys takes as no key file.
QString UpdatePackage::installedKeyFile()
{
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("zvupdate-keys.pem"));
}

// Joins the keys of the file with those pinned in the machine's settings. A missing file or
// setting adds nothing, and with neither the list is empty, which verify answers with NoKey.
QList<QByteArray> UpdatePackage::trustedKeys(const QString &organization, const QString &application,
                                             const QString &keyFile)
{
    QList<QByteArray> keys;
    QFile installed(keyFile);
    // Reads at most 64 KiB, and keys beyond that are not seen.
    if (!keyFile.isEmpty() && installed.open(QIODevice::ReadOnly))
        keys = parsePublicKeys(installed.read(64 * 1024));
    // Only the machine-wide (system scope) settings: the user's own
    // settings are his to write, and so no pinning.
    const QSettings machine(QSettings::NativeFormat, QSettings::SystemScope, organization, application);
    const QVariant pinned = machine.value(QStringLiteral("system/updatepublickey"));
    // The setting may be a list or a single text, and both are brought into one list.
    QStringList values;
    if (pinned.type() == QVariant::StringList)
        values = pinned.toStringList();
    else if (pinned.isValid())
        values = QStringList{pinned.toString()};
    // A backslash followed by n in the setting is turned into a line break, so a one-line value
    // can hold a PEM block or several keys. parsePublicKeys drops duplicates only within one text,
    // so keys from different sources are compared again here.
    for (const QString &v : qAsConst(values))
        for (const QByteArray &k : parsePublicKeys(v.toLatin1().replace("\\n", "\n")))
            if (!keys.contains(k))
                keys.append(k);
    // Logs the number of keys and where they were looked for, which helps to explain a NoKey
    // result.
    ZV_LOG(Log::Messages) << "UpdatePackage::Trusted publisher keys:" << keys.size() << "from" << keyFile << "and"
                          << machine.fileName();
    return keys;
}
