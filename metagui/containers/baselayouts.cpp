/*
 * Implements the spacers and the box, flow and grid containers, objects that own a QFrame and are
 * driven by a list of named properties. In a container the frame carries a Qt layout, and
 * refreshWidget pushes the stored properties into it, while getProperties reads spacing and
 * margins back from the live layout. The constructors build the frame before they pass the
 * properties on, because applying them writes to the frame. A child goes through addChildWidget,
 * where the base class handles it first and the layout then receives its widget. destructWidget
 * schedules the frame for deletion, and the layout goes with it as its child.
 */
#include "containers/baselayouts.h"

#include <QPointer>

#include "containers/containers_p.h"

#include "flowlayout.h"
#include "log.h"
#include "objecttemplateproperties.h"
#include "stylehelper.h"

#include <QMetaEnum>
#include <QMouseEvent>
#include <QPropertyAnimation>

using namespace zvcontainers;

namespace {

// Ties an alignment flag to the name kept in properties and to the caption offered to the user.
// Names are compared letter by letter with property values, so a changed name no longer matches
// lists that hold the old one; a caption can change freely.
struct NamedAlignment
{
    const char *name;
    Qt::AlignmentFlag flag;
    const char *caption;
};

// Horizontal and vertical flags stay in separate tables because an alignment is made of one name
// from each, and each table also fills the choices of its own property.
const NamedAlignment horizontalAlignments[] = {
    {"AlignLeft", Qt::AlignLeft, "По левому краю"},
    {"AlignRight", Qt::AlignRight, "По правому краю"},
    {"AlignHCenter", Qt::AlignHCenter, "По центру по горизонтали"},
    {"AlignJustify", Qt::AlignJustify, "На всё доступное пространтсво"}};
const NamedAlignment verticalAlignments[] = {
    {"AlignTop", Qt::AlignTop, "К верхнему краю"},
    {"AlignBottom", Qt::AlignBottom, "К нижнему краю"},
    {"AlignVCenter", Qt::AlignVCenter, "По центру по вертикали"},
    {"AlignBaseline", Qt::AlignBaseline, "По базовой линии"}};

// The row number is the value of QBoxLayout::Direction: row 0 is LeftToRight and row 2 is
// TopToBottom. getDirectionName indexes with the enum value and getDirection casts the row number
// back, so the rows must keep the order of the enumeration.
const char *const directionNames[][2] = {{"LeftToRight", "Слева направо"},
                                         {"RightToLeft", "Справа налево"},
                                         {"TopToBottom", "Сверху вниз"},
                                         {"BottomToTop", "Снизу вверх"}};

// The order is free here, unlike in directionNames, since values are converted through Qt's
// meta-enumeration. The keys must be spelled as in QLayout::SizeConstraint, or sizeConstraintOf
// rejects the choice.
const char *const sizeConstraints[][2] = {{"SetDefaultConstraint", "По умолчанию"},
                                          {"SetNoConstraint", "Без ограничений"},
                                          {"SetMinimumSize", "Минимальный размер"},
                                          {"SetFixedSize", "Фиксированный размер"},
                                          {"SetMaximumSize", "Максимальный размер"},
                                          {"SetMinAndMaxSize", "Минимальный и максимальный"}};

// Looks the enumeration up in QLayout's meta-object, so names and values come from Qt itself and
// need no table of numbers here.
QMetaEnum sizeConstraintEnum()
{
    const QMetaObject &meta = QLayout::staticMetaObject;
    return meta.enumerator(meta.indexOfEnumerator("SizeConstraint"));
}

// For a value outside the enumeration valueToKey gives a null pointer, which becomes a null
// string.
QString sizeConstraintKey(QLayout::SizeConstraint constraint)
{
    return QString::fromLatin1(sizeConstraintEnum().valueToKey(constraint));
}

// The constraint of a key; false for a key the enumeration does not hold.
bool sizeConstraintOf(const QString &key, QLayout::SizeConstraint *constraint)
{
    bool ok = false;
    // On an unknown key keyToValue returns -1 and clears ok. The output is then left untouched, so
    // a caller may read it after a true result and not otherwise.
    const int value = sizeConstraintEnum().keyToValue(key.toLatin1().constData(), &ok);
    if (ok)
        *constraint = static_cast<QLayout::SizeConstraint>(value);
    return ok;
}

// Null both when the list holds no margins for the target and when the property found is of
// another type; callers then keep the margins the layout already has.
QSharedPointer<ObjectLayoutMarginsProperty> marginsProperty(const ObjectPropertyList &list, const QString &target)
{
    return qSharedPointerObjectCast<ObjectLayoutMarginsProperty>(
        ObjectProperty::findInList(list, QStringLiteral("layoutMargins"), target));
}

// Maps class aliases to class names for the layouts a container can be turned into, leaving out
// the container's own alias. An alias that matches no row leaves nothing out, so the text passed
// in must equal the row byte for byte.
QMap<QString, QString> transformations(const char *skipAlias)
{
    QMap<QString, QString> result;
    // The names baseBoxLayout, baseFlowLayout and baseGridLayout are the strings the creators
    // further down are defined with, so a rename has to be made in both places.
    const char *const rows[][2] = {{"ЛинейныйКомпоновщик", "baseBoxLayout"},
                                   {"ТекучийКомпоновщик", "baseFlowLayout"},
                                   {"КомпоновщикПоСетке", "baseGridLayout"},
                                   {"ТабличныйКомпоновщик", "baseTableLayout"}};
    for (const auto &row : rows) {
        if (qstrcmp(row[0], skipAlias) != 0)
            result.insert(codecText(row[0]), QLatin1String(row[1]));
    }
    return result;
}

// Deletion is deferred to the event loop, so a frame still handling an event is not destroyed
// under its own handler. The pointer is cleared at once, which makes getWidget return null from
// here on and a second call harmless to the frame.
void releaseLater(QPointer<QFrame> &frame)
{
    if (frame)
        frame->deleteLater();
    frame = nullptr;
}

} // namespace

// ---- spacers -----------------------------------------------------------------------------------

BaseSpacer::BaseSpacer(const ObjectPropertyList &properties, const QString &_orientation)
    : orientation(_orientation)
{
    setObjectName(QStringLiteral("BaseSpacer"));
    frame = new QFrame();
    ObjectWidget::setProperties(properties);
    // The editor style is decided once, at construction: refreshWidget does not look at this
    // property again.
    const auto editor = findPropertyAs<ObjectQVariantProperty>(this->properties, QStringLiteral("openInTemplateEditor"));
    if (editor && editor->value.toBool() && styleHelper)
        styleHelper->setStyleSheet(frame, QStringLiteral("editorSpacerFrame"));
    // Runs after the properties are in place, so an orientation found in the list replaces the one
    // given to the constructor.
    refreshWidget();
}

BaseSpacer::~BaseSpacer()
{
    // In a destructor a virtual call does not reach derived classes, and the qualified name makes
    // that plain. If the frame was already released, releaseLater finds a null pointer and has
    // nothing to delete.
    BaseSpacer::destructWidget();
}

QString BaseSpacer::getObjectClassAlias() const
{
    return codecText("ЗаполнительПространства");
}

ObjectPropertyList BaseSpacer::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    // The current value comes from the member rather than from the frame, so it can still be
    // reported after the frame is gone.
    addValueProperty(this, list, "baseSpacerOrientation", orientation, "Ориентация", QStringLiteral("horizontal"),
                     getObjectClassAlias(), "list",
                     {choice("horizontal", "Горизонтальная"), choice("vertical", "Вертикальная")});
    return list;
}

QWidget *BaseSpacer::getWidget() const
{
    return frame.data();
}

// Takes the orientation from the properties if it is given there and keeps the present one
// otherwise. Any value other than "vertical" acts as horizontal.
void BaseSpacer::refreshWidget()
{
    ObjectWidget::refreshWidget();
    if (const auto property = widgetProperty(QStringLiteral("baseSpacerOrientation")))
        orientation = property->value.toString();
    if (frame) {
        const bool vertical = orientation == QLatin1String("vertical");
        // Both are dynamic properties of the frame, set as opposites, so a style sheet can select
        // on either one.
        frame->setProperty("vertical", vertical);
        frame->setProperty("horizontal", !vertical);
        // The spacer expands along its own direction and asks for no more than its minimum across
        // it; a vertical one therefore pushes its neighbours apart in height without widening the
        // column.
        if (vertical)
            frame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
        else
            frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    }
    refreshWidgetFinished();
}

void BaseSpacer::destructWidget()
{
    ObjectWidget::destructWidget();
    releaseLater(frame);
}

QVariant BaseSpacer::getValue(const QString &name, const QString &param) const
{
    if (name == QLatin1String("baseSpacerOrientation"))
        return orientation;
    return ObjectWidget::getValue(name, param);
}

// ---- box layout ----------------------------------------------------------------------------------

BaseBoxLayout::BaseBoxLayout(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseBoxLayout"));
    layoutFrame = new QFrame();
    layoutFrame->setObjectName(QStringLiteral("baseBoxLayoutFrame"));
    layoutFrame->setMinimumSize(20, 20);
    // The frame is a plain QFrame without a click signal, so its mouse presses are caught in
    // eventFilter and turned into clicked().
    layoutFrame->installEventFilter(this);
    boxLayout = new QBoxLayout(QBoxLayout::TopToBottom, layoutFrame);
    boxLayout->setSpacing(3);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    // Must name the same direction the layout was just created with, because the default alignment
    // differs between columns and rows.
    boxLayout->setAlignment(getDefaultAlignment(QBoxLayout::TopToBottom));
    boxLayout->setSizeConstraint(QLayout::SetDefaultConstraint);
    ObjectWidget::setProperties(properties);
    refreshWidget();
}

BaseBoxLayout::~BaseBoxLayout()
{
    BaseBoxLayout::destructWidget();
}

// An index outside 0 to 3 yields a text instead of reading past the table. getDirection does not
// know that text and would turn it into LeftToRight.
QString BaseBoxLayout::getDirectionName(int direction)
{
    if (direction < 0 || direction > 3)
        return QStringLiteral("Out of range");
    return QLatin1String(directionNames[direction][0]);
}

// The reverse of getDirectionName. An unknown or empty name gives LeftToRight, although the layout
// starts out as TopToBottom.
QBoxLayout::Direction BaseBoxLayout::getDirection(const QString &name)
{
    for (int i = 0; i < 4; ++i) {
        if (name == QLatin1String(directionNames[i][0]))
            return static_cast<QBoxLayout::Direction>(i);
    }
    return QBoxLayout::LeftToRight;
}

// Joins the two names into one set of flags: "AlignRight" with "AlignTop" gives AlignRight |
// AlignTop. A name missing from its table adds nothing, so two unknown names give an empty
// alignment.
Qt::Alignment BaseBoxLayout::getAlignment(const QString &horizontalName, const QString &verticalName)
{
    Qt::Alignment result;
    for (const NamedAlignment &entry : horizontalAlignments)
        if (horizontalName == QLatin1String(entry.name))
            result |= entry.flag;
    for (const NamedAlignment &entry : verticalAlignments)
        if (verticalName == QLatin1String(entry.name))
            result |= entry.flag;
    return result;
}

// Returns one name even if several horizontal flags are set, the first in the order tested:
// AlignLeft | AlignHCenter gives "AlignHCenter". Without a horizontal flag the result is a null
// string.
QString BaseBoxLayout::getHorizontalAlignmentName(Qt::Alignment alignment)
{
    for (Qt::AlignmentFlag flag : {Qt::AlignHCenter, Qt::AlignJustify, Qt::AlignLeft, Qt::AlignRight}) {
        if ((alignment & flag) == flag) {
            for (const NamedAlignment &entry : horizontalAlignments)
                if (entry.flag == flag)
                    return QLatin1String(entry.name);
        }
    }
    return QString();
}

// Works like its horizontal counterpart on the vertical flags, with AlignBaseline tested first and
// AlignVCenter last.
QString BaseBoxLayout::getVerticalAlignmentName(Qt::Alignment alignment)
{
    for (Qt::AlignmentFlag flag : {Qt::AlignBaseline, Qt::AlignBottom, Qt::AlignTop, Qt::AlignVCenter}) {
        if ((alignment & flag) == flag) {
            for (const NamedAlignment &entry : verticalAlignments)
                if (entry.flag == flag)
                    return QLatin1String(entry.name);
        }
    }
    return QString();
}

// Columns are centred across and packed to the top, rows are packed to the left and centred in
// height. Reading and applying properties both use this, so a missing alignment means the same
// thing in both.
Qt::Alignment BaseBoxLayout::getDefaultAlignment(QBoxLayout::Direction direction)
{
    if (direction == QBoxLayout::TopToBottom || direction == QBoxLayout::BottomToTop)
        return Qt::AlignHCenter | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Reports a press on a watched frame as clicked() and does not consume it: the base class still
// decides what happens to the event.
bool BaseBoxLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (qobject_cast<QFrame *>(watched) && event->type() == QEvent::MouseButtonPress) {
        // A handler of the click may delete the layout with its form.
        const QPointer<BaseBoxLayout> self(this);
        emit clicked();
        // Returning true stops the event here, since going on would call the base class on a
        // destroyed object.
        if (!self)
            return true;
    }
    return ObjectWidget::eventFilter(watched, event);
}

QString BaseBoxLayout::getObjectClassAlias() const
{
    return codecText("ЛинейныйКомпоновщик");
}

ObjectPropertyList BaseBoxLayout::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    return addLayoutProperties(list);
}

// Appends the layout's properties to the caller's list in place and also returns it. Values are
// read from the live layout; once that is gone, the starting values stand in, such as TopToBottom
// and a spacing of 3.
ObjectPropertyList BaseBoxLayout::addLayoutProperties(ObjectPropertyList &objectProperties) const
{
    const QString group = getObjectClassAlias();
    QStringList directions;
    for (const auto &row : directionNames)
        directions << choice(row[0], row[1]);
    const QBoxLayout::Direction direction = boxLayout ? boxLayout->direction() : QBoxLayout::TopToBottom;
    const Qt::Alignment alignment = boxLayout ? boxLayout->alignment() : getDefaultAlignment(direction);
    // The alignment defaults follow the current direction, so a row reports AlignLeft and
    // AlignVCenter as its defaults while a column reports AlignHCenter and AlignTop.
    const Qt::Alignment defaults = getDefaultAlignment(direction);
    addValueProperty(this, objectProperties, "direction", getDirectionName(direction), "Направление",
                     QStringLiteral("TopToBottom"), group, "list", directions);
    addValueProperty(this, objectProperties, "layoutSpacing", boxLayout ? boxLayout->spacing() : 3, "Интервал", 3,
                     group, "integer");
    addValueProperty(this, objectProperties, "layoutFrameObjectName",
                     layoutFrame ? layoutFrame->objectName() : QString(), "Имя фрейма компоновщика",
                     QStringLiteral("baseBoxLayoutFrame"), group, "string");
    ObjectLayoutMarginsProperty::addOrEditProperty(this, objectProperties, QStringLiteral("layoutMargins"),
                                                   boxLayout ? boxLayout->contentsMargins() : QMargins(), group,
                                                   true);
    addValueProperty(this, objectProperties, "autoSizing", autoSizing, "Авторазмер дочерних компонент", false, group,
                     "bool");
    QStringList horizontal;
    for (const NamedAlignment &entry : horizontalAlignments)
        horizontal << choice(entry.name, entry.caption);
    QStringList vertical;
    for (const NamedAlignment &entry : verticalAlignments)
        vertical << choice(entry.name, entry.caption);
    addValueProperty(this, objectProperties, "horizontalAlignment", getHorizontalAlignmentName(alignment),
                     "Горизонтальное выравнивание", getHorizontalAlignmentName(defaults), group, "list", horizontal);
    addValueProperty(this, objectProperties, "verticalAlignment", getVerticalAlignmentName(alignment),
                     "Вертикальное выравнивание", getVerticalAlignmentName(defaults), group, "list", vertical);
    QStringList constraints;
    for (const auto &row : sizeConstraints)
        constraints << choice(row[0], row[1]);
    addValueProperty(this, objectProperties, "sizeConstraint",
                     sizeConstraintKey(boxLayout ? boxLayout->sizeConstraint() : QLayout::SetDefaultConstraint),
                     "Ограничение размеров", QStringLiteral("SetDefaultConstraint"), group, "list", constraints);
    return objectProperties;
}

// Merges the layout properties of a list into the stored ones without replacing the others.
// Entries count only if they are found for this object's name. Merged values reach the layout at
// the next refreshWidget; the size constraint is set on the layout right here.
void BaseBoxLayout::setLayoutProperties(const ObjectPropertyList &_properties)
{
    const QString target = getObjectName();
    for (const char *name : {"direction", "layoutSpacing", "layoutMargins", "autoSizing", "layoutFrameObjectName",
                             "horizontalAlignment", "verticalAlignment"}) {
        const QString key = QLatin1String(name);
        const ObjectPropertyPointer given = ObjectProperty::findInList(_properties, key, target);
        if (!given)
            continue;
        const ObjectPropertyPointer stored = ObjectProperty::findInList(properties, key, target);
        // The property object itself is appended, not a copy, so from now on the stored list and
        // the caller's list share it.
        if (!stored) {
            properties.append(given);
            continue;
        }
        // Both lists may already share the object, and then there is nothing to copy.
        if (stored == given)
            continue;
        // Margins have a property class of their own and cannot be copied through the variant
        // value as the rest are. In both branches a mismatch of types leaves the stored value as
        // it was.
        if (key == QLatin1String("layoutMargins")) {
            const auto from = qSharedPointerObjectCast<ObjectLayoutMarginsProperty>(given);
            const auto to = qSharedPointerObjectCast<ObjectLayoutMarginsProperty>(stored);
            if (from && to)
                to->setMargins(from->getMargins());
        } else {
            // The value is copied into the existing object instead of swapping the pointer, so
            // other holders of the stored property see the change too.
            const auto from = qSharedPointerObjectCast<ObjectQVariantProperty>(given);
            const auto to = qSharedPointerObjectCast<ObjectQVariantProperty>(stored);
            if (from && to)
                to->value = from->value;
        }
    }
    const auto constraint = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(_properties, QStringLiteral("sizeConstraint"), target));
    // Left uninitialised on purpose of the check below: it is read only after sizeConstraintOf has
    // filled it.
    QLayout::SizeConstraint value;
    if (constraint && boxLayout && sizeConstraintOf(constraint->value.toString(), &value))
        boxLayout->setSizeConstraint(value);
}

QWidget *BaseBoxLayout::getWidget() const
{
    return layoutFrame.data();
}

QLayout *BaseBoxLayout::getLayout() const
{
    return boxLayout.data();
}

// Applies the stored properties to the layout. A property that is absent leaves the current
// setting alone, except for the alignment, which falls back to the default of the direction.
void BaseBoxLayout::refreshWidget()
{
    ObjectWidget::refreshWidget();
    // refreshWidgetFinished is called on this early exit as well, so a refresh ends the same way
    // with or without a layout.
    if (!boxLayout) {
        refreshWidgetFinished();
        return;
    }
    // The direction has to be set before the alignment defaults are worked out below, as they are
    // taken from the layout's current direction.
    if (const auto property = widgetProperty(QStringLiteral("direction")))
        boxLayout->setDirection(getDirection(property->value.toString()));
    if (const auto property = widgetProperty(QStringLiteral("layoutSpacing")))
        boxLayout->setSpacing(property->value.toInt());
    if (const auto margins = marginsProperty(properties, getObjectName()))
        boxLayout->setContentsMargins(margins->getMargins());
    if (const auto property = widgetProperty(QStringLiteral("autoSizing")))
        autoSizing = property->value.toBool();
    if (const auto property = widgetProperty(QStringLiteral("layoutFrameObjectName")))
        layoutFrame->setObjectName(property->value.toString());
    const Qt::Alignment defaults = getDefaultAlignment(boxLayout->direction());
    const auto vertical = widgetProperty(QStringLiteral("verticalAlignment"));
    const auto horizontal = widgetProperty(QStringLiteral("horizontalAlignment"));
    // Each half falls back separately: in a TopToBottom layout with just horizontalAlignment set
    // to "AlignRight", the result is AlignRight | AlignTop.
    const QString verticalName = vertical ? vertical->value.toString() : getVerticalAlignmentName(defaults);
    const QString horizontalName = horizontal ? horizontal->value.toString() : getHorizontalAlignmentName(defaults);
    boxLayout->setAlignment(getAlignment(horizontalName, verticalName));
    QLayout::SizeConstraint constraint;
    if (const auto property = widgetProperty(QStringLiteral("sizeConstraint"))) {
        // An unknown key leaves the layout's present constraint in force.
        if (sizeConstraintOf(property->value.toString(), &constraint))
            boxLayout->setSizeConstraint(constraint);
    }
    refreshWidgetFinished();
}

void BaseBoxLayout::destructWidget()
{
    ObjectWidget::destructWidget();
    releaseLater(layoutFrame);
}

// Overridden with an empty body, so a change of focus alters nothing on the frame and the base
// class version does not run.
void BaseBoxLayout::showFocus(bool haveFocus, ObjectWidget *previousFocusObjectWidget)
{
    Q_UNUSED(haveFocus)
    Q_UNUSED(previousFocusObjectWidget)
}

// The widgets are taken out of the layout while the children can still be listed; after the base
// call that list can no longer be relied on. removeWidget does not delete a widget, it just ends
// the layout's management of it.
void BaseBoxLayout::clearChildObjects()
{
    if (boxLayout) {
        for (const ObjectWidgetPointer &child : getChildObjectWidgets()) {
            if (child && child->getWidget())
                boxLayout->removeWidget(child->getWidget());
        }
    }
    ObjectBase::clearChildObjects();
}

void BaseBoxLayout::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    ObjectWidget::addChildWidget(childWidget, childObjectWidget);
    // A spacer gets stretch 1 and other children 0, so spare room goes to the spacers first. Two
    // spacers in one layout share it equally, as far as their size limits allow.
    if (boxLayout && childWidget)
        boxLayout->addWidget(childWidget, qobject_cast<BaseSpacer *>(childObjectWidget) ? 1 : 0);
}

// Sets the child's parent itself instead of going through ObjectWidget::addChildWidget. QBoxLayout
// appends the widget when the index is negative. The stretch rule matches addChildWidget, so a
// spacer behaves alike whichever way it came in.
void BaseBoxLayout::insertChildWidget(int index, QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    if (childObjectWidget)
        childObjectWidget->setParentWidget(getWidgetForChilds());
    if (boxLayout && childWidget)
        boxLayout->insertWidget(index, childWidget, qobject_cast<BaseSpacer *>(childObjectWidget) ? 1 : 0);
}

bool BaseBoxLayout::isCanAddChild() const
{
    return true;
}

QMap<QString, QString> BaseBoxLayout::getTransformationClasses() const
{
    return transformations("ЛинейныйКомпоновщик");
}

// Animates the frame from its current geometry to the new size with the top left corner held in
// place. It returns at once; the size changes step by step as the event loop runs.
void BaseBoxLayout::resizeLayoutFrame(int width, int height)
{
    if (!layoutFrame)
        return;
    auto *animation = new QPropertyAnimation(layoutFrame.data(), "geometry");
    connect(animation, &QPropertyAnimation::valueChanged, this, &BaseBoxLayout::onValueChanged);
    const QRect start = layoutFrame->geometry();
    animation->setStartValue(start);
    animation->setEndValue(QRect(start.topLeft(), QSize(width, height)));
    // The animation has no parent, so this policy is what frees it once it stops.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Pins the width to the animated value by making minimum and maximum equal, so that a surrounding
// layout cannot pull it back between steps. Going from 200 to 300, a step at 250 sets both limits
// to 250, and the frame is left fixed at 300. The height limits are not touched.
void BaseBoxLayout::onValueChanged(const QVariant &value)
{
    if (!layoutFrame)
        return;
    const int width = value.toRect().width();
    layoutFrame->setMaximumWidth(width);
    layoutFrame->setMinimumWidth(width);
}

// Packs position, size and size limits into a map with string keys. Without a frame the map is
// empty, so a reader must expect missing keys. The position is relative to the frame's parent
// widget.
QVariant BaseBoxLayout::getFrameRect() const
{
    QVariantMap result;
    if (!layoutFrame)
        return result;
    result.insert(QStringLiteral("x"), layoutFrame->x());
    result.insert(QStringLiteral("y"), layoutFrame->y());
    result.insert(QStringLiteral("width"), layoutFrame->width());
    result.insert(QStringLiteral("height"), layoutFrame->height());
    result.insert(QStringLiteral("minimumWidth"), layoutFrame->minimumWidth());
    result.insert(QStringLiteral("minimumHeight"), layoutFrame->minimumHeight());
    result.insert(QStringLiteral("maximumWidth"), layoutFrame->maximumWidth());
    result.insert(QStringLiteral("maximumHeight"), layoutFrame->maximumHeight());
    return result;
}

// Stores the item's "text" as a dynamic property that a style sheet can select on. An item that is
// not a map, or has no such key, results in an empty text.
void BaseBoxLayout::setSelectedItemProperty(const QVariant &item)
{
    if (!layoutFrame)
        return;
    layoutFrame->setProperty("selectedItem", item.toMap().value(QStringLiteral("text")).toString());
    // Qt does not re-evaluate property selectors when a dynamic property changes, so the style has
    // to be refreshed explicitly.
    if (styleHelper)
        styleHelper->refreshStyleSheet(layoutFrame);
}

// Counts layout items, spacers included, since a BaseSpacer is added as an ordinary widget. Valid
// indexes for widgetAt run from 0 to this count minus one.
int BaseBoxLayout::itemsCount() const
{
    return boxLayout ? boxLayout->count() : 0;
}

// Null for an index out of range, and also for an item that holds no widget, such as a nested
// layout.
QWidget *BaseBoxLayout::widgetAt(int idx) const
{
    if (!boxLayout || idx < 0 || idx >= boxLayout->count())
        return nullptr;
    QLayoutItem *item = boxLayout->itemAt(idx);
    return item ? item->widget() : nullptr;
}

// ---- flow layout ---------------------------------------------------------------------------------

BaseFlowLayout::BaseFlowLayout(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseFlowLayout"));
    frame = new QFrame();
    frame->setMinimumSize(20, 20);
    flowLayout = new FlowLayout(frame, -1, -1, -1, 0);
    flowLayout->setContentsMargins(0, 0, 0, 0);
    ObjectWidget::setProperties(properties);
}

BaseFlowLayout::~BaseFlowLayout()
{
    BaseFlowLayout::destructWidget();
}

QString BaseFlowLayout::getObjectClassAlias() const
{
    return codecText("ТекучийКомпоновщик");
}

ObjectPropertyList BaseFlowLayout::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    // In this container layoutSpacing stands for the horizontal spacing alone, both here and in
    // refreshWidget.
    addValueProperty(this, list, "layoutSpacing", flowLayout ? flowLayout->horizontalSpacing() : 0, "Интервал", 0,
                     group, "integer");
    addValueProperty(this, list, "fieldFrameMaxWidth", 0, "Максимальная ширина колонки", 0, group, "integer");
    ObjectLayoutMarginsProperty::addOrEditProperty(this, list, QStringLiteral("layoutMargins"),
                                                   flowLayout ? flowLayout->contentsMargins() : QMargins(), group,
                                                   true);
    return list;
}

// Absent properties leave the flow layout's present settings alone, and the end of the refresh is
// reported even when the layout no longer exists.
void BaseFlowLayout::refreshWidget()
{
    ObjectWidget::refreshWidget();
    if (flowLayout) {
        if (const auto margins = marginsProperty(properties, getObjectName()))
            flowLayout->setContentsMargins(margins->getMargins());
        if (const auto property = widgetProperty(QStringLiteral("layoutSpacing")))
            flowLayout->setHorizontalSpacing(property->value.toInt());
        if (const auto property = widgetProperty(QStringLiteral("fieldFrameMaxWidth")))
            flowLayout->setMaxColumnWidth(property->value.toInt());
    }
    refreshWidgetFinished();
}

QWidget *BaseFlowLayout::getWidget() const
{
    return frame.data();
}

QLayout *BaseFlowLayout::getLayout() const
{
    return flowLayout.data();
}

void BaseFlowLayout::destructWidget()
{
    // The base class is torn down while the frame pointer is still set, and releaseLater clears it
    // afterwards.
    ObjectWidget::destructWidget();
    releaseLater(frame);
}

void BaseFlowLayout::showFocus(bool haveFocus, ObjectWidget *previousFocusObjectWidget)
{
    Q_UNUSED(haveFocus)
    Q_UNUSED(previousFocusObjectWidget)
}

void BaseFlowLayout::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    ObjectWidget::addChildWidget(childWidget, childObjectWidget);
    if (flowLayout && childWidget)
        flowLayout->addWidget(childWidget);
}

// Does not pass through ObjectWidget::addChildWidget, so the child's parent is set here before its
// widget enters the layout. A child object without a widget is still given its parent.
void BaseFlowLayout::insertChildWidget(int index, QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    if (childObjectWidget)
        childObjectWidget->setParentWidget(getWidgetForChilds());
    if (flowLayout && childWidget)
        flowLayout->insertWidget(index, childWidget);
}

bool BaseFlowLayout::isCanAddChild() const
{
    return true;
}

QMap<QString, QString> BaseFlowLayout::getTransformationClasses() const
{
    return transformations("ТекучийКомпоновщик");
}

// ---- grid layout ---------------------------------------------------------------------------------

BaseGridLayout::BaseGridLayout(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseGridLayout"));
    frame = new QFrame();
    frame->setMinimumSize(20, 20);
    gridLayout = new QGridLayout(frame);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(3);
    ObjectWidget::setProperties(properties);
}

BaseGridLayout::~BaseGridLayout()
{
    BaseGridLayout::destructWidget();
}

QString BaseGridLayout::getObjectClassAlias() const
{
    return codecText("КомпоновщикПоСетке");
}

ObjectPropertyList BaseGridLayout::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    ObjectLayoutMarginsProperty::addOrEditProperty(this, list, QStringLiteral("layoutMargins"),
                                                   gridLayout ? gridLayout->contentsMargins() : QMargins(), group,
                                                   true);
    // QGridLayout::spacing() returns -1 when the horizontal and vertical spacing differ, so with 5
    // and 8 this property reads -1 and the two that follow carry the real values.
    addValueProperty(this, list, "layoutSpacing", gridLayout ? gridLayout->spacing() : 3, "Интервал", 3, group,
                     "integer");
    addValueProperty(this, list, "layoutHSpacing", gridLayout ? gridLayout->horizontalSpacing() : 0,
                     "Горизонтальный интервал", 0, group, "integer");
    addValueProperty(this, list, "layoutVSpacing", gridLayout ? gridLayout->verticalSpacing() : 0,
                     "Вертикальный интервал", 0, group, "integer");
    return list;
}

QWidget *BaseGridLayout::getWidget() const
{
    return frame.data();
}

QLayout *BaseGridLayout::getLayout() const
{
    return gridLayout.data();
}

void BaseGridLayout::refreshWidget()
{
    ObjectWidget::refreshWidget();
    if (gridLayout) {
        if (const auto margins = marginsProperty(properties, getObjectName()))
            gridLayout->setContentsMargins(margins->getMargins());
        // setSpacing overwrites both directions, so it must come before the two specific spacings.
        // With a spacing of 3 and a horizontal spacing of 10 alone, the grid ends up with 10
        // across and 3 down; in the reverse order the 10 would be lost.
        if (const auto property = widgetProperty(QStringLiteral("layoutSpacing")))
            gridLayout->setSpacing(property->value.toInt());
        if (const auto property = widgetProperty(QStringLiteral("layoutHSpacing")))
            gridLayout->setHorizontalSpacing(property->value.toInt());
        if (const auto property = widgetProperty(QStringLiteral("layoutVSpacing")))
            gridLayout->setVerticalSpacing(property->value.toInt());
    }
    refreshWidgetFinished();
}

void BaseGridLayout::destructWidget()
{
    ObjectWidget::destructWidget();
    releaseLater(frame);
}

void BaseGridLayout::showFocus(bool haveFocus, ObjectWidget *previousFocusObjectWidget)
{
    Q_UNUSED(haveFocus)
    Q_UNUSED(previousFocusObjectWidget)
}

// Places a child in the cell named by its layoutPosition. A child without one gets a cell worked
// out from the number of items and has it written into its properties; one whose cell does not fit
// gets a substitute that is used for this placement alone.
void BaseGridLayout::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    ObjectWidget::addChildWidget(childWidget, childObjectWidget);
    if (childObjectWidget && gridLayout && childWidget) {
        // Only a position meant for every object counts, not one aimed at names.
        auto position = qSharedPointerObjectCast<ObjectLayoutPositionProperty>(ObjectProperty::findInList(
            childObjectWidget->getAllProperties(), QStringLiteral("layoutPosition"), QString()));
        if (position && !position->targetNames.isEmpty())
            position.reset();
        // A cell the grid cannot hold goes to the next free cell; the child
        // keeps its own position text.
        const bool outside = position && !position->fitsGrid();
        if (outside) {
            ZV_LOG(Log::ErrorMessages) << "BaseGridLayout::Cell outside the grid" << position->getPosition()
                                       << childObjectWidget->getObjectName();
            const int items = gridLayout->count();
            // Cells are counted row by row, one per item: with 5 items in 2 columns the child goes
            // to row 2, column 1. The lower bound of 1 keeps the division below from dividing by
            // zero.
            const int columns = qMax(1, gridLayout->columnCount());
            position.reset(new ObjectLayoutPositionProperty(QStringLiteral("layoutPosition"), items / columns,
                                                            items % columns, 1, 1));
        }
        if (!position) {
            // The child is not in the grid yet; an empty grid counts one column.
            const int items = gridLayout->count();
            const int columns = qMax(1, gridLayout->columnCount());
            // The text holds row, column, row span and column span in that order. In a grid of one
            // column, 3 items give "[3, 0, 1, 1]", so children without positions stack downwards.
            position.reset(new ObjectLayoutPositionProperty(
                QStringLiteral("layoutPosition"),
                QStringLiteral("[%1, %2, %3, %4]").arg(items / columns).arg(items % columns).arg(1).arg(1)));
            // The new position is added to the child's full property list and the whole list is
            // set again, so the child keeps its cell as a property of its own.
            ObjectPropertyList childProperties = childObjectWidget->getProperties();
            childProperties.append(position);
            childObjectWidget->setProperties(childProperties);
        }
        // The position cannot be null here: it was given, replaced by a substitute, or just
        // created.
        gridLayout->addWidget(childWidget, position->getRow(), position->getCol(), position->getRowSpan(),
                              position->getColSpan());
    }
    // Adding a child may have created rows or columns, and new ones start with stretch 0, so the
    // factors are set again for the whole grid.
    updateStretch(1);
}

bool BaseGridLayout::isCanAddChild() const
{
    return true;
}

QMap<QString, QString> BaseGridLayout::getTransformationClasses() const
{
    return transformations("КомпоновщикПоСетке");
}

// Gives rows and columns the same factor so that they share spare room evenly. It covers those
// that exist at the time of the call; later ones need another call.
void BaseGridLayout::updateStretch(int stretch)
{
    if (!gridLayout)
        return;
    for (int row = 0; row < gridLayout->rowCount(); ++row)
        gridLayout->setRowStretch(row, stretch);
    for (int column = 0; column < gridLayout->columnCount(); ++column)
        gridLayout->setColumnStretch(column, stretch);
}

// Rebuilds the grid with the same items in the same cells. A QGridLayout does not lower its row
// and column counts when items leave, so a new layout is the way to drop empty trailing rows and
// columns.
void BaseGridLayout::invalidateLayout()
{
    if (!frame || !gridLayout)
        return;
    auto *fresh = new QGridLayout();
    while (gridLayout->count() > 0) {
        int row = 0;
        int column = 0;
        int rowSpan = 1;
        int columnSpan = 1;
        // The position must be read before takeAt, which removes the item together with its cell.
        // Index 0 is used throughout because the remaining items move up after each removal.
        gridLayout->getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
        QLayoutItem *item = gridLayout->takeAt(0);
        fresh->addItem(item, row, column, rowSpan, columnSpan);
    }
    // The old layout has to go first, because QWidget::setLayout refuses a new one while another
    // is installed. The items were moved out above, so deleting it leaves the widgets alone.
    delete gridLayout.data();
    frame->setLayout(fresh);
    gridLayout = fresh;
    // The new layout starts with the constructor's margins and spacing, not the values from the
    // properties; those are applied by refreshWidget.
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(3);
    updateStretch(1);
    frame->update();
}

// ---- creators ------------------------------------------------------------------------------------

ZV_DEFINE_CONTAINER_CREATOR(BaseBoxLayoutCreator, "baseBoxLayout", "Линейный компоновщик",
                            "components/components_base_box_layout", "Слои", new BaseBoxLayout(properties))
ZV_DEFINE_CONTAINER_CREATOR(BaseFlowLayoutCreator, "baseFlowLayout", "Текучий компоновщик",
                            "components/components_base_flow_layout", "Слои", new BaseFlowLayout(properties))
ZV_DEFINE_CONTAINER_CREATOR(BaseGridLayoutCreator, "baseGridLayout", "Компоновщик по сетке",
                            "components/components_base_grid_layout", "Слои", new BaseGridLayout(properties))
ZV_DEFINE_CONTAINER_CREATOR(HorizontalSpacerCreator, "horizontalSpacer", "Горизонтальная распорка",
                            "components/components_base_spacer_horizontal", "Пружинки",
                            new BaseSpacer(properties, QStringLiteral("horizontal")))
ZV_DEFINE_CONTAINER_CREATOR(VerticalSpacerCreator, "verticalSpacer", "Вертикальная распорка",
                            "components/components_base_spacer_vertical", "Пружинки",
                            new BaseSpacer(properties, QStringLiteral("vertical")))

namespace {
// These objects are constructed during static initialisation, and no function here refers to them,
// so their whole effect lies in their constructors. They receive a pointer to a factory function,
// not a finished creator.
const CreatorPlace boxPlace(true, 12, &makeCreator<BaseBoxLayoutCreator>);
const CreatorPlace gridPlace(true, 13, &makeCreator<BaseGridLayoutCreator>);
const CreatorPlace horizontalSpacerPlace(true, 14, &makeCreator<HorizontalSpacerCreator>);
const CreatorPlace verticalSpacerPlace(true, 15, &makeCreator<VerticalSpacerCreator>);
const CreatorPlace flowPlace(false, 5, &makeCreator<BaseFlowLayoutCreator>);
} // namespace
