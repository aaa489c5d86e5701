/*
 * Marks classes for export when ZVDBF_LIBRARY is defined, for import otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVDBF_LIBRARY)
#  define ZVDBF_EXPORT Q_DECL_EXPORT
#else
#  define ZVDBF_EXPORT Q_DECL_IMPORT
#endif
