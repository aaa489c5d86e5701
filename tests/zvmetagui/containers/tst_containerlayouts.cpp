/*
 * Builds forms from template text and measures the Qt layouts that come out, for box, grid and
 * flow containers and for spacers. Each test glues a template string together, passes it to
 * buildForm, reads the resulting QLayout or widget geometry, and deletes the form through
 * objectGuiHelper before it ends. Geometry is meaningful after showAndSave has shown the form at a
 * fixed size, so those calls come before the position checks. Table-driven tests take their rows
 * from the slot of the same name ending in _data.
 */
#include "containersenv.h"

#include "containers/baselayouts.h"
#include "objectguihelper/objectguihelper.h"

#include "flowlayout.h"
#include "objecttemplateproperties.h"

#include <QSet>
#include <QtTest>

using namespace zvcontainerstest;

namespace {

// Template text for one fixedBox child. The chained arg() calls fill the lowest remaining marker
// each time, so the order name, width, height must match %1, %2, %3: box("a", 60, 30) gives
// boxWidth 60 and boxHeight 30.
QString box(const char *name, int width, int height)
{
    return QStringLiteral("<widget class=\"fixedBox\" name=\"%1\">"
                          "<property name=\"boxWidth\"><int>%2</int></property>"
                          "<property name=\"boxHeight\"><int>%3</int></property></widget>")
        .arg(QLatin1String(name))
        .arg(width)
        .arg(height);
}

// Reads the position from the object's property list, not from the QGridLayout, so it tells what
// the component recorded and not where Qt placed the widget. Tests that care about the real cell
// ask getItemPosition as well.
QString positionOf(ObjectBase *object)
{
    const auto position = qSharedPointerObjectCast<ObjectLayoutPositionProperty>(
        ObjectProperty::findInList(object->getAllProperties(), QStringLiteral("layoutPosition"), QString()));
    return position ? position->getPosition() : QStringLiteral("<none>");
}

// Counts the visual rows by collecting the distinct y values: three widgets at y 0, 0 and 30 make
// two rows. The y is relative to the parent, so the named widgets must share one, and the form
// must have been laid out first. Each name has to belong to an ObjectWidget of the form, because
// the cast result is used directly.
int rowsOf(ObjectWidget *form, const QStringList &names)
{
    QSet<int> tops;
    for (const QString &name : names) {
        auto *object = qobject_cast<ObjectWidget *>(form->findObjectInChildObjects(name));
        tops.insert(object->getWidget()->y());
    }
    return tops.size();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase once before the
// first test. A slot ending in _data is not a test of its own; it fills the table for the slot it
// is named after.
class TestContainerLayouts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boxLayoutsPlaceChildrenByDirectionSpacingAndMargins();
    void boxLayoutDefaultsAndAlignment_data();
    void boxLayoutDefaultsAndAlignment();
    void boxLayoutReportsAndTakesLayoutProperties();
    void spacersFollowTheirOrientation_data();
    void spacersFollowTheirOrientation();
    void gridChildWithoutPositionTakesTheNextCell();
    void gridSpacingsAndRebuild();
    void flowLayoutWrapsByColumnWidth_data();
    void flowLayoutWrapsByColumnWidth();
    void flowLayoutInsertsAndReportsItsProperties();
    void gridCellFarOutTakesTheNextCell_data();
    void gridCellFarOutTakesTheNextCell();
};

void TestContainerLayouts::initTestCase()
{
    initGlobals();
}

// Nested boxes are checked to the pixel, so the expected values below follow from the template's
// numbers: form 400 by 300, column margins 10, 8, 12, 14 and spacing 6, row margins 2 and spacing
// 4. A change to any of them shifts most of the rectangles.
void TestContainerLayouts::boxLayoutsPlaceChildrenByDirectionSpacingAndMargins()
{
    // A column of two rows; each row holds boxes and one spacer.
    const QString rowProps = prop("direction", QStringLiteral("LeftToRight"))
                             + QStringLiteral("<property name=\"layoutSpacing\"><int>4</int></property>")
                             + prop("layoutMargins", QStringLiteral("[2, 2, 2, 2]"));
    const QString body =
        QStringLiteral("<widget class=\"baseBoxLayout\" name=\"column\">")
        + QStringLiteral("<property name=\"layoutSpacing\"><int>6</int></property>")
        + prop("layoutMargins", QStringLiteral("[10, 8, 12, 14]"))
        + QStringLiteral("<widget class=\"baseBoxLayout\" name=\"row1\">") + rowProps + box("a", 60, 30)
        + QStringLiteral("<widget class=\"horizontalSpacer\" name=\"gap1\"/>") + box("b", 50, 30)
        + QStringLiteral("</widget><widget class=\"baseBoxLayout\" name=\"row2\">") + rowProps + box("c", 80, 40)
        + box("d", 30, 40) + QStringLiteral("<widget class=\"horizontalSpacer\" name=\"gap2\"/></widget></widget>");
    ObjectWidget *form = buildForm(body);
    QVERIFY(form);
    QWidget *top = form->getWidget();
    // The form has to be shown before anything is measured, since Qt gives the children their
    // final geometry when the layout is activated for the shown size.
    const QString png = showAndSave(top, QSize(400, 300), QStringLiteral("containers-box-400x300"));
    QVERIFY(QFile::exists(png));

    // Gives positions in the coordinates of the whole form, so offsets of nested boxes add up: box
    // "a" starts at x = 10 + 2 = 12, the column's margin plus the row's.
    const auto at = [&](const char *name) {
        return geometryIn(child<ObjectWidget>(form, name)->getWidget(), top);
    };
    // The rows fill the width inside the column's margins, one below the
    // other at the column's spacing, from the top margin.
    QCOMPARE(at("row1"), QRect(10, 8, 378, 34));
    // The width is 400 - 10 - 12 = 378. A row is as high as its boxes plus its own margins: 30 + 2
    // + 2 = 34 for row 1 and 40 + 2 + 2 = 44 for row 2, which therefore starts at y = 48.
    QCOMPARE(at("row2"), QRect(10, 8 + 34 + 6, 378, 44));
    // Row 1: a box at the left margin, the spacer takes the free room and
    // pushes the second box to the right margin.
    QCOMPARE(at("a"), QRect(12, 10, 60, 30));
    // 388 is the right edge of the row, 10 + 378. Taking off the margin 2 and the box width 50
    // puts "b" at x = 336.
    QCOMPARE(at("b"), QRect(388 - 2 - 50, 10, 50, 30));
    QCOMPARE(at("gap1").left(), 12 + 60 + 4);
    // QRect::right() is left + width - 1, hence the + 1 before the spacing: the spacer ends at
    // pixel 331, and 331 + 1 + 4 = 336 is where "b" starts.
    QCOMPARE(at("gap1").right() + 1 + 4, at("b").left());
    // Row 2: two boxes at the row's spacing, the spacer after them.
    QCOMPARE(at("c"), QRect(12, 50, 80, 40));
    QCOMPARE(at("d"), QRect(12 + 80 + 4, 50, 30, 40));
    // The last pixel inside the row's right margin: 388 - 2 - 1 = 385. The - 1 is again due to how
    // QRect::right() counts.
    QCOMPARE(at("gap2").right(), 388 - 2 - 1);

    auto *row = child<BaseBoxLayout>(form, "row1");
    // The spacer counts as an item, so "b" is at index 2 and not 1. An index on either side of the
    // range 0 to 2 gives a null widget.
    QCOMPARE(row->itemsCount(), 3);
    QCOMPARE(row->widgetAt(2), child<ObjectWidget>(form, "b")->getWidget());
    QVERIFY(!row->widgetAt(-1));
    QVERIFY(!row->widgetAt(3));
    // Spacers get stretch 1, other children 0.
    auto *layout = qobject_cast<QBoxLayout *>(row->getLayout());
    QCOMPARE(layout->stretch(0), 0);
    QCOMPARE(layout->stretch(1), 1);
    QCOMPARE(layout->stretch(2), 0);
    objectGuiHelper->deleteObject(form);
}

// Direction and alignment travel as int, which QCOMPARE can compare and print without registering
// the enum and flag types for test data.
void TestContainerLayouts::boxLayoutDefaultsAndAlignment_data()
{
    QTest::addColumn<QString>("properties");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("alignment");
    // The default alignment depends on the direction: a column centres its children horizontally
    // at the top, while a row, as in the next entry, starts at the left and centres them
    // vertically.
    QTest::newRow("no properties") << QString() << int(QBoxLayout::TopToBottom)
                                   << int(Qt::AlignHCenter | Qt::AlignTop);
    QTest::newRow("row defaults") << prop("direction", QStringLiteral("LeftToRight"))
                                  << int(QBoxLayout::LeftToRight) << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("unknown direction is a row") << prop("direction", QStringLiteral("Diagonal"))
                                                << int(QBoxLayout::LeftToRight)
                                                << int(Qt::AlignLeft | Qt::AlignVCenter);
    // An unknown name is not replaced by the default. It contributes no flag, so only AlignBottom
    // from the second property is left.
    QTest::newRow("unknown horizontal name adds nothing")
        << prop("horizontalAlignment", QStringLiteral("AlignMiddle"))
               + prop("verticalAlignment", QStringLiteral("AlignBottom"))
        << int(QBoxLayout::TopToBottom) << int(Qt::AlignBottom);
    // A property that is present but empty differs from one that is absent: absent gives the
    // direction's default, empty gives no flag. With alignment 0 Qt lets the layout use the whole
    // area.
    QTest::newRow("two empty names fill the frame")
        << prop("horizontalAlignment", QString()) + prop("verticalAlignment", QString())
        << int(QBoxLayout::TopToBottom) << 0;
}

void TestContainerLayouts::boxLayoutDefaultsAndAlignment()
{
    QFETCH(QString, properties);
    QFETCH(int, direction);
    QFETCH(int, alignment);
    ObjectWidget *form =
        buildForm(QStringLiteral("<widget class=\"baseBoxLayout\" name=\"box\">") + properties + "</widget>");
    auto *layout = qobject_cast<QBoxLayout *>(form->getLayout());
    QCOMPARE(int(layout->direction()), direction);
    QCOMPARE(int(layout->alignment()), alignment);
    // None of the table's rows sets spacing or margins, so 3 and zero margins are the component's
    // defaults and have to hold for each row.
    QCOMPARE(layout->spacing(), 3);
    QCOMPARE(layout->contentsMargins(), QMargins());
    // The frame has a fixed object name of its own; the template's name "box" is not passed on to
    // the widget.
    QCOMPARE(form->getWidget()->objectName(), QStringLiteral("baseBoxLayoutFrame"));
    objectGuiHelper->deleteObject(form);
}

// Follows one box through both directions of the property exchange: getProperties reports the
// state of the layout, then setLayoutProperties and refreshWidget put new values into it. The
// layout pointer is kept throughout, so the later checks also rely on the refresh reusing the same
// layout object.
void TestContainerLayouts::boxLayoutReportsAndTakesLayoutProperties()
{
    // Names of an alignment: the first flag of the fixed order wins.
    QCOMPARE(BaseBoxLayout::getHorizontalAlignmentName(Qt::AlignLeft | Qt::AlignRight), QStringLiteral("AlignLeft"));
    QCOMPARE(BaseBoxLayout::getVerticalAlignmentName(Qt::AlignTop | Qt::AlignBaseline),
             QStringLiteral("AlignBaseline"));
    // QBoxLayout has the directions 0 to 3, so 7 stands for a value that has no name.
    QCOMPARE(BaseBoxLayout::getDirectionName(7), QStringLiteral("Out of range"));

    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseBoxLayout\" name=\"box\">")
                                   + prop("direction", QStringLiteral("LeftToRight"))
                                   + prop("layoutMargins", QStringLiteral("[1, 1, 1, 1]"))
                                   + QStringLiteral("<property name=\"layoutSpacing\"><int>9</int></property>")
                                   + QStringLiteral("</widget>"));
    auto *box = qobject_cast<BaseBoxLayout *>(form);
    auto *layout = qobject_cast<QBoxLayout *>(box->getLayout());
    // The reported defaults follow the direction; the margins property gets
    // the layout's current margins, an existing spacing keeps its value.
    layout->setContentsMargins(4, 5, 6, 7);
    // Only the live layout changes here, the property still holds 9. The 9 expected from
    // getProperties below can thus come from nowhere but the property, whereas the margins follow
    // the layout.
    layout->setSpacing(2);
    const ObjectPropertyList reported = box->getProperties();
    const auto horizontal = findPropertyAs<ObjectQVariantProperty>(reported, QStringLiteral("horizontalAlignment"));
    QCOMPARE(horizontal->attributes.value(QStringLiteral("defaultValue")).toString(), QStringLiteral("AlignLeft"));
    QCOMPARE(horizontal->value.toString(), QStringLiteral("AlignLeft"));
    QCOMPARE(findPropertyAs<ObjectLayoutMarginsProperty>(reported, QStringLiteral("layoutMargins"))->getMargins(),
             QMargins(4, 5, 6, 7));
    QCOMPARE(findPropertyAs<ObjectQVariantProperty>(reported, QStringLiteral("layoutSpacing"))->value.toInt(), 9);

    // Taken properties: the size constraint at once, the direction at the
    // next refresh.
    ObjectPropertyList given;
    given << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("sizeConstraint"),
                                                              QStringLiteral("SetFixedSize")))
          << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("direction"),
                                                              QStringLiteral("BottomToTop")));
    box->setLayoutProperties(given);
    QCOMPARE(layout->sizeConstraint(), QLayout::SetFixedSize);
    // This check must stay ahead of refreshWidget: it shows that the new direction is held back,
    // while the size constraint is already in force.
    QCOMPARE(layout->direction(), QBoxLayout::LeftToRight);
    box->refreshWidget();
    QCOMPARE(layout->direction(), QBoxLayout::BottomToTop);

    // The selected-item property and the frame rectangle for scripts.
    box->setSelectedItemProperty(QVariantMap{{QStringLiteral("text"), QStringLiteral("Склад")}});
    // The frame's dynamic property carries the "text" entry of the map and not the map itself,
    // whose toString() would be empty. An invalid QVariant clears it.
    QCOMPARE(box->getWidget()->property("selectedItem").toString(), QStringLiteral("Склад"));
    box->setSelectedItemProperty(QVariant());
    QCOMPARE(box->getWidget()->property("selectedItem").toString(), QString());
    QCOMPARE(box->getFrameRect().toMap().value(QStringLiteral("minimumWidth")).toInt(), 20);

    // A click on the frame is the component's clicked().
    QSignalSpy clicked(box, &BaseBoxLayout::clicked);
    // The press alone is enough for clicked(); no release is sent before the count is checked.
    QTest::mousePress(box->getWidget(), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);

    box->resizeLayoutFrame(300, 200);
    // QTRY_COMPARE runs the event loop while it waits, because the new size need not be in place
    // when resizeLayoutFrame returns. Once the minimum has arrived, the maximum is read directly;
    // equal values fix the width at 300.
    QTRY_COMPARE(box->getWidget()->minimumWidth(), 300);
    QCOMPARE(box->getWidget()->maximumWidth(), 300);
    objectGuiHelper->deleteObject(form);
}

// An empty orientation means that the property is left out of the template, so the first two rows
// test the default that comes with the class.
void TestContainerLayouts::spacersFollowTheirOrientation_data()
{
    QTest::addColumn<QString>("objectClass");
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("horizontal class") << "horizontalSpacer" << QString() << false;
    QTest::newRow("vertical class") << "verticalSpacer" << QString() << true;
    QTest::newRow("horizontal class set vertical") << "horizontalSpacer" << "vertical" << true;
    // A given orientation overrides the class even if it is not recognised: "Vertical" is not
    // "vertical", so this verticalSpacer acts as a horizontal one.
    QTest::newRow("case matters") << "verticalSpacer" << "Vertical" << false;
}

void TestContainerLayouts::spacersFollowTheirOrientation()
{
    QFETCH(QString, objectClass);
    QFETCH(QString, orientation);
    QFETCH(bool, vertical);
    const QString properties =
        orientation.isEmpty() ? QString() : prop("baseSpacerOrientation", orientation);
    // The two-argument arg() replaces both markers in one pass, so a percent sign inside the
    // properties would not be taken for a marker.
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"%1\" name=\"gap\">%2</widget>")
                                       .arg(objectClass, properties));
    QWidget *frame = form->getWidget();
    // The two flags must be opposites. They sit on the frame as dynamic properties, next to the
    // size policy that makes the spacer expand along its own axis and stay at its minimum across
    // it.
    QCOMPARE(frame->property("vertical").toBool(), vertical);
    QCOMPARE(frame->property("horizontal").toBool(), !vertical);
    QCOMPARE(frame->sizePolicy().horizontalPolicy(), vertical ? QSizePolicy::Minimum : QSizePolicy::Expanding);
    QCOMPARE(frame->sizePolicy().verticalPolicy(), vertical ? QSizePolicy::Expanding : QSizePolicy::Minimum);
    // The reported value is the text as given, not the orientation in effect: the "case matters"
    // row reports "Vertical" while the spacer is horizontal. Without the property, the class's own
    // orientation is reported.
    QCOMPARE(form->getValue(QStringLiteral("baseSpacerOrientation")).toString(),
             orientation.isEmpty() ? (objectClass == QLatin1String("verticalSpacer") ? QStringLiteral("vertical")
                                                                                   : QStringLiteral("horizontal"))
                                   : orientation);
    objectGuiHelper->deleteObject(form);
}

void TestContainerLayouts::gridChildWithoutPositionTakesTheNextCell()
{
    // Three children without positions in a new grid: one column, rows 0..2.
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseGridLayout\" name=\"grid\">") + box("a", 40, 20)
                                   + box("b", 40, 20) + box("c", 40, 20) + QStringLiteral("</widget>"));
    QVERIFY(form);
    QCOMPARE(positionOf(child<ObjectWidget>(form, "a")), QStringLiteral("[0, 0, 1, 1]"));
    QCOMPARE(positionOf(child<ObjectWidget>(form, "b")), QStringLiteral("[1, 0, 1, 1]"));
    QCOMPARE(positionOf(child<ObjectWidget>(form, "c")), QStringLiteral("[2, 0, 1, 1]"));
    objectGuiHelper->deleteObject(form);

    // After a child at row 0, column 2 the grid has three columns: the next
    // child without a position gets row 0, column 1; a position aimed at
    // named targets does not count.
    form = buildForm(QStringLiteral("<widget class=\"baseGridLayout\" name=\"grid\">")
                     + QStringLiteral("<widget class=\"fixedBox\" name=\"placed\">")
                     + prop("layoutPosition", QStringLiteral("[0, 2, 1, 1]")) + QStringLiteral("</widget>")
                     + box("next", 40, 20)
                     + QStringLiteral("<widget class=\"fixedBox\" name=\"aimed\">"
                                      "<property name=\"layoutPosition\" target=\"other\"><string>[3, 3, 1, 1]"
                                      "</string></property></widget>")
                     + QStringLiteral("</widget>"));
    QVERIFY(form);
    auto *grid = qobject_cast<QGridLayout *>(form->getLayout());
    // The expected cells agree with counting the items already there: 1 item in 3 columns gives
    // row 1 / 3 = 0 and column 1 % 3 = 1, and with 2 items it is column 2. Taken cells are not
    // skipped, so "aimed" lands in the cell of "placed". With one column, as in the first form,
    // the count simply becomes the row.
    QCOMPARE(positionOf(child<ObjectWidget>(form, "next")), QStringLiteral("[0, 1, 1, 1]"));
    QCOMPARE(positionOf(child<ObjectWidget>(form, "aimed")), QStringLiteral("[0, 2, 1, 1]"));
    // The starting values are no valid cell. If the widget were not in the grid, indexOf would
    // give -1, getItemPosition would leave them as they are, and the comparison would fail.
    int row = -1;
    int column = -1;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(grid->indexOf(child<ObjectWidget>(form, "next")->getWidget()), &row, &column, &rowSpan,
                          &columnSpan);
    QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({0, 1, 1, 1}));
    // Qt's own default stretch is 0, so the 1 is set by the component, and column 0 has it
    // although no child was placed there.
    QCOMPARE(grid->columnStretch(0), 1);
    QCOMPARE(grid->rowStretch(0), 1);
    showAndSave(form->getWidget(), QSize(300, 120), QStringLiteral("containers-grid"));
    objectGuiHelper->deleteObject(form);
}

void TestContainerLayouts::gridSpacingsAndRebuild()
{
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseGridLayout\" name=\"grid\">")
                                   + QStringLiteral("<property name=\"layoutSpacing\"><int>6</int></property>"
                                                    "<property name=\"layoutHSpacing\"><int>10</int></property>")
                                   + prop("layoutMargins", QStringLiteral("[5, 5, 5, 5]"))
                                   + QStringLiteral("<widget class=\"fixedBox\" name=\"wide\">")
                                   + prop("layoutPosition", QStringLiteral("[1, 0, 1, 2]"))
                                   + QStringLiteral("</widget>") + QStringLiteral("</widget>"));
    auto *gridLayout = qobject_cast<BaseGridLayout *>(form);
    auto *grid = qobject_cast<QGridLayout *>(form->getLayout());
    // The general spacing 6 covers both directions and layoutHSpacing overrides the horizontal
    // one. QGridLayout::setSpacing writes both values, so the specific one has to be applied later
    // or the 10 would be lost.
    QCOMPARE(grid->horizontalSpacing(), 10);
    QCOMPARE(grid->verticalSpacing(), 6);
    QCOMPARE(grid->contentsMargins(), QMargins(5, 5, 5, 5));
    // A rebuild keeps every cell and goes back to margins 0 and spacing 3.
    gridLayout->invalidateLayout();
    // The layout is fetched again, so that nothing below depends on the object that was in place
    // before the rebuild.
    grid = qobject_cast<QGridLayout *>(form->getLayout());
    int row = -1;
    int column = -1;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({1, 0, 1, 2}));
    QCOMPARE(grid->contentsMargins(), QMargins());
    // QGridLayout::spacing() gives -1 when the two directions differ, so 3 also shows that the
    // earlier 10 and 6 are both gone.
    QCOMPARE(grid->spacing(), 3);
    objectGuiHelper->deleteObject(form);
}

void TestContainerLayouts::flowLayoutWrapsByColumnWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rows");
    // Columns are up to 280 wide: 300 has room for one, so three items take three rows. In 900
    // three columns need 840, which leaves 60 for the gaps, and one row is enough.
    QTest::newRow("300 wide: one column") << 300 << 3;
    QTest::newRow("900 wide: three columns") << 900 << 1;
}

void TestContainerLayouts::flowLayoutWrapsByColumnWidth()
{
    QFETCH(int, width);
    QFETCH(int, rows);
    // The marker %1 occurs twice, and arg() replaces both, so the name and the caption stay in
    // step.
    const QString item = QStringLiteral("<widget class=\"baseLabel\" name=\"%1\">"
                                        "<property name=\"labelCaption\"><string>Поле %1</string></property>"
                                        "</widget>");
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseFlowLayout\" name=\"flow\">")
                                   + QStringLiteral("<property name=\"fieldFrameMaxWidth\"><int>280</int></property>")
                                   + item.arg(QStringLiteral("one")) + item.arg(QStringLiteral("two"))
                                   + item.arg(QStringLiteral("three")) + QStringLiteral("</widget>"));
    QVERIFY(form);
    QCOMPARE(qobject_cast<FlowLayout *>(form->getLayout())->maxColumnWidth(), 280);
    // Wrapping depends on the shown width, so this must come before rowsOf. The width in the
    // picture's name keeps the two table rows from overwriting each other's file.
    showAndSave(form->getWidget(), QSize(width, 200), QStringLiteral("containers-flow-%1").arg(width));
    QCOMPARE(rowsOf(form, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}), rows);
    objectGuiHelper->deleteObject(form);
}

void TestContainerLayouts::flowLayoutInsertsAndReportsItsProperties()
{
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseFlowLayout\" name=\"flow\">")
                                   + QStringLiteral("<property name=\"layoutSpacing\"><int>8</int></property>")
                                   + box("a", 40, 20) + QStringLiteral("</widget>"));
    auto *flow = qobject_cast<FlowLayout *>(form->getLayout());
    // Taken before getProperties is called; the comparison further down shows that reporting the
    // properties leaves the vertical spacing alone. The template's spacing of 8 is checked on the
    // horizontal side.
    const int styleVertical = flow->verticalSpacing();
    QCOMPARE(flow->horizontalSpacing(), 8);
    QCOMPARE(flow->contentsMargins(), QMargins());
    const ObjectPropertyList reported = form->getProperties();
    QCOMPARE(findPropertyAs<ObjectQVariantProperty>(reported, QStringLiteral("layoutSpacing"))->value.toInt(), 8);
    // The template does not set fieldFrameMaxWidth, and the property is still reported, with 0.
    QCOMPARE(findPropertyAs<ObjectQVariantProperty>(reported, QStringLiteral("fieldFrameMaxWidth"))->value.toInt(), 0);
    QCOMPARE(flow->verticalSpacing(), styleVertical);
    auto *first = new QFrame();
    // Index 0 puts the new frame in front of the existing box instead of appending it, so the flow
    // then holds two items.
    form->insertChildWidget(0, first, nullptr);
    QCOMPARE(flow->itemAt(0)->widget(), first);
    QCOMPARE(flow->count(), 2);
    objectGuiHelper->deleteObject(form);
}

// Cells beyond the bound are replaced by the next free-running cell, which is [0, 0, 1, 1] for the
// first child of a new grid. QGridLayout keeps data for each row and column up to the highest one
// used, so a huge index would cost memory, and 2147483647 plus a span does not fit an int.
void TestContainerLayouts::gridCellFarOutTakesTheNextCell_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("placed");
    QTest::newRow("row 2^31-1") << "[2147483647, 0, 1, 1]" << "[0, 0, 1, 1]";
    QTest::newRow("row 100000000") << "[100000000, 0, 1, 1]" << "[0, 0, 1, 1]";
    QTest::newRow("column 100000000") << "[0, 100000000, 1, 1]" << "[0, 0, 1, 1]";
    // The start cell is fine here; it is the spans that reach too far, so they must be checked as
    // well as the row and column.
    QTest::newRow("spans 2^31-1") << "[0, 0, 2147483647, 2147483647]" << "[0, 0, 1, 1]";
    // Inside the bound a cell stays where the template puts it.
    QTest::newRow("row 9999") << "[9999, 2, 1, 1]" << "[9999, 2, 1, 1]";
    QTest::newRow("spans 3 by 2") << "[4, 1, 3, 2]" << "[4, 1, 3, 2]";
}

void TestContainerLayouts::gridCellFarOutTakesTheNextCell()
{
    QFETCH(QString, position);
    QFETCH(QString, placed);
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseGridLayout\" name=\"grid\">")
                                   + QStringLiteral("<widget class=\"fixedBox\" name=\"far\">")
                                   + prop("layoutPosition", position) + QStringLiteral("</widget>")
                                   + box("next", 40, 20) + QStringLiteral("</widget>"));
    QVERIFY(form);
    auto *grid = qobject_cast<QGridLayout *>(form->getLayout());
    int row = -1;
    int column = -1;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(grid->indexOf(child<ObjectWidget>(form, "far")->getWidget()), &row, &column, &rowSpan,
                          &columnSpan);
    QCOMPARE(QStringLiteral("[%1, %2, %3, %4]").arg(row).arg(column).arg(rowSpan).arg(columnSpan), placed);
    // Row 9999 makes exactly 10000 rows, so the limit is inclusive. The second child must not push
    // the grid past it either.
    QVERIFY(grid->rowCount() <= 10000 && grid->columnCount() <= 10000);
    // The child keeps the position its template gives.
    QCOMPARE(positionOf(child<ObjectWidget>(form, "far")), position);
    showAndSave(form->getWidget(), QSize(300, 120), QStringLiteral("containers-grid-far-cell"));
    objectGuiHelper->deleteObject(form);
}

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this .cpp and has no header for moc to process.
QTEST_MAIN(TestContainerLayouts)
#include "tst_containerlayouts.moc"
