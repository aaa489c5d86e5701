#pragma once

#include <QString>

namespace zvdata {

// A user's password digest and its salt ("Пароль", "Соль" of
// "Пользователи"): no list search, choice search, pasted-text look-up or text
// search takes them. They are no text a list shows (the password reads
// "******", the salt is hidden), and whoever holds no super role reads them
// as nothing and may name them in no condition (docs/zvsecurity.md).
inline bool isUsersSecret(const QString &tableAlias, const QString &fieldAlias)
{
    return tableAlias == QStringLiteral("Пользователи")
           && (fieldAlias == QStringLiteral("Пароль") || fieldAlias == QStringLiteral("Соль"));
}

} // namespace zvdata
