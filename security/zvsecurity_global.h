/*
 * Exports marked symbols when ZVSECURITY_LIBRARY is defined, otherwise imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVSECURITY_LIBRARY)
#  define ZVSECURITY_EXPORT Q_DECL_EXPORT
#else
#  define ZVSECURITY_EXPORT Q_DECL_IMPORT
#endif
