#pragma once

#include "containers/containercreator.h"
#include "objects/objectwidget.h"

#include <QHash>
#include <QPointer>
#include <QSplitter>

class QFrame;

// Places the widgets of its children side by side (or one above the other)
// with handles between them; every child sits in a pane frame of its own so
// that hiding the child hides its whole pane.
class ZVMETAGUI_EXPORT BaseSplitter : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseSplitter(const ObjectPropertyList &properties);
    ~BaseSplitter() override;

    static QString getOrientationName(Qt::Orientation orientation);
    static Qt::Orientation getOrientation(const QString &name);
    // The pane sizes of a sizes text ("300,300"): empty parts dropped, a part
    // that is no number counts 0.
    static QList<int> parseSizes(const QString &text);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void showFocus(bool haveFocus, ObjectWidget *previousFocusObjectWidget) override;
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void addChildWidget(QWidget *childWidget) { addChildWidget(childWidget, nullptr); }
    bool isCanAddChild() const override;
    void setSizes(const QString &_sizes);
    QString getSizes() const;
    void restoreState(const QString &state);
    QString saveState() const;

private slots:
    void childVisibleChanged(bool isVisible);
    void setChildWidgetFrameVisible(QWidget *childWidgetFrame, bool isVisible);

private:
    void applySizes();

    QPointer<QSplitter> splitter;
    QString sizes;
    QHash<ObjectWidget *, QPointer<QFrame>> childWidgetFrames;
};

ZV_DECLARE_CONTAINER_CREATOR(BaseSplitterCreator)
