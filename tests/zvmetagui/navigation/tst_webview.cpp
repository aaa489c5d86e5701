// The web view on a private Xvfb screen: the helper objects reach the
// platform's own local pages only (a page of a loopback http server sees
// none), the PDF export is A4 portrait and is announced only once written,
// each view keeps its own HTML page file, and the zoom keeps its limits.
#include "fulldisk.h"
#include "navigationenv.h"

#include "objectguihelper/objectguihelper.h"
#include "systemutils.h"
#include "webview/basewebview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

using namespace zvnavigationtest;

namespace {

// Writes into the title which channel objects the page reaches.
const char probePage[] =
    "<html><head><title>pending</title>\n"
    "<script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script>\n"
    "<script>\n"
    "function probe() {\n"
    "  if (!(window.qt && qt.webChannelTransport)) { document.title = \"none\"; return; }\n"
    "  document.title = \"transport\";\n"
    "  if (typeof QWebChannel === \"undefined\") return;\n"
    "  new QWebChannel(qt.webChannelTransport, function (channel) {\n"
    "    document.title = \"objects:\" + Object.keys(channel.objects).sort().join(\",\");\n"
    "  });\n"
    "}\n"
    "</script></head><body><p>probe</p><script>probe();</script></body></html>\n";

// A loopback http server that answers every request with the probe page.
class ProbeServer : public QTcpServer
{
public:
    ProbeServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // A remote page cannot load the channel's script from the
                    // program's resources: it brings its own copy.
                    QFile script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
                    script.open(QIODevice::ReadOnly);
                    const QByteArray body = QByteArray(probePage).replace(
                        "<script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script>",
                        "<script>" + script.readAll() + "</script>");
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

// The next save dialog (Qt's own, so that it can be answered) is answered
// with the given file, and its question whether to replace a file that
// exists with yes.
void answerSaveDialogWith(const QString &path)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    auto *poll = new QTimer();
    auto accepted = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path, accepted] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                yes->click();
                poll->deleteLater();
                poll->stop();
            }
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (*accepted > 0) {
            // Asked nothing within two seconds: the dialog is done.
            if (!dialog && ++*accepted > 20) {
                poll->deleteLater();
                poll->stop();
            }
            return;
        }
        if (!dialog || !dialog->isVisible())
            return;
        *accepted = 1;
        // The file name line of Qt's dialog takes the whole path.
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    poll->start(100);
}

std::unique_ptr<BaseWebView> makeView(bool addScriptHelper)
{
    auto view = std::make_unique<BaseWebView>();
    view->setObjectProperty(QStringLiteral("addScriptHelper"), addScriptHelper);
    view->refreshWidget();
    view->getWidget()->resize(500, 300);
    view->getWidget()->show();
    return view;
}

// The page's answer: "none" (no transport), "objects:..." (the channel
// answered) or another of the finals the caller names ("transport": a
// transport without a channel behind it); a text in angle brackets when no
// final answer came within the time.
QString titleAfterLoad(BaseWebView *view, const QUrl &url, const QStringList &finals = {QStringLiteral("none")})
{
    const int timeout = 20000;
    view->loadWebViewByLink(url.toString());
    // The probe's final answers; anything else is the page still loading
    // (a local page says "transport" before its objects arrive).
    const auto answered = [view, &finals] {
        const QString title = view->getWebView()->title();
        return finals.contains(title) || title.startsWith(QLatin1String("objects:"));
    };
    if (!QTest::qWaitFor([&] { return view->getWebView()->url() == url && answered(); }, timeout))
        return QStringLiteral("<no final answer from %1 within %2 ms: the view shows \"%3\" of %4>")
            .arg(url.toString())
            .arg(timeout)
            .arg(view->getWebView()->title(), view->getWebView()->url().toString());
    return view->getWebView()->title();
}

} // namespace

class TestWebView : public QObject
{
    Q_OBJECT

private:
    QString localProbe;

private slots:
    void initTestCase()
    {
        initGlobals();
        QVERIFY(systemUtils);
        localProbe = systemUtils->getTmpDir(true) + QStringLiteral("/webview-probe.html");
        QVERIFY(systemUtils->writeDataToFile(localProbe, QByteArray(probePage), true));
    }

    void cleanupTestCase()
    {
        QFile::remove(localProbe);
    }

    void helperObjectsReachLocalPagesOnly()
    {
        auto view = makeView(true);
        QVERIFY(view->isScriptObjectsRequested());
        const QString local = titleAfterLoad(view.get(), QUrl::fromLocalFile(localProbe));
        QVERIFY2(local.startsWith(QStringLiteral("objects:")), qPrintable(local));
        QVERIFY2(local.contains(QStringLiteral("QT")), qPrintable(local));
        QVERIFY2(local.contains(QStringLiteral("objectGuiHelper")), qPrintable(local));
        QVERIFY(view->isChannelPublished());

        // The same page from a loopback http server reaches nothing.
        ProbeServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QUrl remote(QStringLiteral("http://127.0.0.1:%1/probe.html").arg(server.serverPort()));
        QVERIFY(QFile::exists(QStringLiteral(":/qtwebchannel/qwebchannel.js")));
        // The wait ends on the page's answer ("transport" included): on a
        // busy machine the remote page takes seconds to load.
        const QString remoteTitle =
            titleAfterLoad(view.get(), remote, {QStringLiteral("none"), QStringLiteral("transport")});
        QVERIFY2(remoteTitle == QLatin1String("none") || remoteTitle == QLatin1String("transport"),
                 qPrintable(remoteTitle));
        QVERIFY(!view->isChannelPublished());

        // Back on the local page, the objects are there again.
        const QString again = titleAfterLoad(view.get(), QUrl::fromLocalFile(localProbe));
        QVERIFY2(again.contains(QStringLiteral("objectGuiHelper")), qPrintable(again));
    }

    void withoutTheScriptHelperPropertyTheChannelIsEmpty()
    {
        auto view = makeView(false);
        QVERIFY(!view->isScriptObjectsRequested());
        QCOMPARE(titleAfterLoad(view.get(), QUrl::fromLocalFile(localProbe)), QStringLiteral("objects:"));
    }

    void pdfExportIsA4PortraitAndAnnouncedOnceWritten()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        auto view = makeView(false);
        view->setOpenExportedFile(false);
        QSignalSpy finished(view.get(), &BaseWebView::onLoadFinished);
        view->loadHtmlText(QStringLiteral("<h1>Статья справки</h1><p>Текст статьи.</p>"));
        QVERIFY(finished.wait(60000));
        QTemporaryDir dir;
        QSignalSpy exported(view.get(), &BaseWebView::pdfExported);
        // A name without suffix gets ".pdf".
        QVERIFY(view->exportPdf(dir.filePath(QStringLiteral("article"))));
        QVERIFY(exported.wait(60000));
        const QString path = exported.first().at(0).toString();
        QCOMPARE(path, dir.filePath(QStringLiteral("article.pdf")));
        QVERIFY(exported.first().at(1).toBool());
        // The writability check makes the file that is then written, and no
        // empty one under the name without suffix.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("article.pdf")});
        QProcess pdfinfo;
        pdfinfo.start(QStringLiteral("pdfinfo"), {path});
        QVERIFY(pdfinfo.waitForFinished(60000));
        QCOMPARE(pdfinfo.exitCode(), 0);
        const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
        const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts \\(A4\\)"));
        const auto match = size.match(info);
        QVERIFY2(match.hasMatch(), qPrintable(info));
        QVERIFY(match.captured(1).toDouble() < match.captured(2).toDouble());

        // A file that cannot be written is refused before the engine starts.
        QVERIFY(!view->exportPdf(dir.filePath(QStringLiteral("missing/dir/article.pdf"))));
    }

    // The article's PDF onto a filesystem with no room or 4 KB left: the
    // export is told failed, no cut PDF is left and the file it was to
    // replace stays as it was.
    void pdfExportOntoAFullDiskLeavesNoCutFile_data()
    {
        QTest::addColumn<qint64>("left");
        QTest::newRow("full") << qint64(0);
        QTest::newRow("4 KB left") << qint64(4096);
    }
    void pdfExportOntoAFullDiskLeavesNoCutFile()
    {
        QFETCH(qint64, left);
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString target = disk.filePath(QStringLiteral("article.pdf"));
        const QByteArray older = "%PDF-1.4 an older article\n%%EOF\n";
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(older), qint64(older.size()));
        }
        QVERIFY(disk.fill(left));
        auto view = makeView(false);
        view->setOpenExportedFile(false);
        QSignalSpy finished(view.get(), &BaseWebView::onLoadFinished);
        view->loadHtmlText(QStringLiteral("<h1>Статья справки</h1><p>%1</p>").arg(QString(2000, QLatin1Char('x'))));
        QVERIFY(finished.wait(60000));
        QSignalSpy exported(view.get(), &BaseWebView::pdfExported);
        QVERIFY(view->exportPdf(target));
        QVERIFY(exported.wait(60000));
        QCOMPARE(exported.first().at(0).toString(), target);
        QVERIFY(!exported.first().at(1).toBool());
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("article.pdf")});
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), older);
    }

    void eachViewKeepsItsOwnPageFile()
    {
        auto first = makeView(false);
        auto second = makeView(false);
        first->loadHtmlText(QStringLiteral("<p>one</p>"), QString(), true);
        second->loadHtmlText(QStringLiteral("<p>two</p>"), QString(), true);
        const QString firstFile = QUrl(first->getWebViewCurrentLink()).toLocalFile();
        const QString secondFile = QUrl(second->getWebViewCurrentLink()).toLocalFile();
        QVERIFY(firstFile.startsWith(systemUtils->getTmpDir(true)));
        QVERIFY(firstFile != secondFile);
        QVERIFY(QFile::exists(firstFile) && QFile::exists(secondFile));
        first.reset();
        QVERIFY(!QFile::exists(firstFile));
        QVERIFY(QFile::exists(secondFile));
        // Plain HTML text keeps the link.
        const QString link = second->getWebViewCurrentLink();
        second->loadHtmlText(QStringLiteral("<p>three</p>"));
        QCOMPARE(second->getWebViewCurrentLink(), link);
    }

    void zoomKeepsItsLimits()
    {
        auto view = makeView(false);
        view->getWebView()->setZoomFactor(4.85);
        view->zoomFactorPlus();
        QVERIFY(qAbs(view->getWebView()->zoomFactor() - 4.95) < 0.001);
        view->zoomFactorPlus();
        QVERIFY(qAbs(view->getWebView()->zoomFactor() - 4.95) < 0.001);
        view->getWebView()->setZoomFactor(0.4);
        view->zoomFactorMinus();
        QVERIFY(qAbs(view->getWebView()->zoomFactor() - 0.3) < 0.001);
        view->zoomFactorMinus();
        QVERIFY(qAbs(view->getWebView()->zoomFactor() - 0.3) < 0.001);
        view->zoomFactorOrigin();
        QCOMPARE(view->getWebView()->zoomFactor(), 1.0);
    }

    // The script text runs after a second at 100 %: once for progress that
    // comes back to 100, and once only when it is to be cleared.
    void scriptRunsAfterAQuietSecondAtFullProgress()
    {
        auto view = makeView(false);
        QSignalSpy finished(view.get(), &BaseWebView::onLoadFinished);
        view->loadHtmlText(QStringLiteral("<html><head><title>start</title></head><body>text</body></html>"));
        QVERIFY(finished.wait(20000));
        QTRY_COMPARE(view->getWebView()->title(), QStringLiteral("start"));
        finished.clear();
        view->setJsScript(QStringLiteral("document.title = document.title + '+';"));
        view->setClearJsSource(true);
        for (const int progress : {30, 100, 60, 100})
            view->frameLoadProgress(progress);
        QTest::qWait(1500);
        QCOMPARE(finished.count(), 1);
        QTRY_COMPARE(view->getWebView()->title(), QStringLiteral("start+"));
        // Cleared after its first run: the next quiet second runs nothing.
        view->frameLoadProgress(100);
        QVERIFY(finished.wait(3000));
        QTest::qWait(300);
        QCOMPARE(view->getWebView()->title(), QStringLiteral("start+"));
        // Kept: it runs after every quiet second.
        view->setJsScript(QStringLiteral("document.title = document.title + '*';"));
        view->setClearJsSource(false);
        view->frameLoadProgress(100);
        QVERIFY(finished.wait(3000));
        view->frameLoadProgress(100);
        QVERIFY(finished.wait(3000));
        QTRY_COMPARE(view->getWebView()->title(), QStringLiteral("start+**"));
        // A template file that is not there changes nothing.
        const QString link = view->getWebViewCurrentLink();
        view->loadLocalFile(QStringLiteral("no/such/page.html"));
        view->loadLocalFile(QStringLiteral("/no/such/page.html"));
        QCOMPARE(view->getWebViewCurrentLink(), link);
    }

    // A chart saved onto a disk that refuses it (an SVG text, a PNG image):
    // an error box with the system's reason, and the file it was to replace
    // stays as it was, nothing left beside it. The SVG's failure used to
    // pass without a word, the PNG was saved in place over the old file.
    void chartsTheDiskRefusesKeepTheOldFile_data()
    {
        QTest::addColumn<bool>("svg");
        QTest::newRow("svg") << true;
        QTest::newRow("png") << false;
    }

    void chartsTheDiskRefusesKeepTheOldFile()
    {
        QFETCH(bool, svg);
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        QImage noise(120, 120, QImage::Format_ARGB32);
        quint32 seed = 11;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1103515245u + 12345u;
                noise.setPixel(x, y, seed | 0xFF000000u);
            }
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(noise.save(&buffer, "PNG"));
        const QString target = disk.filePath(svg ? QStringLiteral("chart.svg") : QStringLiteral("chart.png"));
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QCOMPARE(old.write("older"), qint64(5));
        }
        QVERIFY(disk.fill());
        auto view = makeView(false);
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        auto *poll = new QTimer();
        QObject::connect(poll, &QTimer::timeout, poll, [poll, target] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll->deleteLater();
            poll->stop();
            // The user confirms the replacement.
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(target);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        poll->start(100);
        QStringList errors;
        QObject receiver;
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, &receiver,
                [&errors](QString text, QString informative, QString detail) {
                    errors << text + '|' + informative + '|' + detail;
                },
                Qt::DirectConnection);
        if (svg)
            view->saveSVG(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"><text>Ж</text></svg>"));
        else
            view->saveImage(QString::fromLatin1(png.toBase64()));
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("older"));
        QCOMPARE(disk.entries(), QStringList{QFileInfo(target).fileName()});
        QVERIFY2(errors.size() == 1 && errors.first().contains(QStringLiteral("No space left on device")),
                 qPrintable(errors.join('\n')));
    }

    // A chart image sent by a page as a data URL and as bare base64 saves the
    // same picture; an SVG text is written as it is.
    void chartImagesSaveToTheChosenFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.setPixelColor(1, 1, Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(image.save(&buffer, "PNG"));
        const QString base64 = QString::fromLatin1(png.toBase64());
        auto view = makeView(false);
        const auto answering = answerSaveDialogWith;
        const QString fromUrl = dir.filePath(QStringLiteral("url.png"));
        answering(fromUrl);
        view->saveImage(QStringLiteral("data:image/png;base64,") + base64);
        const QString fromBare = dir.filePath(QStringLiteral("bare.png"));
        answering(fromBare);
        view->saveImage(base64);
        QCOMPARE(QImage(fromUrl).convertToFormat(QImage::Format_ARGB32), image);
        QCOMPARE(QImage(fromBare).convertToFormat(QImage::Format_ARGB32), image);
        // Data that are no image save nothing.
        const QString broken = dir.filePath(QStringLiteral("broken.png"));
        answering(broken);
        view->saveImage(QStringLiteral("data:image/png;base64,bm90IGFuIGltYWdl"));
        QVERIFY(!QFile::exists(broken));
        const QString svg = dir.filePath(QStringLiteral("chart.svg"));
        answering(svg);
        view->saveSVG(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"><text>Ж</text></svg>"));
        QFile written(svg);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()),
                 QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"><text>Ж</text></svg>"));
        // The directory chosen is the last used one.
        QCOMPARE(QDir(systemUtils->getLastDir()).canonicalPath(), QDir(dir.path()).canonicalPath());
    }

    // A chart saved as PNG or SVG onto /dev/full and onto a filesystem with
    // 4 KB or 8 KB left (part of it taken: what a writer in place leaves
    // cut): an error box tells the system's reason and the file's name, no
    // cut file is left under the name and the file it was to replace stays
    // as it was. A disk with no room at all: chartsTheDiskRefusesKeepTheOldFile.
    void chartSavingOntoAFullDiskIsTold_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("left"); // -1: /dev/full
        for (const QString &kind : {QStringLiteral("png"), QStringLiteral("svg")}) {
            QTest::newRow(qPrintable(kind + QStringLiteral(", /dev/full"))) << kind << qint64(-1);
            QTest::newRow(qPrintable(kind + QStringLiteral(", 4 KB left"))) << kind << qint64(4096);
            QTest::newRow(qPrintable(kind + QStringLiteral(", 8 KB left"))) << kind << qint64(8192);
        }
    }

    void chartSavingOntoAFullDiskIsTold()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, left);
        if (left < 0 && !QFileInfo(QStringLiteral("/dev/full")).exists())
            QSKIP("/dev/full is not there");
        // A picture of noise: its PNG is far larger than what the disk takes.
        QImage image(160, 160, QImage::Format_RGB32);
        quint32 seed = 12345;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1103515245u + 12345u;
                image.setPixel(x, y, seed >> 8);
            }
        }
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(image.save(&buffer, "PNG"));
        QVERIFY(png.size() > 3 * 8192);
        const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"><text>%1</text></svg>")
                                .arg(QString(40000, QChar(0x0416)));

        std::unique_ptr<FullDisk> disk;
        QString target = QStringLiteral("/dev/full");
        const QByteArray older = "an older chart\n";
        if (left >= 0) {
            disk.reset(new FullDisk());
            if (!disk->isValid())
                QSKIP(qPrintable(disk->reason()));
            target = disk->filePath(QStringLiteral("chart.") + kind);
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(older), qint64(older.size()));
            file.close();
            QVERIFY(disk->fill(left));
        }

        auto view = makeView(false);
        QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
        answerSaveDialogWith(target);
        if (kind == QLatin1String("png"))
            view->saveImage(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
        else
            view->saveSVG(svg);

        QCOMPARE(shown.count(), 1);
        const QString told = shown.first().at(0).toString() + QLatin1Char(' ') + shown.first().at(1).toString()
                             + QLatin1Char(' ') + shown.first().at(2).toString();
        QVERIFY2(told.contains(QStringLiteral("No space left on device")), qPrintable(told));
        QVERIFY2(told.contains(target), qPrintable(told));
        if (disk) {
            QCOMPARE(disk->entries(), QStringList{QStringLiteral("chart.") + kind});
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), older);
        }
    }

    // A page (through "QT") or a script asks the view to close its form: the
    // form goes with the next turn of the loop, the view with it.
    void closeObjectWidgetClosesTheForm()
    {
        QPointer<ObjectWidget> form = zvformtest::buildForm(
            QStringLiteral("<widget class=\"navForm\" name=\"form\"><widget class=\"baseWebView\" name=\"web\"/></widget>"));
        QVERIFY(form);
        QPointer<BaseWebView> view = qobject_cast<BaseWebView *>(form->findObjectInChildObjects(QStringLiteral("web")));
        QVERIFY(view);
        view->closeObjectWidget();
        QVERIFY(form);
        QTRY_VERIFY(!form);
        QTRY_VERIFY(!view);
    }

    // The page's dialogs never wait for the user: alert shows nothing,
    // confirm and prompt are accepted (prompt with an empty text).
    void pageDialogsDoNotBlock()
    {
        auto view = makeView(false);
        QSignalSpy finished(view.get(), &BaseWebView::onLoadFinished);
        view->loadHtmlText(QStringLiteral("<html><head><title>asking</title></head><body><script>"
                                          "alert('a'); document.title = confirm('c') + ':' + prompt('p', 'd');"
                                          "</script></body></html>"));
        QVERIFY(finished.wait(20000));
        QTRY_COMPARE(view->getWebView()->title(), QStringLiteral("true:"));
    }

    // A link of the search result page clicked by the user (the X server's
    // button, xdotool): announced and not followed with the link signal on,
    // not followed either with it off.
    void clickedLinksAreAnnouncedNotFollowed_data()
    {
        QTest::addColumn<bool>("signalOnly");
        QTest::newRow("link signal") << true;
        QTest::newRow("no link signal") << false;
    }

    void clickedLinksAreAnnouncedNotFollowed()
    {
        QFETCH(bool, signalOnly);
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        auto view = std::make_unique<BaseWebView>();
        view->setObjectProperty(QStringLiteral("useLinkClickedSignalOnly"), signalOnly);
        view->refreshWidget();
        view->getWidget()->resize(500, 300);
        view->getWidget()->show();
        QSignalSpy clicked(view.get(), &BaseWebView::onLinkClicked);
        QSignalSpy finished(view.get(), &BaseWebView::onLoadFinished);
        // The link fills the page's top left corner, where the pointer goes.
        view->loadHtmlText(QStringLiteral("<html><head><title>links</title></head><body>"
                                          "<a style=\"position:absolute;left:0;top:0;width:200px;height:100px;"
                                          "display:block\" href=\"resultLink:##eyJhIjoxfQ==\">go</a></body></html>"));
        QVERIFY(finished.wait(20000));
        const QUrl shown = view->getWebView()->url();
        QWidget *window = view->getWidget()->window();
        window->move(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QPoint at = view->getWebView()->mapToGlobal(QPoint(50, 50));
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                    QStringLiteral("click"), QStringLiteral("1")}),
                 0);
        if (signalOnly) {
            QVERIFY(clicked.wait(5000));
            // The URL's text (its scheme in lower case, as URLs write it).
            QCOMPARE(QUrl(clicked.first().first().toString()), QUrl(QStringLiteral("resultLink:##eyJhIjoxfQ==")));
        } else {
            QTest::qWait(1000);
            QCOMPARE(clicked.count(), 0);
        }
        QCOMPARE(view->getWebView()->url(), shown);
        QCOMPARE(view->getWebView()->title(), QStringLiteral("links"));
    }

    // The user turns the wheel over the page with Ctrl held: the X server's
    // own button events (xdotool), which reach the engine's widget inside
    // the view, not the view itself.
    void controlAndWheelOverThePageZoom()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        auto view = makeView(false);
        QSignalSpy finished(view.get(), &BaseWebView::onLoadFinished);
        view->loadHtmlText(QStringLiteral("<html><body style=\"height:3000px\"><p>zoom</p></body></html>"));
        QVERIFY(finished.wait(20000));
        QWidget *window = view->getWidget()->window();
        window->move(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QPoint centre = view->getWebView()->mapToGlobal(view->getWebView()->rect().center());
        const auto xdotool = [](const QStringList &arguments) {
            return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
        };
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())}));
        QTest::qWait(200);
        // A plain wheel scrolls the page and leaves the zoom alone.
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("5")}));
        QTest::qWait(500);
        QCOMPARE(view->getWebView()->zoomFactor(), 1.0);
        // Ctrl and the wheel away from the user: one step of 0.1 larger (2.1
        // is none of the engine's own zoom levels, 2.0 and 2.5).
        view->getWebView()->setZoomFactor(2.0);
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"),
                         QStringLiteral("4"), QStringLiteral("keyup"), QStringLiteral("ctrl")}));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(view->getWebView()->zoomFactor() - 2.1) < 0.001, 5000);
        QTest::qWait(300);
        QVERIFY(qAbs(view->getWebView()->zoomFactor() - 2.1) < 0.001);
        // Towards the user: one step smaller again.
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"),
                         QStringLiteral("5"), QStringLiteral("keyup"), QStringLiteral("ctrl")}));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(view->getWebView()->zoomFactor() - 2.0) < 0.001, 5000);
    }
};

ZV_NAVIGATION_TEST_MAIN(TestWebView)
#include "tst_webview.moc"
