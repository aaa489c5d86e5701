// Uses the process's temporary directory in a process of its own, so that
// the file test can see what is left of it once the process has ended.
//   tmpdirprobe <base> <how> [<name set beforehand>]
// It takes the process's directory below <base> (the given name, or one it
// makes), writes a file and a nested one there, prints the directory's path
// on the first line of standard output and ends as <how> says:
//   return   returns from main
//   exit     calls exit() from below main
//   fork     first lets a forked child end through exit(), then prints
//            whether the directory is still there and returns
//   wait     waits for a line on standard input, then returns
//   rebase   is moved to the base <base>/second (a directory of the same
//            name is made there), prints that path too and returns
//   abort    ends abnormally

#include "projectsettings.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void endFromBelowMain()
{
    std::exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString how = args.at(2);
    globalProjectSettings.setTemporaryDir(args.at(1), false);
    if (args.size() > 3)
        globalProjectSettings.setTemporarySubDir(args.at(3));
    SystemUtils utils;
    const QString dir = utils.getTmpDir(true);
    if (!utils.writeTextToFile(dir + QStringLiteral("/report.txt"), QStringLiteral("данные отчёта"))
        || !utils.writeTextToFile(dir + QStringLiteral("/parts/sheet1.xml"), QStringLiteral("<x/>")))
        return 3;
    std::printf("%s\n", QFile::encodeName(dir).constData());
    std::fflush(stdout);
    if (how == QLatin1String("exit"))
        endFromBelowMain();
    if (how == QLatin1String("abort"))
        std::abort();
    if (how == QLatin1String("fork")) {
        const pid_t child = ::fork();
        if (child == 0)
            std::exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::printf("%s\n", QDir(dir).exists() ? "kept" : "gone");
        std::fflush(stdout);
    }
    if (how == QLatin1String("rebase")) {
        globalProjectSettings.setTemporaryDir(args.at(1) + QStringLiteral("/second"), false);
        const QString second = utils.getTmpDir(true);
        if (second == dir || !utils.writeTextToFile(second + QStringLiteral("/report.txt"), QStringLiteral("x")))
            return 3;
        std::printf("%s\n", QFile::encodeName(second).constData());
        std::fflush(stdout);
    }
    if (how == QLatin1String("wait")) {
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 4;
    }
    return 0;
}
