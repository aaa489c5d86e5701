/*
 * Exports the library's classes while it is built with ZVGUILOGIC_LIBRARY defined, and imports
 * them otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(ZVGUILOGIC_LIBRARY)
#define ZVGUILOGIC_EXPORT Q_DECL_EXPORT
#else
#define ZVGUILOGIC_EXPORT Q_DECL_IMPORT
#endif
