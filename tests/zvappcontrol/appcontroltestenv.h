#pragma once

#include "testdatabase.h"

// What the tests of a program's controller share: the connection settings
// of a program on the demo database, and the start-up of the helpers once
// the database is open.
namespace appcontroltest {

// The data storages of the build, and a connection of mode "db" with the
// throwaway server's account to the database db.
void setConnectionSettings(const zvtest::TestDatabase &db, const zvtest::DbServer &server);

// What a program's start-up does with the helpers once the database is
// open (caches, translator, data units, business logic), for the user 1
// "admin" with access checks on.
void startHelpers();

} // namespace appcontroltest
