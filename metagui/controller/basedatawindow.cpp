#include "controller/basewindows.h"

#include "containers/basebuttons.h"
#include "controller/basecontroller.h"
#include "controller/controller_p.h"

#include "datawindow.h"
#include "guihelper.h"
#include "objectguihelper/objectguihelper.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "stylehelper.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

using zvcontroller::codecText;

namespace {

const zvcontainers::CreatorPlace windowPlace(false, 1, &zvcontainers::makeCreator<BaseDataWindowCreator>);

} // namespace

namespace zvcontroller {

// Binds a window or dialog to the controller of its form: by the name of its
// "baseController" property, by "КонтроллерСправочника", and for forms that
// name their controller in the root property "mainControllerTemplate" (the
// forms the business logic generates), by that name.
BaseController *findWindowController(ObjectWidget *window, const QString &name)
{
    ObjectBase *scope = window->getComponentObject();
    if (!scope)
        scope = window;
    auto *controller =
        qobject_cast<BaseController *>(objectByName(scope, QStringLiteral("baseController"), name));
    if (controller)
        return controller;
    ObjectBase *root = window->getRootObject();
    if (!root)
        return nullptr;
    const auto named = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(root->getAllProperties(), QStringLiteral("mainControllerTemplate")));
    if (!named || named->value.toString().isEmpty())
        return nullptr;
    return qobject_cast<BaseController *>(
        objectByName(scope, QStringLiteral("baseController"), named->value.toString()));
}

BaseController *bindWindowController(ObjectWidget *window, const QString &name)
{
    BaseController *controller = findWindowController(window, name);
    if (!controller) {
        ZV_LOG(Log::Messages) << window->objectName() + QStringLiteral("::No controller") << name << "for"
                              << window->getObjectName();
        return nullptr;
    }
    QObject::connect(controller, SIGNAL(setFormSizeAndPos(QVariantMap)), window, SLOT(setFormSizeAndPos(QVariantMap)),
                     Qt::DirectConnection);
    QObject::connect(controller, SIGNAL(getFormSizeAndPos(QVariantMap&)), window,
                     SLOT(getFormSizeAndPos(QVariantMap&)), Qt::DirectConnection);
    QObject::connect(controller, SIGNAL(showAndRaise()), window, SLOT(showAndRaise()), Qt::DirectConnection);
    // The close protocol, the keys and the caption go by the connection file
    // of the two classes.
    joinByConnectionFile(window, controller);
    return controller;
}

void relayWindowSignals(QWidget *windowWidget, ObjectWidget *component)
{
    QObject::connect(windowWidget, SIGNAL(closed(bool*)), component, SLOT(onClosed(bool*)), Qt::DirectConnection);
    QObject::connect(windowWidget, SIGNAL(closeCompleted()), component, SLOT(onCloseCompleted()), Qt::DirectConnection);
    for (const char *signal : {SIGNAL(closeIgnored()), SIGNAL(resized()), SIGNAL(keyPressed(int,int)), SIGNAL(clicked())})
        QObject::connect(windowWidget, signal, component, signal, Qt::DirectConnection);
}

void applyWindowBasics(ObjectWidget *component, QWidget *windowWidget, const std::function<void(QString)> &setTitle)
{
    const auto value = [component](const char *name) {
        return qSharedPointerObjectCast<ObjectQVariantProperty>(templateProperty(component, QLatin1String(name)));
    };
    const auto width = value("width");
    const auto height = value("height");
    if (width && height)
        windowWidget->resize(width->value.toInt(), height->value.toInt());
    if (const auto title = value("windowTitle"))
        setTitle(title->value.toString());
    if (const auto image = value("windowImage")) {
        if (!image->value.toString().isEmpty() && guiHelper)
            windowWidget->setWindowIcon(QIcon(QPixmap::fromImage(
                guiHelper->loadImageFromData(image->value, QStringLiteral("default_image")))));
    }
}

} // namespace zvcontroller

namespace {

// The room of the screen a window opens on, less its frame (before the
// first show the window manager's frame is not known yet: a title bar and
// borders of the usual size are kept free for it).
QRect roomOf(QWidget *window, QMargins *frame)
{
    QScreen *screen = nullptr;
    if (window->parentWidget())
        screen = QGuiApplication::screenAt(window->parentWidget()->window()->geometry().center());
    if (!screen)
        screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    QMargins margins(window->geometry().left() - window->frameGeometry().left(),
                     window->geometry().top() - window->frameGeometry().top(),
                     window->frameGeometry().right() - window->geometry().right(),
                     window->frameGeometry().bottom() - window->geometry().bottom());
    if (!window->testAttribute(Qt::WA_WState_Created) || margins.isNull())
        margins = QMargins(4, 30, 4, 4);
    if (frame)
        *frame = margins;
    return screen->availableGeometry();
}

// The largest window size that fits the room with its frame.
QSize sizeInside(const QRect &room, const QMargins &frame)
{
    return QSize(qMax(1, room.width() - frame.left() - frame.right()),
                 qMax(1, room.height() - frame.top() - frame.bottom()));
}

// The layout of a form inside its scroll area: it gives the area no height
// for a width, so the area lays the form out in the room it has (as the
// window did) and scrolls only below what the form needs; with the height
// for a width of word-wrapped labels the area made the form as tall as it
// would like and scrolled forms that fit. What the form needs for a width
// (formHeightForWidth) holds the window open instead, as the window's own
// layout did.
class FormContentLayout : public QVBoxLayout
{
public:
    using QVBoxLayout::QVBoxLayout;
    bool hasHeightForWidth() const override { return asked && QVBoxLayout::hasHeightForWidth(); }
    int formHeightForWidth(int width)
    {
        asked = true;
        const int height = QVBoxLayout::hasHeightForWidth() ? QVBoxLayout::heightForWidth(width) : -1;
        asked = false;
        return height;
    }

private:
    bool asked = false;
};

// The form's scroll area asks for the whole form, as far as the screen has
// room beside the rest of the window: a form that fits is shown whole and
// holds its window open (as its layout did before there was a scroll
// area), also when it grows later (a tree opened, a part shown); a taller
// one scrolls.
void holdFormOpen(QScrollArea *area)
{
    QWidget *content = area->widget();
    QWidget *window = area->window();
    if (!content || !window || !window->isWindow())
        return;
    QMargins frame;
    const QRect room = roomOf(window, &frame);
    if (room.isEmpty())
        return;
    const QSize most = sizeInside(room, frame);
    const QSize before = area->minimumSize();
    // The rest of the window (the command bars beside the area, a status
    // bar): the window's minimum without what the area adds to it as the
    // layout counts it. The layouts between the area and the window keep
    // their sizes until they run: they are told to count again.
    for (QWidget *between = area->parentWidget(); between && between != window; between = between->parentWidget())
        between->updateGeometry();
    const QSize rest = (window->minimumSizeHint() - QWidgetItem(area).minimumSize()).expandedTo(QSize(0, 0));
    QSize need = content->minimumSizeHint().expandedTo(content->minimumSize());
    if (auto *layout = dynamic_cast<FormContentLayout *>(content->layout())) {
        const int width = window->isVisible() ? area->viewport()->width() : window->width();
        need.setHeight(qMax(need.height(), layout->formHeightForWidth(qMax(need.width(), width))));
    }
    const QSize cap(qMax(0, most.width() - rest.width()), qMax(0, most.height() - rest.height()));
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize wanted = need.boundedTo(cap);
    if (need.height() > cap.height())
        wanted.rwidth() = qMin(cap.width(), wanted.width() + bar);
    if (need.width() > cap.width())
        wanted.rheight() = qMin(cap.height(), wanted.height() + bar);
    if (wanted != before)
        area->setMinimumSize(wanted);
}


// Follows the form's layout: each new request of its size holds the window
// open again.
class FormSizeKeeper : public QObject
{
public:
    FormSizeKeeper(QScrollArea *area) : QObject(area), area(area)
    {
        // A widget of the form that takes the focus (by a click, the keys
        // or a script) is scrolled into view.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (this->area && now && this->area->widget() && this->area->widget()->isAncestorOf(now))
                this->area->ensureWidgetVisible(now, 8, 8);
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!area)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::LayoutRequest && watched == area->widget() && area->window()->isVisible())
            holdFormOpen(area);
        // The host's layout (a command bar beside the area grown, the
        // window shown: the bars have their buttons' height only then)
        // once the host has laid itself out: the window's minimum is
        // known after that.
        if ((event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) && watched == area->parentWidget()
            && !holdPending) {
            holdPending = true;
            QTimer::singleShot(0, this, [this]() {
                holdPending = false;
                if (area && area->window()->isVisible())
                    holdFormOpen(area);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollArea *area;
    bool holdPending = false;
};

} // namespace

namespace zvcontroller {

QWidget *makeScrolledContent(QWidget *host, QLayout *hostLayout)
{
    auto *area = new QScrollArea(host);
    area->setObjectName(QStringLiteral("formScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The form's own widgets take the focus and the keys, not the area.
    area->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget(area);
    content->setObjectName(QStringLiteral("formContent"));
    auto *layout = new FormContentLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    area->setWidget(content);
    auto *keeper = new FormSizeKeeper(area);
    content->installEventFilter(keeper);
    host->installEventFilter(keeper);
    hostLayout->addWidget(area);
    return content;
}

bool placeCommandBar(QWidget *content, QWidget *child, ObjectWidget *childObject)
{
    if (!content || !child || !childObject || !childObject->getObjectName().startsWith(codecText("ПанельКоманд")))
        return false;
    // content sits in the area's viewport.
    QWidget *viewport = content->parentWidget();
    auto *area = qobject_cast<QScrollArea *>(viewport ? viewport->parentWidget() : nullptr);
    QWidget *host = area ? area->parentWidget() : nullptr;
    auto *hostLayout = host ? qobject_cast<QBoxLayout *>(host->layout()) : nullptr;
    if (!hostLayout || hostLayout->indexOf(area) < 0)
        return false;
    if (hostLayout->indexOf(child) >= 0)
        return true;
    const int areaAt = hostLayout->indexOf(area);
    // A bar given before any field goes above the fields, one given after
    // them below (in the order they come).
    int at = areaAt;
    if (content->layout() && content->layout()->count() > 0) {
        at = areaAt + 1;
        while (at < hostLayout->count() && hostLayout->itemAt(at)->widget()
               && hostLayout->itemAt(at)->widget()->property("formCommandBar").toBool())
            ++at;
    }
    child->setParent(host);
    child->setProperty("formCommandBar", true);
    // A bar outside the area is never squeezed below its buttons' height
    // (a layout's frame keeps a small minimum of its own).
    child->setMinimumHeight(0);
    childObject->setParentWidget(host);
    hostLayout->insertWidget(at, child);
    return true;
}

void fitWindowToScreen(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    QMargins frame;
    const QRect room = roomOf(window, &frame);
    if (room.isEmpty())
        return;
    const QSize most = sizeInside(room, frame);
    if (auto *area = window->findChild<QScrollArea *>(QStringLiteral("formScrollArea")))
        holdFormOpen(area);
    const QSize asked = window->size();
    const QSize size = asked.expandedTo(window->minimumSizeHint()).boundedTo(most);
    // A window whose size stays keeps its place, also one the user left
    // partly off the screen.
    if (size == asked)
        return;
    ZV_LOG(Log::Messages) << "Form window fitted to its form and the screen" << asked << "to" << size;
    window->resize(size);
    // Resized, it lies inside the room, title bar included.
    QPoint place = window->pos();
    place.setX(qBound(room.left() + frame.left(), place.x(), room.right() + 1 - frame.right() - size.width()));
    place.setY(qBound(room.top() + frame.top(), place.y(), room.bottom() + 1 - frame.bottom() - size.height()));
    if (place != window->pos())
        window->move(place);
}

namespace {

// The window's frame around its client area; none while the window manager
// has not framed it yet (or where there is none).
QMargins frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// The frame's place for a stored frame position: on the screen the place
// is on (the nearest one when it is on none), the whole frame inside its
// room where it fits, its top-left corner (the title bar) inside it
// always, so that the window can be reached and moved.
QPoint placeOnScreen(const QWidget *window, const QPoint &framePos)
{
    const QMargins margins = frameMargins(window);
    const QSize frameSize = window->size().grownBy(margins);
    QScreen *screen = QGuiApplication::screenAt(framePos);
    if (!screen) {
        int nearest = -1;
        for (QScreen *candidate : QGuiApplication::screens()) {
            const QRect room = candidate->availableGeometry();
            const int dx = qMax(0, qMax(room.left() - framePos.x(), framePos.x() - room.right()));
            const int dy = qMax(0, qMax(room.top() - framePos.y(), framePos.y() - room.bottom()));
            if (nearest < 0 || dx + dy < nearest) {
                nearest = dx + dy;
                screen = candidate;
            }
        }
    }
    if (!screen)
        return framePos;
    const QRect room = screen->availableGeometry();
    QPoint place = framePos;
    place.setX(qMax(room.left(), qMin(place.x(), room.right() + 1 - frameSize.width())));
    place.setY(qMax(room.top(), qMin(place.y(), room.bottom() + 1 - frameSize.height())));
    return place;
}

// Gives the window its stored size (when valid) and puts its frame (title
// bar and border included) at the stored frame position (when given). Qt
// moves a top-level window by its frame once it knows the frame; a window
// shown but not framed yet by the window manager would get the position
// for its client area, its frame landing higher by the title bar, and the
// manager's first configure of it may still carry the size it was shown
// with: there both wait for the frame (briefly: a screen without a window
// manager never frames it), the size put back if the manager took it.
void placeFrame(QWidget *window, const QSize &size, const QPoint *framePos)
{
    if (size.isValid())
        window->resize(size);
    const bool waitForFrame = window->isVisible() && frameMargins(window).isNull()
                              && QGuiApplication::platformName() == QLatin1String("xcb");
    if (!waitForFrame) {
        if (framePos)
            window->move(placeOnScreen(window, *framePos));
        return;
    }
    QPointer<QWidget> guarded(window);
    auto *poll = new QTimer(window);
    poll->setInterval(20);
    auto *clock = new QElapsedTimer();
    clock->start();
    const bool move = framePos != nullptr;
    const QPoint pos = framePos ? *framePos : QPoint();
    QObject::connect(poll, &QTimer::timeout, poll, [guarded, poll, clock, size, move, pos]() {
        if (!guarded) {
            poll->stop();
            return;
        }
        if (frameMargins(guarded).isNull() && clock->elapsed() < 2000)
            return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        if (size.isValid() && guarded->size() != size)
            guarded->resize(size);
        if (move)
            guarded->move(placeOnScreen(guarded, pos));
    });
    poll->start();
}

} // namespace

void applyWindowGeometry(QWidget *window, const QVariantMap &entry, bool isOnFullScreen)
{
    if (!window)
        return;
    QSize size;
    if (entry.contains(QStringLiteral("size.w")) && entry.contains(QStringLiteral("size.h"))) {
        size = QSize(entry.value(QStringLiteral("size.w")).toInt(), entry.value(QStringLiteral("size.h")).toInt());
        if (guiHelper)
            size = guiHelper->fixWindowSize(size);
    }
    // The stored position is the frame's (windowGeometry: the window's
    // pos()), and goes back to the frame, on the screen.
    if (entry.contains(QStringLiteral("pos.x")) && entry.contains(QStringLiteral("pos.y"))) {
        QPoint pos(entry.value(QStringLiteral("pos.x")).toInt(), entry.value(QStringLiteral("pos.y")).toInt());
        if (guiHelper)
            pos = guiHelper->fixWindowPos(pos, size.isValid() ? size : window->size());
        placeFrame(window, size, &pos);
    } else {
        placeFrame(window, size, nullptr);
    }
    if (entry.contains(QStringLiteral("maximized")) || isOnFullScreen) {
        const bool maximized = entry.value(QStringLiteral("maximized")).toBool();
        if (window->isMaximized() != maximized)
            window->setWindowState(window->windowState() ^ Qt::WindowMaximized);
    }
}

QVariantMap windowGeometry(QWidget *window)
{
    if (!window)
        return QVariantMap();
    return QVariantMap{{QStringLiteral("size.w"), window->width()},
                       {QStringLiteral("size.h"), window->height()},
                       {QStringLiteral("pos.x"), window->pos().x()},
                       {QStringLiteral("pos.y"), window->pos().y()},
                       {QStringLiteral("maximized"), window->isMaximized()}};
}

QString windowTitleFor(ObjectWidget *window, const QString &text)
{
    // Only a title aimed at the window by name overrides: the template's
    // own title is the first text and gives way to the record's caption.
    ObjectBase *root = window->getRootObject();
    const QString name = window->getObjectName();
    if (root && !name.isEmpty()) {
        for (const ObjectPropertyPointer &property : root->getAllProperties()) {
            const auto title = qSharedPointerObjectCast<ObjectQVariantProperty>(property);
            if (title && title->name == QLatin1String("windowTitle") && title->targetNames.contains(name))
                return title->value.toString();
        }
    }
    return text;
}

bool inTemplateEditor(const ObjectBase *window)
{
    const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(window->getAllProperties(), QStringLiteral("openInTemplateEditor")));
    return p && p->value.toBool();
}

void setWindowModal(QWidget *windowWidget, bool modal)
{
    const Qt::WindowModality wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
    if (windowWidget->windowModality() != wanted) {
        if (windowWidget->isVisible())
            windowWidget->hide();
        windowWidget->setWindowModality(wanted);
    }
}

bool bindOwnController(ObjectWidget *window, QString &name, QPointer<BaseController> &controller)
{
    if (const auto own = qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(
            window->getAllProperties(), QStringLiteral("baseController"), window->getObjectName())))
        name = own->value.toString();
    if (controller)
        return false;
    if (name.isEmpty())
        name = codecText("КонтроллерСправочника");
    controller = bindWindowController(window, name);
    return true;
}

void addWindowSizeAndTitle(const ObjectWidget *window, ObjectPropertyList &list, const QWidget *windowWidget,
                           const char *widthText, const char *heightText, const QString &group)
{
    addValueProperty(window, list, "width", windowWidget ? windowWidget->width() : 1024, widthText, 1024, group,
                     "integer");
    addValueProperty(window, list, "height", windowWidget ? windowWidget->height() : 600, heightText, 600, group,
                     "integer");
    addValueProperty(window, list, "windowTitle", windowWidget ? windowWidget->windowTitle() : QString(),
                     "Текст заголовка окна", codecText("Загрузка данных..."), group, "string");
}

void addControllerChoice(const ObjectWidget *window, ObjectPropertyList &list, const QString &controllerName,
                         const char *description, const QString &group)
{
    if (ObjectBase *component = window->getComponentObject()) {
        addValueProperty(window, list, "baseController", controllerName, description, QString(), group,
                         "editablelist",
                         ObjectBaseTemplate::getChildrenNames(component->getObjectTemplate(),
                                                              QStringLiteral("baseController")));
    }
}

} // namespace zvcontroller

using zvcontroller::templateProperty;

namespace {

QSharedPointer<ObjectQVariantProperty> valueOf(const ObjectBase *object, const char *name)
{
    return qSharedPointerObjectCast<ObjectQVariantProperty>(templateProperty(object, QLatin1String(name)));
}

} // namespace

// ---- construction --------------------------------------------------------------------------------

BaseDataWindow::BaseDataWindow(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseDataWindow"));
    window = new DataWindow();
    window->resize(1024, 600);
    window->menuBar()->hide();
    auto *centralLayout = new QVBoxLayout(window->getCentralFrame());
    centralLayout->setContentsMargins(0, 0, 0, 0);
    content = zvcontroller::makeScrolledContent(window->getCentralFrame(), centralLayout);
    statusBarFrame = new QFrame(window);
    statusBarFrame->setObjectName(QStringLiteral("statusBarFrame"));
    statusBarFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    statusBarFrameLayout = new QHBoxLayout(statusBarFrame);
    statusBarFrameLayout->setObjectName(QStringLiteral("statusBarFrameLayout"));
    statusBarFrameLayout->setContentsMargins(0, 0, 0, 0);
    statusBarFrameLayout->setSpacing(0);
    statusBarFilterLabel = new QLabel(codecText("Установлен фильтр"), statusBarFrame);
    statusBarFilterLabel->setObjectName(QStringLiteral("statusBarFilterLabel"));
    statusBarFilterLabel->hide();
    statusBarMidLabel = new QLabel(statusBarFrame);
    statusBarMidLabel->setObjectName(QStringLiteral("statusBarMidLabel"));
    statusBarMidLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    statusBarLabel = new QLabel(statusBarFrame);
    statusBarLabel->setObjectName(QStringLiteral("statusBarLabel"));
    statusBarFrameLayout->addWidget(statusBarFilterLabel, 0);
    statusBarFrameLayout->addWidget(statusBarMidLabel, 1);
    statusBarFrameLayout->addWidget(statusBarLabel, 0);
    window->statusBar()->setObjectName(QStringLiteral("statusBar"));
    window->statusBar()->addPermanentWidget(statusBarFrame, 1);
    connect(window, SIGNAL(closed()), this, SIGNAL(closed()), Qt::DirectConnection);
    zvcontroller::relayWindowSignals(window, this);
    ObjectWidget::setProperties(properties);
    window->hide();
}

BaseDataWindow::~BaseDataWindow()
{
    if (window)
        window->deleteLater();
}

QString BaseDataWindow::getObjectClassAlias() const
{
    return codecText("ГлавноеОкно");
}

ObjectPropertyList BaseDataWindow::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    using zvcontroller::addValueProperty;
    zvcontroller::addWindowSizeAndTitle(this, list, window, "Ширина окна", "Высота окна", group);
    addValueProperty(this, list, "unique", false, "Свойство уникальности окна", false, group, "bool");
    addValueProperty(this, list, "statusBarVisibility", window ? window->statusBar()->isVisible() : true,
                     "Свойство видимости статус бара", true, group, "bool");
    addValueProperty(this, list, "isOnFullScreen", isOnFullScreen, "Показ на полный экран", false, group, "bool");
    zvcontroller::addControllerChoice(this, list, baseControllerName, "Контроллер окна", group);
    return list;
}

void BaseDataWindow::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    ObjectWidget::addChildWidget(childWidget, childObjectWidget);
    QWidget *central = getWidgetForChilds();
    if (central && central->layout() && childWidget && childWidget->parentWidget() == central
        && (zvcontroller::inTemplateEditor(this) || !zvcontroller::placeCommandBar(central, childWidget, childObjectWidget)))
        central->layout()->addWidget(childWidget);
}

QWidget *BaseDataWindow::getWidget() const
{
    return window.data();
}

QWidget *BaseDataWindow::getWidgetForChilds() const
{
    return window ? content.data() : nullptr;
}

void BaseDataWindow::showWidget()
{
    ObjectWidget::showWidget();
}

void BaseDataWindow::showAndRaise()
{
    if (isSilentMode() || !window)
        return;
    zvcontroller::setWindowModal(window, isModal());
    if (!zvcontroller::inTemplateEditor(this)) {
        if (QWidget *parent = getParentWidget()) {
            window->setParent(parent, Qt::Widget);
            setParentWidget(parent);
            if (parent->layout())
                parent->layout()->addWidget(window);
        } else if (ObjectBase *component = getComponentObject()) {
            const ObjectPropertyPointer holder = ObjectProperty::findInList(
                component->getAllProperties(), QStringLiteral("parentWidget"), component->getObjectName());
            if (auto *adopter = qobject_cast<ObjectWidget *>(zvcontroller::heldObject(holder)))
                adopter->addChildObjects(QList<ObjectBasePointer>{ObjectBasePointer(component)});
        }
    }
    if (!window->isVisible())
        zvcontroller::fitWindowToScreen(window);
    window->showAndRaise();
    emit showed();
}

void BaseDataWindow::activateWindowAndRaise()
{
    if (window)
        window->activateWindowAndRaise();
}

void BaseDataWindow::refreshWidget()
{
    if (!window) {
        ObjectWidget::refreshWidget();
        return;
    }
    zvcontroller::applyWindowBasics(this, window, [this](const QString &title) { setWindowTitle(title); });
    if (const auto full = valueOf(this, "isOnFullScreen"))
        isOnFullScreen = full->value.toBool();
    if (const auto statusBar = valueOf(this, "statusBarVisibility"))
        window->statusBar()->setVisible(statusBar->value.toBool());
    if (zvcontroller::inTemplateEditor(this)) {
        ObjectWidget::refreshWidget();
        showAndRaise();
        return;
    }
    const bool binding = zvcontroller::bindOwnController(this, baseControllerName, baseController);
    const QPointer<BaseDataWindow> alive(this);
    ObjectWidget::refreshWidget();
    // A handler of the form's start may have deleted the form.
    if (!alive)
        return;
    // The menu takes the texts the tool buttons have after their refresh.
    if (binding && baseController)
        buildMainMenu();
    if (binding && (!baseController || !baseController->isLoading()) && !window->isVisible())
        showAndRaise();
}

void BaseDataWindow::buildMainMenu()
{
    if (!window || !baseController)
        return;
    QMenuBar *bar = window->menuBar();
    bar->clear();
    ObjectBase *component = getComponentObject();
    const QStringList parts = baseController->getMainMenuItems().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (!part.contains(QLatin1Char(':')))
            continue;
        auto *menu = new QMenu(part.section(QLatin1Char(':'), 0, 0), bar);
        ObjectGuiHelper::addToolButtonActions(
            menu, component, part.section(QLatin1Char(':'), 1, 1).split(QLatin1Char(','), Qt::SkipEmptyParts), true);
        bar->addMenu(menu);
    }
}

void BaseDataWindow::destructWidget()
{
    if (window)
        window->deleteLater();
}

bool BaseDataWindow::isCanAddChild() const
{
    return true;
}

bool BaseDataWindow::haveVisibleProperty() const
{
    return false;
}

int BaseDataWindow::processKeyPress(int key, int modifiers)
{
    if (key == Qt::Key_F2 && modifiers == 0) {
        setMenuBarVisibility();
        return 3;
    }
    return ObjectWidget::processKeyPress(key, modifiers);
}

BaseController *BaseDataWindow::getBaseController() const
{
    return baseController.data();
}

void BaseDataWindow::close()
{
    if (window)
        window->close();
}

void BaseDataWindow::onClosed(bool *canClose)
{
    if (!isSilentMode())
        emit closed(canClose);
}

void BaseDataWindow::onCloseCompleted()
{
    emit beforeClose();
    if (receivers(SIGNAL(closeCompleted())) > 0) {
        emit closeCompleted();
        return;
    }
    if (ObjectBase *root = getRootObject())
        root->deleteLater();
}

void BaseDataWindow::setWindowTitle(QString text)
{
    if (window)
        window->setWindowTitle(zvcontroller::windowTitleFor(this, text));
}

void BaseDataWindow::setStatusBarText(QString text)
{
    statusBarLabel->setText(text);
}

void BaseDataWindow::setStatusBarHaveFilters(bool isHaveFilters)
{
    statusBarFilterLabel->setVisible(isHaveFilters);
    if (!window)
        return;
    window->statusBar()->setProperty("isHaveFilters", isHaveFilters);
    if (styleHelper)
        styleHelper->refreshStyleSheet(window->statusBar());
}

void BaseDataWindow::setFormSizeAndPos(QVariantMap formSizeAndPosMap)
{
    zvcontroller::applyWindowGeometry(window, formSizeAndPosMap.value(getObjectName()).toMap(), isOnFullScreen);
    // The window is restored at most once in its life.
    if (baseController)
        disconnect(baseController, SIGNAL(setFormSizeAndPos(QVariantMap)), this, SLOT(setFormSizeAndPos(QVariantMap)));
}

void BaseDataWindow::getFormSizeAndPos(QVariantMap &formSizeAndPosMap)
{
    if (window)
        formSizeAndPosMap.insert(getObjectName(), zvcontroller::windowGeometry(window));
}

void BaseDataWindow::makeMenuBar(QList<QMenu *> mainMenuItems)
{
    if (!window)
        return;
    QMenuBar *bar = window->menuBar();
    bar->clear();
    for (QMenu *menu : mainMenuItems) {
        if (menu)
            bar->addMenu(menu);
    }
}

void BaseDataWindow::setMenuBarVisibility()
{
    if (window)
        window->menuBar()->setVisible(!window->menuBar()->isVisible());
}

QVariant BaseDataWindow::getGeometry()
{
    if (!window)
        return QVariant();
    return QVariantMap{{QStringLiteral("x"), window->x()},
                       {QStringLiteral("y"), window->y()},
                       {QStringLiteral("width"), window->width()},
                       {QStringLiteral("height"), window->height()},
                       {QStringLiteral("minimumWidth"), window->minimumWidth()},
                       {QStringLiteral("minimumHeight"), window->minimumHeight()},
                       {QStringLiteral("maximumWidth"), window->maximumWidth()},
                       {QStringLiteral("maximumHeight"), window->maximumHeight()}};
}

ZV_DEFINE_CONTAINER_CREATOR(BaseDataWindowCreator, "baseDataWindow", "Главное окно",
                            "components/components_base_main_window", "Окна", new BaseDataWindow(properties))
