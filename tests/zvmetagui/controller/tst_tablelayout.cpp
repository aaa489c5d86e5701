// The table layout: children as cells of a table under a multi-level header
// of header labels, the header rows counted by the scan, spans, column
// widths in pixels and percent, rows without widgets hidden, one build only,
// field changes of field frames, and the grid of the template editor.
#include "controllerenv.h"

#include "fieldframes/basefieldframe.h"
#include "fieldframes/basetablelayout.h"
#include "objectguihelper/objectguihelper.h"

#include "objecttemplateproperties.h"

#include <QGridLayout>
#include <QSignalSpy>
#include <QStandardItem>
#include <QtTest>

using namespace zvcontrollertest;

namespace {

// The three texts go in through one arg call, so a percent sign in a caption is not taken for a
// marker; the width and the flag then fill %4 and %5. The position reads row, column, row span,
// column span: "[0, 0, 1, 2]" is row 0, column 0, one row high and two columns wide. The default
// width 0 stands for a column without a width of its own.
QString label(const char *name, const QString &text, const QString &position, int width = 0, bool percents = true)
{
    return QStringLiteral("<widget class=\"baseHeaderLabel\" name=\"%1\">"
                          "<property name=\"labelCaption\"><string>%2</string></property>"
                          "<property name=\"layoutPosition\"><string>%3</string></property>"
                          "<property name=\"headerItemWidth\"><int>%4</int></property>"
                          "<property name=\"headerItemWidthInPercents\"><bool>%5</bool></property></widget>")
        .arg(QLatin1String(name), text, position)
        .arg(width)
        .arg(percents ? QStringLiteral("true") : QStringLiteral("false"));
}

// The name doubles as the caption, so a cell seen in a picture can be matched to the object that
// cellWidget looks up.
QString cell(const char *name, const QString &position)
{
    return QStringLiteral("<widget class=\"baseLabel\" name=\"%1\">"
                          "<property name=\"labelCaption\"><string>%1</string></property>"
                          "<property name=\"layoutPosition\"><string>%2</string></property></widget>")
        .arg(QLatin1String(name), position);
}

// Both parts are replaced in one pass, so markers inside the children's text stay untouched.
// Without the editor flag %1 becomes empty and the property is absent from the template, rather
// than present as false.
QString table(const QString &children, bool templateEditor = false)
{
    return QStringLiteral("<widget class=\"baseTableLayout\" name=\"table\">%1%2</widget>")
        .arg(templateEditor ? QStringLiteral("<property name=\"openInTemplateEditor\"><bool>true</bool></property>")
                            : QString(),
             children);
}

// Walks the header depth first and indents two spaces a level. Siblings stand side by side in row
// 0 of their parent, so the loop runs over columns. A group "Цена" with two labels below gives
// "Цена", "  Закупка", "  Продажа".
QStringList headerTree(QStandardItem *item, int depth = 0)
{
    QStringList lines{QString(depth * 2, QLatin1Char(' ')) + item->text()};
    for (int i = 0; i < item->columnCount(); ++i) {
        if (QStandardItem *child = item->child(0, i))
            lines += headerTree(child, depth + 1);
    }
    return lines;
}

// The top-level labels are the columns of model row 0. An index without an item is skipped, so the
// result shows labels and not gaps.
QStringList headerOf(BaseTableLayout *layout)
{
    QStringList lines;
    for (int i = 0; i < layout->getHeaderModel()->columnCount(); ++i) {
        if (QStandardItem *item = layout->getHeaderModel()->item(0, i))
            lines += headerTree(item);
    }
    return lines;
}

// Gives null when the form has no object of that name. An empty table cell is null as well, so the
// name passed here has to be one that the template really contains.
QWidget *cellWidget(ObjectWidget *form, const char *name)
{
    auto *object = objectOf<ObjectWidget>(form, QLatin1String(name));
    return object ? object->getWidget() : nullptr;
}

} // namespace

// The tests share no form: those working from a template open their own and delete it at the end,
// and the field frame test keeps its objects on the stack. What they do share is the set of
// globals prepared in initTestCase.
class TestTableLayout : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other functions and skips them all if it fails. The two
    // creators checked here are what turns the class names in the template text into objects.
    void initTestCase()
    {
        initGlobals();
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("baseHeaderLabel")));
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("baseTableLayout")));
    }

    // The labels fill row 0 and the cells start in row 1. One header row is taken off each cell's
    // row, so the cell at "[2, 2, 1, 1]" is expected in table row 1, column 2, and three template
    // rows leave two table rows.
    void oneHeaderRow()
    {
        ObjectWidget *form = openForm(table(label("h0", "Товар", "[0, 0, 1, 1]") + label("h1", "Цена", "[0, 1, 1, 1]")
                                            + label("h2", "Остаток", "[0, 2, 1, 1]") + cell("a", "[1, 0, 1, 1]")
                                            + cell("b", "[1, 1, 1, 1]") + cell("c", "[2, 2, 1, 1]")));
        auto *layout = qobject_cast<BaseTableLayout *>(form);
        // A failed QVERIFY returns from the test, so the lines below can use the pointer. The cast
        // gives null for a form of another class, and the && then keeps isBuilt from being called.
        QVERIFY(layout && layout->isBuilt());
        // Outside the template editor the children sit in a table widget and there is no Qt
        // layout; templateEditorIsAGrid checks the opposite case.
        QCOMPARE(layout->getLayout(), nullptr);
        QCOMPARE(layout->getHeaderRowCount(), 1);
        QCOMPARE(layout->getTableWidget()->rowCount(), 2);
        QCOMPARE(layout->getTableWidget()->columnCount(), 3);
        QCOMPARE(headerOf(layout), (QStringList{"Товар", "Цена", "Остаток"}));
        QCOMPARE(layout->getTableWidget()->cellWidget(0, 0), cellWidget(form, "a"));
        QCOMPARE(layout->getTableWidget()->cellWidget(0, 1), cellWidget(form, "b"));
        QCOMPARE(layout->getTableWidget()->cellWidget(1, 2), cellWidget(form, "c"));
        // Each header item carries its table column and the number of columns it covers in its own
        // data roles; the second label is expected at column 1 with a span of 1.
        QStandardItem *price = layout->getHeaderModel()->item(0, 1);
        QCOMPARE(price->data(BaseTableLayout::ColumnRole).toInt(), 1);
        QCOMPARE(price->data(BaseTableLayout::ColumnSpanRole).toInt(), 1);
        // A second refresh builds nothing again: a child added later is not shown.
        layout->refreshWidget();
        QCOMPARE(layout->getTableWidget()->rowCount(), 2);
        objectGuiHelper->deleteObject(form);
    }

    // A cell far outside (a few zeros too many) is left out of the table
    // instead of making a table of that many rows; the others keep theirs.
    void cellFarOutIsLeftOut_data()
    {
        // The rows reach the limits in different ways. 2147483647 is the largest 32-bit int, so a
        // start of 2147483647 plus a span of 1, or a start of 1 plus a span of 2147483647, gives
        // 2147483648, which no longer fits.
        QTest::addColumn<QString>("position");
        QTest::newRow("row 100000000") << "[100000000, 0, 1, 1]";
        QTest::newRow("row 2^31-1") << "[2147483647, 0, 1, 1]";
        QTest::newRow("column 100000000") << "[1, 100000000, 1, 1]";
        QTest::newRow("span 2^31-1") << "[1, 0, 2147483647, 1]";
    }

    // The expected table is the same for each position: one row and two columns, as if the far
    // cell were not in the template. Checking the neighbours as well shows that dropping it does
    // not shift them.
    void cellFarOutIsLeftOut()
    {
        QFETCH(QString, position);
        ObjectWidget *form = openForm(table(label("h0", "Товар", "[0, 0, 1, 1]") + label("h1", "Цена", "[0, 1, 1, 1]")
                                            + cell("a", "[1, 0, 1, 1]") + cell("b", "[1, 1, 1, 1]")
                                            + cell("far", position)));
        auto *layout = qobject_cast<BaseTableLayout *>(form);
        QVERIFY(layout && layout->isBuilt());
        QCOMPARE(layout->getTableWidget()->rowCount(), 1);
        QCOMPARE(layout->getTableWidget()->columnCount(), 2);
        QCOMPARE(headerOf(layout), (QStringList{"Товар", "Цена"}));
        QCOMPARE(layout->getTableWidget()->cellWidget(0, 0), cellWidget(form, "a"));
        QCOMPARE(layout->getTableWidget()->cellWidget(0, 1), cellWidget(form, "b"));
        objectGuiHelper->deleteObject(form);
    }

    // A spanning group label with two labels below: the scan stops after the
    // last label in row 1, so the header counts one row and the cells move
    // up by one; the empty first row is hidden by adjustRows.
    void nestedHeader()
    {
        ObjectWidget *form = openForm(table(label("A", "Цена", "[0, 0, 1, 2]") + label("B", "Итог", "[0, 2, 2, 1]")
                                            + label("A1", "Закупка", "[1, 0, 1, 1]")
                                            + label("A2", "Продажа", "[1, 1, 1, 1]") + cell("x", "[2, 0, 1, 1]")
                                            + cell("y", "[3, 1, 2, 1]")));
        auto *layout = qobject_cast<BaseTableLayout *>(form);
        QVERIFY(layout);
        // The children follow their group at once, so "Итог" comes last although it starts in the
        // first header row like "Цена".
        QCOMPARE(headerOf(layout), (QStringList{"Цена", "  Закупка", "  Продажа", "Итог"}));
        QCOMPARE(layout->getHeaderRowCount(), 1);
        // With one header row counted, x moves from row 2 to table row 1 and y from row 3 to table
        // row 2, which makes three rows. The span of two that y asks for is kept on the cell but
        // adds no fourth row.
        QCOMPARE(layout->getTableWidget()->rowCount(), 3);
        QCOMPARE(layout->getTableWidget()->cellWidget(1, 0), cellWidget(form, "x"));
        QCOMPARE(layout->getTableWidget()->cellWidget(2, 1), cellWidget(form, "y"));
        QCOMPARE(layout->getTableWidget()->rowSpan(2, 1), 2);
        // Table row 0 holds no cell widget and gets hidden; rows 1 and 2 hold x and y and stay
        // visible.
        layout->adjustRows();
        QVERIFY(layout->getTableWidget()->isRowHidden(0));
        QVERIFY(!layout->getTableWidget()->isRowHidden(1));
        QVERIFY(!layout->getTableWidget()->isRowHidden(2));
        objectGuiHelper->deleteObject(form);
    }

    void columnWidths_data()
    {
        QTest::addColumn<QString>("children");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("widths");
        // The expected widths add up to the full 610: 100 pixels for the fixed column, 300 for the
        // one given as 50 percent, and the remaining 210 for the label whose width is 0.
        QTest::newRow("pixels and percent")
            << label("p", "Пиксели", "[0, 0, 1, 1]", 100, false) + label("q", "Доля", "[0, 1, 1, 1]", 50)
                   + label("r", "Остаток", "[0, 2, 1, 1]") + cell("a", "[1, 0, 1, 1]")
            << 610 << QList<int>{100, 300, 210};
        // Without header labels nothing sets a width, so 300 pixels are shared equally by the
        // three columns.
        QTest::newRow("no labels")
            << cell("a", "[0, 0, 1, 1]") + cell("b", "[0, 1, 1, 1]") + cell("c", "[0, 2, 1, 1]") << 300
            << QList<int>{100, 100, 100};
    }

    void columnWidths()
    {
        QFETCH(QString, children);
        QFETCH(int, width);
        QFETCH(QList<int>, widths);
        ObjectWidget *form = openForm(table(children));
        auto *layout = qobject_cast<BaseTableLayout *>(form);
        QVERIFY(layout);
        layout->getTableWidget()->resize(width, 200);
        // Qt holds back the resize event of a widget that is not visible until it is shown, so the
        // event is sent by hand. sendEvent delivers it before returning and does not take
        // ownership, so an event on the stack will do, and the widths are up to date when read
        // below.
        QResizeEvent resize(QSize(width, 200), QSize());
        QApplication::sendEvent(layout->getTableWidget(), &resize);
        QList<int> actual;
        for (int c = 0; c < layout->getTableWidget()->columnCount(); ++c)
            actual << layout->getTableWidget()->columnWidth(c);
        QCOMPARE(actual, widths);
        objectGuiHelper->deleteObject(form);
    }

    void fieldFrameChangesAreReported()
    {
        // The braces matter: with round brackets the line would declare a function. The layout is
        // declared before the frame, so the frame is destroyed first when the test ends.
        BaseTableLayout layout{ObjectPropertyList()};
        FieldInfo field;
        field.tableMetaAlias = QStringLiteral("Товары");
        field.fieldMetaAlias = QStringLiteral("Цена");
        field.fieldType = FieldType(QStringLiteral("string"));
        // The frame is built straight from properties, without a template. Its position is row 0,
        // column 0 and there are no header labels, so no row is taken off and it is expected in
        // table cell 0, 0.
        BaseFieldFrame frame(ObjectPropertyList{
            ObjectPropertyPointer(new ObjectFieldInfoProperty(QStringLiteral("fieldFrameFieldInfo"), field, false)),
            ObjectPropertyPointer(new ObjectLayoutPositionProperty(QStringLiteral("layoutPosition"), 0, 0, 1, 1))});
        QVERIFY(frame.isValid());
        layout.addChildWidget(frame.getWidget(), &frame);
        layout.refreshWidget();
        QCOMPARE(layout.getTableWidget()->cellWidget(0, 0), frame.getWidget());
        QSignalSpy changes(&layout, SIGNAL(fieldChanged(QString)));
        // Passing on the frame's change depends on the steps before: addChildWidget hands over the
        // frame and refreshWidget puts it into the table. The layout's signal carries the field's
        // alias "Цена", not the table's alias.
        emit frame.updateField(field);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toString(), QStringLiteral("Цена"));
        // The table deletes the frame's widget now, before the frame goes.
        layout.getTableWidget()->removeCellWidget(0, 0);
    }

    // In editor mode a cell keeps the row and column written in its template, and there is no
    // table widget to ask for.
    void templateEditorIsAGrid()
    {
        ObjectWidget *form = openForm(table(cell("a", "[1, 2, 1, 1]"), true));
        auto *layout = qobject_cast<BaseTableLayout *>(form);
        QVERIFY(layout && layout->isTemplateEditorMode());
        QVERIFY(!layout->getTableWidget());
        auto *grid = qobject_cast<QGridLayout *>(layout->getLayout());
        QVERIFY(grid);
        const int index = grid->indexOf(cellWidget(form, "a"));
        // indexOf gives -1 for a widget that is not in the grid, so this is checked before the
        // index is used to read a position.
        QVERIFY(index >= 0);
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        // One comparison covers both numbers: x is the column, y is the row, so "[1, 2, 1, 1]"
        // becomes the point 2, 1.
        QCOMPARE(QPoint(column, row), QPoint(2, 1));
        QCOMPARE(layout->getTransformationClasses().value(QStringLiteral("КомпоновщикПоСетке")),
                 QStringLiteral("baseGridLayout"));
        objectGuiHelper->deleteObject(form);
    }

    void pictureOfATable()
    {
        ObjectWidget *form = openForm(table(label("A", "Цена", "[0, 0, 1, 2]") + label("B", "Итог", "[0, 2, 2, 1]")
                                            + label("A1", "Закупка", "[1, 0, 1, 1]")
                                            + label("A2", "Продажа", "[1, 1, 1, 1]") + cell("x", "[2, 0, 1, 1]")
                                            + cell("y", "[2, 1, 1, 1]") + cell("z", "[2, 2, 1, 1]")));
        auto *layout = qobject_cast<BaseTableLayout *>(form);
        QVERIFY(layout);
        // The empty table row left by the two-level header is hidden first, so it takes no room in
        // the picture.
        layout->adjustRows();
        QWidget *widget = layout->getWidget();
        widget->resize(420, 180);
        widget->show();
        // Lets the pending show, layout and paint events run before the widget is saved. The test
        // then checks that the file exists; it does not compare the picture.
        QApplication::processEvents();
        const QString path = zvformtest::savePng(widget, QStringLiteral("table-layout"));
        QVERIFY(QFileInfo::exists(path));
        widget->hide();
        objectGuiHelper->deleteObject(form);
    }
};

QTEST_MAIN(TestTableLayout)
#include "tst_tablelayout.moc"
