#pragma once

#include "fieldedits/fieldedit.h"

#include <QFrame>
#include <QPointer>
#include <QVBoxLayout>

// A fixed set of named properties in one text field. Each entry of the
// field's "vs" list ("name", "name@type", then "#caption") is a row: a
// flag (no type) as a check box, "base64text" as a multi-line text, any
// other type as a one-line text. The value is either the properties text
// ("bold_size:12") or, when the edit format "ve" says "JSON", a compact
// JSON object.
class ZVMETAGUI_EXPORT FieldPropertiesListEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldPropertiesListEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldPropertiesListEdit() override;

    QWidget *widget() const override;
    QList<QWidget *> widgets() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    QString saveRefusal() const override;

    virtual QStringList getValues(const FieldInfo &field) const;
    virtual void addValues(const QStringList &values);
    virtual QString getPropertiesString() const;
    virtual void setPropertiesString(const QString &text);

    QList<QWidget *> valueWidgets() const;

    // A JSON object with members (`isJson` true) or the name-value items of
    // a properties text; flags have no value and are left out.
    static QVariantMap parseProperties(const QString &text, bool &isJson);

public slots:
    // The rows follow the read-only state, so a read-only field cannot be
    // changed through them.
    void setReadOnly(bool _isReadOnly) override;
    void onItemCheckBoxStateChanged(int index);
    void onItemPlaneTextTextChanged();
    void onItemLineEditTextChanged(QString text);

private:
    bool jsonForm() const;

    QPointer<QFrame> mainFrame;
    QVBoxLayout *mainLayout = nullptr;
    QList<QPointer<QWidget>> values;
};
