/*
 * Turns a password into a text digest and checks a password against one. The digest carries its
 * own round count, salt and key, so a check derives a key again from those values and compares the
 * bytes. Raising digestRounds or digestLength thus leaves older digests valid, provided the new
 * values stay within maxRounds and maxLength.
 */
#include "passworddigest.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const char scheme[] = "pbkdf2-sha256";
const int digestRounds = 20000;
const int digestLength = 32;
const int maxRounds = 1000000;
const int maxLength = 64;

QByteArray deriveKey(const QString &password, const QByteArray &salt, int rounds, int length)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, rounds,
                                              quint64(length));
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Differences are gathered rather than ending the loop: 0x41 against 0x43 sets 0x02, which no
    // later byte clears.
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

QString zvnet::passwordDigest(const QString &password)
{
    QByteArray salt(16, '\0');
    // Filled as four 32-bit words, so the salt size must stay a multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(scheme))
        .arg(digestRounds)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(deriveKey(password, salt, digestRounds, digestLength).toBase64()));
}

bool zvnet::isPasswordDigest(const QString &stored)
{
    // The '$' rules out a longer scheme name that begins alike; the other parts are not checked.
    return stored.startsWith(QLatin1String(scheme) + QLatin1Char('$'));
}

bool zvnet::matchesPasswordDigest(const QString &password, const QString &digest)
{
    const QStringList parts = digest.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String(scheme))
        return false;
    bool ok = false;
    const int rounds = parts.at(1).toInt(&ok);
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts.at(3).toLatin1());
    // Tested before deriving, because the stored rounds set its cost; rounds of "abc" leave ok
    // false.
    if (!ok || rounds <= 0 || rounds > maxRounds || salt.isEmpty() || key.isEmpty() || key.size() > maxLength)
        return false;
    return sameBytes(deriveKey(password, salt, rounds, key.size()), key);
}
