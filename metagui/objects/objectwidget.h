/*
 * Couples a form object with the Qt widget it controls. Settings arrive as a property list through
 * setProperties, are kept in the protected fields here and are pushed to the widget by
 * applyWidgetProperties; getProperties reads them back from both places. The focus and
 * necessary-field shadows compete for one slot, the graphics effect of getEffectWidget, so their
 * two guarded pointers have to be read together. Events of registered objects come in through
 * eventFilter and leave as signals. Both getWidget and getEffectWidget can return null, and
 * callers have to test for it.
 */
#pragma once

#include "objects/objectbase.h"
#include "objects/objectfocuseffect.h"
#include "fieldinfo.h"

#include <QEvent>
#include <QMap>
#include <QPointer>
#include <QSizePolicy>
#include <QWidget>

class QLayout;
class ObjectWidget;

// Turns null by itself when the object is deleted, so a list of these can outlive its members.
// Test an entry before using it.
typedef QPointer<ObjectWidget> ObjectWidgetPointer;
// Field editors are QObjects of the field-editor part of the library.
typedef QObject *FieldEditPointer;

// The base of every visible form object. It is a QObject beside a widget,
// not a widget: a subclass makes the widget and returns it from getWidget;
// the widgets of child objects are placed through addChildWidget.
class ZVMETAGUI_EXPORT ObjectWidget : public ObjectBase
{
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly NOTIFY readOnlyChanged)
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged)

public:
    ObjectWidget();
    ~ObjectWidget() override;

    // Runs for the objects given to installEventFilterOfObject. Returning true stops the event
    // before obj sees it; this happens for accepted mime_json drags and drops, and when a slot of
    // eventFiltered has deleted this object.
    bool eventFilter(QObject *obj, QEvent *event) override;

    static bool findParentObjectWidgetsForChilds(const ObjectWidgetPointer &parent, QList<ObjectWidgetPointer> &result,
                                                 const QList<ObjectWidgetPointer> &childs, const QString &className);
    static bool findParentObjectWidgetsForChild(const ObjectWidgetPointer &parent, QList<ObjectWidgetPointer> &result,
                                                const ObjectWidgetPointer &child, const QString &className);

    // The style constant of that name: this object's "constants" override,
    // then the theme, then the default.
    QVariant getStyleConstant(const QString &name, const QVariant &defaultValue) const;
    // The same without the override map, from the default theme.
    static QVariant getThemeConstant(const QString &name, const QVariant &defaultValue,
                                     const QVariantMap &overrides = QVariantMap());

    // Null while no focus shadow is shown, and also once another graphics effect has replaced it
    // on the widget.
    FocusEffect *getFocusEffect() const { return focusEffect; }
    FocusEffect *getNecessaryFieldEffect() const { return necessaryFieldEffect; }

signals:
    void dataChanged(bool haveChanges);
    void enabledChanged(bool isEnabled);
    void visibleChanged(bool isVisible);
    void readOnlyChanged(bool isChanged);
    void widgetsChanged();
    // Emitted from inside eventFilter, before obj handles the event. The event pointer is valid
    // only during the emit, so a queued connection must not use it.
    void eventFiltered(QObject *obj, QEvent *event);
    // The map has three keys: object (the widget dropped on), objectWidget (this object) and data
    // (the list parsed from the JSON payload).
    void objectDropped(QVariantMap data);
    // Emitted when a fade-out ends, just before the widget is hidden.
    void becomeAnimatedInvisible();
    void becomeAnimatedVisible();
    void timerElapsed();
    void commitAllChanges(bool *ok);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    ObjectPropertyList getFastConnectionSignalProperties() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    virtual QWidget *getParentWidget() const;
    virtual void setParentWidget(QWidget *_parentWidget);
    virtual ObjectWidget *getRootWidget() const;
    virtual void setRootWidget(ObjectWidget *_rootWidget);
    virtual QList<ObjectWidgetPointer> getChildObjectWidgets() const;
    virtual QList<ObjectWidgetPointer> getAllChildObjectWidgets(bool startFromFocusWidget) const;
    // Inline short forms like this one are not virtual and forward to the full form, so a subclass
    // overrides the full form alone. Such an override hides the short form for calls through the
    // subclass type unless a using declaration brings it back.
    QList<ObjectWidgetPointer> getAllChildObjectWidgets() const { return getAllChildObjectWidgets(false); }
    virtual QList<ObjectWidgetPointer> getAllChildObjectWidgetsOfComponentObject(bool reverseOrder) const;
    QList<ObjectWidgetPointer> getAllChildObjectWidgetsOfComponentObject() const
    {
        return getAllChildObjectWidgetsOfComponentObject(false);
    }
    virtual void deleteChildObjectWidgets();
    virtual QWidget *getWidget() const;
    virtual QWidget *getFocusWidget() const;
    // The widget that carries the shadows; null means that none can be shown. A widget holds one
    // graphics effect at a time, and setting a new one deletes the old.
    virtual QWidget *getEffectWidget() const;
    virtual QList<QWidget *> getWidgets() const;
    virtual ObjectWidget *getObjectWidgetForChilds() const;
    virtual QWidget *getWidgetForChilds() const;
    virtual QLayout *getLayout() const;
    QList<ObjectBasePointer> addChildObjects(const QList<ObjectBasePointer> &_childObjects) override;
    void createChildObjects(bool withoutRefreshObject) override;
    void createChildObjects() { createChildObjects(false); }
    virtual void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget);
    void addChildWidget(QWidget *childWidget) { addChildWidget(childWidget, nullptr); }
    virtual void insertChildWidget(int index, QWidget *childWidget, ObjectWidget *childObjectWidget);
    void insertChildWidget(int index, QWidget *childWidget) { insertChildWidget(index, childWidget, nullptr); }
    virtual QWidget *takeChildWidget(int index);
    virtual void showWidget();
    virtual void refreshWidget();
    virtual void refreshWidgetFinished();
    virtual void refreshWidgetFromDataUnit();
    virtual void reloadWidget();
    virtual void destructWidget();
    virtual void setFocus(int reason);
    virtual void setFocus();
    // Slides the new shadow in from the side of previousFocusObjectWidget. If that is null or this
    // object itself, the shadow appears without the slide.
    virtual void showFocus(bool haveFocus, ObjectWidget *previousFocusObjectWidget);
    // The argument points at the member to clear, which is null afterwards.
    virtual void clearEffect(QPointer<FocusEffect> *effect);
    void ensureFocusWidgetVisible();
    virtual void showInvalidNecessaryFieldEffect(bool haveEffect);
    // Called when the slide animation finishes and at the end of clearEffect, so it can run with
    // or without a shadow in place.
    virtual void showFocusFinished();
    virtual void showFocusOnComponent(bool haveFocus);
    virtual bool isCommitAllChangesEnabled() const;
    virtual bool commitAllChanges();
    virtual int processKeyPress(int key, int modifiers);
    virtual bool isReadOnly() const;
    void setReadOnly(bool readOnly) override;
    virtual void setValue(const QString &name, const QString &param, const QVariant &value);
    virtual QVariant getValue(const QString &name, const QString &param) const;
    QVariant getValue(const QString &name) const { return getValue(name, QString()); }
    virtual QVariantMap getAvailableValues() const;
    virtual QList<FieldEditPointer> getFieldEdits() const;
    virtual QObject *getFirstFieldEdit() const;
    virtual QObject *getFieldEdit(const QString &fieldMetaAlias) const;
    virtual QList<FieldInfo> getSystemFieldInfos() const;
    virtual void setWidgetProperty(const QString &name, const QVariant &value);
    // An empty type list stands for every event type. With replaceTypes the types recorded earlier
    // for obj are dropped; otherwise the new ones are appended.
    virtual void installEventFilterOfObject(QObject *obj, const QList<QEvent::Type> &types, bool replaceTypes);
    void installEventFilterOfObject(QObject *obj, const QList<QEvent::Type> &types)
    {
        installEventFilterOfObject(obj, types, false);
    }
    void installEventFilterOfObject(QObject *obj) { installEventFilterOfObject(obj, QList<QEvent::Type>(), false); }
    virtual void setEnabled(bool isEnabled);
    virtual void setDisabled(bool isDisabled);
    virtual bool isEnabled() const;
    virtual bool haveVisibleProperty() const;
    virtual bool haveEnableProperty() const;
    virtual void setVisible(bool visible);
    virtual bool isVisible() const;
    virtual bool getAcceptDrops() const;
    virtual void setAcceptDrops(bool acceptDrops);
    // The duration is in milliseconds; the short form passes 2000, which is two seconds.
    virtual void makeAnimatedVisibility(bool visibility, int animationDuration);
    void makeAnimatedVisibility(bool visibility) { makeAnimatedVisibility(visibility, 2000); }
    void setTabOrder(ObjectWidget *nextObjectWidget);
    QString getHotKey() const { return hotKey; }
    QString getHotKey2() const { return hotKey2; }
    void setHotKey(const QString &_hotKey) { hotKey = _hotKey; }
    void setHotKey2(const QString &_hotKey2) { hotKey2 = _hotKey2; }
    QString getHotKeyHandler() const { return hotKeyHandler; }

protected:
    // The widget part of refreshWidget: applies the widget properties.
    void applyWidgetProperties();
    // False means that there is no widget, and applyWidgetProperties then stops before the
    // settings that need one.
    bool applyStyleProperties();
    static QSizePolicy::Policy getSizePolicy(const QString &name);
    static QString getSizePolicyString(const QSizePolicy::Policy &policy);
    static QStringList getSizePolicyItems();
    // Callers take a null result as a reason to leave the current setting alone.
    QSharedPointer<ObjectQVariantProperty> widgetProperty(const QString &name) const;

    QWidget *parentWidget = nullptr;
    // A theme sheet name or a file path, not the text of the sheet.
    QString styleSheet;
    QVariantMap constants;
    // Tested when a shadow is about to be shown. Switching it off does not remove a shadow that is
    // already there.
    bool showFocusEnabled = true;
    bool necessaryFieldEffectEnabled = true;
    bool commitAllChangesEnabled = false;
    bool autoMinimumSize = false;
    QString hotKey;
    QString hotKey2;
    QString hotKeyHandler;
    // Guarded: a widget deletes its graphics effect when another is set.
    QPointer<FocusEffect> focusEffect;
    QPointer<FocusEffect> necessaryFieldEffect;
    // Keyed by the watched object. An empty list lets every event type through to eventFiltered,
    // while an object absent from the map raises no such signal.
    QMap<QObject *, QList<QEvent::Type>> eventFilterTypes;
    bool readOnly = false;
    bool visible = true;
    bool acceptDrops = false;
};

// Lets the guarded pointers, alone or in a list, be stored in a QVariant.
Q_DECLARE_METATYPE(ObjectWidgetPointer)
Q_DECLARE_METATYPE(QList<ObjectWidgetPointer>)
