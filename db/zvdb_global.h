/*
 * Makes ZVDB_EXPORT export symbols when ZVDB_LIBRARY is defined and import them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVDB_LIBRARY)
#  define ZVDB_EXPORT Q_DECL_EXPORT
#else
#  define ZVDB_EXPORT Q_DECL_IMPORT
#endif
