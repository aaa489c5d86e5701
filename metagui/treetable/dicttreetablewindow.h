#pragma once

#include "table/dicttablewindow.h"

#include <QPointer>

class BaseController;
class BaseGroupsTree;
class QActionGroup;
class QSplitter;

// The list window of a hierarchical dictionary ("dictTreeTableWindow"): the
// dictionary's list window with its groups tree beside the table. The tree
// has a data source of its own (the same dictionary as the list's); the
// form's controller joins the two, so that choosing a group restricts the
// list to the group's records.
//
// The command bar adds the four view modes of the form (the controller keeps
// the chosen one in the user's settings; the window loads the list the mode
// asks for):
//   "Дерево и список"       tree and list (explorer view),
//   "Список"                the list alone (tree hidden),
//   "Иерархия"              the tree alone with the records (list hidden),
//   "Иерархический список"  one list with the hierarchy in it: the level of
//                           a group, the groups above it standing over its
//                           rows (the table's tree mode); activating a group
//                           goes down into it, a group above goes up.
// In "Иерархия" the record commands (add, edit, view, delete, move) act on the
// record chosen in the tree, a new record going into its group; a double
// click or Enter on a record of the tree opens it. In a selection or move
// form the choice is the tree's record or group when the tree has the
// focus (always in "Иерархия"), else the list's current record.
class ZVMETAGUI_EXPORT DictTreeTableWindow : public DictTableWindow
{
    Q_OBJECT

public:
    explicit DictTreeTableWindow(const ObjectPropertyList &properties = ObjectPropertyList());
    ~DictTreeTableWindow() override;

    // The names of the tree and of its data source the window adds.
    static QString treeObjectName();
    static QString treeDataSourceObjectName();

    BaseGroupsTree *getGroupsTree() const { return groupsTree.data(); }
    BaseDataSource *getTreeDataSource() const { return treeDataSource.data(); }
    BaseController *getController() const { return controller.data(); }
    QSplitter *getSplitter() const { return splitter.data(); }

public slots:
    QString getObjectClassAlias() const override;
    void setObjectTemplate(ObjectBaseTemplate *_objectTemplate) override;
    void refreshWidget() override;

    void setExplorerMode();
    void setListMode();
    void setHierarchyMode();
    void setHierarchicalListMode();
    // The hierarchical list shows the level of this group (0: the top).
    void showListGroup(DBSerial groupId);
    // The record the commands act on: the tree's in the hierarchy mode.
    DBSerial getCurrentObjectId() const;
    void addRecord();
    void copyRecord();
    void editRecord();
    void viewRecord();
    void deleteRecord();
    void moveRecords();
    int processKeyPress(int key, int modifiers) override;

protected:
    DBSerial chosenObjectId() const override;
    // The tree follows into the group (the list shows its records).
    void openGroup(DBSerial groupId) override;

private:
    // A record of the tree activated (double click, Enter): opened, or the
    // choice of a selection form.
    void treeRecordActivated(DBSerial objectId, bool readOnly);
    bool treeHasFocus() const;
    bool inHierarchyMode() const;
    void reloadList();
    void showTreeGroup();
    void routeRecordActions();
    void updateRecordActions();
    void bindTree();
    void buildModeActions();
    void placeInSplitter();
    void updateModeActions();

    QPointer<BaseGroupsTree> groupsTree;
    QPointer<BaseDataSource> treeDataSource;
    QPointer<BaseController> controller;
    QPointer<QSplitter> splitter;
    QPointer<QActionGroup> modeActions;
};

ZV_DECLARE_CONTAINER_CREATOR(DictTreeTableWindowCreator)
