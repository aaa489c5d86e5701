/*
 * Compares edited cells with stored ones under a single notion of emptiness and words the warning
 * for a refused save.
 */
#include "fieldshelper/storedcells.h"

#include "systemutils.h"

namespace zvcells {

bool isEmptyValue(const QVariant &value)
{
    return value.isNull() || !value.isValid() || (value.type() == QVariant::String && value.toString().isEmpty());
}

bool sameValue(const QVariant &stored, const QVariant &edited)
{
    if (isEmptyValue(stored) || isEmptyValue(edited))
        return isEmptyValue(stored) && isEmptyValue(edited);
    // Values of different types still match when their texts agree, so a stored number 5 equals an
    // edited text "5".
    return stored == edited || stored.toString() == edited.toString();
}

void tellChangedMeanwhile(const QStringList &captions)
{
    if (systemUtils)
        systemUtils->showWarningMessage(
            QString::fromUtf8("Запись изменена другим пользователем, правка не сохранена."),
            QString::fromUtf8("Изменены поля: %1. Строка показывает сохранённые значения.")
                .arg(captions.join(QStringLiteral(", "))));
}

} // namespace zvcells
