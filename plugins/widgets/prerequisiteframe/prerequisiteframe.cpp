/*
 * Shows one named requirement by building an inner form from a stored template inside a plain
 * frame, and passes its changes and deletion on to the host. refreshWidget takes the name from the
 * properties and calls rebuildItem, which drops the old form before creating the next. The
 * delete-button slot raises itemClicks while it notifies the host; dropItem and destructWidget
 * read that counter to choose between deleting at once and deleting later. The form, its handle
 * and the frame are held by QPointer, so each reads as null once it is gone.
 */
#include "prerequisiteframe.h"

#include "objectbasetemplate.h"
#include "objectguihelper/objectguihelper.h"
#include "objectproperty.h"

#include <QBoxLayout>
#include <QFrame>

namespace {

ObjectPropertyPointer targeted(const QString &name, const QVariant &value, const QString &target)
{
    // The target list addresses the value to one inner object. refreshWidget reads "info" by a
    // like rule: an empty list means any object, otherwise the own name must be listed.
    auto *property = new ObjectQVariantProperty(name, value, false);
    property->targetNames = QStringList{target};
    return ObjectPropertyPointer(property);
}

} // namespace

PrerequisiteFrame::PrerequisiteFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("PrerequisiteFrame"));
    frame = new QFrame();
    frame->setObjectName(QStringLiteral("interactiveEditorItemFrame"));
    frame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    frame->setMinimumSize(1, 1);
    layout = new QBoxLayout(QBoxLayout::TopToBottom);
    layout->setObjectName(QStringLiteral("PrerequisiteFrameLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    frame->setLayout(layout);
    // The constructor leaves the frame empty itself; the item is built by rebuildItem, reached
    // through refreshWidget.
    ObjectWidget::setProperties(properties);
}

PrerequisiteFrame::~PrerequisiteFrame()
{
    // Works after an earlier explicit destructWidget too, since that leaves the pointers null and
    // deleting null does nothing.
    destructWidget();
}

QWidget *PrerequisiteFrame::getWidget() const
{
    return frame.data();
}

void PrerequisiteFrame::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    if (childWidget && frame && layout) {
        childWidget->setParent(frame);
        layout->addWidget(childWidget, 0);
    }
    // The base gets a null widget because placing is done above. rebuildItem passes a null object
    // instead, so the item is not registered as a child here and its lifetime stays with dropItem.
    if (childObjectWidget)
        ObjectWidget::addChildWidget(nullptr, childObjectWidget);
}

void PrerequisiteFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
    // The loop runs to the end, so the last matching "info" wins. Without a match the previous
    // name stays; a map without "name" empties it, and rebuildItem then leaves the frame without
    // an item.
    for (const ObjectPropertyPointer &property : qAsConst(properties)) {
        const auto info = qSharedPointerObjectCast<ObjectQVariantProperty>(property);
        if (!info || info->name != QLatin1String("info"))
            continue;
        if (!info->targetNames.isEmpty() && !info->targetNames.contains(getObjectName()))
            continue;
        name = info->value.toMap().value(QStringLiteral("name")).toString();
    }
    rebuildItem();
}

void PrerequisiteFrame::dropItem()
{
    // The item object and its widget go at once (an object widget may
    // leave its widget to a later deletion), except while the item's own
    // delete button is in its click: a host answering deleted or
    // dataChanged by deleting or rebuilding this frame would free the
    // button under its own mouse release. Then they leave the frame now and
    // go when the click has ended.
    const QPointer<QWidget> itemWidget = item ? item->getWidget() : nullptr;
    if (itemClicks > 0) {
        // The item lives on until the event loop deletes it, so its signals are cut off from this
        // frame first.
        if (item)
            disconnect(item.data(), nullptr, this, nullptr);
        if (itemWidget) {
            itemWidget->hide();
            // Without a parent the widget is not destroyed along with the frame if the host
            // deletes that during the click.
            itemWidget->setParent(nullptr);
            itemWidget->deleteLater();
        }
        if (item)
            item->deleteLater();
    } else {
        // Deleting the item may take its widget along; the QPointer is then null and the second
        // delete does nothing.
        delete item.data();
        delete itemWidget.data();
    }
    item.clear();
    pillow.clear();
}

void PrerequisiteFrame::rebuildItem()
{
    dropItem();
    if (name.isEmpty() || !frame)
        return;
    auto *itemTemplate = new ObjectBaseTemplate();
    itemTemplate->setObjectType(QStringLiteral("widget"));
    itemTemplate->setObjectClass(QStringLiteral("PrerequisiteFrame"));
    itemTemplate->setObjectName(QString::fromUtf8("ФреймТребования"));
    const ObjectPropertyList itemProperties{
        targeted(QStringLiteral("labelCaption"), name, QString::fromUtf8("ПодписьНазванияТребования")),
        targeted(QStringLiteral("baseLabelLabelObjectName"), QStringLiteral("pillowLabel"),
                 QString::fromUtf8("ПодушкаПеремещения"))};
    item = ObjectWidgetCreator::createObjectWidget(itemTemplate, itemProperties, nullptr, nullptr, true);
    if (!item) {
        // No item was created to take the template, so it is freed here.
        ObjectBaseTemplate::deleteTree(itemTemplate);
        return;
    }
    item->refreshWidget();
    addChildWidget(item->getWidget(), nullptr);
    connect(item.data(), &ObjectWidget::dataChanged, this, &ObjectWidget::dataChanged);
    // The slot is named by text, with the "1" that Qt's SLOT macro puts in front. Renaming
    // on_deleteButton_clicked would still compile but break this link.
    item->connectVirtualSignal(QStringLiteral("onDeleteButtonClickedVirtualSignal()"), this,
                               QStringLiteral("1on_deleteButton_clicked()"));
    // Without the helper the handle stays null, and changeDragPillowLabelCursor then does nothing.
    if (objectGuiHelper)
        pillow = objectGuiHelper->getObjectWidgetByName(item.data(), QStringLiteral("baseLabel"),
                                                        QString::fromUtf8("ПодушкаПеремещения"));
}

void PrerequisiteFrame::destructWidget()
{
    // The item goes first, while the frame still exists; during a click this also takes its widget
    // out of the frame.
    dropItem();
    if (itemClicks > 0 && frame) {
        // In the item's click (see dropItem): the layout goes with the frame.
        frame->hide();
        frame->deleteLater();
    } else {
        delete layout;
        delete frame.data();
    }
    layout = nullptr;
    frame.clear();
}

QVariant PrerequisiteFrame::getValue(const QString &valueName, const QString &param) const
{
    Q_UNUSED(param)
    if (valueName == QLatin1String("info"))
        return name;
    return QVariant();
}

void PrerequisiteFrame::onDataChanged(bool changed)
{
    emit dataChanged(changed);
}

void PrerequisiteFrame::on_deleteButton_clicked()
{
    // The host may delete this frame in either handler.
    const QPointer<PrerequisiteFrame> self(this);
    // The counter stays raised over both signals, so a host may rebuild on the first and delete on
    // the second. If the frame dies in the first, neither the second signal nor the decrement
    // touches it.
    ++itemClicks;
    emit dataChanged(true);
    if (self)
        emit deleted(this);
    if (self)
        --itemClicks;
}

void PrerequisiteFrame::changeDragPillowLabelCursor(ObjectWidget *otherObject, QCursor cursor)
{
    // otherObject selects the frame meant, so one signal can be connected to several frames and
    // just that one changes its cursor.
    if (otherObject != this || !pillow || !pillow->getWidget())
        return;
    pillow->getWidget()->setCursor(cursor);
}

// ---- the creator -------------------------------------------------------------------------------

PrerequisiteFrameCreator::PrerequisiteFrameCreator()
{
    // The same literal is returned by getObjectClass; change both together.
    objectClass = QStringLiteral("prerequisiteFrame");
}

QString PrerequisiteFrameCreator::getObjectClass() const
{
    return QStringLiteral("prerequisiteFrame");
}

QString PrerequisiteFrameCreator::getObjectDescription() const
{
    return QString::fromUtf8("Фрейм требования");
}

QString PrerequisiteFrameCreator::getObjectGroup() const
{
    return QString::fromUtf8("Плагины");
}

ObjectBase *PrerequisiteFrameCreator::construct(const ObjectPropertyList &properties)
{
    return new PrerequisiteFrame(properties);
}
