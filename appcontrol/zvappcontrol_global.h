/*
 * Exports the marked symbols where ZVAPPCONTROL_LIBRARY is defined, and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVAPPCONTROL_LIBRARY)
#  define ZVAPPCONTROL_EXPORT Q_DECL_EXPORT
#else
#  define ZVAPPCONTROL_EXPORT Q_DECL_IMPORT
#endif
