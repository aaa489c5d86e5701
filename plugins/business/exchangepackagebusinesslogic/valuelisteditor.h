#pragma once

#include "fieldedits/fieldedit.h"

#include <QDialog>
#include <QPointer>

class QFrame;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// The dialog "Выбор значения" of a list parameter: one field editor per
// value, "+" for one more row and, for record references, "*" for every
// record of the referenced dictionary. A value whose type has no editor is
// kept as it was (shown read-only), so confirming the dialog never drops it.
class FieldsDialog : public QDialog
{
    Q_OBJECT

public:
    FieldsDialog(const FieldInfo &field, ChangesChecker *changesChecker);
    ~FieldsDialog() override;

    void setValues(const QVariantList &values);
    QVariantList getValues() const;
    QString getView() const;
    int rowCount() const { return rows.size(); }
    FieldEdit *rowEditor(int row) const { return row >= 0 && row < rows.size() ? rows.at(row).edit : nullptr; }
    FieldEdit *addFieldEdit(const QVariant &value);

public slots:
    void onPlusButton();
    void onAddAllButtonClicked();

private:
    struct Row
    {
        FieldEdit *edit = nullptr; // null: a value kept without an editor
        QWidget *widget = nullptr;        // a kept value's label, or a big editor's label
        QPointer<QWidget> popup;          // a big editor's pop-up
        QVariant keptValue;
    };
    void clearRows();
    void applySizeRule();

    QList<Row> rows;
    QFrame *fieldEditsFrame = nullptr;
    QVBoxLayout *fieldEditsLayout = nullptr;
    FieldInfo fieldInfo;
    ChangesChecker *changesChecker = nullptr;
};

// The field editor of a list parameter: a read-only line with the chosen
// values' texts joined by ", " and a button that opens FieldsDialog.
class ValueListEditor : public FieldEdit
{
    Q_OBJECT

public:
    ValueListEditor(const FieldInfo &field, ChangesChecker *changesChecker, QWidget *parent);
    ~ValueListEditor() override;

    QWidget *widget() const override;
    void clean() override;
    Q_INVOKABLE QVariant getValue() const override;
    Q_INVOKABLE QString getView() const override;
    Q_INVOKABLE void setValue(QVariant _value) override;
    using FieldEdit::getValue;
    using FieldEdit::setValue;

    // The dialog of the next opening (made by setValue), for tests.
    FieldsDialog *dialog() const { return valuesDialog; }

public slots:
    void onEditButton();

private:
    QVariantList values;
    QString viewText;
    QPointer<QFrame> editorFrame;
    QLineEdit *valuesLineEdit = nullptr;
    QToolButton *chooseButton = nullptr;
    FieldsDialog *valuesDialog = nullptr;
};
