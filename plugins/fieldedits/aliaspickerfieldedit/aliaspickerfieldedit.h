#pragma once

#include "fieldeditplugin.h"

#include "advancedlineedit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QStringList>
#include <QToolButton>

// The editor of "aliasedit" fields: the alias of a metadata object as text,
// in a line beside three buttons: choose the object in the tree dialog, open
// the chosen dictionary (shown when the type format holds
// "КнопкаПросмотраОбъекта"), clear. With "ОтображатьНаименованиеОбъекта" in
// the type format the line shows the object's caption and is disabled.
class AliasPickerFieldEdit : public FieldEdit
{
    Q_OBJECT

public:
    AliasPickerFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parentWidget);
    ~AliasPickerFieldEdit() override;

    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

    AdvancedLineEdit *getLineEdit() const { return lineEdit.data(); }
    QToolButton *getSelectButton() const { return selectButton.data(); }
    QToolButton *getViewButton() const { return viewButton.data(); }
    QToolButton *getClearButton() const { return clearButton.data(); }
    bool isNameMode() const { return showObjectName; }
    // The conditions the choice dialog gets: the field's filters, the
    // selection constraint "scq" and the parts of "afl".
    QStringList collectConditions() const;
    // The templates text the choice dialog gets from the view format.
    QString dialogViewFormat() const;

signals:
    void fieldEditAction(QVariant aliasEdit);

public slots:
    void setReadOnly(bool _isReadOnly) override;

private slots:
    void selectAliasEditButtonSlot();
    void openViewObjectByselectedAliasButtonSlot();
    void deleteAliasEditButtonSlot();

private:
    QString currentText() const;
    QString resolveReference(const QString &text) const;

    QPointer<QFrame> container;
    QHBoxLayout *layout = nullptr;
    QPointer<AdvancedLineEdit> lineEdit;
    QPointer<QToolButton> selectButton;
    QPointer<QToolButton> viewButton;
    QPointer<QToolButton> clearButton;
    bool showObjectName = false;
};

class AliasPickerFieldEditCreator : public FieldEditPluginCreator<AliasPickerFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.AliasPickerFieldEditCreator" FILE "aliaspickerfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return QStringLiteral("aliasedit"); }
};
