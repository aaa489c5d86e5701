#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"
#include "securityhelper.h"

#include <QPointer>

class BaseDataSource;
class QFrame;
class QTreeWidget;
class QTreeWidgetItem;

// The rights of one role as a form shows them: on the left the objects to
// which rights apply, grouped by entity type ("Справочники", "Процедуры",
// ...); on the right the actions of the chosen object or type, each with a
// check box (granted or not) and, for an object, a filter. The role is the
// record of the form's main data source ("mainDataSourceTemplate" of the
// root object). When the form has saved its record the frame rewrites the
// role's rows of "РегистрСведений.ДоступКОбъектам" - the rows of
// s_service.access_objects that the translator applies - deleting the old
// rows and inserting the shown ones in one transaction: a failure leaves
// the old rows and keeps the form changed.
class AccessRightsVirtualPartTableFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit AccessRightsVirtualPartTableFrame(const ObjectPropertyList &properties);
    ~AccessRightsVirtualPartTableFrame() override;

    QTreeWidget *objectsTree() const { return objectsTreeWidget; }
    QTreeWidget *actionsTree() const { return listActions; }
    const QList<SecurityHelper::ObjectAccessInfo *> &accessList() const { return accessInfo; }
    // True while rights are changed and not stored (also after a failed save).
    bool hasUnsavedRights() const { return unsavedRights; }

protected slots:
    QWidget *getWidget() const override;
    void destructWidget() override;
    void updateDataAfterSave(const ObjectPropertyList &_properties) override;
    void setProperties(const ObjectPropertyList &_properties) override;
    void refreshWidget() override;

private slots:
    void on_objectsTreeWidget_itemActivated(QTreeWidgetItem *item, QTreeWidgetItem *previous);
    void onItemActivated(QTreeWidgetItem *wheresItem, int column);
    void listActions_itemChanged(QTreeWidgetItem *item, int column);
    void onDataSourceChanged(bool haveChanges);

public slots:
    void saveNeeded();

private:
    void findMainDataSource();
    void clearAccessList();
    void markChanged();
    // Deletes the role's rows and inserts the shown ones; true when both
    // were stored.
    enum class RightsWrite { Stored, Refused, NoRegister };
    RightsWrite writeRights(quint64 roleId);
    SecurityHelper::ObjectAccessInfo *firstRecordOf(const QString &objectName) const;
    QList<QTreeWidgetItem *> actionItems() const;

    QPointer<QFrame> frame;
    QPointer<BaseDataSource> mainDataSource;
    quint64 roleId = 0;
    QTreeWidget *objectsTreeWidget = nullptr;
    QTreeWidget *listActions = nullptr;
    QList<SecurityHelper::ObjectAccessInfo *> accessInfo;
    bool unsavedRights = false;
    // The select-all item is following its actions, not being clicked.
    bool selectAllFollows = false;
};

class AccessRightsVirtualPartTableFrameCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ObjectWidgetCreator_iid FILE "accessrightsvirtualparttableframe.json")
    Q_INTERFACES(ObjectWidgetCreator)

public:
    AccessRightsVirtualPartTableFrameCreator();

public slots:
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
