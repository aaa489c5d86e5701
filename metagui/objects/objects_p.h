#pragma once

// Helpers shared by the sources of the form object model.

#include "systemutils.h"

#include <QTextCodec>

namespace zvobjects {

// A built-in UTF-8 text (captions, aliases, messages) as the program's text.
inline QString codecText(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

} // namespace zvobjects
