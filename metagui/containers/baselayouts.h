/*
 * Declares four components built on ObjectWidget: a spacer, and three containers that arrange
 * child widgets in one line, in wrapping rows or in a grid. A Qt layout is not a widget, so each
 * container holds a QFrame and a layout as separate members and offers getWidget and getLayout
 * side by side. Children arrive through addChildWidget as a widget paired with its ObjectWidget.
 * The Qt objects are held by QPointer, which turns null when the object is destroyed, so code that
 * uses these members has to allow for null.
 */
#pragma once

#include "containers/containercreator.h"
#include "objects/objectwidget.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QPointer>

// A forward declaration is enough here because the header only keeps a QPointer to the class; a
// source file that works through that pointer needs the full definition.
class FlowLayout;

// An empty component that takes the free room of a row or a column; a box
// layout gives it stretch 1 and every other child stretch 0.
class ZVMETAGUI_EXPORT BaseSpacer : public ObjectWidget
{
    Q_OBJECT

public:
    // The orientation is an argument of its own next to the property list, so one class can serve
    // both directions.
    BaseSpacer(const ObjectPropertyList &properties, const QString &orientation);
    ~BaseSpacer() override;

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    QVariant getValue(const QString &name, const QString &param) const override;
    QVariant getValue(const QString &name) const { return getValue(name, QString()); }

private:
    QPointer<QFrame> frame;
    QString orientation;
};

// Arranges the widgets of its children in one row or one column.
class ZVMETAGUI_EXPORT BaseBoxLayout : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseBoxLayout(const ObjectPropertyList &properties);
    ~BaseBoxLayout() override;

    // Sees the events of each object this filter is installed on before that object does;
    // returning true would stop the event there.
    bool eventFilter(QObject *watched, QEvent *event) override;

    static QString getDirectionName(int direction);
    static QBoxLayout::Direction getDirection(const QString &name);
    // A Qt::Alignment combines a horizontal and a vertical flag, for example AlignRight |
    // AlignTop, so two names go in here and two separate functions turn the value back into names.
    static Qt::Alignment getAlignment(const QString &horizontalName, const QString &verticalName);
    static QString getHorizontalAlignmentName(Qt::Alignment alignment);
    static QString getVerticalAlignmentName(Qt::Alignment alignment);
    static Qt::Alignment getDefaultAlignment(QBoxLayout::Direction direction);

signals:
    void clicked();

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    // The list comes in by non-const reference, so a caller must expect its own list to be changed
    // as well as a list to be returned.
    ObjectPropertyList addLayoutProperties(ObjectPropertyList &objectProperties) const;
    void setLayoutProperties(const ObjectPropertyList &_properties);
    QWidget *getWidget() const override;
    QLayout *getLayout() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void showFocus(bool haveFocus, ObjectWidget *previousFocusObjectWidget) override;
    void clearChildObjects() override;
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    // Forwards to the virtual two-argument version, so an override in a subclass still takes
    // effect; the callee must cope with a null child object.
    void addChildWidget(QWidget *childWidget) { addChildWidget(childWidget, nullptr); }
    void insertChildWidget(int index, QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void insertChildWidget(int index, QWidget *childWidget) { insertChildWidget(index, childWidget, nullptr); }
    bool isCanAddChild() const override;
    QMap<QString, QString> getTransformationClasses() const override;
    void resizeLayoutFrame(int width, int height);
    void onValueChanged(const QVariant &value);
    QVariant getFrameRect() const;
    void setSelectedItemProperty(const QVariant &item);
    int itemsCount() const;
    QWidget *widgetAt(int idx) const;

protected:
    QPointer<QFrame> layoutFrame;
    QPointer<QBoxLayout> boxLayout;
    // Initialised here, so it is false in every subclass until some code turns it on.
    bool autoSizing = false;
};

// Lines the widgets of its children up left to right and wraps them into
// further rows, optionally in columns of a fixed width.
class ZVMETAGUI_EXPORT BaseFlowLayout : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseFlowLayout(const ObjectPropertyList &properties);
    ~BaseFlowLayout() override;

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    void refreshWidget() override;
    QWidget *getWidget() const override;
    QLayout *getLayout() const override;
    void destructWidget() override;
    void showFocus(bool haveFocus, ObjectWidget *previousFocusObjectWidget) override;
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void addChildWidget(QWidget *childWidget) { addChildWidget(childWidget, nullptr); }
    void insertChildWidget(int index, QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void insertChildWidget(int index, QWidget *childWidget) { insertChildWidget(index, childWidget, nullptr); }
    bool isCanAddChild() const override;
    QMap<QString, QString> getTransformationClasses() const override;

private:
    QPointer<QFrame> frame;
    // Holds the layout without owning it: destroying a QPointer does not delete its target.
    QPointer<FlowLayout> flowLayout;
};

// Places the widgets of its children in the cells of a grid; a child
// without a cell gets the next one, written into its properties.
class ZVMETAGUI_EXPORT BaseGridLayout : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseGridLayout(const ObjectPropertyList &properties);
    ~BaseGridLayout() override;

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    QLayout *getLayout() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void showFocus(bool haveFocus, ObjectWidget *previousFocusObjectWidget) override;
    // Unlike the box and flow layouts, this class overrides no insertChildWidget: the place of a
    // child is its cell, not an index.
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void addChildWidget(QWidget *childWidget) { addChildWidget(childWidget, nullptr); }
    bool isCanAddChild() const override;
    QMap<QString, QString> getTransformationClasses() const override;
    void updateStretch(int stretch);
    // The call without an argument means a stretch of 1.
    void updateStretch() { updateStretch(1); }
    void invalidateLayout();

protected:
    QPointer<QFrame> frame;
    QPointer<QGridLayout> gridLayout;
};

// Each creator declared here needs a matching ZV_DEFINE_CONTAINER_CREATOR in a source file, as
// BaseSplitterCreator has, or code that uses it will not link.
ZV_DECLARE_CONTAINER_CREATOR(BaseBoxLayoutCreator)
ZV_DECLARE_CONTAINER_CREATOR(BaseFlowLayoutCreator)
ZV_DECLARE_CONTAINER_CREATOR(BaseGridLayoutCreator)
ZV_DECLARE_CONTAINER_CREATOR(HorizontalSpacerCreator)
ZV_DECLARE_CONTAINER_CREATOR(VerticalSpacerCreator)
