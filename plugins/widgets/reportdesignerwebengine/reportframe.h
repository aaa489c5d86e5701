#pragma once

#include "dbserial.h"
#include "reportwebservices.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QMultiMap>
#include <functional>
#include <QPointer>
#include <QSharedPointer>
#include <QVariantMap>

class BaseDataSource;
class ObjectDataUnit;
class QFrame;
class QWebChannel;
#include <QWebEnginePage>
class DBTable;
using DBTablePointer = QSharedPointer<DBTable>;
#include <QWebEngineView>
class QMimeData;

// The report designer: a form object that shows the designer page
// "/pages/webengine/ReportsItem.html" of the platform storage in a web view
// and is the page's web-channel object "QT". The page reads the edited
// record of "РедакторОтчетов" with its requests, parameters and usage rows
// (getReportData), asks for types, tables and query rows, and writes the
// report back through SaveReportData: the record and its three part tables
// in one transaction, every write checked, all or nothing.
//
// In the form's save the frame asks the page "testSave();" (waited for, so
// a veto through abortSaving counts; a page that answers with the name and
// alias it will save has them checked for uniqueness, and a name or alias
// in use stops the save with the check's answer) before the form writes
// its record, and
// "doSave();" after it, waiting (bounded) until the page's save ended in
// reportSaved or reportSaveFailed.
class ReportFrame : public ObjectWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap getReportDataQtToJs READ getReportData)

public:
    // withPage false makes the frame without its web view and page (the
    // page's scripts then go to the script sink only).
    explicit ReportFrame(const ObjectPropertyList &properties, bool withPage = true);
    ~ReportFrame() override;

    DBSerial currentReportId() const { return reportId; }
    // The report the frame edits (the form's data source sets it otherwise);
    // the stored record as it is now is the one the page works on.
    void setCurrentReportId(DBSerial id);
    QWebEnginePage *page() const { return webPage; }
    // How long the form's save waits for the page (ms).
    void setPageWaitLimit(int ms) { pageWaitLimit = ms; }
    // Where the page's scripts are sent; the tests answer them themselves.
    void setScriptSink(std::function<void(const QString &)> sink) { scriptSink = std::move(sink); }
    // With a script sink: what a waited-for script answers ("testSave();").
    void setScriptAnswer(std::function<QVariant(const QString &)> answer) { scriptAnswer = std::move(answer); }

signals:
    void reportSaved();
    // A save of the page that wrote nothing (the transaction rolled back).
    void reportSaveFailed(QString errorText);

protected slots:
    void setProperties(const ObjectPropertyList &_properties) override;
    QStringList prepareDataForSave(ObjectPropertyList &properties) override;
    void updateDataAfterSave(const ObjectPropertyList &properties) override;
    void setParentWidget(QWidget *widget) override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;

public slots:
    QString isLinux();
    void initialized(QString dataPurpose, QVariantMap params);
    QVariantMap getTableData(QVariantMap data);
    QVariantMap getQueryData(QVariantMap data);
    QVariantMap execPanelAjaxRequest(QVariantMap AJAXparam);
    QString acceptMetaQuerySlot(QString queryText);
    QVariantMap getReportData();
    ObjectDataUnit *getReportDataSource(QString objectWidgetName);
    QString isQTMode();
    void markDataIsChanged();
    QString getReloadedLoaderIndicatorFullPath();
    int onlyConditionNeeded();
    QVariantMap getRequestsFields(QVariantMap requests, int requestsCount);
    QVariantMap getTypesData();
    QString openElementForm(qint64 objectId, QString typeAlias = QString(), QString nameEntity = QString());
    QString getValueIdByUuid(QString typeUuid, QString inUuid);
    bool lessThenByOrder(QVariantMap type1, QVariantMap type2);
    QVariantMap chooseValue(QString typeUuid);
    QVariantMap chooseValueByNameEntity(QString nameEntity);
    QVariantMap getChooseValueByTypeTableId(DBSerial typeTableId);
    QVariantMap openChooseListParamArray(QString name_entity);
    void setOrderType(QVariant orderType);
    QString SaveReportData_(QString requestsData_, QString paramsData_, QString reportData_, QString usageData_);
    QString SaveReportData(QString requestsData, QString paramsData, QString reportData, QString usageData);
    QString SaveReportData(QVariantMap requestsData, QVariantMap paramsData, QVariantMap reportData,
                           QVariantMap usageData);
    QString testUnics(QString nameValue, QString pseudoNameValue);
    QString showHelpByUrl(QString url);
    QVariantMap selObjectTree(QString startPseudoName, int max);
    QString getBaseData(QString filePath);
    QVariantMap executeQuery(QString query, QString paramsValuesJSON, int isNative = 0);
    QVariantMap getDefaultReportTypeData();
    QVariantMap getQueryMasterData();
    QString runRep(QString reportAlias);
    QVariantMap addFieldFields(QVariantMap inData, QString type_name_short, QString type_id, QString type_table_id,
                               QVariantMap row_path, int depth, int row, QString parentUnits);
    void abortSaving();
    void saveNeeded();
    void runReport();
    void saveReport();
    QString getPagesFolderPath();
    bool showMetaQueryEditor(QString queryStringForEdit);

private slots:
    QVariantMap replaceKeyOnNumber(QMultiMap<QString, QVariant> map);
    // The description of a table for the pages: its names and alias, its
    // module, and its part tables found in the translator ("table_parts",
    // numbered, with "len").
    QVariantMap objectAttribToMap(DBTablePointer dbTable);

private:
    // The query with the page's parameters (their default values) put in,
    // their bound values in binds.
    QString substituteParameterDefaults(const QString &query, const QString &paramsValuesJSON,
                                        QueryBindValueList &binds) const;
    void runScript(const QString &script);
    // Runs a page script and waits (bounded) until it has run.
    bool runScriptAndWait(const QString &script, QVariant *answer = nullptr);
    void findMainDataSource();
    // Makes, refreshes and shows the dialog "QueryConstructDialog" with
    // the query; null when the dialog could not be made.
    ObjectWidget *openMetaQueryEditor(const QString &queryStringForEdit);
    // headline: the box's first line; empty, the report's own failure.
    // rightsHint: the line that the user may lack the right follows it.
    QString failSave(const QString &errorText, DBSerial idBefore, bool ownTransaction,
                     const QString &headline = QString(), bool rightsHint = true);
    // The stamp of the stored report record (the text of its row's xmin,
    // which every write of the row, by anybody, changes); empty when there
    // is no such row. forUpdate locks the row until the transaction ends.
    // usable false: the table's names cannot go into the statement (no
    // stamp to compare); failed: the statement failed.
    QString recordStamp(bool forUpdate, bool *usable, bool *failed);
    // The page works on the stored record as it is now.
    void takeRecordStamp();
    // The save of SaveReportData and SaveReportData_: closingSteps refreshes
    // the list the report came from and emits reportSaved after the commit.
    QString saveFromTexts(const QString &requestsData, const QString &paramsData, const QString &reportData,
                          const QString &usageData, bool closingSteps);
    QString saveReportMaps(const QVariantMap &requestsData, const QVariantMap &paramsData,
                           const QVariantMap &reportData, const QVariantMap &usageData, bool closingSteps);
    // The frame or its form is read-only (a report opened for viewing).
    bool viewOnly() const;
    bool writeRecord(const QVariantMap &reportData, QString *error);
    bool replaceRows(const QString &alias, const QVariantMap &rows, const QList<QPair<QString, QString>> &fields,
                     const QStringList &booleans, QString *error, bool *deleteFailed = nullptr);
    QVariantMap rowMaps(ObjectDataUnit *unit, const QList<QPair<QString, QString>> &keys);
    void putRecordKeys(QVariantMap &answer, ObjectDataUnit *unit);

    QPointer<QFrame> frameWidget;
    QPointer<BaseDataSource> mainDataSource;
    QPointer<QWebChannel> webChannel;
    QPointer<QWebEnginePage> webPage;
    QPointer<QWebEngineView> webView;
    DBSerial reportId = 0;
    // The stamp of the report record as the page read it (or as this
    // frame's last save left it): a save finding another stamp would write
    // over another's change.
    QString readStamp;
    int abortFlag = 0;
    bool initializedOnce = false;
    bool channelRegistered = false;
    bool sourceConnected = false;
    int pageWaitLimit = 20000;
    QVariantMap queryMasterCache;
    reportweb::ObjectTree objectTree;
    std::function<void(const QString &)> scriptSink;
    std::function<QVariant(const QString &)> scriptAnswer;
};

// A web view that tells of a change it takes (the mime data that brought
// it, null when none); the designer frame itself makes none.
class WebEditor : public QWebEngineView
{
    Q_OBJECT

public:
    using QWebEngineView::QWebEngineView;

signals:
    void changed(const QMimeData *mimeData = nullptr);
};

class ReportFrameCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_INTERFACES(ObjectWidgetCreator)

public:
    ReportFrameCreator();

public slots:
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
