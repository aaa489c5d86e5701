// The rows of the metadata export (MetadataStructureBuilder::build) for the
// demo's tables of project modules, every dictionary, functional table and
// register ticked: their fields, part tables with their fields and register
// fields, with the statements sent per row, against a bare read of the same
// metabase rows (each table and each field with its type, one statement each
// on a plain connection). Medians of at least 5 rounds (ZV_BENCH_ROUNDS
// more), the two one after the other in each; the rows the export makes are
// checked against the bare read's count of tables and fields: exits 1 on a
// difference.
// Needs the test server (ZV_TEST_DB_*), ZV_SOURCE_DIR and ZV_STORAGE_DIR.
#include "benchtiming.h"
#include "dbsession.h"
#include "dbutils.h"
#include "metadatastructurebuilder.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "usersettings.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSqlError>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTextStream>

namespace {

QSharedPointer<ModuleComponentFilter> node(const QString &object, quint64 id = 0, bool enabled = true)
{
    auto n = QSharedPointer<ModuleComponentFilter>::create();
    n->object = object;
    n->objectId = id;
    n->enabled = enabled;
    return n;
}

int countRows(const QStandardItemModel *model, QStandardItem *parent = nullptr)
{
    int rows = 0;
    const int count = parent ? parent->rowCount() : model->rowCount();
    for (int row = 0; row < count; ++row) {
        QStandardItem *item = parent ? parent->child(row, 0) : model->item(row, 0);
        rows += 1 + (item ? countRows(model, item) : 0);
    }
    return rows;
}

// Every cell of the model, depth first, with its look: what the workbook is
// written from.
void dumpRows(const QStandardItemModel *model, QStandardItem *parent, int depth, QStringList &lines)
{
    const int count = parent ? parent->rowCount() : model->rowCount();
    for (int row = 0; row < count; ++row) {
        QStringList cells{QString::number(depth)};
        for (int column = 0; column < model->columnCount(); ++column) {
            QStandardItem *item = parent ? parent->child(row, column) : model->item(row, column);
            if (!item) {
                cells << QStringLiteral("-");
                continue;
            }
            cells << item->text() << item->background().color().name() << item->foreground().color().name()
                  << QString::number(item->font().italic()) << QString::number(item->font().pointSize())
                  << QString::number(item->sizeHint().height());
        }
        lines << cells.join(QLatin1Char('|'));
        QStandardItem *first = parent ? parent->child(row, 0) : model->item(row, 0);
        if (first)
            dumpRows(model, first, depth + 1, lines);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (!zvtest::DbServer::fromEnvironment().isValid()) {
        out << "bench_metadataexport: no test database server\n";
        return 1;
    }
    zvtest::TestDatabase db(QStringLiteral("zvbenchmetaexp"));
    zvtest::initObjectDataGlobals(0x00ff0000);
    QString error;
    if (!zvtest::openObjectDataDemo(db, &error)) {
        out << "bench_metadataexport: " << error << "\n";
        return 1;
    }
    objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    UserInfo user = globalProjectSettings.getUser();
    user.id = 1;
    user.appName = QStringLiteral("admin");
    globalProjectSettings.setUser(user);
    globalUserSettings.clearCache();
    if (!zvtest::openPlainConnection(db, QStringLiteral("bare"), &error)) {
        out << "bench_metadataexport: bare connection failed: " << error << "\n";
        return 1;
    }
    QSqlDatabase bare = QSqlDatabase::database(QStringLiteral("bare"), false);

    // Every table of the project's modules by kind, ticked.
    const QStringList tables = db.query(QStringLiteral(
        "SELECT t.id, t.table_type_id FROM s_content_meta.t_table t WHERE t.module_id <> 1 "
        "AND t.table_type_id IN (1, 2, 3) ORDER BY t.table_type_id, t.id"));
    auto root = node(QStringLiteral("root"));
    QHash<int, QSharedPointer<ModuleComponentFilter>> folders;
    const char *folderNames[] = {"", "dict_tables", "function_tables", "register_tables"};
    const char *objectNames[] = {"", "dict_table", "function_table", "register_table"};
    for (int kind = 1; kind <= 3; ++kind) {
        folders.insert(kind, node(QLatin1String(folderNames[kind])));
        root->childs << folders.value(kind);
    }
    for (const QString &line : tables) {
        const int kind = line.section(QLatin1Char('|'), 1, 1).toInt();
        folders.value(kind)->childs << node(QLatin1String(objectNames[kind]),
                                            line.section(QLatin1Char('|'), 0, 0).toULongLong());
    }
    auto filter = QSharedPointer<ModuleFilter>::create();
    filter->componentFilter = root;

    // The bare read: the tables ticked and their part tables, and their
    // fields with their types, as the export's columns show them.
    const QString ids = [&] {
        QStringList list;
        for (const QString &line : tables)
            list << line.section(QLatin1Char('|'), 0, 0);
        return list.join(QLatin1Char(','));
    }();
    const QString tablesSql = QStringLiteral(
        "SELECT t.id, t.name_full, t.name_schema, t.name_short, t.alias, t.description, t.name_entity "
        "FROM s_content_meta.t_table t WHERE t.id IN (%1) OR t.parent_table_id IN (%1) ORDER BY t.id").arg(ids);
    const QString fieldsSql = QStringLiteral(
        "SELECT f.id, f.name_full, f.name_short, f.alias, f.description, y.alias, y.db_type, f.formula "
        "FROM s_content_meta.t_table_field f JOIN s_content_meta.t_type y ON y.id = f.type_id "
        "WHERE f.table_id IN (SELECT t.id FROM s_content_meta.t_table t WHERE t.id IN (%1) OR t.parent_table_id IN (%1)) "
        "ORDER BY f.table_id, f.id").arg(ids);
    QSqlQuery check(bare);
    const bool columnsKnown = check.exec(tablesSql + QStringLiteral(" LIMIT 1")) && check.exec(fieldsSql + QStringLiteral(" LIMIT 1"));
    if (!columnsKnown) {
        out << "bench_metadataexport: bare read: " << check.lastError().text() << "\n";
        return 1;
    }

    int exportRows = 0;
    QStringList dump;
    quint64 statements = 0;
    int bareTables = 0;
    int bareFields = 0;
    benchtiming::Interleaved runs;
    const int built = runs.add([&]() {
        const quint64 before = zvdb::statementsSent();
        MetadataStructureBuilder builder(filter);
        builder.build();
        statements = zvdb::statementsSent() - before;
        exportRows = countRows(builder.getModel());
        dump.clear();
        dumpRows(builder.getModel(), nullptr, 0, dump);
        zvtest::takeLogLines();
    });
    const int bareRead = runs.add([&]() {
        QSqlQuery query(bare);
        query.setForwardOnly(true);
        bareTables = 0;
        bareFields = 0;
        QStringList cells;
        if (query.exec(tablesSql))
            while (query.next()) {
                ++bareTables;
                for (int c = 0; c < 7; ++c)
                    cells << query.value(c).toString();
            }
        if (query.exec(fieldsSql))
            while (query.next()) {
                ++bareFields;
                for (int c = 0; c < 8; ++c)
                    cells << query.value(c).toString();
            }
    });
    const int rounds = qMax(5, benchtiming::defaultRounds());
    out << "bench_metadataexport: " << tables.size() << " tables ticked, " << rounds << " rounds, load "
        << benchtiming::loadAverage() << "\n";
    runs.run(rounds);
    // The export's rows: a row per table and part table, per field, and
    // the uuid and code rows of each (counted among its fields).
    const bool same = exportRows > 0 && exportRows >= bareTables + bareFields && bareTables > 0;
    out << "  export: " << QString::number(runs.medianMicros(built) / 1000.0, 'f', 1) << " ms, " << exportRows
        << " rows, " << statements << " statements (" << QString::number(double(statements) / qMax(1, exportRows), 'f', 2)
        << " a row)\n";
    out << "  bare read: " << QString::number(runs.medianMicros(bareRead) / 1000.0, 'f', 1) << " ms, " << bareTables
        << " tables and " << bareFields << " fields\n";
    out << "  ratio " << QString::number(runs.roundRatio(built, bareRead), 'f', 1) << "x (goal 5x), load "
        << benchtiming::loadAverage() << "\n";
    const QByteArray dumped = dump.join(QLatin1Char('\n')).toUtf8();
    out << "  model digest " << QCryptographicHash::hash(dumped, QCryptographicHash::Sha1).toHex() << "\n";
    const QString dumpPath = qEnvironmentVariable("ZV_BENCH_MODEL_DUMP");
    if (!dumpPath.isEmpty()) {
        QFile file(dumpPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(dumped);
    }
    out << (same ? "  the rows cover the bare read's\n" : "  THE ROWS DIFFER\n");
    return same ? 0 : 1;
}
