#pragma once

#include "zvdashboard_global.h"

#include <QColor>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QMap>
#include <QScopedPointer>
#include <QVector>
#include <QSet>
#include <QSharedPointer>
#include <QUuid>
#include <QVariantMap>
#include <QWeakPointer>
#include <QWidget>

#include <vector>

// ---------------------------------------------------------------- model

// One node of a module diagram. Whoever builds the graph appends a child to
// the parent's children and a weak reference to the parent to the child's
// parents.
class ZVDASHBOARD_EXPORT ModuleDiagramItem
{
public:
    ModuleDiagramItem();

    QUuid uuid;
    QString title;
    QString text;
    QString toolTip;
    QList<QWeakPointer<ModuleDiagramItem>> parents;
    QList<QSharedPointer<ModuleDiagramItem>> children;
    bool external = false;
    QString type;
    QVariantMap userData;

    // Links child below parent in both directions.
    static void link(const QSharedPointer<ModuleDiagramItem> &parent, const QSharedPointer<ModuleDiagramItem> &child);
};

// The display settings of one node type (under one parent type).
class ZVDASHBOARD_EXPORT ModuleDiagramItemSettings
{
public:
    QString type;
    QString parentType;
    QString itemType;
    QString formerType;
    QString linkType;
    QColor color;
    bool visible = true;

    static ModuleDiagramItemSettings defaults();
};

namespace ModuleDiagramKeys {
ZVDASHBOARD_EXPORT extern const char *const ItemBase;
ZVDASHBOARD_EXPORT extern const char *const ItemBaseTitled;
ZVDASHBOARD_EXPORT extern const char *const ItemEllipse;
ZVDASHBOARD_EXPORT extern const char *const ItemRhombus;
ZVDASHBOARD_EXPORT extern const char *const LinkBase;
ZVDASHBOARD_EXPORT extern const char *const LinkArrow;
ZVDASHBOARD_EXPORT extern const char *const FormerArchimedeanSpiral;
ZVDASHBOARD_EXPORT extern const char *const FormerFibonacciSpiral;
ZVDASHBOARD_EXPORT extern const char *const FormerTree;
ZVDASHBOARD_EXPORT extern const char *const FormerTreeHorizontal;
// The display name of a layout key ("Архимед", ...), empty for others.
ZVDASHBOARD_EXPORT QString formerDisplayName(const QString &key);
} // namespace ModuleDiagramKeys

// The choice of settings for a node by its type and its layout parent's type.
class ZVDASHBOARD_EXPORT ModuleDiagramSettingsLookup
{
public:
    ModuleDiagramSettingsLookup(const QList<ModuleDiagramItemSettings> &list, const ModuleDiagramItemSettings &defaults);
    QString itemType(const QString &type, const QString &parentType) const;
    QString formerType(const QString &type, const QString &parentType) const;
    QString linkType(const QString &type, const QString &parentType) const;
    QColor color(const QString &type, const QString &parentType) const;
    // Inherits through the parents when no entry matches; a cycle of
    // parents falls back to the default.
    bool visible(const ModuleDiagramItem *node, const QString &parentType) const;

private:
    const ModuleDiagramItemSettings *firstMatch(const QString &type, const QString &parentType,
                                                QString ModuleDiagramItemSettings::*field) const;
    bool visibleWalk(const ModuleDiagramItem *node, const QString &parentType, QSet<const ModuleDiagramItem *> &seen) const;

    QList<ModuleDiagramItemSettings> list;
    ModuleDiagramItemSettings defaultSettings;
};

// ---------------------------------------------------------------- shapes and links

class SceneItemLink;
class SubtreeCollision;

class ZVDASHBOARD_EXPORT SceneItem : public QGraphicsObject
{
    Q_OBJECT
    friend class SubtreeCollision;

public:
    explicit SceneItem(const QString &itemType, QGraphicsItem *parent = nullptr);
    ~SceneItem() override;

    QRectF boundingRect() const override;
    virtual QPolygonF outlinePolygon() const;

    void setUuid(const QUuid &value) { itemUuid = value; }
    QUuid uuid() const { return itemUuid; }
    void setTitle(const QString &value) { title = value; }
    QString getTitle() const { return title; }
    void setText(const QString &value) { text = value; }
    void setType(const QString &value) { nodeType = value; }
    // The node type (named so beside QGraphicsItem::type, the item class number).
    QString getType() const { return nodeType; }
    void setFormerType(const QString &value) { former = value; }
    QString formerType() const { return former; }
    void setColor(const QColor &value) { fill = value; }
    QColor color() const { return fill; }
    void setExternal(bool value) { external = value; }
    void setUserData(const QVariantMap &value) { data = value; }
    QVariantMap userData() const { return data; }
    QString itemType() const { return key; }
    QRectF bodyRect() const { return rect; }

    void setShown(bool on);
    bool isShown() const { return shown; }
    // A shape is the child of one shape, which deletes it.
    void addChild(SceneItem *child);
    QList<SceneItem *> children() const { return childItems; }
    // The children handed over to the caller (who deletes them now).
    QList<SceneItem *> takeChildren();
    int childCount() const { return childItems.size(); }
    void addLink(SceneItemLink *link) { links.insert(link); }
    void removeLink(SceneItemLink *link) { links.remove(link); }
    QSet<SceneItemLink *> itemLinks() const { return links; }
    QPointF offset() const { return itemOffset; }
    void setOffset(const QPointF &value)
    {
        itemOffset = value;
        if (parentShape)
            parentShape->forgetSubtreeBox();
    }
    void applyPosition(const QPointF &parentPosition);
    QRectF subtreeRect() const;
    QList<QRectF> subtreeRects(const QPointF &origin = QPointF()) const;
    void setHighlighted(bool on, int depth);
    bool isHighlighted() const { return highlighted; }

protected:
    void beginPaint(QPainter *painter, QPen &pen) const;
    // The box the layout keeps of this subtree is no longer right, nor
    // those of the subtrees holding it.
    void forgetSubtreeBox();

    QUuid itemUuid;
    bool highlighted = false;
    QList<SceneItem *> childItems;
    QString title;
    QString text;
    QSet<SceneItemLink *> links;
    QString key;
    QRectF rect;
    QPointF itemOffset;
    bool external = false;
    QString former;
    bool shown = true;
    QColor fill{135, 206, 250};
    QString nodeType;
    QVariantMap data;
    int width = 0;
    int height = 0;

private:
    SceneItem *parentShape = nullptr;
    // The box of the subtree around this shape's centre, kept by the
    // layout's collision test from one placement to the next (its edges
    // left, top, right, bottom); when one is kept, those of every subtree
    // below are kept too.
    mutable bool subtreeBoxKept = false;
    mutable double subtreeBoxEdges[4] = {0, 0, 0, 0};
};

class ZVDASHBOARD_EXPORT SceneItemBase : public SceneItem
{
    Q_OBJECT
public:
    explicit SceneItemBase(QGraphicsItem *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

class ZVDASHBOARD_EXPORT SceneItemBaseTitled : public SceneItem
{
    Q_OBJECT
public:
    explicit SceneItemBaseTitled(QGraphicsItem *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

class ZVDASHBOARD_EXPORT SceneItemEllipse : public SceneItem
{
    Q_OBJECT
public:
    explicit SceneItemEllipse(QGraphicsItem *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

class ZVDASHBOARD_EXPORT SceneItemRhombus : public SceneItem
{
    Q_OBJECT
public:
    explicit SceneItemRhombus(QGraphicsItem *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

class ZVDASHBOARD_EXPORT SceneItemLink : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit SceneItemLink(const QString &linkType, QGraphicsItem *parent = nullptr);
    ~SceneItemLink() override;

    QRectF boundingRect() const override { return rect; }
    void setStartItem(SceneItem *item);
    void setEndItem(SceneItem *item);
    SceneItem *startItem() const { return start; }
    SceneItem *endItem() const { return end; }
    void updatePosition();
    void updateRect();
    void itemGone(SceneItem *item);
    void setHighlighted(bool on, int depth);
    bool isHighlighted() const { return highlighted; }
    QString linkType() const { return key; }

protected:
    bool ends(QPointF &p1, QPointF &p2) const;
    QPen linkPen() const;

    SceneItem *start = nullptr;
    SceneItem *end = nullptr;
    bool highlighted = false;
    QString key;
    QRectF rect;
};

class ZVDASHBOARD_EXPORT SceneItemLinkBase : public SceneItemLink
{
    Q_OBJECT
public:
    explicit SceneItemLinkBase(QGraphicsItem *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

class ZVDASHBOARD_EXPORT SceneItemLinkArrow : public SceneItemLink
{
    Q_OBJECT
public:
    explicit SceneItemLinkArrow(QGraphicsItem *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // The point where the link meets the end shape's outline.
    QPointF headPoint() const;
};

ZVDASHBOARD_EXPORT SceneItem *createSceneItem(const QString &key);
ZVDASHBOARD_EXPORT SceneItemLink *createSceneItemLink(const QString &key);

// ---------------------------------------------------------------- layout formers

// The formers' collision test: whether the rectangles of a subtree meet
// rectangles and subtrees taken before. A subtree's
// rectangles are found through boxes around its shapes' subtrees, so a
// test looks only at the shapes near the ones it is asked about; the
// rectangles it compares are made as subtreeRects makes them.
class SubtreeCollision
{
public:
    // A pair that met: a rectangle of the subtree tested and a taken one;
    // the tested subtree's shape of the first, and a taken subtree holding
    // the second (up to a few levels above its shape) with the centre of
    // its shape, where the same shape looks first further on.
    struct Hit
    {
        QRectF mine;
        QRectF taken;
        const SceneItem *mineShape = nullptr;
        const SceneItem *near = nullptr;
        QPointF nearCentre;
        int nearLevels = 0;
    };

    SubtreeCollision();
    ~SubtreeCollision();
    // A rectangle taken as it is, in the parent's frame.
    void addRect(const QRectF &rect);
    // A placed subtree, at the offset of its shape.
    void addSubtree(const SceneItem *item);
    // The item's subtree with the item at offset (its own offset not used).
    bool collides(const SceneItem *item, const QPointF &offset, Hit *hit = nullptr) const;
    // Whether, with the item's subtree at offset, the shape of it that met
    // last meets a rectangle of the taken subtree near the one it met (the
    // hit then the new pair). Not meeting them says nothing of the rest.
    bool meetsNearLastHit(const SceneItem *item, const QPointF &offset, Hit *hit) const;
    // Whether the item's own rectangle, the item at offset, meets one of
    // the rectangles taken as they are: a collision found without a look
    // at any subtree.
    bool ownRectMeetsRects(const SceneItem *item, const QPointF &offset) const;
    // Two rectangles meet when they share an area or one holds the other.
    static bool meet(const QRectF &x, const QRectF &y);

private:
    struct Box;
    struct Rect;
    struct Near;
    struct Scratch;
    static Box subtreeBox(const SceneItem *item);
    bool subtreeMeets(const SceneItem *item, const QPointF &origin, const QPointF &offset, size_t from, size_t to,
                      Hit *hit) const;
    bool rectMeetsSubtree(const Rect &rect, const SceneItem *item, const QPointF &centre, Hit *hit) const;

    std::vector<Rect> rects;
    QVector<const SceneItem *> subtrees;
    QScopedPointer<Scratch> scratch;
};

class ZVDASHBOARD_EXPORT SceneItemFormer
{
public:
    explicit SceneItemFormer(const QString &name);
    virtual ~SceneItemFormer();
    virtual QPointF placeItem(SceneItem *item) = 0;
    virtual void setParentItem(SceneItem *item) { parentItem = item; }
    QString name() const { return formerName; }

    // Whether some rectangle of one list meets one of the other (a shared
    // area, or one containing the other).
    static bool collide(const QList<QRectF> &a, const QList<QRectF> &b);

protected:
    QString formerName;
    SceneItem *parentItem = nullptr;
};

class ZVDASHBOARD_EXPORT SceneItemFormerSpiral : public SceneItemFormer
{
public:
    QPointF placeItem(SceneItem *item) override;

protected:
    SceneItemFormerSpiral(const QString &name, double angleStep);
    virtual double radius(double angle) const = 0;

    double angleStep;
    int startIndex = 1;
    QMap<int, SceneItem *> placed;
    QVector<QPointF> candidates;  // the points of the indices tried so far
    // Per index, whether a shape of onParentSize there meets the parent's
    // rectangle, onParentRect.
    QVector<bool> onParent;
    QSizeF onParentSize{-1, -1};
    QRectF onParentRect;
};

class ZVDASHBOARD_EXPORT SceneItemFormerArchimedeanSpiral : public SceneItemFormerSpiral
{
public:
    SceneItemFormerArchimedeanSpiral();

protected:
    double radius(double angle) const override { return radiusFactor * angle; }
    double radiusFactor = 50.0;
};

class ZVDASHBOARD_EXPORT SceneItemFormerFibonacci : public SceneItemFormerSpiral
{
public:
    SceneItemFormerFibonacci();

protected:
    double radius(double angle) const override;
    double radiusFactor = 0.005;
    double growth = 0.5;
};

class ZVDASHBOARD_EXPORT SceneItemFormerTree : public SceneItemFormer
{
public:
    SceneItemFormerTree();
    QPointF placeItem(SceneItem *item) override;

protected:
    explicit SceneItemFormerTree(const QString &name) : SceneItemFormer(name) {}
    QPointF firstFree(SceneItem *item, QPointF candidate, bool alongX) const;
    QList<SceneItem *> placedItems;
};

class ZVDASHBOARD_EXPORT SceneItemFormerTreeHorizontal : public SceneItemFormerTree
{
public:
    SceneItemFormerTreeHorizontal();
    QPointF placeItem(SceneItem *item) override;
};

ZVDASHBOARD_EXPORT SceneItemFormer *createSceneItemFormer(const QString &key);

// ---------------------------------------------------------------- scene, builder, view, widget

class ZVDASHBOARD_EXPORT ModuleDiagramScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit ModuleDiagramScene(QObject *parent = nullptr);
    ~ModuleDiagramScene() override;

    void addShape(SceneItem *shape);
    SceneItem *findShape(const QUuid &uuid) const;
    void clearShapes();
    void setRoot(SceneItem *shape);
    SceneItem *rootShape() const { return root; }
    QList<SceneItem *> shownShapes() const { return shapes; }
    void markMoved() { moved = true; }
    void setSelectionEnabled(bool on) { selectionEnabled = on; }

signals:
    void elementSelected(const QUuid &_uuid, const QVariantMap &_userData);
    void elementActivated(const QUuid &_uuid, const QVariantMap &_userData);

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    SceneItem *root = nullptr;
    bool moved = false;
    QList<SceneItem *> shapes;
    QHash<QUuid, SceneItem *> shapeByUuid;  // the first shown shape of each uuid
    bool selectionEnabled = true;
};

class ZVDASHBOARD_EXPORT ModuleDiagramSceneBuilder
{
public:
    ModuleDiagramSceneBuilder(ModuleDiagramScene *scene, const QList<ModuleDiagramItemSettings> &settings,
                              const ModuleDiagramItemSettings &defaults);
    SceneItem *build(const QSharedPointer<ModuleDiagramItem> &root);
    SceneItem *buildItem(const QSharedPointer<ModuleDiagramItem> &node, SceneItem *parentShape);
    void layoutChildren(SceneItem *shape);

private:
    ModuleDiagramScene *scene;
    ModuleDiagramSettingsLookup lookup;
    // The shapes of the nodes on the current path, so that a cycle ends in a link.
    QHash<QUuid, SceneItem *> path;
    // The hidden shapes built so far, by node and parent type.
    QHash<QPair<QUuid, QString>, SceneItem *> hiddenShapes;
};

class ZVDASHBOARD_EXPORT ModuleDiagramView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit ModuleDiagramView(QWidget *parent = nullptr);
    ~ModuleDiagramView() override;

    void setModel(const QSharedPointer<ModuleDiagramItem> &root);
    void setItemSettingList(const QList<ModuleDiagramItemSettings> &list, const ModuleDiagramItemSettings &defaults);
    ModuleDiagramItemSettings defaultSettings() const { return defaults; }
    QList<ModuleDiagramItemSettings> itemSettings() const { return settings; }
    void setDefaultItemType(const QString &key) { defaults.itemType = key; }
    void setDefaultFormerType(const QString &key) { defaults.formerType = key; }
    void enableSelection(bool on) { diagramScene->setSelectionEnabled(on); }
    ModuleDiagramScene *diagram() const { return diagramScene; }
    double zoomFactor() const { return zoom; }

signals:
    void elementSelected(const QUuid &_uuid, const QVariantMap &_userData);
    void elementActivated(const QUuid &_uuid, const QVariantMap &_userData);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void rebuild();

    QSharedPointer<ModuleDiagramItem> model;
    ModuleDiagramScene *diagramScene;
    double lastMouseX = 0;
    double lastMouseY = 0;
    QList<ModuleDiagramItemSettings> settings;
    ModuleDiagramItemSettings defaults;
    double zoom = 1.0;
};

class ModuleDiagramComponentSettingsWidget;

// The embeddable diagram: the display-settings panel and the view side by
// side in a splitter; every operation forwards to one of them.
class ZVDASHBOARD_EXPORT ModuleDiagramWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ModuleDiagramWidget(QWidget *parent = nullptr);

    void setDiagramModel(const QSharedPointer<ModuleDiagramItem> &root);
    ModuleDiagramItemSettings getDefaultSettings() const;
    QList<ModuleDiagramItemSettings> getItemSettings() const;
    void setDefaultItemType(const QString &key);
    void setDefaultFormerType(const QString &key);
    void enableSelection(bool on);
    void setShowSettingsWidget(bool show);
    ModuleDiagramComponentSettingsWidget *settingsWidget() const { return settingsPanel; }
    ModuleDiagramView *view() const { return graphicsView; }

signals:
    void elementSelected(const QUuid &_uuid, const QVariantMap &_userData);
    void elementActivated(const QUuid &_uuid, const QVariantMap &_userData);

public slots:
    void setItemSettingList(const QList<ModuleDiagramItemSettings> &_settings,
                            const ModuleDiagramItemSettings &_default);

private:
    ModuleDiagramComponentSettingsWidget *settingsPanel;
    ModuleDiagramView *graphicsView;
};

Q_DECLARE_METATYPE(ModuleDiagramItemSettings)
