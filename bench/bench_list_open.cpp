// A menu click to the first painted page of a 100,000-row list, against the
// bare SQL of the same rows. The measured path is what the program's menu
// runs: the dictionary's GUI logic "SHOW" builds the list window from its
// template (data source, table, controller), the data source counts and
// reads its first page, and the window is painted (grabbed) once; the
// window is closed again after each round. The baseline, on a connection of
// its own: the count and the first page of the same rows in the same order
// (SELECT count(*); SELECT id, uuid, name ... ORDER BY id LIMIT 100), every
// value read. Also prints the first page's rows against the list's first
// rows (the same names). Needs the test server (ZV_TEST_DB_* as
// scripts/pg-throwaway.sh exports them); runs offscreen. ZV_BENCH_ROWS (the
// rows added to "Склады", default 100,000) and ZV_BENCH_ROUNDS change it.
#include "benchtiming.h"

#include "guilogictestenv.h"

#include "baseguilogic.h"
#include "datasource/basedatasource.h"
#include "guilogichelper.h"
#include "table/basetable.h"
#include "table/basetablemodel.h"
#include "table/dicttablewindow.h"

#include "dbutils.h"
#include "objecthelper.h"
#include "testdatabase.h"

#include <QApplication>
#include <QPixmap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

namespace {

const int extraRows =
    qEnvironmentVariableIsSet("ZV_BENCH_ROWS") ? qEnvironmentVariableIntValue("ZV_BENCH_ROWS") : 100000;

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    if (server.host.isEmpty()) {
        out << "bench_list_open: no test server (ZV_TEST_DB_HOST); nothing measured\n";
        return 0;
    }
    zvtest::TestDatabase db(QStringLiteral("benchlistopen"));
    QString error;
    if (!zvguilogictest::startUp(db, &error)) {
        out << "bench_list_open: start-up failed: " << error << '\n';
        return 1;
    }
    if (!db.runSql(QStringLiteral("INSERT INTO s_content.dict_stores (name) SELECT 'Склад ' || lpad(g::text, 7, '0') "
                                  "FROM generate_series(1, %1) g; ANALYZE s_content.dict_stores")
                       .arg(extraRows),
                   &error)) {
        out << "bench_list_open: " << error << '\n';
        return 1;
    }
    const ObjectHelper::ObjectInfo stores = zvbizlogictest::dictionary(QStringLiteral("Склады"));
    const ObjectHelper::ObjectInfo tables(QStringLiteral("dict_tables"));

    QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bare"));
    bare.setHostName(server.host);
    bare.setPort(server.port);
    bare.setUserName(server.user);
    bare.setPassword(server.password);
    bare.setDatabaseName(db.name());
    if (!bare.open()) {
        out << "bench_list_open: no bare connection\n";
        return 1;
    }

    QStringList listNames;
    QStringList bareNames;
    int listRows = 0;
    benchtiming::Interleaved runs;
    const int list = runs.add([&] {
        BaseGuiLogic *logic = BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), ObjectPropertyList());
        auto *window = logic && !logic->getObjectWidgets().isEmpty()
                           ? qobject_cast<DictTableWindow *>(logic->getObjectWidgets().last().data())
                           : nullptr;
        if (window && window->getWidget()) {
            QApplication::processEvents();
            const QPixmap painted = window->getWidget()->grab();
            Q_UNUSED(painted)
            BaseTableModel *model = window->getTable() ? window->getTable()->model() : nullptr;
            listRows = model ? model->rowCount() : 0;
            listNames.clear();
            for (int r = 0; model && r < 100 && r < model->rowCount(); ++r)
                listNames << model->index(r, 0).data().toString();
        }
        guiLogicHelper->deleteGuiLogics();
    });
    int bareCount = 0;
    const int baseline = runs.add([&] {
        QSqlQuery count(bare);
        count.exec(QStringLiteral("SELECT count(*) FROM s_content.dict_stores"));
        bareCount = count.next() ? count.value(0).toInt() : 0;
        QSqlQuery page(bare);
        page.setForwardOnly(true);
        page.exec(QStringLiteral("SELECT id, uuid, name FROM s_content.dict_stores ORDER BY id LIMIT 100"));
        bareNames.clear();
        while (page.next()) {
            page.value(0);
            page.value(1);
            bareNames << page.value(2).toString();
        }
    });
    runs.run(benchtiming::defaultRounds());

    out << "bench_list_open: " << bareCount << " rows of \"Склады\", " << benchtiming::defaultRounds() << " rounds\n";
    out << "  menu click to the first painted page (GUI logic SHOW, window, count, first page, paint): "
        << runs.best(list) << " us\n";
    out << "  bare SQL of the same rows (count, first 100 rows by id):                              "
        << runs.best(baseline) << " us\n";
    out << "  ratio " << benchtiming::ratio(runs.best(list), runs.best(baseline)) << " (median of the rounds' ratios "
        << QString::number(runs.roundRatio(list, baseline), 'f', 2) << ")\n";
    const bool same = listRows == bareCount && listNames == bareNames;
    out << "  the list shows the same rows: " << (same ? "yes" : "NO") << " (" << listRows << " rows)\n";
    return same ? 0 : 1;
}
