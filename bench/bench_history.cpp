// The change history of an order opened through its form's button, as the
// history table grows: 10,000, 100,000 and 1,000,000 history rows of the
// order lines (or the sizes given as arguments), every one written by the
// history trigger as the lines are inserted and changed. The order (the
// demo's first) has 12 lines with 4 history rows each; the other rows
// belong to the lines of 64 other orders, so a history that is read
// through its indexes stays flat while the table grows. Timed: the
// controller's "showWriteHistory" of the order's form, to the history form
// built by its GUI logic with its list and its count read (the statements
// the form runs), against a bare read of the same rows by their primary key
// on a plain connection (the history's columns of the listed rows in their
// order, and their count). Medians of at least 5 rounds (ZV_BENCH_ROUNDS
// sets more), each running both once; the growth per decade is printed.
// ZV_BENCH_OTHER_ORDERS and ZV_BENCH_LINK_STATISTICS change the spread of
// the lines and what the planner knows of it (see main).
// Checked: the form lists exactly the order's rows and its lines' rows
// (exits 1 otherwise). ZV_BENCH_SHOW_STATEMENT=1 prints the plans of the
// form's statements (EXPLAIN ANALYZE, the order's id bound as the form binds
// it).
//   eval "$(bash scripts/pg-throwaway.sh start)"
//   ZV_SOURCE_DIR=$PWD ZV_STORAGE_DIR=$PWD/build/storage QT_QPA_PLATFORM=offscreen build/bin/bench_history
#include "benchtiming.h"
#include "bizlogictestenv.h"
#include "controllerenv.h"
#include "guirelay.h"

#include "baseguilogic.h"
#include "controller/basecontroller.h"
#include "datasource/basedatasource.h"
#include "guilogichelper.h"
#include "objectguihelper/objectguihelper.h"

#include "businesslogichelper.h"
#include "dbutils.h"
#include "guihelper.h"
#include "objectdatatestenv.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "translator.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

using namespace zvcontrollertest;

namespace {

QTextStream out(stdout);

// The order whose history is opened, and its lines.
const int orderId = 1;
const int orderLines = 12;
// The other orders the lines are spread over (ZV_BENCH_OTHER_ORDERS sets
// another number): 64 give each about 3,900 lines at 1,000,000 history rows,
// so that the statistics of the lines' link promise thousands of lines for
// any order while the one opened has 12.
int otherOrders = 64;

// An item form of an order with the history button's controller.
const char orderForm[] =
    "<widget class=\"baseDataWindow\" name=\"ФормаЗаказа\">"
    "<property name=\"width\"><int>520</int></property>"
    "<property name=\"height\"><int>140</int></property>"
    "<property name=\"mainDataSourceTemplate\"><string>Элемент</string></property>"
    "<property name=\"mainControllerTemplate\"><string>Контроллер</string></property>"
    "<widget class=\"baseBoxLayout\" name=\"fields\">"
    "<widget class=\"testFieldHolder\" name=\"number\">"
    "<property name=\"fieldMetaAlias\"><string>Наименование</string></property></widget>"
    "<widget class=\"baseToolButton\" name=\"КнопкаИсторииИзменений\">"
    "<property name=\"buttonText\"><string>История изменений</string></property></widget>"
    "</widget>"
    "<dataSource class=\"baseDataSource\" name=\"Элемент\"/>"
    "<controller class=\"baseController\" name=\"Контроллер\">"
    "<property name=\"mainDataSourceObjectName\"><string>Элемент</string></property></controller>"
    "<connect call=\"clicked()\" caller=\"КнопкаИсторииИзменений\" handler=\"showWriteHistory()\" name=\"Контроллер\"/>"
    "</widget>";

// The ids ("Код") of the rows the data sources of a form hold, in order.
QStringList rowIds(ObjectWidget *form)
{
    QStringList ids;
    for (const ObjectBasePointer &child : form->getAllChildObjects()) {
        auto *source = qobject_cast<BaseDataSource *>(child.data());
        if (!source || !source->getObjectDataUnit())
            continue;
        ObjectDataUnit *unit = source->getObjectDataUnit();
        for (int i = 0; i < unit->getDataItemsCount(); ++i)
            ids << unit->getObjectFieldValue(QStringLiteral("Код"), i).toString();
    }
    return ids;
}

// Lines first..last-1 of the other orders (line i of order 1001 + i % 1000)
// inserted, then each changed three times: the trigger writes four history
// rows a line.
QString fillSql(int first, int last)
{
    return QStringLiteral(
               "INSERT INTO s_content.func_orders (id, number, order_date, organization) "
               "SELECT 1000 + o, 'Б-' || o, DATE '2026-01-01', 1 FROM generate_series(1, %3) o "
               "ON CONFLICT (id) DO NOTHING;"
               "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) "
               "SELECT 1001 + i % %3, i, 2, 1, 10 FROM generate_series(%1, %2) i;"
               "UPDATE s_content.part_order_lines SET quantity = quantity + 1 WHERE link > 1000 AND serialNumber >= %1;"
               "UPDATE s_content.part_order_lines SET price = price + 1 WHERE link > 1000 AND serialNumber >= %1;"
               "UPDATE s_content.part_order_lines SET quantity = quantity + 1 WHERE link > 1000 AND serialNumber >= %1;"
               "ANALYZE s_content.dict_change_history; ANALYZE s_content.part_order_lines;")
        .arg(first)
        .arg(last - 1)
        .arg(otherOrders);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!zvtest::DbServer::fromEnvironment().isValid()) {
        out << "bench_history: no test database server (start scripts/pg-throwaway.sh)\n";
        return 1;
    }
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLatin1(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000, 1000000};
    std::sort(sizes.begin(), sizes.end());
    const int rounds = qMax(5, benchtiming::defaultRounds());
    if (qEnvironmentVariableIntValue("ZV_BENCH_OTHER_ORDERS") > 0)
        otherOrders = qEnvironmentVariableIntValue("ZV_BENCH_OTHER_ORDERS");
    // ZV_BENCH_LINK_STATISTICS=n: the statistics target of the lines' link
    // (1 keeps no value of it apart, so that the planner takes every
    // order for the average one, as it does where a sample missed the
    // order or there are more orders than values kept).
    const int linkStatistics = qEnvironmentVariableIntValue("ZV_BENCH_LINK_STATISTICS");

    zvtest::TestDatabase db(QStringLiteral("zvbenchhist"));
    QString error;
    if (!zvbizlogictest::startUp(db, &error, zvbizlogictest::adminId)) {
        out << "bench_history: " << error << "\n";
        return 1;
    }
    initGlobals(0);
    QObject::disconnect(systemUtils, nullptr, guiHelper, nullptr);
    GuiRelay relay;
    if (!guiLogicHelper) {
        guiLogicHelper = new GuiLogicHelper();
        guiLogicHelper->init();
    }
    // The GUI side of the business logic's "GET" of the history
    // dictionary: its GUI logic builds the history form (as the program's
    // GUI controller has it done), which is kept for the check.
    QList<ObjectWidget *> historyForms;
    QObject::connect(businessLogicHelper, &BusinessLogicHelper::executeGuiOperationSignal, &app,
                     [&historyForms](ObjectHelper::ObjectInfo object, ObjectHelper::ObjectInfo parent,
                                     QString operation, ObjectPropertyList properties, ObjectOperationResult &result) {
                         result.result = QStringLiteral("SUCCESS");
                         if (object != objectHelper->getHistoryTableObjectInfo())
                             return;
                         BaseGuiLogic *logic = BaseGuiLogic::executeOperation(object, parent, operation, properties);
                         if (!logic)
                             return;
                         result = logic->operationResult;
                         const QList<ObjectWidgetPointer> built = logic->getObjectWidgets();
                         if (!built.isEmpty() && built.last())
                             historyForms << built.last().data();
                     },
                     Qt::DirectConnection);
    const ObjectHelper::ObjectInfo orders = objectHelper->getObjectByAlias(
        QStringLiteral("Заказы"), ObjectHelper::ObjectInfo(QStringLiteral("function_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("function_tables")));
    if (orders.objectId == 0) {
        out << "bench_history: no order table\n";
        return 1;
    }
    if (!zvtest::openPlainConnection(db, QStringLiteral("bare"), &error)) {
        out << "bench_history: bare connection failed: " << error << "\n";
        return 1;
    }
    QSqlDatabase bare = QSqlDatabase::database(QStringLiteral("bare"), false);
    if (linkStatistics > 0
        && !db.runSql(QStringLiteral("ALTER TABLE s_content.part_order_lines ALTER COLUMN link SET STATISTICS %1")
                          .arg(linkStatistics),
                      &error)) {
        out << "statistics: " << error << "\n";
        return 1;
    }
    // The order's lines, each changed three times.
    if (!db.runSql(QStringLiteral("INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) "
                                  "SELECT %1, i, 2, 1, 10 FROM generate_series(3, %2) i;"
                                  "UPDATE s_content.part_order_lines SET quantity = quantity + 1 WHERE link = %1;"
                                  "UPDATE s_content.part_order_lines SET price = price + 1 WHERE link = %1;"
                                  "UPDATE s_content.part_order_lines SET quantity = quantity + 1 WHERE link = %1;")
                       .arg(orderId)
                       .arg(orderLines),
                   &error)) {
        out << "fill: " << error << "\n";
        return 1;
    }

    ObjectWidget *form = zvformtest::buildForm(QString::fromUtf8(orderForm));
    auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Элемент"));
    auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
    if (!form || !source || !controller) {
        out << "bench_history: the order's form was not built\n";
        return 1;
    }
    source->setObjectInfo(ObjectHelper::ObjectInfo(QStringLiteral("function_item"), orderId));
    source->setParentObjectInfo(orders);
    form->refreshWidget();

    out << "bench_history: an order's change history through its form's button, " << rounds
        << " rounds a size, load " << benchtiming::loadAverage() << "\n";
    bool ok = true;
    int filled = 0;
    double previous[2] = {0, 0};
    for (int size : qAsConst(sizes)) {
        // Four history rows a line; the order's own rows and lines besides.
        const int lines = size / 4;
        if (lines > filled && !db.runSql(fillSql(filled + 1, lines + 1), &error)) {
            out << "fill: " << error << "\n";
            return 1;
        }
        filled = qMax(filled, lines);
        const QString rowsOfTheOrder = QStringLiteral(
            "FROM s_content.dict_change_history WHERE (alias = 'Заказы' AND uuid = (SELECT uuid FROM "
            "s_content.func_orders WHERE id = %1)) OR (alias = 'СтрокиЗаказа' AND id_record IN (SELECT id FROM "
            "s_content.part_order_lines WHERE link = %1))").arg(orderId);
        const QStringList expected = db.query(QStringLiteral("SELECT id ") + rowsOfTheOrder
                                              + QStringLiteral(" ORDER BY action_time, id"));
        const QString historyRows = db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_change_history "
                                                            "WHERE alias = 'СтрокиЗаказа'")).value(0);
        const QString bareList = QStringLiteral(
            "SELECT id, uuid, alias, id_record, operation, action_time, user_name, changed_data "
            "FROM s_content.dict_change_history WHERE id IN (%1) ORDER BY action_time, id")
                                     .arg(expected.join(QLatin1Char(',')));
        const QString bareCount =
            QStringLiteral("SELECT count(*) FROM s_content.dict_change_history WHERE id IN (%1)")
                .arg(expected.join(QLatin1Char(',')));
        QStringList listed;
        QStringList bareIds;
        int bareCounted = 0;
        QSqlQuery bareQuery(bare);
        benchtiming::Interleaved runs;
        const int opened = runs.add([&]() {
            historyForms.clear();
            controller->showWriteHistory();
            if (historyForms.size() != 1) {
                ok = false;
                listed.clear();
                return;
            }
            listed = rowIds(historyForms.first());
            objectGuiHelper->deleteObject(historyForms.first());
            historyForms.clear();
        });
        const int bareRead = runs.add([&]() {
            bareIds.clear();
            if (!bareQuery.exec(bareList)) {
                ok = false;
                return;
            }
            while (bareQuery.next()) {
                bareIds << bareQuery.value(0).toString();
                for (int c = 1; c < 8; ++c)
                    bareQuery.value(c);
            }
            if (!bareQuery.exec(bareCount) || !bareQuery.next()) {
                ok = false;
                return;
            }
            bareCounted = bareQuery.value(0).toInt();
        });
        runs.run(rounds);
        takeLogLines();
        if (qEnvironmentVariableIsSet("ZV_BENCH_SHOW_STATEMENT") && objectTranslator) {
            historyForms.clear();
            controller->showWriteHistory();
            ObjectDataUnit *unit = nullptr;
            if (!historyForms.isEmpty())
                for (const ObjectBasePointer &child : historyForms.first()->getAllChildObjects())
                    if (auto *s = qobject_cast<BaseDataSource *>(child.data()))
                        if (s->getObjectDataUnit())
                            unit = s->getObjectDataUnit();
            const QString uuid = db.query(QStringLiteral("SELECT uuid FROM s_content.func_orders WHERE id = %1")
                                              .arg(orderId)).value(0);
            for (const QString &text : unit ? QStringList{unit->getMetaQueryStr(true), unit->getCountMetaQueryStr(false, true)}
                                            : QStringList()) {
                QString sql = objectTranslator->translate(text).textSQL;
                sql.replace(QStringLiteral(":currentItemId"), QString::number(orderId));
                sql.replace(QStringLiteral(":currentItemUuid"), QLatin1Char('\'') + uuid + QLatin1Char('\''));
                QSqlQuery explain(bare);
                out << sql << "\n";
                if (explain.exec(QStringLiteral("EXPLAIN ANALYZE ") + sql))
                    while (explain.next())
                        out << explain.value(0).toString() << "\n";
                else
                    out << explain.lastError().text() << "\n";
            }
            for (ObjectWidget *history : qAsConst(historyForms))
                objectGuiHelper->deleteObject(history);
            historyForms.clear();
        }
        const bool right = expected.size() >= orderLines * 4;
        const bool same = right && listed == expected && bareIds == expected && bareCounted == expected.size();
        ok = ok && same;
        const double times[2] = {runs.medianMicros(opened) / 1000.0, runs.medianMicros(bareRead) / 1000.0};
        out << historyRows << " history rows of the lines: the history opened " << QString::number(times[0], 'f', 2)
            << " ms (" << QString::number(runs.roundRatio(opened, bareRead), 'f', 1)
            << "x the bare read), the bare read by key " << QString::number(times[1], 'f', 2) << " ms; rows listed "
            << listed.size() << " of " << expected.size() << (same ? "" : " (DIFFERENT)");
        if (previous[0] > 0)
            out << "; growth per decade x" << QString::number(times[0] / previous[0], 'f', 2) << " / x"
                << QString::number(times[1] / previous[1], 'f', 2);
        out << " [load " << benchtiming::loadAverage() << "]\n";
        out.flush();
        for (int i = 0; i < 2; ++i)
            previous[i] = times[i];
    }
    objectGuiHelper->deleteObject(form);
    if (!ok)
        out << "THE ROWS LISTED DIFFER\n";
    if (guiLogicHelper)
        guiLogicHelper->deleteGuiLogics();
    return ok ? 0 : 1;
}
