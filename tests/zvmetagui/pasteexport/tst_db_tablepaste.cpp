// Pasting spreadsheet rows into a table and the multiple insert, on the
// demo database. Under Xvfb another program (xclip) owns the X clipboard
// with 3 rows of 4 tab-separated cells; the table of an order's lines
// pastes them from its current cell: the existing line takes the first row,
// two new lines the others, the goods found by their names (a name with a
// quote found, a text that would widen a concatenated condition not), and
// the order's save stores them, read back over another connection. Without
// the items buffer a paste is stored at once, all rows or none. The
// multiple insert adds one line per chosen goods record with the default
// values of its dialog. A reference is found by the referenced
// dictionary's search fields when no view matches, and a complex field by
// its member types.
#include "xserver.h"
#include "pasteexportenv.h"
#include "modalanswer.h"

#include "bizlogictestenv.h"

#include "controller/basecontroller.h"
#include "fieldframes/basefieldeditframe.h"
#include "objectguihelper/objectguihelper.h"
#include "table/basetablemodel.h"

#include "datahelper.h"
#include "log.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "systemutils.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstdio>

using namespace zvpastetest;

namespace {

const char fixtureSql[] = R"sql(
INSERT INTO s_content.dict_goods (id, name, parent, price, is_group) VALUES
  (4, 'Чай ''особый''', 1, 300.00, false),
  (5, 'Сахар', 1, 80.00, false);
SELECT setval('s_content.dict_goods_id_seq', 5);
INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES
  (6, 'З-0006', DATE '2026-04-01', 1, false),
  (7, 'З-0007', DATE '2026-04-02', 1, false),
  (8, 'З-0008', DATE '2026-04-03', 2, false),
  (9, 'З-0009', DATE '2026-04-04', 2, false);
SELECT setval('s_content.func_orders_id_seq', 9);
INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES
  (6, 1, 3, 1, 10.00),
  (7, 1, 2, 1, 10.00), (7, 2, 3, 2, 20.00), (7, 3, 5, 3, 30.00),
  (8, 1, 2, 1, 10.00);
)sql";

QString lines(const QList<QStringList> &rows)
{
    QStringList texts;
    for (const QStringList &row : rows)
        texts << row.join(QLatin1Char('\t'));
    return texts.join(QLatin1Char('\n'));
}

// Presses the button of that text on the next modal dialog that shows it,
// once it is up (the wait dialog of the table's work is not the one).
void pressOnceShown(QObject *context, const QString &text)
{
    zvtest::whenModal<QWidget>(
        context,
        [text](QWidget *shown) { return !shown->inherits("WaitDialog") && zvtest::visibleButton(shown, text); },
        [text](QWidget *shown) { zvtest::pressButton(shown, text); });
}

} // namespace

class TestDbTablePaste : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    QStringList stored(DBSerial orderId)
    {
        return m_db.query(QStringLiteral("SELECT coalesce(goods::text, '-') || ':' || quantity || ':' || "
                                         "coalesce(price::text, '-') FROM s_content.part_order_lines "
                                         "WHERE link = %1 ORDER BY id")
                              .arg(orderId));
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(prepare(m_db, fixtureSql, &error), qPrintable(error));
        // The organisations' INN becomes a search field, and the order lines
        // lose the demo's items buffer (each case chooses its own mode on the
        // lines' data source): metadata read again.
        QVERIFY2(m_db.runSql(QStringLiteral("UPDATE s_meta.t_table_field SET search_field = true WHERE id = 2012; "
                                            "UPDATE s_content_meta.t_table_field SET search_field = true WHERE id = 2012; "
                                            "UPDATE s_meta.t_table SET purpose = '' WHERE id = 1007; "
                                            "UPDATE s_content_meta.t_table SET purpose = '' WHERE id = 1007"), &error),
                 qPrintable(error));
        zvbizlogictest::reloadMetadata();
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void init() { clear(); }

    // The parent half: xclip owns the X clipboard of a private Xvfb screen
    // with the 3 x 4 cells as text, and this test, started again in that
    // display, pastes them.
    void pastesFromTheXClipboard()
    {
        if (qEnvironmentVariableIsSet("ZV_PASTE_CLIPBOARD_CHILD"))
            QSKIP("the child pastes in childPastesTheClipboard");
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            QSKIP("Xvfb and xclip are needed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString data = dir.filePath(QStringLiteral("clip.txt"));
        QFile file(data);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // What a spreadsheet program puts as text: the line number (read
        // only, not pasted), the goods by name, the quantity, the price.
        file.write(lines({{QStringLiteral("1"), QStringLiteral("Кофе молотый"), QStringLiteral("5"), QStringLiteral("121.5")},
                          {QStringLiteral("2"), QStringLiteral(" Чай 'особый' "), QStringLiteral("7"), QStringLiteral("300")},
                          {QStringLiteral("3"), QStringLiteral("Сахар' OR '1'='1"), QStringLiteral("2"), QStringLiteral("80")}})
                       .toUtf8()
                   + "\n");
        file.close();
        const QString script = QStringLiteral("xclip -selection clipboard -i \"$1\" && "
                                              "ZV_PASTE_CLIPBOARD_CHILD=1 QT_QPA_PLATFORM=xcb \"$2\" "
                                              "childPastesTheClipboard");
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("sh"), {zvtest::privateXServerScript(), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                       QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), data,
                       QCoreApplication::applicationFilePath()});
        QVERIFY(process.waitForFinished(120000));
        const QString output = QString::fromUtf8(process.readAll());
        QVERIFY2(process.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("PASS   : TestDbTablePaste::childPastesTheClipboard")), qPrintable(output));
    }

    void childPastesTheClipboard()
    {
        if (!qEnvironmentVariableIsSet("ZV_PASTE_CLIPBOARD_CHILD"))
            QSKIP("runs inside pastesFromTheXClipboard");
        const LinesForm opened = openOrderLines(6, true);
        QVERIFY(opened.form && opened.lines && opened.table);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        QCOMPARE(model->rowCount(), 1);
        const int goodsColumn = model->columnOfAlias(QStringLiteral("Номенклатура"));
        QVERIFY(goodsColumn >= 1);
        QCOMPARE(model->columnAlias(goodsColumn + 1), QStringLiteral("Количество"));
        QCOMPARE(model->columnAlias(goodsColumn + 2), QStringLiteral("Цена"));
        table->view()->setCurrentIndex(model->index(0, goodsColumn - 1));
        QSignalSpy ended(opened.lines, &BaseDataSource::pasteEnd);
        table->onPaste();
        // The question names the 3 rows of 4 cells from row 1, and that new
        // rows are added.
        QCOMPARE(recorder()->questions.size(), 1);
        QVERIFY2(recorder()->questions.first().startsWith(
                     QStringLiteral("Будет вставлено 3 строк (по 4 колонки в строке)\nначиная с 1 строки (с %1 колонки).")
                         .arg(goodsColumn)),
                 qPrintable(recorder()->questions.first()));
        QVERIFY(recorder()->questions.first().contains(QStringLiteral("недостаточно, будут добавлены дополнительные строки")));
        QCOMPARE(ended.size(), 1);
        const QVariantMap pasted = ended.first().first().toMap();
        QCOMPARE(pasted.size(), 3);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0, goodsColumn).data().toString(), QStringLiteral("Кофе молотый"));
        QCOMPARE(model->index(1, goodsColumn).data().toString(), QStringLiteral("Чай 'особый'"));
        // Not found: the text stayed a value of the bound comparison.
        QCOMPARE(model->index(2, goodsColumn).data().toString(), QString());
        QVERIFY(opened.lines->getDataChanged());
        zvformtest::savePng(table->getWidget(), QStringLiteral("tablepaste-xclipboard"));

        // The third row names no goods: the order cannot be saved like
        // that; the user picks the goods, and the save stores all three.
        opened.lines->setItemValue(2, QStringLiteral("Номенклатура"), QVariant::fromValue<DBSerial>(5));
        auto *controller = qobject_cast<BaseController *>(opened.form->findObjectInAllChildObjects(QStringLiteral("Контроллер")));
        QVERIFY(controller);
        controller->forceSave();
        QCOMPARE(stored(6), (QStringList{QStringLiteral("3:5:121.50"), QStringLiteral("4:7:300.00"),
                                         QStringLiteral("5:2:80.00")}));
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")).value(0), QStringLiteral("5"));
        release(opened);
    }

    // In the items buffer: lines from the second of three rows change rows 2
    // and 3 and add the rest; "nochangeitems" drops the lines left over;
    // a cell a validator refuses is pasted fixed up and its row reported.
    void pasteIntoTheBuffer_data()
    {
        QTest::addColumn<QString>("features");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("lines left over added") << QString() << 6;
        QTest::newRow("nochangeitems") << QStringLiteral("nochangeitems") << 3;
    }

    void pasteIntoTheBuffer()
    {
        QFETCH(QString, features);
        QFETCH(int, rowsAfter);
        const LinesForm opened = openOrderLines(
            7, true,
            features.isEmpty() ? QString()
                               : QStringLiteral("<property name=\"tableFeatures\"><string>%1</string></property>").arg(features));
        QVERIFY(opened.lines && opened.table);
        QCOMPARE(opened.lines->getTableFeatures().contains(QStringLiteral("nochangeitems")), !features.isEmpty());
        BaseTableModel *model = opened.table->model();
        QCOMPARE(model->rowCount(), 3);
        const DBSerial second = model->rowId(1);
        const DBSerial third = model->rowId(2);
        QValidator *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+")));
        QSignalSpy ended(opened.lines, &BaseDataSource::pasteEnd);
        const QStringList values{QStringLiteral("Сахар\t11"), QStringLiteral("Сахар\t12"),
                                 QStringLiteral("Кофе молотый\t1x3\textra"), QStringLiteral("\t14"),
                                 QStringLiteral("Чай чёрный\t15")};
        opened.table->pasteItemValues(
            1, model->columnOfAlias(QStringLiteral("Номенклатура")), values,
            {QStringLiteral("Номенклатура"), QStringLiteral("Количество")},
            QVariantMap{{QStringLiteral("Количество"), QVariant::fromValue<QObject *>(digits)}},
            QVariantMap{{QStringLiteral("Количество"), QStringLiteral("Количество товара")}});
        delete digits;
        QCOMPARE(ended.size(), 1);
        QCOMPARE(model->rowCount(), rowsAfter);
        QCOMPARE(opened.lines->getItemValue(opened.lines->getRowByItemId(second), QStringLiteral("Количество")).toInt(), 11);
        QCOMPARE(opened.lines->getItemView(opened.lines->getRowByItemId(third), QStringLiteral("Номенклатура")).toString(),
                 QStringLiteral("Сахар"));
        const QVariantMap pasted = ended.first().first().toMap();
        QCOMPARE(pasted.value(QStringLiteral("1")).toMap().value(QStringLiteral("id")).toULongLong(), second);
        if (rowsAfter == 6) {
            QCOMPARE(pasted.size(), 5);
            // The refused "1x3" pasted fixed up, its row (the first new
            // record, data-unit row 3) in the warning as row 4.
            const QStringList warnings = recorder()->texts(2);
            QCOMPARE(warnings.size(), 1);
            QCOMPARE(recorder()->messages.last().detailedText,
                     QStringLiteral("Строка №4.\n\tКолонки: Количество товара (Количество)"));
            QCOMPARE(recorder()->messages.last().informativeText,
                     QStringLiteral("Количество строк: 1. Больше информации в подробностях."));
            // An empty cell clears the reference.
            const DBSerial fourth = pasted.value(QStringLiteral("4")).toMap().value(QStringLiteral("id")).toULongLong();
            QVERIFY(BaseDataSource::isTemporaryId(fourth));
            QVERIFY(opened.lines->getItemValue(opened.lines->getRowByItemId(fourth), QStringLiteral("Номенклатура")).isNull());
        } else {
            QCOMPARE(pasted.size(), 2);
        }
        // Nothing stored before the order's save.
        QCOMPARE(stored(7), (QStringList{QStringLiteral("2:1:10.00"), QStringLiteral("3:2:20.00"),
                                         QStringLiteral("5:3:30.00")}));
        release(opened);
    }

    // Numbers as a spreadsheet copies them: a decimal comma, blanks between
    // the thousands, and a wide number in exponent form ("1E+03", as a
    // narrow cell shows it), each pasted as the number the cell holds.
    void spreadsheetNumbersKeepTheirValue()
    {
        const LinesForm opened = openOrderLines(6, true);
        QVERIFY(opened.lines && opened.table);
        BaseTableModel *model = opened.table->model();
        opened.table->pasteItemValues(
            0, model->columnOfAlias(QStringLiteral("Номенклатура")),
            {QStringLiteral("Сахар\t1E+03\t1 234,5"), QStringLiteral("Сахар\t2e1\t1,25E+2")},
            {QStringLiteral("Номенклатура"), QStringLiteral("Количество"), QStringLiteral("Цена")}, QVariantMap(),
            QVariantMap());
        QCOMPARE(opened.lines->getRowCount(), 2);
        QCOMPARE(opened.lines->getItemValue(0, QStringLiteral("Количество")).toString(), QStringLiteral("1000"));
        QCOMPARE(opened.lines->getItemValue(0, QStringLiteral("Цена")).toString(), QStringLiteral("1234.5"));
        QCOMPARE(opened.lines->getItemValue(1, QStringLiteral("Количество")).toString(), QStringLiteral("20"));
        QCOMPARE(opened.lines->getItemValue(1, QStringLiteral("Цена")).toString(), QStringLiteral("125"));
        release(opened);
    }

    // New lines of the buffer, pasted or copied, show their order (not its
    // bare id) and get their line number at once; the save stores the
    // numbers they showed.
    void newBufferedLinesShowTheirOrderAndNumber()
    {
        const LinesForm opened = openOrderLines(
            6, true, QStringLiteral("<property name=\"tableFeatures\"><string>embeddedformedit_formeditrestricted</string>"
                                    "</property>"));
        QVERIFY(opened.form && opened.lines && opened.table);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        QCOMPARE(model->rowCount(), 1);
        // The link to the order is a system field: no column, but its view
        // is the order's number.
        const QString owner = QStringLiteral("Ссылка");
        QCOMPARE(model->columnOfAlias(owner), -1);
        const int serial = model->columnOfAlias(QStringLiteral("ПорядковыйНомер"));
        const int goods = model->columnOfAlias(QStringLiteral("Номенклатура"));
        QVERIFY(serial >= 0 && goods >= 0);
        QCOMPARE(model->itemView(0, owner), QStringLiteral("З-0006"));
        opened.table->pasteItemValues(0, goods, {QStringLiteral("Сахар\t11"), QStringLiteral("Сахар\t12"),
                                                 QStringLiteral("Чай чёрный\t13")},
                                      {QStringLiteral("Номенклатура"), QStringLiteral("Количество")}, QVariantMap(),
                                      QVariantMap());
        QCOMPARE(model->rowCount(), 3);
        // A copy in the grid, as the lines' features say.
        table->tableFeaturesChanged(opened.lines->getTableFeatures(), 0);
        QCOMPARE(table->getEditMode(), QStringLiteral("embeddedformedit"));
        table->setRowIsCurrent(2);
        table->onCopy();
        QCOMPARE(model->rowCount(), 4);
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(model->itemView(row, owner), QStringLiteral("З-0006"));
            QCOMPARE(model->itemValue(row, owner).toULongLong(), 6ull);
            QCOMPARE(model->index(row, serial).data(BaseTableModel::ValueRole).toInt(), row + 1);
            QCOMPARE(model->index(row, serial).data().toString(), QString::number(row + 1));
        }
        zvformtest::savePng(table->getWidget(), QStringLiteral("tablepaste-newlines"));
        auto *controller = qobject_cast<BaseController *>(opened.form->findObjectInAllChildObjects(QStringLiteral("Контроллер")));
        QVERIFY(controller);
        controller->forceSave();
        QCOMPARE(m_db.query(QStringLiteral("SELECT serialNumber || ':' || goods || ':' || quantity FROM "
                                           "s_content.part_order_lines WHERE link = 6 ORDER BY serialNumber")),
                 (QStringList{QStringLiteral("1:5:11"), QStringLiteral("2:5:12"), QStringLiteral("3:2:13"),
                              QStringLiteral("4:2:13")}));
        release(opened);
    }

    // A text is looked up once per data source: the view field of the goods
    // for a miss and for a hit (the goods have no search fields, so that
    // look-up asks nothing); the same texts again ask nothing.
    void lookUpsAreCached()
    {
        const LinesForm opened = openOrderLines(7, true);
        QVERIFY(opened.lines && opened.table);
        const int level = logLevel;
        logLevel |= Log::ObjectsData;
        zvtest::takeLogLines();
        const QStringList values{QStringLiteral("Нет такого"), QStringLiteral(" Нет такого "), QStringLiteral("Сахар")};
        const int goods = opened.table->model()->columnOfAlias(QStringLiteral("Номенклатура"));
        const auto lookUps = []() {
            return zvtest::takeLogLines().filter(QStringLiteral("Pasted text looked up")).size();
        };
        opened.table->pasteItemValues(0, goods, values, {QStringLiteral("Номенклатура")}, QVariantMap(), QVariantMap());
        QCOMPARE(lookUps(), 2);
        opened.table->pasteItemValues(0, goods, values, {QStringLiteral("Номенклатура")}, QVariantMap(), QVariantMap());
        QCOMPARE(lookUps(), 0);
        logLevel = level;
        QCOMPARE(opened.lines->getItemView(2, QStringLiteral("Номенклатура")).toString(), QStringLiteral("Сахар"));
        QVERIFY(opened.lines->getItemValue(0, QStringLiteral("Номенклатура")).isNull());
        release(opened);
    }

    // A reference cell not matching a view is looked for by the referenced
    // dictionary's search fields (the organisations' INN here).
    void referenceBySearchField()
    {
        const DictionaryTable orders = openTable(objectHelper->getObjectByAlias(
            QStringLiteral("Заказы"), ObjectHelper::ObjectInfo(QStringLiteral("function_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("function_tables"))));
        QVERIFY(orders.table && orders.source);
        BaseTableModel *model = orders.table->model();
        int row = -1;
        for (int r = 0; r < model->rowCount() && row < 0; ++r) {
            if (model->rowId(r) == 8)
                row = r;
        }
        QVERIFY(row >= 0);
        const int organization = model->columnOfAlias(QStringLiteral("Организация"));
        QVERIFY(organization >= 0);
        orders.table->pasteItemValues(row, organization, {QStringLiteral(" 7701000001 ")}, {QStringLiteral("Организация")},
                                      QVariantMap(), QVariantMap());
        QVERIFY2(recorder()->texts(3).isEmpty(), qPrintable(recorder()->messages.isEmpty() ? QString()
                                                            : recorder()->messages.last().informativeText + QLatin1Char('|')
                                                                  + recorder()->messages.last().detailedText));
        QCOMPARE(m_db.query(QStringLiteral("SELECT organization FROM s_content.func_orders WHERE id = 8")),
                 QStringList{QStringLiteral("1")});
        release(orders.form);
    }

    // A field of a complex type takes the member type whose dictionary holds
    // the text: goods or an organisation, each in its own column.
    void complexFieldByItsMembers()
    {
        const DictionaryTable opened = openDictionary(QStringLiteral("Поставки"));
        QVERIFY(opened.table && opened.source);
        const int before = opened.table->model()->rowCount();
        const int name = opened.table->model()->columnOfAlias(QStringLiteral("Наименование"));
        QVERIFY(name >= 0);
        opened.table->pasteItemValues(before, name, {QStringLiteral("П-0003\tКофе молотый"), QStringLiteral("П-0004\tАО «Василёк»")},
                                      {QStringLiteral("Наименование"), QStringLiteral("Контрагент")}, QVariantMap(),
                                      QVariantMap());
        QVERIFY2(recorder()->texts(3).isEmpty(), qPrintable(recorder()->texts(3).join(QLatin1Char('|'))));
        QCOMPARE(m_db.query(QStringLiteral("SELECT name || ':' || coalesce(counterpart_1::text, '-') || ':' || "
                                           "coalesce(counterpart_2::text, '-') FROM s_content.dict_deliveries "
                                           "WHERE id > 2 ORDER BY id")),
                 (QStringList{QStringLiteral("П-0003:-:3"), QStringLiteral("П-0004:2:-")}));
        release(opened.form);
    }

    // Without the items buffer the pasted rows are the stored records: they
    // are written at once, all or none.
    void pasteStoresAtOnceWithoutTheBuffer()
    {
        const LinesForm opened = openOrderLines(8, false);
        QVERIFY(opened.lines && opened.table);
        BaseTableModel *model = opened.table->model();
        QCOMPARE(model->rowCount(), 1);
        const int goods = model->columnOfAlias(QStringLiteral("Номенклатура"));
        const QStringList aliases{QStringLiteral("Номенклатура"), QStringLiteral("Количество")};
        // The second line names goods that do not exist (the field is
        // required): nothing is kept, the user is told.
        opened.table->pasteItemValues(0, goods, {QStringLiteral("Сахар\t4"), QStringLiteral("Нет такого\t5")}, aliases,
                                      QVariantMap(), QVariantMap());
        QCOMPARE(stored(8).join(QLatin1Char(' ')), QStringLiteral("2:1:10.00"));
        QCOMPARE(recorder()->texts(3), QStringList{QStringLiteral("Строки не вставлены.")});
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(opened.lines->getItemView(0, QStringLiteral("Номенклатура")).toString(), QStringLiteral("Чай чёрный"));
        recorder()->messages.clear();
        opened.table->pasteItemValues(0, goods, {QStringLiteral("Сахар\t4"), QStringLiteral("Кофе молотый\t5")}, aliases,
                                      QVariantMap(), QVariantMap());
        QVERIFY(recorder()->texts(3).isEmpty());
        QCOMPARE(stored(8), (QStringList{QStringLiteral("5:4:10.00"), QStringLiteral("3:5:0.00")}));
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(!opened.lines->getDataChanged());
        release(opened);
    }

    // Multiple insert: the dialog offers the reference fields, takes the
    // default values of the others, and one line is added per chosen goods
    // record; the order's save stores them.
    void multipleInsertAddsOneLinePerRecord()
    {
        const LinesForm opened = openOrderLines(9, true);
        QVERIFY(opened.lines && opened.table);
        QCOMPARE(opened.table->model()->rowCount(), 0);
        recorder()->chosenIds = QList<DBSerial>{3, 5};
        QPointer<ObjectWidget> dialog;
        const QMetaObject::Connection built =
            connect(objectGuiHelper, &ObjectGuiHelper::createObjectStartSignal, this, [&dialog](QObject *object) {
                auto *widget = qobject_cast<ObjectWidget *>(object);
                if (widget && !dialog
                    && widget->getObjectName() == QStringLiteral("ОкноИнициализацииМножественнойВставкиПоСсылочномуПолю"))
                    dialog = widget;
            });
        QStringList offered;
        bool answered = false;
        // Answered once it is up with its button (it comes after the
        // table's own work).
        QObject answering;
        const auto insertDialog = [&dialog](QWidget *shown) {
            return dialog && dialog->getWidget() && dialog->getWidget()->window() == shown
                   && zvtest::visibleButton(shown, QStringLiteral("Выбрать"));
        };
        zvtest::whenModal<QWidget>(&answering, insertDialog, [&](QWidget *modal) {
            auto *list = qobject_cast<BaseFieldEditFrame *>(objectGuiHelper->getObjectWidgetByName(
                dialog, QStringLiteral("baseFieldEditFrame"), QStringLiteral("СписокСсылочныхПолей")));
            auto *quantity = qobject_cast<BaseFieldEditFrame *>(objectGuiHelper->getObjectWidgetByName(
                dialog, QStringLiteral("baseFieldEditFrame"), QStringLiteral("baseFieldEditFrame_Количество")));
            if (!list || !quantity)
                return;
            offered = list->getValue(QStringLiteral("fieldEditItems"), QString()).toString().split(QLatin1Char(';'));
            quantity->setValue(QStringLiteral("fieldEditCurrentValue"), QString(), 4);
            zvformtest::savePng(modal, QStringLiteral("tablepaste-multipleinsert-dialog"));
            for (QToolButton *button : modal->findChildren<QToolButton *>()) {
                if (button->text() == QStringLiteral("Выбрать")) {
                    answered = true;
                    button->click();
                }
            }
        });
        opened.table->onMultipleInsert();
        disconnect(built);
        QVERIFY(answered);
        QCOMPARE(offered, QStringList{QStringLiteral("Номенклатура#Номенклатура")});
        QVERIFY(!dialog);
        BaseTableModel *model = opened.table->model();
        QCOMPARE(model->rowCount(), 2);
        const int goods = model->columnOfAlias(QStringLiteral("Номенклатура"));
        QCOMPARE(model->index(0, goods).data().toString(), QStringLiteral("Кофе молотый"));
        QCOMPARE(model->index(1, goods).data().toString(), QStringLiteral("Сахар"));
        QCOMPARE(opened.lines->getItemValue(1, QStringLiteral("Количество")).toInt(), 4);
        zvformtest::savePng(opened.table->getWidget(), QStringLiteral("tablepaste-multipleinsert"));
        auto *controller = qobject_cast<BaseController *>(opened.form->findObjectInAllChildObjects(QStringLiteral("Контроллер")));
        QVERIFY(controller);
        controller->forceSave();
        QCOMPARE(stored(9), (QStringList{QStringLiteral("3:4:-"), QStringLiteral("5:4:-")}));
        release(opened);
    }

    // A table whose only reference fields cannot be chosen: the error, no
    // dialog left; a dialog declined adds nothing; a cancelled wait dialog
    // keeps what was added.
    void multipleInsertRefused()
    {
        const DictionaryTable organizations = openDictionary(QStringLiteral("Организации"));
        QVERIFY(organizations.table);
        const int before = organizations.table->model()->rowCount();
        organizations.table->onMultipleInsert();
        QCOMPARE(recorder()->texts(3),
                 QStringList{QStringLiteral("Не найдено ни одного ссылочного поля, множественная вставка не будет выполнена")});
        QCOMPARE(organizations.table->model()->rowCount(), before);
        release(organizations.form);

        const LinesForm opened = openOrderLines(9, true);
        QVERIFY(opened.table);
        const int rows = opened.table->model()->rowCount();
        QObject answering;
        pressOnceShown(&answering, QStringLiteral("Отмена"));
        opened.table->onMultipleInsert();
        QCOMPARE(opened.table->model()->rowCount(), rows);
        QVERIFY(!opened.lines->getDataChanged());

        // The wait dialog cancelled at the third of four records: the two
        // added stay in the rows, nothing more (no reload, no change mark).
        recorder()->chosenIds = QList<DBSerial>{2, 3, 4, 5};
        recorder()->cancelAt = 2;
        pressOnceShown(&answering, QStringLiteral("Выбрать"));
        opened.table->onMultipleInsert();
        QCOMPARE(opened.lines->getRowCount(), rows + 2);
        QCOMPARE(opened.lines->getItemView(rows + 1, QStringLiteral("Номенклатура")).toString(),
                 QStringLiteral("Кофе молотый"));
        QVERIFY(!opened.lines->getDataChanged());
        release(opened);
    }
};

QTEST_MAIN(TestDbTablePaste)
#include "tst_db_tablepaste.moc"
