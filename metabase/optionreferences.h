#pragma once

// Option references ("@<name>@", M_GET_OPTION('<name>')) in texts a user
// wrote himself: which options he may read, his conditions filled only with
// those, and the values an error message must not show.

#include "objecthelper.h"
#include "zvmetabase_global.h"

#include <QList>
#include <QPair>
#include <QString>

namespace zvoptionrefs {

// The one rule of option values: a system option's value is the
// administrator's (he sets it, and only he reads it); the value of any
// other option (a user's own, or the one the administrator gave every user)
// every user reads. The program's own code reads every value on a user's
// behalf (natively, in privilege mode, or as a script at the trusted
// level); what the user himself writes or brings in (his meta queries, the
// scripts of an imported file, his reads of "ЗначенияПараметровОкружения")
// gets a system option's value only when he is the administrator.
ZVMETABASE_EXPORT bool valueReadableBy(const ObjectHelper::OptionCache &option, bool administrator);

// Whether a list of options offers the option to a user (the filter
// frames): one hidden for users to no one, and otherwise as its value is
// readable.
ZVMETABASE_EXPORT bool readableBy(const ObjectHelper::OptionCache &option, bool administrator);

// A condition a user typed himself: every option reference in it that
// ObjectHelper::insertOptionValuesToString would fill with a value the user
// may not read is made plain text (inside a literal its signs become
// literals of their own, outside one the reference becomes NULL), so the
// text can only ever be filled with the options he may read.
ZVMETABASE_EXPORT QString guarded(ObjectHelper *helper, const QString &text, bool administrator);

// The same by valueReadableBy alone: a meta query run under a user's
// rights, whose references the executor fills (an option hidden from the
// lists is still his to read).
ZVMETABASE_EXPORT QString valuesGuarded(ObjectHelper *helper, const QString &text, bool administrator);

// The same for every option: a value the user typed stays his text.
ZVMETABASE_EXPORT QString asText(ObjectHelper *helper, const QString &text);

// The texts insertOptionValuesToString writes for the references in text
// (the value as written and as it is), each with its reference: what an
// error message shows in their place. Longer texts first.
ZVMETABASE_EXPORT QList<QPair<QString, QString>> insertedTexts(ObjectHelper *helper, const QString &text);

// text with each of the inserted texts replaced by its reference.
ZVMETABASE_EXPORT QString hidden(QString text, const QList<QPair<QString, QString>> &inserted);

} // namespace zvoptionrefs
