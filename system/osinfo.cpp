// What the platform asks of the operating system, answered on Linux from
// the user database and /proc.

#include "systemutils_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

namespace zvos {

QString userName()
{
    if (const passwd *entry = getpwuid(geteuid())) {
        if (entry->pw_name && *entry->pw_name)
            return QString::fromLocal8Bit(entry->pw_name);
    }
    return qEnvironmentVariable("USER");
}

QMap<qint64, QString> childProcesses()
{
    QMap<qint64, QString> children;
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile statFile(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!statFile.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may itself hold blanks and
        // parentheses, so the fields are read after the last ')'.
        const QByteArray stat = statFile.readAll();
        const int open = stat.indexOf('(');
        const int close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields.at(1).toLongLong() != self)
            continue;
        // A child that has ended but is not yet reaped no longer runs.
        if (fields.at(0) == "Z")
            continue;
        QString name = QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName();
        if (name.isEmpty())
            name = QString::fromLocal8Bit(stat.mid(open + 1, close - open - 1));
        children.insert(pid, name);
    }
    return children;
}

} // namespace zvos
