/*
 * Runs a pop-up's life from fade-in to hiding, and paints a glow or a red inner frame for a widget
 * effect. show() sizes and places the window, then starts the fade-in and the timer; the timeout
 * calls hideAnimation(), whose last step brings popupOpacity to 0 and lets hide() take the window
 * away. The mouse and the context menu break into that chain by stopping the timer and the
 * animation, and stopAndClose() cuts it short. FocusEffect::draw() is separate from all this: it
 * gets its blurred shadow through glowFor(), which keeps recent results in a mutex-guarded list
 * shared by every effect.
 */
#include "notificationwidget.h"

#include "guistyle_p.h"

#include "stylehelper.h"
#include "systemutils.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QScreen>
#include <QTextCodec>
#include <QTimer>

using zvgui::text;

NotificationWidget::NotificationWidget(NotificationStyle style, bool withContextMenu, QWidget *parent)
    : QWidget(parent), animation(this, "popupOpacity")
{
    // A frameless tool window that stays on top; WA_ShowWithoutActivating below keeps it from
    // taking the keyboard focus when it appears.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // finished comes at the end of the fade-in as well as of the fade-out, so the slot must look
    // at popupOpacity before it hides anything.
    connect(&animation, &QPropertyAnimation::finished, this, &NotificationWidget::hide);
    setFixedWidth(350);
    setMinimumHeight(80);
    contentLayout.setContentsMargins(20, 0, 0, 0);
    contentLayout.setSpacing(0);
    setLayout(&contentLayout);
    if (withContextMenu) {
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, &NotificationWidget::createContextMenu);
    }
    setNotificationStyle(style);
    if (styleHelper)
        styleHelper->setStyleSheet(this, QStringLiteral("notification"));
    // The timer has no parent, so the destructor deletes it. It repeats by nature; hideAnimation()
    // stops it at its first timeout, which makes it act once per start.
    timer = new QTimer();
    connect(timer, &QTimer::timeout, this, [this]() { hideAnimation(); });
}

NotificationWidget::~NotificationWidget()
{
    delete timer;
}

void NotificationWidget::setNotificationStyle(NotificationStyle style)
{
    // The order must match NotificationStyle. The index is clamped, so a style of 7 would read
    // "reminder", while notificationStyle keeps the value as given; stripeColor() therefore clamps
    // again.
    static const char *const names[] = {"message", "warning", "error", "reminder"};
    setProperty("style", QLatin1String(names[qBound(0, int(style), 3)]));
    // A changed property does not by itself make Qt match style sheet selectors again, hence the
    // refresh after the property is set.
    if (styleHelper)
        styleHelper->refreshStyleSheet(this);
    notificationStyle = style;
}

QString NotificationWidget::getStyle() const
{
    return property("style").toString();
}

void NotificationWidget::setPopupOpacity(double opacity)
{
    // Written by each animation step. The field is kept beside the window's own opacity because
    // hide() compares it with exactly 0, and a window system may round what it stores.
    popupOpacity = opacity;
    setWindowOpacity(opacity);
}

void NotificationWidget::addWidget(QWidget *wgt)
{
    contentLayout.addWidget(wgt);
}

// Works out the height from the two labels if both exist, then places the window and starts the
// fade. The size must be final before move(), since both positions are reckoned from height().
// QWidget::show() and QWidget::hide() are called by their full names because the slots of this
// class hide them.
void NotificationWidget::show(NotificationWidget *previousNotify)
{
    auto *header = findChild<QLabel *>(QStringLiteral("headerLabel"));
    auto *body = findChild<QLabel *>(QStringLiteral("textLabel"));
    if (header && body) {
        // A brief show lets the layout give the labels their real width; without it the word wrap
        // below would be measured against a stale one.
        QWidget::show();
        layout()->invalidate();
        layout()->activate();
        QWidget::hide();
        // Polishing applies the style sheet's fonts, so that fontMetrics() measures the text as it
        // will be drawn.
        header->ensurePolished();
        body->ensurePolished();
        // The width is 20 less than the label's, so the text is measured a little tighter than it
        // is laid out; 1024 is just a tall enough box for wrapping.
        const QRect bounds(0, 0, body->width() - 20, 1024);
        const int headerHeight = header->fontMetrics().boundingRect(bounds, Qt::TextWordWrap, header->text()).height();
        const int textHeight = body->fontMetrics().boundingRect(bounds, Qt::TextWordWrap, body->text()).height();
        header->setMinimumHeight(headerHeight);
        body->setMinimumHeight(textHeight);
        // A 16-pixel heading and a 48-pixel text give 16 + 48 + 45 = 109. The result replaces the
        // constructor's minimum of 80, even when it is smaller.
        setMinimumHeight(headerHeight + textHeight + 45);
    }
    // A window never resized by its owner takes its size hint when first
    // shown; take it now, so that the corner is placed with the final size.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    setWindowOpacity(0);
    animation.setDuration(150);
    animation.setStartValue(0.0);
    animation.setEndValue(0.9);
    if (previousNotify) {
        // The bottom edge lands 9 pixels above the earlier pop-up: with that one at y 900 and a
        // height of 100 here, y is 900 - 9 - 100 = 791. The left edges line up.
        move(previousNotify->x(), previousNotify->y() - 9 - height());
    } else {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // In a work area of 1920 by 1040 at the origin, a 350 by 100 window goes to (1552, 922),
        // leaving 18 pixels to the right and below. Adding the area's own origin allows for a
        // taskbar at the left or top.
        move(area.x() + area.width() - 18 - width(), area.y() + area.height() - 18 - height());
    }
    QWidget::show();
    animation.start();
    // The waiting time runs from the start of the fade-in, so it includes those 150 ms.
    timer->start(fadeOutDuration);
}

void NotificationWidget::hideAnimation(int animationDuration)
{
    timer->stop();
    animation.setDuration(animationDuration);
    animation.setStartValue(1.0);
    // The end must be exactly 0, the value hide() tests for; a fade to anything else would leave
    // the window up.
    animation.setEndValue(0.0);
    animation.start();
}

void NotificationWidget::hide()
{
    // After the fade-in popupOpacity is 0.9 and nothing happens here; after the fade-out it is 0
    // and the window goes.
    if (popupOpacity == 0.0) {
        QWidget::hide();
        emit hidden();
    }
}

// Closes at once, without a fade. Stopping an animation early does not emit finished, so hide() is
// not run as well and hidden goes out once. The menu handlers call it before emitting their own
// signal, so listeners get hidden first and the object must still exist afterwards.
void NotificationWidget::stopAndClose()
{
    if (timer->isActive())
        timer->stop();
    if (animation.state() == QAbstractAnimation::Running)
        animation.stop();
    setPopupOpacity(0);
    QWidget::hide();
    emit hidden();
}

void NotificationWidget::createContextMenu(const QPoint &pos)
{
    // contextMenu is non-null for as long as the menu is open; leaveEvent() relies on that to
    // leave the timer alone.
    contextMenu = new QMenu();
    connect(contextMenu, &QObject::destroyed, this, &NotificationWidget::onMenuDestroyed);
    const struct {
        const char *label;
        const char *icon;
        void (NotificationWidget::*handler)();
    } entries[] = {{"Открыть", "notifications/menuOpen", &NotificationWidget::menuOpenHandler},
                   {"Отметить как \"Прочитанное\"", "notifications/menuRead", &NotificationWidget::menuReadHandler},
                   {"Удалить", "notifications/menuRemove", &NotificationWidget::menuRemoveHandler},
                   {"Закрыть", "notifications/menuClose", &NotificationWidget::menuCloseHandler}};
    for (const auto &entry : entries) {
        QAction *action = contextMenu->addAction(text(entry.label));
        zvgui::setStyleIcon(action, entry.icon);
        connect(action, &QAction::triggered, this, entry.handler);
    }
    contextMenu->move(mapToGlobal(pos));
    // Blocks in a nested event loop until the menu closes; a chosen entry's handler has run by the
    // time it returns.
    contextMenu->exec();
    // Deletion waits for the event loop, so onMenuDestroyed() runs after this method is done and
    // contextMenu is already null.
    contextMenu->deleteLater();
    contextMenu = nullptr;
}

// A menu dismissed without a choice fades the notification out. After a
// choice the notification is already closed: fading it again would report
// hidden a second time.
void NotificationWidget::onMenuDestroyed(QObject *)
{
    if (isVisible())
        hideAnimation(2000);
}

void NotificationWidget::menuOpenHandler()
{
    stopAndClose();
    emit menuOpen();
}

void NotificationWidget::menuReadHandler()
{
    stopAndClose();
    emit menuRead();
}

void NotificationWidget::menuRemoveHandler()
{
    stopAndClose();
    emit menuRemove();
}

void NotificationWidget::menuCloseHandler()
{
    stopAndClose();
}

void NotificationWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

// Brings the pop-up to full opacity and holds it there. Stopping a running fade-out here rescues a
// notification that was already vanishing, because finished is not emitted and hide() never sees
// 0.
void NotificationWidget::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    popupOpacity = 1;
    setWindowOpacity(1);
    if (timer->isActive())
        timer->stop();
    if (animation.state() == QAbstractAnimation::Running)
        animation.stop();
}

void NotificationWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Back to 0.9, the value the fade-in ends on, and then one second until the fade-out. With the
    // menu open the pointer leaves for the menu, so no timer is started; onMenuDestroyed() takes
    // over the closing.
    popupOpacity = 0.9;
    setWindowOpacity(0.9);
    if (!contextMenu)
        timer->start(1000);
}

QColor NotificationWidget::stripeColor(NotificationStyle style)
{
    static const char *const names[] = {"notificationMessageColor", "notificationWarningColor",
                                        "notificationErrorColor", "notificationReminderColor"};
    return zvgui::constantColour(names[qBound(0, int(style), 3)], "#FFF");
}

void NotificationWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keeps 3 pixels free on each side: at width 350 the outline runs from x 3 to 346.
    QRect r(3, 3, width() - 7, height() - 7);
    QColor background = zvgui::constantColour("notificationMainColor", "#FFF");
    background.setAlpha(styleConstant(QStringLiteral("notificationAlpha"), 180).toInt());
    painter.setBrush(QBrush(background));
    painter.drawRoundedRect(r, 7, 7, Qt::AbsoluteSize);

    // The stripe is drawn twice to be round on the left and square on the right. The rounded
    // rectangle covers x 3 to 22; setLeft(10) then moves the left edge but not the right, and the
    // plain rectangle from 10 to 22 fills in the right corners. 10 is the margin of 3 plus the
    // corner radius of 7.
    r.setWidth(20);
    const QColor stripe = stripeColor(notificationStyle);
    painter.setBrush(stripe);
    painter.setPen(stripe);
    painter.drawRoundedRect(r, 7, 7, Qt::AbsoluteSize);
    r.setLeft(10);
    painter.drawRect(r);
}

// ---- FocusEffect ------------------------------------------------------------------

// Qt's blur (exported by QtWidgets), the one its drop shadow uses.
QT_BEGIN_NAMESPACE
Q_WIDGETS_EXPORT void qt_blurImage(QPainter *p, QImage &blurImage, qreal radius, bool quality, bool alphaOnly,
                                   int transposed = 0);
QT_END_NAMESPACE

namespace {

// The glows worked out last, with what each was made from. A glow depends
// only on the alpha channel of the widget's picture (its shape: the blur
// takes the alpha alone and the colour then replaces the rest), the
// picture's size and pixel ratio, and the effect's offset, radius and
// colour; every widget of the same shape and size (each list window of a
// kind, each paint of one window) shares one. Blurring a window-sized
// picture took most of a list window's first paint.
struct GlowCache
{
    // The fields from size to alpha are the key, glow and opaque the result. Anything new that
    // affects makeGlow() must join the key and the comparison in glowFor(), or a wrong glow is
    // handed out.
    struct Entry
    {
        QSize size;
        qreal pixelRatio = 1.;
        QPointF offset;
        qreal radius = 0.;
        QRgb colour = 0;
        QByteArray alpha;
        QImage glow;
        // Where the picture is opaque (a rectangle all of alpha 255, or
        // none): the picture drawn over the glow hides the glow there.
        QRect opaque;
    };
    QMutex mutex;
    QList<Entry> entries;
    // Ordered by last use, newest first. Three shapes drawn in turn miss every time, as each has
    // been pushed out before it comes round again.
    static constexpr int maxEntries = 2;
};

GlowCache &glowCache()
{
    static GlowCache cache;
    return cache;
}

// alphaOf() and sameAlpha() read pixels as QRgb, so they need this 32-bit layout.
QImage premultiplied(const QImage &image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The alpha channel of a picture, row after row.
QByteArray alphaOf(const QImage &argb)
{
    const int width = argb.width();
    const int height = argb.height();
    QByteArray alpha(width * height, Qt::Uninitialized);
    char *out = alpha.data();
    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x)
            *out++ = char(qAlpha(line[x]));
    }
    return alpha;
}

// Whether a picture's alpha channel is the one kept.
bool sameAlpha(const QImage &argb, const QByteArray &alpha)
{
    const int width = argb.width();
    const int height = argb.height();
    // Compares the byte count alone: 4 by 3 and 3 by 4 both give 12, so the caller must compare
    // the sizes first.
    if (alpha.size() != width * height)
        return false;
    const uchar *kept = reinterpret_cast<const uchar *>(alpha.constData());
    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        // Differences are gathered over a whole row and tested once, which keeps the inner loop
        // free of branches; any unequal byte leaves a bit set.
        uchar differs = 0;
        for (int x = 0; x < width; ++x)
            differs |= uchar(qAlpha(line[x])) ^ kept[x];
        if (differs)
            return false;
        kept += width;
    }
    return true;
}

// The rectangle where every pixel of the picture is opaque, when its opaque
// pixels make one rectangle (a null rectangle otherwise).
QRect opaqueRect(const QByteArray &alpha, int width, int height)
{
    const uchar *a = reinterpret_cast<const uchar *>(alpha.constData());
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const uchar *line = a + y * width;
        for (int x = 0; x < width; ++x) {
            if (line[x] == 255) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    // With no opaque pixel the bounds are still inside out, and a rectangle made from them would
    // be invalid but not null, which draw() would take for a real one.
    if (right < 0)
        return QRect();
    // The bounds may enclose pixels that are not opaque, as with an L shape, so each pixel inside
    // is checked.
    for (int y = top; y <= bottom; ++y) {
        const uchar *line = a + y * width;
        for (int x = left; x <= right; ++x)
            if (line[x] != 255)
                return QRect();
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The shadow Qt's drop shadow draws under the picture: the picture moved by
// the offset, its alpha blurred, filled with the colour.
QImage makeGlow(const QPixmap &pixmap, const QPointF &offset, qreal radius, const QColor &colour)
{
    QImage moved(pixmap.size(), QImage::Format_ARGB32_Premultiplied);
    moved.setDevicePixelRatio(pixmap.devicePixelRatioF());
    moved.fill(0);
    QPainter painter(&moved);
    // Source copies the pixels with their alpha instead of blending them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(offset, pixmap);
    painter.end();

    QImage blurred(moved.size(), QImage::Format_ARGB32_Premultiplied);
    blurred.setDevicePixelRatio(pixmap.devicePixelRatioF());
    blurred.fill(0);
    QPainter blurPainter(&blurred);
    qt_blurImage(&blurPainter, moved, radius, false, true);
    blurPainter.end();

    painter.begin(&blurred);
    // SourceIn keeps the blurred alpha and swaps in the colour: alpha 128 under an opaque colour
    // stays 128.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(blurred.rect(), colour);
    painter.end();
    return blurred;
}

QImage glowFor(const QPixmap &pixmap, const QPointF &offset, qreal radius, const QColor &colour, QRect *opaque)
{
    const QImage picture = premultiplied(pixmap.toImage());
    GlowCache &cache = glowCache();
    QMutexLocker locker(&cache.mutex);
    for (int i = 0; i < cache.entries.size(); ++i) {
        const GlowCache::Entry &e = cache.entries.at(i);
        // The cheap comparisons come first; sameAlpha() walks the whole picture and runs only when
        // the rest agrees.
        if (e.size == pixmap.size() && e.pixelRatio == pixmap.devicePixelRatioF() && e.offset == offset
            && e.radius == radius && e.colour == colour.rgba() && sameAlpha(picture, e.alpha)) {
            // Moving the entry shifts the list under e, so the result is read through first() from
            // here on.
            if (i > 0)
                cache.entries.move(i, 0);
            *opaque = cache.entries.first().opaque;
            return cache.entries.first().glow;
        }
    }
    // The lock is released for the slow blur, so other threads can still fetch their glows. Two
    // threads missing the same glow each build it.
    locker.unlock();
    GlowCache::Entry entry;
    entry.size = pixmap.size();
    entry.pixelRatio = pixmap.devicePixelRatioF();
    entry.offset = offset;
    entry.radius = radius;
    entry.colour = colour.rgba();
    entry.alpha = alphaOf(picture);
    entry.opaque = opaqueRect(entry.alpha, picture.width(), picture.height());
    entry.glow = makeGlow(pixmap, offset, radius, colour);
    locker.relock();
    cache.entries.prepend(entry);
    while (cache.entries.size() > GlowCache::maxEntries)
        cache.entries.removeLast();
    *opaque = entry.opaque;
    return entry.glow;
}

} // namespace

FocusEffect::FocusEffect(bool dropShadow, QObject *parent) : QGraphicsDropShadowEffect(parent), dropShadow(dropShadow)
{
}

void FocusEffect::draw(QPainter *painter)
{
    // With no blur and no offset there is no shadow to work out, so the source is drawn directly.
    if (dropShadow && blurRadius() <= 0 && offset().isNull()) {
        drawSource(painter);
        return;
    }
    QPoint position;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &position, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (pixmap.isNull())
        return;
    const QTransform transform = painter->worldTransform();
    // The pixmap and its position are already in device coordinates; the painter's transform would
    // apply a second time. Each way out from here on must put it back.
    painter->setWorldTransform(QTransform());
    if (dropShadow) {
        // As QGraphicsDropShadowEffect draws, the shadow from the glows kept.
        QRect opaque;
        const QImage glow = glowFor(pixmap, offset(), blurRadius(), color(), &opaque);
        // The middle may be skipped only if the picture replaces it completely: at opacity 0.5 the
        // glow would show through. The strips use image pixels as painter units, which holds at a
        // pixel ratio of 1.
        if (!opaque.isNull() && painter->compositionMode() == QPainter::CompositionMode_SourceOver
            && painter->opacity() == 1. && pixmap.devicePixelRatioF() == 1.) {
            // The opaque picture drawn over it covers the glow's middle: only
            // the strips around it are blended.
            const QRect all = glow.rect();
            // For a 100 by 60 glow with an opaque 80 by 40 at (10, 10), the strips are two of 100
            // by 10 and two of 10 by 40: 2800 pixels blended instead of 6000. An opaque part
            // touching an edge gives an empty strip, which isValid() drops.
            const QRect strips[] = {
                QRect(QPoint(all.left(), all.top()), QPoint(all.right(), opaque.top() - 1)),
                QRect(QPoint(all.left(), opaque.bottom() + 1), QPoint(all.right(), all.bottom())),
                QRect(QPoint(all.left(), opaque.top()), QPoint(opaque.left() - 1, opaque.bottom())),
                QRect(QPoint(opaque.right() + 1, opaque.top()), QPoint(all.right(), opaque.bottom())),
            };
            for (const QRect &strip : strips)
                if (strip.isValid())
                    painter->drawImage(QPointF(position + strip.topLeft()), glow, QRectF(strip));
        } else {
            painter->drawImage(QPointF(position), glow);
        }
        painter->drawPixmap(QPointF(position), pixmap, QRectF());
        painter->setWorldTransform(transform);
        return;
    }

    // The picture's shape filled with the effect's colour; drawn beneath the picture, it shows
    // where that is translucent.
    QImage silhouette(pixmap.size(), QImage::Format_ARGB32_Premultiplied);
    silhouette.fill(Qt::transparent);
    {
        QPainter p(&silhouette);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawPixmap(0, 0, pixmap);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(silhouette.rect(), color());
    }
    painter->drawImage(QRect(position, pixmap.size()), silhouette);
    painter->drawPixmap(position, pixmap);

    const QRectF bounds = boundingRect();
    // Subtracting the corner of the padded bounds takes the padding off again: a pixmap at (90,
    // 40) with bounds starting at (-10, -10) puts the frame at (100, 50), with the source's own
    // size.
    const QRectF R(QPointF(position) - bounds.topLeft(), sourceBoundingRect(Qt::LogicalCoordinates).size());
    const QRectF inner = R.adjusted(8, 8, -8, -8);
    const QPen oldPen = painter->pen();
    // An outline would show as lines along the corner diagonals where the sides meet.
    painter->setPen(Qt::NoPen);

    // Over the 8-pixel depth the red drops from full to alpha 40 within 0.2 of the way, 1.6
    // pixels, then pales to a faint white.
    auto gradient = [](QPointF from, QPointF to) {
        QLinearGradient g(from, to);
        g.setColorAt(0, QColor(255, 0, 0, 255));
        g.setColorAt(0.02, QColor(255, 0, 0, 255));
        g.setColorAt(0.04, QColor(255, 0, 0, 220));
        g.setColorAt(0.08, QColor(255, 0, 0, 150));
        g.setColorAt(0.12, QColor(255, 0, 0, 100));
        g.setColorAt(0.16, QColor(255, 0, 0, 60));
        g.setColorAt(0.2, QColor(255, 0, 0, 40));
        g.setColorAt(0.8, QColor(255, 255, 255, 40));
        g.setColorAt(1, QColor(255, 255, 255, 30));
        return g;
    };
    const QPointF c = R.center();
    // Each side is a trapezoid from the outer edge to the inner one, so neighbours meet on the
    // diagonal without overlapping and no corner is tinted twice. The gradients run straight
    // inwards; the centre coordinate merely keeps them perpendicular to the edge.
    const struct {
        QPointF from, to;
        QPolygonF side;
    } sides[] = {
        {{c.x(), R.top()}, {c.x(), R.top() + 8}, QPolygonF({R.topLeft(), R.topRight(), inner.topRight(), inner.topLeft()})},
        {{R.left(), c.y()}, {R.left() + 8, c.y()}, QPolygonF({R.topLeft(), R.bottomLeft(), inner.bottomLeft(), inner.topLeft()})},
        {{R.right(), c.y()}, {R.right() - 8, c.y()}, QPolygonF({R.topRight(), R.bottomRight(), inner.bottomRight(), inner.topRight()})},
        {{c.x(), R.bottom()}, {c.x(), R.bottom() - 8}, QPolygonF({R.bottomLeft(), R.bottomRight(), inner.bottomRight(), inner.bottomLeft()})},
    };
    for (const auto &side : sides) {
        painter->setBrush(gradient(side.from, side.to));
        painter->drawPolygon(side.side);
    }
    painter->setPen(oldPen);
    painter->setWorldTransform(transform);
}
