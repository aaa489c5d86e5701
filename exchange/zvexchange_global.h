#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVEXCHANGE_LIBRARY)
#  define ZVEXCHANGE_EXPORT Q_DECL_EXPORT
#else
#  define ZVEXCHANGE_EXPORT Q_DECL_IMPORT
#endif
