/*
 * Exports the library's classes when ZVTASKDAEMON_LIBRARY is defined, otherwise imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVTASKDAEMON_LIBRARY)
#  define ZVTASKDAEMON_EXPORT Q_DECL_EXPORT
#else
#  define ZVTASKDAEMON_EXPORT Q_DECL_IMPORT
#endif
