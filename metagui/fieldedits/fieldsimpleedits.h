#pragma once

#include "fieldedits/fieldedit.h"

#include <QPointer>

#include "advancedlineedit.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

// A date, a time or both ("date", "time", "timestamp"): a masked line edit
// with a choose and a clear button, made by the GUI helper.
class ZVMETAGUI_EXPORT FieldDateTimeEdit : public FieldEdit
{
    Q_OBJECT

public:
    // Bit 0: a date part; bit 1: a time part.
    enum FieldDateTimeEditType { DateEdit = 1, TimeEdit = 2, DateTimeEdit = 3 };

    FieldDateTimeEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent,
                      FieldDateTimeEditType type = DateTimeEdit);
    ~FieldDateTimeEdit() override;

    using FieldEdit::setValue;
    AdvancedLineEdit *getLineEdit() const { return lineEdit.data(); }

public slots:
    void setReadOnly(bool _isReadOnly) override;
    void setValue(QVariant value) override;
    void setFont(QVariantMap fontMap) override;
    void moveCursorToBegin();

public:
    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setFocus(Qt::FocusReason reason = Qt::TabFocusReason) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void setFocusIn(int reason) override;
    // Leaving the field: a text that is no date stays, marked, with a hint.
    void setFocusOut(int reason) override;

    // True when the line edit holds a text that reads as no date or time
    // (an empty mask is no value, not a fault).
    bool hasUnreadableText() const;
    // Such a text stops the form's save: kept, the field would hold the
    // value before it and what was typed would be dropped.
    QString saveRefusal() const override;

private:
    // Why an unreadable text is no value ("нет такой даты", ...).
    QString unreadableReason() const;
    // The format in which a value given as text is read.
    virtual QString getValueFormat() const;
    // The hint at the line edit: why its text is no value, or none.
    void markText();
    friend class FieldDateEdit;
    friend class FieldTimeEdit;

    QPointer<QWidget> container;
    QPointer<AdvancedLineEdit> lineEdit;
};

// A date only. It has no meta-object of its own: the meta-object system
// reports it as a FieldDateTimeEdit.
class ZVMETAGUI_EXPORT FieldDateEdit : public FieldDateTimeEdit
{
public:
    FieldDateEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);

private:
    QString getValueFormat() const override;
};

// A time only.
class ZVMETAGUI_EXPORT FieldTimeEdit : public FieldDateTimeEdit
{
    Q_OBJECT

public:
    FieldTimeEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);

private:
    QString getValueFormat() const override;
};

// A flag ("bool"): a check box that stands for one of two values, true and
// false or the two texts of the field's "vs".
class ZVMETAGUI_EXPORT FieldCheckBoxEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldCheckBoxEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldCheckBoxEdit() override;

    QCheckBox *getCheckBox() const { return checkBox.data(); }

public slots:
    void setReadOnly(bool _isReadOnly) override;

private slots:
    void onFieldCaptionLabelClicked();

public:
    QWidget *widget() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void prepare() override;
    void clean() override;

private:
    QPointer<QCheckBox> checkBox;
    QVariant uncheckedValue;
    QVariant checkedValue;
};

// A colour ("string" fields named "Цвет"): a swatch and a choose button.
class ZVMETAGUI_EXPORT FieldColorEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldColorEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldColorEdit() override;

    QLabel *getColorLabel() const { return colorLabel.data(); }
    QToolButton *getChooseButton() const { return chooseButton.data(); }

public slots:
    void setReadOnly(bool _isReadOnly) override;
    bool isBigEditor() const override;

private slots:
    void loadButtonSlot();

public:
    QWidget *widget() const override;
    QList<QWidget *> widgets() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

private:
    void showColor(const QString &name);

    QPointer<QFrame> mainFrame;
    QPointer<QHBoxLayout> mainLayout;
    QPointer<QLabel> colorLabel;
    QPointer<QToolButton> chooseButton;
};
