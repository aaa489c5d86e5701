#pragma once

// The object a report page reaches on its web channel as "QT": it holds the
// report (template, data sources, queries, parameters) the dialog read for
// the tab, answers the page's requests for data, takes the laid-out report
// back into the print and Excel work files and keeps the user's parameter
// sets. Every slot runs on the GUI thread.
//
// Files a page names are kept inside the report's run directory (a private
// directory of the dialog): a page can create, extend, show or replace only
// files this object made there, never a path of its own choosing.

#include "dbutils.h"
#include "querybindvalue.h"
#include "reportprintlayout.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTextStream>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The page setup's types as slot answers: the web channel hands the page
// what QVariant::toString gives of them (registerPageTypes): the enums as
// their numbers, margins or a list of edges as JSON text, a colour as
// "#rrggbb". (A rectangle or a point reaches the page as null: the page
// takes the content width from getWidthForPageNumberRight(0).)
Q_DECLARE_METATYPE(QPrinter::PageSize)
Q_DECLARE_METATYPE(QPrinter::Orientation)
Q_DECLARE_METATYPE(QMarginsF)

class QWebEnginePage;
class QWebEngineView;
class ReportExecutorWidget;

class ReportPrint : public QObject
{
    Q_OBJECT

public:
    ReportPrint(QObject *parent, ReportExecutorWidget *widget);
    ~ReportPrint() override;

    // An object the caller gives as a parameter's value.
    struct ParameterObject
    {
        quint64 idObject = 0;
        QString uuidObject;
        QString viewObject;
    };

    // ---- what the dialog fills in --------------------------------------------------------------
    ReportExecutorWidget *reportWidget = nullptr;
    qlonglong excelRowsTotal = 0;
    QVariantMap multiExcelData;
    QString templateText;
    QString dataSources;
    QString reportName;
    // The name the report's tab shows, where it differs from reportName
    // (the record's name of a report asked for by its alias).
    QString shownName;
    // The report as the user is told of it: its tab's name.
    QString caption() const { return shownName.isEmpty() ? reportName : shownName; }
    quint64 reportFileId = 0;
    QString reportFileName;
    DBSerial reportId = 0;
    int reportIndex = 0;
    QWebEngineView *webView = nullptr;
    QWebEnginePage *webPage = nullptr;
    bool pageRendered = false;
    QVariantMap defaultParams;
    QVariantMap typesData;
    QMap<QString, QString> requests;
    QMap<QString, ParameterObject> parameterObjects;

    // ---- print state ----------------------------------------------------------------------------
    // The output side's layout of this report: pagination, drawing and the
    // pages to the right read the print work file through it.
    ReportPrintLayout layout;
    bool firstPortion = true;
    QFile workFile;
    QTextStream workStream;
    int allRowCount = 0;
    QVariantMap printParams;
    bool columnCarryPending = false;
    double widthCoef = 1.0;
    double maxRightEdge = 1.0;

    // The directory the report's files live in (the print work file, the
    // files the page writes for the user). The dialog gives every report
    // the same private directory; without one a private one is made on
    // first need and removed with this object.
    void setRunDirectory(const QString &path);
    QString runDirectory();

    // The parameter descriptions with today's date and the caller's objects
    // put in (the "defaultParams" of getReportData).
    QVariantList replaceDefaultParamsValues();
    QString loadObjectUuidById(QString typeUuid, DBSerial objectId);

    // The query texts with the values of pPrams put in. Values go in as bind
    // values (":zvParamN" in the texts); the values that have to stand in
    // the text (ids, lists, a placeholder inside a longer literal) with every
    // single quote doubled. Each text this object gave out keeps its bind
    // values, so the page may run it again through executeQuery.
    QVariantMap substituteParams(const QVariantMap &requests, const QString &pPrams, QHash<QString, QueryBindValueList> *binds);
    // The script that hands the caller's objects to the page
    // (applyParamsStructure); empty without objects.
    QString paramsStructureScript() const;
    // Page size, orientation and margins for a print run: the first report
    // of the run sets them, the others take them.
    void preparePrintPage(bool firstOfRun);

signals:
    void disableQTButtons();
    void enableQTButtons();
    void excelStep(int number, QVariantMap excelData, qlonglong totalStringsCount);
    void pageIsRendered_();

public slots:
    // ---- page life, report data, queries, files, errors ----------------------------------------
    QString disableQTButtons_();
    QString enableQTButtons_();
    QString isQTMode();
    QString isLinux();
    QString getReloadedLoaderIndicatorFullPath();
    int onlyConditionNeeded();

    // ---- data hand-over and work files ---------------------------------------------------------
    void returnExcelDataPortion(QString objNumber, QVariantMap excelData, int processedStringsCount,
                                int totalStringrsCount);
    bool createEmptyWorkFile(QString workFileNameNew = QString());
    QString setPartPrintData(QVariantMap printData, int currentRowNumber, int allRowCount);
    bool addDataPortionFromWorkFile(QVariantList &cells, int currentRowNumber, int allRowCount);

    // ---- printing: the page's side of the hand-over ----------------------------------------------
    void printPreviewInit(QVariantMap printParams, int allRowCount);
    void startGetDocPdfArrayFromIndexMatrixEnd();
    double recalculateCompressionWidthByCell(QVariantMap cell);

    // ---- pagination, drawing and the pages to the right ------------------------------------------
    // The report's print layout as the page may call it (the dialog's
    // print run calls the same): the page setup, the width coefficient,
    // printing a row or the work file, the page's own cell tests, drawing
    // a cell on the current printed page (nothing outside a print run),
    // the page edges and the splitting of cells at them. Geometry is in
    // the units of the report's cells; "left" + "width" beyond a page edge
    // continues on the pages to the right.
    QPrinter::PageSize getPageSize(QString pageTypeSize);
    QPrinter::Orientation getPageOrientation(QString pageTypeOrientation);
    QMarginsF getPageMargins(double marginLeft, double marginTop, double marginRight, double marginBottom);
    QPrinter::Orientation getOrientationPage();
    QRectF refreshPageSize(bool needUpdateSizeParam = true);
    double recalculateCompressionByWidthCoef();
    bool printReportStartInit();
    bool printReportWorkDataFile();
    bool printReportEndInit();
    QString printDataPortion(QVariantList &cells, int currentRowNumber, int allRowCount);
    bool cellCarryDownPrint(QVariantList cells);
    QPoint getCoordinatesCellForTable(QVariantMap cell);
    bool isAllFollowingCellEmpty(QVariantMap cell, QVariantList cells, int namberFirstCell);

    bool drawCellForCurrentPage(QVariantMap cell, int numberRightSplittingPage = -1);
    bool drawCellForCurrentPageGoose(QVariantMap cell, int numberRightSplittingPage = -1);
    bool drawFontReport(QRectF rect, QString backColorStr);
    bool drawFillRectangle(QRectF rect, QColor color);
    bool drawBordersReport(QRectF rect, int borderTop = 0, int borderLeft = 0, int borderRight = 0,
                           int borderBottom = 0, int widthBorder = 0, QColor borderColor = Qt::black);
    QColor getColorByStringColor(QString colorString);
    bool drawTextReport(QRectF rect, QVariantList letters, bool dropped, QString alignmentH = QStringLiteral("left"),
                        QString alignmentV = QStringLiteral("top"), QString fontFamily = QStringLiteral("Arial"),
                        double fontSize = 8.0, QString textStyleString = QString(), QString textColorStr = QString(),
                        double stringInterval = 5.0, double marginTop = 3.0, double marginLeft = 2.0);
    QString processingTextReport(QString textTeport);
    bool setDescendingDiagonalHeader(QString headerString, QLineF &descendingDiagonal);
    bool headersDraw(QVariantMap cell);

    int getPageNumberForCoordWidh(double coordWidh);
    double getWidthForPageNumberRight(int pageNumber);
    int getPageNumberForCoordWidhForStakeout(double coordWidh);
    double getWidthForPageNumberRightForStakeout(int pageNumber);
    QList<double> processingStakeoutSettings(QVariantList printData, int currentRowNumber = 0, int allRowCount = 0,
                                             double carryPercentage = 0.25);
    bool splitLongCellsToRight(QVariantMap &cell, QVariantList &cells);
    QString movingCellToNextPageRight(QVariantMap &cell);
    bool rightSplittingPagesPrint();

    void returnExcelDataEnd(QString objNumber);
    void returnExcelData(QString objNumber, QVariantMap excelData);
    QVariantMap getRequests();
    QVariantMap getDataQuery(QString queryName, QString queryText);
    // The queries' rows as the JSON text the page parses (see reportprint.cpp).
    QString getDataQueries(QString pPrams);
    QString getDataQueriesReload(QString pPrams);
    QVariantMap replaceParamsValues(QVariantMap requests, QString pPrams);
    QVariantMap prepareWorkTextForListParam(QString defaultValue, QString tableAlias);
    void pageIsReady();
    QString getTemplateText();
    QVariantMap getReportData();
    QString getDataSources();
    void pageIsRendered();
    QVariantMap executeQuery(QString query, QString paramsValuesJSON);
    QString signalError(QString errorText);
    QVariantMap getMultiExcelData();

    // ---- value choice and report links ---------------------------------------------------------
    QVariantMap chooseValue(QString typeUuid);
    QVariantMap chooseValueByNameEntity(QString name_entity);
    QVariantMap getChooseValueByTypeTableId(DBSerial typeTableId);
    QVariantMap openChooseListParamArray(QString name_entity);
    QString openElementForm(qint64 objectId, QString typeAlias, QString nameEntity);
    QString openReportWithParams(qint64 reportId, QVariantList params);
    QString getReportIdByAlias(QString reportAlias);
    QVariantMap getDefaultParams();
    QString fileToUser(QString fileText, QString bs, QString doCreate, QString doAppend, QString doShow,
                       QString tmpPathInWork);
    QString getValueIdByUuid(QString typeUuid, QString inUuid);
    QVariantMap getTypesData();

    // ---- stored parameter sets -----------------------------------------------------------------
    QString saveUserParams(QVariantMap setting, QVariantMap paramsStructure);
    QVariantMap getUserParamStructureById(QString settingCode);
    QVariantMap getUserDefaultParamStructure();

    // Registers the answers' types and their text forms (once per process).
    static void registerPageTypes();

private:
    // The rows of a query as the page takes them, appended to the JSON text:
    // an array of an object per record, its fields' values by alias (the
    // text a JSON object of runRows' rows has). False when the query fails
    // (the text then holds a part of the array).
    bool appendJsonRows(QString &out, const QString &text, const QueryBindValueList &binds, QString *error);
    QVariantMap runRows(const QString &text, const QueryBindValueList &binds, bool *ok, QString *error);
    QVariantMap userParamsOfSet(const QString &settingCode);
    // A path the page may use: one this object issued inside the run
    // directory; empty when the page names any other path.
    QString issuedPath(const QString &path) const;
    QString insideRunDirectory(const QString &name);
    void runScript(const QString &script);

    QString runDir;
    class QTemporaryDir *ownRunDir = nullptr;
    QSet<QString> issuedFiles;
    // Bind values of the texts replaceParamsValues gave out.
    QHash<QString, QueryBindValueList> issuedBinds;
    int bindCounter = 0;
};
