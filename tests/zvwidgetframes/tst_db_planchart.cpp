// The plan chart on the demo database, fed with the rows of "ПланРабот" as
// the form "ГрафикРабот" feeds it: a moved bar writes both plan dates of its
// record (the rows checked by SQL) and asks for its group's times; a write
// the database refuses, or settings whose names are no plain names, leave
// the record as it was and move the bar back; a relation drawn inserts a
// row of "СвязиПланаРабот" with its type and direction, a relation removed
// deletes the rows of the same two tasks in that order (the reverse stays);
// loading the plan and its relations writes nothing. The data-source feed:
// the items of the dictionary's data unit under the heading row "Группа",
// a column reached through a dictionary look-up (the group's name), the
// stored relations with the gap of their direction, nothing written while
// loading, a moved bar written back.
#include "widgetframesenv.h"

#include "bizlogictestenv.h"
#include "testdatabase.h"

#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectdataunit.h"

#include "ganttconstraint.h"
#include "ganttglobal.h"
#include "ganttview.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

using namespace zvframetest;

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The order inside the lists carries the meaning: relation start, relation end, type, direction,
// and start date before end date. The alias goes into the JSON unescaped, so it must hold no
// double quote or backslash; single quotes, as one refused alias has, are fine.
QString settings(const QString &dictAlias)
{
    return u("{\"colums\": [[\"Наименование\"]], \"relation\": \"СвязиПланаРабот\","
             " \"listRelation\": [\"Операция1\", \"Операция2\", \"ТипСвязи\", \"НаправлениеСвязи\"],"
             " \"dictAlias\": \"%1\", \"date\": [\"ВремяНачала\", \"ВремяОкончания\"]}")
        .arg(dictAlias);
}

// Empty text stands for a date the record lacks and becomes an invalid QDateTime, not the epoch.
// Other text is whole seconds, so times compared through this helper must carry no fraction of a
// second.
QDateTime fromEpoch(const QString &text)
{
    return text.isEmpty() ? QDateTime() : QDateTime::fromSecsSinceEpoch(text.toLongLong());
}

} // namespace

// The tests share one database and run in the order they are declared, and what one writes stays
// for the next. They therefore compare with values read just before the action, not with fixed
// dates. The relation count stays at three across the class: drawnAndRemovedRelations() adds one
// reverse row and removes one loaded row, which dataSourceFeed() relies on.
class TestDbPlanChart : public QObject
{
    Q_OBJECT

    zvtest::TestDatabase m_db;
    ObjectWidgetCreator *creator = nullptr;

    // The first row as text, its columns joined by '|'. No row gives an empty string, which
    // links() would turn into 0.
    QString one(const QString &sql) { return m_db.query(sql).value(0); }
    int links() { return one(QStringLiteral("SELECT count(*) FROM s_content.dict_work_plan_links")).toInt(); }
    // Meant for records with both dates: in SQL a null on either side of || makes the whole text
    // null, so one missing date loses the other too. The part read with value() is then empty and
    // the time invalid.
    QPair<QDateTime, QDateTime> stored(int id)
    {
        const QStringList row = one(QStringLiteral("SELECT extract(epoch FROM plan_start)::bigint || '|' || "
                                                   "extract(epoch FROM plan_end)::bigint FROM s_content.dict_work_plan "
                                                   "WHERE id = %1")
                                        .arg(id))
                                    .split(QLatin1Char('|'));
        return {fromEpoch(row.value(0)), fromEpoch(row.value(1))};
    }
    // The plan records as the form's script reads them.
    QVariantList planRecords()
    {
        QVariantList records;
        for (const QString &line : m_db.query(QStringLiteral(
                 "SELECT id, parent_id, is_group, name, coalesce(extract(epoch FROM plan_start)::bigint::text, ''), "
                 "coalesce(extract(epoch FROM plan_end)::bigint::text, ''), "
                 "coalesce(extract(epoch FROM fact_start)::bigint::text, ''), "
                 "coalesce(extract(epoch FROM fact_end)::bigint::text, ''), lag_minutes "
                 "FROM s_content.dict_work_plan ORDER BY id"))) {
            // Columns are found by position after the split, so a task name must not contain '|';
            // it would shift the dates and the lag behind it.
            const QStringList c = line.split(QLatin1Char('|'));
            QVariantMap r{{u("Код"), c[0].toLongLong()},
                          {u("ИдентификаторРодительскойЗаписи"), c[1].toLongLong()},
                          {u("ПризнакГруппы"), c[2] == QStringLiteral("t")},
                          {u("Наименование"), c[3]},
                          {u("Лаг"), c[8].toInt()}};
            const char *dates[] = {"ВремяНачала", "ВремяОкончания", "ВремяНачалаФактическое",
                                   "ВремяОкончанияФактическое"};
            for (int i = 0; i < 4; ++i) {
                // A missing date is left out of the map rather than stored as an invalid one. The
                // columns run parallel to the names above: i = 2 reads c[6], fact_start, and files
                // it under "ВремяНачалаФактическое".
                if (!c[4 + i].isEmpty())
                    r.insert(u(dates[i]), fromEpoch(c[4 + i]));
            }
            records.append(r);
        }
        return records;
    }
    QVariantList linkRecords()
    {
        QVariantList records;
        for (const QString &line : m_db.query(QStringLiteral(
                 "SELECT start_item, end_item, link_type, link_direction FROM s_content.dict_work_plan_links"))) {
            const QStringList c = line.split(QLatin1Char('|'));
            records.append(QVariantMap{{u("Операция1"), c[0].toLongLong()},
                                       {u("Операция2"), c[1].toLongLong()},
                                       {u("ТипСязи"), c[2].toInt()},
                                       {u("НаправлениеСвязи"), c[3].toInt()}});
        }
        return records;
    }
    // A chart of these settings, shown at a size that fits every bar.
    ObjectWidget *showChart(const QString &json)
    {
        // The caller owns the chart; the tests hold it in a QScopedPointer, so it goes away even
        // when a check returns early.
        auto *chart = qobject_cast<ObjectWidget *>(
            creator->construct(ObjectPropertyList{value(QStringLiteral("jsonPropertiesDiagramm"), json)}));
        if (!chart)
            return nullptr;
        chart->getWidget()->resize(1200, 600);
        chart->getWidget()->show();
        return chart;
    }
    // The plan's dated tasks (no headings), read through the unit in code order.
    static QVariantList datedTasks(ObjectDataUnit *unit)
    {
        // Both conditions must hold, which leaves out the heading rows and tasks without an end.
        // Sorting by code keeps the order the same from run to run. The items are gathered as maps
        // in a list of their own, so showItems() can be called later without another read.
        unit->refresh(QStringList{u("ПланРабот.ПризнакГруппы = FALSE"), u("ПланРабот.ВремяОкончания IS NOT NULL")},
                      QStringList{u("ПланРабот.Код")});
        QVariantList items;
        for (int i = 0; i < unit->getDataItemsCount(); ++i)
            items.append(unit->getObjectDataItem(i).toMap());
        return items;
    }
    ObjectWidget *make(const QString &json)
    {
        ObjectWidget *chart = showChart(json);
        if (!chart)
            return nullptr;
        // The chart is known here only as an ObjectWidget, so its own slots are called by name.
        // Chart and test live in one thread, so the call is direct and the rows are in the model
        // when make() returns.
        QMetaObject::invokeMethod(chart, "loadPlan", Q_ARG(QVariantList, planRecords()),
                                  Q_ARG(QVariantList, linkRecords()));
        return chart;
    }
    static QStandardItemModel *modelOf(ObjectWidget *chart)
    {
        // Columns the tests rely on: 0 holds the caption, 1 the item type as display data and the
        // record id under Qt::UserRole, 2 the start, 3 the end, and 12 the looked-up group name in
        // dataSourceFeed().
        return qobject_cast<QStandardItemModel *>(chart->getWidget()->findChild<KDGantt::View *>()->model());
    }
    static KDGantt::ConstraintModel *relationsOf(ObjectWidget *chart)
    {
        // The search stops at the chart's direct children, so a constraint model held deeper, for
        // instance below the Gantt view, is not taken for the one that the chart writes from.
        return chart->findChild<KDGantt::ConstraintModel *>(QString(), Qt::FindDirectChildrenOnly);
    }
    static QModelIndex find(ObjectWidget *chart, qint64 id)
    {
        QModelIndex found;
        // The index stays invalid if the call fails, which the tests check through isValid().
        // DBSerial has to be spelled as in the slot's signature, because invokeMethod() matches
        // argument types by name.
        QMetaObject::invokeMethod(chart, "getIndexItem", Q_RETURN_ARG(QModelIndex, found),
                                  Q_ARG(DBSerial, DBSerial(id)));
        return found;
    }
    // Moves a row's bar as the engine does: start, then end.
    static void move(ObjectWidget *chart, const QModelIndex &row, const QDateTime &start, const QDateTime &end)
    {
        // Each date is a separate model change, so after the first one the row briefly has the new
        // start with the old end. The same row index serves both writes, so the chart must not
        // rebuild its rows in between.
        QStandardItemModel *model = modelOf(chart);
        model->setData(row.sibling(row.row(), 2), start, KDGantt::StartTimeRole);
        model->setData(row.sibling(row.row(), 3), end, KDGantt::EndTimeRole);
    }
    static QPair<QDateTime, QDateTime> shown(const QModelIndex &row)
    {
        return {row.sibling(row.row(), 2).data(KDGantt::StartTimeRole).toDateTime(),
                row.sibling(row.row(), 3).data(KDGantt::EndTimeRole).toDateTime()};
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId), qPrintable(error));
        initGlobals();
        creator = loadCreator(QStringLiteral("planchart"));
        QVERIFY(creator);
    }

    void loadingWritesNothing()
    {
        // A fingerprint of the plan dates, ordered by id so that two readings can be compared as
        // text. Records with a null date drop out, since string_agg skips nulls.
        const QString before = one(QStringLiteral("SELECT string_agg(id || ':' || plan_start || plan_end, ',' ORDER "
                                                  "BY id) FROM s_content.dict_work_plan"));
        const int linksBefore = links();
        QScopedPointer<ObjectWidget> chart(make(settings(u("ПланРабот"))));
        QVERIFY(chart);
        QCOMPARE(relationsOf(chart.data())->constraints().size(), 3);
        // A second load clears the relations (removing them one by one) and
        // adds them again.
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "loadPlan", Q_ARG(QVariantList, planRecords()),
                                          Q_ARG(QVariantList, linkRecords())));
        QCOMPARE(relationsOf(chart.data())->constraints().size(), 3);
        // Removing a relation in the chart normally deletes its rows, so this count shows that
        // clearing the relations for a reload does not count as the user's removal.
        QCOMPARE(links(), linksBefore);
        QCOMPARE(one(QStringLiteral("SELECT string_agg(id || ':' || plan_start || plan_end, ',' ORDER BY id) FROM "
                                    "s_content.dict_work_plan")),
                 before);
    }

    void movedBarWritesBothDates()
    {
        QScopedPointer<ObjectWidget> chart(make(settings(u("ПланРабот"))));
        // The string form of the signal is needed because the plug-in's class is not known at
        // compile time.
        QSignalSpy groupTimes(chart.data(), SIGNAL(fillUpperGroupTimes(int)));
        const QModelIndex row = find(chart.data(), 7);
        QVERIFY(row.isValid());
        const auto old = stored(7);
        // The two ends move by different amounts, 25 hours and 48 hours, so the bar grows by 23
        // hours. A write that kept the old length, or stored one shift for both dates, would not
        // pass.
        const QDateTime start = old.first.addDays(1).addSecs(3600), end = old.second.addDays(2);
        move(chart.data(), row, start, end);
        QCOMPARE(stored(7).first, start);
        QCOMPARE(stored(7).second, end);
        // The start and the end are set one after the other, so more than one request is
        // acceptable; only the last one's group, record 2, is checked.
        QVERIFY(groupTimes.size() >= 1);
        QCOMPARE(groupTimes.last().first().toInt(), 2);
        // Other records keep their dates.
        QCOMPARE(stored(8), shown(find(chart.data(), 8)));
        // A change of the row that leaves its dates as stored (its caption)
        // is no write: the group's times are not asked for again.
        const int asked = groupTimes.size();
        // Only the caption changes in the model here, yet it raises the same kind of data change
        // as a moved bar. The chart has to compare dates to tell them apart.
        modelOf(chart.data())->setData(row.sibling(row.row(), 0), u("Другое имя"), Qt::DisplayRole);
        QCOMPARE(groupTimes.size(), asked);
        QCOMPARE(stored(7).first, start);
    }

    // A task whose id passes what an int holds (2^32+7, under a group of
    // its own): the chart chooses and tells it by its whole id. Cut to an
    // int, the form's choice of it made the demo's task 7 current and told
    // the form 7 as the chosen task.
    void aTaskOfAWideIdIsItsOwn()
    {
        // The task id is 4294967303; its low 32 bits are 7, the id of a demo task, so a cut id
        // would find a real but wrong row. The cast comes before the shift because shifting a
        // 32-bit int by 32 is undefined.
        const qint64 group = 900001, task = (qint64(1) << 32) + 7;
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_work_plan (id, parent_id, is_group, name, "
                                            "plan_start, plan_end) VALUES (%1, NULL, true, 'Своя группа', NULL, NULL), "
                                            "(%2, %1, false, 'Широкая задача', date_trunc('hour', now()) - interval '1 day', "
                                            "date_trunc('hour', now()))")
                                 .arg(group)
                                 .arg(task),
                             &error),
                 qPrintable(error));
        // Declared before the chart, so it runs after the chart is destroyed, and it also runs
        // when a failed check leaves the function early. Without it the extra rows would stay for
        // the later tests, and dataSourceFeed() counts exactly ten tasks.
        const auto restore = qScopeGuard([&]() {
            m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_work_plan WHERE id IN (%1, %2)").arg(group).arg(task));
        });
        QScopedPointer<ObjectWidget> chart(make(settings(u("ПланРабот"))));
        QVERIFY(chart);
        QVERIFY(find(chart.data(), task).isValid());
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "setCurrentItemForModel", Q_ARG(QVariant, QVariant(task))));
        QTreeView *tree = chart->getWidget()->findChild<QTreeView *>();
        QVERIFY(tree);
        QCOMPARE(tree->currentIndex().data(Qt::DisplayRole).toString(), u("Широкая задача"));
        // The form learns the choice from this property: "tgId" carries the task's own id and
        // "planeId" that of the group above it. Both are compared as 64-bit numbers.
        const QVariantMap selected = chart->getObjectProperty(QStringLiteral("selected_data")).toMap();
        QCOMPARE(selected.value(QStringLiteral("tgId")).toLongLong(), task);
        QCOMPARE(selected.value(QStringLiteral("planeId")).toLongLong(), group);
    }

    void refusedWriteMovesTheBarBack_data()
    {
        QTest::addColumn<QString>("dictAlias");
        QTest::newRow("no such dictionary") << u("НетТакогоСправочника");
        // Pasted raw into an UPDATE, this alias would set every name to 'x' and comment out the
        // rest of the statement. The count of such names at the end of the test shows that it
        // never ran.
        QTest::newRow("a name with SQL in it") << u("ПланРабот SET name = 'x' --");
    }
    void refusedWriteMovesTheBarBack()
    {
        QFETCH(QString, dictAlias);
        zvbizlogictest::MessageRecorder messages;
        QScopedPointer<ObjectWidget> chart(make(settings(dictAlias)));
        const QModelIndex row = find(chart.data(), 9);
        const auto old = stored(9);
        // Confirms that the bar starts at the stored dates; otherwise the same comparison after
        // the move could not show that the bar went back.
        QCOMPARE(shown(row), old);
        move(chart.data(), row, old.first.addDays(3), old.second.addDays(3));
        QCOMPARE(stored(9), old);
        QCOMPARE(shown(row), old);
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_work_plan WHERE name = 'x'")),
                 QStringLiteral("0"));
    }

    void drawnAndRemovedRelations()
    {
        QScopedPointer<ObjectWidget> chart(make(settings(u("ПланРабот"))));
        KDGantt::ConstraintModel *relations = relationsOf(chart.data());
        QVERIFY(relations);
        // The order of the two ids matters: 10 to 11 and 11 to 10 are different relations, and the
        // counts below look at each on its own.
        const QString pair = QStringLiteral("SELECT count(*) FROM s_content.dict_work_plan_links WHERE start_item = %1 "
                                            "AND end_item = %2");
        // The reverse relation, stored already, must survive the removal.
        m_db.query(QStringLiteral("INSERT INTO s_content.dict_work_plan_links (start_item, end_item, link_type, "
                                  "link_direction) VALUES (11, 10, 0, 0)"));
        // Counted after the reverse row is inserted, so that row is part of the baseline. The
        // chart was loaded earlier and does not have it among its relations.
        const int before = links();
        KDGantt::Constraint drawn(find(chart.data(), 10), find(chart.data(), 11), KDGantt::Constraint::TypeRigid,
                                  KDGantt::Constraint::StartStart);
        // Adding to the model is what drawing a relation comes down to, and the chart answers with
        // the insert. The row expected next, "1|2", is TypeRigid stored as 1 and StartStart as 2.
        relations->addConstraint(drawn);
        QCOMPARE(links(), before + 1);
        QCOMPARE(one(QStringLiteral("SELECT link_type || '|' || link_direction FROM s_content.dict_work_plan_links "
                                    "WHERE start_item = 10 AND end_item = 11")),
                 QStringLiteral("1|2"));
        relations->removeConstraint(drawn);
        QCOMPARE(links(), before);
        QCOMPARE(one(pair.arg(10).arg(11)), QStringLiteral("0"));
        QCOMPARE(one(pair.arg(11).arg(10)), QStringLiteral("1"));
        // A stored relation removed in the chart goes from the table.
        const KDGantt::Constraint stored = relations->constraints().first();
        // The relation is held as a copy, so it stays usable while the model drops its own entry.
        relations->removeConstraint(stored);
        QCOMPARE(links(), before - 1);
    }

    // The relations drawn, removed and changed in the chart go through the
    // link table's business logic: its subscriptions see each one, and one
    // that refuses keeps the table as it was.
    void relationWritesPassTheSubscriptions()
    {
        const ObjectHelper::ObjectInfo table = zvbizlogictest::dictionary(u("СвязиПланаРабот"));
        QVERIFY(table.objectId != 0);
        // The id is filled in first, at every %1, so 9101 also gives the name test9101. Event and
        // script then go in together, and the table id takes the remaining %4; the script must
        // therefore contain no %1-style marker of its own. The $zv$ quoting lets it contain
        // quotes.
        const auto subscribe = [&](const QString &event, const QString &script, int id) {
            return m_db.runSql(
                QStringLiteral("INSERT INTO s_content_meta.t_subscription (id, module_id, subscription_event_type_id, "
                               "name_short, name_full, script_name, script_text, create_trigger) VALUES (%1, 2, "
                               "(SELECT id FROM s_content_meta.t_subscription_event_type WHERE name_short = '%2'), "
                               "'test%1', 'test', 'test%1', $zv$%3$zv$, false); "
                               "INSERT INTO s_content_meta.t_subscription_table (module_id, subscription_id, table_id, "
                               "view_order) VALUES (2, %1, %4, 0);")
                    .arg(id)
                    .arg(event, script)
                    .arg(table.objectId));
        };
        const auto unsubscribe = [&]() {
            // Table links go before the subscriptions they point to. The range from 9100 up covers
            // the three ids used below and must stay free of the demo's own subscriptions.
            const bool done = m_db.runSql(QStringLiteral(
                "DELETE FROM s_content_meta.t_subscription_table WHERE subscription_id >= 9100; "
                "DELETE FROM s_content_meta.t_subscription WHERE id >= 9100"));
            // Rebuilt whether or not the delete succeeded, so that the business logic works from
            // the rows now in the table.
            objectHelper->prepareCache();
            return done;
        };
        const QString refuse = u("function refuse(event, properties) { return [\"Связь не принята\", \"\", "
                                 "\"MessageTypeWarning\"]; }");
        // Clears what a run that stopped halfway may have left, since nothing removes the
        // subscriptions when a check fails before the second call.
        QVERIFY(unsubscribe());
        QVERIFY(subscribe(QStringLiteral("event_before_insert"), refuse, 9101));
        QVERIFY(subscribe(QStringLiteral("event_before_delete"), refuse, 9102));
        QVERIFY(subscribe(QStringLiteral("event_before_update"), refuse, 9103));
        // The subscriptions are inserted by plain SQL, past the program's cache, so it has to be
        // rebuilt before the chart writes.
        objectHelper->prepareCache();
        zvbizlogictest::MessageRecorder messages;
        QScopedPointer<ObjectWidget> chart(make(settings(u("ПланРабот"))));
        KDGantt::ConstraintModel *relations = relationsOf(chart.data());
        QVERIFY(relations);
        // One text for the whole table; a rigid start-to-start relation from 10 to 11 would read
        // "10>11:1/2". Comparing it catches a changed type or direction as well as an added or
        // lost row.
        const QString all = QStringLiteral("SELECT string_agg(start_item || '>' || end_item || ':' || link_type || '/' "
                                           "|| link_direction, ',' ORDER BY id) FROM s_content.dict_work_plan_links");
        const QString before = one(all);
        relations->addConstraint(KDGantt::Constraint(find(chart.data(), 8), find(chart.data(), 11),
                                                     KDGantt::Constraint::TypeRigid, KDGantt::Constraint::StartStart));
        QCOMPARE(one(all), before);
        const KDGantt::Constraint stored = relations->constraints().first();
        relations->removeConstraint(stored);
        QCOMPARE(one(all), before);
        // Same two tasks with another direction, built from the copy's indexes, so this step does
        // not depend on what the model holds after the refused removal.
        const KDGantt::Constraint changed(stored.startIndex(), stored.endIndex(), KDGantt::Constraint::TypeRigid,
                                          KDGantt::Constraint::FinishFinish);
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "slotConstraintItemUpdate",
                                          Q_ARG(KDGantt::Constraint, changed)));
        QCOMPARE(one(all), before);
        // Each refusal reaches the user through the business logic.
        QCOMPARE(messages.errors.filter(u("Связь не принята")).size(), 3);
        QVERIFY(unsubscribe());
        // Without the refusals the same change is stored.
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "slotConstraintItemUpdate",
                                          Q_ARG(KDGantt::Constraint, changed)));
        QVERIFY(one(all) != before);
        // The record ids are read back from column 1 of the two rows, because the first relation
        // is not fixed by the test. "1/1" is TypeRigid and FinishFinish.
        QCOMPARE(one(QStringLiteral("SELECT link_type || '/' || link_direction FROM s_content.dict_work_plan_links "
                                    "WHERE start_item = %1 AND end_item = %2 ORDER BY id LIMIT 1")
                         .arg(stored.startIndex().sibling(stored.startIndex().row(), 1).data(Qt::UserRole).toLongLong())
                         .arg(stored.endIndex().sibling(stored.endIndex().row(), 1).data(Qt::UserRole).toLongLong())),
                 QStringLiteral("1/1"));
    }

    // Relation settings without the two id fields show the items without
    // relations; the chart is still written back: a moved bar stores its
    // dates, and the tree shows the tasks under their heading.
    void dataSourceFeedWithoutRelationFields()
    {
        const QString json = u("{\"colums\": [[\"Задача\", \"Наименование\"]],"
                               " \"relation\": \"СвязиПланаРабот\", \"listRelation\": [\"Операция1\"],"
                               " \"dictAlias\": \"ПланРабот\", \"date\": [\"ВремяНачала\", \"ВремяОкончания\"]}");
        QScopedPointer<ObjectWidget> chart(showChart(json));
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(u("ПланРабот"), true);
        QVERIFY(unit);
        const QVariantList items = datedTasks(unit);
        // Must come before showItems(): it tells the chart which data unit the items belong to,
        // and the field aliases are set up here.
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "initialized", Q_ARG(QString, unit->getDataPurpose()),
                                          Q_ARG(QVariantMap, QVariantMap())));
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "showItems", Q_ARG(QVariantList, items)));
        QCOMPARE(modelOf(chart.data())->rowCount(modelOf(chart.data())->index(0, 0)), items.size());
        QVERIFY(relationsOf(chart.data())->constraints().isEmpty());
        // The Gantt view hands out its left side as a general item view; the cast is needed to ask
        // about expanded rows.
        auto *tree = qobject_cast<QTreeView *>(chart->getWidget()->findChild<KDGantt::View *>()->leftView());
        QVERIFY(tree);
        QVERIFY(tree->isExpanded(modelOf(chart.data())->index(0, 0)));
        const auto old = stored(12);
        move(chart.data(), find(chart.data(), 12), old.first.addDays(1), old.second.addDays(1));
        QCOMPARE(stored(12).first, old.first.addDays(1));
        QCOMPARE(stored(12).second, old.second.addDays(1));
        objectDataHelper->deleteObjectDataUnit(unit, false, true);
    }

    void dataSourceFeed()
    {
        // The four-part column is caption, field with the id, dictionary and field to show: the
        // parent's id is looked up in "ПланРабот" and its name displayed. For task 8 that gives
        // "Производство". Type and direction are left out of "listRelation", so the relations load
        // with the two ids alone.
        const QString json = u("{\"colums\": [[\"Задача\", \"Наименование\"],"
                               " [\"Группа\", \"ИдентификаторРодительскойЗаписи\", \"ПланРабот\", \"Наименование\"]],"
                               " \"relation\": \"СвязиПланаРабот\", \"listRelation\": [\"Операция1\", \"Операция2\"],"
                               " \"dictAlias\": \"ПланРабот\", \"date\": [\"ВремяНачала\", \"ВремяОкончания\"]}");
        QScopedPointer<ObjectWidget> chart(showChart(json));
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(u("ПланРабот"), true);
        QVERIFY(unit);
        const QVariantList items = datedTasks(unit);
        QCOMPARE(items.size(), 10);
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "initialized", Q_ARG(QString, unit->getDataPurpose()),
                                          Q_ARG(QVariantMap, QVariantMap())));
        // A second initialisation asked to keep them keeps the field aliases.
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "initialized", Q_ARG(QString, QStringLiteral("none")),
                                          Q_ARG(QVariantMap, (QVariantMap{{QStringLiteral("reinitialize"), true}}))));
        const QString before = one(QStringLiteral("SELECT string_agg(id || ':' || plan_start || plan_end, ',' ORDER "
                                                  "BY id) FROM s_content.dict_work_plan"));
        const int linksBefore = links();
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "showItems", Q_ARG(QVariantList, items)));
        QStandardItemModel *model = modelOf(chart.data());
        // Everything hangs below one heading row, so the ten tasks are counted as its children and
        // not at the top level.
        QCOMPARE(model->rowCount(), 1);
        const QModelIndex heading = model->index(0, 0);
        QCOMPARE(heading.data().toString().trimmed(), u("Группа"));
        QCOMPARE(model->index(0, 1).data().toInt(), int(KDGantt::TypeSummaryPF));
        QCOMPARE(model->rowCount(heading), 10);
        const QModelIndex task = find(chart.data(), 8);
        QCOMPARE(task.data().toString(), u("Наладка"));
        QCOMPARE(task.sibling(task.row(), 12).data().toString(), u("Производство"));
        QCOMPARE(shown(task), stored(8));
        // The stored relations with the gap finish to start.
        KDGantt::ConstraintModel *relations = relationsOf(chart.data());
        QCOMPARE(relations->constraints().size(), 3);
        for (const KDGantt::Constraint &c : relations->constraints()) {
            // Seconds from the end of the first task to the start of the second: an end at 10:00
            // and a start at 12:00 give 7200, and overlapping tasks give a negative number. The
            // chart keeps the same figure in the relation under key 0.
            const qint64 gap = shown(c.startIndex()).second.secsTo(shown(c.endIndex()).first);
            QCOMPARE(c.data(0).toLongLong(), gap);
        }
        QCOMPARE(links(), linksBefore);
        QCOMPARE(one(QStringLiteral("SELECT string_agg(id || ':' || plan_start || plan_end, ',' ORDER BY id) FROM "
                                    "s_content.dict_work_plan")),
                 before);
        // A bar of this feed is written back too.
        const auto old = stored(11);
        // Both dates go back a day, so the start is set first and the bar is longer for a moment;
        // the stored pair is checked only after the second write.
        move(chart.data(), find(chart.data(), 11), old.first.addDays(-1), old.second.addDays(-1));
        QCOMPARE(stored(11).first, old.first.addDays(-1));
        QCOMPARE(stored(11).second, old.second.addDays(-1));
        objectDataHelper->deleteObjectDataUnit(unit, false, true);
    }
};

// Makes a full widget application, which the chart needs. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDbPlanChart)
#include "tst_db_planchart.moc"
