// Components from the templates dictionary of the database: rows marked as
// components register their classes, the overriding row before the plain
// one, a row without text reads the file its alias names, and with scripts
// from files the storage's file keeps its class.
#include "objectsenv.h"

#include "objectguihelper/objectguihelper.h"
#include "objects/objectcomponent.h"

#include "objectdatatestenv.h"
#include "platformtestenv.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Rows of the platform's templates dictionary, written through the column
// names the metabase gives.
const char templatesSql[] = R"sql(
DO $templates$
DECLARE
    target record;
    cols text[];
    rows text[][] := ARRAY[
        ['dictPanel', 'false', 'true', '<gui version="0.1"><component class="dictPanel" name="p"><property name="componentDescription"><string>plain row</string></property><widget class="testLabel" name="l"/></component></gui>'],
        ['dictPanel', 'true', 'true', '<gui version="0.1"><component class="dictPanel" name="p"><property name="componentDescription"><string>overriding row</string></property><widget class="testLabel" name="l"/></component></gui>'],
        ['filePanel', 'false', 'true', ''],
        ['notComponent', 'false', 'false', '<gui version="0.1"><component class="notComponent" name="n"/></gui>'],
        ['../outside', 'false', 'true', '']];
    r int;
BEGIN
    SELECT t.* INTO target FROM s_content_meta.t_table t WHERE t.alias = 'Шаблоны';
    SELECT array_agg(f.name_short ORDER BY o.n) INTO cols
      FROM unnest(ARRAY['ПсевдонимОбъекта', 'ПризнакПерегруженногоФайла', 'ПризнакКомпоненты', 'ТекстСкрипта'])
           WITH ORDINALITY AS o(alias, n)
      JOIN s_content_meta.t_table_field f ON f.table_id = target.id AND f.alias = o.alias;
    FOR r IN 1 .. array_length(rows, 1) LOOP
        EXECUTE format('INSERT INTO %I.%I (%I, %I, %I, %I) VALUES ($1, $2::boolean, $3::boolean, $4)',
                       target.name_schema, target.name_short, cols[1], cols[2], cols[3], cols[4])
            USING rows[r][1], rows[r][2], rows[r][3], rows[r][4];
    END LOOP;
END
$templates$;
)sql";

// Two placeholders: %1 takes the description, and the word filePanel stands for the class until
// writeComponent replaces it. The inner label l lets a form prove that the component's content was
// built.
const char filePanel[] = "<gui version=\"0.1\"><component class=\"filePanel\" name=\"f\">"
                         "<property name=\"componentDescription\"><string>%1</string></property>"
                         "<widget class=\"testLabel\" name=\"l\"/></component></gui>";

// Writes a one-label component to templates/components under the given storage, in a file named
// after its class. The directories are made first because QFile::open does not create them.
void writeComponent(const QString &storage, const QString &name, const QString &description)
{
    const QString path = QStringLiteral("%1/templates/components/%2.gui").arg(storage, name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The replacement runs after arg and covers the whole text, so a description holding the word
    // filePanel would be changed too. For the name dictPanel the result starts with
    // class="dictPanel".
    file.write(QString::fromLatin1(filePanel).arg(description).replace(QStringLiteral("filePanel"), name).toUtf8());
}

// An unregistered class gives an empty string, so a comparison reports the difference and no null
// creator is dereferenced.
QString descriptionOf(const QString &objectClass)
{
    const QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(objectClass);
    return creator ? creator->getObjectDescription() : QString();
}

} // namespace

// The slots run in the order they are declared, and they share the database, the two storages and
// the registered creators. The second test starts from what the first one registered.
class DbObjectComponentsTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    // Stand-alone storages for the platform and the application. QTemporaryDir removes each
    // directory with its content when the test object is destroyed.
    QTemporaryDir m_platform;
    QTemporaryDir m_app;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00ff0000);
        zvobjectstest::initGlobals();
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        // The script goes through fromUtf8 because it looks the table and its columns up by
        // Cyrillic aliases, which must match the metabase exactly.
        QVERIFY2(m_db.runSql(QString::fromUtf8(templatesSql), &error), qPrintable(error));
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error, false), qPrintable(error));
        zvtest::setDataDirs(m_platform.path(), m_app.path());
        writeComponent(m_platform.path(), QStringLiteral("filePanel"), QStringLiteral("platform file"));
        QDir().mkpath(m_platform.filePath(QStringLiteral("templates")));
        // This file lies exactly where the alias "../outside" would lead:
        // templates/components/../outside.gui is templates/outside.gui. Since a readable component
        // waits there, the class can't be absent merely because its file is.
        QFile outside(m_platform.filePath(QStringLiteral("templates/outside.gui")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write(QString::fromLatin1(filePanel).arg(QStringLiteral("outside")).replace("filePanel", "outside").toUtf8());
    }

    void cleanupTestCase()
    {
        // The temporary directories go away with the test object, so the global settings are
        // pointed back at the lasting storages.
        zvtest::setDataDirs(zvtest::platformStorageDir(), zvtest::storageDir() + QStringLiteral("/app"));
    }

    void dictionaryRowsRegisterComponents()
    {
        objectGuiHelper->setUseScriptsFromFiles(false);
        // Takes out the lines logged so far, so that the text searched below comes from this load.
        zvobjectstest::takeLogLines();
        ObjectComponentCreator::loadComponentCreators();
        const QString log = zvobjectstest::takeLogLines().join(QLatin1Char('\n'));
        // Two rows share this alias. The plain one was inserted first, yet the description is that
        // of the row flagged as overriding.
        QCOMPARE(descriptionOf(QStringLiteral("dictPanel")), QStringLiteral("overriding row"));
        QCOMPARE(descriptionOf(QStringLiteral("filePanel")), QStringLiteral("platform file"));
        // This row has a readable component as its text, so it is the false component flag that
        // keeps the class out.
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("notComponent")).isNull());
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("outside")).isNull());
        QVERIFY(log.contains(QStringLiteral("ObjectComponentCreator::Component alias refused")));

        // Registration alone does not show that the row's text can be built, so the class is used
        // in a form and its inner label is looked up by the path fromRow.l.
        ObjectWidget *form = zvobjectstest::buildForm(QStringLiteral(
            "<widget class=\"testFrame\" name=\"form\"><widget class=\"dictPanel\" name=\"fromRow\"/></widget>"));
        QVERIFY(form);
        QVERIFY(qobject_cast<ObjectComponent *>(form->findObjectInChildObjects(QStringLiteral("fromRow"))));
        QVERIFY(form->findObjectInChildObjects(QStringLiteral("fromRow.l")));
        objectGuiHelper->deleteObject(form);
    }

    void storageFilesComeFirstWhenScriptsAreFiles()
    {
        // Both creators from the previous test are removed first, so the descriptions compared
        // below must come from the second load.
        for (const char *name : {"dictPanel", "filePanel"})
            QVERIFY(ObjectBaseCreator::removeComponentCreator(ObjectBaseCreator::getObjectCreator(QLatin1String(name))));
        writeComponent(m_app.path(), QStringLiteral("dictPanel"), QStringLiteral("application file"));
        // filePanel now has a file in both storages with different descriptions, which shows that
        // the application's file is preferred to the platform's.
        writeComponent(m_app.path(), QStringLiteral("filePanel"), QStringLiteral("application file"));
        objectGuiHelper->setUseScriptsFromFiles(true);
        ObjectComponentCreator::loadComponentCreators();
        QCOMPARE(descriptionOf(QStringLiteral("dictPanel")), QStringLiteral("application file"));
        QCOMPARE(descriptionOf(QStringLiteral("filePanel")), QStringLiteral("application file"));
        // The switch belongs to the shared helper and outlives the test, so it is set back.
        objectGuiHelper->setUseScriptsFromFiles(false);
    }
};

// The class with Q_OBJECT is defined in a source file, not a header, so its meta-object code has
// to be included after it.
QTEST_MAIN(DbObjectComponentsTest)
#include "tst_db_objectcomponents.moc"
