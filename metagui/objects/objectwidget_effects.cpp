/*
 * Draws the visual effects of a form object and handles the events it filters. Both shadows are
 * graphics effects on getEffectWidget, which can hold just one, so the necessary-field shadow
 * takes precedence: it clears a focus shadow, and showFocus adds none while it is up. Fades put an
 * opacity effect on getWidget instead, replacing any other effect there. The widget owns what is
 * installed, so the members are guarded pointers that turn null when Qt deletes an effect. Events
 * take a separate path: they go out through eventFiltered first and are then checked for drops of
 * JSON data.
 */
#include "objects/objectwidget.h"

#include <QPointer>

#include "systemutils.h"

#include <QColor>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QtMath>

namespace {

// A drag source has to offer its data under exactly this format name, which both the drag-enter
// and the drop branch test for.
const char mimeJson[] = "mime_json";

// Returns an effect that is not installed yet; the caller passes it to setGraphicsEffect. One
// offset serves both axes, so 3 is passed on as (3, 3). Theme values may be text: toInt reads "35"
// as 35 and gives 0 for text that is not a number.
FocusEffect *makeShadow(const QVariant &color, const QVariant &offset, const QVariant &blurRadius)
{
    auto *effect = new FocusEffect(true, nullptr);
    QColor shadowColor;
    shadowColor.setNamedColor(color.toString());
    effect->setColor(shadowColor);
    effect->setOffset(offset.toInt(), offset.toInt());
    effect->setBlurRadius(blurRadius.toInt());
    return effect;
}

} // namespace

void ObjectWidget::showFocus(bool haveFocus, ObjectWidget *previousFocusObjectWidget)
{
    // Theme constants may be text, so the default is text too: toBool turns "false" and "0" into
    // false and "true" into true.
    if (!getThemeConstant(QStringLiteral("ObjectWidgetShadowEnabled"), QStringLiteral("true")).toBool())
        return;
    // Losing focus does not depend on showFocusEnabled, so a shadow shown before the flag was
    // switched off still goes away.
    if (!haveFocus) {
        if (focusEffect)
            clearEffect(&focusEffect);
        return;
    }
    QWidget *effectWidget = getEffectWidget();
    // Installing a second effect would delete a necessary-field shadow. The focusEffect test makes
    // a repeated call do nothing instead of restarting the slide.
    if (!showFocusEnabled || focusEffect || necessaryFieldEffect || !effectWidget)
        return;
    focusEffect = makeShadow(getThemeConstant(QStringLiteral("ObjectWidgetShadowColor"), QStringLiteral("#28ACFF")),
                             getThemeConstant(QStringLiteral("ObjectWidgetShadowOffset"), 0),
                             getThemeConstant(QStringLiteral("ObjectWidgetShadowBlurRadius"), 35));
    effectWidget->setGraphicsEffect(focusEffect);

    if (!previousFocusObjectWidget || previousFocusObjectWidget == this)
        return;
    QWidget *previousWidget = previousFocusObjectWidget->getEffectWidget();
    if (!previousWidget)
        return;
    const QPoint previous = previousWidget->mapToGlobal(previousWidget->pos());
    const QPoint current = effectWidget->mapToGlobal(effectWidget->pos());
    const int dx = previous.x() - current.x();
    const int dy = previous.y() - current.y();
    // Multiplying as qreal keeps the squares from overflowing int.
    const qreal length = qSqrt(qreal(dx) * dx + qreal(dy) * dy);
    // Scales the vector towards the previous widget to length 25. With previous at (100, 400) and
    // current at (400, 400), dx is -300 and length is 300, so the shadow starts at (-25, 0) and
    // slides to (0, 0). Equal points have length 0; the test avoids that division, and no
    // animation is started.
    const QPointF start = length != 0 ? QPointF(25.0 * dx / length, 25.0 * dy / length) : QPointF(0, 0);
    if (qAbs(start.x()) < 1e-12 && qAbs(start.y()) < 1e-12)
        return;
    auto *animation = new QPropertyAnimation(focusEffect, "offset");
    animation->setStartValue(start);
    animation->setEndValue(QPointF(0, 0));
    animation->setDuration(250);
    connect(animation, &QPropertyAnimation::finished, this, &ObjectWidget::showFocusFinished);
    // The animation has no parent, so DeleteWhenStopped is what frees it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ObjectWidget::clearEffect(QPointer<FocusEffect> *effect)
{
    if (effect && *effect) {
        // The effect widget owns an installed effect; taking it off deletes it.
        QWidget *effectWidget = getEffectWidget();
        // If the effect is not on this widget, for instance because getEffectWidget now returns
        // another one, it is deleted directly.
        if (effectWidget && effectWidget->graphicsEffect() == effect->data())
            effectWidget->setGraphicsEffect(nullptr);
        else
            delete effect->data();
        *effect = nullptr;
    }
    if (QWidget *effectWidget = getEffectWidget()) {
        // Two null pointers compare equal, so a widget with no effect left also lands in this
        // branch when either member is null.
        if (effectWidget->graphicsEffect() == focusEffect.data() || effectWidget->graphicsEffect() == necessaryFieldEffect.data()) {
            // Another of this object's effects is installed: it stays.
        } else {
            effectWidget->setGraphicsEffect(nullptr);
        }
    }
    showFocusFinished();
}

void ObjectWidget::showInvalidNecessaryFieldEffect(bool haveEffect)
{
    if (!getThemeConstant(QStringLiteral("NecessaryFieldObjectWidgetShadowEnabled"), QStringLiteral("true")).toBool())
        return;
    if (!haveEffect) {
        if (necessaryFieldEffect)
            clearEffect(&necessaryFieldEffect);
        return;
    }
    QWidget *effectWidget = getEffectWidget();
    if (!necessaryFieldEffectEnabled || necessaryFieldEffect || !effectWidget)
        return;
    // Goes through clearEffect so that showFocusFinished runs; setGraphicsEffect alone would
    // delete the focus shadow without that call.
    if (focusEffect)
        clearEffect(&focusEffect);
    necessaryFieldEffect =
        makeShadow(getThemeConstant(QStringLiteral("NecessaryFieldObjectWidgetShadowColor"), QStringLiteral("#df1111")),
                   getThemeConstant(QStringLiteral("NecessaryFieldObjectWidgetShadowOffset"), 0),
                   getThemeConstant(QStringLiteral("NecessaryFieldObjectWidgetShadowBlurRadius"), 35));
    effectWidget->setGraphicsEffect(necessaryFieldEffect);
}

// Animates opacity alone: a fade-in does not call show, and the visible member is left untouched
// in both directions.
void ObjectWidget::makeAnimatedVisibility(bool visibility, int animationDuration)
{
    QWidget *widget = getWidget();
    if (!widget)
        return;
    // An opacity effect left by an earlier fade is used again. Any other effect, a shadow
    // included, is deleted by setGraphicsEffect.
    auto *opacity = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!opacity) {
        opacity = new QGraphicsOpacityEffect();
        widget->setGraphicsEffect(opacity);
    }
    auto *animation = new QPropertyAnimation(opacity, "opacity");
    animation->setDuration(animationDuration);
    if (visibility) {
        animation->setStartValue(0.0);
        animation->setEndValue(0.99);
        connect(animation, &QPropertyAnimation::finished, this, &ObjectWidget::becomeAnimatedVisible);
    } else {
        animation->setStartValue(0.99);
        animation->setEndValue(0.0);
        connect(animation, &QPropertyAnimation::finished, this, &ObjectWidget::becomeAnimatedInvisible);
        // Slots run in the order they were connected, so becomeAnimatedInvisible is emitted while
        // the widget is still shown and hide follows.
        connect(animation, &QPropertyAnimation::finished, widget, &QWidget::hide);
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ObjectWidget::installEventFilterOfObject(QObject *obj, const QList<QEvent::Type> &types, bool replaceTypes)
{
    if (!obj)
        return;
    // If obj is recorded with FocusIn and KeyPress is passed, the list becomes FocusIn, KeyPress;
    // with replaceTypes it is KeyPress alone.
    if (!replaceTypes && eventFilterTypes.contains(obj))
        eventFilterTypes[obj].append(types);
    else
        eventFilterTypes.insert(obj, types);
    // Calling this again for the same object does not filter it twice: Qt moves an installed
    // filter to the front.
    obj->installEventFilter(this);
}

bool ObjectWidget::eventFilter(QObject *obj, QEvent *event)
{
    const auto subscription = eventFilterTypes.constFind(obj);
    if (subscription != eventFilterTypes.cend()
        && (subscription.value().isEmpty() || subscription.value().contains(event->type()))) {
        // A script's handler may delete this component (closing its form).
        const QPointer<ObjectWidget> self(this);
        // The subscription iterator must not be used after this emit, since a slot may change
        // eventFilterTypes.
        emit eventFiltered(obj, event);
        // Once the object is gone no member may be touched, so the event ends here.
        if (!self)
            return true;
    }
    // Drops are handled for the object's own widget only; events of other watched objects just
    // pass on.
    if (obj && obj == getWidget()) {
        if (event->type() == QEvent::DragEnter) {
            auto *drag = dynamic_cast<QDragEnterEvent *>(event);
            if (drag && drag->mimeData() && drag->mimeData()->hasFormat(QLatin1String(mimeJson))) {
                // Qt delivers a drop only where the drag was accepted on entering. Returning true
                // also keeps the widget's own drag handling from running.
                drag->accept();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = dynamic_cast<QDropEvent *>(event);
            if (drop && drop->mimeData() && drop->mimeData()->hasFormat(QLatin1String(mimeJson))) {
                QByteArray bytes = drop->mimeData()->data(QLatin1String(mimeJson));
                QDataStream stream(&bytes, QIODevice::ReadOnly);
                QString payload;
                // The data is a row of serialized QStrings and the last complete one wins: pieces
                // "a" and "b" leave "b". A truncated piece sets the stream status, which ends the
                // loop and keeps the piece before it.
                while (!stream.atEnd()) {
                    QString piece;
                    stream >> piece;
                    if (stream.status() != QDataStream::Ok)
                        break;
                    payload = piece;
                }
                QVariantMap data;
                data.insert(QStringLiteral("object"), QVariant::fromValue<QObject *>(obj));
                data.insert(QStringLiteral("objectWidget"), QVariant::fromValue<ObjectWidget *>(this));
                data.insert(QStringLiteral("data"), systemUtils->variantListFromJson(payload));
                emit objectDropped(data);
                drop->accept();
                return true;
            }
        }
    }
    return QObject::eventFilter(obj, event);
}
