#pragma once

#include "zvscript_global.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QScriptProgram>
#include <QScriptValue>
#include <QScriptable>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class QScriptContext;
class QScriptEngine;
class QScriptEngineDebugger;
class ScriptEngineAgent;

// The process-wide factory of script engines and the "scriptHelper" object
// that every engine carries: it creates, prepares and deletes engines, keeps
// the registry of script modules, runs scripts (from text, by name, from
// files, as function calls), reports script errors or hosts the debugger,
// and offers scripts the utilities of its public slots (files, archives,
// processes, dates, strings, JSON, encodings, number formatting, dialogs,
// the wait dialog, settings and environment).
//
// Engines that run user scripts are made by createScriptEngine and ended by
// deleteScriptEngine, never deleted directly.
//
// Script levels (the engine property "scriptLevel"): a new engine starts at
// the level its creator may hand on (levelForNewEngine): 100, never above
// the level of an engine of this thread that is running a script at that
// moment (a script starts no engine above its own level, whichever way it
// starts one) nor above a LevelCeiling in force. Below trustedLevel a
// script reaches only what its level lists (registerReachable,
// slotsBelowTrust, the modules' levels): every object an engine is given
// passes wrapObject, and below the full level every call of a method of a
// wrapped object (the helper's face included) is judged by the level table
// of ScriptSlotLevels (scriptslotlevels.h); a refused one answers its
// neutral value.
class ZVSCRIPT_EXPORT ScriptHelper : public QObject, protected QScriptable
{
    Q_OBJECT

public:
    // The level of a new engine that nothing lowers.
    static constexpr int fullLevel = 100;
    // From this level on a script may use files, directories, archives and
    // processes, privilege mode, native SQL and every module.
    static constexpr int trustedLevel = 3;
    // The level of code a user without the administrator right brings in
    // (the scripts an exchange file carries): meta queries under his own
    // rights.
    static constexpr int limitedLevel = 1;
    // How deep runs may nest on one thread (a script whose record operation
    // runs the subscriptions of the record, whose script saves again...):
    // the run past it is refused with a script error.
    static constexpr int maxNestedRuns = 100;

    // While it lives, no engine made on this thread starts above level.
    // Ceilings nest; the lowest counts.
    class ZVSCRIPT_EXPORT LevelCeiling
    {
    public:
        explicit LevelCeiling(int level);
        ~LevelCeiling();
        LevelCeiling(const LevelCeiling &) = delete;
        LevelCeiling &operator=(const LevelCeiling &) = delete;
    };
    // The level createScriptEngine gives a new engine on this thread now.
    static int levelForNewEngine();

    explicit ScriptHelper(QObject *parent = nullptr);
    ~ScriptHelper() override;

    // ---- engines and modules -----------------------------------------------
    // Loads numeral.js from the resources into the private numeral engine.
    void init();
    QScriptEngine *createScriptEngine(bool simpleSyntax = false);
    QScriptEngine *prepareScriptEngine(const QMap<QString, QObject *> &objects, const QVariantMap &values);
    void deleteScriptEngine(QScriptEngine *engine);
    // An engine for a run that repeats record after record (a record's
    // subscriptions, its logic's script), ended by deleteScriptEngine like
    // any other. The engine may be one an earlier run on this thread left:
    // each run has a global object of its own over the standard objects and
    // the start-up scripts' declarations, and an engine is kept only while
    // its runs leave all of those as they were.
    QScriptEngine *takeRunEngine(bool simpleSyntax);
    // The engines this thread keeps for the next run (in use or not).
    static int keptRunEngines();
    // minimumLevel: the lowest script level a module is handed to; a module
    // that checks the caller's level itself is registered with 0.
    void registerModule(const QString &name, QObject *module, int minimumLevel = trustedLevel);
    // The module of that name. Called from a script (it is invokable) or
    // while a lowered script runs on this thread, it is judged like
    // getModule: null below the module's level.
    Q_INVOKABLE QObject *getModuleObject(QString moduleName);

    // ---- the one level check ---------------------------------------------------
    // Every way a script reaches a module, a program object or a native
    // statement is judged here: the level the caller runs at against the
    // least level the thing needs. callerLevel: the level of the calling
    // engine (an engine program code made bare is the program's, 100); with
    // no engine, the level a new engine would get on this thread now (a
    // native call from a lowered script, a ceiling in force), 100 outside
    // any script.
    static int callerLevel(QScriptEngine *caller);
    // False, with a log line naming what was refused, when the caller's
    // level is below minimumLevel.
    static bool levelAllows(QScriptEngine *caller, int minimumLevel, const QString &what);
    // The least level a registered module is handed out at; 0 for an
    // object that is no registered module (the program's own objects, which
    // the program chose to give).
    int moduleLevel(const QObject *object) const;

    // ---- what each level reaches ---------------------------------------------------
    // Below trustedLevel a script holds only what is listed for its level:
    // the modules registered at or below it, the objects of the classes
    // listed here (and of their subclasses) at or below it, and the face of
    // the helper (slotsBelowTrust). Process-wide; a library lists the
    // classes of the objects it hands to scripts of lesser trust.
    static void registerReachable(const QMetaObject *objectClass, int minimumLevel);
    // The property (int) through which an object of a listed class names a
    // higher least level of its own than its class's.
    static constexpr const char *reachLevelProperty = "zvScriptReachLevel";
    // The least level a script needs to hold the object: a registered
    // module's level, else its listed class's (raised to the object's own
    // reachLevelProperty when it has one), else trustedLevel; 0 for the
    // helper itself (a script below trustedLevel gets its face).
    int reachLevel(const QObject *object) const;
    // The classes whose objects a script below trustedLevel may hold: the
    // helper's, those of the modules registered below it and the classes
    // listed below it. The level table (scriptslotlevels.h) lists every
    // method of each.
    QList<const QMetaObject *> classesBelowTrust() const;
    // The helper's slots a script below trustedLevel may call (each from
    // its level in the level table, 0 or 1); there every other slot
    // answers its neutral value (empty text, false, -1, an empty list or
    // map, undefined) and logs the refusal.
    static const QStringList &slotsBelowTrust();
    // The one way an engine the helper made is given a program object:
    // null (the refusal logged) when the engine's level is below the
    // object's reach level (or the level of its class's own signals and
    // invokables); below the full level the gated wrapper of
    // ScriptSlotLevels, and the helper's face below trustedLevel.
    static QScriptValue wrapObject(QScriptEngine *engine, QObject *object);
    // Installs into the engine the conversions through which every QObject
    // a slot, a property, a signal or a variant gives the engine passes
    // wrapObject, and findChild/findChildren that do the same; tops them up
    // with the pointer types registered since.
    static void guardObjectConversions(QScriptEngine *engine);
    // Gives the engine's "scriptHelper" global the face or the helper, as
    // its level now asks.
    static void refreshHelperGlobal(QScriptEngine *engine);

    int getScriptLevel(QScriptEngine *engine);
    void setScriptLevel(QScriptEngine *engine, int scriptLevel);

    // ---- running scripts -----------------------------------------------------
    QVariant executeScript(const QString &functionName, const QString &scriptText,
                           const QVariantMap &scriptProperties);
    QVariant executeScript(const QString &functionName, const QString &scriptText,
                           const QVariantMap &defaultGlobals, const QVariantMap &scriptProperties,
                           const QVariantMap &options);
    QVariant executeScript(const QString &functionName, const QString &scriptText,
                           const QList<QScriptValue> &scriptValues, const QVariantMap &scriptProperties,
                           const QVariantMap &options);
    QVariant executeScript(const QString &functionName, const QString &scriptText, const QVariant &value,
                           const QVariantMap &properties);
    // The core run that every other run goes through.
    QVariant executeScriptByName(const QString &fileContents, const QString &functionName,
                                 const QVariantMap &defaultGlobals, const QVariantMap &scriptProperties,
                                 const QVariantList &scriptArguments, const QVariantMap &options,
                                 const QList<QScriptValue> &scriptValues);
    QVariant executeScriptFromFile(const QString &fileName, const QString &functionName,
                                   const QVariantMap &defaultGlobals, const QVariantMap &scriptProperties,
                                   const QVariantList &scriptArguments, const QVariantMap &options,
                                   const QString &relativePath);
    QScriptValue executeScriptForObjectProperties(const QString &scriptFunction, const QString &scriptText,
                                                  const QVariantMap &options);
    QVariant includeScript(const QString &fileName, const QString &relativePath, const QString &extension,
                           QScriptEngine *engine);
    // Evaluates text in the engine; on the GUI thread the compiled text is
    // kept (up to programCacheLimit texts, then the cache begins again).
    QScriptValue evaluate(QScriptEngine *engine, const QString &text);
    QScriptValue callFunction(const QString &functionName, const QList<QScriptValue> &arguments,
                              QScriptEngine *engine, QScriptContext *context);
    QStringList getFunctionsFromFile(const QString &scriptName, const QString &relativePath,
                                     const QString &extension);
    // Evaluates text in the numeral engine.
    QVariant executeSimpleScript(const QString &text);
    int programCacheSize() const { return programCache.size(); }
    // The most compiled texts kept at once.
    static const int programCacheLimit;
    static QString programCacheKey(const QString &text);
    // The script function name a text assigns: the part before the first
    // "=", trimmed, or "script".
    static QString functionNameFromText(const QString &scriptText);

    // ---- errors, agent and debugger -------------------------------------------
    QScriptEngineDebugger *createScriptDebugger(QScriptEngine *engine);
    QScriptEngineDebugger *getScriptDebugger(QScriptEngine *engine);
    ScriptEngineAgent *createScriptAgent(QScriptEngine *engine);
    ScriptEngineAgent *getScriptAgent(QScriptEngine *engine);
    void emitExceptionCatched(QScriptEngine *engine);
    bool checkSyntax(const QString &text);

    // ---- helpers for program code ------------------------------------------
    static QScriptValue variantToScriptValue(QScriptEngine *engine, const QVariant &value);
    // The date of a script value: a script Date, or a text in
    // "yyyy.MM.dd hh:mm:ss"; invalid otherwise.
    static QDateTime scriptValueToDateTime(const QScriptValue &value);
    // A date and time text written anew in another format; invalid when the
    // text does not read in formatIn. With no zone in either format the
    // text is a wall clock read as it stands (in UTC), so a time that a
    // clock change of this machine's zone skips is still that time.
    static QDateTime readDateTimeText(const QString &text, const QString &formatIn, const QString &formatOut);

signals:
    void exceptionCatched(QScriptEngine *scriptEngine);
    void exceptionCatched();
    void debuggerCreatedInGui(QScriptEngineDebugger *scriptDebugger);
    void hideDebuggerInGui(QScriptEngineDebugger *scriptDebugger);

public slots:
    // ---- engines and modules -------------------------------------------------
    QScriptValue getModule(QScriptValue moduleName);
    QScriptValue createObject(QScriptValue params);
    int getScriptLevel(QScriptValue scriptValue);
    void setScriptLevel(QScriptValue scriptLevel);

    // ---- running scripts -------------------------------------------------------
    QVariant executeScriptFromFile(QString fileName, QString functionName,
                                   QVariantMap scriptProperties = QVariantMap(),
                                   QVariantList scriptArguments = QVariantList(),
                                   QString relativePath = QString());
    QVariant executeScriptByName(QString fileContents, QString functionName,
                                 QVariantMap scriptProperties = QVariantMap(),
                                 QVariantList scriptArguments = QVariantList());
    QScriptValue executeScript(QScriptValue scriptText, QScriptValue scriptValuesMap);
    QScriptValue executeScript(QScriptValue scriptFunction, QScriptValue scriptText,
                               QScriptValue scriptPropertiesMap);
    QScriptValue executeScriptForObjectProperties(QScriptValue scriptFunction, QScriptValue scriptText,
                                                  QScriptValue nameObjectScriptProperties,
                                                  QScriptValue scriptProperties);
    QScriptValue includeScript(QScriptValue fileName, QScriptValue relativePath = QScriptValue(QStringLiteral("js")),
                               QScriptValue extension = QScriptValue(QStringLiteral("js")));
    QScriptValue evaluateScript(QScriptValue scriptText);
    virtual QVariant evaluateScriptFromFile(QString fileName, bool execOnAppServer = false);
    QVariant evaluateScriptWithParams(QVariantMap paramsMap);
    QScriptValue getFunctionsFromFile(QScriptValue scriptName, QScriptValue relativePath = QScriptValue(QString()),
                                      QScriptValue extension = QScriptValue(QStringLiteral("js")));
    bool isHaveDebug();
    bool haveDefineIdentifier(QString identifier);
    void debug(QString message);
    void processEvent();

    // ---- errors, agent and debugger -------------------------------------------
    void enableScriptDebuggerOnErrors(bool _scriptDebuggerIsEnabledOnErrors);
    bool getEnableScriptDebuggerOnErrors();
    void enableScriptDebuggerOnExec(bool _scriptDebuggerIsEnabledOnExec);
    bool getEnableScriptDebuggerOnExec();
    QScriptValue checkSyntaxExt(QScriptValue _scriptText);

    // ---- files, directories, archives and processes ------------------------------
    QString readDataFromFile(QString path, bool convertToBase64 = true);
    QString readTextFromFile(QString path, QString encoding = QString());
    bool writeDataToFile(QString path, QString data, bool makePath = true, bool convertFromBase64 = true);
    bool appendDataToFile(QString path, QString data, bool makePath = true, bool convertFromBase64 = true);
    bool writeTextToFile(QString path, QString text, bool makePath = true);
    bool appendTextToFile(QString path, QString text, bool makePath = true);
    void copyFile(QString fileName, QString newFileName, bool overwrite = true, bool makePath = true);
    void renameFile(QString fileName, QString newFileName, bool overwrite = true, bool makePath = true);
    void removeFile(QString fileName);
    QString calculateFileHash(QString fileName,
                              QCryptographicHash::Algorithm hashAlgorithm = QCryptographicHash::Sha1);
    bool isFile(QString fileName);
    bool isFileExists(QString fileName);
    QString getAbsolutePath(QString fileName);
    QString getAbsoluteDir(QString fileName);
    QString getAbsoluteFilePath(QString fileName);
    QString getFileNameByAbsPath(QString fileName);
    QString getFileType(QString fileName);
    bool isDir(QString dirName);
    bool isDirExists(QString dirName);
    bool dirIsReadable(QString dirName);
    void copyDir(QString src, QString dst);
    void removeDir(QString dirName);
    void renameDir(QString dirName, QString newDirName);
    bool changeDir(QString dirName);
    QString cdUpDir(QString dirName, int operationCount = 1);
    bool prepareDir(QString dirName);
    QStringList getDirEntryList(QScriptValue dirName, QDir::Filters filters = QDir::NoFilter,
                                QDir::SortFlags sort = QDir::NoSort);
    QStringList getDirEntryListDirs(QScriptValue dirName);
    QStringList getDirEntryListFiles(QScriptValue dirName);
    QStringList getDirEntryListDirsAndFiles(QScriptValue dirName);
    QStringList getListFileNamesInDirectory(QScriptValue fileCatalog);
    QString makeUniqueTempDir();
    bool killUniqueTempDir(QString dirPath);
    bool zipCompress(QString zipFileName, QString path, QString root = QString(), QString password = QString(),
                     bool ignoreRoot = false);
    bool zipDecompress(QString zipFileName, QString outPath, QString password = QString());
    QVariantMap execProcessExt(QScriptValue cmd, QString execInDir = QDir::homePath());
    int execProcess(QScriptValue cmd);
    bool runPythonScript(QString name, QStringList args = QStringList(),
                         QString interpretatorPath = QStringLiteral("python"), QString workingDir = QString());

    // ---- dates, strings, JSON, encodings and number formatting -------------------
    QDateTime convertToDateTime(QScriptValue value);
    QString convertDateTimeStringToFormat(QScriptValue date, QScriptValue formatIn, QScriptValue formatOut);
    QString addDays(QScriptValue date, QScriptValue count);
    QString addMonths(QScriptValue date, QScriptValue count);
    QString addYears(QScriptValue date, QScriptValue count);
    QDateTime addSecs(QScriptValue date, QScriptValue count);
    QDateTime addMSecs(QScriptValue date, QScriptValue count);
    QString getCurrentDate(QString format = QString());
    QString getCurrentDateTime(QString format = QString());
    QDateTime getCurrentDateTimePlusSecs(QScriptValue count);
    QDateTime getCurrentDateTimePlusMSecs(QScriptValue count);
    int getDifferenceBetweenDates(QScriptValue dateTime1ScriptValue, QScriptValue dateTime2ScriptValue);
    int getDifferenceWithCurrentDate(QScriptValue dateTimeScriptValue);
    QVariant yearsBetween(QScriptValue left, QScriptValue right);

    QString toCamel(QScriptValue _value);
    QString removeAllSpaces(QScriptValue _value);
    QString getReplacedString(QString string, QString before, QString after);
    QString getReplacedString(QString string, int startIndex, int length, QString after);
    QString getTrimmedString(QString string);
    QString getSimplifiedString(QString string);
    bool contains(QStringList stringList, QString string);
    QString getCryptographicHash(QScriptValue value, QScriptValue salt = QScriptValue(QString()));
    QString generateUuid();
    int versionId(QString version, bool doNotCheckBuild = false);

    QString stringToBase64(QScriptValue string);
    QString stringFromBase64(QScriptValue stringBase64);
    QString toUnicode(QByteArray byteArray, QString encoding);
    QByteArray fromUnicode(QString string, QString encoding);
    QString encryptWithPublicRSA(QString key, QString data, bool keyIsFile = false);
    QString encryptWithPrivateRSA(QString key, QString data, bool keyIsFile = false);
    QString decryptWithPublicRSA(QString key, QString data, bool keyIsFile = false);
    QString decryptWithPrivateRSA(QString key, QString data, bool keyIsFile = false);

    QScriptValue mapToJson(QScriptValue map, bool compactFormat = true);
    QScriptValue mapFromJson(QScriptValue json);
    QScriptValue listToJson(QScriptValue list, bool compactFormat = true);
    QScriptValue listFromJson(QScriptValue json);

    QString numeralFormat(QVariant value, QString format = QStringLiteral("0,0.[00000000]"));
    QString numeralUnformat(QString value);

    // ---- dialogs, wait dialog, settings and environment ------------------------------
    void error(QString title, QString text, QString informativeText = QString(), QString detailedText = QString(),
               int autoCloseTime = 0);
    void warning(QString title, QString text, QString informativeText = QString(),
                 QString detailedText = QString(), int autoCloseTime = 0);
    void information(QString title, QString text, QString informativeText = QString(),
                     QString detailedText = QString(), int autoCloseTime = 0);
    int question(QString text, QString informativeText = QString(), QString detailedText = QString(),
                 QString title = QString(), QStringList buttonTexts = QStringList(), int autoCloseTime = 0,
                 int messageType = 4);
    int askQuestion(QString text, QString informativeText = QString(), QString detailedText = QString(),
                    QString title = QString(), QStringList buttonTexts = QStringList(), int autoCloseTime = 0,
                    int messageType = 4);
    void html(QString title, QString html, bool replaceSpecialSymbols = false, bool showExecButton = false,
              int fontSize = 0);
    bool htmlWithExec(QString title, QString html, bool replaceSpecialSymbols = false);
    QString inputDialog(QString title = QString(), QString fieldLabel = QString(), QVariant fieldValue = QVariant());
    QString getFileName(QString caption = QString(), QString dir = QString(), QString filter = QString(),
                        bool isForOpen = false, bool isDir = false);
    QStringList getFileNames(QString caption = QString(), QString dir = QString(), QString filter = QString());
    bool viewFile(QString fileName, bool showQuestion = false);

    QString showWaitDialog(bool canCancel = false, bool exclusive = false);
    QString showWaitDialogWithDelay(int delay, bool canCancel = false, bool exclusive = false);
    void hideWaitDialog(QScriptValue waitDialogId = QScriptValue(), bool autoDelete = true);
    void restoreWaitDialog();
    void changeWaitDialogText(QScriptValue progressStrScriptValue);
    void changeWaitDialogDetailedText(QScriptValue progressStrScriptValue);
    void setupWaitDialogProgress(QScriptValue progressStrScriptValue, QScriptValue totalScriptValue = QScriptValue(0));
    void setupWaitDialogDetailedProgress(QScriptValue progressStrScriptValue,
                                         QScriptValue totalScriptValue = QScriptValue(0));
    bool refreshWaitDialog(QScriptValue currentScriptValue = QScriptValue(-1));
    bool refreshDetailedWaitDialog(QScriptValue currentScriptValue = QScriptValue(-1));
    void setWaitDialogMode(QScriptValue waitDialogMode, QVariant waitDialogProperties);
    QString getWaitDialogMode();

    void setShowErrorMessages(QScriptValue showErrorMessages);
    QString getLastErrorMessageInformativeText();
    QString getLastErrorMessageDetailedText();

    QString getApplicationName();
    QString getApplicationVersion();
    QString getApplicationPath(bool needFile = false);
    QString getPlatformVersion();
    QString getMetaDataVersion();
    QString getCurrentHost();
    QVariantMap getCurrentUserInfo();
    QString getOsType();
    bool isWindowsOs();
    bool isLinuxOs();
    QString getEnironmentVar(QString varName);
    bool haveCmdArg(QString argument, QString shortArgument = QString());

    QString getDataDir(int _dataStorage);
    QString getHomeDir();
    QString getCurrentDir(bool onlyName = false);
    QString getUserAppLocalDataDirPath(bool makePath = false);
    QString getTmpDir();
    QString getTemporaryDir();
    QString generateTmpFilePath(QString fileName);
    QString getLastDir();
    void setLastDir(QString path);
    void setLastFileName(QString fileName);
    QString getPostgresDir();
    void setPostgresDir(QString path);
    QString getScriptText(QScriptValue scriptName, QScriptValue relativePath = QScriptValue(QString()),
                          QScriptValue extension = QScriptValue(QStringLiteral("js")));
    QString getTextTemplatesScript(QScriptValue scriptName, QScriptValue relativePath = QScriptValue(QString()),
                                   QScriptValue extension = QScriptValue(QStringLiteral("js")));

    int getLogLevel();
    int getMaxLogLevel();
    QVariantMap getLogLevelInfoMap();
    int getLogLevelFromLogLevels(QString logLevelsStr);
    QString getLogLevelsFromLogLevel(int _logLevel);
    void setNewLogLevel(int newLogLevel);

    void setGlobalVariable(QScriptValue name, QScriptValue value);
    QScriptValue getGlobalVariable(QScriptValue name);
    void mSleep(int msecs);

protected:
    // Called from a script below trustedLevel: logs the refusal and says so.
    bool refusedBelowTrust(const char *operation);
    bool filesRefused(const char *operation) { return refusedBelowTrust(operation); }

private slots:
    void onEvaluationSuspended();
    void onEvaluationResumed();

private:
    QVariant coreRun(const QString &fileContents, const QString &functionName, const QVariantMap &defaultGlobals,
                     const QVariantMap &scriptProperties, const QVariantList &scriptArguments,
                     const QVariantMap &options, const QList<QScriptValue> &scriptValues,
                     QScriptValue *scriptResult);
    QScriptValue evaluateInCurrentContext(QScriptEngine *engine, const QString &text);
    QScriptEngine *numeralScriptEngine();
    QString rsaOperation(int operation, const QString &key, const QString &data, bool keyIsFile);

    bool scriptDebuggerIsEnabledOnErrors = false;
    bool scriptDebuggerIsEnabledOnExec = false;
    // A module deleted since (a test's) is no module any more.
    QMap<QString, QPointer<QObject>> modules;
    QHash<QString, int> moduleMinimumLevels;
    QMap<QScriptEngine *, QList<QObject *>> createdObjects;
    QScriptEngine *numeralEngine = nullptr;
    QHash<QString, QScriptProgram> programCache;
};

// Forwards evaluateScriptFromFile to the application server when asked to
// and one is configured; everything else runs in this process.
class ZVSCRIPT_EXPORT ScriptHelperProxy : public ScriptHelper
{
    Q_OBJECT

public:
    explicit ScriptHelperProxy(QObject *parent = nullptr);

public slots:
    QVariant evaluateScriptFromFile(QString fileName, bool execOnAppServer) override;
    QVariant evaluateScriptFromFile(QString fileName);
};

// The process-wide script helper; created by createScriptHelper (the
// application controller calls it right after creating systemUtils).
ZVSCRIPT_EXPORT extern ScriptHelper *scriptHelper;
ZVSCRIPT_EXPORT void createScriptHelper();
