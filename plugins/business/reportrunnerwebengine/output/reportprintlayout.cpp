/*
 * Draws one report onto printer pages, reading its rows as JSON lines from a work file and
 * painting through the ReportPrintJob it is given. printPreviewInit takes the page settings and
 * the row count, printReportStartInit applies them to the printer and resets the page position,
 * and printReportWorkDataFile then feeds the rows to printDataPortion. That method decides on page
 * breaks, passes cells that cross the right edge to the pages on the right and sends the rest to
 * drawCell. Positions stay in millimetres multiplied by widthCoef until the drawing code turns
 * them into device dots. pageTop is the scaled height in the report at which the current page
 * begins, so it must change together with the job's page counter.
 */
#include "reportprintlayout.h"

#include "reportoutput_p.h"
#include "reportprintjob.h"

#include "boundedimage.h"
#include "log.h"
#include "systemutils.h"

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTextStream>

#include <cmath>

using namespace reportoutput;

namespace {

// The 0.05 mm line a line-only cell is drawn with; it is not scaled.
constexpr double lineOnlySize = 0.05;

// Borders do not count as content here, which lets printDataPortion recognise a cell that is
// nothing but a line.
bool hasContent(const QVariantMap &cell)
{
    return !list(cell, "letters").isEmpty() || !text(cell, "backColor").isEmpty() || !text(cell, "image").isEmpty();
}

} // namespace

ReportPrintLayout::ReportPrintLayout() = default;

void ReportPrintLayout::setJob(ReportPrintJob *job)
{
    // A null job is accepted: refreshPageSize then returns the last rectangle and drawCell paints
    // nothing.
    printJob = job;
}

ReportPrintJob *ReportPrintLayout::job() const
{
    return printJob;
}

// ---- page set-up ------------------------------------------------------------

bool ReportPrintLayout::asksBeforePreview(int rows)
{
    // Integer division at an assumed 40 rows a page: 20039 rows give 500 and no question, 20040
    // give 501 and the question is asked.
    return rows / 40 > 500;
}

bool ReportPrintLayout::printPreviewInit(const QVariantMap &params, int rows)
{
    printParams = params;
    // Stored before the question, so the count is set even when the user declines.
    // printDataPortion later needs it to recognise the last row.
    allRowCount = rows;
    if (asksBeforePreview(rows)) {
        const int answer = systemUtils ? systemUtils->showQuestionMessage(QStringLiteral(
            "Отчет содержит более 500 страниц.\nОперация подготовки к предварительному просмотру может "
            "оказаться длительной и потребуется дополнительные вычислительные ресурсы Вашего компьютера.\n"
            "Вы действительно хотите продолжить?")) : 0;
        // Only "Да" (1 with the default buttons) goes on; without the
        // message service nobody was asked and the preview stays off.
        if (answer != 1) {
            if (systemUtils)
                systemUtils->hideWaitDialog(QString());
            return false;
        }
    }
    // Parameters are taken as a whole: if the map has entries but lacks a margin, that margin
    // becomes 0, not the default of 10 mm used for an empty map.
    if (!printParams.isEmpty()) {
        pageSizeId = getPageSize(printParams.value(QStringLiteral("pageSize")).toString());
        pageOrientation = getPageOrientation(printParams.value(QStringLiteral("orientation")).toString());
        const QMarginsF m = getPageMargins(printParams.value(QStringLiteral("leftFieldValue")).toDouble(),
                                           printParams.value(QStringLiteral("topFieldValue")).toDouble(),
                                           printParams.value(QStringLiteral("rightFieldValue")).toDouble(),
                                           printParams.value(QStringLiteral("bottomFieldValue")).toDouble());
        pageMarginLeft = m.left();
        pageMarginTop = m.top();
        pageMarginRight = m.right();
        pageMarginBottom = m.bottom();
    } else {
        pageSizeId = QPrinter::A4;
        pageOrientation = QPrinter::Portrait;
        pageMarginLeft = pageMarginTop = pageMarginRight = pageMarginBottom = 10;
    }
    return true;
}

// The match is exact and case-sensitive, so "A3" gives A3 while "a3", an empty name or a size
// outside A0 to A6 falls back to A4.
QPrinter::PageSize ReportPrintLayout::getPageSize(const QString &name)
{
    static const struct { const char *name; QPrinter::PageSize size; } sizes[] = {
        {"A0", QPrinter::A0}, {"A1", QPrinter::A1}, {"A2", QPrinter::A2}, {"A3", QPrinter::A3},
        {"A4", QPrinter::A4}, {"A5", QPrinter::A5}, {"A6", QPrinter::A6}};
    for (const auto &s : sizes)
        if (name == QLatin1String(s.name))
            return s.size;
    return QPrinter::A4;
}

QPrinter::Orientation ReportPrintLayout::getPageOrientation(const QString &name)
{
    // Exactly "L" means landscape; anything else, an empty string included, is portrait.
    return name == QLatin1String("L") ? QPrinter::Landscape : QPrinter::Portrait;
}

QMarginsF ReportPrintLayout::getPageMargins(double left, double top, double right, double bottom)
{
    // Written as v > 0 so that a negative value and a NaN both end up as 0.
    auto positive = [](double v) { return v > 0 ? v : 0.0; };
    return QMarginsF(positive(left), positive(top), positive(right), positive(bottom));
}

QPrinter::Orientation ReportPrintLayout::getOrientationPage() const
{
    return pageOrientation;
}

// Returns the content area in millimetres, measured from the paper's corner. A portrait A4 page
// with margins of 10 gives a rectangle at (10, 10) of 190 by 277. With needUpdateSizeParam the
// report's own settings are pushed to the job first; without it the job's savedMargins replace the
// report's margins.
QRectF ReportPrintLayout::refreshPageSize(bool needUpdateSizeParam)
{
    QPrinter *printer = printJob ? printJob->printer() : nullptr;
    if (!printer)
        return contentRect;
    if (needUpdateSizeParam && printJob->canChangePageLayout()) {
        // The cast relies on QPrinter::PageSize and QPageSize::PageSizeId sharing their numbering.
        printer->setPageSize(QPageSize(QPageSize::PageSizeId(pageSizeId)));
        printer->setPageOrientation(pageOrientation == QPrinter::Landscape ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
        const QMarginsF margins(pageMarginLeft, pageMarginTop, pageMarginRight, pageMarginBottom);
        printer->setPageMargins(margins, QPageLayout::Millimeter);
        printJob->savedMargins = margins;
    } else if (needUpdateSizeParam) {
        // The printer cannot change its layout while it is being painted on, so the paper stays as
        // it is and only the margins of this report take effect, through the content rectangle.
        printJob->savedMargins = QMarginsF(pageMarginLeft, pageMarginTop, pageMarginRight, pageMarginBottom);
    }
    // Read back in both cases, so that the members used for drawing and the job's margins cannot
    // differ.
    pageMarginLeft = printJob->savedMargins.left();
    pageMarginTop = printJob->savedMargins.top();
    pageMarginRight = printJob->savedMargins.right();
    pageMarginBottom = printJob->savedMargins.bottom();
    // Cells are drawn from the paper's corner (the printer is in full-page
    // mode), the margins once: the content is the paper less the margins.
    const QPageLayout layout = printer->pageLayout();
    pageRect = printer->fullPage() ? layout.fullRect(QPageLayout::Millimeter)
                                   : layout.paintRect(QPageLayout::Millimeter);
    contentRect = QRectF(pageRect.left() + pageMarginLeft, pageRect.top() + pageMarginTop,
                         pageRect.width() - pageMarginLeft - pageMarginRight,
                         pageRect.height() - pageMarginTop - pageMarginBottom);
    return contentRect;
}

// ---- width coefficient --------------------------------------------------------

double ReportPrintLayout::recalculateCompressionWidthByCell(const QVariantMap &cell)
{
    // A running maximum over the cells passed in, in unscaled report units. It has to see the
    // cells before recalculateCompressionByWidthCoef is called, or the coefficient is left as it
    // was.
    const double right = num(cell, "left") + num(cell, "width");
    if (right > maxRightEdge)
        maxRightEdge = right;
    return maxRightEdge;
}

double ReportPrintLayout::recalculateCompressionByWidthCoef()
{
    // Fits the widest row into the content width. With 190 mm of content and a right edge at 380
    // the coefficient is 189.999 / 380, about 0.5, and the last cell ends at 189.999. The 0.001
    // keeps that edge just inside the page in spite of rounding. A narrow report is enlarged in
    // the same way, and since the coefficient also multiplies heights and font sizes, the
    // proportions are kept.
    if (maxRightEdge > 0)
        widthCoef = (contentRect.width() - 0.001) / maxRightEdge;
    return widthCoef;
}

double ReportPrintLayout::contentWidth() const
{
    return contentRect.width();
}

// ---- printing from the work file ------------------------------------------------

void ReportPrintLayout::setWorkFilePath(const QString &path)
{
    workFileName = path;
}

QString ReportPrintLayout::workFilePath() const
{
    return workFileName;
}

bool ReportPrintLayout::printReportStartInit()
{
    // Comes before the first row because the height of contentRect decides where pages break.
    refreshPageSize(true);
    clearRightPages();
    pageEdges.clear();
    pageTop = 0;
    return true;
}

bool ReportPrintLayout::printReportEndInit()
{
    clearRightPages();
    pageEdges.clear();
    pageTop = 0;
    return true;
}

// Remembers the path, so a later call without an argument reads the same file again.
bool ReportPrintLayout::printReportWorkDataFile(const QString &path)
{
    setWorkFilePath(path);
    return printReportWorkDataFile();
}

// Reads one row per line. True means that the row numbered allRowCount was reached and the report
// is complete; false covers an unreadable file, a page range that has ended and a file with fewer
// rows than announced.
bool ReportPrintLayout::printReportWorkDataFile()
{
    QFile file(workFileName);
    if (workFileName.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ZV_LOG(Log::ErrorMessages) << "ReportPrintLayout::Print work file cannot be read" << workFileName;
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    // Column carry needs to look at the rows before any of them is drawn, hence a separate pass
    // over the file. The pending flag is cleared afterwards, so the pass is not repeated until the
    // flag is set again.
    if (printJob && printJob->columnCarry && columnCarryPending) {
        pageEdges.clear();
        for (int i = 0; !in.atEnd(); ++i) {
            processingStakeoutSettings(rowFromJson(in.readLine()), i, allRowCount, 0.3);
            if (i + 1 == allRowCount)
                break;
        }
        columnCarryPending = false;
        // The first pass has moved the stream, so without this the drawing loop would start after
        // the last row it read.
        in.seek(0);
    }
    for (int i = 0; !in.atEnd(); ++i) {
        QVariantList cells = rowFromJson(in.readLine());
        const QString answer = printDataPortion(cells, i, allRowCount);
        if (answer == QLatin1String("continue"))
            return false;
        if (answer == QLatin1String("true"))
            return true;
    }
    // A file shorter than the row count the page gave: the pages to the
    // right of the last band are printed all the same.
    rightSplittingPagesPrint();
    return false;
}

// Draws one row and answers with a word: "true" after the last row, "continue" when the page range
// is exhausted and reading can stop, "false" when the caller should go on with the next row.
// "false" is also the answer when there is no active painter.
QString ReportPrintLayout::printDataPortion(QVariantList &cells, int currentRowNumber, int rows)
{
    if (!printJob || !printJob->printer() || !printJob->painter() || !printJob->painter()->isActive())
        return QStringLiteral("false");
    for (int i = 0; i < cells.size(); ++i) {
        // Pages after lastPage would not be painted, so the rest of the file is not worth reading.
        // The pages to the right of the current band are still flushed before leaving.
        if (printJob->printRange == ReportPrintJob::PageRange && printJob->pageCounter > printJob->lastPage) {
            rightSplittingPagesPrint();
            return QStringLiteral("continue");
        }
        QVariantMap cell = cells.at(i).toMap();
        bool lineOnlyHeight = false;
        // A cell without content but with exactly one of the two borders is a bare line. It gets
        // the thin size in the direction across the line, so that its nominal height or width does
        // not force a page break or reach over the right edge. With both borders the cell keeps
        // its size, and a cell that carries newPage is left alone.
        if (!hasContent(cell) && !cell.value(QStringLiteral("newPage")).toBool()) {
            const bool top = flag(cell, "topBorder");
            const bool left = flag(cell, "leftBorder");
            if (top && !left) {
                cell.insert(QStringLiteral("height"), lineOnlySize);
                lineOnlyHeight = true;
            } else if (left && !top) {
                cell.insert(QStringLiteral("width"), lineOnlySize);
            }
        }
        // The page break comes first, so that the pages to the right of the
        // band being closed never receive a part of the new row.
        if (i == 0 && currentRowNumber > 0) {
            // The first cell stands for the whole row, whose cells therefore move to the new page
            // together. Example with coefficient 1 and 277 mm of content: on a page with pageTop
            // 0, a row at top 270 and height 10 ends at 280, so it breaks; pageTop becomes 270 and
            // the row is drawn right under the top margin. The first row of a report never breaks
            // here.
            const double top = num(cell, "top") * widthCoef;
            const double bottom = top + (lineOnlyHeight ? lineOnlySize : num(cell, "height") * widthCoef);
            if (bottom - pageTop > contentRect.height() || cell.value(QStringLiteral("newPage")).toBool()) {
                // Must run before pageTop and the page counter change, because it still draws on
                // the page being closed.
                cellCarryDownPrint(cells);
                pageTop = top;
                printJob->nextPage();
            }
        }
        // Splitting precedes the move test, so the test sees the cell as splitting left it.
        splitLongCellsToRight(cell, cells);
        if (movingCellToNextPageRight(cell) == QLatin1String("continue"))
            continue;
        drawCellForCurrentPage(cell, -1);
    }
    // allRowCount is a count and currentRowNumber starts at 0, so row 9 of 10 is the last. The
    // pages to the right have to be flushed now because no later page break will do it.
    if (rows == currentRowNumber + 1) {
        rightSplittingPagesPrint();
        return QStringLiteral("true");
    }
    return QStringLiteral("false");
}

// Closes the bottom of a finished page. Cells draw their top line but normally no bottom line, so
// the last row of the page would stay open; the top lines of the row that moves on are drawn here
// as well, at the old page's position. The list is taken by value, so changes made to it here do
// not reach the caller's row.
bool ReportPrintLayout::cellCarryDownPrint(QVariantList cells)
{
    QPainter *painter = printJob ? printJob->painter() : nullptr;
    for (int i = 0; i < cells.size(); ++i) {
        const QVariantMap source = cells.at(i).toMap();
        if (!flag(source, "topBorder"))
            continue;
        QVariantMap line = source;
        // Stripped down to the top line, so that pieces passed on to the pages on the right bring
        // no text, background, picture or left line of the next row with them.
        line.insert(QStringLiteral("letters"), QVariantList());
        line.insert(QStringLiteral("backColor"), QString());
        line.insert(QStringLiteral("image"), QString());
        line.insert(QStringLiteral("leftBorder"), 0);
        splitLongCellsToRight(line, cells);
        if (movingCellToNextPageRight(line) == QLatin1String("continue"))
            continue;
        if (painter && painter->isActive() && printJob->isPageToPrint()) {
            const double d = printJob->dotsPerMm;
            const double x = (pageMarginLeft + num(line, "left") * widthCoef) * d;
            const double y = (pageMarginTop + num(line, "top") * widthCoef - pageTop) * d;
            const double w = num(line, "width") * widthCoef * d;
            painter->drawLine(QPointF(x, y), QPointF(x + w, y));
        }
    }
    // The band is complete at this point, so its pages to the right can be printed before the next
    // band starts.
    rightSplittingPagesPrint();
    return true;
}

// Turns "R12C3" into the point x = 3, y = 12, that is column first. Without a "C" the column is 0,
// so "R5" gives (0, 5); a part that is not a number also becomes 0.
QPoint ReportPrintLayout::getCoordinatesCellForTable(const QVariantMap &cell)
{
    const QString coord = text(cell, "coord");
    const int c = coord.indexOf(QLatin1Char('C'));
    if (c < 0)
        return QPoint(0, coord.mid(1).toInt());
    return QPoint(coord.mid(c + 1).toInt(), coord.mid(1, c - 1).toInt());
}

// With checkNewPage a cell that merely asks for a page break counts as not empty.
bool ReportPrintLayout::isEmptyCell(const QVariantMap &cell, bool checkNewPage)
{
    if (hasContent(cell) || flag(cell, "topBorder") || flag(cell, "leftBorder"))
        return false;
    return !(checkNewPage && cell.value(QStringLiteral("newPage")).toBool());
}

bool ReportPrintLayout::isAllFollowingCellEmpty(const QVariantMap &cell, const QVariantList &cells,
                                                int namberFirstCell)
{
    if (!isEmptyCell(cell))
        return false;
    // Starts behind the given cell; an index of -1 checks the list from its beginning. Page-break
    // marks on the following cells are ignored.
    for (int i = qMax(0, namberFirstCell + 1); i < cells.size(); ++i)
        if (!isEmptyCell(cells.at(i).toMap(), false))
            return false;
    return true;
}

// ---- drawing -------------------------------------------------------------------

bool ReportPrintLayout::drawCellForCurrentPage(QVariantMap cell, int n)
{
    // The index -1 means no horizontal offset, as the cell belongs to the leftmost page. The
    // background keeps to the inset rectangle here, while the Goose variant fills the whole cell.
    return drawCell(cell, n, num(cell, "width") * widthCoef, num(cell, "height") * widthCoef, 0.375, false);
}

bool ReportPrintLayout::drawCellForCurrentPageGoose(QVariantMap cell, int n)
{
    double width = num(cell, "width") * widthCoef;
    double height = num(cell, "height") * widthCoef;
    // The line thickness is set after scaling, so these lines stay 0.05 mm thick whatever the
    // coefficient.
    if (width == 0 && list(cell, "letters").isEmpty() && text(cell, "backColor").isEmpty()
        && text(cell, "image").isEmpty()) {
        const bool topLine = flag(cell, "topBorder");
        const bool leftLine = flag(cell, "leftBorder");
        if (topLine && !leftLine)
            height = lineOnlySize;
        else if (leftLine && !topLine)
            width = lineOnlySize;
    }
    return drawCell(cell, n, width, height, 0.3, true);
}

// Paints in a fixed order: background, picture, text, white strips, borders. Borders come last so
// that nothing covers them. width and height arrive already scaled, whereas the values read from
// the cell are scaled here.
bool ReportPrintLayout::drawCell(const QVariantMap &cell, int n, double width, double height, double insetMm,
                                 bool fillWhole)
{
    QPainter *painter = printJob ? printJob->painter() : nullptr;
    if (!painter || !painter->isActive())
        return false;
    // A page outside the print range counts as success, so the layout runs on and page numbers
    // stay right although nothing is painted.
    if (!printJob->isPageToPrint())
        return true;
    const double d = printJob->dotsPerMm;
    const double wc = widthCoef;
    const QVariantList letters = list(cell, "letters");
    // The text "plusplusplus" stands for "+", a character of the base64 alphabet, and has to be
    // turned back before decoding.
    const QString image = text(cell, "image").replace(QStringLiteral("plusplusplus"), QStringLiteral("+"));
    const QString backColor = text(cell, "backColor");
    const double left = num(cell, "left") * wc;
    const double top = num(cell, "top") * wc;
    const double offset = n < 0 ? 0.0 : getWidthForPageNumberRight(n);

    // Example with margins of 10, coefficient 0.5 and 10 dots per mm: a cell at left 200, top 600
    // on the page with pageTop 277 gets x = (10 + 100) * 10 = 1100 and y = (10 + 300 - 277) * 10 =
    // 330. On a page to the right, offset takes away the width already shown on the pages before
    // it.
    const double x0 = (pageMarginLeft + left - offset) * d;
    const double y0 = (pageMarginTop + top - pageTop) * d;
    const double w = width * d;
    const double h = height * d;
    const QRectF whole(x0, y0, w, h);
    const double inset = insetMm * wc * d;
    const QRectF inner(x0 + inset, y0 + inset, w - 2 * inset, h - 2 * inset);
    const QRectF fill = fillWhole ? whole : inner;

    bool result = true;
    if (!backColor.isEmpty())
        result = drawFontReport(fill, backColor);
    if (!image.isEmpty()) {
        // The picture is encoded twice: the outer layer holds a data URL as text, and what follows
        // its prefix is base64 again. Data that does not decode as a JPEG leaves a null image and
        // the cell goes without a picture.
        QByteArray inside = QByteArray::fromBase64(image.toLatin1());
        inside.replace("data:image/jpeg;base64,", "");
        const QImage picture = BoundedImage::read(QByteArray::fromBase64(inside), "JPEG");
        if (!picture.isNull())
            painter->drawImage(fill, picture);
    }
    if (!letters.isEmpty()) {
        // A dropped cell keeps its text base64-encoded in "letters"; other cells are drawn from
        // "lettersNew" in plain text. drawTextReport gets the same flag to know whether to decode.
        const bool dropped = cell.value(QStringLiteral("droppedCell")).toBool();
        result = drawTextReport(inner, dropped ? letters : list(cell, "lettersNew"), dropped, text(cell, "align"),
                                text(cell, "vAlign"), text(cell, "fontFamily"), num(cell, "fontSize") * wc,
                                text(cell, "textStyleString"), text(cell, "textColor"),
                                num(cell, "stringInterval") * wc, num(cell, "marginTop") * wc,
                                num(cell, "marginLeft") * wc);
        // Strips beside the cell that are cleared after the text is drawn. They are one dot
        // smaller on each side, which spares the border lines around them.
        const double c = num(cell, "leftFillWhite") * wc * d;
        const double r = num(cell, "rightFillWhite") * wc * d;
        if (c > 0)
            painter->eraseRect(QRectF(x0 - c + 1, y0 + 1, c - 2, h - 2));
        if (r > 0)
            painter->eraseRect(QRectF(x0 + w + 1, y0 + 1, r - 2, h - 2));
    }
    // A cell draws its top and left lines; its right and bottom ones are
    // its neighbours' left and top lines, except where it says it draws
    // them too ("rightBorder", "bottomBorder": the last column and the last
    // row, which have no neighbour to close them).
    result = drawBordersReport(whole, int(num(cell, "topBorder")), int(num(cell, "leftBorder")),
                               int(num(cell, "rightBorder")), int(num(cell, "bottomBorder")), 0, Qt::black);
    return result;
}

// Accepts "rgb(255, 0, 10)" or the bare "255,0,10". Any other number of parts, as in an rgba
// value, and a component outside 0 to 255 give white; a part that is not a number counts as 0.
QColor ReportPrintLayout::getColorByStringColor(const QString &colorString)
{
    QString rest = colorString;
    rest.remove(QStringLiteral("rgb(")).remove(QLatin1Char(' ')).remove(QLatin1Char(')'));
    const QStringList parts = rest.split(QLatin1Char(','));
    if (parts.size() == 3) {
        int rgb[3];
        for (int i = 0; i < 3; ++i) {
            rgb[i] = parts.at(i).toInt();
            if (rgb[i] < 0 || rgb[i] > 255)
                return QColor(255, 255, 255, 255);
        }
        return QColor(rgb[0], rgb[1], rgb[2], 255);
    }
    return QColor(255, 255, 255, 255);
}

// Fills a cell's background. A colour string without a comma after its first character is refused,
// which leaves the paper untouched instead of painting it white.
bool ReportPrintLayout::drawFontReport(const QRectF &rect, const QString &backColorStr)
{
    QPainter *painter = printJob ? printJob->painter() : nullptr;
    if (!painter || !painter->isActive() || backColorStr.isEmpty() || backColorStr.indexOf(QLatin1Char(',')) <= 0
        || !rect.isValid())
        return false;
    const QColor color = getColorByStringColor(backColorStr);
    QPen pen = painter->pen();
    // The outline takes the fill colour, otherwise drawRect would frame the area in the current
    // pen colour. Brush and pen are put back to none and black for the drawing that follows.
    pen.setColor(color);
    painter->setPen(pen);
    painter->setBrush(QBrush(color, Qt::SolidPattern));
    painter->drawRect(rect);
    painter->setBrush(Qt::NoBrush);
    pen.setColor(Qt::black);
    painter->setPen(pen);
    return true;
}

bool ReportPrintLayout::drawFillRectangle(const QRectF &rect, const QColor &color)
{
    QPainter *painter = printJob ? printJob->painter() : nullptr;
    if (!painter || !painter->isActive() || !rect.isValid() || !color.isValid())
        return false;
    painter->fillRect(rect, QBrush(color, Qt::SolidPattern));
    return true;
}

// Each side is drawn only for the value 1. The sides are collected as separate strokes in one
// path, so no line joins two edges that were not asked for. An empty rectangle returns false.
bool ReportPrintLayout::drawBordersReport(const QRectF &rect, int borderTop, int borderLeft, int borderRight,
                                          int borderBottom, int widthBorder, QColor borderColor)
{
    QPainter *painter = printJob ? printJob->painter() : nullptr;
    // Negated comparisons also turn away a NaN size.
    if (!painter || !painter->isActive() || !(rect.width() > 0) || !(rect.height() > 0))
        return false;
    QPen pen = painter->pen();
    pen.setColor(borderColor.isValid() ? borderColor : QColor(Qt::black));
    // Width 0 is Qt's cosmetic pen, one device pixel wide whatever the painter's scale.
    pen.setWidth(widthBorder < 0 ? 0 : widthBorder);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    QPainterPath path;
    auto edge = [&path](const QPointF &a, const QPointF &b) {
        path.moveTo(a);
        path.lineTo(b);
    };
    if (borderTop == 1)
        edge(rect.topLeft(), rect.topRight());
    if (borderLeft == 1)
        edge(rect.topLeft(), rect.bottomLeft());
    if (borderRight == 1)
        edge(rect.topRight(), rect.bottomRight());
    if (borderBottom == 1)
        edge(rect.bottomLeft(), rect.bottomRight());
    if (!path.isEmpty())
        painter->drawPath(path);
    return true;
}

// Takes off one pair of matching quotes, so "'Calibri'" becomes Calibri. Families other than the
// two listed are printed in Arial.
QString ReportPrintLayout::fontFamilyName(const QString &fontFamily)
{
    QString name = fontFamily.trimmed();
    if (name.size() >= 2 && ((name.startsWith(QLatin1Char('\'')) && name.endsWith(QLatin1Char('\'')))
                             || (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))))
        name = name.mid(1, name.size() - 2);
    if (name == QLatin1String("Times New Roman") || name == QLatin1String("Calibri"))
        return name;
    return QStringLiteral("Arial");
}

bool ReportPrintLayout::drawTextReport(const QRectF &rect, const QVariantList &letters, bool dropped,
                                       const QString &, const QString &, const QString &fontFamily, double fontSize,
                                       const QString &textStyleString, const QString &textColorStr, double, double,
                                       double)
{
    QPainter *painter = printJob ? printJob->painter() : nullptr;
    if (letters.isEmpty() || !painter || !painter->isActive())
        return false;
    QFont font = painter->font();
    font.setFamily(fontFamilyName(fontFamily));
    // fontSize arrives multiplied by widthCoef. The fraction is cut off: 9 at coefficient 0.5 is
    // 4.5 and prints at 4 points. A result of 0, from a missing size or strong compression,
    // becomes 8 because Qt does not accept a point size of 0.
    int points = int(fontSize * printJob->fontScale);
    if (points == 0)
        points = 8;
    font.setPointSize(points);
    font.setUnderline(textStyleString.contains(QLatin1Char('U')));
    // 75 and 50 are QFont's Bold and Normal weights.
    font.setWeight(textStyleString.contains(QLatin1Char('B')) ? 75 : 50);
    font.setItalic(textStyleString.contains(QLatin1Char('I')));
    painter->setFont(font);
    QPen pen = painter->pen();
    pen.setColor(!textColorStr.isEmpty() && textColorStr.indexOf(QLatin1Char(',')) > 0
                     ? getColorByStringColor(textColorStr)
                     : QColor(Qt::black));
    painter->setPen(pen);
    const double scale = widthCoef * printJob->dotsPerMm;
    for (const QVariant &v : letters) {
        const QVariantMap letter = v.toMap();
        if (letter.isEmpty())
            continue;
        QString t = letter.value(QStringLiteral("l")).toString();
        if (dropped)
            t = QString::fromUtf8(QByteArray::fromBase64(t.toLatin1()));
        if (t.isEmpty())
            continue;
        // The position of a piece of text comes from its own x, y and lh, relative to the inset
        // rectangle. drawText takes the baseline, so the line height is added to y: y 2 and lh 4
        // at 5 dots per unit put the baseline 30 dots below the top.
        const double x = rect.left() + letter.value(QStringLiteral("x")).toDouble() * scale;
        const double y = rect.top()
            + (letter.value(QStringLiteral("y")).toDouble() + letter.value(QStringLiteral("lh")).toDouble()) * scale;
        painter->drawText(QPointF(x, y), t);
    }
    return true;
}

QString ReportPrintLayout::processingTextReport(const QString &source)
{
    if (source.isEmpty())
        return QString();
    QString t = QString::fromUtf8(QByteArray::fromBase64(source.toLatin1()));
    if (t.startsWith(QLatin1Char('\n')))
        t.remove(0, 1);
    // The longer forms must be replaced first. If "&nbsp" went before "&nbsp;", the text
    // "a&nbsp;b" would keep a stray semicolon; "&g" before "&gt;" would leave "t;" behind.
    t.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
        .replace(QStringLiteral("&nbsp"), QStringLiteral(" "))
        .replace(QStringLiteral("&lt;&"), QStringLiteral("\""))
        .replace(QStringLiteral("&lt"), QStringLiteral("\""))
        .replace(QStringLiteral("&gt;"), QStringLiteral("\""))
        .replace(QStringLiteral("&g"), QStringLiteral("\""));
    return t.trimmed();
}

// Reads a range such as "R1C2 x R3C4" into a line from (2, 1) to (4, 3), with columns as x and
// rows as y. descendingDiagonal is written only when the result is true.
bool ReportPrintLayout::setDescendingDiagonalHeader(const QString &headerString, QLineF &descendingDiagonal)
{
    if (headerString.isEmpty())
        return false;
    const QStringList parts = headerString.split(QStringLiteral(" x "));
    if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
        return false;
    QString rows[2], columns[2];
    for (int i = 0; i < 2; ++i) {
        const QString &part = parts.at(i);
        const int c = part.indexOf(QLatin1Char('C'));
        if (c < 0) {
            rows[i] = part.mid(1);
            columns[i] = part;
        } else {
            rows[i] = part.mid(1, c - 1);
            columns[i] = part.mid(c + 1);
        }
    }
    const bool allSet = !rows[0].isEmpty() && !rows[1].isEmpty() && !columns[0].isEmpty() && !columns[1].isEmpty();
    // Within a single row the columns may not run backwards: "R1C5 x R1C2" is refused. Ranges over
    // different rows are not checked for direction.
    if (allSet && rows[0] == rows[1] && columns[0].toInt() > columns[1].toInt())
        return false;
    descendingDiagonal = QLineF(columns[0].toInt(), rows[0].toInt(), columns[1].toInt(), rows[1].toInt());
    return true;
}

bool ReportPrintLayout::headersDraw(const QVariantMap &)
{
    return true;
}
