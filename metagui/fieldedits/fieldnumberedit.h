#pragma once

#include "fieldedits/fieldedit.h"

#include <QPointer>

#include "advancedlineedit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QSlider>
#include <QValidator>

// What the integer and the decimal editors share: a validated line edit,
// with a slider on request. In focus it shows the bare number and typing is
// reported to the changes checker; out of focus it shows the number in the
// field's view format. Not a class of its own in the meta-object system:
// the integer and the decimal editor declare its operations as their own
// slots.
class ZVMETAGUI_EXPORT FieldNumberEditBase : public FieldEdit
{
public:
    ~FieldNumberEditBase() override;

    QSlider *getSlider() const { return slider.data(); }
    AdvancedLineEdit *getLineEdit() const { return lineEdit.data(); }

    void setFieldInfo(FieldInfo _fieldInfo) override;
    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void setFocusIn(int reason) override;
    void setFocusOut(int reason) override;
    void setReadOnly(bool _isReadOnly) override;
    // A number past the field's range (typed, or kept from the last leave)
    // stops the save, naming it.
    QString saveRefusal() const override;

    // What a refused key or paste is told (also the line edit's tool tip
    // after a refusal): the field's name and the numbers it takes.
    QString refusalHint() const;

protected:
    // integer: an IntValidator, otherwise a FloatValidator; either bounded
    // by what the field's column holds.
    FieldNumberEditBase(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent, bool integer);
    // Builds the widgets; the text and slider slots are the subclass's.
    void build(const char *textSlot, const char *sliderSlot);
    QVariantMap editFormatMap() const;
    QValidator *getValidator() const;
    void setNeedFixupForValidate(bool needFixup);
    void setFieldCheckerEnabled(bool enabled);
    void textChanged(bool reportChange);
    void sliderMoved(int value);
    void refuseInput();
    // The text of a number past the range: the line edit's in focus, the
    // one kept from the last leave out of it; empty when there is none.
    QString pastRangeText() const;
    // The line edit's tool tip names a number past the range (shown at
    // once in focus); it goes once the number is in range again.
    void showPastRangeHint();

    QPointer<QFrame> mainFrame;
    QPointer<QHBoxLayout> mainLayout;
    QPointer<QSlider> slider;
    QPointer<AdvancedLineEdit> lineEdit;

private:
    bool integer;
    // The subclass's text slot (a SLOT() signature).
    const char *ownTextSlot = nullptr;
    // A number past the range kept in the line edit when the field was
    // left; the value stays the one held before.
    QString refusedText;
    // The bare number focus-in showed: left untouched, the held number is
    // not refused for a range it already held past (a sum's 5.55e-17).
    QString focusText;
    bool pastRangeHint = false;
};

// A whole number ("integer"). It is also the base of field-editor plug-ins.
class ZVMETAGUI_EXPORT FieldIntegerEdit : public FieldNumberEditBase
{
    Q_OBJECT

public:
    FieldIntegerEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldIntegerEdit() override;

    static QVariantMap getEditFormatMap(const QString &editFormat);

public slots:
    // The base's operations, declared here so that the class lists them as
    // its own slots (a plug-in base's contract).
    void setFieldInfo(FieldInfo _fieldInfo) override;
    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void setFocusIn(int reason) override;
    void setFocusOut(int reason) override;
    void setReadOnly(bool _isReadOnly) override;

private slots:
    void fieldIntegerEdit_textChanged(QString text);
    void fieldSlider_valueChanged(int value);
};

// A decimal number ("float"); a change is reported as soon as the typed
// number differs from the stored one.
class ZVMETAGUI_EXPORT FieldFloatEdit : public FieldNumberEditBase
{
    Q_OBJECT

public:
    FieldFloatEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldFloatEdit() override;

    static QVariantMap getEditFormatMap(const QString &editFormat);

public slots:
    // The base's operations, declared here so that the class lists them as
    // its own slots (a plug-in base's contract).
    void setFieldInfo(FieldInfo _fieldInfo) override;
    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void setFocusIn(int reason) override;
    void setFocusOut(int reason) override;
    void setReadOnly(bool _isReadOnly) override;

private slots:
    void fieldFloatEdit_textChanged(QString text);
    void fieldSlider_valueChanged(int value);
};

// An amount of money ("rub"): a float editor under its own name.
class ZVMETAGUI_EXPORT FieldPriceEdit : public FieldFloatEdit
{
    Q_OBJECT

public:
    FieldPriceEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
};
