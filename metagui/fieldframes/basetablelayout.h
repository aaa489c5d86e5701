#pragma once

#include "containers/baselayouts.h"
#include "containers/containercreator.h"

#include "fieldinfo.h"
#include "hierarchicalheader.h"
#include "hierarchicaltable.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QSharedPointer>

class ObjectLayoutPositionProperty;
class QStandardItem;

// Shows its children as the cells of a read-only table under a multi-level
// header made of its header-label children, each child placed by its
// "layoutPosition". Opened in the form template editor it is a plain grid
// layout, so that the designer moves the children on a grid.
class ZVMETAGUI_EXPORT BaseTableLayout : public BaseGridLayout
{
    Q_OBJECT

public:
    explicit BaseTableLayout(const ObjectPropertyList &properties);
    ~BaseTableLayout() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    bool isTemplateEditorMode() const { return templateEditor; }
    HierarchicalTableWidget *getTableWidget() const { return tableWidget.data(); }
    HierarchicalHeaderModel *getHeaderModel() const { return headerModel.data(); }
    int getHeaderRowCount() const { return headerRows; }
    bool isBuilt() const { return built; }

    // The item data roles of a header item.
    static constexpr int RowRole = Qt::UserRole + 90;
    static constexpr int RowSpanRole = Qt::UserRole + 91;
    static constexpr int ColumnRole = Qt::UserRole + 100;
    static constexpr int ColumnSpanRole = Qt::UserRole + 101;

signals:
    void fieldChanged(QString fieldMetaAlias);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QLayout *getLayout() const override;
    void refreshWidget() override;
    void showFocus(bool haveFocus, ObjectWidget *previousFocusObjectWidget) override;
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void addChildWidget(QWidget *childWidget) { addChildWidget(childWidget, nullptr); }
    QMap<QString, QString> getTransformationClasses() const override;
    void adjustRows();

private slots:
    void resized();
    void updateField(FieldInfo fieldInfo);

private:
    using Position = QSharedPointer<ObjectLayoutPositionProperty>;

    void buildTable();
    static QStandardItem *findParentItem(QStandardItem *item, const QList<QStandardItem *> &candidates);
    int columnCount() const;

    bool templateEditor = false;
    QPointer<HierarchicalTableWidget> tableWidget;
    QPointer<HierarchicalHeaderView> headerView;
    QPointer<HierarchicalHeaderModel> headerModel;
    // In the order the children came (two children at one position: the
    // later one wins).
    QList<QPair<Position, QPointer<ObjectWidget>>> headerLabels;
    QList<QPair<Position, QPointer<QWidget>>> cellWidgets;
    int headerRows = 0;
    bool built = false;
};

ZV_DECLARE_CONTAINER_CREATOR(BaseTableLayoutCreator)
