/*
 * Turns a command line into the absolute path of one existing file, then runs xdg-open on it as a
 * child process. parseArguments fills either path or error in the Request, so callers test error
 * before passing path on. open polls the child until it ends or the settle time is over, and maps
 * the outcome to an ExitCode.
 */
#include "shellreveal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace shellreveal {

Request parseArguments(const QStringList &arguments)
{
    Request request;
    // Trimming serves only this test: the path is used as given, so blanks at its ends still count
    // as part of the name.
    if (arguments.size() < 2 || arguments.at(1).trimmed().isEmpty()) {
        request.error = QStringLiteral("не указан файл");
        return request;
    }
    QString path = arguments.at(1);
    QFileInfo info(QDir::current(), path);
    // A path written with back slashes (as Windows scripts give it) is
    // taken with forward ones when no file has the name as written.
    if (!info.exists() && path.contains(QLatin1Char('\\'))) {
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        info = QFileInfo(QDir::current(), path);
    }
    if (!info.exists()) {
        request.error = QStringLiteral("файл не найден: %1").arg(info.absoluteFilePath());
        return request;
    }
    if (!info.isFile()) {
        request.error = QStringLiteral("это не файл: %1").arg(info.absoluteFilePath());
        return request;
    }
    request.path = QDir::cleanPath(info.absoluteFilePath());
    return request;
}

QString openerProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

QStringList openerArguments(const QString &path)
{
    return {path};
}

int open(const QString &path, int settleMs, QString *error)
{
    const QString program = openerProgram();
    if (program.isEmpty()) {
        if (error)
            *error = QStringLiteral("не найдена программа xdg-open (пакет xdg-utils)");
        return NoOpener;
    }
    const QByteArray programBytes = QFile::encodeName(program);
    // This list owns the bytes that argv points into, so it must stay unchanged until the spawn
    // returns.
    QList<QByteArray> argumentBytes{programBytes};
    for (const QString &argument : openerArguments(path))
        argumentBytes << QFile::encodeName(argument);
    std::vector<char *> argv;
    for (QByteArray &argument : argumentBytes)
        argv.push_back(argument.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    pid_t child = 0;
    // The error number comes back as the result, not through errno.
    const int spawned = posix_spawn(&child, programBytes.constData(), nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        if (error)
            *error = QStringLiteral("xdg-open не запустился: %1").arg(QString::fromLocal8Bit(std::strerror(spawned)));
        return NoOpener;
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        int status = 0;
        // WNOHANG gives 0 while the child still runs, which lets the loop reach the clock check.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return Opened;
            // A child ended by a signal has no exit status and is reported as -1.
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // xdg-open ends with 3 when it found no program for the type
            // ("no method available"), with 4 when the program failed.
            if (code == 3) {
                if (error)
                    *error = QStringLiteral("не настроена программа для открытия файлов этого типа (%1)").arg(path);
                return NoProgram;
            }
            if (error)
                *error = QStringLiteral("xdg-open не открыл файл %1 (код %2)").arg(path).arg(code);
            return OpenFailed;
        }
        // An interrupted wait is no failure; the next round asks again.
        if (done < 0 && errno != EINTR) {
            if (error)
                *error = QStringLiteral("xdg-open: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return OpenFailed;
        }
        if (clock.elapsed() >= settleMs)
            return Opened; // the associated program runs; it outlives this one
        // A 20 ms pause keeps the polling cheap: a limit of 3000 ms means at most about 150
        // rounds.
        usleep(20000);
    }
}

} // namespace shellreveal
