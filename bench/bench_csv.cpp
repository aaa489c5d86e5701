// Streaming a 100 MB CSV file (quoted values with separators, line breaks
// and doubled quotes inside, CR LF records, Cyrillic UTF-8) through the
// exchange's stream reader against a bare parser doing the same work on
// the same file: blocks of 1 MiB decoded as UTF-8 and scanned once for
// separators, quotes (doubled inside a quoted value) and record ends, each
// value made a text (the former baseline, lines read and split at the
// separator, neither unquoting nor joining records, is printed beside it).
// Prints the times and the ratios; exits 1 unless both readers give every
// record written with its five values, and the same values as the bare
// parser (a digest of every value in order).
//
//   bench_csv [megabytes]

#include "csvmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include <cstdio>

namespace {

// A digest of the values in their order, their record ends counted in.
struct Digest
{
    quint64 value = 1469598103934665603ULL;
    qint64 values = 0;
    void add(const QString &text)
    {
        value = (value ^ qHash(text)) * 1099511628211ULL;
        ++values;
    }
    void endRecord() { value = (value ^ 0x9e3779b9ULL) * 1099511628211ULL; }
};

// The bare parser: the file in blocks of 1 MiB decoded as UTF-8, every
// character looked at once; the header record skipped, as the readers do.
// Returns the records read.
qint64 bareParse(const QString &path, QChar separator, QChar quote, Digest &digest)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QTextDecoder decoder(QTextCodec::codecForName("utf-8"));
    QString value;
    bool quoted = false;
    bool afterQuote = false; // a quote inside a quoted value: its end or the first of two
    bool pendingCr = false;
    bool empty = true;       // nothing of the record read yet
    qint64 records = -1;     // the header is the first record
    QVector<QString> row;
    const auto endValue = [&]() {
        row.append(value);
        value.clear();
    };
    const auto endRecord = [&]() {
        endValue();
        if (records >= 0) {
            for (const QString &v : qAsConst(row))
                digest.add(v);
            digest.endRecord();
        }
        ++records;
        row.clear();
        empty = true;
    };
    QByteArray block;
    while (!(block = file.read(1 << 20)).isEmpty()) {
        const QString text = decoder.toUnicode(block);
        for (const QChar c : text) {
            if (quoted) {
                if (afterQuote) {
                    afterQuote = false;
                    if (c == quote) {
                        value += quote;
                        continue;
                    }
                    quoted = false; // the value's closing quote: c is read below
                } else if (c == quote) {
                    afterQuote = true;
                    continue;
                } else {
                    value += c;
                    continue;
                }
            }
            if (pendingCr) {
                pendingCr = false;
                if (c == QLatin1Char('\n')) {
                    endRecord();
                    continue;
                }
                value += QLatin1Char('\r');
            }
            if (c == quote && value.isEmpty()) {
                quoted = true;
                empty = false;
            } else if (c == separator) {
                endValue();
                empty = false;
            } else if (c == QLatin1Char('\r')) {
                pendingCr = true;
            } else if (c == QLatin1Char('\n')) {
                endRecord();
            } else {
                value += c;
                empty = false;
            }
        }
    }
    if (!empty || !value.isEmpty())
        endRecord();
    return records;
}

} // namespace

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
    Digest bareDigest;
    const qint64 parsedRecords = bareParse(path, QLatin1Char(';'), QLatin1Char('"'), bareDigest);
    const qint64 parserMs = timer.elapsed();

    timer.restart();
    qint64 readerValues = 0;
    qint64 rows = 0;
    Digest readerDigest;
    {
        CsvModelStreamReader reader;
        reader.open(path, QStringLiteral(";"), QStringLiteral("\""), true);
        while (!reader.atEnd()) {
            const QStringList row = reader.getNextRow();
            readerValues += row.size();
            for (const QString &v : row)
                readerDigest.add(v);
            readerDigest.endRecord();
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
    std::printf("bare parser (the baseline):   %6lld ms  %.1f MB/s  (%lld records, %lld values)\n",
                static_cast<long long>(parserMs), size / 1048576.0 / qMax<qint64>(parserMs, 1) * 1000,
                static_cast<long long>(parsedRecords), static_cast<long long>(bareDigest.values));
    std::printf("bare readLine + split:        %6lld ms  %.1f MB/s  (the former baseline)\n",
                static_cast<long long>(bareMs), size / 1048576.0 / qMax<qint64>(bareMs, 1) * 1000);
    std::printf("CsvModelStreamReader:         %6lld ms  %.1f MB/s  ratio %.2f (to the split %.2f)\n",
                static_cast<long long>(readerMs), size / 1048576.0 / qMax<qint64>(readerMs, 1) * 1000,
                double(readerMs) / qMax<qint64>(parserMs, 1), double(readerMs) / qMax<qint64>(bareMs, 1));
    std::printf("CsvStreamReader (csvHelper):  %6lld ms  %.1f MB/s  ratio %.2f (to the split %.2f)  (%lld rows)\n",
                static_cast<long long>(scriptMs), size / 1048576.0 / qMax<qint64>(scriptMs, 1) * 1000,
                double(scriptMs) / qMax<qint64>(parserMs, 1), double(scriptMs) / qMax<qint64>(bareMs, 1),
                static_cast<long long>(scriptRows));
    // Both readers give every record written, each with its five values
    // (the script's reader gives the header line as a row too), and the
    // stream reader the bare parser's values.
    const bool right = rows == records && scriptRows == records + 1 && readerValues == records * 5;
    const bool sameValues = parsedRecords == records && bareDigest.values == records * 5
                            && bareDigest.value == readerDigest.value;
    std::printf("records written %lld: %s; values %s\n", static_cast<long long>(records),
                right ? "every reader gave them all" : "A READER DIFFERS",
                sameValues ? "the bare parser's" : "DIFFERENT from the bare parser's");
    return right && sameValues ? 0 : 1;
}
