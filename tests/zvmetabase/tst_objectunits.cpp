// Object units read from the models directories of small fixture storages:
// the element rules, which storage wins, files that cannot be read, and the
// walk of the unit tree, which stops at a cycle with one error line.

#include "metabasetestenv.h"

#include "log.h"
#include "objecthelper.h"
#include "projectsettings.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The elements come in pairs that show a rule by contrast: a repeated caption, two delete
// conditions under one caption, "true" beside "True" and "1", a unit below the root beside one
// inside a Group. unitElementsAreReadByTheirRules spells out the outcome, so an edit here needs a
// matching edit there.
const char unitsFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Units>
  <ObjectUnit purpose="dict_table">
    <caption>Первая</caption>
    <caption>Справочник</caption>
    <menuImageQuery>menu before</menuImageQuery>
    <imageQuery>image query</imageQuery>
    <haveEntity>true</haveEntity>
    <forSubsystem>True</forSubsystem>
    <deleteCondition caption="Есть строки">SELECT 1</deleteCondition>
    <deleteCondition caption="Есть строки">SELECT 2</deleteCondition>
    <jumpQuery caption="К полям" group="g" needJumpCheckQuery="q" icon="i">SELECT 3</jumpQuery>
    <template caption="Форма" file="form.gui" group="g" purpose="p" component="true" default="1"/>
    <template caption="Вторая" file="second.gui"/>
    <script caption="Скрипт" folder="f" template="form.gui" purpose="p" default="true"/>
    <unknownElement>ignored</unknownElement>
    <ObjectChildUnit purpose="table_fields" hiddenInLiteMode="True">
      <selectQuery>SELECT id, module_id FROM t WHERE table_id = :id</selectQuery>
      <pasteQuery friendPurposes="a,,b , c">paste</pasteQuery>
      <pasteDataQuery objectsForRefresh="x,y">data</pasteDataQuery>
    </ObjectChildUnit>
    <ObjectChildUnit purpose="table_field_code" hiddenInLiteMode="true"/>
  </ObjectUnit>
  <Group><ObjectUnit purpose="nested">not read</ObjectUnit></Group>
  <ObjectUnit>
    <caption>Без назначения</caption>
  </ObjectUnit>
</Units>
)";

// A tree whose last unit lists the first again.
const char cycleFile[] = R"(<Units>
  <ObjectUnit purpose="top"><ObjectChildUnit purpose="middle"/><ObjectChildUnit purpose="leaf"/></ObjectUnit>
  <ObjectUnit purpose="middle"><ObjectChildUnit purpose="bottom"/></ObjectUnit>
  <ObjectUnit purpose="bottom"><ObjectChildUnit purpose="top"/></ObjectUnit>
  <ObjectUnit purpose="leaf"/>
</Units>
)";

// Answers true only when the file was opened and all bytes of content went in. The file is closed
// when the local QFile goes out of scope, so a fixture is complete on disk once this returns.
bool writeFile(const QString &path, const QByteArray &content)
{
    // QFile does not create missing directories, and a new temporary directory has no models
    // directory yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // write() gives the number of bytes written or -1, so the one comparison catches a short write
    // as well as a failed one.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// The fixture files are written once and shared by all tests, while each test makes its own
// ObjectHelper, because loading appends to objectUnits and a shared helper would carry units from
// one test into the next.
class ObjectUnitsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void unitElementsAreReadByTheirRules();
    void applicationStorageReplacesThePlatformFile();
    void unreadableFilesAddNothing();
    void findingAUnitTakesTheFirstOfItsPurpose();
    void cycleInTheUnitTreeStopsWithOneErrorLine();

private:
    // Both directories are deleted with the test object, so they last through all the tests and
    // through cleanupTestCase.
    QTemporaryDir m_platform;
    QTemporaryDir m_app;
    QString m_savedPlatform;
    QString m_savedApp;
};

void ObjectUnitsTest::initTestCase()
{
    zvmetabasetest::initGlobals(Log::Default);
    // The old directories have to be read before the setDataDir calls below, or cleanupTestCase
    // would put the temporary paths back. Index 0 is the platform storage, 1 the application
    // storage.
    m_savedPlatform = globalProjectSettings.getDataDir(0);
    m_savedApp = globalProjectSettings.getDataDir(1);
    globalProjectSettings.setDataDir(0, m_platform.path());
    globalProjectSettings.setDataDir(1, m_app.path());
    QVERIFY(writeFile(m_platform.path() + "/models/units.xml", unitsFile));
    QVERIFY(writeFile(m_platform.path() + "/models/cycle.xml", cycleFile));
    // The same file name stands in both storages with a different purpose in each, so the purpose
    // that was loaded tells which file was read.
    QVERIFY(writeFile(m_platform.path() + "/models/shadowed.xml", "<U><ObjectUnit purpose=\"platform\"/></U>"));
    QVERIFY(writeFile(m_app.path() + "/models/shadowed.xml", "<U><ObjectUnit purpose=\"app\"/></U>"));
    // Neither element is closed. The unit's start tag is complete, so a reader that kept what it
    // had met before the error would leave a unit with purpose "x" behind.
    QVERIFY(writeFile(m_platform.path() + "/models/broken.xml", "<U><ObjectUnit purpose=\"x\">"));
}

// The settings are global, so they must not go on naming directories that vanish with this object.
void ObjectUnitsTest::cleanupTestCase()
{
    globalProjectSettings.setDataDir(0, m_savedPlatform);
    globalProjectSettings.setDataDir(1, m_savedApp);
}

void ObjectUnitsTest::unitElementsAreReadByTheirRules()
{
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    helper.loadObjectUnitsFromFile(QStringLiteral("units"));
    // The fixture has three ObjectUnit elements, but the one inside Group is not a child of the
    // root and is passed over.
    QCOMPARE(helper.objectUnits.size(), 2);
    const ObjectHelper::ObjectUnit unit = helper.objectUnits.first();
    QCOMPARE(unit.purpose, QStringLiteral("dict_table"));
    // Of several captions the last one stands.
    QCOMPARE(unit.caption, QStringLiteral("Справочник"));
    QCOMPARE(unit.imageQuery, QStringLiteral("image query"));
    // In the fixture imageQuery follows menuImageQuery and fills both fields, so "menu before" is
    // overwritten.
    QCOMPARE(unit.menuImageQuery, QStringLiteral("image query"));
    QVERIFY(unit.haveEntity);
    // The fixture says "True" here and "true" for haveEntity: the word is compared with its case.
    QVERIFY(!unit.forSubsystem);
    // Conditions are kept by caption, so the second one with the same caption replaces "SELECT 1".
    QCOMPARE(unit.deleteConditions, (QMap<QString, QString>{{"Есть строки", "SELECT 2"}}));
    QCOMPARE(unit.jumps.size(), 1);
    QCOMPARE(unit.jumps.first().jumpQuery, QStringLiteral("SELECT 3"));
    QCOMPARE(unit.jumps.first().needJumpCheckQuery, QStringLiteral("q"));
    QCOMPARE(unit.templates.size(), 2);
    QVERIFY(unit.templates.at(0).component);
    // The attribute is default="1", which does not count as true; the script below has
    // default="true" and does.
    QVERIFY(!unit.templates.at(0).isDefault);
    QCOMPARE(unit.templates.at(1).file, QStringLiteral("second.gui"));
    QCOMPARE(unit.scripts.size(), 1);
    QCOMPARE(unit.scripts.first().templateName, QStringLiteral("form.gui"));
    QVERIFY(unit.scripts.first().isDefault);

    QCOMPARE(unit.childUnits.size(), 2);
    const ObjectHelper::ObjectChildUnit fields = unit.childUnits.first();
    QVERIFY(!fields.hiddenInLiteMode);
    // "a,,b , c" is cut at the commas: the empty part is dropped, and the blanks around the others
    // are kept.
    QCOMPARE(fields.friendPurposes, (QStringList{"a", "b ", " c"}));
    QCOMPARE(fields.objectsForRefresh, (QStringList{"x", "y"}));
    QCOMPARE(fields.pasteDataQuery, QStringLiteral("data"));
    QVERIFY(unit.childUnits.at(1).hiddenInLiteMode);

    // A unit without a purpose is kept, and counts as empty.
    QVERIFY(helper.objectUnits.at(1).isEmpty());
    QCOMPARE(helper.objectUnits.at(1).caption, QStringLiteral("Без назначения"));
    QVERIFY(helper.findObjectUnit(QStringLiteral("nested")).isEmpty());
}

void ObjectUnitsTest::applicationStorageReplacesThePlatformFile()
{
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    // Throws away earlier lines, so that the count below covers this load alone.
    zvmetabasetest::takeLogLines();
    helper.loadObjectUnitsFromFile(QStringLiteral("shadowed"));
    // One unit, not two: the files of one name are not merged.
    QCOMPARE(helper.objectUnits.size(), 1);
    QCOMPARE(helper.objectUnits.first().purpose, QStringLiteral("app"));
    const QStringList lines = zvmetabasetest::takeLogLines();
    QCOMPARE(lines.filter("ObjectHelper::Loading object units from data storage \"APP\"").size(), 1);
}

void ObjectUnitsTest::unreadableFilesAddNothing()
{
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    zvmetabasetest::takeLogLines();
    helper.loadObjectUnitsFromFile(QStringLiteral("missing"));
    helper.loadObjectUnitsFromFile(QStringLiteral("broken"));
    // One helper took both loads, so this covers the file that is in neither storage and the one
    // that breaks off in the middle.
    QVERIFY(helper.objectUnits.isEmpty());
    const QStringList lines = zvmetabasetest::takeLogLines();
    QCOMPARE(lines.filter("ObjectHelper::Can't open file").size(), 1);
    // The file is missing from both storages, and the path reported is the platform's.
    QVERIFY(lines.filter("ObjectHelper::Can't open file").first().contains(m_platform.path() + "/models/missing.xml"));
    QCOMPARE(lines.filter("ObjectHelper::Can't parse file").size(), 1);
}

void ObjectUnitsTest::findingAUnitTakesTheFirstOfItsPurpose()
{
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    helper.loadObjectUnitsFromFile(QStringLiteral("units"));
    helper.loadObjectUnitsFromFile(QStringLiteral("units"));
    // Loading the same file again appends its two units once more; nothing is merged by purpose.
    QCOMPARE(helper.objectUnits.size(), 4);
    // Index 2 is the second dict_table unit. A caption of its own makes the two copies
    // distinguishable, so the lookup below shows which one it took.
    helper.objectUnits[2].caption = QStringLiteral("second copy");
    QCOMPARE(helper.findObjectUnit(QStringLiteral("dict_table")).caption, QStringLiteral("Справочник"));
    // A lookup by object info goes by its purpose; the id 4 plays no part.
    QCOMPARE(helper.findObjectUnit(ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), 4)).purpose,
             QStringLiteral("dict_table"));
    // A unit without a purpose counts as empty, so the answer is empty although two such units are
    // loaded.
    QVERIFY(helper.findObjectUnit(QString()).isEmpty());
}

void ObjectUnitsTest::cycleInTheUnitTreeStopsWithOneErrorLine()
{
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    helper.loadObjectUnitsFromFile(QStringLiteral("cycle"));
    QCOMPARE(helper.objectUnits.size(), 4);
    // Drops the lines of the load, leaving those of the walk.
    zvmetabasetest::takeLogLines();
    helper.addObjectToCache(ObjectHelper::ObjectInfo(QStringLiteral("top")));
    QStringList errors = zvmetabasetest::takeLogLines().filter("ObjectHelper::Cycle in the object units");
    QCOMPARE(errors.size(), 1);
    // The walk goes from top to middle to bottom, which lists top again. Top is already on the
    // path, so the walk turns back there and the line names the path so far.
    QVERIFY2(errors.first().contains("top > middle > bottom"), qPrintable(errors.first()));
    // The walk went on with the other children, and again from another start.
    helper.addObjectToCache(ObjectHelper::ObjectInfo(QStringLiteral("bottom")));
    // From bottom the ring is entered at another point, bottom to top to middle and back to
    // bottom, and again gives one line.
    errors = zvmetabasetest::takeLogLines().filter("ObjectHelper::Cycle in the object units");
    QCOMPARE(errors.size(), 1);
    // A purpose without a unit does nothing.
    helper.addObjectToCache(ObjectHelper::ObjectInfo(QStringLiteral("none")));
    QVERIFY(zvmetabasetest::takeLogLines().filter("Cycle").isEmpty());
}

// Makes a main() with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(ObjectUnitsTest)
#include "tst_objectunits.moc"
