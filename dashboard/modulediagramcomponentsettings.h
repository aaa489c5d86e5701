/*
 * Declares a panel whose state lives in its tree: fillData fills it, the slots change it, and
 * getSettings reads it back when applySettings is due.
 */
#pragma once

#include "zvdashboard_global.h"

#include "modulediagram.h"
#include "modulefilter.h"
#include "objecthelper.h"

#include <QModelIndex>
#include <QWidget>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The display-settings panel of the module diagram: the object kinds of a
// module filter as a checkable tree with their fill colour and layout;
// "Применить" emits the settings for the diagram.
class ZVDASHBOARD_EXPORT ModuleDiagramComponentSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ModuleDiagramComponentSettingsWidget(QWidget *parent = nullptr);
    ~ModuleDiagramComponentSettingsWidget() override;

    void fillData(QSharedPointer<ModuleFilter> filter);
    // Returns the entry of the item followed by those of all its descendants.
    QList<ModuleDiagramItemSettings> getSettings(QTreeWidgetItem *item) const;
    QTreeWidget *tree() const;
    // Null until the first fillData; each later fillData deletes the item and makes another, so
    // don't keep the pointer across calls.
    QTreeWidgetItem *root() const { return rootItem; }

signals:
    // _settings leaves out the root row, whose entry comes as _default.
    void applySettings(const QList<ModuleDiagramItemSettings> &_settings, const ModuleDiagramItemSettings &_default);

public slots:
    void on_pbAcceptClicked();
    void on_treeViewClicked(QModelIndex _modelIndex);
    void on_itemDataChanged(const QModelIndex &_index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void addComponents(QTreeWidgetItem *parent, const ObjectHelper::ObjectInfo &object, int depth);
    void setItemsColor(QTreeWidgetItem *item, const QColor &color);
    void setItemsFormer(QTreeWidgetItem *item, const QString &name, const QString &key);
    void setChecked(QTreeWidgetItem *item, bool checked);
    void setParentChecked(QTreeWidgetItem *item);

private:
    struct Ui;
    QTreeWidgetItem *newItem(QTreeWidgetItem *parent, const QString &caption, const QString &purpose) const;

    // Created in the constructor and deleted in the destructor.
    Ui *ui;
    QSharedPointer<ModuleFilter> filter;
    // Owned by the tree widget.
    QTreeWidgetItem *rootItem = nullptr;
    // Given, like the two defaults below, to each new row by newItem.
    QColor defaultColor{135, 206, 250};
    QString defaultFormerType;
    QString defaultFormerName;
};
