#pragma once

// The setup the data-unit benches share: the build's tree and storage as
// defaults, the object-data globals, and a throwaway platform database with
// the demo project whose stores dictionary holds the given number of rows
// (the demo's own stores among them).
#include "objectdatatestenv.h"

#include <QTextStream>

#include <memory>

namespace benchdb {

// The source, build and storage directories of the build tree this bench
// was built in, where the environment names none.
inline void useBuildTreeDefaults()
{
    const auto setDefault = [](const char *name, const char *value) {
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, value);
    };
    setDefault("ZV_SOURCE_DIR", ZV_BENCH_SOURCE_DIR);
    setDefault("ZV_BINARY_DIR", ZV_BENCH_BINARY_DIR);
    setDefault("ZV_STORAGE_DIR", ZV_BENCH_STORAGE_DIR);
}

// Null (with the reason written to out) when the server or the database
// is missing.
inline std::unique_ptr<zvtest::TestDatabase> openStoresDemo(const QString &name, int stores, QTextStream &out)
{
    useBuildTreeDefaults();
    if (!zvtest::DbServer::fromEnvironment().isValid()) {
        out << zvtest::DbServer::missingMessage() << "\n";
        return nullptr;
    }
    zvtest::initObjectDataGlobals(0x00010000);
    auto holder = std::make_unique<zvtest::TestDatabase>(name);
    zvtest::TestDatabase &db = *holder;
    QString error;
    if (!zvtest::createPlatformDatabase(db, true, &error)
        || !db.runSql(QStringLiteral("INSERT INTO s_content.dict_stores (name) SELECT 'Склад ' || n "
                                     "FROM generate_series((SELECT count(*) FROM s_content.dict_stores) + 1, %1) n")
                          .arg(stores),
                      &error)
        || !zvtest::openObjectDataDemo(db, &error, false)) {
        out << "database: " << error << "\n";
        return nullptr;
    }
    return holder;
}

} // namespace benchdb
