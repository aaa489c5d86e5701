#pragma once

#include "containers/containercreator.h"
#include "fieldframes/fieldframeparts.h"
#include "objects/objectwidget.h"

#include "dbserial.h"
#include "fieldinfo.h"

#include <QFont>
#include <QPointer>
#include <QVariantMap>

class AdvancedLineEdit;
class ChangesChecker;
class FieldEdit;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

// The widgets of a field frame as its designer form lays them out.
struct BaseFieldFrameForm
{
    void setupUi(QFrame *frame);

    QVBoxLayout *mainLayout = nullptr;
    QFrame *centralFrame = nullptr;
    QGridLayout *centralFrameLayout = nullptr;
    QFrame *captionFrame = nullptr;
    QHBoxLayout *captionFrameLayout = nullptr;
    QToolButton *pasteButton = nullptr;
    QFrame *fieldMetaAliasFrame = nullptr;
    QHBoxLayout *fieldMetaAliasFrameLayout = nullptr;
    AdvancedLineEdit *fieldMetaAliasLineEdit = nullptr;
    QToolButton *fieldMetaAliasCopyButton = nullptr;
    QLabel *fieldCaptionLabel = nullptr;
};

// One field of a record in the forms the business logic generates: a
// caption row and the field's editor, built once from the complete field
// description the template carries ("fieldFrameFieldInfo"). The frame joins
// the main data source of its component by itself and exchanges field
// descriptions with it.
class ZVMETAGUI_EXPORT BaseFieldFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseFieldFrame(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseFieldFrame() override;

    bool eventFilter(QObject *obj, QEvent *event) override;
    FieldEdit *getEditor() const;
    const BaseFieldFrameForm &form() const { return ui; }
    bool isAutoConnected() const { return autoConnected; }

signals:
    void refreshField(FieldInfo fieldInfo);
    void updateField(FieldInfo _fieldInfo);
    void fieldChanged();
    ZV_FIELD_FRAME_PASSED_SIGNALS

public:
    // Hands an edit still waiting for the change timer to the data at once.
    void reportPendingChanges();

public slots:
    QString getObjectClassAlias() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    ObjectPropertyList getProperties() const override;
    ObjectPropertyList getFastConnectionSignalProperties() const override;
    void setRootWidget(ObjectWidget *_rootWidget) override;
    QWidget *getWidget() const override;
    QWidget *getFocusWidget() const override;
    QWidget *getEffectWidget() const override;
    QList<QWidget *> getWidgets() const override;
    void refreshWidget() override;
    void reloadWidget() override;
    void destructWidget() override;
    bool isValid() const;
    void setNecessaryField(bool isNecessaryField);
    void setAlwaysValid(bool isAlwaysValid);
    void setReadOnly(bool _isReadOnly) override;
    QVariant getValue(const QString &name, const QString &param = QString()) const override;
    QVariantMap getAvailableValues() const override;
    QVariant getValue() const;
    QString getView() const;
    QString getType() const;
    QVariantMap getCaptionIcon() const;
    void setValue(const QString &name, const QString &param, const QVariant &value) override;
    void setValue(const QVariant &value);
    void setView(const QString &view);
    void setType(const QString &type);
    void setCaptionIcon(const QVariantMap &captionIconProperties);
    void setFont(const QVariantMap &fontMap);
    void setBackgroundColor(const QString &color);
    int processKeyPress(int key, int modifiers) override;
    QList<FieldEditPointer> getFieldEdits() const override;
    void insertValue(const QVariant &value);
    void setExecFormat(const QString &_execFormat);
    QString getExecFormat() const;
    void initialized(QString dataPurpose, QVariantMap params);
    void setDataChanged(bool haveChanges);
    void reload();
    void refreshedField(FieldInfo _fieldInfo);
    void focusedField(FieldInfo _fieldInfo);
    void fieldChanged(bool haveChanges, QString tableMetaAlias, QString fieldMetaAlias);
    void setUseDataChangedSignal(bool _useDataChangedSignal);
    void setUseFieldChangedSignal(bool _useFieldChangedSignal);
    void setPasteTextEnabled(bool _enabled);
    void setCaption(const QString &text);
    void setText(const QString &text);
    QString getText() const;
    FieldInfo getFieldInfo() const;
    QString getFieldMetaAlias() const;
    FieldInfo getFieldFromFieldEdit() const;
    DBSerial getIdFromFieldEdit() const;

private slots:
    void onWidgetsChanged();
    void fieldMetaAliasCopyButtonClicked();

private:
    QSharedPointer<ObjectQVariantProperty> ownValue(const char *name) const;
    void readFormatProperties(const char *extraName, QString *extraMember);
    ObjectPropertyPointer ownProperty(const char *name) const;
    void placeEditor();
    void makeOwnConnections();
    int getFieldFrameLabelSize() const;
    // Necessary and always-valid switches: the editor's report of its new
    // look goes out as a description without a change ("ncd").
    template<class Switch>
    void switchQuietly(Switch apply);
    AdvancedLineEdit *lineEditOfEditor() const;

    QPointer<QFrame> frame;
    BaseFieldFrameForm ui;
    FieldInfo fieldInfo;
    QPointer<FieldEdit> editor;
    ChangesChecker *changesChecker = nullptr;
    QString captionOrientation = QStringLiteral("horizontal");
    QSpacerItem *captionSpacer = nullptr;
    bool useAutoConnection = true;
    bool autoConnected = false;
    bool adjustSizeToContent = false;
    bool useDataChangedSignal = true;
    bool useFieldChangedSignal = true;
    QString placeholder;
    bool necessaryField = false;
    zvfieldframe::Formats formats;
    QFont captionFont;
    QString fieldEditType;
    QLabel *captionIcon = nullptr;
};

// A field frame lives only inside a container (the form places it).
class ZVMETAGUI_EXPORT BaseFieldFrameCreator : public ObjectWidgetCreator
{
public:
    BaseFieldFrameCreator();
    bool isContainerRequired() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
