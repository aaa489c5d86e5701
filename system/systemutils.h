/*
 * Gives the program one object to call for dialogs, shared settings and helper routines without
 * tying the library to a GUI. The bridge works in pairs: a public slot for callers, and a signal
 * that the slot emits with a pointer to its local answer. Callers should use the slots and leave
 * the signals alone, because the thread checks, the quiet-section checks and the fallback answers
 * live in the slots. The state sits in the instance, so code that wants the shared settings has to
 * go through the global pointer declared at the end.
 */
#pragma once

#include "zvsystem_global.h"
#include "dbserial.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGenericArgument>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QVariantMap>

// Only pointers to the codec appear in this header, so its users are not made to include the full
// class.
class QTextCodec;
// Known here by name only: the library passes the pointer on and never looks inside, which is what
// lets it do without the widgets module.
class QWidget;

// The facade of the system library: files, storages, processes, texts and
// the bridge to the GUI side and the application controller. The library
// links no GUI: every dialog and every application-server request is a
// signal carrying a pointer to the answer, which a receiver running inside
// the emit fills in; without a receiver the initial answer stands.
class ZVSYSTEM_EXPORT SystemUtils : public QObject
{
    Q_OBJECT

public:
    // The arguments of a critical message that was kept and not shown. There is no field for the
    // message type, since only type 3 is ever kept. The struct has to stay default-constructible
    // and copyable, because it is registered as a metatype.
    struct LastErrorMessage
    {
        QString text;
        QString informativeText;
        QString detailedText;
        QString title;
        // Needs its initialiser: the strings start out empty by themselves, a plain int would hold
        // garbage until the first message is kept.
        int autoCloseTime = 0;
    };

    // Sets the global systemUtils to this object when it is still null.
    explicit SystemUtils(QObject *parent = nullptr);
    // Clears the global pointer if it leads here. A later zvFacade() call then builds a new
    // facade, with none of the variables and switches set on this one.
    ~SystemUtils() override;

    // Sort predicate: compares the lower-case forms.
    static bool caseInsensitiveLessThan(const QString &a, const QString &b);

    // Whether the calling thread is the thread of the application object.
    static bool isGuiThread();

    // A file name of stem and tail (a tail such as "_<uuid>.odt" kept whole)
    // that a file system takes: the stem is cut, at a character, so that
    // the name holds at most 255 bytes in UTF-8.
    static QString fitFileName(const QString &stem, const QString &tail);

    // True when a script name and its folder (each of parts joined by "/")
    // and its extension stay inside the storages: plain parts, no "." or
    // "..", no backslash or colon, no separator in the extension, nothing
    // absolute.
    static bool isScriptLookUpInsideStorages(const QString &scriptName, const QString &relativePath,
                                             const QString &extension);

signals:
    // showInformationMessage() sends this with type 1 and showWarningMessage() with type 2, so a
    // receiver tells the kinds apart by messageType alone. The slots pass every argument, so the
    // defaults matter only to code that emits the signal itself or connects with fewer arguments.
    void showErrorMessageInGui(QString text, QString informativeText = QString(), QString detailedText = QString(),
                               QString title = QString(), int autoCloseTime = 0, int messageType = 3);
    // result holds 1 on entry and points to a local variable of the slot: write to it before
    // returning and do not keep it. showConfirmationMessage() sends this signal too and reads the
    // value as a position in buttonTexts, counted from 0.
    void showQuestionMessageInGui(QString text, int *result, QString informativeText = QString(),
                                  QString detailedText = QString(), QString title = QString(),
                                  QStringList buttonTexts = QStringList(), int autoCloseTime = 0, int messageType = 3,
                                  bool oldButtonIndex = true);
    void showHtmlMessageInGui(QString html, QString title, bool showExecButton, int fontSize, int *result);
    // With an application object present this is emitted on the thread the facade lives on,
    // whichever thread logged the line, so widgets of that thread can receive it directly.
    void showLogMessageInGui(QString text);
    void showInputDialogInGui(QVariant *dialogResult, QString title = QString(), QString fieldLabel = QString(),
                              QVariant fieldValue = QVariant());
    // What the receiver writes to waitDialogId is returned to the caller, who can later hand it to
    // hideWaitDialog(). Left alone, it stays an empty string.
    void showWaitDialogInGui(int delay, bool canCancel, bool exclusive, QString *waitDialogId);
    void showSplashDialogInGui();
    // The default of -1 differs from the 0 of the slot with the same purpose. The slot always
    // passes its own value, so a caller who leaves out the total sends 0, not -1.
    void setupWaitDialogProgressInGui(QString progressStr, qlonglong total = -1);
    void setupWaitDialogDetailedProgressInGui(QString progressStr, qlonglong total = -1);
    void changeWaitDialogTextInGui(QString progressStr);
    void changeWaitDialogDetailedTextInGui(QString progressStr);
    // refreshApplication() emits this as well, with current -1, and its caller may have opened no
    // wait dialog at all. A receiver should therefore not take the signal as proof that one is
    // open.
    void refreshWaitDialogInGui(qlonglong current, bool *isRunning, bool needProcessEvents);
    void refreshDetailedWaitDialogInGui(qlonglong current, bool *isRunning, bool needProcessEvents);
    void checkWaitDialogInGui(bool *isRunning);
    void stackUnderWaitDialogInGui(QWidget *widget);
    // Serves the splash screen too: hideSplashDialog() sends zv::waitDialogAnyId here, so a
    // receiver has to know that constant besides the ids it gave out itself.
    void hideWaitDialogInGui(QString waitDialogId, bool autoDelete);
    void restoreWaitDialogInGui();
    void setWaitDialogModeInGui(QString waitDialogMode, QVariant waitDialogProperties);
    void getWaitDialogModeInGui(QString *waitDialogMode);
    void getWaitDialogPropertiesInGui(QVariant *waitDialogProperties);
    void interruptNextScriptInGui(QObject *scriptDebuggerObject);
    void getScriptTextInBusinessLogic(QString scriptName, QString relativePath, QString extension,
                                      QString *scriptText);
    void getFileNameInGui(QString *fileName, QString caption, QString dir, QString filter, bool isForOpen,
                          bool isDir);
    void getFileNamesInGui(QStringList *fileNames, QString caption, QString dir, QString filter);
    void viewFileInGui(QString fileName, bool *result, bool showQuestion = false);
    void getStyleOptionValueInGui(QString optionName, QVariant *optionValue);
    void isAppServerExistInAppController(bool *result);
    void makeAppServerRequestInAppController(QObject *object, QString method, QVariantMap params, QVariant *result);

public slots:
    // ---- GUI bridge -------------------------------------------------------
    void showErrorMessage(QString text, QString informativeText = QString(), QString detailedText = QString(),
                          QString title = QString(), int autoCloseTime = 0, int messageType = 3);
    // Has no messageType argument and is not subject to setShowErrorMessages(). Within a quiet
    // section the message is logged and counted; from another thread it is dropped without a
    // trace.
    void showInformationMessage(QString text, QString informativeText = QString(), QString detailedText = QString(),
                                QString title = QString(), int autoCloseTime = 0);
    // Treated like an information message except for its type, 2. A warning is therefore not
    // available from getLastErrorMessage() when it was not shown.
    void showWarningMessage(QString text, QString informativeText = QString(), QString detailedText = QString(),
                            QString title = QString(), int autoCloseTime = 0);
    // Gives what the receiver wrote, -1 inside a quiet section, or 1 when the call comes from
    // another thread or nobody answers. Code that acts on 1 must allow for the question never
    // having been seen.
    int showQuestionMessage(QString text, QString informativeText = QString(), QString detailedText = QString(),
                            QString title = QString(), QStringList buttonTexts = QStringList(), int autoCloseTime = 0,
                            int messageType = 4, bool oldButtonIndex = true);
    // Chosen when a list of buttons follows the text directly. It has the same fallback answers as
    // the long form, which it calls.
    int showQuestionMessage(QString text, QStringList buttonTexts, int autoCloseTime = 0);
    // Returns the number written on the pressed button, from 1 to countOfButtons, and not its
    // position: the buttons are shuffled on each call. The text therefore has to tell the user
    // which number to press. A count of 0 or less gives -1 with no dialog.
    int showConfirmationMessage(QString text, int countOfButtons, QString informativeText = QString(),
                                QString title = QString());
    // True unless the receiver writes 0, so true is no proof that the message was shown.
    bool showHtmlMessage(QString html, QString title = QString(), bool replaceSpecialSymbols = false,
                         bool showExecButton = false, int fontSize = 0);
    // May be called from a thread other than the object's: the line is then queued and shows up
    // once that thread's event loop runs.
    void showLogMessage(QString text);
    // An invalid QVariant means that no receiver supplied a value; test isValid() before
    // converting, or a missing answer looks like an empty string or a zero.
    QVariant showInputDialog(QString title = QString(), QString fieldLabel = QString(),
                             QVariant fieldValue = QVariant());
    QString showWaitDialog(bool canCancel = false, bool exclusive = false);
    // Called without arguments this one asks for a delay of 1500, whereas showWaitDialog() asks
    // for none. Both return the id written by the receiver, or an empty string if there was none.
    QString showWaitDialogWithDelay(int delay = 1500, bool canCancel = false, bool exclusive = false);
    void showSplashDialog();
    void hideSplashDialog(bool autoDelete = true);
    void hideWaitDialog(QString waitDialogId = QString(), bool autoDelete = true);
    void restoreWaitDialog();
    void setupWaitDialogProgress(QString progressStr, qlonglong total = 0);
    void setupWaitDialogDetailedProgress(QString progressStr, qlonglong total = 0);
    void changeWaitDialogText(QString progressStr);
    void changeWaitDialogDetailedText(QString progressStr);
    // Meant for the condition of a long loop: false is the receiver's sign to stop, and without a
    // receiver the loop runs to its end. The wish to process events is passed on, so by default
    // other handlers may run inside this call.
    bool refreshWaitDialog(qlonglong current = -1, bool needProcessEvents = true);
    bool refreshDetailedWaitDialog(qlonglong current = -1, bool needProcessEvents = true);
    bool checkWaitDialog();
    void stackUnderWaitDialog(QWidget *widget);
    void setWaitDialogMode(QString waitDialogMode, QVariant waitDialogProperties = QVariant());
    QString getWaitDialogMode();
    QVariant getWaitDialogProperties();
    // Like refreshWaitDialog() with its default arguments, but without a result, and it does
    // nothing while the global variable that disables it is true.
    void refreshApplication();
    void interruptNextScript(QObject *scriptDebuggerObject);
    // By default it asks neither for opening nor for a directory. An empty result covers every
    // case without a name: another thread, no receiver, or a receiver that wrote nothing.
    QString getFileName(QString caption = QString(), QString dir = QString(), QString filter = QString(),
                        bool isForOpen = false, bool isDir = false);
    QStringList getFileNames(QString caption = QString(), QString dir = QString(), QString filter = QString());
    bool viewFile(QString fileName, bool showQuestion = false);
    bool isAppServerExist();
    // An invalid QVariant comes back from another thread or when no controller answers.
    // isAppServerExist() answers false in both cases, so it can be asked first.
    QVariant makeAppServerRequest(QObject *object, QString method, QVariantMap params = QVariantMap());
    // Takes effect on type 3 messages of showErrorMessage(). Switching them on again does not
    // clear the stored message, which stays until the next kept one replaces it.
    void setShowErrorMessages(bool _showErrorMessages);
    // Whether critical messages are shown now (false: kept as the last error message).
    bool getShowErrorMessages() const;
    // Returns a copy, so a message kept later does not change what the caller already holds.
    SystemUtils::LastErrorMessage getLastErrorMessage();
    void setGlobalVariable(QString name, QVariant value);
    QVariant getGlobalVariable(QString name);
    void setDebugMode(bool _debugMode);
    bool isDebugMode();
    // The codec is Qt's own and shared: callers must not delete it.
    QTextCodec *getCodec();

    // ---- log ---------------------------------------------------------------
    QVariantMap getLogLevelInfoMap();

    // ---- command line ------------------------------------------------------
    QString getCmdArg(QString argument, QString shortArgument);
    bool haveCmdArg(QString argument, QString shortArgument);

    // ---- data storages ----------------------------------------------------
    QString getDataDir(int dataStorage);
    QString getDataStorageName(int dataStorage);
    QString findDataDir(int dataStorage);
    QString getModelsDir(int dataStorage);
    QString getTemplatesDir(int dataStorage);
    QString getConnectionsDir(int dataStorage);
    QString getQtScriptsDir(int dataStorage);
    QString getJsScriptsDir(int dataStorage);
    QString getTemplatesScriptsDir(int dataStorage);
    QString getFontsDir(int dataStorage);
    QString getThemeDir(int dataStorage, bool useDefaultTheme = false);
    QString getQssDir(int dataStorage, bool useDefaultTheme = false);
    QString getConstantsDir(int dataStorage, bool useDefaultTheme = false);
    QString getImagesDir(int dataStorage, bool useDefaultTheme = false);
    QString getConnectionsFilePath(QString senderClass, QString receiverClass, QString ownerObjectClass = QString(),
                                   QString objectAlias = QString());
    QStringList getConstantFilePaths(QString fileName);
    QString getJsScriptPath(QString fileName, QString relativePath = QStringLiteral("js"),
                            QString extension = QStringLiteral("js"));
    QString getTemplateScriptPath(QString fileName, QString extension = QStringLiteral("js"));
    QMap<QString, QString> getTemplatesScripts();
    // relativePath is empty by default here but "js" in getJsScriptPath(), so the two calls with
    // just a script name do not ask for the same folder.
    QString getScriptText(QString scriptName, QString relativePath = QString(),
                          QString extension = QStringLiteral("js"));
    QString getTestSettingsFilePath(QString testClassName = QString());
    QString getApplicationPath(bool needFile = false);
    QString getCurrentDir(bool onlyName = false);
    QString getHomeDir();
    void setUserAppLocalDataDirPath(QString organization, QString product);
    QString getUserAppLocalDataDirPath(bool makePath = false);
    QString generateUserAppLocalDataDirPath(QString path);
    QString findDirPathWithFileAndText(QString fileName, QString text = QString(), QString initialDir = QString(),
                                       QString textOfWaitDialog = QString(), QString textOfMessageNoFound = QString(),
                                       bool showMessageOnError = true);
    // isDialogRunning is a plain reference without a default: the caller has to supply a variable
    // of its own, even one it does not look at afterwards.
    QString findAbsoluteFileNameFromCurrentDir(QString fileName, bool &isDialogRunning, QString text = QString());
    QString findAbsoluteFileName(QDir initialDir, QString fileName, bool &isDialogRunning, QString text = QString());
    QString findAbsoluteFileNameInInitialDirs(QDir parentDir, QStringList initialStringDirs, QString fileName,
                                              bool &isDialogRunning, QString text = QString());
    QString findAbsoluteFileNameInDir(QDir dir, QString fileName, QString text = QString());

    // ---- themes, icons and images ------------------------------------------
    QString getTheme();
    QString getThemeAlias();
    QString getStartingTheme();
    QString getDefaultTheme();
    void setTheme(QString _theme, QString _themeAlias = QString());
    void setThemeByAlias(QString _themeAlias);
    void setStartingTheme();
    void setDefaultTheme(QString _defaultTheme, bool isAlias = false);
    QStringList getAllThemes();
    QStringList getAllThemeAliases();
    QString getThemeByAlias(QString _themeAlias);
    QString getStyleSheetPath(QString styleSheet, int &dataStorage);
    QString getImage(QString name, bool *isImageTakenFromStyleOption);
    QString getImage(QString name);
    QString getIcon(QString name);
    QString getGifImage(QString name);

    // ---- files, directories and temporary directories ---------------------
    QByteArray readDataFromFile(QString path);
    QString readTextFromFile(QString path, QString encoding = QString());
    bool writeDataToFile(QString path, QByteArray data, bool makePath = true);
    bool writeTextToFile(QString path, QString text, bool makePath = true);
    bool appendDataToFile(QString path, QByteArray data, bool makePath = true);
    bool appendTextToFile(QString path, QString text, bool makePath = true);
    qint64 calculateFileSize(QString fileName);
    bool copyFile(QString fileName, QString newFileName, bool overwrite = true, bool makePath = true);
    void renameFile(QString fileName, QString newFileName, bool overwrite = true, bool makePath = true);
    void removeFile(QString fileName);
    bool prepareDir(QString dirName);
    bool makeDirPath(QString dirPath);
    void copyDir(QString src, QString dst);
    bool removeDir(QString dirName);
    void renameDir(QString dirName, QString newDirName);
    bool changeDir(QString dirName);
    QString cdUpDir(QString dirName, int operationCount = 1);
    QString getTemporaryDir();
    QString getTmpDir(bool useTemporarySubDir = true);
    // subDir must be a named QString. A string literal cannot bind to the reference, and as a
    // pointer it converts to bool, so the call would quietly go to the overload below with
    // useTemporarySubDir true.
    QString generateTmpPath(QString path, QString &subDir, bool useTemporarySubDir = true);
    QString generateTmpPath(QString path, bool useTemporarySubDir = true);
    QString makeUniqueTempDir();
    bool killUniqueTempDir(QString dirPath);
    void clearShaderCache();
    void setLastDir(QString path);
    void setLastFileName(QString fileName);
    QString getLastDir();
    QString getArchiveExtension();
    QString getExportExtension();
    QString getLogExtension();
    QString getPdfExtension();
    QString getPrintExtension();
    QString getCurrentUserName();
    QString getCurrentTicket();
    void setCurrentUserName(QString name);
    void setCurrentTicket(QString ticket);
    QString appendCurrentTicketToFileName(QString fileName);
    QString findValue(QString source, QString begPattern, QString endPattern, QString defaultValue = QString(),
                      bool findLast = false);

    // ---- child processes and method invocation -----------------------------
    // One command line, split by Qt's rules for a single command string;
    // meant for scripts, whose authors write the whole command on purpose.
    int execProcess(QString cmd, QString &outputString, QString &errorString,
                    QVariantMap properties = QVariantMap(), bool canCancel = true);
    // The program and its arguments as separate values, so that a path or a
    // name holding blanks or quotes stays one argument.
    int execProcess(QString program, QStringList arguments, QString &outputString, QString &errorString,
                    QVariantMap properties = QVariantMap(), bool canCancel = true);
    QMap<qint64, QString> getChildProcesses();
    void waitForChildProcessesFinished(int msecs = 10000);
    // An empty interpretatorPath, or "python" when no such program is on the
    // search path, runs the interpreter that is there ("python3").
    bool runPythonScript(QString name, QStringList args = QStringList(),
                         QString interpretatorPath = QStringLiteral("python"), QString workingDir = QString());
    // A QGenericArgument holds a type name and a bare pointer, not a copy of the value. If the
    // list is built in an earlier statement, the values given to Q_ARG must be variables that live
    // until this call returns; temporaries would be gone by then.
    bool execMethod(QObject *object, QString method, QList<QGenericArgument> args,
                    QGenericReturnArgument returnValue);
    bool execMethod(QObject *object, QString method, QGenericArgument arg);
    bool execMethod(QObject *object, QString method, QGenericArgument arg, QGenericReturnArgument returnValue);
    // Needed as an overload of its own: QGenericReturnArgument derives from QGenericArgument, so
    // without it a lone Q_RETURN_ARG would be accepted by the single-argument form and passed as
    // an input.
    bool execMethod(QObject *object, QString method, QGenericReturnArgument returnValue);
    QString getEnv(QString envName);
    void mSleep(int msecs);
    void startTimeCalculating();
    qint64 elapsedTime();

    // ---- text, path, JSON and version utilities ----------------------------
    QString transliterate(QString source);
    QString invertCharacterCase(QString source);
    QString removeAllSpaces(QString source, bool lettersAndDigitsOnly = false, bool englishLettersAndDigitsOnly = false,
                            bool digitsOnly = false, bool removeFirstDigits = false);
    QString replaceAllSpacesWithUnderlines(QString source, bool lettersAndDigitsOnly = true);
    QString removeInvalidSymbols(QString source);
    QString toCamel(QString source, bool removeFirstDigits = false);
    QString lTrimmed(QString _str);
    QString rTrimmed(QString _str);
    QString getShortText(QString text, QString emptyText, int maxLen);
    bool compareIds(QList<DBSerial> ids1, QList<DBSerial> ids2);
    QVariant variantFromJson(QString json);
    QVariantMap variantMapFromJson(QString json);
    QVariantList variantListFromJson(QString json);
    QString variantMapToJson(QVariantMap variantMap, bool compactFormat = true);
    QString variantListToJson(QVariantList variantList, bool compactFormat = true);
    QString stringListToJson(QStringList stringList, bool compactFormat = true);
    QStringList stringListFromJson(QString json);
    QString stringListToStr(QStringList stringList);
    QStringList stringListFromStr(QString str);
    QList<int> versionNumbersFromStr(QString version);
    QString versionStringFromNumbers(QList<int> versionNumbers);
    int versionId(QString version, bool doNotCheckBuild = false);
    QString versionPatchIncrease(QString version);
    QString versionBuildIncrease(QString version);
    QString getDirPath(QStringList pathParts);
    QString getFilePath(QStringList pathParts, QString extension = QString());
    QString fixPath(QString path);
    bool findFile(QString fileName);
    QString generateUuid();
    QString getCryptographicHash(QString value, QString salt = QString());

private:
    // exists may be left out and is then null, so it has to be tested before anything is written
    // through it.
    QVariantMap readThemesDescriptor(bool *exists = nullptr);
    QString styleOptionPath(const QString &optionName);

    // Set once in the constructor and not owned: Qt keeps its codecs itself, so the destructor
    // must leave this one alone.
    QTextCodec *codec = nullptr;
    QString userAppLocalDataDirPath;
    QString currentUserName;
    QString currentTicket;
    QString lastDir;
    QString theme;
    QString themeAlias;
    QString startingTheme = QStringLiteral("default");
    QString defaultTheme = QStringLiteral("default");
    // Looked at for type 3 only; information, warnings and questions are emitted whatever it says.
    bool showErrorMessages = true;
    // Room for one message: each critical message kept while the switch is off replaces the one
    // before, so a script that wants them all has to read it after each step.
    LastErrorMessage lastErrorMessage;
    // Names are free text and compared exactly; setting a name again replaces its value. A
    // misspelt name is not reported, it just reads as an invalid QVariant.
    QVariantMap globalVariables;
    bool debugMode = false;
    QTime stopwatchStart;
};

// Has to stand outside the class and after its full definition. It lets the struct be stored in a
// QVariant and is what the registration in the constructor builds on.
Q_DECLARE_METATYPE(SystemUtils::LastErrorMessage)

// The process-wide facade. The application controller creates it first
// among the global helpers; a test may create one itself. Code inside this
// library that needs it while it is still null creates one on first use.
ZVSYSTEM_EXPORT extern SystemUtils *systemUtils;
