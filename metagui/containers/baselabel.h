#pragma once

#include "containers/containercreator.h"
#include "objects/objectwidget.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

// A text (plain or rich, with links) in a frame, optionally taken from a
// style constant and optionally shrunk to fit the room it is given.
class ZVMETAGUI_EXPORT BaseLabel : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseLabel(const ObjectPropertyList &properties);
    ~BaseLabel() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    QLabel *getLabel() const { return label.data(); }
    int getConfiguredFontSize() const { return fontSize; }
    int getMinimumFontSize() const { return minimumFontSize; }

signals:
    void linkActivated(QString url);
    void linkHovered(QString url);
    void clicked();

public slots:
    void setProperties(const ObjectPropertyList &_properties) override;
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void setText(const QString &text);
    QString getText() const;
    bool haveText() const;
    void setTextVisible(bool visible);
    int calculateHeight(int width = 0);
    QVariant getValue(const QString &name, const QString &param = QString()) const override;
    void setValue(const QString &name, const QString &param, const QVariant &value) override;
    void setBackgroundColor(const QString &color);
    void setFontColor(const QString &color);

protected:
    // The largest size from the configured one down to the minimum whose text
    // fits the label; never below 1 point.
    void fitFont();

    QPointer<QFrame> frame;
    QPointer<QHBoxLayout> frameLayout;
    QPointer<QLabel> label;
    QFont font;
    QString textConstant;
    QString textConstantFileName;
    int fontSize = 10;
    bool autoAdjustmentOfFontSize = false;
    int minimumFontSize = 6;
};

// A label preset for headings (20 points).
class ZVMETAGUI_EXPORT BaseCaptionLabel : public BaseLabel
{
    Q_OBJECT

public:
    explicit BaseCaptionLabel(const ObjectPropertyList &properties);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
};

// An empty label styled as a horizontal or vertical separator by the theme.
class ZVMETAGUI_EXPORT BaseSeparatorLabel : public BaseLabel
{
    Q_OBJECT

public:
    BaseSeparatorLabel(const ObjectPropertyList &properties, const QString &orientation);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QVariant getValue(const QString &name, const QString &param = QString()) const override;
    void refreshWidget() override;

private:
    QString orientation;
};

ZV_DECLARE_CONTAINER_CREATOR(BaseLabelCreator)
ZV_DECLARE_CONTAINER_CREATOR(BaseCaptionLabelCreator)
ZV_DECLARE_CONTAINER_CREATOR(BaseSeparatorLabelCreator)
