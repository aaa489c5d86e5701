/*
 * Gives form objects their visual side: it ties child widgets to parent widgets, refreshes them,
 * and handles focus, state and access to field editors. The base class has no QWidget of its own;
 * the focus, effect and child-holding widgets fall back on getWidget, so a subclass that overrides
 * it gets the others as well. Showing, reloading, refreshing from the data unit and collecting
 * editors pass down through the direct child object widgets, level by level. createChildObjects
 * builds the children first, then initialises this widget, and refreshes last.
 */
#include "objects/objectwidget.h"

#include "objects/objectbasecreator.h"
#include "objects/objectholdingproperties.h"

#include "flowlayout.h"
#include "guihelper.h"
#include "objecttemplateproperties.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "objects/objects_p.h"

#include <QApplication>
#include <QBoxLayout>
#include <QScrollArea>

using zvobjects::codecText;

ObjectWidget::ObjectWidget()
{
    setObjectName(QStringLiteral("ObjectWidget"));
}

ObjectWidget::~ObjectWidget()
{
    // A call from a destructor runs this class's version even where a subclass overrides it, so
    // subclasses must release their own parts in their own destructors.
    destructWidget();
}

QString ObjectWidget::getObjectClassAlias() const
{
    return codecText("ВизуальныйОбъект");
}

QVariant ObjectWidget::getThemeConstant(const QString &name, const QVariant &defaultValue,
                                        const QVariantMap &overrides)
{
    // Without a style helper (no GUI set up) every constant is its default.
    if (!styleHelper)
        return overrides.contains(name) ? overrides.value(name) : defaultValue;
    return styleHelper->getConstant(name, defaultValue, QStringLiteral("default"), overrides);
}

QVariant ObjectWidget::getStyleConstant(const QString &name, const QVariant &defaultValue) const
{
    // The object's own constants are passed as overrides; in getThemeConstant they win over the
    // default when there is no style helper.
    return getThemeConstant(name, defaultValue, constants);
}

QSharedPointer<ObjectQVariantProperty> ObjectWidget::widgetProperty(const QString &name) const
{
    // The cast gives null both when the property is missing and when it is of another type, so
    // callers need only one check.
    return qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(properties, name, getObjectName()));
}

// ---- the widget tree -----------------------------------------------------------------------

QWidget *ObjectWidget::getParentWidget() const
{
    // A parent set through setParentWidget wins over the parentWidget property.
    if (parentWidget)
        return parentWidget;
    const auto property = qSharedPointerObjectCast<ObjectQWidgetProperty>(
        ObjectProperty::findInList(properties, QStringLiteral("parentWidget"), getObjectName()));
    // Null as well when the property exists but its widget has been destroyed.
    return property ? property->heldWidget.data() : nullptr;
}

void ObjectWidget::setParentWidget(QWidget *_parentWidget)
{
    parentWidget = _parentWidget;
}

ObjectWidget *ObjectWidget::getRootWidget() const
{
    // Null if the root is not an ObjectWidget.
    return qobject_cast<ObjectWidget *>(getRootObject());
}

void ObjectWidget::setRootWidget(ObjectWidget *_rootWidget)
{
    setRootObject(_rootWidget);
    // The loop works on a copy, so a change to childObjects while the new root is passed down
    // cannot invalidate it. Only ObjectWidget children are descended into here.
    const QList<ObjectBasePointer> snapshot = childObjects;
    for (const ObjectBasePointer &child : snapshot) {
        if (auto *widget = qobject_cast<ObjectWidget *>(child.data()))
            widget->setRootWidget(_rootWidget);
    }
}

QList<ObjectWidgetPointer> ObjectWidget::getChildObjectWidgets() const
{
    QList<ObjectWidgetPointer> result;
    // Looks at this object's own children only; children that are not widgets are left out.
    for (const ObjectBasePointer &child : childObjects) {
        if (auto *widget = qobject_cast<ObjectWidget *>(child.data()))
            result.append(widget);
    }
    return result;
}

namespace {

QList<ObjectWidgetPointer> onlyWidgets(const QList<ObjectBasePointer> &objects)
{
    // Keeps the order of the input. A null entry fails the cast and is dropped like an object that
    // is not a widget.
    QList<ObjectWidgetPointer> result;
    for (const ObjectBasePointer &object : objects) {
        if (auto *widget = qobject_cast<ObjectWidget *>(object.data()))
            result.append(widget);
    }
    return result;
}

} // namespace

QList<ObjectWidgetPointer> ObjectWidget::getAllChildObjectWidgets(bool startFromFocusWidget) const
{
    const QList<ObjectBasePointer> all = getChildObjects();
    // Looks for the object widget whose focus widget has the keyboard focus and returns the
    // widgets of its component, requested in reverse order. If nothing has focus, or the focus
    // lies outside these objects, the full list is returned instead.
    if (startFromFocusWidget) {
        QWidget *focus = QApplication::focusWidget();
        for (const ObjectBasePointer &object : all) {
            auto *widget = qobject_cast<ObjectWidget *>(object.data());
            if (widget && focus && widget->getFocusWidget() == focus)
                return onlyWidgets(widget->getChildObjectsOfComponentObject(true));
        }
    }
    return onlyWidgets(all);
}

QList<ObjectWidgetPointer> ObjectWidget::getAllChildObjectWidgetsOfComponentObject(bool reverseOrder) const
{
    return onlyWidgets(getChildObjectsOfComponentObject(reverseOrder));
}

void ObjectWidget::deleteChildObjectWidgets()
{
    clearChildObjects();
}

QWidget *ObjectWidget::getWidget() const
{
    return nullptr;
}

QWidget *ObjectWidget::getFocusWidget() const
{
    // Override this when the part that takes the keyboard is not the outer widget; tab order,
    // scrolling into view and the focus search all use it.
    return getWidget();
}

QWidget *ObjectWidget::getEffectWidget() const
{
    return getWidget();
}

QList<QWidget *> ObjectWidget::getWidgets() const
{
    // The list has one entry even without a widget, and that entry is then null, so callers must
    // check it.
    return QList<QWidget *>{getWidget()};
}

ObjectWidget *ObjectWidget::getObjectWidgetForChilds() const
{
    // Null means that this object takes the children itself; anything else makes addChildWidget
    // hand them over.
    return nullptr;
}

QWidget *ObjectWidget::getWidgetForChilds() const
{
    return getWidget();
}

QLayout *ObjectWidget::getLayout() const
{
    return nullptr;
}

QList<ObjectBasePointer> ObjectWidget::addChildObjects(const QList<ObjectBasePointer> &_childObjects)
{
    const QList<ObjectBasePointer> added = ObjectBase::addChildObjects(_childObjects);
    for (const ObjectBasePointer &child : added) {
        auto *widget = qobject_cast<ObjectWidget *>(child.data());
        // A child that shares this object's QWidget is skipped, since a widget cannot be its own
        // parent. A child without any widget still goes through when this object has one, so that
        // it learns its parent widget.
        if (widget && widget->getWidget() != getWidget())
            addChildWidget(widget->getWidget(), widget);
    }
    return added;
}

void ObjectWidget::createChildObjects(bool withoutRefreshObject)
{
    ObjectBase::createChildObjects(false);
    // Comes after the children have been created and before any refresh.
    ObjectWidgetCreator::initObjectWidget(this, getRootWidget(), getParentWidget());
    if (withoutRefreshObject)
        return;
    // The refresh starts at the component object, not just at this widget; refreshWidget is only
    // used when there is no component.
    if (ObjectBase *component = getComponentObject())
        component->refreshObject();
    else
        refreshWidget();
}

void ObjectWidget::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    // The target may forward in turn, so the child ends up at the first object that returns null
    // from getObjectWidgetForChilds.
    if (ObjectWidget *forChilds = getObjectWidgetForChilds()) {
        forChilds->addChildWidget(childWidget, childObjectWidget);
        return;
    }
    QWidget *parent = getWidgetForChilds();
    if (!parent)
        return;
    if (childObjectWidget) {
        // Recorded even when childWidget is null, so the child object can find its parent widget
        // later.
        childObjectWidget->setParentWidget(parent);
        // A child that has a layout gets a box without margins in a bare parent, so it fills the
        // parent and follows its size.
        if (childObjectWidget->getLayout() && !parent->layout()) {
            auto *layout = new QHBoxLayout(parent);
            layout->setContentsMargins(0, 0, 0, 0);
            if (childWidget)
                layout->addWidget(childWidget);
        }
    }
    if (childWidget)
        childWidget->setParent(parent);
    // QWidget::setParent hides the widget, so one that no layout manages must be shown again.
    if (!parent->layout() && childWidget)
        childWidget->setVisible(true);
}

void ObjectWidget::insertChildWidget(int index, QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    QWidget *parent = getWidgetForChilds();
    if (!parent)
        return;
    if (childObjectWidget)
        childObjectWidget->setParentWidget(parent);
    if (childWidget)
        childWidget->setParent(parent);
    if (QLayout *layout = parent->layout()) {
        if (!childWidget)
            return;
        // Only box and flow layouts honour the index; in any other layout the widget goes to the
        // end. For a box layout a negative index also means the end.
        if (auto *box = qobject_cast<QBoxLayout *>(layout))
            box->insertWidget(index, childWidget);
        else if (auto *flow = qobject_cast<FlowLayout *>(layout))
            flow->insertWidget(index, childWidget);
        else
            layout->addWidget(childWidget);
        return;
    }
    // Reached only without a layout, where the widget stays hidden after setParent unless it is
    // shown here.
    if (childWidget)
        childWidget->setVisible(true);
}

QWidget *ObjectWidget::takeChildWidget(int index)
{
    Q_UNUSED(index)
    return nullptr;
}

void ObjectWidget::showWidget()
{
    // The list is a copy, so children added or removed while others are being shown do not disturb
    // the loop.
    for (const ObjectWidgetPointer &child : getChildObjectWidgets()) {
        if (child)
            child->showWidget();
    }
}

void ObjectWidget::refreshWidget()
{
    // refreshObject may end up deleting this object. The guarded pointer detects that, and
    // applying properties is then skipped instead of touching freed memory.
    const QPointer<ObjectWidget> alive(this);
    ObjectBase::refreshObject();
    if (alive)
        applyWidgetProperties();
}

void ObjectWidget::refreshWidgetFinished()
{
    QWidget *widget = getWidget();
    if (!widget || !autoMinimumSize)
        return;
    // Style sheets and fonts must be applied first, or adjustSize would measure the widget in its
    // unstyled form.
    widget->ensurePolished();
    widget->adjustSize();
    const QSize size = widget->size();
    // The minimum only grows: with a minimum width of 100, an adjusted width of 140 raises it to
    // 140, while 80 leaves it at 100. Height is handled the same way.
    if (widget->minimumWidth() < size.width())
        widget->setMinimumWidth(size.width());
    if (widget->minimumHeight() < size.height())
        widget->setMinimumHeight(size.height());
}

void ObjectWidget::refreshWidgetFromDataUnit()
{
    for (const ObjectWidgetPointer &child : getChildObjectWidgets()) {
        if (child)
            child->refreshWidgetFromDataUnit();
    }
}

void ObjectWidget::reloadWidget()
{
    for (const ObjectWidgetPointer &child : getChildObjectWidgets()) {
        if (child)
            child->reloadWidget();
    }
}

void ObjectWidget::destructWidget()
{
    // The pointers are reset and deleting null does nothing, so this may run more than once, for
    // instance by hand and again from the destructor.
    delete focusEffect.data();
    focusEffect = nullptr;
    delete necessaryFieldEffect.data();
    necessaryFieldEffect = nullptr;
}

// ---- focus ---------------------------------------------------------------------------------

void ObjectWidget::setFocus(int reason)
{
    // reason must be the number of a Qt::FocusReason, as the cast does not check it.
    if (QWidget *widget = getFocusWidget())
        widget->setFocus(static_cast<Qt::FocusReason>(reason));
}

void ObjectWidget::setFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void ObjectWidget::ensureFocusWidgetVisible()
{
    QWidget *focus = getFocusWidget();
    if (!focus || !guiHelper)
        return;
    // Does nothing if the focus widget sits in no scroll area. The two 50s are the margins in
    // pixels kept visible around it.
    if (auto *area = qobject_cast<QScrollArea *>(
            guiHelper->findParentWidget(focus, QStringLiteral("QScrollArea"), QStringLiteral("*"))))
        area->ensureWidgetVisible(focus, 50, 50);
}

void ObjectWidget::setTabOrder(ObjectWidget *nextObjectWidget)
{
    // Both sides need a focus widget; otherwise the existing tab order stays. Qt also expects the
    // two widgets to be in the same window.
    if (!nextObjectWidget || !getFocusWidget() || !nextObjectWidget->getFocusWidget())
        return;
    QWidget::setTabOrder(getFocusWidget(), nextObjectWidget->getFocusWidget());
}

void ObjectWidget::showFocusFinished()
{
    // Both the root's widget and the effect widget are marked for repainting. update() only queues
    // the work, so repeated calls before the next paint are merged.
    if (ObjectWidget *root = getRootWidget()) {
        if (QWidget *rootWidget = root->getWidget())
            rootWidget->update();
    }
    if (QWidget *effectWidget = getEffectWidget())
        effectWidget->update();
}

void ObjectWidget::showFocusOnComponent(bool haveFocus)
{
    Q_UNUSED(haveFocus)
}

bool ObjectWidget::isCommitAllChangesEnabled() const
{
    return commitAllChangesEnabled;
}

bool ObjectWidget::commitAllChanges()
{
    return true;
}

int ObjectWidget::processKeyPress(int key, int modifiers)
{
    Q_UNUSED(key)
    Q_UNUSED(modifiers)
    return 0;
}

// ---- state ---------------------------------------------------------------------------------

bool ObjectWidget::isReadOnly() const
{
    return readOnly;
}

void ObjectWidget::setReadOnly(bool _readOnly)
{
    ObjectBase::setReadOnly(_readOnly);
    // Stored before the signal is emitted, so a handler that calls isReadOnly gets the new value.
    // The signal is sent even if the value did not change.
    readOnly = _readOnly;
    emit readOnlyChanged(_readOnly);
}

void ObjectWidget::setValue(const QString &name, const QString &param, const QVariant &value)
{
    Q_UNUSED(name)
    Q_UNUSED(param)
    Q_UNUSED(value)
}

QVariant ObjectWidget::getValue(const QString &name, const QString &param) const
{
    Q_UNUSED(name)
    Q_UNUSED(param)
    return QVariant();
}

QVariantMap ObjectWidget::getAvailableValues() const
{
    return QVariantMap();
}

QList<FieldEditPointer> ObjectWidget::getFieldEdits() const
{
    // Collects depth first in child order. An object without children returns an empty list, so a
    // subclass that has editors must add them in an override.
    QList<FieldEditPointer> result;
    for (const ObjectWidgetPointer &child : getChildObjectWidgets()) {
        if (child)
            result.append(child->getFieldEdits());
    }
    return result;
}

QObject *ObjectWidget::getFirstFieldEdit() const
{
    for (FieldEditPointer fieldEdit : getFieldEdits()) {
        if (fieldEdit)
            return fieldEdit;
    }
    return nullptr;
}

QObject *ObjectWidget::getFieldEdit(const QString &fieldMetaAlias) const
{
    for (FieldEditPointer fieldEdit : getFieldEdits()) {
        if (!fieldEdit)
            continue;
        // A fresh FieldInfo for each editor, filled by name through the meta-object system. An
        // editor without such a method counts as no match, and the first editor with the alias is
        // returned.
        FieldInfo field;
        if (QMetaObject::invokeMethod(fieldEdit, "getFieldInfo", Qt::DirectConnection, Q_RETURN_ARG(FieldInfo, field))
            && field.fieldMetaAlias == fieldMetaAlias)
            return fieldEdit;
    }
    return nullptr;
}

QList<FieldInfo> ObjectWidget::getSystemFieldInfos() const
{
    QList<FieldInfo> result;
    for (const ObjectWidgetPointer &child : getChildObjectWidgets()) {
        if (child)
            result.append(child->getSystemFieldInfos());
    }
    return result;
}

void ObjectWidget::setWidgetProperty(const QString &name, const QVariant &value)
{
    QWidget *widget = getWidget();
    if (!widget)
        return;
    widget->setProperty(name.toUtf8().constData(), value);
    // Qt does not re-evaluate style sheet rules that select on a property when that property
    // changes, so the style has to be refreshed by hand.
    if (styleHelper)
        styleHelper->refreshStyleSheet(widget);
}

void ObjectWidget::setEnabled(bool isEnabled)
{
    if (QWidget *widget = getWidget())
        widget->setEnabled(isEnabled);
    // The state is also kept in the object's own property, which isEnabled reads, so it is known
    // even without a QWidget.
    setProperty("enabled", isEnabled);
    emit enabledChanged(isEnabled);
}

void ObjectWidget::setDisabled(bool isDisabled)
{
    setEnabled(!isDisabled);
}

bool ObjectWidget::isEnabled() const
{
    const QVariant value = property("enabled");
    // An object whose state was never set counts as enabled.
    return value.isValid() ? value.toBool() : true;
}

bool ObjectWidget::haveVisibleProperty() const
{
    // Reads what the form's property list declares, not the current state that isVisible gives. A
    // missing property counts as visible.
    const auto property = widgetProperty(QStringLiteral("visible"));
    return property ? property->value.toBool() : true;
}

bool ObjectWidget::haveEnableProperty() const
{
    const auto property = widgetProperty(QStringLiteral("enabled"));
    return property ? property->value.toBool() : true;
}

void ObjectWidget::setVisible(bool _visible)
{
    if (QWidget *widget = getWidget())
        widget->setVisible(_visible);
    // Holds the requested state, so isVisible can be true while the QWidget is still hidden along
    // with its parent.
    visible = _visible;
    emit visibleChanged(_visible);
}

bool ObjectWidget::isVisible() const
{
    return visible;
}

bool ObjectWidget::getAcceptDrops() const
{
    return acceptDrops;
}

void ObjectWidget::setAcceptDrops(bool _acceptDrops)
{
    if (QWidget *widget = getWidget()) {
        widget->setAcceptDrops(_acceptDrops);
        // The filter lets this object see the widget's drag and drop events. Installing it again
        // does not make it run twice, as Qt keeps a single entry per filter object.
        if (_acceptDrops)
            widget->installEventFilter(this);
    }
    acceptDrops = _acceptDrops;
}

// ---- looking for enclosing object widgets ------------------------------------------------------

bool ObjectWidget::findParentObjectWidgetsForChilds(const ObjectWidgetPointer &parent,
                                                    QList<ObjectWidgetPointer> &result,
                                                    const QList<ObjectWidgetPointer> &childs, const QString &className)
{
    // Walks the tree below parent and appends ancestors from the inside out. For root, page, box
    // and edit nested in that order, looking for edit with the class *, box reports the match,
    // then page and root are appended in that order.
    if (!parent)
        return false;
    bool found = false;
    for (const ObjectWidgetPointer &child : parent->getChildObjectWidgets()) {
        if (!child)
            continue;
        // Compared by identity. The break ends only this comparison; the remaining children are
        // still searched, because the wanted ones may lie in different branches.
        for (const ObjectWidgetPointer &listed : childs) {
            if (listed.data() == child.data()) {
                found = true;
                break;
            }
        }
        if (findParentObjectWidgetsForChilds(child, result, childs, className)) {
            // Two branches of the same parent may both hold wanted objects; this check keeps the
            // parent from being listed twice.
            bool present = false;
            for (const ObjectWidgetPointer &entry : result)
                present = present || entry.data() == parent.data();
            // The class name must match exactly, unless it is *, which accepts any class.
            if ((className == QLatin1String("*") || parent->getObjectClass() == className) && !present)
                result.append(parent);
            // Set even when the class did not fit, so that the levels above are still considered.
            found = true;
        }
    }
    return found;
}

bool ObjectWidget::findParentObjectWidgetsForChild(const ObjectWidgetPointer &parent,
                                                   QList<ObjectWidgetPointer> &result,
                                                   const ObjectWidgetPointer &child, const QString &className)
{
    // A list of one, so both searches follow the same rules.
    return findParentObjectWidgetsForChilds(parent, result, QList<ObjectWidgetPointer>{child}, className);
}
