// Building the metadata caches a program makes at start-up (the object
// helper's per-object cache and the translator's tables) for a generated
// metabase of many tables, against a bare read of the same metabase rows in
// the same run; and a start from the caches' stored form against the fresh
// build (the stored start must answer exactly as the fresh build).
// The metabase is generated on the throwaway server (ZV_TEST_DB_*) with the
// platform's own publication and table functions, as a project would be.
// Usage: bench_metacache [tables] [fields per table]   (default 1000 x 20)
#include "benchgeneratedmeta.h"
#include "benchstoresdb.h"
#include "benchtiming.h"
#include "dbutils.h"
#include "objecthelper.h"
#include "objecthelper_cachestore.h"
#include "translator.h"
#include "translatorproxy.h"
#include "zvconstants.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

namespace {

using benchtiming::bestMicros;
using benchtiming::ratio;
using benchgeneratedmeta::generatedMetabase;

// What the caches read, read bare: every table and field row of the
// published metabase with the columns the caches use.
qint64 bareRead(QSqlDatabase connection)
{
    qint64 checksum = 0;
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    for (const char *sql :
         {"SELECT t.id, t.name_short, t.name_full, t.alias, t.image, tt.alias, tm.name_short FROM s_content_meta.t_table t"
          " JOIN s_content_meta.t_table_type tt ON tt.id = t.table_type_id"
          " LEFT JOIN s_content_meta.t_module tm ON tm.id = t.module_id",
          "SELECT f.id, f.table_id, f.alias, f.name_short, f.name_full, f.type_id, ty.alias, ty.db_type, ty.table_id,"
          " f.view_field, f.necessary_field, f.purpose FROM s_content_meta.t_table_field f"
          " JOIN s_content_meta.t_type ty ON ty.id = f.type_id"}) {
        if (!query.exec(QString::fromUtf8(sql)))
            return -1;
        const int columns = query.record().count();
        while (query.next()) {
            for (int c = 0; c < columns; ++c)
                checksum += query.value(c).toString().size();
        }
    }
    return checksum;
}

// Answers of both caches for every 50th generated table: a translation
// through a link, the type and object found by alias, the table's caption.
QStringList sampleLookups(int tables)
{
    QStringList answers;
    for (int n = 2; n <= tables; n += 50) {
        const QString alias = QStringLiteral("Генерированная%1").arg(n);
        answers.append(objectTranslator
                           ->translate(QStringLiteral("SELECT g.Поле1, g.Поле2.Поле1, g.Поле3 FROM %1 g").arg(alias))
                           .textSQL);
        answers.append(objectHelper->getTypeAliasByTableAlias(alias));
        answers.append(objectHelper->getObjectByAlias(alias).getHash());
        answers.append(objectHelper->fillObjectCaption(ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), 200000 + n)));
    }
    return answers;
}

// The fresh build itself: the program's translator start (init) goes through
// the stored form.
void freshBuild()
{
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    objectHelper->prepareCache();
    objectTranslator->Translator::init();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int tables = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000;
    const int fields = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 20;
    const std::unique_ptr<zvtest::TestDatabase> db = benchdb::openStoresDemo(QStringLiteral("zvbenchmeta"), 1, out);
    if (!db)
        return 1;
    QElapsedTimer generation;
    generation.start();
    QString error;
    if (!db->runSql(generatedMetabase(tables, fields), &error)) {
        out << "generating the metabase: " << error << "\n";
        return 1;
    }
    out << "metabase: " << tables << " tables x " << fields << " fields generated and made in "
        << generation.elapsed() << " ms\n";

    QSqlDatabase connection = dbUtils->getDb(DBUtils::defaultConnectionName);
    const qint64 bare = bestMicros([&] { bareRead(connection); });
    const qint64 fresh = bestMicros(freshBuild);
    const int tablesKnown = objectTranslator->getDBTables().size();
    const qint64 objects = bestMicros([] {
        objectHelper->clearCache();
        objectHelper->clearObjectsCaches();
        objectHelper->prepareCache();
    });
    const qint64 translatorOnly = bestMicros([] { objectTranslator->Translator::init(); });

    // A start from the stored start-up form: the fingerprint of the
    // metabase read, the blob read from the cache table, checked, decoded
    // and set, for both caches. The first start finds none, builds afresh
    // and stores; the stored starts must answer exactly as that build: both
    // caches whole, and a sample of lookups.
    if (!db->runSql(QStringLiteral("DELETE FROM s_service.object_cache WHERE class_version = 'QT.metacache'"), &error)) {
        out << "emptying the cache table: " << error << "\n";
        return 1;
    }
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    const bool objectsAtFirst = objectHelper->prepareCacheFromStore();
    const bool storedAtFirst = objectTranslator->initFromStore() || objectsAtFirst;
    const QVariant freshObjects = objectHelper->getCache();
    const QVariant freshTranslator = objectTranslator->initToVariant();
    const QStringList freshLookups = sampleLookups(tables);
    bool served = true;
    const qint64 fromStore = bestMicros([&] {
        objectHelper->clearCache();
        objectHelper->clearObjectsCaches();
        served = objectHelper->prepareCacheFromStore() && served;
        served = objectTranslator->initFromStore() && served;
    }, qEnvironmentVariableIntValue("ZV_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("ZV_BENCH_ROUNDS") : 5);
    if (storedAtFirst || !served) {
        out << "the stored form was " << (storedAtFirst ? "used before it was stored" : "not used") << "\n";
        return 1;
    }
    const bool sameObjects = objectHelper->getCache() == freshObjects;
    const bool sameTranslator = objectTranslator->initToVariant() == freshTranslator;
    const QStringList storedLookups = sampleLookups(tables);
    if (!sameObjects || !sameTranslator || storedLookups != freshLookups) {
        out << "the start from the stored form answers otherwise: object helper " << sameObjects << ", translator "
            << sameTranslator << ", lookups " << (storedLookups == freshLookups) << "\n";
        return 1;
    }
    qint64 storedBytes = 0;
    QStringList storedParts;
    {
        QSqlQuery query(connection);
        if (query.exec(QStringLiteral("SELECT table_name, length(serialized_data) FROM s_service.object_cache WHERE "
                                      "class_version = 'QT.metacache' ORDER BY 1"))) {
            while (query.next()) {
                storedBytes += query.value(1).toLongLong();
                storedParts.append(QStringLiteral("%1 %2").arg(query.value(0).toString()).arg(query.value(1).toLongLong() / 1024));
            }
        }
    }
    const qint64 fingerprintOnly = bestMicros([] {
        metacachestore::fingerprint(objectHelper->getCurrentMetaSchema(), {QStringLiteral("t_table")}, {}, {});
    });

    // The former persistent form for comparison: both caches' map forms in
    // the cache table (JSON), read back, decoded and set; one round.
    const QString cacheVersion = QStringLiteral("bench_metacache");
    dbUtils->saveCacheValue(cacheVersion, QStringLiteral("objectHelper"), freshObjects);
    dbUtils->saveCacheValue(cacheVersion, QStringLiteral("translator"), freshTranslator);
    const qint64 fromMaps = bestMicros(
        [&] {
            for (const QVariant &value : dbUtils->getCacheValues(cacheVersion)) {
                const QVariantMap map = value.toMap();
                if (map.contains(QLatin1String(zv::cacheMapObjects)))
                    objectHelper->setCache(map);
                else
                    objectTranslator->initFromVariant(map);
            }
        },
        1);

    out << "bare read of the metabase rows: " << bare / 1000.0 << " ms\n";
    out << "fresh build (object helper + translator, " << tablesKnown << " tables): " << fresh / 1000.0
        << " ms, ratio " << ratio(fresh, bare) << "\n";
    out << "  of it: object helper " << objects / 1000.0 << " ms, translator " << translatorOnly / 1000.0 << " ms\n";
    out << "start from the stored form (" << storedBytes / 1024 << " KiB of Base64 text: " << storedParts.join(QLatin1String(", "))
        << "): " << fromStore / 1000.0
        << " ms, fresh build / stored start " << ratio(fresh, fromStore) << " (goal >= 5); same caches and "
        << freshLookups.size() << " sampled lookups\n";
    out << "  of it: one fingerprint statement pair about " << fingerprintOnly / 1000.0 << " ms\n";
    out << "the former map forms through the cache table: " << fromMaps / 1000.0 << " ms, fresh build / map start "
        << ratio(fresh, fromMaps) << "\n";

    return tablesKnown >= tables ? 0 : 1;
}
