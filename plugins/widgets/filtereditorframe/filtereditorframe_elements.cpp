// Creating blocks and filter elements, fields dropped from the field panel,
// queries on the tree and deletion.
#include "filtereditorframe.h"
#include "filtereditorframe_p.h"

#include "objectbasetemplate.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QDataStream>
#include <QDropEvent>
#include <QLayout>
#include <QMimeData>

using namespace zvfilterframe;

namespace {

// The events that blocks and elements pass on to on_addNewFilterElement. Its switch handles the
// same four, so a type added there has to be added here too, or it will not arrive.
const QList<QEvent::Type> dragEventTypes{QEvent::DragEnter, QEvent::DragLeave, QEvent::DragMove, QEvent::Drop};

// If the creation fails, the template is deleted here and the caller gets null. The refresh and
// the first show are done before the caller connects its slots, so the frame does not react to
// signals sent during this set-up.
ObjectWidget *createByClass(const QString &objectClass, const QString &objectName, const ObjectPropertyList &list)
{
    auto *objectTemplate = new ObjectBaseTemplate();
    objectTemplate->setObjectType(QStringLiteral("widget"));
    objectTemplate->setObjectClass(objectClass);
    objectTemplate->setObjectName(objectName);
    ObjectWidget *object = ObjectWidgetCreator::createObjectWidget(objectTemplate, list, nullptr, nullptr, true);
    if (!object) {
        ObjectBaseTemplate::deleteTree(objectTemplate);
        return nullptr;
    }
    object->refreshWidget();
    object->showWidget();
    return object;
}

// Accepts a null widget, so that the two create methods need to test for one only before they
// write to the registry.
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    if (widget)
        widget->setProperty(name, value);
}

} // namespace

// A null pointer gives false here and in isFilterElement, so a negated test such as
// !isFilterElement is true for null and needs its own null check.
bool FilterEditorFrame::isBlock(const ObjectWidget *element) const
{
    return element && element->getObjectClass() == blockClass;
}

bool FilterEditorFrame::isFilterElement(const ObjectWidget *element) const
{
    return element && element->getObjectClass() == elementClass;
}

// An empty alias and an alias listed in joinedPartTables both give false. The comparison is
// case-sensitive.
bool FilterEditorFrame::isFromDictPart(const QString &dictPartMetaAlias) const
{
    return !dictPartMetaAlias.isEmpty() && !joinedPartTables.contains(dictPartMetaAlias, Qt::CaseSensitive);
}

// Creates a block, connects it to the frame and registers it, but does not place it in the tree:
// that is left to the caller, as in blockFromData. On failure it returns null and the registry is
// unchanged.
ObjectWidget *FilterEditorFrame::createConditionBlock(const QString &operatorName, const QString &caption,
                                                      const QString &blockObjectName, bool deletable, bool movable,
                                                      bool acceptsDrops)
{
    // operatorAcceptableDrops is only a starting value. For a NOT block it is switched off when a
    // child is added and on again before that child is deleted.
    const ObjectPropertyList list{
        valueProperty(QStringLiteral("operatorName"), operatorName),
        valueProperty(QStringLiteral("operatorCaption"), caption),
        valueProperty(QStringLiteral("operatorChildElementClasses"), QStringList{blockClass, elementClass}.join(QLatin1Char(','))),
        valueProperty(QStringLiteral("operatorIsDeleteable"), deletable),
        valueProperty(QStringLiteral("operatorIsMoveable"), movable),
        valueProperty(QStringLiteral("operatorAcceptableDrops"), acceptsDrops),
        valueProperty(QStringLiteral("filterEditorFrameQuickFiltersMode"), quickFiltersMode)};
    ObjectWidget *block = createByClass(blockClass, blockObjectName, list);
    if (!block)
        return nullptr;
    QWidget *widget = block->getWidget();
    // The marks get a definite value before styleWidget runs, so the first styling does not meet
    // unset properties.
    setStyleProperty(widget, "selected", false);
    setStyleProperty(widget, "frameHover", false);
    setStyleProperty(widget, "wasOnFilledOperator", false);
    styleWidget(widget);
    block->installEventFilterOfObject(widget, dragEventTypes);
    // The slot receives the widget, not the block, and finds the block through the registry. A
    // block that is not registered therefore ignores drag events.
    connect(block, &ObjectWidget::eventFiltered, this, &FilterEditorFrame::on_addNewFilterElement);
    connect(block, &ObjectWidget::dataChanged, this, &FilterEditorFrame::filterEditorFrameDataChanged);
    // Blocks report the deletion of a child in two steps: the slot for the time before it needs
    // the child still listed in its block, while this one takes the child out of the registry.
    connect(block, SIGNAL(childElementDeleted(ObjectWidget *)), this, SLOT(on_filterElementDeleted(ObjectWidget *)));
    connect(block, SIGNAL(beforeDeleteChildElement(ObjectWidget *)), this,
            SLOT(on_beforeDeleteFilterElement(ObjectWidget *)));
    connect(this, SIGNAL(removeChildFilterElement(ObjectWidget *)), block, SLOT(on_childElementRemove(ObjectWidget *)));
    connect(this, SIGNAL(replaceOnDragFrame(ObjectWidget *, QWidget *)), block,
            SLOT(on_dragReplace(ObjectWidget *, QWidget *)));
    connect(this, SIGNAL(changeFilterElementDragPillowLabelCursor(ObjectWidget *, QCursor)), block,
            SLOT(changeDragPillowLabelCursor(ObjectWidget *, QCursor)));
    // Has to come after the connect above, since the new block gets its cursor through this
    // signal. The blocks and elements created earlier receive it too, with the block it concerns
    // as the argument.
    emit changeFilterElementDragPillowLabelCursor(block, QCursor(Qt::OpenHandCursor));
    if (widget)
        registry.insert(widget, block);
    return block;
}

// Like createConditionBlock, this leaves placing the element to the caller. The new element also
// becomes the current one, to which applyOptionToCurrentElement applies its option.
ObjectWidget *FilterEditorFrame::createFilterElement(const FieldInfo &fieldInfo, bool fromDictPart, bool arbitrary,
                                                     const QString &fieldMetaAlias, const QString &elementTable,
                                                     const QString &dictPartMetaAlias,
                                                     const QString &virtualPartTableMetaAlias, bool active,
                                                     bool editable, bool prefilled, const QString &filterUuid,
                                                     const QString &currentFilterOperatorAlias,
                                                     const QVariant &filterFormatContent, bool notForSaveInDB)
{
    QString caption;
    if (arbitrary) {
        caption = QStringLiteral("Произвольный:");
    } else {
        // The caption is chosen in steps: filterCaption from the fsp settings wins over the
        // caption property, which wins over the field comment. An arbitrary condition has a fixed
        // caption and reads none of them.
        caption = fieldInfo.properties.contains(QStringLiteral("caption"))
                      ? fieldInfo.properties.value(QStringLiteral("caption")).toString()
                      : fieldInfo.comment;
        if (fieldInfo.properties.contains(QStringLiteral("fsp")) && systemUtils) {
            const QVariantMap settings =
                systemUtils->variantMapFromJson(fieldInfo.properties.value(QStringLiteral("fsp")).toString());
            if (settings.contains(QStringLiteral("filterCaption")))
                caption = settings.value(QStringLiteral("filterCaption")).toString();
        }
    }
    // The whole state is passed at creation, because createByClass refreshes and shows the widget
    // before it returns. fromDictPart alone is not enough: the part alias is tested again, so an
    // empty or joined part gives false whatever the caller passed.
    ObjectPropertyList list{
        ObjectPropertyPointer(new ObjectFieldInfoProperty(QStringLiteral("fieldInfo"), fieldInfo)),
        valueProperty(QStringLiteral("isFromDictPart"), fromDictPart && isFromDictPart(dictPartMetaAlias)),
        valueProperty(QStringLiteral("isFilterArbitrary"), arbitrary),
        valueProperty(QStringLiteral("fieldMetaAlias"), fieldMetaAlias),
        valueProperty(QStringLiteral("tableMetaAlias"), elementTable),
        valueProperty(QStringLiteral("dictPartMetaAlias"), dictPartMetaAlias),
        valueProperty(QStringLiteral("virtualPartTableMetaAlias"), virtualPartTableMetaAlias),
        valueProperty(QStringLiteral("filterFormatContent"), filterFormatContent),
        valueProperty(QStringLiteral("isFilterActive"), active),
        valueProperty(QStringLiteral("isFilterEditable"), editable),
        valueProperty(QStringLiteral("isFilterPrefilled"), prefilled),
        valueProperty(QStringLiteral("filterUuid"), filterUuid),
        valueProperty(QStringLiteral("currentFilterOperatorAlias"), currentFilterOperatorAlias),
        valueProperty(QStringLiteral("isNotForSaveInDB"), notForSaveInDB),
        valueProperty(QStringLiteral("filterEditorFrameQuickFiltersMode"), quickFiltersMode)};
    if (fieldInfo.properties.contains(QStringLiteral("filterFormatElementPropertiesProperty")))
        list.append(valueProperty(QStringLiteral("filterFormatElementPropertiesProperty"),
                                  fieldInfo.properties.value(QStringLiteral("filterFormatElementPropertiesProperty"))));
    // Only the first entry of the content is examined, for its o flag. A new element has an
    // invalid variant as its content, which converts to an empty list, so it does not get the
    // property.
    const QVariantList content = filterFormatContent.toList();
    if (!content.isEmpty() && content.first().toMap().value(QStringLiteral("o")).toBool())
        list.append(valueProperty(QStringLiteral("filterEditorFrameOpenedFilterFrameWidget"), true));
    list.append(valueProperty(QStringLiteral("fieldFrameCaption"), caption));

    ObjectWidget *element = createByClass(elementClass, QStringLiteral("FilterFrame"), list);
    if (!element)
        return nullptr;
    QWidget *widget = element->getWidget();
    setStyleProperty(widget, "selected", false);
    setStyleProperty(widget, "frameHover", false);
    setStyleProperty(widget, "wasOnFilledOperator", false);
    setStyleProperty(widget, "isPrefilled", prefilled);
    // A new element starts unmarked. checkMetaSQLCorrect sets the mark later, when the condition
    // has been run.
    setStyleProperty(widget, "haveWrongMetaSQL", false);
    styleWidget(widget);
    element->installEventFilterOfObject(widget, dragEventTypes);
    connect(element, &ObjectWidget::eventFiltered, this, &FilterEditorFrame::on_addNewFilterElement);
    connect(element, &ObjectWidget::dataChanged, this, &FilterEditorFrame::filterEditorFrameDataChanged);
    connect(this, SIGNAL(changeFilterElementDragPillowLabelCursor(ObjectWidget *, QCursor)), element,
            SLOT(changeDragPillowLabelCursor(ObjectWidget *, QCursor)));
    emit changeFilterElementDragPillowLabelCursor(element, QCursor(Qt::OpenHandCursor));
    if (widget)
        registry.insert(widget, element);
    currentElement = element;
    return element;
}

// An element deleted from the tree exists until deleteLater takes effect, so the registry is asked
// whether it still belongs here. The option is read back after it is set: true means that the
// element really holds it, not just that the call was made.
bool FilterEditorFrame::applyOptionToCurrentElement(QString optionName)
{
    ObjectWidget *element = currentElement.data();
    if (optionName.isEmpty() || !element || !registry.contains(element->getWidget()) || !isFilterElement(element))
        return false;
    element->setValue(QStringLiteral("option"), QString(), optionName);
    return element->getValue(QStringLiteral("option"), QString()).toString() == optionName;
}

// Skips null pointers and children that are neither blocks nor filter elements. The result is a
// separate list, so a caller may delete elements while it goes through it.
QList<ObjectWidgetPointer> FilterEditorFrame::childElementsOf(ObjectWidget *block) const
{
    QList<ObjectWidgetPointer> result;
    if (!block)
        return result;
    for (const ObjectWidgetPointer &child : block->getChildObjectWidgets()) {
        if (child && (isBlock(child) || isFilterElement(child)))
            result.append(child);
    }
    return result;
}

// Looks through the registered blocks for one that lists the element among its direct children.
// The result is null for an element that no block holds, and also for one already taken out of the
// registry, so a deletion handler must ask before the removal.
ObjectWidget *FilterEditorFrame::parentBlockOf(ObjectWidget *element) const
{
    if (!element || !registry.contains(element->getWidget()))
        return nullptr;
    for (const ObjectWidgetPointer &candidate : registry) {
        if (isBlock(candidate) && childElementsOf(candidate).contains(ObjectWidgetPointer(element)))
            return candidate;
    }
    return nullptr;
}

// Objects that are not widgets and widgets that are not registered both give null, and
// on_addNewFilterElement then drops the event.
ObjectWidget *FilterEditorFrame::elementOfWidget(QObject *object) const
{
    auto *widget = qobject_cast<QWidget *>(object);
    return widget ? registry.value(widget).data() : nullptr;
}

// The payload is a QString written by QDataStream, so the bytes cannot be parsed as JSON directly.
// For [{"columnsData":[{"data":{"fma":"x"}}]}] the result is the map with fma set to x. Only the
// first entry and its first column are used, and a missing level gives an empty map.
QVariantMap FilterEditorFrame::dataMapOfDrag(const QMimeData *mimeData) const
{
    if (!mimeData || !mimeData->hasFormat(QLatin1String(mimeJson)))
        return QVariantMap();
    QByteArray bytes = mimeData->data(QLatin1String(mimeJson));
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    QString json;
    stream >> json;
    if (!systemUtils)
        return QVariantMap();
    const QVariantList entries = systemUtils->variantListFromJson(json);
    const QVariantList columns = entries.value(0).toMap().value(QStringLiteral("columnsData")).toList();
    return columns.value(0).toMap().value(QStringLiteral("data")).toMap();
}

// The selected property carries the state from one event to the next. DragEnter sets it on a block
// that takes the drop, DragMove and Drop rely on it, and DragLeave and Drop clear it. DragEnter
// does not set it on a filter element.
void FilterEditorFrame::on_addNewFilterElement(QObject *sourceObject, QEvent *event)
{
    ObjectWidget *element = elementOfWidget(sourceObject);
    if (!element || !event)
        return;
    QWidget *widget = element->getWidget();
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        if (!drag->mimeData() || !drag->mimeData()->hasFormat(QLatin1String(mimeJson))) {
            drag->ignore();
            return;
        }
        // The format may be present while the content is unusable, so the payload is decoded on
        // entry and an empty one is refused before the block is highlighted.
        if (dataMapOfDrag(drag->mimeData()).isEmpty()) {
            drag->ignore();
            return;
        }
        // A NOT block that already has its operand fails this test, so a second one cannot be
        // dropped on it.
        if (isBlock(element) && element->getValue(QStringLiteral("operatorAcceptableDrops")).toBool()) {
            widget->setProperty("selected", true);
            styleWidget(widget);
            drag->accept();
        } else {
            drag->ignore();
        }
        return;
    }
    case QEvent::DragLeave:
        widget->setProperty("selected", false);
        styleWidget(widget);
        event->accept();
        return;
    case QEvent::DragMove:
        // The decision made on entry is reused, so the JSON is not decoded again for each move of
        // the mouse.
        if (widget->property("selected").toBool())
            event->accept();
        else
            event->ignore();
        return;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!widget->property("selected").toBool() || !drop->mimeData()
            || !drop->mimeData()->hasFormat(QLatin1String(mimeJson))) {
            drop->ignore();
            return;
        }
        const QVariantMap data = dataMapOfDrag(drop->mimeData());
        // With restoring false the dropped data makes a new entry with default state, and a
        // dropped operator makes an empty block.
        if (!data.isEmpty() && !isFilterElement(element))
            entryFromData(element, data, false);
        // The highlight has to be cleared before the widget is restyled below, or the block would
        // still look selected after the drop.
        widget->setProperty("selected", false);
        filterEditorFrameDataChanged(true);
        styleWidget(widget);
        drop->accept();
        return;
    }
    default:
        return;
    }
}

// Must run while the child is still listed in its block and registered, because parentBlockOf
// depends on both. Only NOT blocks need it, since the other operators do not stop accepting drops
// when they get a child.
void FilterEditorFrame::on_beforeDeleteFilterElement(ObjectWidget *filterElementForDelete)
{
    ObjectWidget *block = parentBlockOf(filterElementForDelete);
    if (block && block->getValue(QStringLiteral("operatorName")).toString() == operatorNot)
        block->setValue(QStringLiteral("operatorAcceptableDrops"), QString(), true);
}

// Takes a deleted element, and everything below it if it is a block, out of the registry and
// releases the objects. An element that is not registered is ignored, so a second notice about the
// same one does nothing.
void FilterEditorFrame::on_filterElementDeleted(ObjectWidget *deletedFilterElement)
{
    if (!deletedFilterElement)
        return;
    QWidget *widget = deletedFilterElement->getWidget();
    if (!widget || !registry.contains(widget))
        return;
    if (isBlock(deletedFilterElement)) {
        for (const ObjectWidgetPointer &child : childElementsOf(deletedFilterElement)) {
            if (!child)
                continue;
            if (isBlock(child)) {
                // A nested block goes through the whole method, so its own children are released
                // before it. Each nested block also reports a data change of its own, ahead of the
                // final one for the outer block.
                on_filterElementDeleted(child);
            } else {
                registry.remove(child->getWidget());
                releaseElement(child);
            }
        }
    }
    // The registry is keyed by the widget, so the entry is removed while the widget still exists.
    // From then on drag events and applyOptionToCurrentElement no longer find the element,
    // although its object lives a little longer.
    registry.remove(widget);
    releaseElement(deletedFilterElement);
    filterEditorFrameDataChanged(true);
}

// The element leaves the tree at once; the object goes when control is
// back in the event loop, since the deletion may come from a signal of the
// element itself (its delete button).
void FilterEditorFrame::releaseElement(ObjectWidget *element)
{
    if (!element)
        return;
    if (QWidget *widget = element->getWidget()) {
        // The layout has to be reached before setParent(nullptr), which makes parentWidget()
        // return null. Without a parent the widget is also no longer destroyed together with the
        // block that held it.
        if (widget->parentWidget() && widget->parentWidget()->layout())
            widget->parentWidget()->layout()->removeWidget(widget);
        widget->hide();
        widget->setParent(nullptr);
    }
    element->deleteLater();
}
