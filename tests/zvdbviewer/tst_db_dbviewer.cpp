// The viewer controller on the demo database: its signal and slot table,
// the version warnings of the project settings, the update check without an
// update server, the notifications addressed to the user, the restart
// question after a metabase rebuild, the window position file and the main
// window of every menu type with its menu panels, and the menu bar each demo
// user is given.
#include "guicontroltestenv.h"

#include "dbviewerbasecontroller.h"
#include "formtestutil.h"
#include "log.h"
#include "navigation/baseobjectsource.h"
#include "navigation/collectionview.h"
#include "navigation/subsystemnavigationbar.h"
#include "objectdatahelper.h"
#include "objectbasetemplate.h"
#include "objectguihelper/objectguihelper.h"
#include "objecttemplateproperties.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "securityhelper.h"
#include "systemutils.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QMainWindow>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

namespace {

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

class TestViewerController : public DBViewerBaseController
{
    Q_OBJECT

public:
    TestViewerController()
        : DBViewerBaseController(QStringLiteral("1.2.0"), QStringLiteral("1.0.0.296"), QStringLiteral("ZVTest"),
                                 QStringLiteral("zvdbviewertest"), QStringLiteral("s_content_meta"))
    {
    }

    QStringList actions;
    QList<QVariantMap> actionParams;
    // Object operations are recorded; the application commands go on.
    void execAction(QString action, QVariantMap params) override
    {
        actions.append(action);
        actionParams.append(params);
    }
    // While set, the last step of the shutdown answers this and leaves the
    // helpers and the connection alone.
    int finishAnswer = -1;
    int finishedCalls = 0;
    bool destroyFinished() override
    {
        ++finishedCalls;
        if (finishAnswer >= 0)
            return finishAnswer != 0;
        return DBViewerBaseController::destroyFinished();
    }
    QList<QMenu *> subsystemMenus(DBSerial subsystemId) { return getMenuBarMainSubsystemMenuList(subsystemId); }
    void notify(const QString &channel, const QVariantMap &payload)
    {
        QMetaObject::invokeMethod(this, "notificationHandler", Q_ARG(QString, channel),
                                  Q_ARG(QSqlDriver::NotificationSource, QSqlDriver::OtherSource),
                                  Q_ARG(QVariantMap, payload));
    }
};

ObjectPropertyPointer findProperty(const ObjectPropertyList &list, const char *name)
{
    for (const ObjectPropertyPointer &property : list) {
        if (property && property->name == QLatin1String(name))
            return property;
    }
    return ObjectPropertyPointer();
}

// A short mark of an image's data: equal data, equal mark.
QString imageMark(const QVariant &data)
{
    if (data.isNull())
        return QStringLiteral("null");
    const QByteArray bytes = data.type() == QVariant::ByteArray ? data.toByteArray() : data.toString().toUtf8();
    if (bytes.isEmpty())
        return QStringLiteral("empty");
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(8));
}

// Everything the menu bar shows of a menu and what its actions carry to the
// controller, a line per menu and per entry in the bar's order.
void describeMenu(const QMenu *menu, const QString &path, QStringList &lines)
{
    lines << QStringLiteral("menu %1 icon=%2").arg(path, menu->icon().isNull() ? QStringLiteral("no") : QStringLiteral("yes"));
    for (QAction *action : menu->actions()) {
        if (QMenu *child = action->menu()) {
            describeMenu(child, path + QStringLiteral(" > ") + child->title(), lines);
            continue;
        }
        const QVariantMap params = action->property("logicParams").toMap();
        lines << QStringLiteral("item %1 > %2 | %3 | %4 %5 | child=%6 | params=%7 | image=%8 menu=%9 icon=%10")
                     .arg(path, action->text(), action->toolTip(), action->property("purpose").toString(),
                          action->property("id").toString(), action->property("execChildLogic").toString(),
                          params.isEmpty() ? QString()
                                           : QString::fromUtf8(QJsonDocument::fromVariant(params).toJson(
                                                 QJsonDocument::Compact)),
                          imageMark(action->property("imageData")), imageMark(action->property("menuImageData")),
                          action->icon().isNull() ? QStringLiteral("no") : QStringLiteral("yes"));
    }
}

} // namespace

class TestDbViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void signalAndSlotTable();
    void versionWarnings_data();
    void versionWarnings();
    void projectSettingsWithoutUpdateServer();
    void notificationsForTheUser();
    void rebuildQuestionAskedOnceAndAgain();
    void windowPositionFile_data();
    void windowPositionFile();
    void mainWindowWithMenuPanels();
    void userNameShownAsTyped_data();
    void userNameShownAsTyped();
    void mainWindowOfEachMenuType_data();
    void mainWindowOfEachMenuType();
    void unknownMenuTypeEndsTheStart();
    void menuBarOfEachUser_data();
    void menuBarOfEachUser();
    // Ends the session: the last test.
    void destroyAnswersItsLastStep_data();
    void destroyAnswersItsLastStep();

private:
    // The project's menu type in the database, read afresh by the program.
    bool setMenuType(const QString &menuType);

    zvtest::TestDatabase db{QStringLiteral("zvdbviewer")};
    TestViewerController *controller = nullptr;
};

void TestDbViewer::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(db, true, &error), qPrintable(error));
    controller = new TestViewerController();
    QVERIFY2(zvguicontroltest::startUp(controller, db, &error), qPrintable(error));
    // What the program's start-up does: the project settings file of the
    // storages, and the menu's subsystem when the user is connected.
    objectDataHelper->loadProjectSettings(QString());
    objectDataHelper->loadAdditionalProjectSettings(QStringLiteral("zvdbviewertest"));
}

void TestDbViewer::cleanupTestCase()
{
    if (controller) {
        controller->clearWindows();
        controller->destroyFinished();
    }
}

void TestDbViewer::signalAndSlotTable()
{
    const QMetaObject *meta = &DBViewerBaseController::staticMetaObject;
    const int offset = BaseGuiController::staticMetaObject.methodCount();
    QCOMPARE(meta->methodCount() - offset, 27);
    const char *const table[] = {"setUserName(QString)",
                                 "loadDefaultCollections()",
                                 "loadMenuBar(QList<QMenu*>)",
                                 "showBar()",
                                 "mainWindowClosed(QVariantMap&)",
                                 "applyMainWindowPosition(QVariantMap)",
                                 "showHelp()",
                                 "enableSecurity()",
                                 "enableDebugMode()",
                                 "enableUseScriptsFromFiles()",
                                 "enableSelectProject()",
                                 "enableSimpleMode()",
                                 "getSimpleModeName()",
                                 "showTemplatedMainWindow()",
                                 "keyPressed(int,int)",
                                 "executeObjectAction()",
                                 "onExitButtonClicked(bool)",
                                 "onExitButtonClicked()",
                                 "onLogoutButtonClicked(bool,bool)",
                                 "onLogoutButtonClicked(bool)",
                                 "onLogoutButtonClicked()",
                                 "onInfoButtonClicked()",
                                 "onHelpButtonClicked()",
                                 "onChangeThemeActionTriggered()",
                                 "onHideMenuBarActionTriggered()",
                                 "notificationHandler(QString,QSqlDriver::NotificationSource,QVariantMap)",
                                 "showExitQuestionOnMetaBaseCreated()"};
    for (int i = 0; i < 27; ++i)
        QCOMPARE(QString::fromLatin1(meta->method(offset + i).methodSignature()), QString::fromLatin1(table[i]));
    QCOMPARE(meta->method(offset + 4).parameterNames().value(0), QByteArray("sizeAndPosMap"));
    QCOMPARE(meta->method(offset + 2).parameterNames().value(0), QByteArray("mainMenuItems"));
    QCOMPARE(meta->method(offset).methodType(), QMetaMethod::Signal);
    QCOMPARE(meta->method(offset + 7).access(), QMetaMethod::Public);
    QCOMPARE(meta->method(offset + 15).access(), QMetaMethod::Private);
    QCOMPARE(QString::fromLatin1(meta->className()), QStringLiteral("DBViewerBaseController"));
}

void TestDbViewer::versionWarnings_data()
{
    QTest::addColumn<QString>("dbPlatform");
    QTest::addColumn<QString>("dbMeta");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("informative");
    const QString updateDb = utf8("Обновите базу данных до текущей версии программы.\n\n"
                                  "Дальнейшая работа невозможна, программа будет завершена.");
    const QString updateProgram = utf8("Обновите программу до текущей версии базы данных.\n\n"
                                       "Дальнейшая работа невозможна, программа будет завершена.");
    QTest::newRow("equal, fourth part not compared") << "1.2.0.7"
                                                     << "1.0.0.296" << QString() << QString();
    QTest::newRow("build of the metadata not compared") << "1.2.0"
                                                        << "1.0.0.1" << QString() << QString();
    QTest::newRow("platform missing in the database")
        << "" << "1.0.0.296"
        << utf8("Версия базы данных: <b>не определена</b> устарела по сравнению с версией программы: <b>1.2.0</b>")
        << updateDb;
    QTest::newRow("newer database platform")
        << "1.3.0" << "1.0.0.296"
        << utf8("Версия базы данных: <b>1.3.0</b> новее, чем версия программы: <b>1.2.0</b>") << updateProgram;
    QTest::newRow("both differ: the platform's warning")
        << "1.1.9" << "2.0.0"
        << utf8("Версия базы данных: <b>1.1.9</b> устарела по сравнению с версией программы: <b>1.2.0</b>")
        << updateDb;
    QTest::newRow("older metadata")
        << "1.2.0" << "0.9"
        << utf8("Версия базы данных <b>0.9</b> устарела по сравнению с версией программы <b>1.0.0.296</b>")
        << updateDb;
}

void TestDbViewer::versionWarnings()
{
    QFETCH(QString, dbPlatform);
    QFETCH(QString, dbMeta);
    QFETCH(QString, text);
    QFETCH(QString, informative);
    const QStringList warning =
        DBViewerBaseController::versionWarning(QStringLiteral("1.2.0"), dbPlatform, QStringLiteral("1.0.0.296"), dbMeta);
    QCOMPARE(warning.value(0), text);
    QCOMPARE(warning.value(1), informative);
}

void TestDbViewer::projectSettingsWithoutUpdateServer()
{
    zvguicontroltest::MessageRecorder recorder;
    zvtest::takeLogLines();
    QVERIFY(controller->loadProjectSettings());
    QCOMPARE(controller->getMenuType(), QStringLiteral("subsystems"));
    QVERIFY(!controller->getProjectTitle().isEmpty());
    // Equal versions: the check is left for after the main window, nothing
    // waited for here.
    QVERIFY(controller->isUpdateCheckPending());
    QVERIFY(!zvtest::takeLogLines().join(QLatin1Char('\n')).contains(
        QStringLiteral("DBViewerBaseController::checkHaveUpdates() enter")));
    // No update server in the options: the check starts nothing and lets a
    // version mismatch through without a word.
    QVERIFY(controller->checkHaveUpdates());
    db.query(QStringLiteral("UPDATE s_content_meta.t_project_settings SET platform_version = '0.1.0'"));
    QVERIFY(controller->loadProjectSettings());
    // A mismatch waits for the check's answer before it lets the start on.
    QVERIFY(!controller->isUpdateCheckPending());
    db.query(QStringLiteral("UPDATE s_content_meta.t_project_settings SET platform_version = '1.2.0'"));
    QVERIFY(recorder.errors.isEmpty());
    QVERIFY(recorder.questions.isEmpty());
    QVERIFY(zvtest::takeLogLines().join(QLatin1Char('\n')).contains(
        QStringLiteral("DBViewerBaseController::checkHaveUpdates() exit")));
}

void TestDbViewer::notificationsForTheUser()
{
    const auto insert = [this](quint64 recipient, const QString &name) {
        QString error;
        const QStringList rows = db.query(
            QStringLiteral("INSERT INTO s_content.dict_notifications (name, message, attributes, recipient) "
                           "VALUES ('%1', 'Текст: %1', '{}', %2) RETURNING id")
                .arg(name)
                .arg(recipient),
            &error);
        if (!error.isEmpty())
            qWarning() << error;
        return rows.value(0).toULongLong();
    };
    const QString alias = utf8("Уведомления");
    const quint64 mine = insert(1, QStringLiteral("Поставка"));
    const quint64 other = insert(5, QStringLiteral("Чужое"));
    QVERIFY(mine && other);
    const int before = objectGuiHelper->notificationCount();
    const auto payload = [&](const char *operation, const QString &table, quint64 id) {
        return QVariantMap{{QStringLiteral("alias"), table},
                           {QStringLiteral("operation"), QLatin1String(operation)},
                           {QStringLiteral("id_record"), QString::number(id)}};
    };
    // Other operations, other tables, another recipient, no record: nothing.
    controller->notify(QStringLiteral("HistoryChanged"), payload("UPDATE", alias, mine));
    controller->notify(QStringLiteral("HistoryChanged"), payload("DELETE", alias, mine));
    controller->notify(QStringLiteral("HistoryChanged"), payload("INSERT", utf8("Склады"), mine));
    controller->notify(QStringLiteral("HistoryChanged"), payload("INSERT", alias, other));
    controller->notify(QStringLiteral("HistoryChanged"), QVariantMap{{QStringLiteral("alias"), alias},
                                                                     {QStringLiteral("operation"), "INSERT"}});
    controller->notify(QStringLiteral("SomethingElse"), payload("INSERT", alias, mine));
    QCOMPARE(objectGuiHelper->notificationCount(), before);
    // The user's own: shown through "showNotification".
    controller->notify(QStringLiteral("HistoryChanged"), payload("INSERT", alias, mine));
    QCOMPARE(objectGuiHelper->notificationCount(), before + 1);
    NotificationWidget *shown = objectGuiHelper->getNotificationWidgets().last();
    bool found = false;
    for (QLabel *label : shown->findChildren<QLabel *>())
        found = found || label->text().contains(QStringLiteral("Текст: Поставка"));
    QVERIFY(found);
}

void TestDbViewer::rebuildQuestionAskedOnceAndAgain()
{
    zvguicontroltest::MessageRecorder recorder;
    recorder.answer = 1; // "Продолжить работу"
    DBViewerBaseController::rebuildQuestionInterval = 100;
    controller->notify(QStringLiteral("MetaBaseCreated"), QVariantMap());
    controller->notify(QStringLiteral("MetaBaseCreated"), QVariantMap());
    QCOMPARE(recorder.questions.size(), 1);
    QCOMPARE(recorder.questions.first(),
             utf8("База данных была перестроена!|Для продолжения корректной работы требуется перезапуск "
                  "приложения\nВ случае продолжения работы данный вопрос будет задан через 1 минуту"));
    QCOMPARE(recorder.questionButtons.first(),
             (QStringList{utf8("Завершить программу#default"), utf8("Продолжить работу#escape")}));
    // Asked again after the interval, one chain only.
    DBViewerBaseController::rebuildQuestionInterval = 3600000;
    QTRY_COMPARE_WITH_TIMEOUT(recorder.questions.size(), 2, 2000);
    QTest::qWait(300);
    QCOMPARE(recorder.questions.size(), 2);
}

void TestDbViewer::windowPositionFile_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("positioned");
    QTest::newRow("all four keys") << R"({"pos.x":10,"pos.y":20,"size.w":800,"size.h":600,"other":1})" << true;
    QTest::newRow("no height") << R"({"pos.x":10,"pos.y":20,"size.w":800})" << false;
    QTest::newRow("other case") << R"({"pos.X":10,"pos.y":20,"size.w":800,"size.h":600})" << false;
    QTest::newRow("not JSON") << "pos.x=10" << false;
    QTest::newRow("empty object") << "{}" << false;
}

void TestDbViewer::windowPositionFile()
{
    QFETCH(QString, json);
    QFETCH(bool, positioned);
    QVERIFY(systemUtils->writeTextToFile(DBViewerBaseController::windowSettingsFileName(), json, true));
    ObjectPropertyList properties;
    controller->readPositionSetting(properties);
    QCOMPARE(properties.size(), positioned ? 3 : 0);
    if (positioned) {
        const auto geometry = qSharedPointerObjectCast<ObjectGeometryProperty>(findProperty(properties, "geometry"));
        QVERIFY(geometry);
        QCOMPARE(geometry->getRect(), QRect(10, 20, 800, 600));
        QCOMPARE(findProperty(properties, "width")->toVariant().toInt(), 800);
        QCOMPARE(findProperty(properties, "height")->toVariant().toInt(), 600);
    }
    QFile::remove(DBViewerBaseController::windowSettingsFileName());
}

void TestDbViewer::mainWindowWithMenuPanels()
{
    QVERIFY(controller->loadProjectSettings());
    QSignalSpy names(controller, &DBViewerBaseController::setUserName);
    QVERIFY(controller->createGui());
    ObjectWidget *window = controller->getMainWindowObject();
    QVERIFY(window && window->getWidget());
    QVERIFY(window->getWidget()->isVisible());
    QCOMPARE(window->getWidget()->window()->windowTitle(),
             controller->getProjectTitle() + utf8(", пользователь - admin"));
    // The user's name from the users dictionary.
    QCOMPARE(names.count(), 1);
    QVERIFY(!names.first().first().toString().isEmpty());
    // The subsystem menus of the menu bar.
    QStringList menus;
    for (QMenu *menu : controller->getMenuList())
        menus << menu->title();
    // A section without elements has no menu; "Сервис" has the plan of works,
    // the report designer, the search and the service exports.
    QCOMPARE(menus, (QStringList{utf8("Справочники"), utf8("Склад"), utf8("Администрирование"), utf8("Сервис")}));
    // The panels list the menu's subsystems; a subsystem becomes the current
    // element, a dictionary goes to the controller as "GET".
    auto *panel = qobject_cast<CollectionView *>(window->findObjectInChildObjects(utf8("ПанельМеню")));
    auto *bar = qobject_cast<SubsystemNavigationBar *>(window->findObjectInChildObjects(utf8("ПанельНавигации")));
    QVERIFY(panel && bar);
    QCOMPARE(panel->itemsCount(), 4);
    QCOMPARE(bar->headersCount(), 1);
    QTest::qWait(100);
    zvformtest::savePng(window->getWidget()->window(), QStringLiteral("dbviewer-main-window"));
    // "Скрыть меню" hides the menu bar; F2 in the window brings it back
    // (and hides it again).
    auto *mainWindow = qobject_cast<QMainWindow *>(window->getWidget()->window());
    QVERIFY(mainWindow && mainWindow->menuBar());
    QVERIFY(mainWindow->menuBar()->isVisible());
    // The bar's own menus ("Файл", "Помощь"): every entry there, its icon
    // set when the menu opens.
    {
        QMap<QString, QMenu *> own;
        for (QAction *entry : mainWindow->menuBar()->actions()) {
            if (entry->menu())
                own.insert(entry->menu()->title(), entry->menu());
        }
        QMenu *file = own.value(utf8("Файл"));
        QMenu *help = own.value(utf8("Помощь"));
        QVERIFY(file && help);
        const auto entries = [](QMenu *menu) {
            QStringList texts;
            for (QAction *action : menu->actions())
                texts << action->text() + (action->icon().isNull() ? QString() : QStringLiteral(" (icon)"));
            return texts;
        };
        QVERIFY(QMetaObject::invokeMethod(help, "aboutToShow"));
        QCOMPARE(entries(help), (QStringList{utf8("Справка (icon)"), utf8("О Программе (icon)")}));
        file->popup(mainWindow->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitFor([file] { return file->isVisible(); }, 2000));
        QCOMPARE(entries(file), (QStringList{utf8("Изменить тему (icon)"), utf8("Скрыть меню (вернуть: F2)"),
                                             utf8("Завершение работы (icon)")}));
        file->hide();
    }
    QVERIFY(QMetaObject::invokeMethod(controller, "onHideMenuBarActionTriggered"));
    QVERIFY(!mainWindow->menuBar()->isVisible());
    QTest::keyClick(mainWindow, Qt::Key_F2);
    QVERIFY(mainWindow->menuBar()->isVisible());
    QTest::keyClick(mainWindow, Qt::Key_F2);
    QVERIFY(!mainWindow->menuBar()->isVisible());
    QTest::keyClick(mainWindow, Qt::Key_F2);
    QVERIFY(mainWindow->menuBar()->isVisible());
    // F1 asks for the main window's help in this menu type too, whatever
    // the modifiers held.
    // (The help window itself is not opened here: its receivers are let go
    // first, the signal alone is counted.)
    {
        QObject::disconnect(controller, SIGNAL(showHelp()), nullptr, nullptr);
        QSignalSpy help(controller, SIGNAL(showHelp()));
        // Whatever the modifiers.
        int count = 0;
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
              Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
            QTest::keyClick(mainWindow, Qt::Key_F1, modifiers);
            QCOMPARE(help.count(), ++count);
        }
    }
    // Escape and the window's close go through the exit question: the
    // window's settings are written first, "Exit" is asked for with the
    // question, and the window does not close by itself.
    {
        const QString settings = DBViewerBaseController::windowSettingsFileName();
        QFile::remove(settings);
        controller->actions.clear();
        controller->actionParams.clear();
        QTest::keyClick(mainWindow, Qt::Key_Escape);
        QCOMPARE(controller->actions, QStringList{QStringLiteral("Exit")});
        QCOMPARE(controller->actionParams.first().value(QStringLiteral("isShowExitDialog")), QVariant(true));
        // The form keeps its window's place under the window's name.
        QVERIFY(systemUtils->variantMapFromJson(systemUtils->readTextFromFile(settings, QString()))
                    .value(utf8("ГлавноеОкно"))
                    .toMap()
                    .contains(QStringLiteral("pos.x")));
        QFile::remove(settings);
        controller->actions.clear();
        QVERIFY(!mainWindow->close());
        QVERIFY(mainWindow->isVisible());
        QCOMPARE(controller->actions, QStringList{QStringLiteral("Exit")});
        QVERIFY(QFile::exists(settings));
        QFile::remove(settings);
        controller->actions.clear();
        controller->actionParams.clear();
    }
    QTest::mouseClick(panel->itemAt(0), Qt::LeftButton);
    QCOMPARE(bar->headersCount(), 2);
    QVERIFY(panel->itemsCount() >= 3);
    int stores = -1;
    for (int i = 0; i < panel->itemsCount(); ++i)
        if (panel->itemAt(i)->property("text").toString() == utf8("Склады"))
            stores = i;
    QVERIFY(stores >= 0);
    controller->actions.clear();
    QTest::mouseClick(panel->itemAt(stores), Qt::LeftButton);
    QCOMPARE(controller->actions, QStringList{QStringLiteral("GET")});
    QCOMPARE(controller->actionParams.first().value(QStringLiteral("purpose")).toString(), QStringLiteral("dict_table"));
    QCOMPARE(controller->actionParams.first().value(QStringLiteral("execMethod")).toString(), utf8("Склады"));
    controller->clearWindows();
    QVERIFY(!controller->getMainWindowObject());
    QVERIFY(controller->getMenuList().isEmpty());
}

// The user's name is shown as it was typed: tags and ampersands in it are
// text, not markup (a name "<b>x</b>" was drawn bold). The signal
// "setUserName" carries rich text (the card is HTML): the plain name comes
// escaped in a span of its own, and its plain text is the name.
// The name goes out as rich text drawn as typed: markup characters are
// characters, and blanks (doubled, leading) stay, which HTML would fold.
void TestDbViewer::userNameShownAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("carried");

    QTest::newRow("markup") << utf8("<b>Адм</b> & Co")
                            << utf8("<span style=\"white-space:pre-wrap\">&lt;b&gt;Адм&lt;/b&gt; &amp; Co</span>");
    QTest::newRow("double blanks") << utf8("A  &  B <i>x</i>")
                                   << utf8("<span style=\"white-space:pre-wrap\">A  &amp;  B &lt;i&gt;x&lt;/i&gt;</span>");
    QTest::newRow("leading blank") << utf8(" Иванов") << utf8("<span style=\"white-space:pre-wrap\"> Иванов</span>");
}

void TestDbViewer::userNameShownAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, carried);
    const QString before = db.query(QStringLiteral("SELECT name FROM s_content.dict_users WHERE login = 'admin'")).value(0);
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_users SET name = '%1' WHERE login = 'admin'").arg(typed)));
    const auto restore = qScopeGuard([this, before]() {
        db.runSql(QStringLiteral("UPDATE s_content.dict_users SET name = '%1' WHERE login = 'admin'").arg(before));
    });
    QVERIFY(controller->loadProjectSettings());
    QSignalSpy names(controller, &DBViewerBaseController::setUserName);
    QVERIFY(controller->createGui());
    QVERIFY(!names.isEmpty());
    QCOMPARE(names.last().value(0).toString(), carried);
    QTextDocument plain;
    plain.setHtml(carried);
    QCOMPARE(plain.toPlainText(), typed);
    ObjectWidget *window = controller->getMainWindowObject();
    QVERIFY(window);
    auto *caption = qobject_cast<ObjectWidget *>(window->findObjectInChildObjects(utf8("ПодписьПользователя")));
    QLabel *label = caption && caption->getWidget() ? caption->getWidget()->findChild<QLabel *>() : nullptr;
    if (!label && caption)
        label = qobject_cast<QLabel *>(caption->getWidget());
    QVERIFY(label);
    // What the label draws: its text as rich text when it takes it so.
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    QString shown = label->text();
    if (rich) {
        QTextDocument document;
        document.setHtml(label->text());
        shown = document.toPlainText();
    }
    QCOMPARE(shown, utf8("Пользователь: ") + typed);
    controller->clearWindows();
}

// The viewer's shutdown answers what its last step, destroyFinished,
// answers, not what the subscriptions to "event_before_app_destroy" of the
// steps before it answered (the session's row goes either way).
void TestDbViewer::destroyAnswersItsLastStep_data()
{
    QTest::addColumn<int>("finishAnswer");
    QTest::newRow("last step fails") << 0;
    QTest::newRow("last step succeeds") << 1;
}

void TestDbViewer::destroyAnswersItsLastStep()
{
    QFETCH(int, finishAnswer);
    controller->finishAnswer = finishAnswer;
    const auto restore = qScopeGuard([this]() { controller->finishAnswer = -1; });
    const int calls = controller->finishedCalls;
    QCOMPARE(controller->destroy(), finishAnswer != 0);
    QCOMPARE(controller->finishedCalls, calls + 1);
}

bool TestDbViewer::setMenuType(const QString &menuType)
{
    if (!db.runSql(QStringLiteral("UPDATE s_content_meta.t_project_settings SET menu_type = '%1'").arg(menuType)))
        return false;
    objectDataHelper->getProjectSetting(utf8("ТипМеню"), true, false);
    return controller->loadProjectSettings() && controller->getMenuType() == menuType;
}

namespace {

// The tree items of the left menu whose caption is the text (top level and
// below, depth first).
CollectionView::CollectionItem *treeItem(const QList<CollectionView::CollectionItem *> &items, const QString &text)
{
    for (CollectionView::CollectionItem *item : items) {
        if (item->widgetFrame && item->widgetFrame->property("text").toString() == text)
            return item;
        if (CollectionView::CollectionItem *child = treeItem(item->childItems, text))
            return child;
    }
    return nullptr;
}

QFrame *panelItem(CollectionView *panel, const char *key, const QString &text)
{
    for (int i = 0; panel && i < panel->itemsCount(); ++i) {
        if (panel->itemAt(i)->property("itemProperties").toMap().value(QLatin1String(key)).toString() == text)
            return panel->itemAt(i);
    }
    return nullptr;
}

QToolButton *toolButton(ObjectWidget *window, const char *name)
{
    auto *button = qobject_cast<ObjectWidget *>(window->findObjectInChildObjects(utf8(name)));
    return button ? qobject_cast<QToolButton *>(button->getWidget()) : nullptr;
}

} // namespace

void TestDbViewer::mainWindowOfEachMenuType_data()
{
    QTest::addColumn<QString>("menuType");
    QTest::addColumn<QString>("windowClass");
    QTest::newRow("subsystems_tree") << QStringLiteral("subsystems_tree") << QStringLiteral("mainWindowTree");
    QTest::newRow("subsystems_menu") << QStringLiteral("subsystems_menu") << QStringLiteral("mainWindowIerarhical");
    QTest::newRow("entities") << QStringLiteral("entities") << QStringLiteral("mainWindow");
}

// Each menu type starts its own main window, and its menu opens a
// dictionary: the tree opens a section in place and the path follows it,
// the hierarchical menu opens the drop-down panel beside the left menu,
// the entities' data menu lists the dictionaries.
void TestDbViewer::mainWindowOfEachMenuType()
{
    QFETCH(QString, menuType);
    QFETCH(QString, windowClass);
    // Whatever fails, the next row starts without this row's window.
    auto restore = qScopeGuard([this] {
        controller->clearWindows();
        setMenuType(QStringLiteral("subsystems"));
    });
    QVERIFY(setMenuType(menuType));
    // The keys of the window (before there is one to show the help): the
    // grave accent asks for the console and F1 for the help in every type.
    controller->actions.clear();
    QSignalSpy help(controller, &DBViewerBaseController::showHelp);
    QVERIFY(QMetaObject::invokeMethod(controller, "keyPressed", Q_ARG(int, Qt::Key_QuoteLeft), Q_ARG(int, 0)));
    QVERIFY(QMetaObject::invokeMethod(controller, "keyPressed", Q_ARG(int, Qt::Key_F1), Q_ARG(int, 0)));
    QVERIFY(QMetaObject::invokeMethod(controller, "keyPressed", Q_ARG(int, Qt::Key_F1),
                                      Q_ARG(int, int(Qt::ShiftModifier | Qt::ControlModifier))));
    QCOMPARE(controller->actions, QStringList{QStringLiteral("Console")});
    QCOMPARE(help.count(), 2);
    QVERIFY(controller->createGui());
    ObjectWidget *window = controller->getMainWindowObject();
    QVERIFY2(window && window->getWidget(), qPrintable(menuType));
    QCOMPARE(window->getObjectClass(), windowClass);
    QVERIFY(window->getWidget()->window()->isVisible());
    window->getWidget()->window()->resize(1100, 700);
    // The keys' requests go, their parameters with them: the menu's entry
    // is the first one recorded (run alone, the console's came first).
    controller->actions.clear();
    controller->actionParams.clear();
    const QString stores = utf8("Склады");
    const QStringList sections{utf8("Справочники"), utf8("Склад"), utf8("Администрирование"), utf8("Сервис")};
    if (menuType == QLatin1String("subsystems_tree")) {
        auto *tree = qobject_cast<CollectionView *>(window->findObjectInChildObjects(utf8("ЛевоеМеню")));
        auto *bar = qobject_cast<SubsystemNavigationBar *>(window->findObjectInChildObjects(utf8("ПанельНавигации")));
        QVERIFY(tree && bar);
        QStringList shown;
        for (CollectionView::CollectionItem *item : tree->getCollectionItems())
            shown << item->widgetFrame->property("text").toString();
        QCOMPARE(shown, sections);
        QVERIFY(tree->getWidget()->findChild<QScrollArea *>(QStringLiteral("leftCollectionScrollArea")));
        // A section opens in place, and the path follows it.
        CollectionView::CollectionItem *dictionaries = treeItem(tree->getCollectionItems(), sections.first());
        QTest::mousePress(dictionaries->widgetFrame, Qt::LeftButton);
        QVERIFY(dictionaries->expanded);
        QVERIFY(treeItem(dictionaries->childItems, stores));
        QCOMPARE(bar->headersCount(), 2);
        QTest::qWait(100);
        zvformtest::savePng(window->getWidget()->window(), QStringLiteral("dbviewer-main-window-tree"));
        // An element of the tree is opened by the controller, once.
        QTest::mousePress(treeItem(dictionaries->childItems, stores)->widgetFrame, Qt::LeftButton);
        QCOMPARE(controller->actions, QStringList{QStringLiteral("GET")});
        QCOMPARE(controller->actionParams.first().value(QStringLiteral("execMethod")).toString(), stores);
        // The favourites switch empties the tree for the user's favourites
        // ("Диспетчер избранного" last) and brings the menu back.
        QToolButton *favorites = toolButton(window, "КнопкаИзбранного");
        QVERIFY(favorites);
        favorites->click();
        QVERIFY(tree->getCollectionIsFavoritesFlag());
        QVERIFY(!tree->getCollectionItems().isEmpty());
        QCOMPARE(tree->getCollectionItems().last()->widgetFrame->property("text").toString(),
                 utf8("Диспетчер избранного"));
        favorites->click();
        QVERIFY(!tree->getCollectionIsFavoritesFlag());
        QCOMPARE(tree->getCollectionItems().size(), sections.size());
        // Minimised, the captions are hidden.
        QToolButton *minimize = toolButton(window, "КнопкаСвернутьМеню");
        QVERIFY(minimize);
        minimize->click();
        QVERIFY(tree->getCollectionMinimizedFlag());
        minimize->click();
        QVERIFY(!tree->getCollectionMinimizedFlag());
    } else if (menuType == QLatin1String("subsystems_menu")) {
        auto *left = qobject_cast<CollectionView *>(window->findObjectInChildObjects(utf8("ЛевоеМеню")));
        auto *panel = qobject_cast<CollectionView *>(window->findObjectInChildObjects(utf8("ВыпадающееМеню")));
        auto *tiles = qobject_cast<CollectionView *>(window->findObjectInChildObjects(utf8("ПанельМеню")));
        QVERIFY(left && panel && tiles);
        QCOMPARE(left->itemsCount(), sections.size());
        QCOMPARE(tiles->itemsCount(), sections.size());
        QVERIFY(!panel->isVisible());
        // A section opens the drop-down panel beside the left menu with the
        // section's header and its elements.
        QTest::mouseClick(panelItem(left, "text", sections.first()), Qt::LeftButton);
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(panel->getDroppedScrollArea());
        QVERIFY(panelItem(panel, "textCentral", stores));
        QVERIFY(panel->getWidget()->x() >= left->getWidget()->x() + left->getWidget()->width());
        QVERIFY(panel->getWidget()->findChild<QFrame *>()->height() > 100);
        QTest::qWait(400);
        zvformtest::savePng(window->getWidget()->window(), QStringLiteral("dbviewer-main-window-hierarchical"));
        // An element of the panel is opened by the controller, once, and
        // the panel goes away.
        QTest::mouseClick(panelItem(panel, "textCentral", stores), Qt::LeftButton);
        QCOMPARE(controller->actions, QStringList{QStringLiteral("GET")});
        QCOMPARE(controller->actionParams.first().value(QStringLiteral("execMethod")).toString(), stores);
        QVERIFY(!panel->isVisible());
        // The favourites switch lists the user's favourites in the left menu.
        QToolButton *favorites = toolButton(window, "КнопкаИзбранного");
        QVERIFY(favorites);
        favorites->click();
        QVERIFY(left->getCollectionIsFavoritesFlag());
        QVERIFY(panelItem(left, "text", utf8("Диспетчер избранного")));
        favorites->click();
        QCOMPARE(left->itemsCount(), sections.size());
    } else {
        // One data menu: a submenu per kind of object, a dictionary's entry
        // opens it.
        QStringList menus;
        for (QMenu *menu : controller->getMenuList())
            menus << menu->title();
        QCOMPARE(menus, QStringList{utf8("Данные")});
        QMenu *data = controller->getMenuList().first();
        QMenu *dictionaries = nullptr;
        QStringList kinds;
        for (QAction *action : data->actions()) {
            if (action->menu())
                kinds << action->text();
            if (action->menu() && action->text() == utf8("Справочники"))
                dictionaries = action->menu();
        }
        QVERIFY2(dictionaries, qPrintable(kinds.join(QLatin1Char('|'))));
        QVERIFY2(kinds.contains(utf8("Процедуры")), qPrintable(kinds.join(QLatin1Char('|'))));
        // Only what opens is offered: no kind whose objects have no form
        // (the options, the types), no procedure that a record's form runs
        // or the mail daemon runs around a message; a procedure of the
        // project's menu and one with a form of its own are there.
        for (const char *kind : {"Опции", "Системные типы", "Общие типы", "Виды полей", "Подсистемы"})
            QVERIFY2(!kinds.contains(utf8(kind)), kind);
        QStringList procedures;
        for (QAction *action : data->actions()) {
            if (action->menu() && action->text() == utf8("Процедуры")) {
                for (QAction *entry : action->menu()->actions())
                    procedures << entry->text();
            }
        }
        for (const char *offered : {"Пересчет остатков", "Консоль"})
            QVERIFY2(procedures.contains(utf8(offered)), offered);
        for (const char *hidden : {"Подготовка исходящего сообщения", "Обработка входящего сообщения",
                                   "Передача в КОВАР", "Перестроить сущности информационной структуры"})
            QVERIFY2(!procedures.contains(utf8(hidden)), hidden);
        QAction *storesAction = nullptr;
        for (QAction *action : dictionaries->actions())
            if (action->text() == stores)
                storesAction = action;
        QVERIFY(storesAction);
        storesAction->trigger();
        QCOMPARE(controller->actions, QStringList{QStringLiteral("GET")});
        QCOMPARE(controller->actionParams.first().value(QStringLiteral("purpose")).toString(), QStringLiteral("dict_table"));
        QVERIFY(controller->actionParams.first().value(QStringLiteral("param")).toULongLong() != 0);
    }
}

// A menu type the program knows no window of: the user is told and the
// start ends, the rest of the window's steps done as for any window.
void TestDbViewer::unknownMenuTypeEndsTheStart()
{
    auto restore = qScopeGuard([this] {
        controller->clearWindows();
        setMenuType(QStringLiteral("subsystems"));
    });
    QVERIFY(setMenuType(QStringLiteral("subsystems_ribbon")));
    QStringList warnings;
    QMetaObject::Connection recorder = connect(
        systemUtils, &SystemUtils::showErrorMessageInGui, this,
        [&warnings](QString text, QString, QString, QString, int, int) { warnings << text; }, Qt::DirectConnection);
    QSignalSpy collections(controller, &DBViewerBaseController::loadDefaultCollections);
    const int templatesBefore = ObjectBaseTemplate::liveCount();
    const bool started = controller->createGui();
    disconnect(recorder);
    QVERIFY(!started);
    QVERIFY(!controller->getMainWindowObject());
    QCOMPARE(collections.count(), 1);
    // The template of the window that was not built is freed.
    QCOMPARE(ObjectBaseTemplate::liveCount(), templatesBefore);
    // (The form creators have said first that the template has no class.)
    QVERIFY(!warnings.isEmpty());
    QCOMPARE(warnings.last(), utf8("Не удалось построить главное окно программы для типа меню «subsystems_ribbon»."));
}

void TestDbViewer::menuBarOfEachUser_data()
{
    QTest::addColumn<quint64>("userId");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("admin") << quint64(1) << QStringLiteral("admin") << QStringList{
        utf8("menu Справочники icon=no"),
        utf8("item Справочники > Организации | Организации | dict_table 1002 | child=false | params= | image=b5186135 menu=b5186135 icon=yes"),
        utf8("item Справочники > Номенклатура | Номенклатура | dict_table 1003 | child=false | params= | image=9d143468 menu=9d143468 icon=yes"),
        utf8("item Справочники > Склады | Склады | dict_table 1004 | child=false | params= | image=078b5eeb menu=078b5eeb icon=yes"),
        utf8("item Справочники > Пользователи | Пользователи | dict_table 1001 | child=false | params= | image=4d1dc02a menu=4d1dc02a icon=yes"),
        utf8("item Справочники > Каталог товаров | Каталог товаров | dict_table 1065 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Справочники > Измеряемые изделия | Измеряемые изделия | dict_table 6203 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Справочники > Размерности | Размерности | dict_table 1062 | child=false | params= | image=null menu=null icon=yes"),
        utf8("menu Склад icon=no"),
        utf8("item Склад > Заказы | Заказы покупателей | function_table 1006 | child=false | params= | image=b77ac1ea menu=b77ac1ea icon=yes"),
        utf8("item Склад > Остатки | Остатки товаров | register_table 1008 | child=false | params= | image=52a67e56 menu=52a67e56 icon=yes"),
        utf8("item Склад > Пересчет | Пересчитывает остатки по проведенным заказам | procedure 3001 | child=false | params= | image=e03b6764 menu=e03b6764 icon=yes"),
        utf8("item Склад > Отчет | Остатки товаров по складам | report 3101 | child=false | params= | image=08495e2f menu=08495e2f icon=yes"),
        utf8("item Склад > Сравнение остатков | Сравнивает остатки товаров двух складов | procedure 3501 | child=false | params= | image=b8aa095a menu=null icon=no"),
        utf8("item Склад > Поставки | Поставки | dict_table 1091 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Склад > Номенклатура (широкий) | Номенклатура на странице шире А4 | report 3102 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Склад > Справка об остатках | Остатки основного склада в книге Excel | report 8802 | child=false | params= | image=null menu=null icon=yes"),
        utf8("menu Администрирование icon=no"),
        utf8("item Администрирование > Роли | Роли | dict_table 5301 | child=false | params= | image=null menu=null icon=yes"),
        utf8("menu Сервис icon=no"),
        utf8("item Сервис > Поиск | Поиск по данным всех таблиц | procedure 61400 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > График работ | План работ на диаграмме Ганта | procedure 6303 | child=false | params= | image=14e20053 menu=null icon=no"),
        utf8("item Сервис > Редактор отчетов | Редактор отчетов | dict_table 38002 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Исполнители шаблонов | Исполнители шаблонов | dict_table 38601 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Форма 1 | Форма 1 (результаты) | dict_table 6500 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Выгрузка метаданных | Структура выбранных объектов метаданных в файл Excel | procedure 61502 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Импорт данных из CSV | Загрузка файла CSV по регламенту обмена | procedure 61505 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Выгрузка классификатора в CSV | Позиции классификатора в файл CSV | procedure 61503 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Выгрузка сущности в CSV | Данные сущности протокола обмена в файл CSV | procedure 61504 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Регламенты обмена | Регламенты обмена | dict_table 37901 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Участники обмена | Участники обмена | dict_table 61510 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Задачи | Задачи | dict_table 4506 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Журнал демонстрационной задачи | Журнал демонстрационной задачи | dict_table 6800 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Параметры | Редактирование параметров программы | procedure 61803 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Функциональные возможности | Включение и отключение функциональных возможностей | procedure 61804 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Журнал сообщений | Окно сообщений журнала программы | procedure 61802 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Настройки задач | Настройки формирования задач | dict_table 4504 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Сравнение единиц измерения | Позиции классификатора единиц измерения на две даты | procedure 6960 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Подключения к серверам | Подключения к серверам | dict_table 7100 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Обмен данными | Журнал обмена данными | function_table 37013 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Каталог классификаторов | Каталог классификаторов | dict_table 37012 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Протоколы обмена | Протоколы обмена | dict_table 37007 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Элементы форм | Сцена QML, требование, таблица Office, список свойств | procedure 8800 | child=false | params= | image=14e20053 menu=null icon=no"),
        utf8("item Сервис > Настройки форм | Настройки форм | dict_table 8810 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Каталог атрибутов | Каталог атрибутов | dict_table 37018 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Информационные структуры | Информационные структуры | dict_table 37001 | child=false | params= | image=null menu=null icon=yes"),
    };
    QTest::newRow("storekeeper") << quint64(2) << QStringLiteral("storekeeper") << QStringList{
        utf8("menu Справочники icon=no"),
        utf8("item Справочники > Организации | Организации | dict_table 1002 | child=false | params= | image=b5186135 menu=b5186135 icon=yes"),
        utf8("item Справочники > Номенклатура | Номенклатура | dict_table 1003 | child=false | params= | image=9d143468 menu=9d143468 icon=yes"),
        utf8("item Справочники > Склады | Склады | dict_table 1004 | child=false | params= | image=078b5eeb menu=078b5eeb icon=yes"),
        utf8("item Справочники > Измеряемые изделия | Измеряемые изделия | dict_table 6203 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Справочники > Размерности | Размерности | dict_table 1062 | child=false | params= | image=null menu=null icon=yes"),
        utf8("menu Склад icon=no"),
        utf8("item Склад > Заказы | Заказы покупателей | function_table 1006 | child=false | params= | image=b77ac1ea menu=b77ac1ea icon=yes"),
        utf8("item Склад > Остатки | Остатки товаров | register_table 1008 | child=false | params= | image=52a67e56 menu=52a67e56 icon=yes"),
        utf8("item Склад > Пересчет | Пересчитывает остатки по проведенным заказам | procedure 3001 | child=false | params= | image=e03b6764 menu=e03b6764 icon=yes"),
        utf8("item Склад > Отчет | Остатки товаров по складам | report 3101 | child=false | params= | image=08495e2f menu=08495e2f icon=yes"),
        utf8("item Склад > Сравнение остатков | Сравнивает остатки товаров двух складов | procedure 3501 | child=false | params= | image=b8aa095a menu=null icon=no"),
        utf8("item Склад > Поставки | Поставки | dict_table 1091 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Склад > Номенклатура (широкий) | Номенклатура на странице шире А4 | report 3102 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Склад > Справка об остатках | Остатки основного склада в книге Excel | report 8802 | child=false | params= | image=null menu=null icon=yes"),
        utf8("menu Сервис icon=no"),
        utf8("item Сервис > Поиск | Поиск по данным всех таблиц | procedure 61400 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > График работ | План работ на диаграмме Ганта | procedure 6303 | child=false | params= | image=14e20053 menu=null icon=no"),
        utf8("item Сервис > Параметры | Редактирование параметров программы | procedure 61803 | child=false | params= | image=null menu=null icon=yes"),
        utf8("item Сервис > Каталог классификаторов | Каталог классификаторов | dict_table 37012 | child=false | params= | image=null menu=null icon=yes"),
    };
}

// The menu bar of the demo's subsystems as each user is given it: his
// sections, their entries in their order, what each entry shows and what it
// hands to the controller. The administrator sees everything, the
// storekeeper the sections and entries his VIEW rights name.
void TestDbViewer::menuBarOfEachUser()
{
    QFETCH(quint64, userId);
    QFETCH(QString, login);
    QFETCH(QStringList, expected);
    const bool ownHelper = !securityHelper;
    if (ownHelper) {
        securityHelper = new SecurityHelper();
        securityHelper->init();
    }
    auto restore = qScopeGuard([ownHelper] {
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        user.appName = QStringLiteral("admin");
        globalProjectSettings.setUser(user);
        if (ownHelper) {
            delete securityHelper;
            securityHelper = nullptr;
        }
    });
    UserInfo user = globalProjectSettings.getUser();
    user.id = userId;
    user.appName = login;
    globalProjectSettings.setUser(user);
    securityHelper->refreshAccessInfo();

    const QList<QMenu *> menus = controller->subsystemMenus(BaseObjectSource::menuSubsystemId());
    QStringList lines;
    for (QMenu *menu : menus)
        describeMenu(menu, menu->title(), lines);
    qDeleteAll(menus);
    if (lines != expected) {
        // The menu as built, to compare by eye (the log capture takes qDebug's).
        for (const QString &line : lines)
            fprintf(stderr, "%s\n", qPrintable(line));
    }
    QCOMPARE(lines, expected);
}

QTEST_MAIN(TestDbViewer)
#include "tst_db_dbviewer.moc"
