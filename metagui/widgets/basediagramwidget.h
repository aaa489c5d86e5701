#pragma once

// The diagram component needs the module diagram library; without it the
// class is not built (its creator is not registered).
#ifdef ZVMETAGUI_HAS_ZVDASHBOARD

#include "containers/containercreator.h"
#include "objects/objectwidget.h"

#include <QColor>
#include <QPointer>
#include <QUuid>
#include <QVariantMap>

class ModuleDiagramWidget;

// A simple diagram of boxes and links that a script hands over as one JSON
// text (setDiargamModel); it reports the user data of the element the user
// selects or activates.
class ZVMETAGUI_EXPORT BaseDiagramWidget : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseDiagramWidget(const ObjectPropertyList &properties);
    ~BaseDiagramWidget() override;

    // "#rrggbb" (either case) gives that opaque colour; anything else none.
    static QColor colorFromText(const QString &text);

signals:
    void elementSelected(QVariantMap _userData);
    void elementActivated(QVariantMap _userData);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    // The name scripts call (sic).
    void setDiargamModel(QString _model);
    void onElementSelected(QUuid _uuid, QVariantMap _userData);
    void onElementActivated(QUuid _uuid, QVariantMap _userData);
    QVariantMap getCurrentItemUserData();
    QString rgbToHexString(int _r, int _g, int _b);

private:
    QPointer<ModuleDiagramWidget> diagramWidget;
    QVariantMap currentItemUserData;
};

ZV_DECLARE_CONTAINER_CREATOR(BaseDiagramWidgetCreator)

#endif
