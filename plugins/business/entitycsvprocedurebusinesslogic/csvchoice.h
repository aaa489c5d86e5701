#pragma once

// What the two CSV export procedures share: their input properties, the
// proposed file name, and the choice of a record when the menu runs them
// without one.

#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "systemutils.h"

#include <QDateTime>
#include <QInputDialog>

namespace zvcsvchoice {

// The value of an ObjectQVariantProperty of the list; given tells whether
// the list has one of that name.
inline QVariant propertyValue(const ObjectPropertyList &properties, const QString &name, bool *given = nullptr)
{
    const auto property = findPropertyAs<ObjectQVariantProperty>(properties, name);
    if (given)
        *given = !property.isNull();
    return property ? property->value : QVariant();
}

// "<last directory>/table_<dd_MM_yyyy_hh_mm>.csv".
inline QString proposedPath()
{
    return QStringLiteral("%1/%2_%3.%4")
        .arg(systemUtils ? systemUtils->getLastDir() : QString(), QStringLiteral("table"),
             QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_hh_mm")), QStringLiteral("csv"));
}

// The content data unit of a dictionary (or information register) by alias.
inline ObjectDataUnit *unitOf(const QString &alias)
{
    if (!objectHelper || !objectDataHelper)
        return nullptr;
    using ObjectInfo = ObjectHelper::ObjectInfo;
    ObjectInfo table = objectHelper->getObjectByAlias(alias, ObjectInfo(QStringLiteral("dict_table")),
                                                      ObjectInfo(QStringLiteral("dict_tables")));
    if (table.isEmpty())
        table = objectHelper->getObjectByAlias(alias, ObjectInfo(QStringLiteral("register_table")),
                                               ObjectInfo(QStringLiteral("register_tables")));
    return table.isEmpty() ? nullptr : objectDataHelper->getContentDataUnit(table, ObjectInfo(), ObjectInfo());
}

// Offers the records of a dictionary by their name field; the id of the
// one chosen (chosen false when the user cancels or there is none).
inline quint64 chooseRecord(const QString &alias, const QString &nameField, const QString &title,
                            const QString &label, bool *chosen)
{
    *chosen = false;
    ObjectDataUnit *unit = unitOf(alias);
    if (!unit)
        return 0;
    unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    QStringList names;
    QList<quint64> ids;
    for (int i = 0; i < unit->getDataItemsCount(); ++i) {
        names << QStringLiteral("%1 (%2)").arg(unit->getObjectFieldView(nameField, i))
                     .arg(unit->getObjectFieldValue(QString::fromUtf8("Код"), i).toULongLong());
        ids << unit->getObjectFieldValue(QString::fromUtf8("Код"), i).toULongLong();
    }
    if (names.isEmpty()) {
        if (systemUtils)
            systemUtils->showInformationMessage(QString::fromUtf8("Нет записей для выгрузки"), title, QString(),
                                                QString(), 0);
        return 0;
    }
    bool ok = false;
    const QString answer = QInputDialog::getItem(nullptr, title, label, names, 0, false, &ok);
    if (!ok)
        return 0;
    *chosen = true;
    return ids.value(names.indexOf(answer));
}

} // namespace zvcsvchoice
