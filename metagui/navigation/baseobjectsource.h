#pragma once

#include "objects/objectbase.h"
#include "objects/objectbasecreator.h"

#include "objecthelper.h"

class ObjectDataUnit;

#include <QSet>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The source of the main window's navigation: keeps the current element of
// the menu tree, lists its children as menu element records, hands any other
// chosen object on as a "GET" request and searches the whole menu.
class ZVMETAGUI_EXPORT BaseObjectSource : public ObjectBase
{
    Q_OBJECT

public:
    explicit BaseObjectSource(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseObjectSource() override;

    bool isStartFromMainMenu() const { return startFromMainMenu; }
    bool isHierarchical() const { return isIerarhical; }

    // The record of one subsystem child as the list builders make it.
    QVariantMap makeMenuElementRecord(const ObjectHelper::SubsystemChildObjectInfo &child, bool withImages,
                                      int level) const;
    // The id of the menu's root subsystem from the project settings (0 when
    // the project names none).
    static DBSerial menuSubsystemId();
    // The menu's structure below its root as the main window's menu bar has
    // just read it (readSubsystemTree): the lists made while the main
    // window is built take their subsystems' elements from it instead of
    // reading them again. The controller clears it once the window is
    // built; every later list reads the structure afresh.
    static void setReadMenuTree(DBSerial rootId,
                                const QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> &tree);
    static void clearReadMenuTree();
    // The selected-element record of the current element.
    QVariantMap makeSelectedElementRecord() const;
    // The hits of a search text in a search tree, depth first (leaves only).
    static void collectHits(const QVariantMap &menuElementInfoMap, const QString &searchText, QVariantList *hits);
    // The page text of the search result page for the hits.
    static QString buildSearchResultHtml(const QVariantList &hits, const QString &styleSheetPath);

signals:
    void dataChanged(bool haveChanges);
    void loadChildSystems(QVariantList items);
    void executeOperation(QString action, QVariantMap params);
    void subsystemSelected(QVariant selectedMenuProperties);
    void currentSubsystemChanged();
    void setDroppedCollectionVisible(bool visibleFlag);
    void showStartPage();
    void showCollection();
    void refreshSearchResultWebView(QString searchResultHtmlFileName);

public slots:
    QString getObjectClassAlias() const override;
    ObjectHelper::ObjectInfo getObjectInfo() const;
    void setObjectInfo(ObjectHelper::ObjectInfo _objectInfo);
    QList<ObjectHelper::SubsystemChildObjectInfo> getSubsystemChildObjectInfos();
    QList<ObjectHelper::SubsystemChildObjectInfo> getChildObjectInfos(ObjectHelper::ObjectInfo parentElementInfo);
    QList<ObjectHelper::SubsystemChildObjectInfo> getDependingOnDictChildElementInfos(
        ObjectHelper::ObjectInfo parentElementInfo);
    void setProperties(const ObjectPropertyList &_properties) override;
    ObjectPropertyList getProperties() const override;
    void setDataChanged(bool haveChanges);
    void makeDefaultMenu();
    void makeChildSystemsList();
    void currentSystemChanged(QVariant newSystemProperties);
    void makeChildSystemsIerarhicalList();
    void recursiveSearch(QVariantMap searchMap);
    QVariantMap getForSearchMenuElementInfoMap(ObjectHelper::SubsystemChildObjectInfo menuElementInfo,
                                               QString menuElementPath);
    QVariantMap getForSearchMenuElementInfoMap(ObjectHelper::SubsystemChildObjectInfo menuElementInfo);
    void findSearchText(QVariantMap menuElementInfoMap, QString searchText,
                        QVariantList *foundSearchTextMenuElementInfoList);
    QString makeMenuSearchResultHtmlFile(QVariantList foundSearchTextMenuElementInfoList);

private:
    bool isDependingOnDict(const ObjectHelper::ObjectInfo &elementInfo) const;
    ObjectDataUnit *getDependingOnDictElementContentDataUnit(const ObjectHelper::ObjectInfo &parentElementInfo) const;
    QVariantMap getDependingOnDictMenuElementInfoMap(ObjectDataUnit *dataUnit, int itemNumber,
                                                     const ObjectHelper::ObjectInfo &parentElementInfo,
                                                     const QVariantMap &fieldAliases) const;
    QVariantMap getFavoritesManagerElementInfoMap(const QString &tableMetaAlias) const;
    static ObjectHelper::SubsystemChildObjectInfo getElementSubsystemChildObjectInfoFromVariant(
        const QVariantMap &element);
    ObjectHelper::ObjectInfo menuSubsystem() const;
    bool mayView(const ObjectHelper::ObjectInfo &objectInfo) const;
    // The search record of an element below the subsystems and dictionary
    // groups on its path (onPath): one of those met again is not walked.
    QVariantMap searchRecord(const ObjectHelper::SubsystemChildObjectInfo &menuElementInfo,
                             const QString &menuElementPath, QSet<QString> &onPath);

    ObjectHelper::ObjectInfo objectInfo;
    bool startFromMainMenu = true;
    bool isIerarhical = false;
    bool haveChanges = false;
};

class ZVMETAGUI_EXPORT BaseObjectSourceCreator : public ObjectBaseCreator
{
    Q_OBJECT

public:
    BaseObjectSourceCreator();
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
