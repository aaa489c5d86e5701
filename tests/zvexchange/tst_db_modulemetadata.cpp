// Module metadata between two demo databases: A's module loaded, written to
// a module file and read back unchanged; compared with B's copy and applied
// to B by uuid (new rows get B's ids, links follow them); a file whose
// declared sizes lie is refused; rows that wait for each other end the
// update with a rollback instead of looping.
#include "modulemetadata.h"

#include "dbutils.h"
#include "metaexchangefixture.h"
#include "objectdatatestenv.h"

#include "systemutils.h"
#include "tablelock.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace metaexchangetest;
using metadata::MetadataModel;
using metadata::ModuleComparator;

namespace {

QSharedPointer<MetadataModel> load(qulonglong module)
{
    metadata::MetadataLoader loader;
    if (!loader.loadModel(module, QStringLiteral("7"), true, true))
        return {};
    return loader.getModel();
}

QSharedPointer<MetadataModel> throughFile(const QSharedPointer<MetadataModel> &model, const QString &path,
                                          QString *error)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    *error = metadata::MetadataSerializer::serialize(model, out);
    out.close();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QSharedPointer<MetadataModel> back;
    *error += metadata::MetadataSerializer::deserialize(back, in);
    return back;
}

// The reader's answer for a module file of the given text, written at path
// (a text naming the step when the test cannot write or read the file).
QString readModuleFile(const QString &path, const QByteArray &text, QSharedPointer<MetadataModel> &model)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() || !out.flush())
        return QStringLiteral("the test could not write ") + path;
    out.close();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("the test could not read ") + path;
    return metadata::MetadataSerializer::deserialize(model, in);
}

// "table:uuid=action" of every action of the list, sorted.
QStringList actionsByUuid(const QSharedPointer<QList<ModuleComparator::ItemAction>> &actions)
{
    QStringList result;
    for (const ModuleComparator::ItemAction &action : *actions)
        result.append(action.entity->name + QLatin1Char(':') +
                      action.entity->elements.value(QStringLiteral("uuid")).value(action.index) + QLatin1Char('=') +
                      QString::number(action.action));
    result.sort();
    return result;
}

QStringList listed(const QMap<QString, int> &map)
{
    QStringList result;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        result.append(it.key() + QLatin1Char('=') + QString::number(it.value()));
    return result;
}

// The rows of module 50 by uuid, without their ids, links given as uuids.
QStringList moduleRows(zvtest::TestDatabase &db)
{
    return db.query(QStringLiteral(
        "SELECT 't_table:' || t.uuid || ':' || t.alias || ':' || t.name_full || ':' || coalesce(lf.uuid, '-') FROM "
        "s_meta.t_table t LEFT JOIN s_meta.t_table_field lf ON lf.id = t.link_field_id JOIN s_meta.t_module m ON "
        "m.id = t.module_id WHERE m.name_short = 'stock2' "
        "UNION ALL SELECT 't_table_field:' || f.uuid || ':' || f.alias || ':' || f.name_full || ':' || t.uuid || ':' "
        "|| ty.uuid FROM s_meta.t_table_field f JOIN s_meta.t_table t ON t.id = f.table_id JOIN s_meta.t_type ty ON "
        "ty.id = f.type_id JOIN s_meta.t_module m ON m.id = f.module_id WHERE m.name_short = 'stock2' "
        "UNION ALL SELECT 't_type:' || ty.uuid || ':' || ty.alias || ':' || t.uuid FROM s_meta.t_type ty JOIN "
        "s_meta.t_table t ON t.id = ty.table_id JOIN s_meta.t_module m ON m.id = ty.module_id WHERE m.name_short = "
        "'stock2' "
        "UNION ALL SELECT 't_module:' || m.uuid || ':' || p.uuid FROM s_meta.t_module m JOIN s_meta.t_module p ON "
        "p.id = m.module_id WHERE m.name_short = 'stock2' ORDER BY 1"));
}

} // namespace

class TestModuleMetadataDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loaderAndFileRoundTrip();
    void lyingSizeIsRefused_data();
    void lyingSizeIsRefused();
    void aFieldValueThatIsNoBase64IsRefused_data();
    void aFieldValueThatIsNoBase64IsRefused();
    void cellsBoundedByTheValues_data();
    void cellsBoundedByTheValues();
    void filesOfAnotherLayoutReadByElements_data();
    void filesOfAnotherLayoutReadByElements();
    void comparatorBringsTheModuleIntoB();
    void theModuleRowIsTheModulesOwn();
    void waitingRowsEndWithRollback();
    void waitDialogOnEveryPath();
    void everyControlCharacterTravelsInTheFile();
    void aRowWrittenMeanwhileIsUpdated();
    void aCatalogueThatCannotBeReadFailsTheLoad_data();
    void aCatalogueThatCannotBeReadFailsTheLoad();

private:
    zvtest::TestDatabase a{QStringLiteral("zvmmda")};
    zvtest::TestDatabase b{QStringLiteral("zvmmdb")};
    QTemporaryDir dir;
};

void TestModuleMetadataDb::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x001f0000);
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(prepareDatabases(a, b, &error), qPrintable(error));
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
}

void TestModuleMetadataDb::loaderAndFileRoundTrip()
{
    QString error;
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    const QSharedPointer<MetadataModel> model = load(50);
    QVERIFY(model);
    QCOMPARE(model->moduleId, QStringLiteral("50"));
    const metadata::MetadataEntity &tables = model->entities[QStringLiteral("t_table")];
    QCOMPARE(tables.size, 2);
    QCOMPARE(model->entities[QStringLiteral("t_table_field")].size, 4);
    QCOMPARE(model->entities[QStringLiteral("t_module")].size, 1);
    // Without the references too the module's "t_module" row is its own,
    // also for a module that names no module (a row of "t_module" belongs
    // to the module whose id it carries, not to the one its "module_id"
    // names).
    QVERIFY(a.runSql(QStringLiteral("UPDATE s_meta.t_module SET module_id = NULL WHERE id = 50")));
    metadata::MetadataLoader own;
    const bool ownLoaded = own.loadModel(50, QStringLiteral("7"), false, false);
    QVERIFY(a.runSql(QStringLiteral("UPDATE s_meta.t_module SET module_id = 50 WHERE id = 50")));
    QVERIFY(ownLoaded);
    QCOMPARE(own.getModel()->entities.value(QStringLiteral("t_module")).elements.value(QStringLiteral("id")),
             QVector<QString>{QStringLiteral("50")});
    // One level of references: the string type of the name field (another
    // module's row) and the table types (a table outside the module tables).
    QVERIFY(model->entities[QStringLiteral("t_type")].findRow(QStringLiteral("id"), QStringLiteral("11")) >= 0);
    QVERIFY(model->entities[QStringLiteral("t_table_type")].findRow(QStringLiteral("id"), QStringLiteral("4")) >= 0);
    QCOMPARE(tables.items.value(QStringLiteral("link_field_id")), QStringLiteral("bigint"));
    bool keyFound = false;
    for (const metadata::MetadataForeignKey &key : tables.fks)
        keyFound = keyFound || (key.elementName == QLatin1String("link_field_id") &&
                                key.foreignTable == QLatin1String("t_table_field"));
    QVERIFY(keyFound);
    const int cells = tables.findRow(QStringLiteral("id"), QStringLiteral("5001"));
    QVERIFY(tables.elements[QStringLiteral("link_field_id")].at(cells).isNull());

    const QSharedPointer<MetadataModel> back =
        throughFile(model, dir.filePath(QStringLiteral("module.xml")), &error);
    QVERIFY2(back && error.isEmpty(), qPrintable(error));
    QCOMPARE(back->moduleId, model->moduleId);
    QCOMPARE(back->version, QStringLiteral("7"));
    for (auto it = model->entities.constBegin(); it != model->entities.constEnd(); ++it) {
        if (it->size == 0) {
            QVERIFY(!back->entities.contains(it.key()));
            continue;
        }
        const metadata::MetadataEntity &copy = back->entities[it.key()];
        QCOMPARE(copy.size, it->size);
        QCOMPARE(copy.items, it->items);
        QCOMPARE(copy.fks.size(), it->fks.size());
        for (auto column = it->elements.constBegin(); column != it->elements.constEnd(); ++column) {
            bool allNull = true;
            for (const QString &value : *column)
                allNull = allNull && value.isNull();
            if (allNull) { // a column without any value is not written
                QVERIFY(!copy.elements.contains(column.key()));
                continue;
            }
            const QVector<QString> &values = copy.elements[column.key()];
            QCOMPARE(values, *column);
            for (int row = 0; row < values.size(); ++row)
                QCOMPARE(values.at(row).isNull(), column->at(row).isNull());
        }
    }
}

void TestModuleMetadataDb::lyingSizeIsRefused_data()
{
    QTest::addColumn<QString>("elements");
    QTest::addColumn<bool>("accepted");
    const QString two = QStringLiteral("<element index=\"0\"><field name=\"uuid\">a</field></element>"
                                       "<element index=\"1\"><field name=\"uuid\">b</field></element>");
    QTest::newRow("as declared") << QStringLiteral("<elements size=\"2\">%1</elements>").arg(two) << true;
    QTest::newRow("negative") << QStringLiteral("<elements size=\"-1\">%1</elements>").arg(two) << false;
    QTest::newRow("above the cap") << QStringLiteral("<elements size=\"99999999999\">%1</elements>").arg(two) << false;
    QTest::newRow("more rows than declared") << QStringLiteral("<elements size=\"1\">%1</elements>").arg(two) << false;
    QTest::newRow("fewer rows than declared") << QStringLiteral("<elements size=\"5\">%1</elements>").arg(two) << false;
    QTest::newRow("not a number") << QStringLiteral("<elements size=\"two\">%1</elements>").arg(two) << false;
    QTest::newRow("missing") << QStringLiteral("<elements>%1</elements>").arg(two) << false;
    // About 8 KB declaring ten million rows of 150 columns: room for them
    // all would be some twelve gigabytes.
    QString wide = QStringLiteral("<element index=\"0\">");
    for (int i = 0; i < 150; ++i)
        wide += QStringLiteral("<field name=\"c%1\">v</field>").arg(i);
    wide += QStringLiteral("</element>");
    QTest::newRow("ten million declared, one given")
        << QStringLiteral("<elements size=\"10000000\">%1</elements>").arg(wide) << false;
}

void TestModuleMetadataDb::lyingSizeIsRefused()
{
    QFETCH(QString, elements);
    QFETCH(bool, accepted);
    auto kept = QSharedPointer<MetadataModel>::create();
    QSharedPointer<MetadataModel> model = kept;
    const QString error = readModuleFile(
        dir.filePath(QStringLiteral("lying.xml")),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><metadata moduleId=\"3\" version=\"1\">"
                       "<metadataEntity name=\"t_x\">%1</metadataEntity></metadata>")
            .arg(elements)
            .toUtf8(),
        model);
    if (accepted) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(model->entities[QStringLiteral("t_x")].size, 2);
        QCOMPARE(model->entities[QStringLiteral("t_x")].elements[QStringLiteral("uuid")],
                 (QVector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    } else {
        QCOMPARE(error, QStringLiteral("Ошибка чтения количества элементов объекта метабазы t_x."));
        QCOMPARE(model, kept);
    }
}

void TestModuleMetadataDb::aFieldValueThatIsNoBase64IsRefused_data()
{
    QTest::addColumn<QString>("base64");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("in lines") << QStringLiteral("\n  0KHQsNGF0LDR\n  gD4/fg==\n") << true;
    QTest::newRow("base64url") << QStringLiteral("0KHQsNGF0LDRgD4_fg==") << false;
    QTest::newRow("a stray letter") << QStringLiteral("0KHQsNGF0LDRgD4*/fg==") << false;
    QTest::newRow("cut inside a letter") << QStringLiteral("0KHQsNGF0LDR") << false;
}

// A field value in Base64 (the writer's form for a text XML cannot carry)
// that is not whole Base64 refuses the file, naming the object and the
// field, and the model stays: decoded leniently it was another text.
void TestModuleMetadataDb::aFieldValueThatIsNoBase64IsRefused()
{
    QFETCH(QString, base64);
    QFETCH(bool, accepted);
    auto kept = QSharedPointer<MetadataModel>::create();
    QSharedPointer<MetadataModel> model = kept;
    const QString error = readModuleFile(
        dir.filePath(QStringLiteral("base64.xml")),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><metadata moduleId=\"3\" version=\"1\">"
                       "<metadataEntity name=\"t_x\"><elements size=\"1\"><element index=\"0\">"
                       "<field name=\"uuid\">a</field><field name=\"name\" base64=\"1\">%1</field>"
                       "</element></elements></metadataEntity></metadata>")
            .arg(base64)
            .toUtf8(),
        model);
    if (accepted) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(model->entities[QStringLiteral("t_x")].elements[QStringLiteral("name")],
                 QVector<QString>{QStringLiteral("Сахар>?~")});
    } else {
        QCOMPARE(error, QStringLiteral("Ошибка чтения объекта метабазы t_x: значение поля name не читается как Base64."));
        QCOMPARE(model, kept);
    }
}

// Every column of an entity has room for every row, so rows that each name
// a column of their own cost columns times rows (20,000 of them, 0.97 MB,
// took 3.5 GB): such a file is refused; a wide entity whose columns the
// rows mostly fill, and one sparse column beside them, still read.
void TestModuleMetadataDb::cellsBoundedByTheValues_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns"); // filled in every row
    QTest::addColumn<bool>("ownColumnEach");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("5,000 rows, a column each") << 5000 << 0 << true << false;
    QTest::newRow("5,000 rows, a column each beside two") << 5000 << 2 << true << false;
    QTest::newRow("5,000 rows of 40 columns") << 5000 << 40 << false << true;
    QTest::newRow("500 rows, a column each beside 10") << 500 << 10 << true << true;
}

void TestModuleMetadataDb::cellsBoundedByTheValues()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(bool, ownColumnEach);
    QFETCH(bool, accepted);
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><metadata moduleId=\"3\" version=\"1\">"
                      "<metadataEntity name=\"t_x\"><elements size=\"" + QByteArray::number(rows) + "\">";
    for (int row = 0; row < rows; ++row) {
        text += "<element index=\"" + QByteArray::number(row) + "\">";
        for (int c = 0; c < columns; ++c)
            text += "<field name=\"c" + QByteArray::number(c) + "\">v</field>";
        if (ownColumnEach)
            text += "<field name=\"own" + QByteArray::number(row) + "\">v</field>";
        text += "</element>";
    }
    text += "</elements></metadataEntity></metadata>";
    QSharedPointer<MetadataModel> model;
    const QString error = readModuleFile(dir.filePath(QStringLiteral("wide.xml")), text, model);
    if (!accepted) {
        QCOMPARE(error, QStringLiteral("Ошибка чтения объекта метабазы t_x: столбцов больше, чем позволяют значения "
                                       "файла."));
        QVERIFY(!model);
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const metadata::MetadataEntity &entity = model->entities[QStringLiteral("t_x")];
    QCOMPARE(entity.size, rows);
    QCOMPARE(entity.elements.size(), columns + (ownColumnEach ? rows : 0));
    if (ownColumnEach) {
        QCOMPARE(entity.elements.value(QStringLiteral("own7")).value(7), QStringLiteral("v"));
        QVERIFY(entity.elements.value(QStringLiteral("own7")).value(8).isNull());
    }
}

// The reader goes by elements, not by the tokens of the writer's layout: a
// file without indentation loses no field after an empty one, an unknown
// child of an entity is passed over and the rows after it read, and an
// entity the file gives twice keeps the rows of both (none overwritten by
// a later row of the same number).
void TestModuleMetadataDb::filesOfAnotherLayoutReadByElements_data()
{
    QTest::addColumn<QString>("entities");
    QTest::addColumn<QString>("entity");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("b");
    const QString one = QStringLiteral("<metadataEntity name=\"%1\">%2<elements size=\"1\"><element index=\"0\">"
                                       "%3</element></elements></metadataEntity>");
    QTest::newRow("a field right after an empty one")
        << one.arg(QStringLiteral("t_x"), QString(), QStringLiteral("<field name=\"a\"></field><field name=\"b\">B</field>"))
        << "t_x" << 1 << QStringList{QStringLiteral("B")};
    QTest::newRow("an unknown child of the entity")
        << one.arg(QStringLiteral("t_y"), QStringLiteral("<other/>"), QStringLiteral("<field name=\"b\">B</field>"))
        << "t_y" << 1 << QStringList{QStringLiteral("B")};
    QTest::newRow("an entity given twice")
        << one.arg(QStringLiteral("t_x"), QString(), QStringLiteral("<field name=\"b\">B</field>")) +
               one.arg(QStringLiteral("t_x"), QString(), QStringLiteral("<field name=\"b\">B2</field>"))
        << "t_x" << 2 << QStringList{QStringLiteral("B"), QStringLiteral("B2")};
}

void TestModuleMetadataDb::filesOfAnotherLayoutReadByElements()
{
    QFETCH(QString, entities);
    QFETCH(QString, entity);
    QFETCH(int, size);
    QFETCH(QStringList, b);
    QSharedPointer<MetadataModel> model;
    const QString error = readModuleFile(
        dir.filePath(QStringLiteral("layout.xml")),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><metadata moduleId=\"3\" version=\"1\">%1</metadata>")
            .arg(entities)
            .toUtf8(),
        model);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(model);
    QVERIFY(model->entities.contains(entity));
    const metadata::MetadataEntity &read = model->entities[entity];
    QCOMPARE(read.size, size);
    QCOMPARE(QStringList(read.elements.value(QStringLiteral("b")).toList()), b);
    // An empty field is an empty value, not none.
    if (read.elements.contains(QStringLiteral("a"))) {
        QVERIFY(!read.elements.value(QStringLiteral("a")).value(0).isNull());
        QVERIFY(read.elements.value(QStringLiteral("a")).value(0).isEmpty());
    }
}

void TestModuleMetadataDb::comparatorBringsTheModuleIntoB()
{
    QString error;
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    QSharedPointer<MetadataModel> incoming =
        throughFile(load(50), dir.filePath(QStringLiteral("a.xml")), &error);
    QVERIFY2(incoming && error.isEmpty(), qPrintable(error));

    QVERIFY2(zvtest::openObjectDataDatabase(b.name(), &error), qPrintable(error));
    QSharedPointer<MetadataModel> current = load(50);
    QVERIFY(current);
    auto actions = ModuleComparator::compare(current, incoming, QStringLiteral("uuid"));
    QVERIFY(actions);
    QMap<QString, int> expected;
    for (const QString &row : a.query(QStringLiteral(
             "SELECT 't_table:' || uuid FROM s_meta.t_table WHERE module_id = 50 UNION ALL SELECT 't_table_field:' || "
             "uuid FROM s_meta.t_table_field WHERE module_id = 50 UNION ALL SELECT 't_type:' || uuid FROM s_meta.t_type "
             "WHERE module_id = 50 UNION ALL SELECT 't_module:' || uuid FROM s_meta.t_module WHERE id = 50")))
        expected.insert(row, 1);
    QCOMPARE(expected.size(), 8);
    QCOMPARE(actionsByUuid(actions), listed(expected));
    QVERIFY(ModuleComparator::updateModel(current, incoming, actions));
    QVERIFY(actions->isEmpty());
    QCOMPARE(moduleRows(b), moduleRows(a));
    QCOMPARE(moduleRows(b).size(), 8);
    // B's own ids in the links, not A's.
    QVERIFY(b.query(QStringLiteral("SELECT id FROM s_meta.t_table WHERE alias = 'Ячейки'")).value(0) !=
            QLatin1String("5001"));

    // A changes a field and drops another: every row present on both sides
    // is an update, the dropped one exactly the delete.
    const QString dropped = uuidOf(a, QStringLiteral("t_table_field"), 5201);
    QVERIFY2(a.runSql(QStringLiteral("UPDATE s_meta.t_table_field SET name_full = 'Товар в ячейке' WHERE id = 5204; "
                                     "DELETE FROM s_meta.t_table_field WHERE id = 5201;"),
                      &error),
             qPrintable(error));
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    incoming = throughFile(load(50), dir.filePath(QStringLiteral("a2.xml")), &error);
    QVERIFY2(incoming && error.isEmpty(), qPrintable(error));
    QVERIFY2(zvtest::openObjectDataDatabase(b.name(), &error), qPrintable(error));
    // B's id of the module is its own.
    const QString moduleInB = b.query(QStringLiteral("SELECT id FROM s_meta.t_module WHERE uuid = '%1'")
                                          .arg(uuidOf(a, QStringLiteral("t_module"), 50)))
                                  .value(0);
    QVERIFY(moduleInB != QLatin1String("50"));
    current = load(moduleInB.toULongLong());
    actions = ModuleComparator::compare(current, incoming, QStringLiteral("uuid"));
    expected.remove(QStringLiteral("t_table_field:") + dropped);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        it.value() = 2;
    expected.insert(QStringLiteral("t_table_field:") + dropped, 3);
    QCOMPARE(actionsByUuid(actions), listed(expected));
    QVERIFY(ModuleComparator::updateModel(current, incoming, actions));
    QCOMPARE(moduleRows(b), moduleRows(a));
    QCOMPARE(b.query(QStringLiteral("SELECT count(*) FROM s_meta.t_table_field WHERE uuid = '%1'").arg(dropped)),
             QStringList{QStringLiteral("0")});
}

// The "t_module" row of a module belongs to the module whose id it
// carries, also when it names no module (or a parent): the comparator
// takes it for the module as the loader does, so the module's rows do not
// arrive in a database that lacks the module.
void TestModuleMetadataDb::theModuleRowIsTheModulesOwn()
{
    QString error;
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    QVERIFY(a.runSql(QStringLiteral("UPDATE s_meta.t_module SET module_id = NULL WHERE id = 50")));
    const QSharedPointer<MetadataModel> incoming = load(50);
    QVERIFY(a.runSql(QStringLiteral("UPDATE s_meta.t_module SET module_id = 50 WHERE id = 50")));
    QVERIFY(incoming);
    auto empty = QSharedPointer<MetadataModel>::create();
    empty->moduleId = QStringLiteral("50");
    const auto actions = ModuleComparator::compare(empty, incoming, QStringLiteral("uuid"));
    QVERIFY(actions);
    QVERIFY2(actionsByUuid(actions).contains(QStringLiteral("t_module:") + uuidOf(a, QStringLiteral("t_module"), 50) +
                                             QStringLiteral("=1")),
             qPrintable(actionsByUuid(actions).join(QLatin1Char(' '))));
}

void TestModuleMetadataDb::waitingRowsEndWithRollback()
{
    QString error;
    QVERIFY2(zvtest::openObjectDataDatabase(b.name(), &error), qPrintable(error));
    // A new module whose two field groups name each other as their table:
    // neither can be written before the other, and the column may not stay
    // empty.
    auto incoming = QSharedPointer<MetadataModel>::create();
    incoming->moduleId = QStringLiteral("77");
    metadata::MetadataEntity &module = incoming->entities[QStringLiteral("t_module")];
    module.name = QStringLiteral("t_module");
    module.size = 1;
    module.elements[QStringLiteral("id")] = {QStringLiteral("77")};
    module.elements[QStringLiteral("uuid")] = {QStringLiteral("cycle-module")};
    module.elements[QStringLiteral("name_short")] = {QStringLiteral("cycle")};
    metadata::MetadataEntity &groups = incoming->entities[QStringLiteral("t_table_field_group")];
    groups.name = QStringLiteral("t_table_field_group");
    groups.size = 2;
    groups.elements[QStringLiteral("id")] = {QStringLiteral("1"), QStringLiteral("2")};
    groups.elements[QStringLiteral("uuid")] = {QStringLiteral("cycle-g1"), QStringLiteral("cycle-g2")};
    groups.elements[QStringLiteral("module_id")] = {QStringLiteral("77"), QStringLiteral("77")};
    groups.elements[QStringLiteral("name_short")] = {QStringLiteral("g1"), QStringLiteral("g2")};
    groups.elements[QStringLiteral("table_id")] = {QStringLiteral("2"), QStringLiteral("1")};
    groups.fks.append(metadata::MetadataForeignKey{QStringLiteral("table_id"), QStringLiteral("t_table_field_group"),
                                                   QStringLiteral("id")});
    auto current = QSharedPointer<MetadataModel>::create();
    current->moduleId = QStringLiteral("77");
    auto actions = ModuleComparator::compare(current, incoming, QStringLiteral("uuid"));
    QCOMPARE(actions->size(), 3);
    QVERIFY(!ModuleComparator::updateModel(current, incoming, actions));
    QVERIFY(!actions->isEmpty());
    QCOMPARE(actions->first().entity->name, QStringLiteral("t_table_field_group"));
    // The module row written before the failure is gone with it.
    QCOMPARE(b.query(QStringLiteral("SELECT count(*) FROM s_meta.t_module WHERE uuid = 'cycle-module'")),
             QStringList{QStringLiteral("0")});
}

// A file pass shows the wait dialog once and hides it once, also when it
// ends early; the writer's detailed progress names each entity. A file that
// cannot take the module is an error, not a written module.
void TestModuleMetadataDb::waitDialogOnEveryPath()
{
    QString error;
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    const QSharedPointer<MetadataModel> model = load(50);
    QVERIFY(model);
    QSignalSpy shown(systemUtils, &SystemUtils::showWaitDialogInGui);
    QSignalSpy hidden(systemUtils, &SystemUtils::hideWaitDialogInGui);
    QSignalSpy detailed(systemUtils, &SystemUtils::setupWaitDialogDetailedProgressInGui);

    QSharedPointer<MetadataModel> back = throughFile(model, dir.filePath(QStringLiteral("shown.xml")), &error);
    QVERIFY2(back && error.isEmpty(), qPrintable(error));
    QCOMPARE(shown.count(), 2);
    QCOMPARE(hidden.count(), 2);
    QStringList texts;
    for (const QList<QVariant> &call : detailed)
        texts.append(call.at(0).toString());
    QVERIFY2(texts.contains(QStringLiteral("Запись объекта метаданных: t_table")), qPrintable(texts.join('|')));

    // Refused while reading: the dialog still goes.
    const QString path = dir.filePath(QStringLiteral("doctype.xml"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write("<?xml version=\"1.0\"?><!DOCTYPE metadata [<!ENTITY e \"x\">]><metadata>&e;</metadata>");
    out.close();
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QVERIFY(!metadata::MetadataSerializer::deserialize(back, in).isEmpty());
    QCOMPARE(shown.count(), 3);
    QCOMPARE(hidden.count(), 3);

    // A device that takes nothing.
    QFile full(QStringLiteral("/dev/full"));
    if (full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = metadata::MetadataSerializer::serialize(model, full);
        QVERIFY2(error.startsWith(QStringLiteral("Ошибка записи файла метаданных /dev/full")), qPrintable(error));
        QCOMPARE(hidden.count(), 4);
    }
}

// A module's texts come back from its file as they were: every C0 control
// character (the writer left them out), a script's CR LF and a lone CR (a
// reader made them LF: the script changed on every transfer), the file
// still read by an XML reader.
void TestModuleMetadataDb::everyControlCharacterTravelsInTheFile()
{
    QString error;
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    const QSharedPointer<MetadataModel> model = load(50);
    QVERIFY(model);
    metadata::MetadataEntity &tables = model->entities[QStringLiteral("t_table")];
    const int cells = tables.findRow(QStringLiteral("id"), QStringLiteral("5001"));
    const int content = tables.findRow(QStringLiteral("id"), QStringLiteral("5002"));
    QVERIFY(cells >= 0 && content >= 0);
    QString controls = QStringLiteral("Ячейки");
    for (ushort c = 0; c < 0x20; ++c)
        controls += QChar(c);
    const QString script = QStringLiteral("var a = 1;\r\nvar b = 2;\r\n\rконец\n");
    tables.elements[QStringLiteral("name_full")][cells] = controls;
    tables.elements[QStringLiteral("name_full")][content] = script;
    const QString path = dir.filePath(QStringLiteral("controls.xml"));
    const QSharedPointer<MetadataModel> back = throughFile(model, path, &error);
    QVERIFY2(back && error.isEmpty(), qPrintable(error));
    const metadata::MetadataEntity &copy = back->entities[QStringLiteral("t_table")];
    QCOMPARE(copy.elements.value(QStringLiteral("name_full")).value(copy.findRow(QStringLiteral("id"), QStringLiteral("5001"))),
             controls);
    QCOMPARE(copy.elements.value(QStringLiteral("name_full")).value(copy.findRow(QStringLiteral("id"), QStringLiteral("5002"))),
             script);
    // The script stays readable in the file: its CRs are references.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("var a = 1;&#13;\nvar b = 2;"));
}

// The list says "insert" for a row B lacked when it was read; another
// transfer writes that row into B before the list is applied: the row is
// found by its uuid and written over, not added a second time (the
// metabase keeps no unique uuid but the modules').
void TestModuleMetadataDb::aRowWrittenMeanwhileIsUpdated()
{
    QString error;
    QVERIFY2(zvtest::openObjectDataDatabase(b.name(), &error), qPrintable(error));
    const QString uuid = QStringLiteral("meanwhile-option");
    const auto cleanup = qScopeGuard([&] { b.runSql(QStringLiteral("DELETE FROM s_meta.t_option WHERE uuid = '%1'").arg(uuid)); });
    auto incoming = QSharedPointer<MetadataModel>::create();
    incoming->moduleId = QStringLiteral("0");
    metadata::MetadataEntity &options = incoming->entities[QStringLiteral("t_option")];
    options.name = QStringLiteral("t_option");
    options.size = 1;
    options.elements[QStringLiteral("id")] = {QStringLiteral("9001")};
    options.elements[QStringLiteral("uuid")] = {uuid};
    options.elements[QStringLiteral("alias")] = {QStringLiteral("ОпцияПеренесённая")};
    options.elements[QStringLiteral("name_full")] = {QStringLiteral("from the file")};
    auto current = QSharedPointer<MetadataModel>::create();
    current->moduleId = QStringLiteral("0");
    auto actions = ModuleComparator::compare(current, incoming, QStringLiteral("uuid"));
    QCOMPARE(actionsByUuid(actions), QStringList{QStringLiteral("t_option:") + uuid + QStringLiteral("=1")});
    QVERIFY2(b.runSql(QStringLiteral("INSERT INTO s_meta.t_option (uuid, alias, name_full) VALUES ('%1', "
                                     "'ОпцияПеренесённая', 'meanwhile')")
                          .arg(uuid),
                      &error),
             qPrintable(error));
    QVERIFY(ModuleComparator::updateModel(current, incoming, actions));
    QCOMPARE(b.query(QStringLiteral("SELECT name_full FROM s_meta.t_option WHERE uuid = '%1'").arg(uuid)),
             QStringList{QStringLiteral("from the file")});
}

// Another session holds the catalogue the loader finds the module's tables
// in longer than the load waits: the load fails and the loader keeps the
// model it had. The list of tables read as empty, and the load answered
// true with a model of no rows, which the comparator took for a module
// whose every row was dropped.
void TestModuleMetadataDb::aCatalogueThatCannotBeReadFailsTheLoad_data()
{
    QTest::addColumn<bool>("withDependencies");
    QTest::newRow("the module's rows") << false;
    QTest::newRow("with the rows they name") << true;
}

void TestModuleMetadataDb::aCatalogueThatCannotBeReadFailsTheLoad()
{
    QFETCH(bool, withDependencies);
    QString error;
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    metadata::MetadataLoader loader;
    // A session that has read the catalogue before, as a program's has.
    QVERIFY(loader.loadModel(50, QStringLiteral("7"), withDependencies, false));
    const QSharedPointer<MetadataModel> earlier = loader.getModel();
    QVERIFY(earlier && earlier->entities.value(QStringLiteral("t_table")).size == 2);
    bool loaded = true;
    {
        zvtest::TableLock lock(a.name(), QStringLiteral("pg_catalog.pg_constraint"));
        QVERIFY2(lock.held(), qPrintable(lock.error()));
        QVERIFY(dbUtils->execQuery(QStringLiteral("SET statement_timeout = '300ms'"), nullptr, true));
        const auto reset = qScopeGuard([] { dbUtils->execQuery(QStringLiteral("RESET statement_timeout"), nullptr, true); });
        loaded = loader.loadModel(50, QStringLiteral("7"), withDependencies, false);
    }
    QVERIFY(!loaded);
    QCOMPARE(loader.getModel(), earlier);
}

QTEST_MAIN(TestModuleMetadataDb)
#include "tst_db_modulemetadata.moc"
