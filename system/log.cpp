#include "log.h"
#include "zvconstants.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <cstdlib>
#include <limits>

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

void rotateUnlocked()
{
    const int count = ::maxLogs;
    if (count < 2)
        return;
    const QString base = ::logFileName;
    const QString oldest = QStringLiteral("%1.%2").arg(base).arg(count - 1);
    if (QFile::exists(oldest))
        QFile::remove(oldest);
    for (int k = count - 2; k >= 0; --k) {
        const QString source = k == 0 ? base : QStringLiteral("%1.%2").arg(base).arg(k);
        if (QFile::exists(source))
            QFile::rename(source, QStringLiteral("%1.%2").arg(base).arg(k + 1));
    }
}

void writeUnlocked(const QString &message)
{
    const QString name = ::logFileName;
    if (name.isEmpty())
        return;
    // A missing file has size 0.
    if (QFileInfo(name).size() > ::maxLogSize)
        rotateUnlocked();
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(message.toUtf8());
    if (!message.endsWith(QLatin1Char('\n')))
        file.write("\n");
    file.close();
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
