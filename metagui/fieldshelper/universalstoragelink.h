#pragma once

#include "fieldinfo.h"

#include <functional>

class QString;

namespace zvlinks {

// A universal storage view ("УХ_П_…") links to a record when its setting's
// input format names a table: the record is the one of the row's value
// ("УХ_З_…") under that setting ("УХ_Н_…"). fieldOfRow fills a field of
// the row by its meta alias. True, with link the value field as a link
// field, when the view is such a link.
bool universalStorageLink(const FieldInfo &view, const std::function<void(const QString &, FieldInfo *)> &fieldOfRow,
                          FieldInfo &link);

} // namespace zvlinks
