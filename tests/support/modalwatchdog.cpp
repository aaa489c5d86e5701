// The modal watchdog of every test: a modal dialog that nothing answers
// holds its test in the dialog's own event loop until CTest kills it, with
// nothing said of why. Linked into each test (an object library, see
// zv_add_test), it looks at the active modal widget twice a second from
// the event loop the dialog runs. One that has stayed up for 60 seconds
// (ZV_TEST_MODAL_WATCHDOG seconds; 0 turns it off) fails the running test
// with its class, title and text, and is closed (rejected), so that the
// test goes on to its end.
//
// A dialog a test answers is never touched: the watch counts from the
// moment the widget came up and starts anew when it is hidden, so a dialog
// shown again and again (each time answered) is a new one each time.
// Programs that are no QApplication get no watchdog.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimerEvent>

#include <cstdio>

namespace {

class ModalWatchdog : public QObject
{
public:
    ModalWatchdog(int seconds, QObject *parent) : QObject(parent), m_limitMs(qint64(seconds) * 1000)
    {
        startTimer(500);
    }

protected:
    void timerEvent(QTimerEvent *) override
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            forget();
            return;
        }
        if (m_watched != modal) {
            forget();
            m_watched = modal;
            modal->installEventFilter(this);
            m_since.start();
            return;
        }
        if (m_since.elapsed() >= m_limitMs)
            bark(modal);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_watched && event->type() == QEvent::Hide)
            forget();
        return false;
    }

private:
    void forget()
    {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = nullptr;
    }

    void bark(QWidget *modal)
    {
        forget();
        QString what = QStringLiteral("modal watchdog: a modal dialog nobody answered for %1 s: %2 \"%3\"")
                           .arg(m_limitMs / 1000)
                           .arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle());
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            what += QStringLiteral(": ") + box->text();
        // Said on stderr as well: a dialog shown outside a test function
        // (or by a program that is no QtTest) fails nothing.
        std::fprintf(stderr, "%s\n", qPrintable(what));
        std::fflush(stderr);
        if (QTest::currentTestFunction())
            QTest::qFail(qPrintable(what), __FILE__, __LINE__);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    const qint64 m_limitMs;
    QPointer<QWidget> m_watched;
    QElapsedTimer m_since;
};

void installModalWatchdog()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    bool ok = false;
    int seconds = qEnvironmentVariableIntValue("ZV_TEST_MODAL_WATCHDOG", &ok);
    if (!ok)
        seconds = 60;
    if (seconds > 0)
        new ModalWatchdog(seconds, QCoreApplication::instance());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installModalWatchdog)
