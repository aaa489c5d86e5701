/*
 * Marks symbols for export when building the library, otherwise import.
 */
#pragma once

#include <QtGlobal>

#if defined(ZVDBVIEWER_LIBRARY)
#define ZVDBVIEWER_EXPORT Q_DECL_EXPORT
#else
#define ZVDBVIEWER_EXPORT Q_DECL_IMPORT
#endif
