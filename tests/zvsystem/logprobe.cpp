// Writes through the log file's message handler in a process of its own, so
// that the log test can read what reaches standard error and see a fatal
// message end the process.
//   logprobe <log file> <silent: 0|1> [fatal]

#include "log.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    Log::setLogSilentMode(args.at(2).toInt());
    Log::setLogFileName(args.at(1), 5, 1000000);
    logLevel = Log::Default;
    ZV_LOG(Log::Messages) << "Probe::A message" << QStringLiteral("Значение");
    qWarning("a warning");
    if (args.size() > 3)
        qFatal("a fatal message");
    return 0;
}
