#pragma once

#include "zvgui_global.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QWidget>

class QMenu;
class QTimer;

// A small frameless pop-up in the bottom-right corner of the work area (or
// stacked 9 pixels above an earlier one). It fades in to 0.9, stays for the
// fade-out duration and fades out over two seconds unless the mouse rests on
// it; then it hides itself and emits hidden. It paints a rounded
// semi-transparent background with a stripe in the colour of its style.
class ZVGUI_EXPORT NotificationWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double popupOpacity READ getPopupOpacity WRITE setPopupOpacity)

public:
    enum NotificationStyle { Message = 0, Warning = 1, Error = 2, Reminder = 3 };
    Q_ENUM(NotificationStyle)

    NotificationWidget(NotificationStyle style, bool withContextMenu, QWidget *parent);
    ~NotificationWidget() override;

    int getFadeOutDuration() const { return fadeOutDuration; }
    void setFadeOutDuration(int msecs) { fadeOutDuration = msecs; }
    NotificationStyle getNotificationStyle() const { return notificationStyle; }
    void setNotificationStyle(NotificationStyle style);
    QString getStyle() const;
    double getPopupOpacity() const { return popupOpacity; }
    void setPopupOpacity(double opacity);

    // The colour of the stripe for a style, from the theme constants.
    static QColor stripeColor(NotificationStyle style);

signals:
    void hidden();
    void clicked();
    void menuOpen();
    void menuRead();
    void menuRemove();

public slots:
    void addWidget(QWidget *wgt);
    void show(NotificationWidget *previousNotify = nullptr);
    void stopAndClose();

private slots:
    void hide();
    void hideAnimation(int animationDuration = 2000);
    void createContextMenu(const QPoint &pos);
    void onMenuDestroyed(QObject *menu);
    void menuOpenHandler();
    void menuReadHandler();
    void menuRemoveHandler();
    void menuCloseHandler();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout contentLayout;
    QPropertyAnimation animation;
    int fadeOutDuration = 10000;
    double popupOpacity = 0;
    NotificationStyle notificationStyle = Message;
    QTimer *timer = nullptr;
    QMenu *contextMenu = nullptr;
};

// A drop shadow (the focus glow) or, with dropShadow false, a red frame
// fading inwards from the widget's edges (an invalid-field mark).
class ZVGUI_EXPORT FocusEffect : public QGraphicsDropShadowEffect
{
    Q_OBJECT

public:
    explicit FocusEffect(bool dropShadow = true, QObject *parent = nullptr);

protected:
    void draw(QPainter *painter) override;

private:
    bool dropShadow;
};
