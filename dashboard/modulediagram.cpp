/*
 * Draws a graph of ModuleDiagramItem nodes as shapes and links, and lets the user pan, zoom and
 * pick shapes. The view keeps the model and settings, and a rebuild empties the scene before a
 * builder turns the nodes into a tree of SceneItem, choosing their kinds through
 * ModuleDiagramSettingsLookup. Layout then runs from the leaves up: a former gives a child its
 * offset from the parent's centre, with SubtreeCollision testing for overlaps. Offsets become
 * scene positions when setRoot applies them. Clicks travel back as signals from scene to view to
 * widget.
 */
#include "modulediagram.h"

#include "modulediagramcomponentsettings.h"

#include <QGraphicsSceneMouseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QTextDocument>
#include <QVarLengthArray>
#include <QWheelEvent>
#include <QtMath>

// ---------------------------------------------------------------- model

ModuleDiagramItem::ModuleDiagramItem()
    : uuid(QUuid::createUuid())
{
}

// The parent holds the child strongly and the child holds the parent weakly, so a linked pair does
// not keep itself alive once outside references go. Calling it twice for one pair records the link
// twice.
void ModuleDiagramItem::link(const QSharedPointer<ModuleDiagramItem> &parent,
                             const QSharedPointer<ModuleDiagramItem> &child)
{
    parent->children << child;
    child->parents << parent.toWeakRef();
}

ModuleDiagramItemSettings ModuleDiagramItemSettings::defaults()
{
    ModuleDiagramItemSettings s;
    s.itemType = QLatin1String(ModuleDiagramKeys::ItemBase);
    s.formerType = QLatin1String(ModuleDiagramKeys::FormerArchimedeanSpiral);
    s.linkType = QLatin1String(ModuleDiagramKeys::LinkBase);
    s.color = QColor(135, 206, 250);
    return s;
}

namespace ModuleDiagramKeys {
// Settings carry these keys as plain strings, and the create functions below compare against them.
// ItemBase, LinkBase and FormerArchimedeanSpiral are not compared there, because they are what an
// unknown key falls back to.
const char *const ItemBase = "ITEM.BASE";
const char *const ItemBaseTitled = "ITEM.BASE.TITLED";
const char *const ItemEllipse = "ITEM.ELLIPSE";
const char *const ItemRhombus = "ITEM.RHOMBUS";
const char *const LinkBase = "LINK.BASE";
const char *const LinkArrow = "LINK.ARROW";
const char *const FormerArchimedeanSpiral = "FORMER.ARCHIMEDEAN_SPIRAL";
const char *const FormerFibonacciSpiral = "FORMER.FIBONACCI_SPIRAL";
const char *const FormerTree = "FORMER.TREE";
const char *const FormerTreeHorizontal = "FORMER.TREE.HORIZONTAL";

// An unknown key gives a null string, not the name of the fallback former.
QString formerDisplayName(const QString &key)
{
    if (key == QLatin1String(FormerArchimedeanSpiral))
        return QStringLiteral("Архимед");
    if (key == QLatin1String(FormerFibonacciSpiral))
        return QStringLiteral("Фибоначчи");
    if (key == QLatin1String(FormerTree))
        return QStringLiteral("Дерево");
    if (key == QLatin1String(FormerTreeHorizontal))
        return QStringLiteral("Горизонтальное дерево");
    return QString();
}
} // namespace ModuleDiagramKeys

ModuleDiagramSettingsLookup::ModuleDiagramSettingsLookup(const QList<ModuleDiagramItemSettings> &list,
                                                         const ModuleDiagramItemSettings &defaults)
    : list(list)
    , defaultSettings(defaults)
{
}

// List order is priority: the first fitting entry wins. An entry with an empty parentType fits
// under any parent, so it hides a more specific entry placed after it. With a field given, entries
// that leave that field empty are passed over, so one entry may supply the item type and a later
// one the link type.
const ModuleDiagramItemSettings *ModuleDiagramSettingsLookup::firstMatch(
    const QString &type, const QString &parentType, QString ModuleDiagramItemSettings::*field) const
{
    for (const ModuleDiagramItemSettings &s : list)
        if (s.type == type && (s.parentType.isEmpty() || s.parentType == parentType)
            && (!field || !(s.*field).isEmpty()))
            return &s;
    return nullptr;
}

QString ModuleDiagramSettingsLookup::itemType(const QString &type, const QString &parentType) const
{
    const auto *s = firstMatch(type, parentType, &ModuleDiagramItemSettings::itemType);
    return s ? s->itemType : defaultSettings.itemType;
}

QString ModuleDiagramSettingsLookup::formerType(const QString &type, const QString &parentType) const
{
    const auto *s = firstMatch(type, parentType, &ModuleDiagramItemSettings::formerType);
    return s ? s->formerType : defaultSettings.formerType;
}

QString ModuleDiagramSettingsLookup::linkType(const QString &type, const QString &parentType) const
{
    const auto *s = firstMatch(type, parentType, &ModuleDiagramItemSettings::linkType);
    return s ? s->linkType : defaultSettings.linkType;
}

QColor ModuleDiagramSettingsLookup::color(const QString &type, const QString &parentType) const
{
    // Same matching as firstMatch, which can only test string fields. Here an invalid QColor is
    // what marks the colour as unset.
    for (const ModuleDiagramItemSettings &s : list)
        if (s.type == type && (s.parentType.isEmpty() || s.parentType == parentType) && s.color.isValid())
            return s.color;
    return defaultSettings.color;
}

// A node without an entry of its own takes its visibility from the nearest ancestor that has one,
// found by visibleWalk, and from the defaults when there is none.
bool ModuleDiagramSettingsLookup::visible(const ModuleDiagramItem *node, const QString &parentType) const
{
    QSet<const ModuleDiagramItem *> seen;
    return visibleWalk(node, parentType, seen);
}

bool ModuleDiagramSettingsLookup::visibleWalk(const ModuleDiagramItem *node, const QString &parentType,
                                              QSet<const ModuleDiagramItem *> &seen) const
{
    if (!node)
        return defaultSettings.visible;
    // No field is asked for, so the first entry that fits the type decides, even when it was
    // written only to set a colour or a link type.
    if (const auto *s = firstMatch(node->type, parentType, nullptr))
        return s->visible;
    // The model may contain cycles, so a node reached a second time ends the climb with the
    // default.
    if (seen.contains(node))
        return defaultSettings.visible;
    seen.insert(node);
    for (const QWeakPointer<ModuleDiagramItem> &weak : node->parents) {
        const QSharedPointer<ModuleDiagramItem> parent = weak.toStrongRef();
        // A parent that is gone, or that has no parents itself, is passed over. For root R, child
        // A and grandchild B, an entry for A reaches B, but an entry for R reaches neither A nor
        // B.
        if (!parent || parent->parents.isEmpty())
            continue;
        // The parent's own entry is matched under the type of its first parent. If that one has
        // expired, an empty type is used, which entries without a parentType still fit.
        const QSharedPointer<ModuleDiagramItem> grand = parent->parents.first().toStrongRef();
        if (seen.contains(parent.data()))
            return defaultSettings.visible;
        return visibleWalk(parent.data(), grand ? grand->type : QString(), seen);
    }
    return defaultSettings.visible;
}

// ---------------------------------------------------------------- shapes

SceneItem::SceneItem(const QString &itemType, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , key(itemType)
{
    // Above the links, which use 10, so that lines running from centre to centre are covered by
    // the shapes at both ends.
    setZValue(20);
}

// Deletes the whole subtree, because child shapes are owned through childItems. Call takeChildren
// first to delete one shape alone. Links are only told that this end is gone; they are not deleted
// here.
SceneItem::~SceneItem()
{
    if (scene())
        scene()->removeItem(this);
    for (SceneItemLink *link : qAsConst(links))
        link->itemGone(this);
    links.clear();
    qDeleteAll(childItems);
    childItems.clear();
}

// The margin leaves room for the outline pen and also sets the spacing, since layout tests these
// rectangles. A 150 by 50 shape takes up 160 by 60, so neighbours whose bounding rectangles touch
// are drawn 10 apart.
QRectF SceneItem::boundingRect() const
{
    return rect.adjusted(-5, -5, 5, 5);
}

// Corners run round the shape without repeating the first one; headPoint closes the outline
// itself.
QPolygonF SceneItem::outlinePolygon() const
{
    return QPolygonF(QVector<QPointF>{rect.topLeft(), rect.bottomLeft(), rect.bottomRight(), rect.topRight()});
}

// Reaches the children attached at the time of the call. The builder calls it before a shape has
// any, so hiding a node there leaves the visibility of its children to their own lookup.
void SceneItem::setShown(bool on)
{
    shown = on;
    for (SceneItem *child : qAsConst(childItems))
        child->setShown(on);
}

// Takes ownership of the child. Null and a child already in the list are ignored, which matters
// because the destructor deletes every entry.
void SceneItem::addChild(SceneItem *child)
{
    if (child && !childItems.contains(child)) {
        childItems << child;
        child->parentShape = this;
        forgetSubtreeBox();
    }
}

// Hands ownership of the children to the caller and cuts both directions of the relation, so
// deleting this shape afterwards leaves them alone.
QList<SceneItem *> SceneItem::takeChildren()
{
    QList<SceneItem *> taken;
    taken.swap(childItems);
    for (SceneItem *child : qAsConst(taken))
        child->parentShape = nullptr;
    forgetSubtreeBox();
    return taken;
}

// Drops the kept boxes from this shape upwards and stops at the first ancestor without one. That
// is enough because subtreeBox keeps a shape's box only after the boxes of all its children are
// kept.
void SceneItem::forgetSubtreeBox()
{
    // A subtree whose box is not kept has none kept above it either.
    for (SceneItem *shape = this; shape && shape->subtreeBoxKept; shape = shape->parentShape)
        shape->subtreeBoxKept = false;
}

// Turns offsets, which run from parent centre to child centre, into positions. With the root at
// (0, 0), a child offset of (0, 100) and a grandchild offset of (50, 100), the grandchild lands at
// (50, 200).
void SceneItem::applyPosition(const QPointF &parentPosition)
{
    setPos(parentPosition + itemOffset);
    for (SceneItem *child : qAsConst(childItems))
        child->applyPosition(pos());
    // A link is listed at both of its ends, so whichever end is positioned last leaves it with the
    // right geometry, even when the two ends sit in different branches.
    for (SceneItemLink *link : qAsConst(links))
        link->updatePosition();
}

// Measured from this shape's own centre. A hidden shape adds nothing itself, but its visible
// descendants still count.
QRectF SceneItem::subtreeRect() const
{
    QRectF result;
    if (shown)
        result = boundingRect();
    for (SceneItem *child : childItems)
        result = result.united(child->subtreeRect().translated(child->offset()));
    return result;
}

// Unlike subtreeRect, hidden shapes are included and each rectangle is returned separately. The
// origin is the parent's centre, to which this shape's offset is added.
QList<QRectF> SceneItem::subtreeRects(const QPointF &origin) const
{
    QRectF own = boundingRect();
    own.moveCenter(origin + itemOffset);
    QList<QRectF> result{own};
    for (SceneItem *child : childItems)
        result << child->subtreeRects(origin + itemOffset);
    return result;
}

// Depth is the number of levels still to colour, and 0 stops. A negative depth never counts down
// to 0, so -1 covers the whole subtree. A click passes 2: the shape, its children and its outgoing
// links light up, while the children's links receive 0 and stay as they are.
void SceneItem::setHighlighted(bool on, int depth)
{
    if (depth == 0)
        return;
    highlighted = on;
    for (SceneItem *child : qAsConst(childItems))
        child->setHighlighted(on, depth - 1);
    // Switching on follows only links that start here, so links from parents stay plain. Switching
    // off clears links in both directions.
    for (SceneItemLink *link : qAsConst(links))
        if (!on || link->startItem() == this)
            link->setHighlighted(on, depth - 1);
}

// Saves the painter and leaves it saved, so every paint that calls this must end with a restore.
void SceneItem::beginPaint(QPainter *painter, QPen &pen) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const int alpha = external ? 125 : 255;
    pen = QPen(highlighted ? QColor(150, 0, 0, alpha) : QColor(33, 64, 240, alpha));
    pen.setWidthF(2.5);
    painter->setPen(pen);
    painter->setBrush(QBrush(fill));
}

namespace {
// The outline pen is still set when text is drawn; only its colour changes here, with the same
// fading for external nodes as the outline.
void setTextPen(QPainter *painter, bool external)
{
    QPen pen = painter->pen();
    pen.setColor(QColor(0, 0, 0, external ? 125 : 255));
    painter->setPen(pen);
}
} // namespace

// The rectangle is centred on the item's origin, here from -75 to 75 and from -25 to 25. Layout,
// links and arrow heads all treat pos() as the centre, so a new shape has to keep this.
SceneItemBase::SceneItemBase(QGraphicsItem *parent)
    : SceneItem(QLatin1String(ModuleDiagramKeys::ItemBase), parent)
{
    width = 150;
    height = 50;
    rect = QRectF(-75, -(height / 2), width, height);
}

void SceneItemBase::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen;
    beginPaint(painter, pen);
    painter->drawRoundedRect(rect, 5, 5);
    setTextPen(painter, external);
    painter->drawText(rect, Qt::AlignCenter, title);
    painter->restore();
}

SceneItemBaseTitled::SceneItemBaseTitled(QGraphicsItem *parent)
    : SceneItem(QLatin1String(ModuleDiagramKeys::ItemBaseTitled), parent)
{
    width = 370;
    height = 190;
    rect = QRectF(-185, -(height / 2), width, height);
}

// Title and text are rendered as HTML in two clipped areas. In the 370 by 190 shape the title gets
// 360 by 20 at the top and the text gets 360 by 155, starting 30 below the top edge.
void SceneItemBaseTitled::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen;
    beginPaint(painter, pen);
    painter->drawRoundedRect(rect, 5, 5);
    setTextPen(painter, external);
    auto document = [](const QString &html, Qt::Alignment alignment, qreal textWidth) {
        auto *doc = new QTextDocument();
        doc->setUndoRedoEnabled(false);
        doc->setUseDesignMetrics(true);
        QFont font = doc->defaultFont();
        font.setPointSize(8);
        // The default font and text option are set before the HTML, so the content is laid out
        // with them.
        doc->setDefaultFont(font);
        QTextOption option = doc->defaultTextOption();
        option.setAlignment(alignment);
        doc->setDefaultTextOption(option);
        // Without a positive width the document keeps its default of no wrapping. The title passes
        // a width, which it also needs in order to be centred; the body passes -1, so its long
        // lines are cut by the clip.
        if (textWidth > 0)
            doc->setTextWidth(textWidth);
        doc->setHtml(html);
        return doc;
    };
    QScopedPointer<QTextDocument> head(document(title, Qt::AlignCenter, rect.width() - 10));
    painter->save();
    painter->translate(rect.left() + 5, rect.top() + 5);
    head->drawContents(painter, QRectF(0, 0, rect.width() - 10, 20));
    // Undoes the shift made for the title; otherwise the shift for the body would be added on top
    // of it.
    painter->restore();
    QScopedPointer<QTextDocument> body(document(text, Qt::AlignLeft | Qt::AlignTop, -1));
    painter->save();
    painter->translate(rect.left() + 5, rect.top() + 30);
    body->drawContents(painter, QRectF(0, 0, rect.width() - 10, rect.height() - 35));
    painter->restore();
    painter->restore();
}

SceneItemEllipse::SceneItemEllipse(QGraphicsItem *parent)
    : SceneItem(QLatin1String(ModuleDiagramKeys::ItemEllipse), parent)
{
    width = 150;
    height = 50;
    rect = QRectF(-75, -(height / 2), width, height);
}

void SceneItemEllipse::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen;
    beginPaint(painter, pen);
    painter->drawEllipse(QPointF(0, 0), width / 2, height / 2);
    painter->setBrush(Qt::NoBrush);
    setTextPen(painter, external);
    // Text goes into a smaller box around the centre, as the corners of the full rectangle lie
    // outside the ellipse. For 150 by 50 it starts at (-48, -20) and measures 97 by 40, the int
    // casts cutting towards zero.
    painter->drawText(QRect(int((width / -2) * 0.65), int((height / -2) * 0.8), int(width * 0.65), int(height * 0.8)),
                      Qt::AlignCenter, title);
    painter->restore();
}

SceneItemRhombus::SceneItemRhombus(QGraphicsItem *parent)
    : SceneItem(QLatin1String(ModuleDiagramKeys::ItemRhombus), parent)
{
    width = 150;
    height = 50;
    rect = QRectF(-75, -(height / 2), width, height);
}

void SceneItemRhombus::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen;
    beginPaint(painter, pen);
    const QPolygonF shape(QVector<QPointF>{QPointF(0, -height / 2), QPointF(-width / 2, 0), QPointF(0, height / 2),
                                           QPointF(width / 2, 0)});
    painter->drawPolygon(shape, Qt::OddEvenFill);
    painter->setBrush(Qt::NoBrush);
    setTextPen(painter, external);
    // The box is narrower than the ellipse's because the rhombus tapers faster: for 150 by 50 it
    // starts at (-37, -16) and measures 75 by 32.
    painter->drawText(QRect(int((width / -2) * 0.5), int((height / -2) * 0.65), int(width * 0.5), int(height * 0.65)),
                      Qt::AlignCenter, title);
    painter->restore();
}

// ---------------------------------------------------------------- links

SceneItemLink::SceneItemLink(const QString &linkType, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , key(linkType)
{
    setZValue(10);
}

// Unregisters from the ends that still exist. A shape deleted earlier has cleared its pointer
// through itemGone, so links and shapes may be deleted in either order.
SceneItemLink::~SceneItemLink()
{
    if (start)
        start->removeLink(this);
    if (end)
        end->removeLink(this);
}

// Registers the link with the new shape, which is how applyPosition finds it later, and moves the
// link's origin to that shape's centre. Null detaches this end.
void SceneItemLink::setStartItem(SceneItem *item)
{
    if (start)
        start->removeLink(this);
    if (item)
        item->addLink(this);
    start = item;
    if (start)
        setPos(start->scenePos());
    updateRect();
}

// Only the rectangle depends on the end shape; the link's position stays at the start shape.
void SceneItemLink::setEndItem(SceneItem *item)
{
    if (end)
        end->removeLink(this);
    if (item)
        item->addLink(this);
    end = item;
    updateRect();
}

void SceneItemLink::updatePosition()
{
    if (start)
        setPos(start->scenePos());
    updateRect();
}

void SceneItemLink::updateRect()
{
    // The scene has to be told before the rectangle changes, or its index may keep the old bounds.
    prepareGeometryChange();
    if (!start || !end) {
        rect = QRectF(0, 0, 0, 0);
        return;
    }
    // Both centres are taken relative to the link's own position, because bounds and painting use
    // item coordinates.
    const QPointF a = start->scenePos() - scenePos();
    const QPointF b = end->scenePos() - scenePos();
    rect = QRectF(qMin(a.x(), b.x()), qMin(a.y(), b.y()), qAbs(a.x() - b.x()), qAbs(a.y() - b.y()));
}

// Called from the shape's destructor while it walks its list of links, so it clears the pointer
// and must not call removeLink, which would change that list.
void SceneItemLink::itemGone(SceneItem *item)
{
    if (start == item)
        start = nullptr;
    if (end == item)
        end = nullptr;
}

void SceneItemLink::setHighlighted(bool on, int depth)
{
    // The caller has already taken one level off, so 0 means the link lies beyond the range to
    // colour.
    if (depth != 0)
        highlighted = on;
}

// Gives the centres in the link's coordinates, and false when an end is missing or hidden. Links
// to hidden shapes do exist; this check keeps them from being drawn.
bool SceneItemLink::ends(QPointF &p1, QPointF &p2) const
{
    if (!start || !end || !start->isShown() || !end->isShown())
        return false;
    p1 = start->scenePos() - scenePos();
    p2 = end->scenePos() - scenePos();
    return true;
}

QPen SceneItemLink::linkPen() const
{
    QPen pen(highlighted ? QColor(150, 0, 0) : QColor(33, 64, 240));
    pen.setWidthF(1.5);
    return pen;
}

SceneItemLinkBase::SceneItemLinkBase(QGraphicsItem *parent)
    : SceneItemLink(QLatin1String(ModuleDiagramKeys::LinkBase), parent)
{
}

void SceneItemLinkBase::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPointF p1, p2;
    if (!ends(p1, p2))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(linkPen());
    painter->drawLine(p1, p2);
    painter->restore();
}

SceneItemLinkArrow::SceneItemLinkArrow(QGraphicsItem *parent)
    : SceneItemLink(QLatin1String(ModuleDiagramKeys::LinkArrow), parent)
{
}

// Finds where the line between the centres crosses the outline of the end shape. From (0, 0) to a
// 150 by 50 shape at (0, 100), the left and right edges are parallel to the line, the bottom edge
// at y = 125 lies past its end, and the top edge gives (0, 75).
QPointF SceneItemLinkArrow::headPoint() const
{
    QPointF p1, p2;
    if (!start || !end)
        return QPointF();
    p1 = start->scenePos() - scenePos();
    p2 = end->scenePos() - scenePos();
    QPolygonF outline = end->outlinePolygon();
    if (outline.size() < 2)
        return QPointF();
    // Repeating the first corner makes the closing edge part of the loop: four corners give four
    // edges.
    outline << outline.first();
    const QPointF shift = end->scenePos() - scenePos();
    const QLineF line(p1, p2);
    QPointF head;
    for (int i = 0; i + 1 < outline.size(); ++i) {
        const QLineF edge(outline.at(i) + shift, outline.at(i + 1) + shift);
        if (line.intersects(edge, &head) == QLineF::BoundedIntersection)
            break;
    }
    return head;
}

// The line runs on to the end shape's centre, but the head is drawn at the outline, since the
// shape covers what lies inside it.
void SceneItemLinkArrow::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPointF p1, p2;
    if (!ends(p1, p2))
        return;
    const QLineF line(p1, p2);
    const QPointF head = headPoint();
    // acos gives only angles from 0 to pi, so a line going up the screen is mirrored to 2 pi minus
    // the angle. Zero length, with both centres on one point, would divide by zero and takes angle
    // 0.
    double theta = line.length() > 0 ? std::acos((p2.x() - p1.x()) / line.length()) : 0;
    if (p2.y() - p1.y() < 0)
        theta = 2 * M_PI - theta;
    // Turns a point given for an arrow pointing right into the direction of the line. The two
    // strokes end 10 back and 5 to each side: for a line straight down, (-10, 5) becomes (-5, -10)
    // from the head.
    auto rotated = [&](double x, double y) {
        return head + QPointF(x * std::cos(theta) - y * std::sin(theta), x * std::sin(theta) + y * std::cos(theta));
    };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(linkPen());
    painter->drawLine(line);
    painter->drawLine(head, rotated(-10, 5));
    painter->drawLine(head, rotated(-10, -5));
    painter->restore();
}

// Never returns null: an unknown or empty key gives the base shape. The caller owns the result
// until a scene or a parent shape takes it.
SceneItem *createSceneItem(const QString &key)
{
    if (key == QLatin1String(ModuleDiagramKeys::ItemEllipse))
        return new SceneItemEllipse();
    if (key == QLatin1String(ModuleDiagramKeys::ItemRhombus))
        return new SceneItemRhombus();
    if (key == QLatin1String(ModuleDiagramKeys::ItemBaseTitled))
        return new SceneItemBaseTitled();
    return new SceneItemBase();
}

SceneItemLink *createSceneItemLink(const QString &key)
{
    if (key == QLatin1String(ModuleDiagramKeys::LinkArrow))
        return new SceneItemLinkArrow();
    return new SceneItemLinkBase();
}

// ---------------------------------------------------------------- formers

SceneItemFormer::SceneItemFormer(const QString &name)
    : formerName(name)
{
}

SceneItemFormer::~SceneItemFormer() = default;

// Compares every pair, so the cost is the product of the two list sizes.
bool SceneItemFormer::collide(const QList<QRectF> &a, const QList<QRectF> &b)
{
    for (const QRectF &x : a)
        for (const QRectF &y : b)
            if (SubtreeCollision::meet(x, y))
                return true;
    return false;
}

// ---------------------------------------------------------------- collision of subtrees

bool SubtreeCollision::meet(const QRectF &x, const QRectF &y)
{
    // Rectangles that merely touch along an edge share no area and do not meet. Layout relies on
    // this to put neighbours edge to edge.
    const QRectF shared = x.intersected(y);
    return (shared.width() > 0 && shared.height() > 0) || x.contains(y) || y.contains(x);
}

// Edges of a rectangle as numbers, whatever the sign of its size.
struct SubtreeCollision::Box
{
    double left = 0, top = 0, right = 0, bottom = 0;

    static Box of(const QRectF &r)
    {
        if (r.width() >= 0 && r.height() >= 0)
            return Box{r.left(), r.top(), r.right(), r.bottom()};
        const QRectF n = r.normalized();
        return Box{n.left(), n.top(), n.right(), n.bottom()};
    }
    Box translated(const QPointF &p) const { return Box{left + p.x(), top + p.y(), right + p.x(), bottom + p.y()}; }
    void unite(const Box &o)
    {
        left = std::min(left, o.left);
        top = std::min(top, o.top);
        right = std::max(right, o.right);
        bottom = std::max(bottom, o.bottom);
    }
    // Touching counts: a rectangle inside both may meet another.
    bool touches(const Box &o) const
    {
        return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
    }
};

// A rectangle compared by the test, with its edges. For two rectangles of
// a positive size whose edges differ (every shape's), meet() comes down
// to a shared area, edges compared as they are: one holding the other
// shares its area, and the rectangle QRectF intersects them into has a
// positive size exactly when the edges overlap. Others go through meet().
struct SubtreeCollision::Rect
{
    QRectF rect;
    Box edges;
    // Both the size and the edges are checked, since at very large coordinates left + width can
    // round back to left. It is computed from edges, so it has to stay declared after it.
    bool plain = false;

    explicit Rect(const QRectF &r)
        : rect(r)
        , edges(Box::of(r))
        , plain(r.width() > 0 && r.height() > 0 && edges.left < edges.right && edges.top < edges.bottom)
    {
    }
    bool meets(const Rect &o) const
    {
        if (plain && o.plain)
            return edges.left < o.edges.right && o.edges.left < edges.right && edges.top < o.edges.bottom
                   && o.edges.top < edges.bottom;
        return meet(rect, o.rect);
    }
};

namespace {

// Boxes are taken wider by this much than their rectangles, so that the
// sums of offsets made in another order never leave a rectangle outside
// its subtree's box.
constexpr double BoxMargin = 1.0;

// How far above a taken shape met the test keeps the subtree to look in
// first when the same shape of the tested subtree is tried further on.
constexpr int NearLevels = 2;

// A shape's rectangle with its centre at the point given.
QRectF rectAt(const SceneItem *item, const QPointF &centre)
{
    QRectF own = item->boundingRect();
    own.moveCenter(centre);
    return own;
}

} // namespace

// A taken subtree (its shape and the shape's centre) or a taken shape's
// rectangle alone, near the part of the tested subtree being looked at.
struct SubtreeCollision::Near
{
    const SceneItem *item;
    QPointF centre;
    bool rectOnly;
    // The entry of the taken subtree this one was found in, one level up
    // (-1 for a placed subtree itself); it stays while this one is used.
    std::ptrdiff_t parent;
};

// The const tests write here, so one SubtreeCollision cannot run two tests at once. The vector
// keeps its capacity from one test to the next, which spares allocations during a search.
struct SubtreeCollision::Scratch
{
    // What is near each shape on the path down the tested subtree, one
    // run after the other.
    std::vector<Near> near;
};

SubtreeCollision::SubtreeCollision()
    : scratch(new Scratch)
{
}

SubtreeCollision::~SubtreeCollision() = default;

// The rectangle is given in the coordinates of the parent whose children are being placed, with
// the parent's centre at the origin.
void SubtreeCollision::addRect(const QRectF &rect)
{
    rects.push_back(Rect(rect));
}

// Only the pointer is stored. The shape's offset is read when a test runs, so the shape must
// outlive this object.
void SubtreeCollision::addSubtree(const SceneItem *item)
{
    if (item)
        subtrees << item;
}

// The box of a subtree around its shape's centre: every rectangle of it,
// hidden shapes included, with the margin. It is kept in the shape until
// an offset below it changes.
SubtreeCollision::Box SubtreeCollision::subtreeBox(const SceneItem *item)
{
    if (item->subtreeBoxKept)
        return Box{item->subtreeBoxEdges[0], item->subtreeBoxEdges[1], item->subtreeBoxEdges[2],
                   item->subtreeBoxEdges[3]};
    // Each level adds its own margin to that of its children. A leaf of 160 by 60 gets x from -81
    // to 81 and y from -31 to 31. A parent of the same size with that leaf at (0, 100) gets x from
    // -82 to 82 and y from -31 to 132.
    Box box = Box::of(rectAt(item, QPointF()));
    for (const SceneItem *child : item->childItems)
        box.unite(subtreeBox(child).translated(child->offset()));
    box = Box{box.left - BoxMargin, box.top - BoxMargin, box.right + BoxMargin, box.bottom + BoxMargin};
    item->subtreeBoxEdges[0] = box.left;
    item->subtreeBoxEdges[1] = box.top;
    item->subtreeBoxEdges[2] = box.right;
    item->subtreeBoxEdges[3] = box.bottom;
    // Set last, when every box below is kept as well; forgetSubtreeBox depends on that order.
    item->subtreeBoxKept = true;
    return box;
}

// Whether the rectangle meets the subtree of item, whose shape is centred
// at centre.
bool SubtreeCollision::rectMeetsSubtree(const Rect &rect, const SceneItem *item, const QPointF &centre,
                                        Hit *hit) const
{
    // One box test rules out the whole subtree, which is where most of the saving comes from.
    if (!rect.edges.touches(subtreeBox(item).translated(centre)))
        return false;
    const Rect own(rectAt(item, centre));
    if (rect.meets(own)) {
        // The hit starts with the shape met as the place to look first. The shape on the tested
        // side is not known here and is filled in by the caller.
        if (hit)
            *hit = Hit{rect.rect, own.rect, nullptr, item, centre, 0};
        return true;
    }
    for (const SceneItem *child : item->childItems) {
        if (rectMeetsSubtree(rect, child, centre + child->itemOffset, hit)) {
            // While the recursion returns, the place to look first climbs at most two levels. In a
            // chain A, B, C, D with the hit on D it moves to C and then to B, and A leaves it
            // there.
            if (hit && hit->nearLevels < NearLevels) {
                hit->near = item;
                hit->nearCentre = centre;
                ++hit->nearLevels;
            }
            return true;
        }
    }
    return false;
}

// A shortcut for a candidate just past one that collided. True is a real collision; false says
// only that this one shape misses that one place, so the caller still has to run collides.
bool SubtreeCollision::meetsNearLastHit(const SceneItem *item, const QPointF &offset, Hit *hit) const
{
    // A hit on a plain rectangle has no subtree to look in, so it always goes to the full test.
    if (!hit || !hit->near || !hit->mineShape)
        return false;
    // The shape's centre summed from the top, as the whole test sums it.
    QVarLengthArray<const SceneItem *, 16> path;
    // Climbing from the shape has to arrive at the tested item. Reaching the top instead means the
    // hit belongs to another subtree.
    for (const SceneItem *shape = hit->mineShape; shape != item; shape = shape->parentShape) {
        if (!shape)
            return false;
        path.append(shape);
    }
    // Floating-point sums depend on their order, and adding from the top gives exactly the centre
    // collides would use. The item's own stored offset is left out, as the candidate takes its
    // place.
    QPointF centre = QPointF() + offset;
    for (int i = path.size() - 1; i >= 0; --i)
        centre = centre + path.at(i)->itemOffset;
    const Rect mine(rectAt(hit->mineShape, centre));
    // Results go into a separate hit, so a miss leaves the caller's hit as it was.
    Hit found;
    if (!rectMeetsSubtree(mine, hit->near, hit->nearCentre, &found))
        return false;
    // The subtree looked in stays the same while the shape goes on meeting
    // shapes in it.
    found.mineShape = hit->mineShape;
    found.near = hit->near;
    found.nearCentre = hit->nearCentre;
    found.nearLevels = hit->nearLevels;
    *hit = found;
    return true;
}

// The item's subtree at offset from origin against what is near it,
// scratch->near[from, to), and the taken rectangles. Whatever of a taken
// subtree is near a shape is looked at one level deeper for its children:
// the taken shape's own rectangle and the subtrees of its children, those
// whose boxes touch the shape's subtree box.
bool SubtreeCollision::subtreeMeets(const SceneItem *item, const QPointF &origin, const QPointF &offset, size_t from,
                                    size_t to, Hit *hit) const
{
    const QPointF centre = origin + offset;
    const Box box = subtreeBox(item).translated(centre);
    std::vector<Near> &near = scratch->near;
    // The vector serves as a stack: entries from here on belong to this shape and are passed to
    // its children, while those of the shapes above stay in place below.
    const size_t begin = near.size();
    bool anyRect = false;
    for (const Rect &r : rects)
        anyRect = anyRect || box.touches(r.edges);
    bool met = false;
    const Rect own(rectAt(item, centre));
    if (anyRect) {
        for (const Rect &r : rects) {
            if (own.meets(r)) {
                // No taken shape is recorded, which switches off the shortcut in meetsNearLastHit
                // for this hit.
                if (hit)
                    *hit = Hit{own.rect, r.rect, item, nullptr, QPointF(), 0};
                met = true;
                break;
            }
        }
    }
    // A hit in the taken subtree of entry i: the subtree to look in first
    // further on is raised to the entries above it, up to NearLevels.
    const auto raise = [&](std::ptrdiff_t i) {
        hit->mineShape = item;
        for (std::ptrdiff_t up = near[i].parent; up >= 0 && hit->nearLevels < NearLevels; up = near[up].parent) {
            hit->near = near[up].item;
            hit->nearCentre = near[up].centre;
            ++hit->nearLevels;
        }
    };
    for (size_t i = from; !met && i < to; ++i) {
        // A copy, because the push_back calls below may move the vector's storage. Entries refer
        // to each other by index for the same reason.
        const Near taken = near[i];
        if (taken.rectOnly) {
            const Rect other(rectAt(taken.item, taken.centre));
            if (!box.touches(other.edges))
                continue;
            if (own.meets(other)) {
                if (hit) {
                    *hit = Hit{own.rect, other.rect, item, taken.item, taken.centre, 0};
                    raise(std::ptrdiff_t(i));
                }
                met = true;
            } else {
                // This shape misses the rectangle but a descendant may not, so it is passed on.
                near.push_back(taken);
            }
            continue;
        }
        // The boxes of all descendants lie inside this one, so a taken subtree away from it can be
        // dropped for the whole branch.
        if (!box.touches(subtreeBox(taken.item).translated(taken.centre)))
            continue;
        if (rectMeetsSubtree(own, taken.item, taken.centre, hit)) {
            if (hit)
                raise(std::ptrdiff_t(i));
            met = true;
            break;
        }
        // This shape misses the entire taken subtree, so it is split for the children: the top
        // rectangle keeps the parent entry of the original, and each child subtree points back to
        // entry i.
        near.push_back(Near{taken.item, taken.centre, true, taken.parent});
        for (const SceneItem *child : taken.item->childItems) {
            const QPointF childCentre = taken.centre + child->itemOffset;
            if (box.touches(subtreeBox(child).translated(childCentre)))
                near.push_back(Near{child, childCentre, false, std::ptrdiff_t(i)});
        }
    }
    const size_t end = near.size();
    // With nothing near this shape's box, no descendant can meet anything and the branch is
    // finished.
    if (!met && (begin != end || anyRect)) {
        for (int c = 0; !met && c < item->childItems.size(); ++c) {
            const SceneItem *child = item->childItems.at(c);
            met = subtreeMeets(child, centre, child->itemOffset, begin, end, hit);
        }
    }
    // Removes this shape's entries, so the next sibling finds the stack as its parent left it.
    near.resize(begin);
    return met;
}

// Tests the shape alone, without its subtree. The answer depends only on the shape's size, the
// offset and the rectangles, which lets the spiral former reuse it between children.
bool SubtreeCollision::ownRectMeetsRects(const SceneItem *item, const QPointF &offset) const
{
    if (rects.empty())
        return false;
    const Rect own(rectAt(item, QPointF() + offset));
    for (const Rect &r : rects)
        if (own.meets(r))
            return true;
    return false;
}

// Tests the item's subtree as if the item stood at the given offset; its stored offset is neither
// read nor changed. Taken subtrees stand at their stored offsets from the same parent centre.
bool SubtreeCollision::collides(const SceneItem *item, const QPointF &offset, Hit *hit) const
{
    std::vector<Near> &near = scratch->near;
    near.clear();
    for (const SceneItem *taken : subtrees)
        near.push_back(Near{taken, QPointF() + taken->itemOffset, false, -1});
    return subtreeMeets(item, QPointF(), offset, 0, near.size(), hit);
}

// ---------------------------------------------------------------- formers

namespace {

// How far a row of candidates 10 apart along one axis can go on from the
// one whose rectangle x meets y with a shared area and still meet it: the
// steps that surely collide, to be skipped without a test.
int stepsStillMeeting(const SubtreeCollision::Hit &hit, bool alongX)
{
    // Movement goes towards larger coordinates, so the overlap lasts until the near edge of mine
    // passes the far edge of taken, while the other axis does not change. Without a shared area
    // nothing is certain and 0 is returned.
    const QRectF shared = hit.mine.intersected(hit.taken);
    if (!(shared.width() > 0 && shared.height() > 0))
        return 0;
    const QRectF x = hit.mine.normalized();
    const QRectF y = hit.taken.normalized();
    const double room = alongX ? y.right() - x.left() : y.bottom() - x.top();
    // The slack keeps rounding from skipping a free spot. With a room of exactly 160, 15 steps
    // surely collide; the 16th only touches and must be tested.
    const double slack = 1e-6 * (1 + std::abs(y.right()) + std::abs(x.left()) + std::abs(y.bottom()) + std::abs(x.top()));
    const double steps = std::floor((room - slack) / 10);
    // The cap keeps the conversion to int in range.
    return steps >= 1 ? int(std::min(steps, 1e9)) : 0;
}

} // namespace

SceneItemFormerSpiral::SceneItemFormerSpiral(const QString &name, double angleStep)
    : SceneItemFormer(name)
    , angleStep(angleStep)
{
}

// Walks the spiral's points in order and takes the first where the whole subtree is free. The
// child's own subtree must be laid out already. The search has no upper limit and ends only at a
// free point.
QPointF SceneItemFormerSpiral::placeItem(SceneItem *item)
{
    if (!item)
        return QPointF();
    // Taken: the parent's rectangle, then the subtrees placed so far.
    SubtreeCollision taken;
    if (parentItem)
        taken.addRect(parentItem->boundingRect());
    for (SceneItem *shape : qAsConst(placed))
        taken.addSubtree(shape);
    // Most early candidates put the shape on the parent's rectangle; which
    // ones is the same for every child of the same size.
    const QRectF own = item->boundingRect();
    const QRectF parentRect = parentItem ? parentItem->boundingRect() : QRectF();
    // Compares exactly, since operator== of QRectF allows small differences and could reuse stored
    // answers for a slightly different rectangle.
    const auto same = [](const QRectF &a, const QRectF &b) {
        return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
    };
    // The stored answers hold for one child size and one parent rectangle. Only the child's size
    // counts, because the test centres its rectangle on the candidate.
    if (own.width() != onParentSize.width() || own.height() != onParentSize.height() || !same(parentRect, onParentRect)) {
        onParent.clear();
        onParentSize = own.size();
        onParentRect = parentRect;
    }
    for (int n = startIndex + 1;; ++n) {
        if (placed.contains(n))
            continue;
        // The point of each index is the same for every child.
        while (candidates.size() <= n) {
            const double angle = candidates.size() * angleStep;
            const double r = radius(angle);
            candidates.append(QPointF(r * std::cos(angle), r * std::sin(angle)));
        }
        const QPointF candidate = candidates.at(n);
        // Fills every index up to n, including those skipped as occupied, so that positions in
        // onParent and candidates stay the same. It needs the candidates to be extended first.
        while (onParent.size() <= n)
            onParent.append(taken.ownRectMeetsRects(item, candidates.at(onParent.size())));
        // The stored answer comes first, as it spares the full subtree test on the many points
        // over the parent.
        if (!onParent.at(n) && !taken.collides(item, candidate)) {
            item->setOffset(candidate);
            placed.insert(n, item);
            return candidate;
        }
    }
}

SceneItemFormerArchimedeanSpiral::SceneItemFormerArchimedeanSpiral()
    : SceneItemFormerSpiral(QLatin1String(ModuleDiagramKeys::FormerArchimedeanSpiral), M_PI / 9)
{
}

SceneItemFormerFibonacci::SceneItemFormerFibonacci()
    : SceneItemFormerSpiral(QLatin1String(ModuleDiagramKeys::FormerFibonacciSpiral), M_PI / 90)
{
}

// A logarithmic spiral: it starts at radiusFactor for angle 0, and every full turn multiplies the
// radius by the same ratio.
double SceneItemFormerFibonacci::radius(double angle) const
{
    return radiusFactor * std::pow(2.71828, growth * angle);
}

SceneItemFormerTree::SceneItemFormerTree()
    : SceneItemFormer(QLatin1String(ModuleDiagramKeys::FormerTree))
{
}

// The first candidate from start on, 10 apart along one axis, at which the
// item's subtree meets none of the placed ones; the candidates that surely
// collide with the rectangle met are skipped.
QPointF SceneItemFormerTree::firstFree(SceneItem *item, QPointF candidate, bool alongX) const
{
    // Only the siblings placed so far are obstacles; the parent's rectangle is not part of this
    // test.
    SubtreeCollision taken;
    for (SceneItem *shape : placedItems)
        taken.addSubtree(shape);
    SubtreeCollision::Hit hit;
    bool met = taken.collides(item, candidate, &hit);
    while (met) {
        // Skips the steps that surely collide plus one more. If mine starts at x = -80 and the
        // taken rectangle ends at 95, the room is 175, so 17 steps are certain and the next
        // candidate lies 180 further on.
        const int steps = 1 + stepsStillMeeting(hit, alongX);
        (alongX ? candidate.rx() : candidate.ry()) += 10.0 * steps;
        // The shape that met, further on, mostly meets the next shape of
        // the row it met: those near it are tried before the whole test.
        met = taken.meetsNearLastHit(item, candidate, &hit) || taken.collides(item, candidate, &hit);
    }
    return candidate;
}

// Puts children in a row below the parent and then moves the row left by half of its growth. For
// childless shapes 160 wide, the first goes from x = 0 to -80; the second finds room at 80, and
// the shift leaves the two at -160 and 0.
QPointF SceneItemFormerTree::placeItem(SceneItem *item)
{
    if (!item)
        return QPointF();
    // Measures from the first offset to the last one plus the last width, so it follows the top
    // shapes of the row and not the subtrees below them.
    auto extent = [this] {
        if (placedItems.isEmpty())
            return 0.0;
        return placedItems.last()->boundingRect().width() + placedItems.last()->offset().x()
               - placedItems.first()->offset().x();
    };
    const double before = extent();
    item->setOffset(firstFree(item, QPointF(0, 100), true));
    placedItems << item;
    const int shift = int(extent() - before) / 2;
    for (SceneItem *shape : qAsConst(placedItems))
        shape->setOffset(shape->offset() - QPointF(shift, 0));
    // Read after the shift. The builder stores the returned value as the offset again, so
    // returning the spot from before the shift would undo it for this child.
    return item->offset();
}

SceneItemFormerTreeHorizontal::SceneItemFormerTreeHorizontal()
    : SceneItemFormerTree(QLatin1String(ModuleDiagramKeys::FormerTreeHorizontal))
{
}

// The tree former with the axes exchanged: a column to the right of the parent, moved up by half
// of its growth. Childless shapes 60 high go to y = -30 for the first, then to -60 and 0 once the
// second is placed.
QPointF SceneItemFormerTreeHorizontal::placeItem(SceneItem *item)
{
    if (!item)
        return QPointF();
    auto extent = [this] {
        if (placedItems.isEmpty())
            return 0.0;
        return placedItems.last()->boundingRect().height() + placedItems.last()->offset().y()
               - placedItems.first()->offset().y();
    };
    const double before = extent();
    // Counted from the parent's centre by its full width, so a parent and child both 160 wide have
    // centres 210 apart and a gap of 50 between them.
    const QPointF start((parentItem ? parentItem->boundingRect().width() : 0) + 50, 0);
    item->setOffset(firstFree(item, start, false));
    placedItems << item;
    const int shift = int(extent() - before) / 2;
    for (SceneItem *shape : qAsConst(placedItems))
        shape->setOffset(shape->offset() - QPointF(0, shift));
    return item->offset();
}

// The caller owns the former and needs a new one for each parent, because it remembers the
// children already placed.
SceneItemFormer *createSceneItemFormer(const QString &key)
{
    if (key == QLatin1String(ModuleDiagramKeys::FormerFibonacciSpiral))
        return new SceneItemFormerFibonacci();
    if (key == QLatin1String(ModuleDiagramKeys::FormerTree))
        return new SceneItemFormerTree();
    if (key == QLatin1String(ModuleDiagramKeys::FormerTreeHorizontal))
        return new SceneItemFormerTreeHorizontal();
    return new SceneItemFormerArchimedeanSpiral();
}

// ---------------------------------------------------------------- scene

ModuleDiagramScene::ModuleDiagramScene(QObject *parent)
    : QGraphicsScene(parent)
{
}

// The base destructor deletes scene items only, and a tree under a hidden root is in no scene, so
// it has to be released here.
ModuleDiagramScene::~ModuleDiagramScene()
{
    clearShapes();
}

// The scene takes ownership. Hidden shapes are not passed here, so findShape does not know them.
void ModuleDiagramScene::addShape(SceneItem *shape)
{
    if (!shape)
        return;
    shapes << shape;
    // The first shape added under a uuid remains the one that is found.
    if (!shapeByUuid.contains(shape->uuid()))
        shapeByUuid.insert(shape->uuid(), shape);
    addItem(shape);
}

SceneItem *ModuleDiagramScene::findShape(const QUuid &uuid) const
{
    return shapeByUuid.value(uuid);
}

void ModuleDiagramScene::clearShapes()
{
    // The lists and the root are emptied before anything is deleted, so they never refer to a
    // deleted shape.
    shapes.clear();
    shapeByUuid.clear();
    SceneItem *oldRoot = root;
    root = nullptr;
    // The tree is taken apart first, so that every shape is deleted alone:
    // the scene's items go first added first (the scene finds an item in
    // its list of top-level items by a search from the front, so a shape
    // deleted deep in a tree, behind the links added before it, cost a walk
    // over them), the hidden shapes after them.
    QList<SceneItem *> hidden;
    QList<SceneItem *> pending;
    if (oldRoot)
        pending << oldRoot;
    while (!pending.isEmpty()) {
        SceneItem *shape = pending.takeLast();
        pending += shape->takeChildren();
        if (shape->scene() != this)
            hidden << shape;
    }
    // Deletes visible shapes and links. The links unregister from hidden shapes as they go, so
    // those must still exist at this point.
    clear();
    qDeleteAll(hidden);
}

// Run it after layout is complete: it fixes the positions of all shapes and links and sizes the
// scene with a border of 100. A single 160 by 60 root gives a scene of 360 by 260.
void ModuleDiagramScene::setRoot(SceneItem *shape)
{
    if (!shape)
        return;
    root = shape;
    root->applyPosition(QPointF(0, 0));
    setSceneRect(root->subtreeRect().adjusted(-100, -100, 100, 100));
}

// A release counts as a click only if the view has not marked a drag since the last one. All
// shapes under the cursor are highlighted, but the signal names just the topmost. A click on empty
// space sends a null uuid, which lets listeners clear their selection.
void ModuleDiagramScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!root)
        return;
    if (event->button() == Qt::LeftButton && !moved && selectionEnabled) {
        root->setHighlighted(false, -1);
        SceneItem *first = nullptr;
        // items() lists the topmost first; the cast leaves out links.
        for (QGraphicsItem *item : items(event->scenePos())) {
            if (auto *shape = dynamic_cast<SceneItem *>(item)) {
                shape->setHighlighted(true, 2);
                if (!first)
                    first = shape;
            }
        }
        update();
        if (first)
            emit elementSelected(first->uuid(), first->userData());
        else
            emit elementSelected(QUuid(), QVariantMap());
    }
    moved = false;
}

void ModuleDiagramScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    for (QGraphicsItem *item : items(event->scenePos()))
        if (auto *shape = dynamic_cast<SceneItem *>(item)) {
            emit elementActivated(shape->uuid(), shape->userData());
            return;
        }
}

// ---------------------------------------------------------------- builder

ModuleDiagramSceneBuilder::ModuleDiagramSceneBuilder(ModuleDiagramScene *scene,
                                                     const QList<ModuleDiagramItemSettings> &settings,
                                                     const ModuleDiagramItemSettings &defaults)
    : scene(scene)
    , lookup(settings, defaults)
{
}

// Shapes are all created before any is placed, since placing a child needs its complete subtree.
// The result is not yet positioned; that is left to setRoot. Null is returned for a null root.
SceneItem *ModuleDiagramSceneBuilder::build(const QSharedPointer<ModuleDiagramItem> &root)
{
    if (!root)
        return nullptr;
    hiddenShapes.clear();
    SceneItem *shape = buildItem(root, nullptr);
    layoutChildren(shape);
    return shape;
}

// Builds a node and everything below it. A node with several parents gets one shape, owned by the
// first parent to reach it. With A over B and C, and both over D, D is built under B, and C
// receives only a link to it.
SceneItem *ModuleDiagramSceneBuilder::buildItem(const QSharedPointer<ModuleDiagramItem> &node, SceneItem *parentShape)
{
    if (!node)
        return nullptr;
    // Settings are matched by the type of the parent on the path being built, which need not be
    // the node's first parent in the model.
    const QString parentType = parentShape ? parentShape->getType() : QString();
    const bool visible = lookup.visible(node.data(), parentType);
    SceneItem *shape = createSceneItem(lookup.itemType(node->type, parentType));
    shape->setType(node->type);
    shape->setUuid(node->uuid);
    shape->setFormerType(lookup.formerType(node->type, parentType));
    shape->setTitle(node->title);
    shape->setText(node->text);
    shape->setUserData(node->userData);
    if (!node->toolTip.isEmpty())
        shape->setToolTip(node->toolTip);
    shape->setExternal(node->external);
    shape->setColor(lookup.color(node->type, parentType));
    shape->setShown(visible);
    // Registered before the children are visited, so a descendant pointing back here finds this
    // shape and does not build it again.
    if (visible)
        scene->addShape(shape);
    // Needed for hidden shapes, which findShape cannot see; without it a cycle through hidden
    // nodes would recurse without end.
    path.insert(node->uuid, shape);
    for (const QSharedPointer<ModuleDiagramItem> &child : qAsConst(node->children)) {
        if (!child)
            continue;
        // A node met again on the current path closes a cycle: it gets a
        // link and is not built again.
        SceneItem *childShape = scene->findShape(child->uuid);
        if (!childShape)
            childShape = path.value(child->uuid);
        // A hidden shape is in no scene list: one built already below a
        // parent of this type is linked again, not built again for every
        // path to it (that doubled the work with every level).
        const QPair<QUuid, QString> hiddenKey(child->uuid, node->type);
        if (!childShape)
            childShape = hiddenShapes.value(hiddenKey);
        if (!childShape) {
            childShape = buildItem(child, shape);
            if (!childShape)
                continue;
            shape->addChild(childShape);
            if (!childShape->isShown())
                hiddenShapes.insert(hiddenKey, childShape);
        }
        // A hidden node draws no outgoing links. A link from a visible node to a hidden child is
        // created but not painted, because ends() refuses it.
        if (visible) {
            // The link's look follows the node it leaves, not the child it leads to.
            SceneItemLink *link = createSceneItemLink(lookup.linkType(node->type, parentType));
            link->setStartItem(shape);
            link->setEndItem(childShape);
            scene->addItem(link);
        }
    }
    // The path holds only the ancestors of the node being built; leaving it in would make a
    // finished node look like a cycle.
    path.remove(node->uuid);
    return shape;
}

void ModuleDiagramSceneBuilder::layoutChildren(SceneItem *shape)
{
    if (!shape || shape->childCount() == 0)
        return;
    const QList<SceneItem *> children = shape->children();
    QScopedPointer<SceneItemFormer> former(createSceneItemFormer(shape->formerType()));
    former->setParentItem(shape);
    for (SceneItem *child : children) {
        // The child's subtree comes first, because placeItem tests all of it against the siblings
        // placed earlier.
        layoutChildren(child);
        child->setOffset(former->placeItem(child));
    }
}

// ---------------------------------------------------------------- view

ModuleDiagramView::ModuleDiagramView(QWidget *parent)
    : QGraphicsView(parent)
    , diagramScene(new ModuleDiagramScene())
    , defaults(ModuleDiagramItemSettings::defaults())
{
    // Signals are passed straight on, from the scene to the view and from there to the widget.
    connect(diagramScene, &ModuleDiagramScene::elementSelected, this, &ModuleDiagramView::elementSelected);
    connect(diagramScene, &ModuleDiagramScene::elementActivated, this, &ModuleDiagramView::elementActivated);
    setRenderHint(QPainter::Antialiasing, true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setScene(diagramScene);
}

// The scene was created without a parent object, so the view has to delete it.
ModuleDiagramView::~ModuleDiagramView()
{
    diagramScene->clearShapes();
    delete diagramScene;
}

void ModuleDiagramView::rebuild()
{
    // Has to come before building: the builder looks shapes up by uuid in the scene, and leftovers
    // of the same model would be linked to in place of being built.
    diagramScene->clearShapes();
    ModuleDiagramSceneBuilder builder(diagramScene, settings, defaults);
    if (SceneItem *root = builder.build(model))
        diagramScene->setRoot(root);
}

// Keeps the model, so later settings changes can rebuild from it. A null root leaves the scene
// empty.
void ModuleDiagramView::setModel(const QSharedPointer<ModuleDiagramItem> &root)
{
    model = root;
    rebuild();
    if (diagramScene->rootShape())
        centerOn(diagramScene->rootShape());
}

// Rebuilds once, with both values in place. Unlike setModel it does not centre on the root, and
// any highlighting is lost with the old shapes.
void ModuleDiagramView::setItemSettingList(const QList<ModuleDiagramItemSettings> &list,
                                           const ModuleDiagramItemSettings &defaultEntry)
{
    defaults = defaultEntry;
    settings = list;
    rebuild();
}

void ModuleDiagramView::mousePressEvent(QMouseEvent *event)
{
    QGraphicsView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        lastMouseX = event->pos().x();
        lastMouseY = event->pos().y();
    }
}

void ModuleDiagramView::mouseMoveEvent(QMouseEvent *event)
{
    QGraphicsView::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton))
        return;
    setCursor(Qt::ClosedHandCursor);
    // Tells the scene that the coming release ends a drag, so it does not change the selection.
    diagramScene->markMoved();
    // Both points are mapped through the same transform, before translate changes it, which gives
    // the mouse movement in scene units at any zoom.
    const QPointF delta = mapToScene(event->pos()) - mapToScene(QPoint(int(lastMouseX), int(lastMouseY)));
    translate(delta.x(), delta.y());
    lastMouseX = event->pos().x();
    lastMouseY = event->pos().y();
}

void ModuleDiagramView::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    setCursor(Qt::ArrowCursor);
}

void ModuleDiagramView::wheelEvent(QWheelEvent *event)
{
    const QRectF before = mapToScene(viewport()->rect()).boundingRect();
    double factor;
    // Zooming in is refused once the factor has reached 2. As the check precedes the step, 1.1 to
    // the 7th (about 1.95) still allows one more, ending near 2.14.
    if (event->angleDelta().y() > 0) {
        if (zoom >= 2)
            return;
        factor = 1.1;
    } else {
        // Zooming out stops when the scale is below 1 and the whole scene is already in view.
        if (zoom < 1 && before.contains(sceneRect()))
            return;
        factor = 0.9;
    }
    zoom *= factor;
    scale(factor, factor);
    // Moves the content by as much as the visible centre has drifted, so the point in the middle
    // stays there while the scale changes.
    const QPointF shift = mapToScene(viewport()->rect()).boundingRect().center() - before.center();
    translate(shift.x(), shift.y());
}

// ---------------------------------------------------------------- widget

ModuleDiagramWidget::ModuleDiagramWidget(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ModuleDiagramWidget"));
    resize(852, 610);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWindowTitle(QStringLiteral("Диаграмма модуля."));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setContentsMargins(1, 1, 1, 1);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    settingsPanel = new ModuleDiagramComponentSettingsWidget(splitter);
    settingsPanel->setObjectName(QStringLiteral("settingsWidget"));
    splitter->addWidget(settingsPanel);
    graphicsView = new ModuleDiagramView(splitter);
    graphicsView->setObjectName(QStringLiteral("graphicsView"));
    // The view moves its content itself when dragging and zooming; an anchor would make Qt shift
    // it as well.
    graphicsView->setTransformationAnchor(QGraphicsView::NoAnchor);
    graphicsView->setResizeAnchor(QGraphicsView::NoAnchor);
    splitter->addWidget(graphicsView);
    layout->addWidget(splitter);
    connect(graphicsView, &ModuleDiagramView::elementSelected, this, &ModuleDiagramWidget::elementSelected);
    connect(graphicsView, &ModuleDiagramView::elementActivated, this, &ModuleDiagramWidget::elementActivated);
}

void ModuleDiagramWidget::setDiagramModel(const QSharedPointer<ModuleDiagramItem> &root)
{
    graphicsView->setModel(root);
}

ModuleDiagramItemSettings ModuleDiagramWidget::getDefaultSettings() const
{
    return graphicsView->defaultSettings();
}

QList<ModuleDiagramItemSettings> ModuleDiagramWidget::getItemSettings() const
{
    return graphicsView->itemSettings();
}

void ModuleDiagramWidget::setDefaultItemType(const QString &key)
{
    graphicsView->setDefaultItemType(key);
}

void ModuleDiagramWidget::setDefaultFormerType(const QString &key)
{
    graphicsView->setDefaultFormerType(key);
}

void ModuleDiagramWidget::setShowSettingsWidget(bool show)
{
    settingsPanel->setVisible(show);
}

void ModuleDiagramWidget::enableSelection(bool on)
{
    graphicsView->enableSelection(on);
}

void ModuleDiagramWidget::setItemSettingList(const QList<ModuleDiagramItemSettings> &_settings,
                                             const ModuleDiagramItemSettings &_default)
{
    graphicsView->setItemSettingList(_settings, _default);
}
