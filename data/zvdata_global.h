/*
 * Exports marked symbols while ZVDATA_LIBRARY is defined, imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVDATA_LIBRARY)
#  define ZVDATA_EXPORT Q_DECL_EXPORT
#else
#  define ZVDATA_EXPORT Q_DECL_IMPORT
#endif
