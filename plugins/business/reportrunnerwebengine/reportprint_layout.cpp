// The print layout's slots of the report object: each passes the page's
// call (or the dialog's) to the report's ReportPrintLayout, which keeps the
// page setup, the width coefficient, the page edges and the queues of the
// pages to the right.
#include "reportprint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Compact output has no line breaks or indentation, and QJsonObject writes its keys in sorted
// order. Margins of 10 left, 5 top, 10 right and 5 bottom therefore give
// {"bottom":5,"left":10,"right":10,"top":5}, whatever order the caller lists them in.
QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

void ReportPrint::registerPageTypes()
{
    // The work sits in the initialiser of a function-local static, which C++ runs once even when
    // calls come from several threads. Qt refuses a second converter for the same pair of types
    // and prints a warning, so a plain body would complain on each later call.
    static const bool registered = [] {
        // The names repeat the spelling of the return types in the slot declarations, because the
        // meta-object system looks a slot's type up by that text.
        qRegisterMetaType<QPrinter::PageSize>("QPrinter::PageSize");
        qRegisterMetaType<QPrinter::Orientation>("QPrinter::Orientation");
        qRegisterMetaType<QMarginsF>("QMarginsF");
        qRegisterMetaType<QList<double>>("QList<double>");
        // QPrinter::A4 is 0 and reaches the page as "0", so the page has to compare with numbers
        // and not with names.
        QMetaType::registerConverter<QPrinter::PageSize, QString>(
            [](QPrinter::PageSize size) { return QString::number(int(size)); });
        QMetaType::registerConverter<QPrinter::Orientation, QString>(
            [](QPrinter::Orientation orientation) { return QString::number(int(orientation)); });
        QMetaType::registerConverter<QMarginsF, QString>([](const QMarginsF &margins) {
            return jsonText({{QStringLiteral("left"), margins.left()},
                             {QStringLiteral("top"), margins.top()},
                             {QStringLiteral("right"), margins.right()},
                             {QStringLiteral("bottom"), margins.bottom()}});
        });
        // Edges of 190 and 380 become "[190,380]" and an empty list becomes "[]", so the page can
        // parse the answer in both cases.
        QMetaType::registerConverter<QList<double>, QString>([](const QList<double> &values) {
            QJsonArray array;
            for (double value : values)
                array.append(value);
            return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
        });
        return true;
    }();
    // The variable exists only to make the lambda run; its value is not used.
    Q_UNUSED(registered)
}

QPrinter::PageSize ReportPrint::getPageSize(QString pageTypeSize)
{
    // Called on the class and not on the layout object, so the answer uses no state of this
    // report's layout. The same holds for the other calls below that name ReportPrintLayout.
    return ReportPrintLayout::getPageSize(pageTypeSize);
}

QPrinter::Orientation ReportPrint::getPageOrientation(QString pageTypeOrientation)
{
    return ReportPrintLayout::getPageOrientation(pageTypeOrientation);
}

QMarginsF ReportPrint::getPageMargins(double marginLeft, double marginTop, double marginRight, double marginBottom)
{
    // The order is left, top, right, bottom, as in QMarginsF; four doubles swapped by mistake
    // would still compile.
    return ReportPrintLayout::getPageMargins(marginLeft, marginTop, marginRight, marginBottom);
}

QPrinter::Orientation ReportPrint::getOrientationPage()
{
    return layout.getOrientationPage();
}

QRectF ReportPrint::refreshPageSize(bool needUpdateSizeParam)
{
    return layout.refreshPageSize(needUpdateSizeParam);
}

double ReportPrint::recalculateCompressionByWidthCoef()
{
    // The coefficient is also kept in this object's widthCoef. Code that calls the layout directly
    // leaves widthCoef at its earlier value.
    widthCoef = layout.recalculateCompressionByWidthCoef();
    return widthCoef;
}

bool ReportPrint::printReportStartInit()
{
    return layout.printReportStartInit();
}

bool ReportPrint::printReportWorkDataFile()
{
    return layout.printReportWorkDataFile();
}

bool ReportPrint::printReportEndInit()
{
    return layout.printReportEndInit();
}

QString ReportPrint::printDataPortion(QVariantList &cells, int currentRowNumber, int allRowCount)
{
    // The list goes on by reference, so what the layout changes in it is seen by the caller after
    // the return.
    return layout.printDataPortion(cells, currentRowNumber, allRowCount);
}

bool ReportPrint::cellCarryDownPrint(QVariantList cells)
{
    return layout.cellCarryDownPrint(cells);
}

QPoint ReportPrint::getCoordinatesCellForTable(QVariantMap cell)
{
    return ReportPrintLayout::getCoordinatesCellForTable(cell);
}

bool ReportPrint::isAllFollowingCellEmpty(QVariantMap cell, QVariantList cells, int namberFirstCell)
{
    return ReportPrintLayout::isAllFollowingCellEmpty(cell, cells, namberFirstCell);
}

bool ReportPrint::drawCellForCurrentPage(QVariantMap cell, int numberRightSplittingPage)
{
    return layout.drawCellForCurrentPage(cell, numberRightSplittingPage);
}

bool ReportPrint::drawCellForCurrentPageGoose(QVariantMap cell, int numberRightSplittingPage)
{
    return layout.drawCellForCurrentPageGoose(cell, numberRightSplittingPage);
}

bool ReportPrint::drawFontReport(QRectF rect, QString backColorStr)
{
    return layout.drawFontReport(rect, backColorStr);
}

bool ReportPrint::drawFillRectangle(QRectF rect, QColor color)
{
    return layout.drawFillRectangle(rect, color);
}

bool ReportPrint::drawBordersReport(QRectF rect, int borderTop, int borderLeft, int borderRight, int borderBottom,
                                    int widthBorder, QColor borderColor)
{
    // The sides run top, left, right, bottom here, unlike the left, top, right, bottom of
    // getPageMargins. All are plain ints, so the compiler would not notice a mix-up.
    return layout.drawBordersReport(rect, borderTop, borderLeft, borderRight, borderBottom, widthBorder, borderColor);
}

QColor ReportPrint::getColorByStringColor(QString colorString)
{
    return ReportPrintLayout::getColorByStringColor(colorString);
}

bool ReportPrint::drawTextReport(QRectF rect, QVariantList letters, bool dropped, QString alignmentH,
                                 QString alignmentV, QString fontFamily, double fontSize, QString textStyleString,
                                 QString textColorStr, double stringInterval, double marginTop, double marginLeft)
{
    // Five of these arguments are strings and four are doubles, so their order has to match the
    // declaration by eye. The defaults stand only in the header.
    return layout.drawTextReport(rect, letters, dropped, alignmentH, alignmentV, fontFamily, fontSize, textStyleString,
                                 textColorStr, stringInterval, marginTop, marginLeft);
}

QString ReportPrint::processingTextReport(QString textTeport)
{
    return ReportPrintLayout::processingTextReport(textTeport);
}

bool ReportPrint::setDescendingDiagonalHeader(QString headerString, QLineF &descendingDiagonal)
{
    // The line comes back through the reference, and the bool is the layout's own answer about it.
    return ReportPrintLayout::setDescendingDiagonalHeader(headerString, descendingDiagonal);
}

bool ReportPrint::headersDraw(QVariantMap cell)
{
    return layout.headersDraw(cell);
}

int ReportPrint::getPageNumberForCoordWidh(double coordWidh)
{
    return layout.getPageNumberForCoordWidh(coordWidh);
}

double ReportPrint::getWidthForPageNumberRight(int pageNumber)
{
    return layout.getWidthForPageNumberRight(pageNumber);
}

int ReportPrint::getPageNumberForCoordWidhForStakeout(double coordWidh)
{
    return layout.getPageNumberForCoordWidhForStakeout(coordWidh);
}

double ReportPrint::getWidthForPageNumberRightForStakeout(int pageNumber)
{
    return layout.getWidthForPageNumberRightForStakeout(pageNumber);
}

QList<double> ReportPrint::processingStakeoutSettings(QVariantList printData, int currentRowNumber, int allRowCount,
                                                      double carryPercentage)
{
    // A page that calls this slot gets the list as JSON array text through the converter in
    // registerPageTypes; C++ callers get the list itself.
    return layout.processingStakeoutSettings(printData, currentRowNumber, allRowCount, carryPercentage);
}

bool ReportPrint::splitLongCellsToRight(QVariantMap &cell, QVariantList &cells)
{
    // Both arguments are references: the layout can change the cell as well as the list it belongs
    // to.
    return layout.splitLongCellsToRight(cell, cells);
}

QString ReportPrint::movingCellToNextPageRight(QVariantMap &cell)
{
    return layout.movingCellToNextPageRight(cell);
}

bool ReportPrint::rightSplittingPagesPrint()
{
    return layout.rightSplittingPagesPrint();
}
