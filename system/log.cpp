#include "log.h"
#include "zvconstants.h"

#include <QDateTime>
#include <QFile>
#include <QMetaEnum>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int logLevel = 0;
QString logFileName;
int maxLogs = 0;
int maxLogSize = 0;
bool logSilentMode = false;

namespace {

// Lines come from the GUI thread and the database worker threads at once;
// one lock around writing and rotating keeps lines whole and rotations single.
QMutex &logFileMutex()
{
    static QMutex mutex;
    return mutex;
}

QMetaEnum levelsEnum()
{
    return QMetaEnum::fromType<Log::LogLevels>();
}

// The log file stays open between lines; it is opened without following a
// link at its name (another local account may plant one where a log in a
// shared directory will be made), as a regular file of this process's user,
// mode 0600. Each line is checked against the name (lstat): a file moved or
// removed meanwhile (a rotation by another process, a clean-up) is opened
// again by the name, with the same care.
int logFd = -1;
dev_t logDev = 0;
ino_t logIno = 0;
// The name a refusal was told for, so that it is told once.
QString refusedName;

QByteArray encodedName(const QString &name)
{
    return QFile::encodeName(name);
}

// Whether something (a file, a link, dangling or not) is at the name.
bool presentAt(const QByteArray &name)
{
    struct stat st;
    return ::lstat(name.constData(), &st) == 0;
}

void closeUnlocked()
{
    if (logFd >= 0)
        ::close(logFd);
    logFd = -1;
    logDev = 0;
    logIno = 0;
}

void tellRefusal(const QString &name, const char *why)
{
    if (refusedName == name)
        return;
    refusedName = name;
    // Not through the message handler: that would come back here.
    fprintf(stderr, "Log: the log file %s is not written: %s\n", encodedName(name).constData(), why);
    fflush(stderr);
}

// Opens the file at the name for appending; false (the line is not
// written) for a link, another user's file or something that is no file.
bool openUnlocked(const QString &name)
{
    closeUnlocked();
    const QByteArray path = encodedName(name);
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        tellRefusal(name, errno == ELOOP ? "a link stands at its name" : strerror(errno));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        tellRefusal(name, "it is no regular file of this user");
        return false;
    }
    // A file of an older run may be readable by others.
    if ((st.st_mode & 0777) != (S_IRUSR | S_IWUSR))
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    logFd = fd;
    logDev = st.st_dev;
    logIno = st.st_ino;
    refusedName.clear();
    return true;
}

void rotateUnlocked()
{
    closeUnlocked();
    const int count = ::maxLogs;
    if (count < 2)
        return;
    const QString base = ::logFileName;
    // rename(2) and unlink(2) act on a link itself, never on its target;
    // rename replaces whatever stands at the new name.
    const QByteArray oldest = encodedName(QStringLiteral("%1.%2").arg(base).arg(count - 1));
    if (presentAt(oldest))
        ::unlink(oldest.constData());
    for (int k = count - 2; k >= 0; --k) {
        const QByteArray source = encodedName(k == 0 ? base : QStringLiteral("%1.%2").arg(base).arg(k));
        if (presentAt(source))
            ::rename(source.constData(), encodedName(QStringLiteral("%1.%2").arg(base).arg(k + 1)).constData());
    }
}

void writeUnlocked(const QString &message)
{
    const QString name = ::logFileName;
    if (name.isEmpty())
        return;
    const QByteArray path = encodedName(name);
    struct stat st;
    const bool present = ::lstat(path.constData(), &st) == 0;
    const bool same = present && logFd >= 0 && st.st_dev == logDev && st.st_ino == logIno;
    // A missing file has size 0.
    const qint64 size = present && S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    if (size > ::maxLogSize)
        rotateUnlocked();
    else if (!same)
        closeUnlocked();
    if (logFd < 0 && !openUnlocked(name))
        return;
    QByteArray bytes = message.toUtf8();
    if (!message.endsWith(QLatin1Char('\n')))
        bytes += '\n';
    // One write a line: lines of other processes appending to the same file
    // stay whole.
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(logFd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= written;
    }
}

} // namespace

void Log::setLogLevel(int level)
{
    // Written whatever the old level was (mask 0); the suffix follows the old level.
    ZV_LOG(Log::Force) << "Log::Set log level" << logLevelToHex(level) << "=" << level;
    ::logLevel = level;
}

void Log::setLogFileName(const QString &name, int maxLogsValue, int maxLogSizeValue)
{
    {
        QMutexLocker locker(&logFileMutex());
        ::logFileName = name;
        ::maxLogs = maxLogsValue;
        ::maxLogSize = maxLogSizeValue;
        closeUnlocked();
        refusedName.clear();
        if (!name.isEmpty())
            rotateUnlocked();
    }
    qInstallMessageHandler(name.isEmpty() ? nullptr : &Log::debugToLogFile);
}

void Log::setLogSilentMode(int silentMode)
{
    ::logSilentMode = silentMode != 0;
}

void Log::debugToLogFile(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    logWrite(message);
    if (::logSilentMode)
        return;

    const char *label = nullptr;
    switch (type) {
    case QtDebugMsg: label = "Debug"; break;
    case QtWarningMsg: label = "Warning"; break;
    case QtCriticalMsg: label = "Critical"; break;
    case QtFatalMsg: label = "Fatal"; break;
    case QtInfoMsg: label = "Info"; break;
    }
    if (!label)
        return;
    const QByteArray text = message.toLocal8Bit();
    // Messages composed by the logging rule carry no source context; they
    // are copied without the empty "(file:line, function)" part.
    if (context.file)
        fprintf(stderr, "%s: %s (%s:%u, %s)\n", label, text.constData(), context.file,
                static_cast<unsigned>(context.line), context.function ? context.function : "");
    else
        fprintf(stderr, "%s: %s\n", label, text.constData());
    fflush(stderr);
    if (type == QtFatalMsg)
        abort();
}

void Log::logWrite(const QString &message)
{
    QMutexLocker locker(&logFileMutex());
    writeUnlocked(message);
}

void Log::logRotate()
{
    QMutexLocker locker(&logFileMutex());
    rotateUnlocked();
}

QString Log::logLevelToHex(int level)
{
    return QString::asprintf("0x%08x", static_cast<unsigned>(level));
}

int Log::logLevelFromHex(const QString &text)
{
    QString digits = text;
    if (digits.startsWith(QLatin1String("0x")))
        digits.remove(QStringLiteral("0x"));
    bool ok = false;
    const int value = digits.toInt(&ok, 16);
    return ok ? value : 0;
}

QString Log::logLevelsFromLogLevel(const int &level)
{
    if (level == 0)
        return QStringLiteral("Force");
    const QMetaEnum e = levelsEnum();
    QStringList names;
    for (int i = 0; i < e.keyCount(); ++i) {
        const int v = e.value(i);
        if ((v & level) == v)
            names << QString::fromLatin1(e.key(i));
        if (v == Debug)
            break;
    }
    return names.join(QStringLiteral(" | "));
}

int Log::logLevelFromLogLevels(const QString &names)
{
    const QMetaEnum e = levelsEnum();
    int level = 0;
    const QStringList parts = names.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // Only the keys themselves count: the meta-object's own lookup also
        // takes "Log::Messages", which is no level name.
        const QString name = part.trimmed();
        int v = -1;
        for (int i = 0; i < e.keyCount(); ++i) {
            if (name == QLatin1String(e.key(i))) {
                v = e.value(i);
                break;
            }
        }
        level |= v;
    }
    return level;
}

QString Log::levelName(int level)
{
    return QString::fromLatin1(levelsEnum().valueToKey(level));
}

QString Log::qualifiedFunctionName(const char *prettyFunction)
{
    if (!prettyFunction)
        return QString();
    const QString pretty = QString::fromLatin1(prettyFunction);
    // "void Class::method(int) const" -> "Class::method"; a lambda keeps its
    // enclosing function and the compiler's designation after it.
    int paren = pretty.indexOf(QLatin1Char('('));
    QString head = paren < 0 ? pretty : pretty.left(paren);
    const int space = head.lastIndexOf(QLatin1Char(' '));
    if (space >= 0)
        head = head.mid(space + 1);
    while (head.startsWith(QLatin1Char('*')) || head.startsWith(QLatin1Char('&')))
        head.remove(0, 1);
    const int lambda = pretty.indexOf(QLatin1String("::<lambda"));
    if (lambda >= 0)
        head += QStringLiteral("::<lambda>");
    return head;
}

QString Log::linePrefix(int level, const char *prettyFunction, int line)
{
    // The local time to the second is formatted once a second and kept
    // per thread; a line adds its milliseconds to it (a change of the local
    // time's offset falls on a whole second), which gives the text of
    // zv::logDateTimeFormat ("....ss.zzz").
    static const QString secondsFormat = QString::fromLatin1(zv::logDateTimeFormat).chopped(4);
    thread_local qint64 keptSecond = std::numeric_limits<qint64>::min();
    thread_local QString keptTime;
    thread_local int keptLevel = -1;
    thread_local QString keptLevelName;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = now >= 0 ? now / 1000 : (now - 999) / 1000;
    if (second != keptSecond) {
        keptTime = QDateTime::fromMSecsSinceEpoch(second * 1000).toString(secondsFormat);
        keptSecond = second;
    }
    if (level != keptLevel) {
        keptLevelName = levelName(level);
        keptLevel = level;
    }
    const int millis = int(now - second * 1000);
    QString text;
    text.reserve(keptTime.size() + keptLevelName.size() + 8);
    text += keptTime;
    text += QLatin1Char('.');
    text += QLatin1Char(char('0' + millis / 100));
    text += QLatin1Char(char('0' + millis / 10 % 10));
    text += QLatin1Char(char('0' + millis % 10));
    text += QLatin1String(" [");
    text += keptLevelName;
    text += QLatin1Char(']');
    if (::logLevel & Debug)
        text += QStringLiteral(" (%1: %2)").arg(qualifiedFunctionName(prettyFunction)).arg(line);
    return text;
}

void setLogFileName(const QString &name, int maxLogsValue, int maxLogSizeValue)
{
    Log::setLogFileName(name, maxLogsValue, maxLogSizeValue);
}

void setLogLevel(int level)
{
    Log::setLogLevel(level);
}
