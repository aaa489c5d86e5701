#pragma once

#include <QLineF>
#include <QList>
#include <QMarginsF>
#include <QPoint>
#include <QPrinter>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QColor>

class ReportPrintJob;

// The print side of one report of the report executor: the page set-up the
// report page asks for, reading the report's print work file back row by
// row, the vertical page breaks, the width coefficient, the pages to the
// right of a report wider than the page, and drawing each cell on the run's
// printer. The report's web-channel object ("QT") holds one and forwards
// the page's calls of these names to it; the dialog's drawing pass
// (ReportPrintJob) calls the print entry points.
//
// Units: cells are in millimetres as the page computed them (cell units);
// multiplied by widthCoef they are millimetres on paper (page units), and
// multiplied again by the job's dots per millimetre printer coordinates.
//
// Print work file: UTF-8 text, one line per table row, each line the compact
// JSON array of the row's report cell records (keys "left", "top", "width",
// "height", "letters", "lettersNew", "image", "backColor", "topBorder",
// "leftBorder", "rightBorder", "bottomBorder" (the last two optional), "newPage", "textColor", "fontFamily", "fontSize",
// "textStyleString", "align", "vAlign", "stringInterval", "marginTop",
// "marginLeft", "droppedCell", "leftFillWhite", "rightFillWhite", "coord").
class ReportPrintLayout
{
public:
    ReportPrintLayout();

    // The run's printer, painter and counters; null outside a run (every
    // print entry point then draws nothing).
    void setJob(ReportPrintJob *job);
    ReportPrintJob *job() const;

    // ---- page set-up ----------------------------------------------------
    // Stores the page's print parameters ("pageSize", "orientation",
    // "leftFieldValue", "topFieldValue", "rightFieldValue",
    // "bottomFieldValue"; empty: A4 portrait, 10 mm margins). A report of
    // more than 500 pages of 40 rows asks first; on "Нет" the wait dialog is
    // hidden and the answer is false: the dialog then does not go on.
    bool printPreviewInit(const QVariantMap &printParams, int allRowCount);
    static bool asksBeforePreview(int allRowCount);

    static QPrinter::PageSize getPageSize(const QString &pageTypeSize);
    static QPrinter::Orientation getPageOrientation(const QString &pageTypeOrientation);
    static QMarginsF getPageMargins(double marginLeft, double marginTop, double marginRight,
                                    double marginBottom);
    QPrinter::Orientation getOrientationPage() const;
    // Applies the set-up to the job's printer (with true) and returns the
    // content rectangle in millimetres; false adopts the margins the job
    // saved (the second and later reports of a run).
    QRectF refreshPageSize(bool needUpdateSizeParam = true);

    // ---- width coefficient ----------------------------------------------
    // Raises maxRightEdge to the cell's "left" + "width"; the hand-over calls
    // it for every cell it keeps.
    double recalculateCompressionWidthByCell(const QVariantMap &cell);
    // widthCoef = content width / maxRightEdge (width compression).
    double recalculateCompressionByWidthCoef();

    // ---- printing from the print work file ------------------------------
    void setWorkFilePath(const QString &path);
    QString workFilePath() const;

    bool printReportStartInit();
    bool printReportEndInit();
    // Prints the report from its print work file (column-carry pre-pass
    // first when the job's switch is on and columnCarryPending is set).
    bool printReportWorkDataFile();
    bool printReportWorkDataFile(const QString &workFilePath);
    // One row: "false" (more rows follow), "true" (last row printed) or
    // "continue" (the page range is exhausted).
    QString printDataPortion(QVariantList &cells, int currentRowNumber, int allRowCount);
    // Closing lines of a page break, then the pages to the right.
    bool cellCarryDownPrint(QVariantList cells);

    static QPoint getCoordinatesCellForTable(const QVariantMap &cell);
    static bool isAllFollowingCellEmpty(const QVariantMap &cell, const QVariantList &cells,
                                        int namberFirstCell);
    // No letters, "backColor", "image", top or left line (value 1), and
    // "newPage" false.
    static bool isEmptyCell(const QVariantMap &cell, bool checkNewPage = true);

    // ---- drawing -----------------------------------------------------------
    bool drawCellForCurrentPage(QVariantMap cell, int numberRightSplittingPage = -1);
    bool drawCellForCurrentPageGoose(QVariantMap cell, int numberRightSplittingPage = -1);
    bool drawFontReport(const QRectF &rect, const QString &backColorStr);
    bool drawFillRectangle(const QRectF &rect, const QColor &color);
    bool drawBordersReport(const QRectF &rect, int borderTop = 0, int borderLeft = 0, int borderRight = 0,
                           int borderBottom = 0, int widthBorder = 0, QColor borderColor = Qt::black);
    static QColor getColorByStringColor(const QString &colorString);
    bool drawTextReport(const QRectF &rect, const QVariantList &letters, bool dropped,
                        const QString &alignmentH = QStringLiteral("left"),
                        const QString &alignmentV = QStringLiteral("top"),
                        const QString &fontFamily = QStringLiteral("Arial"), double fontSize = 8.0,
                        const QString &textStyleString = QString(), const QString &textColorStr = QString(),
                        double stringInterval = 5.0, double marginTop = 3.0, double marginLeft = 2.0);
    // Arial, Times New Roman or Calibri (quotes stripped); Arial otherwise.
    static QString fontFamilyName(const QString &fontFamily);
    static QString processingTextReport(const QString &textTeport);
    static bool setDescendingDiagonalHeader(const QString &headerString, QLineF &descendingDiagonal);
    bool headersDraw(const QVariantMap &cell);

    // ---- pages to the right ------------------------------------------------
    QList<double> processingStakeoutSettings(const QVariantList &printData, int currentRowNumber = 0,
                                             int allRowCount = 0, double carryPercentage = 0.25);
    bool splitLongCellsToRight(QVariantMap &cell, QVariantList &cells);
    QString movingCellToNextPageRight(QVariantMap &cell);
    bool rightSplittingPagesPrint();
    int getPageNumberForCoordWidh(double coordWidh) const;
    double getWidthForPageNumberRight(int pageNumber) const;
    int getPageNumberForCoordWidhForStakeout(double coordWidh);
    double getWidthForPageNumberRightForStakeout(int pageNumber) const;

    // ---- state ---------------------------------------------------------------
    QString reportName; // named in the wait dialog of a drawing pass
    int allRowCount = 0;
    QVariantMap printParams;
    QPrinter::PageSize pageSizeId = QPrinter::A4;
    QPrinter::Orientation pageOrientation = QPrinter::Portrait;
    QRectF pageRect;
    QRectF contentRect;
    double pageMarginLeft = 0;
    double pageMarginTop = 0;
    double pageMarginRight = 0;
    double pageMarginBottom = 0;
    bool columnCarryPending = false;
    double pageTop = 0;
    double widthCoef = 1.0;
    double maxRightEdge = 1.0;
    QList<double> pageEdges;
    double carryWidth = 0;
    QList<QVariantList> rightPageCells;

private:
    double contentWidth() const;
    void clearRightPages();
    // One cell of size width x height (page units) on the current page:
    // background and picture over the whole cell (fillWhole) or inside the
    // inset, the text inside the inset, the white strips, the borders.
    bool drawCell(const QVariantMap &cell, int n, double width, double height, double insetMm, bool fillWhole);

    ReportPrintJob *printJob = nullptr;
    QString workFileName;
};
