// The template executor on the demo database, offline: the demo's stock
// workbook of a store written to the given path with the template's suffix,
// no window, the user's saved title applied (the store parameter never
// replaced), and a refused template type reported as a failure.

#include "templatefillerprocedurebusinesslogic.h"

#include "objectdatatestenv.h"
#include "objectproperty.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "zip.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

// Each test builds a property list, runs one or more "GET" operations and judges them from
// outside: lastFileName() is empty after a stopped run, currentRequests() holds the executed
// request instances, and the file on disk is read back by Python. The tests share one database, so
// rows added by one can be seen by the next unless removed. The saved title for store 2 stays
// behind, which is why later tests compare only the end of the title.
class TestDbTemplateExecutor : public QObject
{
    Q_OBJECT

    zvtest::TestDatabase m_db;
    // Receives the text of a failed database call so that the QVERIFY2 around it can print it.
    QString m_error;

    // Builds one entry of the list that executeOperation() takes. Tests also use it to put a
    // changed entry in place of one that properties() made, so the name must match the replaced
    // one exactly.
    static ObjectPropertyPointer value(const QString &name, const QVariant &v)
    {
        auto *property = new ObjectQVariantProperty(name, v);
        property->privateProperty = true;
        return ObjectPropertyPointer(property);
    }

    // Reads a template's stored requests into the form the "requestsList" property carries. Row
    // order by id is kept, and the request tree test depends on it when it addresses instances by
    // index.
    QVariantList requestsOf(quint64 templateId)
    {
        // The five columns are joined into one string per row and split again below. This holds
        // only while no query text contains "|" and none of the columns is NULL: in SQL a NULL
        // operand makes the whole concatenation NULL, and parts.at(4) needs five parts.
        QVariantList requests;
        for (const QString &row : m_db.query(QStringLiteral(
                 "SELECT query_alias || '|' || is_head || '|' || query_text || '|' || head_alias || '|' || head_key_alias "
                 "FROM s_content.dict_print_template_queries WHERE template_id = %1 ORDER BY id").arg(templateId))) {
            // A boolean concatenated with text becomes "true" or "false" in PostgreSQL, not "t" or
            // "f", so is_head is compared with "true".
            const QStringList parts = row.split(QLatin1Char('|'));
            requests.append(QVariantMap{{"alias", parts.at(0)}, {"is_head", parts.at(1) == QLatin1String("true")},
                                        {"text", parts.at(2)}, {"alias_head", parts.at(3)},
                                        {"alias_key_head", parts.at(4)}, {"current_row", 0}});
        }
        return requests;
    }

    // The properties "Печать" passes for the demo template of a store.
    ObjectPropertyList properties(quint64 store, const QString &target, quint64 type = 1)
    {
        // The same number, 6701, selects both the template's requests here and its uploaded
        // workbook in "uploadId" below. A test that wants other requests or another workbook swaps
        // just that entry of the returned list.
        const QVariantList requests = requestsOf(6701);
        // A param_type has three parts between "#" marks: the type, the value and a JSON object of
        // options. For store 2 the first becomes "СсылкаНаСклады#2#{}". The alias is the name a
        // request text uses, as in "#Документ".
        const QVariantList params{
            QVariantMap{{"alias", "Документ"}, {"name", "Склад"}, {"param_type", QStringLiteral("СсылкаНаСклады#%1#{}").arg(store)},
                        {"default_view", "Склад"}},
            QVariantMap{{"alias", "Заголовок"}, {"name", "Заголовок"},
                        {"param_type", "КраткоеНаименование#Остатки склада#{}"}, {"default_view", "Остатки склада"}}};
        // "offlineMode" together with "offlineFileName" is what lets the run go from start to
        // finished document without the dialog. The target may come with or without a suffix;
        // tests use both forms.
        return {value("currentObjectId", QVariant::fromValue<quint64>(store)), value("objectTableAlias", "Склады"),
                value("uploadId", QVariant::fromValue<quint64>(6701)), value("templateTypeId", QVariant::fromValue<quint64>(type)),
                value("requestsList", requests), value("paramsList", params), value("offlineMode", true),
                value("offlineFileName", target)};
    }

    // Reads cell A1 of the first sheet with openpyxl, so the workbook is checked by a reader
    // independent of the filler. If Python or openpyxl cannot run, standard output is empty and
    // the result is an empty string, which fails the caller's comparison instead of skipping the
    // test.
    static QString firstCell(const QString &workbook)
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, openpyxl; print(openpyxl.load_workbook(sys.argv[1]).worksheets[0]['A1'].value)"),
                      workbook});
        // Blocks for at most a minute. The outcome is not examined here: after a timeout the
        // caller simply gets whatever was printed so far, trimmed of the newline that print()
        // adds.
        python.waitForFinished(60000);
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    }

private slots:
    // Qt Test runs this once before the other slots. The globals are set up first, then the demo
    // database is opened into m_db, which every later test uses.
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0);
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &m_error), qPrintable(m_error));
        // Switched off for the whole class, because several tests below make a run fail on purpose
        // and nobody is there to close a message.
        systemUtils->setShowErrorMessages(false);
    }

    void offlineRunWritesTheWorkbookWithoutAWindow()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // No suffix is given here: the run has to add ".xlsx" from the template, and both the
        // reported name and the file on disk must carry it.
        const QString target = dir.filePath(QStringLiteral("остатки"));
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        procedure.executeOperation(QStringLiteral("GET"), properties(2, target));
        QCOMPARE(procedure.lastFileName(), target + QStringLiteral(".xlsx"));
        QVERIFY(QFileInfo(target + QStringLiteral(".xlsx")).size() > 0);
        QVERIFY(!procedure.currentDialog());
        // Checks every top-level widget of the application and not just the procedure's own
        // dialog, so a stray wait or message window left visible fails too, with its object name
        // in the output.
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
        // The cell combines two sources: the default title parameter "Остатки склада" and the name
        // of the store passed as the record, here number 2.
        QCOMPARE(firstCell(target + QStringLiteral(".xlsx")), QStringLiteral("Остатки склада: Склад №2"));
    }

    // The user's saved values for the record come back; a saved value for
    // "Документ" never replaces the record, and other records keep theirs.
    void savedValuesComeBackForTheSameRecord()
    {
        // saved_values is a JSON array whose elements are themselves strings holding JSON objects,
        // hence the doubled escaping of the inner quotes. The second element spells its alias
        // "документ" in small letters while the parameter is "Документ", so the rule that the
        // record is not replaced is tried across letter case as well.
        const QString user = QString::number(globalProjectSettings.getUser().id);
        m_db.query(QStringLiteral(
                       "INSERT INTO s_content.dict_template_user_values (record_id, dict_alias, user_id, saved_values) VALUES "
                       "(2, 'Склады', %1, '[\"{\\\"alias\\\":\\\"Заголовок\\\",\\\"value\\\":\\\"Сводка\\\",\\\"view\\\":\\\"Сводка\\\"}\", "
                       "\"{\\\"alias\\\":\\\"документ\\\",\\\"value\\\":\\\"1\\\",\\\"view\\\":\\\"x\\\"}\"]')")
                       .arg(user));
        QTemporaryDir dir;
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        // The saved title "Сводка" must appear, yet the store must still be number 2, although the
        // saved "документ" entry asks for store 1. The target already ends in ".xlsx" and the file
        // is then read under exactly that name, so the suffix is not added twice.
        procedure.executeOperation(QStringLiteral("GET"), properties(2, dir.filePath(QStringLiteral("a.xlsx"))));
        QCOMPARE(firstCell(dir.filePath(QStringLiteral("a.xlsx"))), QStringLiteral("Сводка: Склад №2"));
        // The same procedure object runs again for store 1, which has no saved row. The default
        // title must return, so nothing of the first run's saved values may carry over.
        procedure.executeOperation(QStringLiteral("GET"), properties(1, dir.filePath(QStringLiteral("b.xlsx"))));
        QCOMPARE(firstCell(dir.filePath(QStringLiteral("b.xlsx"))), QStringLiteral("Остатки склада: Основной склад"));
    }

    // The demo's bill of an order: its date, prices and sums in Russian
    // formats, the total in figures and in words, as python-docx reads the
    // document. An order without lines keeps no row of the template's
    // marks ("#{&}#") and its total reads 0,00.
    void theBillOfAnOrderIsInRussianFormats_data()
    {
        // "lines" uses the output format of readdocx.py: "row " starts a table row with its cells
        // joined by "|", and "p " starts a paragraph.
        QTest::addColumn<quint64>("order");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("lines");
        // The sums can be followed by hand: 10 × 120,50 = 1 205,00 and 2 × 450,00 = 900,00,
        // together 2 105,00. The thousands are set apart in the figures but not in the number that
        // precedes the words.
        QTest::newRow("two lines") << quint64(1) << QStringLiteral("З-0001")
                                   << QStringList{QStringLiteral("row А|Чай чёрный|10|120,50|1 205,00"),
                                                  QStringLiteral("row Б|Кофе молотый|2|450,00|900,00"),
                                                  QStringLiteral("p Итого: 2 105,00"),
                                                  QStringLiteral("p Сумма прописью: 2105 (две тысячи сто пять) рублей, 00 копеек")};
        // Without order lines only the heading row of the table is expected, and the total must be
        // a written zero, both as "0,00" and as "ноль", not an empty place.
        QTest::newRow("no lines") << quint64(9501) << QStringLiteral("K-1")
                                  << QStringList{QStringLiteral("row №|Товар|Количество|Цена|Стоимость"),
                                                 QStringLiteral("p Итого: 0,00"),
                                                 QStringLiteral("p Сумма прописью: 0 (ноль) рублей, 00 копеек")};
    }
    void theBillOfAnOrderIsInRussianFormats()
    {
        QFETCH(quint64, order);
        QFETCH(QString, number);
        QFETCH(QStringList, lines);
        // Order 1 belongs to the demo data; any other number is created here as an order without
        // lines.
        if (order != 1)
            m_db.query(QStringLiteral("INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
                                      "VALUES (%1, '%2', DATE '2026-01-20', 1, false)")
                           .arg(order)
                           .arg(number));
        // Declared before the first check, because QVERIFY, QCOMPARE and QSKIP leave the function
        // with a return. The guard removes the added order on each of those paths and does not
        // touch the demo's order 1.
        const auto removeOrder = qScopeGuard([this, order] {
            if (order != 1)
                m_db.query(QStringLiteral("DELETE FROM s_content.func_orders WHERE id = %1").arg(order));
        });
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("счет"));
        const QVariantList params{QVariantMap{{"alias", "Документ"}, {"name", "Заказ"},
                                              {"param_type", QStringLiteral("СсылкаНаЗаказы#%1#{}").arg(order)},
                                              {"default_view", number}}};
        // This list is built by hand and not by properties(), since the record type, the upload
        // 8801 and template type 2 all differ. Type 2 gives a ".docx", which the file name check
        // below relies on.
        const ObjectPropertyList bill{
            value("currentObjectId", QVariant::fromValue<quint64>(order)), value("objectTableAlias", "Заказы"),
            value("uploadId", QVariant::fromValue<quint64>(8801)), value("templateTypeId", QVariant::fromValue<quint64>(2)),
            value("requestsList", requestsOf(8801)), value("paramsList", params), value("offlineMode", true),
            value("offlineFileName", target)};
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        procedure.executeOperation(QStringLiteral("GET"), bill);
        QCOMPARE(procedure.lastFileName(), target + QStringLiteral(".docx"));
        // Kept beside the tests' pictures, for a look at it rendered.
        const QString shots = qEnvironmentVariable("ZV_TEST_PNG_DIR", QDir::temp().filePath(QStringLiteral("zvmetagui-png")));
        QDir().mkpath(shots);
        const QString kept = QDir(shots).filePath(QStringLiteral("templatefiller-bill%1.docx").arg(order == 1 ? QString() : QStringLiteral("-empty")));
        // QFile::copy does not overwrite an existing file, so the copy of an earlier run is
        // removed first. The results of both calls are ignored: the kept copy is for people, and
        // no check depends on it.
        QFile::remove(kept);
        QFile::copy(target + QStringLiteral(".docx"), kept);
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ZV_FILLER_TEST_DIR "/readdocx.py"), target + QStringLiteral(".docx")});
        QVERIFY(python.waitForFinished(60000));
        const QString words = QString::fromUtf8(python.readAllStandardOutput());
        // Skips only when nothing was printed and the error names a missing Python module. Any
        // other failure of the script goes on with an empty text and fails the line checks below.
        if (words.isEmpty() && python.readAllStandardError().contains("No module named"))
            QSKIP("python3-docx is needed");
        // The expected date is taken from the order itself and formatted by the database, so the
        // row for order 1 does not depend on a fixed demo date. For the added order it gives
        // "20.01.2026".
        const QString date =
            m_db.query(QStringLiteral("SELECT to_char(order_date, 'DD.MM.YYYY') FROM s_content.func_orders WHERE id = %1").arg(order))
                .value(0);
        QVERIFY(!date.isEmpty());
        // Each expected line must be followed by a line end or a space. Without that, "p Итого:
        // 0,00" would also be found inside a longer figure such as "0,005".
        for (const QString &line : QStringList{QStringLiteral("p Счет по заказу %1 от %2").arg(number, date)} + lines)
            QVERIFY2(words.contains(line + QLatin1Char('\n')) || words.contains(line + QLatin1Char(' ')),
                     qPrintable(line + QStringLiteral("\n---\n") + words));
        // A mark that starts with "#{" and is still in the text means a place of the template was
        // not filled.
        QVERIFY2(!words.contains(QStringLiteral("#{")), qPrintable(words));
        QVERIFY2(words.contains(QStringLiteral("comments 0\n")), qPrintable(words));
    }

    // The request tree: a child runs once per parent row with the parent's
    // value, a text value bound (a quote in it changes nothing of the query),
    // the instances of one child all before those of the next; a child whose
    // link column the parent lacks stops the run.
    void theRequestTree()
    {
        // The doubled quotes store the name Чай' OR 'а'='а. If it were pasted into the child query
        // below, the condition would read = 'Чай' OR 'а'='а' and be true for every row of stock;
        // bound as a value it matches just its own row. The rowCount check of 1 tells the two
        // apart.
        m_db.query(QStringLiteral("INSERT INTO s_content.dict_goods (id, name, parent, price, is_group) VALUES "
                                  "(9401, 'Чай'' OR ''а''=''а', 1, 1, false)"));
        // Stock in store 2 is what brings the new goods into the "товары" request, as one of the
        // three rows expected below.
        m_db.query(QStringLiteral("INSERT INTO s_content.reg_stock (store, goods, quantity) VALUES (2, 9401, 7)"));
        QVariantList requests = requestsOf(6701);
        // The link is by name, not by code: for each row of "товары" its "Товар" value takes the
        // place of "#ЗначениеОсновногоЗапроса#". The quotes around the mark belong to the request
        // text, so the binding has to cope with a quoted mark.
        requests.append(QVariantMap{
            {"alias", "по имени"}, {"is_head", false}, {"alias_head", "товары"}, {"alias_key_head", "Товар"},
            {"text", "SELECT о.Количество AS Количество FROM ОстаткиТоваров о WHERE о.Склад = #Документ AND "
                     "о.Номенклатура.Наименование = '#ЗначениеОсновногоЗапроса#'"}});
        QTemporaryDir dir;
        // Returns a new procedure that the caller must own, as both callers do through the
        // QScopedPointer. The object has to outlive the run because its file name and request
        // instances are examined afterwards.
        const auto run = [&](const QVariantList &list, const QString &file) {
            ObjectPropertyList props = properties(2, dir.filePath(file));
            for (ObjectPropertyPointer &p : props)
                if (p->toFieldInfo().fieldName == QLatin1String("requestsList"))
                    p = value("requestsList", list);
            auto *procedure = new TemplateFillerProcedureBusinessLogic(
                ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308), ObjectHelper::ObjectInfo());
            procedure->executeOperation(QStringLiteral("GET"), props);
            return procedure;
        };
        QScopedPointer<TemplateFillerProcedureBusinessLogic> procedure(run(requests, QStringLiteral("a.xlsx")));
        QVERIFY(!procedure->lastFileName().isEmpty());
        // A copy of the list held as a local value, so it does not depend on the procedure that is
        // replaced further down.
        const QVariantList tree = procedure->currentRequests();
        QStringList aliases;
        for (const QVariant &instance : tree)
            aliases << instance.toMap().value("alias").toString();
        // Both head requests come first, then the three instances of "заказы", then the three of
        // "по имени". The fixed indexes below follow from this: 1 is "товары", 2 + i is the orders
        // instance of row i, and 5 + i is its "по имени" instance.
        QCOMPARE(aliases, QStringList({"склад", "товары", "заказы", "заказы", "заказы", "по имени", "по имени", "по имени"}));
        const QVariantMap goods = tree.at(1).toMap();
        const QVariantList rows = goods.value("queryResult").toList();
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QVariantMap row = rows.at(i).toMap();
            const QVariantMap orders = tree.at(2 + i).toMap();
            // All children of one parent request share the uuid of the parent instance. What ties
            // a child to a particular row is headRequestValue, taken from the link column: "Код"
            // for the orders and "Товар" for the request by name.
            QCOMPARE(orders.value("parentUuid"), goods.value("uuid"));
            QCOMPARE(orders.value("headRequestValue").toString(), row.value("Код").toString());
            const QVariantMap byName = tree.at(5 + i).toMap();
            QCOMPARE(byName.value("parentUuid"), goods.value("uuid"));
            QCOMPARE(byName.value("headRequestValue").toString(), row.value("Товар").toString());
            QCOMPARE(byName.value("rowCount").toInt(), 1);
            // Equal quantities show that the child found the stock of its own parent row; for the
            // added goods this is 7.
            QCOMPARE(byName.value("queryResult").toList().value(0).toMap().value("Количество").toString(),
                     row.value("Количество").toString());
        }
        // Makes sure the name with quotes really was among the rows just checked. All three are
        // searched, so the test does not depend on where the query sorts it.
        QVERIFY(rows.at(0).toMap().value("Товар").toString().contains(QLatin1Char('\'')) ||
                rows.at(1).toMap().value("Товар").toString().contains(QLatin1Char('\'')) ||
                rows.at(2).toMap().value("Товар").toString().contains(QLatin1Char('\'')));

        // Starts again from the stored requests, so the only addition is a child whose link column
        // "НетТакогоСтолбца" is not among the columns of "товары".
        QVariantList broken = requestsOf(6701);
        broken.append(QVariantMap{{"alias", "без связи"}, {"is_head", false}, {"alias_head", "товары"},
                                  {"alias_key_head", "НетТакогоСтолбца"}, {"text", "SELECT 1 AS x"}});
        // reset() deletes the procedure of the first run before the new one is examined. An empty
        // lastFileName() is the sign that this run stopped.
        procedure.reset(run(broken, QStringLiteral("b.xlsx")));
        QVERIFY(procedure->lastFileName().isEmpty());
        // The stock row names the goods row, so it is removed first.
        m_db.query(QStringLiteral("DELETE FROM s_content.reg_stock WHERE goods = 9401"));
        m_db.query(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id = 9401"));
    }

    // A child whose text is the parent's value alone, under a parent row
    // whose value is empty, has nothing to run: an empty instance, and the
    // document is made (the empty value went in as a bound name, a query of
    // nothing but ":name" that failed the run).
    void aChildOfAnEmptyParentValueIsAnEmptyInstance()
    {
        m_db.query(QStringLiteral("INSERT INTO s_content.dict_goods (id, name, parent, price, is_group) VALUES "
                                  "(9402, '', 1, 1, false)"));
        // Registered right after the insert, so the goods row also goes away when a check returns
        // early. The next test uses the same id 9402 and needs it free.
        const auto drop = qScopeGuard([this] { m_db.query(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id = 9402")); });
        QVariantList requests = requestsOf(6701);
        // A head request that yields exactly one row, with an empty "Имя". It exists only to be
        // the parent of the child below.
        requests.append(QVariantMap{{"alias", "безымянный"}, {"is_head", true}, {"alias_head", ""}, {"alias_key_head", ""},
                                    {"text", "SELECT т.Наименование AS Имя FROM Номенклатура т WHERE т.Код = 9402"}});
        // The whole text is the mark for the parent's value. With that value empty there is no
        // query left once it is substituted.
        requests.append(QVariantMap{{"alias", "по значению"}, {"is_head", false}, {"alias_head", "безымянный"},
                                    {"alias_key_head", "Имя"}, {"text", "#ЗначениеОсновногоЗапроса#"}});
        QTemporaryDir dir;
        ObjectPropertyList props = properties(2, dir.filePath(QStringLiteral("e.xlsx")));
        for (ObjectPropertyPointer &p : props)
            if (p->toFieldInfo().fieldName == QLatin1String("requestsList"))
                p = value("requestsList", requests);
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        procedure.executeOperation(QStringLiteral("GET"), props);
        // The run must reach the end: an empty child instance is not a reason to stop the
        // document.
        QCOMPARE(procedure.lastFileName(), dir.filePath(QStringLiteral("e.xlsx")));
        QVariantMap child;
        for (const QVariant &instance : procedure.currentRequests())
            if (instance.toMap().value("alias").toString() == QStringLiteral("по значению"))
                child = instance.toMap();
        QCOMPARE(child.value("rowCount").toInt(), 0);
        QCOMPARE(child.value("colCount").toInt(), 0);
        QCOMPARE(child.value("headRequestValue").toString(), QString());
        QVERIFY(child.value("queryResult").toList().isEmpty());
    }

    // A child instance holds the view of each record it names, an empty
    // name as well: the document shows an empty cell, never the record's
    // internal id.
    void childRowsHoldTheRecordsView_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty name") << QString(QLatin1String(""));
        QTest::newRow("a name") << QStringLiteral("Сахар");
    }
    void childRowsHoldTheRecordsView()
    {
        QFETCH(QString, name);
        // The name is pasted into the SQL text as it is, so the values in the data function must
        // not contain a quote.
        m_db.query(QStringLiteral("INSERT INTO s_content.dict_goods (id, name, parent, price, is_group) VALUES "
                                  "(9402, '%1', 1, 1, false)").arg(name));
        m_db.query(QStringLiteral("INSERT INTO s_content.reg_stock (store, goods, quantity) VALUES (2, 9402, 4)"));
        auto cleanUp = qScopeGuard([this] {
            m_db.query(QStringLiteral("DELETE FROM s_content.reg_stock WHERE goods = 9402"));
            m_db.query(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id = 9402"));
        });
        QVariantList requests = requestsOf(6701);
        // The child selects the reference "Номенклатура" itself and not its name, so "Товар" has
        // to be turned into the record's view. It is linked by "Код", so the instance for the new
        // goods is the one with parent value "9402".
        requests.append(QVariantMap{
            {"alias", "товар"}, {"is_head", false}, {"alias_head", "товары"}, {"alias_key_head", "Код"},
            {"text", "SELECT о.Номенклатура AS Товар, о.Количество AS Количество FROM ОстаткиТоваров о "
                     "WHERE о.Склад = #Документ AND о.Номенклатура = #ЗначениеОсновногоЗапроса#"}});
        QTemporaryDir dir;
        ObjectPropertyList props = properties(2, dir.filePath(QStringLiteral("child.xlsx")));
        for (ObjectPropertyPointer &p : props)
            if (p->toFieldInfo().fieldName == QLatin1String("requestsList"))
                p = value("requestsList", requests);
        QScopedPointer<TemplateFillerProcedureBusinessLogic> procedure(new TemplateFillerProcedureBusinessLogic(
            ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308), ObjectHelper::ObjectInfo()));
        procedure->executeOperation(QStringLiteral("GET"), props);
        QVERIFY(!procedure->lastFileName().isEmpty());
        // The checks sit inside a loop that skips every other instance. Without this flag a run
        // that produced no instance for goods 9402 would pass without checking anything.
        bool seen = false;
        for (const QVariant &instance : procedure->currentRequests()) {
            const QVariantMap map = instance.toMap();
            if (map.value("alias").toString() != QStringLiteral("товар") || map.value("headRequestValue").toString() != QLatin1String("9402"))
                continue;
            const QVariantMap row = map.value("queryResult").toList().value(0).toMap();
            // With the empty name this expects an empty text; a result of "9402" would be the
            // internal id showing through.
            QCOMPARE(row.value("Товар").toString(), name);
            QCOMPARE(row.value("Количество").toString(), QStringLiteral("4"));
            seen = true;
        }
        QVERIFY(seen);
    }

    // A multiple-choice parameter run without the dialog: its values go
    // to the requests joined by commas. A request that does not use it
    // runs whatever it holds, one using it takes the list ("IN (#Склады)").
    void aMultipleChoiceParameterRunWithoutTheDialog_data()
    {
        // "values" is the JSON array placed into the parameter, "used" decides whether a request
        // refers to it, and "rows" is the number of stores that request must return. A value of -1
        // means there is no such request to count.
        QTest::addColumn<QString>("values");
        QTest::addColumn<bool>("used");
        QTest::addColumn<int>("rows");
        QTest::newRow("unused, one value") << "[{\"value\":1}]" << false << -1;
        QTest::newRow("unused, two values") << "[{\"value\":1},{\"value\":2}]" << false << -1;
        QTest::newRow("used, one value") << "[{\"value\":2}]" << true << 1;
        // The two values reach the query as "IN (1,2)", so both stores are returned; with the
        // single value 2 the same text gives one.
        QTest::newRow("used, two values") << "[{\"value\":1},{\"value\":2}]" << true << 2;
    }
    void aMultipleChoiceParameterRunWithoutTheDialog()
    {
        QFETCH(QString, values);
        QFETCH(bool, used);
        QFETCH(int, rows);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("склады"));
        ObjectPropertyList props = properties(2, target);
        QVariantList requests = requestsOf(6701);
        // Added as a head request, so it depends on no other request and its row count reflects
        // the parameter alone.
        if (used)
            requests.append(QVariantMap{{"alias", "выбранные"}, {"is_head", true}, {"alias_head", ""}, {"alias_key_head", ""},
                                        {"text", "SELECT с.Код AS Код FROM Склады с WHERE с.Код IN (#Склады) ORDER BY с.Код"}});
        // Two entries of the list are replaced in place. The others, among them the record and the
        // target, stay as properties() made them.
        for (ObjectPropertyPointer &p : props) {
            const QString name = p->toFieldInfo().fieldName;
            if (name == QLatin1String("requestsList")) {
                p = value("requestsList", requests);
            } else if (name == QLatin1String("paramsList")) {
                // The third parameter carries "{\"ml\":true}" in the options part, which marks the
                // multiple choice, and the JSON array where the others hold a plain value:
                // "СсылкаНаСклады#[{\"value\":1},{\"value\":2}]#{\"ml\":true}". It is declared in
                // the unused cases as well, since those check that its mere presence does not stop
                // a run.
                const QVariantList params{
                    QVariantMap{{"alias", "Документ"}, {"name", "Склад"}, {"param_type", "СсылкаНаСклады#2#{}"},
                                {"default_view", "Склад"}},
                    QVariantMap{{"alias", "Заголовок"}, {"name", "Заголовок"},
                                {"param_type", "КраткоеНаименование#Остатки склада#{}"}, {"default_view", "Остатки склада"}},
                    QVariantMap{{"alias", "Склады"}, {"name", "Склады"},
                                {"param_type", QStringLiteral("СсылкаНаСклады#%1#{\"ml\":true}").arg(values)},
                                {"default_view", "Склады"}}};
                p = value("paramsList", params);
            }
        }
        QScopedPointer<TemplateFillerProcedureBusinessLogic> procedure(new TemplateFillerProcedureBusinessLogic(
            ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308), ObjectHelper::ObjectInfo()));
        procedure->executeOperation(QStringLiteral("GET"), props);
        QCOMPARE(procedure->lastFileName(), target + QStringLiteral(".xlsx"));
        QVERIFY(QFileInfo(target + QStringLiteral(".xlsx")).size() > 0);
        // The title may be the user's saved one for the store.
        const QString title = firstCell(target + QStringLiteral(".xlsx"));
        QVERIFY2(title.endsWith(QStringLiteral(": Склад №2")), qPrintable(title));
        // In the unused cases a finished document with the right store is the whole expectation.
        if (rows < 0)
            return;
        bool seen = false;
        for (const QVariant &instance : procedure->currentRequests()) {
            const QVariantMap map = instance.toMap();
            if (map.value("alias").toString() != QStringLiteral("выбранные"))
                continue;
            QCOMPARE(map.value("queryResult").toList().size(), rows);
            seen = true;
        }
        QVERIFY(seen);
    }

    // The wait dialog serves events during a run, a second confirmation of
    // the dialog among them: it is ignored, not run inside the first run
    // (which then went on over the nested run's instances and ran every
    // child again under each of them).
    void aConfirmationDuringARunIsIgnored()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Describes a run as a list of "alias/parent value" entries, in order. The uuids are left
        // out because they differ from run to run even when the runs did the same work.
        const auto instances = [](const TemplateFillerProcedureBusinessLogic &procedure) {
            QStringList out;
            for (const QVariant &instance : procedure.currentRequests())
                out << instance.toMap().value(QStringLiteral("alias")).toString() + QLatin1Char('/')
                           + instance.toMap().value(QStringLiteral("headRequestValue")).toString();
            return out;
        };
        // An undisturbed run gives the reference. The expected list is not written out, so the
        // test keeps working when the demo's stock or requests change.
        TemplateFillerProcedureBusinessLogic alone(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                   ObjectHelper::ObjectInfo());
        alone.executeOperation(QStringLiteral("GET"), properties(2, dir.filePath(QStringLiteral("один"))));
        QVERIFY(!alone.lastFileName().isEmpty());
        const QStringList once = instances(alone);
        QVERIFY(once.size() > 1);

        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        int confirmations = 0;
        // The lambda runs while the first run is still inside executeOperation(), which is the
        // moment a second confirmation would arrive. The counter lets only the first signal call
        // createTemplate; otherwise a nested run that sent the signal again would start yet
        // another one. Qt::DirectConnection makes the call at once, not after the run has ended.
        const QMetaObject::Connection served = connect(
            systemUtils, &SystemUtils::refreshWaitDialogInGui, &procedure, [&](qlonglong, bool *, bool) {
                if (confirmations++ == 0)
                    QMetaObject::invokeMethod(&procedure, "createTemplate", Qt::DirectConnection, Q_ARG(int, 1),
                                              Q_ARG(QVariant, QVariant()));
            });
        procedure.executeOperation(QStringLiteral("GET"), properties(2, dir.filePath(QStringLiteral("два"))));
        // The lambda refers to local variables and hangs on the global systemUtils, so it is taken
        // off as soon as the run is over.
        disconnect(served);
        // Without at least one signal the second confirmation was never sent and the comparisons
        // below would prove nothing.
        QVERIFY(confirmations > 0);
        QCOMPARE(procedure.lastFileName(), dir.filePath(QStringLiteral("два.xlsx")));
        // A nested run would show up here as repeated or additional child instances.
        QCOMPARE(instances(procedure), once);
        QCOMPARE(firstCell(procedure.lastFileName()), firstCell(alone.lastFileName()));
    }

    // A type's abbreviation is entered by hand in the types' dictionary: a
    // blank around it or small letters still name the workbook filler (they
    // refused the template as a type of no filler).
    void aTypeTypedByHandStillFindsItsFiller()
    {
        // Type 97 stands next to the stock types and differs in how its abbreviation is typed: a
        // blank on each side and small letters.
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_template_types (id, name, abbreviation) "
                                            "VALUES (97, 'Книга', ' xls ')"),
                             &m_error),
                 qPrintable(m_error));
        const auto drop = qScopeGuard([this] { m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_template_types WHERE id = 97")); });
        QTemporaryDir dir;
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        // The third argument replaces the default template type 1, so the filler has to be found
        // through the row just added, while the workbook and its requests stay the usual ones.
        procedure.executeOperation(QStringLiteral("GET"), properties(2, dir.filePath(QStringLiteral("d.xlsx")), 97));
        QCOMPARE(procedure.lastFileName(), dir.filePath(QStringLiteral("d.xlsx")));
        QVERIFY2(firstCell(procedure.lastFileName()).endsWith(QStringLiteral(": Склад №2")),
                 qPrintable(firstCell(procedure.lastFileName())));
    }

    // A request alias taken twice is refused before anything runs: a child
    // request named as its own parent ran under its own instances, one
    // query per level, until the program's stack ran out.
    void aRequestAliasTakenTwiceIsRefused()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ObjectPropertyList list = properties(2, dir.filePath(QStringLiteral("дважды")));
        for (ObjectPropertyPointer &property : list) {
            if (property->name != QLatin1String("requestsList"))
                continue;
            QVariantList requests = requestsOf(6701);
            // "склад" is already the alias of the template's first request, and this one also
            // names "склад" as its parent, so it would be a child of itself. Its text is an
            // ordinary query, which leaves the repeated alias as the reason for the refusal.
            requests.append(QVariantMap{{"alias", "склад"}, {"is_head", false},
                                        {"text", "SELECT с.Наименование AS Наименование FROM Склады с WHERE с.Код = #Документ"},
                                        {"alias_head", "склад"}, {"alias_key_head", "Наименование"}, {"current_row", 0}});
            property = value(QStringLiteral("requestsList"), requests);
        }
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        procedure.executeOperation(QStringLiteral("GET"), list);
        QVERIFY(procedure.lastFileName().isEmpty());
        // Both spellings are checked, since the target was given without a suffix and the run
        // would add ".xlsx" to it.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("дважды.xlsx"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("дважды"))));
    }

    // A document written again under the name of an earlier one (a script's
    // "offlineFileName", a file chosen in the dialog): a run that stops
    // keeps the earlier file as it was (the template's copy went over it
    // first and was then removed, so yesterday's report was gone with no
    // new one), and a run that fills its document replaces it.
    void aStoppedRunKeepsTheFileItWasToReplace_data()
    {
        QTest::addColumn<quint64>("type");
        QTest::addColumn<QString>("requestText");
        QTest::addColumn<bool>("replaced");
        const QString good = QStringLiteral("SELECT с.Наименование AS Наименование FROM Склады с WHERE с.Код = #Документ");
        // The extra request is a working one here, so the unknown type is the only thing that can
        // stop this run. The next row turns this round: a known type with a request that divides
        // by zero.
        QTest::newRow("a type no filler knows") << quint64(99) << good << false;
        QTest::newRow("a request that fails") << quint64(1) << QStringLiteral("NATIVE SELECT 1/0 AS Наименование") << false;
        // An empty request text means that no request is added and the template runs as it is
        // stored.
        QTest::newRow("filled") << quint64(1) << QString() << true;
    }
    void aStoppedRunKeepsTheFileItWasToReplace()
    {
        QFETCH(quint64, type);
        QFETCH(QString, requestText);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("отчёт.xlsx"));
        // These bytes are not a workbook. A kept file can therefore be compared byte for byte, and
        // a replaced one is recognised by openpyxl being able to read it.
        const QByteArray earlier("the report of yesterday");
        {
            // The inner scope closes the file, and so writes its contents out, before the run gets
            // to the same path.
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(earlier), qint64(earlier.size()));
        }
        ObjectPropertyList list = properties(2, target, type);
        if (!requestText.isEmpty()) {
            for (ObjectPropertyPointer &property : list) {
                if (property->name != QLatin1String("requestsList"))
                    continue;
                QVariantList requests = requestsOf(6701);
                // Appended behind the template's own requests, so the list is otherwise complete
                // and valid when the run meets the extra one.
                requests.append(QVariantMap{{"alias", "лишний"}, {"is_head", true}, {"text", requestText},
                                            {"alias_head", ""}, {"alias_key_head", ""}, {"current_row", 0}});
                property = value(QStringLiteral("requestsList"), requests);
            }
        }
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        procedure.executeOperation(QStringLiteral("GET"), list);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A filled run reports the very name it was given and the old bytes are gone. A stopped
        // one reports no name and leaves the old bytes untouched. The directory listing after this
        // applies to both cases and includes hidden files, so a temporary file left next to the
        // target fails too.
        if (replaced) {
            QCOMPARE(procedure.lastFileName(), target);
            file.close();
            QVERIFY2(firstCell(target).endsWith(QStringLiteral(": Склад №2")), qPrintable(firstCell(target)));
        } else {
            QVERIFY(procedure.lastFileName().isEmpty());
            QCOMPARE(file.readAll(), earlier);
        }
        // Nothing of the run is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("отчёт.xlsx")});
    }

    void anUnknownTemplateTypeWritesNothingFilled()
    {
        QTemporaryDir dir;
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        // Unlike the test before, nothing exists under the target name beforehand, so any file
        // found there afterwards would have come from the refused run.
        procedure.executeOperation(QStringLiteral("GET"), properties(2, dir.filePath(QStringLiteral("c.xlsx")), 99));
        QVERIFY(procedure.lastFileName().isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("c.xlsx"))));
    }

    // An uploaded workbook past what a template may unpack (40 parts of
    // 1 MiB of zeros in 40 KB; a thousand of them cost every print a
    // gigabyte) is refused, and the run leaves no copy of it under the
    // document's name.
    void aRefusedTemplateLeavesNoDocument()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The content types part is what an Office Open XML package has at its root. The remaining
        // parts are plain filler, so the archive is a package in form but not a usable workbook.
        QVector<QPair<QString, QByteArray>> parts{{QStringLiteral("[Content_Types].xml"), QByteArray("<Types/>")}};
        for (int i = 0; i < 40; ++i)
            parts.append({QStringLiteral("xl/media/zeros%1.bin").arg(i), QByteArray(1 << 20, '\0')});
        const QString archive = dir.filePath(QStringLiteral("zeros.xlsx"));
        QVERIFY(Zip::writeFiles(archive, parts));
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Confirms that the zeros were really compressed: 40 MiB unpacked must come from less than
        // 200 KiB. The test is about the unpacked size, and a large archive would not show that.
        QVERIFY(bytes.size() < 200 * 1024);
        // A DO block takes no bound parameters, so the file is put into the text as hex digits,
        // which cannot end the quoted literal. lo_from_bytea() creates a large object from them,
        // and its oid is stored in the upload's row, where the run finds the template.
        QVERIFY2(m_db.runSql(QStringLiteral("DO $upload$ DECLARE o oid; BEGIN o := lo_from_bytea(0, decode('%1', 'hex')); "
                                            "INSERT INTO s_content.dict_uploads (id, name, file_oid, file_size, file_type, "
                                            "file_sum, upload_time) VALUES (6799, 'Нули.xlsx', o, %2, 'xlsx', '', now()); "
                                            "END $upload$")
                                 .arg(QString::fromLatin1(bytes.toHex()))
                                 .arg(bytes.size()),
                             &m_error),
                 qPrintable(m_error));
        // Only the upload is changed to 6799. The requests and parameters remain those of the
        // stock template, so the data side of the run is in order.
        ObjectPropertyList list = properties(2, dir.filePath(QStringLiteral("нули")));
        for (ObjectPropertyPointer &property : list) {
            if (property->name == QLatin1String("uploadId"))
                property = value(QStringLiteral("uploadId"), QVariant::fromValue<quint64>(6799));
        }
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        procedure.executeOperation(QStringLiteral("GET"), list);
        // Deleting the row would not delete the large object, as the row holds just its oid; it is
        // unlinked first, while the oid can still be read. This comes before the checks, so a
        // failed check leaves neither behind.
        m_db.runSql(QStringLiteral("SELECT lo_unlink(file_oid) FROM s_content.dict_uploads WHERE id = 6799; "
                                   "DELETE FROM s_content.dict_uploads WHERE id = 6799"));
        QVERIFY(procedure.lastFileName().isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("нули.xlsx"))));
    }
};

// Supplies main() with the application object that the widget checks above need, and runs the
// private slots of the class as tests.
QTEST_MAIN(TestDbTemplateExecutor)
#include "tst_db_templateexecutor.moc"
