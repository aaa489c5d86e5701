/*
 * Exports the module's classes when ZVTABLESCOMPARE_LIBRARY is defined, imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVTABLESCOMPARE_LIBRARY)
#  define ZVTABLESCOMPARE_EXPORT Q_DECL_EXPORT
#else
#  define ZVTABLESCOMPARE_EXPORT Q_DECL_IMPORT
#endif
