// The compare window offscreen: both tables aligned and coloured (a PNG is
// kept), scrolling, column widths and the current row in step, the state
// filters, the record counts; the export dialog's checks; and the workbook
// export of kinds 1 to 3 read back by openpyxl in display order.
#include "compare.h"
#include "compareenv.h"
#include "modeltablecompare.h"
#include "tablescompare.h"
#include "tablescompareexceldialog.h"

#include "systemutils.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using comparetest::setFields;

namespace {

// 120 keys: every fourth identical, changed, only in the source, only in
// the target.
void fill(ModelTableCompare *left, ModelTableCompare *right)
{
    // Both sides get the same fields, so cells line up by index: key, value, note.
    setFields(left, 4, {QStringLiteral("Примечание")});
    setFields(right, 4, {QStringLiteral("Примечание")});
    for (int i = 0; i < 120; ++i) {
        const QString key = QString::number(i);
        const QString note = QStringLiteral("заметка %1").arg(i);
        // Of each four keys a side holds three, so 120 keys give 30 records of each kind and 90
        // rows per side. Keys 0 to 3, for example, come out as equal, changed (a against b), left
        // only and right only. The counts in the tests below depend on these numbers.
        switch (i % 4) {
        case 0:
            left->rows.append({key, QStringLiteral("a"), note});
            right->rows.append({key, QStringLiteral("a"), note});
            break;
        case 1:
            left->rows.append({key, QStringLiteral("a"), note});
            right->rows.append({key, QStringLiteral("b"), note});
            break;
        case 2:
            left->rows.append({key, QStringLiteral("c"), note});
            break;
        default:
            right->rows.append({key, QStringLiteral("d"), note});
        }
    }
}

// Collects the texts sent through the global systemUtils while it is in scope, success messages as
// well as refusals. It needs no Q_OBJECT, having no signals or slots of its own, and the
// connection ends with the object because it is the context.
struct Messages : QObject
{
    QStringList texts;
    Messages()
    {
        // With a direct connection the text is in the list when the emitting call returns, so a
        // test can check it right after a click without running the event loop.
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
                [this](QString text, QString, QString, QString, int, int) { texts << text; }, Qt::DirectConnection);
    }
};

// The rows a workbook of that kind and filter must hold, from the models'
// display order (what the window shows before filtering).
QStringList expectedSheet(const ModelTableCompare &l, const ModelTableCompare &r, int kind, uchar filter)
{
    QStringList lines;
    // Hidden fields are left out, so a line has as many cells as the sheet has columns.
    auto cells = [](const ModelTableCompare &m, int row) {
        QStringList out;
        for (int f = 0; f < m.fields.size(); ++f)
            if (m.fields.at(f).visibled)
                out << m.cell(row, f);
        return out;
    };
    // The two orders may differ in length, so the longer one sets the number of positions.
    const int positions = qMax(l.displayOrder.size(), r.displayOrder.size());
    for (int p = 0; p < positions; ++p) {
        const int lr = l.displayOrder.value(p, 0);
        const int rr = r.displayOrder.value(p, 0);
        const int ls = l.rowInfo(lr).state;
        const int rs = r.rowInfo(rr).state;
        // Filter bits are 1 shifted by the state: 1 equal, 2 modified, 4 added, 8 "delited".
        // Adding 4 lets the added state pass on the source side whatever the filter says. Those
        // are the empty rows opposite target-only records, so they appear as blank lines "||".
        // Kind 2 does the same with 8 for the target side.
        if (kind == 1 && compareStatePasses(ls, filter | 4))
            lines << cells(l, lr).join(QLatin1Char('|'));
        else if (kind == 2 && compareStatePasses(rs, filter | 8))
            lines << cells(r, rr).join(QLatin1Char('|'));
        else if (kind == 3 && (compareStatePasses(ls, filter) || compareStatePasses(rs, filter))) {
            // A side that does not pass still takes its three columns, so the other side keeps its
            // place. With the separator column a line has seven cells: a target-only record of key
            // 3 reads "||||3|d|заметка 3". A position where neither side passes gives no line.
            const QStringList left = compareStatePasses(ls, filter) ? cells(l, lr) : QStringList{"", "", ""};
            const QStringList right = compareStatePasses(rs, filter) ? cells(r, rr) : QStringList{"", "", ""};
            lines << (left + QStringList{QString()} + right).join(QLatin1Char('|'));
        }
    }
    return lines;
}

} // namespace

// The tests set up models with fill(), hand them to a real window or dialog and read the widgets
// back through form(). Expected numbers follow from fill(): 30 records of each state, 90 per side,
// 120 aligned positions.
class TestCompareWindow : public QObject
{
    Q_OBJECT

private:
    // Shared by the export tests and removed with its contents when the test object is destroyed,
    // so the file names used in it must differ between tests.
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        comparetest::initGlobals();
        QVERIFY(dir.isValid());
    }

    void windowKeepsBothSidesInStep()
    {
        // The window works on these models through pointers, so they are declared before it and
        // destroyed after it.
        ModelTableCompare left;
        ModelTableCompare right;
        fill(&left, &right);
        TablesCompare window;
        // The third argument asks for empty rows opposite records without a partner, which is what
        // makes both tables equally long.
        window.runCompare(&left, &right, true,
                          {{QStringLiteral("captionLeftTable"), QStringLiteral("Склад 1")},
                           {QStringLiteral("captionRightTable"), QStringLiteral("Склад 2")}});
        const TablesCompare::Form &ui = window.form();
        QCOMPARE(ui.leLeftCaption->text(), QStringLiteral("\"Склад 1\""));
        QCOMPARE(ui.leRightCaption->text(), QStringLiteral("\"Склад 2\""));
        // The captions count real records: 90 on each side, not the 120 rows shown, 30 of which
        // are empty fillers.
        QCOMPARE(ui.lLeftCountRecords->text(), QStringLiteral("(90 записей)"));
        QCOMPARE(ui.lRightCountRecords->text(), QStringLiteral("(90 записей)"));
        QCOMPARE(ui.leNone->text(), QStringLiteral("30"));
        QCOMPARE(ui.leModified->text(), QStringLiteral("30"));
        QCOMPARE(ui.leAdded->text(), QStringLiteral("30"));
        QCOMPARE(ui.leDelited->text(), QStringLiteral("30"));
        window.show();
        // Scroll ranges and row positions depend on the laid-out size, so the window must be
        // exposed before they are checked.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView *lv = ui.tableViewLeft;
        QTableView *rv = ui.tableViewRight;

        // Aligned rows in the same states and colours.
        QCOMPARE(lv->model()->rowCount(), 120);
        QCOMPARE(rv->model()->rowCount(), 120);
        for (int row = 0; row < 120; ++row) {
            // The model gives the state of a row under Qt::UserRole + 1. A filler carries the
            // state of the record opposite, so the roles must agree in all rows, not just the
            // paired ones.
            QCOMPARE(rv->model()->index(row, 0).data(Qt::UserRole + 1), lv->model()->index(row, 0).data(Qt::UserRole + 1));
            QCOMPARE(rv->model()->index(row, 0).data(Qt::BackgroundRole), lv->model()->index(row, 0).data(Qt::BackgroundRole));
        }
        // Scrolling the right side (the one with a scroll bar) scrolls both.
        rv->verticalScrollBar()->setValue(40);
        // The left bar is hidden, as checked below, but its value still moves and is what scrolls
        // the left table.
        QCOMPARE(lv->verticalScrollBar()->value(), 40);
        QCOMPARE(lv->rowAt(0), rv->rowAt(0));
        QVERIFY(!lv->verticalScrollBar()->isVisible());
        // The wide column does two jobs: it shows that a width set on one side reaches the other,
        // and it gives the tables something to scroll sideways.
        lv->horizontalHeader()->resizeSection(2, 900);
        QCOMPARE(rv->horizontalHeader()->sectionSize(2), 900);
        // The scroll range may be updated only when events run. Set too early, the value 60 would
        // be clamped to the old maximum.
        QTest::qWait(50);
        lv->horizontalScrollBar()->setValue(60);
        QCOMPARE(lv->horizontalScrollBar()->value(), 60);
        QCOMPARE(rv->horizontalScrollBar()->value(), 60);
        QTest::qWait(50);
        // Pictures go under ZV_BINARY_DIR if it is set, otherwise to the temporary folder. They
        // are not compared with anything; only a failed save fails the test.
        const QString shots = QDir(qEnvironmentVariable("ZV_BINARY_DIR", QDir::tempPath())).filePath(QStringLiteral("test-screenshots"));
        QDir().mkpath(shots);
        lv->horizontalScrollBar()->setValue(0);
        rv->verticalScrollBar()->setValue(25);
        QTest::qWait(50);
        QVERIFY(window.grab().save(shots + QStringLiteral("/tables-compare-window.png")));

        // The current row of a changed record selects its partner at the
        // same height.
        lv->setCurrentIndex(lv->model()->index(45, 0));
        QCOMPARE(rv->selectionModel()->selectedRows().value(0).row(), 45);
        // Equal scroll values matter as well as equal rows: selecting the partner must not scroll
        // one table away from the other.
        QCOMPARE(rv->verticalScrollBar()->value(), lv->verticalScrollBar()->value());

        // Unchecking "added" hides those rows on both sides; the counts stay.
        ui.chbAdded->setChecked(false);
        // Bit 4, the added state, is gone from 1 | 2 | 4 | 8.
        QCOMPARE(window.currentFilter(), uchar(1 | 2 | 8));
        // 120 positions less the 30 added ones. The fillers on the left have the added state too,
        // so they go with their records and the sides stay aligned.
        QCOMPARE(lv->model()->rowCount(), 90);
        QCOMPARE(rv->model()->rowCount(), 90);
        for (int row = 0; row < 90; ++row) {
            QVERIFY(lv->model()->index(row, 0).data(Qt::UserRole + 1).toInt() != StateAdded);
            QVERIFY(rv->model()->index(row, 0).data(Qt::UserRole + 1).toInt() != StateAdded);
        }
        QCOMPARE(ui.leAdded->text(), QStringLiteral("30"));
        ui.chbNone->setChecked(false);
        // Filters add up: 90 less the 30 equal records.
        QCOMPARE(lv->model()->rowCount(), 60);
        QVERIFY(window.grab().save(shots + QStringLiteral("/tables-compare-window-filtered.png")));
    }

    // Without empty rows a row only in the source has no partner: selecting
    // it clears the other side's selection.
    void rowWithoutPartnerClearsTheOtherSide()
    {
        ModelTableCompare left;
        ModelTableCompare right;
        fill(&left, &right);
        TablesCompare window;
        window.runCompare(&left, &right, false, {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView *lv = window.form().tableViewLeft;
        QTableView *rv = window.form().tableViewRight;
        // A row with a partner comes first, so the empty selection at the end proves that it was
        // cleared and not that nothing had ever been selected.
        lv->setCurrentIndex(lv->model()->index(1, 0));
        QCOMPARE(rv->selectionModel()->selectedRows().size(), 1);
        lv->setCurrentIndex(lv->model()->index(70, 0)); // only in the source
        // The view's rows follow the display order, not storage: stored left row 70 is key 93, a
        // changed record. The state is checked to make sure the row clicked really is one without
        // a partner.
        QCOMPARE(lv->model()->index(70, 0).data(Qt::UserRole + 1).toInt(), int(StateDelited));
        QVERIFY(rv->selectionModel()->selectedRows().isEmpty());
    }

    void exportDialogChecks()
    {
        TablesCompareExcelDialog dialog;
        const TablesCompareExcelDialog::Form &ui = dialog.form();
        QSignalSpy requests(&dialog, &TablesCompareExcelDialog::runToExcel);
        Messages messages;
        // The order of the checks is tested too. "missing/report.xls" has both a missing folder
        // and a wrong type, and the folder is reported first. A name of blanks is not taken as
        // empty and gets the message about the type.
        const struct {
            QString name;
            const char *message;
        } refused[] = {{QString(), "Укажите файл для выгрузки данных"},
                       {dir.filePath(QStringLiteral("missing/report.xls")),
                        "Указанная папка для выгрузки данных не существует"},
                       {dir.filePath(QStringLiteral("report.xls")), "Неверно указан тип файла. Должен быть \".xlsx\""},
                       {dir.filePath(QStringLiteral("report")), "Неверно указан тип файла. Должен быть \".xlsx\""},
                       {QStringLiteral("   "), "Неверно указан тип файла. Должен быть \".xlsx\""}};
        for (const auto &c : refused) {
            dialog.setFileName(c.name);
            ui.pbRun->click();
            // Taking the text out leaves the list empty if each click gave exactly one message,
            // which the last check of this test relies on.
            QCOMPARE(messages.texts.takeLast(), QString::fromUtf8(c.message));
        }
        QCOMPARE(requests.count(), 0);

        // The filter 5 is 1 | 4, so the boxes for equal and added records are ticked and the other
        // two are not.
        dialog.setCountRecords(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), 5);
        QCOMPARE(ui.leModified->text(), QStringLiteral("2"));
        QVERIFY(ui.chbNone->isChecked() && ui.chbAdded->isChecked());
        QVERIFY(!ui.chbModified->isChecked() && !ui.chbDelited->isChecked());
        ui.rbRight->setChecked(true);
        // The extension is accepted in any case, and a bare file name without a folder passes the
        // folder check.
        for (const QString &name : {dir.filePath(QStringLiteral("report.XLSX")), QStringLiteral("report.xlsx")}) {
            dialog.setFileName(name);
            ui.pbRun->click();
            QCOMPARE(requests.last().at(2).toString(), name);
        }
        // The request carries the kind first, then the filter and the file name. Kind 2 comes from
        // the right-hand radio button.
        QCOMPARE(requests.last().at(0).toInt(), 2);
        QCOMPARE(requests.last().at(1).value<uchar>(), uchar(5));
        for (QCheckBox *box : {ui.chbNone, ui.chbAdded})
            box->setChecked(false);
        ui.pbRun->click();
        // Two accepted names and this click. A filter with no state ticked is still sent, as 0.
        QCOMPARE(requests.count(), 3);
        QCOMPARE(requests.last().at(1).value<uchar>(), uchar(0));
        QVERIFY(messages.texts.isEmpty());
    }

    void exportProposesAName()
    {
        ModelTableCompare left;
        ModelTableCompare right;
        fill(&left, &right);
        TablesCompare window;
        window.runCompare(&left, &right, true, {{QStringLiteral("captionForExcelDialog"), QStringLiteral("Остатки")}});
        window.form().tbExportExcel->click();
        const TablesCompareExcelDialog *dialog = window.exportDialog();
        QVERIFY(dialog->isVisible());
        const QString name = dialog->form().leFileName->text();
        // The proposal is a full path: the caption, then day, month, four-digit year, hour and
        // minute. Only the digits' pattern is matched, since the time changes with each run.
        QVERIFY2(QRegularExpression(QStringLiteral("/Остатки_\\d\\d_\\d\\d_\\d{4}_\\d\\d_\\d\\d\\.xlsx$")).match(name).hasMatch(),
                 qPrintable(name));
        QCOMPARE(dialog->form().leNone->text(), QStringLiteral("30"));

        // A failed export (the folder is a file) leaves the dialog open; a
        // written one closes it.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Messages messages;
        // The slot is called by name with the values the dialog would send, so no clicks are
        // needed. invokeMethod returns false when name or argument types do not match the slot,
        // hence the QVERIFY around it. Filter 15 lets all four states pass.
        QVERIFY(QMetaObject::invokeMethod(&window, "on_runToExcel", Q_ARG(int, 3), Q_ARG(uchar, uchar(15)),
                                          Q_ARG(QString, dir.filePath(QStringLiteral("blocker/x.xlsx"))),
                                          Q_ARG(bool, false)));
        QVERIFY(dialog->isVisible());
        QVERIFY(!messages.texts.contains(QStringLiteral("Операция завершена")));
        QVERIFY(QMetaObject::invokeMethod(&window, "on_runToExcel", Q_ARG(int, 3), Q_ARG(uchar, uchar(15)),
                                          Q_ARG(QString, dir.filePath(QStringLiteral("written.xlsx"))),
                                          Q_ARG(bool, false)));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(messages.texts.last(), QStringLiteral("Операция завершена"));
    }

    void workbooksInDisplayOrder_data()
    {
        // The filter column is an int so that the sums of bits can be written plainly; it is cast
        // to uchar where it is used.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("filter");
        QTest::newRow("source, all") << 1 << 15;
        QTest::newRow("target, all") << 2 << 15;
        QTest::newRow("both, all") << 3 << 15;
        QTest::newRow("source, changed and source only") << 1 << (2 | 8);
        QTest::newRow("target, identical") << 2 << 1;
        QTest::newRow("both, one-sided") << 3 << (4 | 8);
    }

    void workbooksInDisplayOrder()
    {
        QFETCH(int, kind);
        QFETCH(int, filter);
        if (!comparetest::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed");
        ModelTableCompare left;
        ModelTableCompare right;
        fill(&left, &right);
        TablesCompare window;
        window.runCompare(&left, &right, true, {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Kind and filter are part of the name, so no data row reads a workbook left by another.
        const QString path = dir.filePath(QStringLiteral("export-%1-%2.xlsx").arg(kind).arg(filter));
        Messages messages;
        QVERIFY(QMetaObject::invokeMethod(&window, "on_runToExcel", Q_ARG(int, kind), Q_ARG(uchar, uchar(filter)),
                                          Q_ARG(QString, path), Q_ARG(bool, false)));
        // The whole list is compared, so an extra message before or after the success text fails
        // too.
        QCOMPARE(messages.texts, QStringList{QStringLiteral("Операция завершена")});
        // The widths of the view went to the fields.
        QCOMPARE(left.fields.at(2).width, window.form().tableViewLeft->horizontalHeader()->sectionSize(2));

        QString output;
        QString error;
        // The script prints each sheet row as one line joined by "|", with empty cells as empty
        // text, the same form expectedSheet() builds. A last line tells whether A1, the key
        // header, has another fill than B1, an ordinary one.
        QVERIFY2(comparetest::runPython(QStringLiteral(
                                            "import sys, openpyxl\n"
                                            "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                            "for row in ws.iter_rows():\n"
                                            "    print('|'.join('' if c.value is None else str(c.value) for c in row))\n"
                                            "print('MARKED', ws['A1'].fill.fgColor.rgb != ws['B1'].fill.fgColor.rgb)\n"),
                                        {path}, &output, &error),
                 qPrintable(error));
        QStringList lines = output.split(QLatin1Char('\n'));
        // Output ends with a line break, so splitting leaves an empty last item. It has to be
        // taken off before the MARKED line can be.
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeLast(), QStringLiteral("MARKED True")); // the key header is marked
        const QString header = lines.takeFirst();
        // In kind 3 the double bar is the empty column between the two tables.
        QCOMPARE(header, kind == 3 ? QStringLiteral("Ключ|Значение|Примечание||Ключ|Значение|Примечание")
                                   : QStringLiteral("Ключ|Значение|Примечание"));
        // The expectation is computed after the window has run the comparison, since that is what
        // fills the display order and the row states of these models.
        const QStringList expected = expectedSheet(left, right, kind, uchar(filter));
        // Without this check an empty sheet would match an empty expectation and the row would
        // test nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(lines, expected);
    }
};

QTEST_MAIN(TestCompareWindow)
#include "tst_comparewindow.moc"
