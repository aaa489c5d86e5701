#pragma once

// The start of the form-layer database benches: the demo database with the
// catalogue grown by generated goods, and the form GUI helper ready to build
// forms from templates. Needs the test server (ZV_TEST_DB_*).
#include "objectguihelper/objectguihelper.h"

#include "benchdemodb.h"
#include "objectdatatestenv.h"
#include "stylehelper.h"

#include <QTextStream>

namespace benchcatalogue {

// False, with the reason printed, when the server, the database or the fill
// fails.
inline bool openCatalogue(zvtest::TestDatabase &db, int extraRows, QTextStream &out)
{
    if (!benchdemodb::openDemo(db, out))
        return false;
    QString error;
    if (!db.runSql(QStringLiteral("INSERT INTO s_content.dict_catalogue (id, name, parent_id, is_group, deletion_mark, "
                                  "serial_number, price) SELECT 1000 + n, 'Товар ' || n, 3 + n % 3, false, false, n, "
                                  "n % 1000 + 0.5 FROM generate_series(1, %1) n; ANALYZE s_content.dict_catalogue;")
                       .arg(extraRows),
                   &error)) {
        out << "fill: " << error << "\n";
        return false;
    }
    createObjectGuiHelper();
    new StyleHelper();
    objectGuiHelper->preInit();
    objectGuiHelper->init();
    return true;
}

} // namespace benchcatalogue
