#pragma once

#include "dbserial.h"
#include "fieldinfo.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QCursor>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

class QFrame;
class QMimeData;
class QMouseEvent;
class QVBoxLayout;

// The work area in which a user composes a table's filter as a tree:
// condition blocks ("conditionBlockFrame") holding filter elements
// ("filterFrame", one condition on one field each) and further blocks.
// Fields dragged in from the form's field panel become elements; elements
// are moved with the mouse and thrown away on a drop bin. The frame reads
// each element's condition, combines the conditions by the blocks'
// operators, checks each against the database and sends the filter on; it
// also keeps named filters of the user. The plug-ins of the blocks and
// elements are reached by object class only.
class FilterEditorFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit FilterEditorFrame(const ObjectPropertyList &properties);
    ~FilterEditorFrame() override;

    // The condition that limits the offered saved filters to the user's own
    // ones for the table: a meta-query condition in which the table name is
    // a quoted literal (LIKE wildcards escaped).
    static QString savedFiltersCondition(const QString &filtersTableName, quint64 userId);
    // Composes one of the texts "cmSQL", "cpSQL" or "cshow" of a block.
    static QString composeText(const QVariantList &children, const QString &word, const QString &key);
    static QString operatorWord(const QString &operatorName, const QString &key);

    ObjectWidget *elementOfWidget(QObject *widget) const;
    ObjectWidget *parentBlockOf(ObjectWidget *element) const;
    QList<ObjectWidgetPointer> childElementsOf(ObjectWidget *block) const;

signals:
    void saveAlmostCompleted();
    void sendFilters(QVariantList filters);
    void changeTrashBoxVisible(bool isVisible);
    void mouseReleaseOnTrashBox();
    void enterOnTrashBox();
    void leaveFromTrashBox();
    void removeChildFilterElement(ObjectWidget *childFilterElement);
    void replaceOnDragFrame(ObjectWidget *childElement, QWidget *dragWidget);
    void changeFilterElementDragPillowLabelCursor(ObjectWidget *filterElement, QCursor cursor);
    void filterFrameDataChanged(QString fieldMetaAliasPropertyName);
    void afterExpandLinkField(FieldInfo linkFieldFieldInfo, QVariantMap linkFieldTreeItemData);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void addChildWidget(QWidget *childWidget) { addChildWidget(childWidget, nullptr); }
    QList<ObjectBasePointer> getChildObjects() const override;
    QVariantList getFilters();
    QVariantList getUserFilters();
    void on_beforeDeleteFilterElement(ObjectWidget *filterElementForDelete);
    void on_filterElementDeleted(ObjectWidget *deletedFilterElement);
    void on_mouseReleaseOnTrashBox();
    void on_enterOnTrashBox();
    void on_leaveFromTrashBox();
    void on_addNewFilterElement(QObject *sourceObject, QEvent *event);
    void on_moveFilterElement(QObject *obj, QEvent *event);
    void on_filterElementMousePressEvent(QMouseEvent *mouseEvent, ObjectWidget *pressedFilterElement);
    void on_filterElementMouseMoveEvent(QPoint mouseCursorPos, ObjectWidget *currentFilterElement);
    void on_filterElementMouseReleaseEvent();
    // Ends a drag going on by putting the dragged element back where it was
    // lifted from (a release outside the tree, a new press, a save while
    // the drag goes on): no element is ever left out of the tree.
    void putBackDraggedElement();
    bool save();
    void filterEditorFrameDataChanged(bool haveChanges);
    void on_removeFiltersButton_clicked();
    void on_saveFiltersButton_clicked();
    void on_loadFiltersButton_clicked();
    void loadFilters(DBSerial settingId);
    QStringList checkMetaSQLCorrect(ObjectWidget *filterElement);
    void addFilterElementFromData(QVariantMap mimeData);
    void afterExpandFilterEditorTreeItem(QVariantMap treeItemData);
    void onAddNewFieldInfoList(QList<FieldInfo> fieldInfoList);
    // Gives the current condition (the one the user last worked in, else
    // the last one added) the value of a project option; false when there
    // is no such condition or it does not take the option.
    bool applyOptionToCurrentElement(QString optionName);

    // The main block, whether a mouse drag is going on, and the condition
    // that the load button offers the saved filters by (for the hosting
    // form's scripts and the tests).
    ObjectWidget *getMainBlock() const { return mainBlock.data(); }
    bool isDragging() const { return dragging; }
    QString getSavedFiltersCondition() const;
    // Saves the user's part of the filter under a name; false when the name
    // is empty or already used (the user is told). The save button asks for
    // the name and comes here.
    bool saveUserFiltersAs(const QString &name);

private:
    // ---- elements (filtereditorframe_elements.cpp) ----
    ObjectWidget *createConditionBlock(const QString &operatorName, const QString &caption,
                                       const QString &blockObjectName, bool deletable, bool movable,
                                       bool acceptsDrops);
    ObjectWidget *createFilterElement(const FieldInfo &fieldInfo, bool fromDictPart, bool arbitrary,
                                      const QString &fieldMetaAlias, const QString &tableMetaAlias,
                                      const QString &dictPartMetaAlias, const QString &virtualPartTableMetaAlias,
                                      bool active, bool editable, bool prefilled, const QString &filterUuid,
                                      const QString &currentFilterOperatorAlias, const QVariant &filterFormatContent,
                                      bool notForSaveInDB);
    bool isBlock(const ObjectWidget *element) const;
    bool isFilterElement(const ObjectWidget *element) const;
    void styleWidget(QWidget *widget) const;
    void setHintVisible(bool visible);
    void releaseElement(ObjectWidget *element);
    QVariantMap dataMapOfDrag(const QMimeData *mimeData) const;

    // ---- data (filtereditorframe_data.cpp) ----
    QVariantMap blockData(ObjectWidget *block);
    QVariantMap elementData(ObjectWidget *element) const;
    FieldInfo fieldInfoForData(const QVariantMap &data) const;
    ObjectWidget *elementFromData(ObjectWidget *target, const QVariantMap &data, bool restoring);
    ObjectWidget *blockFromData(ObjectWidget *target, const QVariantMap &data, bool restoring);
    void entryFromData(ObjectWidget *target, const QVariantMap &data, bool restoring);
    void restoreChildList(ObjectWidget *target, const QVariantList &list);
    bool isFromDictPart(const QString &dictPartMetaAlias) const;

    // ---- user filters (filtereditorframe_user.cpp) ----
    void clearUserPart();

    // ---- mouse (filtereditorframe_mouse.cpp) ----
    ObjectWidget *elementAt(const QPoint &globalPoint, ObjectWidget *start) const;
    QWidget *registeredWidgetAt(const QPoint &globalPoint, QObject *object, bool *titleFlag) const;
    void makeDragPlaceholder();
    void deleteDragPlaceholder();
    // After a release outside the tree: the drag that the drop bin did not
    // take is put back.
    Q_INVOKABLE void endDragOutsideTree();

    QPointer<QFrame> mainFrame;
    QPointer<QVBoxLayout> mainLayout;
    QVariantList savedFilters;
    QList<FieldInfo> allFields;
    QString filtersTableName;
    QString tableMetaAlias;
    QString tableTypeMetaAlias;
    QString countMetaQueryStr;
    QStringList joinedPartTables;
    bool quickFiltersMode = false;
    QPointer<QWidget> rootWidget;
    QPointer<QWidget> mainBlockWidget;
    ObjectWidgetPointer mainBlock;
    ObjectWidgetPointer hintLabel;
    QString hintText;
    QMap<QWidget *, ObjectWidgetPointer> registry;
    QPoint hotSpot;
    bool dragging = false;
    QPointer<QFrame> dragFrame;
    ObjectWidgetPointer draggedElement;
    // Where the dragged element was lifted from: its block and its place
    // in the block's layout.
    ObjectWidgetPointer dragOrigin;
    int dragOriginIndex = -1;
    ObjectWidgetPointer currentElement;
};

class FilterEditorFrameCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.FilterEditorFrameCreator" FILE "filtereditorframe.json")
    Q_INTERFACES(ObjectWidgetCreator)

public:
    FilterEditorFrameCreator();

    // Overrides only: the creator adds no methods of its own.
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
