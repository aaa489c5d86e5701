// Where a window comes back, on a real X screen with a window manager
// (openbox): the place a window is stored with is its frame's, and the
// start puts the frame there again, so a window restarted again and again
// stays where the user left it (it climbed by the title bar's height each
// time when the stored frame position was given to the client area). A
// stored place off the screen is pulled back onto it, title bar included.
#include "windowtest.h"

#include "controller/controller_p.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QScreen>
#include <QtTest>

namespace {

// Shown, decorated and placed by the window manager.
bool settled(QWidget *window)
{
    if (!QTest::qWaitForWindowExposed(window, 10000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (window->frameGeometry() == window->geometry() && clock.elapsed() < 5000)
        QTest::qWait(20);
    // The manager's last configure events come in a while after.
    QTest::qWait(300);
    return window->frameGeometry() != window->geometry();
}

QVariantMap entry(int x, int y, int width, int height)
{
    return QVariantMap{{QStringLiteral("pos.x"), x},
                       {QStringLiteral("pos.y"), y},
                       {QStringLiteral("size.w"), width},
                       {QStringLiteral("size.h"), height}};
}

QRect screenRoom()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class TstWindowPlace : public QObject
{
    Q_OBJECT

private slots:
    // Stored on close, restored at the next start right after the window
    // is shown (as the program's main window is), five starts in a row.
    void restartsKeepTheFramesPlace()
    {
        QVariantMap stored;
        {
            QMainWindow first;
            first.resize(600, 400);
            first.move(200, 150);
            first.show();
            QVERIFY(settled(&first));
            stored = zvcontroller::windowGeometry(&first);
        }
        const QPoint frame(stored.value(QStringLiteral("pos.x")).toInt(), stored.value(QStringLiteral("pos.y")).toInt());
        for (int start = 1; start <= 5; ++start) {
            QMainWindow next;
            next.resize(300, 200);
            next.show();
            zvcontroller::applyWindowGeometry(&next, stored, false);
            QVERIFY(settled(&next));
            // The manager's configure events may come in later on a busy machine.
            QTRY_COMPARE_WITH_TIMEOUT(next.size(), QSize(600, 400), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(next.frameGeometry().topLeft(), frame, 10000);
            if (start == 5)
                zvwindowtest::saveScreenshot(next.grab().toImage(), QStringLiteral("windowplace-restarted"));
            stored = zvcontroller::windowGeometry(&next);
        }
    }

    // A place off the screen (the climbed window above it, a screen that
    // is gone to the right) comes back with the whole frame on the screen.
    void placesOffTheScreenPulledBack_data()
    {
        QTest::addColumn<QVariantMap>("place");
        const QRect room = screenRoom();
        QTest::newRow("above") << entry(300, room.top() - 250, 600, 400);
        QTest::newRow("title bar just above") << entry(300, room.top() - 10, 600, 400);
        QTest::newRow("left") << entry(room.left() - 500, 200, 600, 400);
        QTest::newRow("right") << entry(room.right() + 400, 200, 600, 400);
        QTest::newRow("below") << entry(300, room.bottom() - 20, 600, 400);
        QTest::newRow("far away") << entry(9000, 9000, 600, 400);
    }

    void placesOffTheScreenPulledBack()
    {
        QFETCH(QVariantMap, place);
        QMainWindow window;
        window.resize(300, 200);
        window.show();
        zvcontroller::applyWindowGeometry(&window, place, false);
        QVERIFY(settled(&window));
        const QRect room = screenRoom();
        QTRY_VERIFY2_WITH_TIMEOUT(room.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 outside %5,%6 %7x%8")
                                .arg(window.frameGeometry().x())
                                .arg(window.frameGeometry().y())
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())
                                .arg(room.x())
                                .arg(room.y())
                                .arg(room.width())
                                .arg(room.height())),
                                  10000);
    }

    // A place on the screen stays as it was.
    void placeOnTheScreenKept()
    {
        QMainWindow window;
        window.show();
        zvcontroller::applyWindowGeometry(&window, entry(120, 90, 500, 300), false);
        QVERIFY(settled(&window));
        QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry().topLeft(), QPoint(120, 90), 10000);
    }
};

ZV_WINDOW_TEST_MAIN(TstWindowPlace)
#include "tst_windowplace.moc"
