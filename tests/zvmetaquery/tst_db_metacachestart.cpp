// The start of the object helper's and the translator's caches from their
// stored form in the cache table, against the demo database: the caches
// built both ways answer the same; a change of the metadata (counted by the
// metabase generation or, for a table without the trigger, found by a scan)
// and a stored form of another format version, damaged, cut or of another
// kind make the start build afresh and store the new form.

#include "platformtestenv.h"

#include "datahelper.h"
#include "dbutils.h"
#include "log.h"
#include "objecthelper.h"
#include "objecthelper_cachestore.h"
#include "objecthelperproxy.h"
#include "translator.h"
#include "tablelock.h"
#include "translatorproxy.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

const QStringList sampleQueries{
    QStringLiteral("SELECT g.Наименование, g.ИдентификаторРодительскойЗаписи.Наименование FROM Номенклатура g"),
    QStringLiteral("SELECT з.Номер, з.Организация.Наименование FROM Заказы з"),
    QStringLiteral("SELECT п.Логин FROM Пользователи п")};

// What both caches answer: their whole content and a few translations.
struct Answers
{
    QVariant objects;
    QVariant translator;
    QStringList sql;
};

Answers answers()
{
    Answers a;
    a.objects = objectHelper->getCache();
    a.translator = objectTranslator->initToVariant();
    for (const QString &query : sampleQueries)
        a.sql.append(objectTranslator->translate(query).textSQL);
    return a;
}

void clearCaches()
{
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
}

// Another session holding a metabase table in its transaction, while this
// session waits a second at most for a lock: take() holds it, release()
// lets it go; the end of the scope lets it go too.
class TableHeld
{
public:
    explicit TableHeld(QString database) : m_database(std::move(database)) {}
    ~TableHeld()
    {
        m_lock.reset();
        dbUtils->execQuery(QStringLiteral("RESET lock_timeout"));
    }
    TableHeld(const TableHeld &) = delete;
    TableHeld &operator=(const TableHeld &) = delete;

    void take(const QString &table)
    {
        m_lock = std::make_unique<zvtest::TableLock>(m_database, table);
        QVERIFY2(m_lock->held(), qPrintable(m_lock->error()));
        QVERIFY(dbUtils->execQuery(QStringLiteral("SET lock_timeout = '1s'")));
    }
    void release()
    {
        m_lock->release();
        QVERIFY(dbUtils->execQuery(QStringLiteral("RESET lock_timeout")));
    }

private:
    QString m_database;
    std::unique_ptr<zvtest::TableLock> m_lock;
};

// Two builds from the metabase may order the rows of one table's types and
// parts differently (the loader's statements leave ties unordered), so two
// builds are compared by their table lists, object caches and translations;
// a start from the stored form must give exactly what its build stored.
void compareBuilds(const Answers &a, const Answers &b)
{
    QCOMPARE(a.objects, b.objects);
    const QVariantMap aTables =
        a.translator.toMap().value(QStringLiteral("translatorCoreData")).toMap().value(QStringLiteral("dbTables")).toMap();
    const QVariantMap bTables =
        b.translator.toMap().value(QStringLiteral("translatorCoreData")).toMap().value(QStringLiteral("dbTables")).toMap();
    QCOMPARE(aTables.keys(), bTables.keys());
    QCOMPARE(a.sql, b.sql);
}

void compareExactly(const Answers &a, const Answers &b)
{
    QCOMPARE(a.objects, b.objects);
    QCOMPARE(a.translator, b.translator);
    QCOMPARE(a.sql, b.sql);
}

Answers freshAnswers();

// A start that builds the translator afresh (the object helper's stored form
// may still serve) and answers as the fresh build; the new stored forms then
// serve the next start with exactly its answers.
void rebuiltThenServed(const Answers &fresh, bool objectHelperServed)
{
    clearCaches();
    QCOMPARE(objectHelper->prepareCacheFromStore(), objectHelperServed);
    QVERIFY(!objectTranslator->initFromStore());
    const Answers started = answers();
    compareBuilds(started, fresh);
    clearCaches();
    QVERIFY(objectHelper->prepareCacheFromStore());
    QVERIFY(objectTranslator->initFromStore());
    compareExactly(answers(), started);
}

Answers freshAnswers()
{
    clearCaches();
    objectHelper->prepareCache();
    // The fresh build itself (the program's init goes through the stored form).
    objectTranslator->Translator::init();
    return answers();
}

QString storedText(const QString &key)
{
    QSqlQuery query(dbUtils->getDb());
    query.exec(QStringLiteral("SELECT serialized_data FROM s_service.object_cache WHERE class_version = "
                              "'QT.metacache' AND table_name = '%1' ORDER BY id DESC LIMIT 1")
                   .arg(key));
    return query.next() ? query.value(0).toString() : QString();
}

bool setStoredText(const QString &key, const QVariant &text)
{
    QSqlQuery query(dbUtils->getDb());
    query.prepare(QStringLiteral("UPDATE s_service.object_cache SET serialized_data = :text WHERE class_version = "
                                 "'QT.metacache' AND table_name = :key"));
    query.bindValue(QStringLiteral(":text"), text);
    query.bindValue(QStringLiteral(":key"), key);
    return query.exec() && query.numRowsAffected() > 0;
}

quint32 fixed32(const QByteArray &blob, int at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(blob.at(at + i))) << (8 * i);
    return value;
}

// The blob with its payload's records cut but the header (and check sum)
// made right for the cut payload: only the record reader can refuse it.
QByteArray withCutRecords(const QByteArray &blob, metacachestore::Kind kind)
{
    const int fingerprintSize = int(fixed32(blob, 12));
    const QByteArray fingerprint = blob.mid(16, fingerprintSize);
    const QByteArray payload = blob.mid(16 + fingerprintSize + 16);
    return metacachestore::frame(kind, fingerprint, payload.left(payload.size() - payload.size() / 3));
}

} // namespace

class MetaCacheStartTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void storedStartAnswersAsTheFreshBuild();
    void programStartStoresAndUsesTheForm();
    void rolledBackChangeKeepsTheGeneration();
    void unusableStoredFormsAreRebuilt_data();
    void unusableStoredFormsAreRebuilt();
    void aLoadWithAFailedStatementIsNotStored();
    void anObjectCacheWithAFailedStatementIsNotStored();
    // Last: its final rows take the generation trigger and table away.
    void metadataChangeMakesTheStoredFormBeIgnored_data();
    void metadataChangeMakesTheStoredFormBeIgnored();

private:
    void storeBoth();
    bool runSql(const QString &sql);

    zvtest::TestDatabase m_db{QStringLiteral("zvmetacachestart")};
};

void MetaCacheStartTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initCoreGlobals(Log::ErrorMessages);
    if (!dataHelper)
        dataHelper = new DataHelper();
    createObjectHelper(QStringLiteral("s_content_meta"));
    objectHelper->init();
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
    QVERIFY2(zvtest::openConnection(m_db.name(), DBUtils::defaultConnectionName, &error), qPrintable(error));
    createTranslator(false);
}

void MetaCacheStartTest::cleanupTestCase()
{
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
}

void MetaCacheStartTest::init()
{
    QVERIFY(runSql(QStringLiteral("DELETE FROM s_service.object_cache WHERE class_version = 'QT.metacache'")));
}

bool MetaCacheStartTest::runSql(const QString &sql)
{
    QString error;
    const bool ok = m_db.runSql(sql, &error);
    if (!ok)
        qWarning() << error;
    return ok;
}

// A statement of the load fails (another session holds the fields' table,
// the start's session waits a second at most): the translator built from
// what was read serves that start only, and the next start, with the table
// free, reads the metabase again and knows the fields.
void MetaCacheStartTest::aLoadWithAFailedStatementIsNotStored()
{
    TableHeld held(m_db.name());
    held.take(QStringLiteral("s_content_meta.t_table_field"));
    if (QTest::currentTestFailed())
        return;
    clearCaches();
    QVERIFY(!objectTranslator->initFromStore());
    QVERIFY(storedText(QStringLiteral("translator")).isEmpty());

    held.release();
    if (QTest::currentTestFailed())
        return;
    clearCaches();
    QVERIFY(!objectTranslator->initFromStore());
    const QString sql = objectTranslator->translate(sampleQueries.first()).textSQL;
    QVERIFY2(!sql.isEmpty(), qPrintable(objectTranslator->translate(sampleQueries.first()).errorText));
    QVERIFY(!storedText(QStringLiteral("translator")).isEmpty());
    clearCaches();
    QVERIFY(objectTranslator->initFromStore());
    QCOMPARE(objectTranslator->translate(sampleQueries.first()).textSQL, sql);
}

// The object helper's start cache is read by statements of its own (the
// tables, procedures, types, subscriptions): one of them failing (another
// session holds the procedures' table past the lock timeout) leaves the
// cache built from the rest for that start only; the next start, with the
// table free, reads the metabase again and serves the procedures.
void MetaCacheStartTest::anObjectCacheWithAFailedStatementIsNotStored()
{
    clearCaches();
    objectHelper->prepareCache();
    const QVariant whole = objectHelper->getCache();
    TableHeld held(m_db.name());
    held.take(QStringLiteral("s_content_meta.t_procedure"));
    if (QTest::currentTestFailed())
        return;
    clearCaches();
    QVERIFY(!objectHelper->prepareCacheFromStore());
    QVERIFY(storedText(QStringLiteral("objectHelper")).isEmpty());

    held.release();
    if (QTest::currentTestFailed())
        return;
    clearCaches();
    QVERIFY(!objectHelper->prepareCacheFromStore());
    QVERIFY(!storedText(QStringLiteral("objectHelper")).isEmpty());
    clearCaches();
    QVERIFY(objectHelper->prepareCacheFromStore());
    QCOMPARE(objectHelper->getCache(), whole);
}

// Both forms stored and found current.
void MetaCacheStartTest::storeBoth()
{
    clearCaches();
    QVERIFY(!objectHelper->prepareCacheFromStore());
    QVERIFY(!objectTranslator->initFromStore());
    QVERIFY(!storedText(QStringLiteral("objectHelper")).isEmpty());
    QVERIFY(!storedText(QStringLiteral("translator")).isEmpty());
    clearCaches();
    QVERIFY(objectHelper->prepareCacheFromStore());
    QVERIFY(objectTranslator->initFromStore());
}

// The program's translator start (createTranslator, init) stores the form
// when there is none and answers from it the next time as the fresh build.
void MetaCacheStartTest::programStartStoresAndUsesTheForm()
{
    const Answers fresh = freshAnswers();
    const QVariantMap freshTables = fresh.translator.toMap()
                                        .value(QStringLiteral("translatorCoreData"))
                                        .toMap()
                                        .value(QStringLiteral("dbTables"))
                                        .toMap();
    auto sameTranslations = [&fresh, &freshTables] {
        const Answers now = answers();
        QCOMPARE(now.translator.toMap()
                     .value(QStringLiteral("translatorCoreData"))
                     .toMap()
                     .value(QStringLiteral("dbTables"))
                     .toMap()
                     .keys(),
                 freshTables.keys());
        QCOMPARE(now.sql, fresh.sql);
    };
    QVERIFY(storedText(QStringLiteral("translator")).isEmpty());
    clearCaches();
    objectTranslator->init();
    const QString stored = storedText(QStringLiteral("translator"));
    QVERIFY(!stored.isEmpty());
    sameTranslations();
    clearCaches();
    objectTranslator->init();
    QCOMPARE(storedText(QStringLiteral("translator")), stored);
    sameTranslations();
}

void MetaCacheStartTest::storedStartAnswersAsTheFreshBuild()
{
    const Answers fresh = freshAnswers();
    QVERIFY(objectTranslator->getDBTables().size() > 50);
    QVERIFY(objectHelper->getCache().toMap().value(QStringLiteral("oc")).toHash().size() > 50);
    for (const QString &sql : fresh.sql)
        QVERIFY(!sql.isEmpty());

    // The first start finds nothing and stores; its caches are the fresh ones.
    clearCaches();
    QVERIFY(!objectHelper->prepareCacheFromStore());
    QVERIFY(!objectTranslator->initFromStore());
    const Answers built = answers();
    compareBuilds(built, fresh);

    // The next start takes the stored form and answers the same.
    clearCaches();
    QVERIFY(objectHelper->prepareCacheFromStore());
    QVERIFY(objectTranslator->initFromStore());
    const Answers stored = answers();
    compareExactly(stored, built);
    QCOMPARE(objectTranslator->getDBTable(QStringLiteral("Номенклатура"))->getNameFull(),
             built.translator.toMap()
                 .value(QStringLiteral("translatorCoreData"))
                 .toMap()
                 .value(QStringLiteral("dbTables"))
                 .toMap()
                 .value(QStringLiteral("Номенклатура"))
                 .toMap()
                 .value(QStringLiteral("nameFull"))
                 .toString());

    // A start over caches that hold entries already leaves the caches as
    // prepareCache would.
    objectHelper->prepareCacheFromStore();
    QCOMPARE(objectHelper->getCache(), built.objects);
}

void MetaCacheStartTest::metadataChangeMakesTheStoredFormBeIgnored_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("objectHelperSeesIt");

    QTest::newRow("table caption") << QString()
                                   << "UPDATE s_content_meta.t_table SET name_full = 'Товары и услуги' "
                                      "WHERE alias = 'Номенклатура'"
                                   << true;
    QTest::newRow("field column") << QString()
                                  << "UPDATE s_content_meta.t_table_field SET name_short = 'title' WHERE alias = "
                                     "'Наименование' AND table_id = (SELECT id FROM s_content_meta.t_table WHERE "
                                     "alias = 'Номенклатура')"
                                  << true;
    QTest::newRow("field type described") << QString()
                                          << "UPDATE s_content_meta.t_field_type SET description = 'другое' WHERE "
                                             "id = (SELECT min(id) FROM s_content_meta.t_field_type)"
                                          << true;
    QTest::newRow("classifier added") << QString()
                                      << "INSERT INTO s_content.dict_classifiers (metaview) VALUES ('Номенклатура')"
                                      << false;
    // A table the generation trigger does not count is scanned instead, and
    // so is every table of a database made before the generation.
    QTest::newRow("table without the trigger")
        << "DROP TRIGGER tr_metabase_generation ON s_content_meta.t_table_field"
        << "UPDATE s_content_meta.t_table_field SET name_full = 'Наименование товара' WHERE alias = 'Наименование'"
        << false;
    QTest::newRow("database without the generation")
        << "DO $drop$ DECLARE t record; BEGIN FOR t IN SELECT tgrelid::regclass AS rel FROM pg_trigger WHERE tgname = "
           "'tr_metabase_generation' LOOP EXECUTE format('DROP TRIGGER tr_metabase_generation ON %s', t.rel); END "
           "LOOP; END $drop$; DROP TABLE s_service.metabase_generation"
        << "UPDATE s_content_meta.t_table SET name_full = 'Склады предприятия' WHERE alias = 'Склады'" << true;
}

void MetaCacheStartTest::metadataChangeMakesTheStoredFormBeIgnored()
{
    QFETCH(QString, setup);
    QFETCH(QString, change);
    QFETCH(bool, objectHelperSeesIt);
    if (!setup.isEmpty())
        QVERIFY(runSql(setup));
    storeBoth();

    QVERIFY(runSql(change));
    rebuiltThenServed(freshAnswers(), !objectHelperSeesIt);
}

void MetaCacheStartTest::unusableStoredFormsAreRebuilt_data()
{
    QTest::addColumn<QString>("damage");
    for (const char *damage : {"other format version", "cut", "flipped byte", "records cut", "other kind",
                               "not Base64", "empty", "null"})
        QTest::newRow(damage) << QString::fromLatin1(damage);
}

void MetaCacheStartTest::unusableStoredFormsAreRebuilt()
{
    QFETCH(QString, damage);
    storeBoth();
    const Answers fresh = freshAnswers();

    const QStringList keys{QStringLiteral("objectHelper"), QStringLiteral("translator")};
    QHash<QString, QByteArray> blobs;
    for (const QString &key : keys)
        blobs.insert(key, QByteArray::fromBase64(storedText(key).toLatin1()));
    for (const QString &key : keys) {
        QByteArray blob = blobs.value(key);
        QVERIFY(blob.size() > 100);
        const metacachestore::Kind kind =
            key == keys.first() ? metacachestore::Kind::ObjectHelper : metacachestore::Kind::Translator;
        QVariant text;
        if (damage == QLatin1String("other format version")) {
            blob[4] = char(metacachestore::formatVersion + 1);
        } else if (damage == QLatin1String("cut")) {
            blob.chop(blob.size() / 2);
        } else if (damage == QLatin1String("flipped byte")) {
            blob[blob.size() - 5] = char(blob.at(blob.size() - 5) ^ 0x01);
        } else if (damage == QLatin1String("records cut")) {
            blob = withCutRecords(blob, kind);
        } else if (damage == QLatin1String("other kind")) {
            blob = blobs.value(key == keys.first() ? keys.last() : keys.first());
        }
        if (damage == QLatin1String("not Base64"))
            text = QStringLiteral("*** no blob ***");
        else if (damage == QLatin1String("empty"))
            text = QString(QLatin1String(""));
        else if (damage == QLatin1String("null"))
            text = QVariant(QVariant::String);
        else
            text = QString::fromLatin1(blob.toBase64());
        QVERIFY(setStoredText(key, text));
    }

    rebuiltThenServed(fresh, false);
}

void MetaCacheStartTest::rolledBackChangeKeepsTheGeneration()
{
    const auto generation = [this] {
        const QStringList rows = m_db.query(QStringLiteral(
            "SELECT generation FROM s_service.metabase_generation WHERE schema_name = 's_content_meta'"));
        return rows.value(0).toLongLong();
    };
    const qint64 before = generation();
    QVERIFY(before > 0);
    QVERIFY(!runSql(QStringLiteral("UPDATE s_content_meta.t_table SET name_full = 'x' WHERE alias = 'Номенклатура';"
                                   "SELECT 1 / 0")));
    QCOMPARE(generation(), before);
    QVERIFY(runSql(QStringLiteral("UPDATE s_content_meta.t_module SET name_full = name_full")));
    QCOMPARE(generation(), before + 1);

    // A start stored before a rolled-back change is still used.
    storeBoth();
    QVERIFY(!runSql(QStringLiteral("DELETE FROM s_content_meta.t_table_field; SELECT 1 / 0")));
    clearCaches();
    QVERIFY(objectHelper->prepareCacheFromStore());
    QVERIFY(objectTranslator->initFromStore());
}

QTEST_GUILESS_MAIN(MetaCacheStartTest)
#include "tst_db_metacachestart.moc"
