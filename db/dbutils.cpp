#include "dbutils.h"
#include "packedbytes.h"
#include "dbsession.h"
#include "dbstoredfile.h"
#include "outsidexml.h"

#include "dblog_p.h"
#include "dbconnection.h"
#include "dbthreadpool.h"
#include "dbutilsdrivercreator.h"
#include "dbutilsscripthelpermodule.h"
#include "projectsettings.h"
#include "quietsection.h"
#include "raisedmessage.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QMutex>
#include <QPluginLoader>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTextCodec>
#include <QThread>
#include <QVector>

DBUtils *dbUtils = nullptr;
const QString DBUtils::defaultConnectionName;

namespace {
const QString keyErrorStr = QStringLiteral("errorStr");
const QString keyQueryStr = QStringLiteral("queryStr");
const QString keyBindValues = QStringLiteral("bindValues");
const QString keyValuesInText = QStringLiteral("valuesInText");
const QString keyKeepPrepared = QStringLiteral("keepPrepared");
const QString keyKeepOnSession = QStringLiteral("keepOnSession");
const QString keyPlanRuns = QStringLiteral("planRuns");
const QString keyFetchRows = QStringLiteral("fetchRows");
const QString keyRows = QStringLiteral("rows");
const QString keyNotificationName = QStringLiteral("notificationName");
const QString keyFilePath = QStringLiteral("filePath");
const QString keyOid = QStringLiteral("oid");
const QString checkConnectionName = QStringLiteral("testDb");
const QString pluginsSubDir = QLatin1String(zv::sqlDriversPluginDir);
const char errorCodesFileName[] = "error_codes.xml";
const int shortBindLength = 36;

QString fromUtf8(const char *text)
{
    return systemUtils && systemUtils->getCodec() ? systemUtils->getCodec()->toUnicode(text)
                                                  : QString::fromUtf8(text);
}

// The text between two markers, the first end marker after the start.
QString textBetween(const QString &source, const QString &begin, const QString &end)
{
    if (systemUtils)
        return systemUtils->findValue(source, begin, end);
    const int start = source.indexOf(begin);
    if (start < 0)
        return QString();
    const int from = start + begin.size();
    const int stop = source.indexOf(end, from);
    return stop < 0 ? QString() : source.mid(from, stop - from);
}
}

namespace {
// A null text is a value not known yet (a name still to be derived), an
// empty one a value that is known to be empty: JSON's own conversion writes
// both as "", so a stored entry came back with its unknown texts known to
// be empty. Null texts are written as null here, and null reads back as no
// value, whose text is the null one (an invalid value comes back as it was
// stored, not as a null pointer value).
QJsonValue cacheJson(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
    }
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QString &text : value.toStringList())
            array.append(text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text));
        return array;
    }
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &item : value.toList())
            array.append(cacheJson(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), cacheJson(it.value()));
        return object;
    }
    case QMetaType::QVariantHash: {
        QJsonObject object;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            object.insert(it.key(), cacheJson(it.value()));
        return object;
    }
    default:
        return QJsonValue::fromVariant(value);
    }
}

QVariant cacheVariant(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QVariant();
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        QVariantList list;
        list.reserve(array.size());
        for (const QJsonValue &item : array)
            list.append(cacheVariant(item));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QVariantMap map;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            map.insert(it.key(), cacheVariant(it.value()));
        return map;
    }
    default:
        return value.toVariant();
    }
}
} // namespace

QString serializeCacheValue(const QVariant &value)
{
    const QJsonValue json = cacheJson(value);
    QJsonDocument document;
    if (json.isObject())
        document.setObject(json.toObject());
    else if (json.isArray())
        document.setArray(json.toArray());
    const QByteArray text = document.toJson(QJsonDocument::Indented);
    return QString::fromUtf8(qCompress(text, -1).toBase64());
}

QVariant deserializeCacheValue(const QString &text)
{
    const QByteArray json = PackedBytes::unpacked(QByteArray::fromBase64(text.toUtf8()));
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (document.isObject())
        return cacheVariant(document.object());
    if (document.isArray())
        return cacheVariant(document.array());
    return QVariant();
}

bool isConnectionLostError(const QSqlError &error, bool preparation)
{
    // The error's number: its native code read as an integer, -1 without one.
    const int number = error.nativeErrorCode().isEmpty() ? -1 : error.nativeErrorCode().toInt();
    if (number == -1
        && (error.type() == QSqlError::NoError || (preparation && error.type() == QSqlError::StatementError)))
        return true;
    // A server that ends the session sends its reason first, so the driver
    // reports a code: connection exceptions (class 08) and the shutdown
    // codes also mean that the session is gone.
    const QString code = error.nativeErrorCode();
    return code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01")
        || code == QLatin1String("57P02") || code == QLatin1String("57P03");
}

namespace {
// The thread that started the running transaction of each name, and the
// names another thread closed under such a transaction: for that thread
// the transaction is lost (its session went with the close) until it ends
// it, whatever session the name has since; other threads use the name as
// it is.
struct TransactionOwners
{
    QMutex mutex;
    QHash<QString, QThread *> owners;
    QHash<QString, QThread *> lostOnClose;
    QAtomicInt lostCount;
    // The names whose running transaction a step inside it rolled back (a
    // record operation that failed), with why: the caller's commit of it
    // answers false.
    QHash<QString, QString> endedInside;
};

TransactionOwners &transactionOwners()
{
    static TransactionOwners owners;
    return owners;
}

// Whether the calling thread's transaction on the name was closed under
// it; taken (ended) when take is true.
bool lostByClose(const QString &connectionName, bool take)
{
    TransactionOwners &owners = transactionOwners();
    if (owners.lostCount.loadAcquire() == 0)
        return false;
    QMutexLocker locker(&owners.mutex);
    const auto lost = owners.lostOnClose.find(connectionName);
    if (lost == owners.lostOnClose.end() || lost.value() != QThread::currentThread())
        return false;
    if (take) {
        owners.lostOnClose.erase(lost);
        owners.lostCount.storeRelease(owners.lostOnClose.size());
    }
    return true;
}
} // namespace

DBUtils::DBUtils(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DBUtils"));
}

DBUtils::~DBUtils() = default;

// ---- initialisation and operations ------------------------------------------

void DBUtils::init(bool fullInit)
{
    ZV_LOG(Log::Messages) << "DBUtils::Initing...";
    if (fullInit) {
        loadPlugins();
        loadErrorCodes();
    }
    addModulesToScriptHelper();
    qRegisterMetaType<DBSerial>("DBSerial");
    qRegisterMetaType<QueryBindValue>("QueryBindValue");
    qRegisterMetaType<QueryBindValueList>("QueryBindValueList");
    qRegisterMetaType<QVector<int>>("QVector<int>");
    qRegisterMetaType<QList<DBSerial>>("QList<DBSerial>");
    qRegisterMetaType<DBOperationPointer>("DBOperationPointer");
    ZV_LOG(Log::Messages) << "DBUtils::Init finished";
}

void DBUtils::addModulesToScriptHelper()
{
    if (scriptHelper)
        scriptHelper->registerModule(QLatin1String(zv::dbUtilsModuleName), new DBUtilsScriptHelperModule());
}

bool DBUtils::execDBOperation(DBOperationPointer operation, QVariantMap &results)
{
    if (operation.isNull() || !dbThreadPool)
        return false;
    // A statement of a transaction whose name another thread closed under
    // it: nothing of it goes to the session opened since.
    if (transactionOwners().lostCount.loadAcquire() != 0
        && DBConnection::sendsWorkOfTheTransaction(operation->getOperationName())
        && lostByClose(operation->getConnectionName(), false)) {
        ZV_LOG(Log::ErrorMessages) << "DBUtils::Transaction lost with its closed connection, operation"
                                   << operation->getOperationName() << "not run";
        results = operation->getParams();
        results.insert(keyErrorStr, DBConnection::lostTransactionText());
        results.insert(QStringLiteral("transactionLost"), true);
        DBThreadPool::destroyOperation(operation);
        return false;
    }
    if (zvdb::ColumnsOnlyRun::take(operation->getOperationName()))
        operation->params().insert(QStringLiteral("columnsOnly"), true);
    operation->setExecuting(true);
    // A statement goes from the caller's own thread where it may (no
    // hand-over and no wake-ups); anything else is handed to the
    // connection's thread.
    if (!dbThreadPool->runOnCallerThread(operation))
        dbThreadPool->execDBOperation(operation);
    const bool result = operation->exec();
    results = operation->getParams();
    dbThreadPool->finishDBOperation(operation);
    DBThreadPool::destroyOperation(operation);
    return result;
}

bool DBUtils::execDBOperation(DBOperationPointer operation)
{
    QVariantMap results;
    return execDBOperation(operation, results);
}

QVariant DBUtils::execDBOperation(QVariantMap operationMap)
{
    DBOperationPointer executed = DBOperation::createOperation(operationMap);
    DBOperationPointer answer = DBOperation::createOperation(operationMap);
    QVariantMap results = answer->getParams();
    const bool result = execDBOperation(executed, results);
    answer->setParams(results);
    answer->setResult(result);
    const QVariantMap map = answer->toMap();
    delete answer.data();
    return QVariant(map);
}

bool DBUtils::runSimpleOperation(const QString &operationName, const QString &connectionName,
                                 const QVariantMap &params, QVariantMap *results)
{
    QVariantMap localResults;
    return execDBOperation(DBOperation::createOperation(operationName, connectionName, params, nullptr),
                           results ? *results : localResults);
}

// ---- connections ---------------------------------------------------------------

bool DBUtils::openDB(QVariantMap params, QString &errorStr, QString connectionName)
{
    QVariantMap results;
    const bool result = runSimpleOperation(QStringLiteral("openDB"), connectionName, params, &results);
    errorStr = results.value(keyErrorStr).toString();
    return result;
}

bool DBUtils::openDB(QString driver, QString hostName, int port, QString databaseName, QString userName,
                     QString password, QString &errorStr, QString connectionName)
{
    QVariantMap params;
    params.insert(QStringLiteral("driver"), driver);
    params.insert(QStringLiteral("hostName"), hostName);
    params.insert(QStringLiteral("port"), port);
    params.insert(QStringLiteral("databaseName"), databaseName);
    params.insert(QStringLiteral("userName"), userName);
    params.insert(QStringLiteral("password"), password);
    return openDB(params, errorStr, connectionName);
}

bool DBUtils::openDB(QString userName, QString password, QString &errorStr, QString connectionName)
{
    QVariantMap params;
    params.insert(QStringLiteral("userName"), userName);
    params.insert(QStringLiteral("password"), password);
    return openDB(params, errorStr, connectionName);
}

QString DBUtils::checkDB(QString driver, QString hostName, int port, QString databaseName, QString _username,
                         QString password)
{
    ZV_LOG(Log::Messages) << "DBUtils::Check database driver" << driver;
    DBUtilsDriverCreator *creator = dbThreadPool ? dbThreadPool->getDriverCreator(driver) : nullptr;
    if (!creator) {
        const QString text = fromUtf8("Ошибка подключения к базе данных\nНе найден драйвер: %1").arg(driver);
        ZV_LOG(Log::ErrorMessages) << "DBUtils::Can't found database driver" << driver << "error" << text;
        return text;
    }
    ZV_LOG(Log::Messages) << "DBUtils::Register database driver" << driver;
    QString text;
    {
        QSqlDatabase db;
        {
            QMutexLocker locker(zvdbDriverRegistryMutex());
            QSqlDatabase::registerSqlDriver(driver, creator->createSqlDriverCreator());
            db = QSqlDatabase::addDatabase(driver, checkConnectionName);
        }
        if (!db.isValid()) {
            text = fromUtf8("Ошибка подключения к базе данных\nОшибка регистрации драйвера БД: %1").arg(driver);
            ZV_LOG(Log::ErrorMessages) << "DBUtils::Error register database " << text;
            return text;
        }
        ZV_LOG(Log::Messages) << "DBUtils::Check DB" << databaseName << "host" << hostName << "port" << port
                              << "user" << _username;
        db.setHostName(hostName);
        db.setPort(port);
        db.setDatabaseName(databaseName);
        db.setUserName(_username);
        db.setPassword(password);
        // A peer that never answers ends the check in a bounded time.
        DBConnection::setConnectTimeout(db);
        if (db.open()) {
            db.close();
        } else {
            text = DBConnection::openErrorText(db.lastError());
            ZV_LOG(Log::ErrorMessages) << "DBUtils::Can't connect to database" << databaseName << "error" << text;
        }
    }
    QSqlDatabase::removeDatabase(checkConnectionName);
    return text;
}

void DBUtils::closeDB(QString connectionName)
{
    // Closed under another thread's running transaction: that thread's
    // work went with the session, and its next statements must not go to
    // the session the name is opened with next.
    bool known = false;
    if (DBConnection::transactionRunning(connectionName, &known)) {
        TransactionOwners &owners = transactionOwners();
        QMutexLocker locker(&owners.mutex);
        QThread *owner = owners.owners.take(connectionName);
        if (owner && owner != QThread::currentThread()) {
            ZV_LOG(Log::ErrorMessages) << "DBUtils::Connection closed under the running transaction of another thread"
                                       << zvdbConnectionLogName(connectionName);
            owners.lostOnClose.insert(connectionName, owner);
            owners.lostCount.storeRelease(owners.lostOnClose.size());
        }
    }
    runSimpleOperation(QStringLiteral("closeDB"), connectionName);
}

bool DBUtils::isConnected(QString connectionName)
{
    return runSimpleOperation(QStringLiteral("isConnected"), connectionName);
}

bool DBUtils::reconnectDB(QString connectionName)
{
    if (m_reconnecting)
        return false;
    // Never asked from inside a view's paint or a model's data(): the
    // statement fails, and the caller reloads later where the question may
    // be asked (a nested event loop there would paint the half-refreshed
    // view again).
    if (QuietSection::isQuiet()) {
        QuietSection::noteSuppressed(QStringLiteral("DBUtils::Connection lost, reconnect question deferred"));
        return false;
    }
    m_reconnecting = true;
    if (m_reconnectRefused) {
        m_reconnecting = false;
        return false;
    }
    const int answer = systemUtils ? systemUtils->showQuestionMessage(
                                         fromUtf8("Соединение с базой данных потеряно, восстановить соединение? "
                                                  "В случае отказа программа будет завершена!"),
                                         QString(), QString(), QString(), QStringList(), 0, 4, true)
                                   : 1;
    if (answer != 0) {
        // A bounded number of tries, a short pause between them (a server
        // that restarts takes a moment). A session that cannot be had again,
        // or that is lost again at once after every reopening (no statement
        // going through in between), ends the statement with an error
        // instead of a loop.
        bool reopened = false;
        const bool lostAgain = m_reconnectsWithoutSuccess.loadRelaxed() >= maxReconnectTries;
        for (int attempt = 1; !lostAgain && attempt <= maxReconnectTries && !reopened; ++attempt) {
            reopened = runSimpleOperation(QStringLiteral("reconnectDB"), connectionName);
            if (!reopened && attempt < maxReconnectTries)
                QThread::msleep(250UL * attempt);
        }
        // A transaction that went with the old session is a new loss, told
        // once: by the first statement that meets it, the signal's handlers
        // below (the active users' check) or the statement that met the end.
        if (DBConnection::transactionLost(connectionName))
            m_lostTransactionTold.storeRelaxed(0);
        m_reconnecting = false;
        if (reopened) {
            m_reconnectsWithoutSuccess.fetchAndAddRelaxed(1);
            emit reconnectedDB();
            return true;
        }
        m_reconnectsWithoutSuccess.storeRelaxed(0);
        ZV_LOG(Log::ErrorMessages) << "DBUtils::Reconnection failed, connection" << connectionName
                                   << (lostAgain ? "lost again after every reopening" : "not reopened")
                                   << "tries" << maxReconnectTries;
        if (systemUtils)
            systemUtils->showErrorMessage(fromUtf8("Не удалось восстановить соединение с базой данных"), QString(),
                                          fromUtf8("Попыток соединения: %1").arg(maxReconnectTries), QString(), 0, 3);
        return false;
    }
    // Refused: the program ends. It is told once, in words; every message
    // after it (the failed statement's, the save's reason, whatever fails
    // on the dead session until the end) is only logged.
    m_reconnectRefused = true;
    ZV_LOG(Log::ErrorMessages) << "DBUtils::Reconnection refused, the program ends" << connectionName;
    QuietSection::keepQuietToTheEnd();
    if (systemUtils && systemUtils->isGuiThread())
        emit systemUtils->showErrorMessageInGui(
            fromUtf8("Соединение с базой данных не восстановлено, программа завершает работу"),
            fromUtf8("Изменения, не сохранённые до потери соединения, не сохранены."), QString(), QString(), 0, 3);
    QCoreApplication::quit();
    m_reconnecting = false;
    return false;
}

bool DBUtils::isReconnectRefused() const
{
    return m_reconnectRefused;
}

bool DBUtils::reopenForTheEnd(QString connectionName)
{
    if (!m_reconnectRefused)
        return true;
    const bool reopened = runSimpleOperation(QStringLiteral("reconnectDB"), connectionName);
    ZV_LOG(Log::ErrorMessages) << "DBUtils::Session for the end of the program" << connectionName
                               << (reopened ? "opened again" : "not to be had");
    return reopened;
}

bool DBUtils::isReconnecting(QString connectionName)
{
    Q_UNUSED(connectionName)
    return m_reconnecting;
}

QSqlDatabase DBUtils::getDb(QString connectionName)
{
    return dbThreadPool ? dbThreadPool->getDb(connectionName) : QSqlDatabase();
}

QSqlDatabase *DBUtils::getDbLink(QString connectionName)
{
    return dbThreadPool ? dbThreadPool->getDbLink(connectionName) : nullptr;
}

QVariant DBUtils::getDbDriverHandle(QString connectionName)
{
    return dbThreadPool ? dbThreadPool->getDbDriverHandle(connectionName) : QVariant();
}

// ---- queries -----------------------------------------------------------------------

bool DBUtils::handleAttempt(DBOperationPointer operation, bool &result, QSqlQuery &query, AttemptKind kind,
                            bool isShowErrorMessageOnError, const QString &connectionName)
{
    QVariantMap results;
    result = execDBOperation(operation, results);
    if (result) {
        m_reconnectsWithoutSuccess.storeRelaxed(0);
        return false;
    }
    return handleFailure(query, kind, isShowErrorMessageOnError, connectionName, results);
}

namespace {
// Gives a query the error of an operation that did not run (its lastError
// is then the one its caller reads).
struct ResultErrorAccess : QSqlResult
{
    static void set(QSqlQuery &query, const QSqlError &error)
    {
        auto *result = const_cast<QSqlResult *>(query.result());
        if (result)
            (result->*(&ResultErrorAccess::setLastError))(error);
    }
};
} // namespace

namespace {
// The names whose failed transaction has been told (one box a failure).
struct FailuresTold
{
    QMutex mutex;
    QSet<QString> names;
};

FailuresTold &failuresTold()
{
    static FailuresTold told;
    return told;
}

void noteFailureTold(const QString &connectionName, bool told)
{
    FailuresTold &failures = failuresTold();
    QMutexLocker locker(&failures.mutex);
    if (told)
        failures.names.insert(connectionName);
    else
        failures.names.remove(connectionName);
}

// The failures of running transactions and the box each is to be told in:
// a box for a statement that failed a transaction waits until its caller
// ends the transaction, so that what runs meanwhile in the box's modal
// loop (a notification's handler reading the user's rights again, the
// active users' check, a list refreshed) does not meet the failed
// transaction, and the rows it wrote are free while the box waits.
struct DeferredBox
{
    QString text, informativeText, detailedText;
};

struct OpenFailures
{
    QMutex mutex;
    QHash<QString, QSqlError> errors;
    QHash<QString, DeferredBox> boxes;
};

OpenFailures &openFailures()
{
    static OpenFailures failures;
    return failures;
}

void noteOpenFailure(const QString &connectionName, const QSqlError &error)
{
    OpenFailures &failures = openFailures();
    QMutexLocker locker(&failures.mutex);
    if (!failures.errors.contains(connectionName))
        failures.errors.insert(connectionName, error);
}

// The connection whose failed statement this thread is telling (set while
// handleFailure runs): its box waits only for that connection's
// transaction. Another connection's own failure with the same error (the
// same timeout, say) is told at once; before, it was kept for the other
// transaction's end and then dropped as that transaction's second box.
thread_local const QString *failureBeingTold = nullptr;

struct TellingFailureOf
{
    explicit TellingFailureOf(const QString &connectionName) : former(failureBeingTold)
    {
        failureBeingTold = &connectionName;
    }
    ~TellingFailureOf() { failureBeingTold = former; }
    TellingFailureOf(const TellingFailureOf &) = delete;
    TellingFailureOf &operator=(const TellingFailureOf &) = delete;
    const QString *former;
};

// Keeps the box when its error is the failure of a running transaction
// (the first box of each); true then.
bool deferredToTheEnd(const QSqlError &error, const DeferredBox &box)
{
    OpenFailures &failures = openFailures();
    QMutexLocker locker(&failures.mutex);
    for (auto it = failures.errors.constBegin(); it != failures.errors.constEnd(); ++it) {
        if (failureBeingTold && it.key() != *failureBeingTold)
            continue;
        if (it.value().nativeErrorCode() != error.nativeErrorCode()
            || it.value().databaseText() != error.databaseText())
            continue;
        if (!failures.boxes.contains(it.key()))
            failures.boxes.insert(it.key(), box);
        return true;
    }
    return false;
}

// The box kept for the name's transaction, which has ended.
bool takeDeferredBox(const QString &connectionName, DeferredBox *box)
{
    OpenFailures &failures = openFailures();
    QMutexLocker locker(&failures.mutex);
    failures.errors.remove(connectionName);
    if (!failures.boxes.contains(connectionName))
        return false;
    *box = failures.boxes.take(connectionName);
    return true;
}

// The query fails with the first error of its failed transaction (in the
// results), shown when asked for and not told yet.
void failAsFailedTransaction(DBUtils *utils, QSqlQuery &query, const QVariantMap &results,
                             bool isShowErrorMessageOnError, const QString &connectionName)
{
    ResultErrorAccess::set(query, QSqlError(results.value(QStringLiteral("failedDriverText")).toString(),
                                            results.value(QStringLiteral("failedDatabaseText")).toString(),
                                            QSqlError::ErrorType(results.value(QStringLiteral("failedErrorType")).toInt()),
                                            results.value(QStringLiteral("failedCode")).toString()));
    if (!isShowErrorMessageOnError || logLevel == 0)
        return;
    {
        FailuresTold &failures = failuresTold();
        QMutexLocker locker(&failures.mutex);
        if (failures.names.contains(connectionName))
            return;
        failures.names.insert(connectionName);
    }
    utils->showErrorMessage(query);
}

// A text the connection refused as holding several statements: the query
// has that error.
void refusedTextError(QSqlQuery &query)
{
    ResultErrorAccess::set(query, DBConnection::severalStatementsError());
}
} // namespace

bool DBUtils::handleFailure(QSqlQuery &query, AttemptKind kind, bool isShowErrorMessageOnError,
                            const QString &connectionName, const QVariantMap &results)
{
    const TellingFailureOf telling(connectionName);
    // An operation whose connection was closed under it never reached the
    // server: nothing to reconnect (the name is closed) nor to roll back
    // (the close ended the transaction).
    if (results.value(QStringLiteral("connectionClosed")).toBool()) {
        ResultErrorAccess::set(query, QSqlError(results.value(keyErrorStr).toString(), QString(),
                                                QSqlError::ConnectionError));
        if (isShowErrorMessageOnError && logLevel != 0)
            showErrorMessage(query);
        return false;
    }
    // A statement of a transaction lost with its session (not sent): it
    // fails as the transaction's work did, nothing is reconnected, and the
    // transaction is left for its caller to end.
    if (results.value(QStringLiteral("transactionLost")).toBool()) {
        failAsLostTransaction(query, isShowErrorMessageOnError);
        return false;
    }
    // A statement of a failed transaction (not sent): it fails with the
    // transaction's first error, which is told once.
    if (results.value(QStringLiteral("transactionFailed")).toBool()) {
        failAsFailedTransaction(this, query, results, isShowErrorMessageOnError, connectionName);
        return false;
    }
    const QSqlError error = query.lastError();
    ZV_LOG(Log::ErrorMessages) << (kind == PrepareAttempt ? "DBUtils::Prepare error" : "DBUtils::Exec error")
                               << error.databaseText() << error.driverText();
    // The connection that failed is the one reconnected or rolled back:
    // a failure on a task connection must not end the default connection's
    // transaction.
    if (isConnectionLostError(error, kind == PrepareAttempt)) {
        const bool reconnected = reconnectDB(connectionName);
        // The session is back, but the transaction that ran on the old one
        // is not: the statement is not tried again there (it would be
        // stored on its own, outside any transaction).
        if (DBConnection::transactionLost(connectionName)) {
            failAsLostTransaction(query, isShowErrorMessageOnError);
            return false;
        }
        return reconnected;
    }
    // Nothing is rolled back here: a transaction the statement failed stays,
    // failed, until its caller ends it (the connection refuses the rest of
    // its work), so that nothing after the failure is stored on its own.
    const bool shown = isShowErrorMessageOnError && logLevel != 0;
    if (results.value(QStringLiteral("failsTransaction")).toBool()) {
        noteFailureTold(connectionName, shown);
        noteOpenFailure(connectionName, error);
    }
    if (shown)
        showErrorMessage(query);
    return false;
}

void DBUtils::failAsLostTransaction(QSqlQuery &query, bool isShowErrorMessageOnError)
{
    ResultErrorAccess::set(query,
                           QSqlError(QString(), DBConnection::lostTransactionText(), QSqlError::ConnectionError));
    if (isShowErrorMessageOnError && logLevel != 0)
        showErrorMessage(query);
}

bool DBUtils::prepareQuery(bool &result, QString queryStr, QueryBindValueList bindValues, QSqlQuery &query,
                           bool isShowErrorMessageOnError, QString connectionName)
{
    QVariantMap params;
    params.insert(keyQueryStr, queryStr);
    params.insert(keyBindValues, QVariant::fromValue(bindValues));
    QVariantMap results;
    result = execDBOperation(DBOperation::createOperation(QStringLiteral("prepareQuery"), connectionName, params,
                                                          &query),
                             results);
    if (result) {
        m_reconnectsWithoutSuccess.storeRelaxed(0);
        return false;
    }
    // A text that holds a second statement was not sent.
    if (results.value(QStringLiteral("failedStep")).toString() == QLatin1String("refused")) {
        refusedAsSeveralStatements(queryStr, connectionName);
        refusedTextError(query);
        return false;
    }
    return handleFailure(query, PrepareAttempt, isShowErrorMessageOnError, connectionName, results);
}

bool DBUtils::execQuery(bool &result, QSqlQuery &query, bool isShowErrorMessageOnError, QString connectionName)
{
    return handleAttempt(DBOperation::createOperation(QStringLiteral("execQuery"), connectionName, QVariantMap(),
                                                      &query),
                         result, query, ExecAttempt, isShowErrorMessageOnError, connectionName);
}

bool DBUtils::execPreparedQuery(bool &result, QueryBindValueList bindValues, QSqlQuery &query,
                                bool isShowErrorMessageOnError, QString connectionName)
{
    return execPreparedAttempt(result, bindValues, query, isShowErrorMessageOnError, connectionName,
                               PlanRuns::AsServerChooses);
}

bool DBUtils::execPreparedAttempt(bool &result, const QueryBindValueList &bindValues, QSqlQuery &query,
                                  bool isShowErrorMessageOnError, const QString &connectionName, PlanRuns planRuns)
{
    QVariantMap params;
    params.insert(keyBindValues, QVariant::fromValue(bindValues));
    if (planRuns != PlanRuns::AsServerChooses)
        params.insert(keyPlanRuns, int(planRuns));
    return handleAttempt(
        DBOperation::createOperation(QStringLiteral("execPreparedQuery"), connectionName, params, &query), result,
        query, ExecAttempt, isShowErrorMessageOnError, connectionName);
}

bool DBUtils::execQueryWithoutPrepare(bool &result, QString queryStr, QSqlQuery &query,
                                      bool isShowErrorMessageOnError, QString connectionName)
{
    QVariantMap params;
    params.insert(keyQueryStr, queryStr);
    return handleAttempt(
        DBOperation::createOperation(QStringLiteral("execQueryWithoutPrepare"), connectionName, params, &query),
        result, query, ExecAttempt, isShowErrorMessageOnError, connectionName);
}

bool DBUtils::prepareAndExec(QString queryStr, QueryBindValueList bindValues, QSqlQuery &query,
                             bool isShowErrorMessageOnError, const QString &connectionName, RunForm form,
                             PlanRuns planRuns)
{
    // Prepare and run go to the connection's thread as one operation; a
    // failure is handled as the failed step's (a retry after a reconnection
    // prepares the statement again on the reopened connection).
    QVariantMap params;
    params.insert(keyQueryStr, queryStr);
    params.insert(keyBindValues, QVariant::fromValue(bindValues));
    if (form == RunForm::ValuesInText || form == RunForm::KeptOnSession)
        params.insert(keyValuesInText, true);
    if (form == RunForm::KeptOnSession)
        params.insert(keyKeepOnSession, true);
    else if (form == RunForm::KeepPrepared)
        params.insert(keyKeepPrepared, true);
    if (planRuns != PlanRuns::AsServerChooses)
        params.insert(keyPlanRuns, int(planRuns));
    for (;;) {
        QVariantMap results;
        if (execDBOperation(
                DBOperation::createOperation(QStringLiteral("prepareAndExecQuery"), connectionName, params, &query),
                results)) {
            m_reconnectsWithoutSuccess.storeRelaxed(0);
            return true;
        }
        const QString failedStep = results.value(QStringLiteral("failedStep")).toString();
        // A text to be prepared that holds a second statement was not sent.
        if (failedStep == QLatin1String("refused")) {
            refusedAsSeveralStatements(queryStr, connectionName);
            refusedTextError(query);
            return false;
        }
        const AttemptKind kind = failedStep == QLatin1String("exec") ? ExecAttempt : PrepareAttempt;
        if (!handleFailure(query, kind, isShowErrorMessageOnError, connectionName, results))
            return false;
    }
}

bool DBUtils::execQuery(QString queryStr, QSqlQuery &query, bool isShowErrorMessageOnError, QString connectionName)
{
    ZV_LOG(Log::Queries) << "DBUtils::Exec query:" << queryStr;
    return prepareAndExec(queryStr, QueryBindValueList(), query, isShowErrorMessageOnError, connectionName);
}

bool DBUtils::execQuery(QString queryStr, QueryBindValueList bindValues, QSqlQuery &query,
                        bool isShowErrorMessageOnError, QString connectionName)
{
    ZV_LOG(Log::Queries) << "DBUtils::Exec query (with binds):" << queryStr;
    logBindValues(bindValues);
    return prepareAndExec(queryStr, bindValues, query, isShowErrorMessageOnError, connectionName);
}

bool DBUtils::execQueryPrepared(QString queryStr, QueryBindValueList bindValues, QSqlQuery &query,
                                bool isShowErrorMessageOnError, QString connectionName)
{
    return execQueryPrepared(queryStr, bindValues, query, isShowErrorMessageOnError, connectionName,
                             PlanRuns::AsServerChooses);
}

bool DBUtils::execQueryPrepared(QString queryStr, QueryBindValueList bindValues, QSqlQuery &query,
                                bool isShowErrorMessageOnError, QString connectionName, PlanRuns planRuns)
{
    ZV_LOG(Log::Queries) << "DBUtils::Exec query (prepared, kept):" << queryStr;
    logBindValues(bindValues);
    return prepareAndExec(queryStr, bindValues, query, isShowErrorMessageOnError, connectionName,
                          RunForm::KeepPrepared, planRuns);
}

bool DBUtils::execPreparedQuery(QueryBindValueList bindValues, QSqlQuery &query, bool isShowErrorMessageOnError,
                                QString connectionName)
{
    return execPreparedQuery(bindValues, query, isShowErrorMessageOnError, connectionName,
                             PlanRuns::AsServerChooses);
}

bool DBUtils::execPreparedQuery(QueryBindValueList bindValues, QSqlQuery &query, bool isShowErrorMessageOnError,
                                QString connectionName, PlanRuns planRuns)
{
    ZV_LOG(Log::Queries) << "DBUtils::Exec prepared query (with binds)";
    logBindValues(bindValues);
    bool result = false;
    while (execPreparedAttempt(result, bindValues, query, isShowErrorMessageOnError, connectionName, planRuns)) {
    }
    return result;
}

bool DBUtils::execQueryWithValues(QString queryStr, QueryBindValueList bindValues, QSqlQuery &query,
                                  bool isShowErrorMessageOnError, QString connectionName)
{
    ZV_LOG(Log::Queries) << "DBUtils::Exec query (binds in the text):" << queryStr;
    logBindValues(bindValues);
    return prepareAndExec(queryStr, bindValues, query, isShowErrorMessageOnError, connectionName,
                          zvdb::KeptOnSessionRun::take() ? RunForm::KeptOnSession : RunForm::ValuesInText);
}

bool DBUtils::execQueryWithValuesRows(QString queryStr, QueryBindValueList bindValues, QList<QVariantList> &rows,
                                      bool isShowErrorMessageOnError, QString connectionName)
{
    ZV_LOG(Log::Queries) << "DBUtils::Exec query (binds in the text, rows read at once):" << queryStr;
    logBindValues(bindValues);
    rows.clear();
    QSqlQuery query(getDb(connectionName));
    QVariantMap params;
    params.insert(keyQueryStr, queryStr);
    params.insert(keyBindValues, QVariant::fromValue(bindValues));
    params.insert(keyValuesInText, true);
    params.insert(keyFetchRows, true);
    for (;;) {
        QVariantMap results;
        if (execDBOperation(
                DBOperation::createOperation(QStringLiteral("prepareAndExecQuery"), connectionName, params, &query),
                results)) {
            const QVariantList read = results.value(keyRows).toList();
            rows.reserve(read.size());
            for (const QVariant &row : read)
                rows.append(row.toList());
            return true;
        }
        const QString failedStep = results.value(QStringLiteral("failedStep")).toString();
        if (failedStep == QLatin1String("refused")) {
            refusedAsSeveralStatements(queryStr, connectionName);
            refusedTextError(query);
            clearQuery(query, connectionName);
            return false;
        }
        const AttemptKind kind = failedStep == QLatin1String("exec") ? ExecAttempt : PrepareAttempt;
        if (!handleFailure(query, kind, isShowErrorMessageOnError, connectionName, results)) {
            // A failed result is let go on the connection's thread as well.
            clearQuery(query, connectionName);
            return false;
        }
    }
}

namespace {
// As the driver's binding tells placeholder names: ASCII letters, digits
// and the underscore.
bool isPlaceholderChar(QChar ch)
{
    const uint u = ch.unicode();
    return u - 'a' < 26 || u - 'A' < 26 || u - '0' < 10 || u == '_';
}

// How a value goes into the text: as the driver writes it (texts, bytes,
// dates and times in quotes, NULL), in quotes (numbers and booleans), or not
// at all. A quoted literal takes its type from where it stands, as a
// parameter does; a bare number would not (a number against a text column).
// A fraction and a moment are left to the prepared run: the run casts them
// to the parameter's type (a fraction to an integer, a moment with its zone
// to a date), which a literal in their place would not do alike.
enum class TextForm { AsWritten, Quoted, None };

TextForm textForm(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return TextForm::AsWritten;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.isNull() ? TextForm::AsWritten : TextForm::Quoted;
    default:
        return TextForm::None;
    }
}
} // namespace

namespace {
// A bound value written into a statement's text, appended; false when it
// cannot be written. Texts, booleans and integers are written here as the
// driver writes them (a text with a backslash is left to the driver, which
// may double it), anything else by the driver.
bool appendWrittenValue(QString &text, const QVariant &value, const QSqlDriver *driver)
{
    const TextForm form = textForm(value);
    if (form == TextForm::None)
        return false;
    if (value.isNull()) {
        text += QLatin1String("NULL");
        return true;
    }
    switch (value.userType()) {
    case QMetaType::QString: {
        const QString string = value.toString();
        if (!string.contains(QLatin1Char('\\'))) {
            // Quotes doubled; a text without one goes in whole.
            text += QLatin1Char('\'');
            if (string.contains(QLatin1Char('\'')))
                text += QString(string).replace(QLatin1Char('\''), QLatin1String("''"));
            else
                text += string;
            text += QLatin1Char('\'');
            return true;
        }
        break;
    }
    case QMetaType::Bool:
        text += value.toBool() ? QLatin1String("'TRUE'") : QLatin1String("'FALSE'");
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
        text += QLatin1Char('\'') + QString::number(value.toLongLong()) + QLatin1Char('\'');
        return true;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        text += QLatin1Char('\'') + QString::number(value.toULongLong()) + QLatin1Char('\'');
        return true;
    default:
        break;
    }
    QSqlField field;
    field.setType(value.type());
    field.setValue(value);
    const QString written = driver->formatValue(field);
    text += form == TextForm::Quoted ? QLatin1Char('\'') + written + QLatin1Char('\'') : written;
    return true;
}
} // namespace

QString DBUtils::statementWithValues(const QString &queryStr, const QueryBindValueList &bindValues,
                                     const QSqlDriver *driver)
{
    if (!driver)
        return QString();
    QHash<QString, QString> written;
    for (const QueryBindValue &bindValue : bindValues) {
        // A bound value as the driver's prepared run writes it.
        QString text;
        if (!appendWrittenValue(text, bindValue.value(), driver))
            return QString();
        // A name bound again takes the later value, as binding does.
        written.insert(QLatin1Char(':') + bindValue.name(), text);
    }
    const QString null = QStringLiteral("NULL");
    const int n = queryStr.size();
    QString result;
    result.reserve(n + 64);
    QChar closingQuote;
    int i = 0;
    while (i < n) {
        const QChar ch = queryStr.at(i);
        if (!closingQuote.isNull()) {
            if (ch == closingQuote)
                closingQuote = QChar();
            result += ch;
            ++i;
        } else if (ch == QLatin1Char(':') && (i == 0 || queryStr.at(i - 1) != QLatin1Char(':')) && i + 1 < n
                   && isPlaceholderChar(queryStr.at(i + 1))) {
            int end = i + 2;
            while (end < n && isPlaceholderChar(queryStr.at(end)))
                ++end;
            result += written.value(queryStr.mid(i, end - i), null);
            i = end;
        } else {
            if (ch == QLatin1Char('?'))
                return QString();
            if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('`'))
                closingQuote = ch;
            result += ch;
            ++i;
        }
    }
    return result;
}

QVector<int> DBUtils::bindPositions(const QStringList &names, const QueryBindValueList &bindValues)
{
    QVector<int> positions(names.size(), -1);
    for (int i = 0; i < names.size(); ++i) {
        for (int k = bindValues.size() - 1; k >= 0; --k) {
            if (bindValues.at(k).name() == names.at(i)) {
                positions[i] = k;
                break;
            }
        }
    }
    return positions;
}

QString DBUtils::executeStatement(const QString &statementName, const QVector<int> &positions,
                                  const QueryBindValueList &bindValues, const QSqlDriver *driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return QString();
    // As statementWithValues: a value it cannot write leaves the whole text.
    for (const QueryBindValue &bindValue : bindValues) {
        if (textForm(bindValue.value()) == TextForm::None)
            return QString();
    }
    QString text;
    text.reserve(32 + statementName.size() + positions.size() * 24);
    text += QLatin1String("EXECUTE ");
    text += statementName;
    if (positions.isEmpty())
        return text;
    text += QLatin1Char('(');
    for (int i = 0; i < positions.size(); ++i) {
        if (i > 0)
            text += QLatin1String(", ");
        const int at = positions.at(i);
        if (at < 0 || at >= bindValues.size())
            text += QLatin1String("NULL");
        else if (!appendWrittenValue(text, bindValues.at(at).value(), driver))
            return QString();
    }
    text += QLatin1Char(')');
    return text;
}

QString DBUtils::positionalStatement(const QString &queryStr, QStringList *names)
{
    names->clear();
    const int n = queryStr.size();
    QString result;
    result.reserve(n + 16);
    bool inName = false;
    int i = 0;
    while (i < n) {
        const QChar ch = queryStr.at(i);
        const QChar next = i + 1 < n ? queryStr.at(i + 1) : QChar();
        if (inName) {
            if (ch == QLatin1Char('"'))
                inName = false;
            result += ch;
            ++i;
        } else if (ch == QLatin1Char(':') && (i == 0 || queryStr.at(i - 1) != QLatin1Char(':'))
                   && isPlaceholderChar(next)) {
            int end = i + 2;
            while (end < n && isPlaceholderChar(queryStr.at(end)))
                ++end;
            const QString name = queryStr.mid(i + 1, end - i - 1);
            int number = names->indexOf(name);
            if (number < 0) {
                number = names->size();
                names->append(name);
            }
            result += QLatin1Char('$') + QString::number(number + 1);
            i = end;
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('?') || ch == QLatin1Char('$')
                   || ch == QLatin1Char('\\') || ch == QLatin1Char(';') || ch == QLatin1Char('`')
                   || (ch == QLatin1Char('-') && next == QLatin1Char('-'))
                   || (ch == QLatin1Char('/') && next == QLatin1Char('*'))) {
            names->clear();
            return QString();
        } else {
            if (ch == QLatin1Char('"'))
                inName = true;
            result += ch;
            ++i;
        }
    }
    if (inName) {
        names->clear();
        return QString();
    }
    return result;
}

bool DBUtils::isOneStatement(const QString &queryStr)
{
    const int n = queryStr.size();
    QChar closingQuote;
    for (int i = 0; i < n; ++i) {
        const QChar ch = queryStr.at(i);
        if (!closingQuote.isNull()) {
            // A backslash may escape the quote (E'...'): not followed.
            if (ch == QLatin1Char('\\'))
                return false;
            if (ch == closingQuote)
                closingQuote = QChar();
            continue;
        }
        const QChar next = i + 1 < n ? queryStr.at(i + 1) : QChar();
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            closingQuote = ch;
        } else if (ch == QLatin1Char('$') || ch == QLatin1Char('\\')
                   || (ch == QLatin1Char('-') && next == QLatin1Char('-'))
                   || (ch == QLatin1Char('/') && next == QLatin1Char('*'))) {
            return false;
        } else if (ch == QLatin1Char(';')) {
            for (int k = i + 1; k < n; ++k) {
                if (!queryStr.at(k).isSpace())
                    return false;
            }
            return true;
        }
    }
    // An open quote at the end: left to the server's parser as prepared.
    return closingQuote.isNull();
}

bool DBUtils::holdsSeveralStatements(const QString &queryStr)
{
    const int n = queryStr.size();
    const auto identifierChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    bool ended = false;
    int i = 0;
    while (i < n) {
        const QChar ch = queryStr.at(i);
        const QChar next = i + 1 < n ? queryStr.at(i + 1) : QChar();
        if (ch.isSpace()) {
            ++i;
        } else if (ch == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && queryStr.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (ch == QLatin1Char('/') && next == QLatin1Char('*')) {
            // Block comments nest.
            int depth = 0;
            while (i < n) {
                if (queryStr.at(i) == QLatin1Char('/') && i + 1 < n && queryStr.at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (queryStr.at(i) == QLatin1Char('*') && i + 1 < n && queryStr.at(i + 1) == QLatin1Char('/')) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
        } else if (ended && ch != QLatin1Char(';')) {
            return true;
        } else if (ch == QLatin1Char(';')) {
            ended = true;
            ++i;
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // A doubled quote stays inside; in E'...' a backslash escapes
            // the next character.
            const bool escapes = ch == QLatin1Char('\'') && i > 0
                                 && (queryStr.at(i - 1) == QLatin1Char('E') || queryStr.at(i - 1) == QLatin1Char('e'))
                                 && (i < 2 || !identifierChar(queryStr.at(i - 2)));
            ++i;
            while (i < n) {
                const QChar c = queryStr.at(i);
                if (escapes && c == QLatin1Char('\\')) {
                    i += 2;
                } else if (c == ch) {
                    ++i;
                    if (i < n && queryStr.at(i) == ch)
                        ++i;
                    else
                        break;
                } else {
                    ++i;
                }
            }
        } else if (ch == QLatin1Char('$') && (i == 0 || !identifierChar(queryStr.at(i - 1)))) {
            // $tag$ ... $tag$ (a tag does not begin with a digit: "$1" is a
            // parameter).
            int k = i + 1;
            if (k < n && (queryStr.at(k).isLetter() || queryStr.at(k) == QLatin1Char('_'))) {
                while (k < n && identifierChar(queryStr.at(k)))
                    ++k;
            }
            if (k < n && queryStr.at(k) == QLatin1Char('$')) {
                const QString tag = queryStr.mid(i, k - i + 1);
                const int close = queryStr.indexOf(tag, k + 1);
                i = close < 0 ? n : close + tag.size();
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return false;
}

bool DBUtils::refusedAsSeveralStatements(const QString &queryStr, const QString &connectionName)
{
    Q_UNUSED(connectionName)
    if (!holdsSeveralStatements(queryStr))
        return false;
    ZV_LOG(Log::ErrorMessages) << "DBUtils: a text of several statements is not prepared:" << queryStr;
    // As any failed statement: the running transaction fails (the
    // connection refused the text and marked it so) until its caller ends it.
    return true;
}

bool DBUtils::execQueryWithoutPrepare(QString queryStr, QSqlQuery &query, bool isShowErrorMessageOnError,
                                      QString connectionName)
{
    ZV_LOG(Log::Queries) << "DBUtils::Exec query (without prepare):" << queryStr;
    bool result = false;
    while (execQueryWithoutPrepare(result, queryStr, query, isShowErrorMessageOnError, connectionName)) {
    }
    return result;
}

bool DBUtils::execInternal(QString queryStr, QueryBindValueList bindValues, DBSerial *id,
                           bool isShowErrorMessageOnError, const QString &connectionName)
{
    // The query is made on the database of the connection it runs on, so
    // that a named connection is used consistently from prepare to clear.
    QSqlQuery query(getDb(connectionName));
    // Run once and let go here: one statement with the values written into
    // it (three when prepared: PREPARE, EXECUTE, DEALLOCATE).
    const bool result = prepareAndExec(queryStr, bindValues, query, isShowErrorMessageOnError, connectionName,
                                       bindValues.isEmpty() ? RunForm::Once : RunForm::ValuesInText);
    if (result && id && query.first()) {
        bool ok = false;
        const DBSerial value = query.value(0).toULongLong(&ok);
        *id = ok ? value : 0;
    }
    clearQuery(query, connectionName);
    return result;
}

bool DBUtils::execQuery(QString queryStr, DBSerial *id, bool isShowErrorMessageOnError, QString connectionName)
{
    ZV_LOG(Log::Queries) << "DBUtils::Exec query (with result, internal):" << queryStr;
    return execInternal(queryStr, QueryBindValueList(), id, isShowErrorMessageOnError, connectionName);
}

bool DBUtils::execQuery(QString queryStr, QueryBindValueList bindValues, DBSerial *id,
                        bool isShowErrorMessageOnError, QString connectionName)
{
    ZV_LOG(Log::Queries) << "DBUtils::Exec query (with binds, internal):" << queryStr;
    logBindValues(bindValues);
    return execInternal(queryStr, bindValues, id, isShowErrorMessageOnError, connectionName);
}

void DBUtils::clearQuery(QSqlQuery &query, QString connectionName)
{
    // The connection's thread lets the result go at the start of its next
    // operation, before anything else runs there, so that the caller pays
    // no visit for it; without a running
    // thread of its own (an application server's client) the operation
    // goes as any other.
    if (DBConnection::releaseLater(connectionName, query))
        return;
    execDBOperation(DBOperation::createOperation(QStringLiteral("clearQuery"), connectionName, QVariantMap(), &query));
}

void DBUtils::logBindValues(QueryBindValueList bindValues)
{
    if ((logLevel & Log::QueriesBinds) == Log::QueriesBinds) {
        for (const QueryBindValue &bindValue : qAsConst(bindValues))
            ZV_LOG(Log::QueriesBinds) << " bind" << bindValue.name() << bindValue.value();
    } else if ((logLevel & Log::QueriesShortBinds) == Log::QueriesShortBinds) {
        for (const QueryBindValue &bindValue : qAsConst(bindValues)) {
            QString text = bindValue.value().toString();
            if (text.size() > shortBindLength)
                text = text.left(shortBindLength) + QStringLiteral("...");
            ZV_LOG(Log::QueriesShortBinds) << " bind" << bindValue.name() << text;
        }
    }
}

QStringList DBUtils::idListToStringList(QList<DBSerial> idList)
{
    QStringList result;
    result.reserve(idList.size());
    for (DBSerial id : qAsConst(idList))
        result.append(QString::number(id));
    return result;
}

QVariant DBUtils::execQueryThroughQueryExecutor(QString queryStr, QueryBindValueList bindValues,
                                                bool isShowErrorMessageOnError, QString connectionName,
                                                bool needFullResult)
{
    QVariant answer;
    emit execQuerySignal(answer, QStringLiteral("NATIVE %1").arg(queryStr), true, bindValues, QueryBindValueList(),
                         isShowErrorMessageOnError, false, connectionName, needFullResult);
    return answer;
}

// ---- error messages ------------------------------------------------------------------

void DBUtils::loadErrorCodes()
{
    if (!systemUtils)
        return;
    QString path = systemUtils->getModelsDir(1) + QLatin1Char('/') + QLatin1String(errorCodesFileName);
    if (!systemUtils->findFile(path))
        path = systemUtils->getModelsDir(0) + QLatin1Char('/') + QLatin1String(errorCodesFileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ZV_LOG(Log::ErrorMessages) << "DBUtils::Can't open error codes file" << path;
        return;
    }
    QDomDocument document;
    OutsideXml::Error error;
    if (!OutsideXml::readDocument(&document, file.readAll(), false, &error)) {
        ZV_LOG(Log::ErrorMessages) << "DBUtils::Can't parse file" << path << "error" << error.message << "at"
                                   << error.line << "column" << error.column;
        file.close();
        return;
    }
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement element = node.toElement();
        m_errorCodes.insert(element.attribute(QStringLiteral("code")), element.attribute(QStringLiteral("message")));
    }
    file.close();
}

QString DBUtils::getErrorCodeMessage(QString errorCode) const
{
    return m_errorCodes.value(errorCode);
}

QString DBUtils::showErrorMessage(QSqlQuery query, QMap<QString, QString> aliasFields,
                                  QList<QString> skipThisErrors, QVariantMap &lastErrorStrings)
{
    const QSqlError error = query.lastError();
    // A statement run with its values written into it is shown as it was
    // written, with its placeholders, as a prepared one is.
    QString lastQuery = query.lastQuery();
    const QString writtenText = DBConnection::textOfFailedRun(lastQuery);
    if (!writtenText.isEmpty())
        lastQuery = writtenText;
    const QString driverText = error.driverText();
    const QString databaseText = error.databaseText();
    QString errorCode = error.nativeErrorCode();
    if (errorCode.isEmpty() && databaseText.contains(QLatin1Char('(')))
        errorCode = databaseText.mid(databaseText.lastIndexOf(QLatin1Char('(')) + 1, 5);

    lastErrorStrings.insert(QStringLiteral("lastExecutedQueryString"), lastQuery);
    lastErrorStrings.insert(QStringLiteral("lastErrorDriverText"), driverText);
    lastErrorStrings.insert(QStringLiteral("lastErrorDatabaseText"), databaseText);
    lastErrorStrings.insert(QStringLiteral("lastErrorCode"), errorCode);

    // A transaction lost with its session is told once a loss, in its own
    // words: the statements refused after it (a list refreshed in the modal
    // loop of the box, the save's next writes) add no box of their own.
    if (error.type() == QSqlError::ConnectionError && databaseText == DBConnection::lostTransactionText()) {
        if (m_lostTransactionTold.fetchAndStoreRelaxed(1) != 0)
            return QString();
        if (systemUtils)
            systemUtils->showErrorMessage(databaseText, QString(), lastQuery, QString(), 0, 3);
        return QString();
    }

    const int numericCode = errorCode.toInt();
    QString kind;
    if (numericCode == 23503)
        kind = QStringLiteral("haveLinks");
    else if (numericCode == 23505)
        kind = QStringLiteral("haveUniques");
    if (skipThisErrors.contains(kind))
        return kind;

    const QString headline = fromUtf8("Возникла ошибка (код ошибки: ") + errorCode + QLatin1Char(')');
    const QString defaultText = fromUtf8("Свяжитесь со специалистом для выявления источника данной ошибки");
    auto tableText = [&]() { return m_errorCodes.contains(errorCode) ? m_errorCodes.value(errorCode) : defaultText; };

    QString userText;
    if (numericCode == 23503) {
        QString part = textBetween(databaseText, fromUtf8("ОШИБКА: "), fromUtf8(" в таблице")).trimmed();
        if (part.isEmpty())
            part = textBetween(databaseText, QStringLiteral("ERROR: "), QStringLiteral(" on table")).trimmed();
        const QString upper = part.toUpper();
        if (upper.contains(QLatin1String("INSERT")) && upper.contains(QLatin1String("UPDATE")))
            userText = fromUtf8("Неверное значение для ссылки (внешнего ключа) при выполнении добавления или "
                                "изменения записи");
        else
            userText = tableText();
    } else if (numericCode == 23505 && !aliasFields.isEmpty()) {
        QString keyPart = textBetween(databaseText, fromUtf8("Ключ \"("), fromUtf8(")\" уже существует"));
        if (keyPart.isEmpty())
            keyPart = textBetween(databaseText, QStringLiteral("Key ("), QStringLiteral(") already exists"));
        if (keyPart.isEmpty()) {
            userText = tableText();
        } else {
            const QStringList sides = keyPart.split(QStringLiteral(")=("));
            const QString columns = sides.value(0);
            // The reason is plain text: names and values show as they are.
            const QString values = sides.value(1);
            if (!columns.contains(QLatin1Char(','))) {
                const QString displayName = aliasFields.contains(columns) ? aliasFields.value(columns) : columns;
                userText = fromUtf8("Поле \"%1\" содержит повторяющееся значение \"%2\", которое "
                                    "нарушает ограничение уникальности")
                               .arg(displayName, values);
            } else {
                QStringList names = columns.split(QStringLiteral(", "), Qt::SkipEmptyParts);
                for (QString &name : names) {
                    name = name.trimmed();
                    if (aliasFields.contains(name))
                        name = aliasFields.value(name);
                }
                userText = fromUtf8("Поля \"%1\" содержат комбинацию повторяющихся значений \"%2\", "
                                    "которые нарушают ограничение уникальности")
                               .arg(names.join(QStringLiteral(", ")), values);
            }
        }
    } else if (!zvdb::raisedMessage(errorCode, databaseText).isEmpty()) {
        userText = zvdb::raisedMessage(errorCode, databaseText);
    } else {
        userText = tableText();
    }

    const QString separator(46, QLatin1Char('-'));
    QString details = lastQuery + QLatin1Char('\n') + separator + QLatin1Char('\n') + userText + QLatin1Char('\n')
        + separator + QLatin1Char('\n') + driverText + QLatin1Char('\n') + separator + QLatin1Char('\n')
        + databaseText;

    if (deferredToTheEnd(error, DeferredBox{headline, userText, details}))
        return QString();
    if (systemUtils)
        systemUtils->showErrorMessage(headline, userText, details, QString(), 0, 3);
    return QString();
}

bool DBUtils::showErrorMessage(QSqlQuery query)
{
    QVariantMap lastErrorStrings;
    return showErrorMessage(query, QMap<QString, QString>(), QList<QString>(), lastErrorStrings).isEmpty();
}

int DBUtils::getLastConnectionErrors(QString hostName)
{
    int attempts = 0;
    emit getLastConnectionErrorsSignal(hostName, &attempts);
    return attempts;
}

bool DBUtils::hasDuplicateConnection(DBSerial userId)
{
    bool result = false;
    emit hasDuplicateConnectionSignal(userId, &result);
    return result;
}

// ---- transactions ----------------------------------------------------------------------

bool DBUtils::startTransaction(QString connectionName)
{
    // A start inside a lost transaction begins nothing, as inside any.
    if (lostByClose(connectionName, false))
        return true;
    {
        TransactionOwners &owners = transactionOwners();
        QMutexLocker locker(&owners.mutex);
        owners.owners.insert(connectionName, QThread::currentThread());
    }
    // The BEGIN goes with the connection's next operation, in its visit.
    if (DBConnection::beginLater(connectionName))
        return true;
    return runSimpleOperation(QStringLiteral("startTransaction"), connectionName);
}

bool DBUtils::endTransaction(const QString &operationName, const QString &connectionName)
{
    // The next loss, and the next failure, is told again.
    m_lostTransactionTold.storeRelaxed(0);
    noteFailureTold(connectionName, false);
    // The caller's end of a transaction a step inside it rolled back finds
    // none running. One running now is a later one (a record operation's
    // own, begun and ended between the refusal and the caller's end): its
    // end leaves the mark to the caller's.
    // The mark is looked at first: asking the connection is an operation,
    // and nearly every end has no mark.
    bool marked = false;
    {
        TransactionOwners &owners = transactionOwners();
        QMutexLocker locker(&owners.mutex);
        marked = owners.endedInside.contains(connectionName);
    }
    QString endedInside;
    if (marked && !isHaveTransaction(connectionName)) {
        TransactionOwners &owners = transactionOwners();
        QMutexLocker locker(&owners.mutex);
        endedInside = owners.endedInside.take(connectionName);
    }
    if (!endedInside.isEmpty() && operationName == QLatin1String("commitTransaction")) {
        // Nothing of the transaction is kept: a step inside it rolled it
        // back, and its commit must not be told as one.
        ZV_LOG(Log::ErrorMessages) << "DBUtils::Transaction rolled back inside it, nothing committed" << endedInside
                                   << zvdbConnectionLogName(connectionName);
        return false;
    }
    if (lostByClose(connectionName, true)) {
        ZV_LOG(Log::ErrorMessages) << "DBUtils::Transaction lost with its closed connection, nothing of it kept"
                                   << zvdbConnectionLogName(connectionName);
        DeferredBox box;
        takeDeferredBox(connectionName, &box);
        return false;
    }
    {
        TransactionOwners &owners = transactionOwners();
        QMutexLocker locker(&owners.mutex);
        owners.owners.remove(connectionName);
    }
    const bool ended = runSimpleOperation(operationName, connectionName);
    // The failure's box, kept until now (see openFailures).
    DeferredBox box;
    if (takeDeferredBox(connectionName, &box) && systemUtils)
        systemUtils->showErrorMessage(box.text, box.informativeText, box.detailedText, QString(), 0, 3);
    return ended;
}

bool DBUtils::commitTransaction(QString connectionName)
{
    return endTransaction(QStringLiteral("commitTransaction"), connectionName);
}

bool DBUtils::rollbackTransaction(QString connectionName)
{
    return endTransaction(QStringLiteral("rollbackTransaction"), connectionName);
}

bool DBUtils::rollbackCallersTransaction(const QString &reason, QString connectionName)
{
    // None running: a step further inside (a record operation run by this
    // one's subscription) rolled the caller's back and marked it. A rollback
    // now would find none and take that mark, and the caller's commit would
    // answer true with nothing of its transaction kept.
    if (!isHaveTransaction(connectionName))
        return true;
    const bool rolledBack = rollbackTransaction(connectionName);
    TransactionOwners &owners = transactionOwners();
    QMutexLocker locker(&owners.mutex);
    owners.endedInside.insert(connectionName, reason.isEmpty() ? QStringLiteral("rolled back") : reason);
    return rolledBack;
}

void DBUtils::forgetCallersTransactionRollback(QString connectionName)
{
    TransactionOwners &owners = transactionOwners();
    QMutexLocker locker(&owners.mutex);
    owners.endedInside.remove(connectionName);
}

bool DBUtils::isHaveTransaction(QString connectionName)
{
    // The connection's thread keeps the answer where this thread can read
    // it: the record path asks before each write, and a visit to the
    // thread costs as much as a short statement's wait.
    if (lostByClose(connectionName, false))
        return true;
    bool known = false;
    const bool running = DBConnection::transactionRunning(connectionName, &known);
    if (known)
        return running;
    return runSimpleOperation(QStringLiteral("isHaveTransaction"), connectionName);
}

// ---- notifications, cache, files, server time ---------------------------------------

bool DBUtils::subscribeToNotification(QString notificationName, QString connectionName)
{
    QVariantMap params;
    params.insert(keyNotificationName, notificationName);
    return runSimpleOperation(QStringLiteral("subscribeToNotification"), connectionName, params);
}

bool DBUtils::unsubscribeFromNotification(QString notificationName, QString connectionName)
{
    QVariantMap params;
    params.insert(keyNotificationName, notificationName);
    return runSimpleOperation(QStringLiteral("unsubscribeFromNotification"), connectionName, params);
}

QVariantList DBUtils::getCacheValues(QString version)
{
    QVariantList values;
    QueryBindValueList bindValues;
    bindValues << QueryBindValue(QStringLiteral("class_version"), version);
    QSqlQuery query(getDb(defaultConnectionName));
    if (execQuery(QStringLiteral("SELECT serialized_data FROM s_service.object_cache WHERE class_version = "
                                 ":class_version"),
                  bindValues, query)) {
        while (query.next())
            values.append(deserializeCacheValue(query.value(0).toString()));
    }
    clearQuery(query);
    if (systemUtils)
        systemUtils->refreshApplication();
    return values;
}

// The id of the cache row of one version and key, 0 when there is none.
DBSerial DBUtils::findCacheEntryId(const QueryBindValueList &versionAndKey)
{
    DBSerial id = 0;
    QSqlQuery query(getDb(defaultConnectionName));
    if (execQuery(QStringLiteral("SELECT id FROM s_service.object_cache WHERE class_version = :class_version "
                                 "AND table_name = :table_name"),
                  versionAndKey, query)
        && query.first())
        id = query.value(0).toULongLong();
    clearQuery(query);
    return id;
}

void DBUtils::saveCacheValue(QString version, QString key, QVariant value)
{
    QueryBindValueList bindValues;
    bindValues << QueryBindValue(QStringLiteral("class_version"), version)
               << QueryBindValue(QStringLiteral("table_name"), key);
    const bool present = findCacheEntryId(bindValues) != 0;
    bindValues << QueryBindValue(QStringLiteral("serialized_data"), serializeCacheValue(value));
    if (present) {
        // Every row of the key: two programs that stored it at one moment
        // each inserted a row (the table has no unique key), and a row left
        // with its older value would be read back beside the new one. A row
        // another program holds in its open transaction (it stored the key
        // during a save or an import) is left to that program's value:
        // waiting for it froze this program until the other's transaction
        // ended.
        execQuery(QStringLiteral("UPDATE s_service.object_cache SET serialized_data = :serialized_data WHERE id IN "
                                 "(SELECT id FROM s_service.object_cache WHERE class_version = :class_version AND "
                                 "table_name = :table_name FOR UPDATE SKIP LOCKED)"),
                  bindValues, static_cast<DBSerial *>(nullptr));
    } else {
        execQuery(QStringLiteral("INSERT INTO s_service.object_cache(class_version, table_name, serialized_data) "
                                 "VALUES (:class_version, :table_name, :serialized_data)"),
                  bindValues, static_cast<DBSerial *>(nullptr));
    }
    if (systemUtils)
        systemUtils->refreshApplication();
}

void DBUtils::clearCacheValue(QString version, QString key)
{
    QueryBindValueList bindValues;
    bindValues << QueryBindValue(QStringLiteral("class_version"), version)
               << QueryBindValue(QStringLiteral("table_name"), key);
    // Every row of the key, as saveCacheValue writes them all, but for a
    // row another program holds in its open transaction (see there).
    execQuery(QStringLiteral("DELETE FROM s_service.object_cache WHERE id IN (SELECT id FROM s_service.object_cache "
                             "WHERE class_version = :class_version AND table_name = :table_name FOR UPDATE SKIP "
                             "LOCKED)"),
              bindValues, static_cast<DBSerial *>(nullptr));
    if (systemUtils)
        systemUtils->refreshApplication();
}

quint32 DBUtils::addFileToDB(QString filePath, QString connectionName)
{
    QVariantMap params;
    params.insert(keyFilePath, filePath);
    QVariantMap results;
    if (!runSimpleOperation(QStringLiteral("addFileToDB"), connectionName, params, &results))
        return 0;
    return results.value(keyOid).toUInt();
}

bool DBUtils::getFileFromDB(quint32 oid, QString filePath, QString connectionName)
{
    return storedfile::fetch(oid, filePath, connectionName, nullptr);
}

bool storedfile::fetch(quint32 oid, const QString &filePath, const QString &connectionName, QString *error)
{
    QVariantMap params;
    params.insert(keyOid, QVariant::fromValue<quint32>(oid));
    params.insert(keyFilePath, filePath);
    QVariantMap results;
    if (dbUtils
        && dbUtils->execDBOperation(
            DBOperation::createOperation(QStringLiteral("getFileFromDB"), connectionName, params, nullptr), results))
        return true;
    if (error) {
        *error = results.value(keyErrorStr).toString();
        if (error->isEmpty())
            *error = QStringLiteral("файл %1 не получен из базы данных").arg(oid);
    }
    return false;
}

bool DBUtils::deleteFileFromDB(quint32 oid, QString connectionName)
{
    QVariantMap params;
    params.insert(keyOid, QVariant::fromValue<quint32>(oid));
    return runSimpleOperation(QStringLiteral("deleteFileFromDB"), connectionName, params);
}

QVariant DBUtils::getServerDateTime()
{
    QDateTime dateTime = QDateTime::currentDateTime();
    QSqlQuery query(getDb(defaultConnectionName));
    if (execQueryWithoutPrepare(QStringLiteral("SELECT current_timestamp AS current_datetime"), query)
        && query.first())
        dateTime = query.value(0).toDateTime();
    return QVariant(dateTime);
}

// ---- driver creator plug-ins ------------------------------------------------------------

void DBUtils::loadPlugins()
{
    if (!systemUtils)
        return;
    for (int storage : {1, 0})
        loadPlugins(systemUtils->getDataStorageName(storage), systemUtils->getDataDir(storage));
}

void DBUtils::loadPlugins(QString dataStorageName, QString path)
{
    const QString pluginDir = QStringLiteral("%1/%2").arg(path, pluginsSubDir);
    ZV_LOG(Log::Messages) << "DBUtils::Loading database driver creator plugins from data storage" << dataStorageName
                          << "from path" << pluginDir;
    QDir dir = QDir::current();
    if (!dir.cd(pluginDir)) {
        ZV_LOG(Log::ErrorMessages) << "DBUtils::Can't change dir" << pluginDir;
        return;
    }
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fileInfo : files) {
        if (!QLibrary::isLibrary(fileInfo.fileName()))
            continue;
        const QString filePath = fileInfo.absoluteFilePath();
        ZV_LOG(Log::Messages) << "DBUtils::Load plugin" << filePath;
        QPluginLoader loader(filePath);
        QObject *instance = loader.instance();
        if (!instance) {
            ZV_LOG(Log::ErrorMessages) << "DBUtils::Can't load plugin" << loader.errorString();
            continue;
        }
        void *creator = instance->qt_metacast(DBUtilsDriverCreator_iid);
        if (creator)
            addDBUtilsDriverCreator(static_cast<DBUtilsDriverCreator *>(creator));
        else
            ZV_LOG(Log::ErrorMessages) << "DBUtils:: Skip plugin.";
    }
}

void DBUtils::addDBUtilsDriverCreator(DBUtilsDriverCreator *creator)
{
    if (!creator || !dbThreadPool)
        return;
    const QString driverName = creator->getDriverName();
    if (dbThreadPool->hasDriverCreator(driverName))
        return;
    ZV_LOG(Log::Messages) << "DBUtils::Add database driver creator" << driverName;
    dbThreadPool->setDriverCreator(driverName, creator);
}
