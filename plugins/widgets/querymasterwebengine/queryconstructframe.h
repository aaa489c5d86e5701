#pragma once

#include "dbserial.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"
#include "reportwebservices.h"

#include <QPointer>
#include <QVariantMap>

class QFrame;
class QVBoxLayout;
#include <QWebEnginePage>
class QWebEngineView;

// The meta-query constructor: a form object that shows the page
// "/pages/webengine/queryMaster.html" of the platform storage and is its
// web-channel object "QT". The page opens the query of the property
// "metaQueryStr" (getCurrentReportValue), composes a query from the
// metabase's tables, fields and types, tries it out, takes it apart
// (structureQuery) and hands the accepted text back through saveValue,
// which raises acceptSignal and closeSignal: the dialog component
// "QueryConstructDialog" that holds the frame passes the query on. With the
// property "onlyConditionNeeded" true (the condition editor's) the text is
// a condition: it is checked, tried out and accepted as the where part of
// a query over the tables it names ("Склады.Наименование != ''" reads
// SELECT Склады.Код AS Код FROM Склады AS Склады WHERE (…)), as a list's free
// filter applies it, and handed on as it is.
class QueryConstructFrame : public ObjectWidget
{
    Q_OBJECT

public:
    // withPage false makes the frame without its web view and page.
    explicit QueryConstructFrame(const ObjectPropertyList &properties, bool withPage = true);
    ~QueryConstructFrame() override;

    QWebEnginePage *page() const { return webPage; }

signals:
    void acceptSignal(QString returnQuery);
    void closeSignal();

protected slots:
    void setProperties(const ObjectPropertyList &_properties) override;
    void setParentWidget(QWidget *widget) override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;

public slots:
    QString isQTMode();
    QString getCurrentReportValue();
    int onlyConditionNeeded();
    QString getSaveQuery();
    QVariantMap getQueryMasterData();
    QVariantMap selObjectTree(QString startPseudoName, int max);
    QVariantMap addFieldFields(QVariantMap inData, QString parent_type_name_short, QString parent_type_id,
                               QString parent_type_table_id, QVariantMap row_path, int depth, int parent_row,
                               QString parentUnits);
    QVariantMap getTypesData();
    QVariantMap chooseValue(QString typeUuid);
    QString getValueIdByUuid(QString typeUuid, QString inUuid);
    QVariantMap getChooseValueByTypeTableId(DBSerial typeTableId);
    bool lessThenByOrder(QVariantMap type1, QVariantMap type2);
    QVariantMap executeQuery(QString query, QString paramsValuesJSON);
    QVariantMap structureQuery(QString query);
    QString saveValue(QString query, QString condition);
    QString getPagesFolderPath();
    QString showHelpByUrl(QString url);

private slots:
    QVariantMap objectAttribToMap(ObjectHelper::ObjectInfo tableObjectInfo, QString tableType);

private:
    QPointer<QFrame> frameWidget;
    QPointer<QWebEngineView> webView;
    QPointer<QWebEnginePage> webPage;
    // The query the text stands for: itself, or in the condition mode the
    // query whose where part it is; refused says why none can be made.
    QString queryOf(const QString &text, QString *refused) const;
    // The text the language does not take, said for a condition or a query.
    QString textError(const QString &text) const;
    void readConditionMode(const ObjectPropertyList &properties, bool targeted);

    QString currentReportValue = QStringLiteral("");
    QString saveQuery;
    bool conditionMode = false;
    reportweb::ObjectTree objectTree;
};

class QueryConstructFrameCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_INTERFACES(ObjectWidgetCreator)

public:
    QueryConstructFrameCreator();

public slots:
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectIconName() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
