// The parts of the helper that depend on the operating system: program file
// names, where the PostgreSQL client programs live, the encoding of script
// files and the command file of a script run.

#include "exportimporthelper.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextCodec>

QString ExportImportHelper::getInitialDir()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:/");
#else
    return QDir::homePath();
#endif
}

QString ExportImportHelper::getRealExecFileName(const QString &name, const QVariant &data)
{
    Q_UNUSED(data)
#ifdef Q_OS_WIN
    return QStringLiteral("%1.exe").arg(name);
#else
    return name;
#endif
}

QString ExportImportHelper::getDefaultPostgresDir()
{
#ifdef Q_OS_WIN
    return QDir::currentPath() + QStringLiteral("/psql");
#else
    // Debian keeps the client programs of each major version in
    // /usr/lib/postgresql/<version>/bin (the ones in /usr/bin are wrappers):
    // 15 first, else the newest version there, else the directory of a psql
    // on the search path.
    const QString base = QStringLiteral("/usr/lib/postgresql");
    if (QFileInfo(base + QStringLiteral("/15/bin/psql")).isFile())
        return base + QStringLiteral("/15/bin");
    QStringList versions = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toDouble() > b.toDouble(); });
    for (const QString &version : versions) {
        const QString dir = base + QLatin1Char('/') + version + QStringLiteral("/bin");
        if (QFileInfo(dir + QStringLiteral("/psql")).isFile())
            return dir;
    }
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    return psql.isEmpty() ? base + QStringLiteral("/15/bin") : QFileInfo(psql).absolutePath();
#endif
}

QString ExportImportHelper::scriptClientEncoding()
{
#ifdef Q_OS_WIN
    return QStringLiteral("WIN1251");
#else
    return QStringLiteral("UTF8");
#endif
}

QByteArray ExportImportHelper::encodeScriptText(const QString &text)
{
#ifdef Q_OS_WIN
    return text.toLocal8Bit();
#else
    return text.toUtf8();
#endif
}

QString ExportImportHelper::commandFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("script.bat");
#else
    return QStringLiteral("script.sh");
#endif
}

namespace {
#ifndef Q_OS_WIN
// One word for sh: single quotes, a quote inside written as '\''.
QString shellQuoted(QString value)
{
    value.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QStringLiteral("'%1'").arg(value);
}
#endif
}

QByteArray ExportImportHelper::commandFileText(const Command &command)
{
#ifdef Q_OS_WIN
    // cmd reads the file in the console code page, which the file sets first.
    QByteArray bytes("@echo off\nchcp 1251 > nul\n");
    QStringList parts{QStringLiteral("\"%1\"").arg(command.program)};
    for (const QString &argument : command.arguments)
        parts << (argument.contains(QLatin1Char(' ')) ? QStringLiteral("\"%1\"").arg(argument) : argument);
    bytes += parts.join(QLatin1Char(' ')).toLocal8Bit();
    return bytes;
#else
    QStringList parts{shellQuoted(command.program)};
    for (const QString &argument : command.arguments)
        parts << shellQuoted(argument);
    return QByteArray("#!/bin/sh\n") + parts.join(QLatin1Char(' ')).toUtf8() + '\n';
#endif
}

ExportImportHelper::Command ExportImportHelper::commandFileRunner(const QString &commandFilePath)
{
#ifdef Q_OS_WIN
    return Command{QStringLiteral("cmd"), QStringList{QStringLiteral("/C"), commandFilePath}};
#else
    return Command{QStringLiteral("sh"), QStringList{commandFilePath}};
#endif
}
