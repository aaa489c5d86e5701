/*
 * Exports symbols while ZVNET_LIBRARY is defined, and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVNET_LIBRARY)
#  define ZVNET_EXPORT Q_DECL_EXPORT
#else
#  define ZVNET_EXPORT Q_DECL_IMPORT
#endif
