#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVBIZLOGIC_LIBRARY)
#  define ZVBIZLOGIC_EXPORT Q_DECL_EXPORT
#else
#  define ZVBIZLOGIC_EXPORT Q_DECL_IMPORT
#endif
