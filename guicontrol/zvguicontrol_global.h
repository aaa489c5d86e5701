/*
 * Chooses the export or import form of the library's symbol macro.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVGUICONTROL_LIBRARY)
#  define ZVGUICONTROL_EXPORT Q_DECL_EXPORT
#else
#  define ZVGUICONTROL_EXPORT Q_DECL_IMPORT
#endif
