#pragma once

#include "zvsystem_global.h"

class QDataStream;
class QVariant;

// Reading data-stream values that come from outside the program: parameter
// files, command arguments. Qt reserves room for the item count a list
// declares before it reads a single item, so a few bytes declaring 2^31
// items abort the process; here lists and maps are read with their count
// checked against the bytes left in the stream's device, nesting is capped,
// and only the core types are accepted (no user or GUI types, no variant
// wrapped in a variant).
namespace OutsideStream {

// Reads one QVariant as QDataStream writes it. False on damage: a count
// larger than what is left, deeper nesting than maxDepth, a type that is
// not a core type (or a variant of type "variant"), a map or hash that
// repeats a key, or a stream that ends inside the value.
ZVSYSTEM_EXPORT bool readVariant(QDataStream &stream, QVariant &value, int maxDepth = 100);

} // namespace OutsideStream
