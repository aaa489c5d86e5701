/*
 * Exports marked symbols when ZVMETATEMPLATE_LIBRARY is defined, otherwise imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVMETATEMPLATE_LIBRARY)
#  define ZVMETATEMPLATE_EXPORT Q_DECL_EXPORT
#else
#  define ZVMETATEMPLATE_EXPORT Q_DECL_IMPORT
#endif
