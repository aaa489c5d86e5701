// Pictures and rich texts from stored values read within bounds: the
// declared size decides before anything is decoded, rich texts read their
// pictures through the same reader, and an HTML value's nesting, plain text
// and tool tip are made without laying out what is past the bounds.
#include "advancedtextedit.h"
#include "boundedimage.h"
#include "pngfixture.h"

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

// Lets the enum be a test data column: addColumn and QFETCH need a registered metatype. The macro
// specialises a Qt template, so it stands at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(BoundedImage::Status)

namespace {

// Encodes in memory, so the reader tests need no files. The JPEG rows rely on Qt's JPEG plugin
// being installed; without it nothing is written and those rows fail.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// White with the top left quarter red. At 30 by 20 the red covers 15 by 10 pixels, so the pixel
// (2, 2) checked later lies well away from the edge where JPEG blurs colours.
QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the painter below covers a quarter of them.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    return image;
}

// The type is fixed to image/png, so the bytes passed must be a PNG. embeddedSizes() matches this
// same prefix and the base64 alphabet.
QString dataUrl(const QByteArray &bytes)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// The sizes of the pictures a tool tip's HTML carries as data URLs.
QList<QSize> embeddedSizes(const QString &html)
{
    QList<QSize> sizes;
    // Matches double-quoted src attributes alone. A picture given as a background is not counted
    // here, which is why toolTipKeepsPicturesSmall() looks for backgrounds separately.
    const QRegularExpression embedded(QStringLiteral("src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\""));
    auto it = embedded.globalMatch(html);
    while (it.hasNext()) {
        QImage image;
        image.loadFromData(QByteArray::fromBase64(it.next().captured(1).toLatin1()), "PNG");
        // The sizes keep the order of the HTML. A picture that fails to decode adds 0 by 0 instead
        // of being dropped, so a comparison with the expected list still notices it.
        sizes << image.size();
    }
    return sizes;
}

} // namespace

class TestBoundedImage : public QObject
{
    Q_OBJECT

private slots:
    // An empty format column means that the content decides. Refused rows expect 0 by 0, the size
    // of a null QImage.
    void declaredSizeDecides_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<BoundedImage::Status>("status");
        QTest::addColumn<QSize>("size");
        using S = BoundedImage::Status;
        const QByteArray png("PNG");
        QTest::newRow("small PNG") << encoded(pattern(30, 20), "PNG") << png << S::Read << QSize(30, 20);
        QTest::newRow("JPEG by content") << encoded(pattern(30, 20), "JPEG") << QByteArray() << S::Read
                                         << QSize(30, 20);
        // As QImage::fromData: a format given is the one the bytes must have.
        QTest::newRow("JPEG as PNG") << encoded(pattern(30, 20), "JPEG") << png << S::Damaged << QSize(0, 0);
        // 8000 x 5000 is exactly 40,000,000 pixels and is still read. One more row makes
        // 40,008,000 and is refused, so the two rows pin the limit from both sides.
        QTest::newRow("at the pixel limit") << pngfixture::blackPng(8000, 5000) << png << S::Read << QSize(8000, 5000);
        QTest::newRow("one row past it") << pngfixture::blackPng(8000, 5001) << png << S::TooLarge << QSize(0, 0);
        // At four bytes a pixel this would take 1,024,000,000 bytes once decoded, which is why the
        // declared size has to decide first.
        QTest::newRow("16000 square") << pngfixture::blackPng(16000, 16000) << png << S::TooLarge << QSize(0, 0);
        // One pixel high, so it has just maxSide + 1 pixels in all: this row is about the bound on
        // a side, not the one on the pixel count.
        QTest::newRow("long strip") << pngfixture::blackPng(BoundedImage::maxSide + 1, 1) << png << S::TooLarge
                                    << QSize(0, 0);
        // The reader cannot tell the size before decoding: refused as well.
        QTest::newRow("header without rows") << pngfixture::blackPng(20, 20, false) << png << S::TooLarge
                                             << QSize(0, 0);
        // Bytes that no decoder recognises are Damaged, while no bytes at all, in the next row,
        // are Empty. Callers can tell a broken value from an absent one.
        QTest::newRow("not a picture") << QByteArray("not a picture at all") << QByteArray() << S::Damaged
                                       << QSize(0, 0);
        QTest::newRow("nothing") << QByteArray() << png << S::Empty << QSize(0, 0);
    }

    void declaredSizeDecides()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        QFETCH(BoundedImage::Status, status);
        QFETCH(QSize, size);
        // Starts as Read, so a reader that forgets to set the status fails on the rows that expect
        // a refusal.
        BoundedImage::Status got = BoundedImage::Status::Read;
        // constData() of an empty array is a pointer to an empty string, not a null pointer, so
        // "no format" has to be passed as nullptr explicitly.
        const QImage image = BoundedImage::read(bytes, format.isEmpty() ? nullptr : format.constData(), &got);
        QCOMPARE(got, status);
        QCOMPARE(image.size(), size);
        // The colours show that the pixels were really decoded. The margins of 240 and 16 leave
        // room for JPEG's losses, and the size test skips the black 8000 x 5000 picture, which has
        // no red.
        if (status == BoundedImage::Status::Read && size == QSize(30, 20))
            QVERIFY(image.pixelColor(2, 2).red() > 240 && image.pixelColor(2, 2).green() < 16);
    }

    void scaledToTheBox()
    {
        // Made to fit, the proportion kept; a smaller picture is never enlarged.
        QCOMPARE(BoundedImage::readScaled(encoded(pattern(300, 200), "PNG"), QSize(100, 100)).size(), QSize(100, 66));
        // 300 x 200 is limited by its width: 100 * 200 / 300 is 66.67, cut to 66. JPEG has to end
        // at the same size as PNG, here with no format given.
        QCOMPARE(BoundedImage::readScaled(encoded(pattern(300, 200), "JPEG"), QSize(100, 100)).size(),
                 QSize(100, 66));
        // Both sides are already inside the box, so the size stays 30 x 20.
        QCOMPARE(BoundedImage::readScaled(encoded(pattern(30, 20), "PNG"), QSize(100, 100)).size(), QSize(30, 20));
        // The box does not lift the bounds.
        BoundedImage::Status status = BoundedImage::Status::Read;
        // The result would fit easily, but the cost lies in decoding the source, so the source's
        // declared size is what counts.
        QVERIFY(BoundedImage::readScaled(pngfixture::blackPng(16000, 16000), QSize(100, 100), "PNG", &status).isNull());
        QCOMPARE(status, BoundedImage::Status::TooLarge);
    }

    void richTextPictures()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("small.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(encoded(pattern(12, 8), "PNG"));
        // Closing flushes the bytes to disk before the reader opens the file by name.
        file.close();
        QFile large(dir.filePath(QStringLiteral("large.png")));
        QVERIFY(large.open(QIODevice::WriteOnly));
        large.write(pngfixture::blackPng(16000, 16000));
        large.close();
        // The trailing slash matters: a relative URL replaces whatever follows the last slash of
        // the base. Without it "small.png" would be looked for beside the temporary directory, not
        // in it.
        const QUrl base = QUrl::fromLocalFile(dir.path() + QLatin1Char('/'));
        const QString small = dataUrl(encoded(pattern(12, 8), "PNG"));
        const QString huge = dataUrl(pngfixture::blackPng(16000, 16000));
        // A data URL without ";base64" carries percent-encoded bytes, so the reader has to know
        // both forms.
        const QString percent = QStringLiteral("data:image/png,")
                                + QString::fromLatin1(encoded(pattern(5, 4), "PNG").toPercentEncoding());
        // A picture that is refused, missing or malformed gives a 1 x 1 picture, never a null one.
        // "/dev/zero" has no end, so reading it whole would not return; the last case lacks the
        // comma that starts the data.
        const struct
        {
            QString name;
            QSize size;
        } cases[] = {
            {small, QSize(12, 8)},
            {percent, QSize(5, 4)},
            {huge, QSize(1, 1)},
            {QStringLiteral("small.png"), QSize(12, 8)},
            {QStringLiteral("large.png"), QSize(1, 1)},
            {QStringLiteral("missing.png"), QSize(1, 1)},
            {QStringLiteral("/dev/zero"), QSize(1, 1)},
            {QStringLiteral("data:image/png;base64"), QSize(1, 1)},
        };
        for (const auto &c : cases)
            QCOMPARE(BoundedImage::richTextImage(QUrl(c.name), base).size(), c.size);

        // A document of its own and the rich-text editor answer the same,
        // and keep what they read.
        BoundedTextDocument document;
        // The base goes in before the HTML, so a relative name can be resolved whenever the
        // document first asks for its picture.
        document.setBaseUrl(base);
        document.setHtml(QStringLiteral("<p><img src=\"%1\"><img src=\"small.png\"></p>").arg(huge));
        // An unanswered request would convert to a null image of 0 x 0, so 1 x 1 shows that the
        // refusal itself was answered with a picture.
        QCOMPARE(document.resource(QTextDocument::ImageResource, QUrl(huge)).value<QImage>().size(), QSize(1, 1));
        QCOMPARE(document.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("small.png"))).value<QImage>().size(),
                 QSize(12, 8));
        AdvancedTextEdit edit;
        edit.setHtml(QStringLiteral("<p><img src=\"%1\"><img src=\"%2\"></p>").arg(huge, small));
        const QVariant refused = edit.document()->resource(QTextDocument::ImageResource, QUrl(huge));
        QVERIFY(refused.canConvert<QImage>());
        QCOMPARE(refused.value<QImage>().size(), QSize(1, 1));
        QCOMPARE(edit.document()->resource(QTextDocument::ImageResource, QUrl(small)).value<QImage>().size(),
                 QSize(12, 8));
        edit.resize(300, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // repaint() draws at once, so the refused and the accepted picture both pass through
        // layout and painting before the test ends.
        edit.viewport()->repaint();
    }

    void nesting_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("depth");
        QString flat;
        for (int i = 0; i < 1000; ++i)
            flat += QStringLiteral("<li>пункт ") + QString::number(i);
        // A hundred pairs of ul and li, none closed, are 200 levels deep. The last row uses them
        // and expects the count to stop at maxNesting + 1, so the limit must stay below 200.
        QString nested;
        for (int i = 0; i < 100; ++i)
            nested += QStringLiteral("<ul><li>x");
        QTest::newRow("plain text") << QStringLiteral("просто текст") << 0;
        QTest::newRow("closed") << QStringLiteral("<html><body><p><b>a</b></p></body></html>") << 4;
        // A new li ends the open one before it, so a thousand items stay at ul plus li, a depth of
        // 2.
        QTest::newRow("items left open") << QStringLiteral("<ul>") + flat + QStringLiteral("</ul>") << 2;
        QTest::newRow("paragraphs left open") << QStringLiteral("<p>a<p>b<p>c") << 1;
        QTest::newRow("void and self-closing") << QStringLiteral("<p>a<br><img src=x><hr/><span/></p>") << 1;
        // The end tag of div closes b and i as well. Were it ignored, p would open at depth 4; the
        // expected 3 is the deepest point, not the last one.
        QTest::newRow("end tag of an outer element") << QStringLiteral("<div><b><i>x</div><p>y</p>") << 3;
        // A ">" inside quotes does not end the tag, and the tags in the attribute are mere text,
        // so a alone counts.
        QTest::newRow("quoted >") << QStringLiteral("<a title=\"<b><b><b>\">x</a>") << 1;
        QTest::newRow("comment and style")
            << QStringLiteral("<!-- <b><b><b> --><style>p > b { }</style><p>x</p>") << 1;
        // Counting stops past the limit.
        QTest::newRow("nested lists") << nested << BoundedRichText::maxNesting + 1;
    }

    void nesting()
    {
        QFETCH(QString, html);
        QFETCH(int, depth);
        QCOMPARE(BoundedRichText::nesting(html), depth);
        // A depth equal to maxNesting is still within bounds. The row with a thousand items also
        // passes here, so maxListItems cannot go below 1000 without changing that row.
        QCOMPARE(BoundedRichText::withinBounds(html), depth <= BoundedRichText::maxNesting);
    }

    void listItems()
    {
        const auto items = [](int count, const QString &tag) {
            QString html = QStringLiteral("<ul>");
            for (int i = 0; i < count; ++i)
                html += tag + QStringLiteral("x");
            return html + QStringLiteral("</ul>");
        };
        const int bound = BoundedRichText::maxListItems;
        // Exactly at the bound the count is exact; past it, as below, counting stops at bound + 1,
        // which is enough to refuse.
        QCOMPARE(BoundedRichText::listItems(items(bound, QStringLiteral("<li>"))), bound);
        QVERIFY(BoundedRichText::withinBounds(items(bound, QStringLiteral("<LI class=a>"))));
        // One list of more items than the bound, however short the text.
        QCOMPARE(BoundedRichText::listItems(items(bound + 500, QStringLiteral("<li/>"))), bound + 1);
        QVERIFY(!BoundedRichText::withinBounds(items(bound + 1, QStringLiteral("<li>"))));
        // Other tags starting with "li" are no items.
        QCOMPARE(BoundedRichText::listItems(items(bound + 1, QStringLiteral("<link>"))), 0);
        QVERIFY(BoundedRichText::withinBounds(items(bound + 1, QStringLiteral("<link>"))));
    }

    void plainText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // A run of spaces and line breaks becomes one space, leading space goes, and the end of a
        // paragraph separates words with a single space.
        QTest::newRow("tags and spaces") << QStringLiteral("<p>  Один\n <b>два</b></p><p>три</p>")
                                         << QStringLiteral("Один два три");
        // Decimal 1071 and hexadecimal 42f are the same letter. An unknown entity and a bare
        // ampersand stay as written.
        QTest::newRow("entities") << QStringLiteral("a &lt;b&gt; &amp; &quot;c&quot; &#1071;&#x42f; &nosuch; &")
                                  << QStringLiteral("a <b> & \"c\" ЯЯ &nosuch; &");
        // Their content is dropped whole, so the "<" inside the script must not be taken for the
        // start of a tag.
        QTest::newRow("head, style, script") << QStringLiteral("<head><title>T</title><style>p{}</style></head>"
                                                               "<script>x<y</script>тело")
                                             << QStringLiteral("тело");
        QTest::newRow("a picture") << QStringLiteral("<img src=\"x.png\">") << QString(QChar::ObjectReplacementCharacter);
        // A "<" followed by a space or a digit opens no tag and stays in the text.
        QTest::newRow("a lone <") << QStringLiteral("1 < 2 <3") << QStringLiteral("1 < 2 <3");
        QTest::newRow("unclosed tag") << QStringLiteral("до<b title=\"x") << QStringLiteral("до");
    }

    void plainText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(BoundedRichText::plainText(html), text);
    }

    void plainToolTips()
    {
        // Plain text stays as it is; a text that Qt would take for HTML is
        // escaped, so that the label shows it and decodes nothing.
        QCOMPARE(BoundedRichText::plainToolTip(QStringLiteral("a < b\nвторая")), QStringLiteral("a < b\nвторая"));
        const QString hostile = QStringLiteral("<img src=\"%1\"><ul><li>x</ul>")
                                    .arg(dataUrl(pngfixture::blackPng(16000, 16000)));
        const QString tip = BoundedRichText::plainToolTip(hostile);
        QVERIFY(!tip.contains(QStringLiteral("<img")));
        // A plain QTextDocument, not the bounded one, reads the tip as a label would. Its plain
        // text giving back the source shows that the markup was escaped rather than obeyed.
        QTextDocument shown;
        shown.setHtml(tip);
        QVERIFY(shown.toPlainText().startsWith(QStringLiteral("<img src=\"data:image/png;base64,")));
        // Measured on the text as shown, where an escape such as &lt; counts as one character.
        QVERIFY(shown.toPlainText().size() <= BoundedRichText::maxToolTipChars);
    }

    void toolTipKeepsPicturesSmall()
    {
        const QString huge = dataUrl(pngfixture::blackPng(16000, 16000));
        // Well within the reader's bounds but wider than a tool tip's picture may be: 1000 x 500
        // comes down to 400 x 200.
        const QString wide = dataUrl(encoded(pattern(1000, 500), "PNG"));
        BoundedTextDocument document;
        document.setHtml(QStringLiteral("<body background=\"%1\"><p>Текст <img src=\"%1\"> <img src=\"%2\" width=\"5000\" "
                                        "height=\"2500\"></p><table background=\"%1\"><tr><td background=\"%1\">"
                                        "клетка <img src=\"%2\"></td></tr></table></body>")
                             .arg(huge, wide));
        const QString tip = BoundedRichText::toolTipHtml(document);
        QVERIFY(tip.contains(QStringLiteral("Текст")));
        QVERIFY(tip.contains(QStringLiteral("клетка")));
        // Neither original may travel along in the tip, not even the one that was accepted, since
        // a smaller copy takes its place.
        QVERIFY(!tip.contains(huge));
        QVERIFY(!tip.contains(wide));
        QVERIFY(!tip.contains(QStringLiteral("background=")));
        QVERIFY(!tip.contains(QStringLiteral("background-image")));
        const QList<QSize> sizes = embeddedSizes(tip);
        // In the order of the text: the refused picture, then the wide one twice. The three
        // background uses of the refused picture leave no entry, as backgrounds are dropped.
        QCOMPARE(sizes, (QList<QSize>{QSize(1, 1), QSize(400, 200), QSize(400, 200)}));
        // The width given is brought into the box.
        QVERIFY(tip.contains(QStringLiteral("width=\"400\"")));
        QVERIFY(!tip.contains(QStringLiteral("5000")));
    }
};

// Supplies a main() with a QApplication, which the editor widget needs. The moc file is included
// after it because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestBoundedImage)
#include "tst_boundedimage.moc"
