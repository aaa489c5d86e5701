/*
 * Shows a bin that lights up and reddens as the pointer nears it, and turns a release over it into
 * a signal. DropBinFrame is the form-side object: it owns the box, forwards its three signals and,
 * in refreshWidget(), hooks the box to the root widget's events. From then on TrashBoxFrame works
 * from those filtered events, in root coordinates, while Qt's own drag events reach it directly.
 * Both paths share the dynamic property "selected" and the two background strings, and a change to
 * either shows on screen only after applyStyle().
 */
#include "dropbinframe.h"

#include "stylehelper.h"
#include "systemutils.h"

#include <QColor>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

namespace {

// %1 is the colour at the bottom centre (cy 1 is the lower edge); it fades to #EFEFEF with
// distance. The selected pattern differs only in having its centre slightly higher.
const QString notSelectedPattern = QStringLiteral(
    "qradialgradient(cx: 0.5, cy: 1, radius: 1.0, fx: 0.5, fy: 1, stop:0 %1, stop:1 #EFEFEF)");
const QString selectedPattern = QStringLiteral(
    "qradialgradient(cx: 0.5, cy: 0.9, radius: 1.0, fx: 0.5, fy: 0.9, stop:0 %1, stop:1 #EFEFEF)");

QPixmap imagePixmap(const QString &name)
{
    // Without systemUtils the pixmap is null and the label simply shows no image.
    return systemUtils ? QPixmap(systemUtils->getImage(name)) : QPixmap();
}

} // namespace

TrashBoxFrame::TrashBoxFrame()
{
    setObjectName(QStringLiteral("trashBox"));
    notSelectedBackground = notSelectedPattern.arg(QColor(239, 0, 0).name());
    selectedBackground = selectedPattern.arg(QColor(255, 0, 0).name());
    boxLayout = new QHBoxLayout(this);
    boxLayout->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    imageLabel = new QLabel(this);
    imageLabel->setObjectName(QStringLiteral("trashBoxImageLabel"));
    imageLabel->setPixmap(imagePixmap(QStringLiteral("white_trashbox")));
    imageLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    imageLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    textLabel = new QLabel(QStringLiteral("Корзина"), this);
    textLabel->setObjectName(QStringLiteral("trashBoxTextLabel"));
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    boxLayout->addWidget(imageLabel, 0);
    boxLayout->addWidget(textLabel, 0);
    // The value must exist before the first applyStyle(), so that a style sheet rule on [selected]
    // has something to match.
    setProperty("selected", false);
    setAcceptDrops(true);
}

TrashBoxFrame::~TrashBoxFrame()
{
    // The labels and the layout are children of this frame. A deleted QObject leaves its parent's
    // child list, so the QWidget destructor does not delete them a second time.
    delete imageLabel;
    delete textLabel;
    delete boxLayout;
}

// Fetches the sheet anew on each call, because the replacement uses up the placeholders: an
// already filled sheet could not take new colours. Setting the sheet again also makes Qt
// re-evaluate rules that depend on "selected", which a mere property change does not do.
void TrashBoxFrame::applyStyle()
{
    QString sheet = styleHelper ? styleHelper->getStyleSheet(QStringLiteral("dropBinFrame")) : QString();
    sheet.replace(QStringLiteral("@notSelectedBackground@"), notSelectedBackground, Qt::CaseSensitive);
    sheet.replace(QStringLiteral("@selectedBackground@"), selectedBackground, Qt::CaseSensitive);
    setStyleSheet(sheet);
}

// Gives a colour from light grey at the top (#efefef) to red at the bottom (#ef0000) by lowering
// green and blue together. For height 200 and y 50 the component is 239 - 1.195 * 50 = 179.25, cut
// to 179, which gives #efb3b3. Testing y >= height first also covers height 0, so the division
// runs only for 0 < y < height.
QString TrashBoxFrame::pointerColourName(int y, int height)
{
    int component = 0;
    if (y >= height)
        component = 0;
    else if (y <= 0)
        component = 239;
    else
        component = int(239.0 - (239.0 / double(height)) * double(y));
    return QColor(239, component, component).name();
}

// Changes the string only; the caller has to run applyStyle() afterwards. With no root widget the
// height counts as 0.
void TrashBoxFrame::followPointer(int y)
{
    const int height = rootWidget ? rootWidget->height() : 0;
    notSelectedBackground = notSelectedPattern.arg(pointerColourName(y, height));
}

void TrashBoxFrame::setImage(const QString &imageName)
{
    imageLabel->setPixmap(imagePixmap(imageName));
}

void TrashBoxFrame::setText(const QString &text)
{
    textLabel->setText(text);
}

void TrashBoxFrame::setBackgrounds(const QString &notSelected, const QString &selected)
{
    // An empty string means "keep the present background", so one of the two can be changed alone.
    if (!notSelected.isEmpty())
        notSelectedBackground = notSelected;
    if (!selected.isEmpty())
        selectedBackground = selected;
    applyStyle();
}

// Does not restyle: the MouseMove branch calls applyStyle() once, after both the colour and this
// flag are set.
void TrashBoxFrame::setSelected(bool selected)
{
    if (property("selected").toBool() == selected)
        return;
    setProperty("selected", selected);
}

// Goes through global coordinates because the box need not be a direct child of the root widget.
// geometry() is relative to the parent, hence the last step: for a box at (10, 20), the inner
// point (5, 5) becomes (15, 25) before the test.
bool TrashBoxFrame::containsRootPoint(const QPoint &rootPoint) const
{
    if (!rootWidget)
        return false;
    const QPoint global = rootWidget->mapToGlobal(rootPoint);
    const QPoint inBox = mapFromGlobal(global);
    const QPoint inParent = mapToParent(inBox);
    return geometry().contains(inParent);
}

void TrashBoxFrame::eventFilteredFromRootDropBinFrameWidget(QObject *obj, QEvent *event)
{
    // The positions below are read as root coordinates, so events of other objects passed on by
    // the same signal must be dropped here.
    if (!event || !rootWidget || obj != rootWidget.data())
        return;
    switch (event->type()) {
    // The enter or leave signal goes out on every move, not only when the pointer crosses the
    // edge, so receivers must cope with repeats.
    case QEvent::MouseMove: {
        if (!isVisible())
            return;
        auto *mouse = static_cast<QMouseEvent *>(event);
        followPointer(mouse->pos().y());
        if (containsRootPoint(mouse->pos())) {
            setSelected(true);
            emit enterOnTrashBox();
        } else {
            setSelected(false);
            emit leaveFromTrashBox();
        }
        applyStyle();
        return;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (containsRootPoint(mouse->pos()))
            emit mouseReleaseOnTrashBox();
        return;
    }
    // Only the colour follows here; "selected" is handled by the box's own drag enter, leave and
    // drop handlers. The move is accepted even while the box is hidden.
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (isVisible()) {
            followPointer(drag->pos().y());
            applyStyle();
        }
        drag->accept();
        return;
    }
    default:
        return;
    }
}

void TrashBoxFrame::dragEnterEvent(QDragEnterEvent *event)
{
    if (!property("selected").toBool()) {
        setProperty("selected", true);
        applyStyle();
    }
    // Qt sends the later move and drop events only to a widget that accepted the enter event.
    event->accept();
}

void TrashBoxFrame::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (property("selected").toBool()) {
        setProperty("selected", false);
        applyStyle();
    }
    event->accept();
}

// Qt sends no leave event after a drop, so the highlight has to be taken back here too.
void TrashBoxFrame::dropEvent(QDropEvent *event)
{
    if (property("selected").toBool()) {
        setProperty("selected", false);
        applyStyle();
    }
    event->accept();
}

// ---- the object widget -------------------------------------------------------------------------

DropBinFrame::DropBinFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("DropBinFrame"));
    // The box is created without a parent, so this object is responsible for it. The QPointer
    // turns null if a parent widget given to it later destroys it first.
    box = new TrashBoxFrame();
    box->applyStyle();
    connect(box.data(), &TrashBoxFrame::mouseReleaseOnTrashBox, this, &DropBinFrame::mouseReleaseOnTrashBox);
    connect(box.data(), &TrashBoxFrame::enterOnTrashBox, this, &DropBinFrame::enterOnTrashBox);
    connect(box.data(), &TrashBoxFrame::leaveFromTrashBox, this, &DropBinFrame::leaveFromTrashBox);
    // Tracking lets moves over the box be reported with no mouse button pressed.
    box->setMouseTracking(true);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // An explicit hide() keeps the box hidden when its parent is shown; trashBoxVisibleChanged()
    // brings it up.
    box->hide();
    ObjectWidget::setProperties(properties);
}

DropBinFrame::~DropBinFrame()
{
    if (box)
        box->deleteLater();
}

QWidget *DropBinFrame::getWidget() const
{
    return box.data();
}

void DropBinFrame::destructWidget()
{
    if (box)
        box->deleteLater();
    // Cleared at once, since deleteLater() acts only later: getWidget() returns null from here on
    // and the destructor does not schedule the box again.
    box.clear();
}

void DropBinFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
    ObjectWidget *root = getRootWidget();
    if (!root || !box)
        return;
    // Must be set for the box to react at all: its event slot returns early while the root widget
    // is null.
    box->setRootWidget(root->getWidget());
    root->installEventFilterOfObject(root->getWidget(),
                                     QList<QEvent::Type>{QEvent::MouseMove, QEvent::MouseButtonRelease,
                                                         QEvent::DragMove},
                                     false);
    // The string form is matched at run time, so the signature text must stay equal to the slot's
    // declaration. UniqueConnection keeps repeated refreshes from delivering each event several
    // times.
    connect(root, SIGNAL(eventFiltered(QObject *, QEvent *)), box.data(),
            SLOT(eventFilteredFromRootDropBinFrameWidget(QObject *, QEvent *)), Qt::UniqueConnection);
}

void DropBinFrame::trashBoxVisibleChanged(bool isVisible)
{
    if (!box)
        return;
    box->setVisible(isVisible);
    // Fills the sheet again on showing, so the box takes up whatever styleHelper supplies at that
    // moment.
    if (isVisible)
        box->applyStyle();
}

void DropBinFrame::changeTrashBoxImage(QString imageName)
{
    if (box)
        box->setImage(imageName);
}

void DropBinFrame::changeTrashBoxText(QString text)
{
    if (box)
        box->setText(text);
}

void DropBinFrame::changeTrashBoxBackgrounds(QString notSelectedBackground, QString selectedBackground)
{
    if (box)
        box->setBackgrounds(notSelectedBackground, selectedBackground);
}

// ---- the creator -------------------------------------------------------------------------------

DropBinFrameCreator::DropBinFrameCreator()
{
    objectClass = QStringLiteral("dropBinFrame");
    objectDescription = QStringLiteral("Корзина");
    objectGroup = QStringLiteral("Плагины");
}

QString DropBinFrameCreator::getObjectClass() const
{
    return objectClass;
}

QString DropBinFrameCreator::getObjectDescription() const
{
    return objectDescription;
}

QString DropBinFrameCreator::getObjectGroup() const
{
    return objectGroup;
}

ObjectBase *DropBinFrameCreator::construct(const ObjectPropertyList &properties)
{
    // The new object is handed to the caller, and the creator keeps no pointer to it.
    return new DropBinFrame(properties);
}
