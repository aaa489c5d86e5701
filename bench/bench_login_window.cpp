// From the login to the painted main window, against the bare SQL of the
// same rows. The measured path is what the desktop program runs once the
// user is checked: the project settings with the update check (no update
// server: the check must fail fast), then the main window with the user's
// name and the menu of his subsystems, painted once (grabbed); the windows
// are cleared after each round. The baseline does the same work bare: on a
// connection of its own it reads the rows that window shows, whole — the
// user's row by login, the project settings, and the menu structure under
// the project's menu subsystem — and shows them in a plain QMainWindow (the
// user's login in a label, a menu per subsystem with an entry per row),
// painted once (grabbed) and deleted. The two are not the same path, and
// the ratio is no goal's figure: the program's window is a form built from
// its template (the form's scripts in a script engine, the menu's elements
// each checked against the user's rights, their captions, tool tips and
// icons from the object cache, the menu panels), the bare one a plain
// QMainWindow showing the same rows; the ratio tells what the
// metadata-driven window costs over a plain one. The login's goal is
// measured by bench_startup, the program's login against a bare login in a
// process of its own. Exits 1 when the main window is not shown or the bare
// window has no menu entry. Needs the test server
// (ZV_TEST_DB_* as scripts/pg-throwaway.sh exports them); runs offscreen;
// ZV_BENCH_ROUNDS.
#include "benchstart.h"
#include "benchtiming.h"

#include "guicontroltestenv.h"

#include "dbviewerbasecontroller.h"
#include "objectdatahelper.h"
#include "objects/objectwidget.h"
#include "platformtestenv.h"
#include "testdatabase.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QWidget>

namespace {

class BenchViewerController : public DBViewerBaseController
{
public:
    BenchViewerController()
        : DBViewerBaseController(QStringLiteral("1.2.0"), QStringLiteral("1.0.0.296"), QStringLiteral("ZVBench"),
                                 QStringLiteral("zvdbviewerbench"), QStringLiteral("s_content_meta"))
    {
    }
    // Object operations are not run: only the window is measured.
    void execAction(QString, QVariantMap) override {}
};

} // namespace

int main(int argc, char **argv)
{
    benchstart::offscreenUnlessSet();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    if (!benchstart::testServerNamed(out, "bench_login_window"))
        return 0;
    zvtest::TestDatabase db(QStringLiteral("benchlogin"));
    QString error;
    if (!zvtest::createPlatformDatabase(db, true, &error)) {
        out << "bench_login_window: " << error << '\n';
        return 1;
    }
    auto *controller = new BenchViewerController();
    if (!zvguicontroltest::startUp(controller, db, &error)) {
        out << "bench_login_window: start-up failed: " << error << '\n';
        return 1;
    }
    objectDataHelper->loadProjectSettings(QString());
    objectDataHelper->loadAdditionalProjectSettings(QStringLiteral("zvdbviewerbench"));

    if (!benchstart::openBare(db.name(), out, "bench_login_window"))
        return 1;
    QSqlDatabase bare = QSqlDatabase::database(QStringLiteral("bare"));

    bool shown = false;
    benchtiming::Interleaved runs;
    const int window = runs.add([&] {
        shown = controller->loadProjectSettings() && controller->createGui();
        ObjectWidget *main = controller->getMainWindowObject();
        shown = shown && main && main->getWidget() && main->getWidget()->isVisible();
        if (shown) {
            QApplication::processEvents();
            const QPixmap painted = main->getWidget()->window()->grab();
            Q_UNUSED(painted)
        }
        controller->clearWindows();
    });
    int bareRows = 0;
    int bareEntries = 0;
    const int baseline = runs.add([&] {
        bareRows = 0;
        QString login;
        QMap<QString, QStringList> menus;  // subsystem to its entries
        for (const char *sql : {"SELECT * FROM s_content.dict_users WHERE login = 'admin'",
                                "SELECT * FROM s_content_meta.t_project_settings",
                                "SELECT s.*, c.* FROM s_content_meta.t_subsystem_structure s "
                                "LEFT JOIN s_content_meta.t_subsystem c ON c.id = s.childsubsystem_id "
                                "WHERE s.subsystem_id = (SELECT menu_subsystem_id FROM s_content_meta.t_project_settings "
                                "LIMIT 1) OR s.subsystem_id IN (SELECT childsubsystem_id FROM "
                                "s_content_meta.t_subsystem_structure) ORDER BY s.subsystem_id, s.view_order"}) {
            QSqlQuery query(bare);
            query.setForwardOnly(true);
            query.exec(QString::fromUtf8(sql));
            const QSqlRecord record = query.record();
            const int columns = record.count();
            const int loginColumn = record.indexOf(QStringLiteral("login"));
            const int subsystemColumn = record.indexOf(QStringLiteral("subsystem_id"));
            const int captionColumn = record.indexOf(QStringLiteral("caption"));
            const int nameColumn = record.indexOf(QStringLiteral("name_full"));
            while (query.next()) {
                for (int c = 0; c < columns; ++c)
                    query.value(c);
                if (loginColumn >= 0)
                    login = query.value(loginColumn).toString();
                if (subsystemColumn >= 0) {
                    const QString caption = query.value(captionColumn).toString();
                    menus[query.value(subsystemColumn).toString()]
                        << (caption.isEmpty() ? query.value(nameColumn).toString() : caption);
                }
                ++bareRows;
            }
        }
        auto *plain = new QMainWindow();
        plain->setCentralWidget(new QLabel(login));
        bareEntries = 0;
        for (auto it = menus.cbegin(); it != menus.cend(); ++it) {
            QMenu *menu = plain->menuBar()->addMenu(it.key());
            for (const QString &entry : it.value()) {
                menu->addAction(entry);
                ++bareEntries;
            }
        }
        plain->show();
        QApplication::processEvents();
        const QPixmap painted = plain->grab();
        Q_UNUSED(painted)
        delete plain;
    });
    runs.run(benchtiming::defaultRounds());
    out << "bench_login_window: " << benchtiming::defaultRounds() << " rounds, the demo database\n";
    out << "  project settings with the update check, main window with name and menu, painted: " << runs.best(window)
        << " us\n";
    out << "  bare SQL of the same rows (" << bareRows << " rows: user, project settings, menu), plain window: "
        << runs.best(baseline) << " us\n";
    out << "  ratio " << benchtiming::ratio(runs.best(window), runs.best(baseline)) << " (median of the rounds' ratios "
        << QString::number(runs.roundRatio(window, baseline), 'f', 2)
        << "; a form from its template against a plain window: not the same path, no goal)\n";
    out << "  main window shown: " << (shown ? "yes" : "NO") << ", bare window menu entries: " << bareEntries << '\n';
    controller->destroyFinished();
    return shown && bareEntries > 0 ? 0 : 1;
}
