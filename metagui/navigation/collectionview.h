#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QFrame>
#include <QScrollArea>
#include <QToolButton>
#include <QList>
#include <QPointer>
#include <QVariant>

class QHBoxLayout;
class QLabel;
class QLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The panel of menu elements of one level of the menu tree. Each item is a
// small form object built from an item component ("collectionElementForLeftMenu",
// "collectionElementForCentralFrame") or, on a drop-down panel, a label;
// the element type picks the placement (left menu, central area, drop-down
// menu) and the layout type how the items flow. Under the menu type
// "subsystems_tree" the left menu is a tree whose subsystems open in place.
class ZVMETAGUI_EXPORT CollectionView : public ObjectWidget
{
    Q_OBJECT

public:
    // One item of the left menu's tree.
    struct CollectionItem
    {
        DBSerial param = 0;
        ObjectWidget *objectWidget = nullptr;
        QFrame *widgetFrame = nullptr;
        CollectionItem *parentItem = nullptr;
        int level = 1;
        bool expanded = false;
        QList<CollectionItem *> childItems;
    };

    explicit CollectionView(const ObjectPropertyList &properties = ObjectPropertyList());
    ~CollectionView() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The flat items (every item but the tree items), in order.
    int itemsCount() const { return itemFrames.size(); }
    QFrame *itemAt(int index) const;
    int getSelectedItemIndex() const { return selectedItemIndex; }
    QLayout *getItemsLayout() const { return itemsLayout; }
    QList<CollectionItem *> getCollectionItems() const { return collectionItems; }
    CollectionItem *getCurrentCollectionItem() const { return currentCollectionItem; }
    QFrame *getLastTopItemFrame() const { return lastTopItemFrame.data(); }
    QScrollArea *getDroppedScrollArea() const { return droppedScrollArea.data(); }
    QLabel *getCollectionNameLabel() const { return collectionNameLabel.data(); }
    bool getCollectionIsFavoritesFlag() const { return collectionIsFavoritesFlag; }
    // The favourites record for the current user (the favourites dictionary
    // as a dictionary-dependent element).
    static QVariantMap makeFavoritesRecord();

signals:
    void allowFooterChangeForSystem(QVariant menuProperty);
    void menuSelected(QVariant menuProperty);
    void menuSelectedFavorites(QVariant menuProperty);
    void menuSelectedDefault();
    void collectionClosed();
    void showCollection();

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void changeCollectionIsMinimizedFlag();
    void changeCollectionIsFavoritesFlag();
    void showItemsCaptions();
    bool getCollectionMinimizedFlag();
    void fillCollection(QVariantList items);
    CollectionView::CollectionItem *findCurrentCollectionItem(QFrame *widgetFrame);
    CollectionView::CollectionItem *findChildCurrentCollectionItem(CollectionView::CollectionItem *childCollectionItem,
                                                                   QFrame *widgetFrame);
    void clearChildsCollectionItem(CollectionView::CollectionItem *collectionItem);
    void setSelection(QVariant menuProps);
    void showCurrentIndicatorForDroppedCollection(bool show);
    int getCurrentItemPos();
    int getOldItemPos();
    void setOldItemPos(int pos);
    void setWidgetPosition(int x, int y);
    int calculateHeight();
    int getItemHeight();
    void setWidgetSize(int width, int height);
    void setSCrollAreaSize(int width, int height);
    void moveCollection(int x);
    bool isVisible() const override;
    void setVisible(bool visibleFlag) override;
    void closeCollection();
    int getCloseButtonFrameHeight();
    void addInfoItem(QString itemCaption);

private:
    enum class ElementType { None, Left, Central, Dropped };
    ElementType elementType() const;
    bool isTreeMenu() const;
    void makeItemsLayout();
    void clearFlatItems();
    void applyStyleSheet();
    void markFrame(QFrame *frame, bool selected, bool indicator);
    ObjectWidget *createElement(const QString &objectClass, const QString &objectName,
                                const ObjectPropertyList &properties);
    // The item's widget, placed in the content frame and carrying its
    // record; null (and no element) when nothing could be built.
    QWidget *createItemWidget(const QString &objectClass, const QString &objectName,
                              const ObjectPropertyList &properties, const QVariantMap &m, ObjectWidget **element);
    void finishFlatElement(ObjectWidget *element, QWidget *widget);
    void addTreeElement(const QVariantMap &m, const QString &indent, int *placement);
    void closeTreeItem(CollectionItem *item);
    void chooseFrame(QFrame *frame);

    QString styleSheet;
    QString menuType;
    QPointer<QScrollArea> droppedScrollArea;
    QPointer<QFrame> mainFrame;
    QLayout *itemsLayout = nullptr;
    QHBoxLayout *closeButtonFrameLayout = nullptr;
    QFrame *closeButtonFrame = nullptr;
    QPointer<QLabel> collectionNameLabel;
    QPointer<QToolButton> closeButton;
    QList<QPointer<QFrame>> itemFrames;
    QList<QPointer<ObjectWidget>> itemObjectWidgets;
    QString itemTemplate;
    QString layoutType;
    bool collectionMinimizedFlag = false;
    bool collectionIsFavoritesFlag = false;
    int selectedItemIndex = -1;
    int currentItemPos = -1;
    int oldItemPos = -1;
    QList<CollectionItem *> collectionItems;
    CollectionItem *currentCollectionItem = nullptr;
    QPointer<QFrame> lastTopItemFrame;
    QFrame *contentFrame = nullptr;
    QFrame *columnFrame = nullptr;
    QVBoxLayout *columnLayout = nullptr;
    QHBoxLayout *mainLayout = nullptr;
    QFrame *styledLineFrame = nullptr;
    bool styledLineInserted = false;
};

Q_DECLARE_METATYPE(CollectionView::CollectionItem *)

class ZVMETAGUI_EXPORT CollectionViewCreator : public ObjectWidgetCreator
{
    Q_OBJECT

public:
    CollectionViewCreator();
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
