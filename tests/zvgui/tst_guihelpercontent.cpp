/*
 * Checks the helper's conversions by feeding them small inputs and comparing exact results:
 * shortened texts, link JSON and HTML, images stored as strings, and slider positions. One helper
 * is built in initTestCase, after the system utilities and the script helper, and serves every
 * test. The two data directories set there point into a temporary directory, where the font test
 * later puts its file. Slider values depend on the script helper too, since decimal numbers are
 * formatted by a script.
 */
#include "advancedtextedit.h"
#include "guihelper.h"
#include "pngfixture.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "validators.h"

#include <QDesktopWidget>
#include <QFrame>
#include <QPainter>
#include <QRegExpValidator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTextDocument>
#include <QtTest>

// Texts, links, images and slider conversions of the GUI helper.
class TestGuiHelperContent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shortTexts_data();
    void shortTexts();
    void hintTextBreaksAtSpaces();
    void links();
    void linkFieldFrame();
    void imageRoundTrip();
    void sliderPositions_data();
    void sliderPositions();
    void sliderPixmapSize();
    void fontsLoadFromBothStorages();

public slots:
    // Has to be a slot because the frame connects it by name through SLOT(). Keeping the sender's
    // name shows which button was wired to it.
    void linkButtonClicked() { clickedButton = sender() ? sender()->objectName() : QString(); }

private:
    GuiHelper *helper = nullptr;
    QString clickedButton;
    // The directory and its contents are removed when the test object is destroyed.
    QTemporaryDir storages;
};

void TestGuiHelperContent::initTestCase()
{
    new SystemUtils();
    createScriptHelper();
    scriptHelper->init();
    helper = new GuiHelper();
    QVERIFY(storages.isValid());
    // mkpath also creates the missing parent, so both storages exist before their paths are
    // registered under indexes 0 and 1.
    QDir(storages.path()).mkpath(QStringLiteral("halcyon/fonts"));
    QDir(storages.path()).mkpath(QStringLiteral("app/fonts"));
    globalProjectSettings.setDataDir(0, storages.filePath(QStringLiteral("halcyon")));
    globalProjectSettings.setDataDir(1, storages.filePath(QStringLiteral("app")));
}

void TestGuiHelperContent::shortTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("emptyText");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("multiLine");
    QTest::addColumn<QString>("result");

    // The text is far below the limit of 100; the dots stand for the dropped second line.
    QTest::newRow("first line") << "first\nsecond" << "" << 100 << false << "first...";
    QTest::newRow("multi-line kept") << "first\nsecond" << "" << 100 << true << "first\nsecond";
    // The limit counts the kept characters only, so a limit of 3 gives a result of 6 with the
    // dots.
    QTest::newRow("cut") << "abcdef" << "" << 3 << false << "abc...";
    // A text exactly as long as the limit is not cut and gets no dots.
    QTest::newRow("exact length") << "abc" << "" << 3 << false << "abc";
    QTest::newRow("empty") << "" << QStringLiteral("Нет") << 10 << false << QStringLiteral("Нет");
    // This text is a marker and not content: it is replaced by a message for the user.
    QTest::newRow("no access") << "NoRightsFieldView" << "" << 100 << false << QStringLiteral("Нет доступа");
}

void TestGuiHelperContent::shortTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, emptyText);
    QFETCH(int, maxLength);
    QFETCH(bool, multiLine);
    QFETCH(QString, result);

    QCOMPARE(helper->getShortText(text, emptyText, maxLength, multiLine), result);
}

void TestGuiHelperContent::hintTextBreaksAtSpaces()
{
    // The limit is a point after which the next space becomes a line break, not a hard width: each
    // word here is longer than 2 and stays whole.
    QCOMPARE(helper->getHintText(QStringLiteral("abc def ghi"), 2), QStringLiteral("abc\ndef\nghi"));
    QCOMPARE(helper->getHintText(QStringLiteral("ab cd"), 10), QStringLiteral("ab cd"));
    // Without a space there is nowhere to break, so the text stays on one line however long it is.
    QCOMPARE(helper->getHintText(QStringLiteral("abcdefgh"), 2), QStringLiteral("abcdefgh"));
    QCOMPARE(helper->getViewText(QStringLiteral("a\nb"), 10), QStringLiteral("a..."));
    AdvancedTextEdit edit;
    // An empty editor gives the text for "nothing" instead of an empty string.
    QCOMPARE(helper->getShortTextFromTextEdit(&edit), QStringLiteral("Нет"));
    QCOMPARE(helper->settingName(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("valuesOf(a,b)"));
    QVERIFY(helper->getHtml(QStringLiteral("x < y")).contains(QStringLiteral("x &lt; y")));
}

void TestGuiHelperContent::links()
{
    const QString json = helper->getLinkJson(QStringLiteral("a"), QStringLiteral("b"));
    QCOMPARE(json, QStringLiteral("{\"addr\":\"a\",\"text\":\"b\"}"));
    QCOMPARE(helper->getLinkAddr(json), QStringLiteral("a"));
    QCOMPARE(helper->getLinkText(json), QStringLiteral("b"));
    // The version with one argument takes the JSON, the one with two takes address and text; both
    // must build the same link.
    QCOMPARE(helper->getLinkHref(json), QStringLiteral("<a href=\"a\">b</a>"));
    QCOMPARE(helper->getLinkHref(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("<a href=\"a\">b</a>"));
    // Broken JSON and a missing key both give an empty string, so callers need no check
    // beforehand.
    QCOMPARE(helper->getLinkAddr(QStringLiteral("not json")), QString());
    QCOMPARE(helper->getLinkText(QStringLiteral("{\"addr\":\"a\"}")), QString());
    // A text and an address are shown as they are stored: "<", "&" and a
    // quote are escaped, so that a text "Цена < 100 & скидка" keeps its end
    // and a label draws no markup a stored value brings (an image, a second
    // link); the label's text reads back as the stored text.
    const QString text = QStringLiteral("Цена < 100 & скидка <img src=\"x.png\">");
    // The quotes matter most here: unescaped, the first one would end the href attribute.
    const QString addr = QStringLiteral("https://example.org/?a=1&b=\"2\"");
    const QString href = helper->getLinkHref(addr, text);
    QCOMPARE(href, QStringLiteral("<a href=\"https://example.org/?a=1&amp;b=&quot;2&quot;\">"
                                  "Цена &lt; 100 &amp; скидка &lt;img src=&quot;x.png&quot;&gt;</a>"));
    // Parsing the HTML again proves that the escaping is undone on display and nothing in the text
    // became a tag.
    QTextDocument document;
    document.setHtml(href);
    QCOMPARE(document.toPlainText(), text);
    QCOMPARE(helper->getLinkHref(helper->getLinkJson(addr, text)), href);
}

void TestGuiHelperContent::linkFieldFrame()
{
    // The frame comes back without a parent, as the last check of this test confirms, so the
    // unique_ptr is its only owner.
    std::unique_ptr<QFrame> file(helper->createLinkFieldFrame(12, QStringLiteral("dict_item"), QStringLiteral("file"),
                                                              this, SLOT(linkButtonClicked())));
    QStringList names;
    for (QToolButton *b : file->findChildren<QToolButton *>())
        names << b->objectName();
    QCOMPARE(names, (QStringList{"openFileButton", "loadFileButton", "openButton"}));
    auto *open = file->findChild<QToolButton *>(QStringLiteral("openButton"));
    QCOMPARE(open->toolTip(), QStringLiteral("Информация о файле"));
    QCOMPARE(open->property("objectId").toULongLong(), 12ull);
    QCOMPARE(open->property("objectPurpose").toString(), QStringLiteral("dict_item"));
    // click() calls the slot before it returns, so the name can be compared at once.
    file->findChild<QToolButton *>(QStringLiteral("loadFileButton"))->click();
    QCOMPARE(clickedButton, QStringLiteral("loadFileButton"));

    // A plain link has nothing to load, so one button remains, with its own tool tip.
    std::unique_ptr<QFrame> link(
        helper->createLinkFieldFrame(1, QStringLiteral("p"), QStringLiteral("link"), this, SLOT(linkButtonClicked())));
    QCOMPARE(link->findChildren<QToolButton *>().size(), 1);
    QCOMPARE(link->findChild<QToolButton *>()->toolTip(), QStringLiteral("Открыть"));
    QVERIFY(!link->parent());
}

void TestGuiHelperContent::imageRoundTrip()
{
    // The sides differ so that scaling shows: fitted into 3 x 3 below, the width becomes 3 and the
    // height 5 * 3 / 7, about 2.
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is read.
    QPainter(&image).fillRect(1, 1, 3, 2, Qt::red);
    const QVariant data = helper->saveImageToData(image);
    QCOMPARE(data.type(), QVariant::String);
    const QImage back = helper->loadImageFromData(data, QString());
    // The decoded image may come in another pixel format, so it is converted before the
    // comparison.
    QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), image);
    // With neither data nor a fallback that can be found the result is a null image, and so it is
    // for text that holds no picture.
    QVERIFY(helper->loadImageFromData(QVariant(), QStringLiteral("no/such/image")).isNull());
    QVERIFY(helper->loadImageFromData(QStringLiteral("!!!"), QString()).isNull());
    // Made to fit a box; a picture past the bounds is never decoded (without
    // a fallback name: no picture).
    QCOMPARE(helper->loadImageFromData(data, QString(), QSize(3, 3)).size(), QSize(3, 2));
    // 16000 x 16000 is 256 million pixels, about 1 GB at four bytes each, while the encoded file
    // is small.
    QVERIFY(helper->loadImageFromData(QString::fromLatin1(pngfixture::blackPng(16000, 16000).toBase64()), QString())
                .isNull());

    const QPixmap small(10, 10);
    // A picture that fits already is not enlarged.
    QCOMPARE(helper->getScaledImage(small).size(), QSize(10, 10));
    // Only the size matters, so the pixmap is left unpainted. It is so flat that the width sets
    // the scale: on a desktop 1920 wide it becomes 960 wide and about 10 high.
    const QPixmap huge(10000, 100);
    const QImage scaled = helper->getScaledImage(huge);
    const QRect desktop = QApplication::desktop()->geometry();
    QCOMPARE(scaled.width(), desktop.width() / 2);
    QVERIFY(scaled.height() <= desktop.height() / 2);
}

void TestGuiHelperContent::sliderPositions_data()
{
    QTest::addColumn<bool>("integer");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("position");

    // Positions run from 0 to 100 between the two limits of the format: 50 in 0 to 200 is a
    // quarter, so 25.
    QTest::newRow("integer middle") << true << ";0;200" << "50" << 25;
    QTest::newRow("integer minimum") << true << ";0;200" << "0" << 0;
    // A value above the maximum is held at the end of the slider.
    QTest::newRow("integer above") << true << ";0;200" << "500" << 100;
    QTest::newRow("integer maximum") << true << ";0;200" << "200" << 100;
    // Equal limits leave no range to divide by, so only two answers exist: 100 for the limit
    // itself and 0 for another value.
    QTest::newRow("equal limits, equal value") << true << ";5;5" << "5" << 100;
    QTest::newRow("equal limits, other value") << true << ";5;5" << "4" << 0;
    QTest::newRow("float") << false << "000.00;0;10" << "2.5" << 25;
}

void TestGuiHelperContent::sliderPositions()
{
    QFETCH(bool, integer);
    QFETCH(QString, format);
    QFETCH(QString, value);
    QFETCH(int, position);

    // The two branches have different pointer types, and the cast gives the conditional expression
    // a common one.
    std::unique_ptr<QValidator> validator(integer ? static_cast<QValidator *>(new IntValidator(format))
                                                  : new FloatValidator(format));
    QCOMPARE(helper->convertValueToSliderValue(validator.get(), value), position);
    // A validator that is neither the integer nor the decimal kind has no limits to use, so both
    // directions fall back to zero.
    QRegExpValidator none;
    QCOMPARE(helper->convertValueToSliderValue(&none, value), 0);
    QCOMPARE(helper->convertValueFromSliderValue(&none, 5), QVariant(QStringLiteral("0")));
}

void TestGuiHelperContent::sliderPixmapSize()
{
    IntValidator integer(QStringLiteral(";0;200"));
    QCOMPARE(helper->convertValueFromSliderValue(&integer, 25).toLongLong(), 50);
    // The ends and decimal values go through the number-formatting script,
    // which reads whole numbers and fractions alike.
    FloatValidator decimal(QStringLiteral("000.00;0.5;10.5"));
    QCOMPARE(helper->convertValueFromSliderValue(&decimal, 0).toString(), QStringLiteral("0.5"));
    QCOMPARE(helper->convertValueFromSliderValue(&decimal, 100).toString(), QStringLiteral("10.5"));
    // The lower limit is added back: 30 percent of the range of 10 is 3, plus 0.5 gives 3.5.
    QCOMPARE(helper->convertValueFromSliderValue(&decimal, 30).toString(), QStringLiteral("3.5"));
    // Whole limits come back without a decimal part, even though the format has two decimals.
    FloatValidator whole(QStringLiteral("000.00;0;200"));
    QCOMPARE(helper->convertValueFromSliderValue(&whole, 0).toString(), QStringLiteral("0"));
    QCOMPARE(helper->convertValueFromSliderValue(&whole, 100).toString(), QStringLiteral("200"));

    const QPixmap pixmap = helper->createSliderPixmap({{QStringLiteral("value"), QStringLiteral("3")},
                                                       {QStringLiteral("editType"), QStringLiteral("integer")}});
    QCOMPARE(pixmap.size(), QSize(112, 18));
    // 208 fits 100 steps of 2 plus an edge of 4 on both sides. The height does not depend on these
    // settings.
    const QPixmap wide = helper->createSliderPixmap(
        {{QStringLiteral("value"), QStringLiteral("3")},
         {QStringLiteral("slider"),
          QVariantMap{{QStringLiteral("vp"), QVariantMap{{QStringLiteral("stepWidth"), 2},
                                                          {QStringLiteral("edgeWidth"), 4}}}}}});
    QCOMPARE(wide.size(), QSize(208, 18));
}

void TestGuiHelperContent::fontsLoadFromBothStorages()
{
    // A file that is no font is tried and skipped; nothing stops the loop.
    QFile bogus(storages.filePath(QStringLiteral("app/fonts/bogus.ttf")));
    // Opening works only because initTestCase has made the fonts directory. The file is closed
    // before loadFonts so that its content is on disk.
    QVERIFY(bogus.open(QIODevice::WriteOnly));
    bogus.write("not a font");
    bogus.close();
    helper->loadFonts();
    // Without the platform's own font the application font stands in.
    QCOMPARE(helper->getOpenSansFont(), QApplication::font());
}

// QTEST_MAIN creates the QApplication that the widgets, pixmaps and fonts here need.
QTEST_MAIN(TestGuiHelperContent)
#include "tst_guihelpercontent.moc"
