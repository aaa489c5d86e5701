// The login window on a real X screen in mode "app": the window built from
// the storage's component, a wrong password typed with xdotool refused
// with the reason shown in the window (the button clicked), the right one
// ending the wait with the user selected (Enter pressed); the next login
// window offers the user who came in last; a window shown again has an
// empty password; the window closed by its title bar while the login
// waits ends the wait as cancelled.
#include "guicontroltestenv.h"

#include "modalanswer.h"
#include "windowtest.h"

#include "objects/objectwidget.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

namespace {

// ASCII: xdotool types it on any keyboard layout of the X server.
const QString demoPassword = QStringLiteral("demo-Pass7");

void xdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// The longest wait for a state of the window (the focus, the typed text,
// the refusal): a loaded machine takes seconds an idle one needs none for.
const int stateWait = 60000;

} // namespace

class TestLoginWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void wrongPasswordRefusedRightOneAccepted();
    void lastUserPreselected();
    void shownAgainWithoutThePassword();
    void storekeeperComesInAsHimself();
    void closedByItsTitleBarCancelsTheLogin();

private:
    ObjectWidget *child(const QString &name) const;
    // The password typed, then the login button clicked or Enter pressed.
    void typeAndClick(const QString &password, bool pressEnter = false);

    zvtest::TestDatabase db{QStringLiteral("zvlogin")};
    bool passwordMasked = false;
    TestGuiController *controller = nullptr;
};

void TestLoginWindow::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0)
        QSKIP("xdotool is not installed");
    qputenv("ZV_DEMO_USERS_PASSWORD", demoPassword.toUtf8());
    QString error;
    controller = zvguicontroltest::startUp(db, &error);
    QVERIFY2(controller, qPrintable(error));
}

void TestLoginWindow::cleanupTestCase()
{
    if (controller) {
        controller->hideLoginWindow();
        controller->clearWindows();
        controller->destroy();
        controller->destroyFinished();
    }
}

ObjectWidget *TestLoginWindow::child(const QString &name) const
{
    ObjectWidget *window = controller->getLoginWindow();
    if (!window)
        return nullptr;
    for (const ObjectWidgetPointer &each : window->getAllChildObjectWidgets()) {
        if (each && each->getObjectName() == name)
            return each.data();
    }
    return nullptr;
}

void TestLoginWindow::typeAndClick(const QString &password, bool pressEnter)
{
    ObjectWidget *passwordField = child(QStringLiteral("ПолеВводаПароля"));
    ObjectWidget *loginField = child(QStringLiteral("ПолеВводаЛогина"));
    QWidget *window = controller->getLoginWindow()->getWidget();
    if (!passwordField || !loginField || !window || !passwordField->getWidget() || !loginField->getWidget())
        return;
    QLineEdit *edit = passwordField->getWidget()->findChild<QLineEdit *>();
    QLineEdit *loginEdit = loginField->getWidget()->findChild<QLineEdit *>();
    if (!edit || !loginEdit)
        return;
    // The password is typed masked.
    passwordMasked = edit->echoMode() == QLineEdit::Password;
    loginEdit->setText(QStringLiteral("admin"));
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window->window()->winId())});
    window->window()->activateWindow();
    edit->setFocus();
    edit->clear();
    // The keys go once the field has them, and the press once they are in.
    if (!QTest::qWaitFor([edit]() { return edit->hasFocus(); }, stateWait))
        return;
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), password});
    if (!QTest::qWaitFor([edit, &password]() { return edit->text() == password; }, stateWait))
        return;
    if (pressEnter) {
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        return;
    }
    QWidget *button = child(QStringLiteral("КнопкаВхода"))->getWidget();
    const QPoint centre = button->mapToGlobal(button->rect().center());
    xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

void TestLoginWindow::wrongPasswordRefusedRightOneAccepted()
{
    globalProjectSettings.setModeAuthorization(QStringLiteral("app"));
    globalProjectSettings.setLoginServerAddr(QString());
    controller->showLoginWindow();
    ObjectWidget *window = controller->getLoginWindow();
    QVERIFY(window && window->getWidget());
    QVERIFY(window->getWidget()->window()->isVisible());
    QVERIFY(child(QStringLiteral("ПолеВводаЛогина")));
    QVERIFY(child(QStringLiteral("КнопкаВхода")));
    // While the login window is up no wait dialog covers it.
    bool needed = true;
    QMetaObject::invokeMethod(controller, "isWaitDialogNeeded", Q_ARG(bool *, &needed));
    QVERIFY(!needed);

    QString refusedText;
    QString shownPassword;
    QImage refusedShot;
    const auto refusal = [window]() {
        for (const ObjectWidgetPointer &each : window->getAllChildObjectWidgets()) {
            if (each && each->getObjectName() == QStringLiteral("ПодписьОшибки"))
                if (auto *label = each->getWidget() ? each->getWidget()->findChild<QLabel *>() : nullptr)
                    return label->text();
        }
        return QString();
    };
    // The keys go once the window waits for the user (from its own event
    // loop, the signal comes just before it); the refusal is read once it
    // is shown.
    bool waiting = false;
    QObject answering;
    connect(controller, &BaseGuiController::userConnectionStarted, &answering, [&waiting] { waiting = true; });
    zvtest::when(&answering, [&waiting] { return waiting; }, [&] {
        typeAndClick(QStringLiteral("wrong-pass"));
        refusedText = QTest::qWaitFor([&refusal]() { return !refusal().isEmpty(); }, stateWait)
                          ? refusal()
                          : QStringLiteral("<no refusal shown>");
        refusedShot = window->getWidget()->window()->grab().toImage();
        zvwindowtest::saveScreenshot(refusedShot, QStringLiteral("guicontrol-login-refused"));
        // The whole X screen as the user sees it (ImageMagick's import).
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"),
                           zvwindowtest::screenshotPath(QStringLiteral("guicontrol-login-refused-screen"))});
        typeAndClick(demoPassword, true);
    });
    // A safety net: the window is told to end the wait after a while (that
    // of the states above and then some; it goes with the test function).
    QTimer::singleShot(3 * stateWait, &answering, [this] { controller->setConnectionEnded(); });
    QVERIFY(controller->selectUser());
    const UserInfo user = controller->getNewUserValue();
    QVERIFY2(refusedText.contains(QStringLiteral("Неверное имя пользователя или пароль")), qPrintable(refusedText));
    QVERIFY(!refusedShot.isNull());
    QVERIFY(user.id != 0);
    QVERIFY(passwordMasked);
    QCOMPARE(user.appName, QStringLiteral("admin"));
    Q_UNUSED(shownPassword)

    controller->hideLoginWindow();
    QTRY_VERIFY_WITH_TIMEOUT(!window->getWidget() || !window->getWidget()->window()->isVisible(), stateWait);
}

// The user who came in is offered first in the next login window.
void TestLoginWindow::lastUserPreselected()
{
    QCOMPARE(BaseGuiController::lastUserName(), QStringLiteral("admin"));
    controller->showLoginWindow();
    ObjectWidget *login = child(QStringLiteral("ПолеВводаЛогина"));
    QVERIFY(login);
    controller->setAppUsers({QStringLiteral("storekeeper"), QStringLiteral("admin")}, QVariantMap());
    QCOMPARE(login->getValue(QStringLiteral("fieldEditCurrentView"), QString()).toString(), QStringLiteral("admin"));
    zvwindowtest::saveScreenshot(controller->getLoginWindow()->getWidget()->window()->grab().toImage(),
                                 QStringLiteral("guicontrol-login-lastuser"));
    controller->hideLoginWindow();
}

// A login window shown again is up on the screen with an empty password,
// whatever the last one held.
void TestLoginWindow::shownAgainWithoutThePassword()
{
    controller->showLoginWindow();
    ObjectWidget *password = child(QStringLiteral("ПолеВводаПароля"));
    QVERIFY(password && password->getWidget());
    QLineEdit *edit = password->getWidget()->findChild<QLineEdit *>();
    QVERIFY(edit);
    edit->setText(demoPassword);
    password->setValue(QStringLiteral("fieldEditCurrentValue"), QString(), demoPassword);
    controller->hideLoginWindow();
    QWidget *window = controller->getLoginWindow()->getWidget()->window();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), stateWait);

    controller->showLoginWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), stateWait);
    QCOMPARE(password->getValue(QStringLiteral("fieldEditCurrentValue"), QString()).toString(), QString());
    QCOMPARE(edit->text(), QString());
    // Shown twice without a hide: one window, still empty.
    edit->setText(QStringLiteral("x"));
    controller->showLoginWindow();
    QCOMPARE(edit->text(), QString());
    controller->hideLoginWindow();
}

// The storekeeper, the demo's user of one role, through the same window (the
// fields filled and the button pressed by the program; a window shown again
// does not always get the keyboard from the window manager): the
// administrator's password is refused for him, his own lets him in as
// himself (his id, not the administrator's, whose login came before), and
// the next window offers him.
void TestLoginWindow::storekeeperComesInAsHimself()
{
    globalProjectSettings.setModeAuthorization(QStringLiteral("app"));
    globalProjectSettings.setLoginServerAddr(QString());
    controller->showLoginWindow();
    ObjectWidget *window = controller->getLoginWindow();
    QVERIFY(window && window->getWidget());
    const auto lineEdit = [this](const QString &name) -> QLineEdit * {
        ObjectWidget *field = child(name);
        return field && field->getWidget() ? field->getWidget()->findChild<QLineEdit *>() : nullptr;
    };
    const auto press = [&](const QString &password) {
        QLineEdit *login = lineEdit(QStringLiteral("ПолеВводаЛогина"));
        QLineEdit *secret = lineEdit(QStringLiteral("ПолеВводаПароля"));
        ObjectWidget *button = child(QStringLiteral("КнопкаВхода"));
        auto *clickable = button && button->getWidget() ? qobject_cast<QAbstractButton *>(button->getWidget()) : nullptr;
        if (!clickable && button && button->getWidget())
            clickable = button->getWidget()->findChild<QAbstractButton *>();
        if (!login || !secret || !clickable)
            return false;
        login->setText(QStringLiteral("storekeeper"));
        secret->setText(password);
        clickable->click();
        return true;
    };
    const auto refusal = [window]() {
        for (const ObjectWidgetPointer &each : window->getAllChildObjectWidgets()) {
            if (each && each->getObjectName() == QStringLiteral("ПодписьОшибки"))
                if (auto *label = each->getWidget() ? each->getWidget()->findChild<QLabel *>() : nullptr)
                    return label->text();
        }
        return QString();
    };
    QString refusedText;
    bool pressed = false;
    bool waiting = false;
    QObject answering;
    connect(controller, &BaseGuiController::userConnectionStarted, &answering, [&waiting] { waiting = true; });
    zvtest::when(&answering, [&waiting] { return waiting; }, [&] {
        pressed = press(demoPassword + QStringLiteral("-not-his"));
        refusedText = refusal();
        pressed = pressed && press(demoPassword);
    });
    QTimer::singleShot(3 * stateWait, &answering, [this] { controller->setConnectionEnded(); });
    const bool selected = controller->selectUser();
    const UserInfo user = controller->getNewUserValue();
    QVERIFY(pressed);
    QVERIFY2(refusedText.contains(QStringLiteral("Неверное имя пользователя или пароль")), qPrintable(refusedText));
    QVERIFY(selected);
    QCOMPARE(user.appName, QStringLiteral("storekeeper"));
    QVERIFY(user.id != 0);
    QVERIFY(user.id != 1);
    QCOMPARE(BaseGuiController::lastUserName(), QStringLiteral("storekeeper"));
    controller->hideLoginWindow();
}

// The window closed as its title bar's close button does (the close request
// of the window system, which deletes the form) while the login waits for
// the user: the wait ends as cancelled (no user, the start-up refused),
// the refresh timer touches nothing of the gone window, the controller
// knows no window any more, and the next login makes a new one.
void TestLoginWindow::closedByItsTitleBarCancelsTheLogin()
{
    globalProjectSettings.setModeAuthorization(QStringLiteral("app"));
    globalProjectSettings.setLoginServerAddr(QString());
    controller->showLoginWindow();
    QPointer<ObjectWidget> window(controller->getLoginWindow());
    QVERIFY(window && window->getWidget());
    bool waiting = false;
    bool closed = false;
    QObject answering;
    connect(controller, &BaseGuiController::userConnectionStarted, &answering, [&waiting] { waiting = true; });
    zvtest::when(&answering, [&waiting] { return waiting; }, [&] {
        QWindow *handle = window && window->getWidget() ? window->getWidget()->window()->windowHandle() : nullptr;
        // QWindow::close hands the request to the platform window, which
        // delivers it as the window system's close.
        closed = handle && handle->close();
    });
    // A safety net: a wait the close did not end is ended after a while.
    bool endedByNet = false;
    QTimer::singleShot(3 * stateWait, &answering, [this, &endedByNet] {
        endedByNet = true;
        controller->setConnectionEnded();
    });
    const bool selected = controller->selectUser();
    QVERIFY(closed);
    QVERIFY(!endedByNet);
    QVERIFY(!selected);
    QVERIFY(controller->getNewUserValue().appName.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!window, stateWait);
    QVERIFY(!controller->getLoginWindow());
    // The refresh timer's next turns and the controller's refresh find no
    // window to reach.
    QTest::qWait(200);
    QMetaObject::invokeMethod(controller, "refreshLoginWindow");
    bool needed = false;
    QMetaObject::invokeMethod(controller, "isWaitDialogNeeded", Q_ARG(bool *, &needed));
    QVERIFY(needed);

    // The next login window is a new one, and it waits again.
    controller->showLoginWindow();
    QVERIFY(controller->getLoginWindow() && controller->getLoginWindow()->getWidget());
    QVERIFY(controller->getLoginWindow()->getWidget()->window()->isVisible());
    controller->hideLoginWindow();
}

ZV_WINDOW_TEST_MAIN(TestLoginWindow)
#include "tst_db_loginwindow.moc"
