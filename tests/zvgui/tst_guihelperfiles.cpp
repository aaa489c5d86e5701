/*
 * Runs the file choosers and file viewing through the global systemUtils, and one failing save
 * through GuiHelperPrivate, then checks answers, dialogs and opened addresses. The set-up creates
 * both global objects and two empty files in a temporary directory, and points three URL schemes
 * at a slot that collects addresses in a list. A chooser blocks its caller, so a test hands
 * whenModal() a callback first; the callback works on the dialog inside the modal loop and the
 * comparisons follow once the call has returned. The list of addresses is shared by the whole
 * class, so a test that reads it clears it first.
 */
#include "filedialoganswer.h"
#include "fulldisk.h"
#include "guihelper.h"
#include "guihelper_p.h"
#include "modaldriver.h"
#include "systemutils.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cerrno>
#include <cstring>

using zvtest::findButton;
using zvtest::whenModal;

// File choosers and the opening of files and links as the system
// utilities ask for them. Opened addresses are caught by URL handlers
// instead of starting programs.
class TestGuiHelperFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void chosenFileComesBack();
    void cancelledChooserAnswersEmpty();
    void severalFiles();
    void saveDialogBelongsToItsWindowAndAddsTheExtension_data();
    void saveDialogBelongsToItsWindowAndAddsTheExtension();
    void viewFileOpensUrlsAndFiles();
    void viewFileQuestion_data();
    void viewFileQuestion();
    void refusedCopyKeepsTheFileItWasToReplace();

public slots:
    // QDesktopServices finds this slot by the name given in initTestCase(), so it must stay a slot
    // taking one QUrl, and a rename has to be made in both places.
    void openUrl(const QUrl &url) { opened << url; }

private:
    static QWidget *waitDialog();

    GuiHelper *helper = nullptr;
    QTemporaryDir dir;
    QList<QUrl> opened;
};

// Matches the meta-object's class name, so no declaration of the dialog is needed here. Hidden
// top-level widgets are listed too, which lets a test ask a dialog that has stepped aside whether
// it is visible. Answers null when there is none.
QWidget *TestGuiHelperFiles::waitDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (QLatin1String(w->metaObject()->className()) == QLatin1String("WaitDialog"))
            return w;
    return nullptr;
}

void TestGuiHelperFiles::initTestCase()
{
    // Created before the helper, because the helper is connected to this object's signals. The
    // tests reach it through systemUtils.
    new SystemUtils();
    helper = new GuiHelper();
    guiHelper = helper;
    helper->init(QVariantMap());
    QVERIFY(dir.isValid());
    for (const char *name : {"a.txt", "b.txt"}) {
        // Opening for writing is enough to create the file; it stays empty, as the chooser tests
        // need only the names.
        QFile f(dir.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The "file" scheme is caught as well, because local paths are opened as file URLs.
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "openUrl");
}

// The handlers point at this test object, so they are taken off before it is destroyed.
void TestGuiHelperFiles::cleanupTestCase()
{
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void TestGuiHelperFiles::chosenFileComesBack()
{
    const QString waitId = systemUtils->showWaitDialog(false, true);
    QVERIFY(waitDialog()->isVisible());
    // Starts as true, the value the test rejects, so a callback that never ran cannot pass for a
    // hidden wait dialog.
    bool waitVisible = true;
    QString caption;
    whenModal([&](QWidget *w) {
        auto *chooser = qobject_cast<QFileDialog *>(w);
        QVERIFY(chooser);
        caption = chooser->windowTitle();
        waitVisible = waitDialog()->isVisible();
        chooser->selectFile(dir.filePath(QStringLiteral("a.txt")));
        // QFileDialog::accept() is protected, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(chooser, "accept");
    });
    const QString chosen = systemUtils->getFileName(QStringLiteral("Открыть"), dir.path(), QStringLiteral("*.txt"), true);
    QCOMPARE(chosen, dir.filePath(QStringLiteral("a.txt")));
    QCOMPARE(caption, QStringLiteral("Открыть"));
    // Even an exclusive wait dialog steps aside for the chooser and comes back.
    QVERIFY(!waitVisible);
    QVERIFY(waitDialog()->isVisible());
    systemUtils->hideWaitDialog(waitId, true);
}

void TestGuiHelperFiles::cancelledChooserAnswersEmpty()
{
    bool directoriesOnly = false;
    whenModal([&](QWidget *w) {
        auto *chooser = qobject_cast<QFileDialog *>(w);
        directoriesOnly = chooser->testOption(QFileDialog::ShowDirsOnly);
        chooser->reject();
    });
    // The last argument asks for a directory, which shows in the chooser as ShowDirsOnly.
    // Cancelling answers an empty string here and, below, with the remaining arguments left at
    // their defaults.
    QCOMPARE(systemUtils->getFileName(QString(), dir.path(), QString(), false, true), QString());
    QVERIFY(directoriesOnly);

    whenModal([&](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    QCOMPARE(systemUtils->getFileName(QStringLiteral("Сохранить"), dir.path()), QString());
}

void TestGuiHelperFiles::severalFiles()
{
    whenModal([&](QWidget *w) {
        auto *chooser = qobject_cast<QFileDialog *>(w);
        QCOMPARE(chooser->fileMode(), QFileDialog::ExistingFiles);
        // Both names typed into the name field (selectFile() alone leaves a
        // field that has the focus as it is, which depends on the load).
        zvtest::answerFileDialog(chooser, QStringLiteral("\"a.txt\" \"b.txt\""));
    });
    QStringList chosen = systemUtils->getFileNames(QString(), dir.path(), QString());
    // The order in which the chooser returns the files is not part of the check, so the list is
    // sorted before it is compared.
    chosen.sort();
    QCOMPARE(chosen, (QStringList{dir.filePath(QStringLiteral("a.txt")), dir.filePath(QStringLiteral("b.txt"))}));
}

// Kept against the bare parentless chooser (docs/zvgui.md, "How the system
// utilities reach the GUI"): the save dialog is the child of the window
// that asked, and a name typed without an extension gets the chosen
// filter's.
void TestGuiHelperFiles::saveDialogBelongsToItsWindowAndAddsTheExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");

    // The filter offered first is *.xlsx, so "report" comes back as "report.xlsx". A name with a
    // suffix is left alone, even "report.csv", which that filter does not match.
    QTest::newRow("no extension") << QStringLiteral("report") << QStringLiteral("report.xlsx");
    QTest::newRow("own extension kept") << QStringLiteral("report.xlsx") << QStringLiteral("report.xlsx");
    QTest::newRow("another extension kept") << QStringLiteral("report.csv") << QStringLiteral("report.csv");
}

void TestGuiHelperFiles::saveDialogBelongsToItsWindowAndAddsTheExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Список"));
    window.show();
    window.activateWindow();
    // The dialog is expected to take the asking window as its parent, so nothing is asked until
    // the window is really active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QWidget *parent = nullptr;
    whenModal([&](QWidget *w) {
        auto *chooser = qobject_cast<QFileDialog *>(w);
        QVERIFY(chooser);
        // Read while the chooser exists; after the call only the pointer's value is compared.
        parent = chooser->parentWidget();
        zvtest::answerFileDialog(chooser, dir.filePath(typed));
    });
    const QString chosen = systemUtils->getFileName(QStringLiteral("Сохранить"), dir.path(),
                                                    QStringLiteral("Лист Excel (*.xlsx);;Все файлы (*.*)"), false);
    QCOMPARE(parent, &window);
    QCOMPARE(chosen, dir.filePath(saved));
}

void TestGuiHelperFiles::viewFileOpensUrlsAndFiles()
{
    opened.clear();
    QVERIFY(systemUtils->viewFile(QStringLiteral("https://example.org/a?b=c")));
    QVERIFY(systemUtils->viewFile(dir.filePath(QStringLiteral("a.txt"))));
    // The web address arrives unchanged with its query, the local path as a file URL, both in the
    // order of the calls.
    QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/a?b=c")),
                                  QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.txt")))}));
}

void TestGuiHelperFiles::viewFileQuestion_data()
{
    // openedPath is relative to the temporary directory: "." stands for the directory itself, and
    // an empty value means that nothing may be opened. A non-empty error means that a second box
    // is expected, with %1 replaced by the full path.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("openedPath");
    QTest::addColumn<QString>("error");

    QTest::newRow("continue") << "a.txt" << "Продолжить" << QString() << QString();
    QTest::newRow("open") << "a.txt" << "Открыть файл" << "a.txt" << QString();
    QTest::newRow("show in folder") << "a.txt" << "Показать файл" << "." << QString();
    QTest::newRow("show a missing file") << "missing.txt" << "Показать файл" << QString()
                                         << "Не удалось открыть расположения файла %1";
}

void TestGuiHelperFiles::viewFileQuestion()
{
    QFETCH(QString, file);
    QFETCH(QString, button);
    QFETCH(QString, openedPath);
    QFETCH(QString, error);

    opened.clear();
    const QString path = dir.filePath(file);
    QString question;
    QString errorText;
    int errorIcon = -1;
    whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        question = box->text();
        if (!error.isEmpty())
            whenModal(
                [&](QWidget *second) {
                    // This callback is set up before the button is clicked, because the click is
                    // what leads to the error box.
                    auto *errorBox = qobject_cast<QMessageBox *>(second);
                    errorText = errorBox->text();
                    errorIcon = errorBox->icon();
                    errorBox->close();
                },
                box);
        findButton(box, button)->click();
    });
    // The answer is true in all four rows, the missing file included; that failure is told only by
    // the error box.
    QVERIFY(systemUtils->viewFile(path, true));
    QCOMPARE(question, QStringLiteral("Выберете дейстивие над файлом"));
    // cleanPath() drops the trailing "/." of the "show in folder" row, leaving the directory's own
    // path.
    if (openedPath.isEmpty())
        QVERIFY(opened.isEmpty());
    else
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QDir::cleanPath(dir.filePath(openedPath)))});
    if (!error.isEmpty()) {
        // Retried for a while, so the error box may also come up after viewFile() has returned.
        QTRY_COMPARE(errorText, error.arg(path));
        QCOMPARE(errorIcon, int(QMessageBox::Information));
    }
}

// The file-open failure's "Сохранить как…" aimed at an existing file on a
// full disk: the refusal is told with the system's reason and the file it
// was to replace stays as it was (it used to be removed before the copy).
void TestGuiHelperFiles::refusedCopyKeepsTheFileItWasToReplace()
{
    FullDisk disk;
    // Without a usable small disk the case cannot be set up, so it is skipped with the reason
    // instead of failing.
    if (!disk.isValid())
        QSKIP(qPrintable(disk.reason()));
    const QString target = disk.filePath(QStringLiteral("kept.txt"));
    const QByteArray old("the copy kept before\n");
    {
        // The inner block closes the file, so its bytes are written before disk.fill() takes the
        // space that is left.
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(old), qint64(old.size()));
    }
    const QString source = dir.filePath(QStringLiteral("opened.txt"));
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 64 * 1024 = 65536 bytes against the 21 in kept.txt, so giving up the old file would not
        // make enough room for the copy.
        QVERIFY(f.write(QByteArray(64 * 1024, 'x')) == 64 * 1024);
    }
    QVERIFY(disk.fill());

    QString boxText;
    QString boxReason;
    // Three dialogs follow one another: the chooser, its question about replacing the file, and
    // the refusal. Each callback prepares the next one, and the texts are kept in locals because
    // the boxes are closed before the comparisons.
    whenModal([&](QWidget *w) {
        auto *chooser = qobject_cast<QFileDialog *>(w);
        QVERIFY(chooser);
        // The chooser's own question before it replaces a file.
        whenModal(
            [&](QWidget *question) {
                auto *box = qobject_cast<QMessageBox *>(question);
                QVERIFY(box);
                box->button(QMessageBox::Yes)->click();
                whenModal([&](QWidget *refusal) {
                    auto *errorBox = qobject_cast<QMessageBox *>(refusal);
                    QVERIFY(errorBox);
                    boxText = errorBox->text();
                    boxReason = errorBox->informativeText();
                    errorBox->close();
                }, chooser);
            },
            chooser);
        zvtest::answerFileDialog(chooser, target);
    });
    GuiHelperPrivate::saveCopyAs(source);

    QCOMPARE(boxText, QStringLiteral("Не удалось сохранить файл «%1».").arg(target));
    // The expected reason is taken from strerror() in the local encoding, so the check holds
    // whatever language the system reports errors in.
    QVERIFY2(boxReason.contains(QString::fromLocal8Bit(::strerror(ENOSPC))), qPrintable(boxReason));
    QFile kept(target);
    QVERIFY2(kept.open(QIODevice::ReadOnly), "the file the copy was to replace is gone");
    QCOMPARE(kept.readAll(), old);
    // The old file must be the only entry: no partial or temporary copy may stay behind on the
    // disk.
    QCOMPARE(disk.entries(), QStringList{QStringLiteral("kept.txt")});
}

// QTEST_MAIN supplies main() with a QApplication. The .moc file is included below because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestGuiHelperFiles)
#include "tst_guihelperfiles.moc"
