#pragma once

// The values some options cannot take: a port outside its range, a period
// or day count that is no positive whole number, a connection cap below 0. Whatever stores an option's
// value (the option editor, the scripts' saveOption) refuses such a value
// with the option's name; whatever uses one falls back to its default and
// says so.

#include "zvmetabase_global.h"

#include <QString>
#include <QVariant>

class ObjectHelper;

namespace zvoptionvalues {

// The period of the active users' check when the option
// "ТаймаутОбновленияАктивныеПользователи" is empty or unusable (ms).
constexpr int defaultActiveUsersCheckInterval = 60000;

// Why the option cannot take the value, naming it by its caption (its name
// when the caption is empty); empty when the value is taken, as any value
// of an option without a rule is.
ZVMETABASE_EXPORT QString refusal(const QString &optionName, const QString &caption, const QVariant &value);

// Whether the value is refused for the option of the process's option
// cache (refusal, the caption the option's comment): when it is, the log
// line of the caller and the error box say why.
ZVMETABASE_EXPORT bool refused(const QString &optionName, const QVariant &value, const char *caller);

// The value as a port: a whole number from lowest to 65535, or 0 with *ok
// false.
ZVMETABASE_EXPORT int port(const QVariant &value, int lowest, bool *ok);

// The port a port option's value gives its reader (the option's own lowest
// port, 1 or 0, and 65535 the bounds): empty, the fallback; a port, that
// port; anything else (99999, a text, a value stored by SQL) the fallback,
// with a log line of the reader naming the option and the value. A socket
// is never handed a number it would cut to 16 bits.
ZVMETABASE_EXPORT int portOption(const QString &optionName, const QVariant &value, int fallback, const char *reader);

// The whole number a period, day count or cap option's value gives its
// reader: empty, the fallback; a whole number the option takes, that
// number; anything else (0 or -5 for a period, a text, a value stored by
// SQL) the fallback, with a log line of the reader naming the option.
ZVMETABASE_EXPORT int wholeNumberOption(const QString &optionName, const QVariant &value, int fallback,
                                        const char *reader);

// The active users' check period the option's value gives: empty, the
// default; a positive whole number of milliseconds, that number; anything
// else the default, with *unusable set.
ZVMETABASE_EXPORT int activeUsersCheckInterval(const QVariant &value, bool *unusable);

// The option's default value as the meta schema of helper holds it, in one
// read on the default connection: false when the statement failed (then
// nothing is known, and what depends on the option must not be taken as
// the option's absence); otherwise *found tells whether the meta schema has
// the option and *value is its default (invalid when not found).
ZVMETABASE_EXPORT bool defaultFromMeta(ObjectHelper *helper, const QString &optionName, QVariant *value, bool *found);

} // namespace zvoptionvalues
