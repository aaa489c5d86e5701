#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QCursor>
#include <QPointer>

class QBoxLayout;
class QEvent;
class QFrame;

// The form object "prerequisiteFrame": one item of an interactive editor.
// It shows the requirement named by its property "info" ({"name": ...}) in
// an inner form of the storage's class "PrerequisiteFrame" (a label
// "ПодписьНазванияТребования", a drag handle "ПодушкаПеремещения" and a
// delete button raising "onDeleteButtonClickedVirtualSignal()"), and tells
// its host when the user deletes the item (dataChanged(true), then
// deleted(this)) or changes it; the host sets the handle's cursor.
class PrerequisiteFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit PrerequisiteFrame(const ObjectPropertyList &properties);
    ~PrerequisiteFrame() override;

    ObjectWidget *itemObject() const { return item.data(); }
    ObjectWidget *dragHandle() const { return pillow.data(); }

    using ObjectWidget::getValue;
    QVariant getValue(const QString &name, const QString &param) const override;

signals:
    void eventActivated(ObjectWidget *eventObject, QEvent *event);
    void deleted(ObjectWidget *otherObject);

public slots:
    void onDataChanged(bool changed);
    void on_deleteButton_clicked();
    void changeDragPillowLabelCursor(ObjectWidget *otherObject, QCursor cursor);
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;

private:
    void rebuildItem();
    void dropItem();

    QBoxLayout *layout = nullptr;
    QPointer<QFrame> frame;
    QPointer<ObjectWidget> item;
    QPointer<ObjectWidget> pillow;
    QString name;
    // Depth of the item's delete-button click being reported to the host.
    int itemClicks = 0;
};

class PrerequisiteFrameCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ObjectWidgetCreator_iid FILE "prerequisiteframe.json")
    Q_INTERFACES(ObjectWidgetCreator)

public:
    PrerequisiteFrameCreator();

public slots:
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
