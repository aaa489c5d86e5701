/*
 * Declares a field editor that wraps another field editor and stands in for it towards the form.
 * The nested editor and its widgets are replaced when the type changes, so pointers from
 * getInnerFieldEdit() and widgets() must not be kept across such a change. The selection signals
 * are passed on from a nested dictionary-link editor.
 */
#pragma once

#include "zvmetagui_global.h"

#include "fieldedits/fieldedit.h"

#include <QPointer>

class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;

// A field of a complex type ("complex"): a button drops down the member
// types, and the editor of the chosen member type (a dictionary link as a
// rule) edits the value. The field's current type is the member type's
// alias; in queries the value is "'<value>'::<member type alias>".
class ZVMETAGUI_EXPORT FieldComplexEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldComplexEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldComplexEdit() override;

    FieldEdit *getInnerFieldEdit() const { return innerFieldEdit.data(); }
    QList<QAction *> getTypeActions() const { return typeActions; }
    QMenu *getTypeMenu() const { return typeMenu; }
    QToolButton *getTypeButton() const { return typeButton.data(); }
    QList<FieldInfo> getMemberFields() const { return memberFields; }

signals:
    void valueSelected();
    void valueSelected(QVariantMap selectedParams);

public slots:
    void setTypeSelectButtonVisible(bool isVisible);
    void setCurrentType(QString typeAlias);
    QString getCurrentType() const;
    void addProperty(QString name, QVariant value) override;
    void setAlwaysValid(bool isAlwaysValid) override;

private slots:
    void fieldChanged(bool _haveChanges, QString tableMetaAlias, QString fieldMetaAlias);
    QString getValueForQuery() const override;
    void setValueForQuery(QString fieldValueForQuery) override;
    void setEditValue();
    void typeSelectButtonClicked();
    void typeSelectActionTriggered(bool checked);

public:
    void setFieldInfo(FieldInfo _fieldInfo) override;
    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setFocus(Qt::FocusReason reason = Qt::TabFocusReason) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void prepare() override;
    void setFocusIn(int reason) override;
    void setFocusOut(int reason) override;
    void setReadOnly(bool _isReadOnly) override;
    bool isBigEditor() const override;
    void setValue(QVariant value) override;

private:
    QPointer<QFrame> frame;
    QHBoxLayout *layout = nullptr;
    QPointer<QToolButton> typeButton;
    QMenu *typeMenu = nullptr;
    // One action per entry of memberFields, in the same order; owned by typeMenu.
    QList<QAction *> typeActions;
    QList<FieldInfo> memberFields;
    // Null before the first value is set, and whenever the current type has no editor.
    QPointer<FieldEdit> innerFieldEdit;
    // Receives the changes of the nested editor; owned here without a parent, so the destructor
    // deletes it.
    ChangesChecker *innerChecker = nullptr;
    QPointer<QLabel> missingLabel;
    // Keyed by member type alias; each entry is a list of name and value maps, applied when the
    // editor of that type is created.
    QVariantMap pendingProperties;
};
