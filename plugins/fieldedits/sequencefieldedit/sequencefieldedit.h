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

    // A typed text that is no whole number (letters, a fraction, an
    // exponent) is refused rather than read: the value stays the one held,
    // the field is invalid and the save is stopped naming the text, which
    // stays in the entry until it is corrected.
    FieldInfo getField() const override;
    void setFocusIn(int reason) override;
    void setFocusOut(int reason) override;
    QString saveRefusal() const override;

    static QString autoNumberingText();
    // Whether a typed text may be read as the serial number: empty, the
    // word, or a whole number with an optional sign (spaces ignored).
    static bool isNumberText(const QString &text);

private:
    void removeValidator();
    // The refused text: the entry's in focus, the one kept from the last
    // leave out of it; empty when there is none.
    QString refusedText() const;

    QString keptRefused;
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
