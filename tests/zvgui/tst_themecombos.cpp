// The themes' sheets on a combo box's pop-up: the current item shows its
// text on the selection colour (a sheet on the combo box once left it an
// empty white box), in the default and the contrast theme.
#include "projectsettings.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QtTest>

namespace {

// The colours of a picture and how often each is there.
QMap<QRgb, int> coloursOf(const QImage &image)
{
    QMap<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFF];
    return counts;
}

} // namespace

class TestThemeCombos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString source = qEnvironmentVariable("ZV_SOURCE_DIR");
        QVERIFY2(!source.isEmpty(), "ZV_SOURCE_DIR");
        globalProjectSettings.setDataDir(0, source + QStringLiteral("/storage/halcyon"));
        globalProjectSettings.setDataDir(1, source + QStringLiteral("/storage/app"));
        new SystemUtils();
    }

    void currentItemShowsItsText_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("default") << QStringLiteral("default");
        QTest::newRow("contrast") << QStringLiteral("contrast");
    }

    void currentItemShowsItsText()
    {
        QFETCH(QString, theme);
        systemUtils->setTheme(theme, theme);
        StyleHelper helper;
        helper.setAppStyleSheet(QStringLiteral("app"));
        QVERIFY(!qApp->styleSheet().isEmpty());
        QComboBox combo;
        combo.addItems({QStringLiteral("равно"), QStringLiteral("не равно"), QStringLiteral("больше")});
        combo.setCurrentIndex(1);
        combo.resize(200, 26);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        combo.showPopup();
        QAbstractItemView *view = combo.view();
        QTRY_VERIFY(view->isVisible());
        QCOMPARE(view->currentIndex().row(), 1);
        const QImage shot = view->viewport()->grab().toImage();
        shot.save(QDir::temp().filePath(QStringLiteral("themecombos-%1.png").arg(theme)));
        const QRect current = view->visualRect(view->currentIndex()).intersected(shot.rect());
        const QRect other = view->visualRect(combo.model()->index(0, 0)).intersected(shot.rect());
        QVERIFY(!current.isEmpty() && !other.isEmpty());
        const QMap<QRgb, int> inCurrent = coloursOf(shot.copy(current));
        const QMap<QRgb, int> inOther = coloursOf(shot.copy(other));
        // Text is drawn (more than the background), and the current item's
        // background is not the plain items' one.
        QVERIFY2(inCurrent.size() > 2, qPrintable(QString::number(inCurrent.size())));
        const auto mostOf = [](const QMap<QRgb, int> &counts) {
            QRgb colour = 0;
            int most = -1;
            for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
                if (it.value() > most) {
                    most = it.value();
                    colour = it.key();
                }
            return colour;
        };
        QVERIFY2(mostOf(inCurrent) != mostOf(inOther),
                 qPrintable(QStringLiteral("%1").arg(mostOf(inCurrent), 6, 16, QLatin1Char('0'))));
        combo.hidePopup();
        qApp->setStyleSheet(QString());
    }
};

QTEST_MAIN(TestThemeCombos)
#include "tst_themecombos.moc"
