#pragma once

#include <QRegularExpression>
#include <QString>

namespace zvdb {

// The words of a refusal the database raised itself (RAISE EXCEPTION in a
// trigger or a function, SQLSTATE P0001): the primary message of the
// database text, without the severity and the context lines; empty for any
// other code. The user is told these words instead of the general text of
// the error table.
inline QString raisedMessage(const QString &errorCode, const QString &databaseText)
{
    if (errorCode != QLatin1String("P0001"))
        return QString();
    QString text = databaseText.section(QLatin1Char('\n'), 0, 0).trimmed();
    // "ERROR:  ..." / "ОШИБКА:  ...": the severity goes.
    static const QRegularExpression severity(QStringLiteral("^[^\\s:]+:\\s+"));
    text.remove(severity);
    // The code some layers append to the text.
    if (text.endsWith(QLatin1String("(P0001)")))
        text.chop(7);
    return text.trimmed();
}

} // namespace zvdb
