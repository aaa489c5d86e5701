#pragma once

#include "containers/containercreator.h"
#include "objects/objectwidget.h"

#include "dbserial.h"

#include <QPointer>

class BaseController;
class BaseDataSource;
class BaseTable;
class QAction;
class QGroupBox;
class QToolBar;
class QVBoxLayout;

// The lines of a record inside its form: a captioned frame with the line
// commands over a table of the rows. The generated record forms hold one
// per part table ("partTableWidget", "partFieldEditWidget") and per virtual
// part table ("virtualPartTableWidget", "virtualPartTreeTableWidget"); the
// template gives each its own data source (the rows linked to the record)
// and controller as children.
//
// The widget adds the table to its template as a child named
// "ТаблицаТабличнойЧасти" (unless the template holds a "baseTable") and
// joins it to its data source when the form refreshes it: the table reads
// the rows, a line of "partTableWidget" (which has no line form) is added
// and edited in place in the table, a line stored at once asks for its
// record to be stored first, and a
// part table that keeps its rows in the form ("useitemsbuffer") hands them
// to the record's save, so the record and its lines are written at once.
//
// A virtual part table shows rows of another table; its tree class shows
// them with their hierarchy. Commands: Добавить (Insert), Изменить (Enter),
// Удалить (Delete); a read-only form or a virtual part table only shows.
class ZVMETAGUI_EXPORT PartTableWidget : public ObjectWidget
{
    Q_OBJECT

public:
    explicit PartTableWidget(const ObjectPropertyList &properties = ObjectPropertyList());
    ~PartTableWidget() override;

    // The name of the table the widget adds to its template.
    static QString tableObjectName();

    BaseTable *getTable() const { return table.data(); }
    BaseDataSource *getDataSource() const { return dataSource.data(); }
    QToolBar *getToolBar() const { return toolBar.data(); }
    QAction *getAction(const QString &name) const;
    bool isVirtualPart() const;
    bool isTreePart() const;
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    QString getObjectClassAlias() const override;
    QWidget *getWidget() const override;
    QWidget *getWidgetForChilds() const override;
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    bool isCanAddChild() const override;
    void setObjectTemplate(ObjectBaseTemplate *_objectTemplate) override;
    void refreshWidget() override;
    void destructWidget() override;
    int processKeyPress(int key, int modifiers) override;

    void onAdd();
    // A new line filled from the current one (in place, or the line's form
    // opened as a copy, as the table's edit mode says).
    void onCopy();
    void onEdit();
    void onDelete();
    void updateActions();

private:
    void bindTable();
    void joinRecordController();
    bool inEditor() const;
    bool writable() const;
    // The user's rights to add lines to the part table.
    bool mayAdd() const;
    // Whether the user can complete a new line: false when a required link
    // of the line (the owner's link aside) goes to a table he may not read,
    // so that he could never choose its value.
    bool linesCompletable() const;
    // The table's context menu: the line commands of the bar.
    void showContextMenu(int x, int y);
    // True when a line may be added: the lines go with the record's save,
    // or the record is stored (asked and saved first when it is new).
    bool recordStoredForLines();

    QPointer<QGroupBox> frame;
    QPointer<QToolBar> toolBar;
    QPointer<QWidget> childArea;
    QVBoxLayout *childLayout = nullptr;
    QPointer<BaseTable> table;
    QPointer<BaseDataSource> dataSource;
    QPointer<BaseController> recordController;
    QPointer<BaseDataSource> recordDataSource;
};

ZV_DECLARE_CONTAINER_CREATOR(PartTableWidgetCreator)
ZV_DECLARE_CONTAINER_CREATOR(PartFieldEditWidgetCreator)
ZV_DECLARE_CONTAINER_CREATOR(VirtualPartTableWidgetCreator)
ZV_DECLARE_CONTAINER_CREATOR(VirtualPartTreeTableWidgetCreator)
