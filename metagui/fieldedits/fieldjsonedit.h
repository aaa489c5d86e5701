#pragma once

#include "zvmetagui_global.h"

#include "fieldedits/fieldedit.h"

#include <QPointer>

class AdvancedLineEdit;
class FocusEffect;
#include "hierarchicaltable.h"
class QDialog;
class QFrame;
class QHBoxLayout;
class QToolButton;
class QTreeWidgetItem;
class QVBoxLayout;

// The text of a flat JSON object ("json"): a one-line edit with an edit
// button (a dialog of parameter names and values, or the QML JSON editor
// procedure when the settings ask for it) and a clear button. The dialog
// and the clear button write compact JSON, "{}" for no parameters; values
// saved from the dialog are strings.
class ZVMETAGUI_EXPORT FieldJsonEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldJsonEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldJsonEdit() override;

    AdvancedLineEdit *getLineEdit() const { return lineEdit.data(); }
    QToolButton *getEditButton() const { return editButton.data(); }
    QToolButton *getClearButton() const { return clearButton.data(); }
    // The dialog while it is open, with its tree of parameters.
    QDialog *getDialog() const { return dialog.data(); }
    HierarchicalTreeWidget *getTree() const { return tree.data(); }
    bool isDialogChanged() const { return dialogChanged; }

    QWidget *widget() const override;
    QList<QWidget *> widgets() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void setReadOnly(bool _isReadOnly) override;
    void saveByJsonEditor(int role, QVariant data);

protected slots:
    virtual void editButtonSlot();
    virtual void clearButtonSlot();

private slots:
    bool saveButtonSlot();
    void saveAndCloseButtonSlot();
    void addRowButtonSlot();
    void removeRowButtonSlot();
    void fieldJsonEditTextChanged(QString text);
    void lineEditTextChanged();

private:
    // A row of the dialog; the value edit it made (null without a tree).
    QWidget *addRow(const QString &name, const QString &value);
    void markDialogChanged();
    QTreeWidgetItem *itemOfEdit(QObject *edit) const;

    QPointer<QFrame> mainFrame;
    QPointer<AdvancedLineEdit> lineEdit;
    QPointer<QToolButton> editButton;
    QPointer<QToolButton> clearButton;
    QPointer<QDialog> dialog;
    QPointer<HierarchicalTreeWidget> tree;
    QPointer<FocusEffect> keyEffect;
    QPointer<FocusEffect> valueEffect;
    bool dialogChanged = false;
    QPointer<QToolButton> saveButton;
    QPointer<QToolButton> saveAndCloseButton;
    QPointer<QToolButton> addRowButton;
    QPointer<QToolButton> removeRowButton;
};
