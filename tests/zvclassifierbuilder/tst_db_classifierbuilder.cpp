// The create-classifier procedure on the demo database: a catalogue record
// becomes a dictionary of both meta schemas over the shared positions table
// with its check constraint, partial unique index, access rows, item form
// and templates row; a re-creation drops a removed field and clears its
// column for that classifier only; a required field with empty values
// fails leaving nothing behind; deletion is refused while another table
// links to the dictionary; the duplicate window groups "ООО Ромашка" with
// "ООО «Ромашка»" and merges them in one transaction, which a failed
// reading of the foreign keys undoes.
#include "classifierbuilderbusinesslogic.h"
#include "dbutils.h"
#include "duplicateclassifierdialog.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "actingusertestenv.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "fieldedits/fieldedit.h"
#include "guihelper.h"
#include "objects/objectholdingproperties.h"
#include "objects/objectwidget.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "securityhelper.h"
#include "translator.h"
#include "systemutils.h"
#include "usersettings.h"
#include "tablelock.h"
#include "heldchange.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Needed for SQL texts as much as for messages: the aliases and values in the statements below are
// Cyrillic and must reach the database as the same characters.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Message boxes as the procedure shows them.
class Boxes : public QObject
{
    Q_OBJECT

public:
    // The lists belong to one Boxes object, so its place in a function decides which messages are
    // seen: those shown before it is made or after its block ends are not in them.
    QStringList errors, infos;
    // The direct connection runs the slot inside the emitting call, so the lists are complete as
    // soon as the operation under test returns, without an event loop.
    Boxes()
    {
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, this, &Boxes::error, Qt::DirectConnection);
    }
public slots:
    // Type 3 is kept as an error, whatever else comes as an information. A second text is joined
    // by a slash, so "Невозможно удалить объект" with its dependencies is compared as a single
    // string.
    void error(QString text, QString informativeText, QString, QString, int, int type)
    {
        (type == 3 ? errors : infos) << (informativeText.isEmpty() ? text : text + QLatin1Char('/') + informativeText);
    }
};

// The catalogue form as the procedure reads it: its field editors.
class FormStandIn : public ObjectWidget
{
public:
    // The list only refers to the editors. Whoever fills it makes the form their parent, so they
    // go with the form.
    QList<FieldEditPointer> edits;
    QList<FieldEditPointer> getFieldEdits() const override { return edits; }
};

// The duplicate window whose reading of the foreign keys fails.
class FailingKeysDialog : public DuplicateClassifierDialog
{
protected:
    // Returns false and leaves the map untouched, as a failed reading would. merge() reaches this
    // override through the virtual call and has to undo what it has written by then.
    bool findForeignKeys(const QString &, const QString &, QMultiMap<QString, QString> &) override { return false; }
};

// Operations take their arguments as a list of named properties; this wraps one plain value as
// such a property. Record references and widgets have property classes of their own and are built
// where they are needed.
ObjectPropertyPointer value(const QString &name, const QVariant &v)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, v));
}

// The numbers 7311 to 7313 occur twice: as catalogue records and as ids of their fields. Field
// 7312 ("Адрес") belongs to classifier 7311, not to 7312. Position 7324 is of another classifier,
// to show that foreign rows stay as they are, and 7325 lacks the value that classifier 7313
// requires. The option rows carry the uuids given to roles 1 and 2, which is how the builder finds
// whom to grant rights.
const char *fixture = R"SQL(
UPDATE s_service.access_role SET uuid = 'b0a1f37e-0001-4c1a-9a37-000000007301' WHERE id = 1;
UPDATE s_service.access_role SET uuid = 'b0a1f37e-0001-4c1a-9a37-000000007302' WHERE id = 2;
UPDATE s_meta.t_option SET default_value = 'b0a1f37e-0001-4c1a-9a37-000000007301' WHERE alias = 'ГруппаУправленияКлассификаторамиУУИД';
UPDATE s_meta.t_option SET default_value = 'b0a1f37e-0001-4c1a-9a37-000000007302' WHERE alias = 'ГруппаЧтенияКлассификаторовУУИД';
UPDATE s_content_meta.t_option o SET default_value = m.default_value FROM s_meta.t_option m WHERE m.id = o.id;
INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, state, classifier_type) VALUES
    (7311, 'Контрагенты', 'Классификатор контрагентов', 'КонтрагентыПроверки', 'ПозицииКлассификаторов', 'Не создан', 1),
    (7312, 'Банки', 'Классификатор банков', 'КлассификаторБанков', 'ПозицииКлассификаторов', 'Не создан', 1),
    (7313, 'Поставщики ОКПО', 'Поставщики с кодом ОКПО', 'КлассификаторОКПО', 'ПозицииКлассификаторов', 'Не создан', 1);
INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, required, unique_key, is_view) VALUES
    (7311, 'Наименование', 'Наименование', 'Основные реквизиты', 'На форме и в списке', true, false, true),
    (7311, 'Код позиции', 'КодПозицииКлассификатора', 'Основные реквизиты', 'На форме и в списке', false, true, false),
    (7313, 'Наименование', 'Наименование', 'Основные реквизиты', 'На форме и в списке', false, false, true);
INSERT INTO s_content.part_classifier_fields (id, link, name, alias, field_type, placement, field_group, required) VALUES
    (7311, 7311, 'ИНН', '', 'Строка', 'На форме и в списке', 'Реквизиты', false),
    (7312, 7311, 'Адрес', 'Адрес', 'Строка', 'На форме', 'Реквизиты', false),
    (7313, 7313, 'ОКПО', 'ОКПО', 'Строка', 'На форме и в списке', 'Реквизиты', true);
INSERT INTO s_content.location_classifiers (id, id_classifier, position_code, name) VALUES
    (7321, 7311, '1', 'ООО Ромашка'), (7322, 7311, '2', 'ООО «Ромашка»'), (7323, 7311, '3', 'ЗАО Лютик'),
    (7324, 7312, '1', 'Банк Восток'), (7325, 7313, '1', 'Поставщик без ОКПО');
)SQL";

} // namespace

// QTest runs the slots in the order of their declaration, and they share one database, one
// temporary form storage and the global helpers. A function therefore makes the dictionary it
// needs through makeClassifier(), and removes triggers, locks and helper rows before its checks,
// since a failing check returns at once. Moving a function can change what the next ones find:
// some count on classifiers 7312 and 7313 not being made yet.
class TestDbClassifierBuilder : public QObject
{
    Q_OBJECT

private:
    // Prepares rows and reads results directly by SQL. What it writes goes past the program's
    // caches, so changes of the metabase are followed by clearing and preparing them again.
    zvtest::TestDatabase m_db;
    // Holds the item forms written during the run; the directory is removed with this object.
    QTemporaryDir appDir;
    QString platformDir;

    // The first value of the first row. No row gives an empty string, just as an empty value does,
    // which is why ids read with it are checked for being empty before they are used in another
    // statement.
    QString one(const QString &sql) { return m_db.query(sql).value(0); }

    // A new object with the two object infos the constructor asks for. Result and error text live
    // in it, so a function that starts several operations on one object reads them after each
    // call.
    std::unique_ptr<ClassifierBuilderBusinessLogic> logic()
    {
        return std::make_unique<ClassifierBuilderBusinessLogic>(ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                                                ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
    }

    // What the builder changes: the metabase, the rights, the templates,
    // the positions table's definition and rows, the references to them.
    QString digestOfWhatTheBuilderWrites()
    {
        // Two equal digests mean that the listed tables hold the same rows and that the positions
        // table has the same index and constraint names. The catalogue tables dict_classifiers and
        // part_classifier_fields are not in it; callers that care compare these on their own.
        QStringList parts;
        // Each table gives its row count and an MD5 of all its rows as text. The rows are sorted
        // by that text, so a different physical order does not change the sum, and coalesce keeps
        // an empty table from turning the whole part into NULL.
        for (const QString &table : {QStringLiteral("s_meta.t_table"), QStringLiteral("s_meta.t_table_field"),
                                     QStringLiteral("s_content_meta.t_table"), QStringLiteral("s_content_meta.t_table_field"),
                                     QStringLiteral("s_service.access_objects"), QStringLiteral("s_content.dict_templates"),
                                     QStringLiteral("s_content.location_classifiers"),
                                     QStringLiteral("s_content.dict_emd_attributes"),
                                     QStringLiteral("s_content.dict_position_mapping"),
                                     QStringLiteral("s_content.dict_is_entities")})
            parts << m_db.query(QStringLiteral("SELECT count(*) || ':' || md5(coalesce(string_agg(t::text, '|' ORDER BY "
                                               "t::text), '')) FROM %1 t")
                                    .arg(table))
                         .value(0);
        // Names only: an index made again under the same name with other columns would not show
        // here.
        parts << m_db.query(QStringLiteral("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes WHERE "
                                           "tablename = 'location_classifiers'"))
                     .value(0);
        parts << m_db.query(QStringLiteral("SELECT string_agg(conname, ',' ORDER BY conname) FROM pg_constraint c JOIN "
                                           "pg_class t ON t.oid = c.conrelid WHERE t.relname = 'location_classifiers'"))
                     .value(0);
        // One part per line, so that a failed comparison still lets the differing table be found
        // by its place.
        return parts.join(QLatin1Char('\n'));
    }

    // The dictionary's menu picture in both metabases: a PNG stored as
    // Base64 text, the same in both.
    void checkThePicture()
    {
        // The schema stays open as %1, so one text reads both metabases.
        const QString sql = u("SELECT coalesce(image, '') FROM %1.t_table WHERE alias = 'КонтрагентыПроверки'");
        const QString stored = one(sql.arg(QStringLiteral("s_meta")));
        QVERIFY(!QImage::fromData(QByteArray::fromBase64(stored.toLatin1()), "PNG").isNull());
        // The expected picture is drawn anew from the same resource and encoded by the same
        // helper, so the stored text must match to the character. This needs guiHelper to be set.
        QCOMPARE(stored, guiHelper->saveImageToData(QImage(QStringLiteral("://menu_point.svg"))).toString());
        QCOMPARE(one(sql.arg(QStringLiteral("s_content_meta"))), stored);
    }

    // The dictionary of a classifier of the fixture, made here when no
    // function before has made it, so that each function runs alone too.
    void makeClassifier(int code, const QString &alias)
    {
        // Looks only at the editing metabase. When the alias is there, nothing is run, so a
        // dictionary changed by an earlier function is taken as it is.
        if (one(u("SELECT count(*) FROM s_meta.t_table WHERE alias = '%1'").arg(alias)) != QLatin1String("0"))
            return;
        auto l = logic();
        Boxes boxes;
        l->createClassifierById(code);
        // A failing check here returns from this helper only. The callers therefore ask
        // QTest::currentTestFailed() before they go on; otherwise they would work on a dictionary
        // that does not exist.
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
    }

    // "КонтрагентыПроверки" of classifier 7311.
    void makeTheCounterparties() { makeClassifier(7311, u("КонтрагентыПроверки")); }

    // Gives the path the builder is expected to use, whether or not the file exists. With ".new"
    // added it is the staged file, which must be gone after success and after failure alike.
    QString templateFile(const QString &alias)
    {
        return appDir.filePath(u("templates/ЭлементСправочника.") + alias + QStringLiteral(".gui"));
    }

private slots:
    // The order matters: the globals first, then the database and its rows, then the user, then
    // the storage of the forms, and the caches last, because they read what all the steps before
    // have set.
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QVERIFY(appDir.isValid());
        zvtest::initObjectDataGlobals(0x00ff0000);
        // The picture of a made dictionary is drawn through this helper, so one is created when
        // the shared set-up has not done it.
        if (!guiHelper)
            guiHelper = new GuiHelper(nullptr);
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        // Runs after the demo is opened, because it changes roles, options and catalogue rows that
        // the demo brings along.
        QVERIFY2(m_db.runSql(QString::fromUtf8(fixture), &error), qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        // Creation and deletion are open to an administrator only, so the run starts as user 1,
        // "admin". The storekeeper's function changes that near the end.
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        user.appName = QStringLiteral("admin");
        globalProjectSettings.setUser(user);
        globalUserSettings.clearCache();
        // The item forms go into a storage of the test's own, made from the
        // demo's item form.
        const QString demoTemplates = systemUtils->getTemplatesDir(1);
        // Both directories are asked for before setDataDirs(), which replaces what these calls
        // answer.
        platformDir = systemUtils->getDataDir(0);
        // QFile::copy() does not create directories, so the target folder has to be there first.
        QVERIFY(QDir().mkpath(appDir.filePath(QStringLiteral("templates"))));
        QVERIFY(QFile::copy(demoTemplates + u("/ЭлементСправочника.gui"),
                            appDir.filePath(u("templates/ЭлементСправочника.gui"))));
        // The platform's directory stays in use, only the application's is replaced, so forms are
        // written into the temporary directory and not into the demo's.
        zvtest::setDataDirs(platformDir, appDir.path());
        // The options and the catalogue were changed by plain SQL above; values cached before that
        // would still name the old roles.
        objectHelper->clearObjectCaches();
        objectHelper->clearCache();
        objectHelper->prepareCache();
        objectDataHelper->prepareCache(); // the options with their values
        // Without this option no reading role would be known, and the checks of the rights would
        // fail far from the cause.
        QVERIFY(!objectHelper->getOptionValue(u("ГруппаЧтенияКлассификаторовУУИД")).toString().isEmpty());
    }

    // Also runs when initTestCase has stopped early, at a point where dbUtils may not exist yet.
    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The dispatch: a kind that differs only in case, and the delete
    // without an id, do nothing; the creation by id without an id refuses.
    void dispatchByOperationKind()
    {
        // One object serves all three calls, so the FAIL of the last one also shows that the
        // result is set anew by each operation.
        auto l = logic();
        Boxes boxes;
        // "DeleteClassifierOperation" starts with a capital letter; the kinds are compared
        // exactly, so no operation is chosen and the result stays a success.
        l->executeOperation(QStringLiteral("GET"), {value(QStringLiteral("CreateClassifierOperationType"),
                                                          QStringLiteral("DeleteClassifierOperation"))});
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        // Spelt exactly, the kind does reach the deletion, but with no record named there is
        // nothing to delete, which counts as a success as well.
        l->executeOperation(QStringLiteral("GET"), {value(QStringLiteral("CreateClassifierOperationType"),
                                                          QStringLiteral("deleteClassifierOperation"))});
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        l->executeOperation(QStringLiteral("GET"), {value(QStringLiteral("CreateClassifierOperationType"),
                                                          QStringLiteral("createClassifierByIdOperation"))});
        // Unlike the deletion, the creation by id treats a lacking id as a failure. The reason is
        // only handed back in errorText(); as the last check shows, no message box appears.
        QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
        QCOMPARE(l->errorText(), u("Отсутствует идентификатор записи классификатора."));
        QCOMPARE(boxes.errors, QStringList());
    }

    // Follows one creation through everything it leaves behind: messages, fields, filter, menu,
    // constraint, index, rights, form file and the rows read back. Both metabases are compared
    // throughout, because the editing one and the content one must describe the same dictionary.
    void createsTheDictionaryInBothMetaSchemas()
    {
        // The creation may switch the current meta schema while it works; a caller must find the
        // one it had, after a success as after a failure.
        const QString schemaBefore = objectHelper->getCurrentMetaSchema();
        auto l = logic();
        Boxes boxes;
        // The wait dialog's phases with their totals.
        QStringList phases;
        // Each phase is kept as its text, a slash and its total, in the order of the calls, so
        // both the wording and the number of steps can be compared.
        const QMetaObject::Connection phase = connect(
            systemUtils, &SystemUtils::setupWaitDialogProgressInGui, this,
            [&phases](QString text, qlonglong total) { phases << text + QLatin1Char('/') + QString::number(total); },
            Qt::DirectConnection);
        l->executeOperation(QStringLiteral("GET"),
                            {value(QStringLiteral("CreateClassifierOperationType"), QStringLiteral("createClassifierByIdOperation")),
                             value(QStringLiteral("CreateClassifierRecordId"), 7311)});
        // Disconnected ahead of the first check: a check that fails leaves the function, and the
        // lambda would still refer to a list that no longer exists.
        disconnect(phase);
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        // The field types are loaded first, one step each.
        QCOMPARE(phases.value(0), u("Загрузка типов данных...") + QLatin1Char('/') +
                                      one(QStringLiteral("SELECT count(*) FROM s_meta.t_field_type")));
        // Two steps belong to a dictionary that is made for the first time; a re-creation
        // announces five, see theWaitDialogStepsThroughTheDictionarysPhase().
        QCOMPARE(phases.value(1), u("Создание классификатора.../2"));
        QVERIFY(boxes.infos.contains(u("Классификатор успешно создан")));
        QCOMPARE(objectHelper->getCurrentMetaSchema(), schemaBefore);
        checkThePicture();

        const QString fields = u("SELECT string_agg(f.alias || '=' || f.name_short, ',' ORDER BY f.view_order) FROM "
                                 "%1.t_table_field f JOIN %1.t_table t ON t.id = f.table_id WHERE t.alias = "
                                 "'КонтрагентыПроверки'");
        // The order is the classifier's code, the base fields, the fields of its own, then the
        // archive mark and the end date. "ИНН" has no alias in the fixture, so this one is
        // generated, and the two string fields get str_1 and str_2 as the first free columns of
        // their type.
        const QString expected = u("Классификатор=id_classifier,Наименование=name,КодПозицииКлассификатора=position_code,"
                                   "ИНН=str_1,Адрес=str_2,ПризнакАрхивнойЗаписи=is_archived,"
                                   "ДатаПрекращенияДействия=end_date");
        QCOMPARE(one(fields.arg(QStringLiteral("s_meta"))), expected);
        QCOMPARE(one(fields.arg(QStringLiteral("s_content_meta"))), expected);
        // The classifier filter names the code itself.
        QVERIFY(m_db.query(u("SELECT f.value_query FROM s_meta.t_table_filter f JOIN s_meta.t_table t ON t.id = "
                             "f.table_id WHERE t.alias = 'КонтрагентыПроверки'"))
                    .contains(u("КонтрагентыПроверки.Классификатор = 7311")));
        // The service field "Классификатор" defaults to the catalogue code,
        // the value the positions' id_classifier holds, not to a uuid.
        for (const QString &schema : {QStringLiteral("s_meta"), QStringLiteral("s_content_meta")})
            QCOMPARE(one(u("SELECT f.default_value FROM %1.t_table_field f JOIN %1.t_table t ON t.id = f.table_id WHERE "
                           "t.alias = 'КонтрагентыПроверки' AND f.alias = 'Классификатор'")
                             .arg(schema)),
                     QStringLiteral("7311"));
        // The generated alias and the chosen column went back to the catalogue.
        QCOMPARE(one(QStringLiteral("SELECT alias || '/' || column_caption FROM s_content.part_classifier_fields WHERE id = 7311")),
                 u("ИНН/Строка 1"));
        // Read from the content metabase, while the catalogue's copy is compared below, so the
        // uuid must be the same in every place that names the dictionary.
        const QString uuid = one(u("SELECT uuid FROM s_content_meta.t_table WHERE alias = 'КонтрагентыПроверки'"));
        QCOMPARE(one(QStringLiteral("SELECT table_uuid || '/' || state FROM s_content.dict_classifiers WHERE id = 7311")),
                 uuid + u("/Создан"));
        // The dictionary has its menu row where the catalogue has one, in
        // both metabases, with the same id.
        const QString menu = u("SELECT string_agg(s.id || ':' || s.subsystem_id || ':' || s.caption, ',') FROM "
                               "%1.t_subsystem_structure s JOIN %1.t_table t ON t.id = s.table_id WHERE t.alias = "
                               "'КонтрагентыПроверки'");
        // The subsystem of the catalogue's own menu row is where the new dictionary is expected.
        // It is read from the demo instead of written here as a number.
        const QString catalogueMenu = one(u("SELECT string_agg(s.subsystem_id::text, ',') FROM s_meta.t_subsystem_structure s "
                                            "JOIN s_meta.t_table t ON t.id = s.table_id WHERE t.alias = "
                                            "'КаталогКлассификаторов'"));
        QVERIFY(!catalogueMenu.isEmpty());
        // Id, subsystem and caption are joined into one string, so the comparison with the content
        // metabase covers the id too.
        const QString editing = one(menu.arg(QStringLiteral("s_meta")));
        QVERIFY2(editing.endsWith(u(":%1:Контрагенты").arg(catalogueMenu)), qPrintable(editing));
        QCOMPARE(one(menu.arg(QStringLiteral("s_content_meta"))), editing);

        // PostgreSQL prints the condition in its own form, with casts and brackets added, so the
        // text differs from the one sent. Only "name" is in it, since "Наименование" is the one
        // required field of this classifier.
        QCOMPARE(one(QStringLiteral("SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE conname = 'cl_id_7311_check_null'")),
                 QStringLiteral("CHECK ((NOT (((id_classifier)::bigint = 7311) AND ((name IS NULL) OR ((name)::text = "
                                "''::text)))))"));
        // "Код позиции" is the only field marked as a unique key, so position_code is the only
        // column. The WHERE keeps the index to this classifier: code '1' may occur again under
        // 7312 and 7313.
        QCOMPARE(one(QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname = "
                                    "'unique_index_classifier_7311_location_classifiers'")),
                 QStringLiteral("CREATE UNIQUE INDEX unique_index_classifier_7311_location_classifiers ON "
                                "s_content.location_classifiers USING btree (position_code) WHERE ((id_classifier)::bigint = 7311)"));
        // Every action for the managing role, SELECT and VIEW for the reading one.
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.reg_access_objects WHERE object_name = "
                                    "'location_classifiers' AND role_id = 1")),
                 one(QStringLiteral("SELECT count(*) FROM s_content.dict_access_actions")));
        QCOMPARE(one(QStringLiteral("SELECT string_agg(a.abbreviation, ',' ORDER BY a.abbreviation) FROM "
                                    "s_content.reg_access_objects r JOIN s_content.dict_access_actions a ON a.id = "
                                    "r.action_id WHERE r.object_name = 'location_classifiers' AND r.role_id = 2")),
                 QStringLiteral("SELECT,VIEW"));

        // The item form: a framed group per field group, in its place only
        // after the commit, and its record of "Шаблоны".
        QFile form(templateFile(u("КонтрагентыПроверки")));
        // The file is opened at its final place, so this also fails if the form has remained in
        // its staged state.
        QVERIFY(form.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(form.readAll());
        // Compared are the positions of the groups in the text: the catalogue's groups in their
        // order, then the service group. The opening name=" keeps "Реквизиты" from being found
        // inside a longer group name.
        QVERIFY(text.indexOf(u("name=\"Основные реквизиты\"")) < text.indexOf(u("name=\"Реквизиты\"")));
        QVERIFY(text.indexOf(u("name=\"Реквизиты\"")) < text.indexOf(u("name=\"Служебные реквизиты\"")));
        QVERIFY(text.contains(u("childname=\"ИНН\"")));
        // The container of the base form into which the groups are put must not be left in the
        // finished form.
        QVERIFY(!text.contains(u("КонтейнерПолейСправочника")));
        QVERIFY(!QFile::exists(templateFile(u("КонтрагентыПроверки")) + QStringLiteral(".new")));
        QCOMPARE(one(u("SELECT count(*) FROM s_content.dict_templates WHERE object_alias = "
                       "'ЭлементСправочника.КонтрагентыПроверки' AND overloaded AND use_script")),
                 QStringLiteral("1"));

        // The new dictionary reads this classifier's positions only.
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(u("Справочник.КонтрагентыПроверки"), true);
        QVERIFY(unit);
        // Empty lists mean no filter from the caller, so whatever narrows the rows comes from the
        // dictionary's own definition.
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
        QStringList names;
        for (int i = 0; i < unit->getDataItemsCount(); ++i)
            names << unit->getObjectFieldView(u("Наименование"), i);
        // Sorted, because the order of reading is not what is checked. The sort goes by character
        // code, so the guillemet comes before the Cyrillic letter and "ООО «Ромашка»" before "ООО
        // Ромашка". "Банк Восток" of classifier 7312 must be missing.
        names.sort();
        QCOMPARE(names, (QStringList{u("ЗАО Лютик"), u("ООО «Ромашка»"), u("ООО Ромашка")}));
    }

    // A field of the type "Классификатор" holds positions of the classifier
    // it names: without one it is refused, one naming classifiers not made
    // yet is refused with every such field in one message; naming a made
    // classifier it becomes "СПК_" and its alias, offering that
    // classifier's positions. (The positions get two free columns of the
    // link type for them.)
    void linkFieldsNameAMadeClassifier()
    {
        // The last case links to classifier 7311, so that one must be made beforehand, while 7312
        // and 7313 must still be unmade for the case before it.
        makeTheCounterparties();
        if (QTest::currentTestFailed())
            return;
        QString error;
        // The columns are added to the table and described in the editing metabase; only then does
        // f_copy_table carry the description of table 37017 over to the content one. In the other
        // order the copy would lack them.
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "ALTER TABLE s_content.location_classifiers ADD COLUMN link_1 bigint, ADD COLUMN link_2 bigint; "
                                 "INSERT INTO s_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, "
                                 "name_short, name_full, view_field, view_order, delete_action) VALUES (7395, 1, 37017, "
                                 "37117, 1, 'Ссылка1', 'link_1', 'Ссылка 1', false, 40, 'SET NULL'), (7396, 1, 37017, "
                                 "37117, 1, 'Ссылка2', 'link_2', 'Ссылка 2', false, 41, 'SET NULL'); "
                                 "SELECT s_content_meta.f_copy_table(37017); "
                                 "INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, "
                                 "state, classifier_type) VALUES (7351, 'Товары', 'Классификатор товаров', 'ТоварыПроверки', "
                                 "'ПозицииКлассификаторов', 'Не создан', 1); "
                                 "INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, "
                                 "required, unique_key, is_view) VALUES (7351, 'Наименование', 'Наименование', "
                                 "'Основные реквизиты', 'На форме и в списке', false, false, true); "
                                 "INSERT INTO s_content.part_classifier_fields (id, link, name, alias, field_type, placement, "
                                 "field_group, required) VALUES (7351, 7351, 'Поставщик', 'Поставщик', 'Классификатор', "
                                 "'На форме и в списке', 'Реквизиты', false)"),
                             &error),
                 qPrintable(error));
        // The new columns were written past the program, which would otherwise still offer the
        // list of columns cached at the start.
        objectHelper->clearObjectCaches();
        objectHelper->clearCache();
        objectHelper->prepareCache();
        // The cases run on one catalogue record and build on each other: no classifier named, then
        // two fields naming unmade ones, then the second field removed and the first set to a made
        // one.
        const struct {
            const char *setUp;
            QString refusal; // empty: made
        } cases[] = {
            {"", u("Для поля <b>Поставщик</b> необходимо выбрать классификатор.")},
            {"UPDATE s_content.part_classifier_fields SET linked_classifier = 7312 WHERE id = 7351; "
             "INSERT INTO s_content.part_classifier_fields (id, link, name, alias, field_type, linked_classifier, placement, "
             "field_group, required) VALUES (7352, 7351, 'Банк', 'Банк', 'Классификатор', 7313, 'На форме', 'Реквизиты', false)",
             u("Поле <b>Поставщик</b> ссылается на не созданный классификатор <b>Банки</b>.<br>"
               "Поле <b>Банк</b> ссылается на не созданный классификатор <b>Поставщики ОКПО</b>.")},
            {"DELETE FROM s_content.part_classifier_fields WHERE id = 7352; "
             "UPDATE s_content.part_classifier_fields SET linked_classifier = 7311 WHERE id = 7351",
             QString()},
        };
        for (const auto &c : cases) {
            // The first case has an empty text and nothing to run, as the rows inserted above are
            // its state already.
            if (*c.setUp)
                QVERIFY2(m_db.runSql(u(c.setUp), &error), qPrintable(error));
            auto l = logic();
            Boxes boxes;
            l->createClassifierById(7351);
            // Counted in every case: a refusal must leave no table of this alias, a success
            // exactly one.
            const QString made = one(u("SELECT count(*) FROM s_meta.t_table WHERE alias = 'ТоварыПроверки'"));
            if (!c.refusal.isEmpty()) {
                QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
                // A list of one box: the refusals of both fields have to arrive together, joined
                // by a line break, and not as two messages.
                QCOMPARE(boxes.errors, QStringList{c.refusal});
                QCOMPARE(made, QStringLiteral("0"));
                continue;
            }
            QCOMPARE(boxes.errors, QStringList());
            QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
            QCOMPARE(made, QStringLiteral("1"));
            // The type's default value holds the classifiers on offer after a semicolon, here
            // ";КонтрагентыПроверки". The column is link_1, the first free one of the link type;
            // link_2 stays unused.
            for (const QString &schema : {QStringLiteral("s_meta"), QStringLiteral("s_content_meta")})
                QCOMPARE(one(u("SELECT f.alias || '=' || f.name_short || '=' || f.default_value FROM %1.t_table_field f JOIN "
                               "%1.t_table t ON t.id = f.table_id WHERE t.alias = 'ТоварыПроверки' AND f.alias LIKE 'СПК%'")
                                 .arg(schema)),
                         u("СПК_Поставщик=link_1=;КонтрагентыПроверки"));
            // The catalogue keeps the alias it was given.
            QCOMPARE(one(QStringLiteral("SELECT alias FROM s_content.part_classifier_fields WHERE id = 7351")), u("Поставщик"));
        }
    }

    // The wait dialog steps through the phase of the dictionary itself: a
    // creation from 0 to 2, a re-creation from 0 to 5, each step once and
    // in order, before the fields' phase starts.
    void theWaitDialogStepsThroughTheDictionarysPhase()
    {
        // A classifier of its own, so the first run here is sure to be a creation and the second a
        // re-creation, whatever ran before.
        QVERIFY(m_db.runSql(QStringLiteral(
            "DELETE FROM s_content.dict_classifiers WHERE id = 7399; "
            "INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, state, "
            "classifier_type) VALUES (7399, 'Шаги', 'Шаги ожидания', 'ШагиОжидания', 'ПозицииКлассификаторов', "
            "'Не создан', 1); "
            "INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, required, "
            "unique_key, is_view) VALUES (7399, 'Наименование', 'Наименование', 'Основные реквизиты', "
            "'На форме и в списке', false, false, true)")));
        // Phases and steps go into one list to keep their order. A phase contains a slash, a step
        // is a bare number, and that is how they are told apart below.
        QStringList shown;
        const QMetaObject::Connection phase = connect(
            systemUtils, &SystemUtils::setupWaitDialogProgressInGui, this,
            [&shown](QString text, qlonglong total) { shown << text + QLatin1Char('/') + QString::number(total); },
            Qt::DirectConnection);
        const QMetaObject::Connection step = connect(
            systemUtils, &SystemUtils::refreshWaitDialogInGui, this,
            [&shown](qlonglong current, bool *, bool) { shown << QString::number(current); }, Qt::DirectConnection);
        // The cases depend on their order: the second finds the dictionary that the first has
        // made.
        const struct {
            const char *name;
            QString phase;
            QStringList steps;
        } cases[] = {
            {"a creation", u("Создание классификатора.../2"), {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}},
            {"a re-creation", u("Пересоздание классификатора.../5"),
             {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
              QStringLiteral("5")}},
        };
        for (const auto &c : cases) {
            shown.clear();
            auto l = logic();
            Boxes boxes;
            // The same call for both cases; the procedure itself finds out whether a dictionary
            // exists already.
            l->createClassifierById(7399);
            QVERIFY2(l->resultText() == QLatin1String("SUCCESS"), qPrintable(boxes.errors.join('\n')));
            // Other phases, such as the loading of the field types, come before, so the
            // dictionary's phase is looked up by its text and total.
            const int at = shown.indexOf(c.phase);
            QVERIFY2(at >= 0, qPrintable(QString::fromUtf8(c.name) + QStringLiteral(": ") + shown.join(' ')));
            QStringList steps;
            // Collects what follows the phase up to the next entry with a slash. For a creation
            // this gives 0, 1, 2; a step skipped, repeated or out of order makes the lists differ.
            for (int i = at + 1; i < shown.size() && !shown.at(i).contains(QLatin1Char('/')); ++i)
                steps << shown.at(i);
            QVERIFY2(steps == c.steps, qPrintable(QString::fromUtf8(c.name) + QStringLiteral(": ") + shown.join(' ')));
        }
        disconnect(phase);
        disconnect(step);
    }

    // A field of the type "Файл" holds a file of the uploads: in a project
    // whose positions have a column of the uploads' link type it is made on
    // that column with that type.
    void aFileFieldLinksTheUploads()
    {
        QString error;
        // The only column of this link type is added here, so the field has exactly one to go to.
        // As with the other columns, the table's description is copied to the content metabase
        // after the insert.
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "ALTER TABLE s_content.location_classifiers ADD COLUMN file_1 bigint; "
                                 "INSERT INTO s_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, "
                                 "name_short, name_full, view_field, view_order, delete_action) VALUES (7397, 1, 37017, "
                                 "38105, 1, 'Файл1', 'file_1', 'Файл 1', false, 42, 'SET NULL'); "
                                 "SELECT s_content_meta.f_copy_table(37017); "
                                 "INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, "
                                 "state, classifier_type) VALUES (7341, 'Образцы', 'Образцы документов', 'ОбразцыДокументов', "
                                 "'ПозицииКлассификаторов', 'Не создан', 1); "
                                 "INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, "
                                 "required, unique_key, is_view) VALUES (7341, 'Наименование', 'Наименование', "
                                 "'Основные реквизиты', 'На форме и в списке', false, false, true); "
                                 "INSERT INTO s_content.part_classifier_fields (id, link, name, alias, field_type, placement, "
                                 "field_group, required) VALUES (7341, 7341, 'Скан', 'Скан', 'Файл', 'На форме', "
                                 "'Реквизиты', false)"),
                             &error),
                 qPrintable(error));
        // Needed again, because this function too has changed the description of the positions
        // table behind the program's back.
        objectHelper->clearObjectCaches();
        objectHelper->clearCache();
        objectHelper->prepareCache();
        auto l = logic();
        Boxes boxes;
        l->createClassifierById(7341);
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        // The type is joined by its id and compared by its alias in each metabase, so a type id
        // that was right in one and wrong in the other would show.
        for (const QString &schema : {QStringLiteral("s_meta"), QStringLiteral("s_content_meta")})
            QCOMPARE(one(u("SELECT f.name_short || '=' || ty.alias FROM %1.t_table_field f JOIN %1.t_table t ON t.id = "
                           "f.table_id JOIN %1.t_type ty ON ty.id = f.type_id WHERE t.alias = 'ОбразцыДокументов' AND "
                           "f.alias = 'Скан'")
                             .arg(schema)),
                     u("file_1=СсылкаНаЗагрузкиСистемный"));
    }

    // A column a field names is that field's, also when a field before it
    // names none: the earlier field gets the next free one; a column of
    // another type is not taken, and its field gets a free one of its own
    // type. Each field's column is written back.
    void aNamedColumnStaysWithItsField()
    {
        QString error;
        // "Телефон" asks for "Строка 1", a string column, and gets it. "Площадь" is an integer
        // field but asks for "Строка 3", a string column. "Адрес" comes first and asks for
        // nothing.
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, "
                                 "state, classifier_type) VALUES (7361, 'Склады', 'Классификатор складов', 'СкладыПроверки', "
                                 "'ПозицииКлассификаторов', 'Не создан', 1); "
                                 "INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, "
                                 "required, unique_key, is_view) VALUES (7361, 'Наименование', 'Наименование', "
                                 "'Основные реквизиты', 'На форме и в списке', false, false, true); "
                                 "INSERT INTO s_content.part_classifier_fields (id, link, name, alias, field_type, placement, "
                                 "field_group, required, column_caption) VALUES "
                                 "(7361, 7361, 'Адрес', 'Адрес', 'Строка', 'На форме', 'Реквизиты', false, NULL), "
                                 "(7362, 7361, 'Телефон', 'Телефон', 'Строка', 'На форме', 'Реквизиты', false, 'Строка 1'), "
                                 "(7363, 7361, 'Площадь', 'Площадь', 'Целое число', 'На форме', 'Реквизиты', false, 'Строка 3')"),
                             &error),
                 qPrintable(error));
        auto l = logic();
        Boxes boxes;
        l->createClassifierById(7361);
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        // "Адрес" gets str_2, not str_1, although it is handled first: the columns named by other
        // fields are set aside before free ones are given out. "Площадь" falls back to int_1, the
        // free column of its type.
        QCOMPARE(one(u("SELECT string_agg(f.alias || '=' || f.name_short, ',' ORDER BY f.view_order) FROM s_meta.t_table_field f "
                       "JOIN s_meta.t_table t ON t.id = f.table_id WHERE t.alias = 'СкладыПроверки' AND f.alias IN "
                       "('Адрес', 'Телефон', 'Площадь')")),
                 u("Адрес=str_2,Телефон=str_1,Площадь=int_1"));
        // The captions are what the next creation reads, so the chosen columns have to be there
        // for the fields to stay on them. "Строка 3" of the integer field is replaced by "Число
        // 1".
        QCOMPARE(one(QStringLiteral("SELECT string_agg(column_caption, ',' ORDER BY id) FROM s_content.part_classifier_fields "
                                    "WHERE link = 7361")),
                 u("Строка 2,Строка 1,Число 1"));
    }

    // A statement whose failure the creation tolerates (here the
    // subscription row, refused by a trigger) is undone alone: the rest of
    // the transaction commits, and the creation is no lost one reported as
    // done.
    void aToleratedFailureDoesNotSpoilTheCreation()
    {
        // The subscription row makes the creation try to subscribe its new table, and the trigger
        // raises an error at exactly that insert. In PostgreSQL a failed statement blocks the
        // whole transaction unless it is rolled back to a savepoint, so this shows that one is
        // used.
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_meta.t_subscription (id, module_id, subscription_event_type_id, name_short, name_full) "
            "VALUES (7391, 2, 6, 'saveClassifierRecord', 'Запись позиции классификатора');"
            "CREATE FUNCTION s_meta.tf_refuse_subscription() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN RAISE EXCEPTION 'refused'; END $$;"
            "CREATE TRIGGER trg_refuse BEFORE INSERT ON s_meta.t_subscription_table FOR EACH ROW "
            "EXECUTE FUNCTION s_meta.tf_refuse_subscription();")));
        auto l = logic();
        Boxes boxes;
        l->createClassifierById(7312);
        // Removed before the first check, so that a failure here does not leave later creations
        // with a trigger that refuses them.
        QVERIFY(m_db.runSql(QStringLiteral("DROP TRIGGER trg_refuse ON s_meta.t_subscription_table;"
                                           "DROP FUNCTION s_meta.tf_refuse_subscription();"
                                           "DELETE FROM s_meta.t_subscription WHERE id = 7391;")));
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        // The rows are read back from the database and the reported result is not relied on: a
        // transaction that was rolled back at its commit would leave no table here.
        for (const QString &schema : {QStringLiteral("s_meta"), QStringLiteral("s_content_meta")})
            QCOMPARE(one(u("SELECT count(*) FROM %1.t_table WHERE alias = 'КлассификаторБанков'").arg(schema)),
                     QStringLiteral("1"));
        QCOMPARE(one(QStringLiteral("SELECT state FROM s_content.dict_classifiers WHERE id = 7312")), u("Создан"));
        // Zero shows that the insert was indeed refused and the creation really went through the
        // tolerated failure.
        QCOMPARE(one(u("SELECT count(*) FROM s_meta.t_subscription_table st JOIN s_meta.t_table t ON t.id = st.table_id "
                       "WHERE t.alias = 'КлассификаторБанков'")),
                 QStringLiteral("0"));
        // No required and no key field: neither constraint nor index.
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM pg_constraint WHERE conname = 'cl_id_7312_check_null'")),
                 QStringLiteral("0"));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = "
                                    "'unique_index_classifier_7312_location_classifiers'")),
                 QStringLiteral("0"));
    }

    // A second creation keeps the dictionary, drops the field that is no
    // longer defined, and clears its column for this classifier only.
    // Another client has a position of the classifier open for editing (its
    // lock row, written by its connection): the re-creation is refused,
    // naming him, and changes nothing; a stale lock does not hold it up.
    void recreationIsRefusedWhilePositionsAreOpen()
    {
        makeTheCounterparties();
        if (QTest::currentTestFailed())
            return;
        // The field list is compared by the table's id, since a lookup by alias could find a table
        // made anew.
        const QString tableId = one(u("SELECT id FROM s_meta.t_table WHERE alias = 'КонтрагентыПроверки'"));
        QVERIFY(!tableId.isEmpty());
        const QString schemaBefore = objectHelper->getCurrentMetaSchema();
        const QString fieldsBefore =
            one(u("SELECT string_agg(alias || '=' || name_short, ',' ORDER BY id) FROM s_content_meta.t_table_field "
                  "WHERE table_id = %1").arg(tableId));
        const QString positionUuid = one(QStringLiteral("SELECT uuid FROM s_content.location_classifiers WHERE id = 7321"));
        // Two lock rows for the same dictionary: one taken just now by "склад-2", and one whose
        // access time is 95 seconds back from "склад-3". Only the first counts as an open
        // position.
        QVERIFY(m_db.runSql(u("INSERT INTO s_content.dict_open_documents (table_alias, record_uuid, host_name, os_user, "
                              "app_user, access_time, instance_id) VALUES "
                              "('КонтрагентыПроверки', '%1', 'склад-2', 'ivanov', 'storekeeper', now(), 'other'), "
                              "('КонтрагентыПроверки', 'stale', 'склад-3', 'petrov', 'admin', "
                              "now() - interval '95 seconds', 'old')").arg(positionUuid)));
        // Runs the procedure with the record alone and no operation kind, which means a creation.
        // The Boxes parameter makes the caller have one connected before the start.
        const auto recreate = [this](Boxes &boxes) {
            auto l = logic();
            l->executeOperation(QStringLiteral("GET"),
                                {ObjectPropertyPointer(new ObjectInfoProperty(
                                    QStringLiteral("rootObjectInfo"), ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 7311)))});
            return l->resultText();
        };
        Boxes refusedBoxes;
        QCOMPARE(recreate(refusedBoxes), QStringLiteral("FAIL"));
        QCOMPARE(refusedBoxes.errors.size(), 1);
        // The refusal names the host of the live lock in bold, while the host of the old lock must
        // not be mentioned, so the user is sent to the right place.
        QVERIFY2(refusedBoxes.errors.first().contains(u("его позиции открыты для редактирования")),
                 qPrintable(refusedBoxes.errors.join('\n')));
        QVERIFY2(refusedBoxes.errors.first().contains(u("<b>склад-2</b>")), qPrintable(refusedBoxes.errors.first()));
        QVERIFY2(!refusedBoxes.errors.first().contains(u("склад-3")), qPrintable(refusedBoxes.errors.first()));
        // A refusal has to come before the fields are touched: alias and column of each must be
        // the same, in the same order of ids.
        QCOMPARE(one(u("SELECT string_agg(alias || '=' || name_short, ',' ORDER BY id) FROM s_content_meta.t_table_field "
                       "WHERE table_id = %1").arg(tableId)),
                 fieldsBefore);
        QCOMPARE(objectHelper->getCurrentMetaSchema(), schemaBefore);
        // Closed (the lock row gone), the re-creation goes through.
        QVERIFY(m_db.runSql(u("DELETE FROM s_content.dict_open_documents WHERE table_alias = 'КонтрагентыПроверки'")));
        // A second object, so the error of the refused attempt is not counted against this one.
        Boxes boxes;
        QCOMPARE(recreate(boxes), QStringLiteral("SUCCESS"));
        QCOMPARE(boxes.errors, QStringList());
    }

    // Three attempts on one record: with a dependent table, with a dependency query that fails,
    // and with nothing in the way. The first two must leave field "Адрес" in place, because the
    // third checks that it is removed then.
    void recreationDropsARemovedField()
    {
        makeTheCounterparties();
        if (QTest::currentTestFailed())
            return;
        // Column str_2 is filled for two positions of classifier 7311 and for one of 7312, so the
        // clearing can be seen to stop at the classifier's border.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.location_classifiers SET str_2 = 'адрес ' || id WHERE id IN "
                                           "(7321, 7322, 7324)")));
        // Kept to show that the re-creation changes the existing table row: references to the
        // dictionary go by this id.
        const QString idBefore = one(u("SELECT id FROM s_meta.t_table WHERE alias = 'КонтрагентыПроверки'"));
        // Field 7312 is "Адрес" of classifier 7311. It is removed from the catalogue only; its
        // column in the dictionary stays until a re-creation gets through.
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.part_classifier_fields WHERE id = 7312")));
        auto l = logic();
        // While another table depends on the field (here it is that table's
        // link field) the field stays: the creation stops, says what depends
        // on it, and nothing of it stays.
        const QString addressField =
            one(u("SELECT id FROM s_meta.t_table_field WHERE table_id = %1 AND alias = 'Адрес'").arg(idBefore));
        QVERIFY(!addressField.isEmpty());
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_meta.t_table SET link_field_id = %1 WHERE id = 62301").arg(addressField)));
        {
            const QString schemaBefore = objectHelper->getCurrentMetaSchema();
            Boxes refused;
            l->createClassifierById(7311);
            // Undone right after the call, before any check, so the dependency does not reach the
            // next attempt even if a check fails.
            QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_meta.t_table SET link_field_id = NULL WHERE id = 62301")));
            QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
            // The user gets two boxes: this error naming the field, and an information listing
            // what depends on it.
            QCOMPARE(refused.errors, QStringList{u("Ошибка удаления поля <b>Адрес</b> справочника классификатора")});
            QCOMPARE(refused.infos.size(), 1);
            // The list is laid out with <br> for a rich text box, so a bare line feed must not
            // occur. "Типы классификаторов" is the table that was made to point at the field.
            QVERIFY2(refused.infos.first().startsWith(u("Невозможно удалить объект/Объект имеет следующие зависимости:<br>")) &&
                         !refused.infos.first().contains(QLatin1Char('\n')) &&
                         refused.infos.first().contains(u("Типы классификаторов")),
                     qPrintable(refused.infos.first()));
            QCOMPARE(one(u("SELECT count(*) FROM s_meta.t_table_field WHERE id = %1").arg(addressField)), QStringLiteral("1"));
            QCOMPARE(objectHelper->getCurrentMetaSchema(), schemaBefore);
        }
        {
            // A dependency query that fails (its column gone for the while)
            // refuses the removal as a dependant would: the failed statement
            // has ended the creation's transaction.
            QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_meta.t_table_field_filter RENAME COLUMN "
                                               "value_table_field_id TO value_field_away")));
            Boxes refused;
            l->createClassifierById(7311);
            // The column gets its name back before the checks, because the dependency queries of
            // later functions read it too.
            QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_meta.t_table_field_filter RENAME COLUMN "
                                               "value_field_away TO value_table_field_id")));
            QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
            // A query that could not run is listed in its section with a mark of its own. Taken as
            // "no dependants", it would let the field be removed unchecked.
            QCOMPARE(refused.infos, QStringList{u("Невозможно удалить объект/Объект имеет следующие зависимости:<br>"
                                                  "Фильтры полей:<br> - (ошибка проверки зависимостей)")});
            QCOMPARE(one(u("SELECT count(*) FROM s_meta.t_table_field WHERE id = %1").arg(addressField)), QStringLiteral("1"));
        }
        // The picture is written again by the re-creation itself.
        QVERIFY(m_db.runSql(u("UPDATE s_meta.t_table SET image = NULL WHERE alias = 'КонтрагентыПроверки'; "
                              "UPDATE s_content_meta.t_table SET image = NULL WHERE alias = 'КонтрагентыПроверки'")));
        Boxes boxes;
        // As the catalogue form's button runs it: no kind (the creation), the
        // form's first data source (a part table) as "objectInfo", the record
        // as "rootObjectInfo".
        l->executeOperation(QStringLiteral("GET"),
                            {ObjectPropertyPointer(new ObjectInfoProperty(
                                 QStringLiteral("objectInfo"), ObjectHelper::ObjectInfo(QStringLiteral("part_table"), 62303))),
                             ObjectPropertyPointer(new ObjectInfoProperty(
                                 QStringLiteral("rootObjectInfo"), ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 7311)))});
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        // The table row keeps its id, and "ИНН", still defined, stays in it; only the removed
        // field goes.
        QCOMPARE(one(u("SELECT id FROM s_meta.t_table WHERE alias = 'КонтрагентыПроверки'")), idBefore);
        checkThePicture();
        for (const QString &schema : {QStringLiteral("s_meta"), QStringLiteral("s_content_meta")}) {
            QCOMPARE(one(u("SELECT count(*) FROM %1.t_table_field WHERE table_id = %2 AND alias = 'Адрес'").arg(schema, idBefore)),
                     QStringLiteral("0"));
            QCOMPARE(one(u("SELECT count(*) FROM %1.t_table_field WHERE table_id = %2 AND alias = 'ИНН'").arg(schema, idBefore)),
                     QStringLiteral("1"));
        }
        // Positions 7321 and 7322 lose the old addresses, so a new field put on str_2 does not
        // show them. Position 7324 uses the same column for another classifier and keeps "адрес
        // 7324".
        QCOMPARE(m_db.query(QStringLiteral("SELECT id || '=' || coalesce(str_2, '-') FROM s_content.location_classifiers "
                                           "WHERE id IN (7321, 7322, 7324) ORDER BY id")),
                 (QStringList{QStringLiteral("7321=-"), QStringLiteral("7322=-"), u("7324=адрес 7324")}));
        // The constraint and the form's record exist once each: the old ones are replaced or
        // updated, and no second one is added.
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM pg_constraint WHERE conname = 'cl_id_7311_check_null'")),
                 QStringLiteral("1"));
        QCOMPARE(one(u("SELECT count(*) FROM s_content.dict_templates WHERE object_alias = "
                       "'ЭлементСправочника.КонтрагентыПроверки'")),
                 QStringLiteral("1"));
    }

    // Re-made where there is no GUI helper to draw the picture with (no
    // desktop), the dictionary keeps the picture it has.
    void aRecreationWithoutThePictureKeepsTheOldOne()
    {
        makeTheCounterparties();
        if (QTest::currentTestFailed())
            return;
        const QString sql = u("SELECT coalesce(image, '') FROM %1.t_table WHERE alias = 'КонтрагентыПроверки'");
        const QString before = one(sql.arg(QStringLiteral("s_meta")));
        // An empty picture would equal an empty one afterwards and prove nothing, so it has to be
        // there at the start.
        QVERIFY(!before.isEmpty());
        GuiHelper *const helper = guiHelper;
        // The global is set to null for just this one call and put back before the checks, since a
        // check that fails would leave it null for the functions that follow.
        guiHelper = nullptr;
        auto l = logic();
        Boxes boxes;
        l->createClassifierById(7311);
        guiHelper = helper;
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        // Both metabases are compared with the value read from the editing one, so the two must
        // also still agree with each other.
        for (const QString &schema : {QStringLiteral("s_meta"), QStringLiteral("s_content_meta")})
            QCOMPARE(one(sql.arg(schema)), before);
    }

    // A re-creation whose update of the form's "Шаблоны" record fails says
    // so in its own words, and one whose form file cannot be written names
    // the file; either leaves the creation undone.
    void aFailedTemplateUpdateHasItsOwnMessage()
    {
        makeTheCounterparties();
        if (QTest::currentTestFailed())
            return;
        // The form is written under the staged name first and takes this place after the commit,
        // so both paths can stand in the way, each at another moment.
        const QString formFile = templateFile(u("КонтрагентыПроверки"));
        const QString staged = formFile + QStringLiteral(".new");
        // Each case sets an obstacle and takes it away. The message is compared whole for a
        // database refusal, but only by its start for a file, because the rest is the system's own
        // reason.
        const struct {
            const char *name;
            std::function<bool()> setUp, tearDown;
            QString message; // the one error box; with a reason, its start
            bool withReason;
        } cases[] = {
            {"the record's update refused",
             [this] {
                 return m_db.runSql(QStringLiteral(
                     "CREATE FUNCTION s_content.refuse_template_update() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$BEGIN RAISE EXCEPTION 'no update'; END$$; "
                     "CREATE TRIGGER refuse_template_update BEFORE UPDATE ON s_content.dict_templates FOR EACH ROW "
                     "EXECUTE FUNCTION s_content.refuse_template_update()"));
             },
             [this] {
                 return m_db.runSql(QStringLiteral("DROP TRIGGER refuse_template_update ON s_content.dict_templates; "
                                                   "DROP FUNCTION s_content.refuse_template_update()"));
             },
             u("Ошибка обновления записи в базе"), false},
            {"a directory where the form file goes", [&staged] { return QDir().mkpath(staged); },
             [&staged] { return QDir(staged).removeRecursively(); },
             u("Не удалось записать файл <b>%1</b>: ").arg(staged), true},
            // The form is moved in after the commit, too late to undo the
            // creation: a place it cannot be moved to stops it before.
            {"a directory where the form is moved to",
             [&formFile] { return QFile::rename(formFile, formFile + QStringLiteral(".kept")) && QDir().mkpath(formFile); },
             [&formFile] { return QDir(formFile).removeRecursively() && QFile::rename(formFile + QStringLiteral(".kept"), formFile); },
             u("Не удалось записать файл <b>%1</b>: ").arg(formFile), true},
        };
        // A successful re-creation gives this column a new value, so it shows whether the metabase
        // part was rolled back even though the dictionary itself existed before.
        const QString untouchable =
            u("SELECT untouchable FROM s_meta.t_table WHERE alias = 'КонтрагентыПроверки'");
        for (const auto &c : cases) {
            const QString before = one(untouchable);
            QVERIFY2(c.setUp(), c.name);
            auto l = logic();
            Boxes boxes;
            l->createClassifierById(7311);
            // The obstacle is removed before the result is looked at. In the last case this also
            // puts the real form file back, which later functions read.
            QVERIFY2(c.tearDown(), c.name);
            QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
            const QString shown = boxes.errors.join('\n');
            // One error box only. When a reason is expected, the text must be longer than the
            // fixed start, so a message that ends after the colon does not pass.
            QVERIFY2(boxes.errors.size() == 1 &&
                         (c.withReason ? shown.startsWith(c.message) && shown.size() > c.message.size() : shown == c.message),
                     qPrintable(QString::fromUtf8(c.name) + QStringLiteral(": ") + shown));
            QCOMPARE(one(untouchable), before); // rolled back: no new mark
            // A staged file left over would lie beside the real form, so a failed creation has to
            // take it away as well.
            QVERIFY2(!QFileInfo::exists(staged), c.name);
        }
    }

    // Existing positions without the required value: the check constraint
    // cannot be made and nothing of the creation stays.
    void requiredFieldWithEmptyValuesFailsCleanly()
    {
        // Schema and number of tables are noted first, so a dictionary left under any alias would
        // be seen, not only one under the expected alias.
        const QString schemaBefore = objectHelper->getCurrentMetaSchema();
        const QString tablesBefore = one(QStringLiteral("SELECT count(*) FROM s_meta.t_table"));
        auto l = logic();
        Boxes boxes;
        // Field "ОКПО" is required and goes to str_1, which is empty in position 7325. PostgreSQL
        // checks the existing rows when a CHECK constraint is added, so that statement fails in
        // the middle of the creation.
        l->createClassifierById(7313);
        QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
        const QString message = u("Ошибка создания ограничения обязательных для заполнения полей классификатора.\n"
                                  "Проверьте наличие значений у обязательных для заполнения полей.");
        // Result text and box carry the same message, which speaks of the empty values and not of
        // the database error behind it.
        QCOMPARE(l->errorText(), message);
        QCOMPARE(boxes.errors, QStringList{message});
        QCOMPARE(objectHelper->getCurrentMetaSchema(), schemaBefore);
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_meta.t_table")), tablesBefore);
        for (const QString &schema : {QStringLiteral("s_meta"), QStringLiteral("s_content_meta")})
            QCOMPARE(one(u("SELECT count(*) FROM %1.t_table WHERE alias = 'КлассификаторОКПО'").arg(schema)),
                     QStringLiteral("0"));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM pg_constraint WHERE conname = 'cl_id_7313_check_null'")),
                 QStringLiteral("0"));
        // With no uuid the string is the state alone, so this compares both columns at once.
        QCOMPARE(one(QStringLiteral("SELECT coalesce(table_uuid, '') || state FROM s_content.dict_classifiers WHERE id = 7313")),
                 u("Не создан"));
        // Neither the finished nor the staged form may exist: a form without its dictionary would
        // be picked up by name later.
        QVERIFY(!QFile::exists(templateFile(u("КлассификаторОКПО"))));
        QVERIFY(!QFile::exists(templateFile(u("КлассификаторОКПО")) + QStringLiteral(".new")));
        QCOMPARE(one(u("SELECT count(*) FROM s_content.dict_templates WHERE object_alias = 'ЭлементСправочника.КлассификаторОКПО'")),
                 QStringLiteral("0"));
        // With the value given the same record is created.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.location_classifiers SET str_1 = '0012' WHERE id = 7325")));
        Boxes again;
        l->createClassifierById(7313);
        QCOMPARE(again.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM pg_constraint WHERE conname = 'cl_id_7313_check_null'")),
                 QStringLiteral("1"));
    }

    // Started from the catalogue form, the definition is what the form's
    // editors hold, unsaved edits included (names trimmed), and the record
    // is written with the values the dictionary was made of.
    void theFormsUnsavedValuesAreUsed()
    {
        // The saved record and the form differ in the full name and in the alias, so it can be
        // seen which of the two the dictionary was made from.
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, state, "
            "classifier_type) VALUES (7317, 'Склады хранения', 'Сохранённое имя', 'СохранённыйПсевдоним', "
            "'ПозицииКлассификаторов', 'Не создан', 1);"
            "INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, is_view) VALUES "
            "(7317, 'Наименование', 'Наименование', 'Основные реквизиты', 'На форме и в списке', true);")));
        FormStandIn form;
        // Builds an editor with just an alias and a current value, the two things this function
        // needs from it, and hands its ownership to the form.
        const auto edit = [&form](const QString &alias, const QVariant &v) {
            FieldInfo field;
            field.fieldMetaAlias = alias;
            field.currentValue = v;
            auto *e = new FieldEdit(field, nullptr, nullptr);
            e->setParent(&form);
            form.edits << e;
        };
        // The blanks around the values are deliberate input: name, full name and alias must all
        // arrive trimmed.
        edit(u("НаименованиеКлассификатора"), u("  Склады хранения "));
        edit(u("НаименованиеПолное"), u(" Места хранения из формы "));
        edit(u("ПсевдонимПредставления"), u(" МестаХранения "));
        // Added last, because the end of this function reads the uuid editor as the last one of
        // the list.
        edit(u("UuidТаблицыКлассификатора"), QString());
        auto l = logic();
        Boxes boxes;
        // The record and the widget go together: the id tells which catalogue row to write, the
        // widget gives the values.
        l->executeOperation(QStringLiteral("GET"),
                            {ObjectPropertyPointer(new ObjectWidgetProperty(QStringLiteral("rootObjectWidget"), &form)),
                             ObjectPropertyPointer(new ObjectInfoProperty(
                                 QStringLiteral("rootObjectInfo"), ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 7317)))});
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        // The catalogue's name becomes the table's name_full and the catalogue's full name its
        // description; both come from the form.
        for (const QString &schema : {QStringLiteral("s_meta"), QStringLiteral("s_content_meta")})
            QCOMPARE(one(u("SELECT name_full || '|' || description FROM %1.t_table WHERE alias = 'МестаХранения'").arg(schema)),
                     u("Склады хранения|Места хранения из формы"));
        // A table under the saved alias would mean that the database record was read in place of
        // the form.
        QCOMPARE(one(u("SELECT count(*) FROM s_meta.t_table WHERE alias = 'СохранённыйПсевдоним'")), QStringLiteral("0"));
        // The record must match the dictionary made. If it kept the saved alias, the next creation
        // would look for a dictionary that is not there.
        QCOMPARE(one(QStringLiteral("SELECT name || '|' || full_name || '|' || metaview || '|' || state FROM "
                                    "s_content.dict_classifiers WHERE id = 7317")),
                 u("Склады хранения|Места хранения из формы|МестаХранения|Создан"));
        // The form shows the dictionary made: saved afterwards, it does not
        // write its old, empty uuid over the record's.
        const QString made = one(QStringLiteral("SELECT table_uuid FROM s_content.dict_classifiers WHERE id = 7317"));
        // Two empty uuids would be equal as well, so the record's one is checked first.
        QVERIFY(!made.isEmpty());
        // The builder sets the new uuid in the editor itself, which started out empty.
        QCOMPARE(qobject_cast<FieldEdit *>(form.edits.last())->getValue().toString(), made);
    }

    // Free classification: refused while an available classifier is not
    // created; made, the dictionary has the part table "Классификация" after
    // the template (its own link, the value field offering the available
    // classifiers); made again it is a new one over the same rows; without
    // the flag it is gone with the rows of this classifier's positions only.
    void freeClassificationFollowsTheFlag()
    {
        makeTheCounterparties();
        // Classifier 7313 as requiredFieldWithEmptyValuesFailsCleanly leaves
        // it: its required value given, and made.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.location_classifiers SET str_1 = '0012' WHERE id = 7325 "
                                           "AND str_1 IS NULL")));
        makeClassifier(7313, u("КлассификаторОКПО"));
        if (QTest::currentTestFailed())
            return;
        // Classifier 7314 has the flag "arbitrary" and offers two classifiers: 7311, which is
        // made, and 7318, which is not. Position 7330 is its own and is used for the rows of the
        // part table.
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, state, "
            "classifier_type, arbitrary) VALUES (7314, 'Виды продукции', 'Виды продукции', 'ВидыПродукции', "
            "'ПозицииКлассификаторов', 'Не создан', 1, true), (7318, 'Не созданный', 'Не созданный', 'НеСозданный', "
            "'ПозицииКлассификаторов', 'Не создан', 1, false);"
            "INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, is_view) VALUES "
            "(7314, 'Наименование', 'Наименование', 'Основные реквизиты', 'На форме и в списке', true);"
            "INSERT INTO s_content.part_available_classifiers (link, classifier_id) VALUES (7314, 7311), (7314, 7318);"
            "INSERT INTO s_content.location_classifiers (id, id_classifier, position_code, name) VALUES "
            "(7330, 7314, '1', 'Молочная продукция');")));
        const QString schemaBefore = objectHelper->getCurrentMetaSchema();
        const QString tablesBefore = one(QStringLiteral("SELECT count(*) FROM s_meta.t_table"));
        auto l = logic();
        {
            Boxes boxes;
            l->createClassifierById(7314);
            // Only the unmade classifier is listed, by its alias. The check comes before any
            // writing, so the number of tables is unchanged.
            const QString message = u("В списке доступных классификаторов выбраны не созданные:<br><b>НеСозданный</b>");
            QCOMPARE(l->errorText(), message);
            QCOMPARE(boxes.errors, QStringList{message});
            QCOMPARE(objectHelper->getCurrentMetaSchema(), schemaBefore);
            QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_meta.t_table")), tablesBefore);
        }
        // Puts the made classifier 7313 in the place of the unmade one, so the list is valid now
        // and still has two entries.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.part_available_classifiers SET classifier_id = 7313 "
                                           "WHERE link = 7314 AND classifier_id = 7318")));
        // Finds the part tables by their link and not by their name: from the field "link" over
        // its type to the dictionary that type points at. A leftover part under another alias
        // would be found too.
        const QString parts = u("SELECT t.id || '|' || t.alias || '|' || t.name_short || '|' || t.untouchable FROM %1.t_table t "
                                "JOIN %1.t_table_field f ON f.table_id = t.id AND f.name_short = 'link' JOIN %1.t_type ty ON "
                                "ty.id = f.type_id JOIN %1.t_table d ON d.id = ty.table_id WHERE d.alias = 'ВидыПродукции'");
        QStringList made;
        // Round 0 makes the dictionary, round 1 makes it again. Both must end with exactly one
        // part table, the same in both metabases.
        for (int round = 0; round < 2; ++round) {
            Boxes boxes;
            l->createClassifierById(7314);
            QCOMPARE(boxes.errors, QStringList());
            QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
            const QStringList part = m_db.query(parts.arg(QStringLiteral("s_meta")));
            QCOMPARE(m_db.query(parts.arg(QStringLiteral("s_content_meta"))), part);
            QCOMPARE(part.size(), 1);
            const QStringList columns = part.first().split(QLatin1Char('|'));
            // The alias is the dictionary's alias, an underscore and the alias of the template.
            // The physical table stays the template's tp_classification_euc, so all part tables
            // made from it share the rows.
            QCOMPARE(columns.value(1), u("ВидыПродукции_Классификация154"));
            QCOMPARE(columns.value(2), QStringLiteral("tp_classification_euc"));
            QVERIFY(!columns.value(3).isEmpty());
            // The mark differs between the rounds, and that is how a part table made anew is told
            // from one left in place.
            made << columns.value(3);
            // The value field lists both available classifiers after the semicolon, in the order
            // of the catalogue and separated by a comma.
            QCOMPARE(m_db.query(u("SELECT alias || '=' || name_short || '=' || coalesce(column_caption, name_full) || '=' || "
                                  "coalesce(default_value, '') FROM s_content_meta.t_table_field WHERE table_id = %1 ORDER BY "
                                  "view_order, id")
                                    .arg(columns.value(0))),
                     (QStringList{u("Ссылка=link=Позиция="),
                                  u("СПК_Значение=value_id=Значение классификации=;КонтрагентыПроверки,КлассификаторОКПО"),
                                  u("Примечание=note=Примечание=")}));
            // Filled between the rounds, to see the rows outlive the second creation. One row
            // hangs on position 7330 of this classifier, the other on 7321, a position of
            // classifier 7311.
            if (round == 0)
                QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.tp_classification_euc (link, value_id) VALUES "
                                                   "(7330, 7321), (7321, 7325)")));
        }
        QVERIFY(made.at(0) != made.at(1));
        // Dropping the old part table from the metabase must leave its data alone, as the new one
        // reads the same rows.
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.tp_classification_euc")), QStringLiteral("2"));
        // The rows are read through the part table of the dictionary.
        ObjectDataUnit *unit =
            objectDataHelper->getContentDataUnitOnMetaAlias(u("Справочник.ВидыПродукции.ВидыПродукции_Классификация154"), true);
        QVERIFY(unit);
        // Narrowed to position 7330, the part shows one of the two rows; the other belongs to
        // position 7321.
        unit->refresh(QStringList{u("ВидыПродукции_Классификация154.Ссылка = 7330")}, QStringList(), QStringList(),
                      QStringList(), true);
        QCOMPARE(unit->getDataItemsCount(), 1);
        // The value is shown by name: row 7330 holds value 7321, which is "ООО Ромашка".
        QCOMPARE(unit->getObjectFieldView(u("СПК_Значение"), 0), u("ООО Ромашка"));

        // Only the flag changes; the list of available classifiers stays in the catalogue and has
        // no effect without it.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_classifiers SET arbitrary = false WHERE id = 7314")));
        Boxes boxes;
        l->createClassifierById(7314);
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        QCOMPARE(m_db.query(parts.arg(QStringLiteral("s_meta"))), QStringList());
        QCOMPARE(m_db.query(parts.arg(QStringLiteral("s_content_meta"))), QStringList());
        // The row of position 7330 is gone with the part table, while 7321>7325 stays, since
        // position 7321 is not of this classifier.
        QCOMPARE(m_db.query(QStringLiteral("SELECT link || '>' || value_id FROM s_content.tp_classification_euc")),
                 QStringList{QStringLiteral("7321>7325")});
        // The template lives under its own alias and must not be removed along with the parts
        // copied from it.
        QCOMPARE(one(u("SELECT count(*) FROM s_meta.t_table WHERE alias = 'Классификация154'")), QStringLiteral("1"));
    }

    // A re-creation whose removal of the dictionary's old part table the
    // database refuses (here a trigger) stops with its own message; the
    // dictionary keeps its part table in both metabases, and the catalogue
    // record stays as it was.
    void aPartTableThatCannotGoStopsTheRecreation()
    {
        // Flagged as arbitrary but with no available classifiers listed, which is allowed: the
        // first creation succeeds and gives the dictionary its part table.
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, state, "
            "classifier_type, arbitrary) VALUES (7340, 'Сорта продукции', 'Сорта продукции', 'СортаПродукции', "
            "'ПозицииКлассификаторов', 'Не создан', 1, true);"
            "INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, is_view) VALUES "
            "(7340, 'Наименование', 'Наименование', 'Основные реквизиты', 'На форме и в списке', true);")));
        auto l = logic();
        {
            Boxes boxes;
            l->createClassifierById(7340);
            QCOMPARE(boxes.errors, QStringList());
            QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        }
        // Id and mark together tell the same part table from a new one of the same alias. With
        // string_agg a second table would show as a second entry.
        const QString part = u("SELECT string_agg(id || '|' || untouchable, ',') FROM %1.t_table WHERE alias = "
                               "'СортаПродукции_Классификация154'");
        const QString partBefore = one(part.arg(QStringLiteral("s_meta")));
        QVERIFY(!partBefore.isEmpty());
        QCOMPARE(one(part.arg(QStringLiteral("s_content_meta"))), partBefore);
        const QString record = QStringLiteral("SELECT table_uuid || '|' || state FROM s_content.dict_classifiers WHERE id = 7340");
        const QString recordBefore = one(record);
        const QString schemaBefore = objectHelper->getCurrentMetaSchema();
        // The condition on the alias limits the refusal to this one part table, so any other
        // deletion in the metabase goes through and the failure comes at the intended step.
        QVERIFY(m_db.runSql(QStringLiteral(
            "CREATE FUNCTION s_meta.refuse_part_removal() RETURNS trigger LANGUAGE plpgsql AS "
            "$$BEGIN RAISE EXCEPTION 'the part table stays'; END$$; "
            "CREATE TRIGGER refuse_part_removal BEFORE DELETE ON s_meta.t_table FOR EACH ROW "
            "WHEN (OLD.alias = 'СортаПродукции_Классификация154') EXECUTE FUNCTION s_meta.refuse_part_removal()")));
        Boxes boxes;
        l->createClassifierById(7340);
        // Trigger and function are dropped before the checks, since the trigger stands on a table
        // that each later creation and deletion works with.
        QVERIFY(m_db.runSql(QStringLiteral("DROP TRIGGER refuse_part_removal ON s_meta.t_table; "
                                           "DROP FUNCTION s_meta.refuse_part_removal()")));
        const QString message = u("Ошибка удаления табличной части справочника классификатора");
        QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
        QCOMPARE(l->errorText(), message);
        // Only the last box is fixed: messages of the failed removal itself may come before it,
        // but the procedure's own words close the list.
        QVERIFY2(!boxes.errors.isEmpty() && boxes.errors.last() == message, qPrintable(boxes.errors.join('\n')));
        QCOMPARE(objectHelper->getCurrentMetaSchema(), schemaBefore);
        for (const QString &schema : {QStringLiteral("s_meta"), QStringLiteral("s_content_meta")})
            QCOMPARE(one(part.arg(schema)), partBefore);
        // Uuid and state as before: the dictionary still exists, so the record must go on saying
        // so.
        QCOMPARE(one(record), recordBefore);
    }

    // The positions' creation and change marks, taken over by a classifier,
    // are named in "НастройкаВеденияИсторииИзменений"; a re-creation under
    // another alias moves that row to the new alias. Without such fields no
    // row is written.
    void historySettingsNameTheMarkFields()
    {
        // The pattern takes in the alias before the renaming and the one after it, so a row left
        // under the old alias would appear as a second line.
        const QString rows = QStringLiteral("SELECT entity_alias || '|' || coalesce(created_field, '') || '|' || "
                                            "coalesce(creator_field, '') || '|' || coalesce(edited_field, '') || '|' || coalesce(editor_field, '') FROM "
                                            "s_content.dict_history_settings WHERE entity_alias LIKE 'Справочник.СИстори%' "
                                            "ORDER BY id");
        // Classifier 7315 takes over both creation marks, 7316 none. The row of the other entity
        // has all four fields filled, so a value carried over from it would show in the empty
        // places below.
        QVERIFY(m_db.runSql(QStringLiteral(
            "ALTER TABLE s_content.location_classifiers ADD COLUMN created_at timestamp, ADD COLUMN created_by bigint;"
            "INSERT INTO s_meta.t_table_field (module_id, table_id, type_id, field_type_id, alias, name_short, name_full, "
            "view_order) VALUES (1, 37017, 19, 1, 'ДатаСоздания', 'created_at', 'Дата создания', 90), "
            "(1, 37017, 150, 1, 'СозданоПользователем', 'created_by', 'Создано пользователем', 91);"
            "INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, state, "
            "classifier_type) VALUES (7315, 'История', 'С историей', 'СИсторией', 'ПозицииКлассификаторов', "
            "'Не создан', 1), (7316, 'Без истории', 'Без истории', 'БезИстории', 'ПозицииКлассификаторов', "
            "'Не создан', 1);"
            "INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, is_view) VALUES "
            "(7315, 'Наименование', 'Наименование', 'Основные реквизиты', 'На форме и в списке', true), "
            "(7315, 'Создан', 'ДатаСоздания', 'Служебные реквизиты', 'На форме', false), "
            "(7315, 'Автор', 'СозданоПользователем', 'Служебные реквизиты', 'На форме', false), "
            "(7316, 'Наименование', 'Наименование', 'Основные реквизиты', 'На форме и в списке', true);"
            // Another entity's row, first of the table: none of its values
            // lands in the classifier's row.
            "INSERT INTO s_content.dict_history_settings (entity_alias, created_field, creator_field, edited_field, "
            "editor_field) VALUES ('Справочник.ДругаяСущность', 'Создан', 'Автор', 'Изменён', 'Редактор');")));
        const QString before = one(QStringLiteral("SELECT count(*) FROM s_content.dict_history_settings"));
        auto l = logic();
        Boxes boxes;
        l->createClassifierById(7316);
        // Result and error text are joined, so one comparison asks for a success with an empty
        // error text.
        QCOMPARE(l->resultText() + l->errorText(), QStringLiteral("SUCCESS"));
        // With no mark field taken over there is nothing to name, and an empty settings row must
        // not be written either.
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_history_settings")), before);

        l->createClassifierById(7315);
        QCOMPARE(l->resultText() + l->errorText(), QStringLiteral("SUCCESS"));
        // The two change marks stay empty, because classifier 7315 has no such fields.
        QCOMPARE(m_db.query(rows), QStringList{u("Справочник.СИсторией|ДатаСоздания|СозданоПользователем||")});
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_classifiers SET metaview = 'СИсториейНовый' WHERE id = 7315")));
        l->createClassifierById(7315);
        QCOMPARE(l->resultText() + l->errorText(), QStringLiteral("SUCCESS"));
        // Still a single line, now under the new alias and with the same fields: the row was
        // moved, neither copied nor lost.
        QCOMPARE(m_db.query(rows), QStringList{u("Справочник.СИсториейНовый|ДатаСоздания|СозданоПользователем||")});
        QCOMPARE(boxes.errors, QStringList());
    }

    // Merging "ООО «Ромашка»" into "ООО Ромашка": archived with a successor
    // row, and both the position that named it as parent and an attribute
    // of another table point at the main record.
    void duplicatesAreGroupedAndMerged()
    {
        // Positions 7321 and 7322 are the pair to be merged and must be readable through the
        // dictionary.
        makeTheCounterparties();
        if (QTest::currentTestFailed())
            return;
        // "Филиал" names 7322 as its parent and attribute 7301 points at it too, once within the
        // positions and once from another table. Attribute 7302 points at 7323, which takes no
        // part in the merge and must stay.
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.location_classifiers (id, id_classifier, position_code, name, parent_id) VALUES "
            "(7326, 7311, '6', 'Филиал', 7322);"
            "INSERT INTO s_content.dict_emd_attributes (id, position_code, name, data_type_id) VALUES "
            "(7301, 'a1', 'Поставщик', 7322), (7302, 'a2', 'Другой', 7323);")));
        // Goes through the window's own controls, found by object name. The threshold of 80 is a
        // percentage, matching the "100%" shown in the table.
        auto search = [](DuplicateClassifierDialog &dialog) {
            dialog.setClassifierAlias(u("КонтрагентыПроверки"));
            auto *field = dialog.findChild<QComboBox *>(QStringLiteral("cbFieldName"));
            field->setCurrentIndex(field->findText(u("Наименование")));
            QVERIFY(field->currentIndex() >= 0);
            dialog.findChild<QSpinBox *>(QStringLiteral("sbValue"))->setValue(80);
            dialog.search();
        };
        // Group 0 means that the record resembles no other, so only real groups are listed, each
        // line as group, value and action.
        auto grouped = [](DuplicateClassifierDialog &dialog) {
            QStringList rows;
            for (const DuplicateRecord &r : dialog.recordList()) {
                if (r.group != 0)
                    rows << QStringLiteral("%1:%2:%3").arg(r.group).arg(r.value, r.action);
            }
            return rows;
        };
        // Archive mark and parent of all positions of the classifier, the two things a merge
        // changes in this table.
        const QStringList before = m_db.query(QStringLiteral(
            "SELECT id || ':' || coalesce(is_archived::text, '-') || ':' || coalesce(parent_id::text, '-') FROM "
            "s_content.location_classifiers WHERE id_classifier = 7311 ORDER BY id"));

        // The foreign keys not readable: nothing of the merge stays.
        {
            FailingKeysDialog dialog;
            Boxes boxes;
            search(dialog);
            // A search already chooses a main record, here the first one, and leaves the others
            // with no action set. Without a choice by the user nothing would be merged.
            QCOMPARE(grouped(dialog), (QStringList{u("1:ООО Ромашка:Главный"), u("1:ООО «Ромашка»:Не задано")}));
            dialog.findRecord(7322)->action = DuplicateClassifierDialog::actionMerge;
            // Fails while the references are being looked up. What the merge has written by then,
            // whether marks or mapping rows, must be rolled back, as the three comparisons below
            // show.
            QVERIFY(!dialog.merge());
            QCOMPARE(boxes.errors, QStringList{u("Ошибка объединения записей")});
            QCOMPARE(m_db.query(QStringLiteral(
                         "SELECT id || ':' || coalesce(is_archived::text, '-') || ':' || coalesce(parent_id::text, '-') "
                         "FROM s_content.location_classifiers WHERE id_classifier = 7311 ORDER BY id")),
                     before);
            QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_position_mapping")), QStringLiteral("0"));
            QCOMPARE(one(QStringLiteral("SELECT data_type_id FROM s_content.dict_emd_attributes WHERE id = 7301")),
                     QStringLiteral("7322"));
        }

        // A new window with a search of its own, so the groups are formed from what the database
        // holds after the failed merge.
        DuplicateClassifierDialog dialog;
        Boxes boxes;
        search(dialog);
        QCOMPARE(grouped(dialog), (QStringList{u("1:ООО Ромашка:Главный"), u("1:ООО «Ромашка»:Не задано")}));
        auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        // Both rows belong to the one group; "ЗАО Лютик" and "Филиал" are not shown.
        QCOMPARE(table->rowCount(), 2);
        // The guillemets do not lower the similarity: both names count as equal.
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("100%"));
        // The user marks the duplicate in the table.
        table->item(1, 3)->setText(DuplicateClassifierDialog::actionMerge);
        // The button follows the action typed into the table, so it is enabled only once there is
        // something to carry out.
        QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("pbSave"))->isEnabled());
        QVERIFY(dialog.merge());
        QCOMPARE(boxes.errors, QStringList());
        QVERIFY(boxes.infos.contains(u("Выполнено")));
        // The main record keeps both columns empty; the duplicate is archived, with today as its
        // end date. It is not deleted.
        QCOMPARE(m_db.query(QStringLiteral(
                     "SELECT id || ':' || coalesce(is_archived::text, '-') || ':' || coalesce((end_date = current_date)::text, '-') "
                     "FROM s_content.location_classifiers WHERE id IN (7321, 7322) ORDER BY id")),
                 (QStringList{QStringLiteral("7321:-:-"), QStringLiteral("7322:true:true")}));
        QCOMPARE(one(QStringLiteral("SELECT parent_id FROM s_content.location_classifiers WHERE id = 7326")),
                 QStringLiteral("7321"));
        // Only the attribute that pointed at the duplicate moves to 7321.
        QCOMPARE(m_db.query(QStringLiteral("SELECT id || '=' || data_type_id FROM s_content.dict_emd_attributes WHERE id "
                                           "IN (7301, 7302) ORDER BY id")),
                 (QStringList{QStringLiteral("7301=7321"), QStringLiteral("7302=7323")}));
        // Five values run together: the old uuid matches, the new uuid matches, classifier 7311,
        // reason 1, and the date is today. That reads "true", "true", "7311", "1", "true".
        QCOMPARE(one(QStringLiteral(
                     "SELECT (m.source_uuid = a.uuid)::text || (m.new_uuid = b.uuid)::text || m.source_classifier || "
                     "m.reason || (m.mapping_date = current_date)::text FROM s_content.dict_position_mapping m, "
                     "s_content.location_classifiers a, s_content.location_classifiers b WHERE a.id = 7322 AND b.id = 7321")),
                 QStringLiteral("truetrue73111true"));
        QCOMPARE(one(QStringLiteral("SELECT comment FROM s_content.dict_position_mapping")),
                 u("Запись создана автоматически при устранении дублирования"));
    }

    // Only a catalogue record naming "ПозицииКлассификаторов" as its data
    // table is one of the shared positions: a classifier of a table of its
    // own whose record leaves the data table empty is searched in that
    // table (before, it was taken for a shared one, narrowed by a
    // "Классификатор" field it does not have, and nothing was found). One
    // the procedure made over the shared table, its record's data table
    // emptied, still groups its own positions only.
    void onlyTheSharedDataTableNarrowsTheSearchToTheClassifier()
    {
        // Uses the same pair of positions as the merge above. In a full run 7322 is archived by
        // then and is still expected in its group.
        makeTheCounterparties();
        if (QTest::currentTestFailed())
            return;
        QString error;
        // Each classifier gets a look-alike in the other's way: position 7331 has the name of 7321
        // but belongs to classifier 7312, and the new goods row repeats the name of goods row 2.
        QVERIFY2(m_db.runSql(QStringLiteral(
            "UPDATE s_content.dict_classifiers SET data_table_alias = NULL WHERE id = 7311;"
            "INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, state) VALUES "
            "(7398, 'Товары', 'Товары', 'Номенклатура', NULL, 'Действует');"
            "INSERT INTO s_content.location_classifiers (id, id_classifier, position_code, name) VALUES "
            "(7331, 7312, '9', 'ООО Ромашка');"
            "INSERT INTO s_content.dict_goods (id, name, parent, price, is_group) VALUES "
            "(7396, 'Чай чёрный', 1, 1, false);"), &error), qPrintable(error));
        // Error messages are appended to the rows, so a search that failed shows its reason in the
        // comparison and not just an empty list.
        auto grouped = [](const QString &alias, int level) {
            DuplicateClassifierDialog dialog;
            Boxes boxes;
            dialog.setClassifierAlias(alias);
            auto *field = dialog.findChild<QComboBox *>(QStringLiteral("cbFieldName"));
            field->setCurrentIndex(field->findText(u("Наименование")));
            dialog.findChild<QSpinBox *>(QStringLiteral("sbValue"))->setValue(level);
            dialog.search();
            QStringList rows;
            for (const DuplicateRecord &r : dialog.recordList()) {
                if (r.group != 0)
                    rows << QStringLiteral("%1:%2").arg(r.group).arg(r.id);
            }
            return rows + boxes.errors;
        };
        // Both results are taken before the rows are removed and compared afterwards, so a failing
        // comparison leaves nothing changed for later functions.
        const QStringList goods = grouped(u("Номенклатура"), 100);
        const QStringList counterparties = grouped(u("КонтрагентыПроверки"), 80);
        QVERIFY(m_db.runSql(QStringLiteral(
            "DELETE FROM s_content.dict_goods WHERE id = 7396;"
            "DELETE FROM s_content.location_classifiers WHERE id = 7331;"
            "DELETE FROM s_content.dict_classifiers WHERE id = 7398;"
            "UPDATE s_content.dict_classifiers SET data_table_alias = 'ПозицииКлассификаторов' WHERE id = 7311;")));
        // The own table is searched without the classifier filter and gives the pair 2 and 7396.
        QCOMPARE(goods, (QStringList{QStringLiteral("1:2"), QStringLiteral("1:7396")}));
        // Position 7331 is absent although its name fits exactly: the dictionary's own filter
        // still limits the search to classifier 7311.
        QCOMPARE(counterparties, (QStringList{QStringLiteral("1:7321"), QStringLiteral("1:7322")}));
    }

    // The duplicate operation opens the window without waiting for it, also
    // a modal one; it deletes itself when closed. Without an alias nothing
    // opens.
    void duplicateOperationOpensTheWindow()
    {
        makeTheCounterparties();
        if (QTest::currentTestFailed())
            return;
        // Looks for visible top-level windows by object name, since the operation does not hand
        // back the window it opens.
        auto windows = [] {
            QList<QWidget *> found;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("DuplicateClassifierDialog") && w->isVisible())
                    found << w;
            }
            return found;
        };
        auto l = logic();
        l->executeOperation(QStringLiteral("GET"), {value(QStringLiteral("CreateClassifierOperationType"),
                                                          QStringLiteral("duplicateClassifierOperation"))});
        // With no alias given there is no dictionary to search, so no empty window may appear.
        QVERIFY(windows().isEmpty());
        l->executeOperation(QStringLiteral("GET"),
                            {value(QStringLiteral("CreateClassifierOperationType"), QStringLiteral("duplicateClassifierOperation")),
                             value(QStringLiteral("objectAlias"), u("КонтрагентыПроверки")),
                             value(QStringLiteral("modal"), true)});
        // Returning here at all shows that the modal window does not block the operation; a dialog
        // run with its own event loop would hold this line until someone closed it.
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        const QList<QWidget *> open = windows();
        QCOMPARE(open.size(), 1);
        // A QPointer turns null when the widget is destroyed, which is the only way to see the
        // deletion without touching freed memory.
        QPointer<QWidget> window = open.first();
        // The title carries the name of the classifier, not the alias that was passed.
        QCOMPARE(window->windowTitle(), u("Дублирование: Контрагенты"));
        QVERIFY(window->isModal());
        auto *fields = window->findChild<QComboBox *>(QStringLiteral("cbFieldName"));
        QVERIFY(fields->findText(u("Наименование")) >= 0);
        // The service field has the same value in all positions of one classifier, so comparing by
        // it would group everything; it is not on offer.
        QCOMPARE(fields->findText(u("Классификатор")), -1);
        window->close();
        // The deletion happens in the event loop after the closing, so the check is repeated for a
        // while instead of being made once.
        QTRY_VERIFY(window.isNull());
    }

    // The rights of a made dictionary that cannot be written (the rights
    // table held by another session, the statement timed out), or whose
    // parts cannot be read (the role groups of the options, the actions),
    // are told: the creation said "Классификатор успешно создан" over a
    // dictionary that neither role group could read, and a grant that could
    // not read its parts gave up without a word. The rows the roles had stay.
    void rightsThatCannotBeMadeAreTold_data()
    {
        // Each row names the table to be held locked. The first blocks the writing of the rights,
        // the other two block reading what a grant is made of.
        QTest::addColumn<QString>("table");
        QTest::newRow("rights written") << QStringLiteral("s_service.access_objects");
        QTest::newRow("roles") << QStringLiteral("s_service.access_role");
        QTest::newRow("actions") << QStringLiteral("s_service.access_actions");
    }

    void rightsThatCannotBeMadeAreTold()
    {
        QFETCH(QString, table);
        // The rights are counted by the physical table behind the dictionary, found through
        // name_entity, because the access rows name the object that way.
        auto rights = [this] {
            return one(u("SELECT count(*) FROM s_content.reg_access_objects WHERE object_name = (SELECT name_entity "
                         "FROM s_content_meta.t_table WHERE alias = 'КлассификаторБанков')"));
        };
        {
            // Makes sure that the dictionary and its rights exist, so the run under the lock has
            // rows it could lose.
            auto l = logic();
            Boxes boxes;
            l->createClassifierById(7312);
            QCOMPARE(boxes.errors, QStringList());
        }
        const QString granted = rights();
        // With no rows at the start, the equality at the end would hold without meaning anything.
        QVERIFY(granted.toInt() > 1);
        auto l = logic();
        Boxes boxes;
        // Set on the connection the program works with. A statement waiting for the lock then ends
        // with an error after 300 ms and does not wait forever.
        QVERIFY(dbUtils->execQuery(QStringLiteral("SET statement_timeout = '300ms'")));
        {
            // The lock is held by another session and ends with this block, before the timeout is
            // reset and the rights are counted.
            zvtest::TableLock lock(m_db.name(), table);
            QVERIFY2(lock.held(), qPrintable(lock.error()));
            l->createClassifierById(7312);
        }
        QVERIFY(dbUtils->execQuery(QStringLiteral("RESET statement_timeout")));
        // The creation itself still counts as done and says so; the lacking rights are told in
        // addition by one error that names the dictionary.
        QCOMPARE(boxes.infos, QStringList{u("Классификатор успешно создан")});
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY2(boxes.errors.first().startsWith(
                     u("Права доступа к справочнику <b>КлассификаторБанков</b> не выданы")),
                 qPrintable(boxes.errors.first()));
        // The old rows are either replaced as a whole or kept. Had they been deleted first and not
        // restored, the count would be lower.
        QCOMPARE(rights(), granted);
    }

    // Two creations at once (two program instances) of dictionaries of one
    // alias: the other one's table, not committed yet, was not seen by the
    // check "уже создан", and the metabase held two tables of the alias.
    // Creations take their lock in their transaction and look again: the
    // later one waits for the first and is refused.
    void aCreationMeanwhileOfTheSameAliasIsRefused()
    {
        // A record with no dictionary yet, so a check made before the waiting finds the alias
        // free.
        QVERIFY(m_db.runSql(u("INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, "
                              "state, classifier_type) VALUES (7384, 'Склады', 'Классификатор складов', "
                              "'КлассификаторСкладов', 'ПозицииКлассификаторов', 'Не создан', 1); "
                              "INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, "
                              "required, unique_key, is_view) VALUES (7384, 'Наименование', 'Наименование', "
                              "'Основные реквизиты', 'На форме и в списке', false, false, true)")));
        const QString tables = u("SELECT count(*) FROM s_meta.t_table WHERE alias = 'КлассификаторСкладов'");
        // Proves that the alias is free at the start, so the single table counted later is the
        // other instance's.
        QCOMPARE(one(tables), QStringLiteral("0"));
        // The other instance's creation: its lock, then its table.
        zvtest::HeldChange other(
            m_db,
            {QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('zv.classifier'))"),
             u("INSERT INTO s_meta.t_table (module_id, table_type_id, alias, name_short, name_full, name_entity) SELECT "
               "module_id, table_type_id, 'КлассификаторСкладов', 'other', 'Склады другого', 'other_stores' FROM "
               "s_meta.t_table WHERE alias = 'ПозицииКлассификаторов'")},
            1000);
        // The other transaction takes the advisory lock with the key the creation uses; with
        // another key the two would not wait for each other. Its table stays invisible to this
        // creation until it commits.
        QVERIFY2(other.start(), qPrintable(other.error()));
        auto l = logic();
        Boxes boxes;
        // Waits for the lock here, and after that looks for the alias again. This second look is
        // the one that sees the other table.
        l->createClassifierById(7384);
        QVERIFY(other.finish());
        // Read before the cleaning up, which removes the other instance's table along with the
        // catalogue rows.
        const QString count = one(tables);
        QVERIFY(m_db.runSql(u("DELETE FROM s_meta.t_table WHERE name_short = 'other' AND alias = 'КлассификаторСкладов'; "
                              "DELETE FROM s_content.part_classifier_base_fields WHERE link = 7384; "
                              "DELETE FROM s_content.dict_classifiers WHERE id = 7384")));
        // One table: the other instance's. A second one would come from this creation.
        QCOMPARE(count, QStringLiteral("1"));
        QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
        QCOMPARE(boxes.errors, QStringList{u("Классификатор <b>КлассификаторСкладов</b> уже создан.")});
    }

    // The classifier types that cannot be read (their table held by another
    // session, the statement timed out) stop the creation: the hierarchical
    // type was not found, and a hierarchical classifier was made a flat
    // dictionary, told "Классификатор успешно создан".
    void classifierTypesThatCannotBeReadStopTheCreation()
    {
        // The outer coalesce gives '-' both for a missing dictionary and for one without a
        // purpose, so the comparison works whether or not 7312 has been made before.
        const QString purpose = u("SELECT coalesce((SELECT purpose FROM s_meta.t_table WHERE alias = "
                                  "'КлассификаторБанков'), '-')");
        const QString before = one(purpose);
        // Sets the hierarchical type. If the failed reading were passed over, the dictionary would
        // get a form that contradicts its record.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_classifiers SET classifier_type = 2 WHERE id = 7312")));
        auto l = logic();
        Boxes boxes;
        QVERIFY(dbUtils->execQuery(QStringLiteral("SET statement_timeout = '300ms'")));
        {
            // Held by another session, as with the rights above; together with the timeout this
            // turns the reading of the types into an error.
            zvtest::TableLock lock(m_db.name(), QStringLiteral("s_content.dict_classifier_types"));
            QVERIFY2(lock.held(), qPrintable(lock.error()));
            l->createClassifierById(7312);
        }
        QVERIFY(dbUtils->execQuery(QStringLiteral("RESET statement_timeout")));
        // Put back before the checks, because later functions use classifier 7312 as a plain one.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_classifiers SET classifier_type = 1 WHERE id = 7312")));
        QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
        QCOMPARE(boxes.errors, QStringList{u("Ошибка чтения справочника <b>Типы классификаторов</b>")});
        // No success box either: unlike lacking rights, an unreadable type ends the creation.
        QCOMPARE(boxes.infos, QStringList());
        QCOMPARE(one(purpose), before);
    }

    // An alias with a quote is a value of the catalogue query, nothing more.
    void aQuoteInTheAliasChangesNothing()
    {
        // Put unescaped into the query, this alias would make the condition true for each
        // catalogue record, and some dictionary would be found.
        DuplicateClassifierDialog dialog;
        Boxes boxes;
        dialog.setClassifierAlias(u("Контрагенты' OR '1'='1"));
        dialog.search();
        // No catalogue record has it: the dictionary of that name is looked
        // for and not found.
        QCOMPARE(boxes.errors, QStringList{u("Ошибка получения справочника <b>Контрагенты' OR '1'='1</b>")});
        QVERIFY(dialog.recordList().isEmpty());
    }

    // A record without a dictionary to delete: never created, or its uuid
    // names a dictionary that is gone. Nothing is asked or told, the result
    // is a success, and the record ends without a uuid as "Не создан".
    void deletingWhereThereIsNoDictionarySaysNothing()
    {
        // Both records lack a dictionary, but they look different: one has no uuid and the right
        // state, the other still claims to be created.
        const struct {
            const char *name;
            const char *uuid; // nullptr: none
            const char *state;
        } cases[] = {
            {"never created", nullptr, "Не создан"},
            {"its dictionary gone", "b0a1f37e-0001-4c1a-9a37-00000000dead", "Создан"},
        };
        QStringList questions;
        // The question would be answered with 1, the agreeing answer, so an unwanted question
        // shows up in the list and in what follows from it.
        const QMetaObject::Connection asked = connect(
            systemUtils, &SystemUtils::showQuestionMessageInGui, this,
            [&](QString text, int *result, QString, QString, QString, QStringList, int, int, bool) {
                questions << text;
                *result = 1;
            },
            Qt::DirectConnection);
        for (const auto &c : cases) {
            // The record is inserted anew for each case, as the deletion changes its state and
            // uuid. A null pointer becomes the SQL word NULL, anything else a quoted text.
            QVERIFY2(m_db.runSql(u("DELETE FROM s_content.dict_classifiers WHERE id = 7398; "
                                   "INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, "
                                   "state, classifier_type, table_uuid) VALUES (7398, 'Без справочника', 'Без справочника', "
                                   "'БезСправочника', 'ПозицииКлассификаторов', '%1', 1, %2)")
                                     .arg(u(c.state), c.uuid ? QStringLiteral("'%1'").arg(QLatin1String(c.uuid))
                                                             : QStringLiteral("NULL"))),
                     c.name);
            questions.clear();
            auto l = logic();
            Boxes boxes;
            l->deleteClassifier({value(QStringLiteral("objectId"), 7398)});
            // Uuid and state around a bar: "|Не создан" stands for an empty uuid and the state of
            // a record without a dictionary.
            const QString record = one(QStringLiteral("SELECT coalesce(table_uuid, '') || '|' || state FROM "
                                                      "s_content.dict_classifiers WHERE id = 7398"));
            QVERIFY2(l->resultText() == QLatin1String("SUCCESS"), c.name);
            // Errors, informations and questions are shown together on failure, so an unexpected
            // message can be read in the test's output.
            QVERIFY2(boxes.errors.isEmpty() && boxes.infos.isEmpty() && questions.isEmpty(),
                     qPrintable(QString::fromUtf8(c.name) + QStringLiteral(": ") +
                                (boxes.errors + boxes.infos + questions).join(QLatin1Char('\n'))));
            QVERIFY2(record == u("|Не создан"), qPrintable(QString::fromUtf8(c.name) + QStringLiteral(": ") + record));
        }
        disconnect(asked);
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_classifiers WHERE id = 7398")));
    }

    // Deletion is refused while a field of another table links to the
    // dictionary; without it the dictionary, its constraint, index and form
    // go, and the shared positions table stays.
    void deletionIsRefusedWhileLinked()
    {
        makeTheCounterparties();
        if (QTest::currentTestFailed())
            return;
        // Noted as a number to compare with at the end, since other functions may have added
        // positions to this classifier.
        const QString positions =
            one(QStringLiteral("SELECT count(*) FROM s_content.location_classifiers WHERE id_classifier = 7311"));
        const QString id = one(u("SELECT id FROM s_content_meta.t_table WHERE alias = 'КонтрагентыПроверки'"));
        // Other tables link through the dictionary's link type, so the two fields added below use
        // it, as a real reference would.
        const QString type = one(u("SELECT id FROM s_content_meta.t_type WHERE table_id = %1 AND name_short = 'link'").arg(id));
        QVERIFY(!type.isEmpty());
        // Two linking tables, because the message has to name all of them and not stop at the
        // first. The fields exist in the content metabase only, which is therefore where the links
        // are looked for.
        QVERIFY(m_db.runSql(u("INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, "
                              "alias, name_short, name_full) VALUES (7390, 2, 1001, %1, 1, 'Контрагент', 'counterparty', "
                              "'Контрагент'), (7391, 2, 1002, %1, 1, 'Контрагент', 'counterparty', 'Контрагент')")
                                .arg(type)));
        auto l = logic();
        {
            Boxes boxes;
            l->deleteClassifier({value(QStringLiteral("objectId"), 7311)});
            QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
            // Every linking table named, the names joined by a quotation
            // mark, a blank, a comma and a quotation mark.
            const QString first = one(QStringLiteral("SELECT name_full FROM s_content_meta.t_table WHERE id = 1001"));
            const QString second = one(QStringLiteral("SELECT name_full FROM s_content_meta.t_table WHERE id = 1002"));
            QCOMPARE(boxes.errors,
                     QStringList{u("На данный классификатор есть ссылки в <b>\"%1\" ,\"%2\"</b>").arg(first, second)});
            // A refusal comes before anything is taken away: table and constraint are both still
            // there.
            QCOMPARE(one(u("SELECT count(*) FROM s_content_meta.t_table WHERE id = %1").arg(id)), QStringLiteral("1"));
            QCOMPARE(one(QStringLiteral("SELECT count(*) FROM pg_constraint WHERE conname = 'cl_id_7311_check_null'")),
                     QStringLiteral("1"));
        }
        // With the links gone, the same call on the same record gets as far as the question.
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content_meta.t_table_field WHERE id IN (7390, 7391)")));
        // A question first: declined, nothing is deleted.
        QStringList questions;
        // The lambda reads this variable at each question, so the answer can be changed between
        // two calls: 0 declines, 1 agrees.
        int answer = 0;
        const QMetaObject::Connection asked = connect(
            systemUtils, &SystemUtils::showQuestionMessageInGui, this,
            [&](QString text, int *result, QString, QString, QString, QStringList, int, int, bool) {
                questions << text;
                *result = answer;
            },
            Qt::DirectConnection);
        // The answer is 0 here, so the procedure has to stop after asking.
        l->deleteClassifier({value(QStringLiteral("objectId"), 7311)});
        QCOMPARE(questions.size(), 1);
        // It says what goes and what stays: the positions stay in the shared
        // table (counted below) and come back with a new creation.
        QCOMPARE(questions.first(), u("Удалить справочник классификатора «Контрагенты»? Его позиции останутся в "
                                      "таблице позиций классификаторов и вернутся при новом создании."));
        QCOMPARE(one(u("SELECT count(*) FROM s_content_meta.t_table WHERE id = %1").arg(id)), QStringLiteral("1"));
        answer = 1;
        Boxes boxes;
        l->deleteClassifier({value(QStringLiteral("objectId"), 7311)});
        disconnect(asked);
        // Both calls have asked once each; the second question was not left out because of the
        // first answer.
        QCOMPARE(questions.size(), 2);
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        // No word after the answered question, and the record says what is
        // true.
        QCOMPARE(boxes.infos, QStringList());
        // The record stays in the catalogue, without a uuid, ready for a new creation.
        QCOMPARE(one(QStringLiteral("SELECT coalesce(table_uuid, '') || '|' || state FROM s_content.dict_classifiers "
                                    "WHERE id = 7311")),
                 u("|Не создан"));
        for (const QString &schema : {QStringLiteral("s_meta"), QStringLiteral("s_content_meta")})
            QCOMPARE(one(u("SELECT count(*) FROM %1.t_table WHERE id = %2").arg(schema, id)), QStringLiteral("0"));
        // Constraint and index stand on the shared table and would go on binding the positions of
        // this classifier if they were left.
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM pg_constraint WHERE conname = 'cl_id_7311_check_null'")),
                 QStringLiteral("0"));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = "
                                    "'unique_index_classifier_7311_location_classifiers'")),
                 QStringLiteral("0"));
        QVERIFY(!QFile::exists(templateFile(u("КонтрагентыПроверки"))));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.location_classifiers WHERE id_classifier = 7311")),
                 positions);
        // Made again from the same record.
        Boxes again;
        // The deletion and this creation go through one object, and the record alone is enough to
        // bring the dictionary back. Later functions count on it being there.
        l->createClassifierById(7311);
        QCOMPARE(again.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        QCOMPARE(one(u("SELECT count(*) FROM s_content_meta.t_table WHERE alias = 'КонтрагентыПроверки'")),
                 QStringLiteral("1"));
        QCOMPARE(one(QStringLiteral("SELECT state FROM s_content.dict_classifiers WHERE id = 7311")), u("Создан"));
    }

    // A record whose dictionary is gone (deleted before the catalogue kept
    // track of it) still holds its uuid and "Создан": the creation makes
    // the classifier anew instead of failing every time.
    void aRecordOfAGoneDictionaryIsMadeAnew()
    {
        // The uuid is drawn at random, so no table of the metabase has it, while the record's
        // state says "Создан".
        QVERIFY(m_db.runSql(u(
            "INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, state, "
            "classifier_type, table_uuid) VALUES (7319, 'Пропавший', 'Классификатор без справочника', "
            "'КлассификаторПропавший', 'ПозицииКлассификаторов', 'Создан', 1, gen_random_uuid()::text);"
            "INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, required, "
            "unique_key, is_view) VALUES (7319, 'Наименование', 'Наименование', 'Основные реквизиты', "
            "'На форме и в списке', false, false, true)")));
        auto l = logic();
        Boxes boxes;
        l->createClassifierById(7319);
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        // The creation must have replaced the invented uuid: the one read here has to belong to a
        // table that exists.
        const QString uuid = one(QStringLiteral("SELECT table_uuid FROM s_content.dict_classifiers WHERE id = 7319"));
        QCOMPARE(one(u("SELECT count(*) FROM s_meta.t_table WHERE uuid = '%1'").arg(uuid)), QStringLiteral("1"));
    }

    // Field aliases generated from names with signs are names the queries
    // read, each once: "Цена (руб.)", "Вес-нетто" and "Код ОКПО.2" kept
    // their signs, "Вес нетто" and "Вес-нетто" got one alias, and the
    // dictionary told created failed every read ("Ошибка разбора
    // запроса"). A keyword ("Из") gets the reserved names' ending; the
    // aliases go back to the catalogue.
    void generatedFieldAliasesAreNamesTheQueriesRead()
    {
        QString error;
        // The six names cover brackets, a hyphen, a blank, a point, a leading digit and a keyword.
        // "Вес-нетто" and "Вес нетто" lead to the same alias, so one of them needs a number.
        QVERIFY2(m_db.runSql(u("INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, "
                               "state, classifier_type) VALUES (7471, 'Товары со знаками', 'Товары', 'ТоварыСоЗнаками', "
                               "'ПозицииКлассификаторов', 'Не создан', 1); "
                               "INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, "
                               "required, unique_key, is_view) VALUES (7471, 'Наименование', 'Наименование', "
                               "'Основные реквизиты', 'На форме и в списке', false, false, true); "
                               "INSERT INTO s_content.part_classifier_fields (id, link, name, alias, field_type, placement, "
                               "field_group, required) VALUES "
                               "(7471, 7471, 'Цена (руб.)', '', 'Целое число', 'На форме и в списке', 'Реквизиты', false), "
                               "(7472, 7471, 'Вес-нетто', '', 'Строка', 'На форме и в списке', 'Реквизиты', false), "
                               "(7473, 7471, 'Вес нетто', '', 'Строка', 'На форме и в списке', 'Реквизиты', false), "
                               "(7474, 7471, 'Код ОКПО.2', '', 'Строка', 'На форме и в списке', 'Реквизиты', false), "
                               "(7475, 7471, '1 сорт', '', 'Строка', 'На форме и в списке', 'Реквизиты', false), "
                               "(7476, 7471, 'Из', '', 'Строка', 'На форме и в списке', 'Реквизиты', false)"),
                             &error),
                 qPrintable(error));
        auto l = logic();
        Boxes boxes;
        l->createClassifierById(7471);
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        // The first of the equal names keeps "ВесНетто" and the next becomes "ВесНетто2".
        // "КодОКПО2" ends in a digit for another reason: it is part of the name "Код ОКПО.2".
        const QStringList aliases{u("ЦенаРуб"), u("ВесНетто"), u("ВесНетто2"), u("КодОКПО2"), u("1Сорт"),
                                  u("Из_классификатора")};
        QCOMPARE(one(QStringLiteral("SELECT string_agg(alias, ',' ORDER BY id) FROM s_content.part_classifier_fields "
                                    "WHERE link = 7471")),
                 aliases.join(QLatin1Char(',')));
        // The dictionary's fields must match the catalogue's aliases in the same order, once the
        // base and service fields are left out.
        QCOMPARE(one(u("SELECT string_agg(f.alias, ',' ORDER BY f.view_order) FROM s_meta.t_table_field f JOIN "
                       "s_meta.t_table t ON t.id = f.table_id WHERE t.alias = 'ТоварыСоЗнаками' AND f.id > 0 AND "
                       "f.alias <> ALL (ARRAY['Классификатор', 'Наименование', 'ПризнакАрхивнойЗаписи', "
                       "'ДатаПрекращенияДействия'])")),
                 aliases.join(QLatin1Char(',')));
        QVERIFY(m_db.runSql(u("INSERT INTO s_content.location_classifiers (id, id_classifier, position_code, name) "
                              "VALUES (7471, 7471, '1', 'Гвозди')")));
        QStringList selected;
        for (const QString &alias : aliases)
            selected << u("т.%1 AS %1").arg(alias);
        // All generated aliases go into one query of the program's own language; a single one it
        // could not parse would make the whole query fail.
        const QueryExecutor::QueryResult read = queryExecutor->execQuery(
            u("SELECT т.Наименование AS Наименование, %1 FROM ТоварыСоЗнаками т").arg(selected.join(QStringLiteral(", "))),
            QueryExecutor::QueryParams(1, 1), false, QueryBindValueList(), QueryBindValueList(), false, false,
            DBUtils::defaultConnectionName);
        QVERIFY2(read.result, qPrintable(read.errorStr));
        // Only position 7471 belongs to this classifier, so one record is read from the shared
        // table.
        QCOMPARE(read.records.size(), 1);
    }

    // An alias the user typed is his even when a field before it would
    // generate the same one: the generated alias takes a number, where the
    // creation was refused as if the user had typed it twice.
    void aTypedAliasKeepsItsNameBeforeAGeneratedOne()
    {
        QString error;
        // The field without an alias has the lower id and is handled first. Its name gives
        // "ВесНетто", exactly what the next field has typed.
        QVERIFY2(m_db.runSql(u("INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, "
                               "state, classifier_type) VALUES (7491, 'Товары с весом', 'Товары', 'ТоварыСВесом', "
                               "'ПозицииКлассификаторов', 'Не создан', 1); "
                               "INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, "
                               "required, unique_key, is_view) VALUES (7491, 'Наименование', 'Наименование', "
                               "'Основные реквизиты', 'На форме и в списке', false, false, true); "
                               "INSERT INTO s_content.part_classifier_fields (id, link, name, alias, field_type, placement, "
                               "field_group, required) VALUES "
                               "(7491, 7491, 'Вес нетто', '', 'Строка', 'На форме и в списке', 'Реквизиты', false), "
                               "(7492, 7491, 'Масса нетто', 'ВесНетто', 'Строка', 'На форме и в списке', 'Реквизиты', false)"),
                             &error),
                 qPrintable(error));
        auto l = logic();
        Boxes boxes;
        l->createClassifierById(7491);
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(l->resultText(), QStringLiteral("SUCCESS"));
        // Typed aliases are set aside before any is generated, so the earlier field has to move to
        // "ВесНетто2" and the typed one stays untouched.
        QCOMPARE(one(QStringLiteral("SELECT string_agg(alias, ',' ORDER BY id) FROM s_content.part_classifier_fields "
                                    "WHERE link = 7491")),
                 u("ВесНетто2,ВесНетто"));
    }

    // A field alias the user typed that no query reads, or that another
    // field has already, refuses the creation before anything is written:
    // no metabase row, no catalogue alias or service information changed.
    void aTypedFieldAliasNoQueryReadsIsRefused_data()
    {
        // Both aliases are given by the user in each row. In the rows with signs, keywords or
        // numbers the second one is valid, so the refusal is about the first; in the last row both
        // are valid but equal.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("signs") << u("Цена (руб.)") << u("Вес") << u("не является именем языка запросов");
        QTest::newRow("a hyphen") << u("Вес-нетто") << u("Вес") << u("не является именем языка запросов");
        QTest::newRow("a point") << u("Код.2") << u("Вес") << u("не является именем языка запросов");
        QTest::newRow("a keyword") << u("ИЗ") << u("Вес") << u("не является именем языка запросов");
        QTest::newRow("a number") << u("12") << u("Вес") << u("не является именем языка запросов");
        QTest::newRow("twice the same") << u("Вес") << u("Вес") << u("уже есть у другого поля");
    }
    void aTypedFieldAliasNoQueryReadsIsRefused()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, refusal);
        QString error;
        // Dollar quoting takes the aliases into the statement as they are, whatever signs they
        // contain. The third field has no alias: one generated and written back before the refusal
        // would change the catalogue.
        QVERIFY2(m_db.runSql(u("DELETE FROM s_content.part_classifier_fields WHERE link = 7481; "
                               "DELETE FROM s_content.part_classifier_base_fields WHERE link = 7481; "
                               "DELETE FROM s_content.dict_classifiers WHERE id = 7481; "
                               "INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, "
                               "state, classifier_type) VALUES (7481, 'Плохие поля', 'Плохие поля', 'ПлохиеПоля', "
                               "'ПозицииКлассификаторов', 'Не создан', 1); "
                               "INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, "
                               "required, unique_key, is_view) VALUES (7481, 'Наименование', 'Наименование', "
                               "'Основные реквизиты', 'На форме и в списке', false, false, true); "
                               "INSERT INTO s_content.part_classifier_fields (id, link, name, alias, field_type, placement, "
                               "field_group, required) VALUES "
                               "(7481, 7481, 'Первое', $a$%1$a$, 'Строка', 'На форме', 'Реквизиты', false), "
                               "(7482, 7481, 'Второе', $a$%2$a$, 'Строка', 'На форме', 'Реквизиты', false), "
                               "(7483, 7481, 'Третье', '', 'Строка', 'На форме', 'Реквизиты', false)")
                                 .arg(first, second),
                             &error),
                 qPrintable(error));
        // Taken after the record is inserted, so the later comparison covers the creation alone.
        const QString digest = digestOfWhatTheBuilderWrites();
        // The digest leaves the catalogue's fields out, so their alias and service information are
        // compared separately.
        const QString catalogue = QStringLiteral("SELECT string_agg(alias || '|' || coalesce(system_info, ''), ',' ORDER BY "
                                                 "id) FROM s_content.part_classifier_fields WHERE link = 7481");
        const QString before = one(catalogue);
        auto l = logic();
        Boxes boxes;
        l->createClassifierById(7481);
        QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
        QVERIFY2(l->errorText().contains(refusal), qPrintable(l->errorText()));
        // One box for the refusal, and in the next line no word of a success.
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY(boxes.infos.filter(u("успешно создан")).isEmpty());
        QCOMPARE(digestOfWhatTheBuilderWrites(), digest);
        QCOMPARE(one(catalogue), before);
        QCOMPARE(one(QStringLiteral("SELECT state FROM s_content.dict_classifiers WHERE id = 7481")), u("Не создан"));
    }

    // An alias that is no identifier is refused
    // before anything is written: no metabase row, no index, no form file
    // (inside the storage or outside it), no rights row.
    void anAliasThatIsNoIdentifierIsRefused()
    {
        // The list of form files is compared at the end as well, which would catch a file written
        // under a name nobody expected.
        const QStringList templatesBefore = QDir(appDir.filePath(QStringLiteral("templates"))).entryList(QDir::Files);
        const QString digest = digestOfWhatTheBuilderWrites();
        // Raised before each insert, so the five records get the ids 7331 to 7335.
        int id = 7330;
        for (const QString &alias : {u("Плохой\"; DROP TABLE s_content.dict_goods; --"), u("../../вне"),
                                     u("Банки'"), u("Банки/Копия"), u("..")}) {
            ++id;
            // The alias is taken into the statement by dollar quoting, so the quotes in it reach
            // the catalogue as part of the value.
            QVERIFY(m_db.runSql(u("INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, "
                                  "state, classifier_type) VALUES (%1, 'Плохой %1', 'Плохой классификатор', $a$%2$a$, "
                                  "'ПозицииКлассификаторов', 'Не создан', 1)")
                                    .arg(id)
                                    .arg(alias)));
            auto l = logic();
            Boxes boxes;
            l->createClassifierById(quint64(id));
            QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
            // The refusal is the identifier check's own and not an error of the database, which
            // would mean that the alias had already been used in a statement.
            QVERIFY2(l->errorText().contains(u("не является идентификатором")), qPrintable(l->errorText()));
            QCOMPARE(boxes.errors.size(), 1);
            QVERIFY(boxes.infos.filter(u("успешно создан")).isEmpty());
            // The form file the alias would have named, wherever it points.
            QVERIFY2(!QFileInfo::exists(QFileInfo(templateFile(alias)).absoluteFilePath()), qPrintable(alias));
            // cleanPath resolves "..", so for "../../вне" the place looked at may lie outside the
            // templates directory.
            QVERIFY(!QFileInfo::exists(QDir::cleanPath(templateFile(alias))));
        }
        QCOMPARE(digestOfWhatTheBuilderWrites(), digest);
        QCOMPARE(QDir(appDir.filePath(QStringLiteral("templates"))).entryList(QDir::Files), templatesBefore);
        // The first alias carries a DROP TABLE for this table; rows still in it show that the text
        // was not executed.
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")).toInt() > 0, true);
    }

    // The storekeeper, who has no VIEW on the
    // procedure and only reads the catalogue and the positions, creates no
    // dictionary, deletes none the administrator made and merges no
    // duplicates, whichever step he reaches; nothing is written. (The
    // registry refuses him the procedure first: tst_db_procedurerights.)
    // Last: it turns the rights on for good.
    void theStorekeeperChangesNoClassifier()
    {
        makeTheCounterparties();
        if (QTest::currentTestFailed())
            return;
        // The administrator's dictionary, made again after the deletion
        // (deletionIsRefusedWhileLinked makes it again from its record).
        QCOMPARE(one(QStringLiteral("SELECT state FROM s_content.dict_classifiers WHERE id = 7311")), u("Создан"));
        QCOMPARE(one(u("SELECT count(*) FROM s_content_meta.t_table WHERE alias = 'КонтрагентыПроверки'")),
                 QStringLiteral("1"));
        zvtest::actAsTheStorekeeper();
        // If the change of user had no effect, the refusals below would fail for a reason hard to
        // see.
        QVERIFY(!SecurityHelper::currentUserIsAdministrator());
        const QString digest = digestOfWhatTheBuilderWrites();
        const QStringList files = QDir(appDir.filePath(QStringLiteral("templates"))).entryList(QDir::Files);

        auto l = logic();
        {
            Boxes boxes;
            // The right is checked inside the operation itself, so calling it directly does not
            // get round the check that the dispatch might make.
            l->createClassifierById(7312);
            QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
            QVERIFY2(l->errorText().contains(u("только администратору")), qPrintable(l->errorText()));
            // The same refusal through the dispatch, with another classifier.
            l->executeOperation(QStringLiteral("GET"), {value(QStringLiteral("CreateClassifierOperationType"),
                                                              QStringLiteral("createClassifierByIdOperation")),
                                                        value(QStringLiteral("CreateClassifierRecordId"), 7313)});
            QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
            l->deleteClassifier({value(QStringLiteral("objectId"), 7311)});
            QCOMPARE(l->resultText(), QStringLiteral("FAIL"));
            // One box for each of the three attempts; a refusal without a message would leave the
            // user guessing.
            QCOMPARE(boxes.errors.size(), 3);
        }
        {
            DuplicateClassifierDialog dialog;
            Boxes boxes;
            dialog.setClassifierAlias(u("КонтрагентыПроверки"));
            auto *field = dialog.findChild<QComboBox *>(QStringLiteral("cbFieldName"));
            field->setCurrentIndex(field->findText(u("Наименование")));
            QVERIFY(field->currentIndex() >= 0);
            // A low threshold, so that enough records resemble each other for a group to form.
            dialog.findChild<QSpinBox *>(QStringLiteral("sbValue"))->setValue(10);
            dialog.search();
            // Searching is allowed to a user who may read the positions; only the merge is not. An
            // empty list would give the merge nothing to refuse.
            QVERIFY(!dialog.recordList().isEmpty());
            // Taken by reference, because the action must change in the dialog's own record. All
            // are set to merge and the first is then made the main one, so there is a full order
            // to carry out.
            for (DuplicateRecord &r : dialog.recordList())
                r.action = DuplicateClassifierDialog::actionMerge;
            dialog.recordList().first().action = DuplicateClassifierDialog::actionMain;
            QVERIFY(!dialog.merge());
            QVERIFY2(boxes.errors.size() == 1 && boxes.errors.first().contains(u("нет прав")),
                     qPrintable(boxes.errors.join('\n')));
        }
        // Neither the refused operations nor the search may have written to the tables, and the
        // directory of forms is the same too.
        QCOMPARE(digestOfWhatTheBuilderWrites(), digest);
        QCOMPARE(QDir(appDir.filePath(QStringLiteral("templates"))).entryList(QDir::Files), files);
    }

    // The window offers for comparison only the fields the user may see: a
    // field that a switched-off functional feature governs is not offered
    // (its values would be compared, and grouped, by the similarity query).
    void aFieldTheUserMayNotSeeIsNotOffered()
    {
        makeTheCounterparties();
        if (QTest::currentTestFailed())
            return;
        // The id is taken from the content metabase, which is also where the feature's row is
        // written.
        const QString field = one(u("SELECT f.id FROM s_content_meta.t_table_field f JOIN s_content_meta.t_table t "
                                    "ON t.id = f.table_id WHERE t.alias = 'КонтрагентыПроверки' AND f.alias = 'ИНН'"));
        QVERIFY(!field.isEmpty());
        // Opens a new window for each call, since the list of fields is filled when the alias is
        // set.
        auto offered = []() {
            DuplicateClassifierDialog dialog;
            dialog.setClassifierAlias(u("КонтрагентыПроверки"));
            QStringList texts;
            auto *box = dialog.findChild<QComboBox *>(QStringLiteral("cbFieldName"));
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
            return texts;
        };
        // The field has to be offered at first, or its absence later would say nothing about the
        // feature.
        QVERIFY2(offered().contains(u("ИНН")), qPrintable(offered().join(',')));
        // "Проверка орфографии" of the demo is off and uses no rights.
        QVERIFY(m_db.runSql(u("INSERT INTO s_content_meta.t_functional_feature_structure (module_id, "
                              "functional_feature_id, table_field_id, view_order) VALUES (2, 5411, %1, 9)")
                                .arg(field)));
        // The feature's row was written by SQL, so the metabase cache and the list of functional
        // features are both read again.
        objectHelper->clearObjectCaches();
        objectHelper->clearCache();
        objectHelper->prepareCache();
        objectDataHelper->loadFunctionalFeatures();
        // In a full run the storekeeper is still the user here, from the function before. Hiding
        // the field from the administrator shows that the feature is the cause and not a lacking
        // right.
        zvtest::actAsTheAdministrator();
        // The data unit of the dictionary was made while the field could be seen; it is deleted so
        // the next window gets one made under the new state.
        objectDataHelper->deleteObjectDataUnitsOfObject(
            objectHelper->getObjectByAlias(u("КонтрагентыПроверки"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))),
            true);
        const QStringList withFeature = offered();
        // The feature's row is removed and the features are loaded again before the check, so the
        // field can be seen by later functions whatever the outcome.
        QVERIFY(m_db.runSql(u("DELETE FROM s_content_meta.t_functional_feature_structure WHERE table_field_id = %1")
                                .arg(field)));
        objectDataHelper->loadFunctionalFeatures();
        securityHelper->refreshAccessInfo();
        // "Наименование" must still be offered: an empty list would satisfy the first half alone.
        QVERIFY2(!withFeature.contains(u("ИНН")) && withFeature.contains(u("Наименование")),
                 qPrintable(withFeature.join(',')));
    }

    // The merge writes the archive marks by their own statement, not through
    // the dictionary's data unit: that unit is the one an open list of the
    // dictionary shows, and refreshed with the archived record's code to
    // write it, the list kept that one record only.
    void theMergeLeavesTheDictionarysListAsItWas()
    {
        makeTheCounterparties();
        if (QTest::currentTestFailed())
            return;
        // The unit an open list of this dictionary would use; its number of records stands for
        // what the user sees.
        ObjectDataUnit *list = objectDataHelper->getContentDataUnitOnMetaAlias(u("Справочник.КонтрагентыПроверки"), true);
        QVERIFY(list);
        // Declared outside the block, so the rows can be put back between the merge and the check
        // of its result.
        bool merged = false;
        QStringList boxTexts;
        {
            DuplicateClassifierDialog dialog;
            Boxes boxes;
            dialog.setClassifierAlias(u("КонтрагентыПроверки"));
            auto *box = dialog.findChild<QComboBox *>(QStringLiteral("cbFieldName"));
            box->setCurrentIndex(box->findText(u("Наименование")));
            dialog.findChild<QSpinBox *>(QStringLiteral("sbValue"))->setValue(80);
            dialog.search();
            // Counted after the search and right before the merge, so any difference comes from
            // the merge alone.
            const int shown = list->getDataItemsCount();
            QVERIFY(dialog.findRecord(7322));
            // The duplicate is only archived here, not merged, which is enough to have the marks
            // written.
            dialog.findRecord(7322)->action = DuplicateClassifierDialog::actionArchive;
            merged = dialog.merge();
            boxTexts = boxes.infos + boxes.errors;
            QCOMPARE(list->getDataItemsCount(), shown);
            // A list that was empty both times would pass the comparison above, so the
            // classifier's positions must really be in it.
            QVERIFY(shown >= 3);
        }
        // Read before the marks are taken back, and compared only when the rows have been
        // restored.
        const QString archived =
            one(QStringLiteral("SELECT coalesce(is_archived::text, '-') FROM s_content.location_classifiers WHERE id = 7322"));
        QVERIFY(m_db.runSql(QStringLiteral(
            "UPDATE s_content.location_classifiers SET is_archived = NULL, end_date = NULL WHERE id = 7322;"
            "DELETE FROM s_content.dict_position_mapping;")));
        QVERIFY2(merged, qPrintable(boxTexts.join('|')));
        QCOMPARE(archived, QStringLiteral("true"));
    }

};

// Creates a QApplication, which the windows and editors of these functions need.
QTEST_MAIN(TestDbClassifierBuilder)
#include "tst_db_classifierbuilder.moc"
