/*
 * Exports the marked classes when ZVZIP_LIBRARY is defined, otherwise imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVZIP_LIBRARY)
#  define ZVZIP_EXPORT Q_DECL_EXPORT
#else
#  define ZVZIP_EXPORT Q_DECL_IMPORT
#endif
