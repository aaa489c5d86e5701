#pragma once

// The form object "quickSceneWidget": shows a QML scene, named by the
// property "qmlPath", whose text comes from the templates of the data
// storage (sub-folder "qml") or of the database. The form's value "qmlData"
// is the scene's: getValue and setValue for that name call the functions
// getValue() and setValue(value) of the scene's root object. The scene sees
// the widget ("quickWidget"), "systemUtils" and "styleHelper".

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QPointer>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>

class QuickSceneWidget : public ObjectWidget
{
    Q_OBJECT

public:
    explicit QuickSceneWidget(const ObjectPropertyList &properties);
    ~QuickSceneWidget() override;

    QQuickView *quickView() const { return view.data(); }
    // The root object of the scene shown (none before a scene is loaded or
    // after one failed).
    QQuickItem *sceneRoot() const { return scene.data(); }
    // A scene name that stays inside the folders it is looked up and written
    // in: not empty, not absolute, no ".." part, no backslash.
    static bool isSafeSceneName(const QString &name);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void showWidget() override;
    void refreshWidget() override;
    void destructWidget() override;
    void setValue(const QString &name, const QString &param, const QVariant &value) override;
    QVariant getValue(const QString &name, const QString &param) const override;

    QString getQmlFileName();
    // False when the scene was refused or not found (the previous scene stays).
    bool setQmlFileName(QString _relativeQmlFilePath);

private:
    QVariant findValue(const char *name) const;
    void release();
    void releaseScene();
    // Shows the container where an owner holds it (never as a window).
    void showInOwner();
    void fitScene();

    QString qmlFileName;
    QPointer<QQuickView> view;
    // The view's root object: the scenes are placed in it and replaced
    // there (see setQmlFileName).
    QPointer<QQuickItem> host;
    QPointer<QQuickItem> scene;
    QPointer<QQmlComponent> sceneComponent;
    // Counts the scene loads: a scene asking for the next while it is made
    // has its load overtaken.
    quint64 loads = 0;
    QPointer<QWidget> container;
};

class QuickSceneWidgetCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ObjectWidgetCreator_iid FILE "quickscenewidget.json")
    Q_INTERFACES(ObjectWidgetCreator)

public:
    QuickSceneWidgetCreator();

public slots:
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
