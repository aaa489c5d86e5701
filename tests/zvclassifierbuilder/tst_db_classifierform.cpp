// The classifier made from its catalogue form, the form opened as the
// program opens it: the aliases and positions columns the creation writes
// into the classifier's field rows by their ids show in the form's field
// table at once (the form is read again), its rows left unchanged for the
// save; held as the form first read them, a later save of a line would
// write the old values back.

#include "classifierbuilderbusinesslogic.h"
#include "datasource/basedatasource.h"
#include "demowindows.h"
#include "guihelper.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "table/basetable.h"
#include <QToolBar>
#include "objecthelper.h"
#include "objectproperty.h"
#include "objects/objectholdingproperties.h"
#include "objects/objectwidget.h"
#include "parttable/parttablewidget.h"
#include "objectdatatestenv.h"
#include "platformtestenv.h"
#include "systemutils.h"
#include "testdatabase.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zvdemowindows;
typedef ObjectHelper::ObjectInfo ObjectInfo;

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The classifier's field rows: one without an alias, one whose alias is a
// name the dictionary keeps for itself, one with an alias of its own.
const char *fixture = R"SQL(
UPDATE s_service.access_role SET uuid = 'b0a1f37e-0001-4c1a-9a37-000000007301' WHERE id = 1;
UPDATE s_service.access_role SET uuid = 'b0a1f37e-0001-4c1a-9a37-000000007302' WHERE id = 2;
UPDATE s_meta.t_option SET default_value = 'b0a1f37e-0001-4c1a-9a37-000000007301' WHERE alias = 'ГруппаУправленияКлассификаторамиУУИД';
UPDATE s_meta.t_option SET default_value = 'b0a1f37e-0001-4c1a-9a37-000000007302' WHERE alias = 'ГруппаЧтенияКлассификаторовУУИД';
UPDATE s_content_meta.t_option o SET default_value = m.default_value FROM s_meta.t_option m WHERE m.id = o.id;
INSERT INTO s_content.dict_classifiers (id, name, full_name, metaview, data_table_alias, state, classifier_type) VALUES
    (7341, 'Арендаторы', 'Классификатор арендаторов', 'АрендаторыФормы', 'ПозицииКлассификаторов', 'Не создан', 1);
INSERT INTO s_content.part_classifier_base_fields (link, name, alias, field_group, placement, required, unique_key, is_view) VALUES
    (7341, 'Наименование', 'Наименование', 'Основные реквизиты', 'На форме и в списке', true, false, true);
INSERT INTO s_content.part_classifier_fields (id, link, name, alias, field_type, placement, field_group, required) VALUES
    (7341, 7341, 'ИНН', '', 'Строка', 'На форме и в списке', 'Реквизиты', false),
    (7342, 7341, 'Код', 'Код', 'Строка', 'На форме', 'Реквизиты', false),
    (7343, 7341, 'Адрес', 'Адрес', 'Строка', 'На форме', 'Реквизиты', false);
)SQL";

} // namespace

class TestDbClassifierForm : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase db;
    QTemporaryDir appDir;

    // The part table widget of the form whose rows are the part table's.
    static PartTableWidget *partOf(ObjectWidget *form, quint64 partTableId)
    {
        for (PartTableWidget *part : objectsOf<PartTableWidget>(form)) {
            if (part->getDataSource() && part->getDataSource()->getObjectInfo().objectId == partTableId)
                return part;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QVERIFY(appDir.isValid());
        QString error;
        QVERIFY2(startUp(db, this, &error), qPrintable(error));
        if (!guiHelper)
            guiHelper = new GuiHelper(nullptr);
        QVERIFY2(db.runSql(QString::fromUtf8(fixture), &error), qPrintable(error));
        // The item forms the creation writes go into a storage of the
        // test's own, which holds the catalogue's form and the demo's item
        // form they are made from.
        const QString demoTemplates = systemUtils->getTemplatesDir(1);
        QVERIFY(QDir().mkpath(appDir.filePath(QStringLiteral("templates"))));
        for (const QString &name : {u("ЭлементСправочника.gui"), u("ЭлементСправочника.КаталогКлассификаторов.gui")})
            QVERIFY(QFile::copy(demoTemplates + QLatin1Char('/') + name, appDir.filePath(u("templates/") + name)));
        zvtest::setDataDirs(systemUtils->getDataDir(0), appDir.path());
        objectHelper->clearObjectCaches();
        objectHelper->clearCache();
        objectHelper->prepareCache();
        objectDataHelper->prepareCache();
    }

    void cleanup() { closeForms(db); }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void theFormsFieldTableShowsWhatTheCreationWrote()
    {
        ObjectWidget *form = openRecord(table(u("КаталогКлассификаторов"), "dict_table"), 7341);
        QVERIFY(form);
        PartTableWidget *fields = partOf(form, 62302);
        QVERIFY(fields);
        ObjectDataUnit *unit = fields->getDataSource()->getObjectDataUnit();
        QVERIFY(unit);
        QCOMPARE(unit->getDataItemsCount(), 3);
        const auto rows = [unit]() {
            QStringList shown;
            for (int row = 0; row < unit->getDataItemsCount(); ++row) {
                QStringList cells{QString::number(unit->getObjectDataItem(row, 100).getId())};
                for (const QString &alias : {u("ПсевдонимПоля"), u("НаименованиеПоляПк")})
                    cells << unit->getObjectFieldValue(alias, row).toString();
                shown << cells.join(QLatin1Char('|'));
            }
            shown.sort();
            return shown;
        };
        QCOMPARE(rows(), (QStringList{u("7341||"), u("7342|Код|"), u("7343|Адрес|")}));

        ClassifierBuilderBusinessLogic logic(ObjectInfo(QStringLiteral("procedure")), ObjectInfo(QStringLiteral("procedures")));
        logic.executeOperation(QStringLiteral("GET"),
                               {ObjectPropertyPointer(new ObjectWidgetProperty(QStringLiteral("rootObjectWidget"), form)),
                                ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("rootObjectInfo"),
                                                                             ObjectInfo(QStringLiteral("dict_item"), 7341)))});
        QCOMPARE(logic.resultText(), QStringLiteral("SUCCESS"));

        // Row by row: alias and column, as stored and as the form holds them.
        const QStringList stored = db.query(QStringLiteral(
            "SELECT id || '|' || coalesce(alias, '') || '|' || coalesce(column_caption, '') FROM "
            "s_content.part_classifier_fields WHERE link = 7341 ORDER BY id"));
        QCOMPARE(stored.size(), 3);
        QVERIFY2(stored.first().startsWith(u("7341|ИНН|")), qPrintable(stored.first()));
        QVERIFY2(stored.at(1).startsWith(u("7342|Код_классификатора|")), qPrintable(stored.at(1)));
        QCOMPARE(rows(), stored);
        // Shown as they are stored: nothing of the table is left to save.
        QVERIFY(!fields->getDataSource()->getDataChanged());
    }
};

QTEST_MAIN(TestDbClassifierForm)
#include "tst_db_classifierform.moc"
