// Log lines written to a file: `Log::logWrite` of a typical line (the form
// ZV_LOG gives, about 90 bytes) against a bare write(2) of the same bytes to
// a file kept open, in one run. Prints the microseconds a line of each and
// their ratio; ZV_BENCH_ROUNDS, ZV_BENCH_LINES (default 100,000).
#include "benchtiming.h"

#include "log.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const int lines = qEnvironmentVariableIntValue("ZV_BENCH_LINES") > 0
                          ? qEnvironmentVariableIntValue("ZV_BENCH_LINES")
                          : 100000;
    const QString line =
        QStringLiteral("\"02.01.27 18:00:00.123 [Messages]\" DataHelper::Refresh unit \"Организации\" rows 42");
    const QByteArray bytes = line.toUtf8() + '\n';
    const QString logName = dir.filePath(QStringLiteral("bench.log"));
    const QString bareName = dir.filePath(QStringLiteral("bare.log"));

    benchtiming::Interleaved runs;
    const int logRun = runs.add([&] {
        Log::setLogFileName(logName, 2, 1 << 30);
        for (int i = 0; i < lines; ++i)
            Log::logWrite(line);
        Log::setLogFileName(QString(), 0, 0);
    });
    const int bareRun = runs.add([&] {
        QFile::remove(bareName);
        const int fd = ::open(QFile::encodeName(bareName).constData(), O_WRONLY | O_APPEND | O_CREAT, 0600);
        if (fd < 0)
            return;
        for (int i = 0; i < lines; ++i) {
            if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
                break;
        }
        ::close(fd);
    });
    runs.run();
    QTextStream out(stdout);
    const double logMicros = runs.medianMicros(logRun) / lines;
    const double bareMicros = runs.medianMicros(bareRun) / lines;
    out << "log line " << QString::number(logMicros, 'f', 3) << " us, bare write " << QString::number(bareMicros, 'f', 3)
        << " us (medians), ratio " << QString::number(runs.roundRatio(logRun, bareRun), 'f', 2) << " (" << lines
        << " lines, load " << benchtiming::loadAverage() << ")\n";
    return 0;
}
