#pragma once

#include "fieldeditplugin.h"

#include <QPointer>
#include <QVariant>

#include "advancedlineedit.h"
#include <QComboBox>
#include <QFrame>
class QHBoxLayout;

// The editor of "viewFormat" fields: the view format of numbers and times,
// a text "<preset caption>#<format>" (the form number fields keep in "vf").
// A drop-down list of the presets ("Не выбран", "Числовой", "Денежный",
// "Время", "Пользовательский", "Без Numeral.js") beside a one-line entry
// with the chosen preset's format; the entry is editable for the two custom
// presets, where the user types the format. "Не выбран" is a null value.
class DisplayFormatFieldEdit : public FieldEdit
{
    Q_OBJECT

public:
    DisplayFormatFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent);
    ~DisplayFormatFieldEdit() override;

    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

    QComboBox *presetList() const { return list.data(); }
    AdvancedLineEdit *formatEntry() const { return entry.data(); }

    // The presets in list order: caption, format (null for none), custom.
    struct Preset {
        QString caption;
        QVariant format;
        bool custom;
    };
    static const QList<Preset> &presets();

public slots:
    void setReadOnly(bool _isReadOnly) override;

private slots:
    void setComboBoxValue(QString text);
    void onComboBoxTextChange(QString text);

private:
    static bool isCustom(const QString &caption);

    QPointer<QFrame> container;
    QHBoxLayout *row = nullptr;
    QPointer<QComboBox> list;
    QPointer<AdvancedLineEdit> entry;
    // The loaded value while the choice is untouched and its caption names
    // no preset, or a preset with another format (null otherwise).
    QVariant unknownStored;
};

class DisplayFormatFieldEditCreator : public FieldEditPluginCreator<DisplayFormatFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.DisplayFormatFieldEditCreator" FILE "displayformatfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return QStringLiteral("viewFormat"); }
};
