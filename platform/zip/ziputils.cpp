/*
 * Splits paths at either kind of slash and joins the remaining segments with "/"; normalizedFolder
 * leaves ".." in place, while safeRelativePath resolves it and refuses names that leave the target
 * directory.
 */
#include "ziputils_p.h"

#include <QRegularExpression>
#include <QStringList>

Q_LOGGING_CATEGORY(zvzipLog, "zvzip")

namespace zvzip {

QString normalizedFolder(const QString &folder)
{
    QStringList parts = QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'))
                            .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

QString safeRelativePath(const QString &entryName)
{
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return QString();
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(name).hasMatch())
        return QString();

    // Serves as a stack: "a/../b" leaves "b", while "a/../../b" finds it empty at the second ".."
    // and is refused.
    QStringList kept;
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (kept.isEmpty())
                return QString();
            kept.removeLast();
            continue;
        }
        kept.append(part);
    }
    if (kept.isEmpty())
        return QStringLiteral(".");
    QString result = kept.join(QLatin1Char('/'));
    // Splitting lost the trailing slash, so it is put back: "a/./b/" gives "a/b/".
    if (name.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result;
}

} // namespace zvzip
