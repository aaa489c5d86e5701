/*
 * Checks HierarchicalHeaderView against small trees of header items: how leaves map to sections,
 * where cells are painted, how large they are measured and what a click emits. A header gets its
 * tree either directly through setHorizontalModel or from the data of a table model, and section
 * widths are set before sizes are asked for. For painting checks, RecordingStyle is put beneath
 * the header's own proxy style before the widget is grabbed, because it notes cells as they are
 * drawn. The recorded rectangles are then compared with the section geometry, and pictures are
 * found by colour or by the presence of an icon.
 */
#include "hierarchicalheader.h"
#include "projectsettings.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "windowtest.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTableView>
#include <QtTest>

using namespace HierarchicalHeaderRoles;

namespace {

// The base of the header's own style: draws as Fusion and records the
// rectangle of every header section cell by its caption.
class RecordingStyle : public QProxyStyle
{
public:
    RecordingStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_HeaderSection)
            if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option)) {
                // A caption keeps one rectangle per paint, so the length of its list tells how
                // often the cell was drawn. Captions must be unique within a test's tree, or
                // different cells would share one list.
                rects[header->text] << header->rect;
                // Unlike the rectangles, this holds just the latest paint of the caption.
                withIcon[header->text] = !header->icon.isNull();
            }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // drawControl is const in QStyle, so whatever it records has to be mutable.
    mutable QHash<QString, QList<QRect>> rects;
    mutable QHash<QString, bool> withIcon;
};

QStandardItem *cell(const QString &text)
{
    return new QStandardItem(text);
}

// "Group" over "Sub A" (leaves a1, a2) and "Sub B" (leaf b1, vertical
// text), "Flat" (a top-level leaf), "Other" over o1 (sort number 2,
// ascending, filtered) and o2 (not sorted): 6 leaves.
HierarchicalHeaderModel *threeLevelModel(QObject *parent)
{
    auto *model = new HierarchicalHeaderModel(parent);
    auto *group = cell(QStringLiteral("Group"));
    auto *subA = cell(QStringLiteral("Sub A"));
    auto *subB = cell(QStringLiteral("Sub B"));
    // Siblings are placed along the columns of row 0 at each level, so an item's column gives its
    // place and its depth gives its header level.
    subA->setChild(0, 0, cell(QStringLiteral("a1")));
    subA->setChild(0, 1, cell(QStringLiteral("a2")));
    auto *b1 = cell(QStringLiteral("b1"));
    b1->setData(true, VerticalTextRole);
    subB->setChild(0, 0, b1);
    group->setChild(0, 0, subA);
    group->setChild(0, 1, subB);
    auto *other = cell(QStringLiteral("Other"));
    auto *o1 = cell(QStringLiteral("o1"));
    o1->setData(2, SortNumberRole);
    o1->setData(true, SortAscendingRole);
    o1->setData(true, FilteredRole);
    auto *o2 = cell(QStringLiteral("o2"));
    // -1 means not sorted. That differs from leaving the role unset, which reads as 0 and still
    // draws the direction picture, as on "Flat".
    o2->setData(-1, SortNumberRole);
    other->setChild(0, 0, o1);
    other->setChild(0, 1, o2);
    // Six is the number of leaves, not of top-level items, because the column count makes up the
    // header's section count. The items below fill columns 0 to 2, and columns 3 to 5 stay empty.
    model->setColumnCount(6);
    model->setItem(0, 0, group);
    model->setItem(0, 1, cell(QStringLiteral("Flat")));
    model->setItem(0, 2, other);
    return model;
}

class AnnouncingModel : public QStandardItemModel
{
public:
    // Not owned by this model; the tests keep the object alive themselves.
    QObject *announced = nullptr;
    int announcingRole = HorizontalHeaderModelRole;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The announcement belongs to the model as a whole, so it is given for an invalid index. A
        // valid cell index falls through to the item data, even for the same role.
        if (!index.isValid() && role == announcingRole)
            return QVariant::fromValue(announced);
        return QStandardItemModel::data(index, role);
    }
};

// The widths all differ, so a shifted or swapped section shows up in a comparison. They add up to
// 530, the width makeHeader gives the header.
const int Sizes[6] = {100, 80, 60, 90, 150, 50};

HierarchicalHeaderView *makeHeader(QWidget *holder, HierarchicalHeaderModel *model)
{
    auto *header = new HierarchicalHeaderView(Qt::Horizontal, holder);
    // The model comes first because it brings the sections that are resized next. The size hint is
    // read last because captions wrap to the section width, so the widths can change the height.
    header->setHorizontalModel(model);
    for (int s = 0; s < 6; ++s)
        header->resizeSection(s, Sizes[s]);
    header->resize(530, header->sizeHint().height());
    return header;
}

// Whether a pixel near a colour lies in a rectangle of the image.
bool hasColourIn(const QImage &image, const QRect &rect, const QColor &colour)
{
    // QRect's right() and bottom() lie inside the rectangle, hence the inclusive bounds. Callers
    // pass widget coordinates, which match image pixels at a device pixel ratio of 1.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            // The distance is the sum of the three channel differences. A neutral grey, such as
            // smoothed black text on a light cell, cannot match: its distance is at least the gap
            // between the colour's highest and lowest channel, which for Dark is 102 - 29 = 73.
            // Blue and Dark are 18 + 63 + 114 = 195 apart, so they are not mistaken for each other
            // either.
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 40)
                return true;
        }
    return false;
}

// Colours of the default theme's pictures (scripts/generate-theme-images.py).
const QColor Blue(47, 126, 216);
const QColor Dark(29, 63, 102);
const QColor Orange(240, 163, 10);

} // namespace

// The multi-level header: leaves and spans, sizes from contents, painting
// with the theme's sort and filter pictures, vetoed clicks.
class TestHierarchicalHeader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void leavesFollowTheTree();
    void groupSpansEqualTheirLeaves();
    void indicatorPicturesComeFromTheTheme();
    void verticalTextIsMeasuredTurned();
    void columnNumberAndFillToLeafCells();
    void verticalHeaderPaintsAcross();
    void captionWrapping_data();
    void captionWrapping();
    void vetoedClickKeepsTheSortIndicator();
    void destroyedModelFallsBackToPlainHeader();
    void discoveryThroughTheTableModel();
};

// Qt Test calls this once before the first test function. The data directories are set before the
// two helpers are constructed, and nothing here deletes the helpers, so they last for the whole
// run.
void TestHierarchicalHeader::initTestCase()
{
    globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
    globalProjectSettings.setDataDir(1, zvtest::storageDir() + QStringLiteral("/app"));
    new SystemUtils();
    new StyleHelper();
}

void TestHierarchicalHeader::leavesFollowTheTree()
{
    QWidget holder;
    auto *model = threeLevelModel(&holder);
    HierarchicalHeaderView *header = makeHeader(&holder, model);
    QCOMPARE(header->count(), 6);
    const QStringList expected{"a1", "a2", "b1", "Flat", "o1", "o2"};
    for (int s = 0; s < 6; ++s)
        QCOMPARE(header->leafIndex(s).data().toString(), expected.at(s));
    // The empty top-level columns that make up the count are leaves too.
    QVERIFY(header->leafIndex(6).isValid());
    // Six real leaves and three empty columns take positions 0 to 8, so 9 lies past the end and
    // gives an invalid index.
    QVERIFY(!header->leafIndex(9).isValid());
    const QModelIndex group = model->index(0, 0);
    QCOMPARE(header->leavesOf(group).size(), 3);
    // A leaf has nothing below it and is not listed as its own leaf.
    QVERIFY(header->leavesOf(model->index(0, 1)).isEmpty());
    // The path runs from the top-level item down to and including the leaf: Group, Sub A, a2.
    const QModelIndexList path = header->pathOf(header->leafIndex(1));
    QCOMPARE(path.size(), 3);
    QCOMPARE(path.first().data().toString(), QStringLiteral("Group"));
    QCOMPARE(path.at(1).data().toString(), QStringLiteral("Sub A"));
}

void TestHierarchicalHeader::groupSpansEqualTheirLeaves()
{
    QWidget holder;
    auto *model = threeLevelModel(&holder);
    HierarchicalHeaderView *header = makeHeader(&holder, model);
    auto *recording = new RecordingStyle();
    // The cast relies on the header's style being a QProxyStyle. setBaseStyle takes ownership of
    // the recording style, so the test must not delete it.
    static_cast<QProxyStyle *>(header->style())->setBaseStyle(recording);
    holder.resize(530, header->height());
    const QImage image = header->grab().toImage();
    QVERIFY(zvwindowtest::saveScreenshot(image, QStringLiteral("hierarchical-header-three-levels")));

    // Gives the expected x and width of a cell that covers count sections starting at first. For
    // "Other" these are sections 4 and 5: x is 100 + 80 + 60 + 90 = 330 and the width is 150 + 50
    // = 200.
    auto span = [&](int first, int count) {
        int width = 0;
        for (int s = first; s < first + count; ++s)
            width += header->sectionSize(s);
        return qMakePair(header->sectionViewportPosition(first), width);
    };
    struct Case { const char *caption; int first; int count; int paints; };
    // The last two numbers agree in each case because a spanning cell is drawn once for every
    // section it covers, so one grab records "Group" three times. Another grab before the
    // comparison would lengthen the lists and break these counts.
    const Case cases[] = {{"Group", 0, 3, 3}, {"Sub A", 0, 2, 2}, {"Sub B", 2, 1, 1}, {"Other", 4, 2, 2},
                          {"a2", 1, 1, 1}, {"Flat", 3, 1, 1}};
    for (const Case &c : cases) {
        const QList<QRect> rects = recording->rects.value(QString::fromLatin1(c.caption));
        QVERIFY2(rects.size() == c.paints, c.caption);
        const auto expected = span(c.first, c.count);
        for (const QRect &r : rects) {
            // Each repeated paint has to use the full span, not the part over the current section.
            QVERIFY2(r == rects.first(), c.caption);
            QCOMPARE(r.x(), expected.first);
            QCOMPARE(r.width(), expected.second);
        }
    }
    QCOMPARE(span(0, 3).second, 240);
    // Leaves reach the bottom; a top-level leaf spans the whole height.
    const QRect flat = recording->rects.value(QStringLiteral("Flat")).first();
    QCOMPARE(flat.top(), 0);
    // bottom() is the last pixel row inside a rectangle, so the header's last row is height() - 1
    // and the next level starts at bottom() + 1.
    QCOMPARE(flat.bottom(), header->height() - 1);
    const QRect a1 = recording->rects.value(QStringLiteral("a1")).first();
    const QRect subA = recording->rects.value(QStringLiteral("Sub A")).first();
    const QRect group = recording->rects.value(QStringLiteral("Group")).first();
    QCOMPARE(subA.top(), group.bottom() + 1);
    QCOMPARE(a1.top(), subA.bottom() + 1);
    QCOMPARE(a1.bottom(), header->height() - 1);
}

void TestHierarchicalHeader::indicatorPicturesComeFromTheTheme()
{
    QWidget holder;
    auto *model = threeLevelModel(&holder);
    HierarchicalHeaderView *header = makeHeader(&holder, model);
    auto *recording = new RecordingStyle();
    static_cast<QProxyStyle *>(header->style())->setBaseStyle(recording);
    const QImage image = header->grab().toImage();
    QVERIFY(zvwindowtest::saveScreenshot(image, QStringLiteral("hierarchical-header-indicators")));

    // o1: number 2, ascending, filtered: three pictures right-aligned in the
    // cell, the number rightmost, then the direction, then the filter.
    const QRect o1 = recording->rects.value(QStringLiteral("o1")).first();
    // o1 is section 4, from x 330 to 479, so canvasLeft is 479 + 1 - 48 = 432. The number is then
    // looked for at 462 to 477, the direction at 446 to 461 and the filter at 430 to 445.
    const int canvasLeft = o1.right() + 1 - 48;
    const int top = o1.center().y() - 8;
    QVERIFY(hasColourIn(image, QRect(canvasLeft + 30, top, 16, 16), Dark));
    QVERIFY(hasColourIn(image, QRect(canvasLeft + 14, top, 16, 16), Blue));
    QVERIFY(hasColourIn(image, QRect(canvasLeft - 2, top, 16, 16), Orange));
    // The strip of 32 pixels covers the number and direction places together, which proves that
    // the filter picture does not reach into them.
    QVERIFY(!hasColourIn(image, QRect(canvasLeft + 14, top, 32, 16), Orange));
    // o2 is not sorted and not filtered: no picture.
    const QRect o2 = recording->rects.value(QStringLiteral("o2")).first();
    // Two pixels are cut from each side to keep the cell's border out of the search.
    QVERIFY(!hasColourIn(image, o2.adjusted(2, 2, -2, -2), Blue));
    QVERIFY(!hasColourIn(image, o2.adjusted(2, 2, -2, -2), Dark));
    // "Flat" has no sort number (absent reads as 0): the direction picture only.
    const QRect flat = recording->rects.value(QStringLiteral("Flat")).first();
    QVERIFY(hasColourIn(image, flat.adjusted(2, 2, -2, -2), Blue));
    QVERIFY(!hasColourIn(image, flat.adjusted(2, 2, -2, -2), Orange));
}

void TestHierarchicalHeader::verticalTextIsMeasuredTurned()
{
    QWidget holder;
    auto *model = threeLevelModel(&holder);
    HierarchicalHeaderView *header = makeHeader(&holder, model);
    QStyleOptionHeader option;
    option.initFrom(header);
    const QModelIndex b1 = header->leafIndex(2);
    // Measured while b1 still has its vertical flag; the flag is cleared next, so the same caption
    // can be measured both ways.
    const QSize turned = header->cellSize(b1, option);
    model->setData(b1, false, VerticalTextRole);
    const QSize flat = header->cellSize(b1, option);
    // The text size (widened by 10) is transposed before the decoration is added.
    const QSize decoration = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
    // The decoration is measured for an empty caption and already includes the size of an empty
    // text, so that size is added back when the text is isolated.
    const QSize empty = header->fontMetrics().size(0, QString());
    // For example, with a flat size of 38x22, a decoration of 8x22 and an empty text of 0x14, the
    // text is 30x14. Turned it is 14x30, so the cell should measure 8 + 14 - 0 = 22 by 22 + 30 -
    // 14 = 38.
    const QSize text = flat - decoration + empty;
    QCOMPARE(turned, decoration + text.transposed() - empty);
    QVERIFY(turned.height() > flat.height());
}

void TestHierarchicalHeader::captionWrapping_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("sectionWidth");
    QTest::addColumn<int>("extraLines");
    QTest::newRow("two words, narrow") << "longword anotherword" << 40 << 1;
    // A width too small for either word still gives one extra line, because a caption breaks at
    // white space and not inside a word.
    QTest::newRow("two words, very narrow") << "longword anotherword" << 32 << 1;
    QTest::newRow("two words, wide") << "longword anotherword" << 1000 << 0;
    QTest::newRow("no white space, narrow") << "longwordanotherword" << 40 << 0;
}

void TestHierarchicalHeader::captionWrapping()
{
    QFETCH(QString, caption);
    QFETCH(int, sectionWidth);
    QFETCH(int, extraLines);
    QWidget holder;
    auto *model = new HierarchicalHeaderModel(&holder);
    model->setColumnCount(1);
    model->setItem(0, 0, cell(caption));
    auto *header = new HierarchicalHeaderView(Qt::Horizontal, &holder);
    header->setHorizontalModel(model);
    QStyleOptionHeader option;
    option.initFrom(header);
    // Wide enough for any caption in the table to stay on one line, which makes this height the
    // baseline for the narrow measurement.
    header->resizeSection(0, 100000);
    const int oneLine = header->cellSize(model->index(0, 0), option).height();
    header->resizeSection(0, sectionWidth);
    const int height = header->cellSize(model->index(0, 0), option).height();
    // The difference between two lines and one is what a further line adds, including the line
    // spacing, which the height of a single line would not show.
    const int lineHeight = header->fontMetrics().size(0, QStringLiteral("x\nx")).height()
                           - header->fontMetrics().size(0, QStringLiteral("x")).height();
    QCOMPARE(height - oneLine, extraLines * lineHeight);
}

void TestHierarchicalHeader::columnNumberAndFillToLeafCells()
{
    // "Group" > "Sub" > "deep" makes the header three cells high. "No"
    // fills down to its column-number leaf "#", which keeps its own height
    // at the bottom; "Plain" does not fill, so its column-number leaf "n"
    // stands right under it and does not reach the bottom.
    QWidget holder;
    auto *model = new HierarchicalHeaderModel(&holder);
    auto *group = cell(QStringLiteral("Group"));
    auto *sub = cell(QStringLiteral("Sub"));
    sub->setChild(0, 0, cell(QStringLiteral("deep")));
    group->setChild(0, 0, sub);
    auto *no = cell(QStringLiteral("No"));
    // This flag sits on the parent, while the column-number flag sits on the child; the two
    // together decide how the column is divided.
    no->setData(true, FillToLeafRole);
    auto *number = cell(QStringLiteral("#"));
    number->setData(true, ColumnNumberRole);
    // Sorting and filter data are set on purpose, to show further down that a column-number cell
    // ignores them.
    number->setData(1, SortNumberRole);
    number->setData(true, FilteredRole);
    no->setChild(0, 0, number);
    auto *plain = cell(QStringLiteral("Plain"));
    auto *n = cell(QStringLiteral("n"));
    n->setData(true, ColumnNumberRole);
    plain->setChild(0, 0, n);
    model->setColumnCount(3);
    model->setItem(0, 0, group);
    model->setItem(0, 1, no);
    model->setItem(0, 2, plain);
    auto *header = new HierarchicalHeaderView(Qt::Horizontal, &holder);
    header->setHorizontalModel(model);
    for (int s = 0; s < 3; ++s)
        header->resizeSection(s, 120);
    header->resize(360, header->sizeHint().height());
    auto *recording = new RecordingStyle();
    static_cast<QProxyStyle *>(header->style())->setBaseStyle(recording);
    QVERIFY(zvwindowtest::saveScreenshot(header->grab().toImage(), QStringLiteral("hierarchical-header-column-numbers")));

    QStyleOptionHeader option;
    option.initFrom(header);
    const int height = header->height();
    const int numberHeight = header->cellSize(model->index(0, 0, model->index(0, 1)), option).height();
    const int plainHeight = header->cellSize(model->index(0, 2), option).height();
    const int nHeight = header->cellSize(model->index(0, 0, model->index(0, 2)), option).height();
    // Shows that the number cell does not take up the two levels left beneath the first one.
    QVERIFY(numberHeight < height / 2);

    // value(0) gives a null rectangle if the caption was not painted, so the height comparison
    // fails instead of the list access.
    const QRect noRect = recording->rects.value(QStringLiteral("No")).value(0);
    const QRect numberRect = recording->rects.value(QStringLiteral("#")).value(0);
    QCOMPARE(noRect.top(), 0);
    // If each level were 22 pixels high, the header would be 66: "No" would cover rows 0 to 43 and
    // "#" rows 44 to 65. "Plain" would end at row 21 and "n" at row 43, leaving the rest of that
    // column free.
    QCOMPARE(noRect.height(), height - numberHeight);
    QCOMPARE(numberRect.top(), height - numberHeight);
    QCOMPARE(numberRect.height(), numberHeight);
    QCOMPARE(numberRect.bottom(), height - 1);

    const QRect plainRect = recording->rects.value(QStringLiteral("Plain")).value(0);
    const QRect nRect = recording->rects.value(QStringLiteral("n")).value(0);
    QCOMPARE(plainRect.height(), plainHeight);
    QCOMPARE(nRect.top(), plainHeight);
    QCOMPARE(nRect.height(), nHeight);
    QVERIFY(nRect.bottom() < height - 1);
    // A plain leaf still reaches the bottom.
    QCOMPARE(recording->rects.value(QStringLiteral("deep")).value(0).bottom(), height - 1);

    // Column-number cells carry no sort or filter pictures, whatever their data.
    QVERIFY(!recording->withIcon.value(QStringLiteral("#"), true));
    // The fallback given to value() is the opposite of the expected answer, so a caption that was
    // never painted fails the check.
    QVERIFY(!recording->withIcon.value(QStringLiteral("n"), true));
    // "deep" has no sort number, which reads as 0, so it carries the direction picture.
    QVERIFY(recording->withIcon.value(QStringLiteral("deep"), false));
}

void TestHierarchicalHeader::verticalHeaderPaintsAcross()
{
    // A vertical header found through the table model: "Group" over the
    // rows r1 and r2, then the top-level row "Flat" (filtered).
    QTableView table;
    auto *header = new HierarchicalHeaderView(Qt::Vertical, &table);
    table.setVerticalHeader(header);
    auto *headerModel = new HierarchicalHeaderModel(&table);
    auto *group = cell(QStringLiteral("Group"));
    // The tree is built as for a horizontal header: siblings go along columns, although they are
    // painted one below the other here.
    group->setChild(0, 0, cell(QStringLiteral("r1")));
    group->setChild(0, 1, cell(QStringLiteral("r2")));
    auto *flat = cell(QStringLiteral("Flat"));
    flat->setData(true, FilteredRole);
    flat->setData(2, SortNumberRole);
    headerModel->setColumnCount(3);
    headerModel->setItem(0, 0, group);
    headerModel->setItem(0, 1, flat);
    AnnouncingModel data;
    data.announcingRole = VerticalHeaderModelRole;
    // Set before setModel, so the tree is already announced when the table passes the model to its
    // header.
    data.announced = headerModel;
    data.setColumnCount(2);
    data.setRowCount(3);
    table.setModel(&data);
    QCOMPARE(header->headerModel(), headerModel);
    QCOMPARE(header->count(), 3);
    for (int s = 0; s < 3; ++s)
        header->resizeSection(s, 40);
    table.resize(400, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    auto *recording = new RecordingStyle();
    static_cast<QProxyStyle *>(header->style())->setBaseStyle(recording);
    QVERIFY(zvwindowtest::saveScreenshot(table.grab().toImage(), QStringLiteral("hierarchical-header-vertical")));
    // The grab has filled the lists already. Clearing them makes the counts below stand for one
    // repaint.
    recording->rects.clear();
    // repaint() paints at once, unlike update(), but needs a visible widget, which is why the
    // table was shown and waited for.
    header->viewport()->repaint();

    const int width = header->viewport()->width();
    // The group is one cell across its two rows, painted alike for each.
    const QList<QRect> groupRects = recording->rects.value(QStringLiteral("Group"));
    QCOMPARE(groupRects.size(), 2);
    QCOMPARE(groupRects.at(0), groupRects.at(1));
    const QRect groupRect = groupRects.first();
    QCOMPARE(groupRect.left(), 0);
    QCOMPARE(groupRect.top(), header->sectionViewportPosition(0));
    // Two rows of 40 pixels each.
    QCOMPARE(groupRect.height(), 80);
    // Its rows stand to its right and reach the far edge; the top-level row
    // spans the whole width.
    for (const char *row : {"r1", "r2"}) {
        const QRect r = recording->rects.value(QString::fromLatin1(row)).value(0);
        QCOMPARE(r.left(), groupRect.right() + 1);
        QCOMPARE(r.right(), width - 1);
        QCOMPARE(r.height(), 40);
    }
    const QRect flatRect = recording->rects.value(QStringLiteral("Flat")).value(0);
    QCOMPARE(flatRect.left(), 0);
    QCOMPARE(flatRect.width(), width);
    QCOMPARE(flatRect.top(), header->sectionViewportPosition(2));
    // Vertical cells show only the filter picture, no sort pictures.
    QVERIFY(recording->withIcon.value(QStringLiteral("Flat"), false));
    // In a horizontal header a leaf without a sort number would show the direction picture; here
    // r1 must have no icon.
    QVERIFY(!recording->withIcon.value(QStringLiteral("r1"), true));
    QVERIFY(!recording->withIcon.value(QStringLiteral("Group"), true));
}

void TestHierarchicalHeader::vetoedClickKeepsTheSortIndicator()
{
    QWidget holder;
    auto *model = threeLevelModel(&holder);
    HierarchicalHeaderView *header = makeHeader(&holder, model);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(0, Qt::AscendingOrder);
    holder.resize(530, header->height());
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    // The answer comes back through the pointer, so the handler has to run during the emit, as a
    // direct connection does. Sections it leaves alone stay clickable.
    connect(header, &HierarchicalHeaderView::isSectionClickable, header, [](int section, bool *clickable) {
        if (section == 1)
            *clickable = false;
    });
    // Both signals have the same name, and the signature in the string picks the overload: the
    // header's own carries section and modifiers, the one from QHeaderView just the section.
    QSignalSpy ours(header, SIGNAL(sectionClicked(int, int)));
    QSignalSpy base(header, SIGNAL(sectionClicked(int)));
    // Section 1 runs from x 100 to 179, so 140 is its middle, well away from the edges where a
    // press could start a resize.
    const QPoint onSection1(header->sectionViewportPosition(1) + 40, header->height() - 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ShiftModifier, onSection1);
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(base.count(), 0);
    QCOMPARE(ours.count(), 1);
    QCOMPARE(ours.first().at(0).toInt(), 1);
    QCOMPARE(ours.first().at(1).toInt(), int(Qt::ShiftModifier));
    // The veto holds for one click and must not leave the whole header unclickable.
    QVERIFY(header->sectionsClickable());

    const QPoint onSection3(header->sectionViewportPosition(3) + 40, header->height() - 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, onSection3);
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(base.count(), 1);
    QCOMPARE(ours.count(), 2);

    // A drag between press and release is no click.
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, onSection3);
    // Built by hand so that it reports the left button as held. Five pixels stay inside section 3,
    // so it is the movement itself, not a change of section, that cancels the click.
    QMouseEvent move(QEvent::MouseMove, onSection3 + QPoint(5, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, onSection3 + QPoint(5, 0));
    QCOMPARE(ours.count(), 2);
}

void TestHierarchicalHeader::destroyedModelFallsBackToPlainHeader()
{
    QWidget holder;
    // Has no parent, since the test deletes it while the header is still alive.
    auto *model = threeLevelModel(nullptr);
    HierarchicalHeaderView *header = makeHeader(&holder, model);
    QVERIFY(header->leafIndex(0).isValid());
    delete model;
    QVERIFY(!header->headerModel());
    QVERIFY(!header->leafIndex(0).isValid());
    // Nothing is compared here: painting without a model just has to finish without a crash.
    header->grab();
}


void TestHierarchicalHeader::discoveryThroughTheTableModel()
{
    QTableView table;
    auto *header = new HierarchicalHeaderView(Qt::Horizontal, &table);
    table.setHorizontalHeader(header);
    auto *headerModel = threeLevelModel(&table);
    AnnouncingModel data;
    data.setColumnCount(6);
    data.setRowCount(2);
    data.announced = headerModel;
    table.setModel(&data);
    QCOMPARE(header->headerModel(), headerModel);
    QCOMPARE(header->count(), 6);
    QCOMPARE(header->leafIndex(4).data().toString(), QStringLiteral("o1"));
    table.resize(600, 200);
    QVERIFY(zvwindowtest::saveScreenshot(table.grab().toImage(), QStringLiteral("hierarchical-header-table")));

    // An announced object that is not an item model gives no header model.
    AnnouncingModel other;
    other.setColumnCount(2);
    QObject notAModel;
    // The header still holds the tree from the first model, so this also checks that a new table
    // model replaces the old header model with none.
    other.announced = &notAModel;
    table.setModel(&other);
    QVERIFY(!header->headerModel());
}

// The Q_OBJECT class is declared in this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestHierarchicalHeader)
#include "tst_hierarchicalheader.moc"
