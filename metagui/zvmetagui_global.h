/*
 * Exports marked symbols when building the library, imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVMETAGUI_LIBRARY)
#  define ZVMETAGUI_EXPORT Q_DECL_EXPORT
#else
#  define ZVMETAGUI_EXPORT Q_DECL_IMPORT
#endif
