#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVEXPORTIMPORT_LIBRARY)
#  define ZVEXPORTIMPORT_EXPORT Q_DECL_EXPORT
#else
#  define ZVEXPORTIMPORT_EXPORT Q_DECL_IMPORT
#endif
