#pragma once

#include "testdatabase.h"

#include <QString>

namespace zvmailtest {

// An instance as a mail daemon host starts it: the object data globals,
// a new demo database, the platform data units, the option cache and the
// business logic (journal rows and project procedures go through it).
bool startInstance(zvtest::TestDatabase &db, QString *error, int logLevel = 0);

} // namespace zvmailtest
