// The GUI helper's windows on the demo database, on a private Xvfb screen
// with a window manager: notifications of "Уведомления" records and their
// read mark, the dictionary selection through a form, the Excel export of
// chosen records, and files out of large objects.
#include "filedialoganswer.h"
#include "guihelperenv.h"

#include "objectguihelper/objectguihelperscriptmodule.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fielddicttextedit.h"
#include "fieldedits/fieldeditcreator.h"

#include "modalanswer.h"
#include "nestedwait.h"
#include "objectdatatestenv.h"
#include "platformtestenv.h"
#include "guihelper.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "testdatabase.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace zvguihelpertest;

// Receives the files that the helper asks the desktop to open.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    // The URLs in the order of the calls; the tests expect exactly one after each openFile.
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this by its name, "open", through the meta-object system, so it has
    // to stay a slot with a single QUrl parameter.
    void open(const QUrl &url) { urls.append(url); }
};

// The functions run in the order of their declaration, on one database and in one process. Rows
// written by one stay for the next, and so do the global user, the option cache and the open
// notifications. That is why functions that show notifications wait until the count is 0 again:
// the next ones compare absolute counts and take the newest window with last().
class TestObjectGuiHelperWindows : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db{QStringLiteral("zvguihelper")};
    // Holds the exported workbooks and the saved file; QTemporaryDir removes them when the test
    // object goes.
    QTemporaryDir m_dir;

    // Returns the first row of the result as text. An error is only printed, and a result without
    // rows gives an empty string, which toULongLong turns into 0; that is why callers check an id
    // for being greater than 0. It also runs the INSERT statements, whose RETURNING id supplies
    // the row.
    QString value(const QString &sql)
    {
        QString error;
        const QStringList rows = m_db.query(sql, &error);
        if (!error.isEmpty())
            qWarning() << error;
        return rows.value(0);
    }

    // The recipient is 1, the user id that initTestCase sets. Returns the new record's id, or 0
    // when the insert gave no row.
    quint64 insertNotification(const QString &name)
    {
        return value(QStringLiteral("INSERT INTO s_content.dict_notifications (name, is_read, recipient) "
                                    "VALUES ('%1', false, 1) RETURNING id")
                         .arg(name))
            .toULongLong();
    }

    // Finds a button by its tooltip, anywhere below the window, and gives null if there is none.
    // Hidden buttons are found as well, so a test that cares about visibility has to check it
    // separately.
    static QToolButton *buttonOf(QWidget *window, const QString &toolTip)
    {
        for (QToolButton *button : window->findChildren<QToolButton *>()) {
            if (button->toolTip() == toolTip)
                return button;
        }
        return nullptr;
    }

    // Window id 0 makes grabWindow take the whole screen, so the picture shows where the windows
    // stand relative to each other. The path is returned whether or not saving worked; the caller
    // checks that the file exists.
    static QString saveScreen(const QString &name)
    {
        const QString path = QDir(zvformtest::pngDir()).filePath(name + QStringLiteral(".png"));
        QGuiApplication::primaryScreen()->grabWindow(0).save(path);
        return path;
    }

    // Runs the program text with "python3 -c"; the first of the arguments is sys.argv[1] there.
    // The output is assigned only on success, so after a false result it still holds what the
    // caller had in it.
    static bool runPython(const QString &program, const QStringList &arguments, QString *output)
    {
        QProcess process;
        // The system interpreter, which has the Debian packages.
        process.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                       : QStringLiteral("python3"),
                      QStringList{QStringLiteral("-c"), program} + arguments);
        // waitForFinished is also false when the interpreter could not be started or took more
        // than 60 seconds. A Python exception ends in a non-zero exit code, which lets the export
        // tests probe for a package with a bare import.
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            qWarning() << process.readAllStandardError();
            return false;
        }
        *output = QString::fromUtf8(process.readAllStandardOutput());
        return true;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QVERIFY(m_dir.isValid());
        zvtest::initObjectDataGlobals(0x00FFFFFF);
        // Creates objectGuiHelper, which the test functions below use without checking it and to
        // which each ControllerStandIn connects.
        initGlobals();
        QString error;
        // From here the order matters: the platform database first, then the extra stores and the
        // nested group, and only then openObjectDataDemo, so that whatever it reads on opening
        // already includes them.
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_stores (name) VALUES "
                                            "('Склад Север'), ('Склад Юг'), ('Склад Запад');"),
                             &error),
                 qPrintable(error));
        // The goods' group "Основное" stands inside a group "Карточка".
        // (The live metabase, which the program reads.)
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content_meta.t_table_field_group (id, module_id, table_id, "
                                            "alias, name_full, view_order) VALUES (2509, 2, 1003, 'Карточка', "
                                            "'Карточка', 0); UPDATE s_content_meta.t_table_field_group SET "
                                            "table_field_group_id = 2509 WHERE id = 2501;"),
                             &error),
                 qPrintable(error));
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error, false), qPrintable(error));
        // The id ties several tests together: 1 is the recipient of the notifications, the user_id
        // of the first favourite and the user whose stored option values are loaded.
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        user.appName = QStringLiteral("admin");
        globalProjectSettings.setUser(user);
    }

    // A record of "Уведомления" for the user pops up in the bottom-right
    // corner; its close button marks the record read, the hide button of
    // another one writes nothing.
    void notificationOfARecordIsMarkedReadByItsCloseButton()
    {
        const quint64 first = insertNotification(QStringLiteral("Новая задача"));
        const quint64 second = insertNotification(QStringLiteral("Заказ готов"));
        // An id of 0 would mean that an insert failed, and the notification would then be tested
        // without its record.
        QVERIFY(first > 0 && second > 0);
        objectGuiHelper->showNotifyMessage(QStringLiteral("Новая задача"), QStringLiteral("Проверьте остатки склада"),
                                           first);
        objectGuiHelper->showNotifyWarning(QStringLiteral("Заказ готов"), QStringLiteral("Заказ 15 собран"), second);
        // An absolute count: it holds only while no notification of an earlier function is left
        // open.
        QCOMPARE(objectGuiHelper->notificationCount(), 2);
        // The windows come in the order they were shown: index 0 is the oldest, index 1 the
        // newest. The list is kept for the whole test, so the indexes stay the same after one of
        // the two has been closed.
        const QList<NotificationWidget *> windows = objectGuiHelper->getNotificationWidgets();
        // The expected corner is worked out from the available area. If that spans the full 1920
        // pixels from x = 0, the window's left edge stands at 1920 - 18 - 350 = 1552.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The window manager maps the window first; then it stands in the
        // corner, 18 pixels from the right and bottom edges.
        QTRY_COMPARE(windows.at(0)->pos(), QPoint(area.x() + area.width() - 18 - 350,
                                                  area.y() + area.height() - 18 - windows.at(0)->height()));
        // A newer notification stands above the older one with a gap of 9 pixels, so its top is
        // the older top less the gap and its own height. With 900 for the older top and a height
        // of 80, that is 811.
        QTRY_COMPARE(windows.at(1)->y(), windows.at(0)->y() - 9 - windows.at(1)->height());
        // Gives the windows time to settle, so that the two rectangles read next belong to the
        // same moment.
        QTest::qWait(300);
        const QRect oldest = windows.at(0)->geometry();
        const QRect newest = windows.at(1)->geometry();
        QCOMPARE(oldest.width(), 350);
        QCOMPARE(newest.x(), oldest.x());
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A window with
        // top 811 and height 80 has its bottom at 890, and 890 + 1 + 9 = 900 is the top of the
        // older one.
        QCOMPARE(newest.bottom() + 1 + 9, oldest.top());
        // The form's labels carry the texts.
        QLabel *header = windows.at(0)->findChild<QLabel *>(QStringLiteral("headerLabel"));
        QVERIFY(header);
        QCOMPARE(header->text(), QStringLiteral("Новая задача"));
        // Taken now, while both windows are still up.
        QVERIFY(QFile::exists(saveScreen(QStringLiteral("guihelper-notifications"))));

        // The hide button of the newest: no read mark.
        QToolButton *hide = buttonOf(windows.at(1), QStringLiteral("Скрыть"));
        QVERIFY(hide);
        QTest::mouseClick(hide, Qt::LeftButton);
        // Polled, since the count need not have fallen by the time the click returns.
        QTRY_COMPARE(objectGuiHelper->notificationCount(), 1);
        // The close button of the oldest: the read mark.
        QToolButton *close = buttonOf(windows.at(0), QStringLiteral("Закрыть и отметить прочитанным"));
        // Visibility matters here: a notification without a record has the same button, but
        // hidden, as unboundNotificationsStackAndRestack checks.
        QVERIFY(close && close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_COMPARE(objectGuiHelper->notificationCount(), 0);
        // PostgreSQL gives a boolean as "t" or "f" in text. Reading both records shows that the
        // close button wrote its own record's mark and that the hide button left the other one
        // alone.
        QCOMPARE(value(QStringLiteral("SELECT is_read FROM s_content.dict_notifications WHERE id = %1").arg(first)),
                 QStringLiteral("t"));
        QCOMPARE(value(QStringLiteral("SELECT is_read FROM s_content.dict_notifications WHERE id = %1").arg(second)),
                 QStringLiteral("f"));
    }

    // The context menu of a bound notification: "Открыть" opens the
    // record, the mark-as-read entry writes the read mark.
    void notificationMenuOpensAndMarksRead()
    {
        // Has to exist before menuOpen is emitted: it records the operation that the helper asks
        // for.
        ControllerStandIn controller;
        const quint64 id = insertNotification(QStringLiteral("Проверка меню"));
        objectGuiHelper->showNotifyRemind(QStringLiteral("Проверка меню"), QStringLiteral("Текст"), id);
        NotificationWidget *window = objectGuiHelper->getNotificationWidgets().last();
        window->stopAndClose();
        // The signal is emitted directly in place of a click on the menu entry, so no context menu
        // has to be opened and answered.
        emit window->menuOpen();
        QCOMPARE(controller.lastOperation, QStringLiteral("GET"));
        QCOMPARE(controller.lastObject.objectPurpose, QStringLiteral("dict_item"));
        QCOMPARE(controller.lastObject.objectId, id);
        QCOMPARE(controller.lastParent.objectPurpose, QStringLiteral("dict_table"));
        // Checked between the two signals: opening the record must leave the mark unset, so that
        // the "t" below can only come from menuRead.
        QCOMPARE(value(QStringLiteral("SELECT is_read FROM s_content.dict_notifications WHERE id = %1").arg(id)),
                 QStringLiteral("f"));
        emit window->menuRead();
        QCOMPARE(value(QStringLiteral("SELECT is_read FROM s_content.dict_notifications WHERE id = %1").arg(id)),
                 QStringLiteral("t"));
        QTRY_COMPARE(objectGuiHelper->notificationCount(), 0);
    }

    // The read mark is written while another session changes the record
    // (a task renaming the notification, another client typing it): the
    // mark waits for the other's row lock and then sets the read flag only,
    // over the other's committed name and type.
    void theReadMarkKeepsAnotherSessionsChange_data()
    {
        // Two ways lead to the read mark, and both have to get on with another session's change.
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("close button") << false;
        QTest::newRow("menu entry") << true;
    }
    void theReadMarkKeepsAnotherSessionsChange()
    {
        QFETCH(bool, byMenu);
        const quint64 id = insertNotification(QStringLiteral("Старое имя"));
        QVERIFY(id > 0);
        // The notification is shown with the old name, before the other session changes the
        // record. Whatever the helper remembers of the record is therefore out of date when the
        // mark is written.
        objectGuiHelper->showNotifyMessage(QStringLiteral("Старое имя"), QStringLiteral("Текст"), id);
        NotificationWidget *window = objectGuiHelper->getNotificationWidgets().last();
        // A separate process, since this one may stand still on the row lock while it writes the
        // mark; the other session must be able to sleep and commit without it.
        QProcess other;
        other.setProcessEnvironment(m_db.server().clientEnvironment(m_db.name()));
        // -X keeps a personal psqlrc out, and a failing statement gives a non-zero exit code,
        // which is compared below. The sleep stands between UPDATE and COMMIT, so the row stays
        // locked for about 3 seconds.
        other.start(QStringLiteral("psql"),
                    {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                     QStringLiteral("-c"),
                     QStringLiteral("BEGIN; UPDATE s_content.dict_notifications SET name = 'Новое имя', "
                                    "notification_type = 2 WHERE id = %1; SELECT pg_sleep(3); COMMIT;")
                         .arg(id)});
        // This proves only that psql runs. The poll that follows waits for its lock to appear,
        // leaving out the locks of the querying session itself by pg_backend_pid(); marking the
        // record earlier could overtake the UPDATE and miss the conflict.
        QVERIFY(other.waitForStarted());
        // The other session holds the record's row lock, its change not yet
        // committed.
        QTRY_COMPARE_WITH_TIMEOUT(value(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_class c ON "
                                                       "c.oid = l.relation WHERE c.relname = 'dict_notifications' "
                                                       "AND l.mode = 'RowExclusiveLock' AND l.pid <> pg_backend_pid()")),
                                  QStringLiteral("1"), 10000);
        if (byMenu) {
            window->stopAndClose();
            emit window->menuRead();
        } else {
            QToolButton *close = buttonOf(window, QStringLiteral("Закрыть и отметить прочитанным"));
            QVERIFY(close);
            QTest::mouseClick(close, Qt::LeftButton);
        }
        QTRY_COMPARE(objectGuiHelper->notificationCount(), 0);
        // Well above the 3 seconds of sleep. The record is read only after the other session has
        // ended, so its commit is certain to be in the result.
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
        // One string shows whose values won: name and type 2 come from the other session, "t" from
        // the mark. Writing back the whole remembered record would bring "Старое имя" back in the
        // first place.
        QCOMPARE(value(QStringLiteral("SELECT concat_ws('|', name, notification_type, is_read) FROM "
                                      "s_content.dict_notifications WHERE id = %1")
                           .arg(id)),
                 QStringLiteral("Новое имя|2|t"));
    }

    // A notification without a record has no close button, and hiding the
    // middle one of three moves only the newest down.
    void unboundNotificationsStackAndRestack()
    {
        for (int i = 0; i < 3; ++i)
            objectGuiHelper->showNotify(QVariantMap{{QStringLiteral("text"), QStringLiteral("Номер %1").arg(i)}});
        const QList<NotificationWidget *> windows = objectGuiHelper->getNotificationWidgets();
        // Three from this function and none left over; the fixed indexes below rely on that.
        QCOMPARE(windows.size(), 3);
        QTRY_COMPARE(windows.at(2)->y(), windows.at(1)->y() - 9 - windows.at(2)->height());
        QTest::qWait(300);
        QToolButton *close = buttonOf(windows.at(0), QStringLiteral("Закрыть и отметить прочитанным"));
        // The button is part of the window all the same; only its visibility tells a notification
        // without a record from one with a record.
        QVERIFY(close && !close->isVisible());
        // Positions and the middle window's height are read before the click, because the middle
        // window goes away with it.
        const int oldestY = windows.at(0)->y();
        const int newestY = windows.at(2)->y();
        const int middleHeight = windows.at(1)->height();
        QTest::mouseClick(buttonOf(windows.at(1), QStringLiteral("Скрыть")), Qt::LeftButton);
        QTRY_COMPARE(objectGuiHelper->notificationCount(), 2);
        // Not polled: the remaining windows have to be in their places by the time the count has
        // fallen. The oldest stands below the gap and does not move.
        QCOMPARE(windows.at(0)->y(), oldestY);
        // The newest moves down by the freed height plus one gap. With a top of 700 and a middle
        // height of 80, it ends at 700 + 80 + 9 = 789.
        QCOMPARE(windows.at(2)->y(), newestY + middleHeight + 9);
        for (NotificationWidget *window : objectGuiHelper->getNotificationWidgets())
            window->stopAndClose();
        // Leaves no window behind for the next function, which takes the newest one with last().
        QTRY_COMPARE(objectGuiHelper->notificationCount(), 0);
    }

    // A click on a notification runs the script handler it was given.
    void clickRunsTheScriptHandler()
    {
        // Empties the clipboard, so that the text found below can only come from the handler.
        QApplication::clipboard()->clear();
        objectGuiHelper->showNotify(QVariantMap{
            {QStringLiteral("text"), QStringLiteral("Нажмите")},
            {QStringLiteral("scriptHandler"), QStringLiteral("objectGuiHelper.setTextIntoClipboard(\"нажато\");")}});
        NotificationWidget *window = objectGuiHelper->getNotificationWidgets().last();
        // The click needs a window that is on the screen, and showing it may take the event loop a
        // few rounds.
        QTRY_VERIFY(window->isVisible());
        // Sent to the notification itself and not to one of its buttons: 5 pixels from the left
        // edge, halfway down.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(5, window->height() / 2));
        QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("нажато"));
        window->stopAndClose();
        QTRY_COMPARE(objectGuiHelper->notificationCount(), 0);
    }

    // The form whose script waits for a selection is deleted meanwhile
    // (closed by a timer or another form's script): the script runs on
    // with the chosen id when the selection returns.
    void formDeletedWhileItsScriptWaitsForASelection()
    {
        ControllerStandIn controller;
        // lastForm is null until the operation has built the form, and qobject_cast passes null
        // through, so the condition can be asked at any time before that.
        const auto formShown = [&controller]() {
            auto *form = qobject_cast<TestSelectionForm *>(controller.lastForm.data());
            return form && form->getWidget() && form->getWidget()->isVisible();
        };
        ObjectWidget *caller = zvformtest::buildForm(QStringLiteral("<widget class=\"baseLabel\" name=\"caller\"/>"));
        QVERIFY(caller);
        // The QPointers turn null when their objects are deleted; the checks after the script need
        // them, as the plain pointers would dangle by then.
        const QPointer<ObjectWidget> callerAlive(caller);
        QScriptEngine *engine = caller->getScriptEngine();
        QVERIFY(engine);
        const QPointer<QScriptEngine> engineAlive(engine);
        // An engine knows only the globals it is given. The script reaches the GUI helper through
        // scriptHelper.getModule, so this has to be set before evaluate.
        engine->globalObject().setProperty(QStringLiteral("scriptHelper"), engine->newQObject(scriptHelper));
        // The context of the pending answer and of the timer below; both end with it when the
        // function returns.
        QObject answering;
        // Runs inside the wait of selectItemFromDict, with evaluate still on the stack. The
        // calling form is deleted first and the row chosen after that, so the id comes back to a
        // script whose form is already gone.
        zvtest::when(&answering, formShown, [&controller, caller]() {
            objectGuiHelper->deleteObject(caller);
            qobject_cast<TestSelectionForm *>(controller.lastForm.data())->choose(0);
        });
        // Should the form not appear, this ends the wait after 60 seconds, and the test fails on
        // its comparisons instead of hanging.
        QTimer::singleShot(60000, &answering, [] { objectGuiHelper->closeSelectItemFromDict(); });
        // The value of the last expression is what evaluate returns. Joining the text "id " to the
        // number happens after the selection has returned, which shows that the engine still
        // executes code then.
        const QScriptValue chosen = engine->evaluate(QStringLiteral(
            "var id = scriptHelper.getModule(\"objectGuiHelper\").selectItemFromDict(\"Склады\", \"\"); \"id \" + id"));
        // The form is gone, but its engine had to outlive it until evaluate was done. The engine's
        // own end comes later and is therefore polled for below.
        QVERIFY(!callerAlive);
        // Row 0 was chosen, and the form lists the store with the lowest id first.
        QCOMPARE(chosen.toString(),
                 QStringLiteral("id %1").arg(value(QStringLiteral("SELECT min(id) FROM s_content.dict_stores"))));
        QTRY_VERIFY_WITH_TIMEOUT(!engineAlive, 10000);
    }

    // The selection opens the dictionary's form; a double click on a row
    // returns that record's id, from C++ and from a script.
    void selectionDialogReturnsThePickedId()
    {
        ControllerStandIn controller;
        const quint64 south = value(QStringLiteral("SELECT id FROM s_content.dict_stores WHERE name = 'Склад Юг'")).toULongLong();
        // Stays -1 if the answering code does not run, which tells that apart from a form with an
        // empty list.
        int rows = -1;
        // The form is up once the helper's operation has built, filled and
        // shown it; the helper waits for the choice in a loop of its own.
        const auto formShown = [&controller]() {
            auto *form = qobject_cast<TestSelectionForm *>(controller.lastForm.data());
            return form && form->getWidget() && form->getWidget()->isVisible();
        };
        QObject answering;
        // Has to be set up before the selection is called, since that call does not return until a
        // choice is made or the form closes. This code runs from the helper's own loop in between.
        zvtest::when(&answering, formShown, [&controller, &rows]() {
            auto *form = qobject_cast<TestSelectionForm *>(controller.lastForm.data());
            rows = form->list->count();
            const QList<QListWidgetItem *> items = form->list->findItems(QStringLiteral("Склад Юг"), Qt::MatchExactly);
            // Without exactly one matching row there is nothing to double-click. Closing the form
            // ends the wait, and the comparison of the id fails at once instead of after the
            // timer.
            if (items.size() != 1) {
                form->close();
                return;
            }
            // A press picks the row, the double click chooses it.
            const QRect cell = form->list->visualItemRect(items.first());
            QTest::mouseClick(form->list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            QTest::mouseDClick(form->list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        });
        // Should nothing close the form, this ends the wait (on a loaded
        // machine the form takes seconds to come; the net goes with the
        // test function).
        QTimer::singleShot(60000, &answering, [] { objectGuiHelper->closeSelectItemFromDict(); });
        QCOMPARE(objectGuiHelper->selectItemFromDict(QStringLiteral("Склады")), DBSerial(south));
        // The three stores added in initTestCase are among these five; the others come with the
        // demo database.
        QCOMPARE(rows, 5);
        QCOMPARE(controller.lastOperation, QStringLiteral("GET"));
        // Names and order are both compared. refreshReceiver, refreshMethod and closedMethod are
        // what TestSelectionForm reads to report the choice and its closing.
        QCOMPARE(controller.propertyNames(),
                 (QStringList{"lineEdit", "refreshReceiver", "refreshMethod", "closedMethod", "modal", "isMultipleSelect"}));
        QVERIFY(QFile::exists(zvformtest::savePng(controller.lastForm->getWidget(), QStringLiteral("guihelper-selection"))));

        QScriptEngine engine;
        engine.globalObject().setProperty(QStringLiteral("scriptHelper"), engine.newQObject(scriptHelper));
        // The first form is still lastForm at this point, but its list is hidden. The condition
        // therefore becomes true only when the script's call has brought up a second form.
        zvtest::when(&answering, formShown, [&controller]() {
            qobject_cast<TestSelectionForm *>(controller.lastForm.data())->choose(0);
        });
        QTimer::singleShot(60000, &answering, [] { objectGuiHelper->closeSelectItemFromDict(); });
        const QScriptValue chosen = engine.evaluate(
            QStringLiteral("scriptHelper.getModule(\"objectGuiHelper\").selectItemFromDict(\"Склады\", \"\")"));
        // A script number is a double, so the id from the database is converted for the
        // comparison.
        QCOMPARE(chosen.toNumber(), double(value(QStringLiteral("SELECT min(id) FROM s_content.dict_stores")).toULongLong()));
        // The script passes two arguments, and the operation then carries this property, which the
        // call with the alias alone did not have.
        QVERIFY(controller.propertyNames().contains(QStringLiteral("additionalSelection")));
    }

    // When the operation opens no form, fails, or its form closes before the
    // operation returns, the selection returns at once with nothing chosen.
    void selectionReturnsAtOnceWhenNoFormWaits_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("openForms");
        QTest::addColumn<bool>("closedAtOnce");
        QTest::newRow("refused") << "FAIL" << true << false;
        // The operation succeeds, but no form is made, so nothing would ever call the closed
        // method.
        QTest::newRow("no form") << "SUCCESS" << false << false;
        // The form reports its closing from within the operation, before the helper could have
        // begun to wait for it.
        QTest::newRow("closed before the operation returned") << "SUCCESS" << true << true;
    }

    void selectionReturnsAtOnceWhenNoFormWaits()
    {
        QFETCH(QString, answer);
        QFETCH(bool, openForms);
        QFETCH(bool, closedAtOnce);
        ControllerStandIn controller;
        controller.answer = answer;
        controller.openForms = openForms;
        controller.openedSynchronously = closedAtOnce;
        // Should the helper wait after all, this ends the wait and the test
        // fails on the wait instead of hanging.
        QTimer::singleShot(5000, objectGuiHelper, &ObjectGuiHelper::closeSelectItemFromDict);
        // Starts at 1, so that the 0 compared below must have been returned by the selection.
        DBSerial chosen(1);
        // waitsInALoop runs the selection and has to report that no event loop was entered
        // meanwhile.
        QVERIFY(!zvtest::waitsInALoop(
            [&chosen] { chosen = objectGuiHelper->selectItemFromDict(QStringLiteral("Склады")); }));
        QCOMPARE(chosen, DBSerial(0));
        // One operation in each case: a refusal is not tried again.
        QCOMPARE(controller.operations, 1);
    }

    // The chosen records only, read back by openpyxl; a text that is no
    // record id is refused and nothing is written.
    void exportOfChosenIdsReadByOpenpyxl()
    {
        const QStringList ids = m_db.query(QStringLiteral("SELECT id FROM s_content.dict_stores "
                                                          "WHERE name IN ('Склад Север', 'Склад Запад') ORDER BY id"));
        // With a name missing, the export would run on fewer ids, and the checks of its content
        // would say little.
        QCOMPARE(ids.size(), 2);
        const QString path = m_dir.filePath(QStringLiteral("stores.xlsx"));
        // The export offers to show or open the file: "Продолжить".
        const QMetaObject::Connection answers =
            connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this,
                    [](QString, int *result, QString, QString, QString, QStringList buttons, int, int, bool) {
                        *result = buttons.size() == 3 ? 2 : 0;
                    },
                    Qt::DirectConnection);
        // Questions go to the stand-in above only, not to message boxes.
        disconnect(systemUtils, nullptr, guiHelper, nullptr);
        // The question comes up inside this call. The lambda has written its answer through the
        // pointer by the time the emit returns: index 2 for a question with three buttons,
        // otherwise 0.
        objectGuiHelper->exportToExcel(QStringLiteral("Склады"), path, ids);
        QVERIFY(QFile::exists(path));
        QString output;
        // The bare import is a probe: it fails when the package is missing, which skips the test
        // instead of failing it.
        if (!runPython(QStringLiteral("import openpyxl"), {}, &output)) {
            // QSKIP returns from the function, so guiHelper gets its connections back first; later
            // functions need its message boxes.
            guiHelper->connectHelpersSignals(QVariantMap());
            QSKIP("python3-openpyxl is not installed");
        }
        // Prints one line for each sheet row, the cells joined with "|". An empty cell is None in
        // openpyxl and becomes an empty string, so the columns keep their places.
        QVERIFY(runPython(QStringLiteral("import sys, openpyxl\n"
                                         "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                         "for row in ws.iter_rows(values_only=True):\n"
                                         "    print('|'.join('' if v is None else str(v) for v in row))\n"),
                          {path}, &output));
        QVERIFY2(output.contains(QStringLiteral("Склад Север")) && output.contains(QStringLiteral("Склад Запад")),
                 qPrintable(output));
        // These two stores exist in the dictionary but were not among the ids, so finding them
        // would mean that the whole table had been exported.
        QVERIFY(!output.contains(QStringLiteral("Склад Юг")));
        QVERIFY(!output.contains(QStringLiteral("Основной склад")));

        const QString refused = m_dir.filePath(QStringLiteral("refused.xlsx"));
        // Throws away the lines logged so far; the search below then sees what the refused export
        // wrote.
        takeLogLines();
        // The first id is good and the second is not. The whole export has to be refused, not just
        // the bad entry dropped.
        objectGuiHelper->exportToExcel(QStringLiteral("Склады"), refused, {ids.first(), QStringLiteral("1) OR (1=1")});
        QVERIFY(!QFile::exists(refused));
        QVERIFY(takeLogLines().join(QLatin1Char('\n')).contains(QStringLiteral("not a record id")));
        disconnect(answers);
        guiHelper->connectHelpersSignals(QVariantMap());
    }

    // The script module's options: set and changed in memory, saved for the
    // user; an emptied or cancelled input keeps the value.
    void scriptOptionsAreSetChangedAndSaved()
    {
        QScriptEngine engine;
        engine.globalObject().setProperty(QStringLiteral("scriptHelper"), engine.newQObject(scriptHelper));
        // Evaluates in the one engine, so the variables "gui" and "name" set by one call are there
        // for the next. An exception is printed and cleared; the caller then gets the error value,
        // and its comparison fails.
        const auto run = [&engine](const QString &program) {
            const QScriptValue result = engine.evaluate(program);
            if (engine.hasUncaughtException()) {
                qWarning() << engine.uncaughtException().toString();
                engine.clearExceptions();
            }
            return result;
        };
        const QString option = QStringLiteral("ТаймаутОбновленияАктивныеПользователи");
        // The caches the program prepares once the user is connected (the
        // stored option values among them), and the option as the option
        // cache holds it then.
        objectDataHelper->prepareCache();
        // Added only if the cache lacks it. Either way the first value read below has to be 60000.
        if (!objectHelper->haveOption(option)) {
            ObjectHelper::OptionCache cache;
            cache.id = 5001;
            cache.name = option;
            cache.value = QStringLiteral("60000");
            objectHelper->addOption(cache);
        }
        // Kept so that the end of the function can put it back: the option cache outlives this
        // test.
        const QVariant before = objectHelper->getOptionValue(option, QVariant());
        run(QStringLiteral("var gui = scriptHelper.getModule(\"objectGuiHelper\");"
                           "var name = \"ТаймаутОбновленияАктивныеПользователи\";"));
        // String() makes the comparison independent of whether the option is held as a text or as
        // a number.
        QCOMPARE(run(QStringLiteral("String(gui.getOption(name))")).toString(), QStringLiteral("60000"));
        // An unknown option gives undefined, so a script can tell it from one with a value.
        QVERIFY(run(QStringLiteral("gui.getOption(\"НетТакойОпции\")")).isUndefined());
        run(QStringLiteral("gui.setOption(name, 30000);"));
        QCOMPARE(run(QStringLiteral("gui.getOption(name)")).toInt32(), 30000);
        bool ok = false;
        // setOption must have changed the value in memory alone: the values stored for user 1
        // still do not know the option. "ok" tells this from a load that failed and came back
        // empty.
        QVERIFY(!objectDataHelper->loadOptionsValues(1, false, &ok).contains(option));
        QVERIFY(ok);

        QObject answering;
        QString label;
        // Prepares the answer to the next input dialog and has to be called before changeOption,
        // which blocks while its dialog is up. The typed text and the choice are captured by
        // value, because the handler runs after this lambda has returned. The label is filled
        // before the new text is set, so it shows the value the dialog offered.
        const auto answer = [&answering, &label](const QString &typed, bool accept) {
            zvtest::whenModal<QInputDialog>(&answering, [&label, typed, accept](QInputDialog *dialog) {
                label = dialog->windowTitle() + QLatin1Char('|') + dialog->labelText() + QLatin1Char('|')
                        + dialog->textValue();
                dialog->setTextValue(typed);
                accept ? dialog->accept() : dialog->reject();
            });
        };
        answer(QStringLiteral("45000"), true);
        run(QStringLiteral("gui.changeOption(name);"));
        // Title, label and offered value; 30000 is what setOption put in force above.
        QCOMPARE(label, QStringLiteral("Редактирование опции|Значение опции:|30000"));
        QCOMPARE(run(QStringLiteral("String(gui.getOption(name))")).toString(), QStringLiteral("45000"));
        // Two attempts that must change nothing: an empty text that is accepted, then "1" that is
        // cancelled. The single comparison after them covers both, since either one would replace
        // the 45000.
        answer(QString(), true);
        run(QStringLiteral("gui.changeOption(name);"));
        answer(QStringLiteral("1"), false);
        run(QStringLiteral("gui.changeOption(name);"));
        QCOMPARE(run(QStringLiteral("String(gui.getOption(name))")).toString(), QStringLiteral("45000"));

        // Unlike setOption, this has to show up in both places: in the value in force and in the
        // one stored for user 1.
        run(QStringLiteral("gui.saveOption(name, 50000);"));
        QCOMPARE(run(QStringLiteral("gui.getOption(name)")).toInt32(), 50000);
        QCOMPARE(objectDataHelper->loadOptionsValues(1, false, &ok).value(option).toInt(), 50000);
        // A period of 0 (a check without a pause) is neither in force nor
        // stored, and the box names the option.
        QStringList boxes;
        const QMetaObject::Connection shown =
            connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
                    [&boxes](QString text, QString informative) { boxes.append(text + QLatin1Char('|') + informative); });
        // Dismisses the error box, which would otherwise hold up the script; set up before the
        // call for that reason.
        zvtest::whenModal<QDialog>(&answering, [](QDialog *dialog) { dialog->reject(); });
        run(QStringLiteral("gui.saveOption(name, 0);"));
        disconnect(shown);
        // Both copies keep the 50000: the refused value must reach neither the memory nor the
        // database.
        QCOMPARE(run(QStringLiteral("gui.getOption(name)")).toInt32(), 50000);
        QCOMPARE(objectDataHelper->loadOptionsValues(1, false, &ok).value(option).toInt(), 50000);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("Значение параметра не сохранено|Параметр «"))
                     && boxes.first().contains(QStringLiteral("введено «0»")),
                 qPrintable(boxes.first()));
        // Nor does a value typed into changeOption that the option cannot
        // take come into force: the box names it as well.
        boxes.clear();
        const QMetaObject::Connection typedShown =
            connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
                    [&boxes](QString text, QString informative) { boxes.append(text + QLatin1Char('|') + informative); });
        answer(QStringLiteral("-1"), true);
        // Two dialogs follow each other here, first the input and then the error box. QInputDialog
        // is a QDialog too, so without the condition this handler could take the input dialog and
        // cancel it before "-1" was accepted.
        zvtest::whenModal<QDialog>(
            &answering, [](QDialog *dialog) { return !qobject_cast<QInputDialog *>(dialog); },
            [](QDialog *dialog) { dialog->reject(); });
        run(QStringLiteral("gui.changeOption(name);"));
        disconnect(typedShown);
        // The offered value is 50000 again, another sign that the refused 0 did not come into
        // force.
        QCOMPARE(label, QStringLiteral("Редактирование опции|Значение опции:|50000"));
        QCOMPARE(run(QStringLiteral("gui.getOption(name)")).toInt32(), 50000);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(QStringLiteral("введено «-1»")), qPrintable(boxes.first()));
        // Puts back the value from before the test. The 50000 stored for user 1 remains in the
        // database.
        objectHelper->setOptionValue(option, before);
    }

    // A form's data source and a dictionary-link field edit as scripts see
    // them: the conditions, binds, orders and types of the query, the data
    // units, and the linked dictionary's unit holding the record the edit
    // points to.
    void scriptReachesDataSourcesAndLinkedUnits()
    {
        ObjectWidget *form = zvformtest::buildForm(
            QStringLiteral("<widget class=\"baseBoxLayout\" name=\"form\">"
                           "<dataSource class=\"baseDataSource\" name=\"stores\"/></widget>"));
        QVERIFY(form);
        auto *source = qobject_cast<BaseDataSource *>(form->findObjectInChildObjects(QStringLiteral("stores")));
        QVERIFY(source);
        // The alias is looked up as a "dict_table" below "dict_tables"; the source gets its
        // dictionary before the form is refreshed.
        source->setObjectInfo(objectHelper->getObjectByAlias(QStringLiteral("Склады"),
                                                             ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                                             ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))));
        form->refreshObject();
        // The arguments hold more than the query keeps: QString() entries among the conditions and
        // types, two binds of one name and a placeholder in the order. The comparisons below show
        // what a script reads back.
        source->select(QStringList{QString(), QStringLiteral("Склады.Наименование LIKE :pattern"), QString()},
                       QList<QueryBindValue>{QueryBindValue(QStringLiteral("pattern"), QStringLiteral("Склад%")),
                                             QueryBindValue(QStringLiteral("pattern"), QStringLiteral("Склад С%"))},
                       QStringList{QStringLiteral("@tableMetaAlias@.Наименование DESC")},
                       QStringList{QString(), QStringLiteral("string")}, QStringLiteral("script"));

        QScriptEngine engine;
        engine.globalObject().setProperty(QStringLiteral("scriptHelper"), engine.newQObject(scriptHelper));
        engine.globalObject().setProperty(QStringLiteral("stores"), engine.newQObject(source));
        engine.evaluate(QStringLiteral("var gui = scriptHelper.getModule(\"objectGuiHelper\");"));
        const auto text = [&engine](const QString &program) { return engine.evaluate(program).toString(); };
        // One entry without separators: the QString() entries around the condition are gone.
        QCOMPARE(text(QStringLiteral("gui.getWhereConditionsForDataSource(stores).join(\"|\")")),
                 QStringLiteral("Склады.Наименование LIKE :pattern"));
        // Of two binds of one name the later wins.
        QCOMPARE(text(QStringLiteral("gui.getBindValuesForDataSource(stores).pattern")), QStringLiteral("Склад С%"));
        // The placeholder @tableMetaAlias@ has been replaced by the dictionary's alias.
        QCOMPARE(text(QStringLiteral("gui.getSortOrdersForDataSource(stores).join(\"|\")")),
                 QStringLiteral("Склады.Наименование DESC"));
        QCOMPARE(text(QStringLiteral("gui.getFieldTypesForDataSource(stores).join(\"|\")")), QStringLiteral("string"));
        // Checked first, because two null pointers would also compare equal in the next step.
        QVERIFY(source->getObjectDataUnit());
        QCOMPARE(engine.evaluate(QStringLiteral("gui.getContentDataUnitForDataSource(stores)")).toQObject(),
                 source->getObjectDataUnit());
        // A plain script object is no data source; the answer is undefined.
        QVERIFY(engine.evaluate(QStringLiteral("gui.getWhereConditionsForDataSource({})")).isUndefined());

        // The goods' parent: a link to the goods themselves.
        ObjectDataUnit *goods = objectDataHelper->getContentDataUnit(
            objectHelper->getObjectByAlias(QStringLiteral("Номенклатура"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))),
            ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo(QStringLiteral("forLinkTest")));
        QVERIFY(goods);
        // The fields are read from the unit after this refresh.
        goods->refresh(false);
        FieldInfo parent = goods->getObjectField(QStringLiteral("ИдентификаторРодительскойЗаписи"));
        QVERIFY(!parent.isEmpty());
        const quint64 group = value(QStringLiteral("SELECT min(id) FROM s_content.dict_goods")).toULongLong();
        const int all = value(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")).toInt();
        // More than one record is needed, or the loop below could not tell a unit with one record
        // from a unit with all of them.
        QVERIFY(group > 0 && all > 1);
        // Two passes: 0 stands for an edit without a value, whose linked unit has to hold all the
        // goods; the second id has to give a unit with just that record.
        for (const quint64 held : {quint64(0), group}) {
            // An invalid QVariant, not the number 0, is what makes the edit empty.
            parent.currentValue = held == 0 ? QVariant() : QVariant::fromValue(held);
            FieldEdit *edit = FieldEditCreator::createFieldEdit(parent, nullptr, nullptr, false);
            // The edit class follows from the field: a link to a dictionary must give this one.
            QVERIFY(qobject_cast<FieldDictTextEdit *>(edit));
            edit->setField(parent);
            engine.globalObject().setProperty(QStringLiteral("edit"), engine.newQObject(edit));
            auto *unit = qobject_cast<ObjectDataUnit *>(
                engine.evaluate(QStringLiteral("gui.getLinkedContentDataUnitForFieldEdit(edit)")).toQObject());
            QVERIFY(unit);
            if (held == 0) {
                QCOMPARE(unit->getDataItemsCount(), all);
            } else {
                QCOMPARE(unit->getDataItemsCount(), 1);
                QCOMPARE(unit->getObjectDataItem(0, 1).getId(), held);
            }
            // Setting an invalid QScriptValue removes the property, so no script name refers to
            // the edit when it is deleted in the next step.
            engine.globalObject().setProperty(QStringLiteral("edit"), QScriptValue());
            delete edit;
        }
        objectDataHelper->deleteObjectDataUnit(goods, false, true);
        // The same before the form goes, and the data source with it.
        engine.globalObject().setProperty(QStringLiteral("stores"), QScriptValue());
        objectGuiHelper->deleteObject(form);
    }

    // Two link edits of one dictionary (a supplier and a buyer, say): each
    // one's linked unit holds its own record, also after the other's was
    // read; the program's own unit of that dictionary keeps its rows; a
    // unit goes with its edit.
    void linkedUnitsOfTwoEditsAreTheirOwn()
    {
        QScriptEngine engine;
        engine.globalObject().setProperty(QStringLiteral("scriptHelper"), engine.newQObject(scriptHelper));
        engine.evaluate(QStringLiteral("var gui = scriptHelper.getModule(\"objectGuiHelper\");"));
        const ObjectHelper::ObjectInfo dictionary = objectHelper->getObjectByAlias(
            QStringLiteral("Номенклатура"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        // This unit serves to get the description of the link field. It is requested with an
        // object info of its own, "forLinkTest", while the program's unit below is requested with
        // an empty one.
        ObjectDataUnit *fields = objectDataHelper->getContentDataUnit(dictionary, ObjectHelper::ObjectInfo(),
                                                                      ObjectHelper::ObjectInfo(QStringLiteral("forLinkTest")));
        QVERIFY(fields);
        fields->refresh(false);
        FieldInfo parent = fields->getObjectField(QStringLiteral("ИдентификаторРодительскойЗаписи"));
        QVERIFY(!parent.isEmpty());
        ObjectDataUnit *program = objectDataHelper->getContentDataUnit(dictionary, ObjectHelper::ObjectInfo(),
                                                                       ObjectHelper::ObjectInfo());
        QVERIFY(program);
        program->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
        // The row count to compare with later: reading the linked units must not narrow this unit
        // down to one record.
        const int all = program->getDataItemsCount();
        const QList<quint64> held{value(QStringLiteral("SELECT min(id) FROM s_content.dict_goods")).toULongLong(),
                                  value(QStringLiteral("SELECT max(id) FROM s_content.dict_goods")).toULongLong()};
        // The two edits need different records, and the full count must differ from the single row
        // expected of a linked unit.
        QVERIFY(all > 2 && held.at(0) != held.at(1));
        QList<FieldEdit *> edits;
        for (int i = 0; i < held.size(); ++i) {
            // The field description is reused for both edits; only its current value changes
            // before each one is created.
            parent.currentValue = QVariant::fromValue(held.at(i));
            FieldEdit *edit = FieldEditCreator::createFieldEdit(parent, nullptr, nullptr, false);
            QVERIFY(qobject_cast<FieldDictTextEdit *>(edit));
            edit->setField(parent);
            edits << edit;
            engine.globalObject().setProperty(QStringLiteral("edit%1").arg(i), engine.newQObject(edit));
        }
        const auto unitOf = [&engine](const QString &name) {
            return qobject_cast<ObjectDataUnit *>(engine.evaluate(name).toQObject());
        };
        // Both units are fetched before either is checked. If the edits shared a unit, the second
        // call would have replaced the first one's record by then.
        engine.evaluate(QStringLiteral("var first = gui.getLinkedContentDataUnitForFieldEdit(edit0);"
                                       "var second = gui.getLinkedContentDataUnitForFieldEdit(edit1);"));
        // QPointers, so that the end of the test can see the units disappear together with their
        // edits.
        const QPointer<ObjectDataUnit> first = unitOf(QStringLiteral("first"));
        const QPointer<ObjectDataUnit> second = unitOf(QStringLiteral("second"));
        QVERIFY(first && second);
        QCOMPARE(first->getDataItemsCount(), 1);
        QCOMPARE(first->getObjectDataItem(0, 1).getId(), held.at(0));
        QCOMPARE(second->getDataItemsCount(), 1);
        QCOMPARE(second->getObjectDataItem(0, 1).getId(), held.at(1));
        QCOMPARE(program->getDataItemsCount(), all);
        // The same edit asked again: its own unit, read again.
        QCOMPARE(unitOf(QStringLiteral("gui.getLinkedContentDataUnitForFieldEdit(edit0)")), first.data());
        QCOMPARE(first->getObjectDataItem(0, 1).getId(), held.at(0));
        // Both names are removed from the engine before the edits they refer to are deleted.
        engine.globalObject().setProperty(QStringLiteral("edit0"), QScriptValue());
        engine.globalObject().setProperty(QStringLiteral("edit1"), QScriptValue());
        qDeleteAll(edits);
        // Not polled: the units have to be gone as soon as the edits are deleted.
        QVERIFY(!first);
        QVERIFY(!second);
        // These two units were requested by the test itself and do not go with an edit, so it
        // hands them back here.
        objectDataHelper->deleteObjectDataUnit(program, false, true);
        objectDataHelper->deleteObjectDataUnit(fields, false, true);
    }

    // Deleting a part of a live form (a script may) takes that part only:
    // the form's data units and its script engine stay with the rest of the
    // form, which still uses them. Deleting the form releases its units.
    void deletingAPartLeavesTheFormItsUnitsAndEngine()
    {
        ObjectWidget *form = zvformtest::buildForm(
            QStringLiteral("<widget class=\"baseBoxLayout\" name=\"form\">"
                           "<widget class=\"baseLabel\" name=\"caption\"/>"
                           "<dataSource class=\"baseDataSource\" name=\"stores\"/></widget>"));
        QVERIFY(form);
        auto *source = qobject_cast<BaseDataSource *>(form->findObjectInChildObjects(QStringLiteral("stores")));
        QVERIFY(source);
        source->setObjectInfo(objectHelper->getObjectByAlias(QStringLiteral("Склады"),
                                                             ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                                             ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))));
        form->refreshObject();
        // QPointers let the checks after each deletion see whether the unit and the engine still
        // exist.
        const QPointer<ObjectDataUnit> unit = source->getObjectDataUnit();
        QVERIFY(unit);
        const QPointer<QScriptEngine> engine = form->getScriptEngine();
        QVERIFY(engine);
        ObjectBase *caption = form->findObjectInChildObjects(QStringLiteral("caption"));
        QVERIFY(caption);

        objectGuiHelper->deleteObject(caption);
        QVERIFY(!form->findObjectInChildObjects(QStringLiteral("caption")));
        // An engine released just after: once it is gone, an engine released
        // with the part would be gone too.
        const QPointer<QScriptEngine> released = scriptHelper->createScriptEngine(true);
        scriptHelper->deleteScriptEngine(released);
        QTRY_VERIFY(!released);
        // Still there, and still the one the source uses: a fresh unit in its place would fail the
        // next comparison.
        QVERIFY(unit);
        QCOMPARE(source->getObjectDataUnit(), unit.data());
        QVERIFY(engine);
        // The engine has to be usable, not merely alive, so it computes something.
        QCOMPARE(engine->evaluate(QStringLiteral("6 * 7")).toInt32(), 42);

        objectGuiHelper->deleteObject(form);
        // Checked right after the deletion: the unit has to be released within the call.
        QVERIFY(!unit);
    }

    // The columns' header follows the field groups as the metadata nests
    // them: the outer group over the inner one over its fields, each group
    // merged over its columns; the other fields reach down to the last
    // header row.
    void exportHeaderFollowsNestedFieldGroups()
    {
        const QString path = m_dir.filePath(QStringLiteral("goods.xlsx"));
        // The export offers to show or open the file: "Продолжить".
        const QMetaObject::Connection answers =
            connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this,
                    [](QString, int *result, QString, QString, QString, QStringList buttons, int, int, bool) {
                        *result = buttons.size() == 3 ? 2 : 0;
                    },
                    Qt::DirectConnection);
        // Cuts guiHelper off from the questions, so that the lambda above alone answers them;
        // connectHelpersSignals undoes this after the export.
        disconnect(systemUtils, nullptr, guiHelper, nullptr);
        // Called without ids, unlike the export of chosen stores.
        objectGuiHelper->exportToExcel(QStringLiteral("Номенклатура"), path);
        disconnect(answers);
        guiHelper->connectHelpersSignals(QVariantMap());
        QVERIFY(QFile::exists(path));
        QString output;
        // guiHelper has its connections back by now, so skipping leaves nothing undone.
        if (!runPython(QStringLiteral("import openpyxl"), {}, &output))
            QSKIP("python3-openpyxl is not installed");
        // Prints, in this order: the freeze position, sheet rows 3 to 6, the merged ranges sorted
        // as text, and the widths of columns A to D. The comparisons below pick their lines from
        // that order.
        QVERIFY(runPython(QStringLiteral("import sys, openpyxl\n"
                                         "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                         "print(ws.freeze_panes)\n"
                                         "for row in ws.iter_rows(min_row=3, max_row=6, values_only=True):\n"
                                         "    print('|'.join('' if v is None else str(v) for v in row))\n"
                                         "print(' '.join(sorted(str(r) for r in ws.merged_cells.ranges)))\n"
                                         "print(' '.join(str(ws.column_dimensions[c].width) for c in 'ABCD'))\n"),
                          {path}, &output));
        const QStringList lines = output.trimmed().split(QLatin1Char('\n'));
        // Freezing at A6 keeps rows 1 to 5 in view: two rows above the column header and its three
        // rows.
        QCOMPARE(lines.value(0), QStringLiteral("A6"));
        // Sheet rows 3 to 5. A merged range has its text in the top left cell and nothing in the
        // others. "Карточка" over A3:B3 therefore leaves B3 empty, and "Родитель" over C3:C5
        // leaves its column empty in the two rows below.
        QCOMPARE(lines.mid(1, 3), (QStringList{QStringLiteral("Карточка||Родитель|Это группа"),
                                               QStringLiteral("Основное|||"),
                                               QStringLiteral("Наименование|Цена||")}));
        // The last line but one. A3:B3 is the outer group and A4:B4 the inner one, each over its
        // two fields; C3:C5 and D3:D5 are the fields without a group, reaching down to the last
        // header row.
        QCOMPARE(lines.value(lines.size() - 2), QStringLiteral("A1:D1 A2:D2 A3:B3 A4:B4 C3:C5 D3:D5"));
        // The demo's fields state no width: their columns get the width a
        // table view gives them (100 px), not a collapsed 0.
        QCOMPARE(lines.last(), QStringLiteral("14.0 14.0 14.0 14.0"));
    }

    // A stored file comes out of its large object byte for byte, saved
    // where the user chose, or opened from the temporary directory.
    void fileOfALargeObjectIsByteEqual()
    {
        // The pattern runs through the values 0 to 250 in a scattered order; the byte at index 9,
        // for example, is 279 % 251 = 28. Zero bytes and bytes above 127 are among them, so
        // treating the content as text would show up in the comparison.
        QByteArray content;
        for (int i = 0; i < 70000; ++i)
            content.append(char(i * 31 % 251));
        // Base64 carries the bytes through the SQL text, and the server decodes them. With 0 as
        // its first argument lo_from_bytea picks a free oid, which comes back as the result.
        const QString oid = value(QStringLiteral("SELECT lo_from_bytea(0, decode('%1', 'base64'))")
                                      .arg(QString::fromLatin1(content.toBase64())));
        QVERIFY(oid.toUInt() > 0);
        const quint64 upload = value(QStringLiteral("INSERT INTO s_content.dict_uploads (name, file_oid, file_type) "
                                                    "VALUES ('отчет.pdf', %1, 'pdf') RETURNING id")
                                         .arg(oid))
                                   .toULongLong();
        const QString target = m_dir.filePath(QStringLiteral("saved.pdf"));
        QStringList filters;
        QObject answering;
        // Set up before loadFile, which waits in the file dialog. The filters are copied while the
        // dialog exists, because it is gone when the call returns.
        zvtest::whenModal<QFileDialog>(&answering, [&target, &filters](QFileDialog *dialog) {
            filters = dialog->nameFilters();
            zvtest::answerFileDialog(dialog, target);
        });
        objectGuiHelper->loadFile(upload);
        // The first filter comes from the record's file_type, "pdf".
        QCOMPARE(filters, (QStringList{QStringLiteral("Файлы pdf (*.pdf)"), QStringLiteral("Все файлы (*.*)")}));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), content);

        OpenedUrls opened;
        // Takes over URLs of the scheme "file", so openFile hands its file to this object and no
        // desktop program is started. The handler is removed right after the call, since it points
        // to a local object.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        objectGuiHelper->openFile(upload);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(opened.urls.size(), 1);
        QFile temporary(opened.urls.first().toLocalFile());
        // Opening works on a copy in the temporary directory, not on the file saved above.
        QVERIFY(temporary.fileName().startsWith(systemUtils->getTmpDir(true)));
        QVERIFY(temporary.open(QIODevice::ReadOnly));
        QCOMPARE(temporary.readAll(), content);
        // Upload 0 does nothing.
        objectGuiHelper->openFile(0, QStringLiteral("x.pdf"), oid.toUInt());
    }

    // A stored file whose name is long (130 Cyrillic letters: 260 bytes)
    // still gives files the file system takes: the template report's
    // document and the opened file, cut before their uuid and extension.
    void longStoredNamesGiveFilesThatCanBeMade()
    {
        ControllerStandIn controller;
        // U+0416 takes two bytes in UTF-8. The usual Linux file systems allow 255 bytes for a
        // name, so the full 260 could not be created.
        const QString longName = QString(130, QChar(0x0416));
        QByteArray content("содержимое файла");
        const QString oid = value(QStringLiteral("SELECT lo_from_bytea(0, decode('%1', 'base64'))")
                                      .arg(QString::fromLatin1(content.toBase64())));
        const QString upload = value(QStringLiteral("INSERT INTO s_content.dict_uploads (name, file_oid, file_type) "
                                                    "VALUES ('%1.odt', %2, 'odt') RETURNING id")
                                         .arg(longName, oid));
        const QString templateId = value(QStringLiteral("INSERT INTO s_content.dict_print_templates (name, template_file) "
                                                        "VALUES ('Длинная', %1) RETURNING id").arg(upload));
        objectGuiHelper->showReportsFromTemplates(
            QVariantList{QVariantMap{{QStringLiteral("idObject"), 7}, {QStringLiteral("idReport"), templateId.toULongLong()},
                                     {QStringLiteral("objectTableAlias"), QStringLiteral("Склады")},
                                     {QStringLiteral("viewObject"), QStringLiteral("Склад Юг")}}});
        const auto document = findPropertyAs<ObjectQVariantProperty>(controller.lastProperties,
                                                                     QStringLiteral("offlineFileName"));
        QVERIFY(document);
        const QString path = document->value.toString();
        QCOMPARE(QFileInfo(path).absolutePath(), systemUtils->getTmpDir(true));
        // The first 100 letters take 200 bytes, which leaves 55 for what follows. The extension
        // has to survive the cut, so it is checked as well.
        QVERIFY2(QFileInfo(path).fileName().startsWith(longName.left(100)) && path.endsWith(QStringLiteral(".odt")),
                 qPrintable(path));
        QFile made(path);
        // Opening for writing is the real proof that the file system accepts the name; the empty
        // file is removed again.
        QVERIFY2(made.open(QIODevice::WriteOnly), qPrintable(made.errorString()));
        made.remove();

        OpenedUrls opened;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        // The second way from a stored name to a file; here the helper creates the file itself,
        // and its content is compared too.
        objectGuiHelper->openFile(upload.toULongLong());
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(opened.urls.size(), 1);
        QFile temporary(opened.urls.first().toLocalFile());
        QVERIFY2(QFileInfo(temporary).fileName().startsWith(longName.left(100)) && temporary.fileName().endsWith(".odt"),
                 qPrintable(temporary.fileName()));
        QVERIFY(temporary.open(QIODevice::ReadOnly));
        QCOMPARE(temporary.readAll(), content);
    }

    // The favourites of the current user, or those without a user when
    // nobody is logged in.
    void favouritesOfTheUser()
    {
        QString alias = QStringLiteral("Склады");
        // Gives two flags as "use/is": whether the table has favourites at all and whether this
        // record is one. QString::arg writes a bool as 1 or 0, so "1/0" means that the table has
        // them but the record is not among them.
        const auto presence = [&alias]() {
            const QVariantMap map = objectGuiHelper->presenceInFavorites(alias, 2, QStringLiteral("dict_item"));
            return QStringLiteral("%1/%2").arg(map.value(QStringLiteral("tableUseFavorites")).toBool())
                .arg(map.value(QStringLiteral("tableIsFavorites")).toBool());
        };
        QCOMPARE(presence(), QStringLiteral("1/0"));
        // Belongs to user 1, who is logged in, and names record 2, the one that presence asks
        // about.
        value(QStringLiteral("INSERT INTO s_content.dict_favorites (name, user_id, object_purpose, object_id, object_alias) "
                             "VALUES ('Склад Север', 1, 'dict_item', 2, 'Склады') RETURNING id"));
        QCOMPARE(presence(), QStringLiteral("1/1"));
        // The variable handed to the call still has to hold the same alias afterwards.
        QCOMPARE(alias, QStringLiteral("Склады"));
        UserInfo user = globalProjectSettings.getUser();
        // With nobody logged in, the favourite of user 1 must no longer count, hence "1/0" again.
        // The next row has no user_id and brings back "1/1".
        user.id = 0;
        globalProjectSettings.setUser(user);
        QCOMPARE(presence(), QStringLiteral("1/0"));
        value(QStringLiteral("INSERT INTO s_content.dict_favorites (name, object_purpose, object_id, object_alias) "
                             "VALUES ('Склад Север', 'dict_item', 2, 'Склады') RETURNING id"));
        QCOMPARE(presence(), QStringLiteral("1/1"));
        // The user is global, so it is set back for the functions that follow.
        user.id = 1;
        globalProjectSettings.setUser(user);
    }

    // A store prints through the mapping of "Склады": one report row runs
    // the report executor with the record as "Вариант" and "Документ"; two
    // rows ask which to run.
    void printFormsOfARecord()
    {
        ControllerStandIn controller;
        const quint64 store = value(QStringLiteral("SELECT id FROM s_content.dict_stores WHERE name = 'Склад Юг'")).toULongLong();
        const ObjectHelper::ObjectInfo record(QStringLiteral("dict_item"), store, 0, QVariantMap());
        const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(
            QStringLiteral("Склады"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        // The mapping rows below are found by this alias, in their column dict_alias.
        QCOMPARE(objectHelper->fillObjectAlias(record, table, false, DBUtils::defaultConnectionName), QStringLiteral("Склады"));
        // The demo prints stores with an office template; this test maps
        // reports of its own.
        QVERIFY(objectGuiHelper->presencePrintForms(record, table));
        // From here on the mapping of "Склады" holds just the rows that this test adds, so their
        // number decides between printing directly and asking.
        value(QStringLiteral("DELETE FROM s_content.dict_print_form_mapping WHERE dict_alias = 'Склады' RETURNING id"));
        QVERIFY(!objectGuiHelper->presencePrintForms(record, table));
        const QString report = value(QStringLiteral("INSERT INTO s_content.dict_reports (name, alias) "
                                                    "VALUES ('Карточка склада', 'КарточкаСклада') RETURNING id"));
        // print_form_1 holds the id of a report; the rows for templates further down use
        // print_form_2 instead.
        value(QStringLiteral("INSERT INTO s_content.dict_print_form_mapping (dict_alias, print_form_1, report_alias) "
                             "VALUES ('Склады', %1, 'КарточкаСклада') RETURNING id").arg(report));
        QVERIFY(objectGuiHelper->presencePrintForms(record, table));
        // With a single row there is nothing to choose: no dialog is expected, and none is
        // answered here.
        objectGuiHelper->showReport(record, table);
        QCOMPARE(controller.lastOperation, QStringLiteral("GET"));
        QCOMPARE(controller.propertyNames(), QStringList{QStringLiteral("reportListReports")});
        const QVariantMap list = findPropertyAs<ObjectQVariantProperty>(controller.lastProperties,
                                                                        QStringLiteral("reportListReports"))->value.toMap();
        // Run directly, the report has the key "1"; one chosen in the dialog comes under "0001"
        // further down.
        const QVariantMap definition = list.value(QStringLiteral("1")).toMap();
        QCOMPARE(definition.value(QStringLiteral("idReport")).toString(), report);
        // The parameter describes the printed record by its id, the alias of its table and its
        // display text.
        const QVariantMap parameter = definition.value(QStringLiteral("parameters")).toMap().value(QStringLiteral("Документ")).toMap();
        QCOMPARE(parameter.value(QStringLiteral("idObject")).toULongLong(), store);
        QCOMPARE(parameter.value(QStringLiteral("objectTableAlias")).toString(), QStringLiteral("Склады"));
        QCOMPARE(parameter.value(QStringLiteral("viewObject")).toString(), QStringLiteral("Склад Юг"));

        // Four rows, two reports and two office templates (the one field
        // "ИмяПсевдонима" links either): the dialog, sorted by the linked
        // form's name, a template with its type's picture; the user takes
        // the last.
        const QString other = value(QStringLiteral("INSERT INTO s_content.dict_reports (name, alias) "
                                                   "VALUES ('Акт склада', 'АктСклада') RETURNING id"));
        value(QStringLiteral("INSERT INTO s_content.dict_print_form_mapping (dict_alias, print_form_1, report_alias) "
                             "VALUES ('Склады', %1, 'АктСклада') RETURNING id").arg(other));
        // A small picture made here and stored as a base64 PNG, the form in which the picture
        // column is filled.
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        const QString type = value(QStringLiteral("INSERT INTO s_content.dict_template_types (name, picture) "
                                                  "VALUES ('Таблица', '%1') RETURNING id").arg(QString::fromLatin1(png.toBase64())));
        const QString form = value(QStringLiteral("INSERT INTO s_content.dict_print_templates (name, template_type) "
                                                  "VALUES ('Бланк склада', %1) RETURNING id").arg(type));
        value(QStringLiteral("INSERT INTO s_content.dict_print_form_mapping (dict_alias, print_form_2, report_alias) "
                             "VALUES ('Склады', %1, 'БланкСклада') RETURNING id").arg(form));
        // A template whose type has no picture shows the theme's default
        // image.
        const QString plainType = value(QStringLiteral("INSERT INTO s_content.dict_template_types (name) "
                                                       "VALUES ('Текст') RETURNING id"));
        const QString plainForm = value(QStringLiteral("INSERT INTO s_content.dict_print_templates (name, template_type) "
                                                       "VALUES ('Ведомость склада', %1) RETURNING id").arg(plainType));
        value(QStringLiteral("INSERT INTO s_content.dict_print_form_mapping (dict_alias, print_form_2, report_alias) "
                             "VALUES ('Склады', %1, 'ВедомостьСклада') RETURNING id").arg(plainForm));
        QStringList shown;
        QList<bool> withIcon;
        QVariantMap templateEntry;
        QSize dialogSize;
        QObject answering;
        // Accepts a dialog only when the tree is there and its first item has children, so the
        // answer does not start on another dialog or on a list that is still empty.
        const auto reportChoice = [](QDialog *shown) {
            auto *tree = shown->findChild<QTreeWidget *>(QStringLiteral("listReportPrintTreeWidget"));
            return tree && tree->topLevelItem(0) && tree->topLevelItem(0)->childCount() > 0;
        };
        // Everything is copied while the dialog exists; the comparisons follow after showReport
        // has returned.
        zvtest::whenModal<QDialog>(&answering, reportChoice, [&](QDialog *dialog) {
            dialogSize = dialog->size();
            auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("listReportPrintTreeWidget"));
            QTreeWidgetItem *all = tree->topLevelItem(0);
            for (int i = 0; i < all->childCount(); ++i) {
                shown.append(all->child(i)->text(0));
                withIcon.append(!all->child(i)->icon(0).isNull());
            }
            // The second entry in the sorted list, "Бланк склада", which is a template; its data
            // is compared below.
            templateEntry = all->child(1)->data(0, Qt::UserRole).toMap();
            // The last entry, "Карточка склада"; the result must then contain this one alone.
            all->child(all->childCount() - 1)->setCheckState(0, Qt::Checked);
            dialog->accept();
        });
        objectGuiHelper->showReport(record, table);
        // Sorted by the names of the linked forms, although the rows were added in the order
        // "Карточка", "Акт", "Бланк", "Ведомость".
        QCOMPARE(shown, (QStringList{QStringLiteral("Акт склада"), QStringLiteral("Бланк склада"),
                                     QStringLiteral("Ведомость склада"), QStringLiteral("Карточка склада")}));
        // The same order as the names: the two reports at the ends have no icon, the two templates
        // between them have one.
        QCOMPARE(withIcon, (QList<bool>{false, true, true, false}));
        // A dialog without a parent takes its size from the primary screen.
        const QSize screen = QGuiApplication::primaryScreen()->availableSize();
        QCOMPARE(dialogSize, QSize(qMin(600, screen.width()), qMin(600, screen.height())));
        // The link came from print_form_2, so the entry is marked as a template. Its id is that of
        // the template, while nameReport is the mapping's report_alias and not the name shown in
        // the tree.
        QCOMPARE(templateEntry.value(QStringLiteral("typeReport")).toString(), QStringLiteral("СсылкаНаКонструкторШаблонов"));
        QCOMPARE(templateEntry.value(QStringLiteral("idReport")).toString(), form);
        QCOMPARE(templateEntry.value(QStringLiteral("nameReport")).toString(), QStringLiteral("БланкСклада"));
        const QVariantMap chosen = findPropertyAs<ObjectQVariantProperty>(controller.lastProperties,
                                                                          QStringLiteral("reportListReports"))->value.toMap();
        // One key, so the three entries that were not ticked are left out.
        QCOMPARE(chosen.keys(), QStringList{QStringLiteral("0001")});
        QCOMPARE(chosen.value(QStringLiteral("0001")).toMap().value(QStringLiteral("nameReport")).toString(),
                 QStringLiteral("КарточкаСклада"));
    }

    // A template report: its file, queries and parameters go to the template
    // executor; the document parameter gets the printed record, a template
    // that does not exist is skipped.
    void templateReportsCarryTheirDefinition()
    {
        ControllerStandIn controller;
        const QString upload = value(QStringLiteral("INSERT INTO s_content.dict_uploads (name, file_type) "
                                                    "VALUES ('накладная.odt', 'odt') RETURNING id"));
        const QString templateId = value(QStringLiteral("INSERT INTO s_content.dict_print_templates (name, template_file) "
                                                        "VALUES ('Накладная', %1) RETURNING id").arg(upload));
        value(QStringLiteral("INSERT INTO s_content.dict_print_template_queries (template_id, query_alias, is_head, query_text) "
                             "VALUES (%1, 'Шапка', true, 'ВЫБРАТЬ 1') RETURNING id").arg(templateId));
        // The middle part of the type, between the "#" signs, is the place for a record id and is
        // 0 here. The check below expects the printed record's id in it.
        value(QStringLiteral("INSERT INTO s_content.dict_print_template_params (template_id, name, param_alias, param_type) "
                             "VALUES (%1, 'Документ', 'ДОКУМЕНТ', 'Склады#0#x') RETURNING id").arg(templateId));
        const QVariantMap entry{{QStringLiteral("idObject"), 7}, {QStringLiteral("idReport"), templateId.toULongLong()},
                                {QStringLiteral("objectTableAlias"), QStringLiteral("Склады")},
                                {QStringLiteral("viewObject"), QStringLiteral("Склад Юг")}};
        // A copy of the entry with the id of a template that does not exist. It stands first in
        // the list, so skipping it must not keep the helper from the good entry after it.
        QVariantMap missing = entry;
        missing.insert(QStringLiteral("idReport"), 999999);
        objectGuiHelper->showReportsFromTemplates(QVariantList{missing, entry});
        QCOMPARE(controller.operations, 1);
        QCOMPARE(controller.propertyNames(),
                 (QStringList{"currentObjectId", "uploadId", "objectTableAlias", "templateTypeId", "requestsList",
                              "paramsList", "showParams", "showFileDialog", "offlineFileName"}));
        const auto property = [&controller](const char *name) {
            return findPropertyAs<ObjectQVariantProperty>(controller.lastProperties, QString::fromLatin1(name))->value;
        };
        QCOMPARE(property("currentObjectId").toString(), templateId);
        QCOMPARE(property("uploadId").toString(), upload);
        QCOMPARE(property("requestsList").toList().size(), 1);
        QCOMPARE(property("requestsList").toList().first().toMap().value(QStringLiteral("alias")).toString(),
                 QStringLiteral("Шапка"));
        const QVariantMap parameter = property("paramsList").toList().value(0).toMap();
        // The 0 of the stored type has become 7, the idObject of the entry; the parts around it
        // are unchanged. The same 7 is the default value, with the entry's viewObject as its
        // display text.
        QCOMPARE(parameter.value(QStringLiteral("param_type")).toString(), QStringLiteral("Склады#7#x"));
        QCOMPARE(parameter.value(QStringLiteral("default_value")).toULongLong(), 7ULL);
        QCOMPARE(parameter.value(QStringLiteral("default_view")).toString(), QStringLiteral("Склад Юг"));
        QCOMPARE(property("showParams").toBool(), false);
        // The document is named after the template file's display text and
        // a new uuid, in the process's temporary directory, with the stored
        // file's type as its extension.
        const QString temporary = systemUtils->getTmpDir(true);
        const QString path = property("offlineFileName").toString();
        QVERIFY2(path.startsWith(temporary + QStringLiteral("/накладная.odt_")) && path.endsWith(".odt"),
                 qPrintable(path));
        QCOMPARE(QFileInfo(path).absolutePath(), temporary);
        objectGuiHelper->showReportsFromTemplates(QVariantList{entry});
        const QString again = property("offlineFileName").toString();
        QVERIFY2(again.startsWith(temporary + QStringLiteral("/накладная.odt_")) && again.endsWith(".odt"),
                 qPrintable(again));
        // Same record, same template, but a new uuid: the second document must not take the place
        // of the first.
        QVERIFY(again != path);

        // A stored name with directories in it does not lead out of the
        // temporary directory.
        const QString hostile = value(QStringLiteral("INSERT INTO s_content.dict_uploads (name, file_type) "
                                                     "VALUES ('..\\..\\отчеты/../../акт.docx', 'docx') RETURNING id"));
        // Points the same template at the other file, so the entry from above can be used
        // unchanged.
        value(QStringLiteral("UPDATE s_content.dict_print_templates SET template_file = %1 WHERE id = %2 RETURNING id")
                  .arg(hostile, templateId));
        objectGuiHelper->showReportsFromTemplates(QVariantList{entry});
        const QString contained = property("offlineFileName").toString();
        QVERIFY2(contained.startsWith(temporary + QStringLiteral("/акт.docx_")) && contained.endsWith(".docx"),
                 qPrintable(contained));
        // The absolute path is compared as well, because a start that looks right could still be
        // followed by directories.
        QCOMPARE(QFileInfo(contained).absolutePath(), temporary);
    }

    // Closes the program's connection while m_db still exists; m_db goes later, with the test
    // object. The check covers a set-up that ended before dbUtils was created.
    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }
};

// The change to the private screen has to come before QApplication, which opens its display when
// it is constructed. The new process runs main from the top and passes through the first call
// because of the variable it inherited. The test object is declared after the application, so it
// is destroyed before it.
int main(int argc, char **argv)
{
    reexecUnderWindowManager(argc, argv);
    QApplication app(argc, argv);
    TestObjectGuiHelperWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_objectguihelperwindows.moc"
