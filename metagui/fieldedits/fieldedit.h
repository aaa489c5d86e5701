#pragma once

#include "zvmetagui_global.h"

#include "objects/objectwidget.h"

#include "changeschecker.h"
#include "datahelper.h"
#include "fieldinfo.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>

#include <QToolButton>
#include <QWidget>

// The base of every field editor: the object that edits one field of a form
// through one or more widgets. It is a QObject beside its widgets, not a
// widget; the concrete editors build the widgets. The base keeps the field
// description with its current value, the form's changes checker (which may
// be missing: scripts make editors without one), the owning object widgets,
// the read-only and validity flags and the links to a parent editor and to
// child editors (dependent fields).
//
// The declaration order of the signals and slots below is the order of the
// meta-object's methods, which templates, scripts and plug-ins rely on.
class ZVMETAGUI_EXPORT FieldEdit : public QObject
{
    Q_OBJECT

public:
    FieldEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldEdit() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    static bool cleanEdits(const QList<FieldEdit *> &fieldEdits);
    static bool prepareEdits(const QList<FieldEdit *> &fieldEdits);
    static bool cleanEdits(const QList<FieldEditPointer> &fieldEdits);
    static bool prepareEdits(const QList<FieldEditPointer> &fieldEdits);
    // Why the typed values of these editors can't be saved, a line each
    // ("<field>: <reason>"); empty when all of them can.
    static QStringList saveRefusals(const QList<FieldEdit *> &fieldEdits);
    // Why what was typed can't be saved as it stands (entries that
    // disagree, a value the editor can't give back): the form refuses the
    // save with it instead of keeping the stored value. Empty by default;
    // not a slot, so that the slots keep their places for the scripts.
    virtual QString saveRefusal() const;
    // Whether the editor holds work only a save stores, which its value
    // does not show yet (a file chosen and not stored: its value comes with
    // the save): the form counts it as a change. False by default.
    virtual bool holdsWorkForTheSave() const;
    static bool anyHoldsWorkForTheSave(const QList<FieldEdit *> &fieldEdits);
    static bool linkFieldEdits(const QList<FieldEdit *> &fieldEdits);
    static bool fillChildFieldEdits(const QList<FieldEdit *> &fieldEdits);
    static bool fillChildFieldEdits(FieldEdit *parentFieldEdit, const QList<FieldEdit *> &childFieldEdits,
                                    bool isManualChange);
    static bool fillChildFieldEdits(quint64 parentObjectId, const FieldInfo &parentFieldInfo,
                                    const QList<FieldEdit *> &childFieldEdits, bool isManualChange);
    static DataHelper::DataUnit *getLinkedDataUnitForWidget(QWidget *widget);
    // The editors among a list of objects (the object widgets hand them out
    // as QObjects).
    static QList<FieldEdit *> toFieldEdits(const QList<FieldEditPointer> &objects);

    ChangesChecker *getChangesChecker() const { return changesChecker.data(); }
    FieldEdit *getParentFieldEdit() const { return parentFieldEdit.data(); }
    QList<FieldEdit *> getChildFieldEdits() const;
    bool isAdoptedWidget() const { return adoptedWidget; }
    bool isForMetaData() const { return forMetaData; }
    bool isGostMode() const { return gostMode; }
    bool isAdjustHeightToContent() const { return adjustHeightToContent; }
    bool isAlwaysValid() const { return alwaysValid; }
    bool isTextDiverged() const { return textDiverged; }

signals:
    void fieldRefreshed();
    void widgetsChanged();
    void focusIn();
    void focusOut();
    void returnPressed();
    void valueChanged();
    void valueChanged(bool haveChanges, QString tableMetaAlias, QString fieldMetaAlias);

public slots:
    virtual void setFieldInfo(FieldInfo _fieldInfo);
    virtual FieldInfo getFieldInfo() const;
    virtual QWidget *widget() const;
    virtual QWidget *focusWidget() const;
    virtual QList<QWidget *> widgets() const;
    virtual void setTabOrderAfter(QWidget *previousWidget);
    virtual void connectSignals(QObject *parent, QMap<QString, QString> parentSignals);
    virtual void addProperty(QString name, QVariant value);
    virtual void setFocus(Qt::FocusReason reason = Qt::TabFocusReason);
    virtual void clearFocus();
    virtual void setField(FieldInfo _fieldInfo);
    virtual FieldInfo getField() const;
    virtual void setCheckingEnabled(bool enabled);
    virtual bool isCheckingEnabled() const;
    virtual bool validate(QVariant value);
    virtual void prepare();
    virtual void clean();
    virtual void setRootWidget(ObjectWidget *_rootWidget);
    virtual ObjectWidget *getRootWidget() const;
    virtual void setParentWidget(ObjectWidget *objectWidget);
    virtual ObjectWidget *getParentWidget() const;
    virtual void setFieldLocked(bool isLocked);
    virtual void linkWithParentFieldEdit(FieldEditPointer _parentFieldEdit, bool locked = true);
    virtual void linkWithChildFieldEdit(FieldEditPointer _childFieldEdit);
    virtual void fillChildFieldEdits(bool isManualChange = false);
    virtual void setFocusIn(int reason);
    virtual bool isInFocus() const;
    virtual void setFocusOut(int reason);
    virtual void setChanged(bool _haveChanges);
    virtual void setHaveChanged(bool _haveChanges);
    virtual void setValueChanged(bool _haveChanges);
    virtual QString getPlaceholder() const;
    virtual void setPlaceholder(QString placeholderText);
    virtual void setReadOnly(bool _isReadOnly);
    virtual bool getReadOnly() const;
    virtual bool getEditable() const;
    virtual void setGostMode(bool _isGostMode);
    virtual void setAdjustHeightToContent(bool needAdjust);
    virtual void setNecessaryField(bool isNecessaryField);
    virtual void setAlwaysValid(bool isAlwaysValid);
    virtual bool isFieldValid() const;
    virtual bool isBigEditor() const;
    virtual QString getTableMetaAlias() const;
    virtual QString getFieldMetaAlias() const;
    virtual QString getFieldComment() const;
    virtual QVariant getValue(QString tableMetaAlias, QString fieldMetaAlias);
    virtual QVariant getValue() const;
    virtual QVariant getValueForShow() const;
    virtual QString getView() const;
    virtual QString getType() const;
    virtual QString getValueForQuery() const;
    virtual void setValue(QString tableMetaAlias, QString fieldMetaAlias, QVariant value);
    virtual void setValue(QVariant value);
    virtual void setValueForQuery(QString fieldValueForQuery);
    virtual void insertValue(QVariant value);
    virtual void setExecFormat(QString _execFormat);
    virtual QString getExecFormat() const;
    virtual void keyPressed(int key, int modifiers);
    virtual void search(QVariant param);
    virtual void setFont(QVariantMap fontMap);
    virtual void setBackgroundColor(QString color);

private slots:
    void fillChildFieldEditsOnFieldChanged(bool haveChanges, QString tableMetaAlias, QString fieldMetaAlias);
    QString convertParentFieldEditText(QString parentText);
    void fieldLineEditTextEdited(QString text);
    void parentFieldLineEditTextEdited(QString parentText);
    void parentFieldLineEditReturnPressed();
    void onParentValueSelected();
    void onParentValueChanged();
    void lockButtonClicked();

protected:
    // The "ps" settings text of the field's property map.
    QString settingsText() const;
    // The check-box rule of the "enable" and "disable" link functions.
    void applyEnableLink();
    void connectByName(QObject *sender, const QString &signal, QObject *receiver, const QString &member);
    // A field whose typed text is no value: invalid, necessary or not, with
    // the value and view held before, so nothing of the text is stored.
    void refuseKeepingHeld(FieldInfo &field) const;

    bool inFocus = false;
    FieldInfo fieldInfo;
    QPointer<ChangesChecker> changesChecker;
    QPointer<ObjectWidget> rootWidget;
    QPointer<ObjectWidget> parentWidget;
    QPointer<QToolButton> lockButton;
    QPointer<FieldEdit> parentFieldEdit;
    QList<QPointer<FieldEdit>> childFieldEdits;
    bool textDiverged = false;
    bool adoptedWidget = false;
    bool alwaysValid = false;
    bool readOnly = false;
    bool gostMode = false;
    bool forMetaData = false;
    bool adjustHeightToContent = false;
};

// Registers the meta-types under which editors and their arguments travel
// ("FieldEditPointer", FieldInfo, QMap<QString,QString>). Run by every
// editor's constructor; cheap after the first call.
ZVMETAGUI_EXPORT void registerFieldEditMetaTypes();
