#pragma once

#include "zvsystem_global.h"

class QDataStream;
class QVariant;

// Reading data-stream values that come from outside the program: parameter
// files, command arguments. Qt reserves room for the item count a list
// declares before it reads a single item, so a few bytes declaring 2^31
// items abort the process; here lists and maps are read with their count
// checked against the bytes left in the stream's device, nesting is capped,
// and only an explicit list of types is accepted (numbers, texts, byte
// arrays, dates, times, date-times, uuids, URLs and the lists and maps of
// them; no user or GUI type, no variant wrapped in a variant), each value
// one its writer can write back.
namespace OutsideStream {

// Reads one QVariant as QDataStream writes it. False on damage: a count
// larger than what is left, deeper nesting than maxDepth, a type that is
// not in the list (a variant of type "variant" included), a date-time in a
// zone that does not exist, a map or hash that repeats a key, or a stream
// that ends inside the value.
ZVSYSTEM_EXPORT bool readVariant(QDataStream &stream, QVariant &value, int maxDepth = 100);

} // namespace OutsideStream
