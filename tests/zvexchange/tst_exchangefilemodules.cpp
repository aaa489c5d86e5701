// The file script modules "xmlUtils", "csvHelper" and "excelHelper" driven
// by scripts, their files checked by independent peers: xmllint, Python's
// csv module, openpyxl and LibreOffice; and the CSV/XLSX table readers.
#include "excelformatscriptobject.h"
#include "fulldisk.h"
#include "exchangedata.h"
#include "platformtestenv.h"
#include "scripthelper.h"
#include "exchangetablereaders.h"
#include "filescriptmodules.h"
#include "outsidexml.h"
#include "xlsxdocument.h"
#include "xlsxformat.h"
#include "fulldisk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScriptEngine>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include <QtTest>

namespace {

// Prefers the system's interpreter and falls back to whichever python3 the PATH finds.
// hasOpenpyxl() and runPython() both start what this returns, so the module is looked for in the
// same interpreter that later runs the scripts.
QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// Tries the import itself in a child process. An interpreter that cannot be started, one that
// takes longer than 30 seconds and a missing package all give false, and the callers turn that
// into a skip.
bool hasOpenpyxl()
{
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// Runs the code with "-c", so args begin at sys.argv[1]. An empty result is the sign of failure,
// which is why the scripts that just write a workbook also print 'ok': without it the callers'
// isEmpty() checks could not tell success from failure.
QByteArray runPython(const QString &code, const QStringList &args)
{
    QProcess process;
    process.start(python(), QStringList{QStringLiteral("-c"), code} + args);
    // The exit code has a meaning only after the process has ended, so the wait is tested first.
    // The caller sees no more than an empty array, so Python's traceback is put into the test log
    // here.
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        qWarning() << process.readAllStandardError();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

// An engine with the three modules imported.
struct Scripts
{
    // Puts the module objects under the names "xml", "csv" and "excel". The constructors, such as
    // FileObject or CsvWriter, are not there yet: a script gets them by calling importObjects()
    // with a key.
    Scripts()
    {
        engine.globalObject().setProperty("xml", engine.newQObject(&xml));
        engine.globalObject().setProperty("csv", engine.newQObject(&csv));
        engine.globalObject().setProperty("excel", engine.newQObject(&excel));
    }
    // Evaluates the text and hands a script error back as an ordinary string that begins with
    // "THROWN: ", so a test compares results and errors the same way. Globals stay in the engine
    // between calls: a variable one run() declares can be used by the next one on the same
    // Scripts.
    QVariant run(const QString &text)
    {
        const QScriptValue value = engine.evaluate(text);
        if (engine.hasUncaughtException()) {
            // After an uncaught exception evaluate() returns the thrown object, whose text has the
            // error class and the message, such as "TypeError: not enough arguments". The
            // exception is cleared afterwards so that it is not still pending for the next run().
            const QString message = value.toString();
            engine.clearExceptions();
            return QStringLiteral("THROWN: ") + message;
        }
        return value.toVariant();
    }
    // The modules are declared before the engine and so are destroyed after it. The engine wraps
    // them without owning them, and while it is torn down, with the script objects it still holds,
    // the modules are still alive.
    XmlScriptHelperModule xml;
    CsvScriptHelperModule csv;
    ExcelScriptHelperModule excel;
    QScriptEngine engine;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot whose name ends in
// "_data" fills the table for the test of the same name. Only the first test works with the global
// script helper; the script tests after it each make their own Scripts, so no script state passes
// from one to the next.
class TestExchangeFileModules : public QObject
{
    Q_OBJECT

private slots:
    void registeredWithTheExchange();
    void importKeys_data();
    void importKeys();
    void scriptErrors_data();
    void scriptErrors();
    void xmlWrittenCheckedAndReadBack();
    void xmlWriterKeepsOrRefusesWhatXmlCannotHold();
    void xmlWriterRoundTripsEveryControlCharacter();
    void xmlWriterRefusesAnUndeclaredPrefix();
    void scriptWritersTellARefusedWrite_data();
    void scriptWritersTellARefusedWrite();
    void scriptWritersKeepTheFileTheyReplace_data();
    void scriptWritersKeepTheFileTheyReplace();
    void xmlReaderRefusesADeclaringDtd_data();
    void xmlReaderRefusesADeclaringDtd();
    void csvRoundTripParsedByPython();
    void excelFormatObject();
    void excelTemplateFilledByDefinedName();
    void excelCellsSizesAndMerges();
    void excelSaveTheDiskRefusesKeepsTheOldFile();
    void aFilledBlockIsACopyOfItsTemplate();
    void tableReaders();
    void tableReadersBoundTheirDimensions();
};

// Creating the exchange registers the three modules; a script of the
// script helper reaches them by name.
void TestExchangeFileModules::registeredWithTheExchange()
{
    zvtest::initCoreGlobals(0);
    createExchangeData();
    // qobject_cast gives null for a module that is absent as well as for one of another class, so
    // a single check covers both the name and the type.
    QVERIFY(qobject_cast<XmlScriptHelperModule *>(scriptHelper->getModuleObject(QStringLiteral("xmlUtils"))));
    QVERIFY(qobject_cast<CsvScriptHelperModule *>(scriptHelper->getModuleObject(QStringLiteral("csvHelper"))));
    QVERIFY(qobject_cast<ExcelScriptHelperModule *>(scriptHelper->getModuleObject(QStringLiteral("excelHelper"))));
    // The engine comes from the script helper and not from Scripts, because the script has to find
    // the modules by way of scriptHelper.getModule(). typeof answers "undefined" for a name that
    // was not installed, so the expected text shows that both imports reached the global object.
    QScriptEngine *engine = scriptHelper->createScriptEngine();
    const QScriptValue result = scriptHelper->evaluate(
        engine, QStringLiteral("scriptHelper.getModule('csvHelper').importObjects('CSVOBJECTS');"
                               "scriptHelper.getModule('excelHelper').importObjects('EXCELOBJECT');"
                               "typeof CsvWriter + ',' + typeof ExcelDocObject"));
    QCOMPARE(result.toString(), QStringLiteral("function,function"));
    scriptHelper->deleteScriptEngine(engine);
    // A second creation registers nothing again; the exchange's own
    // registration makes the four anew in place of the first.
    QObject *const exchange = scriptHelper->getModuleObject(QStringLiteral("exchangeData"));
    QObject *const csv = scriptHelper->getModuleObject(QStringLiteral("csvHelper"));
    // Without this check two null pointers would compare equal below, and the test would pass with
    // no module registered at all.
    QVERIFY(exchange);
    createExchangeData();
    QCOMPARE(scriptHelper->getModuleObject(QStringLiteral("exchangeData")), exchange);
    // In contrast to createExchangeData(), this call has to replace the modules, so the pointers
    // taken before it serve below for comparison only and must not be dereferenced.
    objectExchangeData->addModulesToExchangeData();
    for (const char *name : {"exchangeData", "xmlUtils", "excelHelper", "csvHelper"})
        QVERIFY2(scriptHelper->getModuleObject(QLatin1String(name)), name);
    // The loop above has shown that both names are still registered, so a difference here means a
    // new object and not a missing one.
    QVERIFY(scriptHelper->getModuleObject(QStringLiteral("exchangeData")) != exchange);
    QVERIFY(scriptHelper->getModuleObject(QStringLiteral("csvHelper")) != csv);
}

// The second column holds the constructor names in alphabetical order, joined by commas; an empty
// text means that nothing was installed. The keys are written in varying case: 'xmlReader' and
// 'csvobjects' must work here just as the capitals do in scriptErrors(). FileObject comes with the
// XML and the CSV keys but not with the Excel one.
void TestExchangeFileModules::importKeys_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("installed");
    QTest::newRow("xml reader") << "xml.importObjects('xmlReader')" << "FileObject,XmlStreamReader";
    QTest::newRow("xml writer") << "xml.importObjects('XMLWRITER')" << "FileObject,XmlStreamWriter";
    QTest::newRow("csv") << "csv.importObjects('csvobjects')" << "CsvReader,CsvWriter,FileObject";
    QTest::newRow("csv wrong key") << "csv.importObjects('CSV')" << "";
    QTest::newRow("excel") << "excel.importObjects('ExcelObject')" << "ExcelDocObject";
    QTest::newRow("excel wrong key") << "excel.importObjects('excel')" << "";
}

void TestExchangeFileModules::importKeys()
{
    QFETCH(QString, call);
    QFETCH(QString, installed);
    // Each row needs a new engine: in a shared one the constructors installed for an earlier row
    // would be counted again.
    Scripts s;
    s.run(call);
    QStringList names;
    // Only the names in this list are looked for. A constructor that a module starts to install
    // goes unnoticed until it is added here and to the expected texts.
    for (const char *name : {"FileObject", "XmlStreamReader", "XmlStreamWriter", "CsvReader", "CsvWriter",
                             "ExcelDocObject"})
        if (s.engine.globalObject().property(name).isFunction())
            names << name;
    // Sorting frees the result from the order of the list above. For the CSV key the loop finds
    // FileObject, CsvReader, CsvWriter, and the comparison sees "CsvReader,CsvWriter,FileObject".
    names.sort();
    QCOMPARE(names.join(','), installed);
}

// The expected texts are compared whole: the prefix from Scripts::run(), the error class, then the
// module's wording. A message changed in a module has to be changed here to the letter.
void TestExchangeFileModules::scriptErrors_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("result");
    QTest::newRow("file without new") << "FileObject('x','READONLY')" << "THROWN: SyntaxError: please use the 'new' operator";
    // The message shows the mode in capitals although the script gave 'append'. The other tests
    // pass 'WriteOnly', 'readonly' and 'READONLY', so the case of a mode must not matter.
    QTest::newRow("file mode") << "new FileObject('x','append')" << "THROWN: Error: unknown open file mode: APPEND";
    QTest::newRow("file missing") << "new FileObject('/nonexistent/x','readonly')"
                                  << "THROWN: Error: can not open file: /nonexistent/x";
    QTest::newRow("reader without argument") << "new XmlStreamReader()"
                                             << "THROWN: TypeError: please supply a QIODevice or QString as first argument";
    // Calling the prototype's method on a plain object gets past the constructor and reaches the
    // check of "this" inside the method. The CsvWriter and ExcelDocObject rows below do the same.
    QTest::newRow("reader on another this") << "XmlStreamReader.prototype.atEnd.call({})"
                                            << "THROWN: TypeError: this object is not an XmlStreamReader";
    QTest::newRow("writer without file") << "new XmlStreamWriter('x')"
                                         << "THROWN: TypeError: please supply a QIODevice as first argument";
    QTest::newRow("csv reader without file") << "new CsvReader(1)"
                                             << "THROWN: TypeError: please supply a QIODevice as first argument";
    QTest::newRow("csv writer without path") << "new CsvWriter('')"
                                             << "THROWN: TypeError: please supply a file path as first argument";
    QTest::newRow("csv writer on another this") << "CsvWriter.prototype.open.call({})"
                                                << "THROWN: TypeError: this object is not an CsvWriter";
    // Making a writer takes just a path that is not empty. The missing arguments are reported
    // although open() was never called, so no file is needed for this row or the next.
    QTest::newRow("csv setValue arguments") << "new CsvWriter('/tmp/never-opened.csv').setValue('a')"
                                            << "THROWN: TypeError: not enough arguments (header, value)";
    QTest::newRow("csv headers arguments") << "new CsvWriter('/tmp/never-opened.csv').writeHeaders()"
                                           << "THROWN: TypeError: not enough arguments (string list)";
    QTest::newRow("excel without new") << "ExcelDocObject()" << "THROWN: SyntaxError: please use the 'new' operator";
    QTest::newRow("excel on another this") << "ExcelDocObject.prototype.read.call({}, 1, 1)"
                                           << "THROWN: TypeError: this object is not an ExcelDocPointer";
    // A file that cannot be created at all is an exception. A disk that refuses the workbook's
    // bytes is a false answer instead, which excelSaveTheDiskRefusesKeepsTheOldFile() checks.
    QTest::newRow("excel save to a missing directory") << "new ExcelDocObject().saveAs('/nonexistent/a.xlsx')"
                                                       << "THROWN: Error: can not open file: /nonexistent/a.xlsx";
}

void TestExchangeFileModules::scriptErrors()
{
    QFETCH(QString, script);
    QFETCH(QString, result);
    Scripts s;
    // All constructors are imported for every row, so the row's script needs nothing but the
    // failing call. Should an import fail, the row would report a ReferenceError instead of its
    // expected text.
    s.run("xml.importObjects('XMLREADER'); xml.importObjects('XMLWRITER'); csv.importObjects('CSVOBJECTS');"
          "excel.importObjects('EXCELOBJECT');");
    QCOMPARE(s.run(script).toString(), result);
}

void TestExchangeFileModules::xmlWrittenCheckedAndReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.xml");
    // Declared after the temporary directory and so destroyed before it: the engine and the file
    // objects it holds are gone when the directory is removed.
    Scripts s;
    s.engine.globalObject().setProperty("path", path);
    // The value of the whole script is that of its last statement, here the try: 'no' if a single
    // argument were accepted, the error's text otherwise. Two elements, 'каталог' and 'описание',
    // are still open when writeEndDocument() is called, which has to close them for the file to be
    // well formed.
    QCOMPARE(s.run(R"js(
        xml.importObjects('XMLWRITER');
        var w = new XmlStreamWriter(new FileObject(path, 'WriteOnly'));
        w.writeStartDocument();
        w.writeStartElement('каталог');
        w.writeAttribute('b', '2'); w.writeAttribute('a', '<1>');
        w.writeComment('товары');
        w.writeTextElement('товар', 'Чай & "кофе"');
        w.writeStartElement('описание'); w.writeCDATA('x < y'); w.writeCharacters(' и <текст>');
        w.writeEndDocument();
        try { w.writeAttribute('only'); 'no'; } catch (e) { String(e); }
    )js").toString(), QString("TypeError: not enough arguments"));
    // The writer's file is closed when the script drops it.
    s.engine.collectGarbage();
    // The file object was made inside the writer's constructor call and no variable holds it, so
    // the writer in "w" is what keeps it in use. Once "w" is cleared the next collection can take
    // both, and the file must be closed before xmllint opens it.
    s.run("w = null;");
    s.engine.collectGarbage();
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    // A tool that cannot be started is a skip and not a failure. The skip leaves the method at
    // this point, so the checks of the bytes and the reading back then do not run either.
    if (!lint.waitForStarted())
        QSKIP("xmllint (libxml2-utils) is not installed");
    QVERIFY(lint.waitForFinished());
    QCOMPARE(lint.exitCode(), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The declaration is compared with its quotes and its encoding. The next check finds a child
    // element on a line of its own behind four spaces, so the script's writer must indent what it
    // writes.
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QVERIFY(bytes.contains("\n    <"));

    // readNext() answers with the number of QXmlStreamReader's token type: 2 is the start of the
    // document and 4 the start of an element. The loop over the unbalanced '<a><b></a>' comes to
    // an end because atEnd() also turns true on an error.
    const QString read = s.run(R"js(
        xml.importObjects('XMLREADER');
        var r = new XmlStreamReader(new FileObject(path, 'readonly'));
        var out = [String(r.readNext())];
        while (!r.atEnd()) {
            if (r.readNext() == 4) {
                var attrs = r.attributes(), keys = [];
                for (var k in attrs) keys.push(k + '=' + attrs[k]);
                out.push(r.name() + (keys.length ? '[' + keys.join(',') + ']' : ''));
                if (r.name() == 'товар' || r.name() == 'описание') out.push(r.readElementText(1));
            }
        }
        out.push(r.hasError());
        var bad = new XmlStreamReader('<a><b></a>');
        while (!bad.atEnd()) bad.readNext();
        out.push(bad.hasError());
        out.join('|');
    )js").toString();
    // The attributes were written as b, a and are listed as a, b. The CDATA part 'x < y' and the
    // characters after it come back as one text. The last two fields are hasError() of the good
    // file and of the unbalanced text.
    QCOMPARE(read, QString::fromUtf8("2|каталог[a=<1>,b=2]|товар|Чай & \"кофе\"|описание|x < y и <текст>|false|true"));
}

// What the script's writer writes reads back as the script gave it: a
// text's CR LF and lone CR come back (a reader made them LF); a text with a
// character XML cannot hold (U+000B, a word processor's manual line break)
// and a name that is no XML name are script errors naming them, where the
// writer left the character out, or wrote a file no reader takes, without
// a word.
void TestExchangeFileModules::xmlWriterKeepsOrRefusesWhatXmlCannotHold()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.xml");
    Scripts s;
    s.engine.globalObject().setProperty("path", path);
    QCOMPARE(s.run(R"js(
        xml.importObjects('XMLWRITER');
        var w = new XmlStreamWriter(new FileObject(path, 'WriteOnly'));
        w.writeStartDocument();
        w.writeStartElement('корень');
        w.writeTextElement('скрипт', 'var a = 1;\r\nvar b = 2;\rконец');
        w.writeStartElement('текст'); w.writeCharacters('a\r\nb'); w.writeEndElement();
        var errors = [];
        try { w.writeCharacters('разрыв\u000bстроки'); } catch (e) { errors.push(String(e)); }
        try { w.writeTextElement('поле', '\u0001'); } catch (e) { errors.push(String(e)); }
        try { w.writeAttribute('a', '\u001f'); } catch (e) { errors.push(String(e)); }
        try { w.writeStartElement('1 поле'); } catch (e) { errors.push(String(e)); }
        try { w.writeTextElement('Цена за шт', '1'); } catch (e) { errors.push(String(e)); }
        w.writeEndDocument();
        errors.join('|');
    )js").toString(),
             QString::fromUtf8("Error: знак U+000B недопустим в XML|Error: знак U+0001 недопустим в XML|"
                               "Error: знак U+001F недопустим в XML|Error: «1 поле» не является допустимым именем XML|"
                               "Error: «Цена за шт» не является допустимым именем XML"));
    // As in the test above, the writer must be gone before the file is read: the file is complete
    // under its name only after it has been closed.
    s.engine.collectGarbage();
    s.run("w = null;");
    s.engine.collectGarbage();
    // escape() turns the line ends into visible text, so "\r\n" shows as %0D%0A and a lone "\r" as
    // %0D, while a Cyrillic letter becomes %u and four hex digits. A line end changed to LF would
    // thus show up as %0A alone.
    const QString read = s.run(R"js(
        xml.importObjects('XMLREADER');
        var r = new XmlStreamReader(new FileObject(path, 'readonly'));
        var out = [];
        while (!r.atEnd()) {
            if (r.readNext() == 4 && (r.name() == 'скрипт' || r.name() == 'текст'))
                out.push(escape(r.readElementText(1)));
        }
        out.push(r.hasError());
        out.join('|');
    )js").toString();
    QCOMPARE(read, QStringLiteral("var%20a%20%3D%201%3B%0D%0Avar%20b%20%3D%202%3B%0D%u043A%u043E%u043D%u0435%u0446|a%0D%0Ab|false"));
}

// Every C0 character, and CR LF, through each way the script's writer
// writes a text: what XML holds (TAB, LF, CR, CR LF) reads back as given
// by the script's reader, anything else is a script error naming it; a
// comment that cannot be one ("--" inside, "-" at its end) and a name with
// a stray ":" are refused too.
// Whatever the script did, the file it leaves is one the reader takes.
void TestExchangeFileModules::xmlWriterRoundTripsEveryControlCharacter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c0.xml");
    Scripts s;
    s.engine.globalObject().setProperty("path", path);
    // Texts 0 to 31 hold the control character of that code between 'a' and 'b'; 32 to 36 are the
    // extra ones. Each is written into an element named after the way and the text, so e0_9 is TAB
    // through writeCharacters() and e3_35 is 'a]]>b\rc' through writeCDATA(). The element is
    // opened inside the try but closed after it, so a refused text leaves an empty element and the
    // document stays balanced.
    const QString written = s.run(R"js(
        xml.importObjects('XMLWRITER');
        var f = new FileObject(path, 'WriteOnly');
        var w = new XmlStreamWriter(f);
        var texts = [];
        for (var c = 0; c < 32; ++c) texts.push('a' + String.fromCharCode(c) + 'b');
        texts.push('a\r\nb', '\r', '\r\n\r\n', 'a]]>b\rc', 'a\rb]]>');
        var methods = ['characters', 'textElement', 'attribute', 'cdata', 'comment'];
        var out = [];
        w.writeStartDocument();
        w.writeStartElement('все');
        for (var m = 0; m < methods.length; ++m) {
            for (var i = 0; i < texts.length; ++i) {
                var t = texts[i];
                try {
                    w.writeStartElement('e' + m + '_' + i);
                    if (methods[m] == 'characters') w.writeCharacters(t);
                    else if (methods[m] == 'textElement') w.writeTextElement('t', t);
                    else if (methods[m] == 'attribute') w.writeAttribute('v', t);
                    else if (methods[m] == 'cdata') w.writeCDATA(t);
                    else w.writeComment(t);
                } catch (e) {
                    out.push(methods[m] + ' ' + i + ': ' + e.message);
                }
                w.writeEndElement();
            }
        }
        var comments = ['a--b', 'a-', '-', 'a - b'];
        for (var k = 0; k < comments.length; ++k) {
            try { w.writeComment(comments[k]); } catch (e) { out.push('comment ' + comments[k] + ': ' + e.message); }
        }
        var names = [':a', 'a:', 'a:b:c', 'a::b'];
        for (var n = 0; n < names.length; ++n) {
            try { w.writeStartElement(names[n]); w.writeEndElement(); } catch (e) { out.push(e.message); }
        }
        w.writeStartElement('x'); w.writeAttribute('xml:lang', 'ru'); w.writeEndElement();
        w.writeEndDocument();
        f.close();
        out.join('\n');
    )js").toString();
    // Built in the order the script reports: way by way, and within a way by code. Of the 32 codes
    // 9, 10 and 13 are allowed, which leaves 29 errors for each of the five ways. Code 31 becomes
    // "1f", then "1F", then "001F".
    QStringList expected;
    for (const char *method : {"characters", "textElement", "attribute", "cdata", "comment"})
        for (int c = 0; c < 32; ++c)
            if (c != 9 && c != 10 && c != 13)
                expected << QStringLiteral("%1 %2: знак U+%3 недопустим в XML")
                                .arg(QLatin1String(method))
                                .arg(c)
                                .arg(QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    // The script also tries 'a - b'. It is missing here because a single hyphen inside a comment
    // is allowed.
    expected << QStringLiteral("comment a--b: «a--b» не может быть комментарием XML")
             << QStringLiteral("comment a-: «a-» не может быть комментарием XML")
             << QStringLiteral("comment -: «-» не может быть комментарием XML");
    // None of these names opens an element: the start throws first, so the writeEndElement()
    // behind it in the script is not reached and the root stays open for 'x'.
    for (const char *name : {":a", "a:", "a:b:c", "a::b"})
        expected << QStringLiteral("«%1» не является допустимым именем XML").arg(QLatin1String(name));
    QCOMPARE(written, expected.join(QLatin1Char('\n')));

    // The digit after "e" tells how the text was written and so how to get it back: 2 from the
    // attribute, 1 from the child 't', the others from the element's own text. Elements whose text
    // was refused are empty and are left out: v is undefined, no child starts, or the text is ''.
    // Comments, way 4, are no element text and are read just to move on. The first letter keeps
    // the root and 'x' out.
    const QString read = s.run(R"js(
        xml.importObjects('XMLREADER');
        var r = new XmlStreamReader(new FileObject(path, 'readonly'));
        var got = {};
        while (!r.atEnd()) {
            if (r.readNext() != 4 || r.name().charAt(0) != 'e') continue;
            var name = r.name(), m = Number(name.split('_')[0].substr(1));
            if (m == 2) { var v = r.attributes().v; if (v !== undefined) got[name] = v; r.skipCurrentElement(); }
            else if (m == 1) { if (r.readNextStartElement() && r.name() == 't') got[name] = r.readElementText(); }
            else { var text = r.readElementText(1); if (m != 4 && text != '') got[name] = text; }
        }
        var out = [];
        for (var k in got) out.push(k + '=' + escape(got[k]));
        out.sort();
        out.push('error=' + r.hasError() + ' ' + r.errorString());
        out.join('\n');
    )js").toString();
    // What reads back: texts 9 (TAB), 10 (LF), 13 (CR) and 32.. (CR LF and
    // the rest) of the first four ways, exactly as the script gave them.
    const QStringList kept = {QStringLiteral("a%09b"), QStringLiteral("a%0Ab"), QStringLiteral("a%0Db"),
                              QStringLiteral("a%0D%0Ab"), QStringLiteral("%0D"), QStringLiteral("%0D%0A%0D%0A"),
                              QStringLiteral("a%5D%5D%3Eb%0Dc"), QStringLiteral("a%0Db%5D%5D%3E")};
    // Goes in step with the list above, place by place: index 9 belongs to "a%09b" and index 36 to
    // "a%0Db%5D%5D%3E". An entry added to one list needs its partner in the other.
    const QList<int> keptIndex = {9, 10, 13, 32, 33, 34, 35, 36};
    QStringList expectedRead;
    for (int m = 0; m < 4; ++m)
        for (int i = 0; i < keptIndex.size(); ++i)
            expectedRead << QStringLiteral("e%1_%2=%3").arg(m).arg(keptIndex.at(i)).arg(kept.at(i));
    // Both sides are sorted as text, so e0_10 comes before e0_9. The error line is added after the
    // sorting here because the script does so too. It ends in a space because the empty
    // errorString() follows the space.
    expectedRead.sort();
    expectedRead << QStringLiteral("error=false ");
    QCOMPARE(read, expectedRead.join(QLatin1Char('\n')));
}

// A name's prefix must be declared ("xmlns:p" on the element or an
// ancestor; "xml" always is): a reader refuses the file otherwise. A text
// element with an undeclared prefix is refused before anything is written;
// an element whose start tag closes without the declaration is refused at
// the next call, and since its start is written, the file is dropped at
// the close and the writer tells why.
void TestExchangeFileModules::xmlWriterRefusesAnUndeclaredPrefix()
{
    QTemporaryDir dir;
    Scripts s;
    s.engine.globalObject().setProperty("good", dir.filePath("good.xml"));
    s.engine.globalObject().setProperty("bad", dir.filePath("bad.xml"));
    // In the good file "xs" is declared on the root, so the elements and attributes below it may
    // use it, and the refused 'p:x' leaves no trace: close() answers true. In the bad file
    // writeStartElement('q:y') cannot be refused yet, as writeAttribute() could still bring the
    // declaration. writeCharacters() closes the start tag, so it is the call that throws; from
    // then on the answers are false.
    QCOMPARE(s.run(R"js(
        xml.importObjects('XMLWRITER');
        xml.importObjects('XMLREADER');
        var f = new FileObject(good, 'WriteOnly');
        var w = new XmlStreamWriter(f);
        var out = [];
        w.writeStartDocument();
        w.writeStartElement('xs:schema');
        w.writeAttribute('xmlns:xs', 'http://www.w3.org/2001/XMLSchema');
        w.writeTextElement('xs:element', 'a');
        w.writeStartElement('b'); w.writeAttribute('xml:lang', 'ru'); w.writeAttribute('xs:type', 't');
        w.writeEndElement();
        try { w.writeTextElement('p:x', '1'); } catch (e) { out.push(e.message); }
        w.writeEndDocument();
        out.push(f.close());
        var r = new XmlStreamReader(new FileObject(good, 'readonly'));
        var texts = [];
        while (!r.atEnd()) if (r.readNext() == 4 && r.name() == 'element') texts.push(r.readElementText());
        out.push(texts.join(','), r.hasError());

        var g = new FileObject(bad, 'WriteOnly');
        var v = new XmlStreamWriter(g);
        v.writeStartElement('q:y');
        v.writeAttribute('a', '1');
        try { v.writeCharacters('z'); } catch (e) { out.push(e.message); }
        out.push(v.writeEndElement(), v.errorString(), g.close());
        out.join('|');
    )js").toString(),
             QStringLiteral("префикс «p» имени «p:x» не объявлен|true|a|false|префикс «q» имени «q:y» не объявлен|false|"
                            "Не удалось записать файл «%1»: префикс «q» имени «q:y» не объявлен|false")
                 .arg(dir.filePath("bad.xml")));
    // One refused call does not spoil a file as long as nothing of it was written. The other file
    // already had the start of 'q:y' in it, so no file may exist under its name.
    QVERIFY(QFile::exists(dir.filePath("good.xml")));
    QVERIFY(!QFile::exists(dir.filePath("bad.xml")));
}

// A script's XML and CSV writers on a device that refuses their bytes
// (/dev/full, a full small filesystem, one with 4 KB left): every call
// from the refused one on answers false, the writer and its file tell the
// system's reason, and the closing leaves no cut file under the name.
void TestExchangeFileModules::scriptWritersTellARefusedWrite_data()
{
    // Six rows, each kind with each place, named like "xml on full disk". The place's text also
    // steers the test: "/dev/full" is used as the path itself, the other two ask for a small
    // filesystem.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("where");
    for (const char *kind : {"xml", "csv"})
        for (const char *where : {"/dev/full", "full disk", "4 KB left"})
            QTest::newRow(qPrintable(QStringLiteral("%1 on %2").arg(QLatin1String(kind), QLatin1String(where))))
                << QString::fromLatin1(kind) << QString::fromLatin1(where);
}

void TestExchangeFileModules::scriptWritersTellARefusedWrite()
{
    QFETCH(QString, kind);
    QFETCH(QString, where);
    // Stays null for /dev/full, and the end of the test relies on that to know whether there is a
    // directory to look into. Declared before the Scripts, the disk outlives the engine and the
    // files its scripts opened.
    std::unique_ptr<FullDisk> disk;
    QString path = QStringLiteral("/dev/full");
    if (where != path) {
        disk.reset(new FullDisk);
        if (!disk->isValid())
            QSKIP(qPrintable(disk->reason()));
        // The argument is the room to leave, in bytes: 0 refuses the very first write, 4096 takes
        // some writes and then stops.
        QVERIFY(disk->fill(where == QLatin1String("full disk") ? 0 : 4096));
        path = disk->filePath(QStringLiteral("выгрузка.") + kind);
    }
    Scripts s;
    s.engine.globalObject().setProperty("path", path);
    // The answers of the writing calls (t/f), then the writer's and the
    // file's words after the close.
    const QString script = kind == QLatin1String("xml") ? QStringLiteral(R"js(
        xml.importObjects('XMLWRITER');
        var f = new FileObject(path, 'WriteOnly');
        var w = new XmlStreamWriter(f);
        var answers = [w.writeStartDocument(), w.writeStartElement('товары')];
        for (var i = 0; i < 200; ++i) {
            answers.push(w.writeStartElement('товар'), w.writeAttribute('код', String(i)),
                         w.writeTextElement('наименование', 'Гвозди строительные, ящик ' + i),
                         w.writeComment('строка ' + i), w.writeCDATA('x < y'), w.writeCharacters('.'),
                         w.writeEndElement());
        }
        answers.push(w.writeEndDocument());
        var words = [w.hasError(), w.errorString(), f.close(), f.errorString()];
        answers.map(function (a) { return a ? 't' : 'f'; }).join('') + '|' + words.join('|');
    )js")
                                                        : QStringLiteral(R"js(
        csv.importObjects('CSVOBJECTS');
        var w = new CsvWriter(path, ';', '"');
        var answers = [w.open(), w.writeHeaders(['Код', 'Наименование'])];
        for (var i = 0; i < 300; ++i) {
            answers.push(w.writeValues([String(i), 'Гвозди строительные, ящик ' + i]));
            w.setValue('Код', String(i));
            answers.push(w.writeRow());
        }
        var words = [w.hasError(), w.errorString(), w.close(), w.errorString()];
        answers.map(function (a) { return a ? 't' : 'f'; }).join('') + '|' + words.join('|');
    )js");
    // The script's text has five fields: the string of t and f, then hasError(), errorString(),
    // the answer of close() and errorString() once more. XML gives 2 + 200 * 7 + 1 = 1403 answers,
    // CSV 2 + 300 * 2 = 602.
    const QStringList result = s.run(script).toString().split(QLatin1Char('|'));
    QCOMPARE(result.size(), 5);
    const QString answers = result.at(0);
    // Writes taken while there was room, then refused ones only.
    QVERIFY2(answers.contains(QLatin1Char('f')), qPrintable(answers));
    // Cuts the answers at the first f and looks for a t behind it: "ttfff" passes, "ttftf" fails.
    // A later call that succeeded would mean a file with a gap in its middle.
    QVERIFY2(!answers.mid(answers.indexOf(QLatin1Char('f'))).contains(QLatin1Char('t')), qPrintable(answers));
    // With 4 KB left the first two calls must succeed. With no room the kinds differ: the first
    // XML call already writes and answers f, while the CSV's open() writes nothing and answers t,
    // so its headers are the first to be refused.
    if (where == QLatin1String("4 KB left"))
        QVERIFY2(answers.startsWith(QLatin1String("tt")), qPrintable(answers));
    else
        QVERIFY2(answers.startsWith(kind == QLatin1String("xml") ? QLatin1String("f") : QLatin1String("tf")),
                 qPrintable(answers));
    // The writer and the closed file must give the same words: the file's name and the system's
    // own reason.
    const QString told = QStringLiteral("Не удалось записать файл «%1»: No space left on device").arg(path);
    QCOMPARE(result.at(1), QStringLiteral("true"));
    QCOMPARE(result.at(2), told);
    QCOMPARE(result.at(3), QStringLiteral("false"));
    QCOMPARE(result.at(4), told);
    // For the small filesystem an empty directory shows that neither the cut file nor any helper
    // file was left behind.
    if (disk)
        QCOMPARE(disk->entries(), QStringList());
}

// A script's XML or CSV file written over an older one: while it is being
// written the older file stays as it was, and the new one takes its place,
// with its mode, only once closed whole. A disk that refuses part of it (no
// room, 4 KB left) leaves the older file and nothing beside it. Before, the
// opening emptied the older file and the close removed what was left.
void TestExchangeFileModules::scriptWritersKeepTheFileTheyReplace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("left"); // -1: room enough
    for (const char *kind : {"xml", "csv"}) {
        const QString k = QString::fromLatin1(kind);
        QTest::newRow(qPrintable(k + QStringLiteral(", room"))) << k << qint64(-1);
        QTest::newRow(qPrintable(k + QStringLiteral(", no room"))) << k << qint64(0);
        QTest::newRow(qPrintable(k + QStringLiteral(", 4 KB left"))) << k << qint64(4096);
    }
}

void TestExchangeFileModules::scriptWritersKeepTheFileTheyReplace()
{
    QFETCH(QString, kind);
    QFETCH(qint64, left);
    FullDisk disk(1024);
    if (!disk.isValid())
        QSKIP(qPrintable(disk.reason()));
    // The same path is used for the older file, for the script's writer and for the reading back,
    // so the name stands for one file at a time and the checks see which of the two it is.
    const QString path = disk.filePath(QStringLiteral("выгрузка.") + kind);
    const QByteArray older = "an older file\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(older), qint64(older.size()));
    }
    // The mode is set explicitly, to reading and writing for the owner and reading for the group.
    // The mode of a newly created file could differ, so finding this one at the end shows that it
    // was taken over from the older file.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // The disk is filled only now, because the older file needed room itself. With -1 it is not
    // filled and the script's file fits.
    if (left >= 0)
        QVERIFY(disk.fill(left));
    Scripts s;
    s.engine.globalObject().setProperty("path", path);
    // What the file holds halfway, then the close's answer.
    const QString script = kind == QLatin1String("xml") ? QStringLiteral(R"js(
        xml.importObjects('XMLWRITER');
        var f = new FileObject(path, 'WriteOnly');
        var w = new XmlStreamWriter(f);
        w.writeStartDocument();
        w.writeStartElement('товары');
        for (var i = 0; i < 200; ++i)
            w.writeTextElement('товар', 'Гвозди строительные, ящик ' + i);
        var halfway = readBack(path);
        w.writeEndDocument();
        halfway + '|' + f.close();
    )js")
                                                        : QStringLiteral(R"js(
        csv.importObjects('CSVOBJECTS');
        var w = new CsvWriter(path, ';', '"');
        w.open();
        w.writeHeaders(['Код', 'Наименование']);
        for (var i = 0; i < 300; ++i)
            w.writeValues([String(i), 'Гвозди строительные, ящик ' + i]);
        var halfway = readBack(path);
        halfway + '|' + w.close();
    )js");
    // Gives the script a function that opens the path on its own, separate from the writer, and so
    // sees what any other reader would see at that moment. It has to be installed before the
    // script runs, since both scripts call it halfway. The plus sign turns the lambda into the
    // plain function pointer newFunction() takes.
    s.engine.globalObject().setProperty(
        "readBack", s.engine.newFunction(+[](QScriptContext *context, QScriptEngine *) -> QScriptValue {
            QFile file(context->argument(0).toString());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
        }));
    const QStringList result = s.run(script).toString().split(QLatin1Char('|'));
    QCOMPARE(result.size(), 2);
    QCOMPARE(result.at(0), QString::fromUtf8(older));
    // Holds for all rows: after the close exactly one entry is left, whether the new file took the
    // name or was given up.
    QCOMPARE(disk.entries(), QStringList{QFileInfo(path).fileName()});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray now = file.readAll();
    if (left >= 0) {
        QCOMPARE(result.at(1), QStringLiteral("false"));
        QCOMPARE(now, older);
    } else {
        QCOMPARE(result.at(1), QStringLiteral("true"));
        // The size and the text together show a whole file: more than 8192 bytes is at least twice
        // the room of the 4 KB rows, and "ящик 199" is the last item of the XML and lies well into
        // the CSV.
        QVERIFY2(now.size() > 8192 && now.contains("ящик 199"), now.left(200).constData());
        // The mask leaves out the bits Qt adds for the user running the test, which are not part
        // of the mode set above. The bits for others stay in it, so a mode that became wider for
        // them is noticed.
        QCOMPARE(int(QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                       | QFile::ReadOther | QFile::WriteOther)),
                 int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    }
}

// The script's reader is outside XML's reader too (a protocol's load script
// reads the file it is given): a DTD that declares anything is refused
// before the first token, so no entity is expanded (the bomb of 844 KB took
// the reader to 1.95 GB and an abort); the file's text and a text argument
// alike. A bare DOCTYPE and a malformed text read as before.
void TestExchangeFileModules::xmlReaderRefusesADeclaringDtd_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    // The fields are hasError(), the error's text and the number of elements begun. The 0 at the
    // end matters as much as the error: the refusal must come before the root element starts.
    const QString refused = QStringLiteral("true|") + OutsideXml::dtdRefusedMessage() + QStringLiteral("|0");
    // The entity is 4,000 characters long and used 1,000 times, so some 7 KB of text would grow to
    // 4,000,000 characters if it were expanded.
    QTest::newRow("entity used 1,000 times")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"" + QByteArray(4000, 'A') + "\">]>\n<r>"
               + QByteArray("&a;").repeated(1000) + "</r>"
        << refused;
    QTest::newRow("external entity") << QByteArray("<!DOCTYPE r [<!ENTITY e SYSTEM \"/etc/hostname\">]><r>&e;</r>")
                                     << refused;
    QTest::newRow("external subset") << QByteArray("<!DOCTYPE r SYSTEM \"r.dtd\"><r/>") << refused;
    QTest::newRow("bare doctype") << QByteArray("<!DOCTYPE r><r>x</r>") << QStringLiteral("false||1");
    QTest::newRow("no doctype") << QByteArray("<r><a>x</a></r>") << QStringLiteral("false||2");
    // The error comes from the parser and not from the DTD check, so the count is 2: both r and a
    // began before the wrong end tag.
    QTest::newRow("malformed") << QByteArray("<r><a></r>") << QStringLiteral("true|Opening and ending tag mismatch.|2");
}

void TestExchangeFileModules::xmlReaderRefusesADeclaringDtd()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("in.xml");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closing brings the buffered bytes to the file, which the script's FileObject opens by name
    // below.
    file.close();
    Scripts s;
    s.engine.globalObject().setProperty("path", path);
    // The same document also goes in as a string, because XmlStreamReader takes a file or a text
    // and both ways must meet the same check.
    s.engine.globalObject().setProperty("text", QString::fromUtf8(text));
    // The error, its text and how many elements began.
    const QString script = QStringLiteral(R"js(
        xml.importObjects('XMLREADER');
        function readAll(r) {
            var elements = 0;
            while (!r.atEnd()) {
                if (r.readNext() == 4) ++elements;
            }
            return r.hasError() + '|' + (r.hasError() ? r.errorString() : '') + '|' + elements;
        }
        [readAll(new XmlStreamReader(new FileObject(path, 'readonly'))), readAll(new XmlStreamReader(text))].join('#');
    )js");
    // Both ways must give the same answer, so the expected text stands twice with '#' between: for
    // the bare DOCTYPE "false||1#false||1".
    QCOMPARE(s.run(script).toString(), expected + QLatin1Char('#') + expected);
}

// A script writes rows with a tab separator, quotes and an empty last
// field; Python's csv module and the script's reader see the same rows.
void TestExchangeFileModules::csvRoundTripParsedByPython()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("script.csv");
    Scripts s;
    s.engine.globalObject().setProperty("path", path);
    // The raw string leaves '\\t' to the script, which makes of it a backslash and a t: two
    // characters that the writer has to understand as a tab. The '\t' inside the name is a real
    // tab, so that field needs quotes, and so do the line feeds in each fourth row.
    const QVariant opened = s.run(R"js(
        csv.importObjects('CSVOBJECTS');
        var w = new CsvWriter(path, '\\t', '"', 'unix');
        var ok = w.open();
        w.writeHeaders(['Код', 'Имя', 'Пусто']);
        for (var i = 0; i < 300; ++i) {
            w.setValue('Код', i);
            w.setValue('Имя', 'имя "' + i + '"\tс табом' + (i % 4 == 0 ? '\nи строкой' : ''));
            w.writeRow();
        }
        w.writeValues(['x', '', '']);
        w.close();
        ok;
    )js");
    // The script ends with "ok;" to hand back the answer of open(), not that of close().
    QCOMPARE(opened.toBool(), true);
    // newline='' stops Python from translating line ends before its csv module sees them, which
    // would alter the line feeds inside quoted fields. From here on "python" is this output and
    // hides the function of the same name.
    const QByteArray python = runPython(QStringLiteral(
        "import csv,json,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),delimiter='\\t',quotechar='\"'))\n"
        "sys.stdout.write(json.dumps(rows,ensure_ascii=False))\n"), {path});
    QVERIFY(!python.isEmpty());
    // The reader keeps its file open although the script dropped the file
    // object and the collector ran.
    s.run(R"js(var r = new CsvReader(new FileObject(path, 'READONLY'), '\\t', '"');)js");
    s.engine.collectGarbage();
    // The reader was made in an earlier run() and is found again as a global. JSON carries the
    // rows across, so the script's and Python's results can be compared as nested arrays without a
    // parser of the test's own.
    const QString script = s.run(R"js(
        var rows = [];
        while (!r.atEnd()) rows.push(r.readNext());
        JSON.stringify(rows);
    )js").toString();
    const QJsonArray byPython = QJsonDocument::fromJson(python).array();
    const QJsonArray byScript = QJsonDocument::fromJson(script.toUtf8()).array();
    // One header row, 300 rows from the loop and the one from writeValues(). A line feed inside a
    // quoted field that was taken for the end of a row would raise the number.
    QCOMPARE(byPython.size(), 302);
    QCOMPARE(byScript, byPython);
    // Row 1 is the loop's i = 0, which has everything at once: quotes, the separator and, as 0 % 4
    // is 0, a line feed. Row 301 shows that empty fields at the end of a row are kept.
    QCOMPARE(byPython.at(1).toArray().at(1).toString(), QString::fromUtf8("имя \"0\"\tс табом\nи строкой"));
    QCOMPARE(byPython.at(301).toArray(), (QJsonArray{"x", "", ""}));
}

void TestExchangeFileModules::excelFormatObject()
{
    Scripts s;
    // The format belongs to the test and the script gets a wrapper around it, so what the script
    // sets can be looked at from C++ as well.
    ExcelFormatScriptObject format;
    s.engine.globalObject().setProperty("f", s.engine.newQObject(&format));
    // Colours reach the script as one number, 0xAARRGGBB: 4278190080 is 0xFF000000, opaque black,
    // and 4294901760 below is 0xFFFF0000, opaque red. They are larger than a signed 32-bit integer
    // holds, hence the comparison as double.
    QCOMPARE(s.run("f.fontBold() + '|' + f.fontColor(0)").toString(), QString("false|4278190080"));
    QCOMPARE(s.run("f.setFontColor('#ff0000'); f.fontColor(0)").toDouble(), 4294901760.0);
    // The three-number form must be the same as the four-number one with an alpha of 255.
    QCOMPARE(s.run("f.setFontColor(0, 128, 255); var a = f.fontColor(0); f.setFontColor(0, 128, 255, 255);"
                   "a == f.fontColor(0)").toBool(), true);
    // Setting the border as a whole reaches the four sides and leaves the diagonal at 0.
    QCOMPARE(s.run("f.setBorderStyle(1); [f.leftBorderStyle(), f.rightBorderStyle(), f.topBorderStyle(),"
                   "f.bottomBorderStyle(), f.diagonalBorderStyle()].join()").toString(), QString("1,1,1,1,0"));
    // Setting the pattern's foreground must not touch its background, which stays at opaque black.
    QCOMPARE(s.run("f.setPatternForegroundColor('#00ff00'); f.patternBackgroundColor(0)").toDouble(), 4278190080.0);
    QCOMPARE(s.run("f.setTextWarp(true); f.textWrap()").toBool(), true);
    // A name that is no colour does not keep the previous one: the answer goes back to opaque
    // black.
    QCOMPARE(s.run("f.setFontColor('no such colour'); f.fontColor(0)").toDouble(), 4278190080.0);
    QCOMPARE(format.format().textWrap(), true);
    int slotCount = 0;
    // Counting from methodOffset() leaves out what QObject brings along, and the filter leaves out
    // methods that are not slots. A slot added to the class or removed from it needs the number
    // below changed.
    for (int i = format.metaObject()->methodOffset(); i < format.metaObject()->methodCount(); ++i)
        slotCount += format.metaObject()->method(i).methodType() == QMetaMethod::Slot;
    QCOMPARE(slotCount, 78);
}

// A template block under a defined name is read, its placeholders filled
// and written three times below with formats, sizes and a merge; openpyxl
// reads the result and LibreOffice converts it.
void TestExchangeFileModules::excelTemplateFilledByDefinedName()
{
    if (!hasOpenpyxl())
        QSKIP("python3-openpyxl is not installed");
    QTemporaryDir dir;
    const QString templatePath = dir.filePath("template.xlsx");
    const QString outPath = dir.filePath("filled.xlsx");
    // The block is A1:B2 under the name 'Блок': a bold name, a yellow total and a merged line with
    // the total inside a sentence. Column A is 25 wide and row 1 is 30 high. These are the values
    // looked for again in the filled workbook.
    QVERIFY(!runPython(QStringLiteral(
        "import openpyxl,sys\n"
        "from openpyxl.styles import Font, PatternFill\n"
        "from openpyxl.workbook.defined_name import DefinedName\n"
        "wb=openpyxl.Workbook(); ws=wb.active; ws.title='Шаблон'\n"
        "ws['A1']='#name#'; ws['A1'].font=Font(bold=True)\n"
        "ws['B1']='#total#'; ws['B1'].fill=PatternFill('solid', fgColor='FFFF00')\n"
        "ws['A2']='Итого: #total# руб.'; ws.merge_cells('A2:B2')\n"
        "ws.column_dimensions['A'].width=25; ws.row_dimensions[1].height=30\n"
        "wb.defined_names.append(DefinedName('Блок', attr_text=\"'Шаблон'!$A$1:$B$2\"))\n"
        "wb.save(sys.argv[1]); print('ok')\n"), {templatePath}).isEmpty());

    Scripts s;
    s.engine.globalObject().setProperty("templatePath", templatePath);
    s.engine.globalObject().setProperty("outPath", outPath);
    // The copies start in rows 4, 7 and 10 (4 + 3 * i) with totals of 12.5, 25 and 37.5, and the
    // second line of each is merged in rows 5, 8 and 11. The same block is filled three times,
    // which works because the fill returns a new block and leaves the placeholders in this one.
    const QVariant saved = s.run(R"js(
        excel.importObjects('EXCELOBJECT');
        var doc = new ExcelDocObject(templatePath);
        var block = doc.getRangeData('defineName', 'Блок');
        var names = ['Чай', 'Кофе', 'Какао'];
        for (var i = 0; i < 3; ++i) {
            var filled = doc.replaceRangeDataPlaceholders(block, {name: names[i], total: 12.5 * (i + 1)});
            doc.setRangeData(filled, 4 + 3 * i, 1);
            doc.mergeCells(5 + 3 * i, 1, 5 + 3 * i, 2);
        }
        doc.saveAs(outPath);
    )js");
    // Compared as text so that a script error shows up in the failure message with its "THROWN: "
    // text, where a comparison as bool would just say false.
    QCOMPARE(saved.toString(), QString("true"));

    // %r prints a string with quotes and a number without them, so 12.5 shows that a cell holding
    // nothing but the placeholder received a number. The first cell of row 7 belongs to the second
    // copy, and the height of that row shows that the sizes travelled with the block.
    const QString report = QString::fromUtf8(runPython(QStringLiteral(
        "import openpyxl,sys\n"
        "wb=openpyxl.load_workbook(sys.argv[1]); ws=wb.active\n"
        "out=[]\n"
        "for r in (4,7,10):\n"
        "    out.append('%s/%r/%s/%s/%s' % (ws.cell(r,1).value, ws.cell(r,2).value, ws.cell(r+1,1).value,"
        " ws.cell(r,1).font.b, ws.cell(r,2).fill.fgColor.rgb))\n"
        "out.append(','.join(sorted(str(m) for m in ws.merged_cells.ranges)))\n"
        "out.append('%s/%s' % (ws.column_dimensions['A'].width, ws.row_dimensions[7].height))\n"
        "print('\\n'.join(out))\n"), {outPath})).trimmed();
    // The merges are sorted as text, so A11:B11 comes first. A2:B2 is the template's own, which
    // must still be there beside the three new ones.
    QCOMPARE(report.split('\n'),
             (QStringList{QString::fromUtf8("Чай/12.5/Итого: 12.5 руб./True/00FFFF00"),
                          QString::fromUtf8("Кофе/25/Итого: 25 руб./True/00FFFF00"),
                          QString::fromUtf8("Какао/37.5/Итого: 37.5 руб./True/00FFFF00"),
                          "A11:B11,A2:B2,A5:B5,A8:B8", "25.0/30.0"}));

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice (libreoffice-calc-nogui) is not installed");
    QProcess convert;
    convert.setWorkingDirectory(dir.path());
    // A profile of its own inside the temporary directory keeps the conversion apart from the
    // user's settings and from an instance that is already running. In the filter options 44 and
    // 34 are the codes of the comma and the double quote, and 76 is LibreOffice's number for
    // UTF-8, which the decoding below expects.
    convert.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath("lo"),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                            QStringLiteral("--outdir"), dir.path(), outPath});
    QVERIFY(convert.waitForFinished(180000));
    QCOMPARE(convert.exitCode(), 0);
    QFile csv(dir.filePath("filled.csv"));
    // The exit code alone does not prove that a file was written, so the file is opened as a
    // separate check with a message of its own.
    QVERIFY2(csv.open(QIODevice::ReadOnly), "LibreOffice wrote no CSV");
    const QString text = QString::fromUtf8(csv.readAll());
    QVERIFY2(text.contains(QString::fromUtf8("Какао,37.5")), qPrintable(text));
}

void TestExchangeFileModules::excelCellsSizesAndMerges()
{
    QTemporaryDir dir;
    Scripts s;
    s.engine.globalObject().setProperty("path", dir.filePath("cells.xlsx"));
    // The later parts rely on the earlier ones: selectSheet('Второй') changes the sheet the
    // document works on, so the write to 2, 2 and the four limits after it concern the new sheet
    // and not the one with the heading. The format from getDefaultFormat() is changed and then
    // handed over as the cell's format, and mergeCells() works on the cell already written.
    const QString result = s.run(R"js(
        excel.importObjects('EXCELOBJECT');
        var doc = new ExcelDocObject();
        var out = [];
        var empty = doc.read(3, 4);
        out.push(empty.cellValue === '' && empty.cellView === '' && empty.row == 3 && empty.column == 4);
        out.push(doc.getColumnWidth(2), doc.getRowHeight(2));
        doc.setColumnWidth(2, 10.7); doc.setRowHeight(2, 20.9);
        out.push(doc.getColumnWidth(2), doc.getRowHeight(2));
        var f = doc.getDefaultFormat(); f.setFontBold(true); f.setHorizontalAlignment(1);
        doc.write({cellValue: 'Шапка', cellFormat: f}, 1, 1);
        out.push(doc.mergeCells(1, 1, 1, 3));
        var merged = doc.read(1, 1).cellFormat;
        out.push(merged.fontBold(), merged.horizontalAlignment(), merged.verticalAlignment());
        var list = doc.getRangeList('range', 2, 1, 3, 2);
        out.push(list.length, list[1][1].row, list[1][1].column);
        out.push(doc.getRangeList('range', 3, 1, 2, 1).length, doc.getRangeList('range', 1, 2, 2, 1)[0].length);
        var odd = doc.getRangeList('nothing', 1);
        out.push(odd.length, odd[0].length, odd[0][0].row);
        var handle = doc.getColumnFormat(2);
        out.push(doc.setColumnFormat(3, handle));
        out.push(doc.addSheet('Второй'), doc.selectSheet('Второй'), doc.deleteSheet('Нет'));
        doc.write({cellValue: 7, cellFormat: doc.getDefaultFormat()}, 2, 2);
        out.push(doc.firstRow(), doc.lastRow(), doc.firstColumn(), doc.lastColumn());
        var replaced = doc.replaceRangeListPlaceholders([[{cellValue: 7}, {cellValue: '#a#'}, {cellValue: '#b#'}]],
                                                        {a: 1, b: 2.5});
        out.push(typeof replaced[0][0].cellValue, typeof replaced[0][1].cellValue, typeof replaced[0][2].cellValue);
        out.push(doc.replaceRangeDataPlaceholders({}, {a: 1}).rowList.length);
        out.push(doc.defineName('Имя', 'Второй!$A$1:$B$2'), doc.getDefineNameFormulaByName('Имя'));
        out.push(doc.saveAs(path));
        out.join('|');
    )js").toString();
    // Sizes lose their fraction: 10.7 becomes 10 and 20.9 becomes 20. The alignment set to 1 reads
    // as 2 after the merge, so merging sets its own. A range from row 3 to row 2 gives no rows,
    // and one from column 2 to column 1 gives a row without cells. An unknown kind of range gives
    // a single cell with row 0. In the placeholder list 7 and the filled 1 come back as strings,
    // while 2.5 is a number.
    QCOMPARE(result, QString::fromUtf8("true|8.43|15|10|20|true|true|2|1|2|3|2|0|0|1|1|0|true|true|true|false|2|2|2|2|"
                                       "string|string|number|0|true|Второй!$A$1:$B$2|true"));
}

// A script's workbook the disk refuses is a false answer and the workbook
// it was to replace stays as it was, nothing left beside it: the save used
// to empty the old file first (to see that it could be written), so a full
// disk lost it. A file that cannot be made is still thrown.
void TestExchangeFileModules::excelSaveTheDiskRefusesKeepsTheOldFile()
{
    FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.reason()));
    const QString target = disk.filePath(QStringLiteral("book.xlsx"));
    const QByteArray old = "the old workbook";
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), qint64(old.size()));
    }
    // The old file must be on the disk before it is filled, since it would find no room
    // afterwards.
    QVERIFY(disk.fill());
    Scripts s;
    s.engine.globalObject().setProperty("path", target);
    // The script's value is the answer of saveAs(). Writing the cell before it happens in memory
    // and does not need the disk.
    QCOMPARE(s.run(R"js(
        excel.importObjects('EXCELOBJECT');
        var doc = new ExcelDocObject();
        doc.write({cellValue: 'Чай', cellFormat: doc.getDefaultFormat()}, 1, 1);
        doc.saveAs(path);
    )js"), QVariant(false));
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
    // The exact list of entries also catches a helper file left beside the workbook, which the
    // check of the old bytes would not see.
    QCOMPARE(disk.entries(), QStringList{QStringLiteral("book.xlsx")});
}

// The block a placeholder fill returns is a copy of the template's block
// to its depth: a script that changes the copy's sizes (or another entry
// of its own) leaves the template block, and so every later copy, as read.
void TestExchangeFileModules::aFilledBlockIsACopyOfItsTemplate()
{
    Scripts s;
    // The changes go two and three levels deep, to rangeSizes.rows[0].height for example, where a
    // copy of the outer object alone would still share its inner ones with the template. "extra"
    // is a property the script itself added, so entries the module does not know must be copied as
    // well.
    const QString result = s.run(R"js(
        excel.importObjects('EXCELOBJECT');
        var doc = new ExcelDocObject();
        doc.write({cellValue: '#x#', cellFormat: doc.getDefaultFormat()}, 1, 1);
        var data = doc.getRangeData('range', 1, 1, 1, 1);
        data.extra = {note: 'шаблон'};
        var filled = doc.replaceRangeDataPlaceholders(data, {x: 1});
        filled.rangeSizes.rows[0].height = 40;
        filled.rangeSizes.columns[0].width = 30;
        filled.extra.note = 'копия';
        var again = doc.replaceRangeDataPlaceholders(data, {x: 2});
        [filled.rangeSizes === data.rangeSizes, data.rangeSizes.rows[0].height, data.rangeSizes.columns[0].width,
         data.extra.note, again.rangeSizes.rows[0].height, again.rangeSizes.rows[0].rowNumber, filled.extra.note,
         filled.rowList[0][0].cellValue, again.rowList[0][0].cellValue, data.rowList[0][0].cellValue].join('|');
    )js").toString();
    // The copy's 40 and 30 do not show: the template's block still has 15, 8.43 and 'шаблон', and
    // the second fill starts again from 15 and row number 1. Each fill has its own value, 1 and 2,
    // while the template keeps #x#.
    QCOMPARE(result, QString::fromUtf8("false|15|8.43|шаблон|15|1|копия|1|2|#x#"));
}

void TestExchangeFileModules::tableReaders()
{
    QTemporaryDir dir;
    // A number that stands for no reader gives null, so callers have to check the result. Further
    // down 0 gives the reader for workbooks.
    QVERIFY(zvxchange::ExchangeDataReaderCreator::createReader(2) == nullptr);
    // Column numbers start at 1, so 0 has no title. Z is 26 and ZZ is 26 * 26 + 26 = 702, which
    // makes 27 the first title of two letters and 703 the first of three.
    QCOMPARE(zvxchange::ExchangeTableDataModel::convertToTitle(0), QString());
    QCOMPARE(zvxchange::ExchangeTableDataModel::convertToTitle(27), QString("AA"));
    QCOMPARE(zvxchange::ExchangeTableDataModel::convertToTitle(703), QString("AAA"));

    const QString csvPath = dir.filePath("t.csv");
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    // The rows have 2, 5, 3 and no fields. The table takes its width from the longest, 5, and the
    // blank line counts as a row, while the line end that closes the file does not add another: 4
    // rows.
    csv.write("a\tb\r\n1\t2\t3\t4\t5\r\nx\ty\tz\r\n\r\n");
    csv.close();
    QScopedPointer<zvxchange::IExchangeDataReader> csvReader(
        zvxchange::ExchangeDataReaderCreator::createReader(zvxchange::ExchangeDataReaderCreator::CSV));
    // Without a file name there is no model, not even an empty one.
    QVERIFY(!csvReader->getModel({}));
    // The separator is given as a backslash and a t, two characters, and the reader has to turn
    // them into a tab as CsvWriter does for scripts.
    QScopedPointer<zvxchange::IExchangeDataModel> csvModel(
        csvReader->getModel({{QString::fromUtf8("ИмяФайла"), csvPath}, {QString::fromUtf8("Разделитель"), "\\t"}}));
    QVERIFY(csvModel);
    QCOMPARE(csvModel->getModel()->columnCount(), 5);
    QCOMPARE(csvModel->getModel()->rowCount(), 4);
    QCOMPARE(csvModel->getModel()->index(1, 4).data().toString(), QString("5"));
    QScopedPointer<zvxchange::IExchangeDataModel> limited(csvReader->getModel(
        {{QString::fromUtf8("ИмяФайла"), csvPath}, {QString::fromUtf8("ЗагрузитьСтрок"), 2}}));
    QCOMPARE(limited->getModel()->rowCount(), 2);

    // A workbook with a merged range and borders, made by our writer.
    const QString xlsxPath = dir.filePath("t.xlsx");
    {
        // The cell with the borders, row 3 and column 3, lies inside the merged range B2:D3. Its
        // format must reach the model even though the view shows the range as one cell.
        QXlsx::Document doc;
        QXlsx::Format border;
        border.setLeftBorderStyle(QXlsx::Format::BorderThin);
        border.setBottomBorderStyle(QXlsx::Format::BorderThick);
        border.setFontBold(true);
        doc.write(3, 3, QStringLiteral("угол"), border);
        doc.write(2, 2, QStringLiteral("слияние"));
        QVERIFY(doc.mergeCells(QXlsx::CellRange(2, 2, 3, 4)));
        QXlsx::Format date;
        date.setNumberFormatIndex(14);
        doc.write(1, 1, QDate(2026, 3, 5), date);
        QVERIFY(doc.saveAs(xlsxPath));
    }
    QScopedPointer<zvxchange::IExchangeDataReader> xlsxReader(zvxchange::ExchangeDataReaderCreator::createReader(0));
    QScopedPointer<zvxchange::IExchangeDataModel> xlsxModel(
        xlsxReader->getModel({{QString::fromUtf8("ИмяФайла"), xlsxPath}}));
    QVERIFY(xlsxModel);
    const QAbstractItemModel *model = xlsxModel->getModel();
    // The model counts from 0 and the sheet from 1, so index(1, 1) is B2. The user roles give the
    // columns a merged cell covers under +1 and the rows under +2: B2:D3 gives 3 and 2.
    QCOMPARE(model->index(0, 0).data().toString(), QString("05.03.2026"));
    QCOMPARE(model->index(1, 1).data(Qt::UserRole + 1).toInt(), 3);
    QCOMPARE(model->index(1, 1).data(Qt::UserRole + 2).toInt(), 2);
    // Role +3 tells the line style of the left border and must hold a real Qt::PenStyle. Role +13
    // answers 3 for the thick bottom border, and +6 must stay without a value, as no border was
    // set for it: an unset side must not look like one with a style.
    QCOMPARE(model->index(2, 2).data(Qt::UserRole + 3).value<Qt::PenStyle>(), Qt::SolidLine);
    QVERIFY(!model->index(2, 2).data(Qt::UserRole + 6).isValid());
    QCOMPARE(model->index(2, 2).data(Qt::UserRole + 13).toInt(), 3);
    QVERIFY(model->index(2, 2).data(Qt::FontRole).value<QFont>().bold());
    QTableView view;
    // The span roles become spans of the view here: the model alone does not merge anything on the
    // screen.
    QCOMPARE(xlsxModel->setDataView(&view), 0);
    QCOMPARE(view.rowSpan(1, 1), 2);
    QCOMPARE(view.columnSpan(1, 1), 3);
    view.resize(400, 200);
    // Drawing the view also runs the painting of the merged and bordered cells. The picture goes
    // to the system's temporary directory, not to the test's own, so it can still be looked at
    // after the run.
    const QString png = QDir::temp().filePath(QStringLiteral("zvexchange-tablereader.png"));
    QVERIFY(view.grab().save(png));
    // The same view given a table without merged cells (the preview shows
    // one file after another in one view) keeps none of the workbook's.
    QCOMPARE(csvModel->setDataView(&view), 0);
    QCOMPARE(view.rowSpan(1, 1), 1);
    QCOMPARE(view.columnSpan(1, 1), 1);

    // The sheet is streamed: the current sheet of the workbook, a row limit
    // with a wider row after it (the table keeps the width of the whole
    // sheet, as the dimension of a loaded workbook gave it) and the merged
    // ranges, which follow the rows in the file.
    const QString widePath = dir.filePath("wide.xlsx");
    {
        QXlsx::Document doc;
        doc.write(1, 1, QStringLiteral("первый лист"));
        // The new sheet becomes the current one, and the writes after it go there. Reading "a1"
        // back at the top left, and not "первый лист", shows that the reader followed the
        // workbook's choice and did not take the first sheet.
        QVERIFY(doc.addSheet(QStringLiteral("Данные")));
        doc.write(1, 1, QStringLiteral("a1"));
        doc.write(2, 2, 2.5);
        doc.write(5, 7, QStringLiteral("g5"));
        QVERIFY(doc.mergeCells(QXlsx::CellRange(1, 1, 2, 1)));
        QVERIFY(doc.saveAs(widePath));
    }
    QScopedPointer<zvxchange::IExchangeDataModel> wide(
        xlsxReader->getModel({{QString::fromUtf8("ИмяФайла"), widePath}, {QString::fromUtf8("ЗагрузитьСтрок"), 2}}));
    QVERIFY(wide);
    // Rows 1 and 2 are loaded, but the width of 7 comes from G5, three rows past the limit.
    QCOMPARE(wide->getModel()->rowCount(), 2);
    QCOMPARE(wide->getModel()->columnCount(), 7);
    QCOMPARE(wide->getModel()->index(0, 0).data().toString(), QStringLiteral("a1"));
    QCOMPARE(wide->getModel()->index(1, 1).data().toString(), QStringLiteral("2.5"));
    // The merge A1:A2 fits just inside the two loaded rows. Its span arrives although reading the
    // rows stopped long before the place in the file where the merges are listed.
    QCOMPARE(wide->getModel()->index(0, 0).data(Qt::UserRole + 2).toInt(), 2);
    QScopedPointer<zvxchange::IExchangeDataModel> whole(xlsxReader->getModel({{QString::fromUtf8("ИмяФайла"), widePath}}));
    QCOMPARE(whole->getModel()->rowCount(), 5);
    QCOMPARE(whole->getModel()->index(4, 6).data().toString(), QStringLiteral("g5"));
    // A damaged sheet gives an empty table, as a workbook that does not load.
    {
        QFile damaged(dir.filePath("damaged.xlsx"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("PK not a package");
    }
    QScopedPointer<zvxchange::IExchangeDataModel> empty(
        xlsxReader->getModel({{QString::fromUtf8("ИмяФайла"), dir.filePath("damaged.xlsx")}}));
    // Here the answer is a model without rows. Null means something else: no file name given, or a
    // table refused, as in tableReadersBoundTheirDimensions().
    QVERIFY(empty);
    QCOMPARE(empty->getModel()->rowCount(), 0);

    // A workbook made by openpyxl: a merge, a left and a bottom border.
    if (!hasOpenpyxl())
        QSKIP("python3-openpyxl is not installed");
    const QString peerPath = dir.filePath("peer.xlsx");
    // A workbook from another program checks that the reader does not depend on how this project's
    // own writer lays out its files.
    QVERIFY(!runPython(QStringLiteral(
        "import openpyxl,sys\n"
        "from openpyxl.styles import Border, Side\n"
        "wb=openpyxl.Workbook(); ws=wb.active\n"
        "ws['B2']='слито'; ws.merge_cells('B2:D3')\n"
        "ws['A5']='рамка'; ws['A5'].border=Border(left=Side(style='thin'), bottom=Side(style='double'))\n"
        "wb.save(sys.argv[1]); print('ok')\n"), {peerPath}).isEmpty());
    QScopedPointer<zvxchange::IExchangeDataModel> peer(
        xlsxReader->getModel({{QString::fromUtf8("ИмяФайла"), peerPath}}));
    QVERIFY(peer);
    QCOMPARE(peer->getModel()->index(1, 1).data().toString(), QString::fromUtf8("слито"));
    QCOMPARE(peer->getModel()->index(1, 1).data(Qt::UserRole + 1).toInt(), 3);
    QCOMPARE(peer->getModel()->index(1, 1).data(Qt::UserRole + 2).toInt(), 2);
    // The cell is A5 with a left and a bottom border and nothing else. Roles +3 and +12 have a
    // value, while +9 has none.
    QVERIFY(peer->getModel()->index(4, 0).data(Qt::UserRole + 3).isValid());
    QVERIFY(peer->getModel()->index(4, 0).data(Qt::UserRole + 12).isValid());
    QVERIFY(!peer->getModel()->index(4, 0).data(Qt::UserRole + 9).isValid());
    QScopedPointer<zvxchange::IExchangeDataModel> limitedPeer(xlsxReader->getModel(
        {{QString::fromUtf8("ИмяФайла"), peerPath}, {QString::fromUtf8("ЗагрузитьСтрок"), 1}}));
    // The merge B2:D3 begins below the single loaded row and must not make the table longer: there
    // is no row for index(1, 1).
    QCOMPARE(limitedPeer->getModel()->rowCount(), 1);
    QVERIFY(!limitedPeer->getModel()->index(1, 1).isValid());
}

// One far cell or a row of a million separators asked the item model for
// billions of places; such tables are refused, an unclosed quote too.
void TestExchangeFileModules::tableReadersBoundTheirDimensions()
{
    QTemporaryDir dir;
    const QString xlsxPath = dir.filePath("far.xlsx");
    {
        QXlsx::Document doc;
        doc.write(1, 1, QStringLiteral("first"));
        // The last cell a sheet can have. With it two short texts span 1,048,576 rows and 16,384
        // columns, more than 17 billion places.
        doc.write(QStringLiteral("XFD1048576"), QStringLiteral("last"));
        QVERIFY(doc.saveAs(xlsxPath));
    }
    QScopedPointer<zvxchange::IExchangeDataReader> xlsxReader(zvxchange::ExchangeDataReaderCreator::createReader(0));
    // The size is judged by the span of the cells and not by their number. With a limit of 10
    // rows, as below, the same file gives a model again.
    QVERIFY(!xlsxReader->getModel({{QString::fromUtf8("ИмяФайла"), xlsxPath}}));
    // Its first rows can still be read.
    QScopedPointer<zvxchange::IExchangeDataModel> firstRows(
        xlsxReader->getModel({{QString::fromUtf8("ИмяФайла"), xlsxPath}, {QString::fromUtf8("ЗагрузитьСтрок"), 10}}));
    QVERIFY(firstRows);
    QCOMPARE(firstRows->getModel()->index(0, 0).data().toString(), QStringLiteral("first"));

    QScopedPointer<zvxchange::IExchangeDataReader> csvReader(
        zvxchange::ExchangeDataReaderCreator::createReader(zvxchange::ExchangeDataReaderCreator::CSV));
    // Writes the text over the same file each time and returns the reader's model as it is. The
    // caller owns it, so a result that is not null has to go into a scoped pointer. No separator
    // is passed, so the texts below rely on the semicolon being the default.
    const auto csvModel = [&](const QByteArray &text) {
        const QString path = dir.filePath("t.csv");
        QFile csv(path);
        csv.open(QIODevice::WriteOnly | QIODevice::Truncate);
        csv.write(text);
        csv.close();
        return csvReader->getModel({{QString::fromUtf8("ИмяФайла"), path}});
    };
    // A million separators make a row of 1,000,001 fields, and since the table is as wide as its
    // longest row, the short first row would grow to that width too.
    QVERIFY(!csvModel("a;b\r\n" + QByteArray(1000000, ';') + "\r\n"));
    // The quote opened in the second row is never closed, so the rest of the file would end up in
    // one field. The reader gives null and not a shortened table.
    QVERIFY(!csvModel("a;b\r\n1;\"open\r\n2;3\r\n"));
    // A lone CR ends a row as well: the text gives the rows a, b and 1, 2, and the CR at the end
    // does not start a third one.
    QScopedPointer<zvxchange::IExchangeDataModel> fine(csvModel("a;b\r1;2\r"));
    QVERIFY(fine);
    QCOMPARE(fine->getModel()->rowCount(), 2);
    QCOMPARE(fine->getModel()->index(1, 1).data().toString(), QStringLiteral("2"));
}

// Supplies main() with the application object that the table view in tableReaders() needs. The
// test class is declared in a .cpp file, so the code moc generates for it has to be included below
// for the slots to be found.
QTEST_MAIN(TestExchangeFileModules)
#include "tst_exchangefilemodules.moc"
