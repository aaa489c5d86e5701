// The GUI controller on the demo database: its construction and routing,
// the project and database list files, project selection by the name on the
// command line, the database choice, the messages for unique keys and
// referenced records, the connection check, the simple-syntax files, the
// exit question and the console.
#include "guicontroltestenv.h"

#include "baseguilogic.h"
#include "businesslogichelper.h"
#include "dbutils.h"
#include "guihelper.h"
#include "guilogichelper.h"
#include "log.h"
#include "formtestutil.h"
#include "fulldisk.h"
#include "objects/objectbasecreator.h"
#include "objectdatahelper.h"
#include "outsidexml.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objecttemplatehelper.h"
#include "objectguihelper/objectguihelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "translator.h"
#include "securityhelper.h"
#include "usershelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextDocument>
#include <QTreeView>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <sys/stat.h>

#include <functional>

// Drives one TestGuiController on a demo database through its list files, dialogs, messages, login
// and about windows, and exit. The cases share that controller, the database and the process-wide
// settings and helpers, so a case that changes them must put them back for the next one. Modal
// dialogs block the call that opens them, so timers started beforehand read and press them from
// inside the dialog's own event loop. Qt Test runs the slots in declaration order: initTestCase
// comes first, and exitQuestion must stay behind the cases that open dialogs, because it tells the
// application to exit. Before creating the application, main prepares a private data home and a
// project name on the command line.
typedef ObjectHelper::ObjectInfo ObjectInfo;

namespace {

// Used on both sides: main passes it after "--pn", and the cases expect it back from
// getCmdProjectName() and as the project chosen without a dialog.
const QString commandLineProject = QStringLiteral("Склад на Лесной");

// Gives the root element of the text. Text that does not parse gives a null element, because the
// result of setContent() is not looked at. The element holds its own reference to the node data,
// so it outlives the local document.
QDomElement element(const QString &xml)
{
    QDomDocument document;
    document.setContent(xml);
    return document.documentElement();
}

// A file that cannot be opened reads like an empty one, so a caller that has to tell the two apart
// must check for content. The bytes are taken as UTF-8; callers turn the text back with toUtf8()
// to compare a file before and after a save.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The connection and storage settings that project selection changes.
struct SettingsSnapshot
{
    // Declared at the top of a case, it reads the globals before the case touches them. The values
    // come back in the destructor, which also runs when a failing QCOMPARE returns from the middle
    // of the case.
    SettingsSnapshot()
        : host(globalProjectSettings.getDbHostName())
        , port(globalProjectSettings.getDbPort())
        , database(globalProjectSettings.getDbDatabaseName())
        , user(globalProjectSettings.getDbUserName())
        , password(globalProjectSettings.getDbPassword())
        , mode(globalProjectSettings.getModeAuthorization())
        , platform(globalProjectSettings.getDataDir(0))
        , app(globalProjectSettings.getDataDir(1))
        , level(logLevel)
    {
    }
    // Writes back each value the constructor read, the two data directories under the same indexes
    // 0 and 1. logLevel is a plain global outside the project settings, so it is restored on its
    // own.
    ~SettingsSnapshot()
    {
        globalProjectSettings.setDbHostName(host);
        globalProjectSettings.setDbPort(port);
        globalProjectSettings.setDbDatabaseName(database);
        globalProjectSettings.setDbUserName(user);
        globalProjectSettings.setDbPassword(password);
        globalProjectSettings.setModeAuthorization(mode);
        globalProjectSettings.setDataDir(0, platform);
        globalProjectSettings.setDataDir(1, app);
        logLevel = level;
    }
    QString host;
    int port;
    QString database;
    QString user;
    QString password;
    QString mode;
    QString platform;
    // Data directory 1, which databaseList points at a temporary directory holding its own
    // zvdbs.xml.
    QString app;
    int level;
};

// Builds the three values of a stock row for insertObject() and hands back the data purpose they
// belong to. Without a data unit the list is empty and the purpose is not written, so the caller
// checks for exactly three fields before going on.
QList<FieldInfo> stockFields(quint64 store, quint64 goods, double quantity, QString *purpose)
{
    // The demo's register "ОстаткиТоваров" (its metabase id).
    const ObjectInfo stock(QStringLiteral("register_table"), 1008);
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(stock, ObjectInfo(), ObjectInfo());
    if (!unit)
        return {};
    // The purpose and the fields are read only after the unit has been refreshed at least once.
    if (!unit->isRefreshed())
        unit->refresh(false);
    *purpose = unit->getDataPurpose();
    QList<FieldInfo> fields;
    // The loop variable is a copy, so the values set here go into the returned list and not into
    // the field it was copied from.
    for (FieldInfo field : unit->getObjectFields(false)) {
        if (field.fieldMetaAlias == QStringLiteral("Склад"))
            field.currentValue = QVariant::fromValue(store);
        else if (field.fieldMetaAlias == QStringLiteral("Номенклатура"))
            field.currentValue = QVariant::fromValue(goods);
        else if (field.fieldMetaAlias == QStringLiteral("Количество"))
            field.currentValue = quantity;
        else
            continue;
        // Reached only for the three known aliases; any other field of the register has left
        // through the continue and is not part of the insert.
        fields.append(field);
    }
    return fields;
}

} // namespace

// A slot whose name ends in "_data" supplies the rows for the slot of the same name without that
// ending, which then runs once for each row.
class TestGuiControllerDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void constructionAndMetaObject();
    void routing();
    void childOperationWithoutALogicFails();
    void anOperationTheLogicDoesNotKnowFails();
    void refreshOfANewRecordsGuiLogic();
    void projectEntryFromXml_data();
    void projectEntryFromXml();
    void projectListWrittenWithoutPasswords();
    void listFilesOnAFullDisk();
    void listValueXmlCannotHoldIsRefused_data();
    void listValueXmlCannotHoldIsRefused();
    void sampleListsRead();
    void projectChosenByCommandLineName();
    void projectDialogImportsExportsAndRemoves();
    void databaseList();
    void databaseDialogChoosesFromTheTree();
    void databaseDialogEditsAndChecksTheList();
    void themeDialogListsTheThemes();
    void themeChosenByTheStorekeeperIsHisOption();
    void uniqueMessageTexts_data();
    void uniqueMessageTexts();
    void duplicateStockRowShowsCaptions();
    void referencedStoreOffersTheSearch();
    void connectionCheck();
    void simpleSyntaxFiles();
    void loginWindowFieldsAndLists();
    void loginsListedOnlyWhereTheProjectShowsThem();
    void consoleWithCancelledDialogs();
    void aboutWindowCaptions();
    void aboutShowsTheSettingsAsWritten_data();
    void aboutShowsTheSettingsAsWritten();
    // Once this case has told the application to exit, no nested event loop runs again. The case
    // after it manages because it only writes files and reads their modes; one that opens a dialog
    // or spins a loop belongs above this line.
    void exitQuestion();
    void listsInTheUsersDirectoryAreOwnerOnly();

private:
    // Goes only when main returns, after cleanupTestCase has taken the controller down and before
    // the QApplication is destroyed.
    zvtest::TestDatabase db{QStringLiteral("zvguictl")};
    // Stays null when start-up is skipped or fails. Several cases edit the controller's own lists
    // through the reference getters, so they must leave it as they found it.
    TestGuiController *controller = nullptr;
};

// When this slot fails or skips, Qt Test runs none of the cases, so they may use the controller
// without a null check.
void TestGuiControllerDb::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QString error;
    controller = zvguicontroltest::startUp(db, &error);
    QVERIFY2(controller, qPrintable(error));
}

// Qt Test calls this slot even after a failed initTestCase, hence the null check. Clearing the
// windows also drops the GUI logics, as routing checks, so the two destroy steps start without
// them.
void TestGuiControllerDb::cleanupTestCase()
{
    if (controller) {
        controller->clearWindows();
        controller->destroy();
        controller->destroyFinished();
    }
}

// Pins the order of the signals and slots in BaseGuiController by their index, besides the
// helpers, the global variable and the command-line name that start-up should have left behind.
void TestGuiControllerDb::constructionAndMetaObject()
{
    QVERIFY(guiHelper && styleHelper && objectGuiHelper && guiLogicHelper);
    const QMetaObject *meta = controller->metaObject();
    // The indexes below are counted from the end of BaseAppController's methods, so a method added
    // to that base class does not move them. A signal or slot inserted, removed or reordered in
    // BaseGuiController itself does, and fails here.
    const int offset = BaseAppController::staticMetaObject.methodCount();
    const QMetaObject &base = BaseGuiController::staticMetaObject;
    QCOMPARE(base.indexOfSignal("userConnectionStarted(ObjectWidget*)") - offset, 0);
    QCOMPARE(base.indexOfSignal("userConnectionFinished()") - offset, 4);
    QCOMPARE(base.indexOfMethod("selectProject()") - offset, 16);
    QCOMPARE(base.indexOfMethod("exit()") - offset, 20);
    QCOMPARE(base.indexOfMethod("isWaitDialogNeeded(bool*)") - offset, 23);
    QCOMPARE(base.indexOfMethod("getSimpleSyntaxPropertiesSlot(ObjectPropertyList&,QString)") - offset, 35);
    QCOMPARE(base.indexOfMethod("about()") - offset, 38);
    QCOMPARE(base.methodCount() - offset, 39);
    // Starts as "x" so that the empty name compared below must have come from the call.
    QString name = QStringLiteral("x");
    QVERIFY(QMetaObject::invokeMethod(controller, "getSimpleModeName", Q_RETURN_ARG(QString, name)));
    QCOMPARE(name, QString());
    QCOMPARE(controller->getCmdProjectName(), commandLineProject);
    Q_UNUSED(meta)

    controller->setGlobalVariables();
    QCOMPARE(systemUtils->getGlobalVariable(QStringLiteral("guiController")).value<BaseGuiController *>(),
             static_cast<BaseGuiController *>(controller));
    // Starts false, so the true checked below was written by the slot. loginWindowFieldsAndLists
    // checks the opposite answer, after a login that had nothing to ask.
    bool needed = false;
    QVERIFY(QMetaObject::invokeMethod(controller, "isWaitDialogNeeded", Q_ARG(bool *, &needed)));
    QVERIFY(needed);
    QVERIFY(controller->createGuiFinished());
}

// Follows an operation along three roads: stopped before any business logic exists, carried
// through to an open form, and refused by the GUI itself.
void TestGuiControllerDb::routing()
{
    // No business logic: "FAIL" with the message twice, nothing shown.
    zvguicontroltest::MessageRecorder recorder;
    const ObjectOperationResult failed = objectGuiHelper->executeOperation(
        ObjectInfo(QStringLiteral("no_such_purpose"), 7), ObjectInfo(QStringLiteral("dict_tables")),
        QStringLiteral("GET"), ObjectPropertyList());
    QCOMPARE(failed.result, QStringLiteral("FAIL"));
    QCOMPARE(failed.messageType, 3);
    QCOMPARE(failed.errorMessage, QStringLiteral("Ошибка создания бизнес-логики объекта"));
    QCOMPARE(failed.detailErrorMessage, failed.errorMessage);

    // The whole road: "GET" of a dictionary through its business logic to
    // the GUI logic's "SHOW", which builds the form (from the storage's
    // template files, as the program reads them). Only a form that opened
    // is a success.
    const ObjectInfo stores = zvguicontroltest::dictionary(QStringLiteral("Склады"));
    const ObjectInfo tables(QStringLiteral("dict_tables"));
    // Starts from no GUI logics, so the one found after the operation was made by it.
    guiLogicHelper->deleteGuiLogics();
    const bool fromFiles = objectTemplateHelper->useScriptsFromFiles();
    objectTemplateHelper->setUseScriptsFromFiles(true);
    const ObjectOperationResult shown =
        objectGuiHelper->executeOperation(stores, tables, QStringLiteral("GET"), ObjectPropertyList());
    // Put back before the first comparison, because a failing QCOMPARE returns at once and would
    // leave later cases reading templates from files.
    objectTemplateHelper->setUseScriptsFromFiles(fromFiles);
    QCOMPARE(shown.result, QStringLiteral("SUCCESS"));
    // The logic is found by the same object and parent pair that was given to executeOperation.
    // Its operation is "SHOW" although "GET" was asked, which shows that the request passed
    // through the business logic.
    BaseGuiLogic *logic = guiLogicHelper->findGuiLogic(stores, tables);
    QVERIFY(logic);
    QCOMPARE(logic->getOperation(), QStringLiteral("SHOW"));
    // The controller's search must end at the very widget the logic holds. If the logic held none,
    // the class name would be empty and the expected result null, so the comparison below covers
    // both cases.
    ObjectWidget *found = nullptr;
    controller->findObjectWidgetSlot(stores, tables, logic->getObjectWidgets().isEmpty()
                                                         ? QString()
                                                         : logic->getObjectWidgets().first()->getObjectClass(),
                                     &found);
    QCOMPARE(found, logic->getObjectWidgets().isEmpty() ? nullptr : logic->getObjectWidgets().first().data());
    // Starts false and is asked about an operation name that no logic needs to know; the
    // controller must still answer that it is available.
    bool available = false;
    controller->isOperationAvailableSlot(stores, tables, QStringLiteral("ANYTHING"), available);
    QVERIFY(available);
    controller->clearWindows();
    // Closing the windows has to drop their GUI logics as well; otherwise a later case could find
    // one of these.
    QVERIFY(guiLogicHelper->getGuiLogics().isEmpty());

    // A form the GUI refuses (here: no data module for the object) is no
    // form shown: "SHOW" answers "FAIL" (a record's "GET" gives back the
    // lock it took for the form), after the refusal's own message.
    recorder.errors.clear();
    // "SHOW" goes straight to the GUI slot here, past the business logic, so the one recorded
    // message can only come from the GUI side's refusal.
    ObjectOperationResult refused;
    controller->executeGuiOperationSlot(ObjectInfo(QStringLiteral("no_such_purpose"), 7), tables,
                                        QStringLiteral("SHOW"), ObjectPropertyList(), refused);
    QCOMPARE(refused.result, QStringLiteral("FAIL"));
    QCOMPARE(recorder.errors.size(), 1);
}

void TestGuiControllerDb::childOperationWithoutALogicFails()
{
    // A child operation for which no business logic can be made (a
    // dictionary alias a script misspelled, one the metadata no longer has)
    // ran nothing, and its caller was told "SUCCESS": a script's
    // "executeChildOperation(...)" answered true for a record never opened,
    // saved or deleted. It fails as the plain operation does.
    zvguicontroltest::MessageRecorder recorder;
    for (const QString &operation : {QStringLiteral("GET"), QStringLiteral("DELETE")}) {
        const ObjectOperationResult result = objectGuiHelper->executeChildOperation(
            ObjectInfo(QStringLiteral("no_such_purpose"), 7), ObjectInfo(), operation,
            ObjectPropertyList{ObjectPropertyPointer(
                new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(7), false))});
        QCOMPARE(result.result, QStringLiteral("FAIL"));
        QCOMPARE(result.messageType, 3);
        // The same text and message type 3 that routing expects of executeOperation, so a caller
        // can treat both ways of running an operation alike.
        QCOMPARE(result.errorMessage, QStringLiteral("Ошибка создания бизнес-логики объекта"));
    }
    // Nothing is shown by the controller: the caller decides.
    QVERIFY(recorder.errors.isEmpty());
}

void TestGuiControllerDb::anOperationTheLogicDoesNotKnowFails()
{
    // An operation name the object's logic does not handle (a script's
    // misspelt "DELTE") does nothing, and the caller was told the logic's
    // earlier result: "SUCCESS" for a record never deleted. It fails, with
    // the logic's own last result left as it was, and the next operation the
    // logic knows answers for itself again.
    zvguicontroltest::MessageRecorder recorder;
    const ObjectInfo stores = zvguicontroltest::dictionary(QStringLiteral("Склады"));
    const ObjectInfo tables(QStringLiteral("dict_tables"));
    // The store has to exist: only then does the row count at the end show that a misspelt "DELTE"
    // deleted nothing. An empty result would read as 0, which the next line refuses.
    const quint64 store = db.query(QStringLiteral("SELECT id FROM s_content.dict_stores ORDER BY id LIMIT 1")).value(0).toULongLong();
    QVERIFY(store != 0);
    const ObjectPropertyList ofTheStore{ObjectPropertyPointer(
        new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue(store), false))};

    guiLogicHelper->deleteGuiLogics();
    const bool fromFiles = objectTemplateHelper->useScriptsFromFiles();
    objectTemplateHelper->setUseScriptsFromFiles(true);
    // One call and its expected result; child chooses between executeChildOperation and
    // executeOperation.
    struct Step
    {
        QString operation;
        bool child;
        QString result;
    };
    // The order is the point. "GTE" comes once before any known operation and once after a "GET"
    // that succeeded, and "DELTE" once before and once after a successful "UNLOCK". An answer left
    // over from the step before would show up as "SUCCESS" in the third and last steps.
    const QList<Step> steps{
        {QStringLiteral("GTE"), false, QStringLiteral("FAIL")},
        {QStringLiteral("GET"), false, QStringLiteral("SUCCESS")},
        {QStringLiteral("GTE"), false, QStringLiteral("FAIL")},
        {QStringLiteral("DELTE"), true, QStringLiteral("FAIL")},
        {QStringLiteral("UNLOCK"), true, QStringLiteral("SUCCESS")},
        {QStringLiteral("DELTE"), true, QStringLiteral("FAIL")},
    };
    for (const Step &step : steps) {
        // Only the child steps carry the store's objectId; the plain ones address the whole
        // dictionary with an empty property list.
        const ObjectOperationResult result =
            step.child ? objectGuiHelper->executeChildOperation(stores, tables, step.operation, ofTheStore)
                       : objectGuiHelper->executeOperation(stores, tables, step.operation, ObjectPropertyList());
        // The message names the operation and the result it got, since all six steps fail at this
        // same line.
        QVERIFY2(result.result == step.result, qPrintable(step.operation + QLatin1String(": ") + result.result));
        if (result.result == QLatin1String("FAIL")) {
            QCOMPARE(result.errorMessage, QStringLiteral("Операция не обработана бизнес-логикой"));
            QCOMPARE(result.messageType, 3);
        }
    }
    objectTemplateHelper->setUseScriptsFromFiles(fromFiles);
    // The record is still there after both "DELTE" steps.
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_stores WHERE id = %1").arg(store)).value(0).toInt(), 1);
    // Nothing is shown by the controller: the caller decides.
    QVERIFY(recorder.errors.isEmpty());
    controller->clearWindows();
}

// A new record has a GUI logic under id 0. When the record is saved as 15, the refresh has to find
// that logic by its old id and move it to the new one, and then report through the
// "guiLogicRefreshed" property that it did.
void TestGuiControllerDb::refreshOfANewRecordsGuiLogic()
{
    const ObjectInfo stores = zvguicontroltest::dictionary(QStringLiteral("Склады"));
    // The id 0 stands for the record not saved yet; oldObjectId below carries the same 0.
    BaseGuiLogic *logic = guiLogicHelper->createGuiLogic(ObjectInfo(QStringLiteral("dict_item"), 0), stores, true);
    QVERIFY(logic);
    // Passed together with "refreshMethod", whose leading 1 is the code Qt's SLOT() macro puts
    // before a slot's signature.
    QObject receiver;
    // Kept in a variable of its own as well as in the list, so that the flag the slot writes can
    // be read afterwards. It starts false.
    auto refreshed = QSharedPointer<ObjectQVariantProperty>::create(QStringLiteral("guiLogicRefreshed"), false, false);
    ObjectPropertyList properties{
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectId"), 15, false)),
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("oldObjectId"), 0, false)),
        ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("objectInfo"),
                                                     ObjectInfo(QStringLiteral("dict_item"), 15), false)),
        ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("parentObjectInfo"), stores, false)),
        ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), &receiver, false)),
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("refreshMethod"),
                                                         QStringLiteral("1deleteLater()"), false)),
        refreshed};
    // The object argument stays empty, so what to refresh has to come from the properties.
    controller->refreshGuiLogicSlot(ObjectInfo(), properties);
    QCOMPARE(logic->getObjectInfo().objectId, quint64(15));
    QVERIFY(refreshed->value.toBool());
    // The logic made above would otherwise still be registered for the cases that follow.
    guiLogicHelper->deleteGuiLogics();
}

// Each row gives one project entry, the field to look at and its expected value. Several rows
// differ only in whether an element is empty or absent, which the reader must keep apart.
void TestGuiControllerDb::projectEntryFromXml_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    // An empty port is 0, whereas the next row's absent port is taken from the current settings.
    // The database list reads an empty port differently, see databaseList.
    QTest::newRow("empty port reads 0") << "<Project><port/></Project>" << "port" << QVariant(0);
    QTest::newRow("missing port takes the settings'")
        << "<Project/>" << "port" << QVariant(globalProjectSettings.getDbPort());
    // Empty means false while absent means true, so leaving the element out and leaving it blank
    // are not the same setting.
    QTest::newRow("empty temporary flag reads false")
        << "<Project><useDefaultTemporaryDir/></Project>" << "useDefaultTemporaryDir" << QVariant(false);
    QTest::newRow("missing temporary flag is true") << "<Project/>" << "useDefaultTemporaryDir" << QVariant(true);
    // Both names are given and differ, so the row shows which of the two wins.
    QTest::newRow("absolute log name wins")
        << "<Project><logFileName>a.log</logFileName><logFileAbsoluteName>b.log</logFileAbsoluteName></Project>"
        << "logFileName" << QVariant(QStringLiteral("b.log"));
    QTest::newRow("group name wins")
        << "<Project><commonGroupName>c</commonGroupName><groupName>g</groupName></Project>" << "commonGroupName"
        << QVariant(QStringLiteral("g"));
    // After the C++ escapes the text is C:\zv\app, and each backslash is expected as a forward
    // slash.
    QTest::newRow("backslashes become slashes")
        << "<Project><appDataDir>C:\\zv\\app</appDataDir></Project>" << "appDataDir"
        << QVariant(QStringLiteral("C:/zv/app"));
    // After the C++ escapes the text is \\srv\app. The two leading backslashes mark a network
    // share, and such a path must come through unchanged.
    QTest::newRow("a share stays") << "<Project><appDataDir>\\\\srv\\app</appDataDir></Project>" << "appDataDir"
                                   << QVariant(QStringLiteral("\\\\srv\\app"));
    QTest::newRow("non-numeric level reads 0") << "<Project><logLevel>many</logLevel></Project>" << "logLevel"
                                               << QVariant(0);
    QTest::newRow("missing group gets the default") << "<Project/>" << "developGroupName"
                                                    << QVariant(QStringLiteral("develop_group"));
}

void TestGuiControllerDb::projectEntryFromXml()
{
    QFETCH(QString, xml);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    const ProjectSettings settings = BaseGuiController::getProjectSettingsFromXml(element(xml));
    const QVariantMap map = settings.toMap();
    // The log level is the exception among the fields: it is taken from the settings object itself
    // and not from its map.
    QVariant actual = map.value(field);
    if (field == QLatin1String("logLevel"))
        actual = settings.logLevel;
    // Compared as text, so a number 0 and a string "0" agree. A key the map does not have gives an
    // empty string, which fails because no row expects one.
    QCOMPARE(actual.toString(), expected.toString());
}

// Follows a project's password through its three places: left out of the user's list, written to
// an exported file, and read back by the import. The second half checks each way an import can be
// refused.
void TestGuiControllerDb::projectListWrittenWithoutPasswords()
{
    QTemporaryDir dir;
    ProjectSettings first = BaseGuiController::getDefaultProjectSettings();
    first.projectName = QStringLiteral("Первый");
    first.password = QStringLiteral("секрет-1");
    first.exportExtension = QStringLiteral("zip");
    // A copy with another name and no password, so the log line about a password not kept must
    // name the first project.
    ProjectSettings second = first;
    second.projectName = QStringLiteral("Второй");
    second.password.clear();
    // Empties the collected log, so the lines taken after the save belong to the save.
    zvtest::takeLogLines();
    const QString path = dir.filePath(QStringLiteral("zvprojects.user.xml"));
    QVERIFY(controller->createNewProjectsFile({first, second}, path, QStringLiteral("Второй")));
    const QString text = readFile(path);
    QVERIFY(!text.contains(QStringLiteral("секрет-1")));
    // An empty element may be written in either form, and both are accepted.
    QVERIFY(text.contains(QStringLiteral("<password></password>")) || text.contains(QStringLiteral("<password/>")));
    QVERIFY(!text.contains(QStringLiteral("exportExtension")));
    QVERIFY(text.contains(QStringLiteral("lastprojectname=\"Второй\"")));
    // No credential store in this environment: nothing kept, and the log says so.
    const QStringList lines = zvtest::takeLogLines();
    bool said = false;
    // Both texts have to be in the same line; two unrelated lines that hold one each do not count.
    for (const QString &line : lines)
        said = said || (line.contains(QStringLiteral("is not kept")) && line.contains(QStringLiteral("Первый")));
    QVERIFY2(said, qPrintable(lines.join(QLatin1Char('\n'))));

    // An exported project carries its password.
    const QString exported = dir.filePath(QStringLiteral("export.xml"));
    QVariantMap data;
    data.insert(QStringLiteral("projectSettings"), first.toMap());
    data.insert(QStringLiteral("fileName"), exported);
    // The number is the role the slot answers to: 3 exports a project, and the import slot below
    // answers to 2.
    controller->exportProjectSettingsToFile(3, data);
    QVERIFY(readFile(exported).contains(QStringLiteral("<password>секрет-1</password>")));
    // It is the owner's only: no other account of the machine reads the
    // password, also when an older, readable file is replaced.
    QCOMPARE(QFileInfo(exported).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Widens the file to 0644, so that the second export has to replace a file others can read and
    // cannot pass on the mode left by the first.
    QFile::setPermissions(exported, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                        | QFile::ReadGroup | QFile::ReadOther);
    controller->exportProjectSettingsToFile(3, data);
    // On Unix, Qt reports the bits of a file's owner as User flags too when the current user owns
    // it, so these four flags together mean 0600.
    QCOMPARE(QFileInfo(exported).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // The import slot: the entry read goes to the import dialog's
    // "projectSettings"; what cannot be read leaves it invalid and says why.
    {
        zvguicontroltest::MessageRecorder messages;
        // Only its object properties matter here: the import slot is given it as a QObject and
        // writes the result to its "projectSettings".
        StandInDialog importDialog{ObjectPropertyList()};
        const auto importFrom = [&](const QString &fileName, QObject *dialogObject) {
            QVariantMap request;
            request.insert(QStringLiteral("importProjectSettingsDialog"), QVariant::fromValue(dialogObject));
            request.insert(QStringLiteral("fileName"), fileName);
            // Reset to "stale" before each request, which keeps three outcomes apart: a map means
            // the project was read, an invalid value that the slot refused the file, and "stale"
            // that it did not touch the dialog. The reset is always on importDialog, even when
            // another object is passed to the slot.
            importDialog.setObjectProperty(QStringLiteral("projectSettings"), QStringLiteral("stale"));
            messages.errors.clear();
            messages.errorTypes.clear();
            controller->setImportProjectSettingsFromFileToDialog(2, request);
        };
        const auto imported = [&] { return importDialog.getObjectProperty(QStringLiteral("projectSettings")); };

        importFrom(exported, &importDialog);
        QVERIFY(messages.errors.isEmpty());
        QCOMPARE(imported().toMap().value(QStringLiteral("projectName")).toString(), QStringLiteral("Первый"));
        QCOMPARE(imported().toMap().value(QStringLiteral("password")).toString(), QStringLiteral("секрет-1"));

        // Another role is not this slot's.
        importDialog.setObjectProperty(QStringLiteral("projectSettings"), QStringLiteral("stale"));
        // A request that would succeed under role 2, so the property staying "stale" comes from
        // the role alone.
        QVariantMap other;
        other.insert(QStringLiteral("importProjectSettingsDialog"), QVariant::fromValue<QObject *>(&importDialog));
        other.insert(QStringLiteral("fileName"), exported);
        controller->setImportProjectSettingsFromFileToDialog(3, other);
        QCOMPARE(imported().toString(), QStringLiteral("stale"));

        const QString damaged = dir.filePath(QStringLiteral("damaged.xml"));
        const QString noProject = dir.filePath(QStringLiteral("noproject.xml"));
        {
            // The two files are closed at the end of this block, which flushes them before the
            // import reads them. The first breaks off inside open elements, the second is
            // well-formed but has no project entry.
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<Projects><Project>");
            QFile other(noProject);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("<?xml version=\"1.0\"?><Projects version=\"0.1\" lastprojectname=\"\"/>");
        }
        // Three ways to fail, each with its own text. A file that cannot be opened or parsed is an
        // error of type 3; a readable file without a project is reported with type 1.
        const struct {
            QString fileName;
            QString message;
            int type;
        } refusals[] = {
            {dir.filePath(QStringLiteral("absent.xml")),
             QStringLiteral("Ошибка открытия файла с настройками импортируемого проекта"), 3},
            {damaged, QStringLiteral("Ошибка разбора файла с настройками импортируемого проекта"), 3},
            {noProject, QStringLiteral("В файле отсутствуют данные об импортируемом проекте"), 1},
        };
        for (const auto &refusal : refusals) {
            importFrom(refusal.fileName, &importDialog);
            // The recorder joins text, informative and detailed text with "|", so the trailing
            // "||" says that the last two are empty.
            QCOMPARE(messages.errors, QStringList{refusal.message + QStringLiteral("||")});
            QCOMPARE(messages.errorTypes, QList<int>{refusal.type});
            QVERIFY2(!imported().isValid(), qPrintable(refusal.fileName));
        }
        // No import dialog among the data: said, nothing else touched.
        QObject notADialog;
        importFrom(exported, &notADialog);
        QCOMPARE(messages.errors, QStringList{QStringLiteral("Отсутствует объект диалога импорта проекта||")});
        QCOMPARE(imported().toString(), QStringLiteral("stale"));
    }

    // Zero entries: the root with its attributes only.
    const QString empty = dir.filePath(QStringLiteral("empty.xml"));
    QVERIFY(controller->createNewProjectsFile({}, empty, QString()));
    QDomDocument document;
    QVERIFY(document.setContent(readFile(empty)));
    QCOMPARE(document.documentElement().tagName(), QStringLiteral("Projects"));
    QCOMPARE(document.documentElement().attribute(QStringLiteral("version")), QStringLiteral("0.1"));
    QVERIFY(document.documentElement().firstChildElement().isNull());

    // A file that cannot be written is reported, and the old one stays.
    zvguicontroltest::MessageRecorder recorder;
    // The path ends in ".." below a directory that does not exist, so it cannot be opened for
    // writing.
    QVERIFY(!controller->createNewProjectsFile({first}, dir.filePath(QStringLiteral("missing/..")), QString()));
    QCOMPARE(recorder.errors.size(), 1);
}

void TestGuiControllerDb::listFilesOnAFullDisk()
{
    // The user's project and database lists on a disk that takes no more
    // bytes: the save is refused with the system's reason, the list it was
    // to replace stays whole, a new one is not left empty under its name.
    FullDisk disk;
    // Skips where such a disk cannot be set up, giving its own reason.
    if (!disk.isValid())
        QSKIP(qPrintable(disk.reason()));
    ProjectSettings entry = BaseGuiController::getDefaultProjectSettings();
    entry.projectName = QStringLiteral("Склад");
    // Hides the test database member of the same name for the rest of this case.
    DbSettings db;
    db.dbName = QStringLiteral("Основная");
    db.hostName = QStringLiteral("db1.local");
    const QString projects = disk.filePath(QStringLiteral("zvprojects.user.xml"));
    const QString dbs = disk.filePath(QStringLiteral("zvdbs.user.xml"));
    QVERIFY(controller->createNewProjectsFile({entry}, projects, entry.projectName));
    QVERIFY(controller->createNewDbsFile({db}, dbs, db.dbName));
    // Both lists are first written while there is room. Their content is what must still be there
    // after the refused saves.
    const QByteArray projectsBefore = readFile(projects).toUtf8();
    const QByteArray dbsBefore = readFile(dbs).toUtf8();
    // No file of this name exists yet, so the third save below shows whether a refused write
    // leaves an empty or partial new file.
    const QString fresh = disk.filePath(QStringLiteral("zvprojects.export.xml"));
    entry.projectName = QStringLiteral("Склад и магазин, длинное имя, чтобы список стал больше");
    // Nothing free, then one page free under lists larger than a page.
    for (const qint64 leave : {qint64(0), qint64(4096)}) {
        QVERIFY(disk.fill(leave));
        // With nothing free a single entry is enough to fail. With 4096 bytes free the lists grow
        // to 40 projects and 80 databases, so that the write runs out of room only after part of
        // it has fitted.
        const int copies = leave == 0 ? 1 : 40;
        QList<ProjectSettings> projectList;
        QList<DbSettings> dbList;
        for (int n = 0; n < copies; ++n)
            projectList << entry;
        for (int n = 0; n < copies * 2; ++n)
            dbList << db;
        // 0 replaces the project list, 1 replaces the database list, and 2 writes an export under
        // the new name. Each gets a fresh recorder, so exactly one message per save can be
        // counted.
        for (int which = 0; which < 3; ++which) {
            zvguicontroltest::MessageRecorder recorder;
            const bool written = which == 0   ? controller->createNewProjectsFile(projectList, projects, entry.projectName)
                                 : which == 1 ? controller->createNewDbsFile(dbList, dbs, db.dbName)
                                              : controller->createNewProjectsFile(projectList, fresh, QString(), true);
            QVERIFY2(!written, qPrintable(QStringLiteral("%1 with %2 free").arg(which).arg(leave)));
            QCOMPARE(recorder.errors.size(), 1);
            // The message has to carry the system's own text for a full disk and not just say that
            // the save failed.
            QVERIFY2(recorder.errors.first().contains(QStringLiteral("No space left on device")),
                     qPrintable(recorder.errors.first()));
        }
        QCOMPARE(readFile(projects).toUtf8(), projectsBefore);
        QCOMPARE(readFile(dbs).toUtf8(), dbsBefore);
        // Exactly the two original names: neither the new export nor any working file of the saves
        // may remain.
        QCOMPARE(disk.entries(), (QStringList{QStringLiteral("zvdbs.user.xml"), QStringLiteral("zvprojects.user.xml")}));
    }
}

void TestGuiControllerDb::listValueXmlCannotHoldIsRefused_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // 0: the user's project list, 1: an exported project, 2: the database list.
    QTest::newRow("project name with a vertical tab") << 0 << "projectName" << QString::fromUtf8("Склад\x0b" "1");
    QTest::newRow("database user with U+0001") << 0 << "userName" << QString::fromUtf8("kladov\x01" "shik");
    QTest::newRow("exported password with U+001F") << 1 << "password" << QString::fromUtf8("pa\x1f" "ss");
    // U+FFFE is a valid QChar, yet it is outside the characters XML allows.
    QTest::newRow("exported host with U+FFFE") << 1 << "hostName" << (QStringLiteral("db") + QChar(0xFFFE));
    QTest::newRow("database entry name with U+000B") << 2 << "dbName" << QString::fromUtf8("Основная\x0b");
    // Half of a surrogate pair on its own is no character at all, so it cannot be encoded in UTF-8
    // either.
    QTest::newRow("database host with a lone surrogate") << 2 << "hostName" << (QStringLiteral("h") + QChar(0xD800));
}

void TestGuiControllerDb::listValueXmlCannotHoldIsRefused()
{
    // A character no XML document can hold, pasted into one field, made a
    // list file that the program's own reader refuses: the whole list was
    // lost at the next start, after a save told as done. The save is
    // refused naming the entry and the field, and the file stays as it was.
    QFETCH(int, which);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(which == 2 ? QStringLiteral("zvdbs.user.xml") : QStringLiteral("zvprojects.user.xml"));
    ProjectSettings project = BaseGuiController::getDefaultProjectSettings();
    project.projectName = QStringLiteral("Склад");
    DbSettings db;
    db.dbName = QStringLiteral("Основная");
    db.hostName = QStringLiteral("db1.local");
    // A good list is written first, with the export flag only for kind 1. Its bytes are the state
    // a refused save has to leave.
    QVERIFY(which == 2 ? controller->createNewDbsFile({db}, path, db.dbName)
                       : controller->createNewProjectsFile({project}, path, project.projectName, which == 1));
    const QByteArray before = readFile(path).toUtf8();

    // Going through the map lets one test body change any field by the name given in the data row.
    QVariantMap changed = which == 2 ? db.toMap() : project.toMap();
    changed.insert(field, value);
    zvguicontroltest::MessageRecorder recorder;
    // The unchanged entry goes along with the bad one: a single bad value has to refuse the whole
    // save, not just drop its entry.
    const bool written =
        which == 2 ? controller->createNewDbsFile({db, DbSettings::fromMap(changed)}, path, db.dbName)
                   : controller->createNewProjectsFile({project, ProjectSettings(changed)}, path, project.projectName,
                                                       which == 1);
    QVERIFY(!written);
    QCOMPARE(recorder.errors.size(), 1);
    QVERIFY2(recorder.errors.first().contains(field), qPrintable(recorder.errors.first()));
    QCOMPARE(readFile(path).toUtf8(), before);
    QDomDocument document;
    // Read with the program's own reader, so the file kept is one the next start accepts.
    QVERIFY(OutsideXml::readDocument(&document, before, false));
}

// Reads the sample lists that come with the platform storage. The counts and values are theirs, so
// adding or removing an entry there has to be followed here.
void TestGuiControllerDb::sampleListsRead()
{
    QDomDocument projects;
    QVERIFY(projects.setContent(readFile(zvtest::platformStorageDir() + QStringLiteral("/samples/zvprojects.xml"))));
    QList<ProjectSettings> list;
    BaseGuiController::fillProjectsSettingsFromXml(projects, list);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).modeAuthorization, QStringLiteral("app"));
    QCOMPARE(list.at(1).commonGroupName, QStringLiteral("common_group"));
    QDomDocument dbs;
    QVERIFY(dbs.setContent(readFile(zvtest::platformStorageDir() + QStringLiteral("/samples/zvdbs.xml"))));
    QList<DbSettings> dbList;
    BaseGuiController::fillDbsSettingsFromXml(dbs, dbList);
    QCOMPARE(dbList.size(), 2);
    QCOMPARE(dbList.at(1).port, globalProjectSettings.getDbPort());
}

// Goes through selectProject() three times: the name is in the list and no dialog opens, the name
// is unknown and the user picks another project, and the name is unknown and the user cancels.
void TestGuiControllerDb::projectChosenByCommandLineName()
{
    SettingsSnapshot snapshot;
    // The user's own list: three projects, the one named on the command line in the middle.
    QString fileName;
    QString userFileName;
    controller->fillProjectsSettingsFileNames(fileName, userFileName);
    // main points XDG_DATA_HOME at a temporary directory. Without this check the list written
    // below could land in the data of whoever runs the test.
    QVERIFY(userFileName.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    QList<ProjectSettings> list;
    for (const QString &name : {QStringLiteral("Офис"), commandLineProject, QStringLiteral("Архив")}) {
        ProjectSettings entry = BaseGuiController::getDefaultProjectSettings();
        entry.projectName = name;
        // The size is taken before the entry is appended, so the three projects get db_0, db_1 and
        // db_2. The database name alone then tells which project was applied.
        entry.databaseName = QStringLiteral("db_") + QString::number(list.size());
        entry.modeAuthorization = QStringLiteral("app");
        // Keeps the current level, so applying a project does not change what is logged for the
        // checks below.
        entry.logLevel = logLevel;
        entry.logLevels.clear();
        list.append(entry);
    }
    // The remembered name is the first project, so ending up with the middle one shows that the
    // command-line name goes before it.
    QVERIFY(controller->createNewProjectsFile(list, userFileName, QStringLiteral("Офис")));
    zvtest::takeLogLines();
    QVERIFY(controller->selectProject(controller->getCmdProjectName()));
    QCOMPARE(controller->getCurrentProjectSettingsName(), commandLineProject);
    QCOMPARE(globalProjectSettings.getDbDatabaseName(), QStringLiteral("db_1"));
    QCOMPARE(globalProjectSettings.getModeAuthorization(), QStringLiteral("app"));
    for (const QString &line : zvtest::takeLogLines())
        QVERIFY2(!line.contains(QStringLiteral("Can't create dialog")), qPrintable(line));
    QCOMPARE(controller->getProjectsSettings().size(), 3);

    // A name in no entry opens the project dialog; the user picks "Архив".
    QStringList dialogTitles;
    QStringList dialogRows;
    QTimer picker;
    // selectProject() does not return while its dialog is open, so this timer, fired by the
    // dialog's event loop, plays the user. A tick that finds no dialog or no tree, or cannot
    // select the row, simply leaves it to the next one.
    connect(&picker, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialogTitles.append(dialog->windowTitle());
        // The list shows every entry; the user picks "Архив" in it.
        auto *tree = dialog->findChild<QTreeView *>();
        if (!tree)
            return;
        dialogRows = zvguicontroltest::treeTexts(tree);
        if (!zvguicontroltest::selectTreeRow(tree, QStringLiteral("Архив")))
            return;
        for (QToolButton *button : dialog->findChildren<QToolButton *>()) {
            if (button->text() == QStringLiteral("Выбрать"))
                button->click();
        }
    });
    picker.start(50);
    const bool chosen = controller->selectProject(QStringLiteral("Нет такого"));
    picker.stop();
    QVERIFY(chosen);
    // The title is added on every tick that sees a dialog, so there can be several; the first is
    // the one checked.
    QCOMPARE(dialogTitles.value(0), QStringLiteral("Выбор проекта"));
    QCOMPARE(dialogRows, (QStringList{QStringLiteral("Офис"), commandLineProject, QStringLiteral("Архив")}));
    QCOMPARE(controller->getCurrentProjectSettingsName(), QStringLiteral("Архив"));
    QCOMPARE(globalProjectSettings.getDbDatabaseName(), QStringLiteral("db_2"));
    // The choice is remembered in the user's own list.
    QDomDocument written;
    QVERIFY(written.setContent(readFile(userFileName)));
    QCOMPARE(written.documentElement().attribute(QStringLiteral("lastprojectname")), QStringLiteral("Архив"));

    // Cancelled: start-up ends.
    QTimer canceller;
    // Presses "Отмена" in whatever dialog is modal. The selection must then return false, which
    // its caller takes as the end of start-up.
    connect(&canceller, &QTimer::timeout, this, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            for (QToolButton *button : dialog->findChildren<QToolButton *>()) {
                if (button->text() == QStringLiteral("Отмена"))
                    button->click();
            }
        }
    });
    canceller.start(50);
    QVERIFY(!controller->selectProject(QStringLiteral("Нет такого")));
    canceller.stop();
    // The user's list lies at a path other cases use as well, so it must not stay behind.
    QFile::remove(userFileName);
}

namespace {

// The line edit of the dialog's field of that form object name.
QLineEdit *dialogField(QWidget *dialog, const QString &name)
{
    // Matches on the accessible name, which holds the form object's name. The line edit may be the
    // named widget itself or lie inside it; a match with neither is passed over and the search
    // goes on. The caller gets null when nothing fits.
    for (QWidget *widget : dialog->findChildren<QWidget *>()) {
        if (widget->accessibleName() != name)
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            return edit;
        if (auto *edit = widget->findChild<QLineEdit *>())
            return edit;
    }
    return nullptr;
}

// Presses the first tool button with exactly this caption. True means that the caption was found:
// click() does nothing on a disabled button. Slots connected directly have finished by the time it
// returns, so the next step can read their effect.
bool clickButton(QWidget *dialog, const QString &text)
{
    for (QToolButton *button : dialog->findChildren<QToolButton *>()) {
        if (button->text() == text) {
            button->click();
            return true;
        }
    }
    return false;
}

// Runs the steps on the modal dialog once it is up (every 50 ms until then).
class DialogSteps : public QObject
{
public:
    explicit DialogSteps(std::function<void(QDialog *)> steps)
    {
        connect(&timer, &QTimer::timeout, this, [this, steps] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // A modal window without a tree view is not taken for the expected dialog, so the
            // steps wait until the tree is there.
            if (!dialog || done || !dialog->findChild<QTreeView *>())
                return;
            // Set before the steps run. They may open an event loop of their own, and a tick
            // arriving in it must not start them a second time.
            done = true;
            steps(dialog);
        });
        timer.start(50);
    }
    // Says that the dialog came up and the steps were started, not that they got through; callers
    // keep separate flags for that.
    bool done = false;
    QTimer timer;
};

} // namespace

// The project dialog edits the list: a project file imported joins it, the
// chosen project is exported to a file, one removed goes; the edited list is
// the user's own and the imported project is applied.
void TestGuiControllerDb::projectDialogImportsExportsAndRemoves()
{
    SettingsSnapshot snapshot;
    QString fileName;
    QString userFileName;
    controller->fillProjectsSettingsFileNames(fileName, userFileName);
    QList<ProjectSettings> list;
    for (const QString &name : {QStringLiteral("Офис"), QStringLiteral("Архив")}) {
        ProjectSettings entry = BaseGuiController::getDefaultProjectSettings();
        entry.projectName = name;
        entry.databaseName = QStringLiteral("db_") + QString::number(list.size());
        entry.logLevel = logLevel;
        entry.logLevels.clear();
        list.append(entry);
    }
    QVERIFY(controller->createNewProjectsFile(list, userFileName, QStringLiteral("Офис")));
    QTemporaryDir dir;
    // The same settings as "Офис" under another name and database, so "branch" in the settings at
    // the end can only come from the imported entry.
    ProjectSettings imported = list.first();
    imported.projectName = QStringLiteral("Филиал");
    imported.databaseName = QStringLiteral("branch");
    const QString importFile = dir.filePath(QStringLiteral("branch.xml"));
    // The file to import is made by the export slot itself, so the two directions are also checked
    // against each other.
    controller->exportProjectSettingsToFile(
        3, QVariantMap{{QStringLiteral("projectSettings"), imported.toMap()}, {QStringLiteral("fileName"), importFile}});
    QVERIFY(QFileInfo::exists(importFile));
    const QString exportFile = dir.filePath(QStringLiteral("archive.xml"));

    QStringList rowsAfterImport;
    QStringList rowsAfterRemove;
    bool stepsRan = false;
    // Runs inside selectProject() while the dialog is open. One file field serves import and
    // export, so its path is set before each button. The list goes from [Офис, Архив] to [Офис,
    // Архив, Филиал] after the import, and to [Архив, Филиал] after the removal.
    DialogSteps steps([&](QDialog *dialog) {
        auto *tree = dialog->findChild<QTreeView *>();
        QLineEdit *file = dialogField(dialog, QStringLiteral("ФайлПроекта"));
        if (!file)
            return;
        file->setText(importFile);
        clickButton(dialog, QStringLiteral("Импорт"));
        rowsAfterImport = zvguicontroltest::treeTexts(tree);
        // The current row decides which project "Экспорт" writes and "Удалить проект" removes, so
        // a row is selected before each.
        zvguicontroltest::selectTreeRow(tree, QStringLiteral("Архив"));
        file->setText(exportFile);
        clickButton(dialog, QStringLiteral("Экспорт"));
        zvguicontroltest::selectTreeRow(tree, QStringLiteral("Офис"));
        clickButton(dialog, QStringLiteral("Удалить проект"));
        rowsAfterRemove = zvguicontroltest::treeTexts(tree);
        // Stays false if an earlier step returned, if the imported project has no row, or if the
        // button is not found.
        stepsRan = zvguicontroltest::selectTreeRow(tree, QStringLiteral("Филиал"))
                   && clickButton(dialog, QStringLiteral("Выбрать"));
    });
    const bool chosen = controller->selectProject(QStringLiteral("Нет такого"));
    QVERIFY(steps.done);
    QVERIFY(stepsRan);
    QVERIFY(chosen);
    // Only the leading rows are compared, so any row after them does not affect the result.
    QCOMPARE(rowsAfterImport.mid(0, 3),
             (QStringList{QStringLiteral("Офис"), QStringLiteral("Архив"), QStringLiteral("Филиал")}));
    QCOMPARE(rowsAfterRemove.mid(0, 2), (QStringList{QStringLiteral("Архив"), QStringLiteral("Филиал")}));
    QCOMPARE(controller->getCurrentProjectSettingsName(), QStringLiteral("Филиал"));
    QCOMPARE(globalProjectSettings.getDbDatabaseName(), QStringLiteral("branch"));
    // The export: a list file of the one chosen project.
    QDomDocument exported;
    QVERIFY(exported.setContent(readFile(exportFile)));
    QList<ProjectSettings> exportedList;
    BaseGuiController::fillProjectsSettingsFromXml(exported, exportedList);
    QCOMPARE(exportedList.size(), 1);
    QCOMPARE(exportedList.first().projectName, QStringLiteral("Архив"));
    // The edited list is the user's own.
    QDomDocument written;
    QVERIFY(written.setContent(readFile(userFileName)));
    QList<ProjectSettings> writtenList;
    BaseGuiController::fillProjectsSettingsFromXml(written, writtenList);
    QStringList names;
    for (const ProjectSettings &entry : writtenList)
        names.append(entry.projectName);
    // Read back from the file: the removed project is gone there too, and not only in the dialog.
    QCOMPARE(names, (QStringList{QStringLiteral("Архив"), QStringLiteral("Филиал")}));
    QCOMPARE(written.documentElement().attribute(QStringLiteral("lastprojectname")), QStringLiteral("Филиал"));
    QFile::remove(userFileName);
}

// Reads a database list from a storage directory of its own, chooses from it, writes it out again
// and finally looks at the state without any list.
void TestGuiControllerDb::databaseList()
{
    SettingsSnapshot snapshot;
    QTemporaryDir storage;
    globalProjectSettings.setDataDir(1, storage.path());
    QFile file(storage.filePath(QStringLiteral("zvdbs.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Made to differ from a tidy list: the first port is empty, the second is not a number, the
    // second entry names no host, and "Other" is no database entry and must not be counted.
    file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Dbs version=\"0.1\">"
               "<Db><dbName>Основная</dbName><hostName>db1.local</hostName><port/><databaseName>main</databaseName></Db>"
               "<Db><dbName>Копия</dbName><port>x</port></Db><Other/></Dbs>");
    file.close();
    QVERIFY(controller->fillDbsList());
    const QList<DbSettings> list = controller->getDbsSettings();
    QCOMPARE(list.size(), 2);
    // An empty port takes the one in the settings, or 5432, PostgreSQL's default, where that is 0.
    // The second entry's "x" is a given but unreadable port and becomes 0.
    QCOMPARE(list.at(0).port, globalProjectSettings.getDbPort() ? globalProjectSettings.getDbPort() : 5432);
    QCOMPARE(list.at(1).port, 0);
    QCOMPARE(list.at(1).hostName, globalProjectSettings.getDbHostName());
    // The root has no "lastDbName", so the first entry is expected as the last used one.
    QCOMPARE(controller->getLastDbName(), QStringLiteral("Основная"));
    // While there is a list to choose from, the database must not be connected directly; the end
    // of the case checks the reverse.
    QVERIFY(!controller->canConnectToDB());

    // In mode "db" a choice only changes the settings.
    controller->setDb(QStringLiteral("Основная"));
    QCOMPARE(globalProjectSettings.getDbHostName(), QStringLiteral("db1.local"));
    QCOMPARE(globalProjectSettings.getDbDatabaseName(), QStringLiteral("main"));
    QCOMPARE(controller->getCurrentDbName(), QStringLiteral("Основная"));

    // The writer: the list and the last name.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zvdbs.user.xml"));
    QVERIFY(controller->createNewDbsFile(list, path, QStringLiteral("Копия")));
    QDomDocument document;
    QVERIFY(document.setContent(readFile(path)));
    QCOMPARE(document.documentElement().attribute(QStringLiteral("lastDbName")), QStringLiteral("Копия"));
    QList<DbSettings> again;
    BaseGuiController::fillDbsSettingsFromXml(document, again);
    QCOMPARE(again.size(), 2);
    QCOMPARE(again.at(0).hostName, QStringLiteral("db1.local"));

    // No list anywhere: nothing offered, the database is connected directly.
    QFile::remove(storage.filePath(QStringLiteral("zvdbs.xml")));
    QVERIFY(!controller->fillDbsList());
    QVERIFY(controller->canConnectToDB());
}

namespace {

// Runs the modal dialog's picker every 50 ms: the tree's row texts are
// recorded, the row of the text chosen and the button pressed.
class DialogPicker : public QObject
{
public:
    DialogPicker(const QString &row, const QString &button)
    {
        // An empty row text keeps the dialog's current row. A row that is not in the tree yet
        // means no button is pressed on this tick, and the next tick tries again. The row texts
        // are recorded before the press, since that closes the dialog.
        connect(&timer, &QTimer::timeout, this, [this, row, button] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            auto *tree = dialog ? dialog->findChild<QTreeView *>() : nullptr;
            if (!tree)
                return;
            rows = zvguicontroltest::treeTexts(tree);
            if (!row.isEmpty() && !zvguicontroltest::selectTreeRow(tree, row))
                return;
            for (QToolButton *toolButton : dialog->findChildren<QToolButton *>()) {
                if (toolButton->text() == button)
                    toolButton->click();
            }
        });
        timer.start(50);
    }
    QStringList rows;
    QTimer timer;
};

} // namespace

void TestGuiControllerDb::databaseDialogChoosesFromTheTree()
{
    SettingsSnapshot snapshot;
    // A reference to the controller's own list: clearing and filling it changes what the dialog
    // shows, and the last line writes the earlier entries back through it.
    QList<DbSettings> &list = controller->dbsRef();
    const QList<DbSettings> before = list;
    list.clear();
    for (const auto &entry : {std::make_pair("Основная", "main"), std::make_pair("Копия", "copy")}) {
        DbSettings settings;
        settings.dbName = QString::fromUtf8(entry.first);
        settings.hostName = QStringLiteral("db.local");
        settings.port = 5433;
        settings.databaseName = QLatin1String(entry.second);
        list.append(settings);
    }
    controller->currentDbRef() = QStringLiteral("Основная");
    {
        // The block ends the picker's life before the next one starts. Two live timers would both
        // press buttons in the second dialog.
        DialogPicker picker(QStringLiteral("Копия"), QStringLiteral("Выбрать"));
        controller->setupDbs();
        QCOMPARE(picker.rows, (QStringList{QStringLiteral("Основная"), QStringLiteral("Копия")}));
    }
    // The choice goes to the login window's database field, which applies it.
    QVERIFY(controller->currentDbRef().isEmpty());
    // The confirmed choice above emptied the name, so it is set again; cancelling must leave it as
    // it is.
    controller->currentDbRef() = QStringLiteral("Основная");
    {
        DialogPicker picker(QStringLiteral("Копия"), QStringLiteral("Отмена"));
        controller->setupDbs();
        QCOMPARE(picker.rows.size(), 2);
    }
    QCOMPARE(controller->currentDbRef(), QStringLiteral("Основная"));
    list = before;
}


// The database dialog edits the list: a row chosen fills the fields, an
// entry saved under its name replaces it or is added, one removed goes, and
// the edited list is the controller's and the user's own list file; the
// connection check takes the fields as they stand.
void TestGuiControllerDb::databaseDialogEditsAndChecksTheList()
{
    SettingsSnapshot snapshot;
    // A reference again, so the checks after the dialog see the controller's list as the dialog
    // left it.
    QList<DbSettings> &list = controller->dbsRef();
    const QList<DbSettings> before = list;
    list.clear();
    for (const auto &entry : {std::make_pair("Основная", "main"), std::make_pair("Копия", "copy")}) {
        DbSettings settings;
        settings.dbName = QString::fromUtf8(entry.first);
        settings.hostName = QStringLiteral("db.local");
        settings.port = 5433;
        settings.databaseName = QLatin1String(entry.second);
        list.append(settings);
    }
    QString fileName;
    QString userFileName;
    controller->setDbsFileNameAndDataStorage(fileName, userFileName);
    // Removed first, so that a file found after the dialog was written by it.
    QFile::remove(userFileName);

    // False when the dialog has no such field. That ends the chain of steps below at the first
    // gap, and "typed" reports it.
    const auto type = [](QWidget *dialog, const QString &name, const QString &text) {
        QLineEdit *edit = dialogField(dialog, name);
        if (!edit)
            return false;
        edit->setText(text);
        return true;
    };
    QString shownHost;
    QStringList rowsAfter;
    bool typed = false;
    {
        DialogSteps steps([&](QDialog *dialog) {
            auto *tree = dialog->findChild<QTreeView *>();
            if (!zvguicontroltest::selectTreeRow(tree, QStringLiteral("Копия")))
                return;
            // Read right after the row was selected and before anything is typed, so it shows
            // whether choosing a row fills the fields.
            QLineEdit *host = dialogField(dialog, QStringLiteral("Сервер"));
            shownHost = host ? host->text() : QStringLiteral("<no field>");
            // Three edits in one chain. Saving under the unchanged name "Копия" replaces that
            // entry's host with db2.local; saving under the new name "Третья" adds an entry;
            // naming "Основная" and removing it drops the first. The list [Основная, Копия] ends
            // as [Копия, Третья].
            typed = type(dialog, QStringLiteral("Сервер"), QStringLiteral("db2.local"))
                    && clickButton(dialog, QStringLiteral("Сохранить запись"))
                    && type(dialog, QStringLiteral("ИмяБД"), QStringLiteral("Третья"))
                    && type(dialog, QStringLiteral("Сервер"), QStringLiteral("db3.local"))
                    && type(dialog, QStringLiteral("Порт"), QStringLiteral("5434"))
                    && type(dialog, QStringLiteral("БазаДанных"), QStringLiteral("third"))
                    && clickButton(dialog, QStringLiteral("Сохранить запись"))
                    && type(dialog, QStringLiteral("ИмяБД"), QStringLiteral("Основная"))
                    && clickButton(dialog, QStringLiteral("Удалить запись"));
            rowsAfter = zvguicontroltest::treeTexts(tree);
            type(dialog, QStringLiteral("ИмяБД"), QStringLiteral("Третья"));
            clickButton(dialog, QStringLiteral("Выбрать"));
        });
        controller->setupDbs();
        QVERIFY(steps.done);
    }
    QCOMPARE(shownHost, QStringLiteral("db.local"));
    QVERIFY(typed);
    QCOMPARE(rowsAfter, (QStringList{QStringLiteral("Копия"), QStringLiteral("Третья")}));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).dbName, QStringLiteral("Копия"));
    QCOMPARE(list.at(0).hostName, QStringLiteral("db2.local"));
    // Only the host was typed for this entry, so its database name has to survive the save.
    QCOMPARE(list.at(0).databaseName, QStringLiteral("copy"));
    QCOMPARE(list.at(1).dbName, QStringLiteral("Третья"));
    QCOMPARE(list.at(1).hostName, QStringLiteral("db3.local"));
    QCOMPARE(list.at(1).port, 5434);
    QCOMPARE(list.at(1).databaseName, QStringLiteral("third"));
    // The edited list is the user's own list file.
    QDomDocument written;
    QVERIFY(written.setContent(readFile(userFileName)));
    QList<DbSettings> read;
    BaseGuiController::fillDbsSettingsFromXml(written, read);
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.at(1).hostName, QStringLiteral("db3.local"));
    QFile::remove(userFileName);

    // The check of the fields as typed; cancelled without edits, nothing is written.
    const zvtest::DbServer server = zvguicontroltest::server();
    zvguicontroltest::MessageRecorder recorder;
    {
        // The first check uses the real server and database, the second changes only the database
        // name. One success and one failure are therefore expected, in that order. Nothing is
        // saved and the dialog is cancelled, so the list file removed above must not come back.
        DialogSteps steps([&](QDialog *dialog) {
            type(dialog, QStringLiteral("Сервер"), server.host);
            type(dialog, QStringLiteral("Порт"), QString::number(server.port));
            type(dialog, QStringLiteral("БазаДанных"), db.name());
            type(dialog, QStringLiteral("Пользователь"), server.user);
            type(dialog, QStringLiteral("Пароль"), server.password);
            clickButton(dialog, QStringLiteral("Проверить подключение"));
            type(dialog, QStringLiteral("БазаДанных"), QStringLiteral("no_such_database_zv"));
            clickButton(dialog, QStringLiteral("Проверить подключение"));
            clickButton(dialog, QStringLiteral("Отмена"));
        });
        controller->setupDbs();
        QVERIFY(steps.done);
    }
    QCOMPARE(recorder.errors.size(), 2);
    QVERIFY2(recorder.errors.first().startsWith(QStringLiteral("Подключение к базе данных успешно выполнено|")),
             qPrintable(recorder.errors.first()));
    QVERIFY(recorder.errors.last().startsWith(
        QStringLiteral("Проверка не завершена, проверьте параметры подключения к базе данных!|")));
    QVERIFY(!QFileInfo::exists(userFileName));
    QCOMPARE(list.size(), 2);
    // Gives the controller its earlier list back through the reference.
    list = before;
}

void TestGuiControllerDb::themeDialogListsTheThemes()
{
    const QStringList aliases = systemUtils->getAllThemeAliases();
    QVERIFY(!aliases.isEmpty());
    // Makes the last theme the current one. With more than one theme, a dialog that always started
    // on its first row would switch away from it and fail the check at the end.
    systemUtils->setTheme(systemUtils->getThemeByAlias(aliases.last()), QString());
    const QString theme = systemUtils->getThemeAlias();
    QCOMPARE(theme, aliases.last());
    // The theme in use is the current row: confirming it changes nothing.
    DialogPicker picker(QString(), QStringLiteral("Выбрать"));
    controller->showSelectThemeDialog();
    QCOMPARE(picker.rows, aliases);
    QCOMPARE(systemUtils->getThemeAlias(), theme);
}

// The storekeeper, a user with the rights of his role only, picks another
// theme: the program switches to it and his own option row holds the theme's
// name (not its alias); the administrator's values stay as they were.
void TestGuiControllerDb::themeChosenByTheStorekeeperIsHisOption()
{
    const QStringList aliases = systemUtils->getAllThemeAliases();
    // With one theme only, the first and the last would be the same and choosing would change
    // nothing.
    QVERIFY(aliases.size() >= 2);
    systemUtils->setTheme(systemUtils->getThemeByAlias(aliases.first()), QString());
    const QString chosenAlias = aliases.last();
    const QString chosenTheme = systemUtils->getThemeByAlias(chosenAlias);
    QVERIFY(!chosenTheme.isEmpty());
    const QString option = QStringLiteral("ТемаРедактораМетаданных");
    // Read before the choice, so that an option written to user 1 instead of the current user
    // shows as a difference.
    const QVariantMap adminBefore = objectDataHelper->loadOptionsValues(1, false);

    const UserInfo admin = globalProjectSettings.getUser();
    // A copy of the current user with another id and name. The test queries options by these ids:
    // 1 for the administrator, 2 for the storekeeper.
    UserInfo storekeeper = admin;
    storekeeper.id = 2;
    storekeeper.appName = QStringLiteral("storekeeper");
    globalProjectSettings.setUser(storekeeper);
    // The access information belongs to the current user, so it is refreshed after every change of
    // user, here and when the administrator returns.
    objectTranslator->setAccessOn();
    if (securityHelper)
        securityHelper->refreshAccessInfo();
    {
        DialogPicker picker(chosenAlias, QStringLiteral("Выбрать"));
        controller->showSelectThemeDialog();
    }
    bool ok = false;
    const QVariantMap own = objectDataHelper->loadOptionsValues(2, false, &ok);
    // What the storekeeper sees is read while he is still the current user, but checked only after
    // the administrator is back. A failing check returns at once and would otherwise leave later
    // cases running as the storekeeper.
    const QString shown = systemUtils->getThemeAlias();
    globalProjectSettings.setUser(admin);
    objectTranslator->setAccessOn();
    if (securityHelper)
        securityHelper->refreshAccessInfo();
    systemUtils->setTheme(systemUtils->getThemeByAlias(aliases.first()), QString());

    QCOMPARE(shown, chosenAlias);
    QVERIFY(ok);
    // The stored value is what getThemeByAlias() gives for the chosen alias, while the theme in
    // use is compared by alias above.
    QCOMPARE(own.value(option).toString(), chosenTheme);
    QCOMPARE(objectDataHelper->loadOptionsValues(1, false), adminBefore);
}

// Texts as PostgreSQL words a broken unique constraint, in English and Russian. Only the column
// inn has a caption in the test, so the other columns must appear under their own names.
void TestGuiControllerDb::uniqueMessageTexts_data()
{
    QTest::addColumn<QString>("databaseText");
    QTest::addColumn<QString>("informative");
    QTest::newRow("one column, caption given")
        << "ERROR: duplicate key value violates unique constraint \"u\"\nDETAIL:  Key (inn)=(15) already exists."
        << "Поле \"ИНН\" содержит повторяющееся значение \"15\", которое нарушает ограничение уникальности";
    QTest::newRow("one column, no caption")
        << "DETAIL:  Key (code)=(7) already exists."
        << "Поле \"code\" содержит повторяющееся значение \"7\", которое нарушает ограничение уникальности";
    // The Russian server quotes the key part as a whole. Two columns also switch the message to
    // its plural wording.
    QTest::newRow("Russian form, two columns")
        << "ПОДРОБНОСТИ:  Ключ \"(inn, code)=(15, 7)\" уже существует."
        << "Поля \"ИНН, code\" содержат комбинацию повторяющихся значений \"15, 7\", которые нарушают "
           "ограничение уникальности";
    // Columns and values are shown as two separate lists, so a count that does not match must
    // still give a message and not fail on the pairing.
    QTest::newRow("three columns, two values")
        << "DETAIL:  Key (inn, code, kind)=(15, 7) already exists."
        << "Поля \"ИНН, code, kind\" содержат комбинацию повторяющихся значений \"15, 7\", которые "
           "нарушают ограничение уникальности";
    // Without a key to name, the message falls back to general advice.
    QTest::newRow("no key in the text") << "ERROR: something else"
                                        << "Свяжитесь со специалистом для выявления источника данной ошибки";
}

void TestGuiControllerDb::uniqueMessageTexts()
{
    QFETCH(QString, databaseText);
    QFETCH(QString, informative);
    zvguicontroltest::MessageRecorder recorder;
    QVariantMap errors;
    errors.insert(QStringLiteral("lastExecutedQueryString"), QStringLiteral("INSERT INTO t"));
    errors.insert(QStringLiteral("lastErrorDriverText"), QStringLiteral("driver says"));
    errors.insert(QStringLiteral("lastErrorDatabaseText"), databaseText);
    errors.insert(QStringLiteral("lastErrorCode"), QStringLiteral("23505"));
    // The field list is left empty, so the caption "ИНН" can only come from the map of column
    // names.
    controller->showErrorMessageWithUniques(QList<FieldInfo>(), QMap<QString, QString>{{QStringLiteral("inn"), QStringLiteral("ИНН")}},
                                            errors);
    QCOMPARE(recorder.errors.size(), 1);
    const QStringList parts = recorder.errors.first().split(QLatin1Char('|'));
    QCOMPARE(parts.at(0), QStringLiteral("Возникла ошибка (код ошибки: 23505)"));
    QCOMPARE(parts.at(1), informative);
    const QString separator(46, QLatin1Char('-'));
    QString plain = informative;
    plain.remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
    // The detailed text in its fixed order: the query, the informative text without its bold tags,
    // the driver's text and the database's text, with a line of 46 dashes between them.
    QCOMPARE(parts.at(2), QStringList({QStringLiteral("INSERT INTO t"), separator, plain, separator,
                                       QStringLiteral("driver says"), separator, databaseText})
                              .join(QLatin1Char('\n')));
    QCOMPARE(recorder.errorTypes.first(), 3);
}

// Unlike uniqueMessageTexts, this takes the real way: an insert refused by the database, with
// captions and names that have to be looked up.
void TestGuiControllerDb::duplicateStockRowShowsCaptions()
{
    zvguicontroltest::MessageRecorder recorder;
    // An existing pair of store and goods, with their names for the check of the message. A row
    // comes as one string with "|" between the columns.
    const QStringList row = db.query(QStringLiteral(
        "SELECT r.store, r.goods, s.name, g.name FROM s_content.reg_stock r "
        "JOIN s_content.dict_stores s ON s.id = r.store JOIN s_content.dict_goods g ON g.id = r.goods LIMIT 1"))
                                .value(0)
                                .split(QLatin1Char('|'));
    QCOMPARE(row.size(), 4);
    QString purpose;
    const QList<FieldInfo> fields =
        stockFields(row.value(0).toULongLong(), row.value(1).toULongLong(), 1, &purpose);
    QCOMPARE(fields.size(), 3);
    quint64 id = 0;
    // The quantity plays no part: the same store and goods are already in the register, and that
    // pair is what the constraint refuses.
    QCOMPARE(objectDataHelper->insertObject(purpose, id, fields, false).result, QStringLiteral("FAIL"));
    // Lets queued events run before the messages are counted.
    QCoreApplication::processEvents();
    QCOMPARE(recorder.errors.size(), 1);
    const QString informative = recorder.errors.first().section(QLatin1Char('|'), 1, 1);
    QVERIFY2(informative.startsWith(QStringLiteral("Поля \"")), qPrintable(informative));
    QVERIFY2(informative.contains(QStringLiteral("Склад")) && informative.contains(QStringLiteral("Номенклатура")),
             qPrintable(informative));
    // Link values are shown as the records' names.
    QVERIFY2(informative.contains(row.value(2)), qPrintable(informative));
    QVERIFY2(informative.contains(row.value(3)), qPrintable(informative));
}

void TestGuiControllerDb::referencedStoreOffersTheSearch()
{
    zvguicontroltest::MessageRecorder recorder;
    recorder.answer = 1;
    // Taken from the register, so at least one stock row refers to this store and the database
    // must refuse to delete it.
    const quint64 store = db.query(QStringLiteral("SELECT store FROM s_content.reg_stock LIMIT 1")).value(0).toULongLong();
    QVERIFY(store != 0);
    const QString purpose = [] {
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(zvguicontroltest::dictionary(QStringLiteral("Склады")),
                                                                    ObjectInfo(), ObjectInfo());
        if (!unit->isRefreshed())
            unit->refresh(false);
        return unit->getDataPurpose();
    }();
    QCOMPARE(objectDataHelper->deleteObject(purpose, store, false).result, QStringLiteral("FAIL"));
    QCoreApplication::processEvents();
    QCOMPARE(recorder.questions.size(), 1);
    QCOMPARE(recorder.questions.first().section(QLatin1Char('|'), 0, 0),
             QStringLiteral("Удаление выбранной записи невозможно, так как на нее ссылаются другие записи."));
    QVERIFY(recorder.questions.first().contains(QStringLiteral("воспользоваться поиском ссылок")));
    // Button texts carry their role after "#": the Escape key is tied to the search and the
    // default to "Отмена".
    QCOMPARE(recorder.questionButtons.first(),
             (QStringList{QStringLiteral("Поиск ссылок на запись#escape"), QStringLiteral("Отмена#default")}));

    // Two records: a warning with the plural texts, nothing asked.
    controller->showErrorMessageWithFindLinks(QStringLiteral("Склады"), {1, 2});
    // The question count is still 1, so the message for several records went out as an error entry
    // and not as a second question.
    QCOMPARE(recorder.questions.size(), 1);
    QCOMPARE(recorder.errors.size(), 1);
    QVERIFY(recorder.errors.first().startsWith(
        QStringLiteral("Удаление выбранных записей невозможно, так как на них ссылаются другие записи.|")));
    QCOMPARE(recorder.errorTypes.first(), 2);
}

// Goes from a role that is not the slot's, through empty settings, to a connection that works and
// one that does not.
void TestGuiControllerDb::connectionCheck()
{
    zvguicontroltest::MessageRecorder recorder;
    // Role 2 is ignored even though settings are given; the checks below use role 1.
    controller->checkUserDatabaseConnect(2, QVariantMap{{QStringLiteral("driver"), QStringLiteral("QPSQL")}});
    QVERIFY(recorder.errors.isEmpty());
    controller->checkUserDatabaseConnect(1, QVariantMap());
    QCOMPARE(recorder.errors.size(), 1);
    // Takes the message out of the recorder, and the types are cleared with it, so the counts and
    // the first entry below belong to the real connection.
    QVERIFY(recorder.errors.takeFirst().startsWith(QStringLiteral("Отсутствуют настройки проекта|")));
    recorder.errorTypes.clear();

    const zvtest::DbServer server = zvguicontroltest::server();
    QVariantMap settings;
    settings.insert(QStringLiteral("halcyonDataDir"), zvtest::platformStorageDir());
    settings.insert(QStringLiteral("driver"), QStringLiteral("QPSQL"));
    settings.insert(QStringLiteral("hostName"), server.host);
    settings.insert(QStringLiteral("port"), server.port);
    settings.insert(QStringLiteral("databaseName"), db.name());
    settings.insert(QStringLiteral("userName"), server.user);
    settings.insert(QStringLiteral("password"), server.password);
    controller->checkUserDatabaseConnect(1, settings);
    QCOMPARE(recorder.errors.size(), 1);
    QVERIFY(recorder.errors.first().startsWith(QStringLiteral("Подключение к базе данных успешно выполнено|")));
    QCOMPARE(recorder.errorTypes.first(), 1);

    // Everything else stays valid, so the failure comes from the database name alone.
    settings.insert(QStringLiteral("databaseName"), QStringLiteral("no_such_database_zv"));
    controller->checkUserDatabaseConnect(1, settings);
    QCOMPARE(recorder.errors.size(), 2);
    // The "||" shows an empty informative text; the reason for the failure is in the detailed
    // part, checked next.
    QVERIFY(recorder.errors.last().startsWith(
        QStringLiteral("Проверка не завершена, проверьте параметры подключения к базе данных!||")));
    QVERIFY(recorder.errors.last().contains(QStringLiteral("Ошибка подключения к базе данных")));
    QCOMPARE(recorder.errorTypes.last(), 3);
}

// The slot writes a hint file and a types file and adds one property with their paths to the list
// it is given.
void TestGuiControllerDb::simpleSyntaxFiles()
{
    ObjectPropertyList properties{
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("kept"), 1, false))};
    controller->getSimpleSyntaxPropertiesSlot(properties, QStringLiteral("scriptEditor"));
    // The slot adds to the list and does not replace it: the property "kept" is still there before
    // the new one.
    QCOMPARE(properties.size(), 2);
    QCOMPARE(properties.last()->name, QStringLiteral("simpleSyntaxHelpInfo"));
    const QVariantMap info = properties.last()->toVariant().toMap();
    const QString hints = info.value(QStringLiteral("hintFilePaths")).toStringList().value(0);
    const QString types = info.value(QStringLiteral("typesFilePaths")).toStringList().value(0);
    QVERIFY(hints.endsWith(QStringLiteral("/scriptEditor.json")));
    QVERIFY(types.endsWith(QStringLiteral("/scriptEditor_simpleSyntaxTypes.json")));
    QVERIFY(systemUtils->variantMapFromJson(readFile(hints)).contains(QStringLiteral("globals")));
    QVERIFY(!systemUtils->variantListFromJson(readFile(types)).isEmpty());

    // A name that leaves the temporary directory keeps only its last part.
    ObjectPropertyList other;
    controller->getSimpleSyntaxPropertiesSlot(other, QStringLiteral("../../escaped"));
    const QString path =
        other.last()->toVariant().toMap().value(QStringLiteral("hintFilePaths")).toStringList().value(0);
    // "../../escaped" must end as escaped.json in the same directory as the first file, so a name
    // cannot choose the directory.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(hints).absolutePath());
    QVERIFY(path.endsWith(QStringLiteral("/escaped.json")));

    // With an object whose form cannot be built here (its window class has
    // no creator), nothing is handed over: the request still ends, the files
    // hold an empty object and an empty array, and the property is added.
    if (!ObjectBaseCreator::getObjectCreator(QStringLiteral("dictTableWindow"))) {
        ObjectPropertyList withObject;
        controller->getSimpleSyntaxPropertiesSlot(withObject, QStringLiteral("withObject"),
                                                  zvguicontroltest::dictionary(QStringLiteral("Склады")),
                                                  ObjectInfo(QStringLiteral("dict_tables")));
        // The list was empty before, so one entry means that the property is added even though the
        // object gave nothing.
        QCOMPARE(withObject.size(), 1);
        const QVariantMap paths = withObject.last()->toVariant().toMap();
        QCOMPARE(readFile(paths.value(QStringLiteral("hintFilePaths")).toStringList().value(0)).trimmed(),
                 QStringLiteral("{\n}"));
        QCOMPARE(readFile(paths.value(QStringLiteral("typesFilePaths")).toStringList().value(0)).trimmed(),
                 QStringLiteral("[\n]"));
        guiLogicHelper->deleteGuiLogics();
    }
}

void TestGuiControllerDb::exitQuestion()
{
    zvguicontroltest::MessageRecorder recorder;
    UserInfo user;
    user.id = 1;
    user.appName = QStringLiteral("admin");
    controller->setCurrentUserForTest(user);
    // Calls exit from inside a nested loop and tells by the loop's result what happened: 5 means
    // the guard timer ended it after half a second, so the application was not told to exit, and 0
    // means that it was. The call waits for a zero timer because an exit before the loop runs
    // would have nothing to end.
    const auto run = [this](bool ask, bool restart) {
        QEventLoop loop;
        QTimer::singleShot(0, this, [this, ask, restart] { controller->callExit(ask, restart); });
        QTimer::singleShot(500, &loop, [&loop] { loop.exit(5); });
        return loop.exec();
    };
    // The answer that declines, used for both questions; that is why the first two runs have to
    // end with 5.
    recorder.answer = 0;
    QCOMPARE(run(true, false), 5);
    QCOMPARE(recorder.questions.size(), 1);
    QVERIFY(recorder.questions.first().contains(QStringLiteral("<b>")));
    QVERIFY2(recorder.questions.first().startsWith(QStringLiteral("Завершить работу")), qPrintable(recorder.questions.first()));
    // Unanswered, the question confirms by itself after ten seconds.
    QCOMPARE(recorder.questionAutoClose.first(), 10);
    // "Сменить пользователя" (the exit with a restart) asks about changing
    // the user, and waits for the answer: no countdown logs him out (kept
    // apart from the exit question on purpose, docs/zvguicontrol.md).
    QCOMPARE(run(true, true), 5);
    QCOMPARE(recorder.questions.size(), 2);
    QVERIFY2(recorder.questions.last().startsWith(QStringLiteral("Сменить пользователя")), qPrintable(recorder.questions.last()));
    QVERIFY(recorder.questions.last().contains(QStringLiteral("<b>")));
    // The exit question has a countdown of 10 and this one 0, which is the difference the case
    // guards.
    QCOMPARE(recorder.questionAutoClose.last(), 0);
    // Before any user is logged in nothing is asked and the loop ends with
    // 0. (Once the application was told to exit, no nested loop runs again
    // in this process: this is the last case of the test.)
    controller->setCurrentUserForTest(UserInfo());
    QCOMPARE(run(true, false), 0);
    // Still the two questions from before, so the last exit went through without asking.
    QCOMPARE(recorder.questions.size(), 2);
}

// Fills the login window the way start-up does and reads the fields back by their form names, then
// opens the database dialog from its button and ends with a login that has nothing to ask.
void TestGuiControllerDb::loginWindowFieldsAndLists()
{
    controller->showLoginWindow();
    ObjectWidget *window = controller->getLoginWindow();
    QVERIFY(window);
    const auto field = [window](const char *name) {
        return objectGuiHelper->getObjectWidgetByName(window, QStringLiteral("*"), QString::fromUtf8(name));
    };
    ObjectWidget *login = field("ПолеВводаЛогина");
    ObjectWidget *databases = field("ПолеВводаБД");
    QVERIFY(login && databases);
    const auto items = [](ObjectWidget *object) {
        return object->getValue(QStringLiteral("fieldEditItems"), QString()).toString();
    };

    // The users, where the project shows the list: "index#login" joined by
    // ";"; a login holding a separator is left out. Hidden, or with no word
    // on it, no login is offered.
    const QStringList users{QStringLiteral("admin"), QStringLiteral("a;b"), QStringLiteral("storekeeper")};
    controller->setAppUsers(users, QVariantMap{{QStringLiteral("hideUserList"), false}});
    // The number is the position in the list as given: "a;b" is left out but still counts, so
    // storekeeper stays 2 and not 1.
    QCOMPARE(items(login), QStringLiteral("0#admin;2#storekeeper"));
    QCOMPARE(login->getObjectProperty(QStringLiteral("hideUserList")).toBool(), false);
    const struct {
        const char *name;
        QVariantMap params;
    } hidden[] = {{"hidden", QVariantMap{{QStringLiteral("hideUserList"), true}}},
                  {"hidden as stored", QVariantMap{{QStringLiteral("hideUserList"), QStringLiteral("true")}}},
                  {"no word on it", QVariantMap()}};
    // Hidden covers a true flag, the text "true" as read from the database, and no flag at all.
    // Logins are therefore listed only when the project says so.
    for (const auto &each : hidden) {
        controller->setAppUsers(users, each.params);
        QVERIFY2(items(login) == QStringLiteral("evl"), each.name);
        QVERIFY2(login->getObjectProperty(QStringLiteral("hideUserList")).toBool(), each.name);
    }
    controller->setAppUsers({}, QVariantMap());
    QCOMPARE(items(login), QStringLiteral("evl"));
    QCOMPARE(login->getValue(QStringLiteral("fieldEditCurrentValue"), QString()).toString(), QString());

    // The databases by display name, the chosen one selected.
    controller->dbsRef() = {DbSettings::fromMap({{QStringLiteral("dbName"), QStringLiteral("Основная")}}),
                            DbSettings::fromMap({{QStringLiteral("dbName"), QStringLiteral("Копия#2")}}),
                            DbSettings::fromMap({{QStringLiteral("dbName"), QStringLiteral("Архив")}})};
    controller->showDbsList(QStringLiteral("Архив"));
    // Here an item is "name#name" and not an index. "Копия#2" holds the separator and is left out
    // of the field, while the dialog opened below still lists all three.
    QCOMPARE(items(databases), QStringLiteral("Основная#Основная;Архив#Архив"));
    QCOMPARE(databases->getValue(QStringLiteral("fieldEditCurrentValue"), QString()).toString(), QStringLiteral("Архив"));
    // The button beside the field opens the database dialog with the list.
    {
        QStringList dialogRows;
        DialogSteps steps([&](QDialog *dialog) {
            dialogRows = zvguicontroltest::treeTexts(dialog->findChild<QTreeView *>());
            clickButton(dialog, QStringLiteral("Отмена"));
        });
        ObjectWidget *button = field("КнопкаНастройкиБД");
        QVERIFY(button && button->getWidget());
        // The form object may be the button itself or a frame around it.
        auto *clickable = qobject_cast<QAbstractButton *>(button->getWidget());
        if (!clickable)
            clickable = button->getWidget()->findChild<QAbstractButton *>();
        QVERIFY(clickable);
        // Returns only after the dialog has closed, so the steps must already be waiting when the
        // button is pressed.
        clickable->click();
        QVERIFY(steps.done);
        QCOMPARE(dialogRows, (QStringList{QStringLiteral("Основная"), QStringLiteral("Копия#2"), QStringLiteral("Архив")}));
    }

    // Nothing to ask: the boxes hidden, the fields filled from the user, no wait.
    controller->newUserRef().userName = QStringLiteral("admin");
    controller->newUserRef().password = QStringLiteral("pw");
    // With both arguments false the call must return at once with the user filled in above. If it
    // waited for input, the test would hang here.
    QCOMPARE(controller->getNewUser(false, false).userName, QStringLiteral("admin"));
    QVERIFY(!field("КомпоновщикВводаЛогина")->isVisible());
    QVERIFY(!field("КомпоновщикВводаБД")->isVisible());
    ObjectWidget *password = field("ПолеВводаПароля");
    QCOMPARE(password->getValue(QStringLiteral("fieldEditCurrentValue"), QString()).toString(), QStringLiteral("pw"));
    QLineEdit *passwordEdit = password->getWidget() ? password->getWidget()->findChild<QLineEdit *>() : nullptr;
    QVERIFY(passwordEdit);
    QCOMPARE(passwordEdit->echoMode(), QLineEdit::Password);
    // Starts true, so the false below was written by the slot.
    bool needed = true;
    QVERIFY(QMetaObject::invokeMethod(controller, "isWaitDialogNeeded", Q_ARG(bool *, &needed)));
    QVERIFY(!needed);
    // The three databases and the window would otherwise still be there for the next case.
    controller->dbsRef().clear();
    controller->hideLoginWindow();
}

// The platform's option "СкрыватьСписокПользователей" is true: the users
// read for the login window come with "hideUserList" and the login field
// gets no logins; set to false by the project, it gets them all.
void TestGuiControllerDb::loginsListedOnlyWhereTheProjectShowsThem()
{
    const QString option = QStringLiteral("СкрыватьСписокПользователей");
    QVERIFY(objectHelper->haveOptionInMeta(option));
    QCOMPARE(objectHelper->getOptionValueFromMeta(option).toString(), QStringLiteral("true"));
    // Writes the option's value straight into the metadata table. True only if exactly one row
    // changed, so a wrong alias cannot pass unnoticed.
    const auto setStored = [&option](const QString &value) {
        QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
        query.prepare(QStringLiteral("UPDATE %1.t_option SET default_value = :value WHERE alias = :alias")
                          .arg(objectHelper->getCurrentMetaSchema()));
        query.bindValue(QStringLiteral(":value"), value);
        query.bindValue(QStringLiteral(":alias"), option);
        return query.exec() && query.numRowsAffected() == 1;
    };
    controller->showLoginWindow();
    ObjectWidget *login = objectGuiHelper->getObjectWidgetByName(controller->getLoginWindow(), QStringLiteral("*"),
                                                                 QStringLiteral("ПолеВводаЛогина"));
    QVERIFY(login);
    // Hidden first, then shown, with the stored text the opposite of shown.
    for (const bool shown : {false, true}) {
        QVERIFY(setStored(shown ? QStringLiteral("false") : QStringLiteral("true")));
        QStringList users;
        QVariantMap params;
        usersHelper->getUsers(QString(), users, params);
        // The same three users in both rounds: reading them does not filter anything. Leaving them
        // out of the field is up to setAppUsers() and the flag that comes along.
        QCOMPARE(users, (QStringList{QStringLiteral("admin"), QStringLiteral("ivanov"), QStringLiteral("storekeeper")}));
        QVERIFY(params.contains(QStringLiteral("hideUserList")));
        controller->setAppUsers(users, params);
        QCOMPARE(login->getValue(QStringLiteral("fieldEditItems"), QString()).toString(),
                 shown ? QStringLiteral("0#admin;1#ivanov;2#storekeeper") : QStringLiteral("evl"));
    }
    // Back to the value the platform has, which the check at the start of this case relies on.
    QVERIFY(setStored(QStringLiteral("true")));
    controller->hideLoginWindow();
}

void TestGuiControllerDb::consoleWithCancelledDialogs()
{
    // Every input dialog is cancelled as soon as it is up.
    QTimer canceller;
    connect(&canceller, &QTimer::timeout, this, [] {
        if (auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    canceller.start(20);
    // TestGuiController records an action instead of running it; clearing the name first makes
    // sure the "GET" below comes from this call.
    controller->executedAction.clear();
    // Invoked by name through the meta-object. The direct connection runs the slot here and
    // returns only after its dialogs, which the timer rejects one after another.
    QMetaObject::invokeMethod(controller, "execConsole", Qt::DirectConnection);
    // With every dialog cancelled, the action still runs with its defaults: "GET", an empty
    // purpose and the parameter 0.
    QCOMPARE(controller->executedAction, QStringLiteral("GET"));
    QCOMPARE(controller->executedParams.value(QStringLiteral("purpose")).toString(), QString());
    QCOMPARE(controller->executedParams.value(QStringLiteral("param")).toULongLong(), quint64(0));
    guiLogicHelper->deleteGuiLogics();
}

void TestGuiControllerDb::aboutWindowCaptions()
{
    QVERIFY(db.runSql(QStringLiteral(
        "UPDATE s_content_meta.t_project_settings SET name_full = 'Склад и магазин', "
        "description = '{\"description\":\"Учёт товаров\",\"email\":\"help@example.org\",\"phone\":\"12-34\"}', "
        "platform_version = ''")));
    // The SQL above changed the table behind objectDataHelper's back, so the setting is read again
    // before the window uses it.
    objectDataHelper->getProjectSetting(QStringLiteral("Наименование"), true, false);
    QStringList captions;
    QImage shot;
    // The window is modal: read it and close it once it is up.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        for (QLabel *label : modal->findChildren<QLabel *>())
            captions.append(label->text());
        // A fixed width with the height that goes with it, for the picture taken next. It is taken
        // before the dialog is closed.
        modal->resize(420, modal->sizeHint().height());
        shot = modal->grab().toImage();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(0);
    });
    closer.start(50);
    QMetaObject::invokeMethod(controller, "about", Qt::DirectConnection);
    closer.stop();
    QVERIFY(!captions.isEmpty());
    // Joined into one text, so the checks do not depend on which label holds which part.
    const QString all = captions.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QStringLiteral("Склад и магазин")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("Учёт товаров")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("1.2.0: ")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("7(x64)")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("mailto:help@example.org")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("12-34")), qPrintable(all));
    QVERIFY(!shot.isNull());
    // The picture is for looking at; whether it could be saved does not affect the test.
    shot.save(zvformtest::pngDir() + QStringLiteral("/guicontrol-about.png"));
}

// A name, description or telephone of the project that holds "<", "&" or
// a tag is shown as written: not taken for markup, nothing of it dropped
// (a label takes a text with a tag in it for rich text).
void TestGuiControllerDb::aboutShowsTheSettingsAsWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("phone");
    // The name also has double quotes and the description has "<b " inside ordinary text, which a
    // label could mistake for a tag.
    QTest::newRow("angle brackets") << QStringLiteral("ООО \"Склад\" <Север>") << QStringLiteral("a<b и c>d")
                                    << QStringLiteral("<12-34>");
    QTest::newRow("tags") << QStringLiteral("<b>Склад</b> & Ко") << QStringLiteral("Учёт <img src='x.png'> товаров")
                          << QStringLiteral("<u>12</u>");
    // Text that already looks escaped. It must be shown with its "&amp;" and "&#49;" and not
    // turned into "&" and "1".
    QTest::newRow("entities") << QStringLiteral("A &amp; <i>B</i>") << QStringLiteral("x &lt; y<br>z")
                              << QStringLiteral("&#49;2");
    QTest::newRow("plain with an ampersand") << QStringLiteral("Склад & Ко") << QStringLiteral("x &amp; y")
                                             << QStringLiteral("12 & 34");
}

void TestGuiControllerDb::aboutShowsTheSettingsAsWritten()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, phone);
    // Description and telephone are stored together as JSON in the description column, while the
    // name has a column of its own.
    const QString json = systemUtils->variantMapToJson(
        {{QStringLiteral("description"), description}, {QStringLiteral("phone"), phone}}, true);
    QSqlQuery update(dbUtils->getDb(DBUtils::defaultConnectionName));
    // The values are bound and not put into the SQL text, so the quotes in the rows reach the
    // table unchanged.
    update.prepare(QStringLiteral("UPDATE s_content_meta.t_project_settings SET name_full = :name, description = :description"));
    update.bindValue(QStringLiteral(":name"), name);
    update.bindValue(QStringLiteral(":description"), json);
    QVERIFY2(update.exec(), qPrintable(update.lastError().text()));
    objectDataHelper->getProjectSetting(QStringLiteral("Наименование"), true, false);
    // What each label shows, as a user reads it.
    QStringList shown;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        for (QLabel *label : modal->findChildren<QLabel *>()) {
            // Decides as QLabel does: with automatic format, a text counts as rich when Qt finds
            // markup in it.
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            QTextDocument document;
            document.setHtml(label->text());
            // Gives the text as read on screen. For "<b>Склад</b> & Ко" an escaped rich label
            // yields that text again, while an unescaped one would yield "Склад & Ко" and fail.
            shown.append(rich ? document.toPlainText() : label->text());
        }
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(0);
    });
    closer.start(50);
    QMetaObject::invokeMethod(controller, "about", Qt::DirectConnection);
    closer.stop();
    QVERIFY(!shown.isEmpty());
    const QString all = shown.join(QLatin1Char('\n'));
    // On a string list contains() asks for an entry equal to the whole text, so a label with
    // anything lost or added does not match.
    QVERIFY2(shown.contains(name), qPrintable(all));
    QVERIFY2(shown.contains(description), qPrintable(all));
    QVERIFY2(shown.contains(phone), qPrintable(all));
}

// The project name on the command line, and the user's own data directory
// in a directory of the test's own.
// The lists in the user's own directory are the program's files for
// itself: readable by their owner only (0600) whatever the umask, as a list
// that holds a password; a list the user saves elsewhere gets the usual
// mode (the user's directory lies in the test's own data home).
void TestGuiControllerDb::listsInTheUsersDirectoryAreOwnerOnly()
{
    const QString own = systemUtils->getUserAppLocalDataDirPath(true);
    QVERIFY(!own.isEmpty());
    QTemporaryDir elsewhere;
    DbSettings entry;
    entry.dbName = QStringLiteral("Основная");
    entry.hostName = QStringLiteral("db1.local");
    const QString mine = own + QStringLiteral("/zvdbs.user.xml");
    const QString chosen = elsewhere.filePath(QStringLiteral("zvdbs.xml"));
    // A known umask makes the second mode predictable: an ordinary new file gets 0666 without 022,
    // that is 0644. The umask belongs to the whole process, so the results are kept in variables
    // and checked only after it is back.
    const mode_t before = ::umask(022);
    const bool mineWritten = controller->createNewDbsFile({entry}, mine, entry.dbName);
    const bool chosenWritten = controller->createNewDbsFile({entry}, chosen, entry.dbName);
    ::umask(before);
    QVERIFY(mineWritten && chosenWritten);
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(mine).constData(), &st) == 0);
    // The mask leaves just the permission bits; st_mode also holds the file type.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QVERIFY(::stat(QFile::encodeName(chosen).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0644));
    // Removed because the user's directory is shared by the cases of this process.
    QFile::remove(mine);
}

int main(int argc, char **argv)
{
    // Declared first, so the directory is removed last, after the application and the test object
    // are gone.
    QTemporaryDir home;
    // Set before the application and the controller exist, so that no user path is worked out from
    // the real data home.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QByteArray option("--pn");
    QByteArray name = commandLineProject.toUtf8();
    // The original arguments with "--pn" and the project name behind them; started without
    // arguments, the program sees a count of 3. The two byte arrays own the added text and must
    // live as long as the application.
    std::vector<char *> args(argv, argv + argc);
    args.push_back(option.data());
    args.push_back(name.data());
    // QApplication keeps a reference to the count and uses the argument array throughout its life,
    // so both are locals of main and not temporaries.
    int count = int(args.size());
    QApplication app(count, args.data());
    TestGuiControllerDb test;
// Qt Test gets the original arguments: it reads options of its own and does not know "--pn".
QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_guicontroller.moc"
