/*
 * Sets ZVMETADATA_EXPORT to export while the library is built, import otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVMETADATA_LIBRARY)
#  define ZVMETADATA_EXPORT Q_DECL_EXPORT
#else
#  define ZVMETADATA_EXPORT Q_DECL_IMPORT
#endif
