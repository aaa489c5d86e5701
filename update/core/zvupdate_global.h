/*
 * Exports the marked types where ZVUPDATE_LIBRARY is defined and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVUPDATE_LIBRARY)
#  define ZVUPDATE_EXPORT Q_DECL_EXPORT
#else
#  define ZVUPDATE_EXPORT Q_DECL_IMPORT
#endif
