#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectdatasource.h"
#include "objects/objectwidget.h"

#include "advancedlineedit.h"
#include "datasource/basedatasource.h"
#include "dbserial.h"
#include "fieldinfo.h"
#include "querybindvalue.h"

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class BaseToolButton;
class QMenu;
class QToolButton;

// One entry of the form's undo list: what a data source changed.
struct DataChange
{
    QPointer<BaseDataSource> dataSource;
    QString caption;
    QVariantMap oldData;
    QVariantMap newData;
};

// The controller of a form: the object of class "baseController" beside the
// form's data sources and visual components. It keeps the state of the form
// as a whole (loading, read-only, changed, edit mode, the feature flags that
// show and enable the components), starts the form when its objects exist,
// follows the main data source, saves, closes and routes the keyboard.
// A controller that names a main controller passes nearly every slot on to
// the top of that chain.
class ZVMETAGUI_EXPORT BaseController : public ObjectController
{
    Q_OBJECT

public:
    explicit BaseController(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseController() override;

    // The controller a slot of a subordinate acts on (never null).
    BaseController *topController();
    const BaseController *topController() const;
    BaseController *getMainController() const { return mainController.data(); }
    BaseDataSource *getMainDataSource() const { return mainDataSource.data(); }
    ObjectWidget *getRootWidget() const { return rootWidget.data(); }
    QMap<QString, bool> getFeaturesMap() const { return topController()->featuresMap; }
    QDateTime getVersionDateTime() const { return topController()->versionDateTime; }
    // The form was opened to pick a record for a field or a group to move
    // records into (set when the controller runs).
    bool isSelectMode() const { return topController()->selectMode; }
    bool isMultipleSelect() const { return topController()->multipleSelect; }
    bool isMoveForm() const
    {
        return topController()->movingObjectId != 0 || !topController()->movingObjectIds.isEmpty();
    }
    // A list window reads its rows right after the form's initialization:
    // while held, the record version the initialization reads (the first
    // row's) waits, and is read from those rows when the hold ends.
    void holdVersionRead(bool hold);

signals:
    void executed();
    void showHelpSignal();
    void setDataChanged(bool haveChanges);
    void select(QStringList _whereConditions, QList<QueryBindValue> _bindValues, QStringList _sortOrders,
                QStringList _fieldTypes, QString _senderName);
    void refresh();
    void showSelectControls(bool isVisible);
    void showSelectMoveControls(bool isVisible);
    void showMultiSelectionControls(bool isCanSelectable);
    void showEditMode(QString editMode);
    void showViewMode(QString viewMode);
    void hideTree(bool isHidden);
    void hideList(bool isHidden);
    void hideNone(bool isHidden);
    void showHierarchicalList(bool isShow);
    void setCurrentObjectId(DBSerial objectId, int column);
    void setSelectedObjectIds(QList<DBSerial> objectIds);
    void showCurrentObjectId();
    void setCurrentGroupId(DBSerial groupId);
    void showCurrentGroupId();
    void setCurrentObjectIdInTree(DBSerial objectId, int column);
    void showCurrentObjectIdInTree();
    void setingListHiddenModeStarted();
    void setingListHiddenModeFinished();
    void setListObjectId(DBSerial objectId, int column);
    void moveToGroup(DBSerial objectId, DBSerial groupId);
    void moveItemsToGroup(QList<DBSerial> objectIds, DBSerial groupId);
    void moveToRoot(DBSerial objectId);
    void moveItemsToRoot(QList<DBSerial> objectIds);
    void fillAutoConnectedObjectNames(QString autoConnectedObjectPropertyName, QStringList *autoConnectedObjectNames);
    void loadingStarted();
    void loadingFinished();
    void formIsReadyAndShown();
    void refreshField(FieldInfo fieldInfo);
    void updateField(FieldInfo _fieldInfo);
    void haveDataChanges(bool *_isDataChanged);
    void saveAlmostStarted();
    void saveAlmostStarted(bool *canSave);
    void saveAlmostStarted(QObject *callbacker);
    void saveStart(ObjectPropertyList *saveProperties);
    void saveCompleted();
    void showItemCaption(QString info);
    void close();
    void deleteOnClose(ObjectBase *object);
    void deleteCompleted();
    void customSaveStart();
    void setFormSizeAndPos(QVariantMap formSizeAndPosMap);
    void getFormSizeAndPos(QVariantMap &formSizeAndPosMap);
    void beforeReadFormSizeAndPos();
    void showAndRaise();
    void statusSelectedStart(QVariantMap oldAndNewValues);
    void statusSelectedEnd(QVariantMap oldAndNewValues);
    void statusSelectedCancel(QVariantMap oldAndNewValues);
    void refreshSavedFilterButtonsSignal(QVariantMap params);

public slots:
    QString getObjectClassAlias() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    void addProperty(const ObjectPropertyPointer &_property) override;
    ObjectPropertyList getProperties() const override;
    ObjectPropertyList getFastConnectionSignalProperties() const override;
    void execController() override;
    QStringList prepareDataForSave(ObjectPropertyList &_properties) override;
    QString getItemCaption();
    void fillItemCaption();
    void fillLinkFields();
    void fillChildFieldEdits();
    void fillStatuses();
    bool setAccessCurrentUserForStatus(DBSerial statusId);
    void fillObjectActions();
    void fillCommitRegisters();
    void refreshSavedFilterButtons();
    void initializeDataChanges();
    void updateDataChanges();
    void fillDataChangesMenu(QString operation, QMenu *menu, bool showFullMenu = false);
    void readFormSizeAndPos();
    void writeFormSizeAndPos();
    void setChildObjectsIsVisibleAndIsEnabled();
    void setObjectIsVisible(ObjectBase *object, bool isVisible);
    void setObjectIsEnabled(ObjectBase *object, bool isEnabled);
    QString getMainMenuItems() const;
    void headStatusSelected();
    bool isRoot() const;
    bool isLoading() const;
    bool isReadyAndShowing() const;
    bool getIsReadOnly();
    bool getIsCanView() const;
    bool hasEditAction();
    bool setCurrentStatus(QVariant statusId, QString statusName);
    void setStatusButtonEnabled(bool _enabled);
    DBSerial getCurrentStatusId() const;
    QString getCurrentStatusName() const;
    QVariant getFirstHeadStatusId() const;
    QString getFirstHeadStatusName() const;
    bool getDeleteAfterClose() const;
    void initialized(QString dataPurpose, QVariantMap params);
    void initializeFinished();
    void dataChanged(QString caption, QVariantMap oldData, QVariantMap newData);
    void dataChanged(bool haveChanges);
    bool getDataChanged() const;
    QMap<QString, bool> getViewModeFeaturesMap() const;
    void tableFeaturesChanged(QStringList tableFeatures, int tableFrozenColumnCount);
    void featuresChanged(QMap<QString, bool> featuresMap);
    void featuresChangedForScript(QVariantMap featuresVariantMap);
    void featureChanged(QString featureName, bool featureValue);
    bool getFeature(QString featureName) const;
    QStringList getFeaturesNames() const;
    QVariant getValue(QString name);
    void setReadOnly(bool _readOnly) override;
    void refreshedField(FieldInfo _fieldInfo);
    void prepareForSave(bool isForceSave = false);
    void prepareForSaveAndClose(bool isForceSave = false);
    void prepareForCommit(bool isForceSave = false);
    void prepareForCommitAndClose(bool isForceSave = false);
    void saveAlmostCompleted();
    void refreshParentObject();
    void closeWithDelay();
    void closed();
    void closed(bool *canClose);
    void closeCompleted();
    void commitAllChanges(bool *ok);
    bool commitAllChanges();
    void keyPressed(int key, int modifiers);
    int processKeyPressByChildObjectWidgets(int key, int modifiers);
    bool execHotKeys(int key, int modifiers);
    void findLinks(DBSerial objectId);
    void print();
    void print(DBSerial objectId);
    void showHelp();
    void showAll(BaseToolButton *showAllButton);
    void showAll();
    void showInArchive(QVariant otherProperties);
    void showInArchive();
    void showAssignment();
    void showRestore();
    void showInheritanceList();
    void showInheritanceHistory();
    void showWriteHistory();
    void showCommitRegister();
    void checkParentHaveChanges(bool *haveChanges);
    bool checkParentHaveChanges();
    void checkParentIsSave(bool *isSave);
    bool checkParentIsSave();
    bool checkAndSave();
    bool save(bool isForceSave = false);
    void forceSave();
    void forceSaveAndClose();
    int execAcceptDialog(bool canCancel);
    void itemSelected(DBSerial objectId, int column);
    void itemsSelected(QList<DBSerial> objectIds);
    void setSelectedObjectIds(QVariantList objectIds);
    QVariantList getSelectedObjectIds() const;
    void groupSelected(DBSerial groupId);
    void setEditMode(QString _editMode);
    QString getEditMode() const;
    void setNoHiddenMode();
    void setTreeHiddenMode(bool _treeHiddenMode = true);
    void setListHiddenMode(bool _listHiddenMode = true);
    void setHierarchicalMode();
    void onViewModeChanged();
    void onShowAllItems(bool isShowAllItems);
    void onShowTree(bool isShowTree);
    void onShowList(bool isShowList);
    void onSelectAccept();
    void onSelectRoot();
    void onSelectReject();
    void allotmentInvalidNecessaryFields(QStringList fieldMetaAliases);
    void onUndo();
    void onRedo();
    void onDataChangeSelected();
    QString getObjectSettingSuffix() const;
    void setObjectSettingSuffix(QString _objectSettingSuffix);

private slots:
    void installEventFilters();
    void installEventFilters(ObjectWidget *objectWidget);
    void setFocusOnFirstFieldEdit();
    void widgetsChanged();
    void createChildObjectsFinished();
    void showFocus(ObjectWidget *focusObjectWidget);
    void hideFocus();
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    // Ctrl+S of a record form: "Сохранить" (its button, when the form shows
    // it enabled). True when the key was that. A helper of execHotKeys, not
    // a slot: scripts and templates reach the save through the slots.
    bool saveByShortcut(int key, int modifiers);
    // The form's record is stored and marked "Зафиксирован".
    bool recordIsCommitted() const;
    // The mode shown; stored in the user's settings when store is true.
    void applyEditMode(const QString &mode, bool store);
    // The own property of that name aimed at this controller (or at nobody).
    ObjectPropertyPointer ownProperty(const QString &name) const;
    QString ownName() const;
    void readMainNames(const ObjectPropertyList &list);
    // "%1.%2%3" of the main data source's schema and table and the suffix.
    QString settingPrefix() const;
    void storeRepresentation(const QString &value);
    QString simplePurpose() const;
    // The end of the start: loading finished, shown, ready; stops when a
    // handler deleted the form.
    void announceReadyAndShown();
    // Whether the form holds unsaved changes: what its data sources answer,
    // and the form's own flag unless it is embedded in an outer form.
    bool formHasChanges();
    // Whether the form's data differs from the record as last read or saved
    // by what its undo list tells: a change beside the list (a part's line,
    // a paste, a script's change), or the list not at the stored place.
    // True for a form that keeps no undo list.
    bool undoLeavesChanges();
    void dropPartsBackAsStored();
    // A field's report that the list takes without a new entry (true): one
    // that changes nothing, or one that brings the field back to a value
    // one of its entries after the stored place started from (that entry
    // and the field's later ones go).
    bool fieldReportAddsNoEntry(BaseDataSource *source, const QString &caption, const QVariantMap &oldData,
                               const QVariantMap &newData);
    // A field's report from its latest change that only marked its value
    // refused: that change takes this report's new value (true).
    bool joinsRefusalReport(BaseDataSource *source, const QString &caption, int latest, const QVariantMap &newData);
    // onShowList and onShowAllItems: the list selection below the root.
    void showListSelection(bool show, bool withRootChildren);
    // The name of the form geometry setting; empty when the form keeps none.
    QString formGeometrySettingName();
    // "Данные формы устарели!": reads the form again when the user agrees.
    void askToReadStaleData();
    // The form's record takes the commit mark the database holds now, shown
    // in its editor: only the commit commands change the mark, and a save
    // writing the form's older one would undo a command given while the
    // form was open (from the list, or by another user). True when the mark
    // changed; the form's own mark and view are then in ownMark, ownView.
    bool takeStoredCommitMark(DBSerial objectId, QVariant *ownMark, QString *ownView);
    // The form's own commit mark again, after a save that did not go through.
    void putBackCommitMark(const QVariant &ownMark, const QString &ownView);
    // A tool button made from its properties and added under another one
    // (object actions, commit registers); null when none was made.
    BaseToolButton *addButtonUnder(BaseToolButton *holder, const QString &name, const ObjectPropertyList &properties);
    // The UUID and table alias of the record the archive slots act on; false
    // (after the message for an unsaved record) when there is none.
    bool currentRecordForArchive(QString &uuid, QString &tableAlias);
    // A successor window of the current record (of the main controller's
    // form when this one is subordinate).
    void showSuccessorWindow(const QString &objectClass, const char *objectName);
    void showRecordWindow(const QString &objectClass, const char *objectName, const QString &uuid,
                          const QString &tableAlias, const QVariant *otherProperties);
    // The form's command buttons joined by their names (basecontroller_commands.cpp).
    void connectCommandButtons();
    void addRecordToFavorites();
    void toggleRecordDeletionMark();

    QString mainControllerTemplatePropertyName;
    QString mainControllerObjectName;
    QPointer<BaseController> mainController;
    QPointer<BaseController> templateMainController;
    QString mainDataSourceTemplatePropertyName;
    QString mainDataSourceObjectName;
    QPointer<BaseDataSource> mainDataSource;
    QPointer<BaseDataSource> templateMainDataSource;
    ObjectPropertyList saveProperties;
    QString mainMenuItems;
    ObjectWidgetPointer rootWidget;
    QMap<QObject *, ObjectWidgetPointer> watchedObjects;
    QList<ObjectWidgetPointer> focusedWidgets;
    ObjectWidgetPointer lastFocusedWidget;
    QMap<QString, bool> featuresMap;
    QString objectSettingSuffix;
    bool readOnly = false;
    bool powerlessMode = false;
    bool loading = false;
    bool readyAndShowing = false;
    bool commitAfterSave = false;
    bool closeAfterSave = false;
    bool deleteAfterClose = true;
    QString editMode;
    bool treeHiddenMode = false;
    bool listHiddenMode = false;
    bool showHierarchicalMode = false;
    bool useCustomSaveLogic = false;
    QDateTime versionDateTime;
    QDateTime newVersionDateTime;
    // The edit mode the user's settings held when the form was set up.
    QString storedEditMode;
    bool versionReadHeld = false;
    bool versionReadPending = false;
    DBSerial selectedObjectId = 0;
    int selectedColumn = 0;
    DBSerial selectedGroupId = 0;
    QList<DBSerial> selectedObjectIds;
    DBSerial rootObjectId = 0;
    QString rootChildObjectIds;
    bool selectMode = false;
    bool multipleSelect = false;
    DBSerial currentObjectId = 0;
    QPointer<AdvancedLineEdit> selectLineEdit;
    QPointer<QObject> refreshReceiver;
    QString refreshMethod;
    QPointer<QObject> closedReceiver;
    QString closedMethod;
    DBSerial movingObjectId = 0;
    QList<DBSerial> movingObjectIds;
    QPointer<QToolButton> statusButton;
    QList<QPointer<BaseToolButton>> commandButtons;
    QPointer<QMenu> statusMenu;
    QString statusFieldName;
    QString dueDateFieldName;
    DBSerial currentStatusId = 0;
    QString currentStatusName;
    QMap<DBSerial, QString> headStatuses;
    bool useStatusCodeInsteadId = true;
    bool notifyUsers = false;
    bool determiningStatusModelByCurrentStatus = false;
    bool readOnlyByStatus = false;
    bool objectActionsFilled = false;
    bool commitRegistersFilled = false;
    QPointer<QToolButton> undoButton;
    QPointer<QMenu> undoMenu;
    QPointer<QToolButton> redoButton;
    QPointer<QMenu> redoMenu;
    QList<DataChange> dataChanges;
    int dataChangesPos = -1;
    // The place in the change list where the record is as it was last read
    // or saved (-1: before the first entry), and whether that place is gone
    // (dropped past the list's limit, or with the entries a new change
    // dropped after an undo).
    int storedChangesPos = -1;
    bool storedChangesLost = false;
    // The save under way stores a new record (it had no id when it began).
    bool savingNewRecord = false;
    bool useOnlyShowHelpSignal = false;
    bool isDataChanged = false;
    // A change reported after the form was shown (what the user did); a
    // new record without one closes without the save question.
    bool changedSinceShown = false;
    // The title last shown carried the mark of unsaved changes ("*").
    bool captionMarked = false;
    // Whether the title marks unsaved changes: a stored record's form that
    // has some (a new record's view carries the mark itself).
    bool captionNeedsChangeMark();
    // The last prepareForSave ended in a completed save (or had nothing to
    // save).
    bool lastSaveOk = false;
};

class ZVMETAGUI_EXPORT BaseControllerCreator : public ObjectControllerCreator
{
    Q_OBJECT

public:
    BaseControllerCreator();
    // Reached by name through the slot of the base creator.
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
