/*
 * Exports the library's marked symbols in its own build, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVINFOSTRUCT_LIBRARY)
#  define ZVINFOSTRUCT_EXPORT Q_DECL_EXPORT
#else
#  define ZVINFOSTRUCT_EXPORT Q_DECL_IMPORT
#endif
