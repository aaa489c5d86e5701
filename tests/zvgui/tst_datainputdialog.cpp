/*
 * Opens real dialogs and windows and checks what closing, key presses and the save question do to
 * visibility, signals and the change flag. The question is modal and holds up the call that asks
 * it, so a test that expects one registers its answer first, through whenModal or clickWhenModal.
 * The change flag is set by hand on the dialog's checker, and it decides whether a question comes
 * at all. SavingDialog stands in where the number or the result of saves matters. The helper made
 * in initTestCase is shared by the tests through the global guiHelper.
 */
#include "changeschecker.h"
#include "datainputdialog.h"
#include "datawindow.h"
#include "guihelper.h"
#include "modaldriver.h"
#include "systemutils.h"

#include <QFrame>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using zvtest::findButton;
using zvtest::whenModal;

namespace {

// A dialog whose saving can be made to fail, counting its calls.
class SavingDialog : public DataInputDialog
{
public:
    using DataInputDialog::DataInputDialog;
    bool save() override
    {
        ++saves;
        return saveResult;
    }
    // Only counts the click and leaves the change flag alone, so a save button that is disabled
    // afterwards was disabled by the dialog's own code around this handler.
    void saveButton_clicked() override { ++saveClicks; }

    int saves = 0;
    int saveClicks = 0;
    bool saveResult = true;
};

} // namespace

// The data input dialog's close, key and save-question handling and the
// data window's signals.
class TestDataInputDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void vetoedCloseKeepsTheDialogOpen();
    void escapeOnlyReportsTheKey();
    void noChangesAsksNothing();
    void saveQuestionAnswers_data();
    void saveQuestionAnswers();
    void answeredNoWithCancelForgetsTheChanges();
    void saveAndCloseFromTheMenu();
    void idGoesToTheDialogAndItsSaveButton();
    void dataWindowSignals();

private:
    GuiHelper *helper = nullptr;
};

void TestDataInputDialog::initTestCase()
{
    new SystemUtils();
    helper = new GuiHelper();
    // The global is set before init runs, so code reached from init or from the dialogs finds the
    // same helper the tests hold.
    guiHelper = helper;
    helper->init(QVariantMap());
}

void TestDataInputDialog::vetoedCloseKeepsTheDialogOpen()
{
    DataInputDialog dialog(QStringLiteral("p"), false);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Загрузка данных..."));
    dialog.show();
    QSignalSpy completed(&dialog, &DataInputDialog::closeCompleted);
    QSignalSpy ignored(&dialog, &DataInputDialog::closeIgnored);
    // The signal hands out a pointer to a bool, and a lambda connected this way runs inside the
    // emit, so the answer is written before close goes on.
    auto veto = connect(&dialog, &DataInputDialog::closed, [](bool *canClose) { *canClose = false; });
    dialog.close();
    QVERIFY(dialog.isVisible());
    QCOMPARE(ignored.count(), 1);
    QCOMPARE(completed.count(), 0);
    disconnect(veto);
    // With the veto gone the same dialog closes. The completed signal is counted over both
    // attempts, so a total of 1 means the refused one sent none.
    dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(completed.count(), 1);
}

void TestDataInputDialog::escapeOnlyReportsTheKey()
{
    DataInputDialog dialog(QStringLiteral("p"), true);
    dialog.show();
    QSignalSpy keys(&dialog, &DataInputDialog::keyPressed);
    QSignalSpy clicks(&dialog, &DataInputDialog::clicked);
    // A plain QDialog hides itself on Escape; here the key must only come out as a signal.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QCOMPARE(keys.count(), 1);
    QCOMPARE(keys.at(0).at(0).toInt(), int(Qt::Key_Escape));
    QTest::mouseClick(&dialog, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);
}

void TestDataInputDialog::noChangesAsksNothing()
{
    DataInputDialog dialog(QStringLiteral("p"), false);
    // No answer is registered, so a question that did appear here would keep this call waiting.
    QCOMPARE(dialog.execAcceptDialog(true), DataInputDialog::NothingOrSaved);
    // Having no box yet and having a hidden one both count as not asked.
    QVERIFY(!helper->getCurrentMessageBox() || !helper->getCurrentMessageBox()->isVisible());
}

void TestDataInputDialog::saveQuestionAnswers_data()
{
    QTest::addColumn<bool>("withCancel");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("saveResult");
    // The result of execAcceptDialog as a number: 0 after a successful save, 1 after a "no", 2
    // when the question was cancelled or saving failed.
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("saves");

    QTest::newRow("yes saves") << false << "Да" << true << 0 << 1;
    // A failed save gives the same state as a cancel, but save() has been called once.
    QTest::newRow("yes, saving fails") << false << "Да" << false << 2 << 1;
    QTest::newRow("no") << false << "Нет" << true << 1 << 0;
    QTest::newRow("close without cancel means no") << false << "close" << true << 1 << 0;
    QTest::newRow("cancel") << true << "Отмена" << true << 2 << 0;
    QTest::newRow("close with cancel means cancel") << true << "close" << true << 2 << 0;
}

void TestDataInputDialog::saveQuestionAnswers()
{
    QFETCH(bool, withCancel);
    QFETCH(QString, how);
    QFETCH(bool, saveResult);
    QFETCH(int, state);
    QFETCH(int, saves);

    SavingDialog dialog(QStringLiteral("p"), false);
    // Declared after the dialog, so it is destroyed first and leaves its parent's child list
    // before the parent deletes its children.
    QToolButton save(&dialog);
    dialog.setParams(&save);
    dialog.show();
    dialog.saveResult = saveResult;
    dialog.getChecker()->setChanged(true);

    QString text;
    QStringList buttons;
    // Must be registered before execAcceptDialog blocks. Text and buttons are copied out while the
    // box is up, because the answer closes it.
    whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        text = box->text();
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        if (how == QLatin1String("close"))
            box->close();
        else
            findButton(box, how)->click();
    });
    QCOMPARE(int(dialog.execAcceptDialog(withCancel)), state);
    QCOMPARE(dialog.saves, saves);
    // No data unit of that purpose: no title in the question.
    QCOMPARE(text, QStringLiteral("Сохранить изменения?"));
    const QStringList expected =
        withCancel ? QStringList{"Да", "Нет", "Отмена"} : QStringList{"Да", "Нет"};
    QCOMPARE(buttons, expected);
}

void TestDataInputDialog::answeredNoWithCancelForgetsTheChanges()
{
    DataInputDialog dialog(QStringLiteral("p"), false);
    dialog.getChecker()->setChanged(true);
    zvtest::clickWhenModal(QStringLiteral("Нет"));
    // Without a cancel button a "no" is reported but the flag stays set, so checkAndSave asks
    // again.
    QCOMPARE(dialog.execAcceptDialog(false), DataInputDialog::ChangesDiscarded);
    QVERIFY(dialog.getChecker()->haveChanged());
    zvtest::clickWhenModal(QStringLiteral("Нет"));
    QVERIFY(!dialog.checkAndSave());
    zvtest::clickWhenModal(QStringLiteral("Нет"));
    // With a cancel button a "no" also clears the flag. The two calls after it therefore return
    // with no answer registered.
    QCOMPARE(dialog.execAcceptDialog(true), DataInputDialog::ChangesDiscarded);
    QVERIFY(!dialog.getChecker()->haveChanged());
    QCOMPARE(dialog.execAcceptDialog(true), DataInputDialog::NothingOrSaved);
    QVERIFY(dialog.checkAndSave());
}

void TestDataInputDialog::saveAndCloseFromTheMenu()
{
    SavingDialog dialog(QStringLiteral("p"), false);
    QToolButton save(&dialog);
    dialog.setParams(&save);
    dialog.show();
    QSignalSpy completed(&dialog, &DataInputDialog::closeCompleted);
    dialog.getChecker()->setChanged(true);
    QVERIFY(save.isEnabled());
    QCOMPARE(save.popupMode(), QToolButton::MenuButtonPopup);
    QVERIFY(save.menu());
    QAction *saveAndClose = save.menu()->actions().value(0);
    QCOMPARE(saveAndClose->text(), QStringLiteral("Сохранить и закрыть"));
    // The menu action goes through saveButton_clicked and then closes the dialog.
    saveAndClose->trigger();
    QVERIFY(!save.isEnabled());
    QCOMPARE(dialog.saveClicks, 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(completed.count(), 1);
    // The link between flag and button outlives the close: a new change enables the button again.
    // The next click brings the count to 2, one from the menu and one direct.
    dialog.getChecker()->setChanged(true);
    QVERIFY(save.isEnabled());
    save.click();
    QCOMPARE(dialog.saveClicks, 2);
}

void TestDataInputDialog::idGoesToTheDialogAndItsSaveButton()
{
    DataInputDialog dialog(QStringLiteral("p"), false);
    QToolButton save;
    dialog.setId(5);
    QCOMPARE(dialog.property("dialog_id").toULongLong(), 5ull);
    QVERIFY(!save.property("dialog_id").isValid());
    // An id set from here on reaches the button too; the 5 set earlier is checked on the dialog
    // only.
    dialog.setParams(&save);
    dialog.setId(6);
    QCOMPARE(save.property("dialog_id").toULongLong(), 6ull);
}

void TestDataInputDialog::dataWindowSignals()
{
    DataWindow window;
    QCOMPARE(window.centralWidget()->objectName(), QStringLiteral("centralFrame"));
    window.show();
    QStringList order;
    // The closed signal has two overloads, with and without the bool pointer, so QOverload has to
    // pick one.
    connect(&window, QOverload<>::of(&DataWindow::closed), [&] { order << QStringLiteral("closed"); });
    connect(&window, &DataWindow::closeCompleted, [&] { order << QStringLiteral("completed"); });
    window.close();
    QCOMPARE(order, (QStringList{"closed", "completed"}));

    window.show();
    auto veto = connect(&window, QOverload<bool *>::of(&DataWindow::closed), [](bool *canClose) { *canClose = false; });
    QSignalSpy ignored(&window, &DataWindow::closeIgnored);
    window.close();
    QVERIFY(window.isVisible());
    QCOMPARE(ignored.count(), 1);
    disconnect(veto);

    // The window is still open because its close was vetoed. The resize may be reported later and
    // more than once, hence the waiting check for at least one signal.
    QSignalSpy resized(&window, &DataWindow::resized);
    window.resize(window.width() + 50, window.height() + 50);
    QTRY_VERIFY(resized.count() >= 1);
}

QTEST_MAIN(TestDataInputDialog)
#include "tst_datainputdialog.moc"
