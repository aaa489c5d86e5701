#pragma once

#include "fieldeditplugin.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>

class AdvancedLineEdit;

// The editor of the data conversion rule of a field (string fields named
// "ПравилоПреобразованияДанных"): a list of presets ("Очистка", "Прямое
// преобразование" "*", "Целое число" "[0-9]", "Дата", "Пользовательский")
// beside a line holding the rule. A preset fills the line and makes it
// read-only; "Пользовательский" empties it for typing. The value is the
// line's text alone; a loaded rule chooses its preset, any other text
// "Пользовательский".
class TransformRuleFieldEdit : public FieldEdit
{
    Q_OBJECT

public:
    TransformRuleFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parentWidget);
    ~TransformRuleFieldEdit() override;

    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

    QComboBox *getComboBox() const { return comboBox.data(); }
    AdvancedLineEdit *getLineEdit() const;

public slots:
    void setReadOnly(bool _isReadOnly) override;

private slots:
    void setComboBoxValue(QString data);
    void onComboBoxTextChange(QString text);

private:
    QPointer<QFrame> container;
    QHBoxLayout *layout = nullptr;
    QPointer<QComboBox> comboBox;
    QPointer<AdvancedLineEdit> lineEdit;
};

class TransformRuleFieldEditCreator : public FieldEditPluginCreator<TransformRuleFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.TransformRuleFieldEditCreator" FILE "transformrulefieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override
    {
        return zvfieldeditplugin::compositeKey(QStringLiteral("string"), ".ПравилоПреобразованияДанных");
    }
};
