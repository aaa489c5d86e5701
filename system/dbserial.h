#pragma once

#include <QtGlobal>

// The 64-bit unsigned record identifier used in the signatures of every
// library of the platform.
typedef quint64 DBSerial;
