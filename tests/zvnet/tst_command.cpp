/*
 * Builds commands in memory, writes them as an XML line or as JSON, reads them back and compares,
 * and feeds the readers lines that they must refuse. Reading XML goes in two steps on the same
 * line: the header reader keeps the received text so that a relay can pass the arguments on
 * unread, and the body reader then turns them into an argument tree. The tests of one command walk
 * both steps or stop after the first. Comparing two commands with == says nothing of their
 * arguments, so trees are compared as the text that dump and dumpArgs produce. Rows come from the
 * slot with the suffix _data, which Qt Test runs before the slot of the same name.
 */
#include "command.h"
#include "log.h"
#include "systemutils.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A readable dump of a whole argument tree, for comparing trees.
QString dump(const Argument &a)
{
    // The form is name=value/type, with children in braces in their stored order, so a lost type
    // or a changed order shows up as well as a lost value. An argument p of value "pv" with a
    // child c of value "cv", both of type 1, gives p=pv/1{c=cv/1}.
    QString s = a.getName() + QLatin1Char('=') + a.toString() + QLatin1Char('/') + QString::number(a.type());
    if (!a.children().isEmpty()) {
        QStringList parts;
        for (const Argument &c : a.children())
            parts.append(dump(c));
        s += QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    return s;
}

QString dumpArgs(const Command &c)
{
    // Covers the arguments and leaves out sender, receiver, index and command name; a test that
    // cares for those has to compare them beside this text.
    QStringList parts;
    for (const Argument &a : c.children())
        parts.append(dump(a));
    return parts.join(QLatin1Char(','));
}

} // namespace

// Qt Test finds the tests through the private slots, so a new test runs once it is declared there,
// and its rows are found by the same name with _data appended.
class CommandTest : public QObject
{
    Q_OBJECT

private slots:
    void xmlRoundTrip_data();
    void xmlRoundTrip();
    void wireFormMatchesTheProtocol();
    void relayedCommandKeepsReceivedArguments_data();
    void relayedCommandKeepsReceivedArguments();
    void relayPassesTheArgumentsOnAsBytes_data();
    void relayPassesTheArgumentsOnAsBytes();
    void textThatIsNoCommandIsRefused();
    void readingArgumentsTwiceAppends();
    void jsonForm();
    void jsonEscapingIsReversible_data();
    void jsonEscapingIsReversible();
    void deeplyNestedArgumentsAreRefused_data();
    void deeplyNestedArgumentsAreRefused();
    void argumentsBeyondTheCountAreRefused_data();
    void argumentsBeyondTheCountAreRefused();
    void receiverNames_data();
    void receiverNames();
    void argumentAccess();
    void removeAllFilesDeletesOnlyFiles();
    void queueIsFirstInFirstOut();
    void hostileLinesAreRefused_data();
    void hostileLinesAreRefused();
    void attributesOfATagAreBounded_data();
    void attributesOfATagAreBounded();
    void variantArgumentsDeclaringHugeListsAreRefused_data();
    void variantArgumentsDeclaringHugeListsAreRefused();

private:
    // Constructed with the test object, so it is in place before the first test and until the last
    // has ended; no test refers to it by name.
    SystemUtils utils;
};

void CommandTest::xmlRoundTrip_data()
{
    // A column of type Command works because the type is known to Qt's meta-type system; QFETCH
    // looks it up by that type.
    QTest::addColumn<Command>("command");

    Command empty(QStringLiteral("Client_ws01_0f3a9c21"), QStringLiteral("-"), QStringLiteral("x"),
                  QStringLiteral("REG"), QStringLiteral("REG"));
    QTest::newRow("no arguments") << empty;

    // Markup characters stand in the header fields too, not just in arguments. The tab in the
    // index has to be written as a character reference, since an XML reader turns a bare tab in an
    // attribute into a blank.
    Command special(QStringLiteral("a\"<b>"), QStringLiteral("r&s"), QStringLiteral("1\t2"), QStringLiteral("MSG"),
                    QStringLiteral("X"));
    special.AddArgument(QStringLiteral("name <&> \"q\""), QStringLiteral("line1\nline2\r\n\ttab & <x> \"y\""));
    special.AddArgument(QStringLiteral("empty"), QString());
    QTest::newRow("escaped texts") << special;

    Command nested(QStringLiteral("s"), QStringLiteral("r"), QStringLiteral("7"), QStringLiteral("MSG"),
                   QStringLiteral("X"));
    // AddArgument returns the stored argument itself, so the calls on p and q build one level
    // below the other. These references point into the lists of the tree; both are done with
    // before the second "P" is appended at the top.
    Argument &p = nested.AddArgument(QStringLiteral("P"), QStringLiteral("p"));
    Argument &q = p.AddArgument(QStringLiteral("Q"), QStringLiteral("q"));
    // Type 0 differs from the type 1 that an argument gets by default, so it has to be written out
    // to come back; dump shows the type and would reveal the loss.
    q.AddArgument(QStringLiteral("R"), QStringLiteral("deep"), 0);
    nested.AddArgument(QStringLiteral("P"), QStringLiteral("second of the same name"));
    QTest::newRow("nested and repeated names") << nested;

    Command raw(QStringLiteral("s"), QStringLiteral("r"), QString(), QStringLiteral("MSG"), QStringLiteral("X"));
    // All 256 byte values, among them zero, the line feed and bytes that are no valid UTF-8, which
    // a raw argument has to carry through a line of text.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    raw.AddRawArgument(QStringLiteral("Content"), bytes);
    raw.AddRawArgument(QStringLiteral("Empty"), QByteArray());
    raw.AddFileArgument(QStringLiteral("F"), QStringLiteral("/tmp/dir with blank/файл.dat"));
    raw.AddVariantArgument(QStringLiteral("V"), QVariantMap{{QStringLiteral("k"), 42}});
    QTest::newRow("raw, file and variant") << raw;

    Command russian(QStringLiteral("Отправитель"), QStringLiteral("получатель"), QStringLiteral("№1"),
                    QStringLiteral("MSG"), QStringLiteral("Команда"));
    russian.AddArgument(QStringLiteral("Имя"), QStringLiteral("Значение"));
    QTest::newRow("non-ASCII") << russian;

    // Characters XML cannot hold (C0 controls but tab, line feed and
    // carriage return; U+FFFE, U+FFFF; a surrogate without its pair) in
    // names and values, beside backslashes and a pair that is whole: the
    // writer dropped the controls, and a lone surrogate made the line no
    // command at all (a mail text copied with a manual line break lost it).
    Command controls(QStringLiteral("s"), QStringLiteral("r"), QStringLiteral("8"), QStringLiteral("MSG"),
                     QStringLiteral("X"));
    // U+0001 to U+001F, so tab, line feed and carriage return, which XML can hold, stand right
    // beside controls it cannot. Zero is left out.
    QString all;
    for (ushort u = 1; u < 0x20; ++u)
        all += QChar(u);
    controls.AddArgument(QStringLiteral("C0"), QStringLiteral("a") + all + QStringLiteral("b"));
    controls.AddArgument(QStringLiteral("VT") + QChar(0x0B), QStringLiteral("строка") + QChar(0x0B) + QStringLiteral("вторая"));
    controls.AddArgument(QStringLiteral("noncharacters"), QString(QChar(0xFFFE)) + QChar(0xFFFF));
    // The high half is followed by "y" and so has no partner. The reversed pair further down holds
    // both halves in the wrong order, which makes two lone surrogates and no character.
    controls.AddArgument(QStringLiteral("lone high"), QStringLiteral("x") + QChar(0xD83D) + QStringLiteral("y"));
    controls.AddArgument(QStringLiteral("lone low"), QString(QChar(0xDE00)) + QStringLiteral("y"));
    controls.AddArgument(QStringLiteral("reversed pair"), QString(QChar(0xDE00)) + QChar(0xD83D));
    // In this UTF-16 literal \xF0 is the single character U+00F0, not a byte of UTF-8. The two
    // halves at the end do form a pair and have to come back as one whole character.
    controls.AddArgument(QStringLiteral("whole pair and backslashes"),
                         QStringLiteral("\xF0\\ \u000b ") + QChar(0xD83D) + QChar(0xDE00));
    // The value holds the seven characters \0x000b as plain text and then a real U+0001. The text
    // must not come back as a vertical tab, and the control must not be lost.
    Argument &outer = controls.AddArgument(QStringLiteral("outer"), QStringLiteral("\\0x000b") + QChar(0x01));
    // Of type Raw but given as text: the value has to travel as it stands, whatever the type says
    // about decoding it.
    outer.AddArgument(QStringLiteral("inner"), QString(QChar(0x1F)), Argument::Raw);
    QTest::newRow("characters XML cannot hold") << controls;
}

void CommandTest::xmlRoundTrip()
{
    QFETCH(Command, command);
    QByteArray line;
    command.MakeXmlToData(line, true);
    // The line feed ends a command on the wire, so the one asked for by the argument true must be
    // the sole one. A bare line feed from a value would cut the command in two for the receiver.
    QVERIFY(line.endsWith('\n'));
    QCOMPARE(line.count('\n'), 1);
    QCOMPARE(line.count('\r'), 0);
    QCOMPARE(line.count('\t'), 0);

    Command back;
    QVERIFY(back.ParseXmlFromData(line));
    // Equality passes for commands with different arguments, as argumentAccess shows, hence the
    // separate checks of the sender, the index and the argument trees.
    QVERIFY(back == command);
    QCOMPARE(back.Sender(), command.Sender());
    QCOMPARE(back.Index(), command.Index());
    QCOMPARE(dumpArgs(back), dumpArgs(command));
    // A complete read keeps no received text, so writing this command again starts from its
    // arguments.
    QVERIFY(back.CmdData().isEmpty());

    // dumpArgs compared the stored texts; this decodes them as well. It comes after that
    // comparison because looking up a missing name in a command that is not const adds an empty
    // argument to it.
    for (const Argument &a : command.children()) {
        const Argument b = back.GetArgument(a.getName());
        if (a.type() == Argument::Raw)
            QCOMPARE(b.toRaw(), a.toRaw());
        if (a.type() == Argument::Variant)
            QCOMPARE(b.toVariant(), a.toVariant());
    }
}

void CommandTest::wireFormMatchesTheProtocol()
{
    // A round trip would still pass if the writer and the reader changed together. Here the text
    // itself is fixed, down to the order of the attributes and the closed body tag of a command
    // without arguments.
    const Command reg(QStringLiteral("Client_ws01_0f3a9c21"), QStringLiteral("-"), QStringLiteral("x"),
                      QStringLiteral("REG"), QStringLiteral("REG"));
    QCOMPARE(reg.MakeXml(true), QStringLiteral("<cmd sender=\"Client_ws01_0f3a9c21\" receiver=\"-\" index=\"x\">"
                                               "<body type=\"REG\" cmd=\"REG\"/></cmd>\n"));

    // A plain argument is written without a type attribute and a file argument with type="8". The
    // chained call puts Q inside P, which then needs a closing tag of its own.
    Command x(QStringLiteral("s"), QStringLiteral("r"), QStringLiteral("1"), QStringLiteral("MSG"),
              QStringLiteral("X"));
    x.AddArgument(QStringLiteral("A"), QStringLiteral("1"));
    x.AddFileArgument(QStringLiteral("F"), QStringLiteral("p"));
    x.AddArgument(QStringLiteral("P"), QStringLiteral("p")).AddArgument(QStringLiteral("Q"), QStringLiteral("q"));
    QVERIFY(x.MakeXml().contains(QStringLiteral(
        "<body type=\"MSG\" cmd=\"X\"><param name=\"A\" val=\"1\"/><param name=\"F\" val=\"p\" type=\"8\"/>"
        "<param name=\"P\" val=\"p\"><param name=\"Q\" val=\"q\"/></param></body>")));

    // Attribute escapes keep every command on one line.
    Command esc(QStringLiteral("s"), QStringLiteral("r"), QString(), QStringLiteral("MSG"), QStringLiteral("X"));
    // The line feed, carriage return and tab become numeric references. Written bare they would
    // break the line, or reach the other side as blanks, because XML normalises white space in
    // attributes.
    esc.AddArgument(QStringLiteral("n"), QStringLiteral("a\nb\rc\td<e>f&g\"h"));
    QVERIFY(esc.MakeXml().contains(QStringLiteral("val=\"a&#10;b&#13;c&#9;d&lt;e&gt;f&amp;g&quot;h\"")));
}

void CommandTest::relayedCommandKeepsReceivedArguments_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("with arguments")
        << QByteArray("<cmd sender=\"Отпр\" receiver=\"B\" index=\"5\"><body type=\"MSG\" cmd=\"X\">"
                      "<param name=\"A\" val=\"значение\"/><param name=\"P\" val=\"p\"><param name=\"Q\" "
                      "val=\"q\" type=\"4\"/></param></body></cmd>\n");
    QTest::newRow("empty body")
        << QByteArray("<cmd sender=\"Отпр\" receiver=\"B\" index=\"5\"><body type=\"MSG\" cmd=\"X\"/></cmd>\n");
}

void CommandTest::relayedCommandKeepsReceivedArguments()
{
    QFETCH(QByteArray, line);
    Command cmd;
    // Just the header is read: the whole line is kept in CmdData and the argument list stays
    // empty, though the first row does hold arguments.
    QVERIFY(cmd.ParseHeaderFromData(line, true));
    QCOMPARE(cmd.CmdData(), line);
    QVERIFY(cmd.children().isEmpty());
    cmd.SetReceiver(QStringLiteral("Получатель"));

    QByteArray out;
    cmd.MakeXmlToData(out, false);
    // From the body tag on, the output must equal the input, nested parameter, type and trailing
    // line feed included. MakeXmlToData is called with false, so that line feed is the received
    // one.
    const int bodyAt = line.indexOf("<body");
    const QByteArray header = "<cmd sender=\"Отпр\" receiver=\"Получатель\" index=\"5\">";
    QCOMPARE(out, header + line.mid(bodyAt));

    // Reading the arguments with clear drops the kept text, after which the
    // command is written from its own arguments.
    Command whole;
    QVERIFY(whole.ParseHeaderFromData(line, true));
    QVERIFY(whole.ParseBodyFromData(line, true));
    QVERIFY(whole.CmdData().isEmpty());
    // Text and offset go together: an offset left over from the dropped text would point into
    // nothing.
    QCOMPARE(whole.CmdDataOffset(), 0);
    Command again;
    QVERIFY(again.ParseXml(whole.MakeXml()));
    QCOMPARE(dumpArgs(again), dumpArgs(whole));
}

void CommandTest::relayPassesTheArgumentsOnAsBytes_data()
{
    // line: the received line; header: what the relay writes before the
    // kept part (receiver "R2"); kept: the received part passed on as is.
    QTest::addColumn<QByteArray>("line");
    // The split lies inside the body tag, not before it. The relay writes anew everything up to
    // the end of the tag's attributes, and the kept part begins with the ">" or "/>" that closes
    // the tag.
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("kept");
    const QByteArray args = "><param name=\"A\" val=\"\xF0\x9F\x98\x80 \xD0\xAF\"/></body></cmd>";
    // The sender in the next row is 9 bytes long in UTF-8 (4 + 1 + 4) but 5 units in UTF-16 (2 + 1
    // + 2), so an offset in units has to be converted before it can cut the bytes. The literals
    // are split before the "a" because \x80a would be read as one escape.
    const QByteArray body = "<body type=\"MSG\" cmd=\"X\"";
    // Characters outside the basic plane count twice in the reader's offset.
    QTest::newRow("four-byte characters") << QByteArray("<cmd sender=\"\xF0\x9F\x98\x80" "a\xF0\x9F\x98\x81\" "
                                                        "receiver=\"B\" index=\"1\">") + body + args
                                          << QByteArray("<cmd sender=\"\xF0\x9F\x98\x80" "a\xF0\x9F\x98\x81\" "
                                                        "receiver=\"R2\" index=\"1\">") + body
                                          << args;
    // A header longer than the first piece the reader is given.
    QByteArray longName;
    // 5,000 letters of two bytes make a sender of 10,000 bytes, so the reader has to ask for more
    // input before it reaches the body tag.
    for (int i = 0; i < 5000; ++i)
        longName += "\xD0\xAF";
    QTest::newRow("long header") << "<cmd sender=\"" + longName + "\" receiver=\"B\" index=\"2\">" + body + args
                                 << "<cmd sender=\"" + longName + "\" receiver=\"R2\" index=\"2\">" + body << args;
    // A ">" left unescaped inside an attribute is no end of the header.
    QTest::newRow("bare > in attributes")
        << QByteArray("<cmd sender=\"a>b\" receiver=\"B\" index=\"3\"><body type=\"MSG\" cmd=\"X>\"/></cmd>")
        << QByteArray("<cmd sender=\"a&gt;b\" receiver=\"R2\" index=\"3\"><body type=\"MSG\" cmd=\"X&gt;\"")
        << QByteArray("/></cmd>");
}

void CommandTest::relayPassesTheArgumentsOnAsBytes()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, kept);
    Command cmd;
    QVERIFY(cmd.ParseHeaderFromData(line, true));
    // The command name stands in the body tag, so a name here shows that the header reader went
    // past the cmd tag.
    QCOMPARE(cmd.Cmd().isEmpty(), false);
    cmd.SetReceiver(QStringLiteral("R2"));
    QByteArray out;
    cmd.MakeXmlToData(out, true);
    // The received lines have no line feed in this test, so the one at the end comes from the
    // argument true. Equality of the bytes also shows that the cut fell at the exact place.
    QCOMPARE(out, header + kept + '\n');
}

void CommandTest::textThatIsNoCommandIsRefused()
{
    // Well-formed XML with a proper body but another root element: both readers have to check the
    // root themselves, since either may be called first.
    const QByteArray other("<message sender=\"a\"><body type=\"MSG\" cmd=\"X\"/></message>\n");
    Command c;
    QVERIFY(!c.ParseHeaderFromData(other));
    QVERIFY(!c.ParseBodyFromData(other));
    QVERIFY(!c.ParseXmlFromData("\n"));
    QVERIFY(!c.ParseXmlFromData("not xml at all"));
}

void CommandTest::readingArgumentsTwiceAppends()
{
    Command src(QStringLiteral("s"), QStringLiteral("r"), QString(), QStringLiteral("MSG"), QStringLiteral("X"));
    src.AddArgument(QStringLiteral("A"), QStringLiteral("1"));
    const QByteArray line = src.MakeXml().toUtf8();
    Command c;
    // ParseXmlFromData has already read the arguments, and the second read adds A again instead of
    // replacing it. A caller that reads the body after a complete read ends up with duplicates.
    QVERIFY(c.ParseXmlFromData(line));
    QVERIFY(c.ParseBodyFromData(line));
    QCOMPARE(c.GetArgs(QStringLiteral("A")).size(), 2);
}

void CommandTest::jsonForm()
{
    Command c(QStringLiteral("s"), QStringLiteral("r"), QStringLiteral("1"), QStringLiteral("MSG"),
              QStringLiteral("X"));
    // Type 4 has no place in the JSON form, so this argument comes back with type 1, as the dump
    // further down expects.
    c.AddArgument(QStringLiteral("b"), QStringLiteral("first"), 4);
    c.AddArgument(QStringLiteral("a name"), QStringLiteral("two words\nand a line"));
    c.AddArgument(QStringLiteral("b"), QStringLiteral("second"));
    c.AddArgument(QStringLiteral("p"), QStringLiteral("pv")).AddArgument(QStringLiteral("c"), QStringLiteral("cv"));

    const QString json = c.MakeJson();
    // The expected text shows the mapping: the keys are sorted by name, the two b become one
    // array, and p, which has a child, becomes an object that holds its own value under "val". A
    // blank is written as _0x0020_ and a line feed as _0x0013_.
    QCOMPARE(json, QStringLiteral("{\"cmd\":{\"body\":{\"a_0x0020_name\":\"two_0x0020_words_0x0013_and_0x0020_a_"
                                  "0x0020_line\",\"b\":[\"first\",\"second\"],\"p\":{\"c\":\"cv\",\"val\":\"pv\"}},"
                                  "\"cmd\":\"X\",\"index\":\"1\",\"receiver\":\"r\",\"sender\":\"s\",\"type\":"
                                  "\"MSG\"}}"));

    Command back;
    QVERIFY(back.ParseJson(json));
    QVERIFY(back == c);
    // Name order, every type 1, repeated names as separate arguments.
    QCOMPARE(dumpArgs(back), QStringLiteral("a name=two words\nand a line/1,b=first/1,b=second/1,p=pv/1{c=cv/1}"));

    QVERIFY(!Command().ParseJson(QStringLiteral("{broken")));
    // Valid JSON without a "cmd" member is accepted, unlike XML with another root element. A true
    // result therefore tells that the text was JSON, not that a command was in it.
    QVERIFY(Command().ParseJson(QStringLiteral("{\"other\":1}")));
}

// Values and names that hold the escape texts themselves come back as they
// were sent.
void CommandTest::jsonEscapingIsReversible_data()
{
    QTest::addColumn<QString>("text");
    // If the writer left the underscore alone, this text would be read back as "a b".
    QTest::newRow("blank escape") << QStringLiteral("a_0x0020_b");
    QTest::newRow("line feed escape") << QStringLiteral("_0x0013_");
    QTest::newRow("underscore escape") << QStringLiteral("x_0x005F_y");
    QTest::newRow("escape next to a blank") << QStringLiteral("_0x0020_ _0x0020_\n");
    QTest::newRow("prefix only") << QStringLiteral("ends with _0x");
    QTest::newRow("underscores") << QStringLiteral("__0x__ _ 0x _");
    // Has the shape of an escape but a code that the writer does not produce here, so the reader
    // must leave it as text.
    QTest::newRow("other code") << QStringLiteral("_0x1234_");
}

void CommandTest::jsonEscapingIsReversible()
{
    QFETCH(QString, text);
    Command c(QStringLiteral("s"), QStringLiteral("r"), QStringLiteral("1"), QStringLiteral("MSG"),
              QStringLiteral("X"));
    // The text is used as a name, as a value and as a nested value. One top-level argument and
    // default types keep clear of what JSON does not preserve, the order of names and the types,
    // so the dumps can be compared directly.
    c.AddArgument(text, text).AddArgument(QStringLiteral("child"), text);
    Command back;
    QVERIFY(back.ParseJson(c.MakeJson()));
    QCOMPARE(dumpArgs(back), dumpArgs(c));
    QCOMPARE(back.GetArgument(text).toString(), text);
}

// Arguments nested beyond the bound are refused by both forms instead of
// being read recursively without end.
void CommandTest::deeplyNestedArgumentsAreRefused_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("accepted");
    // Both sides of the bound are taken from the constant, so the rows follow when it is changed.
    QTest::newRow("at the bound") << Command::MaxArgumentDepth << true;
    QTest::newRow("one beyond") << Command::MaxArgumentDepth + 1 << false;
    QTest::newRow("hostile line") << 50000 << false;
}

void CommandTest::deeplyNestedArgumentsAreRefused()
{
    QFETCH(int, depth);
    QFETCH(bool, accepted);
    QByteArray xml = "<cmd sender=\"s\" receiver=\"r\" index=\"1\"><body type=\"MSG\" cmd=\"X\">";
    // Opens all the tags before closing one, so the innermost parameter lies exactly depth levels
    // down.
    for (int i = 0; i < depth; ++i)
        xml += "<param name=\"n\" val=\"v\">";
    for (int i = 0; i < depth; ++i)
        xml += "</param>";
    xml += "</body></cmd>";
    Command c;
    // The header reader accepts the line at any of these depths; the refusal is the body reader's
    // task.
    QVERIFY(c.ParseHeaderFromData(xml, true));
    QCOMPARE(c.ParseBodyFromData(xml, true), accepted);
    // One argument per level when accepted. When refused, the levels read before the bound must be
    // gone too: with a value of one character each, leftovers would make the size greater than 0.
    if (accepted)
        QCOMPARE(c.GetArgsRecursive(QStringLiteral("n")).size(), depth);
    else
        QCOMPARE(c.GetArgsSize(), 0);

    QByteArray json = "{\"cmd\":{\"type\":\"MSG\",\"cmd\":\"X\",\"body\":";
    // Cutting the depth to 1,000 works as long as Command::MaxArgumentDepth stays below that;
    // otherwise the deepest row would expect a refusal for a depth within the bound.
    const int jsonDepth = qMin(depth, 1000); // the JSON reader has its own bound
    for (int i = 0; i < jsonDepth; ++i)
        json += "{\"n\":";
    // The string is the value of the innermost n, so a depth of 1 gives {"n":"v"}, one argument,
    // and the levels count as they do in the XML.
    json += "\"v\"";
    for (int i = 0; i < jsonDepth; ++i)
        json += "}";
    json += "}}";
    Command j;
    QCOMPARE(j.ParseJsonFromData(json), accepted);
}

// A command of more elements than Command::MaxArguments is refused by both
// forms, however they are spread: flat, nested, or elements that are no
// argument at all (each would cost a few hundred bytes for its few on the
// wire). Flat ones are counted in the JSON form as well.
void CommandTest::argumentsBeyondTheCountAreRefused_data()
{
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<int>("elementsPerUnit");
    QTest::addColumn<int>("units");
    QTest::addColumn<bool>("accepted");
    const int max = Command::MaxArguments;
    const QByteArray flat = "<param name=\"a\" val=\"\"/>";
    const QByteArray pair = "<param name=\"a\" val=\"\"><param name=\"b\" val=\"\"/></param>";
    // Elements that are no argument leave nothing in the command, yet they count towards the
    // bound, because reading them costs the same work.
    const QByteArray other = "<x/>";
    const QByteArray otherInside = "<x><y/></x>";
    QTest::newRow("flat, at the count") << flat << 1 << max << true;
    QTest::newRow("flat, one beyond") << flat << 1 << max + 1 << false;
    QTest::newRow("flat, a hostile line") << flat << 1 << 8 * max << false;
    // Pairs are counted by element: max / 2 pairs hold max elements when max is even. One pair
    // more exceeds max for an odd value as well: with 5 it would be 3 pairs, 6 elements.
    QTest::newRow("nested, at the count") << pair << 2 << max / 2 << true;
    QTest::newRow("nested, one pair beyond") << pair << 2 << max / 2 + 1 << false;
    QTest::newRow("other elements, at the count") << other << 1 << max << true;
    QTest::newRow("other elements, beyond") << other << 1 << max + 1 << false;
    QTest::newRow("nested other elements, beyond") << otherInside << 2 << max / 2 + 1 << false;
}

void CommandTest::argumentsBeyondTheCountAreRefused()
{
    QFETCH(QByteArray, unit);
    QFETCH(int, elementsPerUnit);
    QFETCH(int, units);
    QFETCH(bool, accepted);
    const QByteArray xml = "<cmd sender=\"s\" receiver=\"r\" index=\"1\"><body type=\"MSG\" cmd=\"X\">" +
                           unit.repeated(units) + "</body></cmd>";
    Command c;
    QVERIFY(c.ParseHeaderFromData(xml, true));
    QCOMPARE(c.ParseBodyFromData(xml, true), accepted);
    const bool arguments = unit.startsWith("<param");
    // The condition is (accepted && arguments), so an accepted line of other elements has to give
    // 0 arguments. A refused line has to give 0 too, not the arguments read up to the bound.
    QCOMPARE(c.GetArgsCountRecursive(), accepted && arguments ? units * elementsPerUnit : 0);
    // The JSON part repeats the flat rows alone: an array of empty strings under one name, which
    // is read as that many arguments called a.
    if (elementsPerUnit != 1 || !arguments)
        return;
    QByteArray json = "{\"cmd\":{\"type\":\"MSG\",\"cmd\":\"X\",\"body\":{\"a\":[";
    for (int i = 0; i < units; ++i)
        json += i ? ",\"\"" : "\"\"";
    json += "]}}}";
    Command j;
    QCOMPARE(j.ParseJsonFromData(json), accepted);
    QCOMPARE(j.GetArgsCountRecursive(), accepted ? units : 0);
}

void CommandTest::receiverNames_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("oneSided");
    QTest::addColumn<bool>("expected");

    QTest::newRow("equal") << "x" << "x" << true << true;
    // With oneSided set, a star counts as a pattern in the second name only; the next rows swap
    // the names and find a match just when both sides may hold one.
    QTest::newRow("pattern second, one-sided") << "a:b:c" << "a:*:c" << true << true;
    QTest::newRow("pattern second, two-sided") << "a:b:c" << "a:*:c" << false << true;
    QTest::newRow("pattern first, one-sided") << "a:*:c" << "a:b:c" << true << false;
    QTest::newRow("pattern first, two-sided") << "a:*:c" << "a:b:c" << false << true;
    QTest::newRow("two parts differ") << "a:b" << "a:c" << false << false;
    // A star in a name of two parts is an ordinary character; it stands for any text in names of
    // three parts.
    QTest::newRow("two parts with star") << "a:b" << "a:*" << false << false;
    // The part up to the "#" is dropped before the comparison, which leaves a:b:c. In the next row
    // the "#" is the first character and stays part of the name, so "#1" and "1" differ.
    QTest::newRow("prefix and hash") << "zzz#a:b:c" << "a:*:c" << true << true;
    QTest::newRow("temporary name stays whole") << "#1" << "1" << true << false;
    QTest::newRow("third part differs") << "a:b:c" << "a:b:d" << false << false;
}

void CommandTest::receiverNames()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, oneSided);
    QFETCH(bool, expected);
    QCOMPARE(Command::ReceiversCompare(a, b, oneSided), expected);
}

void CommandTest::argumentAccess()
{
    Command c(QStringLiteral("s"), QStringLiteral("one#two:*:x##"), QString(), QStringLiteral("MSG"),
              QStringLiteral("X"));
    // Splitting keeps empty parts: "one", "two:*:x" and two empty ones after the last two
    // separators, four in all. The search then finds two:y:x at index 1, through the star.
    QCOMPARE(c.Receivers(QStringLiteral("#")).size(), 4);
    QCOMPARE(c.ReceiverSeek(QStringLiteral("two:y:x")), 1);
    QCOMPARE(c.ReceiverSeek(QStringLiteral("three")), -1);

    Argument &p = c.AddArgument(QStringLiteral("P"), QStringLiteral("12345"));
    p.AddArgument(QStringLiteral("longer name"), QStringLiteral("ab")).AddArgument(QStringLiteral("Q"),
                                                                                  QStringLiteral("c"));
    // The size is the length of the values in the whole tree, without the names: 5 for "12345", 2
    // for "ab" and 1 for "c".
    QCOMPARE(c.GetArgsSize(), 8);

    // Looking up a missing name through a const reference gives an empty argument and leaves the
    // command as it was. The same call on the object itself adds the argument, so the number of
    // children grows from 1 to 2.
    const Command &constRef = c;
    QCOMPARE(constRef.GetArgument(QStringLiteral("missing")).toString(), QString());
    QCOMPARE(c.children().size(), 1);
    c.GetArgument(QStringLiteral("missing"));
    QCOMPARE(c.children().size(), 2);

    // other has no arguments while c has two, and they still compare equal.
    Command other(QStringLiteral("s"), c.Receiver(), QString(), QStringLiteral("MSG"), QStringLiteral("X"));
    QVERIFY(other == c);

    Argument raw;
    raw.AddRawArgument(QStringLiteral("r"), QByteArray("abcdef"));
    char small[4] = {'.', '.', '.', '.'};
    char *buffer = small;
    // length goes in as the room in the buffer and comes out as the size of the data. With room
    // for 4 of 6 bytes the call fails, reports 6 and leaves the buffer untouched, so a caller can
    // allocate and try again.
    int length = 4;
    QVERIFY(!raw.GetArgument(QStringLiteral("r")).toRaw(buffer, length));
    QCOMPARE(length, 6);
    QCOMPARE(QByteArray(small, 4), QByteArray("...."));
    char big[8];
    buffer = big;
    length = 8;
    QVERIFY(raw.GetArgument(QStringLiteral("r")).toRaw(buffer, length));
    QCOMPARE(QByteArray(big, length), QByteArray("abcdef"));

    Command recursive;
    recursive.AddArgument(QStringLiteral("a"), QString()).AddFileArgument(QStringLiteral("f1"), QStringLiteral("1"));
    recursive.AddFileArgument(QStringLiteral("f2"), QStringLiteral("2"));
    QStringList order;
    // With no name given the type alone selects. The walk goes into a before it moves on to f2, so
    // the nested f1 comes first; a itself is no file argument and is left out.
    for (Argument *a : recursive.GetArgsPointersRecursive(QString(), Argument::File))
        order.append(a->getName());
    QCOMPARE(order, QStringList({QStringLiteral("f1"), QStringLiteral("f2")}));
}

void CommandTest::removeAllFilesDeletesOnlyFiles()
{
    QTemporaryDir dir;
    const QString f1 = dir.filePath(QStringLiteral("one"));
    const QString f2 = dir.filePath(QStringLiteral("two"));
    const QString keep = dir.filePath(QStringLiteral("keep"));
    for (const QString &f : {f1, f2, keep}) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    Command c;
    // g is a child of f, so its file is removed only if the walk goes down the tree.
    c.AddFileArgument(QStringLiteral("f"), f1).AddFileArgument(QStringLiteral("g"), f2);
    // The value is the path of an existing file, but the argument is plain text; the type decides
    // what is deleted, not the value.
    c.AddArgument(QStringLiteral("text"), keep);
    c.removeAllFiles();
    QVERIFY(!QFile::exists(f1));
    QVERIFY(!QFile::exists(f2));
    QVERIFY(QFile::exists(keep));
    QCOMPARE(c.GetArgument(QStringLiteral("text")).toString(), keep);
}

void CommandTest::queueIsFirstInFirstOut()
{
    CommandQueue queue;
    queue.PutCommand(Command(QStringLiteral("1"), QString(), QString(), QString(), QStringLiteral("a")));
    queue.PutCommand(Command(QStringLiteral("2"), QString(), QString(), QString(), QStringLiteral("b")));
    QCOMPARE(queue.QueueSize(), 2);
    QCOMPARE(queue.GetCommand().Cmd(), QStringLiteral("a"));
    QCOMPARE(queue.GetCommand().Cmd(), QStringLiteral("b"));
    // Taking from an empty queue returns at once with an empty command, so a caller has to look at
    // the name to tell whether it got one.
    QCOMPARE(queue.GetCommand().Cmd(), QString());
}

// Lines a peer may send before it has logged in: each is refused by the
// header or the body reader, and none is taken for a command.
void CommandTest::hostileLinesAreRefused_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("headerRead");

    const QByteArray head = "<cmd sender=\"s\" receiver=\"r\" index=\"1\"><body type=\"MSG\" cmd=\"X\">";
    // A 4,000-character entity used 280,000 times: an 844 KB line that
    // expands to more than a gigabyte.
    QByteArray bomb = "<!DOCTYPE cmd [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>" + head
        + "<param name=\"p\" val=\"" + QByteArray("&e;").repeated(280000) + "\"/></body></cmd>\n";
    QTest::newRow("entity bomb") << bomb << false;
    QTest::newRow("DTD without entities")
        << QByteArray("<!DOCTYPE cmd>" + head + "</body></cmd>\n") << false;
    // The header is complete before the cut, so the header reader accepts the line and the damage
    // shows once the arguments are read. A command that passed the first step may still be refused
    // in the second.
    QTest::newRow("cut inside the arguments")
        << QByteArray(head + "<param name=\"a\" val=\"1\"/><param name=\"b\" val=") << true;
    QTest::newRow("cut after the arguments") << QByteArray(head + "<param name=\"a\" val=\"1\"/>") << true;
    QTest::newRow("undeclared entity in a parameter")
        << QByteArray(head + "<param name=\"a\" val=\"&nothing;\"/></body></cmd>\n") << true;
    // The error comes after the outer parameter has been read, which checks that a failure deep in
    // the tree also discards what was already built.
    QTest::newRow("undeclared entity in a nested parameter")
        << QByteArray(head + "<param name=\"a\" val=\"1\"><param name=\"b\" val=\"&x;\"/></param></body></cmd>")
        << true;
    // Qt's reader compares each attribute of a tag with every other: 40,000
    // in one tag took 11.6 s. No tag of a command holds more than five.
    QByteArray many;
    for (int i = 0; i < 40000; ++i)
        many += " a" + QByteArray::number(i) + "=\"\"";
    QTest::newRow("many attributes in the command's tag")
        << QByteArray("<cmd sender=\"s\" receiver=\"r\" index=\"1\"" + many + "><body type=\"MSG\" cmd=\"X\"/></cmd>\n")
        << false;
    // The parameter begins close to the start of the line, so the header reader meets its
    // attributes already and refuses the line.
    QTest::newRow("many attributes in a parameter")
        << QByteArray(head + "<param name=\"a\" val=\"1\"" + many + "/></body></cmd>\n") << false;
}

void CommandTest::hostileLinesAreRefused()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, headerRead);
    Command c;
    QCOMPARE(c.ParseHeaderFromData(line, true), headerRead);
    // The body reader is called even where the header was refused, and has to refuse on its own.
    QVERIFY(!c.ParseBodyFromData(line, true));
    // In the row cut inside the arguments, a="1" was complete before the cut; had it been kept,
    // the size would be 1.
    QCOMPARE(c.GetArgsSize(), 0);
    QVERIFY(!Command().ParseXmlFromData(line));
}

// A tag of up to sixteen attributes is read, one of seventeen is not: in
// the command's tag, the body's and a parameter's (the header reader sees
// the first piece of the line, the body reader all of it), quoted "=" and
// ">" not counted.
void CommandTest::attributesOfATagAreBounded_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("headerRead");
    QTest::addColumn<bool>("bodyRead");
    // Each value holds an "=" and a ">" of its own, so counting these signs without regard to the
    // quotes would give twice the number of attributes or end the tag too early.
    const auto extra = [](int n) {
        QByteArray more;
        for (int i = 0; i < n; ++i)
            more += " x" + QByteArray::number(i) + "='a=b>c'";
        return more;
    };
    const QByteArray body = "<body type=\"MSG\" cmd=\"X\">";
    // Three attributes of its own, so 13 more make 16 and 14 make 17. The body tag and a parameter
    // have two, which is why they take 14 and 15 more.
    const QByteArray cmdTag = "<cmd sender=\"s\" receiver=\"r\" index=\"1\"";
    const QByteArray param = "<param name=\"a\" val=\"1\"";
    // 5,000 characters push the next parameter out of the piece that the header reader looks at,
    // so the same tag of 17 attributes passes the header and is refused with the body.
    const QByteArray padding = "<param name=\"pad\" val=\"" + QByteArray(5000, 'p') + "\"/>";
    QTest::newRow("command, 16") << QByteArray(cmdTag + extra(13) + ">" + body + "</body></cmd>") << true << true;
    QTest::newRow("command, 17") << QByteArray(cmdTag + extra(14) + ">" + body + "</body></cmd>") << false << false;
    QTest::newRow("body, 17") << QByteArray(cmdTag + "><body type=\"MSG\" cmd=\"X\"" + extra(15) + "></body></cmd>")
                              << false << false;
    QTest::newRow("parameter, 16") << QByteArray(cmdTag + ">" + body + param + extra(14) + "/></body></cmd>") << true
                                   << true;
    // A short line's first piece holds all of it, the parameter too.
    QTest::newRow("parameter, 17") << QByteArray(cmdTag + ">" + body + param + extra(15) + "/></body></cmd>") << false
                                   << false;
    QTest::newRow("parameter, 17, beyond the first piece")
        << QByteArray(cmdTag + ">" + body + padding + param + extra(15) + "/></body></cmd>") << true << false;
}

void CommandTest::attributesOfATagAreBounded()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, headerRead);
    QFETCH(bool, bodyRead);
    Command c;
    QCOMPARE(c.ParseHeaderFromData(line, true), headerRead);
    // A fresh command without a header read before, so the result is the body reader's own.
    QCOMPARE(Command().ParseBodyFromData(line, true), bodyRead);
}

// A variant argument is a QDataStream text; its lists declare their length
// first, and Qt reserves that room before reading an item.
void CommandTest::variantArgumentsDeclaringHugeListsAreRefused_data()
{
    QTest::addColumn<QByteArray>("stream");
    // Lays out a QVariant as QDataStream does: the type id in four bytes, a null flag in one, then
    // the value. Calls can be nested to build lists within lists.
    const auto variant = [](quint32 type, const QByteArray &body) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << type << qint8(0);
        bytes += body;
        return bytes;
    };
    const auto count = [](quint32 n) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << n;
        return bytes;
    };
    // The whole stream is 9 bytes (4 + 1 + 4) and declares 2,147,483,648 items, a number that
    // turns negative in a signed 32-bit integer.
    QTest::newRow("variant list of 2^31") << variant(QMetaType::QVariantList, count(0x80000000u));
    QTest::newRow("string list of 2^31") << variant(QMetaType::QStringList, count(0x80000000u));
    QTest::newRow("map of 2^31") << variant(QMetaType::QVariantMap, count(0x80000000u));
    // The outer count is true and the inner one is 0x7FFFFFFF, the largest positive int, so
    // neither a check of the outermost list nor one for negative counts is enough.
    QTest::newRow("nested list of 2^31")
        << variant(QMetaType::QVariantList, count(1) + variant(QMetaType::QVariantList, count(0x7FFFFFFFu)));
    // A variant of type "variant" is read by Qt's own reader, which
    // reserves room for the inner list's count.
    QTest::newRow("list of 2^31 - 1 in a variant")
        << variant(QMetaType::QVariant, variant(QMetaType::QVariantList, count(0x7FFFFFFFu)));
    // Found by the parameter file's fuzzer: a key twice came back in the
    // other order each time the value was written and read.
    const auto text = [](const QString &s) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_10);
        out << s;
        return bytes;
    };
    // count also serves as the body of an Int, which is four bytes as well: the key k comes with
    // the value 1 and then with 2. Such a stream is refused, not reduced to one of the two.
    QTest::newRow("hash with a key twice")
        << variant(QMetaType::QVariantHash, count(2) + text("k") + variant(QMetaType::Int, count(1)) + text("k")
                                                + variant(QMetaType::Int, count(2)));
    QTest::newRow("map with a key twice")
        << variant(QMetaType::QVariantMap, count(2) + text("k") + variant(QMetaType::Int, count(1)) + text("k")
                                               + variant(QMetaType::Int, count(2)));
    // A user type is followed by its name, here a length of 4 and four letters. The size 8 is
    // given because the literal begins with zero bytes, which would otherwise end it at once.
    QTest::newRow("user type") << variant(QMetaType::User, QByteArray("\0\0\0\4Evil", 8));
    QTest::newRow("cut") << variant(QMetaType::QVariantList, count(3) + variant(QMetaType::Int, count(1)));
}

void CommandTest::variantArgumentsDeclaringHugeListsAreRefused()
{
    QFETCH(QByteArray, stream);
    // The text of a variant argument is the stream in base64. Building the argument does not judge
    // it; the refusal comes from toVariant, as an invalid QVariant.
    Argument a(QStringLiteral("v"), QString::fromLatin1(stream.toBase64()), Argument::Variant);
    QVERIFY(!a.toVariant().isValid());

    // Lists and maps that came from a peer honestly still read back.
    Argument honest;
    // A list in a map, a string list in that list, a hash, a fraction and a date: the checks on
    // counts and types must not cost any of these.
    const QVariantMap map{{QStringLiteral("list"), QVariantList{1, QStringLiteral("two"), QStringList{"3"}}},
                          {QStringLiteral("hash"), QVariantHash{{QStringLiteral("k"), 2.5}}},
                          {QStringLiteral("date"), QDate(2026, 12, 19)}};
    honest.AddVariantArgument(QStringLiteral("m"), map);
    QCOMPARE(honest.GetArgument(QStringLiteral("m")).toVariant().toMap(), map);
}

// Needs no GUI, so a core application is enough. The class with Q_OBJECT is defined in a source
// file, so the output of moc has to be included after it, or the meta-object is missing at link
// time.
QTEST_GUILESS_MAIN(CommandTest)
#include "tst_command.moc"
