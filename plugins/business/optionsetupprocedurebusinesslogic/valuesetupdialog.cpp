/*
 * Turns single values into framed editors inside a dialog that is built from templates at run
 * time. A caller makes the dialog, looks up its controller, converts each value with fieldOf and
 * hands the result to addFieldFrame, and calls arrangeFieldFrames once at the end. The functions
 * keep no state between calls; the last step recognises the frames by the dynamic property
 * "valueSetupField" that addFieldFrame puts on their widgets. A frame added after the arranging
 * would therefore stay outside the scrolling area.
 */
#include "valuesetupdialog.h"

#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "objectproperty.h"
#include "objects/objectbasecreator.h"
#include "objects/objectdatasource.h"

#include <QBoxLayout>
#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace zvvaluesetup {

namespace {

ObjectPropertyPointer value(const QString &name, const QVariant &content)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, content, true));
}

} // namespace

FieldInfo fieldOf(const QString &name, const QString &caption, const QString &description, const FieldInfo &typeInfo,
                  const QVariant &value, bool linkView)
{
    FieldInfo field;
    // The key serves as both name and meta alias, so an editor can be matched to its value by
    // either.
    field.fieldName = name;
    field.fieldMetaAlias = name;
    field.comment = caption;
    field.description = description;
    field.fieldType = typeInfo.fieldType;
    field.forSelect = true;
    field.chosen = true;
    field.currentValue = value;
    field.currentView = value.toString();
    field.currentType = typeInfo.fieldType.typeAlias;
    field.properties = typeInfo.properties;
    // The view starts as the value's plain text and is replaced only for a linked edit type, and
    // only while the global helper exists. The lookup is given the field itself, so it has to come
    // after the type, properties and value are filled in.
    if (linkView && FieldInfo::isLinkedType(field.fieldType.editType) && objectDataHelper)
        field.currentView = objectDataHelper->getLinkFieldView(field);
    return field;
}

ObjectWidget *createDialog(const QString &objectClass, const QString &name, const ObjectPropertyList &properties)
{
    auto *dialogTemplate = new ObjectBaseTemplate();
    dialogTemplate->setObjectType(QStringLiteral("widget"));
    dialogTemplate->setObjectClass(objectClass);
    dialogTemplate->setObjectName(name);
    ObjectWidget *dialog = ObjectWidgetCreator::createObjectWidget(dialogTemplate, properties, nullptr, nullptr, true);
    // A failed creation leaves the template with this function, which deletes its whole tree;
    // after a success it must not be deleted here.
    if (!dialog)
        ObjectBaseTemplate::deleteTree(dialogTemplate);
    return dialog;
}

BaseController *findController(ObjectWidget *dialog, const QString &name)
{
    // A null dialog, an unknown name and a controller of another class all come back as null, so
    // callers need one check.
    return dialog ? qobject_cast<BaseController *>(ObjectController::findController(dialog, name, true, false)) : nullptr;
}

bool addFieldFrame(ObjectWidget *dialog, BaseController *controller, const FieldInfo &field,
                   QList<FieldEditPointer> &edits)
{
    auto *frameTemplate = new ObjectBaseTemplate();
    frameTemplate->setObjectName(QStringLiteral("baseFieldFrame for %1").arg(field.fieldName));
    frameTemplate->setObjectClass(QStringLiteral("baseFieldFrame"));
    frameTemplate->addObjectProperty(value(QStringLiteral("fieldFrameCaption"), QStringLiteral("%1:").arg(field.comment)),
                                     false);
    frameTemplate->addObjectProperty(value(QStringLiteral("fieldFrameDescription"), QStringLiteral("%1").arg(field.description)),
                                     false);
    // The field goes in through its own property class, since the other frame properties carry
    // plain variants.
    frameTemplate->addObjectProperty(
        ObjectPropertyPointer(new ObjectFieldInfoProperty(QStringLiteral("fieldFrameFieldInfo"), field, true)), false);
    frameTemplate->addObjectProperty(value(QStringLiteral("fieldFrameLabelSize"), 200), false);
    frameTemplate->addObjectProperty(value(QStringLiteral("fieldFrameEditSize"), QStringLiteral("allSpace")), false);
    ObjectWidget *frame = ObjectWidgetCreator::createObjectWidget(frameTemplate, ObjectPropertyList(), nullptr, nullptr, true);
    if (!frame) {
        ObjectBaseTemplate::deleteTree(frameTemplate);
        return false;
    }
    // The connections are made by signature text, so a renamed signal or slot fails only at run
    // time, with a Qt warning. They come before refreshWidget so that a change signalled during
    // the refresh already reaches the controller.
    if (controller) {
        QObject::connect(frame, SIGNAL(dataChanged(bool)), controller, SLOT(dataChanged(bool)));
        QObject::connect(controller, SIGNAL(setDataChanged(bool)), frame, SLOT(setDataChanged(bool)));
    }
    frame->refreshWidget();
    dialog->addChildWidget(frame->getWidget(), frame);
    // This mark is all that arrangeFieldFrames goes by; without it a frame would be treated like
    // the command row.
    if (QWidget *widget = frame->getWidget())
        widget->setProperty("valueSetupField", true);
    edits.append(frame->getFieldEdits());
    return true;
}

void arrangeFieldFrames(ObjectWidget *dialog)
{
    QWidget *root = dialog ? dialog->getWidget() : nullptr;
    if (!root)
        return;
    QList<QWidget *> frames;
    // The search is recursive, so a frame is found however deep in the dialog it was placed.
    for (QWidget *child : root->findChildren<QWidget *>()) {
        if (child->property("valueSetupField").toBool())
            frames.append(child);
    }
    // The first frame's parent stands for all of them: the frames are expected to share one box
    // layout. With no frames, or a layout of another kind, the dialog stays as it was.
    QWidget *holder = frames.isEmpty() ? nullptr : frames.first()->parentWidget();
    auto *layout = holder ? qobject_cast<QBoxLayout *>(holder->layout()) : nullptr;
    if (!layout)
        return;
    auto *area = new QScrollArea(holder);
    area->setObjectName(QStringLiteral("valueSetupFieldsArea"));
    // The content follows the area's width, and with the horizontal bar off only the height
    // scrolls.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(area);
    content->setObjectName(QStringLiteral("valueSetupFields"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    for (QWidget *frame : qAsConst(frames)) {
        // Each frame leaves the old layout before the new column takes it and makes it a child of
        // content. The fixed vertical policy holds it at its hinted height, and the stretch after
        // the last frame absorbs spare room.
        layout->removeWidget(frame);
        frame->setSizePolicy(frame->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        column->addWidget(frame);
    }
    column->addStretch(1);
    // The content gets its layout before setWidget, as QScrollArea requires; from here the area
    // owns it.
    area->setWidget(content);
    // What stays of the dialog's layout (the command row) goes below the
    // fields, at its own height.
    QList<QLayoutItem *> rest;
    // Taking from index 0 until nothing is left keeps the items' order and lets the area go in
    // first. takeAt passes ownership to this function, and addItem below gives it back.
    while (layout->count() > 0)
        rest.append(layout->takeAt(0));
    layout->addWidget(area, 1);
    for (QLayoutItem *item : qAsConst(rest)) {
        // Spacers and nested layouts have no widget and go back unchanged. Items return with
        // stretch 0 against the area's 1.
        if (QWidget *widget = item->widget())
            widget->setSizePolicy(widget->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        layout->addItem(item);
    }
}

} // namespace zvvaluesetup
