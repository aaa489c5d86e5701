/*
 * Declares a widget that keeps its working state in tree items and two sets of module ids, apart
 * from the filter it was given. The filter changes only on accept and reset, so until then
 * getCurrentFilter returns the one in force, not the marks on screen.
 */
#pragma once

#include "zvdashboard_global.h"

#include "modulefilter.h"

#include <QModelIndex>
#include <QSet>
#include <QStringList>
#include <QWidget>

class QTreeWidgetItem;

// Chooses modules and metabase objects with check boxes and hands the
// choice over as a module filter: accept builds a new filter, cancel
// (Escape, Back) returns the current one, reset returns none.
class ZVDASHBOARD_EXPORT ModuleDiagramFilterWidget : public QWidget
{
    Q_OBJECT

public:
    enum ReturnStatus { ReturnAccept = 1, ReturnCancel = 0, ReturnReset = -1 };
    // Data roles of column 0, written while the tree is built and read back when clicks are
    // handled and the filter is made.
    enum Roles {
        KindRole = Qt::UserRole,
        ObjectIdRole,
        ParentPurposeRole,
        PurposeRole,
        ModuleIdRole,
        // False, or not set, on a row without objects; createFilterForItem then gives a childless
        // node a placeholder.
        HasObjectsRole
    };
    // Children take the kind of their folder, except for the "Все" row, which has its own.
    enum Kinds { ModulesKind = 1, ComponentsKind = 2, AllItemKind = 3 };

    // withAllItems adds a "Все" row to each component folder, and a moduleId of 0 means no
    // starting module.
    ModuleDiagramFilterWidget(bool withAllItems, const QString &windowTitle, const QString &acceptText,
                              QSharedPointer<ModuleFilter> filter = QSharedPointer<ModuleFilter>(),
                              quint64 moduleId = 0, QWidget *parent = nullptr,
                              const QStringList &componentPurposes = QStringList());
    ~ModuleDiagramFilterWidget() override;

    // Null if no filter was given, and after a reset.
    QSharedPointer<ModuleFilter> getCurrentFilter() const { return filter; }
    void showResetButton();
    // This and the two getters below return null before the first show; buildTree replaces the
    // items, so the pointers don't outlast it.
    QTreeWidgetItem *modules() const { return modulesRoot; }
    QTreeWidgetItem *components() const { return componentsRoot; }
    QTreeWidgetItem *serviceComponents() const { return serviceComponentsRoot; }

signals:
    // The status type is written with its class so that the signature matches the registered type
    // name.
    void applyDiagramFilter(QSharedPointer<ModuleFilter> _filter, ModuleDiagramFilterWidget::ReturnStatus _code);

public slots:
    void on_treeViewClicked(QModelIndex _modelIndex);
    void on_pbCancel_clicked();
    void on_pbAccept_clicked();
    void on_pbReset_clicked();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Ui;
    void buildTree();
    void buildComponentsList();
    void createItemsForTypeObjects(const QString &objectPurpose, const QString &folderPurpose, QTreeWidgetItem *branch);
    void createItemsForTypeObjectsChild(const QString &objectPurpose, const QString &folderPurpose,
                                        QTreeWidgetItem *folder);
    void updateModuleList();
    bool isObjectChecked(const QString &folderPurpose, const QString &objectPurpose, quint64 objectId,
                         quint64 moduleId) const;
    QSharedPointer<ModuleComponentFilter> getFilter(const QString &folderPurpose) const;
    void buildFilter();
    QSharedPointer<ModuleComponentFilter> createFilterForItem(QTreeWidgetItem *item,
                                                              QSharedPointer<ModuleComponentFilter> parentNode,
                                                              bool &allChecked);
    void setChecked(QTreeWidgetItem *item, Qt::CheckState state);
    void setParentChecked(QTreeWidgetItem *item);
    void removeItem(QTreeWidgetItem *item);
    void removeItemsChild(QTreeWidgetItem *item);

    Ui *ui;
    // The three branch rows belong to the tree widget.
    QTreeWidgetItem *componentsRoot = nullptr;
    QTreeWidgetItem *modulesRoot = nullptr;
    QTreeWidgetItem *serviceComponentsRoot = nullptr;
    // Ids of the modules whose objects get rows in the component branches.
    QSet<quint64> selectedModules;
    // Modules ticked since the last accept, cancel or reset; their objects appear checked even if
    // the filter leaves them out.
    QSet<quint64> newlyCheckedModules;
    bool withAllItems;
    // Object purposes allowed as folders; empty allows all.
    QStringList componentPurposes;
    QSharedPointer<ModuleFilter> filter;
};

// Stands after the class because the enum must be declared first; qRegisterMetaType in the
// constructor depends on it.
Q_DECLARE_METATYPE(ModuleDiagramFilterWidget::ReturnStatus)
