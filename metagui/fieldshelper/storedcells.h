#pragma once

#include "zvmetagui_global.h"

#include <QStringList>
#include <QVariant>

// The cells of a list or tree edited in place, against what is stored: the
// comparison the in-place saves make and what the user is told when another
// session changed an edited field meanwhile.
namespace zvcells {

// No value: NULL, invalid, or an empty text.
ZVMETAGUI_EXPORT bool isEmptyValue(const QVariant &value);
// Equal values, and every kind of empty equal to every other.
ZVMETAGUI_EXPORT bool sameValue(const QVariant &stored, const QVariant &edited);
// The warning of an in-place save refused because the fields of the
// captions were changed by another session since the editing began.
ZVMETAGUI_EXPORT void tellChangedMeanwhile(const QStringList &captions);

} // namespace zvcells
