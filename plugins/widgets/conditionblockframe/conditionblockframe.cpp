/*
 * Builds a framed block for one operator: a vertical layout holding a header made from an object
 * template, plus the child widgets added below the same frame. Settings flow from the property
 * list through refreshWidget into members, and buildHeader then applies them to a freshly created
 * header, so a member has to be set before that call. getProperties writes the operator settings
 * back into a list. Child objects whose class is listed as allowed are tracked in childElements,
 * which the deletion slots and getChildObjectWidgets share. Deletion and drag and drop are
 * announced through signals, and the block leaves acting on them to whoever is connected.
 */
#include "conditionblockframe.h"

#include "objectbasetemplate.h"
#include "objecthelper.h"
#include "objectguihelper/objectguihelper.h"

#include <QBoxLayout>
#include <QFrame>

namespace {

// These strings are the lookup keys for reading, exporting and querying the settings, so their
// spelling has to stay as it is for existing property lists to be found.
const QString operatorNameKey = QStringLiteral("operatorName");
const QString operatorCaptionKey = QStringLiteral("operatorCaption");
const QString childClassesKey = QStringLiteral("operatorChildElementClasses");
const QString deletableKey = QStringLiteral("operatorIsDeleteable");
const QString movableKey = QStringLiteral("operatorIsMoveable");
const QString acceptsDropsKey = QStringLiteral("operatorAcceptableDrops");
// Read in refreshWidget but not written by getProperties.
const QString quickFiltersKey = QStringLiteral("filterEditorFrameQuickFiltersMode");

ObjectPropertyPointer findOwnProperty(const ObjectPropertyList &list, const QString &name, const QString &objectName)
{
    if (objectHelper)
        return objectHelper->findProperty(list, name, objectName);
    return ObjectProperty::findInList(list, name, objectName);
}

// The value of a value property of the list, or an invalid value.
QVariant ownValue(const ObjectPropertyList &list, const QString &name, const QString &objectName, bool *found)
{
    // The cast gives null for a property of another type as well as for a missing one, so both
    // count as not found and the caller keeps its current value.
    const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(findOwnProperty(list, name, objectName));
    *found = !property.isNull();
    return property ? property->value : QVariant();
}

} // namespace

// The frame and its layout are created before the properties are set, because addChildWidget
// returns without doing anything when either is missing. The frame starts without a parent, and
// destructWidget is what deletes it.
ConditionBlockFrame::ConditionBlockFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("ConditionBlockFrame"));
    frameWidget = new QFrame();
    frameWidget->setObjectName(QStringLiteral("FrameOfConditionBlockFrame"));
    frameLayout = new QBoxLayout(QBoxLayout::TopToBottom);
    frameLayout->setObjectName(QStringLiteral("FrameOfConditionBlockFrameLayout"));
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    frameWidget->setLayout(frameLayout);
    frameWidget->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    ObjectWidget::setProperties(properties);
}

ConditionBlockFrame::~ConditionBlockFrame()
{
    // The qualified call fixes which version runs during destruction. It may follow an earlier
    // explicit call, since destructWidget leaves its pointers null.
    ConditionBlockFrame::destructWidget();
}

// Handles drag events of the block's own frame and hands the rest to the base class. The frame
// gets such events from Qt while it accepts drops, which buildHeader switches on or off.
bool ConditionBlockFrame::eventFilter(QObject *obj, QEvent *event)
{
    if (!obj || !event || obj != frameWidget.data())
        return ObjectWidget::eventFilter(obj, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop: {
        const auto subscription = eventFilterTypes.constFind(obj);
        if (subscription == eventFilterTypes.cend())
            return ObjectWidget::eventFilter(obj, event);
        // An empty subscription means that each of the four drag events is signalled. With a
        // subscription holding just Drop, a DragMove emits nothing.
        if (subscription.value().isEmpty() || subscription.value().contains(event->type()))
            emit eventFiltered(obj, event);
        // Returning true stops the event here even when no signal was emitted, so the frame's own
        // handlers do not see it.
        return true;
    }
    default:
        return ObjectWidget::eventFilter(obj, event);
    }
}

// The match is exact and case-sensitive. Null gives false, which lets callers pass an absent
// object without a check of their own.
bool ConditionBlockFrame::isChildElementClass(const ObjectWidget *object) const
{
    return object && childElementClasses.contains(object->getObjectClass(), Qt::CaseSensitive);
}

ObjectPropertyList ConditionBlockFrame::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    ObjectQVariantProperty::addOrEditProperty(this, list, operatorNameKey, operatorName,
                                              QStringLiteral("Наименование оператора"), QString(), group,
                                              QStringLiteral("string"), QStringList(), false);
    ObjectQVariantProperty::addOrEditProperty(this, list, operatorCaptionKey, operatorCaption,
                                              QStringLiteral("Название оператора"), QString(), group,
                                              QStringLiteral("string"), QStringList(), false);
    // The class list travels as one comma-separated string, so classes \"a\" and \"b\" become
    // \"a,b\", and refreshWidget splits it again. A class name must therefore not contain a comma.
    ObjectQVariantProperty::addOrEditProperty(this, list, childClassesKey, childElementClasses.join(QLatin1Char(',')),
                                              QStringLiteral("Список классов возможных дочерних элементов"),
                                              QStringList(), group, QStringLiteral("string"), QStringList(), false);
    ObjectQVariantProperty::addOrEditProperty(this, list, deletableKey, deletable, QStringLiteral("Удаляемый"), true,
                                              group, QStringLiteral("bool"), QStringList(), false);
    ObjectQVariantProperty::addOrEditProperty(this, list, movableKey, movable, QStringLiteral("Перемещаемый"), true,
                                              group, QStringLiteral("bool"), QStringList(), false);
    ObjectQVariantProperty::addOrEditProperty(this, list, acceptsDropsKey, acceptsDrops,
                                              QStringLiteral("Возможность принятия дочернего элемента"), true, group,
                                              QStringLiteral("bool"), QStringList(), false);
    return list;
}

QList<ObjectWidgetPointer> ConditionBlockFrame::getChildObjectWidgets() const
{
    return ObjectWidget::getChildObjectWidgets() + childElements;
}

QWidget *ConditionBlockFrame::getWidget() const
{
    return frameWidget.data();
}

// Takes either a bare widget or an object with a widget. A bare widget wins: it is put at the end
// of the layout and the method returns, so nothing is recorded in childElements.
void ConditionBlockFrame::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    if (!frameWidget || !frameLayout)
        return;
    if (childWidget) {
        childWidget->setParent(frameWidget);
        frameLayout->addWidget(childWidget);
        return;
    }
    if (!childObjectWidget)
        return;
    if (QWidget *widget = childObjectWidget->getWidget()) {
        widget->setParent(frameWidget);
        frameLayout->addWidget(widget);
    }
    // Reached even if the object has no widget, so such a child is tracked without taking a place
    // in the layout. An object of an unlisted class is shown but not tracked.
    if (isChildElementClass(childObjectWidget))
        childElements.append(childObjectWidget);
}

void ConditionBlockFrame::insertChildWidget(int index, QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    ObjectWidget::insertChildWidget(index, childWidget, childObjectWidget);
    if (isChildElementClass(childObjectWidget))
        childElements.append(childObjectWidget);
}

// Copies the settings from the property list into the members. A property that is absent leaves
// its member alone, while one that is present with an empty or false value overwrites it; that is
// why the found flag is tested and not the value.
void ConditionBlockFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
    const QString name = getObjectName();
    bool found = false;
    QVariant value = ownValue(properties, operatorNameKey, name, &found);
    if (found)
        operatorName = value.toString();
    value = ownValue(properties, operatorCaptionKey, name, &found);
    if (found)
        operatorCaption = value.toString();
    value = ownValue(properties, childClassesKey, name, &found);
    // Parts are not trimmed: \"a, b\" gives \"a\" and \" b\", and the second does not match class
    // \"b\". An empty string gives a list with one empty entry, not an empty list.
    if (found)
        childElementClasses = value.toString().split(QLatin1Char(','));
    value = ownValue(properties, deletableKey, name, &found);
    if (found)
        deletable = value.toBool();
    value = ownValue(properties, movableKey, name, &found);
    if (found)
        movable = value.toBool();
    value = ownValue(properties, acceptsDropsKey, name, &found);
    if (found)
        acceptsDrops = value.toBool();
    value = ownValue(properties, quickFiltersKey, name, &found);
    if (found)
        quickFiltersMode = value.toBool();
    // Has to come last, because the header is built from the caption, the flags and the quick
    // filter mode read above.
    buildHeader();
}

// Replaces the header with a new one, so it can run on each refresh. The pointers to parts of the
// old header are dropped together with it, and they stay null if the new header cannot be created
// or lacks those parts.
void ConditionBlockFrame::buildHeader()
{
    if (header) {
        delete header.data();
        captionFrame.clear();
        deleteButton.clear();
        dragPillow.clear();
    }
    auto *headerTemplate = new ObjectBaseTemplate();
    headerTemplate->setObjectType(QStringLiteral("widget"));
    headerTemplate->setObjectClass(QStringLiteral("conditionBlockFrameTemplate"));
    headerTemplate->setObjectName(QStringLiteral("Оператор"));
    ObjectPropertyList headerProperties;
    if (quickFiltersMode) {
        auto minimumHeight = ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("minimumHeight"), 0));
        // Limits the zero minimum height to the named object, so other objects in the header are
        // not addressed by it.
        minimumHeight->targetNames = QStringList{QStringLiteral("ФреймОператора")};
        headerProperties.append(minimumHeight);
    }
    ObjectWidget *created = ObjectWidgetCreator::createObjectWidget(headerTemplate, headerProperties, nullptr,
                                                                    nullptr, true);
    if (!created) {
        // Without a created header the template tree has no further use here, so it is deleted
        // before leaving.
        ObjectBaseTemplate::deleteTree(headerTemplate);
        return;
    }
    header = created;
    header->refreshWidget();
    if (QWidget *headerWidget = header->getWidget()) {
        headerWidget->setObjectName(QStringLiteral("operatorTitle"));
        // Passing no object keeps the header out of childElements, so it is not reported as a
        // child of the operator.
        addChildWidget(headerWidget, nullptr);
    }
    // Forwards changes in the header as changes of the block. The connection ends when the header
    // is deleted, so rebuilding does not pile up duplicates.
    connect(header.data(), &ObjectWidget::dataChanged, this, &ObjectWidget::dataChanged);
    // Without the helper the header is still shown, but its button, caption and drag handle are
    // not looked up and the settings for them are not applied.
    if (objectGuiHelper) {
        deleteButton = objectGuiHelper->getObjectWidgetByName(header, QStringLiteral("baseToolButton"),
                                                              QStringLiteral("КнопкаУдаленияОператора"));
        // The connection is made by signature text and resolved at run time, so renaming the slot
        // would still compile and then fail to connect.
        if (deleteButton) {
            // The header's own call handler in the component would do the
            // same; the block keeps it to itself.
            connect(deleteButton.data(), SIGNAL(clicked()), this, SLOT(on_deleteOperatorButton_clicked()),
                    Qt::UniqueConnection);
            deleteButton->setVisible(deletable);
        }
        dragPillow = objectGuiHelper->getObjectWidgetByName(header, QStringLiteral("baseLabel"),
                                                            QStringLiteral("ПодушкаПеремещенияОператора"));
        if (dragPillow) {
            dragPillow->setValue(QStringLiteral("baseLabelLabelObjectName"), QString(), QStringLiteral("pillowLabel"));
            dragPillow->setVisible(movable);
        }
        captionFrame = objectGuiHelper->getObjectWidgetByName(header, QStringLiteral("baseFieldEditFrame"),
                                                              QStringLiteral("ПодписьОператора"));
        if (captionFrame)
            captionFrame->setValue(QStringLiteral("fieldFrameCaption"), QString(), operatorCaption);
        if (ObjectWidget *mainLayout = objectGuiHelper->getObjectWidgetByName(
                header, QStringLiteral("baseBoxLayout"), QStringLiteral("ГлавныйКомпановщикОператора")))
            mainLayout->setVisible(!quickFiltersMode);
    }
    if (frameWidget)
        frameWidget->setAcceptDrops(acceptsDrops);
}

// Each pointer is cleared after its object is deleted, so a second call finds nothing to do.
// Deleting the layout leaves the widgets it arranged alive; those still parented to the frame go
// with the frame.
void ConditionBlockFrame::destructWidget()
{
    if (header)
        delete header.data();
    header.clear();
    captionFrame.clear();
    deleteButton.clear();
    dragPillow.clear();
    if (frameLayout)
        delete frameLayout.data();
    frameLayout.clear();
    if (frameWidget)
        delete frameWidget.data();
    frameWidget.clear();
}

void ConditionBlockFrame::setValue(const QString &name, const QString &param, const QVariant &value)
{
    if (name == acceptsDropsKey)
        acceptsDrops = value.toBool();
    ObjectWidget::setValue(name, param, value);
}

// Answers for two single settings and for a map of the operator's settings; another name gives an
// invalid value without asking the base class.
QVariant ConditionBlockFrame::getValue(const QString &name, const QString &param) const
{
    Q_UNUSED(param)
    if (name == operatorNameKey)
        return operatorName;
    if (name == acceptsDropsKey)
        return acceptsDrops;
    if (name == QLatin1String("operatorInfo")) {
        QVariantMap info;
        info.insert(operatorNameKey, operatorName);
        info.insert(operatorCaptionKey, operatorCaption);
        // Stored as a string list here, unlike the joined string in getProperties.
        info.insert(childClassesKey, childElementClasses);
        info.insert(deletableKey, deletable);
        info.insert(movableKey, movable);
        info.insert(acceptsDropsKey, acceptsDrops);
        return info;
    }
    return QVariant();
}

void ConditionBlockFrame::on_deleteOperatorButton_clicked()
{
    emit dataChanged(true);
    // Emitted last because a connected slot may destroy the block, and no member is touched
    // afterwards. The block does not delete itself.
    emit deleted(this);
}

// Ignores null and untracked children. The first signal goes out while the child is still listed,
// the second once it is gone from the list. The index is taken before the first signal, so slots
// connected to it must not alter childElements.
void ConditionBlockFrame::on_childElementDeleted(ObjectWidget *childElement)
{
    const int index = childElements.indexOf(childElement);
    if (!childElement || index < 0)
        return;
    emit beforeDeleteChildElement(childElement);
    childElements.removeAt(index);
    emit childElementDeleted(childElement);
}

// Drops the child from the list without signals; the object and its place in the layout are left
// as they are.
void ConditionBlockFrame::on_childElementRemove(ObjectWidget *childElement)
{
    const int index = childElements.indexOf(childElement);
    if (childElement && index >= 0)
        childElements.removeAt(index);
}

// Puts dragWidget into the layout position held by the child's widget. The child's widget leaves
// the layout but keeps its parent and is not deleted.
void ConditionBlockFrame::on_dragReplace(ObjectWidget *childElement, QWidget *dragWidget)
{
    if (!childElement || !dragWidget || !frameLayout || !frameWidget)
        return;
    QWidget *childWidget = childElement->getWidget();
    if (!childWidget)
        return;
    // Must be read before the removal. With widgets at 0, 1 and 2, replacing the one at 1 moves
    // the last to 1, and inserting at 1 pushes it back to 2.
    const int index = frameLayout->indexOf(childWidget);
    if (index < 0)
        return;
    frameLayout->removeWidget(childWidget);
    frameLayout->insertWidget(index, dragWidget);
    dragWidget->setParent(frameWidget);
    // Changing a widget's parent hides it, so it is shown after setParent.
    dragWidget->setVisible(true);
}

void ConditionBlockFrame::changeDragPillowLabelCursor(ObjectWidget *objectWidget, QCursor cursor)
{
    // The caller names the block it means, so a call meant for another block is ignored.
    if (objectWidget != this || !dragPillow)
        return;
    if (QWidget *widget = dragPillow->getWidget())
        widget->setCursor(cursor);
}

// ---- the creator -------------------------------------------------------------------------------

ConditionBlockFrameCreator::ConditionBlockFrameCreator()
{
    objectClass = QStringLiteral("conditionBlockFrame");
    objectDescription = QStringLiteral("Фрейм оператора");
    objectGroup = QStringLiteral("Плагины");
}

QString ConditionBlockFrameCreator::getObjectClass() const
{
    return objectClass;
}

QString ConditionBlockFrameCreator::getObjectDescription() const
{
    return objectDescription;
}

QString ConditionBlockFrameCreator::getObjectGroup() const
{
    return objectGroup;
}

// Returns a new block on each call and keeps no pointer to it.
ObjectBase *ConditionBlockFrameCreator::construct(const ObjectPropertyList &properties)
{
    return new ConditionBlockFrame(properties);
}
