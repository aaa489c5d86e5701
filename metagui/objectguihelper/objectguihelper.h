#pragma once

#include "zvmetagui_global.h"
#include "datahelper.h"
#include "dbutils.h"
#include "objecthelper.h"
#include "objectoperationresult.h"
#include "objectproperty.h"

#include "notificationwidget.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVariantMap>

class FieldEdit;
class IntermediateRefreshMethodConnector;
class ObjectBase;
class ObjectWidget;
class QAction;
class QMenu;
class QTreeWidgetItem;
class QWidget;

// The GUI helper of the form layer: the one object through which forms,
// field editors, plug-ins, web pages and scripts reach the interface side of
// the platform. Operations on metadata objects leave it as signals that
// carry an out-value; the GUI controller answers them with direct
// connections, and a signal nobody answers leaves the preset value.
//
// The signals and slots are spelled with the typedef names (DBSerial,
// ObjectPropertyList, ObjectHelper::ObjectOperation) because receivers
// connect to them by their signature text.
class ZVMETAGUI_EXPORT ObjectGuiHelper : public QObject
{
    Q_OBJECT

public:
    explicit ObjectGuiHelper(QObject *parent = nullptr);
    ~ObjectGuiHelper() override;

    // Start-up: the first group of creators, the script modules and the
    // style-option link; then, after the user is chosen, the plug-ins and
    // the rest of the creators.
    void preInit();
    void init();
    void addModulesToScriptHelper();
    void connectHelpersSignals();

    bool useScriptsFromFiles() const { return scriptsFromFiles; }
    void setUseScriptsFromFiles(bool value) { scriptsFromFiles = value; }

    // Menu actions for a metadata object and for an entry of a subsystem.
    QAction *createObjectAction(const ObjectHelper::ObjectInfo &objectInfo);
    QAction *createObjectAction(const ObjectHelper::SubsystemChildObjectInfo &childInfo);

    static void setFontFromMap(QFont &font, const QVariantMap &map);

    // The number of notification windows shown and not yet hidden.
    int notificationCount() const { return notificationWidgets.size(); }
    QList<NotificationWidget *> getNotificationWidgets() const;

signals:
    void closeSelectItemFromDict();
    void closeSelectItemsFromDict();
    void createObjectStartSignal(QObject *forCreateObject);
    void createObjectFinishSignal(QObject *createdObject);
    void isOperationAvailableSignal(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                                    ObjectHelper::ObjectOperation operation, bool &result);
    void executeOperationSignal(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                                ObjectHelper::ObjectOperation operation, ObjectPropertyList properties,
                                ObjectOperationResult &result);
    void executeChildOperationSignal(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                                     ObjectHelper::ObjectOperation operation, ObjectPropertyList properties,
                                     ObjectOperationResult &result);
    void findObjectWidgetSignal(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                                QString objectWidgetClass, ObjectWidget **objectWidget);
    void getSimpleSyntaxPropertiesSignal(ObjectPropertyList &properties, QString fileName,
                                         ObjectHelper::ObjectInfo objectInfo,
                                         ObjectHelper::ObjectInfo parentObjectInfo);

public slots:
    // ---- dictionary selection ---------------------------------------------
    DBSerial selectItemFromDict(QString objectAlias, ObjectPropertyList operationProperties = ObjectPropertyList());
    QList<DBSerial> selectItemsFromDict(QString objectAlias,
                                        ObjectPropertyList operationProperties = ObjectPropertyList());

    void getStyleOptionValue(QString optionName, QVariant *optionValue);

    // ---- messages ------------------------------------------------------------
    void showErrorMessage(QString text, QString informativeText = QString(), QString detailedText = QString(),
                          QString title = QString(), int autoCloseTime = 0, int messageType = 3);
    void showQuestionMessage(QString text, int *result, QString informativeText = QString(),
                             QString detailedText = QString(), QString title = QString(),
                             QStringList buttonTexts = QStringList(), int autoCloseTime = 0, int messageType = 3);

    void setUseMetaBaseUtilsForWidget(QWidget *widget);

    // ---- operations ------------------------------------------------------------
    bool isOperationAvailable(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                              ObjectHelper::ObjectOperation operation);
    ObjectOperationResult executeOperation(ObjectHelper::ObjectInfo objectInfo,
                                           ObjectHelper::ObjectInfo parentObjectInfo,
                                           ObjectHelper::ObjectOperation operation, ObjectPropertyList properties);
    ObjectOperationResult executeChildOperation(ObjectHelper::ObjectInfo objectInfo,
                                                ObjectHelper::ObjectInfo parentObjectInfo,
                                                ObjectHelper::ObjectOperation operation,
                                                ObjectPropertyList properties);

    void setFontFromMap(QFont *font, QVariantMap fontMap);
    QVariantMap getFontMap(QFont font);

    // ---- help, print forms and editors -------------------------------------
    void showHelp(ObjectHelper::ObjectInfo objectInfo = ObjectHelper::ObjectInfo(),
                  ObjectHelper::ObjectInfo parentObjectInfo = ObjectHelper::ObjectInfo(),
                  ObjectHelper::ObjectInfo virtualPartObjectInfo = ObjectHelper::ObjectInfo(), bool isModal = false);
    void showHelp(QString moduleName, bool isModal = false);
    bool presencePrintForms(ObjectHelper::ObjectInfo objectInfo = ObjectHelper::ObjectInfo(),
                            ObjectHelper::ObjectInfo parentObjectInfo = ObjectHelper::ObjectInfo());
    QVariantMap presenceInFavorites(QString &tableMetaAlias, DBSerial objectId, DataHelper::TaskPurpose objectPurpose);
    void showReport(ObjectHelper::ObjectInfo objectInfo = ObjectHelper::ObjectInfo(),
                    ObjectHelper::ObjectInfo parentObjectInfo = ObjectHelper::ObjectInfo());
    void showReports(QVariantList objectsInfo, QString fileTemplate = QString(),
                     ObjectPropertyList propertyMap = ObjectPropertyList());
    void showReportsFromTemplates(QVariantList templatesData);
    void showTest(ObjectHelper::ObjectInfo objectInfo = ObjectHelper::ObjectInfo(),
                  ObjectHelper::ObjectInfo parentObjectInfo = ObjectHelper::ObjectInfo());
    void showScriptEditor(ObjectPropertyList objectProperties,
                          IntermediateRefreshMethodConnector *intermediateConnector = nullptr);
    void showJsonEditor(ObjectPropertyList objectProperties, QObject *refreshReceiver = nullptr,
                        QString refreshMethod = QString());
    void showQueryEditor(ObjectPropertyList objectProperties, QObject *refreshReceiver = nullptr,
                         QString refreshMethod = QString());
    void setNeedSimpleSyntaxHelp(bool _needSimpleSyntaxHelp);
    ObjectPropertyList getSimpleSyntaxProperties(QString fileName,
                                                 ObjectHelper::ObjectInfo objectInfo = ObjectHelper::ObjectInfo(),
                                                 ObjectHelper::ObjectInfo parentObjectInfo = ObjectHelper::ObjectInfo());
    bool isFindLinksAvailable();
    void findLinks(ObjectHelper::ObjectInfo objectInfo = ObjectHelper::ObjectInfo(),
                   ObjectHelper::ObjectInfo parentObjectInfo = ObjectHelper::ObjectInfo(), bool isModal = false);

    // ---- objects of live forms -----------------------------------------------
    ObjectWidget *getObjectWidgetByName(ObjectWidget *objectWidget, QString objectWidgetClass,
                                        QString objectWidgetName);
    ObjectBase *getObjectByName(ObjectBase *object, QString objectClass, QString objectName);
    ObjectBase *getParentObjectByName(ObjectBase *object, QString objectClass, QString objectName);
    ObjectWidget *findObjectWidget(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                                   QString objectWidgetClass);
    FieldEdit *getFieldEditByAlias(ObjectWidget *objectWidget, QString fieldMetaAlias);
    void setObjectWidgetProperty(ObjectWidget *objectWidget, QString name, QVariant value);
    void setObjectProperty(ObjectBase *object, QString name, QVariant value);
    QVariant getObjectWidgetProperty(ObjectWidget *objectWidget, QString name);
    QVariant getObjectProperty(ObjectBase *object, QString name);
    QVariantList getObjectPropertyNames(ObjectBase *object);
    QObject *getObjectQObjectProperty(ObjectBase *object, QString name);
    void removeObjectProperty(ObjectBase *object, QString name);
    ObjectPropertyList getConnections(ObjectBase *senderObject, ObjectBase *receiverObject,
                                      QString ownerObjectClass = QString());
    void deleteObject(ObjectBase *object);
    ObjectWidget *getMainObjectWidget();
    void setMainObjectWidget(ObjectWidget *_mainObjectWidget);
    QString convertNameFullToShort(QString nameFull, bool withUnderlines = false, bool toLower = true,
                                   bool removeArticles = true);

    // ---- menus and notifications -----------------------------------------------
    QVariant showMenu(QPoint pos, QVariantList items);
    // The context menu of a component's view: one action per tool button
    // of the component named in the comma-separated items (its text, icon,
    // enabled and visible state; triggering clicks the button),
    // "separator" between them (never first or doubled). Null when nothing
    // is named; the caller shows and deletes it.
    QMenu *makeToolButtonMenu(ObjectBase *component, const QString &items, QWidget *parent);
    // Adds those actions (and separators) to a menu; with followButtons the
    // actions keep following the buttons' enabled and visible state.
    static void addToolButtonActions(QMenu *menu, ObjectBase *component, const QStringList &names,
                                     bool followButtons = false);
    void showNotifyMessage(QString name, QString text, DBSerial id = 0);
    void showNotifyWarning(QString name, QString text, DBSerial id = 0);
    void showNotifyError(QString name, QString text, DBSerial id = 0);
    void showNotifyRemind(QString name, QString text, DBSerial id = 0);

    // ---- files and spreadsheets -------------------------------------------------
    void exportToExcel(QString tableMetaAlias, QString fileName, QStringList objectIds = QStringList(),
                       QStringList fieldMetaAliases = QStringList());
    void showNotify(QVariantMap properties);
    void openFile(DBSerial uploadId);
    void openFile(DBSerial uploadId, QString uploadName, uint uploadOid);
    void loadFile(DBSerial uploadId);
    void loadFile(DBSerial uploadId, QString uploadName, uint uploadOid);
    // A button of a linked cell (GuiHelper::createLinkFieldFrame) was
    // clicked: opens the linked record's form ("openButton", the receiver's
    // refresh method called after its save), or the uploaded file.
    void openLinkButtonObject(QObject *button, QObject *refreshReceiver, QString refreshMethod, bool modal);

private slots:
    void onMenuActionTriggered();
    void showNotifyInternal(QString name, QString text, NotificationWidget::NotificationStyle notificationStyle,
                            DBSerial id = 0, QString scriptHandler = QString());
    void showNotifyInternal(QVariantMap properties);
    void closeNotify();
    void hideNotify();
    void setDictItemId(DBSerial id);
    void setDictItemsId(QList<DBSerial> idList);
    QVariantList showSelectedReportForPrintDialog(QVariantList reportPrintListSelected);
    void listReportPrintTreeWidgetItemChanged(QTreeWidgetItem *item, int column);

private:
    // The window that holds the sender (an object widget of a notification
    // form), or null.
    NotificationWidget *notificationOfSender() const;
    void markNotificationRead(DBSerial id);
    void restackAfterHidden(NotificationWidget *hidden);
    // Runs the selection operation and waits until its form closes; returns
    // at once when no form was opened or the operation failed.
    void runSelection(const ObjectHelper::ObjectInfo &dictionary, const ObjectPropertyList &properties,
                      bool multiple);
    void runProcedure(const QString &alias, const ObjectPropertyList &properties);
    ObjectHelper::ObjectInfo findDictionary(const QString &alias) const;
    void showMessageDialog(const ObjectPropertyList &properties, int *answer);

    DBSerial dictItemId = 0;
    QList<DBSerial> dictItemsId;
    QPointer<ObjectWidget> mainObjectWidget;
    bool scriptsFromFiles = false;
    QVariant menuActionData;
    QList<NotificationWidget *> notificationWidgets;
    bool needSimpleSyntaxHelp = false;
};

// The one GUI helper of the form layer; null before createObjectGuiHelper.
ZVMETAGUI_EXPORT extern ObjectGuiHelper *objectGuiHelper;
ZVMETAGUI_EXPORT ObjectGuiHelper *createObjectGuiHelper();
