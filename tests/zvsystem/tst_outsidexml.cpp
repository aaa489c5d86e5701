// The guard every reader of outside XML goes through: no DTD (so no entity
// of the text's own can expand it), nesting and size capped, the DOM built
// only from text that passed.
#include "outsidexml.h"

#include <QBuffer>
#include <QDomDocument>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// A 4,000-character entity used 280,000 times: 844 KB that expand to more
// than a gigabyte (the per-entity limit of the stream reader never trips).
QByteArray entityBomb()
{
    QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE cmd [<!ENTITY e \"" + QByteArray(4000, 'x')
        + "\">]><cmd>";
    xml += QByteArray("&e;").repeated(280000);
    xml += "</cmd>";
    return xml;
}

QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

} // namespace

class TestOutsideXml : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");

        QTest::newRow("entity bomb") << entityBomb() << OutsideXml::dtdRefusedMessage() << 1;
        QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY s SYSTEM \"file:///etc/passwd\">]>\n<r>&s;</r>")
            << OutsideXml::dtdRefusedMessage() << 2;
        QTest::newRow("empty internal subset") << QByteArray("<!DOCTYPE r []><r/>") << OutsideXml::dtdRefusedMessage() << 1;
        QTest::newRow("external subset")
            << QByteArray("<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\"><r/>") << OutsideXml::dtdRefusedMessage() << 1;
        QTest::newRow("40,000 levels") << nested(40000) << OutsideXml::depthMessage(256) << 1;
        QTest::newRow("one level too deep") << nested(257) << OutsideXml::depthMessage(256) << 1;
        // Qt's reader takes these zeros inside a tag for nothing, and a
        // text made of the bytes ends at the first of them.
        QTest::newRow("zeros inside a tag")
            << QByteArray("<r>\n<a b\0\0\0=\"1\"/></r>", 21) << OutsideXml::nulMessage() << 2;
    }

    void refusals()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        QFETCH(int, line);
        OutsideXml::Error error;
        QVERIFY(!OutsideXml::check(xml, &error));
        QCOMPARE(error.message, message);
        QCOMPARE(error.line, line);

        QDomDocument document;
        OutsideXml::Error domError;
        QVERIFY(!OutsideXml::readDocument(&document, xml, false, &domError));
        QCOMPARE(domError.message, message);
        QVERIFY(document.documentElement().isNull());

        QBuffer buffer(&xml);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(!OutsideXml::check(&buffer));
    }

    void acceptedTextReadsAsBefore()
    {
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n<gui a=\"1 &amp; 2\">"
                               "<w>&lt;x&gt; &#1046;</w><![CDATA[raw]]>" + nested(255) + "</gui>";
        QVERIFY(OutsideXml::check(xml));
        QDomDocument document;
        OutsideXml::Error error;
        QVERIFY2(OutsideXml::readDocument(&document, xml, false, &error), qPrintable(error.message));
        QCOMPARE(document.documentElement().attribute("a"), QStringLiteral("1 & 2"));
        QCOMPARE(document.documentElement().firstChildElement("w").text(), QString::fromUtf8("<x> Ж"));
        QVERIFY(OutsideXml::readDocument(&document, QString::fromUtf8(xml), true, &error));

        // A bare name declares nothing: the DOM writer of older exchange
        // files puts one in front.
        QVERIFY(OutsideXml::check(QByteArray("<!DOCTYPE FileExchange>\n<FileExchange/>")));
        QVERIFY(!OutsideXml::declaresDtd("<!DOCTYPE FileExchange><FileExchange/>"));
        // Without namespace processing an undeclared prefix is a name.
        QVERIFY(!OutsideXml::check(QByteArray("<xsd:schema/>")));
        QVERIFY(OutsideXml::readDocument(&document, QByteArray("<xsd:schema/>"), false, &error));
    }

    void sizeIsCapped()
    {
        OutsideXml::Limits limits;
        limits.maxSize = 1000;
        OutsideXml::Error error;
        QVERIFY(OutsideXml::check(QByteArray("<r>") + QByteArray(900, 'x') + "</r>", &error, limits));
        QVERIFY(!OutsideXml::check(QByteArray("<r a=\"") + QByteArray(1200, 'x') + "\"/>", &error, limits));
        QVERIFY(error.message.contains(QStringLiteral("1000")));
    }

    // The nesting and the DTD: a malformed text or an undeclared entity
    // is left to the reader that follows, the depth is refused as by check,
    // and a DTD that declares anything before anything else is read (an
    // entity of 4,000 characters used 280,000 times expanded to 2.1 GB).
    void depthAloneIsChecked()
    {
        OutsideXml::Error error;
        QVERIFY(OutsideXml::checkDepth(nested(256), &error));
        QVERIFY(!OutsideXml::checkDepth(nested(257), &error));
        QCOMPARE(error.message, OutsideXml::depthMessage(256));
        QCOMPARE(error.column, 257 * 3);
        QVERIFY(!OutsideXml::checkDepth("<?xml version=\"1.0\"?>\n<!-- x -->\n" + nested(100000), &error));
        QCOMPARE(error.line, 3);
        const QByteArray bomb = "<!DOCTYPE r [<!ENTITY a \"" + QByteArray(4000, 'A') + "\">]>\n<r>"
                                + QByteArray("&a;").repeated(1000) + "</r>";
        for (const QByteArray &declaring :
             {bomb, QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY q \"1\">]><r>&q;</r>"),
              QByteArray("<!DOCTYPE r SYSTEM \"r.dtd\"><r/>")}) {
            error = OutsideXml::Error();
            QVERIFY(!OutsideXml::checkDepth(declaring, &error));
            QCOMPARE(error.message, OutsideXml::dtdRefusedMessage());
            QCOMPARE(error.line, declaring.startsWith("<?xml") ? 2 : 1);
        }
        QVERIFY(OutsideXml::checkDepth("<!DOCTYPE r><r/>"));
        QVERIFY(OutsideXml::checkDepth("<r><a></r>"));
        QVERIFY(OutsideXml::checkDepth("<r>&undeclared;</r>"));
        OutsideXml::Limits limits;
        limits.maxDepth = 3;
        QVERIFY(OutsideXml::checkDepth(nested(3), nullptr, limits));
        QVERIFY(!OutsideXml::checkDepth(nested(4), &error, limits));
        QCOMPARE(error.message, OutsideXml::depthMessage(3));
    }

    void malformedTextIsAnError()
    {
        OutsideXml::Error error;
        QVERIFY(!OutsideXml::check(QByteArray("<r>&undeclared;</r>"), &error));
        QVERIFY(!error.message.isEmpty());
        QVERIFY(!OutsideXml::check(QByteArray("<r><a></r>"), &error));
        QVERIFY(!OutsideXml::check(QByteArray("<r>"), &error));
    }

    void streamReadersStopAtTheDtd()
    {
        QXmlStreamReader plain("<?xml version=\"1.0\"?><root><a/></root>");
        QVERIFY(OutsideXml::enterRoot(plain));
        QCOMPARE(plain.name(), QStringLiteral("root"));

        QXmlStreamReader hostile(entityBomb());
        QVERIFY(!OutsideXml::enterRoot(hostile));
        QCOMPARE(hostile.errorString(), OutsideXml::dtdRefusedMessage());

        QVERIFY(OutsideXml::declaresDtd(entityBomb()));
        QVERIFY(!OutsideXml::declaresDtd("<sst><si><t>&amp;</t></si></sst>"));
        QVERIFY(!OutsideXml::declaresDtd("not xml"));

        // The program's own files name their root in a bare declaration
        // (QDomDocument's constructor writes it): it declares nothing.
        const QByteArray bare("<!DOCTYPE FileExchange>\n<FileExchange a=\"1\"><b>&amp;</b></FileExchange>");
        QVERIFY(!OutsideXml::declaresDtd(bare));
        QVERIFY(OutsideXml::check(bare));
        QXmlStreamReader own(bare);
        QVERIFY(OutsideXml::enterRoot(own));
        QCOMPARE(own.name(), QStringLiteral("FileExchange"));
    }
};

QTEST_GUILESS_MAIN(TestOutsideXml)
#include "tst_outsidexml.moc"
