#pragma once

#include "systemutils.h"

// The facade for code inside this library: the global one, created on first
// use when no application controller or test has made one yet.
SystemUtils *zvFacade();

// Operating-system layer: what the platform asks of the machine, answered
// from the interfaces this system offers (see osinfo.cpp).
namespace zvos {
// Name of the user running the process; empty when it cannot be told.
QString userName();
// Running processes whose parent is this process: id and executable name.
QMap<qint64, QString> childProcesses();
} // namespace zvos
