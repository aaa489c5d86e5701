// Every fixed SQL text of the libraries that reads or writes the platform's
// schemas must prepare on a fresh platform database: the platform script is
// written by hand, and a table or column that the code names but the script
// lacks only shows when that code path runs. The sweep reads the C++ sources
// at run time, fills the placeholders with sound values, and asks the server
// to PREPARE each text (in both meta schemas where the text's schema is the
// meta schema), which resolves every table, column and function without
// running anything.

#include "metasqlscan.h"
#include "testdatabase.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// The library directories whose sources hold fixed SQL texts.
const QStringList sourceDirs{QStringLiteral("system"), QStringLiteral("db"), QStringLiteral("data"),
                             QStringLiteral("metabase"), QStringLiteral("metaquery"), QStringLiteral("metadata")};

const QStringList metaSchemas{QStringLiteral("s_meta"), QStringLiteral("s_content_meta")};

struct Fill
{
    const char *placeholder;
    const char *value;
};

// Values for placeholders that the code fills with something other than the
// meta schema (which is recognised by itself: a "%N" before ".t_"/".f_",
// "@metaschema@", "@schema@"). A text is found by its file and a fragment of
// it; each variant is prepared on its own.
struct Substitution
{
    const char *file;
    const char *fragment;
    std::vector<std::vector<Fill>> variants;
};

const Substitution substitutions[] = {
    // The schema assembly puts the id lists of what it read before into "%2".
    {"metabase/objecthelper_schema_assembly.cpp", "IN (%2)", {{{"%2", "1, 2"}}}},
    // Field groups of one table: "%2" is the table id.
    {"metabase/objecthelper_fields.cpp", "t_table_field_group.table_id = %2", {{{"%2", "1"}}}},
    // The alias of a linked type's table: "%2" is the table id.
    {"metaquery/translator.cpp", "t_table.id = %2", {{{"%2", "1"}}}},
    // The access rights of a user: "%1" is the user id.
    {"metaquery/translator_access.cpp", "access_users.id = %1", {{{"%1", "1"}}}},
    // A project setting is read by its column name, given by scripts; any
    // column of the table shows that the table and the statement are sound.
    {"metabase/objecthelper_options.cpp", "t_project_settings.%1 AS %1",
     {{{"%1", "metadata_version"}}, {{"%1", "fts_config"}}}},
    // Fields of one table: "%2" is the table id.
    {"metabase/objecthelper_fields.cpp", "WHERE t_table_field.table_id = %2", {{{"%2", "1"}}}},
    // The metadata version written by a rebuild (a quoted, escaped text).
    {"metabase/objecthelper_schema_create.cpp", "SET metadata_version = '%1'", {{{"%1", "2.0"}}}},
    // The predefined rows of a generated table; the demo's one is a store.
    {"metabase/objecthelper_schema.cpp", "INSERT INTO %1.%2(uuid, %3) VALUES ('%4', '%5')",
     {{{"%1", "s_content"}, {"%2", "dict_stores"}, {"%3", "name"},
       {"%4", "b6f0a2d4-0c61-4b1e-9f44-2d1b5b0c0002"}, {"%5", "store"}}}},
    // The four parts of the subsystem menu query. The table part takes its
    // purpose from a join that the code appends; a constant stands for it.
    {"metabase/objecthelper_lookups.cpp", "@schema@.t_subsystem_structure subsystem_%1",
     {{{"%1", "subsystem"}, {"%2", "childsubsystem_id"}, {"%3", "'subsystem'"}},
      {{"%1", "table"}, {"%2", "table_id"}, {"%3", "'dict'"}},
      {{"%1", "procedure"}, {"%2", "procedure_id"}, {"%3", "'procedure'"}},
      {{"%1", "report"}, {"%2", "report_id"}, {"%3", "'report'"}}}},
    // The elements of functional features, one select per kind of element:
    // read for one feature (its id bound) or for several (an id array, the
    // feature of each row in a last column).
    {"metabase/objecthelper_features.cpp", "@feature(subsystem)@",
     {{{"@feature(subsystem)@", ""}, {"@condition(subsystem)@", "functional_feature_subsystem.functional_feature_id=:functional_feature_id"}},
      {{"@feature(subsystem)@", ", functional_feature_subsystem.functional_feature_id AS feature_id"},
       {"@condition(subsystem)@", "functional_feature_subsystem.functional_feature_id = ANY(CAST(:feature_ids AS bigint[]))"}}}},
    {"metabase/objecthelper_features.cpp", "@feature(table)@",
     {{{"@feature(table)@", ""}, {"@condition(table)@", "functional_feature_table.functional_feature_id=:functional_feature_id"}},
      {{"@feature(table)@", ", functional_feature_table.functional_feature_id AS feature_id"},
       {"@condition(table)@", "functional_feature_table.functional_feature_id = ANY(CAST(:feature_ids AS bigint[]))"}}}},
    {"metabase/objecthelper_features.cpp", "@feature(table_field)@",
     {{{"@feature(table_field)@", ""}, {"@condition(table_field)@", "functional_feature_table_field.functional_feature_id=:functional_feature_id"}},
      {{"@feature(table_field)@", ", functional_feature_table_field.functional_feature_id AS feature_id"},
       {"@condition(table_field)@", "functional_feature_table_field.functional_feature_id = ANY(CAST(:feature_ids AS bigint[]))"}}}},
    {"metabase/objecthelper_features.cpp", "@feature(procedure)@",
     {{{"@feature(procedure)@", ""}, {"@condition(procedure)@", "functional_feature_procedure.functional_feature_id=:functional_feature_id"}},
      {{"@feature(procedure)@", ", functional_feature_procedure.functional_feature_id AS feature_id"},
       {"@condition(procedure)@", "functional_feature_procedure.functional_feature_id = ANY(CAST(:feature_ids AS bigint[]))"}}}},
    {"metabase/objecthelper_features.cpp", "@feature(report)@",
     {{{"@feature(report)@", ""}, {"@condition(report)@", "functional_feature_report.functional_feature_id=:functional_feature_id"}},
      {{"@feature(report)@", ", functional_feature_report.functional_feature_id AS feature_id"},
       {"@condition(report)@", "functional_feature_report.functional_feature_id = ANY(CAST(:feature_ids AS bigint[]))"}}}},
};

// Texts that do not prepare and are left so on purpose, or that name
// something the platform database does not have yet ("KNOWN MISMATCH": the
// code or the platform script is to be mended, then the entry goes). Each
// entry is found by its file and a fragment of the text and must fail with
// the given SQLSTATE and a message naming the given object (names stand in
// the message whatever the server's language); a text that fails otherwise
// fails the test.
struct Allowed
{
    const char *file;
    const char *fragment;
    const char *sqlState;
    const char *name;
    const char *reason;
};

const Allowed allowList[] = {
    // The classifier catalogue is optional: the translator reads it only
    // after the metabase has answered that a table "dict_classifiers" exists,
    // and the platform database does not make it.
    {"metaquery/translator_load.cpp", "FROM s_content.dict_classifiers", "42P01", "s_content.dict_classifiers",
     "optional classifier catalogue, read only when the metabase lists it"},
};

// A direct connection through Qt's PostgreSQL driver.
class Connection
{
public:
    Connection(const zvtest::TestDatabase &db, const QString &name)
        : m_name(name)
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        c.setHostName(db.server().host);
        c.setPort(db.server().port);
        c.setUserName(db.server().user);
        c.setPassword(db.server().password);
        c.setDatabaseName(db.name());
        m_ok = c.open();
        if (!m_ok)
            m_error = c.lastError().text();
    }
    ~Connection()
    {
        {
            QSqlDatabase c = QSqlDatabase::database(m_name, false);
            c.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_ok; }
    QString error() const { return m_error; }

    // PREPAREs one statement and drops it again; the server's message and
    // SQLSTATE on failure.
    bool prepare(const QString &statement, QString *message, QString *sqlState = nullptr)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(QStringLiteral("PREPARE zv_metasql AS ") + statement)) {
            // The first line; the rest repeats the statement with a caret.
            *message = q.lastError().databaseText().trimmed().section(QLatin1Char('\n'), 0, 0);
            if (message->isEmpty())
                *message = q.lastError().text();
            if (sqlState)
                *sqlState = q.lastError().nativeErrorCode();
            return false;
        }
        q.exec(QStringLiteral("DEALLOCATE zv_metasql"));
        return true;
    }

private:
    QString m_name;
    bool m_ok = false;
    QString m_error;
};

QString head(const QString &text, int size = 160)
{
    QString s = text.simplified();
    return s.size() > size ? s.left(size) + QStringLiteral("...") : s;
}

const Substitution *substitutionFor(const metasql::SourceText &t)
{
    for (const Substitution &s : substitutions) {
        if (t.file == QLatin1String(s.file) && t.text.contains(QString::fromUtf8(s.fragment)))
            return &s;
    }
    return nullptr;
}

const Allowed *allowedFor(const metasql::SourceText &t)
{
    for (const Allowed &a : allowList) {
        if (a.file && t.file == QLatin1String(a.file) && t.text.contains(QString::fromUtf8(a.fragment)))
            return &a;
    }
    return nullptr;
}

} // namespace

class TestMetaSqlTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sourceTextsAreJoined_data();
    void sourceTextsAreJoined();
    void bindsBecomeParameters_data();
    void bindsBecomeParameters();
    void platformSqlIsRecognised_data();
    void platformSqlIsRecognised();

    void preparingFindsMissingNames_data();
    void preparingFindsMissingNames();
    void everyFixedTextPrepares();

private:
    std::unique_ptr<zvtest::TestDatabase> m_db;
    std::unique_ptr<Connection> m_connection;
    QString m_setupError;
};

void TestMetaSqlTexts::initTestCase()
{
    if (!zvtest::DbServer::fromEnvironment().isValid())
        return; // the database tests fail with the clear message
    m_db = std::make_unique<zvtest::TestDatabase>(QStringLiteral("zvmetasql"));
    if (!zvtest::createPlatformDatabase(*m_db, true, &m_setupError))
        return;
    m_connection = std::make_unique<Connection>(*m_db, QStringLiteral("metasql"));
    if (!m_connection->isOpen())
        m_setupError = m_connection->error();
}

void TestMetaSqlTexts::cleanupTestCase()
{
    m_connection.reset();
    m_db.reset();
}

void TestMetaSqlTexts::sourceTextsAreJoined_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("texts"); // "line:text"

    QTest::newRow("adjacent pieces")
        << QStringLiteral("run(\"SELECT a \"\n    \"FROM b\");")
        << QStringList{QStringLiteral("1:SELECT a FROM b")};
    QTest::newRow("wrapped pieces joined by plus")
        << QStringLiteral("x = QStringLiteral(\"SELECT a \" \"FROM \")\n + QLatin1String(\"s_meta.t\")\n"
                          " + \"able\" + QString::fromUtf8(\" WHERE\");")
        << QStringList{QStringLiteral("1:SELECT a FROM s_meta.table WHERE")};
    QTest::newRow("a plus before anything else ends the text")
        << QStringLiteral("t = QStringLiteral(\"SELECT a\") + where + QStringLiteral(\" ORDER BY a\");\n"
                          "u = QStringLiteral(\"b\") + (c ? QStringLiteral(\"d\") : QString());")
        << QStringList{QStringLiteral("1:SELECT a"), QStringLiteral("1: ORDER BY a"), QStringLiteral("2:b"),
                       QStringLiteral("2:d")};
    QTest::newRow("increments and appends are no joins")
        << QStringLiteral("s += \"a\";\ni++ + \"b\";\ns = \"c\" += \"d\";")
        << QStringList{QStringLiteral("1:a"), QStringLiteral("2:b"), QStringLiteral("3:c"), QStringLiteral("3:d")};
    QTest::newRow("comments, includes and characters hold no texts")
        << QStringLiteral("#include \"x.h\"\n// \"SELECT 1\"\n/* \"SELECT 2\"\n */ c = '\"'; d = '\\'';\n"
                          "n = 1'000; e = \"kept\";")
        << QStringList{QStringLiteral("5:kept")};
    QTest::newRow("escapes are decoded")
        << QStringLiteral("a = \"x\\\"y\\n\\tz\\\\\";")
        << QStringList{QStringLiteral("1:x\"y\n\tz\\")};
    QTest::newRow("raw literals")
        << QStringLiteral("a = R\"zv(SELECT \"q\"\nFROM t)zv\";\nb = \"after\";")
        << QStringList{QStringLiteral("1:SELECT \"q\"\nFROM t"), QStringLiteral("3:after")};
    QTest::newRow("text in utf-8")
        << QString::fromUtf8("a = QStringLiteral(\"SELECT x AS \" \"Количество\");")
        << QStringList{QString::fromUtf8("1:SELECT x AS Количество")};
}

void TestMetaSqlTexts::sourceTextsAreJoined()
{
    QFETCH(QString, source);
    QFETCH(QStringList, texts);
    QStringList found;
    for (const metasql::SourceText &t : metasql::extractTexts(source))
        found.append(QString::number(t.line) + QLatin1Char(':') + t.text);
    QCOMPARE(found, texts);
}

void TestMetaSqlTexts::bindsBecomeParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("numbered in order, repeated names share")
        << QStringLiteral("a = :id AND b = :name OR c = :id")
        << QStringLiteral("a = $1 AND b = $2 OR c = $1")
        << QStringList{QStringLiteral("id"), QStringLiteral("name")};
    QTest::newRow("casts stay")
        << QStringLiteral("x.view_order::integer = :v AND :w::text <> ''")
        << QStringLiteral("x.view_order::integer = $1 AND $2::text <> ''")
        << QStringList{QStringLiteral("v"), QStringLiteral("w")};
    QTest::newRow("quoted text, identifiers and comments stay")
        << QStringLiteral("SELECT 'a:b', 'it''s :x', \"c:d\", '{\"k\": \"v\"}' -- :e\nFROM t WHERE y=:f /* :g */")
        << QStringLiteral("SELECT 'a:b', 'it''s :x', \"c:d\", '{\"k\": \"v\"}' -- :e\nFROM t WHERE y=$1 /* :g */")
        << QStringList{QStringLiteral("f")};
    QTest::newRow("dollar-quoted bodies stay")
        << QStringLiteral("SELECT $zv$ :a $zv$, $$ :b $$, :c")
        << QStringLiteral("SELECT $zv$ :a $zv$, $$ :b $$, $1")
        << QStringList{QStringLiteral("c")};
    QTest::newRow("names in other scripts")
        << QString::fromUtf8("WHERE Код = :Код AND x = :my_2")
        << QString::fromUtf8("WHERE Код = $1 AND x = $2")
        << QStringList{QString::fromUtf8("Код"), QStringLiteral("my_2")};
}

void TestMetaSqlTexts::bindsBecomeParameters()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(QStringList, names);
    QStringList found;
    QCOMPARE(metasql::bindsToParameters(sql, &found), expected);
    QCOMPARE(found, names);
}

void TestMetaSqlTexts::platformSqlIsRecognised_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("platformSql");
    QTest::addColumn<QStringList>("metaPlaceholders");
    QTest::addColumn<QString>("statement"); // empty: more than one statement

    QTest::newRow("meta schema argument")
        << QStringLiteral("  select a FROM %1.t_table t JOIN %2 x WHERE t.id IN (%3)") << true
        << QStringList{QStringLiteral("%1")}
        << QStringLiteral("select a FROM %1.t_table t JOIN %2 x WHERE t.id IN (%3)");
    QTest::newRow("templates")
        << QStringLiteral("WITH x AS (SELECT 1) SELECT * FROM @schema@.t_module, @metaschema@.f_x()") << true
        << QStringList{QStringLiteral("@schema@"), QStringLiteral("@metaschema@")}
        << QStringLiteral("WITH x AS (SELECT 1) SELECT * FROM @schema@.t_module, @metaschema@.f_x()");
    QTest::newRow("fixed schema with trailing semicolons")
        << QStringLiteral("SELECT s_content_meta.f_copy_metadata();;") << true << QStringList()
        << QStringLiteral("SELECT s_content_meta.f_copy_metadata()");
    QTest::newRow("service and content tables")
        << QStringLiteral("DELETE FROM s_service.object_cache; UPDATE s_content.x SET a = ';'") << true
        << QStringList() << QString();
    QTest::newRow("no platform schema")
        << QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity") << false << QStringList()
        << QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity");
    QTest::newRow("a word that only begins like a statement")
        << QStringLiteral("SELECTION OF s_meta.t_table") << false << QStringList()
        << QStringLiteral("SELECTION OF s_meta.t_table");
    QTest::newRow("passed through the translator")
        << QStringLiteral(" native\n SELECT %1.f_islocked_db()") << true << QStringList{QStringLiteral("%1")}
        << QStringLiteral("SELECT %1.f_islocked_db()");
    QTest::newRow("not at the start")
        << QStringLiteral("%1INSERT INTO @metaschema@.t_table(a) VALUES (:a)") << false
        << QStringList{QStringLiteral("@metaschema@")}
        << QStringLiteral("%1INSERT INTO @metaschema@.t_table(a) VALUES (:a)");
    QTest::newRow("a word that only begins like the prefix")
        << QStringLiteral("NATIVESELECT a FROM s_meta.t_table") << false << QStringList()
        << QStringLiteral("NATIVESELECT a FROM s_meta.t_table");
}

void TestMetaSqlTexts::platformSqlIsRecognised()
{
    QFETCH(QString, text);
    QFETCH(bool, platformSql);
    QFETCH(QStringList, metaPlaceholders);
    QFETCH(QString, statement);
    QCOMPARE(metasql::isPlatformSql(text), platformSql);
    QCOMPARE(metasql::metaSchemaPlaceholders(text), metaPlaceholders);
    QCOMPARE(metasql::singleStatement(metasql::withoutNativePrefix(text)), statement);
}

void TestMetaSqlTexts::preparingFindsMissingNames_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message"); // empty: prepares

    QTest::newRow("sound text")
        << QStringLiteral("SELECT t_table.alias FROM s_meta.t_table t_table WHERE t_table.id = :id")
        << QString();
    QTest::newRow("missing column")
        << QStringLiteral("SELECT t_table.no_such_column FROM s_content_meta.t_table t_table")
        << QStringLiteral("no_such_column");
    QTest::newRow("missing table")
        << QStringLiteral("SELECT id FROM s_service.no_such_table") << QStringLiteral("no_such_table");
    QTest::newRow("missing function")
        << QStringLiteral("SELECT s_meta.f_no_such_function()") << QStringLiteral("f_no_such_function");
    QTest::newRow("missing column written to")
        << QStringLiteral("UPDATE s_service.object_cache SET no_such_column = :v WHERE id = :id")
        << QStringLiteral("no_such_column");
}

void TestMetaSqlTexts::preparingFindsMissingNames()
{
    ZV_REQUIRE_TEST_DB();
    QVERIFY2(m_setupError.isEmpty(), qPrintable(m_setupError));
    QFETCH(QString, sql);
    QFETCH(QString, message);
    QString serverMessage;
    const bool prepared = m_connection->prepare(metasql::bindsToParameters(sql), &serverMessage);
    QCOMPARE(prepared, message.isEmpty());
    if (!prepared)
        QVERIFY2(serverMessage.contains(message), qPrintable(serverMessage));
}

void TestMetaSqlTexts::everyFixedTextPrepares()
{
    ZV_REQUIRE_TEST_DB();
    QVERIFY2(m_setupError.isEmpty(), qPrintable(m_setupError));
    const QString root = zvtest::sourceDir();
    QVERIFY2(!root.isEmpty() && QDir(root).exists(), "ZV_SOURCE_DIR does not name the source tree");

    QStringList dirs;
    for (const QString &dir : sourceDirs) {
        if (QDir(root).exists(dir))
            dirs.append(dir);
    }
    QStringList unreadable;
    const QList<metasql::SourceText> all = metasql::extractTextsFromTree(root, dirs, &unreadable);
    QVERIFY2(unreadable.isEmpty(), qPrintable(QStringLiteral("unreadable sources: ") + unreadable.join(", ")));

    int found = 0;
    int prepared = 0;
    int allowed = 0;
    QStringList skipped;
    QStringList failures;
    QStringList allowedLines;
    QSet<const Allowed *> allowUsed;
    QSet<const Substitution *> substitutionUsed;

    // ZV_METASQL_VERBOSE=1 lists every text with what was prepared, and the
    // texts that name a platform schema without being taken (to see what a
    // change of the scan would add).
    const bool verbose = qEnvironmentVariableIntValue("ZV_METASQL_VERBOSE") != 0;
    static const QRegularExpression schemaName(QStringLiteral("\\b(s_meta|s_content_meta|s_service|s_content)\\."));
    for (const metasql::SourceText &t : all) {
        if (!metasql::isPlatformSql(t.text)) {
            if (verbose && schemaName.match(t.text).hasMatch())
                qInfo("not taken: %s:%d: %s", qPrintable(t.file), t.line, qPrintable(head(t.text, 200)));
            continue;
        }
        ++found;
        const QString where = QStringLiteral("%1:%2").arg(t.file).arg(t.line);

        const Substitution *substitution = substitutionFor(t);
        QList<QString> variants;
        if (substitution) {
            substitutionUsed.insert(substitution);
            for (const std::vector<Fill> &fills : substitution->variants) {
                QString text = t.text;
                for (const Fill &fill : fills)
                    text.replace(QString::fromUtf8(fill.placeholder), QString::fromUtf8(fill.value));
                variants.append(text);
            }
        } else {
            variants.append(t.text);
        }

        QString skipReason;
        QList<QPair<QString, QString>> statements; // (schema shown, statement)
        for (const QString &variant : qAsConst(variants)) {
            const QStringList meta = metasql::metaSchemaPlaceholders(variant);
            QStringList rest = metasql::placeholders(variant);
            for (const QString &p : meta)
                rest.removeAll(p);
            if (!rest.isEmpty()) {
                // Texts whose table itself is an argument are templates for
                // any data unit (most of them meta queries for the
                // translator, not SQL); the others need a substitution.
                static const QRegularExpression namedTable(
                    QStringLiteral("\\b(FROM|INTO|UPDATE|JOIN)\\s+(\\S*\\.)?%[1-9]"),
                    QRegularExpression::CaseInsensitiveOption);
                skipReason = (namedTable.match(variant).hasMatch()
                                  ? QStringLiteral("template for a table named at run time, placeholders ")
                                  : QStringLiteral("placeholders filled at run time, no sound value known: "))
                             + rest.join(QStringLiteral(", "));
                break;
            }
            const QString single = metasql::singleStatement(metasql::withoutNativePrefix(variant));
            if (single.isEmpty()) {
                skipReason = QStringLiteral("more than one statement");
                break;
            }
            const QString statement = metasql::bindsToParameters(single);
            if (meta.isEmpty()) {
                statements.append({QString(), statement});
                continue;
            }
            for (const QString &schema : metaSchemas) {
                QString filled = statement;
                for (const QString &p : meta)
                    filled.replace(p, schema);
                statements.append({schema, filled});
            }
        }
        if (!skipReason.isEmpty()) {
            skipped.append(QStringLiteral("%1: %2: %3").arg(where, skipReason, head(t.text, 100)));
            continue;
        }

        const Allowed *allow = allowedFor(t);
        QStringList messages;
        bool unexpected = false;
        for (const auto &s : qAsConst(statements)) {
            if (verbose)
                qInfo("%s: [%s] %s", qPrintable(where), qPrintable(s.first), qPrintable(head(s.second, 100000)));
            QString message;
            QString sqlState;
            if (m_connection->prepare(s.second, &message, &sqlState))
                continue;
            const QString shown = QStringLiteral("%1%2 (%3)")
                                      .arg(s.first.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(s.first),
                                           message, sqlState);
            messages.append(shown);
            if (!allow || sqlState != QLatin1String(allow->sqlState)
                || !message.contains(QString::fromUtf8(allow->name)))
                unexpected = true;
        }
        if (unexpected) {
            failures.append(QStringLiteral("%1: %2\n    %3").arg(where, messages.join(QStringLiteral("\n    ")),
                                                                 head(t.text, 300)));
        } else if (!messages.isEmpty()) {
            ++allowed;
            allowUsed.insert(allow);
            allowedLines.append(QStringLiteral("%1: %2 (%3)").arg(where, QString::fromUtf8(allow->reason),
                                                                  messages.first()));
        } else {
            ++prepared;
        }
    }

    for (const Allowed &a : allowList) {
        if (a.file && !allowUsed.contains(&a))
            qWarning("allow-list entry matches no failing text any more (%s: %s); remove it", a.file, a.fragment);
    }
    for (const Substitution &s : substitutions) {
        if (!substitutionUsed.contains(&s))
            qWarning("substitution matches no text any more (%s: %s)", s.file, s.fragment);
    }
    qInfo("%d platform SQL texts found in %s: %d prepared, %d allowed to fail, %d skipped, %d failed", found,
          qPrintable(dirs.join(QStringLiteral(", "))), prepared, allowed, skipped.size(), failures.size());
    for (const QString &line : qAsConst(allowedLines))
        qInfo("allowed: %s", qPrintable(line));
    for (const QString &line : qAsConst(skipped))
        qInfo("skipped: %s", qPrintable(line));

    QVERIFY2(found > 0, "no SQL text found: the source scan is broken");
    QVERIFY2(failures.isEmpty(),
             qPrintable(QStringLiteral("%1 text(s) do not prepare on the platform database:\n")
                            .arg(failures.size())
                        + failures.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestMetaSqlTexts)

#include "tst_metasqltexts.moc"
