#pragma once

#include "zvupdate_global.h"
#include "netenginefiletransmitter.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A signed update package: the build's bytes followed by a trailer that
// holds an Ed25519 signature of what the build is (product, component,
// platform, architecture, version, file name and the SHA-256 of the
// build's bytes). The package travels as one file, so the servers and the
// protocol carry it as any build (its "aFileDigest" is the package's);
// only the program that installs it reads the trailer. A build is
// installed only when the signature verifies against a public key the
// program trusts (installed beside the program or pinned in the
// machine-wide settings), whatever server offered it.
//
// Trailer (the package's last 88 bytes):
//   signature (64 bytes) | build length (8 bytes, big-endian) | "zvupdate-sig-v1\n"
//
// A package is installed over an older version only. Going back to an
// earlier version takes a roll-back package: the publisher signs, with the
// rest, the highest installed version it may replace (its ceiling), so an
// old build the publisher once released cannot be offered again to
// installations that have moved past it. Its trailer (the last 104 bytes):
//   signature (64) | ceiling (4 x 4 bytes, big-endian) | build length (8) | "zvupdate-sig-v2\n"
class ZVUPDATE_EXPORT UpdatePackage
{
public:
    enum class Check { Valid, NoKey, Unsigned, BadSignature, Unreadable, RollbackRefused };

    static constexpr int signatureSize = 64;
    static constexpr int trailerSize = 88;
    static constexpr int rollbackTrailerSize = 104;
    static const char magic[17];
    static const char rollbackMagic[17];

    // What the signature covers: each field length-prefixed, so that no two
    // identities read alike; the version in its four-number form. A
    // roll-back package's statement has a form of its own and names its
    // ceiling as well.
    static QByteArray statement(const QString &product, const QString &component, const QString &platform,
                                const QString &architecture, const QString &version, const QString &fileName,
                                const QByteArray &buildDigestHex, const QString &rollbackCeiling = QString());

    // Writes the package of the build to packagePath. Its file name is
    // signed with the rest: the name the build is served, received and
    // started by. The private key is an Ed25519 key in PEM (as
    // generateKeyPair or "openssl genpkey -algorithm ed25519" write it).
    // False with the reason in *error. With a rollbackCeiling (a version
    // not below the build's own) the package is a roll-back package that
    // may replace installed versions up to and including the ceiling.
    static bool sign(const QString &buildPath, const QString &packagePath, const UpdateInfo &identity,
                     const QByteArray &privateKeyPem, QString *error, const QString &rollbackCeiling = QString());

    // Checks the package at path against the identity the client asked for
    // and was offered (the file name is the path's), the trusted public
    // keys and the version installed now: a package of an older version
    // than the installed one is Valid only as a roll-back package whose
    // ceiling is not below the installed version (RollbackRefused
    // otherwise). On Valid the trailer is cut off, so the file is the build
    // as it was signed; otherwise the file is left as it came.
    static Check verify(const QString &path, const UpdateInfo &identity, const QList<QByteArray> &publicKeys,
                        const QString &installedVersion);

    // The message a refused package is shown with (empty for Valid).
    static QString refusalText(Check check);

    // A new Ed25519 key pair: the private key in PKCS#8 PEM, the public
    // key in PEM ("PUBLIC KEY", the form of the installed key file).
    static bool generateKeyPair(QByteArray *privatePem, QByteArray *publicPem);
    // The public key (PEM) of a private key in PEM; empty when it is none.
    static QByteArray publicKeyOf(const QByteArray &privateKeyPem);

    // Ed25519 public keys (the 32 raw bytes each) found in a text: PEM
    // blocks "PUBLIC KEY" (as "openssl pkey -pubout" writes them), or one
    // key per line as base64 of the raw key or of its DER form (the line
    // between the PEM markers). Lines starting with '#' and lines that are
    // no such key are skipped.
    static QList<QByteArray> parsePublicKeys(const QByteArray &text);

    // The key file installed with the program: "zvupdate-keys.pem" in the
    // program's directory.
    static QString installedKeyFile();
    // The keys the desktop program trusts: those of the installed key file
    // and those the administrator pinned in the machine-wide settings
    // ("system/updatepublickey", system scope, of the organization and
    // application given; the user's own settings count for nothing).
    static QList<QByteArray> trustedKeys(const QString &organization, const QString &application,
                                         const QString &keyFile = installedKeyFile());
};
