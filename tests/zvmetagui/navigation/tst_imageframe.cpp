// The image frame: stored images fitted to the minimum size, theme images
// replacing them, masks, opacity, and GIF animations looped or played once,
// including a wait for the end of a loop that must end when the animation or
// the frame goes.
#include "navigationenv.h"
#include "nestedwait.h"

#include "navigation/baseimageframe.h"

#include "guihelper.h"
#include "objectproperty.h"
#include "systemutils.h"

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace zvnavigationtest;

namespace {

ObjectPropertyPointer value(const QString &name, const QVariant &v)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, v, true));
}

// A 200 x 100 PNG as base64: left half red, right half blue.
QString wideImageData()
{
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(0, 0, 100, 100, Qt::red);
    painter.end();
    return guiHelper->saveImageToData(image).toString();
}

} // namespace

class TestImageFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initGlobals();
        QVERIFY(guiHelper);
        QVERIFY(!systemUtils->getImage(QStringLiteral("default_image")).isEmpty());
        QVERIFY(QMovie(systemUtils->getGifImage(QStringLiteral("circul"))).isValid());
    }

    void defaultsShowNothingAndLoop()
    {
        BaseImageFrame frame;
        QCOMPARE(frame.getImageLabel()->objectName(), QStringLiteral("imageLabel"));
        QVERIFY(frame.getImageLabel()->hasScaledContents());
        QVERIFY(frame.getImageLabel()->toolTip().isEmpty());
        QVERIFY(frame.isGifCircledFlag());
        QCOMPARE(frame.getObjectClassAlias(), QStringLiteral("Изображение"));
        const auto scaling = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(frame.getProperties(), QStringLiteral("scalingType")));
        QVERIFY(scaling);
        QCOMPARE(scaling->value.toString(), QStringLiteral("IgnoreAspectRatio"));
        QCOMPARE(scaling->attributes.value(QStringLiteral("values")).toStringList().value(1),
                 QStringLiteral("KeepAspectRatio#Сохранять пропорции"));
    }

    void storedImageIsFittedToTheMinimumSize_data()
    {
        QTest::addColumn<QString>("scaling");
        QTest::addColumn<bool>("withMinimumSize");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("keep aspect ratio") << "KeepAspectRatio" << true << QSize(100, 50);
        QTest::newRow("ignore aspect ratio") << "IgnoreAspectRatio" << true << QSize(100, 50);
        QTest::newRow("by expanding") << "KeepAspectRatioByExpanding" << true << QSize(100, 50);
        QTest::newRow("unknown text") << "Stretch" << true << QSize(100, 50);
        QTest::newRow("without minimum size") << "KeepAspectRatio" << false << QSize();
    }

    void storedImageIsFittedToTheMinimumSize()
    {
        QFETCH(QString, scaling);
        QFETCH(bool, withMinimumSize);
        QFETCH(QSize, expected);
        ObjectPropertyList properties{value(QStringLiteral("frameImage"), wideImageData()),
                                      value(QStringLiteral("scalingType"), scaling)};
        if (withMinimumSize)
            properties << value(QStringLiteral("minimumWidth"), 100) << value(QStringLiteral("minimumHeight"), 50);
        BaseImageFrame frame(properties);
        frame.refreshWidget();
        const QPixmap pixmap = frame.getImageLabel()->pixmap(Qt::ReturnByValue);
        if (!expected.isValid()) {
            QVERIFY(pixmap.isNull());
            return;
        }
        QVERIFY(!pixmap.isNull());
        // 200 x 100 fitted into 100 x 50 keeps its shape either way; a
        // square box tells the modes apart below.
        QCOMPARE(pixmap.size(), expected);
        QCOMPARE(frame.getScalingType(), BaseImageFrame::scalingTypeFromText(scaling));
    }

    void scalingModesInASquareBox()
    {
        const QString data = wideImageData();
        const QList<QPair<QString, QSize>> cases{{QStringLiteral("KeepAspectRatio"), QSize(80, 40)},
                                                 {QStringLiteral("IgnoreAspectRatio"), QSize(80, 80)},
                                                 {QStringLiteral("KeepAspectRatioByExpanding"), QSize(160, 80)}};
        for (const auto &c : cases) {
            BaseImageFrame frame({value(QStringLiteral("frameImage"), data), value(QStringLiteral("scalingType"), c.first),
                                  value(QStringLiteral("minimumWidth"), 80), value(QStringLiteral("minimumHeight"), 80)});
            frame.refreshWidget();
            QCOMPARE(frame.getImageLabel()->pixmap(Qt::ReturnByValue).size(), c.second);
        }
    }

    void themeImageReplacesTheStoredOne()
    {
        BaseImageFrame frame({value(QStringLiteral("frameImage"), wideImageData()),
                              value(QStringLiteral("minimumWidth"), 100), value(QStringLiteral("minimumHeight"), 50),
                              value(QStringLiteral("imagePath"), QStringLiteral("default_image"))});
        frame.refreshWidget();
        QCOMPARE(frame.getImageLabel()->pixmap(Qt::ReturnByValue).size(), QImage(systemUtils->getImage(QStringLiteral("default_image"))).size());
        // A name that finds no file leaves the label empty.
        frame.setImage(QStringLiteral("no/such_image"));
        QVERIFY(frame.getImageLabel()->pixmap(Qt::ReturnByValue).isNull());
    }

    void setValueClearsAndShowsStoredData()
    {
        BaseImageFrame frame;
        frame.getWidget()->setMinimumSize(40, 20);
        frame.setValue(QStringLiteral("frameImage"), QString(), wideImageData());
        QCOMPARE(frame.getImageLabel()->pixmap(Qt::ReturnByValue).size(), QSize(40, 20));
        // An empty value clears the picture and keeps the stored data.
        frame.setValue(QStringLiteral("frameImage"), QString(), QString());
        QVERIFY(frame.getImageLabel()->pixmap(Qt::ReturnByValue).isNull());
        const auto stored = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(frame.getProperties(), QStringLiteral("frameImage")));
        QVERIFY(!stored->value.toString().isEmpty());
    }

    void maskIsStretchedToThePicture()
    {
        // The closed folder (32 x 32, transparent around the folder) as mask
        // cuts the 200 x 100 picture.
        BaseImageFrame frame({value(QStringLiteral("baseImageFrameIsAlphaChannelMask"), true),
                              value(QStringLiteral("baseImageFrameAlphaChannelMaskName"), QStringLiteral("tree/folder_closed"))});
        frame.refreshWidget();
        QPixmap picture(200, 100);
        picture.fill(Qt::green);
        frame.setPixmap(picture);
        QVERIFY(!picture.mask().isNull());
        QCOMPARE(picture.mask().size(), QSize(200, 100));
        const QImage cut = picture.toImage();
        QCOMPARE(qAlpha(cut.pixel(1, 1)), 0);
        QCOMPARE(qAlpha(cut.pixel(100, 60)), 255);
        // A mask name that finds nothing shows the picture whole.
        BaseImageFrame plain({value(QStringLiteral("baseImageFrameIsAlphaChannelMask"), true),
                              value(QStringLiteral("baseImageFrameAlphaChannelMaskName"), QStringLiteral("no/mask"))});
        plain.refreshWidget();
        QPixmap whole(20, 10);
        whole.fill(Qt::green);
        plain.setPixmap(whole);
        QVERIFY(whole.mask().isNull());
    }

    void opacityReusesOneEffect()
    {
        BaseImageFrame frame;
        frame.setImageOpacity(0.5);
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(frame.getImageLabel()->graphicsEffect());
        QVERIFY(effect);
        frame.setImageOpacity(0.8);
        QCOMPARE(frame.getImageLabel()->graphicsEffect(), effect);
        QCOMPARE(effect->opacity(), 0.8);
    }

    void loopedGifAnnouncesEachLoopAndTheFinalOnePlaysOnce()
    {
        BaseImageFrame frame;
        QSignalSpy loops(&frame, &BaseImageFrame::movieFinished);
        frame.setGifImage(QStringLiteral("circul"));
        QVERIFY(frame.getMovie());
        QCOMPARE(frame.getImageLabel()->movie(), frame.getMovie());
        QVERIFY(loops.wait(5000));
        // The final animation waits for the end of the running loop.
        const int before = loops.count();
        frame.setGifImage(QStringLiteral("splash"), true);
        QCOMPARE(loops.count(), before + 1);
        QVERIFY(!frame.isGifCircledFlag());
        QPointer<QMovie> last = frame.getMovie();
        QVERIFY(last);
        QCOMPARE(frame.getImageLabel()->movie(), last.data());
        // Played once: it stays on its last frame without the signal.
        QTRY_VERIFY_WITH_TIMEOUT(last->state() != QMovie::Running, 5000);
        QCOMPARE(last->currentFrameNumber(), last->frameCount() - 1);
        QTest::qWait(300);
        QCOMPARE(loops.count(), before + 1);
        // No animation running: no wait at all.
        BaseImageFrame idle;
        QVERIFY(!zvtest::waitsInALoop([&idle] { idle.setGifImage(QStringLiteral("circul"), true); }));
        QVERIFY(!idle.isGifCircledFlag());
        // A GIF name that finds nothing leaves no movie.
        idle.setGifImage(QStringLiteral("no/such_gif"));
        QVERIFY(!idle.getMovie());
    }

    // A GIF without a loop count of its own plays once and finishes; the
    // frame starts it again. Each of its loops is announced once, not once
    // for the end and again for the first frame coming back.
    void gifThatPlaysOnceIsAnnouncedOncePerLoop()
    {
        QFile source(systemUtils->getGifImage(QStringLiteral("circul")));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray bytes = source.readAll();
        const int loop = bytes.indexOf(QByteArrayLiteral("\x21\xff\x0bNETSCAPE2.0"));
        QVERIFY(loop > 0);
        bytes.remove(loop, 19);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile once(dir.filePath(QStringLiteral("once.gif")));
        QVERIFY(once.open(QIODevice::WriteOnly));
        once.write(bytes);
        once.close();
        QVERIFY(QMovie(once.fileName()).isValid());
        QCOMPARE(QMovie(once.fileName()).loopCount(), 0);
        // The frame names its GIFs relative to the theme's images.
        const QString imagesDir = QFileInfo(systemUtils->getGifImage(QStringLiteral("circul"))).absolutePath();
        const QString name = QDir(imagesDir).relativeFilePath(dir.filePath(QStringLiteral("once")));
        QCOMPARE(QFileInfo(systemUtils->getGifImage(name)).canonicalFilePath(),
                 QFileInfo(once.fileName()).canonicalFilePath());

        BaseImageFrame frame;
        QSignalSpy loops(&frame, &BaseImageFrame::movieFinished);
        frame.setGifImage(name);
        QPointer<QMovie> movie = frame.getMovie();
        QVERIFY(movie);
        QSignalSpy ends(movie.data(), &QMovie::finished);
        QTRY_VERIFY_WITH_TIMEOUT(ends.count() >= 3, 10000);
        QCOMPARE(loops.count(), ends.count());
        QVERIFY(movie);
        QCOMPARE(movie->state(), QMovie::Running);
    }

    // A GIF of one picture that repeats itself (its loop count) shows the
    // same frame again and again: each showing ends a loop, so a final
    // animation that waits for the end of the running loop starts.
    void oneFrameGifThatRepeatsItselfEndsItsLoops()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile gif(dir.filePath(QStringLiteral("one.gif")));
        QVERIFY(gif.open(QIODevice::WriteOnly));
        // 1x1, two colours, NETSCAPE2.0 loop count 0 (for ever), 100 ms.
        gif.write(QByteArray::fromHex("47494638396101000100800000000000ffffff"
                                      "21ff0b4e45545343415045322e300301000000"
                                      "21f904000a000000"
                                      "2c00000000010001000002024401003b"));
        gif.close();
        QMovie probe(gif.fileName());
        QVERIFY(probe.isValid());
        const QString imagesDir = QFileInfo(systemUtils->getGifImage(QStringLiteral("circul"))).absolutePath();
        const QString name = QDir(imagesDir).relativeFilePath(dir.filePath(QStringLiteral("one")));

        QPointer<BaseImageFrame> frame = new BaseImageFrame();
        frame->getWidget()->show();
        QSignalSpy loops(frame.data(), &BaseImageFrame::movieFinished);
        frame->setGifImage(name);
        QVERIFY(frame->getMovie());
        QVERIFY(loops.wait(5000));
        // Without an end of its loops the wait below never returns: the
        // timer stops the movie, which ends the wait, and the test fails.
        bool waitedForever = false;
        QTimer::singleShot(10000, frame.data(), [&waitedForever, frame]() {
            waitedForever = true;
            frame->stopMovie();
        });
        const int before = loops.count();
        frame->setGifImage(QStringLiteral("splash"), true);
        QVERIFY(!waitedForever);
        QCOMPARE(loops.count(), before + 1);
        QVERIFY(!frame->isGifCircledFlag());
        QVERIFY(frame->getMovie());
        delete frame.data();
    }

    void waitEndsWhenTheFrameOrItsMovieGoes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("frame deleted") << "delete";
        QTest::newRow("movie stopped") << "stop";
        QTest::newRow("other still image") << "image";
    }

    void waitEndsWhenTheFrameOrItsMovieGoes()
    {
        QFETCH(QString, how);
        QPointer<BaseImageFrame> frame = new BaseImageFrame();
        frame->getWidget()->show();
        frame->setGifImage(QStringLiteral("circul"));
        QVERIFY(frame->getMovie());
        QTimer::singleShot(100, [frame, how]() {
            if (!frame)
                return;
            if (how == QLatin1String("delete"))
                delete frame.data();
            else if (how == QLatin1String("stop"))
                frame->stopMovie();
            else
                frame->setImage(QStringLiteral("default_image"));
        });
        // Ended by what happened to the frame or its movie, not by the end
        // of the running loop. Without the guard this wait never ends once
        // the frame is gone.
        QSignalSpy loopEnds(frame.data(), &BaseImageFrame::movieFinished);
        if (frame)
            frame->setGifImage(QStringLiteral("splash"), true);
        if (how == QLatin1String("delete")) {
            QVERIFY(!frame);
            return;
        }
        QVERIFY(frame);
        QCOMPARE(loopEnds.count(), 0);
        QVERIFY(frame->getMovie());
        QVERIFY(!frame->isGifCircledFlag());
        delete frame.data();
    }

    void framePng()
    {
        BaseImageFrame frame({value(QStringLiteral("frameImage"), wideImageData()),
                              value(QStringLiteral("scalingType"), QStringLiteral("KeepAspectRatio")),
                              value(QStringLiteral("minimumWidth"), 120), value(QStringLiteral("minimumHeight"), 60)});
        frame.refreshWidget();
        frame.getWidget()->resize(120, 60);
        frame.getWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.getWidget()));
        zvformtest::savePng(frame.getWidget(), QStringLiteral("image-frame"));
    }
};

ZV_NAVIGATION_TEST_MAIN(TestImageFrame)
#include "tst_imageframe.moc"
