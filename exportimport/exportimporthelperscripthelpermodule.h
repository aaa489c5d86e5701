#pragma once

#include "zvexportimport_global.h"

#include <QObject>
#include <QScriptValue>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The "exportImportHelper" script module: database administration of the
// global exportImportHelper for scripts. Missing connection parameters are
// taken from the project settings, the parameter set is checked before an
// operation starts, and a completion message is turned into the empty
// result, so that a script tests for success against "".
class ZVEXPORTIMPORT_EXPORT ExportImportHelperScriptHelperModule : public QObject
{
    Q_OBJECT
public:
    explicit ExportImportHelperScriptHelperModule(QObject *parent = nullptr);

public slots:
    bool checkTheAbilityToExecuteSQLScript();
    bool executeSQLScript(QString scriptString, QString userName = QString(), QString password = QString(),
                          bool executeInTransaction = false, QScriptValue params = QScriptValue());
    QVariant executeSQLScriptWithOutput(QString scriptString, QVariant params, QString executingParamName = QString(),
                                        bool executeInTransaction = false);
    QString getInitialDir();
    QString getPostgresFileName(QString mainPartOfFileName);
    QString generateCleanDatabaseDumpFile(QVariant params);
    QString dumpDatabase(QString fileName, QVariant params);
    QString dumpDatabaseSchema(QString fileName, QVariant params);
    QString restoreDatabase(QString fileName, QVariant params);
    QString createDatabase(QVariant params);
    QString dropDatabase(QVariant params);
    QVariant getGroupRoles(QVariant params = QVariant(), bool needFullOutput = true);
    QVariant getUserGroupRoles(QString userName = QString(), QVariant params = QVariant(), bool needFullOutput = true);
    bool haveUserGroupRole(QString userName, QString groupRole, QVariant params = QVariant());

private:
    // The parameters with the project's connection values for missing keys.
    QVariantMap getResultDatabaseOperationParams(const QVariant &params);
    // Whether the parameters suffice for a database operation.
    bool containsAllDatabaseOperationParams(const QVariantMap &params);
};
