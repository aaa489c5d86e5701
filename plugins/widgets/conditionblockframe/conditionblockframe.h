#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QCursor>
#include <QPointer>
#include <QStringList>

class QBoxLayout;
class QFrame;

// One logical operator of a filter tree ("operatorAnd", "operatorOr",
// "operatorNot"): a header taken from the component
// "conditionBlockFrameTemplate" and, below it, the child elements (filter
// elements and further blocks) one under the other. The block composes no
// condition; it keeps the list of its registered children and reports
// deletions to the filter editor that owns the tree.
class ConditionBlockFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit ConditionBlockFrame(const ObjectPropertyList &properties);
    ~ConditionBlockFrame() override;

    // The drag events of the block's own widget go to whoever registered for
    // them (the filter editor), which alone accepts or refuses them.
    bool eventFilter(QObject *obj, QEvent *event) override;

signals:
    void eventActivated(ObjectWidget *eventElement, QEvent *event);
    void deleted(ObjectWidget *otherOperator);
    void beforeDeleteChildElement(ObjectWidget *childElement);
    void childElementDeleted(ObjectWidget *childElement);

public slots:
    void on_deleteOperatorButton_clicked();
    void on_childElementDeleted(ObjectWidget *childElement);
    void on_childElementRemove(ObjectWidget *childElement);
    void on_dragReplace(ObjectWidget *childElement, QWidget *dragWidget);
    void changeDragPillowLabelCursor(ObjectWidget *objectWidget, QCursor cursor);
    QList<ObjectWidgetPointer> getChildObjectWidgets() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void insertChildWidget(int index, QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void setValue(const QString &name, const QString &param, const QVariant &value) override;
    QVariant getValue(const QString &name, const QString &param) const override;

private:
    void buildHeader();
    bool isChildElementClass(const ObjectWidget *object) const;

    QString operatorName;
    QString operatorCaption;
    bool deletable = true;
    bool movable = true;
    bool acceptsDrops = true;
    QList<ObjectWidgetPointer> childElements;
    QStringList childElementClasses;
    bool quickFiltersMode = false;
    QPointer<QBoxLayout> frameLayout;
    QPointer<QFrame> frameWidget;
    QPointer<ObjectWidget> captionFrame;
    QPointer<ObjectWidget> deleteButton;
    QPointer<ObjectWidget> dragPillow;
    QPointer<ObjectWidget> header;
};

class ConditionBlockFrameCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.ConditionBlockFrameCreator" FILE "conditionblockframe.json")
    Q_INTERFACES(ObjectWidgetCreator)

public:
    ConditionBlockFrameCreator();

    // Overrides only: the creator adds no methods of its own.
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
