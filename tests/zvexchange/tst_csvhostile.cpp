// Hostile values through the CSV writers without a database: the cell
// rules of CsvText (no cell of the exports starts a formula when read as a
// spreadsheet program reads it), the stream writer (the "csvHelper"
// CsvWriter) read back by every reader of the exchange and by a plain
// reader as given, and a script's CsvWriter and CsvReader.
#include "csvhostile.h"
#include "csvmodel.h"
#include "csvtext.h"
#include "filescriptmodules.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows every reader of the exchange makes of the file, header first.
struct ReadBack
{
    QString name;
    QList<QStringList> rows;
    QString error;
};

QList<ReadBack> readEveryWay(const QString &path, const QString &separator, const QString &quote)
{
    QList<ReadBack> result;
    {
        const CsvModel model(path, false, separator, quote);
        ReadBack read{QStringLiteral("CsvModel"), {model.getColumns()}, model.errorString()};
        for (int i = 0; i < model.getRowCount(); ++i)
            read.rows << model.getValues(i);
        result << read;
    }
    {
        CsvModelStreamReader reader;
        ReadBack read{QStringLiteral("CsvModelStreamReader"), {}, {}};
        if (reader.open(path, separator, quote, true) != 0)
            read.error = QStringLiteral("not opened");
        read.rows << reader.getColumns();
        while (!reader.atEnd()) {
            const QStringList row = reader.getNextRow();
            if (!row.isEmpty())
                read.rows << row;
        }
        if (read.error.isEmpty())
            read.error = reader.errorString();
        result << read;
    }
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        CsvStreamReader reader(&file, separator, quote, 0);
        ReadBack read{QStringLiteral("CsvStreamReader"), {}, {}};
        while (!reader.atEnd())
            read.rows << reader.readRow();
        read.error = reader.errorString();
        result << read;
    }
    return result;
}

} // namespace

class TestCsvHostile : public QObject
{
    Q_OBJECT

private slots:
    void cells_data();
    void cells();
    void readersTakeBackOnlyTheirOwnApostrophe();
    void streamWriterReadBackByEveryReader_data();
    void streamWriterReadBackByEveryReader();
    void scriptWriterReadBackByTheScriptReader();
    void everyWrittenTableReadsBackEqual_data();
    void everyWrittenTableReadsBackEqual();
    void recordsPastTheBoundsAreRefused_data();
    void recordsPastTheBoundsAreRefused();
};

void TestCsvHostile::cells_data()
{
    using C = CsvText::Column;
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("cell");
    const int text = int(C::Text);
    const int number = int(C::Number);
    QTest::newRow("plain") << "abc" << text << "abc";
    QTest::newRow("empty") << "" << text << "";
    QTest::newRow("formula") << "=cmd|' /C calc'!A0" << text << "\"'=cmd|' /C calc'!A0\"";
    QTest::newRow("at") << "@SUM(1+1)" << text << "\"'@SUM(1+1)\"";
    QTest::newRow("plus") << "+1" << text << "\"'+1\"";
    QTest::newRow("tab") << "\t=1" << text << "\"'\t=1\"";
    QTest::newRow("cr") << "\r=1" << text << "\"'\r=1\"";
    QTest::newRow("negative in a text column") << "-5" << text << "\"'-5\"";
    QTest::newRow("negative in a numeric column") << "-5" << number << "-5";
    QTest::newRow("grouped negative number") << "-1 234,50" << number << "-1 234,50";
    QTest::newRow("signed exponent") << "+1.5e-3" << number << "+1.5e-3";
    QTest::newRow("formula in a numeric column") << "-2+3+cmd|' /C calc'!A0" << number
                                                 << "\"'-2+3+cmd|' /C calc'!A0\"";
    QTest::newRow("leading quote") << "\"abc" << text << "\"\"\"abc\"";
    QTest::newRow("separator") << "a;b" << text << "\"a;b\"";
    QTest::newRow("line feed") << "a\nb" << text << "\"a\nb\"";
    QTest::newRow("carriage return inside") << "a\rb" << text << "\"a\rb\"";
    QTest::newRow("own-looking apostrophe") << "'=1" << text << "\"''=1\"";
    QTest::newRow("two apostrophes") << "''" << text << "\"'''\"";
    QTest::newRow("apostrophe before text") << "'abc" << text << "'abc";
    QTest::newRow("one apostrophe") << "'" << text << "'";
    QTest::newRow("formula with a quote") << "=\"x\"" << text << "\"'=\"\"x\"\"\"";
    QTest::newRow("byte-order mark in front") << QString(QChar(0xFEFF)) + "x" << text
                                              << "\"" + QString(QChar(0xFEFF)) + "x\"";
}

void TestCsvHostile::cells()
{
    QFETCH(QString, value);
    QFETCH(int, column);
    QFETCH(QString, cell);
    QCOMPARE(CsvText::cell(value, QStringLiteral(";"), QStringLiteral("\""), CsvText::Column(column)), cell);
    // An empty text separator is the default one, never none.
    QCOMPARE(CsvText::cell(value, QStringLiteral(";"), QString(), CsvText::Column(column)), cell);
}

// A quoted cell loses the apostrophe only where the writer would have put
// it; an unquoted cell is read as it stands.
void TestCsvHostile::readersTakeBackOnlyTheirOwnApostrophe()
{
    const QByteArray file = "a;b;c;d;e;f\n\"'=1\";'=1;\"''=1\";\"'x\";\"'''\";\"'\"\n";
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    const CsvModel model(&buffer, false, QStringLiteral(";"), QStringLiteral("\""));
    QCOMPARE(model.getValues(0), (QStringList{"=1", "'=1", "'=1", "'x", "''", "'"}));
}

void TestCsvHostile::streamWriterReadBackByEveryReader_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QByteArray>("lineBreak");
    QTest::newRow("semicolon, CR LF") << ";" << "\"" << QByteArray("\r\n");
    QTest::newRow("comma, LF") << "," << "\"" << QByteArray("\n");
    QTest::newRow("three characters") << "|;|" << "\"" << QByteArray("\r\n");
    QTest::newRow("tab") << "\\t" << "\"" << QByteArray("\n");
    QTest::newRow("apostrophe as text separator") << ";" << "'" << QByteArray("\n");
}

// The hostile header and rows (each value between two plain ones, and all
// of them in one row) come back from every reader as they were written.
void TestCsvHostile::streamWriterReadBackByEveryReader()
{
    QFETCH(QString, separator);
    QFETCH(QString, quote);
    QFETCH(QByteArray, lineBreak);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.csv"));
    const QStringList header = csvhostile::values();
    QList<QStringList> rows;
    for (const QString &value : csvhostile::rawValues())
        rows << QStringList{QStringLiteral("до"), value, QStringLiteral("после")};
    rows << csvhostile::rawValues();
    {
        CsvModelStreamWriter writer(path, separator, quote, lineBreak);
        QVERIFY(writer.open());
        writer.writeHeaders(header);
        for (const QStringList &row : qAsConst(rows))
            writer.writeValues(row);
    }
    const QString realSeparator = separator == QLatin1String("\\t") ? QStringLiteral("\t") : separator;
    const QString text = QString::fromUtf8(readFile(path));
    const QList<QStringList> expected = QList<QStringList>{header} + rows;
    // The stream writer writes data, not a sheet: a program that only takes
    // the text separators off reads every value as it was given, a formula
    // text or a negative number included (the exports for a spreadsheet
    // user guard them, see the cells above).
    // An enclosed value that starts with an apostrophe before a sign keeps
    // it under a second one, which the platform's readers take back.
    QList<QStringList> plain = expected;
    for (QStringList &row : plain)
        for (QString &value : row)
            if (CsvText::restore(value) != value
                && (value.contains(quote) || value.contains(realSeparator) || value.contains(QLatin1Char('\n'))
                    || value.contains(QLatin1Char('\r'))))
                value.prepend(QLatin1Char('\''));
    QCOMPARE(csvhostile::spreadsheetCells(text, realSeparator, quote), plain);
    for (const ReadBack &read : readEveryWay(path, separator, quote)) {
        QVERIFY2(read.error.isEmpty(), qPrintable(read.name + ": " + read.error));
        if (read.name == QLatin1String("CsvStreamReader")) {
            QCOMPARE(read.rows, expected);
        } else {
            QCOMPARE(read.rows.value(0), header);
            QCOMPARE(read.rows.mid(1), rows);
        }
    }
}

// Separators of several characters and values that end with the start of
// one ("Болт|;" before "|;|" was read as "Болт" and the rest of the line
// shifted), a header cell holding a line break (cut and split), a row of one
// empty value (an empty line, skipped), line breaks of every kind inside
// values: the writer and every reader agree on each.
void TestCsvHostile::everyWrittenTableReadsBackEqual_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QByteArray>("lineBreak");
    QTest::newRow("|;|, CR LF") << "|;|" << "\"" << QByteArray("\r\n");
    QTest::newRow("||, LF") << "||" << "\"" << QByteArray("\n");
    QTest::newRow(";;, CR") << ";;" << "'" << QByteArray("\r");
    QTest::newRow("abab, CR LF") << "abab" << "\"" << QByteArray("\r\n");
    QTest::newRow(";, LF") << ";" << "\"" << QByteArray("\n");
}

void TestCsvHostile::everyWrittenTableReadsBackEqual()
{
    QFETCH(QString, separator);
    QFETCH(QString, quote);
    QFETCH(QByteArray, lineBreak);
    const QStringList awkward{QString::fromUtf8("Болт|;"), "a|;|b", "10", "x||", "||", "|", "|;", ";;", ";", "a;;",
                              ";;b", "aba", "xab", "ababa", "\"", "x\"", "a\r\nb", "a\rb", "a\nb", "\r\n",
                              QString(QChar(0xFEFF)) + "bom", QString()};
    const QStringList header{QString::fromUtf8("Код"), QString::fromUtf8("Наименование\nполное"),
                             QString::fromUtf8("Цена|;")};
    QList<QStringList> rows{awkward, {QString()}, {QString(), QString()}};
    for (const QString &value : awkward)
        rows << QStringList{value} << QStringList{value, QString::fromUtf8("после")};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("awkward.csv"));
    {
        CsvModelStreamWriter writer(path, separator, quote, lineBreak);
        QVERIFY(writer.open());
        writer.writeHeaders(header);
        for (const QStringList &row : qAsConst(rows))
            writer.writeValues(row);
    }
    for (const ReadBack &read : readEveryWay(path, separator, quote)) {
        QVERIFY2(read.error.isEmpty(), qPrintable(read.name + ": " + read.error));
        QCOMPARE(read.rows.value(0), header);
        QCOMPARE(read.rows.mid(1), rows);
    }
}

// A script writes the values with CsvWriter and reads them with CsvReader.
void TestCsvHostile::scriptWriterReadBackByTheScriptReader()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script.csv"));
    QScriptEngine engine;
    CsvScriptHelperModule csv;
    engine.globalObject().setProperty(QStringLiteral("csv"), engine.newQObject(&csv));
    engine.globalObject().setProperty(QStringLiteral("path"), path);
    engine.globalObject().setProperty(
        QStringLiteral("values"),
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(csvhostile::rawValues())).toJson()));
    const QScriptValue result = engine.evaluate(QStringLiteral(R"js(
        csv.importObjects('CSVOBJECTS');
        var list = JSON.parse(values);
        var w = new CsvWriter(path, ';', '"');
        w.open();
        w.writeHeaders(['Значение', 'Номер']);
        for (var i = 0; i < list.length; ++i)
            w.writeValues([list[i], String(i)]);
        w.close();
        var r = new CsvReader(new FileObject(path, 'READONLY'), ';', '"');
        var rows = [];
        while (!r.atEnd()) rows.push(r.readNext());
        JSON.stringify(rows);
    )js"));
    QVERIFY2(!engine.hasUncaughtException(), qPrintable(result.toString()));
    QList<QStringList> expected{{QStringLiteral("Значение"), QStringLiteral("Номер")}};
    const QStringList values = csvhostile::rawValues();
    for (int i = 0; i < values.size(); ++i)
        expected << QStringList{values.at(i), QString::number(i)};
    QList<QStringList> read;
    for (const QJsonValue &row : QJsonDocument::fromJson(result.toString().toUtf8()).array())
        read << row.toVariant().toStringList();
    QCOMPARE(read, expected);
    QCOMPARE(csvhostile::spreadsheetCells(QString::fromUtf8(readFile(path)), QStringLiteral(";")), expected);
}

void TestCsvHostile::recordsPastTheBoundsAreRefused_data()
{
    // The file: head, then unit repeated, then tail; the records every
    // reader gives (the header counted), the last value of the last one, the
    // error.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<qint64>("repeat");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("error");
    const qint64 bound = csv::MaxRecordBytes;
    const int values = csv::MaxRecordValues;
    // The row's bytes with its line feed: (bound - 3) + ";y\n".
    QTest::newRow("a row at the bound") << QByteArray("a;b\n") << QByteArray("x") << bound - 3 << QByteArray(";y\n")
                                        << 2 << "y" << QString();
    QTest::newRow("a row a byte past it") << QByteArray("a;b\n") << QByteArray("x") << bound - 2
                                          << QByteArray(";y\n") << 1 << "b" << csv::recordTooLongMessage(2);
    QTest::newRow("one line of values and no line break")
        << QByteArray() << QByteArray("a;") << bound / 2 + 1 << QByteArray() << 0 << "" << csv::recordTooLongMessage(1);
    QTest::newRow("a quoted value going on over short lines past it")
        << QByteArray("a;b\n\"") << QByteArray(1023, 'x') + '\n' << bound / 1024 + 1 << QByteArray("\";y\n") << 1
        << "b" << csv::recordTooLongMessage(2);
    QTest::newRow("lines ending in a bare CR")
        << QByteArray("a;b\r1;2\r") << QByteArray("x") << bound + 1 << QByteArray("\r") << 2 << "2"
        << csv::recordTooLongMessage(3);
    QTest::newRow("a row of as many values as allowed")
        << QByteArray("a\n") << QByteArray(";") << qint64(values - 1) << QByteArray("z\n") << 2 << "z" << QString();
    QTest::newRow("a row of one value more")
        << QByteArray("a\n") << QByteArray(";") << qint64(values) << QByteArray("z\n") << 1 << "a"
        << csv::recordTooManyValuesMessage(2);
}

// A record longer than the bound, or of more values, is refused by every
// reader with the line it began on, and nothing after it is read; one at
// the bound is read whole.
void TestCsvHostile::recordsPastTheBoundsAreRefused()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, unit);
    QFETCH(qint64, repeat);
    QFETCH(QByteArray, tail);
    QFETCH(int, records);
    QFETCH(QString, last);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(head);
        file.write(unit.repeated(int(repeat)));
        file.write(tail);
    }
    for (const ReadBack &read : readEveryWay(path, QStringLiteral(";"), QStringLiteral("\""))) {
        QList<QStringList> rows;
        for (const QStringList &row : read.rows)
            if (!row.isEmpty())
                rows << row;
        QVERIFY2(rows.size() == records, qPrintable(read.name + ": " + QString::number(rows.size())));
        if (records > 0)
            QCOMPARE(rows.last().last(), last);
        QVERIFY2(read.error == error, qPrintable(read.name + ": " + read.error));
    }
}

QTEST_GUILESS_MAIN(TestCsvHostile)
#include "tst_csvhostile.moc"
