/*
 * Passes script calls on to the global dbUtils and globalProjectSettings, turning QScriptValue
 * arguments into Qt types on the way in and answers into script values on the way out. While
 * dbUtils is null the database slots do nothing and answer false, an invalid value or an invalid
 * date. Only execQuery also checks the script level; its rows go through rowsToScript so that NULL
 * cells survive the conversion.
 */
#include "dbutilsscripthelpermodule.h"

#include "dbutils.h"
#include "projectsettings.h"
#include "scripthelper.h"

#include <QDateTime>
#include <QScriptEngine>

namespace {
// Below this script level a script may not run SQL through the module.
const int execQueryMinimumScriptLevel = 2;

// The engine's own conversion makes a NULL cell (a null variant of its
// column's type) 0, "", false or an invalid date: a script that writes the
// row back would store those. A NULL cell is the script's null.
QScriptValue rowsToScript(QScriptEngine *engine, const QVariant &value)
{
    // Recurses through lists and maps down to single cells: a list holding the map {"id": 7,
    // "note": NULL} becomes [{id: 7, note: null}].
    const int type = value.userType();
    if (type == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        QScriptValue array = engine->newArray(uint(list.size()));
        for (int i = 0; i < list.size(); ++i)
            array.setProperty(quint32(i), rowsToScript(engine, list.at(i)));
        return array;
    }
    if (type == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        QScriptValue object = engine->newObject();
        // Properties are added in the map's ascending key order, so a script cannot learn the
        // column order of a SELECT from them.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.setProperty(it.key(), rowsToScript(engine, it.value()));
        return object;
    }
    // Reached by single cells only: containers have returned above, so an empty list stays [] and
    // an empty map stays {} instead of turning into null.
    if (value.isNull())
        return QScriptValue(QScriptValue::NullValue);
    return engine->toScriptValue(value);
}
}

DBUtilsScriptHelperModule::DBUtilsScriptHelperModule(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DBUtilsScriptHelperModule"));
}

QString DBUtilsScriptHelperModule::getCurrentHost()
{
    return globalProjectSettings.getHost().hostName;
}

QString DBUtilsScriptHelperModule::getCurrentUserName()
{
    return globalProjectSettings.getUser().userName;
}

QString DBUtilsScriptHelperModule::getCurrentUserViewName()
{
    return globalProjectSettings.getUser().viewName;
}

QString DBUtilsScriptHelperModule::getCurrentUserId()
{
    return QString::number(globalProjectSettings.getUser().id);
}

QString DBUtilsScriptHelperModule::getCurrentUserAppName()
{
    return globalProjectSettings.getUser().appName;
}

QString DBUtilsScriptHelperModule::getCurrentUserPassword()
{
    return globalProjectSettings.getUser().password;
}

QString DBUtilsScriptHelperModule::getCurrentUserAppPassword()
{
    return globalProjectSettings.getUser().appPassword;
}

void DBUtilsScriptHelperModule::setCurrentUserName(QString _userName)
{
    // This setter and the ones below act on the process-wide settings object, so a change is not
    // confined to the script that makes it.
    globalProjectSettings.setUserName(_userName);
}

void DBUtilsScriptHelperModule::setCurrentUserViewName(QString _viewName)
{
    globalProjectSettings.setUserViewName(_viewName);
}

void DBUtilsScriptHelperModule::setCurrentUserAppName(QString _appName)
{
    globalProjectSettings.setUserAppName(_appName);
}

void DBUtilsScriptHelperModule::setCurrentUserPassword(QString _password)
{
    globalProjectSettings.setUserPassword(_password);
}

void DBUtilsScriptHelperModule::setCurrentUserAppPassword(QString _appPassword)
{
    globalProjectSettings.setUserAppPassword(_appPassword);
}

QString DBUtilsScriptHelperModule::getDbDatabaseName()
{
    return globalProjectSettings.getDbDatabaseName();
}

QString DBUtilsScriptHelperModule::getDbHostName()
{
    return globalProjectSettings.getDbHostName();
}

int DBUtilsScriptHelperModule::getDbPort()
{
    return globalProjectSettings.getDbPort();
}

QString DBUtilsScriptHelperModule::getDbUserName()
{
    return globalProjectSettings.getDbUserName();
}

QString DBUtilsScriptHelperModule::getDbPassword()
{
    return globalProjectSettings.getDbPassword();
}

void DBUtilsScriptHelperModule::setDbUserName(QString _dbUserName)
{
    globalProjectSettings.setDbUserName(_dbUserName);
}

void DBUtilsScriptHelperModule::setDbPassword(QString _dbPassword)
{
    globalProjectSettings.setDbPassword(_dbPassword);
}

QString DBUtilsScriptHelperModule::getLastUserName()
{
    return globalProjectSettings.getLastUser().userName;
}

void DBUtilsScriptHelperModule::setLastUser(QString _lastUser)
{
    globalProjectSettings.setLastUserName(_lastUser);
}

QString DBUtilsScriptHelperModule::getModeAuthorization()
{
    return globalProjectSettings.getModeAuthorization();
}

QDateTime DBUtilsScriptHelperModule::getServerDateTime()
{
    // An answer that cannot be converted to a date gives an invalid QDateTime, the same as a null
    // dbUtils.
    return dbUtils ? dbUtils->getServerDateTime().toDateTime() : QDateTime();
}

// Seconds from the given date to the server's time, positive when the date lies behind the server:
// 12:00:00 against a server at 12:00:30 gives 30, and 12:01:00 gives -30.
int DBUtilsScriptHelperModule::getDifferenceWithDataBaseDate(QScriptValue dateTimeScriptValue)
{
    // Only a script Date object is accepted; a number or a text is not parsed and ends in the -1
    // below.
    const QDateTime dateTime = dateTimeScriptValue.isDate() ? dateTimeScriptValue.toDateTime() : QDateTime();
    if (!dateTime.isValid())
        return -1;
    // secsTo() gives 0 when either side is invalid, so a server time that could not be obtained
    // shows as no difference.
    return static_cast<int>(dateTime.secsTo(getServerDateTime()));
}

QVariantMap DBUtilsScriptHelperModule::openDB(QScriptValue params, QScriptValue connectionName)
{
    QString errorStr;
    // openDB fills errorStr by reference, so it has to run before the map is built. With a null
    // dbUtils the text stays empty although the result is false: a script should test
    // openDBResult, not the text.
    const bool result = dbUtils && dbUtils->openDB(params.toVariant().toMap(), errorStr, connectionName.toString());
    QVariantMap answer;
    answer.insert(QStringLiteral("errorStr"), errorStr);
    answer.insert(QStringLiteral("openDBResult"), result);
    return answer;
}

void DBUtilsScriptHelperModule::closeDB(QScriptValue connectionName)
{
    if (dbUtils)
        dbUtils->closeDB(connectionName.toString());
}

// Runs one statement for a script and returns its rows. A missing engine, a null dbUtils, too low
// a script level and an invalid answer all return the same invalid value, so the script cannot
// tell these cases apart.
QScriptValue DBUtilsScriptHelperModule::execQuery(QScriptValue scriptQuery, QScriptValue scriptBindValues,
                                                  QScriptValue isShowErrorMessageOnError,
                                                  QScriptValue connectionName)
{
    // The engine comes from the first argument, because it is needed both for the level check and
    // for building the result. A value that belongs to no engine therefore stops the call here.
    QScriptEngine *engine = scriptQuery.engine();
    if (!engine || !dbUtils)
        return QScriptValue();
    // Checked before anything is read from the bind values: a script of level 1 is refused, one of
    // level 2 runs. A null scriptHelper refuses too, since the level is then unknown.
    if (!scriptHelper || scriptHelper->getScriptLevel(engine) < execQueryMinimumScriptLevel)
        return QScriptValue();
    // The object's properties are the placeholder names without the colon;
    // QVariantMap keeps them in ascending order.
    const QVariantMap map = scriptBindValues.toVariant().toMap();
    QueryBindValueList bindValues;
    // {id: 5, name: "x"} gives two bind values, for :id and :name. An empty key is skipped because
    // it can match no placeholder. Arguments that are no object give an empty map and so no bind
    // values.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it.key().isEmpty())
            bindValues << QueryBindValue(it.key(), it.value());
    }
    const QVariant answer = dbUtils->execQueryThroughQueryExecutor(
        scriptQuery.toString(), bindValues, isShowErrorMessageOnError.toBool(), connectionName.toString(), false);
    // An empty list is still a valid answer and goes on to become an empty array, so "no rows"
    // differs from "no answer".
    if (!answer.isValid())
        return QScriptValue();
    return rowsToScript(engine, answer);
}

// Ends every server session that matches the database, the client address and the user name
// together. The query goes through the default connection, whichever connections the script has
// opened itself.
bool DBUtilsScriptHelperModule::disconnectActiveUser(QScriptValue dbName, QScriptValue clientAddr,
                                                     QScriptValue username)
{
    if (!dbUtils)
        return false;
    QueryBindValueList bindValues;
    bindValues << QueryBindValue(QStringLiteral("datname"), dbName.toString())
               << QueryBindValue(QStringLiteral("client_addr"), clientAddr.toString())
               << QueryBindValue(QStringLiteral("usename"), username.toString());
    // PostgreSQL leaves client_addr NULL for sessions over a Unix socket, and NULL equals nothing,
    // so those sessions are not matched.
    const QVariant answer = dbUtils->execQueryThroughQueryExecutor(
        QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = :datname AND "
                       "client_addr = :client_addr AND usename = :usename "),
        bindValues, true, DBUtils::defaultConnectionName, false);
    // One row comes back per matching session: two matches give true, none gives false. A failed
    // query gives an invalid variant, whose list is empty, and so false as well.
    return !answer.toList().isEmpty();
}

bool DBUtilsScriptHelperModule::deleteFileFromDB(QScriptValue fileOid)
{
    // The oid is unsigned with 32 bits: toUInt32() keeps values above 2147483647, which a signed
    // conversion would make negative. A value that is not a number becomes 0.
    return dbUtils && dbUtils->deleteFileFromDB(fileOid.toUInt32());
}

bool DBUtilsScriptHelperModule::getFileFromDB(QScriptValue fileOid, QScriptValue filePath)
{
    // The script learns only whether the file was written; no reason for a failure is passed back.
    return dbUtils && dbUtils->getFileFromDB(fileOid.toUInt32(), filePath.toString());
}

bool DBUtilsScriptHelperModule::isHaveTransaction(QString connectionName)
{
    return dbUtils && dbUtils->isHaveTransaction(connectionName);
}

bool DBUtilsScriptHelperModule::startTransaction(QString connectionName)
{
    // A transaction belongs to one connection, so the start and the commit or rollback that ends
    // it must be given the same connectionName.
    return dbUtils && dbUtils->startTransaction(connectionName);
}

bool DBUtilsScriptHelperModule::commitTransaction(QString connectionName)
{
    return dbUtils && dbUtils->commitTransaction(connectionName);
}

bool DBUtilsScriptHelperModule::rollbackTransaction(QString connectionName)
{
    return dbUtils && dbUtils->rollbackTransaction(connectionName);
}
