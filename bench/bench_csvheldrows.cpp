// The rows the CSV import holds at once, for a file of rows that each come
// near the bound of a record (csv::MaxRecordBytes): a goods file whose
// names are each that long, imported by protocol into the demo's goods
// (the database refuses so long a name, after the search batch and the
// first write have held their rows). Three children of this program, each
// a process of its own: a bare read of the file through the import's
// record reader, the import as it is (a search batch ends once the rows it
// reads ahead pass the bound), and the import with that bound lifted
// (setRowsHeldAtMost: a batch of up to a thousand rows whatever their
// size, as before). Prints each child's peak resident size and time, their
// ratios to the bare read's, and what the import answered.
//
//   bench_csvheldrows [rows]   (default 4; needs the test server, ZV_TEST_DB_*)

#include "csvdataimporter.h"
#include "csvmodel.h"

#include "benchdemodb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "benchcsvprotocol.h"

#include <sys/resource.h>

#include <limits>

namespace {


qint64 peakKilobytes()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A child's work: "bare" reads the file, "bounded" and "unbounded" import it.
int child(const QString &mode, const QString &path)
{
    QTextStream out(stdout);
    QString answer;
    if (mode == QLatin1String("bare")) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        csv::RecordReader reader(&file, QStringLiteral(";"), QStringLiteral("\""));
        QStringList values;
        int records = 0;
        while (reader.next(&values))
            ++records;
        answer = QStringLiteral("%1 records").arg(records);
    } else {
        zvtest::TestDatabase db(QStringLiteral("zvbenchheld"));
        if (!openDemoWithProtocol(db, out))
            return 1;
        CsvDataImporter importer;
        importer.setSeparator(QStringLiteral(";"));
        importer.setTextSeparator(QStringLiteral("\""));
        if (mode == QLatin1String("unbounded"))
            importer.setRowsHeldAtMost(std::numeric_limits<qint64>::max());
        importer.importEntityByProtocol(20, QStringLiteral("Номенклатура"), path);
        answer = importer.getError() ? importer.getLastErrorText() : QStringLiteral("imported");
        answer += QStringLiteral(", most characters of rows held at once %1").arg(importer.largestRowsHeld());
    }
    out << "peak " << peakKilobytes() << "\n" << answer << "\n";
    return 0;
}

struct Figures
{
    double megabytes = 0;
    double seconds = 0;
    QString answer;
    bool ok = false;
};

Figures run(const QString &mode, const QString &path)
{
    Figures figures;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, path});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return figures;
    figures.seconds = timer.nsecsElapsed() / 1e9;
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QLatin1String("peak "))) {
            figures.megabytes = lines.at(i).mid(5).toDouble() / 1024.0;
            figures.answer = lines.value(i + 1);
            figures.ok = true;
        }
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--child"))
        return child(arguments.at(2), arguments.at(3));
    QTextStream out(stdout);
    const int rows = arguments.size() > 1 ? qMax(1, arguments.at(1).toInt()) : 4;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("held.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(QString::fromUtf8("Наименование;ИдентификаторРодительскойЗаписи;Цена\r\n").toUtf8());
        const QByteArray tail(";;1.25\r\n");
        for (int i = 0; i < rows; ++i)
            file.write(QByteArray(int(csv::MaxRecordBytes) - tail.size(), char('a' + i % 26)) + tail);
    }
    out << "CSV import of " << rows << " rows of " << csv::MaxRecordBytes << " bytes each ("
        << QFile(path).size() / (1024 * 1024) << " MiB)\n";
    out.flush();
    const Figures bare = run(QStringLiteral("bare"), path);
    if (!bare.ok || bare.megabytes <= 0) {
        out << "the bare read failed\n";
        return 1;
    }
    out << "  bare read of the records: " << bare.megabytes << " MB peak, " << bare.seconds << " s (" << bare.answer
        << ")\n";
    out.flush();
    for (const QString &mode : {QStringLiteral("bounded"), QStringLiteral("unbounded")}) {
        const Figures import = run(mode, path);
        if (!import.ok) {
            out << "  " << mode << ": the import did not run\n";
            return 1;
        }
        out << "  import, " << (mode == QLatin1String("bounded") ? "rows held within the bound" : "the bound lifted")
            << ": " << import.megabytes << " MB peak (" << import.megabytes / bare.megabytes << " times the bare read), "
            << import.seconds << " s (" << import.seconds / qMax(bare.seconds, 1e-3) << " times); " << import.answer
            << "\n";
        out.flush();
    }
    return 0;
}
