#pragma once

#include "zvsystem_global.h"

#include <QDebug>
#include <QObject>
#include <QString>

// Process-wide log settings. Every library reads them directly, without an
// accessor or a lock: the level test must cost one AND and one comparison.
ZVSYSTEM_EXPORT extern int logLevel;
ZVSYSTEM_EXPORT extern QString logFileName;
ZVSYSTEM_EXPORT extern int maxLogs;
ZVSYSTEM_EXPORT extern int maxLogSize;
ZVSYSTEM_EXPORT extern bool logSilentMode;

class ZVSYSTEM_EXPORT Log : public QObject
{
    Q_OBJECT

public:
    // Declaration order matters: a value shared by two keys takes the name
    // of the first one, and logLevelsFromLogLevel walks the keys in order.
    enum LogLevels {
        ErrorMessages = 0x00010000,
        AppMessages = 0x00020000,
        Messages = 0x00040000,
        SecurityMessages = 0x00080000,
        MetaQueries = 0x00100000,
        Queries = 0x00200000,
        QueriesShortBinds = 0x00200001,
        QueriesBinds = 0x00200003,
        QueriesExecution = 0x00200004,
        Scripts = 0x00400000,
        ScriptsTexts = 0x00400010,
        Objects = 0x00800000,
        ObjectsData = 0x00800100,
        ObjectsErrors = 0x00800200,
        Net = 0x01000000,
        NetError = 0x01001000,
        NetCommands = 0x01002000,
        NetCoreCommands = 0x01006000,
        NetFullCommands = 0x0100a000,
        Debug = 0x10000000,
        Force = 0x00000000,
        Disable = 0x00000000,
        Maximum = 0x0fff3ffd,
        MaximumWithDebug = 0x1fffffff,
        Default = 0x000f0000
    };
    Q_ENUM(LogLevels)

    static void setLogLevel(int level);
    static void setLogFileName(const QString &name, int maxLogs, int maxLogSize);
    static void setLogSilentMode(int silentMode);

    static void debugToLogFile(QtMsgType type, const QMessageLogContext &context, const QString &message);
    static void logWrite(const QString &message);
    static void logRotate();

    static QString logLevelToHex(int level);
    static int logLevelFromHex(const QString &text);
    static QString logLevelsFromLogLevel(const int &level);
    static int logLevelFromLogLevels(const QString &names);

    // The name of a level mask as log lines show it: the first key with
    // exactly that value ("Force" for 0), empty when no key has it.
    static QString levelName(int level);
    // "%1 [%2]%3": time, level name and, with the Debug bit, " (function: line)".
    // prettyFunction is what Q_FUNC_INFO gives; the qualified name is taken from it.
    static QString linePrefix(int level, const char *prettyFunction, int line);
    // The qualified function name (Class::method) out of a compiler signature.
    static QString qualifiedFunctionName(const char *prettyFunction);

private:
    Log() = default;
};

ZVSYSTEM_EXPORT void setLogFileName(const QString &name, int maxLogs, int maxLogSize);
ZVSYSTEM_EXPORT void setLogLevel(int level);

// The logging rule: the mask is tested before anything is formatted, then a
// debug message is composed on Qt's debug stream, prefix first. Use as
//   ZV_LOG(Log::Messages) << "SystemUtils::Get script from file" << path;
// The text begins with the class name and two colons.
// A one-pass for loop rather than if/else, so that the macro is safe inside
// an unbraced if of the caller.
#define ZV_LOG(level)                                                                      \
    for (bool zvLogOnce = ((::logLevel & (level)) == (level)); zvLogOnce; zvLogOnce = false) \
        QMessageLogger().debug() << Log::linePrefix((level), Q_FUNC_INFO, __LINE__)
