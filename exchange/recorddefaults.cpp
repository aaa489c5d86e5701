// The default values of new records, made once for an import.
#include "recorddefaults.h"

#include "objectdataservices.h"
#include "objectdataunit.h"
#include "objecthelper.h"

namespace {

// The defaults the object data helper makes anew each time it is asked for
// them: "UUID" in a text field, "D" in a date, a time or a timestamp.
bool madePerRecord(const FieldInfo &field)
{
    const QString keyword = field.currentValue.toString().toUpper();
    const QString &editType = field.fieldType.editType;
    if (keyword == QLatin1String("UUID"))
        return editType == QLatin1String("string");
    return keyword == QLatin1String("D")
           && (editType == QLatin1String("timestamp") || editType == QLatin1String("date")
               || editType == QLatin1String("time"));
}

} // namespace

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
        if (madePerRecord(field))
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
