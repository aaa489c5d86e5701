#pragma once

// The start most database benches share: the object-data globals and a
// throwaway database with the platform script and the demo project on the
// test server (ZV_TEST_DB_*).
#include "objectdatatestenv.h"

#include <QTextStream>

namespace benchdemodb {

// False, with the reason printed, when the server or the database is missing.
inline bool openDemo(zvtest::TestDatabase &db, QTextStream &out)
{
    if (!zvtest::DbServer::fromEnvironment().isValid()) {
        out << zvtest::DbServer::missingMessage() << "\n";
        return false;
    }
    zvtest::initObjectDataGlobals(0);
    QString error;
    if (!zvtest::openObjectDataDemo(db, &error)) {
        out << "database: " << error << "\n";
        return false;
    }
    return true;
}

} // namespace benchdemodb
