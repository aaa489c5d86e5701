/*
 * Exports the marked classes when the library is built, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVUPDATECLIENT_LIBRARY)
#  define ZVUPDATECLIENT_EXPORT Q_DECL_EXPORT
#else
#  define ZVUPDATECLIENT_EXPORT Q_DECL_IMPORT
#endif
