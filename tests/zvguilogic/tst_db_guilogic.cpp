// The GUI logics on the demo database: the registry with its built-in keys
// and a plug-in that takes one of them, the cache with its data-module and
// rights checks, "SHOW" building, reusing and replacing forms, the script
// executor and the "guiLogicHelper" script module.
#include "guilogictestenv.h"

#include "baseguilogic.h"
#include "baseguilogiccreator.h"
#include "formtestutil.h"
#include "guilogichelper.h"
#include "guilogichelperscripthelpermodule.h"
#include "guilogics.h"
#include "scriptexecutor.h"

#include "controller/basecontroller.h"
#include "objecthelper.h"
#include "objectguihelper/objectguihelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "log.h"

#include <QDir>
#include <QFile>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QtTest>

typedef ObjectHelper::ObjectInfo ObjectInfo;

namespace {

QStringList linesWith(const QStringList &lines, const QString &text)
{
    QStringList result;
    for (const QString &line : lines) {
        if (line.contains(text))
            result.append(line);
    }
    return result;
}

ObjectPropertyList valueProperty(const QString &name, const QVariant &value)
{
    return ObjectPropertyList{ObjectPropertyPointer(new ObjectQVariantProperty(name, value, false))};
}

// A receiver of the new form that ends every GUI logic, as a shutdown or a
// reload reached from the form's own start does.
class LogicsEnder : public QObject
{
    Q_OBJECT

public slots:
    void onObjectWidgetCreated(ObjectWidgetPointer form)
    {
        received = !form.isNull();
        guiLogicHelper->deleteGuiLogics();
    }

public:
    bool received = false;
};

} // namespace

class TestGuiLogic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void builtInKeysWithoutPlugins();
    void pluginTakesTheDictionaryItemKey();
    void cacheChecksAndKinds();
    void showBuildsReusesAndReplaces();
    void closedFormIsDeleted();
    void uniqueFormDeletedElsewhereIsShownOnce();
    void withoutViewRightNothingIsCached();
    void executorWithoutFormDoesNotWait();
    void scriptModuleFindsTheOpenForm();
    void showOutlivedByItsLogic();

private:
    zvtest::TestDatabase db;
    ObjectInfo stores;
    const ObjectInfo tables{QStringLiteral("dict_tables")};
};

void TestGuiLogic::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QString error;
    QVERIFY2(zvguilogictest::startUp(db, &error), qPrintable(error));
    stores = zvbizlogictest::dictionary(QStringLiteral("Склады"));
    QVERIFY(stores.objectId != 0);
}

void TestGuiLogic::builtInKeysWithoutPlugins()
{
    zvtest::takeLogLines();
    const int level = logLevel;
    logLevel = 0x000f0000;
    GuiLogicHelper helper;
    helper.loadPlugins();
    logLevel = level;
    QCOMPARE(linesWith(zvtest::takeLogLines(), QStringLiteral("GuiLogicHelper::Can't change dir")).size(), 2);
    QStringList expected;
    for (const char *purpose : {"dict_item", "dict_table", "function_item", "function_table", "part_item",
                                "part_table", "register_item", "register_table", "xsd_item"})
        expected.append(objectHelper->getObjectTypeAlias(QLatin1String(purpose)) + QStringLiteral(".*"));
    expected.append(QStringLiteral("Метаданные.*"));
    expected.sort();
    QStringList keys = helper.getGuiLogicCreatorKeys();
    keys.sort();
    QCOMPARE(keys, expected);
    QVERIFY(!expected.contains(QStringLiteral(".*")));
}

void TestGuiLogic::pluginTakesTheDictionaryItemKey()
{
    // An application storage holding the plug-in, a library that is no
    // plug-in and a text file.
    QTemporaryDir storage;
    QVERIFY(QDir().mkpath(storage.filePath(QStringLiteral("plugins/gui"))));
    const QString pluginDir = QStringLiteral(ZV_TEST_GUI_PLUGIN_DIR "/plugins/gui");
    const QStringList built = QDir(pluginDir).entryList(QDir::Files);
    QCOMPARE(built.size(), 1);
    QVERIFY(QFile::copy(QDir(pluginDir).filePath(built.first()),
                        storage.filePath(QStringLiteral("plugins/gui/") + built.first())));
    QFile junk(storage.filePath(QStringLiteral("plugins/gui/libjunk.so")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    const QString appDir = globalProjectSettings.getDataDir(1);
    globalProjectSettings.setDataDir(1, storage.path());
    zvtest::takeLogLines();
    const int level = logLevel;
    logLevel = 0x000f0000;
    GuiLogicHelper helper;
    helper.loadPlugins();
    logLevel = level;
    globalProjectSettings.setDataDir(1, appDir);

    const QStringList lines = zvtest::takeLogLines();
    QCOMPARE(linesWith(lines, QStringLiteral("GuiLogicHelper::Can't load plugin")).size(), 1);
    QCOMPARE(helper.getGuiLogicCreatorKeys().size(), 10);
    const QString itemKey = objectHelper->getObjectTypeAlias(QStringLiteral("dict_item")) + QStringLiteral(".*");
    BaseGuiLogicCreator *creator = helper.getGuiLogicCreator(itemKey);
    QVERIFY(creator);
    QCOMPARE(QString::fromLatin1(creator->metaObject()->className()), QStringLiteral("TestItemGuiLogicCreator"));
    QVERIFY(creator->property("initialised").toBool());
    // The built-in item creator was refused without a log line of its own.
    QCOMPARE(linesWith(linesWith(lines, QStringLiteral("Add gui business logic creator")), itemKey).size(), 1);

    // A record of a dictionary gets the plug-in's logic, still a dictionary-item logic.
    BaseGuiLogic *logic = helper.createGuiLogic(ObjectInfo(QStringLiteral("dict_item"), 1), stores, true);
    QVERIFY(logic);
    QCOMPARE(logic->objectName(), QStringLiteral("TestItemGuiLogic"));
    QVERIFY(qobject_cast<DictItemGuiLogic *>(logic));
}

void TestGuiLogic::cacheChecksAndKinds()
{
    zvbizlogictest::MessageRecorder recorder;
    BaseGuiLogic *first = guiLogicHelper->createGuiLogic(stores, tables, false);
    QVERIFY(first);
    QCOMPARE(first->objectName(), QStringLiteral("DictTableGuiLogic"));
    // The module id does not take part; another parent is another logic.
    ObjectInfo sameOtherModule = stores;
    sameOtherModule.moduleId = 99;
    QCOMPARE(guiLogicHelper->createGuiLogic(sameOtherModule, tables, false), first);
    QVERIFY(guiLogicHelper->createGuiLogic(stores, ObjectInfo(QStringLiteral("subsystem"), 1), false) != first);

    const ObjectInfo orderLines = objectHelper->getObjectByAlias(
        QStringLiteral("СтрокиЗаказа"), ObjectInfo(QStringLiteral("part_table")), ObjectInfo());
    if (orderLines.objectId != 0) {
        BaseGuiLogic *part = guiLogicHelper->createGuiLogic(orderLines, ObjectInfo(), false);
        QVERIFY(qobject_cast<PartTableGuiLogic *>(part));
        QVERIFY(qobject_cast<DictTableGuiLogic *>(part));
    }
    ObjectInfo meta(QStringLiteral("dict_item"), 5, 0, QVariantMap{{QStringLiteral("fmd"), true}});
    QCOMPARE(guiLogicHelper->createGuiLogic(meta, stores, false)->objectName(), QStringLiteral("MetaGuiLogic"));

    const int cached = guiLogicHelper->getGuiLogics().size();
    QVERIFY(!guiLogicHelper->createGuiLogic(ObjectInfo(QStringLiteral("no_such_purpose"), 1), tables, false));
    QCOMPARE(recorder.errors, QStringList{QStringLiteral("Не найден модуль данных объекта!")});
    QCOMPARE(guiLogicHelper->getGuiLogics().size(), cached);

    guiLogicHelper->deleteGuiLogicsOfObject(stores);
    QVERIFY(!guiLogicHelper->findGuiLogic(stores, tables));
    QVERIFY(guiLogicHelper->findGuiLogic(meta, stores) == nullptr);
    guiLogicHelper->deleteGuiLogics();
    QVERIFY(guiLogicHelper->getGuiLogics().isEmpty());
}

void TestGuiLogic::showBuildsReusesAndReplaces()
{
    BaseGuiLogic *logic = BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), ObjectPropertyList());
    QVERIFY(logic);
    QCOMPARE(logic->getObjectWidgets().size(), 1);
    QPointer<ObjectWidget> form = logic->getObjectWidgets().first();
    QVERIFY(form && form->getWidget());
    QVERIFY(form->getWidget()->isVisible());
    QCOMPARE(logic->getOperation(), QStringLiteral("SHOW"));
    QCOMPARE(logic->operationResult.result, QStringLiteral("SUCCESS"));
    QVERIFY(form->getWidget()->windowTitle().contains(QStringLiteral("Склады")));
    zvformtest::savePng(form->getWidget(), QStringLiteral("guilogic-show-stores"));

    // Unique: the open form takes the new properties and is refreshed.
    auto *window = qobject_cast<StandInWindow *>(form.data());
    const int updates = window ? window->propertyUpdates : 0;
    QCOMPARE(BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"),
                                            valueProperty(QStringLiteral("unique"), true)),
             logic);
    QCOMPARE(logic->getObjectWidgets().size(), 1);
    QCOMPARE(logic->getObjectWidgets().first().data(), form.data());
    if (window)
        QCOMPARE(window->propertyUpdates, updates + 1);

    // Not unique: a second form; "openInEditor" also builds a new one.
    BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), ObjectPropertyList());
    QCOMPARE(logic->getObjectWidgets().size(), 2);
    systemUtils->setGlobalVariable(QStringLiteral("openInEditor"), true);
    BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), valueProperty(QStringLiteral("unique"), true));
    systemUtils->setGlobalVariable(QStringLiteral("openInEditor"), false);
    QCOMPARE(logic->getObjectWidgets().size(), 3);

    // A unique form whose object changed is replaced by a new one.
    form->addProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectInfoChanged"), true, false)));
    BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), valueProperty(QStringLiteral("unique"), true));
    QVERIFY(form.isNull());
    QCOMPARE(logic->getObjectWidgets().size(), 3);

    // Any other operation leaves the logic alone.
    logic->executeOperation(QStringLiteral("GET"), ObjectPropertyList());
    QCOMPARE(logic->getObjectWidgets().size(), 3);
    QCOMPARE(guiLogicHelper->findObjectWidget(stores, tables, QStringLiteral("dictTableWindow")),
             logic->getObjectWidgets().first().data());
    // Only hidden forms or forms without a controller: nothing to ask.
    QVERIFY(guiLogicHelper->findAndCloseDialogs());

    QList<QPointer<ObjectWidget>> forms;
    for (const ObjectWidgetPointer &each : logic->getObjectWidgets())
        forms.append(each.data());
    guiLogicHelper->deleteGuiLogics();
    for (const QPointer<ObjectWidget> &each : forms)
        QVERIFY(each.isNull());
}

// A list's form goes when its window has closed: its controller, named after
// the form's object as the generated templates name it, hands the form to
// the logic, which deletes it (before, a closed list kept its window, rows
// and scripts until the program ended).
void TestGuiLogic::closedFormIsDeleted()
{
    BaseGuiLogic *logic = BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), ObjectPropertyList());
    QVERIFY(logic);
    const int before = logic->getObjectWidgets().size();
    QVERIFY(before >= 1);
    QPointer<ObjectWidget> form = logic->getObjectWidgets().last().data();
    QVERIFY(form && form->getRootObject());
    BaseController *controller = nullptr;
    for (const ObjectBasePointer &child : form->getRootObject()->getAllChildObjects()) {
        if (auto *found = qobject_cast<BaseController *>(child.data()))
            controller = found;
    }
    QVERIFY2(controller, "the list's form has no controller");
    QVERIFY(controller->getObjectName().startsWith(QStringLiteral("baseController_")));
    QVERIFY(controller->getDeleteAfterClose());
    QVERIFY(QMetaObject::invokeMethod(controller, "closeCompleted"));
    QTRY_VERIFY(form.isNull());
    QCOMPARE(logic->getObjectWidgets().size(), before - 1);
    guiLogicHelper->deleteGuiLogics();
}

// A unique form deleted outside its logic (a script handing it to the GUI
// helper) leaves a dead entry; the next "SHOW" builds the form again, and
// the ones after it show that form, not a further copy each time.
void TestGuiLogic::uniqueFormDeletedElsewhereIsShownOnce()
{
    const ObjectPropertyList unique = valueProperty(QStringLiteral("unique"), true);
    BaseGuiLogic *logic = BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), unique);
    QVERIFY(logic);
    QPointer<ObjectWidget> first = logic->getObjectWidgets().first().data();
    objectGuiHelper->deleteObject(first.data());
    QVERIFY(first.isNull());
    BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), unique);
    QPointer<ObjectWidget> second = guiLogicHelper->findObjectWidget(stores, tables, QStringLiteral("dictTableWindow"));
    QVERIFY(second);
    BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), unique);
    BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), unique);
    int alive = 0;
    for (const ObjectWidgetPointer &form : logic->getObjectWidgets())
        alive += !form.isNull();
    QCOMPARE(alive, 1);
    QVERIFY(second);
    QCOMPARE(guiLogicHelper->findObjectWidget(stores, tables, QStringLiteral("dictTableWindow")), second.data());
    guiLogicHelper->deleteGuiLogics();
}

void TestGuiLogic::withoutViewRightNothingIsCached()
{
    zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
    zvbizlogictest::MessageRecorder recorder;
    const ObjectInfo userLog = zvbizlogictest::dictionary(QStringLiteral("ЖурналДействийПользователей"));
    QVERIFY(userLog.objectId != 0);
    QVERIFY(!BaseGuiLogic::executeOperation(userLog, tables, QStringLiteral("SHOW"), ObjectPropertyList()));
    QCOMPARE(recorder.errors, QStringList{QStringLiteral("У Вас нет прав на выполнение данной операции!")});
    QVERIFY(guiLogicHelper->getGuiLogics().isEmpty());
    // The stores the storekeeper may see.
    QVERIFY(BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), ObjectPropertyList()));
    QCOMPARE(guiLogicHelper->getGuiLogics().size(), 1);
    guiLogicHelper->deleteGuiLogics();

    // A logic the administrator had made does not let the storekeeper in:
    // the right is asked of the user who asks now.
    zvbizlogictest::setUser(zvbizlogictest::adminId);
    QVERIFY(BaseGuiLogic::executeOperation(userLog, tables, QStringLiteral("SHOW"), ObjectPropertyList()));
    QCOMPARE(guiLogicHelper->getGuiLogics().size(), 1);
    zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
    recorder.errors.clear();
    QVERIFY(!BaseGuiLogic::executeOperation(userLog, tables, QStringLiteral("SHOW"), ObjectPropertyList()));
    QCOMPARE(recorder.errors, QStringList{QStringLiteral("У Вас нет прав на выполнение данной операции!")});
    QVERIFY(!guiLogicHelper->createGuiLogic(userLog, tables, false));
    // Back to the administrator: the same logic serves him again.
    zvbizlogictest::setUser(zvbizlogictest::adminId);
    QCOMPARE(guiLogicHelper->createGuiLogic(userLog, tables, false), guiLogicHelper->getGuiLogics().first());
    guiLogicHelper->deleteGuiLogics();
}

void TestGuiLogic::executorWithoutFormDoesNotWait()
{
    // File mode: the function of the script file; started at once.
    ScriptExecutor fileExecutor(false);
    QSignalSpy started(&fileExecutor, &ScriptExecutor::executingStarted);
    fileExecutor.waitForStarted();
    QCOMPARE(started.count(), 1);
    const QVariant types = fileExecutor.executeScript(QStringLiteral("getSimpleSyntaxTypes()"),
                                                      QStringLiteral("simplesyntax/operateSimpleSyntax"));
    QCOMPARE(types.type(), QVariant::List);
    QVERIFY(!types.toList().isEmpty());
    QSignalSpy completed(&fileExecutor, &ScriptExecutor::executingCompleted);
    fileExecutor.waitForCompleted();
    QCOMPARE(completed.count(), 1);

    // Form mode with a form deleted right after it is shown: the receiver
    // gets null, the scripts answer the error text.
    ScriptExecutor formExecutor(true);
    ObjectPropertyList properties = valueProperty(QStringLiteral("deleteAfterShow"), true);
    properties.append(ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("createdReceiver"), &formExecutor, false)));
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(
        QStringLiteral("createdMethod"), QStringLiteral("1onObjectWidgetCreated(ObjectWidgetPointer)"), false)));
    BaseGuiLogic *logic = BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), properties);
    QVERIFY(logic);
    QVERIFY(logic->getObjectWidgets().isEmpty());
    QVERIFY(formExecutor.isStarted());
    formExecutor.waitForStarted();
    QCOMPARE(formExecutor.executeScript(QStringLiteral("getAllObjectProperties()"),
                                        QStringLiteral("simplesyntax/operateSimpleSyntax"))
                 .toString(),
             QStringLiteral("Ошибка получения виджета объекта"));

    // A refused operation hands over nothing: the wait ends all the same.
    ScriptExecutor refused(true);
    refused.beginOperation();
    QVERIFY(!BaseGuiLogic::executeOperation(ObjectInfo(QStringLiteral("no_such_purpose"), 1), tables,
                                            QStringLiteral("SHOW"), ObjectPropertyList()));
    refused.endOperation();
    refused.waitForStarted();
    QVERIFY(refused.isStarted());
    QVERIFY(!refused.getObjectWidget());
    guiLogicHelper->deleteGuiLogics();
}

void TestGuiLogic::scriptModuleFindsTheOpenForm()
{
    BaseGuiLogic *logic = BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), ObjectPropertyList());
    QVERIFY(logic && logic->getObjectWidgets().size() == 1);
    GuiLogicHelperScriptHelperModule module;
    QScriptEngine engine;
    engine.globalObject().setProperty(QStringLiteral("guiLogicHelper"), engine.newQObject(&module));
    const QScriptValue byAlias = engine.evaluate(
        QStringLiteral("guiLogicHelper.findObjectWidget('Склады', 'dict_table', 'dict_tables', 'dictTableWindow')"));
    QVERIFY(byAlias.isQObject());
    QCOMPARE(byAlias.toQObject(), logic->getObjectWidgets().first().data());
    QVERIFY(!engine.evaluate(QStringLiteral("guiLogicHelper.findObjectWidget('Склады', 'dict_table', "
                                            "'dict_tables', 'otherClass')"))
                 .isQObject());
    engine.globalObject().setProperty(QStringLiteral("info"), engine.toScriptValue(stores.toMap(false)));
    engine.globalObject().setProperty(QStringLiteral("parent"), engine.toScriptValue(tables.toMap(false)));
    QVERIFY(engine.evaluate(QStringLiteral("guiLogicHelper.findObjectWidget(info, parent, 'dictTableWindow')"))
                .isQObject());
    // Plain values belong to no engine: found, but nothing to hand back.
    QVERIFY(!module.findObjectWidget(QScriptValue(QStringLiteral("Склады")), QScriptValue(QStringLiteral("dict_table")),
                                     QScriptValue(QStringLiteral("dict_tables")),
                                     QScriptValue(QStringLiteral("dictTableWindow")))
                 .isValid());
    guiLogicHelper->deleteGuiLogics();
}

// "SHOW" whose form's receiver deletes the GUI logic that showed it: the
// operation ends without touching the deleted logic and hands back none
// (before, it stored its result in freed memory and returned the dead
// pointer, which the GUI controller read the result from).
void TestGuiLogic::showOutlivedByItsLogic()
{
    LogicsEnder ender;
    ObjectPropertyList properties;
    properties.append(ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("createdReceiver"), &ender, false)));
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(
        QStringLiteral("createdMethod"), QStringLiteral("1onObjectWidgetCreated(ObjectWidgetPointer)"), false)));
    QVERIFY(!BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), properties));
    QVERIFY(ender.received);
    QVERIFY(guiLogicHelper->getGuiLogics().isEmpty());
    // The same pair is served again by a new logic.
    BaseGuiLogic *logic = BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), ObjectPropertyList());
    QVERIFY(logic);
    QCOMPARE(logic->operationResult.result, QStringLiteral("SUCCESS"));
    guiLogicHelper->deleteGuiLogics();
}

QTEST_MAIN(TestGuiLogic)
#include "tst_db_guilogic.moc"
