/*
 * Draws the bars, diamonds and captions of Gantt cells and the routed lines between them, and
 * answers the geometry questions that layout and mouse handling ask about the same shapes. Item
 * data is read from the model through roles on each call, so the delegate itself holds nothing but
 * tables of default brushes and pens filled in its constructor. Plan and fact go through one paint
 * method, told apart by a flag. For dependencies, each relation has a line builder and an arrow
 * builder, used both for painting and for the bounding rectangle, so a change of route reaches
 * both. Caption widths are cached in function-level statics shared by all delegates and without
 * locking, which ties the measuring to a single thread.
 */
#include "ganttitemdelegate.h"

#include "stylehelper.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

namespace KDGantt {

// The tables are keyed by the enum values as plain integers, which spares the enums a hash
// function of their own.
class ItemDelegate::Private
{
public:
    QHash<int, QBrush> defaultBrushes;
    QHash<int, QPen> defaultPens;
    QHash<int, QBrush> stateBrushes;
    QHash<int, QBrush> taskBrushes;
};

// The ramp runs from y = 0 down to one line height of the application font, and beyond that the
// end colour continues. With a height of 16, y = 8 gets the halfway mix. Painting code therefore
// moves the brush origin to the item's top. The font metrics need an existing QApplication, so a
// delegate cannot be built before it.
static QBrush gradient(const QColor &from, const QColor &to)
{
    QLinearGradient g(0., 0., 0., QApplication::fontMetrics().height());
    g.setColorAt(0., from);
    g.setColorAt(1., to);
    return QBrush(g);
}

// A colour of the theme's "gantColors" constants, or its default.
static QColor themeColour(const char *key, const char *fallback)
{
    const QString name = QString::fromLatin1(key);
    const QString def = QString::fromLatin1(fallback);
    QString value = def;
    // Without a helper the fallback stands; with one, the same default is passed along in the
    // query, so both routes start from one value.
    if (styleHelper)
        value = styleHelper->getConstant(name, def, QStringLiteral("gantColors"), QMap<QString, QVariant>())
                    .toString();
    QColor colour;
    colour.setNamedColor(value);
    return colour;
}

ItemDelegate::ItemDelegate(QObject *parent) : QItemDelegate(parent), d(new Private)
{
    d->defaultBrushes.insert(TypeEvent, gradient(Qt::red, Qt::darkRed));
    d->defaultBrushes.insert(TypeTask, gradient(Qt::green, Qt::darkGreen));
    d->defaultBrushes.insert(TypeSummary, gradient(Qt::green, Qt::darkGreen));
    d->defaultBrushes.insert(TypeTaskF, gradient(Qt::cyan, Qt::darkCyan));
    d->defaultBrushes.insert(TypeSummaryPF, gradient(Qt::blue, Qt::darkBlue));
    const QPen pen(QBrush(Qt::black), 1., Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // All five types share a pen one unit wide, which paintGanttItem doubles for a selected item.
    for (int type : {TypeEvent, TypeTask, TypeSummary, TypeTaskF, TypeSummaryPF})
        d->defaultPens.insert(type, pen);
    d->stateBrushes.insert(AlarmOk, gradient(Qt::green, Qt::darkGreen));
    d->stateBrushes.insert(AlarmWarning, QBrush(QColor(210, 105, 30, 255)));
    d->stateBrushes.insert(AlarmFailed, QBrush(QColor(165, 42, 42, 255)));
    d->stateBrushes.insert(AlarmNotSet, QBrush(QColor(112, 128, 144, 255)));
    d->taskBrushes.insert(BrushGradient, gradient(Qt::yellow, Qt::darkYellow));
    d->taskBrushes.insert(BrushHatched, QBrush(Qt::yellow, Qt::BDiagPattern));
}

ItemDelegate::~ItemDelegate()
{
    // The delegate owns d, and QObject forbids copying, so no second delegate can hold the same
    // pointer through a copy.
    delete d;
}

void ItemDelegate::setDefaultBrush(ItemType type, const QBrush &brush) { d->defaultBrushes.insert(type, brush); }
// A type without an entry yields a default QBrush, which fills nothing, rather than an error; the
// other lookups here fall back to default objects in the same way.
QBrush ItemDelegate::defaultBrush(ItemType type) const { return d->defaultBrushes.value(type); }
void ItemDelegate::setDefaultPen(ItemType type, const QPen &pen) { d->defaultPens.insert(type, pen); }
QPen ItemDelegate::defaultPen(ItemType type) const { return d->defaultPens.value(type); }
QBrush ItemDelegate::defaultStateBrush(AlarmState state) const { return d->stateBrushes.value(state); }
QBrush ItemDelegate::getTaskBrush(BrushType type) const { return d->taskBrushes.value(type); }

QSize ItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The width follows the option's rectangle and the height is constant, so neither the index
    // nor its data affects the hint.
    return QSize(option.rect.width(), 200);
}

// An event marks a moment, so its shape is a square centred on the left edge and the rectangle's
// own width is ignored. With left = 100 and height = 20 the square reaches from 90 to 110.
static QRectF eventSquare(const QRectF &r)
{
    return QRectF(r.left() - r.height() / 2., r.top(), r.height(), r.height());
}

// A caption's width, shaped once per text and font: the plan and the fact
// bar of a cell carry the same caption, and a relayout asks again.
static int textWidth(const QFontMetrics &metrics, const QString &text)
{
    // Widths of one font are held at a time. Calls that alternate between two fonts empty the
    // cache on each switch, which costs time but gives no wrong width.
    static QFontMetrics measuredBy(QFont{});
    static QHash<QString, int> widths;
    // The size is tested before an insertion, so the table peaks at 100001 entries and is then
    // dropped as a whole.
    if (!(metrics == measuredBy) || widths.size() > 100000) {
        widths.clear();
        measuredBy = metrics;
    }
    // The lookup has to follow the possible clear, which would invalidate an iterator taken
    // earlier.
    auto it = widths.constFind(text);
    if (it != widths.constEnd())
        return it.value();
    const int w = metrics.horizontalAdvance(text);
    widths.insert(text, w);
    return w;
}

// Gives the horizontal room an item needs including its caption. The start of -1 with length 0 is
// the answer for an invalid index or an unknown label position.
Span ItemDelegate::itemBoundingSpan(const StyleOptionGanttItem &opt, const QModelIndex &idx) const
{
    if (!idx.isValid())
        return Span(-1., 0.);
    const QString text = idx.model()->data(idx, Qt::DisplayRole).toString();
    const int type = idx.model()->data(idx, ItemTypeRole).toInt();
    QRectF r = opt.itemRect;
    // This must happen before the extent is computed: the lambda below captures r by reference and
    // takes the gap beside the caption from its height.
    if (type == TypeEvent)
        r = eventSquare(r);
    // The caption's width counts only beside the bar (measuring a text
    // shapes it).
    const auto extent = [&]() { return textWidth(opt.fontMetrics, text) + int(r.height() / 2.); };
    // For a bar at 100, 50 wide and 20 high, with a caption 30 wide, the extent is 30 + 10 = 40. A
    // left label gives start 60 and length 90, a right label start 100 and length 90, and a
    // centred or hidden one start 100 and length 50.
    switch (opt.labelPosition) {
    case StyleOptionGanttItem::LabelLeft: {
        const qreal e = extent();
        return Span(r.left() - e, r.width() + e);
    }
    case StyleOptionGanttItem::LabelRight: {
        const qreal e = extent();
        return Span(r.left(), r.width() + e);
    }
    case StyleOptionGanttItem::LabelCenter:
    case StyleOptionGanttItem::LabelHidden:
        return Span(r.left(), r.width());
    default:
        return Span(-1., 0.);
    }
}

// Decides what a press at pos would do to the item. Items that are not editable, and summaries
// even when editable, stay idle; an event can be moved but not resized, as it has no length.
ItemDelegate::InteractionState ItemDelegate::interactionStateFor(const QPointF &pos, const StyleOptionGanttItem &opt,
                                                                 const QModelIndex &idx) const
{
    if (!idx.isValid() || !(idx.model()->flags(idx) & Qt::ItemIsEditable))
        return StateIdle;
    const int type = idx.model()->data(idx, ItemTypeRole).toInt();
    QRectF r = opt.itemRect;
    if (type == TypeEvent)
        r = eventSquare(r);
    else if (type == TypeNone || type == TypeSummary || type == TypeSummaryPF)
        return StateIdle;
    if (!r.contains(pos))
        return StateIdle;
    if (type == TypeEvent)
        return StateMove;
    // A bar of 15 or more keeps at least 5 units in the middle for moving. A narrower one gets
    // handles of 1, so a bar 10 wide still has 8 units to grab.
    const qreal handle = r.width() < 15. ? 1. : 5.;
    // With left = 100 and width = 40, x from 100 up to but excluding 105 resizes the start, above
    // 135 through 140 resizes the end, and the rest moves. The start is tested first and wins
    // where the handles of a very narrow bar overlap.
    if (pos.x() >= r.left() && pos.x() < r.left() + handle)
        return StateResizeStart;
    if (pos.x() <= r.right() && pos.x() > r.right() - handle)
        return StateResizeEnd;
    return StateMove;
}

// Overlays the completed share as a band across the middle of r. The colour comes from the
// painter's current pen, so the caller has to set that first; fillRect leaves pen and brush as
// they were.
static void completionFill(QPainter *painter, const QRectF &r, const QModelIndex &idx)
{
    bool ok = false;
    const qreal c = idx.model()->data(idx, TaskCompletionRole).toReal(&ok);
    // An item whose model gives no number for the completion gets no band at all, which differs
    // from a completion of 0.
    if (!ok)
        return;
    QColor colour = painter->pen().color();
    // Partly transparent, so the bar beneath shows through.
    colour.setAlpha(150);
    // With r 200 wide and 24 high and c = 25, the band is 50 wide, starts 6 below the top of r and
    // is 13 high.
    painter->fillRect(QRectF(r.x(), r.y() + r.height() / 4., r.width() * c / 100., r.height() / 2. + 1.), colour);
}

// A role the model does not answer gives an empty string, which the callers read as "no colour of
// its own".
static QString colourRole(const QModelIndex &idx, int role)
{
    return idx.model()->data(idx, role).toString();
}

static QColor namedColour(const QString &name)
{
    QColor c;
    c.setNamedColor(name);
    return c;
}

// The outline "H" of a fact: two uprights and a crossbar at height y.
static void paintFactLines(QPainter *painter, const QRectF &r, qreal y)
{
    // Both callers draw with a pen 2 wide, and a stroke centred one unit inside the edge covers
    // the outermost two units without spilling over the bar.
    const qreal left = r.left() + 1.;
    const qreal right = r.width() == 0. ? r.right() : r.right() - 1.;
    painter->drawLine(QPointF(left, r.top()), QPointF(left, r.bottom()));
    if (r.width() != 0.)
        painter->drawLine(QPointF(left, y), QPointF(right, y));
    // A rectangle of zero width is not valid, so it shows one upright and neither crossbar nor
    // second upright. A summary one unit wide ends up so after its inset of half a unit per side.
    if (r.isValid())
        painter->drawLine(QPointF(right, r.top()), QPointF(right, r.bottom()));
}

// Paints one layer of a cell, the plan or the fact, and then its caption. Pen, brush, hints and
// transform changed here are put back by the closing restore, so each way out after the save has
// to reach a restore.
void ItemDelegate::paintGanttItem(QPainter *painter, const StyleOptionGanttItem &opt, const QModelIndex &idx,
                                  bool fact)
{
    if (!idx.isValid())
        return;
    const QAbstractItemModel *model = idx.model();
    const int type = model->data(idx, ItemTypeRole).toInt();
    QString caption = opt.text;
    // The bar has room for one line, so "Build\nPhase 2" is captioned "Build".
    const int newline = caption.indexOf(QLatin1Char('\n'));
    if (newline >= 0)
        caption = caption.left(newline);
    QRectF captionRect = opt.boundingRect;
    // The caption may spread sideways over the bounding rectangle but stays on the bar's height.
    // setY moves the top and keeps the bottom, which alters the height, so setHeight has to come
    // second.
    captionRect.setY(opt.itemRect.y());
    captionRect.setHeight(opt.itemRect.height());
    const QRectF r0 = opt.itemRect;

    // Taken before any pen is set here, because a caption beside an outlined fact is drawn in it.
    const QPen outerPen = painter->pen();
    painter->save();
    QPen pen = defaultPen(static_cast<ItemType>(type));
    if (opt.state & QStyle::State_Selected)
        pen.setWidthF(pen.widthF() * 2.);
    painter->setPen(pen);
    const int pw = painter->pen().width();
    bool captionWithOuterPen = false;

    switch (type) {
    case TypeTaskF:
        // QRectF::isValid asks for a positive width and height, so an empty bar draws no shape,
        // while its caption is still drawn further down.
        if (r0.isValid()) {
            painter->setBrush(defaultBrush(TypeTaskF));
            const QRectF r = r0.translated(0., r0.height() / 6.).adjusted(0., 0., 0., 0.);
            // The band takes the middle two thirds of the item: at a height of 30 it starts 5
            // below the top and is 20 high.
            QRectF rr(r.x(), r.y(), r.width(), r0.height() * 2. / 3.);
            painter->setBrushOrigin(r0.topLeft());
            // The inner save confines the half-unit shift to the shape. Without it the caption
            // would move as well.
            painter->save();
            painter->translate(0.5, 0.5);
            painter->drawRoundedRect(rr, 5., 5., Qt::AbsoluteSize);
            completionFill(painter, rr, idx);
            painter->restore();
        }
        break;
    case TypeTask:
        if (r0.isValid()) {
            // The bar has a fixed offset and height whatever the row height, while r, which just
            // places the completion band, scales with it. For an item 24 high the bar covers 5 to
            // 17 below the top, r covers 4 to 20, and the band 8 to 17.
            const QRectF bar(r0.x(), r0.y() + 5., r0.width(), 12.);
            const QRectF r(r0.x(), r0.y() + r0.height() / 6., r0.width(), r0.height() * 2. / 3.);
            // With equal forms the fact is a filled bar like the plan; otherwise it is drawn as an
            // outline.
            const bool equalForms = model->data(idx, PlanFactEqualFormsRole).toBool();
            if (!fact || equalForms) {
                bool paintBar = true;
                if (!fact) {
                    const QDateTime factEnd = model->data(idx, EndTimeRoleFact).toDateTime();
                    const QDateTime planEnd = model->data(idx, EndTimeRole).toDateTime();
                    // The plan bar is left out once both ends are known and the fact ends no later
                    // than the plan. With a plan end of 10 May, a fact end of 8 or 10 May hides it
                    // and one of 12 May shows it; a missing end on either side shows it too.
                    if (factEnd.isValid() && planEnd.isValid() && !(planEnd < factEnd))
                        paintBar = false;
                }
                if (paintBar) {
                    QColor colour = fact ? themeColour("TaskFactItem", "#00FFFF")
                                         : themeColour("TaskPlanItem", "#00FF00");
                    const QString own = colourRole(idx, fact ? FactColorRole : PlanColorRole);
                    if (!own.isEmpty()) {
                        // The pen takes the item's colour along with the brush, because
                        // completionFill derives its band from the pen.
                        colour = namedColour(own);
                        painter->setPen(QPen(QBrush(colour), 1., Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                    }
                    painter->setBrush(QBrush(colour));
                    painter->drawRects(&bar, 1);
                    painter->setBrushOrigin(bar.topLeft());
                    painter->save();
                    painter->translate(0.5, 0.5);
                    completionFill(painter, r, idx);
                    painter->restore();
                }
            } else {
                QColor colour = themeColour("TaskFactItem", "#00FFFF");
                const QString own = colourRole(idx, FactColorRole);
                if (!own.isEmpty())
                    colour = namedColour(own);
                painter->setPen(QPen(QBrush(colour), 2., Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                // No need to switch this off again: render hints are part of the saved painter
                // state.
                painter->setRenderHint(QPainter::Antialiasing, true);
                paintFactLines(painter, bar, bar.bottom() - bar.height() / 2.);
                // The pen now carries the fact's colour, which the caption must not inherit.
                captionWithOuterPen = true;
            }
        }
        break;
    case TypeSummary:
    case TypeSummaryPF:
        if (r0.isValid()) {
            // With a pen of width 1, a is -0.5 and the shape shrinks by half a unit on each side.
            // With the selected width of 2, a is 0 and the shape keeps the item's full size.
            const qreal a = pw / 2. - 1.;
            const QRectF s = r0.adjusted(-a, -a, a, a);
            if (!fact) {
                // Three sources in rising priority: the theme colour, the brush of the alarm
                // state, and the item's own plan colour.
                QBrush brush(themeColour("SummaryPlanItem", "#008000"));
                const QVariant alarm = model->data(idx, AlarmStateRole);
                if (alarm.isValid()) {
                    const int state = alarm.toInt();
                    // The range test precedes the cast to the enum; a number outside it keeps the
                    // theme colour.
                    if (state >= AlarmOk && state <= AlarmNotSet)
                        brush = defaultStateBrush(static_cast<AlarmState>(state));
                }
                painter->setPen(QPen(QBrush(Qt::black), 1., Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                const QString own = colourRole(idx, PlanColorRole);
                if (!own.isEmpty()) {
                    const QColor colour = namedColour(own);
                    brush = QBrush(colour);
                    painter->setPen(QPen(QBrush(colour), 1., Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                }
                painter->setBrush(brush);
                const qreal hh = s.height() / 2.;
                const qreal q = qMin(s.height(), s.width()) / 4.;
                // The shape is a band of half the height with a curved prong at each end. For 100
                // by 20, hh = 10, q = 5 and k = 20, so the straight underside runs from 20 to 80.
                // Limiting k to half the width keeps the two curves from crossing: at 20 by 20, k
                // = 10 and they meet in the middle.
                const qreal k = qMin(s.height(), s.width() / 2.);
                QPainterPath path;
                path.moveTo(s.topLeft());
                path.lineTo(s.topRight());
                path.lineTo(s.right(), s.top() + 2. * hh);
                path.quadTo(QPointF(s.right() - q, s.top() + hh), QPointF(s.right() - k, s.top() + hh));
                path.lineTo(s.left() + k, s.top() + hh);
                path.quadTo(QPointF(s.left() + q, s.top() + hh), QPointF(s.left(), s.top() + 2. * hh));
                path.closeSubpath();
                painter->setRenderHint(QPainter::Antialiasing, true);
                painter->setBrushOrigin(r0.topLeft());
                painter->save();
                painter->translate(0.5, 0.5);
                painter->drawPath(path);
                painter->restore();
            } else {
                QColor colour = themeColour("SummaryFactItem", "#0000FF");
                const QString own = colourRole(idx, FactColorRole);
                if (!own.isEmpty())
                    colour = namedColour(own);
                painter->setPen(QPen(QBrush(colour), 2., Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter->setRenderHint(QPainter::Antialiasing, true);
                paintFactLines(painter, s, s.bottom() * 0.5 - 3.);
                captionWithOuterPen = true;
            }
        }
        break;
    case TypeEvent:
        // The bounding rectangle is tested instead of the item's own, since an event may have zero
        // width and would then fail isValid.
        if (opt.boundingRect.isValid()) {
            painter->setBrush(QBrush(themeColour("EventItem", "#800000")));
            const qreal a = pw / 2. - 1.;
            const QRectF e = r0.adjusted(-a, -a, a, a).translated(-r0.height() / 2., 0.);
            // The diamond is built around whole numbers. For an item 20 high with the plain pen, e
            // is 19 high and dd = 9, giving 18 across; selected, e is 20 high and the diamond is
            // 20 across.
            const int dd = int(e.height() / 2.);
            QPainterPath path;
            path.moveTo(dd, 0);
            path.lineTo(2 * dd, dd);
            path.lineTo(dd, 2 * dd);
            path.lineTo(0, dd);
            path.closeSubpath();
            painter->save();
            painter->translate(e.topLeft());
            painter->translate(0., 0.5);
            painter->drawPath(path);
            painter->restore();
        }
        break;
    default:
        // This branch skips the shared ending, so it has to balance the save itself; such items
        // get no caption either.
        painter->restore();
        return;
    }

    if (opt.labelPosition != StyleOptionGanttItem::LabelHidden) {
        Qt::Alignment align;
        // Alignment works inside the bounding rectangle. When that comes from itemBoundingSpan,
        // the spare room lies on the label's side, so aligning left places the text before the bar
        // and aligning right places it after.
        switch (opt.labelPosition) {
        case StyleOptionGanttItem::LabelLeft: align = Qt::AlignLeft; break;
        case StyleOptionGanttItem::LabelRight: align = Qt::AlignRight; break;
        case StyleOptionGanttItem::LabelCenter: align = Qt::AlignHCenter; break;
        default: break;
        }
        if (captionWithOuterPen)
            painter->setPen(outerPen);
        painter->drawText(captionRect, int(align | Qt::AlignVCenter), caption);
    }
    painter->restore();
}

QString ItemDelegate::toolTip(const QModelIndex &idx) const
{
    if (!idx.isValid() || !idx.model())
        return QString();
    const QAbstractItemModel *model = idx.model();
    const QVariant tip = model->data(idx, Qt::ToolTipRole);
    // A non-null string from the model wins even when it is empty, so a model can suppress the
    // composed text below.
    if (!tip.isNull() && tip.canConvert<QString>() && !tip.toString().isNull())
        return tip.toString();
    const QString format = QStringLiteral("dd-MM-yyyy hh:mm:ss");
    // The arguments are passed in one call, so a "%1" inside a caption stays as text instead of
    // being replaced by a later substitution. The dates are those of the plan roles.
    return tr("%1 -> %2: %3")
        .arg(model->data(idx, StartTimeRole).toDateTime().toString(format),
             model->data(idx, EndTimeRole).toDateTime().toString(format),
             model->data(idx, Qt::DisplayRole).toString());
}

// Returns dates rather than a rectangle: the earliest start and the latest end among the direct
// children of the given type. Children running 1 to 5 May and 3 to 9 May give 1 to 9 May. Deeper
// descendants are not visited, and without a match both dates are invalid.
QPair<QDateTime, QDateTime> ItemDelegate::GetRectPlanFact(const QModelIndex &idx, ItemType type) const
{
    QDateTime start, end;
    if (!idx.isValid())
        return qMakePair(start, end);
    const QAbstractItemModel *model = idx.model();
    bool first = true;
    for (int i = 0; i < model->rowCount(idx); ++i) {
        const QModelIndex child = model->index(i, 0, idx);
        if (model->data(child, ItemTypeRole).toInt() != type)
            continue;
        const QDateTime s = model->data(child, StartTimeRole).toDateTime();
        const QDateTime e = model->data(child, EndTimeRole).toDateTime();
        // The first match seeds both limits, because start and end begin as invalid dates that are
        // no basis for a comparison.
        if (first) {
            start = s;
            end = e;
            first = false;
            continue;
        }
        if (s < start)
            start = s;
        if (e > end)
            end = e;
    }
    return qMakePair(start, end);
}

// ---- dependencies ------------------------------------------------------------

QPolygonF ItemDelegate::finishStartLine(const QPointF &s, const QPointF &e) const
{
    const qreal m = s.y() + (e.y() - s.y()) / 2.;
    QPolygonF p;
    if (s.x() > e.x() - 10.)
        p << s << QPointF(s.x() + 10., s.y()) << QPointF(s.x() + 10., m) << QPointF(e.x() - 10., m)
          << QPointF(e.x() - 10., e.y()) << e;
    else
        p << s << QPointF(e.x() - 10., s.y()) << QPointF(e.x() - 10., e.y()) << e;
    return p;
}

// The last leg always reaches e horizontally from the left, so the start point has no influence on
// the arrow: tip at e, 5 deep and 10 high.
QPolygonF ItemDelegate::finishStartArrow(const QPointF &, const QPointF &e) const
{
    return QPolygonF() << e << QPointF(e.x() - 5., e.y() - 5.) << QPointF(e.x() - 5., e.y() + 5.);
}

// Both ends are finishes, so the vertical runs on the right and never left of either end. With s
// at 100 and e at 95 it stands at 105; with s at 120 it moves to 130.
QPolygonF ItemDelegate::finishFinishLine(const QPointF &s, const QPointF &e) const
{
    QPolygonF p;
    if (s.x() > e.x() + 10.)
        p << s << QPointF(s.x() + 10., s.y()) << QPointF(s.x() + 10., e.y()) << e;
    else
        p << s << QPointF(e.x() + 10., s.y()) << QPointF(e.x() + 10., e.y()) << e;
    return p;
}

QPolygonF ItemDelegate::finishFinishArrow(const QPointF &, const QPointF &e) const
{
    return QPolygonF() << e << QPointF(e.x() + 5., e.y() - 5.) << QPointF(e.x() + 5., e.y() + 5.);
}

// The vertical stands 10 to the left of whichever start is further left. In the second case the
// point at e.x - 10 lies on the final leg and does not bend it.
QPolygonF ItemDelegate::startStartLine(const QPointF &s, const QPointF &e) const
{
    QPolygonF p;
    if (s.x() > e.x())
        p << s << QPointF(e.x() - 10., s.y()) << QPointF(e.x() - 10., e.y()) << e;
    else
        p << s << QPointF(s.x() - 10., s.y()) << QPointF(s.x() - 10., e.y()) << QPointF(e.x() - 10., e.y()) << e;
    return p;
}

// This route enters e from the left as finish-start does, so the same arrow fits.
QPolygonF ItemDelegate::startStartArrow(const QPointF &s, const QPointF &e) const
{
    return finishStartArrow(s, e);
}

// The mirror image of finishStartLine, where the direct route needs more than 20 units between the
// ends to hold both stubs. With s at 100 and e at 70 the vertical stands at 80; with e at 85 the
// line goes out to 90, crosses at half height to 95 and returns to e.
QPolygonF ItemDelegate::startFinishLine(const QPointF &s, const QPointF &e) const
{
    const qreal m = s.y() + (e.y() - s.y()) / 2.;
    QPolygonF p;
    if (s.x() - 10. > e.x() + 10.)
        p << s << QPointF(e.x() + 10., s.y()) << QPointF(e.x() + 10., e.y()) << e;
    else
        p << s << QPointF(s.x() - 10., s.y()) << QPointF(s.x() - 10., m) << QPointF(e.x() + 10., m)
          << QPointF(e.x() + 10., e.y()) << e;
    return p;
}

QPolygonF ItemDelegate::startFinishArrow(const QPointF &s, const QPointF &e) const
{
    return finishFinishArrow(s, e);
}

QRectF ItemDelegate::constraintBoundingRect(const QPointF &start, const QPointF &end, const Constraint &c) const
{
    QPolygonF poly;
    switch (c.relationType()) {
    case Constraint::FinishStart: poly = finishStartLine(start, end) + finishStartArrow(start, end); break;
    case Constraint::FinishFinish: poly = finishFinishLine(start, end) + finishFinishArrow(start, end); break;
    case Constraint::StartStart: poly = startStartLine(start, end) + startStartArrow(start, end); break;
    case Constraint::StartFinish: poly = startFinishLine(start, end) + startFinishArrow(start, end); break;
    }
    // The polygon holds centre lines. The widest pen from constraintPen is 2, so a stroke reaches
    // 1 unit beyond them, and the margin of 1.5 covers that with some slack.
    return poly.boundingRect().adjusted(-1.5, -1.5, 1.5, 1.5);
}

// Direction is judged by x alone, and a vertical link counts as forward. The constraint may supply
// its own pen for each direction.
QPen ItemDelegate::constraintPen(const QPointF &start, const QPointF &end, const Constraint &c) const
{
    QPen pen;
    QVariant override;
    if (end.x() >= start.x()) {
        pen = QPen(Qt::black);
        override = c.data(Constraint::ForwardPenRole);
    } else {
        pen = QPen(Qt::red);
        override = c.data(Constraint::BackwardPenRole);
    }
    if (override.canConvert<QPen>())
        pen = override.value<QPen>();
    // Set after the override, so a pen supplied by the constraint keeps its colour and style while
    // its width still shows whether the link is rigid.
    pen.setWidth(c.type() == Constraint::TypeRigid ? 2 : 1);
    return pen;
}

// Changes the painter's pen and brush without saving them, so a caller that needs the old ones has
// to save first. The brush affects just the arrow head, as a polyline is not filled.
void ItemDelegate::paintRoute(QPainter *painter, const QPolygonF &line, const QPolygonF &arrow, const QPen &pen)
{
    painter->setPen(pen);
    painter->setBrush(QBrush(pen.color()));
    painter->drawPolyline(line);
    painter->drawPolygon(arrow, Qt::OddEvenFill);
}

void ItemDelegate::paintFinishStartConstraint(QPainter *painter, const QStyleOptionGraphicsItem &,
                                              const QPointF &s, const QPointF &e, const Constraint &c)
{
    paintRoute(painter, finishStartLine(s, e), finishStartArrow(s, e), constraintPen(s, e, c));
}

void ItemDelegate::paintFinishFinishConstraint(QPainter *painter, const QStyleOptionGraphicsItem &,
                                               const QPointF &s, const QPointF &e, const Constraint &c)
{
    paintRoute(painter, finishFinishLine(s, e), finishFinishArrow(s, e), constraintPen(s, e, c));
}

void ItemDelegate::paintStartStartConstraint(QPainter *painter, const QStyleOptionGraphicsItem &, const QPointF &s,
                                             const QPointF &e, const Constraint &c)
{
    paintRoute(painter, startStartLine(s, e), startStartArrow(s, e), constraintPen(s, e, c));
}

void ItemDelegate::paintStartFinishConstraint(QPainter *painter, const QStyleOptionGraphicsItem &,
                                              const QPointF &s, const QPointF &e, const Constraint &c)
{
    paintRoute(painter, startFinishLine(s, e), startFinishArrow(s, e), constraintPen(s, e, c));
}

void ItemDelegate::paintConstraintItem(QPainter *painter, const QStyleOptionGraphicsItem &opt, const QPointF &start,
                                       const QPointF &end, const Constraint &c)
{
    const QModelIndex s = c.startIndex();
    const QModelIndex e = c.endIndex();
    // Links are drawn between items of the same type; for a task tied to a summary nothing is
    // painted, although constraintBoundingRect still reports the area of its route.
    if (s.data(ItemTypeRole) != e.data(ItemTypeRole))
        return;
    switch (c.relationType()) {
    case Constraint::FinishStart: paintFinishStartConstraint(painter, opt, start, end, c); break;
    case Constraint::FinishFinish: paintFinishFinishConstraint(painter, opt, start, end, c); break;
    case Constraint::StartStart: paintStartStartConstraint(painter, opt, start, end, c); break;
    case Constraint::StartFinish: paintStartFinishConstraint(painter, opt, start, end, c); break;
    }
}

} // namespace KDGantt
