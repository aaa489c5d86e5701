/*
 * Exports marked symbols when ZVXLSX_LIBRARY is defined; otherwise declares them imported.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVXLSX_LIBRARY)
#  define ZVXLSX_EXPORT Q_DECL_EXPORT
#else
#  define ZVXLSX_EXPORT Q_DECL_IMPORT
#endif
