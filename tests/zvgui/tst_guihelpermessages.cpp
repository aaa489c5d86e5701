/*
 * Raises message, question, HTML and input dialogs and checks what they show and what they answer.
 * As a dialog blocks its caller, each test first leaves a callback with whenModal(), then makes
 * the call; the callback notes what it sees in locals and closes the dialog, and the comparisons
 * come after the return. One helper serves all tests, so a test that adds listeners or cuts
 * connections has to undo that before it ends. The countdown tests also run the helper's timer
 * slot by hand and shift the box's start time or the system clock. The last test fixes the order
 * of the helper's methods for callers outside.
 */
#include "guihelper.h"
#include "htmleditdialog.h"
#include "modaldriver.h"
#include "movableclock.h"
#include "systemutils.h"

#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

using zvtest::clickWhenModal;
using zvtest::findButton;
using zvtest::whenModal;

// The message, question, HTML and input dialogs as the system utilities
// raise them: every call goes through SystemUtils on the GUI thread and its
// signals, so the connections made by connectHelpersSignals are exercised.
class TestGuiHelperMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void errorBoxTitleAndIcon_data();
    void errorBoxTitleAndIcon();
    void questionWithDefaultButtons_data();
    void questionWithDefaultButtons();
    void questionWithCustomButtons_data();
    void questionWithCustomButtons();
    void countdownClosesTheBox_data();
    void countdownClosesTheBox();
    void countdownCountsWholeSeconds_data();
    void countdownCountsWholeSeconds();
    void countdownKeepsItsLengthWhenTheClockIsSet_data();
    void countdownKeepsItsLengthWhenTheClockIsSet();
    void detailsStopTheCountdownAndCopyToClipboard();
    void reasonAndDetailsAreShownExactly();
    void customButtonsWithoutDefaultNeverCountDown();
    void templateListenerTakesTheMessageInstead();
    void templateListenerAskingAgainGetsTheOwnBox();
    void errorRaisedDuringAQuestionWaitsForIt();
    void interruptedQuestionAnswersTheClickedButton_data();
    void interruptedQuestionAnswersTheClickedButton();
    void returnKeyPressesTheTaggedDefault_data();
    void returnKeyPressesTheTaggedDefault();
    void htmlMessageAnswersWhetherExecuted();
    void inputDialogAnswersTextOrEmpty();
    void obsoleteSelectionWarnsAndKeepsTheId();
    void withoutConnectionsTheInitialAnswersStand();
    void signalAndSlotIndexesKeepTheirOrder();

private:
    GuiHelper *helper = nullptr;
};

void TestGuiHelperMessages::initTestCase()
{
    new SystemUtils();
    helper = new GuiHelper();
    // The listeners in the template test below call the helper back through this global, so it
    // must be the same object.
    guiHelper = helper;
    helper->init(QVariantMap());
}

// Type 3 is the error, 2 the warning, 1 the information and 0 a box without an icon. Only the
// error has the title "Ошибка" by default, the other three say "Внимание", and a title given by
// the caller replaces the default.
void TestGuiHelperMessages::errorBoxTitleAndIcon_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<int>("icon");

    QTest::newRow("error") << 3 << QString() << QStringLiteral("Ошибка") << int(QMessageBox::Critical);
    QTest::newRow("information") << 1 << QString() << QStringLiteral("Внимание") << int(QMessageBox::Information);
    QTest::newRow("warning") << 2 << QString() << QStringLiteral("Внимание") << int(QMessageBox::Warning);
    QTest::newRow("no icon") << 0 << QString() << QStringLiteral("Внимание") << int(QMessageBox::NoIcon);
    QTest::newRow("own title") << 3 << QStringLiteral("Своё") << QStringLiteral("Своё") << int(QMessageBox::Critical);
}

void TestGuiHelperMessages::errorBoxTitleAndIcon()
{
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);
    QFETCH(int, icon);

    QString seenTitle;
    // -1 is no icon value, so a callback that did not run shows up in the comparison.
    int seenIcon = -1;
    QStringList buttons;
    whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        seenTitle = box->windowTitle();
        seenIcon = box->icon();
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        // QMessageBox lets Escape press the only button of a box, so no escape button has to be
        // named.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    systemUtils->showErrorMessage(QStringLiteral("Текст"), QString(), QString(), title, 0, type);
    QCOMPARE(seenTitle, shownTitle);
    QCOMPARE(seenIcon, icon);
    QCOMPARE(buttons, QStringList{QStringLiteral("ОК")});
    // The box stays reachable through the helper after it has been closed, which is why its text
    // can still be read here.
    QVERIFY(helper->getCurrentMessageBox());
    QCOMPARE(helper->getCurrentMessageBox()->text(), QStringLiteral("Текст"));
}

void TestGuiHelperMessages::questionWithDefaultButtons_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");

    // Without a button list the answer is 1 for yes and 0 for no, not the position of the button.
    // Escape and closing the window count as no, Return as yes.
    QTest::newRow("yes") << QStringLiteral("Да") << 1;
    QTest::newRow("no") << QStringLiteral("Нет") << 0;
    QTest::newRow("escape") << QStringLiteral("escape") << 0;
    QTest::newRow("close button") << QStringLiteral("close") << 0;
    QTest::newRow("return key") << QStringLiteral("return") << 1;
}

void TestGuiHelperMessages::questionWithDefaultButtons()
{
    QFETCH(QString, how);
    QFETCH(int, answer);

    whenModal([how](QWidget *w) {
        if (how == QLatin1String("escape"))
            QTest::keyClick(w, Qt::Key_Escape);
        else if (how == QLatin1String("return"))
            QTest::keyClick(w, Qt::Key_Return);
        else if (how == QLatin1String("close"))
            w->close();
        else
            findButton(w, how)->click();
    });
    QCOMPARE(systemUtils->showQuestionMessage(QStringLiteral("Продолжить?")), answer);
}

void TestGuiHelperMessages::questionWithCustomButtons_data()
{
    QTest::addColumn<QString>("detailedText");
    QTest::addColumn<bool>("oldButtonIndex");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");

    // Here the answer is the button's position in the list passed in: 0, 1 or 2. The Escape and
    // Return rows get their answers from the tags behind "#", not from the captions.
    QTest::newRow("first") << QString() << true << QStringLiteral("Да") << 0;
    QTest::newRow("third") << QString() << true << QStringLiteral("Позже") << 2;
    QTest::newRow("escape tag") << QString() << true << QStringLiteral("escape") << 1;
    QTest::newRow("default tag") << QString() << true << QStringLiteral("return") << 0;
    // With details and the old index, the answer is the position less one: "Да" gives 0 - 1 = -1
    // and "Отмена" gives 1 - 1 = 0. With the flag off the position itself is returned, 0 and 1.
    // Without details the flag shifts nothing, as the first rows show.
    QTest::newRow("details shift the old index") << QStringLiteral("x") << true << QStringLiteral("Да") << -1;
    QTest::newRow("details, old index, second") << QStringLiteral("x") << true << QStringLiteral("Отмена") << 0;
    QTest::newRow("details, new index") << QStringLiteral("x") << false << QStringLiteral("Да") << 0;
    QTest::newRow("details, new index, second") << QStringLiteral("x") << false << QStringLiteral("Отмена") << 1;
}

void TestGuiHelperMessages::questionWithCustomButtons()
{
    QFETCH(QString, detailedText);
    QFETCH(bool, oldButtonIndex);
    QFETCH(QString, how);
    QFETCH(int, answer);

    QStringList shown;
    whenModal([&](QWidget *w) {
        // The captions are collected before the box is answered, because the answer closes it.
        for (QAbstractButton *b : qobject_cast<QMessageBox *>(w)->buttons())
            shown << b->text();
        if (how == QLatin1String("escape"))
            QTest::keyClick(w, Qt::Key_Escape);
        else if (how == QLatin1String("return"))
            QTest::keyClick(w, Qt::Key_Return);
        else
            findButton(w, how)->click();
    });
    // The part after "#" is a tag for the helper and must not reach the screen; the checks below
    // look for a stray "#" in the captions.
    const QStringList buttons{QStringLiteral("Да#default"), QStringLiteral("Отмена#escape"), QStringLiteral("Позже")};
    QCOMPARE(systemUtils->showQuestionMessage(QStringLiteral("Вопрос"), QString(), detailedText, QString(), buttons, 0,
                                              4, oldButtonIndex),
             answer);
    QVERIFY(shown.contains(QStringLiteral("Отмена")));
    QVERIFY(!shown.join(QString()).contains(QLatin1Char('#')));
    // The button for the details is there exactly when a detailed text was given.
    QCOMPARE(shown.contains(QStringLiteral("Показать подробности...")), !detailedText.isEmpty());
}

// The box counts down on its default button from N to 1, each number in
// turn, and then clicks the button itself.
void TestGuiHelperMessages::countdownClosesTheBox_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QStringList>("texts");

    // The caption without a number comes first, as the box is up before the first tick has changed
    // it.
    QTest::newRow("one second") << 1 << QStringList{QStringLiteral("ОК"), QStringLiteral("ОК (1)")};
    QTest::newRow("three seconds") << 3
                                   << QStringList{QStringLiteral("ОК"), QStringLiteral("ОК (3)"),
                                                  QStringLiteral("ОК (2)"), QStringLiteral("ОК (1)")};
}

void TestGuiHelperMessages::countdownClosesTheBox()
{
    QFETCH(int, seconds);
    QFETCH(QStringList, texts);

    QStringList seenTexts;
    // A guarded pointer, because the box is looked at again after the call; the check below fails
    // if it has been deleted by then.
    QPointer<QMessageBox> seen;
    whenModal([&](QWidget *w) {
        seen = qobject_cast<QMessageBox *>(w);
        // The timer is a child of the box and so cannot outlive it.
        auto *timer = new QTimer(w);
        QObject::connect(timer, &QTimer::timeout, [&, timer]() {
            // Each caption is noted once, in the order of appearance. Polling every 20 ms cannot
            // miss one that stands for about a second.
            if (seen && seen->defaultButton() && !seenTexts.contains(seen->defaultButton()->text()))
                seenTexts << seen->defaultButton()->text();
            Q_UNUSED(timer)
        });
        timer->start(20);
    });
    systemUtils->showErrorMessage(QStringLiteral("Сейчас закроется"), QString(), QString(), QString(), seconds, 3);
    QCOMPARE(seenTexts, texts);
    QVERIFY(seen);
    // The countdown must end in a click on the default button, so that the caller gets that
    // button's answer and not that of a closed window.
    QCOMPARE(seen->clickedButton(), seen->defaultButton());
}

// The countdown reads the clock in whole seconds: a box of 3 seconds
// prepared at 10:00:00.000 still shows "ОК (1)" at 10:00:03.999 and closes
// at 10:00:04, so it closes between 3 and 4 seconds after it was prepared
// (counting the milliseconds, it closed as soon as less than a second was
// left, a second early). It counts from 3, never from 4: the first number
// stays up from the preparing to the end of the next whole second. The
// box's preparing time is set back by whole seconds on a whole second, and
// one tick is run.
void TestGuiHelperMessages::countdownCountsWholeSeconds_data()
{
    QTest::addColumn<int>("secondsBack");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("closed");

    // Just prepared: the whole-second reading gives 4 seconds to go, but the
    // box shows its own N, never more.
    QTest::newRow("just prepared") << 0 << QStringLiteral("ОК (3)") << false;
    // The number shown is 3 + 1 less the seconds gone by, but at most 3: one second gives 3, three
    // seconds give 1, and four give 0, at which the button is clicked.
    QTest::newRow("first second") << 1 << QStringLiteral("ОК (3)") << false;
    QTest::newRow("third second") << 3 << QStringLiteral("ОК (1)") << false;
    // The caption is not compared once the box has closed, so the expected text is left empty.
    QTest::newRow("fourth second") << 4 << QString() << true;
}

void TestGuiHelperMessages::countdownCountsWholeSeconds()
{
    QFETCH(int, secondsBack);
    QFETCH(QString, shown);
    QFETCH(bool, closed);

    QString text;
    bool open = false;
    bool defaultClicked = false;
    whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box && box->defaultButton());
        // Away from a second's end, so that the tick reads the same second.
        while (QTime::currentTime().msec() > 800)
            QTest::qWait(10);
        QDateTime now = QDateTime::currentDateTime();
        // Cuts off the milliseconds, so that the preparing time falls on a whole second.
        now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
        box->setProperty("showTime", now.addSecs(-secondsBack));
        // The time since, on the monotonic clock, as long as the wall
        // clock's reading gives.
        QElapsedTimer clock;
        clock.start();
        // Both start times must tell the same story. At 10:00:05.300 with three seconds back the
        // wall clock start is 10:00:02.000, 3300 ms ago; if the monotonic clock reads 900000, its
        // start is set to 896700.
        box->setProperty("showMonotonic", clock.msecsSinceReference()
                                              - (QDateTime::currentMSecsSinceEpoch()
                                                 - box->property("showTime").toDateTime().toMSecsSinceEpoch()));
        QPushButton *button = box->defaultButton();
        // Runs one tick at once instead of waiting for the timer. The slot is found by name, so a
        // rename makes this check fail.
        QVERIFY(QMetaObject::invokeMethod(helper, "msgBoxAutoCloseTimer_timeout"));
        text = button->text();
        defaultClicked = box->clickedButton() == button;
        open = box->isVisible();
        // A box that is still open has to be closed here, or showErrorMessage() would wait for the
        // rest of the countdown.
        if (open)
            box->reject();
    });
    systemUtils->showErrorMessage(QStringLiteral("Сейчас закроется"), QString(), QString(), QString(), 3, 3);
    // The button is to be clicked in the fourth second and in none of the earlier rows.
    QCOMPARE(defaultClicked, closed);
    QCOMPARE(open, !closed);
    if (!closed)
        QCOMPARE(text, shown);
}

// The countdown keeps its length when the wall clock is set while the box
// is up (a correction of the system clock, a machine resumed): set forward
// an hour, the box still counts from 3 (it pressed its default button at
// once: a question answered without the user); set back an hour, it still
// closes after its seconds (it stayed up for the hour). The case runs again
// under a clock of its own (libfaketime) that it moves.
void TestGuiHelperMessages::countdownKeepsItsLengthWhenTheClockIsSet_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::newRow("set forward") << QByteArray("+1h");
    QTest::newRow("set back") << QByteArray("-1h");
}

void TestGuiHelperMessages::countdownKeepsItsLengthWhenTheClockIsSet()
{
    QFETCH(QByteArray, step);
    // An empty name means that this process runs under the normal clock. The case then starts
    // itself again in a process with a movable clock and only passes on the result.
    if (zvtest::movableClockFile().isEmpty()) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray output;
        bool available = false;
        // Bounded: a box kept up for the step would outlast the case.
        const bool passed = zvtest::runUnderMovableClock(dir.path(), 30000, &output, &available);
        // Checked before the result, as a run that could not be started says nothing about the
        // countdown.
        if (!available)
            QSKIP("libfaketime (package faketime) is not installed");
        QVERIFY2(passed, output.constData());
        // The real checks have been made in the other process, so the rest must not run here.
        return;
    }
    const bool forward = step.startsWith('+');
    QString text;
    bool clickedAtOnce = false;
    QPointer<QMessageBox> seen;
    whenModal([&](QWidget *w) {
        seen = qobject_cast<QMessageBox *>(w);
        QVERIFY(seen && seen->defaultButton());
        // The clock is moved once the box is up, after its start time has been taken.
        QVERIFY(zvtest::setMovableClock(step));
        // With the clock set back the box is left alone: it has to close by itself, which the last
        // check confirms.
        if (!forward)
            return;
        QPushButton *button = seen->defaultButton();
        // With the clock set forward one tick straight after the jump is enough: a countdown that
        // followed the wall clock would see an hour gone by and click.
        QVERIFY(QMetaObject::invokeMethod(helper, "msgBoxAutoCloseTimer_timeout"));
        text = button->text();
        clickedAtOnce = seen->clickedButton() == button;
        if (!clickedAtOnce)
            seen->reject();
    });
    systemUtils->showErrorMessage(QStringLiteral("Сейчас закроется"), QString(), QString(), QString(), 3, 3);
    // Puts the clock back, so that the next row starts without a shift.
    zvtest::setMovableClock("+0");
    QVERIFY(seen);
    if (forward) {
        QVERIFY2(!clickedAtOnce, "the clock set forward pressed the default button at once");
        QCOMPARE(text, QStringLiteral("ОК (3)"));
    } else {
        // Closed by its own button means that the countdown ran out despite the earlier wall
        // clock.
        QCOMPARE(seen->clickedButton(), seen->defaultButton());
    }
}

void TestGuiHelperMessages::detailsStopTheCountdownAndCopyToClipboard()
{
    QString textAfterDetails;
    bool stillOpenAfterCopy = false;
    QString htmlTitle;
    QString htmlText;
    whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        // Waits until the number is visible, otherwise its disappearance after the details would
        // prove nothing.
        QTRY_VERIFY(box->defaultButton()->text().startsWith(QStringLiteral("ОК (")));
        // Copying must leave the box open, so its visibility is noted right after the click.
        findButton(box, QStringLiteral("Скопировать в буфер обмена"))->click();
        stillOpenAfterCopy = box->isVisible();
        // The details open in an HTML dialog of their own.
        whenModal(
            [&](QWidget *html) {
                // Set up before the details button is clicked, because the HTML dialog is modal
                // and the click does not return until it is closed.
                htmlTitle = html->windowTitle();
                htmlText = qobject_cast<HtmlEditDialog *>(html)->toPlainText();
                html->close();
            },
            box);
        findButton(box, QStringLiteral("Показать подробности..."))->click();
        // A caption without a number shows that opening the details has stopped the countdown.
        textAfterDetails = box->defaultButton()->text();
        box->defaultButton()->click();
    });
    // 30 seconds leave room for the steps in the callback, so the box does not close under them.
    systemUtils->showErrorMessage(QStringLiteral("Ошибка"), QString(), QStringLiteral("строка 1\nстрока 2"), QString(),
                                  30, 3);
    QVERIFY(stillOpenAfterCopy);
    QCOMPARE(QApplication::clipboard()->text(QClipboard::Clipboard), QStringLiteral("строка 1\nстрока 2"));
    QCOMPARE(textAfterDetails, QStringLiteral("ОК"));
    QCOMPARE(htmlTitle, QStringLiteral("Подробности"));
    QVERIFY2(htmlText.contains(QStringLiteral("строка 1")) && htmlText.contains(QStringLiteral("строка 2")),
             qPrintable(htmlText));
}

// The reason (the informative text) and the details are plain text: a
// query's "<>", a quote, an entity and the line breaks show exactly as
// written, in the box and in the details' window.
void TestGuiHelperMessages::reasonAndDetailsAreShownExactly()
{
    // The text mixes characters that would change if read as HTML: "<>", an entity, a line break
    // and real tags.
    const QString reason = QStringLiteral("ГДЕ о.Наименование <> 'Стол' и \"a & b\" &quot;\nвторая строка <br> <b>x</b>");
    // The run of three spaces and the "&amp;" would both come out differently if the text were put
    // into HTML without escaping.
    const QString details = QStringLiteral("ВЫБРАТЬ о.Код\nИЗ Справочник.Организации КАК о\n"
                                           "ГДЕ о.Наименование <> 'Стол'   И о.Код > 1 &amp;");
    QString shownReason;
    int reasonFormat = -1;
    QString shownDetails;
    whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        // QMessageBox gives the label of the informative text this object name; without the label
        // shownReason stays empty and the comparison fails.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
            shownReason = label->text();
            // The format matters as much as the text: with automatic detection a QLabel would take
            // "<b>x</b>" for rich text, although text() still returned the source.
            reasonFormat = int(label->textFormat());
        }
        whenModal(
            [&](QWidget *html) {
                shownDetails = qobject_cast<HtmlEditDialog *>(html)->toPlainText();
                html->close();
            },
            box);
        findButton(box, QStringLiteral("Показать подробности..."))->click();
        box->defaultButton()->click();
    });
    systemUtils->showErrorMessage(QStringLiteral("Ошибка выполнения запроса"), reason, details, QString(), 0, 3);
    QCOMPARE(shownReason, reason);
    QCOMPARE(reasonFormat, int(Qt::PlainText));
    QCOMPARE(shownDetails, details);
}

void TestGuiHelperMessages::customButtonsWithoutDefaultNeverCountDown()
{
    QStringList texts;
    whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QTest::qWait(300); // a few ticks of a countdown, were there one
        for (QAbstractButton *b : box->buttons())
            texts << b->text();
        findButton(box, QStringLiteral("Б"))->click();
    });
    // Five seconds are asked for, but no button carries the default tag, so there is none to count
    // down on.
    const int answer =
        systemUtils->showQuestionMessage(QStringLiteral("?"), {QStringLiteral("А"), QStringLiteral("Б")}, 5);
    QCOMPARE(answer, 1);
    // The captions have to be bare after the wait, with no number added to either button.
    QCOMPARE(texts, (QStringList{QStringLiteral("А"), QStringLiteral("Б")}));
}

// A template's listener that hands a message back to the helper (its own
// frame cannot show it just now) gets the helper's own box for it: emitted
// to the listener again, the message went round until the stack ran out.
void TestGuiHelperMessages::templateListenerAskingAgainGetsTheOwnBox()
{
    QObject listener;
    int errorsHeard = 0;
    int questionsHeard = 0;
    connect(helper, &GuiHelper::showErrorMessageInTemplate, &listener, [&errorsHeard](QString text) {
        ++errorsHeard;
        // The limit of 50 ends a loop between helper and listener, so a failure shows as a wrong
        // count and not as an exhausted stack.
        if (errorsHeard < 50)
            guiHelper->showErrorMessage(text);
    });
    // Questions take the same path as errors and get a listener and a counter of their own.
    connect(helper, &GuiHelper::showQuestionMessageInTemplate, &listener,
            [&questionsHeard](QString text, int *result) {
                ++questionsHeard;
                if (questionsHeard < 50)
                    guiHelper->showQuestionMessage(text, result);
            });
    QStringList boxes;
    whenModal([&boxes](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        boxes << box->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    systemUtils->showErrorMessage(QStringLiteral("назад"));
    // The listener hears the message once; what it hands back goes to the helper's own box, whose
    // text is checked next.
    QCOMPARE(errorsHeard, 1);
    QCOMPARE(boxes, QStringList{QStringLiteral("назад")});
    whenModal([&boxes](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        boxes << box->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    systemUtils->showQuestionMessage(QStringLiteral("вопрос?"));
    QCOMPARE(questionsHeard, 1);
    // The list holds both texts, one box for each of the two calls.
    QCOMPARE(boxes, (QStringList{QStringLiteral("назад"), QStringLiteral("вопрос?")}));
    // Outside the listener the template takes the messages again.
    disconnect(helper, nullptr, &listener, nullptr);
    // Only counts and does not hand the message back, so no box comes up and no callback is
    // needed. The connection ends with the local listener.
    connect(helper, &GuiHelper::showErrorMessageInTemplate, &listener, [&errorsHeard] { ++errorsHeard; });
    systemUtils->showErrorMessage(QStringLiteral("снова"));
    // One from the first message and one from this one: the way past the template applied only
    // while the listener was running.
    QCOMPARE(errorsHeard, 2);
}

void TestGuiHelperMessages::templateListenerTakesTheMessageInstead()
{
    // The spy uses the full signature with all six arguments, so their values and order can be
    // compared even though the listeners take fewer.
    QSignalSpy errors(helper, SIGNAL(showErrorMessageInTemplate(QString,QString,QString,QString,int,int)));
    QObject listener;
    // A shorter signature connects too; the listener then answers questions.
    connect(helper, &GuiHelper::showErrorMessageInTemplate, &listener, [] {});
    // The result pointer refers to the caller's variable, so the listener has to write its answer
    // before it returns.
    connect(helper, &GuiHelper::showQuestionMessageInTemplate, &listener,
            [](QString, int *result) { *result = 7; });

    QString waitId;
    helper->showWaitDialog(0, false, false, &waitId);
    QVERIFY(!waitId.isEmpty());
    QWidget *wait = nullptr;
    // The dialog is found by its class name among the top-level widgets, as its type is not
    // declared here.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (QLatin1String(w->metaObject()->className()) == QLatin1String("WaitDialog"))
            wait = w;
    QVERIFY(wait && wait->isVisible());
    bool visibleDuringMessage = true;
    // Runs while the message is being delivered, the only moment at which the wait dialog's
    // stepping aside can be seen.
    connect(helper, &GuiHelper::showErrorMessageInTemplate, &listener,
            [&] { visibleDuringMessage = wait->isVisible(); });

    systemUtils->showErrorMessage(QStringLiteral("в шаблон"), QStringLiteral("и"), QStringLiteral("д"),
                                  QStringLiteral("з"), 2, 1);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0), (QVariantList{QStringLiteral("в шаблон"), QStringLiteral("и"), QStringLiteral("д"),
                                         QStringLiteral("з"), 2, 1}));
    QVERIFY(!visibleDuringMessage);
    // The wait dialog must be back once the message has been handed over.
    QVERIFY(wait->isVisible());
    // 7 is no answer the yes and no buttons could give, so it can only have come from the
    // listener.
    QCOMPARE(systemUtils->showQuestionMessage(QStringLiteral("?")), 7);

    QVERIFY(helper->hideWaitDialog(waitId, true));
    // The helper is shared, and a listener left connected would swallow the messages of later
    // tests.
    disconnect(helper, nullptr, &listener, nullptr);
}

void TestGuiHelperMessages::errorRaisedDuringAQuestionWaitsForIt()
{
    // An error raised from inside the question's modal loop is shown only
    // after the question is closed; closing it that way answers "Нет".
    QStringList order;
    whenModal([&](QWidget *question) {
        order << qobject_cast<QMessageBox *>(question)->text();
        // The zero timer fires inside the question's modal loop, so the error is raised while the
        // question is still open. The call blocks there, and "error done" is noted once the error
        // box has been closed.
        QTimer::singleShot(0, [&] {
            systemUtils->showErrorMessage(QStringLiteral("вторая"));
            order << QStringLiteral("error done");
        });
        // 50 ms later the error has already been asked for. With the question as context object,
        // the call is dropped if the question is gone by then.
        QTimer::singleShot(50, question, [&, question] {
            order << QStringLiteral("closing question");
            whenModal(
                [&](QWidget *error) {
                    order << qobject_cast<QMessageBox *>(error)->text();
                    error->close();
                },
                question);
            question->close();
        });
    });
    const int answer = systemUtils->showQuestionMessage(QStringLiteral("первая"));
    // The error call may finish only after the question has answered. Waiting here also keeps the
    // local list alive until the pending callback has written to it.
    QTRY_VERIFY(order.contains(QStringLiteral("error done")));
    QCOMPARE(answer, 0);
    // "closing question" standing before "вторая" proves that the error did not appear over the
    // open question.
    QCOMPARE(order, (QStringList{QStringLiteral("первая"), QStringLiteral("closing question"),
                                 QStringLiteral("вторая"), QStringLiteral("error done")}));
}

// A message raised while a question is open replaces the question's box
// once the user has answered it; the answer is still the button the user
// clicked on the question, not one read from the box shown after it.
void TestGuiHelperMessages::interruptedQuestionAnswersTheClickedButton_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");

    // The tagged buttons stand second and third, so an answer read from the wrong box or taken as
    // a plain 0 would show.
    const QStringList custom{QStringLiteral("А"), QStringLiteral("Б#default"), QStringLiteral("В#escape")};
    QTest::newRow("yes") << QStringList() << QStringLiteral("Да") << 1;
    QTest::newRow("no") << QStringList() << QStringLiteral("Нет") << 0;
    QTest::newRow("close button") << QStringList() << QStringLiteral("close") << 0;
    QTest::newRow("custom, first") << custom << QStringLiteral("А") << 0;
    QTest::newRow("custom, second") << custom << QStringLiteral("Б") << 1;
    // Closing the window counts as the button tagged "escape", at position 2; with the standard
    // buttons it counts as "Нет", so 0.
    QTest::newRow("custom, close button") << custom << QStringLiteral("close") << 2;
}

void TestGuiHelperMessages::interruptedQuestionAnswersTheClickedButton()
{
    QFETCH(QStringList, buttons);
    QFETCH(QString, how);
    QFETCH(int, answer);

    bool errorShown = false;
    bool errorDone = false;
    whenModal([&](QWidget *question) {
        QTimer::singleShot(0, [&] {
            // Raised while the question is open, as in the test above, but here the question is
            // answered in several ways.
            systemUtils->showErrorMessage(QStringLiteral("вторая"));
            errorDone = true;
        });
        QTimer::singleShot(50, question, [&, question] {
            whenModal(
                [&](QWidget *error) {
                    errorShown = qobject_cast<QMessageBox *>(error)->text() == QStringLiteral("вторая");
                    // The error is closed with its own button, so that box has a clicked button
                    // too, one that must not be taken for the question's answer.
                    findButton(error, QStringLiteral("ОК"))->click();
                },
                question);
            if (how == QLatin1String("close"))
                question->close();
            else
                findButton(question, how)->click();
        });
    });
    const int given = systemUtils->showQuestionMessage(QStringLiteral("первая"), QString(), QString(), QString(),
                                                       buttons, 0, 4);
    // The timer's callback writes to locals of this function, so the test must not end before it
    // is done.
    QTRY_VERIFY(errorDone);
    QVERIFY(errorShown);
    QCOMPARE(given, answer);
}

// Return presses the button tagged "default", wherever it stands in the
// list: it is the box's default button and has the keyboard focus.
void TestGuiHelperMessages::returnKeyPressesTheTaggedDefault_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("answer");

    // The default button stands behind another one, so giving the focus simply to the first button
    // would not pass.
    QTest::newRow("default second") << QStringList{QStringLiteral("Показать файл"), QStringLiteral("Открыть файл#default"),
                                                   QStringLiteral("Продолжить#escape")}
                                    << 1;
    QTest::newRow("escape first, default second")
        << QStringList{QStringLiteral("ОК#escape"), QStringLiteral("Всё равно продолжить#default")} << 1;
    // With two default tags the later one counts: "Б" at position 1, not "А" at 0.
    QTest::newRow("the last default wins")
        << QStringList{QStringLiteral("А#default"), QStringLiteral("Б#default"), QStringLiteral("В")} << 1;
    QTest::newRow("default first") << QStringList{QStringLiteral("А#default"), QStringLiteral("Б")} << 0;
}

void TestGuiHelperMessages::returnKeyPressesTheTaggedDefault()
{
    QFETCH(QStringList, buttons);
    QFETCH(int, answer);

    QString focused;
    QString highlighted;
    whenModal([&](QWidget *w) {
        // The first box of the process gets its focus once its window is
        // active.
        const bool hasFocus = QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000);
        Q_UNUSED(hasFocus)
        QWidget *focus = QApplication::focusWidget();
        // The focus and the default mark are noted separately, because Return goes to the focused
        // button first; both have to be on the tagged one.
        if (auto *button = qobject_cast<QPushButton *>(focus))
            focused = button->text();
        for (QAbstractButton *b : qobject_cast<QMessageBox *>(w)->buttons())
            if (qobject_cast<QPushButton *>(b)->isDefault())
                highlighted = b->text();
        // The key is sent to the focused widget, as from a real keyboard; the box itself receives
        // it only when nothing has the focus.
        QTest::keyClick(focus ? focus : w, Qt::Key_Return);
    });
    QCOMPARE(systemUtils->showQuestionMessage(QStringLiteral("Выберите"), QString(), QString(), QString(), buttons, 0, 4),
             answer);
    // The caption is the part before "#": "Открыть файл#default" gives "Открыть файл".
    const QString tagged = buttons.at(answer).section(QLatin1Char('#'), 0, 0);
    QCOMPARE(focused, tagged);
    QCOMPARE(highlighted, tagged);
}

void TestGuiHelperMessages::htmlMessageAnswersWhetherExecuted()
{
    QString shownText;
    whenModal([&](QWidget *w) {
        auto *dialog = qobject_cast<HtmlEditDialog *>(w);
        shownText = dialog->toPlainText();
        // Pressing this button makes the call answer true; closing the window, as in the second
        // half, answers false.
        dialog->findChild<QAbstractButton *>(QStringLiteral("execButton"))->click();
    });
    QVERIFY(systemUtils->showHtmlMessage(QStringLiteral("<b>раз</b>\nдва"), QStringLiteral("T"), true, true, 12));
    // The tag is taken as markup and disappears, while the line break in the source is kept as a
    // line break.
    QCOMPARE(shownText, QStringLiteral("раз\nдва"));

    bool execVisible = true;
    whenModal([&](QWidget *w) {
        // With both flags false the button must not be offered. It exists all the same, so its
        // visibility is read and not its presence.
        execVisible = w->findChild<QAbstractButton *>(QStringLiteral("execButton"))->isVisible();
        w->close();
    });
    QVERIFY(!systemUtils->showHtmlMessage(QStringLiteral("<p>x</p>"), QStringLiteral("T"), false, false, 0));
    QVERIFY(!execVisible);
}

void TestGuiHelperMessages::inputDialogAnswersTextOrEmpty()
{
    QString title;
    QString label;
    whenModal([&](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        title = dialog->windowTitle();
        label = dialog->labelText();
        // The initial value is the number 42, shown as text in the field.
        QCOMPARE(dialog->textValue(), QStringLiteral("42"));
        dialog->setTextValue(QStringLiteral("новое"));
        dialog->accept();
    });
    QVariant answer = systemUtils->showInputDialog(QStringLiteral("Заголовок"), QStringLiteral("Поле: "), 42);
    // The answer is a string, whatever type the initial value had.
    QCOMPARE(answer, QVariant(QStringLiteral("новое")));
    QCOMPARE(title, QStringLiteral("Заголовок"));
    QCOMPARE(label, QStringLiteral("Поле: "));

    whenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    answer = systemUtils->showInputDialog(QStringLiteral("З"), QStringLiteral("П"), QStringLiteral("было"));
    // Cancelling answers a valid variant with an empty string, neither an invalid one nor the
    // initial "было". Callers cannot tell it from an emptied field.
    QVERIFY(answer.isValid());
    QCOMPARE(answer.type(), QVariant::String);
    QCOMPARE(answer.toString(), QString());

    // Invoked by name with the result pointer alone, the defaults apply.
    whenModal([&](QWidget *w) {
        title = w->windowTitle();
        label = qobject_cast<QInputDialog *>(w)->labelText();
        qobject_cast<QDialog *>(w)->reject();
    });
    QVariant result;
    // moc makes an entry of its own for each omitted default argument, so the slot can be found by
    // name with the pointer alone.
    QVERIFY(QMetaObject::invokeMethod(helper, "showInputDialog", Q_ARG(QVariant *, &result)));
    QCOMPARE(title, QStringLiteral("Окно диалога"));
    QCOMPARE(label, QStringLiteral("Поле ввода: "));
}

void TestGuiHelperMessages::obsoleteSelectionWarnsAndKeepsTheId()
{
    QString text;
    QString details;
    whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        text = box->text();
        // The details are read from a property of the box, so their window need not be opened.
        details = box->property("simpleDetailedText").toString();
        findButton(box, QStringLiteral("ОК"))->click();
    });
    // No selection takes place: the id 77 comes back unchanged after the warning, and the purpose
    // and the filter appear only in the details.
    QCOMPARE(helper->showSelectDialog(QStringLiteral("dict_item"), 77, QStringLiteral("a = 1"), true), DBSerial(77));
    QCOMPARE(text, QStringLiteral("Операция не может быть выполнена, вызван устаревший метод"));
    QCOMPARE(details, QStringLiteral("Параметры вызова:\nназначение: dict_item\nдополнительный отбор: a = 1"));
}

void TestGuiHelperMessages::withoutConnectionsTheInitialAnswersStand()
{
    GuiHelper other;
    // Takes the shared helper off the signals; the second one is told not to connect either, so
    // nobody is left to answer.
    disconnect(systemUtils, nullptr, helper, nullptr);
    other.connectHelpersSignals({{QStringLiteral("connectToSystemUtilsSignals"), false}});
    // With no listener the caller's initial value is returned, and for a question that is 1, the
    // same as yes.
    QCOMPARE(systemUtils->showQuestionMessage(QStringLiteral("никто не спросит")), 1);
    QVERIFY(!QApplication::activeModalWidget());
    // Connects the shared helper again, as the other tests depend on its answers.
    helper->connectHelpersSignals(QVariantMap());
}

void TestGuiHelperMessages::signalAndSlotIndexesKeepTheirOrder()
{
    // Other libraries connect and invoke by signature; the order of the
    // declarations (with one entry per omitted default argument) is fixed.
    const QMetaObject *mo = &GuiHelper::staticMetaObject;
    // Subtracts the methods inherited from the base classes, so the numbers count only the
    // helper's own.
    const int offset = mo->methodOffset();
    auto index = [&](const char *signature) { return mo->indexOfMethod(signature) - offset; };
    QCOMPARE(QLatin1String(mo->className()), QLatin1String("GuiHelper"));
    QCOMPARE(index("frameChanged(QFrame*,bool)"), 0);
    QCOMPARE(index("showErrorMessageInTemplate(QString,QString,QString,QString,int,int)"), 1);
    // The error signal before it fills 1 to 6: the full form plus one entry for each of five
    // default arguments. This one has six defaults, so it fills 7 to 13 and the next signal is at
    // 14.
    QCOMPARE(index("showQuestionMessageInTemplate(QString,int*,QString,QString,QString,QStringList,int,int)"), 7);
    QCOMPARE(index("isWaitDialogNeeded(bool*)"), 14);
    QCOMPARE(index("refreshGui()"), 15);
    QCOMPARE(index("showErrorMessage(QString,QString,QString,QString,int,int)"), 16);
    // The slot takes one default argument more than the signal of the same kind, so it fills eight
    // entries, 22 to 29, and showHtmlMessage() follows at 30.
    QCOMPARE(index("showQuestionMessage(QString,int*,QString,QString,QString,QStringList,int,int,bool)"), 22);
    QCOMPARE(index("showHtmlMessage(QString,QString,bool,int,int*)"), 30);
    QCOMPARE(index("showInputDialog(QVariant*,QString,QString,QVariant)"), 31);
    QCOMPARE(index("hideWaitDialog(QString,bool)"), 47);
    QCOMPARE(index("getFileName(QString*,QString,QString,QString,bool,bool)"), 56);
    QCOMPARE(index("viewFile(QString,bool*,bool)"), 63);
    QCOMPARE(index("showSelectDialog(DataHelper::TaskPurpose,DBSerial,QString,bool,QWidget*)"), 67);
    QCOMPARE(index("msgBoxCopyToBufferButton_clicked()"), 78);
    // The last entry is 78, so the total is 79. A method or a default argument added anywhere
    // changes this number, and one added before the end also shifts the indexes behind it.
    QCOMPARE(mo->methodCount() - offset, 79);
}

QTEST_MAIN(TestGuiHelperMessages)
#include "tst_guihelpermessages.moc"
