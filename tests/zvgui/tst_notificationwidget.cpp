/*
 * Drives notification popups and a focus glow effect through real Qt windows, and checks them by
 * geometry, signal counts, opacity values and pixels of rendered images. One setup step fills the
 * global settings and the style object that the later slots rely on. The popup tests build their
 * widgets through one shared helper, watch signals with spies, and wait for animations with timed
 * polling. The effect tests draw a widget through a graphics scene into an image, once with the
 * effect under test and once with Qt's own drop shadow, and require identical pixels.
 */
#include "modalanswer.h"
#include "notificationcontent.h"
#include "projectsettings.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "windowtest.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// Notifications: placement in the work area and stacking, the fade cycle and
// hovering, the stripe colour of each style from the default theme, the
// height taken from the labels; the focus effect in both modes.
class TestNotificationWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void placementAndStacking();
    void fadesOutAndHides();
    void hoverStopsTheFade();
    void stripeColourOfEachStyle_data();
    void stripeColourOfEachStyle();
    void longTextGrowsTheHeight();
    void contextMenu();
    void focusEffectModes();
    void focusEffectGlowsOfEqualShapes();

private:
    static NotificationWidget *make(NotificationWidget::NotificationStyle style, const QString &text);
};

// Qt Test runs this once, before the other slots. The two objects are created with new and not
// deleted here, so they last through all the tests; the colour checks read the theme through
// styleHelper.
void TestNotificationWidget::initTestCase()
{
    globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
    globalProjectSettings.setDataDir(1, zvtest::storageDir() + QStringLiteral("/app"));
    new SystemUtils();
    new StyleHelper();
}

// Gives every notification the same title, so tests vary only in style and body text. The caller
// owns the result; the tests here hold it in a QScopedPointer.
NotificationWidget *TestNotificationWidget::make(NotificationWidget::NotificationStyle style, const QString &text)
{
    return makeNotification(style, QStringLiteral("Заголовок"), text, true);
}

void TestNotificationWidget::placementAndStacking()
{
    QScopedPointer<NotificationWidget> first(make(NotificationWidget::Message, QStringLiteral("Первое")));
    QScopedPointer<NotificationWidget> second(make(NotificationWidget::Warning, QStringLiteral("Второе")));
    first->show();
    // Passing the first notification makes the second stack on top of it instead of taking the
    // corner.
    second->show(first.data());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(first->width(), 350);
    // QRect::right() is left + width - 1, so 1 is added on both sides to compare true outer edges.
    // In a work area 800 wide from 0, right() is 799, the popup's outer edge must be 782 and its x
    // 432. The bottom margin works the same way.
    QCOMPARE(first->frameGeometry().right() + 1, area.right() + 1 - 18);
    QCOMPARE(first->frameGeometry().bottom() + 1, area.bottom() + 1 - 18);
    QCOMPARE(second->x(), first->x());
    // The second popup's height is subtracted because y is its top edge: with the first at y 500
    // and a height of 80 for the second, it belongs at 411, leaving a gap of 9.
    QCOMPARE(second->y(), first->y() - 9 - second->height());
    QVERIFY(first->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(first->getStyle(), QStringLiteral("message"));
    QCOMPARE(second->getStyle(), QStringLiteral("warning"));
}

void TestNotificationWidget::fadesOutAndHides()
{
    QScopedPointer<NotificationWidget> n(make(NotificationWidget::Error, QStringLiteral("Ошибка")));
    // The spy is attached before show(), so a signal sent too early would be counted as well.
    QSignalSpy hidden(n.data(), &NotificationWidget::hidden);
    // This is the wait before fading starts, not the length of the fade. The check for 0.9 below
    // has a 700 ms limit, so it must pass before this wait is over.
    n->setFadeOutDuration(800);
    n->show();
    // The fade-in ends at 0.9 and hides nothing.
    QTRY_COMPARE_WITH_TIMEOUT(n->getPopupOpacity(), 0.9, 700);
    QVERIFY(n->isVisible());
    QCOMPARE(hidden.count(), 0);
    // 0.8 s wait, then two seconds of fading.
    QTRY_COMPARE_WITH_TIMEOUT(hidden.count(), 1, 4000);
    QVERIFY(!n->isVisible());
    QCOMPARE(n->getPopupOpacity(), 0.0);
}

void TestNotificationWidget::hoverStopsTheFade()
{
    QScopedPointer<NotificationWidget> n(make(NotificationWidget::Reminder, QStringLiteral("Напоминание")));
    QSignalSpy hidden(n.data(), &NotificationWidget::hidden);
    n->setFadeOutDuration(100);
    n->show();
    QTest::qWait(400);  // the fade-out has begun
    QVERIFY(n->getPopupOpacity() < 0.9);
    // The enter and leave events are made by hand, so the test does not depend on where the mouse
    // pointer is. sendEvent delivers at once, which is why the opacity can be compared on the next
    // line without waiting.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(n.data(), &enter);
    QCOMPARE(n->getPopupOpacity(), 1.0);
    // Longer than the 100 ms wait plus the two seconds of fading, so a fade that went on despite
    // the hover would have ended and been counted by now.
    QTest::qWait(2500);
    QCOMPARE(hidden.count(), 0);
    QVERIFY(n->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(n.data(), &leave);
    // Leaving takes the popup back to its resting opacity, and the fade then runs to its end
    // without another show().
    QCOMPARE(n->getPopupOpacity(), 0.9);
    QTRY_COMPARE_WITH_TIMEOUT(hidden.count(), 1, 5000);

    // A click is reported; stopAndClose ends at once.
    QSignalSpy clicked(n.data(), &NotificationWidget::clicked);
    n->show();
    QTest::mouseClick(n.data(), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    n->stopAndClose();
    // The spy has counted since the start: one from the fade after the leave event, one from
    // stopAndClose. The click adds none, and the signal must arrive before stopAndClose returns.
    QCOMPARE(hidden.count(), 2);
    QVERIFY(!n->isVisible());
}

// The numbers are cast to NotificationStyle in the test, so they must follow the order of that
// enum. The row name also becomes part of the screenshot name, as in "notification-message".
void TestNotificationWidget::stripeColourOfEachStyle_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("constant");
    QTest::newRow("message") << 0 << "notificationMessageColor";
    QTest::newRow("warning") << 1 << "notificationWarningColor";
    QTest::newRow("error") << 2 << "notificationErrorColor";
    QTest::newRow("reminder") << 3 << "notificationReminderColor";
}

void TestNotificationWidget::stripeColourOfEachStyle()
{
    QFETCH(int, style);
    QFETCH(QString, constant);
    const QColor expected(styleHelper->getConstant(constant, QString(), QStringLiteral("default"), {}).toString());
    // A missing constant would give an invalid colour, whose rgb() is plain black; this stops the
    // test before such a value is compared.
    QVERIFY(expected.isValid());
    QScopedPointer<NotificationWidget> n(
        make(NotificationWidget::NotificationStyle(style), QStringLiteral("Текст уведомления")));
    n->show();
    const QImage shot = n->grab().toImage();
    QVERIFY(zvwindowtest::saveScreenshot(shot, QStringLiteral("notification-") + QLatin1String(QTest::currentDataTag())));
    // The point lies inside the stripe, at half height. rgb() leaves out the alpha, so only the
    // colour itself is compared.
    QCOMPARE(shot.pixelColor(12, shot.height() / 2).rgb(), expected.rgb());
    // The background beside the stripe: the theme's main colour at the theme's alpha.
    const QColor main(styleHelper->getConstant(QStringLiteral("notificationMainColor"), QString(),
                                               QStringLiteral("default"), {}).toString());
    // Near the top edge and well to the right of the stripe. Alpha and colour are checked
    // separately, since rgb() makes the pixel opaque.
    const QColor beside = shot.pixelColor(200, 6);
    QCOMPARE(beside.alpha(),
             styleHelper->getConstant(QStringLiteral("notificationAlpha"), 0, QStringLiteral("default"), {}).toInt());
    QCOMPARE(QColor(beside.rgb()).rgb(), main.rgb());
}

void TestNotificationWidget::longTextGrowsTheHeight()
{
    QScopedPointer<NotificationWidget> shortOne(make(NotificationWidget::Message, QStringLiteral("Коротко")));
    // The 27-character sentence repeated 20 times gives 540 characters, enough to wrap over many
    // lines at the fixed width.
    QScopedPointer<NotificationWidget> longOne(
        make(NotificationWidget::Message, QStringLiteral("Длинный текст уведомления. ").repeated(20)));
    shortOne->show();
    longOne->show();
    QVERIFY(longOne->minimumHeight() > shortOne->minimumHeight() + 50);
    auto *body = longOne->findChild<QLabel *>(QStringLiteral("textLabel"));
    auto *header = longOne->findChild<QLabel *>(QStringLiteral("headerLabel"));
    // The height is the sum of both labels plus a fixed 45: a header of 20 and a body of 100 would
    // give 165.
    QCOMPARE(longOne->minimumHeight(), header->minimumHeight() + body->minimumHeight() + 45);

    // Without the two labels the height stays as it was.
    NotificationWidget bare(NotificationWidget::Message, false, nullptr);
    bare.show();
    QCOMPARE(bare.minimumHeight(), 80);
    bare.stopAndClose();
}

void TestNotificationWidget::contextMenu()
{
    QScopedPointer<NotificationWidget> n(make(NotificationWidget::Message, QStringLiteral("С меню")));
    QSignalSpy hidden(n.data(), &NotificationWidget::hidden);
    QSignalSpy removed(n.data(), &NotificationWidget::menuRemove);
    n->show();
    QVERIFY(n->contextMenuPolicy() == Qt::CustomContextMenu);

    // Choosing "Удалить" closes at once and tells the owner.
    QStringList texts;
    QObject answering;
    // The answer is set up before the menu is requested, because the texts are compared as soon as
    // the emit returns; by then the menu must have been opened, read and closed.
    zvtest::whenPopup(&answering, [&](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            texts << action->text();
            QVERIFY(!action->icon().isNull());
        }
        // Index 2 is "Удалить" in the list compared below, so a new entry above it would shift
        // this number. trigger() runs the action but does not close the menu, hence the explicit
        // close().
        menu->actions().at(2)->trigger();
        menu->close();
    });
    emit n->customContextMenuRequested(QPoint(10, 10));
    QCOMPARE(texts, (QStringList{"Открыть", "Отметить как \"Прочитанное\"", "Удалить", "Закрыть"}));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!n->isVisible());
    QTest::qWait(100);  // the menu is deleted later; that does not report hidden again
    QCOMPARE(hidden.count(), 1);

    // Dismissing the menu without a choice fades the notification out over two seconds.
    n->show();
    // Waits until the fade-in has settled; otherwise an opacity below 0.9 later on could come from
    // the fade-in rather than from the fade-out.
    QTRY_COMPARE(n->getPopupOpacity(), 0.9);
    zvtest::whenPopup(&answering, [](QMenu *menu) { menu->close(); });
    QElapsedTimer clock;
    emit n->customContextMenuRequested(QPoint(10, 10));
    // Started after the emit has returned, when the menu is already dismissed, so only the fade is
    // timed. The lower bound of 1500 ms tells a real fade from an immediate close and leaves slack
    // below two seconds.
    clock.start();
    QTRY_VERIFY(n->getPopupOpacity() < 0.9);
    QCOMPARE(hidden.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(hidden.count(), 2, 4000);
    QVERIFY(clock.elapsed() >= 1500);
}

void TestNotificationWidget::focusEffectModes()
{
    // Drop-shadow mode paints exactly as the plain drop shadow.
    auto render = [](QGraphicsEffect *effect) {
        QWidget w;
        w.setFixedSize(120, 60);
        w.setAutoFillBackground(true);
        QPalette p = w.palette();
        p.setColor(QPalette::Window, Qt::white);
        w.setPalette(p);
        QGraphicsScene scene;
        QGraphicsProxyWidget *proxy = scene.addWidget(&w);
        proxy->setGraphicsEffect(effect);
        QImage image(180, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::lightGray);
        QPainter painter(&image);
        // Drawn at scale 1 with the source starting at -30, so the widget's corner lands at (30,
        // 30) and it covers x 30 to 149 and y 30 to 89. The 30 pixels left on each side give the
        // glow room to show.
        scene.render(&painter, QRectF(0, 0, 180, 120), QRectF(-30, -30, 180, 120));
        painter.end();
        // The proxy owns its widget and would delete it together with the scene, but w lives on
        // the stack. Taking it out first prevents that. The effect stays with the proxy and is
        // deleted with it, so each call needs a new effect.
        proxy->setWidget(nullptr);
        return image;
    };
    auto *glow = new FocusEffect(true);
    glow->setColor(QColor("#28ACFF"));
    glow->setOffset(0, 0);
    glow->setBlurRadius(35);
    auto *plain = new QGraphicsDropShadowEffect();
    plain->setColor(QColor("#28ACFF"));
    plain->setOffset(0, 0);
    plain->setBlurRadius(35);
    QCOMPARE(render(glow), render(plain));

    // Frame mode: red at the edge, fading inwards, the middle left alone.
    auto *frame = new FocusEffect(false);
    // The colour is set to transparent, so the red expected below cannot come from this setting.
    frame->setColor(Qt::transparent);
    const QImage marked = render(frame);
    QVERIFY(zvwindowtest::saveScreenshot(marked, QStringLiteral("focuseffect-frame")));
    QString row;
    // Collects the colours from two pixels outside the left edge to ten inside it, only to show
    // them if the edge check fails.
    for (int x = 28; x < 40; ++x)
        row += marked.pixelColor(x, 60).name() + QLatin1Char(' ');
    // x 30 is the widget's first column, 35 is five pixels further in, and 90 is its centre. On a
    // white widget a stronger red lowers the green, so more green at 35 than at 30 means the frame
    // fades inwards.
    const QColor edge = marked.pixelColor(30, 60);
    const QColor inside = marked.pixelColor(35, 60);
    QVERIFY2(edge.red() > 200 && edge.green() < 80, qPrintable(row));
    const QColor middle = marked.pixelColor(90, 60);
    QVERIFY(inside.green() > edge.green());
    QCOMPARE(middle, QColor(Qt::white));
}

void TestNotificationWidget::focusEffectGlowsOfEqualShapes()
{
    // The glow is kept for pictures of the same shape: every paint, from a
    // kept glow or a new one, must equal the plain drop shadow's, also when
    // the content, the size, the shape or the effect's settings change
    // between paints (a kept glow of another shape would show here).
    struct Case
    {
        const char *name;
        QSize size;
        QColor fill;
        bool hole; // a transparent stripe through the widget
        QColor colour;
        int offset;
        int radius;
    };
    // The order of the rows matters: each is painted after the one above it. The second can reuse
    // the glow of the first, and the plain shape returns right after the one with a hole, where a
    // wrongly matched glow would show.
    const Case cases[] = {
        {"first paint", {120, 60}, Qt::white, false, QColor("#28ACFF"), 0, 35},
        {"same again", {120, 60}, Qt::white, false, QColor("#28ACFF"), 0, 35},
        {"other content, same shape", {120, 60}, QColor("#e0c020"), false, QColor("#28ACFF"), 0, 35},
        {"a hole in it", {120, 60}, Qt::white, true, QColor("#28ACFF"), 0, 35},
        {"back to the plain shape", {120, 60}, Qt::white, false, QColor("#28ACFF"), 0, 35},
        {"wider", {140, 60}, Qt::white, false, QColor("#28ACFF"), 0, 35},
        {"other colour", {120, 60}, Qt::white, false, QColor("#df1111"), 0, 35},
        {"offset", {120, 60}, Qt::white, false, QColor("#28ACFF"), 4, 35},
        {"smaller radius", {120, 60}, Qt::white, false, QColor("#28ACFF"), 0, 8},
        {"no radius, no offset", {120, 60}, Qt::white, false, QColor("#28ACFF"), 0, 0},
    };
    const auto render = [](const Case &c, QGraphicsEffect *effect) {
        QWidget w;
        w.setFixedSize(c.size);
        QWidget *hole = nullptr;
        if (c.hole) {
            // Two opaque halves with a see-through gap between them.
            w.setAttribute(Qt::WA_TranslucentBackground);
            // At a width of 120 the parts cover x 0 to 49 and 70 to 119, leaving a gap of 20
            // pixels. The parts are children of w and are deleted with it.
            for (const QRect &r : {QRect(0, 0, 50, c.size.height()), QRect(70, 0, c.size.width() - 70, c.size.height())}) {
                hole = new QWidget(&w);
                hole->setGeometry(r);
                hole->setAutoFillBackground(true);
                QPalette p = hole->palette();
                p.setColor(QPalette::Window, c.fill);
                hole->setPalette(p);
            }
        } else {
            w.setAutoFillBackground(true);
            QPalette p = w.palette();
            p.setColor(QPalette::Window, c.fill);
            w.setPalette(p);
        }
        QGraphicsScene scene;
        QGraphicsProxyWidget *proxy = scene.addWidget(&w);
        proxy->setGraphicsEffect(effect);
        QImage image(220, 140, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::lightGray);
        QPainter painter(&image);
        // The widget lands at (40, 40); the widest case, 140 pixels, still has 40 free on each
        // side.
        scene.render(&painter, QRectF(0, 0, 220, 140), QRectF(-40, -40, 220, 140));
        painter.end();
        proxy->setWidget(nullptr);
        return image;
    };
    const auto setUp = [](QGraphicsDropShadowEffect *effect, const Case &c) {
        effect->setColor(c.colour);
        effect->setOffset(c.offset, c.offset);
        effect->setBlurRadius(c.radius);
        return effect;
    };
    // Both effects are new in each round, so only a glow kept outside the effect object can carry
    // over from one case to the next.
    for (const Case &c : cases) {
        const QImage plain = render(c, setUp(new QGraphicsDropShadowEffect(), c));
        const QImage glow = render(c, setUp(new FocusEffect(true), c));
        // Compares every pixel. The point (38, 70) checked after it lies two pixels left of the
        // widget at half height, so two pictures that both lack a shadow do not pass. With radius
        // 0 nothing spreads there, so that case is left out.
        QVERIFY2(glow == plain, c.name);
        // The shadow shows around the widget where it has one.
        if (c.radius > 0)
            QVERIFY2(glow.pixelColor(38, 70) != QColor(Qt::lightGray), c.name);
    }
}

QTEST_MAIN(TestNotificationWidget)
#include "tst_notificationwidget.moc"
