#pragma once

// The shared vocabulary of string constants: property, option and key
// names, file names, date formats and other texts that cross libraries.
// There is one such header; every library appends its own constants in a
// commented block of its own below. Constants are C++17 inline constexpr
// character arrays in the namespace zv, so that they convert implicitly to
// QString and QLatin1String and cost nothing where they are not used. Each
// block opens and closes the namespace itself, so a new block is simply
// appended at the end of the file.

// ---- zvsystem ---------------------------------------------------------------
namespace zv {

// Organisation under which the machine-wide settings of the platform's
// programs are stored.
inline constexpr char organizationName[] = "Vorn";

// Data storages: the marker file of the platform storage and the names that
// tell the two storages apart (the platform name is also the marker text).
inline constexpr char packageInfoFileName[] = "package.info";
inline constexpr char platformStorageName[] = "HALCYON";
inline constexpr char appStorageName[] = "APP";
inline constexpr char appStorageDirName[] = "app";

// Directories of a data storage.
inline constexpr char modelsDirName[] = "models";
inline constexpr char templatesDirName[] = "templates";
inline constexpr char connectionsDirName[] = "connections";
inline constexpr char qtScriptsDirName[] = "qtscripts";
inline constexpr char jsScriptsDirName[] = "js";
inline constexpr char fontsDirName[] = "fonts";
inline constexpr char themesDirName[] = "themes";
inline constexpr char qssDirName[] = "qss";
inline constexpr char constantsDirName[] = "const";
inline constexpr char imagesDirName[] = "images";
inline constexpr char appIconsDirName[] = "apps";
inline constexpr char testsSettingsDirName[] = "tests_settings";
inline constexpr char pythonScriptsDirName[] = "py";
inline constexpr char defaultThemeName[] = "default";
inline constexpr char themesDescriptorName[] = "themes";

// File extensions.
inline constexpr char jsExtension[] = "js";
inline constexpr char pyExtension[] = "py";
inline constexpr char jsonExtension[] = "json";
inline constexpr char guiExtension[] = "gui";
inline constexpr char qssExtension[] = "qss";
inline constexpr char pngExtension[] = "png";
inline constexpr char svgExtension[] = "svg";
inline constexpr char gifExtension[] = "gif";
inline constexpr char logExtension[] = "log";
inline constexpr char pdfExtension[] = "pdf";
inline constexpr char printExtension[] = "html";

// The per-user session file and its member.
inline constexpr char sessionFileName[] = "zvsessions.conf";
inline constexpr char sessionLastUserName[] = "lastUserName";

// Settings groups of the machine-wide settings; the override groups are
// "<appName>Database" and "<appName>System".
inline constexpr char settingsGroupDatabase[] = "Database";
inline constexpr char settingsGroupSystem[] = "System";

// Command-line options, long and short names.
inline constexpr char argNoRegistry[] = "--no-registry";
inline constexpr char argNoRegistryShort[] = "--nr";
inline constexpr char argProjectName[] = "--project-name";
inline constexpr char argProjectNameShort[] = "--pn";
inline constexpr char argDatabaseListOff[] = "--use-databaselist-off";
inline constexpr char argDatabaseListOffShort[] = "--u-dbsl-off";
inline constexpr char argSimpleMode[] = "--simple-mode";
inline constexpr char argSimpleModeShort[] = "--sm";
inline constexpr char argExec[] = "--exec";
inline constexpr char argExecShort[] = "--e";
inline constexpr char argZip[] = "--zip";
inline constexpr char argZipShort[] = "--z";
inline constexpr char argHideWaitDialogs[] = "--hide-wait-dialogs";
inline constexpr char argHideWaitDialogsShort[] = "--hwd";

// Process properties of SystemUtils::execProcess.
inline constexpr char processConnectionPassword[] = "connectionPassword";
inline constexpr char processConnectionClientEncoding[] = "connectionClientEncoding";
inline constexpr char processHome[] = "HOME";
inline constexpr char processWorkingDirectory[] = "workingDirectory";

// Global variables of SystemUtils.
inline constexpr char globalRefreshApplicationMethodDisabled[] = "refreshApplicationMethodDisabled";
inline constexpr char globalPlatformVersion[] = "platformVersion";
inline constexpr char globalMetaDataVersion[] = "metaDataVersion";
inline constexpr char globalOrganization[] = "organization";
inline constexpr char globalProduct[] = "product";
inline constexpr char globalProjectName[] = "projectName";

// Wait dialog identifier that hides any wait dialog, exclusive or not.
inline constexpr char waitDialogAnyId[] = "*";

// Date and time formats.
inline constexpr char logDateTimeFormat[] = "dd.MM.yy hh:mm:ss.zzz";
inline constexpr char dateFormatDots[] = "yyyy.MM.dd";
inline constexpr char dateTimeFormatRu[] = "dd.MM.yyyy hh:mm:ss";

} // namespace zv
// ---- end of zvsystem ---------------------------------------------------------

// ---- zvdb -------------------------------------------------------------------
namespace zv {

// The script module of the database facade.
inline constexpr char dbUtilsModuleName[] = "dbUtils";
// The data storage directory of the SQL driver creator plug-ins.
inline constexpr char sqlDriversPluginDir[] = "plugins/sqldrivers";
// The Qt SQL driver the platform's SQL is written for.
inline constexpr char postgresDriverName[] = "QPSQL";

// Notification channels and the payload keys their receivers read; a
// payload that is no JSON object arrives under notificationPayload.
inline constexpr char notificationMetaBaseCreated[] = "MetaBaseCreated";
inline constexpr char notificationHistoryChanged[] = "HistoryChanged";
inline constexpr char notificationVersionChanged[] = "VersionChanged";
inline constexpr char notificationTaskSettingsChanged[] = "TaskSettingsChanged";
inline constexpr char notificationPayload[] = "payload";
inline constexpr char notificationAlias[] = "alias";
inline constexpr char notificationOperation[] = "operation";
inline constexpr char notificationIdRecord[] = "id_record";

} // namespace zv
// ---- end of zvdb --------------------------------------------------------------

// ---- zvscript ---------------------------------------------------------------
namespace zv {

// The global object through which scripts reach the script helper, and the
// name under which application-server requests address it.
inline constexpr char scriptHelperGlobalName[] = "scriptHelper";
inline constexpr char scriptHelperObjectName[] = "ScriptHelper";

// Dynamic properties of every engine made by the script helper: the
// privilege level (100 for a new engine, only lowered by scripts; modules
// refuse below their own thresholds), the debugger or the error agent, and
// whether the script switched error messages itself.
inline constexpr char scriptLevelProperty[] = "scriptLevel";
inline constexpr char scriptDebuggerProperty[] = "scriptDebugger";
inline constexpr char scriptAgentProperty[] = "scriptAgent";
inline constexpr char showErrorMessagesProperty[] = "showErrorMessages";

// Execution options of a script run.
inline constexpr char scriptOptionEngine[] = "scriptEngine";
inline constexpr char scriptOptionSimpleSyntax[] = "simpleSyntax";
inline constexpr char scriptOptionUseContext[] = "useScriptContext";
inline constexpr char scriptOptionDeleteEngineOnExit[] = "deleteScriptEngineOnExit";
// False: no garbage collection after the run (a caller that runs several
// functions in one engine it releases afterwards).
inline constexpr char scriptOptionCollectGarbage[] = "collectGarbage";

// The number-formatting library in the resources.
inline constexpr char numeralResourcePath[] = ":/scripts/numeral.js";

} // namespace zv
// ---- end of zvscript ----------------------------------------------------------

// ---- zvdata -------------------------------------------------------------------
namespace zv {

// Class version of the data units kept in the persistent cache table.
inline constexpr char dataUnitsCacheVersion[] = "QT.dataunit.1.0";

// Tables of the data storage's models directory.
inline constexpr char fieldEditTypesFileName[] = "fieldedittypes.xml";
inline constexpr char operatorsFileName[] = "operators.xml";
inline constexpr char additionalOperatorsFileName[] = "additional_operators.xml";
inline constexpr char fieldEditTypesOperatorsFileName[] = "fieldedittypes_operators.xml";

// Alias of the fallback filter operator.
inline constexpr char arbitraryOperatorAlias[] = "arbitrary";

// Display text of a link whose record the user may not read.
inline constexpr char noRightsFieldView[] = "NoRightsFieldView";

// Name of the field that carries a custom filter.
inline constexpr char customFilterFieldName[] = "customFilterFieldName";

// Field properties: editor settings, number format, access, the property
// text, and the filter map of a filter field with its two flags.
inline constexpr char fieldPropertyEditorSettings[] = "ve";
inline constexpr char fieldPropertyNumberFormat[] = "vf";
inline constexpr char fieldPropertyAccessible[] = "acc";
inline constexpr char fieldPropertyText[] = "ps";
inline constexpr char fieldPropertyFilter[] = "f";
inline constexpr char fieldPropertyFilterEditable[] = "e";
inline constexpr char fieldPropertyFilterPrefilled[] = "p";

// Number format mode that formats without the numeral script.
inline constexpr char ownNumberFormatMode[] = "Без Numeral.js";

} // namespace zv
// ---- end of zvdata ------------------------------------------------------------

// ---- zvmetabase ---------------------------------------------------------------
namespace zv {

// The script module of the object helper and its object name.
inline constexpr char objectHelperModuleName[] = "objectHelper";
inline constexpr char objectHelperObjectName[] = "ObjectHelper";

// Class version of the per-object entries kept in the persistent cache table.
inline constexpr char objectCacheVersion[] = "QT.object.1.0";

// Object-unit files of the models directory: every program, the desktop
// program, the mail and task service hosts.
inline constexpr char platformObjectUnits[] = "platform_objects";
inline constexpr char dbViewerObjectUnits[] = "dbviewer_objects";
inline constexpr char dbMailDaemonObjectUnits[] = "dbmaildaemon_objects";

// The meta schema the object helper reads by default.
inline constexpr char defaultMetaSchema[] = "s_content_meta";

// Object purposes and ObjectInfo properties that several libraries test.
inline constexpr char rootPurpose[] = "root";
inline constexpr char userDataUnitPurpose[] = "user_data_unit";
inline constexpr char userDataUnitPropertiesKey[] = "userDataUnitProperties";
inline constexpr char objectUuidProperty[] = "uuid";
// Set on the objects of data units read from the data storage files.
inline constexpr char dataUnitFromFilesProperty[] = "fmd";

// Keys of the whole metadata cache map handed to an application client.
inline constexpr char cacheMapTypes[] = "tc";
inline constexpr char cacheMapTypesByAlias[] = "tca";
inline constexpr char cacheMapFieldTypes[] = "ftc";
inline constexpr char cacheMapFieldTypesByAlias[] = "ftca";
inline constexpr char cacheMapSubscriptions[] = "sc";
inline constexpr char cacheMapObjects[] = "oc";

} // namespace zv
// ---- end of zvmetabase --------------------------------------------------------

// ---- zvmetaquery translator -----------------------------------------------------
namespace zv {

// The script module of the translator, and the object name under which
// application-server requests address every translator.
inline constexpr char translatorModuleName[] = "objectTranslator";
inline constexpr char translatorObjectName[] = "Translator";

// Requests of the translator proxy and the key of both answers (the cache
// and the access rights travel separately under the same key).
inline constexpr char translatorInitRequest[] = "1initToVariant()";
inline constexpr char translatorAccessRequest[] = "1getAccessOnVariant()";
inline constexpr char translatorCoreDataKey[] = "translatorCoreData";

// The data-unit file of a models directory that the translator reads.
inline constexpr char platformDataUnitsFileName[] = "platform_dataunits.xml";

} // namespace zv
// ---- end of zvmetaquery translator ----------------------------------------------

// ---- zvmetadata -----------------------------------------------------------------
namespace zv {

// Object name of the query executor, which application-server requests name
// as their receiver, and the requests its proxy sends.
inline constexpr char queryExecutorObjectName[] = "QueryExecutor";
inline constexpr char queryExecutorExecQueryRequest[] = "1execQuery(QVariantMap)";
inline constexpr char queryExecutorForReuseRequest[] = "1execMetaQueryForReuse(QVariantMap)";
inline constexpr char queryExecutorPreparedRequest[] = "1execPreparedQuery(QVariantMap)";
inline constexpr char queryExecutorHavePreparedRequest[] = "1havePreparedMetaQuery(QVariantMap)";
inline constexpr char queryExecutorClearPreparedRequest[] = "1clearPreparedMetaQuery(QVariantMap)";
inline constexpr char queryExecutorSimpleRequest[] = "1execMetaQuerySimple(QVariantMap)";

// Keys of a user data unit's properties that its object data unit reads.
inline constexpr char userDataUnitMetaQuery[] = "metaQueryStr";
inline constexpr char userDataUnitCountMetaQuery[] = "countMetaQueryStr";
inline constexpr char userDataUnitWhereConditions[] = "whereConditions";
inline constexpr char userDataUnitBindValues[] = "bindValues";
inline constexpr char userDataUnitSortOrders[] = "sortOrders";
inline constexpr char userDataUnitGroupByStrings[] = "groupByStrings";

// System-log actions of the database lock.
inline constexpr char systemLogLockAction[] = "Блокирование";
inline constexpr char systemLogUnlockAction[] = "Разблокирование";

} // namespace zv
// ---- end of zvmetadata ----------------------------------------------------------

// ---- zvspell ------------------------------------------------------------------
namespace zv {

// Dictionaries of the spell checker: "dicts" of the platform storage holds
// the main dictionary (.aff and .dic) and a shipped word list; the user's
// personal word list of the same file name lies in the user's data directory.
inline constexpr char spellDictsDirName[] = "dicts";
inline constexpr char spellMainDicName[] = "ru_RU";
inline constexpr char spellUserDicFileName[] = "user.dic";

} // namespace zv
// ---- end of zvspell -----------------------------------------------------------

// ---- zvgui --------------------------------------------------------------------
namespace zv {

// Object name of the container the GUI helper builds around a field's line edit.
inline constexpr char fieldEditContainerName[] = "fieldEditContainer";
// Command-line switches that keep every wait dialog invisible.
inline constexpr char hideWaitDialogsArg[] = "--hide-wait-dialogs";
inline constexpr char hideWaitDialogsShortArg[] = "--hwd";

} // namespace zv
// ---- end of zvgui -------------------------------------------------------------

// ---- zvexportimport -----------------------------------------------------------
namespace zv {

// The script module of the export and import helper.
inline constexpr char exportImportModuleName[] = "exportImportHelper";
// Connection parameters of the database operations of the export and import
// helper, and the keys under which a script run reports its outcome.
inline constexpr char exportImportHostName[] = "hostName";
inline constexpr char exportImportPort[] = "port";
inline constexpr char exportImportUserName[] = "userName";
inline constexpr char exportImportSuperUserName[] = "superUserName";
inline constexpr char exportImportPassword[] = "password";
inline constexpr char exportImportDatabaseName[] = "databaseName";
inline constexpr char exportImportPostgresDir[] = "postgresDir";
inline constexpr char exportImportAdditionalParams[] = "additionalSQLScriptParams";
inline constexpr char exportImportExitCode[] = "exitCode";
inline constexpr char exportImportOutputString[] = "outputString";
inline constexpr char exportImportErrorString[] = "errorString";
inline constexpr char exportImportFirstError[] = "firstError";
inline constexpr char exportImportHaveError[] = "haveError";

} // namespace zv
// ---- end of zvexportimport ----------------------------------------------------

// ---- zvnet --------------------------------------------------------------------
namespace zv {

// Keys of the network engine's options (the mail daemon, the mail utilities
// and the update client and server pass them to NetEngine::init).
inline constexpr char netEngineClientName[] = "ИмяКлиента";
inline constexpr char netEngineServerName[] = "ИмяСервера";
inline constexpr char netEngineServerAddress[] = "АдресСервера";
inline constexpr char netEngineServerPort[] = "ПортСервера";
inline constexpr char netEngineAttempts[] = "КоличествоПопыток";
inline constexpr char netEngineAttemptTimeout[] = "ТаймАутПопыток";
inline constexpr char netEngineUseSsl[] = "ИспользоватьSSL";
inline constexpr char netEngineCertificate[] = "СертификатSSL";
inline constexpr char netEnginePrivateKey[] = "ЗакрытыйКлючRSA";
inline constexpr char netEngineLifeTimer[] = "ЗапускатьТаймерЖизни";
// The longest command line read from a peer, in bytes (default 256 MiB).
inline constexpr char netEngineMaxLineLength[] = "МаксимальнаяДлинаСтроки";
// Server mode only: the local address to listen on (every address when absent).
inline constexpr char netEngineListenAddress[] = "АдресПрослушивания";

// Command types of the protocol that the applications above the engine test.
inline constexpr char netCommandTypeMessage[] = "MSG";
inline constexpr char netCommandTypeError[] = "ERROR";
inline constexpr char netCommandTypeExit[] = "EXT";
inline constexpr char netCommandSendError[] = "SendError";
inline constexpr char netCommandEvent[] = "EVENT";

} // namespace zv
// ---- end of zvnet -------------------------------------------------------------

// ---- zvmetadata object data ---------------------------------------------------
namespace zv {

// The name that the application controllers pass to
// ObjectDataHelper::loadDataUnitsFromFile (platformDataUnitsFileName without
// its extension).
inline constexpr char platformDataUnitsName[] = "platform_dataunits";
// Results of the record operations.
inline constexpr char operationResultSuccess[] = "SUCCESS";
inline constexpr char operationResultFail[] = "FAIL";
// Meta type under which the business logic keeps a parsed XSD item.
inline constexpr char xsdItemStructureTypeName[] = "XsdItemStructure";

} // namespace zv
// ---- end of zvmetadata object data --------------------------------------------

// ---- desktop program ----------------------------------------------------------
namespace zv {

// The identity of the project the desktop program runs: the versions are
// also those the platform script writes into the project settings, the
// names choose the machine-wide settings and the user's data directory.
inline constexpr char platformVersion[] = "1.2.0";
inline constexpr char projectVersion[] = "1.0.0.296";
inline constexpr char projectName[] = "HALCYON_TQ9";

} // namespace zv
// ---- end of desktop program ---------------------------------------------------
