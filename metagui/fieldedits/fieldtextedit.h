#pragma once

#include "fieldedits/fieldedit.h"

#include <QPointer>

#include "advancedlineedit.h"
#include "advancedplaintextedit.h"
#include "advancedtextedit.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>

// Whether a text editor of this field checks spelling: the functional
// feature "RunSpellCheck" is on and the field's "ps" holds "spellCheck".
ZVMETAGUI_EXPORT bool isSpellCheckField(const FieldInfo &fieldInfo);

// A one-line text ("string"): a line edit with the field's validator and
// input mask, or a one-line text edit that checks spelling.
class ZVMETAGUI_EXPORT FieldTextEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldTextEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldTextEdit() override;

    using FieldEdit::getValue;
    using FieldEdit::setValue;
    bool isValid() const;
    AdvancedLineEdit *getLineEdit() const { return lineEdit.data(); }
    AdvancedTextEdit *getTextEdit() const { return textEdit.data(); }

public slots:
    QWidget *widget() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void setFocusIn(int reason) override;
    bool validate(QVariant value) override;
    QString getPlaceholder() const override;
    void setPlaceholder(QString placeholder) override;
    bool getSpellCheck() const;
    void setReadOnly(bool _isReadOnly) override;
    void keyPressed(int key, int modifiers) override;
    void fieldLineEditTextChanged(QString text);
    void moveCursorToEndOfText();
    void insertTextAfterCursor(QString text);

private:
    void setSpellCheck(const bool &on) { spellCheckMode = on; }

    QPointer<AdvancedLineEdit> lineEdit;
    bool spellCheckMode = false;
    QPointer<AdvancedTextEdit> textEdit;
};

// A multi-line text in a box of fixed height ("text").
class ZVMETAGUI_EXPORT FieldLongTextEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldLongTextEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldLongTextEdit() override;

    using FieldEdit::getValue;
    using FieldEdit::setValue;

public slots:
    void setReadOnly(bool _isReadOnly) override;
    bool isBigEditor() const override;
    void keyPressed(int key, int modifiers) override;
    bool getSpellCheck() const;

public:
    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

protected:
    FieldLongTextEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent, bool big);
    QString currentText() const;
    void setSpellCheck(const bool &on) { spellCheckMode = on; }

    QPointer<AdvancedPlainTextEdit> plainTextEdit;
    bool spellCheckMode = false;
    QPointer<AdvancedTextEdit> textEdit;
};

// A multi-line text that grows with its layout ("bigtext").
class ZVMETAGUI_EXPORT FieldBigLongTextEdit : public FieldLongTextEdit
{
    Q_OBJECT

public:
    FieldBigLongTextEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);

public slots:
    QVariantMap getSelection() const;
};

// A text that the field has or has not ("stringwithnull"): a check box says
// which; checking it on an empty text fills in a new identifier.
class ZVMETAGUI_EXPORT FieldTextWithNullEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldTextWithNullEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldTextWithNullEdit() override;

    QCheckBox *getCheckBox() const { return nullCheckBox.data(); }
    AdvancedLineEdit *getLineEdit() const { return lineEdit.data(); }

public slots:
    QWidget *widget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void setReadOnly(bool _isReadOnly) override;
    void fieldLineEditTextChanged(QString text);
    void onToggleCheckBoxState(bool checked);

private:
    bool isValid() const;

    QPointer<QFrame> frame;
    QPointer<QCheckBox> nullCheckBox;
    QPointer<AdvancedLineEdit> lineEdit;
};

// A read-only label ("label").
class ZVMETAGUI_EXPORT FieldLabelEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldLabelEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);

    QWidget *widget() const override;
    void setField(FieldInfo _fieldInfo) override;

protected:
    QPointer<QLabel> label;
};

// A centred read-only label of a table cell that may not be edited.
class ZVMETAGUI_EXPORT BannedForEditCellLabelFieldEdit : public FieldEdit
{
    Q_OBJECT

public:
    BannedForEditCellLabelFieldEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);

    QWidget *widget() const override;
    void setField(FieldInfo _fieldInfo) override;

private:
    QPointer<QLabel> label;
};

// A field that travels with the form without a widget ("invisible").
class ZVMETAGUI_EXPORT FieldInvincibleEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldInvincibleEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
};
