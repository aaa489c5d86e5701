#pragma once

#include "fieldinfo.h"

#include <QList>
#include <QString>

#include <algorithm>

namespace zvdata {

// A user's password digest and its salt ("Пароль", "Соль" of
// "Пользователи"): no list search, choice search, pasted-text look-up or text
// search takes them. They are no text a list shows (the password reads
// "******", the salt is hidden), and every reader but the login check reads
// them as nothing and may name them in no condition (docs/zvsecurity.md).
inline bool isUsersSecret(const QString &tableAlias, const QString &fieldAlias)
{
    return tableAlias == QStringLiteral("Пользователи")
           && (fieldAlias == QStringLiteral("Пароль") || fieldAlias == QStringLiteral("Соль"));
}

// Every reader reads a user's digest and salt as nothing, and a form writes
// every field back as it read it: an empty write of them leaves them as
// stored (the written fields lose them). A new password (a digest written)
// is one PBKDF2 digest that holds its own salt: the salt written empty
// beside it is written, which clears the old one. The table is the fields'
// own (tableMetaAlias) where none is given.
inline void keepUnwrittenUsersSecrets(QList<FieldInfo> &fields, const QString &tableAlias = QString())
{
    const auto tableOf = [&tableAlias](const FieldInfo &field) {
        return tableAlias.isEmpty() ? field.tableMetaAlias : tableAlias;
    };
    const bool newDigest = std::any_of(fields.cbegin(), fields.cend(), [&](const FieldInfo &field) {
        return field.fieldMetaAlias == QStringLiteral("Пароль") && isUsersSecret(tableOf(field), field.fieldMetaAlias)
               && !field.currentValue.toString().isEmpty();
    });
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [&](const FieldInfo &field) {
                                    if (!isUsersSecret(tableOf(field), field.fieldMetaAlias)
                                        || !field.currentValue.toString().isEmpty())
                                        return false;
                                    return field.fieldMetaAlias == QStringLiteral("Пароль") || !newDigest;
                                }),
                 fields.end());
}

} // namespace zvdata
