// The placeholder text functions of the script module "usHelper", called
// from a script; each answer is compared as JSON ("undefined" for none;
// the expected texts write the JSON quotes as ').
#include "ushelperscripthelpermodule.h"

#include <QJsonDocument>
#include <QScriptEngine>
#include <QtTest>

class UsHelperTextTest : public QObject
{
    Q_OBJECT

private:
    // The module is a member and newQObject() leaves ownership with C++ by default, so the engine
    // does not delete it. Members go in reverse order: the module is destroyed before the engine
    // that wraps it.
    QScriptEngine m_engine;
    UniversalStorageHelperScriptHelperModule m_module;

private slots:
    void initTestCase()
    {
        m_engine.globalObject().setProperty(QStringLiteral("usHelper"), m_engine.newQObject(&m_module));
    }

    // Each call is pasted after "usHelper." by answers(), so a row holds the function name and its
    // arguments as script source.
    void answers_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("json");

        QTest::newRow("split text and placeholder") << "splitText('Length [n:0:100] mm')"
            << "[{'isPlaceholder':false,'text':'Length '},{'isPlaceholder':true,'text':'[n:0:100]'},{'isPlaceholder':false,'text':' mm'}]";
        QTest::newRow("split adjacent") << "splitText('[a][b]')"
            << "[{'isPlaceholder':true,'text':'[a]'},{'isPlaceholder':true,'text':'[b]'}]";
        // Brackets with nothing between them yield no piece at all, neither a placeholder nor
        // plain text.
        QTest::newRow("split empty brackets") << "splitText('[]')" << "[]";
        QTest::newRow("split empty text") << "splitText('')" << "[]";
        // The unclosed bracket still ends the piece before it, so "a" and "b" stay apart, but the
        // bracket itself is in neither.
        QTest::newRow("split open bracket lost") << "splitText('a[b')"
            << "[{'isPlaceholder':false,'text':'a'},{'isPlaceholder':false,'text':'b'}]";
        QTest::newRow("split stray closing") << "splitText('a]b')" << "[{'isPlaceholder':false,'text':'a]b'}]";
        // A second opening bracket turns what followed the first one into plain text: "b" is
        // ordinary, and "[c]" is the placeholder.
        QTest::newRow("split reopened") << "splitText('a[b[c]d')"
            << "[{'isPlaceholder':false,'text':'a'},{'isPlaceholder':false,'text':'b'},"
               "{'isPlaceholder':true,'text':'[c]'},{'isPlaceholder':false,'text':'d'}]";

        // Missing bounds come back as the numbers -1000000000 and 1000000000, whereas bounds
        // written in the text stay strings, as the next row shows with '1' and '5'. A script has
        // to cope with both types.
        QTest::newRow("find without bounds") << "findPlaceholder('from [a:1:5] to [b] mm', 'b')"
            << "{'max':1000000000,'min':-1000000000,'placeholder':'b','text':'[b]'}";
        QTest::newRow("find with bounds as text") << "findPlaceholder('from [a:1:5] to [b] mm', 'a')"
            << "{'max':'5','min':'1','placeholder':'a','text':'[a:1:5]'}";
        QTest::newRow("find missing") << "findPlaceholder('from [a:1:5] to [b] mm', 'c')" << "undefined";
        QTest::newRow("find any") << "findPlaceholder('x [q] [r]', '*')"
            << "{'max':1000000000,'min':-1000000000,'placeholder':'q','text':'[q]'}";
        // The name in the brackets is trimmed before the comparison and the wanted name is not, so
        // " n " cannot match even the text it was copied from.
        QTest::newRow("wanted name not trimmed") << "findPlaceholder('[ n ]', ' n ')" << "undefined";
        QTest::newRow("spaces inside ignored") << "findPlaceholder('[ n ]', 'n')"
            << "{'max':1000000000,'min':-1000000000,'placeholder':'n','text':'[ n ]'}";
        // Just the first two colons separate: name "t", minimum "1", and the whole rest "2:3" as
        // maximum.
        QTest::newRow("maximum keeps colons") << "findPlaceholder('[t:1:2:3]', 't')"
            << "{'max':'2:3','min':'1','placeholder':'t','text':'[t:1:2:3]'}";
        QTest::newRow("empty minimum") << "findPlaceholder('[t::5]', 't')"
            << "{'max':'5','min':-1000000000,'placeholder':'t','text':'[t::5]'}";
        QTest::newRow("find is case-sensitive") << "findPlaceholder('[N]', 'n')" << "undefined";

        // The order of the wanted names decides, not the order in the text: "c" is absent, then
        // "b" is found, although "[a]" stands earlier.
        QTest::newRow("names in their order") << "findPlaceholders('[a] [b]', ['c', 'b', 'a'])"
            << "{'max':1000000000,'min':-1000000000,'placeholder':'b','text':'[b]'}";
        QTest::newRow("one name") << "findPlaceholders('[a] [b]', 'a')"
            << "{'max':1000000000,'min':-1000000000,'placeholder':'a','text':'[a]'}";
        QTest::newRow("no name found") << "findPlaceholders('[a]', ['x', 'y'])" << "undefined";

        QTest::newRow("replace every occurrence") << "findAndReplacePlaceholder('[n] of [n]', 'n', 7)"
            << "{'placeholder':{'max':1000000000,'min':-1000000000,'placeholder':'n','text':'[n]'},'text':'7 of 7'}";
        // Without a match the placeholder is an empty object rather than undefined, and the text
        // comes back unchanged.
        QTest::newRow("replace nothing") << "findAndReplacePlaceholder('[n] of [n]', 'm', 7)"
            << "{'placeholder':{},'text':'[n] of [n]'}";

        QTest::newRow("pad with zeros") << "fixValueLength(7, 3)" << "'007'";
        QTest::newRow("pad with spaces") << "fixValueLength(7, 3, ' ')" << "'  7'";
        // One character of the filler is repeated, so "ab" pads 7 to "aa7"; an empty filler falls
        // back to zeros.
        QTest::newRow("first filler character") << "fixValueLength(7, 3, 'ab')" << "'aa7'";
        QTest::newRow("empty filler") << "fixValueLength(7, 3, '')" << "'007'";
        QTest::newRow("never cut") << "fixValueLength(1234, 3)" << "'1234'";
        QTest::newRow("zero length") << "fixValueLength(7, 0)" << "'7'";
        QTest::newRow("length not a number") << "fixValueLength(7, 'x')" << "'7'";
    }

    void answers()
    {
        QFETCH(QString, call);
        QFETCH(QString, json);
        // The function wrapper turns a missing answer into the word "undefined", which
        // normalized() passes through, and any other answer into JSON text.
        const QScriptValue value =
            m_engine.evaluate(QStringLiteral("(function() { var r = usHelper.%1;"
                                             " return r === undefined ? 'undefined' : JSON.stringify(r); })()")
                                  .arg(call));
        QVERIFY2(!m_engine.hasUncaughtException(), qPrintable(value.toString()));
        // Every apostrophe in the expected text becomes a double quote, so an expected value
        // cannot contain an apostrophe of its own.
        QCOMPARE(normalized(value.toString()), normalized(json.replace(QLatin1Char('\''), QLatin1Char('"'))));
    }

    // A length past any padding a value needs is a script error the script
    // can catch, with the length in its text, not an allocation that ends
    // the program; the largest length allowed still pads.
    void fixValueLengthRefusesAnUnpaddableLength()
    {
        // The largest 32-bit int, the first length past the limit, and a number that does not fit
        // a 32-bit int.
        for (const QString &length : {QStringLiteral("2147483647"), QStringLiteral("1000001"), QStringLiteral("1e10")}) {
            // The script catches the error and returns it as text, so the engine must be left
            // without an uncaught exception.
            const QScriptValue value = m_engine.evaluate(
                QStringLiteral("(function() { try { usHelper.fixValueLength(7, %1); return 'no error'; }"
                               " catch (e) { return e.name + ': ' + e.message; } })()")
                    .arg(length));
            QVERIFY2(!m_engine.hasUncaughtException(), qPrintable(value.toString()));
            QVERIFY2(value.toString().startsWith(QStringLiteral("RangeError: usHelper.fixValueLength: длина ")),
                     qPrintable(value.toString()));
            // The message has to name the limit too: neither 2147483647 nor 1000001 contains the
            // digits 1000000.
            QVERIFY2(value.toString().contains(QStringLiteral("1000000")), qPrintable(value.toString()));
        }
        QCOMPARE(m_engine.evaluate(QStringLiteral("usHelper.fixValueLength(7, 1000000).length")).toInt32(), 1000000);
        // The static function has no script to raise an error in; for such a length it returns the
        // value unpadded.
        QCOMPARE(UniversalStorageHelperScriptHelperModule::fixLength(QStringLiteral("7"), 2147483647, QString()),
                 QStringLiteral("7"));
    }

    // Without an engine (a native call) the text functions answer nothing.
    void nativeCallsAnswerUndefined()
    {
        // Called straight from C++, the module has no engine to build an answer with, and a
        // default QScriptValue is not valid. The static fixLength() below needs no engine and
        // still pads.
        QVERIFY(!m_module.splitText(QScriptValue(QStringLiteral("[a]"))).isValid());
        QVERIFY(!m_module.findPlaceholder(QScriptValue(QStringLiteral("[a]")), QScriptValue(QStringLiteral("a"))).isValid());
        QCOMPARE(UniversalStorageHelperScriptHelperModule::fixLength(QStringLiteral("5"), 2, QString()), QStringLiteral("05"));
    }

private:
    // JSON with the keys of every object in sorted order.
    static QString normalized(const QString &json)
    {
        if (json == QLatin1String("undefined"))
            return json;
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
        // QJsonDocument takes an object or an array at the top level. A bare string such as "007"
        // in quotes does not parse and is compared as it stands.
        if (document.isNull())
            return json;
        // QJsonObject keeps its keys sorted, so writing the document out again removes differences
        // in the order a script object lists its properties.
        return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    }
};

QTEST_MAIN(UsHelperTextTest)
#include "tst_ushelpertext.moc"
