// libFuzzer target: the CSV writer and every CSV reader of the exchange.
// The first three bytes choose a separator (of one or several characters),
// a text separator and a line break; the rest is a table (rows parted by
// U+0001, values by U+0002) written by the stream writer and read back by
// the model, the record reader, the stream reader and the script's reader,
// each of which must give the table as it was written. The same bytes are
// also read as a file of their own by each reader.
#include "csvmodel.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QTemporaryDir &work()
{
    static QTemporaryDir *dir = new QTemporaryDir;
    return *dir;
}

QList<QStringList> readModel(const QString &path, const QString &separator, const QString &quote, QString *error)
{
    const CsvModel model(path, false, separator, quote);
    QList<QStringList> rows{model.getColumns()};
    for (int i = 0; i < model.getRowCount(); ++i)
        rows << model.getValues(i);
    *error = model.errorString();
    return rows;
}

QList<QStringList> readRecords(const QString &path, const QString &separator, const QString &quote, QString *error)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    csv::RecordReader reader(&file, separator, quote, "UTF-8");
    QList<QStringList> rows;
    QStringList values;
    while (reader.next(&values))
        rows << values;
    *error = reader.errorString();
    return rows;
}

QList<QStringList> readStream(const QString &path, const QString &separator, const QString &quote, QString *error)
{
    CsvModelStreamReader reader;
    reader.open(path, separator, quote, true);
    QList<QStringList> rows{reader.getColumns()};
    while (!reader.atEnd()) {
        const QStringList row = reader.getNextRow();
        if (!row.isEmpty())
            rows << row;
    }
    *error = reader.errorString();
    return rows;
}

QList<QStringList> readScript(const QString &path, const QString &separator, const QString &quote, QString *error)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    CsvStreamReader reader(&file, separator, quote, 0);
    QList<QStringList> rows;
    while (!reader.atEnd())
        rows << reader.readRow();
    *error = reader.errorString();
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    if (size < 3)
        return 0;
    static const char *const separators[] = {";", ",", "\\t", "|;|", "||", ";;", "abab"};
    static const char *const quotes[] = {"\"", "'"};
    static const char *const lineBreaks[] = {"\r\n", "\n", "\r"};
    const QString separator = QString::fromLatin1(separators[data[0] % 7]);
    const QString quote = QString::fromLatin1(quotes[data[1] % 2]);
    const QByteArray lineBreak(lineBreaks[data[2] % 3]);
    const QByteArray body(reinterpret_cast<const char *>(data) + 3, int(size) - 3);

    // The bytes as a file of their own: nothing may crash or hang.
    const QString raw = work().filePath(QStringLiteral("raw.csv"));
    {
        QFile out(raw);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(body);
    }
    QString error;
    readModel(raw, separator, quote, &error);
    readRecords(raw, separator, quote, &error);
    readStream(raw, separator, quote, &error);
    readScript(raw, separator, quote, &error);
    CsvModel(raw, false, separator, quote, "windows-1251");

    // The bytes as a table: written, and read back equal by every reader.
    QList<QStringList> table;
    for (const QString &row : QString::fromUtf8(body).split(QChar(1)))
        table << row.split(QChar(2));
    const QString path = work().filePath(QStringLiteral("table.csv"));
    {
        CsvModelStreamWriter writer(path, separator, quote, lineBreak);
        if (!writer.open())
            std::abort();
        writer.writeHeaders(table.first());
        for (int i = 1; i < table.size(); ++i)
            writer.writeValues(table.at(i));
    }
    using Reader = QList<QStringList> (*)(const QString &, const QString &, const QString &, QString *);
    for (const Reader read : {Reader(readModel), Reader(readRecords), Reader(readStream), Reader(readScript)}) {
        const QList<QStringList> back = read(path, separator, quote, &error);
        if (!error.isEmpty() || back != table)
            std::abort();
    }
    return 0;
}
