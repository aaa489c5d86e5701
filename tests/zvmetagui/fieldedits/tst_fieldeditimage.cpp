// The image editors: a PNG loaded through the file dialog is stored as
// Base64 PNG text that decodes to the same pixels, exported files read back,
// the empty value shows the default image, previews, brightness styles,
// turning, and the image-program
// round trip through a temporary file and its watcher.
#include "fieldeditsenv.h"

#include "../../zvgui/modaldriver.h"

#include "fieldedits/fieldeditcreator.h"
#include "fieldedits/fieldimageedit.h"
#include "objects/objectwidget.h"

#include "changeschecker.h"
#include "filedialoganswer.h"
#include "fulldisk.h"
#include "pngfixture.h"
#include "projectsettings.h"
#include "testdatabase.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QWheelEvent>

#include <QBuffer>
#include <QScopeGuard>
#include <QtTest>

// A form root that answers the field editors it is given, as a form
// answers those of its fields.
class PartnerRoot : public ObjectWidget
{
public:
    QList<FieldEditPointer> editors;
    QWidget *getWidget() const override { return nullptr; }
    QList<FieldEditPointer> getFieldEdits() const override { return editors; }
};

class FieldEditImageTest : public QObject
{
    Q_OBJECT

public slots:
    void openUrl(const QUrl &url) { m_opened << url; }

private:
    QWidget *m_host = nullptr;
    QTemporaryDir m_dir;
    QList<QUrl> m_opened;

    template<class T = FieldImageEdit>
    T *make(const QString &editType = QStringLiteral("image"), const QString &alias = QStringLiteral("Фото"),
            ChangesChecker *checker = nullptr)
    {
        return qobject_cast<T *>(zvfieldeditstest::makeEdit(m_host, zvfieldeditstest::field(editType, alias), checker));
    }

    static void show(FieldEdit *edit, const QVariant &value) { zvfieldeditstest::showValue(edit, value); }

    // A picture with a gradient and a transparent corner, so that a changed
    // pixel or a lost alpha shows.
    static QImage sample(int width, int height)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, x < 5 && y < 5 ? qRgba(0, 0, 0, 0) : qRgba(x * 255 / width, y * 255 / height, (x + y) % 256, 255));
        return image;
    }

    static QImage decode(const QVariant &value)
    {
        return QImage::fromData(QByteArray::fromBase64(value.toString().toLatin1()), "PNG")
            .convertToFormat(QImage::Format_ARGB32);
    }

    void chooseFile(const QString &path)
    {
        zvtest::whenModal([path](QWidget *w) {
            if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
                zvtest::answerFileDialog(dialog, path);
            } else {
                w->close();
            }
        });
    }

private slots:
    void initTestCase()
    {
        zvfieldeditstest::initGlobals();
        // The platform storage of the build tree holds the default image.
        globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
        m_host = zvfieldeditstest::makeHost(QSize(300, 240));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        delete m_host;
    }

    void emptyValueShowsTheDefaultImage()
    {
        FieldImageEdit *edit = make();
        QVERIFY(edit);
        show(edit, QString());
        QVERIFY(edit->isEmpty());
        QCOMPARE(edit->getValue().toString(), QString());
        QVERIFY(!edit->getValue().isNull());
        QVERIFY(!edit->getPixmap().isNull());
        QCOMPARE(edit->getPixmap().size(), QSize(64, 64));
        QVERIFY(edit->isBigEditor());
        // The viewer does not open for no picture (it would block here).
        edit->viewButtonSlot();
        zvfieldeditstest::savePng(edit->widget(), QStringLiteral("fieldedit-image-empty"));
        delete edit;
    }

    // A stored value this editor does not show is kept as stored: a picture
    // past the image bounds is not decoded, and one that is no PNG this
    // editor reads (a JPEG written by another program, damaged bytes) was
    // written over with the empty text by the next save. The editor shows
    // the default image until the user gives another picture.
    void pictureTheEditorCannotReadIsKept_data()
    {
        QTest::addColumn<QString>("stored");
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        sample(20, 10).convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG");
        QTest::newRow("a JPEG") << QString::fromLatin1(jpeg.toBase64());
        QTest::newRow("damaged bytes") << QString::fromLatin1(QByteArray("\x89PNG not a picture").toBase64());
        QTest::newRow("past the bounds") << QString::fromLatin1(pngfixture::blackPng(16000, 16000).toBase64());
    }

    void pictureTheEditorCannotReadIsKept()
    {
        QFETCH(QString, stored);
        FieldImageEdit *edit = make();
        show(edit, stored);
        QVERIFY(!edit->isEmpty());
        QCOMPARE(edit->getPixmap().size(), QSize(64, 64));
        QCOMPARE(edit->getValue().toString(), stored);
        edit->button(QStringLiteral("clearImageButton"))->click();
        QCOMPARE(edit->getValue().toString(), QString());
        delete edit;
    }

    void loadedFileIsStoredAsPngAndExported()
    {
        const QImage original = sample(120, 80);
        const QString source = m_dir.filePath(QStringLiteral("source.png"));
        QVERIFY(original.save(source, "PNG"));
        ChangesChecker checker;
        FieldImageEdit *edit = make<FieldImageEdit>(QStringLiteral("image"), QStringLiteral("Фото"), &checker);
        show(edit, QString());
        checker.setHaveChanged(false);
        chooseFile(source);
        edit->button(QStringLiteral("loadImageButton"))->click();
        QVERIFY(checker.haveChanged());
        QVERIFY(!edit->isEmpty());
        QCOMPARE(decode(edit->getValue()), original);
        QCOMPARE(edit->getView(), QString());
        QCOMPARE(edit->getProperty(QStringLiteral("width")).toInt(), 120);
        QCOMPARE(edit->getProperty(QStringLiteral("height")).toInt(), 80);
        zvfieldeditstest::savePng(edit->widget(), QStringLiteral("fieldedit-image-loaded"));

        // Exported as PNG whatever the name says.
        const QString exported = m_dir.filePath(QStringLiteral("exported.jpg"));
        chooseFile(exported);
        edit->button(QStringLiteral("saveImageButton"))->click();
        QImage back(exported, "PNG");
        QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), original);

        // A stored value gives the same pixels again.
        FieldImageEdit *other = make();
        show(other, edit->getValue());
        QCOMPARE(decode(other->getValue()), original);
        edit->button(QStringLiteral("clearImageButton"))->click();
        QVERIFY(edit->isEmpty());
        QCOMPARE(edit->getValue().toString(), QString());
        delete other;
        delete edit;
    }

    // "Экспорт" onto a disk that refuses the picture: an error box with the
    // system's reason, and the file it was to replace stays as it was,
    // nothing left beside it (saved in place, the old file was emptied and
    // a cut picture left without a word).
    void anExportTheDiskRefusesKeepsTheOldFile()
    {
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        // Noise: its PNG is larger than what the disk gives back.
        QImage noise(120, 120, QImage::Format_ARGB32);
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1103515245u + 12345u;
                noise.setPixel(x, y, seed | 0xFF000000u);
            }
        const QString source = m_dir.filePath(QStringLiteral("noise.png"));
        QVERIFY(noise.save(source, "PNG"));
        FieldImageEdit *edit = make();
        show(edit, QString());
        chooseFile(source);
        edit->button(QStringLiteral("loadImageButton"))->click();
        QVERIFY(!edit->isEmpty());

        const QString target = disk.filePath(QStringLiteral("фото.png"));
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QCOMPARE(old.write("older"), qint64(5));
        }
        QVERIFY(disk.fill());
        QStringList errors;
        QObject receiver;
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, &receiver,
                [&errors](QString text, QString informative, QString detail) {
                    errors << text + '|' + informative + '|' + detail;
                },
                Qt::DirectConnection);
        // The user confirms the replacement.
        zvtest::whenModal([target](QWidget *w) {
            if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
                dialog->setOption(QFileDialog::DontConfirmOverwrite);
                zvtest::answerFileDialog(dialog, target);
            } else {
                w->close();
            }
        });
        edit->button(QStringLiteral("saveImageButton"))->click();
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("older"));
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("фото.png")});
        QVERIFY2(errors.size() == 1 && errors.first().contains(QStringLiteral("No space left on device")),
                 qPrintable(errors.join('\n')));
        delete edit;
    }

    // A preview field X and its full field X_полная of one form: a picture
    // loaded into the full field shows in both; the full field stores it
    // whole, the preview field a copy of at most 200 pixels; clearing one
    // clears both.
    void partnersShareThePicture()
    {
        const QImage original = sample(400, 100);
        const QString source = m_dir.filePath(QStringLiteral("partners.png"));
        QVERIFY(original.save(source, "PNG"));
        PartnerRoot root;
        ChangesChecker checker;
        FieldImageEdit *preview = make<FieldImageEdit>(QStringLiteral("image"), QStringLiteral("Фото"), &checker);
        FieldImageEdit *full =
            make<FieldImageEdit>(QStringLiteral("image"), QString::fromUtf8("Фото_полная"), &checker);
        QVERIFY(preview && full);
        root.editors << FieldEditPointer(preview) << FieldEditPointer(full);
        preview->setRootWidget(&root);
        full->setRootWidget(&root);
        show(preview, QString());
        show(full, QString());
        QVERIFY(preview->isEmpty() && full->isEmpty());

        chooseFile(source);
        full->button(QStringLiteral("loadImageButton"))->click();
        QVERIFY(!full->isEmpty());
        QVERIFY(!preview->isEmpty());
        QCOMPARE(decode(full->getValue()), original);
        QCOMPARE(preview->getPixmap().size(), original.size());
        const QImage stored = decode(preview->getValue());
        QCOMPARE(stored.size(), QSize(200, 50));
        zvfieldeditstest::savePng(full->widget(), QStringLiteral("fieldedit-image-partners"));

        // The stored values shown again: the preview field takes its
        // picture from the full one.
        show(full, full->getValue());
        show(preview, preview->getValue());
        QCOMPARE(preview->getPixmap().size(), original.size());

        preview->button(QStringLiteral("clearImageButton"))->click();
        QVERIFY(preview->isEmpty() && full->isEmpty());
        QCOMPARE(full->getValue().toString(), QString());
        delete preview;
        delete full;
    }

    // A full field whose stored picture it cannot read (no PNG it reads,
    // damaged, past the bounds) has nothing to hand to its preview field:
    // the preview shows and keeps its own stored picture, in whichever
    // order the two are given their values, where it took the default image
    // and a save stored that over its own. A picture the user then gives
    // reaches both again.
    void unreadFullPictureLeavesThePreviewItsOwn_data()
    {
        QTest::addColumn<QString>("full");
        QTest::addColumn<bool>("previewFirst");
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        sample(20, 10).convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG");
        const QString damaged = QString::fromLatin1(QByteArray("\x89PNG not a picture").toBase64());
        QTest::newRow("a JPEG") << QString::fromLatin1(jpeg.toBase64()) << false;
        QTest::newRow("damaged bytes") << damaged << false;
        QTest::newRow("damaged bytes, preview first") << damaged << true;
        QTest::newRow("past the bounds") << QString::fromLatin1(pngfixture::blackPng(16000, 16000).toBase64())
                                         << false;
    }

    void unreadFullPictureLeavesThePreviewItsOwn()
    {
        QFETCH(QString, full);
        QFETCH(bool, previewFirst);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        const QImage own = sample(120, 30);
        own.save(&buffer, "PNG");
        const QString previewStored = QString::fromLatin1(png.toBase64());

        PartnerRoot root;
        ChangesChecker checker;
        FieldImageEdit *preview = make<FieldImageEdit>(QStringLiteral("image"), QStringLiteral("Фото"), &checker);
        FieldImageEdit *fullEdit =
            make<FieldImageEdit>(QStringLiteral("image"), QString::fromUtf8("Фото_полная"), &checker);
        QVERIFY(preview && fullEdit);
        root.editors << FieldEditPointer(preview) << FieldEditPointer(fullEdit);
        preview->setRootWidget(&root);
        fullEdit->setRootWidget(&root);
        if (previewFirst) {
            show(preview, previewStored);
            show(fullEdit, full);
        } else {
            show(fullEdit, full);
            show(preview, previewStored);
        }
        QCOMPARE(fullEdit->getValue().toString(), full);
        QCOMPARE(fullEdit->getPixmap().size(), QSize(64, 64));
        QCOMPARE(preview->getValue().toString(), previewStored);
        QCOMPARE(preview->getPixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                 own.convertToFormat(QImage::Format_ARGB32));

        const QString source = m_dir.filePath(QStringLiteral("given.png"));
        QVERIFY(sample(400, 100).save(source, "PNG"));
        chooseFile(source);
        fullEdit->button(QStringLiteral("loadImageButton"))->click();
        QCOMPARE(decode(fullEdit->getValue()).size(), QSize(400, 100));
        QCOMPARE(decode(preview->getValue()).size(), QSize(200, 50));
        delete preview;
        delete fullEdit;
    }

    void previewsAndBrightness_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QSize>("preview");
        QTest::addColumn<QString>("styleSheet");
        QTest::newRow("wide, dark") << QSize(400, 100) << QColor(20, 40, 60) << QSize(200, 50) << "fieldImageEdit";
        QTest::newRow("high, white") << QSize(100, 300) << QColor(250, 250, 250) << QSize(67, 200)
                                     << "fieldImageEditWhite";
        QTest::newRow("small") << QSize(100, 50) << QColor(201, 201, 201) << QSize(100, 50) << "fieldImageEditWhite";
        QTest::newRow("transparent") << QSize(10, 10) << QColor(255, 255, 255, 5) << QSize(10, 10) << "fieldImageEdit";
    }

    void previewsAndBrightness()
    {
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        QFETCH(QSize, preview);
        QFETCH(QString, styleSheet);
        FieldImageEdit *edit = make();
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        edit->setPixmap(QPixmap::fromImage(image), false, false);
        QCOMPARE(edit->getPreviewPixmap().size(), preview);
        QCOMPARE(edit->imageLabel()->pixmap(Qt::ReturnByValue).size(), preview);
        QVERIFY(styleHelper->getStyleSheetWidgets(styleSheet).contains(edit->widget()));
        delete edit;
    }

    void turningLeftThenRightGivesTheSizeBack()
    {
        FieldImageEdit *edit = make();
        show(edit, QString());
        edit->setPixmap(QPixmap::fromImage(sample(60, 30)), false, false);
        QMetaObject::invokeMethod(edit, "turnLeftButtonSlot");
        QCOMPARE(edit->getPixmap().size(), QSize(30, 60));
        QMetaObject::invokeMethod(edit, "turnRightButtonSlot");
        QCOMPARE(edit->getPixmap().size(), QSize(60, 30));
        QCOMPARE(edit->getPixmap().toImage().convertToFormat(QImage::Format_ARGB32), sample(60, 30));
        delete edit;
    }

    // Entering the picture veils it and slides the buttons in; leaving
    // takes both back.
    void hoverShowsTheButtons()
    {
        FieldImageEdit *edit = make();
        show(edit, QString());
        edit->setPixmap(QPixmap::fromImage(sample(80, 80)), false, false);
        auto *veil = qobject_cast<QGraphicsOpacityEffect *>(edit->maskLabel()->graphicsEffect());
        QVERIFY(veil);
        QCOMPARE(veil->opacity(), 0.0);
        QCOMPARE(edit->buttonColumn()->maximumWidth(), 0);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(edit->widget(), &enter);
        QTRY_COMPARE(edit->buttonColumn()->maximumWidth(), 36);
        QTRY_VERIFY(qAbs(veil->opacity() - 0.2) < 0.001);
        // The bar stands at the preview's right edge, as high as the preview.
        edit->widget()->resize(edit->widget()->sizeHint());
        edit->widget()->layout()->activate();
        QCOMPARE(edit->buttonColumn()->x(), 200);
        QCOMPARE(edit->buttonColumn()->width(), 36);
        QCOMPARE(edit->buttonColumn()->height(), 200);
        zvfieldeditstest::savePng(edit->widget(), QStringLiteral("fieldedit-image-hover"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(edit->widget(), &leave);
        QTRY_COMPARE(edit->buttonColumn()->maximumWidth(), 0);
        QTRY_VERIFY(veil->opacity() < 0.001);
        delete edit;
    }

    // The viewer: zoom by buttons and wheel within their limits, the
    // original size, a drag of a picture larger than the window kept over
    // the whole window, a small picture centred, turning in the viewer.
    void viewerZoomAndDrag()
    {
        FieldImageEdit *edit = make();
        show(edit, QString());
        edit->setPixmap(QPixmap::fromImage(sample(400, 300)), false, false);
        QStringList steps;
        zvtest::whenModal([&](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            QLabel *label = edit->getViewerLabel();
            if (!dialog || !label) {
                w->close();
                return;
            }
            dialog->resize(500, 400);
            QCoreApplication::processEvents();
            auto size = [label]() { return QStringLiteral("%1x%2").arg(label->width()).arg(label->height()); };
            steps << size();
            dialog->findChild<QToolButton *>(QStringLiteral("zoomInButtonView"))->click();
            steps << size();
            for (int i = 0; i < 6; ++i)
                dialog->findChild<QToolButton *>(QStringLiteral("zoomInButtonView"))->click();
            steps << size();
            QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            for (int i = 0; i < 8; ++i)
                QApplication::sendEvent(dialog, &down);
            steps << size();
            dialog->findChild<QToolButton *>(QStringLiteral("sizeButtonView"))->click();
            steps << size();
            // Larger than its area: a drag moves it, but never off an edge.
            dialog->findChild<QToolButton *>(QStringLiteral("zoomInButtonView"))->click();
            QWidget *area = label->parentWidget();
            const QPoint before = label->pos();
            QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
            auto moveTo = [label](const QPoint &point) {
                QMouseEvent move(QEvent::MouseMove, point, label->mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(label, &move);
            };
            moveTo(QPoint(60, 80));
            const QPoint moved = label->pos();
            moveTo(QPoint(5000, 5000));
            QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(5000, 5000));
            steps << QStringLiteral("%1,%2").arg(moved.x() - before.x()).arg(moved.y() - before.y());
            steps << QStringLiteral("%1,%2").arg(label->x()).arg(label->y());
            QVERIFY(label->x() <= 0 && label->x() + label->width() >= area->width());
            zvfieldeditstest::savePng(dialog, QStringLiteral("fieldedit-image-viewer"));
            // Turned in the viewer: the sides swap.
            const QSize turnedFrom = label->size();
            dialog->findChild<QToolButton *>(QStringLiteral("turnLeftButtonView"))->click();
            if (label->size() != turnedFrom.transposed())
                steps << QStringLiteral("not turned");
            dialog->close();
        });
        edit->viewButtonSlot();
        QVERIFY(!edit->getViewer());
        QCOMPARE(steps.value(0), QStringLiteral("400x300"));
        QCOMPARE(steps.value(1), QStringLiteral("600x450"));
        // Growing stops once both sides would reach 2000.
        QCOMPARE(steps.value(2), QStringLiteral("2025x1518"));
        QCOMPARE(steps.value(3), QStringLiteral("126x94"));
        QCOMPARE(steps.value(4), QStringLiteral("400x300"));
        QCOMPARE(steps.value(5), QStringLiteral("-40,-20"));
        QVERIFY(!steps.contains(QStringLiteral("not turned")));
        QCOMPARE(edit->getPixmap().size(), QSize(300, 400));
        delete edit;
    }

    void viewerWindowIsThePictureSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("window");
        QTest::newRow("small picture") << QSize(100, 80) << QSize(220, 220);
        QTest::newRow("large picture") << QSize(400, 300) << QSize(400, 300);
        QTest::newRow("just over the preview") << QSize(210, 150) << QSize(210, 220);
    }

    // The viewer's window takes the picture's size, 220 for a side of at
    // most 200; its buttons stand over the picture's right edge.
    void viewerWindowIsThePictureSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, window);
        FieldImageEdit *edit = make();
        show(edit, QString());
        edit->setPixmap(QPixmap::fromImage(sample(picture.width(), picture.height())), false, false);
        QSize seen;
        QSize label;
        zvtest::whenModal([&](QWidget *w) {
            seen = w->size();
            if (edit->getViewerLabel())
                label = edit->getViewerLabel()->size();
            if (QByteArray(QTest::currentDataTag()) == "large picture")
                zvfieldeditstest::savePng(w, QStringLiteral("fieldedit-image-viewer-window"));
            w->close();
        });
        edit->viewButtonSlot();
        QCOMPARE(seen, window);
        QCOMPARE(label, picture);
        delete edit;
    }

    void imageProgramRoundTrip()
    {
        FieldImagePlusEdit *edit = make<FieldImagePlusEdit>(QStringLiteral("imageplus"));
        QVERIFY(edit);
        show(edit, QString());
        edit->setPixmap(QPixmap::fromImage(sample(40, 40)), false, false);
        QToolButton *editLoad = edit->button(QStringLiteral("editLoadImageButton"));
        QVERIFY(!editLoad->isEnabled());
        m_opened.clear();
        edit->button(QStringLiteral("editImageButton"))->click();
        const QString path = edit->temporaryFile();
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("image")));
        QVERIFY(path.endsWith(QStringLiteral(".png")));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(editLoad->isEnabled());
        QCOMPARE(QImage(path).convertToFormat(QImage::Format_ARGB32), sample(40, 40));

        // The image program writes the file; the watcher reads it back.
        QImage edited(40, 40, QImage::Format_ARGB32);
        edited.fill(QColor(10, 200, 30));
        QVERIFY(edited.save(path, "PNG"));
        QTRY_COMPARE(decode(edit->getValue()), edited);
        QFile::remove(path);
        delete edit;
    }

    // A file that gives no picture (a document chosen under "Все файлы",
    // the image program's file removed or cut while it writes it) leaves
    // the field's picture as it is, and a load the user asked for says so;
    // it cleared the picture and marked the field changed, so the save
    // stored no picture.
    void aFileThatGivesNoPictureKeepsThePicture()
    {
        const QString notes = m_dir.filePath(QStringLiteral("notes.png"));
        {
            QFile file(notes);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("no picture");
        }
        ChangesChecker checker;
        FieldImageEdit *edit = make<FieldImageEdit>(QStringLiteral("image"), QStringLiteral("Фото"), &checker);
        show(edit, QString());
        edit->setPixmap(QPixmap::fromImage(sample(40, 40)), false, false);
        checker.setHaveChanged(false);
        QStringList errors;
        QObject receiver;
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, &receiver,
                [&errors](QString text) { errors << text; }, Qt::DirectConnection);
        chooseFile(notes);
        edit->button(QStringLiteral("loadImageButton"))->click();
        QCOMPARE(decode(edit->getValue()), sample(40, 40));
        QCOMPARE(errors, QStringList{QStringLiteral("Изображение не прочитано")});
        QVERIFY(!checker.haveChanged());
        delete edit;

        FieldImagePlusEdit *plus = make<FieldImagePlusEdit>(QStringLiteral("imageplus"));
        show(plus, QString());
        plus->setPixmap(QPixmap::fromImage(sample(40, 40)), false, false);
        plus->button(QStringLiteral("editImageButton"))->click();
        const QString path = plus->temporaryFile();
        QVERIFY(QFile::remove(path));
        QTest::qWait(300);
        QCOMPARE(decode(plus->getValue()), sample(40, 40));
        QVERIFY(QFile::copy(notes, path));
        QCOMPARE(errors, QStringList{QStringLiteral("Изображение не прочитано")});
        errors.clear();
        plus->button(QStringLiteral("editLoadImageButton"))->click();
        QCOMPARE(decode(plus->getValue()), sample(40, 40));
        QCOMPARE(errors, QStringList{QStringLiteral("Изображение не прочитано")});
        // The file watched again: the program's picture comes in.
        QImage edited(40, 40, QImage::Format_ARGB32);
        edited.fill(QColor(10, 200, 30));
        QVERIFY(edited.save(path, "PNG"));
        QTRY_COMPARE(decode(plus->getValue()), edited);
        QFile::remove(path);
        delete plus;
    }

    // The picture handed to the image program on a full temporary
    // directory: an error box with the system's reason, no program opened
    // on a cut file and nothing to load back (the load of the cut file
    // cleared the field's picture).
    void imageProgramOnAFullTemporaryDirectory()
    {
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString dir = globalProjectSettings.getTemporaryDir();
        const bool useDefault = globalProjectSettings.getUseDefaultTemporaryDir();
        const QString sub = globalProjectSettings.getTemporarySubDir();
        const auto restored = qScopeGuard([&] {
            globalProjectSettings.setTemporaryDir(dir, useDefault);
            globalProjectSettings.setTemporarySubDir(sub);
        });
        globalProjectSettings.setTemporaryDir(disk.path(), false);
        globalProjectSettings.setTemporarySubDir(QString());
        QVERIFY(systemUtils->getTmpDir(true).startsWith(disk.path()));
        QVERIFY(disk.fill());
        FieldImagePlusEdit *edit = make<FieldImagePlusEdit>(QStringLiteral("imageplus"));
        QVERIFY(edit);
        show(edit, QString());
        edit->setPixmap(QPixmap::fromImage(sample(120, 120)), false, false);
        const QVariant value = edit->getValue();
        QStringList errors;
        QObject receiver;
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, &receiver,
                [&errors](QString text, QString informative, QString detail) {
                    errors << text + '|' + informative + '|' + detail;
                },
                Qt::DirectConnection);
        m_opened.clear();
        edit->button(QStringLiteral("editImageButton"))->click();
        QVERIFY2(errors.size() == 1 && errors.first().contains(QStringLiteral("No space left on device")),
                 qPrintable(errors.join('\n')));
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!edit->button(QStringLiteral("editLoadImageButton"))->isEnabled());
        QCOMPARE(edit->getValue(), value);
        delete edit;
    }
};

QTEST_MAIN(FieldEditImageTest)
#include "tst_fieldeditimage.moc"
