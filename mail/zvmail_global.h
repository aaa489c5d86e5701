/*
 * Lets one header export ZVMAIL_EXPORT symbols while building and import them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVMAIL_LIBRARY)
#  define ZVMAIL_EXPORT Q_DECL_EXPORT
#else
#  define ZVMAIL_EXPORT Q_DECL_IMPORT
#endif
