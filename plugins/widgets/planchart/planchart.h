#pragma once

// The form object "planChart": the records of a plan as a Gantt chart on
// the engine of zvdashboard. Two feeds fill it: a list of plan records
// (loadItemsFromSource, loadConstraitsSource) or the items of a form data
// source (initialized, showItems). Moved bars are written into the
// dictionary named by the settings; relations drawn or removed become rows
// of the relation table. All display settings come from the JSON property
// "jsonPropertiesDiagramm".

#include "planchartrules.h"

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"
#include "objectdataunit.h"
#include "objectitem.h"
#include "dbserial.h"

#include "ganttconstraint.h"
#include "ganttview.h"

#include <QModelIndex>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QVariantMap>

class QFrame;
class QPrinter;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace KDGantt {
class DateTimeGrid;
class GraphicsItem;
class View;
} // namespace KDGantt

class PlanChart : public ObjectWidget
{
    Q_OBJECT

public:
    explicit PlanChart(const ObjectPropertyList &properties);
    ~PlanChart() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // For the tests and the scripts' helpers.
    QStandardItemModel *itemModel() const { return model; }
    KDGantt::View *ganttView() const { return view; }
    KDGantt::DateTimeGrid *timeGrid() const { return grid; }
    KDGantt::ConstraintModel *relationModel() const { return constraintModel; }
    QVariantMap settings() const { return settingsMap; }
    bool isLoading() const { return loading; }
    // Records left out of the last load because their parent chain loops.
    QList<qint64> loopedRecords() const { return looped; }

signals:
    void saveObjectItem(ObjectItemSharedPointer objectItem, bool fillObjectItemHiddenAndSystemFieldsBeforeSave,
                        bool fillObjectItemServiceFieldsBeforeSave);
    void setCurrentObjectIdGantt(DBSerial objectId, int column);
    void refresh();
    void scroll(int startPos, int endPos);
    void refreshTable();
    void itemPressed();
    void activateOpenBtn();
    void deactivateOpenBtn();
    void fillUpperGroupTimes(int startGroupId);
    void wheelUp();
    void wheelDown();
    void treeItemClicked();
    void treeItemDoubleClicked();

public slots:
    void setNeedUpdateItemsFlaq(bool flaqValue);
    bool getNeedUpdateItemsFlaq();

    QString getObjectClassAlias() const override;
    void initGrid();
    void initModel();
    void initConstraintModel();
    void setProperties(const ObjectPropertyList &_properties) override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;

    void onItemModelChanged(QStandardItem *item);
    void onItemEndChanged();

    void slotPressItem(KDGantt::GraphicsItem *item);
    void slotPressTree(QModelIndex index1);
    void slotDoublePressTree(QModelIndex index2);
    int setScaleType(QString editorFrameName);
    void zoomIn();
    void zoomOut();
    void zoomFit();
    void AddFakt(int bAdd);
    void AddPlane(int bAdd);
    void onSetCurrentObjectId(DBSerial objectId, int column);
    void resized();

    void initialized(QString dataPurpose, QVariantMap params);
    void showItems(QVariantList items);
    void loadItemsFromSource(QVariantList sourceList);
    void loadConstraitsSource(QVariantList linksSourceList);

    void slotConstraintItemAdded(KDGantt::Constraint cons);
    void slotConstraintItemRemoved(KDGantt::Constraint cons);
    void slotConstraintItemUpdate(KDGantt::Constraint cons);

    int getRowById(int Id);
    QModelIndex addEntry(QModelIndex &parentIndex, int nType, planchart::DataModel strcData);
    QDateTime getDateTimeFromModel(QModelIndex idxParent = QModelIndex());
    QDateTime getEndDateTimeFromModel(QModelIndex idxParent = QModelIndex());
    void setReadOnly(QModelIndex index, bool readOnly);
    QModelIndex getParentItem(QModelIndex index);
    QModelIndex getIndexItem(DBSerial id);
    QModelIndex getIndexItemChild(QModelIndex idxParent, DBSerial Id);

    void scrollVertical(int endPos);
    void printPreview(QPrinter *printer);
    // Draws the chart's pages onto printer; false when nothing was drawn.
    bool drawChart(QPrinter *printer);
    void priveiwDiagramm();
    void addChildItem(int itemId, QVariantList sourceMap, QModelIndex index);
    int getCurrentItemFromModel();
    void setCurrentItemForModel(QVariant indexId);
    int getHorScrollPos();
    void setHorScrollPos(int pos);
    int getVerScrollPos();
    void setVerScrollPos(int pos);
    void horisontalBarValueChanged(int value);
    void scrollToTime(QDateTime time);
    void disconItemChangedSignal();
    void conItemChangedSignal();

    // The record-list load as scripts call it: the list and the relation
    // records in one go.
    void loadPlan(QVariantList sourceList, QVariantList linksSourceList);
    // The scale of a label ("Авто", "Минута", ..., "Год") as setScaleType
    // sets it from a field editor's value: the scale code, or -1.
    int setScaleLabel(QString label);

private:
    QString setting(const char *key) const;
    QVariantList settingList(const char *key) const;
    void addChildren(qint64 itemId, const QVariantList &records, QStandardItem *parentItem);
    void addRecord(const QVariantMap &record, const QVariantList &records, QStandardItem *parentItem);
    int rowWidth() const;
    QList<QStandardItem *> makeRow(int nType, const planchart::DataModel &strcData);
    QModelIndex insertRow(QStandardItem *parentItem, const QList<QStandardItem *> &items);
    qint64 rowId(const QModelIndex &index) const;
    // The relation table's unit and field names, or null (with names empty).
    ObjectDataUnit *relationUnit(QStringList &names) const;
    QList<quint64> relationRecords(ObjectDataUnit *unit, const QStringList &names, qint64 startId, qint64 endId);
    QList<FieldInfo> relationFields(ObjectDataUnit *unit, const QStringList &names,
                                    const KDGantt::Constraint &cons, qint64 startId, qint64 endId);
    void restoreRowDates(const QModelIndex &row);
    void expandTree();

    QPointer<QFrame> frame;
    QStandardItemModel *model = nullptr;
    KDGantt::DateTimeGrid *grid = nullptr;
    QPointer<KDGantt::View> view;
    QTreeView *treeView = nullptr;
    QPointer<KDGantt::ConstraintModel> constraintModel;
    QVariantMap settingsMap;
    QVariantList sourceList;
    QStringList fieldAliases;
    QList<ObjectDataUnit::DataItem> dataItems;
    bool equalForms = false;
    bool loading = false;
    // Depth of the chart's own signals being reported from a user's event
    // (a handler may delete the chart then; see the destructor).
    int signalsReported = 0;
    template<typename... Args>
    void report(void (PlanChart::*signal)(Args...), Args... args);
    bool needUpdate = true;
    bool itemChangedLinked = false;
    bool writingBack = false;
    // The ids on the path of the depth-first build (parent loops).
    QSet<qint64> buildPath;
    // The records of each parent id during a load (indexes into sourceList).
    QHash<qint64, QList<int>> childrenOf;
    bool childrenIndexed = false;
    QList<qint64> looped;
};

class PlanChartCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ObjectWidgetCreator_iid FILE "planchart.json")
    Q_INTERFACES(ObjectWidgetCreator)

public:
    PlanChartCreator();

public slots:
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectIconName() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
