#pragma once

// Names and texts of the export and import helper that only this library
// uses: parameter and result keys of the database operations, the
// messages the operations return, and the file names of the module
// configuration. Russian texts are UTF-8 and pass through the codec of the
// system facade (ei::text).

#include "zvconstants.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ei {

// Converts a UTF-8 literal through the codec of the system facade.
QString text(const char *utf8);

// The parameter map without the values of "password" and
// "connectionPassword", for log lines.
QVariantMap withoutPasswords(QVariantMap params);

// The entries of "additionalSQLScriptParams": each entry is split into
// arguments by the rule of a command line (blanks separate, double quotes
// group), as the options a script writes.
QStringList additionalOptions(const QVariantMap &params);

// Appends a positional value (a database name, an archive path); a value
// that begins with "-" is preceded by "--", so that it cannot be read as an
// option. Empty values add nothing.
void appendPositional(QStringList &arguments, const QString &value);

// A database name for the programs that read a connection string where a
// database name is expected (psql, pg_dump, pg_restore): a name that would
// be taken as a connection string (it holds "=" or begins with a URI
// scheme) is written as the quoted connection string "dbname='...'".
QString connectionDatabaseName(const QString &name);

// The script module of the helper.
inline constexpr const char *moduleName = zv::exportImportModuleName;
inline constexpr char moduleObjectName[] = "ExportImportHelperScriptHelperModule";

// Connection parameters shared by the database operations.
inline constexpr const char *hostName = zv::exportImportHostName;
inline constexpr const char *port = zv::exportImportPort;
inline constexpr const char *userName = zv::exportImportUserName;
inline constexpr const char *superUserName = zv::exportImportSuperUserName;
inline constexpr const char *password = zv::exportImportPassword;
inline constexpr const char *databaseName = zv::exportImportDatabaseName;
inline constexpr const char *postgresDir = zv::exportImportPostgresDir;
inline constexpr char driver[] = "driver";
inline constexpr const char *additionalSQLScriptParams = zv::exportImportAdditionalParams;

// Keys of single operations.
inline constexpr char templateDatabase[] = "templateDatabase";
inline constexpr char defaultTemplateDatabase[] = "template0";
inline constexpr char userFilter[] = "userFilter";
inline constexpr char needSaveStructure[] = "needSaveStructure";
inline constexpr char needDataOnly[] = "needDataOnly";
inline constexpr char schemaName[] = "schemaName";
inline constexpr char cmdFileName[] = "cmdFileName";
inline constexpr char cleanTemplateDatabaseDumpFileName[] = "cleanTemplateDatabaseDumpFileName";
inline constexpr char cleanDatabaseDumpFileName[] = "cleanDatabaseDumpFileName";
inline constexpr char projectName[] = "projectName";
inline constexpr char packageName[] = "packageName";
inline constexpr char withoutPsql[] = "withoutPsql";
inline constexpr char useCommandFile[] = "useCommandFile";
inline constexpr char needToReplaceDatabase[] = "needToReplaceDatabase";
inline constexpr char needToCreateDatabase[] = "needToCreateDatabase";
inline constexpr char maintenanceDatabase[] = "template1";

// Results of a script run.
inline constexpr const char *exitCode = zv::exportImportExitCode;
inline constexpr const char *outputString = zv::exportImportOutputString;
inline constexpr const char *errorString = zv::exportImportErrorString;
inline constexpr const char *firstError = zv::exportImportFirstError;
inline constexpr const char *haveError = zv::exportImportHaveError;

// The request of the public slot and of the application-server proxy.
inline constexpr char requestScript[] = "ss";
inline constexpr char requestInTransaction[] = "eit";
inline constexpr char requestParams[] = "ep";
inline constexpr char requestResult[] = "result";
inline constexpr char appServerMethod[] = "1executeSQLScript(QVariantMap)";

// Temporary files of a script run.
inline constexpr char scriptFileName[] = "script.sql";

// Markers of a server error in psql's error output.
inline constexpr char errorMarker[] = " ERROR:  ";
inline constexpr char errorMarkerRu[] = " ОШИБКА:  ";

// Module configuration files and their elements.
inline constexpr char modulesUserFileName[] = "modules.user.xml";
inline constexpr char modulesFileName[] = "modules.xml";
inline constexpr char localModulesPath[] = "LocalModulesPath";
inline constexpr char remoteRepositoryPath[] = "RemoteRepositoryPath";
inline constexpr char gitPath[] = "GitPath";

// Messages of the database operations.
inline constexpr char msgCreateCancelled[] = "Создание базы данных отменено!";
inline constexpr char msgCreateFailed[] = "Создание базы данных не выполнено! Ошибка создания базы данных. %1";
inline constexpr char msgCreateDone[] = "Создание базы данных завершено";
inline constexpr char msgDropCancelled[] = "Удаление базы данных отменено!";
inline constexpr char msgDropFailed[] =
    "Удаление базы данных не выполнено! Ошибка удаления существующей базы данных. %1";
inline constexpr char msgDropDone[] = "Удаление базы данных завершено";
inline constexpr char msgNoPsqlForList[] =
    "Не удалось найти программу для выполнения SQL-скриптов! Проверьте настройки и установите путь к каталогу "
    "клиента базы данных PostgreSQL!";
inline constexpr char msgNoPsql[] =
    "Не удалось найти программу для выполнения SQL-скриптов! Проверьте настройки и установите путь к каталогу "
    "PostgreSQL!";
inline constexpr char msgNoTmpFile[] =
    "Не удалось создать временный файл! Проверьте настройки и установите путь к каталогу временных файлов!";
inline constexpr char msgNoScript[] = "Строка скрипта не задана!";
inline constexpr char msgCancelled[] = "Операция отменена!";
inline constexpr char msgFailed[] = "Ошибка выполнения операции!";
inline constexpr char msgSuccess[] = "Операция выполнена успешно";
inline constexpr char msgFirstError[] = "При выполнении операции возникли ошибки,\nпервая из них: \"%1\"";
inline constexpr char msgDumpNoFile[] = "Ошибка создания файла архива!";
inline constexpr char msgDumpQuestion[] = "Выгружать структуру базы данных?";
inline constexpr char msgDumpCancelled[] = "Архивирование базы данных отменено!";
inline constexpr char msgDumpFailed[] = "Архивирование базы данных не выполнено! %1";
inline constexpr char msgDumpDone[] = "Архивирование базы данных завершено";
inline constexpr char msgSchemaNoFile[] = "Ошибка создания файла архива схемы базы данных!";
inline constexpr char msgSchemaNoParams[] =
    "Ошибка создания файла архива схемы базы данных!\nНедостаточно данных для создания файла архива схемы базы "
    "данных";
inline constexpr char msgSchemaCancelled[] = "Архивирование схемы базы данных отменено!";
inline constexpr char msgSchemaFailed[] = "Архивирование схемы данных не выполнено! %1";
inline constexpr char msgSchemaDone[] = "Архивирование схемы базы данных завершено";
inline constexpr char msgRestoreNoFile[] = "Ошибка открытия файла архива!";
inline constexpr char msgRestoreCancelled[] = "Восстановление базы данных отменено!";
inline constexpr char msgRestoreFailed[] = "Восстановление базы данных не выполнено! %1";
inline constexpr char msgRestoreDone[] = "Восстановление базы данных завершено";
inline constexpr char msgCleanNoParams[] =
    "Ошибка генерации файла чистой базы данных! Не указаны параметры необходимые для генерации файла чистой базы "
    "данных!";
inline constexpr char msgCleanNoTemplate[] =
    "Не удалось создать файл чистой базы данных! Файл с чистой шаблонной базой данных не существует!";
inline constexpr char msgCleanNoFile[] =
    "Не удалось создать файл чистой базы данных! Файл с чистой базой данных не существует!";
inline constexpr char msgCleanCantOpen[] =
    "Не удалось создать файл чистой базы данных! Невозможно открыть файл с чистой базой данных!";
inline constexpr char msgCleanCantWrite[] =
    "Не удалось создать файл чистой базы данных! Невозможно записать файл с чистой базой данных!";
inline constexpr char msgCleanDone[] = "Создание файла чистой базы данных завершено";

// Messages of the module configuration and of git.
inline constexpr char msgCantOpenFile[] = "Невозможно открыть файл %1!";
inline constexpr char msgCantParseFile[] = "Невозможно разобрать файл %1!";
inline constexpr char msgNoLocalPath[] = "Отсутствует путь к локальному репозиторию!";
inline constexpr char msgNoRemotePath[] = "Отсутствует путь к удалённому репозиторию!";
inline constexpr char msgNoGitPath[] = "Отсутствует путь к исполняемому файлу git.exe!";
inline constexpr char msgGitError[] = "Код ошибки: %1\nСообщение ошибки: %2\nВывод процесса: %3";

// Messages of the script module.
inline constexpr char msgModCreateNoParams[] =
    "Ошибка создания базы данных! Отсутствуют необходимые параметры для создания базы данных";
inline constexpr char msgModCreateError[] = "Ошибка создания базы данных! %2";
inline constexpr char msgModDropNoParams[] =
    "Ошибка удаления базы данных! Отсутствуют необходимые параметры для удаления базы данных";
inline constexpr char msgModDumpNoFile[] = "Ошибка архивирования базы данных! Не указан файл для архивации базы данных!";
inline constexpr char msgModDumpNoParams[] =
    "Ошибка архивирования базы данных! Не указаны необходимые параметры для архивации данных!";
inline constexpr char msgModSchemaNoParams[] =
    "Ошибка архивирования базы данных! Не указаны необходимые для архивирования базы данных параметры!";
inline constexpr char msgModRestoreNoFile[] =
    "Ошибка восстановления базы данных! Не указан файл для восстановления базы данных!";
inline constexpr char msgModRestoreNoParams[] =
    "Ошибка восстановления базы данных! Не указаны необходимые для восстановления базы данных параметры!";
inline constexpr char msgModRestoreError[] = "Ошибка восстановления базы данных! %2";
inline constexpr char msgModScriptNoParams[] = "Отсутствуют необходимые параметры для выполнения SQL-скрипта!";

} // namespace ei
