#pragma once

#include "fieldedits/fieldedit.h"

#include <QPointer>

#include "advancedlineedit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QSlider>
#include <QValidator>

// A whole number ("integer"): a validated line edit, with a slider on
// request. In focus it shows the bare number and typing is reported to the
// changes checker; out of focus it shows the number in the field's view
// format. It is also the base of field-editor plug-ins.
class ZVMETAGUI_EXPORT FieldIntegerEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldIntegerEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldIntegerEdit() override;

    QSlider *getSlider() const { return slider.data(); }
    AdvancedLineEdit *getLineEdit() const { return lineEdit.data(); }
    static QVariantMap getEditFormatMap(const QString &editFormat);

public slots:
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

protected:
    QValidator *getIntValidator() const;
    void setNeedFixupForValidate(bool needFixup);
    void setFieldCheckerEnabled(bool enabled);

    QPointer<QFrame> mainFrame;
    QPointer<QHBoxLayout> mainLayout;
    QPointer<QSlider> slider;
    QPointer<AdvancedLineEdit> lineEdit;
};

// A decimal number ("float"); the same as the integer editor with a float
// validator, and a change is reported as soon as the typed number differs.
class ZVMETAGUI_EXPORT FieldFloatEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldFloatEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldFloatEdit() override;

    QSlider *getSlider() const { return slider.data(); }
    AdvancedLineEdit *getLineEdit() const { return lineEdit.data(); }
    static QVariantMap getEditFormatMap(const QString &editFormat);

public slots:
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

protected:
    QValidator *getFloatValidator() const;
    void setNeedFixupForValidate(bool needFixup);
    void setFieldCheckerEnabled(bool enabled);

    QPointer<QFrame> mainFrame;
    QPointer<QHBoxLayout> mainLayout;
    QPointer<QSlider> slider;
    QPointer<AdvancedLineEdit> lineEdit;
};

// An amount of money ("rub"): a float editor under its own name.
class ZVMETAGUI_EXPORT FieldPriceEdit : public FieldFloatEdit
{
    Q_OBJECT

public:
    FieldPriceEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
};
