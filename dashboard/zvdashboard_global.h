/*
 * Exports the library's classes when building it, imports them otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(ZVDASHBOARD_LIBRARY)
#define ZVDASHBOARD_EXPORT Q_DECL_EXPORT
#else
#define ZVDASHBOARD_EXPORT Q_DECL_IMPORT
#endif
