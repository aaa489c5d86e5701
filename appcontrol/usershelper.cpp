#include "usershelper.h"
#include "packedbytes.h"

#include "basebusinesslogic.h"
#include "dbtable.h"
#include "dbutils.h"
#include "log.h"
#include "loginclient.h"
#include "objecthelper.h"
#include "optionvalues.h"
#include "passworddigest.h"
#include "queryexecutor.h"
#include "translator.h"
#include "translatorcore.h"
#include "translatorproxy.h"
#include "usersettings.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QAtomicInteger>
#include <QPair>

#include <algorithm>

UsersHelper *usersHelper = nullptr;

namespace {

const QString wrongLoginText = QStringLiteral("Неверное имя пользователя или пароль");
const QString noDictionaryText = QStringLiteral("Не найден справочник пользователей");
const QString failedLoginAction = QStringLiteral("Ошибка входа в систему");
const QString userAlias = QStringLiteral("Пользователь");
constexpr int blockAttempts = 3;
constexpr int blockSeconds = 180;

// The last reading of the database's clock, and how long ago it was made.
struct ServerClockReading
{
    QDateTime server;
    QElapsedTimer since;
};

ServerClockReading &serverClockReading()
{
    static ServerClockReading reading;
    return reading;
}

constexpr qint64 serverClockReadingMs = 1000;

// Compares two texts in a time that does not depend on where they differ.
bool sameText(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    if (x.size() != y.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x.at(i) ^ y.at(i));
    return diff == 0;
}

// Restores the global log level on every way out of the lookup.
class LogLevelGuard
{
public:
    explicit LogLevelGuard(bool silence) : saved(logLevel), changed(silence)
    {
        if (changed)
            Log::setLogLevel(0);
    }
    ~LogLevelGuard()
    {
        if (changed)
            Log::setLogLevel(saved);
    }

private:
    int saved;
    bool changed;
};

} // namespace

UsersHelper::UsersHelper(QObject *parent) : QObject(parent) {}

UsersHelper::~UsersHelper()
{
    delete loginClient;
}

QString UsersHelper::encodeString(const QString &text)
{
    return QString::fromLatin1(qCompress(text.toUtf8(), -1).toBase64());
}

QString UsersHelper::decodeString(const QString &text)
{
    // No value (a server that hands out no account sends none).
    if (text.isEmpty())
        return QString();
    // Bounded: the text comes from a login server (a peer).
    return QString::fromUtf8(PackedBytes::unpacked(QByteArray::fromBase64(text.toLatin1())));
}

QString UsersHelper::passwordHash(const QString &salt, const QString &password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha1).toHex());
}

// A password stored in the old form (one SHA-1 over the salt and the
// password, which a digest read could be tried against at billions a
// second) is stored as a PBKDF2 digest once it has matched: the old form is
// accepted at that one login. A failed write leaves the login as it was.
void UsersHelper::upgradePasswordDigest(quint64 userId, const QString &password)
{
    if (!queryExecutor || userId == 0 || password.isEmpty())
        return;
    const QueryExecutor::QueryResult written = queryExecutor->execQuery(
        QStringLiteral("UPDATE Справочник.Пользователи SET Пароль = :digest, Соль = '' WHERE Код = :id"),
        QueryExecutor::QueryParams(), true,
        QueryBindValueList{QueryBindValue(QStringLiteral("digest"), zvnet::passwordDigest(password)),
                           QueryBindValue(QStringLiteral("id"), QVariant::fromValue<quint64>(userId))},
        QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
    ZV_LOG(Log::ObjectsData) << "UsersHelper::Password of user" << userId << "stored as a PBKDF2 digest:"
                             << (written.result ? "done" : "not written");
}

bool UsersHelper::passwordMatches(const QString &salt, const QString &password, const QString &stored)
{
    if (stored.isEmpty())
        return false;
    if (zvnet::isPasswordDigest(stored))
        return zvnet::matchesPasswordDigest(password, stored);
    return sameText(passwordHash(salt, password), stored);
}

namespace {

QAtomicInteger<quint64> derivationCount;

} // namespace

QString UsersHelper::standInDigest()
{
    // The rounds are those zvnet::passwordDigest writes (a test compares
    // them); salt and key are random bytes of no password.
    return QStringLiteral("pbkdf2-sha256$20000$5jui8dgA3uw8LS2REqq0jQ==$itoj45XzDEtVAOak3XvR82zFTpA/sBFx5u7Hln13cbI=");
}

quint64 UsersHelper::passwordDerivations()
{
    return derivationCount.loadAcquire();
}

bool UsersHelper::checkPassword(const QString &salt, const QString &password, const QString &stored)
{
    const bool digest = zvnet::isPasswordDigest(stored);
    derivationCount.fetchAndAddOrdered(1);
    const bool derived = zvnet::matchesPasswordDigest(password, digest ? stored : standInDigest());
    if (digest)
        return derived;
    return !stored.isEmpty() && sameText(passwordHash(salt, password), stored);
}

void UsersHelper::fillErrorMap(QVariantMap &map, const QString &text, const QString &informativeText,
                               const QString &detailedText)
{
    map.clear();
    if (text.isEmpty() && informativeText.isEmpty() && detailedText.isEmpty())
        return;
    map.insert(QStringLiteral("text"), text);
    map.insert(QStringLiteral("informativeText"), informativeText);
    map.insert(QStringLiteral("detailedText"), detailedText);
}

void UsersHelper::addBlockTimes(QVariantMap &map, const QDateTime &currentTime, const QDateTime &blockFinishTime)
{
    map.insert(QStringLiteral("currentTime"), currentTime);
    map.insert(QStringLiteral("blockFinishTime"), blockFinishTime);
}

void UsersHelper::setLastErrorMap(const QString &text, const QString &informativeText, const QString &detailedText)
{
    fillErrorMap(lastErrorMap, text, informativeText, detailedText);
}

void UsersHelper::setBlockFinishTime(const QDateTime &currentTime, const QDateTime &blockFinishTime)
{
    addBlockTimes(lastErrorMap, currentTime, blockFinishTime);
}

namespace {

const QString addressKeyPrefix = QStringLiteral("address\x1f");

bool isAddressKey(const QString &key)
{
    return key.startsWith(addressKeyPrefix);
}

// The failures within the window that block a key: three for a login from
// an address and for a connection, the address's budget for an address.
int limitOf(const QString &key)
{
    return isAddressKey(key) ? UsersHelper::addressAttempts : blockAttempts;
}

} // namespace

QStringList UsersHelper::failureKeys(const QString &clientAddr, const QString &login,
                                     const QString &clientConnection)
{
    if (clientAddr.isEmpty())
        return QStringList();
    QStringList keys{QStringLiteral("login\x1f%1\x1f%2").arg(clientAddr, login), addressKeyPrefix + clientAddr};
    if (!clientConnection.isEmpty())
        keys.append(QStringLiteral("connection\x1f%1").arg(clientConnection));
    return keys;
}

int UsersHelper::failedAttempts(const QStringList &keys)
{
    if (keys.isEmpty())
        return dbUtils ? dbUtils->getLastConnectionErrors(QString()) : 0;
    const QDateTime windowStart = QDateTime::currentDateTime().addSecs(-blockSeconds);
    int most = 0;
    for (const QString &key : keys) {
        auto it = clientFailures.find(key);
        if (it == clientFailures.end())
            continue;
        QList<QDateTime> &failures = it.value();
        while (!failures.isEmpty() && failures.first() <= windowStart)
            failures.removeFirst();
        if (failures.isEmpty()) {
            clientFailures.erase(it);
            continue;
        }
        // An address's count is measured against its budget: in the
        // answer it counts as the login's three once the budget is spent.
        const int count = int(failures.size());
        most = qMax(most, isAddressKey(key) ? (count >= addressAttempts ? blockAttempts : 0) : count);
    }
    return most;
}

QDateTime UsersHelper::blockEnd(const QStringList &keys, const QDateTime &now) const
{
    // A block lasts while the window holds a key's limit of failures: it
    // ends when the oldest of the last ones leaves the window. A local
    // login knows only a count, not the times.
    QDateTime end;
    for (const QString &key : keys) {
        const QList<QDateTime> failures = clientFailures.value(key);
        const int limit = limitOf(key);
        if (failures.size() < limit)
            continue;
        const QDateTime keyEnd = failures.at(failures.size() - limit).addSecs(blockSeconds);
        if (!end.isValid() || keyEnd > end)
            end = keyEnd;
    }
    return end.isValid() ? end : now.addSecs(blockSeconds);
}

void UsersHelper::recordAttempt(const QStringList &keys, bool failed)
{
    for (const QString &key : keys) {
        if (failed)
            clientFailures[key].append(QDateTime::currentDateTime());
        // A success clears the login's and the connection's count, never
        // the address's: one account of his own would let a guesser
        // renew the budget at will.
        else if (!isAddressKey(key))
            clientFailures.remove(key);
    }
    if (failed && clientFailures.size() > maxFailureCounts)
        boundFailureCounts();
}

void UsersHelper::boundFailureCounts()
{
    // Expired counts first; then, for a flood of names, those whose last
    // failure is the oldest, down to three quarters of the cap.
    const QDateTime windowStart = QDateTime::currentDateTime().addSecs(-blockSeconds);
    for (auto it = clientFailures.begin(); it != clientFailures.end();) {
        if (it.value().isEmpty() || it.value().last() <= windowStart)
            it = clientFailures.erase(it);
        else
            ++it;
    }
    if (clientFailures.size() <= maxFailureCounts)
        return;
    QList<QPair<QDateTime, QString>> byLast;
    byLast.reserve(clientFailures.size());
    for (auto it = clientFailures.cbegin(); it != clientFailures.cend(); ++it)
        byLast.append({it.value().last(), it.key()});
    std::sort(byLast.begin(), byLast.end());
    const int excess = int(byLast.size()) - maxFailureCounts * 3 / 4;
    for (int i = 0; i < excess; ++i)
        clientFailures.remove(byLast.at(i).second);
}

void UsersHelper::setLoginServerTls(bool useTls, const QList<QSslCertificate> &caCertificates)
{
    loginServerTlsSet = true;
    loginServerTls = useTls;
    loginServerCa = caCertificates;
}

// One wait in the login client: the client is not deleted under it (a
// login checked and the client closed from an event handled meanwhile);
// the close asked meanwhile is done when the outermost wait is over.
struct LoginClientWait
{
    LoginClientWait(UsersHelper *helper, const QString &address) : helper(helper), address(address)
    {
        ++helper->loginClientWaits;
    }
    ~LoginClientWait()
    {
        if (--helper->loginClientWaits == 0 && helper->loginClientCloseAsked) {
            helper->loginClientCloseAsked = false;
            helper->close(address);
        }
    }
    UsersHelper *helper;
    const QString address;
};

bool UsersHelper::ensureLoginClient(const QString &loginServerAddr)
{
    if (loginClient)
        return true;
    bool useTls = loginServerTls;
    QList<QSslCertificate> trusted = loginServerCa;
    if (!loginServerTlsSet) {
        // The project settings: "loginServerTls", and "loginServerCaFile"
        // (certificates trusted besides the system's; naming one means TLS).
        // A file that gives no certificate is an error, never a quiet
        // fall-back to the system's set or to clear text.
        const QString caFile = globalProjectSettings.getLoginServerCaFile();
        useTls = globalProjectSettings.getLoginServerTls() || !caFile.isEmpty();
        if (!caFile.isEmpty()) {
            trusted = QSslCertificate::fromPath(caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
            if (trusted.isEmpty()) {
                ZV_LOG(Log::ErrorMessages) << "UsersHelper::Can't read the login server's certificates" << caFile;
                setLastErrorMap(QStringLiteral("Не удалось прочитать сертификаты сервера авторизации"),
                                QStringLiteral("Проверьте настройку loginServerCaFile"),
                                QStringLiteral("Файл сертификатов: %1").arg(caFile));
                return false;
            }
        }
    }
    loginClient = new LoginClient();
    loginClient->setTls(useTls, trusted);
    loginClient->init(loginServerAddr);
    return true;
}

UserInfo UsersHelper::checkUser(const UserInfo &user, const QString &modeAuthorization,
                                const QString &loginServerAddr, const QString &clientAddr, bool disableErrorWindows,
                                const QString &clientConnection)
{
    setLastErrorMap(QString(), QString(), QString());
    UserInfo working = user;
    // The password is never written to the log.
    ZV_LOG(Log::Messages) << "UsersHelper::Check user" << working.appName << "modeAuthorization" << modeAuthorization
                          << "loginServerAddr" << loginServerAddr << "clientAddr" << clientAddr
                          << "disableErrorWindows" << disableErrorWindows;

    if (!loginServerAddr.isEmpty()) {
        if (!ensureLoginClient(loginServerAddr)) {
            working.clear();
            return working;
        }
        const LoginClientWait wait(this, loginServerAddr);
        if (loginClient->waitConnection())
            working = loginClient->checkUser(working, modeAuthorization);
        else
            working.clear();
        lastErrorMap = loginClient->getLastErrorMap();
        return working;
    }

    // A local login counts the failures this machine recorded in the user
    // log; a remote client's (clientAddr given) counts are those of that
    // login from its address and of its connection.
    const QStringList keys = failureKeys(clientAddr, working.appName, clientConnection);
    checkedLogin.clear();
    checkedId = 0;
    checkedRow.clear();
    int count = failedAttempts(keys);
    const int countAtEntry = count;
    if (count >= blockAttempts) {
        // Still blocked: look nothing up, and tell the caller until when.
        working.clear();
        const QDateTime now = QDateTime::currentDateTime();
        setBlockFinishTime(now, blockEnd(keys, now));
        return working;
    }

    {
        LogLevelGuard guard(disableErrorWindows);

        createTranslator(false);
        bool hasFrom = false;
        bool hasTill = false;
        bool hasCard = false;
        if (objectTranslator) {
            const DBTablePointer table = objectTranslator->getDBTable(QStringLiteral("Пользователи"));
            if (table) {
                hasFrom = table->containsField(QStringLiteral("АктивенС"));
                hasTill = table->containsField(QStringLiteral("АктивенПо"));
                hasCard = table->containsField(QStringLiteral("Визитка"));
            }
        }
        // The card comes with the row: the main window shows it (or the
        // name) for the user let in, without reading his row again.
        const QString query =
            QStringLiteral("SELECT %1%2%3Пользователи.Код AS Код, Пользователи.Наименование AS Наименование, "
                           "Пользователи.Пароль AS Пароль, Пользователи.Соль AS Соль FROM Справочник.Пользователи "
                           "AS Пользователи WHERE Пользователи.Логин = :userName")
                .arg(hasFrom ? QStringLiteral("Пользователи.АктивенС AS АктивенС, ") : QString(),
                     hasTill ? QStringLiteral("Пользователи.АктивенПо AS АктивенПо, ") : QString(),
                     hasCard ? QStringLiteral("Пользователи.Визитка AS Визитка, ") : QString());
        QStringList fields;
        if (hasFrom)
            fields << QStringLiteral("АктивенС");
        if (hasTill)
            fields << QStringLiteral("АктивенПо");
        if (hasCard)
            fields << QStringLiteral("Визитка");
        fields << QStringLiteral("Код") << QStringLiteral("Наименование") << QStringLiteral("Пароль")
               << QStringLiteral("Соль");

        QueryExecutor::QueryResult result;
        if (queryExecutor) {
            // The login check is the one reader of the digest and the salt:
            // every other query reads them as nothing.
            const UsersSecretsReading secrets;
            result = queryExecutor->execQuery(
                query, QueryExecutor::QueryParams(3, fields), true,
                QueryBindValueList{QueryBindValue(QStringLiteral("userName"), working.appName)},
                QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
        }

        if (!result.result) {
            setLastErrorMap(noDictionaryText, QString(), QString());
            ++count;
            working.clear();
        } else if (result.isEmpty()) {
            // The same derivation as for a login that exists: the answer's
            // time does not tell the logins apart.
            if (modeAuthorization == QLatin1String("app"))
                checkPassword(QString(), working.password, QString());
            globalUserSettings.writeToUserLog(failedLoginAction, userAlias, working.appName,
                                              QStringLiteral("Не найден"), clientAddr);
            setLastErrorMap(wrongLoginText, QString(), QString());
            ++count;
            working.clear();
        } else {
            const QVariant row = result.records.first();
            // Compared before anything else is asked of the row, so that
            // every answer for an existing login costs the derivation too.
            const bool appMode = modeAuthorization == QLatin1String("app");
            const QString salt = appMode ? result.getRecordValue(QStringLiteral("Соль"), row).toString() : QString();
            const QString stored = appMode ? result.getRecordValue(QStringLiteral("Пароль"), row).toString() : QString();
            const bool passwordRight = appMode && checkPassword(salt, working.password, stored);
            // A closed window is told only for the right password: a wrong
            // one is answered as for a missing login, so that the blocked
            // accounts' logins are not told apart from logins that do not
            // exist.
            if ((hasFrom || hasTill) && (!appMode || passwordRight)) {
                const QDateTime server = dbUtils ? serverNow() : QDateTime();
                if (hasTill) {
                    const QDateTime till = result.getRecordValue(QStringLiteral("АктивенПо"), row).toDateTime();
                    if (!till.isNull() && till.isValid() && !server.isNull() && server.isValid() && till < server) {
                        setLastErrorMap(QStringLiteral("Доступ к системе заблокирован. Обратитесь к администратору"),
                                        QString(), QString());
                        working.clear();
                        return working;
                    }
                }
                if (hasFrom) {
                    const QDateTime from = result.getRecordValue(QStringLiteral("АктивенС"), row).toDateTime();
                    if (!from.isNull() && from.isValid() && !server.isNull() && server.isValid() && server < from) {
                        setLastErrorMap(QStringLiteral("Доступ к системе заблокирован. Разблокируется в %1")
                                            .arg(from.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))),
                                        QString(), QString());
                        working.clear();
                        return working;
                    }
                }
            }
            working.id = result.getRecordValue(QStringLiteral("Код"), row).toULongLong();
            working.viewName = result.getRecordValue(QStringLiteral("Наименование"), row).toString();
            checkedLogin = working.appName;
            checkedId = working.id;
            checkedRow.insert(QStringLiteral("Наименование"), result.getRecordValue(QStringLiteral("Наименование"), row));
            if (hasCard)
                checkedRow.insert(QStringLiteral("Визитка"), result.getRecordValue(QStringLiteral("Визитка"), row));
            ZV_LOG(Log::ObjectsData) << "UsersHelper::Found user" << working.viewName;

            if (appMode) {
                // A user without a stored hash cannot log in with any password.
                if (!passwordRight) {
                    globalUserSettings.writeToUserLog(failedLoginAction, userAlias, working.appName,
                                                      working.viewName, clientAddr);
                    ++count;
                    setLastErrorMap(wrongLoginText, QString(), QString());
                    working.clear();
                } else if (!zvnet::isPasswordDigest(stored)) {
                    upgradePasswordDigest(working.id, working.password);
                }
            }

            if (working.id != 0 && dbUtils && dbUtils->hasDuplicateConnection(working.id)) {
                globalUserSettings.writeToUserLog(failedLoginAction, userAlias, working.appName, working.viewName,
                                                  clientAddr);
                QVariantMap attributes;
                attributes.insert(QStringLiteral("users"), QVariantList{QVariant::fromValue<quint64>(working.id)});
                const quint64 eventId = BaseBusinessLogic::addWarningEvent(
                    QStringLiteral("Предупреждение"), QStringLiteral("Попытка повторного входа в систему"), attributes);
                BaseBusinessLogic::addEventNotifications(QStringLiteral("Предупреждение"), eventId, attributes);
                setLastErrorMap(QStringLiteral("Данный пользователь уже авторизован"), QString(), QString());
                ++count;
                working.clear();
            }
        }
    }

    if (count > countAtEntry) {
        recordAttempt(keys, true);
        // The failure that spends the address's budget blocks at once.
        if (!keys.isEmpty())
            count = qMax(count, failedAttempts(keys));
    } else if (working.id != 0) {
        recordAttempt(keys, false);
    }
    if (!checkedLogin.isEmpty() && (working.id == 0 || count > countAtEntry)) {
        checkedLogin.clear();
        checkedId = 0;
        checkedRow.clear();
    }
    if (count >= blockAttempts) {
        const QDateTime now = QDateTime::currentDateTime();
        setBlockFinishTime(now, blockEnd(keys, now));
    }
    return working;
}

QDateTime UsersHelper::serverNow()
{
    ServerClockReading &reading = serverClockReading();
    if (reading.since.isValid() && reading.server.isValid() && reading.since.elapsed() < serverClockReadingMs)
        return reading.server.addMSecs(reading.since.elapsed());
    if (!dbUtils)
        return QDateTime();
    reading.since.start();
    reading.server = dbUtils->getServerDateTime().toDateTime();
    return reading.server;
}

QVariantMap UsersHelper::checkedUserRow(const QString &login, quint64 id) const
{
    if (checkedLogin.isEmpty() || login != checkedLogin || id != checkedId)
        return QVariantMap();
    return checkedRow;
}

void UsersHelper::getUsers(const QString &loginServerAddr, QStringList &users, QVariantMap &params)
{
    setLastErrorMap(QString(), QString(), QString());
    ZV_LOG(Log::Messages) << "UsersHelper::Get users, loginServerAddr" << loginServerAddr;
    users.clear();
    params.clear();
    if (!loginServerAddr.isEmpty()) {
        if (!ensureLoginClient(loginServerAddr))
            return;
        const LoginClientWait wait(this, loginServerAddr);
        if (loginClient->waitConnection()) {
            users = loginClient->getUsers();
            // The server sends the logins only where its project shows them:
            // the answer always says which it is.
            params.insert(QStringLiteral("hideUserList"), loginClient->isHideUserList());
        }
        lastErrorMap = loginClient->getLastErrorMap();
    } else {
        createTranslator(false);
        const QString query =
            QStringLiteral("SELECT Пользователи.Логин AS Логин FROM Справочник.Пользователи AS Пользователи");
        QueryExecutor::QueryResult result;
        if (queryExecutor)
            result = queryExecutor->execQuery(query, QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Логин")}),
                                              true, QueryBindValueList(), QueryBindValueList(), true, false,
                                              DBUtils::defaultConnectionName);
        if (result.result) {
            for (const QVariant &row : result.records)
                users.append(result.getRecordValue(QStringLiteral("Логин"), row).toString());
            // A project without the option shows its logins; one whose option
            // could not be read (the options table locked past the timeout)
            // may hide them, so they are not shown: the login server would
            // otherwise send them to whoever asks.
            const QString option = QStringLiteral("СкрыватьСписокПользователей");
            QVariant hidden;
            bool found = false;
            if (objectHelper && !zvoptionvalues::defaultFromMeta(objectHelper, option, &hidden, &found)) {
                ZV_LOG(Log::ErrorMessages) << "UsersHelper::Whether the user list is hidden was not read: hidden";
                params.insert(QStringLiteral("hideUserList"), true);
            } else if (found) {
                params.insert(QStringLiteral("hideUserList"), hidden);
            }
        } else {
            setLastErrorMap(noDictionaryText, QString(), QStringLiteral("Текст запроса:\n%1").arg(query));
        }
    }
    std::sort(users.begin(), users.end());
}

void UsersHelper::close(const QString &loginServerAddr)
{
    ZV_LOG(Log::Messages) << "UsersHelper::Close, loginServerAddr" << loginServerAddr;
    if (loginServerAddr.isEmpty() || !loginClient)
        return;
    if (loginClientWaits > 0) {
        loginClientCloseAsked = true;
        return;
    }
    loginClient->destroy();
    delete loginClient;
    loginClient = nullptr;
}
