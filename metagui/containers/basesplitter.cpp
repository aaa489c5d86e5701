/*
 * Puts every added child into a pane frame inside a QSplitter and keeps the pane proportions as
 * comma-separated text. refreshWidget carries orientation, sizes and collapsibility from the
 * properties to the splitter, and applySizes is the one place where the text becomes real pane
 * sizes. addChildWidget records which frame belongs to which child, and childVisibleChanged uses
 * that table to hide or show the right pane. destructWidget clears the splitter pointer, which is
 * why the methods test it first.
 */
#include "containers/basesplitter.h"

#include "containers/containers_p.h"

#include <QFrame>
#include <QVBoxLayout>

using namespace zvcontainers;

BaseSplitter::BaseSplitter(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseSplitter"));
    // The splitter has to exist before the properties are handed to the base class at the end of
    // the constructor.
    splitter = new QSplitter();
    splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The same text is given as the default of the "sizes" property in getProperties; change both
    // together.
    sizes = QStringLiteral("300,300");
    splitter->setChildrenCollapsible(true);
    ObjectWidget::setProperties(properties);
}

BaseSplitter::~BaseSplitter()
{
    // Virtual dispatch in a destructor stops at this class anyway; the qualified name makes that
    // explicit.
    BaseSplitter::destructWidget();
}

QString BaseSplitter::getOrientationName(Qt::Orientation orientation)
{
    if (orientation == Qt::Horizontal)
        return QStringLiteral("Horizontal");
    if (orientation == Qt::Vertical)
        return QStringLiteral("Vertical");
    return QStringLiteral("Out of range");
}

Qt::Orientation BaseSplitter::getOrientation(const QString &name)
{
    // Only the exact text "Vertical" gives a vertical splitter; "vertical", an empty name or
    // anything else falls back to horizontal.
    return name == QLatin1String("Vertical") ? Qt::Vertical : Qt::Horizontal;
}

QList<int> BaseSplitter::parseSizes(const QString &text)
{
    QList<int> result;
    // For example "200,,x,50" yields 200, 0, 50: the empty part vanishes and the following sizes
    // move up one pane.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        result << part.toInt(nullptr, 10);
    return result;
}

QString BaseSplitter::getObjectClassAlias() const
{
    return codecText("Стандартный сплиттер");
}

ObjectPropertyList BaseSplitter::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    // Orientation and collapsibility are read from the live splitter, but the sizes come from the
    // stored text, so handles dragged by the user do not show up here; saveState captures those.
    addValueProperty(this, list, "orientation",
                     getOrientationName(splitter ? splitter->orientation() : Qt::Horizontal), "Ориентация",
                     QStringLiteral("Horizontal"), group, "list",
                     {choice("Horizontal", "Горизонтальная"), choice("Vertical", "Вертикальная")});
    addValueProperty(this, list, "sizes", sizes, "Пропорции", QStringLiteral("300,300"), group, "string");
    addValueProperty(this, list, "childrenCollapsible", splitter ? splitter->childrenCollapsible() : true,
                     "Возможность скрытия элементов", true, group, "bool");
    return list;
}

QWidget *BaseSplitter::getWidget() const
{
    return splitter.data();
}

void BaseSplitter::refreshWidget()
{
    ObjectWidget::refreshWidget();
    if (splitter) {
        if (const auto property = widgetProperty(QStringLiteral("orientation")))
            splitter->setOrientation(getOrientation(property->value.toString()));
        if (const auto property = widgetProperty(QStringLiteral("sizes")))
            sizes = property->value.toString();
        if (const auto property = widgetProperty(QStringLiteral("childrenCollapsible")))
            splitter->setChildrenCollapsible(property->value.toBool());
        // Comes after the orientation is set, because QSplitter reads the numbers as widths or as
        // heights depending on it.
        applySizes();
    }
    refreshWidgetFinished();
}

void BaseSplitter::destructWidget()
{
    ObjectWidget::destructWidget();
    if (splitter)
        splitter->deleteLater();
    // deleteLater only deletes once control is back in the event loop, so the pointer is cleared
    // at once to make later calls take their null branch.
    splitter = nullptr;
}

void BaseSplitter::showFocus(bool haveFocus, ObjectWidget *previousFocusObjectWidget)
{
    // The base class is not called either, so a focus change has no effect through this method.
    Q_UNUSED(haveFocus)
    Q_UNUSED(previousFocusObjectWidget)
}

void BaseSplitter::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    // The child object is required, not just the widget: it is the key in childWidgetFrames and
    // the source of the pane's visibility.
    if (!childWidget || !childObjectWidget || !splitter)
        return;
    ObjectWidget::addChildWidget(childWidget, childObjectWidget);
    auto *frame = new QFrame(splitter);
    frame->setObjectName(QStringLiteral("childWidgetFrame"));
    // Copied once; a later change of the child's minimum size does not alter the minimum set on
    // the frame.
    frame->setMinimumSize(childWidget->minimumSize());
    auto *layout = new QVBoxLayout(frame);
    layout->setObjectName(QStringLiteral("childWidgetFrameLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(childWidget);
    childWidget->setParent(frame);
    // The child itself stays shown and the frame carries the visibility of the child object, so a
    // hidden child leaves no empty pane behind.
    childWidget->setVisible(true);
    frame->setVisible(childObjectWidget->isVisible());
    // UniqueConnection keeps a child that is added again from triggering the slot twice per
    // signal.
    connect(childObjectWidget, &ObjectWidget::visibleChanged, this, &BaseSplitter::childVisibleChanged,
            Qt::UniqueConnection);
    childWidgetFrames.insert(childObjectWidget, frame);
    splitter->addWidget(frame);
}

bool BaseSplitter::isCanAddChild() const
{
    return true;
}

void BaseSplitter::setSizes(const QString &_sizes)
{
    sizes = _sizes;
    applySizes();
}

QString BaseSplitter::getSizes() const
{
    return sizes;
}

void BaseSplitter::restoreState(const QString &state)
{
    // The state is the base64 text made by saveState. The sizes text is left alone, so the next
    // applySizes lays the panes out by that text again.
    if (splitter)
        splitter->restoreState(QByteArray::fromBase64(state.toUtf8()));
}

QString BaseSplitter::saveState() const
{
    return splitter ? QString::fromLatin1(splitter->saveState().toBase64()) : QString();
}

void BaseSplitter::childVisibleChanged(bool isVisible)
{
    // sender() is set only while a signal is being delivered; on a direct call it is null and only
    // the sizes are applied again.
    auto *child = qobject_cast<ObjectWidget *>(sender());
    if (child && childWidgetFrames.contains(child))
        setChildWidgetFrameVisible(childWidgetFrames.value(child), isVisible);
    // Hiding or showing a pane makes QSplitter share out the room anew, so the stored proportions
    // are put back.
    applySizes();
}

void BaseSplitter::setChildWidgetFrameVisible(QWidget *childWidgetFrame, bool isVisible)
{
    if (childWidgetFrame)
        childWidgetFrame->setVisible(isVisible);
}

void BaseSplitter::applySizes()
{
    if (splitter)
        splitter->setSizes(parseSizes(sizes));
}

ZV_DEFINE_CONTAINER_CREATOR(BaseSplitterCreator, "baseSplitter", "Стандартный сплиттер",
                            "components/components_base_splitter", "Слои", new BaseSplitter(properties))

namespace {
const CreatorPlace splitterPlace(true, 16, &makeCreator<BaseSplitterCreator>);
}
