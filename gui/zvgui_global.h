/*
 * Exports the library's symbols while it is being built, imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(ZVGUI_LIBRARY)
#define ZVGUI_EXPORT Q_DECL_EXPORT
#else
#define ZVGUI_EXPORT Q_DECL_IMPORT
#endif
