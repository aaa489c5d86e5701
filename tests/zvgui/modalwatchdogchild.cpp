// The modal watchdog's subject (run by tst_modalwatchdog, one function a
// run): a message box nobody answers, and one shown again and again, each
// time answered, for longer than the watchdog waits.

#include "modalanswer.h"

#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstdio>

class ModalWatchdogChild : public QObject
{
    Q_OBJECT

private slots:
    void unanswered()
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Unanswered title"), QStringLiteral("Unanswered text"));
        const int result = box.exec();
        std::printf("the box returned %d\n", result);
        std::fflush(stdout);
    }

    // 25 times 200 ms: the same box is up for five seconds of the run, never
    // for more than a moment at a time.
    void answeredAgainAndAgain()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Answered title"), QStringLiteral("Answered text"));
        int answered = 0;
        for (int i = 0; i < 25; ++i) {
            QObject guard;
            zvtest::whenModal<QMessageBox>(&guard, [&answered](QMessageBox *shown) {
                QTimer::singleShot(200, shown, [shown, &answered]() {
                    ++answered;
                    shown->accept();
                });
            });
            box.exec();
        }
        QCOMPARE(answered, 25);
    }
};

QTEST_MAIN(ModalWatchdogChild)
#include "modalwatchdogchild.moc"
