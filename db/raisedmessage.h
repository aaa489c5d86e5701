#pragma once

#include <QRegularExpression>
#include <QString>

namespace zvdb {

// The words of a refusal the database raised itself (RAISE EXCEPTION in a
// trigger or a function, SQLSTATE P0001): the primary message of the
// database text, without the severity and the context lines; empty for any
// other code. The user is told these words instead of the general text of
// the error table.
//
// A meta query's statement refuses a complex field's value whose part is
// known only when it runs by a text the server fails to read as a boolean
// (22P02, no function of the database needed): "Поле «<field>» комплексного
// типа: значение без указания типа (::ТипЧасти): <value>". Its words up to
// the value are told; the value, which may hold quotes and line breaks,
// stays in the details.
inline QString raisedMessage(const QString &errorCode, const QString &databaseText)
{
    if (errorCode == QLatin1String("22P02")) {
        static const QRegularExpression complexRefusal(
            QStringLiteral("Поле «[^»\\n]*» комплексного типа: значение без указания типа \\(::ТипЧасти\\)"));
        const QRegularExpressionMatch match = complexRefusal.match(databaseText);
        return match.hasMatch() ? match.captured(0) : QString();
    }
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
