// The CSV classes without a database: the in-memory model, the two stream
// readers and the stream writer on one table of cases, and round trips
// through Python's csv module as an independent reader and writer.
#include "csvdataimporter.h"
#include "csvmodel.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {

QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// Runs a Python snippet; its standard output, or a null array on failure.
QByteArray runPython(const QString &code, const QStringList &args = QStringList())
{
    QProcess process;
    process.start(python(), QStringList{QStringLiteral("-c"), code} + args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << process.readAllStandardError();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

QList<QStringList> readAllStream(const QByteArray &bytes, const QString &sep, const QString &quote)
{
    CsvModelStreamReader reader;
    auto *buffer = new QBuffer();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    reader.open(buffer, sep, quote, false);
    reader.setLineBreak(bytes.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n"));
    QList<QStringList> rows;
    while (!reader.atEnd()) {
        const QStringList row = reader.getNextRow();
        if (!row.isEmpty())
            rows << row;
    }
    return rows;
}

} // namespace

class TestCsvStream : public QObject
{
    Q_OBJECT

private slots:
    void records_data();
    void records();
    void unclosedQuoteIsAnErrorNamingItsLine_data();
    void unclosedQuoteIsAnErrorNamingItsLine();
    void modelHeaderAndLookups();
    void modelCopiesAndMoves();
    void modelReadsTheEncodingNamed_data();
    void modelReadsTheEncodingNamed();
    void streamReaderHeaderAndEmptyLines();
    void streamReaderCopiesShareTheDevice();
    void scriptReaderLineBreakModes_data();
    void scriptReaderLineBreakModes();
    void writer_data();
    void writer();
    void writerSetValuesAndOpen();
    void valueNoTextSeparatorCanHoldIsRefused_data();
    void valueNoTextSeparatorCanHoldIsRefused();
    void linkCacheEvictsTheLeastUsed();
    void pythonReadsWhatIsWritten();
    void pythonWrittenIsReadBack();
};

// One data table for every reader: a body (after a header line "h"), the
// separators and the rows expected.
void TestCsvStream::records_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QList<QStringList>>("rows");
    using R = QList<QStringList>;
    QTest::newRow("plain crlf") << QByteArray("1;2\r\n3;4\r\n") << ";" << "'" << R{{"1", "2"}, {"3", "4"}};
    QTest::newRow("quoted separator") << QByteArray("1;'a;b';2\r\n") << ";" << "'" << R{{"1", "a;b", "2"}};
    QTest::newRow("doubled quotes") << QByteArray("'he said ''hi''';''\r\n") << ";" << "'"
                                    << R{{"he said 'hi'", ""}};
    QTest::newRow("inner quotes unchanged") << QByteArray("ab'c;x''y;\r\n") << ";" << "'" << R{{"ab'c", "x''y", ""}};
    QTest::newRow("line break lf") << QByteArray("'a\nb';c\n") << ";" << "'" << R{{"a\nb", "c"}};
    // A line break inside a quoted value is kept as it stands, as Python's
    // csv module keeps it (it used to become an LF).
    QTest::newRow("crlf inside quoted crlf file")
        << QByteArray("'a\r\nb\nc';d\r\n") << ";" << "'" << R{{"a\r\nb\nc", "d"}};
    QTest::newRow("crlf inside a value, lf after it") << QByteArray("'a\r\nb';c\n") << ";" << "'" << R{{"a\r\nb", "c"}};
    QTest::newRow("tab separator") << QByteArray("x\ty\r\n") << "\\t" << "\"" << R{{"x", "y"}};
    QTest::newRow("no quote") << QByteArray("'a;b'\r\n") << ";" << "" << R{{"'a", "b'"}};
    QTest::newRow("multi-char") << QByteArray("1||<<a||b<<||<<c<<\r\n") << "||" << "<<"
                                << R{{"1", "a||b", "c"}};
    QTest::newRow("cr only") << QByteArray("1;2\r3;'a\rb'\r4\r") << ";" << "'" << R{{"1", "2"}, {"3", "a\rb"}, {"4"}};
    // Text after a closing quote belongs to the value up to the separator
    // (Python's csv module and LibreOffice read it so); the quoted value
    // used to run on into the next line and take it into its record.
    QTest::newRow("text after the closing quote")
        << QString::fromUtf8("\"Хвост после кавычки\"x;7788000901\n\"Норм\";7788000902\n").toUtf8() << ";" << "\""
        << R{{QString::fromUtf8("Хвост после кавычкиx"), "7788000901"}, {QString::fromUtf8("Норм"), "7788000902"}};
    QTest::newRow("text after the closing apostrophe")
        << QString::fromUtf8("'Хвост'x;1\r\n'Норм';2\r\n").toUtf8() << ";" << "'"
        << R{{QString::fromUtf8("Хвостx"), "1"}, {QString::fromUtf8("Норм"), "2"}};
    QTest::newRow("quotes after the closing quote") << QByteArray("\"a\"\"b\"x\"y\";2\n") << ";" << "\""
                                                    << R{{"a\"bx\"y\"", "2"}};
    QTest::newRow("quote inside an unquoted value") << QByteArray(" \"a;b\";2\n") << ";" << "\""
                                                    << R{{" \"a", "b\"", "2"}};
    // Separators of several characters: a value is looked at from its start
    // only, a quoted one to its closing quote.
    QTest::newRow("three-character separator") << QByteArray("\"x|;\"|;|\"a|;|b\"|;|10\n") << "|;|" << "\""
                                               << R{{"x|;", "a|;|b", "10"}};
    QTest::newRow("cyrillic") << QByteArray("\xd0\x96;\"\xd1\x91;\xd0\xaf\"\r\n") << ";" << "\""
                              << R{{QString::fromUtf8("Ж"), QString::fromUtf8("ё;Я")}};
}

void TestCsvStream::records()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, sep);
    QFETCH(QString, quote);
    QFETCH(QList<QStringList>, rows);
    const QByteArray eol = body.contains("\r\n") ? "\r\n" : body.contains('\n') ? "\n" : "\r";
    const QByteArray data = "h" + eol + body;

    // In-memory model
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    CsvModel model(&buffer, false, sep, quote);
    QList<QStringList> got;
    for (int r = 0; r < model.getRowCount(); ++r)
        got << model.getValues(r);
    QCOMPARE(got, rows);

    // Stream reader with a header
    CsvModelStreamReader stream;
    auto *device = new QBuffer();
    device->setData(data);
    device->open(QIODevice::ReadOnly);
    QCOMPARE(stream.open(device, sep, quote, true), 0);
    QCOMPARE(stream.getColumns(), QStringList{"h"});
    QCOMPARE(stream.getLineBreak(), eol);
    got.clear();
    while (!stream.atEnd()) {
        const QStringList row = stream.getNextRow();
        if (!row.isEmpty())
            got << row;
    }
    QCOMPARE(got, rows);

    // The script reader detects the line break; the header is a row there.
    QBuffer scriptDevice;
    scriptDevice.setData(data);
    scriptDevice.open(QIODevice::ReadOnly);
    CsvStreamReader script(&scriptDevice, sep, quote, 0);
    QCOMPARE(script.terminator(), eol);
    QCOMPARE(script.readRow(), QStringList{"h"});
    got.clear();
    while (!script.atEnd())
        got << script.readRow();
    QCOMPARE(got, rows);
}

// A text separator never closed used to swallow every later row without a
// word (and, re-counting the quotes of the growing value at every
// separator, took seconds for a few hundred kilobytes).
void TestCsvStream::unclosedQuoteIsAnErrorNamingItsLine_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("line");
    QTest::newRow("crlf") << QByteArray("h\r\n1;2\r\n3;'open\r\n4;5\r\n6;7\r\n") << 3;
    QTest::newRow("lf, after a closed multi-line value")
        << QByteArray("h\n'a\nb';1\n\n2;'x\n3\n") << 5;
    QTest::newRow("cr only") << QByteArray("h\r1\r'2\r3\r") << 3;
    QByteArray big = "h\n1;2\n'never closed;";
    for (int i = 0; i < 40000; ++i)
        big += "value;value\n";
    QTest::newRow("400 KB after the quote") << big << 3;
}

void TestCsvStream::unclosedQuoteIsAnErrorNamingItsLine()
{
    QFETCH(QByteArray, data);
    QFETCH(int, line);
    const QString expected = csv::unclosedQuoteMessage(line);
    QVERIFY(expected.contains(QString::number(line)));

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const CsvModel model(&buffer, false, ";", "'");
    QCOMPARE(model.errorString(), expected);
    // The rows before the broken one are kept.
    QVERIFY(model.getRowCount() >= 1);

    CsvModelStreamReader stream;
    auto *device = new QBuffer();
    device->setData(data);
    device->open(QIODevice::ReadOnly);
    QCOMPARE(stream.open(device, ";", "'", true), 0);
    while (!stream.atEnd() && stream.errorString().isEmpty())
        stream.getNextRow();
    QCOMPARE(stream.errorString(), expected);

    QBuffer scriptDevice;
    scriptDevice.setData(data);
    scriptDevice.open(QIODevice::ReadOnly);
    CsvStreamReader script(&scriptDevice, ";", "'", 0);
    while (!script.atEnd() && script.errorString().isEmpty())
        script.readRow();
    QCOMPARE(script.errorString(), expected);
}

void TestCsvStream::modelHeaderAndLookups()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("m.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xef\xbb\xbf\r\n\r\n'a';b;c\r\n1;2\r\n\r\n3;4;5;6\r\n");
    file.close();
    CsvModel model(path, false, ";", "'");
    // The header is unquoted as the rows are (a quoted title written by the
    // program's writers comes back as it was).
    QCOMPARE(model.getColumns(), (QStringList{"a", "b", "c"}));
    QCOMPARE(model.getRowCount(), 2);
    QCOMPARE(model.getValue("b", 1), QString("4"));
    QCOMPARE(model.getValue("a", 0), QString("1"));
    QCOMPARE(model.getValue(0, 2), QString());   // a short row
    QCOMPARE(model.getValues(1), (QStringList{"3", "4", "5", "6"}));
    QCOMPARE(model.getValue(1, 3), QString()); // beyond the header
    QCOMPARE(model.getValue(-1, 0), QString());
    QCOMPARE(model.getValue(2, 0), QString());
    QCOMPARE(model.getValue("zz", 0), QString());

    CsvModel counted(path, true, ";", "'");
    QCOMPARE(counted.getRowCount(), 2);
    QVERIFY(counted.getValues(0).isEmpty());

    CsvModel missing(dir.filePath("none.csv"), false, ";", "'");
    QVERIFY(missing.getColumns().isEmpty());
    QCOMPARE(missing.getRowCount(), 0);

    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    CsvModel emptyModel(&empty, false, ";", "'");
    // No header at all, not one column without a name.
    QCOMPARE(emptyModel.getColumns(), QStringList());

    // An empty separator splits between characters, as QString::split does.
    QBuffer chars;
    chars.setData("ab\n");
    chars.open(QIODevice::ReadOnly);
    QCOMPARE(CsvModel(&chars, false, "", "").getColumns(), (QStringList{"", "a", "b", ""}));
}

void TestCsvStream::modelCopiesAndMoves()
{
    QBuffer buffer;
    buffer.setData("a;b\n1;2\n");
    buffer.open(QIODevice::ReadOnly);
    CsvModel model(&buffer, false, ";", "\"");
    CsvModel copy(model);
    QCOMPARE(copy.getValue("b", 0), QString("2"));
    CsvModel moved(std::move(model));
    QCOMPARE(moved.getValue("a", 0), QString("1"));
    QVERIFY(model.getColumns().isEmpty());
    moved.clear();
    QCOMPARE(moved.getRowCount(), 0);
    QCOMPARE(copy.getRowCount(), 1);
}

// A file in the encoding named reads as its text: UTF-8 with or without a
// byte-order mark (a mark makes the file UTF-8 whatever was named; one
// later in the text stays a character), windows-1251. Read in an encoding
// it is not, the first line that is no text of it is told, as is an
// unknown encoding.
void TestCsvStream::modelReadsTheEncodingNamed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("error");
    const QString text = QString::fromUtf8("Имя;Город\n\"ООО \"\"Ёлка\"\"\";Тверь\n");
    const QByteArray cp1251 = QTextCodec::codecForName("windows-1251")->fromUnicode(text);
    const QByteArray bom("\xEF\xBB\xBF");
    QTest::newRow("utf-8") << text.toUtf8() << QByteArray() << QString();
    QTest::newRow("utf-8 named") << text.toUtf8() << QByteArray("UTF-8") << QString();
    QTest::newRow("utf-8, mark") << bom + text.toUtf8() << QByteArray("UTF-8") << QString();
    QTest::newRow("mark wins over windows-1251") << bom + text.toUtf8() << QByteArray("windows-1251") << QString();
    QTest::newRow("windows-1251") << cp1251 << QByteArray("windows-1251") << QString();
    QTest::newRow("windows-1251 read as utf-8")
        << QByteArray("Имя;Город\n").append(cp1251.mid(cp1251.indexOf('\n') + 1)) << QByteArray("UTF-8")
        << QString::fromUtf8("Строка 2 файла не является текстом в кодировке UTF-8: выберите кодировку файла (UTF-8 "
                             "или windows-1251).");
    QTest::newRow("unknown") << text.toUtf8() << QByteArray("koi9") << QString::fromUtf8("Неизвестная кодировка файла: koi9.");
}

void TestCsvStream::modelReadsTheEncodingNamed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoding);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const CsvModel model(path, false, QStringLiteral(";"), QStringLiteral("\""), encoding);
    QCOMPARE(model.errorString(), error);
    if (!error.isEmpty())
        return;
    QCOMPARE(model.getColumns(), (QStringList{QString::fromUtf8("Имя"), QString::fromUtf8("Город")}));
    QCOMPARE(model.getValues(0), (QStringList{QString::fromUtf8("ООО \"Ёлка\""), QString::fromUtf8("Тверь")}));
    // A mark inside the text is a character of it.
    QFile marked(path);
    QVERIFY(marked.open(QIODevice::WriteOnly));
    marked.write(QByteArray("a;b\n\xEF\xBB\xBFx;y\n"));
    marked.close();
    QCOMPARE(CsvModel(path, false, ";", "\"", QByteArray("UTF-8")).getValues(0).value(0), QString(QChar(0xFEFF)) + "x");
}

void TestCsvStream::streamReaderHeaderAndEmptyLines()
{
    CsvModelStreamReader reader;
    QCOMPARE(reader.open(QStringLiteral("/nonexistent/x.csv"), ";", "'", true), 1);
    QCOMPARE(reader.open(static_cast<QIODevice *>(nullptr), ";", "'", true), 2);
    QVERIFY(reader.atEnd());
    QVERIFY(reader.getNextRow().isEmpty());

    auto *device = new QBuffer();
    device->setData("\n\na;b\n1;2\n\n3;4\n");
    device->open(QIODevice::ReadOnly);
    QCOMPARE(reader.open(device, ";", "'", true), 0);
    QCOMPARE(reader.getColumns(), (QStringList{"a", "b"}));
    QCOMPARE(reader.getLineBreak(), QByteArray("\n"));
    QCOMPARE(reader.getNextRow(), (QStringList{"1", "2"}));
    QVERIFY(reader.getNextRow().isEmpty()); // the empty line, not the end
    QVERIFY(!reader.atEnd());
    QCOMPARE(reader.getNextRow(), (QStringList{"3", "4"}));
    QVERIFY(reader.atEnd());
    reader.close();
    QVERIFY(reader.getColumns().isEmpty());

    // A line break set before opening stays (the header is a record of it
    // too, a bare LF inside it); no line break and no header: every
    // physical line is a record.
    CsvModelStreamReader fixed;
    fixed.setLineBreak("\r\n");
    auto *crlf = new QBuffer();
    crlf->setData("h\r\n'x\ny'\r\n");
    crlf->open(QIODevice::ReadOnly);
    fixed.open(crlf, ";", "'", true);
    QCOMPARE(fixed.getLineBreak(), QByteArray("\r\n"));
    QCOMPARE(fixed.getNextRow(), QStringList{"x\ny"});

    CsvModelStreamReader lines;
    auto *lf = new QBuffer();
    lf->setData("a\r\nb\r\n");
    lf->open(QIODevice::ReadOnly);
    lines.open(lf, ";", "'", false);
    QCOMPARE(lines.getNextRow(), QStringList{"a"});
    QCOMPARE(lines.getNextRow(), QStringList{"b"});

    // A device of empty lines has no header: no columns, not one without a
    // name.
    CsvModelStreamReader blank;
    auto *blankLines = new QBuffer();
    blankLines->setData("\r\n\r\n");
    blankLines->open(QIODevice::ReadOnly);
    QCOMPARE(blank.open(blankLines, ";", "'", true), 0);
    QCOMPARE(blank.getColumns(), QStringList());
    QVERIFY(blank.atEnd());
}

void TestCsvStream::streamReaderCopiesShareTheDevice()
{
    QPointer<QBuffer> device = new QBuffer();
    device->setData("a\nb\nc\n");
    device->open(QIODevice::ReadOnly);
    auto *reader = new CsvModelStreamReader();
    reader->open(device.data(), ";", "", false);
    CsvModelStreamReader copy(*reader);
    QCOMPARE(reader->getNextRow(), QStringList{"a"});
    delete reader; // the copy still holds the device
    QVERIFY(device);
    QCOMPARE(copy.getNextRow(), QStringList{"b"});
    copy.close();
    QVERIFY(!device); // released with its last holder
}

void TestCsvStream::scriptReaderLineBreakModes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("terminator");
    QTest::addColumn<QList<QStringList>>("rows");
    using R = QList<QStringList>;
    QTest::newRow("detect crlf, bare lf kept") << QByteArray("h\r\n\"a\nb\";c\r\nd\r\n") << 0
                                               << QByteArray("\r\n") << R{{"h"}, {"a\nb", "c"}, {"d"}};
    QTest::newRow("detect lf") << QByteArray("a\nb\n") << 0 << QByteArray("\n") << R{{"a"}, {"b"}};
    QTest::newRow("blank line skipped, blank last line an empty row")
        << QByteArray("a\n\nb\n\n") << 0 << QByteArray("\n") << R{{"a"}, {"b"}, {}};
    QTest::newRow("fixed crlf") << QByteArray("a\nb\r\n") << 1 << QByteArray("\r\n") << R{{"a\nb"}};
    QTest::newRow("none") << QByteArray("a\r\nb\r\n") << 7 << QByteArray() << R{{"a"}, {"b"}};
    QTest::newRow("empty device") << QByteArray() << 0 << QByteArray() << R{};
}

void TestCsvStream::scriptReaderLineBreakModes()
{
    QFETCH(QByteArray, data);
    QFETCH(int, mode);
    QFETCH(QByteArray, terminator);
    QFETCH(QList<QStringList>, rows);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    CsvStreamReader reader(&buffer, ";", "\"", mode);
    QCOMPARE(reader.terminator(), terminator);
    QList<QStringList> got;
    while (!reader.atEnd())
        got << reader.readRow();
    QCOMPARE(got, rows);
    QVERIFY(reader.readRow().isEmpty());
    QVERIFY(CsvStreamReader(nullptr, ";", "", 0).atEnd());
}

void TestCsvStream::writer_data()
{
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QByteArray>("lineBreak");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << ";" << "\"" << QByteArray("\r\n") << QStringList{"x", "y"} << QByteArray("x;y\r\n");
    QTest::newRow("quote doubled") << ";" << "\"" << QByteArray("\r\n") << QStringList{"a\"b"}
                                   << QByteArray("\"a\"\"b\"\r\n");
    // A separator inside a value used to go out bare and split the value.
    QTest::newRow("separator enclosed") << ";" << "\"" << QByteArray("\r\n") << QStringList{"a;b"}
                                        << QByteArray("\"a;b\"\r\n");
    QTest::newRow("crlf and cr enclosed") << ";" << "\"" << QByteArray("\n") << QStringList{"a\r\nb", "c\rd"}
                                          << QByteArray("\"a\r\nb\";\"c\rd\"\n");
    // The caller asked for no text separator: nothing is ever enclosed.
    QTest::newRow("no text separator: nothing enclosed") << ";" << "" << QByteArray("\n")
                                                         << QStringList{"a\"b", "-5", "c d"}
                                                         << QByteArray("a\"b;-5;c d\n");
    // Data, not a spreadsheet: a negative amount, a phone number and a text
    // starting with "=" are written as given.
    QTest::newRow("values starting with a sign kept")
        << ";" << "\"" << QByteArray("\r\n") << QStringList{"-5", "+7 495 123-45-67", "a;b", "=1+1", "@x", "'-5"}
        << QByteArray("-5;+7 495 123-45-67;\"a;b\";=1+1;@x;'-5\r\n");
    // The platform's reader takes one apostrophe back from an enclosed value
    // starting with one before a sign: the value keeps its own.
    QTest::newRow("an enclosed value keeps its apostrophe") << ";" << "\"" << QByteArray("\n") << QStringList{"'-5;x"}
                                                            << QByteArray("\"''-5;x\"\n");
    QTest::newRow("tab") << "\\t" << "\"" << QByteArray("\n") << QStringList{"a", "b"} << QByteArray("a\tb\n");
    QTest::newRow("multi-char") << "||" << "<<" << QByteArray("\n") << QStringList{"a<<b", "c"}
                                << QByteArray("<<a<<<<b<<||c\n");
    QTest::newRow("empty list") << ";" << "\"" << QByteArray("\r\n") << QStringList() << QByteArray("\r\n");
    QTest::newRow("cyrillic") << ";" << "\"" << QByteArray("\r\n") << QStringList{QString::fromUtf8("Код")}
                              << QByteArray("\xd0\x9a\xd0\xbe\xd0\xb4\r\n");
}

void TestCsvStream::writer()
{
    QFETCH(QString, sep);
    QFETCH(QString, quote);
    QFETCH(QByteArray, lineBreak);
    QFETCH(QStringList, values);
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    const QString path = dir.filePath("w.csv");
    {
        CsvModelStreamWriter writer(path, sep, quote, lineBreak);
        QVERIFY(writer.open());
        writer.writeValues(values);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), line);
    // The platform's reader gives the values back as they were given.
    if (!quote.isEmpty() && !values.isEmpty())
        QCOMPARE(readAllStream(line, sep, quote).value(0), values);
}

void TestCsvStream::writerSetValuesAndOpen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("v.csv");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content that must go");
    old.close();

    CsvModelStreamWriter writer(path, ";", "\"", "\r\n");
    QVERIFY(!CsvModelStreamWriter(path, " ", "\"", "\n").open());
    QVERIFY(!CsvModelStreamWriter(path, "", "\"", "\n").open());
    writer.writeValues({"lost"}); // not open: nothing happens
    QVERIFY(writer.open());
    writer.writeHeaders({"a", "b", "c"});
    writer.setValue("c", "3");
    writer.setValue("a", "1");
    writer.setValue("zz", "dropped");
    writer.writeValues();
    writer.writeValues();
    CsvModelStreamWriter copy(writer);
    QVERIFY(!copy.isOpen());
    writer.close();
    writer.close();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("a;b;c\r\n1;;3\r\n;;\r\n"));
}

void TestCsvStream::valueNoTextSeparatorCanHoldIsRefused_data()
{
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("headers");
    QTest::newRow("separator in a value") << ";" << QStringList{"1", "Иванов; Петров"} << false;
    QTest::newRow("separator beginning inside a value") << "||" << QStringList{"a|", "|b"} << false;
    QTest::newRow("line feed") << ";" << QStringList{"a\nb"} << false;
    QTest::newRow("carriage return") << ";" << QStringList{"a\rb", "c"} << false;
    QTest::newRow("tab in a tab file") << "\\t" << QStringList{"a\tb"} << false;
    QTest::newRow("one empty value: an empty line every reader skips") << ";" << QStringList{""} << false;
    QTest::newRow("separator in a column name") << ";" << QStringList{"Код", "Имя;Фамилия"} << true;
}

// Without a text separator nothing can be enclosed: a value holding the
// value separator or a line break would come back as other values or rows
// (stored wrong, the write told as done). The write is refused naming the
// value, and no cut file is left under the name.
void TestCsvStream::valueNoTextSeparatorCanHoldIsRefused()
{
    QFETCH(QString, sep);
    QFETCH(QStringList, values);
    QFETCH(bool, headers);
    QTemporaryDir dir;
    const QString path = dir.filePath("n.csv");
    CsvModelStreamWriter writer(path, sep, QString(), "\n");
    QVERIFY(writer.open());
    QVERIFY(headers ? writer.writeValues({"x", "y"}) : writer.writeHeaders({"Код", "Имя"}));
    QVERIFY(!(headers ? writer.writeHeaders(values) : writer.writeValues(values)));
    QVERIFY(writer.hasError());
    QVERIFY2(writer.errorString().contains(QStringLiteral("разделител")), qPrintable(writer.errorString()));
    QVERIFY(!writer.writeValues({"later"}));
    QVERIFY(!writer.close());
    QVERIFY(!QFileInfo::exists(path));

    // What it can hold is written as given.
    CsvModelStreamWriter plain(path, sep, QString(), "\n");
    QVERIFY(plain.open());
    QVERIFY(plain.writeValues({"a\"b", "-5", "c d", ""}));
    QVERIFY(plain.close());
}

void TestCsvStream::linkCacheEvictsTheLeastUsed()
{
    CsvLinkCache cache(3);
    cache.insert("a", 1);
    cache.insert("b", 2);
    cache.insert("c", 3);
    quint64 id = 0;
    QVERIFY(cache.lookup("a", id) && id == 1);
    QVERIFY(cache.lookup("a", id));
    QVERIFY(cache.lookup("b", id) && id == 2);
    cache.insert("d", 4); // c has no hits
    QVERIFY(!cache.contains("c"));
    cache.insert("e", 5); // the newest entry is the least used one
    QVERIFY(!cache.contains("d"));
    QVERIFY(cache.contains("a") && cache.contains("b") && cache.contains("e"));
    cache.insert("a", 7); // a present key only changes its id
    QVERIFY(cache.lookup("a", id) && id == 7);
    QCOMPARE(cache.size(), 3);
    cache.clear();
    QCOMPARE(cache.size(), 0);
    // Of entries hit as little, the newest goes; hits made long before
    // the eviction still count.
    cache.insert("x", 1);
    cache.insert("y", 2);
    QVERIFY(cache.lookup("x", id));
    cache.insert("z", 3);
    cache.insert("w", 4);
    QVERIFY(cache.contains("x") && cache.contains("y") && !cache.contains("z") && cache.contains("w"));
    QVERIFY(cache.lookup("y", id) && cache.lookup("y", id) && cache.lookup("w", id));
    cache.insert("v", 5); // x and w have one hit each, w is the newer
    QVERIFY(cache.contains("x") && cache.contains("y") && !cache.contains("w") && cache.contains("v"));
}

// 2,000 awkward rows written here are read by Python's csv module exactly.
void TestCsvStream::pythonReadsWhatIsWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("py.csv");
    QList<QStringList> rows;
    CsvModelStreamWriter writer(path, ";", "\"", "\r\n");
    QVERIFY(writer.open());
    writer.writeHeaders({"id", "text", "more"});
    for (int i = 0; i < 2000; ++i) {
        QStringList row{QString::number(i), QString::fromUtf8("Строка \"%1\"\nвторая").arg(i),
                        i % 3 ? QStringLiteral("x") : QString()};
        rows << row;
        writer.writeValues(row);
    }
    writer.close();
    const QByteArray out = runPython(QStringLiteral(
        "import csv,json,sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    r = list(csv.reader(f, delimiter=';', quotechar='\"'))\n"
        "sys.stdout.write(json.dumps(r[1:], ensure_ascii=False))\n"), {path});
    QVERIFY(!out.isEmpty());
    const QJsonArray parsed = QJsonDocument::fromJson(out).array();
    QCOMPARE(parsed.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(parsed.at(i).toVariant().toStringList(), rows.at(i));
}

// A file Python writes with every field quoted where needed is read the
// same by the model and both stream readers.
void TestCsvStream::pythonWrittenIsReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pyw.csv");
    const QByteArray json = runPython(QStringLiteral(
        "import csv,json,sys\n"
        "rows=[[str(i), 'а;б %d' % i, 'q\"%d\"' % i, 'line\\r\\nbreak' if i % 2 else '', 'т\\tаб']"
        " for i in range(500)]\n"
        "with open(sys.argv[1], 'w', newline='', encoding='utf-8') as f:\n"
        "    w = csv.writer(f, delimiter=';', quotechar='\"', lineterminator='\\r\\n')\n"
        "    w.writerow(['id','a','b','c','d'])\n"
        "    w.writerows(rows)\n"
        "sys.stdout.write(json.dumps(rows, ensure_ascii=False))\n"), {path});
    QVERIFY(!json.isEmpty());
    QList<QStringList> expected;
    for (const QJsonValue &row : QJsonDocument::fromJson(json).array()) {
        expected << row.toVariant().toStringList(); // a CR LF inside a value kept
    }
    CsvModel model(path, false, ";", "\"");
    QCOMPARE(model.getRowCount(), 500);
    for (int i = 0; i < 500; ++i)
        QCOMPARE(model.getValues(i), expected.at(i));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QStringList> streamed = readAllStream(file.readAll(), ";", "\"");
    QCOMPARE(streamed.mid(1), expected);
}

QTEST_GUILESS_MAIN(TestCsvStream)
#include "tst_csvstream.moc"
