/*
 * Exports marked classes when ZVAPPCLIENT_LIBRARY is defined, and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVAPPCLIENT_LIBRARY)
#  define ZVAPPCLIENT_EXPORT Q_DECL_EXPORT
#else
#  define ZVAPPCLIENT_EXPORT Q_DECL_IMPORT
#endif
