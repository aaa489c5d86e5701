/*
 * Declares a form field that keeps a caption and an editor in one frame and stands between that
 * editor and the rest of the form. Requests and edited values leave through the refreshField and
 * updateField signals; refreshed data, focus requests and the changed state come in through slots.
 * Values can be read and written by name, with shorter overloads for the value, the view and the
 * type. The editor and the outer frame are held by QPointer, so either can turn null on its own
 * and needs a test before use.
 */
#pragma once

#include "containers/containercreator.h"
#include "fieldframes/fieldframeparts.h"
#include "objects/objectwidget.h"

#include "dbserial.h"
#include "fieldinfo.h"

#include <QFont>
#include <QPointer>
#include <QVariantMap>

class ChangesChecker;
class FieldEdit;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;

// One field of a form: a caption beside, above, after or below a field
// editor. The frame passes the value, the change notifications and the focus
// between the editor, the form's data source and the form's controller.
class ZVMETAGUI_EXPORT BaseFieldEditFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseFieldEditFrame(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseFieldEditFrame() override;

    bool eventFilter(QObject *obj, QEvent *event) override;
    // The pointer comes from a QPointer and may be null, so callers test it and do not keep it
    // across calls that can replace the editor.
    FieldEdit *getEditor() const;
    QLabel *getCaptionLabel() const { return captionLabel; }
    QGridLayout *getCentralFrameLayout() const { return centralFrameLayout; }
    void setupComponentsState();

signals:
    void refreshField(FieldInfo fieldInfo);
    // This overload also names the data source object by its id, for a receiver that has to tell
    // several objects apart. String-based connections must spell out the full argument list to
    // pick the right one.
    void refreshField(DBSerial dataSourceObjectId, FieldInfo fieldInfo);
    void updateField(FieldInfo _fieldInfo);
    void eventActivated(QEvent *event);
    void fieldChanged();
    void fieldChangedActual(bool);
    ZV_FIELD_FRAME_PASSED_SIGNALS

public:
    // Hands an edit still waiting for the change timer to the data at once.
    void reportPendingChanges();

public slots:
    void setProperties(const ObjectPropertyList &_properties) override;
    void setDefaultPropertiesForFieldEdit();
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    ObjectPropertyList getFastConnectionSignalProperties() const override;
    void setRootWidget(ObjectWidget *_rootWidget) override;
    QWidget *getWidget() const override;
    QWidget *getFocusWidget() const override;
    QWidget *getEffectWidget() const override;
    QList<QWidget *> getWidgets() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void makeAutoConnections() override;
    void initialized(QString dataPurpose, QVariantMap params);
    void setDataChanged(bool haveChanges);
    void refreshFieldByDataSourceObject(DBSerial dataSourceObjectId, int column);
    void refreshedField(FieldInfo _fieldInfo);
    void focusedField(FieldInfo _fieldInfo);
    // The name is shared by a signal without arguments and two slots with arguments. A connection
    // by member pointer needs an explicit overload choice, and one by string needs the exact
    // signature.
    void fieldChanged(bool haveChanges);
    void fieldChanged(bool haveChanges, QString tableMetaAlias, QString fieldMetaAlias);
    void setUseDataChangedSignal(bool _useDataChangedSignal);
    void setUseFieldChangedSignal(bool _useFieldChangedSignal);
    void setReadOnly(bool _isReadOnly) override;
    QVariant getValue(const QString &name, const QString &param = QString()) const override;
    QVariantMap getAvailableValues() const override;
    QVariant getValue() const;
    QString getView() const;
    QString getType() const;
    QVariantMap getCaptionIcon() const;
    QStringList getValues() const;
    void setValue(const QString &name, const QString &param, const QVariant &value) override;
    void setValue(const QVariant &value);
    void setView(const QString &view);
    void setType(const QString &type);
    void setCaptionIcon(const QVariantMap &captionIconProperties);
    void setFont(const QVariantMap &fontMap);
    void setBackgroundColor(const QString &color);
    void setCaption(const QString &text);
    int processKeyPress(int key, int modifiers) override;
    QList<FieldEditPointer> getFieldEdits() const override;

private slots:
    void onWidgetsChanged();
    void doFieldChangedActual();

private:
    // While it lives, the changes the editor reports are not passed on; the
    // ones still waiting on the changes checker's timer when it ends (a line
    // edit's text is reported on that timer) are dropped with it.
    struct QuietChanges
    {
        // Stores the former state before raising the flag. With two nested guards the outer one
        // holds false and the inner one true, so the end of the inner guard can be told from the
        // end of the outer one.
        explicit QuietChanges(BaseFieldEditFrame *frame) : frame(frame), was(frame->quiet) { frame->quiet = true; }
        ~QuietChanges();
        // A plain pointer that the guard does not own: the frame has to outlive the guard.
        BaseFieldEditFrame *frame;
        bool was;
    };

    QSharedPointer<ObjectQVariantProperty> ownValue(const char *name) const;
    void createFieldEdit();
    // Later: the old editor goes once control is back in the event loop.
    void deleteFieldEdit(bool later = false);
    void setFieldEditProperties();
    FieldInfo getFieldFromFieldEdit() const;
    int getFieldFrameLabelSize() const;
    void writeFramePropertiesInto(FieldInfo &field, bool fromEditType) const;
    ObjectBase *findPartner(const QString &objectClass, const QString &name) const;

    // Turns null by itself when the editor is deleted elsewhere.
    QPointer<FieldEdit> editor;
    QSpacerItem *captionSpacer = nullptr;
    ChangesChecker *changesChecker = nullptr;
    QString fieldMetaAlias;
    QString fieldTypeAlias;
    QString fieldEditType;
    QString currentType;
    QString selectionConstraintQuery;
    QString dataSourceName;
    FieldInfo ownFieldInfo;
    QStringList items;
    QVariant currentValue;
    bool updateCurrentValueOnChange = true;
    bool multiLine = false;
    QString multiLineEditMode;
    bool horizontalMultiLine = false;
    QString captionPosition = QStringLiteral("horizontal");
    int spacing = -1;
    bool adjustSizeToContent = false;
    bool useDataChangedSignal = true;
    bool useFieldChangedSignal = true;
    QString placeholder;
    bool necessaryField = false;
    zvfieldframe::Formats formats;
    QFont captionFont;
    bool useAutoConnection = true;
    QString controllerName;
    // The link to the data source and the link to the controller are tracked apart, so one can
    // exist without the other.
    bool connectedToDataSource = false;
    bool connectedToController = false;
    bool quiet = false;
    // Unlike the plain pointers after it, this one turns null when the widget is destroyed. It is
    // therefore the one to test before the layouts and labels are touched.
    QPointer<QFrame> outerFrame;
    QVBoxLayout *mainLayout = nullptr;
    QFrame *centralFrame = nullptr;
    QGridLayout *centralFrameLayout = nullptr;
    QFrame *captionFrame = nullptr;
    QHBoxLayout *captionFrameLayout = nullptr;
    QLabel *captionLabel = nullptr;
    QLabel *captionIcon = nullptr;
};

ZV_DECLARE_CONTAINER_CREATOR(BaseFieldEditFrameCreator)
