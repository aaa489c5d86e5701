// The default values of new records, made once for an import.
#include "recorddefaults.h"

#include "objectdatahelper.h"
#include "objectdataservices.h"
#include "objectdataunit.h"
#include "objecthelper.h"

RecordDefaults::RecordDefaults(ObjectDataUnit *unit)
{
    if (!unit)
        return;
    defaults = unit->getObjectFieldsWithDefaultValues();
    // The unit's own fields, in the same order: an option in place of a
    // value stands for the option's value, as for the defaults above.
    const QList<FieldInfo> own = unit->getObjectFields(true);
    if (own.size() != defaults.size())
        return;
    for (int i = 0; i < own.size(); ++i) {
        FieldInfo field = own.at(i);
        const QString text = field.currentValue.toString();
        if (objectHelper && objectHelper->isOptionString(text))
            field.currentValue = objectHelper->getOptionValueForString(text);
        if (ObjectDataHelper::isDefaultMadePerUse(field))
            perRecord.append(qMakePair(i, field));
    }
}

QList<FieldInfo> RecordDefaults::forRecord() const
{
    QList<FieldInfo> fields = defaults;
    const auto &convert = objectDataServices().convertFieldInfoDefaultValueFromDB;
    for (const QPair<int, FieldInfo> &entry : perRecord) {
        const FieldInfo made = convert ? convert(entry.second) : entry.second;
        FieldInfo &field = fields[entry.first];
        field.currentValue = made.currentValue;
        field.currentView = made.currentView;
    }
    return fields;
}
