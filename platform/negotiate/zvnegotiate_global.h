/*
 * Exports symbols while ZVNEGOTIATE_LIBRARY is defined, and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVNEGOTIATE_LIBRARY)
#  define ZVNEGOTIATE_EXPORT Q_DECL_EXPORT
#else
#  define ZVNEGOTIATE_EXPORT Q_DECL_IMPORT
#endif
