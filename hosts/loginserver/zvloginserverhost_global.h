/*
 * Exports the library's classes when ZVLOGINSERVERHOST_LIBRARY is defined, otherwise imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVLOGINSERVERHOST_LIBRARY)
#  define ZVLOGINSERVERHOST_EXPORT Q_DECL_EXPORT
#else
#  define ZVLOGINSERVERHOST_EXPORT Q_DECL_IMPORT
#endif
