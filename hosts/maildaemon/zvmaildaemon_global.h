/*
 * Exports the library's classes when ZVMAILDAEMON_LIBRARY is defined, otherwise imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVMAILDAEMON_LIBRARY)
#  define ZVMAILDAEMON_EXPORT Q_DECL_EXPORT
#else
#  define ZVMAILDAEMON_EXPORT Q_DECL_IMPORT
#endif
