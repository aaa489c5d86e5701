#include "objectsenv.h"

#include "objectguihelper/objectguihelper.h"
#include "objects/objectcomponent.h"

#include "projectsettings.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zvobjectstest;

namespace {

// Built-in creators of the two groups stand for the classes that later
// parts of the library build; here a label serves each.
ObjectBaseCreator *makeBuiltInLabel()
{
    auto *creator = new TestWidgetCreator<TestLabel>(QStringLiteral("baseLabel"));
    creator->setObjectName(QStringLiteral("builtInLabel"));
    return creator;
}

ObjectBaseCreator *makeBuiltInTable()
{
    auto *creator = new TestWidgetCreator<TestLabel>(QStringLiteral("baseTable"));
    creator->setObjectName(QStringLiteral("builtInTable"));
    return creator;
}

ObjectBaseCreator *makeBuiltInWaitTable()
{
    auto *creator = new TestWidgetCreator<TestLabel>(QStringLiteral("waitTable"));
    creator->setObjectName(QStringLiteral("builtInWaitTable"));
    return creator;
}

// How many times the log shows the plug-in file loaded.
int loadsOf(const QString &log, const QString &name)
{
    int count = 0;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("ObjectBaseCreator::Load plugin"))
            && line.contains(QStringLiteral("/%1.so").arg(name)))
            ++count;
    }
    return count;
}

bool copyPlugin(const QString &name, const QString &storage)
{
    const QString dir = QDir(storage).filePath(QStringLiteral("plugins/widgets"));
    QDir().mkpath(dir);
    const QString source = QDir(QStringLiteral(ZV_TEST_PLUGIN_DIR)).filePath(name + QStringLiteral(".so"));
    return QFile::copy(source, QDir(dir).filePath(name + QStringLiteral(".so")));
}

QString descriptionOf(const QString &objectClass)
{
    const QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(objectClass);
    return creator ? creator->getObjectDescription() : QString();
}

} // namespace

// A creator that counts its deletions.
class CountedCreator : public ObjectWidgetCreator
{
public:
    CountedCreator(const QString &objectClass, bool temporary, int *deleted) : deleted(deleted)
    {
        this->objectClass = objectClass;
        temporaryComponent = temporary;
    }
    ~CountedCreator() override { ++*deleted; }

private:
    int *deleted;
};

class TestObjectCreators : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pluginsLoadWithTheirPrecedence();
    void temporaryCreatorGivesWay();
    void removingARefusedCreatorKeepsTheRegisteredOne();
    void registryListsByKeyAndInterface();
    void declaredPluginsWaitButAnswerAsLoaded();

private:
    QTemporaryDir appStorage;
    QTemporaryDir platformStorage;
};

void TestObjectCreators::initTestCase()
{
    initGlobals();
    QVERIFY(appStorage.isValid() && platformStorage.isValid());
    for (const char *name : {"table_app", "label_app", "dup_app", "aa_same", "bb_same", "plain_app"})
        QVERIFY2(copyPlugin(QLatin1String(name), appStorage.path()), name);
    QVERIFY(copyPlugin(QStringLiteral("dup_platform"), platformStorage.path()));
    // A file that is a library by name but no plug-in.
    QFile broken(QDir(appStorage.path()).filePath(QStringLiteral("plugins/widgets/zz_broken.so")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    broken.close();
    globalProjectSettings.setDataDir(1, appStorage.path());
    globalProjectSettings.setDataDir(0, platformStorage.path());
    ObjectBaseCreator::registerInternalCreatorFactory(true, 6, &makeBuiltInLabel);
    ObjectBaseCreator::registerInternalCreatorFactory(false, 17, &makeBuiltInTable);
}

void TestObjectCreators::pluginsLoadWithTheirPrecedence()
{
    takeLogLines();
    objectGuiHelper->preInit();
    objectGuiHelper->init();
    const QString log = takeLogLines().join(QLatin1Char('\n'));

    // The first group beats every plug-in; every plug-in beats the second.
    QCOMPARE(ObjectBaseCreator::getObjectCreator(QStringLiteral("baseLabel"))->objectName(),
             QStringLiteral("builtInLabel"));
    QCOMPARE(descriptionOf(QStringLiteral("baseTable")), QStringLiteral("table plug-in"));
    // The application storage beats the platform storage; in one directory
    // the file first by name wins.
    QCOMPARE(descriptionOf(QStringLiteral("dupClass")), QStringLiteral("application dup"));
    QCOMPARE(descriptionOf(QStringLiteral("sameDir")), QStringLiteral("first by name"));
    QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("plainClass")).isNull());
    QCOMPARE(log.count(QStringLiteral("ObjectBaseCreator::Plugin class not recognized")), 1);
    QCOMPARE(log.count(QStringLiteral("ObjectBaseCreator::Can't load plugin")), 1);

    // A form uses the plug-in's class.
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\"><widget class=\"baseTable\" name=\"table\"/></widget>"));
    QVERIFY(form);
    auto *table = qobject_cast<ObjectWidget *>(form->findObjectInChildObjects(QStringLiteral("table")));
    QCOMPARE(qobject_cast<QLabel *>(table->getWidget())->text(), QStringLiteral("table plug-in"));
    objectGuiHelper->deleteObject(form);

    // A storage without a plug-in directory is one error line, nothing more.
    takeLogLines();
    globalProjectSettings.setDataDir(0, platformStorage.filePath(QStringLiteral("missing")));
    ObjectBaseCreator::loadObjectCreators();
    QCOMPARE(takeLogLines().join(QLatin1Char('\n')).count(QStringLiteral("ObjectBaseCreator::Can't change dir")), 1);
    globalProjectSettings.setDataDir(0, platformStorage.path());
}

void TestObjectCreators::temporaryCreatorGivesWay()
{
    int deleted = 0;
    auto *temporary = new CountedCreator(QStringLiteral("tempClass"), true, &deleted);
    ObjectBaseCreator::addObjectCreator(temporary, false);
    auto *lasting = new CountedCreator(QStringLiteral("tempClass"), false, &deleted);
    ObjectBaseCreator::addObjectCreator(lasting, false);
    QCOMPARE(deleted, 1);
    QCOMPARE(ObjectBaseCreator::getObjectCreator(QStringLiteral("tempClass")).data(), lasting);
    // A lasting creator keeps its class.
    auto *late = new CountedCreator(QStringLiteral("tempClass"), false, &deleted);
    ObjectBaseCreator::addObjectCreator(late, false);
    QCOMPARE(ObjectBaseCreator::getObjectCreator(QStringLiteral("tempClass")).data(), lasting);
    delete late;
}

void TestObjectCreators::removingARefusedCreatorKeepsTheRegisteredOne()
{
    int deleted = 0;
    auto *registered = new CountedCreator(QStringLiteral("keptClass"), false, &deleted);
    ObjectBaseCreator::addObjectCreator(registered, false);
    auto *refused = new CountedCreator(QStringLiteral("keptClass"), false, &deleted);
    ObjectBaseCreator::addObjectCreator(refused, false);
    QVERIFY(!ObjectBaseCreator::removeComponentCreator(refused));
    QCOMPARE(deleted, 0);
    QCOMPARE(ObjectBaseCreator::getObjectCreator(QStringLiteral("keptClass")).data(), registered);
    delete refused;
    QVERIFY(ObjectBaseCreator::removeComponentCreator(registered));
    QCOMPARE(deleted, 2);
    QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("keptClass")).isNull());
}

void TestObjectCreators::registryListsByKeyAndInterface()
{
    QStringList keys;
    for (const QPointer<ObjectBaseCreator> &creator : ObjectBaseCreator::getObjectCreators())
        keys << creator->getObjectClass();
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(keys, sorted);
    // Only creators that declare the widget-creator interface: the plug-ins.
    QStringList widgetCreators;
    for (ObjectWidgetCreator *creator : ObjectWidgetCreator::getObjectWidgetCreators())
        widgetCreators << creator->getObjectClass();
    QCOMPARE(widgetCreators, QStringList({"baseTable", "dupClass", "sameDir"}));
    // Every creator class answers the creator interface id, a plain one not.
    QVERIFY(answersInterface(ObjectBaseCreator::getObjectCreator(QStringLiteral("testFrame")), ObjectBaseCreator_iid));
    ObjectBaseCreator plain;
    QVERIFY(!answersInterface(&plain, ObjectBaseCreator_iid));
}

// Plug-ins whose metadata names their class are loaded when the class is
// first used; every answer stays the one of a search that loads them all.
void TestObjectCreators::declaredPluginsWaitButAnswerAsLoaded()
{
    QTemporaryDir app;
    QTemporaryDir platform;
    QVERIFY(app.isValid() && platform.isValid());
    for (const char *name : {"wait_only", "wait_table", "wait_temp", "wait_late", "wait_dup_app"})
        QVERIFY2(copyPlugin(QLatin1String(name), app.path()), name);
    QVERIFY(copyPlugin(QStringLiteral("wait_dup_platform"), platform.path()));
    globalProjectSettings.setDataDir(1, app.path());
    globalProjectSettings.setDataDir(0, platform.path());
    // Before the search: a built-in of the second group for one class and a
    // temporary creator for another.
    ObjectBaseCreator::registerInternalCreatorFactory(false, 18, &makeBuiltInWaitTable);
    int deleted = 0;
    ObjectBaseCreator::addObjectCreator(new CountedCreator(QStringLiteral("waitTemp"), true, &deleted), false);

    takeLogLines();
    ObjectBaseCreator::loadObjectCreators();
    QString log = takeLogLines().join(QLatin1Char('\n'));
    // The built-in registered after the search made its plug-in load, and
    // the plug-in still wins over it; nothing else was loaded.
    QCOMPARE(loadsOf(log, QStringLiteral("wait_table")), 1);
    QCOMPARE(descriptionOf(QStringLiteral("waitTable")), QStringLiteral("waiting table plug-in"));
    for (const char *name : {"wait_only", "wait_temp", "wait_late", "wait_dup_app", "wait_dup_platform"})
        QVERIFY2(loadsOf(log, QLatin1String(name)) == 0, name);

    // A lasting creator registered later gives way to the plug-in found by
    // the search; the temporary one gives way to its plug-in when asked.
    auto *late = new CountedCreator(QStringLiteral("waitLate"), false, &deleted);
    ObjectBaseCreator::addObjectCreator(late, false);
    QCOMPARE(descriptionOf(QStringLiteral("waitLate")), QStringLiteral("waiting before a late one"));
    delete late;
    QCOMPARE(descriptionOf(QStringLiteral("waitTemp")), QStringLiteral("waiting over a temporary"));
    QCOMPARE(deleted, 2);
    // Of two plug-ins of a class the application storage's wins.
    QCOMPARE(descriptionOf(QStringLiteral("waitDup")), QStringLiteral("application waiting dup"));

    // A form that uses a waiting class loads its plug-in, once.
    log = takeLogLines().join(QLatin1Char('\n'));
    QCOMPARE(loadsOf(log, QStringLiteral("wait_only")), 0);
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\"><widget class=\"waitOnly\" name=\"only\"/></widget>"));
    QVERIFY(form);
    auto *only = qobject_cast<ObjectWidget *>(form->findObjectInChildObjects(QStringLiteral("only")));
    QVERIFY(only);
    QCOMPARE(qobject_cast<QLabel *>(only->getWidget())->text(), QStringLiteral("waiting plug-in"));
    objectGuiHelper->deleteObject(form);
    QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("waitOnly")));
    QCOMPARE(loadsOf(takeLogLines().join(QLatin1Char('\n')), QStringLiteral("wait_only")), 1);

    // Listing the registry shows every plug-in's class.
    QStringList classes;
    for (ObjectWidgetCreator *creator : ObjectWidgetCreator::getObjectWidgetCreators())
        classes << creator->getObjectClass();
    for (const char *objectClass : {"waitOnly", "waitTable", "waitTemp", "waitLate", "waitDup"})
        QVERIFY2(classes.contains(QLatin1String(objectClass)), objectClass);
}

QTEST_MAIN(TestObjectCreators)
#include "tst_objectcreators.moc"
