#include "log.h"
#include "platformtestenv.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "themefixture.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

// Named style sheets with imports and image paths, style constants merged
// across the storages, icons with variants, reloads on file changes and the
// theme switch, all on throwaway storages.
class TestStyleHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void namesOfPaths_data();
    void namesOfPaths();
    void importsExpandAndFollowChanges();
    void importCycleIsCut();
    void sheetImportedTwiceStandsInBoth();
    void doubledImportsPastTheLimitAreRefused();
    void cutSheetBelowDoublingLevelsIsExpandedOnce();
    void cutSheetTakenAgainOnlyWhereItReadsTheSame();
    void appSheetFollowsItsImports();
    void sheetLookupOrderAndCache();
    void constantsMergeAcrossStorages_data();
    void constantsMergeAcrossStorages();
    void constantsCacheAndReload();
    void iconVariantsAndReload();
    void objectKeepsItsLastIcon();
    void themeSwitchReappliesEverything();
    void sharedIconResource();
    void imagesFromStyleOptions();

private:
    ThemeFixture *fx = nullptr;
    StyleHelper *helper = nullptr;
};

void TestStyleHelper::initTestCase()
{
    zvtest::installLogCapture();
    new SystemUtils();
}

void TestStyleHelper::init()
{
    fx = new ThemeFixture();
    systemUtils->setTheme(QStringLiteral("default"), QStringLiteral("Стандартная"));
    helper = new StyleHelper();
    logLevel = Log::Messages;
    zvtest::takeLogLines();
}

void TestStyleHelper::cleanup()
{
    delete helper;
    helper = nullptr;
    delete fx;
    fx = nullptr;
    qApp->setStyleSheet(QString());
}

void TestStyleHelper::namesOfPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("constants");
    QTest::newRow("plain name") << "app" << "app" << "app";
    QTest::newRow("sheet file") << "/s/themes/default/qss/frame.qss" << "frame" << "/s/themes/default/qss/frame";
    QTest::newRow("subdirectory") << "/s/themes/x/qss/forms/main.qss" << "forms/main"
                                  << "/s/themes/x/qss/forms/main";
    QTest::newRow("last marker wins") << "/qss/a/qss/b.qss" << "b" << "/qss/a/qss/b";
    QTest::newRow("constants file") << "/s/themes/default/const/icons.json" << "/s/themes/default/const/icons"
                                    << "icons";
    QTest::newRow("dot in name") << "a.b.qss" << "a" << "a";
}

void TestStyleHelper::namesOfPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, sheet);
    QFETCH(QString, constants);
    QCOMPARE(StyleHelper::styleSheetNameOfPath(path), sheet);
    QCOMPARE(StyleHelper::constantFileNameOfPath(path), constants);
}

void TestStyleHelper::importsExpandAndFollowChanges()
{
    const QString image = fx->image(0, QStringLiteral("default"), QStringLiteral("menu/arrow"), Qt::red);
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("a"),
              "A{}\n@import 'b';\nX{}\n@import 'b';\n@import 'c'\nQFrame{image:url(@path 'menu/arrow')}\n");
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("b"), "B{}");
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("c"), "C{}\n@import 'd'\n");
    const QString d = fx->sheet(0, QStringLiteral("default"), QStringLiteral("d"), "D1{}");

    QWidget wa, wc;
    helper->setStyleSheet(&wc, QStringLiteral("c"));
    helper->setStyleSheet(&wa, QStringLiteral("a"));
    const QString expected = QStringLiteral("A{}\nB{};\nX{}\nB{};\nC{}\nD1{}\n\nQFrame{image:url(%1)}\n").arg(image);
    QCOMPARE(wa.styleSheet(), expected);
    QCOMPARE(wc.styleSheet(), QStringLiteral("C{}\nD1{}\n"));
    QCOMPARE(helper->getStyleSheetImports(QStringLiteral("a")), (QSet<QString>{"b", "c"}));
    QCOMPARE(helper->getStyleSheetImports(QStringLiteral("c")), QSet<QString>{"d"});
    QVERIFY(helper->watchedImportedStyleSheetFiles().contains(d));
    QCOMPARE(helper->watchedImportedStyleSheetFiles().size(), 3);
    // The image came from a file, not from a style option.
    QVERIFY(helper->getStyleSheetsWithImagesTakenFromStyleOptions().isEmpty());

    // A change of d reaches c and, through c, a.
    ThemeFixture::write(d, "D2{}");
    QTRY_COMPARE(wc.styleSheet(), QStringLiteral("C{}\nD2{}\n"));
    QTRY_VERIFY(wa.styleSheet().contains(QStringLiteral("D2{}")));
    QVERIFY(!wa.styleSheet().contains(QStringLiteral("D1{}")));
    QVERIFY(!wa.styleSheet().contains(QStringLiteral("@path")));
}

void TestStyleHelper::importCycleIsCut()
{
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("a"), "A{}\n@import 'b'\n");
    const QString b = fx->sheet(0, QStringLiteral("default"), QStringLiteral("b"), "B{}\n@import 'a'\n");
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("self"), "S{}\n@import 'self'\n");

    QWidget wa, wself;
    helper->setStyleSheet(&wa, QStringLiteral("a"));
    QCOMPARE(wa.styleSheet(), QStringLiteral("A{}\nB{}\n\n\n"));
    QStringList cycleLines = zvtest::takeLogLines().filter(QStringLiteral("Import cycle"));
    QCOMPARE(cycleLines.size(), 1);
    QVERIFY(cycleLines.first().contains(QStringLiteral("a -> b")));

    helper->setStyleSheet(&wself, QStringLiteral("self"));
    QCOMPARE(wself.styleSheet(), QStringLiteral("S{}\n\n"));
    QCOMPARE(zvtest::takeLogLines().filter(QStringLiteral("Import cycle")).size(), 1);

    // A change inside the cycle reloads the sheet and ends.
    ThemeFixture::write(b, "B2{}\n@import 'a'\n");
    QTRY_COMPARE(wa.styleSheet(), QStringLiteral("A{}\nB2{}\n\n\n"));
}

// A sheet imported by two sheets of one expansion stands in both places:
// QSS gives the later of two rules of the same weight, so "colors" imported
// after the blue rule makes the labels red. Over ten levels of two sheets
// each importing both sheets of the next level, the deepest rule stands
// 2^9 times.
void TestStyleHelper::sheetImportedTwiceStandsInBoth()
{
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("a"),
              "@import 'base'\nQLabel{color:blue}\n@import 'colors'\n");
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("base"), "@import 'colors'\nQLabel{font-weight:bold}\n");
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("colors"), "QLabel{color:red}");
    QWidget w;
    QLabel label(QStringLiteral("x"), &w);
    helper->setStyleSheet(&w, QStringLiteral("a"));
    QCOMPARE(w.styleSheet(), QStringLiteral("QLabel{color:red}\nQLabel{font-weight:bold}\n\nQLabel{color:blue}\n"
                                            "QLabel{color:red}\n"));
    label.ensurePolished();
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::red));

    const int levels = 10;
    for (int level = 0; level < levels; ++level) {
        for (const char *side : {"a", "b"}) {
            QByteArray text = QByteArray("L") + QByteArray::number(level) + side + "{}\n";
            if (level + 1 < levels) {
                text += "@import 'l" + QByteArray::number(level + 1) + "a'\n";
                text += "@import 'l" + QByteArray::number(level + 1) + "b'\n";
            }
            fx->sheet(0, QStringLiteral("default"), QStringLiteral("l%1%2").arg(level).arg(QLatin1String(side)), text);
        }
    }
    QWidget levelled;
    helper->setStyleSheet(&levelled, QStringLiteral("l0a"));
    const QString sheet = levelled.styleSheet();
    for (int level = 1; level < levels; ++level) {
        QCOMPARE(sheet.count(QStringLiteral("L%1a{}").arg(level)), 1 << (level - 1));
        QCOMPARE(sheet.count(QStringLiteral("L%1b{}").arg(level)), 1 << (level - 1));
    }
    QVERIFY(!sheet.contains(QStringLiteral("@import")));
    QCOMPARE(zvtest::takeLogLines().filter(QStringLiteral("not applied")).size(), 0);
}

// Two sheets on every level, each importing both sheets of the next level:
// expanded whole, 27 levels give 2^26 copies of the deepest rule, a text
// that doubled at every level until the process aborted. The expansion
// stops once it passes its limit, the sheet is not applied and the log
// names it; the expansion takes each sheet's text once, so it ends at once.
void TestStyleHelper::doubledImportsPastTheLimitAreRefused()
{
    const int levels = 27;
    for (int level = 0; level < levels; ++level) {
        for (const char *side : {"a", "b"}) {
            QByteArray text = QByteArray("L") + QByteArray::number(level) + side + "{}\n";
            if (level + 1 < levels) {
                text += "@import 'l" + QByteArray::number(level + 1) + "a'\n";
                text += "@import 'l" + QByteArray::number(level + 1) + "b'\n";
            }
            fx->sheet(0, QStringLiteral("default"), QStringLiteral("l%1%2").arg(level).arg(QLatin1String(side)), text);
        }
    }
    QWidget w;
    w.setStyleSheet(QStringLiteral("Q{}"));
    helper->setStyleSheet(&w, QStringLiteral("l0a"));
    QCOMPARE(w.styleSheet(), QString());
    const QStringList refused = zvtest::takeLogLines().filter(QStringLiteral("not applied"));
    QCOMPARE(refused.size(), 1);
    QVERIFY(refused.first().contains(QStringLiteral("l0a")));

    // A sheet of the same expansion below the limit is applied.
    QWidget deep;
    helper->setStyleSheet(&deep, QStringLiteral("l20a"));
    QCOMPARE(deep.styleSheet().count(QStringLiteral("L26a{}")), 1 << 5);
    zvtest::takeLogLines();
}

// Two sheets on every level, each importing both sheets of the next level,
// and the deepest two importing the first sheet again: their expansion cuts
// that cycle, so its text could not be kept as it was for sheets without a
// cut, and every sheet above was expanded again at every place it stands,
// 2^levels times, with a log line for each cut. The cut text is taken again
// wherever the sheet it was cut against stands on the path: the sheet reads
// as before (every rule as many times as the places), and each cut is told
// once (the log lines are counted, not the time).
void TestStyleHelper::cutSheetBelowDoublingLevelsIsExpandedOnce()
{
    const int levels = 14;
    for (int level = 0; level < levels; ++level) {
        for (const char *side : {"a", "b"}) {
            QByteArray text = QByteArray("L") + QByteArray::number(level) + side + "{}\n";
            if (level + 1 < levels) {
                text += "@import 'l" + QByteArray::number(level + 1) + "a'\n";
                text += "@import 'l" + QByteArray::number(level + 1) + "b'\n";
            } else {
                text += "@import 'l0a'\n";
            }
            fx->sheet(0, QStringLiteral("default"), QStringLiteral("l%1%2").arg(level).arg(QLatin1String(side)), text);
        }
    }
    QWidget w;
    helper->setStyleSheet(&w, QStringLiteral("l0a"));
    const QString sheet = w.styleSheet();
    QCOMPARE(sheet.count(QStringLiteral("L0a{}")), 1);
    for (int level = 1; level < levels; ++level) {
        QCOMPARE(sheet.count(QStringLiteral("L%1a{}").arg(level)), 1 << (level - 1));
        QCOMPARE(sheet.count(QStringLiteral("L%1b{}").arg(level)), 1 << (level - 1));
    }
    QVERIFY(!sheet.contains(QStringLiteral("@import")));
    const QStringList cuts = zvtest::takeLogLines().filter(QStringLiteral("Import cycle cut"));
    QCOMPARE(cuts.size(), 2);
    QVERIFY2(cuts.first().contains(QStringLiteral("l%1a\" -> \"l0a").arg(levels - 1)), qPrintable(cuts.first()));

    // A sheet of the cycle's inside applied alone cuts at its own place.
    QWidget inner;
    helper->setStyleSheet(&inner, QStringLiteral("l%1b").arg(levels - 1));
    QCOMPARE(inner.styleSheet().count(QStringLiteral("L%1b{}").arg(levels - 1)), 1);
    QCOMPARE(inner.styleSheet().count(QStringLiteral("L%1a{}").arg(levels - 1)), 1 << (levels - 2));
    // The cuts: l13a's of l0a, and l12a's and l12b's of l13b.
    QCOMPARE(zvtest::takeLogLines().filter(QStringLiteral("Import cycle cut")).size(), 3);
}

// A sheet whose expansion cut a cycle against itself ("s" imports "y",
// which imports "s" again) reads the same only where no other sheet of its
// imports stands on the path: below "y" ("r" -> "b" -> "y" -> "s") the
// import of "y" in "s" is cut as well, so "y" stands once there, not again
// after "s" (a later rule wins, so "y" would override "s"); the text
// expanded below "a" is not taken there.
void TestStyleHelper::cutSheetTakenAgainOnlyWhereItReadsTheSame()
{
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("r"), "R{}\n@import 'a'\n@import 'b'\n");
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("a"), "A{}\n@import 's'\n");
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("b"), "B{}\n@import 'y'\n");
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("y"), "Y{}\n@import 's'\n");
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("s"), "S{}\n@import 'y'\n");
    QWidget w;
    helper->setStyleSheet(&w, QStringLiteral("r"));
    QCOMPARE(w.styleSheet(), QStringLiteral("R{}\nA{}\nS{}\nY{}\n\n\n\n\nB{}\nY{}\nS{}\n\n\n\n\n"));
    // The cuts: "s" of "y" below "a", "y" of "s" below "b".
    const QStringList cuts = zvtest::takeLogLines().filter(QStringLiteral("Import cycle cut"));
    QCOMPARE(cuts.size(), 2);
}

void TestStyleHelper::appSheetFollowsItsImports()
{
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("app"), "@import 'colours'\nQWidget{}\n");
    const QString colours = fx->sheet(0, QStringLiteral("default"), QStringLiteral("colours"), "QLabel{color:red}");
    helper->setAppStyleSheet(QStringLiteral("app"));
    QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel{color:red}\nQWidget{}\n"));
    ThemeFixture::write(colours, "QLabel{color:blue}");
    QTRY_COMPARE(qApp->styleSheet(), QStringLiteral("QLabel{color:blue}\nQWidget{}\n"));
}

void TestStyleHelper::sheetLookupOrderAndCache()
{
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("frame"), "P{}");
    QWidget w1, w2;
    helper->setStyleSheet(&w1, QStringLiteral("frame"));
    helper->setStyleSheet(&w2, QStringLiteral("frame"));
    const QStringList loads = zvtest::takeLogLines().filter(QStringLiteral("Loading stylesheet"));
    QCOMPARE(loads.size(), 1);
    QVERIFY(loads.first().contains(QStringLiteral("HALCYON")));

    // A file of the same name in the application storage wins at the next read.
    const QString appFile = fx->sheet(1, QStringLiteral("default"), QStringLiteral("frame"), "APP{}");
    helper->clear();
    QCOMPARE(helper->getStyleSheet(QStringLiteral("frame")), QStringLiteral("APP{}"));
    QVERIFY(zvtest::takeLogLines().filter(QStringLiteral("Loading stylesheet")).first().contains(QStringLiteral("APP")));
    QCOMPARE(helper->watchedStyleSheetFiles(), QStringList{appFile});

    // A missing sheet is empty, cached and not watched.
    QCOMPARE(helper->getStyleSheet(QStringLiteral("nothing")), QString());
    QCOMPARE(helper->watchedStyleSheetFiles().size(), 1);

    // After the last widget of a sheet is gone, a change drops the cached text.
    {
        QWidget gone;
        helper->setStyleSheet(&gone, QStringLiteral("frame"));
    }
    ThemeFixture::write(appFile, "APP2{}");
    QTRY_COMPARE(w1.styleSheet(), QStringLiteral("APP2{}"));
    QCOMPARE(w2.styleSheet(), QStringLiteral("APP2{}"));
    QCOMPARE(helper->getStyleSheetWidgets(QStringLiteral("frame")).size(), 2);
}

void TestStyleHelper::constantsMergeAcrossStorages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("only platform default") << "onlyPlatform" << QVariant(1);
    QTest::newRow("platform current over platform default") << "platformCurrent" << QVariant(2);
    QTest::newRow("app default over platform") << "appDefault" << QVariant(3);
    QTest::newRow("app current over everything") << "colour" << QVariant(QStringLiteral("#00ff00"));
    QTest::newRow("absent: default value") << "missing" << QVariant(QStringLiteral("fallback"));
    QTest::newRow("list value") << "list" << QVariant(QVariantList{1, 2});
}

void TestStyleHelper::constantsMergeAcrossStorages()
{
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    systemUtils->setTheme(QStringLiteral("dark"), QStringLiteral("Тёмная"));
    fx->constants(0, QStringLiteral("default"), QStringLiteral("default"),
                  R"({"onlyPlatform":1,"platformCurrent":1,"appDefault":1,"colour":"#ff0000","list":[1,2]})");
    fx->constants(0, QStringLiteral("dark"), QStringLiteral("default"), R"({"platformCurrent":2,"appDefault":2})");
    fx->constants(1, QStringLiteral("default"), QStringLiteral("default"), R"({"appDefault":3,"colour":"#0000ff"})");
    fx->constants(1, QStringLiteral("dark"), QStringLiteral("default"), R"({"colour":"#00ff00"})");
    const QVariant value = helper->getConstant(name, QStringLiteral("fallback"), QStringLiteral("default"), {});
    QCOMPARE(value, expected);
    QCOMPARE(helper->watchedConstantFiles().size(), 4);
    QCOMPARE(zvtest::takeLogLines().filter(QStringLiteral("Loading constant from file")).size(), 4);
}

void TestStyleHelper::constantsCacheAndReload()
{
    // An override wins and reads nothing.
    QCOMPARE(helper->getConstant(QStringLiteral("c"), 0, QStringLiteral("default"), {{QStringLiteral("c"), 7}}),
             QVariant(7));
    QVERIFY(zvtest::takeLogLines().filter(QStringLiteral("Loading constant")).isEmpty());

    // No file yet: the default, kept until the name is reloaded.
    QCOMPARE(helper->getConstant(QStringLiteral("c"), 0, QStringLiteral("default"), {}), QVariant(0));
    const QString file = fx->constants(0, QStringLiteral("default"), QStringLiteral("default"), R"({"c":1})");
    QCOMPARE(helper->getConstant(QStringLiteral("c"), 0, QStringLiteral("default"), {}), QVariant(0));
    helper->reloadContantsByFileName(QStringLiteral("default"));
    QCOMPARE(helper->getConstant(QStringLiteral("c"), 0, QStringLiteral("default"), {}), QVariant(1));

    // The current theme is the default theme: its file is read twice, same result.
    QCOMPARE(zvtest::takeLogLines().filter(QStringLiteral("Loading constant")).size(), 2);

    // A watched file that changes is read again at the next call; broken JSON contributes nothing.
    ThemeFixture::write(file, R"({"c":2})");
    QTRY_COMPARE(helper->getConstant(QStringLiteral("c"), 0, QStringLiteral("default"), {}), QVariant(2));
    ThemeFixture::write(file, "{not json");
    QTRY_COMPARE(helper->getConstant(QStringLiteral("c"), 0, QStringLiteral("default"), {}), QVariant(0));

    // clear forgets everything.
    ThemeFixture::write(file, R"({"c":3})");
    helper->clear();
    QVERIFY(helper->watchedConstantFiles().isEmpty());
    QCOMPARE(helper->getConstant(QStringLiteral("c"), 0, QStringLiteral("default"), {}), QVariant(3));
}

void TestStyleHelper::iconVariantsAndReload()
{
    const QString normal = fx->image(0, QStringLiteral("default"), QStringLiteral("menu/save"), Qt::red);
    const QString selected = fx->image(0, QStringLiteral("default"), QStringLiteral("menu/save-selected"), Qt::green);
    const QString disabled = fx->image(0, QStringLiteral("default"), QStringLiteral("menu/save-disabled"), Qt::gray);

    QToolButton button;
    QAction action(nullptr);
    QMenu menu;
    QWidget plain;
    helper->setObjectIcon(&button, QStringLiteral("menu/save"));
    helper->setObjectIcon(&action, QStringLiteral("menu/save"));
    helper->setObjectIcon(&menu, QStringLiteral("menu/save"));
    helper->setObjectIcon(&plain, QStringLiteral("menu/save"));
    QCOMPARE(helper->getIconObjects(QStringLiteral("menu/save")).size(), 3);

    const QIcon icon = button.icon();
    QCOMPARE(icon.pixmap(16, QIcon::Normal).toImage().pixelColor(8, 8), QColor(Qt::red));
    QCOMPARE(icon.pixmap(16, QIcon::Active).toImage().pixelColor(8, 8), QColor(Qt::green));
    QCOMPARE(icon.pixmap(16, QIcon::Disabled).toImage().pixelColor(8, 8), QColor(Qt::gray));
    QCOMPARE(helper->getIconNameByPath(normal), QStringLiteral("menu/save"));
    QCOMPARE(helper->getIconNameByPath(selected), QStringLiteral("menu/save-selected"));
    QCOMPARE(helper->getIconNameByPath(disabled), QStringLiteral("menu/save-disabled"));
    QCOMPARE(helper->watchedIconFiles().size(), 3);

    // An SVG image serves when there is no PNG of the name (the SVG plug-ins).
    ThemeFixture::write(fx->path(0, QStringLiteral("default"), QStringLiteral("images"), QStringLiteral("vector.svg")),
                        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                        "<rect width=\"16\" height=\"16\" fill=\"#ff00ff\"/></svg>");
    QCOMPARE(helper->getIcon(QStringLiteral("vector")).pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::magenta));

    // A missing image: an empty icon, cached, nothing watched.
    QVERIFY(helper->getIcon(QStringLiteral("nothing")).isNull());
    QCOMPARE(helper->watchedIconFiles().size(), 4);

    // Redrawing the normal image re-icons every registered object.
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    QVERIFY(blue.save(normal, "PNG"));
    QTRY_COMPARE(button.icon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    QCOMPARE(action.icon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    QCOMPARE(menu.icon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));

    // getWindowIcon reads the application icons, uncached.
    QVERIFY(helper->getWindowIcon(QStringLiteral("logo")).isNull());
    fx->image(0, QStringLiteral("default"), QStringLiteral("apps/logo"), Qt::yellow);
    QCOMPARE(helper->getWindowIcon(QStringLiteral("logo")).pixmap(16).toImage().pixelColor(8, 8),
             QColor(Qt::yellow));
}

void TestStyleHelper::objectKeepsItsLastIcon()
{
    const QString a = fx->image(0, QStringLiteral("default"), QStringLiteral("a"), Qt::red);
    fx->image(0, QStringLiteral("default"), QStringLiteral("b"), Qt::green);
    QToolButton button, other;
    helper->setObjectIcon(&button, QStringLiteral("a"));
    helper->setObjectIcon(&other, QStringLiteral("a"));
    helper->setObjectIcon(&button, QStringLiteral("b"));
    helper->setObjectIcon(&button, QStringLiteral("b"));
    QCOMPARE(helper->getIconObjects(QStringLiteral("a")), QList<QObject *>{&other});
    QCOMPARE(helper->getIconObjects(QStringLiteral("b")), QList<QObject *>{&button});

    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    QVERIFY(blue.save(a, "PNG"));
    QTRY_COMPARE(other.icon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    QCOMPARE(button.icon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::green));
}

void TestStyleHelper::themeSwitchReappliesEverything()
{
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("frame"), "FRAME-DEFAULT{}");
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("childFrame"), "CHILD-DEFAULT{}");
    fx->sheet(0, QStringLiteral("dark"), QStringLiteral("frame"), "FRAME-DARK{}");
    fx->sheet(0, QStringLiteral("dark"), QStringLiteral("childFrame"), "CHILD-DARK{}");
    fx->constants(0, QStringLiteral("default"), QStringLiteral("default"), R"({"panel":"#ffffff"})");
    fx->constants(0, QStringLiteral("dark"), QStringLiteral("default"), R"({"panel":"#202020"})");
    fx->image(0, QStringLiteral("default"), QStringLiteral("edit"), Qt::red);
    fx->image(0, QStringLiteral("default"), QStringLiteral("edit-disabled"), Qt::gray);
    fx->image(0, QStringLiteral("dark"), QStringLiteral("edit"), Qt::white);
    fx->image(0, QStringLiteral("dark"), QStringLiteral("edit-disabled"), Qt::darkMagenta);
    // The application sheet had no file when it was set: the switch leaves it alone.
    fx->sheet(0, QStringLiteral("dark"), QStringLiteral("app"), "APP-DARK{}");

    QList<QFrame *> frames;
    for (int i = 0; i < 5; ++i) {
        frames << new QFrame();
        helper->setStyleSheet(frames.last(), QStringLiteral("frame"));
    }
    QFrame moved;
    helper->setStyleSheet(&moved, QStringLiteral("frame"));
    helper->setStyleSheet(&moved, QStringLiteral("childFrame"));
    helper->setAppStyleSheet(QStringLiteral("app"));
    QToolButton button;
    helper->setObjectIcon(&button, QStringLiteral("edit"));
    const QIcon onlyFetched = helper->getIcon(QStringLiteral("edit"));
    QCOMPARE(helper->getConstant(QStringLiteral("panel"), QString(), QStringLiteral("default"), {}).toString(),
             QStringLiteral("#ffffff"));

    helper->reloadAppTheme(QStringLiteral("dark"));

    QCOMPARE(systemUtils->getTheme(), QStringLiteral("dark"));
    for (QFrame *frame : frames)
        QCOMPARE(frame->styleSheet(), QStringLiteral("FRAME-DARK{}"));
    QCOMPARE(moved.styleSheet(), QStringLiteral("CHILD-DARK{}"));
    QCOMPARE(helper->getConstant(QStringLiteral("panel"), QString(), QStringLiteral("default"), {}).toString(),
             QStringLiteral("#202020"));
    QCOMPARE(button.icon().pixmap(16, QIcon::Normal).toImage().pixelColor(8, 8), QColor(Qt::white));
    QCOMPARE(button.icon().pixmap(16, QIcon::Disabled).toImage().pixelColor(8, 8), QColor(Qt::darkMagenta));
    QCOMPARE(onlyFetched.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    QCOMPARE(qApp->styleSheet(), QString());
    const QStringList switchLines = zvtest::takeLogLines().filter(QStringLiteral("reloadAppThemereloadAppTheme to"));
    QCOMPARE(switchLines.size(), 1);
    QVERIFY(switchLines.first().contains(QStringLiteral("dark")));
    qDeleteAll(frames);
}

void TestStyleHelper::imagesFromStyleOptions()
{
    // The project answers the style option "logoBackground" with a file.
    QString optionFile = fx->image(1, QStringLiteral("default"), QStringLiteral("option-one"), Qt::red);
    auto connection = connect(systemUtils, &SystemUtils::getStyleOptionValueInGui, this,
                              [&optionFile](QString name, QVariant *value) {
                                  if (name == QLatin1String("logoBackground"))
                                      *value = optionFile;
                              },
                              Qt::DirectConnection);
    fx->image(0, QStringLiteral("default"), QStringLiteral("plain"), Qt::green);
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("withOption"),
              "A{image:url(@path 'logoBackground')}\nB{image:url(@path 'plain')}\n");
    fx->sheet(0, QStringLiteral("default"), QStringLiteral("withoutOption"), "C{image:url(@path 'plain')}");
    QWidget a, b;
    helper->setStyleSheet(&a, QStringLiteral("withOption"));
    helper->setStyleSheet(&b, QStringLiteral("withoutOption"));
    QVERIFY(a.styleSheet().contains(optionFile));
    QCOMPARE(helper->getStyleSheetsWithImagesTakenFromStyleOptions(), QStringList{QStringLiteral("withOption")});
    helper->loadStyleSheet(QStringLiteral("withOption"));
    QCOMPARE(helper->getStyleSheetsWithImagesTakenFromStyleOptions().size(), 1);

    // The project's options change: only the sheets with option images are read again.
    optionFile = fx->image(1, QStringLiteral("default"), QStringLiteral("option-two"), Qt::blue);
    const QString before = b.styleSheet();
    zvtest::takeLogLines();
    helper->reloadAllStyleSheetsWithImagesTakenFromStyleOptions();
    QVERIFY(a.styleSheet().contains(optionFile));
    QCOMPARE(b.styleSheet(), before);
    QCOMPARE(zvtest::takeLogLines().filter(QStringLiteral("Loading stylesheet")).size(), 1);
    disconnect(connection);
}

void TestStyleHelper::sharedIconResource()
{
    for (const char *name : {"edit_view", "etap_up", "etap_down", "export_excel"}) {
        const QImage image(QStringLiteral(":/icons/icons/%1.png").arg(QLatin1String(name)));
        QCOMPARE(image.size(), QSize(32, 32));
    }
}

QTEST_MAIN(TestStyleHelper)
#include "tst_stylehelper.moc"
