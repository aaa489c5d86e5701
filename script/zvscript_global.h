/*
 * Exports the marked symbols when ZVSCRIPT_LIBRARY is defined, else imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVSCRIPT_LIBRARY)
#  define ZVSCRIPT_EXPORT Q_DECL_EXPORT
#else
#  define ZVSCRIPT_EXPORT Q_DECL_IMPORT
#endif
