#pragma once

#include "zvdb_global.h"

#include <QObject>
#include <QScriptValue>
#include <QString>
#include <QVariantMap>

// The "dbUtils" script module: native SQL with named bind values, connections,
// transactions, files in the database, the server time and the user and
// connection values of the project settings. It keeps no state of its own.
class ZVDB_EXPORT DBUtilsScriptHelperModule : public QObject
{
    Q_OBJECT
public:
    explicit DBUtilsScriptHelperModule(QObject *parent = nullptr);

public slots:
    QString getCurrentHost();
    QString getCurrentUserName();
    QString getCurrentUserViewName();
    // Text, so that a 64-bit id keeps every digit in a script.
    QString getCurrentUserId();
    QString getCurrentUserAppName();
    QString getCurrentUserPassword();
    QString getCurrentUserAppPassword();
    void setCurrentUserName(QString _userName);
    void setCurrentUserViewName(QString _viewName);
    void setCurrentUserAppName(QString _appName);
    void setCurrentUserPassword(QString _password);
    void setCurrentUserAppPassword(QString _appPassword);
    QString getDbDatabaseName();
    QString getDbHostName();
    int getDbPort();
    QString getDbUserName();
    QString getDbPassword();
    void setDbUserName(QString _dbUserName);
    void setDbPassword(QString _dbPassword);
    QString getLastUserName();
    void setLastUser(QString _lastUser);
    QString getModeAuthorization();
    QDateTime getServerDateTime();
    int getDifferenceWithDataBaseDate(QScriptValue dateTimeScriptValue);
    // {"errorStr": text, "openDBResult": bool}
    QVariantMap openDB(QScriptValue params, QScriptValue connectionName = QScriptValue());
    void closeDB(QScriptValue connectionName = QScriptValue());
    QScriptValue execQuery(QScriptValue scriptQuery, QScriptValue scriptBindValues = QScriptValue(),
                           QScriptValue isShowErrorMessageOnError = QScriptValue(true),
                           QScriptValue connectionName = QScriptValue());
    bool disconnectActiveUser(QScriptValue dbName, QScriptValue clientAddr, QScriptValue username);
    bool deleteFileFromDB(QScriptValue fileOid);
    bool getFileFromDB(QScriptValue fileOid, QScriptValue filePath);
    bool isHaveTransaction(QString connectionName = QString());
    // The answer is what the server said (a refused commit gives false).
    bool startTransaction(QString connectionName = QString());
    bool commitTransaction(QString connectionName = QString());
    bool rollbackTransaction(QString connectionName = QString());
};
