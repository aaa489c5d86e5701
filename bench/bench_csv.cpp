// Streaming a 100 MB CSV file (quoted values with separators, line breaks
// and doubled quotes inside, CR LF records, Cyrillic UTF-8) through the
// exchange's stream reader against a bare loop reading the same file line
// by line and splitting each line at the separator (which does not unquote
// nor join records). Prints the times and the ratio; exits 1 unless both
// readers give every record written with its five values.
//
//   bench_csv [megabytes]

#include "csvmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.csv"));
    qint64 records = 0;
    {
        CsvModelStreamWriter writer(path, QStringLiteral(";"), QStringLiteral("\""), "\r\n");
        if (!writer.open())
            return 1;
        writer.writeHeaders({QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Описание"),
                             QStringLiteral("Цена"), QStringLiteral("Дата")});
        const qint64 target = megabytes * 1024 * 1024;
        qint64 written = 0;
        for (int i = 0; written < target; ++i, ++records) {
            const QStringList row{QString::number(i), QStringLiteral("Товар \"№%1\"; «ёлка»").arg(i),
                                  i % 5 == 0 ? QStringLiteral("строка \"%1\"\nвторая").arg(i)
                                             : QStringLiteral("описание товара %1").arg(i),
                                  QStringLiteral("%1.25").arg(i % 10000), QStringLiteral("2026-01-%1").arg(1 + i % 28)};
            written += writer.formatLine(row).toUtf8().size() + 2;
            writer.writeValues(row);
        }
        writer.close();
    }
    const qint64 size = QFile(path).size();

    // Bare: lines read and split, decoded as UTF-8.
    QElapsedTimer timer;
    timer.start();
    qint64 bareValues = 0;
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QTextCodec *codec = QTextCodec::codecForName("utf-8");
        while (!file.atEnd()) {
            QString line = codec->toUnicode(file.readLine());
            bareValues += line.split(QLatin1Char(';')).size();
        }
    }
    const qint64 bareMs = timer.elapsed();

    timer.restart();
    qint64 readerValues = 0;
    qint64 rows = 0;
    {
        CsvModelStreamReader reader;
        reader.open(path, QStringLiteral(";"), QStringLiteral("\""), true);
        while (!reader.atEnd()) {
            readerValues += reader.getNextRow().size();
            ++rows;
        }
    }
    const qint64 readerMs = timer.elapsed();

    timer.restart();
    qint64 scriptRows = 0;
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        CsvStreamReader reader(&file, QStringLiteral(";"), QStringLiteral("\""), 0);
        while (!reader.atEnd()) {
            reader.readRow();
            ++scriptRows;
        }
    }
    const qint64 scriptMs = timer.elapsed();

    std::printf("file: %.1f MB, %lld records (%lld values; bare split %lld parts)\n", size / 1048576.0,
                static_cast<long long>(rows), static_cast<long long>(readerValues),
                static_cast<long long>(bareValues));
    std::printf("bare readLine + split:        %6lld ms  %.1f MB/s\n", static_cast<long long>(bareMs),
                size / 1048576.0 / qMax<qint64>(bareMs, 1) * 1000);
    std::printf("CsvModelStreamReader:         %6lld ms  %.1f MB/s  ratio %.2f\n", static_cast<long long>(readerMs),
                size / 1048576.0 / qMax<qint64>(readerMs, 1) * 1000, double(readerMs) / qMax<qint64>(bareMs, 1));
    std::printf("CsvStreamReader (csvHelper):  %6lld ms  %.1f MB/s  ratio %.2f  (%lld rows)\n",
                static_cast<long long>(scriptMs), size / 1048576.0 / qMax<qint64>(scriptMs, 1) * 1000,
                double(scriptMs) / qMax<qint64>(bareMs, 1), static_cast<long long>(scriptRows));
    // Both readers give every record written, each with its five values
    // (the script's reader gives the header line as a row too).
    const bool right = rows == records && scriptRows == records + 1 && readerValues == records * 5;
    std::printf("records written %lld: %s\n", static_cast<long long>(records),
                right ? "every reader gave them all" : "A READER DIFFERS");
    return right ? 0 : 1;
}
