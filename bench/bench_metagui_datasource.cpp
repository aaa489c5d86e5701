// Loading a 100,000-row dictionary through a form's data source against a
// bare fetch of the same rows. The data source path: refresh (the count and
// the first page) and the rows read window by window as a table asks for
// them (scroll of 100 rows at a time, every cell taken from the emitted
// maps), and, as a second figure, the whole set asked for as one window.
// The baseline: one forward-only QSqlQuery of the same columns in the same
// order over a plain Qt SQL connection, every value read. Prints the
// medians and the ratios. Needs the test server (ZV_TEST_DB_HOST,
// ZV_TEST_DB_PORT, ZV_TEST_DB_USER, ZV_TEST_DB_PASSWORD, as
// scripts/pg-throwaway.sh exports them) and ZV_SOURCE_DIR / ZV_STORAGE_DIR
// pointing at the tree and the build's storage copy; runs offscreen.
#include "benchcatalogue.h"
#include "datasource/basedatasource.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include "objectbasetemplate.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "stylehelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>

namespace {

// ZV_BENCH_ROWS and ZV_BENCH_ROUNDS change the size for profiling runs.
const int extraRows = qEnvironmentVariableIsSet("ZV_BENCH_ROWS") ? qEnvironmentVariableIntValue("ZV_BENCH_ROWS") : 100000;
const int rounds = qEnvironmentVariableIsSet("ZV_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("ZV_BENCH_ROUNDS") : 5;

class BenchForm : public ObjectWidget
{
public:
    explicit BenchForm(const ObjectPropertyList &properties)
    {
        frame = new QFrame();
        setProperties(properties);
    }
    ~BenchForm() override { delete frame.data(); }
    QWidget *getWidget() const override { return frame.data(); }

private:
    QPointer<QFrame> frame;
};

class BenchFormCreator : public ObjectWidgetCreator
{
public:
    BenchFormCreator() { objectClass = QStringLiteral("benchForm"); }
    ObjectBase *construct(const ObjectPropertyList &properties) override { return new BenchForm(properties); }
};

qint64 median(QVector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Every cell of the rows a window hands to its views.
int consume(const QVariantList &items, int &cells)
{
    for (const QVariant &item : items) {
        const QVariantMap map = item.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.value().isValid())
                ++cells;
        }
    }
    return items.size();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    zvtest::TestDatabase db(QStringLiteral("zvbenchsource"));
    if (!benchcatalogue::openCatalogue(db, extraRows, out))
        return 1;
    QString error;
    ObjectWidgetCreator::addObjectWidgetCreator(new BenchFormCreator());
    ObjectBaseTemplate *root = ObjectBaseTemplate::parseObjectTemplate(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><gui version=\"0.1\"><widget class=\"benchForm\" name=\"form\">"
        "<dataSource class=\"baseDataSource\" name=\"catalogue\"/></widget></gui>");
    ObjectWidget *form = ObjectWidgetCreator::createObjectWidget(root, ObjectPropertyList(), nullptr, nullptr, true);
    auto *ds = form ? qobject_cast<BaseDataSource *>(form->findObjectInChildObjects(QStringLiteral("catalogue"))) : nullptr;
    if (!ds) {
        out << "form not built\n";
        return 1;
    }
    ds->setObjectInfo(objectHelper->getObjectByAlias(QStringLiteral("КаталогТоваров"),
                                                     ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                                     ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))));
    form->refreshObject();

    if (!zvtest::openPlainConnection(db, QStringLiteral("bare"), &error)) {
        out << "bare connection: " << error << "\n";
        return 1;
    }
    QSqlDatabase bare = QSqlDatabase::database(QStringLiteral("bare"));
    const QString bareText = QStringLiteral("SELECT id, uuid, name, parent_id, is_group, deletion_mark, serial_number, "
                                            "version_stamp, price FROM s_content.dict_catalogue ORDER BY id");

    int windowRows = 0;
    int wholeRows = 0;
    int bareRows = 0;
    int cells = 0;
    QList<QVariantList> shown;
    QObject::connect(ds, &BaseDataSource::showItems, [&shown](const QVariantList &items) { shown.append(items); });
    QVector<qint64> windows;
    QVector<qint64> wholes;
    QVector<qint64> selects;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        ds->refresh();
        const int count = ds->getRowCount();
        windowRows = 0;
        for (int start = 0; start < count; start += 100) {
            shown.clear();
            ds->scroll(start, start + 99);
            for (const QVariantList &items : qAsConst(shown))
                windowRows += consume(items, cells);
        }
        windows.append(timer.nsecsElapsed());

        timer.restart();
        ds->refresh();
        shown.clear();
        ds->scroll(0, ds->getRowCount() - 1);
        wholeRows = 0;
        for (const QVariantList &items : qAsConst(shown))
            wholeRows += consume(items, cells);
        wholes.append(timer.nsecsElapsed());

        timer.restart();
        QSqlQuery query(bare);
        query.setForwardOnly(true);
        query.exec(bareText);
        bareRows = 0;
        while (query.next()) {
            for (int column = 0; column < 9; ++column) {
                if (query.value(column).isValid())
                    ++cells;
            }
            ++bareRows;
        }
        selects.append(timer.nsecsElapsed());
        QCoreApplication::processEvents();
    }
    const double window = median(windows) / 1e6;
    const double whole = median(wholes) / 1e6;
    const double select = median(selects) / 1e6;
    // Where the one-window time goes: the rows unit's own load of all rows,
    // and the maps the data source builds from them.
    {
        QElapsedTimer phase;
        phase.start();
        ds->refresh();
        const qint64 refreshTime = phase.nsecsElapsed();
        phase.restart();
        ObjectDataUnit *unit = ds->getObjectDataUnit();
        unit->prepareDataItems(0, ds->getRowCount());
        const qint64 loadTime = phase.nsecsElapsed();
        phase.restart();
        QVariantList maps;
        for (int r = 0; r < ds->getRowCount(); ++r)
            maps << unit->getObjectDataItem(r, 100).toMap(false);
        const qint64 mapTime = phase.nsecsElapsed();
        out << "phases: refresh " << refreshTime / 1e6 << " ms, unit load " << loadTime / 1e6 << " ms, maps "
            << mapTime / 1e6 << " ms\n";
    }
    out << "data source, windows of 100: " << windowRows << " rows, median " << window << " ms\n";
    out << "data source, one window:     " << wholeRows << " rows, median " << whole << " ms\n";
    out << "bare QSqlQuery:              " << bareRows << " rows, median " << select << " ms\n";
    out << "ratio windows/bare: " << (select > 0 ? window / select : 0) << "\n";
    out << "ratio one window/bare: " << (select > 0 ? whole / select : 0) << "\n";
    objectGuiHelper->deleteObject(form);
    const int expected = extraRows + 30;
    return windowRows == expected && wholeRows == expected && bareRows == expected ? 0 : 1;
}
