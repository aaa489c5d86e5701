#pragma once

// Putting a report parameter's values into a query text, the one way both
// the report's run (the executor) and the designer's "Проверить запрос" do
// it. This source is compiled into both plug-ins (they never link against
// each other).

#include "querybindvalue.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace reportweb {

// One written form of a parameter ("#Имя", "#Имя.Код") and what it stands
// for.
struct ParameterForm
{
    enum Kind {
        // One value, bound.
        Bound,
        // A number (a record's id, or a list of them joined as the list
        // gives them), written in as it is.
        Number,
        // A list parameter's values (value holds a QVariantList), each
        // bound on its own, ":a, :b".
        List
    };
    QString suffix;
    QVariant value;
    Kind kind = Bound;
};

// Puts the values of the parameter name into text and returns it. A
// placeholder counts only whole: "#Дата" is not found inside "#ДатаКонца".
// Written as a literal of its own ('#Имя') it is bound, the quotes going
// with it; inside a longer literal ('%#Имя%') it is the value with its
// quotes doubled (a list's values joined by ", "), and when that literal is
// the pattern of a LIKE or ILIKE with its "\\", "%" and "_" escaped, so that
// the value matches itself; outside any literal it is bound. A form of kind Number is written in as it is wherever it stands.
// The bind values made are appended to binds, named bindPrefix and the next
// number of counter. A suffix the parameter does not fill (".Код" of a
// plain text) stays after the value, as text.
QString substituteParameter(const QString &text, const QString &name, const QList<ParameterForm> &forms,
                            QueryBindValueList &binds, const QString &bindPrefix, int &counter);

// A value typed as a date by the page (dd.MM.yyyy) as a date, so that the
// server's date style does not decide what it means; any other text as it is.
QVariant parameterValue(const QString &value);

} // namespace reportweb
