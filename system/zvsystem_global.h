/*
 * Exports marked symbols while the library itself is built, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVSYSTEM_LIBRARY)
#  define ZVSYSTEM_EXPORT Q_DECL_EXPORT
#else
#  define ZVSYSTEM_EXPORT Q_DECL_IMPORT
#endif
