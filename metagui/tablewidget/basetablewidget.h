/*
 * Gives scripts a table they fill through slots addressed by row and column. The cell setters work
 * on items through two private lookups, and only setItemText and setItemData make a missing item,
 * so check marks, colours and fonts come after the text. When the current item changes, a private
 * slot reads the record id from the cell and passes it on as signals, checking between them
 * whether a handler moved the row or deleted the component. The creator class at the end builds
 * the component from a property list.
 */
#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include "dbserial.h"

#include <QPointer>
#include <QScriptValue>

class HierarchicalHeaderModel;
class HierarchicalHeaderView;
class QStandardItem;
class QTableWidget;
class QTableWidgetItem;

// The plain table "baseTableWidget" of a form: a QTableWidget that scripts
// fill cell by cell (texts, data by role, check boxes, colours, fonts, a
// drop-down list per cell, a multi-level header), with no data source.
// Data that scripts address by a role number is kept under Qt::UserRole +
// that number; role 0 holds the row's record id, role 40 true makes the
// item unselectable for the signals.
class ZVMETAGUI_EXPORT BaseTableWidget : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseTableWidget(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseTableWidget() override;

    QTableWidget *table() const { return tableWidget.data(); }

signals:
    // Follows itemSelected(objectId, column) with the same arguments, unless a handler of that
    // signal has changed the current row or record.
    void setCurrentObjectId(DBSerial objectId, int column);
    void setSelectedObjectIds(QList<DBSerial> objectIds);
    // Starts the chain; false when there is no current item or it is unselectable.
    void itemSelected(bool isSelected);
    void itemSelected(DBSerial objectId, int column);
    void itemsSelected(QList<DBSerial> objectIds);
    // The row clicked, sent on every click, also when the current item stays the same.
    void itemClicked(int itemRow);
    // Ends the chain and comes also when no record is current.
    void currentItemChanged();

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void clear();
    bool compareItemsRows(QTableWidgetItem *item1, QTableWidgetItem *item2);
    int getRowCount();
    int getColumnCount();
    void setSelectionBehavior(int _tp);
    void setColumns(QStringList _columns);
    void setColunms(QStringList _columns);
    void setHierarchicalColumns(QVariantList _columns);
    void resizeRowsToContents();
    int addRow(bool visible = true);
    int addColumn(bool visible = true);
    void setCheckable(int _row, int _column, bool _checkable);
    void setSelectable(int _row, int _column, bool selectable);
    void setChecked(int _row, int _column, bool _checked);
    bool isChecked(int _row, int _column);
    void setBackground(int _row, int _column, QString _color);
    void setItemFontColor(int _row, int _column, QString _color);
    void setRowFont(int _row, QVariantMap fontPropertiesMap);
    void setColumnFont(int _column, QVariantMap fontPropertiesMap);
    void setItemFont(int _row, int _column, QVariantMap fontPropertiesMap);
    void setBackgroundColored();
    void setItemText(int _row, int _column, QString _text);
    void setItemData(int _row, int _column, int _role, QVariant _data);
    void setItemValues(int _row, int _column, QScriptValue _scriptValue);
    int getCurrentRow();
    int getCurrentColumn();
    void setCurrentRow(int row);
    void setSelectedRow(int row);
    void resetCurrentRow();
    int getSelectedRow();
    QVariant getItemData(int _row, int _column, int _role);
    QString getItemText(int _row, int _column);
    void setColumnWidth(int _column, int _width);
    void setRowHeight(int _row, int _height);
    void resizeColumnsToContents();
    void adjustColumnsWidth(int _width);
    int insertRow(int _idx);
    int insertColumn(int _idx);
    void removeRow(int _row);
    void removeColumn(int _column);
    void setRowVisible(int _row, bool visible);
    bool isVisibleRow(int _row);
    int getItemRowByIdAndColumn(QVariant itemId, int _column = 0);
    void stretchSection(int column);
    void setToolTip(int _row, int _column, QString _toolTip);

private slots:
    bool itemIsSelected(QTableWidgetItem *item);
    void onTableWidgetCurrentItemChanged(QTableWidgetItem *current, QTableWidgetItem *previous);
    void onItemClicked(QTableWidgetItem *item);

private:
    // Looks without making anything; itemOrNew is its counterpart that fills an empty cell.
    QTableWidgetItem *existingItem(int row, int column) const;
    QTableWidgetItem *itemOrNew(int row, int column);
    QStandardItem *headerItem(const QVariantMap &column, int &leafCount);

    // A guarded pointer because the table can be deleted from outside; the methods test it before
    // they use the table.
    QPointer<QTableWidget> tableWidget;
    bool useStretchLastSection = false;
    // Null until the first setHierarchicalColumns, which makes the header and its model with the
    // table as parent.
    HierarchicalHeaderView *headerView = nullptr;
    HierarchicalHeaderModel *headerModel = nullptr;
};

// The factory of the component; the .cpp registers it when the module is loaded.
class ZVMETAGUI_EXPORT BaseTableWidgetCreator : public ObjectWidgetCreator
{
    Q_OBJECT

public:
    BaseTableWidgetCreator();

public slots:
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
