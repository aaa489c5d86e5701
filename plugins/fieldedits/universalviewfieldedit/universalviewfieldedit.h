#pragma once

#include "fieldeditplugin.h"

#include "changeschecker.h"
#include "widgets/listwidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QSpacerItem>
#include <QToolButton>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>


// The editor of "universal_storage_view" fields: a value whose input row,
// calculation and display come from data. The field ("УХ_П_" + base) holds
// the view text; its companions on the form hold the setting ("УХ_Н_" +
// base, a record of a settings table naming the input format, the output
// format and a measurement whose "Скрипт" defines the functions) and the
// calculated value ("УХ_З_" + base). The script's "getFieldEditParts"
// describes the row (labels, integer inputs, typed editors, or a type
// chooser with a child editor for "complex" and "arbitrary" values); every
// edit runs "calculateValue" and "calculateView" and writes the results
// into the value field and the label.
//
// Without companions the field's properties make the editor emulate them:
// "usstma" (settings table, "ussil" the allowed ids) a setting editor of its
// own, "neusvfe" (with "usv" the value) a hidden value editor; its value is
// then the map {"value", "settingId"}.
class UniversalStorageViewFieldEdit : public FieldEdit
{
    Q_OBJECT

public:
    UniversalStorageViewFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parentWidget);
    ~UniversalStorageViewFieldEdit() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void setCheckingEnabled(bool enabled) override;
    void prepare() override;
    void fillChildFieldEdits(bool isManualChange = false) override;

    // Read access for the form's scripts and the tests.
    QLabel *getViewLabel() const { return viewLabel.data(); }
    QFrame *getContainer() const { return containerFrame.data(); }
    QList<QWidget *> getPartWidgets() const;
    QList<FieldEdit *> getPartFieldEdits() const { return partFieldEdits; }
    FieldEdit *getChildFieldEdit() const { return childFieldEdit.data(); }
    FieldEdit *getValueFieldEdit() const { return valueFieldEdit.data(); }
    FieldEdit *getSettingFieldEdit() const { return settingFieldEdit.data(); }
    QToolButton *getTypeSelectButton() const { return typeSelectButton.data(); }
    ListWidget *getTypeSelectWidget() const { return typeSelectWidget.data(); }
    QString getSelectedFieldType() const { return selectedFieldType; }
    QString getPlaceholderType() const { return placeholderType; }
    QString getCalculatedView() const { return calculatedView; }
    QVariantList getFieldEditParts() const { return fieldEditParts; }
    QVariantMap getChildAdditionalData() const;

public slots:
    void setReadOnly(bool _isReadOnly) override;
    bool isBigEditor() const override;
    void fieldChanged(bool _haveChanges, QString tableMetaAlias, QString fieldMetaAlias);
    void childFieldChanged(bool _haveChanges, QString tableMetaAlias, QString fieldMetaAlias);
    void clear();
    void clearChildFieldEdit();
    void emulateUSSettingFieldEdit(QString settingFieldEditTableMetaAlias, QStringList settingIdList = QStringList());
    void emulateUSValueFieldEdit(QString valueFieldEditValue = QString());
    void createFieldEditPartWidgets();
    void calculateValue();
    QVariant getCalculatedValue();
    void calculateView();
    bool setFormatsAndScript();
    void setEditValue(QVariantMap params = QVariantMap());

private slots:
    void onValueFieldEditChanged(bool _haveChanges, QString tableMetaAlias, QString fieldMetaAlias);
    void onSettingFieldEditChanged(bool _haveChanges, QString tableMetaAlias, QString fieldMetaAlias);
    void onTypeSelectWidgetItemSelected(QString selectedFieldType);

private:
    bool findCompanions();
    QVariant runScript(const QString &function, const QVariantMap &globals) const;
    QVariantMap partGlobals(const QString &func) const;
    void buildTypedInput(const QVariantMap &part);
    void buildIntegerInput(const QVariantMap &part);
    void buildComplexPlaceholder();
    void buildArbitraryPlaceholder();
    void createTypeChooser();
    void removeChildFieldEdit();
    bool bothEmulated() const;

    QPointer<QFrame> containerFrame;
    QHBoxLayout *containerLayout = nullptr;
    QSpacerItem *trailingSpacer = nullptr;
    QPointer<QLabel> viewLabel;
    QPointer<QToolButton> typeSelectButton;
    QPointer<ListWidget> typeSelectWidget;
    QPointer<FieldEdit> childFieldEdit;
    QPointer<ChangesChecker> partsChangesChecker;
    QPointer<ChangesChecker> settingChangesChecker;
    QPointer<ChangesChecker> valueChangesChecker;
    QString placeholderType;
    QVariantMap placeholderProperties;
    QStringList placeholderValues;
    QVariant placeholderValue;
    QString placeholderView;
    QString selectedFieldType;
    QPointer<FieldEdit> valueFieldEdit;
    QPointer<FieldEdit> settingFieldEdit;
    QVariant calculatedValue;
    QString calculatedView;
    // An integer input of the row holds a number outside its bounds.
    bool inputsOutOfBounds = false;
    QString inputFormat;
    QString outputFormat;
    QString scriptText;
    QVariantList fieldEditParts;
    QList<QPointer<QWidget>> partWidgets;
    QList<FieldEdit *> partFieldEdits;
    bool settingFieldEditEmulated = false;
    bool valueFieldEditEmulated = false;
};

class UniversalStorageViewFieldEditCreator : public FieldEditPluginCreator<UniversalStorageViewFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.UniversalStorageViewFieldEditCreator" FILE "universalviewfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return QStringLiteral("universal_storage_view"); }
};
