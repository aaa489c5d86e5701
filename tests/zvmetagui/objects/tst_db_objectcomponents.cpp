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

// The templates dictionary, made here when the platform database does not
// have it (types: 10 text, 11 short name, 18 boolean), its component mark
// when the dictionary lacks it, and its rows, written through the column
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
    IF NOT EXISTS (SELECT 1 FROM s_content_meta.t_table WHERE alias = 'Шаблоны') THEN
        INSERT INTO s_content_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity, view_order)
            VALUES (1961, 1, 1, 'Шаблоны', 'dict_templates', 'Шаблоны', 'dict_templates', 161);
        INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full, view_field, view_order) VALUES
            (9611, 1, 1961, 11, 1, 'ПсевдонимОбъекта', 'object_alias', 'Псевдоним объекта', true, 1),
            (9612, 1, 1961, 18, 1, 'ПризнакПерегруженногоФайла', 'overloaded', 'Перегруженный файл', false, 2),
            (9613, 1, 1961, 18, 1, 'ИспользоватьСкрипт', 'use_script', 'Использовать', false, 3),
            (9614, 1, 1961, 10, 1, 'ТекстСкрипта', 'script_text', 'Текст', false, 4),
            (9615, 1, 1961, 11, 1, 'НазначениеСкриптаПапка', 'folder', 'Папка', false, 5),
            (9616, 1, 1961, 18, 1, 'ПризнакКомпоненты', 'is_component', 'Компонента', false, 6);
        PERFORM s_content_meta.f_make_content_table(1961);
    END IF;
    SELECT t.* INTO target FROM s_content_meta.t_table t WHERE t.alias = 'Шаблоны';
    -- The component mark, where the platform's dictionary has none yet.
    IF NOT EXISTS (SELECT 1 FROM s_content_meta.t_table_field
                    WHERE table_id = target.id AND alias = 'ПризнакКомпоненты') THEN
        INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short,
                                                  name_full, view_field, view_order)
            SELECT max(id) + 1, 1, target.id, 18, 1, 'ПризнакКомпоненты', 'is_component', 'Компонента', false, 99
              FROM s_content_meta.t_table_field;
        EXECUTE format('ALTER TABLE %I.%I ADD COLUMN is_component s_content.%I', target.name_schema,
                       target.name_short, (SELECT name_short FROM s_content_meta.t_type WHERE id = 18));
    END IF;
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

const char filePanel[] = "<gui version=\"0.1\"><component class=\"filePanel\" name=\"f\">"
                         "<property name=\"componentDescription\"><string>%1</string></property>"
                         "<widget class=\"testLabel\" name=\"l\"/></component></gui>";

void writeComponent(const QString &storage, const QString &name, const QString &description)
{
    const QString path = QStringLiteral("%1/templates/components/%2.gui").arg(storage, name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QString::fromLatin1(filePanel).arg(description).replace(QStringLiteral("filePanel"), name).toUtf8());
}

QString descriptionOf(const QString &objectClass)
{
    const QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(objectClass);
    return creator ? creator->getObjectDescription() : QString();
}

} // namespace

class DbObjectComponentsTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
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
        QVERIFY2(m_db.runSql(QString::fromUtf8(templatesSql), &error), qPrintable(error));
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error, false), qPrintable(error));
        zvtest::setDataDirs(m_platform.path(), m_app.path());
        writeComponent(m_platform.path(), QStringLiteral("filePanel"), QStringLiteral("platform file"));
        QDir().mkpath(m_platform.filePath(QStringLiteral("templates")));
        QFile outside(m_platform.filePath(QStringLiteral("templates/outside.gui")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write(QString::fromLatin1(filePanel).arg(QStringLiteral("outside")).replace("filePanel", "outside").toUtf8());
    }

    void cleanupTestCase()
    {
        zvtest::setDataDirs(zvtest::platformStorageDir(), zvtest::storageDir() + QStringLiteral("/app"));
    }

    void dictionaryRowsRegisterComponents()
    {
        objectGuiHelper->setUseScriptsFromFiles(false);
        zvobjectstest::takeLogLines();
        ObjectComponentCreator::loadComponentCreators();
        const QString log = zvobjectstest::takeLogLines().join(QLatin1Char('\n'));
        QCOMPARE(descriptionOf(QStringLiteral("dictPanel")), QStringLiteral("overriding row"));
        QCOMPARE(descriptionOf(QStringLiteral("filePanel")), QStringLiteral("platform file"));
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("notComponent")).isNull());
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("outside")).isNull());
        QVERIFY(log.contains(QStringLiteral("ObjectComponentCreator::Component alias refused")));

        ObjectWidget *form = zvobjectstest::buildForm(QStringLiteral(
            "<widget class=\"testFrame\" name=\"form\"><widget class=\"dictPanel\" name=\"fromRow\"/></widget>"));
        QVERIFY(form);
        QVERIFY(qobject_cast<ObjectComponent *>(form->findObjectInChildObjects(QStringLiteral("fromRow"))));
        QVERIFY(form->findObjectInChildObjects(QStringLiteral("fromRow.l")));
        objectGuiHelper->deleteObject(form);
    }

    void storageFilesComeFirstWhenScriptsAreFiles()
    {
        for (const char *name : {"dictPanel", "filePanel"})
            QVERIFY(ObjectBaseCreator::removeComponentCreator(ObjectBaseCreator::getObjectCreator(QLatin1String(name))));
        writeComponent(m_app.path(), QStringLiteral("dictPanel"), QStringLiteral("application file"));
        writeComponent(m_app.path(), QStringLiteral("filePanel"), QStringLiteral("application file"));
        objectGuiHelper->setUseScriptsFromFiles(true);
        ObjectComponentCreator::loadComponentCreators();
        QCOMPARE(descriptionOf(QStringLiteral("dictPanel")), QStringLiteral("application file"));
        QCOMPARE(descriptionOf(QStringLiteral("filePanel")), QStringLiteral("application file"));
        objectGuiHelper->setUseScriptsFromFiles(false);
    }
};

QTEST_MAIN(DbObjectComponentsTest)
#include "tst_db_objectcomponents.moc"
