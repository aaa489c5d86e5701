#pragma once

#include "advancedtreewidget.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QHash>
#include <QPointer>
#include <QVariantList>
#include <QWidget>

class ComboBoxDelegate;
class LineEditDelegate;
class QTreeWidgetItem;

// The tree of sort rows. A row dragged out and taken as a move by another
// widget (the drop bin) is gone when the drag ends; the tree then reports it.
class CustomTreeWidget : public AdvancedTreeWidget
{
    Q_OBJECT

public:
    explicit CustomTreeWidget(QWidget *parent = nullptr);

signals:
    void trashBoxVisibleChanged(bool isVisible);
    void deleteDroppedItem(QString fieldMetaAlias, QString fieldCaption, QString fieldGroup);
    void dataChanged(bool haveChanges);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

// The editor: an ordered list of fields, each with a direction and a place
// for empty values. Columns: 0 caption, 1 direction text, 2 field meta alias
// (hidden), 3 field group meta alias (hidden).
class SortOrderFrameWidget : public QWidget
{
    Q_OBJECT

public:
    SortOrderFrameWidget(const QVariantList &rows, QWidget *parent = nullptr);

    CustomTreeWidget *getTree() const { return tree; }
    ComboBoxDelegate *getDirectionDelegate() const { return directionDelegate; }
    // The row placed at index (-1: at the end).
    QTreeWidgetItem *addRow(const QString &alias, const QString &caption, const QString &group,
                            const QString &directionText, int index);
    QString directionText(const QString &code) const;
    QString directionCode(const QString &text) const;
    static QStringList directionCodes();

signals:
    void sortItemsCreated(QVariantList itemsList);
    void sortItemsDeleted(QVariantList itemsList);
    void dataChanged(bool haveChanges);
    void trashBoxVisibleChanged(bool isVisible);

public slots:
    void onUpButtonClicked();
    void onDownButtonClicked();
    void onDeleteButtonClicked();
    void updateTreeAfterDelete(QString fieldMetaAlias, QString fieldCaption, QString group);
    void onItemDoubleClicked(QTreeWidgetItem *item, int column);
    void onTreeItemChanged(QTreeWidgetItem *item, int column);
    QVariantMap makeJsonForCreatedItem(QString itemName, QString itemCaption, QString itemGroup);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void swapRows(int first, int second);
    void fitColumns();
    void emitItems(bool created, const QVariantMap &row);

    QVariantList rows;
    QHash<QString, QString> directions;
    QVariantList pendingItems;
    CustomTreeWidget *tree = nullptr;
    LineEditDelegate *captionDelegate = nullptr;
    ComboBoxDelegate *directionDelegate = nullptr;
};

class SortOrderFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit SortOrderFrame(const ObjectPropertyList &properties);
    ~SortOrderFrame() override;

signals:
    void sortItemsCreated(QVariantList itemsList);
    void sortItemsDeleted(QVariantList itemsList);
    void saveAlmostCompleted();
    void sendSortSettings(QVariantList sortSettings);
    void trashBoxVisibleChanged(bool isVisible);

public slots:
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void save();
    void onItemMoveUpClicked();
    void onItemMoveDownClicked();
    void onItemDeleteClicked();

private:
    QPointer<SortOrderFrameWidget> editor;
};

class SortOrderFrameCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.SortOrderFrameCreator" FILE "sortorderframe.json")
    Q_INTERFACES(ObjectWidgetCreator)

public:
    SortOrderFrameCreator();

    // Overrides only: the creator adds no methods of its own.
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
