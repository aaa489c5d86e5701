#pragma once

#include "zvappcontrol_global.h"
#include "projectsettings.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QStringList>
#include <QVariantMap>

class LoginClient;

// Decides whether an application user may log in: against the users
// dictionary of the open database, or through the login server of another
// instance when a server address is given. The reason for a refusal stays in
// the error map ("text", "informativeText", "detailedText", and the block
// times "currentTime"/"blockFinishTime" after repeated failures).
class ZVAPPCONTROL_EXPORT UsersHelper : public QObject
{
    Q_OBJECT

public:
    explicit UsersHelper(QObject *parent = nullptr);
    ~UsersHelper() override;

    // clientAddr names a remote client (a login server's peer), and
    // clientConnection the connection it asked on: three failures within
    // 180 s block that login from that address, and that connection for
    // every login; another login's password, or the same login from
    // another address, is still checked.
    UserInfo checkUser(const UserInfo &user, const QString &modeAuthorization, const QString &loginServerAddr,
                       const QString &clientAddr, bool disableErrorWindows,
                       const QString &clientConnection = QString());
    // Failure counts kept for remote clients at most; past it the expired
    // ones go first, then those whose last failure is the oldest.
    static const int maxFailureCounts = 10000;
    // Failures a remote client address may have within the 180 s window
    // over all logins; the one that spends them blocks every login from
    // that address until the oldest of them leaves the window.
    static const int addressAttempts = 20;
    void getUsers(const QString &loginServerAddr, QStringList &users, QVariantMap &params);
    void close(const QString &loginServerAddr);
    QVariantMap getLastErrorMap() const { return lastErrorMap; }
    bool hasLoginClient() const { return loginClient != nullptr; }
    // The login client talks TLS to the login server (set before the first
    // getUsers or checkUser with an address). Without this call the project
    // settings decide ("loginServerTls", "loginServerCaFile").
    void setLoginServerTls(bool useTls, const QList<QSslCertificate> &caCertificates = QList<QSslCertificate>());

    // The value encoding of the login commands: UTF-8, qCompress, base64.
    static QString encodeString(const QString &text);
    static QString decodeString(const QString &text);
    // Lower-case hexadecimal SHA-1 of the salt followed by the password: the
    // form in which the users dictionary keeps a password.
    static QString passwordHash(const QString &salt, const QString &password);
    // Whether a typed password is the one stored: the salted SHA-1 above,
    // or a digest "pbkdf2-sha256$<rounds>$<salt>$<key>" (Base64 salt and
    // key) as the record form's password editor writes it, whose salt is
    // its own. An empty stored value matches no password.
    static bool passwordMatches(const QString &salt, const QString &password, const QString &stored);
    // The login check's comparison: one PBKDF2 derivation whatever is
    // stored (a digest of its own, else the stand-in digest below, whose
    // answer is then thrown away), so that a missing login, a user without
    // a digest or with an old SHA-1 value costs what an existing one does.
    static bool checkPassword(const QString &salt, const QString &password, const QString &stored);
    // A digest of the stored form with the stored digests' rounds and a
    // random key of no known password.
    static QString standInDigest();
    // The derivations checkPassword ran in this process.
    static quint64 passwordDerivations();
    static void upgradePasswordDigest(quint64 userId, const QString &password);
    // The error map's layout, shared with the login client: the three texts
    // always together (none when all are empty), the block times on top.
    static void fillErrorMap(QVariantMap &map, const QString &text, const QString &informativeText,
                             const QString &detailedText);
    static void addBlockTimes(QVariantMap &map, const QDateTime &currentTime, const QDateTime &blockFinishTime);
    // The database's clock. The steps of one login check ask for it more
    // than once within a few milliseconds: a reading younger than a second
    // is carried on by this machine's monotonic clock instead of asking the
    // server again (the server's time by this machine's clock is kept to
    // within the round trip of that reading).
    static QDateTime serverNow();
    // The users dictionary's row of the user the last check let in on the
    // open database (none after a failed check or one through a login
    // server): "Наименование" and, where the dictionary has such a field,
    // "Визитка". Empty for any other user, or a login of another id.
    QVariantMap checkedUserRow(const QString &login, quint64 id) const;

private:
    // False (the reason in the error map) when the settings name a
    // certificate file that gives no certificate.
    bool ensureLoginClient(const QString &loginServerAddr);
    void setLastErrorMap(const QString &text, const QString &informativeText, const QString &detailedText);
    void setBlockFinishTime(const QDateTime &currentTime, const QDateTime &blockFinishTime);

    // The counts a remote check is under: the login from that address, and
    // the connection when one is named. Empty for a local check.
    static QStringList failureKeys(const QString &clientAddr, const QString &login, const QString &clientConnection);
    // The most failures within the window under any of the keys (a local
    // check, without keys, counts this machine's rows of the user log).
    int failedAttempts(const QStringList &keys);
    // When the block ends (the answer's "blockFinishTime"): the latest end
    // among the keys that are blocked.
    QDateTime blockEnd(const QStringList &keys, const QDateTime &now) const;
    void recordAttempt(const QStringList &keys, bool failed);
    void boundFailureCounts();

    LoginClient *loginClient = nullptr;
    // The login client is waited in (an answer of the login server) that
    // many times over: a close asked meanwhile, from an event handled in
    // such a wait, is done when the outermost wait is over.
    int loginClientWaits = 0;
    bool loginClientCloseAsked = false;
    friend struct LoginClientWait;
    bool loginServerTlsSet = false;
    bool loginServerTls = false;
    QList<QSslCertificate> loginServerCa;
    QVariantMap lastErrorMap;
    // What checkedUserRow gives: the login, the id, the row's fields.
    QString checkedLogin;
    quint64 checkedId = 0;
    QVariantMap checkedRow;
    // Failed logins of remote clients (a login server's), by login and
    // client address and by connection: one peer's wrong passwords block
    // that peer or that login, never another login's right password (every
    // client of a server without TLS comes from 127.0.0.1).
    QHash<QString, QList<QDateTime>> clientFailures;
};

ZVAPPCONTROL_EXPORT extern UsersHelper *usersHelper;
