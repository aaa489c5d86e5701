#pragma once

#include "fieldeditplugin.h"

#include "fieldedits/fieldnumberedit.h"

// The editor of the serial number of a row (integer fields named
// "ПорядковыйНомер"): the integer editor without its validator, showing
// "Автонумерация" while the number is missing or 0. The number itself comes
// from the data layer (the serial numbers of the part tables); the word is
// only shown, never read back as the value.
class SequenceFieldEdit : public FieldIntegerEdit
{
    Q_OBJECT

public:
    SequenceFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parentWidget);
    ~SequenceFieldEdit() override;

    void setField(FieldInfo _fieldInfo) override;
    // The integer editor makes its validator anew from each description a
    // field frame hands it: taken off again here.
    void setFieldInfo(FieldInfo _fieldInfo) override;

    static QString autoNumberingText();

private:
    void removeValidator();
};

class SequenceFieldEditCreator : public FieldEditPluginCreator<SequenceFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.SequenceFieldEditCreator" FILE "sequencefieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override
    {
        return zvfieldeditplugin::compositeKey(QStringLiteral("integer"), ".ПорядковыйНомер");
    }
};
