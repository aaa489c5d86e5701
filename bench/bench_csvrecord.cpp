// Hostile CSV records against the bound of a record: a file of one line of
// "a;" (no line break), a header and one row of "x;" as long, and, for
// contrast, a file as large of ordinary rows, each read by the import's
// record reader (csv::RecordReader, what CsvDataImporter reads through) and
// by the script's reader (CsvStreamReader), against a bare read of the same
// file in blocks of 1 MiB that finds its line breaks. Each read runs in a
// child process of its own: its peak resident size, its time, and the
// ratio of both to the bare read's are printed, with what the reader gave
// (records, refusal). Exits 1 when a hostile file is not refused or the
// ordinary one not read whole.
//
//   bench_csvrecord [megabytes]   (default 300)

#include "csvmodel.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace {

struct Figures
{
    double megabytes = 0; // peak resident size of the child
    double seconds = 0;
    int status = 0; // the child's exit status: what it found (below)
};

// The work in a child: its peak resident size and time as the parent sees
// them, and the exit status it ends with.
Figures inChild(const std::function<int()> &work)
{
    Figures figures;
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0)
        _exit(work());
    int status = 0;
    struct rusage usage = {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        figures.status = -1;
        return figures;
    }
    figures.seconds = timer.nsecsElapsed() / 1e9;
    figures.megabytes = usage.ru_maxrss / 1024.0;
    figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return figures;
}

bool writeFile(const QString &path, const QByteArray &head, const QByteArray &unit, qint64 bytes,
               const QByteArray &tail)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(head);
    const QByteArray block = unit.repeated(int((1 << 20) / unit.size()));
    for (qint64 written = 0; written < bytes; written += block.size())
        file.write(block);
    file.write(tail);
    return true;
}

// Exit statuses of the readers' children: 10 + records read (at most 10),
// 2 refused as too long, 3 another refusal, 1 read whole (more than 10).
int readerStatus(qint64 records, const QString &error)
{
    if (error == csv::recordTooLongMessage(1) || error == csv::recordTooLongMessage(2))
        return 2;
    if (!error.isEmpty())
        return 3;
    return records > 10 ? 1 : int(10 + records);
}

int bareRead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 9;
    QByteArray block;
    qint64 lines = 0;
    while (!(block = file.read(1 << 20)).isEmpty())
        lines += block.count('\n');
    return lines > 10 ? 1 : int(10 + lines);
}

int recordReader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 9;
    csv::RecordReader reader(&file, QStringLiteral(";"), QStringLiteral("\""), "UTF-8");
    QStringList values;
    qint64 records = 0;
    while (reader.next(&values))
        ++records;
    return readerStatus(records, reader.errorString());
}

int streamReader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 9;
    CsvStreamReader reader(&file, QStringLiteral(";"), QStringLiteral("\""), 0);
    qint64 records = 0;
    while (!reader.atEnd())
        if (!reader.readRow().isEmpty())
            ++records;
    return readerStatus(records, reader.errorString());
}

const char *said(int status)
{
    switch (status) {
    case 1: return "read whole";
    case 2: return "refused: record too long";
    case 3: return "refused otherwise";
    case 9: return "not opened";
    default: return status >= 10 ? "a few records" : "failed";
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 300;
    QTemporaryDir dir;
    if (!dir.isValid() || megabytes <= 0)
        return 1;
    const qint64 bytes = megabytes << 20;
    struct Case
    {
        const char *name;
        QByteArray head, unit, tail;
        int expected; // the readers' status
    };
    const QList<Case> cases{
        {"one line of \"a;\", no line break", QByteArray(), QByteArray("a;"), QByteArray(), 2},
        {"a header and one row of \"x;\"", QByteArray("Наименование;ИНН\n"), QByteArray("x;"), QByteArray("\n"), 2},
        {"ordinary rows", QByteArray("Наименование;ИНН\n"),
         QByteArray("\"Организация; \"\"номер\"\" 1\";7701234567\n"), QByteArray(), 1},
    };
    std::printf("bound of a record: %lld bytes, %d values; files of %lld MB\n",
                static_cast<long long>(csv::MaxRecordBytes), csv::MaxRecordValues, static_cast<long long>(megabytes));
    bool ok = true;
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("hostile.csv"));
        if (!writeFile(path, c.head, c.unit, bytes, c.tail))
            return 1;
        const Figures bare = inChild([&]() { return bareRead(path); });
        std::printf("%s:\n  bare block read        %8.1f MB peak %7.2f s\n", c.name, bare.megabytes, bare.seconds);
        const QList<QPair<const char *, std::function<int(const QString &)>>> readers{
            {"csv::RecordReader (import)", recordReader}, {"CsvStreamReader (script)", streamReader}};
        for (const auto &reader : readers) {
            const Figures figures = inChild([&]() { return reader.second(path); });
            std::printf("  %-26s %8.1f MB peak %7.2f s  memory ratio %.2f, time ratio %.2f  (%s)\n", reader.first,
                        figures.megabytes, figures.seconds, bare.megabytes > 0 ? figures.megabytes / bare.megabytes : 0.0,
                        bare.seconds > 0 ? figures.seconds / bare.seconds : 0.0, said(figures.status));
            if (figures.status != c.expected)
                ok = false;
        }
        QFile::remove(path);
    }
    return ok ? 0 : 1;
}
