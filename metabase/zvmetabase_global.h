/*
 * Marks the library's symbols as exported while ZVMETABASE_LIBRARY is defined, as imported
 * otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVMETABASE_LIBRARY)
#  define ZVMETABASE_EXPORT Q_DECL_EXPORT
#else
#  define ZVMETABASE_EXPORT Q_DECL_IMPORT
#endif
