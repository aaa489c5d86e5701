#include "formtestutil.h"

#include "tablewidget/basetablewidget.h"

#include "hierarchicalheader.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableWidget>
#include <QPointer>
#include <QtTest>

// The plain table: cells by script, the selection signals by the record id
// role and the unselectable role, hidden rows, a multi-level header.
class TestTableWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvformtest::initGuiFormGlobals(0, false); }

    void currentItemSignalsFollowTheRoles()
    {
        BaseTableWidget table;
        table.setColumns(QStringList{QStringLiteral("A"), QStringLiteral("B")});
        QCOMPARE(table.addRow(), 1);
        QCOMPARE(table.addRow(), 2);
        table.setItemText(0, 0, QStringLiteral("first"));
        table.setItemText(0, 1, QStringLiteral("first b"));
        table.setItemData(0, 0, 0, 17);
        table.setItemText(1, 0, QStringLiteral("second"));
        table.setItemData(1, 0, 40, true);
        QVERIFY(!(table.table()->item(0, 0)->flags() & Qt::ItemIsEditable));
        QSignalSpy selected(&table, SIGNAL(itemSelected(bool)));
        QSignalSpy record(&table, SIGNAL(itemSelected(DBSerial,int)));
        QSignalSpy current(&table, SIGNAL(setCurrentObjectId(DBSerial,int)));
        QSignalSpy changed(&table, &BaseTableWidget::currentItemChanged);
        table.setCurrentRow(0);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().at(0).toBool(), true);
        QCOMPARE(record.first().at(0).toULongLong(), 17ULL);
        QCOMPARE(current.count(), 1);
        QCOMPARE(changed.count(), 1);
        // Within the row nothing is said while whole rows are selected.
        table.table()->setCurrentItem(table.table()->item(0, 1));
        QCOMPARE(changed.count(), 1);
        // The unselectable item says only that nothing is selected.
        table.setCurrentRow(1);
        QCOMPARE(selected.last().at(0).toBool(), false);
        QCOMPARE(record.count(), 1);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(table.getItemRowByIdAndColumn(17), 0);
        QCOMPARE(table.getItemRowByIdAndColumn(QStringLiteral("5")), -1);
    }

    // A handler of "a row is chosen" may free the chosen cell (here by hand:
    // Qt's own table is not safe against a clear inside its change of the
    // current cell): the record's id and column are read before the handler
    // runs, nothing of the freed cell after (run under valgrind for the
    // freed reads).
    void selectionHandlerThatFreesTheCell()
    {
        BaseTableWidget table;
        table.setColumns(QStringList{QStringLiteral("A")});
        table.addRow();
        table.addRow();
        table.setItemText(0, 0, QStringLiteral("first"));
        table.setItemData(0, 0, 0, 17);
        table.setItemText(1, 0, QStringLiteral("second"));
        table.setItemData(1, 0, 0, 18);
        int reloads = 0;
        connect(&table, qOverload<bool>(&BaseTableWidget::itemSelected), &table, [&] {
            ++reloads;
            delete table.table()->item(1, 0);
        });
        QSignalSpy record(&table, SIGNAL(itemSelected(DBSerial,int)));
        table.setCurrentRow(1);
        QCOMPARE(reloads, 1);
        QVERIFY(!table.table()->item(1, 0));
        QCOMPARE(record.count(), 1);
        QCOMPARE(record.first().at(0).toULongLong(), 18ULL);
    }

    // A handler of "a row is chosen" may choose another row (a form's
    // script going on to a row of its own): that row told itself, and the
    // change it answered does not tell its own row after it, or the form
    // goes on with a row the table does not show as current.
    void selectionHandlerThatChoosesAnotherRow()
    {
        BaseTableWidget table;
        table.setColumns(QStringList{QStringLiteral("A")});
        table.addRow();
        table.addRow();
        table.setItemText(0, 0, QStringLiteral("first"));
        table.setItemData(0, 0, 0, 17);
        table.setItemText(1, 0, QStringLiteral("second"));
        table.setItemData(1, 0, 0, 18);
        QSignalSpy record(&table, SIGNAL(itemSelected(DBSerial,int)));
        QSignalSpy current(&table, SIGNAL(setCurrentObjectId(DBSerial,int)));
        bool redirected = false;
        connect(&table, qOverload<bool>(&BaseTableWidget::itemSelected), &table, [&] {
            if (!redirected && table.table()->currentRow() == 1) {
                redirected = true;
                table.setCurrentRow(0);
            }
        });
        table.setCurrentRow(1);
        QVERIFY(redirected);
        QCOMPARE(table.table()->currentRow(), 0);
        for (const QSignalSpy *spy : {&record, &current}) {
            QStringList ids;
            for (const QList<QVariant> &report : *spy)
                ids << report.at(0).toString();
            QVERIFY2(!ids.isEmpty() && ids.last() == QLatin1String("17"), qPrintable(ids.join(QLatin1Char(' '))));
            QVERIFY2(!ids.contains(QStringLiteral("18")), qPrintable(ids.join(QLatin1Char(' '))));
        }
    }

    // A handler of "a row is chosen" may read the rows again in another
    // order and make the same place current, another record there now:
    // that record told itself, and the change it answered does not tell
    // its own record after it ("17 18": the form went on with record 18,
    // which the table no longer showed as current).
    void selectionHandlerThatReloadsAnotherRecordIntoTheRow()
    {
        BaseTableWidget table;
        const auto fill = [&table](DBSerial first, DBSerial second) {
            table.clear();
            table.setColumns(QStringList{QStringLiteral("A")});
            table.addRow();
            table.addRow();
            table.setItemText(0, 0, QString::number(first));
            table.setItemData(0, 0, 0, first);
            table.setItemText(1, 0, QString::number(second));
            table.setItemData(1, 0, 0, second);
        };
        fill(17, 18);
        QSignalSpy record(&table, SIGNAL(itemSelected(DBSerial,int)));
        QSignalSpy current(&table, SIGNAL(setCurrentObjectId(DBSerial,int)));
        bool reloaded = false;
        connect(&table, qOverload<bool>(&BaseTableWidget::itemSelected), &table, [&] {
            if (!reloaded && table.table()->currentRow() == 1) {
                reloaded = true;
                fill(18, 17);
                table.setCurrentRow(1);
            }
        });
        table.setCurrentRow(1);
        QVERIFY(reloaded);
        QCOMPARE(table.table()->currentRow(), 1);
        QCOMPARE(table.table()->item(1, 0)->text(), QStringLiteral("17"));
        for (const QSignalSpy *spy : {&record, &current}) {
            QStringList ids;
            for (const QList<QVariant> &report : *spy)
                ids << report.at(0).toString();
            QCOMPARE(ids, QStringList{QStringLiteral("17")});
        }
    }

    void selectionHandlerThatDeletesTheComponent_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("itemSelected(bool)") << 0;
        QTest::newRow("itemSelected(DBSerial,int)") << 1;
        QTest::newRow("setCurrentObjectId") << 2;
    }

    // A form's handler of "a row is chosen" may close the form, and a close
    // whose end deletes it at once takes the component with it: its other
    // signals of that change went out from the freed component (run under
    // valgrind for the freed reads).
    void selectionHandlerThatDeletesTheComponent()
    {
        QFETCH(int, signal);
        auto *table = new BaseTableWidget();
        table->setColumns(QStringList{QStringLiteral("A")});
        table->addRow();
        table->setItemText(0, 0, QStringLiteral("first"));
        table->setItemData(0, 0, 0, 17);
        QPointer<BaseTableWidget> alive(table);
        QPointer<QTableWidget> widget(table->table());
        int calls = 0;
        const auto deleteIt = [&calls, table] {
            if (!calls++)
                delete table;
        };
        if (signal == 0)
            connect(table, qOverload<bool>(&BaseTableWidget::itemSelected), this, deleteIt);
        else if (signal == 1)
            connect(table, qOverload<DBSerial, int>(&BaseTableWidget::itemSelected), this, deleteIt);
        else
            connect(table, &BaseTableWidget::setCurrentObjectId, this, deleteIt);
        widget->setCurrentCell(0, 0);
        QCOMPARE(calls, 1);
        QVERIFY(alive.isNull());
        // The table goes once its signal is over.
        QVERIFY(widget);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!widget);
    }

    void rowByIdOnlyWhereARowHoldsOne_data()
    {
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<int>("row");
        QTest::newRow("the record's id") << QVariant(17) << 2;
        QTest::newRow("as a script's number") << QVariant(17.0) << 2;
        QTest::newRow("as a text") << QVariant(QStringLiteral("17")) << 2;
        QTest::newRow("id 0, held by a row") << QVariant(0) << 1;
        QTest::newRow("no id") << QVariant() << -1;
        QTest::newRow("a text that is no number") << QVariant(QStringLiteral("abc")) << -1;
        QTest::newRow("an id no row holds") << QVariant(18) << -1;
    }

    // A row is found by the id it holds: a row that holds none (a total
    // line, a caption) is no answer, and neither is an id that is no
    // number; both found the first such row, which a script then changed
    // or removed as the record's.
    void rowByIdOnlyWhereARowHoldsOne()
    {
        QFETCH(QVariant, id);
        QFETCH(int, row);
        BaseTableWidget table;
        table.setColumns(QStringList{QStringLiteral("A")});
        for (int r = 0; r < 3; ++r)
            table.addRow();
        table.setItemText(0, 0, QStringLiteral("Итого"));
        table.setItemText(1, 0, QStringLiteral("record 0"));
        table.setItemData(1, 0, 0, 0);
        table.setItemText(2, 0, QStringLiteral("record 17"));
        table.setItemData(2, 0, 0, 17);
        QCOMPARE(table.getItemRowByIdAndColumn(id), row);
        QCOMPARE(table.getItemRowByIdAndColumn(id, 0), row);
    }

    void rowsColumnsAndHeader()
    {
        BaseTableWidget table;
        table.setColunms(QStringList{QStringLiteral("x")});
        QCOMPARE(table.addRow(false), 1);
        QVERIFY(!table.isVisibleRow(0));
        table.setItemText(0, 0, QStringLiteral("text"));
        table.setCheckable(0, 0, true);
        table.setChecked(0, 0, true);
        QVERIFY(table.isChecked(0, 0));
        QVERIFY(!table.isChecked(5, 5));
        QCOMPARE(table.getItemText(3, 0), QString());
        table.setRowVisible(0, true);
        table.resizeColumnsToContents();
        QCOMPARE(table.table()->rowHeight(0), 22);
        table.setHierarchicalColumns(QVariantList{
            QVariantMap{{QStringLiteral("name"), QStringLiteral("top")},
                        {QStringLiteral("childs"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("a")}},
                                                               QVariantMap{{QStringLiteral("name"), QStringLiteral("b")}}}}},
            QVariantMap{{QStringLiteral("name"), QStringLiteral("single")}}});
        QCOMPARE(table.getColumnCount(), 3);
        table.setHierarchicalColumns(QVariantList());
        QCOMPARE(table.getColumnCount(), 0);
        QCOMPARE(table.getSelectedRow(), -1);
        QCOMPARE(table.getCurrentRow(), -1);
        table.destructWidget();
        QCOMPARE(table.getRowCount(), 0);
        table.setItemText(0, 0, QStringLiteral("nothing"));
    }
};

QTEST_MAIN(TestTableWidget)
#include "tst_tablewidget.moc"
