/*
 * Exports the declarations it marks when ZVTASK_LIBRARY is defined, otherwise imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVTASK_LIBRARY)
#  define ZVTASK_EXPORT Q_DECL_EXPORT
#else
#  define ZVTASK_EXPORT Q_DECL_IMPORT
#endif
