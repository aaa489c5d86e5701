#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QVariant>

class FlowLayout;

// A panel of menu elements: one item per menu element record of the object
// source (image and caption), in a flowing layout. A click on an item emits
// the item's record with menuSelected; setSelection marks the current one.
class ZVMETAGUI_EXPORT CollectionView : public ObjectWidget
{
    Q_OBJECT

public:
    explicit CollectionView(const ObjectPropertyList &properties = ObjectPropertyList());
    ~CollectionView() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    int itemsCount() const { return itemFrames.size(); }
    QFrame *itemAt(int index) const;
    int getSelectedItemIndex() const { return selectedItemIndex; }

signals:
    void menuSelected(QVariant menuProperties);

public slots:
    QString getObjectClassAlias() const override;
    QWidget *getWidget() const override;
    void destructWidget() override;
    void fillCollection(QVariantList items);
    void setSelection(QVariant menuProps);
    void clearCollection();

private:
    void markItem(QFrame *item, bool selected);

    QPointer<QFrame> mainFrame;
    FlowLayout *itemsLayout = nullptr;
    QList<QPointer<QFrame>> itemFrames;
    int selectedItemIndex = -1;
};

class ZVMETAGUI_EXPORT CollectionViewCreator : public ObjectWidgetCreator
{
    Q_OBJECT

public:
    CollectionViewCreator();
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
