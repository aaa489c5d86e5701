/*
 * Turns a universal storage view field into a link field, using the value and setting fields that
 * share its name suffix in the same row.
 */
#include "fieldshelper/universalstoragelink.h"

#include "objectdatahelper.h"

#include <QString>

namespace zvlinks {

bool universalStorageLink(const FieldInfo &view, const std::function<void(const QString &, FieldInfo *)> &fieldOfRow,
                          FieldInfo &link)
{
    const QString viewPrefix = QStringLiteral("УХ_П_");
    if (view.fieldType.editType != QLatin1String("universal_storage_view") || !view.fieldMetaAlias.startsWith(viewPrefix)
        || !objectDataHelper)
        return false;
    const QString name = view.fieldMetaAlias.mid(viewPrefix.size());
    FieldInfo value;
    FieldInfo setting;
    fieldOfRow(QStringLiteral("УХ_З_") + name, &value);
    fieldOfRow(QStringLiteral("УХ_Н_") + name, &setting);
    // The caller's link is assigned only after this succeeds, so a false result leaves it
    // untouched.
    if (!objectDataHelper->emulateUniversalStorageFieldInfo(value, setting))
        return false;
    link = value;
    return true;
}

} // namespace zvlinks
