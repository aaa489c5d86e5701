#pragma once

#include <QtCore/qglobal.h>

#if defined(ZVUPDATESERVER_LIBRARY)
#  define ZVUPDATESERVER_EXPORT Q_DECL_EXPORT
#else
#  define ZVUPDATESERVER_EXPORT Q_DECL_IMPORT
#endif
