/*
 * Marks the library's symbols as exported while building it, imported elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVMETAQUERY_LIBRARY)
#  define ZVMETAQUERY_EXPORT Q_DECL_EXPORT
#else
#  define ZVMETAQUERY_EXPORT Q_DECL_IMPORT
#endif
