// The option editor ("SetOptions") and the functional-feature editor
// ("SetFunctionalFeatures") on the demo database: which options each
// dialog shows, the user's and the system's values landing in their rows
// of the register, the theme re-applied on saving, the question a super
// user is asked, and the features stored as booleans; the log window, the
// script editor, the notifications list and the developers' console.

#include "basebusinesslogic.h"
#include "basebusinesslogiccreator.h"
#include "baseguilogic.h"
#include "bizlogictestenv.h"
#include "businesslogichelper.h"
#include "guilogichelper.h"
#include "controller/basecontroller.h"
#include "dbutils.h"
#include "filedialoganswer.h"
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldnumberedit.h"
#include "formtestutil.h"
#include "guihelper.h"
#include "modalanswer.h"
#include "objectguihelper/objectguihelper.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "objects/objectholdingproperties.h"
#include "objects/objectwidget.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "securityhelper.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "testdatabase.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QPluginLoader>
#include <QPointer>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

namespace {

BaseBusinessLogicCreator *loadCreator(const QString &name)
{
    QPluginLoader loader(QDir(qEnvironmentVariable("ZV_STORAGE_DIR"))
                             .filePath(QStringLiteral("halcyon/plugins/business/lib%1.so").arg(name)));
    if (!loader.load()) {
        qWarning() << loader.errorString();
        return nullptr;
    }
    return qobject_cast<BaseBusinessLogicCreator *>(loader.instance());
}

// Answers the questions the procedure asks, and counts them.
class Questions : public QObject
{
    Q_OBJECT

public:
    int answer = 0;
    QStringList asked;
    Questions()
    {
        connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this, &Questions::question, Qt::DirectConnection);
    }

public slots:
    void question(QString text, int *result, QString, QString, QString, QStringList buttons, int, int, bool)
    {
        asked << text + QLatin1Char('|') + buttons.join(QLatin1Char(','));
        if (result)
            *result = answer;
    }
};

// A second session saving meanwhile: in its own connection it writes a
// register row in a transaction, waits until another session waits on a
// lock of it (half a minute at most) and then commits.
class SecondSession
{
public:
    SecondSession(const QString &database, const QString &statement)
    {
        thread.reset(QThread::create([this, database, statement]() {
            const QString name = QStringLiteral("secondsession");
            {
                QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
                connection.setHostName(qEnvironmentVariable("ZV_TEST_DB_HOST"));
                connection.setPort(qEnvironmentVariableIntValue("ZV_TEST_DB_PORT"));
                connection.setUserName(qEnvironmentVariable("ZV_TEST_DB_USER"));
                connection.setPassword(qEnvironmentVariable("ZV_TEST_DB_PASSWORD"));
                connection.setDatabaseName(database);
                QSqlQuery query(connection);
                const bool written = connection.open() && query.exec(QStringLiteral("BEGIN")) && query.exec(statement)
                                     && query.numRowsAffected() == 1;
                state.storeRelease(written ? 1 : -1);
                for (int i = 0; written && i < 300; ++i) {
                    if (query.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = "
                                                  "'Lock' AND datname = current_database()"))
                        && query.next() && query.value(0).toInt() > 0)
                        break;
                    QThread::msleep(100);
                }
                if (written && query.exec(QStringLiteral("COMMIT")))
                    state.storeRelease(2);
            }
            QSqlDatabase::removeDatabase(name);
        }));
        thread->start();
    }
    ~SecondSession() { thread->wait(); }
    // 1 once it holds its change, 2 once committed, -1 when it could not write.
    int stateNow() const { return state.loadAcquire(); }
    bool finish() { return thread->wait(60000) && stateNow() == 2; }

private:
    QAtomicInt state;
    std::unique_ptr<QThread> thread;
};

} // namespace

class TestServiceWindows : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase db{QStringLiteral("zvvaluesetup")};
    BaseBusinessLogicCreator *options = nullptr;
    BaseBusinessLogicCreator *features = nullptr;
    BaseBusinessLogicCreator *logWindow = nullptr;
    BaseBusinessLogicCreator *notifications = nullptr;
    BaseBusinessLogicCreator *metadataExport = nullptr;
    BaseBusinessLogicCreator *console = nullptr;
    std::unique_ptr<BaseBusinessLogic> logic;

    QString one(const QString &sql) { return db.query(sql).value(0); }

    // The newest top-level dialog the procedure opened, by its object name.
    static QWidget *openDialog()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowTitle().size() > 0 && qobject_cast<QDialog *>(widget))
                return widget;
        return nullptr;
    }

    static void closeDialogs()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(widget))
                widget->close();
        QCoreApplication::processEvents();
    }

    void run(BaseBusinessLogicCreator *creator, const QString &alias, const QVariantMap &values = QVariantMap())
    {
        const ObjectHelper::ObjectInfo procedure = objectHelper->getObjectByAlias(
            alias, ObjectHelper::ObjectInfo(QStringLiteral("procedure")), ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
        logic.reset(creator->create(procedure, ObjectHelper::ObjectInfo(QStringLiteral("procedures"))));
        ObjectPropertyList properties;
        for (auto it = values.begin(); it != values.end(); ++it)
            properties << ObjectPropertyPointer(new ObjectQVariantProperty(it.key(), it.value()));
        logic->executeOperation(QStringLiteral("GET"), properties);
    }

    // The editors of the open dialog by the option (or feature) they edit.
    static QMap<QString, FieldEdit *> editors()
    {
        QMap<QString, FieldEdit *> found;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                for (FieldEdit *edit : widget->findChildren<FieldEdit *>())
                    found.insert(edit->getFieldInfo().fieldMetaAlias, edit);
        return found;
    }

    static QList<QWidget *> windowsTitled(const QString &title)
    {
        QList<QWidget *> found;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowTitle() == title)
                found << widget;
        return found;
    }

    // Presses the button of that text in the open dialog, as the user does.
    static bool press(const QString &text)
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            for (QAbstractButton *button : widget->findChildren<QAbstractButton *>()) {
                if (button->text() == text && button->isVisible()) {
                    button->click();
                    QCoreApplication::processEvents();
                    return true;
                }
            }
        }
        return false;
    }

    // The error boxes shown (text and informative text), until the guard
    // returned goes.
    auto recordErrors(QStringList &errors)
    {
        const QMetaObject::Connection shownErrors = connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
            [&errors](QString text, QString informative, QString, QString, int, int) { errors << text + '|' + informative; },
            Qt::DirectConnection);
        return qScopeGuard([shownErrors] { disconnect(shownErrors); });
    }

    // The options stored for all users deleted and the options read again:
    // each has its standing value.
    bool sharedOptionsForgotten()
    {
        if (!db.runSql(QStringLiteral("DELETE FROM s_content.reg_environment_values WHERE user_id IS NULL")))
            return false;
        objectDataHelper->loadOptions();
        objectDataHelper->loadOptionsValuesAndSetOptions();
        return true;
    }

    // The options stored for all users, as they are serialized.
    QString storedSharedOptions()
    {
        return one(QStringLiteral("SELECT coalesce(string_agg(serialized_values, '|'), '') FROM "
                                  "s_content.reg_environment_values WHERE user_id IS NULL"));
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(db, &error, zvbizlogictest::adminId), qPrintable(error));
        // The components come from the storages' files, as in the program.
        zvformtest::initGuiFormGlobals(0x00ff0000, false);
        objectGuiHelper->setUseScriptsFromFiles(true);
        objectGuiHelper->init();
        // What the program's GUI controller does with an operation: the
        // business logic runs it, and its "SHOW" builds the form through
        // the GUI logic.
        if (!guiLogicHelper) {
            guiLogicHelper = new GuiLogicHelper();
            guiLogicHelper->init();
        }
        connect(objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
                [](ObjectHelper::ObjectInfo object, ObjectHelper::ObjectInfo parent, QString operation,
                   ObjectPropertyList properties, ObjectOperationResult &result) {
                    if (BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(object, parent, operation, properties))
                        result = logic->lastOperationResult;
                },
                Qt::DirectConnection);
        connect(businessLogicHelper, &BusinessLogicHelper::executeGuiOperationSignal, this,
                [](ObjectHelper::ObjectInfo object, ObjectHelper::ObjectInfo parent, QString operation,
                   ObjectPropertyList properties, ObjectOperationResult &result) {
                    if (BaseGuiLogic *logic = BaseGuiLogic::executeOperation(object, parent, operation, properties))
                        result = logic->operationResult;
                },
                Qt::DirectConnection);
        options = loadCreator(QStringLiteral("optionsetupprocedurebusinesslogic"));
        features = loadCreator(QStringLiteral("featuresetupprocedurebusinesslogic"));
        logWindow = loadCreator(QStringLiteral("logwindowprocedurebusinesslogic"));
        notifications = loadCreator(QStringLiteral("notificationlistprocedurebusinesslogic"));
        metadataExport = loadCreator(QStringLiteral("metadataexportprocedurebusinesslogic"));
        console = loadCreator(QStringLiteral("consoleprocedurebusinesslogic"));
        QVERIFY(options && features && logWindow && notifications && metadataExport && console);
        QCOMPARE(options->getDestinationAlias(), QStringLiteral("SetOptions"));
        QCOMPARE(features->getDestinationAlias(), QStringLiteral("SetFunctionalFeatures"));
    }

    void cleanup() { closeDialogs(); }

    void cleanupTestCase()
    {
        logic.reset();
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The user's dialog shows neither constant nor system options; the
    // system dialog shows the system ones too, never the constant ones.
    void whichOptionsEachDialogShows()
    {
        Questions questions;
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", false}});
        QVERIFY(questions.asked.isEmpty());
        QMap<QString, FieldEdit *> shown = editors();
        QVERIFY2(shown.contains(QStringLiteral("ПодписьВОтчетах")), qPrintable(shown.keys().join(',')));
        QVERIFY(shown.contains(QStringLiteral("Тема")));
        QVERIFY(!shown.contains(QStringLiteral("ДнейХраненияЖурналаЗадачи")));
        QVERIFY(!shown.contains(QStringLiteral("ВалютаУчета")));
        QWidget *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Параметры"));
        closeDialogs();

        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", true}});
        shown = editors();
        QVERIFY(shown.contains(QStringLiteral("ДнейХраненияЖурналаЗадачи")));
        QVERIFY(shown.contains(QStringLiteral("ПодписьВОтчетах")));
        QVERIFY(!shown.contains(QStringLiteral("ВалютаУчета")));
    }

    // A user value goes into the user's row, a system value into the row of
    // no user; each leaves the other row as it was; the cache holds both.
    void userAndSystemValuesLandInTheirRows()
    {
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", false}});
        QMap<QString, FieldEdit *> shown = editors();
        QVERIFY(shown.contains(QStringLiteral("ПодписьВОтчетах")));
        shown.value(QStringLiteral("ПодписьВОтчетах"))->setValue(QStringLiteral("Иванов И. И."));
        QVERIFY(press(QStringLiteral("Сохранить")));
        const QString userRow = QStringLiteral(
            "SELECT serialized_values FROM s_content.reg_environment_values WHERE user_id = 1 AND NOT is_style");
        QVERIFY2(one(userRow).contains(QStringLiteral("\"ПодписьВОтчетах\":\"Иванов И. И.\"")), qPrintable(one(userRow)));
        QCOMPARE(objectHelper->getOptionValue(QStringLiteral("ПодписьВОтчетах"), QVariant()).toString(),
                 QStringLiteral("Иванов И. И."));
        closeDialogs();

        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", true}});
        shown = editors();
        QVERIFY(shown.contains(QStringLiteral("ДнейХраненияЖурналаЗадачи")));
        shown.value(QStringLiteral("ДнейХраненияЖурналаЗадачи"))->setValue(45);
        QVERIFY(press(QStringLiteral("Сохранить")));
        const QString systemRow = QStringLiteral("SELECT serialized_values FROM s_content.reg_environment_values WHERE "
                                                 "coalesce(user_id, 0) = 0 AND NOT is_style");
        QVERIFY2(one(systemRow).contains(QStringLiteral("\"ДнейХраненияЖурналаЗадачи\":45")), qPrintable(one(systemRow)));
        QVERIFY(one(userRow).contains(QStringLiteral("Иванов И. И.")));
        QVERIFY(!one(userRow).contains(QStringLiteral("ДнейХраненияЖурналаЗадачи")));
    }

    // With no system row stored, the system dialog shows the options'
    // defaults, not the administrator's own values the session holds; its
    // save writes what was changed there only, and the administrator keeps
    // his own values in the session.
    void theSystemDialogShowsTheSystemValuesAndWritesOnlyItsChanges()
    {
        const QString inn = QStringLiteral("ИННОсновнойОрганизации");
        const QString signature = QStringLiteral("ПодписьВОтчетах");
        const QString days = QStringLiteral("ДнейХраненияЖурналаЗадачи");
        QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.reg_environment_values")));
        QCOMPARE(objectDataHelper->saveOptionsValues(zvbizlogictest::adminId,
                                                     {{inn, QStringLiteral("abc123")}, {signature, QStringLiteral("Админ")}})
                     .result,
                 QStringLiteral("SUCCESS"));
        objectDataHelper->loadOptions();
        objectDataHelper->loadOptionsValuesAndSetOptions();
        QCOMPARE(objectHelper->getOptionValue(inn, QVariant()).toString(), QStringLiteral("abc123"));

        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", true}});
        QMap<QString, FieldEdit *> shown = editors();
        QVERIFY(shown.contains(inn) && shown.contains(signature) && shown.contains(days));
        QCOMPARE(shown.value(inn)->getValue().toString(), QStringLiteral("7701000002"));
        QCOMPARE(shown.value(signature)->getValue().toString(), QString());
        QCOMPARE(shown.value(days)->getValue().toInt(), 30);
        shown.value(days)->setValue(45);
        QVERIFY(press(QStringLiteral("Сохранить")));
        const QString systemRows = QStringLiteral("SELECT string_agg(serialized_values, '|') FROM "
                                                  "s_content.reg_environment_values WHERE user_id IS NULL");
        const QString stored = one(systemRows);
        QVERIFY2(stored.contains(QStringLiteral("\"ДнейХраненияЖурналаЗадачи\":45")), qPrintable(stored));
        QVERIFY2(!stored.contains(inn) && !stored.contains(signature) && !stored.contains(QStringLiteral("abc123")),
                 qPrintable(stored));
        // The administrator's own values stay his in the session.
        QCOMPARE(objectHelper->getOptionValue(inn, QVariant()).toString(), QStringLiteral("abc123"));
        QCOMPARE(objectHelper->getOptionValue(signature, QVariant()).toString(), QStringLiteral("Админ"));
        QCOMPARE(objectHelper->getOptionValue(days, QVariant()).toInt(), 45);
        closeDialogs();

        // Opened again: the stored system value, the others' defaults.
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", true}});
        shown = editors();
        QCOMPARE(shown.value(days)->getValue().toInt(), 45);
        QCOMPARE(shown.value(inn)->getValue().toString(), QStringLiteral("7701000002"));
        closeDialogs();
        // The user's dialog still shows his own.
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", false}});
        QCOMPARE(editors().value(inn)->getValue().toString(), QStringLiteral("abc123"));
    }

    // A user's own dialog stores what he changed in it, never what it only
    // showed: the storekeeper and the administrator each change their
    // signature alone, and a system value set afterwards reaches both of
    // them at their next start (a shown option saved as their own would
    // hold them at the value they saw).
    void aUsersDialogStoresOnlyWhatHeChanged()
    {
        const QString inn = QStringLiteral("ИННОсновнойОрганизации");
        const QString signature = QStringLiteral("ПодписьВОтчетах");
        QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.reg_environment_values")));
        const auto backToAdmin = qScopeGuard([] {
            zvbizlogictest::setUser(zvbizlogictest::adminId);
            objectDataHelper->loadOptions();
            objectDataHelper->loadOptionsValuesAndSetOptions();
        });
        // The program's start for that user: his rights, then the options.
        const auto startAs = [](quint64 user) {
            zvbizlogictest::setUser(user);
            objectDataHelper->loadOptions();
            objectDataHelper->loadOptionsValuesAndSetOptions();
        };
        const QList<quint64> users{zvbizlogictest::storekeeperId, zvbizlogictest::adminId};
        for (const quint64 user : users) {
            startAs(user);
            run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", false}});
            QMap<QString, FieldEdit *> shown = editors();
            QVERIFY(shown.contains(inn) && shown.contains(signature) && shown.size() > 2);
            QCOMPARE(shown.value(inn)->getValue().toString(), QStringLiteral("7701000002"));
            shown.value(signature)->setValue(QStringLiteral("Подпись %1").arg(user));
            QVERIFY(press(QStringLiteral("Сохранить")));
            closeDialogs();
            const QString row = one(QStringLiteral("SELECT serialized_values FROM s_content.reg_environment_values "
                                                   "WHERE user_id = %1 AND NOT is_style")
                                        .arg(user));
            QCOMPARE(QJsonDocument::fromJson(row.toUtf8()).object().toVariantMap(),
                     QVariantMap({{signature, QStringLiteral("Подпись %1").arg(user)}}));
        }
        // The administrator's system dialog: the organisation's INN.
        startAs(zvbizlogictest::adminId);
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", true}});
        editors().value(inn)->setValue(QStringLiteral("7701000001"));
        QVERIFY(press(QStringLiteral("Сохранить")));
        closeDialogs();
        for (const quint64 user : users) {
            startAs(user);
            QCOMPARE(objectHelper->getOptionValue(inn, QVariant()).toString(), QStringLiteral("7701000001"));
            QCOMPARE(objectHelper->getOptionValue(signature, QVariant()).toString(),
                     QStringLiteral("Подпись %1").arg(user));
        }
    }

    // A user who gives an option back the system value in force in his own
    // dialog follows the system value again: his row drops the option, so a
    // system value set afterwards reaches him (it stayed frozen at the value
    // he typed back, with no way to follow the system again).
    void aUserWhoTypesTheSystemValueBackFollowsItAgain()
    {
        const QString signature = QStringLiteral("ПодписьВОтчетах");
        QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.reg_environment_values")));
        const auto backToAdmin = qScopeGuard([] {
            zvbizlogictest::setUser(zvbizlogictest::adminId);
            objectDataHelper->loadOptions();
            objectDataHelper->loadOptionsValuesAndSetOptions();
        });
        const auto startAs = [](quint64 user) {
            zvbizlogictest::setUser(user);
            objectDataHelper->loadOptions();
            objectDataHelper->loadOptionsValuesAndSetOptions();
        };
        const QString hisRow = QStringLiteral("SELECT coalesce(string_agg(serialized_values, '|'), '') FROM "
                                              "s_content.reg_environment_values WHERE user_id = %1 AND NOT is_style")
                                   .arg(zvbizlogictest::storekeeperId);
        startAs(zvbizlogictest::storekeeperId);
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", false}});
        QVERIFY(editors().contains(signature));
        const QString system = editors().value(signature)->getValue().toString();
        editors().value(signature)->setValue(QStringLiteral("Своя подпись"));
        QVERIFY(press(QStringLiteral("Сохранить")));
        closeDialogs();
        QVERIFY2(one(hisRow).contains(QStringLiteral("Своя подпись")), qPrintable(one(hisRow)));
        // The next start, the system value typed back.
        startAs(zvbizlogictest::storekeeperId);
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", false}});
        QCOMPARE(editors().value(signature)->getValue().toString(), QStringLiteral("Своя подпись"));
        editors().value(signature)->setValue(system);
        QVERIFY(press(QStringLiteral("Сохранить")));
        closeDialogs();
        const QVariantMap row = QJsonDocument::fromJson(one(hisRow).toUtf8()).object().toVariantMap();
        QVERIFY2(!row.contains(signature), qPrintable(one(hisRow)));
        QCOMPARE(objectHelper->getOptionValue(signature, QVariant()).toString(), system);
        // The administrator's system signature reaches him at his next start.
        startAs(zvbizlogictest::adminId);
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", true}});
        editors().value(signature)->setValue(QStringLiteral("Подпись организации"));
        QVERIFY(press(QStringLiteral("Сохранить")));
        closeDialogs();
        startAs(zvbizlogictest::storekeeperId);
        QCOMPARE(objectHelper->getOptionValue(signature, QVariant()).toString(), QStringLiteral("Подпись организации"));
    }

    // A port outside 1-65535 is refused with the option's name, and nothing
    // of the dialog is stored; a port inside is.
    void aPortOutsideItsRangeIsRefused_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("standing");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("taken");
        const QString update = QStringLiteral("ПортСервераОбновлений");
        const QString updateCaption = QStringLiteral("Порт сервера обновлений");
        QTest::newRow("too big") << update << updateCaption << 24024 << 99999 << false;
        QTest::newRow("zero") << update << updateCaption << 24024 << 0 << false;
        QTest::newRow("negative") << update << updateCaption << 24024 << -1 << false;
        QTest::newRow("highest") << update << updateCaption << 24024 << 65535 << true;
        QTest::newRow("lowest") << update << updateCaption << 24024 << 1 << true;
        // The mail daemon's port is checked as the update server's; the
        // login server's may be 0 (no login server of its own).
        const QString mail = QStringLiteral("ПортСервераПочтовогоДемона");
        const QString mailCaption = QStringLiteral("Порт сервера почтового демона");
        QTest::newRow("mail too big") << mail << mailCaption << 3100 << 65536 << false;
        QTest::newRow("mail zero") << mail << mailCaption << 3100 << 0 << false;
        QTest::newRow("mail highest") << mail << mailCaption << 3100 << 65535 << true;
        const QString login = QStringLiteral("ПортСервераАвторизации");
        const QString loginCaption = QStringLiteral("Порт сервера авторизации");
        QTest::newRow("login too big") << login << loginCaption << 0 << 65536 << false;
        QTest::newRow("login negative") << login << loginCaption << 0 << -1 << false;
        QTest::newRow("login zero") << login << loginCaption << 5 << 0 << true;
    }

    void aPortOutsideItsRangeIsRefused()
    {
        QFETCH(QString, option);
        QFETCH(QString, caption);
        QFETCH(int, standing);
        QFETCH(int, port);
        QFETCH(bool, taken);
        const QString days = QStringLiteral("ДнейХраненияЖурналаЗадачи");
        QVERIFY(sharedOptionsForgotten());
        QStringList errors;
        const auto recording = recordErrors(errors);
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", true}});
        QMap<QString, FieldEdit *> shown = editors();
        QVERIFY(shown.contains(option) && shown.contains(days));
        // A value other than the shown one, so that the save has it to write.
        if (shown.value(option)->getValue().toInt() == port) {
            shown.value(option)->setValue(standing);
            QVERIFY(press(QStringLiteral("Сохранить")));
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
            QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.reg_environment_values WHERE user_id IS NULL")));
        }
        shown.value(option)->setValue(port);
        shown.value(days)->setValue(12);
        QVERIFY(press(QStringLiteral("Сохранить")));
        const QString stored = storedSharedOptions();
        if (taken) {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
            QVERIFY2(stored.contains(QStringLiteral("\"%1\":%2").arg(option).arg(port)), qPrintable(stored));
            QCOMPARE(objectHelper->getOptionValue(option, QVariant()).toInt(), port);
        } else {
            QVERIFY2(errors.size() == 1 && errors.first().contains(caption)
                         && errors.first().contains(QStringLiteral("65535")),
                     qPrintable(errors.join('\n')));
            QVERIFY2(stored.isEmpty(), qPrintable(stored));
            QCOMPARE(objectHelper->getOptionValue(option, QVariant()).toInt(), standing);
            QCOMPARE(objectHelper->getOptionValue(days, QVariant()).toInt(), 30);
            // The dialog stays with what was typed.
            QCOMPARE(editors().value(option)->getValue().toInt(), port);
        }
    }

    // A period, a day count or a connection cap below its least value is
    // refused with the option's name, as a port is, and nothing is stored;
    // a cap may be 0 (the net engine's own share).
    void aNumberBelowItsLeastIsRefused_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("taken");
        const QString days = QStringLiteral("ДнейХраненияЖурналаЗадачи");
        const QString daysCaption = QStringLiteral("Дней хранения журнала демонстрационной задачи");
        const QString check = QStringLiteral("ПериодПроверки");
        const QString checkCaption = QStringLiteral("Период проверки исходящих сообщений, мс");
        const QString cap = QStringLiteral("МаксимумСоединенийСервераАвторизации");
        const QString capCaption = QStringLiteral("Наибольшее число соединений сервера авторизации");
        QTest::newRow("day count negative") << days << daysCaption << -5 << false;
        QTest::newRow("day count 1") << days << daysCaption << 1 << true;
        QTest::newRow("scheduler period 0")
            << QStringLiteral("ПериодПланировщика") << QStringLiteral("Период планировщика задач, дней") << 0 << false;
        QTest::newRow("check period 0") << check << checkCaption << 0 << false;
        QTest::newRow("check period negative") << check << checkCaption << -1 << false;
        QTest::newRow("cap negative") << cap << capCaption << -3 << false;
        QTest::newRow("cap 0, the default") << cap << capCaption << 0 << true;
    }

    void aNumberBelowItsLeastIsRefused()
    {
        QFETCH(QString, option);
        QFETCH(QString, caption);
        QFETCH(int, value);
        QFETCH(bool, taken);
        QVERIFY(sharedOptionsForgotten());
        const QVariant standing = objectHelper->getOptionValue(option, QVariant());
        QStringList errors;
        const auto recording = recordErrors(errors);
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", true}});
        QMap<QString, FieldEdit *> shown = editors();
        QVERIFY(shown.contains(option));
        QVERIFY(shown.value(option)->getValue().toInt() != value);
        shown.value(option)->setValue(value);
        QVERIFY(press(QStringLiteral("Сохранить")));
        const QString stored = storedSharedOptions();
        if (taken) {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
            QVERIFY2(stored.contains(QStringLiteral("\"%1\":%2").arg(option).arg(value)), qPrintable(stored));
            QCOMPARE(objectHelper->getOptionValue(option, QVariant()).toInt(), value);
        } else {
            QVERIFY2(errors.size() == 1
                         && errors.first().startsWith(QStringLiteral("Параметры не сохранены|Параметр «%1»:").arg(caption))
                         && errors.first().endsWith(QStringLiteral("введено «%1».").arg(value)),
                     qPrintable(errors.join('\n')));
            QVERIFY2(stored.isEmpty(), qPrintable(stored));
            QCOMPARE(objectHelper->getOptionValue(option, QVariant()), standing);
            QCOMPARE(editors().value(option)->getValue().toInt(), value);
        }
    }

    // A number its editor refuses (a fraction in a whole number, a number
    // past the column), typed and the field left, stops the save: the box
    // names the option and the editor's reason, nothing is written (no
    // empty row either), and the close still asks (the save said nothing,
    // stored nothing and the close let the typed text go). The user's own
    // dialog saves through the same step; the demo gives it no number.
    void aNumberTheEditorRefusesStopsTheSave_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a fraction") << "2.5" << "не целое число";
        QTest::newRow("past the column") << "99999999999" << "вне пределов поля";
    }

    void aNumberTheEditorRefusesStopsTheSave()
    {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        const QString option = QStringLiteral("ПериодПроверки");
        const QString caption = QStringLiteral("Период проверки исходящих сообщений, мс");
        QVERIFY(sharedOptionsForgotten());
        QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.reg_environment_values")));
        QStringList errors;
        const auto recording = recordErrors(errors);
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", true}});
        auto *edit = qobject_cast<FieldIntegerEdit *>(editors().value(option));
        QVERIFY(edit);
        const QVariant standing = objectHelper->getOptionValue(option, QVariant());
        QLineEdit *line = edit->getLineEdit();
        edit->setFocusIn(Qt::TabFocusReason);
        line->selectAll();
        line->insert(typed);
        edit->setFocusOut(Qt::TabFocusReason);
        QCOMPARE(line->text(), typed);
        QVERIFY(press(QStringLiteral("Сохранить")));
        QVERIFY2(errors.size() == 1, qPrintable(errors.join('\n')));
        QVERIFY2(errors.first().startsWith(QStringLiteral("Параметры не сохранены|"))
                     && errors.first().contains(QStringLiteral("%1: «%2» — %3").arg(caption, typed, reason)),
                 qPrintable(errors.first()));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.reg_environment_values")), QStringLiteral("0"));
        QCOMPARE(objectHelper->getOptionValue(option, QVariant()), standing);
        QCOMPARE(line->text(), typed);
        Questions questions;
        questions.answer = 1;
        QWidget *dialog = line->window();
        QVERIFY(dialog && dialog->isVisible());
        dialog->close();
        QCoreApplication::processEvents();
        QVERIFY2(questions.asked.size() == 1 && questions.asked.first().contains(QStringLiteral("Сохранить")),
                 qPrintable(questions.asked.join('\n')));
    }

    // Saving the theme option switches the theme at once; saving it back
    // switches back.
    void theThemeIsReappliedOnSaving()
    {
        QVERIFY(styleHelper);
        for (const QString &theme : {QStringLiteral("contrast"), QStringLiteral("default")}) {
            run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", false}});
            QMap<QString, FieldEdit *> shown = editors();
            QVERIFY(shown.contains(QStringLiteral("Тема")));
            shown.value(QStringLiteral("Тема"))->setValue(theme);
            QVERIFY(press(QStringLiteral("Сохранить")));
            QCOMPARE(systemUtils->getTheme(), theme);
            QCOMPARE(styleHelper->getStyleSheet(QStringLiteral("app")).contains(QStringLiteral("#20262c")),
                     theme == QLatin1String("contrast"));
            closeDialogs();
        }
    }

    // One logic serves every dialog it opened: the user's values and the
    // system values open side by side, and each dialog's save stores its
    // own editors into its own set (it stored the last dialog's editors
    // into the last dialog's set).
    void twoDialogsOfOneLogicSaveTheirOwnValues()
    {
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", false}});
        const auto windowOf = [](QObject *object) -> QWidget * {
            while (object && !object->isWidgetType())
                object = object->parent();
            return object ? static_cast<QWidget *>(object)->window() : nullptr;
        };
        FieldEdit *signature = editors().value(QStringLiteral("ПодписьВОтчетах"));
        QVERIFY(signature);
        QWidget *userDialog = windowOf(signature);
        QVERIFY(userDialog);
        ObjectPropertyList system;
        system << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("showSystemOptions"), true));
        logic->executeOperation(QStringLiteral("GET"), system);
        FieldEdit *days = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible() || widget == userDialog)
                continue;
            for (FieldEdit *edit : widget->findChildren<FieldEdit *>())
                if (edit->getFieldInfo().fieldMetaAlias == QStringLiteral("ДнейХраненияЖурналаЗадачи"))
                    days = edit;
        }
        QVERIFY(days);
        QWidget *systemDialog = windowOf(days);
        QVERIFY(systemDialog != userDialog);
        const auto pressIn = [](QWidget *dialog, const QString &text) {
            for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
                if (button->text() == text && button->isVisible()) {
                    button->click();
                    QCoreApplication::processEvents();
                    return true;
                }
            return false;
        };

        signature->setValue(QStringLiteral("Подпись первого окна"));
        days->setValue(77);
        QVERIFY(pressIn(userDialog, QStringLiteral("Сохранить")));
        const QString userRow = QStringLiteral(
            "SELECT serialized_values FROM s_content.reg_environment_values WHERE user_id = 1 AND NOT is_style");
        const QString systemRow = QStringLiteral("SELECT serialized_values FROM s_content.reg_environment_values WHERE "
                                                 "coalesce(user_id, 0) = 0 AND NOT is_style");
        QVERIFY2(one(userRow).contains(QStringLiteral("Подпись первого окна")), qPrintable(one(userRow)));
        QVERIFY2(!one(systemRow).contains(QStringLiteral("Подпись первого окна")), qPrintable(one(systemRow)));
        QVERIFY2(!one(systemRow).contains(QStringLiteral("\"ДнейХраненияЖурналаЗадачи\":77")), qPrintable(one(systemRow)));

        QVERIFY(pressIn(systemDialog, QStringLiteral("Сохранить")));
        QVERIFY2(one(systemRow).contains(QStringLiteral("\"ДнейХраненияЖурналаЗадачи\":77")), qPrintable(one(systemRow)));
        QVERIFY2(!one(userRow).contains(QStringLiteral("ДнейХраненияЖурналаЗадачи")), qPrintable(one(userRow)));

        // The feature editor alike: the first of two dialogs saves its own
        // value.
        closeDialogs();
        run(features, QStringLiteral("SetFunctionalFeatures"));
        FieldEdit *first = editors().value(QStringLiteral("RunSpellCheck"));
        QVERIFY(first);
        QWidget *firstDialog = windowOf(first);
        logic->executeOperation(QStringLiteral("GET"), ObjectPropertyList());
        FieldEdit *second = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible() || widget == firstDialog)
                continue;
            for (FieldEdit *edit : widget->findChildren<FieldEdit *>())
                if (edit->getFieldInfo().fieldMetaAlias == QLatin1String("RunSpellCheck"))
                    second = edit;
        }
        QVERIFY(second);
        // The first away from what it shows (a change of its own), the
        // second at another value.
        const bool shownValue = first->getValue().toBool();
        first->setValue(!shownValue);
        second->setValue(shownValue);
        QVERIFY(pressIn(firstDialog, QStringLiteral("Сохранить")));
        const QString stored = one(QStringLiteral("SELECT serialized_values FROM s_content.reg_feature_values"));
        QVERIFY2(stored.contains(QStringLiteral("\"RunSpellCheck\":%1").arg(!shownValue ? "true" : "false")),
                 qPrintable(stored));
    }

    // Without the property a super user chooses; "Отмена" opens nothing.
    // A user who is not a super user is not asked.
    void theQuestionOfASuperUser()
    {
        Questions questions;
        questions.answer = 2;
        run(options, QStringLiteral("SetOptions"));
        QCOMPARE(questions.asked,
                 QStringList{QStringLiteral("Выберите тип параметров|Пользовательские#default,Системные,Отмена#escape")});
        QVERIFY(editors().isEmpty());

        questions.answer = 1;
        run(options, QStringLiteral("SetOptions"));
        QVERIFY(editors().contains(QStringLiteral("ДнейХраненияЖурналаЗадачи")));
        closeDialogs();

        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        questions.asked.clear();
        run(options, QStringLiteral("SetOptions"));
        QVERIFY(questions.asked.isEmpty());
        QVERIFY(editors().contains(QStringLiteral("ПодписьВОтчетах")));
        QVERIFY(!editors().contains(QStringLiteral("ДнейХраненияЖурналаЗадачи")));
        closeDialogs();
        zvbizlogictest::setUser(zvbizlogictest::adminId);
    }

    // Each window shows the lines logged after it opened, none from before;
    // two windows both get a new line.
    void theLogWindowShowsLinesWrittenAfterItOpened()
    {
        systemUtils->showLogMessage(QStringLiteral("строка до окна"));
        run(logWindow, QStringLiteral("showLogMessage"));
        systemUtils->showLogMessage(QStringLiteral("строка первого окна"));
        run(logWindow, QStringLiteral("showLogMessage"), {{"anything", 1}});
        systemUtils->showLogMessage(QStringLiteral("строка двух окон"));
        QCoreApplication::processEvents();
        const QList<QWidget *> windows = windowsTitled(QStringLiteral("Журнал сообщений"));
        QCOMPARE(windows.size(), 2);
        QStringList texts;
        for (QWidget *window : windows) {
            const QList<QTextEdit *> views = window->findChildren<QTextEdit *>();
            QVERIFY(!views.isEmpty());
            texts << views.first()->toPlainText();
        }
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("строка двух окон"),
                                     QStringLiteral("строка первого окна\nстрока двух окон")}));
    }

    // A line logged on another thread (the database connection's, which
    // logs its transactions) reaches the window's view on the window's own
    // thread, once that thread takes its events: the view is never touched
    // from the thread that logged.
    void aLineLoggedOnAnotherThreadReachesTheWindowOnItsThread()
    {
        closeDialogs();
        run(logWindow, QStringLiteral("showLogMessage"));
        const QList<QWidget *> windows = windowsTitled(QStringLiteral("Журнал сообщений"));
        QCOMPARE(windows.size(), 1);
        const QList<QTextEdit *> views = windows.first()->findChildren<QTextEdit *>();
        QVERIFY(!views.isEmpty());
        QTextEdit *view = views.first();
        QList<QThread *> changedOn;
        connect(view->document(), &QTextDocument::contentsChange, view,
                [&changedOn]() { changedOn << QThread::currentThread(); }, Qt::DirectConnection);
        QThread *worker = QThread::create([] { systemUtils->showLogMessage(QStringLiteral("строка рабочего потока")); });
        worker->start();
        QVERIFY(worker->wait(10000));
        delete worker;
        QTRY_VERIFY(view->toPlainText().contains(QStringLiteral("строка рабочего потока")));
        QVERIFY(!changedOn.isEmpty());
        for (QThread *thread : qAsConst(changedOn))
            QCOMPARE(thread, QCoreApplication::instance()->thread());
        closeDialogs();
    }

    // The panel above the log drives its view: Return in the search field
    // selects the first match, again the next one and then the first again
    // (wrapping); the zoom buttons change the font and "Обычный размер"
    // gives it 8 points; "Сохранить в файл" writes the lines; "Очистить"
    // empties the view, which the next line fills again. The lines cannot
    // be edited.
    void theLogWindowsPanelDrivesItsView()
    {
        closeDialogs();
        run(logWindow, QStringLiteral("showLogMessage"));
        const QStringList lines{QStringLiteral("первая строка: склад"), QStringLiteral("вторая строка: заказ"),
                                QStringLiteral("третья строка: Склад")};
        for (const QString &line : lines)
            systemUtils->showLogMessage(line);
        QCoreApplication::processEvents();
        const QList<QWidget *> windows = windowsTitled(QStringLiteral("Журнал сообщений"));
        QCOMPARE(windows.size(), 1);
        auto *view = windows.first()->findChild<QTextEdit *>();
        auto *search = windows.first()->findChild<QLineEdit *>(QStringLiteral("searchTextLineEdit"));
        QVERIFY(view && search);
        QVERIFY(view->isReadOnly());
        QCOMPARE(view->toPlainText(), lines.join(QLatin1Char('\n')));

        search->setText(QStringLiteral("склад"));
        QList<int> found;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(search, Qt::Key_Return);
            QCOMPARE(view->textCursor().selectedText().toLower(), QStringLiteral("склад"));
            found << view->textCursor().blockNumber();
        }
        QCOMPARE(found, (QList<int>{0, 2, 0}));

        const int size = view->font().pointSize();
        QVERIFY(press(QStringLiteral("Крупнее")));
        QCOMPARE(view->font().pointSize(), size + 1);
        QVERIFY(press(QStringLiteral("Мельче")));
        QVERIFY(press(QStringLiteral("Мельче")));
        QCOMPARE(view->font().pointSize(), size - 1);
        QVERIFY(press(QStringLiteral("Обычный размер")));
        QCOMPARE(view->font().pointSize(), 8);

        // The name proposed, in the directory used last.
        QTemporaryDir dir;
        systemUtils->setLastFileName(dir.filePath(QStringLiteral("before.txt")));
        QString asked;
        auto *answer = new QTimer(this);
        connect(answer, &QTimer::timeout, this, [answer, &asked] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer->stop();
            asked = dialog->windowTitle();
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        answer->start(50);
        QVERIFY(press(QStringLiteral("Сохранить в файл")));
        delete answer;
        QCOMPARE(asked, QStringLiteral("Выберите путь к файлу"));
        const QStringList written = QDir(dir.path()).entryList({QStringLiteral("log_*.txt")}, QDir::Files);
        QCOMPARE(written.size(), 1);
        QFile saved(dir.filePath(written.first()));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()), lines.join(QLatin1Char('\n')));

        QVERIFY(press(QStringLiteral("Очистить")));
        QCOMPARE(view->toPlainText(), QString());
        systemUtils->showLogMessage(QStringLiteral("после очистки"));
        QCoreApplication::processEvents();
        QCOMPARE(view->toPlainText(), QStringLiteral("после очистки"));
        closeDialogs();
    }

    // The console runs the typed line in an engine of its own that keeps
    // what earlier lines declared, and shows the value or the error. The
    // lines run at the script level of the user: the administrator reaches
    // a module of level 3 ("objectGuiHelper"), a user without the
    // administrator right does not even when he has the console (he keeps
    // the self-guarding "objectDataHelper"); the registry's gate keeps the
    // console itself from the storekeeper.
    void theConsoleRunsALineAtTheUsersLevel()
    {
        const auto answer = [](const QString &line) {
            const QList<QWidget *> windows = windowsTitled(QStringLiteral("Консоль"));
            if (windows.size() != 1)
                return QStringLiteral("<%1 console windows>").arg(windows.size());
            QLineEdit *field = windows.first()->findChild<QLineEdit *>();
            if (!field)
                return QStringLiteral("<no line field>");
            field->setText(line);
            if (!press(QStringLiteral("Выполнить")))
                return QStringLiteral("<no run button>");
            auto *shown = windows.first()->findChild<QLabel *>(QStringLiteral("consoleAnswer"));
            return shown ? shown->text() : QStringLiteral("<no answer label>");
        };
        const QList<QStringList> checks{
            {QStringLiteral("var total = 40; total + 2"), QStringLiteral("42")},
            {QStringLiteral("total * 2"), QStringLiteral("80")},
            {QStringLiteral("scriptHelper.getModule('objectGuiHelper') ? 'given' : 'refused'"), QStringLiteral("given")},
        };
        run(console, QStringLiteral("Console"));
        for (const QStringList &check : checks)
            QCOMPARE(answer(check.at(0)), check.at(1));
        QVERIFY2(answer(QStringLiteral("noSuchFunction()")).startsWith(QStringLiteral("Ошибка: ReferenceError")),
                 qPrintable(answer(QStringLiteral("noSuchFunction()"))));
        // A value that looks like markup is shown as it is, not drawn.
        for (const QString &text : {QStringLiteral("a<b и c>d"), QStringLiteral("<b>жирный</b> & <i>x</i>")}) {
            const QString label = answer(QStringLiteral("'%1'").arg(text));
            QTextDocument document;
            document.setHtml(label);
            QCOMPARE(Qt::mightBeRichText(label) ? document.toPlainText() : label, text);
        }
        zvformtest::savePng(windowsTitled(QStringLiteral("Консоль")).first(), QStringLiteral("console-window"));
        closeDialogs();

        // The storekeeper is refused the console by the registry's gate (and
        // its form by the GUI's); were he given the logic all the same, his
        // lines would run at the limited level.
        const ObjectHelper::ObjectInfo procedures(QStringLiteral("procedures"));
        const ObjectHelper::ObjectInfo procedure =
            objectHelper->getObjectByAlias(QStringLiteral("Console"), ObjectHelper::ObjectInfo(QStringLiteral("procedure")), procedures);
        QVERIFY(businessLogicHelper->refusalFor(procedure, procedures).isEmpty());
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        auto admin = qScopeGuard([] { zvbizlogictest::setUser(zvbizlogictest::adminId); });
        QVERIFY(!businessLogicHelper->refusalFor(procedure, procedures).isEmpty());
        logic.reset(console->create(procedure, procedures));
        const auto line = [this](const char *text) {
            QString value;
            QMetaObject::invokeMethod(logic.get(), "runLine", Q_RETURN_ARG(QString, value),
                                      Q_ARG(QString, QString::fromUtf8(text)));
            return value;
        };
        QCOMPARE(line("scriptHelper.getModule('objectGuiHelper') ? 'given' : 'refused'"), QStringLiteral("refused"));
        QCOMPARE(line("scriptHelper.getModule('objectDataHelper') ? 'given' : 'refused'"), QStringLiteral("given"));
        QCOMPARE(line("6 * 7"), QStringLiteral("42"));
    }

    // Opened as the script field opens it: the text to edit is shown;
    // "Сохранить" hands the edited text to the opener, "Отмена" nothing; an
    // opener gone before the save gets nothing and nothing breaks.
    void theScriptEditorHandsTheSavedTextToItsOpener()
    {
        QVariantList received;
        auto open = [&](IntermediateRefreshMethodConnector *connector) {
            ObjectPropertyList properties;
            properties << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("dialogMode"), QStringLiteral("edit")))
                       << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("fileText"), QStringLiteral("var a = 1;")));
            connect(connector, &IntermediateRefreshMethodConnector::onRefreshMethodActivated, this,
                    [&received](const QVariant &data) { received << data; });
            objectGuiHelper->showScriptEditor(properties, connector);
            QCoreApplication::processEvents();
            return windowsTitled(QStringLiteral("Редактор скриптов")).size() == 1;
        };
        auto *connector = new IntermediateRefreshMethodConnector(this);
        QVERIFY(open(connector));
        QWidget *window = windowsTitled(QStringLiteral("Редактор скриптов")).first();
        const QList<QTextEdit *> edits = window->findChildren<QTextEdit *>();
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.first()->toPlainText(), QStringLiteral("var a = 1;"));
        edits.first()->setPlainText(QStringLiteral("var b = 2;"));
        QVERIFY(press(QStringLiteral("Сохранить")));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().toMap().value(QStringLiteral("fileText")).toString(), QStringLiteral("var b = 2;"));
        closeDialogs();

        QVERIFY(open(connector));
        QVERIFY(press(QStringLiteral("Отмена")));
        QCOMPARE(received.size(), 1);
        closeDialogs();

        auto *gone = new IntermediateRefreshMethodConnector(this);
        QVERIFY(open(gone));
        delete gone;
        QVERIFY(press(QStringLiteral("Сохранить")));
        QCOMPARE(received.size(), 1);
        delete connector;
    }

    // The events of document A that the user wrote or receives, each once;
    // never those of another document or of other users; a call without
    // the document is refused, it does not show A's events again.
    void notificationsOfADocument()
    {
        const QString a = QStringLiteral("aaaaaaaa-0000-4000-8000-00000000000a");
        const QString b = QStringLiteral("bbbbbbbb-0000-4000-8000-00000000000b");
        QVERIFY(db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_events (id, name, document_uuid, author) VALUES "
            "(91, 'своё по A', '%1', 1), (92, 'адресовано по A', '%1', 2), (93, 'чужое по A', '%1', 2), "
            "(94, 'своё по B', '%2', 1), (95, 'дважды адресовано по A', '%1', 2), (96, 'без документа', NULL, 1);"
            "INSERT INTO s_content.part_event_recipients (link, recipient) VALUES (92, 1), (93, 2), (95, 1), (95, 1), (94, 1)")
                              .arg(a, b)));
        // The condition, run as the list runs it, finds 91, 92 and 95.
        QueryExecutor::QueryResult found = queryExecutor->execQuery(
            QStringLiteral("SELECT События.Код AS Код FROM Справочник.События AS События WHERE ") +
                QStringLiteral("События.Код IN (SELECT События.Код AS Код FROM Справочник.События AS События "
                               "LEFT JOIN ТабличнаяЧасть.ПолучателиСобытия AS ПолучателиСобытия ON События.Код = "
                               "ПолучателиСобытия.Ссылка WHERE События.СсылкаНаДокумент = '%1' AND (События.Автор = 1 "
                               "OR ПолучателиСобытия.НаименованиеПолучателя = 1) GROUP BY События.Код) ORDER BY События.Код")
                    .arg(a),
            QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}), true, QueryBindValueList(),
            QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
        QVERIFY(found.result);
        QStringList ids;
        for (const QVariant &record : found.records)
            ids << found.getRecordValue(QStringLiteral("Код"), record).toString();
        QCOMPARE(ids, (QStringList{"91", "92", "95"}));

        // The procedure opens the events' list with that condition.
        run(notifications, QStringLiteral("ShowNotification"), {{"objectUUID", a}});
        QList<QWidget *> lists = windowsTitled(QStringLiteral("События"));
        QCOMPARE(lists.size(), 1);
        QAbstractItemView *view = lists.first()->findChild<QAbstractItemView *>();
        QVERIFY(view && view->model());
        QCOMPARE(view->model()->rowCount(), 3);
        closeDialogs();
        for (QWidget *widget : lists)
            widget->close();

        // The same logic again, without the document: refused with an
        // error, no list.
        QList<int> types;
        QMetaObject::Connection shown = connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
            [&types](QString, QString, QString, QString, int, int type) { types << type; }, Qt::DirectConnection);
        ObjectPropertyList none;
        none << ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("objectInfo"), ObjectHelper::ObjectInfo(QStringLiteral("func_item"), 1)));
        logic->executeOperation(QStringLiteral("GET"), none);
        disconnect(shown);
        QCOMPARE(types, QList<int>{3});
        QCOMPARE(windowsTitled(QStringLiteral("События")).size(), 0);
    }

    // From a record form's command the call names no uuid: the record of
    // the form (its id, its table as the parent) gives it. A record not
    // saved yet, or one without its table, is refused like a call naming
    // no document.
    void notificationsOfAFormRecord()
    {
        const QString c = QStringLiteral("cccccccc-0000-4000-8000-00000000000c");
        QVERIFY(db.runSql(QStringLiteral(
            "UPDATE s_content.dict_users SET uuid = '%1' WHERE id = 1;"
            "INSERT INTO s_content.dict_events (id, name, document_uuid, author) VALUES "
            "(97, 'своё по записи', '%1', 1), (98, 'чужое по записи', '%1', 2), (99, 'адресовано по записи', '%1', 2);"
            "INSERT INTO s_content.part_event_recipients (link, recipient) VALUES (99, 1)")
                              .arg(c)));
        const ObjectHelper::ObjectInfo users = objectHelper->getObjectByAlias(
            QStringLiteral("Пользователи"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        QVERIFY(!users.isEmpty());
        const auto call = [this](const ObjectHelper::ObjectInfo &record, const ObjectHelper::ObjectInfo &table) {
            const ObjectHelper::ObjectInfo procedure = objectHelper->getObjectByAlias(
                QStringLiteral("ShowNotification"), ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
            logic.reset(notifications->create(procedure, ObjectHelper::ObjectInfo(QStringLiteral("procedures"))));
            ObjectPropertyList properties;
            properties << ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("objectInfo"), record))
                       << ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("parentObjectInfo"), table));
            logic->executeOperation(QStringLiteral("GET"), properties);
        };

        call(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 1), users);
        QList<QWidget *> lists = windowsTitled(QStringLiteral("События"));
        QCOMPARE(lists.size(), 1);
        QAbstractItemView *view = lists.first()->findChild<QAbstractItemView *>();
        QVERIFY(view && view->model());
        QCOMPARE(view->model()->rowCount(), 2);
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            for (int column = 0; column < view->model()->columnCount(); ++column)
                names << view->model()->index(row, column).data().toString();
        QVERIFY2(names.contains(QStringLiteral("своё по записи")) && names.contains(QStringLiteral("адресовано по записи"))
                     && !names.contains(QStringLiteral("чужое по записи")),
                 qPrintable(names.join('|')));
        for (QWidget *widget : lists)
            widget->close();
        closeDialogs();

        const struct
        {
            const char *name;
            ObjectHelper::ObjectInfo record;
            ObjectHelper::ObjectInfo table;
        } refused[] = {
            {"unsaved record", ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 0), users},
            {"no table", ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 1), ObjectHelper::ObjectInfo()},
            {"the table itself", users, ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))},
        };
        for (const auto &one : refused) {
            QList<int> types;
            QMetaObject::Connection shown = connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
                [&types](QString, QString, QString, QString, int, int type) { types << type; }, Qt::DirectConnection);
            call(one.record, one.table);
            disconnect(shown);
            QVERIFY2(types == QList<int>{3}, one.name);
            QVERIFY2(windowsTitled(QStringLiteral("События")).isEmpty(), one.name);
        }
    }

    // The option and feature caches as "name=value" lines, sorted.
    static QStringList cachedOptions()
    {
        QStringList lines;
        for (const ObjectHelper::OptionCache &option : objectHelper->getOptions())
            lines << option.name + QLatin1Char('=') + option.value.toString();
        lines.sort();
        return lines;
    }

    static QStringList cachedFeatures()
    {
        QStringList lines;
        for (const ObjectHelper::FunctionalFeatureCache &feature : objectHelper->getFunctionalFeatures())
            lines << feature.name + QLatin1Char('=') + (feature.value ? QLatin1String("1") : QLatin1String("0"));
        lines.sort();
        return lines;
    }

    // "Выгрузка метаданных" reads the metadata again for its workbook and
    // leaves the session's option and feature caches as it found them: the
    // same options and features with the same values; the option dialog
    // shows the user's value and its save keeps it; the stores (behind the
    // feature "ИспользоватьСклады") stay open to the storekeeper.
    void theMetadataExportLeavesTheCachesAsItFoundThem()
    {
        zvbizlogictest::MessageRecorder messages;
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", false}});
        QVERIFY(editors().contains(QStringLiteral("ПодписьВОтчетах")));
        editors().value(QStringLiteral("ПодписьВОтчетах"))->setValue(QStringLiteral("До выгрузки"));
        QVERIFY(press(QStringLiteral("Сохранить")));
        closeDialogs();
        const QStringList optionsBefore = cachedOptions();
        const QStringList featuresBefore = cachedFeatures();
        QVERIFY(optionsBefore.contains(QStringLiteral("ПодписьВОтчетах=До выгрузки")));
        QVERIFY(featuresBefore.contains(QStringLiteral("ИспользоватьСклады=1")));
        const ObjectHelper::ObjectInfo stores = objectHelper->getObjectByAlias(
            QStringLiteral("Склады"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("metadata.xlsx"));
        // The save dialog is answered as the user does: the whole path typed
        // and OK, in one step. (Typing on one tick and pressing OK once the
        // dialog showed the path on a later one could go on for ever on a
        // loaded machine: each new path restarted the directory model's
        // loading, which put the proposed name back before the next tick.)
        QTimer answer;
        answer.setInterval(20);
        QString asked;
        connect(&answer, &QTimer::timeout, this, [path, &asked]() {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                asked = dialog->windowTitle();
                zvtest::answerFileDialog(dialog, path);
            }
        });
        answer.start();
        run(metadataExport, QStringLiteral("ExportMetaStructure"));
        QVERIFY(press(QStringLiteral("Выгрузить")));
        answer.stop();
        QCOMPARE(asked, QStringLiteral("Выберите путь к файлу"));
        QVERIFY2(QFile::exists(path), qPrintable(messages.errors.join('\n')));
        QVERIFY2(messages.errors.join('\n').contains(QStringLiteral("Операция завершена")),
                 qPrintable(messages.errors.join('\n')));

        QCOMPARE(cachedOptions(), optionsBefore);
        QCOMPARE(cachedFeatures(), featuresBefore);
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        QVERIFY(securityHelper->isAccessCurrentUser(stores, ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")),
                                                    QStringLiteral("VIEW")));
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", false}});
        QVERIFY(editors().contains(QStringLiteral("ПодписьВОтчетах")));
        QCOMPARE(editors().value(QStringLiteral("ПодписьВОтчетах"))->getValue().toString(), QStringLiteral("До выгрузки"));
        QVERIFY(press(QStringLiteral("Сохранить")));
        QVERIFY(one(QStringLiteral("SELECT serialized_values FROM s_content.reg_environment_values WHERE user_id = 1 "
                                   "AND NOT is_style"))
                    .contains(QStringLiteral("До выгрузки")));
    }

    // "Выгрузить" asks for the workbook in a save dialog of its own (no
    // window under it) proposing "metadata_<dd_MM_yyyy_hh_mm>.xlsx" in the
    // last used directory; the workbook goes to the path as the user typed
    // it, and the last used directory is the one before the run, whether a
    // file was chosen or the dialog cancelled (then nothing is written and
    // nothing shown). A workbook that cannot be written is told by the
    // writer alone: "Операция завершена" after it told a failure as done.
    void theMetadataExportsSaveDialogLeavesTheLastDirectory()
    {
        QTemporaryDir last;
        QVERIFY(last.isValid());
        systemUtils->setLastDir(last.path());
        const QString lastDir = systemUtils->getLastDir();
        const struct
        {
            const char *typed; // null: the dialog is cancelled
            const char *written;
            const char *message;
        } cases[] = {{"first.xlsx", "first.xlsx", "Операция завершена"},
                     {"second", "second", "Операция завершена"},
                     // under "blocker", a file made first: nothing else is written
                     {"blocker/third.xlsx", "blocker", "Не удалось создать файл по указанному пути."},
                     {nullptr, nullptr, nullptr}};
        for (const auto &c : cases) {
            const QString label = QString::fromUtf8(c.typed ? c.typed : "cancel");
            zvbizlogictest::MessageRecorder messages;
            QTemporaryDir chosen;
            QVERIFY(chosen.isValid());
            const QString path = c.typed ? chosen.filePath(QString::fromUtf8(c.typed)) : QString();
            if (path.contains(QLatin1String("/blocker/"))) {
                QFile blocker(chosen.filePath(QStringLiteral("blocker")));
                QVERIFY(blocker.open(QIODevice::WriteOnly));
            }
            QString asked, proposed, filters, directory;
            bool parentless = false;
            QTimer answer;
            answer.setInterval(20);
            connect(&answer, &QTimer::timeout, this, [&]() {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog || !asked.isEmpty())
                    return;
                asked = dialog->windowTitle();
                parentless = dialog->parentWidget() == nullptr;
                directory = dialog->directory().absolutePath();
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    proposed = name->text();
                filters = dialog->nameFilters().join(QStringLiteral(";;"));
                if (path.isEmpty())
                    QMetaObject::invokeMethod(dialog, "reject");
                else
                    zvtest::answerFileDialog(dialog, path);
            });
            answer.start();
            run(metadataExport, QStringLiteral("ExportMetaStructure"));
            QVERIFY2(press(QStringLiteral("Выгрузить")), qPrintable(label));
            answer.stop();
            QCOMPARE(asked, QStringLiteral("Выберите путь к файлу"));
            QVERIFY2(parentless, qPrintable(label));
            QCOMPARE(directory, QDir(lastDir).absolutePath());
            QVERIFY2(QRegularExpression(QStringLiteral("^metadata_\\d\\d_\\d\\d_\\d{4}_\\d\\d_\\d\\d\\.xlsx$"))
                         .match(proposed)
                         .hasMatch(),
                     qPrintable(proposed));
            QCOMPARE(filters, QStringLiteral("Лист Excel (*.xlsx);;Все файлы (*.*)"));
            QCOMPARE(QDir(chosen.path()).entryList(QDir::Files),
                     c.written ? QStringList{QString::fromUtf8(c.written)} : QStringList());
            QCOMPARE(messages.errors, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
            QCOMPARE(systemUtils->getLastDir(), lastDir);
        }
    }

    // A dialog whose stored values cannot be read does not open and writes
    // nothing (its save would have put defaults over them); one whose values
    // became unreadable after it opened refuses its save. A dialog writes
    // the values it shows over those stored: a stored value it does not
    // show stays.
    void aDialogThatCouldNotReadItsValuesWritesNothing()
    {
        zvbizlogictest::MessageRecorder messages;
        // Each register's row as "<table> WHERE <condition>", read with FROM and
        // written by update().
        const QString userRow = QStringLiteral("s_content.reg_environment_values WHERE user_id = 1 AND NOT is_style");
        const QString featureRow = QStringLiteral("s_content.reg_feature_values WHERE true");
        const auto update = [this](const QString &row, const QString &value) {
            return db.runSql(QStringLiteral("UPDATE %1 SET serialized_values = %2 WHERE %3")
                                 .arg(row.section(QStringLiteral(" WHERE "), 0, 0), value,
                                      row.section(QStringLiteral(" WHERE "), 1)));
        };
        // Rows of both registers, with a value no dialog shows.
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", false}});
        QVERIFY(press(QStringLiteral("Сохранить")));
        closeDialogs();
        run(features, QStringLiteral("SetFunctionalFeatures"));
        QVERIFY(press(QStringLiteral("Сохранить")));
        closeDialogs();
        QVERIFY(update(userRow, QStringLiteral("jsonb_set(serialized_values::jsonb, '{ЗабытыйПараметр}', '7')::text")));
        QVERIFY(update(featureRow,
                       QStringLiteral("jsonb_set(serialized_values::jsonb, '{ЗабытаяВозможность}', 'true')::text")));
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", false}});
        QVERIFY(press(QStringLiteral("Сохранить")));
        closeDialogs();
        run(features, QStringLiteral("SetFunctionalFeatures"));
        QVERIFY(press(QStringLiteral("Сохранить")));
        closeDialogs();
        QCOMPARE(one(QStringLiteral("SELECT serialized_values::jsonb ->> 'ЗабытыйПараметр' FROM %1").arg(userRow)),
                 QStringLiteral("7"));
        QCOMPARE(one(QStringLiteral("SELECT serialized_values::jsonb ->> 'ЗабытаяВозможность' FROM %1").arg(featureRow)),
                 QStringLiteral("true"));

        // Unreadable before the dialog opens: no dialog, a message, no write.
        const struct
        {
            BaseBusinessLogicCreator *creator;
            const char *alias;
            QString row;
            const char *message;
        } cases[] = {{options, "SetOptions", userRow, "Не удалось прочитать параметры"},
                     {features, "SetFunctionalFeatures", featureRow, "Не удалось прочитать функциональные возможности"}};
        for (const auto &c : cases) {
            const QString stored = one(QStringLiteral("SELECT serialized_values FROM %1").arg(c.row));
            QVERIFY(update(c.row, QStringLiteral("'испорчено {'")));
            messages.errors.clear();
            run(c.creator, QString::fromUtf8(c.alias), {{"showSystemOptions", false}});
            QVERIFY2(editors().isEmpty(), c.alias);
            QVERIFY2(messages.errors.join('\n').contains(QString::fromUtf8(c.message)), qPrintable(messages.errors.join('\n')));
            QCOMPARE(one(QStringLiteral("SELECT serialized_values FROM %1").arg(c.row)), QStringLiteral("испорчено {"));
            closeDialogs();

            // Unreadable after it opened: the save writes nothing.
            QVERIFY(update(c.row, QStringLiteral("'%1'").arg(stored)));
            run(c.creator, QString::fromUtf8(c.alias), {{"showSystemOptions", false}});
            QVERIFY2(!editors().isEmpty(), c.alias);
            QVERIFY(update(c.row, QStringLiteral("'испорчено {'")));
            messages.errors.clear();
            QVERIFY(press(QStringLiteral("Сохранить")));
            QVERIFY2(!messages.errors.isEmpty(), c.alias);
            QCOMPARE(one(QStringLiteral("SELECT serialized_values FROM %1").arg(c.row)), QStringLiteral("испорчено {"));
            closeDialogs();
            QVERIFY(update(c.row, QStringLiteral("'%1'").arg(stored)));
        }
    }

    // Every feature is shown; the saved set holds each as a boolean and the
    // cache has the new value at once.
    void featuresAreStoredAsBooleans()
    {
        run(features, QStringLiteral("SetFunctionalFeatures"));
        QMap<QString, FieldEdit *> shown = editors();
        QVERIFY2(shown.contains(QStringLiteral("ИспользоватьСклады")) && shown.contains(QStringLiteral("RunSpellCheck")),
                 qPrintable(shown.keys().join(',')));
        // Only what the dialog changed is written: both set, each away from
        // its value first so that it is a change.
        shown.value(QStringLiteral("ИспользоватьСклады"))->setValue(false);
        shown.value(QStringLiteral("RunSpellCheck"))->setValue(false);
        QVERIFY(press(QStringLiteral("Сохранить")));
        shown.value(QStringLiteral("ИспользоватьСклады"))->setValue(true);
        shown.value(QStringLiteral("RunSpellCheck"))->setValue(true);
        QVERIFY(press(QStringLiteral("Сохранить")));
        const QString stored = one(QStringLiteral("SELECT serialized_values FROM s_content.reg_feature_values"));
        QVERIFY2(stored.contains(QStringLiteral("\"RunSpellCheck\":true")), qPrintable(stored));
        QVERIFY2(stored.contains(QStringLiteral("\"ИспользоватьСклады\":true")), qPrintable(stored));
        QVERIFY(objectHelper->getFunctionalFeatureValue(QStringLiteral("RunSpellCheck")));
    }

    // The feature editor writes only what was changed in it: a feature
    // another administrator changed meanwhile (a second session, after
    // the dialog opened) keeps his value, and the cache takes what is
    // stored (the dialog used to write every feature it showed over the
    // stored set).
    void aFeatureChangedMeanwhileKeepsItsValue()
    {
        const QString other = QStringLiteral("ИспользоватьСклады");
        const QString own = QStringLiteral("RunSpellCheck");
        const QString storedSet = QStringLiteral("SELECT serialized_values FROM s_content.reg_feature_values");
        QVERIFY(objectDataHelper->saveFunctionalFeaturesValues({{other, true}, {own, false}}).result
                == QStringLiteral("SUCCESS"));
        run(features, QStringLiteral("SetFunctionalFeatures"));
        QMap<QString, FieldEdit *> shown = editors();
        QVERIFY(shown.contains(other) && shown.contains(own));
        QCOMPARE(shown.value(other)->getValue().toBool(), true);
        QVariantMap meanwhile = QJsonDocument::fromJson(one(storedSet).toUtf8()).object().toVariantMap();
        meanwhile.insert(other, false);
        QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.reg_feature_values SET serialized_values = '%1'")
                              .arg(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(meanwhile))
                                                         .toJson(QJsonDocument::Compact)))));
        shown.value(own)->setValue(true);
        QVERIFY(press(QStringLiteral("Сохранить")));
        const QVariantMap stored = QJsonDocument::fromJson(one(storedSet).toUtf8()).object().toVariantMap();
        QCOMPARE(stored.value(own), QVariant(true));
        QCOMPARE(stored.value(other), QVariant(false));
        QCOMPARE(objectHelper->getFunctionalFeatureValue(other), false);
        QVERIFY(objectHelper->getFunctionalFeatureValue(own));
        // Saved again unchanged, it writes nothing over a later change.
        meanwhile = stored;
        meanwhile.insert(other, true);
        QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.reg_feature_values SET serialized_values = '%1'")
                              .arg(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(meanwhile))
                                                         .toJson(QJsonDocument::Compact)))));
        QVERIFY(press(QStringLiteral("Сохранить")));
        QCOMPARE(QJsonDocument::fromJson(one(storedSet).toUtf8()).object().toVariantMap().value(other), QVariant(true));
    }

    // Two feature windows open at once (of one logic, or each of its own
    // as two menu calls give): the second changes one feature and saves,
    // then the first changes another and saves. Each feature keeps the
    // value of the window that changed it, in the register and in the
    // cache.
    void twoFeatureWindowsKeepEachOthersChange_data()
    {
        QTest::addColumn<bool>("oneLogic");
        QTest::newRow("one logic") << true;
        QTest::newRow("two logics") << false;
    }

    void twoFeatureWindowsKeepEachOthersChange()
    {
        QFETCH(bool, oneLogic);
        const QString other = QStringLiteral("ИспользоватьСклады");
        const QString own = QStringLiteral("RunSpellCheck");
        QVERIFY(objectDataHelper->saveFunctionalFeaturesValues({{other, false}, {own, false}}).result
                == QStringLiteral("SUCCESS"));
        objectHelper->setFunctionalFeatureValue(other, false);
        objectHelper->setFunctionalFeatureValue(own, false);
        const auto windowOf = [](QObject *object) -> QWidget * {
            while (object && !object->isWidgetType())
                object = object->parent();
            return object ? static_cast<QWidget *>(object)->window() : nullptr;
        };
        const auto editIn = [](QWidget *window, const QString &alias) -> FieldEdit * {
            for (FieldEdit *edit : window->findChildren<FieldEdit *>())
                if (edit->getFieldInfo().fieldMetaAlias == alias)
                    return edit;
            return nullptr;
        };
        const auto pressIn = [](QWidget *dialog, const QString &text) {
            for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
                if (button->text() == text && button->isVisible()) {
                    button->click();
                    QCoreApplication::processEvents();
                    return true;
                }
            return false;
        };
        run(features, QStringLiteral("SetFunctionalFeatures"));
        QWidget *first = windowOf(editors().value(own));
        QVERIFY(first);
        std::unique_ptr<BaseBusinessLogic> secondLogic;
        if (oneLogic) {
            logic->executeOperation(QStringLiteral("GET"), ObjectPropertyList());
        } else {
            const ObjectHelper::ObjectInfo procedure = objectHelper->getObjectByAlias(
                QStringLiteral("SetFunctionalFeatures"), ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
            secondLogic.reset(features->create(procedure, ObjectHelper::ObjectInfo(QStringLiteral("procedures"))));
            secondLogic->executeOperation(QStringLiteral("GET"), ObjectPropertyList());
        }
        QWidget *second = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget != first && editIn(widget, other))
                second = widget;
        QVERIFY(second);
        QCOMPARE(editIn(first, other)->getValue().toBool(), false);

        editIn(second, other)->setValue(true);
        QVERIFY(pressIn(second, QStringLiteral("Сохранить")));
        editIn(first, own)->setValue(true);
        QVERIFY(pressIn(first, QStringLiteral("Сохранить")));
        const QVariantMap stored =
            QJsonDocument::fromJson(one(QStringLiteral("SELECT serialized_values FROM s_content.reg_feature_values")).toUtf8())
                .object()
                .toVariantMap();
        QCOMPARE(stored.value(other), QVariant(true));
        QCOMPARE(stored.value(own), QVariant(true));
        QVERIFY(objectHelper->getFunctionalFeatureValue(other));
        QVERIFY(objectHelper->getFunctionalFeatureValue(own));
        closeDialogs();
    }

    // A value saved while another session saves the same register: the
    // other's change, committed while this save waits for it, stays (the
    // stored values were read without a lock and written back over it).
    // The one-value saves, a user's option and a feature, and the feature
    // editor's save.
    void aSaveWhileAnotherSessionSavesKeepsTheOthersValue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("feature value") << QStringLiteral("feature");
        QTest::newRow("feature editor") << QStringLiteral("editor");
        QTest::newRow("user's option") << QStringLiteral("option");
    }

    void aSaveWhileAnotherSessionSavesKeepsTheOthersValue()
    {
        QFETCH(QString, kind);
        const bool ofFeatures = kind != QLatin1String("option");
        const QString other = ofFeatures ? QStringLiteral("ИспользоватьСклады") : QStringLiteral("ПодписьВОтчетах");
        const QString own = ofFeatures ? QStringLiteral("RunSpellCheck") : QStringLiteral("ИННОсновнойОрганизации");
        const QString row = ofFeatures ? QStringLiteral("s_content.reg_feature_values")
                                       : QStringLiteral("s_content.reg_environment_values WHERE user_id = 1 AND NOT is_style");
        if (ofFeatures) {
            QVERIFY(objectDataHelper->saveFunctionalFeaturesValues({{other, true}, {own, false}}).result
                    == QStringLiteral("SUCCESS"));
        } else {
            QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.reg_environment_values WHERE user_id = 1")));
            QVERIFY(objectDataHelper->saveOptionsValues(1, {{other, QStringLiteral("Before")}}).result
                    == QStringLiteral("SUCCESS"));
        }
        const QString storedSet = QStringLiteral("SELECT serialized_values FROM %1").arg(row);
        QVariantMap meanwhile = QJsonDocument::fromJson(one(storedSet).toUtf8()).object().toVariantMap();
        QVERIFY(!meanwhile.isEmpty());
        const QVariant otherValue = ofFeatures ? QVariant(false) : QVariant(QStringLiteral("Signed meanwhile"));
        meanwhile.insert(other, otherValue);
        QMap<QString, FieldEdit *> shown;
        if (kind == QLatin1String("editor")) {
            run(features, QStringLiteral("SetFunctionalFeatures"));
            shown = editors();
            QVERIFY(shown.contains(own));
            shown.value(own)->setValue(true);
        }
        const QString table = row.section(QLatin1Char(' '), 0, 0);
        const QString where = row.section(QLatin1Char(' '), 1);
        SecondSession second(db.name(), QStringLiteral("UPDATE %1 SET serialized_values = '%2' %3")
                                            .arg(table,
                                                 QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(meanwhile))
                                                                       .toJson(QJsonDocument::Compact)),
                                                 where));
        QTRY_VERIFY_WITH_TIMEOUT(second.stateNow() != 0, 30000);
        QCOMPARE(second.stateNow(), 1);
        if (kind == QLatin1String("feature"))
            objectDataHelper->saveFunctionalFeatureValue(own, true);
        else if (kind == QLatin1String("editor"))
            QVERIFY(press(QStringLiteral("Сохранить")));
        else
            objectDataHelper->saveOptionValue(1, own, QStringLiteral("7701000099"));
        QVERIFY(second.finish());
        const QVariantMap stored = QJsonDocument::fromJson(one(storedSet).toUtf8()).object().toVariantMap();
        QCOMPARE(stored.value(other), otherValue);
        QCOMPARE(stored.value(own), ofFeatures ? QVariant(true) : QVariant(QStringLiteral("7701000099")));
    }

    // The dialogs' own "Закрыть" asks what their title-bar close asks
    // ("Сохранить изменения?"): it used to close at once and drop what was
    // typed. "Отмена" keeps the dialog and the text, "Нет" closes without a
    // write, "Да" stores and closes.
    void theCloseButtonAsksAsTheTitleBarCloseDoes_data()
    {
        QTest::addColumn<bool>("ofFeatures");
        QTest::addColumn<int>("answer");
        QTest::newRow("options, yes") << false << 0;
        QTest::newRow("options, no") << false << 1;
        QTest::newRow("features, yes") << true << 0;
        QTest::newRow("features, no") << true << 1;
    }

    void theCloseButtonAsksAsTheTitleBarCloseDoes()
    {
        QFETCH(bool, ofFeatures);
        QFETCH(int, answer);
        const QString key = ofFeatures ? QStringLiteral("RunSpellCheck") : QStringLiteral("ПодписьВОтчетах");
        const QString storedRow = ofFeatures ? QStringLiteral("SELECT serialized_values FROM s_content.reg_feature_values")
                                             : QStringLiteral("SELECT coalesce(string_agg(serialized_values, '|'), '') "
                                                              "FROM s_content.reg_environment_values WHERE user_id = 1 "
                                                              "AND NOT is_style");
        if (ofFeatures)
            QVERIFY(objectDataHelper->saveFunctionalFeaturesValues({{key, false}}).result == QStringLiteral("SUCCESS"));
        const QString before = one(storedRow);
        if (ofFeatures)
            run(features, QStringLiteral("SetFunctionalFeatures"));
        else
            run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", false}});
        FieldEdit *edit = editors().value(key);
        QVERIFY(edit);
        const QVariant typed = ofFeatures ? QVariant(true) : QVariant(QStringLiteral("Signed by the close"));
        if (ofFeatures) {
            edit->setValue(typed);
        } else {
            // Typed, as the user does.
            QWidget *line = edit->focusWidget();
            QVERIFY(line);
            QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(line, typed.toString());
            QCoreApplication::processEvents();
        }
        QObject *holder = edit;
        while (holder && !holder->isWidgetType())
            holder = holder->parent();
        QWidget *dialog = holder ? static_cast<QWidget *>(holder)->window() : nullptr;
        QVERIFY(dialog && dialog->isVisible());

        Questions questions;
        questions.answer = 2;
        QVERIFY(press(QStringLiteral("Закрыть")));
        QCOMPARE(questions.asked.size(), 1);
        QVERIFY2(questions.asked.first().startsWith(QStringLiteral("Сохранить изменения")),
                 qPrintable(questions.asked.first()));
        QVERIFY(dialog->isVisible());
        QCOMPARE(edit->getValue().toString(), typed.toString());
        // The title bar's close asks the same.
        dialog->close();
        QCoreApplication::processEvents();
        QCOMPARE(questions.asked.size(), 2);
        QCOMPARE(questions.asked.at(1), questions.asked.at(0));
        QVERIFY(dialog->isVisible());
        QCOMPARE(one(storedRow), before);

        const QPointer<QWidget> watched(dialog);
        questions.answer = answer;
        QVERIFY(press(QStringLiteral("Закрыть")));
        QCOMPARE(questions.asked.size(), 3);
        QVERIFY(!watched || !watched->isVisible());
        const QString after = one(storedRow);
        if (answer == 1) {
            QCOMPARE(after, before);
        } else {
            const QString expected = ofFeatures ? QStringLiteral("\"RunSpellCheck\":true")
                                                : QStringLiteral("Signed by the close");
            QVERIFY2(after.contains(expected), qPrintable(after));
        }
    }

    // The option dialog's own "Закрыть" with a typed change, answered
    // through the program's real question box, its buttons clicked: a valid
    // number is stored on "Да" and the dialog closes; a number the editor
    // refuses (a fraction) or the dialog refuses (a port past 65535) is told
    // on "Да", nothing is stored and the dialog stays with the text, as it
    // does on "Отмена"; "Нет" closes without a write.
    void theCloseButtonsRealBoxKeepsARefusedChange_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("button");
        const QString period = QStringLiteral("ПериодПроверки");
        const QString port = QStringLiteral("ПортСервераОбновлений");
        QTest::newRow("valid, Да") << period << "1500" << true << "Да";
        QTest::newRow("valid, Нет") << period << "1500" << true << "Нет";
        QTest::newRow("fraction, Да") << period << "2.5" << false << "Да";
        QTest::newRow("fraction, Нет") << period << "2.5" << false << "Нет";
        QTest::newRow("fraction, Отмена") << period << "2.5" << false << "Отмена";
        QTest::newRow("port, Да") << port << "99999" << false << "Да";
        QTest::newRow("port, Отмена") << port << "99999" << false << "Отмена";
    }

    void theCloseButtonsRealBoxKeepsARefusedChange()
    {
        QFETCH(QString, option);
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QString, button);
        const QString yes = QStringLiteral("Да");
        const QString no = QStringLiteral("Нет");
        QVERIFY(sharedOptionsForgotten());
        QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.reg_environment_values")));
        QStringList errors;
        const auto recording = recordErrors(errors);
        // The program's own question box, not an answer of the test's.
        GuiHelper gui(nullptr);
        const QMetaObject::Connection asking = connect(systemUtils, &SystemUtils::showQuestionMessageInGui, &gui,
                                                       &GuiHelper::showQuestionMessage, Qt::DirectConnection);
        const auto unasked = qScopeGuard([asking] { disconnect(asking); });
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", true}});
        auto *edit = qobject_cast<FieldIntegerEdit *>(editors().value(option));
        QVERIFY(edit);
        QVERIFY(edit->getValue().toString() != typed);
        QLineEdit *line = edit->getLineEdit();
        edit->setFocusIn(Qt::TabFocusReason);
        line->selectAll();
        line->insert(typed);
        edit->setFocusOut(Qt::TabFocusReason);
        // The editor groups the digits it takes ("1 500").
        const QString shownText = line->text();
        QCOMPARE(QString(shownText).remove(QLatin1Char(' ')), typed);
        const QPointer<QWidget> dialog(line->window());
        QVERIFY(dialog && dialog->isVisible());

        QObject answering;
        QStringList asked;
        QString clicked;
        zvtest::whenModal<QMessageBox>(&answering, [&](QMessageBox *box) {
            asked << box->text();
            clicked = zvtest::pressButton(box, button) ? button : QString();
        });
        QVERIFY(press(QStringLiteral("Закрыть")));
        QCoreApplication::processEvents();
        QVERIFY2(asked.size() == 1 && asked.first().startsWith(QStringLiteral("Сохранить изменения")),
                 qPrintable(asked.join('\n')));
        QCOMPARE(clicked, button);
        const QString stored = storedSharedOptions();
        if (valid && button == yes) {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
            // A typed number is held as its text ("1500").
            QVERIFY2(QString(stored).remove(QLatin1Char('"')).contains(QStringLiteral("%1:%2").arg(option, typed)),
                     qPrintable(stored));
            QVERIFY(!dialog || !dialog->isVisible());
            return;
        }
        QVERIFY2(stored.isEmpty(), qPrintable(stored));
        if (button == no) {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
            QVERIFY(!dialog || !dialog->isVisible());
            return;
        }
        // Refused on "Да" (told), or kept on "Отмена": the dialog stays with
        // what was typed.
        QCOMPARE(errors.size(), button == yes ? 1 : 0);
        if (!errors.isEmpty())
            QVERIFY2(errors.first().startsWith(QStringLiteral("Параметры не сохранены|")), qPrintable(errors.first()));
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(line->text(), shownText);
    }

    // The system values and other users' rows are the
    // administrator's. The storekeeper asking for the system dialog is
    // refused before it opens; his writes of the system values and of the
    // administrator's own row are refused by the register's rights (the
    // demo's filter on the user), nothing written; his own row he writes.
    void systemValuesAreTheAdministrators()
    {
        const QString system = QStringLiteral("ДнейХраненияЖурналаЗадачи");
        QCOMPARE(objectDataHelper->saveOptionsValues(0, {{system, 30}}).result, QStringLiteral("SUCCESS"));
        QCOMPARE(objectDataHelper->saveOptionsValues(zvbizlogictest::adminId, {{QStringLiteral("ПодписьВОтчетах"),
                                                                                 QStringLiteral("Администратор")}})
                     .result,
                 QStringLiteral("SUCCESS"));
        const QString rows = QStringLiteral("SELECT coalesce(user_id, 0) || ':' || is_style || ':' || serialized_values "
                                            "|| ':' || xmin FROM s_content.reg_environment_values ORDER BY id");
        const QStringList before = db.query(rows);
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        QStringList errors;
        QMetaObject::Connection shown = connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
            [&errors](QString text, QString informative, QString, QString, int, int) { errors << text + '|' + informative; },
            Qt::DirectConnection);
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", true}});
        QVERIFY(editors().isEmpty());
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("FAIL"));
        QVERIFY2(errors.size() == 1 && errors.first().contains(QStringLiteral("администратор")),
                 qPrintable(errors.join('\n')));
        const ObjectOperationResult systemWrite = objectDataHelper->saveOptionsValues(0, {{system, 1}});
        QCOMPARE(systemWrite.result, QStringLiteral("FAIL"));
        const ObjectOperationResult othersRow = objectDataHelper->saveOptionsValues(
            zvbizlogictest::adminId, {{QStringLiteral("ПодписьВОтчетах"), QStringLiteral("Подделка")}});
        QCOMPARE(othersRow.result, QStringLiteral("FAIL"));
        QCOMPARE(db.query(rows), before);
        // His own values: through the dialog, stored in his row.
        run(options, QStringLiteral("SetOptions"), {{"showSystemOptions", false}});
        QMap<QString, FieldEdit *> shown2 = editors();
        QVERIFY(shown2.contains(QStringLiteral("ПодписьВОтчетах")));
        shown2.value(QStringLiteral("ПодписьВОтчетах"))->setValue(QStringLiteral("Кладовщик П. П."));
        QVERIFY(press(QStringLiteral("Сохранить")));
        disconnect(shown);
        QVERIFY2(one(QStringLiteral("SELECT serialized_values FROM s_content.reg_environment_values WHERE user_id = 2 "
                                    "AND NOT is_style"))
                     .contains(QStringLiteral("Кладовщик П. П.")),
                 qPrintable(errors.join('\n')));
        closeDialogs();
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        QCOMPARE(objectDataHelper->loadOptionsValues(0, false).value(system).toInt(), 30);
    }

    // A refused save of the feature editor is shown
    // with its reason (the storekeeper only reads the feature values); the
    // stored set and the cache stay as they were.
    void aRefusedFeatureSaveSaysWhy()
    {
        const QString stored = QStringLiteral("SELECT serialized_values || ':' || xmin FROM s_content.reg_feature_values");
        const QStringList before = db.query(stored);
        const bool cached = objectHelper->getFunctionalFeatureValue(QStringLiteral("RunSpellCheck"));
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        QStringList errors;
        QMetaObject::Connection shown = connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
            [&errors](QString text, QString informative, QString, QString, int, int) { errors << text + '|' + informative; },
            Qt::DirectConnection);
        run(features, QStringLiteral("SetFunctionalFeatures"));
        QMap<QString, FieldEdit *> shownEdits = editors();
        QVERIFY(shownEdits.contains(QStringLiteral("RunSpellCheck")));
        shownEdits.value(QStringLiteral("RunSpellCheck"))->setValue(!cached);
        QVERIFY(press(QStringLiteral("Сохранить")));
        disconnect(shown);
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        QVERIFY2(errors.size() == 1 && errors.first().contains(QStringLiteral("не сохранены"))
                     && errors.first().contains(QStringLiteral("нет прав")),
                 qPrintable(errors.join('\n')));
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("FAIL"));
        QCOMPARE(db.query(stored), before);
        QCOMPARE(objectHelper->getFunctionalFeatureValue(QStringLiteral("RunSpellCheck")), cached);
    }
};

QTEST_MAIN(TestServiceWindows)
#include "tst_db_servicewindows.moc"
