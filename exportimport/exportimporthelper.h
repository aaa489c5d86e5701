#pragma once

#include "zvexportimport_global.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// Administration of PostgreSQL databases through the PostgreSQL client
// programs (createdb, dropdb, psql, pg_dump, pg_restore) and of module files
// under git. Every operation starts one child program through
// SystemUtils::execProcess with the program and its arguments as separate
// values, so that names and paths holding blanks or quotes stay data; the
// password reaches the child only as PGPASSWORD in its environment.
// Operations return their outcome as text (a completion message, an error
// message, or empty text where that means success).
class ZVEXPORTIMPORT_EXPORT ExportImportHelper : public QObject
{
    Q_OBJECT

public:
    // One client program with its arguments, each argument one value.
    struct Command
    {
        QString program;
        QStringList arguments;
        // The command as one line for the log: the program in double
        // quotes, arguments holding blanks or quotes quoted.
        QString toString() const;
    };

    ExportImportHelper();
    ~ExportImportHelper() override;

    // Registers the "exportImportHelper" script module.
    virtual void init();
    // Runs SQL statements through psql (or, with "withoutPsql", through the
    // database connection); the outcome goes back into executingParams.
    virtual QString executeSQLScript(const QString &scriptString, bool executeInTransaction,
                                     QVariantMap &executingParams);

    void addModulesToScriptHelper();

    // ---- programs and directories -------------------------------------------
    QString getInitialDir();
    // The file name of a program: "%1.exe" on Windows, the name itself here.
    QString getRealExecFileName(const QString &name, const QVariant &data = QVariant());
    QString getPostgresFileName(const QString &mainPartOfFileName);
    QString getPostgresDumpFileName();
    // Whether psql is in the client directory of the project settings.
    bool checkTheAbilityToExecuteSQLScript();
    // Where this system's packages put the PostgreSQL client programs.
    static QString getDefaultPostgresDir();
    // The client directory of the project settings, or the default one when
    // the settings name no directory or one that does not exist.
    QString getProjectPostgresDir();

    // ---- databases and group roles -------------------------------------------
    QString createDB(const QVariantMap &params);
    QString dropDB(const QVariantMap &params);
    QString fillListOfDatabaseNames(const QString &hostName, int port, const QString &userName,
                                    const QString &password, const QString &postgresDir,
                                    QStringList &databaseNames);
    QVariant getGroupRoles(const QVariantMap &params, bool needFullOutput);
    QVariant getUserGroupRoles(const QString &userName, const QVariantMap &params, bool needFullOutput);
    bool haveUserGroupRole(const QString &userName, const QString &groupRole, const QVariantMap &params);

    // ---- dump and restore ------------------------------------------------------
    QString dumpDB(const QString &fileName, const QVariantMap &params);
    QString dumpDBSchema(const QString &fileName, const QVariantMap &params);
    QString restoreDB(const QString &fileName, const QVariantMap &params);
    QString generateCleanDatabaseDumpFile(const QVariantMap &params);

    // ---- the command lines of the operations -----------------------------------
    Command createDBCommand(const QVariantMap &params);
    Command dropDBCommand(const QVariantMap &params);
    Command listDatabasesCommand(const QString &hostName, int port, const QString &userName,
                                 const QString &postgresDir);
    Command dumpDBCommand(const QString &fileName, const QVariantMap &params, bool withStructure);
    Command dumpDBSchemaCommand(const QString &fileName, const QVariantMap &params);
    Command restoreDBCommand(const QString &fileName, const QVariantMap &params);
    // params already completed from the project settings.
    Command executeSQLScriptCommand(const QString &scriptFilePath, bool executeInTransaction,
                                    const QVariantMap &params);

    // The first server error in psql's error output, empty when none.
    static QString findFirstError(const QString &errorOutput);
    // "superUserName" when the map holds it, else "userName", else the default.
    static QString getRole(const QVariantMap &params, const QString &defaultRole = QString());

    // ---- module configuration and repositories ---------------------------------
    void fillModulesConfigFileNamesAndDataStorage(QString &fileName, QString &userFileName, int &dataStorage);
    QString fillModulesConfigPaths(const QString &fileName, const int &dataStorage, QString &localModulesPath,
                                   QString &remoteRepositoryPath, QString &gitPath);
    QString getGitDir();
    void setGitDir(const QString &dir);
    QString getGitFileName();
    QString getDiffFileName();
    bool haveLocalModulesRepository(const QString &localModulesPath, const QString &gitPath);
    QString updateModulesLocalRepository(const QString &localModulesPath, const QString &remoteRepositoryPath,
                                         const QString &gitPath);
    QString updateModulesRemoteRepository(const QString &localModulesPath, const QString &gitPath);
    QString commitModulesLocalRepository(const QString &message, const QString &paths,
                                         const QString &localModulesPath, const QString &gitPath);

    // ---- git commands (empty text on success) ----------------------------------
    QString gitAdd(const QString &gitPath, const QString &paths, const QVariantMap &settings);
    QString gitClone(const QString &gitPath, const QString &remoteRepositoryPath, const QString &localPath,
                     const QVariantMap &settings);
    QString gitCommit(const QString &gitPath, const QString &message, const QVariantMap &settings);
    QString gitInit(const QString &gitPath, const QString &dir, const QVariantMap &settings);
    QString gitPull(const QString &gitPath, const QVariantMap &settings);
    QString gitPush(const QString &gitPath, const QVariantMap &settings);
    QString gitRemoteShow(const QString &gitPath, const QString &remoteName, const QVariantMap &settings);
    QString gitStash(const QString &gitPath, const QVariantMap &settings);
    QString gitStatus(const QString &gitPath, const QVariantMap &settings);

    // ---- operating-system layer --------------------------------------------------
    // The client encoding of psql script runs and the encoding the script
    // file is written in: "WIN1251" with the local 8-bit encoding on
    // Windows, "UTF8" with UTF-8 here.
    static QString scriptClientEncoding();
    static QByteArray encodeScriptText(const QString &text);
    // The command file of a script run and how it is started: a batch file
    // run by "cmd /C" on Windows, a shell script run by "sh" here.
    static QString commandFileName();
    static QByteArray commandFileText(const Command &command);
    static Command commandFileRunner(const QString &commandFilePath);

public slots:
    // The entry an application server calls: {"ss", "eit", "ep"} in,
    // {"result", "ep"} out.
    QVariant executeSQLScript(QVariantMap paramsMap);

protected:
    // Runs a client program: logs the command after logTitle, runs it, logs
    // the exit line after logPrefix and returns the exit code.
    int runClient(const Command &command, QString &output, QString &error, const QVariantMap &environment,
                  const QString &logTitle, const QString &logPrefix);
    QString runGit(const QString &gitPath, const QStringList &arguments, const QVariantMap &settings,
                   const QString &logTitle);
    QString executeSQLScriptThroughConnection(const QString &scriptString, QVariantMap &executingParams);

private:
    QString gitDir;
};

// The process-wide helper; the application controller creates it.
ZVEXPORTIMPORT_EXPORT extern ExportImportHelper *exportImportHelper;
