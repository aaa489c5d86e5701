// The spreadsheet preview offscreen: a CSV file with separators inside
// quotes and doubled quotes, and an XLSX workbook written by openpyxl with
// merged cells and red borders, open with cell texts equal to the source,
// the merges as spans and the borders drawn only while the border flag was
// on when the file was opened (PNG); the header items (captions A, B, C,
// state set and read back through a script engine), the ranges, cell
// colours, a refused upper-case suffix releasing the shown table, a row
// limit, Control-arrow navigation over filled cells, and the context menu.
#include "modalanswer.h"
#include "widgetframesenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScriptEngine>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace zvframetest;

namespace {

// The rows of the CSV fixture as the file spells them and as cells.
const char csvText[] = "Код;Наименование;Примечание\n"
                       "1;\"Болт; оцинкованный\";\"сказал \"\"да\"\"\"\n"
                       "2;Гайка;\n"
                       "3;\"Шайба;;\";последняя\n";
// Expected cells of csvText, indexed by row and then by column, and kept in step with it by hand.
// Quoting is already undone here: the enclosing quotes are gone, a separator inside them stays in
// the text, and each doubled quote is a single one. The empty third field of row 2 is an empty
// string that still counts as a cell.
const QStringList csvCells[] = {
    {QString::fromUtf8("Код"), QString::fromUtf8("Наименование"), QString::fromUtf8("Примечание")},
    {QStringLiteral("1"), QString::fromUtf8("Болт; оцинкованный"), QString::fromUtf8("сказал \"да\"")},
    {QStringLiteral("2"), QString::fromUtf8("Гайка"), QString()},
    {QStringLiteral("3"), QString::fromUtf8("Шайба;;"), QString::fromUtf8("последняя")}};

// Writes the workbook with openpyxl; the cells it wrote come back on
// standard output as JSON (row, column, text) for the comparison.
const char workbookScript[] = R"(
import json, sys
from openpyxl import Workbook
from openpyxl.styles import Border, Side
wb = Workbook()
ws = wb.active
ws.title = "Лист1"
rows = [["Склад", None, "Остаток"], ["Основной", "Чай", 10], [None, "Кофе", 2], ["Итого", None, 12]]
for r, row in enumerate(rows, 1):
    for c, v in enumerate(row, 1):
        if v is not None:
            ws.cell(row=r, column=c, value=v)
ws.merge_cells("A1:B1")
ws.merge_cells("A2:A3")
red = Side(style="thick", color="FFFF0000")
ws["C2"].border = Border(left=red, right=red, top=red, bottom=red)
wb.save(sys.argv[1])
cells = [[r, c, str(v)] for r, row in enumerate(rows) for c, v in enumerate(row) if v is not None]
print(json.dumps(cells, ensure_ascii=False))
)";

} // namespace

// initTestCase fills the creator, the two fixture paths and the workbook cells once; after that
// each test makes its own widget and opens the fixtures in it. The slots of the widget are reached
// by name through the meta-object system, so a renamed slot or a changed argument type shows up
// only when the test runs.
class TestSpreadsheetPreviewWidget : public QObject
{
    Q_OBJECT

    ObjectWidgetCreator *creator = nullptr;
    // Shared by all tests and removed with the test object. Files made by one test are still there
    // for the next, so each test needs file names of its own.
    QTemporaryDir dir;
    QString csvPath, xlsxPath;
    // One entry per filled cell as a list of row, column and text, both indexes counted from zero.
    // Cells the script left empty have no entry.
    QVariantList workbookCells;

    // The caller owns the widget. It is shown at once and given a fixed size because later checks
    // depend on visibility, on painted pixels and on key presses. A failed construction gives
    // null.
    ObjectWidget *make()
    {
        auto *widget = qobject_cast<ObjectWidget *>(creator->construct(ObjectPropertyList()));
        if (widget) {
            widget->getWidget()->resize(900, 400);
            widget->getWidget()->show();
        }
        return widget;
    }
    static QTableView *viewOf(ObjectWidget *w) { return qobject_cast<QTableView *>(w->getWidget()); }
    // A line count of 0 loads the whole file. The check proves only that the slot exists and was
    // called, not that the file was accepted, so callers look at the row count afterwards. A
    // failed check here returns from this helper alone; the calling test runs on.
    static void open(ObjectWidget *w, const QString &path, int lines = 0)
    {
        QVERIFY(QMetaObject::invokeMethod(w, "openFile", Q_ARG(QString, path), Q_ARG(int, lines),
                                          Q_ARG(QString, QStringLiteral(";")), Q_ARG(QString, QStringLiteral("\""))));
    }
    // Takes the column first, then the row, both from zero, which is the reverse of the model's
    // index(row, column). If the slot cannot be called, the text stays empty and looks like an
    // empty cell.
    static QString cell(ObjectWidget *w, int column, int row)
    {
        QString text;
        QMetaObject::invokeMethod(w, "getCellText", Q_RETURN_ARG(QString, text), Q_ARG(int, column), Q_ARG(int, row));
        return text;
    }
    static int count(ObjectWidget *w, const char *slot)
    {
        // Starts at -1 so that a slot that could not be called is not mistaken for an empty table,
        // which reports 0.
        int n = -1;
        QMetaObject::invokeMethod(w, slot, Q_RETURN_ARG(int, n));
        return n;
    }
    // Result stays an invalid script value if the call fails, which looks the same as a slot
    // answering with an invalid value.
    static QScriptValue scriptCall(ObjectWidget *w, const char *slot, const QScriptValue &arg)
    {
        QScriptValue result;
        QMetaObject::invokeMethod(w, slot, Q_RETURN_ARG(QScriptValue, result), Q_ARG(QScriptValue, arg));
        return result;
    }
    // An invalid script value turns into an empty list, so comparing it with a range of four
    // numbers fails instead of passing by accident.
    static QList<int> ints(const QScriptValue &array)
    {
        QList<int> values;
        for (const QVariant &v : array.toVariant().toList())
            values.append(v.toInt());
        return values;
    }

private slots:
    void initTestCase()
    {
        initGlobals();
        creator = loadCreator(QStringLiteral("spreadsheetpreviewwidget"));
        QVERIFY(creator);
        QCOMPARE(creator->getObjectClass(), QStringLiteral("spreadsheetPreviewWidget"));
        QVERIFY(dir.isValid());
        csvPath = dir.filePath(QStringLiteral("rows.csv"));
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(csvText);
        // Closing writes out the buffered text; the file must be complete on disk before a widget
        // reads it. The same holds for the script below, which another process reads.
        csv.close();
        xlsxPath = dir.filePath(QStringLiteral("stock.xlsx"));
        const QString script = dir.filePath(QStringLiteral("write.py"));
        QFile py(script);
        QVERIFY(py.open(QIODevice::WriteOnly));
        py.write(workbookScript);
        py.close();
        const QString out = run(QStringLiteral("/usr/bin/python3"), {script, xlsxPath});
        // A skip inside initTestCase skips every test of the class, so the CSV tests do not run
        // without the workbook either.
        if (out.isEmpty())
            QSKIP("python3-openpyxl could not write the workbook");
        // Text that is not valid JSON gives an empty list here, so broken output fails the next
        // check rather than skipping the tests.
        workbookCells = QJsonDocument::fromJson(out.toUtf8()).toVariant().toList();
        QVERIFY(!workbookCells.isEmpty());
    }

    void csvWithQuotedSeparators()
    {
        QScopedPointer<ObjectWidget> w(make());
        // Before any file is opened the widget answers with zero rows and empty text, so the
        // counts below come from the file.
        QCOMPARE(count(w.data(), "getRowCount"), 0);
        QCOMPARE(cell(w.data(), 0, 0), QString());
        open(w.data(), csvPath);
        QCOMPARE(count(w.data(), "getRowCount"), 4);
        QCOMPARE(count(w.data(), "getColumnCount"), 3);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c)
                QCOMPARE(cell(w.data(), c, r), csvCells[r].at(c));
        }
        // The table has columns 0 to 2 and rows 0 to 3, so column 3 and row 9 both lie outside it
        // and must read as empty text.
        QCOMPARE(cell(w.data(), 3, 0), QString());
        QCOMPARE(cell(w.data(), 0, 9), QString());
        // A row limit loads at most that many rows.
        open(w.data(), csvPath, 2);
        QCOMPARE(count(w.data(), "getRowCount"), 2);
        // The header items carry the column titles.
        auto *header = viewOf(w.data())->horizontalHeader();
        const QStringList titles{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        QList<QLabel *> labels = header->findChildren<QLabel *>(QStringLiteral("label"));
        QStringList shown;
        for (QLabel *l : labels)
            shown.append(l->text());
        // The order in which the labels are found need not be the column order, hence the sorting.
        // Comparing the whole list also catches labels left over from the first opening, since
        // they would make it longer than three.
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, titles);
        // An upper-case suffix is no CSV file: the shown table goes.
        const QString upper = dir.filePath(QStringLiteral("ROWS.CSV"));
        QFile::copy(csvPath, upper);
        open(w.data(), upper);
        // Two rows were shown just before, so zero proves that the table was released. Had the
        // copy not been made, the file would count as missing and the two rows would have stayed.
        QCOMPARE(count(w.data(), "getRowCount"), 0);
        QCOMPARE(cell(w.data(), 0, 0), QString());
        // A missing file changes nothing.
        open(w.data(), csvPath);
        open(w.data(), dir.filePath(QStringLiteral("missing.csv")));
        QCOMPARE(count(w.data(), "getRowCount"), 4);
    }

    void workbookWithMergesAndBorders()
    {
        QScopedPointer<ObjectWidget> w(make());
        open(w.data(), xlsxPath);
        QCOMPARE(count(w.data(), "getRowCount"), 4);
        QCOMPARE(count(w.data(), "getColumnCount"), 3);
        for (const QVariant &c : qAsConst(workbookCells)) {
            const QVariantList cellRow = c.toList();
            // The entries hold the row first while cell() wants the column first, so the two are
            // swapped. The script wrote numbers as text, so 10 is compared as "10".
            QCOMPARE(cell(w.data(), cellRow.at(1).toInt(), cellRow.at(0).toInt()), cellRow.at(2).toString());
        }
        QTableView *view = viewOf(w.data());
        // The merge A1:B1 is a span of two columns at row 0, column 0, and A2:A3 a span of two
        // rows at row 1, column 0. C1 is not merged and keeps a span of 1.
        QCOMPARE(view->columnSpan(0, 0), 2);
        QCOMPARE(view->rowSpan(1, 0), 2);
        QCOMPARE(view->rowSpan(0, 2), 1);
        QApplication::processEvents();
        savePng(view, QStringLiteral("spreadsheet-xlsx"));

        // The red top border of C2, 3 pixels wide on the line one pixel above
        // the cell (the table's grid line takes that line itself).
        const auto borderPixel = [view]() {
            // Row 1, column 2 is C2. The rectangle is in viewport coordinates, so the viewport is
            // grabbed and not the whole view, whose headers would shift the picture.
            const QRect r = view->visualRect(view->model()->index(1, 2));
            const QImage image = view->viewport()->grab().toImage();
            return image.pixelColor(r.center().x(), r.top());
        };
        const QColor drawn = borderPixel();
        // A range is enough, as only a clearly red pixel matters. It has to be red here, or the
        // equality after the flag is switched off would prove nothing.
        QVERIFY2(drawn.red() > 200 && drawn.green() < 80 && drawn.blue() < 80, qPrintable(drawn.name()));
        QVERIFY(QMetaObject::invokeMethod(w.data(), "paintCellBorder", Q_ARG(bool, false)));
        view->viewport()->repaint();
        QCOMPARE(borderPixel(), drawn); // the shown table keeps its borders
        // Only this second opening takes up the flag switched off above, so the same pixel must
        // now have lost its red.
        open(w.data(), xlsxPath);
        QApplication::processEvents();
        const QColor plain = borderPixel();
        QVERIFY2(!(plain.red() > 200 && plain.green() < 80), qPrintable(plain.name()));
    }

    void rangesColoursAndHeaderItems()
    {
        QScopedPointer<ObjectWidget> w(make());
        QScriptEngine engine;
        // Without a table there is no data range, and the answer is an invalid value rather than a
        // range of zeros.
        QVERIFY(!scriptCall(w.data(), "getDataRange", engine.newObject()).isValid());
        open(w.data(), csvPath);
        // The data range counts from one, as left column, top row, right column, bottom row: three
        // columns and four rows give 1, 1, 3, 4. The selected range below counts from zero in the
        // same order, so model cells (1, 1) to (3, 2) come back as 1, 1, 2, 3.
        QCOMPARE(ints(scriptCall(w.data(), "getDataRange", engine.newObject())), (QList<int>{1, 1, 3, 4}));
        QVERIFY(!scriptCall(w.data(), "getDataRange", QScriptValue(5)).isValid());
        QTableView *view = viewOf(w.data());
        // With nothing selected all four numbers are -1, which no real cell can have.
        QCOMPARE(ints(scriptCall(w.data(), "getSelectedRange", engine.newObject())), (QList<int>{-1, -1, -1, -1}));
        view->selectionModel()->select(QItemSelection(view->model()->index(1, 1), view->model()->index(3, 2)),
                                       QItemSelectionModel::Select);
        QCOMPARE(ints(scriptCall(w.data(), "getSelectedRange", engine.newObject())), (QList<int>{1, 1, 2, 3}));

        QVERIFY(QMetaObject::invokeMethod(w.data(), "setCellBackgroundColor", Q_ARG(int, 0), Q_ARG(int, 0),
                                          Q_ARG(QString, QStringLiteral("255.0.0"))));
        // Three numbers in the colour text give full opacity, so alpha is 255; the row colour
        // below adds a fourth number, and that one is the alpha.
        QCOMPARE(view->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0, 255));
        QVERIFY(QMetaObject::invokeMethod(w.data(), "setRowBackgroundColor", Q_ARG(int, 2),
                                          Q_ARG(QString, QStringLiteral("0.128.0.128"))));
        for (int c = 0; c < 3; ++c)
            QCOMPARE(view->model()->index(2, c).data(Qt::BackgroundRole).value<QBrush>().color(),
                     QColor(0, 128, 0, 128));
        QVERIFY(QMetaObject::invokeMethod(w.data(), "setCellTooltip", Q_ARG(int, 1), Q_ARG(int, 1),
                                          Q_ARG(QString, QStringLiteral("tip"))));
        QCOMPARE(view->model()->index(1, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("tip"));
        // Outside the table nothing happens and nothing breaks.
        QVERIFY(QMetaObject::invokeMethod(w.data(), "setCellBackgroundColor", Q_ARG(int, 50), Q_ARG(int, 0),
                                          Q_ARG(QString, QStringLiteral("1.2.3"))));
        QString title;
        // Titles count from one and have no zero digit: Z is 26, so 27 starts again at AA, and AAA
        // follows the 26 one-letter and 676 two-letter titles at 703. Zero and negative numbers
        // give an empty title.
        const QList<QPair<int, const char *>> titles{{1, "A"},    {26, "Z"}, {27, "AA"}, {28, "AB"},
                                                     {703, "AAA"}, {0, ""},  {-3, ""}};
        for (const auto &row : titles) {
            QVERIFY(QMetaObject::invokeMethod(w.data(), "convertToTitle", Q_RETURN_ARG(QString, title),
                                              Q_ARG(int, row.first)));
            QCOMPARE(title, QString::fromLatin1(row.second));
        }

        // Header item state through a script engine.
        QScriptValue state = engine.evaluate(QStringLiteral(
            "({isCheckable: true, isChecked: true, labelText: 'Ключ', isCombining: true,"
            " comboItems: [{text: 'Код', toolTip: 'поле кода', userData: {field: 'Код'}},"
            "              {text: 'Имя', toolTip: 'поле имени', userData: {field: 'Наименование'}}]})"));
        QVERIFY(QMetaObject::invokeMethod(w.data(), "setHorizontalHeaderItemData", Q_ARG(int, 1),
                                          Q_ARG(QScriptValue, state)));
        QScriptValue read = scriptCall(w.data(), "getHorizontalHeaderItemData", engine.toScriptValue(1));
        QCOMPARE(read.property(QStringLiteral("labelText")).toString(), QString::fromUtf8("Ключ"));
        QVERIFY(read.property(QStringLiteral("isChecked")).toBool());
        // The state named no current entry, so the first of the two is current, and its user data
        // comes back as an object whose fields can be read.
        QCOMPARE(read.property(QStringLiteral("comboCurrentItemIdx")).toInt32(), 0);
        QCOMPARE(read.property(QStringLiteral("comboCurrentItemData")).property(QStringLiteral("field")).toString(),
                 QString::fromUtf8("Код"));
        // Only a caption: the check box keeps its state, the combo box empties.
        QVERIFY(QMetaObject::invokeMethod(w.data(), "setHorizontalHeaderItemData", Q_ARG(int, 1),
                                          Q_ARG(QScriptValue, engine.evaluate(QStringLiteral("({labelText: 'Б'})")))));
        read = scriptCall(w.data(), "getHorizontalHeaderItemData", engine.toScriptValue(1));
        QVERIFY(read.property(QStringLiteral("isChecked")).toBool());
        QCOMPARE(read.property(QStringLiteral("comboCurrentItemIdx")).toInt32(), -1);
        QCOMPARE(read.property(QStringLiteral("labelText")).toString(), QString::fromUtf8("Б"));
        // A column without an item gives an empty object.
        read = scriptCall(w.data(), "getHorizontalHeaderItemData", engine.toScriptValue(7));
        // The answer is still an object, so a script can read its properties without a check
        // first; they are just undefined.
        QVERIFY(read.isObject() && !read.property(QStringLiteral("labelText")).isValid());
        QApplication::processEvents();
        savePng(view, QStringLiteral("spreadsheet-csv"));
    }

    // A file the widget cannot read releases the shown table together with
    // its header items: no caption, check box or combo box of the old table
    // stays over the empty view, and the scripts read no stale item state.
    void releasedTableTakesItsHeaderItems()
    {
        QScopedPointer<ObjectWidget> w(make());
        QTableView *view = viewOf(w.data());
        open(w.data(), csvPath);
        QApplication::processEvents();
        // Makes sure the header items exist at first, otherwise finding none after the release
        // would prove nothing.
        QVERIFY(!view->horizontalHeader()->findChildren<QLabel *>(QStringLiteral("label")).isEmpty());
        QScriptEngine engine;
        // Both files hold the same readable CSV text, so only the suffix can be the reason for
        // refusal. The first name differs from ROWS.CSV of an earlier test because QFile::copy
        // does not overwrite an existing file.
        const QString refused[] = {dir.filePath(QStringLiteral("ROWS2.CSV")), dir.filePath(QStringLiteral("rows.txt"))};
        for (const QString &path : refused) {
            QFile::copy(csvPath, path);
            // Each pass needs a shown table to release, so the good file is opened before the
            // refused one.
            open(w.data(), csvPath);
            open(w.data(), path);
            QApplication::processEvents();
            QCOMPARE(count(w.data(), "getColumnCount"), 0);
            int shown = 0;
            // Only visible items count, so an item that is hidden but not yet deleted does not
            // fail the test.
            for (QWidget *child : view->findChildren<QWidget *>(QStringLiteral("OfficeTableViewHeaderItem")))
                shown += child->isVisible() ? 1 : 0;
            QCOMPARE(shown, 0);
            const QScriptValue read = scriptCall(w.data(), "getHorizontalHeaderItemData", engine.toScriptValue(0));
            QVERIFY(read.isObject() && !read.property(QStringLiteral("labelText")).isValid());
            // The next readable file brings its header back.
            open(w.data(), csvPath);
            QApplication::processEvents();
            QCOMPARE(count(w.data(), "getColumnCount"), 3);
            QVERIFY(scriptCall(w.data(), "getHorizontalHeaderItemData", engine.toScriptValue(0))
                        .property(QStringLiteral("labelText"))
                        .isValid());
        }
    }

    void controlArrowsRunOverFilledCells()
    {
        const QString path = dir.filePath(QStringLiteral("runs.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The first row has a run of four filled cells, a gap at column 4 and one more cell at
        // column 5; the first column is filled in rows 0 to 2 and empty in row 3.
        f.write("a;b;c;d;;f\nx;;;;;\ny;;;;;\n;;;;;\n");
        f.close();
        QScopedPointer<ObjectWidget> w(make());
        open(w.data(), path);
        QTableView *view = viewOf(w.data());
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(view->currentIndex().column(), 3);
        QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
        // The cell beside column 3 is empty, so the second press stays at the end of the run and
        // does not jump over the gap to column 5. The plain arrow after it does enter the empty
        // cell.
        QCOMPARE(view->currentIndex().column(), 3);
        QTest::keyClick(view, Qt::Key_Right);
        QCOMPARE(view->currentIndex().column(), 4);
        // Going back to the first cell also replaces the selection, so the count below covers just
        // the cells the next key press takes: rows 0 to 2 of the first column.
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(view->currentIndex().row(), 2);
        QCOMPARE(view->selectionModel()->selectedIndexes().size(), 3);
    }

    void contextMenuReportsTheFirstEqualEntry()
    {
        QScopedPointer<ObjectWidget> w(make());
        // The first and the last entry are equal on purpose: picking position 2 must report 0, the
        // first entry with that text, while position 1 is unique and reports itself.
        const QStringList items{QStringLiteral("Ключ"), QStringLiteral("Значение"), QStringLiteral("Ключ")};
        QVERIFY(QMetaObject::invokeMethod(w.data(), "setContextMenu", Q_ARG(QStringList, items)));
        QSignalSpy chosen(w.data(), SIGNAL(contextMenuActivated(int)));
        // No table: no menu.
        emit viewOf(w.data())->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(chosen.size(), 0);
        open(w.data(), csvPath);
        int picks = 0;
        QObject answering;
        // Has to be called before the menu is requested, so that an answer is waiting when the
        // menu opens. The position is captured by value because the answer runs after this call
        // has returned; the counter is captured by reference and outlives it.
        const auto pick = [&picks, &answering](int n) {
            zvtest::whenPopup(&answering, [n, &picks](QMenu *menu) {
                ++picks;
                menu->actions().at(n)->trigger();
                menu->close();
            });
        };
        pick(2);
        emit viewOf(w.data())->customContextMenuRequested(QPoint(5, 5));
        pick(1);
        emit viewOf(w.data())->customContextMenuRequested(QPoint(5, 5));
        // Shows that a menu really opened for both requests, apart from what the widget reported
        // about them.
        QCOMPARE(picks, 2);
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen.at(0).first().toInt(), 0);
        QCOMPARE(chosen.at(1).first().toInt(), 1);
    }
};

// Provides the main function with a QApplication, which widgets need. The moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestSpreadsheetPreviewWidget)
#include "tst_spreadsheetpreviewwidget.moc"
