/*
 * Exports marked symbols when ZVSPELL_LIBRARY is defined, otherwise imports them.
 */
#pragma once

#include <QtGlobal>

#if defined(ZVSPELL_LIBRARY)
#define ZVSPELL_EXPORT Q_DECL_EXPORT
#else
#define ZVSPELL_EXPORT Q_DECL_IMPORT
#endif
