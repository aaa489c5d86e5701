/*
 * Turns calls from library code into signals for the GUI side and the application controller, and
 * keeps the small state that goes with them. A typical request checks the calling thread, and
 * messages also ask whether a quiet section is open, before anything is emitted. The answer starts
 * as a local variable holding a fallback, travels as a pointer inside the signal and is read right
 * after the emit, so a receiver has to run before the emit returns. Log lines need no answer and
 * may therefore be queued from other threads. One global pointer, set by the constructor and
 * cleared by the destructor, leads to the shared instance.
 */
#include "systemutils.h"
#include "log.h"
#include "quietsection.h"
#include "systemutils_p.h"
#include "zvconstants.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QTextCodec>
#include <QMetaMethod>
#include <QThread>

#include <algorithm>
#include <random>

SystemUtils *systemUtils = nullptr;

// Returns the global facade and builds it when there is none. The constructor fills in the
// pointer, not this function: without that assignment each call would create another object and
// still return null.
SystemUtils *zvFacade()
{
    // Covers the test, the construction and the move together. Without it two threads could both
    // find the pointer null and each build a facade, or a second caller could get one that has not
    // yet reached its final thread.
    static QMutex creation;
    QMutexLocker locker(&creation);
    if (!systemUtils) {
        auto *facade = new SystemUtils();
        // Made on some thread by chance: it belongs with the application object.
        if (QCoreApplication::instance() && facade->thread() != QCoreApplication::instance()->thread())
            facade->moveToThread(QCoreApplication::instance()->thread());
    }
    return systemUtils;
}

SystemUtils::SystemUtils(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("SystemUtils"));
    // The codec belongs to Qt and is not deleted here. getLogLevelInfoMap() relies on it being
    // there, so the name must stay one that Qt knows.
    codec = QTextCodec::codecForName("UTF8");
    // The run-time half of Q_DECLARE_METATYPE in the header: it lets the struct be found by its
    // type name, as queued calls and calls by name need.
    qRegisterMetaType<SystemUtils::LastErrorMessage>();
    if (!systemUtils)
        systemUtils = this;
}

SystemUtils::~SystemUtils()
{
    // A second instance, in a test say, must not take the pointer away from the one still in use.
    if (systemUtils == this)
        systemUtils = nullptr;
}

// The tail is paid for first and the stem gets what is left. A tail of 41 bytes leaves 214: a long
// stem of Cyrillic letters, two bytes each, is cut after 107 of them, an ASCII stem after 214.
QString SystemUtils::fitFileName(const QString &stem, const QString &tail)
{
    constexpr int maxNameBytes = 255;
    int room = maxNameBytes - tail.toUtf8().size();
    int end = 0;
    while (end < stem.size()) {
        // A surrogate pair is one character of four UTF-8 bytes. Measured unit by unit, the cut
        // could fall inside it and leave half a character at the end of the stem.
        const int length = stem.at(end).isHighSurrogate() && end + 1 < stem.size() ? 2 : 1;
        const int bytes = stem.mid(end, length).toUtf8().size();
        // Stops at the first character that does not fit, even if a shorter one follows, so that
        // the result stays an unbroken beginning of the stem.
        if (bytes > room)
            break;
        room -= bytes;
        end += length;
    }
    return stem.left(end) + tail;
}

// Without an application object no thread counts as the GUI thread, and the requests that ask here
// give their fallback answers. QuietSection decides the other way in that case and takes any
// thread for the main one.
bool SystemUtils::isGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

// ---- messages and questions ---------------------------------------------------

void SystemUtils::showErrorMessage(QString text, QString informativeText, QString detailedText, QString title,
                                   int autoCloseTime, int messageType)
{
    // Asked before the quiet check, so a call from another thread is neither shown, nor counted as
    // kept back, nor stored as the last error message.
    if (!isGuiThread())
        return;
    // A message kept back here goes to the log and the count but does not reach lastErrorMessage,
    // even while critical messages are switched off.
    if (QuietSection::isQuiet()) {
        QuietSection::noteSuppressed(QStringList{text, informativeText}.join(QLatin1Char(' ')));
        return;
    }
    // Only type 3 obeys the switch: with it off, a type 2 message passed to this method is still
    // emitted, while a type 3 message is stored.
    if (showErrorMessages || messageType != 3) {
        emit showErrorMessageInGui(text, informativeText, detailedText, title, autoCloseTime, messageType);
        return;
    }
    // Critical messages switched off (by a script): kept for it to read.
    lastErrorMessage.text = text;
    lastErrorMessage.informativeText = informativeText;
    lastErrorMessage.detailedText = detailedText;
    lastErrorMessage.title = title;
    // The type is not stored, since only type 3 gets this far. All the stored fields are
    // overwritten together, so the record never mixes two messages.
    lastErrorMessage.autoCloseTime = autoCloseTime;
}

void SystemUtils::showInformationMessage(QString text, QString informativeText, QString detailedText, QString title,
                                         int autoCloseTime)
{
    // The quiet check can stand first because isQuiet() is itself false on a thread other than the
    // application's; such a call then falls through to isGuiThread() and is dropped.
    if (QuietSection::isQuiet())
        QuietSection::noteSuppressed(QStringList{text, informativeText}.join(QLatin1Char(' ')));
    else if (isGuiThread())
        emit showErrorMessageInGui(text, informativeText, detailedText, title, autoCloseTime, 1);
}

void SystemUtils::showWarningMessage(QString text, QString informativeText, QString detailedText, QString title,
                                     int autoCloseTime)
{
    if (QuietSection::isQuiet())
        QuietSection::noteSuppressed(QStringList{text, informativeText}.join(QLatin1Char(' ')));
    else if (isGuiThread())
        emit showErrorMessageInGui(text, informativeText, detailedText, title, autoCloseTime, 2);
}

int SystemUtils::showQuestionMessage(QString text, QString informativeText, QString detailedText, QString title,
                                     QStringList buttonTexts, int autoCloseTime, int messageType, bool oldButtonIndex)
{
    // Also the answer when nobody was asked: on another thread, or with no receiver that writes to
    // it. The quiet branch returns -1 instead, so a caller can tell the two apart.
    int result = 1;
    if (QuietSection::isQuiet()) {
        QuietSection::noteSuppressed(QStringList{text, informativeText}.join(QLatin1Char(' ')));
        return -1;
    }
    if (isGuiThread())
        emit showQuestionMessageInGui(text, &result, informativeText, detailedText, title, buttonTexts, autoCloseTime,
                                      messageType, oldButtonIndex);
    return result;
}

int SystemUtils::showQuestionMessage(QString text, QStringList buttonTexts, int autoCloseTime)
{
    // The 4 and the true repeat the defaults of the long overload. The timeout is the third
    // argument here but the sixth there.
    return showQuestionMessage(text, QString(), QString(), QString(), buttonTexts, autoCloseTime, 4, true);
}

int SystemUtils::showConfirmationMessage(QString text, int countOfButtons, QString informativeText, QString title)
{
    // Returns before the signal, so that no dialog without buttons is ever requested.
    if (countOfButtons <= 0)
        return -1;
    QStringList buttons;
    for (int i = 1; i <= countOfButtons; ++i)
        buttons << QString::number(i);
    std::random_device device;
    std::mt19937 generator(device());
    // The numbers land on the buttons in random order, so the position that comes back means
    // nothing until it is looked up in this same list.
    std::shuffle(buttons.begin(), buttons.end(), generator);

    int answer = 1;
    if (isGuiThread())
        emit showQuestionMessageInGui(text, &answer, informativeText, QString(), title, buttons, 0, 4, true);
    // An unanswered question leaves position 1, which a single button does
    // not have: then the only button counts as pressed.
    if (answer < 0 || answer >= buttons.size())
        answer = buttons.size() == 1 ? 0 : -1;
    // Turns the position into the number on the button: with the order 3, 1, 2, position 0 gives 3
    // and position 2 gives 2. With several buttons a position outside the list gives -1.
    return answer < 0 ? -1 : buttons.at(answer).toInt();
}

bool SystemUtils::showHtmlMessage(QString html, QString title, bool replaceSpecialSymbols, bool showExecButton,
                                  int fontSize)
{
    // Line ends are all that is replaced, despite the wider name of the flag; the rest of the text
    // is passed on as it stands.
    if (replaceSpecialSymbols)
        html.replace(QLatin1String("\n"), QLatin1String("<br>"));
    int result = 1;
    // The answer comes back through a pointer during the emit; from another
    // thread it would be written later into a variable that is gone.
    if (isGuiThread())
        emit showHtmlMessageInGui(html, title, showExecButton, fontSize, &result);
    // Anything but 0 counts as true, including the initial 1 that is left when nothing was shown.
    return result != 0;
}

void SystemUtils::showLogMessage(QString text)
{
    // A line logged on another thread (a database connection's, a task's)
    // is handed on to the thread this object lives on: its receivers, the
    // log window's view among them, are widgets of the GUI thread.
    if (QCoreApplication::instance() && thread() != QThread::currentThread()) {
        // Nothing listens (no log window open): no event is made for the line.
        static const QMetaMethod logSignal = QMetaMethod::fromSignal(&SystemUtils::showLogMessageInGui);
        // Decided at the moment of the call: a receiver that connects later does not get this
        // line.
        if (!isSignalConnected(logSignal))
            return;
        // With this as the context the lambda runs on the object's thread and is dropped if the
        // object is destroyed first. The text is captured by value because the caller has moved on
        // by then. A queued line may come after lines logged on the object's thread in the
        // meantime.
        QMetaObject::invokeMethod(
            this, [this, text]() { emit showLogMessageInGui(text); }, Qt::QueuedConnection);
        return;
    }
    emit showLogMessageInGui(text);
}

QVariant SystemUtils::showInputDialog(QString title, QString fieldLabel, QVariant fieldValue)
{
    QVariant result;
    if (isGuiThread())
        emit showInputDialogInGui(&result, title, fieldLabel, fieldValue);
    return result;
}

// ---- wait dialog ------------------------------------------------------------------

QString SystemUtils::showWaitDialog(bool canCancel, bool exclusive)
{
    // The 0 has to be given, as the delay of the called method defaults to 1500.
    return showWaitDialogWithDelay(0, canCancel, exclusive);
}

QString SystemUtils::showWaitDialogWithDelay(int delay, bool canCancel, bool exclusive)
{
    QString id;
    if (isGuiThread())
        emit showWaitDialogInGui(delay, canCancel, exclusive, &id);
    return id;
}

void SystemUtils::showSplashDialog()
{
    if (isGuiThread())
        emit showSplashDialogInGui();
}

void SystemUtils::hideSplashDialog(bool autoDelete)
{
    // The splash has no hide signal of its own: it shares the one for wait dialogs, with the
    // any-id constant in place of a particular dialog's id.
    if (isGuiThread())
        emit hideWaitDialogInGui(QLatin1String(zv::waitDialogAnyId), autoDelete);
}

void SystemUtils::hideWaitDialog(QString waitDialogId, bool autoDelete)
{
    if (isGuiThread())
        emit hideWaitDialogInGui(waitDialogId, autoDelete);
}

void SystemUtils::restoreWaitDialog()
{
    if (isGuiThread())
        emit restoreWaitDialogInGui();
}

void SystemUtils::setupWaitDialogProgress(QString progressStr, qlonglong total)
{
    if (isGuiThread())
        emit setupWaitDialogProgressInGui(progressStr, total);
}

void SystemUtils::setupWaitDialogDetailedProgress(QString progressStr, qlonglong total)
{
    if (isGuiThread())
        emit setupWaitDialogDetailedProgressInGui(progressStr, total);
}

void SystemUtils::changeWaitDialogText(QString progressStr)
{
    if (isGuiThread())
        emit changeWaitDialogTextInGui(progressStr);
}

void SystemUtils::changeWaitDialogDetailedText(QString progressStr)
{
    if (isGuiThread())
        emit changeWaitDialogDetailedTextInGui(progressStr);
}

bool SystemUtils::refreshWaitDialog(qlonglong current, bool needProcessEvents)
{
    // Starts as true so that a long loop running without a receiver, or on another thread, is not
    // told to stop. Only a receiver can turn it to false.
    bool isRunning = true;
    if (isGuiThread())
        emit refreshWaitDialogInGui(current, &isRunning, needProcessEvents);
    return isRunning;
}

bool SystemUtils::refreshDetailedWaitDialog(qlonglong current, bool needProcessEvents)
{
    bool isRunning = true;
    if (isGuiThread())
        emit refreshDetailedWaitDialogInGui(current, &isRunning, needProcessEvents);
    return isRunning;
}

bool SystemUtils::checkWaitDialog()
{
    bool isRunning = true;
    if (isGuiThread())
        emit checkWaitDialogInGui(&isRunning);
    return isRunning;
}

void SystemUtils::stackUnderWaitDialog(QWidget *widget)
{
    emit stackUnderWaitDialogInGui(widget);
}

void SystemUtils::setWaitDialogMode(QString waitDialogMode, QVariant waitDialogProperties)
{
    if (isGuiThread())
        emit setWaitDialogModeInGui(waitDialogMode, waitDialogProperties);
}

QString SystemUtils::getWaitDialogMode()
{
    QString mode;
    if (isGuiThread())
        emit getWaitDialogModeInGui(&mode);
    return mode;
}

QVariant SystemUtils::getWaitDialogProperties()
{
    QVariant properties;
    if (isGuiThread())
        emit getWaitDialogPropertiesInGui(&properties);
    return properties;
}

void SystemUtils::refreshApplication()
{
    if (!isGuiThread())
        return;
    // An unset variable comes back as an invalid QVariant, whose toBool() is false, so refreshing
    // works until the variable is set to something true.
    if (getGlobalVariable(QLatin1String(zv::globalRefreshApplicationMethodDisabled)).toBool())
        return;
    // The signal needs a place to write to, but the flag is then dropped. A caller that must
    // notice a stopped wait uses refreshWaitDialog() and its result.
    bool isRunning = true;
    emit refreshWaitDialogInGui(-1, &isRunning, true);
}

void SystemUtils::interruptNextScript(QObject *scriptDebuggerObject)
{
    if (isGuiThread())
        emit interruptNextScriptInGui(scriptDebuggerObject);
}

// ---- file dialogs and viewing --------------------------------------------------------

QString SystemUtils::getFileName(QString caption, QString dir, QString filter, bool isForOpen, bool isDir)
{
    QString fileName;
    if (isGuiThread())
        emit getFileNameInGui(&fileName, caption, dir, filter, isForOpen, isDir);
    return fileName;
}

QStringList SystemUtils::getFileNames(QString caption, QString dir, QString filter)
{
    QStringList fileNames;
    if (isGuiThread())
        emit getFileNamesInGui(&fileNames, caption, dir, filter);
    return fileNames;
}

bool SystemUtils::viewFile(QString fileName, bool showQuestion)
{
    bool result = false;
    if (isGuiThread())
        emit viewFileInGui(fileName, &result, showQuestion);
    return result;
}

// ---- application server -----------------------------------------------------------------

bool SystemUtils::isAppServerExist()
{
    bool result = false;
    if (isGuiThread())
        emit isAppServerExistInAppController(&result);
    return result;
}

QVariant SystemUtils::makeAppServerRequest(QObject *object, QString method, QVariantMap params)
{
    QVariant result;
    if (isGuiThread())
        emit makeAppServerRequestInAppController(object, method, params, &result);
    return result;
}

// ---- state -------------------------------------------------------------------------------

void SystemUtils::setShowErrorMessages(bool _showErrorMessages)
{
    showErrorMessages = _showErrorMessages;
}

bool SystemUtils::getShowErrorMessages() const
{
    return showErrorMessages;
}

SystemUtils::LastErrorMessage SystemUtils::getLastErrorMessage()
{
    return lastErrorMessage;
}

void SystemUtils::setGlobalVariable(QString name, QVariant value)
{
    globalVariables.insert(name, value);
}

QVariant SystemUtils::getGlobalVariable(QString name)
{
    // An unknown name gives an invalid QVariant and adds no entry to the map.
    return globalVariables.value(name);
}

void SystemUtils::setDebugMode(bool _debugMode)
{
    debugMode = _debugMode;
}

bool SystemUtils::isDebugMode()
{
    return debugMode;
}

QTextCodec *SystemUtils::getCodec()
{
    return codec;
}

// ---- log level list -------------------------------------------------------------------------

QVariantMap SystemUtils::getLogLevelInfoMap()
{
    struct Entry {
        int level;
        const char *description;
    };
    static const Entry entries[] = {
        {Log::ErrorMessages, "Служебные сообщения об ошибках"},
        {Log::AppMessages, "Выводить сообщения приложения"},
        {Log::Messages, "Служебные сообщения"},
        {Log::SecurityMessages, "Сообщения системы безопасности"},
        {Log::MetaQueries, "Тексты метазапросов"},
        {Log::Queries, "Тексты запросов"},
        {Log::QueriesShortBinds, "Тексты запросов с короткими подстановками"},
        {Log::QueriesBinds, "Тексты запросов с полными подстановками"},
        {Log::QueriesExecution, "Команды выполнения запросов"},
        {Log::Scripts, "Запуск скриптов"},
        {Log::ScriptsTexts, "Тексты скриптов"},
        {Log::Objects, "Сообщения о создании объектов"},
        {Log::ObjectsData, "Сообщения о данных объектов"},
        {Log::ObjectsErrors, "Сообщения об ошибках объектов"},
        {Log::Net, "Сообщения сетевого взаимодействия"},
        {Log::NetError, "Ошибки сетевого взаимодействия"},
        {Log::NetCommands, "Команды сетевого взаимодействия"},
        {Log::NetCoreCommands, "Служебные команды сетевого взаимодействия"},
        {Log::NetFullCommands, "Полные тексты команды сетевого взаимодействия"},
        {Log::Debug, "Выводить дополнительную отладочную информацию"},
    };
    QVariantMap map;
    // The keys are numbers written as text and sort as text, so a level 10 would stand before a
    // level 2. The descriptions are byte strings in UTF-8 and need the codec to become readable
    // text.
    for (const Entry &e : entries)
        map.insert(QString::number(e.level), codec->toUnicode(e.description));
    return map;
}

// ---- command line ------------------------------------------------------------------------------

QString SystemUtils::getCmdArg(QString argument, QString shortArgument)
{
    const QStringList args = QCoreApplication::arguments();
    // The last argument is not tried as a key, because no value can follow it. For the arguments
    // app, -p, 7 a search for -p gives 7; for app, -p it gives a null string, while haveCmdArg()
    // is true for both.
    for (int i = 0; i + 1 < args.size(); ++i) {
        // The first match of either form wins, and the next argument is taken as it stands, even
        // when it looks like another option.
        if (args.at(i) == argument || args.at(i) == shortArgument)
            return args.at(i + 1);
    }
    return QString();
}

bool SystemUtils::haveCmdArg(QString argument, QString shortArgument)
{
    const QStringList args = QCoreApplication::arguments();
    return args.contains(argument) || args.contains(shortArgument);
}
