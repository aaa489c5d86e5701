// Pages to the right: where the page edges lie, splitting a cell at an
// edge, queueing the cells of the pages to the right of a band and printing
// them when the band ends.

#include "reportprintlayout.h"

#include "reportoutput_p.h"
#include "reportprintjob.h"

#include <QPainter>
#include <QPrinter>

#include <cmath>

using namespace reportoutput;

namespace {

// Edges and cell positions go through multiplication and division by widthCoef, so equal places
// can differ in the last bits; a plain == would miss them. The tolerance is absolute, in page
// units.
bool sameEdge(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}

// The pages to the right of a band are bounded, as a workbook's columns
// are: a cell the page placed or sized past them (a width of 1e21, an
// infinite left) lands on the last one. Its page number overflowed an int
// and indexed no page (a crash), or the walk over the edges never ended.
constexpr int lastPageToTheRight = 16383;

// The bound is tested while the page is still a double, before the cast. With W = 190, x = 400
// gives page 2 and an infinite x gives the last page. Callers have already turned away a W that is
// not positive and an x that is negative or not a number.
int pageOfOffset(double x, double W)
{
    const double page = std::floor(x / W);
    return page < lastPageToTheRight ? int(page) : lastPageToTheRight;
}

} // namespace

void ReportPrintLayout::clearRightPages()
{
    rightPageCells.clear();
}

// Right edge of a page, counted from the left of the report. Stored edges that are positive win;
// past the end of the list each page is one W wider than the one before. With W = 190 and edges
// {180}, page 0 ends at 180 and page 1 at 370.
double ReportPrintLayout::getWidthForPageNumberRight(int pageNumber) const
{
    const double W = contentWidth();
    if (pageEdges.isEmpty())
        return (pageNumber + 1) * W;
    double e = pageEdges.at(0) > 0 ? pageEdges.at(0) : W;
    for (int k = 1; k <= pageNumber; ++k)
        e = (k < pageEdges.size() && pageEdges.at(k) > 0) ? pageEdges.at(k) : e + W;
    return e;
}

// An offset exactly on an edge belongs to the page after it: with W = 190 and edges {180}, 179 is
// on page 0, 180 on page 1 and 370 on page 2. movingCellToNextPageRight relies on this to get at
// least page 1 for a cell starting on the first edge.
int ReportPrintLayout::getPageNumberForCoordWidh(double x) const
{
    const double W = contentWidth();
    // Written as negated comparisons so that a value that is not a number is caught as well.
    if (!(W > 0) || !(x >= 0))
        return 0;
    if (pageEdges.isEmpty())
        return pageOfOffset(x, W);
    int n = 0;
    double edge = getWidthForPageNumberRight(0);
    while (edge <= x && n < lastPageToTheRight) {
        ++n;
        edge = (n < pageEdges.size() && pageEdges.at(n) > 0) ? pageEdges.at(n) : edge + W;
    }
    return n;
}

// Variant for the pass that is still moving the edges. It appends missing edges to pageEdges as it
// walks, and takes the end of page i + 1 as edge i plus W instead of the stored edge. With W = 190
// and edges {180}, 185 is on page 0 and 365 on page 1.
int ReportPrintLayout::getPageNumberForCoordWidhForStakeout(double x)
{
    const double W = contentWidth();
    if (!(W > 0) || !(x >= 0))
        return 0;
    if (pageEdges.isEmpty())
        return pageOfOffset(x, W);
    if (x <= W)
        return 0;
    for (int i = 0; i + 1 < lastPageToTheRight; ++i) {
        while (pageEdges.size() < i + 2)
            pageEdges.append((pageEdges.size() + 1) * W);
        if (x < pageEdges.at(i) + W)
            return i + 1;
    }
    return lastPageToTheRight;
}

// Does not extend past the list: a page beyond it gets the last stored edge.
// processingStakeoutSettings therefore fills pageEdges up to the end page before asking.
double ReportPrintLayout::getWidthForPageNumberRightForStakeout(int pageNumber) const
{
    const double W = contentWidth();
    if (pageEdges.isEmpty())
        return (pageNumber + 1) * W;
    double e = 0;
    for (int k = 0; k <= pageNumber && k < pageEdges.size(); ++k)
        e = pageEdges.at(k) > 0 ? pageEdges.at(k) : e + W;
    return e;
}

// Takes one row per call and pulls a page edge left to the start of a cell that crosses it, when
// the part before the edge is at most carryWidth. With W = 190 and a carry of 47.5, a cell at 170
// of width 40 moves edge 0 from 190 to 170; one at 130 leaves 60 before the edge, so the edge
// stays and the cell is split later.
QList<double> ReportPrintLayout::processingStakeoutSettings(const QVariantList &printData, int currentRowNumber,
                                                            int rows, double carryPercentage)
{
    const double W = contentWidth();
    if (currentRowNumber == 1) {
        carryWidth = W * carryPercentage;
        if (carryWidth < 1)
            carryWidth = 1;
    }
    if (W > 0) {
        for (const QVariant &v : printData) {
            const QVariantMap cell = v.toMap();
            const double w = num(cell, "width") * widthCoef;
            if (!(w > 0) || isEmptyCell(cell, false))
                continue;
            const double e = num(cell, "left") * widthCoef;
            const int s = getPageNumberForCoordWidhForStakeout(e);
            const int t = getPageNumberForCoordWidhForStakeout(e + w);
            while (pageEdges.size() < t + 1)
                pageEdges.append((pageEdges.size() + 1) * W);
            const double r = getWidthForPageNumberRightForStakeout(s);
            if (r - e > 0 && s < t && e < pageEdges.at(s) && r - e <= carryWidth) {
                pageEdges[s] = e;
                // The edges after a moved one follow it so that no page becomes wider than W:
                // after 190 became 170, an edge at 380 drops to 360. Edges move only to the left
                // here, so later rows cannot undo an earlier move.
                for (int k = s; k + 1 < pageEdges.size(); ++k)
                    if (pageEdges.at(k + 1) > pageEdges.at(k) + W)
                        pageEdges[k + 1] = pageEdges.at(k) + W;
            }
        }
    }
    if (currentRowNumber + 1 == rows)
        columnCarryPending = false;
    return pageEdges;
}

// Cuts the cell at the first edge it crosses: the cell keeps the left part and the rest is
// appended to cells. One call handles one edge; with edges at 190 and 380, a cell at 170 of width
// 250 leaves a rest of 230 at 190, which crosses again and needs another call. Sizes are compared
// in page units and stored back in cell units.
bool ReportPrintLayout::splitLongCellsToRight(QVariantMap &cell, QVariantList &cells)
{
    const double wc = widthCoef;
    const double w = num(cell, "width") * wc;
    if (!(w > 0) || !(contentWidth() > 0) || !(wc > 0))
        return false;
    const double m = num(cell, "left") * wc;
    const int a = getPageNumberForCoordWidh(m);
    const int b = getPageNumberForCoordWidh(m + w);
    const double edge = getWidthForPageNumberRight(a);
    const double w1 = edge - m;
    if (!(a < b) || !(w1 > 0))
        return false;
    // The right end exactly on the edge is no crossing.
    if (sameEdge(m + w, edge))
        return false;

    QVariantMap right = cell;
    right.insert(QStringLiteral("left"), edge / wc);
    right.insert(QStringLiteral("width"), (w - w1) / wc);
    const QVariantList letters = list(cell, "letters");
    if (letters.isEmpty()) {
        cells.append(right);
        cell.insert(QStringLiteral("width"), w1 / wc);
        return true;
    }
    QVariantList leftLetters;
    QVariantList rightLetters;
    double straddle = 0;
    // Letter positions are relative to the cell's left. A letter lying across the cut goes into
    // both parts: with w1 = 20, one at 18 of extent 4 stays at 18 on the left and gets -2 on the
    // right, so each page shows its piece. The widest such letter sets the white strips of both
    // parts. Letters without text, or with a negative position or extent, go into neither.
    for (const QVariant &v : letters) {
        QVariantMap letter = v.toMap();
        if (letter.isEmpty() || letter.value(QStringLiteral("l")).toString().isEmpty())
            continue;
        const double x = letter.value(QStringLiteral("x")).toDouble() * wc;
        const double h = letter.value(QStringLiteral("lh")).toDouble() * wc;
        if (x < 0 || h < 0)
            continue;
        if (x + h <= w1) {
            leftLetters.append(letter);
        } else if (x < w1) {
            leftLetters.append(letter);
            letter.insert(QStringLiteral("x"), (x - w1) / wc);
            rightLetters.append(letter);
            straddle = qMax(straddle, h);
        } else {
            letter.insert(QStringLiteral("x"), (x - w1) / wc);
            rightLetters.append(letter);
        }
    }
    right.insert(QStringLiteral("letters"), rightLetters);
    right.insert(QStringLiteral("leftFillWhite"), straddle / wc);
    right.insert(QStringLiteral("droppedCell"), true);
    cells.append(right);
    cell.insert(QStringLiteral("width"), w1 / wc);
    cell.insert(QStringLiteral("letters"), leftLetters);
    cell.insert(QStringLiteral("rightFillWhite"), straddle / wc);
    cell.insert(QStringLiteral("align"), QStringLiteral("right"));
    cell.insert(QStringLiteral("droppedCell"), true);
    return true;
}

// "false" leaves the cell to the caller, as it starts on the current page; "continue" means it is
// queued for page p of the band.
QString ReportPrintLayout::movingCellToNextPageRight(QVariantMap &cell)
{
    if (!(contentWidth() > 0))
        return QStringLiteral("false");
    const double x = num(cell, "left") * widthCoef;
    const int p = getPageNumberForCoordWidh(x);
    if (x < getWidthForPageNumberRight(0))
        return QStringLiteral("false");
    while (rightPageCells.size() <= p)
        rightPageCells.append(QVariantList());
    rightPageCells[p].append(cell);
    // A left line lying on a page edge must also close the page before it. For p = 1 that is the
    // page now being painted, so the line is drawn at once; for a later page a thin copy with
    // nothing but the left line is queued there.
    if (sameEdge(x, getWidthForPageNumberRight(p - 1)) && flag(cell, "leftBorder")) {
        if (p == 1) {
            QPainter *painter = printJob ? printJob->painter() : nullptr;
            if (painter && painter->isActive() && printJob->isPageToPrint()) {
                const double d = printJob->dotsPerMm;
                const double X = (pageMarginLeft + x) * d;
                const double Y = (pageMarginTop + num(cell, "top") * widthCoef - pageTop) * d;
                const double H = num(cell, "height") * widthCoef * d;
                painter->drawLine(QPointF(X, Y), QPointF(X, Y + H));
            }
        } else {
            QVariantMap line = cell;
            line.insert(QStringLiteral("letters"), QVariantList());
            line.insert(QStringLiteral("backColor"), QString());
            line.insert(QStringLiteral("image"), QString());
            line.insert(QStringLiteral("topBorder"), 0);
            line.insert(QStringLiteral("rightBorder"), 0);
            line.insert(QStringLiteral("bottomBorder"), 0);
            line.insert(QStringLiteral("width"), 0.05);
            rightPageCells[p - 1].append(line);
        }
    }
    return QStringLiteral("continue");
}

// Empty cells are removed first, so a page holding nothing else takes no sheet and no page number.
// The queue is emptied on both ways out, so the next band starts afresh.
bool ReportPrintLayout::rightSplittingPagesPrint()
{
    bool any = false;
    for (int p = rightPageCells.size() - 1; p >= 0; --p) {
        QVariantList &page = rightPageCells[p];
        for (int i = page.size() - 1; i >= 0; --i)
            if (isEmptyCell(page.at(i).toMap(), false))
                page.removeAt(i);
        any = any || !page.isEmpty();
    }
    if (!any || !printJob) {
        rightPageCells.clear();
        return false;
    }
    for (int p = 1; p < rightPageCells.size(); ++p) {
        const QVariantList page = rightPageCells.at(p);
        if (page.isEmpty())
            continue;
        // The page is counted even when it falls outside the range to print; the test has to come
        // after the step to it.
        printJob->nextPage();
        if (!printJob->isPageToPrint())
            continue;
        for (const QVariant &v : page)
            drawCellForCurrentPage(v.toMap(), p - 1);
    }
    rightPageCells.clear();
    return true;
}
